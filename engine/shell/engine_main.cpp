/*
 * Brings the engine from process start to its endless state loop. engine_main prepares globals,
 * folders and language and checks the machine, then engine_run opens the window, starts video and
 * sound, loads the graphics and repeats engine_state_pass. The shared program_state decides what a
 * pass does: a menu, game, cinematic or credits screen leaves the next state there, and a state
 * without a case ends the program. play_one_game holds the whole course of a game, from setup to
 * clearing up.
 */
#include "shell/engine_main.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_random.h"
#include "base/globals_map.h"
#include "base/library_language.h"
#include "base/local_player.h"
#include "console/cur.h"
#include "dialogs/cinematic.h"
#include "dialogs/dlg.h"
#include "dialogs/opt_dlgs.h"
#include "dialogs/snd_dlgs.h"
#include "game/game_direct.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/saveload.h"
#include "menus/credits.h"
#include "menus/glue.h"
#include "menus/title.h"
#include "menus/uiMulti.h"
#include "menus/uiSingle.h"
#include "net/NetGamesLog.h"
#include "net/netapi.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/base/port_registry.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_players.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_extension.h"
#include "port/replay/port_replay_seek.h"
#include "port/shell/port_front_nav.h"
#include "port/start/port_lanlobby.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_record_run.h"
#include "port/start/port_single_instance.h"
#include "port/start/port_startup_log.h"
#include "port/start/port_survey.h"
#include "port/svc/svc_bench.h"
#include "port/svc/svc_crash.h"
#include "port/svc/svc_lab.h"
#include "port/svc/svc_moddata.h"
#include "port/svc/svc_modes.h"
#include "port/svc/svc_presenter.h"
#include "port/view/port_game_view.h"
#include "port/window/port_video.h"
#include "port/window/port_window.h"
#include "shell/appexi.h"
#include "shell/error.h"
#include "shell/init.h"
#include "shell/language_library.h"
#include "shell/mod_check.h"
#include "shell/mod_data.h"
#include "shell/wndproc.h"
#include "sound/snd.h"
#include "sprites/CImage.h"
#include "sprites/group.h"
#include "units/finder/UnitFinder.h"
#include "video/vidblit.h"

void*   engine_module = nullptr;
int32_t restart_flag  = 0;

namespace {

// The classic checks: memory below these sizes asks the player before the engine goes on.
constexpr uint64_t kMinimumPhysicalMemory = 0xD00000;   // 13,631,488 bytes
constexpr uint64_t kMinimumVirtualMemory  = 0x1E00000;  // 31,457,280 bytes
constexpr uint64_t kLowMemoryBelow        = 0x1600000;  // 23,068,672 bytes
constexpr double   kMinimumFreeDiskMB     = 20.0;

// Tests for the expansion's campaign screen file by opening it and closing it again. Only a
// successful open that also gave a handle counts.
bool expansion_intro_available() {
    KovelFile* file = nullptr;
    if (kovel_file_open("rez\\gluexpcmpgn.bin", &file) != 0 && file != nullptr) {
        kovel_file_close(file);
        return true;
    }
    return false;
}

// An orderly exit of the machine checks after a refused question.
[[noreturn]] void end_after_refusal() {
    // Ends with code 1, a code for which save_registry_settings writes nothing.
    run_exit_callbacks(1);
}

void check_machine() {
    struct statvfs disk {};
    // If the system cannot report the disk, or the memory below, that check is skipped and the
    // start goes on.
    if (::statvfs(get_data_folder().c_str(), &disk) == 0) {
        // Uses the blocks open to ordinary users. With 5,000 free blocks of 4,096 bytes this gives
        // 19.53, which is below 20, so the player is asked and shown 19.
        double free_mb =
            static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) / 1024.0 / 1024.0;
        if (free_mb < kMinimumFreeDiskMB && !ask_low_disk(static_cast<int>(free_mb))) {
            end_after_refusal();
        }
    }
    struct sysinfo info {};
    if (::sysinfo(&info) == 0) {
        // The counts are in units of mem_unit bytes, and widening before the multiplication keeps
        // the product from overflowing where long has 32 bits.
        uint64_t physical = static_cast<uint64_t>(info.totalram) * info.mem_unit;
        uint64_t virt     = physical + static_cast<uint64_t>(info.totalswap) * info.mem_unit;
        // At most one memory question is asked: the virtual size, which is memory plus swap, is
        // looked at only when physical memory is sufficient.
        if (physical < kMinimumPhysicalMemory) {
            if (!ask_little_memory()) {
                end_after_refusal();
            }
        } else if (virt < kMinimumVirtualMemory && !ask_little_virtual_memory()) {
            end_after_refusal();
        }
        uint32_t force_low  = 0;
        uint32_t force_high = 0;
        kovel_reg_load_value("Dunmarrow", "ForceLowMem", 0, &force_low);
        kovel_reg_load_value("Dunmarrow", "ForceHighMem", 0, &force_high);
        // ForceLowMem wins when both values are set. Without either the size decides: 16,777,216
        // bytes pass the physical minimum but are below kLowMemoryBelow, so low_memory becomes 1.
        if (force_low != 0) {
            low_memory = 1;
        } else if (force_high != 0) {
            low_memory = 0;
        } else {
            low_memory = physical < kLowMemoryBelow ? 1 : 0;
        }
    }
}

