// The handlers of the scenario's sections: each checks its section's size, copies the body with
// read_section_body (which refuses a body past the file's end) and writes the engine's tables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "ai/AiTowns.h"
#include "base/map_colour_events.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "map/CreepRecede.h"
#include "map/Gamemap.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "map/terrain_view.h"
#include "motion/CThingy.h"
#include "pathing/PathingData.h"
#include "platform/little_endian.h"
#include "port/base/port_error.h"
#include "port/data/port_mutator_game.h"
#include "port/svc/svc_modes.h"
#include "scenario/scenario_events.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitQueries.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitHarvest.h"
#include "units/orders/CUnitDoodads.h"
#include "units/orders/CUnitStep.h"
#include "units/races/CUnitAurelic.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/start/CUnitMapStates.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

using plat::read_le16;
using plat::read_le32;

namespace {

constexpr uint32_t kInvalidParameter  = 87;
constexpr int      kStartLocationType = 214;
// Records of this type that carry a nonzero linked serial are collected in read_map_units and
// joined in pairs by link_tunnel_pair once the whole section has been read.
constexpr int      kTunnelType        = 134;
// One trigger of the TRIG and MBRF sections.
constexpr uint32_t kTriggerRecordBytes = 2400;

// The body copied out of the file; empty with false when it runs past the end.
bool copy_body(const ScenarioSectionRef* section, std::vector<uint8_t>* body) {
    // The pointer order is tested first because a body beyond the end would give a negative
    // difference, which the cast would turn into a huge allowance. Comparing the size with the
    // remaining bytes also avoids adding it to a pointer.
    if (section->body > section->end || section->size > static_cast<uint64_t>(section->end - section->body)) {
        return false;
    }
    body->resize(section->size);
    // An empty section succeeds without a read, since the data pointer of an empty vector may be
    // null.
    return section->size == 0 || read_section_body(section, body->data()) != 0;
}

// Two ranges pass: the classic types, and types from 256 up to the current type count. The gap
// from kClassicUnitTypes to 255 is refused even when the count reaches past it. Negative numbers
// pass this test, so create_map_unit refuses them itself before using the type as an index.
bool unit_type_accepted(int type) {
    return !(type >= kClassicUnitTypes && type <= 255) && type < unit_type_count();
}

}  // namespace

// --- terrain -----------------------------------------------------------------------------------------------

namespace {

// Kept at file scope because set_map_terrain is given its address, which has to outlive the call.
MapTerrain published_terrain;

// The bottom rows: the whole bottom row and the 5 tiles at each end of the two bottom rows are kept from
// creep and from ground units (the console covers them). Narrow and one-row maps clamp to their own tiles.
void mark_bottom_edge() {
    int width  = map_size.width_tiles;
    int height = map_size.height_tiles;
    // A one-row map starts at row 0, where that row is also the bottom one. On a map 64 tiles wide
    // the row above the bottom gets columns 0 to 4 and 59 to 63; at 10 tiles or fewer the two ends
    // meet and the whole row is marked.
    for (int row = height >= 2 ? height - 2 : 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            bool bottom = row == height - 1;
            bool end    = column < 5 || column >= width - 5;
            if (bottom || end) {
                uint32_t& flags = map_tile_flags[static_cast<size_t>(row) * width + column];
                flags           = (flags & ~0x20410000u) | kTileEdgeBlocked;
            }
        }
    }
    // The flags were written straight into the grid, so the change has to be reported here, as the
    // other direct writers of the map grids do.
    note_map_grid_rewritten(kMapGridFlags);
}

}  // namespace

// The record holds raw pointers into the tile grids and the tileset, along with the current map
// size. It must be published again whenever those containers are resized or replaced, or the
// pointers go stale.
void publish_map_terrain() {
    published_terrain = {map_size.width_tiles,     map_size.height_tiles,         map_tile_flags.data(),
                         map_megatile_grid.data(), tileset.minitile_flags.data(), tileset.megatile_count};
    set_map_terrain(&published_terrain);
}

