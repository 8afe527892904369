/*
 * Turns a map into the state a new game starts from, in three steps that depend on their order.
 * load_map_for_game reads the header into the setup slots, copies these into player_slots and
 * stores the path; load_map_game_data reads the game data from that stored path;
 * create_start_units places the units and announces the view start. While a replay with its own
 * scenario data plays, both reads take that memory instead of the file. The last part moves
 * map_settings between the live dat tables and a saved game, as a fixed sequence of compressed
 * blocks.
 */
#include "map/mapload.h"

#include <cstring>
#include <vector>

#include "ai/Teams.h"
#include "base/compress.h"
#include "base/player_slot.h"
#include "map/maphdr.h"
#include "map/mapstr.h"
#include "port/base/port_cp949.h"
#include "port/svc/svc_moddata.h"
#include "port/svc/svc_modes.h"
#include "scenario/scenario_events.h"
#include "svc/svc_unit_parts.h"
#include "units/mods/ModRaces.h"
#include "units/record/UnitsDat.h"
#include "units/start/CUnitStartUnits.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

bool               map_loaded             = false;
uint16_t           current_mission_index  = 0;
const char* const* mission_map_paths      = nullptr;
int                mission_map_path_count = 0;
// The slots as the map's header gave them, after the corrections in load_map_for_game.
// reset_slot_from_map copies from here, so a change made only in player_slots is lost at the next
// reset.
PlayerSlot         setup_player_slots[kClassicPlayerSlots];
char               game_map_name[32]    = {};
const uint8_t*     replay_scenario_data = nullptr;
uint32_t           replay_scenario_size = 0;
MapPoint16         start_locations[8]   = {};
uint8_t            map_start_owners     = 0;
uint16_t           view_start_column    = 0xFFFF;
uint16_t           view_start_row       = 0xFFFF;
MapSettingsTables  map_settings         = {};

namespace {
constexpr int kExtendedSlots = kMaxPlayerSlots - kClassicPlayerSlots;
// Setup records of the slots from kClassicPlayerSlots up: entry 0 belongs to slot
// kClassicPlayerSlots.
PlayerSlot    extended_setup[kExtendedSlots];
MapPoint16    extended_starts[kMaxPlayerSlots - 8];
}  // namespace

PlayerSlot* extended_setup_slots() {
    return extended_setup;
}

PlayerSlot* reset_slot_from_map(int slot) {
    PlayerSlot& s = *get_player_slot(player_slots, slot);
    s             = slot < kClassicPlayerSlots ? setup_player_slots[slot]
                                               : extended_setup_slots()[slot - kClassicPlayerSlots];
    return &s;
}

void reset_slots_from_map() {
    const int in_use = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    for (int n = 0; n < in_use; ++n) {
        reset_slot_from_map(n);
    }
}

MapPoint16* extended_start_locations() {
    return extended_starts;
}

// The result points into current_map_path, so it changes with the next load. With whole at 0 only
// the part after the last backslash is given: maps\a.scm yields a.scm, and a path without a
// backslash comes back entire.
const char* get_map_path(int whole) {
    if (whole != 0) {
        return current_map_path;
    }
    const char* last = std::strrchr(current_map_path, '\\');
    return last != nullptr ? last + 1 : current_map_path;
}

void set_map_path(const char* path, bool keep_mission) {
    // A null path is stored as an empty one, and a path longer than the buffer is cut to fit with
    // its terminator.
    std::snprintf(current_map_path, sizeof(current_map_path), "%s", path != nullptr ? path : "");
    map_loaded = true;
    if (!keep_mission) {
        current_mission_index = 0;
    }
}

