// The MUTATORS panel, the mutators summary card and the option tabs.
#include "port/front/port_front_mutators.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/window.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

// The one state behind the panel. It outlives the frame, so the selected row and the effect card's
// measured floor carry over, while the shown_ and previewing_ members are worked out afresh by
// mutators_panel before any block is drawn. The blocks below read it instead of taking these
// values as arguments, so it has to be filled before they run.
PortMutatorsPanelState panel_state;

// Paint flags of the panel's own painters.
constexpr uint32_t kLookSelected = 1;
// The flags are separate bits because a row or chip can have several looks at once. Each painter
// tests the ones it knows and settles by its own order of tests which look wins.
constexpr uint32_t kLookHovered  = 2;
constexpr uint32_t kLookChanged  = 4;
constexpr uint32_t kLookHarder   = 8;
constexpr uint32_t kLookDashed   = 16;
constexpr uint32_t kLookClassic  = 32;
constexpr uint32_t kLookCurrent  = 64;

// The stride keeps the chips of different rows from sharing an id: choice 3 of row 2 is 2 * 16 + 3
// = 35. It holds while a row has at most 16 choices. brief_block and apply_hovered_choice have to
// build the index the same way, or hovering a chip would preview nothing.
constexpr int32_t kChipStride   = 16;  // chip i of row r is "skmutchip" r * 16 + i
// Sets the width of the list, and is also taken off the panel's width in brief_block to find where
// the chips wrap.
constexpr float   kListWidth    = 300;
constexpr float   kChipHeight   = 38;
constexpr float   kChipGap      = 6;
constexpr float   kCardWrap     = 371;
constexpr float   kDashLength   = 6;
constexpr float   kDashGap      = 4;
constexpr int32_t kTabCountWide = 800;

// A headed stretch of the list. Its range counts positions in kMutatorDisplayOrder, not row
// numbers, so the order of the list can differ from the numbering of the rows.
struct Group {
    const char* name;
    int32_t     first;  // display positions
    int32_t     count;
};
// The ranges follow on from each other and cover positions 0 to 9 once: 0-2, 3-4, 5-6 and 7-9. A
// position left out would have no row to click, and one listed twice would declare the same row id
// twice.
constexpr Group kGroups[] = {
    {"Resources", 0, 3}, {"The start", 3, 2}, {"Supply", 5, 2}, {"Fog, time and tech", 7, 3}};

// Indexed by row number, not by display position, so moving a row in the list must not move its
// sentence here. The texts pass through translate when they are drawn.
const char* const kDescriptions[10] = {
    "How much each mineral field holds, so how long a base can be mined.",
    "How much each geyser holds before it runs dry.",
    "What each player has to spend at the first second.",
    "The biggest army each player can keep.",
    "How many workers each player starts with.",
    "More supply from each hollet, spirel, driftmaw and town hall, so fewer are needed.",
    "How much of the map each player sees.",
    "How fast everything is built, trained and researched.",
    "Start with everything researched, or play without upgrades or research.",
    "Some bases away from the starts get gold minerals and violet gas, which bring more each trip.",
};

// --- colours by role, as the theme recolours them --------------------------------------------------------
PortColour accent(float alpha = 1) {
    // Resolved through the theme on each call instead of being kept in a constant, so a change of
    // theme shows on the next paint.
    return theme_palette_colour(0xFFE490, alpha);
}
PortColour harder_red(float alpha = 1) {
    return theme_palette_colour(0xFF5A4E, alpha);
}
PortColour bright() {
    return theme_palette().labelHovered;
}
PortColour normal() {
    return theme_palette().labelSecondary;
}
PortColour dim() {
    return theme_palette().labelDisabled;
}
PortColour classic_blue() {
    return theme_palette_colour(0x6A86A8, 1);
}

// Design units to whole layout pixels. The cast to an unsigned 16-bit value means that only small,
// non-negative gaps may be passed.
uint16_t gap(float v) {
    return uint16_t(ui_px(ui_scale(v)));
}

PortUiPadding pad(float left, float right, float top, float bottom) {
    return ui_padding(ui_scale(left), ui_scale(right), ui_scale(top), ui_scale(bottom));
}

void text(const std::string& words, int32_t font, float size, const PortColour& colour, float spacing = 0,
          float line_height = 0, uint8_t wrap = kUiWrapNever, int32_t underline = -1) {
    ui_words(words, font, size, colour, spacing, wrap, line_height, underline);
}

// The width, in ui_font_size units, that `words` take: the panel's texts go to ui_text at their design size,
// which the kit scales once, while ui_text_width measures a text given at ui_font_size(size), already scaled;
// so the size is handed over with the display's scale taken out.
float laid_width(int32_t font, float size, const std::string& words) {
    // A scale factor of zero or less would make the division below meaningless, so it counts as 1.
    const float scale = ui_scale_factor() > 0 ? ui_scale_factor() : 1;
    return ui_text_width(font, size / scale, words.c_str(), 0);
}

// --- painters ------------------------------------------------------------
void dashed_line(float x0, float y0, float x1, float y1, const PortColour& colour, float thickness) {
    // The dashes are placed by distance along the line, as fractions of its length, so the same
    // code serves horizontal, vertical and slanted lines.
    const float length = std::hypot(x1 - x0, y1 - y0);
    const float dash   = ui_font_size(kDashLength);
    const float step   = dash + ui_font_size(kDashGap);
    // A step of zero would never move the loop on, and a line without length has no direction to
    // divide by.
    if (length <= 0 || step <= 0) {
        return;
    }
    for (float at = 0; at < length; at += step) {
        // The last dash is cut at the line's end. With a dash of 6, a gap of 4 and a length of 25,
        // the dashes run 0-6, 10-16 and 20-25.
        const float end = std::min(length, at + dash);
        draw_line(x0 + (x1 - x0) * at / length, y0 + (y1 - y0) * at / length, x0 + (x1 - x0) * end / length,
                  y0 + (y1 - y0) * end / length, colour, thickness);
    }
}

// The sides are walked in one direction round the box, each starting at the corner where the last
// one ended, so every corner has a dash beginning at it.
void dashed_frame(float x, float y, float w, float h, const PortColour& colour, float thickness) {
    dashed_line(x, y, x + w, y, colour, thickness);
    dashed_line(x + w, y, x + w, y + h, colour, thickness);
    dashed_line(x + w, y + h, x, y + h, colour, thickness);
    dashed_line(x, y + h, x, y, colour, thickness);
}

float one_px() {
    // Never thinner than one pixel, so frames do not fade out when the interface is scaled down.
    return std::max(1.0f, ui_font_size(1));
}

// A row of the list: a panel, lighter when selected or hovered, framed when changed, a bar when selected.
void paint_row(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p  = theme_palette();
    const uint32_t          f  = paint.flags;
    const bool              up = (f & (kLookSelected | kLookHovered)) != 0;
    draw_fill_rect(x, y, w, h, up ? p.seatFillHovered : p.seatFill, ui_font_size(3));
    // The changed frame wins over the hovered edge, so a changed row keeps its colour under the
    // pointer and only its fill lightens. The harder flag counts here only together with the
    // changed one.
    if ((f & kLookChanged) != 0) {
        draw_frame_rect(x, y, w, h, (f & kLookHarder) != 0 ? harder_red(0.55f) : accent(0.45f),
                        ui_font_size(3), one_px());
    } else {
        draw_frame_rect(x, y, w, h, up ? p.seatEdgeHovered : p.seatEdge, ui_font_size(3), one_px());
    }
    // Drawn last, so that the bar lies over the left edge of the frame.
    if ((f & kLookSelected) != 0) {
        draw_fill_rect(x, y, ui_font_size(3), h, accent(), 0);
    }
}

