// The GPU test kit: a device on Mesa's software Vulkan driver (lavapipe), the same on every machine and
// without a display, and small helpers to upload and read back textures.
//
// VANTRELL_GPU_VALIDATION=1 turns on the Vulkan validation layer with its synchronisation checks; every
// message it gives then fails the running test. tools/test-all runs the GPU tests once that way.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_shader_table.h"

// The test shaders, compiled into each program that uses this kit (tests/platform/gpu/shaders).
extern const plat::gpu::ShaderTable kGpuTestShaders;

namespace test_support {

inline constexpr const char* kLavapipeIcd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
inline constexpr const char* kValidationLayer =
    "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

inline constexpr const char* kLavapipeLibrary = "libvulkan_lvp.so";

inline bool gpu_validation_on() {
    const char* v = std::getenv("VANTRELL_GPU_VALIDATION");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// pin_lavapipe: every device made from here on is lavapipe's. Call it before making a device without the
// kit.
inline void pin_lavapipe() {
    // Pinned, so that a machine's own GPU never changes what the tests see.
    ::setenv("VK_ICD_FILENAMES", kLavapipeIcd, 1);
    // Mesa's device selection layer would look for a Wayland display and complain on every start.
    ::setenv("NODEVICE_SELECT", "1", 1);
    // The driver stays loaded for the whole run: its own leak reports then name it, so that the
    // sanitizer build can ignore them (tests/support/lsan-system.supp), and it is not set up again per test.
    static void* driver = ::dlopen(kLavapipeLibrary, RTLD_NOW | RTLD_NODELETE);
    (void)driver;
    if (gpu_validation_on()) {
        static void* layer = ::dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
        (void)layer;
    }
}

// finish_commands: submits the command buffer and waits for it.
inline void finish_commands(plat::gpu::Device* dev, plat::gpu::CommandBuffer* cb) {
    plat::gpu::Fence* f = plat::gpu::submit_and_acquire_fence(cb);
    ASSERT_NE(f, nullptr) << plat::gpu::last_error(dev);
    EXPECT_TRUE(plat::gpu::wait_for_fences(dev, true, &f, 1));
    plat::gpu::release_fence(dev, f);
}

// read_texture: the texture's texels (tightly packed rows), read back after everything submitted before.
inline std::vector<uint8_t> read_texture(plat::gpu::Device* dev, plat::gpu::Texture* texture) {
    const uint32_t             w    = plat::gpu::texture_width(texture);
    const uint32_t             h    = plat::gpu::texture_height(texture);
    const uint32_t             size = w * h * plat::gpu::texel_block_size(plat::gpu::texture_format(texture));
    plat::gpu::TransferBuffer* t =
        plat::gpu::create_transfer_buffer(dev, plat::gpu::TransferUsage::kDownload, size);
    EXPECT_NE(t, nullptr);
    plat::gpu::CommandBuffer* cb   = plat::gpu::acquire_command_buffer(dev);
    plat::gpu::CopyPass*      copy = plat::gpu::begin_copy_pass(cb);
    plat::gpu::download_from_texture(copy, {texture, 0, 0, w, h}, {t, 0, 0, 0});
    plat::gpu::end_copy_pass(copy);
    finish_commands(dev, cb);
    const auto*          p = static_cast<const uint8_t*>(plat::gpu::map_transfer_buffer(dev, t, false));
    std::vector<uint8_t> out(p, p + size);
    plat::gpu::unmap_transfer_buffer(dev, t);
    plat::gpu::release_transfer_buffer(dev, t);
    return out;
}

// read_buffer: the first `bytes` of a device buffer, read back on a command buffer of its own after
// everything submitted before.
inline std::vector<uint8_t> read_buffer(plat::gpu::Device* dev, plat::gpu::Buffer* buffer, uint32_t bytes) {
    plat::gpu::TransferBuffer* down =
        plat::gpu::create_transfer_buffer(dev, plat::gpu::TransferUsage::kDownload, bytes);
    plat::gpu::CommandBuffer* cb = plat::gpu::acquire_command_buffer(dev);
    if (down == nullptr || cb == nullptr || buffer == nullptr) {
        ADD_FAILURE() << "no read-back of " << bytes << " bytes";
        return {};
    }
    plat::gpu::CopyPass* copy = plat::gpu::begin_copy_pass(cb);
    plat::gpu::download_from_buffer(copy, {buffer, 0, bytes}, {down, 0});
    plat::gpu::end_copy_pass(copy);
    finish_commands(dev, cb);
    const auto*          from = static_cast<const uint8_t*>(plat::gpu::map_transfer_buffer(dev, down, false));
    std::vector<uint8_t> out(from, from + bytes);
    plat::gpu::unmap_transfer_buffer(dev, down);
    plat::gpu::release_transfer_buffer(dev, down);
    return out;
}

class GpuDevice {
public:
    GpuDevice() {
        pin_lavapipe();
        if (!plat::file_exists(kLavapipeIcd)) {
            ADD_FAILURE() << "lavapipe is not installed (mesa-vulkan-drivers; tools/install-deps)";
            return;
        }
        if (gpu_validation_on() && !plat::file_exists(kValidationLayer)) {
            ADD_FAILURE() << "the validation layer is not installed (vulkan-validationlayers)";
            return;
        }
        plat::gpu::set_debug_message_hook(&GpuDevice::on_message, this);
        device_ =
            plat::gpu::create_device(plat::gpu::kShaderFormatSpirv, gpu_validation_on(), "vulkan", &error_);
        EXPECT_NE(device_, nullptr) << error_;
    }
    ~GpuDevice() {
        plat::gpu::destroy_device(device_);
        plat::gpu::set_debug_message_hook(nullptr, nullptr);
    }
    GpuDevice(const GpuDevice&)            = delete;
    GpuDevice& operator=(const GpuDevice&) = delete;

    plat::gpu::Device* get() const { return device_; }
    const std::string& error() const { return error_; }

    plat::gpu::Shader* shader(const char* name, plat::gpu::ShaderStage stage, uint32_t samplers,
                              uint32_t storage_buffers, uint32_t uniform_buffers) const {
        const plat::gpu::EmbeddedShader* code = plat::gpu::find_shader(kGpuTestShaders, name);
        EXPECT_NE(code, nullptr) << name;
        if (code == nullptr) {
            return nullptr;
        }
        plat::gpu::ShaderInfo info;
        info.code            = code->words;
        info.code_words      = code->count;
        info.entry           = name;
        info.stage           = stage;
        info.samplers        = samplers;
        info.storage_buffers = storage_buffers;
        info.uniform_buffers = uniform_buffers;
        plat::gpu::Shader* s = plat::gpu::create_shader(device_, info);
        EXPECT_NE(s, nullptr) << name << ": " << plat::gpu::last_error(device_);
        return s;
    }

    // A pipeline of VSMain or another vertex shader and a fragment shader; the shaders are released.
    plat::gpu::GraphicsPipeline* pipeline(plat::gpu::Shader* vs, plat::gpu::Shader* fs,
                                          plat::gpu::TextureFormat target, plat::gpu::Blend blend) const {
        plat::gpu::GraphicsPipelineInfo info;
        info.vertex                    = vs;
        info.fragment                  = fs;
        info.target                    = target;
        info.blend                     = blend;
        plat::gpu::GraphicsPipeline* p = plat::gpu::create_graphics_pipeline(device_, info);
        EXPECT_NE(p, nullptr) << plat::gpu::last_error(device_);
        plat::gpu::release_shader(device_, vs);
        plat::gpu::release_shader(device_, fs);
        return p;
    }

    // Uploads whole pixels (tightly packed rows) into a texture and waits for it.
    void upload(plat::gpu::Texture* texture, const std::vector<uint8_t>& bytes) const {
        plat::gpu::TransferBuffer* t = plat::gpu::create_transfer_buffer(
            device_, plat::gpu::TransferUsage::kUpload, static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(t, nullptr);
        std::memcpy(plat::gpu::map_transfer_buffer(device_, t, false), bytes.data(), bytes.size());
        plat::gpu::unmap_transfer_buffer(device_, t);
        plat::gpu::CommandBuffer* cb   = plat::gpu::acquire_command_buffer(device_);
        plat::gpu::CopyPass*      copy = plat::gpu::begin_copy_pass(cb);
        plat::gpu::upload_to_texture(
            copy, {t, 0, 0, 0},
            {texture, 0, 0, plat::gpu::texture_width(texture), plat::gpu::texture_height(texture)}, false);
        plat::gpu::end_copy_pass(copy);
        finish(cb);
        plat::gpu::release_transfer_buffer(device_, t);
    }

    // The texture's texels, read back after everything submitted before.
    std::vector<uint8_t> download(plat::gpu::Texture* texture) const {
        return read_texture(device_, texture);
    }

    // Submits and waits for the command buffer.
    void finish(plat::gpu::CommandBuffer* cb) const { finish_commands(device_, cb); }

private:
    static void on_message(void*, bool error, const char* message) {
        if (error) {
            ADD_FAILURE() << "Vulkan validation: " << message;
        }
    }

    plat::gpu::Device* device_ = nullptr;
    std::string        error_;
};

// storage_buffer: a graphics storage buffer holding the bytes (its size rounded up to whole words, the rest
// zero), as the GPU scene's shown buffer, a mask or the HD shaders' tables would, uploaded and waited for;
// nullptr when the device could not make it. The caller releases it.
inline plat::gpu::Buffer* storage_buffer(plat::gpu::Device* dev, const std::vector<uint8_t>& bytes) {
    namespace gpu             = plat::gpu;
    const uint32_t       size = uint32_t((bytes.size() + 3) & ~size_t(3));
    gpu::Buffer*         b    = gpu::create_buffer(dev, gpu::kBufferGraphicsStorageRead, size);
    gpu::TransferBuffer* t    = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, size);
    auto* to = t != nullptr ? static_cast<uint8_t*>(gpu::map_transfer_buffer(dev, t, false)) : nullptr;
    if (b == nullptr || to == nullptr) {
        if (t != nullptr) {
            gpu::release_transfer_buffer(dev, t);
        }
        if (b != nullptr) {
            gpu::release_buffer(dev, b);
        }
        return nullptr;
    }
    std::memset(to, 0, size);
    std::memcpy(to, bytes.data(), bytes.size());
    gpu::unmap_transfer_buffer(dev, t);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_buffer(copy, {t, 0}, {b, 0, size}, false);
    gpu::end_copy_pass(copy);
    gpu::Fence* f = gpu::submit_and_acquire_fence(cb);
    EXPECT_TRUE(gpu::wait_for_fences(dev, true, &f, 1)) << gpu::last_error(dev);
    gpu::release_fence(dev, f);
    gpu::release_transfer_buffer(dev, t);
    return b;
}

// Bytes from a fixed seed, so that a failing picture can be made again.
inline std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    uint32_t             x = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

}  // namespace test_support
