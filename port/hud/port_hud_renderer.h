// The GPU HUD renderer: the active design drawn over the game picture inside the GPU presenter's frame, and
// a design drawn over a still picture for the HUD tab's preview.
//
// It works in the design's units, 1080 to the game picture's height. Each frame the painter's items become
// textures: every item that is not a native slot is rendered into a cached layer texture of its own (only
// when its content hash changed), consecutive layers of a panel with the same blend are composed into a
// group texture (again only when a member or the placement changed), and the groups and the native slots
// are drawn over the target in panel order. The same frame builds the hit list HUD input reads.
//
// One process-wide renderer owns every GPU object of the HUD; a new layout or design key empties its caches
// and the GPU presenter's stop releases it. Main thread only, no locks.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <vector>

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_gpu.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_words.h"

struct PresentHudFrame;

// Room around a panel's box in its group texture, in units: what its layers' effects may reach.
inline constexpr double kHudGroupMargin = 72;
// The most pixels per unit layer and group textures are rendered at; a bigger picture magnifies them.
inline constexpr double kHudMostRenderScale = 3;

// One item's cached layers.
struct PortHudLayerEntry {
    uint64_t       hash = 0;  // the content hash of the last rendering
    bool           used = false;
    PortHudTexture main;           // the item after its effects pass
    PortHudTexture glow;           // its blurred glow
    PortHudTexture shadow;         // its cast shadow
    int32_t        glowPad   = 0;  // pixels the glow reaches beyond the main texture on each side
    bool           hasGlow   = false;
    bool           hasShadow = false;
};

// A run of consecutive non-native layers of one panel with the same blend, composed into one texture.
struct PortHudGroup {
    int32_t              panel    = 0;
    bool                 additive = false;
    uint64_t             hash     = 0;
    PortHudTexture       texture;
    std::vector<int32_t> members;  // this frame's items, in list order
};

// One step of a panel's drawing: a group (layer -1) or a native layer (group -1).
struct PortHudElement {
    int32_t group = -1;
    int32_t layer = -1;
};

// Where a native slot lands on the target: the item's box point (x, y) in units goes to target pixels
// (a·x + c·y + tx, b·x + d·y + ty); scale is pixels per unit.
struct PortHudSlotFrame {
    PortHudMatrix matrix;
    double        scale  = 1;
    double        width  = 0;  // units
    double        height = 0;
    double        alpha  = 1;
};

// What renders an item's layers into its entry: the main texture (and, when the look asks, the glow and the
// cast shadow) at `scale` pixels per unit; false when nothing could be rendered.
struct PortHudLayerJob {
    plat::gpu::CommandBuffer* commands = nullptr;
    const PortHudPaintItem*   item     = nullptr;
    const PortHudLayer*       layer    = nullptr;
    PortHudLayerEntry*        entry    = nullptr;
    double                    scale    = 1;     // V
    double                    width    = 1920;  // W, the screen in units
    double                    seconds  = 0;     // T, the painter's clock
    plat::gpu::Texture*       backdrop = nullptr;
    const PortHudLayout*      layout   = nullptr;  // the item's layout, for its assets
};

// What stands in for the renderer's drawing of a native slot (tests set it): a native slot is drawn by
// draw_classic_console_hud (port_hud_console_slots.h) unless the call here stands in for it.
struct PortHudRendererCalls {
    // Adds a native slot's drawing to the front end's draw list.
    void (*draw_native_slot)(const PortHudLayout& layout, const PortHudLayer& layer,
                             const PortHudSlotFrame& frame, const PortHudSnapshot& snapshot) = nullptr;
};
PortHudRendererCalls& hud_renderer_calls();

