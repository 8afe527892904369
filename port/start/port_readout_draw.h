// The drawing of a mod's readout over the unit panel: the effects on its parts, rank pips, delta badges on
// the stat slots and the life figures, the mark, time bar and turn counter of the status the kills line
// shows, the extra rows of a HUD design's readout area and the marks statuses leave on the wireframe.
//
// Everything is drawn in the classic unit panel's units (270 x 92, from its top-left corner) through a
// painter, and texts are measured in the front end's faces at the painter's scale, so that two hosts share
// one drawing: the "readout" layer over the classic console, and the HUD when a design draws the console.
// Drawing reads the readout's state and the cached record only; nothing of it reaches the game. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

struct CUnit;
struct PortReadoutLine;
struct ReadoutPartBox;

// What the readout draws with, filled by the host for one call. Colours are 0xRRGGBB with a separate alpha
// 0..1; coordinates, sizes and radii are in readout units.
struct PortReadoutPainter {
    void*  data                      = nullptr;  // the host's, handed back to every operation
    double unit_scale                = 1;        // screen pixels per readout unit
    void (*fill_rect)(void* data, double x, double y, double width, double height, uint32_t rgb, double alpha,
                      double radius) = nullptr;
    void (*stroke_line)(void* data, double x1, double y1, double x2, double y2, uint32_t rgb,
                        double thickness, double alpha) = nullptr;
    // draw_icon: the glyph of a status kind in a square of `size` whose top-left corner is x, y.
    void (*draw_icon)(void* data, int32_t kind, double x, double y, double size, uint32_t rgb,
                      double alpha) = nullptr;
    // put_text: align 0 puts x at the left edge, 1 at the middle, 2 at the right edge; y is the text's
    // vertical middle.
    void (*put_text)(void* data, const char* text, double x, double y, double size, uint32_t rgb,
                     double alpha, int32_t align, bool bold) = nullptr;
};

// A text's largest pixel size: a glyph's side in the atlas stays far below its 4,096 pixels, so no text of a
// large scale fills it alone.
inline constexpr double kReadoutLargestTextPixels = 512;

// readout_measure_text: a text's width in readout units at `unit_scale` screen pixels a unit, in the face
// both hosts draw it in (the front end's bold or text face) at its pixel size, at most
// kReadoutLargestTextPixels; a scale that is not above 0 measures in pixels. Its layout is worked out by it
// whichever host draws.
double readout_measure_text(const char* text, double size, bool bold, double unit_scale);

// draw_readout: the readout of the console's shown unit; nothing without a painter, a defined readout, a
// shown unit or a valid record.
void draw_readout(const PortReadoutPainter* painter);

// The pieces of the drawing, each on its own for the hosts' tests.
// draw_diamond: a diamond of size d whose bounding square's top-left corner is x, y, as rows of height 1.
void draw_diamond(const PortReadoutPainter& painter, double x, double y, double d, uint32_t rgb,
                  double alpha);
// One entry of a delta badge: the stat (0..5) and its delta.
struct ReadoutBadgeEntry {
    int32_t stat = 0, delta = 0;
};
// draw_delta_badge: at most two entries whose delta is not 0, in a box, left- or right-aligned.
void draw_delta_badge(const PortReadoutPainter& painter, double x, double y, double w, double h,
                      const ReadoutBadgeEntry* entries, int32_t count, bool right_aligned);
// draw_status_mark: the mark of a status line of size s at x, y in the readout's look.
void draw_status_mark(const PortReadoutPainter& painter, const PortReadoutLine& line, double x, double y,
                      double s);
// draw_wire_marks: the marks of the shown unit's statuses on the wireframe box.
void draw_wire_marks(const PortReadoutPainter& painter);
// draw_status_pattern: the status kind's pattern over a box.
void draw_status_pattern(const PortReadoutPainter& painter, const PortReadoutLine& line, double x, double y,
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
