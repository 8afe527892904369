// The draw list and its text: the items each drawing call pushes (alpha skips, gradients, clips, lines,
// rotations, picture slots and their atlas coordinates, zooms), the text measure and its glyph items with
// the underline, upper-casing across scripts, and the glyph atlas that fills, says so once and starts over.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_ui_gpu.h"

namespace {

// Both helpers ask the list afresh on each call. The tests read an item right after the call that
// made it and copy out any value they need across a later push, so nothing here depends on a
// reference staying valid.
int32_t item_count() {
    int32_t n = 0;
    draw_items(&n);
    return n;
}

const PortDrawItem& item(int32_t i) {
    int32_t n = 0;
    return draw_items(&n)[i];
}

// Not one flat colour: byte i is seed + 7i, cut to eight bits, so neighbouring pixels differ and a
// copy shifted by one column shows up. The pattern repeats after 256 bytes, which is 64 pixels.
std::vector<uint8_t> solid_picture(int w, int h, uint8_t seed) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = uint8_t(seed + i * 7);
    }
    return p;
}

const PortColour kWhite{1, 1, 1, 1};
// White like kWhite in all but alpha, so a skipped item can only be due to the alpha.
const PortColour kNone{1, 1, 1, 0};

TEST(DrawList, EachCallPushesTheItemsItsRulesGive) {
    struct Case {
        const char* what;
        // A plain function pointer, which works because none of the lambdas in the table captures
        // anything.
        void (*draw)();
        int32_t count;
    };
    // Fills, outlines, glows and lines drop out at zero alpha, yet gradients and bands still push
    // an item there. An empty size stops a fill or a gradient too. draw_push_item checks neither,
    // so skipping is up to the calls built on it.
    const Case cases[] = {
        {"a fill of zero alpha", [] { draw_fill_rect(0, 0, 10, 10, kNone, 0); }, 0},
        {"an outline of zero alpha", [] { draw_frame_rect(0, 0, 10, 10, kNone, 0, 2); }, 0},
        {"an outline of no thickness", [] { draw_frame_rect(0, 0, 10, 10, kWhite, 0, 0); }, 0},
        {"a glow of zero alpha", [] { draw_rect_alt(0, 0, 10, 10, kNone, 0); }, 0},
        {"a gradient of zero alpha", [] { draw_gradient_rect(0, 0, 10, 10, kNone, kNone, false, 0); }, 1},
        {"a band of zero alpha", [] { draw_gradient_band(0, 0, 10, 10, kNone, kNone); }, 1},
        {"a fill of no width", [] { draw_fill_rect(0, 0, 0, 10, kWhite, 0); }, 0},
        {"a gradient of negative height", [] { draw_gradient_rect(0, 0, 5, -1, kWhite, kWhite, true, 0); },
         0},
        {"a line of zero alpha", [] { draw_line(0, 0, 10, 0, kNone, 2); }, 0},
        {"the primitive itself, empty", [] { draw_push_item(0, 0, 0, 0, kNone, kUiFilled); }, 1},
    };
    for (const Case& c : cases) {
        // Starting a frame empties the list, so the count that follows belongs to this one case.
        ui_draw_begin(800, 600);
        c.draw();
        EXPECT_EQ(item_count(), c.count) << c.what;
    }
    ui_draw_begin(800, 600);
    draw_gradient_band(1, 2, 30, 40, rgb_colour(0xFF0000, 1), rgb_colour(0x0000FF, 0.5f));
    ASSERT_EQ(item_count(), 1);
    // shape[3] carries the direction of the gradient and color2 its second colour: 0x0000FF at 0.5
    // gives blue 1 and alpha 0.5.
    EXPECT_EQ(item(0).shape[3], kUiHorizMirror);
    EXPECT_FLOAT_EQ(item(0).color2[2], 1.0f);
    EXPECT_FLOAT_EQ(item(0).color2[3], 0.5f);
    draw_rect_alt(0, 0, 4, 4, kWhite, 2);
    EXPECT_TRUE(draw_item_is_glow(item(1)));
    EXPECT_FALSE(draw_item_is_glow(item(0)));
    EXPECT_FLOAT_EQ(ui_scale_factor(), 800.0f / 1920.0f) << "the smaller of the two ratios";
}

