// The mod checker's summary of a loaded mod: the table lines with their new ids and edits, the media files
// the rows name (sounds, portrait videos with the one the player would pass over, GRP images, sheet parts,
// unit pictures) and the failed load's error, each over a classic install the test writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/formats/port_mod_summary.h"
#include "port/formats/port_modsheet.h"
#include "port/hd/port_modart.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mods.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_zip.h"

namespace {

// Gives each test fresh mod tables, an archive of base tables and an empty data folder. A test
// writes the media files it needs with write(), passes the rows as JSON to load(), and then
// compares error_, notes_, lines_ and files_ with what it expects. The mod tables, the palette,
// the image jobs and the note capture are all global, so TearDown has to put them back or they
// reach the next test.
class ModSummary : public ::testing::Test {
protected:
    // A sheet is made into the game's colours: a palette of its own stands in for the install's files.
    void SetUp() override {
        reset_mod_tables();
        saved_palette_ = sheet_palette();
        SheetPalette palette;
        palette.loaded = true;
        // Each index gets its own shade of red, so no two entries of the palette are the same
        // colour.
        for (int i = 0; i < 256; ++i) {
            palette.colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), 0, 0};
        }
        set_sheet_palette(palette);
        std::string error;
        archive_path_ = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(archive_path_, fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path_.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(data_folder(), &error)) << error;
    }
    void TearDown() override {
        // An assertion that fails between switching the capture on and off returns early from the
        // test, so it is switched off here too.
        capture_mod_notes(false);
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        // Tests call TearDown and SetUp themselves. If that SetUp fails before it opens the
        // archive, the null keeps the next TearDown from closing the old handle twice.
        archive_ = nullptr;
        reset_mod_tables();
        clear_mod_image_jobs();
        set_sheet_palette(saved_palette_);
    }
    // The trailing slash lets write() append a name directly and described() cut the folder off
    // without leaving a slash in front.
    std::string data_folder() const { return folder_ / "mod/"; }

    void write(const std::string& name, const std::string& bytes) {
        std::string       error;
        const std::string path = data_folder() + name;
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(path), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(path, bytes, &error)) << error;
    }

    // load: the checker's way, notes captured while the mod reads; the summary's outcome.
    bool load(const std::string& types) {
        // Capture has to be on before the read, as the reader's own notes belong in the result.
        // The read's return value is not looked at: a failed read shows up as a false summary with
        // its text in error_.
        capture_mod_notes(true);
        read_mod_types("m", data_folder(), &types, nullptr, nullptr);
        const bool loaded = mod_data_summary(error_, notes_, lines_, files_);
        capture_mod_notes(false);
        return loaded;
    }

    test_support::TestDataFolder  data_;
    test_support::TempFolder      folder_;
    std::string                   archive_path_;
    KovelArchive*                 archive_ = nullptr;
    SheetPalette                  saved_palette_;
    std::string                   error_;
    std::vector<std::string>      notes_;
    std::vector<std::string>      lines_;
    std::vector<PortModFileEntry> files_;
};

std::string as_text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// An 8 x 8 GRP of one frame, and a PNG of two 8 x 8 cells, each the file its reader takes.
std::string one_frame_grp() {
    // One 8 x 8 frame needs 64 pixels, all of them colour index 1 here.
    return as_text(fixture::write_grp(8, 8, {{0, 0, 8, 8, std::vector<int16_t>(64, 1)}}));
}
std::string two_cell_png() {
    return as_text(fixture::png_rgba_picture(16, 8, std::vector<uint8_t>(16 * 8 * 4, 0xFF)));
}

// Flattens each entry to one string, so a failed comparison prints readable text. A path outside
// the folder is marked instead of cut, so it cannot match an expected one by chance. In the cases
// below kind 0 is a sound, 1 a video, 2 a PNG and 3 a GRP.
std::vector<std::string> described(const std::vector<PortModFileEntry>& files, const std::string& folder) {
    std::vector<std::string> out;
    for (const PortModFileEntry& f : files) {
        std::string path =
            f.path.rfind(folder, 0) == 0 ? f.path.substr(folder.size()) : "(outside) " + f.path;
        out.push_back(f.context + " | " + path + " | " + f.name + " | " + std::to_string(f.kind));
    }
    return out;
}

struct SummaryCase {
    const char*                                      what;
    const char*                                      types;
    std::vector<std::pair<const char*, std::string>> files;  // written into the data folder first
    std::vector<std::string>                         lines;
    std::vector<std::string>                         listed;  // context | path in the folder | name | kind
};