// The brief's frame: solid, or dashed while another row is previewed.
void paint_brief(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    draw_fill_rect(x, y, w, h, p.cardShade, ui_font_size(4));
    if ((paint.flags & kLookDashed) != 0) {
        dashed_frame(x, y, w, h, p.panelEdge, one_px());
    } else {
        draw_frame_rect(x, y, w, h, p.panelEdge, ui_font_size(4), one_px());
    }
}

// A choice chip: the current one filled with a bar along its bottom, a hovered one lit, a grey dot at the
// top right of the Classic choice, a red one on a harder choice.
void paint_chip(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    const uint32_t          f = paint.flags;
    const float             r = ui_font_size(3);
    if ((f & kLookCurrent) != 0) {
        draw_fill_rect(x, y, w, h, p.segmentSelectedTop, r);
        draw_fill_rect(x, y + h - ui_font_size(3), w, ui_font_size(3),
                       (f & kLookHarder) != 0 ? harder_red() : accent(), 0);
    } else {
        draw_fill_rect(x, y, w, h, (f & kLookHovered) != 0 ? p.seatFillHovered : p.seatFill, r);
    }
    draw_frame_rect(x, y, w, h, (f & kLookHovered) != 0 ? p.seatEdgeHovered : p.seatEdge, r, one_px());
    const float dot = ui_font_size(6);
    // A chip has room for one dot, so the Classic mark is tested first and the harder mark shows
    // only on other choices.
    if ((f & kLookClassic) != 0) {
        draw_fill_rect(x + w - dot - ui_font_size(4), y + ui_font_size(4), dot, dot, classic_blue(), dot / 2);
    } else if ((f & kLookHarder) != 0) {
        draw_fill_rect(x + w - dot - ui_font_size(4), y + ui_font_size(4), dot, dot, harder_red(), dot / 2);
    }
}

// An option tab: the current one a filled panel with an accent line inside its top edge; the others a
// gradient, lighter when hovered.
void paint_tab(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    const float             r = ui_font_size(3);
    if ((paint.flags & kLookCurrent) != 0) {
        draw_fill_rect(x, y, w, h, p.panelFace, r);
        draw_frame_rect(x, y, w, h, p.panelEdge, r, one_px());
        // Inset by the frame's own thickness on both sides, so the accent line sits inside the
        // frame instead of covering it.
        draw_fill_rect(x + one_px(), y + one_px(), w - 2 * one_px(), ui_font_size(2), accent(), 0);
        return;
    }
    const bool hovered = (paint.flags & kLookHovered) != 0;
    draw_gradient_rect(x, y, w, h, hovered ? p.segmentSelectedTop : p.segmentTop,
                       hovered ? p.segmentSelectedBottom : p.segmentBottom, false, r);
    draw_frame_rect(x, y, w, h, p.lineDim, r, one_px());
}

// The effect card: a panel with a bar 3 wide at its left, red when the shown value is harder, bright while a
// hovered choice is previewed (then dashed), the accent colour when changed, grey-blue when Classic.
void paint_effect_card(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    const uint32_t          f = paint.flags;
    draw_fill_rect(x, y, w, h, p.seatFill, ui_font_size(3));
    draw_frame_rect(x, y, w, h, p.seatEdge, ui_font_size(3), one_px());
    // The order of the tests is the rule: harder beats a preview, a preview beats changed, and
    // Classic is what remains. A hovered choice that is harder therefore still gets a red bar, and
    // only the dashes below tell that it is a preview.
    const PortColour bar  = (f & kLookHarder) != 0    ? harder_red()
                            : (f & kLookDashed) != 0  ? bright()
                            : (f & kLookChanged) != 0 ? accent()
                                                      : classic_blue();
    const float      side = ui_font_size(3);
    if ((f & kLookDashed) != 0) {
        // The line is placed half its thickness in from the edge, so that the dashed bar takes the
        // same strip as the solid one.
        dashed_line(x + side / 2, y, x + side / 2, y + h, bar, side);
    } else {
        draw_fill_rect(x, y, side, h, bar, 0);
    }
}

void paint_round(float x, float y, float w, float h, const PortUiPaint& paint) {
    // A radius of half the shorter side makes a square box a disc. The colour comes from the
    // style's faceTop, which is how round_badge and the mode tab's dot hand it over.
    draw_fill_rect(x, y, w, h, paint.style.faceTop, std::min(w, h) / 2);
}

// --- small pieces ------------------------------------------------------------------------------------------
int32_t display_position(int32_t row) {
    // The inverse of kMutatorDisplayOrder: it searches for the position that holds the row. A row
    // that is not in the table gives position 0, so the arrow keys still have a place to start
    // from.
    for (int32_t i = 0; i < 10; ++i) {
        if (kMutatorDisplayOrder[i] == row) {
            return i;
        }
    }
    return 0;
}

void gap_of(float height) {
    ui_gap(height);
}

void round_badge(const std::string& number, float side) {
    PortUiElement badge = ui_decl(nullptr, 0);
    badge.layout.width  = ui_fixed(ui_font_size(side));
    badge.layout.height = ui_fixed(ui_font_size(side));
    badge.layout.alignX = kUiAlignCentre;
    badge.layout.alignY = kUiAlignCentre;
    PortUiStyle look;
    look.faceTop     = accent();
    badge.customData = ui_custom_paint(&paint_round, look, 0, 0);
    ui_open(badge);
    text(number, kFontBold, 13, rgb_colour(0x000000, 1));
    ui_close();
}

// The shown set's choice that the pointer is over, applied: true when one was.
bool apply_hovered_choice(PortMutators& shown, int32_t row) {
    bool any  = false;
    // Tries one group of choices. The choice already in force is skipped, since hovering it would
    // preview no change, and the first other one under the pointer is written into the shown set.
    // The set passed in is a copy made by the caller, so the real one stays as it is.
    auto look = [&](const char* name, int32_t kind, uint32_t base) {
        const int32_t current = mutator_row_choice(shown, kind);
        for (int32_t i = 0; i < mutator_row_choice_count(kind); ++i) {
            if (ui_pointer_over(ui_id(name, base + uint32_t(i))) && i != current) {
                apply_mutator_choice(shown, kind, i);
                any = true;
                return;
            }
        }
    };
    if (row != kRowRich) {
        look("skmutchip", row, uint32_t(row * kChipStride));
        return any;
    }
    // These ids are the dropdown names used in rich_choices with _item added, so the two places
    // have to be renamed together.
    look("skmutwhere_item", kRowRich, 0);
    // Chance and distance are looked at only for the values of rich that open their dropdowns in
    // rich_choices. The test reads the shown set after a hovered place has been applied to it.
    if (shown.rich >= 1 && shown.rich <= 3) {
        look("skmutchance_item", kRowRichChance, 0);
    }
    if (shown.rich == 2) {
        look("skmutradius_item", kRowRichRadius, 0);
    }
    return any;
}

