/*
 * Paints map shapes into the minimap's 8-bit bitmap and chooses the colour of unit dots. A shape
 * is scaled to bitmap pixels and its colour resolved to a palette index; its fill and outline then
 * break down into spans and points that end in plot(), which clips and dithers. Dot colours run
 * through a chain of hooks, one of them registered during static initialisation to apply the
 * colours read from the "dots" section. Shapes, hooks, geometry and dot colours are globals
 * without locks.
 */
#include "port/game/port_minimap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/local_player.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/record/PlayerTables.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_polygon_scan.h"
#include "port/formats/port_kovelbmp.h"
#include "port/svc/svc_modes.h"

MinimapDots minimap_dots;

namespace {

constexpr int    kMaxHooks         = 16;
constexpr int    kNeutralPlayer    = 11;
constexpr int    kClassicSlotCount = 12;
constexpr int    kExtendedSlots    = 65;
constexpr double kPi               = 3.14159265358979323846;

// Thresholds of a 4x4 ordered dither, each value from 0 to 15 once. At alpha 0.5, 16 * 0.5 = 8
// exceeds thresholds 0 to 7, so half the pixels of a tile are painted.
constexpr uint8_t kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

struct Hook {
    std::string       name;
    MinimapColourHook function;
};
// Has to stay above hud_hook_registered, whose initialiser adds to it: within one file, dynamic
// initialisation follows the order of definition.
std::vector<Hook>         hooks;
std::vector<MinimapShape> shapes;
int                       geometry[3] = {};

// The bitmap and the alpha that every span of one draw paints through.
struct Canvas {
    uint8_t* pixels;
    int      width;
    int      height;
    uint8_t  colour;
};

void plot(const Canvas& c, int x, int y, double alpha) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) {
        return;
    }
    // The pattern depends only on position and alpha, so painting a pixel twice in one stroke
    // leaves the same result as painting it once.
    if (alpha >= 1 || (alpha > 0 && 16 * alpha > kDither[y & 3][x & 3])) {
        c.pixels[static_cast<size_t>(y) * c.width + x] = c.colour;
    }
}

// The pixels of `row` whose centres lie in [x0, x1).
void span(const Canvas& c, double x0, double x1, int row, double alpha) {
    if (row < 0 || row >= c.height) {
        return;
    }
    // Pixel x has its centre at x + 0.5, hence the half. A span from 1.5 to 3.5 gives first 1 and
    // last 3 and paints pixels 1 and 2. Spans that share an end neither overlap nor leave a gap.
    const int first = std::max(0, static_cast<int>(std::ceil(x0 - 0.5)));
    const int last  = std::min(c.width, static_cast<int>(std::ceil(x1 - 0.5)));
    for (int x = first; x < last; ++x) {
        plot(c, x, row, alpha);
    }
}

// The centre rule of span() applied to rows, clipped to the bitmap. A range that covers no row
// centre gives `first` >= `end`, and the callers' loops do nothing.
void rows_of(const Canvas& c, double top, double bottom, int* first, int* end) {
    *first = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
    *end   = std::min(c.height, static_cast<int>(std::ceil(bottom - 0.5)));
}

void fill_rect(const Canvas& c, double x, double y, double w, double h, double alpha) {
    if (w <= 0 || h <= 0) {
        return;
    }
    int first = 0, end = 0;
    rows_of(c, y, y + h, &first, &end);
    for (int i = first; i < end; ++i) {
        span(c, x, x + w, i, alpha);
    }
}

void fill_circle(const Canvas& c, double x, double y, double r, double alpha) {
    if (r <= 0) {
        return;
    }
    int first = 0, end = 0;
    rows_of(c, y - r, y + r, &first, &end);
    for (int i = first; i < end; ++i) {
        const double dy = i + 0.5 - y;
        // Keeps the root's argument positive. With r = 5 and dy = 3, the half chord is 4, so the
        // span runs 4 to each side of the centre.
        if (std::abs(dy) < r) {
            const double s = std::sqrt(r * r - dy * dy);
            span(c, x - s, x + s, i, alpha);
        }
    }
}

