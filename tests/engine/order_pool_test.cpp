/*
 * Drives the global order pool at chosen capacities and checks which records it hands out, what it
 * stores in them and how it answers when full. Each test sets its own capacity through the fixture
 * before it allocates. The pool and the capacities are shared globals, so the fixture releases the
 * orders and resets the capacities afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/COrder.h"
#include "engine/engine_capacities.h"

namespace {

class OrderPoolTest : public testing::Test {
protected:
    void SetUp() override { reset_engine_capacities(); }
    void TearDown() override {
        release_orders();
        reset_engine_capacities();
    }
    // The capacity is set before reset_orders, so that the pool is rebuilt at the size the test
    // asks for.
    static void use_capacity(int32_t n) {
        engine_capacities.order_nodes = n;
        reset_orders();
    }
};

TEST_F(OrderPoolTest, HandsOutRecordZeroThenFromTheTopAndReusesTheLastFreed) {
    use_capacity(5);
    std::vector<uint32_t> order;
    std::vector<COrder*>  taken;
    for (int i = 0; i < 5; ++i) {
        taken.push_back(alloc_order(1, 228, {}));
        ASSERT_NE(taken.back(), nullptr);
        order.push_back(order_index(taken.back()));
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 5, 4, 3, 2}));
    EXPECT_EQ(alloc_order(1, 228, {}), nullptr);
    EXPECT_EQ(order_pool.in_use, 5);

    free_order(taken[2]);  // index 4
    free_order(taken[4]);  // index 2: now the head; index 4 goes behind it
    // Records 1, 5 and 3 are still out. Of the two freed, 4 comes back before 2, and then the pool
    // is empty again.
    EXPECT_EQ(order_pool.in_use, 3);
    EXPECT_EQ(order_index(alloc_order(1, 228, {})), 4u);
    EXPECT_EQ(order_index(alloc_order(1, 228, {})), 2u);
    EXPECT_EQ(alloc_order(1, 228, {}), nullptr);
}

TEST_F(OrderPoolTest, StoresTheOrderAndLeavesTheRecordUnlinked) {
    use_capacity(3);
    CUnit*  fake_unit = reinterpret_cast<CUnit*>(&order_pool);  // only compared, never read
    COrder* o         = alloc_order(0x1234, 106, {-5, 32767, fake_unit});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->order_id, 0x1234);
    EXPECT_EQ(o->unit_type, 106);
    EXPECT_EQ(o->target_x, -5);
    EXPECT_EQ(o->target_y, 32767);
    EXPECT_EQ(o->target_unit, fake_unit);
    EXPECT_EQ(o->prev, nullptr);
    EXPECT_EQ(o->next, nullptr);
    EXPECT_NE(order_pool.free_list.head, o);
}

TEST_F(OrderPoolTest, NearlyFullAtNineTenths) {
    use_capacity(2000);
    // 2000 * 9 / 10 = 1800: 1799 orders stay below the mark and the next one reaches it.
    for (int i = 0; i < 1799; ++i) {
        alloc_order(1, 228, {});
    }
    EXPECT_FALSE(orders_nearly_full());
    alloc_order(1, 228, {});
    EXPECT_TRUE(orders_nearly_full());

    use_capacity(7);  // 7 * 9 / 10 = 6 in integers
    for (int i = 0; i < 5; ++i) {
        alloc_order(1, 228, {});
    }
    EXPECT_FALSE(orders_nearly_full());
    alloc_order(1, 228, {});
    EXPECT_TRUE(orders_nearly_full());
}

TEST_F(OrderPoolTest, IndexesAreOneBasedAndBounded) {
    // Index 0 stands for no order, so records[i] has index i + 1.
    use_capacity(10);
    EXPECT_EQ(order_by_index(0), nullptr);
    EXPECT_EQ(order_by_index(11), nullptr);
    EXPECT_EQ(order_by_index(1), &order_pool.records[0]);
    EXPECT_EQ(order_by_index(10), &order_pool.records[9]);
    EXPECT_EQ(order_index(order_by_index(7)), 7u);
    EXPECT_EQ(order_index(nullptr), 0u);
}

}  // namespace
