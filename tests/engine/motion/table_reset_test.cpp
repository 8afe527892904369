// A reset of the order pool or the bullet table sets again only the records written since the last one:
// whatever a game did to the table before, the reset must leave exactly the bytes, lists and hand-out
// order of a table set up from nothing, or the next game in the same process starts from another state.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/record_list.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"

namespace {

// What a table set up from nothing holds: records 0 .. n - 1 zero but for the reset links, the rest of
// the room zero.
template <typename Record>
std::vector<Record> fresh_form(const Record* records, int32_t n, int32_t room) {
    std::vector<Record> out(static_cast<size_t>(room));
    std::memset(static_cast<void*>(out.data()), 0, sizeof(Record) * out.size());
    for (int32_t i = 0; i < n; ++i) {
        out[static_cast<size_t>(i)].prev = const_cast<Record*>(reset_link_prev<Record>(records, n, i));
        out[static_cast<size_t>(i)].next = const_cast<Record*>(reset_link_next<Record>(records, n, i));
    }
    return out;
}

// The first differing record of the table against its fresh form, or -1.
template <typename Record>
int32_t first_unlike_fresh(const Record* records, int32_t n, int32_t room) {
    const std::vector<Record> fresh = fresh_form(records, n, room);
    for (int32_t i = 0; i < room; ++i) {
        if (std::memcmp(&records[i], &fresh[static_cast<size_t>(i)], sizeof(Record)) != 0) {
            return i;
        }
    }
    return -1;
}

// The records' indexes in free-list order.
template <typename Record>
std::vector<int32_t> free_order(const RecordList<Record>& list, const Record* records, int32_t limit) {
    std::vector<int32_t> out;
    for (const Record* r = list.head; r != nullptr && static_cast<int32_t>(out.size()) <= limit;
         r               = r->next) {
        out.push_back(static_cast<int32_t>(r - records));
    }
    return out;
}

std::vector<int32_t> expected_free_order(int32_t n) {
    std::vector<int32_t> out = {0};
    for (int32_t i = n - 1; i >= 1; --i) {
        out.push_back(i);
    }
    return out;
}

// A game's use of the order pool: records taken, filled and freed in another order.
void use_orders(int32_t count) {
    std::vector<COrder*> taken;
    for (int32_t i = 0; i < count; ++i) {
        COrder* o = alloc_order(static_cast<uint16_t>(7 + i), 3, {i, -i, nullptr});
        if (o == nullptr) {
            break;
        }
        taken.push_back(o);
    }
    for (size_t i = 0; i < taken.size(); i += 2) {
        free_order(taken[i]);
    }
}

// A game's use of the bullet table: records taken into the active list with fields set, some freed.
void use_bullets(int32_t count) {
    std::vector<CBullet*> taken;
    for (int32_t i = 0; i < count && bullet_table.free_list.head != nullptr; ++i) {
        CBullet* b = bullet_table.free_list.head;
        list_unlink(bullet_table.free_list, b);
        list_append(bullet_table.active_list, b);
        b->hit_points    = 40 + i;
        b->current_speed = 9;
        taken.push_back(b);
    }
    for (size_t i = 0; i < taken.size(); i += 3) {
        list_unlink(bullet_table.active_list, taken[i]);
        list_link_behind_head(bullet_table.free_list, taken[i]);
    }
}

struct ResetCase {
    const char* name;
    int32_t     first_capacity;
    int32_t     second_capacity;
    // What the game does between the two resets.
    std::function<void()> orders_game;
    std::function<void()> bullets_game;
};

class TableReset : public testing::TestWithParam<ResetCase> {
protected:
    void SetUp() override { reset_engine_capacities(); }
    void TearDown() override {
        release_orders();
        release_bullet_table();
        reset_engine_capacities();
    }
};

TEST_P(TableReset, LeavesTheTablesAsIfSetUpFromNothing) {
    const ResetCase& c            = GetParam();
    engine_capacities.order_nodes = c.first_capacity;
    engine_capacities.bullets     = c.first_capacity;
    reset_orders();
    clear_bullet_table();
    c.orders_game();
    c.bullets_game();
    engine_capacities.order_nodes = c.second_capacity;
    engine_capacities.bullets     = c.second_capacity;
    reset_orders();
    clear_bullet_table();

    const int32_t n = c.second_capacity;
    EXPECT_EQ(order_pool.capacity, n);
    EXPECT_EQ(order_pool.in_use, 0);
    EXPECT_EQ(order_pool.untouched_end, n);
    EXPECT_EQ(first_unlike_fresh(order_pool.records, n, order_pool.room), -1) << "an order record";
    EXPECT_EQ(free_order(order_pool.free_list, order_pool.records, order_pool.room), expected_free_order(n));
    EXPECT_EQ(order_pool.free_list.tail, &order_pool.records[n > 1 ? 1 : 0]);

    EXPECT_EQ(bullet_table.capacity, n);
    EXPECT_EQ(bullet_table.active_count, 0);
    EXPECT_EQ(bullet_table.active_list.head, nullptr);
    EXPECT_EQ(bullet_table.untouched_end, n);
    EXPECT_EQ(first_unlike_fresh(bullet_table.records, n, kBulletRoom), -1) << "a bullet record";
    EXPECT_EQ(free_order(bullet_table.free_list, bullet_table.records, kBulletRoom), expected_free_order(n));
    EXPECT_EQ(bullet_table.free_list.tail, &bullet_table.records[n > 1 ? 1 : 0]);

    // Both hand out record 0 and then from the top down again.
    const COrder* first_order = alloc_order(1, 1, {});
    EXPECT_EQ(first_order, &order_pool.records[0]);
    if (n > 1) {
        EXPECT_EQ(alloc_order(1, 1, {}), &order_pool.records[n - 1]);
    }
}

// A refused load writes records and leaves; the pool's next reset must set them all again.
void refused_order_load() {
    use_orders(30);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(save_orders(file));
    const long           length = std::ftell(file);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    std::rewind(file);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    // Without the free list's tail: every record is read before the load finds it missing.
    std::FILE* cut = std::tmpfile();
    ASSERT_NE(cut, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() - 4, cut);
    std::rewind(cut);
    std::string error;
    EXPECT_FALSE(load_orders(cut, &error));
    std::fclose(cut);
}

const ResetCase kResetCases[] = {
    {"unused", 40, 40, [] {}, [] {}},
    {"a few records used", 400, 400, [] { use_orders(12); }, [] { use_bullets(12); }},
    {"every record used", 40, 40, [] { use_orders(40); }, [] { use_bullets(40); }},
    {"a low record written by its note", 60, 60,
     [] {
         use_orders(5);
         note_order_written(&order_pool.records[2]);
         order_pool.records[2].target_x = 77;
     },
     [] {
         use_bullets(5);
         note_bullet_written(&bullet_table.records[2]);
         bullet_table.records[2].hit_points = 77;
     }},
    {"grown past its capacity", 30, 30,
     [] {
         use_orders(3);
         order_pool_add_free()->target_x = 5;
     },
     [] {
         use_bullets(3);
         bullet_table_add_free()->hit_points = 5;
     }},
    {"a smaller table next", 80, 20, [] { use_orders(70); }, [] { use_bullets(70); }},
    {"a larger table next", 20, 80, [] { use_orders(15); }, [] { use_bullets(15); }},
    {"one record", 1, 1, [] { use_orders(1); }, [] { use_bullets(1); }},
    {"a refused load", 50, 50, refused_order_load, [] { use_bullets(2); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, TableReset, testing::ValuesIn(kResetCases),
                         [](const testing::TestParamInfo<ResetCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) {
                                     name += *p;
                                 }
                             }
                             return name;
                         });

}  // namespace
