/*
 * Draws a unit's hit points, shields and a second bar for energy or remaining time, as rows of
 * coloured pixel runs divided into 3-pixel boxes. draw_status_bar_image takes the unit and the
 * visible rectangle from an image and passes them to draw_status_bars, which turns values into
 * percentages, percentages into whole-box lengths, and lengths into clipped runs. Lengths and
 * dividers are measured on the whole bar, and the rectangle then selects the visible columns.
 * status_bar_rows gives the height the bars need and has to agree with the height tests made while
 * drawing.
 */
#include "console/statbars.h"

#include <algorithm>

#include "base/local_player.h"
#include "base/screen.h"
#include "console/status.h"
#include "sprites/CImage.h"
#include "sprites/grp.h"
#include "sprites/grpblit.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "video/vidblit.h"

namespace {

// Width in pixels of one box of a bar, its divider column included.
constexpr int     kBox          = 3;
// An index into the health bar colours that bar_colour looks up, like the numbers in the row
// tables below, not a palette entry itself.
constexpr uint8_t kBorder       = 18;
constexpr int     kTimedType    = 40;
constexpr int     kShieldedRows = 7;
constexpr int     kPlainRows    = 5;
constexpr int     kShieldRows   = 4;
// Where the second bar starts below the first, with and without shields.
constexpr int kSecondShielded = 8;
// Both offsets leave one clear row between the bars: 7 rows plus 1, and 5 rows plus 1.
constexpr int kSecondPlain    = 6;

// The rows are sized for the taller bar; the five-row tables leave the last two at 0, and draw_bar
// does not reach them because it is given 5 rows.
struct Threshold {
    int     percent;
    uint8_t rows[kShieldedRows];
};
// Searched from the first entry for the first threshold the percentage reaches.
constexpr Threshold kFiveRowHitPoints[] = {
    {66, {18, 0, 1, 2, 18}}, {33, {18, 3, 4, 5, 18}}, {0, {18, 6, 7, 8, 18}}};
constexpr Threshold kSevenRowHitPoints[] = {
    {66, {18, 0, 0, 1, 1, 2, 18}}, {33, {18, 3, 3, 4, 4, 5, 18}}, {0, {18, 6, 6, 7, 7, 8, 18}}};
constexpr uint8_t kFiveRowEmpty[kPlainRows]     = {18, 15, 16, 17, 18};
constexpr uint8_t kSevenRowEmpty[kShieldedRows] = {18, 15, 15, 16, 16, 17, 18};
constexpr uint8_t kShieldFilled[kShieldRows]    = {18, 10, 11, 18};
constexpr uint8_t kShieldEmpty[kShieldRows]     = {18, 16, 17, 18};
constexpr uint8_t kEnergyRows[kPlainRows]       = {18, 12, 13, 14, 18};
// How many pixels each shield row starts in from the left end of the bar.
constexpr int     kShieldSlant[kShieldRows]     = {0, 2, 3, 5};

// At 66 percent the first entry matches, at 65 the second and at 32 the last. The tables must run
// from high to low and end at 0, or a lower entry would hide a higher one.
const uint8_t* rows_for(const Threshold* table, int count, int percent) {
    for (int i = 0; i < count; ++i) {
        if (percent >= table[i].percent) {
            return table[i].rows;
        }
    }
    return table[count - 1].rows;
}

// The palette entry of a bar colour; a short picture gives colour 0 rather than a read past its row.
uint8_t bar_colour(int n) {
    int            count   = 0;
    const uint8_t* colours = console_health_bar_colours(&count);
    return colours != nullptr && n < count ? colours[n] : 0;
}

// A run of one colour on the screen, through the line drawing: a frame the GPU composes takes only what is
// recorded, and pixels written straight into the surface never reach it.
void put_run(int x, int y, int length, uint8_t colour) {
    // Callers rely on this: an empty or a full bar asks for a run of length 0 on one of its sides.
    if (length <= 0) {
        return;
    }
    // The drawing colour is shared with other drawing, so it is put back after the run.
    const uint8_t kept = drawing_colour;
    drawing_colour     = colour;
    draw_hline(x, y, length);
    drawing_colour = kept;
}

// The filled part of a row in visible columns: the length less the first visible column, within the width.
int visible_fill(int length, const FrameRect& rect) {
    // With 10 columns hidden on the left and 15 visible, a length of 30 gives 20, held to 15; a
    // length of 8 gives 0.
    return std::clamp(length - static_cast<int>(rect.left), 0, static_cast<int>(rect.width));
}

// Dividers `rows` high in the border colour at every 3-pixel boundary of the whole bar that is visible.
void draw_dividers(int x, int y, const FrameRect& rect, int rows, bool first) {
    for (int column = static_cast<int>(rect.left); column < rect.left + rect.width; ++column) {
        // Columns count from the start of the whole bar, so the dividers stay in place when its
        // left side is clipped. Without first, column 0 is left to the slanted edge that
        // draw_shields makes itself.
        if (column % kBox != 0 || (!first && column == 0)) {
            continue;
        }
        for (int r = 0; r < rows; ++r) {
            put_run(x + column - static_cast<int>(rect.left), y + r, 1, bar_colour(kBorder));
        }
    }
}

// A bar of `rows` rows: per row the filled run in its colour and the rest in the empty colour.
void draw_bar(int x, int y, const FrameRect& rect, int length, const uint8_t* filled, const uint8_t* empty,
              int rows) {
    const int fill = visible_fill(length, rect);
    for (int r = 0; r < rows; ++r) {
        put_run(x, y + r, fill, bar_colour(filled[r]));
        put_run(x + fill, y + r, static_cast<int>(rect.width) - fill, bar_colour(empty[r]));
    }
    draw_dividers(x, y, rect, rows, true);
}

// Covers the top four rows of the seven-row hit point bar, so it has to be drawn after it.
void draw_shields(int x, int y, const FrameRect& rect, int length) {
    const int fill = visible_fill(length, rect);
    for (int r = 0; r < kShieldRows; ++r) {
        // The left end is slanted: lower rows start further right, the runs shortened by as much.
        const int slant = rect.left == 0 ? kShieldSlant[r] : 0;
        const int full  = std::max(fill - slant, 0);
        const int start = x + slant;
        // With a fill of 12 and a slant of 5, 7 filled pixels start at x + 5 and the empty run
        // starts at x + 12. When the fill does not get past the slant, the whole row from the
        // slant on is empty. Both ways end at the right edge.
        if (full > 0) {
            put_run(start, y + r, full, bar_colour(kShieldFilled[r]));
            put_run(start + full, y + r, static_cast<int>(rect.width) - fill, bar_colour(kShieldEmpty[r]));
        } else {
            put_run(start, y + r, static_cast<int>(rect.width) - std::max(fill, slant),
                    bar_colour(kShieldEmpty[r]));
        }
        // Drawn over the row's first two pixels, so it must follow the runs above.
        if (rect.left == 0) {
            put_run(x + kShieldSlant[r], y + r, 2, bar_colour(kBorder));
        }
    }
    draw_dividers(x, y, rect, kShieldRows, false);
}

bool local_unit(const CUnit* unit) {
    return unit->owner == local_player_slot;
}

}  // namespace

