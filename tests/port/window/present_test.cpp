// The frame's present on SDL's renderer (the offscreen driver's software renderer): the request latch, the
// palette and its bounds, the present pause, the window's picture read back against the palette lookup of
// the 8-bit frame at one and two times the size, the cover mask, the thumbnail, screenshots and the exports.
#include "port/window/port_present.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/screen.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "platform/window.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/window_stage.h"

namespace {

// The time the presenter sees during these tests. SetUp puts it back to 1000 and a test moves it
// by hand, so the pause can be tested to the exact tick without waiting. It sits at namespace
// scope so that the clock lambda can read it without capturing anything.
uint64_t fake_now = 0;

// Gives each test a real window, a palette and a presenter, already past the first present. The
// frame, palette, cover mask, pause and clock are reached through free functions and outlive the
// fixture object, so TearDown has to put them back for the next test.
class FramePresent : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp opens video itself, so it must find it closed. A fatal failure here makes gtest
        // skip the test body, but TearDown still runs.
        ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "another test left video running";
        std::string error;
        window = static_cast<SDL_Window*>(
            plat::create_game_window(&test_support::no_window_procedure, "VantrellPresent", true, &error));
        ASSERT_NE(window, nullptr) << error;
        create_frame_palette();
        ASSERT_TRUE(create_presenter(window, &error)) << error;
        fake_now = 1000;
        set_present_clock([] { return fake_now; });
        set_frame_width(640);
        present_frame();  // the first present makes the texture and takes the client size
    }
    // The presenter goes before the window it was created on. The width, pixels, mask, pause and
    // clock are reset here, not in the tests, so that a test left early by a failed ASSERT does
    // not pass its state on.
    void TearDown() override {
        clear_present_pause();
        set_present_clock(nullptr);
        set_visible_view_height(0);
        destroy_presenter();
        drop_frame_palette();
        set_frame_width(640);
        std::memset(paletted_frame().pixels, 0, sizeof paletted_frame().pixels);
        clear_cover_mask();
        test_support::close_test_window(window);
    }
    // A palette of distinct colours and a frame using all of them.
    void paint(uint32_t seed) {
        // The standard fixes the sequence of mt19937, so one seed gives one picture on every
        // platform, and two seeds give two pictures that a stale window would confuse visibly.
        std::mt19937 random(seed);
        FrameColour  colours[256];
        for (FrameColour& c : colours) {
            // A braced list is evaluated from left to right, so the three draws go to red, green
            // and blue in a fixed order.
            c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                 static_cast<uint8_t>(random()), 0};
        }
        set_frame_palette(colours, 0, 256);
        uint8_t* pixels = nullptr;
        int      pitch  = 0;
        frame_pixels(&pixels, &pitch);
        for (int i = 0; i < pitch * kFrameHeight; ++i) {
            pixels[i] = static_cast<uint8_t>(random());
        }
        // The pixels were written through a bare pointer, so the change has to be announced for
        // the next present_frame to draw it.
        frame_changed();
    }
    // The window's picture against the palette lookup of each frame pixel, each a scale x scale block.
    void expect_window_shows_frame(int scale) {
        std::string argb;
        int         w = 0, h = 0;
        // A failed ASSERT leaves only this helper, and the calling test goes on after it.
        ASSERT_TRUE(read_window_pixels(&argb, &w, &h)) << SDL_GetError();
        const PalettedFrame& f = paletted_frame();
        ASSERT_EQ(w, f.width * scale);
        ASSERT_EQ(h, f.height * scale);
        // Counting stops at five, since a wholly wrong picture would otherwise report 307,200
        // pixels at 640 x 480.
        int wrong = 0;
        for (int y = 0; y < h && wrong < 5; ++y) {
            for (int x = 0; x < w && wrong < 5; ++x) {
                uint32_t got = 0;
                // The picture is a byte string of four bytes a pixel without row padding. Copying
                // avoids an unaligned read, and the size_t cast keeps the offset out of int
                // arithmetic.
                std::memcpy(&got, argb.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
                // Integer division maps a block of window pixels to one frame pixel: at scale 2, x
                // of 640 and 641 both give column 320.
                const FrameColour& c = f.palette[f.pixels[(y / scale) * f.width + x / scale]];
                const uint32_t want  = 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
                if (got != want) {
                    ADD_FAILURE() << "window pixel " << x << "," << y << " is " << std::hex << got << ", not "
                                  << want;
                    ++wrong;
                }
            }
        }
    }
    SDL_Window* window = nullptr;
};

