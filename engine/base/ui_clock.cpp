/*
 * Routes each dialog_ticks call through one function pointer, which is never null because a null
 * argument selects system_ticks.
 */
#include "base/ui_clock.h"

#include "platform/clock.h"

namespace {

uint32_t system_ticks() {
    return static_cast<uint32_t>(plat::tick_count_ms());
}
uint32_t (*clock_source)() = system_ticks;

}  // namespace

uint32_t dialog_ticks() {
    return clock_source();
}

void set_dialog_clock(uint32_t (*clock)()) {
    clock_source = clock != nullptr ? clock : system_ticks;
}
