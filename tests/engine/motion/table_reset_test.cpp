// A reset of the order pool, the bullet table, the unit table or the image and sprite tables sets again
// only the records written since the last one: whatever a game did to the table before, the reset must leave
// exactly the bytes, lists and hand-out order of a table set up from nothing, or the next game in the same
// process starts from another state.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/record_list.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"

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

// --- the unit, image and sprite tables ---------------------------------------------------------------

// The unit table's record i as a fresh table of `capacity` holds it: records 1 .. capacity linked by the
// reset rule (1 first, then from the top down), every other byte 0.
CUnit fresh_unit(const CUnit* records, int32_t capacity, int32_t i) {
    CUnit u;
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    if (i >= 1 && i <= capacity) {
        u.prev = const_cast<CUnit*>(reset_link_prev<CUnit>(records + 1, capacity, i - 1));
        u.next = const_cast<CUnit*>(reset_link_next<CUnit>(records + 1, capacity, i - 1));
    }
    return u;
}

int32_t first_unit_unlike_fresh() {
    for (int32_t i = 0; i < unit_table.room; ++i) {
        const CUnit fresh = fresh_unit(unit_table.records, unit_table.capacity, i);
        if (std::memcmp(static_cast<const void*>(&unit_table.records[i]), static_cast<const void*>(&fresh),
                        sizeof fresh) != 0) {
            return i;
        }
    }
    return -1;
}

// The table's record i as a fresh table of n holds it: a default record (the sprites numbered) with the
// reset links.
template <typename Record>
Record fresh_record(const Record* records, int32_t n, int32_t i) {
    Record r = Record{};
    if constexpr (std::is_same_v<Record, CSprite>) {
        r.index = i;
    }
    r.prev = const_cast<Record*>(reset_link_prev<Record>(records, n, i));
    r.next = const_cast<Record*>(reset_link_next<Record>(records, n, i));
    return r;
}

template <typename Record>
int32_t first_record_unlike_fresh(const Record* records, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const Record fresh = fresh_record(records, n, i);
        if (std::memcmp(static_cast<const void*>(&records[i]), static_cast<const void*>(&fresh),
                        sizeof fresh) != 0) {
            return i;
        }
    }
    return -1;
}

// A list walked from its head, as indexes from `records`, at most limit + 1 of them.
template <typename Record, typename List>
std::vector<int32_t> list_order(const List& list, const Record* records, int32_t limit) {
    std::vector<int32_t> out;
    for (const Record* r = list.head; r != nullptr && static_cast<int32_t>(out.size()) <= limit;
         r               = r->next) {
        out.push_back(static_cast<int32_t>(r - records));
    }
    return out;
}

// A game's use of the unit table: units taken from the free list into the visible list with fields set,
// some given back behind the head.
void use_units(int32_t count) {
    std::vector<CUnit*> taken;
    for (int32_t i = 0; i < count && unit_table.free_list.head != nullptr; ++i) {
        CUnit* u = unit_table.free_list.head;
        list_unlink(unit_table.free_list, u);
        list_link_behind_head(unit_table.visible_list, u);
        u->hit_points = 100 + i;
        u->unit_type  = 7;
        taken.push_back(u);
    }
    for (size_t i = 0; i < taken.size(); i += 2) {
        list_unlink(unit_table.visible_list, taken[i]);
        list_link_behind_head(unit_table.free_list, taken[i]);
    }
}

// A game's use of the image table: images from the head and from the tail (as remembered buildings take
// them), fields set, some freed.
void use_images(int32_t from_head, int32_t from_tail) {
    std::vector<CImage*> taken;
    for (int32_t i = 0; i < from_head; ++i) {
        if (CImage* image = alloc_image()) {
            image->image_id = static_cast<uint16_t>(10 + i);
            image->frame    = 3;
            taken.push_back(image);
        }
    }
    for (int32_t i = 0; i < from_tail; ++i) {
        if (CImage* image = alloc_image_from_tail()) {
            image->map_x = 400 + i;
            taken.push_back(image);
        }
    }
    for (size_t i = 0; i < taken.size(); i += 2) {
        image_free(taken[i]);
    }
    // The remembered buildings' pool, reset by the same rule.
    std::vector<CImage*> remembered;
    for (int32_t i = 0; i < from_head; ++i) {
        if (CImage* image = alloc_pool_image(kPoolRemembered)) {
            image->frame = 11;
            remembered.push_back(image);
        }
    }
    for (size_t i = 0; i < remembered.size(); i += 2) {
        image_free(remembered[i]);
    }
}

