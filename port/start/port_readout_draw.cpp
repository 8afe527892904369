/*
 * Builds the readout of the unit the console shows as a list of steps (fills, lines, icons and
 * texts) instead of painting it directly. draw_readout is the entry: it copies the unit's cached
 * record and the active look, then adds the parts in a fixed order, with one pass of effects
 * before them and one after. Diamonds, rings, badges and patterns are all composed from the basic
 * steps. Positions are in the drawing's own units; unit_scale, the pixels per unit, is used here
 * to measure text and to leave out details that would come out too small.
 */
#include "port/start/port_readout_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/console/readout_text.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "port/base/port_translation.h"
#include "port/data/port_readout.h"
#include "port/front/port_fonts.h"

namespace {

constexpr double   kPi        = 3.14159265358979323846;
constexpr uint32_t kPlain     = 0xE4EEF6;
constexpr uint32_t kCounter   = 0xB9BFD0;
constexpr uint32_t kRowName   = 0xA8B4C2;
constexpr uint32_t kPlate     = 0x060A0E;
constexpr uint32_t kVeil      = 0x05080C;
constexpr uint32_t kWhite     = 0xFFFFFF;
constexpr int32_t  kMaxPips   = 6;
constexpr int32_t  kWireMarks = 3;  // "none"

void fill(PortReadoutDrawing& p, double x, double y, double w, double h, uint32_t rgb, double alpha,
          double radius) {
    PortReadoutStep& s = p.steps.emplace_back();
    s.kind             = ReadoutStepKind::fill;
    s.x                = x;
    s.y                = y;
    s.width            = w;
    s.height           = h;
    s.radius           = radius;
    s.rgb              = rgb;
    s.alpha            = alpha;
}

void line(PortReadoutDrawing& p, double x1, double y1, double x2, double y2, uint32_t rgb, double thickness,
          double alpha) {
    PortReadoutStep& s = p.steps.emplace_back();
    s.kind             = ReadoutStepKind::line;
    s.x                = x1;
    s.y                = y1;
    s.x2               = x2;
    s.y2               = y2;
    s.thickness        = thickness;
    s.rgb              = rgb;
    s.alpha            = alpha;
}

void icon(PortReadoutDrawing& p, int32_t kind, double x, double y, double size, uint32_t rgb, double alpha) {
    PortReadoutStep& s = p.steps.emplace_back();
    s.kind             = ReadoutStepKind::icon;
    s.icon             = kind;
    s.x                = x;
    s.y                = y;
    s.size             = size;
    s.rgb              = rgb;
    s.alpha            = alpha;
}

void text(PortReadoutDrawing& p, const std::string& t, double x, double y, double size, uint32_t rgb,
          double alpha, int32_t align, bool bold) {
    PortReadoutStep& s = p.steps.emplace_back();
    s.kind             = ReadoutStepKind::text;
    s.text             = t;
    s.x                = x;
    s.y                = y;
    s.size             = size;
    s.rgb              = rgb;
    s.alpha            = alpha;
    s.align            = align;
    s.bold             = bold;
}

double measure(const PortReadoutDrawing& p, const std::string& t, double size, bool bold) {
    return readout_measure_text(t.c_str(), size, bold, p.unit_scale);
}

// A delta is for the better above 0, except for the cooldown, which is better shorter.
bool delta_is_better(int32_t stat, int32_t delta) {
    return stat_is_cooldown(stat) ? delta < 0 : delta > 0;
}

// A line marked own_colour keeps its kind's colour even when that is white, whereas
// kind_or_side_colour takes white to mean that the kind has none.
uint32_t line_colour(const PortReadoutLine& l) {
    return l.own_colour ? l.kind_colour : l.good ? kReadoutGood : kReadoutBad;
}

// The colour of a tint or a pattern: the kind's own unless it has none (white).
uint32_t kind_or_side_colour(const PortReadoutLine& l) {
    return l.kind_colour != kWhite ? l.kind_colour : l.good ? kReadoutGood : kReadoutBad;
}

// Time left as a share from 0 to 1: 3 left of 12 gives 0.25, and more left than the duration
// counts as 1. The negated tests also send a NaN to 0.
double time_fraction(const PortReadoutLine& l) {
    if (!(l.left > 0) || !(l.duration > 0)) {
        return 0;
    }
    return std::min(l.left / l.duration, 1.0);
}

// The effects draw as the drawing's fills and centred texts.
class EffectPainter : public ReadoutPainter {
public:
    // Keeps a reference, so the painter must not outlive the drawing.
    explicit EffectPainter(PortReadoutDrawing& p) : p_(p) {}
    // The member hides the free function of the same name, so the body needs the leading :: to
    // reach it.
    void fill(double x, double y, double width, double height, uint32_t rgb, double alpha,
              double radius) override {
        ::fill(p_, x, y, width, height, rgb, alpha, radius);
    }
    void text(double x, double y, std::string_view t, double size, uint32_t rgb, double alpha,
              bool bold) override {
        ::text(p_, std::string(t), x, y, size, rgb, alpha, 1, bold);
    }

private:
    PortReadoutDrawing& p_;
};

// Passed to draw_part_effects as its way of finding a slot. On false, *box is left as it was.
bool slot_box_of(int slot, ReadoutPartBox* box) {
    const ReadoutPartBox b = readout_slot_box(slot);
    if (b.width <= 0) {
        return false;
    }
    *box = b;
    return true;
}

void draw_rank_pips(PortReadoutDrawing& p, const PortReadout& r, const PortUnitReadout& record) {
    if (!r.status_rank_pips || record.rank_index <= 0) {
        return;
    }
    // The pips run leftwards from the text, which is taken to be centred in its box. With the box
    // at 100, 80 wide, and a text of 40, the first pip is centred at 114 and the next at 108.5.
    const ReadoutPartBox b  = readout_part_box(2);
    const double         L  = measure(p, readout_shown_text(2), 8, false);
    double               cx = b.x + b.width / 2.0 - L / 2 - 6;
    const double         cy = b.y + b.height / 2.0;
    // Ends at six pips, or sooner when the next centre would lie 10 or more units left of the box.
    for (int32_t i = 0; i < std::min(record.rank_index, kMaxPips) && cx > b.x - 10; ++i) {
        // The larger black diamond beneath leaves an outline of 0.75 around the pip.
        draw_diamond(p, cx - 3.25, cy - 3.25, 6.5, 0x000000, 0.9);
        draw_diamond(p, cx - 2.5, cy - 2.5, 5, record.rank_colour, 1.0);
        cx -= 5.5;
    }
}

void draw_badges(PortReadoutDrawing& p, const PortReadout& r, const PortUnitReadout& record,
                 const CUnit* unit) {
    if (r.slots_delta != 1) {
        return;
    }
    // A delta that is not set becomes 0, which draw_delta_badge leaves out.
    const auto entry = [&](int32_t stat) {
        return ReadoutBadgeEntry{stat, record.delta_set[size_t(stat)] ? record.delta[size_t(stat)] : 0};
    };
    for (int32_t slot = 0; slot < 4; ++slot) {
        const int32_t s = readout_slot_stat(unit, slot);
        // A slot may have no stat (-1), and s indexes the record's arrays below, so both ends are
        // checked.
        if (s < 0 || s >= kReadoutStats) {
            continue;
        }
        ReadoutBadgeEntry entries[2] = {entry(s)};
        int32_t           n          = 1;
        // The cooldown, stat 3, shares the badge of the slot that shows stat 2.
        if (s == 2 && record.delta_set[3]) {
            entries[n++] = entry(3);
        }
        const ReadoutPartBox b = readout_slot_box(slot);
        draw_delta_badge(p, b.x, b.y, b.width, b.height, entries, n, false);
    }
    // This stat is placed by a part's box instead of a slot's, against the right edge.
    if (record.delta_set[4]) {
        const ReadoutBadgeEntry life = entry(4);
        const ReadoutPartBox    b    = readout_part_box(5);
        draw_delta_badge(p, b.x, b.y, b.width, b.height, &life, 1, true);
    }
}

void draw_kill_line_status(PortReadoutDrawing& p, const PortReadout& r) {
    const ReadoutPartBox   b = readout_part_box(3);
    const PortReadoutLine* l = rotated_status_line();
    if (l == nullptr || l->status.empty()) {
        return;
    }
    draw_status_mark(p, *l, b.x - 12, b.y + 1, 12);
    if (r.bar && l->duration > 0) {
        // The bar shrinks as the time runs out: 3 left of 12 fills 27.5 of its 110 units.
        const double f = time_fraction(*l);
        fill(p, 123, b.y + 11.5, 110, 1.2, kWhite, 0.12, 0);
        fill(p, 123, b.y + 11.5, f * 110, 1.2, l->good ? kReadoutGood : kReadoutBad, 1.0, 0);
    }
}

void draw_turn_counter(PortReadoutDrawing& p) {
    int32_t index = 0, count = 0;
    double  phase = 0, period = 0;
    if (!readout_rotation_display(&index, &count, &phase, &period)) {
        return;
    }
    const ReadoutPartBox b = readout_part_box(3);
    char                 counter[32];
    std::snprintf(counter, sizeof counter, "%d/%d", index + 1, count);
    text(p, counter, 254, b.y + 8, 6, kCounter, 0.55, 2, false);
    // Reduced motion drops the veil below but keeps the counter.
    if (reduce_motion_on()) {
        return;
    }
    double f = 0;
    // The veil thickens over the last 0.22 of a turn and clears over the first 0.22 of the next,
    // so it is densest where the phase wraps. With a period of 2, a phase of 1.89 gives f 0.5 and
    // an alpha of 0.35.
    if (phase > period - 0.22) {
        f = (phase - (period - 0.22)) / 0.22;
    } else if (phase < 0.22) {
        f = 1 - phase / 0.22;
    }
    if (f > 0.01) {
        fill(p, b.x - 12, b.y, b.width + 12, b.height, kVeil, f * 0.7, 0);
    }
}

// Fills the area from the top in three passes that share `row`: the lines with a status, the lines
// without one, then the stat deltas. A row that would cross the bottom edge is left out, so the
// earlier passes take the space first.
void draw_area_rows(PortReadoutDrawing& p, const PortReadout& r, const PortUnitReadout& record) {
    double x = 0, y = 0, w = 0, h = 0;
    if (!r.add_lines || !readout_area(&x, &y, &w, &h)) {
        return;
    }
    const double b          = y + h;
    double       row        = y;
    const bool   short_form = w < 120;
    // Only the status rows depend on this test; the other two passes run either way.
    if (readout_area_usable()) {
        for (const PortReadoutLine& l : record.lines) {
            if (l.status.empty() || row + 11 > b) {
                continue;
            }
            const uint32_t c          = line_colour(l);
            bool           from_right = true;
            const double   g          = status_line_slide(l.status, &from_right);
            // The offset shrinks with g: at 0.5 the row stands 13 units to one side, and at 0 it
            // is in place. The highlight behind it fades with g as well.
            const double   dx         = (from_right ? 26 : -26) * g;
            const double   a          = status_line_alpha(l);
            if (g > 0) {
                fill(p, x + dx - 2, row, w, 9, c, g * 0.2, 2);
            }
            draw_status_mark(p, l, x + dx, row + 1, 8);
            text(p, status_line_for_unit(&l, short_form), x + dx + 11, row + 4, 7, c, a, 0, false);
            if (r.bar && l.duration > 0) {
                fill(p, x + dx, row + 9, w - 2, 1.5, kWhite, a * 0.18, 1);
                fill(p, x + dx, row + 9, (w - 2) * time_fraction(l), 1.5, c, a * 0.9, 1);
            }
            // A row takes 11 units because the time bar, when shown, ends 10.5 below its top. The
            // plain lines have no bar and take 9.
            row += 11;
        }
    }
    for (const PortReadoutLine& l : record.lines) {
        if (!l.status.empty() || row + 9 > b) {
            continue;
        }
        const uint32_t c = l.colour.kind == 3   ? l.colour.rgb
                           : l.colour.kind == 1 ? record.rank_colour
                                                : kPlain;
        text(p, status_line_for_unit(&l, short_form), x, row + 4, 7, c, 1.0, 0, false);
        row += 9;
    }
    double u = x;
    for (int32_t i = 0; i < kReadoutStats && row + 10 <= b; ++i) {
        const int32_t delta = record.delta[size_t(i)];
        if (!record.delta_set[size_t(i)] || delta == 0) {
            continue;
        }
        char value[32];
        // The format writes a minus by itself, so only the plus is added. Armour is a plain number
        // and the others are percentages, as in +2 and -15%.
        std::snprintf(value, sizeof value, "%s%d%s", delta >= 1 ? "+" : "", delta,
                      stat_is_armour(i) ? "" : "%");
        const std::string name = translate(stat_display_name(i).c_str());
        const double      N    = measure(p, name, 7, false);
        const double      V    = measure(p, value, 7, true);
        // Testing u > x keeps a row's first entry in place even when it is too wide, since a new
        // row would give it no more room. With a name of 30 and a value of 15 an entry takes 53,
        // so a width of 120 holds two.
        if (u > x && u + N + V + 8 > x + w) {
            row += 9;
            if (row + 9 > b) {
                break;
            }
            u = x;
        }
        text(p, name, u, row + 4, 7, kRowName, 1.0, 0, false);
        text(p, value, u + N + 3, row + 4, 7, delta_is_better(i, delta) ? kReadoutGood : kReadoutBad, 1.0, 0,
             true);
        u += N + V + 8;
    }
}

// The points of a circle of radius rad about cx, cy at the i-th of 20 steps, from the top, clockwise.
void ring_point(double cx, double cy, double rad, int32_t i, double* px, double* py) {
    // One step is 18 degrees. Taking off a quarter turn puts step 0 at the top, and step 5 is then
    // the rightmost point.
    const double angle = i * 2 * kPi / 20 - kPi / 2;
    *px                = cx + rad * std::cos(angle);
    *py                = cy + rad * std::sin(angle);
}

// Twenty segments close the ring, fewer leave an arc that begins at the top, and 0 draws nothing.
void draw_ring(PortReadoutDrawing& p, double cx, double cy, double rad, int32_t segments, uint32_t rgb,
               double thickness, double alpha) {
    for (int32_t i = 0; i < segments; ++i) {
        double x1, y1, x2, y2;
        ring_point(cx, cy, rad, i, &x1, &y1);
        ring_point(cx, cy, rad, i + 1, &x2, &y2);
        line(p, x1, y1, x2, y2, rgb, thickness, alpha);
    }
}

}  // namespace