// Handlers return 1 when the section was taken and 0 when it was refused. This one depends on the
// map size being set and the tileset being loaded, because both are used to turn the tile words
// into flags and regions.
int read_map_tiles(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint64_t tiles = uint64_t{map_size.width_tiles} * map_size.height_tiles;
    // The limit is in bytes, two for each tile. Maps of up to 65536 tiles share a limit of 131072,
    // so a 64 by 64 map may still carry a section sized for 256 by 256; a larger map gets exactly
    // its own tile count times two.
    uint64_t limit = tiles <= 65536 ? 131072 : tiles * 2;
    // The last test makes sure the grid can hold the largest section the limit admits, because the
    // body is read directly into it without an intermediate copy.
    if (tiles == 0 || size > limit || !tileset_loaded || map_tile_grid.size() * 2 < limit) {
        return 0;
    }
    if (section->body > section->end || size > static_cast<uint64_t>(section->end - section->body)) {
        return 0;
    }
    // Clearing first means a section shorter than the grid leaves zeros in the tail instead of
    // tiles from the previous map.
    std::fill(map_tile_grid.begin(), map_tile_grid.end(), 0);
    note_map_grid_rewritten(kMapGridTiles);
    if (read_section_body(section, map_tile_grid.data()) == 0) {
        return 0;
    }
    // The grid holds the file's little-endian words; on a big-endian host they would need turning here.
    if (!set_up_map_tiles()) {
        return 0;
    }
    // The order matters: the edge marks are laid over the flags once the tiles have been set up,
    // and the regions are built last so that they are made from the finished, published terrain.
    mark_bottom_edge();
    publish_map_terrain();
    return build_map_regions() ? 1 : 0;
}

int read_map_mask(const ScenarioSectionRef* section, uint32_t size, void*) {
    std::vector<uint8_t> body;
    if (!copy_body(section, &body)) {
        return 0;
    }
    // The count is bounded by the section, by kMapTilesMax and by the flag grid, so a short
    // section leaves the remaining tiles as they were and a long one is cut off.
    size_t count = std::min<size_t>(size, std::min<size_t>(kMapTilesMax, map_tile_flags.size()));
    for (size_t i = 0; i < count; ++i) {
        // Multiplying by 257 repeats the byte in both halves of the low word: 0xFE becomes 0xFEFE.
        // The upper 16 bits hold the terrain flags and are kept.
        map_tile_flags[i] = (map_tile_flags[i] & 0xFFFF0000u) | (uint32_t{body[i]} * 257u);
    }
    note_map_grid_rewritten(kMapGridFlags);
    return 1;
}

// --- sprites and units -------------------------------------------------------------------------------------

CUnit* create_map_unit(int unit_type, int32_t x, int32_t y, int owner) {
    if (!unit_type_accepted(unit_type) || unit_type < 0) {
        return nullptr;
    }
    // Types carrying this editor flag are created only when expansion mode is on; otherwise the
    // record is dropped without an error report.
    if ((units_dat.editor_flags[unit_type] & 0x200) != 0 && expansion_mode == 0) {
        return nullptr;
    }
    CUnit* unit = create_unit_with_subunit(unit_type, x, y, owner);
    if (unit == nullptr) {
        report_unit_error(owner);
        return nullptr;
    }
    // Creep is spread before the unit is finished and placed, both for buildings that produce it
    // and for those that need it beneath them.
    if (building_spreads_creep(unit_type, 1) ||
        (unit_type_special_flags(unit_type) & kTypeRequiresCreep) != 0) {
        spread_creep_for_building(unit);
    }
    // A nonzero result means the unit stands on the map, and only then is it handed to the AI. A
    // refused unit must not reach the AI, because it is removed just below.
    if (finish_and_place_unit(unit) != 0) {
        ai_take_placed_unit(unit);
        return unit;
    }
    show_site_refused(unit_type, x, y);
    remove_unit_silently(unit);
    return nullptr;
}

