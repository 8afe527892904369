#include "game/game_direct.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AiLevel.h"
#include "base/classic_options.h"
#include "base/exit_callbacks.h"
#include "base/game_archives.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "game/game_create.h"
#include "game/game_events.h"
#include "game/game_replay_events.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/saveload.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "net/net_glue.h"
#include "net/replay_header.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_cp949.h"
#include "port/base/port_handicaps.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_modraces.h"
#include "port/data/port_mutators.h"
#include "port/data/port_players.h"
#include "port/svc/svc_modes.h"
#include "svc/svc_missing.h"
#include "world/map_state.h"

namespace {

constexpr int kMeleeType        = 2;
constexpr int kFreeForAllType   = 3;
constexpr int kMapSettingsType  = 10;
constexpr int kMostComputers    = 64;  // every playing slot of an extended game, the local one too
constexpr int kClassicOpponents = 7;
constexpr int kFastestSpeed     = 6;

bool        direct_start_pending = false;
bool        front_start_pending  = false;
bool        started_directly     = false;
bool        command_line_tried   = false;
bool        direct_game_refused  = false;  // the command line's game was created but could not be set up
std::string refusal;

std::vector<uint8_t> extra_computers;
// A benchmark game is a game of computers only: the local seat is played by a computer too, and the one
// who started it only watches.
bool local_seat_computer = false;

// A refused start says why, on the start-up log and on the terminal of whoever typed the command line.
bool refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool refuse(const char* format, ...) {
    char    text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    refusal = text;
    log_startup_step("direct start", "%s", text);
    std::fprintf(stderr, "%s\n", text);
    return false;
}

// The started map's title on the start-up log, in UTF-8 whatever code page the map keeps it in, so that the
// log of a Korean map reads as its title does on screen.
void log_started_map() {
    log_startup_step("direct start", "the map \"%s\"", cp949_to_utf8(game_map_name).c_str());
}

bool equal_without_case(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}

// A count of the command line: decimal digits only, nothing after them.
bool parse_count(const std::string& text, int* out) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

void fill_player_name() {
    if (local_player_name[0] == '\0') {
        const char* name = get_network_text(72);
        std::snprintf(local_player_name, sizeof local_player_name, "%s", name != nullptr ? name : "");
    }
}

void reset_setup_extras() {
    extra_computers.clear();
    local_seat_computer = false;
    reset_ai_seat_rows();
    reset_game_setup_extras();
}

// What any failed start puts back: no replay stays chosen, the expansion flag is the one found, and the
// set-up extras are fresh.
void undo_start(uint8_t expansion) {
    replay_playing = false;
    raise_game_replay_step(GameReplayStep::Stage::replay_map_done);
    expansion_mode = expansion;
    reset_setup_extras();
}

// The one way back of every failed direct start: nothing of the refused game stays for the next one.
bool roll_back(uint8_t expansion) {
    direct_start_pending = false;
    multiplayer_setup    = 0;
    std::memset(chosen_races, kNoRace, sizeof chosen_races);
    clear_mod_race_choices();
    undo_start(expansion);
    return false;
}

// Why create_local_game_from_map refused the map: a folder is named so (the game reads none), a map the
// reader could not read has the reader's own reason, anything else what the code says. The caller empties the
// reader's reason before the start, so that one of an earlier reading is never taken for this one's.
std::string created_game_refusal(const char* path, uint32_t code) {
    if (code == kGameDescMissing && path != nullptr &&
        plat::directory_exists(plat::classic_to_native(path))) {
        return "it is a folder, not a map";
    }
    if ((code == kGameDescMissing || code == kGameDescUnreadable) && !map_read_refusal().empty()) {
        return map_read_refusal();
    }
    switch (code) {
        case kGameDescMissing:
            return "no such map";
        case kGameDescUnreadable:
            return "the map does not read";
        case kGameDescNoHumanSlot:
            return "the map has no human player's slot";
        case kGameDescTooFewSlots:
            return "the map seats too few players for this game";
        case kGameDescNoTemplate:
            return "no game type fits the map";
        case kGameDescNeedsExpansion:
        case kGameDescTilesetNeedsUms:
            return code == kGameDescNeedsExpansion
                       ? "the map needs the expansion"
                       : "the map's tileset plays only with its own settings (--ums)";
        default: {
            char text[48];
            std::snprintf(text, sizeof text, "the game could not be created (code 0x%08X)", code);
            return text;
        }
    }
}

// A team or start list the game would not play as written is refused with its reason: a game with other
// teams or starts than the ones asked for is not the game asked for. `players` is the count of the game's
// players (the local seat's and the computers'), or 0 for a game of the map's own settings, which keeps the
// map's forces and starts.
bool refuse_team_plan_text(const std::string& text, const char* option, int players) {
    if (text.empty()) {
        return true;
    }
    if (players == 0) {
        return refuse("%s: a game of the map's own settings (--ums) keeps the map's forces and starts",
                      option);
    }
    const bool       teams = std::strcmp(option, "--teams") == 0;
    std::vector<int> values;
    std::string      bad;
    if (!read_plan_list(text, &values, &bad)) {
        return refuse(
            "%s \"%s\": cannot read \"%s\"; give numbers separated by commas, the local player "
            "first and then the computers in slot order, such as %s",
            option, text.c_str(), bad.c_str(), teams ? "1,1,2,2" : "0,3,1,2");
    }
    if (values.size() > static_cast<size_t>(players)) {
        return refuse("%s \"%s\": %zu numbers for a game of %d players", option, text.c_str(), values.size(),
                      players);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const int v = values[i];
        if (teams && (v < 0 || v >= kSetupEntries)) {
            return refuse("%s \"%s\": team %d is none of 0 (no team) to %d", option, text.c_str(), v,
                          kSetupEntries - 1);
        }
        if (!teams && (v < 0 || v >= kSetupSlots || v == 11)) {
            return refuse("%s \"%s\": start %d is none of 0 to %d (11 is the neutral slot's)", option,
                          text.c_str(), v, kSetupSlots - 1);
        }
        if (!teams && std::count(values.begin(), values.begin() + static_cast<long>(i), v) != 0) {
            return refuse("%s \"%s\": start %d is given twice", option, text.c_str(), v);
        }
    }
    return true;
}

// The plan's lists into the set-up record: the local player's entry first, then the computers' rows. When
// the local seat is handed to a computer (it watches), that computer is the first row and the lists begin
// with it.
void fill_team_plan(const LaunchOptions& o, bool seat_watches) {
    std::vector<int> values;
    std::string      bad;
    const int        first = seat_watches ? 1 : 0;
    if (!o.teams.empty() && read_plan_list(o.teams, &values, &bad)) {
        for (size_t i = 0; i < values.size(); ++i) {
            set_planned_team(first + static_cast<int>(i), values[i]);
        }
    }
    if (!o.starts.empty() && read_plan_list(o.starts, &values, &bad)) {
        for (size_t i = 0; i < values.size(); ++i) {
            set_planned_start(first + static_cast<int>(i), values[i]);
        }
    }
}

// The direct start's options that the set-up record takes before the game is made.
bool refuse_missing_options(const LaunchOptions& o) {
    if (o.ums &&
        !(refuse_team_plan_text(o.teams, "--teams", 0) && refuse_team_plan_text(o.starts, "--starts", 0))) {
        return false;
    }
    // The handicaps go into the set-up record before the mutators are read. A list with anything but
    // numbers, "%" and separators in it is refused whole: a game that played its first numbers only would
    // not be the game asked for.
    if (!o.handicaps.empty()) {
        const HandicapsTextResult read = parse_handicaps_text(o.handicaps);
        if (!read.whole || read.entries == 0) {
            const std::string rest = o.handicaps.substr(read.read);
            return refuse(
                "--handicaps \"%s\": %s%s%s; give percentages 50 to 100, the local player first "
                "and then the computers by colour, such as 100,80%%,70 (at most %d)",
                o.handicaps.c_str(), rest.empty() ? "no percentage" : "cannot read \"", rest.c_str(),
                rest.empty() ? "" : "\"", kSetupEntries);
        }
    }
    // The set becomes the set-up's, which the game start fixes. A text the game would not play as written (a
    // key misspelt, nothing recognised) is refused rather than played with the classic value in its place.
    if (!o.mutators.empty()) {
        if (const std::string unknown = first_unknown_mutator_key(o.mutators); !unknown.empty()) {
            return refuse(
                "--mutators \"%s\": \"%s\" is none of minerals, gas, start, supply, workers, boost, fog, "
                "build, tech, rich, radius, chance, fair, atleast, announce, richseed and units",
                o.mutators.c_str(), unknown.c_str());
        }
        PortMutators set;
        if (!read_mutators_text(o.mutators, &set)) {
            return refuse(
                "--mutators \"%s\": neither key=value items nor a preset (Standard, Plenty, Gold Rush, "
                "Infinite, Quick Start)",
                o.mutators.c_str());
        }
        parse_mutators_text(o.mutators);
    }
    return true;
}

// race_option: a classic race's word, or a race of the loaded mod's by its id or name (its base is the
// slot's classic race, and `mod_race` its index; 0 for a classic race).
bool race_option(const std::string& word, const char* option, uint8_t* race, int* mod_race) {
    *mod_race = 0;
    if (race_from_word(word, race)) {
        return true;
    }
    const int index = find_mod_race(word);
    if (index > 0) {
        *mod_race = index;
        *race     = static_cast<uint8_t>(mod_race_base(index));
        return true;
    }
    return refuse("%s \"%s\": no such race (skor, velkar, aurelic, random or a race of the loaded mod)",
                  option, word.c_str());
}

bool current_game_is_network() {
    return multiplayer_game;
}

int32_t current_speed() {
    return static_cast<int32_t>(classic_options.game_speed);
}

}  // namespace

