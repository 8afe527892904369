/*
 * Callbacks wait in a heap-allocated list that add_exit_callback creates when there is none and
 * walk_exit_callbacks empties and frees. run_exit_callbacks joins the steps: the walk, then
 * program_ending's listeners, then the end of the process. After a walk, g_exit_ran blocks another
 * until forget_exit_callbacks clears it.
 */
#include "base/exit_callbacks.h"

#include <cstdlib>

#include "base/fatal_error.h"

constinit EventList<ProgramEnding, ProgramEndingPlace> program_ending;

namespace {

ExitCallback* g_exit_list  = nullptr;
int16_t       g_exit_index = kExitCallbackSlots - 1;
bool          g_exit_ran   = false;

}  // namespace

int walk_exit_callbacks(uint8_t code) {
    int called = 0;
    if (g_exit_list != nullptr && !g_exit_ran) {
        // Set before the first call, so that a callback reaching this function again gets 0
        // instead of a nested walk.
        g_exit_ran = true;
        for (; g_exit_index >= 0; --g_exit_index) {
            ExitCallback callback = g_exit_list[g_exit_index];
            if (callback == nullptr) {
                continue;
            }
            // Emptied before the call, so that a callback that ends the program is never called twice.
            g_exit_list[g_exit_index] = nullptr;
            callback(code);
            ++called;
        }
        std::free(g_exit_list);
        g_exit_list = nullptr;
    }
    return called;
}

int add_exit_callback(ExitCallback callback) {
    if (g_exit_list == nullptr) {
        g_exit_list = static_cast<ExitCallback*>(std::calloc(kExitCallbackSlots, sizeof(ExitCallback)));
        if (g_exit_list == nullptr) {
            fatal_errorf("APPADDEX:1");
        }
    }
    int free_slot = -1;
    // The scan goes on after a free slot is found, so that a duplicate further up is still
    // refused.
    for (int i = 0; i < kExitCallbackSlots; ++i) {
        if (g_exit_list[i] == callback) {
            return 0;
        }
        if (g_exit_list[i] == nullptr && free_slot < 0) {
            free_slot = i;
        }
    }
    if (free_slot < 0) {
        fatal_errorf("APPADDEX:1");
    }
    g_exit_list[free_slot] = callback;
    return 1;
}

void forget_exit_callbacks() {
    std::free(g_exit_list);
    g_exit_list  = nullptr;
    g_exit_index = kExitCallbackSlots - 1;
    g_exit_ran   = false;
}

void run_exit_callbacks(uint8_t exit_code) {
    walk_exit_callbacks(exit_code);
    program_ending.raise({exit_code});
    std::exit(exit_code);
}
