/*
 * Turns text, rectangles and lines given in design units into draw-list calls in pixels, and
 * builds the popup's graph out of them. The view box supplies the origin, scale and alpha, which
 * the drawing helpers apply themselves, so callers pass unscaled sizes and unfaded colours. The
 * graph thins the stored samples to suit the width, adds a live point from the snapshot, picks a
 * round scale top and then draws a line per listed player. Stored and live figures go through the
 * same metric selector, which keeps the end of a line consistent with the rest of it.
 */
#include "port/hud/port_hud_stats_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_stats.h"
#include "port/hud/port_hud_stats_popup.h"

namespace {

// Signed 64-bit, but format_game_time multiplies it with an unsigned count, so that product is
// unsigned.
constexpr int64_t kMsPerFrame = 42;

// Indexed by metric, so the order has to follow stats_entry_metric: supply, income, army value,
// value lost. The strings are the keys given to translate.
const char* const kGraphTitles[4] = {"Supply over the game", "Income a minute over the game",
                                     "Army value over the game", "Value lost over the game"};

// Copies the snapshot row into a sample entry, so that stats_entry_metric stays the one place that
// maps a metric number to a figure.
int32_t live_metric(const PortHudPlayerRow& p, int metric) {
    StatsSampleEntry e;
    e.slot      = p.slot;
    e.supply    = p.supply_used;
    e.income    = p.mineralsPerMinute + p.gasPerMinute;
    e.armyValue = p.armyValue;
    e.valueLost = p.valueLost;
    return stats_entry_metric(e, metric);
}

// One point of the graph: a frame and, per player slot, the figure (or none).
struct GraphPoint {
    // A slot may be absent from a point, so readers look the slot up and must not rely on its
    // position in the vector.
    uint32_t                                 frame = 0;
    std::vector<std::pair<int32_t, int32_t>> values;  // slot, figure
};

}  // namespace

PortColour with_alpha(const PortColour& c, float factor) {
    return PortColour{c.r, c.g, c.b, c.a * factor};
}

// Measures at the unscaled size, so layout code gets the same result at any view scale.
double stats_text_width(int32_t font, double size, double spacing, const std::string& text) {
    if (text.empty() || size <= 0) {
        return 0;
    }
    return text_width(font, static_cast<float>(size), static_cast<float>(spacing), text.data(),
                      static_cast<int32_t>(text.size()));
}

// Measures and places the text in pixels, then converts the width back to design units so a caller
// can put something right after it.
double draw_stats_text(const StatsViewBox& view, int32_t font, double size, double spacing,
                       const PortColour& colour, const std::string& text, double x, double y, int alignment,
                       bool shadow) {
    if (text.empty() || size <= 0) {
        return 0;
    }
    const float s       = static_cast<float>(view.scale);
    const float px_size = static_cast<float>(size) * s;
    const float px_gap  = static_cast<float>(spacing) * s;
    const auto  length  = static_cast<int32_t>(text.size());
    const float width   = text_width(font, px_size, px_gap, text.data(), length);
    float       left    = static_cast<float>(view.x0 + x * view.scale);
    if (alignment == 1) {
        left -= width / 2;
    } else if (alignment == 2) {
        left -= width;
    }
    float ascent = 0, descent = 0, gap = 0;
    font_vmetrics(font, px_size, &ascent, &descent, &gap);
    // Puts the middle of the ascent-to-descent box on y, with descent counted as negative: an
    // ascent of 12 and a descent of -4 put the baseline 4 pixels below y, leaving 8 pixels on
    // either side.
    const float baseline = static_cast<float>(view.y0 + y * view.scale) + (ascent + descent) / 2;
    // The copies go down before the text so that it lands on top, and they take the text's own
    // alpha so that faded text gets an equally faded shadow.
    if (shadow) {
        const PortColour black{0, 0, 0, colour.a * view.alpha};
        draw_text(left, baseline + s, font, px_size, px_gap, with_alpha(black, 0.8f), text.data(), length,
                  -1);
        draw_text(left + 0.6f * s, baseline + 0.6f * s, font, px_size, px_gap, with_alpha(black, 0.5f),
                  text.data(), length, -1);
    }
    draw_text(left, baseline, font, px_size, px_gap, with_alpha(colour, view.alpha), text.data(), length, -1);
    // A scale of zero would divide by zero here, so it yields 0.
    return view.scale > 0 ? width / view.scale : 0;
}

// The radius scales with the box, and the view's alpha is multiplied in here; a caller that has
// already applied it would fade the colour twice.
void fill_view_rect(const StatsViewBox& view, double x, double y, double w, double h,
                    const PortColour& colour, double radius) {
    if (w <= 0 || h <= 0) {
        return;
    }
    draw_fill_rect(static_cast<float>(view.x0 + x * view.scale), static_cast<float>(view.y0 + y * view.scale),
                   static_cast<float>(w * view.scale), static_cast<float>(h * view.scale),
                   with_alpha(colour, view.alpha), static_cast<float>(radius * view.scale));
}

