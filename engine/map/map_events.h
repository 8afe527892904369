// What the map tells the folders above it: one record per happening and one list of listeners each
// (base/event_list.h). The map raises them where the happening takes place and never names who hears; the
// units, the game, the dialogs, the console, the screen and the modern view place their listeners at start,
// in the places below, which are the order they hear in. Only the units' listeners (the tileset's grids, the
// creep's recession) change the game; the others show it.
#pragma once

#include <cstdint>

#include "base/event_list.h"
#include "port/formats/port_kovelbmp.h"

struct GrpFrame;

// A rectangle of the game view (screen pixels, inclusive) is drawn again: the terrain view or the view's
// redraw paints over whatever reaches into it from above.
struct GameViewAreaRedrawn {
    int left   = 0;
    int top    = 0;
    int right  = 0;
    int bottom = 0;
};
enum class GameViewAreaRedrawnPlace {
    dialogs,  // the open dialogs' pieces inside it (the console's minimap and card, a menu) are drawn again
    count
};
extern EventList<GameViewAreaRedrawn, GameViewAreaRedrawnPlace> game_view_area_redrawn;

// The classic scroll step moved the screen position away from (old_x, old_y).
struct ViewScrolled {
    int32_t old_x = 0;
    int32_t old_y = 0;
};
enum class ViewScrolledPlace {
    camera,  // the modern view's camera samples the scroll
    count
};
extern EventList<ViewScrolled, ViewScrolledPlace> view_scrolled;

// The routine at `caller` asked the classic view to move to (x, y), before the move is clamped or held back.
struct ViewMoveAsked {
    const void* caller = nullptr;
    int32_t     x      = 0;
    int32_t     y      = 0;
};
enum class ViewMoveAskedPlace {
    camera_trace,  // the camera trace names the routine and the position it asked for
    count
};
extern EventList<ViewMoveAsked, ViewMoveAskedPlace> view_move_asked;

// A scroll animation toward a target was cut short before it arrived.
struct ScrollAnimationCancelled {};
enum class ScrollAnimationCancelledPlace {
    screen,  // the mouse goes back to the middle of the screen
    count
};
extern EventList<ScrollAnimationCancelled, ScrollAnimationCancelledPlace> scroll_animation_cancelled;

// A pass of a running scroll animation begins: the view is about to move toward its target.
struct ScrollAnimationPassing {};
enum class ScrollAnimationPassingPlace {
    selection_box,  // the game's drag box of selecting on the view is taken off the screen
    count
};
extern EventList<ScrollAnimationPassing, ScrollAnimationPassingPlace> scroll_animation_passing;

// The minimap's composite picture changed.
struct MinimapPictureChanged {};
enum class MinimapPictureChangedPlace {
    console_panel,  // the minimap panel's picture is drawn again
    count
};
extern EventList<MinimapPictureChanged, MinimapPictureChangedPlace> minimap_picture_changed;

// The minimap took a new size in pixels (a map was loaded or the preview changed).
struct MinimapResized {
    int width  = 0;
    int height = 0;
};
enum class MinimapResizedPlace {
    console_panel,  // the minimap panel's picture is placed for the new size
    count
};
extern EventList<MinimapResized, MinimapResizedPlace> minimap_resized;

// The terrain view drew a tile of the map into the tile cache: its megatile word at its map column and row.
// The cache is drawn even while the GPU draws the terrain, for the rows a cover shape hides.
struct ViewTileDrawn {
    uint32_t tile_word = 0;
    int      column    = 0;
    int      row       = 0;
};
enum class ViewTileDrawnPlace {
    scene,  // the scene recorder keeps the tile in its terrain ring for the GPU's terrain
    count
};
extern EventList<ViewTileDrawn, ViewTileDrawnPlace> view_tile_drawn;

// The creep drew an edge picture over a tile of the view (at its map column and row): the frame of the
// creep's edge pictures and its index among them.
struct CreepEdgeDrawn {
    int             column     = 0;
    int             row        = 0;
    const GrpFrame* frame      = nullptr;
    int             edge_index = 0;
};
enum class CreepEdgeDrawnPlace {
    scene,  // the scene recorder puts the edge on the tile's cell of its terrain ring
    count
};
extern EventList<CreepEdgeDrawn, CreepEdgeDrawnPlace> creep_edge_drawn;

