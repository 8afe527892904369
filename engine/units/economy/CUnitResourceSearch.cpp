/*
 * Answers "which unit?" questions by giving the unit finder an area and a predicate, and returns
 * the chosen unit or null. The mineral searches share their inputs through one file-wide record
 * that field_near fills just before the finder runs. The other predicates get theirs through the
 * data pointer, which points to a unit or to a local of the caller and is needed only while the
 * search runs. Depots are the exception: under some rules they are found by walking the owner's
 * unit list, so that ties are settled by table index.
 */
#include "units/economy/CUnitResourceSearch.h"

#include <vector>

#include "base/player_slot.h"
#include "map/Gamemap.h"
#include "motion/COrder.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitSpells.h"
#include "units/core/AiUnitRecord.h"
#include "units/core/CUnitRequirements.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitHarvest.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/RaceRules.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// The search globals of the mineral-field predicates: the point, the half size and the free-field flag.
struct FieldSearch {
    CUnit*  worker;
    int32_t x;
    int32_t y;
    // Reach of the search from the point in pixels; field_test also allows a path of up to twice
    // this length.
    int32_t half;
    bool    wide;
    // Elevation at the search point, not at the worker; fields on another level are refused.
    int     level;
};

// Holds one search at a time. A predicate that started another field search would overwrite the
// inputs of the one still running.
FieldSearch field_search = {};

// Lets field_near skip the finder when the neutral player's completed counts for types 176 to 178
// are all zero.
bool neutral_has_fields() {
    for (int t = 176; t <= 178; ++t) {
        if (player_completed_count(t, kNeutralPlayer) != 0) {
            return true;
        }
    }
    return false;
}

// The sprite test must stay ahead of the calls that read the field's position. The path length is
// left to the end, so it is measured only for fields that passed everything else.
bool field_test(CUnit* f, void*) {
    const FieldSearch& s = field_search;
    if (!is_mineral_field(f) || f->sprite == nullptr || unit_is_walled_in(f) ||
        !unit_can_reach_point(s.worker, f->sprite->x, f->sprite->y) ||
        get_elevation_at(f->sprite->x, f->sprite->y) != s.level) {
        return false;
    }
    // Row times map width plus column, in tiles of 32 pixels: on a map 128 tiles wide, a field at
    // (1000, 500) is in column 31 of row 15, tile 1951.
    const int tile = (f->sprite->y / 32) * map_size.width_tiles + f->sprite->x / 32;
    if (!tile_explored_by(tile, s.worker->owner)) {
        return false;
    }
    // Measured to the worker, not to the search point: a half size of 384 admits paths up to 768,
    // so a field close to the point still fails if the worker's way there is long.
    return unit_path_distance(f, s.worker->sprite->x, s.worker->sprite->y) <= 2 * s.half;
}

// Narrows field_test to fields that are not busy. In a wide search for an owner whose slot type is
// 1, a field with a nonzero reserved count is refused as well.
bool free_field_test(CUnit* f, void* data) {
    if (!field_test(f, data)) {
        return false;
    }
    const PlayerSlot* slot = get_player_slot(player_slots, field_search.worker->owner);
    if (field_search.wide && slot != nullptr && slot->type == 1 && f->variant2.resource.reserved != 0) {
        return false;
    }
    return !resource_is_busy(f);
}

CUnit* field_near(CUnit* worker, int32_t x, int32_t y, int32_t half, bool wide, UnitPredicate test) {
    // The predicates read the worker's sprite without testing it, so a worker without one must be
    // turned away here.
    if (!neutral_has_fields() || worker->sprite == nullptr) {
        return nullptr;
    }
    field_search = FieldSearch{worker, x, y, half, wide, get_elevation_at(x, y)};
    return find_nearest_unit_to_point(x, y, static_cast<uint16_t>(half), test, nullptr);
}

// Reads completed counts only, so it can say no before any unit is looked at. The built-in depot
// types are listed by number; types from kFirstModUnitType up are recognised by their depot flag.
bool owner_has_depot(int player) {
    for (int t : {131, 154, 106, 132, 133}) {
        if (player_completed_count(t, player) != 0) {
            return true;
        }
    }
    for (int t = kFirstModUnitType; t < unit_type_count_value; ++t) {
        if ((units_dat.flags[t] & kTypeResourceDepot) && player_completed_count(t, player) != 0) {
            return true;
        }
    }
    return false;
}

bool depot_test(CUnit* d, void* data) {
    const CUnit* worker = static_cast<const CUnit*>(data);
    return unit_is_resource_depot(d) && d->owner == worker->owner && d->sprite != nullptr &&
           unit_can_reach_point(worker, d->sprite->x, d->sprite->y);
}

int32_t sprite_distance(const CUnit* a, const CUnit* b) {
    return approx_distance(a->sprite->x, b->sprite->x, a->sprite->y, b->sprite->y);
}

struct AddonSearch {
    CUnit*  building;
    int32_t col;
    int32_t row;
};

// Works back from the add-on to the building it would belong to: sprite centre minus half the box
// gives the add-on's corner, and minus the add-on offset gives the building's corner. With a 64x64
// add-on at (496, 320) and an offset of (128, 32), that is (336, 256), tile (10, 8), which must
// equal the searching building's own corner tile.
bool addon_test(CUnit* a, void* data) {
    const AddonSearch& s = *static_cast<const AddonSearch*>(data);
    if (!(units_dat.flags[a->unit_type] & kTypeAddon) || a->owner != kNeutralPlayer || a->sprite == nullptr ||
        unit_type_producer(a->unit_type) != s.building->unit_type) {
        return false;
    }
    const UnitPlacementBox b   = unit_placement_box(a->unit_type);
    const UnitPlacementBox off = addon_offset(a->unit_type);
    const int32_t          ox  = static_cast<int16_t>(off.width);
    const int32_t          oy  = static_cast<int16_t>(off.height);
    return (a->sprite->x - b.width / 2 - ox) / 32 == s.col &&
           (a->sprite->y - b.height / 2 - oy) / 32 == s.row;
}

