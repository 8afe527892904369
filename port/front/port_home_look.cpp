/*
 * Makes the home screen's emblem from polygons and paints the screen's bar, tabs, cards and notes.
 * The polygons become a signed distance, the distance a brightness per pixel, and
 * emblem_pictures_make stores the results as white pictures in two slots that paint_home_emblem
 * tints with theme colours. That call has to come before the emblem is painted. Moving parts keep
 * no state between frames: they derive their place and opacity from home_look_seconds, so
 * replacing the clock controls them all. The painters read their animation amounts from the
 * paint's value and, in two cases, from its style radius.
 */
#include "port/front/port_home_look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/clock.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// --- the emblem's shape ---
// An arch over a cut gem, a crescent under the gem and a keel at the foot. Made in code so that the shape
// is one readable recipe: the counts are what the pictures were designed around.
std::vector<std::vector<EmblemPoint>> build_polygons() {
    // Coordinates have y pointing up and the origin at the emblem's centre. Each polygon is an
    // open list of points whose last point joins the first, so a shape made of two edges must run
    // out along one and back along the other.
    std::vector<std::vector<EmblemPoint>> shape(4);
    // The keel: 7 points.
    shape[0] = {{0.0f, -0.26f},   {0.13f, -0.30f},  {0.15f, -0.40f}, {0.05f, -0.53f},
                {-0.05f, -0.53f}, {-0.15f, -0.40f}, {-0.13f, -0.30f}};
    // The crescent: 20 points along its upper edge, 19 along its lower one, meeting near the tips.
    for (int32_t i = 0; i < 20; ++i) {
        const float x = -0.95f + 1.9f * static_cast<float>(i) / 19.0f;
        const float r = x / 0.95f;
        shape[1].push_back({x, -0.06f + 0.10f * r * r});
    }
    for (int32_t j = 0; j < 19; ++j) {
        // Runs from right to left, half a step in from the tips: the first x is 0.90 where the
        // upper edge ended at 0.95. No point repeats an end of the upper edge, and the ring does
        // not cross itself.
        const float x = 0.95f - 1.9f * (static_cast<float>(j) + 0.5f) / 19.0f;
        const float r = x / 0.95f;
        shape[1].push_back({x, -0.22f + 0.25f * r * r});
    }
    // The gem: 5 points.
    shape[2] = {{0.0f, 0.26f}, {0.16f, 0.14f}, {0.11f, -0.02f}, {-0.11f, -0.02f}, {-0.16f, 0.14f}};
    // The arch: an outer half-ellipse of 50 points and an inner one of 49 back.
    constexpr float from = 12.0f * kPi / 180.0f, to = 168.0f * kPi / 180.0f;
    // The angles stop at 12 and 168 degrees, so the arch has cut feet above the crescent. At the
    // top the outer edge reaches 0.50 and the inner one 0.30, which leaves a gap over the gem's
    // tip at 0.26.
    for (int32_t i = 0; i < 50; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / 49.0f;
        shape[3].push_back({0.98f * std::cos(a), -0.02f + 0.52f * std::sin(a)});
    }
    for (int32_t i = 0; i < 49; ++i) {
        const float a = to - (to - from) * static_cast<float>(i) / 48.0f;
        shape[3].push_back({0.76f * std::cos(a), -0.02f + 0.32f * std::sin(a)});
    }
    return shape;
}

// Projects the point on the segment and clamps the projection to its ends. Here len is the squared
// length; a segment of no length takes t = 0 and gives the distance to a instead of dividing by
// zero.
float segment_distance(float px, float py, const EmblemPoint& a, const EmblemPoint& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = dx * dx + dy * dy;
    float       t   = len > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len : 0;
    t               = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Set once both slots are filled; emblem_pictures_made clears it again when the sharp slot no
// longer has the expected size.
bool pictures_made = false;

double system_seconds() {
    return static_cast<double>(plat::perf_counter()) / static_cast<double>(plat::perf_frequency());
}
// Never null: set_home_look_clock puts system_seconds back when it is given null, so
// home_look_seconds calls it without a check.
double (*look_clock)() = &system_seconds;

// Multiplies the alpha instead of replacing it, so a theme colour that is already translucent
// stays so in proportion.
PortColour faded(PortColour c, float alpha) {
    c.a *= alpha;
    return c;
}
// Brings a design length to the scale of the painters' x, y, w and h. The result can fall below
// one pixel, which is why line widths are wrapped in std::max(1.0f, ...).
float s(float design) {
    return ui_scaled(ui_scale(design));
}

}  // namespace

