// The front end's 2-D drawing on the GPU presenter's device: rounded rectangles with borders, gradients and
// glows, glyphs from the glyph atlas, pictures from the picture atlas and panes that show the home screen's
// planet behind them, sharp or blurred.
//
// All items of a frame go to the GPU in one upload into one storage buffer; VSUi expands each into two
// triangles from the vertex index, so no vertex buffer is built, and runs of items of the same blending
// share one draw call. Only the atlases' changed rows are uploaded, without cycling the atlas textures.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu.h"
#include "port/front/port_planet.h"

// One item of the front end's draw list, 96 bytes, read by VSUi from a storage buffer as it stands.
struct PortDrawItem {
    float rect[4];    // x, y, width, height in target pixels
    float color[4];   // RGBA, not premultiplied
    float color2[4];  // the gradient's second colour
    float uv[4];      // glyphs and pictures: atlas rectangle (left, top, right, bottom) in 0..1; other kinds:
                      // x the rotation in radians, (y, z) its centre
    float clip[4];    // x0, y0, x1, y1 in target pixels
    float shape[4];   // x corner radius; y the kind's parameter; z the kind; w the gradient
};
static_assert(sizeof(PortDrawItem) == 96);

// Kinds (shape.z) and gradients (shape.w).
inline constexpr float kUiFilled      = 0;  // y != 0: a glow, drawn additively
inline constexpr float kUiBorder      = 1;  // y the border's width
inline constexpr float kUiGlyph       = 2;
inline constexpr float kUiPlanet      = 3;
inline constexpr float kUiPlanetBlur  = 4;  // y the blur radius
inline constexpr float kUiPicture     = 5;  // y = 1: pixel-exact
inline constexpr float kUiNoGradient  = 0;
inline constexpr float kUiVertical    = 1;
inline constexpr float kUiHorizontal  = 2;
inline constexpr float kUiHorizMirror = 3;

// ui_item_additive: a glow (kind 0 with a non-zero parameter), drawn with additive blending.
bool ui_item_additive(const PortDrawItem& item);
// ui_next_run: the end of the run of items of first's blending, first < end <= count.
int32_t ui_next_run(const PortDrawItem* items, int32_t first, int32_t count);

// --- the atlases -----------------------------------------------------------------------------------------
// What the front end's text and picture layer shows of an atlas: its pixels (rows of width x bytes per pixel)
// and the rows changed since the last upload.
struct PortUiAtlasView {
    int32_t        width         = 0;
    int32_t        height        = 0;
    int32_t        bytesPerPixel = 0;  // 1 for glyph coverage, 4 for RGBA pictures
    const uint8_t* pixels        = nullptr;
    int32_t        changedFirst  = 0;
    int32_t        changedCount  = 0;  // 0: nothing changed
};
inline constexpr int32_t kUiGlyphAtlas   = 0;
inline constexpr int32_t kUiPictureAtlas = 1;

// The layer that owns the atlases' pixels; the front end registers its own.
class PortUiAtlasLayer {
public:
    virtual ~PortUiAtlasLayer()                          = default;
    virtual PortUiAtlasView atlas(int32_t which)         = 0;
    virtual void            clear_changes(int32_t which) = 0;
};
// The sizes of the front end's atlases; the picture atlas needs texture sides above 4,096.
inline constexpr int32_t kFrontGlyphAtlasSide     = 4096;
inline constexpr int32_t kFrontPictureAtlasWidth  = 1536;
inline constexpr int32_t kFrontPictureAtlasHeight = 4224;
// set_ui_atlas_layer: the layer the drawing takes its atlases from (none: the draw list's picture atlas and
// the glyph atlas of the front end's text). Releases the built atlases.
void set_ui_atlas_layer(PortUiAtlasLayer* layer);

// The layers' overlays over the game: they add their items to the list for the window size and the game
// rectangle and answer whether they drew anything.
struct PortUiList;
using PortUiOverlaySource = bool (*)(PortUiList* list, float width, float height, const float game_rect[4]);
void                set_ui_overlay_source(PortUiOverlaySource source);
PortUiOverlaySource ui_overlay_source();
void                ui_list_add(PortUiList* list, const PortDrawItem& item);

