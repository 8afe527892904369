// The window layer's timers: ids, resets, delivery order and their place behind the queued messages.
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/support/clock_wait.h"

namespace {

// Ids in the order their routine ran. The routine gets no test object, so it reports through this
// global, which SetUp clears.
std::vector<uint64_t> g_fired;

void record(void*, uint32_t message, uint64_t id, uint32_t) {
    EXPECT_EQ(message, plat::kMsgTimer);
    g_fired.push_back(id);
}

// Takes every message the layer hands out now, running the timers' routines.
std::vector<plat::WindowMessage> drain(int most = 16) {
    std::vector<plat::WindowMessage> got;
    plat::WindowMessage              m;
    // The cap is tested before the peek, so no message is taken off and then dropped once it is
    // reached. Without a cap, a timer of period 0, due at every peek, would keep this loop running
    // for good.
    while (most-- > 0 && plat::peek_window_message(&m)) {
        plat::dispatch_window_timer(m);
        got.push_back(m);
    }
    return got;
}

class WindowTimers : public ::testing::Test {
protected:
    void SetUp() override {
        g_fired.clear();
        drain(1000);
    }
    void TearDown() override {
        for (uint64_t id : made) {
            // Each call removes one timer, and a null window matches the id under any window, so
            // the call repeats until none is left. An id the test already removed just ends the
            // loop at once.
            while (plat::remove_window_timer(nullptr, id)) {
            }
        }
    }
    uint64_t set(void* window, uint64_t id, uint32_t period) {
        const uint64_t got = plat::set_window_timer(window, id, period, &record);
        // The id to clean up is the one the timer is held under. With a null window that is the
        // returned id; with a real window it is the id passed in, since id 0 returns 1 but stays
        // 0.
        made.push_back(window == nullptr ? got : id);
        return got;
    }
    std::vector<uint64_t> made;
    // Only its address matters: it serves as a window handle that is not null.
    int                   owner = 0;
};

TEST_F(WindowTimers, IdsOfNullAndRealWindows) {
    const uint64_t a = set(nullptr, 7, 100000);
    const uint64_t b = set(nullptr, 7, 100000);
    EXPECT_NE(a, b) << "a null window takes the layer's own ids";
    EXPECT_NE(a, 7u);
    EXPECT_EQ(set(&owner, 0, 100000), 1u) << "id 0 answers 1";
    EXPECT_TRUE(plat::window_timer_set(&owner, 0));
    EXPECT_FALSE(plat::window_timer_set(&owner, 1)) << "but the timer keeps the id 0";
    EXPECT_EQ(set(&owner, 3, 100000), 3u);
    EXPECT_EQ(set(&owner, 3, 0), 3u) << "the same window and id is reset";
    ASSERT_EQ(drain(3).size(), 3u) << "timer 3 now due at every peek";
    EXPECT_EQ(g_fired, (std::vector<uint64_t>{3, 3, 3}));
    EXPECT_TRUE(plat::remove_window_timer(nullptr, 3)) << "a null window matches any";
    // The second removal finds nothing, which shows that setting id 3 twice left one timer, not
    // two.
    EXPECT_FALSE(plat::remove_window_timer(nullptr, 3));
    EXPECT_FALSE(plat::remove_window_timer(&owner, a)) << "another window's id is not this window's";
}

// A null window's remove takes the first timer of the id: the layer's own ids must never be one a window's
// timer holds, however many the process made before (the net countdown against the music timer's id 3).
TEST_F(WindowTimers, TheLayersIdsNeverTakeAWindowTimersId) {
    const uint64_t first = set(nullptr, 0, 100000);
    EXPECT_GE(first, 0x10000u) << "apart from the small ids windows give";
    ASSERT_TRUE(plat::remove_window_timer(nullptr, first));
    made.clear();
    // Window timers at the small ids and at the next ids of the layer's count.
    const uint64_t held[] = {1, 3, 7, first + 1, first + 2};
    for (uint64_t id : held) {
        set(&owner, id, 100000);
    }
    for (int round = 0; round < 4; ++round) {
        const uint64_t own = set(nullptr, 3, 100000);
        for (uint64_t id : held) {
            EXPECT_NE(own, id) << "round " << round;
        }
        EXPECT_TRUE(plat::remove_window_timer(nullptr, own));
        for (uint64_t id : held) {
            EXPECT_TRUE(plat::window_timer_set(&owner, id)) << "window timer " << id << ", round " << round;
        }
    }
}

TEST_F(WindowTimers, DueTimersComeOnePerPeekInOrderBehindMessages) {
    // Periods long beside the test's own steps, so a slow machine never finds a delivered timer due again
    // before the next peek.
    set(&owner, 1, 300);
    set(&owner, 2, 300);
    set(&owner, 9, 100000);
    test_support::wait_for_clock(plat::tick_count_ms() + 300);
    // Posted after timers 1 and 2 fell due, so an order by time would deliver it last.
    plat::post_window_message({&owner, plat::kMsgPaint, 0, 0});
    plat::WindowMessage m;
    ASSERT_TRUE(plat::peek_window_message(&m));
    EXPECT_EQ(m.message, plat::kMsgPaint) << "a queued message goes before every timer";
    EXPECT_FALSE(plat::dispatch_window_timer(m));
    for (uint64_t want : {1, 2}) {
        ASSERT_TRUE(plat::peek_window_message(&m));
        EXPECT_EQ(m.message, plat::kMsgTimer);
        EXPECT_EQ(m.wparam, want) << "the first due in order first, the other on the next peek";
        EXPECT_EQ(m.window, &owner);
        EXPECT_TRUE(plat::dispatch_window_timer(m));
    }
    EXPECT_EQ(g_fired, (std::vector<uint64_t>{1, 2}));
    EXPECT_FALSE(plat::peek_window_message(&m)) << "due again only a period after delivery";
    test_support::wait_for_clock(plat::tick_count_ms() + 300);
    // Timers 1 and 2 come once each; timer 9, with its 100000 ms period, is still not due.
    EXPECT_EQ(drain().size(), 2u) << "missed periods are not made up";
}

TEST_F(WindowTimers, WaitingEndsWhenTheTimerIsDue) {
    set(&owner, 4, 30);
    const uint64_t      start = plat::tick_count_ms();
    plat::WindowMessage m;
    bool                got = false;
    // A wait may return without a message, so it is tried again, up to ten times.
    for (int i = 0; i < 10 && !got; ++i) {
        got = plat::wait_window_message(&m, 1000);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(m.wparam, 4u);
    // One less than the period, because start is read after the timer is set: set at tick 100 it
    // is due at 130, and a start of 101 leaves 29.
    EXPECT_GE(plat::tick_count_ms() - start, 29u);
    EXPECT_LT(plat::tick_count_ms() - start, 900u) << "the wait is cut to the timer, not the timeout";
}

std::vector<bool> g_focus;

TEST(WindowFocus, FocusEventsReachTheListenerBeforeTheirMessage) {
    // SDL counts starts of a subsystem, and the driver hint counts only at the first, so video
    // already running would keep its own driver.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "another test left video running";
    g_focus.clear();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    plat::set_window_focus_listener([](bool focused) { g_focus.push_back(focused); });
    for (Uint8 event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        SDL_Event e{};
        e.type         = SDL_WINDOWEVENT;
        e.window.event = event;
        // SDL copies the event into its queue, so the local may go out of scope.
        SDL_PushEvent(&e);
    }
    std::vector<uint64_t> activate;
    plat::WindowMessage   m;
    while (plat::peek_window_message(&m)) {
        if (m.message == plat::kMsgActivateApp) {
            activate.push_back(m.wparam);
        }
    }
    plat::set_window_focus_listener(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    EXPECT_EQ(g_focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(activate, (std::vector<uint64_t>{0, 1}));
}

}  // namespace
