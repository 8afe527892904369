/*
 * Holds the program's one console mask, works out where the HD pieces leave the classic console
 * uncovered, and uploads and draws the pieces. The setters change the shared mask and raise its
 * revision, which PortHdConsoleGpu::upload compares with the one it last took. upload must succeed
 * before draw does anything, and params describes the console that upload took, not the shared
 * mask as it stands now.
 */
#include "port/hd/port_hd_console.h"

#include <algorithm>
#include <cstring>

#include "port/hd/port_hd_sprite_pass.h"

namespace gpu = plat::gpu;

namespace {

PortHdConsoleMask& mask_state() {
    static PortHdConsoleMask mask;
    return mask;
}

}  // namespace

// Resets the three piece positions to x, so set_console_piece_offsets has to be called after this,
// not before.
void set_console_mask(const uint8_t* bytes, int32_t width, int32_t rows, int32_t x, int32_t console) {
    PortHdConsoleMask& m = mask_state();
    if (bytes != nullptr && width > 0 && rows > 0) {
        m.bytes.assign(bytes, bytes + size_t(width) * size_t(rows));
        m.width   = width;
        m.rows    = rows;
        m.x       = x;
        m.pieces  = {x, x, x};
        m.console = console >= 0 && console < kHdConsoles ? console : -1;
    } else {
        m.bytes.clear();
        m.width = m.rows = 0;
        m.console        = -1;
    }
    ++m.revision;
}

// The new revision makes the next upload with a copy pass redo the textures and the mask as well
// as the hole map.
void set_console_piece_offsets(int32_t left, int32_t right, int32_t middle) {
    PortHdConsoleMask& m = mask_state();
    m.pieces             = {left, right, middle};
    ++m.revision;
}

// A reference to the live state, which later setter calls change; upload keeps its own copy for
// that reason.
const PortHdConsoleMask& hd_console_mask() {
    return mask_state();
}

std::vector<uint8_t> build_hd_hole_map(const PortHdConsoleMask& mask, const PortHdConsoleArt& art,
                                       int32_t scale, int32_t frame_width, int32_t frame_height) {
    std::vector<uint8_t> hole(size_t(std::max(frame_width, 0)) * size_t(std::max(frame_height, 0)), 0);
    // A mask with fewer bytes than width x rows gives an all-zero map, not a read past its end.
    if (mask.bytes.size() < size_t(mask.width) * size_t(mask.rows) || scale <= 0) {
        return hole;
    }
    const int32_t pieces = std::clamp(art.piece_count, 0, 3);
    for (int32_t i = 0; i < mask.rows; ++i) {
        // Rows are counted up from the frame's bottom: with 100 rows in a frame 480 high, row 0
        // lands at y 380.
        const int32_t y = frame_height - mask.rows + i;
        if (y < 0 || y >= frame_height) {
            continue;
        }
        for (int32_t j = 0; j < mask.width; ++j) {
            const int32_t x = j + mask.x;
            const uint8_t v = mask.bytes[size_t(i) * size_t(mask.width) + size_t(j)];
            if (x < 0 || x >= frame_width || v == 0) {
                continue;
            }
            // Different pieces may cover different sub-pixels of one classic pixel; a single
            // sub-pixel that no piece covers ends both loops and makes the pixel a hole.
            bool covered = true;
            for (int32_t sy = 0; sy < scale && covered; ++sy) {
                for (int32_t sx = 0; sx < scale && covered; ++sx) {
                    bool opaque = false;
                    for (int32_t k = 0; k < pieces && !opaque; ++k) {
                        const PortHdConsolePiece& piece = art.pieces[size_t(k)];
                        // From frame pixel to piece texel: at scale 2, x 10, a piece at 4 with
                        // x_offset 3 and sx 1 give 2 x 6 + 1 - 3 = 10. ty counts from the
                        // texture's bottom: for the last mask row and sy 1, a height of 200 gives
                        // 200 - 2 + 1 = 199. Neither is clamped here.
                        const int32_t tx = scale * (x - mask.pieces[size_t(k)]) + sx - piece.x_offset;
                        const int32_t ty = piece.texture.height + (i - mask.rows) * scale + sy;
                        opaque           = hd_texture_opaque_at(piece.texture, tx, ty);
                    }
                    covered = opaque;
                }
            }
            if (!covered) {
                hole[size_t(y) * size_t(frame_width) + size_t(x)] = v;
            }
        }
    }
    return hole;
}

