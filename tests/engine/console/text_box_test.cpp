// The text box and target selection on the fixture's console: the chat box opens in the state its key and
// the game give it, takes at most 78 bytes without splitting a character, closes on Enter, Escape and the
// loss of the focus; target selection begins and ends by its orders, the cancel button and a right click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/game_palette.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/game_dialog_events.h"
#include "engine/game/allyfltr.h"
#include "engine/game/game_input.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/pause.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/console_stage.h"
#include "tests/support/queued_commands.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using namespace unit_scene;

DialogEvent char_event(uint16_t c, uint16_t flags = 0) {
    DialogEvent e{};
    e.type      = kEventChar;
    e.key       = c;
    e.key_flags = flags;
    return e;
}

class TextBox : public console_stage::ConsoleStage {
protected:
    void prepare() override { game_paused = false; }
    void SetUp() override {
        ConsoleStage::SetUp();
        set_game_input_handlers();
        empty_turn_buffer();
        ASSERT_NE(text_box_dialog(), nullptr);
    }
    void TearDown() override {
        if (is_targeting()) {
            cancel_target_order();
        }
        set_prompt_text(nullptr);
        empty_turn_buffer();
        ConsoleStage::TearDown();
    }
    static DialogControl* part(int id) { return dialog_find_control(text_box_dialog(), id); }
    static bool           shown(int id) { return (part(id)->flags & kCtrlVisible) != 0; }
    static int            send_char(uint16_t c, uint16_t flags = 0) {
                   DialogEvent e = char_event(c, flags);
                   return text_box_proc(text_box_dialog(), &e);
    }
    static std::string typed() {
        char text[128] = {};
        control_get_text(part(6), text, sizeof text);
        return text;
    }
    static void type(const std::string& text) {
        for (unsigned char c : text) {
            DialogEvent e = char_event(c);
            text_edit_proc(part(6), &e);
        }
    }
};

TEST_F(TextBox, TheChatStateFollowsTheOpeningKeyAndTheGame) {
    EXPECT_FALSE(ingame_text_box_open());
    EXPECT_FALSE(shown(6)) << "the edit box hides while the box is closed";
    struct Case {
        const char* what;
        bool        multiplayer;
        uint16_t    key_flags;
        uint8_t     state;
        int         label;
        int         choice = -2;  // the recipients chosen before: -2 all players, -1 allies
    };
    // The game's alliances are fixed here (an empty template, whatever game an earlier test started): a
    // remembered choice of allies opens to one player.
    const GameSettings kept_settings = game_settings;
    std::memset(game_settings.game_template, 0, sizeof game_settings.game_template);
    const Case cases[] = {
        {"single player", false, 0, kChatSingle, 1},
        {"single player with Shift", false, 0x1, kChatSingle, 1},
        {"Shift opens to everyone", true, 0x1, kChatEveryone, 3},
        {"the other Shift too", true, 0x2, kChatEveryone, 3},
        {"all players chosen: everyone", true, 0, kChatEveryone, 3},
        {"allies chosen with fixed alliances: one player", true, 0, kChatOnePlayer, 4, -1},
        {"Control without changeable alliances", true, 0x4, kChatOnePlayer, 4, -1},
    };
    for (const Case& c : cases) {
        multiplayer_game = c.multiplayer;
        choose_recipient(c.choice);
        EXPECT_EQ(send_char(13, c.key_flags), 1) << c.what;
        ASSERT_EQ(chat_state(), c.state) << c.what;
        EXPECT_TRUE(ingame_text_box_open()) << c.what;
        for (int label = 1; label <= 4; ++label) {
            EXPECT_EQ(shown(label), label == c.label) << c.what << ", label " << label;
        }
        EXPECT_TRUE(shown(6)) << c.what;
        EXPECT_EQ(part(6)->rect.left, classic_text_width(part(c.label)->text) + 1)
            << c.what << ": the edit box starts after its label";
        EXPECT_EQ(send_char(27), 1) << c.what;
        EXPECT_EQ(chat_state(), kChatClosed) << c.what << ": Escape closes";
        EXPECT_FALSE(shown(6)) << c.what;
    }
    EXPECT_EQ(send_char(27), 0) << "Escape with the box closed is the game's";
    reset_recipient_choice();
    game_settings = kept_settings;
}

