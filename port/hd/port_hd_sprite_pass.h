// The HD items drawn on the GPU: their textures uploaded as the files carry them (BC1 and BC3 blocks), the
// sprite pipeline (VSHdQuad and PSHdSprite, premultiplied alpha into an RGBA8 target) and one item's
// quad and parameters. Without BC1 and BC3 sampling on the device no HD art is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/hd/port_hd_fits.h"
#include "port/hd/port_hd_items.h"
#include "port/hd/port_hd_light.h"
#include "port/hd/port_hd_texture.h"

// Vertex uniform 0 of VSHdQuad (std140).
struct PortHdQuadParams {
    float dst[4];  // x, y, width, height in target pixels
    float uv[4];   // u, v, du, dv (du negative when mirrored)
    float target_size[2];
    float unused[2];
};
static_assert(sizeof(PortHdQuadParams) == 48);

// Fragment uniform 0 of PSHdSprite (std140).
struct PortHdSpriteParams {
    float    team_colour[3];
    float    mode;
    float    has_team;
    float    fog_on;
    float    fog_scale;
    float    rank;
    uint32_t fog_base, fog_stride, map_width, map_rows;
    float    remap[3][4];
    float    effect[4];
    float    bright[32];
    float    threshold;
    float    mirror;
    uint32_t warp_table, warp_width;
    int32_t  warp_x, warp_y;
    uint32_t warp_height, rank_at;
    float    lit, emissive_on, light_scale;
    uint32_t light_count;
    float    lit_target[2];
    float    light_strength, lit_unused;
    float    map_at[4];
    uint32_t rank_layer_width, rank_step, rank_unused[2];
};
static_assert(sizeof(PortHdSpriteParams) == 336);

// The view of the frame the items are placed in: the art scale s and, when zoomed, the view's offset and
// zoom in game pixels; where the GPU scene keeps the fog grid (in its bytes) and the ranks of its classic
// drawing (in its marks), when it gave them.
struct PortHdView {
    int32_t  scale          = 2;
    bool     zoomed         = false;
    double   view_x         = 0;
    double   view_y         = 0;
    double   zoom           = 1;
    float    target_w       = 0;
    float    target_h       = 0;
    bool     fog_on         = false;  // the scene has a fog grid at fog_base, fog_stride bytes a row
    bool     fog_debug      = false;  // `hd.debug`: fogged items show their fog brightness in grey
    uint32_t fog_base       = 0;
    uint32_t fog_stride     = 0;
    uint32_t map_width      = 0;  // the scene's width and rows in pixels
    uint32_t map_rows       = 0;
    uint32_t rank_at        = 0;     // byte offset of the 16-bit rank plane in the marks, 0 without
    uint32_t rank_width     = 0;     // rank cells a row (the cell grid's stride)
    uint32_t rank_step      = 1;     // scene pixels a rank cell
    float    lighting       = 0;     // `hd.lighting`: the share of the lit colour (0 unlit)
    float    light_strength = 0.5f;  // `hd.light.strength`
    uint32_t light_count    = 0;     // the frame's lights in the light buffer
};

// What every item of a frame reads beside its own values: the GPU scene's buffers (null when it gave none:
// the fog, the rank test and the warp flash then drop out), the light buffer, the fog matrices, the palette
// and the view.
struct PortHdSpriteScene {
    plat::gpu::Buffer*         frame   = nullptr;  // the scene's bytes, which hold the fog grid
    plat::gpu::Buffer*         tables  = nullptr;  // the scene's tables, which hold the warp flash's picture
    plat::gpu::Buffer*         touched = nullptr;  // the scene's marks, the ranks after three planes
    plat::gpu::Buffer*         lights  = nullptr;  // HdLight records
    PortHdFogRows              fog     = hd_identity_fog();
    std::array<float, 256 * 4> palette = {};
    PortHdView                 view;
};

// hd_item_quad
// The item's quad in the target and its rectangle in the art's textures (slot_w x slot_h, the diffuse size
// rounded up to multiples of 4).
PortHdQuadParams hd_item_quad(const PortHdItem& item, const PortHdView& view, int32_t slot_w, int32_t slot_h);

// hd_item_sprite_params
// The item's fragment parameters from the frame's palette (256 entries of 4 bytes) and the scene's tables:
// its mode and rank; its team colour when it takes one and its art has a teamcolor layer (shade 0 of the
// slot's true colours when the player has a custom colour, else the palette's colour at its base index);
// the remap fit of its table (sprites and cloaking), the blend fit of a translucent item's table, and the
// luminance table of distortion and cloaking values.
PortHdSpriteParams hd_item_sprite_params(const PortHdItem& item, const PortHdView& view,
                                         const uint8_t* palette, const uint8_t* tables = nullptr,
                                         int32_t tables_size = 0);
// The same with the frame's kept fits (their palette and tables), which fit each table only once.
PortHdSpriteParams hd_item_sprite_params(const PortHdItem& item, const PortHdView& view,
                                         PortHdColourFits& fits);

