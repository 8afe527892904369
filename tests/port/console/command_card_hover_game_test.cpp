// The command card's tooltip and hover in a running game: the demo game played in this process on the
// classic 640 screen and a wide one, the local player's worker selected, and the mouse moved over the
// card's buttons and away from them as the player moves it. Every button's tooltip (the right column's too)
// shows its text whole over the card's columns, which on a wide screen end before the screen does; it, its
// costs and the hovered button's mark go when the pointer leaves the buttons for the map, the card's own
// corner or another panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/base/screen.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/shell/init.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_game_view.h"
#include "tests/support/data_folder.h"
#include "tests/support/demo_placement.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kLookFrame = 12;

// The mouse moved to a screen point, as the game's input hands it on to the dialogs.
void move_to_point(int x, int y) {
    DialogEvent e{};
    e.type = kEventMouseMove;
    e.x    = static_cast<int16_t>(x);
    e.y    = static_cast<int16_t>(y);
    dialogs_dispatch_input(&e);
}

// The middle of a button of the card, in screen points.
void move_over(const DialogControl* button) {
    const DialogControl* card = command_card_dialog();
    move_to_point(card->rect.left + (button->rect.left + button->rect.right) / 2,
                  card->rect.top + (button->rect.top + button->rect.bottom) / 2);
}

// What showed after a move.
struct Shown {
    std::string     text;  // the card's tooltip text
    bool            box = false;
    ContextHelpRect rect{};
    bool            costs  = false;  // any cost figure
    bool            marked = false;  // a button of the card has the dialog's focus or hover
};

Shown shown_now() {
    Shown s;
    s.text                = command_card_tooltip_text();
    s.box                 = context_help_shown();
    s.rect                = context_help_rect();
    const TooltipCosts& c = command_card_tooltip_costs();
    s.costs = c.minerals != 0 || c.gas != 0 || c.supply[0] != 0 || c.supply[1] != 0 || c.supply[2] != 0 ||
              c.energy[0] != 0 || c.energy[1] != 0 || c.energy[2] != 0;
    const DialogControl* card = command_card_dialog();
    s.marked                  = card->dialog.focus != nullptr || card->dialog.hover != nullptr;
    return s;
}

struct Look {
    bool                     looked       = false;
    int                      screen_width = 0, screen_height = 0;
    int                      card_right = 0;  // the first column past the card
    std::vector<int>         slots;           // the visible buttons
    std::vector<Shown>       over;            // after a move over each
    std::vector<std::string> left_names;
    std::vector<Shown>       left;  // after a move from the first button to each place away from them
};

void look_at_card(const std::string& install, int width);

TEST(CommandCardHoverGame, ATooltipShowsWholeOnTheScreenAndGoesWithTheMarkWhenThePointerLeaves) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    for (const int width : {640, 848}) {
        SCOPED_TRACE(width);
        test_support::GameScreen screen;
        set_initial_view_width(width);
        look_at_card(install, width);
    }
    set_initial_view_width(640);
}

void look_at_card(const std::string& install, int width) {
    std::string        error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    load_game_fonts();  // the tooltip's font, as the program's game start has it
    context_help_init();
    const int16_t kept_state = program_state;

    Look            look;
    DemoGameOptions options;
    options.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.seed            = 5;
    options.frame_cap       = kLookFrame + 1;
    options.after_frame     = [&look](uint32_t frame) {
        if (frame != kLookFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty() || command_card_dialog() == nullptr) {
            return;
        }
        select_units(1, &workers.front(), false, false);
        console_update_selection();
        console_update();
        DialogControl*              card = command_card_dialog();
        std::vector<DialogControl*> buttons;
        for (DialogControl* c = card->dialog.first_child; c != nullptr; c = c->next) {
            if (c->id >= 1 && c->id <= 9 && (c->flags & kCtrlVisible) != 0 &&
                command_card_slot_button(c->id)) {
                buttons.push_back(c);
            }
        }
        if (buttons.empty()) {
            return;
        }
        look.looked        = true;
        look.card_right    = card->rect.right + 1;
        look.screen_width  = screen_bitmap.width;
        look.screen_height = screen_bitmap.height;
        for (DialogControl* b : buttons) {
            look.slots.push_back(b->id);
            move_over(b);
            look.over.push_back(shown_now());
        }
        // The places away from the buttons: the map above the console, the card's own corner between its
        // buttons' edge and its frame, and the far left of the console.
        const struct {
            const char* name;
            int         x, y;
        } away[] = {
            {"the map", screen_bitmap.width / 2, 40},
            {"the card's corner", card->rect.left + 1, card->rect.top + 1},
            {"the console's left", 2, screen_bitmap.height - 2},
        };
        for (const auto& a : away) {
            move_over(buttons.front());
            move_to_point(a.x, a.y);
            look.left_names.push_back(a.name);
            look.left.push_back(shown_now());
        }
    };
    const DemoGameResult game = play_demo_game(options);
    context_help_free();
    free_fonts(0);
    program_state = kept_state;
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(look.screen_width, width);
    ASSERT_TRUE(look.looked) << "the worker was selected and its card shows buttons";

    for (size_t i = 0; i < look.slots.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(look.slots[i]));
        const Shown& s = look.over[i];
        EXPECT_FALSE(s.text.empty());
        EXPECT_TRUE(s.box);
        EXPECT_GT(s.rect.width, 0) << "no text drawn into the box";
        EXPECT_GE(s.rect.x, 0);
        EXPECT_GE(s.rect.y, 0);
        EXPECT_LE(s.rect.x + s.rect.width, look.card_right) << "the tooltip passes the card's right edge";
        EXPECT_LE(s.rect.y + s.rect.height, look.screen_height);
    }
    for (size_t i = 0; i < look.left.size(); ++i) {
        SCOPED_TRACE(look.left_names[i]);
        const Shown& s = look.left[i];
        EXPECT_EQ(s.text, "") << "the tooltip stayed";
        EXPECT_FALSE(s.box) << "the tooltip's box stayed";
        EXPECT_FALSE(s.costs) << "the costs stayed";
        EXPECT_FALSE(s.marked) << "a button stayed marked as the one under the pointer";
    }
}

}  // namespace