// Stacks fills one unit high, each as wide as the diamond is at the middle of that row. A size of
// 5 gives widths of 1, 3, 5, 3 and 1.
void draw_diamond(PortReadoutDrawing& drawing, double x, double y, double d, uint32_t rgb, double alpha) {
    for (int32_t i = 0; i < d; ++i) {
        const double f = d / 2 - std::fabs(i + 0.5 - d / 2);
        // A fractional size can end in a row of no width: with d 6.5 the seventh row comes to 0
        // and is skipped.
        if (f > 0) {
            fill(drawing, x + d / 2 - f, y + i, 2 * f, 1, rgb, alpha, 0);
        }
    }
}

void draw_delta_badge(PortReadoutDrawing& drawing, double x, double y, double w, double h,
                      const ReadoutBadgeEntry* entries, int32_t count, bool right_aligned) {
    (void)h;
    struct Shown {
        ReadoutBadgeEntry entry;
        std::string       text;
        double            width = 0;
    };
    // The texts are collected and measured before anything is drawn, because the plate lies under
    // them and a right-aligned badge needs its full width to find its left edge. Zero deltas do
    // not use up one of the two places.
    std::vector<Shown> shown;
    for (int32_t i = 0; i < count && entries != nullptr && shown.size() < 2; ++i) {
        if (entries[i].delta == 0) {
            continue;
        }
        char t[32];
        // The sign is dropped because the arrow shows the direction. Widening first lets even the
        // lowest 32-bit number have an absolute value.
        std::snprintf(t, sizeof t, "%lld%s", std::llabs(static_cast<long long>(entries[i].delta)),
                      stat_is_armour(entries[i].stat) ? "" : "%");
        shown.push_back({entries[i], t, measure(drawing, t, 7, true)});
    }
    if (shown.empty()) {
        return;
    }
    // The width is 1.5 at the end plus, for each entry, a gap of 2 or 4, then 4 for the arrow and
    // the text. One text 10 wide gives 17.5. The drawing loop below must advance by the same
    // amounts, or the texts leave the plate.
    double B = 1.5;
    for (size_t i = 0; i < shown.size(); ++i) {
        B += (i == 0 ? 2 : 4) + 4 + shown[i].width;
    }
    double e = right_aligned ? x + w - B - 1 : x + 1;
    fill(drawing, e, y + 1, B, 9.5, kPlate, 0.72, 1);
    for (size_t i = 0; i < shown.size(); ++i) {
        const ReadoutBadgeEntry& en = shown[i].entry;
        // The arrow follows the sign while the colour tells whether the change helps, so a shorter
        // cooldown points down in the good colour.
        const uint32_t           c  = delta_is_better(en.stat, en.delta) ? kReadoutGood : kReadoutBad;
        e += i == 0 ? 2 : 4;
        if (en.delta > 0) {
            line(drawing, e, y + 6.5, e + 1.5, y + 3.5, c, 1, 1);
            line(drawing, e + 1.5, y + 3.5, e + 3, y + 6.5, c, 1, 1);
        } else {
            line(drawing, e, y + 3.5, e + 1.5, y + 6.5, c, 1, 1);
            line(drawing, e + 1.5, y + 6.5, e + 3, y + 3.5, c, 1, 1);
        }
        e += 4;
        text(drawing, shown[i].text, e, y + 5.5, 7, c, 1, 0, true);
        e += shown[i].width;
    }
}

