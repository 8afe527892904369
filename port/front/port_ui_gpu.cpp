/*
 * Turns lists of draw items into GPU draws: it builds the pipelines and atlas textures on first
 * use, uploads the items with the changed atlas rows, and draws them in runs of equal blending.
 * The front end's own frame goes from begin_front_frame to draw_front_frame, through the planet
 * texture and the UI texture to the swapchain; the overlay and the HUD renderer's calls record
 * into a command buffer they are given. They all share one state with a single item buffer, so
 * each upload replaces the list before it. Uploads use a copy pass and therefore have to come
 * before the render pass that draws them.
 */
#include "port/front/port_ui_gpu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu_sized_texture.h"
#include "port/device/port_gpu_device.h"
#include "port/front/port_draw_list.h"

namespace gpu = plat::gpu;

// Defined here and not in the header, so an overlay source fills it through ui_list_add.
struct PortUiList {
    std::vector<PortDrawItem> items;
};

namespace {

// Holds the GPU objects of every path below; release_front_drawing frees them and puts the
// defaults back. The hooks that follow are kept outside it and survive that.
PortGpuFrontDraw    state;
// Null stands for the front end's own atlases, see atlases().
PortUiAtlasLayer*   atlas_layer     = nullptr;
PortUiOverlaySource overlay_source  = nullptr;
PortHudPreviewSplit preview_split   = nullptr;
PortHudPreviewDraw  preview_draw    = nullptr;
// Counts the latest draw_batches call alone, not a whole frame.
int32_t             last_draw_calls = 0;
// Kept between frames so that clearing it reuses its memory instead of allocating a new list for
// every frame.
PortUiList          overlay_list;

PortUiAtlasLayer& atlases() {
    return atlas_layer != nullptr ? *atlas_layer : front_atlases();
}

gpu::TextureFormat swap_format() {
    return gpu_presenter().swapchainFormat;
}

// The alpha pipeline for a target: the swapchain's when it is not RGBA8.
gpu::GraphicsPipeline* alpha_pipeline(bool for_swapchain) {
    // A pipeline is made for one target format and can't be used on another. When the swapchain is
    // RGBA8 itself, the swapchain pipelines are never built and the ordinary one serves both
    // targets.
    if (for_swapchain && swap_format() != gpu::TextureFormat::kR8G8B8A8Unorm) {
        return state.uiPipelineSwap;
    }
    return state.uiPipeline;
}

gpu::GraphicsPipeline* additive_pipeline(bool for_swapchain) {
    gpu::GraphicsPipeline* add = for_swapchain && swap_format() != gpu::TextureFormat::kR8G8B8A8Unorm
                                     ? state.uiAddPipelineSwap
                                     : state.uiAddPipeline;
    // Without an additive pipeline its items are drawn with alpha blending: they look different
    // but do not vanish.
    return add != nullptr ? add : alpha_pipeline(for_swapchain);
}

// Items first..first + count - 1 of the uploaded list in runs of equal blending; `blend_known` false draws
// every item with the alpha pipeline.
void draw_batches(gpu::CommandBuffer* cb, gpu::RenderPass* pass, uint32_t width, uint32_t height,
                  const PortDrawItem* items, int32_t first, int32_t count, bool for_swapchain,
                  bool blend_known) {
    // Reset before the early return, so a call that draws nothing reports 0 and not the previous
    // count.
    last_draw_calls              = 0;
    gpu::GraphicsPipeline* alpha = alpha_pipeline(for_swapchain);
    gpu::GraphicsPipeline* add   = additive_pipeline(for_swapchain);
    if ((alpha == nullptr && add == nullptr) || count <= 0 || state.itemBuffer == nullptr) {
        return;
    }
    // From here on both pipelines are usable: additive_pipeline already falls back to alpha, so
    // add can be null only when alpha is null too, and that case has returned above.
    if (alpha == nullptr) {
        alpha = add;
    }
    gpu::Viewport vp;
    vp.w = static_cast<float>(width);
    vp.h = static_cast<float>(height);
    gpu::set_viewport(pass, vp);
    PortGpuPresenter& pr     = gpu_presenter();
    // The fragment shader is created with three samplers, so all three slots must be bound. Until
    // a front-end frame has made the planet texture, for instance when only the overlay is drawn,
    // the glyph atlas fills its slot.
    gpu::Texture*     planet = state.planetTexture != nullptr ? state.planetTexture : state.glyphAtlas;
    gpu::TextureSamplerBinding samplers[3] = {{state.glyphAtlas, pr.linearSampler},
                                              {planet, pr.linearSampler},
                                              {state.pictureAtlas, pr.linearSampler}};
    const float                target[4]   = {static_cast<float>(width), static_cast<float>(height), 0, 0};
    gpu::push_vertex_uniform_data(cb, 0, target, sizeof target);
    gpu::push_fragment_uniform_data(cb, 0, target, sizeof target);
    const int32_t end = first + count;
    // Runs keep the list's order and are never merged across one another, since overlapping items
    // must blend in the order given. Alpha, alpha, additive, alpha gives three draws of 12, 6 and
    // 6 vertices, starting at vertices 0, 12 and 18.
    for (int32_t at = first; at < end;) {
        const int32_t next     = blend_known ? ui_next_run(items, at, end) : end;
        const bool    additive = blend_known && ui_item_additive(items[at]);
        gpu::bind_graphics_pipeline(pass, additive ? add : alpha);
        gpu::bind_vertex_storage_buffers(pass, 0, &state.itemBuffer, 1);
        gpu::bind_fragment_samplers(pass, 0, samplers, 3);
        // Six vertices make one item, with no vertex buffer behind them. The start at 6 * at
        // counts from the beginning of the uploaded list, so items must point at that same
        // beginning.
        gpu::draw_primitives(pass, uint32_t(6 * (next - at)), 1, uint32_t(6 * at), 0);
        ++last_draw_calls;
        at = next;
    }
}

void upload_atlas_rows(gpu::CopyPass* copy, int32_t which, gpu::Texture* texture,
                       gpu::TransferBuffer* upload) {
    // Sends only the rows the atlas layer reports as changed. The change record is cleared once
    // the upload is recorded, or when no changed row lies inside the texture; every other return
    // leaves it, so the rows are tried again with the next upload.
    PortUiAtlasLayer&     layer = atlases();
    const PortUiAtlasView view  = layer.atlas(which);
    if (texture == nullptr || upload == nullptr || view.pixels == nullptr || view.changedCount <= 0) {
        return;
    }
    const auto w = static_cast<int32_t>(gpu::texture_width(texture));
    const auto h = static_cast<int32_t>(gpu::texture_height(texture));
    // A layer whose atlas changed size after the build is not read past the texture it was built for.
    if (view.width != w || view.height != h) {
        return;
    }
    // Keeps the rows inside the texture: with a height of 1024, 50 changed rows from row 1000
    // become rows 1000 to 1023.
    const int32_t first = std::clamp(view.changedFirst, 0, h);
    const int32_t last  = std::clamp(view.changedFirst + view.changedCount, first, h);
    if (last <= first) {
        layer.clear_changes(which);
        return;
    }
    const size_t row = size_t(w) * size_t(view.bytesPerPixel);
    auto*        to  = static_cast<uint8_t*>(gpu::map_transfer_buffer(presenter_device(), upload, true));
    if (to == nullptr) {
        return;
    }
    // The rows sit at the same offset in the upload buffer as in the atlas, which is why
    // make_atlas sizes that buffer for the whole atlas. Only the rows copied here are read by the
    // upload below, so the rest of the buffer need not be filled.
    std::memcpy(to + size_t(first) * row, view.pixels + size_t(first) * row, size_t(last - first) * row);
    gpu::unmap_transfer_buffer(presenter_device(), upload);
    gpu::upload_to_texture(copy, {upload, uint32_t(size_t(first) * row), uint32_t(w), uint32_t(last - first)},
                           {texture, 0, uint32_t(first), uint32_t(w), uint32_t(last - first)}, false);
    layer.clear_changes(which);
}

// The atlas texture and upload buffer of one atlas; false with the reason kept in *why.
bool make_atlas(int32_t which, gpu::TextureFormat format, gpu::Texture** texture,
                gpu::TransferBuffer** upload) {
    const PortUiAtlasView view = atlases().atlas(which);
    // Glyphs have one byte a pixel and pictures four, matching the R8 and RGBA8 textures. With any
    // other size the row offsets of upload_atlas_rows would not fit the texture.
    if (view.width <= 0 || view.height <= 0 || view.bytesPerPixel != (which == kUiGlyphAtlas ? 1 : 4)) {
        return false;
    }
    *texture = create_gpu_texture(format, gpu::kTextureSampler, uint32_t(view.width), uint32_t(view.height));
    // Reckoned in 64 bits because the product can pass 32: 32768 by 32768 at four bytes is
    // 4294967296, one more than UINT32_MAX.
    const uint64_t bytes = uint64_t(view.width) * uint64_t(view.height) * uint64_t(view.bytesPerPixel);
    if (*texture != nullptr && bytes <= UINT32_MAX) {
        *upload = create_transfer_buffer(gpu::TransferUsage::kUpload, static_cast<uint32_t>(bytes));
    }
    // A failure may leave the texture made without its buffer; ensure_ui_pipelines releases such a
    // half-made pair.
    return *texture != nullptr && *upload != nullptr;
}

// Gives a frame up: what has been recorded so far is still submitted, and the swapchain texture,
// which belongs to that command buffer, is forgotten. The caller clears state.frontCommandBuffer
// itself.
void end_front_frame(gpu::CommandBuffer* cb) {
    if (cb != nullptr) {
        gpu::submit(cb);
    }
    state.frontSwapchainTexture = nullptr;
    set_front_frame_open(false);
}

}  // namespace