TEST(DrawList, ClipsIntersectAndAClipOutsideHidesAllUntilPopped) {
    ui_draw_begin(640, 480);
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);
    draw_push_clip(10, 20, 300, 200);
    // Clips are corner pairs, and a push narrows the clip already in force: the larger of each
    // left and top, the smaller of each right and bottom. (10, 20, 300, 200) with (100, 0, 400,
    // 150) gives (100, 20, 300, 150).
    draw_push_clip(100, 0, 400, 150);
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);
    // The same rule turns this one inside out: left is max(100, 500) = 500 and right is min(300,
    // 600) = 300. The inverted rectangle is kept as it is, and the fill beneath it is still
    // pushed, which is why five items are expected and not four.
    draw_push_clip(500, 300, 600, 400);  // wholly outside the clip above
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);
    draw_pop_clip();
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);
    draw_pop_clip();
    draw_pop_clip();
    draw_pop_clip();  // one more than pushed: nothing happens
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);
    ASSERT_EQ(item_count(), 5);
    struct Want {
        float x0, y0, x1, y1;
    };
    const Want want[] = {
        {0, 0, 640, 480}, {100, 20, 300, 150}, {500, 300, 300, 150}, {100, 20, 300, 150}, {0, 0, 640, 480}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(item(i).clip[0], want[i].x0) << i;
        EXPECT_EQ(item(i).clip[1], want[i].y0) << i;
        EXPECT_EQ(item(i).clip[2], want[i].x1) << i;
        EXPECT_EQ(item(i).clip[3], want[i].y1) << i;
    }
    EXPECT_GE(item(2).clip[0], item(2).clip[2]) << "the empty clip keeps no pixel";
    // Left pushed on purpose, so that the next ui_draw_begin has a clip to discard.
    draw_push_clip(0, 0, 10, 10);
    ui_draw_begin(640, 480);
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);
    EXPECT_EQ(item(0).clip[2], 640) << "a new frame starts with no clip";
}

TEST(DrawList, LinesAndRotationsBecomeRectangles) {
    struct Case {
        float x0, y0, x1, y1;
        float rect[4];
    };
    // An upright or level line becomes a plain rectangle centred on the line: at x 10 with
    // thickness 4 it starts at 10 - 2 = 8. The second case runs from right to left and must still
    // give a positive width. The slanted one is laid out level, from 15 - 25 = -10 and 20 - 2 =
    // 18, and turned afterwards.
    const Case cases[] = {
        {10, 10, 10, 50, {8, 10, 4, 40}},
        {50, 20, 10, 20, {10, 18, 40, 4}},
        {0, 0, 30, 40, {-10, 18, 50, 4}},  // slanted: length 50 about the midpoint (15, 20)
    };
    for (const Case& c : cases) {
        ui_draw_begin(640, 480);
        draw_line(c.x0, c.y0, c.x1, c.y1, kWhite, 4);
        ASSERT_EQ(item_count(), 1);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(item(0).rect[k], c.rect[k]) << c.x0 << "," << c.y0 << " member " << k;
        }
    }
    // The list still holds the last case, the slanted line. For a shape without a texture, uv[0]
    // is the angle in radians and uv[1] and uv[2] are the point it turns about.
    EXPECT_FLOAT_EQ(item(0).uv[0], std::atan2(40.0f, 30.0f));
    EXPECT_FLOAT_EQ(item(0).uv[1], 15);
    EXPECT_FLOAT_EQ(item(0).uv[2], 20);
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);
    EXPECT_EQ(item(1).uv[0], 0) << "the line's own rotation ends with it";

    std::vector<uint8_t> picture = solid_picture(8, 8, 1);
    picture_slot_set(3, picture.data(), 8, 8);
    // This rotation stays in force for the draws that follow until it is set back to zero.
    // Pictures and glyphs use the same uv members for their atlas coordinates, so an angle written
    // there would make them sample the wrong texels.
    draw_set_rotation(0.5f, 7, 9);
    draw_frame_rect(0, 0, 5, 5, kWhite, 1, 1);
    draw_picture_slot(0, 0, 8, 8, 3, kWhite, 0, true);
    draw_text(0, 20, kFontText, 16, 0, kWhite, "I", -1, -1);
    draw_set_rotation(0, 0, 0);
    // The slanted line, the fill, the outline, the picture and the single glyph, in that order.
    ASSERT_EQ(item_count(), 5);
    EXPECT_EQ(item(2).uv[0], 0.5f) << "an outline turns";
    EXPECT_EQ(item(2).uv[1], 7);
    EXPECT_NE(item(3).uv[0], 0.5f) << "a picture keeps its atlas coordinates";
    EXPECT_EQ(item(4).shape[2], kUiGlyph);
    EXPECT_NE(item(4).uv[0], 0.5f) << "a glyph keeps its atlas coordinates";
}