//======================================================================================================
// flags and races
//======================================================================================================
bool game_started_directly() {
    return started_directly;
}

void mark_direct_start() {
    direct_start_pending = true;
}

void keep_direct_start() {
    // Whoever started the game directly still drives the one it hands on to: a tool that loads a save from
    // inside its game goes on acting on the loaded one.
    if (started_directly) {
        direct_start_pending = true;
    }
}

bool take_direct_start_flags() {
    started_directly     = direct_start_pending || front_start_pending;
    direct_start_pending = false;
    front_start_pending  = false;
    return started_directly;
}

void set_state_start() {
    program_state = 1;
}

bool race_from_word(const std::string& word, uint8_t* race) {
    static const std::pair<const char*, uint8_t> kWords[] = {
        {"skor", kRaceSkor}, {"velkar", kRaceVelkar}, {"aurelic", kRaceAurelic}, {"random", kRaceRandom}};
    for (const auto& [name, value] : kWords) {
        if (equal_without_case(word, name)) {
            *race = value;
            return true;
        }
    }
    return false;
}

uint8_t race_from_letter(char letter, uint8_t default_race) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 's':
            return kRaceSkor;
        case 'v':
            return kRaceVelkar;
        case 'a':
            return kRaceAurelic;
        case 'r':
            return kRaceRandom;
        default:
            return default_race;
    }
}

