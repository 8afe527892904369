// The replays screen's list: the filter bar, the head band, one row of six cells per filtered entry, the
// empty texts, and the row of tabs above the screen's panel.
#include <algorithm>
#include <string>
#include <vector>

#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_replays.h"
#include "port/front/port_front_replays_actions.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

constexpr PortColour kOwnBadge     = {1.0f, 0.894f, 0.565f, 1.0f};
constexpr PortColour kClassicBadge = {0.620f, 0.800f, 0.953f, 1.0f};
// Serves both the badge of an unreadable file and the dot of a replay that does not play.
constexpr PortColour kMark         = {1.0f, 0.478f, 0.416f, 1.0f};
constexpr float      kRowHeight    = 58;
// Used by head_band for its height and by replays_list_layout to work out the rows per page, so
// both follow a change here.
constexpr float      kHeadHeight   = 36;
constexpr float      kRowMargin    = 14;
constexpr float      kCellGap      = 12;
// The fixed columns after the name: map, players, length, played, the mark.
constexpr float kColumns[5] = {200, 190, 80, 120, 40};
// The list's height less the head band and the filter bar, in rows.
constexpr float kBarHeight = 64;

const char* const kDash = "—";

// Widths and heights of elements go through fs, gaps and padding through units. name_width has to
// use the same one for each part as the layout does, or the cut names no longer fit their cell.
float fs(float v) {
    return ui_font_size(v);
}
float units(float v) {
    return ui_px(ui_scale(v));
}

PortColour with_alpha(PortColour c, float a) {
    c.a = a;
    return c;
}

// The painters of the badge, the mark and the tab number read only the border colour, so the rest
// of the style keeps its defaults.
PortUiStyle colour_style(const PortColour& c) {
    PortUiStyle s;
    s.border = c;
    return s;
}

void paint_format_badge(float x, float y, float w, float h, const PortUiPaint& paint) {
    draw_frame_rect(x, y, w, h, paint.style.border, ui_scaled(3), std::max(1.0f, ui_scaled(1)));
}

// The halo goes down first and the dot over it. Each radius is half the width, which makes a
// square element round: a 10 by 10 mark at scale 1 gets a halo 16 wide with radius 8.
void paint_unplayable_mark(float x, float y, float w, float h, const PortUiPaint& paint) {
    const float halo = ui_scaled(3);
    draw_fill_rect(x - halo, y - halo, w + 2 * halo, h + 2 * halo, with_alpha(paint.style.border, 0.25f),
                   (w + 2 * halo) / 2);
    draw_fill_rect(x, y, w, h, paint.style.border, w / 2);
}

void paint_tab_number(float x, float y, float w, float h, const PortUiPaint& paint) {
    draw_frame_rect(x, y, w, h, paint.style.border, ui_scaled(3), std::max(1.0f, ui_scaled(1)));
}

// Paints from back to front: glow, face, border, base line. The base line comes last because it
// lies over the lower edge of the border.
void paint_replay_tab(float x, float y, float w, float h, const PortUiPaint& paint) {
    const float r = ui_scaled(4);
    if (paint.flags & kPaintActive) {
        const float o = ui_scaled(4);
        // The glow reaches out by o to the left, the right and the top, but its height grows by o
        // only once, so it ends level with the tab's bottom edge and does not spill onto what lies
        // below.
        draw_frame_rect(x - o, y - o, w + 2 * o, h + o, with_alpha(paint.style.glow, 0.35f), r + o, o);
    }
    draw_gradient_rect(x, y, w, h, paint.style.faceTop, paint.style.faceBottom, false, r);
    draw_frame_rect(x, y, w, h, paint.style.border, r, std::max(2.0f, ui_scaled(2)));
    if (paint.flags & kPaintActive) {
        draw_fill_rect(x, y + h - ui_scaled(3), w, ui_scaled(3), paint.style.baseLine, 0);
    }
}

// Gives the width left for the name column, taken from the list's measured box, since the text has
// to be cut before the row is laid out. Until the list has a box, 400 design units stand in.
float name_width() {
    const PortLayoutElementData list = ui_element_box(ui_id("rplist", 0));
    if (!list.found) {
        return fs(400);
    }
    float fixed = 0;
    for (const float c : kColumns) {
        fixed += fs(c);
    }
    // Takes off the two row margins, the five gaps between six cells and the fixed columns, which
    // add up to 630. At scale 1 a list 1260 wide leaves 1260 - 28 - 60 - 4 - 630 = 538. A new
    // column changes the number of gaps as well as kColumns. A narrow list gives 0, never a
    // negative width.
    return std::max(0.0f, list.box.w - 2 * units(kRowMargin) - 5 * units(kCellGap) - fs(4) - fixed);
}