TEST(DrawList, PictureSlotsStoreIntoTheAtlasAndDrawHalfATexelInside) {
    int32_t aw = 0, ah = 0;
    picture_atlas_pixels(&aw, &ah);
    ASSERT_EQ(aw, 1536);
    ASSERT_EQ(ah, 4224);
    // Forgets rows changed earlier, such as those of a picture stored by another test; otherwise
    // the range below could start above row 384.
    picture_atlas_uploaded();

    std::vector<uint8_t> small = solid_picture(100, 50, 3);
    // Slots are cells of 384 by 384 texels, four to a row, so slot 5 is the second cell of the
    // second row and its corner is (384, 384). Only the 50 rows written count as changed, not the
    // whole cell.
    picture_slot_set(5, small.data(), 100, 50);
    int32_t first = 0, count = 0;
    ASSERT_TRUE(picture_atlas_dirty_rows(&first, &count));
    EXPECT_EQ(first, 384);
    EXPECT_EQ(count, 50);
    ui_draw_begin(800, 600);
    draw_picture_slot(10, 10, 100, 50, 5, kWhite, 0, false);
    ASSERT_EQ(item_count(), 1);
    // The coordinates run from the centre of the first texel to the centre of the last, 384.5 to
    // 483.5 across. Linear sampling at the picture's border then blends in nothing from outside
    // it.
    EXPECT_FLOAT_EQ(item(0).uv[0], (384 + 0.5f) / 1536);
    EXPECT_FLOAT_EQ(item(0).uv[1], (384 + 0.5f) / 4224);
    EXPECT_FLOAT_EQ(item(0).uv[2], (384 + 100 - 0.5f) / 1536);
    EXPECT_FLOAT_EQ(item(0).uv[3], (384 + 50 - 0.5f) / 4224);
    EXPECT_EQ(item(0).shape[1], 0) << "linear sampling";
    // The part is given by two corners, (10, 20) and (30, 40), not by a corner and a size: the
    // bottom coordinate is 40 - 0.5 = 39.5 below the top of the slot.
    draw_picture_slot_part(0, 0, 10, 10, 5, 10, 20, 30, 40, kWhite, true);
    EXPECT_FLOAT_EQ(item(1).uv[0], (384 + 10.5f) / 1536);
    EXPECT_FLOAT_EQ(item(1).uv[3], (384 + 39.5f) / 4224);
    EXPECT_EQ(item(1).shape[1], 1) << "texel-exact";

    // Cleared again so that any write made for slot 44 would show up as a changed row. Four
    // columns by eleven rows make 44 slots, numbered 0 to 43.
    picture_atlas_uploaded();
    picture_slot_set(44, small.data(), 100, 50);
    EXPECT_FALSE(picture_atlas_dirty_rows(&first, &count)) << "slot 44 is no slot";
    draw_picture_slot(0, 0, 10, 10, 44, kWhite, 0, false);
    draw_picture_slot(0, 0, 10, 10, 5, kNone, 0, false);
    // A slot nothing stored in draws nothing. The atlas lives as long as the process, so the slot is one no
    // earlier test of the run filled (the colour picker keeps its strip in the last one).
    int32_t never_stored = -1;
    // A stored size of 0 by 0 marks an unused slot. The search starts past slot 5, filled above,
    // and stops at the first match.
    for (int32_t slot = 6; slot < kPictureSlots && never_stored < 0; ++slot) {
        int32_t sw = 0, sh = 0;
        picture_slot_size(slot, &sw, &sh);
        never_stored = sw == 0 && sh == 0 ? slot : -1;
    }
    ASSERT_GE(never_stored, 0) << "every slot was filled by an earlier test";
    draw_picture_slot(0, 0, 10, 10, never_stored, kWhite, 0, false);
    // Still the two items from before: the slot out of range, the zero alpha and the unused slot
    // each added nothing.
    EXPECT_EQ(item_count(), 2);

    // 800 wide in slot 0 runs on over slots 1 and 2 of the same row.
    std::vector<uint8_t> wide = solid_picture(800, 10, 9);
    picture_slot_set(0, wide.data(), 800, 10);
    int32_t w = 0, h = 0;
    picture_slot_size(0, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 10);
    const uint8_t* atlas = picture_atlas_pixels(&aw, &ah);
    // The columns sit on either side of the slot borders and at both ends of the picture: 800 is
    // 384 + 384 + 32, so it ends 32 columns into slot 2. Row 9 is its last row. The two offsets
    // differ because an atlas row is 1536 pixels long and a picture row 800.
    for (int x : {0, 383, 384, 768, 799}) {
        EXPECT_EQ(std::memcmp(atlas + size_t(9 * 1536 + x) * 4, wide.data() + size_t(9 * 800 + x) * 4, 4), 0)
            << "column " << x;
    }
    // In the last column a wide picture is cut at the atlas's edge.
    picture_slot_set(3, wide.data(), 800, 10);
    // Slot 3 starts at column 1152, which leaves 1536 - 1152 = 384 columns. The slot reports the
    // width that was kept, not the one passed in.
    picture_slot_size(3, &w, &h);
    EXPECT_EQ(w, 384);
}