struct PortHudRenderer {
    std::vector<PortHudGroup>                groups;
    std::map<uint64_t, PortHudLayerEntry>    layers;
    std::vector<std::vector<int32_t>>        slotGroups;  // per panel, per layer: its group, -1 native
    std::vector<int32_t>                     panelOrder;
    std::vector<std::vector<PortHudElement>> panelElements;
    bool                                     tried                        = false;
    bool                                     ok                           = false;
    plat::gpu::GraphicsPipeline*             pipelines[kHudPipelineCount] = {};
    PortHudTexture                           white;
    const PortHudLayout*                     lastLayout = nullptr;
    uint64_t                                 lastKey    = 0;
    PortHudTexture                           scratch;
    PortHudTexture                           glowScratch;
    uint32_t                                 frameCounter = 0;
    // The item layers rendered since the renderer was last released: what the layer cache let through.
    uint64_t                              layerRenders = 0;
    PortHudTexture                        blurLevels[kHudBlurLevels];
    PortHudTexture                        blurResult;
    const std::bitset<kHudSlotKindCount>* hiddenOverride = nullptr;
    PortHudTexture                        preview;
    uint64_t                              previewId     = 0;
    bool                                  oversizeNoted = false;  // this layout's too-big group was logged
    // This frame's item per native layer of each panel (-1: none this frame).
    std::vector<std::vector<int32_t>> nativeItems;
    std::vector<int32_t>              occurrences;  // per item of the frame: its occurrence
};

PortHudRenderer& hud_renderer();

// hud_render_scales
// Q, the picture's pixels per unit at a picture height, and V, the scale textures are rendered at.
void hud_render_scales(double picture_height, double& q, double& v);

// hud_item_key
// The cache key of a painter item: panel << 40 | layer << 20 | occurrence.
uint64_t hud_item_key(int32_t panel, int32_t layer, int32_t occurrence);

// hud_design_frame_key
// The design key a frame is drawn with: the design's load count, with bit 40 set for a preview, so that a
// preview never takes the caches of the game's design at the same count.
uint64_t hud_design_frame_key(uint32_t load_count, bool preview);

// hud_item_occurrences
// Per item of the list: how many items of the same panel and layer came just before it.
std::vector<int32_t> hud_item_occurrences(const std::vector<PortHudPaintItem>& items);

// hud_look_animates
// Whether the look changes from frame to frame on its own (glass, holo, lines, energy, a moving wobble, a
// warp reveal or a moving surface), so that its layers are rendered every frame.
bool hud_look_animates(const PortHudLook& look);

// hud_item_hash
// The content hash of an item's layers at scale V on a screen W units wide: the look's hash mixed with the
// size and margin, and what the layer's kind draws from (a shape's place and animation frame, an image's
// frame).
uint64_t hud_item_hash(const PortHudPaintItem& item, double v, double w, uint32_t frame_counter,
                       double image_frame);

// hud_group_texture_size
// The group texture's size for a panel box at scale V: ceil((box + 144) x V) on each side, at least 1;
// false when a side would pass `most` pixels.
bool hud_group_texture_size(const PortHudRect& box, double v, int32_t most, int32_t& width, int32_t& height);

// bind_hud_layout
// Empties the caches and lays the layout's panels out as groups and native elements in drawing order.
void bind_hud_layout(const PortHudLayout* layout);

// hud_layer_shown
// Whether a layer is drawn and hit this frame, by its action and the snapshot.
bool hud_layer_shown(const PortHudLayer& layer, const PortHudSnapshot& snapshot);

// hud_control_index
// The index among the snapshot's 11 control bytes of the control a slot kind shows, or -1.
int32_t hud_control_index(int32_t slot_kind);

// build_hud_hits
// The hit list of a frame's items: shown panels in drawing order, visible items that can be pointed at.
std::vector<PortHudHit> build_hud_hits(const PortHudPainter&                painter,
                                       const std::vector<PortHudPaintItem>& items,
                                       const PortHudSnapshot&               snapshot);

// draw_hud
// One frame of a design over the target's picture rectangle (x, y, width, height in pixels).
void draw_hud(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, bool onto_swapchain, uint32_t width,
              uint32_t height, const float picture[4], PortHudPainter& painter,
              const std::vector<PortHudValue>& values, const PortHudSnapshot& snapshot, uint64_t design_key,
              bool build_hits, const PortHudPictureDraw& draw_game_picture);

// draw_game_hud
// The present's HUD step: the active design over the letterboxed game picture, with its hit list.
void draw_game_hud(const PresentHudFrame& frame);

// draw_hud_preview
// The HUD tab's preview: the request's picture, then its design over it, into the front end's target.
void draw_hud_preview(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                      uint32_t height, const PortHudPreviewRequest& request);

// release_hud_renderer
// Every GPU object of the HUD released and the pipelines to be tried again; a step of the presenter's stop.
void release_hud_renderer();
