#include "units/start/CUnitStartUnits.h"

#include <algorithm>
#include <vector>

#include "base/local_player.h"
#include "base/player_slot.h"
#include "map/CreepRecede.h"
#include "map/mapload.h"
#include "port/data/port_modraces.h"
#include "port/data/port_mutator_game.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitInit.h"
#include "units/core/UnitTypeRules.h"
#include "units/events/unit_core_calls.h"
#include "units/events/unit_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

constexpr int kNeutralSlot = 11;

bool slot_gets_units(int slot) {
    const PlayerSlot* s = get_player_slot(player_slots, slot);
    return s != nullptr && (s->type == kSlotComputerGame || s->type == kSlotHumanOccupied);
}

int slot_race(int slot) {
    const PlayerSlot* s = get_player_slot(player_slots, slot);
    return s != nullptr ? s->race : -1;
}

bool start_location(int slot, int32_t* x, int32_t* y) {
    const MapPoint16* p = nullptr;
    if (slot >= 0 && slot < 8) {
        p = &start_locations[slot];
    } else if (slot >= 8 && slot < kMaxPlayerSlots && extended_players_enabled) {
        p = &extended_start_locations()[slot - 8];
    }
    if (p == nullptr) {
        return false;
    }
    *x = p->x;
    *y = p->y;
    return true;
}

int start_worker_count() {
    return game_mutators_on() ? mutator_start_workers() : kStartWorkerCount;
}

}  // namespace

CUnit* place_completed_unit(int type, int32_t x, int32_t y, int player) {
    CUnit* u = create_unit_with_subunit(type, x, y, player);
    if (u == nullptr) {
        return nullptr;
    }
    if (finish_and_place_unit(u) == 0) {
        remove_unit_silently(u);
        return nullptr;
    }
    return u;
}

namespace {

// place_mod_race_units: the start units of `race_slot`'s mod race in place of its base's, owned by `owner`
// (the slot itself, or its team's leader): a building stands on the owner's start location as a main
// building does (when `buildings`), the others gather at x, y. A type the game cannot make is passed over.
void place_mod_race_units(int race_slot, int owner, int32_t x, int32_t y, bool buildings) {
    int type  = 0;
    int count = 0;
    for (int i = 0; race_start_unit(race_slot, i, &type, &count); ++i) {
        if (!valid_race_unit_type(type)) {
            continue;
        }
        if ((units_dat.flags[type] & kTypeBuilding) != 0) {
            if (buildings) {
                place_start_building(type, owner);
            }
            continue;
        }
        for (int n = 0; n < count; ++n) {
            place_completed_unit(type, x, y, owner);
        }
    }
}

void place_race_units(int race, int value, int slot, int32_t x, int32_t y) {
    if (race_has_start_units(slot)) {
        place_mod_race_units(slot, slot, x, y, true);
        return;
    }
    RaceStartUnits types{};
    if (!race_start_units(race, &types)) {
        return;
    }
    if (value == 2) {
        place_start_building(types.main_building, slot);
        if (race == kRaceSkor) {
            place_start_supply_unit(slot);
        }
    }
    for (int i = 0; i < start_worker_count(); ++i) {
        place_completed_unit(types.worker, x, y, slot);
    }
}

}  // namespace

bool race_start_units(int race, RaceStartUnits* out) {
    switch (race) {
        case kRaceSkor:
            *out = {131, 41};
            return true;
        case kRaceVelkar:
            *out = {106, 7};
            return true;
        case kRaceAurelic:
            *out = {154, 64};
            return true;
        default:
            return false;
    }
}

void save_slot_types_and_races() {
    for (int i = 0; i < 8; ++i) {
        kept_slot_types[i] = player_slots[i].type;
        kept_slot_races[i] = player_slots[i].race;
    }
    kept_local_slot = local_player_slot;
}

int start_units_value(int slot, bool map_settings) {
    const int choice = game_start_units_choice;
    // A map-settings game places the map's units, except for a slot whose race the player chose: its map
    // units were left out, so it starts as a melee slot does.
    if (map_settings && slot >= 0 && slot < 8 && slot_units_removed(slot)) {
        return 2;
    }
    return choice == 1 || choice == 2 ? choice : 0;
}

