// Captains and soldier links: the arrays per player slot and region, the captain states and their
// priorities, the shared soldier pool, forgetting a unit, the queries, and the captains' saved part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/ai/AiPools.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/captain_scene.h"
#include "tests/support/path_test_map.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

// The file's bytes.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int save_to(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    const int ok = save_captains(f);
    std::fclose(f);
    return ok;
}

int load_from(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return 0;
    }
    const int ok = load_captains(0, f);
    std::fclose(f);
    return ok;
}

// --- arrays and ids, without units ---

class CaptainArrays : public ::testing::Test {
protected:
    void SetUp() override {
        extended_players_enabled = false;
        reset_ai_players();
    }
    void TearDown() override {
        free_captains();
        extended_players_enabled = false;
        reset_ai_players();
    }
    test_support::SeatTables slots_;
};

// Every slot in play gets the classic 2,500 records, each naming its region and player, and the fresh
// pool is free whole; the shrink to the map keeps what the records held. Players 8..64 have captains only
// while extended players are on.
TEST_F(CaptainArrays, EverySlotInPlayGetsOneCaptainPerRegion) {
    test_support::PathTestMap map(64, 64);
    map.set_tiles(30, 0, 31, 64, false);  // a wall: more than one region
    test_support::BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    ASSERT_GT(region_count(), 2);
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "65 slots" : "8 slots");
        extended_players_enabled = extended;
        const int players        = extended ? 65 : 8;
        init_captains(0);
        EXPECT_EQ(captain_count(), kClassicCaptainCount);
        EXPECT_EQ(soldier_pool_free(), soldier_pool_capacity());
        EXPECT_EQ(soldier_pool_capacity(), 1000);
        for (int p = 0; p < players; ++p) {
            ASSERT_NE(captain_array_of(p), nullptr) << p;
            EXPECT_EQ(ai_player(p)->default_need, 100) << p;
            for (int r : {0, 1, 1234, kClassicCaptainCount - 1}) {
                const AiCaptain* c = captain_at(p, r);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->region, r);
                EXPECT_EQ(c->player, p);
                EXPECT_EQ(c->state, kCaptainIdle);
                EXPECT_EQ(c->soldiers, nullptr);
            }
        }
        EXPECT_EQ(captain_array_of(players), nullptr);
        EXPECT_EQ(captain_at(0, kClassicCaptainCount), nullptr);
        EXPECT_EQ(captain_at(0, -1), nullptr);

        captain_at(players - 1, 1)->flags = kCaptainBase;
        init_captains(1);
        EXPECT_EQ(captain_count(), region_count());
        EXPECT_EQ(captain_at(players - 1, 1)->flags, kCaptainBase) << "the shrink keeps the records";
        EXPECT_EQ(captain_at(0, region_count()), nullptr);
        EXPECT_EQ(captain_at(0, region_count() - 1)->region, region_count() - 1);
    }
}

