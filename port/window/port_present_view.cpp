/*
 * Turns the game's frame, the GPU scene's outputs and the view's motion values into draw commands
 * for the window. draw_hd_frame_step may first replace the classic frame with an HD one,
 * build_present_view then fills the view, and draw_window_picture or draw_game_picture draws that
 * view into a target. They share the presenter's record of textures, pipelines and sizes. The HD
 * step sets its hdTransition flag, which the transforms and the ground choice read, so it has to
 * run before build_present_view in the same frame. The functions only record into the caller's
 * command buffer; submitting it is left to the caller.
 */
#include "port/window/port_present_view.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/gpu_sized_texture.h"
#include "port/front/port_motion.h"
#include "port/front/port_ui_gpu.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_renderer.h"
#include "port/window/port_gpu_video.h"
#include "port/window/port_presenter_events.h"
#include "port/window/port_view_record.h"

namespace gpu = plat::gpu;

namespace {

// The motion clock's values: the game picture's scale, the HUD's shift and its opacity.
float motion_transition_value(int which) {
    MotionValues values;
    motion_values_read(&values);
    // An index outside the value array answers 0 instead of reading past its end.
    return which >= 0 && which < kMotionValues ? values.value[which] : 0.0f;
}

// Starts at the motion clock, so present_transition_value works before anyone has set a source.
PresentTransitionSource transition_source = &motion_transition_value;

// The four floats are an offset and an extent in normalised coordinates: target position t from 0
// to 1 reads its source at offset + t * extent, which makes 0, 0, 1, 1 the identity.
void set4(float out[4], float x, float y, float w, float h) {
    out[0] = x;
    out[1] = y;
    out[2] = w;
    out[3] = h;
}

}  // namespace

// Null does not bring the motion clock back: it selects the neutral values in
// present_transition_value (scale 1, shift 0, opacity 1).
void set_present_transition_source(PresentTransitionSource source) {
    transition_source = source;
}

float present_transition_value(int which) {
    if (transition_source != nullptr) {
        return transition_source(which);
    }
    // No source: the picture is neither scaled, shifted nor faded.
    return which == 1 ? 0.0f : 1.0f;
}

// Two cases: a zoomed render view moves only the map under a fixed frame, while the transition's
// scale moves map, frame and light together about the centre. Both measure in fractions of the
// source picture, so the results do not depend on the window's size.
void compute_view_transforms(int width, int height, bool* moved, float* hud_shift, float* hud_alpha,
                             float map_at[4], float frame_at[4], float light_at[4], bool* zoomed) {
    const float scale                = present_transition_value(0);
    *hud_shift                       = present_transition_value(1);
    *hud_alpha                       = present_transition_value(2);
    const PortGpuSceneOutputs& scene = gpu_scene_outputs();
    // viewRect is the left, top, width and height of the map picture in map pixels; the test for a
    // positive width and height also guards the divisions below.
    const float*               r     = scene.viewRect;
    *zoomed                          = scene.renderView && r[2] > 0 && r[3] > 0;
    if (*zoomed) {
        const PresentViewRecord& seen = present_view_record();
        const double             cx = seen.camera_x, cy = seen.camera_y, z = seen.camera_scale;
        // The part of the map picture the camera sees, as fractions of it. With a picture 640 wide
        // starting at 50, a camera at 210, a frame 640 wide and a zoom of 0.5, the offset is (210
        // - 50) / 640 = 0.25 and the extent 640 * 0.5 / 640 = 0.5.
        set4(map_at, (static_cast<float>(cx) - r[0]) / r[2], (static_cast<float>(cy) - r[1]) / r[3],
             static_cast<float>(width * z) / r[2], static_cast<float>(height * z) / r[3]);
        set4(frame_at, 0, 0, 1, 1);
        set4(light_at, 0, 0, 1, 1);
        *moved = true;
    } else {
        // Magnifying the picture means reading a smaller part of it. Scale 2 gives k = 0.5 and e =
        // 0.25, so the target shows 0.25 to 0.75 of the source and the centre stays at 0.5. A
        // scale of 0 keeps k at 1 rather than dividing by zero.
        const float k = scale != 0 ? 1.0f / scale : 1.0f;
        const float e = 0.5f - 0.5f * k;
        set4(map_at, e, e, k, k);
        set4(frame_at, e, e, k, k);
        set4(light_at, e, e, k, k);
        *moved = scale != 1.0f;
    }
    // During an HD transition the ground layer is the HD transition picture, which lies on the
    // frame and not on the map, so the map's transform is replaced by the frame's even when
    // zoomed. Setting moved keeps is_still_view false, and with it the flat path, which samples no
    // ground.
    if (gpu_presenter().hdTransition) {
        set4(map_at, frame_at[0], frame_at[1], frame_at[2], frame_at[3]);
        *moved = true;
    }
}