uint8_t classic_race_of(uint32_t id) {
    if (id < 256) {
        return static_cast<uint8_t>(id);
    }
    const int base = mod_race_base(static_cast<int>(id - 255));
    return base >= 0 ? static_cast<uint8_t>(base) : static_cast<uint8_t>(kRaceRandom);
}

int extra_computer_count() {
    return static_cast<int>(extra_computers.size());
}

uint8_t extra_computer_race(int index) {
    return index >= 0 && index < extra_computer_count() ? extra_computers[static_cast<size_t>(index)]
                                                        : static_cast<uint8_t>(kRaceRandom);
}

void choose_extra_computers(const uint8_t* races, int count) {
    extra_computers.assign(races, races + std::max(0, count));
}

void forget_extra_computers_after_game(int next_state) {
    if (next_state != 5) {
        extra_computers.clear();
    }
}

namespace {

// The set-up rows of a game whose set-up record names its computers by entry (a team plan, starts, levels
// or colours), which the record's entries 1, 2, ... name: the computer that plays for a watching local seat
// first, then every other computer by slot.
void add_computer_rows() {
    const GameSetupExtras& record = game_setup_extras();
    if (record.teams_given == 0 && record.starts_given == 0 && record.levels_set == 0 &&
        record.colours_set == 0) {
        return;
    }
    const int  end   = extended_players_enabled ? kMaxPlayerSlots : 8;
    const bool local = local_player_slot >= 0 && local_player_slot < 8;
    if (local && player_slots[local_player_slot].type == kSlotComputer) {
        add_setup_row(local_player_slot);
    }
    for (int s = 0; s < end; ++s) {
        const PlayerSlot* seat =
            s != 11 && !(local && s == local_player_slot) ? get_player_slot(player_slots, s) : nullptr;
        if (seat != nullptr && seat->type == kSlotComputer) {
            add_setup_row(s);
        }
    }
}

void seat_computers_of_start();

}  // namespace

