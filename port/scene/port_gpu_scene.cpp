#include "port/scene/port_gpu_scene.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_shader_table.h"
#include "port/device/port_gpu_device.h"
#include "port/device/port_present_steps.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_check.h"
#include "port/scene/port_scene_hd_calls.h"

// The scene's compute shaders (port/scene/shaders), compiled into the port library.
extern const plat::gpu::ShaderTable kSceneShaders;

namespace gpu = plat::gpu;

namespace {

// Buffer slots: the read-only set (0-7), then the read-write set (8-15), in the shaders' binding order.
enum Slot : int {
    kSlots,
    kTileset,
    kEntries,
    kAtlas,
    kPrims,
    kTables,
    kFrame,
    kPrev,
    kMap,
    kStats,
    kShown,
    kTouched,
    kMapRgb,
    kShownRgb,
    kPrevRgb,
    kHud,
};

gpu::ComputePipeline* make_pipeline(gpu::Device* device, const char* entry, uint32_t readonly,
                                    uint32_t readwrite, uint32_t uniforms = 1) {
    const gpu::EmbeddedShader* code = gpu::find_shader(kSceneShaders, entry);
    if (code == nullptr) {
        return nullptr;
    }
    gpu::ComputePipelineInfo info;
    info.code                      = code->words;
    info.code_words                = code->count;
    info.entry                     = entry;
    info.readonly_storage_buffers  = readonly;
    info.readwrite_storage_buffers = readwrite;
    info.uniform_buffers           = uniforms;
    info.threads_x = info.threads_y = 8;
    return gpu::create_compute_pipeline(device, info);
}

uint32_t grown(uint32_t current, uint32_t needed) {
    uint32_t size = current == 0 ? 65536 : current;
    while (size < needed) {
        size *= 2;
    }
    return std::max<uint32_t>(size, 256);
}

// grow_buffer: `buffer` holds at least `size` bytes; one too small is released and made anew at the grown
// size with `usage` (its content is not kept: the caller fills it again). False when it cannot be made.
bool grow_buffer(gpu::Device* device, gpu::Buffer** buffer, uint32_t* capacity, uint32_t size, uint32_t usage,
                 bool* made_new) {
    if (*buffer != nullptr && *capacity >= size) {
        return true;
    }
    if (made_new != nullptr) {
        *made_new = true;
    }
    if (*buffer != nullptr) {
        gpu::release_buffer(device, *buffer);
    }
    const uint32_t next = grown(*capacity, size);
    *buffer             = gpu::create_buffer(device, usage, next);
    *capacity           = *buffer != nullptr ? next : 0;
    return *buffer != nullptr;
}

// grow_transfer: as grow_buffer, for the transfer buffers the runs' uploads and read-backs go through.
bool grow_transfer(gpu::Device* device, gpu::TransferBuffer** buffer, uint32_t* capacity, uint32_t size,
                   gpu::TransferUsage usage) {
    if (*buffer != nullptr && *capacity >= size) {
        return true;
    }
    if (*buffer != nullptr) {
        gpu::release_transfer_buffer(device, *buffer);
    }
    const uint32_t next = grown(*capacity, size);
    *buffer             = gpu::create_transfer_buffer(device, usage, next);
    *capacity           = *buffer != nullptr ? next : 0;
    return *buffer != nullptr;
}

const std::vector<uint8_t>& staged_slot(const SceneBuffers& b, int slot) {
    const std::vector<uint8_t>* all[16] = {
        &b.slots, &b.tileset, &b.entries, &b.atlas,   &b.prims,   &b.tables,    &b.frame,    &b.prev,
        &b.map,   &b.stats,   &b.shown,   &b.touched, &b.map_rgb, &b.shown_rgb, &b.prev_rgb, &b.hud};
    return *all[slot];
}

// Words [first, first + count) of one buffer into the same words of another, by the copy pipeline.
void copy_buffer_words(gpu::CommandBuffer* cb, gpu::ComputePipeline* copy, gpu::Buffer* from, gpu::Buffer* to,
                       uint32_t first, uint32_t count) {
    SceneParams s{};
    s.gFirst                 = first;
    s.gLast                  = count;
    const uint32_t row_words = 64 * 8;
    gpu::push_compute_uniform_data(cb, 0, &s, sizeof s);
    gpu::StorageBufferWrite write{to, false};
    gpu::ComputePass*       pass = gpu::begin_compute_pass(cb, &write, 1);
    gpu::bind_compute_pipeline(pass, copy);
    gpu::bind_compute_storage_buffers(pass, 0, &from, 1);
    gpu::dispatch(pass, 64, (s.gLast + row_words * 8 - 1) / (row_words * 8), 1);
    gpu::end_compute_pass(pass);
}

// The plan's passes as compute passes of one command buffer.
class GpuSink : public ScenePassSink {
public:
    GpuSink(gpu::CommandBuffer* cb, gpu::Buffer* const* buffers, gpu::ComputePipeline* scene,
            gpu::ComputePipeline* distort, gpu::ComputePipeline* show, gpu::ComputePipeline* hud,
            gpu::ComputePipeline* copy)
        : cb_(cb), buffers_(buffers), scene_(scene), distort_(distort), show_(show), hud_(hud), copy_(copy) {}

    // use_full: the passes run in full colour with the prepared blocks.
    void use_full(const FullColourPrep* prep, gpu::ComputePipeline* scene, gpu::ComputePipeline* distort,
                  gpu::ComputePipeline* show, gpu::ComputePipeline* hud) {
        full_         = prep;
        scene_full_   = scene;
        distort_full_ = distort;
        show_full_    = show;
        hud_full_     = hud;
    }

    // use_framed: the full-colour show pass writes the shown frame too, into `framed`.
    void use_framed(gpu::ComputePipeline* show, gpu::Buffer* framed) {
        show_framed_ = show;
        framed_      = framed;
    }

    void copy_prev(uint32_t offset, uint32_t size) override {
        if (size == 0) {
            return;
        }
        copy_words(kMap, kPrev, offset / 4, (size + 3) / 4);
        if (full_ != nullptr) {
            copy_words(kMapRgb, kPrevRgb, offset, size);  // a word per sample
        }
    }

    void dispatch(SceneEntry entry, const SceneParams& params, const HudParams& hud, uint32_t groups_x,
                  uint32_t groups_y) override {
        const bool            full     = full_ != nullptr;
        gpu::ComputePipeline* pipeline = entry == SceneEntry::kScene     ? (full ? scene_full_ : scene_)
                                         : entry == SceneEntry::kDistort ? (full ? distort_full_ : distort_)
                                         : entry == SceneEntry::kShow    ? (full ? show_full_ : show_)
                                         : entry == SceneEntry::kHud     ? (full ? hud_full_ : hud_)
                                                                         : nullptr;
        const bool            framing =
            full && entry == SceneEntry::kShow && show_framed_ != nullptr && framed_ != nullptr;
        if (framing) {
            pipeline = show_framed_;
        }
        if (pipeline == nullptr || groups_x == 0 || groups_y == 0) {
            return;
        }
        gpu::push_compute_uniform_data(cb_, 0, &params, sizeof params);
        if (entry == SceneEntry::kHud || full) {
            HudParams h = hud;
            h.gHudFull  = full && entry == SceneEntry::kHud ? 1 : 0;
            gpu::push_compute_uniform_data(cb_, 2, &h, sizeof h);
        }
        if (full) {
            gpu::push_compute_uniform_data(cb_, 1, &full_->params(), sizeof(FullParams));
            gpu::push_compute_uniform_data(cb_, 3, &full_->fog(), sizeof(FogParams));
        }
        gpu::StorageBufferWrite writes[8];
        for (int i = 0; i < 8; ++i) {
            writes[i] = {buffers_[kMap + i], false};
        }
        // The shown frame takes the HUD marks' slot, which the show pass leaves alone.
        if (framing) {
            writes[kHud - kMap] = {framed_, false};
        }
        gpu::ComputePass* pass = gpu::begin_compute_pass(cb_, writes, 8);
        gpu::bind_compute_pipeline(pass, pipeline);
        gpu::bind_compute_storage_buffers(pass, 0, buffers_, 8);
        gpu::dispatch(pass, groups_x, groups_y, 1);
        gpu::end_compute_pass(pass);
    }

private:
    void copy_words(int from, int to, uint32_t first, uint32_t count) {
        copy_buffer_words(cb_, copy_, buffers_[from], buffers_[to], first, count);
    }

