// The scene recorder: what the engine's drawing of a pass drew, written down for the GPU scene.
//
// The engine draws the game view, the console and the HUD into the 8-bit screen. Its drawing routines offer
// each operation here first (the hooks below): the recorder appends a 32-byte primitive per operation and
// keeps the data it refers to once: GRP frames decoded into an atlas of 16-bit pixels, colour tables in a
// table blob, raw rows and fog grids in a data buffer; the terrain goes into the ring of tile cells
// (port_terrain_rings.h). At the end of the frame's drawing the whole is published as one PortSceneList,
// which the GPU scene composes again and checks against the engine's own frame.
//
// A hook answers true only while the GPU draws the scene (GPU drawing on and the GPU presenter showing the
// frames); the caller then leaves the 8-bit frame as it is. With GPU drawing off the engine draws as before
// and the list only serves the check. Recording reads game state and never changes it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GrpFrame;
struct FrameRect;
struct PortSceneSlot;

// One primitive, stored as is in the buffer the shaders read (`Prim`).
struct PortScenePrim {
    uint32_t kind;   // kind code in bits 0-7, +256 mirrored
    int32_t  x;      // left edge in screen pixels (a line: linear offset of its first pixel)
    int32_t  y;      // top edge (a line: its pixel count; fog: the grid pitch)
    uint32_t entry;  // image id, or a per-kind value; 0xFFFFFFFF none
    uint32_t clip0;  // origin inside the image: x | y << 16 (a line: the step between pixels)
    uint32_t clip1;  // size: width | height << 16
    int32_t  table;  // byte offset in the table blob, or a per-kind value; -1 none
    uint32_t param;  // per kind
};
static_assert(sizeof(PortScenePrim) == 32);

// One decoded picture of the atlas (`Entry`).
struct PortSceneImage {
    uint32_t offset;  // first pixel in the atlas, always even
    uint32_t size;    // width | height << 16
    uint32_t origin;  // the frame's x offset | y offset << 16 inside its GRP
    uint32_t pad;     // highest colour index among the opaque pixels; 7 for a glyph mask
};
static_assert(sizeof(PortSceneImage) == 16);

inline constexpr uint32_t kScenePrimFrame    = 1;
inline constexpr uint32_t kScenePrimShadow   = 2;
inline constexpr uint32_t kScenePrimBlend    = 3;
inline constexpr uint32_t kScenePrimRecolour = 4;
inline constexpr uint32_t kScenePrimCloak    = 5;
inline constexpr uint32_t kScenePrimTexture  = 6;
inline constexpr uint32_t kScenePrimLine     = 7;
inline constexpr uint32_t kScenePrimDistort  = 8;
inline constexpr uint32_t kScenePrimStar     = 9;
inline constexpr uint32_t kScenePrimFog      = 10;
inline constexpr uint32_t kScenePrimGlyph    = 11;
inline constexpr uint32_t kScenePrimBlit     = 12;
inline constexpr uint32_t kScenePrimLook     = 13;
inline constexpr uint32_t kScenePrimArea     = 14;
inline constexpr uint32_t kScenePrimMirrored = 256;

// Scene modes: how much of a frame is published.
inline constexpr int kSceneModeNone    = 0;
inline constexpr int kSceneModeTerrain = 1;  // after the terrain: the ring only
inline constexpr int kSceneModeSprites = 2;  // after the sprites of the game view
inline constexpr int kSceneModeMap     = 3;  // at the end of the game view
inline constexpr int kSceneModeScreen  = 4;  // the whole screen, at the end of the layer compositor

