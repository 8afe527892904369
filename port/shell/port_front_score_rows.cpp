/*
 * Lays out one table row of the score screen, a player, a team band, a folding team or a player
 * under a team, and paints it. score_row applies a click on the row to the shared ScoreState, then
 * declares nested boxes for the place, the name, three figures and the score. Painters such as
 * paint_row and paint_bar run as callbacks and get their input through the PortUiPaint: colours in
 * its style, one number and a set of flags. Figures are read as they count up, while their bars
 * are measured against final figures. Each finished row is also appended to rows_shown as plain
 * data.
 */
#include <algorithm>
#include <cmath>

#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_score_state.h"

namespace {

// Gold marks two different things: a winner's place and score, and the name of the local player or
// of a team with the local player in it.
constexpr uint32_t    kGold            = 0xFFE490;
constexpr uint32_t    kWinLine         = 0x7BD88F;
constexpr uint32_t    kPlayerName      = 0x64D0F9;
constexpr uint32_t    kMarkOutline     = 0x66D5FE;
constexpr uint32_t    kLocalRing       = 0xDAA308;
// Indexed by a force's number modulo 16, not by its position in the record.
constexpr uint32_t    kTeamColours[16] = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C, 0xF88C14, 0x088008,
                                          0xFCFC38, 0xCCE0D0, 0x00E4FC, 0xFC6854, 0x10FC18, 0x703014,
                                          0x7CACFC, 0xBCA45C, 0xECC4B0, 0x9090B8};
constexpr const char* kRaceInitials[3] = {"S", "V", "A"};

// The row background's flags.
constexpr uint32_t kRowCard    = 1;
constexpr uint32_t kRowHovered = 2;
// Shows only on a row that is neither a card, a band nor hovered; paint_row tests those first.
constexpr uint32_t kRowOdd     = 4;
constexpr uint32_t kRowLocal   = 8;
constexpr uint32_t kRowMarked  = 16;
constexpr uint32_t kRowBand    = 32;
constexpr uint32_t kRowSmall   = 64;

// A reference to the one shared state, so the folds and marks score_row changes here are seen by
// whoever reads the state next.
ScoreState& s() {
    return score_state();
}
float units(float v) {
    return ui_px(ui_scale(v));
}
PortColour rgb(uint32_t colour, float alpha = 1) {
    return theme_palette_colour(colour, alpha);
}
// The way back from a theme colour to 0xRRGGBB, without alpha. Channels are clamped and rounded to
// the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
uint32_t colour_rgb(const PortColour& c) {
    const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}
// No range check: the index must be that of a player in the record.
const PortRecordPlayer& player(int32_t i) {
    return s().record.players[static_cast<size_t>(i)];
}
int32_t team_count() {
    return static_cast<int32_t>(s().record.forces.size());
}
// A negative force, or one past the record's forces, counts as no team; with two forces only 0 and
// 1 are teams.
bool in_team(const PortRecordPlayer& p) {
    return p.force >= 0 && p.force < team_count();
}
bool local_team(int32_t team) {
    for (const PortRecordPlayer& p : s().record.players) {
        if (p.local != 0 && p.force == team) {
            return true;
        }
    }
    return false;
}

