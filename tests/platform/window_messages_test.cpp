// The game window's messages from SDL's events, on the offscreen driver: key pairs and their bits, the
// key-state table, characters, clicks, the wheel, capture and focus, the queue's order, accelerators and
// synthetic input.
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

using namespace plat;

// One call of the window procedure, with its arguments as they came.
struct Seen {
    void*    window;
    uint32_t message;
    uint64_t wparam;
    int64_t  lparam;
};
// The procedure is a plain function with no pointer to the running test, so its calls are gathered
// here. The fixture empties the list before and after each test.
std::vector<Seen> procedure_calls;

// The result 7 is a mark: a test that gets 7 back from a dispatch knows that the call came through
// here.
int64_t record_procedure(void* window, uint32_t message, uint64_t wparam, int64_t lparam) {
    procedure_calls.push_back({window, message, wparam, lparam});
    return 7;
}

// Gives each test a new offscreen window and a clean key table. The static helpers push raw SDL
// events, take_all turns what is queued into window messages, and the tests compare those messages
// or the calls in procedure_calls. SDL's video is shut down after each test, so the next one
// starts it afresh.
class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "another test left video running";
        std::string error;
        window = create_game_window(&record_procedure, "VantrellMessages", true, &error);
        ASSERT_NE(window, nullptr) << error;
        reset_key_states();
        // Drains whatever making the window left in the queue, so that the counts in the tests
        // start from nothing. The recorded calls are cleared after this, to drop those made up to
        // here.
        take_all();
        procedure_calls.clear();
    }
    void TearDown() override {
        take_all();
        reset_key_states();
        // The capture is given up while its window still exists, before the window is destroyed.
        if (mouse_capture_window() != nullptr) {
            capture_mouse(nullptr);
        }
        destroy_window(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // A hint outlives the video subsystem, so it is reset separately. Otherwise a driver
        // choice could carry over to a later test.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        procedure_calls.clear();
    }
    // Every message now queued, each key-down translated as the message pump does.
    std::vector<PortWindowMessage> take_all() {
        std::vector<PortWindowMessage> got;
        PortWindowMessage              m;
        // The limit of 200 ends the loop even if messages keep producing new ones. Translating
        // inside the loop means that the characters made from keys are in the same result.
        while (got.size() < 200 && peek_window_message(&m)) {
            got.push_back(m);
            translate_key_message(m);
        }
        return got;
    }
    // SDL copies a pushed event, so a local one will do. Pushing does not change SDL's own
    // keyboard state, so a test that wants a modifier held has to push that key's press too, or
    // pass mod for a lock such as Num Lock.
    static void key(SDL_Scancode scancode, SDL_Keycode sym, bool pressed, uint16_t mod = 0,
                    bool repeat = false) {
        SDL_Event e{};
        e.type                = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state           = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat          = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym      = sym;
        e.key.keysym.mod      = mod;
        SDL_PushEvent(&e);
    }
    static void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts zeroed and the last byte is left alone, so the text stays terminated
        // even when it is cut.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }
    // clicks is SDL's running count of quick presses: 1 for the first, 2 for the second, and so
    // on. The window ID stays 0.
    static void click(uint8_t button, bool pressed, uint8_t clicks, int x, int y) {
        SDL_Event e{};
        e.type          = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state  = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x      = x;
        e.button.y      = y;
        SDL_PushEvent(&e);
    }
    // Picks out the plain characters and leaves out system characters, which matters where Alt is
    // held.
    static std::vector<uint64_t> characters(const std::vector<PortWindowMessage>& got) {
        std::vector<uint64_t> out;
        for (const PortWindowMessage& m : got) {
            if (m.message == kMsgChar) {
                out.push_back(m.wparam);
            }
        }
        return out;
    }
    void* window = nullptr;
};

// Flags in a key message's lparam, above the repeat count in bits 0 to 15, the scan code in bits
// 16 to 23 and the extended-key bit 24. They are 64-bit values so that bit 31 does not turn the
// number negative, and whole lparams can be compared.
constexpr int64_t kContext  = int64_t(1) << 29;
constexpr int64_t kWasDown  = int64_t(1) << 30;
constexpr int64_t kReleased = int64_t(1) << 31;

// What the screen reads before it draws: a window just made is not minimised, and no window never is.
TEST_F(WindowMessages, AWindowJustMadeIsNotMinimised) {
    EXPECT_FALSE(window_minimised(window));
    EXPECT_FALSE(window_minimised(nullptr));
}

