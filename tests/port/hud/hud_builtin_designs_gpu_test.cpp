// The designs that ship with the program drawn by the HUD renderer on lavapipe, once each, on a device whose
// validation layer is on: not one message, and each design's plate where its layout puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_gpu.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"

namespace gpu = plat::gpu;

namespace {

constexpr int32_t kWidth  = 960;
constexpr int32_t kHeight = 540;

struct BuiltIn {
    const char* layout;
    const char* style;
    uint32_t    plate;  // the style's "plate"
};

std::string builtin(const std::string& name) {
    return std::string(VANTRELL_BINARY_DIR) + "/huds/" + name;
}

// The colour of the plate layer's middle row, a few units in from its left edge, in the frame.
uint32_t plate_pixel(const std::vector<uint8_t>& frame, const PortHudPainter& painter) {
    for (const PortHudPaintItem& item : painter.items) {
        if (painter.layout->panels[size_t(item.panel)].layers[size_t(item.layer)].id == "plate") {
            const double q = double(kHeight) / kHudDesignHeight;
            const int    x = int((item.matrix.tx + 4) * q);
            const int    y = int((item.matrix.ty + item.h / 2) * q);
            const auto*  p = &frame[(size_t(y) * kWidth + x) * 4];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    ADD_FAILURE() << "no plate layer";
    return 0;
}

bool near_colour(uint32_t got, uint32_t want) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) {
            return false;
        }
    }
    return true;
}

TEST(HudBuiltInDesignsGpu, EveryBuiltInDesignDrawsOnceWithoutAValidationMessage) {
    // The validation layer's device in a copy of its own: the switch is read when the device is made, and
    // the layer keeps its blocks until the process ends.
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        ::setenv("VANTRELL_GPU_VALIDATION", "1", 1);
        ASSERT_TRUE(test_support::start_presenter_for_test());
        const BuiltIn designs[] = {
            {"mech-span.json", "styles/mech-gunmetal.json", 0x3a3f44},
            {"mech-span-min.json", "styles/mech-graphite.json", 0x2b2b2e},
            {"mech-flank.json", "styles/mech-blackout.json", 0x0e0f10},
            {"mech-flank-right.json", "styles/mech-gunmetal.json", 0x3a3f44},
            {"velkar-r9.json", "styles/velkar-r8.json", 0x2a3530},
        };
        uint64_t key = 1;
        for (const BuiltIn& d : designs) {
            SCOPED_TRACE(d.layout);
            PortHudLayout layout;
            PortHudReport report;
            ASSERT_TRUE(
                load_hud_design_files(builtin(d.layout), builtin(d.style), "", {}, layout, report, ""));
            PortHudPainter painter;
            hud_painter_set_layout(painter, &layout);
            hud_painter_set_screen(painter, kWidth, kHeight);
            PortHudTexture target;
            ASSERT_TRUE(ensure_hud_texture(target, kWidth, kHeight, gpu::TextureFormat::kR8G8B8A8Unorm));
            const float         black[4]   = {0, 0, 0, 1};
            const float         picture[4] = {0, 0, float(kWidth), float(kHeight)};
            gpu::CommandBuffer* cb         = gpu::acquire_command_buffer(presenter_device());
            clear_hud_texture(cb, target.texture, black);
            draw_hud(cb, target.texture, false, kWidth, kHeight, picture, painter, painter.values, {}, key++,
                     true, {});
            test_support::finish_on_presenter(cb);
            const std::vector<uint8_t> frame = test_support::read_presenter_texture(target.texture);
            ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
            const uint32_t plate = plate_pixel(frame, painter);
            EXPECT_TRUE(near_colour(plate, d.plate)) << std::hex << plate;
            release_hud_texture(target);
            bind_hud_layout(nullptr);
        }
        stop_gpu_presenter();
    });
}

}  // namespace