// The box is a dialog of colour 0 drawn onto the screen the layers below composed (the map): wherever none
// of its parts is drawn that picture shows through, with the box closed or open, through the game's blend
// tables or, before they are built, by plain transparency; the open box's label is drawn over it.
TEST_F(TextBox, TheMapShowsThroughTheBoxWhereNoneOfItsPartsIsDrawn) {
    constexpr uint8_t    kUnder = 77;
    DialogControl*       box    = text_box_dialog();
    const DialogControl* label  = part(1);
    // The pixels of the box's rectangle on screen that are not what lay under it, left of `from_x` or from
    // it on.
    const auto changed = [&](int from_x, bool right_of) {
        int n = 0;
        for (int y = box->rect.top; y <= box->rect.bottom; ++y) {
            for (int x = box->rect.left; x <= box->rect.right; ++x) {
                n += (x >= from_x) == right_of && pixel(x, y) != kUnder ? 1 : 0;
            }
        }
        return n;
    };
    const auto redraw = [&] {
        std::fill(screen_.begin(), screen_.end(), kUnder);
        dialogs_invalidate_all();
        refresh_screen();
    };
    for (const bool tables : {false, true}) {
        SCOPED_TRACE(tables ? "the game's blend tables" : "no blend tables");
        if (tables) {
            start_game_palette_effect(current_palette);
        }
        redraw();
        EXPECT_EQ(changed(box->rect.left, true), 0) << "the closed box hides nothing";
        ASSERT_EQ(send_char(13), 1);
        ASSERT_TRUE(shown(1));
        redraw();
        const int label_end = box->rect.left + label->rect.right + 1;
        EXPECT_GT(changed(label_end, false), 0) << "the open box's label is drawn";
        const int line_end = box->rect.left + part(6)->rect.right + 1;
        ASSERT_LT(line_end, box->rect.right);
        EXPECT_EQ(changed(line_end, true), 0) << "past the line the box hides nothing";
        EXPECT_EQ(send_char(27), 1);
        if (tables) {
            stop_game_palette_effect();
        }
    }
}

TEST_F(TextBox, TheLineHoldsAtMost78BytesAndNeverHalfACharacter) {
    send_char(13);
    type(std::string(77, 'a'));
    type("\xC3");
    EXPECT_EQ(typed().size(), 77u) << "a two-byte character's lead does not fit";
    type("b");
    EXPECT_EQ(typed().size(), 78u) << "an ASCII character does";
    type("c");
    EXPECT_EQ(typed().size(), 78u) << "nothing past 78";
    type("\b");
    EXPECT_EQ(typed().size(), 77u) << "Backspace always works";
    DialogEvent arrow{};
    arrow.type = kEventKeyDown;
    arrow.key  = 37;
    EXPECT_EQ(text_edit_proc(part(6), &arrow), 0) << "the arrows still scroll the view";
    // Enter sends: single-player chat is never sent, only offered to the cheat check; the line empties.
    EXPECT_EQ(send_char(13), 1);
    EXPECT_EQ(chat_state(), kChatClosed);
    EXPECT_EQ(typed(), "");
    EXPECT_TRUE(queued_commands().empty());
    // Losing the focus closes without sending.
    send_char(13);
    type("hello");
    control_send_user_event(part(6), kUserLeave, 0);
    EXPECT_EQ(chat_state(), kChatClosed);
    EXPECT_EQ(typed(), "");
}

TEST_F(TextBox, APausedSinglePlayerGameSwallowsTheInput) {
    pause_game();
    DialogEvent click{};
    click.type = kEventLeftDown;
    EXPECT_EQ(text_box_proc(text_box_dialog(), &click), 1);
    EXPECT_EQ(send_char(13), 1);
    EXPECT_EQ(chat_state(), kChatClosed) << "Enter does not open the box while paused";
    resume_game(false);
    EXPECT_EQ(text_box_proc(text_box_dialog(), &click), 0) << "unpaused, clicks reach the game";
}

