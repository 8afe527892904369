// The HUD on a fixture game with its console loaded: the snapshot of the shown player, the selection, the
// units, the hotkey groups and the command card; the presses of the HUD buttons, card places, groups and
// eyes with their exact answers; and the HUD's JSON as a JSON reader and jq read it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/game/game_loop.h"
#include "engine/map/los.h"
#include "engine/menus/glue.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/TechState.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_state_json.h"
#include "port/replay/port_replay.h"
#include "port/svc/svc_control.h"
#include "tests/support/console_stage.h"
#include "tests/support/outside_tool.h"
#include "tests/support/rules_kept.h"
#include "tests/support/selection_stage.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// The button set number for the test's own card; a unit shows that card once its button_set holds
// this number.
constexpr uint16_t kTestSet   = 100;
// Serves both as the action value of place 1 and as the upgrade whose level a test sets, so the
// level reaches that place's disabled text.
constexpr int      kUpgrade   = 3;
constexpr int      kIdle      = 3;  // a worker's order while it does nothing
constexpr int      kGathering = 6;

// An answer of 1 makes a place present and enabled; the -1 of answer_refused below leaves it
// present but grey.
int answer_enabled(uint16_t, uint8_t, CUnit*) {
    return 1;
}
int answer_refused(uint16_t, uint8_t, CUnit*) {
    return -1;
}
// Lets a press of an enabled place succeed without giving an order, so the press tests check the
// answer alone.
void no_action(uint16_t, uint8_t) {}

// A card of the test's own: place 0 an enabled move, place 1 the refused upgrade of cost kind 2 whose
// disabled text 874 is raised by the upgrade level, place 2 the one-byte text "?", place 3 left empty.
void install_test_card() {
    // Positions count from 1 while places count from 0: the row with position 2 is read back as
    // card[1].
    struct Row {
        uint16_t        position, icon, action_value, enabled_text, disabled_text;
        ButtonCondition condition;
    };
    const Row                           rows[] = {{1, 10, 0, 664, 0, answer_enabled},
                                                  {2, 11, kUpgrade, 1003, 874, answer_refused},
                                                  {3, 12, 0, 1002, 0, answer_enabled}};
    // The two vectors run in parallel: entry i of the routines belongs to entry i of the records,
    // and set_button_set gets a single count for both.
    std::vector<ClassicButtonRecord>    records;
    std::vector<ResolvedButtonRoutines> routines;
    for (const Row& r : rows) {
        ClassicButtonRecord c{};
        c.position      = r.position;
        c.icon          = r.icon;
        c.action_value  = r.action_value;
        c.enabled_text  = r.enabled_text;
        c.disabled_text = r.disabled_text;
        records.push_back(c);
        routines.push_back({r.condition, no_action});
    }
    set_button_set(kTestSet, records.data(), static_cast<int>(records.size()), routines.data());
}

// The HUD's replies are bare members without the outer braces, so the braces are added before
// parsing. A parse failure is recorded with the text that caused it but does not stop the calling
// test.
PortJson parse_members(const std::string& members) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse("{" + members + "}", value, &error)) << members << ": " << error;
    return value;
}

// Runs each test as player 0 of a four-player lobby with the console loaded. The globals that
// SetUp overwrites are kept in the members below and put back by TearDown, so a test may change
// them freely.
class HudGame : public console_stage::ConsoleStage {
protected:
    // The HUD's buttons of a classic game, whatever game an earlier test started.
    test_support::ClassicRules classic_;

