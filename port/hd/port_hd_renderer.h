// The HD renderer's GPU objects on the presenter's device: made at the presenter's start, released at its
// stop. The sprite and base pipelines are its core: without both no HD art is drawn and the classic picture
// shows.
#pragma once

#include "platform/gpu/gpu.h"

class PortHdFramePass;
class PortHdSpritePass;
class PortHdTilesetGpu;

// create_hd_pipelines
// Makes the HD pipelines on the device (after the presenter's own, the post effects' and the video's) and
// tells `set_hd_pipelines_ready` whether the core exists; answers the same.
bool create_hd_pipelines(plat::gpu::Device* device);

// release_hd_renderer
// Releases everything create_hd_pipelines made; HD art cannot be drawn afterwards.
void release_hd_renderer();

// The sprite pass while the presenter runs; null when stopped or when the device could not make it.
PortHdSpritePass* hd_sprite_pass();
// The base pass and its targets, and the uploaded HD tileset, likewise.
PortHdFramePass*  hd_frame_pass();
PortHdTilesetGpu* hd_tileset_gpu();
