// The fight scene of the combat tests and benchmarks, on top of the unit scene: soldiers shoot from their
// attack animations, and their shots are bullets of their own flingy, sprite and image whose script
// launches them and hits from its Death animation.
#pragma once

#include "engine/map/los.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/iscript.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "tests/support/unit_scene_data.h"
#include "tools/fixture/fixture_iscript.h"

namespace fight_scene {

using unit_scene::kSoldier;

// Soldiers shoot from their attack animations; their shots fly to the target and hit from their Death.
inline const char* kFightScripts = R"(
.script 0 12
.anim Init idle
.anim Death die
.anim GndAttkInit shoot
.anim AirAttkInit shoot
.anim GndAttkRpt shoot
.anim AirAttkRpt shoot
idle:  playfram 0
       wait 1
       goto idle
shoot: attack
       wait 2
       gotorepeatattk
       goto idle
die:   wait 1
       end
.script 3 2
.anim Init launch
.anim Death hit
.anim GndAttkInit fly
.anim AirAttkInit fly
launch: wait 1
        sigorder 1
fly:    wait 1
        goto fly
hit:    domissiledmg
        wait 1
        end
)";

inline constexpr int kShotFlingy = 7;
inline constexpr int kShotImage  = 1;
inline constexpr int kShotSprite = 1;
inline constexpr int kGuard      = 3;

// The shot's chain beside the scene's: flingy 7 -> sprite 1 -> image 1 (script 3, the scene's picture).
inline bool load_fight_data() {
    const fixture::AssembledIscript script = fixture::assemble_iscript(kFightScripts);
    if (!script.error.empty() || !iscript_load(script.bytes)) {
        return false;
    }
    images_dat.grp[kShotImage]               = images_dat.grp[0];
    image_grps[kShotImage]                   = image_grps[0];
    images_dat.script[kShotImage]            = 3;
    sprites_dat.image[kShotSprite]           = kShotImage;
    flingy_dat.sprite[kShotFlingy]           = kShotSprite;
    flingy_dat.top_speed[kShotFlingy]        = 8 * 256;
    flingy_dat.acceleration[kShotFlingy]     = 8 * 256;
    flingy_dat.halt_distance[kShotFlingy]    = 0;
    flingy_dat.turn_radius[kShotFlingy]      = 127;
    flingy_dat.movement_control[kShotFlingy] = kMovementNoBraking;
    weapons_dat.flingy[0]                    = kShotFlingy;
    weapons_dat.behaviour[0]                 = 1;
    weapons_dat.explosion[0]                 = 1;
    weapons_dat.target_flags[0]              = kTargetAir | kTargetGround;
    weapons_dat.damage_factor[0]             = 1;
    weapons_dat.lifetime[0]                  = 60;
    weapons_dat.attack_angle[0]              = 128;
    weapons_dat.damage_type[0]               = 3;
    units_dat.target_range[kSoldier]         = 7;
    // Soldiers that lose their target go back to guarding, as fighting units do.
    units_dat.return_to_idle_order[kSoldier] = kGuard;
    units_dat.idle_order[kSoldier]           = kGuard;
    return true;
}

// start_fresh_fight: a new fight on a started scene as the first game of a fresh process would have it:
// open ground, every object table and the shared vision reset, the sight shapes of its map built,
// the fight's data loaded.
inline bool start_fresh_fight() {
    map_tile_flags.assign(64 * 64, 0);
    // The scripts before the tables: the thingy reset makes the target marker, whose image starts its
    // script at once, and a marker started under the scene's scripts would run at a position of theirs.
    if (!load_fight_data()) {
        return false;
    }
    reset_thingies();
    reset_flingies();
    reset_bullets();
    reset_shared_vision();
    // The sight shapes a game's map load builds: every 100th frame the fog comes back, and only the units'
    // sight, applied through them, keeps what they see in view (the caller frees them at its end).
    free_sight_shapes(sight_shapes, kSightShapeCount);
    build_sight_shapes(sight_shapes, kSightShapeCount, map_size.width_tiles);
    return true;
}

// place: a unit made (create_unit gives it finished, placed and counted) and seen at once.
inline CUnit* place(int type, int x, int y, int player) {
    CUnit* u = create_unit(type, x, y, player);
    if (u != nullptr) {
        refresh_unit_visibility(unit_flingy(u));
    }
    return u;
}

}  // namespace fight_scene