gpu::Buffer* upload_gpu_buffer(gpu::Device* device, gpu::CopyPass* copy, const uint8_t* bytes,
                               uint32_t size) {
    // Rounds up to whole 32-bit words, 5 bytes to 8; a size of 0 stays 0 and returns null.
    const uint32_t rounded = (size + 3u) & ~3u;
    if (device == nullptr || copy == nullptr || rounded == 0) {
        return nullptr;
    }
    gpu::Buffer*         buffer = gpu::create_buffer(device, gpu::kBufferGraphicsStorageRead, rounded);
    gpu::TransferBuffer* up     = buffer != nullptr
                                      ? gpu::create_transfer_buffer(device, gpu::TransferUsage::kUpload, rounded)
                                      : nullptr;
    auto* to = up != nullptr ? static_cast<uint8_t*>(gpu::map_transfer_buffer(device, up, false)) : nullptr;
    // Reached when any of the three steps above failed, so whichever buffers exist are released
    // here.
    if (to == nullptr) {
        if (up != nullptr) {
            gpu::release_transfer_buffer(device, up);
        }
        if (buffer != nullptr) {
            gpu::release_buffer(device, buffer);
        }
        return nullptr;
    }
    // Clears the padding past size, and the whole buffer when bytes is null.
    std::memset(to, 0, rounded);
    if (bytes != nullptr) {
        std::memcpy(to, bytes, size);
    }
    gpu::unmap_transfer_buffer(device, up);
    gpu::upload_to_buffer(copy, {up, 0}, {buffer, 0, rounded}, false);
    gpu::release_transfer_buffer(device, up);  // freed by the layer once the copy has read it
    return buffer;
}

PortHdConsoleGpu::PortHdConsoleGpu(gpu::Device* device) : device_(device) {
    if (device == nullptr) {
        return;
    }
    // The counts match what draw supplies: four samplers, three storage buffers and two uniform
    // blocks.
    pipeline_ = make_hd_pipeline(device, "VSHdFull", {}, "PSHdConsole", {4, 3, 2}, false);
    gpu::SamplerInfo nearest;
    nearest_ = pipeline_ != nullptr ? gpu::create_sampler(device, nearest) : nullptr;
    // Without the sampler the pipeline is dropped too, so that ready() answers for both.
    if (nearest_ == nullptr && pipeline_ != nullptr) {
        gpu::release_graphics_pipeline(device, pipeline_);
        pipeline_ = nullptr;
    }
}

PortHdConsoleGpu::~PortHdConsoleGpu() {
    release();
    if (nearest_ != nullptr) {
        gpu::release_sampler(device_, nearest_);
    }
    if (pipeline_ != nullptr) {
        gpu::release_graphics_pipeline(device_, pipeline_);
    }
}

// Frees what belongs to one console but keeps the pipeline and the sampler, so upload can start
// again. Zeroing the hole map's size and scale makes the next successful upload rebuild it.
void PortHdConsoleGpu::release() {
    for (gpu::Texture*& t : pieces_) {
        if (t != nullptr) {
            gpu::release_texture(device_, t);
            t = nullptr;
        }
    }
    for (gpu::Buffer** b : {&mask_, &hole_}) {
        if (*b != nullptr) {
            gpu::release_buffer(device_, *b);
            *b = nullptr;
        }
    }
    sizes_  = {};
    art_    = nullptr;
    in_use_ = false;
    hole_w_ = hole_h_ = hole_scale_ = 0;
}