const std::vector<std::vector<EmblemPoint>>& emblem_polygons() {
    static const std::vector<std::vector<EmblemPoint>> shape = build_polygons();
    return shape;
}

// Returns the distance to the nearest edge, negative inside the shape. The point (0, 0.1) lies in
// the gem, 0.12 above its lower edge, and gives -0.12.
float emblem_distance(float x, float y) {
    float best   = 1e9f;
    bool  inside = false;
    for (const std::vector<EmblemPoint>& polygon : emblem_polygons()) {
        const size_t n = polygon.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const EmblemPoint& a = polygon[i];
            const EmblemPoint& b = polygon[j];
            best                 = std::min(best, segment_distance(x, y, a, b));
            // Even-odd test: each edge crossed by a ray towards larger x flips the state. The
            // first half is false for horizontal edges, so the division never meets a zero height.
            // The flag runs on across the polygons, which works because they do not overlap; where
            // two did, the overlap would count as outside.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
    }
    return inside ? -best : best;
}

// Here k is the number of pixels per emblem unit, so coverage goes from 0 to 1 across one pixel
// centred on the edge. The second factor keeps a rim about 0.06 wide at full strength and drops
// deeper parts to 0.28: d = -0.12 gives 0.28, d = -0.03 gives 1 at either grid's scale.
float emblem_value(float x, float y, float k) {
    const float d        = emblem_distance(x, y);
    const float coverage = std::clamp(0.5f - d * k, 0.0f, 1.0f);
    return coverage * std::max(std::clamp((d + 0.06f) * 160.0f, 0.0f, 1.0f), 0.28f);
}

// Gaussian blur in two passes, rows and then columns, which costs two short sums per pixel instead
// of one square one. The grid is row by row and must hold width * height values; sigma must be
// above 0, since it is a divisor. A sigma of 2 reaches 6 pixels each way, 13 weights.
std::vector<float> emblem_blur(const std::vector<float>& grid, int32_t width, int32_t height, float sigma) {
    const int32_t      reach = static_cast<int32_t>(std::ceil(3 * sigma));
    std::vector<float> weights(static_cast<size_t>(2 * reach + 1));
    float              total = 0;
    for (int32_t i = -reach; i <= reach; ++i) {
        weights[static_cast<size_t>(i + reach)] = std::exp(-static_cast<float>(i * i) / (2 * sigma * sigma));
        total += weights[static_cast<size_t>(i + reach)];
    }
    // The weights are brought to a sum of 1 so that an even area keeps its level.
    for (float& w : weights) {
        w /= total;
    }
    std::vector<float> across(grid.size(), 0.0f), out(grid.size(), 0.0f);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            float sum = 0;
            for (int32_t i = -reach; i <= reach; ++i) {
                // Neighbours beyond the grid count as 0 and the weights are not rescaled, so the
                // glow fades towards the picture's border.
                if (x + i >= 0 && x + i < width) {
                    sum += weights[static_cast<size_t>(i + reach)] *
                           grid[static_cast<size_t>(y * width + x + i)];
                }
            }
            across[static_cast<size_t>(y * width + x)] = sum;
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            float sum = 0;
            for (int32_t i = -reach; i <= reach; ++i) {
                if (y + i >= 0 && y + i < height) {
                    sum += weights[static_cast<size_t>(i + reach)] *
                           across[static_cast<size_t>((y + i) * width + x)];
                }
            }
            out[static_cast<size_t>(y * width + x)] = sum;
        }
    }
    return out;
}

std::vector<float> emblem_glow_grid() {
    std::vector<float> grid(static_cast<size_t>(kEmblemGlowWidth * kEmblemGlowHeight));
    for (int32_t y = 0; y < kEmblemGlowHeight; ++y) {
        for (int32_t x = 0; x < kEmblemGlowWidth; ++x) {
            // Samples pixel centres at 48 pixels per unit. Row 0 is the top, so y falls as the row
            // grows. The offsets are half of the 3.01 by 2.08 area that paint_home_emblem draws,
            // which keeps the emblem in the middle.
            grid[static_cast<size_t>(y * kEmblemGlowWidth + x)] =
                emblem_value(-1.505f + (static_cast<float>(x) + 0.5f) / 48.0f,
                             1.04f - (static_cast<float>(y) + 0.5f) / 48.0f, 48.0f);
        }
    }
    return grid;
}

