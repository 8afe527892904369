// Guard posts on the unit scene: a computer player's new unit takes a post, a lost guard leaves its post
// empty and the town step asks the banker for a new unit after the post's wait, the barracks makes it and it
// takes the post; hurried, freed and given-up posts; a strayed guard walks back; the saved posts round-trip
// and a damaged block is refused. Player 0 is a computer of the human race, player 1 a human enemy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiPools.h"
#include "engine/ai/AiRequests.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/AiUnitOrders.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/combat/CUnitAttackOrders.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "tests/support/ai_seats.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_file.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using production_scene::kBarracks;

constexpr int kSoldierFrames = 45;  // the soldier's build time: a wait of 45 / 15 + 5 = 8 game seconds

class GuardPosts : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        production_scene::make_types();
        production_scene::computer_player_rules();
        units_dat.supply_provided[kHall] = 200;
        units_dat.build_time[kSoldier]   = kSoldierFrames;
        units_dat.minerals[kSoldier]     = 50;
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}});
        player_slots[0].race = 1;
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_minerals[s] = 0;
            player_gas[s]      = 0;
        }
        elapsed_game_seconds = 100;
        init_guards();
        init_towns();
        reset_ai_players();
        init_captains(0);
        init_captains(1);
        hall_     = production_scene::put(kHall, 640, 480, 0);
        barracks_ = production_scene::put(kBarracks, 900, 480, 0);
        ASSERT_NE(hall_, nullptr);
        ASSERT_NE(barracks_, nullptr);
        barracks_->status |= kUnitCompleted;
        town_ = found_town_at(0, 640, 480, 0);
        ASSERT_NE(town_, nullptr);
        ASSERT_NE(unit_building_link(barracks_), nullptr);
    }
    void TearDown() override {
        free_captains();
        init_towns();
        init_guards();
        reset_ai_players();
    }

    static void pay(int32_t minerals) {
        player_minerals[0]            = minerals;
        ai_player(0)->budget_minerals = minerals;
        ai_player(0)->budget_supply   = 100;
    }
    // town_step: what the town step does for the posts: the heap emptied, then the posts' pass.
    static void town_step(uint32_t second) {
        elapsed_game_seconds        = second;
        ai_player(0)->request_count = 0;
        rebuild_guards(0);
    }
    static bool guard_requested() {
        for (int i = 0; i < ai_player(0)->request_count; ++i) {
            if (ai_player(0)->requests[i].kind == kRequestGuard) {
                return true;
            }
        }
        return false;
    }
    static CUnit* guard_at(int x, int y, int type = kSoldier) {
        CUnit* u = production_scene::put(type, x, y, 0);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            u->status |= kUnitCompleted;
            create_guard_for_unit(u);
        }
        return u;
    }
    static int posts(int player) {
        int n = 0;
        for (const AiGuard* g = first_guard(player); g != nullptr; g = next_guard(g)) {
            ++n;
        }
        return n;
    }

    test_support::SeatTables seats_;
    Scene                    scene_;
    CUnit*                   hall_     = nullptr;
    CUnit*                   barracks_ = nullptr;
    AiTown*                  town_     = nullptr;
};

