// The multiplayer screen's ties to the seat, the room match set-up and the command line, filled once at the
// program's start.
#pragma once

// install_lan_hooks: the multiplayer screen's call table over this copy's seat and its launch options.
void install_lan_hooks();
