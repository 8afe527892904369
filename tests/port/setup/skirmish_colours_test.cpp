// The players' colours and the map information on the set-up page, driven in the test's process by the kit's
// frames with fake input: the close test and its marks, the picker's grid and own colour, Distinct Colours,
// the start markers, the information panel and the big preview. The colours are the fixture's own table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_ui_gpu.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"

namespace {

using skirmish_stage::SkirmishStage;

// Two of the game's colours whose distance lies in [low, high), the first found.
struct ColourPair {
    int32_t a = -1, b = -1;
};
ColourPair pair_between(float low, float high) {
    for (int32_t a = 0; a < kNumberedPlayerColours; ++a) {
        for (int32_t b = 0; b < kNumberedPlayerColours; ++b) {
            const float d = player_colour_distance(a, 0, b, 0);
            if (a != b && d >= low && d < high) {
                return {a, b};
            }
        }
    }
    return {};
}

fixture::MapsFolderFile starts_file(const char* path, int players, uint16_t side) {
    fixture::MapsFolderFile file = skirmish_stage::map_file(path, players, side, side);
    file.starts                  = true;
    return file;
}

class SetupColours : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        std::string error;
        ASSERT_TRUE(fixture::write_maps_folder(
            data_.path(),
            {starts_file("maps/(4)Quarters.kxm", 4, 96), starts_file("maps/(8)Eights.kxm", 8, 128)}, &error))
            << error;
        skirmish_open(6, nullptr);
        choose("(4)Quarters.kxm");
    }
    void choose(const char* map) {
        map_browser_choose_named(map);
        ASSERT_EQ(skirmish_state().page, 1) << map;
        frame();
        frame();
    }
    PortSetupSlot& slot(size_t i) { return skirmish_state_mutable().slots.at(i); }
    void           colours(std::vector<int32_t> indexes) {
                  for (size_t i = 0; i < indexes.size(); ++i) {
                      slot(i).colour        = indexes[i];
                      slot(i).custom_colour = 0;
        }
                  frame();
    }
    // The border drawn on an element's box this frame: its width in pixels and colour; width 0 when none.
    struct Edge {
        float    width = 0;
        uint32_t rgb   = 0;
    };
    Edge edge_of(const char* name, uint32_t index) {
        const PortLayoutBox b     = box(name, index);
        int32_t             count = 0;
        const PortDrawItem* items = draw_items(&count);
        for (int32_t i = 0; i < count; ++i) {
            const PortDrawItem& item = items[i];
            if (item.shape[2] == kUiBorder && std::abs(item.rect[0] - b.x) < 1 &&
                std::abs(item.rect[1] - b.y) < 1 && std::abs(item.rect[2] - b.w) < 1 &&
                std::abs(item.rect[3] - b.h) < 1) {
                auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255)); };
                return {item.shape[1],
                        byte(item.color[0]) << 16 | byte(item.color[1]) << 8 | byte(item.color[2])};
            }
        }
        return {};
    }
    uint32_t rgb_of(const PortColour& c) {
        auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255)); };
        return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    }
    // The tooltip an element asks for while the pointer rests on it, as the page's layout leaves it for the
    // end of the frame.
    std::string tooltip_over(const char* name, uint32_t index) {
        const PortLayoutBox b = box(name, index);
        frame(b.x + b.w / 2, b.y + b.h / 2);
        tooltip_ = {};
        frame(b.x + b.w / 2, b.y + b.h / 2);
        return tooltip_.title + ": " + tooltip_.text;
    }
    void lay_out() override {
        skirmish_keys();
        front_layout_begin(&clear_map_preview_queue);
        skirmish_setup_page();
        if (front_tooltip_request().pending) {
            tooltip_ = front_tooltip_request();
        }
        front_layout_end();
    }
    PortTooltipRequest tooltip_;
    void               open_picker(int32_t i) {
                      click("skswatch", static_cast<uint32_t>(i));
                      frame();
                      ASSERT_TRUE(shown("skpicker", static_cast<uint32_t>(i))) << i;
    }
};

