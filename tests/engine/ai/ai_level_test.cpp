// The computer difficulty levels: the table's names and letters, level codes, the level words of replays,
// and every scaler over the table of levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/data/port_script_state.h"
#include "port/svc/svc_modes.h"
#include "tests/support/data_folder.h"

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
    EXPECT_EQ(game_setup_extras().levels_set, 1);
    EXPECT_EQ(game_setup_extras().entries[0].computer_level, 0);
    EXPECT_EQ(game_setup_extras().entries[1].computer_level, 3);
    EXPECT_EQ(game_setup_extras().entries[2].computer_level, 10);
    EXPECT_EQ(game_setup_extras().entries[3].computer_level, 0);

    game_setup_extras().entries[1].level_extra = 4;
    set_ai_levels_from_code("5x7");
    EXPECT_EQ(game_setup_extras().entries[0].computer_level, 5);
    EXPECT_EQ(game_setup_extras().entries[1].computer_level, 0)
        << "a letter that names no level sets its row to 0";
    EXPECT_EQ(game_setup_extras().entries[1].level_extra, 0);
    EXPECT_EQ(game_setup_extras().entries[2].computer_level, 7);

    // At most 66 rows take a letter; the rest of a longer code is ignored.
    std::string long_code(70, '4');
    set_ai_levels_from_code(long_code.c_str());
    EXPECT_EQ(game_setup_extras().entries[kAiSeatRows - 1].computer_level, 4);

    set_seat_ai_level(65, 12);
    EXPECT_EQ(game_setup_extras().entries[65].computer_level, 0) << "above 10 is 0";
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

    // A count beyond the bytes read from the file reads only the words that are there.
    read_replay_ai_levels(bytes, 65, 2 * 6 + 1);
    EXPECT_EQ(ai_kept_level_words[0], 7);
    EXPECT_EQ(ai_kept_level_words[6], 0) << "word 6 would need bytes 12 and 13";
    EXPECT_EQ(ai_kept_level_words[12], 0);
    read_replay_ai_levels(bytes, -4);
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

TEST_F(AiLevels, AUnitTheScriptsOwnIsLeftAloneWhileTheScriptsAreOn) {
    reset_unit_table();
    scripts_clear_state(unit_table.capacity);
    CUnit* owned = unit_by_index(7);
    CUnit* other = unit_by_index(8);
    ASSERT_NE(owned, nullptr);
    ScriptUnitRecord* record = scripts_unit_record(7, unit_id_of_record(owned, nullptr));
    ASSERT_NE(record, nullptr);
    record->owned = 1;
    scripts_on    = 1;
    EXPECT_TRUE(ai_excluded_unit(owned));
    EXPECT_FALSE(ai_excluded_unit(other));
    // The record of a unit that once stood in the place is no claim on the unit that stands there now.
    ++owned->generation;
    EXPECT_FALSE(ai_excluded_unit(owned));
    --owned->generation;
    scripts_on = 0;
    EXPECT_FALSE(ai_excluded_unit(owned));
    scripts_clear_state(0);
    release_unit_table();
}

}  // namespace

namespace {

// The levels in a game: the game start's choice of the words, seating, the vision and income of the cheater
// levels, and the first AI frame. Every process-wide value these touch goes back in TearDown.
class AiLevelsInGame : public ::testing::Test {
protected:
    void SetUp() override {
        saved_slots_ = std::vector<PlayerSlot>(player_slots, player_slots + kClassicPlayerSlots);
        saved_local_ = local_player_slot;
        saved_map_   = map_size;
        saved_tiles_ = map_tile_flags;
        reset_ai_levels();
        elapsed_game_seconds = 0;
    }
    void TearDown() override {
        set_ai_frame_clock(nullptr);
        reset_ai_levels();
        set_current_rules(false, 0, false);
        replay_playing       = false;
        saved_game_restoring = false;
        elapsed_game_seconds = 0;
        local_player_slot    = saved_local_;
        map_size             = saved_map_;
        map_tile_flags       = saved_tiles_;
        std::copy(saved_slots_.begin(), saved_slots_.end(), player_slots);
    }

    // A replay's start on a 2 x 2 map with no slot in play, slot 1 kept at the vision level 10: the first AI
    // frame after it applies the vision rule.
    void start_with_a_vision_level() {
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        for (PlayerSlot& slot : player_slots) {
            slot.type = kSlotInactive;
        }
        set_map_size(2, 2);
        map_tile_flags.assign(4, 0xFFFF);
        set_current_rules(false, kRulesLevelsBit, false);
        replay_playing                  = true;
        uint8_t kept[2 * kAiLevelSlots] = {};
        kept[2 * 1]                     = 10;
        read_replay_ai_levels(kept, kAiLevelSlots);
        EXPECT_TRUE(apply_ai_levels());
    }

