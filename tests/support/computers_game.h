// The computer players' games of the state hash tests: their domain hashed as the game's hash reads it and as
// made whole, and the demo install written and opened for whole games of computers on its maps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace test_support {

// ai_domain_kept: the computer players' domain hashed as the game's hash reads it, through what its last
// read kept.
inline uint64_t ai_domain_kept() {
    StateHasher hasher;
    hasher.seed = state_domain_seed(kDomainAi);
    hash_ai_domain(&hasher);
    return hasher_finish(&hasher);
}

// ai_domain_whole: the same domain made from each part's words made whole, each block digested afresh: what
// the hash must be whatever its last read kept and whichever records it passed over unmade.
inline uint64_t ai_domain_whole() {
    StateHasher expected;
    expected.seed = state_domain_seed(kDomainAi);
    std::vector<uint64_t> words;
    for (int32_t step = 0; step < ai_domain_step_count(); ++step) {
        ai_domain_step_words(step, &words, nullptr);
        hasher_feed(&expected, words.size());
        for (size_t at = 0; at < words.size(); at += kAiStepBlockWords) {
            StateHasher digest;
            digest.seed = state_domain_seed(kDomainAi) ^ (static_cast<uint64_t>(step + 1) << 40) ^
                          (at / kAiStepBlockWords);
            hasher_feed_words(&digest, std::min(kAiStepBlockWords, words.size() - at), words.data() + at);
            hasher_feed(&expected, hasher_finish(&digest));
        }
    }
    return hasher_finish(&expected);
}

// One whole game of a table: its map under the install, whether the local player only watches, the melee
// computers beside the map's own, the seed and how many frames it plays.
struct ComputersGame {
    const char* name;
    const char* map;
    bool        watcher;
    int         melee_computers;
    uint32_t    seed;
    uint32_t    frames;
};

// The demo install written into the test's own folder and opened; options() sets a game of the table up.
class ComputersGameStage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    DemoGameOptions options(const ComputersGame& game) const {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + game.map);
        options.watcher         = game.watcher;
        options.melee_computers = game.melee_computers;
        options.seed            = game.seed;
        options.frame_cap       = game.frames;
        return options;
    }

    TestDataFolder     data_;
    TempFolder         tmp_;
    std::string        install_ = tmp_ / "install";
    DemoInstallSession session_;
};

}  // namespace test_support