// Free records written by number, as a load or a script's set-up writes them.
void write_by_number(int32_t number) {
    if (CImage* image = image_from_index(number)) {
        image->map_y = 9;
    }
    if (CSprite* sprite = sprite_from_index(number)) {
        sprite->x = 17;
    }
    if (CUnit* unit = unit_by_index(static_cast<uint32_t>(number))) {
        unit->energy = 50;
    }
}

// A load: the image and sprite tables cleared and every record written, the free lists put back in the
// reset's order (which the load finds untouched again), then a few records written after it.
void load_tables_in_reset_order() {
    const int32_t n_images = image_table_capacity();
    image_table_clear();
    image_rebuild_free_list();
    std::vector<uint32_t> image_order = {0};
    for (int32_t i = n_images - 1; i >= 1; --i) {
        image_order.push_back(static_cast<uint32_t>(i));
    }
    ASSERT_TRUE(restore_image_free_order(image_order));
    EXPECT_EQ(image_untouched_span().begin, 1);
    EXPECT_EQ(image_untouched_span().end, n_images) << "the load finds the reset's records again";
    const int32_t n_sprites = sprite_table_capacity();
    sprite_table_clear();
    sprite_rebuild_free_list();
    std::vector<uint32_t> sprite_order = {0};
    for (int32_t i = n_sprites - 1; i >= 1; --i) {
        sprite_order.push_back(static_cast<uint32_t>(i));
    }
    ASSERT_TRUE(restore_sprite_free_order(sprite_order));
    EXPECT_EQ(sprite_untouched_span().end, n_sprites);
    use_images(3, 2);
    write_by_number(n_sprites / 2);
}

// A load that names its free lists a second time, as its own list table does after the classic sections,
// with free records written between: the second naming keeps the links, and the records written in between
// must still be set again by the next reset.
void load_tables_naming_the_free_lists_twice() {
    const int32_t n = image_table_capacity();
    image_table_clear();
    image_rebuild_free_list();
    sprite_table_clear();
    sprite_rebuild_free_list();
    std::vector<uint32_t> order = {0};
    for (int32_t i = n - 1; i >= 1; --i) {
        order.push_back(static_cast<uint32_t>(i));
    }
    ASSERT_TRUE(restore_image_free_order(order));
    ASSERT_TRUE(restore_sprite_free_order(order));
    write_by_number(n / 2);
    write_by_number(3);
    ASSERT_TRUE(restore_image_free_order(order));
    ASSERT_TRUE(restore_sprite_free_order(order));
    EXPECT_EQ(list_order(image_free_ends(), image_numbers().first, n),
              std::vector<int32_t>(order.begin(), order.end()));
    EXPECT_EQ(list_order(sprite_free_ends(), sprite_records().first, n),
              std::vector<int32_t>(order.begin(), order.end()));
    // Another order after that is linked as named.
    std::swap(order[1], order[2]);
    ASSERT_TRUE(restore_image_free_order(order));
    EXPECT_EQ(list_order(image_free_ends(), image_numbers().first, n),
              std::vector<int32_t>(order.begin(), order.end()));
    EXPECT_EQ(image_free_ends().tail, &image_numbers().first[order.back()]);
}

// A load whose free lists come back in another order: nothing counts as the reset's.
void load_tables_in_table_order() {
    use_images(4, 0);
    image_table_clear();
    image_rebuild_free_list();
    sprite_table_clear();
    sprite_rebuild_free_list();
    EXPECT_EQ(image_untouched_span().begin, image_untouched_span().end);
    EXPECT_EQ(sprite_untouched_span().begin, sprite_untouched_span().end);
}

