#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/game_random.h"
#include "engine/base/saved_values.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/motion/CThingy.h"
#include "engine/motion/saved_objects.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/sai_LoadSave.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitHangar.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitAddon.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/orders/CUnitCargo.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/races/CUnitAurelic.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/save/CUnitRefs.h"
#include "engine/units/save/CUnitSave.h"
#include "platform/little_endian.h"
#include "port/formats/port_formats.h"
#include "tests/support/event_watch.h"
#include "tests/support/frame_digest.h"
#include "tests/support/memory_file.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;
using test_support::file_bytes;
using test_support::file_with;

constexpr int kCarrier     = 9;   // a ground transport with room for eight
constexpr int kHangarOwner = 72;  // builds children of type 73
constexpr int kHangarChild = 73;
constexpr int kOrderMove   = 6;

// The unit section and its extension record, as bytes.
std::vector<uint8_t> unit_section() {
    test_support::File f(std::tmpfile());
    std::string        error;
    EXPECT_TRUE(save_units(f.get(), &error)) << error;
    EXPECT_TRUE(save_unit_extras(f.get(), &error)) << error;
    return file_bytes(f.get());
}

bool load_unit_section(const std::vector<uint8_t>& bytes, int version, std::string* error,
                       bool extras = true) {
    test_support::File f = file_with(bytes);
    return load_units(f.get(), version, error) && (!extras || load_unit_extras(f.get(), error)) &&
           finish_units_load(error);
}

// Every table a running scene keeps, as one saved byte string, and its restore.
struct World {
    std::vector<uint8_t> tables;
    std::vector<uint8_t> pathing;
    GameRandomState      random;
};

World save_world() {
    World              w;
    test_support::File f(std::tmpfile());
    std::string        error;
    // The tables with the orders of their free lists and the free bullets' fields, as a saved game has them.
    EXPECT_TRUE(save_images(f.get(), &error) && save_image_order(f.get(), &error) &&
                save_sprites(f.get(), &error) && save_sprite_order(f.get(), &error) &&
                save_flingies(f.get(), &error) && save_thingies(f.get(), &error) &&
                save_thingy_order(f.get(), &error) && save_bullets(f.get(), &error) &&
                save_bullet_order(f.get(), &error) && save_bullet_memory(f.get()) &&
                save_free_bullet_fields(f.get(), &error) && save_orders(f.get(), &error) &&
                save_units(f.get(), &error) && save_unit_extras(f.get(), &error))
        << error;
    w.tables = file_bytes(f.get());
    w.pathing.resize(pathing_save_size());
    EXPECT_TRUE(w.pathing.empty() || save_pathing(w.pathing.data(), w.pathing.size()))
        << pathing_save_error();
    w.random = game_random_state;
    return w;
}

void load_world(const World& w) {
    test_support::File f = file_with(w.tables);
    std::string        error;
    ASSERT_TRUE(load_images(f.get(), &error) && load_image_order(f.get(), &error) &&
                load_sprites(f.get(), &error) && load_sprite_order(f.get(), &error) &&
                load_flingies(f.get(), &error) && load_thingies(f.get(), &error) &&
                load_thingy_order(f.get(), &error) && load_bullets(f.get(), 3, &error) &&
                load_bullet_order(f.get(), &error) && load_bullet_memory(f.get()) &&
                load_free_bullet_fields(f.get(), &error) && load_orders(f.get(), &error))
        << error;
    if (!w.pathing.empty()) {
        ASSERT_TRUE(load_pathing(w.pathing.data(), w.pathing.size())) << pathing_save_error();
    }
    ASSERT_TRUE(load_units(f.get(), 3, &error) && load_unit_extras(f.get(), &error) &&
                finish_units_load(&error))
        << error;
    game_random_state = w.random;
}

struct FrameRecord {
    uint64_t digest;
    uint32_t units_hash;
    bool     operator==(const FrameRecord&) const = default;
};

std::vector<FrameRecord> run_frames(int n) {
    std::vector<FrameRecord> out;
    for (int i = 0; i < n; ++i) {
        step_units();
        out.push_back({test_support::frame_digest(), units_state_hash()});
    }
    return out;
}

class UnitSave : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        clone_type(kTank, kCarrier);
        units_dat.space_provided[kCarrier] = 8;
        units_dat.subunit[kCarrier]        = kNoUnitType;
        units_dat.space_required[kSoldier] = 1;
        clone_type(kFlyer, kHangarOwner);
        clone_type(kFlyer, kHangarChild);
        reset_bullets();
        reset_thingies();
        ASSERT_TRUE(ensure_path_records());
    }
    void TearDown() override { release_bullet_table(); }

    // A scene with every kind of link: list and player links, order queues and targets, a path, cargo, a
    // turret, hangar children, an add-on, a rally unit, a harvest queue, status effects and their source.
    // Units on one spot: their equal edges keep the finder's order only if the load keeps it. One steps
    // away and back, so it stands at the end of its equals, not where its slot would put it.
    void stack_units() {
        CUnit* stacked[3];
        for (CUnit*& u : stacked) {
            u = put(kSoldier, 44 * 32, 44 * 32, 2);
            ASSERT_NE(u, nullptr);
        }
        move_unit_to(stacked[1], 46 * 32, 46 * 32);
        move_unit_to(stacked[1], 44 * 32, 44 * 32);
    }

    void build_scene() {
        CUnit* hall = put(kHall, 12 * 32, 12 * 32, 0);
        CUnit* ore  = put(kMinerals, 20 * 32, 10 * 32, kNeutralPlayer);
        ASSERT_TRUE(hall != nullptr && ore != nullptr);
        hall->variant3.rally.unit = ore;
        CUnit* a                  = put(kWorker, 18 * 32, 12 * 32, 0);
        CUnit* b                  = put(kWorker, 18 * 32, 13 * 32, 0);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        ore->variant2.resource.first_waiting = a;
        a->variant2.worker.harvest_target    = ore;
        a->variant2.worker.harvest_next      = b;
        b->variant2.worker.harvest_target    = ore;
        b->variant2.worker.harvest_prev      = a;

        CUnit* walker = put(kSoldier, 30 * 32, 30 * 32, 1);
        ASSERT_NE(walker, nullptr);
        order_unit_at_point(walker, kOrderMove, 40 * 32, 34 * 32);
        queue_unit_order_at_point(walker, kOrderMove, 30 * 32, 40 * 32, false);
        walker->lock_timer              = 40;
        walker->dot_timer               = 30;
        walker->dot_source_unit         = a;
        walker->armour_debuff_timers[2] = 9;

        CUnit* carrier = put(kCarrier, 40 * 32, 20 * 32, 0);
        CUnit* rider   = put(kSoldier, 41 * 32, 21 * 32, 0);
        ASSERT_TRUE(carrier != nullptr && rider != nullptr);
        unit_load_into(rider, carrier);
        ASSERT_TRUE(rider->status & kUnitInTransport);

        ASSERT_NE(put(kTank, 50 * 32, 20 * 32, 2), nullptr);
        ASSERT_NE(put(kFlyer, 50 * 32, 30 * 32, 2), nullptr);

        CUnit* parent = put(kHangarOwner, 56 * 32, 40 * 32, 3);
        ASSERT_NE(parent, nullptr);
        for (int i = 0; i < 2; ++i) {
            CUnit* c = create_unit(kHangarChild, parent->sprite->x, parent->sprite->y, parent->owner);
            ASSERT_NE(c, nullptr);
            finish_unit(c);
            hangar_add_child(parent, c);
        }

        CUnit* barracks = put(kBarracks, 20 * 32, 40 * 32, 2);
        CUnit* shed     = put(kAddonShed, 24 * 32, 41 * 32, 0);
        ASSERT_TRUE(barracks != nullptr && shed != nullptr);
        unit_attach_addon(barracks, shed);
    }

    Scene scene_;
};

