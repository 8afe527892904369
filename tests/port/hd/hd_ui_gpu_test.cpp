// The HD UI overlay: where each listed picture lands (centred in its box, bars cut to their share, the
// wireframe's sub-picture, the portrait, a mod's icon and wireframe from its atlas), its tint, the boxes it
// owns; and on lavapipe the overlay over the classic frame against the rule worked out here on the CPU, the
// classic text pixels staying on top and a mod's atlas pixels drawn by their class and brightness.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "port/hd/port_hd_console.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_tunables.h"
#include "port/hd/port_hd_ui.h"
#include "port/hd/port_modart.h"
#include "tests/port/hd/hd_pass_fixture.h"

namespace {

namespace gpu = plat::gpu;
using hd_test::bc1_colour;
using hd_test::bilinear;
using hd_test::flat_atlas;
using hd_test::opaque_pattern;
using hd_test::Rgb;
using hd_test::rgb565;

// Tints are left at their defaults; a test that wants a coloured picture sets tint_count and tints
// on the result.
PortHdUiItem item(int kind, int index, int value, std::array<int32_t, 4> box,
                  std::array<int32_t, 2> offset = {}) {
    PortHdUiItem i;
    i.kind   = kind;
    i.index  = index;
    i.value  = value;
    i.box    = box;
    i.offset = offset;
    return i;
}

// Contents of a kind: an atlas of `cell`-pixel cells, `per_row` a row, with the frame sizes given.
PortHdConsoleContents contents(int kind, int cell, int per_row, std::vector<uint32_t> sizes,
                               const std::vector<uint16_t>& blocks, int block_cell, int blocks_a_row) {
    PortHdConsoleContents c;
    c.kind          = kind;
    c.cell          = cell;
    c.cells_per_row = per_row;
    // The count has to be taken before the next line moves the sizes away, or it would come from
    // an emptied vector.
    c.frame_count   = int32_t(sizes.size());
    c.frame_sizes   = std::move(sizes);
    // The flat colour blocks have their own grid, apart from the frame cells: with cells of 8 and
    // blocks of 4, each frame spans four blocks and can show four colours.
    c.atlas         = flat_atlas(block_cell, blocks_a_row, blocks);
    return c;
}

// Width in the low 16 bits, height in the high 16: 6 by 5 packs to 0x00050006. A packed size of 0
// stands for a frame without a picture.
uint32_t size_of(int w, int h) {
    return uint32_t(w) | uint32_t(h) << 16;
}

// A mod's atlas entry of HD class pixels: `kind_of(x, y)` the class (-1 clear), brightness from the place.
PortModUiInput mod_entry(uint32_t key, int w, int h, int (*kind_of)(int x, int y)) {
    PortModUiInput e;
    e.key    = key;
    e.width  = w;
    e.height = h;
    // All bytes start at zero, so a pixel skipped below keeps alpha 0 and counts as clear.
    e.pixels.assign(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int k = kind_of(x, y);
            if (k < 0) {
                continue;
            }
            uint8_t* o = &e.pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Falls by 20 a column and 9 a row, so a picture shifted by a pixel shows. At the
            // largest size used, 8 by 6, the last pixel holds 255 - 140 - 45 = 70, so nothing
            // wraps.
            o[0]       = uint8_t(255 - 20 * x - 9 * y);
            // The class sits in the top three bits of green, and dividing by 32 gets it back:
            // class 6 is stored as 192.
            o[1]       = uint8_t(32 * k);
            o[3]       = 255;
        }
    }
    return e;
}

// The kind is in the high half and the index in the low half, so the wireframe of index 3 and the
// icon keyed 3 live in one atlas without clashing.
constexpr uint32_t kModWireKey = uint32_t(kModUiFrameKind) << 16 | 3u;

// The icon clear in its top-left corner; the wireframe's six classes in stripes.
int icon_kind(int x, int y) {
    // Clears the three pixels (0, 0), (1, 0) and (0, 1); the rest are class 0, the one class an
    // icon has.
    return x + y < 2 ? -1 : 0;
}
int wire_kind(int x, int y) {
    // Gives classes 1 to 6, one step a column, with each row starting two further on. A row of
    // eight pixels therefore holds all six classes.
    return 1 + (x + 2 * y) % 6;
}

// The callback discards whatever text it is given, so the tests check the returned pointer for
// null before they use it.
std::shared_ptr<PortModUi> mod_atlas() {
    return pack_mod_icon_atlas({mod_entry(3, 6, 5, icon_kind), mod_entry(kModWireKey, 8, 6, wire_kind)}, 2,
                               [](const std::string&) {});
}

