// The score rows, their sort and count-up, the league record and the score screen.
#include "menus/gluScore.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "ai/Teams.h"
#include "base/fatal_error.h"
#include "base/frame_counter.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "console/statcmd.h"
#include "dialogs/dlg.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "game/gametype.h"
#include "map/mapload.h"
#include "menus/gluSaveReplay.h"
#include "menus/glue.h"
#include "menus/room_match_menus.h"
#include "menus/uiSingle.h"
#include "net/PlayerResults.h"
#include "net/net_glue.h"
#include "net/net_slots.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_kovelsha.h"
#include "port/replay/port_game_record.h"
#include "port/shell/port_front_nav.h"
#include "scenario/scenario_events.h"
#include "sound/snd.h"
#include "sound/snd_music.h"
#include "sprites/gamepics.h"
#include "sprites/grpblit.h"
#include "units/record/PlayerTables.h"
#include "video/font.h"

namespace {

// Two rows for each race, the look without a victory first and the victory look second; score_look
// computes the index from that order, so the rows must not be moved.
constexpr ScoreLook kLooks[6] = {
    {14, "glue\\scoreSd\\", 13}, {15, "glue\\scoreSv\\", 16}, {16, "glue\\scoreVd\\", 14},
    {17, "glue\\scoreVv\\", 17}, {18, "glue\\scoreAd\\", 15}, {19, "glue\\scoreAv\\", 18},
};

// A snapshot of the finished game's players, packed without gaps: the index here is not the player
// slot, which is kept in the entry's slot field. Entries from player_count on are unused.
ScorePlayer players[kScoreRowCount];
int         player_count                 = 0;
// Tells a snapshot already taken from none at all. glue_score takes one only when this is false,
// and write_league_record refuses to run without one.
bool        players_prepared             = false;
bool        from_saved_game              = false;
// Indexed by player slot. Zero stands for no remap, and row_colour then falls back to the slot's
// own colour.
uint8_t     colour_remap[kScoreRowCount] = {};

bool scored_type(int type) {
    return type == 1 || type == 2 || type == 10 || type == 11;
}

bool computer_type(int type) {
    return type == 1 || type == 11;
}

// Clamps to what a 32-bit figure can hold: a negative amount becomes 0 and a larger one
// 0xFFFFFFFF, where a plain cast would wrap around.
uint32_t positive(int64_t v) {
    return v < 0 ? 0 : v > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

uint32_t gathered_minerals(int slot) {
    return positive(*player_minerals_total_entry(player_minerals_total, slot));
}
uint32_t gathered_gas(int slot) {
    return positive(*player_gas_total_entry(player_gas_total, slot));
}

}  // namespace

// A replay takes row 1 whatever the race and result. Otherwise race 2 with a victory gives 2 * 2 +
// 1 = 5, "glue\\scoreAv\\"; a race outside 0 to 2 counts as 0.
const ScoreLook& score_look(int race, bool victory, bool replay) {
    const int r   = race >= 0 && race <= 2 ? race : 0;
    const int row = replay ? 1 : r * 2 + (victory ? 1 : 0);
    return kLooks[row];
}

// Small figures are counted in finer units, so that they take several ticks to run up.
// score_value_step moves at least 4 units a tick: a target of 3 would be there in one tick
// unscaled, but has 48 units to cover when scaled by 16.
uint32_t score_multiplier(uint32_t v) {
    if (v >= 1 && v <= 28) {
        return 16;
    }
    if (v >= 29 && v <= 128) {
        return 8;
    }
    return 1;
}

// Restarts the count-up from zero. A target of 100 gets multiplier 8 and 800 scaled units. The
// shown figure is shown_scaled / multiplier, so the multiplier must stay as it is while the value
// counts.
void score_value_set(ScoreValue* value, uint32_t target) {
    value->target        = target;
    value->multiplier    = score_multiplier(target);
    value->target_scaled = uint64_t(target) * value->multiplier;
    value->shown_scaled  = 0;
}

// Moves an eighth of the remaining way, so the count slows towards its end, but at least 4 units,
// without which it would stall below 8. From 0 of 800 it goes to 100, then by 700 / 8 = 87 to 187.
// The smaller of step and rest keeps it from passing the target. False means the value had already
// arrived.
bool score_value_step(ScoreValue* value) {
    if (value->shown_scaled >= value->target_scaled) {
        return false;
    }
    const uint64_t rest = value->target_scaled - value->shown_scaled;
    value->shown_scaled += std::min(rest, std::max<uint64_t>(rest / 8, 4));
    return true;
}

// Hours appear from 3600 seconds on: 3599 gives "59:59" and 3725 gives "1:02:05".
void score_duration_text(uint32_t seconds, char* out, size_t size) {
    if (seconds < 3600) {
        std::snprintf(out, size, "%02u:%02u", seconds / 60, seconds % 60);
    } else {
        std::snprintf(out, size, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
}

// Copies what the score screen needs out of the live player slots, so it must run while they still
// describe the finished game. Scored slots are packed in slot order: slots 0, 3 and 5 become
// entries 0, 1 and 2, with their slot numbers kept for looking up figures and colours.
void prepare_score_players() {
    std::memset(players, 0, sizeof players);
    player_count     = 0;
    const bool multi = glue_multiplayer != 0;
    for (int slot = 0; slot < 8; ++slot) {
        const PlayerSlot& s = player_slots[slot];
        if (!scored_type(s.type)) {
            continue;
        }
        // In a single player game a computer slot without a name gets no row. In a multiplayer
        // game it stays, and is shown under network text 11 instead of a name.
        if (computer_type(s.type) && !multi && s.name[0] == '\0') {
            continue;
        }
        ScorePlayer& p   = players[player_count++];
        p.slot           = slot;
        p.id             = s.network_id;
        p.type           = s.type;
        p.race           = s.race;
        p.leader         = slot;
        const char* name = computer_type(s.type) && multi ? get_network_text(11) : s.name;
        std::snprintf(p.name, sizeof p.name, "%s", name != nullptr ? name : "");
        if (is_team_game()) {
            const char* team = team_name_text(s.force);
            std::snprintf(p.team, sizeof p.team, "%s", team != nullptr ? team : "");
            const int leader = team_leader_of(s.force);
            // Without a valid leader the player leads itself, so leader is a usable slot number in
            // either case.
            p.leader         = leader >= 0 && leader < 8 ? leader : slot;
        } else if (uses_map_settings() && s.force >= 1 && s.force <= 4) {
            get_force_name(s.force, p.team, sizeof p.team);
        }
    }
    players_prepared = true;
}

int score_player_count() {
    return player_count;
}

const ScorePlayer* score_player(int index) {
    return index >= 0 && index < player_count ? &players[index] : nullptr;
}

void forget_score_players() {
    players_prepared = false;
    player_count     = 0;
    // The remap belongs to the map of the game just scored; the next map sets its own.
    std::memset(colour_remap, 0, sizeof colour_remap);
}

// The first figure is the tab's total, the other three its columns. The screen's rows and the
// league record both take their figures from here, so a change of order or meaning changes both.
void score_tab_figures(int tab, int slot, uint32_t out[4]) {
    auto row = [slot](int r) { return player_score(r, slot); };
    switch (tab) {
        case 0:
            out[1] = row(kScoreUnitScore) + row(kScoreKillScore);
            out[2] = row(kScoreBuildingScore) + row(kScoreRazingScore);
            out[3] = gathered_minerals(slot) + gathered_gas(slot);
            out[0] = out[1] + out[2] + out[3];
            break;
        case 1:
            out[1] = row(kScoreUnitsProduced);
            out[2] = row(kScoreUnitsKilled);
            out[3] = row(kScoreUnitsLost);
            out[0] = row(kScoreUnitScore) + row(kScoreKillScore);
            break;
        case 2:
            out[1] = row(kScoreBuildingsBuilt);
            out[2] = row(kScoreBuildingsRazed);
            out[3] = row(kScoreBuildingsLost);
            out[0] = row(kScoreBuildingScore) + row(kScoreRazingScore);
            break;
        default: {
            const int64_t held =
                int64_t(*player_minerals_entry(player_minerals, slot)) + *player_gas_entry(player_gas, slot);
            out[1] = gathered_gas(slot);
            out[2] = gathered_minerals(slot);
            // Spent is what was gathered less what is still held. With 300 gas and 1200 minerals
            // gathered and 400 held in all, it is 1100. The sum is taken in 64 bits and clamped,
            // since a player may hold more than was gathered.
            out[3] = positive(int64_t(out[1]) + out[2] - held);
            out[0] = out[1] + out[2];
            break;
        }
    }
}

// Builds the rows afresh for a tab, in the order of the players and with each count-up back at
// zero. Rows left over stay zeroed and thus inactive. The caller has to sort afterwards, which
// also sets the maxima the bars need.
void score_fill_rows(ScoreRow* rows, int tab) {
    std::memset(rows, 0, sizeof(ScoreRow) * kScoreRowCount);
    int at = 0;
    for (int i = 0; i < player_count && at < kScoreRowCount; ++i) {
        if (!scored_type(players[i].type)) {
            continue;
        }
        ScoreRow& r = rows[at++];
        r.active    = true;
        r.player    = i;
        uint32_t figures[4];
        score_tab_figures(tab, players[i].slot, figures);
        for (int v = 0; v < 4; ++v) {
            score_value_set(&r.values[v], figures[v]);
        }
    }
}

// Eight times the total leaves room for the position, so equal totals with the same kind of result
// keep their order. For a total of 1000 at position 2 the key is 8000 - 2 + 8 = 8006; a victory
// makes it 1073749829 and a defeat -1073733817. Computer players are ranked by total alone.
int64_t score_sort_key(const ScoreRow& row, int position, const uint32_t* results, uint32_t local_result,
                       int local_id) {
    if (!row.active || row.player < 0 || row.player >= player_count) {
        return kScoreInactiveKey;
    }
    const ScorePlayer& p     = players[row.player];
    const int64_t      total = row.values[0].target;
    if (computer_type(p.type)) {
        return total * 8 - position + 8;
    }
    // The local player's result also comes in separately, so its row is lifted or lowered even
    // when the results table holds nothing for its id.
    const bool     local  = p.id == local_id;
    const uint32_t result = results != nullptr && p.id >= 0 && p.id < kResultPlayers ? results[p.id] : 0;
    if (result == kResultCodeVictory || (local && local_result == kResultCodeVictory)) {
        return total * 8 - position + 0x40000007;
    }
    int64_t key = total * 8 - position + 8;
    if (result == kResultCodeDefeat || (local && local_result == kResultCodeDefeat)) {
        key -= 0x3FFFFFFF;
    }
    return key;
}

// Keys are computed for all rows before the first swap, because a key depends on the position the
// row had on entry. The maxima cover active rows only and are the full length of the bars in each
// column.
void score_sort_rows(ScoreRow* rows, int count, const uint32_t* results, uint32_t local_result, int local_id,
                     uint32_t maxima[4]) {
    for (int v = 0; v < 4; ++v) {
        maxima[v] = 0;
    }
    for (int i = 0; i < count; ++i) {
        rows[i].key = score_sort_key(rows[i], i, results, local_result, local_id);
        if (rows[i].active) {
            for (int v = 0; v < 4; ++v) {
                maxima[v] = std::max(maxima[v], rows[i].values[v].target);
            }
        }
    }
    // A selection sort, highest key first. Only a strictly greater key takes the place, so rows
    // with the same key are not exchanged on that account.
    for (int i = 0; i < count; ++i) {
        int best = i;
        for (int j = i + 1; j < count; ++j) {
            if (rows[j].key > rows[best].key) {
                best = j;
            }
        }
        if (best != i) {
            std::swap(rows[i], rows[best]);
        }
    }
}

void set_score_saved_game_flag(bool flag) {
    from_saved_game = flag;
}

void set_score_colour_remap(int colour, uint8_t value) {
    if (colour >= 0 && colour < kScoreRowCount) {
        colour_remap[colour] = value;
    }
}

// Writes the local player's result as text: a header, then one line per score tab. It needs the
// snapshot of prepare_score_players, so it has to come before forget_score_players; without the
// snapshot or a buffer it gives false and writes nothing.
bool write_league_record(char* map_text, size_t map_size, char* record, size_t record_size) {
    if (map_text == nullptr || record == nullptr || map_size == 0 || record_size == 0 || !players_prepared) {
        return false;
    }
    const int local = local_player_slot;
    // The game id: the five words of the digest of the name, the map and the time in the C locale's form.
    char        when[32] = {};
    std::time_t now      = std::time(nullptr);
    std::tm     parts{};
    gmtime_r(&now, &parts);
    // The names are spelled out here because strftime would take them from the current locale, and
    // the digest must not depend on that.
    static const char* kDays[7]    = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(when, sizeof when, "%s %s %2d %02d:%02d:%02d %d\n", kDays[parts.tm_wday % 7],
                  kMonths[parts.tm_mon % 12], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  parts.tm_year + 1900);
    const std::string text = std::string(local_player_name) + game_map_name + when;
    Sha1Context       sha;
    sha1_init(&sha);
    sha1_update(&sha, text.data(), text.size());
    uint8_t digest[20];
    sha1_finish(digest, &sha);
    uint32_t id = 0;
    // Folds the 20 digest bytes into 32 bits: five words, read low byte first on any machine,
    // combined by exclusive or.
    for (int w = 0; w < 5; ++w) {
        id ^= uint32_t(digest[4 * w]) | uint32_t(digest[4 * w + 1]) << 8 | uint32_t(digest[4 * w + 2]) << 16 |
              uint32_t(digest[4 * w + 3]) << 24;
    }
    // With no valid local slot the race text is that of race 1, and the figures below stay zero.
    const int   race      = local >= 0 && local < 8 ? player_slots[local].race : 1;
    const char* race_text = get_network_text(race == 0 ? 7 : race == 2 ? 9 : 8);
    int         n =
        std::snprintf(record, record_size,
                      "<leagueid>%d</leagueid>\n<gameid>0x%08x</gameid>\n<race>%s</race>\n<time>%u</time>\n",
                      0, id, race_text != nullptr ? race_text : "", get_game_elapsed_seconds());
    static const char* kLines[4] = {
        "<score overall=\"%u\" units=\"%u\" structures=\"%u\" resources=\"%u\"/>\n",
        "<units score=\"%u\" produced=\"%u\" killed=\"%u\" lost=\"%u\"/>\n",
        "<structures score=\"%u\" constructed=\"%u\" razed=\"%u\" lost=\"%u\"/>\n",
        "<resources score=\"%u\" gas=\"%u\" minerals=\"%u\" spent=\"%u\"/>\n",
    };
    // snprintf returns the length the whole text would have had, so n can pass record_size when
    // the buffer is full. Testing it before each write keeps record_size - n from wrapping around
    // and leaves a shorter, still terminated text.
    for (int tab = 0; tab < kScoreTabCount && n >= 0 && static_cast<size_t>(n) < record_size; ++tab) {
        uint32_t f[4] = {};
        if (local >= 0 && local < 8) {
            score_tab_figures(tab, local, f);
        }
        n += std::snprintf(record + n, record_size - static_cast<size_t>(n), "\n  ");
        if (n >= 0 && static_cast<size_t>(n) < record_size) {
            n += std::snprintf(record + n, record_size - static_cast<size_t>(n), kLines[tab], f[0], f[1],
                               f[2], f[3]);
        }
    }
    std::snprintf(map_text, map_size, "<map>%s</map>\n", game_map_name);
    return true;
}

// --- the screen ------------------------------------------------------------------------------------------
namespace {

constexpr int      kMainPicture     = 1;
constexpr int      kTabFirst        = 3;
constexpr int      kContinue        = 7;
constexpr int      kDuration        = 9;
constexpr int      kTitleFirst      = 10;
// The rows take six controls each from here on: 13 to 18 for the first row, 55 to 60 for the
// eighth, right before the save button at 61.
constexpr int      kRowFirst        = 13;
constexpr int      kSaveReplay      = 61;
constexpr int      kReplaySavedText = 177;
constexpr uint16_t kCountTimer      = 34;
constexpr int      kCountSound      = 168;
constexpr int      kCountDoneSound  = 169;

// Everything one showing of the screen keeps, reset as a whole by glue_score. The drawing routines
// and the timer read it directly, so it must stay valid from the dialog's opening until its
// destruction.
struct ScoreScreen {
    DialogControl* dialog = nullptr;
    ScoreRow       rows[kScoreRowCount]{};
    uint32_t       maxima[4]{};
    uint32_t       results[kResultPlayers]{};
    uint32_t       local_result = 0;
    // No tab yet: -1 differs from every tab index, so the first selection passes the same-tab
    // check in score_select_tab and fills the rows.
    int            tab          = -1;
    bool           replay       = false;
    char           duration[64]{};
    char           time_text[32]{};
};
ScoreScreen score;

// Entry id - 1 belongs to control id, up to the save button at 61. Controls without a handler of
// their own keep a null entry.
ControlProc handler_table[61] = {};

constexpr const char* kTag          = "gluScore.cpp";
constexpr int         kIconFirst    = 3;  // race icons: frame race + 3
constexpr int         kBarFrame     = 6;  // colour c: frame 6c + 6 the bar, 6c + 9 the track under it
constexpr int         kTrackFrame   = 9;
constexpr int         kTabPictureY  = 28;
constexpr int         kNameWidth    = 184;
constexpr int         kNameColour   = 17;
constexpr int         kFigureColour = 18;
constexpr int         kTeamColour   = 6;
constexpr int         kMinimapBytes = 12;

// The pictures of the screen's score folder: loaded once per screen and shared by the controls.
struct ScoreArt {
    const char* folder = "";
    GrpHeader*  icons  = nullptr;  // iScore.grp
    uint8_t     minimap[kMinimapBytes]{};
    CBitmap     inset{};  // pInset.pcx, the rows' background
    CBitmap     box{};    // scorebox.pcx, the totals' box
    CBitmap     tab{};    // untab.pcx, the tabs not chosen
};
ScoreArt art;

void art_path(const char* file, char* out, size_t size) {
    std::snprintf(out, size, "%s%s", art.folder, file);
}

// The first control that needs a picture loads it and later ones find it there, so the eight rows
// or four tabs share one copy.
void load_shared_picture(const char* file, CBitmap* bitmap) {
    if (bitmap->data == nullptr) {
        char name[96];
        art_path(file, name, sizeof name);
        load_pcx_image(name, bitmap, nullptr, kTag);
    }
}

// Clearing the bitmap after the release makes a second call harmless and lets load_shared_picture
// load it again.
void free_picture(CBitmap* bitmap) {
    if (bitmap->data != nullptr) {
        kovel_free(bitmap->data, kTag, __LINE__, 0);
    }
    *bitmap = {};
}

// Has to run before the dialog opens, since the controls build their picture paths from the folder
// set here. The folder pointer is kept, not the text, so the text must outlive the screen. Earlier
// art must already be freed: the reset drops its pointers without releasing them.
void load_score_art(const char* folder) {
    art        = {};
    art.folder = folder;
    char name[96];
    art_path("iScore.grp", name, sizeof name);
    art.icons = load_grp(name, kTag, __LINE__);
    art_path("tminimap.pcx", name, sizeof name);
    // Its first pixels are the minimap colour of each player colour; a smaller picture cannot hold them.
    int32_t width = 0, height = 0;
    load_pcx_fatal(name, nullptr, art.minimap, kMinimapBytes, &width, &height);
    if (int64_t(width) * height < kMinimapBytes) {
        fatal_error_code(name, kGameDataWrongLength);
    }
}

void free_score_art() {
    if (art.icons != nullptr) {
        kovel_free(art.icons, kTag, __LINE__, 0);
    }
    free_picture(&art.inset);
    free_picture(&art.box);
    free_picture(&art.tab);
    art = {};
}

// The row (0..7) and the part (0 background, 1 player, 2..4 figures, 5 total) of a row control.
int row_of(const DialogControl* c) {
    return c->id >= kRowFirst && c->id < kRowFirst + 6 * kScoreRowCount ? (c->id - kRowFirst) / 6 : -1;
}
int part_of(const DialogControl* c) {
    return (c->id - kRowFirst) % 6;
}

// The colour a row's player is drawn in: the map's remap of its colour when it has one.
int row_colour(const ScoreRow& row) {
    const int colour = players[row.player].slot;
    const int mapped = colour >= 0 && colour < kScoreRowCount ? colour_remap[colour] : 0;
    return mapped != 0 ? mapped : colour;
}

// Null for a control outside the rows and for a row without a player, so the drawing routines can
// use a result that is not null without further checks.
const ScoreRow* active_row(const DialogControl* c) {
    const int r = row_of(c);
    return r >= 0 && score.rows[r].active && score.rows[r].player < player_count ? &score.rows[r] : nullptr;
}

DlgRect moved(const DlgRect& r, int x, int y) {
    return {static_cast<int16_t>(r.left + x), static_cast<int16_t>(r.top + y),
            static_cast<int16_t>(r.right + x), static_cast<int16_t>(r.bottom + y)};
}

// A redraw of a control that shows. A hidden one is drawn when it appears: marking it dirty before would
// keep its appearance from asking for the redraw.
void redraw(DialogControl* c) {
    if ((c->flags & kCtrlVisible) != 0) {
        control_invalidate(c);
    }
}

// The text colour is global to the font code, so it is put back to 1 for whatever is drawn next.
void draw_text_coloured(const char* text, int colour, uint8_t format, const DlgRect& box) {
    set_text_format(format);
    set_classic_text_colour(colour);
    draw_text_in(text, box.left, box.top, box);
    set_classic_text_colour(1);
}

}  // namespace

// bar length: v × w / m limited to w, at least 1 for a non-zero v; without a maximum 1 or 0.
int score_bar_length(uint32_t value, uint32_t maximum, int width) {
    if (maximum == 0) {
        return value != 0 ? 1 : 0;
    }
    const int64_t length = std::min<int64_t>(int64_t(value) * width / maximum, width);
    return length == 0 && value != 0 ? 1 : static_cast<int>(length);
}

// Draws the track, the bar over it and the figure on top. The bar's length follows the counted-up
// figure against the column's final maximum, so bar and number grow together. row_setup places
// this on parts 2 to 4 alone, which keeps figure within 1 to 3.
void score_bar_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const ScoreRow* row = active_row(c);
    if (row == nullptr) {
        return;
    }
    const int         figure = part_of(c) - 1;  // 1..3
    const ScoreValue& v      = row->values[figure];
    const int         width  = rect_width(c->rect);
    const uint32_t    shown  = static_cast<uint32_t>(v.shown_scaled / std::max<uint32_t>(v.multiplier, 1));
    const int         length = score_bar_length(shown, score.maxima[figure], width);
    const DlgRect     whole  = moved(c->rect, x, y);
    const int         colour = row_colour(*row);
    draw_frame_into_target(art.icons, colour * 6 + kTrackFrame, whole.left, whole.top, clip);
    if (length > 0) {
        DlgRect bar = *clip;
        // The bar is the full-width frame cut off by the clip. The right edge is inclusive, hence
        // the 1 taken off: a bar of length 25 starting at 200 ends at 224.
        bar.right   = std::min<int16_t>(bar.right, static_cast<int16_t>(whole.left + length - 1));
        if (bar.right >= bar.left) {
            draw_frame_into_target(art.icons, colour * 6 + kBarFrame, whole.left, whole.top, &bar);
        }
    }
    control_select_font(c);
    draw_text_coloured(row->texts[figure], kFigureColour, kTextRight | kTextNoVertical, whole);
}

// Draws the race icon in a frame of the player's minimap colour, then the name, then the team.
// When the icon's frame is missing the name starts at the left edge instead.
void score_player_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const ScoreRow* row = active_row(c);
    if (row == nullptr) {
        return;
    }
    const ScorePlayer& p      = players[row->player];
    const DlgRect      whole  = moved(c->rect, x, y);
    const int          colour = row_colour(*row);
    GrpFrame           icon{};
    uint16_t           icon_w = 0, icon_h = 0;
    const int          frame  = p.race + kIconFirst;
    int                text_x = whole.left;
    if (art.icons != nullptr && grp_frame_info(art.icons, frame, &icon, &icon_w, &icon_h)) {
        draw_frame_into_target(art.icons, frame, whole.left + 1, whole.top + 1, clip);
        const uint8_t outline = art.minimap[colour >= 0 && colour < kMinimapBytes ? colour : 0];
        draw_rect_in({whole.left, whole.top, static_cast<int16_t>(whole.left + icon_w + 1),
                      static_cast<int16_t>(whole.top + icon_h + 1)},
                     outline);
        text_x = whole.left + icon_w + 6;
    }
    control_select_font(c);
    char      name[sizeof p.name];
    // The fit is clamped to the buffer, and a negative answer becomes 0, because a negative
    // precision would make printf ignore the limit.
    const int fit = std::clamp(classic_text_fit(p.name, kNameWidth), 0, static_cast<int>(sizeof name) - 1);
    std::snprintf(name, sizeof name, "%.*s", fit, p.name);
    DlgRect box = whole;
    box.left    = static_cast<int16_t>(std::min<int>(text_x, box.right));
    draw_text_coloured(name, kNameColour, kTextDefaultFlags, box);
    if (p.team[0] != '\0') {
        // The team name uses another font. The current font is global, so the one in use before is
        // set again after it.
        const ClassicFont* before = current_font;
        set_classic_font(font_slots[0]);
        box.left = static_cast<int16_t>(
            std::min<int>(text_x + std::min(classic_text_width(name), kNameWidth) + 8, box.right));
        draw_text_coloured(p.team, kTeamColour, kTextDefaultFlags, box);
        set_classic_font(before);
    }
}

// The box is drawn for a row without a player too; only the number needs an active row.
void score_total_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const ScoreRow* row   = active_row(c);
    const DlgRect   whole = moved(c->rect, x, y);
    if (art.box.data != nullptr) {
        draw_bitmap_clipped(&art.box, whole.left, whole.top, clip, kCtrlTransparent);
    }
    if (row != nullptr) {
        control_select_font(c);
        draw_text_coloured(row->texts[0], kFigureColour, kTextRight | kTextCentreVertical, whole);
    }
}