TEST(DrawList, TheAtlasesGoUpWholeAfterTheirTexturesAreMadeAndThenOnlyTheirChangedRows) {
    PortUiAtlasLayer& layer = front_atlases();
    // The reset marks both atlases as changed from top to bottom, since a newly made texture holds
    // none of their pixels yet.
    front_atlases_reset();
    for (int32_t which : {kUiGlyphAtlas, kUiPictureAtlas}) {
        const PortUiAtlasView whole = layer.atlas(which);
        EXPECT_EQ(whole.changedFirst, 0) << which;
        EXPECT_EQ(whole.changedCount, whole.height) << which;
        EXPECT_EQ(whole.width, which == kUiGlyphAtlas ? 4096 : 1536);
        EXPECT_EQ(whole.bytesPerPixel, which == kUiGlyphAtlas ? 1 : 4);
        layer.clear_changes(which);
        // The view is asked for again because `whole` was taken before the clearing and still
        // shows the old range.
        EXPECT_EQ(layer.atlas(which).changedCount, 0) << which;
    }
    std::vector<uint8_t> picture = solid_picture(4, 4, 2);
    picture_slot_set(9, picture.data(), 4, 4);
    const PortUiAtlasView rows = layer.atlas(kUiPictureAtlas);
    // Slot 9 lies in the third row of slots, hence 2 * 384, and a picture four pixels high changes
    // four rows.
    EXPECT_EQ(rows.changedFirst, 2 * 384);
    EXPECT_EQ(rows.changedCount, 4);
    layer.clear_changes(kUiPictureAtlas);
}

