// A network error over a headless game: kept while no dialog is open or the screen is faded out, then shown
// in the fatal-error dialog as the local player's, with the error's number where the game has no text for
// it and the detail naming the file and the line.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/screen.h"
#include "engine/dialogs/dlgFatal.h"
#include "engine/dialogs/game_menu.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_glue.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/video/vidinimo.h"
#include "platform/window.h"
#include "tests/support/menu_stage.h"

namespace {

using menu_stage::MenuStage;

class NetworkErrorBox : public MenuStage {
protected:
    void SetUp() override {
        MenuStage::SetUp();
        forget_kept_network_error();
    }
    void TearDown() override {
        dialog_idle_hook = nullptr;
        forget_kept_network_error();
        restore_local_context();
        MenuStage::TearDown();
    }
};

std::string seen_message;
std::string seen_detail;
int         seen_acting = -1;

std::string label_text(int id) {
    DialogControl* top   = first_open_dialog();
    DialogControl* label = top != nullptr ? dialog_find_control(top, id) : nullptr;
    return label != nullptr && label->text != nullptr ? label->text : "";
}

// The first pass reads the dialog's texts and the acting player, then Enter closes it.
void read_then_enter(DialogControl*) {
    dialog_test::clock_now += 40;
    plat::post_window_message(
        {nullptr, plat::kMsgMouseMove, 0, plat::pack_position(1 + (dialog_test::clock_now / 40) % 2, 1)});
    if (fatal_dialog_showing() && seen_message.empty()) {
        seen_message = label_text(-10);
        seen_detail  = label_text(-20);
        seen_acting  = acting_player();
        plat::post_window_message({nullptr, plat::kMsgChar, 13, 0});
    }
}

TEST_F(NetworkErrorBox, AnErrorWaitsForADialogAndShowsAsTheLocalPlayers) {
    seen_message.clear();
    dialog_idle_hook = &read_then_enter;
    // No dialog open: the error is kept, nothing shows.
    ASSERT_EQ(first_open_dialog(), nullptr);
    EXPECT_FALSE(screen_shows_dialog()) << "the screen's record follows the dialogs' list";
    show_network_error(250, "the link broke", "net_turns", 42);
    EXPECT_EQ(kept_network_error(), 250);
    EXPECT_TRUE(seen_message.empty());

    // Faded out, with a dialog open: still kept.
    open_game_menu();
    ASSERT_NE(first_open_dialog(), nullptr);
    EXPECT_TRUE(screen_shows_dialog());
    palette_fade_out(1);
    show_deferred_network_error();
    EXPECT_EQ(kept_network_error(), 250);
    EXPECT_TRUE(seen_message.empty());
    palette_fade_in(1);

    // Shown while another player's command runs: the dialog shows as the local player's, and the command's
    // player acts again afterwards.
    set_acting_context(3, 3, 3);
    show_deferred_network_error();
    EXPECT_EQ(kept_network_error(), 0);
    EXPECT_EQ(seen_message, "network error 250 (0xFA)") << "no network text 250 in this game";
    EXPECT_EQ(seen_detail, "the link broke file: net_turns:42");
    EXPECT_EQ(seen_acting, local_player_slot);
    EXPECT_EQ(acting_player(), 3);
    EXPECT_FALSE(fatal_dialog_showing());
}

}  // namespace
