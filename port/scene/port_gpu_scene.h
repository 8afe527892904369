// The GPU scene: a published PortSceneList composed into the map picture and the shown screen by compute
// passes on the GPU, in the buffers and the order of port_scene_passes.h (whose C++ reference is its
// oracle).
//
// The sixteen storage buffers grow by doubling (from 64 KB when new, at least 256 bytes) and are kept; every
// run uploads the list's data through one transfer buffer in 16-byte aligned pieces (the inputs that only the
// passes read only in the range that changed since their last upload) and records one compute pass per
// dispatch into the command buffer it is given, so that the frame's passes run in the order the plan gives
// them. Main thread only, on the device's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_passes.h"

namespace plat::gpu {
struct Device;
struct Buffer;
struct CommandBuffer;
struct ComputePipeline;
struct TransferBuffer;
}  // namespace plat::gpu

// The screen a full-colour run may finish whole (SceneScreen): the frame's palette indexes and the
// presenter's cover mask, a byte per pixel each, at the frame's size.
struct SceneScreen {
    const uint8_t* indexes = nullptr;
    const uint8_t* cover   = nullptr;
    int            width   = 0;
    int            height  = 0;
};

class PortGpuScene {
public:
    explicit PortGpuScene(plat::gpu::Device* device);
    ~PortGpuScene();
    PortGpuScene(const PortGpuScene&)            = delete;
    PortGpuScene& operator=(const PortGpuScene&) = delete;