// True only for the call that made the pictures; later calls return at once while the flag stands.
bool emblem_pictures_make() {
    if (pictures_made) {
        return false;
    }
    auto alpha = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    // Filled with 255 so that the colour stays white; the loop writes just the fourth byte, the
    // alpha, and the painter's tint supplies the colour.
    std::vector<uint8_t> sharp(static_cast<size_t>(kEmblemSharpWidth * kEmblemSharpHeight * 4), 255);
    for (int32_t y = 0; y < kEmblemSharpHeight; ++y) {
        for (int32_t x = 0; x < kEmblemSharpWidth; ++x) {
            const float v = emblem_value(-1.005f + (static_cast<float>(x) + 0.5f) / 160.0f,
                                         0.54f - (static_cast<float>(y) + 0.5f) / 160.0f, 160.0f);
            sharp[static_cast<size_t>((y * kEmblemSharpWidth + x) * 4 + 3)] = alpha(v);
        }
    }
    picture_slot_set(kEmblemSharpSlot, sharp.data(), kEmblemSharpWidth, kEmblemSharpHeight);

    const std::vector<float> g    = emblem_glow_grid();
    const std::vector<float> soft = emblem_blur(g, kEmblemGlowWidth, kEmblemGlowHeight, kEmblemSoftSigma);
    std::vector<float>       lifted(g.size());
    for (size_t i = 0; i < g.size(); ++i) {
        // A screen blend of the emblem with its soft blur, which cannot pass 1: 0.28 with a blur
        // of 0.5 gives 0.64. The wide glow is blurred from this brighter grid.
        lifted[i] = g[i] + (1 - g[i]) * soft[i];
    }
    const std::vector<float> wide =
        emblem_blur(lifted, kEmblemGlowWidth, kEmblemGlowHeight, kEmblemWideSigma);
    const size_t         half = g.size();
    // One picture of double height: the soft glow fills the upper half and the wide one the lower.
    // paint_home_emblem picks a half by its rows, so both places must agree on this order.
    std::vector<uint8_t> glow(half * 2 * 4, 255);
    for (size_t i = 0; i < half; ++i) {
        glow[i * 4 + 3]          = alpha(soft[i]);
        glow[(half + i) * 4 + 3] = alpha(wide[i]);
    }
    picture_slot_set(kEmblemGlowSlot, glow.data(), kEmblemGlowWidth, kEmblemGlowHeight * 2);
    pictures_made = true;
    return true;
}

// More than a getter: a size mismatch clears the flag. Ask this before emblem_pictures_make, which
// would otherwise trust the old flag and leave an emptied slot empty.
bool emblem_pictures_made() {
    int32_t w = 0, h = 0;
    picture_slot_size(kEmblemSharpSlot, &w, &h);
    // The atlas may have been emptied since (a test's reset): then they are made again.
    if (w != kEmblemSharpWidth || h != kEmblemSharpHeight) {
        pictures_made = false;
    }
    return pictures_made;
}

void set_home_look_clock(double (*clock)()) {
    look_clock = clock != nullptr ? clock : &system_seconds;
}
double home_look_seconds() {
    return look_clock();
}

HomeStreak home_top_streak(double seconds) {
    // An 8-second cycle; times below 0 count as 0. The fades take an eighth of it, one second at
    // each end: at 0.5 s the phase is 0.0625 and the opacity 0.5.
    const float phase = static_cast<float>(std::fmod(std::max(seconds, 0.0), 8.0) / 8.0);
    HomeStreak  streak;
    streak.travel  = phase;
    streak.opacity = std::min({1.0f, phase / 0.125f, (1 - phase) / 0.125f});
    return streak;
}

