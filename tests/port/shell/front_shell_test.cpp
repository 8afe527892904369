// The front-end shell in the program's process on a fake clock, presenter and message queue: the choice of
// the new menus, the window's messages into the kit's frame input, the message box's answers, the loop's
// pacing, its exit fade and quit, the state change under it, the snapshot, the planet scale and the
// fall-back to the classic menus when the presenter never draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_shell.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/data_folder.h"
#include "tests/support/front_fake_passes.h"
#include "tests/support/settings_store.h"

namespace {

// The front log's lines of the running test, as the file would show them.
std::string front_lines;
void        note_front_line(const char* line) {
           front_lines += "front: ";
           front_lines += line;
           front_lines += "\n";
}
std::string front_log_text() {
    return front_lines;
}

// The fake machine: a clock that moves only when the loop waits or a frame takes time, a queue of messages
// handed out one pass at a time, and a presenter that begins frames when told to.
struct Fake : test_support::FakeFrontPasses {
    uint64_t                 frame_cost = 2'000'000;  // each drawn frame's time
    std::vector<uint64_t>    waits;
    bool                     begins      = true;
    int32_t                  begin_calls = 0;
    int32_t                  draws       = 0;
    std::vector<std::string> snapshots;
    int32_t                  change_state_at_draw = -1;  // the engine's state word changed at that draw
    // Each drawn frame's pure red and pure blue fills: their opacity and top (-1 when not drawn).
    struct Looks {
        float red_alpha = -1, red_y = -1, blue_alpha = -1, blue_y = -1;
    };
    std::vector<Looks> looks;
};
Fake fake;

uint64_t fake_now() {
    return fake.now;
}
void fake_wait(uint64_t ns) {
    fake.waits.push_back(ns);
    fake.now += ns;
}
bool fake_take(plat::PortWindowMessage* message) {
    return fake.take(message);
}
void fake_dispatch(const plat::PortWindowMessage& message) {
    int64_t result = -1;
    front_window_message(message.message, message.wparam, message.lparam, &result);
}
void fake_client(int32_t* w, int32_t* h) {
    *w = 1280;
    *h = 720;
}
bool fake_begin(int32_t w, int32_t h, int32_t* dw, int32_t* dh) {
    ++fake.begin_calls;
    // the messages of the next pass arrive once this pass has begun
    fake.next_pass();
    if (!fake.begins) {
        return false;
    }
    *dw = w;
    *dh = h;
    return true;
}
bool fake_draw(int32_t, int32_t, float, int32_t, const char* snapshot) {
    ++fake.draws;
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    Fake::Looks         seen;
    for (int32_t i = 0; i < count; ++i) {
        const float* c = items[i].color;
        if (c[0] == 1 && c[1] == 0 && c[2] == 0) {
            seen.red_alpha = c[3];
            seen.red_y     = items[i].rect[1];
        } else if (c[0] == 0 && c[1] == 0 && c[2] == 1) {
            seen.blue_alpha = c[3];
            seen.blue_y     = items[i].rect[1];
        }
    }
    fake.looks.push_back(seen);
    fake.now += fake.frame_cost;
    if (snapshot != nullptr) {
        fake.snapshots.emplace_back(snapshot);
    }
    if (fake.change_state_at_draw == fake.draws) {
        program_state = 8;
    }
    return true;
}
const PortFrontMachine kFakeMachine = {&fake_now,    &fake_wait,  &fake_take, &fake_dispatch,
                                       &fake_client, &fake_begin, &fake_draw};

plat::PortWindowMessage msg(uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
    plat::PortWindowMessage m;
    m.message = message;
    m.wparam  = wparam;
    m.lparam  = lparam;
    return m;
}

// Each test: its own data folder (the front log lands there), the shell and the kit as at the start.
class FrontShell : public ::testing::Test {
protected:
    void SetUp() override {
        fake         = Fake{};
        saved_state_ = program_state;
        test_support::start_front_loop(&kFakeMachine);
        for (const char* name : kVariables) {
            unsetenv(name);
        }
        front_lines.clear();
        set_front_log_listener(&note_front_line);
    }
    void TearDown() override {
        set_front_log_listener(nullptr);
        test_support::put_away_front_loop();
        program_state = saved_state_;
        for (const char* name : kVariables) {
            unsetenv(name);
        }
    }
    static constexpr const char*    kVariables[] = {"VANTRELL_FRONT_SNAP", "VANTRELL_FRONT_SNAP_AT",
                                                    "VANTRELL_FRONT_SNAP_SCREEN", "VANTRELL_FRONT_EXIT",
                                                    "VANTRELL_FRONT"};
    test_support::TestSettingsStore settings_;
    int16_t                         saved_state_ = 0;
};

TEST(FrontShellChoice, TheVariableDecidesAloneWhenSetElseTheSetting) {
    struct Case {
        const char*           variable;
        std::optional<double> menus;
        bool                  on;
    };
    const Case cases[] = {
        {"0", std::nullopt, false}, {"yes", std::nullopt, false}, {"1", 0.0, true},     {"10", 0.0, true},
        {"", 0.0, false},           {"", std::nullopt, true},     {nullptr, 1.0, true}, {nullptr, 0.0, false},
        {nullptr, 2.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(front_enabled_from(c.variable, c.menus), c.on)
            << (c.variable ? c.variable : "(unset)") << " / " << (c.menus ? *c.menus : -1);
    }
}

TEST(FrontShellChoice, MenuQualityOutsideItsRangeIsAutomatic) {
    const std::pair<std::optional<double>, int32_t> cases[] = {
        {std::nullopt, 0}, {0.0, 0},  {1.0, 1}, {2.0, 2},
        {3.0, 0},          {-1.0, 0}, {1.5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [stored, quality] : cases) {
        EXPECT_EQ(menu_quality_from(stored), quality) << (stored ? *stored : -9);
    }
}

TEST(FrontShellChoice, PacingRateNeverBelowTwentyOneOrAboveFiveHundred) {
    const std::pair<double, double> cases[] = {{0, 60},        {20, 60},   {20.5, 20.5},
                                               {59.94, 59.94}, {144, 144}, {500, 500},
                                               {1000, 500},    {-5, 60},   {std::nan(""), 60}};
    for (const auto& [refresh, hz] : cases) {
        EXPECT_DOUBLE_EQ(front_pace_hz(refresh), hz) << refresh;
    }
}

TEST(FrontShellChoice, ScreenNamesWithUnknownValuesAsHome) {
    EXPECT_STREQ(front_screen_name(kFrontHome), "menu");
    EXPECT_STREQ(front_screen_name(kFrontMultiplayer), "multiplayer");
    EXPECT_STREQ(front_screen_name(kFrontScore), "score");
    EXPECT_STREQ(front_screen_name(9), "menu");
    EXPECT_STREQ(front_screen_name(0xFFFFFFFFu), "menu");
}

TEST(FrontShellPlanet, ResolutionCapAndQuality) {
    struct Case {
        int32_t height;
        int32_t quality;
        float   automatic;
        float   scale;
    };
    const Case cases[] = {
        {720, 2, 1.0f, 1.0f},  {1080, 2, 1.0f, 720.0f / 1080}, {2160, 1, 1.0f, 1440.0f / 2160},
        {1080, 1, 0.5f, 1.0f}, {1080, 0, 0.5f, 0.5f},          {2880, 0, 0.8f, 0.5f * 0.8f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(front_planet_scale(c.height, c.quality, c.automatic), c.scale)
            << c.height << " lines, quality " << c.quality;
    }
}

TEST(FrontShellPlanet, AutomaticScaleOnlyShrinksAndStopsAtThreeTenths) {
    PortPlanetGovernor g;
    // fast frames never move it
    for (int i = 0; i < 300; ++i) {
        g.frame(1.0 / 60, 60);
    }
    EXPECT_FLOAT_EQ(g.scale, 1.0f);
    // 30 slow frames: one step, then 10 frames of rest before the next average starts
    for (int i = 0; i < 30; ++i) {
        g.frame(1.5 / 60, 60);
    }
    EXPECT_FLOAT_EQ(g.scale, 0.8f);
    EXPECT_EQ(g.cooldown, 10);
    for (int i = 0; i < 39; ++i) {
        g.frame(1.5 / 60, 60);
    }
    EXPECT_FLOAT_EQ(g.scale, 0.8f);
    g.frame(1.5 / 60, 60);
    EXPECT_FLOAT_EQ(g.scale, 0.8f * 0.8f);
    float before = g.scale;
    for (int i = 0; i < 2000; ++i) {
        g.frame(i % 2 == 0 ? 3.0 / 60 : 0.001, 60);
        EXPECT_LE(g.scale, before);
        before = g.scale;
    }
    EXPECT_FLOAT_EQ(g.scale, 0.3f);
    // a hitch longer than a quarter second is not counted
    PortPlanetGovernor h;
    for (int i = 0; i < 100; ++i) {
        h.frame(0.5, 60);
    }
    EXPECT_FLOAT_EQ(h.scale, 1.0f);
}

TEST(FrontShellClock, CountsBecomeNanosecondsWithoutOverflow) {
    struct Case {
        uint64_t count, frequency, ns;
    };
    const Case cases[] = {
        {0, 1'000'000'000, 0},
        {20'000'000'000, 1'000'000'000, 20'000'000'000},                  // 20 s: past the product's overflow
        {86'400'000'000'000'000, 1'000'000'000, 86'400'000'000'000'000},  // a thousand days of uptime
        {10'000'000, 10'000'000, 1'000'000'000},
        {15, 10'000'000, 1'500},
        {3'000'000'000'000, 3'000'000'000, 1'000'000'000'000},
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(counter_nanoseconds(c.count, c.frequency), c.ns) << c.count << " at " << c.frequency;
    }
}

TEST(FrontShellClock, NanosecondsFollowTheCounter) {
    // The counter reads hours of uptime; its nanoseconds must move as the counter does. Each reading of the
    // clock lies between two of the counter's, so the bounds hold however long the thread is held between
    // the readings on a loaded machine.
    const double   per_count = 1e9 / static_cast<double>(plat::perf_frequency());
    const uint64_t c0a = plat::perf_counter(), n0 = front_now_ns(), c0b = plat::perf_counter();
    uint64_t       c1a = c0b;
    while (c1a - c0b < plat::perf_frequency() / 500) {  // 2 ms of busy waiting
        c1a = plat::perf_counter();
    }
    const uint64_t n1 = front_now_ns(), c1b = plat::perf_counter();
    const double   measured = static_cast<double>(n1 - n0);
    // One nanosecond of rounding at each end.
    EXPECT_GE(measured, static_cast<double>(c1a - c0b) * per_count - 2);
    EXPECT_LE(measured, static_cast<double>(c1b - c0a) * per_count + 2);
    EXPECT_GE(front_now_ns(), n1);
}

// --- the window's messages ---

TEST_F(FrontShell, NothingIsTakenWhileClosed) {
    int64_t result = 5;
    EXPECT_FALSE(front_window_message(plat::kMsgKeyDown, 'A', 0, &result));
    EXPECT_FALSE(front_window_message(plat::kMsgMouseMove, 0, plat::pack_position(3, 4), &result));
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(ui_frame_input().keys.empty());
}

TEST_F(FrontShell, MessagesIntoTheFrameInput) {
    struct Case {
        const char*          what;
        uint32_t             message;
        uint64_t             wparam;
        int64_t              lparam;
        bool                 taken;
        std::vector<int32_t> keys;
        std::string          typed;
    };
    const Case cases[] = {
        {"a key", plat::kMsgKeyDown, 'A', 0, true, {'A'}, ""},
        {"a repeat", plat::kMsgKeyDown, 'A', plat::kKeyWasDown, true, {}, ""},
        {"a Backspace repeat",
         plat::kMsgKeyDown,
         plat::kKeyBack,
         plat::kKeyWasDown,
         true,
         {plat::kKeyBack},
         ""},
        {"a system key", plat::kMsgSysKeyDown, 'F', plat::kKeyAltContext, true, {'F'}, ""},
        {"system Enter", plat::kMsgSysKeyDown, plat::kKeyReturn, plat::kKeyAltContext, false, {}, ""},
        {"Alt+F4", plat::kMsgSysKeyDown, plat::kKeyF4, plat::kKeyAltContext, false, {}, ""},
        {"a system character", plat::kMsgSysChar, 'f', 0, true, {}, ""},
        {"system Enter's character", plat::kMsgSysChar, plat::kKeyReturn, 0, false, {}, ""},
        {"a key up", plat::kMsgKeyUp, 'A', 0, true, {}, ""},
        {"a letter", plat::kMsgChar, 'x', 0, true, {}, "x"},
        {"a space", plat::kMsgChar, ' ', 0, true, {}, " "},
        {"a control character", plat::kMsgChar, 8, 0, true, {}, ""},
        {"delete", plat::kMsgChar, 127, 0, true, {}, ""},
        {"a lead byte", plat::kMsgChar, 0xC3, 0, true, {}, "\xC3"},
        {"the last lead byte", plat::kMsgChar, 244, 0, true, {}, "\xF4"},
        {"a byte never in UTF-8", plat::kMsgChar, 245, 0, true, {}, ""},
        {"a timer", plat::kMsgTimer, 1, 0, false, {}, ""},
        {"past the wheel", plat::kMsgCaptureChanged, 0, 0, false, {}, ""},
    };
    for (const Case& c : cases) {
        ui_frame_input() = {};
        EXPECT_EQ(ui_input_message(c.message, c.wparam, c.lparam), c.taken) << c.what;
        EXPECT_EQ(ui_frame_input().keys, c.keys) << c.what;
        EXPECT_EQ(ui_frame_input().typed, c.typed) << c.what;
    }
}

TEST_F(FrontShell, PointerWordsAreSignedAndTheWheelAddsUp) {
    ui_input_message(plat::kMsgMouseMove, 0, plat::pack_position(-5, 700));
    EXPECT_EQ(ui_frame_input().pointerX, -5);
    EXPECT_EQ(ui_frame_input().pointerY, 700);
    ui_input_message(plat::kMsgLeftDown, plat::kMouseFlagLeft, plat::pack_position(10, 20));
    EXPECT_TRUE(ui_frame_input().leftPressed);
    EXPECT_TRUE(ui_pointer_down());
    ui_input_message(plat::kMsgLeftUp, 0, plat::pack_position(11, 21));
    EXPECT_TRUE(ui_frame_input().leftReleased);
    EXPECT_FALSE(ui_pointer_down());
    ui_input_message(plat::kMsgMouseWheel, uint64_t(uint16_t(120)) << 16, 0);
    ui_input_message(plat::kMsgMouseWheel, uint64_t(uint16_t(-240)) << 16, 0);
    ui_input_message(plat::kMsgMouseWheel, uint64_t(uint16_t(120)) << 16, 0);
    ui_input_message(plat::kMsgMouseWheel, uint64_t(uint16_t(-120)) << 16, 0);
    EXPECT_EQ(ui_frame_input().wheel, -120);
    // the clear keeps the pointer and counts the frame
    const uint64_t before = ui_frame_counter();
    ui_input_clear();
    EXPECT_EQ(ui_frame_input().wheel, 0);
    EXPECT_FALSE(ui_frame_input().leftPressed);
    EXPECT_FALSE(ui_frame_input().leftReleased);
    EXPECT_EQ(ui_frame_input().pointerX, 11);
    EXPECT_EQ(ui_frame_counter(), before + 1);
}

// --- the message box ---

int32_t box_frame(const char* hotkeys, int32_t count, float px = 0, float py = 0, bool pressed = false,
                  bool released = false) {
    static const char* const labels[] = {"Yes", "No", "Cancel"};
    PortUiInput&             in       = ui_frame_input();
    in.pointerX                       = px;
    in.pointerY                       = py;
    in.leftPressed                    = pressed;
    in.leftReleased                   = released;
    ui_frame_reset();
    ui_draw_begin(1920, 1080);
    ui_begin_frame(px, py, pressed);
    PortUiElement root = ui_decl("root", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    const int32_t answer =
        message_box("Leave?", "The game is not saved.\nLeave anyway?", labels, hotkeys, count);
    ui_close();
    ui_end_layout();
    ui_input_clear();
    return answer;
}

TEST_F(FrontShell, BoxIgnoresTheHotkeyOfItsFirstFrame) {
    ui_frame_input().keys = {'Y'};
    EXPECT_EQ(box_frame("YN", 2), -1);
    ui_frame_input().keys = {'N'};
    EXPECT_EQ(box_frame("YN", 2), 1);
    // a frame without the box: the next showing is a first frame again
    ui_input_clear();
    ui_frame_input().keys = {'Y'};
    EXPECT_EQ(box_frame("YN", 2), -1);
    ui_frame_input().keys = {'Y'};
    EXPECT_EQ(box_frame("YN", 2), 0);
}

TEST_F(FrontShell, BoxHotkeysBlanksAndNoButtons) {
    box_frame("Y N", 3);
    ui_frame_input().keys = {' ', 'N'};
    EXPECT_EQ(box_frame("Y N", 3), 2) << "a blank is no hotkey: the space key answers nothing";
    box_frame("yn", 2);
    ui_frame_input().keys = {'Y'};
    EXPECT_EQ(box_frame("yn", 2), 0) << "letters count either case";
    box_frame("YN", 0);
    ui_frame_input().keys = {'Y'};
    EXPECT_EQ(box_frame("YN", 0), -1);
    EXPECT_FALSE(ui_element_box(ui_id("dlgbtn", 0)).found);
    EXPECT_TRUE(ui_element_box(ui_id("dlgbox", 0)).found);
}

TEST_F(FrontShell, BoxClickAnswersTheButtonAndTheBoxSitsOverAScrim) {
    box_frame("YN", 2);
    const PortLayoutElementData yes = ui_element_box(ui_id("dlgbtn", 0));
    const PortLayoutElementData no  = ui_element_box(ui_id("dlgbtn", 1));
    const PortLayoutElementData box = ui_element_box(ui_id("dlgbox", 0));
    const PortLayoutElementData scr = ui_element_box(ui_id("dlgscrim", 0));
    ASSERT_TRUE(yes.found && no.found && box.found && scr.found);
    EXPECT_EQ(scr.box.w, 1920);
    EXPECT_EQ(scr.box.h, 1080);
    EXPECT_NEAR(box.box.x + box.box.w / 2, 960, 1);
    EXPECT_GT(no.box.x, yes.box.x + yes.box.w);
    const float nx = no.box.x + no.box.w / 2, ny = no.box.y + no.box.h / 2;
    EXPECT_EQ(box_frame("YN", 2, nx, ny, true, false), -1);
    EXPECT_EQ(box_frame("YN", 2, nx, ny, false, true), 1);
}

// --- the loop ---

void quit_on_pass(size_t pass) {
    fake.passes.resize(pass + 1);
    fake.passes[pass].push_back(msg(plat::kMsgQuit));
}

TEST_F(FrontShell, QuitEndsAfterThePassAndPacesEachPassToThePeriod) {
    quit_on_pass(4);
    EXPECT_EQ(front_frame_loop(1280, 720, 50), kFrontExitQuit);
    EXPECT_FALSE(front_is_open());
    // the quit came during pass 4's begin; the loop ended after pass 5 took it
    EXPECT_EQ(fake.draws, 6);
    ASSERT_EQ(fake.waits.size(), 6u);
    for (uint64_t w : fake.waits) {
        EXPECT_EQ(w, 20'000'000u - fake.frame_cost);
    }
    const std::string log = front_log_text();
    EXPECT_NE(log.find("front: frame 0: begin"), std::string::npos);
    EXPECT_NE(log.find("front: frame 1: 1280x720"), std::string::npos);
    EXPECT_NE(log.find("front: frame 0: presented, "), std::string::npos);
    EXPECT_EQ(log.find("front: frame 2: begin"), std::string::npos) << "only the first two passes log steps";
    EXPECT_NE(log.find("front: 6 frames in "), std::string::npos);
    EXPECT_NE(log.find("; chose 2"), std::string::npos);
    EXPECT_NE(log.find("front: menu shut, notifications open"), std::string::npos);
}

TEST_F(FrontShell, KeysReachTheFrameInputWhileOpenAndRepeatsAreDropped) {
    fake.passes.resize(2);
    fake.passes[0] = {msg(plat::kMsgKeyDown, 'Q', 0), msg(plat::kMsgKeyDown, 'Q', plat::kKeyWasDown),
                      msg(plat::kMsgSysKeyDown, plat::kKeyReturn, plat::kKeyAltContext)};
    fake.passes[1] = {msg(plat::kMsgQuit)};
    static std::vector<std::vector<int32_t>> seen;
    seen.clear();
    set_front_content([] { seen.push_back(ui_frame_input().keys); });
    front_frame_loop(1280, 720, 60);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::vector<int32_t>{'Q'});
    EXPECT_NE(front_log_text().find("front: key Q"), std::string::npos);
}

TEST_F(FrontShell, ExitFadeSwallowsInputAndDeliversThePendingCode) {
    static int32_t             pass = 0;
    static std::vector<size_t> keys_seen;
    pass = 0;
    keys_seen.clear();
    fake.frame_cost = 0;
    for (int i = 0; i < 200; ++i) {
        fake.passes.push_back({msg(plat::kMsgKeyDown, 'K', 0)});
    }
    set_front_content([] {
        keys_seen.push_back(ui_frame_input().keys.size());
        if (pass == 1) {
            front_set_exit(256);
        }
        if (pass == 10) {
            front_set_exit(3);  // a second choice during the fade does not win
        }
        ++pass;
    });
    EXPECT_EQ(front_frame_loop(1280, 720, 60), 256);
    // 1.1 s at 60 passes a second after the pass that chose
    EXPECT_GE(pass, 2 + 66);
    EXPECT_LE(pass, 2 + 67);
    for (size_t i = 2; i < keys_seen.size(); ++i) {
        EXPECT_EQ(keys_seen[i], 0u) << "pass " << i;
    }
}

// A content of two fills: the bar in red at the top, a panel of the screen in blue below it.
void bar_and_panel() {
    PortUiElement bar    = ui_decl("bar", 0);
    bar.layout.width     = ui_fixed(400);
    bar.layout.height    = ui_fixed(40);
    bar.backgroundColour = ui_colour({1, 0, 0, 1});
    ui_open(bar);
    ui_close();
    PortUiElement panel    = ui_decl("panel", 0);
    panel.layout.width     = ui_fixed(400);
    panel.layout.height    = ui_fixed(200);
    panel.backgroundColour = ui_colour({0, 0, 1, 1});
    ui_open(panel);
    ui_close();
}

TEST_F(FrontShell, TheBarLiftsAwayInTheExitFadeAndANewScreenRisesWhileTheBarStays) {
    static int32_t pass = 0;
    pass                = 0;
    fake.frame_cost     = 0;
    for (int i = 0; i < 200; ++i) {
        fake.passes.push_back({});
    }
    // Pass 2 goes to another screen; pass 30 leaves with a code that fades out.
    set_front_content([] {
        bar_and_panel();
        if (pass == 2) {
            front_set_screen(kFrontSkirmish);
        }
        if (pass == 30) {
            front_set_exit(256);
        }
        ++pass;
    });
    EXPECT_EQ(front_frame_loop(1280, 720, 60), 256);
    ASSERT_GT(fake.looks.size(), 50u);
    const float scale = 720.0f / 1080.0f;
    // Before the switch both stand where they are laid out.
    const Fake::Looks rest = fake.looks[1];
    EXPECT_EQ(rest.red_alpha, 1);
    EXPECT_EQ(rest.blue_alpha, 1);
    // The new screen's first frame (the pass that went there): the panel not yet seen and 10 points low,
    // the bar untouched.
    const Fake::Looks first = fake.looks[2];
    EXPECT_EQ(first.red_alpha, 1);
    EXPECT_EQ(first.red_y, rest.red_y);
    EXPECT_NEAR(first.blue_alpha, 0, 1e-4);
    EXPECT_NEAR(first.blue_y, rest.blue_y + 10 * scale, 1e-3);
    // It rises: brighter and higher each frame until a quarter second has passed, then it stays.
    for (size_t i = 3; i < 2 + 15; ++i) {
        EXPECT_GT(fake.looks[i].blue_alpha, fake.looks[i - 1].blue_alpha) << "frame " << i;
        EXPECT_LT(fake.looks[i].blue_y, fake.looks[i - 1].blue_y) << "frame " << i;
        EXPECT_EQ(fake.looks[i].red_y, rest.red_y) << "frame " << i;
    }
    EXPECT_EQ(fake.looks[25].blue_alpha, 1);
    EXPECT_EQ(fake.looks[25].blue_y, rest.blue_y);
    // The exit fade: after a quarter second both are gone, the bar lifted by 30 points on the way.
    const Fake::Looks mid = fake.looks[30 + 8];
    EXPECT_LT(mid.red_alpha, 1);
    EXPECT_GT(mid.red_alpha, 0);
    EXPECT_NEAR(mid.blue_alpha, mid.red_alpha, 1e-4) << "the bar fades with the screen";
    const float p = 1 - mid.red_alpha;
    EXPECT_NEAR(mid.red_y, rest.red_y - 30 * scale * p, 1e-3);
    EXPECT_EQ(mid.blue_y, rest.blue_y) << "only the bar moves";
    EXPECT_NEAR(fake.looks[30 + 20].red_alpha, 0, 1e-4);
}

TEST_F(FrontShell, CodesWithoutTheFadeEndAtThePassEnd) {
    static int32_t pass = 0;
    pass                = 0;
    set_front_content([] {
        if (++pass == 3) {
            front_set_exit(3);
        }
    });
    EXPECT_EQ(front_frame_loop(1280, 720, 60), 3);
    EXPECT_EQ(pass, 3);
    for (int32_t code : {16, 19, 21, 256, 257}) {
        EXPECT_TRUE(front_exit_fades(code)) << code;
    }
    for (int32_t code : {2, 3, 18, 65520, -1}) {
        EXPECT_FALSE(front_exit_fades(code)) << code;
    }
}

TEST_F(FrontShell, StateChangedUnderTheLoopEndsItAtOnce) {
    fake.change_state_at_draw = 3;
    EXPECT_EQ(front_frame_loop(1280, 720, 60), kFrontExitStateChanged);
    EXPECT_EQ(fake.draws, 3);
}

TEST_F(FrontShell, TenRefusalsBeforeAnyFrameGiveTheClassicMenus) {
    // The log gives the presenter's own reason, here that none runs.
    ASSERT_FALSE(gpu_presenter_running());
    fake.begins = false;
    EXPECT_EQ(front_frame_loop(1280, 720, 60), kFrontExitClassic);
    EXPECT_EQ(fake.begin_calls, 10);
    EXPECT_EQ(fake.draws, 0);
    ASSERT_EQ(fake.waits.size(), 9u);
    for (uint64_t w : fake.waits) {
        EXPECT_EQ(w, 5'000'000u);
    }
    EXPECT_NE(front_log_text().find("front: cannot draw (no GPU device); 1.17's menu runs"),
              std::string::npos);
    EXPECT_FALSE(front_menus_enabled()) << "off for the rest of the run";
}

TEST_F(FrontShell, RefusalsAfterAFrameWasDrawnOnlySkipThePass) {
    static int32_t pass = 0;
    pass                = 0;
    set_front_content([] {
        if (++pass == 1) {
            fake.begins = false;
        }
    });
    // twenty refusals later the presenter draws again and the window closes
    fake.passes.resize(25);
    fake.passes[22].push_back(msg(plat::kMsgQuit));
    static int32_t refusals = 0;
    refusals                = 0;
    PortFrontMachine m      = kFakeMachine;
    m.begin_frame           = [](int32_t w, int32_t h, int32_t* dw, int32_t* dh) {
        if (!fake.begins && ++refusals > 20) {
            fake.begins = true;
        }
        return fake_begin(w, h, dw, dh);
    };
    set_front_machine(&m);
    EXPECT_EQ(front_frame_loop(1280, 720, 60), kFrontExitQuit);
    EXPECT_EQ(front_log_text().find("cannot draw"), std::string::npos);
    set_front_machine(&kFakeMachine);
}

// Letters typed while the presenter refuses frames wait for the next drawn frame: a focused field gets
// every one of them, in order, and a Backspace among them takes back the letter before it there.
TEST_F(FrontShell, TextTypedWhileThePresenterRefusesReachesTheNextFrame) {
    static std::string text;
    text.clear();
    set_front_content([] {
        PortUiElement field = ui_decl("typedfield", 0);
        ui_text_field(field, text, 64, "", true);
    });
    fake.passes.resize(8);
    fake.passes[0].push_back(msg(plat::kMsgChar, 'a'));
    fake.passes[1].push_back(msg(plat::kMsgChar, 'b'));
    fake.passes[2].push_back(msg(plat::kMsgChar, 'c'));
    fake.passes[2].push_back(msg(plat::kMsgChar, 'x'));
    fake.passes[2].push_back(msg(plat::kMsgKeyDown, plat::kKeyBack));
    fake.passes[3].push_back(msg(plat::kMsgChar, 'd'));
    fake.passes[6].push_back(msg(plat::kMsgQuit));
    // The second to the fourth frames are refused.
    PortFrontMachine m = kFakeMachine;
    m.begin_frame      = [](int32_t w, int32_t h, int32_t* dw, int32_t* dh) {
        fake.begins = fake.begin_calls < 1 || fake.begin_calls > 3;
        return fake_begin(w, h, dw, dh);
    };
    set_front_machine(&m);
    EXPECT_EQ(front_frame_loop(1280, 720, 60), kFrontExitQuit);
    set_front_machine(&kFakeMachine);
    EXPECT_EQ(text, "abcd");
}

TEST_F(FrontShell, SnapshotOnTheNamedScreenAfterItsTimeThenExit) {
    struct Case {
        const char* screen;
        const char* at;
        bool        taken;
    };
    const Case cases[] = {{nullptr, "0.5", true},
                          {"home", "1", true},
                          {"skirmish", "0.5", false},
                          {nullptr, "nan", true},
                          {nullptr, "-3", true}};
    for (const Case& c : cases) {
        front_shell_reset();
        set_front_machine(&kFakeMachine);
        fake = Fake{};
        setenv("VANTRELL_FRONT_SNAP", "/tmp/never-written.png", 1);
        setenv("VANTRELL_FRONT_EXIT", "1", 1);
        setenv("VANTRELL_FRONT_SNAP_AT", c.at, 1);
        if (c.screen != nullptr) {
            setenv("VANTRELL_FRONT_SNAP_SCREEN", c.screen, 1);
        } else {
            unsetenv("VANTRELL_FRONT_SNAP_SCREEN");
        }
        // a screen never shown gives no snapshot: the window's close ends that run
        quit_on_pass(400);
        const int32_t code = front_frame_loop(1280, 720, 60);
        EXPECT_EQ(code, kFrontExitQuit);
        EXPECT_EQ(fake.snapshots.size(), c.taken ? 1u : 0u) << c.at;
        if (c.taken) {
            const double at    = std::strtod(c.at, nullptr);
            const double after = std::isnan(at) || at < 0 ? 2.0 : at;
            // the snapshot pass is the first at or after its time; exit comes right after it
            EXPECT_NEAR(fake.draws / 60.0, after, 2.5 / 60) << c.at;
        } else {
            EXPECT_EQ(fake.draws, 402) << "ended by the close queued at pass 400";
        }
    }
}

TEST_F(FrontShell, FrontMainAnswersClassicWhenSwitchedOffWithoutTouchingTheWindow) {
    settings_.store().set_number("vantrell", "menus", 0);
    setenv("VANTRELL_FRONT", "", 1);  // empty: the setting decides
    front_shell_reset();
    set_front_machine(&kFakeMachine);
    int expansion = 9;
    EXPECT_EQ(front_main(&expansion), kFrontExitClassic);
    EXPECT_EQ(expansion, 0);
    EXPECT_EQ(fake.begin_calls, 0);
    EXPECT_EQ(front_log_text().find("front: window"), std::string::npos);
}

}  // namespace