void draw_status_mark(PortReadoutDrawing& drawing, const PortReadoutLine& l, double x, double y, double s) {
    const PortReadout* r = active_readout();
    // A look_icon of 3 turns the marks off, and the negated test also turns away a NaN size.
    if (r == nullptr || r->look_icon == 3 || !(s > 0)) {
        return;
    }
    const uint32_t c  = line_colour(l);
    const double   rd = s / 2, cx = x + rd, cy = y + rd;
    // Look 0 sets the icon on a plate, round for a good status and a diamond for a bad one, so the
    // shape tells them apart as well as the colour. The other looks draw the bare icon at full
    // size.
    if (r->look_icon == 0) {
        const double t = std::max(s / 14, 0.6);
        if (l.good) {
            fill(drawing, x, y, s, s, kPlate, 0.92, rd);
            draw_ring(drawing, cx, cy, rd - 0.5, 20, c, t, 0.45);
        } else {
            draw_diamond(drawing, x, y, s, kPlate, 0.92);
            const double q = rd - 0.3;
            line(drawing, cx, cy - q, cx + q, cy, c, t, 0.45);
            line(drawing, cx + q, cy, cx, cy + q, c, t, 0.45);
            line(drawing, cx, cy + q, cx - q, cy, c, t, 0.45);
            line(drawing, cx - q, cy, cx, cy - q, c, t, 0.45);
        }
        icon(drawing, l.kind, x + 0.22 * s, y + 0.22 * s, 0.56 * s, c, 1.0);
    } else {
        icon(drawing, l.kind, x, y, s, c, 1.0);
    }
    // The time ring needs a mark of at least 12 pixels, so one of 8 units gets it from a scale of
    // 1.5 up.
    if (l.duration > 0 && s * drawing.unit_scale >= 12) {
        const double  share = l.left / l.duration;
        // Rounded down to whole segments: a share of 0.25 draws 5 of the 20, and below a twentieth
        // none is left.
        const int32_t n     = share > 1 ? 20 : l.left > 0 ? int32_t(std::floor(share * 20)) : 0;
        draw_ring(drawing, cx, cy, rd, n, c, std::max(s / 9, 0.9), 0.9);
    }
    // The count appears from two stacks up, and only where its text reaches 6 pixels. A mark of 11
    // units at scale 1 just passes with 6.05.
    if (l.stacks > 1 && s >= 11 && 0.55 * s * drawing.unit_scale >= 6) {
        text(drawing, std::to_string(l.stacks), x + s, y + s - 1, 0.55 * s, kWhite, 1, 2, true);
    }
}