    // The base class goes first, so the values kept here are those that hold once the console
    // stage is up; TearDown puts them back before the stage is taken down.
    void SetUp() override {
        ConsoleStage::SetUp();
        // The speeds' names are read from this test's data, not from a table an earlier game read.
        free_glue_texts(0);
        kept_state_ = program_state;
        // Copies the whole table of kClassicPlayerSlots entries, although the loop below rewrites
        // just the first eight.
        std::memcpy(kept_slots_, player_slots, sizeof kept_slots_);
        kept_vision_  = replay_viewer_bits;
        // In these tests 3 stands for a running game, and 4 is what they set to be outside one.
        program_state = 3;
        // Two humans and two computers: forces 1, 1, 0, 0.
        const uint8_t types[4]  = {2, 2, 1, 1};
        // A force of 0 is no shared team: slots 0 and 1 form one team and slots 2 and 3 one each,
        // which gives the team count of 3 expected below.
        const uint8_t forces[4] = {1, 1, 0, 0};
        const uint8_t races[4]  = {1, 0, 2, 1};
        // Slots 4 to 7 are cleared with type 0, so the player count is 4 and the eye of slot 5 is
        // refused although 5 is within the eight.
        for (int i = 0; i < 8; ++i) {
            player_slots[i]      = PlayerSlot{};
            player_slots[i].type = i < 4 ? types[i] : 0;
            if (i < 4) {
                player_slots[i].force = forces[i];
                player_slots[i].race  = races[i];
                std::snprintf(player_slots[i].name, sizeof player_slots[i].name, "Player %d", i);
            }
        }
        // Drops what an earlier test left in the HUD's own memory, such as the last group
        // recalled, which must read -1 at the start.
        reset_hud_state();
    }
    // Undoes SetUp with the stage's own teardown last. The replay pace is reset as well because a
    // test here sets a replay speed; replay_playing is not touched, so the tests that set it clear
    // it themselves.
    void TearDown() override {
        free_button_sets();
        reset_replay_pace();
        replay_viewer_bits = kept_vision_;
        std::memcpy(player_slots, kept_slots_, sizeof kept_slots_);
        program_state = kept_state_;
        reset_hud_state();
        ConsoleStage::TearDown();
    }

    // Selects the units and then updates the console, so that the shown unit and its card follow
    // the new selection before a snapshot or a press reads them. An empty list clears the
    // selection.
    static void select(std::vector<CUnit*> units) {
        select_units(static_cast<int>(units.size()), units.data(), false, false);
        console_update();
    }
    // Writes the order straight into the unit, so a worker is idle or busy at once without a game
    // frame being run. A null unit is passed on for the caller to check.
    static CUnit* worker(int x, int order, int owner = 0) {
        CUnit* u = seen_unit(kWorker, x, 600, owner);
        if (u != nullptr) {
            u->order_id = static_cast<uint16_t>(order);
        }
        return u;
    }
    static PortHudSnapshot snapshot() {
        PortHudSnapshot s;
        // A field that take_hud_snapshot failed to write would read as 0x5A bytes and miss its
        // expected value, where cleared memory would hide the omission behind a zero.
        std::memset(static_cast<void*>(&s), 0x5A, sizeof s);  // the caller need not clear it
        take_hud_snapshot(&s);
        return s;
    }

    // The values from before SetUp's changes, valid from SetUp to TearDown.
    int16_t    kept_state_ = 0;
    PlayerSlot kept_slots_[kClassicPlayerSlots];
    uint8_t    kept_vision_ = 0;
};