// Plays one game from setup to clearing up and leaves the state that follows in program_state. The
// clearing up also runs when start_game failed, so its steps must cope with a game that did not
// begin.
void play_one_game() {
    // Every game reads the hotkey profile as it is now: its accelerators replace the classic keys they bind.
    refresh_accelerator_tables();
    set_initial_view_width(current_view_width());
    // The game's random numbers are switched on only around start_game here, and off again before
    // the replay header is filled.
    enable_game_random(true);
    int ready = start_game();
    enable_game_random(false);
    // A playing replay already has its own settings and start slots, so they are recorded only for
    // a game played live, before run_game can change them.
    if (!replay_playing) {
        fill_game_settings_zero_fields();
        fill_replay_header(&game_settings, player_slots, slot_colour_order);
        keep_start_slots();
    }
    close_saved_game();
    if (uint32_t provider = netapi_provider_code(); provider != 0) {
        log_network_game(provider);
    }
    // State 4, the menus, follows when the game could not start; otherwise run_game chooses.
    int16_t next = 4;
    if (ready != 0) {
        next = run_game();
        game_progressed.raise({GameProgressed::Stage::run_ended});
        note_played_game();
    }
    end_game(ready);
    // The score screen and the menus after it draw in the menus' font set again.
    load_menu_fonts();
    if (ready == 0) {
        refuse_unplayable_direct_game();
    }
    // Undoes the width set at the top of this function, so that what follows the game starts from
    // 640 again.
    set_initial_view_width(640);
    reset_setup_after_game(next);
    forget_extra_computers_after_game(next);
    finish_record_run();
    finish_bench_game();
    observe_game_ended();
    reset_replay_seek();
    room_match_game_ended();
    put_away_after_game();
    // Stored last; the reset steps above that depend on what comes next receive it as an argument.
    program_state = next;
}

}  // namespace

//======================================================================================================
// make_folders_for_path
//======================================================================================================
int make_folders_for_path(const char* path) {
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    // The conversion comes first because the loop splits only at forward slashes.
    std::string text = plat::classic_to_native(path);
    // Starts at 1 so that the slash of an absolute path is not taken for a folder. Only parts
    // followed by a slash are made: for a/b/c.txt these are a/ and a/b/, and c.txt is left to the
    // caller.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '/') {
            continue;
        }
        std::string prefix = text.substr(0, i + 1);
        // The length counts the closing slash, so a prefix of 259 characters passes and one of 260
        // fails. Folders made before a failure stay.
        if (prefix.size() >= 260) {
            return 0;
        }
        // Tested without the closing slash, since a plain file with that name stands in the way of
        // the folder.
        if (plat::file_exists(prefix.substr(0, i))) {
            return 0;
        }
        if (!plat::directory_exists(prefix) && !plat::create_directories(prefix)) {
            return 0;
        }
    }
    return 1;
}

//======================================================================================================
// engine_main
//======================================================================================================
int engine_main(void* module, int unused, const char* command_tail, int show_command) {
    (void)unused;
    (void)command_tail;
    (void)show_command;
    init_classic_globals();
    // Before anything builds pathing data or places units: every fast path must see the same flag.
    finder_check_init();
    engine_module = module;
    record_main_thread();
    check_single_instance("KDunClass");
    kovel_set_base_path(get_data_folder().c_str());
    load_language_library();
    check_machine();
    // Reached only when no question was refused, because a refusal ends the program inside
    // check_machine.
    log_startup_step("memory check", "passed");
    engine_run();
}

