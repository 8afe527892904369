// A tileset for map previews: three megatiles whose pictures are all colour 10 + m, tile group g showing
// megatile g, so that a preview's pixel tells which megatile it came from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/fixture/fixture_map.h"

namespace test_support {

inline std::vector<fixture::ArchiveFile> preview_tileset_files(const std::string& stem) {
    fixture::TilesetPlan plan;
    for (uint16_t m = 0; m < 3; ++m) {
        fixture::TileGroupPlan group;
        group.megatiles.fill(m);
        plan.groups.push_back(group);
        plan.megatiles.push_back({});
    }
    std::vector<fixture::ArchiveFile> files;
    for (fixture::ArchiveFile& f : fixture::write_tileset(stem, plan)) {
        if (f.name.ends_with(".vx4")) {
            // Megatile m's sixteen minitiles all name picture m, unflipped.
            f.data.clear();
            for (int m = 0; m < 3; ++m) {
                for (int i = 0; i < 16; ++i) {
                    f.data.push_back(static_cast<uint8_t>(m << 1));
                    f.data.push_back(0);
                }
            }
        } else if (f.name.ends_with(".vr4")) {
            f.data.clear();
            for (int m = 0; m < 3; ++m) {
                f.data.insert(f.data.end(), 64, static_cast<uint8_t>(10 + m));
            }
        }
        files.push_back(std::move(f));
    }
    return files;
}

}  // namespace test_support
