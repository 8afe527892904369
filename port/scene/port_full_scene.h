// The map in full colour: the GPU scene's second picture, in RGB, beside the palette indexes.
//
// With the full-colour switch on, the scene's passes also keep an RGB colour and a sprite byte per sample:
// player colours come from the slots' own RGB ramps, shadows and fades scale the colour behind them per
// channel, blend tables add colour differences, and the fog darkens through colour matrices fitted to the
// tileset's fog tables instead of palette lookups. The index picture is drawn exactly as the 8-bit passes
// draw it, so everything that reads indexes keeps working; the presenter shows the RGB picture.
//
// This file holds the host's preparation of the full-colour inputs (the two parameter blocks and the
// per-primitive extras), kept across frames behind caches, the switch and its tunable, and the C++
// reference of the three full-colour shaders (port/scene/shaders/CS*Full.comp), which does what each
// does, invocation by invocation, with the same float arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "port/scene/port_scene_passes.h"

inline constexpr int kFullShadeSlots = 68;  // gShade's room: eight colours per slot

// FullParams (uniform slot 1): the frame's palette and the slots' team colours, each packed as red | green
// << 8 | blue << 16 | 0xFF << 24 (std140 keeps these as uvec4 arrays: 3,200 bytes).
struct FullParams {
    uint32_t gPal[256];
    uint32_t gShade[kFullShadeSlots * 8];
};
static_assert(sizeof(FullParams) == 3200);

// FogParams (uniform slot 3): per fog level three rows of four floats (the fourth unread), for sprite pixels
// and for terrain pixels.
struct FogParams {
    float gFogSprite[32][3][4];
    float gFogTerrain[32][3][4];
};
static_assert(sizeof(FogParams) == 3072);

// The per-primitive extras (32 bytes each at gExtraAt in gFrame).
struct FullPrimExtra {
    uint32_t slot;  // kinds 1 and 5: the colour slot, | 0x100 when the table is the slot's standard remap
    uint32_t look_word;  // kind 1: the look word
    uint32_t unused[2];
    float    factor[3];  // kinds 2 and 4: the table's per-channel factors
    uint32_t zero;
};
static_assert(sizeof(FullPrimExtra) == 32);

inline constexpr uint32_t kFullStandardRemap = 0x100;

// pack_full_colour: red | green << 8 | blue << 16 | 0xFF << 24 of three channels 0..1 (clamped, x 255 + 0.5).
uint32_t pack_full_colour(float red, float green, float blue);
// remap_channel_factors: per channel s = sum x y / sum x x over the colours 1..255 (x the channel of colour
// i, y that of colour table[i], both / 255); 1 when sum x x is at most 1e-9, never below 0.
void remap_channel_factors(const uint8_t* palette, const uint8_t table[256], float out[3]);

// The preparation of the full-colour inputs, with its caches kept across frames (a change of palette or of
// the list's ring serial empties them).
class FullColourPrep {
public:
    FullColourPrep();
    // prepare: fills the two blocks and one extra per primitive of the list (palette: 256 x 4 bytes).
    void prepare(const PortSceneList& list, const uint8_t* palette);

    const FullParams&                 params() const { return params_; }
    const FogParams&                  fog() const { return fog_; }
    const std::vector<FullPrimExtra>& extras() const { return extras_; }
    // How many fog fits ran since it was made (a palette change refits on the next frame).
    int fog_fits() const { return fog_fits_; }

private:
    FullParams                              params_{};
    FogParams                               fog_{};
    std::vector<FullPrimExtra>              extras_;
    std::vector<uint8_t>                    palette_;
    int32_t                                 ring_serial_    = -1;
    int32_t                                 tileset_serial_ = -1;
    int64_t                                 fog_table_      = -1;  // the table offset last fitted
    int                                     fog_fits_       = 0;
    double                                  terrain_weights_[256]{};
    std::map<std::pair<int32_t, int>, bool> remap_flags_;  // (table, slot) -> standard remap
    std::map<int32_t, std::array<float, 3>> factors_;      // table -> channel factors
};

// --- the switch ----------------------------------------------------------------------------------------
// full_colour_value: the switch (`colour.full`), from the setting `fullColour` of section "vantrell" (1
// unless present and 0) when first read; at 0.5 or more it is on.
float full_colour_value();
bool  full_colour_on();
// set_full_colour: the settings row's switch.
void set_full_colour(bool on);
// register_full_colour_tunable: `colour.full` with the live channel, once per process.
void register_full_colour_tunable();

// --- the full-colour run
// --------------------------------------------------------------------------------------- Where the
// full-colour inputs lie in gFrame: the extras after the view mask (16-aligned), the look records right after
// them, the area values right after those (offsets 0 when there are none).
struct FullLayout {
    uint32_t extra_at = 0;
    uint32_t looks_at = 0;
    uint32_t marks_at = 0;
};
// full_scene_layout: the full-colour offsets; the layout's frame grows to hold them.
FullLayout full_scene_layout(const PortSceneList& list, SceneLayout* layout);
// fill_full_buffers: gFrame grown to the layout with the extras, look records and area values in place, and
// the three RGB pictures sized (4 x gMap, 4 x gShown) and zeroed.
void fill_full_buffers(const PortSceneList& list, const SceneLayout& layout, const FullLayout& full,
                       const FullColourPrep& prep, SceneBuffers* buffers,
                       ScenePictures pictures = ScenePictures::kZeroed);
// full_list_plain: whether the list draws alike without the look effects and script areas of the full-colour
// scene pass (CSSceneFullPlain): no look or area primitive and no frame with a look.
bool full_list_plain(const PortSceneList& list);
// full_scene_params: the base parameters with the full-colour offsets and the time (milliseconds modulo one
// hour).
SceneParams full_scene_params(const SceneParams& base, const FullLayout& full, uint64_t ticks_ms);

// reference_full_dispatch: what CSSceneFull (kScene), CSDistortFull (kDistort) or CSShowFull (kShow) does
// over groups_x x groups_y groups of 8 x 8 invocations, with the blocks of uniform slots 1 and 3.
void reference_full_dispatch(SceneEntry entry, const SceneParams& params, const FullParams& full,
                             const FogParams& fog, uint32_t groups_x, uint32_t groups_y,
                             SceneBuffers* buffers);
// run_reference_full_scene: the whole run of a list in full colour on the processor (palette 256 x 4 bytes):
// buffers->map and shown as the 8-bit run gives them, buffers->map_rgb and shown_rgb the RGB pictures (for a
// render view shown_rgb is the screen CSHudFull gives); the marks as the HD renderer asks them.
bool run_reference_full_scene(const PortSceneList& list, const uint8_t* palette, uint64_t ticks_ms,
                              FullColourPrep* prep, SceneBuffers* buffers, SceneLayout* layout,
                              const SceneMarks& marks = {});
