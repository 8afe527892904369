// The order of the mouse between a drawn design and the classic dialogs over the game: a press inside an
// open dialog (the game menu standing over the deck, say) passes the design by and reaches the dialog's
// button; a press on the panel elsewhere, over a console panel's or decoration piece's classic place, past
// the dialog's picture or under a hidden dialog stays the design's, and once the dialog is closed its place
// is the design's again.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/input_events.h"
#include "engine/base/program_state.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "port/console/port_console.h"
#include "port/hud/port_hud_input.h"
#include "tests/port/hud/hud_input_probe.h"
#include "tests/support/console_stage.h"

namespace {

using dialog_test::ctl;
using dialog_test::root;

DialogEvent event_at(int type, int x, int y) {
    DialogEvent event{};
    event.type = static_cast<uint16_t>(type);
    event.x    = static_cast<int16_t>(x);
    event.y    = static_cast<int16_t>(y);
    return event;
}

// The window procedure's order: the design first, then, when it passes the event on, the dialogs.
bool design_takes(int type, int x, int y) {
    DialogEvent event = event_at(type, x, y);
    if (hud_handle_input(&event)) {
        return true;
    }
    dialogs_dispatch_input(&event);
    return false;
}

class HudDialogOrder : public console_stage::DesignConsoleStage {
protected:
    void SetUp() override {
        DesignConsoleStage::SetUp();
        // A plain panel over the lower half of the 640 x 480 screen (1440 design units wide): no slot, no
        // action, so the design takes its presses for itself.
        hud_test::set_slot_hit(-1, 0, 540, 1440, 540, 1440);
        // A menu of the game's own look: 240 x 120 at (200, 300), reaching down over the panel, with a
        // button along its bottom.
        const std::string label = "End Mission";
        menu_ = dialog_test::load_row({root(200, 300, 240, 120), ctl(1, 2, 20, 90, 219, 109, 0x18, &label)});
        ASSERT_NE(menu_, nullptr);
    }
    void TearDown() override {
        hud_test::clear_slot_hits();
        dialog_release_captures();
        DesignConsoleStage::TearDown();
    }
    DialogControl* button() { return dialog_find_control(menu_, 1); }

    DialogControl* menu_ = nullptr;
};

TEST_F(HudDialogOrder, APressInsideAnOpenDialogReachesItAndOtherPressesStayTheDesigns) {
    ASSERT_TRUE(hud_design_active());
    const DialogControl* card = command_card_dialog();
    ASSERT_NE(card, nullptr);
    ASSERT_GE(card->rect.top, 240) << "the command card's classic place lies under the panel";
    const int card_x = (card->rect.left + card->rect.right) / 2;
    const int card_y = (card->rect.top + card->rect.bottom) / 2;
    ASSERT_TRUE(card_x < 200 || card_x > 439 || card_y < 300 || card_y > 419) << "the card is off the menu";
    // A decoration piece of the console, open and shown as the console keeps them, under the panel.
    const ConsoleDecorationRect* piece = nullptr;
    for (int list = 0; list < kConsoleLists && piece == nullptr; ++list) {
        for (const ConsoleDecorationRect* r = console_decoration_rects(list); r != nullptr && r->x != -1;
             ++r) {
            if (r->dialog != nullptr && (r->dialog->flags & kCtrlVisible) != 0 && r->y >= 240 &&
                (r->x + r->width <= 200 || r->x >= 440)) {
                piece = r;
                break;
            }
        }
    }
    ASSERT_NE(piece, nullptr) << "no decoration piece under the panel";
    const int piece_x = piece->x + piece->width / 2, piece_y = piece->y + piece->height / 2;

    EXPECT_TRUE(design_takes(kEventLeftDown, 320, 400))
        << "no dialog open: the panel's press is the design's";
    design_takes(kEventLeftUp, 320, 400);

    dialog_open(menu_, nullptr);
    // The rectangle a dialog keeps may reach past its picture (here 60 pixels to the right of it).
    menu_->rect.right = static_cast<int16_t>(menu_->rect.right + 60);
    struct Case {
        const char* what;
        int         x, y;
        bool        design;
    };
    const Case cases[] = {
        {"the menu's button over the panel", 320, 400, false},
        {"the panel beside the menu", 100, 400, true},
        {"the panel over the command card's classic place", card_x, card_y, true},
        {"the panel over a console decoration piece", piece_x, piece_y, true},
        {"the panel right of the menu's picture, inside its rectangle", 470, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(design_takes(kEventLeftDown, c.x, c.y), c.design);
        EXPECT_EQ(captured_control(kEventLeftUp) == button(), c.x == 320 && c.y == 400)
            << "only the press on the button holds it down";
        design_takes(kEventLeftUp, c.x, c.y);
        dialog_release_captures();
    }

    control_hide(menu_);
    EXPECT_TRUE(design_takes(kEventLeftDown, 320, 400)) << "a hidden dialog takes nothing from the design";
    design_takes(kEventLeftUp, 320, 400);
    control_show(menu_);

    dialog_close(menu_);
    EXPECT_TRUE(design_takes(kEventLeftDown, 320, 400)) << "the closed menu's place is the design's again";
    design_takes(kEventLeftUp, 320, 400);
}

}  // namespace