TEST_F(TextBox, TargetSelectionOpensAndClosesByItsStateTable) {
    set_prompt_text("Pick a target");
    EXPECT_TRUE(shown(5)) << "the prompt shows while the box is closed";
    send_char(13);
    EXPECT_FALSE(shown(5)) << "and hides while the player types";
    send_char(27);
    set_prompt_text(nullptr);
    EXPECT_FALSE(shown(5));

    struct Case {
        const char* what;
        int         how;  // 0 a unit hit, 1 the ground, 2 a remembered building, 3 the cancel button,
                          // 4 a right click, 5 Escape's route (the modeless preparation)
        int order;
    };
    const Case cases[] = {
        {"a unit under the click", 0, 10}, {"the bare ground", 1, 11}, {"a remembered building", 2, 12},
        {"the cancel button", 3, -1},      {"a right click", 4, -1},
    };
    for (const Case& c : cases) {
        begin_target_order(10, 11, 12);
        ASSERT_TRUE(is_targeting()) << c.what;
        EXPECT_EQ(command_card_forced_set(), 229) << c.what << ": the cancel card";
        int order = -1;
        switch (c.how) {
            case 0:
                order = end_target_order(true, 0);
                break;
            case 1:
                order = end_target_order(false, 228);
                break;
            case 2:
                order = end_target_order(false, 130);
                break;
            case 3:
                act_cancel_target(0, 0);
                break;
            default: {
                DialogEvent right{};
                right.type = kEventRightDown;
                input_handler(kEventRightDown)(&right);
                break;
            }
        }
        EXPECT_FALSE(is_targeting()) << c.what;
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(command_card_forced_set(), 228) << c.what << ": the selection's own card again";
        EXPECT_EQ(prompt_text(), nullptr) << c.what;
    }
}

// On the built-in card of a soldier, each slot's hotkey and a click on it queue what the slot's action
// queues when called directly, and start the same target selection.
TEST_F(TextBox, HotkeysAndClicksQueueWhatTheActionsQueue) {
    CUnit* soldier = seen_unit(kSoldier, 600, 600, 0);
    ASSERT_NE(soldier, nullptr);
    select_units(1, &soldier, false, false);
    console_update();
    int checked = 0;
    for (int slot = 1; slot <= 9; ++slot) {
        const CommandButton* b = command_card_slot_button(slot);
        if (b == nullptr || (dialog_find_control(command_card_dialog(), slot)->flags & kCtrlDisabled) != 0) {
            continue;
        }
        const char* text = stat_txt_string(b->enabled_text);
        ASSERT_NE(text, nullptr) << slot;
        struct Outcome {
            std::vector<std::vector<uint8_t>> commands;
            bool                              targeting;
            int                               unit_order;
        };
        auto outcome = [&](auto run) {
            empty_turn_buffer();
            run();
            Outcome o{queued_commands(), is_targeting(), is_targeting() ? end_target_order(true, 0) : -1};
            return o;
        };
        const Outcome direct = outcome([&] { b->action(b->action_value, 0); });
        const Outcome key    = outcome([&] {
            DialogEvent e = char_event(static_cast<uint16_t>(text[0]));
            EXPECT_EQ(command_card_key(&e), 1) << slot;
            dialog_test::clock_now += 1000;
            dialog_test::dispatch(kEventMouseMove, 0, 0);
        });
        const Outcome click  = outcome([&] {
            EXPECT_EQ(dialog_click_by_id(command_card_dialog(), slot), 1) << slot;
            dialog_test::clock_now += 1000;
            dialog_test::dispatch(kEventMouseMove, 0, 0);
        });
        EXPECT_FALSE(direct.commands.empty() && !direct.targeting) << slot << ": the action did something";
        EXPECT_EQ(key.commands, direct.commands) << "slot " << slot << ", hotkey " << text[0];
        EXPECT_EQ(key.targeting, direct.targeting) << slot;
        EXPECT_EQ(key.unit_order, direct.unit_order) << slot;
        EXPECT_EQ(click.commands, direct.commands) << "slot " << slot << ", click";
        EXPECT_EQ(click.targeting, direct.targeting) << slot;
        EXPECT_EQ(click.unit_order, direct.unit_order) << slot;
        ++checked;
    }
    EXPECT_GE(checked, 4) << "move, stop, patrol and hold position at least";
}

// A victory box or a fatal error stops the play: the chat box closes without sending what was typed, and a
// waiting order is the in-game dialogs' to end, not this.
TEST_F(TextBox, ADialogThatStopsThePlayClosesTheBoxUnsent) {
    multiplayer_game = true;
    ASSERT_EQ(send_char(13), 1);
    ASSERT_TRUE(ingame_text_box_open());
    type("unsent");
    begin_target_order(10, 11, 12);
    play_stopped_by_dialog.raise({});
    EXPECT_FALSE(ingame_text_box_open());
    EXPECT_TRUE(queued_commands().empty()) << "the typed line goes nowhere";
    EXPECT_TRUE(is_targeting());
    play_stopped_by_dialog.raise({});
    EXPECT_FALSE(ingame_text_box_open()) << "a closed box stays closed: the second stop opens nothing";
    multiplayer_game = false;
}

}  // namespace
