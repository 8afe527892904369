// The GPU presenter's last pass: how the game picture is placed in the window (the zoomed render view and
// the camera, the front end's intro scale, the HD transition), where the classic HUD panels are, and the
// scale pass that draws it into the letterboxed rectangle.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"
#include "port/window/port_gpu_presenter.h"

struct PortHdPassInputs;

// Built afresh for each present and handed to the scale pass (and the post pass and the HUD when they exist).
struct PortGpuPresentView {
    bool                hasCover    = false;
    bool                hdFrame     = false;
    plat::gpu::Texture* source      = nullptr;
    int32_t             width       = 0;
    int32_t             height      = 0;
    float               coverScale  = 1.0f;
    bool                moved       = false;
    bool                zoomed      = false;
    float               hudShift    = 0.0f;
    float               hudAlpha    = 1.0f;
    float               mapAt[4]    = {0, 0, 1, 1};
    float               frameAt[4]  = {0, 0, 1, 1};
    float               lightAt[4]  = {0, 0, 1, 1};
    bool                hasGround   = false;
    plat::gpu::Texture* groundImage = nullptr;
    bool                hasHud      = false;
    plat::gpu::Buffer*  hudMask     = nullptr;
};

// The uniform block of PSScale, 96 bytes in std140 order.
struct ScaleParams {
    float gDst[4];
    float gTexSize[2];
    float gHasCover;
    float gCoverScale;
    float gMoved;
    float gHudShift;
    float gHudAlpha;
    float gHasGround;
    float gMapAt[4];
    float gFrameAt[4];
    float gHasHud;
    float gArtSoft;
    float gScaleUnused[2];
};
static_assert(sizeof(ScaleParams) == 96);

// The front end's transition values (intro scale, HUD shift, HUD opacity); 1, 0, 1 while no transition runs.
using PresentTransitionSource = float (*)(int which);
void  set_present_transition_source(PresentTransitionSource source);
float present_transition_value(int which);

// build_present_view: the view's transforms, ground and HUD members for a frame of width x height.
void build_present_view(plat::gpu::CommandBuffer* cb, int width, int height, PortGpuPresentView* view);
// compute_view_transforms: the transform half of build_present_view.
void compute_view_transforms(int width, int height, bool* moved, float* hud_shift, float* hud_alpha,
                             float map_at[4], float frame_at[4], float light_at[4], bool* zoomed);
// compose_frame_into: the frame's indexes through the palette into `target`, and where the cover mask is set
// the bytes of `shown` instead (with `shown_rgb`, its RGB words: the full-colour compose).
void compose_frame_into(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, plat::gpu::Buffer* shown,
                        plat::gpu::Buffer* shown_rgb);
// draw_ground_texture: the GPU scene's ground layer into groundTexture; false when it cannot be drawn.
bool draw_ground_texture(plat::gpu::CommandBuffer* cb, int width, int height);
// add_scene_hd_inputs: the GPU scene's buffers of the frame (marks and ranks, ring, raw bytes with the fog,
// its colour tables, the zoomed view's camera and HUD marks) into the HD pass's inputs for a frame of
// width x height; none when the scene did not run or its map picture is not laid out on the frame's columns.
void add_scene_hd_inputs(const PortGpuSceneOutputs& scene, int width, int height, PortHdPassInputs* in);
// add_ground_hd_input: for a zoomed scene's inputs with the ground layer on, the ground drawn into
// groundTexture (groundWidth x groundRows) and handed to the HD pass; nothing when it could not be drawn.
void add_ground_hd_input(plat::gpu::CommandBuffer* cb, PortHdPassInputs* in);
// compose_fade_classic: while HD art fades and the HD renderer asks for the classic frame, the frame
// composed from the GPU scene's fade copy and the cover mask into the renderer's fade texture (remade when
// the size changes); null otherwise (the fade then lays the resolved frame).
plat::gpu::Texture* compose_fade_classic(plat::gpu::CommandBuffer* cb, int width, int height);
// draw_hd_frame_step: the presenter's HD step; true when the HD renderer drew this frame.
bool draw_hd_frame_step(plat::gpu::CommandBuffer* cb, const uint8_t* palette, int width, int height,
                        bool shown_ok);
// fill_view_block: the members the scale pass's block and the post pass's share, from a rectangle and a view:
// where the picture goes and its size, the cover, ground and HUD switches, the view's move and HUD
// transition, the map's and the frame's placements, and the art softness (0 on an HD frame).
template <typename Block>
void fill_view_block(const GpuRect& rect, const PortGpuPresentView& view, Block* s) {
    s->gDst[0]     = rect.x;
    s->gDst[1]     = rect.y;
    s->gDst[2]     = rect.w;
    s->gDst[3]     = rect.h;
    s->gTexSize[0] = static_cast<float>(view.width);
    s->gTexSize[1] = static_cast<float>(view.height);
    s->gHasCover   = view.hasCover ? 1.0f : 0.0f;
    s->gCoverScale = view.coverScale;
    s->gMoved      = view.moved ? 1.0f : 0.0f;
    s->gHudShift   = view.hudShift;
    s->gHudAlpha   = view.hudAlpha;
    s->gHasGround  = view.hasGround ? 1.0f : 0.0f;
    for (int i = 0; i < 4; ++i) {
        s->gMapAt[i]   = view.mapAt[i];
        s->gFrameAt[i] = view.frameAt[i];
    }
    s->gHasHud  = view.hasHud ? 1.0f : 0.0f;
    s->gArtSoft = view.hdFrame ? 0.0f : gpu_presenter().artSoftness;
}
// is_still_view: the view is shown whole, neither moved nor in a HUD transition (the scale pass's plain case,
// drawn by PSScaleFlat).
bool is_still_view(const PortGpuPresentView& view);
// scale_params: the uniform block the scale pass pushes for a rectangle and a view.
ScaleParams scale_params(const GpuRect& rect, const PortGpuPresentView& view);
// draw_scaled_frame: the scale pass (or the post pass with `effects`, the post effects on for this present,
// as the presenter's record of them said when its frame was sized) into an open render pass over rect.
void draw_scaled_frame(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, const GpuRect& rect,
                       const PortGpuPresentView& view, bool effects);
// draw_window_picture: a target of the window's size cleared to black and the view's picture scaled into the
// letterbox of a frame of frame_w x frame_h (the present, the window screenshot); the letterbox comes back.
GpuRect draw_window_picture(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                            uint32_t height, int frame_w, int frame_h, const PortGpuPresentView& view,
                            bool effects);
// What the present hands the HUD design on screen: the frame's command buffer, the target (the swapchain or
// the window capture) and its size, the letterboxed game picture on it and what draws that picture again.
struct PresentHudFrame {
    plat::gpu::CommandBuffer* commands = nullptr;
    plat::gpu::Texture*       target   = nullptr;
    uint32_t                  width    = 0;
    uint32_t                  height   = 0;
    GpuRect                   picture;
    const PortGpuPresentView* view    = nullptr;
    bool                      effects = false;
};
// present_hud_step: called by every window picture after the game picture and a movie over it, before the
// layers' overlays; the HUD designs above this folder fill it at start (none: no HUD).
extern void (*present_hud_step)(const PresentHudFrame& frame);
// The HUD's game-picture callback: the scaled frame into a texture of the HUD's own.
bool draw_game_picture(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                       uint32_t height, const PortGpuPresentView& view, bool effects);
