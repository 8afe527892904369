/*
 * Decides whether a unit may carry out a placement order and then carries it out at a tile.
 * build_order_allowed has no effects and can be asked about many units while one is being chosen;
 * carry_out_build changes the game and takes the first selected unit as its builder. The site is
 * checked first, then the order is given, and for paid placements the type to build is recorded on
 * the unit after its old queue is cleared.
 */
#include "net/build_command.h"

#include "base/frame_counter.h"
#include "base/play_shown_changes.h"
#include "base/player_messages.h"
#include "sprites/unit_links.h"
#include "units/core/BuildSiteCodes.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/core/UnitTypeRules.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitProduction.h"
#include "units/mods/RaceRules.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

constexpr int      kTile               = 32;
constexpr int      kDroneType          = 41;
constexpr int      kOrderDroneBuilding = 26;
constexpr int      kOrderLanding       = 70;
constexpr uint32_t kLandingStatus      = 0x3000;
constexpr int      kTunnelType         = 134;
constexpr uint32_t kBeaconSeconds      = 600;

// The bounds come before the table lookup, so a type out of range is simply no addon.
bool addon_type(int type) {
    return type >= 0 && type < kUnitTypeRoom && (units_dat.flags[type] & kTypeAddon) != 0;
}

}  // namespace

bool build_order_allowed(int order, int type, const CUnit* unit) {
    // The range test is a first cut; values inside it that the switch doesn't list still end in
    // its default and are refused.
    if (unit == nullptr || order < kPlaceBuildSkor || order > kPlaceBeacon) {
        return false;
    }
    switch (order) {
        case kPlaceBuildSkor:
        case kPlaceBuildVelkar:
        case kPlaceBuildAurelic:
        case kPlaceBuildDrone:
        case kPlaceAddon:
            if (can_make_unit_type(type, acting_player(), unit) != 1) {
                return false;
            }
            break;
        case kPlaceTunnelEnd:
        case kPlaceLanding:
            // The unit places something of its own type here, so a payload naming another type is
            // refused.
            if (type != unit->unit_type) {
                return false;
            }
            break;
        case kPlaceBeacon:
            // The limit is inclusive: at 600 seconds the beacon may still be placed, at 601 no
            // longer.
            if (elapsed_game_seconds > kBeaconSeconds || type != unit->unit_type) {
                return false;
            }
            break;
        default:
            return false;
    }
    return order_allowed(order, acting_player(), unit) == 1;
}

void carry_out_build(int order, int type, uint32_t tile) {
    CUnit* unit = first_selected_unit();
    if (unit == nullptr || type < 0 || type >= kUnitTypeRoom) {
        return;
    }
    const int tile_x = static_cast<int16_t>(tile & 0xFFFF);
    const int tile_y = static_cast<int16_t>(tile >> 16);
    int       result = check_build_site(unit, unit->owner, tile_x, tile_y, type, 1, false, false, false);
    const UnitPlacementBox box   = unit_placement_box(type);
    // Orders aim at the centre of the placement box, not its corner. Tile 10 with a box 96 wide
    // gives 10 * 32 + 48 = 368.
    int32_t                x     = tile_x * kTile + box.width / 2;
    int32_t                y     = tile_y * kTile + box.height / 2;
    const bool             addon = addon_type(type);
    // The tile names the addon's place, but it is the parent building that must stand beside it,
    // so the parent's site is checked as well. With an addon at tile 14 and an offset of 128
    // pixels the parent goes to tile 10, and x and y are moved to the parent's centre there.
    if (addon && result == kSiteFine) {
        const UnitPlacementBox off = addon_offset(type);
        const int              bx  = tile_x - off.width / kTile;
        const int              by  = tile_y - off.height / kTile;
        result = check_build_site(unit, unit->owner, bx, by, unit->unit_type, 1, false, false, false);
        const UnitPlacementBox own = unit_placement_box(unit->unit_type);
        x                          = bx * kTile + own.width / 2;
        y                          = by * kTile + own.height / 2;
    }
    if (result != kSiteFine) {
        // A replay runs the same commands again, so the refusal message is held back while one is
        // playing.
        if (!replay_playing) {
            player_message_given.raise({.kind     = PlayerMessageGiven::Kind::player_error,
                                        .player   = acting_player(),
                                        .stat_txt = build_site_refusal_text(result)});
        }
        return;
    }
    if (order == kPlaceLanding) {
        order_unit_at_point(unit, order, x, y);
    } else if (unit->unit_type == kDroneType &&
               (unit->order_id == kOrderDroneBuilding ||
                (unit->order_id == kOrderLanding && (unit->status & kLandingStatus) != 0))) {
        // Already on its way to build or land: a second command changes nothing.
    } else if ((type == kTunnelType && order == kPlaceTunnelEnd) || order == kPlaceBeacon) {
        // These two placements are ordered without a cost check and leave the production queue
        // alone.
        order_unit_at_point(unit, order, x, y);
    } else if (can_afford_unit(unit->owner, type, true, true)) {
        order_unit_at_point(unit, order, x, y);
        // Has to come before the new type is queued, or it would wipe that entry too.
        unit_clear_queue(unit);
        // A building keeps its coming addon in a field of its own; in the other cases the type
        // goes through the production queue.
        if (addon && (units_dat.flags[unit->unit_type] & kTypeBuilding) != 0) {
            unit->variant1.building.addon_build_type = static_cast<uint16_t>(type);
        } else {
            unit_queue_production(unit, type);
        }
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
}
