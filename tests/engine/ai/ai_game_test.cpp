// Two computer players in a whole game set up by start_game: each runs a script of its own that founds a
// town, lists its army as the attack force and launches it at the other, and the two fight until one side
// has no unit left. The frame digests, with the computer players' saved state (records and heaps, towns,
// captains and soldiers) folded in, are the same in a fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/CUnit.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/memory_file.h"
#include "tests/support/rules_kept.h"
#include "tools/fixture/fixture_aiscript.h"

namespace {

using fight_game::army_script;
using fight_game::still_clock;

// Long enough for the launch and the whole fight; the game stops at the first frame after a side is gone.
constexpr int kMostFrames = 2400;

// The computer players' saved state as bytes, in the order of their saved chunk.
uint64_t ai_state_digest(uint64_t h) {
    test_support::File file(std::tmpfile());
    EXPECT_EQ(save_ai_players(file.get()), 1);
    EXPECT_EQ(save_towns(file.get()), 1);
    EXPECT_EQ(save_captains(file.get()), 1);
    const std::vector<uint8_t> bytes = test_support::file_bytes(file.get());
    return test_support::fnv_bytes(h, bytes.data(), bytes.size());
}

int live_units_of(int player) {
    int n = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        n += u->owner == player && !unit_is_dead(u) ? 1 : 0;
    }
    return n;
}

struct Outcome {
    std::vector<uint64_t> digests;
    int                   winner = -1;
    int                   frames = 0;
    int                   towns[2]{};
    bool                  staged[2]{};
};

class AiGame : public fight_game::FightGame {
protected:
    Outcome play() {
        Outcome out;
        choose_map();
        player_slots[0].type = player_slots[1].type = kSlotComputerGame;
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        EXPECT_EQ(ready, 1);
        if (ready != 1) {
            end_game(ready);
            return out;
        }
        // The game's own script files hold no script; these players run ours.
        script_ = fixture::assemble_ai_script(army_script(), false);
        EXPECT_EQ(script_.error, "");
        EXPECT_TRUE(set_ai_script_file(kAiScriptFileClassic, script_.bytes.data(),
                                       static_cast<uint32_t>(script_.bytes.size())));
        const int32_t west[4] = {590, 390, 640, 470};
        const int32_t east[4] = {690, 400, 740, 480};
        start_ai_script(ai_script_id("Fgt1"), 0, west);
        start_ai_script(ai_script_id("Fgt1"), 1, east);
        set_game_clock(&still_clock);
        game_running       = true;
        periodic_countdown = 1;
        for (int f = 0; f < kMostFrames && out.winner < 0; ++f) {
            EXPECT_EQ(run_headless_frames(1), 1);
            out.digests.push_back(ai_state_digest(test_support::frame_digest()));
            for (int p = 0; p < 2; ++p) {
                // Staging an attack lets the player lend its detectors to the army.
                out.staged[p] = out.staged[p] || (ai_player(p)->flags & kAiLendDetector) != 0;
            }
            const int west_left = live_units_of(0);
            const int east_left = live_units_of(1);
            if (west_left == 0 || east_left == 0) {
                out.winner = west_left > 0 ? 0 : east_left > 0 ? 1 : 2;
            }
            out.frames = f + 1;
        }
        for (int p = 0; p < 2; ++p) {
            out.towns[p] = town_count(p);
        }
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(ready);
        return out;
    }

    // The classic game the scripts were written for; its frame digests fold in the classic tables, where
    // the program's own rules' wider tables would be walked whole every frame.
    test_support::ClassicGames classic_;
    fixture::AssembledAiScript script_;
};

TEST_F(AiGame, TwoComputerPlayersFightUntilOneIsLeftAlikeInAFreshProcess) {
    const Outcome first = play();
    ASSERT_FALSE(first.digests.empty());
    EXPECT_GE(first.winner, 0) << "no side was left alone within " << kMostFrames << " frames";
    EXPECT_NE(first.winner, 2) << "both sides fell in one frame";
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(first.towns[p], 1) << "each script founded its town";
        EXPECT_TRUE(first.staged[p]) << "each player staged its attack";
    }

    const auto fresh = test_support::digests_in_fresh_process([this] { return play().digests; });
    if (!fresh) {
        return;
    }
    test_support::expect_same_digests(first.digests, *fresh, "the game in a fresh process");
}

}  // namespace
