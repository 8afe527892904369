#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/map/mapload.h"
#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/path_test_map.h"
#include "tests/support/production_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// A field's box is 2 x 1 tiles: its position for the tile (tx, ty) at its left.
int32_t field_x(int tx) {
    return tx * 32 + 32;
}
int32_t field_y(int ty) {
    return ty * 32 + 16;
}

class ResourceAreas : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_starts_, start_locations, sizeof saved_starts_);
        std::memset(start_locations, 0, sizeof start_locations);
        start(0);
    }
    void TearDown() override {
        std::memcpy(start_locations, saved_starts_, sizeof saved_starts_);
        std::memset(&resource_areas, 0, sizeof resource_areas);
        *player_minerals_entry(player_minerals, 0) = 0;
        *player_gas_entry(player_gas, 0)           = 0;
    }
    void start(uint16_t side) {
        scene_.start(1700, 1, side);
        make_types();
    }
    CUnit* field(int tx, int ty, uint16_t amount = 1500) {
        CUnit* u = put(kMinerals, field_x(tx), field_y(ty), kNeutralPlayer);
        EXPECT_NE(u, nullptr) << tx << "," << ty;
        if (u != nullptr) {
            u->variant2.resource.resource_amount = amount;
        }
        return u;
    }
    CUnit* geyser(int tx, int ty, uint16_t amount = 5000) {
        CUnit* u = put(kGeyser, tx * 32 + 64, ty * 32 + 32, kNeutralPlayer);
        EXPECT_NE(u, nullptr) << tx << "," << ty;
        if (u != nullptr) {
            u->variant2.resource.resource_amount = amount;
        }
        return u;
    }
    static void set_start(int player, int32_t x, int32_t y) {
        start_locations[player] = MapPoint16{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    }

    MapPoint16 saved_starts_[8];
    Scene      scene_;
    SlotTypes  slots_;
};

// Eight starts with their fields and geysers around them: one area each, counting exactly what lies near it;
// the slot types decide which start areas are occupied.
TEST_F(ResourceAreas, EightStartsGiveExactlyEightAreas) {
    start(128);
    for (int p = 0; p < 8; ++p) {
        const int cx = 12 + (p % 4) * 30;
        const int cy = 20 + (p / 4) * 60;
        set_start(p, cx * 32, cy * 32);
        slots_.set(p, p < 2 ? 1 : (p < 4 ? 2 : 6));
        for (int k = 0; k < 3; ++k) {
            field(cx - 4, cy - 3 + 2 * k, static_cast<uint16_t>(1000 + p));
        }
        geyser(cx + 2, cy + 4);
    }
    ai_areas_init();
    ASSERT_EQ(ai_area_count(), 8);
    for (int p = 0; p < 8; ++p) {
        const int area = p + 1;
        SCOPED_TRACE(area);
        EXPECT_EQ(area_x(area), start_locations[p].x);
        EXPECT_EQ(area_y(area), start_locations[p].y);
        EXPECT_EQ(area_mineral_fields(area), 3);
        EXPECT_EQ(area_geysers(area), 1);
        EXPECT_EQ(area_minerals(area), 3u * (1000 + p));
        EXPECT_EQ(area_gas(area), 5000u);
        EXPECT_EQ(area_flags(area) & kAreaOccupied, p < 4 ? kAreaOccupied : 0);
        EXPECT_EQ(resource_areas.areas[area].start_location, 1);
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        ASSERT_NE(u->variant2.resource.area, 0);
        CUnit* geysers[3];
        ASSERT_EQ(area_geyser_units(u->variant2.resource.area, geysers), 1);
    }
    EXPECT_EQ(resource_areas.areas[0].x, 0);
    EXPECT_EQ(resource_areas.areas[9].mineral_fields, 0);
}

