// The briefing script of the ready rooms: which triggers the local player gets, how actions run, wait and
// are passed over, the transmissions' times, the text's scrolling and the checks of a map's untrusted
// fields.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/console/classic_code.h"
#include "engine/menus/gluRdy.h"
#include "engine/menus/menu_classic_code.h"
#include "engine/menus/uiSingle.h"

namespace {

// The fields of one briefing action that the tests set; those left out stay zero. The order here
// suits short initializers and is not the order in the record, which trigger() lays out.
struct Action {
    uint8_t  id;
    uint32_t time     = 0;
    uint32_t slot     = 0;
    uint16_t unit     = 0;
    uint8_t  flags    = 0;
    uint8_t  modifier = 0;
    uint32_t number   = 0;
};

// Builds a raw trigger record as a map would hold it, all zero except for what is given. The
// actions must fit in the record's action list. The default condition, 13, is the one whose
// actions run, and the default player entry, 17, means everyone.
std::array<uint8_t, kBriefingTriggerSize> trigger(const std::vector<Action>& actions, uint8_t condition = 13,
                                                  std::vector<int> players = {17}) {
    std::array<uint8_t, kBriefingTriggerSize> t{};
    t[15] = condition;
    for (size_t i = 0; i < actions.size(); ++i) {
        uint8_t*      a = &t[kBriefingActionsAt + kBriefingActionSize * i];
        const Action& p = actions[i];
        // The values are copied byte by byte into their places in the action, so the record needs
        // no alignment.
        std::memcpy(a + 12, &p.time, 4);
        std::memcpy(a + 16, &p.slot, 4);
        std::memcpy(a + 20, &p.number, 4);
        std::memcpy(a + 24, &p.unit, 2);
        a[26] = p.id;
        a[27] = p.modifier;
        a[28] = p.flags;
    }
    for (int p : players) {
        // One byte for each player entry, a nonzero one naming it: entry 17 is byte 2389.
        t[2372 + p] = 1;
    }
    return t;
}

// Makes the local player slot 2 in force 3, which the expected copies below rely on. The slots and
// the local player are globals and are put back afterwards; triggers, portraits and a running wait
// are cleared on both sides of a test.
class Briefing : public ::testing::Test {
protected:
    void SetUp() override {
        saved_local_ = local_player_slot;
        std::memcpy(saved_, player_slots, sizeof saved_);
        local_player_slot     = 2;
        player_slots[2].force = 3;
        briefing_clear();
        briefing_restart(nullptr);
    }
    void TearDown() override {
        briefing_clear();
        briefing_restart(nullptr);
        local_player_slot = saved_local_;
        std::memcpy(player_slots, saved_, sizeof saved_);
        campaign_mission = 0;
    }
    int32_t    saved_local_ = 0;
    PlayerSlot saved_[kClassicPlayerSlots];
};

TEST_F(Briefing, TriggersForTheLocalPlayerItsForceOrEveryoneAreKeptOnceForEachWayTheyNameIt) {
    // Entry 2 is the local player's slot, 17 is everyone, and 17 + n is force n, so 20 names force
    // 3 and 19 a force the player is not in. Naming the player in three ways keeps three copies.
    const struct {
        std::vector<int> players;
        int              copies;
    } cases[] = {
        {{2}, 1}, {{17}, 1},    {{17 + 3}, 1},    {{17 + 2}, 0},
        {{1}, 0}, {{2, 17}, 2}, {{2, 17, 20}, 3}, {{26}, 0},
    };
    for (const auto& c : cases) {
        briefing_clear();
        const auto t = trigger({{kBriefText}}, 13, c.players);
        // Adding succeeds even when no copy is kept, so the result does not tell whether the
        // trigger applies to the local player.
        EXPECT_TRUE(briefing_add_trigger(t.data()));
        EXPECT_EQ(briefing_trigger_count(), c.copies) << c.players.size();
    }
    EXPECT_EQ(add_briefing_trigger(nullptr), 0);
}

TEST_F(Briefing, ActionsRunInOrderSkippingDisabledOnesAndWaitsHoldTheTrigger) {
    auto t = trigger({{kBriefShowPortrait, 0, 1, 7},
                      {kBriefHidePortrait, 0, 1, 0, /*flags*/ 2},  // disabled: passed over
                      {kBriefTalk, 500, 1},
                      {kBriefWait, 1000},
                      {kBriefShowPortrait, 0, 3, 9},
                      {kBriefEnd},
                      {kBriefShowPortrait, 0, 0, 11}});  // after the end: never runs
    EXPECT_FALSE(briefing_run_trigger(t.data())) << "the wait holds the trigger";
    EXPECT_EQ(portrait_unit(1), 7);
    EXPECT_TRUE(portrait_talking(1));
    EXPECT_TRUE(briefing_waiting());
    // The record itself holds the progress: its last byte is the index of the current action and
    // bit 0 of byte 2368 says that it runs. The disabled action counts too, so show, hide and talk
    // take 0 to 2 and the wait is 3.
    EXPECT_EQ(t[kBriefingTriggerSize - 1], 3) << "the index stays on the wait";
    EXPECT_EQ(t[2368] & 1, 1) << "running";
    EXPECT_FALSE(briefing_run_trigger(t.data())) << "still waiting";
    EXPECT_EQ(portrait_unit(3), -1);
    // The wait's time passes (its timer clears the flag).
    briefing_restart(nullptr);
    // A newly built record starts again from action 0, with the running bit clear.
    t = trigger({{kBriefShowPortrait, 0, 1, 7},
                 {kBriefWait, 1000},
                 {kBriefShowPortrait, 0, 3, 9},
                 {kBriefEnd},
                 {kBriefShowPortrait, 0, 0, 11}});
    EXPECT_FALSE(briefing_run_trigger(t.data()));
    briefing_restart(nullptr);  // a restart ends the wait as the timer would
    EXPECT_FALSE(briefing_waiting());
    EXPECT_TRUE(briefing_run_trigger(t.data())) << "the started wait is done once it ended";
    EXPECT_EQ(portrait_unit(3), 9);
    EXPECT_EQ(portrait_unit(0), -1) << "the end action ends the list";
    // A finished trigger has its index and running bit back at zero.
    EXPECT_EQ(t[kBriefingTriggerSize - 1], 0);
    EXPECT_EQ(t[2368] & 1, 0);
}

// Classic data names a briefing action by its classic address: the action runs as that address's action,
// whatever its own id byte holds, and a wait holds until it has passed.
TEST_F(Briefing, ActionsNamedByTheirClassicAddressRunAsTheBriefingsOwn) {
    register_menu_classic_routines();
    auto action_at = [](uint32_t address) {
        return classic_routine_as<BriefingAction>(address, RoutineKind::kBriefingAction);
    };
    // The three id bytes all say "end", so a portrait that changes or a wait that begins can only
    // come from the action found by its address.
    auto     t    = trigger({{kBriefEnd, 0, 2, 12}, {kBriefEnd, 0, 2}, {kBriefEnd, 1000}});
    uint8_t* show = &t[kBriefingActionsAt];
    uint8_t* hide = show + kBriefingActionSize;
    uint8_t* wait = hide + kBriefingActionSize;
    ASSERT_NE(action_at(0x44FDE0), nullptr);
    // An action returns 1 when it is done and 0 when it has to be called again, as the wait does
    // until its time has passed.
    EXPECT_EQ(action_at(0x44FDE0)(show), 1);
    EXPECT_EQ(portrait_unit(2), 12) << "shown by the show-portrait address";
    EXPECT_EQ(action_at(0x44FE00)(hide), 1);
    EXPECT_EQ(portrait_unit(2), -1) << "hidden by the hide-portrait address";
    EXPECT_EQ(action_at(0x44FCD0)(wait), 0) << "the wait has begun";
    EXPECT_TRUE(briefing_waiting());
    EXPECT_EQ(action_at(0x44FCD0)(wait), 0) << "and holds";
    briefing_restart(nullptr);  // the wait's time passes
    EXPECT_EQ(action_at(0x44FCD0)(wait), 1);
}

TEST_F(Briefing, UntrustedFieldsAndOtherConditionsArePassedOver) {
    auto other = trigger({{kBriefShowPortrait, 0, 0, 5}}, 12);
    EXPECT_TRUE(briefing_run_trigger(other.data())) << "a first condition other than 13 finishes at once";
    EXPECT_EQ(portrait_unit(0), -1);
    // Slots run from 0 to 3, so 4 is the first one outside, and 0xFFFFFFFF would slip under an
    // upper limit if it were read as -1. The valid action at the end shows that each bad one is
    // skipped without stopping the list. No end action follows, and the trigger still finishes.
    auto bad = trigger({{kBriefShowPortrait, 0, 4, 5},
                        {kBriefShowPortrait, 0, 0xFFFFFFFF, 5},
                        {kBriefShowPortrait, 0, 0, 0xFFFF},
                        {kBriefTalk, 100, 9},
                        {77},  // an unknown id
                        {kBriefShowPortrait, 0, 2, 3}});
    EXPECT_TRUE(briefing_run_trigger(bad.data()));
    for (int s = 0; s < kBriefingPortraits; ++s) {
        EXPECT_EQ(portrait_unit(s), s == 2 ? 3 : -1) << s;
    }
    EXPECT_EQ(portrait_unit(4), -1);
    // A sound of a campaign mission must stay inside the mission's folder.
    EXPECT_EQ(briefing_sound_path("campaign\\sorrel\\m3", "speech\\hello.wav"),
              "campaign\\sorrel\\m3\\speech\\hello.wav");
    // Steps to a parent folder with either kind of slash, a leading backslash, a drive letter and
    // an empty name all give an empty path.
    for (const char* name : {"..\\..\\secret.wav", "\\abs.wav", "C:\\x.wav", "a/../../b.wav", ""}) {
        EXPECT_EQ(briefing_sound_path("campaign\\sorrel\\m3", name), "") << name;
    }
}

TEST(BriefingTimes, TransmissionsAndScrollingFollowTheirTimes) {
    const struct {
        uint32_t time, number;
        uint8_t  modifier;
        uint32_t duration;
    } transmissions[] = {{3000, 500, 7, 500}, {3000, 500, 8, 3500}, {3000, 500, 9, 2500},
                         {3000, 5000, 9, 0},  {3000, 500, 0, 3000}, {3000, 500, 10, 3000}};
    for (const auto& t : transmissions) {
        EXPECT_EQ(transmission_duration(t.time, t.number, t.modifier), t.duration) << int(t.modifier);
    }
    uint32_t start = 0, interval = 0;
    int      distance = 0;
    EXPECT_FALSE(briefing_scroll(3 * 14, 10 * 14, 8000, &start, &interval, &distance))
        << "a text of 3 rows in a control of 10 does not scroll";
    // 8,000 ms over a distance of 40 rows: after 4,000 ms, one row every 100 ms.
    ASSERT_TRUE(briefing_scroll(60, 40, 8000, &start, &interval, &distance));
    EXPECT_EQ(distance, 40);
    EXPECT_EQ(start, 4000u);
    EXPECT_EQ(interval, 100u);
    ASSERT_TRUE(briefing_scroll(100, 40, 3000, &start, &interval, &distance));
    // Both distances equal the overflow plus 20: 60 - 40 + 20 = 40 and 100 - 40 + 20 = 80. With
    // only 3000 ms there is no room for the 4000 ms pause, so scrolling starts at once, and the
    // division drops its fraction to give 37 ms a row.
    EXPECT_EQ(distance, 80);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(interval, 3000u / 80);
}

TEST(PortraitClips, IdleClipsFollowTheirWeights) {
    const uint8_t weights[4]              = {50, 30, 20, 0};
    // The weights add up to 50, 80 and 100, and a roll belongs to the first sum it does not
    // exceed: 50 is still clip 0, 51 is clip 1 and 81 is clip 2.
    const struct { int r, clip; } cases[] = {{0, 0}, {50, 0}, {51, 1}, {80, 1}, {81, 2}, {100, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(portrait_choose_idle_clip(c.r, weights), c.clip) << c.r;
    }
    // These weights reach only 40, so a roll of 90 passes all four clips and falls back to the
    // first.
    const uint8_t short_weights[4] = {10, 10, 10, 10};
    EXPECT_EQ(portrait_choose_idle_clip(90, short_weights), 0) << "past clip 3: clip 0";
}

}  // namespace
