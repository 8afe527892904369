/*
 * Turns a slot's JSON members and its size into the boxes of player rows or of a paged grid of
 * cells. Each slot works in two stages: a reader fills a plain parameter struct, with defaults for
 * what is missing, and a layout function computes from that struct alone. The overloads that take
 * JSON just chain the two stages. No state is kept between calls, so equal input gives equal
 * boxes.
 */
#include "port/hud/port_hud_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// A pair of numbers from a two-element array; a missing element or one that is not a number takes its
// default, and an array of fewer than two elements takes both.
void read_pair(const PortJson& props, const char* key, double& first, double& second) {
    // The defaults are whatever first and second hold on entry, so the caller fills them before
    // the call.
    const PortJson& pair = json_member(props, key);
    if (pair.kind != kJsonArray || json_count(pair) < 2) {
        return;
    }
    first  = json_number_or(json_element(pair, 0), first);
    second = json_number_or(json_element(pair, 1), second);
}

// A count taken from a design's number: kept within [lo, hi] while still a double (a NaN giving lo), so that
// a value such as 1e300 never reaches the integer conversion; then its whole part.
int whole_within(double value, int lo, int hi) {
    // Written as a negation because a comparison with NaN is false, which sends NaN down this
    // branch too.
    if (!(value >= lo)) {
        return lo;
    }
    if (value >= hi) {
        return hi;
    }
    return static_cast<int>(value);
}

// A box given from the column's left edge, mirrored for the right column, then placed at the row's corner.
PortHudBox placed(const PortHudBox& local, bool mirrored, double column_width, double x, double y) {
    // In a column 470 wide, a box at 12 that is 100 wide mirrors to 470 - 12 - 100 = 358. Its own
    // width stays the same.
    double left = mirrored ? column_width - local.x - local.w : local.x;
    return {x + left, y + local.y, local.w, local.h};
}

}  // namespace

PortHudRowsParams read_hud_rows_params(const PortJson& props) {
    PortHudRowsParams params;
    const PortJson&   split = json_member(props, "split");
    params.split            = split.kind == kJsonBool && split.flag;
    read_pair(props, "rowH", params.row_min, params.row_max);
    return params;
}

PortHudGridParams read_hud_grid_params(const PortJson& props) {
    PortHudGridParams params;
    const PortJson&   cell = json_member(props, "cell");
    params.usable          = props.kind == kJsonObject && cell.kind == kJsonArray && json_count(cell) >= 2;
    params.cell_w          = json_number_or(json_element(cell, 0), 0);
    params.cell_h          = json_number_or(json_element(cell, 1), 0);
    const std::string tabs = json_string_or(json_member(props, "tabs"), "");
    // Text other than "right" and "none", a missing member included, means tabs on the left.
    params.tabs            = tabs == "right" ? 1 : tabs == "none" ? 2 : 0;
    params.tab_w           = json_number_or(json_member(props, "tabW"), 24);
    // A single number instead of a pair leaves both column limits at their default of 8.
    read_pair(props, "cols", params.cols_lo, params.cols_hi);
    params.rows = json_number_or(json_member(props, "rows"), 3);
    return params;
}

void hud_players_rows(const PortJson& props, double width, double height,
                      std::span<const PortHudPlayerRow> players, std::vector<PortHudPlayersRow>& rows) {
    hud_players_rows(read_hud_rows_params(props), width, height, players, rows);
}

bool hud_selection_grid(const PortJson& props, double width, double height, int count,
                        PortHudSelectionGrid& grid) {
    return hud_selection_grid(read_hud_grid_params(props), width, height, count, grid);
}

