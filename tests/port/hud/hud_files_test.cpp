// A design's files read from a folder of the test's own: the layout and style that do not read, the parts
// folder's first 256 files by name, the size cap, the second load for option values, and the load report.
#include "port/hud/port_hud_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

using hud_test::kPlainLayout;
using hud_test::write_text;

// Reads the whole load report back from the current data folder, so a test needs its own
// TestDataFolder alive before calling this. The read is checked with EXPECT_TRUE because
// googletest's fatal ASSERT macros cannot be used in a function that returns a value.
std::string report_text() {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::read_file(get_data_folder() + "vantrell_hud.log", bytes));
    return std::string(bytes.begin(), bytes.end());
}

struct Loaded {
    bool          plays = false;
    PortHudLayout layout;
    PortHudReport report;
};

// Each call starts from a fresh layout and report, so the messages a test finds come from that one
// load. With no lookup passed, the options argument is an empty function.
Loaded load(const std::string& layout, const std::string& style, const PortHudOptionLookup& options = {}) {
    Loaded loaded;
    loaded.plays = load_hud_design_files(layout, style, "", options, loaded.layout, loaded.report, "");
    return loaded;
}

TEST(HudDesignFiles, FilesThatDoNotReadStopTheLoadWithOneError) {
    test_support::TestDataFolder data;
    const std::string            folder = data.path() + "deck/";
    write_text(folder + "hud.json", kPlainLayout);
    struct FileCase {
        std::string layout;
        std::string style;
        const char* error;
        const char* first_line;
    };
    // Only hud.json exists in the folder. The second case lacks both files and still expects one
    // error, the layout's, so the style's failure must not add another. The last case passes the
    // folder itself as the layout path.
    const FileCase cases[] = {
        {folder + "gone.json", "", "The HUD file {f}gone.json does not read.", "HUD {f}gone.json: refused"},
        {folder + "gone.json", folder + "look.json", "The HUD file {f}gone.json does not read.",
         "HUD {f}gone.json with {f}look.json: refused"},
        {folder + "hud.json", folder + "look.json", "The HUD style {f}look.json does not read.",
         "HUD {f}hud.json with {f}look.json: refused"},
        {folder, "", "The HUD file {f} does not read.", "HUD {f}: refused"},
    };
    // Puts the folder in place of each "{f}", searching from the start again after every
    // replacement; "HUD {f}hud.json with {f}look.json: refused" takes two rounds. The loop ends
    // only if the folder's path does not itself contain "{f}".
    const auto fill = [&](std::string text) {
        for (size_t at; (at = text.find("{f}")) != std::string::npos;) {
            text.replace(at, 3, folder);
        }
        return text;
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.layout + " " + c.style);
        Loaded loaded = load(c.layout, c.style);
        EXPECT_FALSE(loaded.plays);
        EXPECT_EQ(loaded.report.errors, std::vector<std::string>{fill(c.error)});
        EXPECT_TRUE(loaded.report.warnings.empty());
        // All cases share one data folder, so the exact match below also shows that each write
        // replaces the previous report instead of adding to it.
        write_hud_load_report(c.layout, c.style, loaded.plays, loaded.report);
        EXPECT_EQ(report_text(), fill(c.first_line) + "\nerror: " + fill(c.error) + "\n");
    }
}

TEST(HudDesignFiles, ReportLineNamesTheStyleOnlyWhenThereIsOne) {
    test_support::TestDataFolder data;
    PortHudReport                report;
    report.errors   = {"first", "second"};
    report.warnings = {"careful"};
    write_hud_load_report("d/hud.json", "", true, report);
    EXPECT_EQ(report_text(), "HUD d/hud.json: plays\nerror: first\nerror: second\nwarning: careful\n");
    // An empty report leaves just the first line; the errors and the warning written above must be
    // gone.
    write_hud_load_report("d/hud.json", "d/style.json", false, {});
    EXPECT_EQ(report_text(), "HUD d/hud.json with d/style.json: refused\n");
}