// A map whose regions cannot merge below 2,500 keeps them all; the classic id (player x 2,500 + region + 1)
// would give the captain of player 0 in region 2,505 the id of player 1's captain in region 5.
TEST_F(CaptainArrays, MoreThanTheClassicRegionCountKeepsCaptainsApart) {
    test_support::PathTestMap map(256, 256);
    test_support::add_pocket_terrain(map);
    test_support::BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    ASSERT_GT(region_count(), kClassicCaptainCount);
    for (int p = 0; p < 8; ++p) {
        get_player_slot(player_slots, p)->type = kSlotComputerGame;
    }
    init_captains(0);
    init_captains(1);
    ASSERT_EQ(captain_count(), region_count());
    EXPECT_EQ(captain_id_stride(), region_count());

    std::vector<uint32_t> ids;
    for (int p = 0; p < 8; ++p) {
        for (int r = 0; r < captain_count(); ++r) {
            AiCaptain*     c  = captain_at(p, r);
            const uint32_t id = captain_to_id(c);
            ASSERT_EQ(captain_from_id(id), c) << p << " " << r;
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two captains share an id";
    EXPECT_NE(captain_to_id(captain_at(0, kClassicCaptainCount + 5)), captain_to_id(captain_at(1, 5)));

    EXPECT_EQ(captain_from_id(0), nullptr);
    EXPECT_EQ(captain_from_id(static_cast<uint32_t>(8 * captain_id_stride() + 1)), nullptr) << "player 8";
}

// While the regions fit in 2,500 the ids keep their classic form.
TEST_F(CaptainArrays, ClassicMapsKeepTheClassicIds) {
    init_captains(0);
    EXPECT_EQ(captain_id_stride(), kClassicCaptainCount);
    EXPECT_EQ(captain_to_id(captain_at(3, 17)), 3u * 2500 + 17 + 1);
    EXPECT_EQ(captain_from_id(3u * 2500 + 17 + 1), captain_at(3, 17));
    EXPECT_EQ(captain_from_id(8u * 2500 + 1), nullptr) << "player 8 without extended players";
    EXPECT_EQ(soldier_from_id(0), nullptr);
    EXPECT_EQ(soldier_from_id(1001), nullptr);
    EXPECT_EQ(soldier_to_id(soldier_from_id(1000)), 1000u);
}

// --- the game: units, states, soldiers ---

// The scene of the captain tests: the wall's two halves (west_, east_), players 0 and 2 computers.
class Captains : public test_support::CaptainScene {
protected:
    static CUnit* soldier_at(int x, int y, int player = 0) {
        CUnit* u = create_unit(unit_scene::kSoldier, x, y, player);
        EXPECT_NE(u, nullptr);
        return u;
    }
};

TEST_F(Captains, StatesSetTheirPriorityByTheTable) {
    struct Case {
        int  state;
        bool script;
        bool base_unit;
        int  priority;
    } cases[] = {
        {kCaptainIdle, false, false, 10},     {kCaptainAttack, false, false, 160},
        {kCaptainAttack, true, false, 70},    {kCaptainAttackLarge, true, false, 70},
        {kCaptainLost, false, true, 10},      {kCaptainDefend, false, false, 40},
        {kCaptainWatch, true, false, 50},     {kCaptainFight, false, false, 100},
        {kCaptainFight, false, true, 110},    {kCaptainHelp, false, false, 100},
        {kCaptainHelp, false, true, 110},     {kCaptainStage, false, false, 160},
        {kCaptainStage, true, false, 50},     {kCaptainAssault, true, false, 50},
        {kCaptainAssault, false, false, 160}, {10, false, false, 10},
    };
    // A worker of the player stands in the west region only.
    ASSERT_NE(create_unit(unit_scene::kWorker, 100, 100, 0), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << c.state << " script " << c.script << " base " << c.base_unit);
        ai_player(0)->flags = c.script ? kAiScriptFlag : 0;
        AiCaptain* captain  = captain_at(0, c.base_unit ? west_ : east_);
        captain->state      = kCaptainDefend;
        captain->flags      = kCaptainAttacked | kCaptainBase;
        set_captain_state(captain, c.state);
        EXPECT_EQ(captain->state, c.state);
        EXPECT_EQ(captain->priority, c.priority);
        EXPECT_EQ(captain->flags & kCaptainAttacked, 0) << "every state change clears the attacked mark";
        EXPECT_EQ((captain->flags & kCaptainBase) != 0, c.state != kCaptainLost)
            << "only the lost state clears it";
    }
}

// Leaving the idle state resets the captain's counts, slots and needs (the default need only for a player
// that follows its scripts, on the side its region allows); the help state keeps its target region.
TEST_F(Captains, LeavingIdleResetsTheCaptain) {
    CUnit*     enemy           = soldier_at(200, 200, 1);
    AiCaptain* c               = captain_at(0, west_);
    ai_player(0)->flags        = kAiScriptFlag;
    ai_player(0)->default_need = 77;
    for (const int next : {kCaptainHelp, kCaptainDefend}) {
        SCOPED_TRACE(next);
        c->state         = kCaptainIdle;
        c->flags         = kCaptainKeepNeed;
        c->target_region = east_;
        c->air_total = c->ground_here = c->enemy_air = c->enemy_ground = 9;
        c->need_air                                                    = 50;
        c->ground_threat                                               = enemy;
        set_captain_state(c, next);
        EXPECT_EQ(c->air_total, 0);
        EXPECT_EQ(c->ground_here, 0);
        EXPECT_EQ(c->enemy_air + c->enemy_ground, 0);
        EXPECT_EQ(c->ground_threat, nullptr);
        EXPECT_EQ(c->need_ground, 77);
        EXPECT_EQ(c->need_air, 0);
        EXPECT_EQ(c->target_region, next == kCaptainHelp ? east_ : 0);
    }
    // Back to idle from a fighting state: nothing is reset, and the keep-need bit keeps priority 40 for a
    // player without the script flag.
    ai_player(0)->flags = 0;
    c->state            = kCaptainFight;
    c->flags            = kCaptainKeepNeed;
    c->need_air         = 50;
    set_captain_state(c, kCaptainIdle);
    EXPECT_EQ(c->need_air, 50);
    EXPECT_EQ(c->priority, 40);

    AiCaptain* dead = captain_at(0, 0);
    dead->state     = kCaptainIdle;
    set_captain_state(dead, kCaptainFight);
    EXPECT_EQ(dead->state, kCaptainIdle) << "record 0 belongs to no region";
}

// The pool is shared by all players: once it is empty a unit stays without a link, and a released record is
// the next one taken. The newest soldier heads its captain's list.
TEST_F(Captains, TheSoldierPoolRunsOutAndRefillsFromItsHead) {
    const int           capacity = soldier_pool_capacity();
    std::vector<CUnit*> units;
    for (int i = 0; i <= capacity; ++i) {
        units.push_back(soldier_at(64 + (i % 24) * 36, 64 + (i / 24) * 36, i % 2 == 0 ? 0 : 2));
        ASSERT_NE(units.back(), nullptr) << i;
    }
    AiCaptain* mine   = captain_at(0, west_);
    AiCaptain* theirs = captain_at(2, west_);
    for (int i = 0; i < capacity; ++i) {
        assign_soldier(i % 2 == 0 ? mine : theirs, units[static_cast<size_t>(i)], false);
        ASSERT_EQ(ai_record_kind(units[static_cast<size_t>(i)]), kAiLinkSoldier) << i;
    }
    EXPECT_EQ(soldier_pool_free(), 0);
    EXPECT_EQ(mine->ground_soldiers + theirs->ground_soldiers, capacity);
    EXPECT_EQ(mine->soldiers->unit, units[static_cast<size_t>(capacity - 2)]) << "newest first";
    CUnit* late = units.back();
    assign_soldier(captain_of_unit(late), late, false);
    EXPECT_EQ(late->ai, nullptr) << "an empty pool leaves the unit without a link";

    CUnit*         freed    = units[10];
    const uint32_t freed_id = soldier_to_id(soldier_of(freed));
    EXPECT_EQ(captains_forget_unit(freed, true), 1);
    EXPECT_EQ(freed->ai, nullptr);
    EXPECT_EQ(soldier_pool_free(), 1);
    EXPECT_EQ(mine->ground_soldiers, capacity / 2 - 1);
    assign_soldier(captain_at(2, west_), late, false);
    ASSERT_NE(soldier_of(late), nullptr);
    EXPECT_EQ(soldier_to_id(soldier_of(late)), freed_id);
    EXPECT_EQ(captains_forget_unit(freed, true), 0) << "no soldier link left";
}

// A lost captain hands a new soldier to the captain of the region the unit stands in, once: a unit standing
// in the lost captain's own region stays with it instead of being handed round without end.
TEST_F(Captains, ALostCaptainHandsSoldiersOnOnce) {
    AiCaptain* lost = captain_at(0, west_);
    set_captain_state(lost, kCaptainLost);
    CUnit* away = soldier_at(1500, 100);
    CUnit* here = soldier_at(100, 100);
    CUnit* told = soldier_at(1500, 120);
    assign_soldier(lost, away, false);
    assign_soldier(lost, here, false);
    assign_soldier(lost, told, true);
    ASSERT_NE(soldier_of(away), nullptr);
    EXPECT_EQ(soldier_of(away)->captain, captain_at(0, east_));
    ASSERT_NE(soldier_of(here), nullptr);
    EXPECT_EQ(soldier_of(here)->captain, lost);
    ASSERT_NE(soldier_of(told), nullptr);
    EXPECT_EQ(soldier_of(told)->captain, lost) << "direct";

    // A soldier moved to another captain leaves the first one's list and takes no second record.
    const int free_before = soldier_pool_free();
    assign_soldier(captain_at(0, east_), here, true);
    EXPECT_EQ(soldier_of(here)->captain, captain_at(0, east_));
    EXPECT_EQ(soldier_pool_free(), free_before);
    EXPECT_EQ(lost->ground_soldiers, 1);
}

// Forgetting a unit: every computer player's captains drop it from their unit slots and the captain of its
// region needs less against it when it was an enemy; its own captain marks a staged unit lost in the attack
// force, or becomes lost when the unit died away from a region without the player's buildings and workers.
TEST_F(Captains, ForgettingAUnitClearsSlotsNeedsAndItsSoldierLink) {
    CUnit* enemy = soldier_at(120, 120, 1);
    ASSERT_GT(type_ground_strength(unit_scene::kSoldier), 0u);
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "through the unit slots list" : "over every captain");
        AiCaptain* threat_holder       = captain_at(2, east_);
        threat_holder->ground_threat   = enemy;
        captain_at(0, west_)->detector = enemy;
        add_unit_slots_region(2, east_);
        if (!listed) {
            raise_captain_generation();
        }
        captain_at(0, west_)->need_ground = 1000;
        captain_at(0, west_)->need_air    = 0;
        captains_forget_unit(enemy, true);
        EXPECT_EQ(threat_holder->ground_threat, nullptr);
        EXPECT_EQ(captain_at(0, west_)->detector, nullptr);
        EXPECT_EQ(captain_at(0, west_)->need_ground, 1000 - type_ground_strength(unit_scene::kSoldier));
        EXPECT_EQ(captain_at(0, west_)->need_air, 0) << "needs stop at 0";
    }

    // A staging captain's soldier: its attack force entry is marked lost.
    ai_player(0)->attack_force[0] = unit_scene::kSoldier + 1;
    AiCaptain* stage              = captain_at(0, east_);
    stage->state                  = kCaptainStage;
    CUnit* staged                 = soldier_at(1500, 100);
    assign_soldier(stage, staged, true);
    EXPECT_EQ(captains_forget_unit(staged, true), 1);
    EXPECT_EQ(ai_player(0)->attack_force[0], kAttackEntryLost);

    // A defender that died away from its region without base units there: the captain is lost; one taken
    // out alive, or one dying where the player has a worker, leaves the captain as it was.
    struct Case {
        bool gone;
        bool worker_there;
        int  state_after;
    } cases[] = {{true, false, kCaptainLost}, {false, false, kCaptainDefend}, {true, true, kCaptainDefend}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gone " << c.gone << " worker " << c.worker_there);
        AiCaptain* defend = captain_at(0, east_);
        defend->state     = kCaptainIdle;
        set_captain_state(defend, kCaptainDefend);
        CUnit* worker = c.worker_there ? create_unit(unit_scene::kWorker, 1500, 120, 0) : nullptr;
        CUnit* away   = soldier_at(100, 120);
        assign_soldier(defend, away, true);
        captains_forget_unit(away, c.gone);
        EXPECT_EQ(defend->state, c.state_after);
        if (worker != nullptr) {
            remove_unit_silently(worker);
        }
    }
}