//======================================================================================================
// engine_run
//======================================================================================================
void play_first_start_intro() {
    // A start that was told what to open, or that serves as a lab worker, goes straight there. The
    // flags stay set, so the intro still plays at the next ordinary start.
    const LaunchOptions& o = get_launch_options();
    if (!o.map.empty() || !o.replay.empty() || !o.load.empty() || !o.canvas.empty() || !o.control.empty() ||
        !o.join.empty() || is_lab_worker()) {
        return;
    }
    if (expansion_intro_available()) {
        if ((classic_options.flags & kOptionExpansionIntroNotPlayed) != 0) {
            // Cleared before playing, so leaving during the intro does not bring it back. Only the
            // flag of the intro that plays is cleared; the other keeps its value.
            classic_options.flags &= ~kOptionExpansionIntroNotPlayed;
            log_startup_step("cinematics", "the intro plays, the first start's");
            play_cinematic(0);
            play_cinematic(24);
        }
    } else if ((classic_options.flags & kOptionIntroNotPlayed) != 0) {
        classic_options.flags &= ~kOptionIntroNotPlayed;
        log_startup_step("cinematics", "the intro plays, the first start's");
        play_cinematic(0);
        play_cinematic(1);
    }
}

//======================================================================================================
// write_survey_product_files
//
// An exit callback: records which of the game's products ran for the maker's survey tool, then starts
// the tool. The exit code it is handed does not matter: every orderly exit records the run.
//======================================================================================================
void write_survey_product_files(uint8_t exit_code) {
    (void)exit_code;
    const uint32_t locale    = locale_code_of_language(language_id());
    const char*    folder    = survey_folder();
    const bool     expansion = is_expansion_installed();
    // Without a locale code or a survey folder only the locale files are left out; the product
    // data and the tool still follow.
    if (locale != 0 && folder != nullptr) {
        // Stores the code with its highest byte first, whatever the machine's byte order:
        // 0x01020304 gives the bytes 1, 2, 3, 4. There is no terminator.
        const char code[4] = {static_cast<char>(locale >> 24), static_cast<char>(locale >> 16),
                              static_cast<char>(locale >> 8), static_cast<char>(locale)};
        for (const char* product : {"MARR", "MEXP"}) {
            if (std::strcmp(product, "MEXP") == 0 && !expansion) {
                continue;
            }
            // Nothing is put between folder and product, so survey_folder has to end in a
            // separator. The folders must exist before the file is written.
            const std::string path = std::string(folder) + product + "/locale";
            make_folders_for_path(path.c_str());
            // A locale file that cannot be written is skipped: the survey is a courtesy, never a reason to
            // fail an exit.
            plat::write_file_atomic(path, code, sizeof(code));
        }
    }
    static const char* const kGameFiles[] = {"GameCreationLog.bin"};
    for (const char* product : {"MARR", "MEXP"}) {
        if (std::strcmp(product, "MEXP") == 0 && !expansion) {
            continue;
        }
        // Chosen first, because the two calls after it are not told the product.
        set_survey_product_code(product);
        count_network_games();
        write_survey_product_data("Game", kGameFiles, 1);
    }
    launch_survey_tool();
}

