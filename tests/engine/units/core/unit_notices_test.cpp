// The units tell the console, the game's sounds and the message lines through their notice table: the
// folders above fill it before main, and what a unit does reaches them only through it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/console/msglines.h"
#include "engine/console/placebox.h"
#include "engine/console/statport.h"
#include "engine/console/status.h"
#include "engine/game/UnitSounds.h"
#include "engine/game/right_click_input.h"
#include "engine/units/combat/CUnitStatusEffects.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/core/unit_events.h"
#include "engine/units/core/unit_notices.h"
#include "engine/units/record/CUnit.h"
#include "tests/support/event_watch.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// The table as the program filled it, put back whatever a test replaced.
class KeptNotices {
public:
    KeptNotices() : kept_(unit_notices) {}
    ~KeptNotices() { unit_notices = kept_; }

private:
    UnitNotices kept_;
};

std::vector<std::pair<int, const CUnit*>> heard;
int                                       dirty_marks = 0;

void record_sound(int sound, const CUnit* unit) {
    heard.emplace_back(sound, unit);
}
void count_dirty() {
    ++dirty_marks;
}

TEST(UnitNotices, TheConsoleAndTheGameFillTheTableBeforeMain) {
    EXPECT_EQ(unit_notices.console_dirty, &console_mark_dirty);
    EXPECT_EQ(unit_notices.console_selection_changed, &console_selection_changed);
    EXPECT_EQ(unit_notices.console_update_selection, &console_update_selection);
    EXPECT_EQ(unit_notices.selection_remove_unit, &selection_remove_unit);
    EXPECT_EQ(unit_notices.stat_txt_string, &stat_txt_string);
    EXPECT_EQ(unit_notices.portrait_forget_unit, &console_portrait_forget_unit);
    EXPECT_EQ(unit_notices.close_invalid_placement, &close_invalid_placement_box);
    EXPECT_EQ(unit_notices.mark_new_resource, &mark_new_resource);
    EXPECT_EQ(unit_notices.selection_emptied, &on_selection_emptied);
    EXPECT_EQ(unit_notices.play_unit_click_sound, &play_unit_click_sound);
    EXPECT_EQ(unit_notices.play_unit_select_sound, &play_unit_select_sound);
    EXPECT_EQ(unit_notices.player_notice, &player_notice);
    EXPECT_EQ(unit_notices.player_race_notice, &player_race_notice);
    EXPECT_EQ(unit_notices.notice_placement_refused, &notice_placement_refused);
    EXPECT_EQ(unit_notices.show_unit_error_text, &show_unit_error_text);
    EXPECT_EQ(unit_notices.announce_flag_event, &announce_flag_event);
    EXPECT_EQ(unit_notices.show_status_text, &show_status_text);
    EXPECT_EQ(unit_notices.show_system_message, &show_system_message);
    EXPECT_EQ(unit_notices.show_beep_message, &show_beep_message);
    EXPECT_EQ(unit_notices.show_error_line, &show_error_line);
    // The game's sounds hear the units' events in their own places.
    EXPECT_NE(unit_damaged.listener_at(UnitDamagedPlace::attack_notice), nullptr);
    EXPECT_NE(unit_completed.listener_at(UnitCompletedPlace::notice), nullptr);
}

// What a unit does reaches the console and the sounds through the table, with the unit concerned.
TEST(UnitNotices, AUnitsChangesReachTheTablesEntries) {
    Scene scene;
    scene.start(0);
    KeptNotices kept;
    heard.clear();
    dirty_marks                     = 0;
    unit_notices.play_sound_at_unit = record_sound;
    unit_notices.console_dirty      = count_dirty;

    CUnit* soldier = create_unit(kSoldier, 320, 320, 0);
    ASSERT_NE(soldier, nullptr);
    const int before = dirty_marks;
    unit_apply_blind(soldier, 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 1019) << "the blinding sound";
    EXPECT_EQ(heard[0].second, soldier);
    EXPECT_GT(dirty_marks, before);

    // The change of owner is told on its own event, with the owners before and after.
    test_support::EventWatch<UnitOwnerChanged, UnitOwnerChangedPlace> owners(unit_owner_changed);
    EXPECT_TRUE(owners.filled(UnitOwnerChangedPlace::console));
    EXPECT_TRUE(owners.filled(UnitOwnerChangedPlace::computer_players));
    set_unit_owner(soldier, 1, true);
    ASSERT_EQ(owners.heard.size(), 2u);
    EXPECT_EQ(owners.heard[0].place, UnitOwnerChangedPlace::console);
    EXPECT_EQ(owners.heard[1].place, UnitOwnerChangedPlace::computer_players);
    EXPECT_EQ(owners.heard[0].event.unit, soldier);
    EXPECT_EQ(owners.heard[0].event.from, 0);
    EXPECT_EQ(owners.heard[0].event.to, 1);
    EXPECT_EQ(soldier->owner, 1) << "heard once the unit is its new owner's";
    set_unit_owner(soldier, 1, true);
    EXPECT_EQ(owners.heard.size(), 2u) << "the same owner again is no change";
    EXPECT_EQ(heard.size(), 1u);
    heard.clear();
}

}  // namespace