TEST_F(WindowMessages, AltLetterIsASystemPairWithContextAndALowerCaseSystemCharacter) {
    key(SDL_SCANCODE_LALT, SDLK_LALT, true);
    key(SDL_SCANCODE_A, SDLK_a, true);
    key(SDL_SCANCODE_A, SDLK_a, false);
    key(SDL_SCANCODE_LALT, SDLK_LALT, false);
    const auto got = take_all();
    // Alt down, A down, A's character, A up, Alt up. Alt makes no character of its own.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].message, kMsgSysKeyDown);
    EXPECT_EQ(got[0].wparam, kKeyAlt);
    EXPECT_TRUE(got[0].lparam & kContext) << "every Alt press has the context bit";
    EXPECT_EQ(got[1].message, kMsgSysKeyDown);
    EXPECT_EQ(got[1].wparam, uint64_t('A'));
    EXPECT_EQ(got[1].lparam, 1 | int64_t(30) << 16 | kContext) << "count 1, the A key's scan code 30";
    EXPECT_EQ(got[2].message, kMsgSysChar) << "the translated character comes straight after its key";
    EXPECT_EQ(got[2].wparam, uint64_t('a'));
    EXPECT_EQ(got[2].lparam, got[1].lparam);
    EXPECT_EQ(got[3].message, kMsgSysKeyUp);
    // The release repeats the press's count, scan code and context, and adds the bits for "was
    // down" and "released".
    EXPECT_EQ(got[3].lparam, 1 | int64_t(30) << 16 | kContext | kWasDown | kReleased);
    EXPECT_EQ(got[4].message, kMsgSysKeyUp) << "Alt's own release";
    EXPECT_FALSE(got[4].lparam & kContext) << "has no context bit";
}

// Alt+F4 closes the window through the default procedure, as the system's key for it does; F4 alone, F4
// with Ctrl, and a plain key-down of F4 said to have Alt's context, close nothing.
TEST_F(WindowMessages, AltF4ThroughTheDefaultProcedureIsTheCloseCommand) {
    struct Case {
        const char*      name;
        std::vector<int> held;  // scancodes held around the F4 press
        bool             closes;
    };
    const Case cases[] = {
        {"Alt+F4", {SDL_SCANCODE_LALT}, true},
        {"right Alt+F4", {SDL_SCANCODE_RALT}, true},
        {"F4", {}, false},
        {"Ctrl+F4", {SDL_SCANCODE_LCTRL}, false},
    };
    for (const Case& c : cases) {
        for (int sc : c.held) {
            key(SDL_Scancode(sc), SDL_GetKeyFromScancode(SDL_Scancode(sc)), true);
        }
        key(SDL_SCANCODE_F4, SDLK_F4, true);
        key(SDL_SCANCODE_F4, SDLK_F4, false);
        for (int sc : c.held) {
            key(SDL_Scancode(sc), SDL_GetKeyFromScancode(SDL_Scancode(sc)), false);
        }
        // All the keys are taken before the default procedure sees the first, so Alt is already up
        // again by then. The close has to follow from the F4 message itself, not from the key
        // state at that moment.
        const std::vector<PortWindowMessage> keys = take_all();
        for (const PortWindowMessage& m : keys) {
            default_window_proc(m.window, m.message, m.wparam, m.lparam);
        }
        const std::vector<PortWindowMessage> made   = take_all();
        const bool                           closed = std::any_of(made.begin(), made.end(), [](auto& m) {
            // The low four bits of a system command are not part of its number, so they are masked
            // off before the comparison.
            return m.message == kMsgSysCommand && (m.wparam & 0xFFF0) == kSysCommandClose;
        });
        EXPECT_EQ(closed, c.closes) << c.name;
        if (closed) {
            EXPECT_EQ(made.size(), 1u) << c.name << ": the close command alone";
            EXPECT_EQ(made[0].window, window) << c.name;
        }
    }
    // The context bit is set but the message is not the system one: the kind of message decides,
    // not the bit alone.
    default_window_proc(window, kMsgKeyDown, kKeyF4, kContext);
    EXPECT_TRUE(take_all().empty()) << "a plain key-down is no system key";
}

