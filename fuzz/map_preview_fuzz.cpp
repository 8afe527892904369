// Feeds arbitrary bytes to the front end's map previews as the scenario of a map someone else chose: the
// preview record with its picture, a thumbnail and a rectangle of full-resolution terrain whose place the
// input's last bytes pick, over the fixture's plain tilesets (a tile value past their few groups is the
// common case). The unit table's extents are set up front, as a game start leaves them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/units/record/UnitsDat.h"
#include "fuzz/fuzz_temp_folder.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_map_preview.h"
#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A scenario of the largest map side with its terrain is under a megabyte; the cap of unit entries is
// reached well inside this.
constexpr size_t kMostBytes = 12u << 20;

bool open_tilesets() {
    const std::string& folder = fuzz_support::run_folder("map_preview_fuzz");
    if (folder.empty()) {
        return false;
    }
    // The preview's lines go to the front log, in a data folder of the run's own.
    set_data_folder(folder);
    std::vector<fixture::ArchiveFile> files;
    for (int n = 0; n < kTilesetCount; ++n) {
        auto more = fixture::write_tileset(kTilesetNames[n], fixture::plain_tileset());
        files.insert(files.end(), more.begin(), more.end());
    }
    std::string   error;
    KovelArchive* archive = nullptr;
    if (!fixture::write_mpq(folder + "tilesets.mpq", files, &error) ||
        kovel_archive_open((folder + "tilesets.mpq").c_str(), 1000, 0, &archive) != 1) {
        return false;
    }
    for (int type = 0; type < kClassicUnitTypes; ++type) {
        units_dat.bounds[type] = {int16_t(type % 40), int16_t(type % 23), int16_t(1 + type % 31),
                                  int16_t(type % 17)};
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool opened = open_tilesets();
    if (!opened) {
        __builtin_trap();
    }
    if (size > kMostBytes) {
        return 0;
    }
    PortMapPreview preview;
    preview.picture_slot = 0;
    map_preview_from_chk(preview, "fuzzed", data, size);
    const size_t tiles = static_cast<size_t>(preview.width) * static_cast<size_t>(preview.height);
    if (preview.width < 0 || preview.width > kMapSideMax || preview.height > kMapSideMax ||
        (preview.width > 0 && preview.tiles.size() != tiles) ||
        preview.units.size() > kPreviewUnitEntriesMax) {
        std::abort();
    }
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    if (map_thumbnail_from_chk(data, size, 1 + (size % 300), &pixels, &w, &h) &&
        pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
        std::abort();
    }
    const int32_t x = size >= 2 ? int32_t(int8_t(data[size - 1])) * 97 : 0;
    const int32_t y = size >= 2 ? int32_t(int8_t(data[size - 2])) * 89 : 0;
    if (map_region_pixels_from_chk(data, size, x, y, 48, 40, &pixels, &w, &h) &&
        pixels.size() != 48 * 40 * 4) {
        std::abort();
    }
    return 0;
}
