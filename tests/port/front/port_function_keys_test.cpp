/*
 * Checks how an action finds its key and how a pressed key finds its action. A key code is a
 * virtual key in the low byte plus 256 for Ctrl, 512 for Shift and 1024 for Alt, kept as a number
 * in the settings. A stored code that may be bound wins; otherwise the action's default applies,
 * unless another action has stored that key. The fixture shares the global key_state with the code
 * under test, so it is cleared before a test and put back after it.
 */
#include "port/front/port_function_keys.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/shell/wndproc.h"
#include "platform/window.h"
#include "port/base/port_settings.h"
#include "tests/support/settings_store.h"

namespace {

class FunctionKeys : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(keys_before_, key_state, sizeof keys_before_);
        // A modifier still marked as held would be added to the keys looked up, and F5 could read
        // as Ctrl+F5.
        std::memset(key_state, 0, sizeof key_state);
    }
    void TearDown() override { std::memcpy(key_state, keys_before_, sizeof keys_before_); }

    // Writes the setting directly, past the refusals of set_function_key, so that codes it would
    // turn away can be stored too.
    void store(int action, double value) {
        settings_set_number("vantrell", function_key_row(action).setting, value);
    }

    test_support::TestSettingsStore settings_;
    uint8_t                         keys_before_[256] = {};
};

TEST_F(FunctionKeys, StoredKeysThatMayNotBeBoundReadAsNone) {
    struct Case {
        double   stored;
        uint32_t read;
    };
    // 1289 is 1024 + 256 + 9, so Tab is accepted with Ctrl+Alt, while Alt+Tab (1024 + 9) is not.
    const Case cases[] = {
        {121, 0},                             // F10
        {0, 0},          {-5, 0}, {1033, 0},  // Alt+Tab
        {1545, 0},                            // Alt+Shift+Tab
        {1289, 1289},                         // Ctrl+Alt+Tab
        {122.7, 122},                         // truncated to F11
        {65, 0},                              // a letter
        {884, 884},                           // Ctrl+Shift+F5
        {4096 + 116, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store(kKeyActionFollow, c.stored);
        EXPECT_EQ(stored_function_key(kKeyActionFollow), c.read);
        EXPECT_EQ(function_key_binding(kKeyActionFollow), c.read != 0 ? c.read : 122u)
            << "else the default F11";
    }
}

TEST_F(FunctionKeys, DefaultTakenByAnotherActionIsUnboundUntilFreed) {
    EXPECT_EQ(function_key_binding(kKeyActionZoomOut), 118u);
    EXPECT_EQ(function_key_action(118), kKeyActionZoomOut);
    store(kKeyActionArt, 118);  // F7 for the art
    // The zoom has nothing stored, so its default F7 gives way to the key stored for the art.
    EXPECT_EQ(function_key_binding(kKeyActionZoomOut), 0u);
    EXPECT_EQ(function_key_action(118), kKeyActionArt);
    EXPECT_EQ(function_key_action(116), -1) << "F5 is nobody's now";
    store(kKeyActionArt, 0);
    EXPECT_EQ(function_key_binding(kKeyActionZoomOut), 118u) << "the default is back, its setting untouched";
    // Two actions storing one key: the lower one wins.
    store(kKeyActionTerrain, 119);
    store(kKeyActionIdle, 119);
    EXPECT_EQ(function_key_action(119), kKeyActionTerrain);
    // Numbers on either side of the valid actions answer 0, no key.
    EXPECT_EQ(function_key_binding(-1), 0u);
    EXPECT_EQ(function_key_binding(13), 0u);
}

TEST_F(FunctionKeys, PressedKeysTakeTheModifiersHeldNow) {
    struct Case {
        uint32_t vk;
        bool     ctrl, shift, alt;
        int      action;
    };
    // The key comes without modifiers and the held ones are added: 116 with Ctrl is looked up as
    // 372.
    const Case cases[] = {
        {116, false, false, false, kKeyActionArt},
        {116, true, false, false, kKeyActionView},
        {120, false, true, false, kKeyActionZoomFit},
        {122, false, true, false, kKeyActionIdle},
        {123, false, true, false, kKeyActionArmy},
        {9, false, false, false, kKeyActionSubgroup},
        {9, true, false, false, kKeyActionTerrain},
        {9, false, false, true, -1},
        {121, false, false, false, -1},
        {65, false, false, false, -1},
        {117, false, false, false, kKeyActionDebugView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vk << (c.ctrl ? " ctrl" : "") << (c.shift ? " shift" : "")
                                        << (c.alt ? " alt" : ""));
        // All three are written for each case, so none stays held from the case before.
        key_state[plat::kKeyControl] = c.ctrl ? 1 : 0;
        key_state[plat::kKeyShift]   = c.shift ? 1 : 0;
        key_state[plat::kKeyAlt]     = c.alt ? 1 : 0;
        EXPECT_EQ(function_key_action(c.vk), c.action);
    }
}

TEST_F(FunctionKeys, LabelsAndBinding) {
    struct Case {
        uint32_t    code;
        const char* label;
    };
    const Case cases[] = {{634, "Shift+F11"},
                          {265, "Ctrl+Tab"},
                          {116, "F5"},
                          {1289, "Ctrl+Alt+Tab"},
                          {372 | 0x600, "Ctrl+Shift+Alt+F5"}};
    for (const Case& c : cases) {
        char buffer[32];
        function_key_label(c.code, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.label);
    }
    // Six bytes hold "Shift" and its final zero; the rest of "Shift+F11" is cut off.
    char small[6];
    function_key_label(634, small, sizeof small);
    EXPECT_STREQ(small, "Shift");

    set_function_key(kKeyActionTv, 884);
    EXPECT_EQ(function_key_binding(kKeyActionTv), 884u);
    set_function_key(kKeyActionTv, 121);  // refused: F10 is never bound
    set_function_key(13, 116);
    EXPECT_EQ(function_key_binding(kKeyActionTv), 884u);
    double stored = 0;
    EXPECT_FALSE(settings_get_number("vantrell", "keyArt", stored));
}

}  // namespace