// The row's background over its height less the bottom gap (the paint's value, pixels).
void paint_row(float x, float y, float w, float h, const PortUiPaint& paint) {
    const uint32_t          f      = paint.flags;
    const PortThemePalette& pal    = theme_palette();
    const PortColour&       colour = paint.style.faceTop;
    // The element's height includes the gap to the next row. Taking it off here leaves the gap
    // unpainted, and the clamp keeps a gap larger than the row from giving a negative height.
    h                              = std::max(0.0f, h - paint.value);
    if ((f & kRowCard) != 0) {
        draw_fill_rect(x, y, w, h, (f & kRowHovered) != 0 ? pal.itemHover : pal.cardShade, ui_scaled(4));
        draw_frame_rect(x, y, w, h, pal.lineDim, ui_scaled(4), 1);
    } else {
        // One fill at most, in the order band, hovered, odd; an odd band therefore looks like an
        // even one.
        if ((f & kRowBand) != 0) {
            draw_fill_rect(x, y, w, h, rgb(0x124070, 0.28f), 0);
        } else if ((f & kRowHovered) != 0) {
            draw_fill_rect(x, y, w, h, pal.itemHover, 0);
        } else if ((f & kRowOdd) != 0) {
            draw_fill_rect(x, y, w, h, rgb(0x081E38, 0.30f), 0);
        }
        draw_fill_rect(x, y + h - 1, w, 1, rgb(0x276096, 0.22f), 0);
    }
    const float inset = ui_scaled((f & kRowSmall) != 0 ? 2 : 4);
    // The stripe in the row colour at the left edge, shortened by the inset at both ends; a low
    // row takes the smaller inset so that more of the stripe remains.
    draw_fill_rect(x, y + inset, ui_scaled(4), std::max(0.0f, h - 2 * inset), colour, ui_scaled(2));
    const PortColour local_ring = rgb(kLocalRing, 0.70f);
    // Both frames share one rectangle, so the wider mark is drawn first and the narrower local
    // ring over it. The other way round the opaque mark would cover the ring.
    if ((f & kRowMarked) != 0 && (f & kRowLocal) != 0) {
        draw_frame_rect(x, y, w, h, rgb(kMarkOutline), ui_scaled(4), ui_scaled(4));
        draw_frame_rect(x, y, w, h, local_ring, ui_scaled(4), ui_scaled(2));
    } else if ((f & kRowMarked) != 0) {
        draw_frame_rect(x, y, w, h, rgb(kMarkOutline), ui_scaled(4), ui_scaled(2));
    } else if ((f & kRowLocal) != 0) {
        draw_frame_rect(x, y, w, h, local_ring, ui_scaled(4), ui_scaled(2));
    }
}

// A badge: the fill (face) with an outline (border) of the paint's value wide.
void paint_badge(float x, float y, float w, float h, const PortUiPaint& paint) {
    draw_fill_rect(x, y, w, h, paint.style.faceTop, ui_scaled(3));
    draw_frame_rect(x, y, w, h, paint.style.border, ui_scaled(3), paint.value);
}

// A figure's bar: the track, and the fill of the paint's value (0 to 1) in the row colour.
void paint_bar(float x, float y, float w, float h, const PortUiPaint& paint) {
    draw_fill_rect(x, y, w, h, rgb(0x081E38, 0.90f), ui_scaled(2));
    // A zero figure shows the bare track. Without this return the minimum width below would draw a
    // sliver for it.
    if (paint.value <= 0) {
        return;
    }
    // Any figure above zero stays visible: the fill is at least one pixel and at least 0.6 % of
    // the track. With a track of 500 pixels and a value of 0.002 the plain width is 1, the minimum
    // 3, so 3 pixels are drawn. Values above 1 stop at the track's end.
    const float fill = std::max({w * std::min(1.0f, paint.value), 1.0f, w * 0.006f});
    draw_fill_rect(x, y, fill, h, paint.style.faceTop, ui_scaled(2));
    draw_fill_rect(x, y, fill, std::min(4.0f, h / 2), rgb(0xFFFFFF, 0.12f), ui_scaled(2));
    draw_frame_rect(x, y, fill, h, rgb(0xFFFFFF, 0.16f), ui_scaled(2), 1);
}

// A width of 0 means the box grows into the free room; a height of 0 leaves the height as ui_decl
// set it. Sizes are unscaled, units() is applied here.
PortUiElement fixed_box(float w, float h) {
    PortUiElement e = ui_decl(nullptr, 0);
    e.layout.width  = w > 0 ? ui_fixed(units(w)) : ui_grow();
    if (h > 0) {
        e.layout.height = ui_fixed(units(h));
    }
    return e;
}

// The painters take their main colour from faceTop, so this is all the style they need; only the
// badge sets a border as well.
PortUiStyle face(const PortColour& colour) {
    PortUiStyle look;
    look.faceTop = colour;
    return look;
}

