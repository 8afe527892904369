/*
 * Follows a selection from the player's click to the units' orders. Calls such as select_units,
 * select_units_in_box and recall_hotkey_group change the local selection and queue command bytes,
 * while executed_select and the functions ending in _command work on the selection rows and hotkey
 * groups kept per player. The tests read both sides: queued_commands for what was sent, and rows,
 * groups and unit orders for what executing it did. Groups hold unit ids and not pointers. Where a
 * test counts commands, it empties the turn buffer first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/right_click_input.h"
#include "engine/map/los.h"
#include "engine/map/map_events.h"
#include "engine/map/view_services.h"
#include "engine/net/NetTurns.h"
#include "engine/net/TurnBuffer.h"
#include "engine/pathing/PathingData.h"
#include "engine/pathing/sai_PathCreate.h"
#include "engine/shell/wndproc.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/orders/CUnitRightClick.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/svc/svc_modes.h"
#include "tests/support/event_watch.h"
#include "tests/support/plain_view.h"
#include "tests/support/queued_commands.h"
#include "tests/support/selection_stage.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Reads two bytes with the low one first, so 0x34 0x12 gives 0x1234. Nothing checks the length, so
// the caller must know that byte at + 1 exists.
uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at] | (b[at + 1] << 8));
}
// Joins two words, the low one first, and so needs four bytes from at.
uint32_t dword(const std::vector<uint8_t>& b, size_t at) {
    return word(b, at) | (word(b, at + 2) << 16);
}

// A game with the senders' commands taken by a recorder, the local player 0 seeing every sprite, at turn 0.
class Selections : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        selection_stage::start_selections();
        empty_turn_buffer();
        // Recalled groups are stamped with the turn, so the tests start from turn 0 and the
        // counter is put back afterwards.
        kept_turn_   = turn_counter;
        turn_counter = 0;
    }
    void TearDown() override {
        turn_counter = kept_turn_;
        empty_turn_buffer();
        selection_stage::end_selections();
    }
    CUnit* make(int type, int x, int y, int player = 0) {
        return selection_stage::seen_unit(type, x, y, player);
    }
    void executed_select(const std::vector<CUnit*>& units) { selection_stage::executed_select(units); }
    // Stops at the first empty place, so a unit behind a gap would be missing from the result;
    // comparing the row therefore also checks that it is packed. The bound is asked for each time
    // because a test may change the maximum.
    std::vector<CUnit*> row(int r) {
        std::vector<CUnit*> out;
        for (int i = 0; i < selection_maximum() && player_selection_unit(r, i) != nullptr; ++i) {
            out.push_back(player_selection_unit(r, i));
        }
        return out;
    }
    Scene   scene_;
    int32_t kept_turn_ = 0;
};

TEST_F(Selections, HotkeyGroupsAssignAddRecallAndPrune) {
    CUnit* a    = make(kSoldier, 200, 200);
    CUnit* b    = make(kSoldier, 240, 200);
    CUnit* c    = make(kWorker, 280, 200);
    CUnit* hall = make(kHall, 600, 600);

    executed_select({a, b});
    // True replaces the group with the acting player's selection, and false adds the selection
    // behind what is there.
    assign_hotkey_group_command(1, true);
    executed_select({c});
    assign_hotkey_group_command(1, false);
    EXPECT_EQ(hotkey_group(0, 1)[2], unit_to_id(c)) << "added behind the group";
    assign_hotkey_group_command(1, false);
    EXPECT_EQ(hotkey_group(0, 1)[3], 0u) << "a unit already held is not added twice";

    executed_select({hall});
    assign_hotkey_group_command(2, true);
    executed_select({a});
    assign_hotkey_group_command(2, false);
    EXPECT_EQ(hotkey_group(0, 2)[1], 0u) << "a group holding a building takes nothing more";
    recall_hotkey_group_command(2);
    EXPECT_EQ(row(0), std::vector<CUnit*>{hall}) << "a lone building is recalled";

    // A stored group of a building and a soldier recalls the soldier and loses the building.
    UnitId* mixed = hotkey_group(0, 3);
    // The ids are written straight into the group to get the mix. Recalling it must drop the
    // building at 0, move the soldier from 1 to 0 and clear 1.
    mixed[0]      = unit_to_id(hall);
    mixed[1]      = unit_to_id(b);
    recall_hotkey_group_command(3);
    EXPECT_EQ(row(0), std::vector<CUnit*>{b});
    EXPECT_EQ(mixed[0], unit_to_id(b));
    EXPECT_EQ(mixed[1], 0u);

    kill_unit(a);
    // The step lets the death take effect before the recall looks the ids up.
    step_units();
    recall_hotkey_group_command(1);
    // Group 1 held a, b, c. The last entry, c, moves into a's place at 0, which gives c, b and
    // leaves index 2 empty; the order is not kept.
    EXPECT_EQ(row(0), (std::vector<CUnit*>{c, b})) << "the dead unit's place takes the last entry";
    EXPECT_EQ(hotkey_group(0, 1)[2], 0u);

    // Local recall selects at once and sends the recall command.
    empty_turn_buffer();
    recall_hotkey_group(1);
    EXPECT_EQ(local_selection_count(), 2);
    // One command only: the recall sends the group's number, not a second command listing the
    // units.
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(queued_commands()[0], (std::vector<uint8_t>{0x13, 1, 1}));
}

TEST_F(Selections, RecalledGroupsAreRememberedLeastRecentlyUsedFirst) {
    std::vector<CUnit*> units;
    for (int i = 0; i < 3; ++i) {
        units.push_back(make(kSoldier, 200 + 40 * i, 300));
        executed_select({units.back()});
        assign_hotkey_group_command(i + 1, true);
    }
    for (int g = 1; g <= 3; ++g) {
        // The three recalls get the stamps 1, 2 and 3, so the order in which they were remembered
        // can be read back.
        turn_counter = g;  // each recall at a later turn: its stamp
        recall_hotkey_group_command(g);
    }
    EXPECT_EQ(hotkey_group(0, 17)[0], unit_to_id(units[0])) << "equal stamps: the highest slot first";
    EXPECT_EQ(hotkey_group(0, 16)[0], unit_to_id(units[1]));
    EXPECT_EQ(hotkey_group(0, 15)[0], unit_to_id(units[2]));
    // Indexes 7 and 5 here belong to groups 17 and 15, recalled at turns 1 and 3, so the first
    // stamp is the smaller.
    EXPECT_LT(remembered_group_stamp(0, 7), remembered_group_stamp(0, 5));

    // Unit 0 also joins the most recently remembered group: that one is chosen.
    hotkey_group(0, 15)[1] = unit_to_id(units[0]);
    // Unit 0 is now in group 17, stamped 1, and in group 15, stamped 3. The later stamp wins, so
    // the selection is unit 2 followed by unit 0.
    EXPECT_EQ(select_recent_group_of_unit(unit_to_id(units[0])), 1);
    EXPECT_EQ(local_selection_count(), 2);
    EXPECT_EQ(local_selection_unit(0), units[2]);
    // An id that no remembered group holds gives 0.
    EXPECT_EQ(select_recent_group_of_unit(12345), 0);
}

TEST_F(Selections, IteratingDropsDeadUnitsFromEveryRow) {
    CUnit* a = make(kSoldier, 200, 200);
    CUnit* b = make(kSoldier, 240, 200);
    executed_select({a, b});
    set_acting_player(1);
    // Puts the same unit in another player's row. Only player 0's selection is walked below, yet
    // row 1 must be empty afterwards too.
    put_in_selection(a, 1, 0);
    set_acting_player(0);
    kill_unit(a);
    step_units();
    std::vector<CUnit*> seen;
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        seen.push_back(u);
    }
    EXPECT_EQ(seen, std::vector<CUnit*>{b});
    EXPECT_TRUE(row(1).empty());
    // While a unit is forced, the walk gives that unit alone and then ends. It has to be cleared
    // again, or later walks would still give it in place of the selection.
    set_forced_selection_unit(b);
    EXPECT_EQ(first_selected_unit(), b);
    EXPECT_EQ(next_selected_unit(), nullptr);
    set_forced_selection_unit(nullptr);
}

TEST_F(Selections, ExtendedGamesGiveEverySeatARowAndGroups) {
    extended_players_enabled = true;
    EXPECT_EQ(selection_row_count(), 65);
    CUnit* u = make(kSoldier, 200, 200, 0);
    // The owner is written directly, without the work of a real change of owner, so it is set back
    // to 0 before the test ends.
    u->owner = 40;
    set_acting_player(40);
    EXPECT_EQ(put_in_selection(u, 40, 0), 1);
    assign_hotkey_group_command(4, true);
    EXPECT_EQ(hotkey_group(40, 4)[0], unit_to_id(u));
    recall_hotkey_group_command(4);
    EXPECT_EQ(row(40), std::vector<CUnit*>{u});
    u->owner                 = 0;
    extended_players_enabled = false;
    EXPECT_EQ(put_in_selection(u, 40, 0), 0) << "a classic game has 8 rows";
}

TEST_F(Selections, BoxAndClickSelectionRules) {
    CUnit* a     = make(kSoldier, 200, 200);
    CUnit* b     = make(kSoldier, 240, 200);
    CUnit* enemy = make(kSoldier, 280, 200, 1);
    CUnit* hall  = make(kHall, 700, 700);
    // The arguments are left, top, right and bottom in pixels. The box holds all three soldiers,
    // at x 200, 240 and 280, and the enemy at 280 is left out.
    select_units_in_box(150, 150, 300, 250);
    ASSERT_EQ(local_selection_count(), 2) << "own soldiers win over the enemy";
    EXPECT_EQ(local_selection_unit(0), a);
    EXPECT_EQ(local_selection_unit(1), b);
    ASSERT_FALSE(queued_commands().empty());
    EXPECT_EQ(queued_commands().back()[0], 0x09) << "a new selection";
    EXPECT_EQ(queued_commands().back()[1], 2);
    // The ids follow the command byte and the count, two bytes each, so the one at byte 2 is b,
    // the last selected.
    EXPECT_EQ(word(queued_commands().back(), 2), unit_to_id(b) & 0xFFFF) << "ids last unit first";

    // Starting at x 270 leaves out b at 240, so the enemy is the only unit in the box.
    select_units_in_box(270, 150, 300, 250);
    ASSERT_EQ(local_selection_count(), 1) << "a box over one enemy selects it";
    EXPECT_EQ(local_selection_unit(0), enemy);
    select_units_in_box(650, 650, 750, 750);
    EXPECT_EQ(local_selection_unit(0), hall);

    std::vector<CUnit*> many;
    // Two rows of seven at x 1000 to 1120 and y 1000 and 1020, all inside the box, so only the
    // limit can cut 14 down to 12.
    for (int i = 0; i < 14; ++i) {
        many.push_back(make(kSoldier, 1000 + 20 * (i % 7), 1000 + 20 * (i / 7)));
    }
    select_units_in_box(950, 950, 1200, 1100);
    EXPECT_EQ(local_selection_count(), 12) << "the classic limit";

    // Type selection by model: same owner, type and burrowed state.
    b->status |= kUnitBurrowed;
    // The candidates end with a null pointer and carry no count; the result is the number of units
    // written to out.
    CUnit* out[256] = {};
    CUnit* found[]  = {a, b, enemy, hall, nullptr};
    EXPECT_EQ(collect_box_selection(found, out, a), 1) << "a burrowed soldier does not join a standing one";
    EXPECT_EQ(out[0], a);
    // Only the burrowed bit changes between the two calls, which shows that it alone kept b out.
    // The enemy and the hall stay out in both.
    b->status &= ~kUnitBurrowed;
    EXPECT_EQ(collect_box_selection(found, out, a), 2);
}

TEST_F(Selections, BigSelectionsDropBuildingsFromMixedBoxes) {
    reset_selections();
    set_selection_maximum(255);
    EXPECT_EQ(selection_maximum(), 255);
    CUnit* a        = make(kSoldier, 200, 200);
    CUnit* hall     = make(kHall, 300, 300);
    CUnit* out[256] = {};
    CUnit* mixed[]  = {hall, a, nullptr};
    // Without a model unit the building gives way to the soldier even though it comes first; a box
    // with nothing but buildings still selects one.
    EXPECT_EQ(collect_box_selection(mixed, out, nullptr), 1);
    EXPECT_EQ(out[0], a);
    CUnit* halls[] = {hall, nullptr};
    EXPECT_EQ(collect_box_selection(halls, out, nullptr), 1);
    EXPECT_EQ(out[0], hall);
}

// The view as a test sees it: 640 x 400 pixels, and every move asked of it recorded.
using ViewMoveWatch = test_support::EventWatch<ViewMoveAsked, ViewMoveAskedPlace>;
// Time moves only when a test sets it. It is a variable at file scope because the recall clock is
// a plain function pointer and cannot carry state of its own.
uint64_t clock_ms   = 0;
uint64_t test_clock() {
    return clock_ms;
}

// Pressing a recall key twice quickly centres the view on the group; a third press does not, and a press of
// another group or a plain selection between the two forgets the first.
TEST_F(Selections, RecallingTheSameGroupTwiceQuicklyCentresTheView) {
    plain_view::show(0, 0, 400);
    ViewMoveWatch moves(view_move_asked);
    set_hotkey_recall_clock(&test_clock);
    CUnit* a = make(kSoldier, 1000, 800);
    CUnit* b = make(kSoldier, 1100, 900);
    executed_select({a, b});
    assign_hotkey_group_command(3, true);
    executed_select({a});
    assign_hotkey_group_command(4, true);

    struct Press {
        uint64_t    at;
        int         group;  // -1: a click selection in between
        bool        centres;
        const char* what;
    };
    // 10499 - 10000 is 499 ms, so the second press centres. That uses the pair up, so 10600 counts
    // as a first press and 11100, exactly 500 ms later, is too late. The last press comes only 200
    // ms after group 3's previous one, but the click in between has made it a first press again.
    const Press presses[] = {
        {10000, 3, false, "a first press"},
        {10499, 3, true, "a second press within 499 ms"},
        {10600, 3, false, "the third press starts over"},
        {11100, 3, false, "500 ms later is too late"},
        {11200, 4, false, "another group"},
        {11300, 3, false, "group 3 again after group 4"},
        {11400, -1, false, "a selection by click"},
        {11500, 3, false, "group 3 after the click"},
    };
    for (const Press& p : presses) {
        clock_ms = p.at;
        moves.heard.clear();
        if (p.group < 0) {
            select_units(1, &b, false, true);
        } else {
            recall_hotkey_group(p.group);
        }
        EXPECT_EQ(moves.heard.size(), p.centres ? 1u : 0u) << p.what;
    }
    // Centred on the average of the pair, on the view's 8-pixel grid.
    clock_ms = 20000;
    // Well over 500 ms after the last press of the loop, so this one is a first press and only the
    // next may centre the view.
    recall_hotkey_group(3);
    moves.heard.clear();
    clock_ms = 20100;
    recall_hotkey_group(3);
    ASSERT_EQ(moves.heard.size(), 1u);
    // The pair's average is 1050, 850. Taking off half the view, 320 and 200, gives 730, 650, and
    // clearing the low three bits gives 728, 648.
    EXPECT_EQ(std::make_pair(moves.heard[0].event.x, moves.heard[0].event.y),
              std::make_pair((1050 - 320) & ~7, (850 - 200) & ~7));
    EXPECT_EQ(sent_selection_count(), 2) << "the recalled group became the sent selection";
    // The clock is shared by all recalls, so the test's own must not stay behind.
    set_hotkey_recall_clock(nullptr);
    plain_view::hide();
}

// What the selections told the command stream, each happening heard in the stream's own place before the
// stream itself hears it, so the sent selection still follows.
class StreamHearing {
public:
    // Each listen call puts a handler in the stream's place and hands back the one that was there,
    // which the handlers need for passing the event on. The object gives its own address as
    // context, so it must stay where it is while it listens.
    StreamHearing() {
        kept_recall_ = hotkey_group_recalled.listen(HotkeyGroupRecalledPlace::command_stream, recalled, this);
        kept_left_   = unit_left_selections.listen(UnitLeftSelectionsPlace::command_stream, left, this);
        kept_reset_  = selections_reset.listen(SelectionsResetPlace::command_stream, reset, this);
        kept_cleared_ = hotkey_groups_cleared.listen(HotkeyGroupsClearedPlace::command_stream, cleared, this);
    }
    // Puts the earlier listeners back, so no place keeps the address of an object that is gone.
    ~StreamHearing() {
        hotkey_group_recalled.listen(HotkeyGroupRecalledPlace::command_stream, kept_recall_);
        unit_left_selections.listen(UnitLeftSelectionsPlace::command_stream, kept_left_);
        selections_reset.listen(SelectionsResetPlace::command_stream, kept_reset_);
        hotkey_groups_cleared.listen(HotkeyGroupsClearedPlace::command_stream, kept_cleared_);
    }
    // A copy would put the listeners back a second time when it is destroyed, while the handlers
    // still point at the first object.
    StreamHearing(const StreamHearing&)            = delete;
    StreamHearing& operator=(const StreamHearing&) = delete;

    std::vector<std::string>  heard;
    std::vector<CUnit*>       recalled_units;
    std::vector<const CUnit*> left_units;

private:
    // Static, because a listener is a plain function; the object comes back through the context.
    // It records first and passes on second, and without the passing on the sent selection would
    // stop following the recalls.
    static void recalled(const HotkeyGroupRecalled& recall, void* context) {
        auto* self = static_cast<StreamHearing*>(context);
        self->heard.push_back("recalled " + std::to_string(recall.group));
        // The event carries only a pointer and a count, so the units are copied for checking after
        // the event is over.
        self->recalled_units.assign(recall.units, recall.units + recall.count);
        if (self->kept_recall_ != nullptr) {
            self->kept_recall_(recall, nullptr);
        }
    }
    static void left(const UnitLeftSelections& leaving, void* context) {
        auto* self = static_cast<StreamHearing*>(context);
        self->heard.push_back("left");
        self->left_units.push_back(leaving.unit);
        if (self->kept_left_ != nullptr) {
            self->kept_left_(leaving, nullptr);
        }
    }
    static void reset(const SelectionsReset& event, void* context) {
        auto* self = static_cast<StreamHearing*>(context);
        self->heard.push_back("reset");
        if (self->kept_reset_ != nullptr) {
            self->kept_reset_(event, nullptr);
        }
    }
    static void cleared(const HotkeyGroupsCleared& event, void* context) {
        auto* self = static_cast<StreamHearing*>(context);
        self->heard.push_back("cleared");
        if (self->kept_cleared_ != nullptr) {
            self->kept_cleared_(event, nullptr);
        }
    }
    // Null where the place was empty before, which is why each handler tests its pointer before
    // calling it.
    EventList<HotkeyGroupRecalled, HotkeyGroupRecalledPlace>::Listener kept_recall_  = nullptr;
    EventList<UnitLeftSelections, UnitLeftSelectionsPlace>::Listener   kept_left_    = nullptr;
    EventList<SelectionsReset, SelectionsResetPlace>::Listener         kept_reset_   = nullptr;
    EventList<HotkeyGroupsCleared, HotkeyGroupsClearedPlace>::Listener kept_cleared_ = nullptr;
};

// A recall, a unit leaving every selection, the groups emptied and the selections set up afresh are each told
// once, in the order they happen, with the recalled units; the sent selection follows them.
TEST_F(Selections, TheCommandStreamHearsEachSelectionHappeningOnceInOrder) {
    CUnit* a = make(kSoldier, 200, 200);
    CUnit* b = make(kSoldier, 240, 200);
    executed_select({a, b});
    assign_hotkey_group_command(4, true);
    // Created after the group is assigned, so the list begins with the recall.
    StreamHearing stream;
    recall_hotkey_group(4);
    EXPECT_EQ(stream.recalled_units, (std::vector<CUnit*>{a, b}));
    EXPECT_EQ(sent_selection_count(), 2) << "the recalled group became the sent selection";
    remove_unit_from_all_selections(a);
    EXPECT_EQ(stream.left_units, std::vector<const CUnit*>{a});
    EXPECT_EQ(sent_selection_count(), 1) << "the unit left the sent selection";
    clear_hotkey_groups();
    reset_selections();
    EXPECT_EQ(sent_selection_count(), 0);
    EXPECT_EQ(stream.heard, (std::vector<std::string>{"recalled 4", "left", "cleared", "reset"}));
}

// The added list of a selection change names only units the local player sees.
TEST_F(Selections, ASelectionChangeAddsOnlyUnitsTheLocalPlayerSees) {
    CUnit* seen    = make(kSoldier, 200, 200);
    CUnit* unseen  = make(kSoldier, 240, 200);
    CUnit* picked  = make(kSoldier, 280, 200);
    CUnit* first[] = {seen};
    // Selecting one unit first makes the next call a change to an existing selection, which can be
    // sent as an addition.
    select_units(1, first, false, true);
    // 0xFE clears bit 0, the bit of the local player 0, and leaves the other players' bits set.
    unseen->sprite->visibility = 0xFE;
    empty_turn_buffer();
    CUnit* next[] = {seen, unseen, picked};
    select_units(3, next, false, true);
    ASSERT_EQ(queued_commands().size(), 1u);
    // The command 0x0A carries a count of 1 and one id with its low byte first. The first unit is
    // missing because it was already selected, and the second because the local player does not
    // see it.
    EXPECT_EQ(queued_commands()[0], (std::vector<uint8_t>{0x0A, 1, static_cast<uint8_t>(unit_to_id(picked)),
                                                          static_cast<uint8_t>(unit_to_id(picked) >> 8)}));
}

// Right clicks: the command bytes sent, then the orders that executing them gives a mixed selection.
TEST_F(Selections, RightClickSendsItsCommandAndEachUnitTakesItsKindsOrder) {
    CUnit* soldier  = make(kSoldier, 400, 400);
    CUnit* worker   = make(kWorker, 440, 400);
    CUnit* enemy    = make(kSoldier, 900, 400, 1);
    CUnit* minerals = make(kMinerals, 600, 900, kNeutralPlayer);
    CUnit* flyer    = make(kFlyer, 300, 700);
    CUnit* pick[]   = {soldier, worker};
    select_units(2, pick, false, true);
    // Both sides must hold the pair: the click is sent for the local selection, but the orders go
    // to the units in the acting player's row.
    executed_select({soldier, worker});

    struct Click {
        const char* what;
        CUnit*      target;
        int32_t     x, y;
        int         soldier_order;
        int         worker_order;
    };
    // The expected orders differ only for the mineral field, where the worker gets 85 and the
    // soldier 10. On ground, enemy and own flyer the two take the same order.
    const Click clicks[] = {
        {"ground", nullptr, 1000, 1200, 6, 6},
        {"enemy", enemy, 900, 400, 10, 10},
        {"mineral field", minerals, 600, 900, 10, 85},  // the neutral field is no ally
        {"own flyer", flyer, 300, 700, 49, 49},
    };
    for (const Click& c : clicks) {
        empty_turn_buffer();
        ASSERT_TRUE(right_click_at_point(c.x, c.y, c.target)) << c.what;
        ASSERT_EQ(queued_commands().size(), 1u) << c.what;
        const std::vector<uint8_t> b = queued_commands()[0];
        // Ten bytes: the command at 0, x at 1, y at 3, the target's id at 5, a unit type at 7 and
        // the queued flag at 9. A click without a target sends id 0.
        ASSERT_EQ(b.size(), 10u) << c.what;
        EXPECT_EQ(b[0], 0x14);
        EXPECT_EQ(word(b, 1), static_cast<uint32_t>(c.x));
        EXPECT_EQ(word(b, 3), static_cast<uint32_t>(c.y));
        EXPECT_EQ(word(b, 5), c.target != nullptr ? unit_to_id(c.target) & 0xFFFF : 0u) << c.what;
        EXPECT_EQ(word(b, 7), kNoUnitType);
        EXPECT_EQ(b[9], 0) << "not queued";

        // The target is rebuilt from the bytes that were sent and not taken from the table, so a
        // wrongly packed id would also show in the units' orders.
        CUnit* target = word(b, 5) != 0 ? unit_from_id(word(b, 5)) : nullptr;
        set_acting_player(0);
        right_click_selection(static_cast<int16_t>(word(b, 1)), static_cast<int16_t>(word(b, 3)), target,
                              static_cast<int>(word(b, 7)), b[9] != 0);
        EXPECT_EQ(soldier->order_id, c.soldier_order) << c.what;
        EXPECT_EQ(worker->order_id, c.worker_order) << c.what;
        EXPECT_EQ(soldier->order_target_unit, c.target) << c.what;
    }
    // Moving to open ground keeps the pair's formation: each keeps its offset from the group's centre.
    EXPECT_EQ(worker->order_target_x - soldier->order_target_x, 0) << "units moved to a unit go to it";

    // Wide unit ids: the 12-byte form with the target's long id.
    const int32_t shift = unit_table.id_shift;
    // A larger shift changes how ids are packed, so the expected id has to be made while it is in
    // place.
    unit_table.id_shift = 13;
    const UnitId wide   = unit_to_id(enemy);
    empty_turn_buffer();
    send_cmd_right_click(900, 400, enemy, kNoUnitType, true);
    // Put back before the ASSERT lines, since a failing one leaves the test at once and the shift
    // would stay changed.
    unit_table.id_shift = shift;
    ASSERT_EQ(queued_commands().size(), 1u);
    // Two bytes longer than the short form because the id at 5 takes four bytes, which moves the
    // queued flag from 9 to 11.
    ASSERT_EQ(queued_commands()[0].size(), 12u);
    EXPECT_EQ(queued_commands()[0][0], 0x94);
    EXPECT_EQ(dword(queued_commands()[0], 5), wide) << "the target's whole id";
    EXPECT_EQ(queued_commands()[0][11], 1);
}

// A unit whose place in the group falls on ground it cannot stand on walks its spot toward the group's point
// and takes the first spot it can stand on.
TEST_F(Selections, AFormationSpotOnAWallMovesTowardTheGroupsPoint) {
    // Open ground with a wall two tiles wide at tile columns 45 and 46 (pixels 1440..1503).
    static std::vector<uint32_t> flags;
    static std::vector<uint16_t> entries;
    // The vectors and the terrain are static because the map is given raw pointers to them, which
    // must stay good after the test body returns.
    static std::vector<uint16_t> minitiles(16, 1);
    const int                    w = map_size.width_tiles;
    const int                    h = map_size.height_tiles;
    flags.assign(static_cast<size_t>(w) * h, kTileWalkable);
    entries.assign(flags.size(), 0);
    // Flags lie row by row, so y * w + 45 is column 45 of row y. Clearing both columns in every
    // row makes a wall from top to bottom.
    for (int y = 0; y < h; ++y) {
        flags[static_cast<size_t>(y) * w + 45] = 0;
        flags[static_cast<size_t>(y) * w + 46] = 0;
    }
    static MapTerrain terrain;
    terrain = MapTerrain{w, h, flags.data(), entries.data(), minitiles.data(), 1};
    set_map_terrain(&terrain);
    // The regions built for the earlier map are freed before new ones are made from these flags.
    free_pathing_data();
    ASSERT_TRUE(build_path_regions(w, h, terrain.tile_flags));

    CUnit* a = make(kSoldier, 400, 400);
    CUnit* b = make(kSoldier, 480, 400);
    a->path_flags |= 1;
    b->path_flags |= 1;
    executed_select({a, b});
    // The group's centre is at x 440, so the shift is 1400 - 440 = 960. That sends a from 400 to
    // 1360 and b from 480 to 1440, which is the first pixel of tile column 45.
    right_click_selection(1400, 1000, nullptr, kNoUnitType, false);
    EXPECT_EQ(a->order_target_x, 1360) << "a's place is open ground";
    // b's place, 1440, is on the wall: 10-pixel steps toward the point give 1430, where its box fits.
    EXPECT_EQ(b->order_target_x, 1430);
    // Both units stand level with the centre, so b's spot has the point's own y, and walking
    // toward the point changes only x.
    EXPECT_EQ(b->order_target_y, 1000);
}

TEST_F(Selections, GroupMovesKeepFormationOnlyWhenCompact) {
    CUnit* a = make(kSoldier, 400, 400);
    CUnit* b = make(kSoldier, 480, 400);
    a->path_flags |= 1;
    b->path_flags |= 1;
    executed_select({a, b});
    SelectionFormation f;
    compute_selection_formation(&f, 1400, 1000, true);
    EXPECT_EQ(f.flags, 8 | 3);
    // The offset runs from the middle of the group to the point; with units at 400 and 480 the
    // middle is 440, so each unit is to move 960 to the right.
    EXPECT_EQ(f.offset_x, 1400 - 440);
    right_click_selection(1400, 1000, nullptr, kNoUnitType, false);
    // The 80 pixels between the two, 480 - 400, must be the same at the goal.
    EXPECT_EQ(b->order_target_x - a->order_target_x, 80);

    // x 420 lies between the units at 400 and 480, and y 400 is their own row.
    compute_selection_formation(&f, 420, 400, true);
    EXPECT_EQ(f.flags & 4, 4) << "a point inside the group gathers";

    // Stands 300 pixels below a, well over the 192 that a formation may measure.
    CUnit* far = make(kSoldier, 400, 700);
    far->path_flags |= 1;
    executed_select({a, far});
    compute_selection_formation(&f, 1400, 1000, true);
    // Only the 8 is left of the earlier 8 | 3, so the low bits go with keeping the formation.
    EXPECT_EQ(f.flags, 8) << "a group taller than 192 pixels goes to the point";
    right_click_selection(1400, 1000, nullptr, kNoUnitType, false);
    EXPECT_EQ(a->order_target_x, far->order_target_x);
}

}  // namespace
