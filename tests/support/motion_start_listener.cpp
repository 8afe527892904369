// A game set up after the front end's single-player exit opens with the reveal of its picture, as in the
// program, where the player goes on to that game. A test that leaves through that exit (or arms the reveal
// itself) must not have the next test's game open scaled and faded, its HUD drawn shifted: before each test
// the motion clock is put back at rest and no countdown is left, as a test run alone in a fresh process finds
// it.
#include <gtest/gtest.h>

#include "port/front/port_intro.h"
#include "port/front/port_motion.h"

namespace {

class MotionStartListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        motion_reset();
        // A countdown left armed or running would hold the next test's game and take its input.
        intro_reset();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new MotionStartListener);
    return true;
}();

}  // namespace
