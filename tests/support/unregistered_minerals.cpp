// A test switch of the rewind self-test, linked only into the program the tests start (vantrell-switched),
// never into the shipped one: VANTRELL_TEST_UNREGISTERED_MINERALS leaves the players' minerals out of the
// game state, so that the self-test's tests see what a table nobody registered does to a rewind. Set before
// main, ahead of any game.
#include <cstdlib>

#include "engine/base/state_regions.h"
#include "engine/units/record/PlayerTables.h"

namespace {

[[maybe_unused]] const bool minerals_left_out =
    std::getenv("VANTRELL_TEST_UNREGISTERED_MINERALS") != nullptr && withdraw_state_region(&player_minerals);

}  // namespace