CUnit* place_start_building(int type, int slot) {
    int32_t sx = 0;
    int32_t sy = 0;
    if (!start_location(slot, &sx, &sy)) {
        return nullptr;
    }
    const UnitPlacementBox box = unit_placement_box(type);
    const int32_t          w   = box.width;
    const int32_t          h   = box.height;
    // The placement box's left and top edges fall on the tile grid at or before the start location.
    const int32_t cx   = w / 2 + ((sx - w / 2) & ~31);
    const int32_t cy   = h / 2 + ((sy - h / 2) & ~31);
    const int32_t left = cx - w / 2;
    const int32_t top  = cy - h / 2;
    // Whatever the map put in the way goes without a trace: the start building always stands.
    CUnit**             list = find_units_in_rect(FinderRect{left, top, left + w - 1, top + h - 1});
    std::vector<CUnit*> in_the_way;
    for (CUnit** at = list; *at != nullptr; ++at) {
        in_the_way.push_back(*at);
    }
    finder_pop_result();
    for (CUnit* u : in_the_way) {
        remove_unit_silently(u);
    }
    CUnit* b = place_completed_unit(type, cx, cy, slot);
    if (b == nullptr) {
        return nullptr;
    }
    if (building_spreads_creep(type, 1) || (units_dat.flags[type] & kTypeRequiresCreep)) {
        spread_creep_for_building(b);
        place_start_spawnling(b);
        place_start_spawnling(b);
    }
    return b;
}

CUnit* place_start_supply_unit(int slot) {
    int32_t sx = 0;
    int32_t sy = 0;
    if (!start_location(slot, &sx, &sy)) {
        return nullptr;
    }
    const UnitBounds& b = units_dat.bounds[131];
    const int32_t     w = b.left + b.right + 1;
    const int32_t     h = b.up + b.down + 1;
    const int32_t     x = sx < map_size.width_pixels / 2 ? sx + w : sx - w;
    const int32_t     y = sy < map_size.height_pixels / 2 ? sy + h : sy - h;
    return place_completed_unit(kSwarmSupplyType, x, y, slot);
}

namespace {

constexpr uint32_t kTileCreep       = 0x400000;
constexpr uint32_t kTileCreepOrEdge = 0x410000;
constexpr uint32_t kTileOccupied    = 0x8000000;
constexpr int32_t  kSpotProbe       = 22;  // how far past the spot the second test looks

// One spot: the point must pass the spot test in its side's direction.
struct SpotTry {
    int32_t x;
    int32_t y;
    int32_t dx;
    int32_t dy;
};

bool try_spot(const SpotTry& t, int32_t* x, int32_t* y) {
    if (!spawn_spot_free(t.x, t.y, t.dx, t.dy)) {
        return false;
    }
    *x = t.x;
    *y = t.y;
    return true;
}

}  // namespace

bool spawn_spot_free(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    int32_t cx = x;
    int32_t cy = y;
    clamp_point_for_type(kSpawnlingType, &cx, &cy);
    if (cx != x || cy != y || !tile_flags_match_at_pixel(x, y, kTileCreep, 0)) {
        return false;
    }
    const int32_t px = x + dx;
    const int32_t py = y + dy;
    cx               = px;
    cy               = py;
    clamp_point_for_type(kSpawnlingType, &cx, &cy);
    if (cx != px || cy != py) {
        return false;
    }
    return tile_flags_match_at_pixel(px, py, kTileCreepOrEdge, kTileOccupied);
}