TEST_F(SetupColours, CloseColoursAreMarkedOnBothAndDistinctColoursSeparatesThem) {
    const ColourPair close = pair_between(0.04f, 0.08f);
    ASSERT_GE(close.a, 0) << "the fixture's table has two colours between 0.04 and 0.08 apart";

    // two slots 0.05 apart: each one's close test finds the other, both swatches carry the "!"
    colours({close.a, close.b, 0, 1});
    ASSERT_GE(player_colour_distance(0, 0, 1, 0), 0.08f);
    EXPECT_EQ(slot_close_colour(0), 1);
    EXPECT_EQ(slot_close_colour(1), 0);
    EXPECT_EQ(slot_close_colour(2), -1);
    EXPECT_TRUE(shown("skswbadge", 0));
    EXPECT_TRUE(shown("skswbadge", 1));
    EXPECT_FALSE(shown("skswbadge", 2));
    EXPECT_NE(tooltip_over("skswatch", 0).find("Close colours: Hard to tell from player 2"),
              std::string::npos);
    EXPECT_NE(tooltip_over("skswatch", 1).find("Close colours: Hard to tell from player 1"),
              std::string::npos);
    EXPECT_NE(tooltip_over("skdistinct", 0).find("Some players"), std::string::npos);

    // a closed slot of the same colour is never close, and Distinct Colours (T) leaves it as it was
    slot(3).kind = kSetupSlotClosed;
    colours({close.a, close.b, 0, close.a});
    EXPECT_EQ(slot_close_colour(3), -1);
    EXPECT_EQ(slot_close_colour(0), 1) << "the closed slot 3 is not the first close one";
    key('T');
    EXPECT_TRUE(logged("skirmish: Distinct Colours: "));
    EXPECT_EQ(slot(0).colour, close.a) << "slot 0 keeps its colour";
    EXPECT_EQ(slot(3).colour, close.a);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(slot_close_colour(k), -1) << k;
    }
    EXPECT_NE(tooltip_over("skdistinct", 0).find("No two colours are close"), std::string::npos);

    // eight computers and slot 0 red: red kept, every other colour among the first eleven and far apart
    choose("(8)Eights.kxm");
    for (size_t i = 0; i < skirmish_state().slots.size(); ++i) {
        slot(i).kind   = i == 0 ? kSetupSlotYou : kSetupSlotComputer;
        slot(i).colour = 0;
    }
    frame();
    click("skdistinct");
    std::set<int32_t> seen;
    for (size_t i = 0; i < skirmish_state().slots.size(); ++i) {
        EXPECT_LT(slot(i).colour, 11) << i;
        seen.insert(slot(i).colour);
    }
    EXPECT_EQ(slot(0).colour, 0);
    EXPECT_EQ(seen.size(), skirmish_state().slots.size()) << "no two slots share a colour";
}

TEST_F(SetupColours, TheGridSwapsWithTheOwnerOrAColourItReadsAsAndRimsAClosePick) {
    const ColourPair reads = pair_between(0.0f, 0.04f);
    const ColourPair close = pair_between(0.04f, 0.08f);
    ASSERT_GE(reads.a, 0);
    ASSERT_GE(close.a, 0);
    struct Case {
        const char*          name;
        std::vector<int32_t> before;  // the four slots' colours
        int32_t              cell;    // slot 0 picks it
        std::vector<int32_t> after;
        bool                 rim;  // the cell had the orange rim
    };
    auto far_from = [](std::vector<int32_t> used) {
        for (int32_t c = 0; c < kNumberedPlayerColours; ++c) {
            bool clear = true;
            for (int32_t u : used) {
                clear = clear && player_colour_distance(c, 0, u, 0) >= 0.08f;
            }
            if (clear) {
                return c;
            }
        }
        return -1;
    };
    const int32_t x = far_from({reads.a, reads.b, close.a, close.b});
    const int32_t y = far_from({reads.a, reads.b, close.a, close.b, x});
    ASSERT_GE(y, 0);
    const Case cases[] = {
        {"owned by player 3: swapped", {x, y, reads.b, -1}, reads.b, {reads.b, y, x, -1}, false},
        {"0.03 from player 2: swapped", {x, reads.b, y, -1}, reads.a, {reads.a, x, y, -1}, true},
        {"0.06 from player 2: taken", {x, close.b, y, -1}, close.a, {close.a, close.b, y, -1}, true},
    };
    slot(3).kind = kSetupSlotClosed;
    for (const Case& c : cases) {
        colours(c.before);
        open_picker(0);
        const uint32_t cell = static_cast<uint32_t>(c.cell);
        ASSERT_TRUE(shown("skcell", cell)) << c.name;
        const Edge rim = edge_of("skcell", cell);
        EXPECT_EQ(rim.rgb == rgb_of(setup_warning_colour()), c.rim) << c.name;
        click("skcell", cell);
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(slot(i).colour, c.after[i]) << c.name << " slot " << i;
        }
        EXPECT_TRUE(logged("skirmish: a colour: ")) << c.name;
        click("skswatch", 0);
        EXPECT_FALSE(shown("skpicker", 0)) << c.name;
    }
    // the close pick is marked on both
    EXPECT_EQ(slot_close_colour(0), 1);
    EXPECT_EQ(slot_close_colour(1), 0);
}

