// The .vqm map checker: each step's finding with its exact line, the verdict and its exit code, the edges of
// each limit (a unit one pixel inside and on the edge, owner 11, location 0 and 300, 1,700 and 1,701
// units), and report lines that hold a map's text stay one line of at most 399 bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_vqm_check.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_zip.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminating null, so the archive entry is as long as the text.
Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A map's JSON: its size, its "players" list, and the other members as written.
std::string map_json(int width, int height, const std::string& players, const std::string& more = "") {
    // `more` is pasted straight after the players list, so it has to be empty or begin with a
    // comma. The text ends in the object's closing brace, which put_map counts on when it adds a
    // layer.
    return R"({"format": "vantrell-map", "version": 1, "size": [)" + std::to_string(width) + ", " +
           std::to_string(height) + R"(], "players": )" + players + more + "}";
}

// One human in slot 0 and its start location at (64, 64).
const std::string kOneHuman  = R"([{"slot": "human", "force": 0}])";
// Type 214 is the start location. The fragment begins with a comma so that it can follow the
// players list in map_json.
const std::string kItsStart  = R"(, "units": [{"type": 214, "owner": 0, "x": 64, "y": 64}])";
// With this member in the map the checker reports no shortage of tiles. The 600 by 600 case can
// therefore leave out its 360,000 tiles and still expect the size warning alone.
const std::string kTilesNone = R"(, "compat": {"mtxm_bytes": 0})";

// A placed unit; its owner as written in map.json (a number, or a group's name in quotes).
std::string unit(int type, const std::string& owner, long long x, long long y, const std::string& more = "") {
    // The owner goes in unquoted, so a number stays a JSON number. `more` lands just before the
    // closing brace and needs its own leading comma, as in `, "id": 40`.
    return R"({"type": )" + std::to_string(type) + R"(, "owner": )" + owner + R"(, "x": )" +
           std::to_string(x) + R"(, "y": )" + std::to_string(y) + more + "}";
}
// A literal 0 could also turn into a std::string by way of a null pointer, but the int overload is
// an exact match and wins. unit(0, 0, 10, 10) is therefore owner 0.
std::string unit(int type, int owner, long long x, long long y, const std::string& more = "") {
    return unit(type, std::to_string(owner), x, y, more);
}

// Joins the copies with separators between them and none at either end, so the result fits inside
// JSON brackets next to other entries. A count of 0 gives an empty string.
std::string repeated(const std::string& item, size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "" : ", ") + item;
    }
    return list;
}

// googletest builds a new fixture for each test, so a test starts with its own folders and with
// map numbers from 1. The maps go into folder_, while the log is read from data_.
class VqmCheck : public ::testing::Test {
protected:
    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;

    // A .vqm holding the JSON and, when `tiles` is not 0, a "tiles" layer of that many tiles.
    std::string put_map(const std::string& json, size_t tiles = 0) {
        std::vector<std::pair<std::string, Bytes>> entries;
        std::string                                text = json;
        // With no tiles the text is written exactly as given, which lets a test store JSON that
        // breaks off in the middle.
        if (tiles != 0) {
            // The layer goes in just before the last character, so the text must end in the
            // closing brace of the outermost object. Anything after that brace, even a line feed,
            // would put the member in the wrong place.
            text.insert(text.size() - 1, R"(, "layers": {"tiles": {"file": "tiles.bin"}})");
            // A tile takes two bytes, so 128 by 128 tiles make 32,768 zero bytes. A count one
            // short of the map's size drops two bytes and leaves a layer of 16,383 tiles.
            entries.push_back({"tiles.bin", Bytes(tiles * 2, 0)});
        }
        entries.insert(entries.begin(), {"map.json", text_bytes(text)});
        // The counter gives each map its own name. A table of cases writes its maps while the
        // array is being built, so a shared name would leave them all pointing at the last one.
        const std::string path  = folder_.path() + "map" + std::to_string(++maps_) + ".vqm";
        const Bytes       bytes = fixture::write_zip(entries);
        // An ASSERT macro returns without a value and cannot stand in a function that returns a
        // string. A failed write is therefore recorded here and the path is still handed back.
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        return path;
    }
    int maps_ = 0;
};