TEST_F(FramePresent, RequestsBetweenPassesGiveOnePresent) {
    // Takes up whatever SetUp left pending, so that the count read next moves only for the ten
    // requests below. These share one latch: the first pass consumes it and the following passes
    // find nothing to do.
    present_frame();
    const uint64_t before = present_count();
    for (int i = 0; i < 10; ++i) {
        request_present();
    }
    present_frame();
    present_frame();
    EXPECT_EQ(present_count(), before + 1);
    present_frame();
    EXPECT_EQ(present_count(), before + 1) << "a pass that changed nothing presents nothing";
    set_present_suppressed(true);
    frame_changed();
    present_frame();
    EXPECT_EQ(present_count(), before + 1) << "suppressed passes only poll";
    set_present_suppressed(false);
    // No new change is made after the suppression ends. The one made during it is still pending,
    // and this pass shows it.
    present_frame();
    EXPECT_EQ(present_count(), before + 2);
}

// The screen tells the window what it did to the frame, never naming it: a palette it sends shows at once,
// except through the colour cycle's pass at a frame-rate limit, whose changes the loop's next present shows;
// its copy takes a frame as wide as the screen and marks the frame changed.
TEST_F(FramePresent, WhatTheScreenDoesReachesTheFrame) {
    present_frame();
    PaletteEntry kept[kPaletteSize];
    // The fixture does not reset the screen's own palette and size, so this test keeps them and
    // puts them back at its end.
    std::memcpy(kept, current_palette, sizeof kept);
    const int kept_width = screen_bitmap.width, kept_height = screen_bitmap.height;

    const PaletteEntry red    = {200, 10, 20, 0};
    uint64_t           before = present_count();
    present_palette(&red, 9, 1);
    EXPECT_EQ(present_count(), before + 1) << "a palette sent presents at once";
    uint8_t rgb[768];
    ASSERT_EQ(get_palette_rgb(rgb), rgb);
    // Three bytes an entry, so entry 9 starts at byte 27.
    EXPECT_EQ((std::vector<uint8_t>(rgb + 27, rgb + 30)), (std::vector<uint8_t>{200, 10, 20}));

    // A range of period 2 sends its rotated colours at every second tick; colours of its own, so that each
    // rotation changes the frame's palette.
    for (int i = 1; i <= 6; ++i) {
        // Reds of 40, 80 and so on up to 240, all different and all within a byte.
        current_palette[i] = {static_cast<uint8_t>(40 * i), 0, 0, 0};
    }
    clear_colour_cycling();
    set_colour_cycle_range(0, 2, 1, 6, nullptr, 0);
    enable_colour_cycle_range(0);
    // Two steps make one full period, so each round sends exactly one rotation and leaves the tick
    // count even for the next. With the limit, the rotation waits as a request and present_frame
    // shows it; without it, the rotation is already shown and present_frame adds nothing. Both
    // rounds therefore end one present further.
    for (const bool frame_limited : {true, false}) {
        before = present_count();
        colour_cycle_step(frame_limited);
        colour_cycle_step(frame_limited);
        EXPECT_EQ(present_requested(), frame_limited) << "held back, or shown at once";
        EXPECT_EQ(present_count(), before + (frame_limited ? 0 : 1)) << frame_limited;
        present_frame();
        EXPECT_EQ(present_count(), before + 1) << "the next present shows a held pass " << frame_limited;
    }
    clear_colour_cycling();

    for (const int width : {1024, 640}) {
        set_screen_size(width, kept_height);
        // Read after the screen size is set, so that only taking and giving back the surface is
        // measured. The frame takes the screen's width at the lock, while the change is counted at
        // the unlock. The second width, 640, checks that the frame shrinks again too.
        const int32_t changes = frame_change_count();
        uint8_t*      pixels  = nullptr;
        int           pitch   = 0;
        ASSERT_TRUE(lock_screen_surface(&pixels, &pitch)) << width;
        int w = 0, h = 0;
        frame_size(&w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(frame_change_count(), changes) << "taking the frame changes nothing";
        unlock_screen_surface(nullptr);
        EXPECT_EQ(frame_change_count(), changes + 1) << width;
    }
    set_screen_size(kept_width, kept_height);
    std::memcpy(current_palette, kept, sizeof kept);
}

TEST_F(FramePresent, PaletteBoundsAndReading) {
    present_frame();
    const FrameColour white[256] = {};
    FrameColour       colours[256];
    for (int i = 0; i < 256; ++i) {
        // Entry 200 becomes red 200, green 7, blue 55. The fourth byte is 3 so that the stored
        // alpha of 255 cannot have come from the input.
        colours[i] = {static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i), 3};
    }
    // Cleared by hand, as the palette calls set it and the refused calls below must be seen to
    // leave it alone.
    paletted_frame().paletteChanged = false;
    // The first range would end at 257, one past the 256 entries, the second starts before entry 0
    // and the third is empty. Such a range is refused as a whole and not cut to fit: neither a
    // request nor the changed flag results.
    for (const auto& [first, count] : {std::pair{250, 7}, std::pair{-1, 2}, std::pair{3, 0}}) {
        set_frame_palette(white, first, count);
        EXPECT_FALSE(present_requested()) << first << "," << count;
        EXPECT_FALSE(paletted_frame().paletteChanged);
    }
    set_frame_palette(colours, 0, 256);
    EXPECT_TRUE(present_requested());
    EXPECT_TRUE(paletted_frame().paletteChanged);
    EXPECT_EQ(paletted_frame().palette[200].alpha, 255) << "stored opaque, the fourth byte ignored";
    uint8_t rgb[768];
    ASSERT_EQ(get_palette_rgb(rgb), rgb);
    EXPECT_EQ(rgb[3 * 200], 200);
    EXPECT_EQ(rgb[3 * 200 + 1], 7);
    EXPECT_EQ(rgb[3 * 200 + 2], 55);
    drop_frame_palette();
    EXPECT_EQ(get_palette_rgb(rgb), nullptr);
    // Byte 600 is the red of entry 200 and held 200 until now, so a zero shows that the failed
    // call wrote to the buffer.
    EXPECT_EQ(rgb[600], 0) << "zeroed without a palette";
    // Setting colours does not bring a dropped palette back; only create_frame_palette is used for
    // that here.
    set_frame_palette(colours, 0, 1);
    EXPECT_FALSE(paletted_frame().palette_exists);
}