// A picture's corner is half the room left in the scaled box plus the scaled box position. For the
// first icon at scale 2, across: (16 - 6) / 2 + 2 * (10 + 1) = 27; down: (12 - 5) / 2 + 2 * 4 =
// 11, the odd pixel dropped by integer division.
TEST(HdUiParams, PicturesAreCentredInTheirBoxesBarsCutToTheirShareAndTheOverlayOwnsTheirBoxes) {
    const std::vector<uint8_t> palette = test_support::pattern_bytes(1024, 9);
    // Frames 0 to 2 have no size and are there to be skipped. Frame 3 starts at 3 * 8 = 24 in the
    // atlas, which is the source x expected below.
    PortHdConsoleContents      icons   = contents(0, 8, 4, {0, 0, 0, size_of(6, 5)}, {0}, 4, 8);
    PortHdConsoleContents      bars    = contents(5, 4, 1, {size_of(20, 4), size_of(20, 4)}, {0}, 4, 5);
    PortHdConsoleContents      wires   = contents(4, 0, 0, {}, {0}, 4, 1);
    PortHdConsoleContents      symbols = contents(8, 8, 4, {size_of(8, 8)}, {0}, 4, 8);
    PortHdUiArt                art;
    art.contents[0]                       = &icons;
    art.contents[5]                       = &bars;
    art.contents[4]                       = &wires;
    art.contents[8]                       = &symbols;
    // One wireframe frame is up at a time, here frame 2. Its 64 pixels hold eight pictures of 8,
    // so picture 3 starts at x = 24.
    art.wire_frame                        = 2;
    art.wire_width                        = 64;
    art.wire_height                       = 16;
    art.portrait                          = true;
    art.portrait_width                    = 30;
    art.portrait_height                   = 20;
    art.portrait_flag                     = 1;
    PortHdUiItem icon                     = item(0, 3, 0, {10, 4, 8, 6}, {1, 0});
    icon.tint_count                       = 3;
    icon.tints                            = {10, 20, 30};
    const std::vector<PortHdUiItem> items = {
        icon,
        item(5, 1, 50, {20, 10, 12, 3}),           // the full bar at half
        item(5, 1, 150, {20, 14, 12, 3}),          // more than all: all
        item(5, 0, 50, {20, 18, 12, 3}),           // the empty bar is drawn whole
        item(4, 2, 3, {40, 0, 10, 9}),             // the wireframe's fourth picture
        item(4, 1, 0, {40, 9, 10, 9}),             // a frame not uploaded: skipped
        item(8, 0, 0, {60, 0, 4, 4}),              // a resource icon: drawn, its box not owned
        item(1, 0, 0, {70, 0, 4, 4}),              // no buttons loaded: skipped
        item(0, 0, 0, {80, 0, 4, 4}),              // a frame without a size: skipped
        item(kHdUiModEntry, 5, 0, {90, 0, 4, 4}),  // no mod art
        item(kHdUiPortrait, 0, 0, {100, 2, 9, 7}),
        item(0, 3, 0, {10, 4, 20, 20}),  // another picture at the first one's place: owned once
    };
    std::vector<std::array<int32_t, 4>> owned;
    const PortHdUiParams                p = hd_ui_params(items, {}, art, palette.data(), 2, &owned);
    // Twelve items give eight quads. The four skipped leave no gap, so the quads are numbered by
    // what is drawn and not by place in the list.
    ASSERT_EQ(p.count, 8u);
    EXPECT_EQ(p.scale, 2.0f);
    // A bar is centred by its full width and then cut: at a value of 50 the 20-pixel bar still
    // starts at 42 and keeps its left 10 pixels. The portrait differs from the rest: its quad is
    // the whole scaled box, and its source holds the picture's size instead of an atlas place.
    const struct {
        int32_t dst[4], src[4];
    } want[] = {
        {{(16 - 6) / 2 + 22, (12 - 5) / 2 + 8, 6, 5}, {24, 0, kHdUiIcons, 1}},
        {{(24 - 20) / 2 + 40, (6 - 4) / 2 + 20, 10, 4}, {0, 4, kHdUiBars, 0}},
        {{(24 - 20) / 2 + 40, (6 - 4) / 2 + 28, 20, 4}, {0, 4, kHdUiBars, 0}},
        {{(24 - 20) / 2 + 40, (6 - 4) / 2 + 36, 20, 4}, {0, 0, kHdUiBars, 0}},
        {{(20 - 8) / 2 + 80, (18 - 16) / 2, 8, 16}, {24, 0, kHdUiWire, 0}},
        {{(8 - 8) / 2 + 120, 0, 8, 8}, {0, 0, kHdUiResources, 0}},
        {{200, 4, 18, 14}, {30, 20, kHdUiPicture, 1}},
        {{(40 - 6) / 2 + 20, (40 - 5) / 2 + 8, 6, 5}, {24, 0, kHdUiIcons, 1}},
    };
    for (uint32_t k = 0; k < p.count; ++k) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.dst[k][i], want[k].dst[i]) << "quad " << k << " dst " << i;
            EXPECT_EQ(p.src[k][i], want[k].src[i]) << "quad " << k << " src " << i;
        }
    }
    // The icon's tint: the brightest of its colours, raised until its largest channel is 1.
    int best = 10;
    for (int i : {20, 30}) {
        auto light = [&](int e) {
            // Integer weights that add up to 1000 compare brightness exactly, with no float
            // rounding to decide a close pair.
            return 299 * palette[4 * e] + 587 * palette[4 * e + 1] + 114 * palette[4 * e + 2];
        };
        // The comparison is strict, so on a tie the colour listed first stays.
        best = light(i) > light(best) ? i : best;
    }
    // Dividing by the largest channel keeps the hue and lifts the colour to full strength: 100,
    // 50, 200 becomes 0.5, 0.25, 1.
    const float most = std::max({palette[4 * best], palette[4 * best + 1], palette[4 * best + 2]}) / 255.0f;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(p.tint[0][c], palette[4 * best + c] / 255.0f / most, 1e-6) << c;
        EXPECT_EQ(p.tint[1][c], 1.0f) << "no colours: white";
    }
    // Six boxes for eight quads: the resource icon's box is left out, and the last icon shares its
    // corner with the first. A box is matched by its corner alone, so the first size, 8 by 6,
    // stays although the later box is 20 by 20.
    EXPECT_EQ(owned, (std::vector<std::array<int32_t, 4>>{{10, 4, 8, 6},
                                                          {20, 10, 12, 3},
                                                          {20, 14, 12, 3},
                                                          {20, 18, 12, 3},
                                                          {40, 0, 10, 9},
                                                          {100, 2, 9, 7}}));

    // The limits: 64 quads, 32 owned boxes, 16 text boxes.
    std::vector<PortHdUiItem> many;
    // Each bar gets a corner of its own; on a shared corner the boxes would merge into one and the
    // limit of 32 would not be reached.
    for (int i = 0; i < 70; ++i) {
        many.push_back(item(5, 0, 0, {i, 0, 4, 4}));
    }
    // Default text boxes are enough here, since the check is on how many are taken: 16 of the 20.
    const std::vector<PortHdTextBox> texts(20);
    const PortHdUiParams             full = hd_ui_params(many, texts, art, palette.data(), 2, &owned);
    EXPECT_EQ(full.count, 64u);
    EXPECT_EQ(owned.size(), 32u);
    EXPECT_EQ(full.texts, 16u);
}

