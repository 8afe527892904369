// Feeds arbitrary bytes to a whole map load as a game's set-up makes it: the header into the player set-up,
// the tileset its era names, then the game data with its terrain, placed units (every UNIT section of it),
// start locations, settings, locations and triggers, on a unit scene's tables with the fixture's tilesets.
// The bytes are the scenario as a replay carries it, so that no archive is written per input. After each
// input the map is freed and the scene's game made again as its set-up made it.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/map/Gamemap.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/mapstr.h"
#include "engine/motion/CThingy.h"
#include "engine/net/game_settings.h"
#include "engine/pathing/PathingData.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "fuzz/fuzz_temp_folder.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/unit_scene_data.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A scenario of the largest map side with its terrain and validation block is under a megabyte.
constexpr size_t kMostBytes = 1u << 20;

struct Scene {
    std::string                           folder;
    std::unique_ptr<unit_scene::UnitGame> game;
    KovelArchive*                         tilesets = nullptr;

    Scene() : folder(fuzz_support::run_folder("map_load_fuzz", true)) {
        if (folder.empty()) {
            return;
        }
        // The tilesets' archive is written before the scene's archive opens: StormLib loses an open
        // archive's file when another archive is made meanwhile.
        std::vector<fixture::ArchiveFile> files;
        for (int n = 0; n < kTilesetCount; ++n) {
            auto more = fixture::write_tileset(kTilesetNames[n], fixture::plain_tileset());
            files.insert(files.end(), more.begin(), more.end());
        }
        std::string error;
        if (!fixture::write_mpq(folder + "MarrDat.mpq", files, &error)) {
            std::fprintf(stderr, "map_load_fuzz: %s\n", error.c_str());
            return;
        }
        game = std::make_unique<unit_scene::UnitGame>(folder);
        if (!game->error.empty()) {
            std::fprintf(stderr, "map_load_fuzz: %s\n", game->error.c_str());
            game.reset();
            return;
        }
        game->start();
        if (kovel_archive_open((folder + "MarrDat.mpq").c_str(), 1000, 0, &tilesets) != 1) {
            game.reset();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    if (scene.game == nullptr) {
        __builtin_trap();
    }
    if (size > kMostBytes) {
        return 0;
    }
    expansion_mode       = 1;
    replay_playing       = true;
    replay_scenario_data = data;
    replay_scenario_size = static_cast<uint32_t>(size);
    ScenarioHeader header{};
    if (load_map_for_game(nullptr, &header, false) == 1) {
        // The set-up screens seat a player in each open map slot before the game starts.
        for (PlayerSlot& slot : player_slots) {
            if (slot.type == 6) {
                slot.type = 2;
            }
        }
        std::string error;
        if (load_tileset_files(&error)) {
            load_map_game_data(uses_map_settings());
        }
    }
    replay_playing       = false;
    replay_scenario_data = nullptr;
    replay_scenario_size = 0;
    free_tileset();
    free_pathing_data();
    set_map_terrain(nullptr);
    free_map_strings();
    close_map_archive();
    release_thingies();
    release_unit_table();
    scene.game->restart();
    return 0;
}
