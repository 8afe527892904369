// The program opens on the new front end's home screen; the walks of the classic menus (the main menu, the
// login, the set-up screens) drive the classic screens as a player who switched the new menus off does.
// Before each test VANTRELL_FRONT is 0 in this process, and so in every program it starts: a test of the
// new front end sets it to 1 itself, or empty so that the data folder's `menus` setting decides. Set anew
// before every test, so that a test that changed it never decides for the next one.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ClassicMenusListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { ::setenv("VANTRELL_FRONT", "0", 1); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClassicMenusListener);
    return true;
}();

}  // namespace
