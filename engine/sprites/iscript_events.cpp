#include "sprites/iscript_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<ScriptSoundPlayed, ScriptSoundPlayedPlace>       script_sound_played;
constinit EventList<ScriptMarkerHidden, ScriptMarkerHiddenPlace>     script_marker_hidden;
constinit EventList<ScriptSteeredUnit, ScriptSteeredUnitPlace>       script_steered_unit;
constinit EventList<ScriptFlingyLaunched, ScriptFlingyLaunchedPlace> script_flingy_launched;
constinit EventList<ScriptBulletHit, ScriptBulletHitPlace>           script_bullet_hit;
constinit EventList<ThingySpawned, ThingySpawnedPlace>               thingy_spawned;