// Walks one game through four situations in turn: outside a game, a mixed selection, one unit with
// the test's card, and a replay. Each part builds on the units and globals the parts before it
// left.
TEST_F(HudGame, TheSnapshotShowsThePlayerTheSelectionTheUnitsTheGroupsAndTheCard) {
    // Outside a game everything is zero but the last group.
    program_state     = 4;
    PortHudSnapshot s = snapshot();
    EXPECT_EQ(s.in_game, 0);
    EXPECT_EQ(s.group_last, -1);
    EXPECT_EQ(s.frame, 0u);
    EXPECT_EQ(s.player_count, 0);
    EXPECT_EQ(s.card[1].present, 0);
    // Outside a game an unused type is 0; within one the places past the selection read -1, as
    // selection_types[3] does below.
    EXPECT_EQ(s.selection_types[0], 0);
    program_state = 3;

    CUnit* a = worker(300, kIdle);
    CUnit* b = worker(340, kIdle);
    worker(380, kGathering);  // busy: a worker, never idle nor army
    CUnit* other = worker(420, kIdle, 1);
    CUnit* s1    = seen_unit(kSoldier, 600, 600);
    CUnit* s2    = seen_unit(kSoldier, 640, 600);
    seen_unit(kSwarmSupply, 680, 600);  // never army
    seen_unit(kHall, 900, 900);         // a building joins no group with classic selections
    ASSERT_NE(other, nullptr);
    // The groups are written into the table directly and not recalled, so their counts change
    // while group_last stays -1.
    hotkey_group(0, 1)[0] = unit_to_id(a);
    hotkey_group(0, 1)[1] = unit_to_id(b);
    hotkey_group(0, 4)[0] = unit_to_id(s1);
    // The two players get different minerals, so the amount in the snapshot tells whose console is
    // shown: 125 for player 0, 77 for player 1 in the replay part.
    player_minerals[0]    = 125;
    player_minerals[1]    = 77;

    select({s1, s2, a});
    s = snapshot();
    EXPECT_EQ(s.in_game, 1);
    EXPECT_EQ(s.replay, 0);
    EXPECT_EQ(s.player, 0);
    EXPECT_EQ(s.race, 1);
    EXPECT_EQ(s.minerals, 125);
    EXPECT_EQ(s.selection_count, 3);
    EXPECT_EQ(s.selection_pages, 1);
    EXPECT_EQ(s.selection_subgroups, 2) << "two soldiers and a worker";
    EXPECT_EQ(s.selection_types[0], kSoldier);
    EXPECT_EQ(s.selection_types[2], kWorker);
    EXPECT_EQ(s.selection_types[3], -1);
    EXPECT_EQ(s.unit_shown, 1);
    EXPECT_EQ(s.unit_type, kSoldier);
    // Hit points are stored in 256ths and rounded up: 10240 shows as 40, and a unit with a single
    // 256th left still shows 1, not 0.
    EXPECT_EQ(s.unit_hp, (s1->hit_points + 255) / 256);
    EXPECT_EQ(s.idle_count, 2) << "player 1's idle worker is not the shown player's";
    // The two soldiers; the workers, the supply unit and the hall are left out.
    EXPECT_EQ(s.army_count, 2);
    EXPECT_EQ(s.group_counts[1], 2);
    EXPECT_EQ(s.group_counts[4], 1);
    EXPECT_EQ(s.group_counts[0], 0);
    EXPECT_EQ(s.group_last, -1);
    EXPECT_EQ(s.player_count, 4);
    EXPECT_EQ(s.team_count, 3) << "teams 1, 1, 0, 0";
    // Counts busy workers too: the two idle ones and the gathering one.
    EXPECT_EQ(s.players[0].workers, 3);
    EXPECT_EQ(s.players[1].workers, 1);
    EXPECT_STREQ(s.players[2].name, "Player 2");
    EXPECT_EQ(s.players[2].race, 2);
    EXPECT_EQ(s.players[0].seen, 1);
    EXPECT_EQ(s.players[0].eye, 0);
    EXPECT_EQ(s.button_shown[kHudIdle], 1);
    EXPECT_EQ(s.button_shown[kHudArmy], 0) << "a classic game that is not extended";
    EXPECT_EQ(s.button_shown[kHudTv], 0);
    EXPECT_EQ(s.button_shown[kHudPlay], 0);
    // The card of a unit alone.
    s1->button_set = kTestSet;
    install_test_card();
    // The level has to be in place before the snapshot builds the card's texts: 874 + 2 gives text
    // 876. It goes back to 0 as soon as the snapshot is taken.
    set_upgrade_level(0, kUpgrade, 2);
    select({s1});
    s = snapshot();
    set_upgrade_level(0, kUpgrade, 0);
    EXPECT_EQ(s.card[0].present, 1);
    EXPECT_EQ(s.card[0].enabled, 1);
    EXPECT_EQ(s.card[0].hotkey, 'm');
    EXPECT_EQ(s.card[0].cost_kind, 6);
    EXPECT_STREQ(s.card[0].text, "Move");
    EXPECT_EQ(s.card[1].present, 1);
    EXPECT_EQ(s.card[1].enabled, 0);
    EXPECT_EQ(s.card[1].icon, 11);
    EXPECT_EQ(s.card[1].cost_kind, 2);
    EXPECT_STREQ(s.card[1].text, "Status text 876") << "disabled text 874 raised by level 2";
    EXPECT_EQ(s.card[2].hotkey, '?');
    EXPECT_EQ(s.card[2].cost_kind, 0) << "a one-byte text keeps only its hotkey";
    EXPECT_STREQ(s.card[2].text, "");
    EXPECT_EQ(s.card[3].present, 0);

    // In a replay the shown player follows the selected unit's owner.
    replay_playing = true;
    // The selected worker belongs to player 1, so race, minerals and the idle and army counts
    // below all switch to that player.
    select({other});
    s = snapshot();
    EXPECT_EQ(s.replay, 1);
    EXPECT_EQ(s.player, 1);
    EXPECT_EQ(s.race, 0) << "player 1's slot race";
    EXPECT_EQ(s.minerals, 77);
    EXPECT_EQ(s.idle_count, 1);
    EXPECT_EQ(s.army_count, 0);
    EXPECT_EQ(s.button_shown[kHudIdle], 0);
    EXPECT_EQ(s.button_shown[kHudTv], 1);
    EXPECT_EQ(s.players[0].eye, 1);
    select({});
    EXPECT_EQ(snapshot().player, 0) << "no selection: the local player";

    // Speed 6 x16 is step 10 with the factor after the speed's name; 6 x1 is step 6 without it.
    set_replay_game_speed(6, 16, false);
    // A factor of 16 is four doublings, and step 10 lies four past the step 6 of the plain speed.
    s = snapshot();
    EXPECT_EQ(s.replay_step, 10);
    // The bytes C3 97 are the multiplication sign in UTF-8. The literal is split because a hex
    // escape takes in all the hex digits that follow, so an unsplit "16" would become part of it.
    EXPECT_STREQ(s.replay_speed_text,
                 " \xC3\x97"
                 "16");
    set_replay_game_speed(6, 1, false);
    s = snapshot();
    EXPECT_EQ(s.replay_step, 6);
    EXPECT_STREQ(s.replay_speed_text, "");
    EXPECT_EQ(s.replay_live, 0);
    // A watched game claims nearly 2^31 frames: its length in seconds must not overflow on the way.
    const uint32_t kept_length = replay_frame_count();
    // 0x7FFFFFF0 is 2147483632, so even at 2 ms a frame the product is 4294967264 ms, past what a
    // signed 32-bit integer holds.
    set_replay_frame_count(0x7FFFFFF0u);
    const int32_t frame_ms = frame_time_ms[replay_game_speed()];
    s                      = snapshot();
    // The real length returns before the checks, as the snapshot already holds the number they
    // compare.
    set_replay_frame_count(kept_length);
    EXPECT_GT(frame_ms, 0);
    // The product is taken in 64 bits and divided before it is narrowed, the same order the
    // snapshot needs to get this value.
    EXPECT_EQ(s.replay_length, static_cast<int32_t>(0x7FFFFFF0ull * static_cast<uint64_t>(frame_ms) / 1000));
    // Even at 1 ms a frame the length is 2147483 seconds, so this bound holds for any positive
    // frame time.
    EXPECT_GT(s.replay_length, 2000000) << "at least 24 days of frames";
    replay_playing = false;
}