void badge(const PortReplayEntry& e) {
    // Readability is tested first, here and for the letters below, so info.own decides only for an
    // entry that could be read.
    const PortColour& c = !e.readable ? kMark : e.info.own ? kOwnBadge : kClassicBadge;
    PortUiElement     b = ui_decl(nullptr, 0);
    b.layout.width      = ui_fixed(fs(38));
    b.layout.height     = ui_fixed(fs(20));
    b.layout.alignX     = kUiAlignCentre;
    b.layout.alignY     = kUiAlignCentre;
    b.customData        = ui_custom_paint(&paint_format_badge, colour_style(c), 0, 0);
    ui_open(b);
    ui_text(!e.readable ? "?" : e.info.own ? "VQ" : "CL", kFontBold, 11, 0.06f, c, -1, 0, kUiWrapNever);
    ui_close();
}

// Lays out one row and handles its click. The position counts within the filtered list and must be
// inside it, as it is not checked here; the index it leads to counts within entries and is what
// selection uses.
void layout_row(int32_t position, float w) {
    PortReplaysScreen&      s     = replays_screen();
    const int32_t           index = s.filtered[static_cast<size_t>(position)];
    const PortReplayEntry&  e     = s.entries[static_cast<size_t>(index)];
    const PortThemePalette& p     = theme_palette();
    const bool              on    = index == s.selected;
    // The id carries the entry's index, not the row's position, so hover and clicks stay with the
    // same replay while the list scrolls.
    PortUiElement           row   = ui_decl("rprow", static_cast<uint32_t>(index));
    const bool              hover = ui_pointer_over(row.id);
    row.layout.width              = ui_grow();
    row.layout.height             = ui_fixed(fs(kRowHeight));
    row.layout.padding            = ui_padding(units(kRowMargin), units(kRowMargin), 0, 0);
    row.layout.alignY             = kUiAlignCentre;
    row.layout.childGap           = static_cast<uint16_t>(units(kCellGap));
    row.border                    = ui_border(on ? p.segmentBar : p.lineDim, on ? 3 : 0, 0, 0, 1);
    if (on) {
        row.backgroundColour = ui_colour(p.highlight);
    } else if (hover) {
        row.backgroundColour = ui_colour(p.itemHover);
    }
    ui_open(row);
    const bool    plays   = replay_plays(e, s.expansion_installed);
    PortUiElement cell    = ui_decl(nullptr, 0);
    cell.layout.width     = ui_grow();
    cell.layout.direction = kUiTopToBottom;
    cell.layout.childGap  = static_cast<uint16_t>(units(1));
    ui_open(cell);
    PortUiElement line   = ui_decl(nullptr, 0);
    line.layout.childGap = static_cast<uint16_t>(units(8));
    line.layout.alignY   = kUiAlignCentre;
    ui_open(line);
    badge(e);
    // A replay that does not play keeps the dimmer colour even when selected or under the pointer.
    const PortColour& name_colour = !plays          ? p.labelSecondary
                                    : (on || hover) ? p.labelHovered
                                                    : p.labelPrimary;
    // The 46 taken off is the badge's width of 38 and the gap of 8 beside it. ui_ellipsize gets
    // the font size in design units but the width already scaled.
    ui_text(ui_frame_string(ui_ellipsize(e.name, kFontText, 18, w - fs(46))), kFontText, 18, 0, name_colour,
            -1, 0, kUiWrapNever);
    ui_close();
    std::string under = e.relative_name;
    if (e.readable && !e.expansion) {
        under += " · Dunmarrow";
    }
    ui_text(ui_frame_string(ui_ellipsize(under, kFontText, 13, w)), kFontText, 13, 0, p.labelDisabled, -1, 0,
            kUiWrapNever);
    ui_close();
    ui_table_cell(kColumns[0], e.readable ? e.map_title : kDash, p.labelSecondary, 16, kUiAlignStart);
    ui_table_cell(kColumns[1], e.readable ? e.matchup : kDash, p.labelSecondary, 16, kUiAlignStart);
    ui_table_cell(kColumns[2], e.readable ? replay_length_text(e.frames, e.speed) : kDash, p.labelPrimary, 16,
                  kUiAlignEnd);
    // The file's write time is known without reading the replay, so this cell is filled even where
    // the three before it show the dash.
    ui_table_cell(kColumns[3], relative_time_text(e.write_time), p.labelSecondary, 16, kUiAlignStart);
    // This cell is laid out for a playable replay too, left empty, so that the columns keep their
    // places in each row.
    PortUiElement last = ui_decl(nullptr, 0);
    last.layout.width  = ui_fixed(fs(kColumns[4]));
    last.layout.alignX = kUiAlignCentre;
    last.layout.alignY = kUiAlignCentre;
    ui_open(last);
    if (!plays) {
        PortUiElement mark = ui_decl("rpmark", static_cast<uint32_t>(index));
        mark.layout.width  = ui_fixed(fs(10));
        mark.layout.height = ui_fixed(fs(10));
        mark.customData    = ui_custom_paint(&paint_unplayable_mark, colour_style(kMark), 0, 0);
        ui_open(mark);
        ui_close();
    }
    ui_close();
    ui_close();
    if (ui_clicked(row.id)) {
        // The selection comes before the watch because replays_watch acts on the selected entry.
        // It also does its own check, so a double click on a replay that does not play only
        // selects it. The colours above were chosen before the click, so the clicked row is
        // highlighted from the next frame.
        const bool twice = ui_double_click(row.id);
        replays_select(index);
        if (twice) {
            replays_watch();
        }
    }
}