TEST_F(UnitSave, SaveLoadSaveIsIdenticalAndTheGameGoesOnAsIfNeverSaved) {
    build_scene();
    run_frames(5);
    stack_units();
    const std::vector<uint8_t>        first = unit_section();
    const World                       saved = save_world();
    std::vector<std::vector<int32_t>> finder_before;
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        int32_t p[4];
        finder_unit_positions(unit_by_index(static_cast<uint32_t>(i)), p);
        finder_before.push_back({p[0], p[1], p[2], p[3]});
    }
    const int32_t                  in_use      = unit_table.units_in_use;
    const std::vector<FrameRecord> never_saved = run_frames(30);

    load_world(saved);
    EXPECT_EQ(unit_section(), first) << "save, load, save gives the same bytes";
    const World again = save_world();
    EXPECT_EQ(again.tables == saved.tables, true) << "every table saves as it did";
    EXPECT_EQ(again.pathing == saved.pathing, true);
    EXPECT_EQ(unit_table.units_in_use, in_use);
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        int32_t p[4];
        finder_unit_positions(unit_by_index(static_cast<uint32_t>(i)), p);
        ASSERT_EQ(std::vector<int32_t>(p, p + 4), finder_before[static_cast<size_t>(i - 1)])
            << "record " << i << " is where it was among the finder's edges (or still outside)";
    }
    const std::vector<FrameRecord> loaded = run_frames(30);
    for (size_t i = 0; i < loaded.size(); ++i) {
        ASSERT_EQ(loaded[i], never_saved[i])
            << "frame " << i << " after the load differs from the game never saved";
    }
}

// An attacked unit's blink on the minimap is the local player's picture: the save holds none, and a unit
// blinking saves as the same unit not blinking.
TEST_F(UnitSave, AUnitsMinimapBlinkIsNotSaved) {
    build_scene();
    run_frames(2);
    CUnit* u = first_visible_unit();
    ASSERT_NE(u, nullptr);
    const std::vector<uint8_t> still = unit_section();
    u->last_event_timer              = 20;
    u->last_event_colour             = 77;
    EXPECT_EQ(unit_section(), still);
    std::string error;
    ASSERT_TRUE(load_unit_section(still, 3, &error)) << error;
    u = first_visible_unit();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->last_event_timer, 0);
    EXPECT_EQ(u->last_event_colour, 0);
}

// A load tells the folders above what it did: the table emptied (again when a load is refused), each unit put
// back in the finder (a flyer's push cell with it), and the units read in full with or without the power
// list. A flyer that lost its push cell would pass through the others after the load.
TEST_F(UnitSave, ALoadTellsOfTheEmptiedTableTheRestoredUnitsAndThePowerList) {
    build_scene();
    const std::vector<uint8_t> section = unit_section();
    std::vector<const CUnit*>  flyers;
    int                        in_finder = 0;
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        const CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        if (finder_unit_registered(u)) {
            ++in_finder;
            if (u->status & kUnitInAir) {
                flyers.push_back(u);
            }
        }
    }
    ASSERT_FALSE(flyers.empty());

    struct Case {
        const char* what;
        bool        extras;
        bool        spoil;
        int         emptied;
        int         read;  // -1: SavedUnitsRead not heard
    };
    const Case cases[] = {
        {"with the extension record", true, false, 1, 1},
        {"without it", false, false, 1, 0},
        {"refused", true, true, 2, -1},
    };
    for (const Case& c : cases) {
        test_support::TableEmptiedWatch emptied(unit_table_emptied);
        test_support::RestoredWatch     restored(unit_restored_to_finder);
        test_support::SavedReadWatch    read(saved_units_read);
        EXPECT_TRUE(emptied.filled(UnitTableEmptiedPlace::air_push));
        EXPECT_TRUE(restored.filled(UnitRestoredToFinderPlace::air_push));
        EXPECT_TRUE(read.filled(SavedUnitsReadPlace::power_fields));
        std::vector<uint8_t> bytes = section;
        if (c.spoil) {
            bytes.resize(bytes.size() - 8);
        }
        std::string error;
        EXPECT_EQ(load_unit_section(bytes, 3, &error, c.extras), !c.spoil) << c.what << ": " << error;
        EXPECT_EQ(static_cast<int>(emptied.heard.size()), c.emptied) << c.what;
        if (c.read < 0) {
            EXPECT_TRUE(read.heard.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(read.heard.size(), 1u) << c.what;
        EXPECT_EQ(read.heard[0].event.power_list_kept, c.read == 1) << c.what;
        EXPECT_EQ(static_cast<int>(restored.heard.size()), in_finder) << c.what;
        for (const CUnit* flyer : flyers) {
            bool told = false;
            for (const auto& h : restored.heard) {
                told = told || h.event.unit == flyer;
            }
            EXPECT_TRUE(told) << c.what << ": a flyer back in the finder is told";
        }
    }
}

TEST_F(UnitSave, AnEmptyTableWritesOnlyItsMarksCountAndHeads) {
    const std::vector<uint8_t> bytes = unit_section();
    test_support::File         f     = file_with(bytes);
    std::vector<uint8_t>       marks(static_cast<size_t>(unit_table.capacity), 0xEE);
    ASSERT_EQ(read_compressed_block(marks.data(), marks.size(), f.get()), 1);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 0), static_cast<long>(marks.size()));
    const long after_marks = std::ftell(f.get());
    // The count, the cloak head, eight list ends, twelve player heads; then the extension record's count.
    const size_t heads_end = static_cast<size_t>(after_marks) + 4 * (1 + 1 + 8 + 12) + 4;
    ASSERT_GT(bytes.size(), heads_end);
    EXPECT_TRUE(std::all_of(bytes.begin() + after_marks, bytes.begin() + static_cast<long>(heads_end),
                            [](uint8_t b) { return b == 0; }));
    // Then the free list as a fresh table links it (1, capacity, ..., 2), as its two runs, and every
    // generation 0.
    ASSERT_EQ(std::fseek(f.get(), static_cast<long>(heads_end), SEEK_SET), 0);
    const auto capacity = static_cast<uint32_t>(unit_table.capacity);
    uint32_t   count    = 0;
    uint32_t   runs     = 0;
    ASSERT_EQ(std::fread(&count, 4, 1, f.get()), 1u);
    ASSERT_EQ(count, capacity);
    ASSERT_EQ(std::fread(&runs, 4, 1, f.get()), 1u);
    ASSERT_EQ(runs, 2u);
    std::vector<uint32_t> order(2 * runs);
    ASSERT_EQ(read_compressed_block(order.data(), order.size() * 4, f.get()), 1);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 1, capacity, 2}));
    std::vector<uint8_t> generations(capacity, 0xEE);
    ASSERT_EQ(read_compressed_block(generations.data(), generations.size(), f.get()), 1);
    EXPECT_EQ(std::count(generations.begin(), generations.end(), 0), static_cast<long>(capacity));
    uint32_t kept = 0xEE;
    ASSERT_EQ(std::fread(&kept, 4, 1, f.get()), 1u);
    EXPECT_EQ(kept, 0u) << "no free record holds anything to keep";
    uint32_t power[2] = {0xEE, 0xEE};
    ASSERT_EQ(std::fread(power, 4, 2, f.get()), 2u);
    EXPECT_EQ(power[0], 0u) << "no power list";
    EXPECT_EQ(power[1], 0u) << "nothing to work out";
    EXPECT_EQ(std::ftell(f.get()), static_cast<long>(bytes.size()));
    std::string error;
    ASSERT_TRUE(load_unit_section(bytes, 3, &error)) << error;
    EXPECT_EQ(count_units_in_use(), 0);
}