// A key means what its modifiers made it when it was pressed: a quick Ctrl+S, Alt+M or Alt+Shift+M comes in
// one pump, and by the time the letter's message is taken its modifiers are up again.
TEST_F(WindowMessages, AKeyMeansWhatItsModifiersMadeItWhenItWasPressed) {
    // Three entries share the letter M and differ only in their modifiers, so a match that ignored
    // or loosened them would give the wrong command.
    const PortAccelEntry entries[] = {
        {kAccelVirtualKey | kAccelControl, 0, 'S', 100},
        {kAccelVirtualKey | kAccelAlt, 0, 'M', 101},
        {kAccelVirtualKey | kAccelAlt | kAccelShift, 0, 'M', 102},
        {kAccelVirtualKey, 0, 'M', 103},
    };
    struct Held {
        SDL_Scancode scancode;
        SDL_Keycode  sym;
    };
    const Held ctrl{SDL_SCANCODE_LCTRL, SDLK_LCTRL}, alt{SDL_SCANCODE_LALT, SDLK_LALT},
        shift{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT};
    const struct {
        std::vector<Held> held;
        Held              letter;
        uint32_t          vk;
        uint16_t          command;
        uint64_t          character;  // the character its key-down makes; 0 none
    } cases[] = {
        {{ctrl}, {SDL_SCANCODE_S, SDLK_s}, 'S', 100, 19},
        {{alt}, {SDL_SCANCODE_M, SDLK_m}, 'M', 101, 'm'},
        {{alt, shift}, {SDL_SCANCODE_M, SDLK_m}, 'M', 102, 'M'},
        {{}, {SDL_SCANCODE_M, SDLK_m}, 'M', 103, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        for (const Held& h : c.held) {
            key(h.scancode, h.sym, true);
        }
        key(c.letter.scancode, c.letter.sym, true);
        key(c.letter.scancode, c.letter.sym, false);
        // Modifiers are released in the reverse order of their presses, and all of it is queued
        // before the first message is taken.
        for (auto h = c.held.rbegin(); h != c.held.rend(); ++h) {
            key(h->scancode, h->sym, false);
        }
        int               command   = -1;
        uint64_t          character = 0;
        PortWindowMessage m;
        for (int taken = 0; taken < 20 && peek_window_message(&m); ++taken) {
            if ((m.message == kMsgKeyDown || m.message == kMsgSysKeyDown) && m.wparam == c.vk) {
                const int hit =
                    match_accelerator(entries, std::size(entries), m.message, m.wparam, m.modifiers);
                command = hit >= 0 ? entries[hit].command : -1;
            } else if ((m.message == kMsgChar || m.message == kMsgSysChar) && character == 0) {
                character = m.wparam;
            }
            // Translated even when an accelerator matched, so that one press shows both its
            // command and its character. The character is queued and is met on a later pass.
            translate_key_message(m);
        }
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(character, c.character);
    }
}

TEST_F(WindowMessages, KeyPairsBitsAndScanCodes) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode  sym;
        uint16_t     mod;
        uint32_t     vk;
        uint32_t     down_message;
        int64_t      scan_and_extended;
    };
    // F10 is a system key even without Alt. The keypad's 4 is 100 with Num Lock and 37 without,
    // and shares the scan code 0x4B with the Left arrow. Bit 24 is what tells the two apart, as it
    // does keypad Enter and right Ctrl from their twins.
    const Case cases[] = {
        {SDL_SCANCODE_F10, SDLK_F10, 0, 121, kMsgSysKeyDown, int64_t(0x44) << 16},
        {SDL_SCANCODE_F11, SDLK_F11, 0, 122, kMsgKeyDown, int64_t(87) << 16},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 37, kMsgKeyDown, int64_t(0x4B) << 16 | int64_t(1) << 24},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, 100, kMsgKeyDown, int64_t(0x4B) << 16},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, 0, 37, kMsgKeyDown, int64_t(0x4B) << 16},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 13, kMsgKeyDown, int64_t(0x1C) << 16 | int64_t(1) << 24},
        {SDL_SCANCODE_Q, SDLK_a, 0, 'A', kMsgKeyDown, int64_t(16) << 16},  // the layout names the letter
        {SDL_SCANCODE_5, SDLK_5, 0, '5', kMsgKeyDown, int64_t(6) << 16},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, 17, kMsgKeyDown, int64_t(0x1D) << 16 | int64_t(1) << 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        key(c.scancode, c.sym, true, c.mod);
        key(c.scancode, c.sym, false, c.mod);
        const auto got = take_all();
        // Enter, code 13, has a character message between its press and its release. The others
        // have just the pair, since digits and letters get their text from text input.
        ASSERT_EQ(got.size(), c.vk == 13 ? 3u : 2u);
        EXPECT_EQ(got[0].message, c.down_message);
        EXPECT_EQ(got[0].wparam, c.vk);
        EXPECT_EQ(got[0].lparam, 1 | c.scan_and_extended) << "no context bit without Alt";
        // In both the plain and the system pair the release's message number is one above the
        // press's.
        EXPECT_EQ(got.back().message, c.down_message + 1);
        EXPECT_EQ(got.back().lparam, 1 | c.scan_and_extended | kWasDown | kReleased);
    }
    key(SDL_SCANCODE_INTERNATIONAL1, SDLK_UNKNOWN, true);
    EXPECT_TRUE(take_all().empty()) << "a key outside the tables sends nothing";
}