// The chosen tab has no picture of its own drawn here; only the others get the untab picture, set
// down by kTabPictureY.
void score_tab_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const uint32_t flags    = c->flags;
    const bool     selected = (flags & kCtrlModal) != 0;
    if (!selected && art.tab.data != nullptr) {
        draw_bitmap_clipped(&art.tab, c->rect.left + x, c->rect.top + y + kTabPictureY, clip,
                            kCtrlTransparent);
    }
    // The caption is drawn in the hovered colour when chosen, the plain one otherwise.
    c->flags = selected ? flags | kCtrlHovered : flags & ~kCtrlHovered;
    set_text_format(34);
    control_draw_text(c, x, y, nullptr);
    c->flags = flags;
}

// image_proc opens the control first, and only then is its picture replaced by the shared one. The
// shared flag marks that the bitmap belongs to art, which frees it after the dialog.
int score_inset_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserOpen) {
        const int result = image_proc(control, event);
        load_shared_picture("pInset.pcx", &art.inset);
        control->picture = art.inset;
        control->flags |= kCtrlPictureShared;
        redraw(control);
        return result;
    }
    return image_proc(control, event);
}

// The drawing routine is set after label_proc has handled the opening, so that the label's own
// set-up cannot replace it.
int score_box_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserOpen) {
        const int result = label_proc(control, event);
        load_shared_picture("scorebox.pcx", &art.box);
        control->draw = &score_total_draw;
        redraw(control);
        return result;
    }
    return label_proc(control, event);
}

