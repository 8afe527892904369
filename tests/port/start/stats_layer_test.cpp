// The stats layer over a fixture replay game with its console loaded: F1's tap and hold on the views'
// injected clock, Shift+F1, Tab and Escape, which keys it takes when, where it places the views on game
// areas of three widths, the stale-view rule for clicks and the wheel, and the tooltip's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/console/textbox.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/start/port_layers.h"
#include "port/start/port_stats_layer.h"
#include "tests/support/console_stage.h"
#include "tests/support/menu_over_game_layer.h"

namespace {

using plat::kKeyControl;
using plat::kKeyEscape;
using plat::kKeyF1;
using plat::kKeyShift;
using plat::kKeyTab;

// Time stands still unless a test adds to it, so hold times and the age of a drawing are exact,
// however slow the machine is.
uint64_t now_ms = 10000;
uint64_t test_clock() {
    return now_ms;
}

// Packs a position as mouse messages carry it, x in the low 16 bits and y in the next 16:
// point(900, 400) is 0x01900384. The masks keep a negative coordinate from spilling into the other
// half.
int64_t point(int x, int y) {
    return static_cast<int64_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                static_cast<uint32_t>(x & 0xFFFF));
}

// Sets up a replay with three players for each test. The program state, the player slots and the
// views' clock are globals shared with other tests in the process, so they are saved in SetUp and
// put back in TearDown.
class StatsLayer : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        ConsoleStage::SetUp();
        kept_state_ = program_state;
        std::memcpy(kept_slots_, player_slots, sizeof kept_slots_);
        kept_clock_    = stats_view_clock;
        // The layer takes keys only in program state 3 with a replay playing; KeysAreGated breaks
        // these conditions one at a time.
        program_state  = 3;
        replay_playing = true;
        for (int i = 0; i < kClassicPlayerSlots; ++i) {
            player_slots[i] = PlayerSlot{};
        }
        // Three players are few enough for the side view to show them all, which its click test
        // relies on.
        for (int i = 0; i < 3; ++i) {
            player_slots[i].type = i == 2 ? 1 : 2;
            std::snprintf(player_slots[i].name, sizeof player_slots[i].name, "Tessaly %d", i);
        }
        std::memset(key_state, 0, sizeof key_state);
        now_ms                          = 10000;
        stats_view_clock                = &test_clock;
        test_support::menu_over_game_on = false;
        reset_hud_state();
        reset_stats_views();
        stats_view_state() = StatsViewState{};
    }
    void TearDown() override {
        // The call is a toggle, so it is made only when the box is open; otherwise it would open
        // one.
        if (chat_state() != kChatClosed) {
            text_box_toggle(nullptr, 0);
        }
        std::memset(key_state, 0, sizeof key_state);
        stats_view_state() = StatsViewState{};
        reset_stats_views();
        stats_view_clock = kept_clock_;
        std::memcpy(player_slots, kept_slots_, sizeof kept_slots_);
        program_state = kept_state_;
        reset_hud_state();
        ConsoleStage::TearDown();
    }
    // Marks the key as down before sending it, and leaves it down until release(). Returns whether
    // the layer took the key. Modifiers are set straight in key_state, so that they send no key of
    // their own.
    static bool press(uint32_t key, bool repeat = false) {
        key_state[key]   = 1;
        const bool taken = layer_stats_key(key, true, repeat);
        return taken;
    }
    // Sends no key-up message: the layer learns of the release by looking at key_state when
    // layer_stats_active() runs, and that is where a tap is told from a hold.
    static void release(uint32_t key) {
        key_state[key] = 0;
        layer_stats_active();
    }
    // The buffer takes up to 256 events and is then cut to the number copied, so its size is the
    // count of events since the serial.
    static std::vector<PortHudEvent> events_after(uint32_t serial) {
        std::vector<PortHudEvent> out(256);
        out.resize(copy_hud_events(serial, out.data(), out.size()));
        return out;
    }
    // Draws the layer over a 1920 x 1080 game area at the clock's time.
    static bool draw(float w = 1920, float h = 1080) {
        // The draw list has to be begun before the layer draws into it. Drawing also stamps each
        // shown view with the clock's time, and clicks are taken only while that stamp is recent.
        ui_draw_begin(static_cast<int32_t>(w), static_cast<int32_t>(h));
        return layer_stats_draw(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 0, w, h);
    }

    int16_t kept_state_       = 0;
    uint64_t (*kept_clock_)() = nullptr;
    PlayerSlot kept_slots_[kClassicPlayerSlots];
};

