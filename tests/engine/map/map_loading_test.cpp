// Maps written by the fixture tool, loaded the way a game's set-up loads them: the header into the player
// set-up, the tileset, then the game data with its terrain and regions. Broken maps are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/light.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/mapstr.h"
#include "engine/pathing/PathingData.h"
#include "engine/shell/engine_main.h"
#include "engine/svc/svc_game.h"
#include "engine/svc/svc_map.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_map.h"

namespace {

class MapLoading : public ::testing::Test {
protected:
    void SetUp() override {
        saved_expansion_ = expansion_mode;
        expansion_mode   = 1;
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "MarrDat.mpq", tileset_files(fixture::plain_tileset()), &error))
            << error;
    }
    // StormLib loses an open archive's file when another archive is created meanwhile, so every map of a
    // test is written before the game data opens.
    void open_game_data() {
        if (data_ == nullptr) {
            ASSERT_EQ(kovel_archive_open((tmp_ / "MarrDat.mpq").c_str(), 1000, 0, &data_), 1);
        }
    }
    void TearDown() override {
        free_tileset();
        free_pathing_data();
        set_map_terrain(nullptr);
        free_map_strings();
        close_map_archive();
        kovel_archive_close(data_);
        expansion_mode       = saved_expansion_;
        game_takes_map_rules = false;
        map_tileset_index    = 0;
    }

    static std::vector<fixture::ArchiveFile> tileset_files(const fixture::TilesetSpec& spec) {
        std::vector<fixture::ArchiveFile> files;
        for (int n = 0; n < kTilesetCount; ++n) {
            auto more = fixture::write_tileset(kTilesetNames[n], spec);
            files.insert(files.end(), more.begin(), more.end());
        }
        return files;
    }

    std::string write_map(const std::vector<uint8_t>& scenario, const std::string& name = "lowlands.kxm") {
        std::string error;
        EXPECT_TRUE(fixture::write_map_archive(tmp_ / name, scenario, {}, &error)) << error;
        return tmp_ / name;
    }

    // The game's order: header, tileset, game data.
    int load_whole_map(const std::string& path, ScenarioHeader* header) {
        open_game_data();
        if (load_map_for_game(path.c_str(), header, false) == 0) {
            return 0;
        }
        std::string error;
        if (!load_tileset_files(&error)) {
            ADD_FAILURE() << error;
            return 0;
        }
        return load_map_game_data();
    }

    test_support::TempFolder tmp_;
    KovelArchive*            data_            = nullptr;
    uint8_t                  saved_expansion_ = 0;
};

fixture::ScenarioSpec lowlands() {
    fixture::ScenarioSpec spec;
    spec.width  = 64;
    spec.height = 48;
    spec.era    = 5;
    spec.forces = {0, 0, 1, 1, 2, 2, 3, 3, 3, 0, 4, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    spec.strings.push_back("Force of the Fen");
    spec.tiles.assign(static_cast<size_t>(spec.width) * spec.height, 0x0000);
    // A ridge of blocked high ground across the middle, and one tile of each partly walkable kind.
    for (int x = 0; x < 64; ++x) {
        spec.tiles[static_cast<size_t>(20) * spec.width + x] = 0x0010;
    }
    for (int k = 0; k < 16; ++k) {
        spec.tiles[static_cast<size_t>(5) * spec.width + 10 + k] = static_cast<uint16_t>(0x0020 | k);
    }
    spec.tiles[static_cast<size_t>(30) * spec.width + 30] = 0x8000;  // bit 15 on a walkable tile
    return spec;
}

}  // namespace

