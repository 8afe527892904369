// The effect runs of a mod's orders on units of a unit scene: a shot of an order with a list starts a run
// instead of firing, and the statuses' frame carries the list out over frames: waits, repeats and their
// depth limit, damage through armour and shares, fire, heal, energy, spawn and teleport; the room of 256
// runs, and a run whose list a rebuild made shorter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/game/effect_runs.h"
#include "engine/motion/CBullet.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_statuses.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using fight_scene::place;

constexpr int kCastOrder = 119;  // an order no scene unit carries out by itself

// Runs the JSON through the reader mods use. Status names are looked up in the statuses declared
// at that moment, so a test must declare its statuses before it calls this. A failed parse is only
// an EXPECT, so the test goes on with whatever list was read.
std::vector<PortEffectBlock> read_blocks(const char* json) {
    PortJson list;
    EXPECT_TRUE(json_parse(json, list)) << json;
    std::vector<PortEffectBlock> blocks;
    std::string                  error;
    EXPECT_TRUE(
        read_effect_blocks(list, "orders cast.blocks", 1, status_declarations().statuses, &blocks, &error))
        << error;
    return blocks;
}

// Makes a block without the reader, which leaves every field but the kind at its default. The
// caller has to fill in `end` itself, since nothing else works it out here.
PortEffectBlock block_of(int kind) {
    PortEffectBlock b;
    b.kind = kind;
    return b;
}

// A test calls setup to install a list, cast to start a run and frames to carry it out. The tables
// it touches are globals, so the type table and the order's weapon are copied once the scene has
// started and put back afterwards, whatever a test wrote into them.
struct EffectRuns : ::testing::Test {
    Scene    scene;
    UnitsDat saved_types = units_dat;
    uint16_t saved_weapon{};

    void SetUp() override {
        scene.start();
        saved_types  = units_dat;
        saved_weapon = orders_dat.weapon[kCastOrder];
        // With no armour on the scene's types, a normal hit takes exactly its amount times 256, so
        // 5 points are 1280. A test that wants armour sets it itself.
        for (const TypeRow& r : scene_types()) {
            units_dat.armor[r.type] = 0;
        }
        reset_statuses();
        mod_rules_on = 1;
    }
    void TearDown() override {
        reset_statuses();
        mod_rules_on                  = 0;
        units_dat                     = saved_types;
        orders_dat.weapon[kCastOrder] = saved_weapon;
    }
    // setup: the order's list made the game's tables, as a game's set-up makes them.
    static void setup(std::vector<PortEffectBlock> blocks) {
        // The list of orders is assigned and not appended to, so a test that calls this for each
        // of its cases has only the current case's blocks. The declared statuses are left alone.
        // The ASSERT leaves only this function, not the test that called it.
        status_declarations().orders = {PortOrderBlocks{kCastOrder, 0, std::move(blocks)}};
        statuses_game_setup();
        ASSERT_TRUE(status_tables().live);
    }
    // cast: the caster's shot of the order at a unit, or at a place without one.
    static void cast(CUnit* caster, CUnit* target, int32_t x = 0, int32_t y = 0) {
        // The order's fields are written straight into the unit and the shot is made at once, so
        // no order has to be played out first. With a target given, x and y are usually left at 0.
        caster->order_id          = kCastOrder;
        caster->order_target_unit = target;
        caster->order_target_x    = x;
        caster->order_target_y    = y;
        unit_fire_weapon(caster, 0);
    }
    // Steps only the statuses' frame, not the whole game loop, so a change seen after it comes
    // from the runs and not from units that move or fight.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            statuses_frame();
        }
    }
};

