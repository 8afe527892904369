/*
 * Draws HD art as textured quads. An item and the view are turned into quad and shader parameters,
 * which are either drawn one by one or packed into records and drawn as instances of a batch. Each
 * of the two passes owns its pipeline, sampler and buffers, and does nothing while its pipeline_
 * is null. Both take the frame's buffers and fog from scene_, so that has to be set before records
 * are uploaded or anything is drawn. The coverage grid notes which parts of the target were drawn,
 * to tell when a copy of the scene is out of date.
 */
#include "port/hd/port_hd_sprite_pass.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/gpu_shader_table.h"
#include "platform/gpu/gpu_sized_texture.h"
#include "port/looks/port_colour_fit.h"
#include "port/looks/port_player_colours.h"

extern const plat::gpu::ShaderTable kHdShaders;

namespace gpu = plat::gpu;

// Finds the shader by name in the embedded table; the same name serves as its entry point. The
// three counts have to match the bindings the shader declares and the draws fill. Answers null for
// a name that is not in the table; the caller releases the shader.
gpu::Shader* make_hd_shader(gpu::Device* device, const char* name, gpu::ShaderStage stage, uint32_t samplers,
                            uint32_t storage_buffers, uint32_t uniforms) {
    const gpu::EmbeddedShader* code = gpu::find_shader(kHdShaders, name);
    if (code == nullptr) {
        return nullptr;
    }
    gpu::ShaderInfo info;
    info.code            = code->words;
    info.code_words      = code->count;
    info.entry           = name;
    info.stage           = stage;
    info.samplers        = samplers;
    info.storage_buffers = storage_buffers;
    info.uniform_buffers = uniforms;
    return gpu::create_shader(device, info);
}

// The shaders are needed only while the pipeline is made, so both are released on every path, also
// when just one of them could be created. The pipeline fits RGBA8 targets. With `premultiplied`
// the fragment shader's colour must already be multiplied by its alpha; without it the target is
// overwritten. Null when a shader or the pipeline cannot be made.
gpu::GraphicsPipeline* make_hd_pipeline(gpu::Device* device, const char* vertex,
                                        PortHdShaderCounts vertex_counts, const char* fragment,
                                        PortHdShaderCounts fragment_counts, bool premultiplied) {
    gpu::Shader* vs = make_hd_shader(device, vertex, gpu::ShaderStage::kVertex, vertex_counts.samplers,
                                     vertex_counts.storage_buffers, vertex_counts.uniforms);
    gpu::Shader* fs = make_hd_shader(device, fragment, gpu::ShaderStage::kFragment, fragment_counts.samplers,
                                     fragment_counts.storage_buffers, fragment_counts.uniforms);
    gpu::GraphicsPipeline* pipeline = nullptr;
    if (vs != nullptr && fs != nullptr) {
        gpu::GraphicsPipelineInfo info;
        info.vertex   = vs;
        info.fragment = fs;
        info.target   = gpu::TextureFormat::kR8G8B8A8Unorm;
        info.blend    = premultiplied ? gpu::Blend::kPremultiplied : gpu::Blend::kNone;
        pipeline      = gpu::create_graphics_pipeline(device, info);
    }
    for (gpu::Shader* shader : {vs, fs}) {
        if (shader != nullptr) {
            gpu::release_shader(device, shader);
        }
    }
    return pipeline;
}

namespace {

// Block-compressed textures consist of whole 4 x 4 blocks, so a side is raised to the next
// multiple of 4: 30 becomes 32, 17 becomes 20 and 32 stays 32.
int32_t round_up4(int32_t v) {
    return (v + 3) / 4 * 4;
}

}  // namespace

