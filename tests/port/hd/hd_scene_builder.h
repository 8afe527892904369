// A recorded scene built by hand for the HD tests: primitives with their source ids, GRP sizes and colour
// slots, one atlas picture and a table blob.
#pragma once

#include <cstdint>
#include <vector>

#include "port/scene/port_scene_recorder.h"

namespace test_support {

struct SceneBuilder {
    std::vector<PortScenePrim>  prims;
    std::vector<int32_t>        source_ids;
    std::vector<int32_t>        grp_sizes;
    std::vector<uint8_t>        slots;
    std::vector<PortSceneImage> images = {{0, 8 | 8 << 16, 2 | 3 << 16, 0}};
    std::vector<uint8_t>        tables = std::vector<uint8_t>(80000, 0);

    void add(uint32_t kind, int image, int frame, int32_t table = -1, uint32_t param = 0, uint8_t slot = 0) {
        prims.push_back({kind, 100, 50, 0, 1 | 1 << 16, 8 | 8 << 16, table, param});
        source_ids.push_back(image < 0 ? -1 : int32_t(uint32_t(image) | uint32_t(frame) << 16));
        grp_sizes.push_back(int32_t(16 | 12 << 16));
        slots.push_back(slot);
    }

    PortSceneList list() const {
        PortSceneList l{};
        l.mode        = kSceneModeScreen;
        l.prims       = prims.data();
        l.primCount   = uint32_t(prims.size());
        l.sourceIds   = source_ids.data();
        l.grpSizes    = grp_sizes.data();
        l.colourSlots = slots.data();
        l.images      = images.data();
        l.imageCount  = int32_t(images.size());
        l.tables      = tables.data();
        l.tablesSize  = int32_t(tables.size());
        return l;
    }
};

}  // namespace test_support