HomeStreak home_bottom_streak(double seconds) {
    // The 6-second shift starts the clock at phase 0.75, fully lit, so this streak is out of step
    // with the top one. It fades out until 2 s, stays hidden until 4 s and is full again from
    // about 6.5 s. The pieces meet at the same opacity, so it does not jump.
    const float phase = static_cast<float>(std::fmod(std::max(seconds, 0.0) + 6.0, 8.0) / 8.0);
    HomeStreak  streak;
    streak.travel = phase;
    if (phase < 0.25f) {
        streak.opacity = 0;
    } else if (phase < 0.56f) {
        streak.opacity = (phase - 0.25f) / 0.31f;
    } else if (phase < 0.75f) {
        streak.opacity = 1;
    } else {
        streak.opacity = (1 - phase) / 0.25f;
    }
    return streak;
}

// --- the painters ---

void paint_home_bar(float x, float y, float w, float h, const PortUiPaint&) {
    const PortThemePalette& p = theme_palette();
    // The frost goes first because the translucent layers are laid over it.
    draw_frost_rect(x, y, w, h, 0, s(7));
    draw_fill_rect(x, y, w, h, p.homeBarFace, 0);
    const float top = std::min(h, s(63));
    draw_gradient_rect(x, y, w, top, faded(p.glow, 0.16f), faded(p.glow, 0), false, 0);
    draw_line(x, y + s(64), x + w, y + s(64), p.homeBarLine, std::max(1.0f, s(1)));
    // The shade under the line has height h - s(65), so a bar no taller than that skips it.
    if (h > s(65)) {
        draw_gradient_rect(x, y + s(65), w, h - s(65), faded(p.homeBarFace, 0.9f), faded(p.homeBarFace, 0),
                           false, 0);
    }
    const double     now = home_look_seconds();
    const HomeStreak up  = home_top_streak(now);
    const HomeStreak low = home_bottom_streak(now);
    const float      tw = s(386), bw = s(396);
    if (up.opacity > 0) {
        // Travel 0 puts the streak wholly left of the bar and travel 1 wholly right of it. With w
        // = 1000 and a scale of 1 its left edge runs from -386 to 1000. The bottom streak below
        // does the same from right to left.
        const float at = x - tw + (w + tw) * up.travel;
        draw_gradient_band(at, y, tw, std::max(1.0f, s(2)), faded(p.homeStreak, up.opacity),
                           faded(p.homeStreak, 0));
    }
    if (low.opacity > 0) {
        const float at = x + w - (w + bw) * low.travel;
        draw_gradient_band(at, y + h - std::max(1.0f, s(2)), bw, std::max(1.0f, s(2)),
                           faded(p.homeStreak, low.opacity), faded(p.homeStreak, 0));
    }
}

void paint_home_emblem(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p          = theme_palette();
    const float             brightness = paint.value;
    // The style's radius carries the hover amount here, not a corner.
    const float             hover      = paint.style.radius;
    // Pixels per emblem unit, chosen so that the sharp picture, 2.01 units wide, comes out 54
    // design units wide. The glow uses the same unit, so its larger area lines up around it.
    const float             u          = s(54.0f / 2.01f);
    const float             cx = x + w / 2, cy = y + h / 2;
    const float             gw = u * 3.01f, gh = u * 2.08f;
    const float             half = static_cast<float>(kEmblemGlowHeight);
    const float             gwid = static_cast<float>(kEmblemGlowWidth);
    // Painted from back to front: the wide glow, which appears only with hover, then the soft
    // glow, then the sharp emblem.
    draw_picture_slot_part(cx - gw / 2, cy - gh / 2, gw, gh, kEmblemGlowSlot, 0, half, gwid, 2 * half,
                           faded(p.glow, brightness * hover), false);
    draw_picture_slot_part(cx - gw / 2, cy - gh / 2, gw, gh, kEmblemGlowSlot, 0, 0, gwid, half,
                           faded(p.glow, brightness), false);
    const float ew = u * 2.01f, eh = u * 1.08f;
    draw_picture_slot(cx - ew / 2, cy - eh / 2, ew, eh, kEmblemSharpSlot, faded(p.homeLabel, brightness), 0,
                      false);
}

void paint_home_divider(float x, float y, float w, float h, const PortUiPaint&) {
    const PortThemePalette& p = theme_palette();
    // Moved left by half the line's width so that the line is centred. The two gradients meet at
    // full colour at half height.
    const float             m = x + w / 2 - std::max(1.0f, s(1)) / 2;
    draw_gradient_rect(m, y, std::max(1.0f, s(1)), h / 2, faded(p.homeBarLine, 0), p.homeBarLine, false, 0);
    draw_gradient_rect(m, y + h / 2, std::max(1.0f, s(1)), h / 2, p.homeBarLine, faded(p.homeBarLine, 0),
                       false, 0);
}

