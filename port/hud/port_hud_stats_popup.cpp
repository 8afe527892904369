/*
 * Lays out, hit-tests and draws the popup that shows a table of player figures over four pages,
 * with a graph below when there is room. The layout function works out the positions from the
 * size, row limits, snapshot and page; drawing and hit testing both call it, so a click lands on
 * what was drawn. Drawing also clamps the shared scroll position and stores its maximum in the
 * view state. Unit icons are cut from a sprite file on first use into one atlas, which is uploaded
 * to a picture slot before an icon is drawn from it. A unit type without a usable icon is shown by
 * its initials.
 */
#include "port/hud/port_hud_stats_popup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/core/CUnitQueries.h"
#include "port/base/port_alloc.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/window/port_present.h"

namespace {

// kind selects the figure in stats_column_value. cellType selects both the width rule and the
// drawing: 0 a right-aligned number, 1 a bar with its number, 2 a row of unit icons, 3 the eye.
struct PageColumn {
    int32_t     kind;
    const char* title;
    int32_t     cellType;
};

// count says how many of the seven entries are in use; the rest are zero-filled and must not be
// read as columns.
struct Page {
    const char*      name;
    int              count;
    const PageColumn columns[7];
};

// The index is the page number and also the metric handed to the graph, so the order has to stay
// in step with stats_entry_metric: supply, income, army value, value lost. A kind may appear on
// more than one page, as 3 and 4 do.
const Page kPages[4] = {
    {"Overview",
     7,
     {{0, "Minerals", 0},
      {1, "Gas", 0},
      {2, "Supply", 0},
      {3, "Workers", 0},
      {4, "Army", 0},
      {5, "APM", 0},
      {6, "Vision", 3}}},
    {"Income",
     4,
     {{7, "Minerals a minute", 1}, {8, "Gas a minute", 1}, {3, "Workers", 0}, {9, "In all a minute", 0}}},
    {"Army", 3, {{4, "Army supply", 0}, {10, "Army value", 1}, {11, "Units", 2}}},
    {"Units lost",
     4,
     {{12, "Units lost", 0}, {13, "Value lost", 1}, {14, "Units killed", 0}, {15, "Value killed", 1}}},
};

// Top of the scrolling rows, used alike by layout, hit test and drawing.
constexpr double kRowsTop     = 71;
constexpr char   kHint[]      = "Tab next page \xC2\xB7 Shift+F1 side view \xC2\xB7 F1 close";
constexpr char   kIconFile[]  = "unit\\cmdbtns\\cmdicons.grp";
// This many cells of kUnitIconCell pixels must fit into kUnitIconSide, or icons would run over
// into the next pixel row of the atlas.
constexpr int    kIconsAcross = 10;

// min is in design units; weight is the column's part of the width left after fixed columns are
// taken out.
struct WidthRule {
    double min;
    double weight;
};

WidthRule width_rule(int cell_type) {
    switch (cell_type) {
        case 0:
            return {64, 0.7};
        case 1:
            return {150, 1.6};
        case 2:
            return {0, 3.4};
        default:
            return {56, 0};
    }
}

// Reads the first player only, which is enough because group_players_by_team puts players together
// by team. A result of 0 or less means the group has no team and gets no header row.
int group_team(const PortHudSnapshot& s, const std::vector<int>& group) {
    return group.empty() ? 0 : s.players[group.front()].team;
}

// The one atlas, filled lazily by command_icon_cell. It owns the file block and the widened sprite
// until reset_unit_icons releases them.
UnitIconAtlas icons;

// A race outside 0..2 gets the letter at index 1. The context lets a translator treat these single
// letters apart from other uses of them.
const char* race_letter(int race) {
    static const char* const kLetters[3] = {"S", "V", "A"};
    return translate_in_context("race letter", kLetters[race >= 0 && race < 3 ? race : 1]);
}

std::string supply_text(int used, int max) {
    return std::to_string(used) + "/" + std::to_string(max);
}

void load_icon_file() {
    // Set before the load, so a missing file is tried once and not again for each icon drawn.
    icons.loaded = true;
    icons.pixels.assign(static_cast<size_t>(kUnitIconSide) * kUnitIconSide * 4, 0);
    // In cell, -1 means not tried yet, -2 no usable icon, and 0 or more the atlas cell.
    std::fill(std::begin(icons.cell), std::end(icons.cell), static_cast<int16_t>(-1));
    void*    block = nullptr;
    uint32_t size  = 0;
    if (kovel_file_load(kIconFile, &block, &size, 0, nullptr) == 0 || block == nullptr) {
        return;
    }
    // The raw block is kept beside the widened copy because command_icon_cell checks frame bounds
    // against the raw bytes.
    icons.file = block;
    icons.size = size;
    icons.grp  = static_cast<GrpHeader*>(widen_grp_bytes(static_cast<const uint8_t*>(block), size));
}

}  // namespace

