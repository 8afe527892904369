// A unit row's own console pictures read with its types.json: a picture's path kept as written under the
// mod's virtual folder, a unit's picture borrowed by name or number, the faults named, an edit replacing
// only the slots it gives, a snapshot taking them back, and a borrowed unit past the unit types drawing
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_unitpictures.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// Gives each test reset mod tables, an open archive with the fixture's table files and a mod
// folder holding one picture. The tables are shared by the whole process, so they are reset both
// before and after a test.
class UnitPictures : public ::testing::Test {
protected:
    void SetUp() override {
        reset_mod_tables();
        std::string       error;
        const std::string archive_path = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(archive_path, fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(folder_ / "mod/art/", &error)) << error;
        // The content is no real picture, so a read that succeeds has not decoded the file.
        ASSERT_TRUE(plat::write_file_atomic(folder_ / "mod/art/ship.PNG", "not read here", &error)) << error;
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that stopped early, when no archive was opened.
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        reset_mod_tables();
    }

    // Wraps the given rows in a types.json text and reads it as mod id. The result is empty on
    // success and the error text otherwise, so one comparison covers both. The id shapes the
    // virtual path; the folder on disk stays the same.
    std::string read(const std::string& units, const std::string& id = "m") {
        const std::string text = R"({"units": {)" + units + "}}";
        return read_mod_types(id, folder_ / "mod/", &text, nullptr, nullptr) ? std::string()
                                                                             : mod_error_text();
    }
    // Slot 0 is the icon, 1 the wireframe and 2 the transport wireframe. at() throws for a unit
    // without an entry, so ask just for units that a read has given pictures.
    static const PortUnitPictureSlot& slot(int32_t type, int s) {
        return unit_pictures().at(type).slots[static_cast<size_t>(s)];
    }

    test_support::TestDataFolder data_;  // the mods log's
    test_support::TempFolder     folder_;
    KovelArchive*                archive_ = nullptr;
};

TEST_F(UnitPictures, PathsKeepTheirCaseAndUnitsAreBorrowedByNameOrNumber) {
    ASSERT_EQ(read(R"("ship": {"base": 0, "icon": "art/ship.PNG", "wireframe": 229,
                     "transport_wireframe": 5000},
                     "skiff": {"base": 0, "icon": "ship", "wireframe": "art/gone.grp"})"),
              "");
    const int32_t ship  = row_id_by_name(kModUnits, "ship");
    const int32_t skiff = row_id_by_name(kModUnits, "skiff");
    ASSERT_GE(ship, 0);
    // The virtual path is "vqmod", the mod's id and the written path, with backslashes for slashes
    // and the capitals of ".PNG" left alone.
    EXPECT_EQ(slot(ship, 0).path, "vqmod\\m\\art\\ship.PNG");
    // A slot holds a path or a unit. An empty path and unit -1 mean that this half is not set, and
    // a slot not given has both.
    EXPECT_EQ(slot(ship, 0).unit_type, -1);
    EXPECT_EQ(slot(ship, 1).path, "");
    EXPECT_EQ(slot(ship, 1).unit_type, 229) << "a classic unit by its number";
    EXPECT_EQ(slot(ship, 2).unit_type, 5000) << "a number is kept without a range test";
    EXPECT_EQ(slot(skiff, 0).unit_type, ship) << "a new unit of the same read";
    EXPECT_EQ(slot(skiff, 1).path, "vqmod\\m\\art\\gone.grp") << "a missing file is only noted";
    EXPECT_EQ(slot(skiff, 2).unit_type, -1);

    // What the console art draws: the file, the borrowed unit, nothing past the unit types.
    const std::optional<UnitPictureSource> icon = unit_picture_source(ship, 0, 300);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->path, "vqmod\\m\\art\\ship.PNG");
    ASSERT_TRUE(unit_picture_source(ship, 1, 300).has_value());
    EXPECT_EQ(unit_picture_source(ship, 1, 300)->unit_type, 229);
    EXPECT_FALSE(unit_picture_source(ship, 1, 229).has_value()) << "a unit at the count draws nothing";
    EXPECT_FALSE(unit_picture_source(ship, 2, 300).has_value()) << "unit 5000 does not exist";
    EXPECT_FALSE(unit_picture_source(skiff, 2, 300).has_value()) << "a slot not given";
    EXPECT_FALSE(unit_picture_source(7, 0, 300).has_value()) << "a unit the mods give nothing";
    // There are three slots, so index 3 is past the end and gives no source.
    EXPECT_FALSE(unit_picture_source(ship, 3, 300).has_value());
}

TEST_F(UnitPictures, AValueThatIsNeitherAPictureNorAUnitFailsTheRead) {
    // The first three values cannot be read as a picture or a unit: an extension without a name,
    // an unknown unit and a boolean. The last two have a picture's extension but lead out of the
    // mod's folder, by ".." or a drive letter, and get their own message.
    const struct {
        const char* units;
        const char* error;
    } cases[] = {
        {R"("ship": {"base": 0, "icon": ".png"})",
         "units ship.icon is a PNG or GRP file in the mod's data folder, or a unit"},
        {R"("ship": {"base": 0, "wireframe": "no_such_unit"})",
         "units ship.wireframe is a PNG or GRP file in the mod's data folder, or a unit"},
        {R"("ship": {"base": 0, "icon": true})",
         "units ship.icon is a PNG or GRP file in the mod's data folder, or a unit"},
        {R"("ship": {"base": 0, "icon": "../art/ship.png"})",
         "units ship.icon is a path in the mod's data folder"},
        {R"("ship": {"base": 0, "transport_wireframe": "c:/ship.grp"})",
         "units ship.transport_wireframe is a path in the mod's data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        // SetUp runs once for the whole table, so the tables are cleared here to keep one case's
        // rows out of the next.
        reset_mod_tables();
        EXPECT_EQ(read(c.units), c.error);
    }
}

TEST_F(UnitPictures, AnEditReplacesOnlyItsOwnSlotsAndASnapshotTakesThemBack) {
    ASSERT_EQ(read(R"("old_guard": {"edit": 3, "icon": "art/ship.PNG", "wireframe": 4})"), "");
    // Taken between the two reads, so it holds the first mod's slots but not the second's.
    PortModTablesSnapshot before;
    save_mod_tables(before);
    ASSERT_EQ(read(R"("old_guard": {"edit": 3, "wireframe": "art/ship.png"})", "n"), "");
    EXPECT_EQ(slot(3, 0).path, "vqmod\\m\\art\\ship.PNG") << "the earlier read's icon stays";
    EXPECT_EQ(slot(3, 1).path, "vqmod\\n\\art\\ship.png");
    // Giving a path also clears the borrowed unit 4 that the first read had put in this slot.
    EXPECT_EQ(slot(3, 1).unit_type, -1);
    restore_mod_tables(before);
    // Going back must restore both halves: the unit returns and the path is emptied again.
    EXPECT_EQ(slot(3, 1).unit_type, 4);
    EXPECT_EQ(slot(3, 1).path, "");
}

}  // namespace
