/*
 * Gathers the game console's pixels into RGBA pictures and draws the slots of a HUD design from
 * them, with text, glyphs and marks on top. update_console_picture has to run before
 * draw_classic_console_hud, which draws console regions from the places and the picture slot the
 * last update left; the selection grid instead builds its own picture while it is drawn. Slot
 * coordinates are in design units: screen_point and transform_rect_bounds take positions to the
 * screen, while text sizes are multiplied by the frame's scale separately. The two pictures are
 * function statics that live on between calls.
 */
#include "port/hud/port_hud_console_slots.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>

#include "engine/console/statdata.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_translation.h"
#include "port/console/port_console_controls.h"
#include "port/front/port_fonts.h"
#include "port/front/port_ui_widgets.h"
#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats_popup.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/hud/port_hud_words.h"
#include "port/units/port_big_selection.h"
#include "port/window/port_present.h"

namespace {

constexpr int kSide = kConsolePictureSide;

// The one console picture, made on first use. The composing and the drawing functions share it, so
// the places must be changed together with the pixels they describe.
PortConsolePicture& picture_state() {
    static PortConsolePicture picture;
    return picture;
}

// Where each region stands in the picture and the largest size it takes.
struct RegionRule {
    int32_t x, y, most_w, most_h;
};
// The fixed plan of the console picture. The boxes must not overlap, since a region is written
// without regard to its neighbours. Resource 2 starts at x 192 + 16 * 2 = 224, and button 8 covers
// x 336 to 378. The default serves kRegionArmy, the region fill_wireframe uses beside kRegionIdle.
RegionRule region_rule(int region) {
    if (region >= kRegionResource0 && region < kRegionButton0) {
        return {192 + 16 * (region - kRegionResource0), 0, 16, 16};
    }
    if (region >= kRegionButton0 && region < kRegionSelection) {
        return {42 * (region - kRegionButton0), 128, 42, 40};
    }
    switch (region) {
        case kRegionMinimap:
            return {0, 0, 128, 128};
        case kRegionPortrait:
            return {128, 0, 64, 64};
        case kRegionSelection:
            return {0, 256, 384, 128};
        case kRegionIdle:
            return {256, 0, 64, 64};
        default:
            return {320, 0, 64, 64};
    }
}

// A view's palette numbers into the region; with `clear_zero` number 0 is see-through.
// A view's palette numbers into the region through a table of the palette's RGBA pixels, four bytes in
// memory order; with `clear_zero` number 0 is see-through.
void fill_region(PortConsolePicture& p, int region, const ConsolePixelView& view, const uint32_t* colours,
                 bool clear_zero) {
    const RegionRule rule = region_rule(region);
    // A view larger than its box is cropped at the right and bottom, not scaled. A smaller one
    // keeps its own size, and that size is what the region records.
    const int32_t    w = std::min(view.width, rule.most_w), h = std::min(view.height, rule.most_h);
    // Leaving here keeps the region marked as absent, as compose_console_regions has just set it.
    if (w <= 0 || h <= 0) {
        return;
    }
    // A row is gathered as whole pixels and then copied as bytes, which keeps the memory order of
    // the colour table.
    uint32_t row_out[kSide];
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* row = view.pixels + size_t(i) * size_t(view.pitch);
        uint8_t*       out = p.pixels.data() + (size_t(rule.y + i) * kSide + size_t(rule.x)) * 4;
        for (int32_t j = 0; j < w; ++j) {
            row_out[j] = clear_zero && row[j] == 0 ? 0 : colours[row[j]];
        }
        std::memcpy(out, row_out, size_t(w) * 4);
    }
    p.regions[region] = {rule.x, rule.y, w, h, true};
}

// The wireframe of a classic unit type drawn as the idle or army picture.
void fill_wireframe(PortConsolePicture& p, int region, int unit_type) {
    const RegionRule rule = region_rule(region);
    uint8_t*         at   = p.pixels.data() + (size_t(rule.y) * kSide + size_t(rule.x)) * 4;
    // The wireframe is drawn straight into the shared picture with a pitch of one full picture row
    // in bytes. The region is marked present only when the draw succeeds, so a failure leaves it
    // absent.
    if (draw_unit_wireframe_rgba(unit_type, at, kSide * 4, rule.most_w)) {
        p.regions[region] = {rule.x, rule.y, rule.most_w, rule.most_h, true};
    }
}

// The extra alpha multiplies the colour's own, so a half-clear palette colour in a half-faded
// frame ends at a quarter.
PortColour to_draw(const PortHudColour& c, double alpha) {
    return {c.r, c.g, c.b, float(c.a * alpha)};
}

// The matrix is stored by columns: a and b carry x, c and d carry y. With a and d at 2, b and c at
// 0 and tx at 10, the slot's x of 5 lands at 20.
void screen_point(const PortHudSlotFrame& f, double x, double y, double& sx, double& sy) {
    sx = f.matrix.a * x + f.matrix.c * y + f.matrix.tx;
    sy = f.matrix.b * x + f.matrix.d * y + f.matrix.ty;
}

// A region stretched over a slot box.
void draw_region(const PortHudSlotFrame& frame, int region, const PortHudBox& box, const PortColour& colour) {
    const PortConsoleRegionPlace& r = picture_state().regions[region];
    // An absent region, an empty box or a colour faded to nothing draws nothing, so callers need
    // not test for these.
    if (!r.present || box.w <= 0 || box.h <= 0 || colour.a <= 0) {
        return;
    }
    // The picture is stretched over the upright bounds of the transformed box. The source
    // rectangle ends at the region's recorded size, not at the largest size its rule allows, so
    // unfilled pixels are not drawn.
    const PortHudBox s = transform_rect_bounds(box, frame);
    draw_picture_slot_part(float(s.x), float(s.y), float(s.w), float(s.h), kConsolePictureSlot, float(r.x),
                           float(r.y), float(r.x + r.width), float(r.y + r.height), colour, true);
}

void fill_slot_rect(const PortHudSlotFrame& frame, const PortHudBox& box, const PortColour& colour) {
    const PortHudBox s = transform_rect_bounds(box, frame);
    draw_fill_rect(float(s.x), float(s.y), float(s.w), float(s.h), colour, 0);
}

// A triangle with a vertical base at x `base` from y0 to y1 and its tip at x `tip`, in slot units, filled
// one screen column at a time.
void fill_triangle(const PortHudSlotFrame& frame, double base, double tip, double y0, double y1,
                   const PortColour& colour) {
    const PortHudBox s =
        transform_rect_bounds({std::min(base, tip), y0, std::fabs(tip - base), y1 - y0}, frame);
    const bool right   = tip > base;
    // At least one column is tried. For a box of no width the division below gives NaN, which
    // fails the test of the half height, and nothing is drawn.
    const int  columns = std::max(1, int(std::ceil(s.w)));
    for (int k = 0; k < columns; ++k) {
        // The last column is narrower when the width is not whole: a width of 2.5 gives columns of
        // 1, 1 and 0.5.
        const double x0 = s.x + k, x1 = std::min(s.x + s.w, x0 + 1);
        // The height is taken at the column's middle. In a triangle 12 wide and 12 high the first
        // column's middle is 0.5 from the base, so it is 12 * (1 - 0.5 / 12) = 11.5 high.
        const double mid    = (x0 + x1) / 2;
        const double toward = right ? (mid - s.x) / s.w : (s.x + s.w - mid) / s.w;  // 0 at the base
        const double half   = s.h / 2 * (1 - toward);
        if (half > 0) {
            draw_fill_rect(float(x0), float(s.y + s.h / 2 - half), float(x1 - x0), float(2 * half), colour,
                           0);
        }
    }
}

int text_align(const PortHudLayer& layer) {
    return layer.members.align;
}

std::string decimal(int64_t value) {
    return std::to_string(value);
}

// An override set on the renderer replaces the usual answer for every kind, not just for those it
// hides. The range is tested first because bitset::test throws for a position it does not have.
bool slot_hidden(int kind) {
    const std::bitset<kHudSlotKindCount>* hidden = hud_renderer().hiddenOverride;
    if (kind < 0 || kind >= kHudSlotKindCount) {
        return false;
    }
    return hidden != nullptr ? hidden->test(size_t(kind)) : hud_slot_hidden(kind);
}