    test_support::TestDataFolder data_;  // the AI log's lines go to a folder of the test's own
    std::vector<PlayerSlot>      saved_slots_;
    int32_t                      saved_local_ = 0;
    MapSize                      saved_map_{};
    std::vector<uint32_t>        saved_tiles_;
};

TEST_F(AiLevelsInGame, TheGameStartTakesKeptOrSeatedWordsOnlyUnderTheLevelsRule) {
    struct Case {
        const char* what;
        bool        levels_rule;
        bool        replay;
        bool        restoring;
        bool        seated;
        bool        chosen;
        uint16_t    local_word;  // the local slot's (2) word after the start
        uint16_t    slot5_word;  // a computer slot's
        bool        vision;
    };
    const Case cases[] = {
        {"rule off, levels chosen", false, false, false, true, true, 0, 0, false},
        {"rule off, a replay", false, true, false, false, false, 0, 0, false},
        {"a replay", true, true, false, false, false, 0, 9, true},
        {"a restored game", true, false, true, true, true, 0, 9, true},
        {"new, seated, chosen", true, false, false, true, true, 8, 0, true},
        {"new, seated, none chosen", true, false, false, true, false, 0, 0, false},
        {"new, not seated", true, false, false, false, true, 0, 0, false},
    };
    // The kept words as a replay's extension gives them: slot 5 "Cheater: resources", slot 6 a level the
    // table does not have.
    uint8_t kept[2 * kAiLevelSlots] = {};
    kept[2 * 5]                     = 9;
    kept[2 * 6]                     = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_ai_levels();
        read_replay_ai_levels(kept, kAiLevelSlots);
        set_current_rules(false, c.levels_rule ? kRulesLevelsBit : 0, false);
        replay_playing       = c.replay;
        saved_game_restoring = c.restoring;
        local_player_slot    = 2;
        player_slots[5].type = kSlotComputerGame;
        if (c.chosen) {
            set_ai_levels_from_code("v3");
        }
        if (c.seated) {
            number_seating_rows();
            EXPECT_EQ(ai_seating_row_count, 1) << "no colour row has a slot yet: the local row only";
            EXPECT_EQ(computer_levels_chosen(), c.chosen) << "row 0 has a level; row 1 is beyond the rows";
        }
        EXPECT_EQ(apply_ai_levels(), c.vision);
        EXPECT_EQ(get_player_ai_level(2), c.local_word);
        EXPECT_EQ(get_player_ai_level(5), c.slot5_word);
        EXPECT_EQ(player_income_ramp[5], c.slot5_word == 9 ? 1 : 0)
            << "slot 5's workers take its level's ramp";
        EXPECT_EQ(get_player_ai_level(6), 0) << "a level above 10 plays as Classic";
        EXPECT_FALSE(ai_seating_on) << "the game start turns seating off";
        EXPECT_FALSE(computer_levels_chosen());
    }
}

TEST_F(AiLevelsInGame, SeatedLevelsAreChosenOnlyWhenARowInUseHasOne) {
    EXPECT_FALSE(computer_levels_chosen()) << "seating is off";
    number_seating_rows();
    EXPECT_FALSE(computer_levels_chosen()) << "no level was chosen";
    set_seat_ai_level(1, 4);
    EXPECT_FALSE(computer_levels_chosen()) << "row 1 is not in use without colour rows";
    game_setup_extras().entries[0].level_extra = 1;
    EXPECT_TRUE(computer_levels_chosen()) << "a script byte counts as a choice";
}

