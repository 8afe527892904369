/*
 * Feeds window messages straight into engine_window_proc and checks what comes out: input events,
 * the key and mouse state, and the program state. The fixture sets one recording handler for every
 * event type, so the events pile up in a shared list in the order they are raised, and a test
 * clears the list when earlier events don't matter. Key table, mouse state and handlers are engine
 * globals, so they are reset both before and after each test. The accelerator test goes round the
 * procedure and calls the matcher itself, then drains the message queue before it looks at the
 * commands.
 */
#include "engine/shell/wndproc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/engine_main.h"
#include "engine/shell/language_library.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "platform/window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_queue.h"
#include "tools/fixture/fixture_pe.h"

namespace {

using namespace plat;
using ::key_state;  // the engine's table, not the window layer's query

// At namespace scope because the handlers are plain functions that get nothing but the event.
std::vector<DialogEvent> seen;

void record(DialogEvent* e) {
    // Keeps a copy, so the checks don't depend on how long the event lives after the handler
    // returns.
    seen.push_back(*e);
}

class WindowProc : public ::testing::Test {
protected:
    void SetUp() override {
        // The clamping test counts on this size: its largest position is 639, 479.
        set_screen_size(640, 480);
        reset_input_handlers();
        for (int t = 0; t < kEventTypeCount; ++t) {
            set_input_handler(static_cast<InputEventType>(t), &record);
        }
        std::memset(key_state, 0, sizeof key_state);
        mouse_state = 0;
        seen.clear();
    }
    // A test may end with a button or key still down; the next program's tests would see every key dropped.
    void TearDown() override {
        reset_input_handlers();
        std::memset(key_state, 0, sizeof key_state);
        mouse_state = 0;
    }

    static intptr_t send(uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
        return engine_window_proc(nullptr, message, wparam, lparam);
    }
    // Keeps order and repeats, so one comparison also catches an extra, missing or misplaced
    // event.
    static std::vector<uint16_t> types() {
        std::vector<uint16_t> out;
        for (const DialogEvent& e : seen) {
            out.push_back(e.type);
        }
        return out;
    }
};

// While the left button is held, the right one's press and release raise nothing. The left release
// ends the hold, carries its own position and clears the held bit.
TEST_F(WindowProc, OneButtonAtATime) {
    send(kMsgLeftDown, 0, pack_position(10, 20));
    send(kMsgRightDown, 0, pack_position(11, 21));
    send(kMsgRightUp, 0, pack_position(11, 21));
    EXPECT_EQ(types(), (std::vector<uint16_t>{kEventLeftDown}));
    send(kMsgLeftUp, 0, pack_position(12, 22));
    EXPECT_EQ(types(), (std::vector<uint16_t>{kEventLeftDown, kEventLeftUp}));
    EXPECT_EQ(seen.back().x, 12);
    EXPECT_EQ(mouse_state & kMouseLeftHeld, 0);
}

TEST_F(WindowProc, PositionsAreClampedToTheScreen) {
    send(kMsgLeftDown, 0, pack_position(900, 700));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 639);
    EXPECT_EQ(seen[0].y, 479);
    // The negative x has to keep its sign through the packing to end at 0; y is in range and stays
    // 3. Both variables start at 1, so a query that wrote nothing would fail.
    send(kMsgMouseMove, 0, pack_position(-5, 3));
    int x = 1, y = 1;
    last_mouse_position(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 3);
    EXPECT_NE(mouse_state & kMouseMoved, 0);
}

