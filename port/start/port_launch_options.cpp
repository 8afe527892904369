/*
 * Turns the process's command line and the room's environment variables into one launch record and
 * hands it to the layers below the start. A single option table drives it: parse_launch_options
 * tries each word against the table, launch_words walks the same words again so that
 * launch_value_problem can name a bad value, and launch_options_help prints the rows.
 * make_launch_setup then resolves the paths, settles and creates the data folder and may move
 * older data into it. The record is shared by the whole process behind one once flag, so whichever
 * of setup() and set_data_folder() runs first builds it. Objects initialised before main connect
 * the start's log, failure and fact listeners.
 */
#include "port/start/port_launch_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/svc/svc_missing.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/base/port_version.h"
#include "port/data/port_casc.h"
#include "port/data/port_data_links.h"
#include "port/data/port_datasource.h"
#include "port/data/port_game_locale.h"
#include "port/start/port_install_finder.h"
#include "port/start/port_start_listeners.h"
#include "port/start/port_startup_log.h"
#include "port/start/port_system_facts.h"
#include "port/svc/svc_start_hooks.h"

namespace {

// Only a space and a tab part words; a line break inside the command line stays part of its word.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool iequals(std::string_view a, std::string_view b) {
    return plat::ascii_iequal(a, b);
}