PortGpuFrontDraw& front_draw() {
    return state;
}

// shape[1] decides only for filled items; an item of another kind is drawn with alpha blending
// whatever it holds there.
bool ui_item_additive(const PortDrawItem& item) {
    return item.shape[2] == kUiFilled && item.shape[1] != 0.0f;
}

// count is the index to stop at, not a length from first, and first must lie below it because its
// item is read at once. The result is at least first + 1, so a loop over runs always moves on.
int32_t ui_next_run(const PortDrawItem* items, int32_t first, int32_t count) {
    const bool additive = ui_item_additive(items[first]);
    int32_t    end      = first + 1;
    while (end < count && ui_item_additive(items[end]) == additive) {
        ++end;
    }
    return end;
}

// The textures were sized for the old layer, so they go before the new one takes over. The
// pipelines do not depend on the atlases and stay.
void set_ui_atlas_layer(PortUiAtlasLayer* layer) {
    release_on_presenter(state.glyphAtlas, gpu::release_texture);
    release_on_presenter(state.glyphUpload, gpu::release_transfer_buffer);
    release_on_presenter(state.pictureAtlas, gpu::release_texture);
    release_on_presenter(state.pictureUpload, gpu::release_transfer_buffer);
    atlas_layer = layer;
    front_atlases_reset();
    // The next use builds again, with the new layer's atlases.
    state.built = false;
}