// --- layout --------------------------------------------------------------------------------------------

std::vector<std::vector<int>> group_players_by_team(const PortHudSnapshot& s) {
    // groups and keys run in parallel and grow in order of first appearance. Teams 1, 2, 1, 0 give
    // the groups {0, 2}, {1} and {3}.
    std::vector<std::vector<int>> groups;
    std::vector<int>              keys;
    for (int i = 0; i < s.player_count; ++i) {
        // A player without a team gets a key of their own, so two such players never share a
        // group; this relies on real team numbers staying below 1000.
        const int  key = s.players[i].team > 0 ? s.players[i].team : 1000 + i;
        const auto at  = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            groups.push_back({i});
        } else {
            groups[static_cast<size_t>(at - keys.begin())].push_back(i);
        }
    }
    return groups;
}

// Reads layout.teamCount, so the layout function must have counted the teams before it calls this
// to measure the text.
std::string stats_players_summary(const PortHudSnapshot& s, const StatsPopupLayout& layout) {
    std::string text =
        translate_plural("{0} player", "{0} players", s.player_count, {std::to_string(s.player_count)});
    if (layout.teamCount > 1) {
        text += " \xC2\xB7 ";
        text +=
            translate_plural("{0} team", "{0} teams", layout.teamCount, {std::to_string(layout.teamCount)});
    }
    return text;
}

// Kinds 6 and 11 are drawn as an eye and as icons, have no single figure and give 0. For supply
// this is the used part; the maximum is added where the text is built.
double stats_column_value(const PortHudPlayerRow& p, int kind) {
    switch (kind) {
        case 0:
            return p.minerals;
        case 1:
            return p.gas;
        case 2:
            return p.supply_used;
        case 3:
            return p.workers;
        case 4:
            return p.armySupply;
        case 5:
            return p.apm;
        case 7:
            return p.mineralsPerMinute;
        case 8:
            return p.gasPerMinute;
        case 9:
            // Widened before the addition, so two large rates cannot overflow an int.
            return static_cast<double>(p.mineralsPerMinute) + p.gasPerMinute;
        case 10:
            return p.armyValue;
        case 12:
            return p.unitsLost;
        case 13:
            return p.valueLost;
        case 14:
            return p.unitsKilled;
        case 15:
            return p.valueKilled;
        default:
            return 0;
    }
}

