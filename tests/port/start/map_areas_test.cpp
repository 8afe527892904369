// The map areas' drawing as data: the over pass's items in the draw list (one outline for a plain circle,
// pieces with gaps for a dashed one, alphas falling through a removal and nothing once it has ended), the
// tint marks of the local player's units outside, the bounds the ground primitive covers and the ground
// block's record of each shape word by word, the ground pass heard as the sprites begin to be drawn, and the
// "marks" layer registered at its order.
#include "port/start/port_map_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/sprites/sprite_draw_events.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_ui_gpu.h"
#include "port/game/port_minimap.h"
#include "port/start/port_layers.h"
#include "port/view/port_camera.h"
#include "port/view/port_game_view.h"

namespace {

// The areas read the time through `fake_clock`, so a test moves time by assigning to this
// variable, in milliseconds.
uint64_t fake_now = 0;
uint64_t fake_clock() {
    return fake_now;
}

// Splits the draw list into border shapes and everything else. `first_alpha` belongs to the item
// drawn first and is 0 for an empty list.
struct Items {
    int   outlines = 0, filled = 0;
    float first_alpha = 0;
};

// Counts whatever the list holds at that moment, so a test calls `ui_draw_begin` before each
// drawing it wants to count alone.
Items drawn_items() {
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    Items               out;
    for (int32_t i = 0; i < count; ++i) {
        (items[i].shape[2] == kUiBorder ? out.outlines : out.filled)++;
    }
    out.first_alpha = count > 0 ? items[0].color[3] : 0;
    return out;
}

class MapAreas : public ::testing::Test {
protected:
    void SetUp() override {
        areas_clear();
        fake_now = 10000;
        set_areas_clock(fake_clock);
        ui_draw_begin(1920, 1080);
        view_.w = 1920, view_.h = 1080;
    }
    // Areas, clock and `game_running` are shared by the whole process. Some tests raise
    // `game_running`, so it is lowered here for all of them.
    void TearDown() override {
        areas_clear();
        set_areas_clock(nullptr);
        game_running = false;
    }
    static PortArea circle(double radius) {
        PortArea area;
        area.id     = "c";
        area.x      = 400;
        area.y      = 300;
        area.radius = radius;
        // The same time as the fake clock's start, so a new circle has age 0.
        area.made   = 10000;
        return area;
    }
    AreaView view_;
};

TEST_F(MapAreas, APlainCircleIsOneOutlineAndADashedOneIsPiecesWithGaps) {
    PortArea area = circle(100);
    ASSERT_TRUE(area_draw(view_, area, fake_now, -1, true));
    Items plain = drawn_items();
    EXPECT_EQ(plain.outlines, 1);
    EXPECT_EQ(plain.filled, 0) << "no fill without a fill value";

    ui_draw_begin(1920, 1080);
    area.dash                               = 8;
    const std::vector<AreaSegment> segments = area_edge_segments(area, 1);
    int                            kept     = 0;
    for (const AreaSegment& segment : segments) {
        // A dash of 8 repeats every 16: the first 8 are drawn and the next 8 are the gap. A piece
        // starting at 20 leaves 4 and is kept; one at 28 leaves 12 and falls in the gap.
        kept += std::fmod(segment.s, 16) < 8 ? 1 : 0;
    }
    ASSERT_TRUE(area_draw(view_, area, fake_now, -1, true));
    Items dashed = drawn_items();
    EXPECT_EQ(dashed.outlines, 0);
    EXPECT_EQ(dashed.filled, kept) << "one line a piece, the gaps' pieces left out";
    EXPECT_LT(kept, static_cast<int>(segments.size()));
    EXPECT_GT(kept, 0);

    ui_draw_begin(1920, 1080);
    area.dash = 0;
    area.fill = 0.5;
    ASSERT_TRUE(area_draw(view_, area, fake_now, -1, true));
    Items filled = drawn_items();
    EXPECT_EQ(filled.filled, 1) << "the fill as one disc";
    // The fill is the first item in the list, so it lies under the outline.
    EXPECT_FLOAT_EQ(filled.first_alpha, 0.5f);

    ui_draw_begin(1920, 1080);
    EXPECT_FALSE(area_draw(view_, circle(0), fake_now, -1, true)) << "a circle of radius 0 draws nothing";
    EXPECT_FALSE(area_draw(view_, area, fake_now, -1, false))
        << "without its standing parts only the whole draws";
}

// The alpha falls in a straight line over 500 ms: after 250 ms it is 1 - 250/500 = 0.5, after 400
// ms it is 0.2, and at 500 ms nothing is left.
TEST_F(MapAreas, ARemovalDrawsAtAFifthAfter400MsAndIsErasedAt500) {
    PortArea area       = circle(50);
    area.removing_since = 10000;
    struct Case {
        uint64_t at;
        float    alpha;
    };
    for (const Case& c : std::vector<Case>{{10000, 1}, {10250, 0.5f}, {10400, 0.2f}}) {
        ui_draw_begin(1920, 1080);
        ASSERT_TRUE(area_draw(view_, area, c.at, -1, true)) << c.at;
        EXPECT_NEAR(drawn_items().first_alpha, c.alpha, 1e-6) << c.at;
    }
    // The first half passed the time to `area_draw` directly. From here `areas_draw` works on the
    // shared list with the installed clock, and only this pass erases an area.
    game_running = true;
    map_areas().push_back(area);
    fake_now = 10400;
    ui_draw_begin(1920, 1080);
    EXPECT_TRUE(areas_draw(0, 0, 1920, 1080));
    EXPECT_EQ(map_areas().size(), 1u);
    fake_now = 10500;
    ui_draw_begin(1920, 1080);
    EXPECT_FALSE(areas_draw(0, 0, 1920, 1080));
    EXPECT_TRUE(map_areas().empty()) << "the over pass erases an ended removal";
    // With the last area erased, the layer no longer counts as active.
    EXPECT_FALSE(areas_layer_active());
}

// The over pass ends where the game view does: with the classic console shown at its top (row 400 of 480), so
// an area near the view's bottom leaves the console's rows alone yet still shows above them; with the console
// hidden, or a view wider than the classic one, the view and the area run down to the screen's bottom.
TEST_F(MapAreas, TheOverPassEndsAtTheConsolesTopWhileItIsShown) {
    struct Case {
        const char* what;
        int         width;
        bool        hidden;
        float       bottom;  // the last target row the area may reach, of 1,080
    };
    for (const Case& c : std::vector<Case>{{"console shown", kClassicViewWidth, false, 900},
                                           {"console hidden", kClassicViewWidth, true, 1080},
                                           {"wide view", 1280, false, 1080}}) {
        set_console_hidden(c.hidden, false);
        set_initial_view_width(c.width);
        // The view is 400 rows high only when the console is shown at the classic width. On the
        // 1,080 row target this ends at 400 x 1080 / 480 = 900, the first case's `bottom`.
        ASSERT_EQ(full_view_height(), c.hidden || c.width > kClassicViewWidth ? 480 : 400) << c.what;
        areas_clear();
        game_running = true;
        // Spanning rows 320..470 of the 480 on any camera: it crosses the console's top.
        PortArea area   = circle(0);
        area.shape      = kAreaRect;
        area.layer      = kMarkLayerOver;
        area.fill       = 0.5;
        double origin_x = 0, origin_y = 0, scale = 1;
        // The area is stored in map coordinates, so it is placed from the camera's own origin and
        // scale. Row 320 is 720 target pixels below the origin, divided by the scale to undo the
        // camera's zoom.
        camera_view(&origin_x, &origin_y, &scale);
        area.x = origin_x + 40, area.w = 200;
        area.y = origin_y + 320 * 1080.0 / 480 / scale, area.h = 150 * 1080.0 / 480 / scale;
        map_areas().push_back(area);
        ui_draw_begin(1920, 1080);
        ASSERT_TRUE(areas_draw(0, 0, 1920, 1080)) << c.what;
        int32_t             count = 0;
        const PortDrawItem* items = draw_items(&count);
        ASSERT_GT(count, 0) << c.what;
        // Both start at the opposite end of the screen, so the first visible item replaces them.
        // If nothing were visible, the two checks after the loop would fail.
        float lowest = 0, highest = 1080;
        for (int32_t i = 0; i < count; ++i) {
            const PortDrawItem& item = items[i];
            // `rect[3]` is a height, but `clip[3]` is the bottom edge itself. The visible part is
            // where the two overlap, and an item clipped away completely is skipped.
            const float         top  = std::max(item.rect[1], item.clip[1]);
            const float         end  = std::min(item.rect[1] + item.rect[3], item.clip[3]);
            EXPECT_LE(item.clip[3], c.bottom) << c.what << ": item " << i << " reaches past the view";
            if (end > top) {
                lowest = std::max(lowest, end), highest = std::min(highest, top);
            }
        }
        // The area itself ends at row 470, which is 1057.5 on the target. With the console shown
        // the view's end at 900 comes first; in the other cases the area's own end does.
        EXPECT_NEAR(lowest, std::min(c.bottom, 470 * 1080.0f / 480), 0.5f)
            << c.what << ": the area runs down to the view's end or its own";
        EXPECT_LT(highest, 900) << c.what << ": the area shows above the console's top";
    }
    // The console and view width are not reset by the fixture, so the test returns them to the
    // classic setup itself.
    set_console_hidden(false, false);
    forget_view_width();
    set_initial_view_width(kClassicViewWidth);
}

TEST_F(MapAreas, TintMarksAreTheLocalPlayersOwnUnitsOutside) {
    // The circle has its centre at 400,300 and radius 100. The unit at x 530 is 30 past the edge,
    // within the band of 50, and gets the normal colour. The one at x 700 is 200 past it and gets
    // the far colour.
    PortArea area                    = circle(100);
    area.look.outside.style          = kMarkOutsideTint;
    area.look.outside.band           = 50;
    const std::vector<AreaUnit> scan = {
        {400, 300, 1, 0, true, true},   // inside
        {530, 300, 2, 0, true, true},   // outside, within the band
        {700, 300, 3, 0, true, true},   // outside, past the band
        {530, 300, 4, 1, true, false},  // another player's
    };
    const std::vector<AreaTintMark> marks = area_outside_marks(area, scan, 0, 0);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].x, 530);
    EXPECT_EQ(marks[0].colour, area.look.outside.colour);
    EXPECT_EQ(marks[1].colour, area.look.outside.far_colour);
    EXPECT_NEAR(marks[0].alpha, 0.65 * 0.55, 1e-12) << "the sine at 0 leaves the base";
    EXPECT_TRUE(area_outside_marks(area, scan, -1, 0).empty()) << "no local player: no marks";
    area.look.outside.style = kMarkOutsideRing;
    EXPECT_TRUE(area_outside_marks(area, scan, 0, 0).empty()) << "a ring draws nothing outside";
}

