// The animation scripts' hold on movers: the opcodes that spawn thingies and test a flingy's reach ask this
// layer through the interpreter's hook table (iscript.h); those that launch flingies and turn, speed up or
// aim the flingy part of the script's unit it hears on iscript_events.h's lists. Installed by the movers'
// set-up, so the hooks and listeners are there whenever a game has movers. The target marker hears the
// scripts' end of its showing (iscript_events.h).
#pragma once

// install_mover_script_hooks: fills the interpreter's thingy hook and places the listeners.
void install_mover_script_hooks();