// Works from left to right along the header, then shares out the column widths, then fits the rows
// and the graph into the height. The order matters: the tabs start where the summary ends, and the
// summary needs the team count.
StatsPopupLayout layout_stats_popup(double W, double H, const StatsRowLimits& limits,
                                    const PortHudSnapshot& s, int page) {
    StatsPopupLayout L;
    const Page&      P = kPages[page >= 0 && page < 4 ? page : 0];
    // The header.
    L.summaryX = stats_text_width(2, 17, 3.06, translate("PLAYERS")) + 28;
    L.groups   = group_players_by_team(s);
    // Team headers need more than one group and at least one with two players, so a
    // one-against-one game and a free-for-all show plain rows.
    L.teamMode = L.groups.size() > 1 &&
                 std::any_of(L.groups.begin(), L.groups.end(), [](const auto& g) { return g.size() >= 2; });
    for (const auto& g : L.groups) {
        L.teamCount += group_team(s, g) > 0 ? 1 : 0;
    }
    double x = L.summaryX + stats_text_width(0, 12, 0.96, stats_players_summary(s, L)) + 22;
    for (int i = 0; i < 4; ++i) {
        L.tabX[i]     = x;
        L.tabWidth[i] = stats_text_width(0, 12, 1.68, utf8_upper(translate(kPages[i].name))) + 24;
        x += L.tabWidth[i] + 2;
    }
    // Takes off the gap that the loop added after the last tab.
    const double tabs_end = x - 2;
    L.closeX              = W - 36;
    L.hintX               = L.closeX - 14 - stats_text_width(0, 11, 0.66, translate(kHint));
    // The hint gives way first when the header is narrow: it needs 12 free units after the last
    // tab.
    L.showHint            = L.hintX >= tabs_end + 12;

    // The columns: the player column first, then the page's, sharing what is left by weight.
    struct Share {
        WidthRule rule;
        bool      fixed = false;
        double    width = 0;
    };
    // Entry 0 is the player column, so the page's column c is found at c + 1.
    std::vector<Share> shares;
    shares.push_back({{150, 1.5}});
    for (int c = 0; c < P.count; ++c) {
        Share share{width_rule(P.columns[c].cellType)};
        if (P.columns[c].cellType == 3) {
            share.fixed = true;
            share.width = 56;
        }
        shares.push_back(share);
    }
    // Takes off the side margins and a 16-unit gap before each page column.
    double space = (W - 28) - 16.0 * P.count;
    for (const Share& sh : shares) {
        space -= sh.fixed ? sh.width : 0;
    }
    // Shares the space by weight; a column that would fall below its minimum is fixed at it and
    // the others share again. For the income page at W = 692, 600 units are shared: the player
    // column would get 147.5 and is fixed at 150, and the remaining 450 give the bars 156.5 and
    // the plain numbers 68.5 each. A further pass needs a newly fixed column, so the loop ends.
    for (bool changed = true; changed;) {
        changed  = false;
        double w = 0;
        for (const Share& sh : shares) {
            w += sh.fixed ? 0 : sh.rule.weight;
        }
        // Minimums can use up more than there is, so the space is held at 0. The columns then run
        // wider than the popup instead of getting negative widths.
        const double d = w > 0 ? std::max(space, 0.0) / w : 0;
        for (Share& sh : shares) {
            if (!sh.fixed && sh.rule.min > d * sh.rule.weight) {
                sh.fixed = true;
                sh.width = sh.rule.min;
                space -= sh.width;
                changed = true;
            }
        }
        // Widths are given out only after a pass that fixed nothing, when d matches the columns
        // still flexible.
        if (!changed) {
            for (Share& sh : shares) {
                sh.width = sh.fixed ? sh.width : d * sh.rule.weight;
            }
        }
    }
    L.nameWidth = shares[0].width;
    double cx   = L.nameX + L.nameWidth;
    for (int c = 0; c < P.count; ++c) {
        cx += 16;
        L.columns.push_back({P.columns[c].kind, P.columns[c].title, P.columns[c].cellType, cx,
                             shares[static_cast<size_t>(c) + 1].width});
        cx += shares[static_cast<size_t>(c) + 1].width;
    }

    // Row height and the graph.
    const int    n    = s.player_count;
    // Counts the team header rows, each 0.8 of a player row high.
    int          e    = 0;
    const double gaps = L.teamMode ? (static_cast<double>(L.groups.size()) - 1) * 8 : 0;
    if (L.teamMode) {
        for (const auto& g : L.groups) {
            e += group_team(s, g) > 0 ? 1 : 0;
        }
    }
    const double avail = H - kRowsTop;
    // The height wanted with rows at their tallest. With limits.max at 32, eight players without
    // team headers need 264; at H = 600 there are 529 units, so the graph gets floor(25.9) * 10 =
    // 250.
    const double need  = 0.8 * e * limits.max + n * limits.max + gaps + 8;
    if (avail >= need + 150) {
        L.rowHeight   = limits.max;
        L.graphHeight = std::floor((avail - need - 6) / 10) * 10;
    } else {
        const double parts = 0.8 * e + n;
        // Solves the same sum for the row height. If the result is below limits.min the minimum
        // wins, and the content grows past the visible area and scrolls.
        const double fit   = parts > 0 ? (avail - 8 - gaps) / parts : limits.max;
        // std::clamp requires its lower bound not to exceed the upper one, hence the inner max.
        L.rowHeight        = std::clamp(fit, limits.min, std::max(limits.min, limits.max));
        L.graphHeight      = 0;
    }
    L.rowsHeight = avail - L.graphHeight;
    L.graphTop   = H - L.graphHeight;

    // Row positions are relative to kRowsTop and leave out the scroll, which drawing and hit
    // testing subtract.
    double y = 0;
    for (size_t g = 0; g < L.groups.size(); ++g) {
        if (L.teamMode) {
            y += g > 0 ? 8 : 0;
            if (group_team(s, L.groups[g]) > 0) {
                // Player -1 marks a team header, so code that walks the rows must test for it
                // before indexing the players.
                L.rows.push_back({-1, static_cast<int32_t>(g), y, 0.8 * L.rowHeight});
                y += 0.8 * L.rowHeight;
            }
        }
        for (int p : L.groups[g]) {
            L.rows.push_back({p, static_cast<int32_t>(g), y, L.rowHeight});
            y += L.rowHeight;
        }
    }
    // Less than the 8 units reserved in need, so rows that were fitted to the height do not cause
    // scrolling.
    L.contentHeight = y + 6;
    return L;
}

