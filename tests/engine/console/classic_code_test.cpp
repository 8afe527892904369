/*
 * Checks the table that maps addresses of the classic code to this program's routines, where a row
 * is an address, a routine and a kind. The tests read the rows in bulk through
 * get_classic_function_table and look single ones up both ways: address and kind to routine,
 * routine and kind back to address. Rows of the menu screens get their routines from
 * register_menu_classic_routines, so a test that looks at those rows calls it first. The last two
 * tests follow the table into the globals map, first as a list of entries handed over by a hook,
 * then as the code pointers of a data image being loaded.
 */
#include "engine/console/classic_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/globals_map.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/wirefram.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/snd_dlgs.h"
#include "engine/game/victory.h"
#include "engine/dialogs/vid_dlg.h"
#include "engine/map/maphdr.h"
#include "engine/menus/gluChat.h"
#include "engine/menus/gluCreat.h"
#include "engine/menus/gluJoin.h"
#include "engine/menus/gluLoad.h"
#include "engine/menus/gluLogin.h"
#include "engine/menus/gluPopup.h"
#include "engine/menus/gluRdy.h"
#include "engine/menus/gluScore.h"
#include "engine/menus/menu_classic_code.h"
#include "engine/menus/tips.h"
#include "engine/menus/uiSingle.h"
#include "tests/support/data_folder.h"

namespace {

// Pins the table's shape: its size, its two end keys, its order and its bounds. Adding or removing
// a row means changing the count of 383 here and in the test of the menu rows.
TEST(ClassicCodeTable, HoldsItsRowsInStrictlyAscendingOrderInsideTheCodeRangeAndNeverChanges) {
    uint32_t                   count = 0;
    const ClassicFunctionPair* rows  = get_classic_function_table(&count);
    // This has to be an assertion that ends the test: count is unsigned, so with a count of 0 the
    // index count - 1 below would wrap round and read far outside the table.
    ASSERT_EQ(count, 383u);
    EXPECT_EQ(rows[0].address, 0x405E1Eu);
    EXPECT_EQ(rows[count - 1].address, 0x4C9630u);
    for (uint32_t i = 0; i < count; ++i) {
        // The code range is half open: its start address may be a key, its end address may not.
        EXPECT_GE(rows[i].address, kClassicCodeStart);
        EXPECT_LT(rows[i].address, kClassicCodeEnd);
        // No row may be empty, even when the menus have not registered yet, because nothing in
        // this test calls their registration.
        EXPECT_NE(rows[i].routine, nullptr) << std::hex << rows[i].address;
        // The first row has no row before it. For the others the comparison is strict, so it
        // refuses two rows with the same address as well as a wrong order; an address therefore
        // belongs to a single row and a single kind.
        if (i > 0) {
            EXPECT_LT(rows[i - 1].address, rows[i].address) << "row " << i;
        }
    }
    // A second call has to give back the same pointer and the same count, so callers may keep the
    // rows pointer instead of asking again.
    uint32_t again = 0;
    EXPECT_EQ(get_classic_function_table(&again), rows);
    EXPECT_EQ(again, 383u);
}

// Counts rows by address range and kind together. A kind alone would not do, since some kinds also
// have rows elsewhere: 0x4A04B0 is a button action outside the range that holds the 53, and
// 0x4BE940 is a button condition outside the range that holds the 60.
TEST(ClassicCodeTable, CountsEveryGroupsRowsOfTheirKind) {
    struct Group {
        uint32_t    first;
        uint32_t    last;
        RoutineKind kind;
        int         rows;
    };
    // Both ends of a range belong to it. The last two groups share one range and differ in kind
    // alone, so their rows lie among the same addresses: 8 of one kind and 2 of the other. The
    // groups add up to 223 of the 383 rows; the remainder is in no group here.
    const Group groups[] = {
        {0x467E50, 0x469320, RoutineKind::kSectionHandler, 31},
        {0x47C310, 0x47CA50, RoutineKind::kButtonAction, 53},
        {0x49F410, 0x4A0490, RoutineKind::kButtonCondition, 60},
        {0x4B5620, 0x4B69E0, RoutineKind::kTriggerAction, 47},
        {0x4B8E70, 0x4B9580, RoutineKind::kTriggerCondition, 22},
        {0x405E1E, 0x40730E, RoutineKind::kFrameBlitter, 8},
        {0x405E1E, 0x40730E, RoutineKind::kFrameBlitterTable, 2},
    };
    uint32_t                   count = 0;
    const ClassicFunctionPair* rows  = get_classic_function_table(&count);
    for (const Group& g : groups) {
        int n = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // The && operators bind tighter than the conditional, so a row adds 1 when all three
            // tests hold and 0 otherwise. For the third group, the row at 0x4A0490 still counts
            // because it equals the last address, while 0x4A04B0 fails on both range and kind.
            n += rows[i].address >= g.first && rows[i].address <= g.last && rows[i].kind == g.kind ? 1 : 0;
        }
        EXPECT_EQ(n, g.rows) << routine_kind_name(g.kind) << " from " << std::hex << g.first;
    }
}

