#include "port/start/port_demo_game.h"

#include <array>
#include <chrono>
#include <cstring>

#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/base/step_times.h"
#include "engine/console/cur.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_seed.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/game/teams_left.h"
#include "engine/game/victory.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/view_services.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/gluMap.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_record.h"
#include "engine/net/net_slots.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/group.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/replay/port_game_record.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_extension.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_run_report.h"
#include "port/start/port_start_events.h"
#include "port/view/port_frame_clock.h"

namespace {

constexpr int     kMapSettingsType = 10;
constexpr int     kStateMenus      = 4;
constexpr int32_t kDemoSpeed       = 6;
constexpr uint8_t kNoChosenRace    = 7;

// Frames run one by one as the driver steps them: the game's schedule never waits for a clock.
int32_t still_clock() {
    return 1000;
}

// The slots a game has: the classic eight, or every slot of an extended game (the neutral 11 plays none).
int game_slot_end() {
    return extended_players_enabled ? kMaxPlayerSlots : 8;
}

bool computer_slot(int slot) {
    const PlayerSlot* record = slot != 11 ? get_player_slot(player_slots, slot) : nullptr;
    if (record == nullptr) {
        return false;
    }
    const uint8_t type = record->type;
    return type == kSlotComputerGame || type == kSlotComputerOut;
}

// The computer sides still in the game, and the last of them when only one is left. Where players win by
// force (a team game, a team plan), the sides are the game's own count of them.
int computers_left(int* last) {
    if (game_counts_teams()) {
        int       winner = -1;
        const int sides  = count_sides_left(&winner);
        if (winner >= 0) {
            *last = winner;
        }
        return sides;
    }
    // Asked after every frame: one walk of the units for every slot, not one for each.
    std::array<int, kMaxPlayerSlots> units{};
    units_by_owner(units);
    int left = 0;
    for (int slot = 0; slot < game_slot_end(); ++slot) {
        const uint8_t outcome = get_game_outcome(slot);
        if (computer_slot(slot) && outcome != kOutcomeDefeat && outcome != kOutcomeLeft && units[slot] > 0) {
            ++left;
            *last = slot;
        }
    }
    return left;
}

// The game's winner: the computer whose rules gave it victory, else the one side left.
int winner_of_game() {
    if (const int won = victorious_slot(); won >= 0) {
        return won;
    }
    int last = -1;
    return computers_left(&last) == 1 ? last : -1;
}

int units_in_game() {
    std::array<int, kMaxPlayerSlots> units{};
    units_by_owner(units);
    int n = 0;
    for (int slot = 0; slot < game_slot_end(); ++slot) {
        n += slot != 11 ? units[slot] : 0;
    }
    return n;
}

// The eight slots of the map seated as computers, the way the set-up screens leave a game of computers.
bool seat_computers(const std::string& map, std::string* error) {
    ScenarioHeader header{};
    if (load_map_for_game(map.c_str(), &header, false) == 0) {
        *error = "the map " + map + " cannot be read";
        return false;
    }
    // The local player holds slot 0 while the game is created (the network game seats it there), and hands
    // it to a computer after.
    local_player_slot        = 0;
    player_slots[0].type     = kSlotHumanOccupied;
    game_settings            = {};
    const TemplateEntry* ums = find_game_template(kMapSettingsType, 0, 1);
    if (ums == nullptr) {
        *error = "the install has no \"Use Map Settings\" template";
        return false;
    }
    std::memcpy(game_settings.game_template, &ums->game_template, sizeof game_settings.game_template);
    game_settings.speed = kDemoSpeed;
    if (create_network_game(&game_settings) == 0) {
        *error = "the game could not be created";
        return false;
    }
    for (int slot = 0; slot < 8; ++slot) {
        const uint8_t type = player_slots[slot].type;
        if (type == kSlotComputer || type == kSlotHuman || type == kSlotHumanOccupied) {
            player_slots[slot].type = kSlotComputerGame;
        }
    }
    return true;
}

// The start as the engine's state loop makes it: start_game with the synced random, the replay's header,
// the run's first frames.
bool start_and_begin(DemoGameResult* result) {
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    if (ready == 0) {
        result->error = "start_game refused the game";
        end_game(0);
        return false;
    }
    if (!replay_playing) {
        fill_game_settings_zero_fields();
        fill_replay_header(&game_settings, player_slots, slot_colour_order);
        keep_start_slots();
    }
    result->ready = true;
    set_game_clock(&still_clock);
    begin_game_run();
    std::array<int, kMaxPlayerSlots> units{};
    units_by_owner(units);
    for (int slot = 0; slot < game_slot_end(); ++slot) {
        result->units_at_start.push_back(slot != 11 ? units[slot] : 0);
    }
    return true;
}

template <class Ended>
void step_to_end(const DemoGameOptions& options, DemoGameResult* result, Ended ended) {
    if (options.time_steps) {
        start_step_timing();
    }
    while (game_running && result->frames < options.frame_cap) {
        const auto start = std::chrono::steady_clock::now();
        const int  ran   = run_headless_frames(1);
        if (ran == 0) {
            break;
        }
        result->frames = frame_counter;
        if (options.time_frames) {
            result->frame_ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        if (options.hash_frames || options.time_steps) {
            // Timed as the step a game that checks every frame's state adds to it.
            const uint64_t begun = step_time_begin();
            const uint64_t hash  = game_state_hash();
            step_time_end(kStepStateHash, begun);
            if (options.hash_frames) {
                result->hashes.push_back(hash);
            }
        }
        if (options.after_frame) {
            options.after_frame(frame_counter);
        }
        if (ended()) {
            result->ended = true;
            break;
        }
    }
    if (options.time_steps) {
        stop_step_timing();
        result->step_times = step_times();
    }
}

void finish(DemoGameResult* result) {
    result->winner       = winner_of_game();
    result->units_at_end = units_in_game();
    result->outcome      = run_outcome_text(!result->ended);
    if (game_running) {
        stop_game_loop(kStateMenus);
    }
    // As the program's run ends: the cursor the run showed is hidden again.
    cursor_hide();
    set_game_clock(nullptr);
    // As the program's state loop does, the score screen's record is built while the game's tables hold it.
    build_game_record();
    end_game(1);
}

}  // namespace

DemoInstallSession::~DemoInstallSession() {
    if (archive_ == nullptr) {
        return;
    }
    // What a game leaves in the process's tables goes, so that whatever runs next starts as it would in a
    // fresh process.
    for (int p = 0; p < kClassicPlayerSlots; ++p) {
        *player_vision_entry(p) = 0;
        player_slots[p]         = {};
    }
    if (extended_players_enabled) {
        std::memset(extended_player_slots(), 0, sizeof(PlayerSlot) * (kMaxPlayerSlots - kClassicPlayerSlots));
    }
    reset_extended_players();
    reset_placed_unit_count();
    hide_game_view();
    release_unit_table();
    set_map_terrain(nullptr);
    enable_game_random(false);
    reset_engine_capacities();
    free_game_templates(0);
    free_image_tables();
    kovel_archive_close(archive_);
    game_settings                  = {};
    game_settings.game_template[8] = 1;
    map_tileset_index              = 0;
    local_player_slot              = 0;
    current_map_path[0]            = '\0';
    new_local_game_requested       = false;
    local_player_name[0]           = '\0';
    // A melee game's set-up chose its races itself, as a direct start does.
    multiplayer_setup = 0;
    std::memset(chosen_races, kNoChosenRace, sizeof chosen_races);
}

bool DemoInstallSession::open(const std::string& folder, std::string* error) {
    folder_                = folder;
    const std::string data = plat::join_path(folder, "MarrDat.mpq");
    if (kovel_archive_open(data.c_str(), 1000, 0, &archive_) != 1) {
        archive_ = nullptr;
        *error   = "the demo install's archive " + data + " does not open";
        return false;
    }
    if (!load_image_tables(&load_game_file_bytes, nullptr, kImageIdsWithExpansion, error)) {
        return false;
    }
    demo_images_read.raise({});
    if (!load_game_templates()) {
        *error = "the demo install's game types do not load";
        return false;
    }
    return true;
}

namespace {

// The options' game created as its start makes it: a benchmark's, a melee against computers, the map's own
// settings with the watcher, or the map's slots seated as computers; false with the reason.
bool create_demo_game(const DemoGameOptions& options, DemoGameResult* result) {
    // As the program's start of a map by its settings: the expansion is on when the install has its data,
    // whatever the game before this one left.
    expansion_mode = expansion_data_present() ? 1 : 0;
    if (options.bench_players > 0) {
        LaunchOptions bench;
        bench.map     = options.map;
        bench.bench   = true;
        bench.players = std::to_string(options.bench_players);
        if (!start_melee_from_options(bench)) {
            result->error = "the benchmark game could not be created: " + direct_start_refusal();
            return false;
        }
    } else if (options.melee_computers > 0) {
        LaunchOptions melee;
        melee.map           = options.map;
        melee.race          = options.race;
        melee.computer_race = options.computer_race;
        melee.computers     = std::to_string(options.melee_computers);
        if (!start_melee_from_options(melee)) {
            result->error = "the melee game could not be created: " + direct_start_refusal();
            return false;
        }
    } else if (options.watcher) {
        // Set up as a direct start of the map by its settings, which is what it stands for.
        mark_direct_start();
        const uint32_t code = start_created_game(options.map.c_str(), "Watcher",
                                                 game_type_word(kMapSettingsType, 0, 1), kDemoSpeed);
        if (code != kGameDescStarted) {
            result->error = "the game could not be created: code " + std::to_string(code);
            return false;
        }
    } else if (!seat_computers(options.map, &result->error)) {
        return false;
    }
    return true;
}

}  // namespace

DemoGameResult play_demo_game(const DemoGameOptions& options) {
    DemoGameResult result;
    observe_set_seed(options.seed);
    replay_playing   = false;
    multiplayer_game = false;
    if (!options.prepared && !create_demo_game(options, &result)) {
        return result;
    }
    if (!start_and_begin(&result)) {
        return result;
    }
    int last = -1;
    step_to_end(options, &result, [&] {
        if (options.bench_players > 0) {
            return computers_left(&last) <= 1;
        }
        if (options.melee_computers > 0) {
            return get_game_outcome(local_player_slot) != kOutcomeNone || computers_left(&last) == 0;
        }
        return options.watcher ? get_game_outcome(local_player_slot) != kOutcomeNone
                               : computers_left(&last) <= 1;
    });
    finish(&result);
    return result;
}

DemoGameResult play_demo_replay(const std::string& path, bool hash_frames,
                                const std::function<void(uint32_t frame)>& after_frame) {
    DemoGameResult result;
    // The program's own replay start: the replay's file, its map, the recorded game's settings and slots.
    multiplayer_game = false;
    if (!start_replay_file(path.c_str())) {
        result.error = direct_start_refusal();
        return result;
    }
    if (!start_and_begin(&result)) {
        return result;
    }
    DemoGameOptions options;
    options.hash_frames = hash_frames;
    options.frame_cap   = UINT32_MAX;
    options.after_frame = after_frame;
    step_to_end(options, &result, [] { return replay_playback_paused(); });
    finish(&result);
    return result;
}