void view_line(const StatsViewBox& view, double x0, double y0, double x1, double y1, const PortColour& colour,
               double thickness) {
    draw_line(static_cast<float>(view.x0 + x0 * view.scale), static_cast<float>(view.y0 + y0 * view.scale),
              static_cast<float>(view.x0 + x1 * view.scale), static_cast<float>(view.y0 + y1 * view.scale),
              with_alpha(colour, view.alpha), static_cast<float>(thickness * view.scale));
}

// Tries cuts from the longest prefix downwards and returns the first that fits, measuring the
// ellipsis together with the prefix. A negative width gives an empty string.
std::string fit_text_to_width(int32_t font, double size, double spacing, const std::string& text,
                              double max_width) {
    if (stats_text_width(font, size, spacing, text) <= max_width) {
        return text;
    }
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // Cut points only at the start of a character: a continuation byte (10xxxxxx) stays with its lead.
    for (size_t cut = text.size(); cut > 0; --cut) {
        // The byte tested is the first one dropped. In "Müller" the ü takes bytes 1 and 2, so a
        // cut at 2 would split it and is passed over, while 3 and 1 are allowed.
        if (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            continue;
        }
        if (cut == text.size()) {
            continue;
        }
        const std::string candidate = text.substr(0, cut) + kEllipsis;
        if (stats_text_width(font, size, spacing, candidate) <= max_width) {
            return candidate;
        }
    }
    // The loop ends at a cut of 1, so the bare ellipsis is tried here.
    return stats_text_width(font, size, spacing, kEllipsis) <= max_width ? kEllipsis : std::string();
}

// 1500 frames are 63000 ms and give "1:03"; 100000 frames are 4200 s and give "1:10:00". Part
// seconds are dropped.
std::string format_game_time(int64_t frames) {
    const uint64_t ms = frames > 0 ? static_cast<uint64_t>(frames) * kMsPerFrame : 0;
    const uint64_t s  = ms / 1000;
    char           text[48];
    if (s < 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(ms / 60000),
                      static_cast<unsigned long long>(s % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(ms / 3600000),
                      static_cast<unsigned long long>((ms / 60000) % 60),
                      static_cast<unsigned long long>(s % 60));
    }
    return text;
}

