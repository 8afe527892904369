#include "ai/AiScriptOpcodes.h"

#include "port/svc/svc_modes.h"
#include "units/DatTables.h"
#include "units/UnitsDat.h"
#include "units/unit_links.h"

namespace {

// The routine of an opcode number the table has no routine for: it says so once per opcode and ends the
// thread, so that a script never goes on as if the opcode had had its effect.
AiStep opcode_not_built(AiOpcodeCall& call) {
    static bool reported[kAiScriptOpcodes] = {};
    if (!reported[call.opcode]) {
        reported[call.opcode] = true;
        log_ai_script("AI script opcode %d has no routine", call.opcode);
    }
    return AiStep::ended;
}

struct RoutineTable {
    AiOpcodeRoutine routines[kAiScriptOpcodes];
    RoutineTable() {
        for (int op = 0; op < kAiScriptOpcodes; ++op) {
            AiOpcodeRoutine routine = ai_control_opcode_routine(op);
            if (routine == nullptr) {
                routine = ai_action_opcode_routine(op);
            }
            routines[op] = routine != nullptr ? routine : opcode_not_built;
        }
    }
};

}  // namespace

AiOpcodeRoutine ai_opcode_routine(int opcode) {
    static const RoutineTable table;
    return table.routines[opcode];
}

// --- checked operands --------------------------------------------------------------------------------------

bool ai_script_unit_type(const AiOpcodeCall&, uint32_t raw, bool, uint16_t* type) {
    // No mod race is loaded into the engine yet, so the mapping of a classic type through the player's race
    // is the type itself; the check alone decides.
    bool classic = raw < static_cast<uint32_t>(kClassicUnitTypes);
    bool mod     = raw >= 256 && raw < static_cast<uint32_t>(unit_type_count());
    if (!classic && !mod) {
        return false;
    }
    *type = static_cast<uint16_t>(raw);
    return true;
}

bool ai_script_upgrade(const AiOpcodeCall&, uint32_t raw, uint16_t* upgrade) {
    if (raw >= static_cast<uint32_t>(kClassicUpgrades)) {
        return false;
    }
    *upgrade = static_cast<uint16_t>(raw);
    return true;
}

bool ai_script_tech(const AiOpcodeCall&, uint32_t raw, uint16_t* tech) {
    if (raw >= static_cast<uint32_t>(kClassicTechs)) {
        return false;
    }
    *tech = static_cast<uint16_t>(raw);
    return true;
}

bool ai_script_player_in_play(uint32_t player) {
    return player < (extended_players_enabled ? 65u : 8u);
}