// Places the frame's rectangle around the item's centre, in target pixels (the centre times
// view.scale, the art at its own size). `item.art` must be set and `item.frame` must be a valid
// index; neither is checked. The texture coordinates are fractions of slot_w and slot_h, where 0
// or less counts as 1 to avoid a division by zero.
PortHdQuadParams hd_item_quad(const PortHdItem& item, const PortHdView& view, int32_t slot_w,
                              int32_t slot_h) {
    const PortHdAnim&  art   = *item.art;
    const PortHdFrame& frame = art.frames[size_t(item.frame)];
    const double       s     = view.scale;
    // Mirroring reflects the rectangle about the centre. With scale 4, centre_x 100, canvas width
    // 200, x_offset 30 and frame width 60, the plain quad starts at 400 + 30 - 100 = 330 and ends
    // at 390; the mirrored one starts at 400 + 100 - 30 - 60 = 410 and ends at 470.
    double x = item.mirrored ? s * item.centre_x + (art.canvas_width / 2 - frame.x_offset - frame.width)
                             : s * item.centre_x + (frame.x_offset - art.canvas_width / 2);
    double y = s * item.centre_y + frame.y_offset - art.canvas_height / 2;
    double w = frame.width;
    double h = frame.height;
    // view_x and view_y are unscaled, so they are multiplied by the scale before they are
    // subtracted. The left edge 330 from above, with view_x 50 and zoom 2, becomes (330 - 200) / 2
    // = 65, and the width 60 becomes 30.
    if (view.zoomed && view.zoom > 0) {
        x = (x - s * view.view_x) / view.zoom;
        y = (y - s * view.view_y) / view.zoom;
        w /= view.zoom;
        h /= view.zoom;
    }
    PortHdQuadParams q{};
    q.dst[0]         = float(x);
    q.dst[1]         = float(y);
    q.dst[2]         = float(w);
    q.dst[3]         = float(h);
    const float sw   = float(slot_w > 0 ? slot_w : 1);
    const float sh   = float(slot_h > 0 ? slot_h : 1);
    // A mirrored quad keeps its positive width on the target and reads the texture backwards: a
    // frame at x 64, 32 wide, in a slot 256 wide starts at 96 / 256 = 0.375 and has the width
    // -0.125.
    q.uv[0]          = float(frame.x + (item.mirrored ? frame.width : 0)) / sw;
    q.uv[1]          = float(frame.y) / sh;
    q.uv[2]          = (item.mirrored ? -1.0f : 1.0f) * float(frame.width) / sw;
    q.uv[3]          = float(frame.height) / sh;
    q.target_size[0] = view.target_w;
    q.target_size[1] = view.target_h;
    return q;
}

// Fits the colours from scratch on each call and drops the fits afterwards; a caller with many
// items should keep one PortHdColourFits and use the overload below. A negative tables_size counts
// as 0.
PortHdSpriteParams hd_item_sprite_params(const PortHdItem& item, const PortHdView& view,
                                         const uint8_t* palette, const uint8_t* tables, int32_t tables_size) {
    PortHdColourFits fits;
    fits.update(palette, tables, size_t(std::max(tables_size, 0)), 0, nullptr, 1.0f);
    return hd_item_sprite_params(item, view, fits);
}

