// The menus' map preview: a map read for its picture only, beside whatever the game's map and tileset hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/console/minimap_panel.h"
#include "engine/map/Gamemap.h"
#include "engine/map/light.h"
#include "engine/map/los.h"
#include "engine/map/minimap.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/preview_tileset.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using namespace dialog_test;

// Three megatiles whose pictures are all colour 10 + m; tile group g shows megatile g. The menus' palette
// holds the tileset's colour c at index 255 - c, so a pixel of megatile m is 245 - m only when the preview
// maps the tileset's colours onto the menus' palette.
class MinimapPreview : public DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        // Both palettes are globals shared with other tests, so they are copied before the loop
        // below overwrites the target.
        std::memcpy(saved_target_, target_palette, sizeof saved_target_);
        std::memcpy(saved_current_, current_palette, sizeof saved_current_);
        for (int j = 0; j < 256; ++j) {
            const int c       = 255 - j;
            // Index 245, for example, gets c = 10 and so the colour (10, 245, 5). The first
            // component differs in every entry, so no two entries are equal.
            target_palette[j] = {static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c),
                                 static_cast<uint8_t>(c / 2), 0};
        }
        std::vector<fixture::ArchiveFile> files;
        for (int n = 0; n < kTilesetCount; ++n) {
            // Every tileset goes into the archive, so the one that a map's era selects is there
            // whichever it is.
            for (fixture::ArchiveFile& f : test_support::preview_tileset_files(kTilesetNames[n])) {
                files.push_back(std::move(f));
            }
        }
        const BuiltinDialog* row = find_builtin_dialog_row("rez\\minimappreview.bin");
        ASSERT_NE(row, nullptr);
        files.push_back({"rez\\minimappreview.bin", builtin_dialog_bytes(*row)});
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "Data.mpq", files, &error)) << error;
        good_map_                   = write_map("fenway.kxm", fixture::write_scenario(fen_plan()));
        std::vector<uint8_t> broken = fixture::write_scenario(fen_plan());
        // Only the tag changes. Sizes and all other sections stay valid, so the missing terrain is
        // the one reason to refuse this map.
        rename_section(&broken, "MTXM", "XXXX");
        no_terrain_               = write_map("bare.kxm", broken);
        fixture::ScenarioPlan far = fen_plan();
        // The group is the value shifted right by 4, so 0x0070 is group 7. One bad tile among 960
        // must be enough for a refusal.
        far.tiles[5]              = 0x0070;  // group 7: the tileset has three
        far_group_                = write_map("far.kxm", fixture::write_scenario(far));
        ASSERT_EQ(kovel_archive_open((tmp_ / "Data.mpq").c_str(), 1000, 0, &archive_), 1);
    }
    // Runs after a failed assertion too, so a test that stops early still gives the palettes back.
    // The minimap and the preview are freed while the archive is still open.
    void TearDown() override {
        free_minimap();
        free_minimap_preview();
        minimap_preview = false;
        kovel_archive_close(archive_);
        std::memcpy(target_palette, saved_target_, sizeof saved_target_);
        std::memcpy(current_palette, saved_current_, sizeof saved_current_);
        DialogStage::TearDown();
    }
    // 40 x 24 tiles, tile (x, y) of group (x + y) % 3; era 2.
    static fixture::ScenarioPlan fen_plan() {
        fixture::ScenarioPlan plan;
        plan.width  = 40;
        plan.height = 24;
        plan.era    = 2;
        plan.tiles.resize(static_cast<size_t>(plan.width) * plan.height);
        for (int y = 0; y < plan.height; ++y) {
            for (int x = 0; x < plan.width; ++x) {
                // The group goes above the low four bits, which stay 0: tile (1, 1) has group 2
                // and is stored as 0x0020. Neighbouring tiles always differ, so a picture shifted
                // by a single tile is wrong at every pixel.
                plan.tiles[static_cast<size_t>(y) * plan.width + x] =
                    static_cast<uint16_t>(((x + y) % 3) << 4);
            }
        }
        return plan;
    }
    // Overwrites the first place where the four bytes occur, whether or not it is a header, and
    // keeps the data's length. If nothing matches it records a failure, since the test would
    // otherwise go on with an intact map.
    static void rename_section(std::vector<uint8_t>* data, const char* from, const char* to) {
        for (size_t i = 0; i + 4 <= data->size(); ++i) {
            if (std::memcmp(data->data() + i, from, 4) == 0) {
                std::memcpy(data->data() + i, to, 4);
                return;
            }
        }
        ADD_FAILURE() << from << " not found";
    }
    std::string write_map(const std::string& name, const std::vector<uint8_t>& scenario) {
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(fixture::write_map_archive(tmp_ / name, scenario, {}, &error)) << error;
        return tmp_ / name;
    }
    // The composite as the panel shows it: 2 x 2 pixels a tile (the map's larger side is at most 64).
    static void expect_fen_picture() {
        // The sizes are fatal checks because the loops below index the composite by them: 40 tiles
        // give 80 pixels and 24 give 48.
        ASSERT_EQ(minimap_scale.width, 80);
        ASSERT_EQ(minimap_scale.height, 48);
        ASSERT_EQ(minimap_composite.size(), 80u * 48u);
        // Mismatches are counted, so a wrong picture gives one failure with a number instead of up
        // to 3840.
        int wrong = 0;
        for (int py = 0; py < 48; ++py) {
            for (int px = 0; px < 80; ++px) {
                // Halving a pixel position gives its tile: pixel (3, 0) is in tile (1, 0), so m is
                // 1 and the expected index is 244.
                const int m = ((px >> 1) + (py >> 1)) % 3;
                wrong += minimap_composite[static_cast<size_t>(py) * 80 + px] != 245 - m;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
    std::string              good_map_, no_terrain_, far_group_;
    PaletteEntry             saved_target_[256]{};
    PaletteEntry             saved_current_[256]{};
};

TEST_F(MinimapPreview, TheMapsTerrainShowsInTheMenusColoursAndNoGameStateChanges) {
    // A game's map of another size and its fog and tables stay as they are.
    set_map_size(16, 16);
    // One flag for each of the 16 x 16 tiles. The preview's map has 960 tiles, so both a resize
    // and a write would show in the comparison below.
    map_tile_flags.assign(256, 0x1234u);
    const bool           tileset_was_loaded = tileset_loaded;
    const FogShadeGrids  fog                = fog_shade_grids;
    const uint8_t        fog_level          = fog_full_level;
    // The tables are copied by value before loading, because the comparison needs their old
    // contents after the preview has been drawn.
    std::vector<uint8_t> shading(shading_table, shading_table + sizeof shading_table);
    std::vector<uint8_t> intensity(intensity_table, intensity_table + sizeof intensity_table);
    PaletteEntry         menus[256];
    std::memcpy(menus, target_palette, sizeof menus);
    PaletteEntry shown[256];
    std::memcpy(shown, current_palette, sizeof shown);
    const LightTable first_light = light_tables[0];

    std::string error;
    ASSERT_TRUE(load_minimap_preview(good_map_.c_str(), &error)) << error;
    EXPECT_TRUE(minimap_preview_loaded());
    open_minimap_preview();
    ASSERT_NE(minimap_panel, nullptr);
    // The picture is checked before the state, so the comparisons below cover loading, opening and
    // drawing together.
    expect_fen_picture();

    EXPECT_EQ(std::memcmp(menus, target_palette, sizeof menus), 0);
    EXPECT_EQ(std::memcmp(shown, current_palette, sizeof shown), 0);
    EXPECT_EQ(map_size.width_tiles, 16);
    EXPECT_EQ(map_size.height_tiles, 16);
    EXPECT_EQ(map_tile_flags, std::vector<uint32_t>(256, 0x1234u));
    EXPECT_EQ(tileset_loaded, tileset_was_loaded);
    EXPECT_EQ(fog_shade_grids.raw, fog.raw);
    EXPECT_EQ(fog_shade_grids.fine, fog.fine);
    EXPECT_EQ(fog_shade_grids.coarse_size, fog.coarse_size);
    EXPECT_EQ(fog_full_level, fog_level);
    EXPECT_EQ(std::vector<uint8_t>(shading_table, shading_table + sizeof shading_table), shading);
    EXPECT_EQ(std::vector<uint8_t>(intensity_table, intensity_table + sizeof intensity_table), intensity);
    EXPECT_EQ(light_tables[0].table, first_light.table);
    EXPECT_EQ(light_tables[0].rows, first_light.rows);

    // TearDown calls both again, so each of them has to accept being called when its work is
    // already done.
    free_minimap();
    free_minimap_preview();
    EXPECT_FALSE(minimap_preview_loaded());
    // The fixture does not undo the 16 x 16 map, so this test clears it for the ones after it.
    map_tile_flags.clear();
    set_map_size(0, 0);
}

TEST_F(MinimapPreview, ABrokenMapIsRefusedWithItsReasonAndTheLoadedPreviewStays) {
    std::string error;
    // A good preview is loaded first, so that each refusal below has something it could wrongly
    // replace.
    ASSERT_TRUE(load_minimap_preview(good_map_.c_str(), &error)) << error;
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a missing file", tmp_ / "nowhere.kxm", "cannot be read"},
        {"no terrain section", no_terrain_, "has no readable terrain"},
        {"a tile group the tileset lacks", far_group_, "names a tile its tileset lacks"},
    };
    for (const Case& c : cases) {
        // The string is reused, and text left from an earlier case could otherwise satisfy the
        // searches below.
        error.clear();
        EXPECT_FALSE(load_minimap_preview(c.path.c_str(), &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // The message must also name the path of the refused map, not just the reason.
        EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(minimap_preview_loaded()) << c.what;
    }
    // The preview loaded before the refusals is the one shown.
    open_minimap_preview();
    // minimap_preview_loaded alone would not show a preview that was partly overwritten; comparing
    // every pixel does.
    expect_fen_picture();
}

}  // namespace
