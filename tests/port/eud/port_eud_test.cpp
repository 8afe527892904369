// Memory-address maps: the classic memory map's items and lookup, reads and writes through it under the
// set-deaths modifiers and masks, the unit table's classic form, refused addresses, the mode's decision
// from the triggers, and the emulated trigger lists that maps rewrite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiPools.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "engine/map/Gamemap.h"
#include "engine/map/mapstr.h"
#include "engine/sprites/iscript.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "port/eud/port_eud.h"
#include "tests/support/data_folder.h"
#include "tests/support/eud_scene.h"
#include "tests/support/trigger_scene.h"
#include "tools/fixture/fixture_eud.h"

namespace {

using trigger_scene::action;
using trigger_scene::condition;
using trigger_scene::switch_set;
using unit_scene::kSoldier;

constexpr uint8_t  kDeaths      = 15;
constexpr uint8_t  kSetDeaths   = 45;
constexpr uint8_t  kSetSwitch   = 13;
constexpr uint8_t  kAtLeast     = 0;
constexpr uint8_t  kExactly     = 10;
constexpr uint8_t  kSetTo       = 7;
constexpr uint8_t  kAdd         = 8;
constexpr uint8_t  kSubtract    = 9;
constexpr uint16_t kMaskLetters = 'S' | ('C' << 8);

uint32_t deaths_address(uint32_t player, uint32_t unit) {
    return kEudDeathsBase + unit * 48 + player * 4;
}

uint32_t& engine_deaths(int player, int unit) {
    return player_unit_counts[3 * kClassicUnitTypes + unit][player];
}

using eud_scene::read;

class EudScene : public eud_scene::EudScene {
protected:
    test_support::TestDataFolder data_folder_;
};

TEST_F(EudScene, TheLookupFindsTheItemThatCoversAnAddressAndNoneOutside) {
    struct Case {
        uint32_t    address;
        const char* name;  // null: no item
    };
    const Case cases[] = {
        {0x57F0EF, nullptr},
        {0x57F0F0, "game data"},
        {deaths_address(11, 228), "game data"},
        {deaths_address(0, 0), "game data"},
        {kEudUnitTable, "units"},
        {kEudUnitTable + kEudUnitRecord * kEudUnitRecords - 1, "units"},
        {kEudUnitTable + kEudUnitRecord * kEudUnitRecords, nullptr},
        {0x6509A0, "trigger timer"},
        {0x51CED0, "image GRP pointers"},
        {0x515D64, "a dword of the map's"},
        {0x57F000, "players 9 to 12"},
        {0x662350, "units.dat"},
        {0x57EB68, "images"},
        {0x4887C0, "1.16.1's own bytes"},
        {0x00401000, nullptr},
        {0xFFFFFFFF, nullptr},
    };
    for (const Case& c : cases) {
        const PortEudItem* item = eud_find_item(c.address);
        if (c.name == nullptr) {
            EXPECT_EQ(item, nullptr) << std::hex << c.address << " lies in " << (item ? item->name : "");
        } else {
            ASSERT_NE(item, nullptr) << std::hex << c.address;
            EXPECT_EQ(item->name, c.name) << std::hex << c.address;
        }
    }
    // Every item of the first stage lies apart from the others but for the reported overlaps.
    const std::vector<PortEudItem>& items = eud_items();
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        EXPECT_LE(static_cast<uint64_t>(items[i].address) + items[i].size, items[i + 1].address)
            << items[i].name << " and " << items[i + 1].name;
    }
}

