/*
 * Turns the presenter's finished frame into one with bloom, 2D lights and colour grading. Each
 * frame ensure_post_effects decides whether the effects run, making the pipelines once per
 * presenter start and the targets when the frame size changes. run_post_effects then records the
 * bloom chain and the light map, and the post pass samples both, into the window or into an RGBA8
 * texture for a screenshot. These steps share one static record of GPU objects, and the tunables
 * are read afresh as the uniform blocks are filled.
 */
#include "port/effects/port_post_effects.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_shader_table.h"
#include "port/base/port_settings.h"
#include "port/hd/port_hd_tunables.h"
#include "port/scene/port_scene_recorder.h"
#include "port/svc/svc_control.h"
#include "port/view/port_camera.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"

// The effects' shaders, compiled into the program from port/effects/shaders.
extern const plat::gpu::ShaderTable kEffectsShaders;

namespace gpu = plat::gpu;

namespace {

// Half floats let the glow and the summed light exceed 1 without clipping. The bloom and light
// pipelines are built for this format too, so the targets and the pipelines must change together.
constexpr gpu::TextureFormat kFloatFormat = gpu::TextureFormat::kR16G16B16A16Float;
// Room for the full record array; draw_light_records clamps its count to the same limit, so a copy
// cannot run past either buffer.
constexpr uint32_t           kLightsBytes = kMostFrameLights * sizeof(HdLight);

PortPostEffects effects;
// Keeps a failed attempt from being repeated on each frame; release_post_pipelines clears it for
// the next presenter start.
bool            pipelines_tried = false;  // this presenter start made (or failed to make) the pipelines

// The three counts must agree with what the shader declares and with what the draw code binds. An
// entry absent from the table gives null, which create_post_pipelines treats like a shader that
// could not be made.
gpu::Shader* effects_shader(const char* entry, uint32_t samplers, uint32_t storage, uint32_t uniforms) {
    const gpu::EmbeddedShader* code = gpu::find_shader(kEffectsShaders, entry);
    if (code == nullptr) {
        return nullptr;
    }
    return create_gpu_shader(code->words, code->count, entry, gpu::ShaderStage::kFragment, samplers, storage,
                             uniforms);
}

// Both usages are needed because one pass draws into the texture and a later one samples it.
gpu::Texture* float_target(int w, int h) {
    return create_gpu_texture(kFloatFormat, gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(w),
                              uint32_t(h));
}

// The field is a template argument, so a table row names it at compile time. The row carries the
// address of the live value, and a change made through it is seen the next time a parameter block
// is filled.
template <float PortEffectTunables::*value>
ControlTunable tunable(const char* name, double least, double most, double step, const char* help) {
    return {name, least, most, step, help, &(effect_tunables().*value)};
}

// One full-screen pass into a target of its own, with the linear sampler over each source.
gpu::RenderPass* begin_pass(gpu::CommandBuffer* cb, gpu::Texture* target, gpu::GraphicsPipeline* pipeline) {
    gpu::ColorTargetInfo info;
    info.texture          = target;
    // The old contents need not be loaded, since the draw that follows covers the whole target.
    info.load_op          = gpu::LoadOp::kDontCare;
    info.store_op         = gpu::StoreOp::kStore;
    info.cycle            = true;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
    gpu::bind_graphics_pipeline(pass, pipeline);
    return pass;
}

// One block serves the bright, down and up shaders. Sizes are in pixels of the pass's own target
// and source: for a 1280x720 frame the bright pass gets 640x360 and 1280x720.
BloomParams bloom_params(int dst_w, int dst_h, int src_w, int src_h, bool has_cover) {
    const PortEffectTunables& t = effect_tunables();
    BloomParams               b{};
    b.gDstSize[0] = static_cast<float>(dst_w);
    b.gDstSize[1] = static_cast<float>(dst_h);
    b.gSrcSize[0] = static_cast<float>(src_w);
    b.gSrcSize[1] = static_cast<float>(src_h);
    b.gThreshold  = t.bloom_threshold;
    // A knee of 0 would divide by nothing in the soft start: it counts as 0.001.
    b.gKnee     = std::max(t.bloom_knee, 0.001f);
    b.gRadius   = t.bloom_radius;
    b.gHasCover = has_cover ? 1.0f : 0.0f;
    return b;
}

// Records a complete pass, so no other pass may be open on the command buffer. There is room for
// two sources, the number the up pass uses; storage is null for passes whose shader declares no
// storage buffer.
void sample_pass(gpu::CommandBuffer* cb, gpu::Texture* target, gpu::GraphicsPipeline* pipeline,
                 gpu::Texture* const* sources, uint32_t count, gpu::Buffer* storage,
                 const BloomParams& params) {
    PortGpuPresenter&          p = gpu_presenter();
    gpu::TextureSamplerBinding bindings[2];
    for (uint32_t i = 0; i < count; ++i) {
        bindings[i] = {sources[i], p.linearSampler};
    }
    gpu::RenderPass* pass = begin_pass(cb, target, pipeline);
    gpu::bind_fragment_samplers(pass, 0, bindings, count);
    if (storage != nullptr) {
        gpu::bind_fragment_storage_buffers(pass, 0, &storage, 1);
    }
    gpu::push_fragment_uniform_data(cb, 0, &params, sizeof params);
    // Three vertices and no vertex buffer: a single triangle from the full-screen vertex shader
    // covers the target.
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
}

}  // namespace