// Starts from neutral values (identity remap, effect of ones, white team colour) and replaces them
// only where the item's kind, its layers and a palette allow it. Without a palette the neutral
// colours stay and has_team remains 0. `fits` must have been updated for the palette and tables in
// use.
PortHdSpriteParams hd_item_sprite_params(const PortHdItem& item, const PortHdView& view,
                                         PortHdColourFits& fits) {
    const uint8_t* const palette = fits.palette();
    PortHdSpriteParams   p{};
    p.mode      = float(item.kind);
    p.rank      = float(item.rank);
    p.fog_scale = float(view.scale);
    p.mirror    = item.mirrored ? 1.0f : 0.0f;
    p.threshold = float(item.threshold);
    for (int r = 0; r < 3; ++r) {
        p.remap[r][r] = 1.0f;
    }
    for (float& e : p.effect) {
        e = 1.0f;
    }
    p.team_colour[0] = p.team_colour[1] = p.team_colour[2] = 1.0f;
    const ColourMatrix* remap =
        palette != nullptr && (item.kind == kHdKindSprite || item.kind == kHdKindCloaking)
            ? fits.remap(item.table)
            : nullptr;
    // A table without a fit leaves the identity matrix, so the art keeps its own colours.
    if (remap != nullptr) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                p.remap[r][c] = float(remap->m[r][c]);
            }
        }
    }
    const BlendFit* blend = palette != nullptr && item.kind == kHdKindTranslucent
                                ? fits.blend(item.table, item.blend_rows)
                                : nullptr;
    // The first three numbers are factors for the art's own colour channels, the fourth is the
    // share of the destination.
    if (blend != nullptr) {
        p.effect[0] = blend->source[0];
        p.effect[1] = blend->source[1];
        p.effect[2] = blend->source[2];
        p.effect[3] = blend->destination_share;
    }
    if (palette != nullptr && (item.kind == kHdKindDistortion || item.kind == kHdKindCloaking)) {
        const std::array<float, 32>& bright = fits.luminance(item.values.data());
        std::copy(bright.begin(), bright.end(), p.bright);
    }
    if (item.takes_player_colour && item.art->layers[kHdLayerTeamcolor].kind != kHdTextureNone &&
        palette != nullptr) {
        uint8_t custom[3];
        // A custom slot colour wins, and only the first of its eight shades is used. Otherwise,
        // also for a negative player, the colour is the palette entry at base_index, four bytes an
        // entry with three of them read: 0x16F is masked to 0x6F = 111, which gives bytes 444 to
        // 446. A byte of 255 becomes 1.0.
        if (item.player >= 0 && get_slot_custom_colour(item.player, custom)) {
            float shades[8][3];
            slot_team_colours(item.player, palette, shades);
            p.team_colour[0] = shades[0][0];
            p.team_colour[1] = shades[0][1];
            p.team_colour[2] = shades[0][2];
        } else {
            const uint8_t* c = palette + 4 * (item.base_index & 0xFF);
            p.team_colour[0] = c[0] / 255.0f;
            p.team_colour[1] = c[1] / 255.0f;
            p.team_colour[2] = c[2] / 255.0f;
        }
        p.has_team = 1.0f;
    }
    // The sign is tested before the cast, because a negative table would turn into a huge unsigned
    // offset.
    if (item.kind == kHdKindWarpFlash && item.table >= 0) {
        p.warp_table  = uint32_t(item.table);
        p.warp_width  = uint32_t(std::max(item.warp_width, 0));
        p.warp_height = uint32_t(std::max(item.warp_height, 0));
        p.warp_x      = item.warp_x;
        p.warp_y      = item.warp_y;
    }
    // 0 is no fog, 1 is fog and 2 is its debug form. Item and view must both ask for fog;
    // fog_debug alone changes nothing.
    p.fog_on              = item.fogged && view.fog_on ? (view.fog_debug ? 2.0f : 1.0f) : 0.0f;
    p.fog_base            = view.fog_base;
    p.fog_stride          = view.fog_stride;
    p.map_width           = view.map_width;
    p.map_rows            = view.map_rows;
    p.rank_at             = view.rank_at;
    p.rank_layer_width    = view.rank_width;
    p.rank_step           = std::max<uint32_t>(view.rank_step, 1);
    const PortHdAnim& art = *item.art;
    // Lighting needs the normal layer and the kHdLayerAoDepth layer together. If either is
    // missing, or the kind is another one, `lit` and `emissive_on` both stay 0, even when the art
    // has an emissive layer.
    if (view.lighting > 0 && (item.kind == kHdKindSprite || item.kind == kHdKindCloaking) &&
        art.layers[kHdLayerNormal].kind != kHdTextureNone &&
        art.layers[kHdLayerAoDepth].kind != kHdTextureNone) {
        p.lit         = view.lighting;
        p.emissive_on = art.layers[kHdLayerEmissive].kind != kHdTextureNone ? 1.0f : 0.0f;
    }
    p.light_count    = view.light_count;
    p.light_strength = view.light_strength;
    p.lit_target[0]  = view.target_w;
    p.lit_target[1]  = view.target_h;
    p.light_scale    = float(view.scale);
    // Without zoom the origin is passed as 0 and the zoom as 1, whatever the view's own fields
    // hold.
    p.map_at[0]      = float(view.zoomed ? view.view_x : 0);
    p.map_at[1]      = float(view.zoomed ? view.view_y : 0);
    p.map_at[2]      = float(view.zoomed ? view.zoom : 1);
    return p;
}

// A kind not listed here gives kInvalid, which upload_hd_texture takes as a reason to refuse the
// texture.
gpu::TextureFormat hd_gpu_texture_format(uint32_t kind) {
    return kind == kHdTextureBc1     ? gpu::TextureFormat::kBc1RgbaUnorm
           : kind == kHdTextureBc3   ? gpu::TextureFormat::kBc3RgbaUnorm
           : kind == kHdTextureRgba8 ? gpu::TextureFormat::kR8G8B8A8Unorm
           : kind == kHdTextureR8    ? gpu::TextureFormat::kR8Unorm
                                     : gpu::TextureFormat::kInvalid;
}

// Records the upload into the copy pass the caller has open, and leaves the new texture to the
// caller to release. A bad kind, a side of 0 or less, or a byte count that differs from
// hd_blocks_size is refused before anything is made on the device.
gpu::Texture* upload_hd_texture(gpu::Device* device, gpu::CopyPass* copy, const PortHdTexture& texture) {
    const gpu::TextureFormat format = hd_gpu_texture_format(texture.kind);
    if (format == gpu::TextureFormat::kInvalid || texture.width <= 0 || texture.height <= 0 ||
        texture.blocks.size() != hd_blocks_size(texture.kind, texture.width, texture.height)) {
        return nullptr;
    }
    const uint32_t w     = uint32_t(round_up4(texture.width));
    const uint32_t h     = uint32_t(round_up4(texture.height));
    gpu::Texture*  made  = gpu::create_texture(device, format, gpu::kTextureSampler, w, h);
    const uint32_t bytes = uint32_t(texture.blocks.size());
    auto* upload = made ? gpu::create_transfer_buffer(device, gpu::TransferUsage::kUpload, bytes) : nullptr;
    void* mapped = upload ? gpu::map_transfer_buffer(device, upload, false) : nullptr;
    // Each step above runs only if the one before it succeeded, so this single test catches a
    // failed texture, transfer buffer or mapping; what was already made is released again.
    if (mapped == nullptr) {
        if (upload != nullptr) {
            gpu::release_transfer_buffer(device, upload);
        }
        if (made != nullptr) {
            gpu::release_texture(device, made);
        }
        return nullptr;
    }
    std::memcpy(mapped, texture.blocks.data(), bytes);
    gpu::unmap_transfer_buffer(device, upload);
    gpu::upload_to_texture(copy, {upload, 0, 0, 0}, {made, 0, 0, w, h}, false);
    // Released now, freed by the layer once the copy that reads it has run.
    gpu::release_transfer_buffer(device, upload);
    return made;
}