TEST_F(EudScene, DeathsReachTheEngineTablesAndWritesFollowTheModifiersAndTheMask) {
    engine_deaths(0, 0)  = 17;
    engine_deaths(0, 1)  = 4;
    engine_deaths(5, 40) = 0x11223344;
    EXPECT_EQ(eud_read_deaths(0, 0), 17u) << "0x58A364 is player 0's deaths of unit 0";
    EXPECT_EQ(eud_read_deaths(12, 0), 4u) << "player 12 reaches the next unit's row";
    EXPECT_EQ(read(deaths_address(5, 40)), 0x11223344u);

    struct Case {
        const char* what;
        uint32_t    old;
        uint32_t    value;
        int         modifier;
        bool        masked;
        uint32_t    mask;
        uint32_t    expect;
    };
    const Case cases[] = {
        {"set", 9, 3, 0, false, 0, 3},
        {"add", 9, 3, 1, false, 0, 12},
        {"add wraps as 32-bit", 0xFFFFFFFF, 2, 1, false, 0, 1},
        {"subtract", 9, 3, -1, false, 0, 6},
        {"subtract stops at 0", 3, 5, -1, false, 0, 0},
        {"masked set keeps the other bits", 0x11223344, 0x5500, 0, true, 0x0000FF00, 0x11225544},
        {"masked add stays in the mask", 0x1122FF44, 0x0100, 1, true, 0x0000FF00, 0x11220044},
    };
    for (const Case& c : cases) {
        engine_deaths(5, 40) = c.old;
        TriggerAction a      = action(kSetDeaths, 5, 40, kSetTo, c.value);
        a.mask               = c.masked ? kMaskLetters : 0;
        a.location           = c.mask;
        eud_set_action_mask(&a);
        eud_write_deaths(5, 40, c.value, c.modifier);
        eud_clear_mask();
        EXPECT_EQ(engine_deaths(5, 40), c.expect) << c.what;
    }
    // A masked read gives only the mask's bits.
    engine_deaths(5, 40)  = 0x11223344;
    TriggerCondition cond = condition(kDeaths, 5, 40, kExactly, 0x3300);
    cond.mask             = kMaskLetters;
    cond.location         = 0x0000FF00;
    eud_set_condition_mask(&cond);
    EXPECT_EQ(eud_read_deaths(5, 40), 0x3300u);
    eud_clear_mask();

    // An unaligned write changes the top half of one dword and the bottom half of the next.
    engine_deaths(0, 2) = 0x11111111;
    engine_deaths(1, 2) = 0x22222222;
    EXPECT_TRUE(eud_write_dword(deaths_address(0, 2) + 2, 0xAABBCCDD, 0));
    EXPECT_EQ(engine_deaths(0, 2), 0xCCDD1111u);
    EXPECT_EQ(engine_deaths(1, 2), 0x2222AABBu);
    EXPECT_EQ(read(deaths_address(0, 2) + 2), 0xAABBCCDDu) << "an unaligned read puts the bytes together";
}

TEST_F(EudScene, AnUnalignedWriteWhoseSecondDwordNoItemCoversChangesNothing) {
    // 0x57F0EC..0x57F0EF is no item; its dword starts before the first "game data" item.
    const uint32_t before = read(0x57F0F0);
    EXPECT_FALSE(eud_write_dword(0x57F0EE, 0xFFFFFFFF, 0));
    EXPECT_EQ(read(0x57F0F0), before);
    // The last two bytes of an item read in the low half, 0 above.
    const PortEudRead tail = eud_read_dword(0x6509A0 + 2);
    EXPECT_TRUE(tail.served);
    victory_state.pass_countdown = 0x1234;
    EXPECT_EQ(read(0x6509A0 + 2), 0u) << "the timer's high half";
    EXPECT_EQ(read(0x6509A0), 0x1234u);
}

