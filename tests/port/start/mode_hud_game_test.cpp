// The signal mode's HUD in a game of the demo install: its script's banner, timer and counter reach the
// "mode" layer, which draws them over the game view at their anchors with the texts the frame gives; the
// replay of the game draws the very same items at the same frames (its scripts set them again), and the
// items change nothing of the game's state.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/shell/mod_data.h"
#include "platform/files.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_mode_hud.h"
#include "port/front/port_draw_list.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_mode_hud_layer.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/recorded_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// Frames at which the layer is drawn, counted from the first on which it shows (the first signal): one
// before it, a second after it, while the banner fades, after the banner's ten seconds.
const int32_t kLooks[] = {-1, 24, 10 * 24 - 6, 12 * 24};

// What one frame's layer showed: whether it was on, the items' texts as laid out, and the draw items' bytes.
struct Look {
    bool                     active = false;
    std::vector<std::string> texts;
    std::vector<uint8_t>     bytes;
};

Look look_now() {
    Look look;
    look.active = layer_mode_active();
    for (const PortModeHudItem& item : mode_hud_items()) {
        for (const PortModeHudRun& run : layout_hud_item(item, 1, 1).runs) {
            look.texts.push_back(item.id + ": " + run.text);
        }
    }
    ui_draw_begin(1920, 1080);
    if (look.active) {
        layer_mode_draw(1920, 1080, 100, 50, 848, 480);
    }
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    look.bytes.resize(size_t(n) * sizeof(PortDrawItem));
    if (n > 0) {
        std::memcpy(look.bytes.data(), items, look.bytes.size());
    }
    return look;
}

class ModeHudGame : public test_support::ModScriptGameStage {
protected:
    void TearDown() override {
        // What the program's state loop does after every game: the games played here in process leave the
        // signal mode's data and looks loaded otherwise, for the next test's set-up to find.
        put_away_after_game();
        reset_mode_choice();
        clear_mode_hud_items();
        ModScriptGameStage::TearDown();
    }
    // The game to a little past the banner's time; `looks` by the frames of kLooks.
    DemoGameOptions signal_game(std::map<int32_t, Look>* looks) const {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed        = 3;
        options.frame_cap   = fixture::kSignalFirstFrame + 24 + kLooks[3] + 1;
        options.hash_frames = true;
        auto before         = std::make_shared<Look>();
        auto first          = std::make_shared<int64_t>(-1);
        options.after_frame = [looks, before, first](uint32_t frame) {
            Look now = look_now();
            if (*first < 0 && now.active) {
                *first              = frame;
                (*looks)[kLooks[0]] = *before;
            }
            for (int32_t at : kLooks) {
                if (*first >= 0 && at >= 0 && int64_t(frame) == *first + at) {
                    (*looks)[at] = now;
                }
            }
            *before = std::move(now);
        };
        return options;
    }
};

TEST_F(ModeHudGame, TheSignalModesItemsShowAtTheirFramesAndAgainInTheReplay) {
    set_pending_mode({"signal-mode", "", 7});
    std::map<int32_t, Look> game_looks;
    const DemoGameResult    game = play_demo_game(signal_game(&game_looks));
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(game_looks.size(), std::size(kLooks));

    const Look& before = game_looks[kLooks[0]];
    EXPECT_FALSE(before.active);
    EXPECT_TRUE(before.texts.empty());
    EXPECT_TRUE(before.bytes.empty()) << "nothing drawn before the first signal";

    // A second after the first signal: the banner, 29 seconds of burning left, two signals of 31.
    const Look& lit = game_looks[kLooks[1]];
    EXPECT_TRUE(lit.active);
    EXPECT_EQ(lit.texts, (std::vector<std::string>{"lit: SIGNAL FIRE", "lit: The fire in the middle is lit.",
                                                   "burns: BURNS FOR", "burns: 0:29", "signals: SIGNALS",
                                                   "signals: 2 / 31"}));
    EXPECT_FALSE(lit.bytes.empty());
    // As the banner fades its panel is drawn fainter than the others'.
    const Look& fading = game_looks[kLooks[2]];
    ASSERT_GE(fading.bytes.size(), sizeof(PortDrawItem));
    PortDrawItem first{};
    std::memcpy(&first, fading.bytes.data(), sizeof first);
    EXPECT_LT(first.color[3], 0.5f) << "the banner's panel in its last 12 frames";
    EXPECT_GT(first.color[3], 0.0f);
    // Past its ten seconds the banner is no longer drawn, though it stays in the list.
    const Look& after = game_looks[kLooks[3]];
    EXPECT_EQ(after.texts[0], "lit: SIGNAL FIRE");
    EXPECT_EQ(after.texts[3], "burns: 0:18");
    EXPECT_EQ(after.texts[5], "signals: 13 / 31");
    EXPECT_LT(after.bytes.size(), lit.bytes.size());

    // The replay's scripts set the same items at the same frames: the same draw items, byte for byte.
    std::map<int32_t, Look> replay_looks;
    const DemoGameResult    replayed =
        play_demo_replay(test_support::last_replay_path(), true, signal_game(&replay_looks).after_frame);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    ASSERT_EQ(replay_looks.size(), std::size(kLooks));
    for (int32_t at : kLooks) {
        SCOPED_TRACE(at);
        EXPECT_EQ(replay_looks[at].active, game_looks[at].active);
        EXPECT_EQ(replay_looks[at].texts, game_looks[at].texts);
        EXPECT_TRUE(replay_looks[at].bytes == game_looks[at].bytes);
    }
    ASSERT_GE(replayed.hashes.size(), game.hashes.size() - 1);
    EXPECT_TRUE(std::equal(game.hashes.begin(),
                           game.hashes.begin() + std::min(game.hashes.size(), replayed.hashes.size()),
                           replayed.hashes.begin()))
        << "the replay plays the game that drew its items";

    // Drawn or not, the game is the same game.
    reset_mode_choice();
    set_pending_mode({"signal-mode", "", 7});
    DemoGameOptions undrawn    = signal_game(nullptr);
    undrawn.after_frame        = nullptr;
    const DemoGameResult plain = play_demo_game(undrawn);
    ASSERT_TRUE(plain.ready) << plain.error;
    EXPECT_EQ(plain.hashes, game.hashes);
}

}  // namespace