void seat_chosen_computers() {
    if (multiplayer_setup == 0 || uses_map_settings() || replay_playing || saved_game_restoring) {
        return;
    }
    seat_computers_of_start();
    add_computer_rows();
    // The levels' rows are counted again now that the computers have theirs.
    if (ai_seating_on) {
        number_seating_rows();
    }
}

namespace {

void seat_computers_of_start() {
    // The map's own computers give way to the chosen ones: its computer slots are open again first.
    for (int s = 0; s < 8; ++s) {
        if (player_slots[s].type == kSlotComputer) {
            player_slots[s].type = kSlotHuman;
        }
    }
    if (local_player_slot >= 0 && local_player_slot < 8 && chosen_races[0] != kNoRace) {
        player_slots[local_player_slot].race = chosen_races[0];
    }
    if (local_seat_computer && local_player_slot >= 0 && local_player_slot < 8) {
        // For this game only: a later game of the same set-up screens seats its player again.
        local_seat_computer                  = false;
        player_slots[local_player_slot].type = kSlotComputer;
        std::snprintf(player_slots[local_player_slot].name, sizeof player_slots[local_player_slot].name, "%s",
                      "Computer");
    }
    int slot = 0;
    for (int i = 1; i < 8; ++i) {
        if (chosen_races[i] == kNoRace) {
            continue;
        }
        while (slot < 8 && (slot == local_player_slot || player_slots[slot].type != kSlotHuman)) {
            ++slot;
        }
        if (slot >= 8) {
            break;  // a map of fewer starts than computers seats as many as it has
        }
        player_slots[slot].type = kSlotComputer;
        player_slots[slot].race = chosen_races[i];
        std::snprintf(player_slots[slot].name, sizeof player_slots[slot].name, "%s", "Computer");
        ++slot;
    }
    if (extra_computers.empty()) {
        return;
    }
    if (!extended_players_enabled) {
        std::fprintf(stderr,
                     "vantrell: the map has no player slots beyond the classic eight; %d computers are "
                     "left out\n",
                     extra_computer_count());
        return;
    }
    // The map's own extended computers give way to the chosen ones as the classic ones do; the slots the
    // map lets play take the computers, from the highest down, each of the race the start chose or else the
    // map's.
    for (int s = 8; s < kMaxPlayerSlots; ++s) {
        PlayerSlot* seat = s != 11 ? get_player_slot(player_slots, s) : nullptr;
        if (seat != nullptr && seat->type == kSlotComputer) {
            seat->type = kSlotHuman;
        }
    }
    const int seats = std::min(extended_player_count(), extra_computer_count());
    for (int i = 0; i < seats; ++i) {
        const uint8_t chosen = extra_computer_race(i);
        if (!place_computer_player(chosen != kRaceRandom ? chosen : extended_slot_race(i))) {
            break;
        }
    }
    if (seats < extra_computer_count()) {
        std::fprintf(stderr,
                     "vantrell: the map seats %d computers beyond the classic eight; %d are left out\n",
                     seats, extra_computer_count() - seats);
    }
}

}  // namespace

