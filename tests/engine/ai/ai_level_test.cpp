// The computer difficulty levels: the table's names and letters, level codes, the level words of replays,
// and every scaler over the table of levels.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ai/AiLevel.h"
#include "engine/game/victory.h"
#include "engine/units/CUnit.h"

namespace {

class AiLevels : public ::testing::Test {
protected:
    void        SetUp() override { clear(); }
    void        TearDown() override { clear(); }
    static void clear() {
        reset_ai_seat_rows();
        std::memset(ai_level_words, 0, sizeof ai_level_words);
        std::memset(ai_kept_level_words, 0, sizeof ai_kept_level_words);
        elapsed_game_seconds = 0;
    }
};

TEST_F(AiLevels, NamesAndLettersFollowTheTableAndUnknownLevelsReadAsClassic) {
    EXPECT_STREQ(ai_level_name(0), "Classic AI");
    EXPECT_STREQ(ai_level_name(7), "Elite");
    EXPECT_STREQ(ai_level_name(10), "Cheater: insane");
    EXPECT_STREQ(ai_level_name(11), "Classic AI");
    EXPECT_STREQ(ai_level_name(-3), "Classic AI");
    EXPECT_EQ(ai_level_letter(8), 'v');
    EXPECT_EQ(ai_level_letter(200), 'c');
    for (int level = 0; level < kAiLevelCount; ++level) {
        EXPECT_EQ(ai_level_from_letter(ai_level_letter(level)), level);
    }
    EXPECT_EQ(ai_level_from_letter('R'), 9) << "upper case folds";
    EXPECT_EQ(ai_level_from_letter('x'), -1);
    EXPECT_EQ(ai_level_from_letter('8'), -1);
    EXPECT_EQ(ai_level_from_letter('\0'), -1);
}

TEST_F(AiLevels, TheLevelsTextNamesEachLevelOnceUnlessOnlyClassicIsNamed) {
    struct Case {
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {"c2c7", "Classic AI / Easy / Elite"},
        {"cc", ""},
        {"", ""},
        {"x,9", ""},
        {"V, v i", "Cheater: vision / Cheater: insane"},
        {"3c", "Medium / Classic AI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ai_levels_text(c.code), c.text) << c.code;
    }
}

TEST_F(AiLevels, ALevelCodeSetsTheRowsInOrderSkippingCommasAndBlanks) {
    set_ai_levels_from_code("C,3 i");
    EXPECT_TRUE(ai_levels_chosen_flag);
    EXPECT_EQ(ai_seat_rows[0].level, 0);
    EXPECT_EQ(ai_seat_rows[1].level, 3);
    EXPECT_EQ(ai_seat_rows[2].level, 10);
    EXPECT_EQ(ai_seat_rows[3].level, 0);

    ai_seat_rows[1].script = 4;
    set_ai_levels_from_code("5x7");
    EXPECT_EQ(ai_seat_rows[0].level, 5);
    EXPECT_EQ(ai_seat_rows[1].level, 0) << "a letter that names no level sets its row to 0";
    EXPECT_EQ(ai_seat_rows[1].script, 0);
    EXPECT_EQ(ai_seat_rows[2].level, 7);

    // At most 66 rows take a letter; the rest of a longer code is ignored.
    std::string long_code(70, '4');
    set_ai_levels_from_code(long_code.c_str());
    EXPECT_EQ(ai_seat_rows[kAiSeatRows - 1].level, 4);

    set_seat_ai_level(65, 12);
    EXPECT_EQ(ai_seat_rows[65].level, 0) << "above 10 is 0";
    set_seat_ai_level(66, 3);  // no such row: nothing happens
    set_seat_ai_level(-1, 3);
}

TEST_F(AiLevels, ReplayLevelWordsRoundTripAndBadLevelsPlayAsClassic) {
    ai_level_words[0]  = 7;
    ai_level_words[12] = 0x0003;
    ai_level_words[64] = 10;
    uint8_t bytes[2 * kAiLevelSlots];
    write_replay_ai_levels(bytes);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[24], 3);
    EXPECT_EQ(bytes[128], 10);

    bytes[2 * 5] = 12;  // a level the table does not have
    read_replay_ai_levels(bytes, kAiLevelSlots);
    EXPECT_EQ(ai_kept_level_words[0], 7);
    EXPECT_EQ(ai_kept_level_words[5], 0);
    EXPECT_EQ(ai_kept_level_words[12], 3);
    EXPECT_EQ(ai_kept_level_words[64], 10);

    read_replay_ai_levels(bytes, 10);
    EXPECT_EQ(ai_kept_level_words[0], 7);
    EXPECT_EQ(ai_kept_level_words[12], 0) << "only the first `count` words are read";
    read_replay_ai_levels(nullptr, 65);
    EXPECT_EQ(ai_kept_level_words[0], 0);

    ai_level_words[3] = 0x0211;  // level 17 with another script choice
    EXPECT_EQ(get_player_ai_level(3), 0x0211);
    EXPECT_EQ(ai_level_of(3), 0);
    EXPECT_EQ(get_player_ai_level(65), 0);
    EXPECT_EQ(ai_level_of(-1), 0);
}

TEST_F(AiLevels, TheScalersOverEveryLevel) {
    struct Row {
        int      level;
        uint32_t reaction_15;  // scale_ai_reaction(15)
        uint32_t reaction_3;
        uint32_t wait_100;
        uint32_t count_1;
        uint32_t count_12;
        uint32_t workers_20;
        uint32_t attack_clock;  // first clock at which attacks are allowed
    };
    const Row rows[] = {
        {0, 15, 3, 100, 1, 12, 20, 0},  {1, 45, 9, 200, 1, 2, 10, 623}, {2, 30, 6, 160, 1, 5, 14, 534},
        {3, 23, 5, 125, 1, 8, 17, 445}, {4, 15, 3, 100, 1, 12, 20, 0},  {5, 11, 2, 90, 1, 12, 20, 0},
        {6, 9, 2, 80, 1, 12, 20, 0},    {7, 8, 2, 70, 1, 12, 20, 0},    {8, 8, 2, 70, 1, 12, 20, 0},
        {9, 8, 2, 70, 1, 12, 20, 0},    {10, 8, 2, 70, 1, 12, 20, 0},   {11, 15, 3, 100, 1, 12, 20, 0},
    };
    CUnit unit{};
    unit.owner = 4;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        ai_level_words[4] = static_cast<uint16_t>(r.level);
        EXPECT_EQ(scale_ai_reaction(&unit, 15), r.reaction_15);
        EXPECT_EQ(scale_ai_reaction(&unit, 3), r.reaction_3);
        EXPECT_EQ(scale_ai_reaction(&unit, 0), 1u) << "at least 1";
        EXPECT_EQ(scale_ai_reaction(&unit, 1000), 255u) << "at most 255";
        EXPECT_EQ(scale_ai_wait(4, 100), r.wait_100);
        EXPECT_EQ(scale_ai_count(4, 0), 0u);
        EXPECT_EQ(scale_ai_count(4, 1), r.count_1);
        EXPECT_EQ(scale_ai_count(4, 12), r.count_12);
        EXPECT_EQ(scale_town_workers(4, 20), r.workers_20);
        if (r.attack_clock != 0) {
            elapsed_game_seconds = r.attack_clock - 1;
            EXPECT_FALSE(ai_attack_allowed(4));
        }
        elapsed_game_seconds = r.attack_clock;
        EXPECT_TRUE(ai_attack_allowed(4));
        elapsed_game_seconds = 0;
        // Every other slot stays Classic.
        EXPECT_EQ(scale_ai_wait(5, 100), 100u);
        EXPECT_TRUE(ai_attack_allowed(5));
    }
    ai_level_words[4] = 0;
    EXPECT_EQ(scale_ai_count(4, 300), 255u) << "counts stay at most 255";
    // A wait near the top of its word is not wrapped by the scaling.
    ai_level_words[4] = 1;
    EXPECT_EQ(scale_ai_wait(4, 0xF0000000u), 0xFFFFFFFFu);
    EXPECT_EQ(scale_ai_wait(70, 100), 100u) << "a slot above 64 plays Classic";
}

TEST_F(AiLevels, NoUnitIsExcludedWithoutGameModesAndModScripts) {
    CUnit unit{};
    unit.owner = 2;
    EXPECT_FALSE(ai_excluded_unit(&unit));
    EXPECT_FALSE(ai_excluded_unit(nullptr));
}

}  // namespace