// The palette colours the slots use, looked up once for each slot drawn. lcd_defined records
// whether the design names its own "lcd" colour, which also changes text sizes and the dimming of
// empty groups.
struct SlotColours {
    PortHudColour text, figure, label, alert, lcd, lcd_off, lamp;
    bool          lcd_defined = false;
};

SlotColours slot_colours(const PortHudLayout& layout) {
    SlotColours c;
    c.text        = palette_colour(layout, "text", "#e4eef6");
    c.figure      = palette_colour(layout, "figure", "#f2f8ff");
    c.label       = palette_colour(layout, "label", "#8fc4dc");
    c.alert       = palette_colour(layout, "alert", "#ff3a2a");
    c.lcd_defined = layout.palette.count("lcd") != 0;
    c.lcd         = palette_colour(layout, "lcd", "#c4f4ff");
    c.lcd_off     = palette_colour(layout, "lcdOff", "#a6e6f8");
    // A design with its own "lcd" colour gets the unlit colour at 0.55 of its alpha; otherwise the
    // alpha stays as it is.
    c.lcd_off.a *= c.lcd_defined ? 0.55f : 1.0f;
    c.lamp = palette_colour(layout, "lamp", "#8fe3ff");
    return c;
}

// The colour comes in by value, so the caller's copy keeps its alpha.
PortHudColour times_alpha(PortHudColour c, double k) {
    c.a = float(c.a * k);
    return c;
}

void draw_resources(const PortHudLayer& layer, const PortHudSlotFrame& frame, const PortHudSnapshot& snapshot,
                    const SlotColours& colours) {
    // slot_places gives at least three boxes, and more when the design lists more; the loop uses
    // the first three.
    const PortHudPlaces cells = slot_places(layer, frame, 3);
    const PortColour    white = {1, 1, 1, float(frame.alpha)};
    for (int i = 0; i < 3 && size_t(i) < cells.size(); ++i) {
        const PortHudBox& c = cells[size_t(i)];
        // The icon's size follows the cell's height: a cell 30 high has an 18-unit icon inset by
        // 6, and its text starts 31.5 from the cell's left edge.
        draw_region(frame, kRegionResource0 + i, {c.x + 0.2 * c.h, c.y + 0.2 * c.h, 0.6 * c.h, 0.6 * c.h},
                    white);
        std::string   text;
        PortHudColour colour = colours.text;
        if (i == 0) {
            text = decimal(snapshot.minerals);
        } else if (i == 1) {
            text = decimal(snapshot.gas);
        } else {
            text   = decimal(snapshot.supply_used) + "/" + decimal(snapshot.supply_max);
            // Supply turns to the alert colour only when more is used than the maximum; an exactly
            // full supply keeps the figure colour.
            colour = snapshot.supply_max < snapshot.supply_used ? colours.alert : colours.figure;
        }
        const double x    = c.x + 1.05 * c.h;
        double       size = 22;
        // The size goes down a step at a time from 22 until the text ends inside the cell. At 11
        // the search stops, and the text is drawn even if it is still too wide. Widths are
        // measured at screen size and divided by the scale, to compare them in slot units.
        while (size > 11) {
            const double s = frame.scale;
            if (x + text_width(0, float(size * s), 0, text.c_str(), -1) / s <= c.x + c.w) {
                break;
            }
            size -= 1;
        }
        draw_slot_text(frame, 0, size, 0, colour, text, x, c.y + 0.5 * c.h, 0);
    }
}

void draw_groups(const PortHudLayer& layer, const PortHudSlotFrame& frame, const PortHudSnapshot& snapshot,
                 const SlotColours& colours) {
    const PortHudPlaces cells = slot_places(layer, frame, 10);
    const double        d     = colours.lcd_defined ? 0 : 2;
    for (int j = 0; j < 10 && size_t(j) < cells.size(); ++j) {
        const PortHudBox& c = cells[size_t(j)];
        // The cells run in keyboard order: the first nine show groups 1 to 9 and the tenth shows
        // group 0.
        const int         g = (j + 1) % 10;
        const int32_t     n = snapshot.group_counts[g];
        // The last chosen group is lit only while it holds units.
        if (n >= 1 && g == snapshot.group_last) {
            fill_slot_rect(frame, c, to_draw(colours.lcd, frame.alpha * 0.16));
        }
        // The digit of an empty group is larger and centred. With units in the group it shrinks
        // and moves up to 0.34 of the height, which leaves the lower right corner for the count.
        draw_slot_text(frame, 2, n == 0 ? 17 + d : 13 + d, 0, n == 0 ? colours.lcd_off : colours.lcd,
                       decimal(g), c.x + c.w / 2, c.y + (n == 0 ? 0.5 : 0.34) * c.h, 1);
        if (n >= 1) {
            draw_slot_text(frame, 2, 13, 0, colours.text, decimal(n), c.x + c.w - 6, c.y + c.h - 9.5, 2);
        }
    }
}

void draw_count_button(const PortHudSlotFrame& frame, int region, int32_t count, const SlotColours& colours) {
    const double      w = frame.width, h = frame.height, d = colours.lcd_defined ? 0 : 2;
    // A count of zero dims the picture and the number alike to 0.45.
    const double      f    = count > 0 ? 1 : 0.45;
    const double      b    = std::min(colours.lcd_defined ? 24.0 : 30.0, 0.92 * h);
    const std::string text = decimal(count);
    const double      tw   = text_width(0, float((16 + d) * frame.scale), 0, text.c_str(), -1) / frame.scale;
    // Centres picture, gap and number as one piece: in a slot 100 wide, a 24-unit picture, the gap
    // of 6 and a 20-unit number start at (100 - 50) / 2 = 25.
    const double      x0   = (w - (tw + b + 6)) / 2;
    draw_region(frame, region, {x0, (h - b) / 2, b, b}, {0.24f, 0.83f, 0.24f, float(f * frame.alpha)});
    draw_slot_text(frame, 0, 16 + d, 0, times_alpha(colours.text, f), text, x0 + b + 6, h / 2, 0);
}

void draw_menu_button(const PortHudLayer& layer, const PortHudSlotFrame& frame,
                      const PortHudSnapshot& snapshot, int kind, const SlotColours& colours) {
    static const char* const kFallback[4] = {"Menu", "Terrain", "Diplomacy", "Messaging"};
    // The last arm takes whatever is not one of the first three kinds, so the caller must pass
    // only the four menu kinds.
    const int                label        = kind == kHudSlotMenu        ? 0
                                            : kind == kHudSlotTerrain   ? 1
                                            : kind == kHudSlotDiplomacy ? 2
                                                                        : 3;
    char                     buffer[64];
    // The buffer is read back as a C string, so it must be zero-terminated on return, also when
    // there is no label.
    console_button_label(label, buffer, int32_t(sizeof buffer));
    std::string text = buffer;
    // A replay replaces the diplomacy label even when the console gave one. The fallback words
    // come after it, for a label that is still empty.
    if (label == 2 && snapshot.replay != 0) {
        text = translate("View Players");
    }
    if (text.empty()) {
        text = translate(kFallback[label]);
    }
    // Upper case is applied after translation, so it acts on the words that are shown and not on
    // the lookup key.
    text           = utf8_upper(text);
    const double h = frame.height, w = frame.width;
    const bool   menu  = label == 0;
    const double size  = (menu ? 0.52 : 0.4) * h;
    const int    align = text_align(layer);
    // The anchor and the alignment belong together: draw_slot_text puts the text's end at x for 2,
    // its middle for 1 and its start for 0. A right-aligned menu button keeps a wider margin, 0.62
    // of the height instead of 0.22.
    const double x     = align == 2 ? w - (menu ? 0.62 : 0.22) * h : align == 0 ? 0.22 * h : w / 2;
    draw_slot_text(frame, 0, size, (menu ? 0.1 : 0.05) * size, times_alpha(colours.text, 0.78), text, x,
                   h / 2, align);
}

