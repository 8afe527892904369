// The context help box over the dialog stage (interface colour i is palette index 200 + i): the title,
// key and body split, the box kept inside the screen, its drawing as layer 1, hiding, and the area under
// it saved from a dialog's picture, clipped to that picture; over a control a HUD design draws (the record
// the HUD writes as it lays its design out), the help told to the HUD and the box placed beside its panel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/hud_places.h"
#include "port/formats/port_kovelblit.h"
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

// A design that draws the console shows a 36-pixel classic control at (100, 300) as a 40-pixel square at
// (400, 350) on a panel whose box starts at (380, 340); the HUD's listener is stood in for by a recorder.
class ContextHelpOverHudTest : public ContextHelpTest {
protected:
    void SetUp() override {
        ContextHelpTest::SetUp();
        kept_state_                             = program_state;
        kept_active_                            = console_dialog_record.hud_design_active;
        kept_record_                            = hud_places_record;
        program_state                           = 3;
        console_dialog_record.hud_design_active = true;
        hud_places_record                       = {};
        hud_places_record.count                 = 1;
        HudControlPlace& p                      = hud_places_record.places[0];
        p.left                                  = 100;
        p.top                                   = 300;
        p.right                                 = 135;
        p.bottom                                = 335;
        p.size                                  = 1600;
        p.origin_x                              = 400;
        p.origin_y                              = 350;
        p.across_x                              = 40;
        p.down_y                                = 40;
        p.has_panel                             = true;
        p.panel_left                            = 380;
        p.panel_top                             = 340;
        p.panel_right                           = 700;
        old_context_ = context_help_over_hud.context_at(ContextHelpOverHudPlace::hud_tip);
        old_         = context_help_over_hud.listen(
                    ContextHelpOverHudPlace::hud_tip,
                    [](const ContextHelpOverHud& help, void* heard) {
                static_cast<std::vector<std::string>*>(heard)->push_back(
                            std::to_string(help.x) + "," + std::to_string(help.y) + "|" + help.text + "|" +
                            help.title + "|" + help.key + "|" + help.body);
            },
                    &heard_);
    }
    void TearDown() override {
        context_help_over_hud.listen(ContextHelpOverHudPlace::hud_tip, old_, old_context_);
        hud_places_record                       = kept_record_;
        console_dialog_record.hud_design_active = kept_active_;
        program_state                           = kept_state_;
        ContextHelpTest::TearDown();
    }
    std::vector<std::string>                                         heard_;
    int16_t                                                          kept_state_  = 0;
    bool                                                             kept_active_ = false;
    HudPlacesRecord                                                  kept_record_{};
    void*                                                            old_context_ = nullptr;
    EventList<ContextHelpOverHud, ContextHelpOverHudPlace>::Listener old_         = nullptr;
};

TEST_F(ContextHelpOverHudTest, AHelpOverAControlTheDesignDrawsIsToldAndTheClassicBoxStaysHidden) {
    show_context_help(110, 320, "Attack (A)\nStrike a target");
    EXPECT_EQ(heard_,
              std::vector<std::string>{"110,320|Attack (A)\nStrike a target|Attack|A|Strike a target"});
    EXPECT_FALSE(context_help_shown());

    // Off the control, or with no design drawing the console, the classic box shows it and nothing is told.
    const struct {
        const char* what;
        int         x, y;
        bool        active;
        int16_t     state;
    } cases[] = {{"off the control", 99, 320, true, 3},
                 {"below it", 110, 336, true, 3},
                 {"no design", 110, 320, false, 3},
                 {"no game", 110, 320, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard_.clear();
        context_help_hide();
        console_dialog_record.hud_design_active = c.active;
        program_state                           = c.state;
        show_context_help(c.x, c.y, "Help");
        EXPECT_TRUE(heard_.empty());
        EXPECT_TRUE(context_help_shown());
        console_dialog_record.hud_design_active = true;
        program_state                           = 3;
    }

    // Of two places holding the point, the smaller one is the control's.
    hud_places_record.count          = 2;
    hud_places_record.places[1]      = hud_places_record.places[0];
    hud_places_record.places[1].size = 100;
    EXPECT_EQ(hud_place_at(110, 320), &hud_places_record.places[1]);
    hud_places_record.places[1].size = 2000;
    EXPECT_EQ(hud_place_at(110, 320), &hud_places_record.places[0]);
    hud_places_record.count = 0;
    EXPECT_EQ(hud_place_at(110, 320), nullptr) << "an empty record: the dialogs alone";
}

TEST_F(ContextHelpOverHudTest, AClassicBoxForAControlTheDesignDrawsStandsBesideItsPanel) {
    // The point (117, 317) lands at 400 + 17.5 / 36 x 40 = 419.4 across and 369.4 down.
    struct Case {
        const char* what;
        double      panel_left, panel_top, panel_right;
        int         left, top;
    };
    const Case cases[] = {
        {"room above: above the panel at the point", 380, 340, 700, 419, 340 - 50 - 4},
        {"at the top, more room on the left", 380, 20, 700, 380 - 100 - 4, 369},
        {"at the top, more room on the right", 10, 20, 300, 300 + 4, 369},
        {"kept on the screen", 5, 0, 600, 640 - 100, 369},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HudControlPlace& p = hud_places_record.places[0];
        p.panel_left       = c.panel_left;
        p.panel_top        = c.panel_top;
        p.panel_right      = c.panel_right;
        KovelRect rect{0, 0, 99, 49};
        place_beside_hud_panel(117, 317, &rect);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.right - rect.left, 99);
        EXPECT_EQ(rect.bottom - rect.top, 49);
    }
    // The classic box the HUD hands back stands there too; with no panel known it stays at the point.
    hud_places_record.places[0].panel_left  = 380;
    hud_places_record.places[0].panel_top   = 340;
    hud_places_record.places[0].panel_right = 700;
    show_classic_context_help(117, 317, "Help");
    const ContextHelpRect beside = context_help_rect();
    EXPECT_EQ(beside.x, 419);
    EXPECT_EQ(beside.y + beside.height + 4, 340);
    hud_places_record.places[0].has_panel = false;
    show_classic_context_help(117, 317, "Help");
    EXPECT_EQ(context_help_rect().x, 117);
    EXPECT_EQ(context_help_rect().y, 317);
    EXPECT_TRUE(heard_.empty()) << "a box handed back is not told again";
}