gpu::Sampler* make_linear_sampler(gpu::Device* device) {
    gpu::SamplerInfo linear;
    linear.min_filter = gpu::Filter::kLinear;
    linear.mag_filter = gpu::Filter::kLinear;
    return gpu::create_sampler(device, linear);
}

// All or nothing: pipeline_, linear_ and empty_ exist together or not at all, so the other methods
// test pipeline_ alone. A device that cannot sample both BC1 and BC3 gets no pipeline.
PortHdSpritePass::PortHdSpritePass(gpu::Device* device) : device_(device) {
    if (device == nullptr ||
        !gpu::texture_supports_format(device, gpu::TextureFormat::kBc1RgbaUnorm, gpu::kTextureSampler) ||
        !gpu::texture_supports_format(device, gpu::TextureFormat::kBc3RgbaUnorm, gpu::kTextureSampler)) {
        return;
    }
    // The numbers are samplers, storage buffers and uniform blocks. They must agree with what draw
    // binds: one vertex uniform block, then six textures, four buffers and three uniform blocks
    // for the fragment shader.
    pipeline_ = make_hd_pipeline(device, "VSHdQuad", {0, 0, 1}, "PSHdSprite", {6, 4, 3}, true);
    linear_   = pipeline_ != nullptr ? make_linear_sampler(device) : nullptr;
    empty_ = linear_ != nullptr ? gpu::create_buffer(device, gpu::kBufferGraphicsStorageRead, 16) : nullptr;
    if (empty_ == nullptr && pipeline_ != nullptr) {
        if (linear_ != nullptr) {
            gpu::release_sampler(device, linear_);
            linear_ = nullptr;
        }
        gpu::release_graphics_pipeline(device, pipeline_);
        pipeline_ = nullptr;
    }
}

PortHdSpritePass::~PortHdSpritePass() {
    if (lights_ != nullptr) {
        gpu::release_buffer(device_, lights_);
    }
    if (lights_upload_ != nullptr) {
        gpu::release_transfer_buffer(device_, lights_upload_);
    }
    if (empty_ != nullptr) {
        gpu::release_buffer(device_, empty_);
    }
    if (linear_ != nullptr) {
        gpu::release_sampler(device_, linear_);
    }
    if (pipeline_ != nullptr) {
        gpu::release_graphics_pipeline(device_, pipeline_);
    }
}

// Copies at most kMostFrameLights lights, none for a negative count, and moves them into the
// zoomed view. The view's origin is subtracted without the art scale, unlike in hd_item_quad. With
// view_x 50 and zoom 2 a light at x 150 with radius 40 ends up at 50 with radius 20.
std::vector<HdLight> hd_frame_light_records(const HdLight* lights, int32_t count, const PortHdView& view) {
    std::vector<HdLight> out(lights, lights + std::clamp(count, 0, int32_t(kMostFrameLights)));
    if (view.zoomed && view.zoom > 0) {
        for (HdLight& light : out) {
            light.x      = float((light.x - view.view_x) / view.zoom);
            light.y      = float((light.y - view.view_y) / view.zoom);
            light.radius = float(light.radius / view.zoom);
        }
    }
    return out;
}