TEST_F(WindowMessages, HeldKeysRepeatWithBit30AndTheStateTableFollowsPresses) {
    key(SDL_SCANCODE_B, SDLK_b, true);
    // The last argument marks the press as SDL's own repeat, with no release between.
    key(SDL_SCANCODE_B, SDLK_b, true, 0, true);
    key(SDL_SCANCODE_B, SDLK_b, false);
    auto got = take_all();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[0].lparam & kWasDown);
    EXPECT_TRUE(got[1].lparam & kWasDown) << "a repeat";
    EXPECT_EQ(got[2].message, kMsgKeyUp);

    // Caps Lock: down and toggled, then only toggled, then down and untoggled.
    key(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true);
    take_all();
    // The high bit 0x8000 says that the key is down, the low bit that its toggle is on. A release
    // clears the first and leaves the second.
    EXPECT_EQ(key_state(kKeyCapsLock), 0x8001);
    key(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false);
    take_all();
    EXPECT_EQ(key_state(kKeyCapsLock), 1);
    EXPECT_TRUE(toggle_key_on(kKeyCapsLock));
    key(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true);
    take_all();
    // The second press turns the toggle off as the key goes down, so the high bit stands alone.
    EXPECT_EQ(key_state(kKeyCapsLock), 0x8000);

    // Shift stays down while either side is.
    key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
    key(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true);
    // Left down, right down, left up: the common Shift entry must still be down, because the right
    // side is.
    key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
    got = take_all();
    EXPECT_TRUE(got[1].lparam & kWasDown) << "Shift itself was already down when the right side came";
    EXPECT_EQ(got[1].lparam & 0xFF0000, int64_t(0x36) << 16) << "the right Shift's scan code";
    EXPECT_EQ(key_state(kKeyShift) & 0x8000, 0x8000);
    // The toggle bit is masked out of these checks, since what matters is which side is held.
    EXPECT_EQ(key_state(kKeyLeftShift) & 0x8000, 0);
    EXPECT_EQ(key_state(kKeyRightShift) & 0x8000, 0x8000);
    EXPECT_EQ(mouse_key_flags(), kMouseFlagShift);
    key(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false);
    take_all();
    EXPECT_EQ(key_state(kKeyShift) & 0x8000, 0);
}

TEST_F(WindowMessages, KeysTranslateToControlAndSystemCharacters) {
    struct Case {
        // The keys held around the press, in the order in which they go down.
        std::vector<std::pair<SDL_Scancode, SDL_Keycode>> held;
        SDL_Scancode                                      scancode;
        SDL_Keycode                                       sym;
        uint32_t                                          message;  // 0 for none
        uint64_t                                          character;
    };
    // Ctrl+C is the letter's code 67 less 64, so 3. With Alt the character keeps its case from
    // Shift: k alone, K with Shift.
    const Case cases[] = {
        {{}, SDL_SCANCODE_RETURN, SDLK_RETURN, kMsgChar, 13},
        {{}, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kMsgChar, 27},
        {{}, SDL_SCANCODE_G, SDLK_g, 0, 0},  // a printable key's text comes from text input
        {{{SDL_SCANCODE_LCTRL, SDLK_LCTRL}}, SDL_SCANCODE_C, SDLK_c, kMsgChar, 3},
        {{{SDL_SCANCODE_LALT, SDLK_LALT}}, SDL_SCANCODE_7, SDLK_7, kMsgSysChar, '7'},
        {{{SDL_SCANCODE_LALT, SDLK_LALT}, {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT}},
         SDL_SCANCODE_K,
         SDLK_k,
         kMsgSysChar,
         'K'},
        {{{SDL_SCANCODE_LALT, SDLK_LALT}}, SDL_SCANCODE_RETURN, SDLK_RETURN, kMsgSysChar, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        for (const auto& [sc, sym] : c.held) {
            key(sc, sym, true);
        }
        key(c.scancode, c.sym, true);
        const auto               got  = take_all();
        // Points into got, which therefore has to live until the checks below are done.
        const PortWindowMessage* made = nullptr;
        for (const PortWindowMessage& m : got) {
            if (m.message == kMsgChar || m.message == kMsgSysChar) {
                made = &m;
            }
        }
        if (c.message == 0) {
            EXPECT_EQ(made, nullptr);
        } else {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->message, c.message);
            EXPECT_EQ(made->wparam, c.character);
        }
        key(c.scancode, c.sym, false);
        for (const auto& [sc, sym] : c.held) {
            key(sc, sym, false);
        }
        // Takes the releases out of the queue and lets them reach the key table, so the next case
        // starts with nothing held.
        take_all();
    }
}