// Each bit of valid_fields enables one value, and a clear bit leaves what creation gave the unit.
// The states at the end have a mask of their own, state_allowed, and don't depend on valid_fields.
void apply_map_unit_properties(CUnit* unit, const MapUnitProperties& properties) {
    if (unit == nullptr) {
        return;
    }
    // Percentages above 100 come only from damaged maps; a unit never starts above its maximum.
    int32_t hit_percent    = std::min<int32_t>(properties.hit_points_percent, 100);
    int32_t shield_percent = std::min<int32_t>(properties.shields_percent, 100);
    int32_t energy_percent = std::min<int32_t>(properties.energy_percent, 100);
    int     type           = unit->unit_type;
    if (properties.valid_fields & 0x2) {
        // The product is formed in 64 bits because hit points are multiplied by up to 100 before
        // the division. A maximum of 10240 at 50 percent gives 5120, and 0 percent gives 1, so the
        // unit isn't created with no hit points.
        int64_t value    = int64_t{unit_max_hit_points(unit)} * hit_percent / 100;
        unit->hit_points = static_cast<int32_t>(std::max<int64_t>(value, 1));
    }
    if (properties.valid_fields & 0x4) {
        int32_t maximum = unit_max_shields(unit);
        // The maximum is in whole points while the field stores 256ths: a maximum of 60 at 50
        // percent gives 30 points, stored as 7680.
        unit->shields   = std::min(maximum, maximum * shield_percent / 100) * 256;
    }
    if (properties.valid_fields & 0x8) {
        // Energy is the reverse of shields: the maximum comes in 256ths and is reduced to whole
        // points first. A maximum of 51200 is 200 points, 50 percent is 100, and 25600 is stored.
        // Holding the points to one byte lets the shifted value fit the 16-bit field.
        int32_t maximum = unit_max_energy(unit) >> 8;
        int32_t value   = std::min(maximum, (maximum * energy_percent / 100) & 0xFF);
        unit->energy    = static_cast<uint16_t>(value << 8);
    }
    if ((properties.valid_fields & 0x10) && (unit_type_special_flags(type) & kTypeResourceContainer)) {
        // A placed field holds what the map gives it, as the mutators scale a new field's amount.
        unit->variant2.resource.resource_amount =
            game_mutators_on() ? mutator_resource_amount(properties.resources, !(type >= 176 && type <= 178))
                               : static_cast<uint16_t>(properties.resources);
        // For these types the look is updated after the amount has been stored, since the new
        // amount is what it should reflect.
        if (type >= 176 && type <= 178) {
            update_resource_look(unit);
        }
    }
    if (properties.valid_fields & 0x20) {
        add_map_hangar_children(unit, properties.hangar_count & 0xFF);
    }
    // A state is applied only if it is set in both words. With 0x13 allowed and 0x12 requested the
    // result is 0x12: the low four bits pass 2 to apply_map_unit_states, and bit 0x10 sets the
    // status flag separately.
    uint16_t states = properties.state_allowed & properties.states;
    apply_map_unit_states(unit, states & 0xF);
    if (states & 0x10) {
        unit->status |= 0x4000000;
    }
}

void refresh_map_units() {
    for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        update_unit_sight_state(unit);
    }
}

// Joins units whose records name each other's serial; a link given on one side is enough. Each
// entry enters at most one pair, and with duplicate serials the earliest unpaired match in file
// order wins. For serials 5 linked to 7, 9 linked to 4 and 7 linked to 5, the first and third are
// paired and the second is left alone. Entries must have a valid unit, as the callback receives
// both pointers.
void pair_map_unit_links(const MapUnitLink* links, size_t count, void (*pair)(CUnit* a, CUnit* b)) {
    std::vector<bool> paired(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (paired[i]) {
            continue;
        }
        for (size_t j = i + 1; j < count; ++j) {
            if (paired[j]) {
                continue;
            }
            // Zero means no link, so it is excluded before the comparison; otherwise an unlinked
            // record would match a unit whose serial is 0.
            if ((links[i].linked_serial != 0 && links[i].linked_serial == links[j].serial) ||
                (links[j].linked_serial != 0 && links[j].linked_serial == links[i].serial)) {
                paired[i] = paired[j] = true;
                pair(links[i].unit, links[j].unit);
                break;
            }
        }
    }
}