// hd_gpu_texture_format
// The GPU format of a texture kind: BC1 for kind 1, BC3 for kind 3, none for the others.
plat::gpu::TextureFormat hd_gpu_texture_format(uint32_t kind);

// upload_hd_texture
// A sampled texture of the art's blocks, filled through an upload buffer in the copy pass (released when
// the copy is done with it); null when the device refuses it.
plat::gpu::Texture* upload_hd_texture(plat::gpu::Device* device, plat::gpu::CopyPass* copy,
                                      const PortHdTexture& texture);

// make_hd_shader
// One of the HD shaders compiled into the program (table kHdShaders) with its resource counts; null when
// it is missing or the device refuses it.
plat::gpu::Shader* make_hd_shader(plat::gpu::Device* device, const char* name, plat::gpu::ShaderStage stage,
                                  uint32_t samplers, uint32_t storage_buffers, uint32_t uniforms);

// A shader's resource counts.
struct PortHdShaderCounts {
    uint32_t samplers        = 0;
    uint32_t storage_buffers = 0;
    uint32_t uniforms        = 0;
};

// make_hd_pipeline
// A pipeline of two HD shaders into an RGBA8 target, premultiplied or not blended; the shaders are released.
// Null when either shader or the pipeline cannot be made.
plat::gpu::GraphicsPipeline* make_hd_pipeline(plat::gpu::Device* device, const char* vertex,
                                              PortHdShaderCounts vertex_counts, const char* fragment,
                                              PortHdShaderCounts fragment_counts, bool premultiplied);

// make_linear_sampler
// The bilinear sampler the HD passes read their art through; null when the device cannot make it.
plat::gpu::Sampler* make_linear_sampler(plat::gpu::Device* device);

// One HD item drawn by the sprite pass (or in a batch run, which names its animations by `art`): its
// textures (the lighting layers null when the art has none), quad and parameters.
struct PortHdDraw {
    plat::gpu::Texture* diffuse  = nullptr;
    plat::gpu::Texture* team     = nullptr;  // for a distortion: the scene copy
    plat::gpu::Texture* emissive = nullptr;
    plat::gpu::Texture* normal   = nullptr;
    plat::gpu::Texture* specular = nullptr;
    plat::gpu::Texture* ao_depth = nullptr;
    PortHdQuadParams    quad{};
    PortHdSpriteParams  params{};
    int32_t             art = -1;  // the art id, by which batch runs name their animations
};

// hd_frame_light_records
// The frame's lights as the sprite shader reads them: at most 512, and in a zoomed view their place
// (x - view x, y - view y) and radius divided by the zoom.
std::vector<HdLight> hd_frame_light_records(const HdLight* lights, int32_t count, const PortHdView& view);

// Where the target was drawn since distortion last copied it: cells of 32 x 32 target pixels, each with
// the stamp of the last draw over it. A distortion needs a fresh copy only when a cell under its reach holds
// a draw made since the copy, so that distortions side by side share one copy.
class PortHdCoverageGrid {
public:
    // begin: all cells 0 for a target of the size, stamp 1, no copy made yet.
    void begin(int32_t width, int32_t height);
    // mark: the quad's rectangle (x + min(w, 0), y, |w|, h, clamped to the target) gets the stamp, which
    // then grows by one.
    void mark(const float dst[4]);
    // needs_copy: no copy was made yet, or a cell of [x + min(w, 0) - margin, x + |w| + margin] x [y, y + h]
    // was marked since the last copy.
    bool needs_copy(const float dst[4], int32_t margin) const;
    // copied: the copy now holds everything drawn so far.
    void copied() {
        copy_stamp_ = stamp_;
        copied_     = true;
    }

private:
    bool cells_of(double x0, double y0, double x1, double y1, int32_t* c0, int32_t* r0, int32_t* c1,
                  int32_t* r1) const;

    std::vector<uint32_t> cells_;
    int32_t               columns_    = 0;
    int32_t               rows_       = 0;
    int32_t               width_      = 0;
    int32_t               height_     = 0;
    uint32_t              stamp_      = 1;
    uint32_t              copy_stamp_ = 0;
    bool                  copied_     = false;
};

// hd_distortion_margin: how far sideways a distortion reads the scene copy, in target pixels:
// ceil(max |value| x scale) + 2.
int32_t hd_distortion_margin(const PortHdSpriteParams& params, int32_t scale);

// The scene copy distortion reads (an RGBA8 texture at the target's size, remade when that changes) and its
// coverage grid.
class PortHdSceneCopy {
public:
    explicit PortHdSceneCopy(plat::gpu::Device* device) : device_(device) {}
    ~PortHdSceneCopy();
    PortHdSceneCopy(const PortHdSceneCopy&)            = delete;
    PortHdSceneCopy& operator=(const PortHdSceneCopy&) = delete;

