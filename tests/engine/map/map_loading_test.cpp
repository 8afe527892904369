// Maps written by the fixture tool, loaded the way a game's set-up loads them: the header into the player
// set-up, the tileset, then the game data with its terrain and regions. Broken maps are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <optional>
#include "engine/game/game_setup.h"
#include "engine/game/victory.h"
#include "engine/map/Gamemap.h"
#include "engine/map/light.h"
#include "engine/map/map_events.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/mapstr.h"
#include "engine/menus/gluRdy.h"
#include "engine/net/game_settings.h"
#include "engine/pathing/PathingData.h"
#include "engine/scenario/scenario_events.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/event_watch.h"
#include "tests/support/peak_heap.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene_data.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

class MapLoading : public ::testing::Test {
protected:
    void SetUp() override {
        saved_expansion_ = expansion_mode;
        expansion_mode   = 1;
        // Every test here loads its map as a melee game unless it says otherwise, whatever an earlier test
        // of the program left in the settings: a game type's starting units or lock, left set, would keep a
        // test that asks for the map's settings from getting them.
        std::memcpy(saved_template_, game_settings.game_template, sizeof saved_template_);
        std::memset(game_settings.game_template, 0, sizeof game_settings.game_template);
        game_settings.game_template[8] = 1;
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "MarrDat.mpq", tileset_files(fixture::plain_tileset()), &error))
            << error;
    }
    // StormLib loses an open archive's file when another archive is created meanwhile, so every map of a
    // test is written before the game's data (the unit scene's and the tilesets') opens. A new game starts
    // with its unit tables, as the game's set-up makes them before it reads the map's game data.
    void open_game_data() {
        if (data_ == nullptr) {
            game_.emplace(unit_tmp_.path());
            ASSERT_EQ(game_->error, "");
            game_->start();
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
        game_.reset();
        expansion_mode = saved_expansion_;
        std::memcpy(game_settings.game_template, saved_template_, sizeof saved_template_);
        map_tileset_index = 0;
    }

    static std::vector<fixture::ArchiveFile> tileset_files(const fixture::TilesetPlan& plan) {
        std::vector<fixture::ArchiveFile> files;
        for (int n = 0; n < kTilesetCount; ++n) {
            auto more = fixture::write_tileset(kTilesetNames[n], plan);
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
        // The set-up screens seat a player in each open map slot (6) before the game starts.
        for (PlayerSlot& slot : player_slots) {
            if (slot.type == 6) {
                slot.type = 2;
            }
        }
        std::string error;
        if (!load_tileset_files(&error)) {
            ADD_FAILURE() << error;
            return 0;
        }
        return load_map_game_data(uses_map_settings());
    }

    test_support::TempFolder            tmp_;
    test_support::TempFolder            unit_tmp_;
    std::optional<unit_scene::UnitGame> game_;
    KovelArchive*                       data_                                               = nullptr;
    uint8_t                             saved_expansion_                                    = 0;
    uint8_t                             saved_template_[sizeof game_settings.game_template] = {};
};

fixture::ScenarioPlan lowlands() {
    fixture::ScenarioPlan plan;
    plan.width  = 64;
    plan.height = 48;
    plan.era    = 5;
    plan.forces = {0, 0, 1, 1, 2, 2, 3, 3, 3, 0, 4, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    plan.strings.push_back("Force of the Fen");
    plan.tiles.assign(static_cast<size_t>(plan.width) * plan.height, 0x0000);
    // A ridge of blocked high ground across the middle, and one tile of each partly walkable kind.
    for (int x = 0; x < 64; ++x) {
        plan.tiles[static_cast<size_t>(20) * plan.width + x] = 0x0010;
    }
    for (int k = 0; k < 16; ++k) {
        plan.tiles[static_cast<size_t>(5) * plan.width + 10 + k] = static_cast<uint16_t>(0x0020 | k);
    }
    plan.tiles[static_cast<size_t>(30) * plan.width + 30] = 0x8000;  // bit 15 on a walkable tile
    return plan;
}

}  // namespace

TEST_F(MapLoading, AFixtureMapLoadsItsHeaderTilesetAndTerrain) {
    fixture::ScenarioPlan plan = lowlands();
    std::string           path = write_map(fixture::write_scenario(plan));
    ScenarioHeader        header{};
    ASSERT_EQ(load_whole_map(path, &header), 1);

    EXPECT_EQ(header.version, 205u);
    EXPECT_EQ(header.condition_kind, 0u) << "no condition file";
    EXPECT_EQ(std::vector<uint8_t>(header.forces, header.forces + 20),
              std::vector<uint8_t>(plan.forces.begin(), plan.forces.end()));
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
        EXPECT_EQ(player_slots[slot].race, setup_player_slots[slot].race) << "copied into the game's table";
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
    ASSERT_NE(current_map_terrain(), nullptr);
    EXPECT_EQ(current_map_terrain()->tile_flags, map_tile_flags.data());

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

    free_tileset();
    EXPECT_EQ(current_map_terrain(), nullptr) << "the terrain is withdrawn with the grids it points into";
    EXPECT_EQ(light_table(1), nullptr);
    EXPECT_EQ(dark_table(), nullptr);
}

TEST_F(MapLoading, TheMapsUnitsArePlacedForTheSlotsThatPlay) {
    fixture::ScenarioPlan plan = lowlands();
    plan.owners                = {6, 6, 0, 6, 6, 6, 6, 6, 0, 0, 0, 7};
    using namespace unit_scene;
    plan.units = {
        {1, 200, 200, kWorker, 0, 0x2, 0, 50},                       // half its hit points
        {2, 400, 200, kSoldier, 0, 0, 1},                            //
        {3, 600, 200, kSoldier, 0, 0, 2},                            // slot 2 is open: skipped
        {4, 640, 1000, kStartLocation, 0, 0, 0},                     // player 0's start: nothing made
        {5, 900, 1200, kStartLocation, 0, 0, 70},                    // no such player: ignored
        {6, 800, 400, kMinerals, 0, 0x10, 11, 100, 0, 0, 1500},      // neutral
        {7, 800, 600, 230, 0, 0, 0},                                 // a type no table has
        {8, 800, 800, kSoldier, 0, 0, 200},                          // an owner outside the players
        {9, 300, 300, kSoldier, 0x10, 0, 3, 100, 0, 0, 0, 0, 0x10},  // starts invincible
    };
    // "THG2" units: a melee game places only the neutral player's, and never one of a player it lacks.
    plan.sprites = {
        {kMinerals, 1000, 1000, 11, 0}, {kMinerals, 1100, 1000, 200, 0}, {kSoldier, 500, 500, 0, 0}};
    std::string    path = write_map(fixture::write_scenario(plan));
    ScenarioHeader header{};
    ASSERT_EQ(load_whole_map(path, &header), 1);

    std::vector<std::pair<int, int>> placed;  // type, owner
    CUnit*                           worker = nullptr;
    CUnit*                           guard  = nullptr;
    for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        placed.emplace_back(unit->unit_type, unit_owner(unit));
        if (unit->unit_type == kWorker) {
            worker = unit;
        }
        if (unit_owner(unit) == 3) {
            guard = unit;
        }
    }
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::pair<int, int>>{
                          {kSoldier, 1}, {kSoldier, 3}, {kWorker, 0}, {kMinerals, 11}, {kMinerals, 11}}));
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->hit_points, 40 * 256 / 2);
    ASSERT_NE(guard, nullptr);
    EXPECT_NE(guard->status & 0x4000000, 0u);
    EXPECT_EQ(start_locations[0].x, 640);
    EXPECT_EQ(start_locations[0].y, 1000);
    EXPECT_EQ(start_locations[1].x, 0) << "player 1 has no start location";
}