// The published record: everything points into the recorder's storage and stays unchanged until it is taken
// and the next recording begins.
struct PortSceneList {
    int32_t               mode;
    int32_t               width;   // frame width (or the render view's)
    int32_t               rows;    // game view rows (or the render view's)
    int32_t               height;  // screen buffer height (or the render view's)
    int32_t               originX;
    int32_t               originY;
    int32_t               ringWidth;
    int32_t               ringHeight;
    const PortSceneSlot*  ringCells;
    int32_t               ringIndex;  // 0 the normal view's ring, 1 the render view's
    int32_t               dirtyFirst;
    int32_t               dirtyEnd;
    int32_t               tilesetSerial;
    int32_t               tileset;
    int32_t               parallax[10];  // five x, then five y layer offsets in whole pixels
    const uint32_t*       megatiles;
    int32_t               megatileCount;
    const uint8_t*        minitiles;
    int32_t               minitileCount;
    int32_t               ringSerial;
    const PortSceneImage* images;
    int32_t               imageCount;
    const uint16_t*       atlas;
    int32_t               atlasCount;
    const uint8_t*        tables;
    int32_t               tablesSize;
    const PortScenePrim*  prims;
    uint32_t              primCount;
    const int32_t*        sourceIds;
    const uint8_t*        colourSlots;
    const uint16_t*       lookWords;  // null when no look word was recorded
    const uint8_t*        looks;      // the look records for the GPU; null without looks
    int32_t               looksSize;
    const float*          areaValues;
    int32_t               areaSize;
    const int32_t*        grpSizes;
    int32_t               binsX;
    int32_t               binsY;
    const uint32_t*       binStarts;  // binsX x binsY + 1
    const uint32_t*       binList;
    int32_t               binListLength;
    const uint8_t*        raw;
    int32_t               rawSize;
    int32_t               lightAt;  // where the GPU fog light writes its grid (0 without)
    int32_t               lightSize;
    int32_t         lightParams[6];  // coarse grid offset, its pitch, ramp offset, ring w, ring h, out pitch
    const uint8_t*  gameFrame;       // the engine's frame; null when the GPU draws the scene
    const uint8_t*  viewMask;        // non-zero where the map shows; null when none was given
    int32_t         renderView;
    int32_t         screenWidth;
    int32_t         screenHeight;
    int32_t         screenRows;
    int32_t         mapPrimCount;
    int32_t         overBinsX;
    int32_t         overBinsY;
    const uint32_t* overBinStarts;
    const uint32_t* overBinList;
    int32_t         overBinListLength;
    double          viewX;
    double          viewY;
    double          viewScale;
    int32_t         screenOriginX;
    int32_t         screenOriginY;
    int32_t         step;
    int32_t         outWidth;  // ceil(width / step) rounded up to a multiple of 4
    int32_t         outRows;   // ceil(rows / step)
};

// --- modes and switches -------------------------------------------------------------------------------
// gpu_scene_mode: the scene mode; VANTRELL_GPU_SCENE is read once ("terrain", "sprites", "map", "screen",
// "gpu" in any case; "gpu" also switches GPU drawing on; anything else, empty or longer than 31: 0).
int  gpu_scene_mode();
bool gpu_drawing_on();
// scene_mode_from_text: the mode a VANTRELL_GPU_SCENE value names, and whether it switches GPU drawing on.
int scene_mode_from_text(const char* text, bool* gpu_drawing);
// default_gpu_scene: once the GPU presenter has started, mode 4 with GPU drawing on, unless the
// environment chose. set_benchmark_gpu_scene: the benchmark's choice, likewise only without the variable.
void default_gpu_scene();
void set_benchmark_gpu_scene(bool with_scene);
// set_scene_mode: the mode and the GPU drawing switch as the two writers above set them, whatever the
// environment says (the process's own choice, e.g. a tool that records without the GPU). -1 reads the
// environment again at the next use.
void set_scene_mode(int mode, bool gpu_drawing);
// set_scene_presenter_active: the GPU presenter tells the recorder that it shows the frames (its start and
// stop). Without it nothing is recorded and every hook answers false.
void set_scene_presenter_active(bool active);
bool scene_presenter_active();
// scene_on_gpu: the GPU draws the scene (mode set, GPU drawing on, presenter active).
bool scene_on_gpu();
// scene_recording_on_gpu: as scene_on_gpu, while a recording runs.
bool scene_recording_on_gpu();
bool scene_recording();

// --- the hooks of the engine's drawing ------------------------------------------------------------------
// record_scene_draw: a GRP frame blit of `kind` (1-6, 8; +256 mirrored) at screen (x, y), the rectangle
// inside the frame, the table it draws through (length bytes, or none) and the kind's parameter. The
// recorder hears each blit as the sprites' event (engine/sprites/sprite_draw_events.h GrpFrameBlitting) and
// records it with these.
bool record_scene_draw(int kind, int x, int y, const GrpFrame* frame, const FrameRect* rect,
                       const uint8_t* table, uint32_t table_length, uint32_t param);
// record_scene_cloak: kind 5 through draw_remap, with the brightness levels the level is compared with.
bool record_scene_cloak(int x, int y, const GrpFrame* frame, const FrameRect* rect, const uint8_t* remap,
                        const uint8_t* brightness, int level, bool mirrored);
// The recorder hears the bitmaps copied, the lines filled and the glyphs drawn as the screen's events
// (engine/video/screen_events.h), and the engine's drawing leaves out of its own picture what the GPU draws
// (engine/base/scene_marks.h screen_area_drawn_on_gpu); each answers as that does for what it took, false
// for what it did not take. A blit of port/formats the recorder takes through the blits' own hook.
// record_scene_bitmap: raw rows onto the screen (mode 0 copy, 1 copy except 0, 2 table[src x 256 + screen],
// 3 table[screen x 256 + src]); the rows are copied.
bool record_scene_bitmap(uint8_t* destination, const uint8_t* source, int width, int height,
                         int destination_pitch, int source_pitch, const uint8_t* table, int mode);