void title_block(bool may_change) {
    // The title and the line under it share a row while it fits (it wraps under a narrow panel), so that the
    // list keeps the height the rows are worked out from.
    PortUiElement line   = ui_decl(nullptr, 0);
    line.layout.width    = ui_grow();
    line.layout.childGap = gap(14);
    line.layout.alignY   = kUiAlignCentre;
    ui_open(line);
    PortUiElement title = ui_decl("skmuttitle", 0);
    ui_open(title);
    text(translate("MUTATORS"), kFontWide, 16, bright(), 0.04f);
    ui_close();
    ui_request_tooltip(title.id.id, translate("Mutators"),
                       translate("They change the game past the classic rules, the same for every player, so "
                                 "they play by Vantrell\xe2\x80\x99s, and its replay and save keep them."));
    PortUiElement words = ui_decl(nullptr, 0);
    words.layout.width  = ui_grow();
    ui_open(words);
    text(translate(may_change
                       ? "One set for every player. Any mutator plays by Vantrell rules, and the replay "
                         "keeps the set."
                       : "The host\xe2\x80\x99s set, the same for every player. Any mutator plays by "
                         "Vantrell rules."),
         kFontText, 15, normal(), 0, 1, kUiWrapWords);
    ui_close();
    ui_close();
    gap_of(16);
}

bool presets_block(const PortMutatorsPanelInput& input) {
    PortMutators& set = *input.set;
    // The word and the segments share a line, so that the list below keeps the height the rows are worked
    // out from.
    PortUiElement line   = ui_decl(nullptr, 0);
    line.layout.childGap = gap(12);
    line.layout.alignY   = kUiAlignCentre;
    ui_open(line);
    text(translate("Presets"), kFontBold, 16, bright());
    std::vector<std::string> names;
    // Runs one past the presets: the extra last segment stands for a set that matches none of
    // them.
    for (int32_t i = 0; i <= kMutatorPresetCount; ++i) {
        names.push_back(mutator_preset_name(i));
    }
    const char* labels[kMutatorPresetCount + 1];
    for (size_t i = 0; i < names.size(); ++i) {
        labels[i] = ui_frame_string(names[i]);
    }
    const int32_t  match   = mutator_preset_of(set);
    // A set that matches no preset lights the extra segment, whose index is kMutatorPresetCount.
    const int32_t  current = match >= 0 ? match : kMutatorPresetCount;
    // One bit per segment. The extra segment can never be picked, and without the right to change
    // none can. Were there 4 presets, the masks would be 1 << 4 = 16 for the last segment alone
    // and (1 << 5) - 1 = 31 for all five.
    const uint32_t disabled =
        input.may_change ? 1u << kMutatorPresetCount : (1u << (kMutatorPresetCount + 1)) - 1;
    const char*   tip = translate(input.may_change ? "Any other set of the mutators below."
                                                   : "The host chooses the mutators.");
    const int32_t clicked =
        ui_segmented_choice("skpreset", labels, kMutatorPresetCount + 1, current, disabled, tip, 34);
    ui_close();
    // Picking the preset already in force is not reported as a change, so the caller has nothing
    // to pass on for it.
    if (!input.may_change || clicked < 0 || clicked >= kMutatorPresetCount || clicked == match) {
        return false;
    }
    // The preset replaces the whole set, so units is saved first and put back: a preset does not
    // decide it. A further member that presets should leave alone needs the same treatment.
    const int32_t units = set.units;
    set                 = mutator_preset(clicked);
    set.units           = units;
    return true;
}

void row_element(const PortMutatorsPanelInput& input, int32_t row, float row_height, bool hovered) {
    const PortMutators& set      = *input.set;
    const bool          selected = panel_state.selected_row == row;
    const bool          changed  = mutator_row_differs(set, row);
    // Asked only of a changed row, so a row at Classic is never painted red.
    const bool          harder   = changed && mutator_row_is_below_classic(set, row);
    PortUiElement       element  = ui_decl("skmutrow", uint32_t(row));
    element.layout.width         = ui_grow();
    element.layout.height        = ui_fixed(ui_font_size(row_height));
    element.layout.padding       = pad(14, 14, 0, 0);
    element.layout.childGap      = gap(8);
    element.layout.alignY        = kUiAlignCentre;
    const uint32_t flags         = (selected ? kLookSelected : 0) | (hovered ? kLookHovered : 0) |
                           (changed ? kLookChanged : 0) | (harder ? kLookHarder : 0);
    element.customData = ui_custom_paint(&paint_row, {}, 0, flags);
    ui_open(element);
    text(mutator_row_label(row), kFontBold, 16, selected || hovered ? bright() : normal());
    // The badge shows only while the mutator is off; once it is in use, the space beside the label
    // is left to its value.
    if (row == kRowRich && set.rich == 0) {
        new_badge();
    }
    ui_spacer();
    if (changed) {
        text(mutator_value_label(set, row), kFontBold, 15, harder ? harder_red() : accent());
    } else {
        text(translate("Classic"), kFontText, 15, dim());
    }
    ui_close();
}

// Draws the groups and their rows and reads the clicks. It returns true when a row was clicked,
// even the one already selected; the caller then has the brief treat the selection as chosen in
// this same frame.
bool list_block(const PortMutatorsPanelInput& input, float row_height, int32_t hovered_row) {
    PortUiElement list    = ui_decl("skmutlist", 0);
    list.layout.width     = ui_fixed(ui_font_size(kListWidth));
    list.layout.direction = kUiTopToBottom;
    list.layout.childGap  = gap(5);
    bool clicked_row      = false;
    ui_open(list);
    for (size_t g = 0; g < std::size(kGroups); ++g) {
        PortUiElement header  = ui_decl(nullptr, 0);
        // The first header has no space above it, so the list starts level with the brief beside
        // it.
        header.layout.padding = pad(4, 4, g == 0 ? 0 : 12, 5);
        ui_open(header);
        text(ui_upper(translate(kGroups[g].name)), kFontWide, 12, dim(), 0.06f, 1);
        ui_close();
        for (int32_t i = 0; i < kGroups[g].count; ++i) {
            const int32_t row = kMutatorDisplayOrder[kGroups[g].first + i];
            row_element(input, row, row_height, row == hovered_row);
            // Read after the row has been drawn, so the clicked row itself is painted as selected
            // from the next frame on.
            if (ui_clicked(ui_id("skmutrow", uint32_t(row)))) {
                panel_state.selected_row = row;
                clicked_row              = true;
            }
        }
    }
    ui_close();
    return clicked_row;
}

