// The designs that ship with the program, found where the build copied them beside it, each resolved and
// loaded through the whole path as the active design loads them: not one message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_settings.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_hud_design.h"

namespace {

// The first four members are the choices as the settings name them; the last two are the files
// they must resolve to.
struct BuiltInCase {
    const char* design;
    const char* layout;
    const char* size;
    const char* material;
    const char* layout_file;  // the file's name below "huds/"
    const char* style_file;
};

// The last parts components of a path, so that the build folder in front does not matter:
// "/b/huds/styles/a.json" with 3 gives "huds/styles/a.json". A path with too few slashes comes
// back whole.
std::string ends_of(const std::string& path, size_t parts) {
    size_t at = path.size();
    for (size_t i = 0; i < parts && at != std::string::npos; ++i) {
        // Each step searches from just before the slash found last. At position 0 nothing lies
        // before it, and at - 1 would wrap round to the largest size_t, so the search ends there.
        at = at == 0 ? std::string::npos : path.find_last_of('/', at - 1);
    }
    return at == std::string::npos ? path : path.substr(at + 1);
}

TEST(HudBuiltInDesigns, EveryDesignResolvesAndLoadsWithoutAMessage) {
    // The file names do not always follow the choices: "flank-right" in size "min" uses a layout
    // file without "-min", "rust" shares the gunmetal style, and "r9" takes a style file named r8.
    const BuiltInCase cases[] = {
        {"mech", "span", "full", "gunmetal", "huds/mech-span.json", "huds/styles/mech-gunmetal.json"},
        {"mech", "span", "min", "graphite", "huds/mech-span-min.json", "huds/styles/mech-graphite.json"},
        {"mech", "flank", "full", "blackout", "huds/mech-flank.json", "huds/styles/mech-blackout.json"},
        {"mech", "flank-right", "min", "rust", "huds/mech-flank-right.json",
         "huds/styles/mech-gunmetal.json"},
        {"r9", "span", "full", "gunmetal", "huds/velkar-r9.json", "huds/styles/velkar-r8.json"},
    };
    for (const BuiltInCase& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.layout + " " + c.size + " " + c.material);
        // Starts with text of its own, so that a resolver which leaves this output untouched fails
        // the check below.
        std::string layout_file, style_file, package_file = "left over";
        ASSERT_TRUE(resolve_hud_design(c.design, c.layout, c.size, c.material, layout_file, style_file,
                                       &package_file));
        // Two components cover a layout directly in "huds/", three one below "styles/". Style
        // files are always compared by three.
        EXPECT_EQ(
            ends_of(layout_file, std::string(c.layout_file).find("styles") == std::string::npos ? 2 : 3),
            c.layout_file);
        EXPECT_EQ(ends_of(style_file, 3), c.style_file);
        EXPECT_EQ(package_file, "");
        ASSERT_TRUE(plat::file_exists(layout_file)) << layout_file;
        ASSERT_TRUE(plat::file_exists(style_file)) << style_file;

        PortHudLayout layout;
        PortHudReport report;
        EXPECT_TRUE(load_hud_design_files(layout_file, style_file, "#40c0ff", {}, layout, report, "light"));
        // Every message becomes a failure of its own with its text. Warnings count too, so a
        // design that loads but warns still fails here.
        for (const std::string& error : report.errors) {
            ADD_FAILURE() << "error: " << error;
        }
        for (const std::string& warning : report.warnings) {
            ADD_FAILURE() << "warning: " << warning;
        }
        // The design's pictures are looked for beside its layout file, so a layout in "huds/" gets
        // "huds/files/".
        EXPECT_EQ(layout.filesFolder, folder_of_path(layout_file) + "files/");
    }
}

// A user design, as a folder and as a package, chosen in the settings and loaded as the active design loads
// it: the settings' files, their option values, the load and its report.
TEST(HudBuiltInDesigns, UserDesignsLoadThroughTheSettingsAndReportThatTheyPlay) {
    // Comes first because the user designs folder lies within this store's folder.
    test_support::TestSettingsStore settings;
    const std::string               user   = user_hud_folder();
    fixture::HudDesignFiles         design = fixture::small_hud_design("Warden deck");
    ASSERT_TRUE(fixture::write_hud_design_folder(user + "deck/", design));
    // The same design is written a second time as a single package file, so both forms must give
    // the same result. The ending ".hud" in the setting tells them apart.
    const std::vector<uint8_t> package = fixture::hud_design_package(design, true);
    ASSERT_TRUE(plat::write_file_atomic(user + "deck.hud", package.data(), package.size()));
    forget_hud_settings();
    for (const char* chosen : {"user:deck", "user:deck.hud"}) {
        SCOPED_TRACE(chosen);
        settings_set_text("hud", "design", chosen);
        const PortHudSettings read = read_hud_settings();
        ASSERT_FALSE(read.layoutFile.empty());
        PortHudLayout layout;
        PortHudReport report;
        // Unlike the test above, which passes fixed values, this load takes its light, selection
        // and option values from the settings just read.
        const bool    plays = load_hud_design_files(
               read.layoutFile, read.styleFile, read.light,
               [&](const std::string& id) { return hud_option_value(read, id); }, layout, report,
               read.selection);
        EXPECT_TRUE(plays) << testing::PrintToString(report.errors);
        write_hud_load_report(read.layoutFile, read.styleFile, plays, report);
        std::vector<uint8_t> text;
        ASSERT_TRUE(plat::read_file(settings.folder() + "vantrell_hud.log", text));
        // The whole text is compared, so an added error or warning line would fail, and the second
        // design's report must replace the first one's instead of following it.
        EXPECT_EQ(std::string(text.begin(), text.end()),
                  "HUD " + read.layoutFile + " with " + read.styleFile + ": plays\n");
        // Holds for the package as well: its picture has to be on disk as a plain file once the
        // load is done.
        EXPECT_TRUE(plat::file_exists(layout.filesFolder + "plate.png")) << layout.filesFolder;
    }
    // Settings read from this test's store must not be carried into a later test, as the store
    // ends with this one.
    forget_hud_settings();
}

}  // namespace
