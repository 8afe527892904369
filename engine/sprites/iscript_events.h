// What the animation scripts tell the folders above them as they run: one record per happening and one list
// of listeners each (base/event_list.h). The interpreter raises them and never names who hears; the game's
// sounds, the movers and the bullets place their listeners at start.
#pragma once

#include "base/event_list.h"

struct CBullet;
struct CUnit;

// A script's sound opcode (playsnd, playsndrand, playsndbtwn) chose its sound, at the image's sprite's map
// position.
struct ScriptSoundPlayed {
    int sound = 0;
    int x     = 0;
    int y     = 0;
};
enum class ScriptSoundPlayedPlace {
    sounds,  // the sound is played at the position, for the players who hear that place
    count
};
extern EventList<ScriptSoundPlayed, ScriptSoundPlayedPlace> script_sound_played;

// A script ran the opcode that ends the ground target marker's showing.
struct ScriptMarkerHidden {};
enum class ScriptMarkerHiddenPlace {
    movers,  // the marker thingy is no longer drawn
    count
};
extern EventList<ScriptMarkerHidden, ScriptMarkerHiddenPlace> script_marker_hidden;

// A script steered the flingy part of its unit: turned it by `value` (turn1cwise, turnccwise, turncwise,
// turnrand), set its speed to `value` (move), its direction (setfldirect), faced a direction point
// (setspawnframe) or set its top speed (setflspeed).
struct ScriptSteeredUnit {
    enum class Kind { turned, speed_set, direction_set, faced_direction, top_speed_set };
    CUnit* unit  = nullptr;
    Kind   kind  = Kind::turned;
    int    value = 0;
};
enum class ScriptSteeredUnitPlace {
    movers,  // the unit's flingy turns, speeds up or aims as told
    count
};
extern EventList<ScriptSteeredUnit, ScriptSteeredUnitPlace> script_steered_unit;

// A script launched an unstable flingy (uflunstable) of the player at a map point.
struct ScriptFlingyLaunched {
    int flingy_id = 0;
    int x         = 0;
    int y         = 0;
    int player    = 0;
};
enum class ScriptFlingyLaunchedPlace {
    movers,  // the flingy is made with a random direction and its visibility taken at once
    count
};
extern EventList<ScriptFlingyLaunched, ScriptFlingyLaunchedPlace> script_flingy_launched;

// A script's sprite opcode (sprol, highsprol, lowsprul, sprul, spruluselo, sproluselo) or a building's
// landing or lift-off dust spawned a sprite of no unit, of player 0, at a map point: it stands at
// `elevation`, faces `direction` (-1: as its own script sets it) and is drawn flipped or not.
struct ThingySpawned {
    int  sprite_id = 0;
    int  x         = 0;
    int  y         = 0;
    int  elevation = 0;
    int  direction = -1;
    bool flipped   = false;
};
enum class ThingySpawnedPlace {
    movers,  // a thingy is made with its visibility taken at once, then raised, turned and flipped as told
    count
};
extern EventList<ThingySpawned, ThingySpawnedPlace> thingy_spawned;

// A bullet's script reached its damage (domissiledmg, dogrddamage).
struct ScriptBulletHit {
    CBullet* bullet = nullptr;
};
enum class ScriptBulletHitPlace {
    bullets,  // the bullet does its weapon's damage
    count
};
extern EventList<ScriptBulletHit, ScriptBulletHitPlace> script_bullet_hit;