TEST_F(FramePresent, ThePauseHoldsPresentsAndThePaletteShowsAfterIt) {
    paint(5);
    present_frame();
    expect_window_shows_frame(1);
    const uint64_t before = present_count();
    // The pause starts at 1000 and lasts 1500 ticks of the clock. At 2499 the present is still
    // held and at 2500 it goes through, showing both the pixels and the palette painted in between
    // without a further request.
    pause_presents();
    paint(6);  // a palette change made during the pause
    fake_now += 1499;
    present_frame();
    EXPECT_EQ(present_count(), before);
    fake_now += 1;
    present_frame();
    EXPECT_EQ(present_count(), before + 1);
    expect_window_shows_frame(1);
}

TEST_F(FramePresent, TheWindowShowsThePaletteLookupAtTwiceTheSize) {
    SDL_SetWindowSize(window, 1280, 960);
    // Lets SDL process the resize before the present that has to fill the new size.
    SDL_PumpEvents();
    paint(7);
    present_frame();
    expect_window_shows_frame(2);
    float x = 0, y = 0;
    screen_to_window(320, 240, &x, &y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);
    int cw = 0, ch = 0;
    client_size(&cw, &ch);
    EXPECT_EQ(cw, 1280);
    EXPECT_EQ(window_pixel_height(), 960);
    char text[64];
    // Both start at 1 so that the zero sum below shows the call has written them.
    int  a = 1, b = 1;
    renderer_description(text, sizeof text, &a, &b);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::string(text).rfind("sdl ", 0), 0u) << text;
    EXPECT_EQ(a + b, 0);
}