namespace {

void show_control(int id, bool visible) {
    DialogControl* c = score.dialog != nullptr ? dialog_find_control(score.dialog, id) : nullptr;
    if (c != nullptr) {
        if (visible) {
            control_show(c);
        } else {
            control_hide(c);
        }
    }
}

// Turns the scaled values back into plain numbers and hands them to the row's controls. Value 0,
// the total, goes to part 5, and values 1 to 3 go to parts 2 to 4. The texts must be rewritten
// after each step or sort, as the drawing routines read them from the row.
void set_texts_of_row(int r) {
    ScoreRow& row = score.rows[r];
    for (int v = 0; v < 4; ++v) {
        std::snprintf(row.texts[v], sizeof row.texts[v], "%u",
                      static_cast<uint32_t>(row.values[v].shown_scaled /
                                            std::max<uint32_t>(row.values[v].multiplier, 1)));
        const int id = v == 0 ? kRowFirst + 6 * r + 5 : kRowFirst + 6 * r + 1 + v;
        glue_set_control_text(score.dialog, id, row.texts[v]);
    }
}

// Binds the controls to the rows as they are sorted now, so it runs after each sort. The rows
// beyond the player count are hidden.
void row_setup() {
    for (int r = 0; r < kScoreRowCount; ++r) {
        const bool shown = r < player_count;
        for (int k = 0; k < 6; ++k) {
            show_control(kRowFirst + 6 * r + k, shown);
        }
        if (!shown || !score.rows[r].active) {
            continue;
        }
        const ScorePlayer& p = players[score.rows[r].player];
        glue_set_control_text(score.dialog, kRowFirst + 6 * r + 1, p.name);
        if (DialogControl* name = dialog_find_control(score.dialog, kRowFirst + 6 * r + 1)) {
            // The pressed flag marks the local player's name. It is cleared on the others because
            // sorting by another tab can move the player to a different row.
            if (p.slot == local_player_slot) {
                name->flags |= kCtrlPressed;
            } else {
                name->flags &= ~kCtrlPressed;
            }
            name->draw = &score_player_draw;
        }
        for (int k = 2; k <= 4; ++k) {
            if (DialogControl* figure = dialog_find_control(score.dialog, kRowFirst + 6 * r + k)) {
                figure->draw = &score_bar_draw;
            }
        }
        set_texts_of_row(r);
    }
}

// The local player's network id, for matching rows to results; -1 when there is no valid local
// slot.
int local_id() {
    return local_player_slot >= 0 && local_player_slot < 8 ? player_slots[local_player_slot].network_id : -1;
}

}  // namespace

