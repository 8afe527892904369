// The player digest: a slot's resources and counters word by word, and one word that hashes everything it
// owns and knows, so that two copies of a game agree on it exactly when their unit counts, techs and
// upgrades of the slot agree. Read here directly and through the observation table tools load.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/TechState.h"
#include "port/replay/port_player_digest.h"
#include "port/start/port_observe.h"
#include "port/svc/svc_modes.h"

namespace {

// The empty slot's hash word: 1,017 steps with the value 0.
constexpr uint32_t kEmptySlotWord = 0x5E13E8D5;

// Keeps the tables the digest reads and puts them back, so that each test starts from all zeros and leaves
// the next one what it found.
template <typename T>
struct Kept {
    T*                   table;
    size_t               size;
    std::vector<uint8_t> copy;
    Kept(T* t, size_t n)
        : table(t), size(n), copy(reinterpret_cast<uint8_t*>(t), reinterpret_cast<uint8_t*>(t) + n) {
        std::memset(table, 0, size);
    }
    ~Kept() { std::memcpy(table, copy.data(), size); }
};
#define KEEP(t)                                        \
    Kept<std::remove_extent_t<decltype(t)>> kept_##t { \
        t, sizeof t                                    \
    }

class PlayerDigest : public ::testing::Test {
protected:
    void SetUp() override {
        types_                   = unit_type_count_value;
        extended_                = extended_players_enabled;
        unit_type_count_value    = kClassicUnitTypes;
        extended_players_enabled = false;
    }
    void TearDown() override {
        unit_type_count_value    = types_;
        extended_players_enabled = extended_;
    }

    static uint32_t word32(int slot) {
        uint32_t out[kPlayerDigestWords];
        get_player_digest(slot, out);
        return out[32];
    }

    KEEP(player_minerals);
    KEEP(player_gas);
    KEEP(player_minerals_total);
    KEEP(player_gas_total);
    KEEP(player_unit_counts);
    KEEP(player_score_rows);
    KEEP(tech_available);
    KEEP(tech_available_ex);
    KEEP(tech_researched);
    KEEP(tech_researched_ex);
    KEEP(upgrade_level);
    KEEP(upgrade_level_ex);
    KEEP(upgrade_max);
    KEEP(upgrade_max_ex);
    int32_t types_    = 0;
    bool    extended_ = false;
};

TEST_F(PlayerDigest, AnEmptySlotHashesToItsKnownWordAndSlotsOutsideTheGameGiveZeros) {
    uint32_t out[kPlayerDigestWords];
    get_player_digest(3, out);
    for (int w = 0; w < 32; ++w) {
        EXPECT_EQ(out[w], 0u) << "word " << w;
    }
    EXPECT_EQ(out[32], kEmptySlotWord);
    for (const int slot : {-1, 12, 65}) {
        std::memset(out, 0xAA, sizeof out);
        get_player_digest(slot, out);
        for (int w = 0; w < kPlayerDigestWords; ++w) {
            EXPECT_EQ(out[w], 0u) << "slot " << slot << " word " << w;
        }
    }
    // With extended players on, slot 12 is a slot of the game and 65 is the first outside it.
    extended_players_enabled = true;
    EXPECT_NE(word32(12), 0u);
    std::memset(out, 0xAA, sizeof out);
    get_player_digest(65, out);
    EXPECT_EQ(out[32], 0u);
}

TEST_F(PlayerDigest, EachCounterHasItsWordAndEveryOwnedThingChangesTheHashWord) {
    player_minerals[3]       = 500;
    player_gas[3]            = 70;
    player_minerals_total[3] = 900;
    player_gas_total[3]      = 120;
    player_score_rows[0][3]  = 11;
    player_score_rows[27][3] = 9;
    uint32_t out[kPlayerDigestWords];
    get_player_digest(3, out);
    EXPECT_EQ(out[0], 500u);
    EXPECT_EQ(out[1], 70u);
    EXPECT_EQ(out[2], 900u);
    EXPECT_EQ(out[3], 120u);
    EXPECT_EQ(out[4], 11u);
    EXPECT_EQ(out[31], 9u);
    EXPECT_EQ(out[32], kEmptySlotWord) << "resources and counters are not what the slot owns";

    // One change at a time, each put back: every one gives its own word, and the slot beside is untouched.
    struct Change {
        const char* what;
        uint8_t*    byte;
    } changes[] = {
        {"a unit of type 5", reinterpret_cast<uint8_t*>(&player_unit_counts[5][3])},
        {"a unit of the last classic type in the fourth table",
         reinterpret_cast<uint8_t*>(&player_unit_counts[4 * kClassicUnitTypes - 1][3])},
        {"a tech researched", &tech_researched[3][2]},
        {"a tech available", &tech_available[3][2]},
        {"an upgrade level", &upgrade_level[3][7]},
        {"an upgrade maximum", &upgrade_max[3][7]},
    };
    std::vector<uint32_t> words = {kEmptySlotWord};
    for (const Change& c : changes) {
        *c.byte          = 1;
        const uint32_t w = word32(3);
        for (const uint32_t seen : words) {
            EXPECT_NE(w, seen) << c.what;
        }
        words.push_back(w);
        EXPECT_EQ(word32(4), kEmptySlotWord) << c.what;
        *c.byte = 0;
        EXPECT_EQ(word32(3), kEmptySlotWord) << c.what << " put back";
    }
    // Mod unit types take their steps even when the slot owns none of them.
    unit_type_count_value = kFirstModUnitType + 2;
    EXPECT_NE(word32(3), kEmptySlotWord);
}

TEST_F(PlayerDigest, TheObservationTableGivesTheDigestAndItsHashWord) {
    player_minerals[2]       = 42;
    player_unit_counts[9][2] = 3;
    uint32_t direct[kPlayerDigestWords];
    get_player_digest(2, direct);
    uint32_t       observed[kPlayerDigestWords];
    const uint32_t last = qm_observe()->player_digest(2, observed);
    EXPECT_EQ(std::memcmp(direct, observed, sizeof direct), 0);
    EXPECT_EQ(last, direct[32]);
    EXPECT_EQ(observed[0], 42u);
}

}  // namespace