TEST_F(WindowMessages, TextBecomesCodePageOrUtf8Characters) {
    struct Case {
        const char*           utf8;
        bool                  prefer_utf8;
        std::vector<uint64_t> bytes;
    };
    // A character with a place in the code page becomes one byte, and one without becomes its
    // UTF-8 bytes, one message for each byte. U+00E9 gives one message, U+0436 two and the last
    // case four.
    const Case cases[] = {
        {"\xC3\xA9", false, {233}},         // U+00E9 is its own Latin-1 byte
        {"\xE2\x82\xAC", false, {128}},     // U+20AC has its place in the Western code page
        {"\xD0\xB6", false, {0xD0, 0xB6}},  // U+0436 has none: its UTF-8 bytes
        {"\xC3\xA9", true, {0xC3, 0xA9}},   // the front end wants UTF-8 for everything from 128
        {"a\xEF\xBF\xBD"
         "b",
         false,
         {'a', 'b'}},  // the replacement character is dropped
        {"\xF0\x9F\x98\x80", false, {0xF0, 0x9F, 0x98, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        if (c.prefer_utf8) {
            // Nothing in this test turns the preference off again, so the cases after it have to
            // hold either way: plain letters, a dropped character, and one that has no code page
            // byte.
            prefer_utf8_characters();
        }
        text(c.utf8);
        const auto got = take_all();
        EXPECT_EQ(characters(got), c.bytes);
        for (const PortWindowMessage& m : got) {
            // Repeat count 1 and no scan code, since the character came from text and not from a
            // key.
            EXPECT_EQ(m.lparam, 1);
        }
    }
    key(SDL_SCANCODE_LALT, SDLK_LALT, true);
    text("z");
    EXPECT_TRUE(characters(take_all()).empty()) << "Alt's text comes as system characters instead";
    key(SDL_SCANCODE_LALT, SDLK_LALT, false);
}

TEST_F(WindowMessages, ClickRunsAlternateBetweenPressesAndDoubleClicks) {
    std::vector<uint32_t> downs;
    // SDL counts 1, 2, 3, 4 for a quick run of presses. The odd ones are to become plain presses
    // and the even ones double-clicks, so a run of four gives two of each.
    for (uint8_t n = 1; n <= 4; ++n) {
        click(SDL_BUTTON_LEFT, true, n, 10, 20);
        click(SDL_BUTTON_LEFT, false, n, 10, 20);
    }
    click(SDL_BUTTON_RIGHT, true, 1, 30, 40);
    click(SDL_BUTTON_X1, true, 1, 30, 40);
    const auto got = take_all();
    for (const PortWindowMessage& m : got) {
        // Leaves out only the left releases, so any message the extra button made would show up in
        // the list.
        if (m.message != kMsgLeftUp) {
            downs.push_back(m.message);
        }
    }
    EXPECT_EQ(downs, (std::vector<uint32_t>{kMsgLeftDown, kMsgLeftDouble, kMsgLeftDown, kMsgLeftDouble,
                                            kMsgRightDown}))
        << "the extra button sends nothing";
    EXPECT_EQ(got[0].wparam, kMouseFlagLeft) << "the key flags are read after the button's entry changed";
    // The release no longer counts its own button as held, so no flag is left.
    EXPECT_EQ(got[1].wparam, 0u);
    EXPECT_EQ(got[0].lparam, pack_position(10, 20));
    EXPECT_EQ(got.back().wparam, kMouseFlagRight);
    EXPECT_EQ(got.back().x, 30) << "the point is where the mouse is as the message is taken";
    // Compared whole: the press sets the down bit and no toggle bit.
    EXPECT_EQ(key_state(kKeyRightButton), 0x8000);
}

// SDL's renderer rewrites the points of mouse events into its logical size (here a frame wider than the
// window, letterboxed in it); the messages still carry window points, as under every other presenter, or the
// window procedure would map a click to the frame a second time.
TEST_F(WindowMessages, MouseMessagesCarryWindowPointsUnderARenderersLogicalSize) {
    SDL_Window* shown = static_cast<SDL_Window*>(window);
    SDL_SetWindowSize(shown, 640, 480);
    // The window's own memory framebuffer, not one drawn through a GL driver that this test does not need.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(shown, -1, SDL_RENDERER_SOFTWARE);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    // 848 units across 640 pixels is a scale of about 0.755, so the frame is about 362 pixels high
    // with bars of about 59 above and below. The y values tested, 70 to 400, all lie inside the
    // frame.
    ASSERT_EQ(SDL_RenderSetLogicalSize(renderer, 848, 480), 0) << SDL_GetError();
    struct Case {
        int x, y;
    };
    for (const Case& c : {Case{300, 230}, Case{20, 400}, Case{630, 70}}) {
        SDL_Event e{};
        e.type            = SDL_MOUSEBUTTONDOWN;
        // The renderer rewrites events that carry its own window's ID, so the ID has to be set
        // here. The click helper leaves it at 0.
        e.button.windowID = SDL_GetWindowID(shown);
        e.button.button   = SDL_BUTTON_LEFT;
        e.button.state    = SDL_PRESSED;
        e.button.clicks   = 1;
        e.button.x        = c.x;
        e.button.y        = c.y;
        SDL_PushEvent(&e);
        e.type            = SDL_MOUSEMOTION;
        // The members of an SDL event share one storage. Clearing motion removes the leftover
        // button fields and the type as well, which is why the type is set again.
        e.motion          = {};
        e.motion.type     = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(shown);
        e.motion.x        = c.x;
        e.motion.y        = c.y;
        SDL_PushEvent(&e);
        const auto got = take_all();
        ASSERT_EQ(got.size(), 2u) << c.x << "," << c.y;
        for (const PortWindowMessage& m : got) {
            // Each half of the lparam is a signed 16-bit number, so the cast keeps a negative
            // coordinate negative.
            const int x = static_cast<int16_t>(m.lparam & 0xFFFF);
            const int y = static_cast<int16_t>((m.lparam >> 16) & 0xFFFF);
            // The logical size's whole pixels round the point by less than one of the window's.
            EXPECT_NEAR(x, c.x, 1) << "message " << m.message << " at " << c.x << "," << c.y;
            EXPECT_NEAR(y, c.y, 1) << "message " << m.message << " at " << c.x << "," << c.y;
        }
        // Ends the press, so that the next case starts with the button up.
        click(SDL_BUTTON_LEFT, false, 1, c.x, c.y);
        take_all();
    }
    // The renderer draws into the window, so it goes before TearDown destroys the window.
    SDL_DestroyRenderer(renderer);
}

TEST_F(WindowMessages, WheelFractionsAddUpToWholeSteps) {
    for (int step = 0; step < 4; ++step) {
        SDL_Event e{};
        e.type           = SDL_MOUSEWHEEL;
        // A quarter step, with the whole-step field y at 0: three of them send nothing, and the
        // fourth completes one step of 120. A quarter is exact in binary, so the sum reaches 1
        // without rounding.
        e.wheel.preciseY = 0.25f;
        e.wheel.y        = 0;
        e.wheel.mouseX   = 5;
        e.wheel.mouseY   = 6;
        SDL_PushEvent(&e);
        const auto got = take_all();
        if (step < 3) {
            EXPECT_TRUE(got.empty()) << step;
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].message, kMsgMouseWheel);
            EXPECT_EQ(static_cast<int16_t>(got[0].wparam >> 16), 120);
        }
    }
    SDL_Event e{};
    e.type            = SDL_MOUSEWHEEL;
    // The four quarters left no remainder, so this full step gives exactly one message.
    e.wheel.preciseY  = 1.0f;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&e);
    const auto got = take_all();
    ASSERT_EQ(got.size(), 1u);
    // The distance is the signed upper half of the wparam's low 32 bits, so a turn the other way
    // reads as -120 only after the cast.
    EXPECT_EQ(static_cast<int16_t>(got[0].wparam >> 16), -120) << "a flipped wheel turns the other way";
}