TEST_F(ModSummary, EachModGivesItsLinesAndMediaFiles) {
    // New ids follow the table's existing rows: two new units after 256 give 256 to 257. Lines
    // come in a fixed table order, not the JSON's: the portrait case names portraits first, yet
    // the units line leads. Its media entries go the other way, portraits before units. Sounds,
    // videos and unit pictures need just be there, so a few bytes stand in for them, while the
    // listed image row gets a real GRP. A missing GRP still counts as a new row.
    const SummaryCase cases[] = {
        {"three edits of units make one line",
         R"({"units": {"a": {"edit": 0, "hit_points": 5}, "b": {"edit": 1}, "c": {"edit": 2}}})",
         {},
         {"units: 3 edits"},
         {}},
        {"one edit is no plural", R"({"units": {"a": {"edit": 0}}})", {}, {"units: 1 edit"}, {}},
        {"one new weapon gives its id among the build's",
         R"({"weapons": {"w": {"base": 0}}})",
         {},
         {"weapons: 1 new, ids 131 to 131 of the 131 to 2047 the build holds"},
         {}},
        {"new rows and an edit in one table",
         R"({"units": {"n1": {"base": 0}, "n2": {"base": 0}, "e": {"edit": 0}}})",
         {},
         {"units: 2 new, ids 256 to 257 of the 256 to 4095 the build holds; 1 edit"},
         {}},
        {"a sound's file is listed with the name the engine opens",
         R"({"sounds": {"s": {"file": "sfx/chime.wav"}}})",
         {{"sfx/chime.wav", "RIFF"}},
         {"sounds: 1 new, ids 1144 to 1144 of the 1144 to 16383 the build holds"},
         {"sounds s.file | sfx/chime.wav | sound\\vqmod\\m\\sfx\\chime.wav | 0"}},
        {"a portrait lists each digit's first video and the unit's own pictures",
         R"({"portraits": {"p": {"idle": "faces/keeper", "talking": "faces/keeper_talk"}},
             "units": {"u": {"base": 0, "icon": "art/u_icon.png", "wireframe": "art/u_wire.grp"}}})",
         {{"faces/keeper0.webm", "v"},
          {"faces/keeper1.smk", "v"},
          {"faces/keeper_talk0.mp4", "v"},
          {"art/u_icon.png", "p"},
          {"art/u_wire.grp", "g"}},
         {"units: 1 new, ids 256 to 256 of the 256 to 4095 the build holds",
          "portraits: 1 new, ids 110 to 110 of the 110 to 4095 the build holds"},
         {"portraits p.idle | faces/keeper0.webm | keeper0.webm | 1",
          "portraits p.idle | faces/keeper1.smk | keeper1.smk | 1",
          "portraits p.talking | faces/keeper_talk0.mp4 | keeper_talk0.mp4 | 1",
          "units u.icon | art/u_icon.png |  | 2", "units u.wireframe | art/u_wire.grp |  | 3"}},
        {"a missing GRP gives no entry",
         R"({"images": {"i": {"base": 0, "grp": "art/none.grp"}}})",
         {},
         {"images: 1 new, ids 999 to 999 of the 999 to 16383 the build holds"},
         {}},
        {"a GRP that is there is listed",
         R"({"images": {"i": {"base": 0, "grp": "art/one.grp"}}})",
         {{"art/one.grp", one_frame_grp()}},
         {"images: 1 new, ids 999 to 999 of the 999 to 16383 the build holds"},
         {"images i.grp | art/one.grp |  | 3"}},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework has already run SetUp once, so each case first undoes the setup
        // before it. Without fresh tables the new ids would carry on from the last case.
        TearDown();
        SetUp();
        // folder_ is not emptied between cases, so a case about a missing file must use a name
        // that no earlier case writes, as art/none.grp does.
        for (const auto& [name, bytes] : c.files) {
            write(name, bytes);
        }
        lines_.clear();
        files_.clear();
        ASSERT_TRUE(load(c.types)) << error_;
        EXPECT_EQ(lines_, c.lines);
        EXPECT_EQ(described(files_, data_folder()), c.listed);
    }
}

TEST_F(ModSummary, AVideoThePlayerPassesOverIsNotedNotListed) {
    // Both files are digit 0 of the same portrait, so they compete for one place and .webm wins
    // it.
    write("faces/keeper0.webm", "v");
    write("faces/keeper0.smk", "v");
    ASSERT_TRUE(load(R"({"portraits": {"p": {"idle": "faces/keeper"}}})")) << error_;
    EXPECT_EQ(described(files_, data_folder()),
              std::vector<std::string>{"portraits p.idle | faces/keeper0.webm | keeper0.webm | 1"});
    EXPECT_EQ(notes_, std::vector<std::string>{
                          "portraits p.idle: keeper0.smk is passed over for keeper0.webm, as .webm, .mkv, "
                          ".mp4, .m4v, .mov and .smk are tried in that order"});
}