void paint_home_tab(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p      = theme_palette();
    const float             hover  = paint.value;
    const float             active = paint.style.radius;
    // The larger of the two amounts, not their sum, so hovering over the active tab does not
    // brighten it further.
    const float             lit    = std::max(hover, active);
    if (lit > 0) {
        draw_rect_alt(x + s(4), y + s(10), w - s(8), h - s(20), faded(p.glow, 0.28f * lit), s(10));
        draw_frame_rect(x + s(6), y + s(12), w - s(12), h - s(24), faded(p.homeLabel, 0.35f * lit), s(6),
                        std::max(1.0f, s(1)));
    }
    if (active > 0) {
        // The cone of light over the tab: bands whose widths follow an ellipse, breathing slowly.
        const double now     = home_look_seconds();
        const float  breathe = 0.8f + 0.2f * std::cos(static_cast<float>(now) * 2 * kPi / 2.4f);
        const float  band    = h / 16;
        for (int32_t i = 0; i < 16; ++i) {
            const float t    = (static_cast<float>(i) + 0.5f) / 16;
            // With t going from 0.03 to 0.97 down the tab, the band's half width grows from about
            // a quarter of w / 2 to nearly all of it, while its alpha rises with t. The light is
            // narrow and faint at the top, wide and stronger at the foot.
            const float half = w / 2 * std::sqrt(std::max(0.0f, 1 - (1 - t) * (1 - t)));
            draw_rect_alt(x + w / 2 - half, y + band * static_cast<float>(i), 2 * half, band,
                          faded(p.glow, 0.05f * active * breathe * t), 0);
        }
        draw_line(x + s(10), y + h - s(2), x + w - s(10), y + h - s(2), faded(p.homeLabel, active),
                  std::max(1.0f, s(2)));
        // The remainder is taken in double before the cut to float, so the movement stays smooth
        // at large clock values.
        const float run = static_cast<float>(std::fmod(now, 2.4) / 2.4);
        const float hl  = (w - s(20)) * 0.25f;
        // The highlight is a quarter of the underline and stays within it. For w = 100 at a scale
        // of 1 the underline is 80 and the highlight 20, so it moves 60 and starts over.
        draw_gradient_band(x + s(10) + (w - s(20) - hl) * run, y + h - s(3), hl, std::max(1.0f, s(3)),
                           faded(p.homeLit, active), faded(p.homeLit, 0));
    }
}

void paint_home_card_tab(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    draw_frost_rect(x, y, w, h, s(8), s(7));
    draw_gradient_rect(x, y, w, h, p.homeBarFace, faded(p.cardFace, 0.7f), false, s(8));
    // The paint's value lifts the frame's alpha from 0.6 to 1 and the top line's from 0.4 to 1, so
    // the card keeps an outline at rest.
    draw_frame_rect(x, y, w, h, faded(p.homeBarLine, 0.6f + 0.4f * paint.value), s(8), std::max(1.0f, s(1)));
    draw_line(x + s(8), y, x + w - s(8), y, faded(p.homeLabel, 0.4f + 0.6f * paint.value),
              std::max(1.0f, s(1)));
    draw_line(x + s(8), y + h, x + w - s(8), y + h, faded(p.homeBarLine, 0.8f), std::max(1.0f, s(1)));
}

void paint_home_avatar(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    draw_fill_rect(x, y, w, h, p.cardFace, s(6));
    draw_frame_rect(x, y, w, h, p.cardBorder, s(6), std::max(1.0f, s(2)));
    draw_frame_rect(x + s(8), y + s(8), w - s(16), h - s(16), p.cardInnerRing, s(4), std::max(1.0f, s(1)));
    draw_frame_rect(x + s(14), y + s(14), w - s(28), h - s(28), faded(p.homeBarLine, 0.6f), s(3),
                    std::max(1.0f, s(1)));
    if (paint.value > 0) {
        // This glow frame lies s(4) outside the given box, so the avatar needs that much room
        // around it.
        draw_frame_rect(x - s(4), y - s(4), w + s(8), h + s(8), faded(p.glow, paint.value), s(8), s(4));
        draw_frame_rect(x + s(4), y + s(4), w - s(8), h - s(8), faded(p.homeLabel, 0.6f * paint.value), s(5),
                        std::max(1.0f, s(2)));
    }
}

