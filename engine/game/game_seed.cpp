/*
 * Picks a new game's seed by asking its possible sources in a fixed order, the first that has one
 * winning.
 */
#include "game/game_seed.h"

#include <cstdlib>

#include "port/base/port_launch_record.h"
#include "port/svc/svc_bench.h"
#include "port/svc/svc_trainer.h"

namespace {
// A flag apart from the value lets 0 be fixed as a seed like any other number.
bool     seed_fixed = false;
uint32_t fixed_seed = 0;
}  // namespace

void observe_set_seed(uint32_t seed) {
    seed_fixed = true;
    fixed_seed = seed;
}

uint32_t choose_game_seed(uint32_t default_seed) {
    return choose_game_seed_for(get_launch_options().seed.c_str(), default_seed);
}

uint32_t choose_game_seed_for(const char* seed_option, uint32_t default_seed) {
    if (seed_fixed) {
        return fixed_seed;
    }
    uint32_t seed = 0;
    if (trainer_fixed_seed(&seed)) {
        return seed;
    }
    // Text without a leading number, such as "abc", is not empty: it passes this test and reads as
    // 0.
    if (seed_option == nullptr || *seed_option == '\0') {
        return bench_run_seed(&seed) ? seed : default_seed;
    }
    // Base 0 is the classic reading: "0x10" is 16 and "010" is 8.
    return static_cast<uint32_t>(std::strtoul(seed_option, nullptr, 0));
}