TEST_F(FramePresent, AWiderFrameRemakesTheTextureAndClearsTheMaskAtItsNextUse) {
    uint8_t bitmap[640 * 480];
    std::memset(bitmap, 1, sizeof bitmap);
    // Sets the whole mask while the frame is still 640 wide. Byte 10 is therefore 1 before the
    // widening, which gives the zero found after fit_cover_mask its meaning.
    EXPECT_TRUE(cover_from_bitmap(bitmap, 480, true));
    set_frame_width(848);
    SDL_SetWindowSize(window, 848, 480);
    SDL_PumpEvents();
    paint(8);
    present_frame();
    expect_window_shows_frame(1);
    fit_cover_mask();
    EXPECT_EQ(cover_mask_bytes()[10], 0) << "the mask was cleared for the new size";
    EXPECT_TRUE(cover_mask_dirty());
}

// The window's pixel at (x, y) after the last draw, 0xAARRGGBB.
uint32_t window_pixel(const std::string& argb, int w, int x, int y) {
    uint32_t got = 0;
    std::memcpy(&got, argb.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
    return got;
}

uint32_t colour_word(const FrameColour& c) {
    return 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// A map picture of 8 x 8 blocks, each one palette index, and the block's index at a picture point.
uint8_t block_index(int x, int y) {
    // The result runs from 1 to 250, so index 0 does not occur. A step of one block right adds 31
    // and one down adds 17, modulo 250, so blocks that touch, even at a corner, have different
    // indices: the block at (8, 0) gives 32 and the one at (8, 8) gives 49.
    return static_cast<uint8_t>(1 + (x / 8 * 31 + y / 8 * 17) % 250);
}

std::vector<uint8_t> block_picture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * width + x] = block_index(x, y);
        }
    }
    return pixels;
}

