/*
 * Turns one classic frame plus its HD inputs into an HD image in an off-screen target. The caller
 * first uploads the tileset art and sizes the target with ensure_targets; run() then packs the
 * frame's settings through hd_base_params, draws the base, and walks the planned sprite draws in
 * order. A plain frame then gets a second base draw for what lies over the sprites, the console,
 * the UI and a fade of the classic picture, while a transition frame stops after the sprites and
 * goes to a target of its own. PortHdOverShares supplies the blend shares that reach run() as
 * blend_rows, and keeps its fits between calls because fitting is repeated only for changed
 * tables.
 */
#include "port/hd/port_hd_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/hd/port_hd_tunables.h"
#include "port/looks/port_colour_fit.h"

namespace gpu = plat::gpu;

// One-off form for callers that keep no cache: every table is fitted afresh, and the result is
// returned by value because the local cache dies here.
std::vector<std::array<float, 256>> hd_over_blend_rows(const std::vector<uint32_t>& tables,
                                                       const std::vector<uint32_t>& modes,
                                                       const uint8_t* palette, const uint8_t* blob,
                                                       size_t blob_size) {
    PortHdOverShares shares;
    return shares.rows(tables, modes, palette, blob, blob_size);
}

// Returns a reference to the cache's own rows, one per table up to kHdOverTables. The next call or
// clear() changes them, so a caller that needs them longer must copy.
const std::vector<std::array<float, 256>>& PortHdOverShares::rows(const std::vector<uint32_t>& tables,
                                                                  const std::vector<uint32_t>& modes,
                                                                  const uint8_t* palette, const uint8_t* blob,
                                                                  size_t blob_size) {
    constexpr size_t kBlendBytes = 65536;
    // Without a palette nothing can be fitted. Dropping the stored palette as well makes the next
    // real one count as new, even if it has the same bytes as before.
    if (palette == nullptr) {
        palette_.clear();
        kept_.clear();
    } else if (palette_.size() != 1024 || std::memcmp(palette_.data(), palette, 1024) != 0) {
        // The palette is copied and compared by content, since the caller may change the bytes
        // behind the same pointer.
        palette_.assign(palette, palette + 1024);
        kept_.clear();  // every fit goes through the palette
    }
    // Tables past kHdOverTables are ignored; draw_base has uniform room only for that many.
    const size_t count = std::min(tables.size(), size_t(kHdOverTables));
    // After a cleared cache this makes empty entries, which the loop below fits again; otherwise
    // the entries already there survive.
    kept_.resize(count);
    rows_.resize(count);
    for (size_t k = 0; k < count; ++k) {
        // A table outside the blob (or without a palette) gets no share.
        const bool inside = palette != nullptr && blob != nullptr && k < modes.size() &&
                            size_t(tables[k]) <= blob_size && blob_size - size_t(tables[k]) >= kBlendBytes;
        const uint32_t mode = k < modes.size() ? modes[k] : 0;
        Kept&          kept = kept_[k];
        if (!inside) {
            // The entry is reset along with its row, so a table that comes back into range is
            // fitted again instead of matching old bytes and keeping the zero row.
            kept = Kept{};
            rows_[k].fill(0.0f);
            continue;
        }
        const uint8_t* table = blob + tables[k];
        // fits_blob has to be tested first: an empty entry holds no bytes for memcmp to read. The
        // whole table is compared, so a table moved to another offset with equal bytes and mode
        // keeps its row.
        if (kept.fits_blob && kept.mode == mode && std::memcmp(kept.bytes.data(), table, kBlendBytes) == 0) {
            continue;
        }
        kept.fits_blob = true;
        kept.mode      = mode;
        kept.bytes.assign(table, table + kBlendBytes);
        fit_blend_rows(palette, table, int(mode), rows_[k].data());
        // Counts real fits only; a table served from the cache does not add to it.
        ++fits_;
    }
    return rows_;
}

void PortHdOverShares::clear() {
    palette_.clear();
    kept_.clear();
    rows_.clear();
}

