// The state hash's walks of the units and the map over a real fight: the same game gives the same hashes
// frame by frame in one process and in a fresh one, a changed field of the game changes its domain, and
// what is only the local player's (notice timers, the fog pass's display bit) changes none.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiPools.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiSoldierMoves.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/motion/CThingy.h"
#include "engine/shell/engine_main.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/save/CUnitRefs.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/base/port_workers.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_record_extent.h"
#include "port/data/port_statuses.h"
#include "port/eud/port_eud.h"
#include "port/formats/port_formats.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"
#include "port/svc/svc_modes.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/computers_game.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using fight_game::still_clock;

constexpr int     kFrames          = 60;
constexpr int32_t kWalkedDomains[] = {kDomainUnits, kDomainObjects, kDomainPlayers,
                                      kDomainMap,   kDomainSprites, kDomainAi};
constexpr size_t  kWalked          = std::size(kWalkedDomains);

std::vector<uint64_t> walk_words(StateDomainWalker walk) {
    std::vector<uint64_t> words;
    StateHasher           collector;
    collector.words = &words;
    walk(&collector);
    return words;
}

uint64_t domain_hash(int32_t domain) {
    StateHasher hasher;
    hasher.seed = state_domain_seed(domain);
    state_domain_walker(domain)(&hasher);
    return hasher_finish(&hasher);
}

TEST(StateWalks, AGameWithoutUnitsFeedsItsListSeparatorsAndOneWordPerSlot) {
    reset_engine_capacities();
    reset_unit_table();
    // A game without mutators as well: an earlier game's rich bases stay on until the next game starts, and
    // their flags would follow the slots' words.
    log_game_mutators(false, false, 0);
    const std::vector<uint64_t> words = walk_words(hash_units_domain);
    release_unit_table();
    // Four lists, each its separator; then each of the 12 slots' list head, none.
    EXPECT_EQ(words, std::vector<uint64_t>(4 + 12, 0xFFFFFFFFu));
}

// The walk writes a unit's saved form field after field in one pass; it must be the bytes the layout table
// packs, for every arm the type decides and whatever the fields hold (high parts of widened fields too).
uint32_t arm_test_flags(int32_t type) {
    return (type % 3 == 0 ? 0x8u : 0u) | (type % 5 == 0 ? 0x800u : 0u);
}

// The unit table as the arm test wants it: 300 types with the flags above, put back as it was afterwards.
class ArmTestTypes {
public:
    ArmTestTypes() : count_(unit_type_count_value) {
        std::copy(std::begin(units_dat.flags), std::end(units_dat.flags), flags_.begin());
        unit_type_count_value = 300;
        for (int32_t t = 0; t < 300; ++t) {
            units_dat.flags[t] = arm_test_flags(t);
        }
    }
    ~ArmTestTypes() {
        unit_type_count_value = count_;
        std::copy(flags_.begin(), flags_.end(), std::begin(units_dat.flags));
    }
    ArmTestTypes(const ArmTestTypes&)            = delete;
    ArmTestTypes& operator=(const ArmTestTypes&) = delete;

private:
    int32_t                             count_;
    std::array<uint32_t, kUnitTypeRoom> flags_{};
};

TEST(StateWalks, TheOnePassUnitFormIsTheLayoutTablesPacking) {
    ASSERT_TRUE(define_unit_layouts());
    const ArmTestTypes   arm_types;
    const SavedUnitTypes unit_types = saved_unit_types();
    const uint32_t       size       = saved_record_size(4) + record_extras_size(4);
    std::mt19937_64      random(20261228);
    uint32_t             arms_seen[2][3] = {};
    std::vector<int32_t> types;
    for (int32_t t = 0; t < 230; ++t) {
        types.push_back(t);
    }
    for (const int32_t t : {255, 256, 299, 300, 4095, 65535}) {
        types.push_back(t);
    }
    for (const int32_t type : types) {
        for (int fill = 0; fill < 4; ++fill) {
            SavedUnit form;
            auto*     bytes = reinterpret_cast<uint8_t*>(&form);
            for (size_t i = 0; i < sizeof form; ++i) {
                // Every byte random, or (every other fill) mostly zeros with a few set, as real records are.
                const uint64_t r = random();
                bytes[i]         = fill % 2 == 0 || r % 7 == 0 ? static_cast<uint8_t>(r >> 8) : 0;
            }
            form.unit_type = static_cast<uint16_t>(type);
            std::vector<uint8_t> table(size, 0xEE), one_pass(size + 8, 0xEE);
            uint8_t*             end = pack_saved_record(4, &form, table.data(), unit_types);
            ASSERT_TRUE(write_record_extras(4, &form, 1, end, table.data() + table.size(), unit_types));
            ASSERT_EQ(unit_saved_form(form, one_pass.data()), size);
            EXPECT_EQ(std::vector<uint8_t>(one_pass.begin(), one_pass.begin() + size), table)
                << "type " << type << ", fill " << fill;
            EXPECT_EQ(one_pass[size], 0xEE) << "nothing written past the form";
        }
        const uint32_t arms = saved_unit_arms(type, unit_types);
        for (int bit = 0; bit < 3; ++bit) {
            ++arms_seen[(arms >> bit) & 1][bit];
        }
    }
    for (int bit = 0; bit < 3; ++bit) {
        EXPECT_GT(arms_seen[0][bit], 0u) << "arm " << bit << " plain for some type";
        EXPECT_GT(arms_seen[1][bit], 0u) << "arm " << bit << " nested for some type";
    }
}

// A table of thousands of units walks its references' generations from a copy made first: the words must
// be those of each listed unit's record hashed on its own, which reads the generations from the records.
TEST(StateWalks, AManyUnitsWalkFeedsEachListedUnitsOwnRecord) {
    unit_scene::Scene scene;
    scene.start(8000, 1, 256);
    std::vector<CUnit*> made;
    for (int i = 0; i < 5000; ++i) {
        CUnit* u = create_unit(unit_scene::kSoldier, 48 + 64 * (i % 120), 48 + 64 * (i / 120), i % 8);
        ASSERT_NE(u, nullptr) << i;
        made.push_back(u);
    }
    // References that name other units, and generations that differ from slot to slot.
    std::mt19937 random(73);
    for (size_t i = 0; i < made.size(); ++i) {
        made[i]->order_target_unit = made[random() % made.size()];
        made[i]->auto_target       = made[(i + 1) % made.size()];
    }
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        note_unit_written(&unit_table.records[i]);
        unit_table.records[i].generation = static_cast<uint8_t>(random() % 32);
    }
    const std::vector<uint64_t> walked = walk_words(hash_units_domain);

    std::vector<uint64_t> expected;
    StateHasher           collector;
    collector.words = &expected;
    std::vector<uint8_t> listed;
    mark_listed_units(&listed, &collector);
    size_t units = 0;
    for (size_t s = 0; s < listed.size(); ++s) {
        if (listed[s] != 0) {
            hasher_feed(&collector, s);
            hash_unit_record(&collector, &unit_table.records[s + 1]);
            ++units;
        }
    }
    EXPECT_GE(units, 5000u);
    ASSERT_EQ(walked.size(), expected.size() + static_cast<size_t>(state_walk_slots()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), walked.begin()));
    for (CUnit* u : made) {
        u->order_target_unit = nullptr;
        u->auto_target       = nullptr;
    }
}