int read_map_sprites(const ScenarioSectionRef* section, uint32_t size, void*) {
    std::vector<uint8_t> body;
    // A size that isn't a whole number of 10-byte records refuses the section before anything is
    // created.
    if (size % 10 != 0 || !copy_body(section, &body)) {
        return 0;
    }
    for (size_t at = 0; at + 10 <= body.size(); at += 10) {
        const uint8_t* record = &body[at];
        int            number = read_le16(record);
        // Sprite coordinates are sign-extended, so 0xFFF0 is read as -16; read_map_units takes its
        // coordinates as unsigned.
        int32_t        x      = static_cast<int16_t>(read_le16(record + 2));
        int32_t        y      = static_cast<int16_t>(read_le16(record + 4));
        int            owner  = record[6];
        uint16_t       flags  = read_le16(record + 8);
        if (number >= 205 && number <= 208 && (flags & 0x1000) == 0) {
            // The owner is replaced before the range check below, so such a record is kept
            // whatever owner byte the file holds.
            owner = 11;
        }
        // An owner outside the player table would index the per-player tables of whatever draws the sprite.
        if (owner >= kClassicPlayerSlots && !(extended_players_enabled && owner < kMaxPlayerSlots)) {
            continue;
        }
        // Flag 0x1000 selects a plain sprite, made in every kind of game. Without it the number is
        // a unit type, and the unit is created only if the game keeps the map's settings or the
        // owner is 11.
        if (flags & 0x1000) {
            create_thingy(number, x, y, owner);
            continue;
        }
        if (game_data_keeps_map_settings() || owner == 11) {
            CUnit* unit = create_map_unit(number, x, y, owner);
            if (unit != nullptr && (flags & 0x8000)) {
                disable_doodad_now(unit);
            }
        }
    }
    return 1;
}

namespace {

// Names the units that read_map_units still places when a start units choice is in force: the
// listed types, and only when they belong to owner 11.
bool is_placed_without_start_units(int type, int owner) {
    if (owner != 11) {
        return false;
    }
    return (type >= 176 && type <= 178) || type == 188 || type == 89 || type == 90 ||
           (type >= 93 && type <= 96);
}

bool viewer_start(int owner) {
    if (replay_playing) {
        // In a replay the view goes to the first start location read while it is still unset.
        // set_view_start_from then stores real coordinates, which makes this false for the records
        // that follow. Outside a replay only the local player's start location counts.
        return view_start_column == 0xFFFF || view_start_row == 0xFFFF;
    }
    return owner == local_player_slot;
}

void link_tunnel_pair(CUnit* a, CUnit* b) {
    a->variant2.link.linked = b;
    b->variant2.link.linked = a;
}

void link_addon_pair(CUnit* a, CUnit* b) {
    // The pair arrives in file order, so the add-on may be either one. If a isn't an add-on, b is
    // taken as the candidate and checked below; when neither is one, nothing is attached.
    CUnit* addon    = (unit_type_special_flags(a->unit_type) & kTypeAddon) ? a : b;
    CUnit* building = addon == a ? b : a;
    if ((unit_type_special_flags(addon->unit_type) & kTypeAddon) != 0) {
        unit_attach_addon(building, addon);
    }
}

}  // namespace

// Turns a pixel position into the view's top left tile. Half the screen width is taken off the
// column and 6 rows off the row, both held at 0 at the map's edge. With x 2048, y 1000 and a width
// of 640 this gives column 64 - 10 = 54 and row 31 - 6 = 25.
void set_view_start_from(int32_t x, int32_t y, int32_t screen_width) {
    int32_t column    = x / 32 - screen_width / 64;
    view_start_column = static_cast<uint16_t>(column < 0 ? 0 : column);
    view_start_row    = static_cast<uint16_t>(y < 192 ? 0 : y / 32 - 6);
}