// Points at the live rows, whose order and contents change when another tab is chosen.
const ScoreRow* score_rows() {
    return score.rows;
}

int score_selected_tab() {
    return score.tab;
}

// Moves each value one step and redraws just the rows that changed. The timer ends on the first
// tick in which nothing moved, one after the last value arrived. A tab with nothing but zeros
// therefore ends on its first tick, with the closing sound.
void score_count_tick(DialogControl* dialog, uint16_t id) {
    bool moved = false;
    for (int r = 0; r < kScoreRowCount; ++r) {
        if (!score.rows[r].active) {
            continue;
        }
        bool row_moved = false;
        for (ScoreValue& v : score.rows[r].values) {
            // The or-assignment does not short-circuit, so all four values step even after one has
            // reported a move.
            row_moved |= score_value_step(&v);
        }
        if (row_moved && score.dialog != nullptr) {
            set_texts_of_row(r);
            for (int k = 1; k <= 5; ++k) {
                if (DialogControl* c = dialog_find_control(score.dialog, kRowFirst + 6 * r + k)) {
                    redraw(c);
                }
            }
        }
        moved |= row_moved;
    }
    if (!moved) {
        dialog_kill_timer(dialog, id);
        stop_all_sound();
        play_ui_sfx(kCountDoneSound);
    }
}

