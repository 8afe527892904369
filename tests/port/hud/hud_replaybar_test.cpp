// The replay bar's position control on a synthetic hit list over a fake replay, in a game whose replay plays:
// the keys' steps at the replay's speed and their conditions, the point along each direction of the bar, and
// the drag from press to release with its one "replay.seek" event.
#include "port/hud/port_hud_replaybar.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_vocab.h"

namespace {

struct Replay {
    bool                 possible = true;
    uint32_t             position = 0;
    uint32_t             frames   = 24000;
    int                  speed    = 6;
    bool                 chat     = false;
    bool                 menu     = false;
    std::vector<int64_t> seeks;
};
Replay* replay = nullptr;

PortHudReplayCalls fake_replay() {
    PortHudReplayCalls c;
    c.seek_possible = [] { return replay->possible; };
    c.position      = [] { return replay->position; };
    c.seek          = [](int64_t frame) {
        // As the replays do: an accepted seek is noted to the HUD.
        replay->seeks.push_back(frame);
        if (replay->possible) {
            note_seek_taken();
        }
        return replay->possible;
    };
    c.frame_count    = [] { return replay->frames; };
    c.game_speed     = [] { return replay->speed; };
    c.chat_open      = [] { return replay->chat; };
    c.menu_over_game = [] { return replay->menu; };
    return c;
}

PortHudHit bar(double x, double y, double w, double h, int direction) {
    static const int layer = 0;
    PortHudHit       hit;
    hit.e         = x;
    hit.f         = y;
    hit.ie        = -x;
    hit.iff       = -y;
    hit.width     = w;
    hit.height    = h;
    hit.action    = kHudActionReplaySeek;
    hit.direction = direction;
    hit.layer     = &layer;
    return hit;
}

bool send(int type, int x, int y) {
    DialogEvent event{};
    event.type = static_cast<uint16_t>(type);
    event.x    = static_cast<int16_t>(x);
    event.y    = static_cast<int16_t>(y);
    return hud_handle_input(&event);
}

class HudReplayBar : public testing::Test {
protected:
    void SetUp() override {
        saved_input_         = hud_input_calls();
        saved_replay_        = hud_replay_calls();
        replay               = &replay_;
        hud_replay_calls()   = fake_replay();
        PortHudInputCalls& c = hud_input_calls();
        c.drawn              = [] { return drawn; };
        c.screen_size        = [](int* w, int* h) {
            *w = 1920;
            *h = 1080;
        };
        c.captured = [](int) -> DialogControl* { return nullptr; };
        c.show_tip = [](const PortHudTipContent*, const PortHudRect*, int) { return true; };
        c.snapshot = [](PortHudSnapshot* out) { *out = PortHudSnapshot(); };
        drawn      = true;
        // The HUD notes a seek as an event of a game whose replay plays.
        kept_state_    = program_state;
        kept_replay_   = replay_playing;
        program_state  = 3;
        replay_playing = true;
        count_events_from_now();
    }
    void TearDown() override {
        set_replay_seeking(false);
        program_state  = kept_state_;
        replay_playing = kept_replay_;
        drawn          = false;
        reset_hud_input();
        clear_hud_hits();
        hud_input_calls()  = saved_input_;
        hud_replay_calls() = saved_replay_;
        replay             = nullptr;
    }
    void count_events_from_now() { events_from_ = hud_event_counter(); }
    // The "replay.seek" events the HUD recorded since the count began; the bar records no other kind.
    int seek_events() const { return static_cast<int>(hud_event_counter() - events_from_); }

