#include "game/game_clock.h"

#include <algorithm>

#include "platform/clock.h"
#include "port/base/port_loop_switches.h"

namespace {

// --- the counter ---
uint64_t system_counter() {
    return plat::perf_counter();
}
ClockCounterFn counter_fn        = &system_counter;
uint64_t       counter_frequency = 0;

// --- the game clock ---
GameClockFn replacement  = nullptr;
uint32_t    skipped_ms   = 0;
uint32_t    extra_ms     = 0;
uint32_t    last_reading = 0;

}  // namespace

// Constant-initialised: the clock runs at its own pace until the view speeds it up.
constinit GameClockRecord game_clock_record;

// --- the counter ----------------------------------------------------------------------------------------

void set_clock_counter(ClockCounterFn counter, uint64_t frequency) {
    counter_fn        = counter != nullptr ? counter : &system_counter;
    counter_frequency = counter != nullptr ? frequency : 0;
}

uint64_t clock_counter() {
    return counter_fn();
}

uint64_t clock_frequency() {
    if (counter_frequency == 0) {
        counter_frequency = plat::perf_frequency();
    }
    return counter_frequency;
}

uint32_t clock_reading_ms() {
    if (frame_timing_on()) {
        return static_cast<uint32_t>(counter_to_ms(clock_counter(), clock_frequency()));
    }
    // The tick count: the system's milliseconds, or the injected counter's when a test put one in place.
    if (counter_fn != &system_counter) {
        return static_cast<uint32_t>(counter_to_ms(clock_counter(), clock_frequency()));
    }
    return static_cast<uint32_t>(plat::tick_count_ms());
}

uint64_t counter_to_ms(uint64_t counter, uint64_t frequency) {
    if (frequency == 0) {
        return 0;
    }
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

// --- the game clock -------------------------------------------------------------------------------------

void set_game_clock(GameClockFn clock) {
    replacement = clock;
    skipped_ms  = 0;
}

void skip_game_clock(uint32_t ms) {
    skipped_ms += ms;
}

uint32_t game_clock_ms() {
    if (replacement != nullptr) {
        return static_cast<uint32_t>(replacement()) + skipped_ms;
    }
    const uint32_t reading      = clock_reading_ms();
    const int32_t  speed_factor = game_clock_record.speed_factor;
    if (speed_factor >= 2) {
        extra_ms += static_cast<uint32_t>(speed_factor - 1) * (reading - last_reading);
        last_reading = reading;
    }
    return reading + extra_ms + skipped_ms;
}

void set_clock_speed_factor(int32_t factor) {
    const uint32_t reading      = clock_reading_ms();
    int32_t&       speed_factor = game_clock_record.speed_factor;
    if (speed_factor > 1) {
        extra_ms += static_cast<uint32_t>(speed_factor - 1) * (reading - last_reading);
    }
    // The game's record holds the factor: the game loop's catch-up deadline stretches with it.
    speed_factor = factor <= 0 ? 1 : std::min(factor, 8);
    last_reading = clock_reading_ms();
}

int32_t clock_speed_factor() {
    return game_clock_record.speed_factor;
}
