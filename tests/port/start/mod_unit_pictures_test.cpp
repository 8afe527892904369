// A unit row's picture borrowed by a classic unit's name, on the demo install whose files give the classic
// rows their built-in names.
#include <gtest/gtest.h>

#include <string>

#include "engine/shell/mod_read.h"
#include "port/data/port_moddata.h"
#include "port/data/port_unitpictures.h"
#include "tests/support/mod_game_stage.h"

namespace {

using ModUnitPictures = test_support::ModGameStage;

TEST_F(ModUnitPictures, AClassicUnitsNameBorrowsThatUnitsPicture) {
    // The id is looked up by name, so the expectations below hold wherever the install places that
    // row.
    const int32_t hall = type_id_by_name("units", "velkar_text_107");
    ASSERT_GE(hall, 0) << "the install names its classic units";
    ASSERT_LT(hall, 256);
    // Two rows test both directions of borrowing: "ship" is a new row built on unit 0 that takes a
    // classic unit's picture, while "old" edits row 0 in place and takes its picture from "ship",
    // a row named in this same text.
    const std::string text = R"({"units": {"ship": {"base": 0, "wireframe": "velkar_text_107"},
                                           "old": {"edit": 0, "transport_wireframe": "ship"}}})";
    ASSERT_TRUE(read_mod_types("m", tmp_ / "", &text, nullptr, nullptr)) << mod_error_text();
    const int32_t ship = row_id_by_name(kModUnits, "ship");
    // The "wireframe" key lands in slot 1 and "transport_wireframe" in slot 2.
    EXPECT_EQ(unit_pictures().at(ship).slots[1].unit_type, hall);
    EXPECT_EQ(unit_pictures().at(0).slots[2].unit_type, ship) << "a classic unit's edit borrows the new unit";
    const std::optional<UnitPictureSource> shown = unit_picture_source(ship, 1, 300);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->unit_type, hall);
    // A borrowed picture is given by its unit type, with no path beside it.
    EXPECT_TRUE(shown->path.empty());
}

}  // namespace