struct ObjectResetCase {
    const char*           name;
    int32_t               first_capacity;
    int32_t               second_capacity;
    std::function<void()> game;  // what the game does to the three tables between the two resets
};

class ObjectTableReset : public testing::TestWithParam<ObjectResetCase> {
protected:
    void SetUp() override { reset_engine_capacities(); }
    void TearDown() override {
        release_unit_table();
        reset_engine_capacities();
        reset_images(false);
        reset_sprites();
    }
};

void reset_object_tables(int32_t capacity) {
    engine_capacities.units   = capacity;
    engine_capacities.images  = capacity;
    engine_capacities.sprites = capacity;
    reset_unit_table();
    reset_images(false);
    reset_sprites();
}

TEST_P(ObjectTableReset, LeavesTheTablesAsIfSetUpFromNothing) {
    const ObjectResetCase& c = GetParam();
    reset_object_tables(c.first_capacity);
    c.game();
    reset_object_tables(c.second_capacity);
    const int32_t n = c.second_capacity;

    // Units: record 1 heads the free list, then from the top down; 1 is handed out first, then n.
    EXPECT_EQ(unit_table.capacity, n);
    EXPECT_EQ(unit_table.units_in_use, 0);
    EXPECT_EQ(unit_table.visible_list.head, nullptr);
    EXPECT_EQ(first_unit_unlike_fresh(), -1) << "a unit record";
    std::vector<int32_t> unit_order = {1};
    for (int32_t i = n; i >= 2; --i) {
        unit_order.push_back(i);
    }
    EXPECT_EQ(list_order(unit_table.free_list, unit_table.records, unit_table.room), unit_order);
    EXPECT_EQ(unit_table.free_list.tail, &unit_table.records[n > 1 ? 2 : 1]);

    // Images and sprites: record 0 heads the free list, then n - 1 down to 1.
    const CImage*  images  = image_numbers().first;
    const CSprite* sprites = sprite_records().first;
    ASSERT_EQ(image_table_capacity(), n);
    ASSERT_EQ(sprite_table_capacity(), n);
    EXPECT_EQ(first_record_unlike_fresh(images, n), -1) << "an image record";
    EXPECT_EQ(first_record_unlike_fresh(sprites, n), -1) << "a sprite record";
    EXPECT_EQ(list_order(image_free_ends(), images, n), expected_free_order(n));
    EXPECT_EQ(list_order(sprite_free_ends(), sprites, n), expected_free_order(n));
    EXPECT_EQ(image_free_ends().tail, &images[n > 1 ? 1 : 0]);
    EXPECT_EQ(sprite_free_ends().tail, &sprites[n > 1 ? 1 : 0]);

    const CImage* pool = image_pool_record(kPoolRemembered, 0);
    ASSERT_NE(pool, nullptr);
    int32_t pool_size = 0;
    while (image_pool_record(kPoolRemembered, pool_size) != nullptr) {
        ++pool_size;
    }
    EXPECT_EQ(first_record_unlike_fresh(pool, pool_size), -1) << "a remembered building's image record";
    EXPECT_EQ(image_pool_free_count(kPoolRemembered), pool_size);

    // The hand-out order again: the head's side from the top, the tail's from 1.
    EXPECT_EQ(alloc_image(), &images[0]);
    if (n > 2) {
        EXPECT_EQ(alloc_image(), &images[n - 1]);
        EXPECT_EQ(alloc_image_from_tail(), &images[1]);
    }
}

const ObjectResetCase kObjectResetCases[] = {
    {"unused", 40, 40, [] {}},
    {"a few records used", 400, 400,
     [] {
         use_units(12);
         use_images(12, 0);
     }},
    {"records used from both ends", 300, 300,
     [] {
         use_units(9);
         use_images(7, 5);
     }},
    {"every record used", 40, 40,
     [] {
         use_units(40);
         use_images(40, 0);
     }},
    {"free records written by number", 200, 200,
     [] {
         use_units(4);
         write_by_number(2);
         write_by_number(90);
         write_by_number(199);
     }},
    {"grown past its capacity", 30, 30,
     [] {
         use_images(3, 0);
         image_table_add_free()->frame = 5;
         sprite_table_add_free()->x    = 5;
     }},
    {"a smaller table next", 80, 20,
     [] {
         use_units(70);
         use_images(30, 30);
     }},
    {"a larger table next", 20, 80,
     [] {
         use_units(15);
         use_images(15, 0);
     }},
    {"one record", 1, 1,
     [] {
         use_units(1);
         use_images(1, 0);
     }},
    {"a load that puts the reset's order back", 120, 120, load_tables_in_reset_order},
    {"a load in table order", 120, 120, load_tables_in_table_order},
    {"a load that names its free lists twice", 120, 120, load_tables_naming_the_free_lists_twice},
};