// Falls from 1 at mix 0 to 0 at mix 1 along one minus the quintic 6c^5 - 15c^4 + 10c^3, which is
// level at both ends, so a fade starts and stops without a jerk. Mix 0.25 gives about 0.896 and
// 0.5 gives exactly 0.5; values outside 0 to 1 are clamped first.
float hd_blend_weight(float mix) {
    const float c = std::clamp(mix, 0.0f, 1.0f);
    return 1.0f - c * c * c * (c * (6.0f * c - 15.0f) + 10.0f);
}

// --- the tileset ---------------------------------------------------------------------------------------

bool PortHdTilesetGpu::upload(gpu::CopyPass* copy, const PortHdTilesetArt* art) {
    // Art is recognised by its address. The same art with a live atlas costs nothing, while art
    // whose atlas failed to upload is tried again on each call.
    if (art == art_ && (atlas_ != nullptr || art == nullptr)) {
        return atlas_ != nullptr;
    }
    // The old art's textures go before the new ones are made, so a failure below leaves no atlas
    // from another tileset in use.
    release();
    art_ = art;
    if (art == nullptr || copy == nullptr || art->megatile_size <= 0) {
        return false;
    }
    atlas_ = upload_hd_texture(device_, copy, art->terrain);
    if (atlas_ == nullptr) {
        return false;
    }
    // From here on the parts are optional: the result depends on the atlas alone, and
    // hd_base_params asks for creep, water and stars separately before switching each on.
    if (art->creep_edge_count > 0) {
        creep_ = upload_hd_texture(device_, copy, art->creep_edges);
    }
    // Water needs its masks, both sets of normals and the map together, so nothing is uploaded
    // when one of them is absent from the art.
    if (art->water_mask_count > 0 && art->water_normal_counts[0] > 0 && art->water_normal_counts[1] > 0 &&
        !art->water_map.empty()) {
        water_mask_ = upload_hd_texture(device_, copy, art->water_masks);
        for (size_t set = 0; set < 2; ++set) {
            normals_[set] = upload_hd_texture(device_, copy, art->water_normals[set]);
        }
        water_of_ = upload_gpu_buffer(device_, copy, reinterpret_cast<const uint8_t*>(art->water_map.data()),
                                      uint32_t(art->water_map.size() * sizeof(int32_t)));
    }
    const PortHdStarField& field = art->star_field;
    // The star data is taken only with exactly kHdStarLayers layers; any other count leaves the
    // stars off.
    if (field.layers == kHdStarLayers && !field.index.empty()) {
        star_atlas_ = upload_hd_texture(device_, copy, field.stars);
        star_index_ = upload_gpu_buffer(device_, copy, reinterpret_cast<const uint8_t*>(field.index.data()),
                                        uint32_t(field.index.size() * sizeof(uint32_t)));
    }
    return true;
}

// Each handle is nulled as it is released, so a repeated call does nothing. Clearing art_ lets the
// same art be uploaded again afterwards.
void PortHdTilesetGpu::release() {
    for (gpu::Texture** t : {&atlas_, &creep_, &water_mask_, &normals_[0], &normals_[1], &star_atlas_}) {
        if (*t != nullptr) {
            gpu::release_texture(device_, *t);
            *t = nullptr;
        }
    }
    for (gpu::Buffer** b : {&water_of_, &star_index_}) {
        if (*b != nullptr) {
            gpu::release_buffer(device_, *b);
            *b = nullptr;
        }
    }
    art_ = nullptr;
}

// --- parameters --------------------------------------------------------------------------------------------