// Even-odd fill: at each row's centre the crossings of every edge, sorted, in pairs.
void fill_polygon(const Canvas& c, const std::vector<std::pair<double, double>>& p, double alpha) {
    // Reads p[0] unconditionally, so the list must not be empty; draw_minimap_shape calls this
    // with three points or more.
    double top = p[0].second, bottom = p[0].second;
    for (const auto& q : p) {
        top    = std::min(top, q.second);
        bottom = std::max(bottom, q.second);
    }
    int first = 0, end = 0;
    rows_of(c, top, bottom, &first, &end);
    std::vector<double> xs;
    scan_polygon_rows(p, 0.0, first, end, xs, [&](int64_t row, double x1, double x2) {
        span(c, x1, x2, static_cast<int>(row), alpha);
    });
}

// One segment of an outline, sampled one point per pixel of its length, the dash carried across segments
// in `walked`.
void stroke_segment(const Canvas& c, double ax, double ay, double bx, double by, double width, double dash,
                    double alpha, double* walked) {
    const double length = std::hypot(bx - ax, by - ay);
    if (length <= 0) {
        return;
    }
    // The stretch of the segment inside the bitmap widened by half the width plus 1.
    const double margin = width / 2 + 1;
    // t0 and t1 bound the visible part as fractions of the segment, narrowed by each axis in turn.
    // Without this, a line running far outside the bitmap would cost a step for each pixel of its
    // length.
    double       t0 = 0, t1 = 1;
    const double d[2]    = {bx - ax, by - ay};
    const double from[2] = {ax, ay};
    const double lo[2] = {-margin, -margin}, hi[2] = {c.width + margin, c.height + margin};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            // With no movement on this axis there is nothing to divide by: the segment is between
            // the two edges throughout or outside throughout. A segment left undrawn still adds
            // its length to `walked`, so the dashes after it keep their places.
            if (from[axis] < lo[axis] || from[axis] > hi[axis]) {
                *walked += length;
                return;
            }
            continue;
        }
        double a = (lo[axis] - from[axis]) / d[axis];
        double b = (hi[axis] - from[axis]) / d[axis];
        if (a > b) {
            std::swap(a, b);
        }
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (t0 > t1) {
        *walked += length;
        return;
    }
    const double rest  = (t1 - t0) * length;
    // At least 1, because `count` is a divisor below even when the visible part is a single point.
    const int    count = std::max(1, static_cast<int>(std::ceil(rest)));
    for (int k = 0; k <= count; ++k) {
        // Multiplied before divided, so that samples of a whole-pixel segment land on whole pixels.
        const double along = t0 * count + (t1 - t0) * k;
        // The distance is measured from the segment's real start, not from where clipping began.
        // With a dash of 4 the period is 8: distances from 0 up to 4 are drawn, from 4 up to 8
        // skipped.
        if (dash > 0 && std::fmod(*walked + length * along / count, 2 * dash) >= dash) {
            continue;
        }
        const double x = ax + d[0] * along / count;
        const double y = ay + d[1] * along / count;
        if (width > 1) {
            fill_rect(c, x - width / 2, y - width / 2, width, width, alpha);
        } else {
            plot(c, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), alpha);
        }
    }
    *walked += length;
}

// Closed shapes come back to their starting point, so the caller only joins neighbouring points. A
// shape that cannot be outlined, such as a polygon of two points, gives an empty path.
std::vector<std::pair<double, double>> outline_path(const MinimapShape& s) {
    std::vector<std::pair<double, double>> path;
    switch (s.kind) {
        case kShapeCircle:
        case kShapeRing: {
            if (s.r <= 0) {
                break;
            }
            // About one chord per pixel of circumference: radius 10 gives ceil(62.83) = 63. Small
            // circles still get 12 chords, and 4096 limits the work for large ones.
            const int n = std::clamp(static_cast<int>(std::ceil(2 * kPi * s.r)), 12, 4096);
            for (int k = 0; k <= n; ++k) {
                path.emplace_back(std::cos(2 * kPi * k / n) * s.r + s.x,
                                  std::sin(2 * kPi * k / n) * s.r + s.y);
            }
            break;
        }
        case kShapeRectangle:
            path = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x + s.w, s.y + s.h}, {s.x, s.y + s.h}, {s.x, s.y}};
            break;
        case kShapePolygon:
            if (s.points.size() >= 3) {
                path = s.points;
                path.push_back(s.points.front());
            }
            break;
        case kShapeLine:
            path = {{s.x, s.y}, {s.x2, s.y2}};
            break;
        default:
            break;
    }
    return path;
}