    PortHdCoverageGrid& grid() { return grid_; }
    // copy: the whole target into the copy, outside any pass; false when the copy cannot be made.
    bool copy(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, int32_t width, int32_t height);
    plat::gpu::Texture* texture() const { return texture_; }
    // The copies made since the counter was last reset (tests and the frame log).
    int32_t copies() const { return copies_; }
    void    reset_copies() { copies_ = 0; }

private:
    plat::gpu::Device*  device_  = nullptr;
    plat::gpu::Texture* texture_ = nullptr;
    int32_t             width_   = 0;
    int32_t             height_  = 0;
    int32_t             copies_  = 0;
    PortHdCoverageGrid  grid_;
};

// The sprite pipeline and its linear sampler.
class PortHdSpritePass {
public:
    explicit PortHdSpritePass(plat::gpu::Device* device);
    ~PortHdSpritePass();
    PortHdSpritePass(const PortHdSpritePass&)            = delete;
    PortHdSpritePass& operator=(const PortHdSpritePass&) = delete;

    // Whether the pipeline exists (the shaders built and the device samples BC1 and BC3).
    bool ready() const { return pipeline_ != nullptr; }

    // set_scene: the frame's shared inputs, read by every draw until the next call.
    void                     set_scene(const PortHdSpriteScene& scene) { scene_ = scene; }
    const PortHdSpriteScene& scene() const { return scene_; }

    // draw
    // One item with its diffuse and teamcolor textures (the diffuse in place of a missing teamcolor). What
    // needs a scene buffer that is missing drops out: the fog without the bytes, the rank test without the
    // marks; a warp flash without the tables is not drawn.
    void draw(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, plat::gpu::Texture* diffuse,
              plat::gpu::Texture* team, const PortHdQuadParams& quad, const PortHdSpriteParams& params);
    // The same with the draw's lighting layers (each missing one replaced by the diffuse).
    void draw(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, const PortHdDraw& draw);

    // upload_lights
    // The frame's light records into the pass's light buffer (16 KiB, made on first use) through a copy
    // pass on the command buffer, before the render pass; answers the lights the draws will read (0 when
    // the buffer cannot be made).
    uint32_t           upload_lights(plat::gpu::CommandBuffer* cb, const std::vector<HdLight>& lights);
    plat::gpu::Buffer* light_buffer() const { return lights_; }

private:
    plat::gpu::Device*           device_        = nullptr;
    plat::gpu::GraphicsPipeline* pipeline_      = nullptr;
    plat::gpu::Sampler*          linear_        = nullptr;
    plat::gpu::Buffer*           empty_         = nullptr;  // stands in for a missing storage buffer
    plat::gpu::Buffer*           lights_        = nullptr;
    plat::gpu::TransferBuffer*   lights_upload_ = nullptr;
    PortHdSpriteScene            scene_;
};

// One batched item (a record of the batch pipeline's buffer, std430).
struct PortHdSpriteRec {
    float dst[4];
    float uv[4];
    float team[4];   // team colour, HD kind
    float flags[4];  // has team, fog mode, rank, animation index in the run
    float remap[3][4];
    float effect[4];
};
static_assert(sizeof(PortHdSpriteRec) == 128);

// hd_sprite_record
// An item's record from its single-draw values and its animation's index among the run's.
PortHdSpriteRec hd_sprite_record(const PortHdQuadParams& quad, const PortHdSpriteParams& params, int32_t art);

// hd_batching_off
// VANTRELL_HD_NO_BATCH is true ("1", "true", "yes" or "on"): every item is drawn with the sprite pipeline.
bool hd_batching_off();

// The batch pipeline (VSHdBatch and PSHdBatch) and its record buffer, which grows by doubling from 64 KiB.
class PortHdBatchPass {
public:
    explicit PortHdBatchPass(plat::gpu::Device* device);
    ~PortHdBatchPass();
    PortHdBatchPass(const PortHdBatchPass&)            = delete;
    PortHdBatchPass& operator=(const PortHdBatchPass&) = delete;

    bool     ready() const { return pipeline_ != nullptr; }
    uint32_t capacity() const { return capacity_; }

    // set_scene: the frame's shared inputs (the scene's bytes and marks, the fog matrices, the view), read
    // by every draw until the next call.
    void set_scene(const PortHdSpriteScene& scene) { scene_ = scene; }

    // upload
    // The frame's records through a copy pass on the command buffer, before the render pass; false when the
    // buffer cannot hold them (the items are then drawn singly).
    bool upload(plat::gpu::CommandBuffer* cb, const std::vector<PortHdSpriteRec>& records);

    // draw
    // `count` records from `first` as instances, with the run's animations' diffuse and teamcolor textures
    // (at most 8 pairs; slots past them repeat the first).
    void draw(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, uint32_t first, uint32_t count,
              const std::vector<std::pair<plat::gpu::Texture*, plat::gpu::Texture*>>& arts, float target_w,
              float target_h);

private:
    plat::gpu::Device*           device_   = nullptr;
    plat::gpu::GraphicsPipeline* pipeline_ = nullptr;
    plat::gpu::Sampler*          linear_   = nullptr;
    plat::gpu::Buffer*           records_  = nullptr;
    plat::gpu::TransferBuffer*   upload_   = nullptr;
    uint32_t                     capacity_ = 0;
    PortHdSpriteScene            scene_;
};
