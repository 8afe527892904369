#include "port/hd/port_hd_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/gpu/gpu_sized_texture.h"
#include "port/base/port_log.h"
#include "port/data/port_modtileset.h"
#include "port/hd/port_hd_console_feed.h"
#include "port/hd/port_hd_items.h"
#include "port/hd/port_hd_light.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_hd_tunables.h"
#include "port/hd/port_hd_ui.h"
#include "port/hd/port_modart.h"
#include "port/looks/port_colour_fit.h"
#include "port/scene/port_scene_hd_calls.h"

namespace gpu = plat::gpu;

namespace {

const PortLogChannel kHdDrawLog = {"vantrell_hd_draws.log", kLogFresh, ""};

// An uploaded animation: its layers' textures (diffuse first) and the diffuse size rounded up to 4.
struct HdArtSlot {
    std::array<gpu::Texture*, kHdLayerKinds> layers = {};
    int32_t                                  width  = 0;
    int32_t                                  height = 0;
};

struct HdRenderer {
    gpu::Device*                      device = nullptr;
    std::unique_ptr<PortHdSpritePass> sprite;
    std::unique_ptr<PortHdBatchPass>  batch;
    std::unique_ptr<PortHdFramePass>  frame;
    std::unique_ptr<PortHdTilesetGpu> tileset;
    std::unique_ptr<PortHdConsoleGpu> console;
    std::unique_ptr<PortHdUiGpu>      ui;  // the console's HD contents over the HD console
    std::unique_ptr<PortHdSceneCopy>  scene_copy;
    std::unique_ptr<PortHdItems>      items;
    std::vector<HdArtSlot>            slots;
    gpu::CommandBuffer*               cb      = nullptr;  // of the frame being prepared
    gpu::CopyPass*                    copy    = nullptr;  // begun on first need
    uint64_t                          last_ns = 0;
    bool                              active  = false;
    PortHdView                        view;
    std::vector<uint8_t>              tables;           // the prepared scene's tables, for the items' fits
    int32_t                           ring_serial = 0;  // theirs: a new serial starts the table data anew
    PortHdColourFits                  fits;
    PortHdStarOffsets                 parallax     = {};  // the prepared scene's star layers
    bool                              drawn        = false;
    bool                              tables_given = false;    // the last HD frame had the scene's tables
    uint32_t                          mod_art_seen = 0;        // mod_art_change_count when slots last went
    gpu::Texture*                     fade_classic = nullptr;  // the presenter's classic frame of a fade
    int32_t                           fade_width   = 0;
    int32_t                           fade_height  = 0;
    bool                              arriving     = false;  // the last prepare left art on its way out
};

HdRenderer renderer;

// The terrain's fog weights, recounted when the scene's tileset changes, and the over tables' fits.
struct HdTerrainWeights {
    bool    known  = false;
    int32_t serial = 0;
    double  weights[256]{};
};
HdTerrainWeights terrain_weights;
PortHdOverShares over_shares;

bool core_ready() {
    return renderer.sprite != nullptr && renderer.sprite->ready() && renderer.frame != nullptr &&
           renderer.frame->ready();
}

gpu::CopyPass* frame_copy_pass() {
    if (renderer.copy == nullptr && renderer.cb != nullptr) {
        renderer.copy = gpu::begin_copy_pass(renderer.cb);
    }
    return renderer.copy;
}

void release_slot(int32_t id) {
    if (id < 0 || size_t(id) >= renderer.slots.size()) {
        return;
    }
    for (gpu::Texture*& t : renderer.slots[size_t(id)].layers) {
        if (t != nullptr) {
            gpu::release_texture(renderer.device, t);
            t = nullptr;
        }
    }
    renderer.slots[size_t(id)].width = renderer.slots[size_t(id)].height = 0;
}

bool upload_art(const PortHdAnim& art) {
    gpu::CopyPass* copy = frame_copy_pass();
    if (copy == nullptr || art.art_id < 0 || art.art_id >= kHdArtSlots) {
        return false;
    }
    release_slot(art.art_id);
    HdArtSlot& slot              = renderer.slots[size_t(art.art_id)];
    slot.layers[kHdLayerDiffuse] = upload_hd_texture(renderer.device, copy, art.layers[kHdLayerDiffuse]);
    if (slot.layers[kHdLayerDiffuse] == nullptr) {
        return false;
    }
    slot.width  = (art.layers[kHdLayerDiffuse].width + 3) / 4 * 4;
    slot.height = (art.layers[kHdLayerDiffuse].height + 3) / 4 * 4;
    for (int layer = 1; layer < kHdLayerKinds; ++layer) {
        if (layer != kHdLayerBright && art.layers[size_t(layer)].kind != kHdTextureNone) {
            slot.layers[size_t(layer)] = upload_hd_texture(renderer.device, copy, art.layers[size_t(layer)]);
        }
    }
    return true;
}

std::unique_ptr<PortHdItems> make_items() {
    PortHdItemHooks hooks;
    hooks.request_image = [](int32_t image) { return request_hd_image(image); };
    hooks.arriving      = [](int32_t image) { return program_hd_art_store().state_of(image) == kHdArtAsked; };
    hooks.mod_anim      = [](int32_t image) { return get_mod_image(image); };
    hooks.upload        = &upload_art;
    hooks.release       = &release_slot;
    hooks.draw_log      = [](const std::string& line) { log_write_line(kHdDrawLog, line); };
    return std::make_unique<PortHdItems>(hooks);
}

// The fog primitive's shading tables in the prepared scene's tables; null without fog.
const uint8_t* sprite_fog_tables() {
    const int32_t at = renderer.items != nullptr ? renderer.items->fog_table() : -1;
    return renderer.items != nullptr && renderer.items->fog_on() && at >= 0 &&
                   size_t(at) + 8192 <= renderer.tables.size()
               ? renderer.tables.data() + at
               : nullptr;
}

// The frame's shared sprite inputs: the scene's buffers the presenter gave, the fog of the scene's fog
// primitive (its grid in the scene's bytes, its shading tables fitted at `hd.fog`) and the rank plane after
// the marks' three planes.
void set_sprite_scene(gpu::CommandBuffer* cb, const PortHdPassInputs& in, const uint8_t* palette) {
    PortHdView& v = renderer.view;
    v.fog_on      = in.fog_on && in.frame_bytes != nullptr && sprite_fog_tables() != nullptr;
    v.fog_debug   = hd_tunables().debug >= 0.5f;
    v.fog_base    = in.fog_base;
    v.fog_stride  = in.fog_stride;
    v.map_width   = in.scene_width;
    v.map_rows    = in.scene_rows;
    v.rank_at     = in.touched != nullptr ? 3 * in.plane_size : 0;
    v.rank_width  = in.map_stride;
    v.rank_step   = std::max<uint32_t>(in.map_step, 1);
    // The frame's lights, when the sprites take lighting: uploaded before the frame's render pass.
    v.lighting       = std::clamp(hd_tunables().lighting, 0.0f, 1.0f);
    v.light_strength = hd_tunables().light_strength;
    v.light_count    = 0;
    if (v.lighting > 0) {
        HdLight   lights[kMostFrameLights];
        const int count = hd_light_calls.fill_frame_lights(lights, kMostFrameLights);
        v.light_count   = renderer.sprite->upload_lights(cb, hd_frame_light_records(lights, count, v));
    }
    update_hd_colour_fits(palette);
    PortHdSpriteScene scene;
    scene.lights  = v.light_count > 0 ? renderer.sprite->light_buffer() : nullptr;
    scene.frame   = in.frame_bytes;
    scene.tables  = in.tables;
    scene.touched = in.touched;
    scene.palette = renderer.fits.gpu_palette();
    scene.fog     = renderer.fits.fog();
    scene.view    = v;
    renderer.sprite->set_scene(scene);
    if (renderer.batch != nullptr) {
        renderer.batch->set_scene(scene);
    }
}

}  // namespace