// One figure cell: the shown value and its bar against the column's largest final figure.
float stat_cell(int64_t value, int64_t largest, const PortColour& row_colour, bool card, float value_box,
                float text_size, const PortColour& text_colour) {
    // The shown value runs towards its target while largest is already final, so the bar grows
    // with the count: 1,500 shown against 6,000 gives 0.25. A column of zeros gives 0 instead of a
    // division by zero.
    const float   fraction = largest > 0 ? static_cast<float>(value) / static_cast<float>(largest) : 0;
    PortUiElement cell     = fixed_box(0, 0);
    cell.layout.alignY     = kUiAlignCentre;
    cell.layout.direction  = card ? kUiTopToBottom : kUiLeftToRight;
    cell.layout.childGap   = static_cast<uint16_t>(units(card ? 5 : 10));
    ui_open(cell);
    // The formatted string is a temporary that dies with this statement, so the pointer used
    // further down has to come from ui_frame_string.
    const char* text = ui_frame_string(format_thousands(value));
    // On a card the figure stands above its bar. On a line it follows the bar in a box of fixed
    // width, aligned right, so the last digits of a column stand under each other.
    if (card) {
        ui_text(text, kFontMono, text_size, 0, text_colour, -1, 0, kUiWrapNever);
    }
    PortUiElement bar = fixed_box(0, card ? 12 : 8);
    bar.customData    = ui_custom_paint(&paint_bar, face(row_colour), fraction, 0);
    ui_open(bar);
    ui_close();
    if (!card) {
        PortUiElement box = fixed_box(value_box, 0);
        box.layout.alignX = kUiAlignEnd;
        ui_open(box);
        ui_text(text, kFontMono, text_size, 0, text_colour, -1, 0, kUiWrapNever);
        ui_close();
    }
    ui_close();
    return fraction;
}

// The largest final figure of a column over the players, or over the teams.
int64_t largest_figure(bool teams, int32_t column) {
    // Starting at 0 means an empty or all-zero column returns 0, which stat_cell takes as "no
    // bar".
    int64_t       most = 0;
    const int32_t tab  = s().tab;
    const int32_t n    = teams ? team_count() : static_cast<int32_t>(s().record.players.size());
    // Runs over every player or team of the record, not only the listed ones, so folding a team
    // leaves the other bars' scale alone. Players and teams have separate maxima.
    for (int32_t i = 0; i < n; ++i) {
        most =
            std::max(most, teams ? score_team_figure(i, tab, column) : score_player_figure(i, tab, column));
    }
    return most;
}

}  // namespace

void score_paint_chevron(float x, float y, float w, float h, const PortUiPaint& paint) {
    const float       cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) * 0.3f;
    const float       t = std::max(1.0f, std::min(w, h) * 0.14f);
    const PortColour& c = paint.style.faceTop;
    if ((paint.flags & kScoreChevronRight) != 0) {
        draw_line(cx - r / 2, cy - r, cx + r / 2, cy, c, t);
        draw_line(cx + r / 2, cy, cx - r / 2, cy + r, c, t);
    } else {
        const float d = (paint.flags & kScoreChevronUp) != 0 ? -1.0f : 1.0f;
        draw_line(cx - r, cy - d * r / 2, cx, cy + d * r / 2, c, t);
        draw_line(cx, cy + d * r / 2, cx + r, cy - d * r / 2, c, t);
    }
}

// The local player's leaving comes before any result, so a game left at 754 seconds reads "Left at
// 12:34" whatever result the record holds. A negative out_at means no time is known and gives the
// wording without one. The local player's own defeat is also written without a time.
std::string score_player_status(int32_t i) {
    const PortRecordPlayer& p = player(i);
    if (p.local != 0 && s().record.local_left != 0) {
        return translate_format("Left at {0}", {score_format_time(s().record.left_at)});
    }
    switch (p.result) {
        case kRecordVictory:
            return translate("Victory");
        case kRecordDraw:
            return translate("Draw");
        case kRecordDisconnected:
            return p.out_at < 0 ? translate("Disconnected")
                                : translate_format("Dropped at {0}", {score_format_time(p.out_at)});
        case kRecordDefeat:
            return p.out_at < 0 || p.local != 0
                       ? translate("Defeat")
                       : translate_format("Out at {0}", {score_format_time(p.out_at)});
        default:
            return translate("Still playing");
    }
}

// Uses the team's class first: 2 is a victory, 1 still playing, and anything else a defeat with
// the time the team fell.
std::string score_team_status(int32_t team) {
    const int32_t cls = score_team_class(team);
    if (cls == 2) {
        return translate("Victory");
    }
    if (cls == 1) {
        return translate("Still playing");
    }
    // A team falls with its last member, so the latest out_at counts: 300, -1 and 754 give "Fell
    // at 12:34". If no member has a time, -1 remains and the plain "Defeat" is shown.
    int32_t last = -1;
    for (const PortRecordPlayer& p : s().record.players) {
        if (p.force == team) {
            last = std::max(last, p.out_at);
        }
    }
    return last < 0 ? translate("Defeat") : translate_format("Fell at {0}", {score_format_time(last)});
}