// Sets both marks of a running HUD game, the started flag and the last group, then unloads and
// loads the console and expects both to be gone.
TEST_F(HudGame, SettingTheConsoleUpForAGameStartsTheHudsGameAfresh) {
    record_hud_game_start();
    // Group 0 needs a living unit in it, so that the recall below has something to select and is
    // noted as the last group.
    hotkey_group(0, 0)[0] = unit_to_id(seen_unit(kSoldier, 600, 600));
    // The recall command takes just a group number and no player, so the acting player is set
    // around the call and cleared after it.
    set_acting_player(0);
    recall_hotkey_group_command(0);
    clear_acting_player();
    // Both marks must be set at this point, or the checks after the reload would pass without
    // showing anything.
    ASSERT_TRUE(hud_game_started());
    ASSERT_EQ(hud_group_last(), 0);
    console_unload();
    console_load();
    EXPECT_FALSE(hud_game_started());
    EXPECT_EQ(hud_group_last(), -1);
}

// Raises the selection limit to reach a second page, then checks the page count with the default
// size of twelve and with a smaller one.
TEST_F(HudGame, BigSelectionsPageByTwelveOrByTheDesignsPageSize) {
    // The selections are emptied before the limit changes, here and again at the end when it goes
    // back to 12.
    reset_selections();
    set_selection_maximum(255);
    std::vector<CUnit*> units;
    // Thirteen is one more than a page of twelve. The units stand ten to a row, so i = 12 lands at
    // x 280, y 440.
    for (int i = 0; i < 13; ++i) {
        units.push_back(seen_unit(kSoldier, 200 + 40 * (i % 10), 400 + 40 * (i / 10)));
    }
    select(units);
    PortHudSnapshot s = snapshot();
    EXPECT_EQ(s.selection_count, 13);
    EXPECT_EQ(s.selection_pages, 2);
    EXPECT_EQ(s.selection_subgroups, 1);
    // Hands over a page size of 5 and returns the current page. The size is remembered: the next
    // snapshot splits the 13 units into pages of 5, 5 and 3.
    EXPECT_EQ(hud_selection_page(5, 13), 0);
    set_hud_selection_page(2);
    s = snapshot();
    EXPECT_EQ(s.selection_pages, 3);
    EXPECT_EQ(s.selection_page, 2);
    // Pages count from 0, so with three pages a request for 7 ends on 2.
    set_hud_selection_page(7);
    EXPECT_EQ(snapshot().selection_page, 2) << "never past the last page";
    // The page size and the limit of 255 would otherwise outlast this part of the test; the
    // fixture's own TearDown does not set the limit back.
    reset_hud_state();
    reset_selections();
    set_selection_maximum(12);
}

