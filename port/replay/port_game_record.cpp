/*
 * Collects what the score screen shows about a game into one global record, driven by two
 * listeners at the end of the code. Set-up clears the record and the out-times, each checked frame
 * stamps players whose outcome byte has been set, and the end of the run builds the player and
 * force lists from the game's tables. The score step then completes its own copy with the results.
 * The names of a skirmish are held apart from the record, so clearing it does not lose them. A
 * preview record is made without touching this state.
 */
#include "port/replay/port_game_record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/ai/AiLevel.h"
#include "engine/ai/Teams.h"
#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/base/slot_colours.h"
#include "engine/game/game_events.h"
#include "engine/map/Gamemap.h"
#include "engine/map/mapload.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/game_settings.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "port/base/port_cp949.h"
#include "port/base/port_rules.h"
#include "port/replay/port_player_digest.h"

namespace {

PortGameRecord                    record;
// Indexed by slot, unlike the record's player list, which leaves out unused slots. It starts as
// zeros, and since only a negative entry is stamped, nothing is noted until reset_game_record has
// put in -1.
std::array<int32_t, kRecordSlots> out_times;
bool                              local_left_flag = false;

// The slots a game walks: every extended slot it uses while extended players are on, else the classic 8.
int record_player_count() {
    // The clamp keeps the count from 12 to 65, so a loop over it stays inside out_times whatever
    // the slot count says.
    return extended_players_enabled ? std::clamp(extended_slot_count(), kClassicPlayerSlots, kMaxPlayerSlots)
                                    : 8;
}

uint8_t outcome_of(int slot) {
    // A slot without an entry reads as 0, which note_players_out takes as still in the game.
    const uint8_t* outcome = player_outcome_entry(slot);
    return outcome != nullptr ? *outcome : 0;
}

// A replay's seconds follow its frames; a game being played reads its own clock.
int32_t game_seconds_now() {
    return static_cast<int32_t>(replay_playing ? elapsed_game_seconds : get_game_elapsed_seconds());
}

// The figures of the score screen from the player's digest: counter k is word 4 + k.
void take_figures(int slot, uint32_t figures[kRecordFigures]) {
    uint32_t digest[kPlayerDigestWords] = {};
    get_player_digest(slot, digest);
    const auto     counter             = [&](int k) { return digest[4 + k]; };
    const uint32_t units               = counter(5) + counter(6);
    const uint32_t structures          = counter(12) + counter(13);
    const uint32_t resources           = digest[2] + digest[3];
    // The sum is widened to 64 bits first, because the amounts taken off may exceed the amounts
    // gathered and an unsigned result would wrap to a huge figure. With 500 + 200 gathered and 600
    // + 300 taken off, it is -200 and the figure below becomes 0.
    const int64_t  spent               = static_cast<int64_t>(digest[2]) + digest[3] - digest[0] - digest[1];
    figures[kFigureOverviewUnits]      = units;
    figures[kFigureOverviewStructures] = structures;
    figures[kFigureOverviewResources]  = resources;
    figures[kFigureTotalScore]         = units + structures + resources;
    figures[kFigureUnitsProduced]      = counter(2);
    figures[kFigureUnitsKilled]        = counter(4);
    figures[kFigureUnitsLost]          = counter(3);
    figures[kFigureUnitsScore]         = units;
    figures[kFigureStructuresConstructed] = counter(9);
    figures[kFigureStructuresRazed]       = counter(11);
    figures[kFigureStructuresLost]        = counter(10);
    figures[kFigureStructuresScore]       = structures;
    figures[kFigureGasMined]              = digest[3];
    figures[kFigureMineralsMined]         = digest[2];
    figures[kFigureTotalSpent]            = spent > 0 ? static_cast<uint32_t>(spent) : 0;
    figures[kFigureResourcesScore]        = resources;
}

// The map's file name without its folders (the classic backslashes, or this system's slashes) and everything
// from its first dot.
std::string map_name_of(const char* path) {
    // The name starts after the last separator, so dots in folder names do not matter:
    // "maps\a.b\Ridge.v2.map" gives "Ridge". A name without a dot is kept whole, and a path that
    // ends in a separator gives an empty name.
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    const size_t length = std::strcspn(name, ".");
    std::string  out;
    classic_text_to_utf8(out, name, length);
    return out;
}

// The scheme decides three things in build_game_record: which players have a force, where its name
// comes from, and whether a team shares its leader's figures.
enum class ForceScheme : uint8_t { none, team_setup, template_teams, map_forces };

ForceScheme force_scheme() {
    // The order of the tests matters, since more than one can hold: the team plan wins over a team
    // game, and that over map settings.
    if ((rules_flags() & kRulesTeamPlanBit) != 0) {
        return ForceScheme::team_setup;
    }
    if (is_team_game()) {
        return ForceScheme::template_teams;
    }
    if (uses_map_settings()) {
        return ForceScheme::map_forces;
    }
    return ForceScheme::none;
}

// The name of a force first named by a player with this force byte. A team of the game template or a map
// force without a name carries the byte itself, which counts from 1 as the names do; byte 0 gives "… 0".
PortRecordForce force_entry(ForceScheme scheme, uint8_t byte) {
    PortRecordForce force;
    switch (scheme) {
        case ForceScheme::team_setup:
            force.name   = "Team " + std::to_string(byte);
            // Here the number counts from 0 while the name counts from 1: byte 3 gives "Team 3"
            // with number 2. The other two schemes store the byte unchanged. Byte 0 does not get
            // here from build_game_record, which treats it as no force under this scheme.
            force.number = static_cast<int32_t>(byte) - 1;
            break;
        case ForceScheme::template_teams: {
            const char* text = team_name_text(byte);
            // A null text and an empty one end the same way: the name stays empty and the numbered
            // one below is used.
            if (text != nullptr) {
                classic_text_to_utf8(force.name, text, 64);
            }
            if (force.name.empty()) {
                force.name = "Team " + std::to_string(byte);
            }
            force.number = byte;
            break;
        }
        case ForceScheme::map_forces: {
            // The buffer starts as zeros, so if no name is written into it the text is empty and
            // "Force" with the byte takes its place.
            char name[30] = {};
            get_force_name(byte, name, sizeof(name));
            classic_text_to_utf8(force.name, name, sizeof(name));
            if (force.name.empty()) {
                force.name = "Force " + std::to_string(byte);
            }
            force.number = byte;
            break;
        }
        // Gives an empty name and number 0. build_game_record asks for no force under this scheme.
        case ForceScheme::none:
            break;
    }
    return force;
}

// The result a player's outcome byte gives on the score screen.
int32_t result_of_outcome_byte(uint8_t outcome) {
    switch (outcome) {
        case kOutcomeLeft:
            return kRecordDisconnected;
        case kOutcomeDefeat:
            return kRecordDefeat;
        case kOutcomeVictory:
            return kRecordVictory;
        case kOutcomeDraw:
            return kRecordDraw;
        // A byte that matches none of the four counts as still playing.
        default:
            return kRecordPlaying;
    }
}

// The preview's generator: the game's formula on a state of its own, so that the game's is never touched.
class PreviewRandom {
public:
    uint32_t next() {
        // The 32-bit state wraps by design, and the draw is its bits 16 to 30, so 0 to 32767. From
        // the starting state the first draw is 1803, and below(3) makes 0 of it. The bound given
        // to below must not be 0, as it is a divisor.
        state_ = state_ * 22695477u + 1u;
        return (state_ >> 16) & 0x7FFFu;
    }
    // below: a draw from 0 to n - 1.
    uint32_t below(uint32_t n) { return next() % n; }

private:
    // A fixed start, and each preview makes a new generator, so the same shape gives the same
    // figures every time.
    uint32_t state_ = 23566;
};

// With `teams` at 0 everyone plays alone; otherwise players are dealt to the teams in turn.
struct PreviewShape {
    const char* name;
    int         players;
    int         teams;
};
constexpr PreviewShape kPreviewShapes[] = {
    {"1v1", 2, 0}, {"ffa8", 8, 0}, {"4v4", 8, 2}, {"ffa16", 16, 0}, {"4x8", 32, 4}, {"ffa32", 32, 0},
};
constexpr const char* kPreviewNames[12] = {
    "Marrowin", "Ashka",  "Tollen Vey", "Quist", "Brannagh", "Oru Sel",
    "Fennick",  "Ysolde", "Hadrel",     "Kiv",   "Morrow",   "Saltheart",
};
constexpr uint32_t kPreviewColours[8] = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C,
                                         0xF88C14, 0x703014, 0xCCE0D0, 0xFCFC38};

}  // namespace