TEST_F(WindowProc, KeysWhileAButtonIsHeldOnlySetTheirState) {
    send(kMsgLeftDown, 0, 0);
    seen.clear();
    send(kMsgKeyDown, 'A', 0);
    send(kMsgChar, 'a', 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(key_state['A'], 1);
    send(kMsgLeftUp, 0, 0);
    seen.clear();
    // The flag in lparam tells a repeat from a first press: 'B' without it gives a key down, with
    // it a repeat.
    send(kMsgKeyUp, 'A', kKeyWasDown);
    send(kMsgKeyDown, 'B', 0);
    send(kMsgKeyDown, 'B', kKeyWasDown);
    EXPECT_EQ(types(), (std::vector<uint16_t>{kEventKeyUp, kEventKeyDown, kEventKeyRepeat}));
    EXPECT_EQ(seen[1].key, 'B');
}

TEST_F(WindowProc, ModifierBits) {
    // Shift counts for two bits (3), Control for 4 and Alt for 8, so all three add up to 15. The
    // mask below leaves any higher bits unchecked.
    const struct {
        bool     shift, control, alt;
        uint32_t bits;
    } cases[] = {{false, false, false, 0}, {true, false, false, 3}, {false, true, false, 4},
                 {true, true, false, 7},   {false, false, true, 8}, {true, true, true, 15}};
    for (const auto& c : cases) {
        key_state[kKeyShift]   = c.shift;
        key_state[kKeyControl] = c.control;
        key_state[kKeyAlt]     = c.alt;
        EXPECT_EQ(modifier_key_bits() & 0x0F, c.bits) << c.shift << c.control << c.alt;
    }
}

TEST_F(WindowProc, WheelDeltasAddUpToSteps) {
    send(kMsgMouseWheel, uint64_t(60) << 16, 0);
    EXPECT_TRUE(seen.empty()) << "half a notch makes no step yet";
    send(kMsgMouseWheel, uint64_t(60) << 16, 0);
    EXPECT_EQ(types(), (std::vector<uint16_t>{kEventWheelUp}));
    // The delta sits in the high word. Going through uint16_t keeps the minus sign out of the bits
    // above it; -240 is two notches of 120, hence two steps down.
    send(kMsgMouseWheel, uint64_t(uint16_t(int16_t(-240))) << 16, 0);
    EXPECT_EQ(types(), (std::vector<uint16_t>{kEventWheelUp, kEventWheelDown, kEventWheelDown}));
}

TEST_F(WindowProc, CloseAndQuitInTheMenus) {
    // Set anew before each message, since a close only moves the state from 4 to 2 and a second
    // close would otherwise prove nothing.
    program_state = 4;
    EXPECT_EQ(send(kMsgSysCommand, kSysCommandClose), 0);
    EXPECT_EQ(program_state, 2);
    program_state = 4;
    EXPECT_EQ(send(kMsgClose), 0);
    EXPECT_EQ(program_state, 2);
    program_state = 4;
    EXPECT_EQ(send(kMsgSysCommand, kSysCommandKeyMenu), 0);
    EXPECT_EQ(program_state, 4);
    EXPECT_EQ(send(kMsgSysChar, kKeyReturn), 0);
}

TEST_F(WindowProc, PrintScreenInTheMenusShowsNoMessage) {
    EXPECT_EQ(send(kMsgKeyUp, kKeyPrint, kKeyWasDown), 1);
    EXPECT_TRUE(seen.empty());
    char name[64];
    screenshot_name(name, sizeof name);
    EXPECT_EQ(std::string(name).rfind("KXScrnShot_", 0), 0u);
    // Only the prefix and the length are compared, as the digits depend on when the test runs.
    EXPECT_EQ(std::string(name).size(), std::string("KXScrnShot_121826_203000.png").size());
}

TEST_F(WindowProc, AcceleratorsSendTheirCommandToTheSelectedHandler) {
    test_support::TempFolder tmp;
    const auto lib = fixture::write_pe_resources({fixture::accelerator_table(101, {{0x09, 'Q', 40045}}),
                                                  fixture::accelerator_table(103, {{0x09, 'M', 40038}})});
    ASSERT_TRUE(plat::write_file_atomic(tmp.path() + "local.dll", lib.data(), lib.size()));
    ASSERT_TRUE(load_language_library_file((tmp.path() + "local.dll").c_str()));
    std::vector<int>         menus, game;
    // Static, because the handlers are lambdas without captures and can reach only variables that
    // outlive the call.
    static std::vector<int>* menus_seen;
    static std::vector<int>* game_seen;
    menus_seen = &menus;
    game_seen  = &game;
    set_command_handlers([](DialogEvent* e) { menus_seen->push_back(e->key); },
                         [](DialogEvent* e) { game_seen->push_back(e->key); });
    load_accelerator_tables();
    EXPECT_EQ(accelerator_count(0), 1 + 10) << "table A with the program's own ten";
    EXPECT_EQ(accelerator_count(3), 1);
    // The modifiers as the window layer saw them pressed; the matcher reads its key states.
    plat::inject_key(kKeyControl, true, 0);
    // Control with M matches and Control with Q doesn't until the game's accelerators are chosen.
    // M's command still goes to the menus' handler though the queue is drained after that change,
    // so the set in use when the key is translated decides who gets it.
    EXPECT_TRUE(translate_accelerator(nullptr, kMsgKeyDown, 'M'));
    EXPECT_FALSE(translate_accelerator(nullptr, kMsgKeyDown, 'Q'));
    use_game_accelerators();
    EXPECT_TRUE(translate_accelerator(nullptr, kMsgKeyDown, 'Q'));
    plat::inject_key(kKeyControl, false, 0);
    plat::inject_key(kKeyShift, true, 0);
    // Neither table in the library has this key; it comes from the program's own ten and gives
    // 39900.
    EXPECT_TRUE(translate_accelerator(nullptr, kMsgKeyDown, '0'));
    plat::inject_key(kKeyShift, false, 0);  // a held Shift would change what later tests' clicks select
    test_support::drain_window_messages();
    EXPECT_EQ(menus, (std::vector<int>{40038}));
    EXPECT_EQ(game, (std::vector<int>{40045, 39900}));
    free_accelerator_tables();
    unload_language_library();
}

}  // namespace