// The box is the shape grown by the glow g on each side, less the origin, rounded outward and
// counting both end pixels. For the plain circle 390 - 2 = 388 and 410 + 2 = 412, which makes 25
// wide. For the rect 8.5 rounds down to 8 and 42.5 up to 43, which makes 36. The line runs from
// right to left, so its smaller end has to be found first.
TEST_F(MapAreas, BoundsGrowByTheEdgesGlow) {
    struct Case {
        const char* name;
        PortArea    area;
        double      ox, oy;
        int32_t     box[4];
    };
    PortArea round = circle(10);  // 390..410, g = 2 x 1 = 2 with width 2 and no soft
    PortArea soft  = round;
    soft.soft      = 1;  // g = 2 x 3 = 6
    PortArea rect;
    rect.shape = kAreaRect, rect.x = 10.5, rect.y = 20, rect.w = 30, rect.h = 40;
    PortArea line;
    line.shape = kAreaLine, line.x = 50, line.y = 60, line.x2 = 10, line.y2 = 100;
    const std::vector<Case> cases = {
        {"circle", round, 0, 0, {388, 288, 25, 25}},
        {"soft circle less the origin", soft, 100, 200, {284, 84, 33, 33}},
        {"rect", rect, 0, 0, {8, 18, 36, 45}},
        {"line", line, 0, 0, {8, 58, 45, 45}},
    };
    for (const Case& c : cases) {
        int32_t box[4];
        area_bounds(c.area, c.ox, c.oy, box);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(box[i], c.box[i]) << c.name << " word " << i;
        }
    }
}

