// The post effects of the GPU presenter's frame: a bloom of the bright pixels, a map of the frame's 2D
// lights, and the post pass that replaces the scale pass and adds, in linear light, the lighting and the
// bloom, then exposure, white balance and tint, contrast, saturation and a vignette, keeping the classic HUD
// panels ungraded. They run when the tunable `effects` is on and every one of their objects exists; without
// them the presenter scales as before.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"
#include "port/effects/port_lights.h"

struct GpuRect;
struct PortGpuPresentView;

// The tunables' values, read each frame; tools set them through the live channel.
struct PortEffectTunables {
    float effects         = 0.0f;
    float bloom_strength  = 0.8f;
    float bloom_threshold = 0.6f;
    float bloom_knee      = 0.25f;
    float bloom_radius    = 1.0f;
    float exposure        = 0.0f;
    float contrast        = 1.05f;
    float saturation      = 1.1f;
    float temperature     = 0.0f;
    float tint            = 0.0f;
    float vignette        = 0.3f;
    float vignette_soft   = 0.5f;
    float lights          = 1.0f;
    float lights_strength = 1.0f;
    float lights_ambient  = 1.0f;
    float lights_add      = 0.06f;
};
PortEffectTunables& effect_tunables();

// register_effect_tunables: `effects` from the setting `effects` (section "vantrell"), then the effects'
// tunables, the HD art's and the lights' commands with the live channel; once per process.
void register_effect_tunables();

inline constexpr int kBloomLevels = 5;

// The effects' GPU objects, on the presenter's device.
struct PortPostEffects {
    plat::gpu::GraphicsPipeline* postPipeline     = nullptr;  // PSPost for the swapchain's format
    plat::gpu::GraphicsPipeline* postPipelineRgba = nullptr;  // PSPost for RGBA8 (the same object when equal)
    plat::gpu::GraphicsPipeline* brightPipeline   = nullptr;
    plat::gpu::GraphicsPipeline* downPipeline     = nullptr;
    plat::gpu::GraphicsPipeline* upPipeline       = nullptr;
    plat::gpu::GraphicsPipeline* lightsPipeline   = nullptr;
    plat::gpu::Buffer*           lightsBuffer     = nullptr;
    plat::gpu::TransferBuffer*   lightsUpload     = nullptr;
    plat::gpu::Texture*          bloomDown[kBloomLevels]   = {};
    plat::gpu::Texture*          bloomUp[kBloomLevels - 1] = {};
    plat::gpu::Texture*          lightMap                  = nullptr;
    plat::gpu::Texture*          postOutput                = nullptr;
    plat::gpu::TransferBuffer*   postDownload              = nullptr;
    int32_t                      levelWidth[kBloomLevels]  = {};
    int32_t                      levelHeight[kBloomLevels] = {};
    int32_t                      frameWidth                = 0;
    int32_t                      frameHeight               = 0;
    HdLight                      lights[kMostFrameLights]  = {};
    int32_t                      lightCount                = 0;
};
PortPostEffects& post_effects();

// The uniform block of PSBright, PSDown and PSUp (32 bytes).
struct BloomParams {
    float gDstSize[2];
    float gSrcSize[2];
    float gThreshold;
    float gKnee;
    float gRadius;
    float gHasCover;
};
static_assert(sizeof(BloomParams) == 32);

// The uniform block of PSLights (32 bytes).
struct LightParams {
    float gLightDstSize[2];
    float gLightFrameSize[2];
    float gLightCount;
    float gLightUnused;
    float gLightUnused2[2];
};
static_assert(sizeof(LightParams) == 32);

// The uniform block of PSPost (160 bytes, std140).
struct PostParams {
    float gDst[4];
    float gTexSize[2];
    float gHasCover;
    float gBloomStrength;
    float gExposure;
    float gContrast;
    float gSaturation;
    float gTemperature;
    float gTint;
    float gVignette;
    float gVignetteSoft;
    float gCoverScale;
    float gLightsOn;
    float gLightStrength;
    float gAmbient;
    float gLightAdd;
    float gMoved;
    float gHudShift;
    float gHudAlpha;
    float gHasGround;
    float gMapAt[4];
    float gFrameAt[4];
    float gLightAt[4];
    float gHasHud;
    float gArtSoft;
    float gPostUnused[2];
};
static_assert(sizeof(PostParams) == 160);

// create_post_pipelines: the five shaders, the pipelines and the lights buffers with the given vertex
// shader; all released again when any failed. The tunables are registered in every case.
bool create_post_pipelines(plat::gpu::Shader* vertex);
void release_post_pipelines();
// create_bloom_targets: the bloom chain, the light map, the post output and its download for a frame of
// w x h (only with the post pipelines); a level that cannot be made stops the chain.
void create_bloom_targets(int w, int h);
void release_bloom_targets();
// bloom_level_size: max(size >> (level + 1), 1).
int32_t bloom_level_size(int32_t size, int level);
// effects_active: `effects` is on and the post output and its download exist.
bool effects_active();
// place_effects_listeners: puts the effects' listeners of the presenter's events in their places (again:
// each keeps its place). The program's start calls it before any presenter starts: nothing below this folder
// names it, so a listener placed from a file of its own would be left out of the program by the linker.
void place_effects_listeners();
// ensure_post_effects: with `effects` on, the pipelines made on the first frame that wants them (once per
// presenter start, whether or not they could be made) and the per-size targets for a w x h frame; then
// effects_active, which is also left in the presenter's record of the effects. Off, nothing is made, so that
// a presenter without effects never pays for them.
bool ensure_post_effects(int w, int h);

// run_bloom: the bright pass from the presenter's resolved frame, four levels down and four up.
void run_bloom(plat::gpu::CommandBuffer* cb, int w, int h, bool has_cover);
// draw_light_map: the frame's lights (while the GPU scene runs) placed on the screen and summed into the
// light map; it is cleared to black without lights.
void draw_light_map(plat::gpu::CommandBuffer* cb, int w, int h);
// draw_light_records: the first `count` records of post_effects().lights summed into the light map.
void draw_light_records(plat::gpu::CommandBuffer* cb, int w, int h, int count);
// place_frame_lights: the lights of the records moved into the screen of the zoomed render view: buffer
// origin (x0, y0), camera origin (cx, cy) and zoom z.
void place_frame_lights(HdLight* lights, int count, float x0, float y0, double cx, double cy, double z);
// run_post_effects: the bloom and the light map of this frame, before the window picture is drawn.
void run_post_effects(plat::gpu::CommandBuffer* cb, int w, int h, const PortGpuPresentView& view);
// fill_post_params: the post pass's block from the tunables and the view.
PostParams fill_post_params(const GpuRect& rect, const PortGpuPresentView& view);
// draw_post_frame: the post pass into an open render pass over rect, in place of the scale pass.
void draw_post_frame(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, const GpuRect& rect,
                     const PortGpuPresentView& view);
// draw_post_screenshot: the post pass at the frame's own size into the post output (RGBA8), for a frame
// screenshot with the effects; the output, or null when the effects are not active.
plat::gpu::Texture* draw_post_screenshot(plat::gpu::CommandBuffer* cb, const PortGpuPresentView& view);