// A new unit of a computer player becomes a guard at the place it appeared; one made where an empty post of
// its type had its home takes that post again. Units of other players, and units with a link already, get
// none; once the pool is empty no post is made.
TEST_F(GuardPosts, NewUnitsTakeAPostAtTheirPlace) {
    CUnit*   first = guard_at(300, 300);
    AiGuard* post  = guard_post_of(first);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(ai_record_kind(first), kAiLinkGuard);
    EXPECT_EQ(post->unit, first);
    EXPECT_EQ(post->type, kSoldier);
    EXPECT_EQ(post->home_x, first->position_x);
    EXPECT_EQ(post->post_y, first->position_y);
    EXPECT_EQ(first_guard(0), post) << "new posts head the list";

    remove_unit(first);
    EXPECT_EQ(post->unit, nullptr) << "the post stays, empty";
    EXPECT_EQ(post->lost_count, 1);
    CUnit* again = guard_at(300, 300);
    EXPECT_EQ(guard_post_of(again), post) << "the empty post of its type at its home";
    EXPECT_EQ(post->lost_count, 0);
    EXPECT_EQ(posts(0), 1);
    CUnit* elsewhere = guard_at(700, 300);
    EXPECT_NE(guard_post_of(elsewhere), post);
    EXPECT_EQ(posts(0), 2);
    guard_unit_created(elsewhere);
    EXPECT_EQ(posts(0), 2) << "a unit with a link keeps it";

    CUnit* hooked = production_scene::put(kSoldier, 500, 300, 0);
    guard_unit_created(hooked);
    EXPECT_EQ(ai_record_kind(hooked), kAiLinkGuard) << "the new-unit hook makes a guard";
    EXPECT_EQ(posts(0), 3);
    CUnit* human = production_scene::put(kSoldier, 400, 400, 1);
    guard_unit_created(human);
    create_guard_for_unit(human);
    EXPECT_EQ(human->ai, nullptr) << "a human player's unit";
    EXPECT_EQ(posts(1), 0);

    const int32_t room = guard_pool_free();
    for (int32_t i = 0; i < room; ++i) {
        ASSERT_NE(add_guard_post(0, kSoldier, 64 * (i % 20), 64 * (i / 20)), nullptr) << i;
    }
    EXPECT_EQ(add_guard_post(0, kSoldier, 10, 10), nullptr) << "the pool is empty";
    CUnit* late = production_scene::put(kSoldier, 1200, 1200, 0);
    create_guard_for_unit(late);
    EXPECT_EQ(late->ai, nullptr);
}

// What must show: a guard killed leaves its post empty; the town step asks the banker for its type at
// priority 50 and waits between requests (the build time / 15 + 5 before any loss, 300 game seconds after
// one); the barracks serves the request, and the unit it makes takes the post at its home.
TEST_F(GuardPosts, LostGuardsAreRebuiltAfterTheirWait) {
    AiGuard* fresh = add_guard_post(0, kSoldier, 1400, 1400);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(guard_rebuild_wait(fresh), static_cast<uint32_t>(kSoldierFrames / 15 + 5));
    town_step(200);
    EXPECT_TRUE(guard_requested()) << "a post that never asked asks at once";
    EXPECT_EQ(fresh->rebuild_stamp, 200u);
    for (const auto& [second, asks] : std::vector<std::pair<uint32_t, bool>>{{208, false}, {209, true}}) {
        SCOPED_TRACE(second);
        town_step(second);
        EXPECT_EQ(guard_requested(), asks);
    }
    free_empty_guards(0);
    EXPECT_EQ(posts(0), 0);

    CUnit*   guard = guard_at(1200, 600);
    AiGuard* post  = guard_post_of(guard);
    ASSERT_NE(post, nullptr);
    set_guard_post(guard, 1000, 700);
    town_step(300);
    EXPECT_FALSE(guard_requested()) << "the guard holds its post";

    remove_unit(guard);
    EXPECT_EQ(post->unit, nullptr);
    EXPECT_EQ(guard_rebuild_wait(post), 300u);
    town_step(301);
    ASSERT_TRUE(guard_requested());
    EXPECT_EQ(top_request_kind(0), kRequestGuard);
    EXPECT_EQ(top_request_id(0), kSoldier);
    EXPECT_EQ(top_request_data(0), post);
    EXPECT_EQ(post->rebuild_stamp, 301u);
    for (const auto& [second, asks] : std::vector<std::pair<uint32_t, bool>>{{601, false}, {602, true}}) {
        SCOPED_TRACE(second);
        town_step(second);
        EXPECT_EQ(guard_requested(), asks);
    }

    // The barracks serves the request and the unit it makes goes to the post.
    pay(500);
    barracks_->order_timer = 0;
    order_ai_idle(barracks_);
    ASSERT_EQ(barracks_->build_queue[barracks_->build_queue_slot % kBuildQueueSize], kSoldier);
    CUnit* made = nullptr;
    for (int frame = 0; frame < 4 * kSoldierFrames && made == nullptr; ++frame) {
        step_units();
        for (CUnit* u = first_player_unit(0); u != nullptr; u = u->player_next) {
            if (u->unit_type == kSoldier && (u->status & kUnitCompleted)) {
                made = u;
            }
        }
    }
    ASSERT_NE(made, nullptr) << "the barracks made the soldier";
    EXPECT_EQ(guard_post_of(made), post);
    EXPECT_EQ(post->unit, made);
    EXPECT_EQ(post->post_x, post->home_x) << "the post is back at its home";
    EXPECT_EQ(post->post_y, post->home_y);
    EXPECT_EQ(posts(0), 1);
}

