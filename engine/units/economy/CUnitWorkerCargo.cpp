/*
 * Keeps a worker's load consistent across its parts: the kind bits, the amount or powerup pointer,
 * the image on the sprite, and the powerup's link back to its carrier. Harvesting and picking up
 * set these; discarding and dropping clear them. A discarded powerup is removed from the game,
 * while a dropped one is put back on the map. Whoever changes one part must change the others in
 * the same call, because later calls decide by the kind bits or by either pointer.
 */
#include "units/economy/CUnitWorkerCargo.h"

#include <cstring>

#include "base/play_shown_changes.h"
#include "sprites/CSprite.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/economy/CUnitHarvest.h"
#include "units/events/unit_notice_events.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kFlagType         = 215;
constexpr int kOrderNothingNow  = 23;
constexpr int kFlagPickedUp     = 125;
constexpr int kNoCargoImage     = 999;
constexpr int kOrderPowerupDrop = 17;
constexpr int kOrderPowerupIdle = 97;

bool is_worker(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeWorker) != 0;
}

// The image carried above the worker; one that takes a player colour takes the given player's.
void add_cargo_image(CUnit* worker, int image, int colour_player) {
    if (worker->sprite == nullptr) {
        return;
    }
    CImage* added = sprite_add_image_above_primary(worker->sprite, image, 0, 0, worker->facing / 8);
    // A colour_player of -1 leaves the image's colouring alone. The bound on image has to come
    // before the table read that it protects.
    if (added != nullptr && colour_player >= 0 && image < image_rows() &&
        images_dat.draw_function[image] == 9) {
        added->colouring = static_cast<uint16_t>(colour_player);
    }
}

// Types 215 to 227 map to images 392 to 404, exactly the range remove_cargo_images looks for; 128
// and 129 have images outside it and are searched for separately.
int powerup_image(const CUnit* powerup) {
    if (powerup->unit_type == 128) {
        return 958;
    }
    if (powerup->unit_type == 129) {
        return 959;
    }
    return powerup->unit_type + 177;
}

}  // namespace

void start_carrying_cargo(CUnit* w, int image, int amount, bool minerals) {
    // A load of any kind, a powerup included, blocks a new one, so nothing is overwritten.
    if (w->carried_kind != 0) {
        return;
    }
    w->carried_kind = minerals ? kCarryMinerals : kCarryGas;
    add_cargo_image(w, image, -1);
    // Stored in one byte, so the amount must lie within 0 to 255.
    w->variant1.worker.carried_amount = static_cast<uint8_t>(amount);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

int remove_cargo_images(CUnit* w) {
    if (w->sprite == nullptr) {
        return kNoCargoImage;
    }
    while (CImage* extra = sprite_find_image(w->sprite, 405, 418)) {
        image_free(extra);
    }
    CImage* cargo = sprite_find_image(w->sprite, 392, 404);
    if (cargo == nullptr) {
        cargo = sprite_find_image(w->sprite, 958, 959);
    }
    if (cargo == nullptr) {
        return kNoCargoImage;
    }
    // The id is read before the image is freed, since the image may not be touched afterwards.
    const int id = cargo->image_id;
    image_free(cargo);
    return id;
}

void pick_up_powerup(CUnit* w, CUnit* p) {
    if (w->carried_kind & (kCarryGas | kCarryMinerals)) {
        // A load in hand is dropped, never delivered: the powerup takes its place.
        remove_cargo_images(w);
        // Cleared so that adding the powerup bit below leaves exactly kCarryPowerup, the value
        // drop_carried_powerup compares against.
        w->carried_kind = 0;
    } else if (w->carried_kind & kCarryPowerup) {
        return;
    }
    if (p->unit_type == kFlagType) {
        capture_flag_moved.raise({kFlagPickedUp, p->owner});
    }
    unit_hide(p);
    order_unit(p, kOrderNothingNow);
    p->variant2.powerup.carrier = w;
    add_cargo_image(w, powerup_image(p), p->owner);
    w->carried_kind |= kCarryPowerup;
    w->variant1.worker.carried_powerup = p;
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

int discard_cargo(CUnit* w) {
    const int image = remove_cargo_images(w);
    if (CUnit* p = w->variant1.worker.carried_powerup) {
        // Both links are cut before the removal, so unit_release_linked finds no carrier on the
        // powerup and does not drop it back onto the map.
        w->variant1.worker.carried_powerup = nullptr;
        p->variant2.powerup.carrier        = nullptr;
        remove_unit_silently(p);
    }
    w->carried_kind                   = 0;
    w->variant1.worker.carried_amount = 0;
    return image == kNoCargoImage ? 0 : image;
}

void drop_carried_powerup(CUnit* w) {
    CUnit* p = w->variant1.worker.carried_powerup;
    if (w->carried_kind != kCarryPowerup || p == nullptr) {
        return;
    }
    remove_cargo_images(w);
    const int32_t wx        = unit_sprite_x(w);
    const int32_t wy        = unit_sprite_y(w);
    // Terrain under the worker decides between dropping here and sending the powerup to its home
    // point. The free-spot search then adjusts the chosen point; if it finds nothing, that point
    // is used as it is.
    const bool    free_here = terrain_allows_unit_at(p->unit_type, wx, wy);
    int32_t       x         = free_here ? wx : p->variant2.powerup.home_x;
    int32_t       y         = free_here ? wy : p->variant2.powerup.home_y;
    int32_t       sx        = x;
    int32_t       sy        = y;
    if (find_free_spot_for_unit(p, x, y, &sx, &sy, nullptr, 1, 0)) {
        x = sx;
        y = sy;
    }
    move_unit_to(p, x, y);
    // A flag dropped where the worker stands gets order 17; a flag sent home, like any other
    // powerup, gets order 97.
    order_unit(p, p->unit_type == kFlagType && free_here ? kOrderPowerupDrop : kOrderPowerupIdle);
    p->variant2.powerup.carrier        = nullptr;
    w->carried_kind                    = 0;
    w->variant1.worker.carried_powerup = nullptr;
}

bool unit_release_linked(CUnit* unit) {
    if ((units_dat.flags[unit->unit_type] & kTypeSingleEntity) == 0 ||
        unit->variant2.powerup.carrier == nullptr) {
        return false;
    }
    drop_carried_powerup(unit->variant2.powerup.carrier);
    return true;
}

void show_cargo_image(CUnit* w, int image) {
    add_cargo_image(w, image, -1);
}

void remove_cargo_image(CUnit* w) {
    remove_cargo_images(w);
}

// A worker answers for itself; any other unit answers for the workers loaded directly in it. Empty
// slots hold id 0, and an id that resolves to no unit is skipped.
bool unit_carries_flag_powerup(const CUnit* u) {
    if (is_worker(u)) {
        const CUnit* p = u->variant1.worker.carried_powerup;
        return p != nullptr && p->unit_type == kFlagType;
    }
    for (uint32_t id : u->loaded_units) {
        const CUnit* cargo = id != 0 ? unit_from_id(static_cast<UnitId>(id)) : nullptr;
        if (cargo != nullptr && is_worker(cargo) && cargo->variant1.worker.carried_powerup != nullptr &&
            cargo->variant1.worker.carried_powerup->unit_type == kFlagType) {
            return true;
        }
    }
    return false;
}