TEST(ClassicCodeTable, TheDialogFrameworksAndTheConsolesRoutinesStandAtTheirKeys) {
    // The routines have different signatures, so each is kept here as the table's common
    // ClassicRoutine pointer. That form serves for comparing; to call one, it must first be turned
    // back into the type that belongs to its kind, as classic_routine_as does in the tests further
    // down.
    struct Case {
        uint32_t       address;
        RoutineKind    kind;
        ClassicRoutine routine;
    };
    // The two trigger entries take their expected routine from the trigger tables by index. Index
    // 1 of the conditions stands at 0x4B8E90, above the keys 0x4B8E70 and 0x4B8E80 whose routines
    // answer 1 and 0, whereas index 1 of the actions stands at the very first key of its group,
    // 0x4B5620.
    const Case cases[] = {
        {0x4C1470, RoutineKind::kControlHandler, as_classic_routine(dialog_proc)},
        {0x4C17E0, RoutineKind::kControlHandler, as_classic_routine(image_proc)},
        {0x4C1860, RoutineKind::kControlHandler, as_classic_routine(label_proc)},
        {0x4C37D0, RoutineKind::kControlDraw, as_classic_routine(label_right_draw)},
        {0x4C37F0, RoutineKind::kControlDraw, as_classic_routine(dialog_draw)},
        {0x4C3860, RoutineKind::kControlDraw, as_classic_routine(button_draw)},
        {0x4C3890, RoutineKind::kControlDraw, as_classic_routine(option_button_draw)},
        {0x4C39B0, RoutineKind::kControlDraw, as_classic_routine(checkbox_draw)},
        {0x4C3B20, RoutineKind::kControlDraw, as_classic_routine(image_draw)},
        {0x4C3B40, RoutineKind::kControlDraw, as_classic_routine(edit_box_draw)},
        {0x4C3BA0, RoutineKind::kControlDraw, as_classic_routine(label_left_draw)},
        {0x4C3BC0, RoutineKind::kControlDraw, as_classic_routine(label_center_draw)},
        {0x4C63B0, RoutineKind::kControlHandler, as_classic_routine(combo_box_proc)},
        {0x4C6480, RoutineKind::kControlHandler, as_classic_routine(list_box_proc)},
        {0x4C6700, RoutineKind::kControlDraw, as_classic_routine(combo_box_draw)},
        {0x4C6740, RoutineKind::kControlDraw, as_classic_routine(list_box_draw)},
        {0x4C74A0, RoutineKind::kControlHandler, as_classic_routine(checkbox_proc)},
        {0x4C7500, RoutineKind::kControlHandler, as_classic_routine(button_proc)},
        {0x4C7540, RoutineKind::kControlHandler, as_classic_routine(option_button_proc)},
        {0x4C7880, RoutineKind::kControlHandler, as_classic_routine(edit_box_proc)},
        {0x4C8150, RoutineKind::kControlDraw, as_classic_routine(animated_button_draw)},
        {0x4C82B0, RoutineKind::kControlHandler, as_classic_routine(animated_button_overlay_proc)},
        {0x4C82F0, RoutineKind::kControlHandler, as_classic_routine(animated_button_proc)},
        {0x4C83B0, RoutineKind::kControlHandler, as_classic_routine(animated_button_plain_proc)},
        {0x4C8D10, RoutineKind::kControlDraw, as_classic_routine(hscroll_bar_draw)},
        {0x4C9060, RoutineKind::kControlDraw, as_classic_routine(vscroll_bar_draw)},
        {0x4C9630, RoutineKind::kControlHandler, as_classic_routine(scroll_bar_proc)},
        {0x4A0660, RoutineKind::kControlHandler, as_classic_routine(command_button_proc)},
        {0x4A09F0, RoutineKind::kControlHandler, as_classic_routine(command_progress_proc)},
        {0x4A11E0, RoutineKind::kButtonAction, as_classic_routine(switch_button_set)},
        {0x4A6500, RoutineKind::kControlHandler, as_classic_routine(menu_button_proc)},
        {0x49F410, RoutineKind::kButtonCondition, as_classic_routine(cond_always)},
        {0x4A0490, RoutineKind::kButtonCondition, as_classic_routine(cond_single_can_make_unit)},
        {0x47C310, RoutineKind::kButtonAction, as_classic_routine(act_attack)},
        {0x47C660, RoutineKind::kButtonAction, as_classic_routine(act_research)},
        {0x47CA50, RoutineKind::kButtonAction, as_classic_routine(act_build_skor)},
        {0x4A04B0, RoutineKind::kButtonAction, as_classic_routine(act_cancel_target)},
        {0x4A04C0, RoutineKind::kButtonAction, as_classic_routine(act_cancel_placement)},
        {0x4BE940, RoutineKind::kButtonCondition, as_classic_routine(cond_never)},
        {0x4BE950, RoutineKind::kButtonAction, as_classic_routine(noop)},
        {0x4B8E90, RoutineKind::kTriggerCondition, as_classic_routine(trigger_condition_routines[1])},
        {0x4B5620, RoutineKind::kTriggerAction, as_classic_routine(trigger_action_routines[1])},
        {0x467F40, RoutineKind::kSectionHandler, as_classic_routine(read_map_version)},
    };
    for (const Case& c : cases) {
        // Looks the row up in both directions. The way back works only while no earlier row of the
        // same kind holds the same routine: if a second button action row below 0x4BE950 held
        // noop, the forward check would still pass and the reverse one would give the lower
        // address.
        EXPECT_EQ(find_classic_routine(c.address, c.kind), c.routine) << std::hex << c.address;
        EXPECT_EQ(classic_routine_address(c.routine, c.kind), c.address) << std::hex << c.address;
    }
}

