// What the folders below the program's start ask of it: the launch record and the maps folders it worked out,
// and whether its start-up is still under way (its steps, first frame and failure are port_start_hooks.h's
// events, the system facts port_system_fact_table.h's; the recording run hears the game's frames and loop
// passes as events of engine/game/game_events.h, the HUD's action count the queued commands as
// engine/net/net_events.h's, the observation interface's frame hook the checked frames as
// port/replay/port_replay_events.h's; the registry of the layers on top of the engine is
// port_layer_record.h's, the program's restart port_restart.h's). The start (port/start) sits at the top of
// the tree and runs every other folder, so those folders never name it: they call this table, which the start
// defines with its routines (each entry carries the routine's own name). The entries are constant from the
// start, and every call does exactly what the routine called by name did. The survey's folder and times,
// which the network games' log shares with the survey files, are port_survey_folder.h's.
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

    // --- the start-up log (port/start/port_startup_log.h): whether the start-up is still under way
    bool (*startup_in_progress)();
};
extern const StartCalls start_calls;