// The Rich resources row's choices: where, how far and how likely, and the announcement.
bool rich_choices(const PortMutatorsPanelInput& input) {
    // Two sets are in play here: the shown one, with a hovered choice applied, decides which
    // dropdowns are open, while the real one gives the current values and takes the picks.
    // Hovering a place can so open the dropdowns that go with it before anything is chosen.
    const PortMutators& shown   = panel_state.shown_set;
    PortMutators&       set     = *input.set;
    // While another row is merely previewed its choices are for looking at, so nothing may be
    // picked until that row has been selected.
    const bool          usable  = input.may_change && !panel_state.previewing_row;
    bool                changed = false;
    // Takes a dropdown's answer, where -1 means nothing was picked. Picking the value already in
    // force leaves the set alone and does not count as a change.
    auto                take    = [&](int32_t kind, int32_t picked) {
        if (usable && picked >= 0 && picked != mutator_row_choice(set, kind)) {
            apply_mutator_choice(set, kind, picked);
            changed = true;
        }
    };
    take(kRowRich, mutator_dropdown_row(
                       "skmutwhere", translate("Where"),
                       translate("Which bases may turn rich: those past each start\xe2\x80\x99s natural, "
                                 "those at least a distance from every start, only the farthest, or "
                                 "every base. Off has none, as Classic."),
                       230, kRowRich, true, false, input));
    PortUiElement pair   = ui_decl(nullptr, 0);
    pair.layout.childGap = gap(16);
    ui_open(pair);
    // Distance matters only for rich 2. The dropdown stays in place when closed, so the line does
    // not jump as the choice above changes.
    take(kRowRichRadius,
         mutator_dropdown_row(
             "skmutradius", translate("Distance"),
             translate("How far a base must be from every start, in a straight line, to turn "
                       "rich: in tiles, or a share of the map\xe2\x80\x99s size, its width and "
                       "height averaged. For Outside a radius."),
             150, kRowRichRadius, shown.rich == 2, false, input));
    take(kRowRichChance,
         mutator_dropdown_row(
             "skmutchance", translate("Chance"),
             translate("The chance a base far enough from every start turns rich at. Bases "
                       "that mirror each other are rolled together. Not for Off or Every base, "
                       "which roll nothing."),
             110, kRowRichChance, shown.rich >= 1 && shown.rich <= 3, true, input));
    ui_close();
    PortUiElement announce  = ui_decl("skmutannounce", 0);
    const bool    can_flip  = usable && shown.rich != 0;
    // The bit is stored the other way round: set means silent, and clear, as in a value of 0,
    // means the announcement is on. The checkbox is therefore ticked when the bit is clear, and a
    // click flips that one bit and leaves the other rules alone.
    const bool    announced = (set.rich_rules & kRichAnnounceBit) == 0;
    if (ui_checkbox(announce, translate("Announce at the start"), 0, announced, can_flip)) {
        set.rich_rules ^= kRichAnnounceBit;
        changed = true;
    }
    ui_request_tooltip(
        announce.id.id, translate("Announce at the start"),
        translate("On, the game\xe2\x80\x99s first message says how many bases turned rich, or "
                  "why none did. Off, it says nothing, and players find the gold and violet "
                  "bases on the map."));
    return changed;
}

// 13. The effect card: the worked-out sentence of the shown set's row, never shorter than the longest
// sentence any of the row's choices gives, so that it does not jump while the pointer moves.
void effect_card() {
    const PortMutatorsPanelState& st      = panel_state;
    const int32_t                 row     = st.shown_row;
    const bool                    changed = mutator_row_differs(st.shown_set, row);
    const bool                    harder  = changed && mutator_row_is_below_classic(st.shown_set, row);
    PortUiElement                 card    = ui_decl("skmuteff", 0);
    card.layout.width                     = ui_grow();
    // The first number is a minimum, so the card can still grow when its sentence needs more than
    // was measured.
    card.layout.height  = PortUiSizing{effect_card_min_height(st.shown_set, row), 0, kUiSizeFit};
    // effect_card_min_height takes these 14 and 10 off the box and adds them back by hand, and it
    // repeats the text size 15 and line height 1.4 used below. Changing one of them here means
    // changing it there, or the measured height no longer fits.
    card.layout.padding = pad(14, 14, 10, 10);
    const uint32_t flags =
        (harder ? kLookHarder : 0) | (st.previewing_choice ? kLookDashed : 0) | (changed ? kLookChanged : 0);
    card.customData = ui_custom_paint(&paint_effect_card, {}, 0, flags);
    ui_open(card);
    PortUiElement words = ui_decl(nullptr, 0);
    words.layout.width  = ui_grow();
    ui_open(words);
    // Asked for after the minimum height has been measured, so the sentence kept in the state is
    // the one for the shown set and not for a set that was only being tried.
    panel_state.effect_text = mutator_effect_text(st.shown_set, row);
    text(panel_state.effect_text, kFontText, 15, bright(), 0, 1.4f, kUiWrapWords);
    ui_close();
    ui_close();
}

// Draws the right-hand side for the shown row: name, description, illustration, choices and effect
// card. It returns true when a pick altered the real set. The caller must have settled shown_row,
// previewing_row and shown_set beforehand.
bool brief_block(const PortMutatorsPanelInput& input, float width) {
    const int32_t row      = panel_state.shown_row;
    PortUiElement brief    = ui_decl("skmutbrief", 0);
    brief.layout.width     = ui_grow();
    brief.layout.height    = ui_grow();
    brief.layout.direction = kUiTopToBottom;
    brief.layout.padding   = pad(18, 18, 16, 16);
    brief.layout.childGap  = gap(12);
    brief.customData = ui_custom_paint(&paint_brief, {}, 0, panel_state.previewing_row ? kLookDashed : 0);
    ui_open(brief);
    PortUiElement line   = ui_decl(nullptr, 0);
    line.layout.width    = ui_grow();
    line.layout.childGap = gap(10);
    line.layout.alignY   = kUiAlignCentre;
    ui_open(line);
    text(mutator_row_label(row), kFontBold, 24, bright());
    if (row == kRowRich) {
        new_badge();
    }
    if (panel_state.previewing_row) {
        ui_spacer();
        text(translate("CLICK TO CHOOSE"), kFontWide, 11, dim(), 0.06f);
    }
    ui_close();
    text(translate(kDescriptions[row]), kFontText, 16, normal(), 0, 1.4f, kUiWrapWords);
    // The illustration takes the height the choices and the effect card leave.
    PortUiElement picture = ui_decl("skmutart", 0);
    picture.layout.width  = ui_grow();
    picture.layout.height = ui_grow();
    // The row number travels in the paint flags, which is how the one illustration painter knows
    // what to draw.
    picture.customData    = ui_custom_paint(&mutator_illustration, {}, 0, uint32_t(row));
    ui_open(picture);
    ui_close();
    bool changed = false;
    if (row == kRowRich) {
        changed = rich_choices(input);
    } else {
        PortMutators&            set   = *input.set;
        const int32_t            count = mutator_row_choice_count(row);
        std::vector<std::string> words;
        uint32_t                 harder = 0;
        for (int32_t i = 0; i < count; ++i) {
            words.push_back(mutator_choice_label(row, i));
            // Bit i marks choice i as harder, so a row can have at most 32 choices before the
            // shift goes out of range.
            harder |= mutator_choice_is_below_classic(row, i) ? 1u << i : 0u;
        }
        // Taken from the real set and not the shown one, so the current mark stays on the chosen
        // chip while another is hovered. Only the hover look and the effect card follow the
        // pointer.
        const int32_t current = mutator_row_choice(set, row);
        // A default-built set is the Classic game, so its nearest choice is the chip that gets the
        // Classic dot.
        const int32_t classic = mutator_row_nearest_choice(PortMutators(), row);
        const bool    usable  = input.may_change && !panel_state.previewing_row;
        // The last argument is the width left inside the brief: the panel less its padding (22 +
        // 22 = 44), the list, the gap between the columns (18) and the brief's own padding (18 +
        // 18 = 36). A panel 1000 wide leaves 1000 - 44 - 300 - 18 - 36 = 602. It has to follow any
        // change to those paddings.
        const int32_t picked  = mutator_choice_chips("skmutchip", row * kChipStride, words, current, classic,
                                                     harder, usable, width - 44 - kListWidth - 18 - 36);
        if (usable && picked >= 0 && picked != mutator_row_choice(set, row)) {
            apply_mutator_choice(set, row, picked);
            changed = true;
        }
    }
    effect_card();
    ui_close();
    return changed;
}

}  // namespace