TEST(DrawList, AZoomMovesItemsAboutTheBoxCentre) {
    ui_draw_begin(800, 600);
    draw_fill_rect(0, 0, 5, 5, kWhite, 0);  // before the zoom's first item: untouched
    // Taken after the first fill, so it is 1: the zoom touches items from this index on and leaves
    // item 0 alone.
    const int32_t first = item_count();
    draw_push_clip(50, 50, 150, 150);
    draw_fill_rect(60, 60, 40, 40, {1, 1, 1, 0.8f}, 8);
    draw_pop_clip();
    draw_text(60, 80, kFontText, 20, 0, kWhite, "H", -1, -1);
    // Copied before the zoom to compare with afterwards: a glyph's shape[0] must not be scaled as
    // the corner radius of a fill is.
    const float  glyph_radius = item(2).shape[0];
    PortDrawZoom zoom;
    zoom.alpha  = 0.5f;
    zoom.scale  = 0.5f;
    // The box is a corner and a size, so its centre is (100, 100). At scale 0.5 the fill's left
    // edge goes from 60 to 100 - 40 * 0.5 = 80, its width from 40 to 20, its radius from 8 to 4,
    // and its alpha from 0.8 to 0.4.
    zoom.box[0] = 50;
    zoom.box[1] = 50;
    zoom.box[2] = 100;
    zoom.box[3] = 100;
    draw_scale_items(zoom, first);
    EXPECT_EQ(item(0).rect[0], 0);
    EXPECT_FLOAT_EQ(item(1).rect[0], 80);
    EXPECT_FLOAT_EQ(item(1).rect[1], 80);
    EXPECT_FLOAT_EQ(item(1).rect[2], 20);
    EXPECT_FLOAT_EQ(item(1).shape[0], 4);
    EXPECT_FLOAT_EQ(item(1).color[3], 0.4f);
    EXPECT_FLOAT_EQ(item(1).clip[0], 75) << "a clip inside the box moves with it";
    EXPECT_EQ(item(2).shape[0], glyph_radius);
    EXPECT_EQ(item(2).clip[2], 800) << "the screen's clip stays";
    // Times outside 0 to 1 are held at the ends. With both control points on the diagonal the
    // curve is a straight line, so 0.5 has to come back as 0.5, within a small tolerance.
    EXPECT_EQ(ease_cubic_bezier(-0.1f, 0.15f, 0.6f, 0.4f, 1), 0);
    EXPECT_EQ(ease_cubic_bezier(1.0f, 0.15f, 0.6f, 0.4f, 1), 1);
    EXPECT_NEAR(ease_cubic_bezier(0.5f, 0.25f, 0.25f, 0.75f, 0.75f), 0.5f, 1e-4) << "the straight curve";
    EXPECT_GT(ease_standard(0.5f), 0.5f);
    // The arguments are a value, a start and a length: (7.5 - 5) / 10 = 0.25. A length of zero
    // cannot be divided by, so it acts as a step that is 0 before the start and 1 from the start
    // on.
    EXPECT_EQ(ramp_between(5, 5, 0), 1);
    EXPECT_EQ(ramp_between(4, 5, 0), 0);
    EXPECT_FLOAT_EQ(ramp_between(7.5f, 5, 10), 0.25f);
}