// The rows of the menu screens, the options dialogs and the console's panels: each names the routine that
// does its job, none a stand-in. The menus fill theirs at the program's start, as the program does here.
TEST(ClassicCodeTable, TheMenusTheOptionsDialogsAndTheConsolePanelsRowsNameTheirRoutines) {
    struct Case {
        uint32_t       address;
        RoutineKind    kind;
        ClassicRoutine routine;
    };
    constexpr RoutineKind kHandler = RoutineKind::kControlHandler;
    constexpr RoutineKind kShow    = RoutineKind::kDataPanelShow;
    constexpr RoutineKind kChanged = RoutineKind::kDataPanelChanged;
    // Twenty-four of these cases lie at addresses that the next test counts as menu rows. The
    // other nine of the 33 filled rows are not named here; the next test covers them by checking
    // that each leads back to its own address.
    const Case            cases[]  = {
                    {0x44FFD0, kHandler, as_classic_routine(portrait_control_proc)},
                    {0x4508F0, kHandler, as_classic_routine(chat_label_proc)},
                    {0x450D50, kHandler, as_classic_routine(chat_host_button_proc)},
                    {0x451310, kHandler, as_classic_routine(chat_edit_proc)},
                    {0x4513D0, kHandler, as_classic_routine(chat_list_proc)},
                    {0x453FE0, kHandler, as_classic_routine(campaign_race_button_proc)},
                    {0x4559D0, kHandler, as_classic_routine(create_map_list_proc)},
                    {0x456120, kHandler, as_classic_routine(create_player_name_proc)},
                    {0x4561D0, kHandler, as_classic_routine(create_race_proc)},
                    {0x456290, kHandler, as_classic_routine(create_slot_type_proc)},
                    {0x4565D0, kHandler, as_classic_routine(game_speed_proc)},
                    {0x456780, kHandler, as_classic_routine(game_subtype_proc)},
                    {0x4569D0, kHandler, as_classic_routine(game_type_proc)},
                    {0x458D80, kHandler, as_classic_routine(expansion_race_button_proc)},
                    {0x459550, kHandler, as_classic_routine(join_game_list_callback)},
                    {0x459D40, kHandler, as_classic_routine(load_game_list_callback)},
                    {0x45A590, kHandler, as_classic_routine(login_list_callback)},
                    {0x45FCC0, kHandler, as_classic_routine(edit_popup_key_proc)},
                    {0x461F70, kHandler, as_classic_routine(score_inset_proc)},
                    {0x4620C0, kHandler, as_classic_routine(score_save_replay_proc)},
                    {0x462E40, kHandler, as_classic_routine(score_box_proc)},
                    {0x463350, kHandler, as_classic_routine(score_tab_proc)},
                    {0x49ED40, kHandler, as_classic_routine(sound_dialog_checkbox_proc)},
                    {0x49EFC0, kHandler, as_classic_routine(sound_dialog_slider_proc)},
                    {0x49F1E0, kHandler, as_classic_routine(speed_dialog_slider_proc)},
                    {0x49F3C0, kHandler, as_classic_routine(cpu_throttle_checkbox_proc)},
                    {0x4A1D40, kHandler, as_classic_routine(data_bar_proc)},
                    {0x4A21D0, kHandler, as_classic_routine(data_box_proc)},
                    {0x4A2350, kHandler, as_classic_routine(data_decoration_proc)},
                    {0x4A2830, kHandler, as_classic_routine(data_icon_proc)},
                    {0x4A2940, kHandler, as_classic_routine(data_cargo_proc)},
                    {0x4A3160, kShow, as_classic_routine(data_show_merging)},
                    {0x4A3310, kShow, as_classic_routine(data_show_building)},
                    {0x4A3540, kShow, as_classic_routine(data_show_hangar)},
                    {0x4A3840, kShow, as_classic_routine(data_show_shell)},
                    {0x4A3F00, kShow, as_classic_routine(data_show_name)},
                    {0x4A3FD0, kShow, as_classic_routine(data_show_supplier_or_cargo)},
                    {0x4A4030, kShow, as_classic_routine(data_show_plain)},
                    {0x4A4AF0, kShow, as_classic_routine(data_show_transport)},
                    {0x4A4E40, kShow, as_classic_routine(data_show_unit)},
                    {0x4A5160, kChanged, as_classic_routine(data_changed_merging)},
                    {0x4A5180, kChanged, as_classic_routine(data_changed_building)},
                    {0x4A51F0, kChanged, as_classic_routine(data_changed_hangar)},
                    {0x4A52A0, kChanged, as_classic_routine(data_changed_shell)},
                    {0x4A53A0, kChanged, as_classic_routine(data_changed_supplier)},
                    {0x4A53F0, kChanged, as_classic_routine(data_changed_life)},
                    {0x4A5410, kChanged, as_classic_routine(data_changed_transport)},
                    {0x4A55E0, kChanged, as_classic_routine(data_changed_unit)},
                    {0x4A6D30, kHandler, as_classic_routine(console_portrait_control_proc)},
                    {0x4A7790, kHandler, as_classic_routine(resource_label_proc)},
                    {0x4A82E0, kHandler, as_classic_routine(wireframe_control_proc)},
                    {0x4B50E0, kHandler, as_classic_routine(tips_check_proc)},
                    {0x4B52A0, kHandler, as_classic_routine(tips_step_button_proc)},
                    {0x4BE5F0, kHandler, as_classic_routine(colour_cycle_checkbox_proc)},
                    {0x4BE820, kHandler, as_classic_routine(portraits_option_proc)},
                    {0x4BE8D0, kHandler, as_classic_routine(gamma_slider_proc)},
    };
    // Must come before the look-ups below: until it has run, the menu rows hold a shared routine
    // in place of their own, and the comparisons would fail. The result is the number of rows
    // filled, so a routine registered under a wrong address or kind shows up as a number below 33.
    EXPECT_EQ(register_menu_classic_routines(), 33) << "a menu routine found no row of its kind";
    // The count is read after the registration, so that the check after the loop can tell whether
    // filling rows made the table longer.
    uint32_t count = 0;
    get_classic_function_table(&count);
    for (const Case& c : cases) {
        EXPECT_EQ(find_classic_routine(c.address, c.kind), c.routine) << std::hex << c.address;
        EXPECT_EQ(classic_routine_address(c.routine, c.kind), c.address) << std::hex << c.address;
    }
    EXPECT_EQ(count, 383u) << "filling rows adds none";
    // The result counts the rows matched, not the rows altered, so it stays at 33 when they
    // already hold the right routines. This lets several tests in one process call it in whatever
    // order they run.
    EXPECT_EQ(register_menu_classic_routines(), 33) << "a second start fills the same rows";
}

