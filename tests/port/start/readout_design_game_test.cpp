// The readout under a HUD design while a game of the demo install runs with the readout mod: the "mech"
// design's column ("flank") gives its selection slot room below the classic panel, and the GPU presenter on
// lavapipe draws the window picture with the design over it. The HUD hands the shown worker's readout the
// slot's canvas through the program's readout hook; the readout's plain line and its delta row land as
// glyphs of the selection slot's draw items inside the readout's area below the panel, and the area shows
// them in the picture read back. Without a selected unit nothing of the readout is drawn there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/status.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_settings.h"
#include "port/console/port_console.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_active.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_settings.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_readout_layer.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/presenter_texture.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr uint32_t kSelectFrame = 24;
constexpr uint32_t kWidth       = 848;
constexpr uint32_t kHeight      = 480;

// A drawn text of the readout and the draw items its glyphs took.
struct DrawnText {
    std::string text;
    int32_t     first = 0, count = 0;
};

// What one window picture's HUD drew of the selection slot and of the readout in it.
struct SlotSeen {
    bool                   slot_drawn = false;
    PortHudSlotFrame       frame;
    int32_t                first = 0, count = 0;  // the slot's draw items
    bool                   canvas_given = false;
    ReadoutPlacement       placement;
    std::vector<DrawnText> texts;
};

SlotSeen& seen() {
    static SlotSeen s;
    return s;
}
HudReadoutDrawer program_hook = nullptr;

int32_t item_count() {
    int32_t n = 0;
    draw_items(&n);
    return n;
}

// The program's readout drawing on the HUD's canvas, as its drawer paints it, step by step through the
// canvas, each text noted with the items it added.
void watched_drawer(const ReadoutCanvas& canvas) {
    seen().canvas_given = true;
    seen().placement    = canvas.placement;
    EXPECT_GT(canvas.pixel_scale, 0);
    if (!(canvas.pixel_scale > 0)) {
        return;
    }
    PortReadoutDrawing drawing;
    drawing.unit_scale = canvas.pixel_scale;
    draw_readout(&drawing);
    for (const PortReadoutStep& step : drawing.steps) {
        const int32_t before = item_count();
        draw_readout_step_on_canvas(canvas, step);
        if (step.kind == ReadoutStepKind::text) {
            seen().texts.push_back({step.text, before, item_count() - before});
        }
    }
}

// The HUD's own drawing of each native slot, the selection slot's items noted.
void watched_slot(const PortHudLayout& layout, const PortHudLayer& layer, const PortHudSlotFrame& frame,
                  const PortHudSnapshot& snapshot) {
    const int32_t before = item_count();
    draw_classic_console_hud(layout, layer, frame, snapshot);
    if (layer.slot == kHudSlotSelection) {
        seen().slot_drawn = true;
        seen().frame      = frame;
        seen().first      = before;
        seen().count      = item_count() - before;
    }
}

// A slot point (x, y) in units as a window pixel.
void to_window(const PortHudSlotFrame& f, double x, double y, double* px, double* py) {
    *px = f.matrix.a * x + f.matrix.c * y + f.matrix.tx;
    *py = f.matrix.b * x + f.matrix.d * y + f.matrix.ty;
}

struct WindowBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool   holds(const PortDrawItem& item, double slack) const {
          return item.rect[0] >= left - slack && item.rect[1] >= top - slack &&
                 item.rect[0] + item.rect[2] <= right + slack && item.rect[1] + item.rect[3] <= bottom + slack;
    }
};

// The readout's rectangle of readout units (x, y, w, h) in window pixels, through the placement and frame.
WindowBox readout_box(const SlotSeen& s, double x, double y, double w, double h) {
    const ReadoutPlacement& p = s.placement;
    double                  x0, y0, x1, y1;
    to_window(s.frame, p.x0 + p.u * x, p.y0 + p.u * y, &x0, &y0);
    to_window(s.frame, p.x0 + p.u * (x + w), p.y0 + p.u * (y + h), &x1, &y1);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

class ReadoutDesignGame : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        kept_state_ = program_state;
        ASSERT_TRUE(test_support::start_presenter_for_test());
        settings_set_text("hud", "design", "mech");
        settings_set_text("hud", "layout", "flank");
        forget_hud_settings();
        drop_hud_design();
        mods_.use("readout-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
        program_hook = hud_readout_hook();
        ASSERT_EQ(program_hook, &draw_readout_on_canvas) << "the program's readout drawer";
        set_hud_readout_hook(&watched_drawer);
        hud_renderer_calls().draw_native_slot = &watched_slot;
    }
    void TearDown() override {
        hud_renderer_calls().draw_native_slot = nullptr;
        if (program_hook != nullptr) {
            set_hud_readout_hook(program_hook);
        }
        program_state = kept_state_;
        set_console_shown_unit(nullptr);
        drop_hud_design();
        clear_hud_hits();
        reset_console_state();
        stop_gpu_presenter();
        forget_hud_settings();
        set_readout_area_size(270, 92);
        ModScriptGameStage::TearDown();
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
    }

    // The window picture of a grey game frame with the design over it, what the HUD drew noted in seen().
    std::vector<uint8_t> window_picture() {
        seen() = {};
        std::vector<uint8_t> indexes(size_t(640) * 480, 9);
        std::vector<uint8_t> palette(1024, 0);
        palette[9 * 4 + 0] = palette[9 * 4 + 1] = palette[9 * 4 + 2] = 60;
        EXPECT_TRUE(gpu_present(indexes.data(), nullptr, 640, 480, palette.data(), true, false, false));
        PortGpuPresentView view;
        build_present_view(nullptr, 640, 480, &view);
        view.source = gpu_presenter().frameTexture;
        view.width  = 640;
        view.height = 480;
        return test_support::draw_into_new_texture(
            kWidth, kHeight, [&](plat::gpu::CommandBuffer* cb, plat::gpu::Texture* t) {
                draw_window_picture(cb, t, kWidth, kHeight, 640, 480, view, false);
            });
    }

    DemoGameOptions demo(std::function<void(uint32_t)> after) const {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.seed            = 5;
        options.frame_cap       = kSelectFrame + 2;
        options.after_frame     = std::move(after);
        return options;
    }

    int16_t kept_state_ = 0;
};