// A map may carry its placed units in more than one UNIT section: each section places its units and adds
// its start locations to those of the sections before it, and a map loaded after it keeps none of them.
TEST_F(MapLoading, EveryUnitSectionAddsItsUnitsAndStartLocations) {
    using namespace unit_scene;
    fixture::ScenarioPlan first = lowlands();
    first.owners                = {6, 6, 6, 6, 6, 6, 6, 6, 0, 0, 0, 7};
    first.units                 = {
                        {1, 640, 1000, kStartLocation, 0, 0, 0},
                        {2, 320, 600, kStartLocation, 0, 0, 1},
                        {3, 200, 200, kSoldier, 0, 0, 0},
    };
    fixture::ScenarioPlan second = first;
    second.units                 = {
                        {4, 900, 300, kStartLocation, 0, 0, 2},
                        {5, 960, 700, kStartLocation, 0, 0, 1},  // a later section's start for the same player wins
                        {6, 400, 400, kSoldier, 0, 0, 2},
    };
    // The second section is the UNIT section of a scenario of its own, appended whole after the first map's.
    std::vector<uint8_t> two_sections = fixture::write_scenario(first);
    {
        const std::vector<uint8_t> more = fixture::write_scenario(second);
        std::vector<uint8_t>       body;
        for (size_t at = 0; at + 8 <= more.size();) {
            const uint32_t length =
                more[at + 4] | more[at + 5] << 8 | more[at + 6] << 16 | uint32_t{more[at + 7]} << 24;
            if (std::memcmp(&more[at], "UNIT", 4) == 0) {
                body.assign(more.begin() + static_cast<std::ptrdiff_t>(at + 8),
                            more.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
            }
            at += 8 + length;
        }
        ASSERT_EQ(body.size(), 3u * 36);
        const std::vector<uint8_t> section = fixture::scenario_section("UNIT", body);
        two_sections.insert(two_sections.end(), section.begin(), section.end());
    }
    fixture::ScenarioPlan after  = first;
    after.units                  = {{7, 100, 100, kStartLocation, 0, 0, 3}};
    const std::string path_two   = write_map(two_sections, "two_sections.kxm");
    const std::string path_after = write_map(fixture::write_scenario(after), "after.kxm");
    ScenarioHeader    header{};
    ASSERT_EQ(load_whole_map(path_two, &header), 1);
    const struct {
        int      slot;
        uint16_t x, y;
    } starts[] = {{0, 640, 1000}, {1, 960, 700}, {2, 900, 300}, {3, 0, 0}};
    for (const auto& c : starts) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(start_locations[c.slot].x, c.x);
        EXPECT_EQ(start_locations[c.slot].y, c.y);
    }
    std::vector<std::pair<int, int>> placed;  // type, owner
    for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        placed.emplace_back(unit->unit_type, unit_owner(unit));
    }
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::pair<int, int>>{{kSoldier, 0}, {kSoldier, 2}}));

    ASSERT_EQ(load_whole_map(path_after, &header), 1);
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        const bool starts_here = slot == 3;
        EXPECT_EQ(start_locations[slot].x, starts_here ? 100 : 0) << "a start kept from the map before";
    }
}