// The length test comes first so that a word shorter than the name is refused at once. After a
// true result the callers may look at text[prefix.size()]: for a std::string that is the next
// character, or the closing zero when the two have the same length.
bool istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::string cut(std::string text, size_t limit) {
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

// Both kinds of slash count, so a folder typed the Windows way does not get a second separator. An
// empty path has none, and gives false.
bool ends_in_separator(std::string_view path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

using Kind  = LaunchOptionKind;
using Group = LaunchOptionGroup;

constexpr size_t kText = kOptionTextLimit;

// Every option the program knows, in the order the parse tries them: the parse reads this table and
// `--help` prints it, so an option cannot be taken without being shown or shown without being taken. A
// valued name must be followed by the word's end or "=", so the order decides nothing between different
// names; it is kept as the classic program had it, the program's own options after.
constexpr LaunchOptionSpec kOptionTable[] = {
    {"--mod-check", Kind::kSecondValue, Group::kTools, "MOD [REPORT]",
     "check a mod and write its report (standard output without REPORT): 0 it plays, 1 errors, 2 no such "
     "mod or no report",
     &LaunchOptions::mod_check, nullptr, kText},
    {"--mode-roll", Kind::kSecondValue, Group::kTools, "MOD [OUT]",
     "write the records a mode's generate makes on a map (standard output without OUT): 0, 1 an "
     "error, 2 no such mode, 3 no output",
     &LaunchOptions::mode_roll, nullptr, kText},
    {"--mode-settings", Kind::kValued, Group::kDirectStart, "TEXT", "the game mode's settings",
     &LaunchOptions::mode_settings, nullptr, kModeSettingsLimit},
    {"--data", Kind::kValued, Group::kInstall, "FOLDER",
     "where everything the program writes goes (default: Data/ beside the program)", &LaunchOptions::data,
     nullptr, kText},
    {"--install", Kind::kValued, Group::kInstall, "KIND", "the install to use: classic or vividset",
     &LaunchOptions::install, nullptr, kText},
    // Kept whole, so that a folder too long for the game is refused by its length instead of being cut
    // into the name of another folder.
    {"--install-folder", Kind::kValued, Group::kInstall, "FOLDER",
     "the game's folder, in place of the one the program finds", &LaunchOptions::install_folder, nullptr,
     kInstallFolderTextLimit},
    {"--replay", Kind::kValued, Group::kReplays, "FILE",
     "play a replay (hidden, it ends at its last frame with its verdict)", &LaunchOptions::replay, nullptr,
     kText},
    {"--map", Kind::kValued, Group::kDirectStart, "FILE", "start a melee game on the map",
     &LaunchOptions::map, nullptr, kText},
    {"--load", Kind::kValued, Group::kDirectStart, "FILE", "go on with a saved game", &LaunchOptions::load,
     nullptr, kText},
    {"--race", Kind::kValued, Group::kDirectStart, "RACE", "your race: skor, velkar, aurelic or random",
     &LaunchOptions::race, nullptr, kText},
    {"--computers", Kind::kValued, Group::kDirectStart, "N", "the number of computer opponents",
     &LaunchOptions::computers, nullptr, kText},
    {"--view", Kind::kValued, Group::kWindow, "W[:H]", "the game view's width (and height)",
     &LaunchOptions::view, nullptr, kText},
    {"--seed", Kind::kValued, Group::kDirectStart, "N",
     "the game's random seed, so that a run can be repeated", &LaunchOptions::seed, nullptr, kText},
    {"--record", Kind::kValued, Group::kReplays, "N[,FILE]",
     "end the game at frame N (or its end) and copy its replay to FILE", &LaunchOptions::record, nullptr,
     kText},
    {"--record-orders", Kind::kValued, Group::kReplays, "K[,queue]",
     "send the local player's orders every K frames in a recording run", &LaunchOptions::record_orders,
     nullptr, kText},
    {"--colour", Kind::kValued, Group::kWindow, "P:#RRGGBB,...", "the players' colours",
     &LaunchOptions::colour, nullptr, kText},
    {"--teams", Kind::kValued, Group::kDirectStart, "N,N,...",
     "the teams: the local player's, then the computers'", &LaunchOptions::teams, nullptr, kText},
    {"--starts", Kind::kValued, Group::kDirectStart, "N,N,...", "the start positions, in the same order",
     &LaunchOptions::starts, nullptr, kText},
    {"--ai-levels", Kind::kValued, Group::kDirectStart, "CODE", "the computers' difficulty levels",
     &LaunchOptions::ai_levels, nullptr, kText},
    {"--handicaps", Kind::kValued, Group::kDirectStart, "TEXT", "handicaps", &LaunchOptions::handicaps,
     nullptr, kText},
    {"--mutators", Kind::kValued, Group::kDirectStart, "TEXT", "mutators", &LaunchOptions::mutators, nullptr,
     kText},
    {"--mode", Kind::kValued, Group::kDirectStart, "NAME", "a game mode", &LaunchOptions::mode, nullptr,
     kText},
    {"--mode-seed", Kind::kValued, Group::kDirectStart, "N", "the game mode's seed",
     &LaunchOptions::mode_seed, nullptr, kText},
    {"--rules", Kind::kValued, Group::kDirectStart, "NAME",
     "classic or 1.17: the classic rules; else the program's", &LaunchOptions::rules, nullptr, kText},
    {"--mod", Kind::kValued, Group::kDirectStart, "NAME", "the mod whose data the run loads",
     &LaunchOptions::mod, nullptr, kText},
    {"--computer-race", Kind::kValued, Group::kDirectStart, "RACE", "the computers' race",
     &LaunchOptions::computer_race, nullptr, kText},
    {"--players", Kind::kValued, Group::kTools, "N", "the players of a benchmark game",
     &LaunchOptions::players, nullptr, kText},
    {"--bench-frames", Kind::kValued, Group::kTools, "N", "a benchmark's frames",
     &LaunchOptions::bench_frames, nullptr, kText},
    {"--bench-speed", Kind::kValued, Group::kTools, "N", "a benchmark's speed", &LaunchOptions::bench_speed,
     nullptr, kText},
    {"--bench-replay", Kind::kValued, Group::kTools, "FOLDER", "a benchmark's replay folder",
     &LaunchOptions::bench_replay, nullptr, kText},
    {"--bench-races", Kind::kValued, Group::kTools, "RACES", "a benchmark game's races",
     &LaunchOptions::bench_races, nullptr, kText},
    {"--bench-shown", Kind::kValued, Group::kTools, "TEXT", "what a benchmark shows",
     &LaunchOptions::bench_shown, nullptr, kText},
    {"--overlay", Kind::kValued, Group::kTools, "TEXT", "a benchmark's overlay", &LaunchOptions::overlay,
     nullptr, kText},
    {"--overlay-at", Kind::kValued, Group::kTools, "TEXT", "the overlay's place", &LaunchOptions::overlay_at,
     nullptr, kText},
    {"--overlay-size", Kind::kValued, Group::kTools, "TEXT", "the overlay's size",
     &LaunchOptions::overlay_size, nullptr, kText},
    {"--overlay-density", Kind::kValued, Group::kTools, "TEXT", "the overlay's density",
     &LaunchOptions::overlay_density, nullptr, kText},
    {"--overlay-show", Kind::kValued, Group::kTools, "TEXT", "what the overlay shows",
     &LaunchOptions::overlay_show, nullptr, kText},
    {"--overlay-figures", Kind::kValued, Group::kTools, "TEXT", "the overlay's figures",
     &LaunchOptions::overlay_figures, nullptr, kText},
    {"--overlay-see", Kind::kValued, Group::kTools, "TEXT", "whose view the overlay shows",
     &LaunchOptions::overlay_see, nullptr, kText},
    {"--bench-frames-shown", Kind::kValued, Group::kTools, "N", "the shown frames of a benchmark",
     &LaunchOptions::bench_frames_shown, nullptr, kText},
    {"--bench-picture", Kind::kValued, Group::kTools, "TEXT", "a benchmark's picture",
     &LaunchOptions::bench_picture, nullptr, kText},
    {"--bench-against", Kind::kValued, Group::kTools, "FILE", "the results a benchmark compares with",
     &LaunchOptions::bench_against, nullptr, kText},
    {"--bench-type", Kind::kValued, Group::kTools, "TYPE", "a benchmark game's unit type",
     &LaunchOptions::bench_type, nullptr, kText},
    {"--bench-army", Kind::kValued, Group::kTools, "TEXT", "a benchmark game's army",
     &LaunchOptions::bench_army, nullptr, kText},
    {"--bench-pools", Kind::kValued, Group::kTools, "N", "a benchmark's worker pools",
     &LaunchOptions::bench_pools, nullptr, kText},
    {"--room-key", Kind::kValued, Group::kTools, "KEY", "the LAN room's key (better: VANTRELL_ROOM_KEY)",
     &LaunchOptions::room_key, nullptr, kText},
    {"--room-name", Kind::kValued, Group::kTools, "NAME", "the LAN room's name", &LaunchOptions::room_name,
     nullptr, kText},
    {"--room-password", Kind::kValued, Group::kTools, "TEXT",
     "the LAN room's password (better: VANTRELL_ROOM_PASSWORD)", &LaunchOptions::room_password, nullptr,
     kText},
    {"--join", Kind::kValued, Group::kTools, "ADDRESS", "join a LAN room", &LaunchOptions::join, nullptr,
     kText},
    {"--lan-name", Kind::kValued, Group::kTools, "NAME", "your name in a LAN room", &LaunchOptions::lan_name,
     nullptr, kText},
    {"--lan-copy", Kind::kValued, Group::kTools, "TEXT", "a LAN room's game copy", &LaunchOptions::lan_copy,
     nullptr, kText},
    {"--lan-stream", Kind::kValued, Group::kTools, "TEXT", "a LAN room's stream", &LaunchOptions::lan_stream,
     nullptr, kText},
    {"--lan-tab", Kind::kValued, Group::kTools, "TEXT", "a LAN room's tab", &LaunchOptions::lan_tab, nullptr,
     kText},
    {"--lab-worker", Kind::kValued, Group::kTools, "TEXT", "run as an AI lab worker",
     &LaunchOptions::lab_worker, nullptr, kText},
    {"--lab-game", Kind::kValued, Group::kTools, "TEXT", "the AI lab's game", &LaunchOptions::lab_game,
     nullptr, kText},
    {"--lab-out", Kind::kValued, Group::kTools, "FILE", "the AI lab's results", &LaunchOptions::lab_out,
     nullptr, kText},
    {"--after", Kind::kValued, Group::kInstall, "PID", "wait for that process to end before starting",
     &LaunchOptions::after, nullptr, kText},
    {"--renderer", Kind::kValued, Group::kWindow, "NAME", "the presenter: vulkan, gpu, sdl or software",
     &LaunchOptions::renderer, nullptr, kText},
    {"--state-hashes", Kind::kValued, Group::kReplays, "FILE",
     "write every frame's state hash to FILE, one a line", &LaunchOptions::state_hashes, nullptr, kText},
    {"--sync-dump", Kind::kValued, Group::kReplays, "FRAME,FOLDER",
     "write the state's hashed words of that frame under FOLDER", &LaunchOptions::sync_dump, nullptr, kText},
    {"--bench", Kind::kFlag, Group::kTools, "",
     "a benchmark game (with --players, --bench-races, --bench-type)", nullptr, &LaunchOptions::bench, 0},
    {"--trainer", Kind::kFlag, Group::kTools, "", "the trainer", nullptr, &LaunchOptions::trainer, 0},
    {"--bench-frames-csv", Kind::kFlag, Group::kTools, "", "write a benchmark's frame times", nullptr,
     &LaunchOptions::bench_frames_csv, 0},
    {"--room", Kind::kFlag, Group::kTools, "", "run the LAN room server", nullptr, &LaunchOptions::room, 0},
    {"--lan-ready", Kind::kFlag, Group::kTools, "", "ready in a LAN room", nullptr, &LaunchOptions::lan_ready,
     0},
    {"--lan-watch", Kind::kFlag, Group::kTools, "", "watch in a LAN room", nullptr, &LaunchOptions::lan_watch,
     0},
    {"--mode-trace", Kind::kFlag, Group::kTools, "", "trace a game mode's scripts", nullptr,
     &LaunchOptions::mode_trace, 0},
    {"--ums", Kind::kFlag, Group::kDirectStart, "",
     "with --map: the map's own settings in place of a melee game", nullptr, &LaunchOptions::ums, 0},
    {"--help", Kind::kFlag, Group::kProgram, "", "print this help and end (also -h, -?)", nullptr,
     &LaunchOptions::help, 0},
    {"-h", Kind::kFlag, Group::kHidden, "", "", nullptr, &LaunchOptions::help, 0},
    {"-?", Kind::kFlag, Group::kHidden, "", "", nullptr, &LaunchOptions::help, 0},
    {"--version", Kind::kFlag, Group::kProgram, "", "print the program's version and build and end", nullptr,
     &LaunchOptions::version, 0},
    {"--canvas", Kind::kFixed, Group::kDirectStart, "[=NAME]", "a canvas battle", &LaunchOptions::canvas,
     nullptr, 0, "jungle"},
    {"--control", Kind::kFixed, Group::kTools, "[=N]", "the live control channel", &LaunchOptions::control,
     nullptr, 0, "0"},
    {"--maps", Kind::kMaps, Group::kInstall, "FOLDER", "a further maps folder (up to 8)", nullptr, nullptr,
     kText},
    // Tool modes: port_main runs them before anything else, wherever they stand; here they are only taken,
    // so that their words are never mistaken for unknown options.
    {"--crash-report", Kind::kTool, Group::kTools, "FOLDER", "show a crash report", nullptr, nullptr, kText},
    {"--vqm-check", Kind::kTool, Group::kTools, "MAP [REPORT]", "check a .vqm map", nullptr, nullptr, kText},
    {"--vqm-compile", Kind::kTool, Group::kTools, "MAP OUT", "compile a .vqm map", nullptr, nullptr, kText},
    {"--hud-check", Kind::kTool, Group::kTools, "DESIGN [OPTIONS]",
     "check a HUD design (--style, --pick, --light, --layout, --out)", nullptr, nullptr, kText},
};

// The hidden group has no title of its own and falls to the empty text; launch_options_help does
// not list that group, so the empty heading is not printed. A new group needs its case here and
// its place in the help's list.
const char* group_title(Group group) {
    switch (group) {
        case Group::kInstall:
            return "Install and data";
        case Group::kDirectStart:
            return "Starting a game directly";
        case Group::kReplays:
            return "Replays and recording";
        case Group::kWindow:
            return "Window and renderer";
        case Group::kTools:
            return "Tools";
        case Group::kProgram:
            return "This help";
        default:
            return "";
    }
}

// The optional second value of `--mod-check` and `--mode-roll`: a next word that is no option.
void take_second_value(CommandWords& cursor, std::string& out) {
    // The word is looked at before it is taken, so an option stays in the cursor for the main
    // loop: "--mod-check a --seed 5" leaves "--seed" to be parsed as itself. A quoted empty word
    // ("") is no option either, so it is taken, and the second value is then empty.
    auto next = cursor.peek();
    if (next && !(next->text.size() > 0 && next->text[0] == '-')) {
        out = cut(cursor.next()->text, kOptionTextLimit);
    }
}

void append_classic(std::string& classic, std::string_view text) {
    // The smaller of size and limit is subtracted because the numbers are unsigned: a text already
    // past the limit would otherwise wrap round to a huge amount of room. Whatever does not fit is
    // dropped without a sign to the caller.
    size_t room = kClassicCommandLineLimit - std::min(classic.size(), kClassicCommandLineLimit);
    classic.append(text.substr(0, std::min(room, text.size())));
}

// Replaces the letters "env" of the first ":env" that ends the text or is followed by ":".
void put_child_token(std::string& field, const std::string& token) {
    // The search is made once. With the token "t", "a:env:b" becomes "a:t:b" and "a:env" becomes
    // "a:t"; "a:envy" stays as it is, and so does "a:envy:env", because the first ":env" found
    // there is followed by a letter. A field without the mark is left alone, so the callers can
    // offer each field in turn.
    size_t at = field.find(":env");
    if (at == std::string::npos) {
        return;
    }
    size_t after = at + 4;
    if (after != field.size() && field[after] != ':') {
        return;
    }
    field = cut(field.substr(0, at + 1) + token + field.substr(after), kOptionTextLimit);
}

// Reads a variable and removes it from the environment at once, whether or not it is used.
std::string take_env(const char* name) {
    // The value is fetched before the variable is removed, and the removal comes before the tests,
    // so even a refused value is gone from the environment afterwards. One longer than the limit
    // counts as not set instead of being cut, since part of a key or password would be a different
    // one.
    auto value = plat::get_env(name);
    plat::unset_env(name);
    if (!value || value->empty() || value->size() > kOptionTextLimit) {
        return std::string();
    }
    return *value;
}

// An empty text means the option was not given and must stay empty, so it is not resolved. When
// the full path cannot be made or is longer than the limit, the text comes back as it was typed,
// which leaves a later step something to name when it opens the file.
std::string make_full(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::string full = plat::full_path(text);
    if (full.empty() || full.size() > kOptionTextLimit) {
        return text;
    }
    return full;
}

// Takes the word when it is this option, with its value or values; true when taken.
bool take_option(const LaunchOptionSpec& entry, const std::string& word, CommandWords& cursor,
                 LaunchOptions& options) {
    // The kind decides which members of the table row may be used: the valued kinds and the fixed
    // one go through entry.text, a flag through entry.flag. The maps and tool rows have null in
    // both, so their cases must keep to local variables. When a row does not match, the cursor has
    // not moved, and the next row can be tried from the same place.
    switch (entry.kind) {
        case Kind::kSecondValue: {
            if (!match_option(word, entry.name, cursor, options.*entry.text, entry.limit)) {
                return false;
            }
            // The two options of this kind are told apart by the member they write to, and
            // anything that is not mod_check is handled as mode_roll. A third option of this kind
            // would need a branch of its own here.
            const bool   check  = entry.text == &LaunchOptions::mod_check;
            std::string& second = check ? options.mod_check_out : options.mode_roll_out;
            // Cleared first, so that a repeated option does not keep the report path of the
            // earlier one: "--mod-check a out.txt --mod-check b" ends with no report path.
            second.clear();
            take_second_value(cursor, second);
            // Both options also choose the mod the run loads, and --mode-roll the mode of the same
            // name. Words are handled in order, so a "--mod" further along the line replaces this
            // choice, while one before it is overwritten.
            options.mod = options.*entry.text;
            if (!check) {
                options.mode = options.*entry.text;
            }
            return true;
        }
        case Kind::kValued:
            return match_option(word, entry.name, cursor, options.*entry.text, entry.limit);
        case Kind::kFlag:
            // A flag must be the whole word: "--bench=1" is not taken by this row, and
            // "--bench-type" does not set the "--bench" flag.
            if (!iequals(word, entry.name)) {
                return false;
            }
            options.*entry.flag = true;
            return true;
        case Kind::kFixed: {
            // This kind has an optional value that must be joined by "=", and it does not look at
            // the next word. "--canvas" gives the row's bare value "jungle", "--canvas=ice" gives
            // "ice", and in "--canvas ice" the word "ice" is left over and goes to the classic
            // command line.
            const std::string_view name(entry.name);
            if (iequals(word, name)) {
                options.*entry.text = entry.bare_value;
                return true;
            }
            if (word.size() > name.size() && istarts_with(word, name) && word[name.size()] == '=') {
                options.*entry.text = word.substr(name.size() + 1);
                return true;
            }
            return false;
        }
        case Kind::kMaps: {
            std::string folder;
            // The folder is read before the count is tested, so that one too many still uses up
            // its value; left in the cursor, the folder's name would be parsed as a word of its
            // own.
            if (!match_option(word, entry.name, cursor, folder)) {
                return false;
            }
            // A ninth and later one is taken and dropped.
            if (options.maps_count < kMaxMapsFolders) {
                options.maps[options.maps_count++] = folder;
            }
            return true;
        }
        case Kind::kTool: {
            // The value is used up and thrown away, which keeps the tool's first word from
            // reaching the classic command line.
            std::string ignored;
            return match_option(word, entry.name, cursor, ignored);
        }
    }
    return false;
}

// The options that wait for subsystems still to come: given, each ends the run and names what it waits
// for, so that a run is never quietly another than the one asked for. The names are those of the README's
// list.
constexpr const char*   kLanRoom          = "LAN room server, seats and streaming";
constexpr const char*   kControl          = "Live control channel and debug tools";
constexpr const char*   kBenchmarks       = "Benchmarks";
constexpr const char*   kLab              = "AI lab";
constexpr const char*   kTrainer          = "Trainer";
constexpr const char*   kCrashReports     = "Crash reports, diagnostics and profiling";
// Rows are found by name through waiting_option, so their order is free and several may share one
// subsystem. The name must be spelled as in kOptionTable, apart from letter case, for the help to
// mark the option as waiting.
constexpr WaitingOption kWaitingOptions[] = {
    {"--lan-tab", NOT_BUILT(25), kLanRoom},
    {"--canvas", NOT_BUILT(27), kControl},
    {"--control", NOT_BUILT(27), kControl},
    {"--bench-frames", NOT_BUILT(28), kBenchmarks},
    {"--bench-speed", NOT_BUILT(28), kBenchmarks},
    {"--bench-replay", NOT_BUILT(28), kBenchmarks},
    {"--bench-shown", NOT_BUILT(28), kBenchmarks},
    {"--bench-frames-shown", NOT_BUILT(28), kBenchmarks},
    {"--bench-picture", NOT_BUILT(28), kBenchmarks},
    {"--bench-against", NOT_BUILT(28), kBenchmarks},
    {"--bench-army", NOT_BUILT(28), kBenchmarks},
    {"--bench-pools", NOT_BUILT(28), kBenchmarks},
    {"--bench-frames-csv", NOT_BUILT(28), kBenchmarks},
    {"--overlay", NOT_BUILT(28), kBenchmarks},
    {"--overlay-at", NOT_BUILT(28), kBenchmarks},
    {"--overlay-size", NOT_BUILT(28), kBenchmarks},
    {"--overlay-density", NOT_BUILT(28), kBenchmarks},
    {"--overlay-show", NOT_BUILT(28), kBenchmarks},
    {"--overlay-figures", NOT_BUILT(28), kBenchmarks},
    {"--overlay-see", NOT_BUILT(28), kBenchmarks},
    {"--lab-worker", NOT_BUILT(29), kLab},
    {"--lab-game", NOT_BUILT(29), kLab},
    {"--lab-out", NOT_BUILT(29), kLab},
    {"--trainer", NOT_BUILT(30), kTrainer},
    {"--crash-report", NOT_BUILT(31), kCrashReports},
};

// Tells launch_words which kinds can lack a value. The fixed kind is left out because it is
// complete without one: a bare "--control" at the end of the line is no mistake.
bool takes_value(Kind kind) {
    return kind == Kind::kValued || kind == Kind::kSecondValue || kind == Kind::kMaps || kind == Kind::kTool;
}

// A decimal or "0x" number of 32 bits, read whole, as the seed's classic reading takes it.
bool is_seed_number(const std::string& text) {
    // The first character must be a digit because strtoull by itself skips leading blanks and
    // accepts a sign, and would turn "-1" into a very large number instead of refusing it.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end                      = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number. Base 0 reads the prefix: "0x1F" is 31 and "010" is octal 8,
    // while "08" stops at the 8 and is refused because the text was not read to its end. The last
    // test is needed since the type is wider than 32 bits: 4294967295 passes and 4294967296 does
    // not.
    errno                          = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value <= 0xFFFFFFFFull;
}

bool is_digits(std::string_view text) {
    // Nine digits at most keeps the largest accepted number at 999999999, which fits a signed
    // 32-bit integer, so a later conversion cannot overflow one. An empty text is refused, as are
    // signs and blanks.
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

//======================================================================================================
// waiting_option_table / launch_words / launch_value_problem
//======================================================================================================
std::span<const WaitingOption> waiting_option_table() {
    return kWaitingOptions;
}

// The pointer leads into the constant table and stays valid for the whole run, which is why the
// loop binds each row by reference: the address of a copy would be dead on return. Null means the
// option waits for nothing, or is not known at all.
const WaitingOption* waiting_option(std::string_view name) {
    for (const WaitingOption& row : kWaitingOptions) {
        if (iequals(row.name, name)) {
            return &row;
        }
    }
    return nullptr;
}

// Walks the line with the same table and the same take_option as the real parse, but records for
// each word which option it was and what value it got. The results of the parse itself go into a
// scratch record that is thrown away, so calling this changes no launch option.
std::vector<LaunchWord> launch_words(std::string_view command_line) {
    std::vector<LaunchWord> words;
    CommandWords            cursor(command_line);
    cursor.next();  // the program's path
    LaunchOptions scratch;
    while (auto next = cursor.next()) {
        LaunchWord word;
        word.text       = cut(next->text, kOptionTextLimit);
        // Asked before the option takes its value, so it tells whether anything at all follows the
        // name. "--map" as the final word is then a missing value; in "--map --seed 5" the map's
        // value is "--seed", and nothing is missing.
        const bool last = !cursor.peek().has_value();
        for (const LaunchOptionSpec& entry : kOptionTable) {
            if (entry.kind == Kind::kTool) {
                // A tool mode takes no value here: everything after it is the tool's.
                if (iequals(word.text, entry.name) ||
                    (istarts_with(word.text, entry.name) && word.text.size() > std::strlen(entry.name) &&
                     word.text[std::strlen(entry.name)] == '=')) {
                    word.option        = &entry;
                    word.value_missing = last && iequals(word.text, entry.name);
                    break;
                }
                // A tool row that does not match must not fall through to take_option, which would
                // use up a following word. A tool's own words are to stay unread.
                continue;
            }
            // Each row is tried from the same position: the cursor goes back after a refusal, so
            // that no attempt can affect the next one.
            CommandWords before = cursor;
            if (take_option(entry, word.text, cursor, scratch)) {
                word.option = &entry;
                if (takes_value(entry.kind)) {
                    word.value_missing = last && iequals(word.text, entry.name);
                    // Copied out at once, because the scratch record is shared by all words and a
                    // repeated option overwrites the member. Maps folders have no single text
                    // member, so their value stays empty here even when a folder was given.
                    word.value         = entry.text != nullptr ? scratch.*entry.text : std::string();
                }
                break;
            }
            cursor = before;
        }
        const bool tool = word.option != nullptr && word.option->kind == Kind::kTool;
        words.push_back(std::move(word));
        // The words after a tool's name belong to the tool: in "--hud-check D --style x" neither
        // "D" nor "--style" gets into the list, so neither is judged as one of the program's own
        // options. parse_launch_options has no such stop and reads to the end of the line.
        if (tool) {
            break;
        }
    }
    return words;
}

// Returns the text for the first problem in command line order, or an empty text when there is
// none. Words that are no option are passed over here; parse_launch_options keeps the first of
// those in options.unknown. Apart from a missing value, only --seed, --record and --record-orders
// have their values looked into.
std::string launch_value_problem(const std::vector<LaunchWord>& words) {
    for (const LaunchWord& word : words) {
        if (word.option == nullptr) {
            continue;
        }
        // The table's spelling is used, not the typed one, so the exact comparisons below also
        // hold for "--SEED", and the messages show the name as the help does.
        const std::string name = word.option->name;
        if (word.value_missing) {
            return name + " needs its value (" + name + " " + word.option->value_hint + ")";
        }
        if (name == "--seed" && !is_seed_number(word.value)) {
            return "--seed \"" + word.value + "\" is no seed: a whole number of 0 to 4294967295";
        }
        if (name == "--record") {
            const std::string_view value(word.value);
            const size_t           comma  = value.find(',');
            // Without a comma the position is npos, and substr then gives the whole value, so one
            // line serves both forms. "500" and "500,a.rep" pass; ",a.rep" fails because the frame
            // part is empty, and "500," because a comma promises a file name.
            const std::string_view frames = value.substr(0, comma);
            if (!is_digits(frames) || (comma != std::string_view::npos && comma + 1 == value.size())) {
                return "--record \"" + word.value + "\" is no N[,FILE]: N is the frame the game ends at (a " +
                       "whole number), FILE where its replay is copied";
            }
        }
        if (name == "--record-orders") {
            const std::string_view value(word.value);
            const size_t           comma = value.find(',');
            // What follows the frame count must be exactly ",queue", in lower case: "12" and
            // "12,queue" pass, "12," and "12,Queue" do not.
            if (!is_digits(value.substr(0, comma)) ||
                (comma != std::string_view::npos && value.substr(comma) != ",queue")) {
                return "--record-orders \"" + word.value +
                       "\" is no K[,queue]: K is a whole number of frames";
            }
        }
    }
    return std::string();
}

// The search starts at 1 because args[0] is the program's path, which leaves 0 free to mean that
// no tool was asked for. The outer loop goes over the arguments, so with two tools on the line the
// one that stands first wins, whatever their order in the table.
size_t tool_mode_index(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        for (const LaunchOptionSpec& entry : kOptionTable) {
            if (entry.kind == Kind::kTool && iequals(args[i], entry.name)) {
                return i;
            }
        }
    }
    return 0;
}

// Takes the bare name of an option, without "=" or a value. Besides the tool kind, the answer is
// true for the second-value options of the tools group, which --mod-check and --mode-roll are. An
// unknown name gives false.
bool is_terminal_tool_option(std::string_view name) {
    for (const LaunchOptionSpec& entry : kOptionTable) {
        if (iequals(name, entry.name)) {
            return entry.kind == Kind::kTool ||
                   (entry.kind == Kind::kSecondValue && entry.group == Group::kTools);
        }
    }
    return false;
}

//======================================================================================================
// CommandWords
//======================================================================================================
std::optional<CommandWords::Word> CommandWords::peek() const {
    // Reads ahead on a copy of the cursor, so that the splitting rules stand in one place, in
    // next(), and this position does not move.
    CommandWords copy = *this;
    return copy.next();
}

// Quotes switch blanks between parting words and belonging to one, and may open in the middle of a
// word: --map="My Maps/a" is one word with the text --map=My Maps/a. There is no escape for a
// quote, and an unclosed one runs to the end of the line. A pair of quotes alone gives a word with
// empty text, which differs from the nullopt at the end of the line.
std::optional<CommandWords::Word> CommandWords::next() {
    size_t lead_start = pos_;
    while (pos_ < line_.size() && is_blank(line_[pos_])) {
        ++pos_;
    }
    if (pos_ >= line_.size()) {
        return std::nullopt;
    }
    Word   word;
    size_t start  = pos_;
    bool   quoted = false;
    while (pos_ < line_.size() && (quoted || !is_blank(line_[pos_]))) {
        if (line_[pos_] == '"') {
            quoted = !quoted;
        } else {
            word.text.push_back(line_[pos_]);
        }
        ++pos_;
    }
    // lead holds the blanks before the word and raw the word with its quotes, so the two put
    // together give that stretch of the line back exactly. append_classic depends on this to hand
    // on untaken words unchanged.
    word.lead = line_.substr(lead_start, start - lead_start);
    word.raw  = line_.substr(start, pos_ - start);
    return word;
}

//======================================================================================================
// match_option
//======================================================================================================
bool match_option(const std::string& word, std::string_view name, CommandWords& cursor, std::string& out,
                  size_t limit) {
    // Three forms are told apart by what follows the name. For "--mode", the word "--mode" takes
    // the next word, "--mode=x" gives "x", and "--mode-seed" is refused because the character
    // after the name is "-". The refusal happens before the cursor is touched.
    if (!istarts_with(word, name)) {
        return false;
    }
    if (word.size() == name.size()) {
        auto next = cursor.next();
        // The next word is taken whatever it looks like, even when it starts with "-". With
        // nothing left, the value is empty and the option still counts as taken; launch_words is
        // what tells this apart from a value given as empty.
        out       = next ? cut(next->text, limit) : std::string();
        return true;
    }
    if (word[name.size()] != '=') {
        return false;
    }
    out = word.substr(name.size() + 1);
    return true;
}

//======================================================================================================
// parse_launch_options
//======================================================================================================
void parse_launch_options(std::string_view command_line, std::string& classic, LaunchOptions& options) {
    // Both outputs start afresh, so the caller may pass used objects. Within one line a valued
    // option given twice keeps its later value.
    options = LaunchOptions{};
    classic.clear();
    CommandWords cursor(command_line);
    // The program's path opens the classic command line and is not compared with the options. Its
    // raw form keeps the quotes, without which a path with blanks would fall into several words
    // when the classic line is split again.
    if (auto program = cursor.next()) {
        append_classic(classic, program->lead);
        append_classic(classic, program->raw);
    }
    while (auto next = cursor.next()) {
        const std::string word  = cut(next->text, kOptionTextLimit);
        bool              taken = false;
        for (const LaunchOptionSpec& entry : kOptionTable) {
            taken = take_option(entry, word, cursor, options);
            if (taken) {
                break;
            }
        }
        // A word that looks like an option but is none is kept for the caller to refuse; the classic
        // command line still gets it, as every untaken word.
        if (!taken && options.unknown.empty() && word.size() > 1 && word[0] == '-') {
            options.unknown = word;
        }
        if (!taken) {
            // Taken options vanish together with the blanks before them: "vantrell --seed 7
            // nosound" gives the classic line "vantrell nosound".
            append_classic(classic, next->lead);
            append_classic(classic, next->raw);
        }
    }
}

//======================================================================================================
// take_room_secrets_from_environment
//======================================================================================================
void take_room_secrets_from_environment(LaunchOptions& options) {
    // All three are read before anything is decided, so each leaves the environment even when the
    // command line already gave the key or password. The command line wins over the environment.
    std::string key      = take_env("VANTRELL_ROOM_KEY");
    std::string password = take_env("VANTRELL_ROOM_PASSWORD");
    std::string token    = take_env("VANTRELL_CHILD_TOKEN");
    if (options.room_key.empty()) {
        options.room_key = key;
    }
    if (options.room_password.empty()) {
        options.room_password = password;
    }
    // The token does not become an option by itself. It takes the place of the "env" mark in these
    // three values, so a value without the mark does not change.
    if (!token.empty()) {
        put_child_token(options.lan_copy, token);
        put_child_token(options.lan_stream, token);
        put_child_token(options.lab_worker, token);
    }
}

//======================================================================================================
// LaunchSetup::data_path
//======================================================================================================
std::string LaunchSetup::data_path(std::string_view name) const {
    // The folders are put together anew for each call, so a data folder changed later by
    // set_data_folder is followed at once.
    return data_path_in(folders(), name);
}

StartFolders LaunchSetup::folders() const {
    StartFolders f;
    f.program_folder = program_folder;
    f.data_subfolder = data_subfolder;
    f.data_folder    = data_folder;
    // A check run writes into a tool folder of its own, so that its logs never mix with a player's.
    if (!options.mod_check.empty()) {
        // When both checks are on the line, the mod check's folder is used.
        f.tool_folder = "mod-check/";
    } else if (!options.mode_roll.empty()) {
        f.tool_folder = "mode-roll/";
    }
    return f;
}

//======================================================================================================
// make_launch_setup
//======================================================================================================
LaunchSetup make_launch_setup(std::string_view command_line, const std::string& program_folder,
                              std::string_view default_data_folder) {
    LaunchSetup setup;
    setup.program_folder = program_folder;
    // With ".build.info" beside the program, as a file or a folder, the program keeps its own
    // files under "Vantrell/", so they do not mix with a "Data" folder there.
    setup.data_subfolder = plat::file_exists(program_folder + ".build.info") ||
                                   plat::directory_exists(program_folder + ".build.info")
                               ? "Vantrell/"
                               : "Data/";
    LaunchOptions& o     = setup.options;
    parse_launch_options(command_line, setup.classic_command, o);
    // Runs after the classic command line has been made, so what comes from the environment cannot
    // get into that text.
    take_room_secrets_from_environment(o);

    // This stands before the replay's path is resolved, so that a path derived here takes the same
    // way as a typed one. An explicit --replay is kept. The bound leaves room for the file name: a
    // folder of 250 characters, a separator and the seven of "run.rep" make 258. A longer folder
    // is passed on as the replay itself.
    if (!o.bench_replay.empty()) {
        o.bench_replay = make_full(o.bench_replay);
        if (!o.bench_replay.empty() && o.replay.empty()) {
            o.replay = o.bench_replay;
            if (o.bench_replay.size() < 251) {
                o.replay = plat::join_path(o.bench_replay, "run.rep");
            }
        }
    }
    // Resolved during the start, so that a later change of the working folder does not make a
    // relative path mean another file. Options that were not given stay empty.
    o.replay = make_full(o.replay);
    o.map    = make_full(o.map);
    o.load   = make_full(o.load);
    // A folder given the Windows way names a place inside the Wine prefix.
    o.install_folder = make_full(plat::windows_path_in_wine(o.install_folder));
    for (int i = 0; i < o.maps_count; ++i) {
        o.maps[i] = make_full(o.maps[i]);
        // The separator lets a file name be appended directly. A folder of 258 characters grows to
        // 259 at most; a longer one stays as it is.
        if (!o.maps[i].empty() && o.maps[i].size() <= 258 && !ends_in_separator(o.maps[i])) {
            o.maps[i].push_back('/');
        }
    }

    // A --data folder that cannot be resolved, or whose full path is longer than 258 characters,
    // counts as not given, and the default is used. is_default also decides below whether older
    // data may be moved: a folder the player chose is not filled from elsewhere.
    bool        is_default = true;
    std::string folder;
    if (!o.data.empty()) {
        std::string full = plat::full_path(o.data);
        if (!full.empty() && full.size() <= 258) {
            folder     = full;
            is_default = false;
        }
    }
    if (is_default) {
        // The cut keeps the default within the same bound: 249 characters and the nine of
        // "Vantrell/" make 258. A default handed in by the caller is used in place of the one
        // beside the program.
        folder = default_data_folder.empty() ? cut(program_folder, 249) + setup.data_subfolder
                                             : std::string(default_data_folder);
    }
    if (!ends_in_separator(folder)) {
        folder.push_back('/');
    }
    // Created before the move below, which renames entries into this folder and needs it to exist.
    plat::create_directories(folder);
    setup.data_folder = folder;

    // An older release kept its data in "Vantrell" beside the program: its files move into "Data".
    if (is_default && default_data_folder.empty() && setup.data_subfolder == "Data/" &&
        program_folder.size() < 250) {
        std::string old_folder = program_folder + "Vantrell/";
        if (plat::directory_exists(old_folder)) {
            // Old documents go to a "docs" folder beside the program when there is one, and the
            // second merge must then skip them, or what the first left behind would end up in the
            // data folder. Without such a folder they move along with everything else.
            bool has_docs = plat::directory_exists(program_folder + "docs");
            if (has_docs &&
                (plat::directory_exists(old_folder + "docs") || plat::file_exists(old_folder + "docs"))) {
                merge_folder(old_folder + "docs/", program_folder + "docs/", nullptr);
            }
            merge_folder(old_folder, setup.data_folder, has_docs ? "docs" : nullptr);
        }
    }
    return setup;
}

//======================================================================================================
// merge_folder / files_identical / write_text_file
//======================================================================================================
void merge_folder(const std::string& source, const std::string& destination, const char* skip_name) {
    // Moves what the destination lacks and never writes over what it has. For a name on both
    // sides, two folders are merged in turn, two identical files lose the source copy, and
    // differing files, or a file against a folder, stay where they are.
    std::string src = plat::with_trailing_separator(source);
    std::string dst = plat::with_trailing_separator(destination);
    // Listed first, so that moving entries does not disturb the walk.
    std::vector<plat::DirEntry> entries = plat::list_directory(src);
    for (const plat::DirEntry& e : entries) {
        if (skip_name != nullptr && iequals(e.name, skip_name)) {
            continue;
        }
        std::string from      = src + e.name;
        std::string to        = dst + e.name;
        bool        to_dir    = plat::directory_exists(to);
        bool        to_exists = to_dir || plat::file_exists(to);
        if (!to_exists) {
            // A missing folder moves in one step with all it holds, so the recursion is needed
            // only where both sides have the folder.
            plat::rename_file(from, to);
        } else if (e.is_directory && to_dir) {
            // The name to skip holds for the top level alone: a "docs" folder deeper down is
            // merged like any other.
            merge_folder(from + "/", to + "/", nullptr);
        } else if (!e.is_directory && !to_dir && files_identical(from, to)) {
            plat::remove_file(from);
        }
    }
    // Skipped entries and differing files still lie in the source at this point, so this call has
    // to be one that leaves a folder with contents alone.
    plat::remove_directory(src);
}

// A true answer lets merge_folder delete a file, so each doubt counts as a difference: a size that
// cannot be read, a file that does not open, a failed read. The sizes are compared first, which
// spares reading files that cannot be equal.
bool files_identical(const std::string& a, const std::string& b) {
    auto size_a = plat::file_size(a);
    auto size_b = plat::file_size(b);
    if (!size_a || !size_b || *size_a != *size_b) {
        return false;
    }
    plat::InputFile fa(a);
    plat::InputFile fb(b);
    if (!fa.is_open() || !fb.is_open()) {
        return false;
    }
    std::vector<char> ba(65536);
    std::vector<char> bb(65536);
    for (;;) {
        long long na = fa.read(ba.data(), ba.size());
        long long nb = fb.read(bb.data(), bb.size());
        // The blocks are compared position by position, so both reads must have given the same
        // number of bytes. Two reads of 0 mean both files ended with no difference found; two
        // empty files are therefore identical.
        if (na < 0 || nb < 0 || na != nb) {
            return false;
        }
        if (na == 0) {
            return true;
        }
        if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0) {
            return false;
        }
    }
}

bool write_text_file(const std::string& path, std::string_view text) {
    return plat::write_file_atomic(path, text);
}

//======================================================================================================
// The process's record, built once: by the start's first step (build_launch_options), or around its own
// data folder by a tool or test that never runs the start (set_data_folder)
//======================================================================================================
namespace {

std::once_flag g_setup_once;
// Never freed, so the references handed out by setup() and classic_command_line() stay valid to
// the end of the process, even while static objects are being destroyed.
LaunchSetup*   g_setup = nullptr;

// The folders below the start read the launch record, its maps folders and its folders in port/base's
// records, set here once as the record is built.
void publish_setup(const LaunchSetup& setup) {
    // Needs the finished record. Of these values only the folders are set again later, by
    // set_data_folder.
    data_links::set_mod_option(setup.options.mod);
    set_launch_options(setup.options);
    set_option_maps_folders(setup.options);
    set_start_folders(setup.folders());
}

// The first call does the whole work, including creating the data folder and clearing the
// environment variables; later calls only return the record. Nothing run inside the once block may
// come back to setup() or set_data_folder(): the flag is still held, and the thread would wait for
// itself.
const LaunchSetup& setup() {
    std::call_once(g_setup_once, [] {
        g_setup = new LaunchSetup(make_launch_setup(plat::process_command_line(), get_program_folder()));
        publish_setup(*g_setup);
    });
    return *g_setup;
}

}  // namespace

void set_data_folder(const std::string& folder) {
    // Building with the folder as default keeps a tool or test from creating the normal data
    // folder or moving old data into it. If the record already exists, this block does nothing and
    // only the lines below take effect.
    std::call_once(g_setup_once, [&] {
        g_setup =
            new LaunchSetup(make_launch_setup(plat::process_command_line(), get_program_folder(), folder));
        publish_setup(*g_setup);
    });
    // Set in both cases: a record built earlier has another folder, and in a new one a --data
    // option would have won over the default. The folder given here therefore has the last word.
    // The change is made outside the once flag, so it belongs before other threads read the
    // record.
    g_setup->data_folder = plat::with_trailing_separator(folder);
    set_start_folders(g_setup->folders());
}

bool build_launch_options() {
    // The result is always true; the call is made for its effect, the building of the record at a
    // known moment of the start.
    setup();
    return true;
}

namespace {

// The start's listeners to the game loop, the queued commands and the checked frames, from before main: this
// file is in every program and test that has a launch record.
[[maybe_unused]] const bool kStartListenersPlaced = (place_start_listeners(), true);

// A stand-in in port/svc that refuses the start has the start's failure shown, heard from before main as
// well.
[[maybe_unused]] const bool kSvcStartRefusalHeard = [] {
    // Placed while static objects are initialised. C++ leaves the order between source files open,
    // so an event defined elsewhere must accept listeners before its own file's initialisers have
    // run. The returned true merely gives the constant a value.
    svc_start_refused.listen(SvcStartRefusedPlace::start_failure, [](const SvcStartRefused& e, void*) {
        // The text goes in as an argument of "%s" and not as the format, so a percent sign in it
        // is printed and not interpreted.
        show_start_failure(e.step, "%s", e.text);
    });
    return true;
}();

// The locales' choice of languages goes to the start-up log and the run's facts, heard from before main too.
[[maybe_unused]] const bool kLanguageChoiceHeard = [] {
    // One event feeds two listeners, each under its own place: the log gets the full line, the
    // facts get the shorter entry meant for them.
    language_chosen.listen(LanguageChosenPlace::start_log, [](const LanguageChosen& e, void*) {
        ::log_startup_step("language", "%s", e.line.c_str());
    });
    language_chosen.listen(LanguageChosenPlace::facts, [](const LanguageChosen& e, void*) {
        ::note_system_fact("run", "language", "%s", e.fact.c_str());
    });
    return true;
}();

// The data layer's start-up log lines and system facts go to the start's, heard from before main as well.
[[maybe_unused]] const bool kDataLinesHeard = [] {
    // The data layer sends events instead of calling the start's log, so it does not depend on the
    // start; the link between the two is made here.
    data_links::startup_step_taken.listen(data_links::StartupStepTakenPlace::start_log,
                                          [](const data_links::StartupStepTaken& e, void*) {
                                              ::log_startup_step(e.step, "%s", e.text.c_str());
                                          });
    data_links::system_fact_found.listen(data_links::SystemFactFoundPlace::facts,
                                         [](const data_links::SystemFactFound& e, void*) {
                                             ::note_system_fact(e.section, e.key, "%s", e.text.c_str());
                                         });
    return true;
}();

}  // namespace

const std::string& classic_command_line() {
    return setup().classic_command;
}

const std::string& get_program_folder() {
    // Asked for once and kept. It does not go through setup(), and must not, because setup() calls
    // it while the record is still being built.
    static const std::string folder = data_links::program_folder();
    return folder;
}

bool uses_casc_data() {
    return get_data_source() == kDataVividset;
}

//======================================================================================================
// launch_option_table
//======================================================================================================
std::span<const LaunchOptionSpec> launch_option_table() {
    // The view leads into the constant table, so it stays valid for the whole run, and so do
    // pointers to its rows.
    return kOptionTable;
}

//======================================================================================================
// launch_options_help
//======================================================================================================
std::string launch_options_help() {
    // The column the help texts start at: wide enough for the longest name and value hint.
    size_t width = 0;
    for (const LaunchOptionSpec& entry : kOptionTable) {
        // The 1 is the blank between name and hint. A hint that starts with "[=" is joined without
        // it, so such a row needs one less than is counted: "--canvas[=NAME]" is 15 characters,
        // counted as 16.
        width = std::max(width, std::strlen(entry.name) + 1 + std::strlen(entry.value_hint));
    }
    std::string text =
        "Usage: vantrell [OPTION...]\n"
        "Plays Dunmarrow and Ashen Rim from your installed game. Without a game on the command line it\n"
        "opens the game's window; a hidden window (VANTRELL_WINDOW=hidden) plays the asked game and ends.\n";
    // These are the groups in the order they are printed. The hidden one is left out, which keeps
    // "-h" and "-?" from having lines of their own.
    const Group groups[] = {Group::kInstall, Group::kDirectStart, Group::kReplays,
                            Group::kWindow,  Group::kTools,       Group::kProgram};
    for (const Group group : groups) {
        text += "\n";
        text += group_title(group);
        text += ":\n";
        for (const LaunchOptionSpec& entry : kOptionTable) {
            if (entry.group != group) {
                continue;
            }
            std::string left = entry.name;
            if (*entry.value_hint != '\0') {
                // The hint shows how the value is written: "[=NAME]" must touch the option's name,
                // while other hints stand after a blank, like a value given as the next word.
                left += entry.value_hint[0] == '[' && entry.value_hint[1] == '=' ? "" : " ";
                left += entry.value_hint;
            }
            // Pads to the column and cannot cut anything, as width is at least the length of each
            // name with its hint.
            left.resize(width, ' ');
            std::string help = entry.help;
            // The mark comes from the waiting table at the time of printing, so removing an
            // option's row there also takes the mark out of the help.
            if (const WaitingOption* row = waiting_option(entry.name)) {
                help += std::string(" (waits for ") + std::to_string(row->subsystem.subsystem) + ". " +
                        row->subsystem_name + ")";
            }
            text += "  " + left + "  " + help + "\n";
        }
    }
    text +=
        "\nWords that are no option (nosound, a cheat code) go to the game as its classic command line.\n"
        "A mod script's print and vq.log lines go to vantrell_scripts.log in the data folder.\n"
        "\nExit codes: 0 the run did what was asked; 1 it failed (a refused map, replay, saved game or mod,\n"
        "a replay that differs from its game, another copy holding the data folder); 2 an unknown option or\n"
        "a missing or unreadable value; 3 an option marked \"waits for\": its subsystem is still to be\n"
        "built (README.md lists what waits); 128+N a stop by signal N.\n";
    return text;
}

//======================================================================================================
// program_version_text
//======================================================================================================
std::string program_version_text() {
    // The parts after the first line come from macros set while this source file is compiled, so
    // they describe this file's own flags; a program put together from files built with different
    // flags would still show these.
    std::string text = std::string("Vantrell ") + kReleaseName + " (build " + std::to_string(kBuildNumber) +
                       ", " + kArchitecture + ")\n";
    // The compiler's own macros name it: clang defines __GNUC__ too, so it is asked first.
#if defined(__clang__)
    text += "built with clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) +
            "." + std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    text += "built with g++ " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
            std::to_string(__GNUC_PATCHLEVEL__);
#else
    text += "built with an unknown compiler";
#endif
#if defined(__OPTIMIZE__)
    text += ", optimised";
#else
    text += ", not optimised";
#endif
#if defined(NDEBUG)
    text += ", without assertions";
#else
    text += ", with assertions";
#endif
#if defined(__SANITIZE_ADDRESS__)
    text += ", with AddressSanitizer";
#endif
    text += "\n";
    return text;
}