TEST_F(EffectRuns, TheShotStartsARunAndTheWaitPutsTheSecondDamageTwelveFramesLater) {
    // Both units stand within the radius of 96, as they are 40 apart, so the caster is in reach of
    // its own damage too. The wait of 0.5 seconds is 12 frames, at 24 frames to the second.
    setup(read_blocks(R"([{"do": "damage", "radius": 96, "amount": 5},
                          {"do": "wait", "seconds": 0.5},
                          {"do": "damage", "radius": 96, "amount": 5}])"));
    CUnit*        caster = place(kSoldier, 300, 300, 0);
    CUnit*        enemy  = place(kSoldier, 340, 300, 1);
    const int32_t full   = enemy->hit_points;
    const int     before = bullet_table.active_count;
    cast(caster, enemy);
    EXPECT_EQ(bullet_table.active_count, before) << "the order's list runs instead of its shot";
    ASSERT_EQ(effect_run_count, 1);
    std::vector<int> hits;
    // The first block acts in frame 1 and the second in frame 1 + 12 = 13. The frames up to 20 are
    // there to show a hit that comes too often.
    for (int frame = 1; frame <= 20; ++frame) {
        const int32_t life = enemy->hit_points;
        frames(1);
        if (enemy->hit_points != life) {
            hits.push_back(frame);
        }
    }
    EXPECT_EQ(hits, (std::vector<int>{1, 13}));
    EXPECT_EQ(enemy->hit_points, full - 2 * 5 * 256);
    EXPECT_EQ(caster->hit_points, full) << "the caster is no enemy of its own player";
    EXPECT_EQ(effect_run_count, 0) << "the run ended with its list";
    const PortEffectRun empty{};
    // The bytes are compared, not chosen fields, so anything the run left behind in its slot shows
    // up, even in a field added later.
    EXPECT_EQ(std::memcmp(&effect_runs()[0], &empty, sizeof empty), 0)
        << "an ended run leaves zeros, as a game loaded from a save has them";
}

TEST_F(EffectRuns, RepeatsRunTheirBlocksTimesOverAndADeeperRepeatIsSkippedWhole) {
    // Damage 2 at the target (normal, no armour) takes 512 a block.
    const PortEffectBlock hit = read_blocks(R"([{"do": "damage", "amount": 2}])")[0];
    // nested: `depth` repeats of times 1, each around the next, the innermost around one hit, then a hit
    // after them all.
    auto nested = [&](int depth) {
        std::vector<PortEffectBlock> list;
        for (int i = 0; i < depth; ++i) {
            // The list is flat: a block's `end` is the index just past everything it holds. For
            // depth 8 the repeats are 0 to 7, the inner hit is 8 and the last hit is 9. Every
            // repeat therefore ends at 9, the inner hit at 9 and the last hit at 10.
            PortEffectBlock r = block_of(kEffectRepeat);
            r.amount          = 1;
            r.end             = depth + 1;
            list.push_back(r);
        }
        list.push_back(hit);
        list.back().end = depth + 1;
        list.push_back(hit);
        list.back().end = depth + 2;
        return list;
    };
    struct Case {
        const char*                  what;
        std::vector<PortEffectBlock> blocks;
        int                          hits;
    };
    // Three rounds of two blocks make 6 hits, or 3072 in life units. At depth 8 the inner and the
    // last hit both land. At depth 9 the repeat at index 8 is passed over to its end at 10, so
    // only the last hit, at index 10, is left.
    const Case cases[] = {
        {"three times around two blocks",
         read_blocks(R"([{"do": "repeat", "times": 3, "blocks": [{"do": "damage", "amount": 2},
                                                                  {"do": "damage", "amount": 2}]}])"),
         6},
        {"eight deep runs the innermost", nested(8), 2},
        {"a ninth repeat is skipped with what it holds", nested(9), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup(c.blocks);
        CUnit*        caster = place(kSoldier, 300, 300, 0);
        CUnit*        target = place(kHall, 400, 300, 1);
        const int32_t full   = target->hit_points;
        cast(caster, target);
        // None of these lists waits, so they must be finished by now. The second frame would show
        // a run that goes on too long.
        frames(2);
        EXPECT_EQ(full - target->hit_points, c.hits * 512);
        EXPECT_EQ(effect_run_count, 0);
    }
}

