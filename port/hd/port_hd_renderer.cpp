#include "port/hd/port_hd_renderer.h"

#include <memory>

#include "port/hd/port_hd_sprite_pass.h"
#include "port/hd/port_hd_tunables.h"

namespace gpu = plat::gpu;

namespace {

struct HdRenderer {
    gpu::Device*                      device = nullptr;
    std::unique_ptr<PortHdSpritePass> sprite;
};

HdRenderer renderer;

bool core_ready() {
    // The base pass lays the classic picture under the sprites; until it exists the sprites alone would
    // show on an empty target, so the core counts as missing.
    constexpr bool base_ready = false;
    return renderer.sprite != nullptr && renderer.sprite->ready() && base_ready;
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
    renderer.sprite.reset();
    renderer.device = nullptr;
}

PortHdSpritePass* hd_sprite_pass() {
    return renderer.sprite != nullptr && renderer.sprite->ready() ? renderer.sprite.get() : nullptr;
}