// Removing a unit takes it out of the captains: a dead soldier's record goes back to the pool, and an enemy
// that a captain held as its threat leaves the slot.
TEST_F(Captains, ARemovedUnitLeavesItsArmyAndEveryThreatSlot) {
    CUnit* mine  = soldier_at(100, 100);
    CUnit* enemy = soldier_at(140, 140, 1);
    assign_soldier(captain_at(0, west_), mine, true);
    captain_at(0, west_)->ground_threat = enemy;
    add_unit_slots_region(0, west_);
    const int free_before = soldier_pool_free();
    remove_unit(mine);
    remove_unit(enemy);
    EXPECT_EQ(soldier_pool_free(), free_before + 1);
    EXPECT_EQ(captain_at(0, west_)->soldiers, nullptr);
    EXPECT_EQ(captain_at(0, west_)->ground_soldiers, 0);
    EXPECT_EQ(captain_at(0, west_)->ground_threat, nullptr);
}

TEST_F(Captains, QueriesReadTheUnitsCaptain) {
    CUnit*     u = soldier_at(100, 100);
    AiCaptain* c = captain_at(0, west_);
    EXPECT_FALSE(unit_in_attack(u, false)) << "not a soldier";
    EXPECT_TRUE(soldier_settled(u));
    assign_soldier(c, u, true);
    struct Case {
        int  state;
        bool in_attack_moving;
        bool in_attack;
        bool idle;
        bool settled;
    } cases[] = {
        {kCaptainIdle, false, false, true, true},   {kCaptainAttack, true, true, false, true},
        {kCaptainStage, false, true, false, true},  {kCaptainAssault, false, true, false, true},
        {kCaptainHelp, false, false, false, false}, {kCaptainDefend, false, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        c->state = static_cast<uint8_t>(k.state);
        EXPECT_EQ(unit_in_attack(u, true), k.in_attack_moving);
        EXPECT_EQ(unit_in_attack(u, false), k.in_attack);
        EXPECT_EQ(unit_in_idle_captain(u), k.idle);
        EXPECT_EQ(soldier_settled(u), k.settled);
    }
    EXPECT_TRUE(unit_is_mobile_soldier(u));
    CUnit* enemy  = soldier_at(130, 130, 1);
    c->air_threat = enemy;
    c->state      = kCaptainDefend;
    EXPECT_EQ(soldier_air_threat(u), enemy);
    EXPECT_FALSE(ai_region_is_clear(0, west_)) << "a threat";
    EXPECT_FALSE(unit_region_is_clear(u));
    c->air_threat = nullptr;
    EXPECT_TRUE(ai_region_is_clear(0, west_));
    c->flags = kCaptainAttacked;
    EXPECT_FALSE(ai_region_is_clear(0, west_)) << "attacked";
    c->flags = 0;
    c->state = kCaptainLost;
    EXPECT_FALSE(ai_region_is_clear(0, west_)) << "lost";

    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list_all(east_, &list);
    ASSERT_GT(count, 0);
    EXPECT_TRUE(region_neighbours_clear(0, east_));
    captain_at(0, list[count - 1])->flags = kCaptainAttacked;
    EXPECT_FALSE(region_neighbours_clear(0, east_));
}

// The saved part written, read back and written again gives the same bytes; a damaged block or soldier
// lists that a damaged file ties together are refused and leave the running captains as they were.
TEST_F(Captains, SavedCaptainsComeBackWholeAndDamageIsRefused) {
    test_support::TempFolder tmp;
    CUnit*                   a = soldier_at(100, 100);
    CUnit*                   b = soldier_at(140, 100);
    CUnit*                   e = soldier_at(1500, 200, 1);
    assign_soldier(captain_at(0, west_), a, true);
    assign_soldier(captain_at(0, west_), b, true);
    AiCaptain* c     = captain_at(0, west_);
    c->ground_threat = e;
    c->need_air      = 321;
    set_captain_state(captain_at(2, east_), kCaptainFight);
    captains_forget_unit(a, true);  // a hole in the pool's order
    CUnit* d = soldier_at(100, 200);
    assign_soldier(captain_at(2, east_), d, true);

    const std::string first = tmp.path() + "first.bin";
    ASSERT_EQ(save_to(first), 1);
    b->ai = nullptr;  // the unit table keeps no AI link: the load gives it back
    ASSERT_EQ(load_from(first), 1);
    EXPECT_EQ(soldier_of(b)->captain, captain_at(0, west_));
    EXPECT_EQ(captain_at(0, west_)->ground_threat, e);
    EXPECT_EQ(captain_at(0, west_)->need_air, 321);
    EXPECT_EQ(soldier_of(d)->captain, captain_at(2, east_));
    const std::string second = tmp.path() + "second.bin";
    ASSERT_EQ(save_to(second), 1);
    const std::vector<uint8_t> bytes = file_bytes(first);
    EXPECT_EQ(bytes, file_bytes(second));

    // Damaged bytes in the middle of the pool block, and a file cut short.
    for (const size_t keep : {bytes.size(), bytes.size() - 9, size_t{3}}) {
        std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        if (keep == bytes.size()) {
            bad[bad.size() / 3] ^= 0x5A;
        }
        const std::string path = tmp.path() + "bad.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
        AiCaptain* before = captain_at(0, west_);
        EXPECT_EQ(load_from(path), 0) << keep;
        EXPECT_EQ(captain_at(0, west_), before) << "the running arrays stay";
        EXPECT_EQ(soldier_of(b)->captain, captain_at(0, west_));
    }

    // A file whose free list runs into a captain's soldiers: every block reads, the lists do not hold.
    const std::string tied  = tmp.path() + "tied.bin";
    FILE*             f     = std::fopen(tied.c_str(), "wb");
    const uint32_t    count = static_cast<uint32_t>(captain_count());
    ASSERT_NE(f, nullptr);
    write_compressed_block(&count, 4, f);
    std::vector<uint8_t> pool(1000 * kSavedSoldierSize + 4, 0);
    const uint32_t       head = 1;
    std::memcpy(pool.data() + 1000 * kSavedSoldierSize, &head, 4);  // free list: record 1 alone
    const uint32_t captain_id = captain_to_id(captain_at(0, west_));
    pool[8]                   = kAiLinkSoldier;  // a soldier record in every other respect
    std::memcpy(pool.data() + 16, &captain_id, 4);
    write_compressed_block(pool.data(), pool.size(), f);
    std::vector<uint8_t> records(static_cast<size_t>(count) * kSavedCaptainSize, 0);
    for (int p = 7; p >= 0; --p) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* r = records.data() + i * kSavedCaptainSize;
            std::memset(r, 0, kSavedCaptainSize);
            const uint16_t region = static_cast<uint16_t>(i);
            std::memcpy(r, &region, 2);
            r[4] = static_cast<uint8_t>(p);
            if (p == 0 && i == west_) {
                std::memcpy(r + 48, &head, 4);  // and record 1 heads a captain's soldiers too
            }
        }
        write_compressed_block(records.data(), records.size(), f);
    }
    std::fclose(f);
    EXPECT_EQ(load_from(tied), 0);
    EXPECT_EQ(soldier_of(b)->captain, captain_at(0, west_));
}

