// The status bars under a selected unit's circle: its hit points (with its shields over them when its type
// has shields) and, for the local player's spellcasters and timed units, a second bar of energy or time
// left. The image renderer draws a selected unit's bar image through this routine (classic address
// 0x464D20 of the code address table), row by row from the 19 colours of "game\thpbar.pcx".
//
// Everything here reads units only; nothing is written back.
#pragma once

#include <cstdint>

struct CImage;
struct CUnit;
struct FrameRect;

inline constexpr int      kStatusBarColours = 19;
inline constexpr uint32_t kStatusBarRoutine = 0x464D20;  // its classic code address

// status_bar_length: the pixel length of a bar part for a value v (a percentage times a width): whole
// 3-pixel boxes, at least one.
int status_bar_length(int v);
// The three percentages the bars show (0 to 100): hit points, shields, and the second bar's energy or
// time left.
int status_bar_hit_point_percent(const CUnit* unit);
int status_bar_shield_percent(const CUnit* unit);
int status_bar_second_percent(const CUnit* unit);

// unit_bar_has_shields: the type has shields (the bar is 7 rows, not 5). unit_bar_has_energy: a second
// bar is shown: the local player's spellcasters, hallucinations and timed units.
bool unit_bar_has_shields(const CUnit* unit);
bool unit_bar_has_energy(const CUnit* unit);
// status_bar_rows: the rows of the unit's bar image: 5, 7 with shields, and the second bar's 5 below the
// first's place for it (11 or 13); 5 for no unit.
int status_bar_rows(const CUnit* unit);

/*
==========
draw_status_bars

Draws a unit's bars of the given width onto the current surface at (x, y), the screen place of the visible
part `rect` (first visible column and row, visible width and height) of the bar image. A bar is drawn only
when all its rows are visible.
==========
*/
void draw_status_bars(int x, int y, const FrameRect* rect, const CUnit* unit, int bar_width);
// draw_status_bar_image: the image routine: the bar image's place, visible part, width and unit.
void draw_status_bar_image(CImage* image);