// Lays out one row inside the element open at the call. entry.index must be valid for its kind, as
// the record is read without a check. height and bottom_gap are unscaled, and height includes the
// gap. number only decides the striping, and a rank below 1 leaves the place empty. The click is
// applied first, so a mark or a turned chevron already shows in this frame.
void score_row(const ScoreRowEntry& entry, int32_t density, int32_t number, float height, float bottom_gap,
               bool small, int32_t rank) {
    ScoreState&          st      = s();
    const int32_t        kind    = entry.kind;
    const bool           team    = kind == 1 || kind == 2;
    // A folding team is always a card and a player under a team never is; the other two kinds are
    // cards only in density 1.
    const bool           card    = kind != 3 && (density == 1 || kind == 2);
    const bool           columns = density == 3 && (kind == 0 || kind == 1);
    const ScoreRowLayout look    = score_row_layout(kind, density);
    const size_t         at      = static_cast<size_t>(entry.index);
    const char*          name = kind == 0 ? "scrow" : kind == 1 ? "scband" : kind == 2 ? "scfold" : "scsub";
    // Must be built from the same name and index as the row's ui_decl below, or clicks and
    // hovering would be asked of another element.
    const PortUiId       id   = ui_id(name, static_cast<uint32_t>(entry.index));
    // A folding team opens or closes, a player is marked or unmarked, a band ignores the click.
    // The size checks skip an index for which the state holds no entry.
    if (ui_clicked(id)) {
        if (kind == 2 && at < st.open_teams.size()) {
            st.open_teams[at] = st.open_teams[at] != 0 ? 0 : 1;
        } else if ((kind == 0 || kind == 3) && at < st.marked.size()) {
            st.marked[at] = st.marked[at] != 0 ? 0 : 1;
        }
    }
    // Null for both team kinds, so each later use of p has to stand behind a test of team or of p
    // itself.
    const PortRecordPlayer* p = team ? nullptr : &player(entry.index);
    // The cast to unsigned before the modulo keeps the index within 0 to 15 even for a negative
    // number; 17 takes entry 1.
    const uint32_t          row_rgb =
        team ? kTeamColours[static_cast<uint32_t>(st.record.forces[at].number) % 16] : p->colour;
    const PortColour row_colour = rgb(row_rgb);
    const bool       winner     = team ? score_team_class(entry.index) == 2 : p->result == kRecordVictory;
    const bool       local      = p != nullptr && p->local != 0;
    const bool       marked     = p != nullptr && at < st.marked.size() && st.marked[at] != 0;
    uint32_t flags = (card ? kRowCard : 0) | (number % 2 == 1 ? kRowOdd : 0) | (local ? kRowLocal : 0) |
                     (marked ? kRowMarked : 0) | (kind == 1 ? kRowBand : 0) | (small ? kRowSmall : 0);
    // Only player rows light up under the pointer, folding teams do not, though they take clicks.
    if (!team && ui_pointer_over(id)) {
        flags |= kRowHovered;
    }
    ScoreRowShown shown;
    shown.entry  = entry;
    shown.height = height;
    shown.card   = card;
    shown.small  = small;
    shown.marked = marked;

    PortUiElement row   = ui_decl(name, static_cast<uint32_t>(entry.index));
    row.layout.width    = ui_grow();
    row.layout.height   = ui_fixed(units(height));
    // The gap is bottom padding here and is handed to paint_row as its value too. Both must agree,
    // or the cells would no longer be centred in the painted part.
    row.layout.padding  = ui_padding(ui_scale(look.left), ui_scale(look.right), 0, ui_scale(bottom_gap));
    row.layout.childGap = static_cast<uint16_t>(units(look.gap));
    row.layout.alignY   = kUiAlignCentre;
    row.customData      = ui_custom_paint(&paint_row, face(row_colour), units(bottom_gap), flags);
    ui_open(row);

    // The rank cell: the fold's chevron, or the player's place.
    if (look.rank > 0) {
        PortUiElement cell = fixed_box(look.rank, 0);
        cell.layout.alignY = kUiAlignCentre;
        ui_open(cell);
        if (kind == 2) {
            const bool    open    = at < st.open_teams.size() && st.open_teams[at] != 0;
            PortUiElement chevron = fixed_box(18, 18);
            chevron.customData    = ui_custom_paint(&score_paint_chevron, face(theme_palette().homeKicker), 0,
                                                 open ? kScoreChevronDown : kScoreChevronRight);
            ui_open(chevron);
            ui_close();
        } else if (!team && rank >= 1) {
            shown.rank = std::to_string(rank);
            ui_text(ui_frame_string(shown.rank), kFontMono, columns ? 13 : 14, 0,
                    winner ? rgb(kGold) : theme_palette().homeDim, -1, 0, kUiWrapNever);
        }
        ui_close();
    }

    // The name cell: badge, name and status line.
    PortUiElement cell   = fixed_box(look.name, 0);
    cell.layout.alignY   = kUiAlignCentre;
    cell.layout.childGap = static_cast<uint16_t>(units(card ? 12 : 10));
    ui_open(cell);
    // card is tested before small, so a small card keeps the large badge.
    const float badge_size = card ? 48.0f : small ? 18.0f : 26.0f;
    {
        // A dark tint: 28 % of the row colour on a fixed dark blue. Even a white row gives only
        // about 0.28, 0.31 and 0.35, so the white text on it stays readable.
        const PortColour fill{row_colour.r * 0.28f + 0.0028f, row_colour.g * 0.28f + 0.0254f,
                              row_colour.b * 0.28f + 0.0678f, 0.93f};
        PortUiStyle      look_badge;
        look_badge.faceTop  = fill;
        look_badge.border   = row_colour;
        PortUiElement badge = fixed_box(badge_size, badge_size);
        badge.layout.alignX = kUiAlignCentre;
        badge.layout.alignY = kUiAlignCentre;
        badge.customData    = ui_custom_paint(&paint_badge, look_badge, units(small && !card ? 1 : 2), 0);
        ui_open(badge);
        // A team's badge counts its members, a player's shows the race's initial. The clamp keeps
        // a race outside 0 to 2 within the table; 5 would show "A".
        if (team) {
            int32_t members = 0;
            for (const PortRecordPlayer& q : st.record.players) {
                members += q.force == entry.index ? 1 : 0;
            }
            shown.badge = std::to_string(members);
        } else {
            shown.badge = kRaceInitials[std::clamp(p->race, 0, 2)];
        }
        const float size = card ? (team ? 18.0f : 20.0f) : badge_size >= 24 ? 12.0f : 10.0f;
        ui_text(ui_frame_string(shown.badge), team ? kFontMono : kFontWide, size, 0, rgb(0xFFFFFF), -1, 0,
                kUiWrapNever);
        ui_close();
    }
    // What the name cell has left beside the badge: a cell of 300 with a badge of 26 and a gap of
    // 10 leaves 264. The 12 and 10 repeat the cell's childGap above and have to change with it.
    const float   rest     = std::max(0.0f, look.name - badge_size - (card ? 12.0f : 10.0f));
    PortUiElement texts    = ui_decl(nullptr, 0);
    texts.layout.width     = ui_grow();
    texts.layout.direction = card ? kUiTopToBottom : kUiLeftToRight;
    texts.layout.childGap  = static_cast<uint16_t>(units(card ? 1 : 8));
    texts.layout.alignY    = kUiAlignCentre;
    ui_open(texts);
    int32_t     name_font;
    float       name_size, name_spacing = 0;
    PortColour  name_colour;
    std::string name_text;
    if (team) {
        name_text    = ui_upper(st.record.forces[at].name);
        name_font    = kFontWide;
        name_spacing = 0.04f;
        name_size    = card ? 17 : 14;
        name_colour  = local_team(entry.index) ? rgb(kGold) : theme_palette().homeKicker;
    } else {
        name_text   = p->name.empty() ? translate("Computer") : p->name;
        name_font   = kind == 3 || score_list_mode() == 1 ? kFontText : kFontBold;
        name_size   = card ? 21 : columns ? 15 : 17;
        name_colour = local ? rgb(kGold) : rgb(kPlayerName);
    }
    // A card puts the status under the name, so the name may take the full width. On a line it
    // gets 60 %, or 66 % in columns, and the status the remainder: 264 allows a name of about 158.
    const float name_room = units(card ? rest : rest * (columns ? 0.66f : 0.6f));
    shown.name            = ui_ellipsize(name_text, name_font, name_size, name_room);
    ui_text(ui_frame_string(shown.name), name_font, name_size, name_spacing, name_colour, -1, 0,
            kUiWrapNever);
    std::string status = team ? score_team_status(entry.index) : score_player_status(entry.index);
    // A player's status is led by the team's name, in list mode 0 only, and by a note for computer
    // players, as in "Red · Computer · Defeat". The narrow columns leave both out.
    if (!team && !columns) {
        std::string before;
        if (score_list_mode() == 0 && in_team(*p)) {
            before = st.record.forces[static_cast<size_t>(p->force)].name + " · ";
        }
        if (p->computer != 0) {
            const std::vector<std::string>& levels = ai_level_names_translated();
            // Level 0 and levels past the end of the list have no name to show, and the player is
            // then just "Computer".
            const bool named = p->ai_level >= 1 && static_cast<size_t>(p->ai_level) < levels.size();
            before += named ? translate_format("Computer, {0}", {levels[static_cast<size_t>(p->ai_level)]})
                            : std::string(translate("Computer"));
            before += " · ";
        }
        status = before + status;
    }
    const float measured    = text_width(name_font, std::round(ui_scaled(name_size)), 0, shown.name.c_str(),
                                         static_cast<int32_t>(shown.name.size()));
    // On a line the status gets what the name really used up, not the share reserved for it: 264
    // less a name of 120 and the gap of 8 leaves 136, at a scale of 1.
    const float status_room = card ? units(rest) : units(rest) - measured - units(8);
    const bool  green       = team ? score_team_class(entry.index) == 2 : p->result == kRecordVictory;
    // In 20 units or less only an ellipsis or a few letters would fit, so the status is dropped
    // and shown.status stays empty.
    if (status_room > units(20)) {
        shown.status        = ui_ellipsize(status, kFontText, card ? 14 : 13, status_room);
        const PortColour sc = green ? rgb(kWinLine) : theme_palette().homeDim;
        shown.status_colour = colour_rgb(sc);
        ui_text(ui_frame_string(shown.status), kFontText, card ? 14 : 13, 0, sc, -1, 0, kUiWrapNever);
    }
    ui_close();
    ui_close();

    // Three figures with their bars, then the score.
    const int32_t    players = static_cast<int32_t>(st.record.players.size());
    // The counted values are kept in one numbering, players first and teams after them: with 8
    // players, team 2 is entity 10. Columns 0 to 2 are the figures and 3 the score.
    const int32_t    entity  = team ? players + entry.index : entry.index;
    const PortColour figure_colour =
        kind == 1 && !card ? theme_palette().homeKicker : theme_palette().dialogText;
    for (int32_t c = 0; c < 3; ++c) {
        const int64_t value = score_shown_value(entity, c);
        shown.figures[c]    = format_thousands(value);
        shown.bars[c]       = stat_cell(value, largest_figure(team, c), row_colour, card, columns ? 58 : 86,
                                  card      ? 19
                                        : columns ? 14
                                                  : 16,
                                        figure_colour);
    }
    const int64_t score = score_shown_value(entity, 3);
    shown.score         = format_thousands(score);
    shown.score_colour  = winner ? kGold : 0xFFFFFF;
    PortUiElement scell = fixed_box(look.score, 0);
    scell.layout.alignX = kUiAlignEnd;
    scell.layout.alignY = kUiAlignCentre;
    ui_open(scell);
    if (card) {
        // Leaves 8 units free above and below the panel within the painted card: a height of 80
        // with a gap of 8 gives 56.
        PortUiElement panel    = fixed_box(0, std::max(0.0f, height - bottom_gap - 16));
        panel.layout.padding   = ui_padding(ui_scale(16), ui_scale(16), 0, 0);
        panel.layout.alignX    = kUiAlignEnd;
        panel.layout.alignY    = kUiAlignCentre;
        panel.backgroundColour = ui_colour(rgb(0x081E38, 0.90f));
        panel.border           = ui_border(rgb(0x276096, 0.45f), 1, 1, 1, 1);
        ui_corner_radius(panel, 3);
        ui_open(panel);
        ui_text(ui_frame_string(shown.score), kFontMono, 26, 0, rgb(shown.score_colour), -1, 0, kUiWrapNever);
        ui_close();
    } else {
        ui_text(ui_frame_string(shown.score), kFontMono, columns ? 15 : 18, 0, rgb(shown.score_colour), -1, 0,
                kUiWrapNever);
    }
    ui_close();
    // Closes the row itself; the close before it was the score cell's. Every ui_open above needs
    // its own ui_close, or the rows that follow would end up inside this one.
    ui_close();
    // Comes last because shown is moved from and may not be read afterwards. Its list_column still
    // has the default 0 at this point.
    st.rows_shown.push_back(std::move(shown));
}