TEST_F(UnitSave, TurretsAreSavedThroughTheirBaseAndCountOnlyAfterTheFinish) {
    CUnit* tank = put(kTank, 20 * 32, 20 * 32, 0);
    ASSERT_TRUE(tank != nullptr && tank->subunit != nullptr);
    std::vector<uint8_t> marks(static_cast<size_t>(unit_table.capacity));
    EXPECT_EQ(mark_units_in_use(marks.data(), unit_table.capacity), 2u);
    EXPECT_EQ(marks[unit_index(tank->subunit) - 1], 1) << "the turret is in no list but is saved";
    const uint32_t             turret = unit_index(tank->subunit);
    const std::vector<uint8_t> bytes  = unit_section();
    test_support::File         f      = file_with(bytes);
    std::string                error;
    ASSERT_TRUE(load_units(f.get(), 3, &error)) << error;
    EXPECT_EQ(unit_table.units_in_use, 0) << "not counted before finish_units_load";
    ASSERT_TRUE(load_unit_extras(f.get(), &error) && finish_units_load(&error)) << error;
    EXPECT_EQ(unit_table.units_in_use, 2);
    EXPECT_EQ(unit_index(first_visible_unit()->subunit), turret);
}

// A walk over many units fills one record again and again without clearing it: every saved field must come
// out as in a record made fresh for the unit, with and without the list links, whatever the record held.
TEST_F(UnitSave, ARecordFilledAgainSavesEveryUnitAsAFreshOne) {
    build_scene();
    run_frames(5);
    ASSERT_TRUE(define_unit_layouts());
    const uint32_t size = saved_record_size(4) + record_extras_size(4);
    SavedUnit      reused;
    std::memset(static_cast<void*>(&reused), 0xA5, sizeof reused);
    int units = 0;
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        const CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        if (u == nullptr || u->sprite == nullptr) {
            continue;
        }
        ++units;
        for (const bool links : {true, false}) {
            const SavedUnit fresh = unit_refs_to_saved(u, links);
            fill_saved_unit(u, links, &reused);
            std::vector<uint8_t> a(size, 0), b(size, 0);
            uint8_t*             end_a = pack_saved_record(4, &fresh, a.data(), saved_unit_types());
            uint8_t*             end_b = pack_saved_record(4, &reused, b.data(), saved_unit_types());
            ASSERT_TRUE(write_record_extras(4, &fresh, 1, end_a, a.data() + a.size(), saved_unit_types()));
            ASSERT_TRUE(write_record_extras(4, &reused, 1, end_b, b.data() + b.size(), saved_unit_types()));
            ASSERT_EQ(b, a) << "record " << i << " (type " << u->unit_type << "), links " << links;
        }
    }
    EXPECT_GE(units, 12);
}