void draw_status_pattern(PortReadoutDrawing& drawing, const PortReadoutLine& l, double x, double y, double w,
                         double h) {
    const std::string pattern = status_look_pattern(l.kind);
    const uint32_t    c       = kind_or_side_colour(l);
    constexpr double  a       = 0.28;
    if (pattern == "none") {
        return;
    }
    if (pattern == "bars") {
        for (double px = x + 3; px < x + w; px += 7) {
            line(drawing, px, y + 1, px, y + h - 1, c, 1, a);
        }
    } else if (pattern == "cross" || pattern == "pluses") {
        for (double py = y + 4; py < y + h; py += 7) {
            for (double px = x + 4; px < x + w; px += 7) {
                line(drawing, px - 2, py, px + 2, py, c, 1, a);
                line(drawing, px, py - 2, px, py + 2, c, 1, a);
            }
        }
    } else if (pattern == "embers" || pattern == "static" || pattern == "sparse" || pattern == "frost") {
        for (double py = y + 3; py < y + h; py += 7) {
            // A step of 7 flips the parity of the whole part of py, so alternate rows shift by
            // half a step and the dots form a staggered grid.
            const bool odd = (static_cast<int64_t>(py) & 1) != 0;
            for (double px = x + 3 + (odd ? 3.5 : 0); px < x + w; px += 7) {
                fill(drawing, px, py, 1.5, 1.5, c, a, 0.75);
            }
        }
    } else if (pattern == "cracks") {
        for (double py = y + 5; py < y + h; py += 9) {
            for (double px = x + 4; px < x + w; px += 10) {
                line(drawing, px, py, px + 3, py + 4, c, 1, a);
            }
        }
    } else {
        // A pattern name not listed above gets diagonal lines. Each runs as far sideways as it
        // rises, so starting h left of the box is what covers its upper left corner.
        for (double px = x - h; px < x + w; px += 7) {
            line(drawing, px, y + h - 1, px + h, y + 1, c, 1, a);
        }
    }
}