// Hurrying makes every empty post of the type that asked before ask at the next town step (type 30 counts
// as 5); a post that never asked is left as it is. An empty post whose home region is not clear neither
// counts as ready nor asks.
TEST_F(GuardPosts, HurriedAndBlockedPosts) {
    AiGuard* asked       = add_guard_post(0, kTank, 1400, 1400);
    AiGuard* never       = add_guard_post(0, kTank, 1500, 1400);
    asked->rebuild_stamp = 400;
    asked->lost_count    = 1;
    EXPECT_TRUE(empty_guard_post_ready(0, kTank));
    hurry_guard_rebuild(0, 30);
    EXPECT_EQ(asked->rebuild_stamp, 1u);
    EXPECT_EQ(never->rebuild_stamp, 0u);

    AiCaptain* home = captain_at(0, region_at(1400, 1400));
    ASSERT_NE(home, nullptr);
    home->flags |= kCaptainAttacked;
    EXPECT_FALSE(empty_guard_post_ready(0, kTank));
    town_step(402);
    EXPECT_FALSE(guard_requested()) << "the home region is under attack";
    home->flags = 0;
    town_step(403);
    EXPECT_TRUE(guard_requested());
    EXPECT_EQ(asked->rebuild_stamp, 403u);
}

// A player that follows its scripts gives a post up once it has lost 3 units, even with a unit in it; a
// hallucination never keeps a post; a unit the AI must leave alone is dropped and its post kept.
TEST_F(GuardPosts, GivenUpPostsAndHallucinations) {
    struct Case {
        bool    script;
        uint8_t lost;
        bool    hallucination;
        bool    kept;
    } cases[] = {
        {true, 3, false, false}, {true, 2, false, true}, {false, 5, false, true},
        {false, 0, true, false}, {true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "script " << c.script << " lost " << int{c.lost}
                                        << " hallucination " << c.hallucination);
        init_guards();
        ai_player(0)->flags = c.script ? kAiScriptFlag : 0;
        CUnit*   u          = guard_at(1300, 1300);
        AiGuard* g          = guard_post_of(u);
        ASSERT_NE(g, nullptr);
        g->lost_count = c.lost;
        if (c.hallucination) {
            u->status |= kUnitHallucination;
        }
        const int32_t free_before = guard_pool_free();
        town_step(500);
        EXPECT_EQ(posts(0), c.kept ? 1 : 0);
        EXPECT_EQ(guard_pool_free(), free_before + (c.kept ? 0 : 1));
        EXPECT_EQ(u->ai == nullptr, !c.kept) << "a freed post's unit loses its link";
        remove_unit(u);
    }
}

// A guard that strayed (its post in another region, more than 192 pixels away, nothing to answer) walks
// back with order 163 to its post; tested only, it gets no order. A guard near its post, or in its region,
// stays.
TEST_F(GuardPosts, StrayedGuardsReturnToTheirPost) {
    CUnit* guard = guard_at(1500, 300);
    ASSERT_NE(region_at(1500, 300), region_at(200, 300));
    struct Case {
        int32_t post_x;
        int32_t post_y;
        bool    strayed;
    } cases[] = {
        {200, 300, true},                                   // another region, far away
        {guard->position_x, guard->position_y + 8, false},  // at its post
        {guard->position_x - 150, guard->position_y, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.post_x << "," << c.post_y);
        set_guard_post(guard, c.post_x, c.post_y);
        const int order = guard->order_id;
        EXPECT_EQ(guard_return_to_post(guard, true), c.strayed);
        EXPECT_EQ(guard->order_id, order) << "a test gives no order";
        EXPECT_EQ(guard_return_to_post(guard, false), c.strayed);
        if (c.strayed) {
            EXPECT_EQ(guard->order_id, 163);
            EXPECT_EQ(guard->order_target_x, c.post_x);
            EXPECT_EQ(guard->order_target_y, c.post_y);
        }
    }
    set_guard_post(guard, 200, 300);
    EXPECT_TRUE(guard_post_near(0, 200 + 280, 300));
    EXPECT_FALSE(guard_post_near(0, 200, 300 + 600));
    CUnit* other = production_scene::put(kSoldier, 400, 400, 0);
    EXPECT_FALSE(guard_return_to_post(other, false)) << "not a guard";
}