// Hands out the live state, not a copy: what a caller writes to it is seen by the next frame, and
// the reference stays valid for the whole run.
PortMutatorsPanelState& mutators_panel_state() {
    return panel_state;
}

// Counts the lines a text takes by filling each one greedily, word by word. Only spaces break a
// line, runs of them count as one, and an empty text has 0 lines. If a line holds 10 letters,
// "aaaa bbbb cc" takes 2: the first two words need 9 and the third would make it 12.
int32_t text_line_count(const std::string& words, int32_t font, float pixel_size, float width) {
    auto width_of = [&](const std::string& line) {
        return text_width(font, pixel_size, 0, line.c_str(), int32_t(line.size()));
    };
    int32_t     lines = 0;
    std::string line;
    size_t      at = 0;
    // The bound includes the size itself so that a text ending in a space still finishes: the last
    // piece is then empty and is skipped, and the next position lies past the end.
    while (at <= words.size()) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) {
            end = words.size();
        }
        const std::string word = words.substr(at, end - at);
        at                     = end + 1;
        if (word.empty()) {
            continue;
        }
        // The first word of a line is taken without measuring it, so a word wider than the whole
        // line counts as one line and the loop still moves on.
        if (line.empty()) {
            line = word;
            ++lines;
        } else if (width_of(line + ' ' + word) <= width) {
            line += ' ';
            line += word;
        } else {
            line = word;
            ++lines;
        }
    }
    return lines;
}

// Finds the lowest height at which the card need not resize while the pointer moves over the
// choices. It words every choice of the row as a trial, counts the wrapped lines of each and takes
// the most. The answer also never drops below the height the card has had for the same row, width
// and map.
float effect_card_min_height(const PortMutators& shown, int32_t row) {
    PortMutatorsPanelState&     st  = panel_state;
    const PortLayoutElementData box = ui_element_box(ui_id("skmuteff", 0));
    // Before the card has been laid out once there is no width to wrap against, so it gets no
    // minimum for that frame.
    if (!box.found) {
        return 0;
    }
    const std::string map = st.shown_map_preview != nullptr ? st.shown_map_preview->name : st.shown_map_title;
    // The box is last frame's: on the frame the row, width or map changes it was laid out for the old one,
    // and its height is no floor for the new.
    const bool fresh = row != st.card_row || box.box.w != st.card_width || map != st.card_map;
    if (fresh) {
        st.card_row   = row;
        st.card_width = box.box.w;
        st.card_map   = map;
        st.card_floor = 0;
    }
    // The width left for the text, less the card's 14 of padding on each side.
    const float inner = box.box.w - 2 * ui_px(ui_scale(14));
    const float size  = std::round(ui_scaled(ui_scale(15)));
    int32_t     most  = 0;
    auto        count = [&](const PortMutators& set) {
        most = std::max(most, text_line_count(mutator_effect_text(set, row), kFontText, size, inner));
    };
    // Raised only while the trial sets are worded, and lowered again below. An early return added
    // between the two would leave it raised for the real sentence.
    st.measuring = true;
    for (int32_t i = 0; i < mutator_row_choice_count(row); ++i) {
        // Each trial starts from a fresh copy of the shown set, so one choice does not leak into
        // the next and the members of other rows keep their shown values.
        PortMutators set = shown;
        apply_mutator_choice(set, row, i);
        count(set);
        // Only the rich row has further choices to try, and only for the places that roll a
        // chance. The others are done after their one sentence.
        if (row != kRowRich || set.rich < 1 || set.rich > 3) {
            continue;
        }
        // Chance and distance are varied one at a time, each with the other at its shown value,
        // not in every combination. With 5 chances and 4 distances, rich 2 words 1 + 5 + 4 = 10
        // sentences and not 20.
        for (int32_t c = 0; c < mutator_row_choice_count(kRowRichChance); ++c) {
            PortMutators chance = set;
            apply_mutator_choice(chance, kRowRichChance, c);
            count(chance);
        }
        for (int32_t d = 0; set.rich == 2 && d < mutator_row_choice_count(kRowRichRadius); ++d) {
            PortMutators distance = set;
            apply_mutator_choice(distance, kRowRichRadius, d);
            count(distance);
        }
    }
    st.measuring     = false;
    // Once row, width and map have held for a frame, the box's last height is a true one for them
    // and may raise the floor. The floor only rises until one of the three changes.
    st.card_floor    = fresh ? 0 : std::max(st.card_floor, box.box.h);
    const float line = std::round(ui_scaled(ui_scale(15) * 1.4f));
    // Lines times line height plus the padding above and below. With nothing scaled, a line is 15
    // * 1.4 = 21, so a longest sentence of 3 lines gives 3 * 21 + 20 = 83, unless the floor is
    // higher.
    return std::max(float(most) * line + 2 * ui_px(ui_scale(10)), st.card_floor);
}

float mutators_panel_row_height(float height) {
    // What is left of the height after the fixed parts, 310 in all, is shared among the ten rows.
    // A height of 700 gives (700 - 310) / 10 = 39; below 610 the rows stay at 30 and above 730 at
    // 42. The fixed parts mirror paddings and gaps set in mutators_panel and title_block, so the
    // two have to change together.
    return std::clamp((height - 18 - 20 - 26 - 16 - 38 - 18 - 124 - 50) / 10, 30.0f, 42.0f);
}

void mutators_panel_select_row(int32_t position) {
    // Takes a display position and wraps it at both ends. The remainder of a negative number is
    // negative in C++, hence the added 10: -1 becomes 9, and 12 becomes 2.
    panel_state.selected_row = kMutatorDisplayOrder[((position % 10) + 10) % 10];
}

