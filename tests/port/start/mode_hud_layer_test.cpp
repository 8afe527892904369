// The mode HUD: the list of at most 16 items (a 17th dropped and named once in the mods log, a full list
// still replacing its own ids), the texts of times and numbers (rounded-up seconds, 64-bit counts, numbers
// without the locale), each kind's layout, and the "mode" layer's drawing: the anchors' first places, items
// of one anchor stacked, the size following the view's height, the panel, the shadowed texts, the bar, and
// an item's fade over its last 12 frames.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_mode_hud.h"
#include "port/data/port_mode_run.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/start/port_layers.h"
#include "port/start/port_mode_hud_layer.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/shown_program.h"

namespace {

// The game's mode id, in the record the game modes set at a game's start.
std::string& mode_id = game_mode_record().mode.id;

PortModeHudItem timer(const char* id, int32_t frames, int32_t style = 1, int32_t anchor = 0) {
    PortModeHudItem item;
    item.id     = id;
    item.kind   = kModeHudTimer;
    item.frames = frames;
    item.full   = frames;
    item.style  = style;
    item.anchor = anchor;
    item.label  = "TIME";
    return item;
}

PortModeHudItem counter(const char* id, double value, double of, int32_t style = 0, int32_t anchor = 2) {
    PortModeHudItem item;
    item.id     = id;
    item.kind   = kModeHudCounter;
    item.value  = value;
    item.of     = of;
    item.style  = style;
    item.anchor = anchor;
    item.label  = "SCORE";
    return item;
}

PortModeHudItem banner(const char* id, int32_t shows, int32_t anchor = 0) {
    PortModeHudItem item;
    item.id     = id;
    item.kind   = kModeHudBanner;
    item.label  = "SIGNAL";
    item.lines  = {"The fire is lit.", "Hold the middle."};
    item.shows  = shows;
    item.anchor = anchor;
    return item;
}

std::vector<PortDrawItem> drawn_items() {
    int32_t             n     = 0;
    const PortDrawItem* first = draw_items(&n);
    return first == nullptr ? std::vector<PortDrawItem>{} : std::vector<PortDrawItem>(first, first + n);
}

std::vector<PortDrawItem> of_kind(const std::vector<PortDrawItem>& items, float kind) {
    std::vector<PortDrawItem> out;
    for (const PortDrawItem& item : items) {
        if (item.shape[2] == kind) {
            out.push_back(item);
        }
    }
    return out;
}

// The layer's items over a view at the frame.
std::vector<PortDrawItem> draw_layer(float vx, float vy, float w, float h, uint32_t frame,
                                     bool* drawn = nullptr) {
    frame_counter = frame;
    ui_draw_begin(1920, 1080);
    const bool any = layer_mode_draw(1920, 1080, vx, vy, w, h);
    if (drawn != nullptr) {
        *drawn = any;
    }
    return drawn_items();
}

class ModeHud : public ::testing::Test {
protected:
    void SetUp() override {
        clear_mode_hud_items();
        record_before_ = game_mode_record();
        mode_id        = "beacon";
        frame_counter  = 0;
    }
    void TearDown() override {
        clear_mode_hud_items();
        game_mode_record() = record_before_;
        frame_counter      = 0;
    }
    std::string mods_log() const { return test_support::read_text(data_ / "vantrell_mods.log"); }