// The rows of routines this program reaches another way answer their kind's neutral value, and once the
// menus have filled theirs no row of the menu screens keeps the routine that stands before the start.
TEST(ClassicCodeTable, RowsReachedAnotherWayDoNothingAndTheMenusFillEveryRowOfTheirs) {
    test_support::TestDataFolder data;  // the line that notes such a call goes to a folder of the test's own
    // Called here too, so that the test holds when it is run alone or before the others.
    register_menu_classic_routines();
    const uint32_t handlers[] = {0x441980, 0x441A60, 0x4426D0, 0x442960, 0x442AF0, 0x49B4D0, 0x49B500};
    for (uint32_t address : handlers) {
        auto handler = classic_routine_as<ControlProc>(address, RoutineKind::kControlHandler);
        ASSERT_NE(handler, nullptr) << std::hex << address;
        // Both arguments are null, which works because the routine in these rows only reports the
        // call and answers 0, the value that tells a dialog the event was not handled.
        EXPECT_EQ(handler(nullptr, nullptr), 0) << "not handled: " << std::hex << address;
    }
    // These four addresses lie inside the menu screens' range but are list callbacks, a kind the
    // registration leaves alone. The loop further down skips that kind for the same reason.
    for (uint32_t address : {0x45AFA0u, 0x45C790u, 0x45CF40u, 0x45CF70u}) {
        auto callback = classic_routine_as<ListCallback>(address, RoutineKind::kListCallback);
        ASSERT_NE(callback, nullptr) << std::hex << address;
        EXPECT_EQ(callback(nullptr, nullptr), 0);
    }
    // The results of these three calls are not read, so the check is simply that each call finds
    // its row and returns.
    classic_routine_as<ImageRoutine>(0x40E570, RoutineKind::kImageRoutine)(nullptr);
    classic_routine_as<PlainRoutine>(0x46C570, RoutineKind::kFogRoutine)();
    classic_routine_as<PlainRoutine>(0x46FA90, RoutineKind::kNetworkRoutine)();
    // Every handler and briefing row of the menu screens holds a routine of its own now: the routine that
    // stands in a row before the start is shared, and would lead back to the first row that holds it.
    uint32_t                   count  = 0;
    const ClassicFunctionPair* rows   = get_classic_function_table(&count);
    int                        filled = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A menu row is picked out by address: one closed range for the screens, plus the two tips
        // rows, which lie far above it.
        const bool menus = (rows[i].address >= 0x44FCD0 && rows[i].address <= 0x463350) ||
                           rows[i].address == 0x4B50E0 || rows[i].address == 0x4B52A0;
        if (menus && rows[i].kind != RoutineKind::kListCallback) {
            // A look-up by routine stops at the first row of the kind that holds it. If two
            // handler rows still shared the routine from before the start, the later one would get
            // the earlier one's address back and fail here, even though no expected routine is
            // written down for it.
            EXPECT_EQ(classic_routine_address(rows[i].routine, rows[i].kind), rows[i].address)
                << std::hex << rows[i].address;
            ++filled;
        }
    }
    // The loop would pass without checking anything if the range matched no rows, so the number of
    // rows checked is pinned too. It equals the number that the registration reports.
    EXPECT_EQ(filled, 33);
}