// Marks the tab as chosen, then fills, sorts and shows its rows and starts the count-up. The order
// matters: sorting needs the filled rows, and row_setup needs them sorted. Nothing happens once
// the dialog is gone.
void score_select_tab(DialogControl* tab) {
    if (tab == nullptr || score.dialog == nullptr) {
        return;
    }
    const int index = tab->id - kTabFirst;
    for (int i = 0; i < kScoreTabCount; ++i) {
        if (DialogControl* t = dialog_find_control(score.dialog, kTabFirst + i)) {
            t->flags &= ~kCtrlModal;
            redraw(t);
        }
    }
    tab->flags |= kCtrlModal;
    // Choosing the shown tab again restores its mark but leaves the running count alone. This also
    // covers the opening, where both the first tab and the dialog's init event select tab 0:
    // whichever comes second stops here.
    if (index == score.tab || index < 0 || index >= kScoreTabCount) {
        return;
    }
    score.tab = index;
    // A count still running for the tab before is stopped with its sound, so it does not go on
    // with the new rows.
    stop_all_sound();
    dialog_kill_timer(score.dialog, kCountTimer);
    static const int kTitles[4][3] = {{4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    for (int i = 0; i < 3; ++i) {
        glue_set_control_text(score.dialog, kTitleFirst + i, glue_string(kTitles[index][i]));
    }
    score_fill_rows(score.rows, index);
    score_sort_rows(score.rows, kScoreRowCount, score.results, score.local_result, local_id(), score.maxima);
    row_setup();
    dialog_set_timer(score.dialog, kCountTimer, 20, &score_count_tick);
    // The counting sound plays only when some figure is above zero, that is, when there is
    // something to count.
    if (score.maxima[1] > 0 || score.maxima[2] > 0 || score.maxima[3] > 0 || score.maxima[0] > 0) {
        play_ui_sfx(kCountSound);
    }
}

int score_tab_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserOpen) {
        // The control's own set-up first: it places the control, which the redraw needs.
        const int result = option_button_proc(control, event);
        load_shared_picture("untab.pcx", &art.tab);
        control->draw = &score_tab_draw;
        redraw(control);
        return result;
    }
    if (event->type == kEventUser) {
        // A tab is chosen by a click, by being set to a value other than 0, or, for the first tab,
        // by the init event that gives the screen its opening tab.
        if (event->user_code == kUserActivate || (event->user_code == kUserSetValue && event->value != 0) ||
            (event->user_code == kUserInit && control->id == kTabFirst)) {
            const int result = option_button_proc(control, event);
            score_select_tab(control);
            return result;
        }
        // Being set to 0 is answered without passing it on: score_select_tab takes the mark from
        // the other tabs itself.
        if (event->user_code == kUserSetValue) {
            return 1;
        }
    }
    return option_button_proc(control, event);
}