// Captains the sweep has moved through its states (a lost region, the neighbour that waits to retake it, a
// fight held for a few steps) save whole: written, read back and written again, the same bytes, and every
// field the steps set comes back.
// A soldier pool larger than the classic one saves the records that were never taken without reading them:
// the bytes are those of a save that reads every record (after a load none counts as fresh), with the free
// list's head the first never-taken record, and a used one after a soldier left its army.
TEST_F(Captains, ALargePoolSavesItsNeverTakenRecordsAsAReadOfEachRecordWould) {
    struct LargePool {
        EngineCapacities kept = engine_capacities;
        ~LargePool() { engine_capacities = kept; }
    } large;
    test_support::TempFolder tmp;
    int32_t                  size       = 2 * kClassicCapacities.units;
    const auto               fresh_pool = [&size] {
        engine_capacities.units = size;
        init_captains(0);
        init_captains(1);
        size += 100;
    };
    const auto round_trip = [&tmp](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(save_to(tmp.path() + "first.bin"), 1);
        ASSERT_EQ(load_from(tmp.path() + "first.bin"), 1);
        ASSERT_EQ(save_to(tmp.path() + "second.bin"), 1);
        EXPECT_EQ(file_bytes(tmp.path() + "first.bin"), file_bytes(tmp.path() + "second.bin"));
    };
    fresh_pool();
    ASSERT_EQ(soldier_pool_capacity(), 2 * kClassicCapacities.units);
    CUnit* a = soldier_at(100, 100);
    CUnit* b = soldier_at(140, 100);
    assign_soldier(captain_at(0, west_), a, true);
    assign_soldier(captain_at(0, west_), b, true);
    round_trip("two soldiers: the head is the first never-taken record");

    fresh_pool();
    a->ai = nullptr;
    b->ai = nullptr;
    assign_soldier(captain_at(0, west_), a, true);
    assign_soldier(captain_at(0, west_), b, true);
    captains_forget_unit(a, true);
    round_trip("the first soldier gone: the head is its record, linked to the first never-taken one");
}

