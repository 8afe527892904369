// The handlers of the commands that act on units: selections, orders with and without a target, building
// placement, production, research and upgrades, and the command card's unit actions.
//
// Every handler acts for the acting player (units/core/CUnitSelect.h): it reads the acting player's
// selection, checks the requirement rules for the acting player and gives orders through the unit code. A
// handler reports nothing back: a refused command simply has no effect, the same on every copy. Every id in a
// payload (unit, unit type, order, tech, upgrade) is checked against its table before use, since the bytes
// come from a peer or a replay.
#pragma once

#include <cstdint>

#include "net/CommandExec.h"

/*
==========
unit_command_handler

The handler of an opcode that acts on units, or null for the other opcodes.
==========
*/
CommandHandler unit_command_handler(uint8_t opcode);