int score_save_replay_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        // Nothing to save from a replay being watched, a game loaded from a save, or a single
        // player game that is not a custom one. glue_score tells the new front end the same rule
        // in replay_saveable, so the two must be kept alike.
        const bool refused =
            score.replay || from_saved_game || (glue_multiplayer == 0 && !custom_single_game());
        control_set_disabled(control, refused);
    }
    if (event->type == kEventUser && event->user_code == kUserActivate) {
        const int race =
            local_player_slot >= 0 && local_player_slot < 8 ? player_slots[local_player_slot].race : 0;
        if (run_save_replay_dialog(race, score.local_result == kResultCodeVictory)) {
            // Saved once: the button says so and the replay is not saved again from this screen.
            glue_set_control_text(dialog_of(control), kSaveReplay, glue_string(kReplaySavedText));
            control_set_disabled(control, true);
        }
        return 1;
    }
    return animated_button_plain_proc(control, event);
}

int score_dialog_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen: {
                score.dialog = dialog;
                for (int i = 0; i < kScoreTabCount; ++i) {
                    // The table has to be complete before glue_dialog_init, further down, hands it
                    // to the controls.
                    handler_table[kTabFirst + i - 1] = &score_tab_proc;
                }
                for (int r = 0; r < kScoreRowCount; ++r) {
                    handler_table[kRowFirst + 6 * r - 1]     = &score_inset_proc;
                    handler_table[kRowFirst + 6 * r + 5 - 1] = &score_box_proc;
                }
                handler_table[kContinue - 1]         = &animated_button_plain_proc;
                handler_table[kSaveReplay - 1]       = &score_save_replay_proc;
                static const GlueSlideItem kSlide[1] = {{1, 0}};
                glue_slide_in_begin(dialog, kSlide, 1, 500);
                glue_dialog_init(dialog, handler_table, 61, nullptr);
                break;
            }
            case kUserInit: {
                // A watched replay has its own title whatever the result; then come defeat,
                // victory and a dropped player, with 19 for any other result.
                const int text = score.replay                               ? 178
                                 : score.local_result == kResultCodeDefeat  ? 17
                                 : score.local_result == kResultCodeVictory ? 18
                                 : score.local_result == kResultCodeDropped ? 20
                                                                            : 19;
                glue_set_control_text(dialog, 2, glue_string(text));
                if (DialogControl* picture = dialog_find_control(dialog, kMainPicture)) {
                    char name[96];
                    art_path("pMain.pcx", name, sizeof name);
                    free_picture(&picture->picture);
                    load_pcx_image(name, &picture->picture, nullptr, kTag);
                    // This picture is loaded for the control itself and not kept in art, so the
                    // shared flag is cleared.
                    picture->flags &= ~kCtrlPictureShared;
                }
                score_duration_text(get_game_elapsed_seconds(), score.time_text, sizeof score.time_text);
                std::snprintf(score.duration, sizeof score.duration, glue_string(16), score.time_text);
                glue_set_control_text(dialog, kDuration, score.duration);
                glue_dialog_activate(dialog);
                if (DialogControl* first = dialog_find_control(dialog, kTabFirst)) {
                    score_select_tab(first);
                }
                break;
            }
            case kUserDestroy:
                dialog_kill_timer(dialog, kCountTimer);
                // With the pointer gone, a late tab selection or row update finds no dialog and
                // does nothing.
                score.dialog   = nullptr;
                replay_playing = false;
                break;
            case kUserActivate:
                // The tabs are buttons too. Their activation is answered here, before the code
                // that stops the sound and slides the screen out.
                if (dialog_result >= kTabFirst && dialog_result < kTabFirst + kScoreTabCount) {
                    return 1;
                }
                stop_all_sound();
                glue_slide_out_begin(dialog);
                return 1;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