bool PortHdConsoleGpu::upload(gpu::CopyPass* copy, const PortHdConsoleArt* art, const PortHdConsoleMask& mask,
                              int32_t scale, int32_t frame_width, int32_t frame_height) {
    if (art == nullptr || mask.bytes.empty() || mask.console < 0 || art->console != mask.console) {
        release();
        return false;
    }
    // Art is compared by address, and params reads it again later, so it must stay alive until
    // release or a replacement. Testing in_use_ retries a failed upload on the next call.
    if (art != art_ || mask.revision != revision_ || !in_use_) {
        if (copy == nullptr) {
            // Without a copy pass nothing can be uploaded, so the console already on the device
            // stays in use.
            return in_use_;
        }
        release();
        art_       = art;
        revision_  = mask.revision;
        mask_copy_ = mask;
        // A missing piece or mask buffer keeps the console out of use, as does art with no pieces.
        bool all   = art->piece_count > 0;
        for (int32_t k = 0; k < std::min(art->piece_count, 3); ++k) {
            pieces_[size_t(k)] = upload_hd_texture(device_, copy, art->pieces[size_t(k)].texture);
            sizes_[size_t(k)]  = {art->pieces[size_t(k)].texture.width, art->pieces[size_t(k)].texture.height,
                                  art->pieces[size_t(k)].x_offset};
            all                = all && pieces_[size_t(k)] != nullptr;
        }
        mask_   = upload_gpu_buffer(device_, copy, mask.bytes.data(), uint32_t(mask.bytes.size()));
        in_use_ = all && mask_ != nullptr;
    }
    // The hole map depends on frame size and scale, so a resize rebuilds it without uploading the
    // pieces again.
    if (in_use_ && (hole_w_ != frame_width || hole_h_ != frame_height || hole_scale_ != scale)) {
        if (copy == nullptr) {
            return in_use_;
        }
        if (hole_ != nullptr) {
            gpu::release_buffer(device_, hole_);
        }
        const std::vector<uint8_t> map =
            build_hd_hole_map(mask_copy_, *art, scale, frame_width, frame_height);
        hole_       = upload_gpu_buffer(device_, copy, map.data(), uint32_t(map.size()));
        // A failed upload records zeros, so the next call tries again; meanwhile the console stays
        // in use and hole_map() returns null.
        hole_w_     = hole_ != nullptr ? frame_width : 0;
        hole_h_     = hole_ != nullptr ? frame_height : 0;
        hole_scale_ = hole_ != nullptr ? scale : 0;
    }
    return in_use_;
}

PortHdConsoleParams PortHdConsoleGpu::params(int32_t scale, int32_t target_height,
                                             uint32_t console_rows) const {
    PortHdConsoleParams p{};
    // Leaves the owned rectangles and their count at zero, as nothing below fills them.
    std::memset(&p, 0, sizeof p);
    const int32_t count = art_ != nullptr ? std::clamp(art_->piece_count, 0, 3) : 0;
    p.pieces            = uint32_t(count);
    p.scale             = float(scale);
    p.art_x             = uint32_t(std::max(mask_copy_.x, 0));
    p.art_w             = uint32_t(mask_copy_.width);
    p.art_h             = uint32_t(mask_copy_.rows);
    p.console_rows      = console_rows;
    for (int32_t k = 0; k < count; ++k) {
        const auto& size = sizes_[size_t(k)];
        // Target pixels: at scale 2, a piece at 100 with x offset 6 starts at 206; in a target 960
        // high, a piece 200 high starts at 760.
        p.piece[k][0]    = scale * mask_copy_.pieces[size_t(k)] + size[2];
        p.piece[k][1]    = target_height - size[1];
        p.piece[k][2]    = size[0];
        p.piece[k][3]    = size[1];
    }
    return p;
}

void PortHdConsoleGpu::draw(gpu::CommandBuffer* cb, gpu::RenderPass* pass, gpu::Texture* classic,
                            gpu::Buffer* cover, gpu::Buffer* touched, const PortHdConsoleParams& params,
                            const float* palette) const {
    if (pipeline_ == nullptr || !in_use_ || classic == nullptr || cover == nullptr || pieces_[0] == nullptr) {
        return;
    }
    gpu::TextureSamplerBinding samplers[4];
    for (int k = 0; k < 3; ++k) {
        // Art with fewer than three pieces repeats piece 0 in the empty slots, so that all
        // samplers are bound; params.pieces carries the real count.
        samplers[k] = {pieces_[size_t(k)] != nullptr ? pieces_[size_t(k)] : pieces_[0], nearest_};
    }
    samplers[3]             = {classic, nearest_};
    gpu::Buffer* buffers[3] = {cover, touched != nullptr ? touched : cover, mask_};
    gpu::bind_graphics_pipeline(pass, pipeline_);
    gpu::bind_fragment_samplers(pass, 0, samplers, 4);
    gpu::bind_fragment_storage_buffers(pass, 0, buffers, 3);
    gpu::push_fragment_uniform_data(cb, 0, &params, sizeof params);
    // Reads 4096 bytes, 256 entries of four floats, so palette must point to at least 1024 floats.
    gpu::push_fragment_uniform_data(cb, 1, palette, 256 * 16);
    // No vertex buffer is bound: the vertex shader has to make the three positions itself.
    gpu::draw_primitives(pass, 3, 1, 0, 0);
}
