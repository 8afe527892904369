// The small picture of the frame that the room's host copy sends of each army: the centred part of the frame
// with the picture's aspect, each pixel its box's mean through the frame's palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/video/window_frame.h"
#include "port/window/port_frame_picture.h"
#include "port/window/port_present.h"

namespace {

class FramePicture : public ::testing::Test {
protected:
    void SetUp() override {
        frame_size(&kept_width_, &kept_height_);
        create_frame_palette();
        const FrameColour colours[4] = {{0, 0, 0, 255}, {200, 0, 0, 255}, {0, 0, 100, 255}, {0, 250, 0, 255}};
        set_frame_palette(colours, 0, 4);
        frame_pixels(&pixels_, &pitch_);
    }
    void TearDown() override {
        clear_frame();
        set_frame_width(kept_width_);
        drop_frame_palette();
    }
    void fill(int width, int height, uint8_t (*index)(int x, int y)) {
        set_frame_width(width);
        int w = 0, h = 0;
        frame_size(&w, &h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        frame_pixels(&pixels_, &pitch_);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels_[static_cast<size_t>(y) * pitch_ + x] = index(x, y);
            }
        }
    }
    static std::vector<uint8_t> at(const std::vector<uint8_t>& rgb, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kFramePictureWidth + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    uint8_t* pixels_      = nullptr;
    int      pitch_       = 0;
    int      kept_width_  = 0;
    int      kept_height_ = 0;
};

TEST_F(FramePicture, TakesTheCentredPartOfTheFrameWithItsAspectAndAveragesEachBox) {
    // 640 x 480: the 16:9 part is 640 x 360 from row 60; the bands above and below it (green) never show.
    // Inside it the left half is red, the right half blue in columns of one pixel, alternating with black.
    fill(640, 480, [](int x, int y) -> uint8_t {
        if (y < 60 || y >= 420) {
            return 3;
        }
        if (x < 320) {
            return 1;
        }
        return x % 2 == 0 ? 2 : 0;
    });
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(game_frame_picture(rgb));
    ASSERT_EQ(rgb.size(), size_t{kFramePictureWidth} * kFramePictureHeight * 3);
    struct Case {
        int                  x, y;
        std::vector<uint8_t> colour;
    };
    const Case cases[] = {
        {0, 0, {200, 0, 0}},     // the top left: red, not the green band above the part
        {95, 107, {200, 0, 0}},  // the bottom row: red, not the band below
        {191, 0, {0, 0, 50}},    // a box of blue and black columns: their mean
        {98, 54, {0, 0, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at(rgb, c.x, c.y), c.colour) << c.x << "," << c.y;
    }
    for (size_t i = 1; i < rgb.size(); i += 3) {
        ASSERT_EQ(rgb[i], 0) << "no green of the bands at byte " << i;
    }
}

TEST_F(FramePicture, AWideFrameGivesItsCentredColumnsAndNoPaletteGivesNoPicture) {
    // 1280 x 480 is wider than 16:9: its middle 853 columns (from 213) are taken, the sides (green) are not.
    fill(1280, 480, [](int x, int) -> uint8_t { return x < 213 || x >= 1067 ? 3 : 1; });
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(game_frame_picture(rgb));
    EXPECT_EQ(at(rgb, 0, 0), (std::vector<uint8_t>{200, 0, 0}));
    EXPECT_EQ(at(rgb, 191, 107), (std::vector<uint8_t>{200, 0, 0}));
    drop_frame_palette();
    EXPECT_FALSE(game_frame_picture(rgb));
}

}  // namespace
