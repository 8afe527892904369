// The rules of a game stay decided after it ends, as in the program, where the next game decides them again
// at its start. A test that plays a part of a game without starting one (a scene, a table's step) must not
// play it under the rules an earlier test's game decided: before each test the decision, the rules a replay
// or save carried and the set-up record are put back as a fresh process finds them. So are the mode
// selections: a selection left pending, or a replay's mode record, would give the next test's game a mode.
#include <gtest/gtest.h>

#include "port/base/port_rules.h"
#include "port/data/port_mode_choice.h"

namespace {

class RulesStartListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        set_current_rules(false, 0, false);
        clear_recorded_rules();
        reset_setup_record();
        reset_mode_choice();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RulesStartListener);
    return true;
}();

}  // namespace