TEST_F(MapAreas, TheGroundRecordHoldsEachShapesWords) {
    PortArea polygon;
    polygon.shape               = kAreaPolygon;
    polygon.points              = {{0, 0}, {64, 0}, {64, 64}};
    polygon.fill                = 0.5;
    polygon.made                = 8000;
    polygon.fade_on             = true;
    polygon.crossing            = kMarkCrossingRipple;
    // The crossing happened at 9500, half a second before the time passed below, which is the age
    // the record must hold.
    polygon.crossings           = {AreaCrossing{5, 0, 0, 1, 0, 0.5, 9500, true}};
    polygon.colour              = 0x123456;
    std::vector<AreaUnit> units = {{10, 20, 1, 0, true, true}};
    std::vector<uint32_t> block;
    area_ground_record(polygon, units, 4, 8, 10000, block);
    // `f` counts words from 1, while `block[...]` counts from 0: `f(3)` reads `block[2]`. Take
    // care when adding a check, as both ways are used side by side.
    const auto f = [&](size_t word) { return std::bit_cast<float>(block[word - 1]); };
    // 33 fixed words come first, then two for each unit, two for each corner and four for each
    // ripple: 33 + 2 + 3 x 2 + 4 = 45. Units come before corners and corners before ripples, so
    // the unit starts at word 34, the corners at 36 and the ripple at 42.
    ASSERT_EQ(block.size(), 33u + 2 + 6 + 4);
    EXPECT_EQ(block[0], static_cast<uint32_t>(kAreaPolygon));
    EXPECT_EQ(block[1], 0x123456u);
    EXPECT_FLOAT_EQ(f(3), 0.5f);
    EXPECT_FLOAT_EQ(f(13), 192) << "near, as the fade glows";
    EXPECT_EQ(block[15], 1u) << "one unit follows";
    EXPECT_EQ(block[16], 3u) << "three corners";
    EXPECT_FLOAT_EQ(f(21), 2) << "seconds since made";
    EXPECT_EQ(block[21], 1u) << "one ripple";
    // The length of the whole edge, including the closing side from the last corner back to the
    // first.
    EXPECT_FLOAT_EQ(f(23), 64 + 64 + std::hypot(64.0f, 64.0f));
    EXPECT_EQ(block[23], 1u) << "closed";
    EXPECT_EQ(block[26], polygon.look.warn);
    EXPECT_FLOAT_EQ(f(28), 384);
    EXPECT_FLOAT_EQ(f(34), 6) << "the unit's x less the origin";
    EXPECT_FLOAT_EQ(f(35), 12);
    EXPECT_FLOAT_EQ(f(36), -4) << "the first corner less the origin";
    EXPECT_FLOAT_EQ(f(41), 64 - 8) << "the last corner's y less the origin";
    EXPECT_FLOAT_EQ(f(42), 5) << "the ripple's s";
    EXPECT_FLOAT_EQ(f(43), 0.5f) << "its age";
    EXPECT_FLOAT_EQ(f(44), 1) << "leaving";
    EXPECT_FLOAT_EQ(f(45), 0.5f) << "its cosine";

    PortArea rect;
    rect.shape = kAreaRect, rect.x = 10, rect.y = 20, rect.w = 30, rect.h = 40;
    rect.removing_since = 9800;  // 200 ms into its removal
    rect.fill           = 1;
    // Emptied so that the size and the word numbers below count from this shape's own record.
    block.clear();
    area_ground_record(rect, {}, 0, 0, 10000, block);
    ASSERT_EQ(block.size(), 33u);
    // 200 of the 500 ms have passed, so the removal factor is 1 - 200/500 = 0.6, applied to a fill
    // of 1.
    EXPECT_FLOAT_EQ(f(3), 0.6f) << "fill times the removal factor";
    EXPECT_FLOAT_EQ(f(10), 30);
    EXPECT_FLOAT_EQ(f(11), 40);
    EXPECT_FLOAT_EQ(f(14), 1) << "without a fade the opacity is whole";
    EXPECT_EQ(block[15], 0u);

    PortArea line;
    line.shape = kAreaLine, line.x2 = 30, line.y2 = 40;
    block.clear();
    area_ground_record(line, {}, 10, 10, 10000, block);
    // Words 10 to 12 depend on the shape: word 11 is a rect's height but a line's second x. The
    // line's end is a position, so the origin is taken off: 30 - 10 = 20.
    EXPECT_FLOAT_EQ(f(11), 20) << "x2 less the origin";
    EXPECT_FLOAT_EQ(f(12), 30);
    EXPECT_EQ(block[23], 0u) << "a line is open";

    block.clear();
    area_tint_record(AreaTintMark{100, 50, 26, 0.25, 0xE0453A}, 0, 0, block);
    ASSERT_EQ(block.size(), 10u);
    EXPECT_EQ(block[0], 5u);
    EXPECT_EQ(block[1], 0xE0453Au);
    EXPECT_FLOAT_EQ(f(8), 100);
    EXPECT_FLOAT_EQ(f(10), 26);
}

