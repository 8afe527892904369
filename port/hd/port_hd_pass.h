// The HD pass: one HD frame of the game frame's size times the art scale. A base picture (the classic frame
// scaled up, the HD tileset's terrain where the GPU scene drew only terrain), the HD items over it, the
// classic drawing that lies above the items laid back over them (the over pass), and while the art fades the
// classic frame over everything at a smooth weight.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/hd/port_hd_art.h"
#include "port/hd/port_hd_console.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/hd/port_hd_ui.h"

// Fragment uniform 0 of PSHdBase (std140).
struct PortHdBaseParams {
    float    scale, only_over, has_cover, terrain_on;
    uint32_t scroll_x, scroll_y, ring_x, ring_y;
    uint32_t rows, tiles, tile_size;
    float    fog_on;
    uint32_t fog_base, fog_stride, base_width, over_on;
    float    fog_mat[96][4];
    uint32_t creep_count, under_at, creep_unused[2];
    uint32_t creep_size[64];
    float    water_on, water_time, water_fade, water_unused;
    uint32_t water_frames[4], water_cells[4];
    uint32_t star_field[4], star_grid[4];
    int32_t  star_ofs[5][4];
    uint32_t hole_on, hole_unused, hole_unused2[2];
    float    map_at[4];
    uint32_t hud_on, map_stride, screen_rows, all_map;
    uint32_t map_boxes, map_step, layer_on, map_box_unused;
    int32_t  map_box[8][4];
};
static_assert(sizeof(PortHdBaseParams) == 2224);
static_assert(offsetof(PortHdBaseParams, creep_count) == 1600);
static_assert(offsetof(PortHdBaseParams, water_on) == 1872);
static_assert(offsetof(PortHdBaseParams, hole_on) == 2032);
static_assert(offsetof(PortHdBaseParams, map_at) == 2048);
static_assert(offsetof(PortHdBaseParams, map_box) == 2096);

// Blend tables whose translucent classic pixels the over pass can see through: at most 8.
inline constexpr int32_t kHdOverTables = 8;

// Each star layer's parallax offset (x, y) in game pixels.
using PortHdStarOffsets = std::array<std::array<int32_t, 2>, 5>;

// What the pass reads from the presenter and the GPU scene; a missing buffer is null and drops what needs it
// (without the marks, ring and fog bytes no HD terrain, without the marks no over pass).
struct PortHdPassInputs {
    plat::gpu::Texture* classic      = nullptr;  // the resolved classic frame, RGBA8 at the frame size
    // The classic frame the fade lays over the HD one, with the sprites drawn in HD too (null: `classic`).
    plat::gpu::Texture* fade_classic = nullptr;
    int32_t             frame_width  = 0;
    int32_t             frame_height = 0;
    plat::gpu::Buffer*  cover   = nullptr;  // a byte per frame pixel: non-zero where the scene drew the map
    plat::gpu::Buffer*  touched = nullptr;  // marks, colour under, blend row planes, then the ranks
    uint32_t            plane_size   = 0;   // bytes of one plane of `touched`
    plat::gpu::Buffer*  ring         = nullptr;  // the tile ring's slots (PortSceneSlot)
    uint32_t            ring_columns = 0;
    uint32_t            ring_rows    = 0;
    uint32_t            scroll_x     = 0;  // the map position of the scene's origin
    uint32_t            scroll_y     = 0;
    plat::gpu::Buffer*  frame_bytes  = nullptr;  // the scene's raw bytes, which hold the fog grid
    plat::gpu::Buffer*  tables       = nullptr;  // the scene's tables (the warp flash's picture)
    bool                fog_on       = false;
    uint32_t            fog_base     = 0;
    uint32_t            fog_stride   = 0;
    uint32_t            scene_width  = 0;  // pixels
    uint32_t            scene_rows   = 0;
    uint32_t            screen_rows  = 0;  // the map view's rows of the frame
    uint32_t            map_stride   = 0;  // the cell grid's stride (the frame width unzoomed)
    uint32_t            map_step     = 1;
    bool                zoomed       = false;
    double              view_x = 0, view_y = 0, zoom = 1;
    uint64_t            tick_ms      = 0;        // the tick count, the water's time base
    PortHdStarOffsets   star_offsets = {};       // each star layer's parallax offset
    plat::gpu::Texture* ground       = nullptr;  // the zoomed view's ground layer, a texel a map cell
    uint32_t            ground_width = 0;
    plat::gpu::Buffer*  hud          = nullptr;  // the zoomed view's HUD mask
    uint32_t            hud_size     = 0;
    const uint8_t*      fog_tables   = nullptr;  // the tileset's 32 shading tables of 256 bytes
    const double*       fog_weights  = nullptr;  // the terrain's palette weights (null: every colour alike)
    std::vector<std::array<float, 256>> blend_rows;  // the over tables' row shares, in slot order
    std::vector<std::array<int32_t, 4>> map_boxes;   // frame boxes that always show the classic picture
                                                     // (taken with the HD console and its resource icons)
    const PortHdConsoleGpu* console = nullptr;       // the HD console in use, drawn after the over pass
    const PortHdUiGpu*      ui      = nullptr;  // the UI overlay prepared for this frame, over the console
};