void hud_players_rows(const PortHudRowsParams& params, double width, double height,
                      std::span<const PortHudPlayerRow> players, std::vector<PortHudPlayersRow>& rows) {
    rows.clear();
    if (players.empty()) {
        return;
    }
    const bool   split    = params.split;
    const size_t count    = players.size();
    bool         one_team = true;
    for (const PortHudPlayerRow& player : players) {
        // Compared with the first player only, which is enough to tell whether all teams are
        // equal.
        one_team = one_team && player.team == players[0].team;
    }
    std::vector<int32_t> columns[2];
    for (size_t i = 0; i < count; ++i) {
        // With one team the list is cut in half and an odd player goes left: 5 players give 3 and
        // 2. With more teams the first player's team is on the left and all others share the
        // right. Both cases keep the snapshot's order within a column.
        bool right = split && (one_team ? i >= (count + 1) / 2 : players[i].team != players[0].team);
        columns[right ? 1 : 0].push_back(static_cast<int32_t>(i));
    }

    const double row_min = params.row_min;
    double       row_max = params.row_max;
    // A fit beyond one more than the players changes nothing below, so bounding it there keeps a huge or
    // NaN measure (a row height of -3, say) away from the integer conversion without changing any layout.
    const int limit = static_cast<int>(std::min<size_t>(count, kHudPlayerRows * 1024)) + 1;
    // n rows with gaps of 3 need n * row_min + (n - 1) * 3, hence the 3 added on both sides. A
    // height of 181 and a least row of 20 give 184 / 23 = 8 rows.
    const int fit   = whole_within(std::floor((height + 3) / (row_min + 3)), 1, limit);
    // The longer column decides, so both columns get the same row height.
    const int used  = std::min(
         std::max({static_cast<int>(columns[0].size()), static_cast<int>(columns[1].size()), 1}), fit);
    // A pair given the wrong way round, such as 30 and 20, fixes the height at the first number.
    row_max           = std::max(row_max, row_min);
    // At a height of 181, 4 rows would be (181 - 9) / 4 = 43 high and are cut to a most of 40; 8
    // rows come to exactly 20.
    double h          = (height - (used - 1) * 3) / used;
    h                 = std::max(std::min(h, row_max), row_min);
    const double step = h + 3;

    // Two columns of 0.47 and a gap of 0.06 fill the width exactly.
    const double c       = split ? 0.47 * width : width;
    const double right_x = c + 0.06 * width;
    const bool   big     = h >= 36;
    const double s       = std::min(30.0, h);
    const double q       = 0.9 * s;
    const double f       = c - 6;
    const double g       = big ? 16 : 24;

    PortHudBox first_text;
    PortHudBox second_text;
    if (big) {
        double inner = f - 0.6 * h - g;
        first_text   = {12, 0, inner, h / 2 - 2};
        second_text  = {12, h / 2 + 2, inner, h / 2 - 2};
    } else {
        // On one line the two texts share m as 0.9 to 2.2. For c 296 and h 20, m is 248: the first
        // text spans 12 to 84, the second 92 to 268, and the square starts at 276, leaving 8
        // between neighbours.
        double m     = f - 0.9 * h - g;
        double inner = 0.9 * m / 3.1;
        double kept  = 2.2 * m / 3.1;
        first_text   = {12, 0, inner, h};
        second_text  = {inner + 20, 0, kept, h};
    }
    const PortHudBox bar{0, 0, 4, h};
    const PortHudBox square{c - 2 - q, (h - q) / 2, q, q};

    for (int side = 0; side < 2; ++side) {
        const std::vector<int32_t>& column    = columns[side];
        const bool                  right     = side == 1;
        const double                x         = right ? right_x : 0;
        const int                   in_column = static_cast<int>(column.size());
        // A column that does not fit gives its last row to the overflow entry: with a fit of 8, 10
        // players show 7 and hide 3.
        const int                   shown     = in_column <= fit ? in_column : fit - 1;
        for (int j = 0; j < shown; ++j) {
            PortHudPlayersRow row;
            double            y = j * step;
            row.player          = column[static_cast<size_t>(j)];
            row.right           = right;
            row.big             = big;
            row.text_size       = big ? 13 : s / 2;
            row.box             = {x, y, c, h};
            row.bar             = placed(bar, right, c, x, y);
            row.first_text      = placed(first_text, right, c, x, y);
            row.second_text     = placed(second_text, right, c, x, y);
            row.square          = placed(square, right, c, x, y);
            rows.push_back(row);
        }
        if (in_column > shown) {
            PortHudPlayersRow overflow;
            overflow.player       = -1;
            overflow.hidden_count = in_column - shown;
            overflow.right        = right;
            overflow.text_size    = 0.46 * s;
            overflow.box          = {x, shown * step, c, h};
            rows.push_back(overflow);
        }
    }
}

bool hud_selection_grid(const PortHudGridParams& params, double width, double height, int count,
                        PortHudSelectionGrid& grid) {
    // Reset before any check, so a false return cannot leave an earlier layout in grid.
    grid = PortHudSelectionGrid();
    if (!params.usable) {
        return false;
    }
    const double e = params.cell_w;
    const double f = params.cell_h;
    if (!(e > 0) || !(f > 0)) {
        return false;
    }
    const bool   none  = params.tabs == 2;
    const bool   right = params.tabs == 1;
    const double g     = none ? 0 : params.tab_w;

    const int lo       = whole_within(params.cols_lo, 1, kHudGridMaxSpan);
    // Raised to lo when the limits are reversed, since whole_within needs lo <= hi.
    const int hi       = std::max(lo, whole_within(params.cols_hi, 1, kHudGridMaxSpan));
    const int rows     = whole_within(params.rows, 1, kHudGridMaxSpan);
    const int columns  = whole_within(std::floor((width - g - 4) / e), lo, hi);
    const int per_page = columns * rows;
    // Rounded up, in 64 bits so that the sum cannot overflow: 25 entries at 24 per page make 2
    // pages. A count of 0 still has one page.
    const int pages =
        count > per_page ? static_cast<int>((static_cast<int64_t>(count) + per_page - 1) / per_page) : 1;

    const double w     = none ? 0 : g + 4;
    const double a     = none || right ? 6 : w + 6;
    // Cells shrink to fit but are never enlarged. In a 400 x 98 box with 8 x 3 cells of 40 and
    // tabs 24 wide, the height allows 90 / 120 = 0.75 and the width 360 / 320, so cells become 30.
    const double scale = std::min({(height - 8) / (rows * f), (width - 12 - w) / (columns * e), 1.0});
    if (!(scale > 0)) {
        return false;
    }
    grid.columns     = columns;
    grid.rows        = rows;
    grid.per_page    = per_page;
    grid.pages       = pages;
    grid.cell_width  = scale * e;
    grid.cell_height = scale * f;
    // With tabs on the right the grid is set against them: in the same example it starts at 126
    // and ends at 366, 4 short of the tabs at 370.
    grid.x           = right ? width - 12 - w + a - columns * grid.cell_width : a;
    grid.y           = (height - 8 - rows * grid.cell_height) / 2 + 4;
    // The strip's width is taken off even when one page hides the tabs, so a second page does not
    // shift the grid sideways.
    grid.tabs_shown  = !none && pages > 1;
    grid.tab_x       = right ? width - 6 - g : 6;
    grid.tab_y       = 4;
    grid.tab_width   = g;
    grid.tab_height  = std::min((height - 8 - (pages - 1) * 3.0) / pages, 40.0);
    return true;
}