void set_ui_overlay_source(PortUiOverlaySource source) {
    overlay_source = source;
}

PortUiOverlaySource ui_overlay_source() {
    return overlay_source;
}

void ui_list_add(PortUiList* list, const PortDrawItem& item) {
    list->items.push_back(item);
}

// split chooses the item index at which the preview is drawn, between the items below and above
// it. draw may be null: the list is then still drawn in two parts, with nothing between them.
void set_hud_preview(PortHudPreviewSplit split, PortHudPreviewDraw draw) {
    preview_split = split;
    preview_draw  = draw;
}

PortHudPreviewSplit hud_preview_split() {
    return preview_split;
}

PortHudPreviewDraw hud_preview_draw() {
    return preview_draw;
}

int32_t ui_last_draw_calls() {
    return last_draw_calls;
}

gpu::GraphicsPipeline* create_ui_pipeline(gpu::Shader* vertex, gpu::Shader* fragment,
                                          gpu::TextureFormat target, bool additive) {
    // A shader that failed to build arrives as null and gives a null pipeline, so
    // ensure_ui_pipelines can test the pipelines alone for success.
    if (presenter_device() == nullptr || vertex == nullptr || fragment == nullptr) {
        return nullptr;
    }
    gpu::GraphicsPipelineInfo info;
    info.vertex   = vertex;
    info.fragment = fragment;
    info.target   = target;
    info.blend    = additive ? gpu::Blend::kAdditive : gpu::Blend::kAlpha;
    return gpu::create_graphics_pipeline(presenter_device(), info);
}