    // ready: the CSScene, CSDistort, CSShow and copy pipelines exist.
    bool ready() const;
    // hud_ready: the HUD pass exists, which draws a render view's list onto the screen.
    bool hud_ready() const { return hud_ != nullptr; }
    // fog_light_ready: the fog light pass exists (else the processor makes the light grid).
    bool fog_light_ready() const { return fog_light_ != nullptr; }
    // full_ready: the full-colour pipelines exist (the HUD pass's too when the 8-bit one exists).
    bool full_ready() const;
    // record: uploads the list and records its passes into cb; false when a buffer or the upload cannot be
    // made (nothing is recorded then). With a full-colour palette (256 x 4 bytes) and full_ready the passes
    // draw in full colour too (port_full_scene.h).
    // With fade_prims (the list's primCount primitives as the HD renderer rewrote them, while its art fades)
    // the passes run twice: over the list's own primitives, whose shown screen is then copied into the fade
    // copy (the classic frame the fade lays over the HD one), and again over fade_prims, uploaded from room
    // kept in the same transfer buffer, so the run ends with the picture the HD pass builds on.
    // With a screen, a full-colour run of the unzoomed view without a fade also makes the shown frame: the
    // picture the presenter's compose would make of the frame, the cover and the RGB shown screen (each
    // pixel opaque RGBA: the map's colour where the cover and the view mask are set, black where only the
    // cover is, else the frame's own colour through the palette), which the presenter copies instead.
    bool record(const PortSceneList& list, plat::gpu::CommandBuffer* cb,
                const uint8_t* full_palette = nullptr, const PortScenePrim* fade_prims = nullptr,
                const SceneScreen* screen = nullptr);
    // compose: record on a command buffer of its own, submit, wait, and read back the map picture (output
    // width x rows), the shown screen and the ring misses of the frame; in full colour also the two RGB
    // pictures when asked for. A null map or shown is not read back.
    bool compose(const PortSceneList& list, std::vector<uint8_t>* map, std::vector<uint8_t>* shown,
                 uint32_t* misses, const uint8_t* full_palette = nullptr,
                 std::vector<uint8_t>* map_rgb = nullptr, std::vector<uint8_t>* shown_rgb = nullptr);
    // set_marks: what the HD renderer asks of gTouched in every run from now on (none at first).
    void set_marks(const SceneMarks& marks) { marks_ = marks; }
    // set_fixed_time: the looks' and areas' animation time of every run from now on (milliseconds; -1 the
    // clock's), so that a capture or a comparison sees one moment.
    void set_fixed_time(int64_t ms) { fixed_time_ = ms; }
    // ran_full: the last recorded run drew in full colour; shown_rgb_buffer its RGB shown screen.
    bool               ran_full() const { return ran_full_; }
    plat::gpu::Buffer* shown_rgb_buffer() const;
    // framed_buffer: the last run's shown frame (a word per frame pixel, rows of the frame's width), null
    // when the last run made none.
    plat::gpu::Buffer* framed_buffer() const { return framed_ran_ ? framed_ : nullptr; }
    // The shown screen of the last run (the presenter takes its covered pixels from it).
    plat::gpu::Buffer* shown_buffer() const;
    // The map picture of the last run and its RGB words (after a full-colour run): the present's ground.
    plat::gpu::Buffer* map_buffer() const;
    plat::gpu::Buffer* map_rgb_buffer() const;
    // The buffers of the last run that the HD pass reads: gTouched (five planes of the map picture's size:
    // marks, colour under, blend row, then the ranks), gSlots (the tile ring), gFrame (the raw bytes with the
    // fog grid), gHud (what was drawn over a render view) and gTables (the colour tables, the warp flash's
    // picture among them).
    plat::gpu::Buffer* touched_buffer() const;
    plat::gpu::Buffer* ring_buffer() const;
    plat::gpu::Buffer* frame_buffer() const;
    plat::gpu::Buffer* hud_buffer() const;
    // The fade copy of the last run's shown screen (null or 0 bytes when the last run made none; the buffer
    // is kept for later fades) and how many fade copies were made since the scene was made.
    plat::gpu::Buffer* fade_copy_buffer() const { return fade_copy_size_ > 0 ? fade_copy_ : nullptr; }
    uint32_t           fade_copy_size() const { return fade_copy_size_; }
    uint32_t           fade_copies() const { return fade_copies_; }
    plat::gpu::Buffer* tables_buffer() const;
    const SceneLayout& layout() const { return layout_; }
    // last_upload_bytes: what the last recorded run uploaded (16-byte pieces): the inputs only where they
    // changed since their last upload, the buffers the passes write whole.
    uint32_t last_upload_bytes() const { return last_upload_bytes_; }
    // last_redrawn_bins: of the map's bins (32 x 32 output samples), how many the last recorded run drew
    // again, and last_bins how many there were: a run whose list differs from the one before only in some
    // bins' primitives draws only those bins, the rest of the map kept from that run (see redraw_rects).
    uint32_t last_redrawn_bins() const { return redrawn_bins_; }
    uint32_t last_bins() const { return bins_; }
    // last_shown_rows: of the view's rows, how many the last run's show pass ran on: a redraw shows only
    // the rows of the bins drawn again and those whose shown screens or shown frame changed.
    uint32_t last_shown_rows() const { return shown_rows_; }
    // last_shown_samples: the samples the show pass ran on, in a redraw only the columns that changed (one
    // in two of its rectangles counts twice).
    uint32_t last_shown_samples() const { return shown_samples_; }
    // last_ran_light: the last run dispatched the fog light; a redraw with the same fog keeps the last one's.
    bool last_ran_light() const { return light_ran_; }

private:
    // ensure: the slot's buffer holds at least `size` bytes; *made_new is set when it was made anew.
    bool ensure(int slot, uint32_t size, bool* made_new = nullptr);
    // forget_uploads: the kept inputs go up whole at the next run (after a run that failed half way).
    void forget_uploads();
    // ensure_fade_copy: the fade copy holds at least `size` bytes (grown as the storage buffers grow).
    bool ensure_fade_copy(uint32_t size);
    // redraw_rects: whether this run may keep the map the last run drew outside the bins whose primitives
    // changed or read raw bytes that changed, and those bins' rectangles (rows of bins, each its changed
    // span) in *rects; *raw_kept tells whether the raw bytes are the last run's.
    bool redraw_rects(const PortSceneList& list, const SceneParams& params, const FullLayout& full_layout,
                      bool full, bool plain, std::vector<SceneRedrawRect>* rects, bool* raw_kept);
    // keep_last_run: what this run drew from, for the next run's redraw_rects.
    void keep_last_run(const SceneParams& params, const FullLayout& full_layout, bool full, bool plain,
                       uint32_t prim_count);