void draw_replay_button(const PortHudLayer& layer, const PortHudSlotFrame& frame,
                        const PortHudSnapshot& snapshot, int kind, int control, const SlotColours& colours) {
    // The control indexes the snapshot's button arrays directly, so it must be a valid index. Grey
    // multiplies whichever alpha was chosen: a button that is off goes from 0.78 to about 0.25 of
    // the text colour's alpha.
    PortHudColour colour = snapshot.button_on[control] != 0 ? colours.lamp : times_alpha(colours.text, 0.78);
    if (snapshot.button_grey[control] != 0) {
        colour.a *= 0.32f;
    }
    const double       h = frame.height, w = frame.width;
    const std::string& align = layer.members.alignText;
    // These two kinds are drawn as words; the others go to draw_replay_glyph.
    if (kind == kHudSlotTv || kind == kHudSlotFollow) {
        const double size = 0.4 * h;
        if (size <= 0) {
            return;
        }
        const int    how = text_align(layer);
        const double x   = how == 2 ? w - 0.22 * h : how == 0 ? 0.22 * h : w / 2;
        draw_slot_text(frame, 0, size, 0.05 * size, colour, kind == kHudSlotTv ? "TV" : translate("FOLLOW"),
                       x, h / 2, how);
        return;
    }
    // The play button shows a triangle while the replay is paused and two bars while it runs. The
    // numbers are the kinds draw_replay_glyph switches on.
    const int glyph = kind == kHudSlotPlay     ? (snapshot.replay_paused != 0 ? 0 : 1)
                      : kind == kHudSlotSlower ? 2
                                               : 3;
    draw_replay_glyph(frame, glyph, w, h, align, colour);
}

// The picture of the selection grid, kept between calls so that build_selection_picture can
// compare new pixels with those it last placed.
PortSelectionPicture& selection_state() {
    static PortSelectionPicture picture;
    return picture;
}

// A decoded picture (-1 see-through) into an RGBA picture at (x, y), its size capped.
PortConsoleRegionPlace put_decoded(std::vector<uint8_t>& rgba, int32_t pitch_pixels, int32_t rows,
                                   const std::vector<int32_t>& image, int32_t w, int32_t h, int32_t x,
                                   int32_t y, int32_t most_w, int32_t most_h, const uint8_t* palette) {
    // The height is also held to the rows left below y, but the width is not held to the picture's
    // row. Callers must choose x so that x + most_w stays within it.
    const int32_t cw = std::min(w, most_w), ch = std::min({h, most_h, rows - y});
    for (int32_t i = 0; i < ch; ++i) {
        for (int32_t j = 0; j < cw; ++j) {
            // The source is stepped by its full width even when it is cropped, or the rows would
            // slip sideways.
            const int32_t p = image[size_t(i) * size_t(w) + size_t(j)];
            if (p < 0) {
                continue;
            }
            uint8_t* out = rgba.data() + (size_t(y + i) * size_t(pitch_pixels) + size_t(x + j)) * 4;
            out[0]       = palette[(p & 255) * 3];
            out[1]       = palette[(p & 255) * 3 + 1];
            out[2]       = palette[(p & 255) * 3 + 2];
            out[3]       = 255;
        }
    }
    // A crop that leaves no width or no height gives a place that is not present.
    return {x, y, cw, ch, cw > 0 && ch > 0};
}

// A region's pixels tinted: those of the mask (region-sized, 1 marked), or without one every opaque pixel.
void tint_region(std::vector<uint8_t>& rgba, int32_t pitch_pixels, const PortConsoleRegionPlace& r,
                 const float colour[3], const uint8_t* mask = nullptr) {
    uint8_t*             at = rgba.data() + (size_t(r.y) * size_t(pitch_pixels) + size_t(r.x)) * 4;
    // Declared outside the block because the mask points into it until the tint below is done.
    std::vector<uint8_t> opaque;
    if (mask == nullptr) {
        opaque.resize(size_t(r.width) * size_t(r.height));
        for (int32_t i = 0; i < r.height; ++i) {
            for (int32_t j = 0; j < r.width; ++j) {
                opaque[size_t(i) * size_t(r.width) + size_t(j)] =
                    at[(size_t(i) * size_t(pitch_pixels) + size_t(j)) * 4 + 3] != 0 ? 1 : 0;
            }
        }
        mask = opaque.data();
    }
    tint_by_luminance(at, r.width, r.height, pitch_pixels, mask, colour);
}

}  // namespace

// Recolours the masked pixels by brightness: the brightest takes the colour itself and the others
// a share of it. The first pass finds the greatest luminance, the second writes. With a brightest
// of 200 and a channel of 0.5, a pixel of luminance 100 gets 127.5 / 200 * 100 = 63.75, stored as
// 64. The pitch counts pixels, the mask is packed at exactly the width, and alpha is left alone.
void tint_by_luminance(uint8_t* rgba, int32_t width, int32_t height, int32_t pitch, const uint8_t* mask,
                       const float colour[3]) {
    const auto luminance = [](const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; };
    // Starting at 1 keeps the division below from being by zero when the marked pixels are all
    // black or none is marked.
    double     most      = 1;
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            if (mask[size_t(i) * size_t(width) + size_t(j)] != 0) {
                most = std::max(most, luminance(rgba + (size_t(i) * size_t(pitch) + size_t(j)) * 4));
            }
        }
    }
    // The colour over the brightest taken once: a division a channel for every pixel costs more than the
    // rest of the tint.
    const double scale[3] = {colour[0] * 255 / most, colour[1] * 255 / most, colour[2] * 255 / most};
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            if (mask[size_t(i) * size_t(width) + size_t(j)] == 0) {
                continue;
            }
            uint8_t*     p = rgba + (size_t(i) * size_t(pitch) + size_t(j)) * 4;
            // Taken before the loop writes, since overwriting the red channel would change the
            // luminance the other two need.
            const double l = luminance(p);
            for (int k = 0; k < 3; ++k) {
                p[k] = uint8_t(std::min(255.0, scale[k] * l + 0.5));
            }
        }
    }
}

const PortSelectionPicture& selection_picture() {
    return selection_state();
}

// Lays out one page of the selection in the picture: a top row of 34-pixel cells with each box
// frame plain and then brightened, and from y 36 the unit wireframes, 48 to a row in 32-pixel
// cells. Unit 50 of the page stands at x 2 * 32 = 64 and y 36 + 32 = 68. The units are numbered
// from the page's start, not from the start of the selection.
void build_selection_picture(int first, int count) {
    PortSelectionPicture& p = selection_state();
    // Clears everything to see-through, because put_decoded skips see-through pixels and would let
    // an earlier page show in the gaps.
    p.pixels.assign(size_t(kSelectionPictureWidth) * kSelectionPictureHeight * 4, 0);
    for (PortConsoleRegionPlace& r : p.frames) {
        r = {};
    }
    for (PortConsoleRegionPlace& r : p.units) {
        r = {};
    }
    uint8_t palette[768];
    get_palette_rgb(palette);
    float                tint[3]    = {};
    const bool           tinted     = hud_selection_colour(tint[0], tint[1], tint[2]);
    // This order gives each frame its index k; draw_selection_grid maps unit_box_frame's result to
    // the same index, so the two must change together.
    static constexpr int kFrames[4] = {13, 19, 25, 31};
    for (int k = 0; k < 4; ++k) {
        std::vector<int32_t> image;
        int32_t              w = 0, h = 0;
        if (!button_frame_picture(kFrames[k], &image, &w, &h)) {
            continue;
        }
        uint8_t bright[768];
        // Brightening works on a copy, since the plain palette is still needed for the later
        // frames and the wireframes.
        std::copy_n(palette, 768, bright);
        for (int n = 0; n < 256; ++n) {
            brighten_colour(&bright[n * 3], &bright[n * 3 + 1], &bright[n * 3 + 2]);
        }
        for (int v = 0; v < 2; ++v) {
            const PortConsoleRegionPlace r =
                put_decoded(p.pixels, kSelectionPictureWidth, kSelectionPictureHeight, image, w, h,
                            (2 * k + v) * 34, 0, 34, 34, v == 0 ? palette : bright);
            // The design's selection colour goes to the first frame alone, in both its plain and
            // its brightened form.
            if (k == 0 && tinted && r.present) {
                tint_region(p.pixels, kSelectionPictureWidth, r, tint);
            }
            // Only the plain place is recorded. The brightened twin has the same size and lies 34
            // pixels to its right, which is how draw_selection_grid finds it.
            if (v == 0) {
                p.frames[k] = r;
            }
        }
    }
    CUnit**   units = console_selection();
    const int size  = console_selection_count();
    for (int n = 0; n < std::min(count, kSelectionUnitsMost) && first + n < size; ++n) {
        std::vector<int32_t> image;
        int32_t              w = 0, h = 0;
        // A wireframe over 32 pixels in either direction is left out, not cropped, and its place
        // stays absent.
        if (units == nullptr || first + n < 0 || !group_wireframe_image(units[first + n], &image, &w, &h) ||
            w > 32 || h > 32) {
            continue;
        }
        p.units[n] = put_decoded(p.pixels, kSelectionPictureWidth, kSelectionPictureHeight, image, w, h,
                                 (n % 48) * 32, 36 + (n / 48) * 32, 32, 32, palette);
    }
    // The picture slot is set again only when the pixels differ from the last ones placed, so a
    // selection that looks the same costs a comparison and no new placement.
    if (p.pixels != p.placed) {
        picture_slot_set(kSelectionPictureSlot, p.pixels.data(), kSelectionPictureWidth,
                         kSelectionPictureHeight);
        p.placed = p.pixels;
        ++p.placements;
    }
}