bool find_spawn_spot(CUnit* p, int32_t* out_x, int32_t* out_y) {
    if (p == nullptr || p->sprite == nullptr) {
        return false;
    }
    const UnitBounds& e       = units_dat.bounds[p->unit_type];
    const int32_t     px      = p->sprite->x;
    const int32_t     py      = p->sprite->y;
    const int32_t     w       = (e.left + e.right + 1) / 2;
    const int32_t     h       = (e.up + e.down + 1) / 2;
    const auto&       side    = p->variant2.spawn;
    const int32_t     below_y = py + e.down + kSpawnlingGap;
    const int32_t     left_x  = px - e.left - kSpawnlingGap;
    const int32_t     right_x = px + e.right + kSpawnlingGap;
    const int32_t     above_y = py - e.up - kSpawnlingGap;

    // Straight out from the middle of each side, the quietest side winning.
    uint16_t best  = kBusySpawnSide + 1;
    bool     found = false;
    if (side.side_bottom <= kBusySpawnSide && try_spot({px, below_y, 0, kSpotProbe}, out_x, out_y)) {
        best  = side.side_bottom;
        found = true;
    }
    if (side.side_left < best && try_spot({left_x, py, -kSpotProbe, 0}, out_x, out_y)) {
        best  = side.side_left;
        found = true;
    }
    if (side.side_right < best && try_spot({right_x, py, kSpotProbe, 0}, out_x, out_y)) {
        best  = side.side_right;
        found = true;
    }
    if (side.side_top < best && try_spot({px, above_y, 0, -kSpotProbe}, out_x, out_y)) {
        return true;
    }
    if (found) {
        return true;
    }

    // Off the middle, towards the corners: the first of the two points of a side that passes.
    auto either = [&](SpotTry a, SpotTry b) {
        return try_spot(a, out_x, out_y) || try_spot(b, out_x, out_y);
    };
    best = kBusySpawnSide + 1;
    if (either({px - w, below_y, 0, kSpotProbe}, {px + w, below_y, 0, kSpotProbe})) {
        best  = side.side_bottom;
        found = true;
    }
    if (side.side_left < best && either({left_x, py - h, -kSpotProbe, 0}, {left_x, py + h, -kSpotProbe, 0})) {
        best  = side.side_left;
        found = true;
    }
    if (side.side_right < best &&
        either({right_x, py - h, kSpotProbe, 0}, {right_x, py + h, kSpotProbe, 0})) {
        best  = side.side_right;
        found = true;
    }
    if (side.side_top < best &&
        either({px - w, above_y, 0, -kSpotProbe}, {px + w, above_y, 0, -kSpotProbe})) {
        return true;
    }
    return found;
}

CUnit* place_start_spawnling(CUnit* building) {
    int32_t x = 0;
    int32_t y = 0;
    if (building == nullptr || !find_spawn_spot(building, &x, &y)) {
        return nullptr;
    }
    CUnit* s = create_unit_with_subunit(kSpawnlingType, x, y, building->owner);
    if (s == nullptr) {
        return nullptr;
    }
    finish_unit(s);
    s->connected_unit = building;
    start_spawnling_placed.raise({s});
    return s;
}

void place_start_units(bool map_settings) {
    const int last = extended_players_enabled ? kMaxPlayerSlots - 1 : 7;
    for (int slot = last; slot >= 0; --slot) {
        if (slot == kNeutralSlot || !slot_gets_units(slot)) {
            continue;
        }
        const int value = start_units_value(slot, map_settings);
        int32_t   x     = 0;
        int32_t   y     = 0;
        if ((value == 1 || value == 2) && start_location(slot, &x, &y)) {
            place_race_units(slot_race(slot), value, slot, x, y);
        }
    }
}

void place_team_start_units(const TeamStartLayout& teams) {
    const int per_team = teams.players_per_team;
    const int value    = game_start_units_choice;
    if (per_team == 0 || (value != 1 && value != 2)) {
        return;
    }
    // A team count with members is 2 to 4: the layout has a row for each.
    const int count = std::min(teams.team_count, 4);
    for (int team = 1; team <= count; ++team) {
        if (!teams.manned[team - 1]) {
            continue;
        }
        const int leader = teams.leaders[team - 1];
        int32_t   x      = 0;
        int32_t   y      = 0;
        if (leader == 255 || !start_location(leader, &x, &y)) {
            continue;
        }
        const int      first = (team - 1) * per_team;
        RaceStartUnits types{};
        // A member of a mod race with start units brings its race's own in place of its classic share, as a
        // melee slot of the race starts: the first member's buildings stand in for the team's main building,
        // a later member's units join the leader's (the team has one start building).
        bool brought[8] = {};
        for (int member = first; member < first + per_team && member < 8; ++member) {
            if (race_has_start_units(member)) {
                place_mod_race_units(member, leader, x, y, member == first);
                brought[member] = true;
            }
        }
        if (value == 2 && first < 8 && !brought[first] && race_start_units(kept_slot_races[first], &types)) {
            place_start_building(types.main_building, leader);
            if (kept_slot_races[first] == kRaceSkor) {
                place_start_supply_unit(leader);
            }
        }
        for (int j = 0; j < start_worker_count(); ++j) {
            int member = first + j % per_team;
            if (member >= 8) {
                member = first + 1;
            }
            if (member < 8 && !brought[member] && race_start_units(kept_slot_races[member], &types)) {
                place_completed_unit(types.worker, x, y, leader);
            }
        }
    }
}