// The static is built on first use and keeps one address for the life of the program, which the
// registered tunables rely on because they point into it.
PortEffectTunables& effect_tunables() {
    static PortEffectTunables values;
    return values;
}

PortPostEffects& post_effects() {
    return effects;
}

void register_effect_tunables() {
    static bool registered = false;
    // create_post_pipelines comes here on each call. A second run would register everything twice
    // and put `effects` back to its setting, undoing a change made while the program ran.
    if (registered) {
        return;
    }
    registered                   = true;
    double on                    = 0;
    // A setting that is absent leaves the effects off, and any number but 0 becomes exactly 1, so
    // a setting of 5 means on.
    effect_tunables().effects    = settings_get_number("vantrell", "effects", on) && on != 0 ? 1.0f : 0.0f;
    using T                      = PortEffectTunables;
    // The numbers are least, most and step: the two switches, effects and lights, have step 1 and
    // the others step 0. Defaults live in PortEffectTunables, so a new tunable needs a field there
    // and a row here.
    const ControlTunable table[] = {
        tunable<&T::effects>("effects", 0, 1, 1,
                             "the effects after the scene: on (1) or off (0); GPU presenter only"),
        tunable<&T::bloom_strength>("bloom.strength", 0, 3, 0, "how much the bright pixels glow"),
        tunable<&T::bloom_threshold>("bloom.threshold", 0, 1, 0, "how bright a pixel is before it glows"),
        tunable<&T::bloom_knee>("bloom.knee", 0, 0.5, 0, "how softly the glow starts below the threshold"),
        tunable<&T::bloom_radius>("bloom.radius", 0.25, 3, 0, "how far the glow spreads"),
        tunable<&T::exposure>("grade.exposure", -2, 2, 0, "the map's brightness, in stops"),
        tunable<&T::contrast>("grade.contrast", 0.5, 1.5, 0, "the map's contrast; 1 leaves it"),
        tunable<&T::saturation>("grade.saturation", 0, 2, 0, "the map's colour; 0 grey, 1 leaves it"),
        tunable<&T::temperature>("grade.temperature", -1, 1, 0,
                                 "the map's white balance: cooler below 0, warmer above"),
        tunable<&T::tint>("grade.tint", -1, 1, 0, "the map's tint: greener below 0, more magenta above"),
        tunable<&T::vignette>("vignette.strength", 0, 1, 0, "how dark the corners go"),
        tunable<&T::vignette_soft>("vignette.softness", 0.05, 1, 0,
                                   "how far in from the corners the darkening starts"),
        tunable<&T::lights>("lights", 0, 1, 1,
                            "the 2D lights from explosions, fire and energy (with the GPU scene on); the "
                            "lights command has their table"),
        tunable<&T::lights_strength>("lights.strength", 0, 4, 0, "how strongly the lights light the map"),
        tunable<&T::lights_ambient>(
            "lights.ambient", 0.1, 1.5, 0,
            "the map's light where no light reaches: 1 as drawn, lower for dusk or night"),
        tunable<&T::lights_add>("lights.add", 0, 1, 0,
                                "how much light is added on top, so it shows on dark ground"),
    };
    for (const ControlTunable& t : table) {
        register_tunable(t);
    }
    register_hd_tunables();
    register_light_commands();
}

