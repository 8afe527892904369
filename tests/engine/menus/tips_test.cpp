/*
 * Drives the tip number, the tip text, the tips dialog and the title's blinking text through the
 * engine's own globals. The tests set expansion_mode, campaign_mission and
 * classic_options.next_tip before each call, because the tip functions read their mode, mission
 * and starting number from there and write the new number back. The same number therefore links
 * stepping, preparing and the dialog: the dialog steps it on opening and leaves the last one shown
 * in the options. Mode and mission are put back to 0 after use, while next_tip is simply assigned
 * afresh by each test that needs it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dialogs/modeless.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/game/game_setup.h"
#include "engine/dialogs/ingame_dialogs.h"
#include "engine/menus/tips.h"
#include "engine/menus/title.h"
#include "engine/menus/uiSingle.h"
#include "engine/shell/engine_main.h"
#include "tests/engine/menus/glue_stage.h"

namespace {

using namespace glue_stage;
using Tips = GlueStage;

// The count is 80 in the classic game and 103 in the expansion. Stepping past either end comes
// round to the other, so 80 + 1 gives 1 and 1 - 1 gives 80. A number still past the count after
// the step falls to 1: 95 - 1 is 94, over 80.
TEST_F(Tips, TheTipNumberWrapsAtEachGamesCount) {
    const struct {
        uint8_t  expansion;
        uint32_t from;
        int      delta;
        uint32_t to;
    } cases[] = {{0, 80, 1, 1},  {0, 1, -1, 80},  {0, 40, 1, 41}, {1, 80, 1, 81},
                 {1, 103, 1, 1}, {1, 1, -1, 103}, {0, 95, -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.delta);
        expansion_mode           = c.expansion;
        classic_options.next_tip = c.from;
        tips_step(c.delta);
        EXPECT_EQ(classic_options.next_tip, c.to);
    }
    expansion_mode = 0;
}

TEST_F(Tips, ACampaignMissionShowsItsOwnTipAndOthersTheNext) {
    const struct {
        int      mission;
        bool     in_game;
        uint32_t from;
        uint32_t shown;
    } cases[] = {
        {47, true, 30, 1},   // a mission without a tip shows tip 1 without moving
        {3, true, 30, 4},    // mission 3's tip
        {58, true, 1, 100},  // an expansion mission's tip
        {65, true, 30, 1},   // past the table: no tip, so tip 1
        {3, false, 30, 31},  // at the start of a game the number moves on
        {0, true, 0, 2},     // no mission: a number of 0 becomes 1, then moves on
        {0, true, 200, 2},   // as does one past the count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mission);
        // Mission 58's tip is 100, a number only the expansion's count of 103 reaches.
        expansion_mode           = c.mission == 58 ? 1 : 0;
        campaign_mission         = c.mission;
        classic_options.next_tip = c.from;
        tips_prepare(c.in_game);
        EXPECT_EQ(tips_were_opened_in_game(), c.in_game);
        EXPECT_EQ(classic_options.next_tip, c.shown);
        EXPECT_EQ(std::string(current_tip_text()), "Tip " + std::to_string(c.shown));
        tips_unload();
        EXPECT_STREQ(current_tip_text(), "");
    }
    campaign_mission = 0;
    expansion_mode   = 0;
    // Tips don't run in step with mission numbers, so points along the table are checked directly,
    // including mission 50, which lies inside it but has no tip.
    EXPECT_EQ(mission_tip(1), 1);
    EXPECT_EQ(mission_tip(31), 78);
    EXPECT_EQ(mission_tip(46), 95);
    EXPECT_EQ(mission_tip(50), kNoMissionTip);
    EXPECT_EQ(mission_tip(57), 99);
    EXPECT_EQ(mission_tip(61), 103);
    for (int n : {-1, 62, 64, 65, 1000}) {
        EXPECT_EQ(mission_tip(n), kNoMissionTip) << n;
    }
}

TEST_F(Tips, TheDialogStepsAndSwitchesTheTipsAtTheStart) {
    program_state            = 3;
    classic_options.next_tip = 80;
    // The option starts switched on so that the press on control 2 below is seen to clear it.
    classic_options.flags |= kOptionTips;
    open_tips_dialog(true);
    ASSERT_NE(open_modeless_dialog, nullptr);
    // This pointer is used through every step below: the dialog stays open and only the control's
    // text changes.
    DialogControl* text = dialog_find_control(open_modeless_dialog, -10);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text, "Tip 1") << "80 and next is 1";
    control_send_user_event(dialog_find_control(open_modeless_dialog, 3), kUserActivate, 0);
    EXPECT_STREQ(text->text, "Tip 80");
    // Two steps forward from 80 go through 1 to 2, crossing the wrap in the other direction.
    control_send_user_event(dialog_find_control(open_modeless_dialog, 1), kUserActivate, 0);
    control_send_user_event(dialog_find_control(open_modeless_dialog, 1), kUserActivate, 0);
    EXPECT_STREQ(text->text, "Tip 2");
    control_send_user_event(dialog_find_control(open_modeless_dialog, 2), kUserActivate, 0);
    EXPECT_EQ(classic_options.flags & kOptionTips, 0u);
    control_send_user_event(dialog_find_control(open_modeless_dialog, kIdDefault), kUserActivate, 0);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_EQ(options_dialog_count, 0);
    EXPECT_EQ(classic_options.next_tip, 2u);
    modeless_dialog_close(true);
    dialogs_reset();
}

TEST_F(Tips, TheTitleBlinksItsTextAndInLowMemoryTheOtherOne) {
    for (int32_t memory : {0, 1}) {
        SCOPED_TRACE(memory);
        low_memory               = memory;
        const BuiltinDialog* row = find_builtin_dialog_row(kTitleFile);
        DialogControl*       d   = dialog_test::load_bytes(builtin_dialog_bytes(*row));
        dialog_open(d, &title_callback);
        const int id = memory != 0 ? -11 : -10;
        EXPECT_EQ(title_blink_control_id(), id);
        EXPECT_TRUE(dialog_timer_exists(dialog_find_control(d, id), 1));
        EXPECT_FALSE(dialog_timer_exists(dialog_find_control(d, memory != 0 ? -10 : -11), 1));
        program_active = true;
        EXPECT_TRUE(title_text_shown());
        // The timer's handler is called by hand, so the test needs no clock.
        title_blink(dialog_find_control(d, id), 1);
        EXPECT_FALSE(title_text_shown());
        // The text is hidden at this point and an active blink would bring it back, so its staying
        // hidden shows that the handler did nothing.
        program_active = false;
        title_blink(dialog_find_control(d, id), 1);
        EXPECT_FALSE(title_text_shown()) << "no blinking while the window is inactive";
        dialog_close(d);
    }
    low_memory     = 0;
    program_active = true;
}

}  // namespace