PortHdBaseParams hd_base_params(const PortHdPassInputs& in, const PortHdTilesetGpu* tiles, int32_t scale,
                                bool only_over, const uint8_t* palette, bool transition) {
    PortHdBaseParams p{};
    // The block is pushed to the shader as raw bytes, so padding is zeroed too, and every switch
    // not set below stays off.
    std::memset(&p, 0, sizeof p);
    const PortHdTunables& t = hd_tunables();
    p.scale                 = float(scale);
    p.only_over             = only_over ? 1.0f : 0.0f;
    p.has_cover             = in.cover != nullptr ? 1.0f : 0.0f;
    p.scroll_x              = in.scroll_x;
    p.scroll_y              = in.scroll_y;
    // Ring sizes stay at least 1 even when no ring is given; the terrain test further down looks
    // at the raw counts instead.
    p.ring_x                = std::max(in.ring_columns, 1u);
    p.ring_y                = std::max(in.ring_rows, 1u);
    p.rows                  = in.scene_rows;
    p.base_width            = in.scene_width;
    p.screen_rows           = in.screen_rows;
    // Unzoomed, the map lookup is the frame itself: stride of the frame's width, step 1, origin
    // 0,0 and zoom 1. Zoomed, the view's own values apply.
    p.map_stride            = in.zoomed ? in.map_stride : uint32_t(std::max(in.frame_width, 0));
    p.map_step              = in.zoomed ? std::max(in.map_step, 1u) : 1u;
    p.map_at[0]             = float(in.zoomed ? in.view_x : 0);
    p.map_at[1]             = float(in.zoomed ? in.view_y : 0);
    p.map_at[2]             = float(in.zoomed && in.zoom > 0 ? in.zoom : 1);
    p.all_map               = transition ? 1u : 0u;
    // The HUD plane must cover the whole frame, 307,200 bytes for 640 by 480. The product is taken
    // in 64 bits so that it cannot overflow.
    p.hud_on                = in.zoomed && in.hud != nullptr &&
                       uint64_t(in.hud_size) >= uint64_t(in.frame_width) * uint64_t(in.frame_height)
                                  ? 1u
                                  : 0u;
    // The ground layer counts only if its rows are as wide as the map stride, because one stride
    // serves both.
    p.layer_on =
        in.zoomed && in.ground != nullptr && in.ground_width > 0 && in.ground_width == p.map_stride ? 1u : 0u;
    if (in.touched != nullptr) {
        p.over_on  = 1;
        p.under_at = in.plane_size;
    }
    const PortHdTilesetArt* art     = tiles != nullptr ? tiles->art() : nullptr;
    // Terrain needs the tunable, the art and all three frame buffers. Creep, water, stars and fog
    // are set only inside this case, so they are off whenever it fails.
    const bool              terrain = t.terrain >= 0.5f && art != nullptr && in.frame_bytes != nullptr &&
                         in.touched != nullptr && in.ring != nullptr && in.ring_columns > 0 &&
                         in.ring_rows > 0;
    // Every fog level starts as the identity matrix, so colours pass unchanged when no fog is
    // fitted. A level takes three rows: level 2's green row is row 7, with its 1 in column 1.
    for (int level = 0; level < kFogLevels; ++level) {
        for (int r = 0; r < 3; ++r) {
            p.fog_mat[level * 3 + r][r] = 1.0f;
        }
    }
    if (terrain) {
        p.terrain_on = 1.0f;
        p.tiles      = uint32_t(std::max(art->megatiles_in_texture, 0));
        p.tile_size  = uint32_t(art->megatile_size);
        if (tiles->creep() != nullptr) {
            p.creep_count = uint32_t(std::clamp(art->creep_edge_count, 0, kHdCreepEdgeFrames));
            std::copy(art->creep_edge_sizes.begin(), art->creep_edge_sizes.end(), p.creep_size);
        }
        if (t.water > 0.0f && tiles->water()) {
            // The water moves with the tick count and starts its pattern again every 2,400 s; its normal
            // frames step 15 times a second, each blended into the next.
            p.water_on             = t.water;
            // The remainder is taken on whole milliseconds before converting, which keeps the time
            // small and exact enough for a float. Tick 2,401,500 gives 1.5 s and 22.5 steps: step
            // 22 with fade 0.5. With 10 frames in a set, frames 2 and 3 are then blended equally.
            const double   seconds = double(in.tick_ms % 2400000u) / 1000.0;
            const double   steps   = 15.0 * seconds;
            const uint64_t step    = uint64_t(std::floor(steps));
            // At least 1, since both counts are divisors in the remainders below.
            const uint64_t wide    = uint64_t(std::max(art->water_normal_counts[0], 1));
            const uint64_t fine    = uint64_t(std::max(art->water_normal_counts[1], 1));
            p.water_time           = float(seconds);
            p.water_fade           = float(steps - std::floor(steps));
            p.water_frames[0]      = uint32_t(step % wide);
            // The remainder is taken after adding 1, so the last frame blends back into frame 0.
            p.water_frames[1]      = uint32_t((step + 1) % wide);
            p.water_frames[2]      = uint32_t(step % fine);
            p.water_frames[3]      = uint32_t((step + 1) % fine);
            p.water_cells[0]       = uint32_t(std::max(art->water_normal_cells[0], 1));
            p.water_cells[1]       = uint32_t(std::max(art->water_normal_cells[1], 1));
        }
        if (tiles->stars()) {
            const PortHdStarField& field = art->star_field;
            p.star_field[0]              = uint32_t(field.field_width);
            p.star_field[1]              = uint32_t(field.field_height);
            p.star_field[2]              = uint32_t(field.layers);
            p.star_field[3]              = uint32_t(8 * scale);
            p.star_grid[0]               = uint32_t(field.grid_cell);
            p.star_grid[1]               = uint32_t(field.grid_columns);
            p.star_grid[2]               = uint32_t(field.grid_rows);
            p.star_grid[3]               = uint32_t(field.star_words_start);
            for (size_t layer = 0; layer < in.star_offsets.size(); ++layer) {
                // Star offsets come in classic pixels and are scaled to the target's pixels, as is
                // the 8-pixel size above.
                p.star_ofs[layer][0] = in.star_offsets[layer][0] * scale;
                p.star_ofs[layer][1] = in.star_offsets[layer][1] * scale;
            }
        }
        // The fit needs the palette's colours, so without a palette the identity matrices stay and
        // fog is off.
        if (in.fog_on && in.fog_tables != nullptr && palette != nullptr) {
            p.fog_on     = 1.0f;
            p.fog_base   = in.fog_base;
            p.fog_stride = in.fog_stride;
            double weights[256];
            // Weights handed in by the caller win; otherwise they are computed here for this call.
            if (in.fog_weights != nullptr) {
                std::copy(in.fog_weights, in.fog_weights + 256, weights);
            } else {
                sprite_fog_weights(weights);
            }
            ColourMatrixRows rows[kFogLevels];
            fit_fog_matrices(palette, in.fog_tables, weights, true, t.fog, rows);
            for (int level = 0; level < kFogLevels; ++level) {
                // Copies a level's rows in one go over its identity, which relies on both arrays
                // having the same row layout.
                std::memcpy(p.fog_mat[level * 3], rows[level].row, sizeof rows[level].row);
            }
        }
    }
    // draw_base follows in.console on the strength of hole_on alone, so the pointer and the map
    // must both be checked here.
    if (t.console >= 0.5f && in.console != nullptr && in.console->ready() &&
        in.console->hole_map() != nullptr) {
        p.hole_on = 1;
    }
    // The console panel's map boxes come with its HD console and its resource icons' art.
    const bool boxes_on = in.console != nullptr && in.console->in_use() && in.ui != nullptr &&
                          in.ui->art().contents[8] != nullptr;
    // The parameter block has room for eight boxes; further ones are dropped.
    const size_t boxes = boxes_on ? std::min(in.map_boxes.size(), size_t(8)) : 0;
    p.map_boxes        = uint32_t(boxes);
    for (size_t b = 0; b < boxes; ++b) {
        std::copy(in.map_boxes[b].begin(), in.map_boxes[b].end(), p.map_box[b]);
    }
    return p;
}