// Reads hasCover and hdFrame from the view, so the caller sets them first. It may record a render
// pass of its own for the ground, so no other pass may be open on cb.
void build_present_view(gpu::CommandBuffer* cb, int width, int height, PortGpuPresentView* view) {
    PortGpuPresenter&          p     = gpu_presenter();
    const PortGpuSceneOutputs& scene = gpu_scene_outputs();
    compute_view_transforms(width, height, &view->moved, &view->hudShift, &view->hudAlpha, view->mapAt,
                            view->frameAt, view->lightAt, &view->zoomed);
    bool ground = false;
    if (!p.hdTransition) {
        // Without a scaled or zoomed picture, a shift or fade still in the motion values is
        // dropped here, which lets is_still_view choose the cheaper paths.
        if (!view->moved) {
            view->hudShift = 0;
            view->hudAlpha = 1;
        } else if (view->hasCover && !view->hdFrame && p.groundOn &&
                   (view->zoomed || (p.groundWidth == uint32_t(width) && p.groundRows <= uint32_t(height)))) {
            // Zoomed, the map has its own transform, so the ground is drawn at its own size.
            // Unzoomed, it shares the frame's coordinates and needs a target of the frame's size,
            // hence the test that its width matches and its rows fit.
            ground = view->zoomed ? draw_ground_texture(cb, int(p.groundWidth), int(p.groundRows))
                                  : draw_ground_texture(cb, width, height);
        }
    }
    const uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    // The HUD mask counts only when it covers the whole frame: 640 x 480 needs a size of at least
    // 307,200. Otherwise the cover buffer takes its place.
    view->hasHud  = view->zoomed && view->hasCover && scene.hudMask != nullptr && scene.hudMaskSize >= pixels;
    view->hudMask = view->hasHud ? scene.hudMask : p.coverBuffer;
    view->hasGround = ground || p.hdTransition;
    // Read after the ground was drawn, because draw_ground_texture may have remade groundTexture
    // for a new size.
    view->groundImage =
        p.hdTransition && hd_transition_texture() != nullptr ? hd_transition_texture() : p.groundTexture;
}

// Draws the scene's ground map into groundTexture at the given size. False means no pass was
// recorded and the texture must not be taken as this frame's ground. In full colour the RGB buffer
// has to hold four bytes for each texel as well.
bool draw_ground_texture(gpu::CommandBuffer* cb, int width, int height) {
    PortGpuPresenter&          p      = gpu_presenter();
    const PortGpuSceneOutputs& scene  = gpu_scene_outputs();
    const uint32_t             texels = p.groundWidth * p.groundRows;
    if (p.groundPipeline == nullptr || texels == 0 || width <= 0 || height <= 0 ||
        scene.groundMap == nullptr || scene.groundMapSize < texels ||
        (p.groundFullColour && (scene.groundRgb == nullptr || scene.groundRgbSize < texels * 4))) {
        return false;
    }
    if (!gpu::ensure_target_texture(p.device, width, height, &p.groundTexture, &p.groundTextureWidth,
                                    &p.groundTextureHeight)) {
        return false;
    }
    gpu::ColorTargetInfo target;
    target.texture                        = p.groundTexture;
    // The draw covers the whole target, so its old contents need not be loaded.
    target.load_op                        = gpu::LoadOp::kDontCare;
    target.cycle                          = true;
    gpu::RenderPass*           pass       = gpu::begin_render_pass(cb, target);
    gpu::TextureSamplerBinding palette    = {p.paletteTexture, p.nearestSampler};
    // The second slot is filled even without RGB data, by the ground map itself; params[2] tells
    // the shader whether full colour is on.
    gpu::Buffer*               buffers[2] = {scene.groundMap,
                               scene.groundRgb != nullptr ? scene.groundRgb : scene.groundMap};
    const uint32_t             params[4]  = {p.groundWidth, p.groundRows, p.groundFullColour ? 1u : 0u, 0u};
    gpu::bind_graphics_pipeline(pass, p.groundPipeline);
    gpu::bind_fragment_samplers(pass, 0, &palette, 1);
    gpu::bind_fragment_storage_buffers(pass, 0, buffers, 2);
    gpu::push_fragment_uniform_data(cb, 0, params, sizeof params);
    // One triangle of three vertices covers the target; no vertex buffer is bound.
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
    return true;
}