bool draw_selection_grid(const PortHudLayout& layout, const PortHudLayer& layer,
                         const PortHudSlotFrame& frame, const PortHudSnapshot& snapshot) {
    (void)snapshot;
    const int size = console_selection_count();
    // False means that nothing was drawn, and the caller goes on to the readout or the panel
    // picture. One unit or none is left to those.
    if (size <= 1) {
        return false;
    }
    PortHudSelectionGrid grid;
    if (!hud_selection_grid(layer.members.grid, frame.width, frame.height, size, grid) ||
        grid.per_page <= 0) {
        return false;
    }
    const int page  = hud_selection_page(grid.per_page, size);
    // With 30 units, 12 to a page and page 2, the first unit is 24 and min(30 - 24, 12) = 6 are
    // shown.
    const int first = page * grid.per_page;
    const int n     = std::min(size - first, grid.per_page);
    // The picture has no room for the wireframes of a larger page, so such a grid is declined as a
    // whole.
    if (n > kSelectionUnitsMost) {
        return false;
    }
    // Has to come before the drawing below, which uses the places and the picture slot it fills.
    build_selection_picture(first, n);
    const int                   pages = selection_page_count();
    const PortSelectionPicture& pic   = selection_state();
    CUnit**                     units = console_selection();
    const CUnit*                shown = console_shown_unit();
    const PortColour            white = {1, 1, 1, float(frame.alpha)};
    for (int i = 0; i < n && units != nullptr; ++i) {
        const CUnit* unit = units[first + i];
        if (unit == nullptr) {
            continue;
        }
        // Cells fill row by row: with five columns, unit 7 is in column 2 of row 1. The row is
        // divided as whole numbers before it becomes a double, so it stays whole.
        const double                  cx  = grid.x + (i % grid.columns) * grid.cell_width;
        const double                  cy  = grid.y + double(i / grid.columns) * grid.cell_height;
        const int                     f   = unit_box_frame(unit);
        const int                     k   = f == 13 ? 0 : f == 19 ? 1 : f == 25 ? 2 : 3;
        const PortConsoleRegionPlace& art = pic.frames[k];
        // Without frame art a box of 33 by 34 stands in, so the wireframe and the marks still have
        // a place.
        const double                  a = art.present ? art.width : 33, b = art.present ? art.height : 34;
        // One scale serves both directions, so the art keeps its shape, with a unit of margin
        // inside the cell on each side. Art of 34 by 34 in a cell of 36 by 38 gets min(34 / 34, 36
        // / 34) = 1.
        const double g = a > 0 && b > 0 ? std::min((grid.cell_width - 2) / a, (grid.cell_height - 2) / b) : 0;
        const PortHudBox box = {cx + 1 + (grid.cell_width - 2 - g * a) / 2,
                                cy + 1 + (grid.cell_height - 2 - g * b) / 2, g * a, g * b};
        if (art.present) {
            // With more than one page, the units of the same type as the shown unit get the
            // brightened frame.
            const int        h = pages > 1 && shown != nullptr && shown->unit_type == unit->unit_type ? 1 : 0;
            const PortHudBox sb = transform_rect_bounds(box, frame);
            const float      px = float((2 * k + h) * 34);
            draw_picture_slot_part(float(sb.x), float(sb.y), float(sb.w), float(sb.h), kSelectionPictureSlot,
                                   px, 0, px + float(art.width), float(art.height), white, true);
        }
        const PortConsoleRegionPlace& wire = pic.units[i];
        if (wire.present) {
            // The wireframe takes the scale of its frame and is centred in it, so the two keep
            // their relative sizes at any cell size.
            const PortHudBox wb = {box.x + (box.w - g * wire.width) / 2,
                                   box.y + (box.h - g * wire.height) / 2, g * wire.width, g * wire.height};
            const PortHudBox sb = transform_rect_bounds(wb, frame);
            draw_picture_slot_part(float(sb.x), float(sb.y), float(sb.w), float(sb.h), kSelectionPictureSlot,
                                   float(wire.x), float(wire.y), float(wire.x + wire.width),
                                   float(wire.y + wire.height), white, true);
        }
        ReadoutMarks marks;
        // The marks come last so that they lie over both the frame and the wireframe.
        if (readout_marks(unit, &marks)) {
            draw_readout_marks(frame, box, g, marks);
        }
    }
    if (grid.tabs_shown) {
        const PortHudColour lcd = palette_colour(layout, "lcd", "#c4f4ff");
        const PortHudColour off = palette_colour(layout, "lcdOff", "#a6e6f8");
        for (int t = 0; t < pages; ++t) {
            const bool       on  = t == page;
            // Tabs stack downward with three units between them; the current page's tab differs by
            // stronger fill, border and digit.
            const PortHudBox tab = {grid.tab_x, grid.tab_y + t * (grid.tab_height + 3), grid.tab_width,
                                    grid.tab_height};
            const PortHudBox sb  = transform_rect_bounds(tab, frame);
            draw_fill_rect(float(sb.x), float(sb.y), float(sb.w), float(sb.h),
                           to_draw(lcd, frame.alpha * (on ? 0.2 : 0.04)), 0);
            draw_frame_rect(float(sb.x), float(sb.y), float(sb.w), float(sb.h),
                            to_draw(lcd, frame.alpha * (on ? 0.75 : 0.22)), 0, float(frame.scale));
            draw_slot_text(frame, 2, std::min(0.62 * grid.tab_height, 15.0), 0,
                           on ? lcd : times_alpha(off, 0.6), decimal(t + 1), tab.x + tab.w / 2,
                           tab.y + tab.h / 2, 1);
        }
    }
    return true;
}

// Gives the text unchanged when it fits, and otherwise the longest start that ellipsis_cut allows,
// followed by an ellipsis. Widths are measured at screen size, spacing included, and divided by
// the scale to compare with a width in slot units.
std::string fit_text_with_ellipsis(const PortHudSlotFrame& frame, int font, double size, double spacing,
                                   const std::string& text, double width) {
    const double s    = frame.scale;
    const auto   fits = [&](const std::string& t) {
        return text_width(font, float(size * s), float(spacing * s), t.c_str(), int32_t(t.size())) / s <=
               width;
    };
    if (fits(text)) {
        return text;
    }
    // The panel never shows a bare "…": a name cut to nothing is left out.
    const int32_t cut = ellipsis_cut(text, fits);
    // The cut counts bytes of the UTF-8 text, as the three bytes after it are the ellipsis in
    // UTF-8.
    return cut > 0 ? text.substr(0, size_t(cut)) + "\xE2\x80\xA6" : std::string();
}

