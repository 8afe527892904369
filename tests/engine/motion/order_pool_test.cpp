/*
 * Checks the pool of order records: the order in which it hands them out, its limits, its
 * one-based indexes and its saved form. The pool and the engine capacities are global, so each
 * fixture sets them up and puts them back around a test. The save tests write the pool to a
 * temporary file, load it and compare bytes, free list and counts, or they damage the bytes or the
 * live links first and expect a refusal. A refusal has to name its reason and leave a pool with
 * nothing in use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/motion/COrder.h"

namespace {

class OrderPoolTest : public testing::Test {
protected:
    void SetUp() override { reset_engine_capacities(); }
    void TearDown() override {
        release_orders();
        reset_engine_capacities();
    }
    // The pool takes its size from the capacity when it is reset, so the capacity is set first. A
    // test may call this again halfway and gets an empty pool of the new size.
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
    // These are one-based indexes: records[0] goes first, then records[4] down to records[1].
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 5, 4, 3, 2}));
    // A sixth request gets null and leaves the count at five.
    EXPECT_EQ(alloc_order(1, 228, {}), nullptr);
    EXPECT_EQ(order_pool.in_use, 5);

    free_order(taken[2]);  // index 4
    free_order(taken[4]);  // index 2: now the head; index 4 goes behind it
    EXPECT_EQ(order_pool.in_use, 3);
    // Index 4 went into an empty free list and became its head; index 2 was linked behind it.
    // Records are taken from the head, so 4 comes out before 2.
    EXPECT_EQ(order_index(alloc_order(1, 228, {})), 4u);
    EXPECT_EQ(order_index(alloc_order(1, 228, {})), 2u);
    EXPECT_EQ(alloc_order(1, 228, {}), nullptr);
}

TEST_F(OrderPoolTest, StoresTheOrderAndLeavesTheRecordUnlinked) {
    use_capacity(3);
    CUnit*  fake_unit = reinterpret_cast<CUnit*>(&order_pool);  // only compared, never read
    COrder* o         = alloc_order(0x1234, 106, {-5, 32767, fake_unit});
    ASSERT_NE(o, nullptr);
    // In memory the id keeps all 16 bits; the classic save form keeps only the low byte.
    EXPECT_EQ(o->order_id, 0x1234);
    EXPECT_EQ(o->unit_type, 106);
    EXPECT_EQ(o->target_x, -5);
    EXPECT_EQ(o->target_y, 32767);
    EXPECT_EQ(o->target_unit, fake_unit);
    EXPECT_EQ(o->prev, nullptr);
    EXPECT_EQ(o->next, nullptr);
    // The record has left the free list, so the head has moved on to another one.
    EXPECT_NE(order_pool.free_list.head, o);
}

TEST_F(OrderPoolTest, NearlyFullAtNineTenths) {
    // Nine tenths of 2000 is 1800, and reaching that number is enough: 1799 records in use are not
    // nearly full, 1800 are.
    use_capacity(2000);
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
    use_capacity(10);
    // Index 0 stands for no record in both directions, and 11 is one past a pool of ten; both give
    // null.
    EXPECT_EQ(order_by_index(0), nullptr);
    EXPECT_EQ(order_by_index(11), nullptr);
    EXPECT_EQ(order_by_index(1), &order_pool.records[0]);
    EXPECT_EQ(order_by_index(10), &order_pool.records[9]);
    EXPECT_EQ(order_index(order_by_index(7)), 7u);
    EXPECT_EQ(order_index(nullptr), 0u);
}

}  // namespace

namespace {

// An unnamed temporary file that is closed when it goes out of scope.
struct TempFile {
    FILE* f = std::tmpfile();
    ~TempFile() {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
    // Returns the whole file without disturbing its user. A read that comes up short gives an
    // empty vector.
    std::vector<uint8_t> bytes() const {
        std::fflush(f);
        const long at = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        std::vector<uint8_t> out(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) {
            out.clear();
        }
        // Going back to the old position lets the caller carry on where it was. C also asks for
        // such a seek between reading and writing on one stream.
        std::fseek(f, at, SEEK_SET);
        return out;
    }
    // Starts a new file instead of writing over the old one, so shorter data leaves no old bytes
    // behind it. The position ends at the start, ready for a load.
    void replace(const std::vector<uint8_t>& data) {
        std::fclose(f);
        f = std::tmpfile();
        if (!data.empty()) {
            std::fwrite(data.data(), 1, data.size(), f);
        }
        std::rewind(f);
    }
};

// Follows the next links until null, so it may be called only when the free list is known to end;
// on a looping list it would not return.
std::vector<uint32_t> free_list_indexes() {
    std::vector<uint32_t> out;
    for (COrder* o = order_pool.free_list.head; o != nullptr; o = o->next) {
        out.push_back(order_index(o));
    }
    return out;
}

class OrderSaveTest : public testing::Test {
protected:
    void SetUp() override {
        reset_engine_capacities();
        engine_capacities.order_nodes = 40;
        reset_orders();
        // Emptied here because one test calls SetUp again for each of its cases.
        taken.clear();
        // A shuffled free list and some records in use with targets, as a game leaves them.
        for (int i = 0; i < 30; ++i) {
            taken.push_back(alloc_order(static_cast<uint16_t>(10 + i), static_cast<uint16_t>(i * 7),
                                        {i * 100 - 50, 32767 - i, nullptr}));
        }
        // Frees records 0, 3, 6 up to 27, ten of the thirty, which leaves 20 in use. Records 1 and
        // 2 are not among them and can be linked below.
        for (int i = 0; i < 30; i += 3) {
            free_order(taken[i]);
        }
        // Two used records linked as a unit's queue would link them.
        taken[1]->next = taken[2];
        taken[2]->prev = taken[1];
    }
    void TearDown() override {
        release_orders();
        reset_engine_capacities();
    }
    std::vector<COrder*> taken;
};

TEST_F(OrderSaveTest, SaveLoadSaveGivesTheSameBytesAndTheSameFreeList) {
    TempFile first;
    ASSERT_TRUE(save_orders(first.f));
    const std::vector<uint8_t>  saved     = first.bytes();
    const std::vector<uint32_t> free_list = free_list_indexes();
    const int32_t               in_use    = order_pool.in_use;
    ASSERT_EQ(in_use, 20);

    // The save leaves the position at the end of what it wrote, so a load needs the file rewound.
    std::rewind(first.f);
    std::string error;
    ASSERT_TRUE(load_orders(first.f, &error)) << error;
    EXPECT_EQ(free_list_indexes(), free_list);
    EXPECT_EQ(order_pool.free_list.tail, order_by_index(free_list.back()));
    EXPECT_EQ(order_pool.in_use, in_use);
    const COrder* q = order_by_index(order_index(taken[1]));
    EXPECT_EQ(q->next, order_by_index(order_index(taken[2])));
    // The values SetUp gave to i = 1: id 10 + 1, type 1 * 7, x 1 * 100 - 50 and y 32767 - 1.
    EXPECT_EQ(q->order_id, 11);
    EXPECT_EQ(q->unit_type, 7);
    EXPECT_EQ(q->target_x, 50);
    EXPECT_EQ(q->target_y, 32766);

    TempFile second;
    ASSERT_TRUE(save_orders(second.f));
    EXPECT_EQ(second.bytes(), saved);

    // The pool hands out records in the saved order after loading.
    EXPECT_EQ(order_index(alloc_order(1, 228, {})), free_list[0]);
    // Both the first and the second record match, so the links behind the head were restored as
    // well as the head itself.
    EXPECT_EQ(order_index(alloc_order(1, 228, {})), free_list[1]);
}

TEST_F(OrderSaveTest, AnEmptyAndAFullFreeListRoundTrip) {
    for (int full = 0; full < 2; ++full) {
        reset_orders();
        // The first pass saves a pool with nothing in use. The second takes records until the pool
        // answers null, so the saved free list has neither head nor tail.
        if (full == 1) {
            while (alloc_order(1, 228, {}) != nullptr) {
            }
        }
        TempFile file;
        ASSERT_TRUE(save_orders(file.f));
        std::rewind(file.f);
        ASSERT_TRUE(load_orders(file.f));
        EXPECT_EQ(order_pool.in_use, full == 1 ? 40 : 0);
    }
}

TEST_F(OrderSaveTest, DamagedSavesAreRefusedAndLeaveAnEmptyPool) {
    TempFile file;
    ASSERT_TRUE(save_orders(file.f));
    const std::vector<uint8_t> good = file.bytes();
    const size_t               ends = good.size() - 8;  // the free head and tail follow the block

    // Writes a 32-bit value low byte first, as the section stores its bound and its list ends.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        const char*          says;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"truncated block", std::vector<uint8_t>(good.begin(), good.begin() + ends / 2), "short"});
    // Cut exactly where the block stops: the records are complete, but the head and tail are gone.
    cases.push_back({"no list ends", std::vector<uint8_t>(good.begin(), good.begin() + ends), "missing"});
    {
        std::vector<uint8_t> b = good;
        // Offset 20 lies beyond the four bytes of the bound, and an XOR with a value other than
        // zero is sure to change the byte.
        b[20] ^= 0x5A;  // inside the compressed block
        cases.push_back({"flipped byte", b, "damaged"});
    }
    {
        std::vector<uint8_t> b = good;
        // Indexes count from one, so 40 is the last record of this pool and 41 the first that does
        // not exist.
        put32(b, ends, 41);
        cases.push_back({"head past the pool", b, "past the pool"});
    }
    {
        std::vector<uint8_t> b = good;
        // A tail of 0 means no record, while the chain from the head still has records in it.
        put32(b, ends + 4, 0);
        cases.push_back({"tail not the end of the chain", b, "tail"});
    }
    // The bound of the records left as reset leads the section.
    for (const uint32_t bound : {0u, 41u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> b = good;
        put32(b, 0, bound);
        cases.push_back({"a bound outside the pool", b, "bound"});
    }
    // An empty file fails on the bound, as that is the first thing read.
    cases.push_back({"no bound", {}, "bound"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file.replace(c.bytes);
        // Puts one record in use, so the zero checked below comes from the refusal and not from
        // the case before.
        alloc_order(1, 228, {});
        std::string error;
        EXPECT_FALSE(load_orders(file.f, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(order_pool.in_use, 0);
        EXPECT_EQ(free_list_indexes().size(), 40u);
    }
}

TEST_F(OrderSaveTest, AFreeListThatLoopsOrBreaksIsRefused) {
    // Damage the links in memory and save them: the file is then well-formed but its list is not.
    struct Damage {
        const char* what;
        // Chooses which link of the third record is damaged: prev when true, next when false.
        bool        back_link;
        const char* says;
    };
    const Damage cases[] = {
        {"the third record's next points back to the head", false, "loops"},
        {"the third record's back link skips the second", true, "back links"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Builds a sound pool again, because the case before broke the links and its load was
        // refused.
        SetUp();
        COrder* head  = order_pool.free_list.head;
        COrder* third = head->next->next;
        if (d.back_link) {
            // The forward chain stays whole, so only a check of the back links can notice this.
            third->prev = head;
        } else {
            // The walk now goes head, second, third and head again without reaching an end.
            third->next = head;
        }
        TempFile file;
        // The save writes the links as it finds them and still succeeds; the check is the load's
        // work.
        ASSERT_TRUE(save_orders(file.f));
        std::rewind(file.f);
        std::string error;
        EXPECT_FALSE(load_orders(file.f, &error));
        EXPECT_NE(error.find(d.says), std::string::npos) << error;
    }
}

TEST_F(OrderSaveTest, EveryLayoutKeepsThePoolAndTheNewOneOnlyWhatTheGameWrote) {
    // A pool sized for a large game of which a few records were used, some given back.
    engine_capacities.order_nodes = 20000;
    reset_orders();
    std::vector<COrder*> used;
    for (int i = 0; i < 50; ++i) {
        used.push_back(alloc_order(static_cast<uint16_t>(i), 5, {i, -i, nullptr}));
    }
    // Gives back 13 of the 50, from 0 to 48 in steps of four; used[5], read after the load, stays
    // in use.
    for (int i = 0; i < 50; i += 4) {
        free_order(used[i]);
    }
    const std::vector<uint32_t> free_list = free_list_indexes();
    const int32_t               in_use    = order_pool.in_use;
    const int32_t               untouched = order_pool.untouched_end;
    // The 50 orders took records[0] and then the top 49, so nearly all records in between are as
    // the reset left them.
    ASSERT_GT(untouched, 19000) << "the game wrote records at the top only";
    size_t sizes[2] = {};
    for (const uint32_t layout : {3u, kSaveLayoutVersion}) {
        SCOPED_TRACE(layout);
        TempFile file;
        ASSERT_TRUE(save_orders(file.f, nullptr, layout));
        sizes[layout == 3 ? 0 : 1] = file.bytes().size();
        alloc_order(1, 228, {});  // what the load must undo
        std::rewind(file.f);
        std::string error;
        ASSERT_TRUE(load_orders(file.f, &error, layout)) << error;
        EXPECT_EQ(std::fgetc(file.f), EOF) << "the section is read to its end";
        EXPECT_EQ(free_list_indexes(), free_list);
        // The reset leaves index 2 last, and freed records go in behind the head, so the tail does
        // not move.
        EXPECT_EQ(order_pool.free_list.tail, &order_pool.records[1]);
        EXPECT_EQ(order_pool.in_use, in_use);
        EXPECT_EQ(order_pool.untouched_end, untouched);
        const COrder* o = order_by_index(order_index(used[5]));
        EXPECT_EQ(o->order_id, 5);
        EXPECT_EQ(o->target_y, -5);
        // Samples about twenty of the untouched records instead of walking them all. It starts at
        // 1 because records[0] was the first handed out.
        for (int32_t i = 1; i < untouched; i += 997) {
            EXPECT_TRUE(order_as_reset(i)) << i;
        }
        TempFile again;
        ASSERT_TRUE(save_orders(again.f, nullptr, layout));
        EXPECT_EQ(again.bytes(), file.bytes());
    }
    // The current layout has to come out at less than a twentieth of the size of layout 3.
    EXPECT_LT(sizes[1] * 20, sizes[0]);
}

TEST_F(OrderSaveTest, ABoundAboveTheRecordsTheGameWroteIsRefused) {
    // Record 10 heads the free list (its links were written), yet the save leaves it out as reset: loaded
    // into a pool as its reset made it, it has the reset's links, whose back link does not match the list's
    // head.
    ASSERT_EQ(order_pool.free_list.head, &order_pool.records[10]);
    ASSERT_LT(order_pool.untouched_end, 11);
    // The bound is exclusive, so 12 claims that records 10 and 11 are as reset, though the game
    // wrote both.
    order_pool.untouched_end = 12;
    TempFile file;
    ASSERT_TRUE(save_orders(file.f));
    release_orders();
    reset_orders();
    std::rewind(file.f);
    std::string error;
    EXPECT_FALSE(load_orders(file.f, &error));
    EXPECT_NE(error.find("back links"), std::string::npos) << error;
    EXPECT_EQ(order_pool.in_use, 0);
    EXPECT_EQ(free_list_indexes().size(), 40u);
}

TEST_F(OrderSaveTest, OrderIdsKeepTheirLowByteInTheClassicForm) {
    taken[1]->order_id = 0x0123;
    TempFile file;
    ASSERT_TRUE(save_orders(file.f));
    std::rewind(file.f);
    ASSERT_TRUE(load_orders(file.f));
    // One byte of the id is saved, so 0x0123 comes back as 0x23. The other tests stay below 256 to
    // get their ids back whole.
    EXPECT_EQ(order_by_index(order_index(taken[1]))->order_id, 0x23);
}

}  // namespace