TEST_F(EudScene, TheUnitTableShowsLiveUnitsInTheClassicRecordAndTakesOnlyTheirCounters) {
    CUnit* a = create_unit(kSoldier, 300, 300, 0);
    CUnit* b = create_unit(kSoldier, 400, 300, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const uint32_t ra = eud_unit_address(a);
    const uint32_t rb = eud_unit_address(b);
    ASSERT_NE(ra, 0u);
    EXPECT_EQ((ra - kEudUnitTable) % kEudUnitRecord, 0u);
    EXPECT_EQ(static_cast<int32_t>(read(ra + 8)), a->hit_points);
    EXPECT_EQ(read(ra + 100) & 0xFFFF, static_cast<uint32_t>(kSoldier));
    EXPECT_EQ(read(ra + 76) & 0xFF, 0u) << "the owner byte";
    EXPECT_EQ(read(rb + 76) & 0xFF, 1u);
    // The links to other records read as 1.16.1 addresses of those records.
    const uint32_t next = read(ra + 4);
    EXPECT_EQ(next, eud_unit_address(a->next));
    if (a->next != nullptr) {
        EXPECT_GE(next, kEudUnitTable);
    }
    // Its counters take writes; its type, owner and links do not.
    EXPECT_TRUE(eud_write_dword(ra + 8, 0x1500, 0));
    EXPECT_EQ(a->hit_points, 0x1500);
    EXPECT_TRUE(eud_write_dword(ra + 162, 77, 0));
    EXPECT_EQ(a->energy, 77);
    EXPECT_TRUE(eud_write_dword(ra + 100, 3, 0));
    EXPECT_EQ(a->unit_type, kSoldier);
    EXPECT_TRUE(eud_write_dword(ra + 76, 5, 0));
    EXPECT_EQ(a->owner, 0);
    EXPECT_TRUE(eud_write_dword(ra + 4, 0, 0));
    EXPECT_EQ(eud_unit_address(a->next), next);
}

TEST_F(EudScene, WritesToReadOnlyItemsAreDroppedAndTheWritableTablesChange) {
    frame_counter = 321;
    EXPECT_TRUE(eud_write_dword(0x57F23C, 5, 0)) << "a read-only item takes the write and drops it";
    EXPECT_EQ(frame_counter, 321u);
    EXPECT_EQ(read(0x57F23C), 321u);
    EXPECT_TRUE(eud_write_dword(0x51CED0, 5, 0));
    EXPECT_EQ(read(0x51CED0), 0u) << "a zero-area item stays zero";
    // A .dat field the engine keeps as the file does, and one it keeps wider.
    const uint32_t hp_field = 0x662350 + 4 * kSoldier;
    EXPECT_TRUE(eud_write_dword(hp_field, 0x7700, 0));
    EXPECT_EQ(units_dat.hit_points[kSoldier], 0x7700);
    const uint32_t supply_field = 0x663CE8 + kSoldier;  // supply required, one byte each
    const uint8_t  before       = units_dat.supply_required[kSoldier];
    EXPECT_EQ(read(supply_field) & 0xFF, before);
    // The dword of the map's keeps what the map wrote, and reaches no engine data.
    EXPECT_TRUE(eud_write_dword(0x515D64, 0xCAFE, 0));
    EXPECT_EQ(read(0x515D64), 0xCAFEu);
}

TEST_F(EudScene, AnAccessNoItemServesIsLoggedOnceAndStopsTheTriggersOnce) {
    const uint32_t lines = eud_log_line_count();
    EXPECT_EQ(eud_read_deaths(fixture::eud_player_for(0x00401000), 0), 0u);
    EXPECT_TRUE(eud_triggers_stopped());
    EXPECT_TRUE(eud_recently_logged(" read 0x00401000 not served"));
    EXPECT_NE(eud_last_log_line().find("the triggers stop"), std::string::npos) << eud_last_log_line();
    const uint32_t after_first = eud_log_line_count();
    EXPECT_GT(after_first, lines);
    // The same dword again, and a write to it: the read adds nothing, the write is a new key but no new stop.
    eud_read_deaths(fixture::eud_player_for(0x00401000), 0);
    EXPECT_EQ(eud_log_line_count(), after_first);
    EXPECT_FALSE(eud_write_dword(0x00401000, 1, 0));
    EXPECT_TRUE(eud_recently_logged(" write 0x00401000 not served"));

    // With continue, unserved accesses are held while the said-once set stays below 10,000 keys.
    ::setenv("VANTRELL_EUD", "continue", 1);
    restart();
    EXPECT_TRUE(eud_continue());
    for (uint32_t i = 0; i < 9999; ++i) {
        eud_not_served(0x1000 + 4 * i, false);
    }
    EXPECT_FALSE(eud_triggers_stopped()) << eud_said_count();
    eud_not_served(0x1000 + 4 * 9999, false);
    EXPECT_TRUE(eud_triggers_stopped()) << "the key that brings the set to 10,000 stops them";

    // Under "map" every item of the finished map is logged.
    ::setenv("VANTRELL_EUD", "map", 1);
    restart();
    const uint32_t before_map = eud_log_line_count();
    eud_build_trigger_lists();
    EXPECT_GE(eud_log_line_count() - before_map, eud_items().size());
    EXPECT_TRUE(eud_recently_logged("item 0x1505E670 0x400 kovel.dll's data, read only"));

    // The switch is compared exactly.
    ::setenv("VANTRELL_EUD", "Trace", 1);
    restart();
    EXPECT_FALSE(eud_trace() || eud_continue() || eud_dat() || eud_map());
}

TEST_F(EudScene, AnImagePastItsFramesIsLoggedOnceAndOnlyInAMemoryAddressGame) {
    const uint32_t lines = eud_log_line_count();
    bad_frame_reached.raise({40, 9, 3});
    EXPECT_EQ(eud_last_log_line(),
              "frame " + std::to_string(frame_counter) + ": image 40 on frame 9 of a group of 3, not drawn");
    bad_frame_reached.raise({40, 10, 3});
    bad_frame_reached.raise({-1, 10, 3});
    EXPECT_EQ(eud_log_line_count(), lines + 1);
    eud_set_mode(false);
    bad_frame_reached.raise({41, 9, 3});
    EXPECT_EQ(eud_log_line_count(), lines + 1);
}

TEST_F(EudScene, TheTriggersDecideTheModeAndWhetherTheGameMaySave) {
    struct Case {
        const char*      what;
        TriggerCondition c;
        TriggerAction    a;
        uint32_t         kinds;
    };
    const Case cases[] = {
        {"deaths for player 12", condition(kDeaths, 12, 0), {}, kEudKindDeaths},
        {"deaths for player 27", condition(kDeaths, 27, 5), {}, kEudKindDeaths},
        {"deaths of unit 233", condition(kDeaths, 0, 233), {}, kEudKindDeaths},
        {"deaths for player 11 of unit 228", condition(kDeaths, 11, 228), {}, 0},
        {"deaths for a group", condition(kDeaths, 17, 5), {}, 0},
        {"a deaths comparison of 12 or more", condition(kDeaths, 40, 0, 12), {}, 0},
        {"set deaths for player 12", {}, action(kSetDeaths, 12, 0, kSetTo), kEudKindSetDeaths},
        {"set deaths with a modifier of 12", {}, action(kSetDeaths, 12, 0, 12), 0},
        {"another condition for player 12", condition(2, 12, 0), {}, 0},
    };
    for (const Case& c : cases) {
        eud_start_game();
        Trigger t{};
        t.conditions[0] = c.c;
        t.actions[0]    = c.a;
        eud_scan_trigger(&t);
        eud_after_triggers_read();
        EXPECT_EQ(eud_kinds(), c.kinds) << c.what;
        EXPECT_EQ(eud_mode(), c.kinds != 0) << c.what;
        EXPECT_EQ(eud_blocks_saving(), (c.kinds & kEudKindSetDeaths) != 0) << c.what;
    }
}

TEST_F(EudScene, APassReadsAndWritesThroughTheMapAndOnlyPlayersUpToSevenRun) {
    engine_deaths(1, 7) = 2;
    CUnit* u            = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(eud_unit_address(u), 0u);
    const uint32_t hit_points = eud_unit_address(u) + 8;
    add({condition(kDeaths, 1, 7, kExactly, 2)},
        {action(kSetDeaths, 1, 7, kAdd, 3), action(kSetSwitch, 0, 0, 4, 10),
         action(kSetDeaths, fixture::eud_player_for(hit_points), 0, kSetTo, 0x900)});
    add({condition(22)}, {action(kSetSwitch, 0, 0, 4, 11)}, 8);
    run_pass();
    EXPECT_FALSE(switch_set(11)) << "player 8 has no emulated list";
    EXPECT_TRUE(switch_set(10));
    EXPECT_EQ(engine_deaths(1, 7), 5u);
    EXPECT_EQ(u->hit_points, 0x900);
    EXPECT_EQ(eud_node_count(), 1u);
    // The access ring saw the condition's read and the two writes of the node at 0x6DE000.
    ASSERT_GE(eud_access_count(), 3u);
    const PortEudAccess last = eud_access_at(eud_access_count() - 1);
    EXPECT_EQ(last.node, kEudTriggerNodes);
    EXPECT_EQ(last.address, hit_points);
    EXPECT_EQ(last.write, 1);
}

TEST_F(EudScene, EmptyListsReadAsEmptyHeadsAndNoNodeItemExists) {
    eud_build_trigger_lists();
    EXPECT_EQ(eud_node_count(), 0u);
    for (uint32_t list = 0; list < 8; ++list) {
        const uint32_t last = kEudTriggerLists + 4 + 12 * list;
        EXPECT_EQ(read(kEudTriggerLists + 12 * list + 4), last);
        EXPECT_EQ(read(kEudTriggerLists + 12 * list + 8), ~last);
    }
    // The first block placed starts where the nodes would.
    const PortEudItem* first = eud_find_item(kEudTriggerNodes);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->address, kEudTriggerNodes);
    EXPECT_NE(first->name, "trigger nodes");
}