TEST_F(WindowMessages, FocusLostUnderCaptureClearsKeysAndSaysTheCaptureChanged) {
    std::vector<bool>         focus;
    // The listener captures nothing, so it reaches this test's local list through a static
    // pointer.
    static std::vector<bool>* seen_focus;
    seen_focus = &focus;
    set_window_focus_listener([](bool focused) { seen_focus->push_back(focused); });
    click(SDL_BUTTON_LEFT, true, 1, 1, 1);
    key(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, true);
    take_all();
    // The result is the window that held the capture before, here none.
    EXPECT_EQ(capture_mouse(window), nullptr);
    SDL_Event e{};
    e.type         = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    const auto got = take_all();
    // The listener is removed before the first ASSERT, which could leave the test early. Left in
    // place, it would write to a list that no longer exists.
    set_window_focus_listener(nullptr);
    ASSERT_EQ(got.size(), 2u);
    // The loss of the capture is told before the application's deactivation, whose wparam 0 means
    // that it is no longer active.
    EXPECT_EQ(got[0].message, kMsgCaptureChanged);
    EXPECT_EQ(got[1].message, kMsgActivateApp);
    EXPECT_EQ(got[1].wparam, 0u);
    EXPECT_EQ(focus, (std::vector<bool>{false}));
    EXPECT_EQ(key_state(kKeyLeftButton), 0);
    // Num Lock went down and on, 0x8001. Losing the focus clears the down bit and leaves 1.
    EXPECT_EQ(key_state(kKeyNumLock), 1) << "toggles stay";
    EXPECT_EQ(mouse_capture_window(), nullptr);
}

