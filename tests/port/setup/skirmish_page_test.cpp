// The set-up page driven in the test's process by the kit's frames with fake input: its places, the slot
// rows and their drop-downs, the observer row, the buttons, and the slots of a room's host and guest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"

namespace {

using skirmish_stage::SkirmishStage;

constexpr PortSetupContext kHost  = {"testhost", "Room", "Start Match", "", 1};
constexpr PortSetupContext kGuest = {"testguest", "Room", "Ready", "", 2};

class SetupPage : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        skirmish_open(6, nullptr);
        map_browser_choose_named("(2)Alder.kxm");
        ASSERT_EQ(skirmish_state().page, 1);
        frame();
    }
    PortSetupSlot& slot(size_t i) { return skirmish_state_mutable().slots.at(i); }
    // An item of a drop-down of the page: the drop-down opened by a click, then its item clicked.
    void pick(const char* name, uint32_t index, uint32_t item) {
        click(name, index);
        const std::string items = std::string(name) + "_item";
        ASSERT_TRUE(shown(items.c_str(), static_cast<uint32_t>(item + kDropdownItemStride * index)))
            << name << " " << index << " " << item;
        click(items.c_str(), static_cast<uint32_t>(item + kDropdownItemStride * index));
    }
};

TEST_F(SetupPage, TheMapColumnKeepsItsWidthBetweenItsBounds) {
    struct Case {
        float width, height, c, x1, x0, yb;
    };
    const Case cases[] = {
        {1920, 1080, 300, 1804 - 34 - 300, 1804 - 34 - 300 - 448, 785},   // W - 1715 below 300
        {2200, 1080, 369, 2084 - 34 - 369, 2084 - 34 - 369 - 448, 785},   // between the bounds
        {3840, 2160, 425, 3724 - 34 - 425, 3724 - 34 - 425 - 448, 1865},  // past 425
    };
    for (const Case& c : cases) {
        const PortSetupGeometry g = skirmish_page_geometry(c.width, c.height);
        EXPECT_EQ(g.W, c.width - 116);
        EXPECT_EQ(g.C, c.c) << c.width;
        EXPECT_EQ(g.X1, c.x1) << c.width;
        EXPECT_EQ(g.X0, c.x0) << c.width;
        EXPECT_EQ(g.Yb, c.yb) << c.width;
    }
}

TEST_F(SetupPage, ALayoutAtAnotherScaleLeavesTheRowsThatFitAsTheyWere) {
    // The page laid out in a smaller window, as a resize or a walk measuring its places leaves the kit: the
    // next frames at full size still show every slot, so that a click on any of them lands.
    test_support::lay_out_twice(848, 480, skirmish_setup_page);
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_TRUE(shown("skkind", 1)) << "frame " << i;
    }
    pick("skkind", 1, 1);
    EXPECT_EQ(slot(1).kind, kSetupSlotClosed);
}

TEST_F(SetupPage, SlotRowsChangeTheSlotsAndTheButtonsAct) {
    for (const char* name : {"skhead", "skheadbtns", "skgame", "skchange", "skstart", "skback2", "skobs"}) {
        EXPECT_TRUE(shown(name)) << name;
    }
    EXPECT_TRUE(shown("skslot", 0));
    EXPECT_TRUE(shown("skslot", 1));
    EXPECT_TRUE(shown("skava", 1)) << "a computer's round badge";
    EXPECT_FALSE(shown("skrulestrip")) << "a classic set-up needs no rules of the program's own";
    EXPECT_TRUE(shown("skkind", 0)) << "your seat or a computer";

    // slot 1 closed: its row ends with the box, and the start says why it cannot
    pick("skkind", 1, 1);
    EXPECT_EQ(slot(1).kind, kSetupSlotClosed);
    EXPECT_TRUE(logged("skirmish: a slot: 1 you "));
    frame();
    EXPECT_FALSE(shown("skrace", 1));
    click("skstart");
    EXPECT_EQ(skirmish_error_line(), "A skirmish needs at least one computer.");
    EXPECT_EQ(skirmish_result(), kSkirmishStay);

    // a computer again, of another race and a handicap: the handicap needs the program's rules
    pick("skkind", 1, 0);
    EXPECT_EQ(slot(1).kind, kSetupSlotComputer);
    frame();
    pick("skrace", 1, 2);
    EXPECT_EQ(slot(1).race, 2);
    EXPECT_TRUE(logged("skirmish: a race: "));
    pick("skhcap", 1, 3);
    EXPECT_EQ(slot(1).handicap, 70);
    EXPECT_TRUE(logged("2 computer Blue race 2 team 0 handicap 70"));
    pick("sklevel", 1, 4);
    EXPECT_EQ(slot(1).level, 4);
    frame();
    EXPECT_TRUE(shown("skrulestrip"));

    // the observer row's You watches: slot 0 a computer; Empty gives the seat back
    pick("skobskind", 0, 0);
    EXPECT_EQ(slot(0).kind, kSetupSlotComputer);
    EXPECT_TRUE(logged("skirmish: the observer slot: 1 computer "));
    frame();
    pick("skobskind", 0, 1);
    EXPECT_EQ(slot(0).kind, kSetupSlotYou);

    // Change Map opens the modal browser; Back goes to the map page
    click("skchange");
    EXPECT_TRUE(map_browser_modal_open());
    map_browser_set_modal_open(false);
    frame();
    click("skback2");
    EXPECT_EQ(skirmish_state().page, 0);
    // chosen again: the slots as they were; Start plays
    map_browser_choose_named("(2)Alder.kxm");
    frame();
    click("skstart");
    EXPECT_EQ(skirmish_result(), kSkirmishPrepared);
    EXPECT_TRUE(logged("skirmish: (2)Alder.kxm, Melee, speed 6, 1 computers, race 1, Vantrell rules"));
}

