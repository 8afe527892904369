// The map benchmarks' scene: a temporary folder of its own holding the plain tileset's MapData.mpq, a unit
// game made on it and that archive open for the map's files; the folder goes when the run ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/map/Gamemap.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/unit_scene_data.h"
#include "tools/fixture/fixture_map.h"

namespace bench_support {

struct TilesetGame {
    // Writes a benchmark's own files into the folder; false (with why in `error`) when one cannot be made.
    using WriteFiles = std::function<bool(const std::string& folder, std::string* error)>;

    std::string                           folder;
    std::unique_ptr<unit_scene::UnitGame> game;
    KovelArchive*                         data  = nullptr;
    bool                                  ready = false;

    // `name` tells the folder apart ("vantrell-NAME-bench.XXXXXX"); `write_files` runs after the tileset's
    // archive is written and before any archive opens: StormLib loses an open archive's file otherwise.
    explicit TilesetGame(const std::string& name, const WriteFiles& write_files = {}) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("vantrell-" + name + "-bench.XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        folder = pattern;
        std::string error;
        if (!fixture::write_mpq(folder + "/MapData.mpq",
                                fixture::write_tileset(kTilesetNames[0], fixture::plain_tileset()), &error) ||
            (write_files && !write_files(folder, &error))) {
            return;
        }
        game = std::make_unique<unit_scene::UnitGame>(folder);
        ready =
            game->error.empty() && kovel_archive_open((folder + "/MapData.mpq").c_str(), 1000, 0, &data) == 1;
    }
    ~TilesetGame() {
        kovel_archive_close(data);
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TilesetGame(const TilesetGame&)            = delete;
    TilesetGame& operator=(const TilesetGame&) = delete;
};

}  // namespace bench_support
