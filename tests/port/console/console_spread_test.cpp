// The console spread over a wide screen: the pictures apart from the console (the filler colour, the wide
// picture over the HD pieces' masks, the covered rectangles and their subtraction), then on a loaded
// console with the fixture's HD pieces: when it spreads and how far, where its dialogs and decoration go,
// and what puts it back in one block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/console/console_state_record.h"
#include "engine/console/cur.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dlg.h"
#include "port/base/port_settings.h"
#include "port/console/port_console.h"
#include "port/console/port_console_skin.h"
#include "port/console/port_console_spread.h"
#include "port/hd/port_hd_console.h"
#include "port/svc/svc_moddata.h"
#include "port/view/port_game_view.h"
#include "tests/support/console_hd_art.h"
#include "tests/support/console_stage.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_console_skin.h"
#include "tools/fixture/fixture_hd_art.h"
#include "tools/fixture/fixture_hd_console.h"

namespace {

using test_support::ConsoleHdArt;

std::string text(const ConsoleBox& b) {
    return "{" + std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.width) + "," +
           std::to_string(b.height) + "}";
}

std::string text(const std::vector<ConsoleBox>& boxes) {
    std::string out;
    for (const ConsoleBox& b : boxes) {
        out += text(b);
    }
    return out;
}

TEST(ConsoleSpreadPictures, TheFillerIsTheCommonestColourOfTheBottomEightRowsAndTheLowerOnATie) {
    const struct {
        const char*          what;
        std::vector<uint8_t> bottom;  // 4 columns, filling the bottom rows in order; the rest 0
        uint8_t              filler;
    } cases[] = {
        {"all see-through", {}, 0},
        {"one colour over zeros", {0, 0, 7, 0}, 7},
        {"a tie goes to the lower number", {9, 9, 4, 4}, 4},
        {"the commonest wins over a lower one", {3, 8, 8, 0}, 8},
        {"zeros never count", {0, 0, 0, 200, 0, 0, 0, 0}, 200},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> picture(4 * 20, 0);
        std::copy(c.bottom.begin(), c.bottom.end(), picture.end() - 32);
        // A colour above the bottom eight rows never counts.
        picture[0] = picture[1] = picture[2] = 1;
        EXPECT_EQ(console_filler_colour(picture.data(), 4, 20), c.filler) << c.what;
    }
}