// The units walk finds its listed slots from the lists and clears only those it set at the last walk. Walk
// after walk, while units leave the table and new ones take freed slots (so that the lists no longer run
// in slot order), in a table few units fill and in one they crowd, its words must be the lists' and then
// each listed unit's own record in slot order, and the same words again when nothing changed: a unit gone
// still fed, a slot fed twice or out of order fails.
TEST(StateWalks, TheUnitsWalkFeedsTheListedUnitsInSlotOrderWalkAfterWalk) {
    struct Case {
        int table;
        int units;
    };
    for (const Case c : {Case{20000, 40}, Case{700, 600}}) {
        SCOPED_TRACE("table " + std::to_string(c.table) + ", units " + std::to_string(c.units));
        unit_scene::Scene scene;
        scene.start(c.table, 1, 128);
        std::vector<CUnit*> made;
        auto                make = [&](int i) {
            CUnit* u = create_unit(unit_scene::kSoldier, 48 + 64 * (i % 30), 48 + 64 * (i / 30 % 30), i % 4);
            ASSERT_NE(u, nullptr) << i;
            made.push_back(u);
        };
        for (int i = 0; i < c.units; ++i) {
            make(i);
        }
        std::mt19937 random(4117);
        bool         out_of_order = false;
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // First: the walk defines the unit layouts a record hashed on its own needs.
            const std::vector<uint64_t> walked = walk_words(hash_units_domain);
            std::vector<uint64_t>       expected;
            std::vector<bool>           listed(static_cast<size_t>(unit_table.capacity), false);
            auto                        slot = [](const CUnit* u) {
                return u != nullptr && u >= unit_table.records + 1 &&
                               u <= unit_table.records + unit_table.capacity
                                                  ? static_cast<int64_t>(u - unit_table.records - 1)
                                                  : int64_t{-1};
            };
            for (const CUnit* head :
                 {first_visible_unit(), first_dead_unit(), first_hidden_unit(), first_revealer_unit()}) {
                expected.push_back(0xFFFFFFFFu);
                int64_t last = -1;
                for (const CUnit* u = head; u != nullptr; u = u->next) {
                    const int64_t s = slot(u);
                    ASSERT_GE(s, 0);
                    expected.push_back(static_cast<uint64_t>(s));
                    out_of_order                   = out_of_order || s < last;
                    last                           = s;
                    listed[static_cast<size_t>(s)] = true;
                    if (slot(u->subunit) >= 0) {
                        listed[static_cast<size_t>(slot(u->subunit))] = true;
                    }
                }
            }
            StateHasher collector;
            collector.words = &expected;
            size_t units    = 0;
            for (size_t s = 0; s < listed.size(); ++s) {
                if (listed[s]) {
                    hasher_feed(&collector, s);
                    hash_unit_record(&collector, &unit_table.records[s + 1]);
                    ++units;
                }
            }
            EXPECT_EQ(units, made.size());
            ASSERT_EQ(walked.size(), expected.size() + static_cast<size_t>(state_walk_slots()));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), walked.begin()));
            // The lists name the same slots in the same order again: the walk orders them as it did.
            EXPECT_EQ(walk_words(hash_units_domain), walked) << "walked again with nothing changed";
            // A third of the units leave, their records freed at once; as many new ones take freed slots.
            std::shuffle(made.begin(), made.end(), random);
            const size_t gone = made.size() / 3;
            for (size_t i = 0; i < gone; ++i) {
                destroy_unit_and_subunit(made.back());
                free_unit_record(made.back());
                made.pop_back();
            }
            for (size_t i = 0; i < gone; ++i) {
                make(static_cast<int>(random() % 900));
            }
        }
        EXPECT_TRUE(out_of_order) << "the lists came to run out of slot order";
    }
}

// Each unit's form ends with its four finder positions, which the walk reads from the finder's tables taken
// once: over thousands of units in many runs of the sequences, after moves reordered them and with some units
// out of the finder, every listed unit's four values must be the finder's own answer (-1s for a unit it does
// not hold).
TEST(StateWalks, TheUnitsWalkWritesEachUnitsFinderPositionsAsTheFinderGivesThem) {
    unit_scene::Scene scene;
    scene.start(8000, 1, 256);
    std::vector<CUnit*> made;
    for (int i = 0; i < 3000; ++i) {
        CUnit* u = create_unit(unit_scene::kSoldier, 48 + 64 * (i % 100), 48 + 64 * (i / 100), i % 8);
        ASSERT_NE(u, nullptr) << i;
        made.push_back(u);
    }
    std::mt19937 random(7301);
    for (CUnit* u : made) {
        finder_move(u, static_cast<int32_t>(random() % 129) - 64, static_cast<int32_t>(random() % 129) - 64);
    }
    std::vector<CUnit*> removed;
    for (size_t i = 0; i < made.size(); i += 7) {
        unit_remove_from_finder(made[i]);
        removed.push_back(made[i]);
    }
    const std::vector<uint64_t> walked = walk_words(hash_units_domain);
    std::vector<uint64_t>       lists;
    StateHasher                 collector;
    collector.words = &lists;
    std::vector<uint8_t> listed;
    mark_listed_units(&listed, &collector);
    // After the lists: each listed unit's slot, its form's length and the form's words.
    constexpr size_t kFormBytes = kUnitSavedSize + kUnitSavedExtras;
    constexpr size_t kFormWords = (kFormBytes + 7) / 8;
    size_t           at         = lists.size();
    size_t           checked = 0, outside = 0;
    for (size_t s = 0; s < listed.size(); ++s) {
        if (listed[s] == 0) {
            continue;
        }
        ASSERT_LE(at + 2 + kFormWords, walked.size());
        ASSERT_EQ(walked[at], s);
        ASSERT_EQ(walked[at + 1], kFormBytes);
        uint8_t form[kFormWords * 8];
        for (size_t w = 0; w < kFormWords; ++w) {
            plat::write_le64(form + 8 * w, walked[at + 2 + w]);
        }
        int32_t      expected[4];
        const CUnit* u = &unit_table.records[s + 1];
        outside += finder_unit_positions(u, expected) ? 0 : 1;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(static_cast<int32_t>(plat::read_le32(form + 316 + 4 * k)), expected[k])
                << "slot " << s << ", position " << k;
        }
        at += 2 + kFormWords;
        ++checked;
    }
    EXPECT_GE(checked, made.size());
    EXPECT_EQ(outside, removed.size());
    for (CUnit* u : removed) {
        unit_add_to_finder(u);
    }
}

// The units walk asks each type for its part of the saved form once a walk: a type whose flags change
// between two walks (a mod's rows pushed mid-game) must be walked with its new flags, as each record hashed
// on its own is, and the change must show in the words.
TEST(StateWalks, EachUnitsWalkTakesTheTypesFlagsAsTheyStandThen) {
    unit_scene::Scene scene;
    scene.start(600, 1, 128);
    std::vector<CUnit*> made;
    for (int i = 0; i < 300; ++i) {
        made.push_back(create_unit(unit_scene::kSoldier, 48 + 64 * (i % 30), 48 + 64 * (i / 30), i % 4));
        ASSERT_NE(made.back(), nullptr) << i;
    }
    // Variant words that name other units, so that an arm reading a reference and one reading raw bytes
    // give other words; put back before the scene ends.
    struct Kept {
        uint64_t words[9];
    };
    std::vector<Kept> kept(made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        CUnit* u = made[i];
        std::memcpy(kept[i].words, u->variant1.words, 32);
        std::memcpy(kept[i].words + 4, u->variant2.words, 24);
        std::memcpy(kept[i].words + 7, u->variant3.words, 16);
        uint64_t* words[] = {&u->variant1.words[0], &u->variant1.words[1], &u->variant1.words[2],
                             &u->variant1.words[3], &u->variant2.words[0], &u->variant2.words[1],
                             &u->variant2.words[2], &u->variant3.words[0], &u->variant3.words[1]};
        for (size_t w = 0; w < std::size(words); ++w) {
            const CUnit* named = made[(i + 7 * w + 1) % made.size()];
            std::memcpy(words[w], &named, sizeof named);
        }
    }
    const uint32_t        own = units_dat.flags[unit_scene::kSoldier];
    std::vector<uint64_t> before;
    for (const uint32_t flags : {own, own | kTypeWorker, own | kTypeSingleEntity, own | kTypeBuilding, own}) {
        units_dat.flags[unit_scene::kSoldier] = flags;
        const std::vector<uint64_t> walked    = walk_words(hash_units_domain);
        std::vector<uint64_t>       expected;
        StateHasher                 collector;
        collector.words = &expected;
        std::vector<uint8_t> listed;
        mark_listed_units(&listed, &collector);
        for (size_t s = 0; s < listed.size(); ++s) {
            if (listed[s] != 0) {
                hasher_feed(&collector, s);
                hash_unit_record(&collector, &unit_table.records[s + 1]);
            }
        }
        ASSERT_EQ(walked.size(), expected.size() + static_cast<size_t>(state_walk_slots()))
            << "flags " << flags;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), walked.begin())) << "flags " << flags;
        if (!before.empty() && flags != own) {
            EXPECT_NE(walked, before) << "flags " << flags << " change the soldiers' forms";
        }
        before = walked;
    }
    units_dat.flags[unit_scene::kSoldier] = own;
    for (size_t i = 0; i < made.size(); ++i) {
        std::memcpy(made[i]->variant1.words, kept[i].words, 32);
        std::memcpy(made[i]->variant2.words, kept[i].words + 4, 24);
        std::memcpy(made[i]->variant3.words, kept[i].words + 7, 16);
    }
}

