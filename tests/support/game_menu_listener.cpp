// The in-game menu keeps one record for the program: a test whose game ended with the menu open, or that
// read VANTRELL_GAME_MENU_OPEN, would leave its panels and its spent variable to the next test. Each test
// starts with the menu closed and the variable unread, as a new process does.
#include <gtest/gtest.h>

#include "port/ingame/port_game_menu.h"

namespace {

class GameMenuListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { game_menu_reset(); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new GameMenuListener);
    return true;
}();

}  // namespace