// Builds at most once and afterwards only reports how that went. The additive pipelines are not
// part of the answer, since drawing can do without them.
bool ensure_ui_pipelines() {
    if (presenter_device() == nullptr) {
        return false;
    }
    if (state.built) {
        return state.uiPipeline != nullptr && state.planetPipeline != nullptr &&
               state.glyphAtlas != nullptr && state.pictureAtlas != nullptr;
    }
    // Set before anything is tried, so a failed build is not repeated on every frame. Only a new
    // atlas layer or release_front_drawing allows another attempt.
    state.built          = true;
    state.errorText[0]   = '\0';
    const auto   rgba    = gpu::TextureFormat::kR8G8B8A8Unorm;
    gpu::Shader* vs      = create_front_shader("VSUi", gpu::ShaderStage::kVertex, 0, 1, 1);
    gpu::Shader* ps      = create_front_shader("PSUi", gpu::ShaderStage::kFragment, 3, 0, 1);
    bool         no_full = false, no_planet = false;
    if (state.planetPipeline == nullptr) {
        state.planetPipeline = create_planet_pipeline(rgba, &no_full, &no_planet);
    }
    if (vs == nullptr || ps == nullptr || no_full || no_planet) {
        std::snprintf(state.errorText, sizeof state.errorText, "a shader did not build:%s%s%s%s: %s",
                      vs == nullptr ? " VSUi" : "", ps == nullptr ? " PSUi" : "", no_full ? " VSFull" : "",
                      no_planet ? " PSPlanet" : "", gpu::last_error(presenter_device()).c_str());
    }
    // After a change of atlas layer the pipelines are still there and are kept; only what is null
    // is made again.
    if (state.uiPipeline == nullptr) {
        state.uiPipeline    = create_ui_pipeline(vs, ps, rgba, false);
        state.uiAddPipeline = create_ui_pipeline(vs, ps, rgba, true);
        // The second pair is needed only for drawing straight onto a claimed window whose format
        // is not RGBA8.
        if (gpu_presenter().claimed && swap_format() != rgba) {
            state.uiPipelineSwap    = create_ui_pipeline(vs, ps, swap_format(), false);
            state.uiAddPipelineSwap = create_ui_pipeline(vs, ps, swap_format(), true);
        }
    }
    // The shaders are needed only while pipelines are being created from them.
    release_on_presenter(vs, gpu::release_shader);
    release_on_presenter(ps, gpu::release_shader);
    const bool glyphs = state.glyphAtlas != nullptr || make_atlas(kUiGlyphAtlas, gpu::TextureFormat::kR8Unorm,
                                                                  &state.glyphAtlas, &state.glyphUpload);
    const bool pictures = state.pictureAtlas != nullptr ||
                          make_atlas(kUiPictureAtlas, rgba, &state.pictureAtlas, &state.pictureUpload);
    const bool ok = state.uiPipeline != nullptr && state.planetPipeline != nullptr && glyphs && pictures;
    // A shader message written above is kept, as it names the cause; this one would only name the
    // pipeline missing because of it.
    if (!ok && state.errorText[0] == '\0') {
        std::snprintf(state.errorText, sizeof state.errorText, "did not build:%s%s%s: %s",
                      state.uiPipeline == nullptr ? " the UI pipeline" : "",
                      state.planetPipeline == nullptr ? " the planet pipeline" : "",
                      glyphs && pictures ? "" : " the atlases", gpu::last_error(presenter_device()).c_str());
    }
    // Leaves an atlas either complete or absent. A texture kept without its upload buffer would
    // pass the null checks above but could never be filled.
    if (!glyphs) {
        release_on_presenter(state.glyphAtlas, gpu::release_texture);
        release_on_presenter(state.glyphUpload, gpu::release_transfer_buffer);
    }
    if (!pictures) {
        release_on_presenter(state.pictureAtlas, gpu::release_texture);
        release_on_presenter(state.pictureUpload, gpu::release_transfer_buffer);
    }
    return ok;
}