namespace {

constexpr int32_t kStatusUnits = 1700;

uint64_t status_records_hash() {
    StateHasher hasher;
    hasher.seed = state_domain_seed(kDomainObjects);
    hash_status_records(&hasher);
    return hasher_finish(&hasher);
}

// A record given to a unit as the game gives it: the extent widened to its place first.
PortUnitStatuses& status_record_at(int32_t place) {
    widen_record_extent(&status_units_extent, place);
    return status_unit_records()[place];
}

void fill_status_records() {
    clear_status_records(kStatusUnits);
    PortUnitStatuses& r       = status_record_at(kStatusUnits - 3);
    r.owner                   = 7;
    r.count                   = 1;
    r.slots[0]                = PortStatusSlot{1, 24, 1, 0, 0};
    status_record_at(0).owner = 1;
}

}  // namespace

TEST(StateWalks, EveryStatusRecordCountsInTheHashAndNotHowFarTheGameReachedInTheTable) {
    fill_status_records();
    const uint64_t base = status_records_hash();
    const struct {
        const char*           what;
        std::function<void()> change;
    } cases[] = {
        {"a record past the places in use", [] { status_record_at(kStatusUnits / 2).owner = 9; }},
        {"the table's last record", [] { status_record_at(kStatusUnits - 1).countdowns[2] = 3; }},
        {"a slot of a record in use", [] { status_record_at(kStatusUnits - 3).slots[0].frames_left = 23; }},
        {"a second slot of a record in use", [] { status_record_at(kStatusUnits - 3).slots[1].index = 1; }},
        {"the first record's aura countdown", [] { status_record_at(0).countdowns[0] = 1; }},
        {"the record next to the first", [] { status_record_at(1).owner = 2; }},
    };
    std::vector<uint64_t> seen = {base};
    for (const auto& c : cases) {
        fill_status_records();
        ASSERT_EQ(status_records_hash(), base) << c.what;
        c.change();
        const uint64_t changed = status_records_hash();
        for (const uint64_t other : seen) {
            EXPECT_NE(changed, other) << c.what;
        }
        seen.push_back(changed);
    }

    // Places reached and emptied again, or records found by a load's pass over them, hash as the records.
    fill_status_records();
    status_record_at(kStatusUnits / 3).owner = 4;
    status_unit_records()[kStatusUnits / 3]  = PortUnitStatuses{};
    EXPECT_EQ(status_records_hash(), base);
    fill_status_records();
    status_units_extent = {};
    EXPECT_NE(status_records_hash(), base) << "the test's extent is the one the hash reads";
    find_status_units_extent();
    EXPECT_EQ(status_records_hash(), base);
    // The first record and the one near the table's top, each in a piece of its own.
    EXPECT_EQ(status_units_extent.first, 0);
    EXPECT_EQ(status_units_extent.end, 1);
    EXPECT_EQ(status_units_extent.high_first, kStatusUnits - 3);
    EXPECT_EQ(status_units_extent.high_end, kStatusUnits - 2);

    // An extent past the capacity (a smaller game after a larger one) reads no record outside it.
    fill_status_records();
    status_units_extent = {0, kStatusUnits * 4};
    EXPECT_EQ(status_records_hash(), base);
    clear_status_records(0);
    EXPECT_EQ(status_units_extent.end, status_units_extent.first);
    EXPECT_EQ(status_units_extent.high_end, status_units_extent.high_first);
}

// The runs of used places a walk reads are the records' alone: whatever pieces an extent that covers them
// has (one over the whole table, two tight ones, overlapping, touching with a run across, the high one
// below the low one, reaching past the capacity), the same runs in the same order.
TEST(StateWalks, TheRunsOfUsedPlacesAreTheRecordsAloneWhateverPiecesTheExtentHas) {
    constexpr int32_t kPlaces = 5000;
    std::vector<bool> used(kPlaces, false);
    for (const int32_t p : {0, 1, 2, 7, 2999, 3000, 4990, 4991, 4999}) {
        used[static_cast<size_t>(p)] = true;
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 3}, {7, 8}, {2999, 3001}, {4990, 4992}, {4999, 5000}};
    const struct {
        const char*  what;
        RecordExtent extent;
    } cases[] = {
        {"one piece over the table", {0, kPlaces, 0, 0}},
        {"one piece past the capacity", {0, kPlaces * 3, 0, 0}},
        {"two pieces", {0, 8, 2999, kPlaces}},
        {"the high piece below the low one", {2999, kPlaces, 0, 8}},
        {"overlapping pieces", {0, 3500, 2000, kPlaces}},
        {"touching pieces with a run across", {0, 3000, 3000, kPlaces}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int32_t, int32_t>> runs;
        for_each_used_run(
            c.extent, kPlaces, [&used](int32_t p) { return !used[static_cast<size_t>(p)]; },
            [&runs](int32_t first, int32_t end) { runs.emplace_back(first, end); });
        EXPECT_EQ(runs, expected) << c.what;
    }

    // Widened place by place as a unit table hands them out (the first, then from the top down), the
    // extent keeps a piece at each end rather than one over the table between them.
    RecordExtent extent;
    for (const int32_t p : {0, kPlaces - 1, kPlaces - 2, 1, kPlaces - 3}) {
        widen_record_extent(&extent, p);
    }
    EXPECT_EQ(extent.first, 0);
    EXPECT_EQ(extent.end, 2);
    EXPECT_EQ(extent.high_first, kPlaces - 3);
    EXPECT_EQ(extent.high_end, kPlaces);
    widen_record_extent(&extent, kPlaces / 2);
    EXPECT_TRUE((extent.first <= kPlaces / 2 && kPlaces / 2 < extent.end) ||
                (extent.high_first <= kPlaces / 2 && kPlaces / 2 < extent.high_end))
        << "a place between the pieces is taken in by one of them";
}

namespace {

struct AiDomainWords {
    uint64_t hash          = 0;
    uint64_t guards_words  = 0;  // the guard posts' part
    uint64_t towns_words   = 0;  // the towns' part with their workers' and buildings' pools
    uint64_t threads_words = 0;  // the script threads' part
};

AiDomainWords ai_domain_words() {
    AiDomainWords out;
    out.hash = test_support::ai_domain_kept();
    // The words each part's digests are made from.
    std::vector<uint64_t> words;
    ai_domain_step_words(1, &words, nullptr);
    out.guards_words = words.size();
    ai_domain_step_words(3, &words, nullptr);
    out.towns_words = words.size();
    ai_domain_step_words(5, &words, nullptr);
    out.threads_words = words.size();
    return out;
}

// As a game's start makes them: the computer players' records go with the pools, since a request an
// earlier game left names a captain of the pools this frees.
void fresh_ai_pools() {
    reset_ai_players();
    init_guards();
    init_captains(0);
    init_towns();
    init_ai_thread_pool();
}

}  // namespace

TEST(StateWalks, WidePoolsHashTheirRecordsAloneWhetherTheirSaveNamedTheFreshOnesOrEncodedThem) {
    const EngineCapacities kept = engine_capacities;
    set_extended_capacities(262144);
    fresh_ai_pools();
    const AiDomainWords made = ai_domain_words();
    // The pools' fresh records are no words of their own: each part is a few words where the pools hold
    // some megabytes.
    EXPECT_LT(made.guards_words, 64u);
    EXPECT_LT(made.towns_words, 64u);
    EXPECT_LT(made.threads_words, 64u);
    // After a load of a save that held every record of the towns' pools none counts as fresh, and their save
    // encodes every one.
    town_pools_loaded(SIZE_MAX, SIZE_MAX, SIZE_MAX);
    EXPECT_EQ(ai_domain_words().hash, made.hash);

    // A town taken from its pool: the record and the pool's free list change, in the played and the
    // loaded form alike.
    fresh_ai_pools();
    ASSERT_NE(new_town(0, 320, 320), nullptr);
    const AiDomainWords one_town = ai_domain_words();
    EXPECT_NE(one_town.hash, made.hash);
    town_pools_loaded(SIZE_MAX, SIZE_MAX, SIZE_MAX);
    EXPECT_EQ(ai_domain_words().hash, one_town.hash);
    ASSERT_NE(new_town(1, 640, 320), nullptr);
    EXPECT_NE(ai_domain_words().hash, one_town.hash);

    // At the classic capacities the pools hash as their save's bytes, fresh records too.
    engine_capacities = kept;
    fresh_ai_pools();
    const AiDomainWords classic = ai_domain_words();
    EXPECT_GT(classic.guards_words, static_cast<uint64_t>(ai_unit_pool_capacity()) * 4);
    EXPECT_GT(classic.towns_words, static_cast<uint64_t>(ai_unit_pool_capacity()) * 8);
}