// The state hash writes each unit's saved bytes straight from the unit: they must be the layout table's
// packing of the filled form, for every live unit of the linked scene read as every type (so every arm of
// the variant blocks and of the saved unions), with and without list links, with the generations read from
// the records or from a copy of them, and with widened fields past their classic bytes.
TEST_F(UnitSave, AUnitWrittenStraightIsItsFilledFormPacked) {
    build_scene();
    run_frames(5);
    ASSERT_TRUE(define_unit_layouts());
    const uint32_t size = saved_record_size(4) + record_extras_size(4);
    ASSERT_EQ(size, kUnitSavedSize + kUnitSavedExtras);
    std::vector<uint8_t> generations(static_cast<size_t>(unit_table.capacity) + 1);
    for (size_t i = 0; i < generations.size(); ++i) {
        generations[i] = static_cast<uint8_t>((i * 7 + 3) % 32);
    }
    std::vector<int> types;
    for (int t = 0; t < 228; ++t) {
        types.push_back(t);
    }
    for (const int t : {228, 255, 256, 300, 4095}) {
        types.push_back(t);
    }
    int compared = 0;
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        if (u == nullptr || u->sprite == nullptr) {
            continue;
        }
        const uint16_t own_type = u->unit_type;
        const uint32_t loaded   = u->loaded_units[5];
        const uint16_t order    = u->order_id;
        uint64_t       kept[9];
        std::memcpy(kept, u->variant1.words, 32);
        std::memcpy(kept + 4, u->variant2.words, 24);
        std::memcpy(kept + 7, u->variant3.words, 16);
        // Every variant word names another unit, so that each arm reads a reference or raw bytes that
        // differ from word to word and from their halves.
        const struct {
            uint64_t* words;
            int       count;
        } blocks[3]  = {{u->variant1.words, 4}, {u->variant2.words, 3}, {u->variant3.words, 2}};
        int named_at = i;
        for (const auto& block : blocks) {
            for (int w = 0; w < block.count; ++w) {
                named_at     = (named_at + 5) % unit_table.capacity;
                CUnit* named = unit_by_index(static_cast<uint32_t>(named_at + 1));
                std::memcpy(&block.words[w], &named, sizeof named);
            }
        }
        const uint64_t second0 = u->variant2.words[0];
        u->loaded_units[5]     = 0x00ABCDEF;
        u->order_id            = static_cast<uint16_t>(u->order_id | 0x100);
        for (const int type : types) {
            // Each classic type also with the flags that pick the other arms: worker, building, single item,
            // resource container.
            const bool     classic     = type < 228;
            const uint32_t own_flags   = classic ? units_dat.flags[type] : 0;
            const uint32_t flag_sets[] = {own_flags, kTypeWorker, kTypeBuilding, kTypeSingleEntity,
                                          kTypeResourceContainer};
            for (const uint32_t flags : flag_sets) {
                if (classic) {
                    units_dat.flags[type] = flags;
                }
                u->unit_type = static_cast<uint16_t>(type);
                // An effect's or a power source's first word names an object by pointer in that arm alone.
                const bool object_arm = type == 1 || type == 16 || type == 99 || type == 100 || type == 104 ||
                                        type == kPowerSourceType;
                u->variant2.words[0] = object_arm ? 0 : second0;
                for (const bool links : {true, false}) {
                    for (const bool copy : {false, true}) {
                        set_unit_generation_copy(copy ? generations.data() : nullptr);
                        const SavedUnit      form = unit_refs_to_saved(u, links);
                        std::vector<uint8_t> packed(size, 0), straight(size + 4, 0xEE);
                        uint8_t* end = pack_saved_record(4, &form, packed.data(), saved_unit_types());
                        ASSERT_TRUE(write_record_extras(4, &form, 1, end, packed.data() + packed.size(),
                                                        saved_unit_types()));
                        write_unit_as_saved(u, links, straight.data());
                        // The same bytes with the type's part asked once, as a walk over many units does.
                        std::vector<uint8_t> with_form(size + 4, 0xEE);
                        write_unit_as_saved(u, links, with_form.data(), unit_type_saved_form(type));
                        set_unit_generation_copy(nullptr);
                        ASSERT_EQ(std::vector<uint8_t>(straight.begin(), straight.begin() + size), packed)
                            << "record " << i << " (type " << own_type << ") as type " << type << ", flags "
                            << flags << ", links " << links << ", generation copy " << copy;
                        ASSERT_EQ(straight[size], 0xEE) << "nothing written past the form";
                        ASSERT_EQ(with_form, straight) << "record " << i << " as type " << type << ", flags "
                                                       << flags << ", type's part asked once";
                        ++compared;
                    }
                }
                if (!classic) {
                    break;
                }
            }
            if (classic) {
                units_dat.flags[type] = own_flags;
            }
        }
        u->unit_type = own_type;
        std::memcpy(u->variant1.words, kept, 32);
        std::memcpy(u->variant2.words, kept + 4, 24);
        std::memcpy(u->variant3.words, kept + 7, 16);
        u->loaded_units[5] = loaded;
        u->order_id        = order;
    }
    EXPECT_GE(compared, 12 * (228 * 5 + 5) * 4);
}

