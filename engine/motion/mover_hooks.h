// The animation scripts' hold on movers: the opcodes that spawn thingies and flingies, and those that turn,
// speed up or aim the flingy part of the script's unit, reach this layer through the interpreter's hook
// table (iscript.h). Installed by the movers' set-up, so the hooks are there whenever a game has movers. The
// target marker hears the scripts' end of its showing (iscript_events.h).
#pragma once

// install_mover_script_hooks: fills the interpreter's thingy and flingy hooks.
void install_mover_script_hooks();