// --- the drawing state -----------------------------------------------------------------------------------
struct PortGpuFrontDraw {
    plat::gpu::GraphicsPipeline* uiPipeline            = nullptr;
    plat::gpu::GraphicsPipeline* planetPipeline        = nullptr;
    plat::gpu::GraphicsPipeline* uiPipelineSwap        = nullptr;
    plat::gpu::GraphicsPipeline* uiAddPipeline         = nullptr;
    plat::gpu::GraphicsPipeline* uiAddPipelineSwap     = nullptr;
    bool                         built                 = false;
    plat::gpu::Texture*          glyphAtlas            = nullptr;
    plat::gpu::TransferBuffer*   glyphUpload           = nullptr;
    plat::gpu::Texture*          pictureAtlas          = nullptr;
    plat::gpu::TransferBuffer*   pictureUpload         = nullptr;
    plat::gpu::Texture*          planetTexture         = nullptr;
    int32_t                      planetWidth           = 0;
    int32_t                      planetHeight          = 0;
    plat::gpu::Texture*          uiTexture             = nullptr;
    uint32_t                     uiWidth               = 0;
    uint32_t                     uiHeight              = 0;
    plat::gpu::TransferBuffer*   shotDownload          = nullptr;
    uint32_t                     shotDownloadSize      = 0;
    plat::gpu::Buffer*           itemBuffer            = nullptr;
    plat::gpu::TransferBuffer*   itemUpload            = nullptr;
    uint32_t                     itemCapacity          = 0;
    plat::gpu::CommandBuffer*    frontCommandBuffer    = nullptr;
    plat::gpu::Texture*          frontSwapchainTexture = nullptr;
    const PortDrawItem*          uploadedItems         = nullptr;
    int32_t                      uploadedCount         = 0;
    char                         errorText[256]        = {};
};

PortGpuFrontDraw& front_draw();

// ensure_ui_pipelines: the pipelines and atlases, built on the first call; true when the UI and planet
// pipelines and both atlases with their upload buffers exist.
bool ensure_ui_pipelines();
// create_ui_pipeline: VSUi + PSUi for a target format, alpha or additive blending.
plat::gpu::GraphicsPipeline* create_ui_pipeline(plat::gpu::Shader* vertex, plat::gpu::Shader* fragment,
                                                plat::gpu::TextureFormat target, bool additive);
// upload_ui_list_and_atlases: the items and the atlases' changed rows in one copy pass; false when the item
// buffers cannot grow.
bool upload_ui_list_and_atlases(plat::gpu::CommandBuffer* cb, const PortDrawItem* items, int32_t count);

// The front end's own frame: begin, lay out and build the list, draw (with a screenshot path, saved too).
bool begin_front_frame(int32_t width, int32_t height, int32_t* drawable_width, int32_t* drawable_height);
bool draw_front_frame(int32_t width, int32_t height, const PlanetParams& planet, float planet_scale,
                      const PortDrawItem* items, int32_t count, const char* screenshot_path);
bool front_frame_open();
bool front_frame_has_swapchain();
const char* front_gpu_status();

// Over the game: the layers' overlays drawn into the swapchain texture of w x h.
void draw_ui_overlay(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* swapchain, uint32_t width,
                     uint32_t height, const float game_rect[4]);

// For the HUD renderer.
bool draw_ui_items_into(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                        uint32_t height, const PortDrawItem* items, int32_t count);
bool upload_ui_items(plat::gpu::CommandBuffer* cb, const PortDrawItem* items, int32_t count,
                     bool for_swapchain);
void draw_ui_items_range(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, uint32_t width,
                         uint32_t height, int32_t first, int32_t count, bool for_swapchain);

void release_front_drawing();

// The HUD design layer's preview split: the index from which items are kept for after the HUD preview, or
// the count without a preview; the preview's drawing into the UI texture. The HUD layers register them.
using PortHudPreviewSplit = int32_t (*)(int32_t count);
using PortHudPreviewDraw  = void (*)(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                                    uint32_t height);
void set_hud_preview(PortHudPreviewSplit split, PortHudPreviewDraw draw);
// The split and the drawing registered now (null when none).
PortHudPreviewSplit hud_preview_split();
PortHudPreviewDraw  hud_preview_draw();

// The draw calls recorded by the last batched drawing, one per run of equal blending.
int32_t ui_last_draw_calls();
