// The demo install's colours as the program reads them from its archive: the walks under a window count the
// selection circles and the placement box's free cells by their bright green, so the health bars drawn
// beside a selected unit must show in greens of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/Gamemap.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_kovelbmp.h"
#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The last file of the name, the one the archive keeps.
const std::vector<uint8_t>* file_of(const fixture::ClassicInstall& install, const std::string& name) {
    const std::vector<uint8_t>* found = nullptr;
    for (const fixture::ArchiveFile& f : install.marrdat) {
        if (f.name == name) {
            found = &f.data;
        }
    }
    return found;
}

// The palette numbers of a picture file's first row; empty when it does not decode.
std::vector<uint8_t> first_row(const std::vector<uint8_t>* file) {
    std::vector<uint8_t> row;
    uint8_t*             block = nullptr;
    int32_t              w = 0, h = 0;
    if (file != nullptr && decode_pcx(file->data(), file->size(), &block, &w, &h) && block != nullptr &&
        h > 0) {
        row.assign(block, block + w);
    }
    if (block != nullptr) {
        kovel_free(block, "test", __LINE__, 0);
    }
    return row;
}

TEST(DemoArt, TheHealthBarsShowInNoneOfTheMarksGreen) {
    const fixture::ClassicInstall install = fixture::demo_install();
    const std::vector<uint8_t>*   palette = file_of(install, "Tileset\\fenmoor.wpe");
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->size(), 256u * 4);
    const auto mark = [&](uint8_t entry) {
        const uint8_t* c = &(*palette)[4 * static_cast<size_t>(entry)];
        return fixture::demo_mark_green(c[0], c[1], c[2]);
    };
    // The local player's circles take the selection colours' first row: the green looked for.
    const std::vector<uint8_t> circle = first_row(file_of(install, "game\\tselect.pcx"));
    ASSERT_FALSE(circle.empty());
    EXPECT_TRUE(mark(circle[0])) << "the circles' colour is the marks' green";
    EXPECT_FALSE(mark(fixture::kArtGround)) << "the ground is not";
    // A running game cycles its tileset's colour ranges: the ground or a fog shade inside one would take the
    // range's other colours, the plain tileset's bright greens among them, from frame to frame.
    for (int tileset = 0; tileset < kTilesetCount; ++tileset) {
        uint8_t   firsts[8] = {}, lasts[8] = {};
        const int count = tileset_cycle_ranges(tileset, firsts, lasts, 8);
        for (int r = 0; r < count; ++r) {
            const auto cycles = [&](int entry) { return entry >= firsts[r] && entry <= lasts[r]; };
            EXPECT_FALSE(cycles(fixture::kArtGround)) << "tileset " << tileset << " cycles the ground";
            for (int shade = 0; shade < fixture::kFogShades; ++shade) {
                EXPECT_FALSE(cycles(fixture::kArtFog + shade))
                    << "tileset " << tileset << " cycles fog shade " << shade;
            }
        }
    }
    const std::vector<uint8_t> bars = first_row(file_of(install, "game\\thpbar.pcx"));
    ASSERT_EQ(bars.size(), 19u);
    for (size_t n = 0; n < bars.size(); ++n) {
        EXPECT_FALSE(mark(bars[n])) << "bar colour " << n << " (palette entry " << int(bars[n])
                                    << ") would count as a circle's or a free cell's pixel";
    }
}

}  // namespace