// Draws one frame of the panel and returns true when the set was changed in it. The order matters:
// last frame's layout tells what is hovered, that settles the shown row and set, and only then are
// the blocks declared, since they read the state and not the pointer.
bool mutators_panel(float x, float y, float width, float height, const PortMutatorsPanelInput& input) {
    if (input.set == nullptr) {
        return false;
    }
    // The illustrations' art is made once, on the first frame that shows the panel.
    mutator_icon_atlas_load();
    fog_mask_build();
    PortMutatorsPanelState& st = panel_state;
    // The state can be written from outside through mutators_panel_state, so the row is brought
    // into range before it serves as an index.
    st.selected_row            = std::clamp(st.selected_row, 0, 9);
    // 2. The row shown: the last hovered row, else the selected one.
    int32_t hovered_row = -1;
    // The rows have not been declared yet in this frame, so this asks about the places they had in
    // the last one.
    for (int32_t row = 0; row < 10; ++row) {
        if (ui_pointer_over(ui_id("skmutrow", uint32_t(row)))) {
            hovered_row = row;
        }
    }
    st.shown_row      = hovered_row >= 0 ? hovered_row : st.selected_row;
    st.previewing_row = st.shown_row != st.selected_row;
    // 3. The shown set: the set with a hovered choice of the selected row applied.
    st.shown_set = *input.set;
    // A choice is previewed only on the selected row and only by someone who may change it. The
    // call comes last in the condition because it alters the shown set, so it must not run when
    // either test fails.
    st.previewing_choice =
        !st.previewing_row && input.may_change && apply_hovered_choice(st.shown_set, st.shown_row);
    // 4. Published for the effect texts and the rich-base preview.
    st.shown_map_preview = input.map_preview;
    // The title is kept as a string, which cannot be built from a null pointer, so a missing one
    // becomes empty.
    st.shown_map_title   = input.map_title != nullptr ? input.map_title : "";
    st.shown_speed_name =
        input.speed_name != nullptr && *input.speed_name != 0 ? input.speed_name : "Fastest";
    st.shown_use_map_settings = input.use_map_settings;
    // 5.
    PortUiElement box;
    ui_place_box(box, "skmutbox", x, y, width, height);
    box.layout.direction = kUiTopToBottom;
    box.layout.padding   = pad(22, 22, 18, 20);
    box.layout.childGap  = gap(18);
    ui_panel_look(box, 2);
    ui_open(box);
    // 6. - 7.
    PortUiElement head    = ui_decl(nullptr, 0);
    head.layout.width     = ui_grow();
    head.layout.direction = kUiTopToBottom;
    ui_open(head);
    title_block(input.may_change);
    bool changed = presets_block(input);
    ui_close();
    // 8. - 10.
    PortUiElement body   = ui_decl(nullptr, 0);
    body.layout.width    = ui_grow();
    body.layout.height   = ui_grow();
    body.layout.childGap = gap(18);
    ui_open(body);
    const bool clicked_row = list_block(input, mutators_panel_row_height(height), hovered_row);
    // A click on a row has just chosen what the brief shows.
    if (clicked_row) {
        // The shown row was settled before the click was read, so it is moved on here; the brief
        // is then drawn solid and with usable choices in this very frame.
        st.shown_row      = st.selected_row;
        st.previewing_row = false;
    }
    // The call stands on the left of the || on purpose: with the operands swapped, a preset click
    // would skip it and the brief would be missing for a frame.
    changed = brief_block(input, width) || changed;
    ui_close();
    ui_close();
    // 14.
    if (changed) {
        // After a change the preview is over, and the shown set is taken again from the real one,
        // so whatever reads the state after this call sees what was really chosen.
        st.selected_row      = st.shown_row;
        st.previewing_row    = false;
        st.previewing_choice = false;
        st.shown_set         = *input.set;
    }
    return changed;
}

// Handles the arrows: up and down walk the list in display order, left and right step through the
// choices of the selected row. It returns true when an arrow was pressed, even if nothing could
// change, so the caller knows the key was meant for the panel; the change itself is reported
// through the optional pointer.
bool mutators_panel_keys(const PortMutatorsPanelInput& input, bool* changed) {
    if (changed != nullptr) {
        *changed = false;
    }
    const bool up    = ui_key_pressed(int32_t(plat::kKeyUp));
    const bool down  = ui_key_pressed(int32_t(plat::kKeyDown));
    const bool left  = ui_key_pressed(int32_t(plat::kKeyLeft));
    const bool right = ui_key_pressed(int32_t(plat::kKeyRight));
    if (!up && !down && !left && !right) {
        return false;
    }
    PortMutatorsPanelState& st = panel_state;
    const int32_t           p  = display_position(std::clamp(st.selected_row, 0, 9));
    if (down) {
        st.selected_row = kMutatorDisplayOrder[(p + 1) % 10];
    } else if (up) {
        // Adding 9 and wrapping at 10 steps back by one without going negative: from position 0 it
        // gives 9, the end of the list.
        st.selected_row = kMutatorDisplayOrder[(p + 9) % 10];
    }
    // Comes after the up and down step, so when both kinds of key are pressed in one frame the
    // change goes to the newly selected row.
    if ((left || right) && input.may_change && input.set != nullptr) {
        const int32_t row    = st.selected_row;
        const int32_t count  = mutator_row_choice_count(row);
        const int32_t n      = mutator_row_nearest_choice(*input.set, row);
        const int32_t target = std::clamp(right ? n + 1 : n - 1, 0, count - 1);
        // A value that lies between the choices, or past them, is no exact choice. At the end of
        // the range the target then equals the nearest choice, yet it still has to be applied.
        // With 5 choices, right at choice 4 does nothing, but right on a value past it snaps to 4.
        if (target != n || mutator_row_choice(*input.set, row) != n) {
            apply_mutator_choice(*input.set, row, target);
            if (changed != nullptr) {
                *changed = true;
            }
        }
    }
    return true;
}

// Draws a row of chips, wrapped to the given width, and returns the index of the clicked one or
// -1. It changes no set; the caller applies the answer. The harder argument has bit i set for each
// harder choice.
int32_t mutator_choice_chips(const char* id, int32_t index_base, const std::vector<std::string>& words,
                             int32_t current, int32_t classic, uint32_t harder, bool clickable,
                             float wrap_width) {
    std::vector<float> widths;
    for (const std::string& word : words) {
        // The text's width plus 22 of room, in unscaled units: the wrapping works on these
        // numbers, and each chip scales its own width when it is declared.
        widths.push_back(laid_width(kFontText, 15, word) + 22);
    }
    const char* own     = ui_frame_string(id != nullptr ? id : "");
    int32_t     clicked = -1;
    ui_chip_lines(widths, wrap_width, kChipGap, [&](size_t at) {
        const auto    i    = int32_t(at);
        PortUiElement chip = ui_decl(own, uint32_t(index_base + i));
        const bool    over = clickable && ui_pointer_over(chip.id);
        // The bound keeps the shift defined, as a 32-bit value cannot be shifted by 32 or more.
        const bool    is_h = i < 32 && (harder >> i & 1u) != 0;
        if (clickable && ui_clicked(chip.id)) {
            clicked = i;
        }
        chip.layout.width    = ui_fixed(ui_font_size(widths[at]));
        chip.layout.height   = ui_fixed(ui_font_size(kChipHeight));
        chip.layout.alignX   = kUiAlignCentre;
        chip.layout.alignY   = kUiAlignCentre;
        const uint32_t flags = (i == current ? kLookCurrent : 0) | (over ? kLookHovered : 0) |
                               (i == classic ? kLookClassic : 0) | (is_h ? kLookHarder : 0);
        chip.customData = ui_custom_paint(&paint_chip, {}, 0, flags);
        ui_open(chip);
        text(words[at], kFontText, 15, !clickable ? dim() : i == current || over ? bright() : normal());
        ui_close();
        // Tooltips go only with chips that can be clicked. Classic is tested first, in the same
        // order as the dots in paint_chip, so the dot and the words agree.
        if (clickable && i == classic) {
            ui_request_tooltip(chip.id.id, ui_frame_string(words[at]), translate("Classic\xe2\x80\x99s."));
        } else if (clickable && is_h) {
            ui_request_tooltip(chip.id.id, ui_frame_string(words[at]), translate("Harder than Classic."));
        }
    });
    return clicked;
}

