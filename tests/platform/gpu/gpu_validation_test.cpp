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

// A pipeline whose fragment shader reads a sampler slot that its declared counts leave out: the driver would
// read an unbound slot, which the layer reports when the pipeline is made.
void make_a_pipeline_with_a_missing_slot() {
    test_support::GpuDevice kit;
    if (kit.get() == nullptr) {
        return;
    }
    gpu::GraphicsPipeline* p = kit.pipeline(kit.shader("VSMain", gpu::ShaderStage::kVertex, 0, 0, 0),
                                            kit.shader("PSResolve", gpu::ShaderStage::kFragment, 1, 0, 0),
                                            gpu::TextureFormat::kR8G8B8A8Unorm, gpu::Blend::kNone);
    gpu::release_graphics_pipeline(kit.get(), p);
}

TEST(GpuValidation, ALayerMessageFailsTheTest) {
    const char*       was   = std::getenv("VANTRELL_GPU_VALIDATION");
    const std::string saved = was ? was : "";
    plat::set_env("VANTRELL_GPU_VALIDATION", "1");
    EXPECT_NONFATAL_FAILURE(make_a_pipeline_with_a_missing_slot(), "Vulkan validation");
    if (was != nullptr) {
        plat::set_env("VANTRELL_GPU_VALIDATION", saved);
    } else {
        plat::unset_env("VANTRELL_GPU_VALIDATION");
    }
}

}  // namespace