bool create_post_pipelines(gpu::Shader* vertex) {
    PortGpuPresenter& p      = gpu_presenter();
    // The numbers are samplers, storage buffers and uniform blocks. PSUp takes the two textures
    // run_bloom passes; PSPost takes the four textures and two buffers that draw_post_with binds.
    gpu::Shader*      bright = effects_shader("PSBright", 1, 1, 1);
    gpu::Shader*      down   = effects_shader("PSDown", 1, 0, 1);
    gpu::Shader*      up     = effects_shader("PSUp", 2, 0, 1);
    gpu::Shader*      post   = effects_shader("PSPost", 4, 2, 1);
    gpu::Shader*      lights = effects_shader("PSLights", 0, 1, 1);
    // Nothing is built unless all the shaders are there; a missing one leaves the pipelines null
    // and the check below reports failure.
    if (vertex != nullptr && bright != nullptr && down != nullptr && up != nullptr && post != nullptr &&
        lights != nullptr) {
        effects.lightsPipeline = create_fullscreen_pipeline(vertex, lights, kFloatFormat, false);
        effects.lightsBuffer   = gpu::create_buffer(p.device, gpu::kBufferGraphicsStorageRead, kLightsBytes);
        effects.lightsUpload   = create_transfer_buffer(gpu::TransferUsage::kUpload, kLightsBytes);
        effects.brightPipeline = create_fullscreen_pipeline(vertex, bright, kFloatFormat, false);
        effects.downPipeline   = create_fullscreen_pipeline(vertex, down, kFloatFormat, false);
        effects.upPipeline     = create_fullscreen_pipeline(vertex, up, kFloatFormat, false);
        // The screenshot's target is RGBA8 whatever the window uses, so it needs a pipeline for
        // that format.
        effects.postPipelineRgba =
            create_fullscreen_pipeline(vertex, post, gpu::TextureFormat::kR8G8B8A8Unorm, false);
        // With an RGBA8 swapchain both members hold one object, which release_post_pipelines has
        // to allow for; with another format, such as BGRA8, a second pipeline is made.
        effects.postPipeline = p.swapchainFormat == gpu::TextureFormat::kR8G8B8A8Unorm
                                   ? effects.postPipelineRgba
                                   : create_fullscreen_pipeline(vertex, post, p.swapchainFormat, false);
    }
    // The pipelines no longer need the shaders once they are created. This also frees those that
    // did load when another was missing.
    release_on_presenter(bright, gpu::release_shader);
    release_on_presenter(down, gpu::release_shader);
    release_on_presenter(up, gpu::release_shader);
    release_on_presenter(post, gpu::release_shader);
    release_on_presenter(lights, gpu::release_shader);
    const bool made = effects.lightsPipeline != nullptr && effects.lightsBuffer != nullptr &&
                      effects.lightsUpload != nullptr && effects.brightPipeline != nullptr &&
                      effects.downPipeline != nullptr && effects.upPipeline != nullptr &&
                      effects.postPipelineRgba != nullptr && effects.postPipeline != nullptr;
    if (!made) {
        release_post_pipelines();
        // Must follow the release, which clears the flag; otherwise the next frame would try the
        // pipelines again.
        pipelines_tried = true;
    }
    register_effect_tunables();
    return made;
}

