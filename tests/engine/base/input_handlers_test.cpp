// The input handlers, the accelerators' choice and the pointer's position the modes install and read
// without the shell: a reset calls the cancel handler once at the pointer's place before it clears the
// handlers, lets the pointer's clip go and selects the menus' accelerators; the choice saved around a
// modal run comes back; a position out of 16 bits is held to them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/input_handlers.h"
#include "engine/dialogs/dlg.h"

namespace {

// The recording handlers append copies of their events here, so a test can still read them after
// the call that sent them has returned.
std::vector<DialogEvent> cancels;
std::vector<DialogEvent> menus_commands;
std::vector<DialogEvent> game_commands;

void record_cancel(DialogEvent* event) {
    cancels.push_back(*event);
}
void record_menus_command(DialogEvent* event) {
    menus_commands.push_back(*event);
}
void record_game_command(DialogEvent* event) {
    game_commands.push_back(*event);
}
// Does nothing; the tests only compare its address.
void handler_a(DialogEvent*) {}

class InputHandlers : public ::testing::Test {
protected:
    // The accelerator choice and the pointer's position are globals that the tests change, so both
    // are kept here and put back in TearDown.
    void SetUp() override {
        cancels.clear();
        menus_commands.clear();
        game_commands.clear();
        kept_choice_ = accelerator_choice;
        kept_mouse_  = last_mouse;
    }
    void TearDown() override {
        // The cancel handler goes first, because the reset on the next line would call it. The
        // kept choice is put back after the reset, which selects the menus' table itself.
        set_cancel_handler(nullptr);
        reset_input_handlers();
        clip_cursor_to_rect(nullptr);
        accelerator_choice = kept_choice_;
        last_mouse         = kept_mouse_;
    }
    AcceleratorChoice kept_choice_;
    MousePoint        kept_mouse_;
};

TEST_F(InputHandlers, AResetCancelsOnceAtThePointerThenClearsAndLetsTheClipGo) {
    set_command_handlers(&record_menus_command, &record_game_command);
    // Starts from the game's table, so that finding table 2 and the menus' command handler at the
    // end shows that the reset selected them.
    use_game_accelerators();
    set_input_handler(kEventLeftDown, &handler_a);
    set_input_handler(kEventMouseMove, &handler_a);
    set_cancel_handler(&record_cancel);
    set_last_mouse_position(120, 340);
    const KovelRect area{10, 20, 300, 200};
    clip_cursor_to_rect(&area);
    KovelRect held{};
    // Makes sure the clip is in force, so its absence after the reset is the reset's doing.
    ASSERT_TRUE(clipped_cursor_rect(&held));

    reset_input_handlers();
    // The cancel handler gets a command event at the last pointer position, 120 and 340, set
    // above.
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].type, kEventCommand);
    EXPECT_EQ(cancels[0].x, 120);
    EXPECT_EQ(cancels[0].y, 340);
    for (int type = 0; type < kEventTypeCount; ++type) {
        EXPECT_EQ(input_handler(static_cast<InputEventType>(type)), nullptr) << type;
    }
    EXPECT_FALSE(clipped_cursor_rect(&held)) << "the dialogs heard the reset";
    EXPECT_EQ(accelerator_choice.selected_table, 2);
    EXPECT_EQ(accelerator_choice.selected_command, &record_menus_command);

    // The first reset dropped the cancel handler, so a second one has nothing to call and the
    // count stays at 1.
    reset_input_handlers();
    EXPECT_EQ(cancels.size(), 1u) << "the cancel handler is forgotten once called";
}

TEST_F(InputHandlers, TheChoiceSavedAroundAModalRunComesBack) {
    set_command_handlers(&record_menus_command, &record_game_command);
    struct Case {
        const char* what;
        void (*select)();
        int          table;
        InputHandler command;
    };
    const Case cases[] = {
        {"the game's table A", use_game_accelerators, 0, &record_game_command},
        {"the game's table B", use_game_accelerators_b, 1, &record_game_command},
        {"the menus' table C", use_default_accelerators, 2, &record_menus_command},
    };
    for (const Case& c : cases) {
        // For table A the selection goes 0, then 2, then 1, and back to 0. The command handler has
        // to come back with the table, since the menus' and the game's tables use different ones.
        c.select();
        save_accelerators();
        use_default_accelerators();
        use_game_accelerators_b();
        restore_accelerators();
        EXPECT_EQ(accelerator_choice.selected_table, c.table) << c.what;
        EXPECT_EQ(accelerator_choice.selected_command, c.command) << c.what;
    }
}

TEST_F(InputHandlers, HandlersOutsideTheTypesAndPositionsOutside16BitsAreHeld) {
    // kEventTypeCount is one past the last type. Setting a handler there is ignored, and reading
    // there gives null.
    set_input_handler(kEventTypeCount, &handler_a);
    EXPECT_EQ(input_handler(kEventTypeCount), nullptr);
    set_input_handler(kEventChar, &handler_a);
    EXPECT_EQ(input_handler(kEventChar), &handler_a);
    const struct {
        int x, y, held_x, held_y;
    } cases[] = {{-5, 700, -5, 700}, {40000, -40000, INT16_MAX, INT16_MIN}, {0, 0, 0, 0}};
    // Positions are clamped, not wrapped: 40000 becomes 32767 and -40000 becomes -32768, while -5
    // and 700 fit and stay as they are.
    for (const auto& c : cases) {
        set_last_mouse_position(c.x, c.y);
        // Starting from 1 shows that the 0, 0 case is really written.
        int x = 1, y = 1;
        last_mouse_position(&x, &y);
        EXPECT_EQ(x, c.held_x);
        EXPECT_EQ(y, c.held_y);
        // The event takes its position from the last one set, already held to 16 bits; only the
        // type, key and flags come from the arguments.
        const DialogEvent event = input_event(kEventTimer, 7, 3);
        EXPECT_EQ(event.x, c.held_x);
        EXPECT_EQ(event.y, c.held_y);
        EXPECT_EQ(event.key, 7);
        EXPECT_EQ(event.key_flags, 3);
    }
}

}  // namespace