// Tests the close box, then the tabs, then the eyes. The left and top edges of a target belong to
// it, the right and bottom ones do not, so neighbours never both match. The result carries the
// target's box in design units.
StatsHit hit_test_stats_popup(double W, double H, const StatsRowLimits& limits, double x, double y,
                              const PortHudSnapshot& s) {
    StatsHit hit;
    if (x < 0 || y < 0 || x > W || y > H) {
        return hit;
    }
    const StatsPopupLayout L = layout_stats_popup(W, H, limits, s, stats_page());
    if (x >= L.closeX && x < L.closeX + 32 && y >= 4 && y < 36) {
        return {kStatsHitClose, 0, L.closeX, 4, 32, 32};
    }
    for (int i = 0; i < 4; ++i) {
        if (x >= L.tabX[i] && x < L.tabX[i] + L.tabWidth[i] && y >= 6 && y < 34) {
            return {kStatsHitPage, i, L.tabX[i], 6, L.tabWidth[i], 28};
        }
    }
    // From here on the point is at least inside the popup, even where there is nothing to click.
    hit.kind                       = kStatsHitInside;
    const StatsPopupColumn* vision = nullptr;
    for (const StatsPopupColumn& c : L.columns) {
        vision = c.cellType == 3 ? &c : vision;
    }
    // Keeps the test within the visible rows, so an eye scrolled under the header or the graph
    // cannot be hit. On pages without an eye column vision stays null.
    if (vision == nullptr || y < kRowsTop || y >= kRowsTop + L.rowsHeight || x < vision->x ||
        x >= vision->x + vision->width) {
        return hit;
    }
    // The stored scroll is clamped only when drawing, so it may exceed what this layout allows; it
    // is limited here without changing the state.
    const double scroll = std::min(stats_view_state().scroll, std::max(L.contentHeight - L.rowsHeight, 0.0));
    for (const StatsPopupRow& r : L.rows) {
        const double top = kRowsTop + r.y - scroll;
        if (r.player < 0 || y < top || y >= top + r.height) {
            continue;
        }
        // Must match the size used in draw_stats_popup: a row height of 32 gives 30 * 0.85 = 25.5.
        const double a  = std::min(30.0, L.rowHeight) * 0.85;
        const double bx = vision->x + (vision->width - a) / 2;
        const double by = top + (r.height - a) / 2;
        if (x >= bx && x < bx + a && y >= by && y < by + a) {
            // An eye of 0 marks a player whose view cannot be switched; drawing shows a dash
            // there.
            const bool usable = s.players[r.player].eye != 0;
            return {usable ? kStatsHitEye : kStatsHitEyeLocked, r.player, bx, by, a, a};
        }
        // Rows do not overlap, so no later row can match once this one contains y.
        break;
    }
    return hit;
}

// --- icons and the eye ---------------------------------------------------------------------------------

const UnitIconAtlas& unit_icon_atlas() {
    return icons;
}

// Releases the widened sprite and the file block, then returns to the default state, so the next
// icon request loads the file and cuts the cells afresh.
void reset_unit_icons() {
    if (icons.grp != nullptr) {
        kovel_free(icons.grp, __FILE__, __LINE__, 0);
    }
    if (icons.file != nullptr) {
        kovel_file_unload(icons.file);
    }
    icons = UnitIconAtlas{};
}

// Widens the decoded pixels to 32 bits. On failure the output is left as it was. Negative values
// mark pixels the caller leaves transparent.
bool decode_grp_frame(const GrpHeader* grp, int frame, std::vector<int32_t>* out) {
    std::vector<int16_t> pixels;
    if (!grp_decode_frame(grp, frame, &pixels)) {
        return false;
    }
    out->assign(pixels.begin(), pixels.end());
    return true;
}

