// Reading back what the GPU presenter's device drew: a texture's texels after everything submitted before,
// and a command buffer submitted and waited for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/gpu_device.h"

namespace test_support {

// start_presenter_for_test: the presenter headless on lavapipe; under the validation run
// (VANTRELL_GPU_VALIDATION=1) its device is a debug one and every error message fails the running test.
inline ::testing::AssertionResult start_presenter_for_test() {
    pin_lavapipe();
    if (gpu_validation_on()) {
        ::setenv("VANTRELL_GPU_DEBUG", "1", 1);
    }
    const bool started = start_gpu_presenter(nullptr, "vulkan", false);
    if (gpu_validation_on()) {
        ::unsetenv("VANTRELL_GPU_DEBUG");
        plat::gpu::set_debug_message_hook(
            [](void*, bool error, const char* message) {
                if (error) {
                    ADD_FAILURE() << "Vulkan validation: " << message;
                }
            },
            nullptr);
    }
    if (!started) {
        return ::testing::AssertionFailure() << presenter_error_text();
    }
    return ::testing::AssertionSuccess();
}

// finish_on_presenter: submits the command buffer and waits for it.
inline void finish_on_presenter(plat::gpu::CommandBuffer* cb) {
    finish_commands(presenter_device(), cb);
}

// read_presenter_texture: the texture's bytes, tightly packed rows.
inline std::vector<uint8_t> read_presenter_texture(plat::gpu::Texture* texture) {
    return read_texture(presenter_device(), texture);
}

// presenter_storage_with: storage_buffer on the presenter's device; the caller releases it.
inline plat::gpu::Buffer* presenter_storage_with(const std::vector<uint8_t>& bytes) {
    plat::gpu::Buffer* b = storage_buffer(presenter_device(), bytes);
    EXPECT_NE(b, nullptr) << plat::gpu::last_error(presenter_device());
    return b;
}

// draw_into_new_texture: an RGBA8 texture of w x h, `draw(cb, texture)` recorded into a command buffer of
// its own and waited for, and the texture's bytes.
template <typename Draw>
std::vector<uint8_t> draw_into_new_texture(uint32_t w, uint32_t h, Draw&& draw) {
    plat::gpu::Texture* target =
        create_gpu_texture(plat::gpu::TextureFormat::kR8G8B8A8Unorm,
                           plat::gpu::kTextureSampler | plat::gpu::kTextureColorTarget, w, h);
    EXPECT_NE(target, nullptr) << plat::gpu::last_error(presenter_device());
    if (target == nullptr) {
        return {};
    }
    plat::gpu::CommandBuffer* cb = plat::gpu::acquire_command_buffer(presenter_device());
    draw(cb, target);
    finish_on_presenter(cb);
    std::vector<uint8_t> out = read_presenter_texture(target);
    plat::gpu::release_texture(presenter_device(), target);
    return out;
}

}  // namespace test_support
