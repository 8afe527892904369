// The small kit the stats views draw with: a view box mapping design units to pixels, four colours, one
// text routine with alignment and a drop shadow, a rectangle routine, a text fitter and two formatters; and
// the popup's graph band: one line per player over the watched game from the stored samples plus a live
// point from the snapshot. Everything goes through the draw list, on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_snapshot.h"

struct StatsPopupLayout;

// A point (x, y) in design units is drawn at (x0 + x * scale, y0 + y * scale); lengths scale alike.
struct StatsViewBox {
    double x0     = 0;
    double y0     = 0;
    double scale  = 1;
    double width  = 0;
    double height = 0;
    float  alpha  = 1;  // multiplies every colour's alpha
};

// The UI theme's defaults; a HUD design passes its own.
struct StatsColours {
    PortColour textColour   = rgb_colour(0xD9E3EA, 1);
    PortColour titleColour  = rgb_colour(0xD9E3EA, 1);
    PortColour mutedColour  = rgb_colour(0x8E9DAA, 1);
    PortColour accentColour = rgb_colour(0xF2C94C, 1);
};

// with_alpha: the colour with its alpha times the factor.
PortColour with_alpha(const PortColour& colour, float factor);

// draw_stats_text: the text with its left edge (alignment 0), centre (1) or right edge (2) at x and centred
// on y, two black shadow copies first when asked; returns the width in design units (0 and nothing drawn
// for an empty text or a size not above 0).
double draw_stats_text(const StatsViewBox& view, int32_t font, double size, double spacing,
                       const PortColour& colour, const std::string& text, double x, double y, int alignment,
                       bool shadow);
// stats_text_width: the width of a text in design units (scale 1).
double stats_text_width(int32_t font, double size, double spacing, const std::string& text);
// fill_view_rect: a filled rectangle of design units; nothing when w or h is not above 0.
void fill_view_rect(const StatsViewBox& view, double x, double y, double w, double h,
                    const PortColour& colour, double radius);
// view_line: a line between two design points of the design thickness.
void view_line(const StatsViewBox& view, double x0, double y0, double x1, double y1, const PortColour& colour,
               double thickness);
// fit_text_to_width: the text, or its longest prefix of whole characters followed by "…" that fits the
// width; empty when not even "…" fits.
std::string fit_text_to_width(int32_t font, double size, double spacing, const std::string& text,
                              double max_width);
// format_game_time: "m:ss" under an hour, else "h:mm:ss", at 42 ms a frame; a negative count is 0:00.
std::string format_game_time(int64_t frames);
// format_stats_number: the value rounded half up with the locale's thousands separator.
std::string format_stats_number(double value);
// stats_graph_title: the upper-cased translated title of a graph metric 0..3.
std::string stats_graph_title(int metric);
// stats_graph_top: the top of the graph's scale for a largest value, and its tick count.
double stats_graph_top(double largest, int* ticks);
// draw_stats_graph: the popup's graph band at the layout's graphTop and graphHeight.
void draw_stats_graph(const StatsViewBox& view, const StatsColours& colours, const StatsPopupLayout& layout,
                      const PortHudSnapshot& snapshot, int metric);