// A hit needs both the exact address and the right kind. The kind check matters because it decides
// which signature the caller uses for the pointer; handing out a condition as an action would lead
// to a call with the wrong arguments.
TEST(ClassicCodeTable, ALookUpOfAnotherKindOrOfNoKeyIsAMiss) {
    struct Case {
        uint32_t    address;
        RoutineKind kind;
    };
    const Case misses[] = {
        {0x49F410, RoutineKind::kButtonAction},     // a condition asked as an action
        {0x4C1470, RoutineKind::kControlDraw},      // a handler asked as a draw routine
        {0x4B8E70, RoutineKind::kButtonCondition},  // the trigger condition that answers 1
        {0x49F411, RoutineKind::kButtonCondition},  // one byte past a key
        {0x401000, RoutineKind::kControlHandler},   // the code range's first byte
        {0x4EAADC, RoutineKind::kControlHandler},   // just outside the code range
        {0, RoutineKind::kButtonAction},
    };
    for (const Case& c : misses) {
        EXPECT_EQ(find_classic_routine(c.address, c.kind), nullptr) << std::hex << c.address;
        // The typed look-up has to pass the miss on as null. ButtonCondition serves for all the
        // kinds here, since no pointer comes back that could be called.
        EXPECT_EQ(classic_routine_as<ButtonCondition>(c.address, c.kind), nullptr);
    }
    // dialog_proc is in the table, but as a control handler, so asking for it as a button action
    // finds nothing. The reverse look-up reports a miss as 0, which cannot be mistaken for a key
    // because the lowest one is 0x405E1E.
    EXPECT_EQ(classic_routine_address(as_classic_routine(dialog_proc), RoutineKind::kButtonAction), 0u);
}