// --- the saved form ---

// saved_guards: the guard part of the AI chunk as save_guards writes it now.
std::vector<uint8_t> saved_guards() {
    test_support::File f(std::tmpfile());
    EXPECT_EQ(save_guards(f.get()), 1);
    return test_support::file_bytes(f.get());
}

int load_guards_from(const std::vector<uint8_t>& bytes) {
    test_support::File f = test_support::file_with(bytes);
    return load_guards(3, f.get());
}

// A process whose guard pool was never made (a game before its computers' set-up) saves the fresh pool the
// set-up makes, byte for byte.
TEST(GuardPoolSaved, AnUnmadePoolSavesAsTheFreshPoolTheSetUpMakes) {
    test_support::run_in_child([] {
        ASSERT_EQ(guard_pool_capacity(), 0) << "a fresh process has made no pool";
        const std::vector<uint8_t> unmade = saved_guards();
        init_guards();
        ASSERT_GT(guard_pool_capacity(), 1);
        EXPECT_EQ(unmade, saved_guards());
    });
}

// The posts, their units, the lists and the free list's order come back from a save, and saving again gives
// the same bytes. A short or damaged save is refused and the posts stay as
// they were.
TEST_F(GuardPosts, SavedPostsRoundTripAndDamagedOnesAreRefused) {
    CUnit*   a           = guard_at(300, 300);
    CUnit*   b           = guard_at(1500, 600);
    AiGuard* empty       = add_guard_post(0, kTank, 1200, 1200);
    empty->rebuild_stamp = 77;
    empty->lost_count    = 4;
    set_guard_post(b, 1400, 650);
    add_guard_post(0, kSoldier, 10, 10);
    free_empty_guards(0);  // frees both empty posts: the free list's head is a used record now
    AiGuard* kept       = add_guard_post(0, kTank, 1200, 1200);
    kept->rebuild_stamp = 88;
    const uint32_t id_a = guard_to_id(guard_post_of(a));
    const uint32_t id_b = guard_to_id(guard_post_of(b));

    const std::vector<uint8_t> first = saved_guards();
    init_guards();
    a->ai = nullptr;
    b->ai = nullptr;
    ASSERT_EQ(load_guards_from(first), 1);
    EXPECT_EQ(guard_to_id(guard_post_of(a)), id_a) << "the unit gets its link back";
    EXPECT_EQ(guard_to_id(guard_post_of(b)), id_b);
    EXPECT_EQ(guard_post_of(b)->post_x, 1400);
    EXPECT_EQ(posts(0), 3);
    AiGuard* head = first_guard(0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->type, kTank);
    EXPECT_EQ(head->rebuild_stamp, 88u);
    EXPECT_EQ(saved_guards(), first) << "saving again gives the same bytes";

    // Damage: cut short, and a block of the right size whose lists do not hold together.
    EXPECT_EQ(load_guards_from(std::vector<uint8_t>(first.begin(), first.begin() + first.size() / 2)), 0);
    std::vector<uint8_t> records(kSavedGuardPoolSize, 0);
    records[0] = 1;  // record 1 names itself as the next: a loop the load must not follow
    records[8] = kAiLinkGuard;
    std::vector<uint8_t> heads(8 * kSavedGuardHeadSize, 0);
    heads[4] = 1;  // player 0's list starts at record 1
    test_support::File looped(std::tmpfile());
    ASSERT_NE(write_compressed_block(records.data(), records.size(), looped.get()), 0);
    ASSERT_NE(write_compressed_block(heads.data(), heads.size(), looped.get()), 0);
    EXPECT_EQ(load_guards_from(test_support::file_bytes(looped.get())), 0);

    EXPECT_EQ(guard_to_id(guard_post_of(a)), id_a) << "a refused load loses nothing";
    EXPECT_EQ(posts(0), 3);
}

