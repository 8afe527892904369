/*
 * Turns the HUD's shaders into a fixed table of pipelines and records the passes that use them.
 * Two tables drive the setup: one lists the shaders, the other pairs them by index with a target
 * format and a blend, and the results land in the state shared through hud_renderer().
 * create_hud_pipelines has to run first, because a full-screen pass given a null pipeline returns
 * without recording anything. The backdrop blur is built from the other functions here: the slot
 * helper sizes its textures, and each step down or up the chain is one full-screen pass.
 */
#include "port/hud/port_hud_gpu.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/gpu/gpu_shader_table.h"
#include "platform/gpu/gpu_sized_texture.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_gpu_presenter.h"

// The HUD's shaders, compiled into the program from port/hud/shaders.
extern const plat::gpu::ShaderTable kHudShaders;

namespace gpu = plat::gpu;

namespace {

// Pipelines whose recipe is not for the swapchain are made for this format, so the textures they
// draw into need it too.
constexpr gpu::TextureFormat kRgba = gpu::TextureFormat::kR8G8B8A8Unorm;

struct ShaderSpec {
    const char*      name;
    gpu::ShaderStage stage;
    uint32_t         samplers;
    uint32_t         uniforms;
};

// The values index both kShaders and the shader array in create_hud_pipelines, so the two orders
// must stay the same; an entry moved in one alone would give pipelines the wrong shader.
enum ShaderIndex : int32_t {
    kVsQuad,
    kVsPlace,
    kPsPlaced,
    kPsFx,
    kPsBlur,
    kPsDown,
    kPsUp,
    kPsShape,
    kPsShadow
};

constexpr ShaderSpec kShaders[] = {
    {"VSHudQuad", gpu::ShaderStage::kVertex, 0, 0},     {"VSHudPlace", gpu::ShaderStage::kVertex, 0, 1},
    {"PSHudPlaced", gpu::ShaderStage::kFragment, 1, 1}, {"PSHudFx", gpu::ShaderStage::kFragment, 1, 1},
    {"PSHudBlur", gpu::ShaderStage::kFragment, 1, 1},   {"PSHudDown", gpu::ShaderStage::kFragment, 1, 1},
    {"PSHudUp", gpu::ShaderStage::kFragment, 1, 1},     {"PSHudShape", gpu::ShaderStage::kFragment, 1, 1},
    {"PSHudShadow", gpu::ShaderStage::kFragment, 1, 1},
};
constexpr int32_t kShaderCount = static_cast<int32_t>(sizeof kShaders / sizeof kShaders[0]);

// vertex and fragment are ShaderIndex values, swapchain chooses the swapchain's format over kRgba,
// and blend is one of the kHudBlend values.
struct PipelineRecipe {
    int32_t vertex;
    int32_t fragment;
    bool    swapchain;
    int32_t blend;
};

// In the pipelines' order.
constexpr PipelineRecipe kPipelines[kHudPipelineCount] = {
    {kVsQuad, kPsShape, false, kHudBlendNone},      {kVsQuad, kPsShadow, false, kHudBlendNone},
    {kVsQuad, kPsFx, false, kHudBlendNone},         {kVsQuad, kPsBlur, false, kHudBlendNone},
    {kVsQuad, kPsDown, false, kHudBlendNone},       {kVsQuad, kPsUp, false, kHudBlendNone},
    {kVsPlace, kPsPlaced, false, kHudBlendOver},    {kVsPlace, kPsPlaced, false, kHudBlendAdditive},
    {kVsPlace, kPsPlaced, false, kHudBlendInside},  {kVsPlace, kPsPlaced, true, kHudBlendOver},
    {kVsPlace, kPsPlaced, true, kHudBlendAdditive},
};

}  // namespace

gpu::GraphicsPipeline* create_place_pipeline(gpu::Shader* vertex, gpu::Shader* fragment,
                                             gpu::TextureFormat format, int32_t blend) {
    if (presenter_device() == nullptr || vertex == nullptr || fragment == nullptr) {
        return nullptr;
    }
    gpu::GraphicsPipelineInfo info;
    info.vertex   = vertex;
    info.fragment = fragment;
    info.target   = format;
    info.blend    = blend == kHudBlendNone       ? gpu::Blend::kNone
                    : blend == kHudBlendOver     ? gpu::Blend::kPremultiplied
                    : blend == kHudBlendAdditive ? gpu::Blend::kAdditive
                                                 : gpu::Blend::kInside;
    return gpu::create_graphics_pipeline(presenter_device(), info);
}