// --- the pass ----------------------------------------------------------------------------------------------

PortHdFramePass::PortHdFramePass(gpu::Device* device) : device_(device) {
    // With no device every handle stays null, and the destructor then has nothing to release.
    if (device == nullptr) {
        return;
    }
    // The three counts are samplers, storage buffers and uniform slots. They must match what
    // draw_base binds, 8, 8 and 4, and what the final fade in run() binds, 1, 0 and 1.
    base_  = make_hd_pipeline(device, "VSHdFull", {}, "PSHdBase", {8, 8, 4}, true);
    blend_ = make_hd_pipeline(device, "VSHdFull", {}, "PSHdBlend", {1, 0, 1}, true);
    gpu::SamplerInfo nearest;
    nearest_ = gpu::create_sampler(device, nearest);
    linear_  = make_linear_sampler(device);
    // Stands in for a storage buffer the frame does not have, so that no slot is left unbound.
    empty_   = gpu::create_buffer(device, gpu::kBufferGraphicsStorageRead, 16);
    // The base pipeline cannot be used without these three, so it is given up with them. A missing
    // blend_ is not fatal: run() then just leaves out the fade.
    if (nearest_ == nullptr || linear_ == nullptr || empty_ == nullptr) {
        if (base_ != nullptr) {
            gpu::release_graphics_pipeline(device, base_);
            base_ = nullptr;
        }
    }
}