// A pool larger than the classic one saves the records that were never taken without reading them: the
// bytes are those of a save that reads every record (after a load none counts as fresh), with the free
// list's head a used record, and with it the first never-taken one after a record was given back.
TEST_F(GuardPosts, ALargePoolSavesItsNeverTakenRecordsAsAReadOfEachRecordWould) {
    struct LargePool {
        EngineCapacities kept = engine_capacities;
        ~LargePool() {
            engine_capacities = kept;
            init_guards();
        }
    } large;
    // A pool of another size each time: after a load no record counts as fresh for that size any more.
    int32_t    size       = 2 * kClassicCapacities.units;
    const auto fresh_pool = [&size] {
        engine_capacities.units = size;
        init_guards();
        size += 100;
    };
    const auto round_trip = [](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<uint8_t> first = saved_guards();
        ASSERT_EQ(load_guards_from(first), 1);
        EXPECT_EQ(saved_guards(), first);
    };
    fresh_pool();
    ASSERT_EQ(guard_pool_capacity(), 2 * kClassicCapacities.units);
    CUnit* a = guard_at(300, 300);
    add_guard_post(0, kTank, 1200, 1200);
    round_trip("two records taken: the head is the first never-taken record");

    a->ai = nullptr;
    fresh_pool();
    add_guard_post(0, kSoldier, 10, 10);
    add_guard_post(0, kTank, 1200, 1200);
    free_empty_guards(0);
    round_trip("both given back: the head is a used record, linked to the first never-taken one");

    fresh_pool();
    add_guard_post(0, kTank, 1200, 1200);
    add_guard_post(0, kSoldier, 10, 10);
    add_guard_post(0, kTank, 400, 400);
    free_empty_guards(0);
    add_guard_post(0, kSoldier, 20, 20);
    round_trip("records given back and one taken again");
}

// At the classic capacities too the records that were never taken are saved without reading them: the
// bytes are those of a save that reads every record (after a load none counts as fresh), whether a few
// records at the front were taken, the pool up to its last record or up to the ones before it, and once
// records at both ends were given back and taken again.
TEST_F(GuardPosts, TheClassicPoolSavesItsNeverTakenRecordsAsAReadOfEachRecordWould) {
    struct ClassicPool {
        EngineCapacities kept = engine_capacities;
        ~ClassicPool() {
            engine_capacities = kept;
            init_guards();
        }
    } classic;
    const auto round_trip = [] {
        const std::vector<uint8_t> first = saved_guards();
        ASSERT_EQ(load_guards_from(first), 1);
        EXPECT_EQ(saved_guards(), first);
    };
    const struct {
        const char* what;
        int         taken;
        bool        again;  // every empty post given back, then two taken again
    } cases[] = {
        {"two records at the front", 2, false},
        {"all but the last two: the head and one never-taken record", 998, false},
        {"all but the last: the head alone", 999, false},
        {"every record, the last written", 1000, false},
        {"every record, given back, two taken again", 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A set-up at another size first: a load keeps every record read for the size it was made at.
        engine_capacities.units = 2 * kClassicCapacities.units;
        init_guards();
        engine_capacities.units = kClassicCapacities.units;
        init_guards();
        ASSERT_TRUE(ai_pools_classic());
        ASSERT_EQ(guard_pool_capacity(), kClassicCapacities.ai_unit_pool);
        for (int i = 0; i < c.taken; ++i) {
            ASSERT_NE(add_guard_post(0, i % 2 == 0 ? kSoldier : kTank, 16 + i % 50 * 32, 16 + i / 50 * 32),
                      nullptr);
        }
        EXPECT_EQ(guard_pool_free(), kClassicCapacities.ai_unit_pool - c.taken);
        if (c.again) {
            EXPECT_EQ(add_guard_post(0, kSoldier, 8, 8), nullptr) << "the pool is full";
            free_empty_guards(0);
            ASSERT_NE(add_guard_post(0, kTank, 300, 300), nullptr);
            ASSERT_NE(add_guard_post(0, kSoldier, 600, 300), nullptr);
        }
        round_trip();
    }
}

}  // namespace
