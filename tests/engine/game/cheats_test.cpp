/*
 * Feeds cheat codes to the engine and checks which are taken and what they do. Recognising and
 * acting are two steps: check_cheat_code toggles a bit in a flags word the caller holds, and
 * apply_cheat_flags carries out such a word and keeps what remains of it as cheat_flags().
 * apply_classic_word does both for one text. The mission jump differs: it leaves the word alone
 * and, during a game, acts from within check_cheat_code. What is allowed depends on the global
 * game state, so a test sets game_running, multiplayer_game and the template byte before it gives
 * a code, and the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/player_slot.h"
#include "engine/game/cheats.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/net_slots.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/init.h"
#include "engine/units/combat/CUnitEnergy.h"
#include "engine/units/economy/CUnitConstruct.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/tech/TechState.h"
#include "tests/support/event_watch.h"

namespace {

// Position of the byte in game_settings.game_template that lets codes count while a game runs.
// clear() sets it to 0, so a test with a running game has to set it itself.
inline constexpr int kTemplateCheatsAllowed = 17;

// The codes of our table, by the bit each toggles.
struct Code {
    const char* text;
    uint32_t    bit;
};
// A new code needs a row here with a bit of its own: the toggle test walks this table and fails on
// a bit used twice. The texts are in lower case, since that test makes the upper-case form from
// them.
const Code kCodes[] = {
    {"lantern over the marrow", kCheatRevealMap},
    {"many hands make quick walls", kCheatFastBuild},
    {"blunted blades", kCheatNoEnemyDamage},
    {"the smiths of ashen rim", kCheatAllUpgrades},
    {"rivers of ore and vapour", kCheatBothResources},
    {"the banner falls", kCheatLoseGame},
    {"the banner rises", kCheatWinGame},
    {"none shall break us", kCheatCannotLose},
    {"the long road", kCheatMissionJump},
    {"wellspring without end", kCheatFreeEnergy},
    {"lore needs no teacher", kCheatNoTechNeeded},
    {"count not the cost", kCheatNoCountCheck},
    {"every hill a watchtower", kCheatRevealSecond},
    {"the granary overflows", kCheatFullSupply},
    {"a pocket of ore", kCheatFirstResource},
    {"a breath of vapour", kCheatSecondResource},
    {"roll no credits", kCheatNoCredits},
};

class Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        saved_program_state_ = program_state;
        program_state        = 0;  // neither the menus nor a game: a jump outside a game starts nothing
        clear();
    }
    void TearDown() override {
        clear();
        program_state = saved_program_state_;
    }
    // Also called between the cases of the mission-jump test, so that no case sees the campaign
    // entry or game state an earlier one left.
    static void clear() {
        set_cheat_flags(0);
        game_running     = false;
        multiplayer_game = false;
        game_settings    = {};
        campaign_mission = 0;
        next_game_state  = 0;
        set_current_campaign_entry(nullptr);
        std::memset(player_slots, 0, sizeof player_slots);
        for (int n = 0; n < kClassicPlayerSlots; ++n) {
            player_minerals[n] = 0;
            player_gas[n]      = 0;
        }
    }
    int16_t saved_program_state_ = 0;
};

TEST_F(Cheats, EachCodeTogglesItsOwnBit) {
    uint32_t seen = 0;
    for (const Code& c : kCodes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(seen & c.bit, 0u) << "one code per bit";
        seen |= c.bit;
        // The word goes from 0x40000000 to 0x40000000 | bit, back again, and on once more with the
        // upper-case text; a code that assigned the word instead of toggling one bit would lose
        // bit 30.
        uint32_t flags = 0x4000'0000;  // an unrelated bit stays
        EXPECT_EQ(check_cheat_code(c.text, &flags), 1);
        EXPECT_EQ(flags, 0x4000'0000 | c.bit);
        EXPECT_EQ(check_cheat_code(c.text, &flags), 1);
        EXPECT_EQ(flags, 0x4000'0000u) << "a second time turns it off";
        // Case does not matter.
        std::string upper = c.text;
        for (char& ch : upper) {
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char may hold.
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(check_cheat_code(upper.c_str(), &flags), 1);
        EXPECT_EQ(flags, 0x4000'0000 | c.bit);
    }
}

TEST_F(Cheats, TextsThatAreNoCodeChangeNothing) {
    // Near misses: a letter short, a space too many at either end or in the middle, and the start
    // that two codes share. The match is on the whole text, and spaces are neither trimmed nor
    // joined.
    const char* wrong[] = {"",
                           "lantern over the marro",
                           "lantern over the marrow ",
                           " lantern over the marrow",
                           "lantern  over the marrow",
                           "the banner",
                           "dunmarrow skor 3",  // a mission jump without its switch
                           "Vantrell"};
    for (const char* text : wrong) {
        SCOPED_TRACE(text);
        uint32_t flags = kCheatFastBuild;
        EXPECT_EQ(check_cheat_code(text, &flags), 0);
        EXPECT_EQ(flags, kCheatFastBuild);
    }
    uint32_t flags = 0;
    EXPECT_EQ(check_cheat_code(nullptr, &flags), 0);
    // A long text is cut at 255 characters: what follows cannot make it a code.
    std::string padded(300, 'x');
    EXPECT_EQ(check_cheat_code(padded.c_str(), &flags), 0);
}

TEST_F(Cheats, WhereCodesAreRefused) {
    uint32_t flags = 0;
    // In a network game no code counts.
    multiplayer_game = true;
    EXPECT_EQ(check_cheat_code("the banner rises", &flags), 0);
    apply_cheat_flags(kCheatWinGame, nullptr);
    EXPECT_EQ(cheat_flags(), 0u) << "nor is a word applied";
    multiplayer_game = false;
    // During a game only when its type allows cheats.
    game_running = true;
    // The template byte is still 0 from clear(), so a running game refuses the code even outside a
    // network.
    EXPECT_EQ(check_cheat_code("the banner rises", &flags), 0);
    EXPECT_EQ(check_cheat_code("roll no credits", &flags), 0);
    game_settings.game_template[kTemplateCheatsAllowed] = 1;
    EXPECT_EQ(check_cheat_code("the banner rises", &flags), 1);
    // The refused attempts left the word at 0; had one of them toggled the bit, this last one
    // would have turned it off again.
    EXPECT_EQ(flags, kCheatWinGame);
}

TEST_F(Cheats, TheMissionJumpNeedsItsSwitch) {
    // The switch is the kCheatMissionJump bit in the word passed in. No game runs here, so only
    // the form is judged: a place, a campaign name, a number and at most one letter. Number 0
    // therefore passes, while 3bc does not.
    uint32_t flags = kCheatMissionJump;
    // Recognised with the switch on; the flags stay as they are.
    for (const char* text : {"dunmarrow skor 3", "Ashen Rim Aurelic 10b", "dunmarrow velkar 0"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(check_cheat_code(text, &flags), 1);
        EXPECT_EQ(flags, kCheatMissionJump);
    }
    for (const char* text :
         {"dunmarrow skor ", "dunmarrow skor x", "dunmarrow skor 3bc", "dunmarrow sko 3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(check_cheat_code(text, &flags), 0);
    }
}

// In a game the jump makes the named mission the campaign's current one and ends the game to the menus; a
// mission the campaign does not have, or its last one, leaves the game running as it was.
TEST_F(Cheats, TheMissionJumpEndsTheGameOnTheNamedMission) {
    // The typed number counts missions within one campaign, while the expected value is the
    // entry's own number: mission 4 of skor is 15, and the letter b moves on to 16.
    const struct {
        const char* text;
        int         mission;  // 0: nothing changes
    } cases[] = {
        {"dunmarrow skor 4", 15},     // the fourth mission, past the cinematic before it
        {"dunmarrow skor 4b", 16},    // the entry after it
        {"dunmarrow velkar 1", 1},    // the first mission
        {"ashen rim aurelic 8", 39},  // the expansion's tables
        {"ashen rim velkar 1", 40},   // a number another campaign ends on
        {"ashen rim skor 15", 0},     // the last mission
        {"dunmarrow velkar 0", 0},    // before the first
        {"dunmarrow aurelic 30", 0},  // past the end
    };
    test_support::EventWatch<MissionJumpTyped, MissionJumpTypedPlace> jumps(mission_jump_typed);
    EXPECT_TRUE(jumps.filled(MissionJumpTypedPlace::menus)) << "the menus carry the jump out";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clear();
        // The watch gathers events over all cases, so it is emptied for each one; otherwise the
        // count of 1 below would hold only for the first.
        jumps.heard.clear();
        game_running                                        = true;
        game_settings.game_template[kTemplateCheatsAllowed] = 1;
        // No case leads to mission 5, so a 5 afterwards means the jump left the campaign alone.
        campaign_mission                                    = 5;
        uint32_t flags                                      = kCheatMissionJump;
        EXPECT_EQ(check_cheat_code(c.text, &flags), 1);
        EXPECT_EQ(flags, kCheatMissionJump);
        ASSERT_EQ(jumps.heard.size(), 1u) << "every code of the jump's form is told, known mission or not";
        EXPECT_EQ(jumps.heard[0].event.expansion, std::strncmp(c.text, "ashen rim", 9) == 0);
        // A mission that cannot be jumped to still returns 1 and is still told to the listeners;
        // just the game state stays untouched.
        if (c.mission == 0) {
            EXPECT_TRUE(game_running);
            EXPECT_EQ(campaign_mission, 5);
            EXPECT_EQ(current_campaign_entry(), nullptr);
            continue;
        }
        EXPECT_FALSE(game_running);
        // clear() put 0 here, so the 4 can only come from the jump.
        EXPECT_EQ(next_game_state, 4) << "to the menus";
        EXPECT_EQ(campaign_mission, c.mission);
        ASSERT_NE(current_campaign_entry(), nullptr);
        EXPECT_EQ(current_campaign_entry()->mission, c.mission);
        EXPECT_EQ(current_campaign_entry()->cinematic, 0);
    }
}

TEST_F(Cheats, OneShotGiftsGoToHumanSlotsAndClearThemselves) {
    player_slots[0].type = kSlotHumanOccupied;
    player_slots[1].type = kSlotComputerGame;
    player_slots[4].type = kSlotHumanOccupied;
    struct Case {
        uint32_t bit;
        int32_t  minerals;
        int32_t  gas;
    };
    // Gifts add up and go on top of what the player has: the last case turns 5 minerals into 10505
    // and 5 gas into 10005.
    const Case cases[] = {{kCheatBothResources, 10000, 10000},
                          {kCheatFirstResource, 500, 0},
                          {kCheatSecondResource, 0, 500},
                          {kCheatBothResources | kCheatFirstResource, 10500, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        for (int n = 0; n < kClassicPlayerSlots; ++n) {
            // Set anew for each case, as the gifts of the case before are still in the stores.
            player_minerals[n] = player_gas[n] = 5;
        }
        // kCheatCannotLose is a lasting bit and goes along to show that only the gift bits are
        // taken out of the stored word.
        apply_cheat_flags(kCheatCannotLose | c.bit, nullptr);
        EXPECT_EQ(cheat_flags(), kCheatCannotLose) << "the one-shot bits are cleared, the others kept";
        for (int n : {0, 4}) {
            EXPECT_EQ(player_minerals[n], 5 + c.minerals);
            EXPECT_EQ(player_gas[n], 5 + c.gas);
        }
        EXPECT_EQ(player_minerals[1], 5) << "computers get nothing";
        EXPECT_EQ(player_gas[1], 5);
    }
}

TEST_F(Cheats, TheUpgradeCodeRaisesEachUpgradeOneLevelUpToItsMaximum) {
    player_slots[0].type = kSlotHumanOccupied;
    player_slots[1].type = kSlotComputerGame;
    // Three cases: level 1 of 3 rises to 2 and not straight to 3, level 2 of 2 stays, and the last
    // index of the classic table rises from 0 to 1, which a loop ending one short would miss.
    const int raised = 5, full = 9, last_classic = kClassicUpgradeTable - 1;
    for (int p : {0, 1}) {
        set_upgrade_max(p, raised, 3);
        set_upgrade_level(p, raised, 1);
        set_upgrade_max(p, full, 2);
        set_upgrade_level(p, full, 2);
        set_upgrade_max(p, last_classic, 1);
        set_upgrade_level(p, last_classic, 0);
    }
    apply_cheat_flags(kCheatAllUpgrades, nullptr);
    EXPECT_EQ(cheat_flags(), 0u);
    EXPECT_EQ(get_upgrade_level(0, raised), 2);
    EXPECT_EQ(get_upgrade_level(0, full), 2);
    EXPECT_EQ(get_upgrade_level(0, last_classic), 1);
    EXPECT_EQ(get_upgrade_level(1, raised), 1) << "a computer's upgrades stay";
    for (int p : {0, 1}) {
        // clear() does not touch upgrade levels, so they are put back to 0 by hand.
        set_upgrade_level(p, raised, 0);
        set_upgrade_level(p, full, 0);
        set_upgrade_level(p, last_classic, 0);
    }
}

TEST_F(Cheats, ACodeOnTheCommandLineTakesEffectAtOnce) {
    apply_classic_word("none shall break us");
    EXPECT_EQ(cheat_flags(), kCheatCannotLose);
    // The same code in other letter case toggles the bit off, so a word given twice cancels
    // itself.
    apply_classic_word("None Shall Break Us");
    EXPECT_EQ(cheat_flags(), 0u);
    apply_classic_word("none shall break");
    EXPECT_EQ(cheat_flags(), 0u);
}

TEST_F(Cheats, TheDigestIsTheChainedCipherOfTheLowerCasedText) {
    // Each digest fills eight bytes and is compared as raw memory, since a byte of it may be 0 and
    // would end a string compare early. The third text differs from the second in its last letter
    // only.
    uint8_t a[8], b[8], c[8];
    cheat_digest("Lantern Over The Marrow", a);
    cheat_digest("lantern over the marrow", b);
    cheat_digest("lantern over the marrov", c);
    EXPECT_EQ(std::memcmp(a, b, 8), 0);
    EXPECT_NE(std::memcmp(a, c, 8), 0);
    cheat_digest("", a);
    EXPECT_EQ(std::memcmp(a, "\0\0\0\0\0\0\0\0", 8), 0);
}

}  // namespace