// Returning early leaves the inputs as draw_hd_frame_step set them: a plain frame without scene
// marks.
void add_scene_hd_inputs(const PortGpuSceneOutputs& scene, int width, int height, PortHdPassInputs* in) {
    if (scene.touched == nullptr || scene.ring == nullptr || scene.frameBytes == nullptr || width <= 0 ||
        height <= 0 || scene.mapStep == 0) {
        return;
    }
    // Unzoomed the HD pass finds a frame pixel's marks at its own place: the map picture must lie on the
    // frame's columns at step 1.
    if (!scene.hudRun && (scene.mapStep != 1 || scene.mapWidth != uint32_t(width))) {
        return;
    }
    in->touched      = scene.touched;
    in->plane_size   = scene.touchedPlane;
    in->ring         = scene.ring;
    in->ring_columns = scene.ringColumns;
    in->ring_rows    = scene.ringRows;
    in->scroll_x     = scene.scrollX;
    in->scroll_y     = scene.scrollY;
    in->frame_bytes  = scene.frameBytes;
    in->tables       = scene.tables;
    // Fog is on only together with its tables, so a reader that sees fog_on set has a non-null
    // fog_tables.
    in->fog_on       = scene.fogOn && scene.fogTables != nullptr;
    in->fog_base     = scene.fogBase;
    in->fog_stride   = scene.fogStride;
    in->fog_tables   = in->fog_on ? scene.fogTables : nullptr;
    // The scene's size is in pixels, the stride in map samples: a map 320 wide at step 2 gives
    // scene_width 640 and map_stride 320.
    in->scene_width  = scene.mapWidth * scene.mapStep;
    in->scene_rows   = scene.mapRows * scene.mapStep;
    in->screen_rows  = std::min(scene.screenRows, uint32_t(height));
    in->map_stride   = scene.mapWidth;
    in->map_step     = scene.mapStep;
    // add_ground_hd_input tests this flag, so it has to run after this function.
    in->zoomed       = scene.hudRun;
    if (scene.hudRun) {
        in->view_x   = scene.viewX;
        in->view_y   = scene.viewY;
        in->zoom     = scene.viewScale;
        in->hud      = scene.hudMarks;
        in->hud_size = scene.hudMarksSize;
    }
}