// The star field drew a star picture at (x, y) of the game view, each pixel only over colour 0. Whether the
// GPU draws it in place of the screen's pixels the field reads in base/scene_marks.h.
struct StarPictureDrawn {
    const uint8_t* pixels = nullptr;
    int            x      = 0;
    int            y      = 0;
    int            width  = 0;
    int            height = 0;
};
enum class StarPictureDrawnPlace {
    scene,  // the scene recorder records the picture for the GPU's scene
    count
};
extern EventList<StarPictureDrawn, StarPictureDrawnPlace> star_picture_drawn;

// The fog comes to shade the whole game view from its grids: the fine light grid (one level per 8 x 8 pixels)
// with its pitch, size and the offset of the view's first cell, the 32 fog tables (8,192 bytes), and for the
// fog's light on the GPU the coarse grid, its pitch, the ring's size in tiles and the 4,096-byte light ramp.
// While the GPU draws what goes onto the screen (base/scene_marks.h) the fog shades only the bands of rows a
// cover shape hides in part, else the whole view.
struct ViewFogShaded {
    const uint8_t* light_grid   = nullptr;
    int            pitch        = 0;
    uint32_t       size         = 0;
    uint32_t       first_cell   = 0;
    const uint8_t* fog_tables   = nullptr;
    const uint8_t* coarse       = nullptr;
    int            coarse_pitch = 0;
    int            ring_width   = 0;
    int            ring_height  = 0;
    const uint8_t* light_ramp   = nullptr;
};
enum class ViewFogShadedPlace {
    scene,  // the scene recorder records the fog for the GPU's scene
    count
};
extern EventList<ViewFogShaded, ViewFogShadedPlace> view_fog_shaded;

// A loaded tileset's 256 colours are ready (a mod's tileset already applied to them).
struct TilesetPaletteLoaded {
    const KovelPaletteEntry* palette = nullptr;
};
enum class TilesetPaletteLoadedPlace {
    scene,   // the scene recorder counts the loaded tileset's megatiles and minitiles for the GPU's terrain,
             // and the terrain it kept is drawn again
    screen,  // they become the screen's palette
    count
};
extern EventList<TilesetPaletteLoaded, TilesetPaletteLoadedPlace> tileset_palette_loaded;

// The current tileset's colour-cycling ranges (water, lights) were chosen: `count` ranges of palette
// indices first..last, each stepping every `period` ticks, those whose bit is set in `enable_mask` running.
struct TilesetColourCyclesChosen {
    static constexpr int kMostRanges = 3;
    int                  period      = 0;
    int                  count       = 0;
    uint16_t             enable_mask = 0;
    uint8_t              first[kMostRanges]{};
    uint8_t              last[kMostRanges]{};
};
enum class TilesetColourCyclesChosenPlace {
    screen,  // the screen's cycling is cleared, then each range set and the enabled ones turned on, in order
    count
};
extern EventList<TilesetColourCyclesChosen, TilesetColourCyclesChosenPlace> tileset_colour_cycles_chosen;

// A tileset's grids are made for a new map (the tile, megatile and flag grids assigned, nothing read yet).
struct TilesetGridsMade {};
enum class TilesetGridsMadePlace {
    repulse,  // the units: the air units' repulsion grid is made with them
    count
};
extern EventList<TilesetGridsMade, TilesetGridsMadePlace> tileset_grids_made;

// The tileset and its grids are about to be freed.
struct TilesetFreeing {};
enum class TilesetFreeingPlace {
    repulse,  // the units: the repulsion grid is freed with them
    count
};
extern EventList<TilesetFreeing, TilesetFreeingPlace> tileset_freeing;

// The creep's recession table was reset for a new map.
struct CreepRecessionReset {};
enum class CreepRecessionResetPlace {
    unit_step,  // the unit step's next check of a removed building's creep asks at once
    count
};
extern EventList<CreepRecessionReset, CreepRecessionResetPlace> creep_recession_reset;

// A removed building's creep area was registered for recession, every tile of it.
struct CreepAreaReceding {};
enum class CreepAreaRecedingPlace {
    unit_step,  // the unit step's next check of a removed building's creep asks at once
    count
};
extern EventList<CreepAreaReceding, CreepAreaRecedingPlace> creep_area_receding;