bool create_hd_pipelines(gpu::Device* device) {
    release_hd_renderer();
    if (device == nullptr) {
        return false;
    }
    renderer.device     = device;
    renderer.sprite     = std::make_unique<PortHdSpritePass>(device);
    renderer.batch      = std::make_unique<PortHdBatchPass>(device);
    renderer.frame      = std::make_unique<PortHdFramePass>(device);
    renderer.tileset    = std::make_unique<PortHdTilesetGpu>(device);
    renderer.console    = std::make_unique<PortHdConsoleGpu>(device);
    renderer.ui         = std::make_unique<PortHdUiGpu>(device);
    renderer.scene_copy = std::make_unique<PortHdSceneCopy>(device);
    renderer.items      = make_items();
    renderer.slots.assign(size_t(kHdArtSlots), HdArtSlot{});
    const bool ready = core_ready();
    set_hd_pipelines_ready(ready);
    return ready;
}

void release_hd_renderer() {
    set_hd_pipelines_ready(false);
    if (renderer.fade_classic != nullptr) {
        gpu::release_texture(renderer.device, renderer.fade_classic);
    }
    renderer.fade_classic = nullptr;
    renderer.fade_width = renderer.fade_height = 0;
    for (int32_t id = 0; id < int32_t(renderer.slots.size()); ++id) {
        release_slot(id);
    }
    renderer.slots.clear();
    renderer.items.reset();
    renderer.ui.reset();
    renderer.console.reset();
    renderer.scene_copy.reset();
    renderer.tileset.reset();
    renderer.frame.reset();
    renderer.batch.reset();
    renderer.sprite.reset();
    terrain_weights = HdTerrainWeights{};
    over_shares.clear();
    renderer.device       = nullptr;
    renderer.active       = false;
    renderer.last_ns      = 0;
    renderer.drawn        = false;
    renderer.tables_given = false;
    renderer.arriving     = false;
    renderer.fits.clear();
}