// Resolves indexes, palette, cover mask and the scene's picture into one target. A non-null
// shown_rgb chooses full colour and shown is then ignored; the picture texture and the pipeline
// follow the same choice and must stay paired.
void compose_frame_into(gpu::CommandBuffer* cb, gpu::Texture* target, gpu::Buffer* shown,
                        gpu::Buffer* shown_rgb) {
    PortGpuPresenter& p = gpu_presenter();
    const uint32_t    w = uint32_t(p.frameWidth), h = uint32_t(p.frameHeight);
    // The scene's picture as the compose pass reads it: the RGB words in full colour, else the bytes.
    gpu::Texture*  picture = shown_rgb != nullptr ? p.shownRgbTexture : p.shownTexture;
    gpu::CopyPass* copy    = gpu::begin_copy_pass(cb);
    // The upload ends before the render pass begins, since that pass samples the texture it fills.
    gpu::copy_buffer_to_texture(copy, {shown_rgb != nullptr ? shown_rgb : shown, 0, 0}, w,
                                {picture, 0, 0, w, h}, true);
    gpu::end_copy_pass(copy);
    gpu::ColorTargetInfo info;
    info.texture                           = target;
    info.load_op                           = gpu::LoadOp::kDontCare;
    info.cycle                             = true;
    gpu::RenderPass*           pass        = gpu::begin_render_pass(cb, info);
    gpu::TextureSamplerBinding samplers[4] = {{p.indexTexture, p.nearestSampler},
                                              {p.paletteTexture, p.nearestSampler},
                                              {p.coverTexture, p.nearestSampler},
                                              {picture, p.nearestSampler}};
    gpu::bind_graphics_pipeline(pass, shown_rgb != nullptr ? p.composeFullPipeline : p.composePipeline);
    gpu::bind_fragment_samplers(pass, 0, samplers, 4);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
}

// Null means there is no classic picture to lay over the fade: the HD pass does not ask for one,
// the scene's copy is absent or smaller than the frame, or a resource could not be had. The caller
// passes the null on as the input.
gpu::Texture* compose_fade_classic(gpu::CommandBuffer* cb, int width, int height) {
    PortGpuPresenter&          p      = gpu_presenter();
    const PortGpuSceneOutputs& scene  = gpu_scene_outputs();
    const uint32_t             pixels = uint32_t(width) * uint32_t(height);
    if (!hd_wants_classic_frame() || scene.fadeCopy == nullptr || scene.fadeCopySize < pixels ||
        p.composePipeline == nullptr || p.coverBuffer == nullptr) {
        return nullptr;
    }
    gpu::Texture* texture = hd_fade_classic_texture(width, height);
    if (texture == nullptr) {
        return nullptr;
    }
    // The scene's copy holds palette indexes: it is composed as the 8-bit frame is, also in full colour.
    compose_frame_into(cb, texture, scene.fadeCopy, nullptr);
    return texture;
}

void add_ground_hd_input(gpu::CommandBuffer* cb, PortHdPassInputs* in) {
    PortGpuPresenter& p = gpu_presenter();
    // The render view's ground layer shows the map where the zoomed picture leaves it: the HD pass draws it
    // there, so it is drawn first, and only a ground that was drawn is passed.
    if (!in->zoomed || !p.groundOn || !draw_ground_texture(cb, int(p.groundWidth), int(p.groundRows))) {
        return;
    }
    in->ground       = p.groundTexture;
    in->ground_width = p.groundWidth;
}

bool draw_hd_frame_step(gpu::CommandBuffer* cb, const uint8_t* palette, int width, int height,
                        bool shown_ok) {
    PortGpuPresenter& p          = gpu_presenter();
    const bool        transition = present_transition_value(1) != 0 || present_transition_value(2) != 1;
    // Cleared before the first return, so a step that fails or is skipped leaves
    // build_present_view on its classic path instead of last frame's transition.
    p.hdTransition               = false;
    if (!shown_ok) {
        return false;
    }
    // The classic frame is the resolved one; where the GPU scene ran, its marks, ring and fog bytes let the
    // HD pass draw the HD terrain and lay the classic drawing above the items back over them.
    PortHdPassInputs in;
    // These defaults describe a scene that matches the frame pixel for pixel; add_scene_hd_inputs
    // replaces them where the GPU scene ran.
    in.classic      = p.frameTexture;
    in.frame_width  = width;
    in.frame_height = height;
    in.cover        = p.coverBuffer;
    in.scene_width  = uint32_t(width);
    in.scene_rows   = uint32_t(height);
    in.screen_rows  = uint32_t(height);
    in.map_stride   = uint32_t(width);
    add_scene_hd_inputs(gpu_scene_outputs(), width, height, &in);
    // While the art fades, the classic frame laid over the HD one keeps the sprites drawn in HD.
    in.fade_classic = compose_fade_classic(cb, width, height);
    add_ground_hd_input(cb, &in);
    if (!draw_hd_frame(cb, in, palette, transition)) {
        return false;
    }
    // A transition without its texture does not count as one, so the view falls back to the
    // ordinary transforms.
    p.hdTransition = transition && hd_transition_texture() != nullptr;
    return true;
}