// Call it with no render pass open on the command buffer, since it opens a copy pass of its own.
// The atlas rows go along even when the list is empty.
bool upload_ui_list_and_atlases(gpu::CommandBuffer* cb, const PortDrawItem* items, int32_t count) {
    if (cb == nullptr || count < 0 || (count > 0 && items == nullptr)) {
        return false;
    }
    // An empty list counts as one item, so that a buffer exists afterwards and is never created
    // with size 0.
    const uint64_t need = uint64_t{sizeof(PortDrawItem)} * uint64_t(std::max(count, 1));
    // The test is on the doubled size because that is what gets allocated, and the GPU calls take
    // 32-bit sizes.
    if (need * 2 > UINT32_MAX) {
        return false;
    }
    // Growing to twice the need spares a new buffer for every slightly longer list: 100 items make
    // room for 200, and the next allocation comes at 201. The buffers never shrink here.
    if (state.itemCapacity < need) {
        release_on_presenter(state.itemBuffer, gpu::release_buffer);
        release_on_presenter(state.itemUpload, gpu::release_transfer_buffer);
        const auto size  = static_cast<uint32_t>(need * 2);
        state.itemBuffer = gpu::create_buffer(presenter_device(), gpu::kBufferGraphicsStorageRead, size);
        state.itemUpload = create_transfer_buffer(gpu::TransferUsage::kUpload, size);
        if (state.itemBuffer == nullptr || state.itemUpload == nullptr) {
            // Both go and the capacity returns to 0, so the next call tries to allocate again
            // instead of trusting a buffer that is not there.
            release_on_presenter(state.itemBuffer, gpu::release_buffer);
            release_on_presenter(state.itemUpload, gpu::release_transfer_buffer);
            state.itemCapacity = 0;
            return false;
        }
        state.itemCapacity = size;
    }
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    if (count > 0) {
        const auto bytes = static_cast<uint32_t>(sizeof(PortDrawItem) * size_t(count));
        void*      to    = gpu::map_transfer_buffer(presenter_device(), state.itemUpload, true);
        if (to != nullptr) {
            std::memcpy(to, items, bytes);
            gpu::unmap_transfer_buffer(presenter_device(), state.itemUpload);
            gpu::upload_to_buffer(copy, {state.itemUpload, 0}, {state.itemBuffer, 0, bytes}, true);
        }
    }
    upload_atlas_rows(copy, kUiGlyphAtlas, state.glyphAtlas, state.glyphUpload);
    upload_atlas_rows(copy, kUiPictureAtlas, state.pictureAtlas, state.pictureUpload);
    gpu::end_copy_pass(copy);
    return true;
}

// --- the front end's own frame --------------------------------------------------------------------------

bool begin_front_frame(int32_t width, int32_t height, int32_t* drawable_width, int32_t* drawable_height) {
    // A command buffer still held means the last frame was begun but not drawn; a second one is
    // refused until draw_front_frame has taken the first.
    if (presenter_device() == nullptr || !ensure_ui_pipelines() || state.frontCommandBuffer != nullptr) {
        return false;
    }
    // Done before this frame's command buffer and swapchain texture are acquired, so the settings
    // do not change in the middle of a frame.
    apply_pending_present_settings();
    // Command buffers run in the order they were acquired: the game's pending one goes first.
    flush_presenter_command_buffer();
    gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
    if (cb == nullptr) {
        return false;
    }
    PortGpuPresenter& pr = gpu_presenter();
    uint32_t          w = uint32_t(std::max(width, 0)), h = uint32_t(std::max(height, 0));
    gpu::Texture*     swapchain = nullptr;
    // With a claimed window the size of its swapchain texture replaces the caller's, so the layout
    // must use the drawable size handed back and not the one passed in.
    if (pr.claimed && pr.window != nullptr) {
        if (!gpu::wait_and_acquire_swapchain_texture(cb, pr.window, &swapchain, &w, &h) ||
            swapchain == nullptr) {
            // The window gave no texture. The frame still goes ahead off screen at the caller's
            // size, which is set again because the failed call may have changed w and h.
            swapchain = nullptr;
            w         = uint32_t(std::max(width, 0));
            h         = uint32_t(std::max(height, 0));
        }
    }
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) {
        // An acquired command buffer has to be handed back even when nothing was recorded in it.
        gpu::submit(cb);
        return false;
    }
    state.frontCommandBuffer    = cb;
    state.frontSwapchainTexture = swapchain;
    set_front_frame_open(true);
    *drawable_width  = static_cast<int32_t>(w);
    *drawable_height = static_cast<int32_t>(h);
    return true;
}

