// The set-up of one game and its end. The set-up runs the steps of every subsystem in one fixed order and
// resets every table a game keeps between frames, so that a second game in one process starts exactly as
// the first game of a fresh process: copies of a network game and replays agree only if no leftover of an
// earlier game reaches the simulation.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "ai/AiLevel.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/Teams.h"
#include "base/engine_capacities.h"
#include "base/fatal_error.h"
#include "base/game_error.h"
#include "base/game_random.h"
#include "base/globals_map.h"
#include "base/input_handlers.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "base/slot_looks.h"
#include "game/UnitSounds.h"
#include "game/allyfltr.h"
#include "game/apply_mutators.h"
#include "game/command_stream_listeners.h"
#include "game/game_direct.h"
#include "game/game_eud.h"
#include "game/game_events.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/game_players.h"
#include "game/game_replay_events.h"
#include "game/game_rules.h"
#include "game/game_seed.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/map_listeners.h"
#include "game/pause_allowance.h"
#include "game/saved_game_events.h"
#include "game/saveload.h"
#include "game/saveload_block.h"
#include "game/team_plan.h"
#include "game/tool_acts.h"
#include "game/victory.h"
#include "map/Gamemap.h"
#include "map/los.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "map/scroll.h"
#include "map/terrain_view.h"
#include "map/view_services.h"
#include "motion/CBullet.h"
#include "motion/CFlingy.h"
#include "motion/COrder.h"
#include "motion/CThingy.h"
#include "net/PlayerResults.h"
#include "net/game_settings.h"
#include "net/net_glue.h"
#include "net/net_player.h"
#include "net/net_record.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "net/replay_header.h"
#include "net/seating.h"
#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"
#include "port/base/port_log.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_modraces.h"
#include "port/data/port_mutator_game.h"
#include "port/svc/svc_modes.h"
#include "sound/snd.h"
#include "sound/snd_music.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/group.h"
#include "sprites/iscript.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitDetection.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitSelect.h"
#include "units/mods/ModRaces.h"
#include "units/races/CUnitAurelic.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

bool     new_local_game_requested = false;
bool     map_reload_requested     = false;
bool     restart_requested        = false;
uint32_t local_player_mask        = 1;
uint32_t local_player_mask_high   = 256;
int32_t  victory_check_kind       = 8;
int      campaign_mission         = 0;