// The targets go with the pipelines because effects_active looks at the targets alone: left in
// place, they would keep the effects on with nothing to draw them.
void release_post_pipelines() {
    pipelines_tried = false;
    release_bloom_targets();
    // The swapchain's pipeline is the screenshot's when both are RGBA8: released once.
    if (effects.postPipeline == effects.postPipelineRgba) {
        effects.postPipeline = nullptr;
    }
    release_on_presenter(effects.postPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(effects.postPipelineRgba, gpu::release_graphics_pipeline);
    release_on_presenter(effects.brightPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(effects.downPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(effects.upPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(effects.lightsPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(effects.lightsBuffer, gpu::release_buffer);
    release_on_presenter(effects.lightsUpload, gpu::release_transfer_buffer);
}

// Halves round down: a height of 1080 gives 540, 270, 135, 67 and 33. A side of 20 gives 10, 5, 2,
// 1 and 1, where the lower bound prevents a texture of size 0.
int32_t bloom_level_size(int32_t size, int level) {
    return std::max(size >> (level + 1), 1);
}

// The old set is released first, so a resize does not leak it. An early return leaves the post
// output null and the frame size 0, which keeps the effects off; what was made so far is freed by
// the next release.
void create_bloom_targets(int w, int h) {
    release_bloom_targets();
    if (effects.postPipeline == nullptr || w <= 0 || h <= 0) {
        return;
    }
    for (int i = 0; i < kBloomLevels; ++i) {
        effects.levelWidth[i]  = bloom_level_size(w, i);
        effects.levelHeight[i] = bloom_level_size(h, i);
        effects.bloomDown[i]   = float_target(effects.levelWidth[i], effects.levelHeight[i]);
        if (effects.bloomDown[i] == nullptr) {
            return;
        }
        // The up chain has one level fewer, because the smallest level is read straight from
        // bloomDown.
        if (i < kBloomLevels - 1) {
            effects.bloomUp[i] = float_target(effects.levelWidth[i], effects.levelHeight[i]);
            if (effects.bloomUp[i] == nullptr) {
                return;
            }
        }
    }
    // The light map has the size of bloom level 0, half the frame each way.
    effects.lightMap = float_target(effects.levelWidth[0], effects.levelHeight[0]);
    if (effects.lightMap == nullptr) {
        return;
    }
    // Made after the bloom levels and the light map, so its presence implies theirs.
    effects.postOutput =
        create_gpu_texture(gpu::TextureFormat::kR8G8B8A8Unorm,
                           gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(w), uint32_t(h));
    // Four bytes for each RGBA8 pixel: 1920x1080 needs 8,294,400 bytes.
    effects.postDownload = create_transfer_buffer(gpu::TransferUsage::kDownload,
                                                  static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u);
    effects.frameWidth   = w;
    effects.frameHeight  = h;

    // The presenter holds this pointer without owning it; release_bloom_targets resets the whole
    // record so that it does not outlive the texture.
    presenter_post_effects().shotTarget = effects.postOutput;
}

void release_bloom_targets() {
    for (gpu::Texture*& level : effects.bloomDown) {
        release_on_presenter(level, gpu::release_texture);
    }
    for (gpu::Texture*& level : effects.bloomUp) {
        release_on_presenter(level, gpu::release_texture);
    }
    release_on_presenter(effects.lightMap, gpu::release_texture);
    release_on_presenter(effects.postOutput, gpu::release_texture);
    release_on_presenter(effects.postDownload, gpu::release_transfer_buffer);
    // No real frame has size 0, so the size checks in run_post_effects and draw_post_screenshot
    // turn frames away until targets exist again.
    effects.frameWidth  = 0;
    effects.frameHeight = 0;
    // Without their targets the effects are off until a present's size makes them again.
    presenter_post_effects() = {};
}

// Two pointers stand for the whole set: create_bloom_targets reaches them after everything else
// has succeeded, and release_post_pipelines drops them along with the pipelines. The switch is a
// float, hence the test against 0.5.
bool effects_active() {
    return effect_tunables().effects >= 0.5f && effects.postOutput != nullptr &&
           effects.postDownload != nullptr;
}

bool ensure_post_effects(int w, int h) {
    // Switching off releases nothing. The objects stay for the time the effects are switched on
    // again, and just the presenter's record changes.
    if (effect_tunables().effects < 0.5f || presenter_device() == nullptr) {
        presenter_post_effects().on = false;
        return false;
    }
    if (!pipelines_tried) {
        pipelines_tried     = true;
        gpu::Shader* vertex = create_fullscreen_vertex_shader();
        // The result is not needed here: after a failure postPipeline is null, which the next test
        // sees. A null vertex shader is accepted and counts as a failure.
        create_post_pipelines(vertex);
        release_on_presenter(vertex, gpu::release_shader);
    }
    // A null output also leads here, so targets that failed for a size are tried again on the next
    // call, unlike the pipelines.
    if (effects.postPipeline != nullptr &&
        (effects.postOutput == nullptr || effects.frameWidth != w || effects.frameHeight != h)) {
        create_bloom_targets(w, h);
    }
    // Set after the targets are made, because create_bloom_targets resets the presenter's record,
    // this flag included.
    presenter_post_effects().on = effects_active();
    return presenter_post_effects().on;
}

// For a 1920x1080 frame the bright pass writes 960x540, then the down passes write 480x270,
// 240x135, 120x67 and 60x33. The up passes climb from 120x67 back to 960x540, leaving the result
// in bloomUp[0], where the post pass reads it.
void run_bloom(gpu::CommandBuffer* cb, int w, int h, bool has_cover) {
    PortGpuPresenter& p      = gpu_presenter();
    gpu::Texture*     source = p.frameTexture;
    sample_pass(cb, effects.bloomDown[0], effects.brightPipeline, &source, 1, p.coverBuffer,
                bloom_params(effects.levelWidth[0], effects.levelHeight[0], w, h, has_cover));
    // Each pass reads the level written just before it, so the order must be from large to small.
    for (int k = 1; k < kBloomLevels; ++k) {
        sample_pass(cb, effects.bloomDown[k], effects.downPipeline, &effects.bloomDown[k - 1], 1, nullptr,
                    bloom_params(effects.levelWidth[k], effects.levelHeight[k], effects.levelWidth[k - 1],
                                 effects.levelHeight[k - 1], has_cover));
    }
    for (int i = kBloomLevels - 2; i >= 0; --i) {
        // The first source is the smaller level, the second the down level of the target's own
        // size. With 5 levels, i = 3 starts from bloomDown[4] and bloomDown[3]; i = 2 goes on with
        // bloomUp[3] and bloomDown[2].
        gpu::Texture* sources[2] = {
            i == kBloomLevels - 2 ? effects.bloomDown[kBloomLevels - 1] : effects.bloomUp[i + 1],
            effects.bloomDown[i]};
        sample_pass(cb, effects.bloomUp[i], effects.upPipeline, sources, 2, nullptr,
                    bloom_params(effects.levelWidth[i], effects.levelHeight[i], effects.levelWidth[i + 1],
                                 effects.levelHeight[i + 1], has_cover));
    }
}

// Changes the records in place, so it must run once per fill. With x0 = 100, a light at x = 60, cx
// = 40 and zoom 2, x becomes (100 + 60 - 40) / 2 = 60, and a radius of 50 becomes 25.
void place_frame_lights(HdLight* lights, int count, float x0, float y0, double cx, double cy, double z) {
    // A zoom of 0 or less counts as 1, which avoids a division by zero and mirrored positions.
    const float zoom = z > 0 ? static_cast<float>(z) : 1.0f;
    for (int i = 0; i < count; ++i) {
        lights[i].x      = (x0 + lights[i].x - static_cast<float>(cx)) / zoom;
        lights[i].y      = (y0 + lights[i].y - static_cast<float>(cy)) / zoom;
        lights[i].radius = lights[i].radius / zoom;
    }
}

void draw_light_map(gpu::CommandBuffer* cb, int w, int h) {
    int n = 0;
    // The frame's lights are collected only while the GPU scene runs; the classic frame has none.
    if (gpu_scene_mode() != 0) {
        n = fill_frame_lights(effects.lights, kMostFrameLights);
    }
    const PortGpuSceneOutputs& scene = gpu_scene_outputs();
    // Without a render view of some size there is no origin to place from, and the records go on
    // as they were filled.
    if (n > 0 && scene.renderView && scene.viewRect[2] > 0 && scene.viewRect[3] > 0) {
        double cx = 0, cy = 0, z = 1;
        camera_view(&cx, &cy, &z);
        place_frame_lights(effects.lights, n, scene.viewRect[0], scene.viewRect[1], cx, cy, z);
    }
    draw_light_records(cb, w, h, n);
}

// Takes the records already in effects.lights, in their final positions, so a caller can fill them
// itself and skip the placing done by draw_light_map.
void draw_light_records(gpu::CommandBuffer* cb, int w, int h, int count) {
    PortGpuPresenter& p = gpu_presenter();
    // A negative count becomes 0 and a large one is cut to the array's length, which is also the
    // size of the GPU buffers.
    const int         n = std::clamp(count, 0, kMostFrameLights);
    effects.lightCount  = n;
    // The records go up only when there are any; the pass runs without them too, clearing the map.
    if (n > 0) {
        const uint32_t bytes = static_cast<uint32_t>(n) * sizeof(HdLight);
        void*          to    = gpu::map_transfer_buffer(p.device, effects.lightsUpload, true);
        if (to != nullptr) {
            std::memcpy(to, effects.lights, bytes);
            gpu::unmap_transfer_buffer(p.device, effects.lightsUpload);
            // The copy pass has to end before the render pass begins, and recording it first in
            // the same command buffer lets the draw read this frame's records.
            gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
            gpu::upload_to_buffer(copy, {effects.lightsUpload, 0}, {effects.lightsBuffer, 0, bytes}, true);
            gpu::end_copy_pass(copy);
        }
    }
    LightParams params{};
    params.gLightDstSize[0]   = static_cast<float>(effects.levelWidth[0]);
    params.gLightDstSize[1]   = static_cast<float>(effects.levelHeight[0]);
    // The map is smaller than the frame, so the shader is given both sizes.
    params.gLightFrameSize[0] = static_cast<float>(w);
    params.gLightFrameSize[1] = static_cast<float>(h);
    params.gLightCount        = static_cast<float>(n);
    gpu::RenderPass* pass     = begin_pass(cb, effects.lightMap, effects.lightsPipeline);
    // Bound even when the count is 0, since the pipeline declares one storage buffer.
    gpu::bind_fragment_storage_buffers(pass, 0, &effects.lightsBuffer, 1);
    gpu::push_fragment_uniform_data(cb, 0, &params, sizeof params);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
}

// Needs ensure_post_effects to have been called with the same size; on a mismatch nothing is
// recorded. Bloom and light map do not depend on each other, but both must be recorded before the
// post pass that samples them.
void run_post_effects(gpu::CommandBuffer* cb, int w, int h, const PortGpuPresentView& view) {
    if (!effects_active() || effects.frameWidth != w || effects.frameHeight != h) {
        return;
    }
    run_bloom(cb, w, h, view.hasCover);
    draw_light_map(cb, w, h);
}

PostParams fill_post_params(const GpuRect& rect, const PortGpuPresentView& view) {
    const PortEffectTunables& t = effect_tunables();
    PostParams                s{};
    // The block starts zeroed and the view's part goes in first; the tunables are written over it
    // afterwards.
    fill_view_block(rect, view, &s);
    s.gBloomStrength = t.bloom_strength;
    s.gExposure      = t.exposure;
    s.gContrast      = t.contrast;
    s.gSaturation    = t.saturation;
    s.gTemperature   = t.temperature;
    s.gTint          = t.tint;
    s.gVignette      = t.vignette;
    // Keeps the softness above 0 even for a value set directly, outside the tunable's range of
    // 0.05 to 1.
    s.gVignetteSoft  = std::max(t.vignette_soft, 0.001f);
    // The shader gets exactly 0 or 1: a tunable of 0.7 counts as on, 0.3 as off.
    s.gLightsOn      = t.lights >= 0.5f ? 1.0f : 0.0f;
    s.gLightStrength = t.lights_strength;
    s.gAmbient       = t.lights_ambient;
    s.gLightAdd      = t.lights_add;
    for (int i = 0; i < 4; ++i) {
        s.gLightAt[i] = view.lightAt[i];
    }
    return s;
}

namespace {

// Shared by the window and the screenshot so that both get the same picture. The caller opens and
// ends the pass, and the pipeline must have been made for the format of that pass's target.
void draw_post_with(gpu::CommandBuffer* cb, gpu::RenderPass* pass, gpu::GraphicsPipeline* pipeline,
                    const GpuRect& rect, const PortGpuPresentView& view) {
    PortGpuPresenter& p = gpu_presenter();
    // The viewport confines the full-screen triangle to rect; pixels outside it stay as the open
    // pass has them.
    gpu::Viewport     vp;
    vp.x = rect.x;
    vp.y = rect.y;
    vp.w = rect.w;
    vp.h = rect.h;
    gpu::set_viewport(pass, vp);
    gpu::bind_graphics_pipeline(pass, pipeline);
    // The pipeline declares four samplers, so the slot needs a texture even without a ground
    // image; the source picture fills it.
    gpu::Texture* ground = view.hasGround && view.groundImage != nullptr ? view.groundImage : view.source;
    gpu::TextureSamplerBinding samplers[4] = {{view.source, p.linearSampler},
                                              {effects.bloomUp[0], p.linearSampler},
                                              {effects.lightMap, p.linearSampler},
                                              {ground, p.linearSampler}};
    gpu::bind_fragment_samplers(pass, 0, samplers, 4);
    // In the same way the cover buffer fills the second slot when there is no HUD mask.
    gpu::Buffer* buffers[2] = {p.coverBuffer, view.hudMask != nullptr ? view.hudMask : p.coverBuffer};
    gpu::bind_fragment_storage_buffers(pass, 0, buffers, 2);
    const PostParams params = fill_post_params(rect, view);
    gpu::push_fragment_uniform_data(cb, 0, &params, sizeof params);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
}

}  // namespace

// Makes no check of its own: the caller must have had true from ensure_post_effects and have run
// run_post_effects for this frame, or the bloom and the light map are missing or stale.
void draw_post_frame(gpu::CommandBuffer* cb, gpu::RenderPass* pass, const GpuRect& rect,
                     const PortGpuPresentView& view) {
    draw_post_with(cb, pass, effects.postPipeline, rect, view);
}

// Opens its own render pass, so none may be open on the command buffer. The texture returned still
// belongs to the effects: the caller must not release it, and it is gone after the next resize or
// release.
gpu::Texture* draw_post_screenshot(gpu::CommandBuffer* cb, const PortGpuPresentView& view) {
    if (!effects_active() || effects.frameWidth != view.width || effects.frameHeight != view.height) {
        return nullptr;
    }
    gpu::ColorTargetInfo info;
    info.texture          = effects.postOutput;
    info.load_op          = gpu::LoadOp::kDontCare;
    info.store_op         = gpu::StoreOp::kStore;
    info.cycle            = true;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
    GpuRect          rect;
    rect.w = static_cast<float>(view.width);
    rect.h = static_cast<float>(view.height);
    draw_post_with(cb, pass, effects.postPipelineRgba, rect, view);
    gpu::end_render_pass(pass);
    return effects.postOutput;
}