// Exact comparison works because build_present_view stores exactly 0 and 1 for an unmoved view.
bool is_still_view(const PortGpuPresentView& view) {
    // PSScale's own test for its plain path, on the values its block gets.
    return !view.moved && view.hudShift == 0.0f && view.hudAlpha == 1.0f;
}

ScaleParams scale_params(const GpuRect& rect, const PortGpuPresentView& view) {
    // Zeroed first, so a field that fill_view_block does not set reaches the shader as 0.
    ScaleParams s{};
    fill_view_block(rect, view, &s);
    return s;
}

void draw_scaled_frame(gpu::CommandBuffer* cb, gpu::RenderPass* pass, const GpuRect& rect,
                       const PortGpuPresentView& view, bool effects) {
    if (effects) {
        // The listener takes over the whole drawing inside the open pass, viewport included. The
        // event carries pointers to the caller's rectangle and view, so they must not be kept
        // after the raise.
        post_frame_due.raise({cb, pass, &rect, &view});
        return;
    }
    PortGpuPresenter& p = gpu_presenter();
    gpu::Viewport     vp;
    vp.x = rect.x;
    vp.y = rect.y;
    vp.w = rect.w;
    vp.h = rect.h;
    gpu::set_viewport(pass, vp);
    const ScaleParams params = scale_params(rect, view);
    // The flat pipeline reads one texture and takes its block in the vertex stage; the full one
    // below takes the same block in the fragment stage. Swapping a pipeline means moving its
    // uniform push too.
    if (is_still_view(view) && p.scaleFlatPipeline != nullptr) {
        gpu::bind_graphics_pipeline(pass, p.scaleFlatPipeline);
        const gpu::TextureSamplerBinding frame = {view.source, p.linearSampler};
        gpu::bind_fragment_samplers(pass, 0, &frame, 1);
        gpu::push_vertex_uniform_data(cb, 0, &params, sizeof params);
        gpu::draw_primitives(pass, 3, 1, 0, 0);
        return;
    }
    gpu::bind_graphics_pipeline(pass, p.scalePipeline);
    // Without a ground the source fills the second slot, so both samplers are bound.
    gpu::Texture* ground = view.hasGround && view.groundImage != nullptr ? view.groundImage : view.source;
    gpu::TextureSamplerBinding samplers[2] = {{view.source, p.linearSampler}, {ground, p.linearSampler}};
    gpu::bind_fragment_samplers(pass, 0, samplers, 2);
    gpu::Buffer* buffers[2] = {p.coverBuffer, view.hudMask != nullptr ? view.hudMask : p.coverBuffer};
    gpu::bind_fragment_storage_buffers(pass, 0, buffers, 2);
    gpu::push_fragment_uniform_data(cb, 0, &params, sizeof params);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
}