TEST(ConsoleSpreadPictures, ASubtractionLeavesTheBandsAboveAndBelowThenTheSides) {
    const ConsoleBox a = {10, 10, 20, 20};
    const struct {
        const char* what;
        ConsoleBox  b;
        std::string left;
    } cases[] = {
        {"apart", {40, 10, 5, 5}, "{10,10,20,20}"},
        {"touching on the right edge is apart", {30, 10, 5, 5}, "{10,10,20,20}"},
        {"over the top", {0, 0, 40, 15}, "{10,15,20,15}"},
        {"over the bottom", {0, 25, 40, 15}, "{10,10,20,15}"},
        {"over the left", {0, 0, 15, 40}, "{15,10,15,20}"},
        {"over the right", {25, 0, 15, 40}, "{10,10,15,20}"},
        {"inside", {15, 15, 5, 5}, "{10,10,20,5}{10,20,20,10}{10,15,5,5}{20,15,10,5}"},
        {"the whole of it", {0, 0, 50, 50}, ""},
        {"a box of no size takes nothing", {15, 15, 0, 5}, "{10,10,20,20}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(subtract_box(a, c.b)), c.left) << c.what;
    }
}

TEST(ConsoleSpreadPictures, CoveredRectanglesAreStripsOfSixtyFourColumnsLessThePanelsAtMostOneHundredSixty) {
    // 150 columns: strips 0-63, 64-127 and a narrower 128-149; the middle strip has nothing on.
    const int            w = 150, h = 40;
    std::vector<uint8_t> wide(size_t(w) * h, 0);
    wide[size_t(12) * w + 5]   = 3;  // the first strip's first row on: 12
    wide[size_t(30) * w + 60]  = 3;
    wide[size_t(25) * w + 149] = 3;  // the last column
    EXPECT_EQ(text(console_covered_rects(wide.data(), w, h, {})), "{0,12,64,28}{128,25,22,15}");
    EXPECT_EQ(text(console_covered_rects(wide.data(), w, h, {{10, 20, 10, 10}, {0, 0, 200, 14}})),
              "{0,14,64,6}{0,30,64,10}{0,20,10,10}{20,20,44,10}{128,25,22,15}");

    // A panel of many small holes cuts the strips into more pieces than are kept.
    std::vector<uint8_t>    full(size_t(1280) * 200, 1);
    std::vector<ConsoleBox> holes;
    for (int x = 2; x < 1280; x += 8) {
        holes.push_back({x, 100, 2, 2});
    }
    const std::vector<ConsoleBox> cut = console_covered_rects(full.data(), 1280, 200, holes);
    EXPECT_EQ(cut.size(), size_t(kSpreadRectsMost));
}

// One piece of one 4 x 4 opaque block at HD x `hx`, standing on the bottom edge; scale 2.
PortHdConsoleArt one_block_art(int hx) {
    PortHdConsoleArt art;
    art.piece_count        = 1;
    art.pieces[0].x_offset = hx;
    art.pieces[0].texture  = hd_make_texture(kHdTextureBc3, 4, 4,
                                             {255, 255, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    return art;
}

TEST(ConsoleSpreadPictures, TheWidePictureKeepsOnlyWhatAnHdPieceCoversInItsBottomRows) {
    // A classic picture of 640 x 300: colour 5 everywhere except a see-through column 20; the bottom rows
    // of colour 9 (the filler).
    const int            h = 300;
    std::vector<uint8_t> classic(size_t(640) * h, 5);
    for (int y = 0; y < h; ++y) {
        classic[size_t(y) * 640 + 20] = 0;
    }
    for (int y = h - 8; y < h; ++y) {
        std::fill(classic.begin() + ptrdiff_t(y) * 640, classic.begin() + ptrdiff_t(y + 1) * 640, uint8_t(9));
        classic[size_t(y) * 640 + 20] = 0;
    }
    // The piece covers console pixels 10 and 11 of the two bottom rows of the left part at offset 100.
    const PortHdConsoleArt     art  = one_block_art(20);
    const ConsoleSpreadOffsets at   = {100, 300, 500};
    const std::vector<uint8_t> wide = build_wide_console_picture(classic.data(), h, 1280, at, art, 2);
    ASSERT_EQ(wide.size(), size_t(1280) * h);
    int on = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 1280; ++x) {
            on += wide[size_t(y) * 1280 + x] != 0;
        }
    }
    EXPECT_EQ(on, 4) << "rows above 100 clear, and every uncovered pixel of the bottom 200 rows";
    EXPECT_EQ(wide[size_t(h - 1) * 1280 + 110], 9);
    EXPECT_EQ(wide[size_t(h - 2) * 1280 + 111], 9);
    EXPECT_EQ(wide[size_t(h - 3) * 1280 + 110], 0) << "above the piece's mask";
    EXPECT_EQ(wide[size_t(h - 1) * 1280 + 109], 0) << "left of it";
    EXPECT_EQ(wide[size_t(h - 1) * 1280 + 112], 0) << "right of it";

    // Over the see-through column the filler colour stands; lookups past the mask on every side read clear.
    const PortHdConsoleArt     over  = one_block_art(40);  // console pixels 20 and 21 at offset 100
    const std::vector<uint8_t> wide2 = build_wide_console_picture(classic.data(), h, 1280, at, over, 2);
    EXPECT_EQ(wide2[size_t(h - 1) * 1280 + 120], 9);
    EXPECT_EQ(console_filler_colour(classic.data(), 640, h), 9);
    const PortHdConsoleArt far_left  = one_block_art(-4000);
    const PortHdConsoleArt far_right = one_block_art(4000);
    for (const PortHdConsoleArt* a : {&far_left, &far_right}) {
        const std::vector<uint8_t> none = build_wide_console_picture(classic.data(), h, 1280, at, *a, 2);
        EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t p) { return p == 0; }));
    }
}