// At the classic capacities the pools' never-taken records are hashed without being read, as at wider ones:
// the hash is that of a read of every record (after a load none counts as fresh), with a few records taken
// at the front and with the town and guard pools taken up to their last records.
TEST(StateWalks, ClassicPoolsHashAsAReadOfEveryRecordUpToTheirLastRecords) {
    const EngineCapacities kept = engine_capacities;
    const struct {
        const char* what;
        bool        whole;  // every town and guard record taken
    } cases[] = {{"a few records at the front", false}, {"every record, the last ones too", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A set-up at another size first: after a load every record counts as read for the size it was
        // made at.
        set_extended_capacities(262144);
        fresh_ai_pools();
        engine_capacities       = kept;
        engine_capacities.units = kClassicCapacities.units;
        fresh_ai_pools();
        ASSERT_TRUE(ai_pools_classic());
        const int towns  = c.whole ? ai_town_capacity() : 3;
        const int guards = c.whole ? ai_unit_pool_capacity() : 3;
        for (int i = 0; i < towns; ++i) {
            ASSERT_NE(new_town(i % 2, 64 + i % 10 * 192, 64 + i / 10 * 192), nullptr) << "town " << i;
        }
        for (int i = 0; i < guards; ++i) {
            ASSERT_NE(add_guard_post(i % 2, i % 3, 16 + i % 50 * 32, 16 + i / 50 * 32), nullptr)
                << "post " << i;
        }
        if (c.whole) {
            EXPECT_EQ(new_town(0, 1000, 1000), nullptr) << "the town pool is full";
            EXPECT_EQ(add_guard_post(0, 0, 8, 8), nullptr) << "the guard pool is full";
        }
        const uint64_t taken = ai_domain_words().hash;
        town_pools_loaded(SIZE_MAX, SIZE_MAX, SIZE_MAX);
        std::FILE* saved = std::tmpfile();
        ASSERT_NE(saved, nullptr);
        ASSERT_EQ(save_guards(saved), 1);
        std::rewind(saved);
        ASSERT_EQ(load_guards(3, saved), 1);
        std::fclose(saved);
        EXPECT_EQ(ai_domain_words().hash, taken);
    }
    engine_capacities = kept;
    fresh_ai_pools();
}

// Each part of the computer players' domain is hashed as the digests of its blocks of words, a block
// digested again only where its words changed since the last read: whatever the last read kept, a state
// hashes as the same state does reached afresh, and a change shows however the part's length moved.
TEST(StateWalks, TheComputerPlayersDigestsFollowTheirWordsWhateverTheLastReadKept) {
    const EngineCapacities kept = engine_capacities;
    struct Case {
        const char* name;
        bool        wide;  // the pools' fresh records are no words: taking a town lengthens the part
    };
    const Case cases[] = {{"classic capacities", false}, {"wide capacities", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_capacities = kept;
        if (c.wide) {
            set_extended_capacities(262144);
        }
        fresh_ai_pools();
        const uint64_t start = ai_domain_words().hash;
        ASSERT_NE(new_town(0, 320, 320), nullptr);
        const uint64_t one = ai_domain_words().hash;
        EXPECT_NE(one, start);
        EXPECT_EQ(ai_domain_words().hash, one) << "read again with nothing changed";
        ASSERT_NE(new_town(1, 640, 320), nullptr);
        ASSERT_NE(new_town(1, 960, 640), nullptr);
        const uint64_t three = ai_domain_words().hash;
        EXPECT_NE(three, one);
        // The same states again, the last read having kept the later ones' blocks.
        fresh_ai_pools();
        EXPECT_EQ(ai_domain_words().hash, start);
        ASSERT_NE(new_town(0, 320, 320), nullptr);
        EXPECT_EQ(ai_domain_words().hash, one);
        ASSERT_NE(new_town(1, 640, 320), nullptr);
        ASSERT_NE(new_town(1, 960, 640), nullptr);
        EXPECT_EQ(ai_domain_words().hash, three);
    }
    engine_capacities = kept;
    fresh_ai_pools();
}

// The pools' never-taken records are passed over where the last read had them at the same place: as the
// pools' fresh bounds move (a record taken, many taken across blocks, a new set-up that lowers them, a load
// that makes none fresh), each read is the hash of the words made whole, read once and again with nothing
// changed.
TEST(StateWalks, TheComputerPlayersNeverTakenRecordsHashAsTheirWordsMadeWhole) {
    const EngineCapacities kept = engine_capacities;
    const struct {
        const char* name;
        bool        wide;
    } capacities[] = {{"classic capacities", false}, {"wide capacities", true}};
    for (const auto& c : capacities) {
        SCOPED_TRACE(c.name);
        engine_capacities = kept;
        if (c.wide) {
            set_extended_capacities(262144);
        } else {
            engine_capacities.units = kClassicCapacities.units;
        }
        fresh_ai_pools();
        ASSERT_EQ(ai_pools_classic(), !c.wide);
        int        towns  = 0;
        int        guards = 0;
        const auto take   = [&](int more_towns, int more_guards) {
            for (int i = 0; i < more_towns; ++i, ++towns) {
                ASSERT_NE(new_town(towns % 2, 64 + towns % 10 * 192, 64 + towns / 10 * 192), nullptr);
            }
            for (int i = 0; i < more_guards; ++i, ++guards) {
                ASSERT_NE(
                      add_guard_post(guards % 2, guards % 3, 16 + guards % 50 * 32, 16 + guards / 50 * 32),
                      nullptr);
            }
        };
        const struct {
            const char* what;
            int         towns, guards;
            bool        load, fresh;
        } steps[] = {
            {"the pools as set up", 0, 0, false, false},
            {"a town taken", 1, 0, false, false},
            {"three guard posts taken", 0, 3, false, false},
            {"towns and posts taken across many blocks", 37, 211, false, false},
            {"one more of each", 1, 1, false, false},
            {"a new set-up, then a town and a post: the bounds lower than the last read's", 1, 1, false,
             true},
            {"the pools loaded, no record fresh", 0, 0, true, false},
            {"a new set-up over the loaded pools' words", 0, 0, false, true},
            {"a town after the set-up", 1, 0, false, false},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.fresh) {
                fresh_ai_pools();
                towns  = 0;
                guards = 0;
            }
            take(step.towns, step.guards);
            if (step.load) {
                town_pools_loaded(SIZE_MAX, SIZE_MAX, SIZE_MAX);
                std::FILE* saved = std::tmpfile();
                ASSERT_NE(saved, nullptr);
                ASSERT_EQ(save_guards(saved), 1);
                std::rewind(saved);
                ASSERT_EQ(load_guards(3, saved), 1);
                std::fclose(saved);
            }
            const uint64_t whole = test_support::ai_domain_whole();
            EXPECT_EQ(ai_domain_words().hash, whole);
            EXPECT_EQ(ai_domain_words().hash, whole) << "read again with nothing changed";
        }
    }
    engine_capacities = kept;
    fresh_ai_pools();
}

// The resource areas' words are passed over while their entries stand as the last read made them, and the
// block's last word (the count and the countdown) is fed every read: as entries, the count and the countdown
// change, each read is the hash of the words made whole, read once and again with nothing changed, and each
// change shows in the hash.
TEST(StateWalks, TheResourceAreasHashAsTheirWordsMadeWholeAsTheyStandOrChange) {
    const ResourceAreaTable kept = resource_areas;
    fresh_ai_pools();
    resource_areas = ResourceAreaTable{};
    for (int n = 1; n <= 3; ++n) {
        ResourceArea& a  = resource_areas.areas[n];
        a.x              = 100 * n;
        a.y              = 80 * n;
        a.mineral_fields = static_cast<uint8_t>(4 + n);
        a.geysers        = 1;
        a.minerals       = 1500u * static_cast<uint32_t>(n);
        a.gas            = 5000;
    }
    resource_areas.count     = 3;
    resource_areas.countdown = 450;
    const struct {
        const char* what;
        void (*change)();
    } steps[] = {
        {"the table as set", [] {}},
        {"the countdown runs", [] { --resource_areas.countdown; }},
        {"an area's minerals mined", [] { resource_areas.areas[2].minerals -= 8; }},
        {"an area claimed", [] { resource_areas.areas[3].flags |= kAreaClaimed; }},
        {"another area counted",
         [] {
             resource_areas.areas[4].x = 900;
             resource_areas.count      = 4;
         }},
        {"the countdown starts again", [] { resource_areas.countdown = 450; }},
    };
    uint64_t last = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const uint64_t whole = test_support::ai_domain_whole();
        EXPECT_EQ(ai_domain_words().hash, whole);
        EXPECT_EQ(ai_domain_words().hash, whole) << "read again with nothing changed";
        EXPECT_NE(whole, last) << "the change shows";
        last = whole;
    }
    resource_areas = kept;
    fresh_ai_pools();
}

