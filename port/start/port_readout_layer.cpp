/*
 * Turns the readout's list of steps into draw calls for two hosts. In both, a fresh drawing gets
 * the host's scale, draw_readout fills it and its steps are then replayed in order. The layer host
 * maps readout units to window pixels itself and appends to the front end's draw list; the canvas
 * host passes readout units on with the canvas's placement. The scale must be set before
 * draw_readout runs, because texts are measured at it.
 */
#include "port/start/port_readout_layer.h"

#include <algorithm>
#include <vector>

#include "engine/base/screen.h"
#include "engine/game/readout_play.h"
#include "port/console/port_console.h"
#include "port/data/port_readout.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_dialogs.h"
#include "port/start/port_layers.h"

namespace {

double scale_of(const ReadoutLayerHost& h) {
    return h.k * h.s;
}

// The panel offset px is in game pixels, so it is added before the window scale s applies. With x0
// 100, s 2, k 1 and px 10, x = 5 lands at 100 + (5 + 10) * 2 = 130.
float map_x(const ReadoutLayerHost& h, double x) {
    return float(h.x0 + (h.k * x + h.px) * h.s);
}

float map_y(const ReadoutLayerHost& h, double y) {
    return float(h.y0 + (h.k * y + h.py) * h.s);
}

int32_t font_of(bool bold) {
    return bold ? kFontBold : kFontText;
}

// The cap is the one readout_measure_text uses, so a text is drawn at the pixel size its layout
// was measured with.
float text_pixels(double size, double scale) {
    return float(std::min(size * scale, kReadoutLargestTextPixels));
}

const LayerDescriptor kReadoutLayer = {
    "readout", 270,     0,      &readout_layer_active, nullptr, &readout_layer_draw, nullptr, nullptr,
    nullptr,   nullptr, nullptr};
// The HUD draws the readout through this file's drawing (the registry's file asks for the layer, so the
// program always links this file).
[[maybe_unused]] const bool kReadoutDrawerSet = (set_hud_readout_hook(&draw_readout_on_canvas), true);

}  // namespace

double readout_layer_unit_scale(const ReadoutLayerHost& host) {
    return scale_of(host);
}

void layer_fill_rect(const ReadoutLayerHost& host, double x, double y, double w, double h, uint32_t rgb,
                     double alpha, double radius) {
    const double m = scale_of(host);
    draw_fill_rect(map_x(host, x), map_y(host, y), float(w * m), float(h * m), rgb_colour(rgb, float(alpha)),
                   float(radius * m));
}

void layer_stroke_line(const ReadoutLayerHost& host, double x1, double y1, double x2, double y2, uint32_t rgb,
                       double thickness, double alpha) {
    draw_line(map_x(host, x1), map_y(host, y1), map_x(host, x2), map_y(host, y2),
              rgb_colour(rgb, float(alpha)), float(std::max(1.0, thickness * scale_of(host))));
}

void layer_draw_icon(const ReadoutLayerHost& host, int32_t kind, double x, double y, double size,
                     uint32_t rgb, double alpha) {
    // Written as a negated comparison so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(size > 0)) {
        return;
    }
    // Each polyline's strokes are a tenth of the icon thick; the line keeps them at least a pixel.
    const std::vector<uint8_t> glyph = status_look_glyph(kind);
    // Glyph bytes are signed sixteenths of the icon's size: at size 32 a byte of 8 gives 16, and
    // 0xF8 reads as -8 and gives -16, outside the square.
    const auto                 at    = [&](size_t i) { return double(int8_t(glyph[i])) * size / 16; };
    // The glyph is a run of polylines, each a point count followed by that many x, y byte pairs; a
    // count of 0 or the end of the bytes stops it. A count of 3 takes six bytes and draws two
    // lines, a count of 1 draws none.
    for (size_t i = 0; i < glyph.size() && glyph[i] != 0;) {
        const size_t n = glyph[i++];
        // A count that promises more points than there are bytes ends the icon here, before at()
        // could read past the vector; polylines already drawn stay.
        if (i + n * 2 > glyph.size()) {
            break;
        }
        for (size_t p = 1; p < n; ++p) {
            const size_t a = i + (p - 1) * 2, b = i + p * 2;
            layer_stroke_line(host, x + at(a), y + at(a + 1), x + at(b), y + at(b + 1), rgb, size * 0.1,
                              alpha);
        }
        i += n * 2;
    }
}