//======================================================================================================
// reset_game_record
//======================================================================================================
void reset_game_record() {
    // -1 marks a player still in. Without this a new game would keep the times of the last one, as
    // a stamped entry is never stamped again.
    out_times.fill(-1);
    local_left_flag = false;
    record          = PortGameRecord{};
}

//======================================================================================================
// note_players_out
//======================================================================================================
void note_players_out() {
    const int count = record_player_count();
    for (int slot = 0; slot < count; ++slot) {
        // The first non-zero outcome byte fixes the time; a later change of the byte does not move
        // it. The byte itself is not kept here, as finish_game_record reads it again.
        if (out_times[slot] < 0 && outcome_of(slot) != 0) {
            out_times[slot] = game_seconds_now();
        }
    }
}

void note_local_player_left() {
    // Only the fact is kept. The second stored as left_at is read when build_game_record runs.
    local_left_flag = true;
}

const PortGameRecord& game_record() {
    // This refers to the live record, which the next set-up empties; copy it to keep it longer.
    return record;
}

//======================================================================================================
// build_game_record
//======================================================================================================
void build_game_record() {
    // Built aside and moved into the global record at the end, so the old record stays whole until
    // the new one is complete.
    PortGameRecord built;
    built.filled     = 1;
    built.expansion  = expansion_mode != 0 ? 1 : 0;
    built.own_rules  = program_rules_apply() || game_is_extended() ? 1 : 0;
    built.game_type  = settings_template(nullptr)->game_type;
    built.local_left = local_left_flag ? 1 : 0;
    built.left_at    = local_left_flag ? game_seconds_now() : -1;
    built.map_name   = map_name_of(get_map_path(1));

    const ForceScheme scheme  = force_scheme();
    built.shared_team_figures = scheme == ForceScheme::template_teams ? 1 : 0;
    std::vector<uint8_t> seen;  // the force bytes in the order the players name them
    const int            count = record_player_count();
    for (int slot = 0; slot < count; ++slot) {
        // Slot 11 is passed over even when the count reaches beyond it. A slot's place in the
        // player list can therefore differ from its number, which is why the number is stored.
        const PlayerSlot* entry = slot == 11 ? nullptr : get_player_slot(player_slots, slot);
        if (entry == nullptr) {
            continue;
        }
        // Players who have gone out are listed along with those still in; slots of any other type
        // were not played.
        if (entry->type != kSlotComputerGame && entry->type != kSlotHumanOccupied &&
            entry->type != kSlotHumanOut && entry->type != kSlotComputerOut) {
            continue;
        }
        PortRecordPlayer player;
        player.slot = slot;
        classic_text_to_utf8(player.name, entry->name, sizeof(entry->name));
        // Keeps the race within 0 to 2, as the record promises its readers; a higher value becomes
        // kRaceVelkar.
        player.race     = entry->race <= kRaceAurelic ? entry->race : static_cast<uint8_t>(kRaceVelkar);
        player.colour   = player_colour_rgb(slot);
        player.computer = entry->type == kSlotComputerGame || entry->type == kSlotComputerOut ? 1 : 0;
        player.ai_level = player.computer != 0 ? get_player_ai_level(slot) : 0;
        player.out_at   = out_times[slot];
        // A watched replay has no local player, so finish_game_record then takes every result from
        // the outcome bytes.
        player.local    = !replay_playing && slot == local_player_slot ? 1 : 0;
        // Under the team set-up byte 0 means no team. For template teams and map forces each byte
        // counts, 0 included.
        const bool has_force =
            scheme == ForceScheme::team_setup ? entry->force != 0 : scheme != ForceScheme::none;
        if (has_force) {
            // Forces are numbered by first appearance: players with bytes 2, 1, 2 give the forces
            // 2 and 1 and the indices 0, 1, 0. `seen` and built.forces grow together, so an index
            // into one fits the other.
            const auto at = std::find(seen.begin(), seen.end(), entry->force);
            if (at == seen.end()) {
                seen.push_back(entry->force);
                built.forces.push_back(force_entry(scheme, entry->force));
            }
            player.force =
                static_cast<int32_t>(std::find(seen.begin(), seen.end(), entry->force) - seen.begin());
        }
        // In a template team the figures are read from the leader's slot, so all its members show
        // the same numbers; shared_team_figures tells the screen so.
        const int figures_of = scheme == ForceScheme::template_teams ? team_leader_of(entry->force) : slot;
        take_figures(figures_of, player.figures);
        built.players.push_back(std::move(player));
    }
    // A map whose every player stands alone has no sides worth showing.
    if (scheme == ForceScheme::map_forces && built.forces.size() == built.players.size()) {
        // The counts are equal only when no two players share a force, for example four players in
        // four forces. The indices must go back to -1 with the list, or they would point into an
        // empty one.
        built.forces.clear();
        for (PortRecordPlayer& player : built.players) {
            player.force = -1;
        }
    }
    record = std::move(built);
}

