// The GPU scene's passes and their C++ reference.
//
// A published PortSceneList is composed into the map picture (one palette index per output pixel) by a few
// compute passes over sixteen storage buffers: CSScene draws the terrain from the ring and then every binned
// primitive in order, CSDistort draws one distortion from a copy of the map made before its group
// (gPrev), CSShow copies the map into the shown screen under the view mask, CSHud samples a render view
// onto the screen with the primitives drawn over it, CSFogLight makes the fog's light grid. The buffers'
// layout, the parameter blocks and the plan of passes live here once, for the GPU and for the reference
// below, which does what each shader does, invocation by invocation, on the processor: the oracle for
// lists the engine does not make.
#pragma once

#include <cstdint>
#include <vector>

#include "port/scene/port_scene_recorder.h"

// SceneParams (uniform slot 0): 26 words in the shaders' order.
struct SceneParams {
    uint32_t gWidth;
    uint32_t gRows;
    uint32_t gScrollX;
    uint32_t gScrollY;
    uint32_t gRingX;
    uint32_t gRingY;
    uint32_t gHeight;
    uint32_t gBinsX;
    uint32_t gFirst;
    uint32_t gLast;
    uint32_t gFromTerrain;
    uint32_t gPrim;
    uint32_t gCellsAt;
    uint32_t gBinListAt;
    uint32_t gBytesAt;
    uint32_t gCopiedAt;
    uint32_t gOverFrom;
    uint32_t gUnderAt;
    uint32_t gExtraAt;
    uint32_t gOrigin;
    uint32_t gStep;
    uint32_t gViewW;
    uint32_t gLooksAt;
    uint32_t gTimeMs;
    uint32_t gMarksAt;
    uint32_t gMarksUnused;
};
static_assert(sizeof(SceneParams) == 104);

// HudParams (uniform slot 2).
struct HudParams {
    float    gCamX;
    float    gCamY;
    float    gZoom;
    uint32_t gHudFull;
    int32_t  gMapX;
    int32_t  gMapY;
    uint32_t gMapW;
    uint32_t gMapH;
    uint32_t gMapStep;
    uint32_t gMapStride;
    uint32_t gSourceAt;  // word index in gFrame of the screen's source columns, then its source rows
    uint32_t unused;
};
static_assert(sizeof(HudParams) == 48);

// FogLightParams (uniform slot 0 of CSFogLight).
struct FogLightParams {
    uint32_t gFlGridAt;
    uint32_t gFlGrid;
    uint32_t gFlRampAt;
    uint32_t gFlLightAt;
    uint32_t gFlRingX;
    uint32_t gFlRingY;
    uint32_t gFlPitch;
    uint32_t gFlUnused;
};
static_assert(sizeof(FogLightParams) == 32);

enum class SceneEntry : uint8_t { kScene, kDistort, kShow, kHud, kFogLight };

// Where everything lies in gFrame and how large the pictures are (scene_buffer_layout).
struct SceneLayout {
    uint32_t bin_list_at    = 0;  // words
    uint32_t over_starts_at = 0;  // words (render view)
    uint32_t over_list_at   = 0;  // words
    uint32_t source_at  = 0;  // words (render view): per screen column, then row, the drawn pixel it shows
    uint32_t bytes_at   = 0;  // bytes: the raw data
    uint32_t copied_at  = 0;  // bytes after bytes_at: the view mask
    uint32_t frame_size = 0;  // bytes of gFrame
    uint32_t map_size   = 0;  // bytes of gMap (and gPrev)
    uint32_t shown_size = 0;  // bytes of gShown
    uint32_t map_height = 0;  // output rows of gMap: ceil(max(rows, height) / step)
    bool     hud_run    = false;
};
bool scene_buffer_layout(const PortSceneList& list, SceneLayout* layout);

// The sixteen storage buffers as bytes (read-only set, then read-write set).
struct SceneBuffers {
    std::vector<uint8_t> slots, tileset, entries, atlas, prims, tables, frame, prev;
    std::vector<uint8_t> map, stats, shown, touched, map_rgb, shown_rgb, prev_rgb, hud;
};
// How fill_scene_buffers and fill_full_buffers leave the pictures (gPrev, gMap, gStats, gShown, gTouched,
// the RGB pictures and gHud): zeroed, or only sized where they are zero already (the GPU scene's staged
// copies, which nothing writes: clearing megabytes each run for the same zeros is time lost). With
// kZeroAlready fill_scene_buffers leaves the RGB pictures at their size (at least 16 bytes): the caller
// sizes them, by fill_full_buffers or to 16 bytes, so that they are not shrunk and grown again.
enum class ScenePictures { kZeroed, kZeroAlready };
// fill_scene_buffers: every buffer sized and filled from the list as a whole upload would fill it (the
// pictures zeroed, 16 bytes of gStats zeroed).
void fill_scene_buffers(const PortSceneList& list, const SceneLayout& layout, SceneBuffers* buffers,
                        ScenePictures pictures = ScenePictures::kZeroed);