// The pixels of the box that differ between two pictures by more than a faint shade in some channel.
int changed_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const WindowBox& box) {
    int n = 0;
    if (a.size() != b.size() || a.size() != size_t(kWidth) * kHeight * 4) {
        return 0;
    }
    for (int y = std::max(0, int(box.top)); y < std::min(int(kHeight), int(std::ceil(box.bottom))); ++y) {
        for (int x = std::max(0, int(box.left)); x < std::min(int(kWidth), int(std::ceil(box.right))); ++x) {
            const size_t i       = (size_t(y) * kWidth + size_t(x)) * 4;
            bool         changed = false;
            for (size_t c = 0; c < 3; ++c) {
                changed = changed || std::abs(int(a[i + c]) - int(b[i + c])) > 24;
            }
            n += changed ? 1 : 0;
        }
    }
    return n;
}

TEST_F(ReadoutDesignGame, TheShownWorkersLinesAreDrawnInTheDesignsReadoutAreaThroughTheHook) {
    struct Shown {
        bool                      ready = false;
        SlotSeen                  before, after;
        std::vector<uint8_t>      picture_before, picture_after;
        double                    x = 0, y = 0, w = 0, h = 0;
        bool                      area = false, design = false;
        std::vector<PortDrawItem> items;
    } shown;
    play_demo_game(demo([&](uint32_t frame) {
        if (frame != kSelectFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty()) {
            return;
        }
        shown.design         = hud_design_active();
        shown.picture_before = window_picture();
        shown.before         = seen();
        CUnit* worker        = workers[0];
        select_units(1, &worker, false, false);
        console_update_selection();
        console_update();
        // The first picture with the worker shown sizes the readout's area from the design's slot; the
        // second draws the area's rows in it.
        window_picture();
        shown.picture_after       = window_picture();
        shown.after               = seen();
        shown.area                = readout_area(&shown.x, &shown.y, &shown.w, &shown.h);
        int32_t             count = 0;
        const PortDrawItem* list  = draw_items(&count);
        shown.items.assign(list, list + count);
        shown.ready = true;
    }));
    ASSERT_TRUE(shown.ready) << "the player's workers at frame " << kSelectFrame;
    ASSERT_TRUE(shown.design) << "the design draws the console";

    // Before the selection the slot draws, and the readout draws no text in it.
    ASSERT_TRUE(shown.before.slot_drawn);
    EXPECT_TRUE(shown.before.texts.empty()) << shown.before.texts.front().text;

    const SlotSeen& s = shown.after;
    ASSERT_TRUE(s.slot_drawn);
    ASSERT_TRUE(s.canvas_given) << "the HUD handed the readout its canvas";
    ASSERT_TRUE(shown.area) << "the column's slot gives the readout an area";
    EXPECT_GE(shown.x, 0);
    EXPECT_GE(shown.y, 92) << "below the panel";
    EXPECT_LE(shown.x + shown.w, 270);
    EXPECT_GE(shown.h, 11);
    const WindowBox area = readout_box(s, shown.x, shown.y, shown.w, shown.h);
    double          sl, st, sr, sb;
    to_window(s.frame, 0, 0, &sl, &st);
    to_window(s.frame, s.frame.width, s.frame.height, &sr, &sb);
    EXPECT_GE(area.left, sl - 0.5);
    EXPECT_LE(area.right, sr + 0.5);
    EXPECT_LE(area.bottom, sb + 0.5) << "the area lies in the design's selection slot";

    // The mod's plain line and its delta row, each drawn as glyphs among the slot's items and inside the
    // area.
    for (const char* want : {"Holds the ford", "Armour", "+1", "Cooldown", "-10%"}) {
        SCOPED_TRACE(want);
        const auto it =
            std::find_if(s.texts.begin(), s.texts.end(), [&](const DrawnText& t) { return t.text == want; });
        ASSERT_NE(it, s.texts.end()) << "not drawn through the canvas";
        int32_t glyphs = 0;
        for (const char c : std::string(want)) {
            glyphs += c != ' ' ? 1 : 0;
        }
        EXPECT_EQ(it->count, glyphs) << "a glyph a letter";
        EXPECT_GE(it->first, s.first);
        EXPECT_LE(it->first + it->count, s.first + s.count) << "among the selection slot's items";
        for (int32_t i = it->first; i < it->first + it->count && size_t(i) < shown.items.size(); ++i) {
            const PortDrawItem& g = shown.items[size_t(i)];
            EXPECT_EQ(g.shape[2], kUiGlyph);
            EXPECT_TRUE(area.holds(g, 1.0))
                << g.rect[0] << "," << g.rect[1] << " " << g.rect[2] << "x" << g.rect[3] << " outside "
                << area.left << "," << area.top << " " << area.right << "," << area.bottom;
        }
    }

    // The picture: the area shows the lines after the selection.
    ASSERT_EQ(shown.picture_after.size(), size_t(kWidth) * kHeight * 4);
    EXPECT_GT(changed_pixels(shown.picture_before, shown.picture_after, area), 40)
        << "the lines show in the area";
}

}  // namespace