// Three rows give the same constant answer but take different arguments, so each needs its own
// kind and its own function type. Calling one through another's type would be undefined behaviour
// in C++, even though the result is the same.
TEST(ClassicCodeTable, TheThreeRoutinesThatAnswerOneAnswerOneEachWithItsOwnArguments) {
    ButtonCondition always = classic_routine_as<ButtonCondition>(0x49F410, RoutineKind::kButtonCondition);
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(always(0, 0, nullptr), 1);
    auto section = classic_routine_as<ScenarioSectionHandler>(0x468A20, RoutineKind::kSectionHandler);
    ASSERT_NE(section, nullptr);
    // The braces set the whole record to zero; together with a size of 0 and null data this shows
    // that the answer does not depend on the section's contents.
    ScenarioSectionRef ref{};
    EXPECT_EQ(section(&ref, 0, nullptr), 1);
    auto trigger = classic_routine_as<TriggerConditionFn>(0x4B8E70, RoutineKind::kTriggerCondition);
    ASSERT_NE(trigger, nullptr);
    TriggerCondition condition{};
    EXPECT_EQ(trigger(&condition), 1);
    // The neighbouring trigger condition answers 0 for the same record, so the 1 above comes from
    // the row that was chosen and not from the record. The button condition at 0x4BE940 does the
    // same for the button kind.
    auto never = classic_routine_as<TriggerConditionFn>(0x4B8E80, RoutineKind::kTriggerCondition);
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(never(&condition), 0);
    EXPECT_EQ(classic_routine_as<ButtonCondition>(0x4BE940, RoutineKind::kButtonCondition)(0, 0, nullptr), 0);
}