// Slots without a start make no area and leave no entry at (0, 0); fields far from every start cluster into
// areas of their own, and a field behind a wall (close in a line, far on foot) never joins the start.
TEST_F(ResourceAreas, FieldsAwayFromStartsClusterIntoNewAreas) {
    scene_.block_tiles(20, 0, 20, 40);  // a wall from the top with a way round its foot
    set_start(2, 10 * 32, 10 * 32);
    field(6, 8);
    field(6, 10);
    // Two fields just across the wall: 12 tiles away in a line, over 40 on foot.
    CUnit* behind_a = field(22, 8);
    CUnit* behind_b = field(22, 10);
    // A far cluster of three fields and a geyser.
    CUnit* far[4] = {field(40, 50), field(40, 52), field(44, 52), geyser(44, 48)};
    ai_areas_init();
    ASSERT_EQ(ai_area_count(), 3);
    EXPECT_EQ(area_x(1), 10 * 32);
    EXPECT_EQ(area_mineral_fields(1), 2);
    for (int area = 1; area <= ai_area_count(); ++area) {
        EXPECT_FALSE(area_x(area) == 0 && area_y(area) == 0) << area;
    }
    EXPECT_NE(behind_a->variant2.resource.area, 1);
    EXPECT_EQ(behind_a->variant2.resource.area, behind_b->variant2.resource.area);
    const int far_area = far[0]->variant2.resource.area;
    for (CUnit* u : far) {
        EXPECT_EQ(u->variant2.resource.area, far_area);
    }
    EXPECT_EQ(area_mineral_fields(far_area), 3);
    EXPECT_EQ(area_geysers(far_area), 1);
    const CUnit* first = area_mineral_unit(far_area);
    EXPECT_TRUE(first == far[0] || first == far[1] || first == far[2]);
    EXPECT_EQ(find_area_for_resource(far[1]), far_area);
}

// A map with more fields than the table has room for: clusters go on to area 249 and stop there, each far
// cluster in an area of its own, and the clustering stays fast enough for a game's set-up.
TEST_F(ResourceAreas, ManyFieldsStopAtTheTableSize) {
    start(512);
    int made = 0;
    for (int ty = 4; ty < 500 && made < 300; ty += 24) {
        for (int tx = 4; tx < 500 && made < 300; tx += 24) {
            field(tx, ty);
            ++made;
        }
    }
    ai_areas_init();
    EXPECT_EQ(ai_area_count(), kResourceAreaMax);
    int assigned = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        const int area = u->variant2.resource.area;
        if (area != 0) {
            ++assigned;
            EXPECT_EQ(area_mineral_fields(area), 1);
            EXPECT_EQ(area_x(area), u->position_x);
        }
    }
    EXPECT_EQ(assigned, kResourceAreaMax);
}

// The refresh runs at once, then every 451st call: it recounts the live totals and marks occupied the area a
// building stands by, but a resource field never occupies its own area.
TEST_F(ResourceAreas, RefreshRecountsAndMarksOccupied) {
    set_start(0, 10 * 32, 10 * 32);
    set_start(1, 50 * 32, 50 * 32);
    CUnit* a = field(6, 8, 800);
    field(46, 48, 900);
    ai_areas_init();
    ASSERT_EQ(ai_area_count(), 2);
    a->variant2.resource.resource_amount = 300;
    ASSERT_NE(put(kHall, 52 * 32 + 48, 44 * 32 + 48, 3), nullptr);
    ai_areas_refresh();
    EXPECT_EQ(area_minerals(1), 300u);
    EXPECT_EQ(area_flags(1) & kAreaOccupied, 0);
    EXPECT_EQ(area_flags(2) & kAreaOccupied, kAreaOccupied);
    a->variant2.resource.resource_amount = 200;
    for (int i = 0; i < 450; ++i) {
        ai_areas_refresh();
    }
    EXPECT_EQ(area_minerals(1), 300u);
    ai_areas_refresh();
    EXPECT_EQ(area_minerals(1), 200u);
}

