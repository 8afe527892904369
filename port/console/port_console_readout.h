// A mod's unit readout on the console: the small marks drawn on a unit's button (a rank badge and up to
// three status marks), the readout's texts for a unit's tooltip, and the palette numbers its colours reach
// the 8-bit console as. The HUD draws the same marks in its own slots. Main thread only.
#pragma once

#include <cstdint>

struct CUnit;
struct ReadoutPartBox;
struct ReadoutSettings;
struct UnitReadout;

struct ReadoutMarks {
    int32_t rank          = 0;  // 0 none, else the readout's rank + 1
    int32_t rank_colour   = 0xFFFFFF;
    int32_t mode          = 0;  // the readout's status look
    int32_t mark_count    = 0;  // 0 to 3
    int32_t icons[3]      = {};
    int32_t colours[3]    = {};
    bool    own_colour[3] = {};
    bool    good[3]       = {};
    int32_t status_count  = 0;  // the statuses shown on the unit
};

// readout_marks: true when the unit has a rank or a status mark to draw, from its readout and the readout's
// settings; readout_marks_of: the same for a readout and settings in hand.
bool readout_marks(const CUnit* unit, ReadoutMarks* marks);
bool readout_marks_of(const UnitReadout& readout, const ReadoutSettings& settings, ReadoutMarks* marks);
// draw_readout_marks: the marks on the current 8-bit drawing surface inside the box; nothing below 12 x 12.
void draw_readout_marks(int x, int y, int width, int height, const ReadoutMarks& marks);
// mod_unit_tip_texts: the unit's readout's title and its description with the unit's statuses in words;
// readout_tip_texts: the same texts of a readout in hand.
bool mod_unit_tip_texts(const CUnit* unit, char* title, int32_t title_size, char* lines, int32_t lines_size);
bool readout_tip_texts(const UnitReadout& readout, char* title, int32_t title_size, char* lines,
                       int32_t lines_size);
// readout_line_tooltip: for the data panel's line controls 9 to 12 (the readout's lines 0 to 3), the
// readout's tooltip of the shown unit's line, after the classic text and a line break unless the readout
// replaces it; false when the readout has none for the line.
bool readout_line_tooltip(int control, const char* classic, char* buffer, int32_t size);
// The readout's two areas of the data panel that answer the mouse: 0 the wireframe, 1 the name, each the
// box of the panel's control the readout's part stands for. readout_area_box: the area's box in the panel's
// pixels while the readout shows in place of the classic panel (a unit shown alone with a readout of its
// own) and the control is shown; false otherwise. readout_area_tooltip_id: the id its tooltip is shown
// with, that control's id; -1 outside 0..1 or without a readout in use.
bool    readout_area_box(int area, ReadoutPartBox* box);
int32_t readout_area_tooltip_id(int area);
// readout_area_tooltip: the tooltip of the first readout area (0, then 1) whose box in the data panel holds
// (x, y), with its id, for the shown unit; false when that area has none (the other one is not tried).
bool readout_area_tooltip(int x, int y, int32_t* id, char* buffer, int32_t size);