//======================================================================================================
// finish_game_record
//======================================================================================================
void finish_game_record(PortGameRecord& out, const GameEndInfo& end) {
    // The copy leaves the global record as it was. The assignment has to come first, as it
    // overwrites every field of `out`.
    out                 = record;
    out.local_result    = end.result;
    out.was_replay      = end.was_replay;
    out.replay_saveable = end.replay_saveable;
    out.length_seconds  = end.length_seconds;
    for (PortRecordPlayer& player : out.players) {
        // The outcome bytes are read now, not when the record was built, so they must still be
        // those of the finished game.
        player.result = result_of_outcome_byte(outcome_of(player.slot));
        if (player.local != 0) {
            // For the local player the end-of-game code wins over the outcome byte. A code that is
            // none of these three, kRecordPlaying included, shows as a defeat, while
            // out.local_result keeps the code as it came.
            const bool stands = end.result == kRecordVictory || end.result == kRecordDraw ||
                                end.result == kRecordDisconnected;
            player.result = stands ? end.result : kRecordDefeat;
        }
    }
}

//======================================================================================================
// make_preview_record
//======================================================================================================
void make_preview_record(PortGameRecord& out, std::string_view shape) {
    // These values stand when no row matches the name.
    PreviewShape chosen{"", 8, 0};
    for (const PreviewShape& row : kPreviewShapes) {
        if (shape == row.name) {
            chosen = row;
        }
    }
    out                = PortGameRecord{};
    out.filled         = 1;
    out.map_name       = "Stand-in";
    out.game_type      = chosen.teams > 0 ? 11 : 3;
    out.expansion      = 1;
    out.own_rules      = chosen.players > 8 ? 1 : 0;
    out.local_result   = kRecordVictory;
    out.length_seconds = 1462;
    for (int t = 0; t < chosen.teams; ++t) {
        // The name counts from 1 and the number from 0, as force_entry does for the team set-up.
        out.forces.push_back({"Team " + std::to_string(t + 1), t});
    }
    // Every figure below comes from this one sequence, so adding, removing or reordering a draw
    // changes all the figures after it.
    PreviewRandom random;
    for (int i = 0; i < chosen.players; ++i) {
        PortRecordPlayer player;
        player.slot = i;
        player.name = kPreviewNames[i % 12];
        // Twelve names serve up to 32 players: slot 12 becomes "Marrowin 2" and slot 24 "Marrowin
        // 3".
        if (i >= 12) {
            player.name += " " + std::to_string(i / 12 + 1);
        }
        player.colour                   = kPreviewColours[i % 8];
        player.computer                 = i != 0 ? 1 : 0;
        player.local                    = i == 0 ? 1 : 0;
        // Dealt in turn: in "4v4" the even slots get force 0 and the odd ones force 1; in "4x8"
        // each of the four teams gets eight players.
        player.force                    = chosen.teams > 0 ? i % chosen.teams : -1;
        player.race                     = static_cast<int32_t>(random.below(3));
        player.ai_level                 = i != 0 ? static_cast<int32_t>(1 + random.below(7)) : 0;
        // Force 0, or slot 0 without teams, wins. The local player sits in slot 0, so this agrees
        // with the victory set in local_result.
        const bool won                  = chosen.teams > 0 ? player.force == 0 : i == 0;
        player.result                   = won ? kRecordVictory : kRecordDefeat;
        // Losers go out between second 300 and 1399, inside the game's length of 1462. A winner
        // takes no draw here.
        player.out_at                   = won ? -1 : static_cast<int32_t>(300 + random.below(1100));
        uint32_t* f                     = player.figures;
        f[kFigureUnitsProduced]         = 20 + random.below(180);
        f[kFigureUnitsKilled]           = random.below(160);
        f[kFigureUnitsLost]             = random.below(160);
        // The score follows from the counts, so the columns agree: 100 produced and 20 killed give
        // 5000 + 2000 = 7000.
        f[kFigureUnitsScore]            = f[kFigureUnitsProduced] * 50 + f[kFigureUnitsKilled] * 100;
        f[kFigureStructuresConstructed] = 4 + random.below(40);
        f[kFigureStructuresRazed]       = random.below(30);
        f[kFigureStructuresLost]        = random.below(30);
        f[kFigureStructuresScore] = f[kFigureStructuresConstructed] * 150 + f[kFigureStructuresRazed] * 250;
        f[kFigureMineralsMined]   = 2000 + random.below(20000);
        f[kFigureGasMined]        = random.below(8000);
        f[kFigureResourcesScore]  = f[kFigureMineralsMined] + f[kFigureGasMined];
        // At most about a quarter stays unspent: of 10000 gathered, 0 to 2500 is taken off. The +
        // 1 makes the quarter itself reachable and keeps the bound above 0.
        f[kFigureTotalSpent]      = f[kFigureResourcesScore] - random.below(f[kFigureResourcesScore] / 4 + 1);
        f[kFigureOverviewUnits]   = f[kFigureUnitsScore];
        f[kFigureOverviewStructures] = f[kFigureStructuresScore];
        f[kFigureOverviewResources]  = f[kFigureResourcesScore];
        f[kFigureTotalScore] = f[kFigureUnitsScore] + f[kFigureStructuresScore] + f[kFigureResourcesScore];
        out.players.push_back(std::move(player));
    }
}