// At the classic capacities too the soldier records that were never taken are saved without reading them:
// the bytes are those of a save that reads every record, with two soldiers, with the first of them gone,
// and with the pool taken up to its last record.
TEST_F(Captains, TheClassicPoolSavesItsNeverTakenRecordsAsAReadOfEachRecordWould) {
    struct ClassicPool {
        EngineCapacities kept = engine_capacities;
        ~ClassicPool() { engine_capacities = kept; }
    } classic;
    test_support::TempFolder tmp;
    // A set-up at another size first: after a load every record counts as read for the size it was made at.
    const auto classic_pool = [] {
        engine_capacities.units = 2 * kClassicCapacities.units;
        init_captains(0);
        engine_capacities.units = kClassicCapacities.units;
        init_captains(0);
        init_captains(1);
    };
    const auto round_trip = [&tmp](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(save_to(tmp.path() + "first.bin"), 1);
        ASSERT_EQ(load_from(tmp.path() + "first.bin"), 1);
        ASSERT_EQ(save_to(tmp.path() + "second.bin"), 1);
        EXPECT_EQ(file_bytes(tmp.path() + "first.bin"), file_bytes(tmp.path() + "second.bin"));
    };
    classic_pool();
    ASSERT_TRUE(ai_pools_classic());
    ASSERT_EQ(soldier_pool_capacity(), kClassicCapacities.ai_unit_pool);
    std::vector<CUnit*> soldiers;
    for (int i = 0; i < kClassicCapacities.ai_unit_pool; ++i) {
        soldiers.push_back(soldier_at(32 + i % 25 * 36, 32 + i / 25 * 36));
        ASSERT_NE(soldiers.back(), nullptr) << "soldier " << i;
    }
    assign_soldier(captain_at(0, west_), soldiers[0], true);
    assign_soldier(captain_at(0, west_), soldiers[1], true);
    round_trip("two soldiers: the head is the first never-taken record");

    classic_pool();
    for (CUnit* u : soldiers) {
        u->ai = nullptr;
    }
    assign_soldier(captain_at(0, west_), soldiers[0], true);
    assign_soldier(captain_at(0, west_), soldiers[1], true);
    captains_forget_unit(soldiers[0], true);
    round_trip("the first soldier gone: the head is its record, linked to the first never-taken one");

    classic_pool();
    for (CUnit* u : soldiers) {
        u->ai = nullptr;
    }
    for (CUnit* u : soldiers) {
        assign_soldier(captain_at(0, west_), u, true);
    }
    EXPECT_EQ(soldier_pool_free(), 0) << "every record taken, the last one too";
    round_trip("the pool taken up to its last record");
}