void engine_run() {
    // State 4 leads to the menus. It is set before initialisation so that a later step can replace
    // it, which is checked after loading.
    program_state = 4;
    engine_init();
    const LaunchOptions& o = get_launch_options();
    if (!o.mod_check.empty()) {
        check_mod();
    }
    if (!o.mode_roll.empty()) {
        roll_mode();
    }
    // Exit callbacks run newest first, so this one runs after the release of the image tables,
    // which is registered later.
    add_exit_callback(write_survey_product_files);
    reset_input_handlers();
    engine_window = create_game_window(&engine_window_proc, "Vantrell");
    if (engine_window == nullptr) {
        // The player reads what failed; the classic call's name is for whoever reads the log.
        log_startup_step("window", "CreateWindowEx gave no window");
        fatal_errorf("the game window could not be opened");
    }
    set_window_icons(engine_window);
    set_ime_for_language(0);
    log_startup_step("window", "created");
    start_video_and_sound();
    log_startup_step("video and sound", "started");
    load_cpu_throttle();
    set_mouse_position(screen_bitmap.width / 2, screen_bitmap.height / 2);
    startup_pause(true);
    // A number from outside: only a whole number of the table plays.
    if (const int cinematic = cinematic_from_text(std::getenv("VANTRELL_CINEMATIC")); cinematic >= 0) {
        play_cinematic(cinematic);
    }
    play_first_start_intro();
    startup_pause(false);
    title_screen();
    log_startup_step("title", "shown");
    std::string error;
    // The set of image ids depends on whether the expansion is installed. A failure here ends the
    // program with the loader's own message.
    if (!load_image_tables(load_game_file_bytes, nullptr,
                           is_expansion_installed() ? kImageIdsWithExpansion : kImageIdsWithoutExpansion,
                           &error)) {
        fatal_errorf("%s", error.c_str());
    }
    load_mod_data();
    log_startup_step("graphics", "the units' images, scripts and groups loaded");
    startup_ready();
    // Registered only after the tables have loaded, so an exit before this point does not try to
    // free them.
    add_exit_callback([](uint8_t) { free_image_tables(); });
    // Another value than the 4 set at the top means that something during the start already chose
    // where to go, so the title is closed here.
    if (program_state != 4) {
        title_close();
    }
    // The loop has no way out of its own: the program ends through the exit callbacks, from the
    // default state or from deeper calls.
    for (;;) {
        engine_state_pass();
    }
}

//======================================================================================================
// engine_state_pass
//======================================================================================================
void engine_state_pass() {
    set_cursor(10);
    refresh_screen();
    // Repeated in each pass, so that no state runs in expansion mode without the expansion,
    // whatever an earlier screen left there.
    if (!is_expansion_installed()) {
        expansion_mode = 0;
    }
    // A state stored during a pass takes effect in the next one, after the cursor and screen have
    // been refreshed.
    switch (program_state) {
        case 0: {
            play_cinematic(0);
            // Checked after each cinematic, because playing one may change the state; a new state
            // then wins over the return to the menus.
            if (program_state == 0) {
                play_cinematic(expansion_intro_available() ? 24 : 1);
                if (program_state == 0) {
                    program_state = 4;
                }
            }
            break;
        }
        // State 1 does nothing but hand over to state 3, so the game starts in the next pass.
        case 1:
            program_state = 3;
            break;
        case 3:
            play_one_game();
            break;
        case 4:
        case 6:
        case 7:
            // The command line's game goes first; the menus run only in a window someone can see and
            // answer (a hidden or background window has nobody at it, nor one on the offscreen driver, where
            // no display was found), or for a seat of a LAN room, whose room answers them: its launches
            // open the classic lobby, which then runs by itself.
            if (direct_start_once((!video_hidden() && !video_background() && !plat::windows_offscreen()) ||
                                  !get_launch_options().join.empty())) {
                glue_menu_loop();
            }
            break;
        case 5:
            // A restart is an ordinary game start with restart_flag set beforehand.
            restart_flag  = 1;
            program_state = 3;
            break;
        case 8:
            credits_run();
            // Falls back to the first menu screen only if the credits did not choose another state
            // themselves. State 9 follows the same rule.
            if (program_state == 8) {
                program_state = 4;
                glue_screen   = 0;
            }
            break;
        case 9:
            epilog_run();
            if (program_state == 9) {
                program_state = 4;
                glue_screen   = 0;
            }
            break;
        case 10: {
            play_pending_cinematic();
            // Taken before the state is looked at, so the request is used up even when the
            // cinematic changed the state and it has no effect.
            bool back_to_front = front_take_return_to_menus();
            if (program_state == 10) {
                // A requested return keeps glue_screen as it is, while a campaign that cannot
                // continue resets it to 0. If single_player_continue succeeds, the state is left
                // to that call.
                if (back_to_front) {
                    program_state = 4;
                } else if (!single_player_continue(true)) {
                    program_state = 4;
                    glue_screen   = 0;
                }
            }
            break;
        }
        default:
            // States without a case, such as 2, end the program with code 0, the one code for
            // which save_registry_settings writes.
            run_exit_callbacks(0);
    }
}