// Draws a labelled dropdown for one row and returns the picked index, or -1. An unopened row dims
// its label as well, while a player who may not change the set sees a normal label beside a locked
// dropdown.
int32_t mutator_dropdown_row(const char* id, const char* label, const char* tooltip, float width, int32_t row,
                             bool open, bool short_words, const PortMutatorsPanelInput& input) {
    std::vector<std::string> words;
    for (int32_t i = 0; i < mutator_row_choice_count(row); ++i) {
        std::string word = mutator_choice_label(row, i);
        if (short_words) {
            // Keeps what stands before the first space: a label like "50% chance" would become
            // "50%". A label without a space is kept whole.
            word = word.substr(0, word.find(' '));
        }
        words.push_back(std::move(word));
    }
    const std::string name    = id != nullptr ? id : "";
    const bool        enabled = input.may_change && open;
    PortUiElement     line    = ui_decl(ui_frame_string(name + "l"), 0);
    line.layout.childGap      = gap(10);
    line.layout.alignY        = kUiAlignCentre;
    ui_open(line);
    text(label != nullptr ? label : "", kFontBold, 15, open ? normal() : dim());
    // A value below 0 means that there is no set or that the set's value is none of the choices.
    // In the second case the dropdown is given the value's own label to show, so a custom value is
    // still readable.
    const int32_t current = input.set != nullptr ? mutator_row_choice(*input.set, row) : -1;
    const int32_t picked  = ui_dropdown(
         name.c_str(), 0, width, words, current, enabled ? kDropdownNormal : kDropdownLocked, nullptr,
        current < 0 && input.set != nullptr ? ui_frame_string(mutator_value_label(*input.set, row)) : nullptr,
         0);
    ui_close();
    // Tied to the whole line, so the label shows the tooltip as well as the dropdown.
    ui_request_tooltip(line.id.id, label, tooltip);
    return enabled ? picked : -1;
}

void new_badge() {
    PortUiElement badge    = ui_decl(nullptr, 0);
    badge.layout.padding   = pad(6, 6, 2, 2);
    badge.backgroundColour = ui_colour(PortColour{1, 0.8235f, 0.2902f, 1});
    ui_corner_radius(badge, 3);
    ui_open(badge);
    text(translate("NEW"), kFontWide, 10, rgb_colour(0x000000, 1), 0.06f);
    ui_close();
}

// --- the summary card ----------------------------------------------------

int32_t mutator_changed_rows(const PortMutators& set) {
    // The number of rows that differ from Classic. The summary card and the option tabs take their
    // counts from here, so they agree on what is on.
    int32_t n = 0;
    for (int32_t row = 0; row < 10; ++row) {
        n += mutator_row_differs(set, row) ? 1 : 0;
    }
    return n;
}

std::string mutators_summary_status(const PortMutators& set) {
    const int32_t n = mutator_changed_rows(set);
    const int32_t p = mutator_preset_of(set);
    // The count is tested before the preset, so a set equal to Classic reads as none on even if a
    // preset matches it. Three changed rows that match no preset give "3 ON".
    return n == 0   ? std::string(translate("NONE ON"))
           : p >= 0 ? ui_upper(mutator_preset_name(p))
                    : translate_format("{0} ON", {std::to_string(n)});
}

std::string mutators_summary_button(const PortMutators& set, bool may_change) {
    return translate(mutator_changed_rows(set) > 0 ? "Change Mutators"
                     : may_change                  ? "Choose Mutators"
                                                   : "See Mutators");
}

bool mutators_summary_card(const PortMutatorsPanelInput& input) {
    // A copy, with the Classic defaults in place of a missing set, so the card can be drawn
    // without one.
    const PortMutators set  = input.set != nullptr ? *input.set : PortMutators();
    const int32_t      n    = mutator_changed_rows(set);
    PortUiElement      card = ui_decl("skmutsum", 0);
    card.layout.width       = ui_grow();
    card.layout.direction   = kUiTopToBottom;
    card.layout.padding     = pad(16, 16, 14, 14);
    card.layout.childGap    = gap(10);
    // The mode's card and this one are one look: lit when something differs from the defaults.
    card.customData = ui_custom_paint(&paint_mode_card, {}, 0, n > 0 ? kModePaintChanged : 0);
    ui_open(card);
    PortUiElement header = ui_decl(nullptr, 0);
    header.layout.width  = ui_grow();
    header.layout.alignY = kUiAlignCentre;
    ui_open(header);
    text(translate("MUTATORS"), kFontWide, 16, bright(), 0.04f);
    ui_spacer();
    PortUiElement status  = ui_decl("skmutsumstate", 0);
    status.layout.padding = pad(8, 8, 3, 3);
    status.border         = ui_border(n > 0 ? accent() : dim(), 1, 1, 1, 1);
    ui_corner_radius(status, 3);
    ui_open(status);
    text(mutators_summary_status(set), kFontWide, 12, n > 0 ? accent() : dim(), 0.04f);
    ui_close();
    ui_close();
    if (n > 0) {
        // The two lists run side by side, since the callback gets only an index: entry i of both
        // is the same chip. They are filled in display order, so the card lists the changes as the
        // panel does.
        std::vector<int32_t> rows;
        std::vector<float>   widths;
        for (int32_t row : kMutatorDisplayOrder) {
            if (mutator_row_differs(set, row)) {
                rows.push_back(row);
                widths.push_back(laid_width(kFontBold, 14, mutator_row_label(row)) +
                                 laid_width(kFontText, 14, mutator_value_label(set, row)) + 20);
            }
        }
        ui_chip_lines(widths, kCardWrap, kChipGap, [&](size_t i) {
            const int32_t row     = rows[i];
            const bool    harder  = mutator_row_is_below_classic(set, row);
            PortUiElement chip    = ui_decl("skmutsumchip", uint32_t(row));
            chip.layout.padding   = pad(9, 9, 4, 4);
            chip.layout.childGap  = gap(5);
            chip.backgroundColour = ui_colour(harder ? harder_red(0.18f) : accent(0.12f));
            chip.border           = ui_border(harder ? harder_red(0.7f) : accent(0.6f), 1, 1, 1, 1);
            ui_corner_radius(chip, 3);
            ui_open(chip);
            text(mutator_row_label(row), kFontBold, 14, harder ? harder_red() : accent());
            text(mutator_value_label(set, row), kFontText, 14, bright());
            ui_close();
        });
    } else {
        text(translate(
                 "The game plays as Classic: the map\xe2\x80\x99s resources, 50 minerals, 4 workers, 200 "
                 "supply."),
             kFontText, 14, normal(), 0, 1.4f, kUiWrapWords);
    }
    PortUiElement button = ui_decl("skmutgo", 0);
    // The button opens nothing itself; the card returns whether it was used, and acting on that is
    // up to the caller.
    button.layout.height = ui_fixed(ui_font_size(34));
    const bool used =
        ui_small_button(button, ui_frame_string(mutators_summary_button(set, input.may_change)), 'U', true);
    ui_close();
    return used;
}

// --- the option tabs ---------------------------------------------------------------------------------------

int32_t options_tab_underline(const std::string& label, char letter) {
    // Finds which character of a tab's label to underline for its hotkey, ignoring case. The start
    // of a word is preferred: 'O' in "GAME OPTIONS" gives 5. Otherwise the first match serves: 'U'
    // in "MUTATORS" gives 1. With no match, as a translated label may have, it gives -1 and
    // nothing is underlined.
    const char lower = char(letter >= 'A' && letter <= 'Z' ? letter + 32 : letter);
    const char upper = char(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
    int32_t    index = 0, first = -1;
    bool       word_start = true;
    for (size_t i = 0; i < label.size(); ++index) {
        const unsigned char c    = static_cast<unsigned char>(label[i]);
        size_t              next = i + 1;
        // Skips the UTF-8 continuation bytes, which have the form 10xxxxxx. The index therefore
        // counts characters and not bytes, and an accented letter before the match does not shift
        // the underline.
        while (next < label.size() && (static_cast<unsigned char>(label[next]) & 0xC0) == 0x80) {
            ++next;
        }
        // Only a single-byte character can match, so no byte of a longer one is taken for the
        // letter.
        const bool match = next == i + 1 &&
                           (c == static_cast<unsigned char>(lower) || c == static_cast<unsigned char>(upper));
        if (match && word_start) {
            return index;
        }
        // Remembered but not returned yet, because a word further on may still start with the
        // letter.
        if (match && first < 0) {
            first = index;
        }
        word_start = next == i + 1 && (c == ' ' || c == '\t');
        i          = next;
    }
    return first;
}

// Builds the line at the right of the tabs from the mode's title and the name of the set, joined
// by a middle dot. A mode with an unnamed set gives its title, then "Custom set", then "Vantrell
// rules"; with neither there is only the Classic sentence.
std::string options_tabs_summary(const PortMutators& set, const char* mode_title) {
    std::vector<std::string> parts;
    if (mode_title != nullptr && mode_title[0] != '\0') {
        parts.emplace_back(mode_title);
    }
    if (mutator_changed_rows(set) > 0) {
        const int32_t p = mutator_preset_of(set);
        parts.push_back(p >= 0 ? mutator_preset_name(p) : std::string(translate("Custom set")));
    }
    if (parts.empty()) {
        return translate("No mutators \xc2\xb7 as Classic");
    }
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : " \xc2\xb7 ") + part;
    }
    return translate_format("{0} \xc2\xb7 Vantrell rules", {joined});
}