// The masked status bits must equal kUnitCompleted exactly, so any other masked bit rules the
// worker out. A powerup of type 215 is refused to workers of its own owner; other types have no
// owner rule.
bool picker_test(CUnit* u, void* data) {
    const CUnit* powerup = static_cast<const CUnit*>(data);
    return (units_dat.flags[u->unit_type] & kTypeWorker) && (u->status & 0x40000011) == kUnitCompleted &&
           u->variant1.worker.carried_powerup == nullptr &&
           (powerup->unit_type != 215 || u->owner != powerup->owner);
}

struct TypeSearch {
    int type;
};

bool type_test(CUnit* u, void* data) {
    return u->unit_type == static_cast<const TypeSearch*>(data)->type;
}

bool own_worker_test(CUnit* u, void* data) {
    const CUnit* unit = static_cast<const CUnit*>(data);
    return u != unit && u->owner == unit->owner && (units_dat.flags[u->unit_type] & kTypeWorker) &&
           !(u->status & kUnitInTransport) && ai_link_kind(u->ai) == kAiLinkWorker;
}

// The power-supply building's search centres on the player's nearest standing building, never on another
// power supply: that keeps new supplies beside what they are to serve.
constexpr int      kPowerSupplyType  = 156;
constexpr uint16_t kBuildCentreReach = 512;

bool build_centre_test(CUnit* u, void* data) {
    const int player = *static_cast<const int*>(data);
    return u->owner == player && (u->status & kUnitGroundedBuilding) != 0 &&
           (u->status & kUnitCompleted) != 0 && u->unit_type != kPowerSupplyType && !unit_is_dead(u);
}

FinderRect whole_map() {
    return FinderRect{0, 0, map_size.width_pixels, map_size.height_pixels};
}

}  // namespace

CUnit* find_mineral_field_near(CUnit* worker, int32_t x, int32_t y) {
    return field_near(worker, x, y, 384, false, field_test);
}

// The wide form doubles the reach from 256 to 512, and with it the longest accepted path from 512
// to 1024.
CUnit* find_free_mineral_field_near(CUnit* worker, int32_t x, int32_t y, bool wide) {
    return field_near(worker, x, y, wide ? 512 : 256, wide, free_field_test);
}

CUnit* find_return_depot(CUnit* worker) {
    if (!owner_has_depot(worker->owner) || worker->sprite == nullptr) {
        return nullptr;
    }
    if (!program_rules_apply() && !game_is_extended()) {
        return find_nearest_unit_in_rect(worker, whole_map(), depot_test, worker);
    }
    // The program's own rule: the nearest depot, ties to the lowest table index, whatever the finder's order.
    CUnit*  best   = nullptr;
    int32_t best_d = 0;
    for (CUnit* d = first_player_unit(worker->owner); d != nullptr; d = d->player_next) {
        if (d == worker || d->finder_left < 0 || !unit_is_resource_depot(d) || d->sprite == nullptr) {
            continue;
        }
        const int32_t dist = sprite_distance(d, worker);
        // The reachability test runs last, and only for a depot that would win, so an unreachable
        // one never displaces a farther usable one. With depots at 300 (unreachable), 420 (index
        // 9) and 420 (index 4), the result is index 4.
        if (best == nullptr || dist < best_d || (dist == best_d && unit_index(d) < unit_index(best))) {
            if (depot_test(d, worker)) {
                best   = d;
                best_d = dist;
            }
        }
    }
    return best;
}

CUnit* find_abandoned_addon(CUnit* building) {
    if (building->sprite == nullptr) {
        return nullptr;
    }
    const UnitPlacementBox b    = unit_placement_box(building->unit_type);
    // The area is the building's box widened by 32 pixels on each side: a 128x96 building at (400,
    // 304) searches from (304, 224) to (496, 384). addon_test then demands the exact tile.
    const int16_t          left = static_cast<int16_t>(building->sprite->x - b.width / 2 - 32);
    const int16_t          top  = static_cast<int16_t>(building->sprite->y - b.height / 2 - 32);
    const FinderRect       rect{left, top, static_cast<int16_t>(left + b.width + 64),
                          static_cast<int16_t>(top + b.height + 64)};
    AddonSearch            s{building, (building->sprite->x - b.width / 2) / 32,
                  (building->sprite->y - b.height / 2) / 32};
    return get_unit_in_rect(rect, addon_test, &s);
}

CUnit* find_powerup_picker(CUnit* powerup) {
    if (powerup->sprite == nullptr) {
        return nullptr;
    }
    return find_unit_near_point(powerup->sprite->x, powerup->sprite->y, 24, picker_test, powerup);
}

CUnit* find_unit_of_type_in_rect(int16_t left, int16_t top, int16_t right, int16_t bottom, int type) {
    TypeSearch s{type};
    return find_unit_in_rect(FinderRect{left, top, right, bottom}, type_test, &s);
}

CUnit* ai_find_nearest_own_worker(CUnit* unit) {
    return find_nearest_unit_in_rect(unit, whole_map(), own_worker_test, unit);
}

CUnit* find_unit_for_build_centre(int player, int32_t x, int32_t y) {
    return find_nearest_unit_to_point(x, y, kBuildCentreReach, build_centre_test, &player);
}