// One row of a press table: a label for failure messages, the press, and the exact answer it must
// give.
struct Press {
    const char* what;
    // A plain function pointer, which a lambda converts to only if it captures nothing; that is
    // why the presses write to the global last_answer.
    bool (*press)();
    const char* answer;  // null: success
};

// Set to null before each press, so the text of an earlier refusal cannot pass for the answer of
// the current one.
const char* last_answer = nullptr;

// Runs one table of presses for each situation, since the same press answers differently with
// nothing selected, with the hall selected, in a replay and outside a game.
TEST_F(HudGame, EveryPressAnswersExactly) {
    CUnit* hall = seen_unit(kHall, 900, 900);
    // The single worker is busy and no soldier exists, so the idle press finds nobody and
    // select_army finds no army.
    worker(300, kGathering);
    ASSERT_NE(hall, nullptr);
    hall->button_set = kTestSet;
    install_test_card();
    // Nothing is selected during this table. The numbers -1 and 11 lie on either side of the valid
    // buttons, and an unknown name goes from the lookup straight into the press and gets the same
    // answer as they do.
    const Press kPresses[] = {
        {"button -1", [] { return press_hud_button(-1, &last_answer); },
         "the button is not shown in this game"},
        {"button 11", [] { return press_hud_button(11, &last_answer); },
         "the button is not shown in this game"},
        {"unknown name", [] { return press_hud_button(hud_button_by_name("nothing"), &last_answer); },
         "the button is not shown in this game"},
        {"army in a classic game", [] { return press_hud_button(kHudArmy, &last_answer); },
         "the button is not shown in this game"},
        {"tv outside a replay", [] { return press_hud_button(kHudTv, &last_answer); },
         "the button is not shown in this game"},
        {"no idle worker", [] { return press_hud_button(kHudIdle, &last_answer); }, "no idle worker"},
        {"follow with nothing", [] { return press_hud_button(kHudFollow, &last_answer); },
         "no unit selected"},
        {"buildings and workers", [] { return select_army(&last_answer); }, "no army"},
        {"place -1", [] { return press_hud_place(-1, &last_answer); }, "a place is 0 to 8"},
        {"place 9", [] { return press_hud_place(9, &last_answer); }, "a place is 0 to 8"},
        {"group -1", [] { return press_hud_group(-1, &last_answer, 0); }, "a group is 0 to 9"},
        {"group 10", [] { return press_hud_group(10, &last_answer, 1); }, "a group is 0 to 9"},
        {"group 3", [] { return press_hud_group(3, &last_answer, 0); }, nullptr},
        {"eye outside a replay", [] { return press_hud_eye(0, &last_answer); }, "not a replay"},
    };
    for (const Press& p : kPresses) {
        last_answer   = nullptr;
        const bool ok = p.press();
        EXPECT_EQ(ok, p.answer == nullptr) << p.what;
        // EXPECT_STREQ takes two null pointers as equal, so a press that succeeds must also have
        // left the answer null.
        EXPECT_STREQ(last_answer, p.answer) << p.what;
    }
    // The lookup finds a button by a name in capitals, and a number past the last button has an
    // empty name, not a null one.
    EXPECT_EQ(hud_button_by_name("TERRAIN"), kHudTerrain);
    EXPECT_STREQ(hud_button_name(11), "");

    // The card's places: the hall's card.
    select({hall});
    // The hall is now selected and shows the test's card: place 0 is enabled, place 1 has the
    // condition that answers -1, and place 3 has no row in the card.
    const Press kPlaces[] = {
        {"place 0", [] { return press_hud_place(0, &last_answer); }, nullptr},
        {"a refused place", [] { return press_hud_place(1, &last_answer); }, "the button is grey"},
        {"an empty place", [] { return press_hud_place(3, &last_answer); }, "no button there"},
    };
    for (const Press& p : kPlaces) {
        last_answer   = nullptr;
        const bool ok = p.press();
        EXPECT_EQ(ok, p.answer == nullptr) << p.what;
        EXPECT_STREQ(last_answer, p.answer) << p.what;
    }

    // A replay: no groups, eyes only of the lobby's active eight.
    replay_playing = true;
    // Notes the lobby's players from the slots set up for this test, before the eyes are pressed:
    // slot 2 is taken and succeeds, slot 5 is empty and is refused like -1 and 8.
    note_active_players();
    const Press kReplay[] = {
        {"group in a replay", [] { return press_hud_group(0, &last_answer, 0); }, "no game the player plays"},
        {"eye -1", [] { return press_hud_eye(-1, &last_answer); }, "no player of the lobby's eight there"},
        {"eye 8", [] { return press_hud_eye(8, &last_answer); }, "no player of the lobby's eight there"},
        {"eye 5, no player", [] { return press_hud_eye(5, &last_answer); },
         "no player of the lobby's eight there"},
        {"eye 2", [] { return press_hud_eye(2, &last_answer); }, nullptr},
        {"idle in a replay", [] { return press_hud_button(kHudIdle, &last_answer); },
         "the button is not shown in this game"},
    };
    for (const Press& p : kReplay) {
        last_answer   = nullptr;
        const bool ok = p.press();
        EXPECT_EQ(ok, p.answer == nullptr) << p.what;
        EXPECT_STREQ(last_answer, p.answer) << p.what;
    }
    replay_playing = false;

    program_state          = 4;
    // The replay flag is already cleared, so the eye answers "not a replay", while a group gives
    // the same answer here as in a replay.
    const Press kOutside[] = {
        {"button", [] { return press_hud_button(kHudMenu, &last_answer); }, "no game"},
        {"place", [] { return press_hud_place(0, &last_answer); }, "no game"},
        {"group", [] { return press_hud_group(0, &last_answer, 0); }, "no game the player plays"},
        {"eye", [] { return press_hud_eye(0, &last_answer); }, "not a replay"},
    };
    for (const Press& p : kOutside) {
        last_answer   = nullptr;
        const bool ok = p.press();
        EXPECT_EQ(ok, p.answer == nullptr) << p.what;
        EXPECT_STREQ(last_answer, p.answer) << p.what;
    }
    program_state = 3;
}