TEST_F(SetupPage, UseMapSettingsSeatsYouAndLocksTheComputersRows) {
    slot(0).kind = kSetupSlotComputer;
    choose_type(kGameTypeMapSettings);
    frame();
    EXPECT_EQ(slot(0).kind, kSetupSlotYou);
    EXPECT_TRUE(logged("skirmish: your seat, Use Map Settings: "));
    // the locked drop-downs do not open
    click("skrace", 1);
    EXPECT_FALSE(shown("skrace_item", static_cast<uint32_t>(kDropdownItemStride)));
    click("skobskind");
    EXPECT_FALSE(shown("skobskind_item", 0));
    click("sklevel", 1);
    EXPECT_FALSE(shown("sklevel_item", static_cast<uint32_t>(kDropdownItemStride)));
}

TEST_F(SetupPage, RowsPastEightAreCompactAndNewComputersTakeAFreeColour) {
    std::vector<PortSetupSlot>& slots = skirmish_state_mutable().slots;
    slots.resize(12);
    for (size_t i = 2; i < 12; ++i) {
        slots[i].colour = static_cast<int32_t>(i % 8);
        slots[i].kind   = kSetupSlotClosed;
    }
    frame();
    EXPECT_TRUE(skirmish_compact_rows());
    EXPECT_FALSE(shown("skava", 1)) << "no round badge in a compact row";
    EXPECT_FALSE(shown("skslot", 11)) << "past the rows that fit";
    // the wheel towards the user brings the last slot into the list, away from the user back to the first
    const PortLayoutBox list = box("skscroll");
    ui_frame_input().wheel   = -120 * 12;
    frame(list.x + list.w / 2, list.y + list.h / 2);
    ui_frame_input().wheel = 0;
    frame();
    EXPECT_TRUE(shown("skslot", 11));
    ui_frame_input().wheel = 120 * 12;
    frame(list.x + list.w / 2, list.y + list.h / 2);
    ui_frame_input().wheel = 0;
    frame();
    EXPECT_TRUE(shown("skslot", 0));

    // colours 0 to 7 held by the seated slots: slot 2's own (2) is free while no seated slot has it
    struct Case {
        std::vector<int32_t> seated_colours;  // of slots 3..
        int32_t              own;
        int32_t              expected;
    };
    const Case cases[] = {
        {{}, 2, 2},                        // its own colour is free
        {{2}, 2, 0},                       // its own is taken, its default (2) too: the lowest free
        {{5}, 5, 2},                       // its own is taken: its default
        {{0, 1, 2, 3, 4, 5, 6, 7}, 5, 8},  // every classic colour taken: the lowest free
    };
    for (const Case& c : cases) {
        slots.assign(12, PortSetupSlot{});
        slots[0].kind   = kSetupSlotYou;
        slots[0].colour = 1;
        slots[1].colour = 9;
        for (size_t k = 2; k < 12; ++k) {
            slots[k].kind = kSetupSlotClosed;
        }
        for (size_t k = 0; k < c.seated_colours.size(); ++k) {
            slots[3 + k].kind   = kSetupSlotComputer;
            slots[3 + k].colour = c.seated_colours[k];
        }
        slots[2].colour = c.own;
        frame();
        pick("skkind", 2, 0);
        EXPECT_EQ(slots[2].kind, kSetupSlotComputer);
        EXPECT_EQ(slots[2].colour, c.expected) << c.own << " with " << c.seated_colours.size() << " taken";
    }
}

