#include "port/hd/port_hd_renderer.h"

#include <memory>

#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/hd/port_hd_tunables.h"

namespace gpu = plat::gpu;

namespace {

struct HdRenderer {
    gpu::Device*                      device = nullptr;
    std::unique_ptr<PortHdSpritePass> sprite;
    std::unique_ptr<PortHdFramePass>  frame;
    std::unique_ptr<PortHdTilesetGpu> tileset;
};

HdRenderer renderer;

bool core_ready() {
    return renderer.sprite != nullptr && renderer.sprite->ready() && renderer.frame != nullptr &&
           renderer.frame->ready();
}

}  // namespace

bool create_hd_pipelines(gpu::Device* device) {
    release_hd_renderer();
    if (device == nullptr) {
        return false;
    }
    renderer.device  = device;
    renderer.sprite  = std::make_unique<PortHdSpritePass>(device);
    const bool ready = core_ready();
    set_hd_pipelines_ready(ready);
    return ready;
}

void release_hd_renderer() {
    set_hd_pipelines_ready(false);
    renderer.tileset.reset();
    renderer.frame.reset();
    renderer.sprite.reset();
    renderer.device = nullptr;
}

PortHdSpritePass* hd_sprite_pass() {
    return renderer.sprite != nullptr && renderer.sprite->ready() ? renderer.sprite.get() : nullptr;
}

PortHdFramePass* hd_frame_pass() {
    return renderer.frame != nullptr && renderer.frame->ready() ? renderer.frame.get() : nullptr;
}

PortHdTilesetGpu* hd_tileset_gpu() {
    return renderer.tileset.get();
}
