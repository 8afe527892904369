/*
 * Turns a look's text into draw calls in three stages: the text is cut and broken into lines, each
 * line gets a left end and a baseline, and then its copies are drawn. Looks and boxes are measured
 * in units, and the scale c turns them into texture pixels during placement. Drawing goes through
 * the placement function, so both work from the same font, size and tracking. No state is kept
 * between calls.
 */
#include "port/hud/port_hud_text_layers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "port/base/port_cp949.h"
#include "port/hud/port_hud_layers.h"
#include "port/hud/port_hud_measure.h"

namespace {

// The eight outline copies lie on a circle at this step of angle (45 degrees).
constexpr double kOutlineStep = 0.785398;

int32_t font_of(const PortHudLook& look) {
    return hud_face_for(look.font, look.numbers[kLookWeight]);
}

// The draw and measure calls take a 32-bit length, so a longer text is clamped rather than wrapped
// to a negative count.
int32_t length_of(std::string_view text) {
    return static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max()));
}

float pixel_size(const PortHudLook& look, double c) {
    return static_cast<float>(c * look.numbers[kLookSize]);
}

float pixel_spacing(const PortHudLook& look, double c) {
    return static_cast<float>(c * look.numbers[kLookTracking]);
}

// An unset colour draws nothing: the look's own "none".
PortColour colour_of(const PortHudLook& look, int32_t slot) {
    PortHudColour colour;
    colour_or_default(look.colours[slot], "", colour);
    return PortColour{colour.r, colour.g, colour.b, colour.a};
}

}  // namespace

std::string_view hud_text_layer_source(std::string_view text) {
    return text.substr(0, utf8_cut_size(text, kHudTextLayerMostBytes));
}

std::vector<std::string> hud_text_layer_lines(const PortHudLook& look, double box_width, double scale) {
    const std::string_view text = hud_text_layer_source(look.text);
    if (text.empty()) {
        return {};
    }
    // A negative wrap borrows the box width and a wrap of 0 turns wrapping off: with a box of 200,
    // wrap -1 breaks at 200, wrap 80 at 80, and wrap 0 falls into the single-line return below.
    // The negated test sends a NaN width there too.
    const double e = look.wrap < 0 ? box_width : look.wrap;
    if (!(e > 0)) {
        return {std::string(text)};
    }
    return wrap_hud_text(look, text, e, scale);
}

std::vector<PortHudTextLine> place_hud_text_layer(const PortHudLook& look, double w, double h, double c) {
    std::vector<PortHudTextLine> placed;
    // A texture of no pixels per unit holds no text (and a negative scale would mirror it).
    if (!(c > 0)) {
        return placed;
    }
    const std::vector<std::string> lines = hud_text_layer_lines(look, w, c);
    if (lines.empty()) {
        return placed;
    }
    const int32_t font   = font_of(look);
    const float   size   = pixel_size(look, c);
    const float   track  = pixel_spacing(look, c);
    float         ascent = 0, descent = 0, gap = 0;
    font_vmetrics(font, size, &ascent, &descent, &gap);
    const double o     = look.numbers[kLookLineHeight] * look.numbers[kLookSize];
    const double spare = h - double(lines.size()) * o;
    // This is the middle of the first line, in units. With h 100 and two lines of 20, spare is 60;
    // valign 1 gives 10 + 30 = 40, so the middles lie at 40 and 60, evenly about 50. A negative
    // spare moves the block above the top.
    const double first = o / 2 + (look.valign == 1 ? spare / 2 : look.valign == 2 ? spare : 0);
    placed.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        PortHudTextLine line;
        line.text          = lines[i];
        const double width = text_width(font, size, track, line.text.data(), length_of(line.text));
        // The measured width is already in pixels, so the box width is scaled before the two are
        // compared. A line wider than the box gets a negative x when centred or right aligned.
        line.x             = look.align == 1 ? (w * c - width) / 2 : look.align == 2 ? w * c - width : 0;
        // Half the sum moves from the line's middle to its baseline, given a descent that is
        // negative below it: 12 and -4 put the baseline 4 lower, and the glyphs reach 8 either
        // way.
        line.baseline      = c * (double(i) * o + first) + (double(ascent) + double(descent)) / 2;
        placed.push_back(std::move(line));
    }
    return placed;
}

void draw_text_layer(const PortHudLook& look, double w, double h, double c) {
    const std::vector<PortHudTextLine> lines = place_hud_text_layer(look, w, h, c);
    if (lines.empty()) {
        return;
    }
    const int32_t    font          = font_of(look);
    const float      size          = pixel_size(look, c);
    const float      track         = pixel_spacing(look, c);
    const bool       shadow        = look.colours[kLookColourShadow].set;
    const double     outline_width = look.numbers[kLookOutlineWidth];
    const bool       outline       = look.colours[kLookColourOutline].set && outline_width > 0;
    const PortColour text_colour   = colour_of(look, kLookColourColor);
    const PortColour shadow_colour = colour_of(look, kLookColourShadow);
    const PortColour edge_colour   = colour_of(look, kLookColourOutline);
    const double     r             = c * outline_width;
    // Later calls paint over earlier ones, so the order inside the loop matters: shadow, outline,
    // then text. Each line is finished before the next, so a lower line's shadow can fall on the
    // text above it.
    for (const PortHudTextLine& line : lines) {
        const int32_t length  = length_of(line.text);
        auto          draw_at = [&](double x, double baseline, const PortColour& colour) {
            draw_text(float(x), float(baseline), font, size, track, colour, line.text.data(), length, -1);
        };
        if (shadow) {
            draw_at(line.x + c * look.shadowDx, line.baseline + c * look.shadowDy, shadow_colour);
        }
        if (outline) {
            for (int k = 0; k < 8; ++k) {
                const double theta = k * kOutlineStep;
                draw_at(line.x + r * std::cos(theta), line.baseline + r * std::sin(theta), edge_colour);
            }
        }
        draw_at(line.x, line.baseline, text_colour);
    }
}