void draw_wire_marks(PortReadoutDrawing& drawing) {
    const PortReadout* r = active_readout();
    if (r == nullptr) {
        return;
    }
    const PortUnitReadout* record = cached_unit_readout(console_shown_unit());
    if (record == nullptr || !record->valid) {
        return;
    }
    // Pointers into the cached record's lines, good only while that record is not rebuilt.
    std::vector<const PortReadoutLine*> marked;
    for (const PortReadoutLine& l : record->lines) {
        if (l.status.empty() || !l.on_wire) {
            continue;
        }
        // Keeps the list sorted while it is built: the higher priority first, then the line with
        // less time left. Lines equal in both stay in the record's order.
        const auto before = std::find_if(marked.begin(), marked.end(), [&](const PortReadoutLine* m) {
            return m->priority < l.priority || (m->priority == l.priority && m->left > l.left);
        });
        marked.insert(before, &l);
    }
    if (marked.empty() || r->look_wire_mark == kWireMarks) {
        return;
    }
    const ReadoutPartBox b = readout_part_box(0);
    switch (r->look_wire_mark) {
        // The tint and the pattern show only the first line in that order.
        case 1:
            fill(drawing, b.x, b.y, b.width, b.height, kind_or_side_colour(*marked[0]), 0.22, 2);
            break;
        case 2:
            draw_status_pattern(drawing, *marked[0], b.x, b.y, b.width, b.height);
            break;
        // Two lines get marks and the rest are counted, so five marked lines show two marks and
        // "+3".
        default:
            draw_status_mark(drawing, *marked[0], b.x + 1, b.y + 1, 15);
            if (marked.size() > 1) {
                draw_status_mark(drawing, *marked[1], b.x + 3, b.y + 18, 11);
            }
            if (marked.size() > 2) {
                text(drawing, "+" + std::to_string(marked.size() - 2), b.x + 8.5, b.y + 35, 6, kCounter, 1, 1,
                     false);
            }
            break;
    }
}