bool front_frame_open() {
    return state.frontCommandBuffer != nullptr;
}

// False inside an open frame means the picture will be drawn into the UI texture but not shown; a
// screenshot of it still works.
bool front_frame_has_swapchain() {
    return state.frontCommandBuffer != nullptr && state.frontSwapchainTexture != nullptr;
}

// Ends the frame begun by begin_front_frame: uploads, draws the planet, then the items into the UI
// texture, copies that to the window and submits. width and height should be the drawable size
// that call gave back. With a screenshot path it waits for the GPU, and the result tells whether
// the image was saved.
bool draw_front_frame(int32_t width, int32_t height, const PlanetParams& planet, float planet_scale,
                      const PortDrawItem* items, int32_t count, const char* screenshot_path) {
    gpu::CommandBuffer* cb   = state.frontCommandBuffer;
    // Taken out of the state first, so every way out, failures included, leaves no frame open and
    // the next begin_front_frame is not refused.
    state.frontCommandBuffer = nullptr;
    if (cb == nullptr) {
        return false;
    }
    if (width <= 0 || height <= 0 || count < 0 || (count > 0 && items == nullptr)) {
        end_front_frame(cb);
        return false;
    }
    // The first k items lie under the HUD preview and the rest over it: 120 items split at 80 draw
    // 0 to 79, the preview, then 80 to 119. Without a split function k is the whole list; the
    // clamp keeps a split outside the list from reading past it.
    const int32_t k  = preview_split != nullptr ? std::clamp(preview_split(count), 0, count) : count;
    int32_t       pw = 0, ph = 0;
    planet_texture_size(width, height, planet_scale, &pw, &ph);
    int32_t    ui_w = static_cast<int32_t>(state.uiWidth), ui_h = static_cast<int32_t>(state.uiHeight);
    const bool sized =
        gpu::ensure_target_texture(presenter_device(), pw, ph, &state.planetTexture, &state.planetWidth,
                                   &state.planetHeight) &&
        gpu::ensure_target_texture(presenter_device(), width, height, &state.uiTexture, &ui_w, &ui_h);
    // Written back even when a texture failed, so the stored size keeps to what
    // ensure_target_texture reported.
    state.uiWidth  = static_cast<uint32_t>(ui_w);
    state.uiHeight = static_cast<uint32_t>(ui_h);
    if (!sized || !upload_ui_list_and_atlases(cb, items, count)) {
        end_front_frame(cb);
        return false;
    }
    // Comes before the UI pass because that pass samples the planet texture.
    draw_planet(cb, state.planetPipeline, state.planetTexture,
                planet_params_for_texture(planet, pw, ph, width, height));

    gpu::ColorTargetInfo ui;
    ui.texture            = state.uiTexture;
    ui.load_op            = gpu::LoadOp::kClear;
    // Alpha 1, so the UI texture starts opaque.
    ui.clear[3]           = 1.0f;
    ui.cycle              = true;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, ui);
    draw_batches(cb, pass, uint32_t(width), uint32_t(height), items, 0, k, false, true);
    gpu::end_render_pass(pass);
    if (preview_split != nullptr) {
        if (preview_draw != nullptr) {
            preview_draw(cb, state.uiTexture, uint32_t(width), uint32_t(height));
        }
        // The first pass had to end before this, since uploading needs a copy pass. The upload
        // puts item k at the start of the buffer, so the draw below passes items + k and starts at
        // 0 again.
        if (k < count && upload_ui_list_and_atlases(cb, items + k, count - k)) {
            // Loading keeps the first part and the preview. Cycling must be off with it, as it
            // could swap in a texture without them.
            ui.load_op = gpu::LoadOp::kLoad;
            ui.cycle   = false;
            pass       = gpu::begin_render_pass(cb, ui);
            draw_batches(cb, pass, uint32_t(width), uint32_t(height), items + k, 0, count - k, false, true);
            gpu::end_render_pass(pass);
        }
    }
    // Source and destination have the same size, so nearest filtering copies pixel for pixel, and
    // the old contents of the window need not be loaded. Going through the UI texture lets the
    // items use the RGBA8 pipelines whatever the window's format.
    if (state.frontSwapchainTexture != nullptr) {
        gpu::BlitInfo blit;
        blit.source      = {state.uiTexture, 0, 0, uint32_t(width), uint32_t(height)};
        blit.destination = {state.frontSwapchainTexture, 0, 0, uint32_t(width), uint32_t(height)};
        blit.load_op     = gpu::LoadOp::kDontCare;
        blit.filter      = gpu::Filter::kNearest;
        gpu::blit_texture(cb, blit);
        state.frontSwapchainTexture = nullptr;
    }
    set_front_frame_open(false);
    // An ordinary frame ends here without waiting for its own result; only a screenshot pays for
    // the wait below.
    if (screenshot_path == nullptr) {
        submit_with_fence_ring(cb);
        return true;
    }
    const uint32_t bytes = uint32_t(width) * uint32_t(height) * 4u;
    // The download buffer is kept for later screenshots and replaced only by a larger one.
    if (state.shotDownloadSize < bytes) {
        release_on_presenter(state.shotDownload, gpu::release_transfer_buffer);
        state.shotDownloadSize = 0;
        state.shotDownload     = create_transfer_buffer(gpu::TransferUsage::kDownload, bytes);
        if (state.shotDownload == nullptr) {
            // The frame itself is complete, so it is still submitted and shown; only the
            // screenshot fails.
            gpu::submit(cb);
            return false;
        }
        state.shotDownloadSize = bytes;
    }
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    // Read from the UI texture and not from the window, so it works without a swapchain and is
    // RGBA8 in any case.
    gpu::download_from_texture(copy, {state.uiTexture, 0, 0, uint32_t(width), uint32_t(height)},
                               {state.shotDownload, 0, 0, 0});
    gpu::end_copy_pass(copy);
    gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
    if (fence == nullptr) {
        return false;
    }
    // The download has happened only once the GPU is done; mapping earlier could read the bytes of
    // a previous screenshot.
    gpu::wait_for_fences(presenter_device(), true, &fence, 1);
    gpu::release_fence(presenter_device(), fence);
    const auto* pixels =
        static_cast<const uint8_t*>(gpu::map_transfer_buffer(presenter_device(), state.shotDownload, false));
    const bool saved = pixels != nullptr &&
                       save_rgba_image(pixels, uint32_t(width), uint32_t(height), screenshot_path, false);
    gpu::unmap_transfer_buffer(presenter_device(), state.shotDownload);
    return saved;
}