// Returns the atlas cell, -1 for a type out of range or when no file is loaded, and -2 for a type
// without a usable icon. The first request cuts the icon; later ones read the stored answer.
int command_icon_cell(int type) {
    if (!icons.loaded) {
        load_icon_file();
    }
    if (type < 0 || type > 227 || icons.grp == nullptr) {
        return -1;
    }
    if (icons.cell[type] != -1) {
        return icons.cell[type];
    }
    // Written before the checks, so any early return below leaves the failure recorded and the
    // type is not tried again.
    icons.cell[type] = -2;
    if (icons.used >= kUnitIconCells || type >= grp_frame_count(icons.grp)) {
        return -2;
    }
    // The frame header and the row table must lie inside the file before anything is read from them.
    const uint8_t* raw = static_cast<const uint8_t*>(icons.file);
    // Frame entries of 8 bytes follow a 6-byte header. Type 3 starts at byte 30, with its width at
    // 32, height at 33 and offset at 34 to 37.
    const size_t   at  = 6 + static_cast<size_t>(type) * 8;
    if (icons.size < at + 8) {
        return -2;
    }
    const int w      = raw[at + 2];
    const int h      = raw[at + 3];
    uint32_t  offset = 0;
    // Copied bytewise because the field is not aligned: for type 0 it starts at byte 10.
    std::memcpy(&offset, raw + at + 4, 4);
    // The top bit is not part of the offset, so it is masked off before the range check.
    offset &= 0x7FFFFFFFu;
    // The row table takes 2 bytes per row. The sum is made in 64 bits so that a large offset
    // cannot wrap round and pass.
    if (w == 0 || h == 0 || w > kUnitIconCell || h > kUnitIconCell ||
        static_cast<uint64_t>(offset) + 2u * h > icons.size) {
        return -2;
    }
    std::vector<int32_t> indexes;
    if (!decode_grp_frame(icons.grp, type, &indexes) || indexes.size() < static_cast<size_t>(w) * h) {
        return -2;
    }
    // A cell is taken only after the checks and the decoding, so a failed type uses up no room.
    const int      c = icons.used++;
    uint8_t        rgb[768];
    const uint8_t* palette = get_palette_rgb(rgb);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int index = indexes[static_cast<size_t>(y) * w + x];
            // The atlas starts zero-filled, so a skipped pixel stays fully transparent.
            if (index < 0) {
                continue;
            }
            // Indexes below 16 go through the remap table before the palette is read.
            index            = index < 16 ? draw_remap[index] : index;
            // Cells fill the atlas row by row: cell 23 sits in row 2, column 3.
            const size_t row = static_cast<size_t>(c / kIconsAcross) * kUnitIconCell + y;
            const size_t col = static_cast<size_t>(c % kIconsAcross) * kUnitIconCell + x;
            uint8_t*     px  = &icons.pixels[(row * kUnitIconSide + col) * 4];
            px[0]            = palette != nullptr ? palette[index * 3] : 0;
            px[1]            = palette != nullptr ? palette[index * 3 + 1] : 0;
            px[2]            = palette != nullptr ? palette[index * 3 + 2] : 0;
            px[3]            = 255;
        }
    }
    icons.cell[type]   = static_cast<int16_t>(c);
    icons.width[type]  = static_cast<uint8_t>(w);
    icons.height[type] = static_cast<uint8_t>(h);
    // Tells upload_unit_icons that the picture slot is behind the atlas.
    icons.dirty        = true;
    return c;
}

// Sends the whole atlas, but only after a change, so calling it before each icon costs nothing
// once the cells are cut.
void upload_unit_icons() {
    if (icons.dirty) {
        picture_slot_set(kUnitIconSlot, icons.pixels.data(), kUnitIconSide, kUnitIconSide);
        icons.dirty = false;
    }
}

// Gives the first character of up to two words after the race prefix, so "Velkar Heavy Gunner"
// would become "HG". Without the stripping, types of one race would share their first letter.
std::string type_name_initials(int type) {
    if (type < 0 || type > 227) {
        return "";
    }
    std::string name = unit_type_name(type);
    for (const char* prefix : {"Velkar ", "Skor ", "Aurelic "}) {
        if (name.rfind(prefix, 0) == 0) {
            name.erase(0, std::strlen(prefix));
        }
    }
    std::string out;
    int         letters = 0;
    for (size_t i = 0; i < name.size() && letters < 2; ++i) {
        if (name[i] != ' ' && (i == 0 || name[i - 1] == ' ')) {
            // A whole UTF-8 character: its lead byte and the continuation bytes after it.
            size_t end = i + 1;
            while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
                ++end;
            }
            out += name.substr(i, end - i);
            ++letters;
        }
    }
    return out;
}