TEST_F(FramePresent, TheRenderViewShowsTheMapWhereTheCoverGivesItAndTheFrameElsewhere) {
    paint(21);
    // The cover gives the map a block of the view that reaches below the view's 400 rows.
    std::vector<uint8_t> bitmap(640 * 480, 0);
    // Columns 100 to 299 of rows 300 to 479 go to the map. Rows 300 to 399 must show it, and the
    // 80 rows below lie outside the view.
    for (int y = 300; y < 480; ++y) {
        std::memset(bitmap.data() + y * 640 + 100, 1, 200);
    }
    ASSERT_TRUE(cover_from_bitmap(bitmap.data(), 480, true));
    // At zoom 2 the view shows 1,280 x 800 map pixels; the picture starts 8 and 16 map pixels before the
    // camera, so each screen pixel (x, y) lies on picture pixel (8 + 2x, 16 + 2y) and its neighbour.
    const std::vector<uint8_t> map = block_picture(1296, 832);
    // The offsets come from 72 - 64 = 8 and 48 - 32 = 16. The size leaves the same margin on the
    // far side: 8 + 1280 + 8 = 1296 and 16 + 800 + 16 = 832, so the filter has picture pixels to
    // read at every edge of the view.
    const RenderViewImage      image{map.data(), 1296, 832, 1, 64.0, 32.0, 72.0, 48.0, 2.0, 400};
    for (int round = 0; round < 2; ++round) {
        // The draw leaves covered pixels below the view untouched, so the black expected there
        // comes from this clear, which has to precede each draw.
        SDL_SetRenderDrawColor(presenter_renderer(), 0, 0, 0, 255);
        SDL_RenderClear(presenter_renderer());
        const uint64_t before = render_view_draw_count();
        ASSERT_TRUE(draw_render_view_sdl(image));
        EXPECT_EQ(render_view_draw_count(), before + 1);
        std::string argb;
        int         w = 0, h = 0;
        ASSERT_TRUE(read_window_pixels(&argb, &w, &h)) << SDL_GetError();
        ASSERT_EQ(w, 640);
        const PalettedFrame& f     = paletted_frame();
        int                  wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint32_t got = window_pixel(argb, w, x, y);
                if (bitmap[static_cast<size_t>(y) * 640 + x] == 0) {
                    wrong += got != colour_word(f.palette[f.pixels[y * 640 + x]]);
                } else if (y >= 400) {
                    wrong += got != 0xFF000000u;  // the map is clipped to the view's rows
                } else if (x % 4 == 1 || x % 4 == 2) {
                    // Inside its block whatever the filter reads beside it: the block's own colour.
                    if (y % 4 == 1 || y % 4 == 2) {
                        // At zoom 2 a block of 8 spans 4 screen pixels, and the two middle ones
                        // stay two picture pixels away from its edges. For example x = 101 lies on
                        // picture column 210, in the block from 208 to 215. The outer ones may be
                        // blended with the next block and are not checked.
                        wrong += got != colour_word(f.palette[block_index(8 + 2 * x, 16 + 2 * y)]);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "round " << round << " (the second draws from the kept textures)";
    }
}

TEST_F(FramePresent, TheRenderViewRewritesTheMapOnlyForANewVersionOrPalette) {
    paint(22);
    std::vector<uint8_t> bitmap(640 * 480, 1);
    ASSERT_TRUE(cover_from_bitmap(bitmap.data(), 480, true));
    std::vector<uint8_t> map(640 * 400, 40);
    RenderViewImage      image{map.data(), 640, 400, 7, 0.0, 0.0, 0.0, 0.0, 1.0, 400};
    // Captures by reference, so later changes to the image's version or pixels count at the next
    // call. A failed read gives 0, which no expected colour can equal, as colour_word sets the top
    // byte to 255.
    const auto           shown_at = [&](int x, int y) {
        SDL_RenderClear(presenter_renderer());
        EXPECT_TRUE(draw_render_view_sdl(image));
        std::string argb;
        int         w = 0, h = 0;
        EXPECT_TRUE(read_window_pixels(&argb, &w, &h));
        return argb.empty() ? 0u : window_pixel(argb, w, x, y);
    };
    const PalettedFrame& f = paletted_frame();
    EXPECT_EQ(shown_at(50, 50), colour_word(f.palette[40]));
    // The pixels change but the version stays 7, so the draw keeps showing index 40. Whoever
    // rewrites a map picture has to give it a new version for the change to be seen.
    std::fill(map.begin(), map.end(), 41);
    EXPECT_EQ(shown_at(50, 50), colour_word(f.palette[40])) << "the same version keeps the texture";
    image.version = 8;
    EXPECT_EQ(shown_at(50, 50), colour_word(f.palette[41])) << "a new version is written";
    const FrameColour green = {0, 200, 0, 0};
    // The version stays 8 here, so the palette change alone must cause the rewrite. Green 200 is
    // C8 in the expected word.
    set_frame_palette(&green, 41, 1);
    EXPECT_EQ(shown_at(50, 50), 0xFF00C800u) << "a palette change writes the map again";
    image.pixels = nullptr;
    EXPECT_FALSE(draw_render_view_sdl(image)) << "no picture: the caller draws the plain frame";
}

TEST_F(FramePresent, WithoutAZoomedGameViewThePresentDrawsThePlainFrame) {
    paint(23);
    const uint64_t before = render_view_draw_count();
    present_frame();
    EXPECT_EQ(render_view_draw_count(), before);
    expect_window_shows_frame(1);
}

TEST_F(FramePresent, CoverFromBitmapEqualsAByteLoop) {
    std::mt19937 random(51);
    for (int round = 0; round < 6; ++round) {
        // Alternates two widths, so that a mask row stride fixed at 640 would show as a
        // difference.
        set_frame_width(round % 2 == 0 ? 640 : 656);
        clear_cover_mask();
        std::vector<uint8_t> want(kFrameMaxPixels, 0);
        const int            width = paletted_frame().width;
        for (int pass = 0; pass < 3; ++pass) {
            std::vector<uint8_t> bitmap(static_cast<size_t>(width) * kFrameHeight);
            for (uint8_t& b : bitmap) {
                // One byte in 2, then 5, then 8 is drawn from the full byte range, as any nonzero
                // value selects a pixel and not only 1.
                b = random() % (2 + pass * 3) == 0 ? static_cast<uint8_t>(random()) : 0;
            }
            // Runs from 0 to 499, so it also goes past the frame's 480 rows.
            const int  rows    = static_cast<int>(random() % 500);
            // The second pass uncovers. As the mask is not cleared between passes, it works on
            // what the first one covered.
            const bool flag    = pass != 1;
            bool       changes = false;
            for (int y = 0; y < kFrameHeight; ++y) {
                // A selected pixel at or below the row limit is set to 0 even when the flag is
                // true. A zero in the bitmap keeps what the mask had, and the result reports
                // whether any mask byte really changed.
                const uint8_t value = flag && y < rows ? 1 : 0;
                for (int x = 0; x < width; ++x) {
                    const size_t i = static_cast<size_t>(y) * width + x;
                    if (bitmap[i] != 0 && want[i] != value) {
                        want[i] = value;
                        changes = true;
                    }
                }
            }
            EXPECT_EQ(cover_from_bitmap(bitmap.data(), rows, flag), changes);
            ASSERT_EQ(std::memcmp(cover_mask_bytes(), want.data(), static_cast<size_t>(width) * kFrameHeight),
                      0)
                << "round " << round << ", pass " << pass;
        }
        EXPECT_FALSE(cover_from_bitmap(std::vector<uint8_t>(kFrameMaxPixels, 0).data(), 480, true))
            << "an empty bitmap changes nothing";
    }
    set_frame_width(640);
    clear_cover_mask();
    std::memset(const_cast<uint8_t*>(cover_mask_bytes()), 1, 640 * 480);
    // The part outside the frame is cut off, not shifted in: -5 + 10 leaves columns 0 to 4 and -5
    // + 8 leaves rows 0 to 2.
    uncover_rect(-5, -5, 10, 8);
    EXPECT_EQ(cover_mask_bytes()[0], 0);
    EXPECT_EQ(cover_mask_bytes()[4], 0);
    EXPECT_EQ(cover_mask_bytes()[5], 1) << "a negative corner shortens the rectangle";
    EXPECT_EQ(cover_mask_bytes()[2 * 640], 0);
    EXPECT_EQ(cover_mask_bytes()[3 * 640], 1);
    // Reaches past the right and bottom edges and is cut at column 639 and row 479. Row 469, just
    // above the rectangle, keeps its cover, which the video call below then removes.
    uncover_rect(630, 470, 100, 100);
    EXPECT_EQ(cover_mask_bytes()[479 * 640 + 639], 0);
    EXPECT_EQ(cover_mask_bytes()[469 * 640 + 639], 1);
    uint8_t* video = nullptr;
    frame_pixels_for_video(&video, nullptr);
    EXPECT_EQ(cover_mask_bytes()[469 * 640 + 639], 0) << "a video owns the whole frame";
}

TEST_F(FramePresent, TheThumbnailAveragesTheCentredTopOfTheView) {
    // Index 1 everywhere but the region the thumbnail must read, which holds a pattern of 0 and 2.
    FrameColour colours[3] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {90, 30, 60, 0}};
    // Index 1 is white, so a thumbnail that reads even one pixel outside the region comes out too
    // bright in that cell.
    set_frame_palette(colours, 0, 3);
    PalettedFrame& f = paletted_frame();
    std::memset(f.pixels, 1, 640 * 480);
    for (int y = 0; y < 300; ++y) {
        // At 192 to 108, 300 rows go with 533.33 columns, cut to 533. Of the 107 columns left
        // over, 53 lie to the left.
        for (int x = 53; x < 53 + 533; ++x) {
            f.pixels[y * 640 + x] = (x + y) % 3 == 0 ? 2 : 0;
        }
    }
    set_visible_view_height(400);
    std::vector<uint8_t> cells(192 * 108 * 3);
    ASSERT_TRUE(frame_thumbnail(cells.data(), 192, 108));
    for (int r = 0; r < 108; ++r) {
        const int y0 = 300 * r / 108, y1 = std::max(y0 + 1, 300 * (r + 1) / 108);
        for (int k = 0; k < 192; ++k) {
            const int x0 = 53 + 533 * k / 192, x1 = std::max(x0 + 1, 53 + 533 * (k + 1) / 192);
            int       sum[3] = {0, 0, 0}, n = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x, ++n) {
                    const FrameColour& c = colours[f.pixels[y * 640 + x]];
                    sum[0] += c.red, sum[1] += c.green, sum[2] += c.blue;
                }
            }
            for (int i = 0; i < 3; ++i) {
                // The average is cut down to a whole number, not rounded.
                ASSERT_EQ(cells[(r * 192 + k) * 3 + i], sum[i] / n) << r << "," << k;
            }
        }
    }
    EXPECT_FALSE(frame_thumbnail(cells.data(), 0, 108));
    drop_frame_palette();
    EXPECT_FALSE(frame_thumbnail(cells.data(), 192, 108));
}