int read_map_units(const ScenarioSectionRef* section, uint32_t size, void*) {
    // The size is reported before it is checked, so this call is made for a refused section as
    // well.
    count_placed_units(nullptr, size);
    std::vector<uint8_t> body;
    if (size % 36 != 0 || !copy_body(section, &body)) {
        return 0;
    }
    // A map may hold more than one UNIT section: each adds its start locations to those read before it.
    MapPoint16 starts[kMaxPlayerSlots] = {};
    std::copy(std::begin(start_locations), std::end(start_locations), starts);
    std::copy(extended_start_locations(), extended_start_locations() + (kMaxPlayerSlots - 8), starts + 8);
    // Linked units are collected and paired after the loop because a record may name a unit that
    // comes later. The lists live for one call, so links join units of the same section only.
    std::vector<MapUnitLink> tunnels, addons;
    bool                     extended    = extended_players_enabled;
    // Owners below this limit must have a player slot of an accepted type. In a classic game
    // owners 8 to 11 skip that test; in an extended game only owner 11 does.
    int                      owner_limit = extended ? kMaxPlayerSlots : 8;
    for (size_t at = 0; at + 36 <= body.size(); at += 36) {
        const uint8_t* record = &body[at];
        uint32_t       serial = read_le32(record);
        int32_t        x      = read_le16(record + 4);
        int32_t        y      = read_le16(record + 6);
        int            type   = read_le16(record + 8);
        int            owner  = record[16];
        uint32_t       linked = read_le32(record + 32);
        if (!unit_type_accepted(type)) {
            continue;
        }
        if (type == kStartLocationType) {
            // A start location is a position and creates no unit. It is kept before the slot
            // checks, so a player whose units are skipped still gets one; a later record for the
            // same owner replaces the earlier.
            if (owner < kMaxPlayerSlots) {
                starts[owner] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
                if (viewer_start(owner)) {
                    set_view_start_from(x, y, terrain_view_record.run_screen_width);
                }
            }
            continue;
        }
        // Owners outside the player table are refused here rather than handed to the unit table.
        if (owner >= kClassicPlayerSlots && !(extended && owner < kMaxPlayerSlots)) {
            continue;
        }
        if (owner < owner_limit && owner != 11) {
            const PlayerSlot* slot = get_player_slot(player_slots, owner);
            if (slot == nullptr) {
                continue;
            }
            uint8_t kind = slot->type;
            if (!(kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 7)) {
                continue;
            }
        }
        // With a start units choice in force the map's own units are left out, apart from those
        // is_placed_without_start_units names.
        if (game_start_units_choice != 0 && !is_placed_without_start_units(type, owner)) {
            continue;
        }
        // For a slot whose units are removed, types with group flag 0x80 are still placed.
        if (game_data_keeps_map_settings() && slot_units_removed(owner) &&
            (units_dat.group_flags[type] & 0x80) == 0) {
            continue;
        }
        CUnit* unit = create_map_unit(type, x, y, owner);
        if (unit == nullptr) {
            continue;
        }
        // The values are given by position, so their order must follow the member order of
        // MapUnitProperties. Changing either one alone would put file fields into the wrong
        // members.
        MapUnitProperties properties{read_le16(record + 12),
                                     read_le16(record + 14),
                                     record[17],
                                     record[18],
                                     record[19],
                                     read_le32(record + 20),
                                     read_le16(record + 24),
                                     read_le16(record + 26)};
        apply_map_unit_properties(unit, properties);
        if (linked != 0 && type == kTunnelType) {
            tunnels.push_back({serial, linked, unit});
        } else if (linked != 0 && unit_race(unit) == 1 && (unit->status & 0x2) != 0) {
            addons.push_back({serial, linked, unit});
        }
    }
    for (int player = 0; player < 8; ++player) {
        start_locations[player] = starts[player];
    }
    // Starts of slots 8 and above are written back only in an extended game; in a classic one they
    // are read and then dropped.
    if (extended) {
        MapPoint16* more = extended_start_locations();
        for (int player = 8; player < kMaxPlayerSlots; ++player) {
            more[player - 8] = starts[player];
        }
    }
    // Pairing comes before the refresh, so sight states and power are brought up to date with the
    // links in place.
    pair_map_unit_links(tunnels.data(), tunnels.size(), link_tunnel_pair);
    pair_map_unit_links(addons.data(), addons.size(), link_addon_pair);
    refresh_map_units();
    mark_power_dirty();
    return 1;
}

// --- trigger tables, triggers and colours ----------------------------------------------------------------

int read_map_unit_properties(const ScenarioSectionRef* section, uint32_t size, void*) {
    // The body goes straight into the engine's table, so the exact size is what keeps the read
    // inside it. The location handlers below rely on the same check.
    if (size != kUnitPropertyRecords * 20) {
        return 0;
    }
    return read_section_body(section, get_unit_properties_table());
}

// The short form fills the first 64 records, 1280 bytes, of the table that read_map_locations_255
// fills completely; this handler leaves the later records as they are.
int read_map_locations_64(const ScenarioSectionRef* section, uint32_t size, void*) {
    if (size != 64 * 20) {
        return 0;
    }
    return read_section_body(section, get_locations_table());
}

int read_map_locations_255(const ScenarioSectionRef* section, uint32_t size, void*) {
    if (size != kLocationRecords * 20) {
        return 0;
    }
    return read_section_body(section, get_locations_table());
}