bool valid_slot(int player) {
    const int count = extended_players_enabled ? kExtendedSlots : kClassicSlotCount;
    return player >= 0 && player < count;
}

}  // namespace

void set_minimap_shapes(std::vector<MinimapShape> list) {
    shapes = std::move(list);
}

const std::vector<MinimapShape>& minimap_shapes() {
    return shapes;
}

namespace {

const KovelPaletteEntry* no_palette() {
    return nullptr;
}

}  // namespace

// Constant-initialised: a filler of another file's start-up is never overwritten by this.
constinit MinimapScreenCalls minimap_screen_calls = {.shown_palette = no_palette};

uint8_t minimap_shape_colour(int32_t colour) {
    if (colour >= 0) {
        return static_cast<uint8_t>(player_color_index(colour));
    }
    // A negative colour holds its RGB as -1 - rgb: -1 is black, and -256 becomes 255, pure blue.
    // This form cannot overflow even for the lowest int32_t.
    const uint32_t           rgb     = static_cast<uint32_t>(-1 - colour) & 0xFFFFFF;
    const int                r       = static_cast<int>(rgb >> 16) & 0xFF;
    const int                g       = static_cast<int>(rgb >> 8) & 0xFF;
    const int                b       = static_cast<int>(rgb) & 0xFF;
    int                      best    = 0;
    int                      dist    = -1;
    const KovelPaletteEntry* palette = minimap_screen_calls.shown_palette();
    for (int i = 0; palette != nullptr && i < 256; ++i) {
        const KovelPaletteEntry& p = palette[i];
        const int d = (p.red - r) * (p.red - r) + (p.green - g) * (p.green - g) + (p.blue - b) * (p.blue - b);
        // Squared distance is enough for comparing, and the strict test keeps the lowest index
        // among equals. With no palette the loop never runs and the result is index 0.
        if (dist < 0 || d < dist) {
            best = i;
            dist = d;
        }
    }
    return static_cast<uint8_t>(best);
}

void draw_minimap_shape(uint8_t* pixels, int width, int height, const MinimapShape& s, uint8_t colour) {
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const Canvas c{pixels, width, height, colour};
    // The fill goes first so that the outline lies over its edge. Rings and lines have no fill
    // branch and show only an outline.
    if (s.fill_alpha > 0) {
        if (s.kind == kShapeCircle) {
            fill_circle(c, s.x, s.y, s.r, s.fill_alpha);
        } else if (s.kind == kShapeRectangle) {
            fill_rect(c, s.x, s.y, s.w, s.h, s.fill_alpha);
        } else if (s.kind == kShapePolygon && s.points.size() >= 3) {
            fill_polygon(c, s.points, s.fill_alpha);
        }
    }
    if (s.outline_alpha > 0 && s.outline_width > 0) {
        const auto path   = outline_path(s);
        double     walked = 0;
        for (size_t k = 0; k + 1 < path.size(); ++k) {
            stroke_segment(c, path[k].first, path[k].second, path[k + 1].first, path[k + 1].second,
                           s.outline_width, s.dash, s.outline_alpha, &walked);
        }
    }
}

