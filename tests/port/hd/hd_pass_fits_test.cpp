// The HD pass's colour fits kept across frames: the over tables' row shares fitted again only when the
// palette, a table's layout kind or its bytes changed, and the terrain's fog weights counted from the
// scene's mini-tiles when its tileset changes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_renderer.h"
#include "port/looks/port_colour_fit.h"
#include "tests/port/hd/hd_scene_builder.h"
#include "tests/support/gpu_device.h"

namespace {

// One shares object lives through the whole step list and the inputs are changed in place, so a
// step builds on those before it: the fourth table added in one step is the one moved past the end
// in the next. A step passes when the count of new fits matches and the rows equal a fit made from
// scratch, so a kept row that went stale fails even if the count is right.
TEST(HdOverShares, ATableIsFittedAgainOnlyWhenThePaletteItsLayoutOrItsBytesChanged) {
    std::vector<uint8_t>  palette = test_support::pattern_bytes(1024, 5);
    std::vector<uint8_t>  blob    = test_support::pattern_bytes(200000, 6);
    std::vector<uint32_t> tables  = {0, 70000, 130000};
    std::vector<uint32_t> modes   = {2, 3, 2};
    PortHdOverShares      shares;
    uint64_t              fits = 0;
    const struct {
        const char* what;
        // The change gets pointers to the vectors themselves. A step that adds a table must push
        // to both tables and modes, because entry i of one belongs to entry i of the other.
        void (*change)(std::vector<uint8_t>* palette, std::vector<uint8_t>* blob,
                       std::vector<uint32_t>* tables, std::vector<uint32_t>* modes);
        uint64_t refits;
    } steps[] = {
        {"the first frame", [](auto*, auto*, auto*, auto*) {}, 3},
        {"nothing changed", [](auto*, auto*, auto*, auto*) {}, 0},
        {"a byte of the second table", [](auto*, auto* b, auto*, auto*) { (*b)[70000 + 40000] ^= 0x5A; }, 1},
        {"a byte outside every table", [](auto*, auto* b, auto*, auto*) { (*b)[65600] ^= 1; }, 0},
        {"the third table's layout kind", [](auto*, auto*, auto*, auto* m) { (*m)[2] = 4; }, 1},
        {"the palette", [](auto* p, auto*, auto*, auto*) { (*p)[200] ^= 0x33; }, 3},
        {"the first slot names another table", [](auto*, auto*, auto* t, auto*) { (*t)[0] = 1000; }, 1},
        {"a fourth table", [](auto*, auto*, auto* t, auto* m) { t->push_back(20000), m->push_back(2); }, 1},
        {"a table past the blob's end", [](auto*, auto*, auto* t, auto*) { (*t)[3] = 150000; }, 0},
        {"nothing changed again", [](auto*, auto*, auto*, auto*) {}, 0},
    };
    for (const auto& step : steps) {
        step.change(&palette, &blob, &tables, &modes);
        const std::vector<std::array<float, 256>> got =
            shares.rows(tables, modes, palette.data(), blob.data(), blob.size());
        // fits() is a running total over the object's life, so the step's own fits are the
        // difference from the total after the step before.
        EXPECT_EQ(shares.fits() - fits, step.refits) << step.what;
        fits = shares.fits();
        EXPECT_EQ(got, hd_over_blend_rows(tables, modes, palette.data(), blob.data(), blob.size()))
            << step.what;
    }
    // A table that left the blob and comes back inside is fitted again.
    tables[3] = 30000;
    // The returned rows are dropped here, as the counter alone is checked. `fits` still holds the
    // total from the last step, and offset 30000 leaves 170000 bytes of blob behind it, where
    // 150000 left 50000, too few for a table.
    shares.rows(tables, modes, palette.data(), blob.data(), blob.size());
    EXPECT_EQ(shares.fits() - fits, 1u);
}

TEST(HdTerrainFogWeights, EachEntryWeighsOneMoreThanTheMiniTilesShowIt) {
    // A mini-tile is 64 bytes, one palette entry a pixel. Of the 128 bytes four are overwritten
    // below, which leaves 124 sevens and so a weight of 125 for entry 7.
    std::vector<uint8_t> minitiles(2 * 64, 7);
    minitiles[0]   = 0;
    minitiles[1]   = 200;
    minitiles[2]   = 200;
    minitiles[127] = 255;
    double w[256];
    terrain_fog_weights(minitiles.data(), 2, w);
    EXPECT_EQ(w[0], 0.0) << "clear pixels do not weigh";
    EXPECT_EQ(w[7], 1.0 + 124);
    EXPECT_EQ(w[200], 3.0);
    EXPECT_EQ(w[255], 2.0);
    EXPECT_EQ(w[1], 1.0) << "an entry the terrain never shows still weighs 1";
    // The same array is filled again, so the old counts must be replaced and not added to. The 255
    // sits at byte 127, in the second mini-tile, and drops out of the count.
    terrain_fog_weights(minitiles.data(), 1, w);
    EXPECT_EQ(w[255], 1.0) << "only the given mini-tiles count";
    // A null pointer wins over the count of 3: nothing is read and entry 7 falls back to the plain
    // 1.
    terrain_fog_weights(nullptr, 3, w);
    EXPECT_EQ(w[7], 1.0);
}

class HdRendererWeights : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kit.get(), nullptr);
        ASSERT_TRUE(create_hd_pipelines(kit.get()));
    }
    // Runs before the kit member is destroyed, so the renderer lets go of its pipelines while
    // their device still exists.
    void TearDown() override { release_hd_renderer(); }

    test_support::GpuDevice kit;
};

TEST_F(HdRendererWeights, TheTerrainWeightsAreCountedWhenTheScenesTilesetChanges) {
    EXPECT_EQ(hd_terrain_fog_weights(), nullptr);
    test_support::SceneBuilder scene;
    // The two byte sets share no entry, so weights 9 and 40 tell which of them was counted last.
    std::vector<uint8_t>       first(3 * 64, 9), second(64, 40);
    PortSceneList              list = scene.list();
    list.tilesetSerial              = 4;
    list.minitiles                  = first.data();
    list.minitileCount              = 3;
    prepare_hd_frame_after(list, nullptr, 0);
    ASSERT_NE(hd_terrain_fog_weights(), nullptr);
    EXPECT_EQ(hd_terrain_fog_weights()[9], 1.0 + 192);
    // The same tileset keeps its count, even when the scene hands other bytes; a new one is counted.
    list.minitiles     = second.data();
    list.minitileCount = 1;
    prepare_hd_frame_after(list, nullptr, 0);
    EXPECT_EQ(hd_terrain_fog_weights()[9], 1.0 + 192);
    list.tilesetSerial = 5;
    prepare_hd_frame_after(list, nullptr, 0);
    EXPECT_EQ(hd_terrain_fog_weights()[9], 1.0);
    EXPECT_EQ(hd_terrain_fog_weights()[40], 1.0 + 64);
    // A scene without mini-tiles leaves the last count.
    list.tilesetSerial = 6;
    list.minitiles     = nullptr;
    list.minitileCount = 0;
    // Serial 6 is new, yet with no mini-tiles there is nothing to count, so entry 40 keeps the 65
    // counted for serial 5.
    prepare_hd_frame_after(list, nullptr, 0);
    EXPECT_EQ(hd_terrain_fog_weights()[40], 1.0 + 64);
    // TearDown releases the renderer a second time after this, so the release has to work on a
    // renderer already stopped.
    release_hd_renderer();
    EXPECT_EQ(hd_terrain_fog_weights(), nullptr) << "the renderer's stop forgets the count";
}

}  // namespace