void paint_home_task(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p      = theme_palette();
    const float             amount = paint.value;
    draw_frost_rect(x, y, w, h, s(8), s(7));
    // Flags of 0 select the plain panel, without bars and without any response to the amount;
    // other values get the button look below.
    if (paint.flags == 0) {
        draw_fill_rect(x, y, w, h, faded(p.homeBarFace, 0.78f), s(8));
        draw_frame_rect(x, y, w, h, p.homeBarLine, s(8), std::max(1.0f, s(1)));
        return;
    }
    // The face and border switch at the halfway point, while the bars blend steadily: an amount of
    // 0.5 still has the plain face, with bars midway between their two colours.
    const bool lit = amount > 0.5f;
    draw_gradient_rect(x, y, w, h, lit ? p.buttonSecondaryHovered.faceTop : p.buttonSecondary.faceTop,
                       lit ? p.buttonSecondaryHovered.faceBottom : p.buttonSecondary.faceBottom, false, s(8));
    draw_frame_rect(x, y, w, h, lit ? p.buttonSecondaryHovered.border : p.buttonSecondary.border, s(8),
                    std::max(1.0f, s(1)));
    const PortColour bars = {p.homeLabel.r + (p.homeLit.r - p.homeLabel.r) * amount,
                             p.homeLabel.g + (p.homeLit.g - p.homeLabel.g) * amount,
                             p.homeLabel.b + (p.homeLit.b - p.homeLabel.b) * amount, 1};
    const float      cx = x + w / 2, cy = y + h / 2;
    for (const float dy : {-9.0f, 0.0f, 9.0f}) {
        draw_fill_rect(cx - s(13), cy + s(dy) - s(1.5f), s(26), s(3), bars, 0);
    }
}

void paint_home_note(float x, float y, float w, float h, const PortUiPaint&) {
    const PortThemePalette& p = theme_palette();
    // The shadow is drawn before the note and reaches further below it than above: s(4) over the
    // top edge and about s(10) under the bottom one.
    draw_rect_alt(x - s(6), y - s(4), w + s(12), h + s(14), faded(p.cardShade, 1), s(12));
    draw_gradient_rect(x, y, w, h, faded(p.cardFace, 1), faded(p.homeBarFace, 1), false, s(8));
    draw_frame_rect(x, y, w, h, p.panelEdge, s(8), std::max(1.0f, s(1)));
    draw_line(x + s(8), y, x + w - s(8), y, faded(p.homeLabel, 0.5f), std::max(1.0f, s(1)));
    // The sweeping highlight shows in a 5-second cycle, fading in over its first second and out over its
    // last; while it shows it runs along both edges every 2.5 s.
    const double now     = home_look_seconds();
    const float  cycle   = static_cast<float>(std::fmod(now, 5.0));
    // Rises over the first second and falls over the last: 0.5 s and 4.5 s into the cycle both
    // give 0.5.
    const float  visible = std::min({1.0f, cycle, 5.0f - cycle});
    if (visible > 0) {
        const float run = static_cast<float>(std::fmod(now, 2.5) / 2.5);
        const float hw  = 0.3f * w;
        const float at  = x - hw + (w + hw) * run;
        // The highlight is cut to the note's width, so it slides in and out at the sides without
        // sticking out.
        const float l = std::max(at, x), r = std::min(at + hw, x + w);
        if (r > l) {
            draw_gradient_band(l, y, r - l, std::max(1.0f, s(1)), faded(p.homeLit, 0.7f * visible),
                               faded(p.homeLit, 0));
            // The lower edge mirrors the upper one and so runs the other way. With x = 0, w = 100
            // and run = 0.2 the upper piece covers 0 to 26 and the lower one 74 to 100.
            draw_gradient_band(x + w - (r - x), y + h - std::max(1.0f, s(1)), r - l, std::max(1.0f, s(1)),
                               faded(p.homeLit, 0.5f * visible), faded(p.homeLit, 0));
        }
    }
}
