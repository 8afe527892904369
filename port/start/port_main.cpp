#include "port/start/port_main.h"
#include "port/shell/port_front_shell.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/base/globals_map.h"
#include "engine/menus/menu_classic_code.h"
#include "engine/svc/svc_missing.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "port/base/port_settings.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"
#include "port/data/port_game_locale.h"
#include "port/data/port_modlist.h"
#include "port/data/port_vqm_cache.h"
#include "port/data/port_vqm_check.h"
#include "port/effects/port_post_effects.h"
#include "port/front/port_front_mutators.h"
#include "port/hud/port_hud_check_tool.h"
#include "port/room/port_room.h"
#include "port/setup/port_front_skirmish.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_campaign_hooks.h"
#include "port/start/port_first_start.h"
#include "port/start/port_install_archives.h"
#include "port/start/port_install_finder.h"
#include "port/start/port_join.h"
#include "port/start/port_lan_hooks.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_locale_glyphs.h"
#include "port/start/port_settings_hooks.h"
#include "port/start/port_single_instance.h"
#include "port/start/port_startup_log.h"
#include "port/start/port_system_facts.h"
#include "port/svc/svc_crash.h"
#include "port/svc/svc_lab.h"

namespace {

// The skirmish set-up lies above the shell that runs it; it listens to the shell before main.
[[maybe_unused]] const bool kSkirmishScreenSet = [] {
    use_skirmish_front_screen();
    return true;
}();

bool iequals(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

const char* kind_name(InstallKind kind) {
    switch (kind) {
        case kInstallClassic:
            return "classic";
        case kInstallVividset:
            return "Dunmarrow from Cindergate";
        default:
            return "none";
    }
}

// Returns the code of a planned end, after the start-up log's end line.
int end_with(int code) {
    log_program_end(code);
    return code;
}

void publish_game_folder(const std::string& folder) {
    plat::set_env("VANTRELL_GAME", folder);
    log_startup_step("game folder", "%s", mask_user_profile(folder).c_str());
}

bool env_is_empty(const char* name) {
    const auto value = plat::get_env(name);
    return !value || value->empty();
}

// A replay asked for with no display to show it on and no window mode chosen would play, paced, in a
// window nobody sees and never end: it plays hidden instead, to its verdict, as VANTRELL_WINDOW=hidden asks.
// Set before anything reads the mode, so that every reader sees the same one.
void play_unseen_replay_hidden() {
    if (get_launch_options().replay.empty() || !env_is_empty("VANTRELL_WINDOW") || !env_is_empty("DISPLAY") ||
        !env_is_empty("WAYLAND_DISPLAY")) {
        return;
    }
    plat::set_env("VANTRELL_WINDOW", "hidden");
    log_startup_step("window", "no display and no VANTRELL_WINDOW: the replay plays hidden");
}

// The first option given that waits for a subsystem still to come, or null.
const WaitingOption* first_waiting_option(const std::vector<LaunchWord>& words) {
    for (const LaunchWord& word : words) {
        if (word.option != nullptr) {
            if (const WaitingOption* row = waiting_option(word.option->name)) {
                return row;
            }
        }
    }
    return nullptr;
}

// Ends a run that asked for an option whose subsystem is not built, saying which one it waits for: on
// standard error for whoever typed it, in the start-up log and the not-built log for whoever reads later,
// and, for a run that shows its window, in the front end's message box, for whoever started it from a
// launcher and never sees standard error.
int refuse_waiting_option(const WaitingOption& row) {
    const std::string service = std::string(row.name) + " waits for " + row.subsystem_name;
    open_early_startup_log();
    svc_not_built_asked(row.subsystem, service.c_str());
    // A tool mode (a checker, a compiler, a roll with its report) is typed in a terminal, where the line on
    // standard error is the whole answer: only a run that would have shown the program also tells it in a
    // box.
    if (!is_terminal_tool_option(row.name)) {
        const std::string text = "The option " + service + ",\nwhich this build does not have yet.";
        front_show_notice("Vantrell", "Not in this build", text.c_str());
    }
    return end_with(kExitNotBuilt);
}

}  // namespace

//======================================================================================================
// answer_without_starting
//======================================================================================================
int answer_without_starting() {
    LaunchOptions options;
    std::string   classic;
    parse_launch_options(plat::process_command_line(), classic, options);
    if (options.help) {
        std::fputs(launch_options_help().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(program_version_text().c_str(), stdout);
        return 0;
    }
    // A tool mode's own words, after it, are the tool's to read.
    const std::vector<LaunchWord> words = launch_words(plat::process_command_line());
    for (const LaunchWord& word : words) {
        if (word.option == nullptr && word.text.size() > 1 && word.text[0] == '-') {
            std::fprintf(stderr, "vantrell: unknown option %s (vantrell --help lists the options)\n",
                         word.text.c_str());
            return kExitUnknownOption;
        }
    }
    if (const std::string problem = launch_value_problem(words); !problem.empty()) {
        std::fprintf(stderr, "vantrell: %s\n", problem.c_str());
        return kExitUnknownOption;
    }
    return -1;
}

//======================================================================================================
// find_game_folder
//======================================================================================================
std::string find_game_folder(const std::string& default_folder) {
    std::string folder;
    if (install_folder_from_options(folder)) {
        return folder;
    }
    if (auto game = plat::get_env("VANTRELL_GAME"); game && game->size() < 260) {
        std::string g = *game;
        if (plat::file_exists(g)) {
            size_t at = g.find_last_of("\\/");
            return at == std::string::npos ? std::string() : g.substr(0, at + 1);
        }
        if (!g.empty() && g.back() != '/' && g.back() != '\\' && g.size() + 1 < 260) {
            g.push_back('/');
        }
        return g;
    }
    if (find_classic_install(folder)) {
        return folder;
    }
    return default_folder;
}

bool has_game_files(const std::string& folder) {
    return plat::find_in_folder(folder, "MarrDat.mpq").has_value() || get_data_source() != kDataClassic;
}

void fatal_start_errorf(const char* step, const char* format, ...) {
    char    message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    show_start_failure(step, "%s", message);
}

//======================================================================================================
// Development libraries
//======================================================================================================
std::vector<DevelopmentLibrary> parse_development_dlls(const std::string& value) {
    std::vector<DevelopmentLibrary> out;
    size_t                          start = 0;
    while (start <= value.size()) {
        size_t      end = value.find(';', start);
        std::string entry_text =
            value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!entry_text.empty()) {
            DevelopmentLibrary lib;
            size_t             at = entry_text.find('@');
            lib.path              = entry_text.substr(0, std::min<size_t>(at, 259));
            lib.entry             = at == std::string::npos ? "qm_init" : entry_text.substr(at + 1, 63);
            out.push_back(lib);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

void load_development_dlls() {
    auto value = plat::get_env("VANTRELL_DLLS");
    // The libraries are this process's: a child this program starts must not load them too.
    plat::unset_env("VANTRELL_DLLS");
    if (!value || value->size() >= 4096) {
        return;
    }
    for (const DevelopmentLibrary& lib : parse_development_dlls(*value)) {
        void* handle = ::dlopen(lib.path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            fatal_start_errorf("development DLLs", "Cannot load %s (%s).", lib.path.c_str(), why ? why : "?");
        }
        auto* entry = reinterpret_cast<void (*)(uint32_t)>(::dlsym(handle, lib.entry.c_str()));
        if (entry == nullptr) {
            fatal_start_errorf("development DLLs", "%s has no %s.", lib.path.c_str(), lib.entry.c_str());
        }
        log_startup_step("development DLLs", "%s, %s", mask_user_profile(lib.path).c_str(),
                         lib.entry.c_str());
        entry(plat::current_thread_id());
    }
}

//======================================================================================================
// write_init_log
//======================================================================================================
void write_init_log(const std::string& game_folder, uint32_t matched, uint32_t unmatched) {
    std::string from;
    switch (get_data_source()) {
        case kDataVividset:
            from = "Dunmarrow: Vividset at " + casc_install_folder();
            break;
        case kDataBoth:
            from = "1.17's MPQs under Dunmarrow: Vividset at " + casc_install_folder();
            break;
        default:
            from = "1.17's MPQs";
            break;
    }
    log_startup_step("game files", "from %s; the game's folder %s", mask_user_profile(from).c_str(),
                     mask_user_profile(game_folder).c_str());
    set_system_fact("install", "files", from);
    log_startup_step(
        "data",
        "1.17's starting values from Vantrell's source, %lu pointers to the engine's code, %lu to "
        "PortOriginalCodeReached",
        static_cast<unsigned long>(matched), static_cast<unsigned long>(unmatched));
    std::string line = format_to_string(
        "Vantrell started; the game's folder %s; the game's files from %s; 1.17's starting values from "
        "Vantrell's "
        "source, %lu pointers to the engine's code, %lu to PortOriginalCodeReached\r\n",
        game_folder.c_str(), from.c_str(), static_cast<unsigned long>(matched),
        static_cast<unsigned long>(unmatched));
    write_text_file(data_path("vantrell_init.log"), line);
}

//======================================================================================================
// command_tail, port_end_engine_run
//======================================================================================================
std::string command_tail(const std::string& line) {
    size_t i = 0;
    if (i < line.size() && line[i] == '"') {
        size_t close = line.find('"', 1);
        i            = close == std::string::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && static_cast<unsigned char>(line[i]) > ' ') {
            ++i;
        }
    }
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= ' ') {
        ++i;
    }
    return line.substr(i);
}

int port_end_engine_run(int engine_code) {
    // The frame loop has stopped: a rich-base preview job still running is waited for here, before the
    // records it writes into are destroyed with the program's statics.
    rich_preview_join();
    finish_join();
    return end_with(engine_code);
}

//======================================================================================================
// port_main
//======================================================================================================
namespace {

// The start's steps: the exit code of a run that ends here, none when the engine's entry is to run.
std::optional<int> run_start(int argc, char** argv) {
    // First of all, so that a fault from here on is shown in a box as well as on standard error.
    plat::show_faults_in_boxes();
    plat::set_process_arguments(argc, argv);
    std::vector<std::string> args(argv, argv + argc);
    // Help, the version and a mistyped option are answered before anything is opened or made, so that
    // asking the program what it takes never leaves a data folder or a log behind.
    if (const int code = answer_without_starting(); code >= 0) {
        return code;
    }
    // The launch record and the folders that follow from it, once, before any folder below reads them.
    build_launch_options();
    plat::install_stop_signals();
    // Before any presenter starts, tool modes' included: the effects hear it start.
    place_effects_listeners();
    start_startup_log();

    if (const WaitingOption* waiting = first_waiting_option(launch_words(plat::process_command_line()))) {
        return refuse_waiting_option(*waiting);
    }
    // Tool modes that need nothing else, wherever they stand: the options before one are the program's
    // (its data folder), the words after it the tool's.
    const size_t tool = tool_mode_index(args);
    if (tool != 0 && iequals(args[tool], "--hud-check")) {
        return end_with(
            run_hud_check(std::vector<std::string>(args.begin() + static_cast<long>(tool) + 1, args.end())));
    }

    // The map checker finds the install as the start does, without a window or a written setting, and
    // reads only its name tables.
    if (tool != 0 && iequals(args[tool], "--vqm-check")) {
        const size_t words = args.size() - tool - 1;
        if (words != 1 && words != 2) {
            std::fprintf(stderr, "vantrell: --vqm-check takes a .vqm map and, if wanted, a report file\n");
            return end_with(kExitUnknownOption);
        }
        InstallArchives install;
        const bool      names = install.open(find_game_folder(get_program_folder()));
        return end_with(
            vqm_check_command(args[tool + 1].c_str(), words == 2 ? args[tool + 2].c_str() : nullptr, names));
    }

    play_unseen_replay_hidden();
    const std::string& program_folder = get_program_folder();
    bool               windows        = window_may_be_shown();
    std::string        game_folder    = find_game_folder(program_folder);
    publish_game_folder(game_folder);
    // The compile tool writes a scenario and plays nothing: it runs once the game folder is known.
    if (tool != 0 && iequals(args[tool], "--vqm-compile")) {
        if (args.size() != tool + 3) {
            std::fprintf(stderr, "vantrell: --vqm-compile takes a .vqm map and the scenario file to write\n");
            return end_with(1);
        }
        // Its name tables are the install's: a map naming units by word compiles as it would in a game.
        InstallArchives install;
        install.open(game_folder);
        return end_with(vqm_compile_command(args[tool + 1].c_str(), args[tool + 2].c_str()));
    }

    start_lab_worker();
    log_startup_step("crash report", "%s", install_crash_handler() ? "installed" : "not installed");
    // The room server is a process of its own with no window and no engine: it takes no data folder's one
    // copy, and reads its settings store only when it asks.
    if (get_launch_options().room) {
        return room_main();
    }
    check_single_instance("KDunClass");
    begin_startup_log(windows);
    log_startup_step("settings", "%s", settings_status_line().c_str());
    // The Vividset storage is tried here, before any text is shown (the first-start window's included): its
    // try tells the locales the install's text language, which the player's language follows unless chosen.
    casc_available();

    const LaunchOptions& o        = get_launch_options();
    InstallKind          kept     = saved_data_kind();
    InstallKind          asked    = install_kind_from_options();
    bool                 usable   = install_is_usable(game_folder);
    std::string          run_text = asked == kInstallNone ? std::string("as kept") : o.install;
    log_startup_step("install", "kept: %s; this run: %s; found: %s", kind_name(kept), run_text.c_str(),
                     usable ? "yes" : "no");

    if (windows && (kept == kInstallNone || !usable)) {
        log_startup_step("first start", "the window asks which install");
        startup_pause(true);
        int answer = run_first_start_window();
        startup_pause(false);
        if (answer == 0) {
            log_startup_step("first start", "Quit");
            return end_with(0);
        }
        if (answer == 1) {
            log_startup_step("first start", "chosen");
            plat::unset_env("VANTRELL_GAME");
            game_folder = find_game_folder(program_folder);
            publish_game_folder(game_folder);
        } else {
            log_startup_step("first start", "no window could be shown");
        }
    }

    if (!o.install.empty() && asked == kInstallNone) {
        fatal_start_errorf("install", "--install takes classic or vividset, not %s.", o.install.c_str());
    }
    if (o.install.empty() && o.install_folder.empty()) {
        if (!has_game_files(game_folder)) {
            fatal_start_errorf(
                "game files",
                "Vantrell needs Dunmarrow's files: install Dunmarrow from Cindergate (free), which "
                "Vantrell finds by itself, or start Vantrell by itself and choose a Dunmarrow "
                "folder that has MarrDat.mpq and AshnDat.mpq (Dunmarrow 1.16 or 1.17, or the CDs' "
                "install). No Dunmarrow.exe is needed.");
        }
    } else if (!o.install_folder.empty() && !install_folder_problem(o.install_folder).empty()) {
        fatal_start_errorf("install",
                           "Vantrell cannot use the folder given with --install-folder \"%s\": %s.",
                           o.install_folder.c_str(), install_folder_problem(o.install_folder).c_str());
    } else if (!has_game_files(game_folder)) {
        bool        install = !o.install.empty();
        bool        folder  = !o.install_folder.empty();
        std::string q       = "\"";
        fatal_start_errorf(
            "install",
            "Vantrell found no Dunmarrow files for%s%s%s%s%s. A classic Dunmarrow folder holds "
            "MarrDat.mpq and AshnDat.mpq; Dunmarrow from Cindergate's own folder holds .build.info.",
            install ? " --install " : "", install ? o.install.c_str() : "",
            folder ? " --install-folder \"" : "", folder ? o.install_folder.c_str() : "",
            folder ? q.c_str() : "");
    }

    uint32_t matched   = 0;
    uint32_t unmatched = 0;
    register_menu_classic_routines();
    load_classic_data_image(matched, unmatched);
    write_init_log(game_folder, matched, unmatched);
    // The languages are decided here, on the main thread, before any text is read or shown.
    resolve_game_text_locale();
    install_locale_glyphs();
    install_settings_hooks();
    install_campaign_hooks();
    install_lan_hooks();
    load_development_dlls();
    // The installed mods are listed at every start, so that their log names each one and each problem met.
    const PortModList& mods   = mod_list();
    const int          active = active_mod_index();
    log_startup_step("mods", "%zu installed in %s; active: %s", mods.mods.size() - 2,
                     mask_user_profile(std::string_view(mods_folder())).c_str(),
                     mods.mods[static_cast<size_t>(active)].id.c_str());
    start_join_from_options();
    if (const int code = room_copy_stays(); code >= 0) {
        finish_join();
        return end_with(code);
    }
    log_startup_step("game", "the game's own start");
    return std::nullopt;
}

}  // namespace

PortStart port_main(int argc, char** argv) {
    PortStart                start;
    const std::optional<int> code = run_start(argc, argv);
    start.engine_runs             = !code.has_value();
    start.exit_code               = code.value_or(0);
    if (start.engine_runs) {
        start.command_tail = command_tail(plat::process_command_line());
    }
    return start;
}