// Answers how many lights were uploaded, 0 when there are none or a step fails. It opens and ends
// its own copy pass on `cb`, so it has to run before the render pass that reads the lights.
uint32_t PortHdSpritePass::upload_lights(gpu::CommandBuffer* cb, const std::vector<HdLight>& lights) {
    constexpr uint32_t kBytes = uint32_t(kMostFrameLights * sizeof(HdLight));
    if (pipeline_ == nullptr || cb == nullptr || lights.empty()) {
        return 0;
    }
    // Made on first use at the largest size, so the buffers never need to grow. If one of the two
    // fails, both are released and set to null, and the next call tries again.
    if (lights_ == nullptr) {
        lights_        = gpu::create_buffer(device_, gpu::kBufferGraphicsStorageRead, kBytes);
        lights_upload_ = gpu::create_transfer_buffer(device_, gpu::TransferUsage::kUpload, kBytes);
        if (lights_ == nullptr || lights_upload_ == nullptr) {
            if (lights_ != nullptr) {
                gpu::release_buffer(device_, lights_);
            }
            if (lights_upload_ != nullptr) {
                gpu::release_transfer_buffer(device_, lights_upload_);
            }
            lights_        = nullptr;
            lights_upload_ = nullptr;
            return 0;
        }
    }
    const uint32_t count = uint32_t(std::min(lights.size(), size_t(kMostFrameLights)));
    void*          to    = gpu::map_transfer_buffer(device_, lights_upload_, true);
    if (to == nullptr) {
        return 0;
    }
    std::memcpy(to, lights.data(), count * sizeof(HdLight));
    gpu::unmap_transfer_buffer(device_, lights_upload_);
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_buffer(copy, {lights_upload_, 0}, {lights_, 0, uint32_t(count * sizeof(HdLight))}, true);
    gpu::end_copy_pass(copy);
    return count;
}

void PortHdSpritePass::draw(gpu::CommandBuffer* cb, gpu::RenderPass* pass, gpu::Texture* diffuse,
                            gpu::Texture* team, const PortHdQuadParams& quad,
                            const PortHdSpriteParams& params) {
    PortHdDraw d;
    d.diffuse = diffuse;
    d.team    = team;
    d.quad    = quad;
    d.params  = params;
    draw(cb, pass, d);
}

// Draws one quad inside the caller's render pass. Nothing is drawn without a diffuse texture, nor
// for a warp flash without the tables buffer, since the buffer bound in its place holds no warp
// table.
void PortHdSpritePass::draw(gpu::CommandBuffer* cb, gpu::RenderPass* pass, const PortHdDraw& d) {
    // The kind travels as a float; adding 0.5 before the cut rounds it to the nearest whole
    // number, so 2.9999 still reads as 3.
    const bool warp = int32_t(d.params.mode + 0.5f) == kHdKindWarpFlash;
    if (pipeline_ == nullptr || d.diffuse == nullptr || (warp && scene_.tables == nullptr)) {
        return;
    }
    PortHdSpriteParams p = d.params;
    if (scene_.frame == nullptr) {
        p.fog_on = 0;
    }
    if (scene_.touched == nullptr) {
        p.rank_at = 0;
    }
    if (scene_.lights == nullptr) {
        p.light_count = 0;  // the key light alone
    }
    // Every slot the pipeline declares gets a buffer: the frame's bytes stand in for a missing
    // one, and empty_ stands in when there is no frame either. Missing layers are filled with the
    // diffuse texture in the same way.
    gpu::Buffer* const fallback   = scene_.frame != nullptr ? scene_.frame : empty_;
    auto               or_frame   = [&](gpu::Buffer* b) { return b != nullptr ? b : fallback; };
    gpu::Buffer*       buffers[4] = {fallback, or_frame(scene_.tables), or_frame(scene_.lights),
                                     or_frame(scene_.touched)};
    auto               or_diffuse = [&](gpu::Texture* t) { return t != nullptr ? t : d.diffuse; };
    const gpu::TextureSamplerBinding samplers[6] = {{d.diffuse, linear_},
                                                    {or_diffuse(d.team), linear_},
                                                    {or_diffuse(d.emissive), linear_},
                                                    {or_diffuse(d.normal), linear_},
                                                    {or_diffuse(d.specular), linear_},
                                                    {or_diffuse(d.ao_depth), linear_}};
    gpu::bind_graphics_pipeline(pass, pipeline_);
    gpu::bind_fragment_samplers(pass, 0, samplers, 6);
    gpu::bind_fragment_storage_buffers(pass, 0, buffers, 4);
    gpu::push_vertex_uniform_data(cb, 0, &d.quad, sizeof d.quad);
    gpu::push_fragment_uniform_data(cb, 0, &p, sizeof p);
    gpu::push_fragment_uniform_data(cb, 1, scene_.fog.data(), sizeof(float) * scene_.fog.size());
    gpu::push_fragment_uniform_data(cb, 2, scene_.palette.data(), sizeof(float) * scene_.palette.size());
    gpu::draw_primitives(pass, 6, 1, 0, 0);
}

