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

const ReadoutLayerHost& host_of(void* data) {
    return *static_cast<const ReadoutLayerHost*>(data);
}

double scale_of(const ReadoutLayerHost& h) {
    return h.k * h.s;
}

float map_x(const ReadoutLayerHost& h, double x) {
    return float(h.x0 + (h.k * x + h.px) * h.s);
}

float map_y(const ReadoutLayerHost& h, double y) {
    return float(h.y0 + (h.k * y + h.py) * h.s);
}

int32_t font_of(bool bold) {
    return bold ? kFontBold : kFontText;
}

float text_pixels(double size, double scale) {
    return float(std::min(size * scale, kReadoutLargestTextPixels));
}

// The HUD's canvas behind the readout's painter: one set of operations, the canvas's.
const ReadoutCanvas& canvas_of(void* data) {
    return *static_cast<const ReadoutCanvas*>(data);
}

void canvas_fill(void* data, double x, double y, double w, double h, uint32_t rgb, double alpha,
                 double radius) {
    const ReadoutCanvas& c = canvas_of(data);
    readout_fill_rect(c.placement, x, y, w, h, int32_t(rgb & 0xFFFFFF), alpha, radius);
}

void canvas_line(void* data, double x1, double y1, double x2, double y2, uint32_t rgb, double thickness,
                 double alpha) {
    const ReadoutCanvas& c = canvas_of(data);
    readout_draw_line(c.placement, x1, y1, x2, y2, int32_t(rgb & 0xFFFFFF), thickness, alpha);
}

void canvas_icon(void* data, int32_t kind, double x, double y, double size, uint32_t rgb, double alpha) {
    const ReadoutCanvas& c = canvas_of(data);
    readout_draw_icon(c.placement, kind, x, y, size, int32_t(rgb & 0xFFFFFF), alpha);
}

void canvas_text(void* data, const char* text, double x, double y, double size, uint32_t rgb, double alpha,
                 int32_t align, bool bold) {
    const ReadoutCanvas& c = canvas_of(data);
    readout_draw_text(c.placement, text, x, y, size, int32_t(rgb & 0xFFFFFF), alpha, align, bold ? 1 : 0);
}

const LayerDescriptor kReadoutLayer = {
    "readout", 270,     0,      &readout_layer_active, nullptr, &readout_layer_draw, nullptr, nullptr,
    nullptr,   nullptr, nullptr};
// The HUD draws the readout through this file's drawing (the registry's file asks for the layer, so the
// program always links this file).
[[maybe_unused]] const bool kReadoutDrawerSet = (set_hud_readout_hook(&draw_readout_on_canvas), true);

}  // namespace

void layer_fill_rect(void* data, double x, double y, double w, double h, uint32_t rgb, double alpha,
                     double radius) {
    const ReadoutLayerHost& host = host_of(data);
    const double            m    = scale_of(host);
    draw_fill_rect(map_x(host, x), map_y(host, y), float(w * m), float(h * m), rgb_colour(rgb, float(alpha)),
                   float(radius * m));
}

void layer_stroke_line(void* data, double x1, double y1, double x2, double y2, uint32_t rgb, double thickness,
                       double alpha) {
    const ReadoutLayerHost& host = host_of(data);
    draw_line(map_x(host, x1), map_y(host, y1), map_x(host, x2), map_y(host, y2),
              rgb_colour(rgb, float(alpha)), float(std::max(1.0, thickness * scale_of(host))));
}

void layer_draw_icon(void* data, int32_t kind, double x, double y, double size, uint32_t rgb, double alpha) {
    if (!(size > 0)) {
        return;
    }
    // Each polyline's strokes are a tenth of the icon thick; the line keeps them at least a pixel.
    const std::vector<uint8_t> glyph = status_look_glyph(kind);
    const auto                 at    = [&](size_t i) { return double(int8_t(glyph[i])) * size / 16; };
    for (size_t i = 0; i < glyph.size() && glyph[i] != 0;) {
        const size_t n = glyph[i++];
        if (i + n * 2 > glyph.size()) {
            break;
        }
        for (size_t p = 1; p < n; ++p) {
            const size_t a = i + (p - 1) * 2, b = i + p * 2;
            layer_stroke_line(data, x + at(a), y + at(a + 1), x + at(b), y + at(b + 1), rgb, size * 0.1,
                              alpha);
        }
        i += n * 2;
    }
}

void layer_put_text(void* data, const char* text, double x, double y, double size, uint32_t rgb, double alpha,
                    int32_t align, bool bold) {
    const ReadoutLayerHost& host = host_of(data);
    const double            m    = scale_of(host);
    if (text == nullptr || text[0] == 0 || !(m > 0)) {
        return;
    }
    const int32_t font   = font_of(bold);
    const float   pixels = text_pixels(size, m);
    const float   width  = text_width(font, pixels, 0, text, -1);
    float         left   = map_x(host, x);
    if (align == 2) {
        left -= width;
    } else if (align == 1) {
        left -= width / 2;
    }
    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(font, pixels, &ascent, &descent, &gap);
    const float baseline = map_y(host, y) + (ascent + descent) / 2;
    draw_text(left, baseline, font, pixels, 0, rgb_colour(rgb, float(alpha)), text, -1, -1);
}

const LayerDescriptor* readout_layer_descriptor() {
    return &kReadoutLayer;
}

PortReadoutPainter readout_layer_painter(ReadoutLayerHost* host) {
    PortReadoutPainter p;
    p.data        = host;
    p.unit_scale  = host != nullptr ? scale_of(*host) : 0;
    p.fill_rect   = &layer_fill_rect;
    p.stroke_line = &layer_stroke_line;
    p.draw_icon   = &layer_draw_icon;
    p.put_text    = &layer_put_text;
    return p;
}

bool readout_layer_active() {
    return readout_is_shown() && !hud_design_active();
}

bool readout_layer_draw(uint32_t, uint32_t, float x, float y, float w, float) {
    if (!readout_layer_active()) {
        return false;
    }
    int left = 0, top = 0, width = 0, height = 0;
    if (!hud_classic_data_panel(&left, &top, &width, &height) || screen_bitmap.width <= 0 || !(w > 0)) {
        return false;
    }
    ReadoutLayerHost host;
    host.x0        = x;
    host.y0        = y;
    host.s         = double(w) / double(screen_bitmap.width);
    host.px        = left;
    host.py        = top;
    host.k         = 1;
    int32_t before = 0;
    draw_items(&before);
    const PortReadoutPainter painter = readout_layer_painter(&host);
    draw_readout(&painter);
    int32_t after = 0;
    draw_items(&after);
    return after > before;
}

PortReadoutPainter readout_canvas_painter(const ReadoutCanvas& canvas) {
    PortReadoutPainter p;
    p.data        = const_cast<ReadoutCanvas*>(&canvas);
    p.unit_scale  = canvas.pixel_scale;
    p.fill_rect   = &canvas_fill;
    p.stroke_line = &canvas_line;
    p.draw_icon   = &canvas_icon;
    p.put_text    = &canvas_text;
    return p;
}

void draw_readout_on_canvas(const ReadoutCanvas& canvas) {
    if (!(canvas.pixel_scale > 0)) {
        return;
    }
    const PortReadoutPainter p = readout_canvas_painter(canvas);
    draw_readout(&p);
}