//======================================================================================================
// start_melee_from_options
//======================================================================================================
bool start_melee_from_options(const LaunchOptions& o) {
    refusal.clear();
    const uint8_t expansion = expansion_mode;
    fill_player_name();
    if (current_game_is_network()) {
        return refuse("a direct start is refused in a network game");
    }
    if (o.map.empty()) {
        return refuse("a melee game needs --map");
    }
    clear_mod_race_choices();
    uint8_t local_race     = kRaceRandom;
    int     local_mod_race = 0;
    if (!o.race.empty() && !race_option(o.race, "--race", &local_race, &local_mod_race)) {
        return roll_back(expansion);
    }
    uint8_t computer_race     = kRaceRandom;
    int     computer_mod_race = 0;
    if (!o.computer_race.empty() &&
        !race_option(o.computer_race, "--computer-race", &computer_race, &computer_mod_race)) {
        return roll_back(expansion);
    }
    if (!refuse_missing_options(o)) {
        return roll_back(expansion);
    }
    std::string races;
    int         computers = kClassicOpponents;
    int32_t     speed     = current_speed();
    if (o.bench || o.trainer) {
        races = o.bench_races;
    }
    if (o.bench) {
        if (o.race.empty() && !races.empty()) {
            local_race = race_from_letter(races[0], computer_race);
        }
        if (!o.players.empty()) {
            int players = 0;
            if (!parse_count(o.players, &players) || players < 2 || players > 64) {
                refuse("--players \"%s\": a benchmark game has 2 to 64 players", o.players.c_str());
                return roll_back(expansion);
            }
            computers = players - 1;
        }
        speed = kFastestSpeed;
    }
    if (!o.computers.empty() && !o.bench) {
        int n = 0;
        if (!parse_count(o.computers, &n) || n > kMostComputers) {
            refuse("--computers \"%s\": a number of 0 to %d computers", o.computers.c_str(), kMostComputers);
            return roll_back(expansion);
        }
        computers = n;
    }
    // The local seat plays too, unless it watches and a computer plays for it.
    const int players = computers >= kMostComputers && !o.bench ? computers : computers + 1;
    if (!refuse_team_plan_text(o.teams, "--teams", players) ||
        !refuse_team_plan_text(o.starts, "--starts", players)) {
        return roll_back(expansion);
    }
    replay_playing          = false;
    expansion_mode          = expansion_data_present() ? 1 : 0;
    const bool free_for_all = (o.bench && o.bench_type != "melee") || (o.trainer && o.bench_type == "ffa");
    const int  type         = free_for_all ? kFreeForAllType : kMeleeType;
    if (!is_melee_template(type, 0, 1)) {
        refuse("no %s template among the game types", free_for_all ? "free-for-all" : "melee");
        return roll_back(expansion);
    }
    multiplayer_setup = 1;
    std::memset(chosen_races, kNoRace, sizeof chosen_races);
    chosen_races[0] = local_race;
    set_local_mod_race(local_mod_race);
    for (int i = 0; i < std::min(computers, kClassicOpponents); ++i) {
        const bool lettered = races.size() > static_cast<size_t>(i + 1);
        chosen_races[i + 1] =
            lettered ? race_from_letter(races[static_cast<size_t>(i + 1)], computer_race) : computer_race;
        // A computer's letter chooses a classic race; --computer-race's mod race goes to the others.
        if (!lettered) {
            set_computer_mod_race(i, computer_mod_race);
        }
    }
    extra_computers.clear();
    // Sixty-four computers take every playing slot: the local seat holds its slot while the game is made,
    // then hands it to a computer and watches.
    local_seat_computer = o.bench || computers >= kMostComputers;
    if ((!o.computers.empty() || o.bench) && computers >= 8) {
        set_setup_extended_players(computers - kClassicOpponents, computer_race);
        for (int i = 0; i < computers - kClassicOpponents; ++i) {
            const size_t letter = static_cast<size_t>(i + 8);
            extra_computers.push_back(races.size() > letter ? race_from_letter(races[letter], computer_race)
                                                            : computer_race);
            if (races.size() > letter) {
                set_setup_slot_race(static_cast<int>(letter), extra_computers.back());
            }
        }
    }
    clear_map_refusal();
    const uint32_t code =
        create_local_game_from_map(o.map.c_str(), local_player_name, game_type_word(type, 0, 1), speed);
    if (code != kGameDescStarted) {
        refuse("the map \"%s\" cannot be played: %s", o.map.c_str(),
               created_game_refusal(o.map.c_str(), code).c_str());
        return roll_back(expansion);
    }
    log_started_map();
    fill_team_plan(o, local_seat_computer);
    // The levels are the set-up's last step, as the set-up screens take them once the game exists: a
    // refused start leaves no levels behind. start_game applies them to the seated slots.
    if (!o.ai_levels.empty()) {
        set_ai_levels_from_code(o.ai_levels.c_str());
        number_seating_rows();
    }
    direct_start_pending = true;
    return true;
}