// A map that points a node's next link at a node it keeps in its string section: that node runs in the
// same pass; a node whose done flag is set is skipped but its link is followed.
TEST_F(EudScene, AMapsNodeInItsStringSectionRunsInTheSamePass) {
    // The string block: a node at offset 12 of it, 4-aligned as an address but not as the engine's view.
    std::vector<uint8_t> block(12 + kEudNodeStride, 0);
    const uint32_t       node_in_strings = kEudStringSection + 12;
    Trigger              extra{};
    extra.conditions[0] = condition(22);
    extra.actions[0]    = action(kSetSwitch, 0, 0, 4, 21);
    std::memcpy(block.data() + 12 + 8, &extra, sizeof extra);
    const uint32_t end = ~(kEudTriggerLists + 4);
    std::memcpy(block.data() + 12 + 4, &end, 4);  // its next ends the list
    ASSERT_TRUE(store_map_strings(block.data(), static_cast<uint32_t>(block.size()), kMapStringsClassic));

    add({condition(22)}, {action(kSetSwitch, 0, 0, 4, 20)});
    add({condition(22)}, {action(kSetSwitch, 0, 0, 4, 22)});
    eud_build_trigger_lists();
    ASSERT_EQ(eud_node_count(), 2u);
    // The first node's next becomes the string-section node; the second node is skipped by that.
    EXPECT_TRUE(eud_write_dword(kEudTriggerNodes + 4, node_in_strings, 0));
    run_pass();
    EXPECT_TRUE(switch_set(20));
    EXPECT_TRUE(switch_set(21)) << "the map's own node ran";
    EXPECT_FALSE(switch_set(22)) << "the node the map jumped over did not";
    EXPECT_FALSE(eud_triggers_stopped());

    // A done node is skipped, its link still followed.
    restart();
    trigger_switches[0] = 0;
    eud_build_trigger_lists();
    TriggerNode* first = eud_node_view(kEudTriggerNodes);
    ASSERT_NE(first, nullptr);
    first->trigger.flags |= kTriggerDone;
    run_pass();
    EXPECT_FALSE(switch_set(20));
    EXPECT_TRUE(switch_set(22));
}