    test_support::TestDataFolder data_;
    GameModeRecord               record_before_;
};

TEST_F(ModeHud, TheListHoldsSixteenAndSaysOnceWhyAnItemIsLeftOut) {
    for (int i = 0; i < kModeHudItemRoom; ++i) {
        upsert_hud_item(counter(("c" + std::to_string(i)).c_str(), i, 0), 5);
    }
    upsert_hud_item(counter("seventeenth", 1, 0), 6);
    upsert_hud_item(counter("eighteenth", 1, 0), 6);
    ASSERT_EQ(mode_hud_items().size(), size_t(kModeHudItemRoom));
    EXPECT_EQ(mode_hud_items().back().id, "c15");
    const std::string log = mods_log();
    EXPECT_NE(log.find("modes: the HUD holds 16 items, so seventeenth is left out\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("eighteenth"), std::string::npos) << "the drop is told once a game";

    // A full list still replaces its own items in place; a banner of a counter's id is another item.
    upsert_hud_item(counter("c3", 99, 100), 7);
    upsert_hud_item(banner("c4", 120), 7);
    ASSERT_EQ(mode_hud_items().size(), size_t(kModeHudItemRoom));
    EXPECT_EQ(mode_hud_items()[3].value, 99);
    EXPECT_EQ(mode_hud_items()[3].set_frame, 7u);
    EXPECT_EQ(mode_hud_items()[4].kind, kModeHudCounter);

    // A removal keeps the others' order; a count for a missing counter is refused.
    remove_hud_item("c1", kModeHudCounter);
    ASSERT_EQ(mode_hud_items().size(), size_t(kModeHudItemRoom - 1));
    EXPECT_EQ(mode_hud_items()[0].id, "c0");
    EXPECT_EQ(mode_hud_items()[1].id, "c2");
    EXPECT_EQ(mode_hud_items()[14].id, "c15");
    EXPECT_TRUE(set_hud_counter_value("c2", 42.5));
    EXPECT_EQ(mode_hud_items()[1].value, 42.5);
    EXPECT_FALSE(set_hud_counter_value("c1", 1));
    EXPECT_FALSE(set_hud_counter_value("nothing", 1));

    // A new game's list tells of its own first drop again.
    clear_mode_hud_items();
    for (int i = 0; i <= kModeHudItemRoom; ++i) {
        upsert_hud_item(counter(("again" + std::to_string(i)).c_str(), i, 0), 5);
    }
    EXPECT_NE(mods_log().find("so again16 is left out"), std::string::npos);
}

TEST_F(ModeHud, TimesAndNumbersReadTheSameEverywhere) {
    const struct {
        int64_t     frames;
        const char* text;
    } times[] = {
        {90 * 24, "1:30"},
        {0, "0:00"},
        {1, "0:01"},
        {24, "0:01"},
        {25, "0:02"},
        {-50, "0:00"},
        {59 * 60 * 24, "59:00"},
        {3600 * 24, "1:00:00"},
        {2 * 3600 * 24, "2:00:00"},
        {(3600 + 61) * 24, "1:01:01"},
        // A count near the 32-bit end: the rounding's 23 frames do not wrap it.
        {INT32_MAX, "24855:08:06"},
    };
    for (const auto& t : times) {
        EXPECT_EQ(format_hud_time(t.frames), t.text) << t.frames << " frames";
    }
    const auto expect_numbers = [] {
        const struct {
            double      value;
            const char* text;
        } numbers[] = {
            {5, "5"},
            {-3, "-3"},
            {2.5, "2.5"},
            {0.25, "0.2"},
            {1e15, "1000000000000000.0"},
            {999999999999999, "999999999999999"},
            {std::nan(""), "nan"},
            {-std::nan(""), "nan"},
            {INFINITY, "inf"},
            {-INFINITY, "-inf"},
        };
        for (const auto& n : numbers) {
            EXPECT_EQ(format_mode_hud_number(n.value), n.text) << n.value;
        }
    };
    expect_numbers();
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    test_support::run_in_child([&] {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "tools/install-deps compiles de_DE.UTF-8";
        expect_numbers();
    });
    ::unsetenv("LC_ALL");
}

TEST_F(ModeHud, EachKindLaysOutItsRunsAndBar) {
    frame_counter = 100;
    // A counter of a total with a bar: its label, "5 / 25", a bar a fifth full in its tone.
    PortModeHudItem c   = counter("c", 5, 25, 3);
    c.tone              = 1;
    c.set_frame         = 100;
    PortModeHudLayout l = layout_hud_item(c, 2, 0.5f);
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_EQ(l.runs[0].text, "SCORE");
    EXPECT_EQ(l.runs[0].font, kFontWide);
    EXPECT_FLOAT_EQ(l.runs[0].size, 13);
    EXPECT_FLOAT_EQ(l.runs[0].spacing, 1);
    EXPECT_FLOAT_EQ(l.runs[0].colour.a, 0.5f);
    EXPECT_EQ(l.runs[1].text, "5 / 25");
    EXPECT_EQ(l.runs[1].font, kFontMono);
    EXPECT_FLOAT_EQ(l.runs[1].size, 20);
    EXPECT_TRUE(l.bar);
    EXPECT_FLOAT_EQ(l.progress, 0.2f);
    EXPECT_NEAR(l.bar_colour.g, 0xD9 / 255.0, 1e-6) << "the good tone";
    EXPECT_FLOAT_EQ(l.height, (13 + 20) * 1.25f + 12);
    EXPECT_GE(l.width, 180) << "a bar is at least 90 wide at its scale";

    // Counters without a total, past it, of NaN.
    const struct {
        double      value, of;
        float       progress;
        const char* text;
    } counters[] = {{2.5, 0, 1, "2.5"},
                    {30, 25, 1, "30 / 25"},
                    {-1, 25, 0, "-1 / 25"},
                    {std::nan(""), 25, 0, "nan / 25"}};
    for (const auto& k : counters) {
        l = layout_hud_item(counter("k", k.value, k.of, 2), 1, 1);
        ASSERT_EQ(l.runs.size(), 2u);
        EXPECT_EQ(l.runs[1].text, k.text);
        EXPECT_FLOAT_EQ(l.progress, k.progress) << k.text;
    }

    // A countdown of 90 seconds set at frame 100: 1:30 then, 0:45 halfway with its bar half full, 0:00 and
    // an empty bar once it has run out; a timer of style bar has no time text.
    PortModeHudItem t = timer("t", 90 * 24, 3);
    t.set_frame       = 100;
    const struct {
        uint32_t    frame;
        const char* text;
        float       progress;
    } ticks[] = {{100, "1:30", 1},
                 {100 + 45 * 24, "0:45", 0.5f},
                 {100 + 90 * 24, "0:00", 0},
                 {100 + 200 * 24, "0:00", 0}};
    for (const auto& k : ticks) {
        frame_counter = k.frame;
        l             = layout_hud_item(t, 1, 1);
        ASSERT_EQ(l.runs.size(), 2u);
        EXPECT_EQ(l.runs[1].text, k.text);
        EXPECT_FLOAT_EQ(l.runs[1].size, 12);
        EXPECT_FLOAT_EQ(l.progress, k.progress) << k.text;
    }
    t.style = 2;
    l       = layout_hud_item(t, 1, 1);
    EXPECT_EQ(l.runs.size(), 1u) << "a bar timer shows its label and bar only";
    // One that counts up shows the frames since it was set.
    PortModeHudItem up = timer("up", -1, 1);
    up.set_frame       = 100;
    frame_counter      = 100 + 61 * 24;
    EXPECT_EQ(layout_hud_item(up, 1, 1).runs[1].text, "1:01");

    // A banner: its title in the wide font at 14, a run per line at 9.5, no bar.
    l = layout_hud_item(banner("b", 0), 1, 1);
    ASSERT_EQ(l.runs.size(), 3u);
    EXPECT_FLOAT_EQ(l.runs[0].size, 14);
    EXPECT_FLOAT_EQ(l.runs[1].size, 9.5f);
    EXPECT_EQ(l.runs[2].text, "Hold the middle.");
    EXPECT_FALSE(l.bar);
    EXPECT_FLOAT_EQ(l.height, (14 + 9.5f + 9.5f) * 1.25f);
    float widest = 0;
    for (const PortModeHudRun& run : l.runs) {
        widest = std::max(widest, text_width(run.font, run.size, run.spacing, run.text.c_str(), -1));
    }
    EXPECT_FLOAT_EQ(l.width, widest);
}

TEST_F(ModeHud, TheLayerStacksItemsByAnchorAndScalesWithTheView) {
    // One item at each anchor: its panel's top left is its first place less the panel's margin of 5.
    const struct {
        int32_t anchor;
        float   x, y;  // the place in a 848 x 480 view at (100, 50)
        int     alignment;
    } anchors[] = {{0, 100 + 424, 50 + 26, 1},          {1, 100 + 8, 50 + 64, 0},
                   {2, 100 + 840, 50 + 30, 2},          {3, 100 + 8, 50 + 0.34f * 480, 0},
                   {4, 100 + 840, 50 + 0.34f * 480, 2}, {5, 100 + 424, 50 + 0.3f * 480, 1},
                   {-4, 100 + 424, 50 + 26, 1},         {9, 100 + 424, 50 + 0.3f * 480, 1}};
    for (const auto& a : anchors) {
        SCOPED_TRACE(a.anchor);
        clear_mode_hud_items();
        upsert_hud_item(counter("c", 7, 0, 0, a.anchor), 0);
        const PortModeHudLayout         l     = layout_hud_item(mode_hud_items()[0], 1, 1);
        const std::vector<PortDrawItem> items = draw_layer(100, 50, 848, 480, 10);
        ASSERT_FALSE(items.empty());
        const PortDrawItem& panel = items[0];
        const float left = a.alignment == 0 ? a.x : a.alignment == 1 ? a.x - l.width / 2 : a.x - l.width;
        EXPECT_NEAR(panel.rect[0], left - 5, 1e-3);
        EXPECT_NEAR(panel.rect[1], a.y - 5, 1e-3);
        EXPECT_NEAR(panel.rect[2], l.width + 10, 1e-3);
        EXPECT_NEAR(panel.rect[3], l.height + 10, 1e-3);
        EXPECT_NEAR(panel.color[3], 0.5f, 1e-6) << "black at half alpha";
        EXPECT_NEAR(panel.shape[0], 3, 1e-6) << "the panel's corners";
    }

    // Two items at the top stack 16 below the first's end; one at the right does not move them.
    clear_mode_hud_items();
    upsert_hud_item(banner("first", 0), 0);
    upsert_hud_item(counter("right", 1, 0, 0, 4), 0);
    upsert_hud_item(timer("second", 240), 0);
    const float               first_h = layout_hud_item(mode_hud_items()[0], 1, 1).height;
    std::vector<PortDrawItem> panels;
    for (const PortDrawItem& item : of_kind(draw_layer(0, 0, 848, 480, 0), kUiFilled)) {
        if (item.shape[0] == 3) {
            panels.push_back(item);
        }
    }
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_NEAR(panels[0].rect[1], 26 - 5, 1e-3);
    EXPECT_NEAR(panels[1].rect[1], 0.34f * 480 - 5, 1e-3) << "the right anchor's first place";
    EXPECT_NEAR(panels[2].rect[1], 26 + first_h + 16 - 5, 1e-3) << "the second top item";

    // Each text over its shadow, one pixel of the scale right and down, black at 0.7; a view twice as high
    // draws every item twice the size and twice as far from the view's corner.
    const std::vector<PortDrawItem> small = draw_layer(0, 0, 848, 480, 0);
    const std::vector<PortDrawItem> large = draw_layer(0, 0, 1696, 960, 0);
    ASSERT_EQ(small.size(), large.size());
    for (size_t i = 0; i < small.size(); ++i) {
        if (small[i].shape[2] != kUiFilled) {
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            // Heights and places down the view are exact; widths come from glyphs rasterised at the
            // rounded pixel size, within a few hundredths of twice the width.
            const float within = k % 2 == 0 ? 0.06f * std::fabs(2 * small[i].rect[k]) : 1e-2f;
            EXPECT_NEAR(large[i].rect[k], 2 * small[i].rect[k], within) << "item " << i << " side " << k;
        }
    }
    const std::vector<PortDrawItem> glyphs = of_kind(small, kUiGlyph);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_NEAR(glyphs[0].color[3], 0.7f, 1e-6) << "the first glyph is a shadow's";
    EXPECT_EQ(glyphs[0].color[0], 0);

    // The timer's bar: a white track at 0.2, its fill over it in the tone, as wide as the share left.
    clear_mode_hud_items();
    PortModeHudItem t = timer("bar", 240, 2, 1);
    t.tone            = 3;
    upsert_hud_item(t, 0);
    const PortModeHudLayout         l    = layout_hud_item(mode_hud_items()[0], 1, 1);
    const std::vector<PortDrawItem> bars = of_kind(draw_layer(0, 0, 848, 480, 60), kUiFilled);
    ASSERT_EQ(bars.size(), 3u) << "the panel, the track and the fill";
    EXPECT_NEAR(bars[1].rect[2], l.width, 1e-3);
    EXPECT_NEAR(bars[1].color[3], 0.2f, 1e-6);
    EXPECT_NEAR(bars[2].rect[2], 0.75f * l.width, 1e-3) << "three quarters left at frame 60 of 240";
    EXPECT_NEAR(bars[2].color[0], 0xE8 / 255.0, 1e-6) << "the bad tone";
}

TEST_F(ModeHud, ABannerShowsFiveSecondsAndFadesOverItsLastTwelveFrames) {
    upsert_hud_item(banner("b", 120), 1000);
    const struct {
        uint32_t frame;
        bool     active;
        float    alpha;  // the panel's, half the item's alpha
    } frames[] = {{1000, true, 0.5f},  {1108, true, 0.5f},      {1109, true, 0.5f * 11 / 12},
                  {1114, true, 0.25f}, {1119, true, 0.5f / 12}, {1120, false, 0},
                  {5000, false, 0}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        frame_counter = f.frame;
        EXPECT_EQ(layer_mode_active(), f.active);
        bool                            drawn = false;
        const std::vector<PortDrawItem> items = draw_layer(0, 0, 848, 480, f.frame, &drawn);
        EXPECT_EQ(drawn, f.active);
        if (f.active) {
            ASSERT_FALSE(items.empty());
            EXPECT_NEAR(items[0].color[3], f.alpha, 1e-5);
        }
    }
    EXPECT_EQ(mode_hud_items().size(), 1u) << "a banner past its time stays in the list";

    // Without a mode the layer is off; an item shown for good keeps it on.
    frame_counter = 1000;
    mode_id.clear();
    EXPECT_FALSE(layer_mode_active());
    mode_id = "beacon";
    upsert_hud_item(counter("always", 1, 0), 1000);
    frame_counter = 90000;
    EXPECT_TRUE(layer_mode_active());
    clear_mode_hud_items();
    EXPECT_FALSE(layer_mode_active());
    bool drawn = true;
    EXPECT_TRUE(draw_layer(0, 0, 848, 480, 0, &drawn).empty());
    EXPECT_FALSE(drawn);
}

TEST_F(ModeHud, TheLayerIsRegisteredAboveTheGame) {
    const LayerDescriptor* found = nullptr;
    for (int i = 0; i < layer_count(); ++i) {
        if (std::string(layer_at(i)->name) == "mode") {
            found = layer_at(i);
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->order, 280);
    EXPECT_EQ(found->flags, 0u);
    EXPECT_EQ(found->active, &layer_mode_active);
    EXPECT_EQ(found->draw, &layer_mode_draw);
    EXPECT_EQ(found->input, nullptr);
    EXPECT_EQ(found->key, nullptr);
}

}  // namespace