// A final line feed adds no empty line, but a blank line in the middle is kept as an empty string.
// "a\n\nb\n" gives "a", "" and "b", so a stray blank line in a report shows up as a mismatch.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t                   at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // When no line feed is left, `end` is npos and the length is huge; substr cuts it to what
        // remains, so an unfinished last line is kept.
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The expected lines are the whole report in order, so an extra finding, a missing one or a
// changed order fails the case. Warnings alone leave the code at 0; one error makes it 1. Messages
// count units, triggers, conditions and actions from 1, but slots from 0.
TEST_F(VqmCheck, EachStepReportsItsFindingsWithTheVerdictAndCode) {
    struct Case {
        const char*              what;
        std::string              json;
        // The number of tiles to store, not their bytes. 0 leaves the layer out altogether.
        size_t                   tiles;
        int                      code;
        std::vector<std::string> lines;
    };
    // The map is 128 * 32 = 4096 pixels a side, so 4096 is the first coordinate outside and 4095
    // the last one inside. The first three units are out, by x, by y and by a negative x; the
    // fourth sits on the last pixel and must bring no warning.
    const std::string at_edge = repeated(unit(0, 0, 128 * 32, 10), 1) + ", " + unit(0, 0, 10, 128 * 32) +
                                ", " + unit(0, 0, -1, 10) + ", " + unit(0, 0, 128 * 32 - 1, 128 * 32 - 1);
    std::string open_slots = "[";
    std::string their_starts;
    // Humans take the even places and computers the odd ones, 17 and 16 of them, so the limit of
    // 32 is passed only when both kinds are counted together.
    for (int i = 0; i < 33; ++i) {
        open_slots += std::string(i == 0 ? "" : ", ") +
                      (i % 2 == 0 ? R"({"slot": "human"})" : R"({"slot": "computer"})");
        // Number 11 stands for the neutral owner, so the start locations go to owners 0 to 10 and
        // 12 to 33. The case expects no slot without a start, which holds because the twelfth
        // player in the list is slot 12. The text begins with a separator that the case cuts off
        // with substr(2).
        their_starts += ", " + unit(214, i < 11 ? i : i + 1, 64, 64);
    }
    open_slots += "]";
    // Well inside the map, so that thousands of copies add no warning about their place.
    const std::string a_unit  = unit(0, 0, 16, 16);
    // Some limits show in what is not reported. The 1,700 unit case holds 1,701 entries, as the
    // start location is not counted. Link 0 means no link, and link 2 finds the third unit, which
    // has no id and so goes by its position. The neutral owner brings no warning although its
    // number is past the last slot. An inactive slot needs no start location, and a trigger may
    // name location 0 without the map defining it.
    const Case        cases[] = {
               {"a sound map",
                map_json(128, 128, kOneHuman, kItsStart),
                128 * 128,
                0,
                {"plays: 0 errors, 0 warnings"}},
               {"no tiles layer",
                map_json(128, 128, kOneHuman, kItsStart),
                0,
                0,
                {"warning: the tiles layer has 0 tiles where the map has 16384; the rest are tile 0",
                 "plays: 0 errors, 1 warning"}},
               {"a tiles layer one tile short",
                map_json(128, 128, kOneHuman, kItsStart),
                128 * 128 - 1,
                0,
                {"warning: the tiles layer has 16383 tiles where the map has 16384; the rest are tile 0",
                 "plays: 0 errors, 1 warning"}},
               {"600 a side",
                map_json(600, 600, kOneHuman, kItsStart + kTilesNone),
                0,
                0,
                {"warning: the map is 600 by 600 tiles; Vantrell plays it, but its target for now is 512 a side",
                 "plays: 0 errors, 1 warning"}},
               {"1,024 a side plays",
                map_json(1024, 16, kOneHuman, kItsStart + kTilesNone),
                0,
                0,
                {"warning: the map is 1024 by 16 tiles; Vantrell plays it, but its target for now is 512 a side",
                 "plays: 0 errors, 1 warning"}},
               // The size error ends the checks: neither the tiles nor the missing start location is reported.
               {"1,025 a side",
                map_json(1025, 16, kOneHuman),
                0,
                1,
                {"error: the map is 1025 by 16 tiles; Vantrell plays 1 to 1024 tiles a side",
                 "refused: 1 error, 0 warnings"}},
               {"units on and past the edges",
                map_json(128, 128, kOneHuman, R"(, "units": [)" + at_edge + ", " + unit(214, 0, 64, 64) + "]"),
                128 * 128,
                0,
                {"warning: unit 1 (type 0) at 4096, 10 is outside the map",
                 "warning: unit 2 (type 0) at 10, 4096 is outside the map",
                 "warning: unit 3 (type 0) at -1, 10 is outside the map", "plays: 0 errors, 3 warnings"}},
               {"owners past the last slot, and the neutral one",
                map_json(128, 128, kOneHuman,
                         R"(, "units": [)" + unit(0, "\"neutral\"", 16, 16) + ", " + unit(7, 3, 16, 16) + ", " +
                             unit(214, 0, 64, 64) + "]"),
                128 * 128,
                0,
                {"warning: unit 2 (type 7) belongs to slot 3, past the map's last slot",
                 "plays: 0 errors, 1 warning"}},
               {"links to a missing id and to ones there",
                map_json(128, 128, kOneHuman,
                         R"(, "units": [)" + unit(0, 0, 16, 16, R"(, "id": 40, "link": 41)") + ", " +
                             unit(0, 0, 16, 16, R"(, "id": 41, "link": 77)") + ", " +
                             unit(0, 0, 16, 16, R"(, "link": 0)") + ", " + unit(214, 0, 64, 64, R"(, "link": 2)") +
                             "]"),
                128 * 128,
                0,
                {"warning: unit 2 (type 0) links to unit id 77, which no unit has", "plays: 0 errors, 1 warning"}},
               {"forces -1 and 4",
                map_json(
                    128, 128,
                    R"([{"slot": "human", "force": -1}, {"slot": "computer", "force": 4}, {"slot": "computer", "force": 3}])",
                    R"(, "units": [)" + unit(214, 0, 64, 64) + ", " + unit(214, 1, 96, 96) + ", " +
                        unit(214, 2, 128, 128) + "]"),
                128 * 128,
                0,
                {"warning: slot 0 is in force -1; a map has forces 0 to 3",
                 "warning: slot 1 is in force 4; a map has forces 0 to 3", "plays: 0 errors, 2 warnings"}},
               {"33 open slots",
                map_json(128, 128, open_slots, R"(, "units": [)" + their_starts.substr(2) + "]"),
                128 * 128,
                0,
                {"warning: 33 slots are open to a human or a computer; Vantrell plays them, but its target for now "
                        "is "
                        "32 players",
                 "plays: 0 errors, 1 warning"}},
               {"two starts for one slot, none for another",
                map_json(128, 128, R"([{"slot": "human"}, {"slot": "computer"}, {"slot": "inactive"}])",
                         R"(, "units": [)" + unit(214, 0, 64, 64) + ", " + unit(214, 0, 96, 96) + "]"),
                128 * 128,
                0,
                {"warning: slot 0 has 2 start locations; the game uses one",
                 "warning: slot 1 is open to a computer but has no start location", "plays: 0 errors, 2 warnings"}},
               {"1,700 units",
                map_json(128, 128, kOneHuman,
                         R"(, "units": [)" + repeated(a_unit, 1700) + ", " + unit(214, 0, 64, 64) + "]"),
                128 * 128,
                0,
                {"plays: 0 errors, 0 warnings"}},
               {"1,701 units without extended players",
                map_json(128, 128, kOneHuman,
                         R"(, "units": [)" + repeated(a_unit, 1701) + ", " + unit(214, 0, 64, 64) + "]"),
                128 * 128,
                0,
                {"warning: the map places 1701 units; a game on it holds 1700", "plays: 0 errors, 1 warning"}},
               {"a location defined twice",
                map_json(128, 128, kOneHuman,
                         kItsStart + R"(, "locations": [{"id": 7}, {"id": 8}, {"id": 7}, {"id": 255}])"),
                128 * 128,
                0,
                {"warning: location 7 is defined twice; the last one counts", "plays: 0 errors, 1 warning"}},
               {"triggers naming locations",
                map_json(
                    128, 128, kOneHuman,
                    kItsStart + R"(, "locations": [{"id": 7}], "triggers": [)" +
                        R"({"conditions": [{"type": "always", "location": 0}, {"type": "always", "location": 300}],)" +
                        R"( "actions": [{"type": "victory", "location": 7}, {"type": "victory", "location": 5}]}])"),
                128 * 128,
                0,
                {"warning: trigger 1, condition 2, names location 300, which the map does not have",
                 "warning: trigger 1, action 2, names location 5, which the map does not have",
                 "plays: 0 errors, 2 warnings"}},
               // A conversion error is the one error, and no limit is checked after it.
               {"a unit name holding a line feed",
                map_json(128, 128, kOneHuman, R"(, "units": [{"type": "reed\nwalker", "x": 99999}])"),
                0,
                1,
                {"error: unknown unit reed\\nwalker", "refused: 1 error, 0 warnings"}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, since the cases share the same checks.
        SCOPED_TRACE(c.what);
        // A new report for each case, so findings from one map cannot appear in the next.
        PortVqmCheckReport report;
        const int          code = vqm_check_map(put_map(c.json, c.tiles), true, report);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(lines_of(vqm_check_report_text(report, code)), c.lines);
    }
}

// A map that cannot be opened or parsed gives code 2, while a readable map without the install's
// names gives code 1. The missing path is tried with and without names to show that the failure to
// open is reported first.
TEST_F(VqmCheck, AMapThatDoesNotOpenOrHasNoInstallGetsOneError) {
    // The cut-off text `{"format": ` is 11 bytes long, so the value is missed at byte 11, the end
    // of the text. The last map is the sound one that plays with code 0 elsewhere; here the
    // missing names alone refuse it.
    const struct {
        std::string              path;
        bool                     names;
        int                      code;
        std::vector<std::string> lines;
    } cases[] = {
        {folder_.path() + "missing.vqm",
         true,
         2,
         {"error: cannot open the file", "refused: 1 error, 0 warnings"}},
        {folder_.path() + "missing.vqm",
         false,
         2,
         {"error: cannot open the file", "refused: 1 error, 0 warnings"}},
        {put_map("{\"format\": "),
         true,
         2,
         {"error: map.json: not a value at byte 11", "refused: 1 error, 0 warnings"}},
        {put_map(map_json(128, 128, kOneHuman, kItsStart), 128 * 128),
         false,
         1,
         {std::string("error: ") + kVqmNoInstallError, "refused: 1 error, 0 warnings"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PortVqmCheckReport report;
        const int          code = vqm_check_map(c.path, c.names, report);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(lines_of(vqm_check_report_text(report, code)), c.lines);
    }
}

// The reports are filled by hand and no map is read, so the counts and codes can be combined
// freely. The opening word follows the code: 0 plays, while 1 and 2 are both refused.
TEST_F(VqmCheck, TheVerdictCountsInTheSingularForOneAlone) {
    const struct {
        size_t      errors;
        size_t      warnings;
        int         code;
        const char* verdict;
    } cases[] = {
        {0, 0, 0, "plays: 0 errors, 0 warnings\n"},  {0, 1, 0, "plays: 0 errors, 1 warning\n"},
        {0, 2, 0, "plays: 0 errors, 2 warnings\n"},  {1, 0, 1, "refused: 1 error, 0 warnings\n"},
        {2, 1, 1, "refused: 2 errors, 1 warning\n"}, {1, 2, 2, "refused: 1 error, 2 warnings\n"},
    };
    for (const auto& c : cases) {
        PortVqmCheckReport report;
        // Puts in the given number of one-letter messages, so the text holds as many error lines
        // as the table says.
        report.errors.assign(c.errors, "e");
        report.warnings.assign(c.warnings, "w");
        const std::string text = vqm_check_report_text(report, c.code);
        // The search starts at the character before the final line feed and so finds the break
        // ahead of the last line. When the verdict is the only line, rfind gives npos, and npos +
        // 1 wraps to 0, which takes the whole text.
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), c.verdict) << text;
        // Errors come before warnings, so the first error line has to start at position 0. Without
        // errors the prefix must not occur at all.
        EXPECT_EQ(text.find("error: e\n"), c.errors == 0 ? std::string::npos : 0u) << text;
    }
}

// A long unit name is cut between characters, so the error line stays valid UTF-8 within 399 bytes; a
// control byte in it is written out, so the line stays one.
TEST_F(VqmCheck, AMapsTextInAnErrorStaysOneLineWithinItsRoom) {
    // 300 characters of two bytes each make 600 bytes, well past the room in a line, so the
    // message has to be cut within the name.
    std::string name;
    for (int i = 0; i < 300; ++i) {
        name += "\xc3\xa9";
    }
    // These are six plain characters that the JSON reader turns into one control byte. It follows
    // the 600 bytes and falls in the part that is cut away; the short name further down shows how
    // such a byte is written.
    name += "\\u0001";
    PortVqmCheckReport report;
    const int          code = vqm_check_map(
                 put_map(map_json(16, 16, kOneHuman, R"(, "units": [{"type": ")" + name + "\"}]")), true, report);
    EXPECT_EQ(code, 1);
    // Stops the test here, because the next line reads the first error.
    ASSERT_EQ(report.errors.size(), 1u);
    const std::string& line = report.errors[0];
    EXPECT_LE(line.size(), 399u);
    // A cut between two-byte characters gives up little room, so a line shorter than 397 bytes
    // would mean that more of the name was dropped than needed.
    EXPECT_GE(line.size(), 397u);
    // rfind with position 0 looks at the very start alone, which makes it a test of the prefix.
    EXPECT_EQ(line.rfind("unknown unit \xc3\xa9", 0), 0u) << line;
    // The prefix takes 13 of the 399 bytes and leaves 386, room for 193 whole characters. An odd
    // remainder would mean that half a character was left at the end.
    EXPECT_EQ((line.size() - std::string("unknown unit ").size()) % 2, 0u) << "cut inside a character";

    PortVqmCheckReport control;
    // The string is raw, so the escapes reach the JSON reader as written and are decoded there
    // into a control byte, a tab and a carriage return.
    EXPECT_EQ(vqm_check_map(put_map(map_json(16, 16, kOneHuman, R"(, "units": [{"type": "a\u0001\tb\r"}])")),
                            true, control),
              1);
    ASSERT_EQ(control.errors.size(), 1u);
    // The tab and the carriage return come out as short escapes and the other control byte as two
    // hex digits.
    EXPECT_EQ(control.errors[0], "unknown unit a\\x01\\tb\\r");
}

