// What the full-colour tests share: the GPU's full-colour run of a list against the C++ reference's.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/scene/port_full_scene.h"
#include "port/scene/port_gpu_scene.h"
#include "tests/support/gpu_device.h"

namespace full_test {

inline uint32_t rgb_word(const std::vector<uint8_t>& v, size_t i) {
    uint32_t w = 0;
    std::memcpy(&w, v.data() + i * 4, 4);
    return w;
}

// expect_full_gpu_equals_reference: on lavapipe the full-colour run's index pictures equal the 8-bit run's
// byte for byte and the reference's; its RGB words keep the reference's sprite bytes and lie within one
// 8-bit step of its colours (float results), for the map picture and the shown screen (the screen for a
// render view). `palette`: 256 x 4 bytes; `ticks`: the animation's moment on both.
inline void expect_full_gpu_equals_reference(const PortSceneList& list, const uint8_t* palette,
                                             uint32_t ticks) {
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    PortGpuScene scene(kit.get());
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.full_ready());
    scene.set_fixed_time(ticks);
    std::vector<uint8_t> map8, shown8, map, shown, map_rgb, shown_rgb;
    uint32_t             misses = 0;
    ASSERT_TRUE(scene.compose(list, &map8, &shown8, &misses));
    EXPECT_FALSE(scene.ran_full());
    ASSERT_TRUE(scene.compose(list, &map, &shown, &misses, palette, &map_rgb, &shown_rgb));
    EXPECT_TRUE(scene.ran_full());
    FullColourPrep prep;
    SceneBuffers   ref;
    SceneLayout    layout;
    ASSERT_TRUE(run_reference_full_scene(list, palette, ticks, &prep, &ref, &layout));
    ASSERT_EQ(map.size(), layout.map_size);
    ASSERT_EQ(shown.size(), layout.shown_size);
    ASSERT_EQ(map_rgb.size(), size_t{layout.map_size} * 4);
    ASSERT_EQ(shown_rgb.size(), size_t{layout.shown_size} * 4);
    EXPECT_TRUE(map == map8) << "the index picture is the 8-bit passes' own";
    EXPECT_TRUE(shown == shown8);
    const int shown_width = list.renderView != 0 ? list.screenWidth : list.outWidth;
    for (const bool on_map : {true, false}) {
        const std::vector<uint8_t>& index     = on_map ? map : shown;
        const std::vector<uint8_t>& ref_index = on_map ? ref.map : ref.shown;
        const std::vector<uint8_t>& rgb       = on_map ? map_rgb : shown_rgb;
        const std::vector<uint8_t>& ref_rgb   = on_map ? ref.map_rgb : ref.shown_rgb;
        const int                   width     = on_map ? list.outWidth : shown_width;
        int                         differ    = 0;
        for (size_t i = 0; i < index.size(); ++i) {
            const uint32_t g  = rgb_word(rgb, i);
            const uint32_t r  = rgb_word(ref_rgb, i);
            bool           ok = index[i] == ref_index[i] && (g >> 24) == (r >> 24);
            for (int c = 0; c < 3; ++c) {
                const int step =
                    static_cast<int>((g >> (8 * c)) & 0xFF) - static_cast<int>((r >> (8 * c)) & 0xFF);
                ok = ok && std::abs(step) <= 1;
            }
            if (!ok && differ++ < 8) {
                ADD_FAILURE() << (on_map ? "map" : "shown") << " pixel " << i % width << "," << i / width
                              << ": the reference has " << int(ref_index[i]) << " " << std::hex << r
                              << ", the GPU " << std::dec << int(index[i]) << " " << std::hex << g;
            }
        }
        EXPECT_EQ(differ, 0) << (on_map ? "map" : "shown");
    }
}

}  // namespace full_test
