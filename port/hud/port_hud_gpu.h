// The GPU side of the HUD renderer: its shaders (port/hud/shaders) and the pipelines made from them, the
// three ways it draws (a full-screen pass, a placed quad, the backdrop's blur chain) and its textures.
//
// Every quad and full-screen triangle comes from the vertex index: no vertex buffer is made. Colours are
// premultiplied throughout; "over" composes premultiplied colour, "inside" draws a source only where the
// target already has coverage and keeps the target's alpha. Main thread only; all work is recorded into the
// caller's command buffer.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gpu/gpu.h"

// A texture the renderer made, with its size (0 by 0 while there is none).
struct PortHudTexture {
    plat::gpu::Texture* texture = nullptr;
    int32_t             width   = 0;
    int32_t             height  = 0;
};

enum PortHudPipeline : int32_t {
    kHudPipeShape        = 0,
    kHudPipeShadow       = 1,
    kHudPipeFx           = 2,
    kHudPipeBlur         = 3,
    kHudPipeDown         = 4,
    kHudPipeUp           = 5,
    kHudPipeOver         = 6,
    kHudPipeAdditive     = 7,
    kHudPipeInside       = 8,
    kHudPipeOverSwap     = 9,
    kHudPipeAdditiveSwap = 10,
    kHudPipelineCount    = 11,
};

// The blend kinds of create_place_pipeline.
inline constexpr int32_t kHudBlendNone     = 0;
inline constexpr int32_t kHudBlendOver     = 1;
inline constexpr int32_t kHudBlendAdditive = 2;
inline constexpr int32_t kHudBlendInside   = 3;

// The uniform blocks, std140, as the shaders declare them.
struct HudPlace {
    float gM[4];       // the quad's x edge (x, y) and y edge (z, w), target pixels
    float gMove[4];    // the quad's origin (x, y), then the target's width and height
    float gUvRect[4];  // the source's left, top, right and bottom texture coordinates
};
struct HudPlaced {
    float gAlpha[4];  // x the opacity
};
struct HudKawase {
    float gTexel[4];  // 1 / width and 1 / height of the source
};
struct HudBlurParams {
    float gBlurStep[4];   // the step between taps (x, y), sigma, the tap radius
    float gBlurUv[4];     // the source coordinates spread over the target
    float gBlurValid[4];  // the valid source coordinates, inclusive
    float gBlurColor[4];  // straight RGBA of the result
};
static_assert(sizeof(HudPlace) == 48);
static_assert(sizeof(HudPlaced) == 16);
static_assert(sizeof(HudKawase) == 16);
static_assert(sizeof(HudBlurParams) == 64);

// The most levels of the backdrop's blur chain.
inline constexpr int32_t kHudBlurLevels = 6;

// What draws the game picture (for a preview: its still picture) into a texture of width x height,
// replacing its content.
using PortHudPictureDraw = std::function<bool(plat::gpu::Texture* target, uint32_t width, uint32_t height)>;

// create_hud_pipelines
// The shaders, the pipelines and the renderer's white texture, made on the first call; later calls give the
// first call's answer until release_hud_renderer. True when the white texture and all eleven pipelines
// exist; false logs "Vantrell: the HUD's shaders did not build: <reason>".
bool create_hud_pipelines();

// create_place_pipeline
// A pipeline of one colour target of `format` and no vertex input: blend kind 0 none, 1 over, 2 additive,
// any other inside. None without a device or a shader.
plat::gpu::GraphicsPipeline* create_place_pipeline(plat::gpu::Shader* vertex, plat::gpu::Shader* fragment,
                                                   plat::gpu::TextureFormat format, int32_t blend);

// run_hud_fullscreen_pass
// One render pass on the target, cleared to transparent: the pipeline over (0, 0, width, height) with the
// source at fragment sampler slot 0 and the bytes at fragment uniform slot 0.
void run_hud_fullscreen_pass(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                             uint32_t height, plat::gpu::GraphicsPipeline* pipeline,
                             plat::gpu::Texture* source, plat::gpu::Sampler* sampler, const void* bytes,
                             uint32_t size);

// draw_placed_quad
// Inside a pass with an over, additive or inside pipeline bound: the source over the quad at an opacity.
void draw_placed_quad(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, const HudPlace& place,
                      float alpha, plat::gpu::Texture* source, plat::gpu::Sampler* sampler);

// hud_place_rect
// The HudPlace of a whole texture laid as an axis-aligned rectangle of a target.
HudPlace hud_place_rect(float x, float y, float w, float h, uint32_t target_width, uint32_t target_height);

// blur_game_backdrop
// The game picture at half the size of width x height, blurred down and up through at most six levels
// (a count below 1 gives 1: the half-size picture unblurred); none when even that cannot be made.
plat::gpu::Texture* blur_game_backdrop(plat::gpu::CommandBuffer* cb, int32_t width, int32_t height,
                                       int32_t levels, const PortHudPictureDraw& draw_game_picture);

// ensure_hud_texture
// The slot holds a texture of exactly width x height (sides below 2 become 1) that passes sample and draw
// into, kept while its size holds; false and an empty slot when it cannot be made.
bool ensure_hud_texture(PortHudTexture& slot, int32_t width, int32_t height, plat::gpu::TextureFormat format);

// release_hud_texture
// Releases the slot's texture and clears the slot.
void release_hud_texture(PortHudTexture& slot);

// clear_hud_texture
// One render pass on the texture that clears it to the colour.
void clear_hud_texture(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* texture, const float colour[4]);