TEST_F(Captains, CaptainsTheStepsMovedSaveWhole) {
    test_support::TempFolder tmp;
    AiCaptain*               lost = captain_at(0, east_);
    set_captain_state(lost, kCaptainLost);
    lost->need_ground = 900;
    captain_help_step(lost);
    AiCaptain*      helper = nullptr;
    const uint16_t* list   = nullptr;
    const int       count  = region_neighbor_list(east_, &list);
    for (int i = 0; i < count; ++i) {
        if (captain_at(0, list[i])->state == kCaptainHelp) {
            helper = captain_at(0, list[i]);
        }
    }
    ASSERT_NE(helper, nullptr);
    assign_soldier(helper, soldier_at(1500, 300), true);
    step_captain(0, helper->region);
    step_captain(0, helper->region);
    AiCaptain* fight = captain_at(2, west_);
    set_captain_state(fight, kCaptainFight);
    fight->hold_steps = 4;
    step_captain(2, west_);
    const AiCaptain helper_before = *helper;
    const AiCaptain fight_before  = *fight;

    const std::string first = tmp.path() + "first.bin";
    ASSERT_EQ(save_to(first), 1);
    ASSERT_EQ(load_from(first), 1);
    const std::string second = tmp.path() + "second.bin";
    ASSERT_EQ(save_to(second), 1);
    EXPECT_EQ(file_bytes(first), file_bytes(second));
    for (const auto& [before, after] : {std::pair{helper_before, *captain_at(0, helper_before.region)},
                                        std::pair{fight_before, *captain_at(2, west_)}}) {
        SCOPED_TRACE(before.region);
        EXPECT_EQ(after.state, before.state);
        EXPECT_EQ(after.target_region, before.target_region);
        EXPECT_EQ(after.retry_count, before.retry_count);
        EXPECT_EQ(after.hold_steps, before.hold_steps);
        EXPECT_EQ(after.priority, before.priority);
        EXPECT_EQ(after.need_air, before.need_air);
        EXPECT_EQ(after.ground_soldiers, before.ground_soldiers);
    }
    EXPECT_EQ(captain_at(0, helper_before.region)->retry_count, 2);
    EXPECT_EQ(captain_at(2, west_)->hold_steps, 3);
}