TEST_F(MapAreas, TheGroundPassRunsAsTheSpritesBeginToBeDrawnAndNotAsTheyEnd) {
    // The test fetches the registered listener and calls it by hand, so the pass is checked
    // without drawing a single sprite.
    const auto ground_pass = sprite_draw_pass.listener_at(SpriteDrawPassPlace::areas);
    ASSERT_NE(ground_pass, nullptr)
        << "nothing would find the crossings or paint the ground under the sprites";
    void* const context = sprite_draw_pass.context_at(SpriteDrawPassPlace::areas);
    game_running        = true;
    PortArea area       = circle(40);
    // Sets the bit of every player, so the area applies whichever one is local.
    area.players.set();
    // Gives the ground pass something visible to do: it then fills the minimap's list of shapes,
    // which the checks below read.
    area.look.minimap.on = true;
    map_areas().push_back(area);
    set_minimap_shapes({});
    // The end stage goes first while the list is still empty. After a begin stage the shape would
    // already be there and this check could prove nothing.
    ground_pass(SpriteDrawPass{SpriteDrawPass::Stage::ends}, context);
    EXPECT_TRUE(minimap_shapes().empty()) << "the end of the sprites ran the ground pass";
    ground_pass(SpriteDrawPass{SpriteDrawPass::Stage::begins}, context);
    EXPECT_EQ(minimap_shapes().size(), 1u) << "the begin of the sprites did not run the ground pass";
    // With no area left the pass empties the minimap's list once, so the next test finds none of this one's.
    areas_clear();
    ground_pass(SpriteDrawPass{SpriteDrawPass::Stage::begins}, context);
    EXPECT_TRUE(minimap_shapes().empty());
}

// The test registers nothing itself. It searches the registry by name, so it fails if the layer
// was not registered at start-up.
TEST_F(MapAreas, TheMarksLayerIsRegisteredAtOrder150) {
    const LayerDescriptor* marks = nullptr;
    for (int i = 0; i < layer_count(); ++i) {
        if (std::string(layer_at(i)->name) == "marks") {
            marks = layer_at(i);
        }
    }
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->order, 150);
    EXPECT_EQ(marks->input, nullptr) << "it takes no input";
    EXPECT_EQ(marks->active, &areas_layer_active);
}

}  // namespace