namespace {

// copied_texel_for_texel: a still view without the post pass whose rectangle is its source's size at whole
// pixels inside the target: the scale pass would copy each texel to one pixel, which a blit does without
// the pass's sampling per pixel (shader code on a software GPU); the rest of the target is cleared black.
bool copied_texel_for_texel(gpu::CommandBuffer* cb, gpu::Texture* target, const GpuRect& rect,
                            const PortGpuPresentView& view, bool effects) {
    // The source's real size is compared as well as the view's, since a larger HD picture would
    // need scaling. A 640 x 480 view at 100, 60 in an 840 x 600 target is copied; at 100.5, 60 it
    // fails the whole-pixel test and goes through the scale pass.
    if (effects || !is_still_view(view) || view.source == nullptr || rect.w != float(view.width) ||
        rect.h != float(view.height) || gpu::texture_width(view.source) != uint32_t(view.width) ||
        gpu::texture_height(view.source) != uint32_t(view.height) || rect.x < 0 || rect.y < 0 ||
        rect.x != std::floor(rect.x) || rect.y != std::floor(rect.y) ||
        rect.x + rect.w > float(gpu::texture_width(target)) ||
        rect.y + rect.h > float(gpu::texture_height(target))) {
        return false;
    }
    const uint32_t x = uint32_t(rect.x), y = uint32_t(rect.y), w = uint32_t(view.width),
                   h = uint32_t(view.height);
    gpu::BlitInfo blit;
    blit.source      = {view.source, 0, 0, w, h};
    blit.destination = {target, x, y, w, h};
    const bool whole =
        x == 0 && y == 0 && w == gpu::texture_width(target) && h == gpu::texture_height(target);
    // A copy that fills the target leaves nothing to clear; otherwise the bars around it must be
    // cleared.
    blit.load_op  = whole ? gpu::LoadOp::kDontCare : gpu::LoadOp::kClear;
    blit.clear[3] = 1.0f;
    blit.filter   = gpu::Filter::kNearest;
    gpu::blit_texture(cb, blit);
    return true;
}

void clear_and_draw(gpu::CommandBuffer* cb, gpu::Texture* target, const GpuRect& rect,
                    const PortGpuPresentView& view, bool effects) {
    // The blit is tried before a render pass is begun, because it is recorded on the command
    // buffer and not inside a pass.
    if (copied_texel_for_texel(cb, target, rect, view, effects)) {
        return;
    }
    gpu::ColorTargetInfo info;
    info.texture          = target;
    info.load_op          = gpu::LoadOp::kClear;
    info.clear[3]         = 1.0f;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
    draw_scaled_frame(cb, pass, rect, view, effects);
    gpu::end_render_pass(pass);
}

}  // namespace

// Optional hook, skipped while null. draw_window_picture calls it after the movie and before the
// UI overlay, outside any render pass opened here.
void (*present_hud_step)(const PresentHudFrame& frame) = nullptr;

// The game picture goes first because drawing it clears the target, which would erase the layers.
// The rectangle is fitted from frame_w and frame_h, not from the view's size, and is returned so
// that the caller knows where the picture lies.
GpuRect draw_window_picture(gpu::CommandBuffer* cb, gpu::Texture* target, uint32_t width, uint32_t height,
                            int frame_w, int frame_h, const PortGpuPresentView& view, bool effects) {
    const GpuRect rect = letterbox_rect(float(width), float(height), float(frame_w), float(frame_h));
    clear_and_draw(cb, target, rect, view, effects);
    // A movie shows over the game picture and the layers' overlays over both, in the present and in the
    // window screenshot alike.
    draw_video_overlay(cb, target, width, height);
    if (present_hud_step != nullptr) {
        // Lives on the stack and points at the caller's view, so the hook may use it only during
        // the call.
        PresentHudFrame frame;
        frame.commands = cb;
        frame.target   = target;
        frame.width    = width;
        frame.height   = height;
        frame.picture  = rect;
        frame.view     = &view;
        frame.effects  = effects;
        present_hud_step(frame);
    }
    const float game_rect[4] = {rect.x, rect.y, rect.w, rect.h};
    draw_ui_overlay(cb, target, width, height, game_rect);
    return rect;
}

// Draws the picture alone, without movie, HUD step or UI overlay, stretched over the whole target:
// there is no letterbox, so the caller picks a size with the proportions it wants. A null or empty
// target answers false and records nothing.
bool draw_game_picture(gpu::CommandBuffer* cb, gpu::Texture* target, uint32_t width, uint32_t height,
                       const PortGpuPresentView& view, bool effects) {
    if (cb == nullptr || target == nullptr || width == 0 || height == 0) {
        return false;
    }
    GpuRect rect;
    rect.w = static_cast<float>(width);
    rect.h = static_cast<float>(height);
    clear_and_draw(cb, target, rect, view, effects);
    return true;
}
