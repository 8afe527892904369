// The launch record: the command line read once into one record that every part of the program reads and
// nobody changes. The program's start (port/start) parses the command line and builds the record in its first
// step, and sets it here; the folders below it read it here. The maps folders that follow from it are a
// record here too: the start sets the `--maps` ones with the launch record, and the data layer the Vividset
// install's "Maps" folder once it finds that the game reads the storage alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Option texts keep the classic limits: 259 characters, 511 for `--mode-settings`; `--install-folder` is
// kept whole (to 4,096), so that a longer folder is refused by its length.
inline constexpr size_t kOptionTextLimit         = 259;
inline constexpr size_t kInstallFolderTextLimit  = 4096;
inline constexpr size_t kModeSettingsLimit       = 511;
inline constexpr size_t kClassicCommandLineLimit = 32767;
inline constexpr int    kMaxMapsFolders          = 8;

struct LaunchOptions {
    std::string data;
    std::string install;
    std::string install_folder;
    std::string replay;
    std::string map;
    std::string load;
    std::string race;
    std::string computers;
    std::string view;
    std::string canvas;
    std::string control;
    std::string seed;
    std::string record;
    std::string record_orders;
    std::string colour;
    std::string teams;
    std::string starts;
    std::string ai_levels;
    std::string handicaps;
    std::string mutators;
    std::string mode;
    std::string mode_settings;
    std::string mode_seed;
    std::string mode_roll;
    std::string mode_roll_out;  // where the roll's result goes (standard output when empty)
    bool        mode_trace = false;
    std::array<std::string, kMaxMapsFolders> maps;
    int                                      maps_count = 0;
    bool                                     ums        = false;
    std::string                              rules;
    std::string                              mod;
    std::string                              mod_check;
    std::string mod_check_out;  // where the check's report goes (standard output when empty)
    std::string computer_race;
    bool        bench   = false;
    bool        trainer = false;
    std::string players;
    std::string bench_frames;
    std::string bench_speed;
    std::string bench_replay;
    std::string bench_races;
    bool        bench_frames_csv = false;
    std::string bench_shown;
    std::string overlay;
    std::string overlay_at;
    std::string overlay_size;
    std::string overlay_density;
    std::string overlay_show;
    std::string overlay_figures;
    std::string overlay_see;
    std::string bench_frames_shown;
    std::string bench_picture;
    std::string bench_against;
    std::string bench_type;
    std::string bench_army;
    std::string bench_pools;
    bool        room = false;
    std::string room_key;
    std::string room_name;
    std::string room_password;
    std::string join;
    std::string lan_name;
    bool        lan_ready = false;
    bool        lan_watch = false;
    std::string lan_copy;
    std::string lan_stream;
    std::string lan_tab;
    std::string lab_worker;
    std::string lab_game;
    std::string lab_out;
    std::string after;
    std::string renderer;
    std::string state_hashes;  // the file every frame's state hash goes to (--state-hashes)
    std::string sync_dump;     // FRAME,FOLDER of the state dump (VANTRELL_SYNC_DUMP's form)
    bool        help    = false;
    bool        version = false;
    std::string unknown;  // the first word that looks like an option but is none
};

// set_launch_options: the process's one record, as the start builds it (a tool or a test that never runs the
// start builds it through the same start-up function); the record outlives the run. get_launch_options: the
// record set, or one of no options while none is.
void                 set_launch_options(const LaunchOptions& options);
const LaunchOptions& get_launch_options();
// A check run (`--mod-check`, `--mode-roll`): it writes into a tool folder of its own.
bool is_check_run();

// --- "maps\" virtual paths
// The maps folders in use: the `--maps` ones in order (set_option_maps_folders, from the launch record), then
// the Vividset install's "Maps" folder (set_install_maps_folder, by the data layer; empty: none), at most
// kMaxMapsFolders in all.
void                                            set_option_maps_folders(const LaunchOptions& options);
void                                            set_install_maps_folder(const std::string& folder);
const std::array<std::string, kMaxMapsFolders>& maps_folders();
int                                             maps_folder_count();
// The maps folder of that index and the rest of a "maps\" name; the file need not exist.
std::optional<std::string> maps_folder_path(int index, std::string_view name);
// The first maps folder under which the rest of a "maps\" name is an existing file.
std::optional<std::string> find_maps_file(std::string_view name);
// Rewrites a path inside a maps folder as "maps\" and the rest; false when it lies in none.
bool make_maps_relative_path(std::string& path);
// The same over a given list of folders.
std::optional<std::string> maps_folder_path_in(const std::string* folders, int count, int index,
                                               std::string_view name);
std::optional<std::string> find_maps_file_in(const std::string* folders, int count, std::string_view name);
bool make_maps_relative_path_in(const std::string* folders, int count, std::string& path);