void draw_players_panel(const PortHudLayout& layout, const PortHudLayer& layer, const PortHudSlotFrame& frame,
                        const PortHudSnapshot& snapshot) {
    std::vector<PortHudPlayersRow> rows;
    // Held to the size of the player array, so that neither the span below nor the row lookup can
    // run past it.
    const int32_t                  count = std::clamp(snapshot.player_count, 0, kHudPlayerRows);
    hud_players_rows(layer.members.rows, frame.width, frame.height,
                     std::span(snapshot.players, size_t(count)), rows);
    const PortHudColour text   = palette_colour(layout, "text", "#e4eef6");
    const PortHudColour figure = palette_colour(layout, "figure", "#f2f8ff");
    const PortHudColour label  = palette_colour(layout, "label", "#8fa3b4");
    const PortHudColour lamp   = palette_colour(layout, "lamp", "#8fe3ff");
    const double        s      = frame.scale;
    for (const PortHudPlayersRow& row : rows) {
        fill_slot_rect(frame, row.box, {6 / 255.0f, 8 / 255.0f, 10 / 255.0f, float(0.5 * frame.alpha)});
        const double z = row.text_size;
        // A negative player marks the row that stands for the players who found no room; it shows
        // their number in place of figures.
        if (row.player < 0) {
            draw_slot_text(frame, 0, z, 0.08 * z, lamp,
                           translate_format("+{0} more · F1", {decimal(row.hidden_count)}),
                           row.box.x + row.box.w / 2, row.box.y + row.box.h / 2, 1);
            continue;
        }
        if (row.player >= count) {
            continue;
        }
        const PortHudPlayerRow& p = snapshot.players[row.player];
        // The name and the figures of a player who is not seen are drawn at half strength, while
        // the colour bar keeps its full alpha.
        const double            v = p.seen != 0 ? 1 : 0.5;
        fill_slot_rect(frame, row.bar, rgb_colour(uint32_t(p.colour) & 0xFFFFFF, float(frame.alpha)));
        static const char* const kLetters[3] = {"S", "V", "A"};
        // The race letter follows the name in one text, so when space is short it is the first
        // thing cut away. A race outside 0 to 2 is held to the nearest letter.
        const std::string        name        = std::string(p.name) + " " +
                                 translate_in_context("race letter", kLetters[std::clamp(p.race, 0, 2)]);
        const std::string fitted = fit_text_with_ellipsis(frame, 2, z, 0.04 * z, name, row.first_text.w);
        const PortHudBox& t1     = row.first_text;
        // A right-hand row anchors the name at the right end of its box, and the others at the
        // left.
        draw_slot_text(frame, 2, z, 0.04 * z, times_alpha(figure, v), fitted, row.right ? t1.x + t1.w : t1.x,
                       t1.y + t1.h / 2, row.right ? 2 : 0);
        const std::string        values[5]         = {decimal(p.minerals), decimal(p.gas),
                                                      decimal(p.supply_used) + "/" + decimal(p.supply_max),
                                                      decimal(p.workers), decimal(p.apm)};
        static const char* const kFigureLetters[5] = {"M", "G", "S", "W", "APM"};
        std::string              letters[5];
        double                   widths[5] = {}, letter_widths[5] = {}, sum = 0;
        const double             lz = 0.72 * z;
        for (int k = 0; k < 5; ++k) {
            letters[k]       = translate_in_context("figure letter", kFigureLetters[k]);
            // All five widths are measured before anything is drawn, because the gap depends on
            // their sum. Each width is the letter, 0.3 of the text size and the value.
            letter_widths[k] = text_width(0, float(lz * s), float(0.08 * lz * s), letters[k].c_str(), -1) / s;
            widths[k] =
                letter_widths[k] + text_width(0, float(z * s), 0, values[k].c_str(), -1) / s + 0.3 * z;
            sum += widths[k];
        }
        const PortHudBox& t2  = row.second_text;
        // The space left over is shared among the four gaps: a box of 300 with 240 of text gives
        // 15 each. Below 6 the gap stops shrinking, and the figures may run past the box.
        const double      gap = std::max(6.0, (t2.w - sum) / 4);
        double            x   = t2.x;
        for (int k = 0; k < 5; ++k) {
            draw_slot_text(frame, 0, lz, 0.08 * lz, times_alpha(label, v), letters[k], x, t2.y + t2.h / 2, 0);
            draw_slot_text(frame, 0, z, 0, times_alpha(text, v), values[k], x + letter_widths[k] + 0.3 * z,
                           t2.y + t2.h / 2, 0);
            x += widths[k] + gap;
        }
        // The eye belongs to replays, and only to players whose row has one. Its lit or dim colour
        // repeats whether the player is seen.
        if (snapshot.replay != 0 && p.eye != 0) {
            const PortHudBox eye  = {row.square.x + 2, row.square.y + 2, row.square.w - 4, row.square.h - 4};
            const PortHudBox sb   = transform_rect_bounds(eye, frame);
            const PortHudColour c = p.seen != 0 ? lamp : times_alpha(label, 0.55);
            draw_eye_icon(float(sb.x), float(sb.y), float(std::min(sb.w, sb.h)), to_draw(c, frame.alpha));
        }
    }
}

// Draws a status icon from a flat list of strokes on a grid of 16 units: a point count, then that
// many x and y pairs, then the next count. The list 2, 0, 0, 16, 16 is a single diagonal line. The
// icon's top left corner is at (x, y) in slot units.
void draw_stroke_icon(const PortHudSlotFrame& frame, int icon, double x, double y, double size,
                      const PortHudColour& colour) {
    if (size <= 0) {
        return;
    }
    const std::vector<int8_t> strokes = status_icon_strokes(icon);
    // The line grows with the icon and the frame's scale but never drops below one pixel.
    const float               thick   = float(std::max(1.0, 1.6 * (size / 16) * frame.scale));
    const PortColour          c       = to_draw(colour, frame.alpha);
    // A count of zero or less ends the list. A count that promises more points than are left ends
    // it too, before anything is read past the end.
    for (size_t at = 0; at < strokes.size() && strokes[at] > 0;) {
        const size_t n = size_t(strokes[at++]);
        if (at + n * 2 > strokes.size()) {
            break;
        }
        // Each point is joined to the one before it, so the loop starts at the second point and a
        // stroke of one point draws nothing.
        for (size_t p = 1; p < n; ++p) {
            double x0, y0, x1, y1;
            screen_point(frame, x + strokes[at + (p - 1) * 2] * size / 16,
                         y + strokes[at + (p - 1) * 2 + 1] * size / 16, x0, y0);
            screen_point(frame, x + strokes[at + p * 2] * size / 16, y + strokes[at + p * 2 + 1] * size / 16,
                         x1, y1);
            draw_line(float(x0), float(y0), float(x1), float(y1), c, thick);
        }
        at += n * 2;
    }
}