TEST(StateWalks, TheClassicPlayersDomainIsAFixedSequence) {
    const bool saved         = extended_players_enabled;
    extended_players_enabled = false;
    // A mod game an earlier test played leaves its unit types counted until the next game starts: the
    // classic domain has none of the mods' rows.
    const int32_t types      = unit_type_count_value;
    unit_type_count_value    = std::min(types, int32_t{kFirstModUnitType});
    const size_t words       = walk_words(hash_players_domain).size();
    unit_type_count_value    = types;
    extended_players_enabled = saved;
    // Each 12-slot table as its length word and whole words (resources, score rows, unit counts,
    // alliances, vision, availability, research bits), the 8-slot bytes, the waits and starts, then each
    // slot's 44 techs and 61 upgrades.
    const size_t tables = 4 * (1 + 6) + (1 + 168) + (1 + 5472) + (1 + 18) + (1 + 6) + (1 + 342) + (1 + 9) +
                          (1 + 12) + 4 * (1 + 1) + (1 + 4) + (1 + 4);
    EXPECT_EQ(words, tables + 12 * (44 + 61));
}

TEST(StateWalks, AnExtendedGameHashesItsWideSlotsToo) {
    const bool saved         = extended_players_enabled;
    extended_players_enabled = true;
    const auto hash          = [] {
        StateHasher hasher;
        hash_players_domain(&hasher);
        return hasher_finish(&hasher);
    };
    const uint64_t before = hash();
    *player_alliance_entry(40, 41) ^= 1;
    const uint64_t allied = hash();
    *player_alliance_entry(40, 41) ^= 1;
    *player_minerals_entry(player_minerals, 64) += 5;
    const uint64_t richer = hash();
    *player_minerals_entry(player_minerals, 64) -= 5;
    const uint64_t after     = hash();
    extended_players_enabled = saved;
    EXPECT_NE(allied, before) << "an alliance between slots 40 and 41";
    EXPECT_NE(richer, before) << "slot 64's minerals";
    EXPECT_EQ(after, before);
}

class StateWalkGame : public fight_game::FightGame {
protected:
    void set_up_game() {
        choose_map();
        enable_game_random(true);
        ready_ = start_game();
        ASSERT_EQ(ready_, 1);
        set_game_clock(&still_clock);
        game_running       = true;
        periodic_countdown = 1;
    }
    void end() {
        stop_game_loop(4);
        set_game_clock(nullptr);
        enable_game_random(false);
        end_game(ready_);
    }

    static void push_domains(const PortStateHash& record, std::vector<uint64_t>& hashes) {
        for (const int32_t d : kWalkedDomains) {
            hashes.push_back(record.domains[d]);
        }
    }

    // One game: the walked domains' hashes after the set-up and after every frame.
    std::vector<uint64_t> play(int frames) {
        set_up_game();
        std::vector<uint64_t> hashes;
        PortStateHash         record;
        hash_game_state(&record);
        push_domains(record, hashes);
        for (int f = 0; f < frames; ++f) {
            EXPECT_EQ(run_headless_frames(1), 1);
            hash_game_state(&record);
            push_domains(record, hashes);
        }
        end();
        return hashes;
    }

    int ready_ = 0;
};

// VANTRELL_STATE_TRACE names a file that takes the game's per-frame hashes (little-endian 64-bit words):
// tools/test-all compares those of builds by two compilers at two optimisation levels.
void write_state_trace(const std::vector<uint64_t>& hashes) {
    const char* path = std::getenv("VANTRELL_STATE_TRACE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::vector<uint8_t> bytes(hashes.size() * 8);
    for (size_t i = 0; i < hashes.size(); ++i) {
        plat::write_le64(bytes.data() + 8 * i, hashes[i]);
    }
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size(), &error)) << error;
}

TEST_F(StateWalkGame, OneGameHashesAlikeAgainInOneProcessAndInAFreshOne) {
    const std::vector<uint64_t> first = play(kFrames);
    ASSERT_EQ(first.size(), kWalked * (kFrames + 1));
    write_state_trace(first);
    for (size_t d = 0; d < kWalked; ++d) {
        // No computer player plays this fight, and its map and players' tables stay as they were.
        if (kWalkedDomains[d] != kDomainMap && kWalkedDomains[d] != kDomainPlayers &&
            kWalkedDomains[d] != kDomainAi) {
            EXPECT_NE(first[d], first[first.size() - kWalked + d])
                << "the fight changes the " << state_domain_name(kWalkedDomains[d]) << " over its frames";
        }
    }

    const std::vector<uint64_t> second = play(kFrames);
    test_support::expect_same_digests(first, second, "the second game");

    const auto fresh = test_support::digests_in_fresh_process([this] { return play(kFrames); });
    if (!fresh) {
        return;
    }
    test_support::expect_same_digests(first, *fresh, "the game in a fresh process");
}

// The whole hash walks the unit lists once for the units' and the sprites' walks: on one thread and spread
// over a pool, every frame of a fight, each domain is what its walk gives run on its own.
TEST_F(StateWalkGame, TheWholeHashGivesEachDomainItsOwnWalksHashFrameAfterFrame) {
    set_up_game();
    PortWorkerPool one(1);
    PortWorkerPool four(4);
    const uint64_t spread = set_state_hash_spread_words(0);
    for (int f = 0; f < kFrames && !HasFailure(); ++f) {
        ASSERT_EQ(run_headless_frames(1), 1);
        // The walks on their own first: a list the last whole hash left behind would show here.
        uint64_t alone[kStateDomainCount] = {};
        for (const int32_t d : kWalkedDomains) {
            alone[d] = domain_hash(d);
        }
        for (PortWorkerPool* pool : {&one, &four}) {
            use_state_hash_pool(pool);
            PortStateHash record;
            hash_game_state(&record);
            use_state_hash_pool(nullptr);
            for (const int32_t d : kWalkedDomains) {
                EXPECT_EQ(record.domains[d], alone[d])
                    << state_domain_name(d) << " at frame " << f << " on " << pool->size() << " workers";
            }
        }
    }
    set_state_hash_spread_words(spread);
    end();
}

// A turret is listed through its base alone: the whole hash takes its sprite with the lists, and what it
// takes is the turret's own sprite, frame after frame, as the sprites walk run alone reads it from the unit.
TEST_F(StateWalkGame, AWholeHashTakesATurretsOwnSpriteWithTheLists) {
    set_up_game();
    CUnit* base = create_unit_with_subunit(unit_scene::kTank, 600, 600, 0);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->subunit, nullptr);
    ASSERT_NE(base->subunit->sprite, base->sprite);
    PortWorkerPool one(1);
    const uint64_t spread = set_state_hash_spread_words(0);
    for (int f = 0; f < 10 && !HasFailure(); ++f) {
        ASSERT_EQ(run_headless_frames(1), 1);
        const uint64_t sprites = domain_hash(kDomainSprites);
        use_state_hash_pool(&one);
        PortStateHash record;
        hash_game_state(&record);
        use_state_hash_pool(nullptr);
        EXPECT_EQ(record.domains[kDomainSprites], sprites) << "at frame " << f;
    }
    // The turret's sprite is hashed as its own: a change to it alone shows in the whole hash.
    PortStateHash before;
    hash_game_state(&before);
    base->subunit->sprite->elevation += 1;
    PortStateHash after;
    hash_game_state(&after);
    EXPECT_NE(after.domains[kDomainSprites], before.domains[kDomainSprites]);
    base->subunit->sprite->elevation -= 1;
    set_state_hash_spread_words(spread);
    end();
}