double readout_measure_text(const char* text, double size, bool bold, double unit_scale) {
    if (text == nullptr) {
        return 0;
    }
    // Text is measured at the pixel size it is drawn at, up to the largest allowed, and the width
    // is divided back into units. Size 7 at scale 2 is measured at 14 pixels, and a width of 60
    // pixels returns 30. A scale not above 0 counts as 1.
    const double m = unit_scale > 0 ? unit_scale : 1;
    return text_width(bold ? kFontBold : kFontText, float(std::min(size * m, kReadoutLargestTextPixels)), 0,
                      text, -1) /
           m;
}

// Adds nothing unless there is an active readout, a shown unit with a valid record and a scale
// above 0. The steps are appended, so what the drawing already holds stays.
void draw_readout(PortReadoutDrawing* drawing) {
    const PortReadout* r = active_readout();
    if (drawing == nullptr || r == nullptr || !(drawing->unit_scale > 0)) {
        return;
    }
    const CUnit* unit = console_shown_unit();
    if (unit == nullptr) {
        return;
    }
    const PortUnitReadout* record = cached_unit_readout(unit);
    if (record == nullptr || !record->valid) {
        return;
    }
    // The record is rebuilt by the calls below; a copy keeps every step on the same figures.
    const PortUnitReadout shown = *record;
    const PortReadout     look  = *r;
    EffectPainter         effects(*drawing);
    draw_part_effects(effects, shown, unit, 0, &slot_box_of);
    draw_rank_pips(*drawing, look, shown);
    draw_badges(*drawing, look, shown, unit);
    draw_kill_line_status(*drawing, look);
    draw_turn_counter(*drawing);
    draw_area_rows(*drawing, look, shown);
    draw_wire_marks(*drawing);
    draw_part_effects(effects, shown, unit, 1, &slot_box_of);
}