// record_scene_line: `count` pixels of one colour from `first`, `step` apart (1 across, the pitch down).
bool record_scene_line(uint8_t* first, int count, int step, uint8_t colour);
// record_scene_glyph: a classic font glyph (its run bytes) through an 8-byte colour table.
bool record_scene_glyph(uint8_t* destination, const uint8_t* runs, int width, int height, int row_skip,
                        const uint8_t* colours);
// record_scene_star_picture: a picture drawn only onto colour-0 pixels (the parallax stars), as the star
// field tells it (map/map_events.h StarPictureDrawn).
void record_scene_star_picture(const uint8_t* pixels, int x, int y, int width, int height);
// record_scene_fog: the view's fog: the light grid (one level per 8 x 8 pixels) with its pitch, size and
// the offset of the view's first cell, the 32 fog tables (8,192 bytes), and for the GPU fog light the
// coarse grid, its pitch, the ring's size in tiles and the 4,096-byte light ramp, as the fog tells it
// (map/map_events.h ViewFogShaded).
void record_scene_fog(const uint8_t* light_grid, int pitch, uint32_t size, uint32_t first_cell,
                      const uint8_t* fog_tables, const uint8_t* coarse, int coarse_pitch, int ring_width,
                      int ring_height, const uint8_t* light_ramp);
// set_scene_source: the image draw names the image and frame drawn next (image id -1 clears).
void set_scene_source(int image_id, int frame, int grp_width, int grp_height);
// set_scene_area_values: the script areas' values of this frame (none clears).
void set_scene_area_values(const float* values, uint32_t bytes);
// record_scene_area: a script map area (kind 14) at (x, y), its size and its values' byte offset.
void record_scene_area(int x, int y, int width, int height, uint32_t values_at);
// record_scene_look_effect: a look effect area (kind 13) at (x, y) of the size, with its anchor point (x |
// y << 16), look values and param (variant in bits 8-15, look id in bits 0-7); the frame then carries the
// looks' GPU records.
void record_scene_look_effect(int x, int y, int width, int height, uint32_t anchor, uint32_t values,
                              uint32_t param);
// gpu_fog_light_on: while recording with GPU fog light available and the GPU drawing: the CPU leaves the
// light grid to the GPU.
bool gpu_fog_light_on();
void set_gpu_fog_light(bool available);
// forget_scene_picture: a GRP picture block is freed: its decoded frames are dropped, so that a block made
// later at the same address is decoded anew, never drawn from the atlas pixels of the old one.
void forget_scene_picture(const void* grp_block);

// --- frame control --------------------------------------------------------------------------------------
// begin_scene: starts a recording when the mode is set, the presenter active and the tileset known; true
// then. The recorder begins one as the game view's drawing begins and notes the answer in the scene marks
// (base/scene_marks.h), where the view's redraw reads it and redraws the whole view.
bool begin_scene();
// scene_after_terrain, scene_after_sprites: publish in mode 1 or 2 and end the recording there.
void scene_after_terrain();
void scene_after_sprites();
// end_scene_view: the end of the game view's draw: publishes in mode 3 and ends a recording of modes 1-3.
void end_scene_view();
// finish_scene_frame: the end of the layer compositor, with the game view layer's mask (one byte per pixel
// of the frame): publishes in mode 4 and ends the recording.
void finish_scene_frame(const uint8_t* mask, int width, int height);
// take_scene_list: the published list once (null when nothing new was published); the published ring's
// changed range becomes empty.
const PortSceneList* take_scene_list();
// Recording time: the last recording's milliseconds, and (sum, count) since the last call.
double last_scene_record_ms();
void   take_scene_record_time(double* sum_ms, uint32_t* count);

// --- what the terrain rings and the GPU scene use of the recorder ------------------------------------------
// scene_frame_image: the atlas image of a GRP frame, decoded once (cache by record address and the
// content of its first row).
int32_t scene_frame_image(const GrpFrame* frame);
// scene_table_id: the blob offset of a table's bytes, stored once.
int32_t scene_table_id(const uint8_t* table, uint32_t length);
// clear_scene_images: empties the images, atlas, caches and table blob (at a tileset load).
void clear_scene_images();
void clear_scene_published();
void end_render_view_recording(int ring_width, int ring_height, int view_height);

// bin_scene_prims: bins of 32 x 32 output pixels over prims[first, end) for an area of width x rows screen
// pixels sampled every `step` pixels: starts (binsX x binsY + 1) and the primitive indexes per bin in order.
void bin_scene_prims(const PortScenePrim* prims, uint32_t first, uint32_t end, int width, int rows, int step,
                     int out_width, int out_rows, int* bins_x, int* bins_y, std::vector<uint32_t>* starts,
                     std::vector<uint32_t>* list);
// scene_prim_rect: the screen rectangle a primitive covers inside width x rows (kind 8 none, kind 10 all,
// a line from its first to its last pixel); false when nothing.
bool scene_prim_rect(const PortScenePrim& prim, int width, int rows, int* left, int* top, int* right,
                     int* bottom);