// A mod's icon or wireframe layer is a quad of the atlas entry its key places, at its HD size and centred
// like the classic pictures, drawing the class its value names in its brightest colour (an icon's tint is
// not raised: the atlas pixel holds its brightness); a key the atlas does not place, a class past 6 or no
// atlas up gives no quad.
TEST(HdUiParams, AModEntryIsAQuadOfItsAtlasPlaceDrawingItsClass) {
    const std::vector<uint8_t>       palette = test_support::pattern_bytes(1024, 5);
    const std::shared_ptr<PortModUi> atlas   = mod_atlas();
    ASSERT_NE(atlas, nullptr);
    // Where an entry lands is the packer's choice, so the expected source corners are read from
    // the atlas and not written as numbers.
    const PortModUiEntry icon_place = atlas->places.at(3);
    const PortModUiEntry wire_place = atlas->places.at(kModWireKey);
    PortHdUiArt          art;
    // A raw pointer: the shared pointer above has to stay alive for as long as this art is used.
    art.mod_ui                            = atlas.get();
    PortHdUiItem icon                     = item(kHdUiModEntry, 3, 0, {10, 4, 8, 6}, {1, 1});
    icon.tint_count                       = 2;
    icon.tints                            = {40, 41};
    // For a mod entry the index carries the whole key and the value names the class to draw, here
    // class 4.
    PortHdUiItem wire                     = item(kHdUiModEntry, int32_t(kModWireKey), 4, {30, 0, 10, 9});
    wire.tint_count                       = 1;
    wire.tints[0]                         = 77;
    const std::vector<PortHdUiItem> items = {
        icon, wire, item(kHdUiModEntry, 4, 0, {50, 0, 8, 8}),          // a key not placed
        item(kHdUiModEntry, int32_t(kModWireKey), 7, {60, 0, 10, 9}),  // no such class
    };
    std::vector<std::array<int32_t, 4>> owned;
    const PortHdUiParams                p = hd_ui_params(items, {}, art, palette.data(), 2, &owned);
    ASSERT_EQ(p.count, 2u);
    // The fourth source number is the class for a mod quad, so the icon has 0 here where a console
    // icon has 1. The icon's shift of one pixel down is scaled with its box: 3 + 2 * (4 + 1) = 13.
    const struct {
        int32_t dst[4], src[4];
    } want[] = {
        {{(16 - 6) / 2 + 22, (12 - 5) / 2 + 10, 6, 5}, {icon_place.x, icon_place.y, kHdUiMod, 0}},
        {{(20 - 8) / 2 + 60, (18 - 6) / 2, 8, 6}, {wire_place.x, wire_place.y, kHdUiMod, 4}},
    };
    for (uint32_t k = 0; k < p.count; ++k) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.dst[k][i], want[k].dst[i]) << "quad " << k << " dst " << i;
            EXPECT_EQ(p.src[k][i], want[k].src[i]) << "quad " << k << " src " << i;
        }
    }
    auto light = [&](int e) {
        return 299 * palette[4 * e] + 587 * palette[4 * e + 1] + 114 * palette[4 * e + 2];
    };
    // Entry 40 wins a tie, the same rule as for the console's icons.
    const int brightest = light(41) > light(40) ? 41 : 40;
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(p.tint[0][c], palette[4 * brightest + c] / 255.0f) << c;
        EXPECT_FLOAT_EQ(p.tint[1][c], palette[4 * 77 + c] / 255.0f) << c;
    }
    // The two entries that gave no quad own no box either.
    EXPECT_EQ(owned, (std::vector<std::array<int32_t, 4>>{{10, 4, 8, 6}, {30, 0, 10, 9}}));

    art.mod_ui = nullptr;
    // The list of owned boxes is optional: null is passed when the caller does not need it.
    EXPECT_EQ(hd_ui_params(items, {}, art, palette.data(), 2, nullptr).count, 0u) << "no atlas up";
}