TEST_F(MapLoading, BrokenMapsAreRefusedWithoutHarm) {
    using Edit = std::function<void(fixture::ScenarioPlan&, std::vector<uint8_t>&)>;
    // Finds the first section with the tag and lets the edit change its body in place (or its size word).
    auto section_at = [](std::vector<uint8_t>& data, const char* tag) -> size_t {
        for (size_t at = 0; at + 8 <= data.size();) {
            uint32_t size =
                data[at + 4] | (data[at + 5] << 8) | (data[at + 6] << 16) | (uint32_t(data[at + 7]) << 24);
            if (std::memcmp(&data[at], tag, 4) == 0) {
                return at;
            }
            at += 8 + size;
        }
        return std::string::npos;
    };
    auto drop = [section_at](const char* tag) {
        return Edit([section_at, tag](fixture::ScenarioPlan&, std::vector<uint8_t>& data) {
            if (data.empty()) {
                return;
            }
            size_t at = section_at(data, tag);
            ASSERT_NE(at, std::string::npos) << tag;
            uint32_t size =
                data[at + 4] | (data[at + 5] << 8) | (data[at + 6] << 16) | (uint32_t(data[at + 7]) << 24);
            data.erase(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + 8 + size));
        });
    };
    auto set_size = [section_at](const char* tag, uint32_t size) {
        return Edit([section_at, tag, size](fixture::ScenarioPlan&, std::vector<uint8_t>& data) {
            if (data.empty()) {
                return;
            }
            size_t at = section_at(data, tag);
            ASSERT_NE(at, std::string::npos) << tag;
            std::memcpy(&data[at + 4], &size, 4);
        });
    };
    // The section's byte `offset` (from its body) xored with `mask`, or its 16 operations set to 0..7 twice.
    auto vcod_edit = [section_at](int offset, uint8_t mask) {
        return Edit([section_at, offset, mask](fixture::ScenarioPlan&, std::vector<uint8_t>& data) {
            if (data.empty()) {
                return;
            }
            size_t at = section_at(data, "VCOD");
            ASSERT_NE(at, std::string::npos);
            for (int i = 0; i < 16 && offset < 0; ++i) {
                data[at + 8 + 1024 + static_cast<size_t>(i)] = static_cast<uint8_t>(i % 8);
            }
            if (offset >= 0) {
                data[at + 8 + static_cast<size_t>(offset)] ^= mask;
            }
        });
    };
    auto spec_edit = [](std::function<void(fixture::ScenarioPlan&)> change) {
        return Edit([change](fixture::ScenarioPlan& plan, std::vector<uint8_t>&) { change(plan); });
    };
    struct Case {
        const char* what;
        Edit        edit;
        bool        header_fails;  // else the game data fails
    };
    std::vector<Case> cases = {
        {"no VER", drop("VER "), true},
        {"no DIM", drop("DIM "), true},
        {"no ERA", drop("ERA "), true},
        {"no OWNR", drop("OWNR"), true},
        {"no SIDE", drop("SIDE"), true},
        {"no STR", drop("STR "), true},
        {"no SPRP", drop("SPRP"), true},
        {"no FORC", drop("FORC"), true},
        {"no VCOD", drop("VCOD"), true},
        {"no MTXM", drop("MTXM"), false},
        {"no THG2", drop("THG2"), false},
        {"no UNIT", drop("UNIT"), false},
        {"no COLR", drop("COLR"), false},
        {"a VCOD of 1,039 bytes", set_size("VCOD", 1039), true},
        {"a VCOD of 1,041 bytes", set_size("VCOD", 1041), true},
        {"a VCOD whose operations cancel out", vcod_edit(-1, 0), true},
        {"a VCOD with its first seed changed", vcod_edit(0, 0xFF), true},
        {"a VCOD with an operation changed", vcod_edit(1024, 0x01), true},
        {"a DIM that lies", set_size("DIM ", 3), true},
        {"an OWNR that lies", set_size("OWNR", 13), true},
        {"a UNIT that is no whole record", set_size("UNIT", 35), false},
        {"a THG2 that is no whole record", set_size("THG2", 11), false},
        {"a COLR of 9 bytes", set_size("COLR", 9), false},
        {"an MTXM past the file's end", set_size("MTXM", 0xFFFFFFF0u), false},
        {"a map 1,025 tiles wide", spec_edit([](fixture::ScenarioPlan& s) { s.width = 1025; }), true},
        {"a map 0 tiles high", spec_edit([](fixture::ScenarioPlan& s) { s.height = 0; }), true},
        {"an unknown version", spec_edit([](fixture::ScenarioPlan& s) { s.version = 100; }), true},
        {"a tileset number above 7 keeps its low bits only; 13 is fine",
         spec_edit([](fixture::ScenarioPlan& s) { s.era = 13; }), false},
        {"a tile group the tileset lacks", spec_edit([](fixture::ScenarioPlan& s) { s.tiles[70] = 0x0030; }),
         false},
        {"a tile group far past the groups", spec_edit([](fixture::ScenarioPlan& s) { s.tiles[7] = 0x7FF0; }),
         false},
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        fixture::ScenarioPlan plan = lowlands();
        std::vector<uint8_t>  data;
        cases[i].edit(plan, data);  // plan edits first; byte edits need the bytes
        data = fixture::write_scenario(plan);
        cases[i].edit(plan, data);
        paths.push_back(write_map(data, "broken" + std::to_string(i) + ".kxm"));
    }
    // A map that is sound apart from the broken ones, to show the refusals leave nothing behind.
    std::string sound = write_map(fixture::write_scenario(lowlands()), "sound.kxm");
    for (size_t i = 0; i < cases.size(); ++i) {
        ScenarioHeader header{};
        int            result = load_whole_map(paths[i], &header);
        if (std::string(cases[i].what).find("fine") != std::string::npos) {
            EXPECT_EQ(result, 1) << cases[i].what;
            EXPECT_EQ(map_tileset_index, 5);
        } else {
            EXPECT_EQ(result, 0) << cases[i].what;
        }
        if (cases[i].header_fails) {
            EXPECT_EQ(load_map_for_game(paths[i].c_str(), &header, false), 0) << cases[i].what;
            EXPECT_STREQ(get_map_path(1), "") << cases[i].what;
        }
        EXPECT_EQ(current_map_archive(), nullptr) << "closed after " << cases[i].what;
        free_tileset();
    }
    ScenarioHeader header{};
    EXPECT_EQ(load_whole_map(sound, &header), 1);
}