TEST_F(EudScene, ANextLinkBackToItsOwnNodeLoopsOnlyUpToTheBound) {
    // The node counts its runs in a dword of the map's and points its next link back at itself.
    add({condition(22)},
        {action(kSetDeaths, fixture::eud_player_for(0x515D64), 0, kAdd, 1),
         action(kSetDeaths, fixture::eud_player_for(kEudTriggerNodes + 4), 0, kSetTo, kEudTriggerNodes)});
    TriggerNode* view = nullptr;
    eud_build_trigger_lists();
    view = eud_node_view(kEudTriggerNodes);
    ASSERT_NE(view, nullptr);
    view->trigger.flags |= kTriggerPreserved;
    eud_set_node_bound(5000);
    run_pass();
    EXPECT_EQ(read(0x515D64), 5000u) << "the loop ran up to the bound and the pass ended";
    EXPECT_NE(eud_last_log_line().find("the pass stops after 5000 nodes"), std::string::npos)
        << eud_last_log_line();
    EXPECT_FALSE(eud_triggers_stopped());
}

TEST_F(EudScene, ANodeOutsideEveryNodeAreaIsNotServedAndEndsTheList) {
    add({condition(22)}, {action(kSetSwitch, 0, 0, 4, 30)});
    add({condition(22)}, {action(kSetSwitch, 0, 0, 4, 31)});
    eud_build_trigger_lists();
    // The first node's next points into the unit table, which is no node area.
    EXPECT_TRUE(eud_write_dword(kEudTriggerNodes + 4, kEudUnitTable, 0));
    run_pass();
    EXPECT_TRUE(switch_set(30));
    EXPECT_FALSE(switch_set(31));
    EXPECT_TRUE(eud_triggers_stopped());
    // The dumps show the accesses before it and the node that was running.
    EXPECT_TRUE(eud_recently_logged("  the 1 accesses before it:"));
    EXPECT_TRUE(eud_recently_logged("    node 0x00000000 write 0x006DE004 = 0x0059CCA8"))
        << "the test wrote the link before any node ran";
    EXPECT_TRUE(eud_recently_logged("  in node 0x006DE000, flags 0x"));
    EXPECT_TRUE(
        eud_recently_logged("    a0 type 13 player 0x00000000 unit 0 mod 4 value 0x0000001E loc 0x00000000"));
}