    static inline bool drawn        = false;
    int16_t            kept_state_  = 0;
    bool               kept_replay_ = false;
    uint32_t           events_from_ = 0;
    Replay             replay_;
    PortHudInputCalls  saved_input_;
    PortHudReplayCalls saved_replay_;
};

TEST_F(HudReplayBar, TheKeysMoveByTenSecondsAMinuteOrToAnEndWhileTheMouseRestsOnTheBar) {
    set_hud_hits({bar(100, 1000, 1000, 20, 0)}, 1920);
    EXPECT_FALSE(layer_hudseek_active());
    EXPECT_FALSE(layer_hudseek_key(0x27, true)) << "off the bar the keys are the game's";
    EXPECT_FALSE(send(kEventMouseMove, 200, 1005));
    ASSERT_TRUE(layer_hudseek_active()) << "resting on the bar";
    struct Case {
        const char* what;
        uint32_t    key;
        int         speed;
        uint32_t    position;
        int64_t     target;  // -1: no seek
        bool        taken;
    };
    const Case cases[] = {
        {"Right at 42 ms moves 238.095 frames", 0x27, 6, 1000, 1238, true},
        {"Up as Right", 0x26, 6, 0, 238, true},
        {"Left back ten seconds at 167 ms", 0x25, 0, 1000, 940, true},
        {"Down as Left, never below 0", 0x28, 6, 100, 0, true},
        {"Page Up a minute", 0x21, 6, 0, 1428, true},
        {"Page Down at 1,000 gives 0", 0x22, 6, 1000, 0, true},
        {"End asks for the frame count", 0x23, 6, 5, 24000, true},
        {"Home", 0x24, 6, 5000, 0, true},
        {"a speed outside the table is 42 ms", 0x27, 9, 0, 238, true},
        {"other keys are not taken", 0x41, 6, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replay_.seeks.clear();
        count_events_from_now();
        replay_.speed    = c.speed;
        replay_.position = c.position;
        EXPECT_EQ(layer_hudseek_key(c.key, true), c.taken);
        EXPECT_EQ(replay_.seeks, c.target >= 0 ? std::vector<int64_t>{c.target} : std::vector<int64_t>{});
        EXPECT_EQ(seek_events(), c.target >= 0 ? 1 : 0) << "one replay.seek for a seek started";
    }
    const struct {
        const char* what;
        bool Replay::*flag;
        bool          value;
        bool          taken;
    } blocks[] = {{"the chat box open blocks Left", &Replay::chat, true, false},
                  {"a menu over the game blocks it", &Replay::menu, true, false},
                  {"no seek possible", &Replay::possible, false, false}};
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.what);
        Replay kept     = replay_;
        replay_.*b.flag = b.value;
        replay_.seeks.clear();
        EXPECT_EQ(layer_hudseek_key(0x25, true), b.taken);
        EXPECT_TRUE(replay_.seeks.empty());
        replay_ = kept;
    }
    EXPECT_FALSE(layer_hudseek_key(0x25, false)) << "a key-up is never taken";
    // A refused seek still takes the key.
    replay_.seeks.clear();
    hud_replay_calls().seek = [](int64_t frame) {
        replay->seeks.push_back(frame);
        return false;
    };
    count_events_from_now();
    EXPECT_TRUE(layer_hudseek_key(0x27, true));
    EXPECT_EQ(seek_events(), 0);
    EXPECT_FALSE(send(kEventMouseMove, 200, 500));
    EXPECT_FALSE(layer_hudseek_active()) << "the mouse left the bar";
}

TEST_F(HudReplayBar, APointAlongTheBarSeeksItsShareOfTheReplay) {
    replay_.frames = 1000;
    const struct {
        const char* what;
        int         direction;
        double      x, y;
        int64_t     frame;
    } cases[] = {
        {"left to right: a quarter", 0, 100, 5, 250},
        {"the very right end: the frame count", 0, 400, 5, 1000},
        {"the left edge: 0", 0, 0, 5, 0},
        {"past the end: clamped", 0, 900, 5, 1000},
        {"right to left", 1, 100, 5, 750},
        {"top down", 2, 5, 100, 250},
        {"bottom up, a quarter up from the bottom", 3, 5, 300, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        replay_.seeks.clear();
        EXPECT_TRUE(seek_replay_at(bar(0, 0, 400, 400, c.direction), c.x, c.y));
        EXPECT_EQ(replay_.seeks, std::vector<int64_t>{c.frame});
    }
    // A box of no size divides by 1, never by 0.
    replay_.seeks.clear();
    seek_replay_at(bar(0, 0, 0, 0, 0), 0.5, 0);
    EXPECT_EQ(replay_.seeks, std::vector<int64_t>{500});
}

TEST_F(HudReplayBar, ADragSeeksFromPressToReleaseWithOneEvent) {
    replay_.frames = 1000;
    set_hud_hits({bar(100, 1000, 1000, 20, 0)}, 1920);
    ASSERT_TRUE(send(kEventLeftDown, 349, 1005));
    EXPECT_TRUE(replay_seeking());
    EXPECT_TRUE(layer_hudseek_active());
    note_seek_running(false);
    EXPECT_TRUE(replay_seeking()) << "a forward run's end leaves the drag's flag on";
    EXPECT_TRUE(send(kEventMouseMove, 599, 600)) << "moves anywhere go to the drag";
    EXPECT_TRUE(send(kEventMouseMove, 1900, 600));
    EXPECT_TRUE(send(kEventLeftUp, 1900, 600));
    EXPECT_EQ(replay_.seeks, (std::vector<int64_t>{250, 500, 1000, 1000}));
    EXPECT_FALSE(replay_seeking());
    EXPECT_EQ(seek_events(), 1) << "one replay.seek per drag, however many seeks it made";

    // A right click ends a drag without seeking.
    replay_.seeks.clear();
    ASSERT_TRUE(send(kEventLeftDown, 349, 1005));
    EXPECT_TRUE(send(kEventRightDown, 600, 1005));
    EXPECT_EQ(replay_.seeks, std::vector<int64_t>{250});
    EXPECT_EQ(seek_events(), 2);
    EXPECT_FALSE(send(kEventRightUp, 600, 500)) << "the drag is over";

    // The HUD stops being drawn during a drag: drag and flag cleared, no event.
    ASSERT_TRUE(send(kEventLeftDown, 349, 1005));
    drawn = false;
    EXPECT_FALSE(send(kEventMouseMove, 600, 1005));
    EXPECT_FALSE(replay_seeking());
    EXPECT_FALSE(layer_hudseek_active());
    EXPECT_EQ(seek_events(), 2);
}

}  // namespace
