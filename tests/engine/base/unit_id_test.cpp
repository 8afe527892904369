#include "engine/base/UnitId.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitIdForm, IndexAndGenerationRoundTrip) {
    EXPECT_EQ(unit_id_make(5, 3, 1700), 5u | (3u << 11));
    EXPECT_EQ(unit_id_index(unit_id_make(5, 3, 1700)), 5u);
    EXPECT_EQ(unit_id_generation(unit_id_make(5, 3, 1700)), 3);
    // The largest classic id still fits 16 bits.
    EXPECT_EQ(unit_id_make(1700, 31, 1700), 1700u | (31u << 11));
    EXPECT_LE(unit_id_make(1700, 31, 1700), 0xFFFFu);
    // A wide table: 262,144 records need 19 index bits.
    const UnitId wide = unit_id_make(262144, 31, 262144, 19);
    EXPECT_EQ(unit_id_index(wide, 19), 262144u);
    EXPECT_EQ(unit_id_generation(wide, 19), 31);
}

TEST(UnitIdForm, NoUnitAndOutOfTableIndexesGiveZero) {
    EXPECT_EQ(unit_id_make(0, 7, 1700), 0u);
    EXPECT_EQ(unit_id_make(1701, 0, 1700), 0u);
    EXPECT_EQ(unit_id_slot_index(0, 1700), 0u);
    EXPECT_EQ(unit_id_index(0), 0u);
}

TEST(UnitIdForm, StaleGenerationsAndHighBitsNameNoRecord) {
    const UnitId id = unit_id_make(42, 4, 1700);
    EXPECT_TRUE(unit_id_names_generation(id, 4));
    EXPECT_FALSE(unit_id_names_generation(id, 5));
    // Bits above the generation make the id stale even though index and low generation bits match.
    EXPECT_FALSE(unit_id_names_generation(id | (1u << 16), 4));
    EXPECT_FALSE(unit_id_names_generation(id | 0x80000000u, 4));
    // By slot alone the generation does not matter.
    EXPECT_EQ(unit_id_slot_index(unit_id_make(42, 9, 1700), 1700), 42u);
}

TEST(UnitIdForm, SlotIndexChecksTheCapacityOnlyUnderAWideShift) {
    // Classic shift: any 11-bit index names a slot of the table's room.
    EXPECT_EQ(unit_id_slot_index(2000, 1700), 2000u);
    // A wider shift compares with the capacity.
    EXPECT_EQ(unit_id_slot_index(5000, 4000, 13), 0u);
    EXPECT_EQ(unit_id_slot_index(4000, 4000, 13), 4000u);
    EXPECT_EQ(unit_id_slot_index(1u << 13, 4000, 13), 0u);  // index 0 with a generation
}

TEST(UnitIdForm, GenerationWrapsAfterThirtyTwoTakes) {
    uint32_t g = 0;
    for (int take = 0; take < 31; ++take) {
        g = next_unit_generation(g);
    }
    EXPECT_EQ(g, 31u);
    EXPECT_EQ(next_unit_generation(g), 0u);
}

}  // namespace