TEST(ConsoleSpreadPictures, TheLimitIsTheSmallerOverlapOfTheMiddlePieceLessOne) {
    ConsoleHdArt art;
    for (int race = 0; race < 3; ++race) {
        ASSERT_NE(art.console(race), nullptr) << race;
        EXPECT_EQ(console_spread_limit(*art.console(race), 2), fixture::kHdConsoleSpreadLimit) << race;
        EXPECT_EQ(console_spread_limit(*art.console(race), 2),
                  std::min(fixture::kHdConsoleLeftOverlap, fixture::kHdConsoleRightOverlap) - 1);
    }
    PortHdConsoleArt two = *art.console(1);
    two.piece_count      = 2;
    EXPECT_EQ(console_spread_limit(two, 2), 0);
    EXPECT_EQ(console_spread_limit(nullptr), 0);
    // Pieces that only touch allow no spread at all.
    PortHdConsoleArt touching        = *art.console(1);
    touching.pieces[2].texture.width = touching.pieces[1].x_offset - touching.pieces[2].x_offset + 2;
    EXPECT_EQ(console_spread_limit(touching, 2), 0);
}

// --- on a loaded console ----------------------------------------------------------------------------------

class ConsoleSpread : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        kept_state_ = program_state;
        ConsoleStage::SetUp();
        program_state = 3;
        // Where each group's dialogs stand on the classic 640 screen.
        for (DialogControl* d : groups()) {
            classic_left_.push_back(d != nullptr ? d->rect.left : -1);
        }
        art_.use();
    }
    void TearDown() override {
        unspread_console();
        set_console_hd_access(nullptr);
        console_unload();
        set_initial_view_width(kClassicViewWidth);
        console_load();  // for the stage's own unload, at the classic width
        ConsoleStage::TearDown();
        mods_.use("");
        set_console_layout_flag(true);
        program_state = kept_state_;
    }

    // The console set up again on a screen this wide, as a game's start does.
    void load_at(int width) {
        console_unload();
        set_initial_view_width(width);
        console_load();
    }

    // minimap; data panel, text box; portrait, command card, menu button.
    static std::array<DialogControl*, 6> groups() {
        return {minimap_panel,         data_panel_dialog(),
                text_box_dialog(),     console_portrait_view().dialog,
                command_card_dialog(), console_menu_button_dialog()};
    }
    static constexpr int kGroupOf[6] = {0, 1, 1, 2, 2, 2};

public:
    // Each group dialog stands at its classic place plus its part's offset, and says so.
    void expect_at(const ConsoleSpreadOffsets& at, const std::string& what) {
        const int  offsets[3] = {at.left, at.middle, at.right};
        const auto g          = groups();
        for (size_t i = 0; i < g.size(); ++i) {
            ASSERT_NE(g[i], nullptr) << i;
            EXPECT_EQ(g[i]->rect.left, classic_left_[i] + offsets[kGroupOf[i]]) << what << ", dialog " << i;
            EXPECT_EQ(console_panel_shift(g[i]), offsets[kGroupOf[i]]) << what << ", dialog " << i;
        }
    }

    std::vector<int>                classic_left_;
    ConsoleHdArt                    art_;
    int16_t                         kept_state_ = 0;
    test_support::TestSettingsStore settings_;
    test_support::TestModsFolder    mods_;
};