// Gives the text of the last failed build. "none" means that no build error is recorded.
const char* front_gpu_status() {
    if (presenter_device() == nullptr) {
        return "no GPU device";
    }
    return state.errorText[0] != '\0' ? state.errorText : "none";
}

// --- over the game ----------------------------------------------------------------------------------------

void draw_ui_overlay(gpu::CommandBuffer* cb, gpu::Texture* swapchain, uint32_t width, uint32_t height,
                     const float game_rect[4]) {
    // Records into the caller's command buffer and leaves submitting to the caller. No render pass
    // may be open on it, because both an upload and a pass of its own follow.
    if (overlay_source == nullptr || cb == nullptr || swapchain == nullptr || width == 0 || height == 0) {
        return;
    }
    overlay_list.items.clear();
    const bool drew = overlay_source(&overlay_list, float(width), float(height), game_rect);
    // The source is asked before the pipelines are ensured, so an overlay with nothing to show
    // builds no GPU objects.
    if (!drew || overlay_list.items.empty() || !ensure_ui_pipelines() || alpha_pipeline(true) == nullptr) {
        return;
    }
    const auto n = static_cast<int32_t>(std::min<size_t>(overlay_list.items.size(), INT32_MAX / 2));
    if (!upload_ui_list_and_atlases(cb, overlay_list.items.data(), n)) {
        return;
    }
    gpu::ColorTargetInfo target;
    target.texture        = swapchain;
    // Loads instead of clearing, because the game's picture is already in the texture and the
    // overlay goes on top.
    target.load_op        = gpu::LoadOp::kLoad;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, target);
    draw_batches(cb, pass, width, height, overlay_list.items.data(), 0, n, true, true);
    gpu::end_render_pass(pass);
}

