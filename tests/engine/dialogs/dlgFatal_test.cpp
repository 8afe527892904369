// The fatal error dialog run modally over a headless game, its input scripted through the real message pump
// one pass at a time: what it shows, which keys close it, and a second request while one shows.
#include "engine/dialogs/dlgFatal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/screen.h"
#include "engine/dialogs/game_menu.h"
#include "engine/video/vidinimo.h"
#include "platform/window.h"
#include "tests/support/menu_stage.h"

namespace {

using menu_stage::MenuStage;

class FatalDialog : public MenuStage {
protected:
    void TearDown() override {
        dialog_idle_hook = nullptr;
        MenuStage::TearDown();
    }
};

int         passes = 0;
std::string seen_message;
std::string seen_detail;

void post_char(uint64_t character) {
    plat::post_window_message({nullptr, plat::kMsgChar, character, 0});
}

// Every pass moves the pointer, so that a click the keyboard queued comes due.
void pass_begins() {
    dialog_test::clock_now += 40;
    ++passes;
    plat::post_window_message(
        {nullptr, plat::kMsgMouseMove, 0, plat::pack_position(1 + (dialog_test::clock_now / 40) % 2, 1)});
}

std::string label_text(int id) {
    DialogControl* top   = first_open_dialog();
    DialogControl* label = top != nullptr ? dialog_find_control(top, id) : nullptr;
    return label != nullptr && label->text != nullptr ? label->text : "";
}

// Escape first, which the dialog has nothing for; then Enter, which its OK button takes.
void escape_then_enter(DialogControl*) {
    pass_begins();
    if (passes == 1) {
        seen_message = label_text(-10);
        seen_detail  = label_text(-20);
        post_char(27);
    } else if (passes == 3) {
        EXPECT_TRUE(fatal_dialog_showing()) << "Escape leaves the dialog open";
        post_char(13);
    }
}

TEST_F(FatalDialog, ShowsItsTextsAndOnlyEnterClosesIt) {
    open_game_menu();
    ASSERT_TRUE(game_paused);
    passes           = 0;
    dialog_idle_hook = &escape_then_enter;
    show_fatal_dialog("The link to the other players is lost.", "net.cpp: 12");
    EXPECT_GE(passes, 3);
    EXPECT_EQ(seen_message, "The link to the other players is lost.");
    EXPECT_EQ(seen_detail, "net.cpp: 12");
    EXPECT_FALSE(fatal_dialog_showing());
    EXPECT_EQ(open_modeless_dialog, nullptr) << "the menu closed at once";
    EXPECT_FALSE(game_paused) << "closing the menu resumed the single-player game";
    EXPECT_EQ(first_open_dialog(), nullptr);

    // Only a message: the detail label keeps what its file gives (nothing).
    passes = 0;
    show_fatal_dialog("Only a message.", nullptr);
    EXPECT_EQ(seen_message, "Only a message.");
    EXPECT_EQ(seen_detail, "");
}

TEST_F(FatalDialog, NothingShowsWhileTheScreenIsFadedOut) {
    palette_fade_out(1);
    ASSERT_TRUE(screen_faded_out());
    passes           = 0;
    dialog_idle_hook = &escape_then_enter;
    show_fatal_dialog("hidden", "hidden");
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(first_open_dialog(), nullptr);
    palette_fade_in(1);
}

// The first dialog's first pass asks for a second one, whose run then closes the first; the second's texts
// must stay its own while the first one's are freed.
int  stage            = 0;
bool first_was_closed = false;
void second_request(DialogControl*) {
    pass_begins();
    if (stage == 0) {
        stage = 1;
        show_fatal_dialog("Second message", "second detail");
        return;
    }
    if (stage == 1) {
        stage            = 2;
        first_was_closed = open_dialog_count == 1;
        seen_message     = label_text(-10);
        seen_detail      = label_text(-20);
        refresh_screen();  // draws the texts: freed copies would show here
        post_char(13);
    }
}

TEST_F(FatalDialog, ASecondRequestClosesTheFirstAndKeepsItsOwnTexts) {
    passes           = 0;
    stage            = 0;
    dialog_idle_hook = &second_request;
    show_fatal_dialog("First message", "first detail");
    EXPECT_TRUE(first_was_closed);
    EXPECT_EQ(seen_message, "Second message");
    EXPECT_EQ(seen_detail, "second detail");
    EXPECT_FALSE(fatal_dialog_showing());
    EXPECT_EQ(first_open_dialog(), nullptr);
}

}  // namespace