//======================================================================================================
// start_ums_game
//======================================================================================================
bool start_ums_game(const char* map_path) {
    refusal.clear();
    const uint8_t expansion = expansion_mode;
    fill_player_name();
    if (current_game_is_network()) {
        return refuse("a direct start is refused in a network game");
    }
    if (find_game_template(kMapSettingsType, 0, 1) == nullptr) {
        refuse("no \"Use Map Settings\" template among the game types");
        return roll_back(expansion);
    }
    multiplayer_setup = 1;
    std::memset(chosen_races, kNoRace, sizeof chosen_races);
    chosen_races[0] = kRaceRandom;
    clear_mod_race_choices();
    // The map's own slots are the game's: no extra computers of an earlier set-up join it.
    extra_computers.clear();
    local_seat_computer = false;
    // As a melee start: with the expansion's data present its maps (their version or era says so) are
    // playable, and the game runs with the expansion's rules.
    replay_playing = false;
    expansion_mode = expansion_data_present() ? 1 : 0;
    clear_map_refusal();
    const uint32_t code = create_local_game_from_map(map_path, local_player_name,
                                                     game_type_word(kMapSettingsType, 0, 1), current_speed());
    if (code != kGameDescStarted) {
        refuse("the map \"%s\" cannot be played: %s", map_path != nullptr ? map_path : "",
               created_game_refusal(map_path, code).c_str());
        return roll_back(expansion);
    }
    log_started_map();
    direct_start_pending = true;
    return true;
}

//======================================================================================================
// start_replay_file
//======================================================================================================
bool start_replay_file(const char* path) {
    refusal.clear();
    const uint8_t expansion = expansion_mode;
    fill_player_name();
    if (current_game_is_network()) {
        return refuse("a direct start is refused in a network game");
    }
    replay_playing      = true;
    expansion_mode      = expansion_data_present() ? 1 : 0;
    int needs_expansion = 0;
    if (path == nullptr || !raise_replay_named(path, &needs_expansion)) {
        refuse("the replay \"%s\" cannot be played: %s", path != nullptr ? path : "",
               replay_read.refusal.c_str());
        return roll_back(expansion);
    }
    expansion_mode = needs_expansion != 0 ? 1 : 0;
    ScenarioHeader header{};
    if (load_map_for_game(path, &header, false) == 0) {
        refuse("the replay \"%s\" holds no map that can be read", path);
        return roll_back(expansion);
    }
    multiplayer_setup = 1;
    std::memset(chosen_races, kNoRace, sizeof chosen_races);
    chosen_races[0] = kRaceRandom;
    clear_mod_race_choices();
    GameSettings settings{};
    PlayerSlot   slots[kClassicPlayerSlots]{};
    copy_replay_game_info(&settings, slots);
    std::snprintf(local_player_name, sizeof local_player_name, "%.*s",
                  static_cast<int>(sizeof settings.game_name), settings.game_name);
    // The viewer sits in the first slot: a replay's commands name their players themselves.
    local_player_slot = 0;
    if (create_network_game(&settings) == 0) {
        refuse("the replay \"%s\" could not be set up", path);
        return roll_back(expansion);
    }
    return true;
}

//======================================================================================================
// start_saved_game_file
//======================================================================================================
bool start_saved_game_file(const char* path) {
    const int16_t state     = program_state;
    const uint8_t expansion = expansion_mode;
    if (open_saved_game_path(path) != 0) {
        return true;
    }
    undo_start(expansion);
    program_state = state;
    return false;
}

