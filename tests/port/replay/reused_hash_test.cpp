// A game hashed every frame through what each hash keeps for the next (the players' words and lanes, the
// computer players' parts and their digests, the map's grids' block digests, the tables' written bounds)
// against the same game hashed every frame from every word made afresh. A part that stood while one of
// its writers changed it, a block whose writer left no mark, or a bound that a write passed below gives
// another record on some frame, and the first such frame and its domains are named.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "port/data/port_moddata.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// The switch put back as the test found it, whatever fails on the way.
class ReuseSwitch {
public:
    explicit ReuseSwitch(bool reuse) : was_(set_state_hash_reuse(reuse)) {}
    ~ReuseSwitch() { set_state_hash_reuse(was_); }
    ReuseSwitch(const ReuseSwitch&)            = delete;
    ReuseSwitch& operator=(const ReuseSwitch&) = delete;

private:
    bool was_;
};

struct HashedGame {
    const char* name;
    const char* map;
    const char* mod;  // "" for none
    int         melee_computers;
    uint32_t    seed;
    uint32_t    frames;
};

class ReusedStateHash : public test_support::ModGameStage {
protected:
    // Every frame's record of the game, hashed with or without what the last hash kept.
    std::vector<PortStateHash> play(const HashedGame& game, bool reuse) {
        const ReuseSwitch          hold(reuse);
        std::vector<PortStateHash> records;
        DemoGameOptions            options;
        options.map             = plat::classic_to_native(install_ + "/" + game.map);
        options.watcher         = game.melee_computers == 0;
        options.melee_computers = game.melee_computers;
        options.seed            = game.seed;
        options.frame_cap       = game.frames;
        options.after_frame     = [&records](uint32_t) {
            PortStateHash record;
            hash_game_state(&record);
            records.push_back(record);
        };
        const DemoGameResult result = play_demo_game(options);
        EXPECT_TRUE(result.ready) << result.error;
        EXPECT_EQ(records.size(), game.frames);
        return records;
    }
};

TEST_F(ReusedStateHash, EveryFrameHashesAsMadeAfreshInTheDemoAModGameAndSixtyFourComputers) {
    const HashedGame games[] = {
        {"the demo", fixture::kDemoMapName, "", 0, 3, 2500},
        {"the demo mod", fixture::kDemoMapName, "demo-mod", 0, 3, 1200},
        {"64 computers", fixture::kSixtyFourMapName, "", 63, 5, 300},
    };
    for (const HashedGame& game : games) {
        SCOPED_TRACE(game.name);
        mods_.use(game.mod);
        load_mod_data();
        if (*game.mod != '\0') {
            ASSERT_EQ(active_mod_id(), game.mod) << mod_error_text();
        }
        // Afresh first: the reused game then starts from what a game of the same map left kept.
        const std::vector<PortStateHash> afresh = play(game, false);
        const std::vector<PortStateHash> reused = play(game, true);
        ASSERT_EQ(afresh.size(), reused.size());
        size_t             mismatches  = 0;
        size_t             first_wrong = 0;
        uint32_t           first_bits  = 0;
        std::set<uint64_t> ai_hashes;
        std::set<uint64_t> player_hashes;
        for (size_t f = 0; f < afresh.size(); ++f) {
            const uint32_t bits = state_hash_difference(afresh[f], reused[f]);
            if (bits != 0 && mismatches++ == 0) {
                first_wrong = f;
                first_bits  = bits;
            }
            ai_hashes.insert(reused[f].domains[kDomainAi]);
            player_hashes.insert(reused[f].domains[kDomainPlayers]);
        }
        EXPECT_EQ(mismatches, 0u) << "first at frame " << afresh[first_wrong].frame << ", domains 0x"
                                  << std::hex << first_bits;
        // The kept parts were put to work: the computers' and the players' state changed under them.
        EXPECT_GT(ai_hashes.size(), afresh.size() / 20);
        EXPECT_GT(player_hashes.size(), 10u);
    }
    mods_.use("");
    load_mod_data();
}

}  // namespace
