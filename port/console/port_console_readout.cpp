/*
 * Turns a unit's readout into a rank badge and up to three status marks drawn on the 8-bit dialog
 * surface, and into tooltip texts for the console. Marks take two steps: readout_marks_of picks
 * and orders what to show in a ReadoutMarks, then draw_readout_marks paints that without looking
 * at the unit again. The texts are built as strings and then copied into the caller's buffer by
 * copy_text_cut. Static initialisers store these functions in the engine's data panel hooks, which
 * is how the panel reaches them. Drawing goes to whatever surface dialog_target points at during
 * the call.
 */
#include "port/console/port_console_readout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/console/statdata.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/video/vidblit.h"
#include "port/base/port_translation.h"
#include "port/console/port_console_controls.h"

namespace {

// The marks' colours, 0xRRGGBB.
constexpr uint32_t kSmallGood = 0x5FE07A, kSmallBad = 0xFF6A5A;
constexpr uint32_t kBackground = 0x060A0E;
constexpr uint32_t kSymbolGood = 0x6FE08A, kSymbolBad = 0xFF7A6A;

// The box clipped to the surface: where the marks may draw.
struct Clip {
    // The starts are at least 0, so a pixel that passes the test in put has no negative coordinate
    // to turn into a huge size_t index. A box wholly off the surface gives an end at or before its
    // start, and then nothing is drawn.
    int x0, y0, x1, y1;  // ends exclusive
};

void put(const Clip& c, int x, int y, uint8_t number) {
    if (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) {
        dialog_target->data[size_t(y) * dialog_target->width + size_t(x)] = number;
    }
}

void square(const Clip& c, int x, int y, int side, uint8_t number) {
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            put(c, x + j, y + i, number);
        }
    }
}

// Takes one step per pixel along the longer axis, both ends included, so the line has no gaps.
// From (0, 0) to (3, 1) there are 4 steps, giving (0, 0), (1, 0), (2, 1) and (3, 1). A line of no
// length is a single step, where t is set to 0 to avoid dividing by zero.
void line(const Clip& c, double x0, double y0, double x1, double y1, uint8_t number) {
    const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int k = 0; k < steps; ++k) {
        const double t = steps > 1 ? double(k) / (steps - 1) : 0;
        put(c, int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), number);
    }
}

// The data panel's group boxes carry a unit's marks over its wireframe.
void draw_box_marks(const CUnit* unit, int x, int y, int width, int height) {
    ReadoutMarks marks;
    if (readout_marks(unit, &marks)) {
        draw_readout_marks(x, y, width, height, marks);
    }
}

// The comma expression stores the hook and yields true, so the assignment happens while this
// constant is initialised; the constant's value itself carries nothing.
const bool box_marks_hooked = (data_box_marks = &draw_box_marks, true);
const bool tooltips_hooked =
    (data_line_tooltip = &readout_line_tooltip, data_area_tooltip = &readout_area_tooltip,
     data_unit_tip = &mod_unit_tip_texts, true);

}  // namespace

bool readout_marks(const CUnit* unit, ReadoutMarks* marks) {
    UnitReadout     readout;
    ReadoutSettings settings;
    // The chain stops at the first failure, so readout_marks_of runs only once both the settings
    // and the readout have been filled.
    return marks != nullptr && readout_settings(&settings) && unit_readout_lines(unit, &readout) &&
           readout_marks_of(readout, settings, marks);
}

// An invalid readout returns before `marks` is touched, while a valid one with nothing to draw
// returns false with `marks` rewritten.
bool readout_marks_of(const UnitReadout& readout, const ReadoutSettings& settings, ReadoutMarks* marks) {
    if (marks == nullptr || !readout.valid) {
        return false;
    }
    *marks      = {};
    marks->mode = settings.status_look;
    if (settings.ranks && readout.rank >= 0) {
        // Stored one higher so that 0 can mean no badge: the readout's rank 0 becomes 1, and a
        // negative rank leaves 0.
        marks->rank        = readout.rank + 1;
        marks->rank_colour = readout.rank_colour;
    }
    std::vector<size_t> kept;
    for (size_t i = 0; i < readout.statuses.size(); ++i) {
        if (readout.statuses[i].shown && readout.statuses[i].marked) {
            kept.push_back(i);
        }
    }
    // Counted before the cut to three marks, so five marked statuses give a status_count of 5 and
    // a mark_count of 3.
    marks->status_count = int32_t(kept.size());
    // Higher priority first, then the shorter time left, then the earlier in the list.
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) {
        const ReadoutStatus &sa = readout.statuses[a], &sb = readout.statuses[b];
        if (sa.priority != sb.priority) {
            return sa.priority > sb.priority;
        }
        return sa.remaining < sb.remaining;
    });
    marks->mark_count = int32_t(std::min<size_t>(kept.size(), 3));
    for (int k = 0; k < marks->mark_count; ++k) {
        const ReadoutStatus& s = readout.statuses[kept[size_t(k)]];
        marks->icons[k]        = s.icon;
        marks->colours[k]      = s.colour;
        marks->own_colour[k]   = s.own_colour;
        marks->good[k]         = s.good;
    }
    // Look 3 draws no status marks but keeps status_count, so the return value then depends on the
    // rank alone.
    if (marks->mode == 3) {
        marks->mark_count = 0;
    }
    return marks->rank > 0 || marks->mark_count > 0;
}