//======================================================================================================
// player_colour_rgb
//======================================================================================================
uint32_t player_colour_rgb(int slot) {
    // The 0 returned here is also the value of black, so a caller cannot tell a missing colour
    // from a black one.
    if (slot < 0 || slot >= kRecordSlots) {
        return 0;
    }
    uint8_t custom[3] = {};
    // The three bytes are red, green and blue in that order: 0x0C, 0x48, 0xCC becomes 0x0C48CC.
    if (get_slot_custom_colour(slot, custom)) {
        return static_cast<uint32_t>(custom[0]) << 16 | static_cast<uint32_t>(custom[1]) << 8 | custom[2];
    }
    const uint8_t* index = player_color_entry(player_minimap_colors, slot);
    if (index == nullptr) {
        return 0;
    }
    // This reads the palette loaded at the time of the call, so the same slot can give another
    // colour under another tileset. The record therefore holds the finished RGB value, not the
    // index.
    const KovelPaletteEntry& entry = tileset.palette[*index];
    return static_cast<uint32_t>(entry.red) << 16 | static_cast<uint32_t>(entry.green) << 8 | entry.blue;
}

//======================================================================================================
// score_row_before
//======================================================================================================
bool score_row_before(int32_t result_a, int64_t figure_a, int32_t slot_a, int32_t result_b, int64_t figure_b,
                      int32_t slot_b) {
    // Players still playing, drawn and disconnected share the middle rank and are ordered among
    // themselves by figure.
    const auto rank = [](int32_t result) {
        return result == kRecordVictory ? 2 : result == kRecordDefeat ? 0 : 1;
    };
    if (rank(result_a) != rank(result_b)) {
        return rank(result_a) > rank(result_b);
    }
    if (figure_a != figure_b) {
        return figure_a > figure_b;
    }
    // Settles ties, so two different slots never count as equal. A row compared with itself gives
    // false, as a sort requires.
    return slot_a < slot_b;
}

