// A game with a mod's rules writes the mod's rows and counts into the engine's tables, and only the next
// game's set-up through the mod data puts the classic ones back. A test whose game is made another way would
// play with the rows the last test's mod left (its saves carrying the mod's techs), so each test starts with
// the classic rows, as a new process does.
#include <gtest/gtest.h>

#include "engine/shell/mod_data.h"

namespace {

class ModRowsListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { put_mod_rows_back(); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModRowsListener);
    return true;
}();

}  // namespace