void draw_readout_marks(int x, int y, int w, int h, const ReadoutMarks& marks) {
    if (w < 12 || h < 12 || dialog_target == nullptr || dialog_target->data == nullptr) {
        return;
    }
    const Clip c = {std::max(x, 0), std::max(y, 0), std::min(x + w, int(dialog_target->width)),
                    std::min(y + h, int(dialog_target->height))};
    const int  r = x + w;
    if (marks.rank > 0) {
        const int n     = marks.rank;
        // The badge grows with the rank up to a limit: rank 1 is a 3-pixel square in a 5-pixel
        // dark one, rank 4 is 6 in 8, and from 5 on it stays 7 in 9. The outer square's last
        // column is always r - 2, so the badge grows to the left and downwards.
        const int inner = n <= 4 ? n + 2 : 7, outer = n <= 4 ? n + 4 : 9;
        square(c, r - inner - 3, y + 1, outer, 0);
        square(c, r - inner - 2, y + 2, inner, palette_number_of_rgb(uint32_t(marks.rank_colour)));
    }
    // Look 2 frames the whole box in the colour of the first mark, which the sort made the most
    // important one, and below draws just that one mark.
    if (marks.mode == 2 && marks.mark_count > 0) {
        const uint8_t edge = palette_number_of_rgb(uint32_t(marks.colours[0]));
        for (int i = 0; i < w; ++i) {
            put(c, x + i, y, edge), put(c, x + i, y + h - 1, edge);
        }
        for (int i = 0; i < h; ++i) {
            put(c, x, y + i, edge), put(c, x + w - 1, y + i, edge);
        }
    }
    const int  count = marks.mode == 2 ? std::min(marks.mark_count, 1) : marks.mark_count;
    // Large marks are 7 pixels high on a step of 8, small ones 4 pixels high on a step of 4. In a
    // box 12 high the third small mark would cover rows 10 to 13, and the clip keeps 10 and 11.
    const bool large = w >= 24 && h >= 24 && marks.mode != 1;
    const int  step  = large ? 8 : 4;
    for (int k = 0; k < std::min(count, 3); ++k) {
        const int v = k * step;
        if (!large) {
            square(c, x + 1, y + v + 2, 4, 0);
            square(c, x + 2, y + v + 3, 2, palette_number_of_rgb(marks.good[k] ? kSmallGood : kSmallBad));
            continue;
        }
        const uint8_t back = palette_number_of_rgb(kBackground);
        for (int i = 0; i < 7; ++i) {
            const double t = i - 3;
            // Half the row's width: a disc for a good status, a diamond for a bad one. Both are 7
            // pixels wide in the middle row (x + 1 to x + 7), but the top row is 3 pixels for the
            // disc and 1 for the diamond.
            const double a = marks.good[k] ? std::sqrt(12.25 - t * t) : 3.5 - std::fabs(t);
            for (long px = std::lround(x + 4.5 - a); px < std::lround(x + 4.5 + a); ++px) {
                put(c, int(px), y + v + 1 + i, back);
            }
        }
        const uint32_t            symbol = marks.own_colour[k] || marks.mode == 2 ? uint32_t(marks.colours[k])
                                           : marks.good[k]                        ? kSymbolGood
                                                                                  : kSymbolBad;
        const uint8_t             number = palette_number_of_rgb(symbol);
        const std::vector<int8_t> strokes = status_icon_strokes(marks.icons[k]);
        // The list is a run of strokes, each a point count followed by that many x, y pairs; a
        // count of 0 or less ends it. {2, 4, 4, 12, 12} is one line from (x + 3, y + v + 3) to (x
        // + 6, y + v + 6), since 1.5 + 0.375 * 4 = 3 and 1.5 + 0.375 * 12 = 6. A stroke of one
        // point draws nothing.
        for (size_t at = 0; at < strokes.size() && strokes[at] > 0;) {
            const int n = strokes[at++];
            if (at + size_t(n) * 2 > strokes.size()) {
                break;  // a stroke list cut short draws no further
            }
            for (int p = 1; p < n; ++p) {
                const auto point = [&](int q, int axis) {
                    return double(strokes[at + size_t(q) * 2 + size_t(axis)]);
                };
                line(c, x + 1.5 + 0.375 * point(p - 1, 0), y + v + 1.5 + 0.375 * point(p - 1, 1),
                     x + 1.5 + 0.375 * point(p, 0), y + v + 1.5 + 0.375 * point(p, 1), number);
            }
            at += size_t(n) * 2;
        }
    }
}