// Packs a sprite for the batch. The fourth float of `team` carries the mode, and is written after
// the copy of the colour. Lighting, bright values, threshold and warp fields are not carried over,
// so a sprite that depends on them needs PortHdSpritePass instead.
PortHdSpriteRec hd_sprite_record(const PortHdQuadParams& quad, const PortHdSpriteParams& params,
                                 int32_t art) {
    PortHdSpriteRec r{};
    std::memcpy(r.dst, quad.dst, sizeof r.dst);
    std::memcpy(r.uv, quad.uv, sizeof r.uv);
    std::memcpy(r.team, params.team_colour, sizeof params.team_colour);
    r.team[3]  = params.mode;
    r.flags[0] = params.has_team;
    r.flags[1] = params.fog_on;
    r.flags[2] = params.rank;
    r.flags[3] = float(art);
    std::memcpy(r.remap, params.remap, sizeof r.remap);
    std::memcpy(r.effect, params.effect, sizeof r.effect);
    return r;
}

// "1" must match exactly, the words match in any case. An unset variable, an empty one or another
// value such as "0" leaves batching on.
bool hd_batching_off() {
    const char* v = std::getenv("VANTRELL_HD_NO_BATCH");
    return v != nullptr && (std::strcmp(v, "1") == 0 || strcasecmp(v, "true") == 0 ||
                            strcasecmp(v, "yes") == 0 || strcasecmp(v, "on") == 0);
}

namespace {

constexpr uint32_t kFirstRecordBytes = 65536;
constexpr int      kBatchSamplers    = 16;

}  // namespace

// With batching switched off pipeline_ stays null: upload then answers false and draw does
// nothing, so the caller has to draw the sprites singly. As in the sprite pass, the pipeline is
// given up when its sampler cannot be made.
PortHdBatchPass::PortHdBatchPass(gpu::Device* device) : device_(device) {
    if (device == nullptr || hd_batching_off()) {
        return;
    }
    // These counts mirror draw below: the vertex shader reads one storage buffer and one uniform
    // block, the fragment shader 16 textures, three buffers and two uniform blocks.
    pipeline_ = make_hd_pipeline(device, "VSHdBatch", {0, 1, 1}, "PSHdBatch", {16, 3, 2}, true);
    linear_   = pipeline_ != nullptr ? make_linear_sampler(device) : nullptr;
    if (linear_ == nullptr && pipeline_ != nullptr) {
        gpu::release_graphics_pipeline(device, pipeline_);
        pipeline_ = nullptr;
    }
}

PortHdBatchPass::~PortHdBatchPass() {
    if (records_ != nullptr) {
        gpu::release_buffer(device_, records_);
    }
    if (upload_ != nullptr) {
        gpu::release_transfer_buffer(device_, upload_);
    }
    if (linear_ != nullptr) {
        gpu::release_sampler(device_, linear_);
    }
    if (pipeline_ != nullptr) {
        gpu::release_graphics_pipeline(device_, pipeline_);
    }
}

// Replaces the whole contents of the record buffer, so all records of a batch go up in one call,
// before the render pass. scene_ must be set by then: without a frame buffer the fog is cleared in
// the uploaded records, and setting one later does not bring it back. False means that nothing was
// uploaded.
bool PortHdBatchPass::upload(gpu::CommandBuffer* cb, const std::vector<PortHdSpriteRec>& records) {
    if (pipeline_ == nullptr || cb == nullptr || records.empty()) {
        return false;
    }
    const uint64_t bytes = uint64_t(records.size()) * sizeof(PortHdSpriteRec);
    if (records_ == nullptr || bytes > capacity_) {
        // The capacity doubles from 65536 until the records fit: 100000 bytes get 131072. Old
        // contents need no copying, because the records are written in full below.
        uint64_t grown = kFirstRecordBytes;
        while (grown < bytes) {
            grown *= 2;
        }
        // Sizes on the device are 32-bit. The largest capacity that passes is 2147483648; the next
        // doubling is refused while the old buffers are still in place.
        if (grown > 0xFFFFFFFFull) {
            return false;
        }
        if (records_ != nullptr) {
            gpu::release_buffer(device_, records_);
        }
        if (upload_ != nullptr) {
            gpu::release_transfer_buffer(device_, upload_);
        }
        capacity_ = uint32_t(grown);
        records_  = gpu::create_buffer(device_, gpu::kBufferGraphicsStorageRead, capacity_);
        upload_   = gpu::create_transfer_buffer(device_, gpu::TransferUsage::kUpload, capacity_);
        if (records_ == nullptr || upload_ == nullptr) {
            if (records_ != nullptr) {
                gpu::release_buffer(device_, records_);
            }
            if (upload_ != nullptr) {
                gpu::release_transfer_buffer(device_, upload_);
            }
            records_  = nullptr;
            upload_   = nullptr;
            capacity_ = 0;
            return false;
        }
    }
    void* to = gpu::map_transfer_buffer(device_, upload_, true);
    if (to == nullptr) {
        return false;
    }
    std::memcpy(to, records.data(), size_t(bytes));
    if (scene_.frame == nullptr) {
        // No fog grid to read: every record's fog is off.
        auto* mapped = static_cast<PortHdSpriteRec*>(to);
        for (size_t i = 0; i < records.size(); ++i) {
            mapped[i].flags[1] = 0;
        }
    }
    gpu::unmap_transfer_buffer(device_, upload_);
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_buffer(copy, {upload_, 0}, {records_, 0, uint32_t(bytes)}, true);
    gpu::end_copy_pass(copy);
    return true;
}

