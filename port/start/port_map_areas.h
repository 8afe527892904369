// Drawing the map areas that scripts mark (engine/game/script_areas.h), in two passes.
//
// The ground pass (areas_frame) runs just before the engine draws a frame's sprites: it finds the units that
// crossed an edge and, when the GPU scene draws the frame, paints the ground-layer areas under the sprites as
// primitives of kind 14 that read one record each from the frame's ground block. The over pass is the draw
// hook of the "marks" layer (order 150): through the draw list it draws over the game view what the ground
// pass did not paint (every area with the plain renderer) and erases the areas whose removal has ended.
// Presentation for the local player only, on the wall clock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/game/script_areas.h"

// The game view on the target and the map under it.
struct AreaView {
    float  x = 0, y = 0, w = 0, h = 0;  // the view's place on the target
    double origin_x = 0, origin_y = 0;  // the map pixel at its top left
    double scale = 1;                   // target pixels per map pixel
};

// One tint mark: a unit of the local player outside an area.
struct AreaTintMark {
    double   x = 0, y = 0, radius = 0, alpha = 0;
    uint32_t colour = 0;
};

// area_bounds: the area's box grown by its edge's glow, less the origin: left, top, width, height.
void area_bounds(const PortArea& area, double origin_x, double origin_y, int32_t out[4]);
// area_outside_marks: the tint marks of an area for the scanned units.
std::vector<AreaTintMark> area_outside_marks(const PortArea& area, const std::vector<AreaUnit>& scan,
                                             int local_player, uint64_t now);
// area_ground_record: the area's record appended to the ground block (32-bit words, floats and integers
// bit for bit), its fade units and the origin given.
void area_ground_record(const PortArea& area, const std::vector<AreaUnit>& fade_units, double origin_x,
                        double origin_y, uint64_t now, std::vector<uint32_t>& block);
// area_tint_record: a tint mark's record (kind 5) appended to the ground block.
void area_tint_record(const AreaTintMark& mark, double origin_x, double origin_y,
                      std::vector<uint32_t>& block);

// areas_frame: the ground pass.
void areas_frame();
// areas_ground_painted: whether this frame's ground pass painted a ground area.
bool areas_ground_painted();
// The ground block of the last ground pass.
const std::vector<uint32_t>& areas_ground_block();

// areas_layer_active: in a game with at least one area.
bool areas_layer_active();
// areas_draw: the over pass over the game view at (x, y) of that size (the screen's 480 rows), clipped to the
// HUD's free sides and to the rows the view takes (down to the console's top while it is shown); true when
// anything was drawn.
bool areas_draw(float x, float y, float w, float h);
// area_draw: one area in the over pass; whole: its fill and edge too, else its standing parts and an "over"
// outside layer only. True when anything was drawn.
bool area_draw(const AreaView& view, const PortArea& area, uint64_t now, int local_player, bool whole);
