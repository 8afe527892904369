// The context help box over the dialog stage (interface colour i is palette index 200 + i): the title,
// key and body split, the box kept inside the screen, its drawing as layer 1, hiding, and the area under
// it saved from a dialog's picture, clipped to that picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dialogs/CtxtHelp.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

class ContextHelpTest : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        set_classic_font(&font_);  // what the measures below use; the box makes its own font current
        context_help_init();
    }
    void TearDown() override {
        context_help_free();
        set_classic_font(nullptr);
        DialogStage::TearDown();
    }
    // Runs layer 1's routine on a cleared screen.
    void draw_layer_one() {
        std::memset(screen_.data(), 0, screen_.size());
        current_surface = &screen_bitmap;
        screen_layers[kContextHelpLayer].draw(screen_layers[kContextHelpLayer].user, nullptr);
        current_surface = nullptr;
    }
};

TEST(ContextHelpSplit, TheTitleGivesUpAShortKeyInParentheses) {
    struct Case {
        const char* text;
        const char* title;
        const char* key;
        const char* body;
    };
    const Case cases[] = {
        {"Attack (A)\nStrike a target", "Attack", "A", "Strike a target"},
        {"Attack (A)", "Attack", "A", ""},
        {"Go (ABCDEFGH)\nbody", "Go", "ABCDEFGH", "body"},       // " (ABCDEFGH)" is 11 characters
        {"Go (ABCDEFGHI)\nbody", "Go (ABCDEFGHI)", "", "body"},  // 12: kept whole
        {"Gather (twelve chars)", "Gather (twelve chars)", "", ""},
        {"(A)", "(A)", "", ""},  // no blank before the parenthesis
        {")", ")", "", ""},
        {"Plain\nline two\nline three", "Plain", "", "line two\nline three"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        char title[64], key[64], body[64];
        split_context_help(c.text, title, sizeof title, key, sizeof key, body, sizeof body);
        EXPECT_STREQ(title, c.title) << c.text;
        EXPECT_STREQ(key, c.key) << c.text;
        EXPECT_STREQ(body, c.body) << c.text;
    }
    char small[4];
    split_context_help("Long title", small, sizeof small, nullptr, 0, nullptr, 0);
    EXPECT_STREQ(small, "Lon") << "an output is cut to its room";
}

TEST_F(ContextHelpTest, TheBoxShowsTheWholeTextAndStaysInsideTheScreen) {
    show_context_help(100, 50, "Attack (A)\nStrike");
    ContextHelpRect r = context_help_rect();
    EXPECT_TRUE(context_help_shown());
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 50);
    EXPECT_GT(r.width, classic_text_width("Attack (A)")) << "the classic box shows the title unchanged";
    EXPECT_GE(r.height, 2 * 8) << "two lines";

    struct Case {
        int x, y;
        int want_x, want_y;  // -1: the edge rule decides
    };
    const Case cases[] = {{630, 10, -1, 10}, {-20, -5, 0, 0}, {10, 470, 10, -1}, {639, 479, -1, -1}};
    for (const Case& c : cases) {
        show_context_help(c.x, c.y, "Near the edge");
        r = context_help_rect();
        if (c.want_x >= 0) {
            EXPECT_EQ(r.x, c.want_x) << c.x << ", " << c.y;
        } else {
            EXPECT_EQ(r.x + r.width - 1, 639) << c.x << ", " << c.y << ": its right edge at 639";
        }
        if (c.want_y >= 0) {
            EXPECT_EQ(r.y, c.want_y) << c.x << ", " << c.y;
        } else {
            EXPECT_EQ(r.y + r.height - 1, 479) << c.x << ", " << c.y << ": its bottom at 479";
        }
    }

    show_context_help_above(630, 299, "Tip");
    r = context_help_rect();
    EXPECT_EQ(r.y + r.height - 1, 299) << "a tooltip ends one row above its button";
    EXPECT_EQ(r.x + r.width - 1, 639) << "moved left at the right edge";
}

TEST_F(ContextHelpTest, LayerOneDrawsTheOutlinedBoxAndHidingParksIt) {
    show_context_help(40, 60, "Help");
    const ContextHelpRect r = context_help_rect();
    draw_layer_one();
    EXPECT_EQ(pixel(r.x, r.y), 216) << "the outline in interface colour 16";
    EXPECT_EQ(pixel(r.x + r.width - 1, r.y + r.height - 1), 216);
    EXPECT_EQ(pixel(r.x + 1, r.y + r.height - 2), 215) << "the inside in interface colour 15";
    EXPECT_EQ(pixel(r.x - 1, r.y), 0);
    EXPECT_EQ(pixel(r.x + r.width, r.y), 0);
    bool text_drawn = false;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            text_drawn = text_drawn || pixel(x, y) == 100 + 8 * 0 + 1;  // text colour code 2: table 0
        }
    }
    EXPECT_TRUE(text_drawn) << "the text in colour code 2";

    // The hiding is told, so that a HUD tooltip showing the same help goes with the box.
    int        heard       = 0;
    const auto place       = ContextHelpHiddenPlace::hud_tip;
    void*      old_context = context_help_hidden.context_at(place);
    const auto old         = context_help_hidden.listen(
                place, [](const ContextHelpHidden&, void* count) { ++*static_cast<int*>(count); }, &heard);
    context_help_hide();
    context_help_hidden.listen(place, old, old_context);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(context_help_shown());
    EXPECT_EQ(context_help_rect().x, 640);
    EXPECT_EQ(context_help_rect().y, 480);
    draw_layer_one();
    EXPECT_EQ(pixel(r.x, r.y), 0);

    context_help_set_rect(10, 20, 29, 24);
    EXPECT_TRUE(context_help_shown());
    EXPECT_EQ(context_help_rect().width, 20);
    EXPECT_EQ(context_help_rect().height, 5);
}

TEST_F(ContextHelpTest, TheAreaUnderTheBoxIsSavedOnlyFromThePicture) {
    std::vector<uint8_t> picture_pixels(50 * 40, 7);
    CBitmap              picture{50, 40, picture_pixels.data()};
    std::vector<uint8_t> back_pixels(50 * 40, 7);
    CBitmap              back{50, 40, back_pixels.data()};

    // The hidden box is parked at the screen's corner: nothing of it lies on the picture.
    show_context_help(30, 30, "Help");
    context_help_hide();
    context_help_save_under(&picture, 0, 0);
    context_help_draw_into(&back);
    context_help_restore_into(&back);
    EXPECT_EQ(back_pixels, picture_pixels);

    // A box that starts inside a dialog at (100, 100) and runs past its right and bottom edges.
    show_context_help(130, 120, "Longer help text");
    const ContextHelpRect r = context_help_rect();
    ASSERT_GT(r.x + r.width, 150);
    context_help_save_under(&picture, 100, 100);
    context_help_draw_into(&back);
    EXPECT_EQ(back_pixels[static_cast<size_t>(20) * 50 + 30], 216) << "the box's corner at (30, 20)";
    EXPECT_EQ(back_pixels[static_cast<size_t>(19) * 50 + 30], 7);
    const int bottom_row = r.y + r.height - 1 - 100;
    ASSERT_LT(bottom_row, 40);
    EXPECT_EQ(back_pixels[static_cast<size_t>(bottom_row) * 50 + 49], 216) << "the outline up to the edge";
    EXPECT_EQ(back_pixels[static_cast<size_t>(bottom_row + 1) * 50 + 49], 7);
    context_help_restore_into(&back);
    EXPECT_EQ(back_pixels, picture_pixels) << "the saved pixels come back";
}

}  // namespace