TEST(Text, WidthsGlyphsAndTheUnderline) {
    font_load_all();
    for (int32_t slot = 0; slot < kTrueTypeFontSlots; ++slot) {
        // rfind with position 0 can match only at the very start, which makes this a test for a
        // prefix.
        EXPECT_EQ(font_description(slot).rfind("Vantrell's VANTRELL_FONT", 0), 0u) << font_description(slot);
    }
    EXPECT_EQ(text_width(kFontText, 20, 2, "", -1), 0);
    const CachedGlyph* a = glyph_lookup(kFontText, 20, 'A');
    const CachedGlyph* b = glyph_lookup(kFontText, 20, 'B');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(a->advance, 5);
    const float kern = font_kerning(kFontText, 20, a->glyphIndex, b->glyphIndex);
    // Spacing is added after each glyph, the last one included: two glyphs at 2 give the 4.
    // Kerning comes in once, between the pair.
    EXPECT_FLOAT_EQ(text_width(kFontText, 20, 2, "AB", -1), a->advance + kern + b->advance + 4);
    EXPECT_FLOAT_EQ(text_width(kFontText, 20, 2, "ABC", 2), text_width(kFontText, 20, 2, "AB", -1))
        << "a length reads only those bytes";
    EXPECT_FLOAT_EQ(text_width(kFontText, 19.6f, 0, "AB", -1), text_width(kFontText, 20, 0, "AB", -1))
        << "the size is rounded";
    EXPECT_FLOAT_EQ(text_width(9, 20, 0, "AB", -1), text_width(kFontText, 20, 0, "AB", -1))
        << "id 9 is slot 0";
    const CachedGlyph* wide_a = glyph_lookup(kFontWide, 20, 'A');
    // `a` is read here after many further lookups, so the glyph cache must not move its entries
    // when new ones are added.
    EXPECT_GT(wide_a->advance, a->advance) << "the wide slot has a face of its own";

    // Stray and broken bytes stand for themselves and never end the line.
    EXPECT_GT(text_width(kFontText, 20, 0, "\x80z", -1), text_width(kFontText, 20, 0, "z", -1));
    // A lead byte with nothing after it: the decoder has to stop at the terminator and not take it
    // for the second half of the letter.
    EXPECT_GT(text_width(kFontText, 20, 0, "\xC3", -1), 0);

    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(kFontBold, 20, &ascent, &descent, &gap);
    EXPECT_GT(ascent, 10);
    EXPECT_LT(descent, 0);
    const PortTextSize size = ui_measure_text("Load", -1, kFontBold, 20, 0, 0);
    // The descent is negative, so subtracting it adds to the height. A last argument of 0 asks for
    // this natural height, while a positive one such as 31 replaces it.
    EXPECT_FLOAT_EQ(size.height, std::ceil(ascent - descent + gap));
    EXPECT_EQ(ui_measure_text("Load", -1, kFontBold, 20, 0, 31).height, 31);

    struct Case {
        int32_t underline;
        int32_t bars;
    };
    // The underline is an index into the text: 1 picks the o of \"Load\", -1 means none, and 4 is
    // one past the last letter, so it draws no bar either.
    for (const Case c : {Case{1, 1}, Case{-1, 0}, Case{4, 0}}) {
        ui_draw_begin(800, 600);
        const float drawn = draw_text(100.3f, 200.6f, kFontText, 20, 1, kWhite, "Load", -1, c.underline);
        EXPECT_FLOAT_EQ(drawn, text_width(kFontText, 20, 1, "Load", -1));
        int32_t glyphs = 0, bars = 0;
        for (int32_t i = 0; i < item_count(); ++i) {
            glyphs += item(i).shape[2] == kUiGlyph ? 1 : 0;
            if (item(i).shape[2] == kUiFilled) {
                ++bars;
                const CachedGlyph* l = glyph_lookup(kFontText, 20, 'L');
                const CachedGlyph* o = glyph_lookup(kFontText, 20, 'o');
                // The bar starts where the pen stands for the second letter: the start, plus the
                // advance of L, the spacing of 1 and the kerning of the pair, rounded to a whole
                // pixel. Down the page 200.6 rounds to 201, and the bar sits 4 below that
                // baseline.
                const float        x =
                    std::round(100.3f + l->advance + 1 + font_kerning(0, 20, l->glyphIndex, o->glyphIndex));
                EXPECT_FLOAT_EQ(item(i).rect[0], x) << "under the o";
                EXPECT_FLOAT_EQ(item(i).rect[1], 201 + 4);
                EXPECT_FLOAT_EQ(item(i).rect[2], std::round(o->advance));
                EXPECT_FLOAT_EQ(item(i).rect[3], 2);
            }
        }
        EXPECT_EQ(glyphs, 4);
        EXPECT_EQ(bars, c.bars) << "underline " << c.underline;
    }
    // The three bytes at the end are a byte order mark, which must not make the text count as
    // uncovered.
    EXPECT_TRUE(font_covers_text(kFontText, "Fen Crossing \xEF\xBB\xBF", -1));
    EXPECT_FALSE(font_covers_text(kFontText, "\xE4\xB8\x80", -1)) << "a CJK letter the face lacks";
    std::vector<uint8_t> bitmap;
    int32_t              bw = 0, bh = 0;
    EXPECT_TRUE(glyph_bitmap(kFontText, 30, 'W', &bitmap, &bw, &bh));
    // One byte per pixel, with no padding at the end of a row.
    EXPECT_EQ(bitmap.size(), size_t(bw) * bh);
    EXPECT_FALSE(glyph_bitmap(kFontText, 30, ' ', &bitmap, &bw, &bh)) << "a blank has no bitmap";
}

TEST(Text, AMissingFontFileFallsBackToTheBuiltInFaces) {
    const char* kept = std::getenv("VANTRELL_FONT");
    setenv("VANTRELL_FONT", "/nonexistent/vantrell/no-such-face.ttf", 1);
    // Changing the variable does nothing to faces already loaded; the reload makes the new path
    // count. The same holds at the end, where a second reload brings back the usual faces for
    // later tests.
    reload_fonts();
    for (int32_t slot = 0; slot < kTrueTypeFontSlots; ++slot) {
        EXPECT_EQ(font_description(slot).rfind("Vantrell's ", 0), 0u) << slot;
    }
    EXPECT_GT(text_width(kFontPetch, 20, 0, "Tessar", -1), 0);
    if (kept != nullptr) {
        setenv("VANTRELL_FONT", kept, 1);
    } else {
        unsetenv("VANTRELL_FONT");
    }
    reload_fonts();
}