// The checker writes nothing but its report: no cache file, no scenario beside the map.
TEST_F(VqmCheck, TheCommandWritesTheReportAndItsLogLineAlone) {
    // The map has its tiles but no start location, so each run finds exactly one warning.
    const std::string map    = put_map(map_json(128, 128, kOneHuman), 128 * 128);
    const std::string report = folder_.path() + "report.txt";
    // Two runs over the same paths tell the outputs apart: the report is replaced, while the log
    // grows by a line.
    for (int run = 1; run <= 2; ++run) {
        EXPECT_EQ(vqm_check_command(map.c_str(), report.c_str(), true), 0);
        std::vector<uint8_t> text;
        ASSERT_TRUE(plat::read_file(report, text));
        EXPECT_EQ(
            std::string(text.begin(), text.end()),
            "warning: slot 0 is open to a human but has no start location\nplays: 0 errors, 1 warning\n");
        std::vector<uint8_t> log;
        ASSERT_TRUE(plat::read_file(data_ / "vantrell_vqm.log", log));
        std::string expected;
        for (int k = 0; k < run; ++k) {
            // The log keeps the plural even beside a count of one, unlike the verdict in the
            // report.
            expected += "vqm: check " + map + ": 0 errors, 1 warnings\n";
        }
        EXPECT_EQ(std::string(log.begin(), log.end()), expected) << "every run appends its line";
    }
    EXPECT_FALSE(plat::directory_exists(data_ / "cache"));
    // The first path lies in a folder that does not exist. /dev/full is a Linux device that opens
    // but fails writes as if the disk were full. Both must give code 2, although the map itself
    // plays.
    for (const std::string& path : {folder_.path() + "no/folder/report.txt", std::string("/dev/full")}) {
        EXPECT_EQ(vqm_check_command(map.c_str(), path.c_str(), true), 2) << path;
    }
    // A failed report must not leave behind the folder it was asked to write in.
    EXPECT_FALSE(plat::directory_exists(folder_.path() + "no"));
}

}  // namespace
