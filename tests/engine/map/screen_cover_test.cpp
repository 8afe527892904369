// The rows a cover shape hides, as the screen records them for the map each time it builds its masks.
#include "engine/map/screen_cover.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/screen.h"
#include "engine/video/vidblit.h"

namespace {

class ScreenCover : public ::testing::Test {
protected:
    void SetUp() override {
        clear_cover_shapes();
        set_screen_size(640, 480);
    }
    void TearDown() override {
        clear_cover_shapes();
        set_screen_size(640, 480);
    }
};

// A shape of 30 rows from row 300, its first column see-through: each of its rows hides a pixel all the
// same, and the rows above and below it stay the view's.
TEST_F(ScreenCover, TheShapesRowsAreCoveredForTheScreenTheyWereBuiltFor) {
    EXPECT_FALSE(screen_row_covered(300)) << "no shape, no covered row";
    std::vector<uint8_t> shape(static_cast<size_t>(40) * 30, 1);
    for (int y = 0; y < 30; ++y) {
        shape[static_cast<size_t>(y) * 40] = 0;
    }
    const int id = add_cover_shape(shape.data(), 40, 30, 100, 300);
    ASSERT_NE(id, 0);
    EXPECT_EQ(screen_cover_record.width, 640);

    struct Case {
        int  row;
        bool covered;
    };
    const Case cases[] = {{-1, false}, {0, false},   {299, false}, {300, true}, {315, true},
                          {329, true}, {330, false}, {479, false}, {480, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(screen_row_covered(c.row), c.covered) << "row " << c.row;
    }

    // A screen of another width until the masks are built for it: its rows are not the masks' rows.
    set_screen_size(656, 480);
    EXPECT_FALSE(screen_row_covered(310));
    rebuild_screen_masks();
    EXPECT_EQ(screen_cover_record.width, 656);
    EXPECT_TRUE(screen_row_covered(310));

    remove_cover_shape(id);
    EXPECT_EQ(screen_cover_record.width, 0);
    EXPECT_FALSE(screen_row_covered(310));
}

}  // namespace