// A picture's shift in its box comes from the console's contents one byte a direction: a pressed button's
// icon one pixel right and down, the replay controls' icons (254, 253 and 252 across, 3 and 4 down) a few
// pixels left and down, never hundreds of pixels off their buttons.
TEST(HdUiParams, APicturesShiftIsASignedByteOfConsolePixels) {
    PortHdConsoleContents icons = contents(0, 8, 4, {size_of(6, 6)}, {0}, 4, 8);
    PortHdUiArt           art;
    art.contents[0]                     = &icons;
    constexpr int32_t            kScale = 2;
    // Far from the left edge, so a shift read as unsigned gives a plainly wrong place: 254 read as
    // -2 puts the icon at 27 + 2 * 298 = 623, while 254 unsigned would put it at 27 + 2 * 554 =
    // 1135.
    const std::array<int32_t, 4> box    = {300, 200, 30, 28};
    const struct {
        const char*            what;
        std::array<int32_t, 2> offset;
        int32_t                dx, dy;
    } cases[] = {
        {"a button at rest", {0, 0}, 0, 0},
        {"a pressed button", {1, 1}, 1, 1},
        {"play or pause at rest in a replay", {254, 3}, -2, 3},
        {"play or pause pressed in a replay", {255, 4}, -1, 4},
        {"slower at rest in a replay", {253, 3}, -3, 3},
        {"faster pressed in a replay", {253, 4}, -3, 4},
        {"faster at rest in a replay", {252, 3}, -4, 3},
    };
    for (const auto& c : cases) {
        // The item lists no tints, so the palette may be null here.
        const PortHdUiParams p =
            hd_ui_params({item(0, 0, 0, box, c.offset)}, {}, art, nullptr, kScale, nullptr);
        ASSERT_EQ(p.count, 1u) << c.what;
        EXPECT_EQ(p.dst[0][0], (kScale * box[2] - 6) / 2 + kScale * (box[0] + c.dx)) << c.what;
        EXPECT_EQ(p.dst[0][1], (kScale * box[3] - 6) / 2 + kScale * (box[1] + c.dy)) << c.what;
    }
}

// The fixture supplies the device, the palette and run(), which draws at target_w by target_h; a
// test sets both sizes before it calls run().
class GpuHdUi : public hd_test::HdPassFixture {};

// A smooth portrait picture.
std::vector<uint8_t> portrait_picture(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* o = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Each channel slopes its own way, so a wrong scale, offset or flip in the sampling
            // changes the colours. At 12 by 10 the values stay between 40 and 205, so no byte
            // wraps.
            o[0]       = uint8_t(40 + 15 * x);
            o[1]       = uint8_t(200 - 12 * y);
            o[2]       = uint8_t(60 + 7 * (x + y));
            o[3]       = 255;
        }
    }
    return px;
}