TEST_F(StatsLayer, F1TapTogglesAndAHoldShowsOnlyWhileHeld) {
    const LayerDescriptor* stats = nullptr;
    for (int i = 0; i < layer_count(); ++i) {
        stats = std::strcmp(layer_at(i)->name, "stats") == 0 ? layer_at(i) : stats;
    }
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->order, 750);
    EXPECT_EQ(stats->flags, 0x100u);

    // The popup opens as the key goes down, before it is known whether this will be a tap or a
    // hold.
    EXPECT_TRUE(press(kKeyF1));
    EXPECT_TRUE(stats_view_state().popupOn);
    now_ms += 200;
    EXPECT_TRUE(layer_stats_active());
    release(kKeyF1);
    EXPECT_TRUE(stats_view_state().popupOn) << "a tap leaves it open";
    EXPECT_TRUE(press(kKeyF1));
    release(kKeyF1);
    EXPECT_FALSE(stats_view_state().popupOn) << "a second tap closes it";

    // Taken after the two taps, so that only the hold's events are counted.
    const uint32_t base = hud_event_counter();
    EXPECT_TRUE(press(kKeyF1));
    EXPECT_TRUE(press(kKeyF1, true)) << "a repeat is taken and does nothing more";
    // The hold has not begun at 250 ms and has at 500 ms. The time is noticed only when
    // layer_stats_active() runs, so it is called after each step of the clock.
    now_ms += 250;
    layer_stats_active();
    EXPECT_FALSE(stats_view_state().f1Held);
    now_ms += 250;  // 500 ms down
    layer_stats_active();
    EXPECT_TRUE(stats_view_state().f1Held);
    EXPECT_TRUE(stats_view_state().popupOn);
    release(kKeyF1);
    EXPECT_FALSE(stats_view_state().popupOn) << "released after a hold: closed";
    const std::vector<PortHudEvent> events = events_after(base);
    // One show and one hide for the whole hold: neither the repeat nor the change from tap to hold
    // adds an event. View 1 is the popup, view 0 the side view.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, kHudStatsShow);
    EXPECT_EQ(events[1].kind, kHudStatsHide);
    EXPECT_EQ(events[1].view, 1);
}

TEST_F(StatsLayer, ShiftF1TabAndEscape) {
    const uint32_t base  = hud_event_counter();
    key_state[kKeyShift] = 1;
    EXPECT_TRUE(press(kKeyF1));
    EXPECT_TRUE(stats_view_state().sideOn);
    EXPECT_FALSE(stats_view_state().popupOn);
    EXPECT_FALSE(press(kKeyTab)) << "Tab is the game's while the popup is closed";
    key_state[kKeyShift]   = 0;
    key_state[kKeyControl] = 1;
    EXPECT_FALSE(press(kKeyF1)) << "Ctrl+F1 is not taken while the popup is closed";
    key_state[kKeyControl] = 0;
    // The clock does not move between press and release, so this is a tap and the popup stays open
    // for the Tab checks.
    EXPECT_TRUE(press(kKeyF1));
    release(kKeyF1);
    EXPECT_TRUE(press(kKeyTab));
    EXPECT_EQ(stats_page(), 1);
    key_state[kKeyShift] = 1;
    // Shift+Tab goes backwards: from page 1 to 0, then round to 3, the last of the four pages.
    EXPECT_TRUE(press(kKeyTab));
    EXPECT_TRUE(press(kKeyTab));
    EXPECT_EQ(stats_page(), 3) << "from 0 back to 3";
    EXPECT_TRUE(press(kKeyTab, true));
    EXPECT_EQ(stats_page(), 3) << "a repeat turns no page";
    key_state[kKeyShift] = 0;
    // Escape closes the popup alone; the side view stays on until Shift+F1 turns it off below.
    EXPECT_TRUE(press(kKeyEscape));
    EXPECT_FALSE(stats_view_state().popupOn);
    EXPECT_TRUE(press(kKeyF1));
    key_state[kKeyShift] = 1;
    EXPECT_TRUE(press(kKeyF1));
    EXPECT_FALSE(stats_view_state().sideOn);
    std::vector<int> kinds, views;
    for (const PortHudEvent& e : events_after(base)) {
        kinds.push_back(e.kind);
        views.push_back(e.view);
    }
    // In order: side view shown, popup shown, popup hidden by Escape, popup shown again, side view
    // hidden. Turning pages leaves no event.
    EXPECT_EQ(kinds,
              (std::vector<int>{kHudStatsShow, kHudStatsShow, kHudStatsHide, kHudStatsShow, kHudStatsHide}));
    EXPECT_EQ(views, (std::vector<int>{0, 1, 1, 1, 0}));
}