TEST_F(ModSummary, TheReadersNotesComeFirstAndAFailedLoadGivesItsError) {
    ASSERT_TRUE(load(R"({"sounds": {"s": {"file": "sfx/none.wav"}}})")) << error_;
    ASSERT_EQ(notes_.size(), 1u);
    // The missing sound does not fail the load; it leaves a note, which spells the path with
    // backslashes although the JSON has a forward slash.
    EXPECT_NE(notes_[0].find("sounds s.file names sfx\\none.wav"), std::string::npos) << notes_[0];
    EXPECT_TRUE(files_.empty());

    // Emptied so that the check after the failed load cannot see lines from the first one.
    lines_.clear();
    EXPECT_FALSE(load(R"({"units": {"a": {"base": 0, "flags": ["flyr"]}}})"));
    EXPECT_EQ(error_, "types.json line 1: units a.flags has no flag flyr");
    EXPECT_TRUE(lines_.empty());
}

TEST_F(ModSummary, ASheetListsItsPartsAndTeamLayers) {
    write("art/s.png", two_cell_png());
    write("art/s_team.png", two_cell_png());
    // The 16 x 8 picture holds two cells of 8 x 8, yet each sheet is listed once, as a file. The
    // kind follows the file and not the key: a PNG under "grp" is 2.
    ASSERT_TRUE(load(R"({"images": {"i": {"base": 0, "grp": "art/s.png", "team": "art/s_team.png",
                                          "frame": [8, 8]}}})"))
        << error_;
    EXPECT_EQ(described(files_, data_folder()),
              (std::vector<std::string>{"images i.grp | art/s.png |  | 2",
                                        "images i.team | art/s_team.png |  | 2"}));
}

}  // namespace

namespace {

// The fixture's mods that the checker is shown: their data folders read as the load reads them.
TEST_F(ModSummary, TheFixturesEditsModAndFaceVideosGiveTheirLines) {
    // Written once, before the loop: the SetUp calls below leave folder_ and what is in it alone.
    const std::string mods = folder_ / "mods";
    std::string       error;
    ASSERT_TRUE(fixture::write_mods_folder(mods, &error)) << error;
    struct Case {
        const char*              id;
        std::vector<std::string> lines;
        std::vector<std::string> listed;
        std::vector<std::string> notes;
    };
    // The last id is the first plus the count less one: six techs from 45 end at 50, and two
    // upgrades from 62 end at 63.
    const Case cases[] = {
        {"edits-mod",
         {"units: 3 edits", "weapons: 1 new, ids 131 to 131 of the 131 to 2047 the build holds"},
         {},
         {}},
        {"face-videos",
         {"portraits: 1 new, ids 110 to 110 of the 110 to 4095 the build holds"},
         {"portraits keeper_face.idle | faces/keeper0.webm | keeper0.webm | 1"},
         {"portraits keeper_face.idle: keeper0.smk is passed over for keeper0.webm, as .webm, .mkv, .mp4, "
          ".m4v, "
          ".mov and .smk are tried in that order"}},
        // The study mod's new techs and upgrades take the ids after the classic ones and their "none".
        {"study-mod",
         {"techs: 6 new, ids 45 to 50 of the 45 to 1023 the build holds",
          "upgrades: 2 new, ids 62 to 63 of the 62 to 1023 the build holds"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TearDown();
        SetUp();
        const std::string data = mods + "/" + c.id + "/data/";
        capture_mod_notes(true);
        // No JSON text is passed here, unlike in load(), so the rows come from the mod's own data
        // folder.
        ASSERT_TRUE(read_mod_types(c.id, data, nullptr, nullptr, nullptr)) << mod_error_text();
        lines_.clear();
        files_.clear();
        // Clearing after the read loses nothing: the captured notes reach notes_ through the
        // summary call below.
        notes_.clear();
        ASSERT_TRUE(mod_data_summary(error_, notes_, lines_, files_)) << error_;
        capture_mod_notes(false);
        EXPECT_EQ(lines_, c.lines);
        // The paths are cut against this mod's folder and not data_folder(), where they would all
        // count as outside.
        EXPECT_EQ(described(files_, data), c.listed);
        EXPECT_EQ(notes_, c.notes);
    }
}

}  // namespace