// Draws a unit's rank and status marks over its box. Here u is the slot units to one unit of the
// box art, so positions inside are in art units, whatever size the cell has.
void draw_readout_marks(const PortHudSlotFrame& frame, const PortHudBox& box, double u,
                        const ReadoutMarks& marks) {
    if (u <= 0) {
        return;
    }
    const double A = box.w / u, B = box.h / u;
    // Boxes under 12 units in either direction get no marks at all.
    if (A < 12 || B < 12) {
        return;
    }
    const double alpha  = frame.alpha;
    const auto   inside = [&](double x, double y, double side) {
        return x >= 0 && y >= 0 && x + side <= A && y + side <= B;
    };
    // A square that would stick out of the box is dropped whole, not clipped.
    const auto square = [&](double x, double y, double side, const PortColour& c) {
        if (inside(x, y, side)) {
            const PortHudBox sb =
                transform_rect_bounds({box.x + x * u, box.y + y * u, side * u, side * u}, frame);
            draw_fill_rect(float(sb.x), float(sb.y), float(sb.w), float(sb.h), c, 0);
        }
    };
    if (marks.rank > 0) {
        // The rank square grows with the rank: 3 units for rank 1, 6 for rank 4 and 7 for anything
        // higher. The dark square under it is two units larger, which leaves a rim of one unit all
        // round.
        const double p = marks.rank <= 4 ? marks.rank + 2 : 7;
        square(A - p - 3, 1, p + 2, {0, 0, 0, float(0.85 * alpha)});
        square(A - p - 2, 2, p, rgb_colour(uint32_t(marks.rank_colour) & 0xFFFFFF, float(alpha)));
    }
    if (marks.mode == 2 && marks.mark_count > 0) {
        const PortHudBox sb = transform_rect_bounds(box, frame);
        draw_frame_rect(float(sb.x), float(sb.y), float(sb.w), float(sb.h),
                        rgb_colour(uint32_t(marks.colours[0]) & 0xFFFFFF, float(alpha)), 0, float(1.4 * u));
    }
    // Mode 2 shows one mark, since the frame round the box already carries its colour; the other
    // modes show up to three.
    const int  count = marks.mode == 2 ? std::min(marks.mark_count, 1) : std::min(marks.mark_count, 3);
    // Mode 2 uses the large marks at any size and mode 1 the small ones. Otherwise the large ones
    // need a scale of at least 1.
    const bool big   = marks.mode == 2 || (marks.mode != 1 && u * 7 >= 7);
    for (int j = 0; j < count; ++j) {
        // Marks stack from the top: the large ones start at 1, 9 and 17, the small ones at 1, 5
        // and 9.
        const double f = j * (big ? 8 : 4) + 1;
        if (!big) {
            square(1, f + 1, 4, {0, 0, 0, float(0.85 * alpha)});
            square(2, f + 2, 2, rgb_colour(marks.good[j] ? 0x5FE07A : 0xFF6A5A, float(alpha)));
            continue;
        }
        // A large mark is drawn only when its full 7 units fit, so the third one needs a box at
        // least 24 units high.
        if (!(f >= 0 && A >= 8 && B >= f + 7)) {
            continue;
        }
        // A mark's own colour wins, always in mode 2 and otherwise where it is flagged; the rest
        // are green for good marks and red for the others.
        const uint32_t   rgb = marks.mode == 2 || marks.own_colour[j] ? uint32_t(marks.colours[j]) & 0xFFFFFF
                               : marks.good[j]                        ? 0x6FE08A
                                                                      : 0xFF7A6A;
        const PortColour plate = {0.024f, 0.039f, 0.055f, float(0.92 * alpha)};
        const PortHudBox sb    = transform_rect_bounds({box.x + 1 * u, box.y + f * u, 7 * u, 7 * u}, frame);
        // Half the side as radius makes the plate a disc. The other marks get a diamond, so the
        // two kinds differ in shape as well as in colour.
        if (marks.good[j]) {
            draw_fill_rect(float(sb.x), float(sb.y), float(sb.w), float(sb.h), plate,
                           float(std::min(sb.w, sb.h) / 2));
        } else {
            // The box turned 45 degrees about its centre, inset to 0.82 of its size.
            const float cx = float(sb.x + sb.w / 2), cy = float(sb.y + sb.h / 2);
            // The side is chosen so that the turned square's diagonal is 0.82 of the plate: a
            // width of 7 gives a side of about 4.06 and a diagonal of 5.74.
            const float side = float(sb.w * 0.82 / std::sqrt(2.0));
            draw_set_rotation(0.785398f, cx, cy);
            draw_fill_rect(cx - side / 2, cy - side / 2, side, side, plate, 0);
            // The rotation stays set for later draws, so it has to be taken back before the icon.
            draw_set_rotation(0, 0, 0);
        }
        const PortHudColour c = {float(((rgb >> 16) & 255) / 255.0), float(((rgb >> 8) & 255) / 255.0),
                                 float((rgb & 255) / 255.0), 1};
        // The icon is 6 units wide on a plate of 7, half a unit in from each edge.
        draw_stroke_icon(frame, marks.icons[j], box.x + 1.5 * u, box.y + (f + 0.5) * u, 6 * u, c);
    }
}

namespace {

// Null until set_hud_readout_hook is called; draw_classic_console_hud tests it before the call, so
// a readout without a drawer shows only the panel picture.
HudReadoutDrawer readout_drawer = nullptr;

// The number holds red in its highest of three bytes, then green, then blue; bits above these are
// ignored.
PortHudColour readout_colour(int32_t rgb, double alpha) {
    return {float(((rgb >> 16) & 255) / 255.0), float(((rgb >> 8) & 255) / 255.0), float((rgb & 255) / 255.0),
            float(alpha)};
}

}  // namespace

// Readout units become slot units through the placement and then screen pixels through its frame:
// with x0 10 and u 2, an x of 5 is 20 in the slot. The frame pointer must be set. The radius is
// scaled by hand, because only the rectangle passes through the frame's matrix.
void readout_fill_rect(const ReadoutPlacement& at, double x, double y, double w, double h, int32_t rgb,
                       double alpha, double radius) {
    if (w <= 0 || h <= 0) {
        return;
    }
    const PortHudSlotFrame& f = *at.frame;
    const PortHudBox sb = transform_rect_bounds({at.x0 + at.u * x, at.y0 + at.u * y, w * at.u, h * at.u}, f);
    draw_fill_rect(float(sb.x), float(sb.y), float(sb.w), float(sb.h),
                   to_draw(readout_colour(rgb, alpha), f.alpha), float(radius * at.u * f.scale));
}

// Both ends go through the same two steps as a rectangle's corners, and the line is kept at least
// one pixel thick so that it does not vanish at small scales.
void readout_draw_line(const ReadoutPlacement& at, double x1, double y1, double x2, double y2, int32_t rgb,
                       double thickness, double alpha) {
    const PortHudSlotFrame& f = *at.frame;
    double                  sx1, sy1, sx2, sy2;
    screen_point(f, at.x0 + at.u * x1, at.y0 + at.u * y1, sx1, sy1);
    screen_point(f, at.x0 + at.u * x2, at.y0 + at.u * y2, sx2, sy2);
    draw_line(float(sx1), float(sy1), float(sx2), float(sy2), to_draw(readout_colour(rgb, alpha), f.alpha),
              float(std::max(1.0, thickness * at.u * f.scale)));
}

void readout_draw_icon(const ReadoutPlacement& at, int icon, double x, double y, double size, int32_t rgb,
                       double alpha) {
    draw_stroke_icon(*at.frame, icon, at.x0 + at.u * x, at.y0 + at.u * y, size * at.u,
                     readout_colour(rgb, alpha));
}

// Font 1 selects draw_slot_text's font 2 and any other value font 0. An alignment other than 1 or
// 2 counts as left.
void readout_draw_text(const ReadoutPlacement& at, const char* text, double x, double y, double size,
                       int32_t rgb, double alpha, int align, int font) {
    if (text == nullptr || text[0] == 0 || size * at.u <= 0) {
        return;
    }
    draw_slot_text(*at.frame, font == 1 ? 2 : 0, size * at.u, 0, readout_colour(rgb, alpha), text,
                   at.x0 + at.u * x, at.y0 + at.u * y, align == 1 || align == 2 ? align : 0);
}

void set_hud_readout_hook(HudReadoutDrawer drawer) {
    readout_drawer = drawer;
}

HudReadoutDrawer hud_readout_hook() {
    return readout_drawer;
}

// The canvas keeps the placement's pointer to the frame, so it may be used only while that frame
// exists. Its pixel scale is the screen pixels to one readout unit; without a frame the scale
// counts as 1.
ReadoutCanvas readout_canvas(const ReadoutPlacement& placement) {
    ReadoutCanvas canvas;
    canvas.placement   = placement;
    canvas.pixel_scale = placement.u * (placement.frame != nullptr ? placement.frame->scale : 1);
    return canvas;
}

const PortConsolePicture& console_picture() {
    return picture_state();
}

// Rebuilds the pixels from nothing out of one view for each region before kRegionIdle; a null view
// leaves its region absent. The palette holds 256 colours of three bytes each. The idle and army
// regions are cleared as well, so their wireframes must be drawn after this call.
void compose_console_regions(const ConsolePixelView* const views[kRegionIdle], const uint8_t* rgb) {
    PortConsolePicture& p = picture_state();
    p.pixels.assign(size_t(kSide) * kSide * 4, 0);
    for (PortConsoleRegionPlace& r : p.regions) {
        r = {};
    }
    uint32_t colours[256];
    for (int n = 0; n < 256; ++n) {
        // The four bytes are copied into the number in memory order, so the table gives RGBA on
        // any byte order.
        const uint8_t px[4] = {rgb[n * 3], rgb[n * 3 + 1], rgb[n * 3 + 2], 255};
        std::memcpy(&colours[n], px, 4);
    }
    for (int region = 0; region < kRegionIdle; ++region) {
        // The minimap and the portrait are opaque throughout; elsewhere number 0 is see-through.
        if (views[region] != nullptr) {
            fill_region(p, region, *views[region], colours,
                        region != kRegionMinimap && region != kRegionPortrait);
        }
    }
}