int read_map_triggers(const ScenarioSectionRef* section, uint32_t size, void*) {
    std::vector<uint8_t> body;
    if (size % kTriggerRecordBytes != 0 || !copy_body(section, &body)) {
        return 0;
    }
    // The event carries a pointer into the local copy, which is freed on return, so listeners must
    // take what they need during the call. An empty section is accepted and raises the event with
    // size 0.
    map_triggers_read.raise({body.data(), static_cast<uint32_t>(body.size())});
    return 1;
}

int read_map_vqte(const ScenarioSectionRef* section, uint32_t /*size*/, void*) {
    std::vector<uint8_t> body;
    if (!copy_body(section, &body)) {
        return 0;
    }
    // {u32 version 1, u32 n, n u64 slot masks}; any other form is refused.
    if (body.size() < 8) {
        return 0;
    }
    uint32_t version = 0;
    uint32_t count   = 0;
    std::memcpy(&version, body.data(), 4);
    std::memcpy(&count, body.data() + 4, 4);
    // 64-bit arithmetic: a count near 2^29 would wrap a 32-bit size check.
    if (version != 1 || static_cast<uint64_t>(count) * 8 + 8 != body.size()) {
        return 0;
    }
    map_extended_trigger_masks_read.raise({body.data() + 8, count});
    return 1;
}

int read_map_briefing(const ScenarioSectionRef* section, uint32_t size, void*) {
    std::vector<uint8_t> body;
    if (size % kTriggerRecordBytes != 0 || !copy_body(section, &body)) {
        return 0;
    }
    // Unlike the trigger event this one passes a record count and the record size: 4800 bytes
    // arrive as 2 records of 2400. The data is again valid only during the call.
    map_briefing_read.raise({body.data(), body.size() / kTriggerRecordBytes, kTriggerRecordBytes});
    return 1;
}

int read_map_colours(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint8_t body[8];
    if (size != 8 || read_section_body(section, body) == 0) {
        return 0;
    }
    // The colours are applied before the event is raised, so listeners run with the new colours in
    // force. The event holds its own copy of the 8 bytes.
    apply_map_player_colours(body, 8);
    MapColoursRead read;
    std::copy(body, body + 8, read.colours.begin());
    map_colours_read.raise(read);
    return 1;
}

int read_map_custom_colours(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint8_t body[32];
    if (size != 32) {
        // Another size isn't an error here: the section is ignored and reported as taken, so
        // loading goes on without custom colours. Only a failed read returns 0.
        return 1;
    }
    if (read_section_body(section, body) == 0) {
        return 0;
    }
    map_colour_reading.raise({MapColourReading::Stage::custom_section_read, body});
    return 1;
}

// --- settings sections -------------------------------------------------------------------------------------