// Takes percent times width, so v / 100 is the length in pixels, and rounds it to the nearest
// whole box: 4300 gives 42, while 4400 gives 45. Anything below 3 pixels, zero included, still
// gives one box.
int status_bar_length(int v) {
    if (v / 100 <= 2) {
        return kBox;
    }
    const int boxes = v / 300 * kBox;
    return boxes + (v / 100 - boxes > 1 ? kBox : 0);
}

int status_bar_hit_point_percent(const CUnit* unit) {
    // Rounded up, so a unit with a fraction of a point left counts as having 1.
    const int     hp  = (unit->hit_points + 255) / 256;
    const int32_t raw = unit_max_hit_points(unit);
    // A maximum below one whole point cannot be divided by, so the current value stands in for it
    // and any hit points read as 100 percent. The maximum is rounded down, which can push the
    // ratio over 100; the clamp holds it.
    int           max = raw > 255 ? raw / 256 : hp;
    if (max <= 0) {
        max = 1;
    }
    return std::clamp(hp * 100 / max, 0, 100);
}

int status_bar_shield_percent(const CUnit* unit) {
    const int32_t max = unit_max_shields(unit);
    if (max <= 0) {
        return 100;
    }
    return std::clamp(static_cast<int>(unit->shields / 256 * 100 / max), 0, 100);
}