// Draws `count` records starting at `first`, one instance of six vertices each; both must lie
// within the records last uploaded. `arts` holds pairs of diffuse and team texture, where the team
// texture may be null.
void PortHdBatchPass::draw(gpu::CommandBuffer* cb, gpu::RenderPass* pass, uint32_t first, uint32_t count,
                           const std::vector<std::pair<gpu::Texture*, gpu::Texture*>>& arts, float target_w,
                           float target_h) {
    if (pipeline_ == nullptr || records_ == nullptr || arts.empty() || count == 0) {
        return;
    }
    gpu::TextureSamplerBinding samplers[kBatchSamplers];
    // All 16 slots are filled, two per art, so a draw shows at most eight arts and further ones
    // are ignored. With three arts, slots 0 to 5 hold them and slots 6 to 15 repeat the first.
    for (int k = 0; k < kBatchSamplers / 2; ++k) {
        const auto& art     = arts[size_t(k) < arts.size() ? size_t(k) : 0];
        samplers[2 * k]     = {art.first, linear_};
        samplers[2 * k + 1] = {art.second != nullptr ? art.second : art.first, linear_};
    }
    // Without the scene's bytes or marks the records stand in; the fog is then off in every record and
    // the rank test has no plane.
    gpu::Buffer* fragment_buffers[3] = {records_, scene_.frame != nullptr ? scene_.frame : records_,
                                        scene_.touched != nullptr ? scene_.touched : records_};
    // The draw call itself starts at instance 0, so the shader learns from `first` where its
    // records begin: records 10 to 14 are drawn with first 10 and count 5.
    struct {
        uint32_t first, unused;
        float    target[2];
    } quad = {first, 0, {target_w, target_h}};
    // The field order and sizes are the layout of the shader's uniform block: three rows of 16
    // bytes, which the assertion on 48 guards. A change here needs the same change in the shader.
    struct {
        uint32_t fog_base, fog_stride, map_width, map_rows;
        float    map_at[4];
        float    fog_scale;
        uint32_t rank_at, rank_width, rank_step;
    } sprite            = {};
    const PortHdView& v = scene_.view;
    sprite.fog_base     = v.fog_base;
    sprite.fog_stride   = v.fog_stride;
    sprite.map_width    = v.map_width;
    sprite.map_rows     = v.map_rows;
    sprite.map_at[0]    = float(v.zoomed ? v.view_x : 0);
    sprite.map_at[1]    = float(v.zoomed ? v.view_y : 0);
    sprite.map_at[2]    = float(v.zoomed ? v.zoom : 1);
    sprite.fog_scale    = float(v.scale);
    sprite.rank_at      = scene_.touched != nullptr ? v.rank_at : 0;
    sprite.rank_width   = v.rank_width;
    sprite.rank_step    = std::max<uint32_t>(v.rank_step, 1);
    static_assert(sizeof sprite == 48);
    gpu::bind_graphics_pipeline(pass, pipeline_);
    gpu::bind_vertex_storage_buffers(pass, 0, &records_, 1);
    gpu::bind_fragment_samplers(pass, 0, samplers, kBatchSamplers);
    gpu::bind_fragment_storage_buffers(pass, 0, fragment_buffers, 3);
    gpu::push_vertex_uniform_data(cb, 0, &quad, sizeof quad);
    gpu::push_fragment_uniform_data(cb, 0, &sprite, sizeof sprite);
    gpu::push_fragment_uniform_data(cb, 1, scene_.fog.data(), sizeof(float) * scene_.fog.size());
    gpu::draw_primitives(pass, 6, count, 0, 0);
}

namespace {

constexpr int32_t kCoverCell = 32;

}  // namespace

// Starts a new frame with no cell marked. Sides are rounded up to whole cells of 32 pixels, so a
// width of 100 gives (100 + 31) / 32 = 4 columns. Stamps start at 1 because 0 stands for a cell
// that was not drawn.
void PortHdCoverageGrid::begin(int32_t width, int32_t height) {
    width_   = std::max(width, 0);
    height_  = std::max(height, 0);
    columns_ = (width_ + kCoverCell - 1) / kCoverCell;
    rows_    = (height_ + kCoverCell - 1) / kCoverCell;
    cells_.assign(size_t(columns_) * size_t(rows_), 0);
    stamp_      = 1;
    copy_stamp_ = 0;
    copied_     = false;
}

