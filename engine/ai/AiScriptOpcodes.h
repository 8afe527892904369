// The routine of each opcode of the computer players' byte code (their encoding is AiScriptTable.h).
//
// The routines come from two places: the control opcodes (jumps, tests, waits, calls, thread control) in
// AiScriptControl.cpp, the opcodes that act on the world in the files of AiScriptActions.cpp. Each file
// answers for its own ids through one lookup; an id neither answers for gets a routine that logs
// "AI script opcode N has no routine" once and ends the thread, never a made-up effect.
#pragma once

#include <cstdint>

#include "ai/AiScript.h"
#include "ai/AiScriptTable.h"

// ai_control_opcode_routine: the routine of a control opcode, null for any other id (AiScriptControl.cpp).
AiOpcodeRoutine ai_control_opcode_routine(int opcode);
// ai_action_opcode_routine: the routine of an opcode that acts on the world, null for an id it does not
// answer for (AiScriptActions.cpp).
AiOpcodeRoutine ai_action_opcode_routine(int opcode);
// ai_opcode_routine: the routine the step runs for an opcode 0..112: the control one, else the action one,
// else the not-built routine.
AiOpcodeRoutine ai_opcode_routine(int opcode);

// ai_script_illegal: opcode 40's end of the program ("Illegal AI script executed." through fatal_errorf);
// fuzzing replaces it, and the opcode then ends its thread.
extern void (*ai_script_illegal)(const char* text);

// --- checked operands for routines ------------------------------------------------------------------------

// ai_script_unit_type: a type operand as the thread's player uses it. Mapped: a classic type passed through
// the "ai" map of the player's mod race (race_unit_for_classic; unchanged without one); as given: unchanged.
// False for an id that is neither a classic type (below 228) nor a mod type (256 up to the type count).
bool ai_script_unit_type(const AiOpcodeCall& call, uint32_t raw, bool mapped, uint16_t* type);
// ai_script_upgrade, ai_script_tech: the same for upgrade and tech ids (below 61 and 44), each mapped through
// the race's map of upgrades or techs to a row the game has.
bool ai_script_upgrade(const AiOpcodeCall& call, uint32_t raw, uint16_t* upgrade);
bool ai_script_tech(const AiOpcodeCall& call, uint32_t raw, uint16_t* tech);
// ai_script_player_in_play: a player byte names a slot in play (0..7, or the extended players).
bool ai_script_player_in_play(uint32_t player);