TEST_F(SetupColours, AnOwnColourIsUsedUnlessItReadsAsAnothersAndBlackIsKeptAsNearBlack) {
    colours({0, 1, 2, 3});
    open_picker(0);
    click("skcoltab", 1);
    ASSERT_TRUE(shown("skcoluse"));
    // typed into Hex: slot 1's own RGB reads as slot 1's colour: U and the button do nothing
    auto hex = [&](uint32_t rgb) {
        click("colentry", kColourFocusHex);
        for (int i = 0; i < 7; ++i) {
            key(8);
        }
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06X", rgb);
        type(digits);
        key(13);
    };
    hex(player_colour_swatch(1));
    key('U');
    click("skcoluse");
    EXPECT_EQ(slot(0).colour, 0) << "a colour that reads as player 2's is refused";
    EXPECT_FALSE(skirmish_live().picker_use_ready);
    // pure black: used by U, kept as 0x010101
    hex(0x000000);
    EXPECT_TRUE(skirmish_live().picker_use_ready);
    key('U');
    EXPECT_EQ(slot(0).colour, kSlotColourCustom);
    EXPECT_EQ(slot(0).custom_colour, 0x010101u);
    EXPECT_EQ(slot_colour_text(0), "#010101");
    EXPECT_TRUE(logged("skirmish: a colour: 1 you #010101 "));
}

TEST_F(SetupColours, ASwatchOpensOnePickerAtATimeOnItsColoursTabAndAboveNearTheBottom) {
    colours({0, 1, 2, 3});
    open_picker(2);
    EXPECT_EQ(front_open_dropdown(), "colour#2");
    EXPECT_TRUE(shown("skcell", 2));
    EXPECT_EQ(skirmish_live().picker_tab, 0);
    // another swatch: only its picker is open
    click("skswatch", 1);
    frame();
    EXPECT_FALSE(shown("skpicker", 2));
    EXPECT_TRUE(shown("skpicker", 1));
    // a click elsewhere closes it; a click inside does not
    click("skcell", 40);
    EXPECT_TRUE(shown("skpicker", 1)) << "a pick leaves the picker open";
    click_at(1900, 1070);
    EXPECT_TRUE(front_open_dropdown().empty());
    // an own colour opens on Any colour, starting from it
    slot(3).colour        = kSlotColourCustom;
    slot(3).custom_colour = 0x123456;
    frame();
    open_picker(3);
    EXPECT_EQ(skirmish_live().picker_tab, 1);
    EXPECT_EQ(skirmish_live().picker_start, 0x123456u);
    EXPECT_TRUE(shown("skcoluse"));
    key(kEscapeKey);
    EXPECT_FALSE(shown("skpicker", 3));
    // under the swatch with room below, above it on a window too short for it
    open_picker(0);
    frame();
    EXPECT_GT(box("skpicker", 0).y, box("skswatch", 0).y);
    key(kEscapeKey);
    // a swatch laid out near the window's bottom: its picker opens above it
    open_picker(0);
    test_support::lay_out_twice(1920, 1080, [] {
        PortUiElement low;
        ui_place_box(low, "sklow", 40, 1000, 200, 40);
        ui_open(low);
        skirmish_colour_swatch(0);
        ui_close();
    });
    EXPECT_LT(box("skpicker", 0).y + box("skpicker", 0).h, box("skswatch", 0).y + 1);
    EXPECT_GT(box("skpicker", 0).h, 200);
}