int load_map_for_game(const char* path, ScenarioHeader* header, bool keep_mission) {
    // The path is emptied before anything can fail, so after a failed load load_map_game_data
    // finds no file to read and returns 0.
    current_map_path[0] = 0;
    if (!keep_mission) {
        current_mission_index = 0;
    }
    // These clears have to come before the read: the loop further down corrects the slot records
    // that the read leaves here.
    std::memset(setup_player_slots, 0, sizeof(setup_player_slots));
    std::memset(extended_setup, 0, sizeof(extended_setup));
    clear_slot_units_removed();
    map_start_owners = 0;
    ScenarioHeader local{};
    if (header == nullptr) {
        header = &local;
    }
    std::memset(header, 0, sizeof(*header));
    int read = 0;
    // Replay memory wins over the path, which is then not opened but is still recorded by
    // set_map_path below.
    if (replay_playing && replay_scenario_data != nullptr) {
        read =
            read_scenario_from_memory(replay_scenario_data, replay_scenario_size, kReadHeader, header, false);
    } else if (path != nullptr && *path != 0) {
        read = read_scenario_header(path, header);
    }
    if (read == 0) {
        return 0;
    }
    for (int slot = kClassicPlayerSlots - 1; slot >= 0; --slot) {
        PlayerSlot& record = setup_player_slots[slot];
        record.network_id  = -1;
        record.slot_id     = slot;
        // Slots 8 and up lose whatever type, race and force the header gave them. Below 8, race 5
        // becomes 6 and the slot is marked so that its units count as removed.
        if (slot >= 8) {
            record.type = record.race = record.force = 0;
        } else if (record.race == 5) {
            record.race = 6;
            mark_slot_units_removed(slot);
        }
    }
    // Runs after the loop above, which would otherwise zero the values set here for slots 8 to 10.
    // Slot 11, and slots without an entry, keep what the earlier steps left.
    if (extended_players_enabled) {
        for (int slot = 8; slot < kMaxPlayerSlots; ++slot) {
            uint8_t bytes[4] = {};
            if (slot == 11 || !extended_slot_entry(slot, bytes)) {
                continue;
            }
            PlayerSlot& record =
                slot < kClassicPlayerSlots ? setup_player_slots[slot] : extended_setup[slot - 12];
            record.network_id = -1;
            record.slot_id    = slot;
            record.type       = bytes[0];
            record.race       = bytes[1] == 5 ? 6 : bytes[1];
            record.force      = bytes[2];
        }
    }
    // Comes before the event, whose listeners are promised player slots already set from the
    // header.
    reset_slots_from_map();
    map_forces_read.raise({header->forces});
    set_map_path(path != nullptr ? path : "", keep_mission);
    const char* name = header->name_string != 0 ? get_map_string(header->name_string) : "";
    // A long title is cut at the end of its last whole character: a Korean map's pair or a UTF-8 character
    // split at byte 31 would show as a stray letter.
    const char*  text   = name != nullptr ? name : "";
    const size_t length = std::strlen(text);
    // Up to 31 bytes are copied whole. For a title of 40 bytes the cut is sought at byte 31, which
    // leaves index 31 for the terminator; if a character straddles that point, the copy ends
    // before it.
    const char*  end    = length < sizeof(game_map_name) ? text + length
                                                         : text_cut_point(text, text + sizeof(game_map_name) - 1);
    std::memcpy(game_map_name, text, static_cast<size_t>(end - text));
    game_map_name[end - text] = '\0';
    return 1;
}

// The number passed in is ignored: current_mission_index chooses the map. It is passed on with
// keep_mission set, because load_map_for_game would otherwise reset the index to 0.
int load_map_by_index(int, ScenarioHeader* header) {
    if (mission_map_paths == nullptr || current_mission_index >= mission_map_path_count) {
        return 0;
    }
    return load_map_for_game(mission_map_paths[current_mission_index], header, true);
}

// The parameter map_settings hides the global table of the same name here and in
// create_start_units; in both it is only a flag handed on.
int load_map_game_data(bool map_settings) {
    // Each map sets its own view start; one without the viewer's start location must not keep the last map's.
    view_start_column = 0xFFFF;
    view_start_row    = 0xFFFF;
    if (replay_playing && replay_scenario_data != nullptr) {
        return read_scenario_from_memory(replay_scenario_data, replay_scenario_size, kReadGameData, nullptr,
                                         map_settings);
    }
    if (current_map_path[0] == 0) {
        return 0;
    }
    return read_scenario_game_data(current_map_path, map_settings);
}

void create_start_units(bool map_settings) {
    // A restored game gets neither start units nor the view start event from here.
    if (saved_game_restoring) {
        return;
    }
    remove_race_without_units();
    reset_mod_tech_state();
    if (is_team_game()) {
        place_team_start_units(team_start_layout());
    } else {
        place_start_units(map_settings);
    }
    map_view_start_chosen.raise({view_start_column, view_start_row});
}

namespace {

// One stretch of map_settings as it is stored in a save. The data pointer refers to the global
// table, so a block owns nothing.
struct SettingsBlock {
    void*    data;
    uint32_t size;
    uint32_t old_size;  // saves of layout version 2 or lower
};

std::vector<SettingsBlock> settings_blocks() {
    MapSettingsTables&         t      = map_settings;
    // This order is the save format. Saving and loading both walk the list, and nothing in the
    // file names a block here, so moving or inserting an entry makes existing saves load into the
    // wrong tables.
    std::vector<SettingsBlock> blocks = {
        {t.hit_points, sizeof(t.hit_points), sizeof(t.hit_points)},
        {t.shields, sizeof(t.shields), sizeof(t.shields)},
        {t.armor, sizeof(t.armor), sizeof(t.armor)},
        {t.build_time, sizeof(t.build_time), sizeof(t.build_time)},
        {t.minerals, sizeof(t.minerals), sizeof(t.minerals)},
        {t.gas, sizeof(t.gas), sizeof(t.gas)},
        {t.name_string, sizeof(t.name_string), sizeof(t.name_string)},
        {t.weapon_damage, sizeof(t.weapon_damage), 200},
        {t.weapon_bonus, sizeof(t.weapon_bonus), 200},
    };
    // Old saves held 92 bytes for an upgrade column, which is 46 two-byte values, and 48 bytes for
    // a tech column, which is 24.
    for (auto& column : t.upgrade_costs) {
        blocks.push_back({column, sizeof(column), 92});
    }
    for (auto& column : t.tech_costs) {
        blocks.push_back({column, sizeof(column), 48});
    }
    return blocks;
}

}  // namespace