// The expansion chosen is free and becomes claimed; the preference row follows the mode and the player's
// resources; occupied and claimed areas are never chosen, and once none is free the answer is 0.
TEST_F(ResourceAreas, ExpansionIsNeverOccupiedOrClaimed) {
    set_start(0, 4 * 32, 4 * 32);
    slots_.set(0, 1);
    field(2, 2);
    // Area near: minerals only (category 2 at more than 2,000). Area far: minerals and rich gas (category 0).
    set_start(1, 30 * 32, 4 * 32);
    field(28, 2, 1500);
    field(28, 4, 1500);
    set_start(2, 56 * 32, 56 * 32);
    field(52, 54, 1500);
    field(52, 56, 1500);
    geyser(58, 50, 5000);
    // Area occupied by a playing slot, nearest of all: never chosen.
    set_start(3, 4 * 32, 28 * 32);
    slots_.set(3, 2);
    field(4, 31);
    ai_areas_init();
    ASSERT_EQ(ai_area_count(), 4);
    ASSERT_EQ(area_flags(4) & kAreaOccupied, kAreaOccupied);

    struct Case {
        const char* what;
        int         mode;
        int32_t     minerals;
        int32_t     gas;
        int         chosen;
    };
    const Case cases[] = {
        {"mode 1: the nearest free area first", 1, 0, 0, 2},
        {"minerals well above gas: rich areas with gas first", 0, 3000, 0, 3},
        {"balanced: rich areas with gas first too", 0, 100, 100, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resource_areas.areas[2].flags              = 0;
        resource_areas.areas[3].flags              = 0;
        *player_minerals_entry(player_minerals, 0) = c.minerals;
        *player_gas_entry(player_gas, 0)           = c.gas;
        EXPECT_EQ(ai_choose_expansion(0, 1, c.mode), c.chosen);
        EXPECT_EQ(area_flags(c.chosen), kAreaClaimed);
    }
    // Choosing on and on: each answer is a different free area, claimed, until none is left.
    resource_areas.areas[2].flags = 0;
    resource_areas.areas[3].flags = 0;
    std::vector<int> chosen;
    for (int i = 0; i < 4; ++i) {
        const int area = ai_choose_expansion(0, 1, 1);
        if (area == 0) {
            break;
        }
        EXPECT_NE(area, 4);
        EXPECT_EQ(claim_area(area), 0);  // already claimed
        chosen.push_back(area);
    }
    EXPECT_EQ(chosen, (std::vector<int>{2, 3}));
    EXPECT_EQ(ai_choose_expansion(0, 1, 1), 0);
    unclaim_area(3);
    AreaIterator it;
    int          free_area = 0;
    ASSERT_TRUE(first_free_area(&it, &free_area));
    EXPECT_EQ(free_area, 3);
    EXPECT_FALSE(next_free_area(&it, &free_area));
    EXPECT_EQ(claim_area(0), 0);
    EXPECT_EQ(claim_area(ai_area_count() + 1), 0);
}

// Geysers come nearest first, the town spot stands off the farthest container towards the centre, and the
// worker need follows the minerals left against the mineral fields.
TEST_F(ResourceAreas, AreaQueriesAndWorkerNeed) {
    set_start(0, 20 * 32, 20 * 32);
    field(14, 20, 1500);
    CUnit* g_far  = geyser(28, 24);
    CUnit* g_near = geyser(14, 14);
    ai_areas_init();
    ASSERT_EQ(ai_area_count(), 1);
    CUnit* g[3];
    ASSERT_EQ(area_geyser_units(1, g), 2);
    EXPECT_EQ(g[0], g_near);
    EXPECT_EQ(g[1], g_far);
    EXPECT_EQ(g[2], nullptr);

    int32_t x = 0;
    int32_t y = 0;
    area_town_position(1, &x, &y);
    // The farthest container is the far geyser; the spot lies 192 pixels from it towards the centre.
    const int32_t to_spot   = point_distance(x, y, g_far->position_x, g_far->position_y);
    const int32_t to_centre = point_distance(area_x(1), area_y(1), g_far->position_x, g_far->position_y);
    EXPECT_LT(to_spot, to_centre);
    EXPECT_NEAR(to_spot, 192, 16);
    EXPECT_LT(point_distance(x, y, area_x(1), area_y(1)), to_centre);
    area_town_position(200, &x, &y);
    EXPECT_EQ(x, 0);

    // m = minerals / 500 against f = 1 field and the towns' fields w (0 while no town holds the area).
    struct Need {
        uint32_t minerals;
        uint8_t  fields;
        int      need;
    };
    const Need needs[] = {{0, 1, 0}, {499, 1, 0}, {1500, 1, 2}, {1500, 2, 3}, {5000, 2, 4}, {5000, 8, 10}};
    for (const Need& n : needs) {
        resource_areas.areas[1].minerals       = n.minerals;
        resource_areas.areas[1].mineral_fields = n.fields;
        EXPECT_EQ(area_worker_need(1, 0), n.need) << n.minerals << " " << int(n.fields);
        EXPECT_EQ(area_worker_need_total(1, 0), n.need + 6);
    }
    EXPECT_EQ(area_worker_need(0, 0), 0);
    EXPECT_EQ(area_mineral_fields(250), 0);
}

// The nearest enemy base area: depots of allies are passed over, and of two enemies' bases the nearer one
// wins; the answer is the region where the route's danger starts (with no danger known, the base's own), and
// with no enemy base at all the answer is no region.
TEST_F(ResourceAreas, NearestEnemyAreaPassesAlliesAndTakesTheNearer) {
    set_start(0, 4 * 32, 4 * 32);
    set_start(1, 30 * 32, 6 * 32);
    set_start(2, 56 * 32, 56 * 32);
    ai_areas_init();
    ASSERT_EQ(ai_area_count(), 3);
    uint8_t saved[3];
    for (int p = 1; p <= 3; ++p) {
        saved[p - 1] = *player_alliance_entry(0, p);
    }
    *player_alliance_entry(0, 1) = 0;
    *player_alliance_entry(0, 2) = 1;
    *player_alliance_entry(0, 3) = 0;
    const uint16_t home          = region_at(area_x(1), area_y(1));
    const uint16_t far_base      = region_at(area_x(3), area_y(3));
    const uint16_t near_base     = region_at(area_x(2), area_y(2));
    uint16_t       staging       = 0;
    EXPECT_EQ(ai_nearest_enemy_area(0, home, &staging), kAiRegionNone);
    ASSERT_NE(put(kHall, 56 * 32 + 48, 52 * 32 + 48, 1), nullptr);
    ASSERT_NE(put(kHall, 30 * 32 + 48, 9 * 32 + 48, 2), nullptr);
    EXPECT_EQ(ai_nearest_enemy_area(0, home, &staging), far_base);
    // With no danger on the way the army gathers in the last roomy region three steps short of the end.
    EXPECT_NE(staging, far_base);
    EXPECT_EQ(region_group(staging), region_group(home));
    ASSERT_NE(put(kHall, 26 * 32 + 48, 4 * 32 + 48, 3), nullptr);
    EXPECT_EQ(ai_nearest_enemy_area(0, home, &staging), near_base);
    for (int p = 1; p <= 3; ++p) {
        *player_alliance_entry(0, p) = saved[p - 1];
    }
}

// The saved form: save, load and save again give the same bytes; a damaged block or damaged contents are
// refused and the table stays as it was.
TEST_F(ResourceAreas, SavedFormRoundTripsAndRefusesDamage) {
    set_start(0, 10 * 32, 10 * 32);
    set_start(5, 40 * 32, 40 * 32);
    slots_.set(0, 1);
    field(6, 8, 700);
    geyser(44, 44, 2300);
    ai_areas_init();
    claim_area(2);
    for (int i = 0; i < 7; ++i) {
        ai_areas_refresh();
    }
    test_support::TempFolder dir;
    const std::string        path = dir.path() + "/areas.bin";
    FILE*                    f    = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(save_region_ai(f), 1);
    const ResourceAreaTable before = resource_areas;
    std::memset(&resource_areas, 0, sizeof resource_areas);
    std::rewind(f);
    ASSERT_EQ(load_region_ai(3, f), 1);
    EXPECT_EQ(std::memcmp(&before, &resource_areas, sizeof before), 0);
    uint8_t first[kSavedResourceAreasSize];
    uint8_t second[kSavedResourceAreasSize];
    ai_areas_encode(first);
    ASSERT_TRUE(ai_areas_decode(first));
    ai_areas_encode(second);
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);

    // A flipped byte inside the compressed block fails its checksum.
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, size / 2, SEEK_SET);
    const int byte = std::fgetc(f);
    std::fseek(f, size / 2, SEEK_SET);
    std::fputc(byte ^ 0x5A, f);
    std::rewind(f);
    EXPECT_EQ(load_region_ai(3, f), 0);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(&before, &resource_areas, sizeof before), 0);

    struct Damage {
        const char* what;
        size_t      offset;
        uint8_t     value;
    };
    const size_t tail     = kResourceAreaRoom * kSavedResourceAreaSize;
    const Damage damage[] = {
        {"a count past 249", tail, 250},
        {"a countdown past 450", tail + 5, 2},
        {"an unknown flag", 1 * kSavedResourceAreaSize + 7, 0x4},
        {"something in entry 0", 3, 1},
        {"an entry past the count", 3 * kSavedResourceAreaSize + 9, 1},
    };
    for (const Damage& d : damage) {
        uint8_t bytes[kSavedResourceAreasSize];
        std::memcpy(bytes, first, sizeof bytes);
        bytes[d.offset] = d.value;
        EXPECT_FALSE(ai_areas_decode(bytes)) << d.what;
        EXPECT_EQ(std::memcmp(&before, &resource_areas, sizeof before), 0) << d.what;
    }
}