void layer_put_text(const ReadoutLayerHost& host, const char* text, double x, double y, double size,
                    uint32_t rgb, double alpha, int32_t align, bool bold) {
    const double m = scale_of(host);
    if (text == nullptr || text[0] == 0 || !(m > 0)) {
        return;
    }
    const int32_t font   = font_of(bold);
    const float   pixels = text_pixels(size, m);
    // The width is in window pixels, like left, so the alignment shift comes after the mapping and
    // is not scaled again.
    const float   width  = text_width(font, pixels, 0, text, -1);
    float         left   = map_x(host, x);
    if (align == 2) {
        left -= width;
    } else if (align == 1) {
        left -= width / 2;
    }
    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(font, pixels, &ascent, &descent, &gap);
    // Puts the middle of the text's height at y. With an ascent of 12 and a descent of -4 the
    // baseline falls 4 pixels below the middle, and the text spans 8 pixels either way.
    const float baseline = map_y(host, y) + (ascent + descent) / 2;
    draw_text(left, baseline, font, pixels, 0, rgb_colour(rgb, float(alpha)), text, -1, -1);
}

const LayerDescriptor* readout_layer_descriptor() {
    return &kReadoutLayer;
}

void draw_readout_on_layer(const ReadoutLayerHost& host, const PortReadoutDrawing& drawing) {
    // Later steps go into the draw list after earlier ones, so the order decides what covers what.
    for (const PortReadoutStep& step : drawing.steps) {
        switch (step.kind) {
            case ReadoutStepKind::fill:
                layer_fill_rect(host, step.x, step.y, step.width, step.height, step.rgb, step.alpha,
                                step.radius);
                break;
            case ReadoutStepKind::line:
                layer_stroke_line(host, step.x, step.y, step.x2, step.y2, step.rgb, step.thickness,
                                  step.alpha);
                break;
            case ReadoutStepKind::icon:
                layer_draw_icon(host, step.icon, step.x, step.y, step.size, step.rgb, step.alpha);
                break;
            case ReadoutStepKind::text:
                layer_put_text(host, step.text.c_str(), step.x, step.y, step.size, step.rgb, step.alpha,
                               step.align, step.bold);
                break;
        }
    }
}

// While a design draws the console the layer stays out, so the readout isn't drawn a second time
// over the HUD's.
bool readout_layer_active() {
    return readout_is_shown() && !hud_design_active();
}

bool readout_layer_draw(uint32_t, uint32_t, float x, float y, float w, float) {
    if (!readout_layer_active()) {
        return false;
    }
    int left = 0, top = 0, width = 0, height = 0;
    // The bitmap width is checked before it becomes the divisor of the scale below.
    if (!hud_classic_data_panel(&left, &top, &width, &height) || screen_bitmap.width <= 0 || !(w > 0)) {
        return false;
    }
    ReadoutLayerHost host;
    host.x0        = x;
    host.y0        = y;
    // One scale, taken from the widths, serves both axes; the picture's height is not used.
    host.s         = double(w) / double(screen_bitmap.width);
    host.px        = left;
    host.py        = top;
    host.k         = 1;
    // draw_readout may add no steps and a step may draw nothing, so the result comes from
    // comparing the draw list's item count before and after.
    int32_t before = 0;
    draw_items(&before);
    PortReadoutDrawing drawing;
    drawing.unit_scale = scale_of(host);
    draw_readout(&drawing);
    draw_readout_on_layer(host, drawing);
    int32_t after = 0;
    draw_items(&after);
    return after > before;
}

void draw_readout_step_on_canvas(const ReadoutCanvas& canvas, const PortReadoutStep& step) {
    const ReadoutPlacement& at  = canvas.placement;
    // The mask clears the top byte, so the colour stays within int32_t's positive range.
    const int32_t           rgb = int32_t(step.rgb & 0xFFFFFF);
    switch (step.kind) {
        case ReadoutStepKind::fill:
            readout_fill_rect(at, step.x, step.y, step.width, step.height, rgb, step.alpha, step.radius);
            break;
        case ReadoutStepKind::line:
            readout_draw_line(at, step.x, step.y, step.x2, step.y2, rgb, step.thickness, step.alpha);
            break;
        case ReadoutStepKind::icon:
            readout_draw_icon(at, step.icon, step.x, step.y, step.size, rgb, step.alpha);
            break;
        case ReadoutStepKind::text:
            readout_draw_text(at, step.text.c_str(), step.x, step.y, step.size, rgb, step.alpha, step.align,
                              step.bold ? 1 : 0);
            break;
    }
}

void draw_readout_on_canvas(const ReadoutCanvas& canvas) {
    // Without a positive scale the texts could not be measured in readout units, so nothing is
    // laid out; NaN is refused too.
    if (!(canvas.pixel_scale > 0)) {
        return;
    }
    PortReadoutDrawing drawing;
    drawing.unit_scale = canvas.pixel_scale;
    draw_readout(&drawing);
    for (const PortReadoutStep& step : drawing.steps) {
        draw_readout_step_on_canvas(canvas, step);
    }
}