// Draws the bar of option tabs and returns the id of the tab clicked, or -1. The current tab does
// not answer clicks, so a result always means a switch. The mode tab exists only when a mode title
// is given.
int32_t options_tabs(float x, float y, float width, int32_t current, const PortMutators& set,
                     const char* title, const char* tooltip, const char* mode_title, const char* mode_tag,
                     int32_t mode_badge) {
    const int32_t n         = mutator_changed_rows(set);
    const bool    with_mode = mode_title != nullptr && mode_title[0] != '\0';
    struct Tab {
        int32_t     id;
        char        letter;
        std::string label;
    };
    std::vector<Tab> tabs;
    tabs.push_back(
        {kOptionsTabGame, 'O',
         title != nullptr && title[0] != '\0' ? std::string(title) : std::string(translate("GAME OPTIONS"))});
    if (with_mode) {
        tabs.push_back({kOptionsTabMode, 'M', ui_upper(mode_title)});
    }
    tabs.push_back({kOptionsTabMutators, 'U', translate("MUTATORS")});
    // The room at the sides of each label: 22 with two tabs, and with three 18, or 11 when the bar
    // is narrower than 800, so that all of them fit.
    const float across = tabs.size() == 2 ? 22 : width < kTabCountWide ? 11 : 18;

    PortUiElement bar;
    ui_place_box(bar, "skvtabs", x, y, width, 46);
    bar.layout.childGap = gap(4);
    // Tabs stand on the bottom of the bar, so the current one, 44 high against 40, rises above its
    // neighbours.
    bar.layout.alignY   = kUiAlignEnd;
    ui_open(bar);
    int32_t answer = -1;
    float   used   = 0;
    for (size_t i = 0; i < tabs.size(); ++i) {
        const Tab&    tab     = tabs[i];
        const bool    is_cur  = tab.id == current;
        // The element id uses the position in the bar, not the tab's id: the mutators tab is 1
        // without a mode and 2 with one. The answer is taken from tab.id for that reason.
        PortUiElement element = ui_decl("skvtab", uint32_t(i));
        const bool    hovered = !is_cur && ui_pointer_over(element.id);
        if (!is_cur && ui_clicked(element.id)) {
            answer = tab.id;
        }
        element.layout.height   = ui_fixed(ui_font_size(is_cur ? 44 : 40));
        element.layout.padding  = pad(across, across, 0, 0);
        element.layout.childGap = gap(10);
        element.layout.alignY   = kUiAlignCentre;
        element.customData =
            ui_custom_paint(&paint_tab, {}, 0, (is_cur ? kLookCurrent : 0) | (hovered ? kLookHovered : 0));
        ui_open(element);
        if (tab.id == kOptionsTabMode) {
            PortUiElement dot = ui_decl(nullptr, 0);
            dot.layout.width  = ui_fixed(ui_font_size(9));
            dot.layout.height = ui_fixed(ui_font_size(9));
            PortUiStyle look;
            look.faceTop   = accent();
            dot.customData = ui_custom_paint(&paint_round, look, 0, 0);
            ui_open(dot);
            ui_close();
        }
        // The mode's label gets no underline; its hotkey is named in the tooltip instead.
        text(tab.label, kFontWide, 15, is_cur || hovered ? bright() : normal(), 0.04f, 0, kUiWrapNever,
             tab.id == kOptionsTabMode ? -1 : options_tab_underline(tab.label, tab.letter));
        const int32_t badge = tab.id == kOptionsTabMutators ? n : tab.id == kOptionsTabMode ? mode_badge : 0;
        if (badge > 0) {
            round_badge(std::to_string(badge), 22);
        }
        ui_close();
        if (tab.id == kOptionsTabGame) {
            const bool titled = title != nullptr && title[0] != '\0';
            ui_request_tooltip(
                element.id.id, translate(titled ? "Options" : "Game Options"),
                tooltip != nullptr && tooltip[0] != '\0'
                    ? tooltip
                    : translate("The game type, speed, rules and start positions, and the map. "
                                "Hotkey: O"));
        } else if (tab.id == kOptionsTabMode) {
            ui_request_tooltip(
                element.id.id, mode_title,
                ui_frame_string(
                    mode_tag != nullptr && mode_tag[0] != '\0'
                        ? translate_format("The game type this game is played as, from the {0} "
                                           "mod: its presets and every setting it offers. Hotkey: M",
                                           {mode_tag})
                        : std::string(translate("The game type this game is played as, from a mod: "
                                                "its presets and every setting it offers. Hotkey: "
                                                "M"))));
        } else {
            ui_request_tooltip(
                element.id.id, translate("Mutators"),
                translate("One set of mutators for every player: what the map holds, what each "
                          "player starts with, supply, the fog, build time and tech. Hotkey: U"));
        }
        const PortLayoutElementData laid = ui_element_box(element.id);
        // Adds up the widths the tabs had in the last layout, each with the gap of 4 after it, to
        // know what is left for the summary. A tab not laid out yet adds nothing.
        used += laid.found ? laid.box.w + ui_font_size(4) : 0;
    }
    // The summary takes what the tabs leave, cut to it once the bar has been laid out.
    const std::string summary = options_tabs_summary(set, with_mode ? mode_title : nullptr);
    const bool        differs = with_mode || n > 0;
    PortUiElement     rest    = ui_decl("skvtabsum", 0);
    rest.layout.width         = ui_grow();
    rest.layout.height        = ui_fixed(ui_font_size(40));
    rest.layout.alignX        = kUiAlignEnd;
    rest.layout.alignY        = kUiAlignCentre;
    rest.layout.padding       = pad(0, 10, 0, 0);
    ui_open(rest);
    const PortLayoutElementData whole = ui_element_box(ui_id("skvtabs", 0));
    // The bar less the tabs and the summary's right padding of 10. Unscaled, a bar of 900 with 600
    // used leaves 290. Before the first layout there is no width to cut to, so the summary is then
    // given whole.
    const float                 left  = whole.found ? whole.box.w - ui_font_size(10) - used : 0;
    text(whole.found && left > 0 ? ui_ellipsize(summary, kFontText, ui_scale(15), left) : summary, kFontText,
         15, differs ? accent() : dim());
    ui_close();
    ui_close();
    return answer;
}