TEST_F(GpuHdUi, TheOverlayLaysItsPicturesOverTheClassicFrameAndLeavesTheTextOnTop) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    PortHdUiGpu      ui(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready() && ui.ready());
    // Frame size and scale: the target is 96 by 32, and each frame pixel covers four target
    // pixels.
    constexpr int w = 48, h = 16, s = 2;
    // Icons: cells of 8 in four 4-pixel blocks each (block colours tell a texel's place); bars: the empty
    // and the full bar, 8 x 4 each; the wireframe frame: eight pictures of 8 x 4 side by side.
    std::vector<uint16_t> icon_blocks, bar_blocks, wire_blocks;
    // Eight blocks a row and four rows make 32 by 16 pixels, which is eight icons of 8 by 8. No
    // two blocks have the same colour.
    for (int i = 0; i < 8 * 4; ++i) {
        icon_blocks.push_back(rgb565(i % 32, (i * 7) % 64, 31 - i % 32));
    }
    // Two blocks a row: the empty bar is blocks 0 and 1, the full bar blocks 2 and 3.
    for (int i = 0; i < 4; ++i) {
        bar_blocks.push_back(rgb565(8 * i, 63 - 10 * i, 20));
    }
    // One row of sixteen blocks, two for each of the eight pictures; picture 3 is blocks 6 and 7.
    for (int i = 0; i < 16; ++i) {
        wire_blocks.push_back(rgb565(31 - i, 4 * i, 2 * i));
    }
    PortHdConsoleContents icons =
        contents(0, 8, 4, std::vector<uint32_t>(8, size_of(8, 8)), icon_blocks, 4, 8);
    icons.frame_sizes[2] = size_of(6, 5);
    // Block (1, 1) of icon 5 is clear: the icon under it shows through.
    const std::vector<uint8_t> clear = fixture::dxt1_block(0x0000, 0xFFFF, 0xFFFFFFFFu);
    // Icon 5 is the second cell of the second row, so its lower right block is column 3, row 3 of
    // the atlas: block 27, at 8 bytes a block. With the first colour not above the second, index 3
    // in each texel is BC1's transparent code.
    std::memcpy(&icons.atlas.blocks[(size_t(3) * 8 + 3) * 8], clear.data(), 8);
    PortHdConsoleContents bars = contents(5, 4, 1, {size_of(8, 4), size_of(8, 4)}, bar_blocks, 4, 2);
    PortHdConsoleContents wires;
    wires.kind        = 4;
    wires.frame_count = 1;
    wires.wireframes.push_back(flat_atlas(4, 16, wire_blocks));
    PortHdUiPicture picture;
    picture.width   = 12;
    picture.height  = 10;
    picture.pixels  = portrait_picture(12, 10);
    picture.changes = 1;

    // Looks up a texel the way the device should: (13, 13) in the icons is in block 3 * 8 + 3 =
    // 27, the clear one, and comes back with alpha 0. The atlas is told apart by its address, so
    // block 27 is clear for the icons alone.
    auto texel = [&](const PortHdTexture& t, const std::vector<uint16_t>& blocks, int per_row, int x, int y) {
        const int            b = (y / 4) * per_row + x / 4;
        std::array<float, 4> out{};
        if (&t == &icons.atlas && b == 3 * 8 + 3) {
            return out;  // the clear block
        }
        const Rgb c = bc1_colour(blocks[size_t(b)]);
        return std::array<float, 4>{c[0], c[1], c[2], 1};
    };
    PortHdUiItem a                        = item(0, 5, 0, {2, 2, 8, 8});
    a.tint_count                          = 3;
    a.tints                               = {10, 20, 30};
    // The first two overlap on purpose. On the target the first icon covers 8 to 15 both ways and
    // the second covers 11 to 16 across and 9 to 13 down, so the order of drawing matters.
    const std::vector<PortHdUiItem> items = {
        a,
        item(0, 2, 0, {4, 3, 6, 6}),
        item(5, 1, 50, {14, 1, 6, 4}),
        item(4, 0, 3, {20, 0, 6, 4}),
        item(kHdUiPortrait, 0, 0, {30, 2, 8, 6}),
    };
    PortHdTextBox text;
    text.box = {5, 4, 4, 3};
    // Bits run row by row in the box's own width: bit 6 in a box 4 wide is column 2 of row 1. The
    // box lies over both icons, so its set pixels test that text stays on top.
    for (int bit : {0, 3, 5, 6, 9, 11}) {
        text.bits[size_t(bit / 32)] |= 1u << (bit % 32);
    }
    const std::vector<uint8_t> classic = opaque_pattern(w, h, 61);
    // With flag 1 the portrait is fitted whole into its box; with 0 it fills the box and is cut.
    for (int flag : {1, 0}) {
        picture.flag = flag;
        // The change count goes up together with the flag, so the upload is not handed an altered
        // picture under an old count.
        ++picture.changes;
        {
            gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
            gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
            // The overlay keeps pointers to the contents it is given here, so icons, bars and
            // wires must outlive the drawing.
            ui.upload(
                copy, items,
                [&](int32_t kind) -> const PortHdConsoleContents* {
                    return kind == 0 ? &icons : kind == 5 ? &bars : kind == 4 ? &wires : nullptr;
                },
                &picture);
            gpu::end_copy_pass(copy);
            kit.finish(cb);
        }
        // Comes after the upload, because an item whose art is not up gives no quad.
        ui.prepare(items, {text}, palette.data(), s);
        ASSERT_EQ(ui.count(), 5u);
        PortHdPassInputs in;
        in.classic                       = rgba_texture(w, h, classic);
        in.frame_width                   = w;
        in.frame_height                  = h;
        in.ui                            = &ui;
        target_w                         = w * s;
        target_h                         = h * s;
        const std::vector<uint8_t> got   = run(pass, sprites, in, nullptr, s, {}, 0);
        const PortHdUiParams&      p     = ui.params();
        int                        wrong = 0, drawn = 0, kept = 0;
        for (int y = 0; y < h * s; ++y) {
            for (int x = 0; x < w * s; ++x) {
                // Starts clear and gathers the quads in list order, colour already multiplied by
                // alpha; the classic frame is mixed in once at the end.
                std::array<float, 4> result{};
                for (uint32_t k = 0; k < p.count; ++k) {
                    const int32_t* d = p.dst[k];
                    const int32_t* r = p.src[k];
                    // The right and bottom edges are outside, so quads that touch do not both
                    // claim a pixel.
                    if (x < d[0] || y < d[1] || x >= d[0] + d[2] || y >= d[1] + d[3]) {
                        continue;
                    }
                    const int            lx = x - d[0], ly = y - d[1];
                    std::array<float, 4> t;
                    if (r[2] == kHdUiPicture) {
                        const float rx = float(d[2]) / r[0], ry = float(d[3]) / r[1];
                        // The box is 16 by 12 on the target and the picture 12 by 10, so the
                        // ratios are 1.33 and 1.2. The smaller makes the picture 14.4 wide with a
                        // thin margin on each side; the larger makes it 13.3 high and loses a
                        // little at top and bottom.
                        const float sc = r[3] != 0 ? std::min(rx, ry) : std::max(rx, ry);
                        // Measured from the box's centre at the pixel's middle. With flag 1 the
                        // leftmost pixel gives (0.5 - 8) / 1.2 + 6 = -0.25, outside the picture,
                        // so it is black.
                        const float u  = ((lx + 0.5f - d[2] / 2.0f) / sc + r[0] / 2.0f) / r[0];
                        const float v  = ((ly + 0.5f - d[3] / 2.0f) / sc + r[1] / 2.0f) / r[1];
                        const Rgb   c  = u >= 0 && v >= 0 && u <= 1 && v <= 1
                                             ? bilinear(picture.pixels, picture.width, picture.height, u, v)
                                             : Rgb{};
                        // Alpha is 1 in the margins too: they cover the classic frame with black.
                        t              = {c[0], c[1], c[2], 1};
                    } else if (r[2] == kHdUiIcons) {
                        t = texel(icons.atlas, icon_blocks, 8, r[0] + lx, r[1] + ly);
                    } else if (r[2] == kHdUiBars) {
                        t = texel(bars.atlas, bar_blocks, 2, r[0] + lx, r[1] + ly);
                    } else {
                        t = texel(wires.wireframes[0], wire_blocks, 16, r[0] + lx, r[1] + ly);
                    }
                    for (int c = 0; c < 3; ++c) {
                        const float tint  = p.tint[k][c];
                        // An icon's texel is raised by 1.7 and held at 1 before the tint, so no
                        // channel passes its tint: 0.5 becomes 0.85, and 0.7 would be 1.19 and
                        // becomes 1.
                        const float col   = r[2] == kHdUiIcons && r[3] != 0
                                                ? tint * std::clamp(t[c] * 1.7f, 0.0f, 1.0f)
                                                : t[c] * tint;
                        result[size_t(c)] = col * t[3] + result[size_t(c)] * (1 - t[3]);
                    }
                    result[3] = t[3] + result[3] * (1 - t[3]);
                }
                const int    fx = x / s, fy = y / s;
                const size_t at = (size_t(fy) * w + size_t(fx)) * 4;
                const Rgb    sd = {classic[at] / 255.0f, classic[at + 1] / 255.0f, classic[at + 2] / 255.0f};
                // Text is tested in frame pixels, so one set bit keeps a whole 2 by 2 patch of the
                // target classic.
                const int    tx = fx - text.box[0], ty = fy - text.box[1];
                const bool   on_text = tx >= 0 && ty >= 0 && tx < text.box[2] && ty < text.box[3] &&
                                     ((text.bits[0] >> (ty * text.box[2] + tx)) & 1u) != 0;
                Rgb want = sd;
                if (!on_text && result[3] > 0) {
                    ++drawn;
                    for (size_t c = 0; c < 3; ++c) {
                        want[c] = result[c] + sd[c] * (1 - result[3]);
                    }
                }
                kept += on_text;
                for (int c = 0; c < 3; ++c) {
                    // A difference of up to 2 passes, which leaves room for rounding on the
                    // device.
                    wrong += hd_test::channel_off(got, w * s, x, y, c, want[size_t(c)]) > 2;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "portrait flag " << flag;
        // These two counts keep the test from passing on a frame where no picture or no text pixel
        // was met.
        EXPECT_GT(drawn, 0);
        EXPECT_GT(kept, 0);
    }
}

// On the device the mod's atlas goes up once per serial and is dropped without one; its icon shows its
// tint at each pixel's brightness, and each wireframe layer only the pixels of its own class.
TEST_F(GpuHdUi, AModsAtlasPixelsAreDrawnByTheirClassInTheirLayersTint) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    PortHdUiGpu      ui(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready() && ui.ready());
    constexpr int                    w = 40, h = 12, s = 2;
    const std::shared_ptr<PortModUi> atlas = mod_atlas();
    ASSERT_NE(atlas, nullptr);
    // The serial is what tells one atlas from another at upload, so it is set before the first one
    // goes up.
    atlas->serial = 7;
    auto up       = [&](std::shared_ptr<const PortModUi> a) {
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        ui.upload_mod_ui(copy, std::move(a));
        gpu::end_copy_pass(copy);
        kit.finish(cb);
    };
    up(atlas);
    ASSERT_EQ(ui.art().mod_ui, atlas.get());
    // Another atlas of the same serial is the one up already.
    auto same = std::make_shared<PortModUi>(*atlas);
    up(same);
    // The copy is a different object, so an unchanged pointer shows that the second upload was
    // passed over.
    EXPECT_EQ(ui.art().mod_ui, atlas.get());

    PortHdUiItem icon               = item(kHdUiModEntry, 3, 0, {2, 2, 8, 8});
    icon.tint_count                 = 1;
    icon.tints[0]                   = 30;
    std::vector<PortHdUiItem> items = {icon};
    // Six layers over one box, one for each class, each with its own palette entry from 70 to 120.
    // A pixel drawn by the wrong layer therefore takes its colour from another entry.
    for (int layer = 1; layer <= 6; ++layer) {
        PortHdUiItem l = item(kHdUiModEntry, int32_t(kModWireKey), layer, {14, 1, 8, 8});
        l.tint_count   = 1;
        l.tints[0]     = uint8_t(60 + 10 * layer);
        items.push_back(l);
    }
    ui.prepare(items, {}, palette.data(), s);
    ASSERT_EQ(ui.count(), 7u);
    const std::vector<uint8_t> classic = opaque_pattern(w, h, 17);
    PortHdPassInputs           in;
    in.classic                       = rgba_texture(w, h, classic);
    in.frame_width                   = w;
    in.frame_height                  = h;
    in.ui                            = &ui;
    target_w                         = w * s;
    target_h                         = h * s;
    const std::vector<uint8_t> got   = run(pass, sprites, in, nullptr, s, {}, 0);
    const PortHdUiParams&      p     = ui.params();
    int                        wrong = 0, drawn = 0, layers_met = 0;
    for (int y = 0; y < h * s; ++y) {
        for (int x = 0; x < w * s; ++x) {
            const size_t at   = (size_t(y / s) * w + size_t(x / s)) * 4;
            Rgb          want = {classic[at] / 255.0f, classic[at + 1] / 255.0f, classic[at + 2] / 255.0f};
            for (uint32_t k = 0; k < p.count; ++k) {
                const int32_t* d = p.dst[k];
                if (x < d[0] || y < d[1] || x >= d[0] + d[2] || y >= d[1] + d[3]) {
                    continue;
                }
                // One atlas pixel goes to one target pixel, so the place inside the quad is simply
                // added to the entry's corner.
                const uint8_t* m = &atlas->pixels[(size_t(p.src[k][1] + y - d[1]) * size_t(atlas->width) +
                                                   size_t(p.src[k][0] + x - d[0])) *
                                                  4];
                // A layer passes over clear pixels and those of other classes: green 128 is class
                // 4, which the layer of class 4 alone draws.
                if (m[3] == 0 || m[1] / 32 != p.src[k][3]) {
                    continue;
                }
                ++drawn;
                layers_met |= 1 << p.src[k][3];
                for (size_t c = 0; c < 3; ++c) {
                    // Replaces the colour without mixing. A wireframe pixel has one class, so at
                    // most one of the six layers writes it, and the icon's box lies clear of
                    // theirs.
                    want[c] = p.tint[k][c] * (m[0] / 255.0f);
                }
            }
            for (int c = 0; c < 3; ++c) {
                wrong += hd_test::channel_off(got, w * s, x, y, c, want[size_t(c)]) > 2;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(drawn, 0);
    // Bits 0 to 6 all set: a layer that drew nothing would leave its bit out even if no colour was
    // wrong.
    EXPECT_EQ(layers_met, 0x7F) << "the icon's class and all six of the wireframe's";

    up(nullptr);
    EXPECT_EQ(ui.art().mod_ui, nullptr) << "mod art off: the atlas is dropped";
    // The count belongs to the last prepare, so the quads have to be worked out again before the
    // missing atlas shows.
    ui.prepare(items, {}, palette.data(), s);
    EXPECT_EQ(ui.count(), 0u);
}

TEST_F(GpuHdUi, MapBoxesCountOnlyWithTheConsoleInUseAndItsResourceIconsUploaded) {
    PortHdConsoleGpu console(dev);
    PortHdUiGpu      ui(dev);
    ASSERT_TRUE(console.ready() && ui.ready());
    hd_tunables().console = 1;
    // A console of one flat piece of 8 x 4 HD pixels over a mask of 4 x 2 frame pixels.
    PortHdConsoleArt art;
    art.console           = 2;
    art.piece_count       = 1;
    art.pieces[0].texture = flat_atlas(4, 2, {rgb565(0, 63, 0), rgb565(0, 63, 0)});
    PortHdConsoleMask mask;
    mask.width   = 4;
    mask.rows    = 2;
    mask.console = 2;
    // One byte for each of the mask's 4 by 2 pixels.
    mask.bytes.assign(8, 9);
    mask.revision                 = 1;
    PortHdConsoleContents symbols = contents(8, 8, 4, {size_of(8, 8)}, {rgb565(31, 31, 0)}, 8, 4);
    PortHdPassInputs      in;
    in.frame_width  = 16;
    in.frame_height = 8;
    in.map_boxes    = {{1, 1, 2, 2}, {5, 0, 3, 1}};
    // Reads the inputs by reference at each call, so the same check can be repeated as the console
    // and the overlay are put in and taken out.
    auto boxes  = [&]() { return hd_base_params(in, nullptr, 2, false, palette.data(), false).map_boxes; };
    auto upload = [&](auto&& step) {
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        step(copy);
        gpu::end_copy_pass(copy);
        kit.finish(cb);
    };
    EXPECT_EQ(boxes(), 0u) << "no console";
    // A failed ASSERT inside the lambda returns from the lambda alone, so the copy pass is still
    // ended and the command buffer finished.
    upload([&](gpu::CopyPass* copy) { ASSERT_TRUE(console.upload(copy, &art, mask, 2, 16, 8)); });
    in.console = &console;
    in.ui      = &ui;
    // The console is in use by now, so the missing resource icons are the one thing that holds the
    // count at 0.
    EXPECT_EQ(boxes(), 0u) << "the resource icons are not up";
    const std::vector<PortHdUiItem> items = {item(8, 0, 0, {0, 0, 4, 4})};
    upload([&](gpu::CopyPass* copy) {
        ui.upload(
            copy, items, [&](int32_t kind) { return kind == 8 ? &symbols : nullptr; }, nullptr);
    });
    // The slot is the kind number, and it holds the caller's own object, not a copy.
    ASSERT_EQ(ui.art().contents[8], &symbols);
    const PortHdBaseParams p = hd_base_params(in, nullptr, 2, false, palette.data(), false);
    ASSERT_EQ(p.map_boxes, 2u);
    // Map boxes are passed on in frame pixels: the second keeps x = 5 and width 3 although the
    // scale is 2.
    EXPECT_EQ(p.map_box[1][0], 5);
    EXPECT_EQ(p.map_box[1][2], 3);
    in.console = nullptr;
    EXPECT_EQ(boxes(), 0u) << "without the console again";
}

}  // namespace
