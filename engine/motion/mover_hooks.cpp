/*
 * Carries out for the movers what the animation scripts ask: spawned sprites become thingies,
 * launched flingies are created, and turns, speeds and directions reach the flingy of the script's
 * unit. The scripts raise events on lists, and install_mover_script_hooks puts three listeners on
 * them; the target marker's listener is placed by a static initialiser instead. An object that
 * cannot be created and a unit without a flingy are passed over silently.
 */
#include "motion/mover_hooks.h"

#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "sprites/iscript_events.h"
#include "sprites/unit_links.h"

namespace {

// A spawned sprite: a thingy whose visibility is taken at once, so it is not drawn for a frame to players
// who cannot see the place, then raised, turned and flipped as the spawn says.
void make_spawned_thingy(const ThingySpawned& spawned, void*) {
    CThingy* t = create_thingy(spawned.sprite_id, spawned.x, spawned.y, 0);
    if (t == nullptr) {
        return;
    }
    refresh_thingy_visibility(t);
    CSprite* sprite = t->sprite;
    if (sprite == nullptr) {
        return;
    }
    sprite->elevation = static_cast<uint8_t>(spawned.elevation);
    // A negative direction means that the spawn names none, so the sprite keeps the one it was
    // created with.
    if (spawned.direction >= 0) {
        sprite_set_direction(sprite, spawned.direction);
    }
    if (spawned.flipped) {
        sprite_set_flip(sprite, true);
    }
}

void create_unstable_flingy(int flingy_id, int x, int y, int player) {
    CFlingy* f = create_flingy(flingy_id, x, y, player);
    if (f == nullptr) {
        return;
    }
    // The launch event brings no direction of its own, so one is drawn before the visibility is
    // taken.
    flingy_random_direction(f);
    refresh_unit_visibility(f);
}

void turn_unit(CUnit* unit, int delta) {
    if (CFlingy* f = unit_flingy(unit)) {
        // The cast wraps the sum into 0 to 255, so a turn may cross the end of the circle: facing
        // 250 with delta 10 gives 4, and facing 5 with delta -10 gives 251.
        flingy_set_direction(f, static_cast<uint8_t>(f->facing + delta));
    }
}

void set_unit_speed(CUnit* unit, int speed) {
    if (CFlingy* f = unit_flingy(unit)) {
        flingy_set_speed(f, speed);
    }
}

void set_unit_direction(CUnit* unit, int direction) {
    if (CFlingy* f = unit_flingy(unit)) {
        flingy_set_direction(f, static_cast<uint8_t>(direction));
    }
}

void face_unit_direction_point(CUnit* unit, int direction) {
    if (CFlingy* f = unit_flingy(unit)) {
        flingy_face_direction_point(f, static_cast<uint8_t>(direction));
    }
}

void set_unit_top_speed(CUnit* unit, int speed) {
    if (CFlingy* f = unit_flingy(unit)) {
        // Only the limit is written; flingy_set_speed is not called, unlike in set_unit_speed.
        f->top_speed = speed;
    }
}

// What a script did to its unit's flingy.
void steer_unit(const ScriptSteeredUnit& steered, void*) {
    switch (steered.kind) {
        case ScriptSteeredUnit::Kind::turned:
            turn_unit(steered.unit, steered.value);
            break;
        case ScriptSteeredUnit::Kind::speed_set:
            set_unit_speed(steered.unit, steered.value);
            break;
        case ScriptSteeredUnit::Kind::direction_set:
            set_unit_direction(steered.unit, steered.value);
            break;
        case ScriptSteeredUnit::Kind::faced_direction:
            face_unit_direction_point(steered.unit, steered.value);
            break;
        case ScriptSteeredUnit::Kind::top_speed_set:
            set_unit_top_speed(steered.unit, steered.value);
            break;
    }
}

void launch_flingy(const ScriptFlingyLaunched& launched, void*) {
    create_unstable_flingy(launched.flingy_id, launched.x, launched.y, launched.player);
}

}  // namespace

void install_mover_script_hooks() {
    thingy_spawned.listen(ThingySpawnedPlace::movers, make_spawned_thingy);
    script_steered_unit.listen(ScriptSteeredUnitPlace::movers, steer_unit);
    script_flingy_launched.listen(ScriptFlingyLaunchedPlace::movers, launch_flingy);
}

namespace {

// A script's end of the target marker's showing.
[[maybe_unused]] const bool kMoversHearTheScripts =
    (script_marker_hidden.listen(ScriptMarkerHiddenPlace::movers,
                                 [](const ScriptMarkerHidden&, void*) { hide_target_marker(); }),
     true);

}  // namespace