// A small archive may hold a scenario that claims far more than any map: its whole length (a sound map
// behind one byte more than the cap, which compresses to a few hundred KB) is refused by the header step and
// the raw read before room is made for it; one of exactly the cap's size is read.
TEST_F(MapLoading, AScenarioClaimingMoreThanTheCapIsRefusedBeforeRoomIsMade) {
    std::vector<uint8_t> scenario = fixture::write_scenario(lowlands());
    const size_t         sound    = scenario.size();
    scenario.resize(size_t{kScenarioMaxBytes} + 1, 0);
    const std::string too_large = write_map(scenario, "too_large.kxm");
    scenario.resize(kScenarioMaxBytes);
    const std::string at_cap = write_map(scenario, "at_cap.kxm");
    scenario.resize(sound);
    {
        test_support::PeakHeap peak;
        ScenarioHeader         header{};
        EXPECT_EQ(load_map_for_game(too_large.c_str(), &header, false), 0);
        uint32_t size = 7;
        EXPECT_EQ(read_scenario_chk(too_large.c_str(), &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(current_map_archive(), nullptr);
        test_support::expect_peak_below(peak.peak_bytes(), int64_t{8} << 20, "the refused scenario");
    }
    uint32_t size = 0;
    uint8_t* raw  = read_scenario_chk(at_cap.c_str(), &size);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(size, kScenarioMaxBytes);
    EXPECT_EQ(std::memcmp(raw, fixture::write_scenario(lowlands()).data(), sound), 0);
    free_scenario_chk(raw);
}

TEST_F(MapLoading, ALargeMapsTileFlagsAndTheNarrowestMaps) {
    fixture::ScenarioPlan large = lowlands();
    large.width                 = 1024;
    large.height                = 1024;
    large.tiles.assign(size_t{1024} * 1024, 0x0000);
    for (int x = 0; x < 1024; ++x) {
        large.tiles[size_t{700} * 1024 + x] = 0x0010;
    }
    large.tiles[size_t{1023} * 1024 + 1023] = 0x0020 | 13;
    large.tiles[size_t{5} * 1024 + 1000]    = 0x0020 | 13;
    fixture::ScenarioPlan narrow            = lowlands();
    narrow.width                            = 3;
    narrow.height                           = 1;
    narrow.tiles                            = {0, 0, 0};
    std::string large_path                  = write_map(fixture::write_scenario(large), "large.kxm");
    std::string narrow_path                 = write_map(fixture::write_scenario(narrow), "narrow.kxm");

    ScenarioHeader header{};
    ASSERT_EQ(load_whole_map(large_path, &header), 1);
    auto flags = [](int x, int y) { return map_tile_flags[static_cast<size_t>(y) * 1024 + x]; };
    EXPECT_EQ(flags(1000, 5) & 0xFFFF0000u, kTileWalkable | kTilePartlyWalking);
    EXPECT_EQ(flags(512, 700) & kTileHighGround, kTileHighGround);
    EXPECT_EQ(flags(1023, 1023) & (kTileEdgeBlocked | kTileWalkable | kTilePartlyWalking), kTileEdgeBlocked);
    EXPECT_EQ(flags(1019, 1022) & kTileEdgeBlocked, kTileEdgeBlocked);
    EXPECT_EQ(flags(1018, 1022) & kTileEdgeBlocked, 0u);
    EXPECT_NE(region_group(region_at(100, 100)), region_group(region_at(100, 800 * 32)));
    free_tileset();

    // Three tiles wide and one high: the edge marks stay inside its one row.
    ASSERT_EQ(load_map_for_game(narrow_path.c_str(), &header, false), 1);
    std::string error;
    ASSERT_TRUE(load_tileset_files(&error)) << error;
    read_scenario_game_data(narrow_path.c_str(), uses_map_settings());
    EXPECT_EQ(map_tile_flags[0] & kTileEdgeBlocked, kTileEdgeBlocked);
    EXPECT_EQ(map_tile_flags[2] & kTileEdgeBlocked, kTileEdgeBlocked);
    EXPECT_EQ(map_tile_flags[3] & kTileEdgeBlocked, 0u) << "nothing past the map's three tiles";
}

TEST_F(MapLoading, PathsRacesAndTheSettingsBlock) {
    set_map_path("maps\\Lowland Duel\\duel.kxm", false);
    EXPECT_STREQ(get_map_path(0), "duel.kxm");
    EXPECT_STREQ(get_map_path(1), "maps\\Lowland Duel\\duel.kxm");
    set_map_path("duel.kxm", false);
    EXPECT_STREQ(get_map_path(0), "duel.kxm");

    fixture::ScenarioPlan nameless = lowlands();
    nameless.name_string           = 0;
    std::string    path            = write_map(fixture::write_scenario(nameless));
    ScenarioHeader header{};
    open_game_data();
    ASSERT_EQ(load_map_for_game(path.c_str(), &header, false), 1);
    EXPECT_STREQ(game_map_name, "");

    // A title longer than the game's 31 bytes is cut before the character the limit splits, never inside it.
    for (const auto& [title, kept] : std::vector<std::pair<std::string, std::string>>{
             {std::string(30, 'a') + "\xED\x95\x9C", std::string(30, 'a')},  // UTF-8 "han" across byte 31
             {std::string(31, 'b') + "c", std::string(31, 'b')},
             {std::string(28, 'd') + "\xED\x95\x9C", std::string(28, 'd') + "\xED\x95\x9C"},
         }) {
        fixture::ScenarioPlan titled  = lowlands();
        titled.strings[0]             = title;
        const std::string titled_path = write_map(fixture::write_scenario(titled), "titled.kxm");
        ASSERT_EQ(load_map_for_game(titled_path.c_str(), &header, false), 1);
        EXPECT_EQ(std::string(game_map_name), kept) << title.size();
    }

    // The settings tables round-trip through a saved game's blocks, from the columns and back into them; an
    // old save reads shorter arrays.
    units_dat.hit_points[5] = 0x12345;
    weapons_dat.damage[129] = 77;
    tech_dat.energy[43]     = 9;
    std::string file        = tmp_ / "settings.bin";
    FILE*       out         = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(save_map_settings_tables(out), 1);
    std::fclose(out);
    units_dat.hit_points[5] = 0;
    weapons_dat.damage[129] = 0;
    tech_dat.energy[43]     = 0;
    FILE* in                = std::fopen(file.c_str(), "rb");
    ASSERT_EQ(load_map_settings_tables(in, 3), 1);
    std::fclose(in);
    EXPECT_EQ(units_dat.hit_points[5], 0x12345);
    EXPECT_EQ(weapons_dat.damage[129], 77);
    EXPECT_EQ(tech_dat.energy[43], 9);
    in = std::fopen(file.c_str(), "rb");
    EXPECT_EQ(load_map_settings_tables(in, 2), 0) << "an old save's arrays are shorter than these blocks";
    std::fclose(in);
}

namespace {

std::vector<uint8_t> without_section(std::vector<uint8_t> data, const char* tag) {
    for (size_t at = 0; at + 8 <= data.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &data[at + 4], 4);
        if (std::memcmp(&data[at], tag, 4) == 0) {
            data.erase(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + 8 + size));
            continue;
        }
        at += 8 + size;
    }
    return data;
}

std::vector<uint8_t> with_section(std::vector<uint8_t> data, const char* tag,
                                  const std::vector<uint8_t>& body) {
    auto more = fixture::scenario_section(tag, body);
    data.insert(data.end(), more.begin(), more.end());
    return data;
}

void put16(std::vector<uint8_t>& body, size_t at, uint16_t value) {
    body[at]     = static_cast<uint8_t>(value);
    body[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

TEST_F(MapLoading, StringsFormsReplaysAndTheRawScenario) {
    fixture::ScenarioPlan plan = lowlands();
    // Two "STR " sections: the handler runs for both and the later one stays.
    std::vector<uint8_t> twice =
        with_section(fixture::write_scenario(plan), "STR ", fixture::map_string_block({"Second Lowlands"}));
    // Version 64 reads "STRx" without "STR "; version 59 without "STR " fails.
    fixture::ScenarioPlan v64 = lowlands();
    v64.version               = 64;
    std::vector<uint8_t> strx = {1, 0, 0, 0, 8, 0, 0, 0, 'W', 'i', 'd', 'e'};  // count 1, string at 8
    std::vector<uint8_t> only_strx =
        with_section(without_section(fixture::write_scenario(v64), "STR "), "STRx", strx);
    fixture::ScenarioPlan v59     = lowlands();
    v59.version                   = 59;
    std::vector<uint8_t> no_str59 = without_section(fixture::write_scenario(v59), "STR ");
    // A condition file in an unsigned map counts as none.
    std::vector<uint8_t>              plain = fixture::write_scenario(plan);
    std::vector<fixture::ArchiveFile> cnd   = {
          {"Tourn_1.cnd", {1}}, {"League_0.cnd", {1}}, {"Ladder_2.cnd", {1}}};
    std::string error;
    ASSERT_TRUE(fixture::write_map_archive(tmp_ / "ladder.kxm", plain, cnd, &error)) << error;
    std::string twice_path = write_map(twice, "twice.kxm");
    std::string strx_path  = write_map(only_strx, "wide.kxm");
    std::string v59_path   = write_map(no_str59, "old.kxm");
    open_game_data();

    ScenarioHeader header{};
    ASSERT_EQ(load_map_for_game(twice_path.c_str(), &header, false), 1);
    EXPECT_STREQ(get_map_string(1), "Second Lowlands");
    EXPECT_STREQ(game_map_name, "Second Lowlands");
    ASSERT_EQ(load_map_for_game(strx_path.c_str(), &header, false), 1);
    EXPECT_EQ(header.version, 64u);
    EXPECT_EQ(map_string_chunk_kind(), kMapStringsExtended);
    EXPECT_STREQ(game_map_name, "Wide") << "the kept NUL ends the last string";
    EXPECT_EQ(load_map_for_game(v59_path.c_str(), &header, false), 0);

    uint32_t kind = 99;
    ASSERT_EQ(open_map_archive_checked((tmp_ / "ladder.kxm").c_str(), &kind, 0, nullptr), 1);
    EXPECT_EQ(kind, 0u) << "the condition file needs the maker's signature";
    int ok = 1;
    EXPECT_EQ(verify_map_signature((tmp_ / "ladder.kxm").c_str(), &ok), 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(verify_map_signature((tmp_ / "missing.kxm").c_str(), &ok), 0);
    EXPECT_EQ(open_map_archive_checked((tmp_ / "missing.kxm").c_str(), &kind, 0, nullptr), 0);

    // The raw scenario, and a replay's stored copy read in place of a map file that is gone.
    uint32_t size = 0;
    uint8_t* raw  = read_scenario_chk((tmp_ / "ladder.kxm").c_str(), &size);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + size), plain);
    EXPECT_EQ(current_map_archive(), nullptr);
    replay_playing       = true;
    replay_scenario_data = raw;
    replay_scenario_size = size;
    EXPECT_EQ(load_map_for_game("maps\\gone.kxm", &header, false), 1);
    EXPECT_STREQ(game_map_name, "Fixture Lowlands");
    EXPECT_EQ(read_scenario_from_memory(raw, size, 3, &header, false), 0) << "an unknown read kind";
    EXPECT_EQ(read_scenario_from_memory(nullptr, size, kReadHeader, &header, false), 0);
    replay_playing       = false;
    replay_scenario_data = nullptr;
    replay_scenario_size = 0;
    free_scenario_chk(raw);
    EXPECT_EQ(read_scenario_chk((tmp_ / "missing.kxm").c_str(), &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// A map that gives the rules tells the game of its triggers once as they are read: the game's listener
// stands in its place and gives each trigger to the player it names.
TEST_F(MapLoading, AMapsTriggersAreToldToTheGameOnce) {
    fixture::ScenarioPlan plan = lowlands();
    plan.version               = 63;
    plan.triggers              = fixture::write_triggers({{{}, {}, {0}}, {{}, {}, {1}}, {{}, {}, {1}}});
    std::string path           = write_map(fixture::write_scenario(plan));
    test_support::EventWatch<MapTriggersRead, MapTriggersReadPlace> triggers(map_triggers_read);
    EXPECT_TRUE(triggers.filled(MapTriggersReadPlace::game));
    open_game_data();
    free_trigger_lists();  // a game an earlier test left loaded keeps its triggers until the next
    game_settings.game_template[8] = 0;  // map settings
    ScenarioHeader header{};
    ASSERT_EQ(load_whole_map(path, &header), 1);
    game_settings.game_template[8] = 1;  // melee
    ASSERT_EQ(triggers.heard.size(), 1u);
    EXPECT_EQ(triggers.heard[0].event.size, 3u * 2400u);
    EXPECT_EQ(count_player_triggers(0), 1);
    EXPECT_EQ(count_player_triggers(1), 2);
    free_trigger_lists();
}

TEST_F(MapLoading, AMapThatGivesTheRulesWritesItsSettings) {
    fixture::ScenarioPlan plan = lowlands();
    plan.version               = 63;
    std::vector<uint8_t> data  = fixture::write_scenario(plan);
    // Unit type 0 takes its own hit points and the damage of its weapons: ground 5, air 110 (past the 100
    // weapons this form has, so 110 keeps its value).
    std::vector<uint8_t> units(4048, 0);
    std::fill(units.begin() + 1, units.begin() + 228, 1);
    units[228] = 0x00;
    units[229] = 0x50;  // 0x5000 = 80 hit points
    put16(units, 3648 + 2 * 5, 33);
    put16(units, 3648 + 2 * 110 % 200, 44);
    // Player 0 keeps its own availability (type 7 off); player 1 takes the global one (on).
    std::vector<uint8_t> availability(5700, 0);
    availability[2736 + 7] = 1;
    std::fill(availability.begin() + 2964 + 228, availability.begin() + 2964 + 2 * 228, 1);
    // A mask shorter than the map: the first ten tiles are hidden from player 0 only.
    data = without_section(without_section(without_section(data, "UNIS"), "PUNI"), "MASK");
    data = with_section(with_section(with_section(data, "UNIS", units), "PUNI", availability), "MASK",
                        std::vector<uint8_t>(10, 0x01));
    std::string path = write_map(data);
    open_game_data();
    units_dat.ground_weapon[0]     = 5;
    units_dat.air_weapon[0]        = 110;
    int32_t  type1_hit_points      = units_dat.hit_points[1];
    uint16_t weapon110_damage      = weapons_dat.damage[110];
    game_settings.game_template[8] = 0;  // map settings
    ScenarioHeader header{};
    ASSERT_EQ(load_whole_map(path, &header), 1);
    EXPECT_EQ(units_dat.hit_points[0], 0x5000);
    EXPECT_EQ(map_settings.hit_points[0], 0x5000u);
    EXPECT_EQ(units_dat.hit_points[1], type1_hit_points) << "type 1 keeps its defaults";
    EXPECT_EQ(weapons_dat.damage[5], 33);
    EXPECT_EQ(weapons_dat.damage[110], weapon110_damage);
    EXPECT_EQ(unit_availability[0][7], 0);
    EXPECT_EQ(unit_availability[1][7], 1);
    EXPECT_EQ(map_tile_flags[9] & 0xFFFF, 0x0101u);
    EXPECT_EQ(map_tile_flags[10] & 0xFFFF, 0xFFFFu) << "the rest keep the fog's start";

    // The same sections are refused in a game that does not take its rules from the map.
    game_settings.game_template[8] = 1;  // melee
    EXPECT_TRUE(game_data_keeps_map_settings()) << "as the read of the map's game data was told";
    ScenarioSectionRef ref{units.data() + units.size(), units.data(), section_tag("UNIS"), 4048};
    kovel_set_last_error(0);
    note_game_data_settings(false);
    EXPECT_EQ(read_map_unit_settings(&ref, 4048, nullptr), 0);
    EXPECT_EQ(kovel_get_last_error(), 87u);
    note_game_data_settings(true);
    EXPECT_EQ(read_map_unit_settings(&ref, 4047, nullptr), 0) << "only the exact size";
    note_game_data_settings(false);
}

// A fixture map's plan says which unit types its players may make. Left empty, the map gives none to anyone
// (a game of the map's settings can then train and build nothing); every_unit_available gives each player
// every type through its own entries, the global ones and the use-global marks alike.
TEST_F(MapLoading, AFixtureMapGivesTheUnitAvailabilityOfItsPlan) {
    struct Case {
        const char*          what;
        std::vector<uint8_t> availability;
        uint8_t              expected;
    };
    const Case cases[] = {
        {"an empty plan", {}, 0},
        {"every unit available", fixture::every_unit_available(), 1},
    };
    open_game_data();
    for (const Case& c : cases) {
        fixture::ScenarioPlan plan = lowlands();
        plan.version               = 63;
        plan.unit_availability     = c.availability;
        const std::string path     = write_map(fixture::write_scenario(plan), std::string("avail") + c.what);
        game_settings.game_template[8] = 0;  // map settings
        ScenarioHeader header{};
        ASSERT_EQ(load_whole_map(path, &header), 1) << c.what;
        int differing = 0;
        for (int player = 0; player < kClassicPlayerSlots; ++player) {
            for (int type = 0; type < kClassicUnitTypes; ++type) {
                differing += unit_availability[player][type] != c.expected ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.what;
        close_map_archive();
    }
    reset_unit_availability();
}

TEST_F(MapLoading, ANarrowLightTableKeepsTheIdentityPastItsWidth) {
    std::string          error;
    fixture::TilesetPlan narrow = fixture::plain_tileset();
    narrow.light_table_width    = 100;
    ASSERT_TRUE(fixture::write_mpq(tmp_ / "Narrow.mpq", tileset_files(narrow), &error)) << error;
    std::string   path = write_map(fixture::write_scenario(lowlands()));
    KovelArchive* over = nullptr;
    open_game_data();
    ASSERT_EQ(kovel_archive_open((tmp_ / "Narrow.mpq").c_str(), 2000, 0, &over), 1);
    ScenarioHeader header{};
    EXPECT_EQ(load_whole_map(path, &header), 1);
    ASSERT_NE(light_table(3), nullptr);
    EXPECT_EQ(light_table(3)[256 + 99], 99 + 3);
    EXPECT_EQ(light_table(3)[256 + 100], 100) << "past the picture's width";
    EXPECT_EQ(light_table(3)[256 * 4 + 255], 255);
    kovel_archive_close(over);
}

TEST_F(MapLoading, TheBriefingAndTheGamesMapArchiveStayOpen) {
    std::string path = write_map(fixture::write_scenario(lowlands()));
    open_game_data();
    set_map_path(path.c_str(), false);
    EXPECT_EQ(read_scenario_briefing(), 1);
    EXPECT_NE(current_map_archive(), nullptr) << "the briefing screen keeps the map's files";
    EXPECT_STREQ(get_map_string(1), "Fixture Lowlands");
    EXPECT_EQ(close_map_archive(), 1);
    EXPECT_EQ(current_map_archive(), nullptr);
    EXPECT_EQ(close_map_archive(), 1) << "none open";

    char folder[64] = {};
    ASSERT_EQ(open_current_map_archive(folder, sizeof(folder)), 1);
    EXPECT_NE(current_map_archive(), nullptr);
    void* file = nullptr;
    EXPECT_EQ(kovel_file_open_ex(nullptr, "dunmedit\\scenario.chk", 0, &file), 1)
        << "the game's lookups find the map's files";
    kovel_file_close(static_cast<KovelFile*>(file));
    close_map_archive();
    set_map_path("", false);
    EXPECT_EQ(open_current_map_archive(folder, sizeof(folder)), 0);
    EXPECT_EQ(read_scenario_briefing(), 0);
}

namespace {

// The reader tells of the map's briefing, its colours and its tileset's colours once each as it reads
// them; the program's listeners stand in each place (the ready room keeps the triggers it hears of).
TEST_F(MapLoading, TheBriefingTheColoursAndTheTilesetsPaletteAreToldOnceEach) {
    fixture::ScenarioPlan plan = lowlands();
    plan.colours               = {7, 6, 5, 4, 3, 2, 1, 0};
    plan.briefing              = fixture::write_triggers({{{}, {}, {17}}, {{}, {}, {17}}, {{}, {}, {17}}});
    std::string path           = write_map(fixture::write_scenario(plan));

    test_support::EventWatch<MapBriefingRead, MapBriefingReadPlace>           briefing(map_briefing_read);
    test_support::EventWatch<MapColoursRead, MapColoursReadPlace>             colours(map_colours_read);
    test_support::EventWatch<TilesetPaletteLoaded, TilesetPaletteLoadedPlace> palette(tileset_palette_loaded);
    EXPECT_TRUE(briefing.filled(MapBriefingReadPlace::ready_room));
    EXPECT_TRUE(colours.filled(MapColoursReadPlace::score_screen));
    EXPECT_TRUE(palette.filled(TilesetPaletteLoadedPlace::scene));
    EXPECT_TRUE(palette.filled(TilesetPaletteLoadedPlace::screen));

    open_game_data();
    set_map_path(path.c_str(), false);
    briefing_clear();
    ASSERT_EQ(read_scenario_briefing(), 1);
    ASSERT_EQ(briefing.heard.size(), 1u);
    EXPECT_EQ(briefing.heard[0].event.count, 3u);
    EXPECT_EQ(briefing.heard[0].event.record_bytes, 2400u);
    EXPECT_EQ(briefing_trigger_count(), 3) << "the ready room keeps each trigger for everyone";
    briefing_clear();
    close_map_archive();
    set_map_path("", false);

    ScenarioHeader header{};
    ASSERT_EQ(load_whole_map(path, &header), 1);
    ASSERT_EQ(colours.heard.size(), 1u);
    EXPECT_EQ(colours.heard[0].event.colours, plan.colours);
    // One load, heard by the scene recorder first and then by the screen.
    ASSERT_EQ(palette.heard.size(), 2u);
    EXPECT_EQ(palette.heard[0].place, TilesetPaletteLoadedPlace::scene);
    EXPECT_EQ(palette.heard[1].place, TilesetPaletteLoadedPlace::screen);
    EXPECT_EQ(palette.heard[0].event.palette, tileset.palette);
    EXPECT_EQ(briefing.heard.size(), 1u) << "a game's load reads no briefing";
}

}  // namespace

namespace {

// The units hear of a tileset's grids as they are made and as they are freed, once each: the air units'
// repulsion grid is made and freed with them.
TEST_F(MapLoading, TheTilesetsGridsAreToldToTheUnitsAsTheyAreMadeAndFreed) {
    std::string path = write_map(fixture::write_scenario(lowlands()));
    test_support::EventWatch<TilesetGridsMade, TilesetGridsMadePlace> made(tileset_grids_made);
    test_support::EventWatch<TilesetFreeing, TilesetFreeingPlace>     freeing(tileset_freeing);
    EXPECT_TRUE(made.filled(TilesetGridsMadePlace::repulse));
    EXPECT_TRUE(freeing.filled(TilesetFreeingPlace::repulse));
    ScenarioHeader header{};
    ASSERT_EQ(load_whole_map(path, &header), 1);
    EXPECT_EQ(made.heard.size(), 1u);
    EXPECT_EQ(freeing.heard.size(), 1u) << "a tileset's load frees the last one first";
    free_tileset();
    EXPECT_EQ(freeing.heard.size(), 2u);
    EXPECT_EQ(made.heard.size(), 1u);
}

}  // namespace