// hd_over_blend_rows
// The row shares (fit_blend_rows) of the over pass's blend tables, given as offsets into the scene's tables
// and their layout kinds; a table that does not fit in the blob gets no share (all 0).
std::vector<std::array<float, 256>> hd_over_blend_rows(const std::vector<uint32_t>& tables,
                                                       const std::vector<uint32_t>& modes,
                                                       const uint8_t* palette, const uint8_t* blob,
                                                       size_t blob_size);

// The over tables' row shares kept across frames: a table is fitted again only when the palette, its
// layout kind or its bytes changed, so a steady scene fits nothing.
class PortHdOverShares {
public:
    // rows: as hd_over_blend_rows gives them for these tables, from the kept fits where nothing changed.
    const std::vector<std::array<float, 256>>& rows(const std::vector<uint32_t>& tables,
                                                    const std::vector<uint32_t>& modes,
                                                    const uint8_t* palette, const uint8_t* blob,
                                                    size_t blob_size);
    // fits: the tables fitted so far (a count that only grows).
    uint64_t fits() const { return fits_; }
    void     clear();

private:
    struct Kept {
        bool                 fits_blob = false;
        uint32_t             mode      = 0;
        std::vector<uint8_t> bytes;  // the table's 65,536 bytes as fitted
    };
    std::vector<uint8_t>                palette_;
    std::vector<Kept>                   kept_;
    std::vector<std::array<float, 256>> rows_;
    uint64_t                            fits_ = 0;
};

// hd_blend_weight
// The classic frame's weight over the HD frame at the art mix: 1 - smootherstep(mix).
float hd_blend_weight(float mix);

// The HD tileset on the GPU, uploaded when the scene's tileset changes: its megatile atlas and creep edges,
// with water the mask atlas, both normal sets and the water-of-megatile table, with a star field its atlas
// and index. Only the atlas is needed; a part that fails to upload drops only what needs it.
class PortHdTilesetGpu {
public:
    explicit PortHdTilesetGpu(plat::gpu::Device* device) : device_(device) {}
    ~PortHdTilesetGpu() { release(); }
    PortHdTilesetGpu(const PortHdTilesetGpu&)            = delete;
    PortHdTilesetGpu& operator=(const PortHdTilesetGpu&) = delete;

    // upload: the art's textures through the copy pass when it is not the art uploaded now; answers
    // whether the atlas is there (a failed atlas keeps nothing: the classic terrain shows).
    bool upload(plat::gpu::CopyPass* copy, const PortHdTilesetArt* art);
    void release();

