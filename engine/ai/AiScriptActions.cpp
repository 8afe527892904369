// The opcodes of the computer players' byte code that act on the world: towns and build tasks, the attack
// force and attacks, the defence lists, the player's switches, alliances and unit orders.
//
// Each opcode's routine lives in its own group's file; this lookup is the one place that names them, so
// adding an opcode is adding its file and one case here. An id answered with null falls back to the
// step's not-built routine, which says so in the log and ends the thread.
#include "ai/AiScriptOpcodes.h"

/*
==========
ai_action_opcode_routine
==========
*/
AiOpcodeRoutine ai_action_opcode_routine(int opcode) {
    switch (opcode) {
        default:
            return nullptr;
    }
}