TEST_F(HudGame, TheIdleButtonCyclesThroughTheIdleWorkersInListOrder) {
    std::vector<CUnit*> idle;
    // Idle and busy workers alternate, at x 300, 360, 420 and 330, 390, 450, so the cycle has to
    // step over a busy one between two idle ones.
    for (int i = 0; i < 3; ++i) {
        idle.push_back(worker(300 + 60 * i, kIdle));
        worker(330 + 60 * i, kGathering);
    }
    // The list runs from the newest unit: A is the first idle worker the walk meets.
    std::vector<CUnit*> order;
    // The expected order is read from the unit list itself with the same two conditions, type and
    // order, that mark an idle worker.
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->unit_type == kWorker && u->order_id == kIdle) {
            order.push_back(u);
        }
    }
    ASSERT_EQ(order.size(), 3u);
    // The fourth press wraps round to the first worker.
    const CUnit* expected[] = {order[0], order[1], order[2], order[0]};
    for (const CUnit* e : expected) {
        const char* answer = nullptr;
        // Each press goes on from the worker the press before it selected, so the first failure
        // ends the test.
        ASSERT_TRUE(press_hud_button(kHudIdle, &answer)) << answer;
        ASSERT_EQ(local_selection_count(), 1);
        EXPECT_EQ(local_selection_unit(0), e);
    }
}

