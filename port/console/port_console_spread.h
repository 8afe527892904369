// The classic console spread over a wide screen. The 640-wide console normally stands in one block at the
// standard shift; when the HD console art draws it, its three parts (left: the minimap; middle: the
// selection; right: the portrait, the command card and the menu button) may move toward the screen's edges
// as far as the HD art's three pieces keep overlapping. Spreading moves the parts' dialogs, builds a
// screen-wide 8-bit console picture and the rectangles it covers, lays the decoration over them, shows the
// wide picture as the console's surface and tells the HD console where its pieces stand.
//
// Main thread only; nothing here is game state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/hd/port_hd_source.h"

struct DialogControl;
struct PortHdConsoleArt;
struct PortHdConsoleContents;

inline constexpr int kSpreadRectsMost  = 160;  // covered rectangles kept, besides the ending entry
inline constexpr int kSpreadStripWidth = 64;   // the wide picture is cut into strips this wide
inline constexpr int kSpreadArtRows    = 200;  // the bottom rows that the HD pieces decide

// Where the console's three parts stand (screen x of the classic picture's column 0 for each part).
struct ConsoleSpreadOffsets {
    int left   = 0;
    int middle = 0;
    int right  = 0;
};

// A box of the screen, ends exclusive.
struct ConsoleBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// console_may_spread: in a game, no HUD design, the classic 640-wide picture of race 0 to 2, the mod's
// "toEdges" and the "consoleLayout" flag, a console surface, the HD console ready, the race's HD art loaded
// with three pieces whose limit is above 0, and a standard shift above 0.
bool console_may_spread();
// spread_console: spreads the console by min(standard shift, the art's limit).
void spread_console(const PortHdConsoleArt& art);
// unspread_console: puts the console back in one block at the standard shift; nothing when not spread.
void unspread_console();
// update_console_spread: the console pass's last step: undoes a spread that may no longer stand or whose
// screen width changed, and spreads when it may.
void update_console_spread();
// drop_console_spread: the console is set up again or unloaded: not spread, and the wide decoration list
// (when in use) given back to the classic one without reopening the decoration.
void drop_console_spread();
// on_view_width_changed: the view lays itself out for a new width; a spread console goes back in one block
// first (the next pass spreads it again when it still may).
void on_view_width_changed();

// console_spread_limit: the largest shift the art's pieces allow, min(Gl, Gr) - 1 from the middle piece's
// overlaps with its neighbours in console pixels; 0 without three pieces.
int console_spread_limit(const PortHdConsoleArt& art, int scale);
int console_spread_limit(const PortHdConsoleArt* art);

bool                 console_spread_now();
ConsoleSpreadOffsets console_spread_offsets();
int                  console_spread_width();
// The covered rectangles in use (ended by x = -1), for the decoration and tests.
const std::vector<ConsoleBox>& console_covered_boxes();
const std::vector<uint8_t>&    console_wide_picture();
bool                           console_decoration_list_in_use();
// Where each console dialog then stands the console works out itself from its record, which the spread
// fills: engine/console/console_state_record.h's console_panel_shift.

// --- the pictures, apart from the console, for tests and the benchmark -----------------------------------

// console_filler_colour: the palette number (1 to 255) most frequent over the picture's bottom 8 rows, the
// lower number on a tie; 0 when every pixel there is 0.
uint8_t console_filler_colour(const uint8_t* classic, int width, int height);

// build_wide_console_picture: the classic 640-wide picture of `height` rows laid over `wide_width` columns,
// each part at its offset; rows above height - 200 see-through; in the bottom 200 rows a pixel stays (or
// takes the filler colour when it was 0) where some HD piece, standing at its part's offset, is opaque
// under it, and is see-through elsewhere.
std::vector<uint8_t> build_wide_console_picture(const uint8_t* classic, int height, int wide_width,
                                                const ConsoleSpreadOffsets& offsets,
                                                const PortHdConsoleArt& art, int scale);

// console_covered_rects: per strip of 64 columns the box from its first row with a pixel on to the bottom,
// less the given boxes (each subtraction leaving the bands above and below and the parts left and right,
// zero-sized pieces dropped); at most 160.
std::vector<ConsoleBox> console_covered_rects(const uint8_t* wide, int width, int height,
                                              const std::vector<ConsoleBox>& taken_out);
// subtract_box: a minus b, in the order above, below, left, right.
std::vector<ConsoleBox> subtract_box(const ConsoleBox& a, const ConsoleBox& b);

// The HD art the console asks about: the program's HD store and tunables unless a test gives its own.
struct ConsoleHdAccess {
    std::function<bool()>                                 console_ready;  // the HD console at full strength
    std::function<const PortHdConsoleArt*(int race)>      console;        // null until loaded
    std::function<const PortHdConsoleContents*(int kind)> contents;       // null until loaded
    std::function<bool()>                                 store_open;
    std::function<int()>                                  scale;
    std::function<PortHdFile(const std::string& name)>    load;  // a file of the Vividset storage
};
const ConsoleHdAccess& console_hd_access();
// set_console_hd_access: null gives the program's back.
void set_console_hd_access(const ConsoleHdAccess* access);
