// The geometry of the two native slots that lay out a variable number of entries inside their box: the
// "players" slot (one row per player, in one or two columns) and the "selection" slot (the selected units
// as a grid of cells with pages). The renderer draws them and the input code hit-tests them, so both take
// their boxes from here. Lengths are in design units (1080ths of the screen height); boxes are x, y, width,
// height relative to the slot's box.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "port/base/port_json.h"
#include "port/hud/port_hud_snapshot.h"

struct PortHudBox {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

struct PortHudPlayersRow {
    int32_t    player       = 0;  // index into the snapshot's players; -1 for the overflow row
    int32_t    hidden_count = 0;  // the overflow row: players of its column not shown
    bool       right        = false;
    bool       big          = false;  // 36 or more high: two lines of text
    double     text_size    = 0;
    PortHudBox box;
    PortHudBox bar;
    PortHudBox first_text;
    PortHudBox second_text;
    PortHudBox square;
};

struct PortHudSelectionGrid {
    int32_t columns     = 0;
    int32_t rows        = 0;
    int32_t per_page    = 0;
    int32_t pages       = 1;
    double  x           = 0;
    double  y           = 0;
    double  cell_width  = 0;
    double  cell_height = 0;
    double  tab_x       = 0;
    double  tab_y       = 0;
    double  tab_width   = 0;
    double  tab_height  = 0;
    bool    tabs_shown  = false;
};

// A players slot's members as read once from its layer: "split" (true only for the bool true) and "rowH",
// the least and most row height (a pair whose elements that are no number keep these defaults).
struct PortHudRowsParams {
    bool   split   = false;
    double row_min = 20;
    double row_max = 40;
};

// A selection slot's "grid" as read once: "cell" (its two numbers, 0 for one that is none; usable only when
// "grid" is an object and "cell" an array of two or more), "tabs" (0 left, 1 right, 2 none), "tabW", "cols"
// (least and most) and "rows", each with its default when missing or of another kind.
struct PortHudGridParams {
    bool    usable  = false;
    double  cell_w  = 0;
    double  cell_h  = 0;
    int32_t tabs    = 0;
    double  tab_w   = 24;
    double  cols_lo = 8;
    double  cols_hi = 8;
    double  rows    = 3;
};

PortHudRowsParams read_hud_rows_params(const PortJson& props);
PortHudGridParams read_hud_grid_params(const PortJson& props);

// The most columns and rows per page a selection grid takes, whatever its "cols" and "rows" ask.
inline constexpr int kHudGridMaxSpan = 256;

// hud_players_rows
// The rows of a players slot of `width` by `height` for the snapshot's players (their count and teams).
// The members are read from `props` (the layer) or given as read once.
void hud_players_rows(const PortHudRowsParams& params, double width, double height,
                      std::span<const PortHudPlayerRow> players, std::vector<PortHudPlayersRow>& rows);
void hud_players_rows(const PortJson& props, double width, double height,
                      std::span<const PortHudPlayerRow> players, std::vector<PortHudPlayersRow>& rows);

// hud_selection_grid
// The grid of a selection slot for `count` entries; false when it cannot be laid out ("cell" missing or not
// above 0, or a box too small for any cell), the grid then zero with one page.
// The members are read from `props` (the layer's "grid") or given as read once.
bool hud_selection_grid(const PortHudGridParams& params, double width, double height, int count,
                        PortHudSelectionGrid& grid);
bool hud_selection_grid(const PortJson& props, double width, double height, int count,
                        PortHudSelectionGrid& grid);
