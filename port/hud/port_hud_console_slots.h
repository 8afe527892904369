// The native console slots of a HUD design: the slot layers whose contents the game supplies (the minimap,
// the selection, the portrait, the command card, the resources, the groups, the buttons and the rest of the
// 23 slot kinds), drawn into the front end's draw list in screen pixels through the slot's frame.
//
// The pictures come from the classic console that keeps running under the design: once a frame the
// renderer rebuilds a 384 x 384 console picture from the console dialogs' own bitmaps (the minimap, the
// portrait, the resource icons, the command buttons, the selection panel, the idle and army wireframes) and
// places it in picture slot 34 of the front end's atlas when a byte changed. Numbers come from the HUD
// snapshot, button labels from the classic controls' texts. Main thread only, inside the renderer's frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/console/port_console_controls.h"
#include "port/console/port_console_readout.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_grid.h"

struct PortHudLayout;
struct PortHudLayer;
struct PortHudSlotFrame;
struct PortHudSnapshot;

inline constexpr int32_t kConsolePictureSlot = 34;
inline constexpr int32_t kConsolePictureSide = 384;

// The console picture's regions.
enum PortConsoleRegion : int32_t {
    kRegionMinimap   = 0,
    kRegionPortrait  = 1,
    kRegionResource0 = 2,  // 2, 3, 4: minerals, gas, supply
    kRegionButton0   = 5,  // 5 to 13: the command buttons
    kRegionSelection = 14,
    kRegionIdle      = 15,
    kRegionArmy      = 16,
    kConsoleRegionCount,
};

struct PortConsoleRegionPlace {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool    present = false;
};

// The picture and the regions of the last update_console_picture, and how often it was placed in the atlas.
struct PortConsolePicture {
    std::vector<uint8_t>   pixels;  // 384 x 384 RGBA
    std::vector<uint8_t>   placed;  // the copy last placed in slot 34
    PortConsoleRegionPlace regions[kConsoleRegionCount];
    uint32_t               placements = 0;
};
const PortConsolePicture& console_picture();

inline constexpr int32_t kSelectionPictureSlot   = 36;
inline constexpr int32_t kSelectionPictureWidth  = 1536;
inline constexpr int32_t kSelectionPictureHeight = 164;
inline constexpr int32_t kSelectionUnitsMost     = 192;

// The selection picture: rows 0 to 33 the four group button frames (button frames 13, 19, 25, 31),
// plain and brightened, at ((2k + v) x 34, 0); from row 36 the shown units' group wireframes, 48 a row of
// 32 x 32 cells.
struct PortSelectionPicture {
    std::vector<uint8_t>   pixels;  // 1536 x 164 RGBA
    std::vector<uint8_t>   placed;
    PortConsoleRegionPlace frames[4];
    PortConsoleRegionPlace units[kSelectionUnitsMost];
    uint32_t               placements = 0;
};
const PortSelectionPicture& selection_picture();

// build_selection_picture: the frames and the wireframes of the selection's units first to first + count
// - 1; placed in slot 36 when a byte changed.
void build_selection_picture(int first, int count);
// draw_selection_grid: the selection of more than one unit as the layer's grid of button frames and
// wireframes with its page tabs; false when it did not draw the slot.
bool draw_selection_grid(const PortHudLayout& layout, const PortHudLayer& layer,
                         const PortHudSlotFrame& frame, const PortHudSnapshot& snapshot);
// tint_by_luminance: the marked pixels of a width x height RGBA block (`pitch` pixels a row; the mask
// width x height, non-zero marked) recoloured to the colour at their luminance over the brightest marked
// one's (at least 1).
void tint_by_luminance(uint8_t* rgba, int32_t width, int32_t height, int32_t pitch, const uint8_t* mask,
                       const float colour[3]);

// compose_console_regions: the picture cleared and the regions before the idle picture filled from their
// views (null: no source) in the palette's colours; the first step of update_console_picture.
void compose_console_regions(const ConsolePixelView* const views[kRegionIdle], const uint8_t* rgb);

// update_console_picture: rebuilds the console picture from the console's bitmaps (once a frame, before the
// native slots are drawn) and places it in slot 34 when it differs from the copy placed last.
void update_console_picture();

// transform_rect_bounds: the axis-aligned screen box of a slot rectangle's four corners.
PortHudBox transform_rect_bounds(const PortHudBox& rect, const PortHudSlotFrame& frame);
// fit_rect: cw x ch scaled by min(w / cw, h / ch) and centred in the box (0 x 0 unless cw, ch > 0).
PortHudBox fit_rect(double cw, double ch, double x, double y, double w, double h);
// fit_rect_with_slack: as fit_rect, but against the box's left edge when 110 or more content pixels of
// width are spare, else against its top edge when 22 or more of height are.
PortHudBox fit_rect_with_slack(double cw, double ch, double x, double y, double w, double h);
// PortHudPlaces: a slot's boxes as a frame lays them out. The few a slot has are held in place, so that a
// frame makes no allocation for them; more than that go to the heap. It reads like the vector it converts to.
class PortHudPlaces {
public:
    static constexpr size_t kHeld = 12;