namespace {

// The game hears what a map tells as it loads from before the first game starts.
[[maybe_unused]] const bool kMapListenersPlaced = (place_map_listeners(), true);
// And what the units tell the command stream, from before any unit is made.
[[maybe_unused]] const bool kCommandStreamListenersPlaced = (place_command_stream_listeners(), true);

// A failed step raises its game error in the fatal form; the set-up then gives up.
int fail_setup(int code, const char* text = nullptr) {
    raise_game_error(code, text, "game_start.cpp", 0, true);
    return 0;
}

// Slots 0..6 of a single-player game: the first open-human slot stays for the player, every later one
// becomes an open computer that the set-up fills.
void open_later_slots_to_computers() {
    bool first = true;
    for (int s = 0; s < 7; ++s) {
        if (player_slots[s].type == kSlotHuman) {
            if (!first) {
                player_slots[s].type = kSlotComputer;
            }
            first = false;
        }
    }
}

// The map loader clears the current path as it starts, so it is handed a copy of it.
std::string chosen_map_path() {
    return get_map_path(1);
}

// The console look of the running game and its music, and the variant the last game's look took.
uint16_t      console_look  = 1;
int32_t       music_track   = 1;
int           look_variant  = -1;
constexpr int kLooksPerRace = 3;

// The console look of this game: its race's console (a mod race's own choice) and the variant, then the
// music that look plays (a mod race's own music in its place). Each start draws from the classic generator
// whether or not the draw is used, as the rotation reads it.
void choose_game_console_look() {
    const PortLocalSeat seat{local_player_slot, local_race, replay_playing || saved_game_restoring};
    const int           classic = std::min<int>(local_race, 2);
    const int           kind    = local_race_theme(seat, 0, classic);
    const int           mission = campaign_mission;
    const int           draw    = mission > 0 ? 0 : game_rand();
    console_look = choose_console_look(kind, console_look, kind >= 0 && kind <= 2 ? kind : classic, mission,
                                       draw, &look_variant);
    music_track  = mod_music_track(seat, console_look);
}

void seed_both_generators() {
    seed_game_random(static_cast<uint32_t>(get_game_seed()));
    seed_game_rand(static_cast<uint32_t>(get_game_seed()));
}

// The tables of a new game, in the order each needs the one before: the tileset, then the image, sprite,
// thingy, flingy, bullet and order tables, then the unit side's.
void load_game_tables() {
    load_tileset();
    // The tileset's colour ranges cycle while the game runs (water, lights); the screen takes them now.
    set_up_tileset_colour_cycles();
    reset_images(false);
    iscript_context = {};
    std::string error;
    if (!load_sprites_dat(&load_game_file_bytes, nullptr, &error)) {
        fatal_errorf("%s", error.c_str());
    }
    reset_thingies();
    load_flingy_dat_file();
    reset_flingies();
    reset_bullets();
    reset_orders();
    game_setting_up.raise({GameSettingUp::Stage::palette_loaded, tileset.palette});
    if (!saved_game_restoring) {
        reset_player_counts(team_supply_starts());
    }
    load_dat_tables(saved_game_restoring);
    load_units_dat();
    build_strength_tables();
}

// The replay's start: its file read (unless already held), its map's header into the player set-up, and the
// units-removed flags it recorded. 0 after a refusal, which ends the replay.
int start_replay_map() {
    if (replay_scenario_data == nullptr) {
        const std::string path = get_map_path(1);
        if (!raise_replay_named(path.c_str(), nullptr)) {
            replay_playing = false;
            return fail_setup(97, replay_read.refusal.c_str());
        }
    }
    ScenarioHeader    header{};
    const std::string path = get_map_path(1);
    if (load_map_for_game(path.c_str(), &header, false) == 0) {
        raise_game_replay_step(GameReplayStep::Stage::replay_map_done);
        replay_playing = false;
        return fail_setup(97, "the replay's map cannot be read");
    }
    uint8_t removed[8] = {};
    replay_units_removed_flags(removed);
    set_slot_units_removed(removed);
    return 1;
}

// A seat of a map's own settings with no start location and no unit only watches the others' game.
bool local_seat_only_watches() {
    const int slot = local_player_slot;
    return !replay_playing && slot >= 0 && slot < 8 && player_slots[slot].type == kSlotHumanOccupied &&
           start_locations[slot].x == 0 && start_locations[slot].y == 0 && first_player_unit(slot) == nullptr;
}

// The seats that play, the local one left out.
uint8_t other_seats_in_game() {
    uint8_t seats = 0;
    for (int s = 0; s < 8; ++s) {
        const uint8_t type = player_slots[s].type;
        if (s != local_player_slot && (type == kSlotComputerGame || type == kSlotHumanOccupied)) {
            seats = static_cast<uint8_t>(seats | 1u << s);
        }
    }
    return seats;
}

}  // namespace

int claim_local_slot() {
    const int slot = saved_game_restoring ? saved_game_local_player() : first_open_slot();
    if (slot > 7) {
        return 0;
    }
    local_player_slot  = slot;
    kept_local_slot    = slot;
    PlayerSlot& record = player_slots[slot];
    record.type        = kSlotHumanOccupied;
    std::snprintf(record.name, sizeof record.name, "%s", local_player_name);
    return 1;
}