// --- for the HUD renderer ---------------------------------------------------------------------------------

bool draw_ui_items_into(gpu::CommandBuffer* cb, gpu::Texture* target, uint32_t width, uint32_t height,
                        const PortDrawItem* items, int32_t count) {
    // The target must be RGBA8, as the draw below uses the pipelines for that format.
    if (cb == nullptr || target == nullptr || !ensure_ui_pipelines() ||
        !upload_ui_list_and_atlases(cb, items, count)) {
        return false;
    }
    gpu::ColorTargetInfo info;
    info.texture          = target;
    // The clear happens for an empty list too, so calling with count 0 wipes the target and
    // returns true.
    info.load_op          = gpu::LoadOp::kClear;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
    gpu::Viewport    vp;
    vp.w = static_cast<float>(width);
    vp.h = static_cast<float>(height);
    gpu::set_viewport(pass, vp);
    if (count > 0) {
        draw_batches(cb, pass, width, height, items, 0, count, false, true);
    }
    gpu::end_render_pass(pass);
    return true;
}

// First half of drawing inside a render pass the caller owns: upload before opening the pass, then
// call draw_ui_items_range within it as often as needed. Any other upload in between replaces the
// buffer these ranges draw from.
bool upload_ui_items(gpu::CommandBuffer* cb, const PortDrawItem* items, int32_t count, bool for_swapchain) {
    // Forgotten first, so after a failed upload draw_ui_items_range draws nothing instead of the
    // previous list.
    state.uploadedItems = nullptr;
    state.uploadedCount = 0;
    if (count <= 0 || items == nullptr || !ensure_ui_pipelines() ||
        alpha_pipeline(for_swapchain) == nullptr || !upload_ui_list_and_atlases(cb, items, count)) {
        return false;
    }
    // Only the pointer is kept. Each range reads the items again to find where the blending
    // changes, so the caller's array must stay alive and unchanged until the last range is drawn.
    state.uploadedItems = items;
    state.uploadedCount = count;
    return true;
}

void draw_ui_items_range(gpu::CommandBuffer* cb, gpu::RenderPass* pass, uint32_t width, uint32_t height,
                         int32_t first, int32_t count, bool for_swapchain) {
    if (cb == nullptr || pass == nullptr || first < 0 || count <= 0 || state.uploadedCount <= 0) {
        return;
    }
    // Items past the uploaded list were never sent: only the uploaded part is drawn.
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t(first) + count, state.uploadedCount));
    if (end <= first) {
        return;
    }
    draw_batches(cb, pass, width, height, state.uploadedItems, first, end - first, for_swapchain, true);
}

void release_front_drawing() {
    // An open frame is submitted before the objects it may refer to are released.
    if (state.frontCommandBuffer != nullptr) {
        end_front_frame(state.frontCommandBuffer);
        state.frontCommandBuffer = nullptr;
    }
    release_on_presenter(state.uiPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(state.planetPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(state.uiPipelineSwap, gpu::release_graphics_pipeline);
    release_on_presenter(state.uiAddPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(state.uiAddPipelineSwap, gpu::release_graphics_pipeline);
    release_on_presenter(state.glyphAtlas, gpu::release_texture);
    release_on_presenter(state.glyphUpload, gpu::release_transfer_buffer);
    release_on_presenter(state.pictureAtlas, gpu::release_texture);
    release_on_presenter(state.pictureUpload, gpu::release_transfer_buffer);
    release_on_presenter(state.planetTexture, gpu::release_texture);
    release_on_presenter(state.uiTexture, gpu::release_texture);
    release_on_presenter(state.shotDownload, gpu::release_transfer_buffer);
    release_on_presenter(state.itemBuffer, gpu::release_buffer);
    release_on_presenter(state.itemUpload, gpu::release_transfer_buffer);
    // Also clears the sizes, the uploaded list and the built flag, so the next use builds
    // everything afresh. The atlas layer, the overlay source and the preview hooks stay set.
    state = PortGpuFrontDraw{};
    front_atlases_reset();
    last_draw_calls = 0;
}
