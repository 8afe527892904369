// The animation scripts' hold on movers: the sprites a script or a building's dust spawns become thingies
// here, and the flingies a script launches and the turns, speeds and aims it gives the flingy part of its
// unit are done here, all heard on iscript_events.h's lists. Installed by the movers' set-up, so the
// listeners are there whenever a game has movers. The target marker hears the scripts' end of its showing
// (iscript_events.h).
#pragma once

// install_mover_script_hooks: places the listeners.
void install_mover_script_hooks();