TEST_F(EudScene, TheGamesBlocksArePlacedWithTheirPointersAndIscriptIsPutBackAfterTheGame) {
    const MapSize               size   = map_size;
    const std::vector<uint32_t> flags  = map_tile_flags;
    const std::vector<uint16_t> tiles  = map_megatile_grid;
    const std::vector<uint8_t>  script = iscript.bytes;
    map_size.width_tiles               = 64;
    map_size.height_tiles              = 64;
    map_tile_flags.assign(64 * 64, 0x10);
    map_megatile_grid.assign(64 * 64, 7);
    iscript.bytes.assign(100, 0x33);
    restart();
    eud_snapshot_data();
    eud_build_trigger_lists();
    const uint32_t flags_at  = read(0x6D1260);
    const uint32_t tiles_at  = read(0x5993C4);
    const uint32_t script_at = read(0x6D1200);
    ASSERT_NE(flags_at, 0u);
    ASSERT_NE(tiles_at, 0u);
    ASSERT_NE(script_at, 0u);
    EXPECT_EQ(flags_at % 16, 0u) << "placed items start on 16-byte steps";
    EXPECT_EQ(read(flags_at + 4 * 65), 0x10u);
    EXPECT_TRUE(eud_write_dword(flags_at + 4 * 65, 0x20, 0));
    EXPECT_EQ(map_tile_flags[65], 0x20u);
    EXPECT_TRUE(eud_write_dword(tiles_at, 0xFFFF, 0));
    EXPECT_EQ(map_megatile_grid[0], 7) << "the tiles as shown take no writes";
    EXPECT_EQ(read(0x6D5A30), 0u) << "stat_txt.tbl is not there: its pointer reads 0";
    EXPECT_TRUE(eud_write_dword(script_at + 8, 0x33333344, 0));
    EXPECT_EQ(iscript.bytes[8], 0x44);
    eud_end_game();
    EXPECT_EQ(iscript.bytes, std::vector<uint8_t>(100, 0x33));
    EXPECT_EQ(
        eud_last_log_line(),
        "the bytes the last EUD game changed in the .dat tables and iscript.bin, put back: iscript.bin 1");

    // A map larger than 256 tiles a side has no tile data: the pointers read 0.
    map_size.width_tiles = 512;
    restart();
    eud_build_trigger_lists();
    EXPECT_EQ(read(0x6D1260), 0u);
    EXPECT_EQ(read(0x5993C4), 0u);
    map_size          = size;
    map_tile_flags    = flags;
    map_megatile_grid = tiles;
    iscript.bytes     = script;
}