TEST_F(WindowMessages, ReleasingACaptureTellsTheProcedureAtOnce) {
    capture_mouse(window);
    EXPECT_TRUE(release_mouse_capture());
    // No message was taken or dispatched in between, so the procedure was called directly from the
    // release and not through the queue.
    ASSERT_EQ(procedure_calls.size(), 1u);
    EXPECT_EQ(procedure_calls[0].message, kMsgCaptureChanged);
    EXPECT_EQ(procedure_calls[0].window, window);
    EXPECT_TRUE(release_mouse_capture());
    EXPECT_EQ(procedure_calls.size(), 1u) << "nothing to tell without a capture";
}

TEST_F(WindowMessages, TheQueueKeepsPostsInOrderAndOtherThreadsWakeAWaitingGet) {
    post_window_message(nullptr, 0x8001, 1, 0);
    post_window_message(nullptr, 0x8001, 2, 0);
    auto got = take_all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wparam, 1u);
    EXPECT_EQ(got[0].window, window) << "a null window is the game window";
    // Dispatch gives back the procedure's own result, the 7 from record_procedure.
    EXPECT_EQ(dispatch_window_message(got[1]), 7);
    ASSERT_EQ(procedure_calls.size(), 1u);
    EXPECT_EQ(procedure_calls[0].wparam, 2u);
    EXPECT_EQ(dispatch_window_message({nullptr, 0x8001, 3, 0}), 0) << "no window, no procedure";

    const uint64_t    start = tick_count_ms();
    std::thread       poster([] {
        // The delay lets the main thread get into its wait first, so the post has to wake it.
        sleep_ms(30);
        post_window_message(nullptr, kMsgQuit, 0, 0);
    });
    PortWindowMessage m;
    const bool        more = get_window_message(&m);
    poster.join();
    EXPECT_FALSE(more) << "the quit message ends the loop";
    // The quit message is still written to m although the call returns false.
    EXPECT_EQ(m.message, kMsgQuit);
    EXPECT_LT(tick_count_ms() - start, 95u) << "woken by the post, not by the end of a 100 ms wait";

    // The extra 3 lies in the low four bits, which must not hide the close command. The answer is
    // a close message in the queue, not a direct call of the procedure.
    default_window_proc(window, kMsgSysCommand, kSysCommandClose | 3, 0);
    got = take_all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, kMsgClose);
}