    plat::gpu::Device*          device_      = nullptr;
    plat::gpu::ComputePipeline* scene_       = nullptr;
    plat::gpu::ComputePipeline* scene_one_   = nullptr;  // the map pass at step 1 (CSSceneStepOne)
    plat::gpu::ComputePipeline* distort_     = nullptr;
    plat::gpu::ComputePipeline* show_        = nullptr;
    plat::gpu::ComputePipeline* hud_         = nullptr;
    plat::gpu::ComputePipeline* copy_        = nullptr;
    plat::gpu::ComputePipeline* fog_light_   = nullptr;
    plat::gpu::Buffer*          buffers_[16] = {};
    uint32_t                    sizes_[16]   = {};
    plat::gpu::TransferBuffer*  upload_      = nullptr;
    uint32_t                    upload_size_ = 0;
    plat::gpu::TransferBuffer*  down_        = nullptr;  // compose's read-back
    uint32_t                    down_size_   = 0;
    SceneLayout                 layout_;
    SceneBuffers                staged_;
    std::vector<uint8_t>        uploaded_[16];  // the kept inputs as the device holds them
    uint32_t                    last_upload_bytes_ = 0;
    plat::gpu::Buffer*          fade_copy_         = nullptr;
    uint32_t                    fade_capacity_     = 0;
    uint32_t                    fade_copy_size_    = 0;
    uint32_t                    fade_copies_       = 0;
    SceneMarks                  marks_;

    // The last run whose map the next run may keep in part: the inputs it drew it from.
    struct LastRun {
        bool                 valid  = false;
        bool                 full   = false;
        bool                 plain  = false;
        bool                 framed = false;  // it made the shown frame the device holds
        bool                 lit    = false;  // its gFrame holds the fog light of `fog`
        FogLightParams       fog{};
        SceneLayout          layout;
        SceneParams          params{};
        FullLayout           full_layout;
        std::vector<uint8_t> frame;
        std::vector<uint8_t> prims;
        std::vector<uint8_t> uniforms;  // the full-colour palette and fog blocks
    };
    LastRun  last_;
    uint32_t redrawn_bins_  = 0;
    uint32_t bins_          = 0;
    uint32_t shown_rows_    = 0;
    uint32_t shown_samples_ = 0;
    bool     light_ran_     = false;

    // The full-colour passes (port_full_scene.h) and their inputs' preparation.
    plat::gpu::ComputePipeline* scene_full_  = nullptr;
    plat::gpu::ComputePipeline* scene_plain_ = nullptr;  // for lists full_list_plain passes
    // Their forms at step 1 (CSSceneFullStepOne, CSSceneFullPlainStepOne).
    plat::gpu::ComputePipeline* scene_full_one_  = nullptr;
    plat::gpu::ComputePipeline* scene_plain_one_ = nullptr;
    plat::gpu::ComputePipeline* distort_full_    = nullptr;
    plat::gpu::ComputePipeline* show_full_       = nullptr;
    plat::gpu::ComputePipeline* hud_full_        = nullptr;
    FullColourPrep              full_prep_;
    bool                        ran_full_ = false;
    // The shown frame's pass (CSShowFull writing the frame too) and its buffer.
    plat::gpu::ComputePipeline* show_framed_     = nullptr;
    plat::gpu::Buffer*          framed_          = nullptr;
    uint32_t                    framed_capacity_ = 0;
    bool                        framed_ran_      = false;
    // The shown frame as it went up (the device holds it so before the show pass), and the screen's
    // indexes and cover, the view mask and the palette it was filled from.
    std::vector<uint32_t> framed_kept_;
    std::vector<uint8_t>  framed_indexes_;
    std::vector<uint8_t>  framed_cover_;
    std::vector<uint8_t>  framed_mask_;
    std::vector<uint8_t>  framed_palette_;
    int64_t               fixed_time_ = -1;
};

// --- the GPU scene of the program, on the presenter's device -------------------------------------------
// create_scene_pipelines: the scene's pipelines on the presenter's device (its start); true when they exist.
bool create_scene_pipelines();
// release_scene_gpu: buffers and pipelines released (the presenter's stop).
void release_scene_gpu();
// run_gpu_scene: the present's run on a taken list: the passes go into the presenter's shared command buffer
// and the shown screen to the presenter; with check (and the engine's frame in the list) the frame's work is
// submitted here, read back and compared (port_scene_check.h). True when the shown screen of this frame can
// be used; the caller clears the cover mask on false.
// With a screen a full-colour run also makes the shown frame (PortGpuScene::record), published as framed.
bool run_gpu_scene(const PortSceneList* list, const uint8_t* palette, bool check,
                   const SceneScreen* screen = nullptr);
// gpu_scene_hud_ready: the program's scene exists with its HUD pass, which composes a zoomed view.
bool gpu_scene_hud_ready();
// gpu_scene_fade_copies: how many fade copies of the shown screen the program's scene made since the
// presenter started (0 while it is stopped).
uint32_t gpu_scene_fade_copies();
// download_scene_shown: the shown screen read back on a command buffer of its own; false on any failure.
bool download_scene_shown(uint8_t* destination, uint32_t bytes);
