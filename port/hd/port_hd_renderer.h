// The HD renderer on the presenter's device: made at the presenter's start, released at its stop. The
// sprite and base pipelines are its core: without both no HD art is drawn and the classic picture shows.
// Once a frame the GPU scene hands its recorded scene to prepare_hd_frame, which takes the primitives that
// have HD art out of it; the presenter's HD step then draws the HD frame with draw_hd_frame.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/hd/port_hd_fits.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/scene/port_scene_recorder.h"

class PortHdFramePass;
class PortHdSpritePass;
class PortHdTilesetGpu;
struct PortHdPassInputs;

// create_hd_pipelines
// Makes the HD pipelines on the device (after the presenter's own, the post effects' and the video's) and
// tells `set_hd_pipelines_ready` whether the core exists; answers the same.
bool create_hd_pipelines(plat::gpu::Device* device);

// release_hd_renderer
// Releases everything create_hd_pipelines made, every uploaded animation and the frame's items; HD art
// cannot be drawn afterwards.
void release_hd_renderer();

// The sprite pass, the base pass with its targets, and the uploaded HD tileset while the presenter runs;
// null when stopped or when the device could not make them.
PortHdSpritePass* hd_sprite_pass();
PortHdFramePass*  hd_frame_pass();
PortHdTilesetGpu* hd_tileset_gpu();

// prepare_hd_frame
// The GPU scene's hand-over, once a frame before it draws: moves the art mix toward `hd`; while HD sprites
// are drawn (the mix above 0, the store open, HD art drawable) takes every primitive with HD art out of the
// list, uploading new art in one copy pass on `cb` (at most 4 animations a frame), and uploads the scene's
// HD tileset. Answers the primitives the GPU scene draws: the list's own, with their kind words marked.
std::vector<PortScenePrim> prepare_hd_frame(const PortSceneList& list, plat::gpu::CommandBuffer* cb);
// prepare_hd_frame_after: the same with the seconds since the last frame given (tests, tools).
std::vector<PortScenePrim> prepare_hd_frame_after(const PortSceneList& list, plat::gpu::CommandBuffer* cb,
                                                  double seconds);

// hd_wants_classic_frame: the HD renderer asks for the classic frame with the primitives it took drawn in
// it: the last prepared frame took primitives out of the classic scene while the art fades, and the fade's
// blend pipeline exists. Without that frame the fade lays the classic frame drawn without them.
bool hd_wants_classic_frame();
// hd_fade_classic_texture: the RGBA8 texture (sampler and colour target) at width x height that the
// presenter composes that classic frame into, made on first need and remade when the size changes; null
// when it cannot be made. It is released with the renderer.
plat::gpu::Texture* hd_fade_classic_texture(int32_t width, int32_t height);
// hd_fade_texture: that texture as it is kept (null before the first fade and after the renderer's release).
plat::gpu::Texture* hd_fade_texture();

// hd_art_usable: HD art can be drawn and the art mix is above 0 with the store open.
// hd_item_count: the HD items of the last prepared frame.
bool   hd_art_usable();
size_t hd_item_count();
// hd_item_count_of_image: the items of the last prepared frame that show the image (a mod image among them).
size_t hd_item_count_of_image(int32_t image);
// hd_art_arriving: the last prepared frame left out HD art that is still loading or waits for its upload;
// it shows only once the view is recorded again.
bool hd_art_arriving();

// draw_hd_frame
// The presenter's HD step after the classic frame is resolved: when HD art is usable, the HD frame
// (inputs: the classic frame, the cover mask and what the GPU scene gives) is drawn into the HD target at
// the frame size times the art scale, with the classic frame over it while the art fades; with
// `transition` a transition pass into the transition target first. False (nothing drawn) otherwise.
bool draw_hd_frame(plat::gpu::CommandBuffer* cb, const PortHdPassInputs& inputs, const uint8_t* palette,
                   bool transition);

// hd_terrain_fog_weights: the terrain's fog fit weights counted from the prepared scene's mini-tiles when
// its tileset last changed; null before a scene with mini-tiles was prepared.
const double* hd_terrain_fog_weights();

// update_hd_colour_fits
// Brings the frame's colour fits up to the palette and the prepared scene: the sprite fog matrices, the
// GPU palette and the fits of the items' tables, each made again only when its inputs changed (the frame's
// HD step calls it before it draws). hd_colour_fit_counts: how many fits were made so far.
void                   update_hd_colour_fits(const uint8_t* palette);
const PortHdFitCounts& hd_colour_fit_counts();

// hd_over_from: the primitive after the last HD item of the last prepared frame (0 without items), from
// which the scene's drawing counts as drawn over the HD art. hd_takes_under_planes: that frame made HD
// items, so the HD pass reads the scene's planes after the marks (the colour under the blends drawn over
// them, their source bytes and the ranks).
uint32_t hd_over_from();
bool     hd_takes_under_planes();

// hd_frame_view: the view the last prepared frame's items are placed in (scale, zoom, camera, fog, ranks).
const PortHdView& hd_frame_view();

// The HD target and the transition target of the last HD frame (null before one was drawn) and the scale.
plat::gpu::Texture* hd_frame_texture();
plat::gpu::Texture* hd_transition_texture();
int32_t             hd_frame_scale();
