// A storage buffer the HD shaders read, filled with the test's bytes (zero-padded to whole words) and waited
// for.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu.h"

namespace test_support {

// Returns null when either buffer can't be made or the upload memory can't be mapped, after
// releasing whatever was made. Otherwise the caller owns the result and releases it on the same
// device.
inline plat::gpu::Buffer* hd_storage_buffer(plat::gpu::Device* dev, const std::vector<uint8_t>& bytes) {
    namespace gpu             = plat::gpu;
    // Rounds up to a multiple of four: 5 bytes give 8, while 8 stay 8.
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
    // Clearing comes before the copy, so that the up to three bytes past the test's data read as
    // zero.
    std::memset(to, 0, size);
    std::memcpy(to, bytes.data(), bytes.size());
    gpu::unmap_transfer_buffer(dev, t);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_buffer(copy, {t, 0}, {b, 0, size}, false);
    gpu::end_copy_pass(copy);
    gpu::Fence* f = gpu::submit_and_acquire_fence(cb);
    // The GPU copy reads from the transfer buffer, so the wait must end before that buffer is
    // released.
    gpu::wait_for_fences(dev, true, &f, 1);
    gpu::release_fence(dev, f);
    gpu::release_transfer_buffer(dev, t);
    return b;
}

}  // namespace test_support