bool create_hud_pipelines() {
    PortHudRenderer& r = hud_renderer();
    if (r.tried) {
        return r.ok;
    }
    // Set before any work, so a failed build is not repeated and logged again on each call.
    r.tried                            = true;
    gpu::Shader* shaders[kShaderCount] = {};
    for (int32_t i = 0; i < kShaderCount; ++i) {
        const gpu::EmbeddedShader* code = gpu::find_shader(kHudShaders, kShaders[i].name);
        // A shader that is not found stays null; a pipeline that uses it then comes out null,
        // which turns all false.
        if (code != nullptr) {
            shaders[i] = create_gpu_shader(code->words, code->count, kShaders[i].name, kShaders[i].stage,
                                           kShaders[i].samplers, 0, kShaders[i].uniforms);
        }
    }
    // The swapchain's format is read once here and fixed into the pipelines whose recipe asks for
    // it.
    const gpu::TextureFormat swap = gpu_presenter().swapchainFormat;
    bool                     all  = true;
    for (int32_t p = 0; p < kHudPipelineCount; ++p) {
        const PipelineRecipe& recipe = kPipelines[p];
        r.pipelines[p]               = create_place_pipeline(shaders[recipe.vertex], shaders[recipe.fragment],
                                               recipe.swapchain ? swap : kRgba, recipe.blend);
        // The loop goes on after a failure, so the remaining pipelines are still made even when
        // the function ends up returning false.
        all                          = all && r.pipelines[p] != nullptr;
    }
    // The shaders serve only to make the pipelines, so they go as soon as the loop is done,
    // whether or not it succeeded.
    for (gpu::Shader*& shader : shaders) {
        release_on_presenter(shader, gpu::release_shader);
    }
    if (r.white.texture == nullptr || r.white.width != 1 || r.white.height != 1) {
        ensure_hud_texture(r.white, 1, 1, kRgba);
    }
    r.ok = all && r.white.texture != nullptr;
    if (!r.ok) {
        const std::string why = presenter_device() != nullptr ? gpu::last_error(presenter_device())
                                                              : std::string("no GPU device");
        SDL_Log("Vantrell: the HUD's shaders did not build: %s", why.c_str());
    }
    return r.ok;
}

// The three vertices form one triangle that covers the viewport. The source must be another
// texture than the target, since the target is cleared and written in the same pass, and the
// pipeline must have been made for the target's format.
void run_hud_fullscreen_pass(gpu::CommandBuffer* cb, gpu::Texture* target, uint32_t width, uint32_t height,
                             gpu::GraphicsPipeline* pipeline, gpu::Texture* source, gpu::Sampler* sampler,
                             const void* bytes, uint32_t size) {
    if (cb == nullptr || target == nullptr || pipeline == nullptr || source == nullptr) {
        return;
    }
    gpu::ColorTargetInfo info;
    info.texture          = target;
    info.load_op          = gpu::LoadOp::kClear;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
    gpu::Viewport    viewport;
    viewport.w = static_cast<float>(width);
    viewport.h = static_cast<float>(height);
    gpu::set_viewport(pass, viewport);
    gpu::bind_graphics_pipeline(pass, pipeline);
    const gpu::TextureSamplerBinding binding{source, sampler};
    gpu::bind_fragment_samplers(pass, 0, &binding, 1);
    gpu::push_fragment_uniform_data(cb, 0, bytes, size);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
}

// Binds no pipeline and sets no viewport, so the caller does both first. The uniforms are pushed
// anew for each quad, so one pass can hold many quads with different places, opacities and
// sources.
void draw_placed_quad(gpu::CommandBuffer* cb, gpu::RenderPass* pass, const HudPlace& place, float alpha,
                      gpu::Texture* source, gpu::Sampler* sampler) {
    const HudPlaced placed{{alpha, 0, 0, 0}};
    gpu::push_vertex_uniform_data(cb, 0, &place, sizeof place);
    gpu::push_fragment_uniform_data(cb, 0, &placed, sizeof placed);
    const gpu::TextureSamplerBinding binding{source, sampler};
    gpu::bind_fragment_samplers(pass, 0, &binding, 1);
    gpu::draw_primitives(pass, 6, 1, 0, 0);
}

// For x 10, y 20, w 100 and h 50 the edges are (100, 0) and (0, 50) from the origin (10, 20). The
// zero cross terms keep the quad unrotated.
HudPlace hud_place_rect(float x, float y, float w, float h, uint32_t target_width, uint32_t target_height) {
    return HudPlace{{w, 0, 0, h},
                    {x, y, static_cast<float>(target_width), static_cast<float>(target_height)},
                    {0, 0, 1, 1}};
}