TEST(Text, UpperCaseCoversLatinGreekAndCyrillic) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The first literal is split because a hex escape takes in all the hex digits that follow, and
    // the e would become part of \x9F. The result may differ in length from the input: sharp s
    // becomes two letters, and dotless i shrinks from two bytes to one. In the Cyrillic row the
    // lead byte changes as well, from D1 to D0.
    const Case cases[] = {
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},
        {"\xCF\x82", "\xCE\xA3"},                  // final sigma
        {"\xC4\xB1", "I"},                         // dotless i
        {"\xC5\xBF", "S"},                         // long s
        {"\xC3\xBF", "\xC5\xB8"},                  // y with diaeresis
        {"\xC3\xB7", "\xC3\xB7"},                  // the division sign stays
        {"\xC4\x81\xC4\xBA", "\xC4\x80\xC4\xB9"},  // a macron (odd), l acute (even)
        {"\xCE\xB1\xCF\x89", "\xCE\x91\xCE\xA9"},  // alpha, omega
        {"\xD0\xB0\xD1\x8F\xD1\x91", "\xD0\x90\xD0\xAF\xD0\x81"},
        {"\xC6\x80\xD5\xA1", "\xC6\x80\xD5\xA1"},  // Latin Extended-B and Armenian stay
        {"\x80x\xC3", "\x80X\xC3"},                // stray bytes copied as they came
        {"Velkar 7", "VELKAR 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_upper(c.in), c.out) << c.in;
    }
}

// The log callback appends through this pointer without checking it, so it has to point at a live
// vector for as long as the callback is installed.
std::vector<std::string>* captured_log = nullptr;
void                      capture_log(void*, int, SDL_LogPriority, const char* message) {
                         captured_log->push_back(message);
}

TEST(Text, AFullGlyphAtlasIsReportedOnceAndDrawnAgainTheNextFrame) {
    SDL_LogOutputFunction kept_fn   = nullptr;
    void*                 kept_data = nullptr;
    // The previous output function and its data are kept together, since both are needed to put
    // logging back.
    SDL_LogGetOutputFunction(&kept_fn, &kept_data);
    std::vector<std::string> lines;
    captured_log = &lines;
    SDL_LogSetOutputFunction(&capture_log, nullptr);

    ui_draw_begin(800, 600);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Sizes no other test draws: huge glyphs fill the 4,096-square atlas within a few shelves.
    uint32_t filled_at = 0;
    // Stops at the size that fills the atlas: the break leaves only the inner loop, and the outer
    // condition then ends the search.
    for (int size = 1400; size < 1500 && !glyph_atlas_full(); size += 7) {
        for (char ch : letters) {
            glyph_lookup(kFontBold, size, uint8_t(ch));
            if (glyph_atlas_full()) {
                filled_at = uint32_t(size);
                break;
            }
        }
    }
    ASSERT_TRUE(glyph_atlas_full());
    const CachedGlyph* late = glyph_lookup(kFontBold, int32_t(filled_at), 'W');
    // A glyph without room still gets an entry with its metrics, so callers need to check
    // hasBitmap but not for a null pointer.
    EXPECT_FALSE(late->hasBitmap) << "no room: nothing drawn";
    EXPECT_GT(late->advance, 100) << "but the advance stays, so layout does not jump";
    // The start of a frame is where a full atlas is emptied. Doing it in the middle of one would
    // leave items already pushed pointing at texels that had been overwritten.
    ui_draw_begin(800, 600);
    draw_text(0, 100, kFontBold, 1400, 0, kWhite, "ok", -1, -1);
    int full_lines = 0;
    for (const std::string& line : lines) {
        // Other log lines are let through uncounted. The lookup made after the atlas filled up
        // must not have added a second report.
        full_lines += line == "ui: the glyph atlas is full; it starts over at the next frame" ? 1 : 0;
    }
    EXPECT_EQ(full_lines, 1);
    EXPECT_FALSE(glyph_atlas_full());
    EXPECT_EQ(item_count(), 2) << "both glyphs drawn again from the emptied atlas";
    int32_t first = 0, count = 0;
    ASSERT_TRUE(glyph_atlas_dirty_rows(&first, &count));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 4096) << "the emptied atlas goes up whole";

    // The old output function goes back first; clearing the pointer before that would let a log
    // line reach the callback with a null pointer.
    SDL_LogSetOutputFunction(kept_fn, kept_data);
    captured_log = nullptr;
}

}  // namespace