// The globals map sits below the console and reads the table through the hook the console fills: the rows it
// gets are the table's own, in order, with the routines the table holds at the time of the call.
TEST(ClassicCodeTable, TheGlobalsMapReadsTheTableThroughItsHook) {
    // Ends the test if the hook was never filled, because the next line calls through it.
    ASSERT_NE(classic_code_rows_hook, nullptr);
    const std::vector<ClassicCodeEntry> entries = classic_code_rows_hook();
    uint32_t                            count   = 0;
    const ClassicFunctionPair*          table   = get_classic_function_table(&count);
    // The sizes must agree before the loop, which indexes both lists with the table's count.
    ASSERT_EQ(entries.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].address, table[i].address);
        // An entry carries the routine as a plain void pointer and has no kind. Both lists are
        // read with no registration in between, so they agree whether or not the menus have filled
        // their rows yet.
        EXPECT_EQ(entries[i].function, reinterpret_cast<void*>(table[i].routine));
    }
}

TEST(ClassicCodeTable, TheDataImagesCodePointersGoToTheirRoutinesAndTheRestToTheCrashReport) {
    // A global of four pointers in the classic data: the routine that does nothing, one byte past a key,
    // the first address after the code range, and the dialog framework's handler.
    std::vector<uint8_t>      image(kClassicDataSize);
    // The section needs room for four 8-byte pointers, 32 bytes; the 64 here leave space to spare.
    std::vector<uint8_t>      section(64);
    // One global at 0x500000: its 16 classic bytes are four elements of 4 bytes, and they become
    // 32 bytes in the section, four elements of 8. The single field below says that each element
    // is a pointer, which is why it is widened and translated instead of copied.
    std::vector<GlobalRow>    rows   = {{0x500000, 16, 0, 32, 4, 4, 8, 0, 1}};
    std::vector<GlobalField>  fields = {{0, 0, 4, kFieldPointer}};
    GlobalsMap                map(rows, fields, image.data(), section.data(), section.size());
    const uint32_t            values[4] = {0x4BE950, 0x4BE951, 0x4EAADC, 0x4C1470};
    std::vector<InitialBlock> blocks = {{0x500000, sizeof values, reinterpret_cast<const uint8_t*>(values)}};
    // The address of each pointer in the image, 4 bytes apart, matching the order of the values
    // above. These are the places where a value may be taken for a code address.
    std::vector<uint32_t>     slots  = {0x500000, 0x500004, 0x500008, 0x50000C};
    std::vector<ClassicCodeEntry> code;
    uint32_t                      count = 0;
    const ClassicFunctionPair*    table = get_classic_function_table(&count);
    // The entries are built straight from the table and not through the hook, so this test does
    // not depend on the one above.
    for (uint32_t i = 0; i < count; ++i) {
        code.push_back({table[i].address, reinterpret_cast<void*>(table[i].routine)});
    }
    uint32_t matched   = 0;
    uint32_t unmatched = 0;
    ASSERT_TRUE(map.load_classic_data_image(blocks, slots, code, false, matched, unmatched));
    // Two of the four values are keys, 0x4BE950 and 0x4C1470. The value 0x4BE951 lies in the code
    // range without being a key and is the one unmatched; 0x4EAADC is past the end of that range
    // and enters neither count.
    EXPECT_EQ(matched, 2u);
    EXPECT_EQ(unmatched, 1u);
    uint64_t p[4] = {};
    // The section is a byte buffer, so the pointers are copied out instead of being read through a
    // cast, which avoids trouble with alignment and aliasing.
    std::memcpy(p, section.data(), sizeof p);
    EXPECT_EQ(p[0], reinterpret_cast<uint64_t>(&noop));
    // A code address with no row of its own still becomes a pointer that can be called, to the
    // routine that reports it. Leaving the classic number there would send a later call to a
    // meaningless address.
    EXPECT_EQ(p[1], reinterpret_cast<uint64_t>(&PortOriginalCodeReached));
    EXPECT_EQ(p[2], 0x4EAADCu) << "a value outside both ranges is left as it is";
    EXPECT_EQ(p[3], reinterpret_cast<uint64_t>(&dialog_proc));
}

}  // namespace