TEST_F(FramePresent, ScreenshotsGoThroughATemporaryNameIntoTheDataFolder) {
    test_support::TestDataFolder data;
    paint(9);
    ASSERT_EQ(save_screenshot_file("shot.png"), 1);
    EXPECT_EQ(test_support::entries_below(data.path()), std::vector<std::string>{"shot.png"})
        << "a bare name lands in the data folder, and no temporary file stays";
    int   w = 0, h = 0, n = 0;
    auto* rgb = stbi_load((data / "shot.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr);
    // Checks both sizes in one number: 640 * 1000 + 480.
    ASSERT_EQ(w * 1000 + h, 640480);
    const PalettedFrame& f = paletted_frame();
    for (int i = 0; i < w * h; ++i) {
        const FrameColour& c = f.palette[f.pixels[i]];
        ASSERT_EQ(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2],
                  c.red << 16 | c.green << 8 | c.blue)
            << "pixel " << i;
    }
    stbi_image_free(rgb);
    test_support::TempFolder elsewhere;
    const std::string        rooted = elsewhere.path() + "rooted.png";
    ASSERT_EQ(save_screenshot_file(rooted.c_str()), 1) << "a rooted path is used as it is";
    EXPECT_TRUE(std::filesystem::exists(rooted));
    const auto size = test_support::command_output("identify -format %wx%h " + rooted);
    EXPECT_EQ(std::string(size.begin(), size.end()), "640x480") << "ImageMagick reads the file as written";
    EXPECT_EQ(save_screenshot_file((elsewhere.path() + "missing/folder/shot.png").c_str()), 0)
        << "a folder that is not there fails plainly";
    drop_frame_palette();
    EXPECT_EQ(save_screenshot_file("none.png"), 0);
}

TEST_F(FramePresent, TheExportsGiveTheFrame) {
    const uint8_t* pixels = nullptr;
    EXPECT_EQ(qm_screen(&pixels, nullptr), 1) << "a null pitch is allowed";
    EXPECT_EQ(pixels, paletted_frame().pixels);
    int32_t pitch = 0, w = 0, h = 0;
    qm_screen(&pixels, &pitch);
    EXPECT_EQ(pitch, 640);
    EXPECT_EQ(qm_screen_size(&w, &h), 1);
    EXPECT_EQ(w * 1000 + h, 640480);
    const int32_t count = frame_change_count();
    // Each of these two calls counts as one change, so clearing the frame needs no separate
    // announcement.
    frame_changed();
    clear_frame();
    EXPECT_EQ(frame_change_count(), count + 2);
}

}  // namespace