namespace {

// The common gate: only a game that takes its rules from the map reads them, and only at their exact size.
bool settings_body(const ScenarioSectionRef* section, uint32_t size, uint32_t exact, bool sets_error,
                   std::vector<uint8_t>* body) {
    if (!game_data_keeps_map_settings() || size != exact || !copy_body(section, body)) {
        if (sets_error) {
            kovel_set_last_error(kInvalidParameter);
        }
        return false;
    }
    return true;
}

// Per-player value: the player's own when its uses-global byte is 0, else the global one.
uint8_t player_value(const uint8_t* own, const uint8_t* global, const uint8_t* uses_global, int player,
                     int count, int index) {
    // Own values lie in rows of count entries, one row for each player: with a count of 46, player
    // 2 and index 5 read entry 97. The global table is a single row, so it takes the index alone.
    return uses_global[player * count + index] == 0 ? own[player * count + index] : global[index];
}

// The body is a run of parallel arrays, one entry for each type, followed by weapon damage and
// then weapon bonuses. The weapons argument is the length of those last two arrays: 3648 + 4 * 100
// = 4048 bytes, or 3648 + 4 * 130 = 4168.
int unit_settings(const ScenarioSectionRef* section, uint32_t size, uint32_t exact, int weapons) {
    std::vector<uint8_t> body;
    if (!settings_body(section, size, exact, true, &body)) {
        return 0;
    }
    const uint8_t* b = body.data();
    capture_map_settings();
    for (int type = 0; type < kClassicUnitTypes; ++type) {
        // The first array marks types that use the defaults; for a nonzero byte the type's values
        // in the file are ignored, its weapons included.
        if (b[type] != 0) {
            continue;
        }
        map_settings.hit_points[type]  = read_le32(b + 228 + 4 * type);
        map_settings.shields[type]     = read_le16(b + 1140 + 2 * type);
        map_settings.armor[type]       = b[1596 + type];
        map_settings.build_time[type]  = read_le16(b + 1824 + 2 * type);
        map_settings.minerals[type]    = read_le16(b + 2280 + 2 * type);
        map_settings.gas[type]         = read_le16(b + 2736 + 2 * type);
        map_settings.name_string[type] = read_le16(b + 3192 + 2 * type);
        int subunit                    = units_dat.subunit[type];
        // A type with a valid subunit takes its weapons from the subunit, since that is the part
        // that carries them. kClassicUnitTypes in the subunit table means there is none.
        int armed = subunit != kClassicUnitTypes && unit_type_is_valid(subunit) ? subunit : type;
        for (int weapon : {int{units_dat.ground_weapon[armed]}, int{units_dat.air_weapon[armed]}}) {
            // The bound drops weapon numbers outside the section's arrays, which would read past
            // them. Types that share a weapon write the same entry, so the last such type in order
            // decides its values.
            if (weapon >= 0 && weapon < weapons) {
                map_settings.weapon_damage[weapon] = read_le16(b + 3648 + 2 * weapon);
                // The bonuses start after all the damage words: with 130 weapons, weapon 10 has
                // its damage at 3668 and its bonus at 3928.
                map_settings.weapon_bonus[weapon]  = read_le16(b + 3648 + 2 * weapons + 2 * weapon);
            }
        }
    }
    apply_map_settings();
    return 1;
}

// The cost words start at first, which can differ from count: 61 flag bytes are followed by one
// more byte, so the words begin at 62 and the size is 62 + 6 * 2 * 61 = 794.
int upgrade_settings(const ScenarioSectionRef* section, uint32_t size, uint32_t exact, int count, int first) {
    std::vector<uint8_t> body;
    if (!settings_body(section, size, exact, true, &body)) {
        return 0;
    }
    capture_map_settings();
    for (int upgrade = 0; upgrade < count; ++upgrade) {
        if (body[upgrade] != 0) {
            continue;
        }
        for (int column = 0; column < 6; ++column) {
            // Costs are stored column by column. With 46 upgrades, column 2 of upgrade 5 is at 46
            // + 2 * (2 * 46 + 5) = 240.
            map_settings.upgrade_costs[column][upgrade] =
                read_le16(&body[first + 2 * (column * count + upgrade)]);
        }
    }
    apply_map_settings();
    return 1;
}

int tech_settings(const ScenarioSectionRef* section, uint32_t size, uint32_t exact, int count) {
    std::vector<uint8_t> body;
    if (!settings_body(section, size, exact, true, &body)) {
        return 0;
    }
    capture_map_settings();
    for (int tech = 0; tech < count; ++tech) {
        if (body[tech] != 0) {
            continue;
        }
        for (int column = 0; column < 4; ++column) {
            // Here the words follow the flag bytes directly, so count serves as the offset too:
            // with 24 techs, column 1 of tech 3 is at 24 + 2 * 27 = 78.
            map_settings.tech_costs[column][tech] = read_le16(&body[count + 2 * (column * count + tech)]);
        }
    }
    apply_map_settings();
    return 1;
}

// The per-player tables of players 0..11, then (in an extended game) 12..64 from the global values.
int players_written() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

// The section is five tables in a row: 12 player rows of maximums, 12 of starting levels, one
// global row of each, and 12 rows of uses-global bytes. That is 38 * count bytes, so 46 upgrades
// need 1748 and 61 need 2318.
int upgrade_levels(const ScenarioSectionRef* section, uint32_t size, uint32_t exact, int count) {
    std::vector<uint8_t> body;
    if (!settings_body(section, size, exact, true, &body)) {
        return 0;
    }
    const uint8_t* maximum        = body.data();
    const uint8_t* starting       = maximum + 12 * count;
    const uint8_t* global_maximum = starting + 12 * count;
    const uint8_t* global_start   = global_maximum + count;
    const uint8_t* uses_global    = global_start + count;
    for (int player = 0; player < players_written(); ++player) {
        for (int upgrade = 0; upgrade < count; ++upgrade) {
            // The file has rows for 12 players only. For a higher slot the row arithmetic of
            // player_value would run into the following tables, so the global value is taken
            // directly.
            bool classic = player < kClassicPlayerSlots;
            set_upgrade_max(player, upgrade,
                            classic
                                ? player_value(maximum, global_maximum, uses_global, player, count, upgrade)
                                : global_maximum[upgrade]);
            set_upgrade_level(player, upgrade,
                              classic
                                  ? player_value(starting, global_start, uses_global, player, count, upgrade)
                                  : global_start[upgrade]);
        }
    }
    return 1;
}

// Laid out like the upgrade levels, with availability and researched state in place of maximum and
// starting level: 38 * 24 = 912 bytes, or 38 * 44 = 1672.
int tech_state(const ScenarioSectionRef* section, uint32_t size, uint32_t exact, int count) {
    std::vector<uint8_t> body;
    if (!settings_body(section, size, exact, true, &body)) {
        return 0;
    }
    const uint8_t* available         = body.data();
    const uint8_t* researched        = available + 12 * count;
    const uint8_t* global_available  = researched + 12 * count;
    const uint8_t* global_researched = global_available + count;
    const uint8_t* uses_global       = global_researched + count;
    for (int player = 0; player < players_written(); ++player) {
        for (int tech = 0; tech < count; ++tech) {
            bool classic = player < kClassicPlayerSlots;
            set_tech_available(
                player, tech,
                classic ? player_value(available, global_available, uses_global, player, count, tech)
                        : global_available[tech]);
            set_tech_researched(
                player, tech,
                classic ? player_value(researched, global_researched, uses_global, player, count, tech)
                        : global_researched[tech]);
        }
    }
    return 1;
}

}  // namespace

