// A HUD frame reads the design's typed records, never its documents: drawing every design that ships with
// the program, and asking its hits what lies under points spread over the screen, makes no lookup of a
// document's member by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "port/base/port_json.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_gpu.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_selection.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"

namespace gpu = plat::gpu;

namespace {

constexpr int32_t kWidth  = 960;
constexpr int32_t kHeight = 540;

std::string builtin(const std::string& name) {
    return std::string(VANTRELL_BINARY_DIR) + "/huds/" + name;
}

// A game in progress: resources, four players on two teams, a unit in the selection and a replay's controls,
// so that every slot kind has something to lay out.
PortHudSnapshot busy_snapshot() {
    PortHudSnapshot s;
    s.in_game         = 1;
    s.minerals        = 575;
    s.gas             = 210;
    s.supply_used     = 37;
    s.supply_max      = 46;
    s.selection_count = 12;
    s.unit_hp         = 61;
    s.unit_hp_max     = 80;
    s.player_count    = 4;
    s.team_count      = 2;
    for (int i = 0; i < 4; ++i) {
        s.players[i].team = i / 2;
    }
    return s;
}

// Every question the input asks of a hit, at points spread over the whole screen.
void ask_every_hit() {
    for (int y = 0; y < kHeight; y += 6) {
        for (int x = 0; x < kWidth; x += 6) {
            double            lx = 0, ly = 0;
            const PortHudHit* hit = hud_hit_at(x, y, &lx, &ly);
            if (hit == nullptr) {
                continue;
            }
            PortHudClassicPoint point;
            hud_slot_point(*hit, lx, ly, -1, false, &point);
            PortHudBox box;
            hud_slot_place(*hit, 0, &box);
            hud_slot_place_at(*hit, lx, ly);
            hud_group_box(*hit, lx, ly, &box);
            PortHudSelectionGrid grid;
            int                  first = 0;
            selection_slot_grid(*hit, &grid, &first);
        }
    }
    hud_design_has_stats_view("side");
}

TEST(HudFrameRecords, ADrawnFrameAndItsHitTestsLookUpNoMemberByName) {
    test_support::TestDataFolder data;
    test_support::run_in_child([] {
        ASSERT_TRUE(test_support::start_presenter_for_test());
        // A selection of twelve, so that the selection slot lays out its grid.
        const PortHudSelectionCalls saved = hud_selection_calls();
        hud_selection_calls().count       = [] { return 12; };
        const struct {
            const char* layout;
            const char* style;
        } designs[] = {
            {"mech-span.json", "styles/mech-gunmetal.json"},
            {"mech-span-min.json", "styles/mech-graphite.json"},
            {"mech-flank.json", "styles/mech-blackout.json"},
            {"mech-flank-right.json", "styles/mech-gunmetal.json"},
            {"velkar-r9.json", "styles/velkar-r8.json"},
        };
        const PortHudSnapshot snapshot = busy_snapshot();
        uint64_t              key      = 1;
        for (const auto& d : designs) {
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
            const float picture[4] = {0, 0, float(kWidth), float(kHeight)};
            // The first frame makes every item's layers; the second finds them made; both count.
            for (int frame = 0; frame < 2; ++frame) {
                SCOPED_TRACE(frame);
                const uint64_t      before = json_member_calls();
                gpu::CommandBuffer* cb     = gpu::acquire_command_buffer(presenter_device());
                draw_hud(cb, target.texture, false, kWidth, kHeight, picture, painter, painter.values,
                         snapshot, key++, true, {});
                test_support::finish_on_presenter(cb);
                ASSERT_FALSE(hud_hits().empty());
                const uint64_t drawn = json_member_calls();
                ask_every_hit();
                const uint64_t asked = json_member_calls();
                std::cout << d.layout << " frame " << frame << ": " << drawn - before << " lookups drawing, "
                          << asked - drawn << " asking the hits\n";
                EXPECT_EQ(drawn - before, 0u) << "drawing";
                EXPECT_EQ(asked - drawn, 0u) << "asking the hits";
            }
            release_hud_texture(target);
            bind_hud_layout(nullptr);
            clear_hud_hits();
        }
        hud_selection_calls() = saved;
        stop_gpu_presenter();
    });
}

}  // namespace
