// The seed of a new game: a tool's fixed seed, the "--seed" option in its three bases, else the default.
#include <gtest/gtest.h>

#include "engine/game/game_seed.h"
#include "tests/support/child_process.h"

namespace {

TEST(GameSeed, TheFixedSeedThenTheOptionThenTheDefault) {
    // A fixed seed stays for the life of the process, so the checks run in a fresh copy.
    test_support::run_in_child([] {
        struct Case {
            const char* option;
            uint32_t    seed;
        };
        for (const Case c :
             {Case{"", 777}, Case{nullptr, 777}, Case{"1234", 1234}, Case{"0x10", 16}, Case{"0X1f", 31},
              Case{"010", 8}, Case{"0", 0}, Case{"4294967295", 4294967295u}}) {
            EXPECT_EQ(choose_game_seed_for(c.option, 777), c.seed)
                << (c.option != nullptr ? c.option : "null");
        }
        observe_set_seed(1234);
        EXPECT_EQ(choose_game_seed_for("0x10", 777), 1234u) << "a tool's seed wins over the option";
        EXPECT_EQ(choose_game_seed_for("", 777), 1234u);
        observe_set_seed(5);
        EXPECT_EQ(choose_game_seed_for("", 99), 5u) << "the last fixed seed holds";
    });
}

}  // namespace