    gpu::CommandBuffer*   cb_;
    gpu::Buffer* const*   buffers_;
    gpu::ComputePipeline* scene_;
    gpu::ComputePipeline* distort_;
    gpu::ComputePipeline* show_;
    gpu::ComputePipeline* hud_;
    gpu::ComputePipeline* copy_;
    const FullColourPrep* full_         = nullptr;
    gpu::ComputePipeline* scene_full_   = nullptr;
    gpu::ComputePipeline* distort_full_ = nullptr;
    gpu::ComputePipeline* show_full_    = nullptr;
    gpu::ComputePipeline* hud_full_     = nullptr;
    gpu::ComputePipeline* show_framed_  = nullptr;
    gpu::Buffer*          framed_       = nullptr;
};

}  // namespace

PortGpuScene::PortGpuScene(gpu::Device* device) : device_(device) {
    if (device_ == nullptr) {
        return;
    }
    scene_     = make_pipeline(device_, "CSScene", 8, 8);
    scene_one_ = make_pipeline(device_, "CSSceneStepOne", 8, 8);
    distort_   = make_pipeline(device_, "CSDistort", 8, 8);
    show_      = make_pipeline(device_, "CSShow", 8, 8);
    hud_       = make_pipeline(device_, "CSHud", 8, 8, 3);
    copy_      = make_pipeline(device_, "CSCopy", 1, 1);
    fog_light_ = make_pipeline(device_, "CSFogLight", 0, 1);
    // The full-colour passes read the palette and team colours (slot 1) and the fog's matrices (slot 3).
    scene_full_      = make_pipeline(device_, "CSSceneFull", 8, 8, 4);
    scene_plain_     = make_pipeline(device_, "CSSceneFullPlain", 8, 8, 4);
    scene_full_one_  = make_pipeline(device_, "CSSceneFullStepOne", 8, 8, 4);
    scene_plain_one_ = make_pipeline(device_, "CSSceneFullPlainStepOne", 8, 8, 4);
    distort_full_    = make_pipeline(device_, "CSDistortFull", 8, 8, 4);
    show_full_       = make_pipeline(device_, "CSShowFull", 8, 8, 4);
    hud_full_        = make_pipeline(device_, "CSHudFull", 8, 8, 4);
    show_framed_     = make_pipeline(device_, "CSShowFramed", 8, 8, 4);
}

PortGpuScene::~PortGpuScene() {
    if (device_ == nullptr) {
        return;
    }
    for (gpu::Buffer*& b : buffers_) {
        if (b != nullptr) {
            gpu::release_buffer(device_, b);
        }
    }
    if (upload_ != nullptr) {
        gpu::release_transfer_buffer(device_, upload_);
    }
    if (down_ != nullptr) {
        gpu::release_transfer_buffer(device_, down_);
    }
    if (fade_copy_ != nullptr) {
        gpu::release_buffer(device_, fade_copy_);
    }
    if (framed_ != nullptr) {
        gpu::release_buffer(device_, framed_);
    }
    for (gpu::ComputePipeline* p :
         {scene_, scene_one_, distort_, show_, hud_, copy_, fog_light_, scene_full_, scene_plain_,
          scene_full_one_, scene_plain_one_, distort_full_, show_full_, hud_full_, show_framed_}) {
        if (p != nullptr) {
            gpu::release_compute_pipeline(device_, p);
        }
    }
}

bool PortGpuScene::ready() const {
    return scene_ != nullptr && distort_ != nullptr && show_ != nullptr && copy_ != nullptr;
}

gpu::Buffer* PortGpuScene::shown_buffer() const {
    return buffers_[kShown];
}

gpu::Buffer* PortGpuScene::map_buffer() const {
    return buffers_[kMap];
}

gpu::Buffer* PortGpuScene::map_rgb_buffer() const {
    return buffers_[kMapRgb];
}

gpu::Buffer* PortGpuScene::touched_buffer() const {
    return buffers_[kTouched];
}

gpu::Buffer* PortGpuScene::ring_buffer() const {
    return buffers_[kSlots];
}

gpu::Buffer* PortGpuScene::frame_buffer() const {
    return buffers_[kFrame];
}

gpu::Buffer* PortGpuScene::hud_buffer() const {
    return buffers_[kHud];
}

gpu::Buffer* PortGpuScene::tables_buffer() const {
    return buffers_[kTables];
}

bool PortGpuScene::full_ready() const {
    return scene_full_ != nullptr && distort_full_ != nullptr && show_full_ != nullptr &&
           (hud_ == nullptr || hud_full_ != nullptr);
}

gpu::Buffer* PortGpuScene::shown_rgb_buffer() const {
    return buffers_[kShownRgb];
}

bool PortGpuScene::ensure_fade_copy(uint32_t size) {
    return grow_buffer(device_, &fade_copy_, &fade_capacity_, size,
                       gpu::kBufferComputeStorageWrite | gpu::kBufferGraphicsStorageRead, nullptr);
}

void PortGpuScene::forget_uploads() {
    for (std::vector<uint8_t>& kept : uploaded_) {
        kept.clear();
    }
    // The buffers the passes write may hold half a run.
    last_.valid = false;
}

bool PortGpuScene::ensure(int slot, uint32_t size, bool* made_new) {
    // A buffer that grows is made anew; its content is uploaded again below.
    return grow_buffer(device_, &buffers_[slot], &sizes_[slot], size,
                       gpu::kBufferComputeStorageRead | gpu::kBufferComputeStorageWrite, made_new);
}