// Returns false, leaving the outputs untouched, when fewer than two lines take turns or a recent
// event holds the line. Each output may be null.
bool readout_rotation_display(int32_t* index, int32_t* count, double* phase, double* period) {
    const PortReadout*     r    = active_readout();
    const ReadoutRotation& turn = readout_rotation();
    if (r == nullptr || turn.count < 2) {
        return false;
    }
    // A shorter setting is raised to 0.5, which keeps the divisor below above 0 and leaves room
    // for both 0.22 ramps of the veil in draw_turn_counter.
    const double              length = std::max(r->status_rotate, 0.5);
    const double              now    = readout_clock();
    const ReadoutEventMemory& last   = readout_event_memory();
    // For one turn's length after a kill or a status event there is no rotation to show.
    if (now - last.time < length && (last.kill || !last.status.empty())) {
        return false;
    }
    // Turns are counted from the last event when there was one, otherwise from the clock's zero.
    // With an event at 10, a length of 2 and the clock at 13, t is 3 and the phase 1.
    const double t = last.time > 0 && now > last.time ? now - last.time : now;
    if (index != nullptr) {
        *index = turn.index;
    }
    if (count != nullptr) {
        *count = turn.count;
    }
    if (phase != nullptr) {
        *phase = std::fmod(std::max(t, 0.0), length);
    }
    if (period != nullptr) {
        *period = length;
    }
    return true;
}

// The boxes are 36 wide and 39 apart from left to left, so 3 units lie between them and slot 2
// starts at 182. Another slot gets an empty box, which slot_box_of turns into false.
ReadoutPartBox readout_slot_box(int32_t slot) {
    if (slot < 0 || slot > 3) {
        return {};
    }
    return {104 + 39 * slot, 51, 36, 36};
}

// Without a unit the answer is -1, which draw_badges skips.
int32_t readout_slot_stat(const CUnit* unit, int32_t slot) {
    return unit != nullptr ? unit_slot_stat(unit, slot) : -1;
}

std::string stat_key(int32_t index) {
    return index >= 0 && index < kReadoutStats ? kReadoutStatKeys[size_t(index)] : "";
}

std::string stat_display_name(int32_t index) {
    return index >= 0 && index < kReadoutStats ? kReadoutStatNames[size_t(index)] : "";
}

// Index 0 is the one stat whose delta is printed without a percent sign.
bool stat_is_armour(int32_t index) {
    return index == 0;
}

// Index 3 is the one stat for which a negative delta counts as better.
bool stat_is_cooldown(int32_t index) {
    return index == 3;
}
