/*
 * Defines the scene's event lists. With constinit they are initialised before any dynamic
 * initialisation runs, so start-up code already finds them constructed.
 */
#include "port/scene/port_scene_events.h"

constinit EventList<UntakenSceneDropped, UntakenSceneDroppedPlace> untaken_scene_dropped;
constinit EventList<ScreenMaskArrived, ScreenMaskArrivedPlace>     screen_mask_arrived;
constinit EventList<SceneMaskRefused, SceneMaskRefusedPlace>       scene_mask_refused;
constinit EventList<SceneFrameMasked, SceneFrameMaskedPlace>       scene_frame_masked;
constinit EventList<SceneCheckNoted, SceneCheckNotedPlace>         scene_check_noted;
