// The two counts of actions on the command stream: every player's log, from which the APM of each player
// comes, and the local player's overlay ring; which opcodes each counts, the APM's window and scaling, and
// the trim after a replay moved back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/net/CommandExec.h"
#include "engine/net/GameCommand.h"

namespace {

// Keeps the frame counter and leaves the rings empty for the next test.
class ActionCounts : public ::testing::Test {
protected:
    void SetUp() override {
        kept_         = frame_counter;
        frame_counter = 0;
        clear_player_actions();
    }
    void TearDown() override {
        frame_counter = 0;
        clear_player_actions();
        frame_counter = kept_;
    }
    // The rings emptied by a game that starts at frame 0: its APM counts from there.
    static void start_at_zero() {
        frame_counter = 0;
        clear_player_actions();
    }
    // `n` actions of the slot at `frame`.
    static void act(int slot, uint32_t frame, int n) {
        static constexpr uint8_t kHotkey[3] = {0x13, 0, 1};
        frame_counter                       = frame;
        for (int i = 0; i < n; ++i) {
            count_player_action(slot, kHotkey, 3);
        }
    }
    uint32_t kept_ = 0;
};

// The opcodes that are no action for either count, the two markers only the overlay counts, and the
// large selection's later chunks.
TEST_F(ActionCounts, TheTwoCountsShareOneTableAndDifferOnlyAtTheLatencyAndSpeedMarkers) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t              mask;
    };
    const uint8_t both    = kCountsInPlayerLog | kCountsInOverlay;
    const Case    cases[] = {
           {{0x14, 0, 0}, both},
           {{0x09, 1}, both},
           {{0x04}, both},
           {{0x05}, 0},
           {{0x08}, 0},
           {{0x10}, 0},
           {{0x11}, 0},
           {{0x37}, 0},
           {{0x3C}, 0},
           {{0x4F}, 0},
           {{0x50}, both},
           {{0x5C}, 0},
           {{0x55, 1}, kCountsInOverlay},
           {{0x56, 0}, kCountsInOverlay},
           {{0x57, 0}, both},
           {{0x8C, 1, 0x49}, 0},
           {{0x8C, 1, 0x89}, both},
           {{0x8C}, both},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(action_count_mask(c.bytes.data(), c.bytes.size()), c.mask) << int(c.bytes[0]);
    }
    EXPECT_EQ(action_count_mask(nullptr, 3), 0);
    int differ = 0;
    for (int op = 0; op < 256; ++op) {
        const uint8_t b[1] = {static_cast<uint8_t>(op)};
        const uint8_t m    = action_count_mask(b, 1);
        differ += ((m & kCountsInPlayerLog) != 0) != ((m & kCountsInOverlay) != 0) ? 1 : 0;
    }
    EXPECT_EQ(differ, 2) << "only 0x55 and 0x56";

    // The executor's log leaves the markers out.
    const uint8_t speed[10] = {0x56, 0, 6, 0, 0, 0, 1, 0, 0, 0};
    count_player_action(2, speed, 10);
    EXPECT_EQ(player_action_ring(2)->count, 0u);
}

// The APM: the newest actions inside the last 1429 frames, scaled to a minute over a shorter span since
// the start, nothing below 240 frames, never more than the ring holds.
TEST_F(ActionCounts, ApmCountsTheLastMinuteAndScalesTheFirst) {
    struct Case {
        const char*                           what;
        std::vector<std::pair<uint32_t, int>> actions;  // frame, count
        uint32_t                              at;
        int32_t                               apm;
    };
    const Case cases[] = {
        {"35 at frame 700", {{700, 35}}, 700, 35 * 1429 / 700},
        {"below 240 frames nothing", {{100, 35}}, 239, 0},
        {"at 240 frames, scaled", {{200, 10}}, 240, 59},
        {"1428 frames back counts", {{572, 3}}, 2000, 3},
        {"1429 frames back does not", {{571, 3}}, 2000, 0},
        {"the first older action ends the count", {{100, 4}, {1500, 2}}, 1600, 2},
        {"one minute on the count is plain", {{5000, 20}, {6000, 30}}, 6100, 50},
        {"the ring's 4096 at most", {{3000, 5000}}, 3000, 4096},
        {"an action after the frame asked is none", {{100, 5}, {900, 5}}, 800, 0},
    };
    for (const Case& c : cases) {
        start_at_zero();
        for (const auto& [frame, n] : c.actions) {
            act(7, frame, n);
        }
        EXPECT_EQ(player_apm(7, c.at), c.apm) << c.what;
    }
    // A frame before the counting's start (a game restored later, asked early) counts as a whole minute.
    frame_counter = 1000;
    clear_player_actions();
    act(7, 900, 10);
    EXPECT_EQ(player_apm(7, 950), 10);
    EXPECT_EQ(player_apm(64, 3000), 0) << "no slot above 63";
    EXPECT_EQ(player_apm(-1, 3000), 0);
    EXPECT_EQ(player_apm(6, 3000), 0) << "a player without actions";
}

// A trim drops the actions logged after the current frame; the ring's older slots that newer actions had
// overwritten before the trim never come back as actions of the past.
TEST_F(ActionCounts, ATrimDropsTheFutureAndKeepsOnlyTheEntriesOfThisPass) {
    act(3, 100, 10);
    act(3, 400, 5);
    act(4, 100, 2);
    frame_counter = 250;
    trim_player_actions();
    EXPECT_EQ(player_action_ring(3)->count, 10u);
    EXPECT_EQ(player_action_ring(4)->count, 2u);
    EXPECT_EQ(player_apm(3, 250), 10 * 1429 / 250);

    // 4096 actions at frame 10 and 1000 at 600 fill the ring past its size; a trim to 500 takes the 1000
    // back, and the slots they overwrote hold no action of frame 10 any more: 3096 remain.
    start_at_zero();
    act(5, 10, kActionRingSize);
    act(5, 600, 1000);
    frame_counter = 500;
    trim_player_actions();
    EXPECT_EQ(player_action_ring(5)->held, static_cast<uint32_t>(kActionRingSize - 1000));
    EXPECT_EQ(player_apm(5, 700), (kActionRingSize - 1000) * 1429 / 700)
        << "the frames of 600 the trim took back are no actions of this pass";
    // Played again, they are logged again.
    act(5, 600, 1000);
    EXPECT_EQ(player_apm(5, 700), kActionRingSize * 1429 / 700);
}

}  // namespace
