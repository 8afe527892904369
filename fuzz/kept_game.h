// One game of the unit scene kept for a whole fuzzing run: set up once, and after each input made again as
// the set-up made it, then checked to be the state every input begins from, so that no input leaves
// anything to the next. Each target names what its inputs change beyond the world (`forget`: its own
// tables, first), how the slots are seated before the restart (`seat`) and what stands in the world after it
// (`populate`).
#pragma once

#include <cstdint>
#include <string>

#include "engine/ai/Teams.h"
#include "engine/motion/CThingy.h"
#include "engine/units/record/CUnit.h"
#include "fuzz/fresh_state.h"
#include "tests/support/unit_scene_data.h"

namespace fuzz_support {

struct KeptGameSteps {
    const char* target;
    uint32_t    seed;
    void (*forget)();
    void (*seat)();
    void (*populate)();
};

class KeptGame {
public:
    KeptGame(const std::string& folder, const KeptGameSteps& steps) : game(folder), steps_(steps) {
        if (game.error.empty()) {
            // The start reads the tables and draws from the random generator before the world is made; the
            // state every input begins from is the one each reset makes.
            game.start(1700, steps_.seed);
            rebuild();
            fresh_.take();
        }
    }

    // The world rebuilt, and checked to be the one every input begins from.
    void reset() {
        rebuild();
        fresh_.expect_again(steps_.target);
    }

    unit_scene::UnitGame game;

private:
    void rebuild() {
        steps_.forget();
        // The units and thingies go with their sprites, which the restart resets.
        release_thingies();
        release_unit_table();
        steps_.seat();
        game.restart(steps_.seed);
        // As a game's set-up: alliances and shared vision as the slots give them, whatever the run set.
        init_alliances();
        steps_.populate();
    }

    KeptGameSteps steps_;
    FreshState    fresh_;
};

}  // namespace fuzz_support