// The bullets' and thingies' sprites are read from the records their active lists hold. Frame after frame
// of a fight that is what reading every record gives (a memory-address game reads them all), and a list
// damaged so that it leaves its table or comes back to a record is read as every record would be.
TEST_F(StateWalkGame, TheObjectSpritesWalksReadTheActiveRecordsAsEveryRecordWouldBeRead) {
    set_up_game();
    const auto both = [] { return std::pair{domain_hash(kDomainSprites), domain_hash(kDomainObjects)}; };
    const auto every_record = [&] {
        eud_set_mode(true);
        const auto hashes = both();
        eud_set_mode(false);
        return hashes;
    };
    int32_t most_bullets  = 0;
    int32_t most_thingies = 0;
    for (int f = 0; f < kFrames && !HasFailure(); ++f) {
        ASSERT_EQ(run_headless_frames(1), 1);
        if (f % 8 == 0) {
            // Effects without a unit, in the records the free list hands out.
            ASSERT_NE(create_thingy(kTargetMarkerSprite, 300 + 8 * f, 400, 0), nullptr);
        }
        int32_t thingies = 0;
        for (const CThingy* t = thingy_table.active_list.head; t != nullptr; t = t->next) {
            ++thingies;
        }
        most_bullets  = std::max(most_bullets, bullet_table.active_count);
        most_thingies = std::max(most_thingies, thingies);
        EXPECT_EQ(both(), every_record()) << "at frame " << f;
    }
    EXPECT_GT(most_bullets, 0) << "the fight shoots";
    EXPECT_GT(most_thingies, 2);

    // A free record given a sprite behind the lists, with the active list made to leave its table or to
    // come back to its head: the walk reads every record and so takes the free one's sprite too.
    CBullet* free_bullet = bullet_table.free_list.head;
    CThingy* free_thingy = thingy_table.free_list.head;
    ASSERT_NE(free_bullet, nullptr);
    ASSERT_NE(free_thingy, nullptr);
    ASSERT_NE(thingy_table.active_list.tail, nullptr);
    CSprite* const shown = thingy_table.active_list.head->sprite;
    const auto     plain = both();
    CBullet        outside{};
    struct Damage {
        const char*           name;
        std::function<void()> make;
        std::function<void()> mend;
    };
    const Damage damages[] = {
        {"a bullet's list leaving the table",
         [&] {
             free_bullet->sprite = shown;
             if (bullet_table.active_list.tail != nullptr) {
                 bullet_table.active_list.tail->next = &outside;
             } else {
                 bullet_table.active_list.head = &outside;
             }
         },
         [&] {
             free_bullet->sprite = nullptr;
             if (bullet_table.active_list.head == &outside) {
                 bullet_table.active_list.head = nullptr;
             } else {
                 bullet_table.active_list.tail->next = nullptr;
             }
         }},
        {"a thingy's list coming back to its head",
         [&] {
             free_thingy->sprite                 = shown;
             thingy_table.active_list.tail->next = thingy_table.active_list.head;
         },
         [&] {
             free_thingy->sprite                 = nullptr;
             thingy_table.active_list.tail->next = nullptr;
         }},
    };
    for (const Damage& damage : damages) {
        damage.make();
        const auto damaged = both();
        EXPECT_EQ(damaged, every_record()) << damage.name;
        EXPECT_NE(damaged.first, plain.first) << damage.name << ": the free record's sprite is read";
        damage.mend();
    }
    EXPECT_EQ(both(), plain);

    // In a memory-address game a free record's sprite is read even while the lists are whole.
    free_bullet->sprite = shown;
    eud_set_mode(true);
    EXPECT_NE(domain_hash(kDomainSprites), plain.first);
    eud_set_mode(false);
    free_bullet->sprite = nullptr;
    end();
}

TEST_F(StateWalkGame, AChangedFieldChangesItsDomainAndTheLocalPlayersMarksChangeNone) {
    set_up_game();
    for (int f = 0; f < 10; ++f) {
        run_headless_frames(1);
    }
    const uint64_t units   = domain_hash(kDomainUnits);
    const uint64_t map     = domain_hash(kDomainMap);
    const uint64_t objects = domain_hash(kDomainObjects);
    const uint64_t sprites = domain_hash(kDomainSprites);
    CUnit*         unit    = first_visible_unit();
    ASSERT_NE(unit, nullptr);

    // What only the local player's screen shows.
    unit->attack_notify_timer = 99;
    unit->last_event_timer    = 7;
    unit->last_event_colour   = 3;
    map_tile_flags[5] ^= 0x40000000u;
    note_map_tile_written(kMapGridFlags, 5);
    unit->sprite->flags ^= 0x09;
    unit->sprite->selection_index += 1;
    show_target_marker(100, 200);
    EXPECT_EQ(domain_hash(kDomainUnits), units);
    EXPECT_EQ(domain_hash(kDomainMap), map);
    EXPECT_EQ(domain_hash(kDomainObjects), objects) << "the target marker is the local player's";
    EXPECT_EQ(domain_hash(kDomainSprites), sprites);
    hide_target_marker();
    map_tile_flags[5] ^= 0x40000000u;
    note_map_tile_written(kMapGridFlags, 5);
    unit->sprite->flags ^= 0x09;
    unit->sprite->selection_index -= 1;

    // A sprite's elevation and its primary image's frame are game state; so is every order node.
    unit->sprite->elevation += 1;
    EXPECT_NE(domain_hash(kDomainSprites), sprites);
    unit->sprite->elevation -= 1;
    unit->sprite->primary->frame += 1;
    EXPECT_NE(domain_hash(kDomainSprites), sprites);
    unit->sprite->primary->frame -= 1;
    order_pool.records[order_pool.capacity - 1].target_x += 1;
    EXPECT_NE(domain_hash(kDomainObjects), objects) << "free order nodes count too";
    order_pool.records[order_pool.capacity - 1].target_x -= 1;
    CBullet* free_bullet = nullptr;
    for (int32_t i = bullet_table.capacity - 1; i >= 0 && free_bullet == nullptr; --i) {
        free_bullet = bullet_table.records[i].sprite == nullptr ? &bullet_table.records[i] : nullptr;
    }
    ASSERT_NE(free_bullet, nullptr);
    free_bullet->current_speed += 1;
    EXPECT_NE(domain_hash(kDomainObjects), objects) << "a free bullet's speed is taken over by the next one";
    free_bullet->current_speed -= 1;
    EXPECT_EQ(domain_hash(kDomainSprites), sprites);
    EXPECT_EQ(domain_hash(kDomainObjects), objects);

    // Game state: a hit point, a link to another unit, a tile's fog bit.
    unit->hit_points += 1;
    EXPECT_NE(domain_hash(kDomainUnits), units);
    unit->hit_points -= 1;
    CUnit* const target     = unit->order_target_unit;
    unit->order_target_unit = unit->next;
    EXPECT_NE(domain_hash(kDomainUnits), units) << "a reference is hashed as the unit it names";
    unit->order_target_unit = target;
    EXPECT_EQ(domain_hash(kDomainUnits), units);
    map_tile_flags[5] ^= 0x1u;
    note_map_tile_written(kMapGridFlags, 5);
    EXPECT_NE(domain_hash(kDomainMap), map);
    map_tile_flags[5] ^= 0x1u;
    note_map_tile_written(kMapGridFlags, 5);

    // Resources, alliances and research are the players' state.
    const uint64_t players = domain_hash(kDomainPlayers);
    player_minerals[1] += 1;
    EXPECT_NE(domain_hash(kDomainPlayers), players);
    player_minerals[1] -= 1;
    *player_alliance_entry(0, 1) ^= 1;
    EXPECT_NE(domain_hash(kDomainPlayers), players);
    *player_alliance_entry(0, 1) ^= 1;
    set_tech_researched(0, 3, get_tech_researched(0, 3) ^ 1);
    EXPECT_NE(domain_hash(kDomainPlayers), players);
    set_tech_researched(0, 3, get_tech_researched(0, 3) ^ 1);
    EXPECT_EQ(domain_hash(kDomainPlayers), players);

    // The walk does not depend on how it runs: collected words fed afresh give the same hash.
    const std::vector<uint64_t> words = walk_words(hash_units_domain);
    StateHasher                 again;
    again.seed = state_domain_seed(kDomainUnits);
    hasher_feed_words(&again, words.size(), words.data());
    EXPECT_EQ(hasher_finish(&again), units);
    end();
}

