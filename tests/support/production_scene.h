// The production scene of the construction, harvesting, research and energy tests and benchmarks, on top of
// the unit scene: map tile words of its own (all seen and explored), extra unit types made from the scene's
// rows, and units put exactly where a test wants them.
#pragma once

#include <cstring>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "tests/support/unit_scene_data.h"

namespace production_scene {

// Types the scene makes from the unit scene's rows.
inline constexpr int kGeyser        = 188;
inline constexpr int kGasBuilding   = 110;
inline constexpr int kSwarmPit      = 140;  // a swarm-race building that needs creep
inline constexpr int kPoweredHut    = 160;  // a building that needs power
inline constexpr int kAddonShed     = 107;  // an add-on
inline constexpr int kBarracks      = 111;  // a building that trains soldiers
inline constexpr int kSmallMinerals = 177;

// clone_type: the columns a scene type needs, copied from another row.
inline void clone_type(int from, int to) {
    units_dat.flingy[to]               = units_dat.flingy[from];
    units_dat.subunit[to]              = units_dat.subunit[from];
    units_dat.flags[to]                = units_dat.flags[from];
    units_dat.group_flags[to]          = units_dat.group_flags[from];
    units_dat.hit_points[to]           = units_dat.hit_points[from];
    units_dat.bounds[to]               = units_dat.bounds[from];
    units_dat_placement_box[to]        = units_dat_placement_box[from];
    units_dat.elevation[to]            = units_dat.elevation[from];
    units_dat.idle_order[to]           = units_dat.idle_order[from];
    units_dat.return_to_idle_order[to] = units_dat.return_to_idle_order[from];
    units_dat.ai_idle_order[to]        = units_dat.ai_idle_order[from];
    units_dat.build_time[to]           = units_dat.build_time[from];
    units_dat.minerals[to]             = units_dat.minerals[from];
    units_dat.gas[to]                  = units_dat.gas[from];
    units_dat.supply_required[to]      = units_dat.supply_required[from];
    units_dat.supply_provided[to]      = units_dat.supply_provided[from];
    units_dat.sight_range[to]          = units_dat.sight_range[from];
    units_dat.editor_flags[to]         = units_dat.editor_flags[from];
}

// set_box: a square box (bounds and placement) of the given half side.
inline void set_box(int type, int half_w, int half_h) {
    units_dat.bounds[type] = UnitBounds{static_cast<int16_t>(half_w), static_cast<int16_t>(half_h),
                                        static_cast<int16_t>(half_w - 1), static_cast<int16_t>(half_h - 1)};
    units_dat_placement_box[type] =
        UnitPlacementBox{static_cast<uint16_t>(2 * half_w), static_cast<uint16_t>(2 * half_h)};
}

// computer_player_rules: every requirement list left to the engine's own and every type's computer idle
// order 156, as the computer players' tests of producers and towns need them.
inline void computer_player_rules() {
    for (uint16_t& w : units_dat.requirements) {
        w = kRequirementOffsetUnbuilt;
    }
    for (uint16_t& w : orders_dat.requirements) {
        w = kRequirementOffsetUnbuilt;
    }
    for (int t = 0; t < kClassicUnitTypes; ++t) {
        units_dat.ai_idle_order[t] = kOrderComputerIdle;
    }
}

// make_types: the scene's extra types and the map's tile words (every tile seen and explored by everyone).
inline void make_types() {
    using namespace unit_scene;
    clone_type(kHall, kGeyser);
    units_dat.flags[kGeyser] = kTypeBuilding | kTypeInvincible | kTypeResourceContainer;
    set_box(kGeyser, 64, 32);
    clone_type(kHall, kGasBuilding);
    units_dat.flags[kGasBuilding] = kTypeBuilding | kTypeResourceContainer;
    set_box(kGasBuilding, 64, 32);
    clone_type(kHall, kSwarmPit);
    units_dat.flags[kSwarmPit]       = kTypeBuilding | kTypeRequiresCreep;
    units_dat.group_flags[kSwarmPit] = kGroupSwarm | kGroupBuilding;
    set_box(kSwarmPit, 32, 32);
    clone_type(kHall, kPoweredHut);
    units_dat.flags[kPoweredHut]       = kTypeBuilding | kTypeRequiresPsi;
    units_dat.group_flags[kPoweredHut] = kGroupPsionic | kGroupBuilding;
    set_box(kPoweredHut, 32, 32);
    clone_type(kHall, kAddonShed);
    units_dat.flags[kAddonShed] = kTypeBuilding | kTypeAddon;
    set_box(kAddonShed, 32, 32);
    clone_type(kHall, kBarracks);
    units_dat.flags[kBarracks] = kTypeBuilding | kTypeProducesUnits;
    set_box(kBarracks, 48, 32);
    clone_type(kMinerals, kSmallMinerals);
    units_dat.flags[kMinerals] |= kTypeResourceContainer;
    units_dat.flags[kSmallMinerals] |= kTypeResourceContainer;
    set_box(kMinerals, 32, 16);
    set_box(kSmallMinerals, 32, 16);
    map_tile_flags.assign(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, 0);
}

// put: a unit made and then placed exactly at the point. create_unit gives it finished and counted
// already: finishing it again would count it a second time.
inline CUnit* put(int type, int x, int y, int player) {
    CUnit* u = create_unit(type, x, y, player);
    if (u == nullptr) {
        return nullptr;
    }
    if (u->sprite->x != x || u->sprite->y != y) {
        unit_remove_from_finder(u);
        move_unit_to(u, x, y);
        unit_add_to_finder(u);
    }
    return u;
}

// Player slot types changed by a test go back when it ends.
class SlotTypes {
public:
    SlotTypes() { std::memcpy(saved_, player_slots, sizeof saved_); }
    ~SlotTypes() {
        std::memcpy(player_slots, saved_, sizeof saved_);
        map_tile_flags.clear();
    }
    void set(int player, uint8_t type) { player_slots[player].type = type; }

private:
    PlayerSlot saved_[kClassicPlayerSlots];
};

}  // namespace production_scene