PortHdSpritePass* hd_sprite_pass() {
    return renderer.sprite != nullptr && renderer.sprite->ready() ? renderer.sprite.get() : nullptr;
}

PortHdFramePass* hd_frame_pass() {
    return renderer.frame != nullptr && renderer.frame->ready() ? renderer.frame.get() : nullptr;
}

PortHdTilesetGpu* hd_tileset_gpu() {
    return renderer.tileset.get();
}

namespace {

std::vector<PortScenePrim> take_hd_prims(const PortSceneList& list, gpu::CommandBuffer* cb, double seconds) {
    const PortHdTunables& t        = hd_tunables();
    const bool            can_draw = hd_can_draw() && core_ready();
    hd_art_mix()                   = step_hd_art_mix(hd_art_mix(), seconds, t.hd, t.fade, can_draw);
    renderer.active = can_draw && hd_art_mix() > 0.0f && renderer.items != nullptr && hd_art_available();
    if (renderer.items == nullptr) {
        return std::vector<PortScenePrim>(list.prims, list.prims + list.primCount);
    }
    PortHdItemSwitches switches;
    switches.kinds = uint32_t(std::max(t.kinds, 0.0f));
    if (!renderer.tables_given) {
        // The warp flash's picture lies in the scene's tables on the GPU: while the HD pass is not given
        // them, warp flashes stay in the classic scene instead of being drawn by neither.
        switches.kinds &= ~(1u << kHdKindWarpFlash);
    }
    // Mod art switched (a mod's data put in force or taken out): the textures made of its images go.
    const uint32_t mod_changes = mod_art_change_count();
    if (mod_changes != renderer.mod_art_seen) {
        renderer.mod_art_seen = mod_changes;
        renderer.items->release_slots();
    }
    switches.mods                    = t.mods;
    switches.lighting                = t.lighting;
    switches.active                  = renderer.active;
    renderer.cb                      = cb;
    std::vector<PortScenePrim> prims = renderer.items->prepare(list, switches);

    bool arriving = false;  // the tileset's art too
    if (renderer.active && list.tileset >= 0 && list.tileset < kHdTilesets && t.terrain >= 0.5f) {
        const PortHdTilesetArt* art = request_hd_tileset(list.tileset);
        if (art != nullptr && art != renderer.tileset->art()) {
            renderer.tileset->upload(frame_copy_pass(), art);
        } else if (art == nullptr && renderer.tileset->art() != nullptr &&
                   mod_tileset_look_changed(list.tileset)) {
            // A game whose tileset the mods repainted: the terrain uploaded for an earlier game is let go.
            renderer.tileset->upload(nullptr, nullptr);
        }
        arriving = art == nullptr &&
                   program_hd_art_store().state_of(kHdFirstTilesetId + list.tileset) == kHdArtAsked;
    }
    renderer.arriving = arriving || renderer.items->art_arriving();
    if (renderer.copy != nullptr) {
        gpu::end_copy_pass(renderer.copy);
        renderer.copy = nullptr;
    }
    renderer.cb = nullptr;
    // The items' placement and fits are made when the frame is drawn: keep the view and the tables.
    renderer.view.scale = hd_art_scale();
    // A zoomed list places its view in scene pixels from the scene's origin, scaled by its zoom.
    renderer.view.zoomed = list.renderView != 0;
    renderer.view.view_x = renderer.view.zoomed ? list.viewX - list.originX : 0;
    renderer.view.view_y = renderer.view.zoomed ? list.viewY - list.originY : 0;
    renderer.view.zoom   = renderer.view.zoomed && list.viewScale > 0 ? list.viewScale : 1;
    renderer.tables.assign(list.tables, list.tables + std::max(list.tablesSize, 0));
    renderer.ring_serial = list.ringSerial;
    if (list.minitiles != nullptr && list.minitileCount > 0 &&
        (!terrain_weights.known || terrain_weights.serial != list.tilesetSerial)) {
        terrain_weights.known  = true;
        terrain_weights.serial = list.tilesetSerial;
        terrain_fog_weights(list.minitiles, list.minitileCount, terrain_weights.weights);
    }
    for (size_t layer = 0; layer < renderer.parallax.size(); ++layer) {
        renderer.parallax[layer] = {list.parallax[layer], list.parallax[layer + 5]};
    }
    return prims;
}

}  // namespace

