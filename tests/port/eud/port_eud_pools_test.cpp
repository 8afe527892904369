// Memory-address maps: the object tables in their classic layouts with links as classic addresses, the
// translation of pointers both ways, the free lists that a map rebuilds over memory of its own, and the
// command cards that a map points at button records of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/console/classic_code.h"
#include "engine/console/msglines.h"
#include "engine/console/statbtn.h"
#include "engine/game/victory.h"
#include "engine/map/mapstr.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/record/CUnit.h"
#include "platform/little_endian.h"
#include "port/console/port_eud_cards.h"
#include "port/eud/port_eud.h"
#include "port/eud/port_eud_tables.h"
#include "tests/support/eud_scene.h"
#include "tests/support/event_watch.h"

namespace {

using unit_scene::kSoldier;

constexpr uint32_t kImages       = 0x52F568;
constexpr uint32_t kSprites      = 0x629D98;
constexpr uint32_t kOrders       = 0x6416A0;
constexpr uint32_t kBullets      = 0x64B2E8;
constexpr uint32_t kCommandCards = 0x5187E8;

using eud_scene::read;

class EudPools : public eud_scene::EudScene {
protected:
    void SetUp() override {
        clear_bullet_table();
        EudScene::SetUp();
    }
    void TearDown() override {
        eud_use_build_code_pairs();
        EudScene::TearDown();
        // The tables a map made grow come back to their capacities.
        reset_images(false);
        reset_sprites();
        reset_orders();
        clear_bullet_table();
    }
    // A string section of the size, zeroed, that the test fills with the map's own records.
    static std::vector<uint8_t>& strings(size_t size) {
        static std::vector<uint8_t> block;
        block.assign(size, 0);
        return block;
    }
    static void publish(std::vector<uint8_t>& block) {
        ASSERT_TRUE(store_map_strings(block.data(), static_cast<uint32_t>(block.size()), kMapStringsClassic));
        eud_build_trigger_lists();
    }
};

TEST_F(EudPools, TheObjectTablesShowTheUnitsSpriteImagesAndOrdersWithClassicLinks) {
    CUnit* u = create_unit(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    ASSERT_NE(u->sprite, nullptr);
    const uint32_t unit = eud_unit_address(u);

    // The unit's sprite link leads to the sprite's record, whose images lead back to it.
    const uint32_t sprite = read(unit + 12);
    EXPECT_EQ(sprite, eud_pointer_to_classic(u->sprite));
    EXPECT_EQ((sprite - kSprites) % 36, 0u);
    EXPECT_LT(sprite - kSprites, 2500u * 36);
    EXPECT_EQ(read(sprite + 8) & 0xFFFF, u->sprite->sprite_id);
    EXPECT_EQ(read(sprite + 20) & 0xFFFF, static_cast<uint32_t>(u->sprite->x) & 0xFFFF);
    const uint32_t primary = read(sprite + 24);
    ASSERT_NE(primary, 0u);
    EXPECT_EQ((primary - kImages) % 64, 0u);
    EXPECT_EQ(read(primary + 8) & 0xFFFF, u->sprite->primary->image_id);
    EXPECT_EQ(read(primary + 60), sprite) << "the image's sprite link";

    // The order queue's records, in the order table.
    queue_unit_order_at_point(u, 6, 500, 500, false);
    ASSERT_NE(u->order_queue_head, nullptr);
    const uint32_t order = read(unit + 116);
    EXPECT_EQ((order - kOrders) % 20, 0u);
    EXPECT_EQ(read(order + 8) & 0xFF, u->order_queue_head->order_id);
    EXPECT_EQ(read(order + 12) & 0xFFFF, 500u);
    EXPECT_EQ(read(unit + 120), eud_pointer_to_classic(u->order_queue_tail));

    // Every one of these addresses translates back to the engine's record of its table.
    struct Back {
        uint32_t    address;
        const void* record;
        int         pool;
    };
    const Back backs[] = {
        {unit, u, kEudPoolUnits},
        {sprite, u->sprite, kEudPoolSprites},
        {primary, u->sprite->primary, kEudPoolImages},
        {order, u->order_queue_head, kEudPoolOrders},
        {0, nullptr, -1},
    };
    for (const Back& b : backs) {
        const PortEudPointer p = eud_classic_to_pointer(b.address);
        EXPECT_TRUE(p.ok) << std::hex << b.address;
        EXPECT_EQ(p.pointer, b.record) << std::hex << b.address;
        EXPECT_EQ(p.pool, b.pool) << std::hex << b.address;
    }
    for (uint32_t address : {sprite + 4, kImages + 64 * 5000, 0x00401000u}) {
        EXPECT_FALSE(eud_classic_to_pointer(address).ok) << std::hex << address << " is no record's start";
    }

    // The free-list heads are the engine's, as classic addresses; the tables take no writes.
    EXPECT_EQ(read(0x57EB68), eud_pointer_to_classic(image_free_ends().head));
    EXPECT_EQ(read(0x63FE34), eud_pointer_to_classic(sprite_free_ends().tail));
    EXPECT_EQ(read(0x64B2E0), eud_pointer_to_classic(order_pool.free_list.head));
    EXPECT_EQ(read(0x64EED8), eud_pointer_to_classic(bullet_table.free_list.head));
    EXPECT_EQ(read(0x64DEBC), 0u) << "no bullet in flight";
    const uint16_t id = u->sprite->sprite_id;
    EXPECT_TRUE(eud_write_dword(sprite + 8, 0xFFFF, 0));
    EXPECT_EQ(u->sprite->sprite_id, id);
}

// The map writes a head of its own: the pool is taken over until the pass ends, and the engine's table
// then gets records for the map's nodes beyond its own free list's length.
TEST_F(EudPools, AFreeListTheMapLaysOutInItsOwnMemoryGrowsThePoolAndMapsItsRecords) {
    const uint32_t used = static_cast<uint32_t>(order_pool.capacity);
    uint32_t       free = 0;
    for (const COrder* o = order_pool.free_list.head; o != nullptr; o = o->next) {
        ++free;
    }
    const uint32_t        nodes       = free + 5;
    const COrder* const   engine_head = order_pool.free_list.head;
    std::vector<uint8_t>& block       = strings(8 + nodes * 20);
    const uint32_t        a           = kEudStringSection + 8;
    for (uint32_t k = 0; k < nodes; ++k) {
        plat::write_le32(block.data() + 8 + 20 * k + 4, k + 1 < nodes ? a + 20 * (k + 1) : 0);
    }
    publish(block);
    const uint32_t engine_first = read(0x64B2E0);

    // A null head or one of the pool's records in use is no list of the map's: dropped.
    EXPECT_TRUE(eud_write_dword(0x64B2E0, 0, 0));
    EXPECT_TRUE(eud_write_dword(0x64B2E0, kOrders + 20 * 3, 0));
    EXPECT_FALSE(eud_pool(kEudPoolOrders).taken_over);
    EXPECT_EQ(read(0x64B2E0), engine_first);

    // The map's own head: taken over, read back as written; the last head stays the engine's.
    EXPECT_TRUE(eud_write_dword(0x64B2E0, a, 0));
    EXPECT_TRUE(eud_pool(kEudPoolOrders).taken_over);
    EXPECT_EQ(read(0x64B2E0), a);
    EXPECT_EQ(read(0x64B2E4), eud_pointer_to_classic(order_pool.free_list.tail));
    EXPECT_EQ(order_pool.free_list.head, engine_head) << "the engine's heads are not touched";

    eud_after_trigger_pass();
    EXPECT_FALSE(eud_pool(kEudPoolOrders).taken_over);
    EXPECT_EQ(static_cast<uint32_t>(order_pool.capacity), used + 5);
    EXPECT_EQ(order_pool.free_list.tail, order_by_index(used + 5)) << "the new records end the free list";
    EXPECT_EQ(eud_pool(kEudPoolOrders).first_map_built, static_cast<int32_t>(used));
    EXPECT_EQ(eud_pool(kEudPoolOrders).map_base, a);
    EXPECT_NE(eud_last_log_line().find("the map built the free orders again, " + std::to_string(nodes) +
                                       " nodes of its own; " + std::to_string(used + 5) + " slots now"),
              std::string::npos)
        << eud_last_log_line();

    // The added records stand for the map's nodes, one after another from a.
    EXPECT_EQ(eud_pointer_to_classic(order_by_index(used + 1)), a);
    EXPECT_EQ(eud_pointer_to_classic(order_by_index(used + 2)), a + 20);
    EXPECT_EQ(eud_classic_to_pointer(a + 40).pointer, order_by_index(used + 3));
    EXPECT_FALSE(eud_classic_to_pointer(a + 20 * 5).ok) << "past the records added";

    // A second rebuild of a list no longer than the engine's own adds nothing.
    EXPECT_TRUE(eud_write_dword(0x64B2E0, a + 20 * (nodes - 2), 0));
    eud_after_trigger_pass();
    EXPECT_EQ(static_cast<uint32_t>(order_pool.capacity), used + 5);
}

TEST_F(EudPools, AScatteredOrUnreadableMapListAndTheTablesRoom) {
    // Bullets: a chain of 103 nodes laid out backwards has no base, so its records have no address.
    const uint32_t        used  = static_cast<uint32_t>(bullet_table.capacity);
    const uint32_t        nodes = used + 3;
    std::vector<uint8_t>& block = strings(8 + nodes * 112);
    const uint32_t        base  = kEudStringSection + 8;
    for (uint32_t k = 0; k < nodes; ++k) {
        const uint32_t at = nodes - 1 - k;  // node k lies at slot nodes - 1 - k
        plat::write_le32(block.data() + 8 + 112 * at + 4, k + 1 < nodes ? base + 112 * (at - 1) : 0);
    }
    publish(block);
    const uint32_t first = base + 112 * (nodes - 1);
    EXPECT_TRUE(eud_write_dword(0x64EED8, first, 0));
    eud_after_trigger_pass();
    EXPECT_EQ(static_cast<uint32_t>(bullet_table.capacity), used + 3);
    EXPECT_EQ(eud_pool(kEudPoolBullets).map_base, 0u);
    EXPECT_EQ(eud_pointer_to_classic(bullet_by_number(used + 1)), 0u);
    EXPECT_TRUE(eud_recently_logged("a pointer read to one of the bullets past 1.16.1's"));
    EXPECT_EQ(eud_pointer_to_classic(bullet_by_number(1)), kBullets) << "the engine's own keep theirs";

    // A head into memory no item serves: the rebuild stops at the first link, nothing grows.
    const uint32_t sprites = static_cast<uint32_t>(sprite_table_capacity());
    EXPECT_TRUE(eud_write_dword(0x63FE30, 0x00401000, 0));
    eud_after_trigger_pass();
    EXPECT_EQ(static_cast<uint32_t>(sprite_table_capacity()), sprites);
    EXPECT_TRUE(eud_recently_logged("read 0x00401004 not served"));
    EXPECT_TRUE(eud_triggers_stopped());

    // The images: a self-loop counts up to the chain bound, and the table grows only to its room or that
    // bound, whichever is less (an extended game earlier in the process leaves a larger room).
    restart();
    std::vector<uint8_t>& loop = strings(8 + 64);
    plat::write_le32(loop.data() + 8 + 4, kEudStringSection + 8);
    publish(loop);
    EXPECT_TRUE(eud_write_dword(0x57EB68, kEudStringSection + 8, 0));
    eud_after_trigger_pass();
    EXPECT_EQ(image_table_capacity(), std::min(image_table_room(), 1048576));
    EXPECT_TRUE(eud_recently_logged("1048576 nodes of its own"));
}

// Button records in the map's memory: a set pointed at them is rebuilt after each pass; routines the
// classic code table knows are kept, others give hidden buttons logged once each.
TEST_F(EudPools, ASetPointedAtTheMapsButtonRecordsIsRebuiltFromThem) {
    const uint32_t set = 5;
    const uint32_t row = kCommandCards + 12 * set;
    EXPECT_EQ(read(kCommandCards) & 0xFFFF, button_set(0)->count) << "the rows start as the engine's";
    EXPECT_EQ(read(kCommandCards + 4), 0u);

    // Three records at offset 2 of the strings (so their dwords are unaligned).
    std::vector<uint8_t>& block   = strings(2 + 3 * 20 + 2);
    const uint32_t        buttons = kEudStringSection + 2;
    struct Rec {
        uint16_t position;
        uint16_t icon;
        uint32_t condition;
        uint32_t action;
    };
    const Rec recs[] = {
        {1, 228, 0x4A1000, 0x4A2000}, {2, 229, 0x4A1000, 0x4A2008}, {3, 230, 0x4A1004, 0x4A2000}};
    for (int b = 0; b < 3; ++b) {
        uint8_t* r = block.data() + 2 + 20 * b;
        std::memcpy(r, &recs[b].position, 2);
        std::memcpy(r + 2, &recs[b].icon, 2);
        plat::write_le32(r + 4, recs[b].condition);
        plat::write_le32(r + 8, recs[b].action);
        const uint16_t text = static_cast<uint16_t>(600 + b);
        std::memcpy(r + 16, &text, 2);
    }
    publish(block);
    eud_use_code_pairs({{0x4A1000, 0x49F410}, {0x4A2000, 0x47C760}, {0x4A2008, 0x4A1234}});

    EXPECT_TRUE(eud_write_dword(row, 3, 0));
    EXPECT_TRUE(eud_write_dword(row + 4, buttons, 0));
    EXPECT_EQ(read(row + 4), buttons) << "the remembered pointer reads as written";
    eud_after_trigger_pass();
    const ButtonSet* made = button_set(static_cast<uint16_t>(set));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->count, 3u);
    EXPECT_EQ(made->buttons[0].position, 1);
    EXPECT_EQ(made->buttons[2].icon, 230);
    EXPECT_EQ(made->buttons[1].enabled_text, 601);
    EXPECT_EQ(made->buttons[0].condition, &cond_always);
    EXPECT_EQ(made->buttons[0].action, &act_stop);
    // 0x4A2008's key is no routine; 0x4A1004 is no pair: both hidden and doing nothing.
    for (int b : {1, 2}) {
        EXPECT_EQ(made->buttons[b].condition, &cond_never) << b;
        EXPECT_EQ(made->buttons[b].action, &noop) << b;
    }
    EXPECT_TRUE(eud_recently_logged("card 5's button 1 at 0x191943DE: functions not ones Vantrell has"));
    const uint32_t lines = eud_log_line_count();
    eud_after_trigger_pass();
    EXPECT_EQ(button_set(static_cast<uint16_t>(set)), made) << "an unchanged card is not made again";
    EXPECT_EQ(eud_log_line_count(), lines) << "each hidden button is logged once a game";

    // The map changes a record: rebuilt. A record past the strings' end is not served.
    EXPECT_TRUE(eud_write_dword(buttons, (99u << 16) | 1u, 0));
    EXPECT_TRUE(eud_write_dword(row, 4, 0));
    eud_after_trigger_pass();
    ASSERT_EQ(button_set(static_cast<uint16_t>(set))->count, 4u);
    EXPECT_EQ(button_set(static_cast<uint16_t>(set))->buttons[0].icon, 99);
    EXPECT_TRUE(eud_recently_logged("card 5's button 3 at 0x19194406: not served, not shown"));

    // Null clears the remembered pointer; the next game has the built-in set again.
    EXPECT_TRUE(eud_write_dword(row + 4, 0, 0));
    EXPECT_EQ(eud_remembered_buttons(set), 0u);
    eud_start_game();
    EXPECT_NE(button_set(static_cast<uint16_t>(set))->count, 4u);
}

TEST_F(EudPools, TheCodeTablesLookupIsExactAndKeepsToTheKind) {
    EXPECT_TRUE(eud_code_pairs().empty()) << "no classic code address is in the build data";
    EXPECT_EQ(eud_classic_function_of(0x4A1000, RoutineKind::kButtonCondition), nullptr);
    eud_use_code_pairs({{0x4A2000, 0x47C760}, {0x4A1000, 0x49F410}});
    struct Case {
        uint32_t       address;
        RoutineKind    kind;
        ClassicRoutine expect;
    };
    const Case cases[] = {
        {0x4A1000, RoutineKind::kButtonCondition, as_classic_routine(&cond_always)},
        {0x4A2000, RoutineKind::kButtonAction, as_classic_routine(&act_stop)},
        {0x4A1000, RoutineKind::kButtonAction, nullptr},
        {0x4A1001, RoutineKind::kButtonCondition, nullptr},
        {0x4A0FFF, RoutineKind::kButtonCondition, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eud_classic_function_of(c.address, c.kind), c.expect) << std::hex << c.address;
    }
    EXPECT_EQ(eud_function_address(as_classic_routine(&act_stop), RoutineKind::kButtonAction), 0x4A2000u);
    EXPECT_EQ(eud_function_address(as_classic_routine(&act_move), RoutineKind::kButtonAction), 0u);
}

// The console hears the memory map's events in its place from the start: the command-cards item's rows come
// from the console's button sets, and the triggers' stop shows its line once.
TEST_F(EudPools, TheConsoleFillsTheCardsRowsAndShowsTheStoppedTriggersLine) {
    using test_support::EventWatch;
    EXPECT_TRUE((EventWatch<EudCommandCardsAdded, EudCommandCardsAddedPlace>(eud_command_cards_added)
                     .filled(EudCommandCardsAddedPlace::console)));
    EXPECT_TRUE(
        (EventWatch<EudModeReset, EudModeResetPlace>(eud_mode_reset).filled(EudModeResetPlace::console)));
    EXPECT_TRUE((EventWatch<EudPassApplied, EudPassAppliedPlace>(eud_pass_applied)
                     .filled(EudPassAppliedPlace::console)));
    EXPECT_TRUE((EventWatch<EudTriggersStopped, EudTriggersStoppedPlace>(eud_stopped_triggers)
                     .filled(EudTriggersStoppedPlace::console)));

    const ButtonSet* soldier = button_set(static_cast<uint16_t>(kSoldier));
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(read(kCommandCards + kEudCommandCardRow * kSoldier) & 0xFFFF,
              static_cast<uint32_t>(soldier->count));
    EXPECT_EQ(read(kCommandCards + kEudCommandCardRow * kSoldier + 4), 0u)
        << "the engine's arrays have no address";

    clear_text_lines();
    EventWatch<EudTriggersStopped, EudTriggersStoppedPlace> stopped(eud_stopped_triggers);
    eud_not_served(0x00401000, false);
    eud_not_served(0x00402000, false);
    EXPECT_TRUE(eud_triggers_stopped());
    EXPECT_EQ(stopped.heard.size(), 1u) << "the triggers stop once";
    const char* lines[16] = {};
    const int   n         = get_message_lines(lines, 16);
    EXPECT_EQ(
        std::count_if(lines, lines + n,
                      [](const char* line) { return line != nullptr && std::string(line) == kEudStopText; }),
        1);
}

}  // namespace
