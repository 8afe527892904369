// The help screen over a headless single-player game: its place in the help menu's chain, the list of the
// 51 texts, the double click it keeps from the dialog, and the help panel's own copy of the table.
#include "engine/dialogs/help.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/dialogs/game_menu.h"
#include "engine/shell/wndproc.h"
#include "tests/support/menu_stage.h"

namespace {

using menu_stage::MenuStage;

class HelpScreen : public MenuStage {
protected:
    void TearDown() override {
        help_unload();
        MenuStage::TearDown();
    }
    static DialogControl* list() { return control(1); }
};

TEST_F(HelpScreen, OpensFromTheHelpMenuWithItsTextsInOrderAndGoesBackToIt) {
    open_game_menu();
    press(4);  // help
    press(1);  // keystrokes
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(ingame_menu_depth, 3);
    EXPECT_TRUE(help_screen_table_loaded());
    ASSERT_EQ(list_box_get_count(list()), kHelpTextCount);
    for (int n = 0; n < kHelpTextCount; ++n) {
        EXPECT_EQ(std::string(list_box_get_item_text(list(), n)), "Help topic " + std::to_string(n + 1));
    }
    EXPECT_EQ(list()->flags & (kListKeysScroll | kCtrlNoFrame), kListKeysScroll | kCtrlNoFrame);

    press(kIdDefault);
    EXPECT_TRUE(open_has(1, "Keystroke")) << "the screen goes back to the help menu";
    EXPECT_FALSE(help_screen_table_loaded()) << "the table goes with the screen";
    EXPECT_EQ(ingame_menu_depth, 2);
    press(kIdCancel);
    EXPECT_TRUE(open_has(6, "End Mission"));
    press(kIdCancel);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_FALSE(game_paused);
}

TEST_F(HelpScreen, OpenedByItselfItClosesAndADoubleClickOnTheListDoesNotEndIt) {
    open_help_screen();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(ingame_menu_depth, 1);
    // Child rectangles are the dialog's own coordinates.
    const DlgRect& d = open_modeless_dialog->rect;
    const int      x = d.left + list()->rect.left + 8, y = d.top + list()->rect.top + 4;
    // A list passes a double click to its dialog's Enter button, which would close the screen: give the OK
    // button that flag, as a file may.
    control(kIdDefault)->flags |= kCtrlEnter;
    dialog_test::dispatch(kEventLeftDown, x, y);
    dialog_test::dispatch(kEventLeftUp, x, y);
    EXPECT_EQ(dialog_test::dispatch(kEventLeftDouble, x, y), 1);
    // A button's click lands after a short delay, at a later dispatch.
    dialog_test::clock_now += 1000;
    dialog_test::dispatch(kEventMouseMove, x, y);
    ASSERT_NE(list(), nullptr) << "the double click was swallowed";

    press(kIdDefault);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_EQ(ingame_menu_depth, 0);
    EXPECT_FALSE(help_screen_table_loaded());
}

TEST_F(HelpScreen, ThePanelsTableIsItsOwnAndEmptyUntilLoaded) {
    EXPECT_STREQ(help_text(3), "") << "before help_load";
    ASSERT_EQ(help_load(), kHelpTextCount);
    EXPECT_EQ(help_load(), kHelpTextCount) << "loading again keeps the one table";
    EXPECT_STREQ(help_text(3), "Help topic 3");
    EXPECT_STREQ(help_text(kHelpTextCount), "Help topic 51");
    EXPECT_STREQ(help_text(kHelpTextCount + 1), "") << "past the table";

    open_help_screen();
    press(kIdDefault);
    EXPECT_STREQ(help_text(3), "Help topic 3") << "the screen's table is not the panel's";

    help_unload();
    EXPECT_STREQ(help_text(3), "");
    help_unload();  // twice is harmless

    // Without the file the panel is simply empty.
    kovel_archive_close(archive_);
    archive_ = nullptr;
    EXPECT_EQ(help_load(), 0);
    EXPECT_STREQ(help_text(1), "");
}

}  // namespace
