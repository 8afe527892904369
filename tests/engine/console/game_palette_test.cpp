#include "engine/console/game_palette.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/dialogs/effects.h"
#include "engine/map/Gamemap.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"

namespace {

// A palette of distinct greys and colours, so that a mix's nearest colour is often a cycling one when
// nothing protects it.
void fill_test_palette() {
    for (int i = 0; i < kPaletteSize; ++i) {
        current_palette[i] = PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>((i * 7) & 0xFF),
                                          static_cast<uint8_t>(255 - i), 0};
    }
}

TEST(GamePaletteEffect, BuildsTablesThatNeverBlendIntoACyclingColourAndFreesThemOnce) {
    PaletteEntry kept[kPaletteSize];
    std::memcpy(kept, current_palette, sizeof kept);
    fill_test_palette();
    const int32_t kept_tileset = map_tileset_index;
    map_tileset_index          = 0;
    int cycling                = 0;
    for (int i = 0; i < kPaletteSize; ++i) {
        cycling += tileset_colour_cycles(i);
    }
    ASSERT_GT(cycling, 0) << "the current tileset has cycling colours to protect";

    start_game_palette_effect(current_palette);
    EXPECT_TRUE(game_palette_effect_running());
    EXPECT_NE(transparency_table(), nullptr);
    EXPECT_NE(blend_setting_table(0), nullptr);
    int built = 0;
    for (int n = 1; n <= 3; ++n) {
        const uint8_t* table = blend_table(n);
        if (table == nullptr) {
            continue;
        }
        ++built;
        // Only true mixes: a colour over itself or over colour 0 stays what it is.
        int cycling_results = 0;
        for (int j = 1; j < 256; ++j) {
            for (int k = 1; k < 256; ++k) {
                if (j != k) {
                    cycling_results += tileset_colour_cycles(table[j * 256 + k]);
                }
            }
        }
        EXPECT_EQ(cycling_results, 0) << "mix table " << n;
    }
    EXPECT_GT(built, 0) << "the 60 % level's table";

    stop_game_palette_effect();
    EXPECT_FALSE(game_palette_effect_running());
    EXPECT_EQ(transparency_table(), nullptr);
    stop_game_palette_effect();  // a second stop finds nothing to free
    EXPECT_FALSE(game_palette_effect_running());
    std::memcpy(current_palette, kept, sizeof kept);
    map_tileset_index = kept_tileset;
}

}  // namespace