TEST_F(MapLoading, AFixtureMapLoadsItsHeaderTilesetAndTerrain) {
    fixture::ScenarioSpec spec = lowlands();
    std::string           path = write_map(fixture::write_scenario(spec));
    ScenarioHeader        header{};
    ASSERT_EQ(load_whole_map(path, &header), 1);

    EXPECT_EQ(header.version, 205u);
    EXPECT_EQ(header.condition_kind, 0u) << "no condition file";
    EXPECT_EQ(std::vector<uint8_t>(header.forces, header.forces + 20),
              std::vector<uint8_t>(spec.forces.begin(), spec.forces.end()));
    EXPECT_EQ(map_size.width_tiles, 64);
    EXPECT_EQ(map_size.height_tiles, 48);
    EXPECT_EQ(map_size.width_pixels, 64 * 32);
    EXPECT_EQ(map_tileset_index, 5);
    EXPECT_STREQ(get_map_path(1), path.c_str());
    EXPECT_STREQ(game_map_name, "Fixture Lowlands");
    EXPECT_STREQ(get_map_string(3), "Force of the Fen");
    EXPECT_TRUE(map_vcod_agrees) << "the tools write the program's own block";
    for (int slot = 0; slot < 12; ++slot) {
        EXPECT_EQ(setup_player_slots[slot].slot_id, slot);
        EXPECT_EQ(setup_player_slots[slot].network_id, -1);
        EXPECT_EQ(player_slots[slot].type, setup_player_slots[slot].type) << "copied into the game's table";
    }
    EXPECT_EQ(setup_player_slots[0].type, 6);
    EXPECT_EQ(setup_player_slots[1].race, 1);
    EXPECT_EQ(setup_player_slots[3].race, 6) << "race 5 lets the player choose";
    EXPECT_EQ(setup_player_slots[11].type, 0) << "slots 8..11 are cleared";

    // Tile flags: walkable low ground, the ridge, the partly walkable tiles, bit 15 and the bottom edge.
    auto flags = [](int x, int y) { return map_tile_flags[static_cast<size_t>(y) * 64 + x]; };
    EXPECT_EQ(flags(30, 10) & 0xFFFF0000u, kTileWalkable);
    EXPECT_EQ(flags(30, 10) & 0xFFFF, 0xFFFFu) << "the MASK hides every tile from players 0..7";
    EXPECT_EQ(flags(15, 20) & 0xFFFF0000u,
              kTileFewWalkable | kTileHighGround | kTileBlocksSight | 0x00020000u)
        << "of group 1's flags 0x0003 only bit 1 is kept, as bit 17";
    const uint32_t partly[] = {kTileFewWalkable, kTileFewWalkable | kTilePartlyWalking,
                               kTileFewWalkable | kTilePartlyWalking};
    EXPECT_EQ(flags(10, 5) & 0xFFFF0000u, partly[0]) << "no walkable mini-tiles";
    EXPECT_EQ(flags(11, 5) & 0xFFFF0000u, partly[1]);
    EXPECT_EQ(flags(22, 5) & 0xFFFF0000u, kTileFewWalkable | kTilePartlyWalking) << "12 walkable";
    EXPECT_EQ(flags(23, 5) & 0xFFFF0000u, kTileWalkable | kTilePartlyWalking) << "13 walkable";
    EXPECT_EQ(flags(25, 5) & 0xFFFF0000u, kTileWalkable | kTilePartlyWalking) << "15 walkable";
    EXPECT_EQ(flags(30, 30) & kTileEntryBit15, kTileEntryBit15);
    EXPECT_EQ(map_megatile_grid[30 * 64 + 30], 0x8000);
    EXPECT_EQ(flags(30, 47) & (kTileEdgeBlocked | kTileWalkable), kTileEdgeBlocked) << "the bottom row";
    EXPECT_EQ(flags(2, 46) & (kTileEdgeBlocked | kTileWalkable), kTileEdgeBlocked) << "a bottom corner";
    EXPECT_EQ(flags(30, 46) & (kTileEdgeBlocked | kTileWalkable), kTileWalkable);

    // The regions were built from the terrain: the ridge splits the map into two ground groups.
    ASSERT_NE(pathing_data, nullptr);
    EXPECT_GT(region_count(), 2);
    EXPECT_NE(region_group(region_at(30 * 32, 10 * 32)), region_group(region_at(30 * 32, 30 * 32)));
    EXPECT_EQ(region_group(region_at(2 * 32, 10 * 32)), region_group(region_at(60 * 32, 10 * 32)));

    // The tileset's tables: palette, light tables of the picture's rows, the shading table.
    ASSERT_NE(light_table(1), nullptr);
    EXPECT_EQ(light_table(1)[0], 0) << "the first row is zeros";
    EXPECT_EQ(light_table(1)[256 + 10], 11);
    EXPECT_EQ(light_table(7)[256 * 2 + 10], 10 + 14);
    ASSERT_NE(dark_table(), nullptr);
    EXPECT_EQ(dark_table()[256 * 31 + 77], 77) << "row 31 is the identity";
    EXPECT_EQ(dark_table()[256 * 0 + 77], 77 + 9);
    EXPECT_EQ(tileset.palette[10].green, 245);
    EXPECT_EQ(intensity_table[0], (28 * 0 + 151 * 255 + 4096) / 8192);
}