bool mod_unit_tip_texts(const CUnit* unit, char* title, int32_t title_size, char* lines, int32_t lines_size) {
    UnitReadout readout;
    return title != nullptr && lines != nullptr && title_size > 0 && lines_size > 0 &&
           unit_readout_lines(unit, &readout) &&
           readout_tip_texts(readout, title, title_size, lines, lines_size);
}

bool readout_tip_texts(const UnitReadout& readout, char* title, int32_t title_size, char* lines,
                       int32_t lines_size) {
    if (title == nullptr || lines == nullptr || title_size <= 0 || lines_size <= 0 || !readout.valid) {
        return false;
    }
    std::string list;
    for (const ReadoutStatus& s : readout.statuses) {
        if (!s.shown || s.name.empty()) {
            continue;
        }
        if (!list.empty()) {
            list += ", ";
        }
        if (s.duration > 0) {
            // Rounded up so that a status with 0.2 seconds left reads 1s and not 0s. A status
            // without a duration is listed by name alone.
            const long seconds = s.remaining > 0 ? long(std::ceil(s.remaining)) : 0;
            list += translate_format("{0} {1}s", {s.name, std::to_string(seconds)});
        } else {
            list += s.name;
        }
    }
    if (list.empty()) {
        list = translate("Nothing on it now");
    }
    const std::string text = readout.description.empty() ? list : readout.description + "\n" + list;
    copy_text_cut(title, title_size, readout.title.c_str());
    copy_text_cut(lines, lines_size, text.c_str());
    return true;
}

bool readout_line_tooltip(int control, const char* classic, char* buffer, int32_t size) {
    constexpr int kFirstLine = 9, kLines = 4;
    const CUnit*  shown = console_shown_unit();
    std::string   text;
    bool          replace = false;
    if (control < kFirstLine || control >= kFirstLine + kLines || buffer == nullptr || size <= 0 ||
        shown == nullptr || !readout_line_tooltip_text(shown, control - kFirstLine, &text, &replace) ||
        text.empty()) {
        return false;
    }
    if (!replace && classic != nullptr && classic[0] != 0) {
        text = std::string(classic) + "\n" + text;
    }
    copy_text_cut(buffer, size, text.c_str());
    return true;
}

bool readout_area_box(int area, ReadoutPartBox* box) {
    if (box == nullptr || area < 0 || area > 1 || data_panel_dialog() == nullptr || !readout_is_shown()) {
        return false;
    }
    const DialogControl* c = dialog_find_control(data_panel_dialog(), int16_t(readout_part_control_id(area)));
    if (c == nullptr || (c->flags & kCtrlVisible) == 0) {
        return false;
    }
    *box = {c->rect.left, c->rect.top, rect_width(c->rect), rect_height(c->rect)};
    return true;
}

// Depends on a readout being in use, not on the area being visible, so it can give an id while
// readout_area_box returns false.
int32_t readout_area_tooltip_id(int area) {
    return area >= 0 && area <= 1 && active_readout() != nullptr ? readout_part_control_id(area) : -1;
}

bool readout_area_tooltip(int x, int y, int32_t* id, char* buffer, int32_t size) {
    const CUnit* shown = console_shown_unit();
    if (buffer == nullptr || size <= 0 || shown == nullptr) {
        return false;
    }
    for (int area = 0; area < 2; ++area) {
        ReadoutPartBox box;
        // The right and bottom edges are exclusive: a box at x 10 of width 20 answers for 10 to
        // 29. An area that is not showing is passed over like one the mouse misses.
        if (!readout_area_box(area, &box) || x < box.x || x >= box.x + box.width || y < box.y ||
            y >= box.y + box.height) {
            continue;
        }
        std::string text;
        if (!readout_area_tooltip_text(shown, area, &text) || text.empty()) {
            return false;
        }
        if (id != nullptr) {
            *id = readout_area_tooltip_id(area);
        }
        copy_text_cut(buffer, size, text.c_str());
        return true;
    }
    return false;
}