int prepare_local_game() {
    if (!new_local_game_requested) {
        return 1;
    }
    new_local_game_requested = false;
    if (local_player_name[0] == '\0') {
        const char* name = get_network_text(72);
        std::snprintf(local_player_name, sizeof local_player_name, "%s", name != nullptr ? name : "");
    }
    ScenarioHeader header{};
    if (current_mission_index != 0) {
        if (load_map_by_index(0, &header) == 0) {
            return fail_setup(97);
        }
    } else {
        if (load_map_for_game(chosen_map_path().c_str(), &header, false) == 0) {
            return fail_setup(97);
        }
        open_later_slots_to_computers();
    }
    const int32_t speed = game_speed;
    game_settings       = {};
    std::memcpy(game_settings.game_name, local_player_name,
                strnlen(local_player_name, sizeof game_settings.game_name - 1));
    std::snprintf(game_settings.map_title, sizeof game_settings.map_title, "%s", game_map_name);
    game_settings.players = 1;
    game_settings.places  = 1;
    game_settings.speed   = static_cast<uint8_t>(speed);
    if (!load_use_map_settings_template(game_settings.game_template)) {
        return fail_setup(102);
    }
    if (claim_local_slot() == 0) {
        return fail_setup(97);
    }
    return create_network_game(&game_settings);
}

void set_local_player_ids() {
    local_seat = local_player_slot;
    // The masks cover the classic eight players; a slot outside them sees through no mask bit.
    const bool classic     = local_player_slot >= 0 && local_player_slot < 8;
    local_player_mask      = classic ? 1u << local_player_slot : 0;
    local_player_mask_high = classic ? 256u << local_player_slot : 0;
    selections_team_game   = is_team_game();
    if (saved_game_restoring) {
        return;
    }
    // A player with no seat (a network game's watcher, slot -1) has no race of its own and hears the
    // first race's sounds, as a replay's viewer does.
    const PlayerSlot* seat = !replay_playing && local_player_slot >= 0 && local_player_slot < kMaxPlayerSlots
                                 ? get_player_slot(player_slots, local_player_slot)
                                 : nullptr;
    local_race             = seat == nullptr ? 1 : seat->race;
    victory_check_kind     = 8;
}

uint16_t game_console_look() {
    return console_look;
}

int32_t game_music_track() {
    return music_track;
}

uint16_t choose_console_look(int kind, uint16_t current, int race, int mission, int draw,
                             int* remembered_variant) {
    int base = current >= 1 && current <= 9 ? (current - 1) / kLooksPerRace * kLooksPerRace + 1 : 1;
    if (kind >= 0 && kind <= 2) {
        base = kind * kLooksPerRace + 1;
    }
    int variant = 0;
    if (mission > 0) {
        // The first mission of each race's campaign, and of its expansion campaign (numbers above 31).
        static constexpr int kFirstMission[3]          = {12, 1, 22};
        static constexpr int kFirstExpansionMission[3] = {49, 40, 32};
        const int            r                         = std::clamp(race, 0, 2);
        const int            first = mission > 31 ? kFirstExpansionMission[r] : kFirstMission[r];
        variant                    = ((mission - first) % kLooksPerRace + kLooksPerRace) % kLooksPerRace;
    } else {
        int next = *remembered_variant < 0 ? draw % kLooksPerRace + 1 : *remembered_variant + 1;
        if (next >= kLooksPerRace) {
            next = 0;
        }
        *remembered_variant = next;
        variant             = next;
    }
    return static_cast<uint16_t>(base + variant);
}