// Clamps the area to the target and gives the first and last cell it touches, both inclusive. The
// right edge is exclusive: an x1 of 64 ends in cell 63 / 32 = 1, while 64.5 reaches cell 64 / 32 =
// 2. False, with the outputs untouched, when nothing of the area lies on the target.
bool PortHdCoverageGrid::cells_of(double x0, double y0, double x1, double y1, int32_t* c0, int32_t* r0,
                                  int32_t* c1, int32_t* r1) const {
    x0 = std::clamp(x0, 0.0, double(width_));
    x1 = std::clamp(x1, 0.0, double(width_));
    y0 = std::clamp(y0, 0.0, double(height_));
    y1 = std::clamp(y1, 0.0, double(height_));
    if (x1 <= x0 || y1 <= y0) {
        return false;
    }
    *c0 = int32_t(x0) / kCoverCell;
    *r0 = int32_t(y0) / kCoverCell;
    *c1 = std::min(int32_t(std::ceil(x1)) - 1, width_ - 1) / kCoverCell;
    *r1 = std::min(int32_t(std::ceil(y1)) - 1, height_ - 1) / kCoverCell;
    return true;
}

// Stamps the cells under a quad. A negative width extends to the left: x 100 with width -20 covers
// 80 to 100. The stamp goes up after each call, also for a quad off the target, so a later mark
// always carries a higher number than an earlier one.
void PortHdCoverageGrid::mark(const float dst[4]) {
    const double x  = dst[0] + std::min(dst[2], 0.0f);
    int32_t      c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    if (cells_of(x, dst[1], x + std::abs(dst[2]), dst[1] + dst[3], &c0, &r0, &c1, &r1)) {
        for (int32_t r = r0; r <= r1; ++r) {
            for (int32_t c = c0; c <= c1; ++c) {
                cells_[size_t(r) * size_t(columns_) + size_t(c)] = stamp_;
            }
        }
    }
    ++stamp_;
}

// Before the first copy the answer is yes, even for an area off the target. After that it is yes
// if a touched cell has a stamp of copy_stamp_ or above: at 3, cells with 1 or 2 are covered by
// the copy and one with 3 is not. Whole cells are compared, so a neighbour in the same cell can
// cause a copy that was not strictly needed. The margin widens the area to the left and right
// only.
bool PortHdCoverageGrid::needs_copy(const float dst[4], int32_t margin) const {
    if (!copied_) {
        return true;
    }
    const double x  = dst[0] + std::min(dst[2], 0.0f);
    int32_t      c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    if (!cells_of(x - margin, dst[1], x + std::abs(dst[2]) + margin, dst[1] + dst[3], &c0, &r0, &c1, &r1)) {
        return false;
    }
    for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) {
            if (cells_[size_t(r) * size_t(columns_) + size_t(c)] >= copy_stamp_) {
                return true;
            }
        }
    }
    return false;
}

// The largest absolute bright value times the scale, rounded up, plus 2 pixels to spare: 2.3 at
// scale 4 gives 9.2, then 10, then 12. When all values are 0 the margin is 2.
int32_t hd_distortion_margin(const PortHdSpriteParams& params, int32_t scale) {
    float most = 0;
    for (float v : params.bright) {
        most = std::max(most, std::abs(v));
    }
    return int32_t(std::ceil(most * float(scale))) + 2;
}

PortHdSceneCopy::~PortHdSceneCopy() {
    if (texture_ != nullptr) {
        gpu::release_texture(device_, texture_);
    }
}

// Copies the target pixel for pixel into a texture that is kept for the next call. The target is
// read here, so the render pass that draws into it has to be ended first.
bool PortHdSceneCopy::copy(gpu::CommandBuffer* cb, gpu::Texture* target, int32_t width, int32_t height) {
    if (device_ == nullptr || cb == nullptr || target == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // A blit's destination must be a colour target.
    if (!gpu::ensure_target_texture(device_, width, height, &texture_, &width_, &height_)) {
        return false;
    }
    gpu::BlitInfo blit;
    blit.source      = {target, 0, 0, uint32_t(width), uint32_t(height)};
    blit.destination = {texture_, 0, 0, uint32_t(width), uint32_t(height)};
    blit.filter      = gpu::Filter::kNearest;
    blit.cycle       = true;  // draws recorded earlier keep reading the copy they were given
    gpu::blit_texture(cb, blit);
    // Told only once the blit is recorded: after a failed copy the grid keeps its old state and
    // goes on asking for one.
    grid_.copied();
    ++copies_;
    return true;
}
