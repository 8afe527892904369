// A texture kept at the size its user draws at: the same one while the size holds, a new one when it
// changes. The presenter's frame-sized targets, the front end's pictures and the HD renderer's copies all
// follow this rule.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

namespace plat::gpu {

// ensure_sized_texture: *texture is a `format` texture with `usage` of width x height on `device`; when
// (*have_width, *have_height) is another size (or there is none) the old one is released and a new one made,
// its content undefined. Both sizes 0 and false when it cannot be made.
inline bool ensure_sized_texture(Device* device, TextureFormat format, uint32_t usage, int32_t width,
                                 int32_t height, Texture** texture, int32_t* have_width,
                                 int32_t* have_height) {
    if (*texture != nullptr && *have_width == width && *have_height == height) {
        return true;
    }
    release_texture(device, *texture);
    *texture =
        create_texture(device, format, usage, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    *have_width  = *texture != nullptr ? width : 0;
    *have_height = *texture != nullptr ? height : 0;
    return *texture != nullptr;
}

// ensure_target_texture: the same for the RGBA8 sampler-and-colour-target textures passes draw into.
inline bool ensure_target_texture(Device* device, int32_t width, int32_t height, Texture** texture,
                                  int32_t* have_width, int32_t* have_height) {
    return ensure_sized_texture(device, TextureFormat::kR8G8B8A8Unorm, kTextureSampler | kTextureColorTarget,
                                width, height, texture, have_width, have_height);
}

}  // namespace plat::gpu