TEST_F(StatsLayer, KeysAreGated) {
    struct Case {
        const char* what;
        void (*set)();
        void (*undo)();
    };
    // Each case breaks one condition and mends it again, so a refusal can come only from that one.
    // The message box uses the same call both ways because it is a toggle.
    const Case cases[] = {
        {"a live game", [] { replay_playing = false; }, [] { replay_playing = true; }},
        {"outside the game", [] { program_state = 4; }, [] { program_state = 3; }},
        {"the message box open", [] { text_box_toggle(nullptr, 0); }, [] { text_box_toggle(nullptr, 0); }},
        {"a menu over the game", [] { test_support::menu_over_game_on = true; },
         [] { test_support::menu_over_game_on = false; }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_FALSE(layer_stats_key(kKeyF1, true, false)) << c.what;
        EXPECT_FALSE(stats_view_state().popupOn) << c.what;
        c.undo();
    }
    EXPECT_FALSE(layer_stats_key(kKeyF1, false, false)) << "a key going up";
    // Taken once every case is undone, which shows that the refusals above came from the cases and
    // not from the set-up.
    EXPECT_TRUE(layer_stats_key(kKeyF1, true, false)) << "all clear";
}

TEST_F(StatsLayer, PlacementsOnThreeWidths) {
    struct Case {
        double width, popup_x, popup_w;
    };
    // The popup is 1000 wide and centred where it fits: (1920 - 1000) / 2 = 460 and (1280 - 1000)
    // / 2 = 140. At 1000 it keeps 16 free on both sides, which leaves 968.
    const Case cases[] = {{1920, 460, 1000}, {1280, 140, 1000}, {1000, 16, 968}};
    for (const Case& c : cases) {
        const StatsLayerPlace popup = stats_layer_place(1, c.width, 1080);
        EXPECT_EQ(popup.x, c.popup_x) << c.width;
        EXPECT_EQ(popup.width, c.popup_w) << c.width;
        EXPECT_EQ(popup.y, 112);
        EXPECT_EQ(popup.height, 640);
        const StatsLayerPlace side = stats_layer_place(0, c.width, 1080);
        // 316 is the view's width of 300 and a gap of 16 to the right edge.
        EXPECT_EQ(side.x, c.width - 316) << c.width;
        EXPECT_EQ(side.width, 300);
        EXPECT_EQ(side.height, 540);
    }
    // Drawn: the pixels follow the game area's height (half here) and its origin.
    set_stats_view(0, true);
    set_stats_view(1, true);
    // 540 pixels stand for 1080 units, so the scale is 0.5 and the area is 1920 units wide. The
    // side view's left edge is at 10 + 1604 * 0.5 = 812 and its top at 20 + 112 * 0.5 = 76.
    ui_draw_begin(960, 540);
    EXPECT_TRUE(layer_stats_draw(960, 540, 10, 20, 960, 540));
    const StatsViewPlacement& side = stats_view_placement(0);
    EXPECT_TRUE(side.drawnByLayer);
    EXPECT_DOUBLE_EQ(side.box.scale, 0.5);
    EXPECT_DOUBLE_EQ(side.box.x0, 10 + 1604 * 0.5);
    EXPECT_DOUBLE_EQ(side.box.y0, 20 + 56);
    EXPECT_DOUBLE_EQ(stats_view_placement(1).box.x0, 10 + 460 * 0.5);
    EXPECT_EQ(stats_view_placement(1).drawnAt, now_ms);
}

TEST_F(StatsLayer, ClicksTooltipsAndTheStaleRule) {
    set_stats_view(1, true);
    ASSERT_TRUE(draw());
    PortHudSnapshot s;
    take_hud_snapshot(&s);
    // The click points come from the same layout function, so they follow the popup if its cells
    // move. At 1920 x 1080 a unit is a pixel and the popup starts at 460, 112; the small additions
    // step inside each cell.
    const StatsPopupLayout L     = layout_stats_popup(1000, 640, {22, 34}, s, 0);
    const int              close = static_cast<int>(460 + L.closeX + 16);
    const int              tab   = static_cast<int>(460 + L.tabX[2] + 4);
    // The move is passed on, yet it still updates the hover and the tooltip checked next.
    EXPECT_FALSE(layer_stats_message(0x200, 0, point(close, 112 + 20))) << "a move is never taken";
    EXPECT_EQ(stats_layer_hover(), 401);
    EXPECT_STREQ(stats_layer_tooltip(), "Close (F1)");
    EXPECT_TRUE(layer_stats_pointer(static_cast<float>(close), 132));
    EXPECT_FALSE(layer_stats_pointer(100, 132)) << "left of the popup";
    EXPECT_TRUE(layer_stats_message(0x201, 0, point(tab, 112 + 20)));
    EXPECT_EQ(stats_page(), 2);
    ASSERT_TRUE(draw());
    // Past 500 ms since the last drawing the popup takes nothing.
    now_ms += 501;
    // The drawing is now 501 ms old, one past the limit, so the click, the pointer test and the
    // wheel all let the input through. A new drawing alone makes the same click work again.
    EXPECT_FALSE(layer_stats_message(0x201, 0, point(close, 112 + 20)));
    EXPECT_TRUE(stats_view_state().popupOn);
    EXPECT_FALSE(layer_stats_pointer(static_cast<float>(close), 132));
    EXPECT_FALSE(layer_stats_wheel(120));
    ASSERT_TRUE(draw());
    EXPECT_TRUE(layer_stats_message(0x201, 0, point(close, 112 + 20)));
    EXPECT_FALSE(stats_view_state().popupOn);
}

TEST_F(StatsLayer, TheWheelScrollsTheRowsWithinTheirRange) {
    set_stats_view(1, true);
    ASSERT_TRUE(draw());
    // The wheel call carries no position, so the layer goes by the last move; this one puts the
    // pointer over the popup.
    layer_stats_message(0x200, 0, point(900, 400));
    StatsViewState& state = stats_view_state();
    // Set by hand after the drawing, and nothing is drawn again before the wheel turns, so the
    // range stays as given.
    state.scrollMax       = 100;  // as a popup with more rows than room sets it
    state.scroll          = 50;
    EXPECT_TRUE(layer_stats_wheel(120));
    EXPECT_EQ(state.scroll, 0) << "60 down from 50 stops at 0";
    EXPECT_TRUE(layer_stats_wheel(-240));
    EXPECT_EQ(state.scroll, 100) << "120 up stops at the range";
    state.scroll = 10;
    // The rows move half the wheel's amount, and a negative turn raises the offset: -60 adds 30,
    // from 10 to 40.
    EXPECT_TRUE(layer_stats_wheel(-60));
    EXPECT_EQ(state.scroll, 40);
    // x = 100 lies left of the popup's edge at 460.
    layer_stats_message(0x200, 0, point(100, 400));
    EXPECT_FALSE(layer_stats_wheel(120)) << "not over the popup";
}

TEST_F(StatsLayer, TheSideViewTakesOnlyItsMoreCell) {
    set_stats_view(0, true);
    ASSERT_TRUE(draw());
    // The point is inside the side view, which covers x 1604 to 1904 and y 112 to 652, so it is
    // refused for what lies there and not for missing the view.
    EXPECT_FALSE(layer_stats_pointer(1700, 130)) << "three players fit: no more cell, the point goes through";
    EXPECT_FALSE(layer_stats_message(0x201, 0, point(1700, 130)));
    EXPECT_FALSE(stats_view_state().popupOn);
}

}  // namespace
