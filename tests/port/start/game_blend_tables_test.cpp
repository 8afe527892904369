// The blend tables a game draws its translucent menus and see-through console parts through are built for the
// game's own palette, the tileset's, when the game starts. The screen is still faded out then: tables of the
// palette shown at that moment would blend every pair of colours into one arbitrary entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/dialogs/effects.h"
#include "engine/map/Gamemap.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The 60 % level's table: the source's share of the mix is 5/8.
constexpr int kGameMixTable = 3;

TEST(GameBlendTables, AGameStartsWithTheMixesOfItsTilesetsPalette) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions options;
    options.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    options.seed        = 5;
    options.frame_cap   = 2;
    bool checked        = false;
    options.after_frame = [&checked](uint32_t frame) {
        if (frame != 1) {
            return;
        }
        checked              = true;
        const uint8_t* mixes = blend_table(kGameMixTable);
        ASSERT_NE(mixes, nullptr);
        // How far each mix's entry lies from the mix of the two colours, over a spread of pairs: the
        // nearest entry of a palette of 256 colours lies close to most mixes.
        const PaletteEntry* palette = tileset.palette;
        int64_t             far     = 0;
        int                 pairs   = 0;
        for (int j = 1; j < 256; j += 7) {
            for (int k = 1; k < 256; k += 11) {
                const PaletteEntry& got  = palette[mixes[j * 256 + k]];
                const int           r    = (5 * palette[j].red + 3 * palette[k].red) / 8 - got.red;
                const int           g    = (5 * palette[j].green + 3 * palette[k].green) / 8 - got.green;
                const int           b    = (5 * palette[j].blue + 3 * palette[k].blue) / 8 - got.blue;
                const bool          near = r * r + g * g + b * b <= 3 * 48 * 48;
                far += near ? 0 : 1;
                ++pairs;
            }
        }
        EXPECT_LT(far * 10, pairs) << far << " of " << pairs << " mixes are far from their colours";
    };
    const DemoGameResult game = play_demo_game(options);
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(checked);
}

}  // namespace