void minimap_draw_shapes(uint8_t* pixels, int width, int height, int map_pixels_per_pixel) {
    if (pixels == nullptr || width <= 0 || height <= 0 || map_pixels_per_pixel <= 0) {
        return;
    }
    const double scale = map_pixels_per_pixel;
    // Taken by copy, because the stored list stays in map pixels for the next draw. Outline width
    // and dash are not divided: at a scale of 4 a radius of 40 becomes 10, while a width of 2
    // stays 2 bitmap pixels.
    for (MinimapShape s : shapes) {
        s.x /= scale;
        s.y /= scale;
        s.w /= scale;
        s.h /= scale;
        s.r /= scale;
        s.x2 /= scale;
        s.y2 /= scale;
        for (auto& p : s.points) {
            p.first /= scale;
            p.second /= scale;
        }
        draw_minimap_shape(pixels, width, height, s, minimap_shape_colour(s.colour));
    }
}

bool register_minimap_colour_hook(const char* name, MinimapColourHook hook) {
    if (hooks.size() >= kMaxHooks || hook == nullptr) {
        return false;
    }
    hooks.push_back({name != nullptr ? name : "", hook});
    return true;
}

void clear_minimap_colour_hooks() {
    hooks.clear();
}

int minimap_dot_colour(int player, int unit_type, int colour) {
    // Each hook receives the colour the previous one returned, so registration order matters and
    // the last hook decides.
    for (const Hook& hook : hooks) {
        colour = hook.function(player, unit_type, colour);
    }
    return colour;
}

int hud_dot_colour(int player, int unit_type, int colour) {
    (void)unit_type;
    if (replay_playing || !valid_slot(local_player_slot) || !valid_slot(player)) {
        return colour;
    }
    // Enemy is what remains once the other relations are ruled out. Neutral is tested first, so
    // slot 11 takes the neutral colour even if it is the local slot or an ally. A negative setting
    // keeps the incoming colour.
    int chosen = minimap_dots.enemy;
    if (player == kNeutralPlayer) {
        chosen = minimap_dots.neutral;
    } else if (player == local_player_slot) {
        chosen = minimap_dots.own;
    } else if (players_allied(local_player_slot, player)) {
        chosen = minimap_dots.allied;
    }
    return chosen >= 0 ? chosen : colour;
}

void read_minimap_dots(const PortJson& minimap_section) {
    // Reset first, so a key that is absent or refused ends at its default instead of keeping the
    // value of an earlier read.
    minimap_dots         = {};
    const PortJson& dots = json_member(minimap_section, "dots");
    const struct {
        const char* key;
        int*        field;
    } keys[] = {{"own", &minimap_dots.own},
                {"allied", &minimap_dots.allied},
                {"enemy", &minimap_dots.enemy},
                {"neutral", &minimap_dots.neutral}};
    for (const auto& k : keys) {
        const PortJson& value = json_member(dots, k.key);
        if (value.kind == kJsonAbsent) {
            continue;
        }
        if (value.kind == kJsonNumber && value.number >= 0 && value.number <= 255 &&
            value.number == std::floor(value.number)) {
            *k.field = static_cast<int>(value.number);
        } else {
            log_printf(kModsLog, "minimap: dots' %s is a palette number, 0 to 255", k.key);
        }
    }
}

void register_builtin_minimap_hooks() {
    // The name guards against a second entry when this is called again. After
    // clear_minimap_colour_hooks, a call puts the hook back at the end of the list.
    for (const Hook& hook : hooks) {
        if (hook.name == "hud.json") {
            return;
        }
    }
    register_minimap_colour_hook("hud.json", &hud_dot_colour);
}

void set_minimap_geometry(int width, int height, int map_pixels_per_pixel) {
    geometry[0] = width;
    geometry[1] = height;
    geometry[2] = map_pixels_per_pixel;
}

bool minimap_geometry(int* width, int* height, int* map_pixels_per_pixel) {
    *width                = geometry[0];
    *height               = geometry[1];
    *map_pixels_per_pixel = geometry[2];
    // False until set_minimap_geometry has stored three positive values; the outputs are written
    // either way.
    return geometry[0] > 0 && geometry[1] > 0 && geometry[2] > 0;
}

namespace {

// The HUD design's hook joins the list before the program's entry runs, so that every dot drawn passes it.
[[maybe_unused]] const bool hud_hook_registered = (register_builtin_minimap_hooks(), true);

}  // namespace