int start_game() {
    // Whether this game was started directly is known once, as it is set up: the menus' next game is not.
    take_direct_start_flags();
    forget_tool_act();
    forget_game_pushes();
    const bool restarting =
        restart_requested && !multiplayer_game && !saved_game_restoring && !replay_playing;
    restart_requested = false;
    music_fade_out();
    if (replay_playing && start_replay_map() == 0) {
        return 0;
    }
    if (!saved_game_restoring) {
        frame_counter = 0;
    }
    if (!multiplayer_game) {
        if (prepare_local_game() == 0) {
            return 0;
        }
        if (saved_game_restoring) {
            if (read_saved_game_header() == 0 || claim_local_slot() == 0) {
                return fail_setup(97, saved_game_error());
            }
            if (create_network_game(&game_settings) == 0) {
                return 0;
            }
        } else if (restarting && create_network_game(&game_settings) == 0) {
            return 0;
        }
        // A mission's ready mark asks for its map read again for the new game. A restore takes its slot
        // set-up, classic and extended, from the save, as every restore does: reading the map again would
        // seat the map's slots over it, and the mark is only spent.
        if (map_reload_requested && !replay_playing && saved_game_restoring) {
            map_reload_requested = false;
        }
        if (map_reload_requested && !replay_playing) {
            map_reload_requested = false;
            const uint8_t race =
                local_player_slot >= 0 && local_player_slot < 8 ? player_slots[local_player_slot].race : 0;
            ScenarioHeader header{};
            if (load_map_for_game(chosen_map_path().c_str(), &header, true) == 0 || claim_local_slot() == 0) {
                return fail_setup(97);
            }
            player_slots[local_player_slot].race = race;
        }
        if (replay_playing) {
            set_game_seed(static_cast<int32_t>(replay_seed()));
        } else if (saved_game_restoring) {
            // A restored game keeps the seed its block brought back.
            set_replay_seed(static_cast<uint32_t>(get_game_seed()));
        } else {
            const uint32_t seed = choose_game_seed(static_cast<uint32_t>(std::time(nullptr)));
            set_game_seed(static_cast<int32_t>(seed));
            set_replay_seed(seed);
            // On one copy there is no lobby to store its units-removed flags: the map's are the game's.
            uint8_t removed[8] = {};
            copy_slot_units_removed(removed, 8);
            store_replay_units_removed_flags(removed);
        }
    }
    // The races a direct start chose take their slots before the slots are kept.
    seat_chosen_computers();
    // The team plan's forces go to the seated players before they are placed on their starts, which they
    // carry along; a game of the map's settings keeps the map's forces.
    if (!multiplayer_game && !uses_map_settings() && !replay_playing && !saved_game_restoring) {
        apply_team_setup();
    }
    // Without a chosen map nothing can be set up: the game fails as a map that cannot be read does, before
    // any table of the last game is touched.
    if (!saved_game_restoring && get_map_path(1)[0] == '\0') {
        return fail_setup(97);
    }
    game_setting_up.raise({GameSettingUp::Stage::map_chosen});
    seed_both_generators();
    init_path_records();
    // Custom colours live from one set-up to the next: the map, the replay and the option set this game's.
    game_colours_setting.raise({GameColoursSetting::Stage::set_up_begins});
    if (!saved_game_restoring) {
        load_player_colour_tables();
        for (uint32_t i = 0; i < 8; ++i) {
            slot_colour_order[i] = i;
        }
    }
    resolve_random_races();
    if (replay_playing) {
        copy_replay_slots(player_slots);
        // The extended slots too, before anything reads them: their start units, computers and alliances
        // are the recorded slots', not the map's.
        raise_game_replay_step(GameReplayStep::Stage::slots_copied);
    } else {
        if (saved_game_restoring) {
            finalize_network_slots();
        } else if (!finalize_slot_types()) {
            return fail_setup(97);
        }
    }
    for (int s = 0; s < 8; ++s) {
        kept_slot_types[s] = player_slots[s].type;
        kept_slot_races[s] = player_slots[s].race;
    }
    set_local_player_ids();
    // The computers of every game, from a map or made in the set-up screens, carry their race's names.
    game_slots_settled.raise({});
    init_game_sounds(true);
    seed_both_generators();
    choose_game_console_look();
    // The alliances and shared vision come before the map: the map's units see with them as they are placed.
    if (!saved_game_restoring) {
        reset_player_resources();
        set_starting_resources();
        clear_hotkey_groups();
        init_alliances();
        // The allies' recipients come from this game's alliances, not from the choices a last game left.
        reset_recipient_choice();
        recompute_ally_recipients();
        reset_pauses();
    }
    // The game's own input handlers and accelerators (clicks, keys, F10's menu), with no placement or
    // targeted order left over from a last game.
    resume_after_pause(0);
    init_victory_state(saved_game_restoring);
    clear_bullet_table();
    // The rules are decided before anything sizes or reads by them; then the game's players, rules and map
    // size give its tables their sizes.
    apply_rules();
    // The team plan's alliances over whatever the map and the game type made, with the rules just decided.
    apply_team_alliances();
    // The handicaps are fixed with the rules, before any unit of the game reads its maximum.
    fix_game_handicaps();
    // The game's mutators are fixed by the rules just decided, before the start resources, the tables'
    // sizes, the supply and the map read them; a replay or saved game takes the set it recorded.
    log_game_mutators(replay_playing || saved_game_restoring, multiplayer_game, rules_flags());
    if (!saved_game_restoring) {
        apply_mutator_starting_resources();
    }
    // The selection's size follows this game's rules, never the last game's: a replay reads its selection
    // commands by it. A restored game keeps the selections it brought.
    if (!saved_game_restoring) {
        reset_selections();
    }
    // The game's mode is fixed before anything of the game reads it: the mode's run is set up with the
    // tables, and a replay or saved game plays the mode it recorded; the rules' mode bit says so.
    std::string mode_refusal;
    if (!start_mode_for_game(replay_playing || saved_game_restoring, rules_flags(),
                             static_cast<uint32_t>(get_game_seed()), &mode_refusal)) {
        return fail_setup(97, mode_refusal.c_str());
    }
    size_engine_for_players();
    // Each slot's difficulty level is chosen before the computer players exist: from here on their
    // scalers read it.
    apply_ai_levels();
    // The computer players' state is fresh before the tables and the map: the map's start units and the
    // game type's melee scripts already act on it.
    init_ai();
    // Before the tables and the map: what the last memory-address game changed is put back first.
    game_tables_loading.raise({});
    // The mod races go to the slots once their classic races are settled, before the start units.
    assign_mod_races(is_team_game());
    load_game_tables();
    // The mode's run has loaded its data with the tables: a replay or saved game of other data of the same
    // mode would play another game than the one recorded, so it is refused rather than played out of step.
    if (replay_playing || saved_game_restoring) {
        if (const char* other = check_recorded_mode_data()) {
            return fail_setup(97, other);
        }
    }
    // The map's triggers join empty lists even when the last game was never taken down; the template says
    // whose units start the game.
    if (!saved_game_restoring) {
        free_trigger_lists();
        game_start_units_choice = current_game_template()->starting_units;
    }
    if (!saved_game_restoring && load_map_game_data(uses_map_settings()) == 0) {
        if (map_load_error_reported) {
            return 0;
        }
        return fail_setup(97);
    }
    // The view's limits follow the map just read; the start units then put the view on the map's start.
    init_view_limits();
    show_game_view();
    reset_scroll_state();
    game_setting_up.raise({GameSettingUp::Stage::map_read});
    create_start_units(uses_map_settings());
    if (!saved_game_restoring) {
        init_ai_players();
    }
    if (replay_playing) {
        copy_replay_colors(slot_colour_order);
        raise_game_replay_step(GameReplayStep::Stage::slots_copied);
    }
    refresh_alliance_view();
    // Every start makes sure the path records fit the capacities this game was set up with.
    ensure_path_records();
    if (saved_game_restoring && restore_saved_game() == 0) {
        return fail_setup(98, saved_game_error());
    }
    if (saved_game_restoring) {
        triggers_read.raise({TriggersRead::Stage::restored});
    }
    // The map, or the saved game's tables, are in place: the mutators scale times, research and lift fog.
    apply_mutators(saved_game_restoring);
    // A restored game's tables came back whole with its block; a new game or a replay takes the map's
    // colours, and `--colour` comes after every other source so that it wins.
    // The looks are rebuilt for every game, a restored one too, before the map's colours.
    game_colours_setting.raise({GameColoursSetting::Stage::looks_due});
    // The set-up's colours come from the set-up record, over the map's and a replay's and under --colour;
    // a restored game's saved colours come first and the set-up's over them.
    if (!saved_game_restoring) {
        game_colours_setting.raise({GameColoursSetting::Stage::map_colours_due});
        apply_map_slot_colours();
        if (replay_playing) {
            raise_game_replay_step(GameReplayStep::Stage::map_colours_placed);
        }
        apply_setup_colours(local_player_slot, is_team_game());
        game_colours_setting.raise({GameColoursSetting::Stage::option_due});
    } else {
        raise_saved_game_step(SavedGameStep::Stage::looks_rebuilt);
        game_colours_setting.raise({GameColoursSetting::Stage::option_due});
        apply_setup_colours(local_player_slot, is_team_game());
    }
    compute_frames_per_turn();
    if (!saved_game_restoring && !load_game_type_triggers()) {
        return fail_setup(93);
    }
    // The fog is drawn as the local player sees it.
    set_local_viewer(local_player_slot);
    if (local_seat_only_watches()) {
        // As a replay's viewer does, the watcher sees whatever the players see.
        set_watching_viewers(other_seats_in_game());
    }
    game_setting_up.raise({GameSettingUp::Stage::view_coming});
    game_setting_up.raise({GameSettingUp::Stage::view_placed});
    if (replay_playing) {
        copy_replay_game_info(&game_settings, player_slots);
        reset_replay_playback();
        start_command_playback();
        // A replay's viewer sees every player.
        local_player_mask      = 0xFF;
        local_player_mask_high = 0xFF00;
    } else {
        start_command_recording();
        if (saved_game_restoring && adopt_restored_commands() == 0) {
            log_printf(replay_log(),
                       "the saved game's recorded commands could not be kept; its replay starts at the load");
        }
    }
    raise_game_replay_step(GameReplayStep::Stage::game_set_up);
    if (!saved_game_restoring) {
        reset_drop_vote();
    }
    // A network game's clock starts with the lobby's start message.
    if (!multiplayer_game) {
        start_game_clock();
    }
    // A restored game's clock goes on from the real seconds its save kept.
    set_carried_seconds(saved_game_restoring ? restored_real_seconds() : 0);
    // The last game's record goes once this one's map, slots and the classic score screen's names are set.
    game_progressed.raise({GameProgressed::Stage::set_up});
    return 1;
}

