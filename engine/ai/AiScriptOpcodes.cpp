#include "ai/AiScriptOpcodes.h"

#include "port/data/port_modraces.h"
#include "port/svc/svc_modes.h"
#include "sprites/unit_links.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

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

namespace {

// The player of the thread that runs the opcode; -1 without one (no race maps anything then).
int thread_player(const AiOpcodeCall& call) {
    return call.thread != nullptr ? static_cast<int>(call.thread->player) : -1;
}

}  // namespace

bool ai_script_unit_type(const AiOpcodeCall& call, uint32_t raw, bool mapped, uint16_t* type) {
    bool classic = raw < static_cast<uint32_t>(kClassicUnitTypes);
    bool mod     = raw >= 256 && raw < static_cast<uint32_t>(unit_type_count());
    if (!classic && !mod) {
        return false;
    }
    // A player of a mod race asks for its race's own unit where the script names the classic one.
    const int own = mapped && classic
                        ? race_unit_for_classic(thread_player(call), static_cast<int>(raw), unit_type_count())
                        : static_cast<int>(raw);
    *type         = static_cast<uint16_t>(own);
    return true;
}

bool ai_script_upgrade(const AiOpcodeCall& call, uint32_t raw, uint16_t* upgrade) {
    if (raw >= static_cast<uint32_t>(kClassicUpgrades)) {
        return false;
    }
    const int own = race_upgrade_for_classic(thread_player(call), static_cast<int>(raw));
    *upgrade      = static_cast<uint16_t>(own >= 0 && own < upgrade_count_value ? own : raw);
    return true;
}

bool ai_script_tech(const AiOpcodeCall& call, uint32_t raw, uint16_t* tech) {
    if (raw >= static_cast<uint32_t>(kClassicTechs)) {
        return false;
    }
    const int own = race_tech_for_classic(thread_player(call), static_cast<int>(raw));
    *tech         = static_cast<uint16_t>(own >= 0 && own < tech_count_value ? own : raw);
    return true;
}

bool ai_script_player_in_play(uint32_t player) {
    return player < (extended_players_enabled ? 65u : 8u);
}