TEST_F(ConsoleSpread, HowFarTheConsoleSpreadsByTheScreensWidth) {
    const struct {
        int                  width;
        bool                 spreads;
        ConsoleSpreadOffsets at;
    } cases[] = {
        {640, false, {0, 0, 0}},
        // The standard shift below the art's limit: the left part at x 0, the right at twice the shift.
        {848, true, {0, 104, 208}},
        {1280, true, {0, 320, 640}},
        // Past the limit the parts move by the limit only.
        {1712, true, {536 - 360, 536, 536 + 360}},
    };
    for (const auto& c : cases) {
        load_at(c.width);
        const int b = standard_console_shift();
        expect_at({b, b, b}, "before the pass at " + std::to_string(c.width));
        update_game_console();
        EXPECT_EQ(console_spread(), c.spreads) << c.width;
        EXPECT_EQ(console_may_spread(), c.spreads) << c.width;
        const ConsoleSpreadOffsets at = console_spread_offsets();
        EXPECT_EQ((std::array<int, 3>{at.left, at.middle, at.right}),
                  (std::array<int, 3>{c.at.left, c.at.middle, c.at.right}))
            << c.width;
        expect_at(c.at, "spread at " + std::to_string(c.width));
        // The resource line keeps its place at the right edge, and another dialog the standard shift.
        EXPECT_EQ(console_panel_shift(nullptr), b);
        EXPECT_EQ(console_picture_shift(), b);
        if (c.spreads) {
            // The HD console hears the pieces' places in the art's order: left, right, middle.
            EXPECT_EQ(hd_console_mask().pieces, (std::array<int32_t, 3>{c.at.left, c.at.right, c.at.middle}));
            EXPECT_EQ(hd_console_mask().width, c.width);
            EXPECT_EQ(hd_console_mask().x, 0);
            EXPECT_EQ(console_spread_width(), c.width);
        }
        update_game_console();
        EXPECT_EQ(console_spread(), c.spreads) << "a second pass changes nothing";
        expect_at(c.at, "after a second pass at " + std::to_string(c.width));
        unspread_console();
        expect_at({b, b, b}, "put back at " + std::to_string(c.width));
        EXPECT_EQ(hd_console_mask().width, 640);
        EXPECT_EQ(hd_console_mask().pieces, (std::array<int32_t, 3>{b, b, b}));
    }
}

TEST_F(ConsoleSpread, TheWidePictureTheDecorationAndThePointerFollowTheParts) {
    load_at(1280);
    update_game_console();
    ASSERT_TRUE(console_spread());
    const std::vector<uint8_t>& wide = console_wide_picture();
    ASSERT_EQ(wide.size(), size_t(1280) * 480);
    auto      at  = [&](int x, int y) { return wide[size_t(y) * 1280 + size_t(x)]; };
    const int top = 480 - kSpreadArtRows;
    for (int x : {0, 300, 700, 1279}) {
        EXPECT_EQ(at(x, top - 1), 0) << "rows above the bottom 200 are see-through, column " << x;
    }
    // The left part at 0, the middle at 320, the right at 640: each copies its columns where the pieces
    // are opaque (from row 320 on; the middle piece from row 330).
    auto classic = [](int x, int y) { return uint8_t(1 + ((x / 8 + y / 8 + 40) % 250)); };
    EXPECT_EQ(at(10, 400), classic(10, 400));
    EXPECT_EQ(at(320 + 200, 400), classic(200, 400));
    EXPECT_EQ(at(640 + 600, 400), classic(600, 400));
    // Between the left and middle parts the classic picture has nothing: the filler colour stands there
    // under the left piece (the race's bottom rows: 100 to 179, each as often, so 100).
    EXPECT_EQ(at(300, 400), 100);
    EXPECT_EQ(at(300, fixture::kHdConsoleOpaqueRow - 1), 0) << "above the left piece's opaque rows";
    // The middle part's columns right of the left piece stand over the middle piece alone: its top rows had
    // colour in the classic picture but no piece covers them.
    const int bare = fixture::kHdConsoleMiddleOpaqueRow - 5;
    EXPECT_NE(classic(402, bare), 0);
    EXPECT_EQ(at(320 + 402, bare), 0);
    EXPECT_EQ(at(320 + 402, fixture::kHdConsoleMiddleOpaqueRow),
              classic(402, fixture::kHdConsoleMiddleOpaqueRow));
    // The right piece reaches past the screen's right edge (to its part's column 655).
    EXPECT_EQ(at(1279, 400), classic(639, 400));

    // The covered rectangles: none overlaps a visible panel; the decoration stands on each at its own x.
    const std::vector<ConsoleBox>& boxes = console_covered_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_LE(boxes.size(), size_t(kSpreadRectsMost));
    EXPECT_TRUE(console_decoration_list_in_use());
    ConsoleDecorationRect* list = console_decoration_rects(1);
    size_t                 n    = 0;
    for (; list[n].x != -1; ++n) {
        ASSERT_LT(n, boxes.size());
        EXPECT_EQ(list[n].x, boxes[n].x);
        ASSERT_NE(list[n].dialog, nullptr) << n;
        EXPECT_EQ(list[n].dialog->rect.left, boxes[n].x) << "a decoration dialog is not shifted, " << n;
        EXPECT_EQ(console_panel_shift(list[n].dialog), 0);
        for (const DialogControl* panel : {minimap_panel, data_panel_dialog(), command_card_dialog()}) {
            const ConsoleBox p = {panel->rect.left, panel->rect.top, panel->rect.right - panel->rect.left + 1,
                                  panel->rect.bottom - panel->rect.top + 1};
            EXPECT_EQ(text(subtract_box(boxes[n], p)), text(boxes[n])) << n << " overlaps a panel";
        }
    }
    EXPECT_EQ(n, boxes.size());
    // The pointer asks the wide picture's shape: over the filler between the parts, not over its gaps.
    EXPECT_TRUE(point_over_console(300, 400));
    EXPECT_FALSE(point_over_console(300, fixture::kHdConsoleOpaqueRow - 5));

    // Put back, the classic decoration and shape return.
    unspread_console();
    EXPECT_FALSE(console_decoration_list_in_use());
    EXPECT_NE(console_decoration_rects(1), list);
    EXPECT_EQ(console_decoration_rects(1)[0].dialog->rect.left, console_decoration_rects(1)[0].x + 320);
    EXPECT_FALSE(point_over_console(300, 400)) << "the classic picture has no colour left of its shift";
}