TEST_F(SetupPage, ARoomsSeatsComeIntoTheSlotsOfItsHostAndItsGuest) {
    // the host: a person sits on an open slot, then leaves
    skirmish_open(6, &kHost);
    map_browser_choose_named("(2)Alder.kxm");
    ASSERT_EQ(skirmish_state().slots.size(), 2u);
    EXPECT_EQ(slot(1).kind, kSetupSlotOpen) << "a room's slots wait for its people";
    PortLobbySeat joined;
    joined.kind     = "player";
    joined.name     = "Moss";
    joined.race     = 2;
    joined.handicap = 80;
    PortLobbySeat host_seat;
    host_seat.kind   = "player";
    host_seat.name   = "Wren";
    host_seat.is_you = true;
    skirmish_sync_room_seats({host_seat, joined});
    EXPECT_EQ(slot(1).kind, kSetupSlotPerson);
    EXPECT_EQ(slot(1).name, "Moss");
    EXPECT_EQ(slot(1).race, 2);
    EXPECT_EQ(slot(1).handicap, 80);
    EXPECT_EQ(slot(0).name, "Wren");
    PortRoomSettings room;
    ASSERT_TRUE(skirmish_room_settings(&room));
    EXPECT_EQ(room.seats.size(), 2u);
    EXPECT_EQ(room.seats[1].kind, "player");
    EXPECT_EQ(room.game_type_name, "Melee");
    PortLobbySeat left;
    skirmish_sync_room_seats({host_seat, left});
    EXPECT_EQ(slot(1).kind, kSetupSlotOpen);
    EXPECT_TRUE(slot(1).name.empty());
    skirmish_open(6, nullptr);
    EXPECT_FALSE(skirmish_room_settings(&room)) << "no room without a room's context";

    // a guest: its own fresh race stays while the room still reports the old one
    skirmish_open(6, &kGuest);
    map_browser_choose_named("(2)Alder.kxm");
    PortLobbySeat me;
    me.kind   = "player";
    me.name   = "Wren";
    me.is_you = true;
    me.race   = 0;
    skirmish_sync_room_seats({host_seat, me});
    ASSERT_EQ(slot(1).kind, kSetupSlotPerson);
    frame();
    pick("skrace", 1, 1);
    EXPECT_EQ(slot(1).race, 1);
    skirmish_stage::fake_ms += 1000;
    skirmish_sync_room_seats({host_seat, me});
    EXPECT_EQ(slot(1).race, 1) << "the room's echo within 1,500 ms";
    skirmish_stage::fake_ms += 600;
    skirmish_sync_room_seats({host_seat, me});
    EXPECT_EQ(slot(1).race, 0) << "the room's race after it";
    EXPECT_FALSE(shown("skkind", 1)) << "a guest sees the kinds, not a choice of them";
}

}  // namespace

namespace {

// The rightmost edge of the glyphs in the tooltip's text colour among the frame's items; 0 when none.
float tooltip_text_right() {
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    const PortColour&   t     = theme_palette().tooltipText;
    float               right = 0;
    for (int32_t i = 0; i < n; ++i) {
        const PortDrawItem& item = items[i];
        if (item.shape[2] == kUiGlyph && item.color[0] == t.r && item.color[1] == t.g &&
            item.color[2] == t.b) {
            right = std::max(right, item.rect[0] + item.rect[2]);
        }
    }
    return right;
}

TEST_F(SetupPage, ASlotsSeatShowsItsTooltipWhileThePointerRestsOnIt) {
    const PortLayoutBox seat = ui_element_box(ui_id("skkind", 0)).box;
    ASSERT_GT(seat.w, 0);
    frame();
    EXPECT_EQ(tooltip_text_right(), 0) << "no tooltip while the pointer rests elsewhere";
    frame(seat.x + seat.w / 2, seat.y + seat.h / 2);
    frame(seat.x + seat.w / 2, seat.y + seat.h / 2);
    EXPECT_GT(tooltip_text_right(), seat.x) << "\"Your seat\" beside the seat's drop-down";
    frame();
    EXPECT_EQ(tooltip_text_right(), 0) << "gone with the pointer";
}

}  // namespace