int read_map_unit_settings(const ScenarioSectionRef* section, uint32_t size, void*) {
    return unit_settings(section, size, 4048, 100);
}

int read_map_unit_settings_extended(const ScenarioSectionRef* section, uint32_t size, void*) {
    return unit_settings(section, size, 4168, 130);
}

int read_map_upgrade_settings(const ScenarioSectionRef* section, uint32_t size, void*) {
    return upgrade_settings(section, size, 598, 46, 46);
}

int read_map_upgrade_settings_extended(const ScenarioSectionRef* section, uint32_t size, void*) {
    return upgrade_settings(section, size, 794, 61, 62);
}

int read_map_tech_settings(const ScenarioSectionRef* section, uint32_t size, void*) {
    return tech_settings(section, size, 216, 24);
}

int read_map_tech_settings_extended(const ScenarioSectionRef* section, uint32_t size, void*) {
    return tech_settings(section, size, 396, 44);
}

// Unlike the levels and tech state, this section has one value for each type: 12 rows of 228, a
// global row at 2736 and 12 uses-global rows at 2964, 5700 bytes together.
int read_map_unit_availability(const ScenarioSectionRef* section, uint32_t size, void*) {
    std::vector<uint8_t> body;
    if (!settings_body(section, size, 5700, false, &body)) {
        return 0;
    }
    const uint8_t* own         = body.data();
    const uint8_t* global      = own + 2736;
    const uint8_t* uses_global = own + 2964;
    for (int player = 0; player < players_written(); ++player) {
        for (int type = 0; type < kClassicUnitTypes; ++type) {
            if (player < kClassicPlayerSlots) {
                unit_availability[player][type] =
                    player_value(own, global, uses_global, player, kClassicUnitTypes, type);
            } else {
                // The extended table starts at the first slot past the classic ones, so player 12
                // fills row 0.
                extended_unit_availability_table()[(player - kClassicPlayerSlots) * kClassicUnitTypes +
                                                   type] = global[type];
            }
        }
    }
    return 1;
}

int read_map_upgrade_levels(const ScenarioSectionRef* section, uint32_t size, void*) {
    return upgrade_levels(section, size, 1748, 46);
}

int read_map_upgrade_levels_extended(const ScenarioSectionRef* section, uint32_t size, void*) {
    return upgrade_levels(section, size, 2318, 61);
}

int read_map_tech_state(const ScenarioSectionRef* section, uint32_t size, void*) {
    return tech_state(section, size, 912, 24);
}

int read_map_tech_state_extended(const ScenarioSectionRef* section, uint32_t size, void*) {
    return tech_state(section, size, 1672, 44);
}
