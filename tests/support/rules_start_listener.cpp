// Every game start decides its rules, and the decision stays after the game ends, as in the program, where
// the next game decides again. A test that reads the rules without starting a game (a selection's command
// form, a command card, a save's unit records) must not read those of whatever game an earlier test of the
// process played: before each test the rules are put back to those the program starts with, the classic ones
// with no flag and nothing recorded, as a test run alone in a fresh process finds them.
#include <gtest/gtest.h>

#include "port/base/port_rules.h"

namespace {

class RulesStartListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        set_current_rules(false, 0, false);
        clear_recorded_rules();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RulesStartListener);
    return true;
}();

}  // namespace