std::string format_stats_number(double value) {
    const double  rounded = std::floor(value + 0.5);
    // The clamp comes before the cast because converting a double outside the int64 range is
    // undefined. Infinity and NaN become 0.
    const int64_t n = std::isfinite(rounded) ? static_cast<int64_t>(std::clamp(rounded, -9.2e18, 9.2e18)) : 0;
    const uint64_t    magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const std::string digits    = std::to_string(magnitude);
    const std::string separator = translate_in_context("thousands", ",");
    std::string       out       = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: 1234567 gets
        // one before index 1 and one before index 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

std::string stats_graph_title(int metric) {
    return utf8_upper(translate(kGraphTitles[metric >= 0 && metric < 4 ? metric : 0]));
}

// Rounds the largest value up to 1, 2, 5 or 10 times a power of ten, then picks a tick count that
// divides it evenly. 340 gives p = 100 and r = 3.4, so a top of 500 with 4 ticks of 125; 9 gives a
// top of 10 with 5 ticks of 2. Zero gives a top of 1, so the caller never divides by zero.
double stats_graph_top(double m, int* ticks) {
    double top = 1;
    if (m > 0) {
        const double p = std::pow(10.0, std::floor(std::log10(m)));
        const double r = m / p;
        top            = p * (r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 10);
    }
    const auto whole = static_cast<int64_t>(top);
    if (top >= 4 && whole % 4 == 0) {
        *ticks = 4;
    } else if (whole % 5 == 0) {
        *ticks = 5;
    } else if (whole == 2) {
        *ticks = 2;
    } else {
        *ticks = 1;
    }
    return top;
}

void draw_stats_graph(const StatsViewBox& view, const StatsColours& colours, const StatsPopupLayout& layout,
                      const PortHudSnapshot& snapshot, int metric) {
    const double W = view.width;
    const double T = layout.graphTop;
    const double H = layout.graphHeight;
    fill_view_rect(view, 0, T, W, 1, with_alpha(colours.mutedColour, 0.25f), 0);
    draw_stats_text(view, 0, 11, 1.1, colours.mutedColour, stats_graph_title(metric), 14, T + 15.5, 0, false);
    const double Wp = W - 28;
    const double Hp = H - 31;
    if (Wp <= 0 || Hp <= 0) {
        return;
    }
    const std::vector<StatsSample>& samples = stats_sample_store().samples;
    const size_t                    N       = samples.size();
    // Allows about one point per 3 design units, and at least two. With Wp = 872 and 2400 samples,
    // t is 290 and the stride rounds up to 9, leaving 267 points.
    const size_t                    t       = std::max<size_t>(static_cast<size_t>(std::floor(Wp / 3)), 2);
    const size_t                    stride  = t < N ? (N + t - 1) / t : 1;
    std::vector<GraphPoint>         points;
    for (size_t i = 0; i < N; i += stride) {
        GraphPoint p;
        p.frame = samples[i].frame;
        for (const StatsSampleEntry& e : samples[i].entries) {
            p.values.emplace_back(e.slot, stats_entry_metric(e, metric));
        }
        points.push_back(std::move(p));
    }
    // The stride can step over the newest samples, and the newest may itself be old, so the
    // current figures close the line. When the last kept point already has this frame, a second
    // one is not added.
    if (points.empty() || points.back().frame < snapshot.frame) {
        GraphPoint live;
        live.frame = snapshot.frame;
        for (int i = 0; i < snapshot.player_count; ++i) {
            live.values.emplace_back(snapshot.players[i].slot, live_metric(snapshot.players[i], metric));
        }
        points.push_back(std::move(live));
    }
    // One point makes no line, so a notice takes the place of the plot.
    if (points.size() < 2) {
        draw_stats_text(view, 0, 13, 0, colours.mutedColour,
                        translate("The graph fills in as the game plays."), Wp / 2 + 14, Hp / 2 + T + 25, 1,
                        false);
        return;
    }
    double m = 0;
    for (const GraphPoint& p : points) {
        for (const auto& v : p.values) {
            m = std::max(m, static_cast<double>(v.second));
        }
    }
    int          k    = 1;
    const double top  = stats_graph_top(m, &k);
    const double span = Hp - 30;
    // Maps 0 to the bottom of the plot and top to its upper edge. With H = 140 the span is 79, so
    // the values run from T + 112 up to T + 33, clear of the time labels at T + 125.
    auto         y_of = [&](double v) { return (1 - v / top) * span + T + 33; };
    const double f0   = points.front().frame;
    const double f1   = points.back().frame;
    // The 66 units on the left hold the scale labels, which end at 58. The lower bound of 1 avoids
    // dividing by zero when both end points share a frame.
    auto         x_of = [&](double f) { return 66 + (Wp - 66) * (f - f0) / std::max(f1 - f0, 1.0); };
    for (int i = 0; i <= k; ++i) {
        const double g = i * top / k;
        const double y = y_of(g);
        if (Wp - 66 > 0) {
            fill_view_rect(view, 66, y - 0.5, Wp - 66, 1, with_alpha(colours.mutedColour, 0.22f), 0);
        }
        std::string label;
        // format_stats_number would round a fractional step to a whole one, so such labels keep
        // one decimal.
        if (g != std::floor(g)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", g);
            label = text;
        } else {
            label = format_stats_number(g);
        }
        draw_stats_text(view, 0, 11, 0, colours.mutedColour, label, 58, y, 2, false);
    }
    const double time_y = T + H - 15;
    // Times count from the base frame, so the labels show time since the stores were started and
    // not the raw frame number.
    draw_stats_text(view, 0, 11, 0, colours.mutedColour,
                    format_game_time(static_cast<int64_t>(f0) - stats_base_frame()), 66, time_y, 0, false);
    draw_stats_text(view, 0, 11, 0, colours.mutedColour,
                    format_game_time(static_cast<int64_t>(f1) - stats_base_frame()), Wp, time_y, 2, false);
    // Goes by the players in the snapshot, so a slot that is in the samples but no longer listed
    // gets no line.
    for (int i = 0; i < snapshot.player_count; ++i) {
        const PortHudPlayerRow& player = snapshot.players[i];
        const PortColour        colour = rgb_colour(static_cast<uint32_t>(player.colour), 1);
        bool                    found  = false;
        double                  px = 0, py = 0;
        for (const GraphPoint& p : points) {
            const auto at = std::find_if(p.values.begin(), p.values.end(),
                                         [&](const auto& v) { return v.first == player.slot; });
            // A point without this slot is skipped while px and py keep the last one found, so the
            // next segment bridges the gap with a straight line.
            if (at == p.values.end()) {
                continue;
            }
            const double x = x_of(p.frame);
            const double y = y_of(at->second);
            if (found) {
                view_line(view, px, py, x, y, colour, 2);
            }
            found = true;
            px    = x;
            py    = y;
        }
        if (found) {
            // A 6-unit square with a radius of 3 makes a round dot at the player's last point.
            fill_view_rect(view, px - 3, py - 3, 6, 6, colour, 3);
        }
    }
}
