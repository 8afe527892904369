// What a replay's extension block and a saved game's own sections hand to subsystems that are not built
// yet: the benchmark's army and pools, the unit table size and the active mod. Each setter takes
// the bytes the file carried, reports once that its subsystem is not built when it is given any, and keeps
// nothing: no game of this build can have recorded them. A clearing call (null or 0) is silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void set_replay_army_and_pools(uint32_t army, uint32_t pools);
// The loaded mod's id and data fingerprint, which the replay's rules record keeps, are the mod data's own.
#include "port/data/port_moddata.h"
// The game mode's record (set_replay_mode, check_replay_mode) is the game modes' own.
#include "port/data/port_mode_choice.h"
// The rich list (set_replay_rich_list) is the rich bases' own.
#include "port/data/port_rich_bases.h"
