// The validation switch of the test kit: a message of the validation layer fails the running test, so a
// silent checked run means what it says.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = plat::gpu;

// A viewport without width: the layer reports it when it is set, and since nothing is drawn with it the
// driver never uses it (a broken draw itself could crash the driver instead of being reported).
void set_a_viewport_without_width() {
    test_support::GpuDevice kit;
    if (kit.get() == nullptr) {
        return;
    }
    gpu::Texture* target =
        gpu::create_texture(kit.get(), gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureColorTarget, 8, 8);
    gpu::CommandBuffer*  cb = gpu::acquire_command_buffer(kit.get());
    gpu::ColorTargetInfo color;
    color.texture         = target;
    color.load_op         = gpu::LoadOp::kClear;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, color);
    gpu::set_viewport(pass, {0, 0, 0, 8, 0, 1});
    gpu::end_render_pass(pass);
    kit.finish(cb);
    gpu::release_texture(kit.get(), target);
}

TEST(GpuValidation, ALayerMessageFailsTheTest) {
    const char*       was   = std::getenv("VANTRELL_GPU_VALIDATION");
    const std::string saved = was ? was : "";
    plat::set_env("VANTRELL_GPU_VALIDATION", "1");
    EXPECT_NONFATAL_FAILURE(set_a_viewport_without_width(), "Vulkan validation");
    if (was != nullptr) {
        plat::set_env("VANTRELL_GPU_VALIDATION", saved);
    } else {
        plat::unset_env("VANTRELL_GPU_VALIDATION");
    }
}

}  // namespace