// Repeats the rows' margins, gap and column widths, with a growing first cell, so that each
// heading stands over its column.
void head_band() {
    const PortThemePalette& p    = theme_palette();
    PortUiElement           band = ui_decl("rphead", 0);
    band.layout.width            = ui_grow();
    band.layout.height           = ui_fixed(fs(kHeadHeight));
    band.layout.padding          = ui_padding(units(kRowMargin), units(kRowMargin), 0, 0);
    band.layout.childGap         = static_cast<uint16_t>(units(kCellGap));
    band.layout.alignY           = kUiAlignCentre;
    band.backgroundColour        = ui_colour(p.listFace);
    ui_open(band);
    PortUiElement first = ui_decl(nullptr, 0);
    first.layout.width  = ui_grow();
    ui_open(first);
    ui_text(translate("REPLAY"), kFontBold, 12, 0.05f, p.notesLabel, -1, 0, kUiWrapNever);
    ui_close();
    static const char* const kHeads[] = {"MAP", "PLAYERS", "LENGTH", "PLAYED"};
    for (int i = 0; i < 4; ++i) {
        // LENGTH, at index 2, is aligned to the end like the lengths in the rows.
        ui_table_cell(kColumns[i], translate(kHeads[i]), p.notesLabel, 12,
                      i == 2 ? kUiAlignEnd : kUiAlignStart);
    }
    // An empty heading over the mark's column; without it the growing first cell would take up
    // that space and push the headings out of line.
    ui_table_cell(kColumns[4], "", p.notesLabel, 12, kUiAlignCentre);
    ui_close();
}

}  // namespace

void ui_table_cell(float width, const std::string& text, const PortColour& colour, float size,
                   uint8_t align) {
    PortUiElement cell = ui_decl(nullptr, 0);
    cell.layout.width  = ui_fixed(fs(width));
    cell.layout.alignX = align;
    ui_open(cell);
    // The limit is scaled the same way as the cell's width, so the cut text fits the cell exactly
    // as it is laid out.
    ui_text(ui_frame_string(ui_ellipsize(text, kFontText, size, fs(width))), kFontText, size, 0, colour, -1,
            0, kUiWrapNever);
    ui_close();
}

