// The designs that ship with the program, found where the build copied them beside it, each resolved and
// loaded through the whole path as the active design loads them: not one message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_files.h"

namespace {

struct BuiltInCase {
    const char* design;
    const char* layout;
    const char* size;
    const char* material;
    const char* layout_file;  // the file's name below "huds/"
    const char* style_file;
};

std::string ends_of(const std::string& path, size_t parts) {
    size_t at = path.size();
    for (size_t i = 0; i < parts && at != std::string::npos; ++i) {
        at = at == 0 ? std::string::npos : path.find_last_of('/', at - 1);
    }
    return at == std::string::npos ? path : path.substr(at + 1);
}

TEST(HudBuiltInDesigns, EveryDesignResolvesAndLoadsWithoutAMessage) {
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
        std::string layout_file, style_file, package_file = "left over";
        ASSERT_TRUE(resolve_hud_design(c.design, c.layout, c.size, c.material, layout_file, style_file,
                                       &package_file));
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
        for (const std::string& error : report.errors) {
            ADD_FAILURE() << "error: " << error;
        }
        for (const std::string& warning : report.warnings) {
            ADD_FAILURE() << "warning: " << warning;
        }
        EXPECT_EQ(layout.filesFolder, folder_of_path(layout_file) + "files/");
    }
}

}  // namespace