TEST_F(EffectRuns, DamageGoesThroughArmourAndSizeAndAShareOfTheMostLife) {
    struct Case {
        const char* what;
        const char* block;
        int         armour;
        int         type;
        int32_t     taken;
    };
    // Life is in 1/256 points. Armour comes off first: 5 - 3 = 2 points are 512, and explosive
    // halves that to 256. When armour eats the whole amount, as with 1 against 3, 128 is still
    // taken. A share is a percentage of the type's most life: 10 of 200 gives 20 points, with no
    // amount beside it.
    const Case cases[] = {
        {"one point against armour 3 is half a point", R"({"do": "damage", "amount": 1})", 3, kSoldier, 128},
        {"five against armour 3 is two", R"({"do": "damage", "amount": 5})", 3, kSoldier, 512},
        {"explosive on a small unit is half", R"({"do": "damage", "amount": 5, "damage_type": "explosive"})",
         3, kSoldier, 256},
        {"independent skips the armour for half a point",
         R"({"do": "damage", "amount": 5, "damage_type": "independent"})", 30, kSoldier, 128},
        {"share 10 of 200 points adds 20", R"({"do": "damage", "share": 10})", 0, kSwarmSupply, 20 * 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup(read_blocks((std::string("[") + c.block + "]").c_str()));
        // This writes to the type's row, so it stays for the cases that follow. Each case sets the
        // armour of the type it hits, and TearDown restores the table.
        units_dat.armor[c.type] = static_cast<uint8_t>(c.armour);
        CUnit*        caster    = place(kSoldier, 300, 300, 0);
        CUnit*        target    = place(c.type, 340, 300, 1);
        const int32_t full      = target->hit_points;
        cast(caster, target);
        frames(1);
        EXPECT_EQ(full - target->hit_points, c.taken);
    }
}

TEST_F(EffectRuns, AFireBlockFiresTheOrdersWeaponOnceAndStartsNoSecondRun) {
    // The fire block makes a real bullet, so this test also needs an empty bullet table and the
    // weapon data. The order gets weapon 0 to fire, and TearDown puts its own weapon back.
    reset_bullets();
    ASSERT_TRUE(fight_scene::load_fight_data());
    orders_dat.weapon[kCastOrder] = 0;
    setup(read_blocks(R"([{"do": "fire"}])"));
    CUnit*    caster = place(kSoldier, 300, 300, 0);
    CUnit*    target = place(kSoldier, 340, 300, 1);
    const int before = bullet_table.active_count;
    cast(caster, target);
    EXPECT_EQ(bullet_table.active_count, before);
    frames(1);
    // A weapon with a damage factor of 2 makes two bullets in one shot, so the expected number
    // follows the loaded data.
    EXPECT_EQ(bullet_table.active_count, before + (weapons_dat.damage_factor[0] == 2 ? 2 : 1))
        << "the block's shot is a shot of the weapon";
    EXPECT_EQ(effect_run_count, 0) << "the block's own shot starts no run";
    EXPECT_EQ(caster->order_target_unit, target) << "the caster's target is put back";
    EXPECT_FALSE(effect_block_firing);
}

TEST_F(EffectRuns, TheBlocksTargetsHealAndEnergy) {
    // An energy block acts only on a type with this flag. The soldier gets it for the energy case,
    // while the worker stays without it to show that its energy is untouched.
    units_dat.flags[kSoldier] |= kTypeSpellcaster;
    struct Case {
        const char* what;
        const char* block;
        int         type;
        bool        aimed;   // cast at the unit, else at a place with the caster as the unit
        int32_t     life;    // the unit's life before, 1/256 points; -1 full
        uint16_t    energy;  // the unit's energy before
        int32_t     life_after;
        uint16_t    energy_after;
    };
    const int32_t soldier = 40 * 256, hall = 1500 * 256;
    // The hall starts 4096 short of full, which is 16 points. Healing 10 points gives back 2560
    // and leaves it 1536 short. Energy 100 * 256 less 250 * 256 would be below zero and would wrap
    // in the 16-bit field, so it has to stop at 0.
    const Case    cases[] = {
           {"radius 0 at target on a ground cast acts on the caster", R"({"do": "damage", "amount": 4})",
            kSoldier, false, -1, 0, soldier - 4 * 256, 0},
           {"a heal stops at the most life", R"({"do": "heal", "amount": 1000})", kSoldier, true, soldier - 256,
            0, soldier, 0},
           {"a building is not healed", R"({"do": "heal", "amount": 10})", kHall, true, hall - 4096, 0,
            hall - 4096, 0},
           {"a building is healed with buildings", R"({"do": "heal", "amount": 10, "buildings": true})", kHall,
            true, hall - 4096, 0, hall - 1536, 0},
           {"energy -250 leaves 0", R"({"do": "energy", "amount": -250})", kSoldier, true, -1, 100 * 256,
            soldier, 0},
           {"energy on a type without spells does nothing", R"({"do": "energy", "amount": -250})", kWorker, true,
            -1, 100 * 256, 40 * 256, 100 * 256},
    };
    int32_t y = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup(read_blocks((std::string("[") + c.block + "]").c_str()));
        y += 150;
        CUnit* caster = place(c.aimed ? kSoldier : c.type, 300, y, 0);
        // In a ground cast the caster is itself the unit under test, so it is placed with the
        // case's type and `unit` is the same pointer.
        CUnit* unit   = c.aimed ? place(c.type, 500, y, 0) : caster;
        ASSERT_NE(unit, nullptr);
        if (c.life >= 0) {
            unit->hit_points = c.life;
        }
        unit->energy = c.energy;
        cast(caster, c.aimed ? unit : nullptr, 500, 500);
        frames(1);
        EXPECT_EQ(unit->hit_points, c.life_after);
        EXPECT_EQ(unit->energy, c.energy_after);
    }
}

