// Feeds arbitrary bytes to the computer players' script step as "scripts\aiscript.bin": when the file's
// table is sound, a thread is started at every entry's position (and at a few positions taken from the
// bytes) and the run list is stepped for a while, so that jumps, operands, texts, spawns and stops are all
// read from the fuzzed bytes, on the unit scene's small world with a few units of a computer player and its
// enemy. Every read must stay inside the file and every pass must end. One game serves the whole run: it
// is set up once, and after each input only what a script run changes (threads, computer players, towns,
// units and their sprites, counts, resources, random state) is put back as the set-up left it; the state
// hash must then be the set-up's again, so that no input leaves anything to the next.
//
// An input's work is bounded here, not in the engine: a pass steps each thread whose wait ran out, and a
// step runs at most the step bound of opcodes, so the threads stepped over an input's passes bound its
// opcodes. Threads that start threads, each running to the step bound, would otherwise fill the pool and
// run for minutes; the passes stop once the next one could take the input past its budget.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ai/AiScript.h"
#include "engine/ai/AiScriptOpcodes.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Teams.h"
#include "engine/base/player_slot.h"
#include "engine/motion/CThingy.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "fuzz/fuzz_temp_folder.h"
#include "fuzz/kept_game.h"
#include "tests/support/unit_scene_data.h"

namespace {

// Opcode 40 ends the program in a game; here it only ends its thread.
void ignore_illegal(const char*) {}

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at) {
    return at + 4 <= bytes.size()
               ? static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                     static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24
               : 0;
}

constexpr uint32_t kSeed = 3;

// The passes an input is stepped for, the threads its table may start, and the thread steps all its passes
// may take. A step at the step bound takes 20 to 45 ms in the instrumented build, so the budget's 48 are
// about two seconds at most; a pass runs only within it. The table's threads and the eight the bytes give
// fit the first pass. A script that waits between its steps runs all its passes; one that keeps many
// threads busy every pass is cut after a few, its opcodes all reached by then.
constexpr int      kPasses       = 200;
constexpr int      kTableThreads = 32;
constexpr uint64_t kStepBudget   = 48;

// The threads the next pass steps: those on the run list whose wait has run out.
uint64_t threads_due() {
    uint64_t due = 0;
    for (const AiScriptThread* thread = ai_thread_run_list.head; thread != nullptr; thread = thread->next) {
        due += thread->wait == 0 ? 1 : 0;
    }
    return due;
}

// The small world's units: workers and soldiers of the computer player, soldiers of its enemy.
// The slots are seated before the restart, whose outcome tables take the players that compete from them.
void seat_players() {
    player_slots[0].type = 1;
    player_slots[1].type = 2;
}

void populate() {
    for (int i = 0; i < 4; ++i) {
        create_unit(i % 2 == 0 ? unit_scene::kWorker : unit_scene::kSoldier, 300 + 64 * i, 300, 0);
        create_unit(unit_scene::kSoldier, 900 + 64 * i, 700, 1);
    }
    reset_ai_players();
    init_ai_thread_pool();
}

// What an input's run changes of the scripts, forgotten before the world is made again.
void forget_scripts() {
    init_ai_thread_pool();
    free_ai_scripts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz_support::KeptGame kept(fuzz_support::run_folder("ai_script_fuzz"),
                                       {"ai_script_fuzz", kSeed, forget_scripts, seat_players, populate});
    if (!kept.game.error.empty()) {
        __builtin_trap();
    }
    ai_script_illegal = &ignore_illegal;
    // The copy is exactly the input's size, so that any read past the file's end is caught.
    std::vector<uint8_t> file(data, data + size);
    if (!set_ai_script_file(kAiScriptFileClassic, file.data(), static_cast<uint32_t>(file.size()))) {
        return 0;
    }
    const int32_t area[4] = {32, 32, 96, 64};
    int           started = 0;
    for (uint32_t entry = u32_at(file, 0);
         entry + 8 <= file.size() && u32_at(file, entry) != 0 && started < kTableThreads;
         entry += 16, ++started) {
        start_ai_thread(0, u32_at(file, entry + 4), area, kAiScriptFileClassic);
    }
    for (size_t at = 4; at < 12 && at < file.size(); ++at) {
        start_ai_thread(0, file[at], nullptr, kAiScriptFileClassic);
    }
    uint64_t steps = 0;
    for (int pass = 0; pass < kPasses && ai_thread_run_list.head != nullptr; ++pass) {
        const uint64_t due = threads_due();
        if (steps + due > kStepBudget) {
            break;
        }
        steps += due;
        run_ai_scripts();
    }
    kept.reset();
    return 0;
}