TEST(HudDesignFiles, PartsFolderGivesItsFirst256FilesByName) {
    test_support::TempFolder temp;
    const std::string        folder = temp.path() + "deck/";
    write_text(folder + "hud.json", kPlainLayout);
    // Written from the last name to the first, and the ones past the 256th are not JSON: a load that read
    // them, or kept the first 256 the folder happened to list, would be refused.
    for (int i = 299; i >= 0; --i) {
        // Three padded digits make name order equal number order: part099 sorts before part100,
        // where part99 would sort after it.
        char name[32];
        std::snprintf(name, sizeof name, "part%03d.json", i);
        write_text(folder + "parts/" + name, i < 256 ? R"({"parts":{}})" : "not json");
    }
    write_text(folder + "parts/notes.txt", "not a parts file");
    // A folder whose name ends in .json is no parts file. It sorts before part000.json, so
    // counting it would change the front of the list and push part255.json out.
    std::filesystem::create_directories(folder + "parts/folder.json");

    const std::vector<PortHudListedFile> listed = list_parts_files(folder);
    ASSERT_EQ(listed.size(), 256u);
    EXPECT_EQ(listed.front().path, folder + "parts/part000.json");
    EXPECT_EQ(listed.back().path, folder + "parts/part255.json");
    EXPECT_NE(listed.back().time, 0u);
    // The cap holds for any pattern: "*" matches the 300 parts files and notes.txt, yet 256 come
    // back.
    EXPECT_EQ(list_folder_files(folder + "parts/", "*").size(), 256u);
    // The pattern ignores case, so "*.JSON" finds hud.json.
    EXPECT_EQ(list_folder_files(folder, "*.JSON").size(), 1u);

    Loaded loaded = load(folder + "hud.json", "");
    EXPECT_TRUE(loaded.plays) << testing::PrintToString(loaded.report.errors);
    EXPECT_TRUE(loaded.report.errors.empty());
    // The path is derived from the layout's own folder; no "files" folder was created here.
    EXPECT_EQ(loaded.layout.filesFolder, folder + "files/");
}

TEST(HudDesignFiles, PartsFilePastTheCapWarnsThenFailsAsNotJson) {
    test_support::TempFolder temp;
    const std::string        folder = temp.path() + "deck/";
    write_text(folder + "hud.json", kPlainLayout);
    write_text(folder + "parts/big.json", "");
    // resize_file needs an existing file, hence the empty write first. Growing it takes the file
    // one mebibyte past the cap without building that much text.
    std::filesystem::resize_file(folder + "parts/big.json", kHudFileMaxBytes + 1024 * 1024);
    // A valid neighbour, so the refusal can only come from big.json.
    write_text(folder + "parts/fine.json", R"({"parts":{}})");

    Loaded loaded = load(folder + "hud.json", "");
    EXPECT_FALSE(loaded.plays);
    EXPECT_EQ(loaded.report.warnings.front(), "The parts file " + folder + "parts/big.json does not read.");
    ASSERT_FALSE(loaded.report.errors.empty());
}

// A layout with one option whose values move the bar, and a member the checker warns about once per load.
constexpr const char* kOptionLayout =
    R"({"version":3,"screen":1080,"panels":[{"id":"bar","wobble":1,"ax":"left","ay":"top","x":0,"y":0,"w":300,)"
    R"("h":40,"layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]}],)"
    R"("options":[{"id":"place","label":"Place","default":"near","values":[{"id":"near","label":"Near"},)"
    R"({"id":"far","label":"Far","set":{"bar":{"x":500}}}]}]})";

TEST(HudDesignFiles, OptionValueLoadsAgainAndKeepsOnlyThatLoadsMessages) {
    test_support::TempFolder temp;
    const std::string        folder = temp.path() + "deck/";
    write_text(folder + "hud.json", kOptionLayout);
    std::map<std::string, std::string> values;
    std::vector<std::string>           asked;
    // The lookup holds references, so each case below changes its answer through values and reads
    // the ids it was asked for from asked. An id that was never set answers with an empty string.
    const PortHudOptionLookup          lookup = [&](const std::string& id) {
        asked.push_back(id);
        return values[id];
    };

    // The baseline: without a lookup the design loads once and leaves one warning, for "wobble".
    Loaded once = load(folder + "hud.json", "");
    ASSERT_TRUE(once.plays) << testing::PrintToString(once.report.errors);
    ASSERT_EQ(once.report.warnings.size(), 1u) << testing::PrintToString(once.report.warnings);

    struct OptionCase {
        const char* value;
        int         asked;
    };
    // An empty value means no choice, so the first load stands and the earlier message stays ahead
    // of the warning. "far" and "near" each load again and drop it, even though "near" is the
    // default and moves nothing.
    for (const OptionCase c : {OptionCase{"", 1}, OptionCase{"far", 1}, OptionCase{"near", 1}}) {
        SCOPED_TRACE(c.value);
        values["place"] = c.value;
        asked.clear();
        Loaded loaded;
        loaded.report.warnings = {"an earlier message"};
        loaded.plays =
            load_hud_design_files(folder + "hud.json", "", "", lookup, loaded.layout, loaded.report, "");
        EXPECT_TRUE(loaded.plays);
        // The option is asked about once, even when its value causes a second load.
        EXPECT_EQ(asked, std::vector<std::string>{"place"});
        std::vector<std::string> expected = once.report.warnings;
        if (*c.value == '\0') {
            expected.insert(expected.begin(), "an earlier message");
        }
        // For "far" this is the baseline's single warning: the first load's copy is not kept
        // beside the second's.
        EXPECT_EQ(loaded.report.warnings, expected);
        ASSERT_FALSE(loaded.layout.panels.empty());
        EXPECT_EQ(loaded.layout.panels.front().x, std::string(c.value) == "far" ? 500 : 0);
    }
}

}  // namespace