void update_console_picture() {
    // The view pointers refer to this array, so it must stay in place until the regions are
    // composed.
    ConsolePixelView        found[kRegionIdle];
    const ConsolePixelView* views[kRegionIdle] = {};
    // A control without pixels leaves its pointer null, and its region then counts as absent.
    const auto              take               = [&](int region, int kind, int index) {
        if (console_control_pixels(kind, index, &found[region])) {
            views[region] = &found[region];
        }
    };
    take(kRegionMinimap, kConsoleMinimap, 0);
    take(kRegionPortrait, kConsolePortrait, 0);
    for (int i = 0; i < 3; ++i) {
        take(kRegionResource0 + i, kConsoleResource, i);
    }
    for (int j = 0; j < 9; ++j) {
        take(kRegionButton0 + j, kConsoleCard, j);
    }
    take(kRegionSelection, kConsoleData, 0);
    uint8_t rgb[768];
    // One reading of the palette serves the regions and the rim below, so their colours agree.
    get_palette_rgb(rgb);
    compose_console_regions(views, rgb);
    PortConsolePicture&           p         = picture_state();
    const PortConsoleRegionPlace& selection = p.regions[kRegionSelection];
    if (selection.present) {
        // The wireframe's rim where the panel shows number 0, which the region makes see-through, put back
        // opaque.
        std::vector<int32_t> rim;
        int32_t              rx = 0, ry = 0, rw = 0, rh = 0;
        if (wireframe_rim_outside(&rim, &rx, &ry, &rw, &rh)) {
            for (int32_t i = 0; i < rh; ++i) {
                for (int32_t j = 0; j < rw; ++j) {
                    const int32_t n = rim[size_t(i) * size_t(rw) + size_t(j)];
                    const int32_t x = rx + j, y = ry + i;
                    // A negative number is not part of the rim. The rest is held to the region's
                    // recorded size, so a rim reaching over the panel's edge cannot write into a
                    // neighbouring region.
                    if (n < 0 || x < 0 || y < 0 || x >= selection.width || y >= selection.height) {
                        continue;
                    }
                    uint8_t* out =
                        p.pixels.data() + (size_t(selection.y + y) * kSide + size_t(selection.x + x)) * 4;
                    out[0] = rgb[(n & 255) * 3];
                    out[1] = rgb[(n & 255) * 3 + 1];
                    out[2] = rgb[(n & 255) * 3 + 2];
                    out[3] = 255;
                }
            }
        }
        // The design's selection colour over the panel's unit pictures.
        float                tint[3] = {};
        // Packed to the region's exact width, as tint_by_luminance expects. The tint follows the
        // rim, so rim pixels that the mask marks are coloured with the rest.
        std::vector<uint8_t> mask(size_t(selection.width) * size_t(selection.height));
        if (hud_selection_colour(tint[0], tint[1], tint[2]) &&
            mark_unit_picture_pixels(mask.data(), selection.width, selection.height)) {
            tint_region(p.pixels, kSide, selection, tint, mask.data());
        }
    }
    // The classic unit types that stand for the idle workers and the army.
    fill_wireframe(p, kRegionIdle, 7);
    fill_wireframe(p, kRegionArmy, 0);
    // Comes last because it compares the finished picture, rim, tint and wireframes included. An
    // unchanged picture is not placed again.
    if (p.pixels != p.placed) {
        picture_slot_set(kConsolePictureSlot, p.pixels.data(), kSide, kSide);
        p.placed = p.pixels;
        ++p.placements;
    }
}

// Takes all four corners to the screen and returns the smallest upright box round them. Under a
// quarter turn the width and height change places; under any other angle the box is larger than
// the turned rectangle.
PortHudBox transform_rect_bounds(const PortHudBox& rect, const PortHudSlotFrame& frame) {
    double xs[4], ys[4];
    screen_point(frame, rect.x, rect.y, xs[0], ys[0]);
    screen_point(frame, rect.x + rect.w, rect.y, xs[1], ys[1]);
    screen_point(frame, rect.x, rect.y + rect.h, xs[2], ys[2]);
    screen_point(frame, rect.x + rect.w, rect.y + rect.h, xs[3], ys[3]);
    const auto [x0, x1] = std::minmax_element(xs, xs + 4);
    const auto [y0, y1] = std::minmax_element(ys, ys + 4);
    return {float(*x0), float(*y0), float(*x1 - *x0), float(*y1 - *y0)};
}

// The largest box of the content's shape that fits, centred: 200 by 100 in a space of 300 by 300
// is scaled by 1.5 to 300 by 150 and starts at y 75. Content without a size gives an empty box in
// the middle.
PortHudBox fit_rect(double cw, double ch, double x, double y, double w, double h) {
    const double k = cw > 0 && ch > 0 ? std::min(w / cw, h / ch) : 0;
    return {x + (w - cw * k) / 2, y + (h - ch * k) / 2, cw * k, ch * k};
}

// Like fit_rect, but moved to the left or top edge when enough room is left for something beside
// or below it. The room is measured in content units: 200 by 100 in a space of 400 by 100 leaves
// 200 beside it, at least 110, so the box goes left.
PortHudBox fit_rect_with_slack(double cw, double ch, double x, double y, double w, double h) {
    PortHudBox box = fit_rect(cw, ch, x, y, w, h);
    if (cw > 0 && ch > 0 && w > 0 && h > 0) {
        const double k = std::min(w / cw, h / ch);
        if (w / k - cw >= 110) {
            box.x = x;
        } else if (h / k - ch >= 22) {
            box.y = y;
        }
    }
    return box;
}

// The design's own boxes come first. Missing ones are filled in at their own index from equal
// columns: in a slot 300 wide with one box given out of three, the others start at 100 and 200.
// The result can hold more than the count asked for.
PortHudPlaces slot_places(const PortHudLayer& layer, const PortHudSlotFrame& frame, int count) {
    PortHudPlaces boxes;
    for (const PortHudBox& box : layer.members.places) {
        boxes.push_back(box);
    }
    for (int i = int(boxes.size()); i < count; ++i) {
        const double cw = frame.width / count;
        boxes.push_back({i * cw, 0, cw, frame.height});
    }
    return boxes;
}

// Tries the design's palette, then the default text, and ends at white. This works because
// parse_hud_colour leaves the colour alone when it fails.
PortHudColour palette_colour(const PortHudLayout& layout, const char* name, const char* default_text) {
    PortHudColour colour{1, 1, 1, 1};
    const auto    entry = layout.palette.find(name);
    if (entry != layout.palette.end() && parse_hud_colour(entry->second, colour)) {
        return colour;
    }
    parse_hud_colour(default_text != nullptr ? default_text : "", colour);
    return colour;
}

void draw_console_picture_part(const PortHudSlotFrame& frame, int region, double x, double y, double w,
                               double h, double alpha) {
    // The region indexes an array, so a number outside it is refused before the lookup. The
    // picture is fitted in its own proportions, not stretched.
    if (region < 0 || region >= kConsoleRegionCount) {
        return;
    }
    const PortConsoleRegionPlace& r = picture_state().regions[region];
    if (!r.present) {
        return;
    }
    draw_region(frame, region, fit_rect(r.width, r.height, x, y, w, h),
                {1, 1, 1, float(alpha * frame.alpha)});
}