void capture_map_settings() {
    MapSettingsTables& t = map_settings;
    for (int type = 0; type < 228; ++type) {
        // The dat column is signed and the table unsigned; apply_map_settings casts back, so a
        // value of -1 travels as 0xFFFFFFFF and returns as -1.
        t.hit_points[type]  = static_cast<uint32_t>(units_dat.hit_points[type]);
        t.shields[type]     = units_dat.shields[type];
        t.armor[type]       = units_dat.armor[type];
        t.build_time[type]  = units_dat.build_time[type];
        t.minerals[type]    = units_dat.minerals[type];
        t.gas[type]         = units_dat.gas[type];
        t.name_string[type] = units_dat.map_string[type];
    }
    for (int weapon = 0; weapon < 130; ++weapon) {
        t.weapon_damage[weapon] = weapons_dat.damage[weapon];
        t.weapon_bonus[weapon]  = weapons_dat.damage_bonus[weapon];
    }
    // The column order must match the one in apply_map_settings. If only one of them changed, a
    // mineral base could come back as a mineral factor.
    uint16_t* upgrade_columns[6] = {upgrades_dat.mineral_base, upgrades_dat.mineral_factor,
                                    upgrades_dat.gas_base,     upgrades_dat.gas_factor,
                                    upgrades_dat.time_base,    upgrades_dat.time_factor};
    uint16_t* tech_columns[4]    = {tech_dat.minerals, tech_dat.gas, tech_dat.research_time, tech_dat.energy};
    for (int column = 0; column < 6; ++column) {
        std::memcpy(t.upgrade_costs[column], upgrade_columns[column], sizeof(t.upgrade_costs[column]));
    }
    for (int column = 0; column < 4; ++column) {
        std::memcpy(t.tech_costs[column], tech_columns[column], sizeof(t.tech_costs[column]));
    }
}

void apply_map_settings() {
    const MapSettingsTables& t = map_settings;
    for (int type = 0; type < 228; ++type) {
        units_dat.hit_points[type] = static_cast<int32_t>(t.hit_points[type]);
        units_dat.shields[type]    = t.shields[type];
        units_dat.armor[type]      = t.armor[type];
        units_dat.build_time[type] = t.build_time[type];
        units_dat.minerals[type]   = t.minerals[type];
        units_dat.gas[type]        = t.gas[type];
        units_dat.map_string[type] = t.name_string[type];
    }
    for (int weapon = 0; weapon < 130; ++weapon) {
        weapons_dat.damage[weapon]       = t.weapon_damage[weapon];
        weapons_dat.damage_bonus[weapon] = t.weapon_bonus[weapon];
    }
    uint16_t* upgrade_columns[6] = {upgrades_dat.mineral_base, upgrades_dat.mineral_factor,
                                    upgrades_dat.gas_base,     upgrades_dat.gas_factor,
                                    upgrades_dat.time_base,    upgrades_dat.time_factor};
    uint16_t* tech_columns[4]    = {tech_dat.minerals, tech_dat.gas, tech_dat.research_time, tech_dat.energy};
    for (int column = 0; column < 6; ++column) {
        std::memcpy(upgrade_columns[column], t.upgrade_costs[column], sizeof(t.upgrade_costs[column]));
    }
    for (int column = 0; column < 4; ++column) {
        std::memcpy(tech_columns[column], t.tech_costs[column], sizeof(t.tech_costs[column]));
    }
}

int save_map_settings_tables(FILE* file) {
    // Takes the live values first, so the save holds the tables as they are now and not as they
    // were at the last capture.
    capture_map_settings();
    for (const SettingsBlock& block : settings_blocks()) {
        if (write_compressed_block(block.data, block.size, file) == 0) {
            return 0;
        }
    }
    return 1;
}

int load_map_settings_tables(FILE* file, uint32_t version) {
    for (const SettingsBlock& block : settings_blocks()) {
        uint32_t size = version <= 2 ? block.old_size : block.size;
        // An old save fills only the front of some blocks: 200 bytes of weapon_damage, for
        // example. Clearing the whole block first makes the rest zero instead of values from an
        // earlier game.
        std::memset(block.data, 0, block.size);
        if (read_compressed_block(block.data, size, file) == 0) {
            return 0;
        }
    }
    // Reached only when all blocks were read, so a failed load changes map_settings but leaves the
    // live dat tables alone.
    apply_map_settings();
    return 1;
}