TEST_F(EffectRuns, StatusBlocksPutStatusesOnAndEndThem) {
    // The statuses must be declared before any list is read, because the blocks name them. Their
    // duration of 100 is far longer than the single frame each case runs, so a missing stack means
    // a block removed it.
    for (const char* key : {"mire", "rot"}) {
        PortStatus s;
        s.key      = key;
        s.name     = key;
        s.duration = 100;
        status_declarations().statuses.push_back(s);
    }
    struct Case {
        const char* what;
        const char* blocks;
        int         mire, rot;  // stacks after the run
    };
    // The blocks run in list order within one frame, so a status put on by an early block is
    // already there for a later block to end.
    const Case cases[] = {
        {"both put on", R"([{"do": "status", "status": "mire"}, {"do": "status", "status": "rot"}])", 1, 1},
        {"one ended by name",
         R"([{"do": "status", "status": "mire"}, {"do": "status", "status": "rot"},
             {"do": "remove_statuses", "status": "rot"}])",
         1, 0},
        {"every one ended",
         R"([{"do": "status", "status": "mire"}, {"do": "status", "status": "rot"}, {"do": "remove_statuses"}])",
         0, 0},
    };
    int32_t y = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup(read_blocks(c.blocks));
        y += 100;
        CUnit* caster = place(kSoldier, 300, y, 0);
        CUnit* enemy  = place(kSoldier, 340, y, 1);
        cast(caster, enemy);
        frames(1);
        EXPECT_EQ(status_stacks(enemy, "mire"), c.mire);
        EXPECT_EQ(status_stacks(enemy, "rot"), c.rot);
        EXPECT_EQ(status_stacks(caster, "mire"), 0);
    }
}

TEST_F(EffectRuns, SpawnedUnitsGetTheirRemovalTimers) {
    struct Case {
        const char* what;
        const char* block;
        uint16_t    timer;
    };
    // The timer counts frames: 10 seconds at 24 frames each are 240. Without seconds it stays 0,
    // and the unit is not removed.
    const Case cases[] = {
        {"for 10 seconds", R"({"do": "spawn", "unit": 0, "count": 3, "seconds": 10})", 240},
        {"for good", R"({"do": "spawn", "unit": 0, "count": 3})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup(read_blocks((std::string("[") + c.block + "]").c_str()));
        // Owner 2 is used so that the check on the spawned units' owner cannot pass by a default
        // of 0.
        CUnit*              caster = place(kWorker, 300, 300, 2);
        // The units present are noted after the caster is placed, so neither the caster nor units
        // spawned by the case before are counted as new.
        std::vector<CUnit*> before;
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            before.push_back(u);
        }
        cast(caster, nullptr, 600, 600);
        frames(1);
        int made = 0;
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (std::find(before.begin(), before.end(), u) == before.end()) {
                ++made;
                EXPECT_EQ(u->unit_type, kSoldier);
                EXPECT_EQ(u->owner, 2);
                EXPECT_EQ(u->death_timer, c.timer);
            }
        }
        EXPECT_EQ(made, 3);
    }
}

