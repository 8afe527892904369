// The drawing of a mod's readout over the unit panel: the effects on its parts, rank pips, delta badges on
// the stat slots and the life figures, the mark, time bar and turn counter of the status the kills line
// shows, the extra rows of a HUD design's readout area and the marks statuses leave on the wireframe.
//
// Everything is drawn in the classic unit panel's units (270 x 92, from its top-left corner) as a list of
// steps, and texts are measured in the front end's faces at the drawing's scale, so that two hosts share one
// drawing and each draws its steps its own way: the "readout" layer over the classic console, and the HUD
// when a design draws the console (port_readout_layer.h). Drawing reads the readout's state and the cached
// record only; nothing of it reaches the game. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CUnit;
struct PortReadoutLine;
struct ReadoutPartBox;

// One step of the drawing. Colours are 0xRRGGBB with a separate alpha 0..1; coordinates, sizes and radii
// are in readout units.
enum class ReadoutStepKind : uint8_t {
    fill,  // the rectangle x, y, width, height, its corners rounded by `radius`
    line,  // from x, y to x2, y2, `thickness` wide
    icon,  // the glyph of the status kind `icon` in a square of `size` whose top-left corner is x, y
    text,  // `text` at `size`, bold or not; align 0 puts x at its left edge, 1 at its middle, 2 at its right
           // edge; y is its vertical middle
};
struct PortReadoutStep {
    ReadoutStepKind kind      = ReadoutStepKind::fill;
    double          x         = 0;
    double          y         = 0;
    double          x2        = 0;  // a line's other end
    double          y2        = 0;
    double          width     = 0;  // a rectangle's size and rounding
    double          height    = 0;
    double          radius    = 0;
    double          thickness = 0;  // a line's
    double          size      = 0;  // an icon's square, a text's size
    uint32_t        rgb       = 0;
    double          alpha     = 1;
    int32_t         icon      = 0;  // an icon's status kind
    int32_t         align     = 0;  // a text's
    bool            bold      = false;
    std::string     text;
};

// The drawing of one call: the host's scale, which the texts are measured at, and the steps in order.
struct PortReadoutDrawing {
    double                       unit_scale = 1;  // screen pixels per readout unit
    std::vector<PortReadoutStep> steps;
};

// A text's largest pixel size: a glyph's side in the atlas stays far below its 4,096 pixels, so no text of a
// large scale fills it alone.
inline constexpr double kReadoutLargestTextPixels = 512;

// readout_measure_text: a text's width in readout units at `unit_scale` screen pixels a unit, in the face
// both hosts draw it in (the front end's bold or text face) at its pixel size, at most
// kReadoutLargestTextPixels; a scale that is not above 0 measures in pixels. Its layout is worked out by it
// whichever host draws.
double readout_measure_text(const char* text, double size, bool bold, double unit_scale);

// draw_readout: the steps of the readout of the console's shown unit appended to the drawing; nothing without
// a drawing, a scale above 0, a defined readout, a shown unit or a valid record.
void draw_readout(PortReadoutDrawing* drawing);

// The pieces of the drawing, each on its own for the hosts' tests.
// draw_diamond: a diamond of size d whose bounding square's top-left corner is x, y, as rows of height 1.
void draw_diamond(PortReadoutDrawing& drawing, double x, double y, double d, uint32_t rgb, double alpha);
// One entry of a delta badge: the stat (0..5) and its delta.
struct ReadoutBadgeEntry {
    int32_t stat = 0, delta = 0;
};
// draw_delta_badge: at most two entries whose delta is not 0, in a box, left- or right-aligned.
void draw_delta_badge(PortReadoutDrawing& drawing, double x, double y, double w, double h,
                      const ReadoutBadgeEntry* entries, int32_t count, bool right_aligned);
// draw_status_mark: the mark of a status line of size s at x, y in the readout's look.
void draw_status_mark(PortReadoutDrawing& drawing, const PortReadoutLine& line, double x, double y, double s);
// draw_wire_marks: the marks of the shown unit's statuses on the wireframe box.
void draw_wire_marks(PortReadoutDrawing& drawing);
// draw_status_pattern: the status kind's pattern over a box.
void draw_status_pattern(PortReadoutDrawing& drawing, const PortReadoutLine& line, double x, double y,
                         double w, double h);

// readout_rotation_display: true when the lines take turns in the kills box now, with the shown entry, their
// number, how far into its turn the entry is and the turn's length in seconds.
bool readout_rotation_display(int32_t* index, int32_t* count, double* phase, double* period);

// The four stat slots inside the "slots" part: 104 + 39 x slot, 51, 36 x 36; all zero outside 0..3.
ReadoutPartBox readout_slot_box(int32_t slot);
// readout_slot_stat: the stat a slot shows for the unit, -1 for none or without a unit.
int32_t readout_slot_stat(const CUnit* unit, int32_t slot);
// The six stats' keys ("armor" …) and names ("Armour" …); empty outside 0..5.
std::string stat_key(int32_t index);
std::string stat_display_name(int32_t index);
bool        stat_is_armour(int32_t index);
bool        stat_is_cooldown(int32_t index);

// The colours the readout uses for what helps and what harms.
inline constexpr uint32_t kReadoutGood = 0x6FE08A;
inline constexpr uint32_t kReadoutBad  = 0xFF7A6A;
