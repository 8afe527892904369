// What the engine's images use of the window, presenter and view subsystem: the blitters that draw a
// frame.
#pragma once

#include <cstdint>

struct CImage;
struct GrpFrame;
struct KovelRegion;
struct KovelRect;
struct KovelPaletteEntry;

struct FrameRect;
// record_scene_draw: offers a frame blit (its kind, plus 256 when mirrored) with the table it draws through
// to the GPU scene recorder; true when the GPU draws it and the 8-bit surface must stay as it is.
bool record_scene_draw(int kind, int x, int y, const GrpFrame* frame, const FrameRect* rect,
                       const uint8_t* table, uint32_t table_size, uint32_t extra);
// record_scene_cloak: the same for a cloak blit with the remap and the level's low 8 bits.
bool record_scene_cloak(int kind, int x, int y, const GrpFrame* frame, const FrameRect* rect,
                        const uint8_t* remap, uint32_t level_and_table);

// --- the drawing primitives' questions to the presenter ---
/*
 record_scene_bitmap: offers a bitmap copy to the GPU scene recorder (mode 0 plain, 1 index 0 transparent,
 2 and 3 through a translation table); true when the recorder took it and nothing must be drawn.
*/
bool record_scene_bitmap(uint8_t* destination, const uint8_t* source, int width, int height,
                         int destination_pitch, int source_pitch, const uint8_t* table, int mode);
// presenter_draws_layer: true for a screen layer that the presenter draws itself (in the GPU scene).
bool presenter_draws_layer(int layer);
// A number that changes whenever the presenter's surface is replaced.
uint32_t presenter_surface_generation();
// The region of the screen that changed in this pass, or none when nothing is pending.
void presenter_set_changed_region(const KovelRegion* region);
// scene_add_tile: records a terrain tile in the GPU scene's tile grid; true when the GPU draws the terrain.
bool scene_add_tile(uint16_t value, int tile_x, int tile_y);
// scene_creep_edge: records the creep edge frame of a terrain tile; true when the GPU draws it.
bool scene_creep_edge(int frame, int tile_x, int tile_y);
// scene_fog_on_gpu: true when the GPU presenter shades the fog itself.
bool scene_fog_on_gpu();
// scene_add_fog: records the view's fog as one primitive; true when the GPU draws it.
bool scene_add_fog(const uint8_t* fine, int fine_stride, uint32_t fine_size, uint32_t start,
                   const uint8_t* shading, const uint8_t* blurred, int blurred_stride, int columns, int rows,
                   const uint8_t* blend);
// scene_add_star: records a star image; true when the GPU draws it.
bool scene_add_star(const uint8_t* pixels, int x, int y, int width, int height);
// --- the scroll step's questions to the view ---
// record_scene_glyph: offers a text glyph to the GPU scene recorder; true when the GPU draws it.
bool record_scene_glyph(uint8_t* destination, const uint8_t* runs, int width, int height, int row_skip,
                        const uint8_t* colours);
// record_scene_fill: offers a filled rectangle (a line) to the scene recorder; true when taken.
bool record_scene_fill(int x, int y, int width, int height, uint8_t colour);
// The program's embedded files (icons, the cursor pictures): bytes and size, or none.
const uint8_t* program_resource(int number, int type, uint32_t* size);

// --- the start-up's and the engine shell's block -------------------------------------------------------
// The screen width a game uses (640 to 1,712, a multiple of 16), and the 8-bit screen laid out for a
// width; both are the view's (port/view/port_game_view.cpp).
int  game_screen_width();
void set_screen_width(int width);

// --- the window procedure and the message pump ---
void change_pause_reasons(int delta);
// The view's function-key actions.
bool view_debug_allowed();
void view_cycle_debug();
void view_cycle_subgroup(int direction);
void toggle_hd_art();

// --- the tileset loader's block ---
// tileset_to_renderer: tells the GPU renderer the tileset's largest megatile number and picture count.
void tileset_to_renderer();

// --- the classic dialogs ---
struct DialogControl;
// The horizontal shift of a dialog as it opens on a frame wider than the classic 640 pixels (the view's
// console_dialog_shift).
int dialog_screen_shift(const DialogControl* dialog);