// The handles are released through device_, so the device must outlive this object.
PortHdFramePass::~PortHdFramePass() {
    release_targets();
    if (base_ != nullptr) {
        gpu::release_graphics_pipeline(device_, base_);
    }
    if (blend_ != nullptr) {
        gpu::release_graphics_pipeline(device_, blend_);
    }
    if (nearest_ != nullptr) {
        gpu::release_sampler(device_, nearest_);
    }
    if (linear_ != nullptr) {
        gpu::release_sampler(device_, linear_);
    }
    if (empty_ != nullptr) {
        gpu::release_buffer(device_, empty_);
    }
}

// Both targets share one size and go together. Zeroing the size keeps it in step with having no
// target.
void PortHdFramePass::release_targets() {
    if (target_ != nullptr) {
        gpu::release_texture(device_, target_);
    }
    if (transition_ != nullptr) {
        gpu::release_texture(device_, transition_);
    }
    target_ = transition_ = nullptr;
    width_ = height_ = 0;
}

// Call before run(), which refuses to draw without a target. An unchanged size keeps the textures;
// a new one drops both, and a failure leaves none.
bool PortHdFramePass::ensure_targets(int32_t width, int32_t height) {
    if (target_ != nullptr && width_ == width && height_ == height) {
        return true;
    }
    release_targets();
    if (device_ == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    target_ = gpu::create_texture(device_, gpu::TextureFormat::kR8G8B8A8Unorm,
                                  gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(width),
                                  uint32_t(height));
    if (target_ == nullptr) {
        return false;
    }
    width_  = width;
    height_ = height;
    return true;
}

// The second target is made only when a transition first needs it, at the main target's size, and
// then kept until the size changes. Without a main target it fails.
bool PortHdFramePass::ensure_transition_target() {
    if (transition_ == nullptr && target_ != nullptr) {
        transition_ = gpu::create_texture(device_, gpu::TextureFormat::kR8G8B8A8Unorm,
                                          gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(width_),
                                          uint32_t(height_));
    }
    return transition_ != nullptr;
}

// Draws the full-screen base with the given parameters; run() calls it before the sprites and, for
// a plain frame, again after them. Each sampler and buffer slot gets something valid, and the
// switches in params decide which of them hold real data.
void PortHdFramePass::draw_base(gpu::CommandBuffer* cb, gpu::RenderPass* pass, const PortHdPassInputs& in,
                                const PortHdTilesetGpu* tiles, const PortHdBaseParams& params,
                                const float* palette, const float* shares) {
    gpu::Texture*                    sd          = in.classic;
    // Absent textures are replaced by the classic frame, which run() has checked is not null.
    auto                             or_sd       = [&](gpu::Texture* t) { return t != nullptr ? t : sd; };
    const bool                       tiled       = params.terrain_on > 0.5f && tiles != nullptr;
    const bool                       water       = tiled && params.water_on > 0.0f;
    // The layer count doubles as the star switch: it is zero unless hd_base_params found star
    // data.
    const bool                       stars       = tiled && params.star_field[2] != 0;
    const gpu::TextureSamplerBinding samplers[8] = {
        {sd, nearest_},
        {or_sd(tiled ? tiles->atlas() : nullptr), nearest_},
        {or_sd(tiled ? tiles->creep() : nullptr), nearest_},
        {or_sd(water ? tiles->water_mask() : nullptr), nearest_},
        {or_sd(water ? tiles->normals(0) : nullptr), linear_},
        {or_sd(water ? tiles->normals(1) : nullptr), linear_},
        {or_sd(stars ? tiles->star_atlas() : nullptr), nearest_},
        {or_sd(params.layer_on != 0 ? in.ground : nullptr), linear_},
    };
    // Absent buffers fall back to the cover, or to the small empty buffer when there is no cover
    // either.
    gpu::Buffer* fallback   = in.cover != nullptr ? in.cover : empty_;
    auto         or_cover   = [&](gpu::Buffer* b) { return b != nullptr ? b : fallback; };
    gpu::Buffer* hole       = params.hole_on != 0 ? in.console->hole_map() : nullptr;
    gpu::Buffer* buffers[8] = {fallback,
                               or_cover(in.touched),
                               or_cover(in.ring),
                               or_cover(in.frame_bytes),
                               or_cover(water ? tiles->water_of() : nullptr),
                               or_cover(stars ? tiles->star_index() : nullptr),
                               or_cover(hole),
                               or_cover(params.hud_on != 0 ? in.hud : nullptr)};
    gpu::bind_graphics_pipeline(pass, base_);
    gpu::bind_fragment_samplers(pass, 0, samplers, 8);
    gpu::bind_fragment_storage_buffers(pass, 0, buffers, 8);
    gpu::push_fragment_uniform_data(cb, 0, &params, sizeof params);
    gpu::push_fragment_uniform_data(cb, 1, palette, 256 * 16);
    // The shares go out in two slots of 4,096 bytes, which is 1,024 floats or four tables each, so
    // the caller must pass 2,048 floats. Table 5 starts at float 1,280, which is float 256 of the
    // second slot.
    gpu::push_fragment_uniform_data(cb, 2, shares, 256 * 16);
    gpu::push_fragment_uniform_data(cb, 3, shares + 1024, 256 * 16);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
}

namespace {

// The draw order: the runs as given, or every draw alone without them; a batch run's records in a list
// uploaded before the render pass.
struct DrawPlan {
    // Either one draw on its own or one batch of records; batch tells which of the fields below
    // apply.
    struct Step {
        bool                                                 batch = false;
        // An index into the draw list the plan was made from, so that list must not change until
        // the plan is drawn.
        size_t                                               draw  = 0;  // single: the draw
        uint32_t                                             first = 0;  // batch: its first record
        uint32_t                                             count = 0;
        std::vector<std::pair<gpu::Texture*, gpu::Texture*>> arts;
    };
    std::vector<Step>            steps;
    std::vector<PortHdSpriteRec> records;
};

// Keeps the given order, because later items are drawn over earlier ones. With batching off, batch
// runs are split into single draws, which is how run() recovers when the records cannot be
// uploaded.
DrawPlan plan_draws(const std::vector<PortHdDraw>& draws, const std::vector<PortHdRun>& runs, bool batching) {
    DrawPlan plan;
    auto     single = [&](size_t i) {
        DrawPlan::Step step;
        step.draw = i;
        plan.steps.push_back(step);
    };
    if (runs.empty()) {
        for (size_t i = 0; i < draws.size(); ++i) {
            single(i);
        }
        return plan;
    }
    for (const PortHdRun& run : runs) {
        // A run reaching past the list is cut short: with 10 draws, a run of 5 from index 8 covers
        // 8 and 9 only.
        const size_t end = std::min(run.first + run.count, draws.size());
        if (!run.batch || !batching) {
            for (size_t i = run.first; i < end; ++i) {
                single(i);
            }
            continue;
        }
        DrawPlan::Step step;
        step.batch = true;
        step.first = uint32_t(plan.records.size());
        // One texture pair for each of the run's animations, in the same order, because a record
        // names its textures by this index.
        step.arts.assign(run.arts.size(), {nullptr, nullptr});
        for (size_t i = run.first; i < end; ++i) {
            const PortHdDraw& d = draws[i];
            const auto        k = std::find(run.arts.begin(), run.arts.end(), d.art) - run.arts.begin();
            // An animation not found gives an index equal to the list's size, so this drops it
            // along with draws that have no texture.
            if (d.diffuse == nullptr || size_t(k) >= run.arts.size()) {
                continue;
            }
            // The first draw of an animation supplies the pair for all its records in the run.
            if (step.arts[size_t(k)].first == nullptr) {
                step.arts[size_t(k)] = {d.diffuse, d.team};
            }
            plan.records.push_back(hd_sprite_record(d.quad, d.params, int32_t(k)));
        }
        // Derived from the list rather than from the run's length, since skipped draws add no
        // record.
        step.count = uint32_t(plan.records.size()) - step.first;
        // An animation no draw gave a texture for borrows the first one's: its samplers are never read.
        for (auto& art : step.arts) {
            if (art.first == nullptr) {
                art = step.arts.front().first != nullptr ? step.arts.front() : art;
            }
        }
        // The count is tested first: a run with no animations places no records, and front() on
        // its empty list would be undefined.
        if (step.count > 0 && step.arts.front().first != nullptr) {
            plan.steps.push_back(std::move(step));
        }
    }
    return plan;
}

}  // namespace

// Returns false before recording anything if a required input or target is absent. Otherwise it
// records one frame into the command buffer, with the parameters rebuilt for each base draw.
bool PortHdFramePass::run(gpu::CommandBuffer* cb, const PortHdPassInputs& in, const PortHdTilesetGpu* tiles,
                          int32_t scale, const uint8_t* palette, PortHdSpritePass* sprites,
                          const std::vector<PortHdDraw>& draws, float classic_weight, bool transition,
                          PortHdBatchPass* batch, const std::vector<PortHdRun>& runs, PortHdSceneCopy* copy) {
    if (!ready() || cb == nullptr || in.classic == nullptr || palette == nullptr || target_ == nullptr ||
        (transition && !ensure_transition_target())) {
        return false;
    }
    std::vector<float> colours(256 * 4);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Palette entries are four bytes; the first three become 0 to 1 and the fourth is
            // ignored, alpha being fixed at 1. Byte 51 gives 0.2.
            colours[size_t(i) * 4 + size_t(c)] = palette[i * 4 + c] / 255.0f;
        }
        colours[size_t(i) * 4 + 3] = 1.0f;
    }
    // Table k's row u is float k x 256 + u: vector (k x 64 + u / 4), component u mod 4.
    std::vector<float> shares(size_t(kHdOverTables) * 256, 0.0f);
    // Tables without a row keep their zero shares.
    for (size_t k = 0; k < std::min(in.blend_rows.size(), size_t(kHdOverTables)); ++k) {
        std::copy(in.blend_rows[k].begin(), in.blend_rows[k].end(), shares.begin() + ptrdiff_t(k * 256));
    }

    const bool batching = batch != nullptr && batch->ready();
    DrawPlan   plan     = plan_draws(draws, runs, batching);
    // Records exist only when batching is on, so batch is not null here. The upload has to come
    // before the render pass begins.
    if (!plan.records.empty() && !batch->upload(cb, plan.records)) {
        plan = plan_draws(draws, runs, false);  // the records found no room: every item alone
    }

    gpu::ColorTargetInfo target;
    target.texture = transition ? transition_ : target_;
    // Every pixel is written by the base pass, so nothing needs loading; the transition pass writes
    // transparent pixels where no item lies, and clearing keeps the pixels it discards from holding
    // stale texels.
    target.load_op         = gpu::LoadOp::kClear;
    target.cycle           = true;
    gpu::RenderPass* pass  = gpu::begin_render_pass(cb, target);
    PortHdBaseParams under = hd_base_params(in, tiles, scale, false, palette, transition);
    draw_base(cb, pass, in, tiles, under, colours.data(), shares.data());
    // Distortion reads a copy of the target made before it, anew only when something was drawn under its
    // reach since the last copy (the coverage grid); a copy ends the render pass and begins it again.
    const bool distorts =
        copy != nullptr && std::any_of(plan.steps.begin(), plan.steps.end(), [&](const auto& st) {
            return !st.batch && draws[st.draw].params.mode == float(kHdKindDistortion);
        });
    if (distorts) {
        copy->grid().begin(width_, height_);
    }
    for (const DrawPlan::Step& step : plan.steps) {
        if (step.batch) {
            for (uint32_t r = 0; distorts && r < step.count; ++r) {
                // A batch's records are marked one by one, so a later distortion over any of them
                // gets a fresh copy.
                copy->grid().mark(plan.records[step.first + r].dst);
            }
            batch->draw(cb, pass, step.first, step.count, step.arts, float(width_), float(height_));
        } else if (sprites != nullptr) {
            // Works on a copy of the draw, as a distortion replaces its team texture below and the
            // caller's list must stay as it was.
            PortHdDraw d = draws[step.draw];
            if (d.params.mode == float(kHdKindDistortion)) {
                if (!distorts) {
                    continue;  // nothing to bend
                }
                // The area is widened by the distance the distortion may reach, since it reads
                // pixels outside its own rectangle.
                if (copy->grid().needs_copy(d.quad.dst, hd_distortion_margin(d.params, scale))) {
                    gpu::end_render_pass(pass);
                    const bool made = copy->copy(cb, target.texture, width_, height_);
                    // The resumed pass must load what has been drawn so far; clearing again would
                    // lose the base and every earlier sprite.
                    target.load_op  = gpu::LoadOp::kLoad;
                    target.cycle    = false;
                    pass            = gpu::begin_render_pass(cb, target);
                    // Tested only after the pass has been begun again, so a failed copy costs this
                    // one item and the following steps still have a pass to draw into.
                    if (!made) {
                        continue;
                    }
                }
                // A distortion takes the copied scene through the slot that otherwise holds the
                // team texture.
                d.team = copy->texture();
            }
            // Marked after the copy test, so an item does not ask for a copy on its own account,
            // yet a later distortion across it does.
            if (distorts) {
                copy->grid().mark(d.quad.dst);
            }
            sprites->draw(cb, pass, d);
        }
    }
    if (!transition) {
        // The same inputs with only_over set, drawn after the sprites so that what belongs above
        // them covers them.
        PortHdBaseParams over = hd_base_params(in, tiles, scale, true, palette, false);
        draw_base(cb, pass, in, tiles, over, colours.data(), shares.data());
        if (hd_tunables().console >= 0.5f && in.console != nullptr && in.console->ready() &&
            in.console->in_use()) {
            // Zero rows are passed when zoomed or when there is no touched buffer.
            const uint32_t      rows    = in.touched != nullptr && !in.zoomed ? in.scene_rows : 0;
            PortHdConsoleParams console = in.console->params(scale, height_, rows);
            if (in.ui != nullptr) {
                // The boxes the overlay owns show the HD console whatever the classic frame holds there.
                const auto& owned   = in.ui->owned();
                // Cut to the number of boxes the parameter block can hold.
                console.owned_count = uint32_t(std::min(owned.size(), size_t(kHdUiOwned)));
                for (size_t b = 0; b < console.owned_count; ++b) {
                    std::copy(owned[b].begin(), owned[b].end(), console.owned[b]);
                }
            }
            in.console->draw(cb, pass, in.classic, in.cover, in.touched, console, colours.data());
        }
        if (in.ui != nullptr && in.ui->ready()) {
            in.ui->draw(cb, pass, in.classic);
        }
        // Comes last so that it fades over the whole picture, console and UI included. A weight of
        // 0 skips it, and weights above 1 count as 1.
        if (classic_weight > 0.0f && blend_ != nullptr) {
            const float                      blend[4] = {float(scale), std::min(classic_weight, 1.0f), 0, 0};
            // A separate classic picture for the fade is preferred when given; otherwise the
            // frame's own is used.
            gpu::Texture* faded = in.fade_classic != nullptr ? in.fade_classic : in.classic;
            const gpu::TextureSamplerBinding classic = {faded, nearest_};
            gpu::bind_graphics_pipeline(pass, blend_);
            gpu::bind_fragment_samplers(pass, 0, &classic, 1);
            gpu::push_fragment_uniform_data(cb, 0, blend, sizeof blend);
            gpu::draw_primitives(pass, 3, 1, 0, 0);
        }
    }
    // Ends whichever pass is current, as a distortion copy may have replaced the one begun at the
    // top.
    gpu::end_render_pass(pass);
    return true;
}