// Every field of a captain lands at its own place of the 52 saved bytes, in its own size, little-endian: a
// captain with each field set apart, the next region's captain alike in all but its region (which shares the
// form), and an untouched one after them.
TEST_F(Captains, EachFieldOfACaptainSavesAtItsPlaceInTheForm) {
    test_support::TempFolder tmp;
    ASSERT_GE(captain_count(), 4);
    CUnit*     enemy   = soldier_at(1500, 200, 1);
    CUnit*     flyer   = soldier_at(1500, 260, 1);
    CUnit*     lead    = soldier_at(100, 100);
    CUnit*     scout   = soldier_at(140, 100);
    CUnit*     soldier = soldier_at(180, 100);
    AiCaptain* c       = captain_at(0, 1);
    assign_soldier(c, soldier, true);
    c->target_region   = 0x0302;
    c->state           = kCaptainFight;
    c->priority        = 0x91;
    c->hold_steps      = 0xA2;
    c->flags           = kCaptainBase | kCaptainKeepNeed;
    c->retry_count     = 0xB3;
    c->ground_soldiers = 0x1011;
    c->need_ground     = 0x1213;
    c->need_air        = 0x1415;
    c->ground_here     = 0x1617;
    c->air_here        = 0x1819;
    c->ground_total    = 0x1A1B;
    c->air_total       = 0x1C1D;
    c->enemy_air       = 0x1E1F;
    c->enemy_ground    = 0x2021;
    c->air_threat      = flyer;
    c->ground_threat   = enemy;
    c->lead_soldier    = lead;
    c->detector        = scout;
    AiCaptain* twin    = captain_at(0, 2);
    std::memcpy(reinterpret_cast<uint8_t*>(twin) + 2, reinterpret_cast<const uint8_t*>(c) + 2,
                sizeof(AiCaptain) - 2);

    struct Field {
        const char* name;
        size_t      at, size;
        uint32_t    value;
    };
    const std::vector<Field> fields = {
        {"target region", 2, 2, 0x0302},
        {"player", 4, 1, 0},
        {"state", 5, 1, kCaptainFight},
        {"priority", 6, 1, 0x91},
        {"hold steps", 7, 1, 0xA2},
        {"flags", 8, 1, kCaptainBase | kCaptainKeepNeed},
        {"retries", 9, 1, 0xB3},
        {"ground soldiers", 10, 2, 0x1011},
        {"need ground", 12, 2, 0x1213},
        {"need air", 14, 2, 0x1415},
        {"ground here", 16, 2, 0x1617},
        {"air here", 18, 2, 0x1819},
        {"ground total", 20, 2, 0x1A1B},
        {"air total", 22, 2, 0x1C1D},
        {"enemy air", 24, 2, 0x1E1F},
        {"enemy ground", 26, 2, 0x2021},
        {"air threat", 28, 4, unit_to_id(flyer)},
        {"ground threat", 32, 4, unit_to_id(enemy)},
        {"lead soldier", 36, 4, unit_to_id(lead)},
        {"detector", 40, 4, unit_to_id(scout)},
        {"pool", 44, 4, 0},
        {"soldiers", 48, 4, soldier_to_id(c->soldiers)},
    };
    const std::string path = tmp.path() + "fields.bin";
    ASSERT_EQ(save_to(path), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t count[4];
    ASSERT_EQ(read_compressed_block(count, sizeof count, f), 1);
    std::vector<uint8_t> pool(static_cast<size_t>(soldier_pool_capacity()) * kSavedSoldierSize + 4);
    ASSERT_EQ(read_compressed_block(pool.data(), pool.size(), f), 1);
    // The players' blocks come last player first: player 0's is the last of the file.
    std::vector<uint8_t> records(static_cast<size_t>(captain_count()) * kSavedCaptainSize);
    for (int p = ai_players_in_play() - 1; p >= 0; --p) {
        ASSERT_EQ(read_compressed_block(records.data(), records.size(), f), 1) << p;
    }
    std::fclose(f);
    const auto read_at = [&records](size_t at, size_t size) {
        uint32_t v = 0;
        for (size_t i = 0; i < size; ++i) {
            v |= static_cast<uint32_t>(records[at + i]) << (8 * i);
        }
        return v;
    };
    for (const int region : {1, 2}) {
        const size_t base = static_cast<size_t>(region) * kSavedCaptainSize;
        EXPECT_EQ(read_at(base, 2), static_cast<uint32_t>(region));
        for (const Field& field : fields) {
            EXPECT_EQ(read_at(base + field.at, field.size), field.value)
                << field.name << " of region " << region;
        }
    }
    // The captain after them has a form of its own.
    const AiCaptain* next = captain_at(0, 3);
    const size_t     base = 3 * kSavedCaptainSize;
    EXPECT_EQ(read_at(base, 2), 3u);
    EXPECT_EQ(read_at(base + 5, 1), next->state);
    EXPECT_EQ(read_at(base + 8, 1), next->flags);
    EXPECT_EQ(read_at(base + 14, 2), next->need_air);
    EXPECT_EQ(read_at(base + 32, 4), unit_to_id(next->ground_threat));
    EXPECT_EQ(read_at(base + 48, 4), soldier_to_id(next->soldiers));
    captains_forget_unit(soldier, true);
}

// Captains next to each other that differ in one field each save their own fields: the saved form of a
// captain that equals its neighbour but for its region is shared, and must never carry a neighbour's field.
TEST_F(Captains, NeighbouringCaptainsSaveTheirOwnFields) {
    test_support::TempFolder tmp;
    ASSERT_GE(captain_count(), 5);
    CUnit* enemy   = soldier_at(1500, 200, 1);
    CUnit* soldier = soldier_at(100, 100);
    const struct Case {
        const char* name;
        void (*change)(AiCaptain* c, CUnit* enemy, CUnit* soldier);
        int first, last;  // the regions changed alike
    } cases[] = {
        {"need_air", [](AiCaptain* c, CUnit*, CUnit*) { c->need_air = 77; }, 2, 2},
        {"target_region", [](AiCaptain* c, CUnit*, CUnit*) { c->target_region = 4; }, 2, 2},
        {"flags", [](AiCaptain* c, CUnit*, CUnit*) { c->flags = kCaptainBase; }, 3, 3},
        {"enemy_ground", [](AiCaptain* c, CUnit*, CUnit*) { c->enemy_ground = 0x1234; }, 1, 1},
        {"a threat", [](AiCaptain* c, CUnit* e, CUnit*) { c->ground_threat = e; }, 2, 2},
        {"a detector on two", [](AiCaptain* c, CUnit* e, CUnit*) { c->detector = e; }, 2, 3},
        {"hold_steps on three", [](AiCaptain* c, CUnit*, CUnit*) { c->hold_steps = 9; }, 1, 3},
        {"a soldier", [](AiCaptain* c, CUnit*, CUnit* s) { assign_soldier(c, s, true); }, 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        free_captains();
        init_captains(0);
        init_captains(1);
        for (int r = k.first; r <= k.last; ++r) {
            k.change(captain_at(0, r), enemy, soldier);
        }
        struct Seen {
            uint16_t region, target;
            uint8_t  state, hold, flags;
            uint16_t need_air, enemy_ground;
            CUnit *  threat, *detector, *first_soldier;
        };
        const auto seen = [](int r) {
            const AiCaptain* c = captain_at(0, r);
            return Seen{c->region,       c->target_region,
                        c->state,        c->hold_steps,
                        c->flags,        c->need_air,
                        c->enemy_ground, c->ground_threat,
                        c->detector,     c->soldiers != nullptr ? c->soldiers->unit : nullptr};
        };
        std::vector<Seen> before;
        for (int r = 0; r < 5; ++r) {
            before.push_back(seen(r));
        }
        const std::string path = tmp.path() + "neighbours.bin";
        ASSERT_EQ(save_to(path), 1);
        ASSERT_EQ(load_from(path), 1);
        for (int r = 0; r < 5; ++r) {
            const Seen a = before[static_cast<size_t>(r)];
            const Seen b = seen(r);
            EXPECT_EQ(b.region, r);
            EXPECT_EQ(b.target, a.target) << r;
            EXPECT_EQ(b.state, a.state) << r;
            EXPECT_EQ(b.hold, a.hold) << r;
            EXPECT_EQ(b.flags, a.flags) << r;
            EXPECT_EQ(b.need_air, a.need_air) << r;
            EXPECT_EQ(b.enemy_ground, a.enemy_ground) << r;
            EXPECT_EQ(b.threat, a.threat) << r;
            EXPECT_EQ(b.detector, a.detector) << r;
            EXPECT_EQ(b.first_soldier, a.first_soldier) << r;
        }
        if (soldier_of(soldier) != nullptr) {
            captains_forget_unit(soldier, true);
        }
    }
}

}  // namespace