bool ensure_hud_texture(PortHudTexture& slot, int32_t width, int32_t height, gpu::TextureFormat format) {
    width  = std::max(width, 1);
    height = std::max(height, 1);
    // The slot records no format, so the texture itself is asked; one of another format is
    // released even when its size is right.
    if (slot.texture != nullptr && gpu::texture_format(slot.texture) != format) {
        release_hud_texture(slot);
    }
    if (presenter_device() == nullptr) {
        // The slot is emptied here too, so a false result never leaves an old texture behind in
        // it.
        release_hud_texture(slot);
        return false;
    }
    return gpu::ensure_sized_texture(presenter_device(), format,
                                     gpu::kTextureSampler | gpu::kTextureColorTarget, width, height,
                                     &slot.texture, &slot.width, &slot.height);
}

void release_hud_texture(PortHudTexture& slot) {
    release_on_presenter(slot.texture, gpu::release_texture);
    slot.width  = 0;
    slot.height = 0;
}

void clear_hud_texture(gpu::CommandBuffer* cb, gpu::Texture* texture, const float colour[4]) {
    if (cb == nullptr || texture == nullptr) {
        return;
    }
    gpu::ColorTargetInfo info;
    info.texture = texture;
    info.load_op = gpu::LoadOp::kClear;
    std::copy(colour, colour + 4, info.clear);
    // The clear is the pass's load operation, so a pass without draws is enough.
    gpu::end_render_pass(gpu::begin_render_pass(cb, info));
}

// Each level halves the one before, with sides of at least 1. For 1920 x 1080 and 3 levels the
// sizes are 960 x 540, 480 x 270 and 240 x 135; two passes go down, then two come back up, to 480
// x 270 and to 960 x 540.
gpu::Texture* blur_game_backdrop(gpu::CommandBuffer* cb, int32_t width, int32_t height, int32_t levels,
                                 const PortHudPictureDraw& draw_game_picture) {
    PortHudRenderer&  r = hud_renderer();
    PortGpuPresenter& p = gpu_presenter();
    const int32_t     n = std::clamp(levels, 1, kHudBlurLevels);
    int32_t           w[kHudBlurLevels];
    int32_t           h[kHudBlurLevels];
    w[0] = std::max(1, width / 2);
    h[0] = std::max(1, height / 2);
    // Level 0 alone takes the swapchain's format, so draw_game_picture has to draw with a pipeline
    // made for that format.
    if (!ensure_hud_texture(r.blurLevels[0], w[0], h[0], p.swapchainFormat)) {
        return nullptr;
    }
    if (draw_game_picture) {
        draw_game_picture(r.blurLevels[0].texture, uint32_t(w[0]), uint32_t(h[0]));
    }
    if (n == 1) {
        return r.blurLevels[0].texture;
    }
    for (int32_t j = 1; j < n; ++j) {
        w[j] = std::max(1, w[j - 1] / 2);
        h[j] = std::max(1, h[j - 1] / 2);
        if (!ensure_hud_texture(r.blurLevels[j], w[j], h[j], kRgba)) {
            // When a smaller level cannot be made, the half-size picture serves without blur.
            return r.blurLevels[0].texture;
        }
        // The texel is that of the source, the level above, and not of the target being drawn:
        // 1/960 and 1/540 for the first step down.
        const HudKawase texel{{1.0f / float(w[j - 1]), 1.0f / float(h[j - 1]), 0, 0}};
        run_hud_fullscreen_pass(cb, r.blurLevels[j].texture, uint32_t(w[j]), uint32_t(h[j]),
                                r.pipelines[kHudPipeDown], r.blurLevels[j - 1].texture, p.linearSampler,
                                &texel, sizeof texel);
    }
    for (int32_t i = n - 1; i >= 1; --i) {
        // Going up, a level is drawn over once its content from the way down has been read. The
        // last step needs blurResult instead of level 0, because the up pipeline is made for kRgba
        // and level 0 has the swapchain's format.
        PortHudTexture& target = i == 1 ? r.blurResult : r.blurLevels[i - 1];
        if (!ensure_hud_texture(target, w[i - 1], h[i - 1], kRgba)) {
            return r.blurLevels[0].texture;
        }
        const HudKawase texel{{1.0f / float(w[i]), 1.0f / float(h[i]), 0, 0}};
        run_hud_fullscreen_pass(cb, target.texture, uint32_t(w[i - 1]), uint32_t(h[i - 1]),
                                r.pipelines[kHudPipeUp], r.blurLevels[i].texture, p.linearSampler, &texel,
                                sizeof texel);
    }
    return r.blurResult.texture;
}
