// The demo install's console pictures: the same see-through shape as the console pictures the engine's
// cover mask and the tests' views are built on, each race in its own colours only, and a framed panel with a
// dark well wherever the console draws its minimap, selection, portrait and command card.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "port/base/port_alloc.h"
#include "port/formats/port_kovelbmp.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo_console.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The palette numbers of an 8-bit 640 x 480 picture file; empty when it does not decode so.
std::vector<uint8_t> decoded(const std::vector<uint8_t>& file) {
    uint8_t*             block = nullptr;
    int32_t              w = 0, h = 0;
    std::vector<uint8_t> pixels;
    if (decode_pcx(file.data(), file.size(), &block, &w, &h) && block != nullptr && w == 640 && h == 480) {
        pixels.assign(block, block + 640 * 480);
    }
    if (block != nullptr) {
        kovel_free(block, "test", __LINE__, 0);
    }
    return pixels;
}

const std::vector<uint8_t>& file_of(const fixture::ClassicInstall& install, const std::string& name) {
    static const std::vector<uint8_t> none;
    for (const fixture::ArchiveFile& f : install.marrdat) {
        if (f.name == name) {
            return f.data;
        }
    }
    return none;
}

constexpr char kLetters[4] = {'s', 'v', 'a', 'n'};

TEST(DemoConsole, EachRaceKeepsTheConsolesShapeInItsOwnColours) {
    fixture::ClassicInstall install;
    fixture::add_console_files(install);
    fixture::ClassicInstall demo = install;
    fixture::use_demo_console(demo);
    ASSERT_EQ(demo.marrdat.size(), install.marrdat.size()) << "the pictures replace the stand-ins";
    std::set<int> rows_seen;
    for (int race = 0; race < 4; ++race) {
        SCOPED_TRACE(kLetters[race]);
        const std::string          name     = std::string("game\\") + kLetters[race] + "console.pcx";
        const std::vector<uint8_t> classic  = decoded(file_of(install, name));
        const std::vector<uint8_t> pictured = decoded(file_of(demo, name));
        ASSERT_EQ(classic.size(), 640u * 480u);
        ASSERT_EQ(pictured, fixture::demo_console_pixels(race)) << "the file holds the pixels";
        const int     first = fixture::kFirstPlayerColour + 8 * fixture::kDemoConsoleRows[race];
        std::set<int> shades;
        size_t        shape_differs = 0, foreign = 0;
        for (size_t i = 0; i < classic.size(); ++i) {
            shape_differs += (classic[i] == 0) != (pictured[i] == 0) ? 1 : 0;
            if (pictured[i] != 0) {
                foreign += pictured[i] < first || pictured[i] >= first + 8 ? 1 : 0;
                shades.insert(pictured[i] - first);
            }
        }
        EXPECT_EQ(shape_differs, 0u) << "pixels see-through in one picture and not the other";
        EXPECT_EQ(foreign, 0u) << "pixels outside the race's colour row";
        EXPECT_EQ(shades.size(), 8u) << "the row's every shade, light edges to dark wells";
        rows_seen.insert(fixture::kDemoConsoleRows[race]);
    }
    EXPECT_EQ(rows_seen.size(), 4u) << "every console its own colours";
}

// Where the console draws its parts (the fixture's dialog places), the picture is a panel's dark well,
// inside a frame that is lighter than the well.
TEST(DemoConsole, ThePartsLieInFramedWells) {
    const std::vector<uint8_t> pixels = fixture::demo_console_pixels(1);
    const int                  first  = fixture::kFirstPlayerColour + 8 * fixture::kDemoConsoleRows[1];
    const auto shade = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 640 + x] - first; };
    const struct {
        const char*                      what;
        int                              left, top, width, height;
        const fixture::DemoConsolePanel& panel;
    } parts[] = {
        {"the minimap", 6, 342, 128, 128, fixture::kDemoMinimapPanel},
        {"the selection's picture", 158 + 4, 390 + 4, 60, 60, fixture::kDemoSelectionPanel},
        {"the portrait", 415, 406, fixture::kPortraitSide, fixture::kPortraitSide,
         fixture::kDemoPortraitPanel},
        {"the command card's buttons", 507, 358, 130, 118, fixture::kDemoCardPanel},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.what);
        const int well = shade(part.left + part.width / 2, part.top + part.height / 2);
        EXPECT_EQ(well, 7) << "the darkest shade under the part";
        for (int y = part.top; y < part.top + part.height; ++y) {
            for (int x = part.left; x < part.left + part.width; ++x) {
                ASSERT_GE(x, part.panel.left);
                ASSERT_LT(x, part.panel.right);
                ASSERT_GE(y, part.panel.top);
                ASSERT_LT(y, part.panel.bottom);
            }
        }
        // The frame: the panel's outer line is the lightest shade, lighter than the plate around it.
        const int mid_x = (part.panel.left + part.panel.right) / 2;
        EXPECT_EQ(shade(mid_x, part.panel.top), 0) << "the frame's top line";
        EXPECT_LT(shade(mid_x, part.panel.top + 1), well) << "the frame is lighter than its well";
    }
}

}  // namespace