// Traces the outline with four cubic curves on a 24-unit grid. It takes pixels and draws the
// colour as given, so the caller must have applied the view's scale and alpha.
void draw_eye_icon(float x, float y, float size, const PortColour& colour) {
    static const float kCurves[4][4][2] = {
        {{2, 12}, {2, 12}, {5.6f, 6}, {12, 6}},
        {{12, 6}, {18.4f, 6}, {22, 12}, {22, 12}},
        {{22, 12}, {22, 12}, {18.4f, 18}, {12, 18}},
        {{12, 18}, {5.6f, 18}, {2, 12}, {2, 12}},
    };
    const float k = size / 24;
    for (const auto& c : kCurves) {
        float px = c[0][0], py = c[0][1];
        // Eight straight pieces per curve. At the last step t is exactly 1, so the piece ends on
        // the curve's end point and meets the next curve.
        for (int step = 1; step <= 8; ++step) {
            const float t = step / 8.0f;
            const float u = 1 - t;
            const float qx =
                u * u * u * c[0][0] + 3 * u * u * t * c[1][0] + 3 * u * t * t * c[2][0] + t * t * t * c[3][0];
            const float qy =
                u * u * u * c[0][1] + 3 * u * u * t * c[1][1] + 3 * u * t * t * c[2][1] + t * t * t * c[3][1];
            draw_line(x + px * k, y + py * k, x + qx * k, y + qy * k, colour, 1.8f * k);
            px = qx;
            py = qy;
        }
    }
    // The radius is half the side, which makes a round pupil centred on (12, 12).
    draw_fill_rect(x + 9 * k, y + 9 * k, 6 * k, 6 * k, colour, 3 * k);
}

// --- drawing -------------------------------------------------------------------------------------------