TEST(BytesAreZero, FindsANonZeroByteAnywhereInTheRun) {
    struct Case {
        const char* name;
        size_t      size;
        int         nonzero_at;  // -1: none
    };
    const Case cases[] = {
        {"no bytes", 0, -1},           {"one zero byte", 1, -1}, {"one byte set", 1, 0},
        {"the first set", 40, 0},      {"the last set", 40, 39}, {"one in the middle", 40, 17},
        {"a long zero run", 4096, -1}, {"the second set", 2, 1},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes(c.size + 1, 0);
        bytes[c.size] = 0xFF;  // past the run: never read
        if (c.nonzero_at >= 0) {
            bytes[static_cast<size_t>(c.nonzero_at)] = 0x01;
        }
        EXPECT_EQ(bytes_are_zero(bytes.data(), c.size), c.nonzero_at < 0) << c.name;
    }
    // Bytes all alike but not zero are not a zero run.
    const std::vector<unsigned char> alike(16, 0x22);
    EXPECT_FALSE(bytes_are_zero(alike.data(), alike.size()));
}

struct FreeListCase {
    const char*           name;
    std::vector<uint32_t> linked;  // the list as linked, from its head
    std::vector<uint32_t> named;   // the order asked about
    std::function<void(std::vector<CImage>&, RecordList<CImage>&)> change;  // made after linking
    bool                                                           same;
};

TEST(FreeListIs, TrueOnlyForTheListLinkedInThatOrder) {
    const FreeListCase cases[] = {
        {"the same order", {0, 4, 3, 2, 1}, {0, 4, 3, 2, 1}, nullptr, true},
        {"both empty", {}, {}, nullptr, true},
        {"an empty list", {}, {2}, nullptr, false},
        {"an empty order", {2}, {}, nullptr, false},
        {"two records swapped", {0, 4, 3, 2, 1}, {0, 3, 4, 2, 1}, nullptr, false},
        {"the order a part of the list", {0, 4, 3, 2, 1}, {0, 4, 3}, nullptr, false},
        {"the list a part of the order", {0, 4, 3}, {0, 4, 3, 2, 1}, nullptr, false},
        {"a back link broken",
         {0, 4, 3, 2, 1},
         {0, 4, 3, 2, 1},
         [](std::vector<CImage>& r, RecordList<CImage>&) { r[3].prev = &r[0]; },
         false},
        {"the head's back link set",
         {0, 4, 3},
         {0, 4, 3},
         [](std::vector<CImage>& r, RecordList<CImage>&) { r[0].prev = &r[3]; },
         false},
        {"the tail elsewhere",
         {0, 4, 3},
         {0, 4, 3},
         [](std::vector<CImage>& r, RecordList<CImage>& list) { list.tail = &r[4]; },
         false},
        {"the list running on",
         {0, 4},
         {0, 4},
         [](std::vector<CImage>& r, RecordList<CImage>&) { r[4].next = &r[1]; },
         false},
    };
    for (const FreeListCase& c : cases) {
        std::vector<CImage> records(5);
        RecordList<CImage>  list;
        for (uint32_t i : c.linked) {
            list_append(list, &records[i]);
        }
        if (c.change) {
            c.change(records, list);
        }
        EXPECT_EQ(free_list_is(list, records.data(), c.named), c.same) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectTableReset, testing::ValuesIn(kObjectResetCases),
                         [](const testing::TestParamInfo<ObjectResetCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) {
                                     name += *p;
                                 }
                             }
                             return name;
                         });

}  // namespace