namespace {

// The inputs a run only reads, whose device copy stays as uploaded between runs: the ring, the tileset, the
// atlas entries and pixels, the primitives and the tables. gFrame and gPrev are written on the GPU (the fog
// light, the copies) and the read-write set by the passes; those go up whole every run.
bool kept_between_runs(int slot) {
    return slot <= kTables;
}

// The 16-byte aligned range [*first, *end) in which `now` differs from `before` (what the device holds), and
// in *differs_at the first byte that differs (or `before`'s end); false when nothing differs.
// Most inputs are the same from run to run (the atlas, megabytes of it): equal blocks are passed by memcmp,
// and only the block where they part is walked byte by byte.
constexpr size_t kCompareBlock = 4096;

bool changed_range(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, uint32_t* first,
                   uint32_t* end, size_t* differs_at = nullptr) {
    const size_t common = std::min(before.size(), now.size());
    size_t       lo     = 0;
    while (lo + kCompareBlock <= common &&
           std::memcmp(before.data() + lo, now.data() + lo, kCompareBlock) == 0) {
        lo += kCompareBlock;
    }
    while (lo < common && before[lo] == now[lo]) {
        ++lo;
    }
    if (differs_at != nullptr) {
        *differs_at = lo;
    }
    if (lo == now.size()) {
        return false;
    }
    size_t hi = now.size();
    if (now.size() <= before.size()) {
        while (hi >= lo + kCompareBlock && std::memcmp(before.data() + hi - kCompareBlock,
                                                       now.data() + hi - kCompareBlock, kCompareBlock) == 0) {
            hi -= kCompareBlock;
        }
        while (hi > lo && before[hi - 1] == now[hi - 1]) {
            --hi;
        }
    }
    *first = static_cast<uint32_t>(lo & ~size_t{15});
    *end   = static_cast<uint32_t>(std::min(now.size(), (hi + 15) & ~size_t{15}));
    return true;
}

// screen_framable: the run's show pass covers the screen's pixels at their own places: the unzoomed view's
// rows are the frame's first rows at its width, and the view mask is the frame's size.
bool screen_framable(const PortSceneList& list, const SceneLayout& layout, const SceneScreen* screen) {
    if (screen == nullptr || screen->indexes == nullptr || screen->cover == nullptr || screen->width <= 0 ||
        screen->height <= 0 || layout.hud_run || list.renderView != 0 || list.viewMask == nullptr) {
        return false;
    }
    const uint64_t pixels = uint64_t(screen->width) * uint64_t(screen->height);
    return list.outWidth == screen->width && list.screenWidth == screen->width &&
           list.screenHeight == screen->height && uint64_t{layout.shown_size} >= pixels &&
           pixels * 4 <= UINT32_MAX / 2;
}

// The output samples of a bin's side.
constexpr uint32_t kBinSamples = 32;

bool has_distortion(const PortSceneList& list) {
    const uint32_t end =
        std::min<uint32_t>(static_cast<uint32_t>(std::max(list.mapPrimCount, 0)), list.primCount);
    for (uint32_t i = 0; i < end; ++i) {
        if ((list.prims[i].kind & 0xFF) == kScenePrimDistort) {
            return true;
        }
    }
    return false;
}

// The layouts of two runs place the pictures alike; the raw bytes' offset and the frame's size follow the
// bin list's length and are compared through the bytes themselves.
bool same_pictures(const SceneLayout& a, const SceneLayout& b) {
    return a.bin_list_at == b.bin_list_at && a.over_starts_at == b.over_starts_at &&
           a.over_list_at == b.over_list_at && a.source_at == b.source_at && a.copied_at == b.copied_at &&
           a.map_size == b.map_size && a.shown_size == b.shown_size && a.map_height == b.map_height &&
           a.hud_run == b.hud_run;
}

// The parameters of two runs draw alike: all but the offsets that move with the bin list and the primitive
// count, the time, which only the look effects read (a run with them never keeps its map), and the end of
// the map's primitives, which the bins' comparison holds to each primitive they list.
bool same_params(SceneParams a, SceneParams b) {
    for (SceneParams* p : {&a, &b}) {
        p->gBytesAt = p->gExtraAt = p->gLooksAt = p->gMarksAt = p->gTimeMs = p->gLast = 0;
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_bytes(const std::vector<uint8_t>& a, size_t a_from, size_t a_end, const std::vector<uint8_t>& b,
                size_t b_from, size_t b_end) {
    if (a_end - a_from != b_end - b_from || a_end > a.size() || b_end > b.size()) {
        return false;
    }
    return std::memcmp(a.data() + a_from, b.data() + b_from, a_end - a_from) == 0;
}

uint32_t frame_word(const std::vector<uint8_t>& frame, size_t word) {
    uint32_t v = 0;
    if ((word + 1) * 4 <= frame.size()) {
        std::memcpy(&v, frame.data() + word * 4, 4);
    }
    return v;
}

// The end of the raw bytes and view mask in a run's frame: the full-colour blocks follow them.
uint32_t raw_end(const SceneLayout& layout, const FullLayout& full_layout, bool full, size_t frame_size) {
    return full ? full_layout.extra_at
                : static_cast<uint32_t>(std::min<size_t>(layout.frame_size, frame_size));
}

// The full-colour passes' palette and fog blocks as bytes, as a run that keeps its map compares them.
std::vector<uint8_t> full_uniform_bytes(const FullColourPrep& prep) {
    std::vector<uint8_t> bytes(sizeof(FullParams) + sizeof(FogParams));
    std::memcpy(bytes.data(), &prep.params(), sizeof(FullParams));
    std::memcpy(bytes.data() + sizeof(FullParams), &prep.fog(), sizeof(FogParams));
    return bytes;
}

uint32_t framed_bytes(const SceneScreen* screen) {
    return uint32_t(screen->width) * uint32_t(screen->height) * 4;
}

// fill_framed: the shown frame as the show pass finds it. Where the presenter's cover is set the compose
// shows the RGB shown screen, which the pass writes only under the view mask on the view's rows: those
// pixels are 0 (the pass writes the map's colour there), the other covered ones opaque black (the shown
// screen's zeros). Elsewhere the frame's own colour.
// Rows [first, end) of it, into the same rows of `out` (the whole frame).
void fill_framed(const PortSceneList& list, const SceneScreen& screen, const uint8_t* palette, uint32_t* out,
                 uint32_t first, uint32_t end) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = uint32_t{palette[i * 4]} | uint32_t{palette[i * 4 + 1]} << 8 |
                     uint32_t{palette[i * 4 + 2]} << 16 | 0xFF000000u;
    }
    const size_t view = size_t(screen.width) * size_t(std::min(list.outRows, screen.height));
    const size_t to   = size_t(screen.width) * std::min<size_t>(end, size_t(screen.height));
    for (size_t i = size_t(screen.width) * first; i < to; ++i) {
        const bool drawn = i < view && list.viewMask[i] != 0;
        out[i]           = screen.cover[i] == 0 ? colours[screen.indexes[i]] : drawn ? 0u : 0xFF000000u;
    }
}

bool same_row(const std::vector<uint8_t>& kept, const uint8_t* now, size_t at, size_t width) {
    return std::memcmp(kept.data() + at, now + at, width) == 0;
}

// The rows [first / row_bytes, end / row_bytes rounded up) of a byte range in a picture of row_bytes a row,
// as a band of the view's width.
SceneRedrawRect rows_of(uint32_t first, uint32_t end, uint32_t row_bytes, uint32_t width) {
    const uint32_t top    = first / row_bytes;
    const uint32_t bottom = static_cast<uint32_t>((uint64_t{end} + row_bytes - 1) / row_bytes);
    return {0, top, width, bottom};
}

// Columns closer than this join one rectangle of the show pass: a dispatch more costs more than the few
// samples between.
constexpr uint32_t kShowJoin = 32;

// The rectangles of `parts` sorted by their tops and joined where their rows meet and their columns overlap
// or lie within kShowJoin of each other. Joined ones may overlap others: the show pass writes a sample the
// same way twice.
std::vector<SceneRedrawRect> merged_rects(std::vector<SceneRedrawRect> parts) {
    std::sort(parts.begin(), parts.end(),
              [](const SceneRedrawRect& a, const SceneRedrawRect& b) { return a.top < b.top; });
    std::vector<SceneRedrawRect> out;
    for (const SceneRedrawRect& p : parts) {
        if (p.bottom <= p.top || p.right <= p.left) {
            continue;
        }
        bool joined = false;
        for (SceneRedrawRect& q : out) {
            if (p.top <= q.bottom && p.left <= q.right + kShowJoin && q.left <= p.right + kShowJoin) {
                q      = {std::min(q.left, p.left), q.top, std::max(q.right, p.right),
                          std::max(q.bottom, p.bottom)};
                joined = true;
                break;
            }
        }
        if (!joined) {
            out.push_back(p);
        }
    }
    return out;
}

// What a change in the raw bytes reaches: the bins of the map whose samples read a changed byte, and the
// primitives that do (by their place in the list), marked in `bins` and `prims`.
struct RawReach {
    std::vector<uint8_t> bins;
    std::vector<uint8_t> prims;
};

// raw_change_reach: the raw bytes' readers are the fog (its light grid, or its grid when the processor
// makes the light), the blits (their source rows), the fog light (the coarse grid and the ramp, into the
// light grid) and the show and HUD passes (the view mask after the raw data). A change in the coarse grid
// with the same fog light reaches the light words made from it, and through them the fog's samples that read
// those words; a change in the blits' rows reaches the blits. False when the change reaches what is not
// told apart here (the ramp, the light grid's own bytes, the view mask): the map is then drawn whole.
bool raw_change_reach(const PortSceneList& list, const SceneParams& params, uint32_t mask_at,
                      const uint8_t* now, const uint8_t* was, size_t size, bool light_same, RawReach* reach) {
    std::vector<uint8_t> changed(size, 0);
    std::vector<size_t>  coarse;
    const size_t         light_at   = list.lightAt > 0 ? static_cast<size_t>(list.lightAt) : size;
    const size_t         light_end  = light_at + static_cast<size_t>(std::max(list.lightSize, 0));
    const size_t         ramp_at    = static_cast<size_t>(std::max(list.lightParams[2], 0));
    const size_t         grid_at    = static_cast<size_t>(std::max(list.lightParams[0], 0));
    const size_t         grid       = static_cast<size_t>(std::max(list.lightParams[1], 0));
    const size_t         ring_x     = static_cast<size_t>(std::max(list.lightParams[3], 0));
    const size_t         ring_y     = static_cast<size_t>(std::max(list.lightParams[4], 0));
    const size_t         pitch      = static_cast<size_t>(std::max(list.lightParams[5], 0));
    const size_t         grid_end   = grid_at + grid * (ring_y + 3);
    const bool           gpu_light  = list.lightAt > 0;
    constexpr size_t     kRampBytes = 4096;
    for (size_t block = 0; block < size; block += 64) {
        const size_t n = std::min<size_t>(64, size - block);
        if (std::memcmp(now + block, was + block, n) == 0) {
            continue;
        }
        for (size_t i = block; i < block + n; ++i) {
            if (now[i] == was[i]) {
                continue;
            }
            if (i >= mask_at || (gpu_light && ((i >= light_at && i < light_end) ||
                                               (i >= ramp_at && i < ramp_at + kRampBytes)))) {
                return false;
            }
            if (gpu_light && i >= grid_at && i < grid_end) {
                if (!light_same || grid == 0) {
                    return false;
                }
                coarse.push_back(i - grid_at);
            }
            changed[i] = 1;
        }
    }
    // The light word (x, y) is made from the coarse grid's rows y / 4 + 1 and + 2 at columns x + 1 and + 2
    // (reference_fog_light), and lies at y * pitch + 4 x in the light grid.
    for (const size_t g : coarse) {
        const size_t row = g / grid, col = g % grid;
        for (size_t quad = row >= 2 ? row - 2 : 0; quad < row && quad < ring_y; ++quad) {
            for (size_t x = col >= 2 ? col - 2 : 0; x < col && x < ring_x; ++x) {
                for (size_t y = quad * 4; y < quad * 4 + 4; ++y) {
                    const size_t word = light_at + y * pitch + x * 4;
                    for (size_t k = word; k < word + 4 && k < light_end && k < size; ++k) {
                        changed[k] = 1;
                    }
                }
            }
        }
    }
    const auto changed_at = [&](int64_t at) { return at >= 0 && uint64_t(at) < size && changed[size_t(at)]; };
    const uint32_t bins_x = static_cast<uint32_t>(std::max(list.binsX, 0));
    const uint32_t bins_y = static_cast<uint32_t>(std::max(list.binsY, 0));
    reach->bins.assign(size_t{bins_x} * bins_y, 0);
    reach->prims.assign(list.primCount, 0);
    const int64_t step   = std::max<int64_t>(params.gStep, 1);
    const int64_t middle = step / 2;
    const int64_t cols   = std::max(list.outWidth, 0);
    const int64_t rows   = std::max(list.outRows, 0);
    for (uint32_t i = 0; i < list.primCount; ++i) {
        const PortScenePrim& p    = list.prims[i];
        const uint32_t       kind = p.kind & 0xFF;
        if (kind == kScenePrimBlit) {
            // Its source rows: clip1's width and height of bytes from its table offset (blit_source).
            const int64_t from = static_cast<uint32_t>(p.table);
            const int64_t end  = from + int64_t{p.clip1 & 0xFFFF} * int64_t{p.clip1 >> 16};
            for (int64_t at = from; at < end && !reach->prims[i]; ++at) {
                reach->prims[i] = changed_at(at);
            }
        } else if (kind == kScenePrimFog && cols > 0 && rows > 0) {
            // Sample (sx, sy) reads the four bytes from x + (sy / 8) * y + sx / 8 (apply_prim): the samples
            // of a cell of 8 x 8 screen pixels read alike.
            const int64_t fog_pitch = p.y;
            const int64_t cells_x   = ((cols - 1) * step + middle) / 8 + 1;
            const int64_t cells_y   = ((rows - 1) * step + middle) / 8 + 1;
            for (int64_t cy = 0; cy < cells_y; ++cy) {
                for (int64_t cx = 0; cx < cells_x; ++cx) {
                    const int64_t at = int64_t{static_cast<uint32_t>(p.x)} + cy * fog_pitch + cx;
                    if (!changed_at(at) && !changed_at(at + 1) && !changed_at(at + fog_pitch) &&
                        !changed_at(at + fog_pitch + 1)) {
                        continue;
                    }
                    // The output samples whose screen pixel col * step + middle lies in the cell.
                    const int64_t left   = std::max<int64_t>(0, (cx * 8 - middle + step - 1) / step);
                    const int64_t right  = std::min<int64_t>(cols - 1, (cx * 8 + 7 - middle) / step);
                    const int64_t top    = std::max<int64_t>(0, (cy * 8 - middle + step - 1) / step);
                    const int64_t bottom = std::min<int64_t>(rows - 1, (cy * 8 + 7 - middle) / step);
                    for (int64_t by = top / kBinSamples; by <= bottom / kBinSamples && by < bins_y; ++by) {
                        for (int64_t bx = left / kBinSamples; bx <= right / kBinSamples && bx < bins_x;
                             ++bx) {
                            reach->bins[size_t(by) * bins_x + size_t(bx)] = 1;
                        }
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace

bool PortGpuScene::redraw_rects(const PortSceneList& list, const SceneParams& params,
                                const FullLayout& full_layout, bool full, bool plain,
                                std::vector<SceneRedrawRect>* rects, bool* raw_kept) {
    rects->clear();
    *raw_kept = false;
    // The HD marks number primitives by their place in the list, which a kept bin does not compare.
    if (!last_.valid || last_.full != full || last_.plain != plain || (full && !plain) || layout_.hud_run ||
        list.renderView != 0 || params.gOverFrom != 0 || params.gUnderAt != 0 || has_distortion(list) ||
        !same_pictures(layout_, last_.layout) || !same_params(params, last_.params)) {
        return false;
    }
    const std::vector<uint8_t>& frame   = staged_.frame;
    const uint32_t              raw_to  = raw_end(layout_, full_layout, full, frame.size());
    const uint32_t              last_to = raw_end(last_.layout, last_.full_layout, full, last_.frame.size());
    *raw_kept = same_bytes(frame, layout_.bytes_at, raw_to, last_.frame, last_.layout.bytes_at, last_to);
    RawReach reach;
    if (!*raw_kept) {
        // The fog light in the same place relative to the raw bytes, from a grid of the same shape.
        FogLightParams fog{};
        uint32_t       fog_x = 0, fog_y = 0;
        const bool     lit = scene_fog_light_params(list, layout_, &fog, &fog_x, &fog_y);
        FogLightParams was = last_.fog;
        for (auto [f, at] : {std::pair{&fog, layout_.bytes_at}, std::pair{&was, last_.layout.bytes_at}}) {
            f->gFlGridAt -= at;
            f->gFlRampAt -= at;
            f->gFlLightAt -= at;
        }
        const bool light_same = lit && last_.lit && std::memcmp(&fog, &was, sizeof fog) == 0;
        if (raw_to < layout_.bytes_at || last_to < last_.layout.bytes_at || raw_to > frame.size() ||
            last_to > last_.frame.size() || raw_to - layout_.bytes_at != last_to - last_.layout.bytes_at ||
            !raw_change_reach(list, params, layout_.copied_at, frame.data() + layout_.bytes_at,
                              last_.frame.data() + last_.layout.bytes_at, raw_to - layout_.bytes_at,
                              light_same, &reach)) {
            return false;
        }
    }
    if (full) {
        const size_t tail      = size_t{full_layout.extra_at} + size_t{list.primCount} * 32;
        const size_t last_tail = size_t{last_.full_layout.extra_at} + last_.prims.size() / 32 * 32;
        if (tail > frame.size() || last_tail > last_.frame.size() ||
            full_uniform_bytes(full_prep_) != last_.uniforms ||
            !same_bytes(frame, tail, frame.size(), last_.frame, last_tail, last_.frame.size())) {
            return false;
        }
    }
    const uint32_t              bins_x  = static_cast<uint32_t>(std::max(list.binsX, 0));
    const uint32_t              bins_y  = static_cast<uint32_t>(std::max(list.binsY, 0));
    const size_t                list_at = layout_.bin_list_at;
    const std::vector<uint8_t>& prims   = staged_.prims;
    // A bin draws alike when it lists the same primitives in the same order: each one's words (and its
    // full-colour block) equal, wherever the list holds it.
    const auto bin_kept = [&](uint32_t bin) {
        if (!reach.bins.empty() && reach.bins[bin]) {
            return false;
        }
        const uint32_t first = frame_word(frame, bin), end = frame_word(frame, bin + 1);
        const uint32_t last_first = frame_word(last_.frame, bin), last_end = frame_word(last_.frame, bin + 1);
        if (end - first != last_end - last_first || end < first) {
            return false;
        }
        for (uint32_t i = 0; i < end - first; ++i) {
            const size_t now = frame_word(frame, list_at + first + i);
            const size_t was = frame_word(last_.frame, list_at + last_first + i);
            // A primitive the map pass draws in one run and not in the other (gLast ends its range).
            if ((now < params.gLast) != (was < last_.params.gLast)) {
                return false;
            }
            if ((now + 1) * 32 > prims.size() || (was + 1) * 32 > last_.prims.size() ||
                (now < reach.prims.size() && reach.prims[now]) ||
                std::memcmp(prims.data() + now * 32, last_.prims.data() + was * 32, 32) != 0) {
                return false;
            }
            if (full &&
                !same_bytes(frame, full_layout.extra_at + now * 32, full_layout.extra_at + now * 32 + 32,
                            last_.frame, last_.full_layout.extra_at + was * 32,
                            last_.full_layout.extra_at + was * 32 + 32)) {
                return false;
            }
        }
        return true;
    };
    const uint32_t width = static_cast<uint32_t>(std::max(list.outWidth, 0));
    const uint32_t rows  = static_cast<uint32_t>(std::max(list.outRows, 0));
    for (uint32_t by = 0; by < bins_y && by * kBinSamples < rows; ++by) {
        uint32_t lo = bins_x, hi = 0;
        for (uint32_t bx = 0; bx < bins_x && bx * kBinSamples < width; ++bx) {
            if (!bin_kept(by * bins_x + bx)) {
                lo = std::min(lo, bx);
                hi = bx + 1;
                ++redrawn_bins_;
            }
        }
        if (hi <= lo) {
            continue;
        }
        const SceneRedrawRect r{lo * kBinSamples, by * kBinSamples, std::min(hi * kBinSamples, width),
                                std::min((by + 1) * kBinSamples, rows)};
        // A row of bins with the same span as the one above joins its rectangle.
        if (!rects->empty() && rects->back().left == r.left && rects->back().right == r.right &&
            rects->back().bottom == r.top) {
            rects->back().bottom = r.bottom;
        } else {
            rects->push_back(r);
        }
    }
    return true;
}

void PortGpuScene::keep_last_run(const SceneParams& params, const FullLayout& full_layout, bool full,
                                 bool plain, uint32_t prim_count) {
    last_.valid       = true;
    last_.full        = full;
    last_.plain       = plain;
    last_.layout      = layout_;
    last_.params      = params;
    last_.full_layout = full_layout;
    last_.frame.assign(staged_.frame.begin(), staged_.frame.end());
    last_.prims.assign(
        staged_.prims.begin(),
        staged_.prims.begin() + std::min<size_t>(staged_.prims.size(), size_t{prim_count} * 32));
    last_.uniforms = full ? full_uniform_bytes(full_prep_)
                          : std::vector<uint8_t>(sizeof(FullParams) + sizeof(FogParams), 0);
}

bool PortGpuScene::record(const PortSceneList& list, gpu::CommandBuffer* cb, const uint8_t* full_palette,
                          const PortScenePrim* fade_prims, const SceneScreen* screen) {
    ran_full_       = false;
    framed_ran_     = false;
    fade_copy_size_ = 0;
    redrawn_bins_   = 0;
    bins_           = 0;
    shown_rows_     = 0;
    shown_samples_  = 0;
    // A run that fails half way leaves the map as no list drew it.
    const bool had_last = last_.valid;
    last_.valid         = false;
    // The shown frame on the device is the last run's when that run made one (and nothing since).
    const bool had_framed = had_last && last_.framed;
    last_.framed          = false;
    if (!ready() || cb == nullptr || !scene_buffer_layout(list, &layout_)) {
        return false;
    }
    // The fade's copy of the shown screen is whole words: the copy pipeline moves words.
    const bool     fading     = fade_prims != nullptr && list.primCount > 0;
    const uint32_t fade_bytes = fading ? list.primCount * uint32_t{sizeof(PortScenePrim)} : 0;
    const uint32_t fade_words = (layout_.shown_size + 3) / 4;
    if (fading && !ensure_fade_copy(fade_words * 4)) {
        return false;
    }
    // The staged pictures only give the passes' buffers their sizes and zeros: nothing writes them.
    fill_scene_buffers(list, layout_, &staged_, ScenePictures::kZeroAlready);
    const bool full = full_palette != nullptr && full_ready() && (!layout_.hud_run || hud_full_ != nullptr);
    FullLayout full_layout;
    if (full) {
        full_layout = full_scene_layout(list, &layout_);
        full_prep_.prepare(list, full_palette);
        fill_full_buffers(list, layout_, full_layout, full_prep_, &staged_, ScenePictures::kZeroAlready);
    } else {
        for (std::vector<uint8_t>* rgb : {&staged_.map_rgb, &staged_.shown_rgb, &staged_.prev_rgb}) {
            rgb->resize(16);
        }
    }
    // The shown frame: the show pass must write the frame's every covered view pixel once (no second run
    // over a fade's primitives) on rows of the frame's width.
    bool       framed_new = false;
    const bool framing =
        full && !fading && screen_framable(list, layout_, screen) && show_framed_ != nullptr &&
        grow_buffer(device_, &framed_, &framed_capacity_, framed_bytes(screen),
                    gpu::kBufferComputeStorageRead | gpu::kBufferComputeStorageWrite, &framed_new);
    // The passes' parameters, and the scene pass's form in full colour: the plain one when neither list needs
    // the effects (the fade's second run draws its own).
    const SceneParams base   = scene_base_params(list, layout_, marks_);
    SceneParams       params = base;
    bool              plain  = false;
    if (full) {
        PortSceneList drawn = list;
        drawn.prims         = fading ? fade_prims : list.prims;
        plain               = scene_plain_ != nullptr && full_list_plain(list) && full_list_plain(drawn);
        const uint64_t now  = fixed_time_ >= 0 ? static_cast<uint64_t>(fixed_time_) : plat::tick_count_ms();
        params              = full_scene_params(base, full_layout, now);
    }
    // A list that differs from the last run's only in some bins' primitives draws only those bins again: the
    // map, its marks and its RGB samples outside them are what that run left, so they do not go up.
    last_.valid = had_last;
    std::vector<SceneRedrawRect> rects;
    bool                         raw_kept = false;
    bool redraw = !fading && redraw_rects(list, params, full_layout, full, plain, &rects, &raw_kept);
    last_.valid = false;
    for (int slot : {int(kMap), int(kTouched), int(kMapRgb)}) {
        redraw = redraw && buffers_[slot] != nullptr && sizes_[slot] >= staged_slot(staged_, slot).size();
    }
    // The fog light writes its light into gFrame's raw bytes from the fog grid and ramp there. A redraw's raw
    // bytes are the last run's, which the device holds still: with the light at the same place they do not
    // go up again (only the bin lists before them and the full-colour blocks after), and the light the last
    // run wrote stays.
    FogLightParams fog{};
    uint32_t       fog_x      = 0;
    uint32_t       fog_y      = 0;
    const bool     lit        = scene_fog_light_params(list, layout_, &fog, &fog_x, &fog_y);
    const uint32_t raw_to     = raw_end(layout_, full_layout, full, staged_.frame.size());
    const uint64_t light_to   = uint64_t{fog.gFlLightAt} + uint64_t{fog.gFlRingY + 1} * 4 * fog.gFlPitch;
    bool           keep_light = redraw && raw_kept && lit && last_.lit &&
                      std::memcmp(&fog, &last_.fog, sizeof fog) == 0 &&
                      layout_.bytes_at == last_.layout.bytes_at && fog.gFlLightAt >= layout_.bytes_at &&
                      light_to <= raw_to && raw_to <= staged_.frame.size();
    last_.lit = false;
    // What goes up this run per slot: a kept input only where it changed since it was uploaded, in a buffer
    // that was not made anew; everything else whole (but the kept pictures of a redraw).
    uint32_t from[16] = {};
    uint32_t to[16]   = {};
    // The slots whose kept copy is this run's data already (not copied again).
    bool     unchanged[16] = {};
    uint32_t total         = 0;
    // gFrame's second piece when its raw bytes stay: the full-colour blocks after them.
    uint32_t frame_tail = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const std::vector<uint8_t>& data  = staged_slot(staged_, slot);
        const uint32_t              size  = static_cast<uint32_t>(data.size());
        bool                        fresh = false;
        const bool                  made  = ensure(slot, size, &fresh);
        // A buffer made anew (its address may be the old one's) holds nothing of what went up before.
        fresh = fresh || !made;
        // The kept samples were drawn from what the device held: bytes only added after it (a picture or
        // table the recorder took in since) leave those samples as they were.
        const size_t held     = uploaded_[slot].size();
        bool         extended = false;
        if (redraw && kept_between_runs(slot) && fresh && held > 0 && held <= size) {
            extended = std::memcmp(uploaded_[slot].data(), data.data(), held) == 0;
        }
        if (fresh) {
            uploaded_[slot].clear();
        }
        if (!made) {
            return false;
        }
        to[slot]          = size;
        size_t differs_at = 0;
        if (kept_between_runs(slot) && !fresh &&
            !changed_range(uploaded_[slot], data, &from[slot], &to[slot], &differs_at)) {
            from[slot] = to[slot] = 0;
            unchanged[slot]       = uploaded_[slot].size() == data.size();
        }
        extended = extended || (!fresh && held > 0 && differs_at >= held);
        // The terrain, the art and the tables the kept samples were drawn from must be the device's still.
        if (kept_between_runs(slot) && slot != kPrims && to[slot] > from[slot] && !extended) {
            redraw = false;
        }
        if (redraw && (slot == kMap || slot == kTouched || slot == kMapRgb)) {
            from[slot] = to[slot] = 0;
        }
        // A redraw keeps the shown screens the last run's show pass left: only where they would go up
        // differently do they go up, and the show pass runs again on those rows.
        if (redraw && (slot == kShown || slot == kShownRgb) && !fresh && uploaded_[slot].size() == size &&
            !changed_range(uploaded_[slot], data, &from[slot], &to[slot])) {
            from[slot] = to[slot] = 0;
            unchanged[slot]       = true;
        }
        // The previous map is read by the distortions alone, and each reads only the rows its run copied
        // into it from the map first (all of them when its reach leaves the map): its zeros need not go up.
        if (slot == kPrev || slot == kPrevRgb) {
            from[slot] = to[slot] = 0;
        }
        keep_light = keep_light && (slot != kFrame || !fresh);
        if (slot == kFrame && keep_light) {
            from[slot] = 0;
            to[slot]   = layout_.bytes_at;
            frame_tail = raw_to;
        }
        total += (to[slot] - from[slot] + 15) & ~15u;
    }
    const uint32_t frame_tail_at = total;
    const uint32_t frame_tail_size =
        keep_light ? static_cast<uint32_t>(staged_.frame.size()) - frame_tail : 0;
    total += (frame_tail_size + 15) & ~15u;
    // The rewritten primitives' room: a piece with no buffer of its own, uploaded between the two runs.
    const uint32_t fade_at = total;
    total += (fade_bytes + 15) & ~15u;
    // Where the show pass runs: the whole view, but in a redraw only on the bins drawn again, the rows whose
    // shown screens go up changed and the columns of each row where the shown frame changed. The shown
    // frame goes up there alone, so that the pass finds its zeros where it draws the map again and the
    // colours it drew before everywhere else.
    const uint32_t               out_width = static_cast<uint32_t>(std::max(list.outWidth, 0));
    const uint32_t               out_rows  = static_cast<uint32_t>(std::max(list.outRows, 0));
    bool                         show_all  = !redraw || out_width == 0;
    std::vector<SceneRedrawRect> shows;
    if (!show_all) {
        for (const SceneRedrawRect& r : rects) {
            shows.push_back({r.left & ~3u, r.top, r.right, r.bottom});
        }
        if (to[kShown] > from[kShown]) {
            shows.push_back(rows_of(from[kShown], to[kShown], out_width, out_width));
        }
        if (to[kShownRgb] > from[kShownRgb]) {
            shows.push_back(rows_of(from[kShownRgb], to[kShownRgb], out_width * 4, out_width));
        }
    }
    if (framing) {
        // The shown frame is filled again only on the rows where the screen's indexes, its cover or the
        // view mask changed since the last run (all of it with a new palette or after a run that made none),
        // and each such row shows again from its first to its last changed pixel.
        const uint64_t start  = plat::perf_counter();
        const size_t   width  = size_t(screen->width);
        const uint32_t height = uint32_t(screen->height);
        const size_t   words  = width * height;
        const size_t   view   = width * size_t(std::min(list.outRows, screen->height));
        const bool     kept   = !show_all && had_framed && !framed_new && framed_kept_.size() == words &&
                          framed_indexes_.size() == words && framed_cover_.size() == words &&
                          framed_mask_.size() == view && framed_palette_.size() == 1024 &&
                          std::memcmp(framed_palette_.data(), full_palette, 1024) == 0;
        if (!kept) {
            framed_kept_.resize(words);
            fill_framed(list, *screen, full_palette, framed_kept_.data(), 0, height);
            framed_indexes_.assign(screen->indexes, screen->indexes + words);
            framed_cover_.assign(screen->cover, screen->cover + words);
            framed_mask_.assign(list.viewMask, list.viewMask + view);
            framed_palette_.assign(full_palette, full_palette + 1024);
            show_all = true;
        } else {
            std::vector<uint32_t> was(width);
            for (uint32_t y = 0; y < height; ++y) {
                const size_t at = size_t(y) * width;
                if (same_row(framed_indexes_, screen->indexes, at, width) &&
                    same_row(framed_cover_, screen->cover, at, width) &&
                    (at >= view || same_row(framed_mask_, list.viewMask, at, width))) {
                    continue;
                }
                uint32_t* now = framed_kept_.data() + at;
                std::memcpy(was.data(), now, width * 4);
                fill_framed(list, *screen, full_palette, framed_kept_.data(), y, y + 1);
                std::memcpy(framed_indexes_.data() + at, screen->indexes + at, width);
                std::memcpy(framed_cover_.data() + at, screen->cover + at, width);
                if (at < view) {
                    std::memcpy(framed_mask_.data() + at, list.viewMask + at, width);
                }
                if (std::memcmp(was.data(), now, width * 4) == 0) {
                    continue;
                }
                uint32_t left = 0, right = uint32_t(width);
                while (now[left] == was[left]) {
                    ++left;
                }
                while (now[right - 1] == was[right - 1]) {
                    --right;
                }
                shows.push_back({left & ~3u, y, right, y + 1});
            }
        }
        add_present_step_ticks(PresentStep::kFramed, plat::perf_counter() - start);
    }
    if (show_all) {
        shows.assign(1, SceneRedrawRect{0, 0, out_width, out_rows});
    }
    shows = merged_rects(std::move(shows));
    // The shown frame's pieces, words [first, end) of it: the show pass's rectangles (all of its rows when
    // the pass runs on every row, those below the view included), a rectangle of the frame's width in one
    // piece, a narrower one a piece a row.
    const uint32_t                             framed_rows = framing ? uint32_t(screen->height) : 0;
    const uint32_t                             framed_at   = total;
    uint32_t                                   framed_size = 0;
    std::vector<std::pair<uint32_t, uint32_t>> framed_pieces;
    if (framing) {
        const std::vector<SceneRedrawRect> covered =
            show_all ? std::vector<SceneRedrawRect>{{0, 0, out_width, framed_rows}} : shows;
        for (const SceneRedrawRect& r : covered) {
            const uint32_t bottom = std::min(r.bottom, framed_rows);
            const uint32_t right  = std::min(r.right, out_width);
            if (bottom <= r.top || right <= r.left) {
                continue;
            }
            if (r.left == 0 && right == out_width) {
                framed_pieces.emplace_back(r.top * out_width, bottom * out_width);
            } else {
                for (uint32_t y = r.top; y < bottom; ++y) {
                    framed_pieces.emplace_back(y * out_width + r.left, y * out_width + right);
                }
            }
        }
        for (const auto& [first, end] : framed_pieces) {
            framed_size += (end - first) * 4;
        }
    }
    total += framed_size;
    if (!grow_transfer(device_, &upload_, &upload_size_, total, gpu::TransferUsage::kUpload)) {
        forget_uploads();
        return false;
    }
    auto* bytes = static_cast<uint8_t*>(gpu::map_transfer_buffer(device_, upload_, true));
    if (bytes == nullptr) {
        forget_uploads();
        return false;
    }
    uint32_t at[16];
    uint32_t offset = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const std::vector<uint8_t>& data = staged_slot(staged_, slot);
        std::memcpy(bytes + offset, data.data() + from[slot], to[slot] - from[slot]);
        at[slot] = offset;
        offset += (to[slot] - from[slot] + 15) & ~15u;
    }
    if (frame_tail_size > 0) {
        std::memcpy(bytes + frame_tail_at, staged_.frame.data() + frame_tail, frame_tail_size);
        offset += (frame_tail_size + 15) & ~15u;
    }
    if (fading) {
        std::memcpy(bytes + fade_at, fade_prims, fade_bytes);
        offset += (fade_bytes + 15) & ~15u;
    }
    if (framing) {
        uint32_t at_piece = framed_at;
        for (const auto& [first, end] : framed_pieces) {
            std::memcpy(bytes + at_piece, framed_kept_.data() + first, size_t(end - first) * 4);
            at_piece += (end - first) * 4;
        }
        offset += framed_size;
    }
    gpu::unmap_transfer_buffer(device_, upload_);
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    for (int slot = 0; slot < 16; ++slot) {
        if (to[slot] > from[slot]) {
            gpu::upload_to_buffer(copy, {upload_, at[slot]},
                                  {buffers_[slot], from[slot], to[slot] - from[slot]}, false);
        }
        if ((kept_between_runs(slot) || slot == kShown || slot == kShownRgb) && !unchanged[slot]) {
            uploaded_[slot] = staged_slot(staged_, slot);
        }
    }
    if (frame_tail_size > 0) {
        gpu::upload_to_buffer(copy, {upload_, frame_tail_at}, {buffers_[kFrame], frame_tail, frame_tail_size},
                              false);
    }
    if (framing) {
        uint32_t at_piece = framed_at;
        for (const auto& [first, end] : framed_pieces) {
            gpu::upload_to_buffer(copy, {upload_, at_piece}, {framed_, first * 4, (end - first) * 4}, false);
            at_piece += (end - first) * 4;
        }
    }
    gpu::end_copy_pass(copy);
    last_upload_bytes_ = offset;
    light_ran_         = false;
    if (lit && !keep_light) {
        if (fog_light_ == nullptr) {
            forget_uploads();  // the caller drops the command buffer with this run's uploads
            return false;      // a light grid nobody makes would shade the fog from zeros
        }
        gpu::push_compute_uniform_data(cb, 0, &fog, sizeof fog);
        gpu::StorageBufferWrite frame{buffers_[kFrame], false};
        gpu::ComputePass*       pass = gpu::begin_compute_pass(cb, &frame, 1);
        gpu::bind_compute_pipeline(pass, fog_light_);
        gpu::dispatch(pass, fog_x, fog_y, 1);
        gpu::end_compute_pass(pass);
        light_ran_ = true;
    }
    // At step 1 with megatiles the map pass's forms that read an invocation's terrain once for its four
    // pixels.
    const bool            step_one = base.gStep == 1 && base.gCellsAt > 0;
    gpu::ComputePipeline* map_pass = step_one && scene_one_ != nullptr ? scene_one_ : scene_;
    gpu::ComputePipeline* full_pass =
        plain ? (step_one && scene_plain_one_ != nullptr ? scene_plain_one_ : scene_plain_)
              : (step_one && scene_full_one_ != nullptr ? scene_full_one_ : scene_full_);
    GpuSink sink(cb, buffers_, map_pass, distort_, show_, hud_, copy_);
    if (full) {
        sink.use_full(&full_prep_, full_pass, distort_full_, show_full_, hud_full_);
        if (framing) {
            sink.use_framed(show_framed_, framed_);
        }
    }
    bins_ = static_cast<uint32_t>(std::max(list.binsX, 0)) * static_cast<uint32_t>(std::max(list.binsY, 0));
    std::vector<uint8_t> shown_row(out_rows, 0);
    for (const SceneRedrawRect& r : shows) {
        const uint32_t bottom = std::min(r.bottom, out_rows);
        const uint32_t right  = std::min(r.right, out_width);
        for (uint32_t y = r.top; y < bottom && r.left < right; ++y) {
            shown_rows_ += shown_row[y] == 0 ? 1 : 0;
            shown_row[y] = 1;
            shown_samples_ += right - r.left;
        }
    }
    if (redraw) {
        plan_scene_redraw(list, params, rects, shows, &sink);
    } else {
        redrawn_bins_ = bins_;
        plan_scene_passes(list, layout_, params, &sink);
    }
    if (fading) {
        // The second run draws over what the first wrote, as a single run would: the map starts again from
        // the terrain and the shown screen takes it where the view mask is set (only the ring misses, read
        // by nobody here, count twice).
        copy_buffer_words(cb, copy_, buffers_[kShown], fade_copy_, 0, fade_words);
        gpu::CopyPass* again = gpu::begin_copy_pass(cb);
        gpu::upload_to_buffer(again, {upload_, fade_at}, {buffers_[kPrims], 0, fade_bytes}, false);
        gpu::end_copy_pass(again);
        // What the device holds now, so that the next run uploads only where its list differs from it.
        const auto* rewritten = reinterpret_cast<const uint8_t*>(fade_prims);
        uploaded_[kPrims].assign(rewritten, rewritten + fade_bytes);
        PortSceneList drawn = list;
        drawn.prims         = fade_prims;
        plan_scene_passes(drawn, layout_, params, &sink);
        fade_copy_size_ = layout_.shown_size;
        ++fade_copies_;
    }
    ran_full_   = full;
    framed_ran_ = framing;
    // A map drawn with distortions holds samples other bins' primitives moved: the next run draws it whole.
    if (!fading && !has_distortion(list)) {
        keep_last_run(params, full_layout, full, plain, list.primCount);
        last_.framed = framing;
        last_.lit    = lit;
        last_.fog    = fog;
    }
    return true;
}

bool PortGpuScene::compose(const PortSceneList& list, std::vector<uint8_t>* map, std::vector<uint8_t>* shown,
                           uint32_t* misses, const uint8_t* full_palette, std::vector<uint8_t>* map_rgb,
                           std::vector<uint8_t>* shown_rgb) {
    gpu::CommandBuffer* cb = ready() ? gpu::acquire_command_buffer(device_) : nullptr;
    if (cb == nullptr) {
        return false;
    }
    if (!record(list, cb, full_palette)) {
        gpu::cancel(cb);
        return false;
    }
    // A picture the caller does not ask for is not read back: each is a copy the driver makes and waits for.
    const uint32_t map_size        = map != nullptr ? layout_.map_size : 0;
    const uint32_t shown_size      = shown != nullptr ? layout_.shown_size : 0;
    const uint32_t shown_at        = (map_size + 15) & ~15u;
    const uint32_t stats_at        = (shown_at + shown_size + 15) & ~15u;
    const uint32_t rgb_bytes       = ran_full_ ? map_size * 4 : 0;
    const uint32_t shown_rgb_bytes = ran_full_ ? shown_size * 4 : 0;
    const uint32_t map_rgb_at      = stats_at + 16;
    const uint32_t shown_rgb_at    = map_rgb_at + rgb_bytes;
    // The read-back buffer is kept between runs: a new one each run is a fresh block of pages for the driver
    // to map and the kernel to fault in, frame after frame.
    const uint32_t down_bytes = shown_rgb_at + shown_rgb_bytes;
    if (!grow_transfer(device_, &down_, &down_size_, down_bytes, gpu::TransferUsage::kDownload)) {
        gpu::cancel(cb);
        forget_uploads();
        return false;
    }
    gpu::TransferBuffer* down = down_;
    gpu::CopyPass*       copy = gpu::begin_copy_pass(cb);
    if (map_size > 0) {
        gpu::download_from_buffer(copy, {buffers_[kMap], 0, map_size}, {down, 0});
    }
    if (shown_size > 0) {
        gpu::download_from_buffer(copy, {buffers_[kShown], 0, shown_size}, {down, shown_at});
    }
    gpu::download_from_buffer(copy, {buffers_[kStats], 0, 16}, {down, stats_at});
    if (ran_full_) {
        gpu::download_from_buffer(copy, {buffers_[kMapRgb], 0, rgb_bytes}, {down, map_rgb_at});
        gpu::download_from_buffer(copy, {buffers_[kShownRgb], 0, shown_rgb_bytes}, {down, shown_rgb_at});
    }
    gpu::end_copy_pass(copy);
    gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
    bool        done  = fence != nullptr && gpu::wait_for_fences(device_, true, &fence, 1);
    if (!done) {
        forget_uploads();
    }
    if (fence != nullptr) {
        gpu::release_fence(device_, fence);
    }
    const auto* bytes =
        done ? static_cast<const uint8_t*>(gpu::map_transfer_buffer(device_, down, false)) : nullptr;
    if (bytes != nullptr) {
        if (map != nullptr) {
            map->assign(bytes, bytes + map_size);
        }
        if (shown != nullptr) {
            shown->assign(bytes + shown_at, bytes + shown_at + shown_size);
        }
        std::memcpy(misses, bytes + stats_at, 4);
        if (map_rgb != nullptr) {
            map_rgb->assign(bytes + map_rgb_at, bytes + map_rgb_at + rgb_bytes);
        }
        if (shown_rgb != nullptr) {
            shown_rgb->assign(bytes + shown_rgb_at, bytes + shown_rgb_at + shown_rgb_bytes);
        }
        gpu::unmap_transfer_buffer(device_, down);
    }
    return bytes != nullptr;
}

// --- the program's scene --------------------------------------------------------------------------------

namespace {

std::unique_ptr<PortGpuScene> program_scene;
// The fog tables of the last run, which the HD pass fits its fog to; the list's own memory is the
// recorder's and is reused by the next frame.
std::vector<uint8_t> program_fog_tables;

}  // namespace

bool create_scene_pipelines() {
    program_scene.reset();
    gpu::Device* device = presenter_device();
    if (device == nullptr) {
        return false;
    }
    program_scene = std::make_unique<PortGpuScene>(device);
    register_full_colour_tunable();
    // The fog's light grid is the GPU's when its pass exists, unless VANTRELL_FOG_CPU asks for the processor.
    const char* fog_cpu = std::getenv("VANTRELL_FOG_CPU");
    const bool  on_cpu =
        fog_cpu != nullptr && (std::strcmp(fog_cpu, "1") == 0 || strcasecmp(fog_cpu, "true") == 0);
    set_gpu_fog_light(program_scene->fog_light_ready() && !on_cpu);
    if (!program_scene->ready()) {
        program_scene.reset();
        return false;
    }
    return true;
}

void release_scene_gpu() {
    program_scene.reset();
    set_gpu_fog_light(false);
}

namespace {

// VANTRELL_GPU_CHECK, read once: set and not beginning with "0", the check's frames are drawn as the engine
// draws them, never in full colour.
bool gpu_check_asked() {
    static const bool asked = [] {
        const char* v = std::getenv("VANTRELL_GPU_CHECK");
        return v != nullptr && v[0] != '\0' && v[0] != '0';
    }();
    return asked;
}

// The scene's buffers the HD pass reads, from the run of the list that was just recorded.
void add_hd_outputs(const PortSceneList& list, const PortGpuScene& scene, PortGpuSceneOutputs* out) {
    const SceneLayout& layout = scene.layout();
    out->touched              = scene.touched_buffer();
    out->touchedPlane         = layout.map_size;
    out->ring                 = scene.ring_buffer();
    out->ringColumns          = static_cast<uint32_t>(std::max(list.ringWidth, 0));
    out->ringRows             = static_cast<uint32_t>(std::max(list.ringHeight, 0));
    out->scrollX              = static_cast<uint32_t>(std::max(list.originX, 0));
    out->scrollY              = static_cast<uint32_t>(std::max(list.originY, 0));
    out->frameBytes           = scene.frame_buffer();
    out->frameSize            = layout.frame_size;
    out->tables               = scene.tables_buffer();
    out->tablesSize           = static_cast<uint32_t>(std::max(list.tablesSize, 0));
    out->mapWidth             = static_cast<uint32_t>(list.outWidth);
    out->mapRows              = static_cast<uint32_t>(list.outRows);
    out->mapStep              = static_cast<uint32_t>(std::max(list.step, 1));
    out->screenRows           = static_cast<uint32_t>(list.renderView != 0 ? list.screenRows : list.rows);
    if (layout.hud_run) {
        out->hudRun       = true;
        out->viewX        = list.viewX - list.originX;
        out->viewY        = list.viewY - list.originY;
        out->viewScale    = list.viewScale;
        out->hudMarks     = scene.hud_buffer();
        out->hudMarksSize = layout.shown_size;
    }
    // The map's fog: its grid lies in the raw bytes (where the fog light pass writes it, when it runs).
    for (int32_t i = 0; i < list.mapPrimCount && static_cast<uint32_t>(i) < list.primCount; ++i) {
        const PortScenePrim& p = list.prims[i];
        if ((p.kind & 0xFF) != kScenePrimFog || p.table < 0 || p.x < 0 || p.y <= 0 ||
            int64_t{p.table} + 8192 > list.tablesSize) {
            continue;
        }
        program_fog_tables.assign(list.tables + p.table, list.tables + p.table + 8192);
        out->fogOn     = true;
        out->fogBase   = layout.bytes_at + static_cast<uint32_t>(p.x);
        out->fogStride = static_cast<uint32_t>(p.y);
        out->fogTables = program_fog_tables.data();
        break;
    }
}

// The ground layer the present draws under a moved or zoomed view: the map picture (in RGB too after a
// full-colour run) at the output's size, and where it lies on the map. Not after a check, whose map is the
// engine's classic view, nor while the HD pass takes the marks' planes and draws the ground itself.
void add_ground_outputs(const PortSceneList& list, const PortGpuScene& scene, bool checking,
                        PortGpuSceneOutputs* out) {
    const SceneLayout& layout = scene.layout();
    PortGpuPresenter&  p      = gpu_presenter();
    const bool         full   = !checking && scene.ran_full();
    p.groundOn                = !checking && !scene_hd_frame().marks.under_planes;
    p.groundFullColour        = full;
    p.groundWidth             = static_cast<uint32_t>(std::max(list.outWidth, 0));
    p.groundRows              = static_cast<uint32_t>(std::max(list.outRows, 0));
    out->groundMap            = scene.map_buffer();
    out->groundMapSize        = layout.map_size;
    out->groundRgb            = full ? scene.map_rgb_buffer() : nullptr;
    out->groundRgbSize        = full ? layout.map_size * 4 : 0;
    // A render view shown by the HUD pass: the ground's rectangle on the map, which the present maps its
    // camera into, and the mask of the screen's own drawing over it.
    out->renderView  = layout.hud_run;
    out->viewRect[0] = static_cast<float>(list.originX);
    out->viewRect[1] = static_cast<float>(list.originY);
    out->viewRect[2] = static_cast<float>(list.outWidth * std::max(list.step, 1));
    out->viewRect[3] = static_cast<float>(list.outRows * std::max(list.step, 1));
    if (layout.hud_run) {
        out->hudMask     = scene.hud_buffer();
        out->hudMaskSize = layout.shown_size;
    }
}

}  // namespace

SceneHdFrame& scene_hd_frame() {
    static SceneHdFrame frame;
    return frame;
}

bool run_gpu_scene(const PortSceneList* list, const uint8_t* palette, bool check, const SceneScreen* frame) {
    // A shown frame is this frame's only: a run that fails or makes none leaves the presenter none.
    forget_gpu_scene_framed();
    if (program_scene == nullptr || list == nullptr || (list->primCount > 0 && list->prims == nullptr)) {
        return false;
    }
    // A render view reaches the screen through the HUD pass; without it the engine's own pixels show.
    if (list->renderView != 0 && !program_scene->hud_ready()) {
        return false;
    }
    const bool          screen   = list->mode == kSceneModeScreen && list->viewMask != nullptr;
    const bool          checking = check && list->gameFrame != nullptr;
    gpu::CommandBuffer* shared   = presenter_command_buffer();
    if (shared == nullptr) {
        return false;
    }
    // The HD renderer takes the primitives it draws with HD art out of the list (its uploads go into the
    // frame's shared command buffer); the scene draws what it answers.
    const std::vector<PortScenePrim> prims = scene_hd_calls.prepare_hd_frame(*list, shared);
    PortSceneList                    drawn = *list;
    if (prims.size() == list->primCount) {
        drawn.prims = prims.data();
    }
    program_scene->set_marks(scene_hd_frame().marks);
    // A frame that does not run leaves no ground for the present to draw.
    gpu_presenter().groundOn = false;
    if (!checking) {
        // Full colour: screen mode, the switch on, and a presenter that can compose the RGB picture.
        const bool full = screen && palette != nullptr && !gpu_check_asked() && full_colour_on() &&
                          gpu_presenter().composeFullPipeline != nullptr;
        // While the art fades the classic share must still show the sprites the HD renderer took: the
        // list's own primitives are drawn first and their shown screen kept for the fade.
        const bool fade = drawn.prims != list->prims && scene_hd_frame().wants_classic_frame;
        const bool recorded =
            fade ? program_scene->record(*list, shared, full ? palette : nullptr, drawn.prims)
                 : program_scene->record(drawn, shared, full ? palette : nullptr, nullptr, frame);
        if (!recorded) {
            return false;
        }
    } else {
        // The frame's shared work is submitted first, so that what is read back is this frame's.
        flush_presenter_command_buffer();
        std::vector<uint8_t> map;
        std::vector<uint8_t> shown;
        uint32_t             misses = 0;
        // A render view is checked on the screen the HUD pass drew, the classic view on the map picture:
        // only that one is read back.
        const bool view = list->renderView != 0;
        if (!program_scene->compose(drawn, view ? nullptr : &map, view ? &shown : nullptr, &misses)) {
            return false;
        }
        check_scene_frame(drawn, view ? shown.data() : map.data(), misses);
    }
    if (screen) {
        PortGpuSceneOutputs out;
        out.shown     = program_scene->shown_buffer();
        out.shownSize = program_scene->layout().shown_size;
        if (!checking && program_scene->ran_full()) {
            out.shownRgb     = program_scene->shown_rgb_buffer();
            out.shownRgbSize = program_scene->layout().shown_size * 4;
            out.fullColour   = true;
        }
        if (!checking && program_scene->framed_buffer() != nullptr) {
            out.framed       = program_scene->framed_buffer();
            out.framedWidth  = uint32_t(frame->width);
            out.framedHeight = uint32_t(frame->height);
        }
        out.sceneOnGpu = scene_on_gpu();
        if (!checking) {
            out.fadeCopy     = program_scene->fade_copy_buffer();
            out.fadeCopySize = program_scene->fade_copy_size();
        }
        add_hd_outputs(*list, *program_scene, &out);
        add_ground_outputs(*list, *program_scene, checking, &out);
        set_gpu_scene_outputs(out);
    }
    return screen;
}

bool gpu_scene_hud_ready() {
    return program_scene != nullptr && program_scene->hud_ready();
}

uint32_t gpu_scene_fade_copies() {
    return program_scene != nullptr ? program_scene->fade_copies() : 0;
}

bool download_scene_shown(uint8_t* destination, uint32_t bytes) {
    if (program_scene == nullptr || program_scene->shown_buffer() == nullptr ||
        program_scene->layout().shown_size < bytes) {
        return false;
    }
    // The frame's passes wait in the shared command buffer: it goes first, so that the read is this frame's.
    flush_presenter_command_buffer();
    gpu::Device*         device = presenter_device();
    gpu::CommandBuffer*  cb     = gpu::acquire_command_buffer(device);
    gpu::TransferBuffer* down =
        cb != nullptr ? gpu::create_transfer_buffer(device, gpu::TransferUsage::kDownload, bytes) : nullptr;
    if (down == nullptr) {
        if (cb != nullptr) {
            gpu::cancel(cb);
        }
        return false;
    }
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    gpu::download_from_buffer(copy, {program_scene->shown_buffer(), 0, bytes}, {down, 0});
    gpu::end_copy_pass(copy);
    gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
    const bool  done  = fence != nullptr && gpu::wait_for_fences(device, true, &fence, 1);
    if (fence != nullptr) {
        gpu::release_fence(device, fence);
    }
    const void* from = done ? gpu::map_transfer_buffer(device, down, false) : nullptr;
    if (from != nullptr) {
        std::memcpy(destination, from, bytes);
        gpu::unmap_transfer_buffer(device, down);
    }
    gpu::release_transfer_buffer(device, down);
    return from != nullptr;
}