// Lays out the search field and the three filters and notes whether one of them was used. The
// entries are filtered again at most once a frame, at the end, and before replays_list_layout
// reads the filtered list.
void replays_filter_bar() {
    PortReplaysScreen&      s   = replays_screen();
    const PortThemePalette& p   = theme_palette();
    PortUiElement           bar = ui_decl("rpfilters", 0);
    bar.layout.width            = ui_grow();
    bar.layout.padding          = ui_padding(units(14), units(14), units(12), units(12));
    bar.layout.childGap         = static_cast<uint16_t>(units(10));
    bar.layout.alignY           = kUiAlignCentre;
    bar.border                  = ui_border(p.lineDim, 0, 0, 0, 2);
    ui_open(bar);
    PortUiElement search = ui_decl("rpsearch", 0);
    search.layout.width  = ui_fixed(fs(320));
    search.layout.height = ui_fixed(fs(36));
    // A click on the field gives it the focus and a press anywhere else takes it away, both before
    // the field is laid out, so that it gets this frame's letters or not accordingly.
    if (ui_clicked(search.id)) {
        s.search_focused = true;
    } else if (ui_frame_input().leftPressed && !ui_pointer_over(search.id)) {
        s.search_focused = false;
    }
    // ui_text_field edits the search in place and reports only Enter, so a change is found by
    // comparing with this copy.
    const std::string before = s.search;
    // Enter ends the search once the field has the letters typed in the same frame.
    if (ui_text_field(search, s.search, kReplaysSearchBytes, translate("Search names, maps, players"),
                      s.search_focused)) {
        s.search_focused = false;
    }
    bool                     changed = s.search != before;
    // "Every profile" takes place 0, which shifts the names by one: a chosen 2 is names[1], the
    // meaning profile_filter has elsewhere. The names must be added in their own order.
    std::vector<std::string> who     = {translate("Every profile")};
    for (const std::string& name : s.names) {
        who.push_back(translate_format("{0}’s", {name}));
    }
    const int32_t profile = ui_dropdown("rpwho", 0, 190, who, s.profile_filter, 0, nullptr, nullptr, 0);
    // A negative return means that nothing was chosen this frame; 0 is a real choice, the one that
    // lifts the filter. The game and format choices below work the same way, and their option
    // order is the numbering of their filters.
    if (profile >= 0) {
        s.profile_filter = profile;
        changed          = true;
    }
    const int32_t game = ui_dropdown("rpgame", 0, 190, {translate("All games"), "Dunmarrow", "Ashen Rim"},
                                     s.game_filter, 0, nullptr, nullptr, 0);
    if (game >= 0) {
        s.game_filter = game;
        changed       = true;
    }
    const char* const formats[] = {translate("Any format"), translate("Classic"), translate("Vantrell")};
    const int32_t     format    = ui_segmented_choice("rpfmt", formats, 3, s.format_filter, 0, nullptr, 34);
    if (format >= 0) {
        s.format_filter = format;
        changed         = true;
    }
    ui_close();
    if (changed) {
        replays_apply_filters();
        // Back to the top, since the old first row belonged to a list that may have been longer.
        s.first_row = 0;
    }
}

// Lays out the panel and only the rows that fit, scrolling by whole rows through first_row. The
// rows per page come from the box measured at the end of the previous call, so a change of size
// takes effect one frame later.
void replays_list_layout() {
    PortReplaysScreen&      s    = replays_screen();
    const PortThemePalette& p    = theme_palette();
    PortUiElement           list = ui_decl("rplist", 0);
    list.layout.width            = ui_grow();
    list.layout.height           = ui_grow();
    list.layout.direction        = kUiTopToBottom;
    list.clip.vertical           = true;
    ui_panel_look(list, 2);
    ui_open(list);
    // Runs before the count is taken, because it may refill the filtered list; the rows below then
    // index the new one.
    replays_filter_bar();
    head_band();
    const PortUiId id    = ui_id("rplist", 0);
    const int32_t  count = static_cast<int32_t>(s.filtered.size());
    // The furthest first row: 25 entries at 10 a page give 15, and a list shorter than a page
    // gives 0. It is never negative, which std::clamp below needs for its range.
    const int32_t  last  = s.rows_per_page < count ? count - s.rows_per_page : 0;
    int32_t        l     = s.first_row + ui_wheel_steps(ui_pointer_over(id), 1) * 3;
    if (s.scroll_to_selection) {
        // The request is used up even when the filters hide the selected entry; the position is
        // then -1 and the scroll stays where it was.
        s.scroll_to_selection = false;
        const auto    at      = std::find(s.filtered.begin(), s.filtered.end(), s.selected);
        const int32_t pos     = at == s.filtered.end() ? -1 : static_cast<int32_t>(at - s.filtered.begin());
        if (pos >= 0 && pos < l) {
            l = pos;
        } else if (pos >= 0 && pos >= l + s.rows_per_page) {
            // Scrolls just far enough to make the selection the last row: position 12 at 10 rows a
            // page gives 12 - 10 + 1 = 3, and rows 3 to 12 show. One above the view becomes the
            // first row instead.
            l = pos - s.rows_per_page + 1;
        }
    }
    // Also pulls the view back when the list has become shorter since the last frame.
    s.first_row   = std::clamp(l, 0, last);
    const float w = name_width();
    // A click is handled inside layout_row, so whatever it starts must leave the filtered list
    // alone: the count was taken before the loop.
    for (int32_t position = s.first_row; position < std::min(count, s.first_row + s.rows_per_page);
         ++position) {
        layout_row(position, w);
    }
    if (count == 0) {
        PortUiElement empty  = ui_decl("rpempty", 0);
        empty.layout.width   = ui_grow();
        empty.layout.padding = ui_padding(units(30), units(30), units(30), units(30));
        ui_open(empty);
        ui_text(translate(
                    s.entries.empty()
                        ? "No replays yet. Each game you play leaves one here, as LastReplay and in AutoSave."
                        : "No replay matches."),
                kFontText, 17, 0, p.labelSecondary, -1, 0, kUiWrapWords);
        ui_close();
    }
    ui_close();
    const PortLayoutElementData box = ui_element_box(id);
    if (box.found) {
        // Only whole rows count: a box 680 high at scale 1 gives (680 - 36 - 64) / 58 = 10.
        // kBarHeight stands for the filter bar, which has no fixed height of its own, so a change
        // to its padding or field height belongs there too. At least 1 row is kept however low the
        // box is.
        s.rows_per_page = std::max(
            1, static_cast<int32_t>((box.box.h - fs(kHeadHeight) - fs(kBarHeight)) / fs(kRowHeight)));
    }
}