bool ended_game_was_replay = false;

void end_game(int save_the_replay) {
    game_running = false;
    stop_game_clock();
    if (is_online_service_game()) {
        report_game_results();
    }
    game_ending.raise({GameEnding::Stage::leaving});
    game_ending.raise({GameEnding::Stage::view_freed});
    netapi_leave_game(0x40000001);
    clear_acting_player();
    ended_game_left_network.raise({});
    stop_sound_streams();
    free_trigger_lists();
    ended_game_triggers_freed.raise({});
    free_tileset();
    free_pathing_data();
    free_ai();
    stop_all_sound();
    stop_all_sfx();
    init_game_sounds(false);
    reset_input_handlers();
    free_map_strings();
    close_map_archive();
    // The object tables are rebuilt by the next set-up; only their blocks and the selections go now.
    release_thingies();
    release_bullet_table();
    free_power_grid();
    reset_selections();
    raise_game_replay_step(GameReplayStep::Stage::game_ended);
    ended_game_was_replay = replay_playing;
    if (replay_playing) {
        stop_command_playback();
        raise_game_replay_step(GameReplayStep::Stage::replay_map_done);
        replay_playing = false;
        // The viewer's pace (a watch's match speed, a fast forward) goes with its replay.
        reset_replay_pace();
    } else if (save_the_replay != 0) {
        raise_game_replay_step(GameReplayStep::Stage::own_replay_due);
    }
}
