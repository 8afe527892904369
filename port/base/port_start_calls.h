// What the folders below the program's start ask of it: the launch record and the maps folders it worked out,
// lines of its start-up log (the system facts are port_system_fact_table.h's), the recording run's frame and
// pass, the actions counted for the HUD, the observation interface's frame hook, the
// restart of the program, the file explorer, and the registry of the layers on top of the engine. The start
// (port/start) sits at the top of the tree and runs every other folder, so those folders never name it: they
// call this table, which the start defines with its routines (each entry carries the routine's own name). The
// entries are constant from the start, and every call does exactly what the routine called by name did. The
// survey's folder and times, which the network games' log shares with the survey files, are
// port_survey_folder.h's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "port/base/port_launch_record.h"
#include "port/base/port_layer_record.h"

struct StartCalls {
    // --- the launch record and the maps folders (port/start/port_launch_options.h)
    const LaunchOptions& (*launch_options)();
    // The maps folders in use (the `--maps` ones in order, then the Vividset install's), their count, the
    // path a "maps\" name has in one of them, and a path inside one of them rewritten as "maps\" and the
    // rest.
    const std::array<std::string, kMaxMapsFolders>& (*maps_folders)();
    int (*maps_folder_count)();
    std::optional<std::string> (*maps_folder_path)(int index, std::string_view name);
    bool (*make_maps_relative_path)(std::string& path);
    // The first maps folder's file that a "maps\" name names; none when no folder holds it.
    std::optional<std::string> (*find_maps_file)(std::string_view name);

    // --- the start-up log (port/start/port_startup_log.h)
    void (*log_startup_step)(const char* step, const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool (*startup_in_progress)();
    void (*startup_first_frame)();
    // Logs the failed step, shows the start-up failure and ends the process: never returns.
    void (*show_start_failure)(const char* step, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    // --- the recording run (port/start/port_record_run.h): once per frame that ran, once per loop pass
    void (*record_run_frame)();
    void (*record_run_pass)();

    // --- the actions per minute, the observation interface and the restart
    void (*record_apm_action)(const uint8_t* command, size_t size);
    void (*call_observe_frame_hook)();
    // Starts the program again with the same command line less one option; false when it could not.
    bool (*restart_self)(const char* drop_option);
    // The file explorer that opens a folder (xdg-open found on PATH).
    const std::string& (*get_explorer_path)();

    // --- the layers on top of the engine (port/start/port_layers.h)
    bool (*register_layer)(const LayerDescriptor* layer);
    void (*layer_view_rect)(float window_w, float window_h, float* x, float* y, float* w, float* h);
    bool (*layer_flag_active)(uint32_t mask);
    bool (*offer_game_pointer_to_layers)(float x, float y);
    bool (*offer_pointer_to_layers)(float x, float y);
};
extern const StartCalls start_calls;