TEST_F(WindowMessages, AcceleratorsMatchModifiersExactlyAndCharactersByAlt) {
    // The first two entries take key codes, the last two characters. Both pairs share their key,
    // so only the modifiers or the kind of message can tell them apart.
    const PortAccelEntry entries[] = {
        {kAccelVirtualKey | kAccelControl, 0, 'S', 100},
        {kAccelVirtualKey, 0, 'S', 101},
        {kAccelAlt, 0, 'x', 102},
        {0, 0, 'x', 103},
    };
    PortAccelTable* table = create_accelerator_table(entries, 4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(create_accelerator_table(entries, 0), nullptr);
    // With no destination the call returns how many entries there are. With one, it returns how
    // many it copied, up to the room given.
    EXPECT_EQ(copy_accelerator_table(table, nullptr, 0), 4);
    PortAccelEntry two[2];
    EXPECT_EQ(copy_accelerator_table(table, two, 2), 2);
    EXPECT_EQ(two[1].command, 101);
    EXPECT_EQ(copy_accelerator_table(nullptr, two, 2), 0);

    // The messages below are built by hand and name no modifiers, so Ctrl has to come from the key
    // state. Nothing is taken from the queue in between, so the injection itself must have changed
    // that state.
    inject_key(kKeyControl, true, 0);
    EXPECT_TRUE(translate_accelerator(nullptr, table, {window, kMsgKeyDown, 'S', 0}));
    inject_key(kKeyShift, true, 0);
    EXPECT_FALSE(translate_accelerator(nullptr, table, {window, kMsgKeyDown, 'S', 0}))
        << "Ctrl+Shift is neither entry";
    inject_key(kKeyShift, false, 0);
    inject_key(kKeyControl, false, 0);
    EXPECT_TRUE(translate_accelerator(nullptr, table, {window, kMsgKeyDown, 'S', 0}));
    EXPECT_FALSE(translate_accelerator(nullptr, table, {window, kMsgKeyUp, 'S', 0}));
    // A character entry with the Alt flag matches the system character, and one without it the
    // plain character.
    EXPECT_TRUE(translate_accelerator(nullptr, table, {window, kMsgSysChar, 'x', 0}));
    EXPECT_TRUE(translate_accelerator(nullptr, table, {window, kMsgChar, 'x', 0}));
    std::vector<uint64_t> commands;
    for (const Seen& s : procedure_calls) {
        EXPECT_EQ(s.message, kMsgCommand);
        EXPECT_EQ(s.window, window);
        commands.push_back(s.wparam);
    }
    // The upper half is 1, the mark of an accelerator, and the lower half is the command. The list
    // also shows which entry each match chose, which the true results above do not, and that the
    // two failed matches sent nothing.
    EXPECT_EQ(commands, (std::vector<uint64_t>{0x10000 + 100, 0x10000 + 101, 0x10000 + 102, 0x10000 + 103}));
    EXPECT_TRUE(destroy_accelerator_table(table));
    EXPECT_FALSE(destroy_accelerator_table(nullptr));

    // The resource form: 8 bytes an entry, up to the one marked last.
    const uint8_t   resource[] = {0x09, 0, 'Q', 0, 0x6D, 0x9C, 0, 0,   // Ctrl+Q, 40045
                                  0x81, 0, 'M', 0, 0x66, 0x9C, 0, 0,   // M, 40038, the last
                                  0x01, 0, 'Z', 0, 1,    0,    0, 0};  // never read
    // The command is stored low byte first: 0x6D, 0x9C is 0x9C6D, which is 40045. The 0x81 on the
    // second entry is the end mark 0x80 with the virtual-key flag 0x01.
    PortAccelTable* read       = accelerators_from_resource(resource, sizeof resource);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_EQ(read->entries[1].flags, 0x01) << "the end mark is taken off";
    EXPECT_EQ(read->entries[0].command, 40045);
    // A table read from a resource belongs to the caller and is destroyed like a created one.
    destroy_accelerator_table(read);
    // Twelve bytes hold one whole entry and half of the second, so the end mark is not needed for
    // reading to stop.
    read = accelerators_from_resource(resource, 12);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->entries.size(), 1u) << "a short tail is not an entry";
    destroy_accelerator_table(read);
    // Seven bytes are less than one entry, and a table with no entries is returned as null.
    EXPECT_EQ(accelerators_from_resource(resource, 7), nullptr);
}

TEST_F(WindowMessages, InjectedInputIsMarkedAndFollowsTheRealRules) {
    inject_mouse_button(kMsgRightDown, 300, 200);
    inject_key('D', true, 'd');
    // A second press with no release between is a repeat, so its lparam gains bit 30.
    inject_key('D', true, 'd');
    inject_key('D', false, 0);
    inject_key(kKeyAlt, true, 0);
    inject_key('F', true, 'f');
    // Key 0 makes no message even though a character comes with it: the nine counted below all
    // come from the calls above.
    inject_key(0, true, 'q');
    const auto got = take_all();
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0].wparam, kMouseFlagRight | kMouseFlagSynthetic);
    EXPECT_EQ(got[0].lparam, pack_position(300, 200));
    EXPECT_EQ(got[1].lparam, 1) << "no scan code";
    EXPECT_EQ(got[2].message, kMsgChar);
    EXPECT_EQ(got[2].wparam, uint64_t('d'));
    EXPECT_EQ(got[3].lparam, 1 | kWasDown);
    EXPECT_EQ(got[5].message, kMsgKeyUp);
    EXPECT_EQ(got[6].message, kMsgSysKeyDown);
    EXPECT_TRUE(got[6].lparam & kContext);
    EXPECT_EQ(got[7].message, kMsgSysKeyDown);
    EXPECT_EQ(got[8].message, kMsgSysChar) << "under Alt the character is the translated system one";
    EXPECT_EQ(got[8].wparam, uint64_t('f'));
    // Releases what is still held, so that the table can be seen to return to 0 for the button.
    inject_key('F', false, 0);
    inject_key(kKeyAlt, false, 0);
    inject_mouse_button(kMsgRightUp, 300, 200);
    take_all();
    EXPECT_EQ(key_state(kKeyRightButton), 0);
    // The call returns the count after the change: 1 after showing, then 0 after hiding, so the
    // count ends where it began.
    EXPECT_EQ(show_cursor_count(true), 1);
    EXPECT_EQ(show_cursor_count(false), 0);
}

}  // namespace