void draw_stats_popup(const StatsViewBox& view, const StatsColours& colours, const StatsRowLimits& limits,
                      const PortHudSnapshot& s) {
    StatsViewState&        state = stats_view_state();
    const double           W     = view.width;
    const StatsPopupLayout L     = layout_stats_popup(W, view.height, limits, s, state.statsPage);
    state.scrollMax              = std::max(L.contentHeight - L.rowsHeight, 0.0);
    // The content may have become shorter since the last drawing, after a change of page or size
    // for example, so an old scroll position is pulled back into range.
    state.scroll                 = std::clamp(state.scroll, 0.0, state.scrollMax);
    const double scroll          = state.scroll;
    // Text size of the rows: half the row height, between 12 and 16.
    const double E               = std::max(std::min(L.rowHeight, 32.0) / 2, 12.0);

    draw_stats_text(view, 2, 17, 3.06, colours.titleColour, translate("PLAYERS"), 14, 20, 0, false);
    draw_stats_text(view, 0, 12, 0.96, colours.mutedColour, stats_players_summary(s, L), L.summaryX, 20, 0,
                    false);
    for (int i = 0; i < 4; ++i) {
        const bool chosen = i == state.statsPage;
        draw_stats_text(view, 0, 12, 1.68, chosen ? colours.titleColour : colours.mutedColour,
                        utf8_upper(translate(kPages[i].name)), L.tabX[i] + L.tabWidth[i] / 2, 20, 1, false);
        if (chosen) {
            fill_view_rect(view, L.tabX[i], 32, L.tabWidth[i], 2, colours.accentColour, 0);
        }
    }
    if (L.showHint) {
        draw_stats_text(view, 0, 11, 0.66, colours.mutedColour, translate(kHint), L.hintX, 20, 0, false);
    }
    const PortColour cross = state.hover == 401 ? colours.titleColour : colours.mutedColour;
    view_line(view, L.closeX + 12, 16, L.closeX + 20, 24, cross, 4.0 / 3);
    view_line(view, L.closeX + 20, 16, L.closeX + 12, 24, cross, 4.0 / 3);

    fill_view_rect(view, 0, 44, W, 1, with_alpha(colours.mutedColour, 0.3f), 0);
    draw_stats_text(view, 0, 11, 1.1, colours.mutedColour, utf8_upper(translate("PLAYER")), L.nameX, 58.5, 0,
                    false);
    for (const StatsPopupColumn& c : L.columns) {
        const std::string title = utf8_upper(translate(c.title.c_str()));
        if (c.cellType == 3) {
            draw_stats_text(view, 0, 11, 1.1, colours.mutedColour, title, c.x + c.width / 2, 58.5, 1, false);
        } else {
            // Translated titles can be longer than the column, so they are cut to its width.
            // Number titles sit on the right edge, above their figures.
            const std::string cut = fit_text_to_width(0, 11, 1.1, title, c.width);
            draw_stats_text(view, 0, 11, 1.1, colours.mutedColour, cut, c.cellType == 0 ? c.x + c.width : c.x,
                            58.5, c.cellType == 0 ? 2 : 0, false);
        }
    }
    // The largest figure in each column across the players, which sets the full length of the
    // bars.
    double maxima[16] = {};
    for (size_t c = 0; c < L.columns.size() && c < 16; ++c) {
        for (int p = 0; p < s.player_count; ++p) {
            maxima[c] = std::max(maxima[c], stats_column_value(s.players[p], L.columns[c].kind));
        }
    }

    // For calls that go straight to the draw list. These get no help from the view kit, so they
    // must also multiply in view.alpha themselves.
    const auto px = [&](double v) { return static_cast<float>(view.x0 + v * view.scale); };
    const auto py = [&](double v) { return static_cast<float>(view.y0 + v * view.scale); };
    // Keeps half-scrolled rows off the header and the graph; the matching pop follows the row
    // loop.
    draw_push_clip(px(0), py(kRowsTop), px(W), py(kRowsTop + L.rowsHeight));
    int count = 0;
    for (const StatsPopupRow& r : L.rows) {
        // Counted before hidden rows are skipped, so a row keeps its shading while the list
        // scrolls.
        ++count;
        const double t = kRowsTop + r.y - scroll;
        if (t + r.height <= kRowsTop || t >= kRowsTop + L.rowsHeight) {
            continue;
        }
        const double c = t + r.height / 2;
        if (r.player < 0) {
            const auto& group = L.groups[static_cast<size_t>(r.group)];
            const int   team  = group_team(s, group);
            draw_stats_text(view, 0, 11, 1.1, colours.mutedColour,
                            translate_format("TEAM {0}", {std::to_string(team)}), L.nameX, c, 0, false);
            for (const StatsPopupColumn& col : L.columns) {
                // Team rows show totals for numbers and bars only. Kind 5 is left out because
                // adding up the players' APM would not give a meaningful team figure.
                if ((col.cellType != 0 && col.cellType != 1) || col.kind == 5) {
                    continue;
                }
                std::string text;
                // Supply is summed as two numbers, since stats_column_value gives only the used
                // part.
                if (col.kind == 2) {
                    int used = 0, max = 0;
                    for (int p : group) {
                        used += s.players[p].supply_used;
                        max += s.players[p].supply_max;
                    }
                    text = supply_text(used, max);
                } else {
                    double sum = 0;
                    for (int p : group) {
                        sum += stats_column_value(s.players[p], col.kind);
                    }
                    text = format_stats_number(sum);
                }
                draw_stats_text(view, 0, 11, 1.1, colours.mutedColour, text, col.x + col.width, c, 2, false);
            }
            fill_view_rect(view, 0, t + r.height - 1, W, 1, with_alpha(colours.mutedColour, 0.25f), 0);
            continue;
        }
        const PortHudPlayerRow& p = s.players[r.player];
        const PortColour        P = rgb_colour(static_cast<uint32_t>(p.colour), 1);
        if (count % 2 == 0) {
            fill_view_rect(view, 0, t, W, r.height, with_alpha(colours.textColour, 0.04f), 0);
        }
        fill_view_rect(view, 14, t + 3, 4, r.height - 6, P, 0);
        std::string tag = race_letter(p.race);
        if (p.computer_level[0] != '\0') {
            tag += std::string(" ") + p.computer_level;
        }
        const double      tag_width = stats_text_width(0, 0.75 * E, 0.075 * E, tag);
        // The tag is measured first so that a long name is cut and the tag keeps its place behind
        // it.
        const std::string name      = fit_text_to_width(2, E, 0.04 * E, p.name, L.nameWidth - 22 - tag_width);
        const double      drawn =
            draw_stats_text(view, 2, E, 0.04 * E, with_alpha(colours.titleColour, p.seen != 0 ? 1.0f : 0.6f),
                            name, 27, c, 0, false);
        draw_stats_text(view, 0, 0.75 * E, 0.075 * E, colours.mutedColour, tag, 27 + drawn + 9, c, 0, false);
        for (size_t ci = 0; ci < L.columns.size(); ++ci) {
            const StatsPopupColumn& col = L.columns[ci];
            const double            v   = stats_column_value(p, col.kind);
            const std::string       text =
                col.kind == 2 ? supply_text(p.supply_used, p.supply_max) : format_stats_number(v);
            if (col.cellType == 0) {
                draw_stats_text(view, 0, E, 0, colours.titleColour, text, col.x + col.width, c, 2, false);
            } else if (col.cellType == 1) {
                // Leaves room on the right for the number: with E = 16 and a width of 157, the bar
                // track is 157 - 73.6 - 10 = 73.4 units.
                const double b = std::max(col.width - 4.6 * E - 10, 0.0);
                fill_view_rect(view, col.x, c - 3, b, 6, with_alpha(colours.mutedColour, 0.16f), 0);
                const double most = ci < 16 ? maxima[ci] : 0;
                // When no player has anything in this column the track stays empty, which also
                // avoids dividing by zero.
                if (most > 0) {
                    fill_view_rect(view, col.x, c - 3, v / most * b, 6, P, 0);
                }
                draw_stats_text(view, 0, E, 0, colours.titleColour, text, col.x + col.width, c, 2, false);
            } else if (col.cellType == 2) {
                if (p.mixCount == 0) {
                    draw_stats_text(view, 0, E, 0, colours.mutedColour, translate("none"), col.x, c, 0,
                                    false);
                    // Leaves before the clip is pushed, so pushes and pops stay balanced.
                    continue;
                }
                draw_push_clip(px(col.x), py(t), px(col.x + col.width), py(t + r.height));
                const double side = std::min(32.0, L.rowHeight) * 0.8;
                double       x    = col.x;
                // Stops at the first unit that would start beyond the column; the clip cuts one
                // that starts inside and runs over.
                for (int m = 0; m < p.mixCount && x < col.x + col.width; ++m) {
                    const int type = p.mixTypes[m];
                    const int cell = command_icon_cell(type);
                    if (cell >= 0) {
                        // A cell cut during this drawing goes to the picture slot before it is drawn from.
                        upload_unit_icons();
                        const double iw = icons.width[type], ih = icons.height[type];
                        // Scales the longer side to the box and keeps the proportions. A 36 by 34
                        // icon in a box of 25.6 is drawn 25.6 by 24.2 and centred vertically.
                        const double f  = side / std::max(iw, ih);
                        const double cx = (cell % kIconsAcross) * kUnitIconCell;
                        const double cy = (cell / kIconsAcross) * kUnitIconCell;
                        draw_picture_slot_part(
                            px(x + (side - iw * f) / 2), py(c - side / 2 + (side - ih * f) / 2),
                            static_cast<float>(iw * f * view.scale), static_cast<float>(ih * f * view.scale),
                            kUnitIconSlot, static_cast<float>(cx), static_cast<float>(cy),
                            static_cast<float>(cx + iw), static_cast<float>(cy + ih),
                            PortColour{1, 1, 1, view.alpha}, false);
                    } else {
                        // Stands in for a missing icon at the same size, so the counts stay in
                        // line.
                        draw_frame_rect(px(x), py(c - side / 2), static_cast<float>(side * view.scale),
                                        static_cast<float>(side * view.scale),
                                        with_alpha(colours.mutedColour, 0.4f * view.alpha), 0,
                                        static_cast<float>(view.scale));
                        draw_stats_text(view, 2, 0.6 * E, 0, colours.mutedColour, type_name_initials(type),
                                        x + side / 2, c, 1, false);
                    }
                    const double w =
                        draw_stats_text(view, 0, E, 0, colours.titleColour, std::to_string(p.mixCounts[m]),
                                        x + side + 4, c, 0, false);
                    // The next icon starts after the count's drawn width, so counts with more
                    // digits push the rest along.
                    x += side + 4 + w + 12;
                }
                draw_pop_clip();
            } else if (col.cellType == 3) {
                if (p.eye != 0) {
                    const double     a   = std::min(30.0, L.rowHeight) * 0.85;
                    const PortColour eye = p.seen != 0 ? with_alpha(colours.accentColour, view.alpha)
                                                       : with_alpha(colours.mutedColour, 0.55f * view.alpha);
                    // Drawn 2 units inside the box that hit testing uses, so the clickable area is
                    // slightly larger than the picture.
                    draw_eye_icon(px(col.x + (col.width - a) / 2 + 2), py(c - a / 2 + 2),
                                  static_cast<float>((a - 4) * view.scale), eye);
                } else {
                    draw_stats_text(view, 0, E, 0, colours.mutedColour, "\xE2\x80\x93", col.x + col.width / 2,
                                    c, 1, false);
                }
            }
        }
    }
    draw_pop_clip();
    if (state.scrollMax > 0) {
        // The thumb takes the share of the track that the visible part has of the content. With
        // 300 of 400 units visible it is 225 long, and at the full scroll of 100 it starts 75 down
        // and ends at the bottom of the track.
        const double g = L.rowsHeight * L.rowsHeight / L.contentHeight;
        if (g > 0) {
            fill_view_rect(view, W - 5, kRowsTop + (L.rowsHeight - g) * scroll / state.scrollMax, 3, g,
                           with_alpha(colours.mutedColour, 0.45f), 1.5);
        }
    }
    if (L.graphHeight > 0) {
        // The page number doubles as the graph's metric.
        draw_stats_graph(view, colours, L, s, state.statsPage);
    }
}