//======================================================================================================
// start_game_from_options
//======================================================================================================
bool start_game_from_options(const LaunchOptions& o) {
    const uint8_t expansion = expansion_mode;
    bool          started   = false;
    // The set-up record is this start's alone: whatever an earlier set-up left in it goes first.
    reset_game_setup_extras();
    if (!o.replay.empty()) {
        started = start_replay_file(o.replay.c_str());
    } else if (!o.load.empty()) {
        replay_playing = false;
        expansion_mode = expansion_data_present() ? 1 : 0;
        started        = start_saved_game_file(o.load.c_str());
        if (!started) {
            refuse("the saved game \"%s\" cannot be opened: %s", o.load.c_str(), saved_game_error());
        }
    } else if (!o.canvas.empty()) {
        svc_not_built(NOT_BUILT(27), "--canvas (the canvas battle maps)");
        refuse("--canvas: the canvas battles are not built yet, the game is not started");  // NOT_BUILT(27)
    } else if (o.map.empty()) {
        refusal = "no --replay, --load, --canvas or --map asks for a game";
        return false;
    } else if (o.ums) {
        started = refuse_missing_options(o) && start_ums_game(o.map.c_str());
    } else {
        started = start_melee_from_options(o);
    }
    if (!started) {
        return roll_back(expansion);
    }
    direct_start_pending = true;
    set_state_start();
    return true;
}

int start_game_from_command_line() {
    if (command_line_tried || current_game_is_network()) {
        return 0;
    }
    command_line_tried = true;
    return start_game_from_options(get_launch_options()) ? 1 : 0;
}

const std::string& direct_start_refusal() {
    return refusal;
}

bool start_direct_game_once() {
    return start_game_from_command_line() != 0;
}

void refuse_unplayable_direct_game() {
    const LaunchOptions& o = get_launch_options();
    // A replay the command line asked for that its game's set-up refused (its mode's data is another than
    // it was played with) says so too: a replay that is not played is no success.
    const bool replay_refused = !o.replay.empty() && kept_network_error() != 0;
    if (!replay_refused && (!command_line_tried || replay_playing || (o.map.empty() && o.load.empty()))) {
        return;
    }
    // The loader's reason waits for a dialog that no window shows: whoever typed the command line reads it.
    const int         code   = kept_network_error();
    const std::string raised = kept_network_error_reason();
    // The reason the error was raised with is what the start-up log holds; the error number's text is only
    // its heading, and in a data set without the game's texts says nothing at all.
    const char* reason = !raised.empty() ? raised.c_str() : code != 0 ? get_network_text(code) : nullptr;
    char        numbered[32];
    if (reason == nullptr || *reason == '\0') {
        std::snprintf(numbered, sizeof numbered, "network error %d", code);
        reason = code != 0 ? numbered : "the game could not be set up";
    }
    if (replay_refused) {
        refuse("the replay \"%s\" cannot be played: %s", o.replay.c_str(), reason);
    } else if (!o.load.empty()) {
        refuse("the saved game \"%s\" cannot be loaded: %s", o.load.c_str(), reason);
    } else {
        refuse("the map \"%s\" cannot be played: %s", o.map.c_str(),
               map_read_refusal().empty() ? reason : map_read_refusal().c_str());
    }
    forget_kept_network_error();
    direct_game_refused = true;
}

bool direct_start_once(bool menus_shown) {
    static bool tried          = false;
    static bool started_direct = false;
    if (!tried) {
        tried = true;
        if (start_direct_game_once()) {
            // The menus close the title before their first screen; a direct start skips them, so it closes
            // the title itself, or the title's dialog would stay open over the game and its palette would
            // never fade out.
            menus_passed_by.raise({});
            started_direct = true;
            return false;
        }
        // A game the command line asked for and that was refused ends the program, shown or not: whoever
        // typed it reads why on the terminal rather than finding the menus instead.
        const LaunchOptions& o = get_launch_options();
        const bool game_asked  = !o.replay.empty() || !o.load.empty() || !o.canvas.empty() || !o.map.empty();
        if (menus_shown && !game_asked) {
            return true;
        }
        menus_passed_by.raise({});
        if (!game_asked) {
            log_startup_step("menus",
                             "not shown: the window is hidden; without a game started from the command line "
                             "the program ends");
        }
        run_exit_callbacks(1);
        return false;
    }
    if (menus_shown && !started_direct) {
        return true;
    }
    log_startup_step("menus", "not shown after the game: the program ends");
    run_exit_callbacks(static_cast<uint8_t>(plat::exit_code_after_stop(direct_game_refused ? 1 : 0)));
    return false;
}
