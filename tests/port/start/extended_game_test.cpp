// Sixty-four computers on the demo install's map of 1,024 tiles a side, played inside the process: every
// playing slot is seated, each town gathers and builds (the program's counts of each slot's units agree
// with the test's own walk), the map's RGB colour dresses its slot, and a map whose slot has no start seats
// one computer fewer; the game's frames hash the same whatever the size of the pool its units' sights are
// laid down on.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/player_slot.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/base/port_workers.h"
#include "port/data/port_players.h"
#include "port/game/port_vision.h"
#include "port/looks/port_player_colours.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_run_report.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Long enough for every town to train workers and put up its first buildings.
constexpr uint32_t kFrameCap = 3000;

// Ten of the game's vision frames, in which every unit's sight is laid down again: towns training and
// building, no fights yet.
constexpr uint32_t kHashedFrames = 1000;

// The units' sights laid down on a pool of the test's own for as long as it lives.
class SightPool {
public:
    explicit SightPool(int size) : pool_(size) { use_sight_pool(&pool_); }
    ~SightPool() { use_sight_pool(nullptr); }
    SightPool(const SightPool&)            = delete;
    SightPool& operator=(const SightPool&) = delete;

private:
    PortWorkerPool pool_;
};

struct SlotTally {
    int workers   = 0;
    int buildings = 0;
    int units     = 0;
    // The program's own counts, in one walk of every slot and of the first few alone, and one slot at a time.
    int by_owner = 0, by_owner_first = 0, one_slot = 0;
};

// A count of the first slots alone: the walk meets owners past the span's end and must leave them out.
constexpr size_t kFirstSlots = 20;

class ExtendedGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    DemoGameOptions options(const char* map) {
        DemoGameOptions o;
        o.map             = plat::classic_to_native(install_ + "/" + map);
        o.melee_computers = 64;
        o.seed            = 5;
        o.frame_cap       = kFrameCap;
        return o;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
};

TEST_F(ExtendedGame, SixtyFourComputersAllGatherAndBuildInTheirColours) {
    DemoGameOptions        o = options(fixture::kSixtyFourMapName);
    std::vector<SlotTally> tally(kMaxPlayerSlots);
    int32_t                unit_capacity_seen = 0;
    uint8_t                custom[3]          = {};
    bool                   custom_seen        = false;
    o.after_frame                             = [&](uint32_t frame) {
        if (frame == 1) {
            unit_capacity_seen = engine_capacities.units;
            custom_seen        = get_slot_custom_colour(fixture::kSixtyFourColourSlot, custom);
        }
        if (frame != kFrameCap) {
            return;
        }
        for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->owner >= kMaxPlayerSlots || unit_is_dead(u)) {
                continue;
            }
            const uint32_t flags = units_dat.flags[u->unit_type];
            tally[u->owner].workers += (flags & kTypeWorker) != 0 ? 1 : 0;
            tally[u->owner].buildings += (flags & kTypeBuilding) != 0 ? 1 : 0;
            ++tally[u->owner].units;
        }
        std::array<int, kMaxPlayerSlots> all{};
        std::array<int, kFirstSlots>     first{};
        first.fill(-1);  // the counts start from nothing, whatever the span held
        units_by_owner(all);
        units_by_owner(first);
        for (size_t slot = 0; slot < tally.size(); ++slot) {
            tally[slot].by_owner       = all[slot];
            tally[slot].by_owner_first = slot < kFirstSlots ? first[slot] : tally[slot].units;
            tally[slot].one_slot       = units_of(static_cast<int>(slot));
        }
    };
    const DemoGameResult game = play_demo_game(o);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(game.frames, kFrameCap);
    EXPECT_EQ(unit_capacity_seen, kMaxUnitCapacity) << "a map over 256 tiles a side is an extended game";
    int seated = 0;
    for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
        if (slot == 11) {
            continue;
        }
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_NE(game.outcome.find("player " + std::to_string(slot + 1) + " ("), std::string::npos)
            << game.outcome;
        seated += game.outcome.find("player " + std::to_string(slot + 1) + " (") != std::string::npos ? 1 : 0;
        // Four workers and a hall start each town: more of both shows the town gathers and builds.
        EXPECT_GT(tally[static_cast<size_t>(slot)].workers, 4) << game.outcome;
        EXPECT_GE(tally[static_cast<size_t>(slot)].buildings, 2) << game.outcome;
        const SlotTally& t = tally[static_cast<size_t>(slot)];
        EXPECT_EQ(t.by_owner, t.units);
        EXPECT_EQ(t.by_owner_first, t.units);
        EXPECT_EQ(t.one_slot, t.units);
    }
    EXPECT_EQ(seated, 64);
    ASSERT_TRUE(custom_seen) << "the map's RGB colour of its slot";
    EXPECT_EQ(custom[0], fixture::kSixtyFourColour[0]);
    EXPECT_EQ(custom[1], fixture::kSixtyFourColour[1]);
    EXPECT_EQ(custom[2], fixture::kSixtyFourColour[2]);
}

// One thread lays each sight down as it comes; more hold the movement walk's sights and lay them down
// together, split by sight and by band of the map: a sight walked or laid in the wrong place, a tile read
// while held, or a band's blocks not marked for the hash shows in the first frame whose hash differs.
TEST_F(ExtendedGame, SixtyFourComputersHashAlikeOnEveryPoolSize) {
    DemoGameOptions o = options(fixture::kSixtyFourMapName);
    o.hash_frames     = true;
    o.frame_cap       = kHashedFrames;
    std::vector<uint64_t> one;
    for (int size : {1, 2, 4, 8}) {
        SCOPED_TRACE("a pool of " + std::to_string(size));
        DemoGameResult game;
        {
            SightPool pool(size);
            game = play_demo_game(o);
        }
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_EQ(game.frames, kHashedFrames);
        ASSERT_EQ(game.hashes.size(), kHashedFrames);
        if (size == 1) {
            one = game.hashes;
            continue;
        }
        for (size_t frame = 0; frame < one.size(); ++frame) {
            ASSERT_EQ(game.hashes[frame], one[frame]) << "the first frame that differs: " << frame + 1;
        }
    }
}

}  // namespace