TEST_F(HudGame, TheArmyButtonSelectsTheArmyOnly) {
    seen_unit(kSoldier, 600, 600);
    seen_unit(kSoldier, 640, 600);
    worker(300, kIdle);
    const char* answer = nullptr;
    // Calls select_army directly because the army button is not shown in a classic game and its
    // press would be refused.
    ASSERT_TRUE(select_army(&answer)) << answer;
    ASSERT_EQ(local_selection_count(), 2);
    EXPECT_EQ(local_selection_unit(0)->unit_type, kSoldier);
    EXPECT_EQ(local_selection_unit(1)->unit_type, kSoldier);
}

// Reads the HUD's JSON outside a game, in a game and in a replay, with this project's parser, and
// then hands the last text to jq as a second reader.
TEST_F(HudGame, TheStateJsonHasItsMembersAndIsValidUtf8) {
    // The commands must be registered before run_control_command can find them by name.
    register_hud_commands();
    std::string reply;
    program_state = 4;
    ASSERT_TRUE(run_control_command("hud", PortJson{}, reply));
    PortJson outside = parse_members(reply);
    // Stops the test on a wrong count, since members[3] is read below.
    ASSERT_EQ(json_count(outside), 4u) << reply;
    EXPECT_EQ(outside.members[0].name, "inGame");
    EXPECT_FALSE(json_member(outside, "inGame").flag);
    EXPECT_EQ(outside.members[3].name, "serial");
    program_state = 3;

    // A name written in the Korean code page comes out as UTF-8; a byte of neither as Windows-1252.
    const std::string          korean = "\xED\x95\x9C\xEA\xB8\x80";  // two Hangul syllables in UTF-8
    // The outside tool iconv produces the CP949 bytes, so the expected name does not rest on the
    // conversion under test. The octal escapes 355 225 234 are the bytes ED 95 9C of the first
    // syllable.
    const std::vector<uint8_t> cp949  = test_support::command_output(
         "printf '" + std::string("\\355\\225\\234\\352\\270\\200") + "' | iconv -f UTF-8 -t CP949");
    ASSERT_EQ(cp949.size(), 4u);
    std::memcpy(player_slots[1].name, cp949.data(), cp949.size());
    // The four copied bytes bring no terminator; without this one the tail "er 1" of the old name
    // would follow them.
    player_slots[1].name[4] = '\0';
    // FF is valid in neither UTF-8 nor CP949; in Windows-1252 it is the letter U+00FF, which UTF-8
    // writes as C3 BF.
    std::snprintf(player_slots[2].name, sizeof player_slots[2].name, "A\xFF");
    CUnit* s1 = seen_unit(kSoldier, 600, 600);
    select({s1});
    ASSERT_TRUE(run_control_command("hud", PortJson{}, reply));
    const PortJson state = parse_members(reply);
    EXPECT_EQ(json_string_or(json_member(json_element(json_member(state, "players"), 1), "name"), ""),
              korean);
    EXPECT_EQ(json_string_or(json_member(json_element(json_member(state, "players"), 2), "name"), ""),
              "A\xC3\xBF");
    const PortJson& values = json_member(state, "values");
    for (const PortJsonMember& m : values.members) {
        // rfind with a start of 0 can match at the very beginning alone, so this tests for the
        // prefix "replay.".
        EXPECT_NE(m.name.rfind("replay.", 0), 0u) << m.name << " outside a replay";
    }
    // The JSON counts pages from 1, while the snapshot counts them from 0.
    EXPECT_EQ(json_member(values, "selection.page").number, 1);
    EXPECT_EQ(json_member(values, "race").text, "velkar");
    EXPECT_EQ(json_member(values, "teams.count").number, 3);
    // An empty group still writes its count, as a number.
    EXPECT_EQ(json_member(values, "group.9.count").kind, kJsonNumber);
    EXPECT_EQ(json_count(json_member(state, "selection")), 1u);
    // The card lists all nine places, the empty ones included.
    EXPECT_EQ(json_count(json_member(state, "card")), 9u);
    EXPECT_EQ(json_member(json_member(state, "buttons"), "follow").kind, kJsonBool);

    // A replay's clock: 75 seconds are 1:15, 5 seconds 0:05.
    replay_playing            = true;
    // Kept because the loop below moves the global frame counter to set the clock.
    const uint32_t kept_frame = frame_counter;
    const int32_t  frame_ms   = frame_time_ms[replay_game_speed()];
    // Guards the division by frame_ms in the loop.
    ASSERT_GT(frame_ms, 0);
    const std::pair<int, const char*> clocks[] = {{75, "1:15"}, {5, "0:05"}};
    for (const auto& [seconds, shown] : clocks) {
        // Rounds up to the first frame at or past the wanted second. With 42 ms a frame, 75
        // seconds give frame 1786, which is 75012 ms and shows 1:15; rounding down would give
        // 74970 ms and show 1:14.
        frame_counter = static_cast<uint32_t>((seconds * 1000 + frame_ms - 1) / frame_ms);
        // The text of the last round stays in reply and is what jq reads below, so it still
        // describes a replay although the flag is cleared by then.
        hud_state_json(reply);
        const PortJson  replay = parse_members(reply);
        const PortJson& v      = json_member(replay, "values");
        EXPECT_EQ(json_member(v, "replay.elapsed").text, shown);
        EXPECT_EQ(json_member(v, "replay.progress").kind, kJsonNumber);
        EXPECT_EQ(json_member(v, "replay.step").kind, kJsonNumber);
    }
    frame_counter  = kept_frame;
    replay_playing = false;

    // jq reads the same text, and finds what the program wrote.
    const std::string file = tmp_ / "hud.json";
    // The file needs the outer braces that the reply leaves out.
    ASSERT_TRUE(plat::write_file_atomic(file, "{" + reply + "}"));
    const std::vector<uint8_t> jq = test_support::command_output(
        "jq -e '.inGame == true and (.values[\"replay.step\"] | type) == \"number\" and "
        "(.players | length) == 4' '" +
        file + "'");
    EXPECT_EQ(std::string(jq.begin(), jq.end()), "true\n");
}

