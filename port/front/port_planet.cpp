/*
 * Sizes the planet's texture, fits the caller's uniform block to it and draws the planet with one
 * full-screen triangle. The size from planet_texture_size goes into planet_params_for_texture, and
 * draw_planet then pushes the resulting block to the pipeline that create_planet_pipeline built.
 * The two helpers for size and parameters touch no GPU state; the others hand back null or do
 * nothing when a piece they need is absent.
 */
#include "port/front/port_planet.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/gpu_shader_table.h"
#include "port/device/port_gpu_device.h"

// The front end's shaders, compiled into the program from port/front/shaders.
extern const plat::gpu::ShaderTable kFrontShaders;

namespace gpu = plat::gpu;

PlanetParams planet_params_for_texture(const PlanetParams& params, int32_t pw, int32_t ph, int32_t w,
                                       int32_t h) {
    PlanetParams p = params;
    p.gRes[0]      = static_cast<float>(pw);
    p.gRes[1]      = static_cast<float>(ph);
    // A frame without width or height leaves the sun where it is, since the scaling would divide
    // by zero. In a 1920 wide frame with a 960 wide texture, a sun at 600 moves to 300.
    if (w > 0 && h > 0) {
        p.gSunScreen[0] *= static_cast<float>(pw) / static_cast<float>(w);
        p.gSunScreen[1] *= static_cast<float>(ph) / static_cast<float>(h);
    }
    return p;
}

void planet_texture_size(int32_t w, int32_t h, float scale, int32_t* pw, int32_t* ph) {
    // A scale that is NaN, infinite, zero or negative counts as 0, which the lower bound then
    // turns into a 1 x 1 texture. 1920 x 1080 at 0.5 gives 960 x 540.
    const float s = std::isfinite(scale) && scale > 0 ? scale : 0.0f;
    *pw           = std::max(static_cast<int32_t>(std::lround(static_cast<float>(w) * s)), 1);
    *ph           = std::max(static_cast<int32_t>(std::lround(static_cast<float>(h) * s)), 1);
}

gpu::Shader* create_front_shader(const char* entry, gpu::ShaderStage stage, uint32_t samplers,
                                 uint32_t storage_buffers, uint32_t uniform_buffers) {
    const gpu::EmbeddedShader* code = gpu::find_shader(kFrontShaders, entry);
    if (code == nullptr) {
        return nullptr;
    }
    return create_gpu_shader(code->words, code->count, entry, stage, samplers, storage_buffers,
                             uniform_buffers);
}

gpu::GraphicsPipeline* create_planet_pipeline(gpu::TextureFormat target, bool* missing_vertex,
                                              bool* missing_fragment) {
    // The device's full-screen triangle, the one every full-screen pass draws with.
    gpu::Shader* vs             = create_fullscreen_vertex_shader();
    // The one uniform buffer asked for here is the block draw_planet pushes to slot 0.
    gpu::Shader* fs             = create_front_shader("PSPlanet", gpu::ShaderStage::kFragment, 0, 0, 1);
    *missing_vertex             = vs == nullptr;
    *missing_fragment           = fs == nullptr;
    gpu::GraphicsPipeline* pipe = create_fullscreen_pipeline(vs, fs, target, false);
    if (vs != nullptr) {
        gpu::release_shader(presenter_device(), vs);
    }
    if (fs != nullptr) {
        gpu::release_shader(presenter_device(), fs);
    }
    return pipe;
}

void draw_planet(gpu::CommandBuffer* cb, gpu::GraphicsPipeline* pipeline, gpu::Texture* target,
                 const PlanetParams& params) {
    if (cb == nullptr || pipeline == nullptr || target == nullptr) {
        return;
    }
    gpu::ColorTargetInfo info;
    info.texture          = target;
    // The triangle covers the whole viewport without blending, so the target's former pixels are
    // not needed.
    info.load_op          = gpu::LoadOp::kDontCare;
    info.cycle            = true;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
    gpu::bind_graphics_pipeline(pass, pipeline);
    gpu::Viewport vp;
    vp.w = static_cast<float>(gpu::texture_width(target));
    vp.h = static_cast<float>(gpu::texture_height(target));
    gpu::set_viewport(pass, vp);
    gpu::push_fragment_uniform_data(cb, 0, &params, sizeof params);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
}