// Reads the type tables without a range check, so the type has to be valid; draw_status_bars calls
// it only after unit_bar_has_energy has tested that. Hallucinations and the timed type measure
// their remove timer even if the type is a spellcaster. A maximum of 0 shows a full bar.
int status_bar_second_percent(const CUnit* unit) {
    const bool timed = (unit->status & kUnitHallucination) != 0 || unit->unit_type == kTimedType ||
                       (units_dat.flags[unit->unit_type] & kTypeSpellcaster) == 0;
    int value = 0, max = 0;
    if (timed) {
        value = unit->death_timer;
        max   = unit_default_remove_timer(unit);
    } else {
        value = unit->energy / 256;
        max   = unit_max_energy_points(unit);
    }
    return max == 0 ? 100 : std::clamp(value * 100 / max, 0, 100);
}

bool unit_bar_has_shields(const CUnit* unit) {
    return unit != nullptr && unit->unit_type < kUnitTypeRoom &&
           units_dat.shields_enabled[unit->unit_type] != 0;
}

// Only the local player's units get the second bar; for the others neither energy nor time is
// drawn.
bool unit_bar_has_energy(const CUnit* unit) {
    if (unit == nullptr || !local_unit(unit) || unit->unit_type >= kUnitTypeRoom) {
        return false;
    }
    return (units_dat.flags[unit->unit_type] & kTypeSpellcaster) != 0 ||
           (unit->status & kUnitHallucination) != 0 || unit->unit_type == kTimedType;
}

// The results are 13 or 11 rows with a second bar and 7 or 5 without, the larger of each pair with
// shields. A null unit gives 5.
int status_bar_rows(const CUnit* unit) {
    const bool shielded = unit_bar_has_shields(unit);
    if (unit_bar_has_energy(unit)) {
        return (shielded ? kSecondShielded : kSecondPlain) + kPlainRows;
    }
    return shielded ? kShieldedRows : kPlainRows;
}

// x and y are where the visible part starts on the screen, while bar_width is the width of the
// whole bar. A rectangle too low for the hit point bar draws nothing at all.
void draw_status_bars(int x, int y, const FrameRect* rect, const CUnit* unit, int bar_width) {
    if (rect == nullptr || unit == nullptr || rect->width <= 0) {
        return;
    }
    const FrameRect& r         = *rect;
    const int        hp_pct    = status_bar_hit_point_percent(unit);
    const int        hp_length = status_bar_length((bar_width - 1) * hp_pct);
    const bool       shielded  = unit_bar_has_shields(unit);
    int              below     = 0;
    if (shielded) {
        if (r.height < kShieldedRows) {
            return;
        }
        draw_bar(x, y, r, hp_length, rows_for(kSevenRowHitPoints, 3, hp_pct), kSevenRowEmpty, kShieldedRows);
        draw_shields(x, y, r, status_bar_length(status_bar_shield_percent(unit) * bar_width));
        below = kSecondShielded;
    } else {
        if (r.height < kPlainRows) {
            return;
        }
        draw_bar(x, y, r, hp_length, rows_for(kFiveRowHitPoints, 3, hp_pct), kFiveRowEmpty, kPlainRows);
        below = kSecondPlain;
    }
    // The height must match exactly: 13 - 8 and 11 - 6 both leave 5. At any other height the
    // second bar is left out rather than drawn in part.
    if (unit_bar_has_energy(unit) && r.height - below == kPlainRows) {
        draw_bar(x, y + below, r, status_bar_length(status_bar_second_percent(unit) * bar_width), kEnergyRows,
                 kFiveRowEmpty, kPlainRows);
    }
}

void draw_status_bar_image(CImage* image) {
    if (image == nullptr || image->grp == nullptr) {
        return;
    }
    // For this image the colouring field holds the unit's address as a number. A zero there
    // becomes a null unit, which draw_status_bars turns away.
    const auto*     unit = reinterpret_cast<const CUnit*>(static_cast<uintptr_t>(image->colouring));
    const FrameRect rect{image->bounds_left, image->bounds_top, image->bounds_width, image->bounds_height};
    draw_status_bars(image->screen_x, image->screen_y, &rect, unit, image->grp->width);
}