TEST_F(AiLevelsInGame, CheaterIncomeRampsWithTheClockAndIsDitheredByThePosition) {
    struct Case {
        int      level;
        uint32_t clock;
        uint32_t amount;
        int32_t  x, y;  // the worker's sprite position
        uint8_t  classic_extra;
        uint8_t  bonus;
    };
    const Case cases[] = {
        {0, 1786, 8, 0, 0, 1, 1},       // no income level: the classic extra unchanged
        {7, 1786, 8, 0, 0, 0, 0},       // "Elite" sees more, earns nothing more
        {9, 100, 8, 600, 300, 1, 0},    // the ramp has not begun: only the dither's share, which is below 1
        {9, 1786, 8, 0, 0, 0, 4},       // the full ramp: 8 x 500 / 1000
        {9, 982, 8, 0, 0, 0, 2},        // the middle: 8 x 249, dither 254
        {9, 982, 8, 0, 44, 0, 1},       // the same clock, a worker whose dither is 2
        {10, 0, 8, 0, 0, 0, 1},         // "insane" starts at 1200 per mille
        {10, 1785, 8, 0, 0, 0, 8},      // just below its top: (8 x 999 + a dither of 145) / 1000
        {10, 1786, 8, 0, 0, 0, 8},      // twice the load
        {10, 1786, 200, 0, 0, 0, 200},  // the result is a byte of the whole bonus
    };
    CSprite sprite{};
    CUnit   worker{};
    worker.owner      = 3;
    worker.sprite     = &sprite;
    worker.position_x = 5000;  // the sprite's position counts, not the unit's
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << ", clock " << c.clock << " at " << c.x << "," << c.y);
        ai_level_words[3] = static_cast<uint16_t>(c.level);
        set_level_incomes();
        elapsed_game_seconds = c.clock;
        sprite.x             = c.x;
        sprite.y             = c.y;
        EXPECT_EQ(harvest_bonus(&worker, c.amount, c.classic_extra), c.bonus);
    }
    ai_level_words[3] = 10;
    set_level_incomes();
    EXPECT_EQ(harvest_bonus(nullptr, 8, 1), 1);
    worker.owner = 70;  // past the level slots: no ramp
    EXPECT_EQ(harvest_bonus(&worker, 8, 1), 1);
    reset_ai_levels();
    worker.owner = 3;
    EXPECT_EQ(player_income_ramp[3], 0) << "the reset clears the ramps with the words";
    EXPECT_EQ(harvest_bonus(&worker, 8, 1), 1);
}

TEST_F(AiLevelsInGame, VisionLevelsSeeTheWholeMapOnTheFirstAiFrameAndAtEveryRefresh) {
    set_map_size(4, 3);
    map_tile_flags.assign(12, 0xFFFF);
    ai_level_words[2] = 8;   // "Cheater: vision"
    ai_level_words[5] = 7;   // "Elite": no vision
    ai_level_words[6] = 12;  // no such level: Classic
    apply_vision_cheat();
    for (uint32_t flags : map_tile_flags) {
        EXPECT_EQ(flags, 0xFFFFu & ~((1u << 2) | (1u << 10)));
    }

    // Without a vision level, or without a map, nothing changes.
    map_tile_flags.assign(12, 0xFFFF);
    ai_level_words[2] = 4;
    apply_vision_cheat();
    EXPECT_EQ(map_tile_flags, std::vector<uint32_t>(12, 0xFFFF));
    map_tile_flags.clear();
    ai_level_words[2] = 10;
    apply_vision_cheat();
    EXPECT_TRUE(map_tile_flags.empty());
}

TEST_F(AiLevelsInGame, TheFirstAiFrameAfterTheStartAppliesTheVisionRuleOnce) {
    start_with_a_vision_level();
    EXPECT_EQ(map_tile_flags[0], 0xFFFFu) << "the start itself does not change the fog";
    ai_frame_with_levels();
    EXPECT_EQ(map_tile_flags[0], 0xFFFFu & ~0x0202u);
    map_tile_flags.assign(4, 0xFFFF);
    ai_frame_with_levels();
    EXPECT_EQ(map_tile_flags[0], 0xFFFFu) << "later frames leave the rule to the fog refresh";
    reset_ai_players();
}

// A benchmark's clock times the computers' step of each frame; without one nothing is timed, and timing
// does not change the step: the vision rule still comes on the first frame only.
uint64_t clock_ticks = 0;
uint64_t ticking_clock() {
    clock_ticks += 7;
    return clock_ticks;
}

TEST_F(AiLevelsInGame, AClockTimesTheComputersStepOfAFrameOnlyWhileItIsSet) {
    start_with_a_vision_level();
    struct Step {
        bool     clock;
        uint64_t microseconds;
        uint32_t fog;  // tile 0 after the step, the tiles set to all bits before it
    };
    const Step steps[] = {{true, 7, 0xFFFFu & ~0x0202u}, {false, 0, 0xFFFFu}, {true, 7, 0xFFFFu}};
    for (const Step& step : steps) {
        set_ai_frame_clock(step.clock ? &ticking_clock : nullptr);
        map_tile_flags.assign(4, 0xFFFF);
        ai_frame_with_levels();
        EXPECT_EQ(ai_frame_microseconds(), step.microseconds) << "clock " << step.clock;
        EXPECT_EQ(map_tile_flags[0], step.fog) << "clock " << step.clock;
    }
    set_ai_frame_clock(nullptr);
    EXPECT_EQ(ai_frame_microseconds(), 0u);
    reset_ai_players();
}

}  // namespace