    const PortHdTilesetArt* art() const { return atlas_ != nullptr ? art_ : nullptr; }
    plat::gpu::Texture*     atlas() const { return atlas_; }
    plat::gpu::Texture*     creep() const { return creep_; }
    // water: the mask atlas, both normal sets and the table are all there.
    bool water() const {
        return water_mask_ != nullptr && normals_[0] != nullptr && normals_[1] != nullptr &&
               water_of_ != nullptr;
    }
    plat::gpu::Texture* water_mask() const { return water_mask_; }
    plat::gpu::Texture* normals(int set) const { return normals_[size_t(set & 1)]; }
    plat::gpu::Buffer*  water_of() const { return water_of_; }
    bool                stars() const { return star_atlas_ != nullptr && star_index_ != nullptr; }
    plat::gpu::Texture* star_atlas() const { return star_atlas_; }
    plat::gpu::Buffer*  star_index() const { return star_index_; }

private:
    plat::gpu::Device*                 device_     = nullptr;
    const PortHdTilesetArt*            art_        = nullptr;
    plat::gpu::Texture*                atlas_      = nullptr;
    plat::gpu::Texture*                creep_      = nullptr;
    plat::gpu::Texture*                water_mask_ = nullptr;
    std::array<plat::gpu::Texture*, 2> normals_    = {};
    plat::gpu::Buffer*                 water_of_   = nullptr;
    plat::gpu::Texture*                star_atlas_ = nullptr;
    plat::gpu::Buffer*                 star_index_ = nullptr;
};

// hd_base_params
// The base pass's parameters at the scale (`only_over` for the over pass) from the inputs and the uploaded
// tileset (null: no HD terrain), the terrain fog from `hd.fog` and the tileset's shading tables.
PortHdBaseParams hd_base_params(const PortHdPassInputs& in, const PortHdTilesetGpu* tiles, int32_t scale,
                                bool only_over, const uint8_t* palette, bool transition);

// The base and blend pipelines, the HD target and the transition target.
class PortHdFramePass {
public:
    explicit PortHdFramePass(plat::gpu::Device* device);
    ~PortHdFramePass();
    PortHdFramePass(const PortHdFramePass&)            = delete;
    PortHdFramePass& operator=(const PortHdFramePass&) = delete;

    // Whether the base pipeline exists (the core's other half beside the sprite pipeline).
    bool ready() const { return base_ != nullptr; }
    // blends: the fade's blend pipeline exists (without it no classic frame is laid over the HD one).
    bool blends() const { return blend_ != nullptr; }

    // ensure_targets: the HD target at the size (kept when it is that size already); false when it cannot be
    // made, with nothing kept. ensure_transition_target: the transition target at the same size.
    bool                ensure_targets(int32_t width, int32_t height);
    bool                ensure_transition_target();
    plat::gpu::Texture* target() const { return target_; }
    plat::gpu::Texture* transition_target() const { return transition_; }
    int32_t             width() const { return width_; }
    int32_t             height() const { return height_; }
    void                release_targets();

    // run
    // One HD frame into the HD target (the transition target in the transition pass, which is transparent
    // where no HD item lies and has no over pass and no fade): the base, the draws through the sprite pass,
    // the over pass and, when `classic_weight` is above 0, the classic frame over it all at that weight.
    // With the batch pass and runs over the draws (PortHdItems::build_runs), batch runs are drawn as
    // instances of the batch pipeline; without, or when the records cannot be uploaded, every draw alone.
    // Distortions read the scene copy (without one they are not drawn).
    bool run(plat::gpu::CommandBuffer* cb, const PortHdPassInputs& in, const PortHdTilesetGpu* tiles,
             int32_t scale, const uint8_t* palette, PortHdSpritePass* sprites,
             const std::vector<PortHdDraw>& draws, float classic_weight, bool transition,
             PortHdBatchPass* batch = nullptr, const std::vector<PortHdRun>& runs = {},
             PortHdSceneCopy* copy = nullptr);

private:
    void draw_base(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, const PortHdPassInputs& in,
                   const PortHdTilesetGpu* tiles, const PortHdBaseParams& params, const float* palette,
                   const float* shares);

    plat::gpu::Device*           device_     = nullptr;
    plat::gpu::GraphicsPipeline* base_       = nullptr;
    plat::gpu::GraphicsPipeline* blend_      = nullptr;
    plat::gpu::Sampler*          nearest_    = nullptr;
    plat::gpu::Sampler*          linear_     = nullptr;
    plat::gpu::Buffer*           empty_      = nullptr;  // stands in for a missing storage buffer
    plat::gpu::Texture*          target_     = nullptr;
    plat::gpu::Texture*          transition_ = nullptr;
    int32_t                      width_      = 0;
    int32_t                      height_     = 0;
};