// The bullets and the order nodes are hashed from the first record that is not as the table's set-up left
// it, the records below named by that bound: a game writes a few records at the top of tables sized for the
// largest one. The bound fed depends on the records alone: a table whose own bound is more cautious hashes
// alike, a write below the first written record (noted, as the table's code notes its writes) shows, and
// undone the hash is the one before. A save and load of the order nodes finds the bound again.
TEST_F(StateWalkGame, TheBulletAndOrderTablesHashFromTheirFirstWrittenRecordOn) {
    set_up_game();
    for (int f = 0; f < 10; ++f) {
        run_headless_frames(1);
    }
    struct Table {
        const char* name;
        int32_t*    untouched_end;
        int32_t     capacity;
        bool (*as_reset)(int32_t);
        std::function<int32_t&(int32_t)> field;  // a plain field of record i
        std::function<void(int32_t)>     note;
    };
    const Table tables[] = {
        {"bullets", &bullet_table.untouched_end, bullet_table.capacity, bullet_as_reset,
         [](int32_t i) -> int32_t& { return bullet_table.records[i].current_speed; },
         [](int32_t i) { note_bullet_written(&bullet_table.records[i]); }},
        {"order nodes", &order_pool.untouched_end, order_pool.capacity, order_as_reset,
         [](int32_t i) -> int32_t& { return order_pool.records[i].target_x; },
         [](int32_t i) { note_order_written(&order_pool.records[i]); }},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const uint64_t before = domain_hash(kDomainObjects);
        int32_t        first  = 1;
        while (first < t.capacity && t.as_reset(first)) {
            ++first;
        }
        ASSERT_GE(first, 3) << "the fight reached the table's low records: none is left untouched";
        ASSERT_LT(first, t.capacity) << "the fight wrote no record of the table";
        EXPECT_LE(*t.untouched_end, first) << "the table's bound claims a written record untouched";
        const int32_t kept = *t.untouched_end;
        *t.untouched_end   = 1;
        EXPECT_EQ(domain_hash(kDomainObjects), before) << "a more cautious bound hashes alike";
        *t.untouched_end = kept;
        for (const int32_t i : {first - 1, 1}) {
            t.note(i);
            t.field(i) += 1;
            EXPECT_NE(domain_hash(kDomainObjects), before) << "record " << i << " written";
            t.field(i) -= 1;
            EXPECT_EQ(domain_hash(kDomainObjects), before) << "record " << i << " as it was";
        }
        *t.untouched_end = kept;
    }

    const uint64_t           before = domain_hash(kDomainObjects);
    test_support::TempFolder folder;
    const std::string        path = folder / "orders";
    std::FILE*               file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    std::string error;
    ASSERT_TRUE(save_orders(file, &error)) << error;
    std::rewind(file);
    order_pool.untouched_end = order_pool.capacity;  // what a pool just reset would claim
    const bool loaded        = load_orders(file, &error);
    std::fclose(file);
    ASSERT_TRUE(loaded) << error;
    int32_t first = 1;
    while (first < order_pool.capacity && order_as_reset(first)) {
        ++first;
    }
    EXPECT_EQ(order_pool.untouched_end, first) << "the load finds the first written record";
    EXPECT_EQ(domain_hash(kDomainObjects), before) << "the loaded order nodes hash as the saved ones";
    end();
}

// The unit, image and sprite tables reset only the records outside the span they keep of records untouched
// since their last reset: after a game that fought, every record inside each span is still as the reset left
// it (a span that claimed a written record would leave it to the next game), and the game wrote some.
TEST_F(StateWalkGame, TheUnitImageAndSpriteTablesClaimNoWrittenRecordUntouched) {
    set_up_game();
    for (int f = 0; f < 10; ++f) {
        run_headless_frames(1);
    }
    struct Table {
        const char*                  name;
        UntouchedSpan                span;
        int32_t                      capacity;
        std::function<bool(int32_t)> as_reset;  // by the span's own numbering
    };
    const Table tables[] = {
        {"units", unit_table.untouched, unit_table.capacity, [](int32_t j) { return unit_as_reset(j + 1); }},
        {"images", image_untouched_span(), image_table_capacity(), image_as_reset},
        {"sprites", sprite_untouched_span(), sprite_table_capacity(), sprite_as_reset},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_LT(t.span.end - t.span.begin, t.capacity - 1) << "the game wrote no record of the table";
        int32_t claimed_written = -1;
        for (int32_t i = t.span.begin; i < t.span.end && claimed_written < 0; ++i) {
            if (!t.as_reset(i)) {
                claimed_written = i;
            }
        }
        EXPECT_EQ(claimed_written, -1) << "the span claims a written record untouched";
    }
    end();
}

TEST_F(StateWalkGame, TheComputerPlayersDomainTakesTheirStateButNotLeftOverRequests) {
    set_up_game();
    run_headless_frames(5);
    const uint64_t ai = domain_hash(kDomainAi);
    EXPECT_NE(ai, 0u);
    EXPECT_EQ(state_hash_missing_domains(), 0u);

    // A captain's need and a soldier-pool link are the computer players' state, and nothing else's.
    AiCaptain* captain = captain_at(1, 1);
    ASSERT_NE(captain, nullptr);
    const uint64_t units = domain_hash(kDomainUnits);
    captain->need_ground += 3;
    note_captain_written(captain);
    EXPECT_NE(domain_hash(kDomainAi), ai);
    EXPECT_EQ(domain_hash(kDomainUnits), units);
    captain->need_ground -= 3;
    note_captain_written(captain);
    EXPECT_EQ(domain_hash(kDomainAi), ai);

    // Request entries past the count are what served requests left behind; entries in it count.
    AiPlayer* record = ai_player(0);
    ASSERT_LT(record->request_count, kAiRequestSlots);
    const AiRequest kept = record->requests[record->request_count];
    record->requests[record->request_count].priority ^= 0x5A;
    record->requests[record->request_count].id ^= 0x0123;
    EXPECT_EQ(domain_hash(kDomainAi), ai) << "left-over entries change no hash";
    record->request_count += 1;
    EXPECT_NE(domain_hash(kDomainAi), ai);
    record->request_count -= 1;
    record->requests[record->request_count] = kept;
    record->reserved_minerals += 50;
    EXPECT_NE(domain_hash(kDomainAi), ai);
    record->reserved_minerals -= 50;
    EXPECT_EQ(domain_hash(kDomainAi), ai);

    // An area of the resource-area table, even one past the count, is the computer players' too.
    resource_areas.areas[200].minerals += 8;
    EXPECT_NE(domain_hash(kDomainAi), ai);
    resource_areas.areas[200].minerals -= 8;
    resource_areas.countdown += 1;
    EXPECT_NE(domain_hash(kDomainAi), ai);
    resource_areas.countdown -= 1;
    EXPECT_EQ(domain_hash(kDomainAi), ai);

    // The walk is the same collected or fed straight.
    const std::vector<uint64_t> words = walk_words(hash_ai_domain);
    StateHasher                 again;
    again.seed = state_domain_seed(kDomainAi);
    hasher_feed_words(&again, words.size(), words.data());
    EXPECT_EQ(hasher_finish(&again), ai);
    end();
}