// Floats the row of tabs over the screen, attached to the root and not to the list, so it takes no
// room from the panel. Labels and tooltips are matched by index; the first tooltip is null because
// it is never requested.
void replays_tabs() {
    static const char* const kLabels[] = {"My Replays", "Online", "Leaderboards", "Replay TV"};
    static const char* const kTips[]   = {
          nullptr,
          "Replays others put online, which Vantrell Online will keep and check. It does not exist yet.",
          "Vantrell Online's boards, whose games can be watched. They wait for Vantrell Online.",
          "One game after another, the camera going where the fighting is. It waits for Vantrell Online, and "
            "for a "
            "director that reads the replay ahead of the picture."};
    const PortThemePalette& p    = theme_palette();
    PortUiElement           tabs = ui_floating_decl("rptabs", 0, fs(58), fs(118), 21, 0, 0);
    tabs.floating.attachTo       = kUiAttachRoot;
    tabs.layout.childGap         = static_cast<uint16_t>(units(6));
    ui_open(tabs);
    for (uint32_t i = 0; i < 4; ++i) {
        PortUiElement tab   = ui_decl("rptab", i);
        const bool    over  = ui_pointer_over(tab.id);
        const bool    first = i == 0;
        tab.layout.height   = ui_fixed(fs(46));
        tab.layout.padding  = ui_padding(units(22), units(22), 0, 0);
        tab.layout.childGap = static_cast<uint16_t>(units(10));
        tab.layout.alignY   = kUiAlignCentre;
        PortUiStyle look;
        // Only the active tab acts, so the others show no hover look: their tooltips say why.
        look.faceTop    = first ? (over ? p.choiceTop : p.segmentSelectedTop) : p.segmentTop;
        look.faceBottom = first ? (over ? p.choiceBottom : p.segmentSelectedBottom) : p.segmentBottom;
        look.border     = first ? p.choiceEdge : p.segmentEdge;
        look.glow       = p.glow;
        look.baseLine   = p.segmentBar;
        // The flag makes paint_replay_tab draw the glow and the base line; for the other tabs
        // those two colours are set but not used.
        tab.customData  = ui_custom_paint(&paint_replay_tab, look, 0, first ? kPaintActive : 0);
        ui_open(tab);
        PortUiElement number = ui_decl(nullptr, 0);
        number.layout.width  = ui_fixed(fs(22));
        number.layout.height = ui_fixed(fs(22));
        number.layout.alignX = kUiAlignCentre;
        number.layout.alignY = kUiAlignCentre;
        number.customData =
            ui_custom_paint(&paint_tab_number, colour_style(first ? p.highlight : p.labelDisabled), 0, 0);
        ui_open(number);
        ui_text(ui_frame_string(std::to_string(i + 1)), kFontBold, 13, 0,
                first ? p.highlight : p.labelDisabled, -1, 0, kUiWrapNever);
        ui_close();
        ui_text(ui_frame_string(ui_upper(translate(kLabels[i]))), kFontWide, 16, 0.05f,
                first ? p.labelPrimary : p.labelDisabled, -1, 0, kUiWrapNever);
        ui_close();
        if (!first && over) {
            ui_request_tooltip(tab.id.id, translate(kLabels[i]), translate(kTips[i]));
        }
    }
    ui_close();
}