TEST_F(HudGame, TheEventsJsonGivesTheLast256AfterTheSerialAskedFor) {
    register_hud_commands();
    // The counter may already have moved on when this test starts, so each serial below is
    // measured from here.
    const uint32_t base = hud_event_counter();
    // Writes more events than the 256 a reply gives. Even rounds recall group 0, odd ones change
    // the selection and pass -1 for no group.
    for (int i = 0; i < 600; ++i) {
        record_hud_event(i % 2 == 0 ? kHudGroupRecall : kHudSelectChange, nullptr, i % 2 == 0 ? 0 : -1);
    }
    PortJson request;
    ASSERT_TRUE(json_parse(R"({"since": )" + std::to_string(base) + "}", request));
    std::string reply;
    ASSERT_TRUE(run_control_command("hud_events", request, reply));
    const PortJson events = parse_members(reply);
    EXPECT_EQ(json_member(events, "serial").number, base + 600);
    const PortJson& list = json_member(events, "events");
    ASSERT_EQ(json_count(list), 256u);
    // The events have serials base + 1 to base + 600, so the last 256 begin at 600 - 256 + 1 =
    // 345. That one was written with i = 344, an even round, hence the group recall below.
    EXPECT_EQ(json_member(json_element(list, 0), "serial").number, base + 345);
    EXPECT_EQ(json_member(json_element(list, 255), "serial").number, base + 600);
    EXPECT_EQ(json_member(json_element(list, 0), "event").text, "group.recall");
    EXPECT_EQ(json_member(json_element(list, 0), "group").number, 0) << "group 0 is written";
    EXPECT_EQ(json_member(json_element(list, 1), "event").text, "select.change");
    EXPECT_EQ(json_member(json_element(list, 1), "group").kind, kJsonAbsent) << "no group, no group member";
    EXPECT_EQ(json_member(json_element(list, 1), "unit").kind, kJsonAbsent) << "no unit, no unit members";

    // Asking from the newest serial succeeds with an empty list; it is not an error.
    ASSERT_TRUE(json_parse(R"({"since": )" + std::to_string(base + 600) + "}", request));
    ASSERT_TRUE(run_control_command("hud_events", request, reply));
    EXPECT_EQ(json_count(json_member(parse_members(reply), "events")), 0u);
}

}  // namespace