TEST_F(EffectRuns, ATeleportMovesTheCasterToAFreeSpotAndStaysWithoutOne) {
    scene.block_tiles(20, 20, 23, 23);
    setup(read_blocks(R"([{"do": "teleport"}])"));
    struct Case {
        const char* what;
        int32_t     x, y;
        bool        moved;
    };
    // The second place is the middle of tile 21, at 21 * 32 + 16 = 688 both ways, inside the
    // blocked tiles.
    const Case cases[] = {
        {"to open ground", 500, 300, true},
        {"onto ground the unit cannot stand on", 21 * 32 + 16, 21 * 32 + 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* caster = place(kSoldier, 300, 300, 0);
        cast(caster, nullptr, c.x, c.y);
        frames(1);
        if (c.moved) {
            // The unit may be set down at a free spot near the place aimed at, so a tile's width
            // of difference is allowed. A refused teleport must leave sprite and unit exactly
            // where they were.
            EXPECT_NEAR(caster->sprite->x, c.x, 32);
            EXPECT_NEAR(caster->sprite->y, c.y, 32);
        } else {
            EXPECT_EQ(caster->sprite->x, 300);
            EXPECT_EQ(caster->sprite->y, 300);
            EXPECT_EQ(caster->position_x, 300);
        }
    }
}

TEST_F(EffectRuns, ACastWhileTheListIsFullIsSwallowed) {
    // Ten seconds are 240 frames, so no run can end and free its slot while the test fills the
    // list.
    setup(read_blocks(R"([{"do": "wait", "seconds": 10}])"));
    CUnit*    caster = place(kSoldier, 300, 300, 0);
    const int before = bullet_table.active_count;
    // One cast more than there is room for. All come from the same caster, so each shot takes a
    // slot of its own even while the caster has runs waiting.
    for (int i = 0; i < kEffectRunRoom + 1; ++i) {
        cast(caster, nullptr, 400, 400);
    }
    EXPECT_EQ(effect_run_count, kEffectRunRoom);
    EXPECT_EQ(bullet_table.active_count, before) << "the swallowed shot does not fire either";
    frames(1);
    EXPECT_EQ(effect_run_count, kEffectRunRoom) << "every run waits on";
}

TEST_F(EffectRuns, ARunWhoseListARebuildMadeShorterEnds) {
    setup(read_blocks(R"([{"do": "repeat", "times": 5, "blocks": [{"do": "wait", "seconds": 1},
                                                                   {"do": "damage", "amount": 1}]},
                          {"do": "damage", "amount": 1}])"));
    CUnit* caster = place(kSoldier, 300, 300, 0);
    CUnit* target = place(kSoldier, 340, 300, 1);
    cast(caster, target);
    // After two frames the run is inside the repeat, at its wait of 24 frames, with one repeat
    // level open. In the flat list the next block is index 2, and the new list has only index 0.
    frames(2);
    ASSERT_EQ(effect_run_count, 1);
    ASSERT_EQ(effect_runs()[0].depth, 1);
    // A push gives the order one block: the run's repeat level and next index lie past it.
    status_declarations().orders[0].blocks = read_blocks(R"([{"do": "heal", "amount": 1}])");
    // Only the tables are built again, with the run still waiting, so it keeps its old position
    // against the new list.
    build_status_tables();
    const int32_t life = target->hit_points;
    // More than the 24 frames of the wait, so the run has to come back to its list. It must end
    // there without reading past the one block, and neither of the old damage blocks may still
    // act.
    frames(30);
    EXPECT_EQ(effect_run_count, 0);
    EXPECT_EQ(target->hit_points, life);
}

}  // namespace
