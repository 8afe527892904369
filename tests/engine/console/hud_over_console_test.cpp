// The console and the dialogs under a HUD design: the HUD places its listeners of the dialogs' help, and the
// console reads the records the HUD writes (what lies under the mouse, where the design shows the minimap),
// set here as the HUD would set them. Empty records leave the classic console alone.
#include <gtest/gtest.h>

#include "engine/base/program_state.h"
#include "engine/console/cur.h"
#include "engine/console/hud_mouse.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/hud_places.h"
#include "port/formats/port_kovelblit.h"
#include "port/hud/port_hud_input.h"

namespace {

// Nothing here registers a listener, so both places must already be filled when the test body
// starts. The test raises no event and reads the listener tables as they stand.
TEST(HudOverConsole, TheHudHearsTheDialogsHelp) {
    EXPECT_NE(context_help_over_hud.listener_at(ContextHelpOverHudPlace::hud_tip), nullptr)
        << "the HUD hears a help over its design";
    EXPECT_NE(context_help_hidden.listener_at(ContextHelpHiddenPlace::hud_tip), nullptr)
        << "the HUD hears the help hidden";
    EXPECT_FALSE(hud_forwarding()) << "and forwards no event to a classic control between events";
}

// The console reads these four globals directly, so the fixture copies them before a test and puts
// them back afterwards. Without that, a design left active or a record left filled would change
// the answers later tests get.
class HudOverConsoleRecords : public testing::Test {
protected:
    void SetUp() override {
        kept_state_                             = program_state;
        kept_active_                            = console_dialog_record.hud_design_active;
        kept_mouse_                             = hud_mouse_record;
        kept_places_                            = hud_places_record;
        program_state                           = 3;
        console_dialog_record.hud_design_active = true;
        // Both records start empty under an active design and state 3, so a test that writes
        // nothing sees the classic behaviour although the other conditions for the HUD hold.
        hud_mouse_record                        = {};
        hud_places_record                       = {};
    }
    void TearDown() override {
        hud_places_record                       = kept_places_;
        hud_mouse_record                        = kept_mouse_;
        console_dialog_record.hud_design_active = kept_active_;
        program_state                           = kept_state_;
    }
    int16_t         kept_state_  = 0;
    bool            kept_active_ = false;
    HudMouseRecord  kept_mouse_{};
    HudPlacesRecord kept_places_{};
};

// The point asked about must equal the recorded mouse point and the record's flag must be set.
// With 100, 200 recorded, asking about 101, 200 gives false although the flag says there was a
// hit.
TEST_F(HudOverConsoleRecords, ThePointerIsOverTheConsoleWhereTheHudSawItsDesignUnderTheMouse) {
    const struct {
        const char*    what;
        HudMouseRecord record;
        int            x, y;
        bool           over;
    } cases[] = {
        {"nothing written: no design under any point", {}, 0, 0, false},
        {"a hit under the mouse", {100, 200, true, 5, 6}, 100, 200, true},
        {"the mouse off the design", {100, 200, false, 5, 6}, 100, 200, false},
        {"a point the HUD did not look at", {100, 200, true, 5, 6}, 101, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hud_mouse_record = c.record;
        EXPECT_EQ(hud_over_point(c.x, c.y), c.over);
        EXPECT_EQ(point_over_console(c.x, c.y), c.over);
    }
}

TEST_F(HudOverConsoleRecords, AMinimapConfinedCursorIsHeldToTheBoxTheDesignShowsTheMinimapOn) {
    KovelRect rect{0, 348, 133, 479};
    confine_to_hud_minimap(&rect);
    // Folding two edges into one number checks both at once: 0 * 1000 + 348 is 348, and 133 * 1000
    // + 479 is 133479.
    EXPECT_EQ(rect.left * 1000 + rect.top, 348) << "no place written: the classic rectangle stays";
    EXPECT_EQ(rect.right * 1000 + rect.bottom, 133479);

    // The first place has no minimap flag and a box of its own, 1, 1 to 2, 2. Taking the first
    // entry instead of looking for the flag would give that box and fail the first case.
    hud_places_record.count = 2;
    HudControlPlace& card   = hud_places_record.places[0];
    card.shown_left = card.shown_top = 1;
    card.shown_right = card.shown_bottom = 2;
    HudControlPlace& minimap             = hud_places_record.places[1];
    minimap.minimap                      = true;
    minimap.shown_left                   = 5;
    minimap.shown_top                    = 390;
    minimap.shown_right                  = 154;
    minimap.shown_bottom                 = 539;
    const struct {
        const char* what;
        bool        active;
        int16_t     state;
        int         left, top, right, bottom;
    } cases[] = {
        {"drawn: the minimap's shown box", true, 3, 5, 390, 154, 539},
        {"no design draws the console", false, 3, 0, 348, 133, 479},
        {"no game in progress", true, 1, 0, 348, 133, 479},
    };
    // The records stay filled through the loop, so the two classic results come from the
    // switched-off design and from the other program state alone. The rectangle is made anew in
    // each pass because the call changes it in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console_dialog_record.hud_design_active = c.active;
        program_state                           = c.state;
        KovelRect r{0, 348, 133, 479};
        confine_to_hud_minimap(&r);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.bottom, c.bottom);
    }
}

}  // namespace