// Draws one line of text whose vertical middle is y, and returns its width in slot units, or 0
// when there is nothing to draw.
double draw_slot_text(const PortHudSlotFrame& frame, int font, double size, double spacing,
                      const PortHudColour& colour, const std::string& text, double x, double y, int align) {
    if (text.empty() || size <= 0) {
        return 0;
    }
    const float px = float(size * frame.scale), sp = float(spacing * frame.scale);
    const float width = text_width(font, px, sp, text.c_str(), int32_t(text.size()));
    double      sx = 0, sy = 0;
    screen_point(frame, x, y, sx, sy);
    // Only the anchor goes through the matrix. The shift for the alignment comes afterwards,
    // because the measured width is already in screen pixels.
    sx -= align == 1 ? width / 2.0 : align == 2 ? width : 0;
    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(font, px, &ascent, &descent, &gap);
    // The baseline lies (ascent + descent) / 2 under the middle: an ascent of 16 and a descent of
    // -4 put it 6 pixels down, and the 20-pixel line is then centred on y.
    draw_text(float(sx), float(sy + (ascent + descent) / 2), font, px, sp, to_draw(colour, frame.alpha),
              text.c_str(), int32_t(text.size()), -1);
    return width / frame.scale;
}

void draw_replay_glyph(const PortHudSlotFrame& frame, int kind, double box_w, double box_h,
                       const std::string& align, const PortHudColour& colour) {
    // The glyph is a square of 0.46 of the box height, designed on a grid of 24 units; X and Y
    // turn grid units into slot units.
    const double     e    = 0.46 * box_h;
    const double     left = align == "left"    ? 0.22 * box_h
                            : align == "right" ? box_w - 0.22 * box_h - e
                                               : (box_w - e) / 2;
    const double     top  = (box_h - e) / 2;
    const double     u    = e / 24;
    const PortColour c    = to_draw(colour, frame.alpha);
    const auto       X    = [&](double g) { return left + g * u; };
    const auto       Y    = [&](double g) { return top + g * u; };
    switch (kind) {
        case 0:
            fill_triangle(frame, X(7), X(19), Y(4.5), Y(19.5), c);
            break;
        case 1:
            // The two bars cover 6.5 to 10.5 and 13.5 to 17.5, evenly placed about the grid's
            // middle at 12.
            fill_slot_rect(frame, {X(6.5), Y(4.5), 4 * u, 15 * u}, c);
            fill_slot_rect(frame, {X(13.5), Y(4.5), 4 * u, 15 * u}, c);
            break;
        case 2:
            // The base is given before the tip, so a tip with the smaller x points left; the next
            // case points right.
            fill_triangle(frame, X(12), X(3), Y(5.5), Y(18.5), c);
            fill_triangle(frame, X(21), X(12), Y(5.5), Y(18.5), c);
            break;
        case 3:
            fill_triangle(frame, X(3), X(12), Y(5.5), Y(18.5), c);
            fill_triangle(frame, X(12), X(21), Y(5.5), Y(18.5), c);
            break;
        default:
            break;
    }
}

void draw_classic_console_hud(const PortHudLayout& layout, const PortHudLayer& layer,
                              const PortHudSlotFrame& frame, const PortHudSnapshot& snapshot) {
    const int kind = layer.slot;
    // The range is tested before the kind is used for anything else, and a hidden slot ends here
    // before any colours are looked up.
    if (kind < 0 || kind >= kHudSlotKindCount || slot_hidden(kind)) {
        return;
    }
    const SlotColours colours = slot_colours(layout);
    const double      w = frame.width, h = frame.height;
    const int         control = hud_control_index(kind);
    // A negative control means that the slot is no button, and the snapshot is then not asked
    // whether it is shown.
    if (control >= 0 && snapshot.button_shown[control] == 0) {
        return;
    }
    switch (kind) {
        case kHudSlotMinimap:
            draw_console_picture_part(frame, kRegionMinimap, 0, 0, w, h, 1);
            break;
        case kHudSlotPortrait:
            draw_console_picture_part(frame, kRegionPortrait, 0, 0, w, h, 1);
            break;
        case kHudSlotSelection:
            // The order decides what the slot shows: the grid for several units, then the readout,
            // and the plain panel picture when neither applies.
            if (draw_selection_grid(layout, layer, frame, snapshot)) {
                break;
            }
            if (readout_is_shown()) {
                // The panel picture at the slot's left (or top) when there is room to spare, the rest of the
                // slot the readout's: 270 readout units across the picture.
                const PortConsoleRegionPlace& r   = picture_state().regions[kRegionSelection];
                const PortHudBox              box = fit_rect_with_slack(r.width, r.height, 0, 0, w, h);
                if (r.present) {
                    draw_region(frame, kRegionSelection, box, {1, 1, 1, float(frame.alpha)});
                }
                // An absent panel picture leaves a box without width, and then there is no readout
                // either. A box 540 wide gives 540 / 270 = 2 slot units to a readout unit.
                if (readout_drawer != nullptr && box.w > 0) {
                    readout_drawer(readout_canvas({&frame, box.x, box.y, box.w / 270}));
                }
                break;
            }
            draw_console_picture_part(frame, kRegionSelection, 0, 0, w, h, 1);
            break;
        case kHudSlotCard: {
            const PortHudPlaces cells = slot_places(layer, frame, 9);
            for (int j = 0; j < 9 && size_t(j) < cells.size(); ++j) {
                const PortHudBox& c = cells[size_t(j)];
                // Each button keeps a margin of 6 percent on every side and is stretched over the
                // remaining 0.88 of its cell.
                draw_region(frame, kRegionButton0 + j,
                            {c.x + 0.06 * c.w, c.y + 0.06 * c.h, 0.88 * c.w, 0.88 * c.h},
                            {1, 1, 1, float(frame.alpha)});
            }
            break;
        }
        case kHudSlotResources:
            draw_resources(layer, frame, snapshot, colours);
            break;
        case kHudSlotApm: {
            // The sizes follow the slot's height: at 50 the value is 26 high, the word 15.6 and
            // the gap 10. All three are measured first so that they can be centred as one piece.
            const double      size = 0.52 * h, word = 0.6 * size, gap = 0.2 * h;
            const std::string value = decimal(snapshot.apm);
            const double      s     = frame.scale;
            const double      ww    = text_width(0, float(word * s), float(0.06 * word * s), "APM", 3) / s;
            const double      vw    = text_width(0, float(size * s), 0, value.c_str(), -1) / s;
            const double      x0    = (w - (ww + gap + vw)) / 2;
            draw_slot_text(frame, 0, word, 0.06 * word, colours.label, "APM", x0, h / 2, 0);
            draw_slot_text(frame, 0, size, 0, colours.text, value, x0 + ww + gap, h / 2, 0);
            break;
        }
        case kHudSlotGroups:
            draw_groups(layer, frame, snapshot, colours);
            break;
        case kHudSlotIdle:
            draw_count_button(frame, kRegionIdle, snapshot.idle_count, colours);
            break;
        case kHudSlotArmy:
            draw_count_button(frame, kRegionArmy, snapshot.army_count, colours);
            break;
        case kHudSlotMenu:
        case kHudSlotTerrain:
        case kHudSlotDiplomacy:
        case kHudSlotMessaging:
            draw_menu_button(layer, frame, snapshot, kind, colours);
            break;
        case kHudSlotPlay:
        case kHudSlotSlower:
        case kHudSlotFaster:
        case kHudSlotTv:
        case kHudSlotFollow:
            draw_replay_button(layer, frame, snapshot, kind, control, colours);
            break;
        case kHudSlotPlayers:
            draw_players_panel(layout, layer, frame, snapshot);
            break;
        case kHudSlotStats: {
            const int             view    = layer.members.stats.view;
            const StatsRowLimits& limits  = layer.members.stats.limits;
            const double          backing = layer.members.stats.backing;
            // The statistics view gets the slot's origin and scale in place of its full matrix.
            const StatsViewBox    box     = {frame.matrix.tx,   frame.matrix.ty, frame.scale, w, h,
                                             float(frame.alpha)};
            StatsColours          stats;
            // The frame's alpha is already in the box, so the colours are converted at full
            // strength; multiplying it in here as well would fade the view twice.
            stats.textColour   = to_draw(colours.text, 1);
            stats.titleColour  = to_draw(colours.figure, 1);
            stats.mutedColour  = to_draw(colours.label, 1);
            stats.accentColour = to_draw(colours.lamp, 1);
            draw_stats_view_in_slot(view, box, stats, backing, limits, snapshot);
            break;
        }
        default:
            break;  // the time, chat and alerts show elsewhere
    }
}