TEST_F(ConsoleSpread, AWidthChangePutsTheConsoleBackAndTheNextPassSpreadsItAgain) {
    load_at(1280);
    update_game_console();
    ASSERT_TRUE(console_spread());
    apply_view_width(848);
    EXPECT_FALSE(console_spread()) << "the view's new layout put the console back in one block first";
    expect_at({104, 104, 104}, "after the width change");
    update_game_console();
    EXPECT_TRUE(console_spread());
    expect_at({0, 104, 208}, "spread again for the new width");
    apply_view_width(640);
    update_game_console();
    EXPECT_FALSE(console_spread());
    expect_at({0, 0, 0}, "back at 640");
}

TEST_F(ConsoleSpread, WhatKeepsTheConsoleInOneBlock) {
    const struct {
        const char* what;
        void (*arrange)(ConsoleSpread&);
    } cases[] = {
        {"the HD console not at full strength", [](ConsoleSpread& t) { t.art_.ready = false; }},
        {"the layout setting 0", [](ConsoleSpread&) { settings_set_number("vantrell", "consoleLayout", 0); }},
        {"the mod's \"toEdges\": false",
         [](ConsoleSpread& t) {
             std::string error;
             ASSERT_TRUE(fixture::write_console_mod(t.mods_ / "mod/", "{\"console\":{\"toEdges\":false}}", {},
                                                    &error))
                 << error;
             t.mods_.add("mod", "{}");
             t.mods_.use("mod");
         }},
        {"a skin",
         [](ConsoleSpread& t) {
             std::string error;
             ASSERT_TRUE(fixture::write_console_mod(
                 t.mods_ / "mod/", "{\"console\":{\"art\":{\"velkar\":\"skin.pcx\"}}}",
                 {{"skin.pcx", fixture::console_skin_pcx(640, 480, 3)}}, &error))
                 << error;
             t.mods_.add("mod", "{}");
             t.mods_.use("mod");
         }},
        {"the replay console", [](ConsoleSpread&) { replay_playing = true; }},
        {"no game", [](ConsoleSpread&) { program_state = 4; }},
    };
    for (const auto& c : cases) {
        console_unload();
        set_initial_view_width(1280);
        c.arrange(*this);
        console_load();
        program_state = program_state == 4 ? 4 : 3;
        update_game_console();
        EXPECT_FALSE(console_spread()) << c.what;
        EXPECT_FALSE(console_may_spread()) << c.what;
        expect_at({320, 320, 320}, c.what);
        // Back to a console that spreads.
        art_.ready     = true;
        replay_playing = false;
        program_state  = 3;
        settings_set_number("vantrell", "consoleLayout", 1);
        mods_.use("");
    }
    load_at(1280);
    update_game_console();
    EXPECT_TRUE(console_spread()) << "the same console spreads once nothing keeps it";
    // A spread console goes back in one block when a condition fails later on.
    art_.ready = false;
    update_game_console();
    EXPECT_FALSE(console_spread());
    expect_at({320, 320, 320}, "the HD console gone");
}

}  // namespace