std::vector<PortScenePrim> prepare_hd_frame_after(const PortSceneList& list, gpu::CommandBuffer* cb,
                                                  double seconds) {
    std::vector<PortScenePrim> prims = take_hd_prims(list, cb, seconds);
    // The scene draws this frame by what the hand-over made of it.
    SceneHdFrame& frame       = scene_hd_frame();
    frame.marks               = SceneMarks{hd_over_from(), hd_takes_under_planes()};
    frame.wants_classic_frame = hd_wants_classic_frame();
    return prims;
}

std::vector<PortScenePrim> prepare_hd_frame(const PortSceneList& list, gpu::CommandBuffer* cb) {
    const uint64_t now = plat::perf_counter();
    const double   seconds =
        renderer.last_ns != 0 ? double(now - renderer.last_ns) / double(plat::perf_frequency()) : 0.0;
    renderer.last_ns = now;
    return prepare_hd_frame_after(list, cb, seconds);
}

bool hd_wants_classic_frame() {
    return renderer.active && hd_art_fading() && renderer.frame != nullptr && renderer.frame->blends() &&
           renderer.items != nullptr && !renderer.items->items().empty();
}

gpu::Texture* hd_fade_classic_texture(int32_t width, int32_t height) {
    if (renderer.device == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    gpu::ensure_target_texture(renderer.device, width, height, &renderer.fade_classic, &renderer.fade_width,
                               &renderer.fade_height);
    return renderer.fade_classic;
}

gpu::Texture* hd_fade_texture() {
    return renderer.fade_classic;
}

bool hd_art_usable() {
    return renderer.active;
}

bool hd_art_arriving() {
    return renderer.items != nullptr && renderer.active && renderer.arriving;
}

uint32_t hd_over_from() {
    return hd_takes_under_planes() ? renderer.items->over_from() : 0;
}

bool hd_takes_under_planes() {
    return hd_item_count() > 0;
}

size_t hd_item_count() {
    return renderer.items != nullptr && renderer.active ? renderer.items->items().size() : 0;
}

size_t hd_item_count_of_image(int32_t image) {
    if (renderer.items == nullptr || !renderer.active) {
        return 0;
    }
    const std::vector<PortHdItem>& items = renderer.items->items();
    return size_t(
        std::count_if(items.begin(), items.end(), [&](const PortHdItem& it) { return it.image == image; }));
}

PortHdConsoleFeed& hd_console_feed() {
    static PortHdConsoleFeed feed;
    return feed;
}

PortHdConsoleFrame& hd_console_frame() {
    static PortHdConsoleFrame frame;
    return frame;
}

namespace {

// The console's items, masks and resource icon boxes of this frame, their art uploaded in a copy pass and
// the overlay's parameters prepared; nothing without a console to ask or an overlay pipeline.
void prepare_console_contents(gpu::CommandBuffer* cb, const uint8_t* palette, int32_t scale,
                              PortHdPassInputs* in) {
    const PortHdConsoleFeed& feed = hd_console_feed();
    if (renderer.ui == nullptr || !renderer.ui->ready() || feed.contents == nullptr) {
        return;
    }
    std::vector<PortHdUiItem> items(static_cast<size_t>(kHdUiItems));
    items.resize(size_t(std::clamp(feed.contents(items.data(), kHdUiItems, true), 0, kHdUiItems)));
    const PortHdConsoleFrame&  laid = hd_console_frame();
    std::vector<PortHdTextBox> texts(
        laid.change_masks.begin(),
        laid.change_masks.begin() + std::min(laid.change_masks.size(), size_t(kHdUiTextBoxes)));
    std::vector<std::array<int32_t, 4>> boxes(
        laid.icon_boxes.begin(), laid.icon_boxes.begin() + std::min(laid.icon_boxes.size(), size_t(8)));
    const PortHdUiPicture* portrait = laid.portrait;
    gpu::CopyPass*         copy     = gpu::begin_copy_pass(cb);
    renderer.ui->upload(
        copy, items, [](int32_t kind) { return request_hd_console_contents(kind); }, portrait);
    renderer.ui->upload_mod_ui(copy, get_mod_ui());
    gpu::end_copy_pass(copy);
    renderer.ui->prepare(items, texts, palette, scale);
    in->map_boxes = std::move(boxes);
    in->ui        = renderer.ui.get();
}

}  // namespace

bool draw_hd_frame(gpu::CommandBuffer* cb, const PortHdPassInputs& inputs, const uint8_t* palette,
                   bool transition) {
    renderer.drawn         = false;
    PortHdFramePass* frame = hd_frame_pass();
    if (!renderer.active || frame == nullptr || hd_sprite_pass() == nullptr || cb == nullptr ||
        inputs.classic == nullptr || palette == nullptr) {
        return false;
    }
    const int32_t s = hd_art_scale();
    if (!frame->ensure_targets(inputs.frame_width * s, inputs.frame_height * s)) {
        return false;
    }
    renderer.view.scale    = s;
    renderer.view.target_w = float(frame->width());
    renderer.view.target_h = float(frame->height());
    set_sprite_scene(cb, inputs, palette);
    renderer.tables_given = inputs.tables != nullptr;
    // One draw per item, in the items' order, so that the runs over the items name the draws too; an item
    // whose slot has no texture draws nothing.
    std::vector<PortHdDraw> draws;
    for (const PortHdItem& item : renderer.items->items()) {
        PortHdDraw d;
        if (item.art != nullptr && item.art->art_id >= 0 &&
            size_t(item.art->art_id) < renderer.slots.size()) {
            const HdArtSlot& slot = renderer.slots[size_t(item.art->art_id)];
            d.art                 = item.art->art_id;
            if (slot.layers[kHdLayerDiffuse] != nullptr) {
                d.diffuse  = slot.layers[kHdLayerDiffuse];
                d.team     = slot.layers[kHdLayerTeamcolor];
                d.emissive = slot.layers[kHdLayerEmissive];
                d.normal   = slot.layers[kHdLayerNormal];
                d.specular = slot.layers[kHdLayerSpecular];
                d.ao_depth = slot.layers[kHdLayerAoDepth];
                d.quad     = hd_item_quad(item, renderer.view, slot.width, slot.height);
                d.params   = hd_item_sprite_params(item, renderer.view, renderer.fits);
            }
        }
        draws.push_back(d);
    }
    // The race's console, when the console panel laid one out: uploaded (pieces, mask, hole map) in a copy
    // pass before the frame's render pass.
    PortHdPassInputs in = inputs;
    if (in.tick_ms == 0) {
        in.tick_ms = plat::tick_count_ms();
    }
    in.star_offsets = renderer.parallax;
    if (in.blend_rows.empty()) {
        in.blend_rows = over_shares.rows(renderer.items->overlay_tables(), renderer.items->overlay_modes(),
                                         palette, renderer.tables.data(), renderer.tables.size());
    }
    if (in.fog_weights == nullptr) {
        in.fog_weights = hd_terrain_fog_weights();
    }
    const PortHdConsoleMask& mask = hd_console_mask();
    if (renderer.console != nullptr && renderer.console->ready() && mask.console >= 0 &&
        hd_tunables().console >= 0.5f) {
        gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
        renderer.console->upload(copy, request_hd_console(mask.console), mask, s, inputs.frame_width,
                                 inputs.frame_height);
        gpu::end_copy_pass(copy);
        in.console = renderer.console->in_use() ? renderer.console.get() : nullptr;
    }
    // The console's moving parts in HD over the race's HD console.
    if (in.console != nullptr) {
        prepare_console_contents(cb, palette, s, &in);
    }
    const PortHdTilesetGpu* tiles  = renderer.tileset.get();
    const float             weight = hd_art_fading() ? hd_blend_weight(hd_art_mix()) : 0.0f;
    PortHdBatchPass*        batch =
        renderer.batch != nullptr && renderer.batch->ready() ? renderer.batch.get() : nullptr;
    const std::vector<PortHdRun> runs = renderer.items->build_runs(batch != nullptr, hd_tunables().lighting);
    if (transition) {
        frame->run(cb, in, tiles, s, palette, renderer.sprite.get(), draws, 0, true, batch, runs,
                   renderer.scene_copy.get());
    }
    renderer.drawn = frame->run(cb, in, tiles, s, palette, renderer.sprite.get(), draws, weight, false, batch,
                                runs, renderer.scene_copy.get());
    return renderer.drawn;
}

void update_hd_colour_fits(const uint8_t* palette) {
    // The fog's strength is part of the fog matrices' key: `hd.fog` moves them without a new table.
    renderer.fits.update(palette, renderer.tables.data(), renderer.tables.size(), renderer.ring_serial,
                         renderer.view.fog_on ? sprite_fog_tables() : nullptr, hd_tunables().fog);
}

const PortHdView& hd_frame_view() {
    return renderer.view;
}

const PortHdFitCounts& hd_colour_fit_counts() {
    return renderer.fits.counts();
}

const double* hd_terrain_fog_weights() {
    return terrain_weights.known ? terrain_weights.weights : nullptr;
}

gpu::Texture* hd_frame_texture() {
    return renderer.drawn && renderer.frame != nullptr ? renderer.frame->target() : nullptr;
}

gpu::Texture* hd_transition_texture() {
    return renderer.frame != nullptr ? renderer.frame->transition_target() : nullptr;
}

int32_t hd_frame_scale() {
    return hd_art_scale();
}