TEST_F(SetupColours, StartMarkersGoBySlotAndThePanelOpensTheBigPreview) {
    SkirmishLive& live = skirmish_live();
    struct Case {
        const char*           name;
        uint8_t               type;
        bool                  team_match;
        int32_t               starts;
        std::vector<int32_t>  numbers;  // empty: no markers
        std::vector<uint32_t> colours;  // of coloured marks
    };
    const Case cases[] = {
        {"Use Map Settings", kGameTypeMapSettings, false, 1, {}, {}},
        {"random starts", kGameTypeMelee, false, 0, {}, {}},
        {"by slot, slot 3 closed", kGameTypeMelee, false, 1, {1, 2, 0, 4}, {}},
        {"Team Match by player",
         kGameTypeFreeForAll,
         true,
         1,
         {1, 2, 0, 4},
         {0xF40404, 0x0C48CC, 0, 0x0C48CC}},
    };
    for (const Case& c : cases) {
        choose_type(c.type, c.team_match);
        frame();  // a team match begins with its colours by team: the case's own choice follows
        live.state.starts  = c.starts;
        live.state.colours = 0;
        slot(2).kind       = c.type == kGameTypeMapSettings ? kSetupSlotComputer : kSetupSlotClosed;
        frame();
        frame();
        const std::vector<PortPreviewMark> marks = start_numbers_by_slot();
        ASSERT_EQ(marks.size(), c.numbers.size()) << c.name;
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].number, c.numbers[i]) << c.name << " " << i;
            EXPECT_EQ(marks[i].coloured != 0 ? marks[i].colour : 0u, c.colours.empty() ? 0u : c.colours[i])
                << c.name << " " << i;
        }
        EXPECT_TRUE(shown("skinfo")) << c.name;
        EXPECT_TRUE(shown("skpreview")) << c.name;
    }
    // a panel 300 high gives a preview 260 high
    test_support::lay_out_twice(1920, 1080, [] { map_info_panel(0, 0, 425, 300); });
    EXPECT_FLOAT_EQ(box("skpreview").h, ui_font_size(260));
    // Enlarge: the big preview with a seat for each slot not closed; C closes it
    frame();
    click("skenlarge");
    ASSERT_TRUE(shown("skbig"));
    EXPECT_TRUE(shown("skbigpic"));
    EXPECT_TRUE(shown("skbigseat", 0));
    EXPECT_FALSE(shown("skbigseat", 2)) << "a closed slot has no seat";
    key('C');
    EXPECT_FALSE(shown("skbig"));
    click("skenlarge");
    click("skbigclose");
    EXPECT_FALSE(shown("skbig"));
}

TEST_F(SetupColours, TheFreeColourSkipsTakenIndexesAndTheShownColourFollowsTheTeamShade) {
    colours({kSlotColourCustom, kSlotColourCustom, 2, 3});
    slot(0).custom_colour = 0x102030;
    slot(1).custom_colour = 0x405060;
    EXPECT_EQ(free_colour_for_slot(1), 1) << "two own colours clash: its default next";
    EXPECT_EQ(free_colour_for_slot(0), 0);
    slot(1).colour = 2;
    EXPECT_EQ(free_colour_for_slot(0), kSlotColourCustom) << "its own own colour is free";
    EXPECT_EQ(free_colour_for_slot(1), 1) << "its own taken, then its default";
    slot(1).colour = 3;
    slot(0).colour = 1;
    EXPECT_EQ(free_colour_for_slot(1), 0) << "its default taken too: the lowest free";
    EXPECT_EQ(free_colour_for_slot(9), -1);
    // colours by team under Team Match with two teams: the team shade
    choose_type(kGameTypeFreeForAll, true);
    skirmish_live().state.colours = 1;
    frame();
    ASSERT_TRUE(team_match_has_teams());
    slot(2).team_shade = 0x00AA00;
    EXPECT_EQ(slot_shown_colour(2), 0x00AA00u);
    slot(2).team_shade = 0;
    EXPECT_EQ(slot_shown_colour(2), player_colour_swatch(2));
}

}  // namespace