//======================================================================================================
// count_up_scale / count_up_step
//======================================================================================================
int32_t count_up_scale(int64_t value) {
    if (value <= 0) {
        // Also keeps 0 away from the division below.
        return 1;
    }
    // The whole-number division sets the limits: values 1 to 28 give 16, 29 to 128 give 8, and 129
    // upwards give 1.
    const int64_t q = 256 / value;
    return q >= 9 ? 16 : q >= 2 ? 8 : 1;
}

int64_t count_up_step(int64_t current, int64_t target) {
    // Each step covers an eighth of what is left, but at least 4, so the count slows down near the
    // end and still arrives. From 0 toward 100 it goes 12, 23, 32. A current value already above
    // the target drops to it at once.
    return std::min(current + std::max<int64_t>(4, (target - current) / 8), target);
}

//======================================================================================================
// classic_text_to_utf8
//======================================================================================================
void classic_text_to_utf8(std::string& out, const char* bytes, size_t bound) {
    // A length equal to the bound means no NUL was found within it, so the text may have been cut.
    const size_t length = strnlen(bytes, bound);
    std::string  raw(bytes, length);
    if (length == bound) {
        // The bound cut the text: a UTF-8 character it cut after its lead and a continuation byte goes, so
        // that no half of it shows as two stray letters. A lone last byte stays: in the classic code pages it
        // is a letter of its own.
        size_t lead = raw.size();
        // Steps back over trailing continuation bytes, four at most, to reach the byte that may
        // have led them.
        while (lead > 0 && lead + 4 > raw.size() && (static_cast<uint8_t>(raw[lead - 1]) & 0xC0) == 0x80) {
            --lead;
        }
        if (lead > 0) {
            const auto   first = static_cast<uint8_t>(raw[lead - 1]);
            // The length of the character as its lead byte announces it; 1 stands for a byte that
            // leads nothing.
            const size_t needs = first >= 0xF0 && first < 0xF5 ? 4
                                 : first >= 0xE0               ? 3
                                 : first >= 0xC2               ? 2
                                                               : 1;
            const size_t have  = raw.size() - (lead - 1);
            // Text ending in E2 82 has a lead that needs 3 bytes and has 2, so both go; with E2 82
            // AC all 3 are there and the text stays as it is.
            if (first >= 0xC2 && first < 0xF5 && have >= 2 && have < needs) {
                raw.resize(lead - 1);
            }
        }
    }
    out = cp949_to_utf8(raw);
}