    void push_back(const PortHudBox& box) {
        if (size_ < kHeld) {
            held_[size_++] = box;
            return;
        }
        if (size_ == kHeld) {
            spilled_.assign(held_.begin(), held_.end());
        }
        spilled_.push_back(box);
        ++size_;
    }
    size_t            size() const { return size_; }
    bool              empty() const { return size_ == 0; }
    const PortHudBox* begin() const { return data(); }
    const PortHudBox* end() const { return data() + size_; }
    const PortHudBox& operator[](size_t i) const { return data()[i]; }

    operator std::vector<PortHudBox>() const { return {begin(), end()}; }

private:
    const PortHudBox* data() const { return size_ <= kHeld ? held_.data() : spilled_.data(); }

    std::array<PortHudBox, kHeld> held_;
    std::vector<PortHudBox>       spilled_;
    size_t                        size_ = 0;
};

// slot_places: the layer's "places" boxes (arrays or objects of at least 4 numbers), then equal columns of
// the slot up to `count`.
PortHudPlaces slot_places(const PortHudLayer& layer, const PortHudSlotFrame& frame, int count);
// palette_colour: the design palette's colour of a name, else the default text, else opaque white.
PortHudColour palette_colour(const PortHudLayout& layout, const char* name, const char* default_text);

// draw_console_picture_part: a region of the console picture fitted in the slot box with its aspect kept
// and centred, white at alpha x the slot's alpha; nothing for a region that is not present.
void draw_console_picture_part(const PortHudSlotFrame& frame, int region, double x, double y, double w,
                               double h, double alpha);
// draw_slot_text: the text with (x, y) its anchor's vertical middle, align 0 left, 1 centre, 2 right; the
// width in units (0 when nothing was drawn).
double draw_slot_text(const PortHudSlotFrame& frame, int font, double size, double spacing,
                      const PortHudColour& colour, const std::string& text, double x, double y, int align);
// draw_replay_glyph: 0 play, 1 pause, 2 slower, 3 faster in its square of the button box.
void draw_replay_glyph(const PortHudSlotFrame& frame, int kind, double box_w, double box_h,
                       const std::string& align, const PortHudColour& colour);

// fit_text_with_ellipsis: the text when it fits the width (units), else the longest start of it (whole
// characters) followed by "…" that fits, else the empty text.
std::string fit_text_with_ellipsis(const PortHudSlotFrame& frame, int font, double size, double spacing,
                                   const std::string& text, double width);
// draw_players_panel: the players slot's rows: each player's bar, name with race letter, figures and, in a
// replay, vision eye; an overflow row tells how many are not shown.
void draw_players_panel(const PortHudLayout& layout, const PortHudLayer& layer, const PortHudSlotFrame& frame,
                        const PortHudSnapshot& snapshot);

// draw_stroke_icon: a mod icon's polylines scaled from its 16-unit grid into a square of `size` units at
// (x, y); nothing for an icon without strokes or a size of 0 or less.
void draw_stroke_icon(const PortHudSlotFrame& frame, int icon, double x, double y, double size,
                      const PortHudColour& colour);
// draw_readout_marks: a unit's readout marks over its cell box, in marks units of u slot units; nothing
// when the box is under 12 marks units either way.
void draw_readout_marks(const PortHudSlotFrame& frame, const PortHudBox& box, double u,
                        const ReadoutMarks& marks);

// What a mod's readout drawer gets to paint beside the selection picture: its placement (a readout point
// (x, y) is the slot point (x0 + u x, y0 + u y)), a flag byte of 1 and the pixel scale u x s. The drawer
// paints through the five readout_* calls below, in readout units with colours as 0xRRGGBB and an alpha.
struct ReadoutPlacement {
    const PortHudSlotFrame* frame = nullptr;
    double                  x0 = 0, y0 = 0;
    double                  u = 1;
};
struct ReadoutCanvas {
    ReadoutPlacement placement;
    uint8_t          flags       = 1;
    double           pixel_scale = 1;
};
// readout_fill_rect: a rectangle, rounded by `radius`; nothing when it has no width or height.
void readout_fill_rect(const ReadoutPlacement& at, double x, double y, double w, double h, int32_t rgb,
                       double alpha, double radius);
// readout_draw_line: a line at least one pixel thick.
void readout_draw_line(const ReadoutPlacement& at, double x1, double y1, double x2, double y2, int32_t rgb,
                       double thickness, double alpha);
// readout_draw_icon: the stroke icon in a square of `size` whose top-left corner is x, y.
void readout_draw_icon(const ReadoutPlacement& at, int icon, double x, double y, double size, int32_t rgb,
                       double alpha);
// readout_draw_text: a text with y its vertical middle, aligned by `align` (0 left, 1 middle, 2 right) on x,
// in the plain face or (font 1) the bold one; nothing for an empty text.
void readout_draw_text(const ReadoutPlacement& at, const char* text, double x, double y, double size,
                       int32_t rgb, double alpha, int align, int font);
// The readout drawer a mod's scripts register (none until they do).
using HudReadoutDrawer = void (*)(const ReadoutCanvas& canvas);
void             set_hud_readout_hook(HudReadoutDrawer drawer);
HudReadoutDrawer hud_readout_hook();
// readout_canvas: the canvas of a placement.
ReadoutCanvas readout_canvas(const ReadoutPlacement& placement);

// draw_classic_console_hud: one native slot of the layout drawn into the draw list.
void draw_classic_console_hud(const PortHudLayout& layout, const PortHudLayer& layer,
                              const PortHudSlotFrame& frame, const PortHudSnapshot& snapshot);
