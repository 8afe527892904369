/*
 * Draws the window kit through SDL's software renderer into a 400 x 200 surface and reads the
 * pixels and cached text runs back. Each kit test calls open() first with its scale; callers pass
 * unscaled coordinates, and the kit multiplies them before drawing. Text is checked by its
 * measured width, its height and the keys of the run cache in w.fonts. The placement test at the
 * end needs no window, only a word and the displays' left edges.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <string_view>

#include "port/start/port_sys_window.h"

namespace {

// The kit drawn into an off-screen picture, so that pixels can be read back without a display.
class SysWindowKit : public ::testing::Test {
protected:
    void open(float scale) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 400, 200, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(r, nullptr);
        sys_window_attach_renderer(w, r, 400, scale);
        // Opaque black as the ground makes an untouched pixel read as 0.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    void TearDown() override {
        // The pointer is taken before the close, so destroying the renderer does not depend on
        // what the close leaves in w. The renderer goes before the surface it draws into.
        SDL_Renderer* r = w.renderer;
        sys_window_close(w);
        if (r != nullptr) {
            SDL_DestroyRenderer(r);
        }
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
    }
    uint32_t pixel(int x, int y) const {
        // The pitch is in bytes, so dividing by 4 gives pixels per row. The mask drops alpha and
        // leaves red in the low byte: pure red reads 0x0000FF, blue 0xFF0000. Nothing checks the
        // range, so x must stay below 400 and y below 200.
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFFu;
    }
    PortSysWindow w;
    SDL_Surface*  surface = nullptr;
};

TEST_F(SysWindowKit, ShapesAndTextScaleWithTheWindow) {
    open(1.5f);
    // At scale 1.5 the box covers x from 15 up to 165 and y from 15 up to 66, the ends excluded,
    // so (164, 65) is its last pixel.
    sys_window_fill_rect(w, {10, 10, 100, 34}, sys_rgb(255, 0, 0));
    EXPECT_EQ(pixel(15, 15), 0x0000FFu);
    EXPECT_EQ(pixel(164, 65), 0x0000FFu);
    EXPECT_EQ(pixel(14, 15), 0u);
    EXPECT_EQ(pixel(165, 65), 0u);
    EXPECT_EQ(pixel(164, 66), 0u);

    // A run is asked for in real pixels, 16 x 1.5 = 24, while sys_window_text_width takes the
    // unscaled 16.
    const SysTextRun& run = sys_window_text_run(w, kSysFaceText, 16 * 1.5f, "Start");
    ASSERT_NE(run.texture, nullptr);
    // The cache key is face, size in tenths of a pixel and text, so 24 pixels appear as 240.
    EXPECT_EQ(w.fonts->runs.count("0/240/Start"), 1u);
    // The run is the text's height at 24 pixels, plus its one spare row.
    EXPECT_GE(run.height, 24);
    EXPECT_LE(run.height, 27);
    EXPECT_NEAR(sys_window_text_width(w, kSysFaceText, 16, "Start") * 1.5f,
                sys_font_text_width(*w.fonts, kSysFaceText, 24, "Start"), 0.01f);
    // Comparing addresses proves that the same entry came back; it also needs cached runs to stay
    // where they are.
    EXPECT_EQ(&sys_window_text_run(w, kSysFaceText, 24, "Start"), &run);  // drawn from the cache

    // The frame covers x from 300 to 360 and its band is 2 x 1.5 = 3 pixels wide, so x = 301 lies
    // in the left band.
    sys_window_frame_rect(w, {200, 10, 40, 40}, sys_rgb(0, 255, 0), 2);
    EXPECT_EQ(pixel(301, 30), 0x00FF00u);  // inside the band
    EXPECT_EQ(pixel(330, 45), 0u);         // inside the frame, not drawn
    sys_window_fill_circle(w, 100, 100, 10, sys_rgb(0, 0, 255));
    EXPECT_EQ(pixel(150, 150), 0xFF0000u);
    // The radius is 15 pixels, and a point 14 off on both axes is about 19.8 from the centre.
    EXPECT_EQ(pixel(150 + 14, 150 + 14), 0u);  // outside the disc, inside its square
}

TEST_F(SysWindowKit, TextFacesMeasureAndFallBack) {
    open(1.0f);
    float normal = sys_window_text_width(w, kSysFaceText, 16, "Browse...");
    float bold   = sys_window_text_width(w, kSysFaceBold, 16, "Browse...");
    float mono   = sys_window_text_width(w, kSysFaceMono, 16, "iiii");
    EXPECT_GT(normal, 40);
    EXPECT_GT(bold, normal);
    // In a face of equal widths a narrow "i" takes as much room as any letter, so four of them
    // outrun the proportional face.
    EXPECT_GT(mono, sys_window_text_width(w, kSysFaceText, 16, "iiii"));
    EXPECT_EQ(sys_window_text_width(w, kSysFaceText, 16, ""), 0);
    EXPECT_EQ(sys_window_text_width(w, 7, 16, "x"), 0);  // no such face
    EXPECT_GT(sys_window_text_width(w, kSysFaceText, 16, "\xE2\x82\xAC\xFF"),
              0);  // broken UTF-8 still measures
    EXPECT_EQ(sys_window_draw_text(w, kSysFaceText, 16, "", 0, 0, sys_rgb(255, 255, 255), 0), 0);
}

TEST_F(SysWindowKit, LongTextShowsItsEnd) {
    open(1.0f);
    std::string long_text(60, 'W');
    float       whole = sys_window_text_width(w, kSysFaceText, 16, long_text + "|");
    // The text must be wider than the limit of 100, or nothing would be cut and the test would
    // show nothing.
    ASSERT_GT(whole, 100);
    float drawn =
        sys_window_draw_text(w, kSysFaceText, 16, long_text + "|", 0, 0, sys_rgb(255, 255, 255), 100);
    EXPECT_EQ(drawn, 100);
    // The bar at the end is the rightmost thing drawn, so its column is lit inside the 100 pixels.
    bool lit = false;
    for (int x = 90; x < 100 && !lit; ++x) {
        for (int y = 0; y < 20; ++y) {
            lit = lit || pixel(x, y) != 0;
        }
    }
    EXPECT_TRUE(lit);
}

TEST_F(SysWindowKit, WrappingCountsLinesAndKeepsCharactersWhole) {
    open(1.0f);
    // A line advances by 1.4 times the text size, here 22.4 pixels.
    const float line  = 1.4f * 16;
    auto        white = sys_rgb(255, 255, 255);
    struct Case {
        std::string text;
        float       lines;
    };
    // An empty line counts 0.6 of a line, also after a final newline and for empty text.
    // "one\n\ntwo" is therefore 1 + 0.6 + 1 = 2.6 lines.
    const Case cases[] = {
        {"one", 1}, {"one\n\ntwo", 2.6f}, {"one\n", 1.6f}, {"", 0.6f}, {"a b c", 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(sys_window_draw_wrapped(w, kSysFaceText, 16, c.text, 0, 0, 600, white), c.lines * line,
                    0.01)
            << c.text;
    }
    // Words move to the next line whole.
    EXPECT_NEAR(sys_window_draw_wrapped(w, kSysFaceText, 16, "aaaa bbbb cccc", 0, 0,
                                        sys_window_text_width(w, kSysFaceText, 16, "aaaa bbbb") + 1, white),
                2 * line, 0.01);
    // A word without blanks is cut into lines that fit and never inside a character.
    std::string word;
    for (int i = 0; i < 40; ++i) {
        word += "\xC3\xA9";  // é
    }
    float one = sys_window_text_width(w, kSysFaceText, 16, "\xC3\xA9");
    // Room for ten and a half characters puts ten on each line, so forty make four lines; the
    // spare half absorbs rounding.
    float h   = sys_window_draw_wrapped(w, kSysFaceText, 16, word, 0, 0, one * 10.5f, white);
    EXPECT_NEAR(h, 4 * line, 0.01);
    // Walks the cached runs to see where the wrapping cut. The text follows the key's second
    // slash. As "é" is two bytes, a run that begins with a continuation byte or has an odd length
    // was cut inside a character.
    auto runs_ok = [&] {
        for (const auto& [key, run] : w.fonts->runs) {
            std::string text = key.substr(key.find('/', key.find('/') + 1) + 1);
            if (text.find("\xC3\xA9") == std::string::npos) {
                continue;
            }
            if ((static_cast<unsigned char>(text[0]) & 0xC0) == 0x80 || text.size() % 2 != 0) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(runs_ok());
}

TEST(SysWindowPlacement, DisplayFromTheEnvironmentWord) {
    // Left edges by display index: "left" picks the smallest and "right" the largest, in any
    // letter case. In the second list two displays share 3000 and the first of them wins. Numbers
    // count from 1, and -1 means no choice, as for "2" with one display.
    const int two[]   = {0, -1920};
    const int three[] = {100, 3000, 3000};
    struct Case {
        std::string_view value;
        const int*       lefts;
        int              count;
        int              display;
    };
    using namespace std::string_view_literals;
    // The last three: a NUL ends the word, for the names as for the number.
    const Case cases[] = {
        {"", two, 2, -1},   {"left", two, 2, 1},      {"RIGHT", two, 2, 0},  {"right", three, 3, 1},
        {"2", two, 2, 1},   {"2", two, 1, -1},        {"0", two, 2, -1},     {"x", two, 2, -1},
        {"1", three, 3, 0}, {"Left\0x"sv, two, 2, 1}, {"2\0x"sv, two, 2, 1}, {"lef\0t"sv, two, 2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sys_display_choice(c.value, c.lefts, c.count), c.display) << c.value << " " << c.count;
    }
}

}  // namespace