// The computer players' parts reach the hash in pieces, never built whole: their words must be those of the
// blocks a real save writes of the same parts, block by block (a word cut between two pieces, a byte of a
// record left over from the record before, a block in the wrong order would each show).
TEST_F(StateWalkGame, TheComputerPlayersPartsHashAsTheBlocksTheirSaveWrites) {
    // A classic game, whose pools' blocks hold every record, the fresh ones too, in the save as in the hash.
    const test_support::ClassicGames classic;
    set_up_game();
    run_headless_frames(40);
    // Each part's words as they are digested (the hash feeds their blocks' digests).
    std::vector<uint64_t>      words;
    std::vector<StateDumpMark> marks;

    using Save = int (*)(FILE*);
    const struct {
        uint32_t    step;
        Save        save;
        const char* name;
    } kParts[] = {{0, save_soldier_pool, "captains' soldier pool"},
                  {1, save_guards, "guard posts"},
                  {2, save_safe_routes, "safe routes"},
                  {3, save_towns, "towns"},
                  {5, save_ai_threads, "script threads"},
                  {6, save_region_ai, "resource areas"}};
    for (const auto& part : kParts) {
        marks.clear();
        ai_domain_step_words(static_cast<int32_t>(part.step), &words, &marks);
        uint64_t from = UINT64_MAX, to = words.size();
        for (size_t m = 0; m < marks.size(); ++m) {
            if (marks[m].table == kWalkAiParts && marks[m].slot == part.step) {
                from = marks[m].first_word;
                to   = m + 1 < marks.size() ? marks[m + 1].first_word : words.size();
            }
        }
        ASSERT_NE(from, UINT64_MAX) << part.name;
        std::FILE* saved = std::tmpfile();
        ASSERT_EQ(part.save(saved), 1) << part.name;
        const long saved_bytes = std::ftell(saved);
        std::rewind(saved);
        // Each block: its length word, then its words; the part's bytes outside blocks (none) come last.
        uint64_t at     = from;
        int      blocks = 0;
        while (at + 1 < to) {
            const uint64_t       length = words[at];
            std::vector<uint8_t> block(length);
            ASSERT_EQ(read_compressed_block(block.data(), block.size(), saved), 1)
                << part.name << " block " << blocks << " of " << length << " bytes";
            std::vector<uint64_t> expected;
            StateHasher           collector;
            collector.words = &expected;
            hasher_feed_bytes(&collector, block.data(), block.size());
            ASSERT_LE(at + expected.size(), to) << part.name;
            EXPECT_TRUE(
                std::equal(expected.begin(), expected.end(), words.begin() + static_cast<ptrdiff_t>(at)))
                << part.name << " block " << blocks;
            at += expected.size();
            ++blocks;
        }
        EXPECT_GT(blocks, 0) << part.name;
        EXPECT_EQ(std::ftell(saved), saved_bytes) << part.name << ": every saved block was hashed";
        ASSERT_EQ(at + 1, to) << part.name;
        EXPECT_EQ(words[at], 0u) << part.name << ": nothing outside blocks";
        std::fclose(saved);
    }
    end();
}

// The captains' arrays are hashed from the records as runs of records alike: laid out again record by record,
// the runs must give the very bytes of the arrays' blocks a save writes, whatever the captains hold (a run
// cut short, a record of no region, a record that differs only in its region number would each show).
TEST_F(StateWalkGame, TheCaptainsRunsLayOutTheArraysTheirSaveWrites) {
    set_up_game();
    run_headless_frames(20);
    const int32_t length = captain_count();
    ASSERT_GT(length, 8);
    // Captains unlike their neighbours: a changed state, a record of no region, a region number out of step.
    const int players = ai_players_in_play();
    ASSERT_GE(players, 2);
    captain_at(1, 3)->state       = 5;
    captain_at(1, 4)->need_ground = 7;
    captain_array_of(0)[5].region = 0;
    captain_array_of(0)[6].region = 0;
    captain_array_of(0)[7].region = 2;
    for (const AiCaptain* written :
         {captain_at(1, 3), captain_at(1, 4), captain_at(0, 5), captain_at(0, 6), captain_at(0, 7)}) {
        note_captain_written(written);
    }

    // The captains follow the soldier pool in the first part's words, as they are digested.
    std::vector<StateDumpMark> marks;
    std::vector<uint64_t>      words;
    ai_domain_step_words(0, &words, &marks);
    uint64_t at = UINT64_MAX;
    for (const StateDumpMark& m : marks) {
        if (m.table == kWalkAiCaptains && at == UINT64_MAX) {
            at = m.first_word;
        }
    }
    ASSERT_NE(at, UINT64_MAX);
    const auto word = [&words, &at]() { return at < words.size() ? words[at++] : ~uint64_t{0}; };

    // The save writes the soldier pool's blocks first, as save_soldier_pool does: the arrays follow them.
    std::FILE* pool_only = std::tmpfile();
    ASSERT_EQ(save_soldier_pool(pool_only), 1);
    const long pool_end = std::ftell(pool_only);
    std::fclose(pool_only);
    std::FILE* saved = std::tmpfile();
    ASSERT_EQ(save_captains(saved), 1);
    ASSERT_EQ(std::fseek(saved, pool_end, SEEK_SET), 0);
    for (int p = players - 1; p >= 0; --p) {
        SCOPED_TRACE(testing::Message() << "player " << p);
        std::vector<uint8_t> block(static_cast<size_t>(length) * kSavedCaptainSize);
        ASSERT_EQ(read_compressed_block(block.data(), block.size(), saved), 1);
        ASSERT_EQ(word(), captain_array_of(p) != nullptr ? 1u : 0u);
        std::vector<uint8_t> laid;
        for (uint64_t first = word(); first != ~uint64_t{0}; first = word()) {
            ASSERT_EQ(first * kSavedCaptainSize, laid.size()) << "the runs follow one another";
            const uint64_t count = word();
            const uint64_t step  = word();
            uint8_t        form[kSavedCaptainSize];
            for (size_t k = 0; k < kSavedCaptainSize / 8; ++k) {
                plat::write_le64(form + 8 * k, word());
            }
            plat::write_le32(form + kSavedCaptainSize / 8 * 8, static_cast<uint32_t>(word()));
            const uint16_t region = plat::read_le16(form);
            for (uint64_t k = 0; k < count; ++k) {
                plat::write_le16(form, static_cast<uint16_t>(region + step * k));
                laid.insert(laid.end(), form, form + kSavedCaptainSize);
            }
        }
        ASSERT_EQ(laid.size(), block.size());
        EXPECT_TRUE(laid == block);
    }
    EXPECT_EQ(word(), static_cast<uint64_t>(players));
    std::fclose(saved);

    // A field of one captain is the domain's.
    PortStateHash before{};
    hash_game_state(&before);
    captain_at(2, 9)->priority ^= 1;
    note_captain_written(captain_at(2, 9));
    PortStateHash after{};
    hash_game_state(&after);
    EXPECT_EQ(state_hash_difference(before, after), 1u << kDomainAi);
    end();
}

// The players' row tables as their values' form, value by value little-endian, whatever shortcut the walk
// takes: rows that fill their stride, rows inside a wider stride, a table never touched (zeros), no columns,
// no rows, and a length that ends inside a word.
TEST(PlayerRows, EveryRowTableFeedsItsValuesFormValueByValue) {
    struct Case {
        const char* what;
        int32_t     rows;
        int32_t     stride;
        int32_t     width;
        bool        table;
    };
    const Case cases[] = {
        {"rows filling their stride", 912, 53, 53, true},
        {"rows inside a wider stride", 40, 65, 12, true},
        {"a whole wide stride", 7, 65, 65, true},
        {"a table never touched", 3, 5, 5, false},
        {"no columns", 4, 5, 0, true},
        {"no rows", 0, 5, 5, true},
        {"a length ending inside a word", 3, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> table(static_cast<size_t>(std::max(c.rows, 1)) * c.stride);
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<uint32_t>(i * 2654435761u) ^ 0x01020304u;
        }
        std::vector<uint8_t> form;
        for (int32_t r = 0; r < c.rows && c.width > 0; ++r) {
            for (int32_t k = 0; k < c.width; ++k) {
                const uint32_t v = c.table ? table[static_cast<size_t>(r) * c.stride + k] : 0;
                for (int b = 0; b < 4; ++b) {
                    form.push_back(static_cast<uint8_t>(v >> (8 * b)));
                }
            }
        }
        std::vector<uint64_t> expected;
        StateHasher           reference;
        reference.words = &expected;
        hasher_feed_bytes(&reference, form.data(), form.size());
        std::vector<uint64_t> fed;
        StateHasher           walk;
        walk.words = &fed;
        hash_player_rows(&walk, c.table ? table.data() : nullptr, c.rows, c.stride, c.width);
        EXPECT_EQ(fed, expected);
    }
}

}  // namespace