// What the HD renderer asks of the marks in gTouched: the first primitive recorded after its last item
// (gOverFrom), and whether the planes after the marks are kept (gUnderAt = the map's size): the colour under
// a blend drawn over the items, that blend's source byte and the 16-bit rank, the number of HD items
// recorded before the last opaque drawing of the sample.
struct SceneMarks {
    uint32_t over_from    = 0;
    bool     under_planes = false;
};
// ranked_prim: whether a primitive of this kind word and param writes its rank (kind >> 16) where it
// changes a sample: the opaque kinds (frames, cloaks, pictures, spans, glyphs, copy blits).
bool ranked_prim(uint32_t kind, uint32_t param);
// scene_base_params: the parameters shared by every pass of a list.
SceneParams scene_base_params(const PortSceneList& list, const SceneLayout& layout,
                              const SceneMarks& marks = {});
HudParams   scene_hud_params(const PortSceneList& list, const SceneLayout& layout);
// scene_fog_light_params: the fog light pass's parameters (offsets in gFrame) and its groups; false when the
// list carries no fog light inputs.
bool scene_fog_light_params(const PortSceneList& list, const SceneLayout& layout, FogLightParams* params,
                            uint32_t* groups_x, uint32_t* groups_y);

// What a plan asks of whoever runs the passes: a copy of gMap's bytes [offset, offset + size) into gPrev,
// and a dispatch of groups of 8 x 8 invocations.
class ScenePassSink {
public:
    virtual ~ScenePassSink()                                    = default;
    virtual void copy_prev(uint32_t offset, uint32_t size)      = 0;
    virtual void dispatch(SceneEntry entry, const SceneParams& params, const HudParams& hud,
                          uint32_t groups_x, uint32_t groups_y) = 0;
};

// plan_scene_passes: CSScene from the terrain up to the first distortion, then per group of distortions a
// gPrev copy, a CSDistort per item and the primitives up to the next group; then CSShow (or CSHud).
void plan_scene_passes(const PortSceneList& list, const SceneLayout& layout, const SceneParams& base,
                       ScenePassSink* sink);

// A rectangle of the map's output samples: left a multiple of 32, right and bottom exclusive.
struct SceneRedrawRect {
    uint32_t left, top, right, bottom;
};
// plan_scene_redraw: the passes of a run whose map is drawn again from the terrain only inside `rects`, the
// rest of gMap (and of its marks and RGB samples) kept from an earlier run whose list drew those samples
// alike; then CSShow over `shows` alone (left a multiple of 4), the shown screen outside them kept from
// that run too. Only for a list without distortions outside a render view.
void plan_scene_redraw(const PortSceneList& list, const SceneParams& base,
                       const std::vector<SceneRedrawRect>& rects, const std::vector<SceneRedrawRect>& shows,
                       ScenePassSink* sink);

// A distortion item: its primitive and the output pixels it writes and reads.
struct DistortionItem {
    uint32_t prim;
    int32_t  first_quad;
    int32_t  quad_count;
    int32_t  first_row;
    int32_t  row_count;
    int32_t  left4;   // first column rounded down to 4
    int32_t  right4;  // last column rounded up to 3 mod 4
    int32_t  reach_left, reach_top, reach_right, reach_bottom;
    bool     unbounded;
};
DistortionItem distortion_item(const PortScenePrim& prim, int step, int out_width, int map_height);
// scene_prims_bounds: the output rectangle of prims [first, end) (kind 8 skipped); false when empty.
bool scene_prims_bounds(const PortScenePrim* prims, uint32_t first, uint32_t end, int width, int rows,
                        int step, int* left, int* top, int* right, int* bottom);

// --- the reference
// ------------------------------------------------------------------------------------------
// reference_dispatch: one shader's work over groups_x x groups_y groups of 8 x 8 invocations.
void reference_dispatch(SceneEntry entry, const SceneParams& params, const HudParams& hud, uint32_t groups_x,
                        uint32_t groups_y, SceneBuffers* buffers);
void reference_fog_light(const FogLightParams& params, uint32_t groups_x, uint32_t groups_y,
                         SceneBuffers* buffers);
// run_reference_scene: the whole run of a list on the processor: layout, buffers, fog light, the plan. The
// composed picture is buffers->map (gMap) and buffers->shown (gShown); false for a list it cannot lay out.
bool run_reference_scene(const PortSceneList& list, SceneBuffers* buffers, SceneLayout* layout,
                         const SceneMarks& marks = {});

// --- the reference's rules of one sample, which the full-colour reference (port_full_scene.h) shares
// ---------- reference_terrain_at: the terrain's index at a map pixel; counts a miss when the ring's cell
// holds another tile.
uint32_t reference_terrain_at(const SceneParams& params, const SceneBuffers& buffers, uint32_t x, uint32_t y,
                              uint32_t* misses);
// reference_apply_prim: primitive n over a sample (sx, sy) of index *c; true when it drew (the marks follow).
bool reference_apply_prim(const SceneParams& params, const SceneBuffers& buffers, uint32_t n, int32_t sx,
                          int32_t sy, uint32_t* c);
// reference_prim_pixel: the atlas pixel of frame primitive n at (fx, fy) of its rectangle; 0 outside the
// image or transparent.
uint32_t reference_prim_pixel(const SceneBuffers& buffers, uint32_t n, int32_t fx, int32_t fy);
// reference_distort_sample, reference_show_sample: one invocation of CSDistort or CSShow, or with full of
// their full-colour forms (the RGB words go along).
void reference_distort_sample(const SceneParams& params, uint32_t gx, uint32_t gy, SceneBuffers* buffers,
                              bool full);
void reference_show_sample(const SceneParams& params, uint32_t gx, uint32_t gy, SceneBuffers* buffers,
                           bool full);