// Each reference field of a unit's form is the named record's id when it names a record of the table's
// records 1 .. capacity, and none for null, for record 0, for a record past the capacity and for a unit
// record outside the table, with the generations read from the records and from a copy of them, with and
// without the list links.
TEST_F(UnitSave, AUnitsReferencesAreSavedAsIdsOfTheTablesRecordsAndAsNothingOutsideThem) {
    CUnit* u = put(kCarrier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(define_unit_layouts());
    const auto capacity = static_cast<uint32_t>(unit_table.capacity);
    ASSERT_GT(static_cast<uint32_t>(unit_table.room), capacity + 1)
        << "the scene's table has a record past it";
    const uint32_t       shift = static_cast<uint32_t>(unit_table.id_shift);
    std::vector<uint8_t> generations(capacity + 1);
    for (size_t i = 0; i < generations.size(); ++i) {
        generations[i] = static_cast<uint8_t>((i * 11 + 5) % 32);
    }
    // The records' own generations differ from the copy's, so that a number read from the wrong one shows.
    const uint8_t kept_generations[2] = {unit_table.records[1].generation,
                                         unit_table.records[capacity].generation};
    note_unit_written(&unit_table.records[1]);
    note_unit_written(&unit_table.records[capacity]);
    unit_table.records[1].generation        = 7;
    unit_table.records[capacity].generation = 30;
    CUnit outside{};
    outside.generation = 3;
    const struct {
        const char* what;
        CUnit*      named;
        uint32_t    index;  // the id's index, 0 for none
    } targets[] = {
        {"null", nullptr, 0},
        {"record 1", &unit_table.records[1], 1},
        {"the last record", &unit_table.records[capacity], capacity},
        {"record 0", &unit_table.records[0], 0},
        {"the record past the capacity", &unit_table.records[capacity + 1], 0},
        {"a record outside the table", &outside, 0},
    };
    const struct {
        size_t   record;
        uint32_t saved;
        bool     list_link;
    } fields[] = {
        {offsetof(CUnit, prev), 0, true},
        {offsetof(CUnit, next), 4, true},
        {offsetof(CUnit, move_target_unit), 20, false},
        {offsetof(CUnit, order_target_unit), 92, false},
        {offsetof(CUnit, player_prev), 104, false},
        {offsetof(CUnit, player_next), 108, false},
        {offsetof(CUnit, subunit), 112, false},
        {offsetof(CUnit, auto_target), 124, false},
        {offsetof(CUnit, connected_unit), 128, false},
        {offsetof(CUnit, current_build_unit), 236, false},
        {offsetof(CUnit, cloak_prev), 240, false},
        {offsetof(CUnit, cloak_next), 244, false},
        {offsetof(CUnit, dot_source_unit), 284, false},
    };
    auto* record = reinterpret_cast<uint8_t*>(u);
    for (const auto& field : fields) {
        void* kept;
        std::memcpy(&kept, record + field.record, sizeof kept);
        for (const auto& target : targets) {
            // The field's bytes alone, as a loaded or a memory-mapped record holds them.
            std::memcpy(record + field.record, &target.named, sizeof target.named);
            for (const bool copy : {false, true}) {
                for (const bool links : {true, false}) {
                    set_unit_generation_copy(copy ? generations.data() : nullptr);
                    std::vector<uint8_t> bytes(kUnitSavedSize + kUnitSavedExtras);
                    write_unit_as_saved(u, links, bytes.data());
                    set_unit_generation_copy(nullptr);
                    uint32_t expected = 0;
                    if (target.index != 0 && (links || !field.list_link)) {
                        const uint32_t generation =
                            copy ? generations[target.index] : unit_table.records[target.index].generation;
                        expected = target.index | (generation << shift);
                    }
                    EXPECT_EQ(plat::read_le32(bytes.data() + field.saved), expected)
                        << target.what << " at saved offset " << field.saved << ", generation copy " << copy
                        << ", links " << links;
                }
            }
        }
        std::memcpy(record + field.record, &kept, sizeof kept);
    }
    unit_table.records[1].generation        = kept_generations[0];
    unit_table.records[capacity].generation = kept_generations[1];
}

TEST_F(UnitSave, WideFieldsComeBackOnlyWithTheExtensionRecord) {
    CUnit* carrier = put(kCarrier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(carrier, nullptr);
    carrier->loaded_units[3]         = 0x00123456;  // an extended id past 16 bits
    carrier->secondary_order_id      = 0x1A3;
    const std::vector<uint8_t> bytes = unit_section();
    std::string                error;
    ASSERT_TRUE(load_unit_section(bytes, 3, &error)) << error;
    CUnit* back = unit_by_index(unit_index(carrier));
    EXPECT_EQ(back->loaded_units[3], 0x00123456u);
    EXPECT_EQ(back->secondary_order_id, 0x1A3);
    ASSERT_TRUE(load_unit_section(bytes, 3, &error, false)) << error;
    EXPECT_EQ(back->loaded_units[3], 0x3456u) << "the classic record keeps the low 16 bits";
    EXPECT_EQ(back->secondary_order_id, 0xA3);
}

// The contents of a saved section: the marks, the count, the record block and what follows.
struct Section {
    std::vector<uint8_t> marks;
    uint32_t             count = 0;
    std::vector<uint8_t> records;
    std::vector<uint8_t> rest;
};

Section split_section(const std::vector<uint8_t>& bytes, uint32_t record_size = kUnitSavedSize) {
    Section            s;
    test_support::File f = file_with(bytes);
    s.marks.resize(static_cast<size_t>(unit_table.capacity));
    EXPECT_EQ(read_compressed_block(s.marks.data(), s.marks.size(), f.get()), 1);
    EXPECT_EQ(std::fread(&s.count, 4, 1, f.get()), 1u);
    s.records.resize(static_cast<size_t>(s.count) * (4 + record_size));
    EXPECT_EQ(read_compressed_block(s.records.data(), s.records.size(), f.get()), 1);
    const long at = std::ftell(f.get());
    s.rest.assign(bytes.begin() + at, bytes.end());
    return s;
}

std::vector<uint8_t> join_section(const Section& s) {
    test_support::File f(std::tmpfile());
    write_compressed_block(s.marks.data(), s.marks.size(), f.get());
    std::fwrite(&s.count, 4, 1, f.get());
    if (!s.records.empty()) {
        write_compressed_block(s.records.data(), s.records.size(), f.get());
    }
    std::fwrite(s.rest.data(), 1, s.rest.size(), f.get());
    return file_bytes(f.get());
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

TEST_F(UnitSave, DamagedOrCraftedSectionsAreRefusedAndLeaveAnEmptyTable) {
    build_scene();
    const std::vector<uint8_t> good = unit_section();
    const Section              base = split_section(good);
    ASSERT_GE(base.count, 3u);
    const size_t entry = 4 + kUnitSavedSize;

    struct Case {
        const char* what;
        void (*spoil)(Section& s, size_t entry);
        const char* reason;  // words the refusal gives
    };
    const Case cases[] = {
        {"a slot past the table", [](Section& s, size_t) { put32(s.records, 0, 0x7FFFFFFF); },
         "past the table"},
        {"slots out of order",
         [](Section& s, size_t e) {
             std::vector<uint8_t> first(s.records.begin(), s.records.begin() + static_cast<long>(e));
             std::copy(s.records.begin() + static_cast<long>(e), s.records.begin() + static_cast<long>(2 * e),
                       s.records.begin());
             std::copy(first.begin(), first.end(), s.records.begin() + static_cast<long>(e));
         },
         "out of order"},
        {"a count that is not the marks'", [](Section& s, size_t) { s.marks[s.marks.size() - 1] ^= 1; },
         "marked"},
        {"a unit link past the table", [](Section& s, size_t) { put32(s.records, 4 + 92, 0x7FF0); },
         "order target"},
        {"a type that is no unit type",
         [](Section& s, size_t) {
             s.records[4 + 100] = 240;
             s.records[4 + 101] = 0;
         },
         "type"},
        {"a list that loops", [](Section& s, size_t) { put32(s.records, 4 + 4, s.records[0] + 1u); }, "list"},
        {"a sprite number past the sprites", [](Section& s, size_t) { put32(s.records, 4 + 12, 0x7FFFF); },
         "sprite"},
        {"an order entry past the pool", [](Section& s, size_t) { put32(s.records, 4 + 116, 0x7FFFFF); },
         "order entry"},
        {"a computer-player link of no kind",
         [](Section& s, size_t) { put32(s.records, 4 + 308, (7u << 16) | 1u); }, "computer-player record"},
        {"a computer-player link of kind 0", [](Section& s, size_t) { put32(s.records, 4 + 308, 1u); },
         "computer-player record"},
        {"a computer-player link past its pool",
         [](Section& s, size_t) { put32(s.records, 4 + 308, (2u << 16) | 0xFFFFu); },
         "computer-player record"},
        {"a computer-player link to record 0",
         [](Section& s, size_t) { put32(s.records, 4 + 308, 3u << 16); }, "computer-player record"},
    };
    for (const Case& c : cases) {
        Section s = base;
        c.spoil(s, entry);
        std::string error;
        EXPECT_FALSE(load_unit_section(join_section(s), 3, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(count_units_in_use(), 0) << c.what;
        EXPECT_EQ(first_visible_unit(), nullptr) << c.what;
        EXPECT_EQ(first_player_unit(0), nullptr) << c.what;
    }

    std::vector<uint8_t> damaged = good;
    damaged[damaged.size() / 3] ^= 0x5A;
    std::string error;
    EXPECT_FALSE(load_unit_section(damaged, 3, &error));
    EXPECT_FALSE(error.empty());
    for (size_t cut : {size_t{0}, size_t{3}, good.size() / 2, good.size() - 5}) {
        EXPECT_FALSE(load_unit_section(
            std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), 3, &error))
            << "cut at " << cut;
        EXPECT_EQ(count_units_in_use(), 0);
    }
    ASSERT_TRUE(load_unit_section(good, 3, &error)) << error << ": the good section still loads afterwards";
    EXPECT_EQ(unit_section(), good);
}

// A unit a computer player managed names its record by kind and number; the unit table loads it and leaves
// the link to the computer players' chunk that follows, which gives every managed unit its link back.
TEST_F(UnitSave, AComputerPlayersLinkOfEveryKindLoads) {
    build_scene();
    const std::vector<uint8_t> good = unit_section();
    const Section              base = split_section(good);
    ASSERT_GE(base.count, 1u);
    const auto in_use = count_units_in_use();
    for (uint32_t kind = 1; kind <= 4; ++kind) {
        for (uint32_t number : {1u, 1000u}) {
            Section s = base;
            put32(s.records, 4 + 308, (kind << 16) | number);
            std::string error;
            ASSERT_TRUE(load_unit_section(join_section(s), 3, &error))
                << kind << ", " << number << ": " << error;
            EXPECT_EQ(count_units_in_use(), in_use) << kind << ", " << number;
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                EXPECT_EQ(u->ai, nullptr) << "no link into a pool the computer players' chunk replaces";
            }
        }
    }
    std::string error;
    ASSERT_TRUE(load_unit_section(good, 3, &error)) << error;
    EXPECT_EQ(unit_section(), good);
}

// The free records' part of the extension record: the free list's numbers, every record's generation, and
// the free records kept whole (slot, classic record, extras); then the power list's two words end the
// section.
struct FreePart {
    std::vector<uint8_t>  head;  // the section before it
    std::vector<uint32_t> order;
    std::vector<uint8_t>  generations;
    uint32_t              kept_count = 0;
    std::vector<uint8_t>  kept;
    uint32_t              power[2] = {};  // the list's head and its dirty word
};

constexpr size_t kKeptEntry = 4 + kUnitSavedSize;  // and the extras of layout 4

FreePart split_free_part(const std::vector<uint8_t>& bytes) {
    FreePart             p;
    test_support::File   f = file_with(bytes);
    std::vector<uint8_t> marks(static_cast<size_t>(unit_table.capacity));
    EXPECT_EQ(read_compressed_block(marks.data(), marks.size(), f.get()), 1);
    uint32_t count = 0;
    EXPECT_EQ(std::fread(&count, 4, 1, f.get()), 1u);
    std::vector<uint8_t> records(static_cast<size_t>(count) * (4 + kUnitSavedSize));
    EXPECT_TRUE(count == 0 || read_compressed_block(records.data(), records.size(), f.get()) == 1);
    const int heads = 1 + 8 + 12;
    EXPECT_EQ(std::fseek(f.get(), 4 * heads, SEEK_CUR), 0);
    uint32_t extras_count = 0;
    EXPECT_EQ(std::fread(&extras_count, 4, 1, f.get()), 1u);
    const size_t         per_record = record_extras_size(4);
    std::vector<uint8_t> extras(per_record * extras_count);
    EXPECT_TRUE(extras.empty() || read_compressed_block(extras.data(), extras.size(), f.get()) == 1);
    p.head.assign(bytes.begin(), bytes.begin() + std::ftell(f.get()));
    EXPECT_TRUE(read_index_list(f.get(), static_cast<size_t>(unit_table.capacity), p.order, true));
    p.generations.resize(static_cast<size_t>(unit_table.capacity));
    EXPECT_EQ(read_compressed_block(p.generations.data(), p.generations.size(), f.get()), 1);
    EXPECT_EQ(std::fread(&p.kept_count, 4, 1, f.get()), 1u);
    p.kept.resize(p.kept_count * (kKeptEntry + per_record));
    EXPECT_TRUE(p.kept.empty() || read_compressed_block(p.kept.data(), p.kept.size(), f.get()) == 1);
    EXPECT_EQ(std::fread(p.power, 4, 2, f.get()), 2u);
    EXPECT_EQ(std::ftell(f.get()), static_cast<long>(bytes.size())) << "the power list ends the section";
    return p;
}

std::vector<uint8_t> join_free_part(const FreePart& p) {
    test_support::File f(std::tmpfile());
    std::fwrite(p.head.data(), 1, p.head.size(), f.get());
    EXPECT_TRUE(write_index_list(f.get(), p.order, true));
    EXPECT_NE(write_compressed_block(p.generations.data(), p.generations.size(), f.get()), 0u);
    std::fwrite(&p.kept_count, 4, 1, f.get());
    if (!p.kept.empty()) {
        EXPECT_NE(write_compressed_block(p.kept.data(), p.kept.size(), f.get()), 0u);
    }
    std::fwrite(p.power, 4, 2, f.get());
    return file_bytes(f.get());
}

std::vector<uint32_t> free_order() {
    std::vector<uint32_t> order;
    for (const CUnit* u = unit_table.free_list.head; u != nullptr; u = u->next) {
        order.push_back(unit_index(u));
    }
    return order;
}

// Units that died leave their records in the free list in the order they died, each with its generation
// advanced: a loaded game hands the same records, with the same ids, to its next units as the game that
// was saved, and a free list that is not the table's free records is refused.
TEST_F(UnitSave, FreedRecordsComeBackInTheirListOrderWithTheirGenerations) {
    std::vector<CUnit*> soldiers;
    for (int i = 0; i < 5; ++i) {
        soldiers.push_back(put(kSoldier, (20 + 2 * i) * 32, 20 * 32, 0));
        ASSERT_NE(soldiers.back(), nullptr);
    }
    for (int i : {3, 0, 2}) {
        kill_unit(soldiers[static_cast<size_t>(i)]);
    }
    for (int n = 0; n < 600 && unit_table.units_in_use > 2; ++n) {
        run_frames(1);
    }
    ASSERT_EQ(unit_table.units_in_use, 2) << "the killed soldiers' records are free again";
    const std::vector<uint32_t> order_at_save = free_order();
    auto                        next_units    = [] {
        std::vector<UnitId> ids;
        for (int i = 0; i < 4; ++i) {
            ids.push_back(unit_to_id(put(kSoldier, 40 * 32, (20 + 2 * i) * 32, 1)));
        }
        return ids;
    };
    const World                saved       = save_world();
    const std::vector<uint8_t> section     = unit_section();
    const std::vector<UnitId>  never_saved = next_units();

    load_world(saved);
    EXPECT_EQ(free_order(), order_at_save);
    EXPECT_EQ(next_units(), never_saved) << "the next units take the same records with the same ids";

    const FreePart base = split_free_part(section);
    EXPECT_EQ(base.order, order_at_save);
    EXPECT_EQ(join_free_part(base), section);
    const uint32_t in_use = unit_index(soldiers[1]);
    struct Case {
        const char* what;
        void (*spoil)(FreePart& p, uint32_t in_use);
    };
    const Case cases[] = {
        {"a record in use", [](FreePart& p, uint32_t in_use) { p.order[4] = in_use; }},
        {"a record named twice", [](FreePart& p, uint32_t) { p.order[4] = p.order[2]; }},
        {"a record past the table",
         [](FreePart& p, uint32_t) { p.order[4] = static_cast<uint32_t>(unit_table.capacity) + 1; }},
        {"one record short", [](FreePart& p, uint32_t) { p.order.pop_back(); }},
    };
    for (const Case& c : cases) {
        FreePart p = base;
        c.spoil(p, in_use);
        std::string error;
        EXPECT_FALSE(load_unit_section(join_free_part(p), 3, &error)) << c.what;
        EXPECT_NE(error.find("free list"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(count_units_in_use(), 0) << c.what;
    }
}

// A record whose unit died keeps that unit's fields, and the next unit in it takes over those its set-up
// leaves alone (weapon cooldowns, the order timer, its speed): a loaded game gives that unit the same ones
// and goes on alike. Kept records that are no free ones, or damaged, are refused.
TEST_F(UnitSave, ARecordFreedByADeathGivesItsNextUnitWhatTheUnsavedGameGives) {
    std::vector<CUnit*> soldiers;
    for (int i = 0; i < 3; ++i) {
        soldiers.push_back(put(kSoldier, (20 + 2 * i) * 32, 20 * 32, 0));
        ASSERT_NE(soldiers.back(), nullptr);
    }
    CUnit* walker = soldiers[1];
    order_unit_at_point(walker, kOrderMove, 40 * 32, 34 * 32);
    run_frames(10);
    walker->ground_cooldown = 7;
    walker->air_cooldown    = 9;
    walker->order_timer     = 5;
    const uint32_t freed    = unit_index(walker);
    kill_unit(walker);
    for (int n = 0; n < 600 && unit_table.units_in_use > 2; ++n) {
        run_frames(1);
    }
    ASSERT_EQ(unit_table.units_in_use, 2) << "the walker's record is free again";
    auto next_units = [freed] {
        bool took = false;
        for (int i = 0; i < 3; ++i) {
            took = unit_index(put(kSoldier, 40 * 32, (20 + 2 * i) * 32, 1)) == freed || took;
        }
        EXPECT_TRUE(took) << "a new unit took the freed record";
        return std::make_pair(unit_section(), run_frames(20));
    };
    const World                saved       = save_world();
    const std::vector<uint8_t> section     = unit_section();
    const auto                 never_saved = next_units();
    load_world(saved);
    const auto loaded = next_units();
    EXPECT_EQ(loaded.first == never_saved.first, true) << "the new units are the unsaved game's";
    EXPECT_EQ(loaded.second, never_saved.second) << "and the game goes on alike";

    const FreePart base = split_free_part(section);
    ASSERT_EQ(base.kept_count, 1u) << "only the walker's record holds anything";
    EXPECT_EQ(base.kept[0] | (base.kept[1] << 8), static_cast<int>(freed));
    struct Case {
        const char* what;
        void (*spoil)(FreePart& p, uint32_t in_use);
        const char* reason;
    };
    const Case cases[] = {
        {"a kept record in use",
         [](FreePart& p, uint32_t in_use) {
             p.kept[0] = static_cast<uint8_t>(in_use);
             p.kept[1] = static_cast<uint8_t>(in_use >> 8);
         },
         "not free"},
        {"a kept record past the table", [](FreePart& p, uint32_t) { p.kept[2] = 0x7F; }, "not free"},
        {"a kept record of no unit type",
         [](FreePart& p, uint32_t) {
             p.kept[4 + 100] = 240;
             p.kept[4 + 101] = 0;
         },
         "type"},
        {"more kept records than free ones", [](FreePart& p, uint32_t) { p.kept_count = 0x7FFFFFFF; },
         "too large"},
        {"a kept block cut short", [](FreePart& p, uint32_t) { p.kept.pop_back(); }, "short or damaged"},
    };
    for (const Case& c : cases) {
        FreePart p = base;
        c.spoil(p, unit_index(soldiers[0]));
        std::string error;
        EXPECT_FALSE(load_unit_section(join_free_part(p), 3, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(count_units_in_use(), 0) << c.what;
    }
}

// The order records' section alone, as bytes.
std::vector<uint8_t> order_section() {
    test_support::File f(std::tmpfile());
    std::string        error;
    EXPECT_TRUE(save_orders(f.get(), &error)) << error;
    return file_bytes(f.get());
}

// A free order record keeps the unit its last order named, saved as that unit's id with its generation.
// Whether that unit is alive, dead with its record free, or gone with a newer unit in its record, a loaded
// game names it by the same id, so the order records save again byte for byte (a load that lost the
// generations wrote other ids for the dead ones) and a record handed out again goes on alike.
TEST_F(UnitSave, FreeOrderRecordsKeepTheIdsOfLiveDeadAndReplacedUnitsThroughALoad) {
    std::vector<CUnit*> soldiers;
    for (int i = 0; i < 3; ++i) {
        soldiers.push_back(put(kSoldier, (20 + 2 * i) * 32, 20 * 32, 0));
        ASSERT_NE(soldiers.back(), nullptr);
    }
    const uint32_t replaced = unit_index(soldiers[2]);
    // One after the other, so that the third soldier's record is the last one freed.
    for (int killed = 1; killed <= 2; ++killed) {
        kill_unit(soldiers[static_cast<size_t>(killed)]);
        for (int n = 0; n < 600 && unit_table.units_in_use > 3 - killed; ++n) {
            run_frames(1);
        }
        ASSERT_EQ(unit_table.units_in_use, 3 - killed) << "the killed soldier's record is free again";
    }
    const UnitId before_retaken = unit_to_id(soldiers[2]);
    // New soldiers until one takes the third soldier's record, one generation on.
    CUnit* newer = nullptr;
    for (int i = 0; i < 8 && (newer == nullptr || unit_index(newer) != replaced); ++i) {
        newer = put(kSoldier, (30 + 2 * i) * 32, 30 * 32, 1);
        ASSERT_NE(newer, nullptr);
    }
    ASSERT_EQ(unit_index(newer), replaced);
    ASSERT_NE(unit_to_id(newer), before_retaken);

    // Each order names one soldier's record and goes back to the pool, as a finished order does.
    struct Named {
        const char* what;
        CUnit*      unit;
        COrder*     record = nullptr;
        UnitId      id     = 0;
    };
    Named named[] = {{"a live unit", soldiers[0]},
                     {"a unit that died", soldiers[1]},
                     {"a unit whose record a newer unit holds", soldiers[2]}};
    for (Named& n : named) {
        n.record = alloc_order(kOrderMove, kNoUnitType, {n.unit->position_x, n.unit->position_y, n.unit});
        ASSERT_NE(n.record, nullptr) << n.what;
        n.id = unit_to_id(n.unit);
        ASSERT_NE(unit_id_generation(n.id, static_cast<uint32_t>(unit_table.id_shift)), 0) << n.what;
    }
    for (Named& n : named) {
        free_order(n.record);
    }
    const std::vector<uint8_t> orders = order_section();
    const World                saved  = save_world();
    // The pool hands a free record out again and the game goes on.
    auto reuse = [] {
        const uint32_t again = order_index(alloc_order(kOrderMove, kNoUnitType, {40 * 32, 34 * 32, nullptr}));
        EXPECT_NE(again, 0u);
        return std::make_pair(again, run_frames(20));
    };
    const auto never_saved = reuse();

    load_world(saved);
    for (const Named& n : named) {
        const COrder* record = order_by_index(order_index(n.record));
        ASSERT_NE(record, nullptr) << n.what;
        EXPECT_EQ(unit_to_id(record->target_unit), n.id) << n.what;
    }
    EXPECT_EQ(order_section(), orders) << "the order records save again alike";
    EXPECT_EQ(save_world().tables == saved.tables, true) << "and so does every table";
    EXPECT_EQ(reuse() == never_saved, true) << "the loaded game goes on alike";
}

TEST_F(UnitSave, OldRecordsWidenAndTheirBuildingsLoseTheOldNoResearchNumbers) {
    CUnit* barracks = put(kBarracks, 20 * 32, 20 * 32, 0);
    CUnit* soldier  = put(kSoldier, 30 * 32, 20 * 32, 0);
    ASSERT_TRUE(barracks != nullptr && soldier != nullptr);
    soldier->lock_timer   = 77;   // before the cut
    soldier->stun_timer   = 5;    // inside the cut: versions 1 and 2 have no such byte
    soldier->air_strength = 321;  // after it
    Section s             = split_section(unit_section());
    ASSERT_EQ(s.count, 2u);
    Section old = s;
    old.records.clear();
    for (uint32_t n = 0; n < s.count; ++n) {
        const uint8_t*       e = s.records.data() + n * (4 + kUnitSavedSize);
        std::vector<uint8_t> r(e, e + 4 + kUnitSavedSize);
        if (static_cast<uint32_t>(r[0] | r[1] << 8) + 1 == unit_index(barracks)) {
            r[4 + 200] = 24;
            r[4 + 201] = 46;
        }
        r.erase(r.begin() + 4 + 292, r.begin() + 4 + 308);
        old.records.insert(old.records.end(), r.begin(), r.end());
    }
    std::string error;
    ASSERT_TRUE(load_unit_section(join_section(old), 2, &error, false)) << error;
    EXPECT_EQ(barracks->variant1.building.tech_in_research, 44);
    EXPECT_EQ(barracks->variant1.building.upgrade_in_research, 61);
    EXPECT_EQ(soldier->lock_timer, 77);
    EXPECT_EQ(soldier->stun_timer, 0);
    EXPECT_EQ(soldier->air_strength, 321);
}

TEST_F(UnitSave, TheStateHashSeesWholePointsRoundedUpAndEveryHashedValue) {
    CUnit* u = put(kSoldier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(u, nullptr);
    u->hit_points       = 10 * 256;
    const uint32_t base = unit_state_hash(u);
    struct Case {
        const char* what;
        void (*change)(CUnit* u);
        bool differs;
    };
    const Case cases[] = {
        {"a quarter point less", [](CUnit* u) { u->hit_points -= 64; }, false},
        {"one 256th more", [](CUnit* u) { u->hit_points += 1; }, true},
        {"shields", [](CUnit* u) { u->shields += 1; }, true},
        {"energy", [](CUnit* u) { u->energy += 1; }, true},
        {"the sprite's x", [](CUnit* u) { u->sprite->x += 1; }, true},
        {"the sprite's y", [](CUnit* u) { u->sprite->y += 1; }, true},
        {"the type", [](CUnit* u) { u->unit_type = kWorker; }, true},
        {"an order", [](CUnit* u) { u->order_timer += 3; }, false},
    };
    for (const Case& c : cases) {
        CUnit   copy   = *u;
        CSprite sprite = *u->sprite;
        c.change(u);
        EXPECT_EQ(unit_state_hash(u) != base, c.differs) << c.what;
        *u->sprite = sprite;
        *u         = copy;
    }
    // The list hash folds in list order: swapping two units' values changes it.
    CUnit* v = put(kWorker, 24 * 32, 20 * 32, 0);
    ASSERT_NE(v, nullptr);
    const uint32_t before = units_state_hash();
    std::swap(u->shields, v->shields);
    v->shields += 5;
    EXPECT_NE(units_state_hash(), before);
}

// The units' layouts are defined again before each use; once they stand, asking again compares nothing, but
// a layout another owner redefined in the meantime is put back as the units save it.
TEST(UnitLayouts, DefinedAgainTheyStandAsTheUnitsSaveThemWhateverWasDefinedInBetween) {
    ASSERT_TRUE(define_unit_layouts());
    uint32_t                      memory = 0;
    const std::vector<SavedField> unit   = saved_layout_fields(4, &memory);
    ASSERT_FALSE(unit.empty());
    const uint64_t changes = saved_layouts_changes();
    ASSERT_TRUE(define_unit_layouts());
    EXPECT_EQ(saved_layouts_changes(), changes) << "a layout standing as it is was changed";
    const SavedField other{0, 0, 4, kSavedRaw, 0};
    ASSERT_TRUE(define_saved_layout(4, 8, &other, 1));
    EXPECT_NE(saved_layouts_changes(), changes);
    ASSERT_TRUE(define_unit_layouts());
    uint32_t                      memory_again = 0;
    const std::vector<SavedField> again        = saved_layout_fields(4, &memory_again);
    EXPECT_EQ(memory_again, memory);
    ASSERT_EQ(again.size(), unit.size());
    for (size_t i = 0; i < unit.size(); ++i) {
        const SavedField& a = again[i];
        const SavedField& b = unit[i];
        EXPECT_TRUE(a.saved_offset == b.saved_offset && a.memory_offset == b.memory_offset &&
                    a.count == b.count && a.kind == b.kind && a.nested == b.nested)
            << "field " << i;
    }
}

}  // namespace