namespace {

// Where the menus go once a score screen was left with that answer (7: its Continue).
void score_continue(int result, bool victory) {
    if (result != kContinue && result != kIdDefault) {
        record_mission_reached();
        glue_screen = 0;
    } else if (glue_multiplayer != 0 && room_match_menus.just_ended) {
        // A room match's game: its lobby is gone, the room has the result; the copy waits at the main menu.
        room_match_menus.just_ended = false;
        room_match_score_left.raise({});
        quit_network_provider();
        glue_screen = 0;
    } else if (glue_multiplayer != 0) {
        glue_screen_for_provider();
    } else if (!single_player_continue(victory)) {
        glue_screen = 0;
    }
}

}  // namespace

// Works out the results first, as both the new front end and the classic screen need them. On the
// classic path the players and the art are made ready before the dialog runs, and released once it
// has ended and the next screen is chosen.
void glue_score() {
    // Starts each showing afresh: no tab chosen, no dialog, no results from the game before.
    score        = {};
    score.replay = replay_playing || ended_game_was_replay;
    compute_player_results(score.results, &score.local_result);
    const bool victory = score.local_result == kResultCodeVictory;
    // The new front end shows its own score screen when it can; the classic one runs only when it cannot.
    GameEndInfo end;
    end.result     = score.local_result;
    end.was_replay = score.replay ? 1 : 0;
    end.replay_saveable =
        !score.replay && !from_saved_game && (glue_multiplayer != 0 || custom_single_game());
    end.length_seconds =
        static_cast<int32_t>(score.replay ? elapsed_game_seconds : get_game_elapsed_seconds());
    // An answer of 0 or more means the front end showed the screen and gives the player's choice.
    // replay_playing is cleared here because the classic dialog, which does it when destroyed,
    // does not run on this path.
    if (const int32_t front = front_show_score(end); front >= 0) {
        replay_playing = false;
        score_continue(front, victory);
        glue_screen_leave();
        return;
    }
    const int race =
        local_player_slot >= 0 && local_player_slot < 8 ? player_slots[local_player_slot].race : 0;
    const ScoreLook& look = score_look(race, victory, score.replay);
    glue_screen           = look.screen;
    play_music_track(look.music);
    // A snapshot taken earlier is kept; one is made here only when nobody has done so yet.
    if (!players_prepared) {
        prepare_score_players();
    }
    load_score_art(look.folder);
    DialogControl* dialog = glue_load_patch_dialog(kScoreFile);
    int            result = -3;
    if (dialog != nullptr) {
        result = dialog_run_modal(dialog, &score_dialog_callback);
    }
    score_continue(result, victory);
    glue_screen_leave();
    music_fade_out();
    // Only now may the shared pictures go, since the dialog's controls drew from them while it
    // ran.
    free_score_art();
    forget_score_players();
}

namespace {

// The scenario reader below this folder tells of the map's colours as it reads them: the score screen draws
// each player in its slot's colour.
void take_map_colours(const MapColoursRead& read, void*) {
    for (int slot = 0; slot < 8; ++slot) {
        set_score_colour_remap(slot, read.colours[slot]);
    }
}
// The constant exists for its initialiser: the comma expression registers the listener during the
// program's static initialisation and then yields true. Nothing reads the value, hence
// maybe_unused.
[[maybe_unused]] const bool kMapColoursListenerPlaced =
    (map_colours_read.listen(MapColoursReadPlace::score_screen, take_map_colours), true);

}  // namespace