TEST_F(EudScene, RestoringPutsBackWhatTheGameChangedAndReportsTheTables) {
    const int32_t frame_time = frame_time_ms[0];
    const int32_t hp         = units_dat.hit_points[kSoldier];
    const int32_t hp2        = units_dat.hit_points[kSoldier + 1];
    eud_snapshot_data();
    EXPECT_TRUE(eud_snapshot_taken());
    EXPECT_TRUE(eud_write_dword(0x5124D8, 999, 0));
    EXPECT_EQ(frame_time_ms[0], 999);
    EXPECT_TRUE(eud_write_dword(0x662350 + 4 * kSoldier, 0x01020304 ^ static_cast<uint32_t>(hp), 0));
    EXPECT_TRUE(eud_write_dword(0x662350 + 4 * (kSoldier + 1), static_cast<uint32_t>(hp2) ^ 0xFF, 0));
    eud_end_game();
    EXPECT_EQ(frame_time_ms[0], frame_time);
    EXPECT_EQ(units_dat.hit_points[kSoldier], hp);
    EXPECT_EQ(units_dat.hit_points[kSoldier + 1], hp2);
    EXPECT_EQ(
        eud_last_log_line(),
        "the bytes the last EUD game changed in the .dat tables and iscript.bin, put back: units.dat 5");
    EXPECT_FALSE(eud_snapshot_taken());

    // A game that changed nothing leaves no line.
    restart();
    eud_snapshot_data();
    const uint32_t lines = eud_log_line_count();
    eud_end_game();
    EXPECT_EQ(eud_log_line_count(), lines);
}

// The computer players' saves and the state hash write a pool's never-taken records as its set-up made
// them, without reading them: that holds only while nothing but the pools' own code writes the records. No
// item keeps its bytes inside the pools' memory, and a map's writes to every classic place of every pool's
// fields and list heads leave the pools as they were.
TEST_F(EudScene, NoItemReachesTheComputerPlayersPools) {
    init_guards();
    init_towns();
    init_ai_thread_pool();
    init_captains(0);
    // The map built over the pools as a game sets them up, before it starts.
    restart();
    ASSERT_TRUE(ai_pools_classic());
    struct Span {
        const uint8_t*       start;
        size_t               size;
        std::vector<uint8_t> kept;
    };
    std::vector<Span>  spans;
    std::set<uint32_t> classic_dwords;
    for (int pool = 0; pool < kAiPoolCount; ++pool) {
        SCOPED_TRACE(kAiPools[pool].name);
        const AiPoolBlocks b = ai_pool_blocks(pool);
        ASSERT_NE(b.size, 0u) << "every pool is set up";
        for (const auto& [at, size] : {std::pair{b.start, b.size}, std::pair{b.heads, b.heads_size}}) {
            const auto* p = reinterpret_cast<const uint8_t*>(at);
            spans.push_back({p, size, std::vector<uint8_t>(p, p + size)});
        }
        // The classic places of the classic records' bytes and of the heads.
        const size_t classic_bytes = b.record_size * kAiPools[pool].classic_count;
        for (size_t i = 0; i < classic_bytes; ++i) {
            uint64_t classic = 0;
            ASSERT_TRUE(classic_address_in_ai_pools(b.start + i, &classic));
            if (classic <= 0xFFFFFFFFu) {
                classic_dwords.insert(static_cast<uint32_t>(classic & ~3u));
            }
        }
        for (size_t i = 0; i < b.heads_size; ++i) {
            uint64_t classic = 0;
            ASSERT_TRUE(classic_address_in_ai_pools(b.heads + i, &classic));
            classic_dwords.insert(static_cast<uint32_t>(classic & ~3u));
        }
    }
    ASSERT_GT(classic_dwords.size(), 10000u);

    // The pools' blocks lie apart, with other data between them: each block on its own.
    for (const PortEudItem& item : eud_items()) {
        if (item.storage == nullptr) {
            continue;
        }
        const uint8_t* first = item.storage - item.lead;
        const uint8_t* end   = item.storage + item.size;
        for (const Span& span : spans) {
            EXPECT_FALSE(first < span.start + span.size && span.start < end)
                << item.name << " keeps its bytes inside a pool";
        }
    }
    for (const uint32_t address : classic_dwords) {
        eud_write_dword(address, 0xA5A5A5A5u, 0);
        eud_write_dword(address, 0x01010101u, 1);
    }
    for (const Span& span : spans) {
        EXPECT_EQ(std::memcmp(span.start, span.kept.data(), span.size), 0) << "a map's write reached a pool";
    }
}

}  // namespace