namespace {

PortSkirmishNames& held_skirmish_names() {
    // Made at the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static PortSkirmishNames names;
    return names;
}

}  // namespace

void set_skirmish_names(PortSkirmishNames names) {
    // Replaces all the names at once, so nothing of an earlier skirmish is left. Nothing in
    // reset_game_record clears them; a game started another way finds the last ones still here.
    held_skirmish_names() = std::move(names);
}

const PortSkirmishNames& skirmish_names() {
    return held_skirmish_names();
}

void apply_skirmish_names(PortGameRecord& record, const PortSkirmishNames& names) {
    // `record` here is the parameter and hides the global of the same name; only the caller's copy
    // changes. An empty title keeps the name taken from the map's path.
    if (!names.map_title.empty()) {
        record.map_name = names.map_title;
    }
    // Copied even when empty, unlike the title.
    record.mode_name = names.mode_name;
    for (PortRecordForce& force : record.forces) {
        // With three names, force number 3 takes the one at index 2, while numbers 0 and 4 keep
        // the name they have.
        if (force.number >= 1 && static_cast<size_t>(force.number) <= names.team_names.size()) {
            force.name = names.team_names[static_cast<size_t>(force.number) - 1];
        }
    }
}

namespace {

// The record hears the game move on, and every frame the game finished: stamped once per simulated frame,
// after its triggers and victory check ran, before anything that checks or records the frame.
void follow_game(const GameProgressed& progressed, void*) {
    // The stages have to come in this order for one game: a set-up after the run would empty the
    // record before the score step copies it, and a leave noted after the build would be missed.
    switch (progressed.stage) {
        case GameProgressed::Stage::set_up:
            reset_game_record();
            break;
        case GameProgressed::Stage::local_player_left:
            note_local_player_left();
            break;
        case GameProgressed::Stage::run_ended:
            build_game_record();
            break;
    }
}
void stamp_finished_frame(const GameFrameFinished& finished, void*) {
    // Other stages of a finished frame are ignored, so a frame stamps the players at one point
    // only.
    if (finished.stage == GameFrameFinished::Stage::checked) {
        note_players_out();
    }
}
// The flag exists for its initialiser, which places both listeners as the program starts; the
// comma expression drops their results and ends in true. Without it the record would stay empty,
// as nothing else here calls these functions.
[[maybe_unused]] const bool kGameRecordListenersPlaced =
    (game_progressed.listen(GameProgressedPlace::game_record, follow_game),
     game_frame_finished.listen(GameFrameFinishedPlace::game_record, stamp_finished_frame), true);

}  // namespace