// Route measures on a map of over 2,500 regions: the answers for "no region" never name a real one, and the
// marks spread over region ids past 2,500 without leaving the arrays.
TEST(RegionRoutes, ManyRegionsKeepNoneApartFromRealIds) {
    test_support::PathTestMap map(256, 256);
    test_support::add_pocket_terrain(map);
    test_support::BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    ASSERT_GT(region_count(), 2500);
    EXPECT_GE(kAiRegionNone, pathing_limits.region_capacity);
    const uint16_t a    = region_at(2 * 32 + 16, 2 * 32 + 16);
    const uint16_t b    = region_at(247 * 32 + 16, 247 * 32 + 16);
    uint16_t       high = 0;
    for (int r = 1; r < region_count(); ++r) {
        if (!region_is_inaccessible(static_cast<uint16_t>(r))) {
            high = static_cast<uint16_t>(r);
        }
    }
    ASSERT_GT(high, 2500);
    uint16_t staging = 0;
    uint16_t danger  = 0;
    EXPECT_EQ(ai_route_danger(0, a, b, &staging, &danger), 99999999);
    EXPECT_EQ(staging, a);
    EXPECT_EQ(danger, b);
    EXPECT_EQ(ai_route_danger(0, high, high, &staging, &danger), 0);
    EXPECT_TRUE(ai_route_is_clear(0, a, b));
    EXPECT_TRUE(ai_route_is_clear(0, high, high));
    EXPECT_EQ(ai_nearest_enemy_area(0, high, &staging), kAiRegionNone);
    EXPECT_EQ(staging, kAiRegionNone);
    int32_t hx;
    int32_t hy;
    region_center_xy(high, &hx, &hy);
    ai_spread_marks(0, hx, hy, 5);
    EXPECT_EQ(ai_target_regions.count, 0);
}

}  // namespace
