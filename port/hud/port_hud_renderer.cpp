/*
 * Draws a HUD design over a target, for the running game and for the settings' preview; both entry
 * points end in draw_hud. That binds the layout when it or its key changed, builds the painter's
 * items, renders layers whose hash changed into cached textures and composes runs of neighbouring
 * layers into group textures. Native slots are recorded into the front end's draw list meanwhile,
 * and one last pass over the target places groups and native ranges in panel order. All of this
 * shares the single PortHudRenderer, so bind_hud_layout must have run for the layout before its
 * index tables are read.
 */
#include "port/hud/port_hud_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/game/readout_play.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_ui_gpu.h"
#include "port/hud/port_hud_active.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_dialogs.h"
#include "port/hud/port_hud_images.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_layers.h"
#include "port/hud/port_hud_selection.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/hud/port_hud_vocab.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"

#include <SDL2/SDL.h>

namespace gpu = plat::gpu;

namespace {

constexpr gpu::TextureFormat kRgba       = gpu::TextureFormat::kR8G8B8A8Unorm;
constexpr uint64_t           kFnvBasis   = 14695981039346656037ull;
constexpr uint64_t           kFnvPrime   = 1099511628211ull;
// Sits above the 32 bits a load count can fill, so a preview key never equals a game key.
constexpr uint64_t           kPreviewBit = 1ull << 40;
// An action drawn dimmed: "vision" and one the vocabulary does not know.
constexpr double kDimmedAlpha = 0.4;

// One FNV-1a round for each byte of the value. Equality is by bits: 0.0 and -0.0 hash differently,
// which costs a needless redraw at worst.
uint64_t mix_double(uint64_t hash, double value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (const unsigned char b : bytes) {
        hash ^= b;
        hash *= kFnvPrime;
    }
    return hash;
}

// Null when either index is outside the layout. Later steps dereference the result unchecked,
// because group members and recorded native items have already passed this test in
// render_items_and_groups.
const PortHudLayer* item_layer(const PortHudLayout& layout, const PortHudPaintItem& item) {
    if (item.panel < 0 || item.panel >= static_cast<int32_t>(layout.panels.size())) {
        return nullptr;
    }
    const PortHudPanel& panel = layout.panels[size_t(item.panel)];
    if (item.layer < 0 || item.layer >= static_cast<int32_t>(panel.layers.size())) {
        return nullptr;
    }
    return &panel.layers[size_t(item.layer)];
}

bool layer_additive(const PortHudLayer& layer) {
    return layer.members.additive;
}

// A layer without an action (below 0) is not dimmed here, even when its look is not enabled; the
// enabled flag counts for layers that carry an action.
bool action_dimmed(int32_t action, const PortHudLook& look) {
    return action == kHudActionVision || action == kHudActionUnknown || (action >= 0 && !look.enabled);
}

// The parallelogram of a texture laid in a space from its origin and its two edges, then carried into target
// pixels by `to_target` (scale s and offset o on each axis).
HudPlace place_through(const PortHudMatrix& m, double ox, double oy, double ex, double ey, double s,
                       double tx, double ty, uint32_t target_width, uint32_t target_height) {
    // The origin goes through the matrix first, still in the matrix's own units; scale and offset
    // follow below. With an identity matrix, origin -10, s 2 and tx 50 the corner lands at pixel
    // 30.
    const double px = m.a * ox + m.c * oy + m.tx;
    const double py = m.b * ox + m.d * oy + m.ty;
    HudPlace     place{};
    // The two edges as pixel vectors, x edge first. They take the scale but not the offset, since
    // they are directions and not points: an edge of 100 units under an unrotated matrix at s 2
    // becomes (200, 0).
    place.gM[0]      = static_cast<float>(m.a * ex * s);
    place.gM[1]      = static_cast<float>(m.b * ex * s);
    place.gM[2]      = static_cast<float>(m.c * ey * s);
    place.gM[3]      = static_cast<float>(m.d * ey * s);
    place.gMove[0]   = static_cast<float>(px * s + tx);
    place.gMove[1]   = static_cast<float>(py * s + ty);
    place.gMove[2]   = static_cast<float>(target_width);
    place.gMove[3]   = static_cast<float>(target_height);
    // The whole texture is shown: the first two entries stay 0 from the value initialisation
    // above.
    place.gUvRect[2] = 1;
    place.gUvRect[3] = 1;
    return place;
}

// The draw list's items a native slot added.
struct NativeRange {
    int32_t panel = 0;
    int32_t layer = 0;
    // An index into the draw list: the list's length just before the slot drew. A slot that added
    // nothing still gets a range, with count 0.
    int32_t first = 0;
    int32_t count = 0;
};

void release_entry(PortHudLayerEntry& entry) {
    release_hud_texture(entry.main);
    release_hud_texture(entry.glow);
    release_hud_texture(entry.shadow);
}

// Drops what depends on the bound layout or its pictures and keeps pipelines, the white texture,
// the preview picture and the blur textures. Afterwards the group numbers in slotGroups and
// panelElements point at nothing until bind_hud_layout builds them again.
void release_caches(PortHudRenderer& r) {
    for (PortHudGroup& group : r.groups) {
        release_hud_texture(group.texture);
    }
    r.groups.clear();
    for (auto& [key, entry] : r.layers) {
        release_entry(entry);
    }
    r.layers.clear();
    release_hud_images();
}

// A member of a group drawn into the group's texture: its glow behind, its cast shadow inside what is already
// there, the layer itself and its glow over.
void compose_member(gpu::CommandBuffer* cb, gpu::RenderPass* pass, const PortHudRenderer& r,
                    const PortHudPaintItem& item, const PortHudLayer& layer, const PortHudLayerEntry& entry,
                    double v, uint32_t gw, uint32_t gh) {
    const PortHudLook& look   = *item.look;
    // The item's own opacity, without the panel's. The panel's is applied when draw_hud places the
    // finished group, so a fading panel needs no new composition.
    const double       o      = item.ownAlpha * (action_dimmed(layer.action, look) ? kDimmedAlpha : 1.0);
    gpu::Sampler*      lin    = gpu_presenter().linearSampler;
    const double       m      = item.margin;
    const double       g      = kHudGroupMargin * v;
    // Texture sizes and pad are in pixels and the item's space is in design units, hence the
    // divisions by v. With margin 10, pad 8 and v 2 the quad starts at -14 units. The final offset
    // g moves the panel's origin inside the group's margin, so that parts reaching past the
    // panel's edge are kept.
    auto               placed = [&](const PortHudTexture& t, double pad) {
        const double at = -m - pad / v;
        return place_through(item.own, at, at, t.width / v, t.height / v, v, g, g, gw, gh);
    };
    const double glow      = look.numbers[kLookGlow];
    auto         draw_glow = [&] {
        gpu::bind_graphics_pipeline(pass, r.pipelines[kHudPipeAdditive]);
        const HudPlace place = placed(entry.glow, entry.glowPad);
        // A strength above 1 cannot go into one quad's opacity, so it is spread over several: a
        // glow of 2.5 draws three quads at 1, 1 and 0.5 times the item's opacity. Zero or less
        // draws none.
        for (int n = 0; n < static_cast<int>(std::ceil(glow)); ++n) {
            draw_placed_quad(cb, pass, place, static_cast<float>(std::min(glow - n, 1.0) * o),
                                     entry.glow.texture, lin);
        }
    };
    const bool glow_shown = entry.hasGlow && entry.glow.texture != nullptr;
    if (glow_shown && look.glowMode != 1) {
        draw_glow();
    }
    // Comes before the layer itself, so that the shadow falls on the members already composed and
    // not on its own layer. Wipe and reveal weaken it: 0.5 and 0.5 with an item opacity of 0.8
    // give 0.2.
    if (entry.hasShadow && entry.shadow.texture != nullptr) {
        gpu::bind_graphics_pipeline(pass, r.pipelines[kHudPipeInside]);
        const double a = std::clamp(look.numbers[kLookWipe], 0.0, 1.0) * o *
                         std::clamp(look.numbers[kLookReveal], 0.0, 1.0);
        draw_placed_quad(cb, pass, placed(entry.shadow, 0), static_cast<float>(a), entry.shadow.texture, lin);
    }
    gpu::bind_graphics_pipeline(pass, r.pipelines[look.blend == 1 ? kHudPipeAdditive : kHudPipeOver]);
    draw_placed_quad(cb, pass, placed(entry.main, 0), static_cast<float>(o), entry.main.texture, lin);
    if (glow_shown && look.glowMode == 1) {
        draw_glow();
    }
}

// Renders the items' layers whose content changed and composes the groups whose members did.
void render_items_and_groups(gpu::CommandBuffer* cb, PortHudRenderer& r, const PortHudPainter& painter,
                             const std::vector<PortHudPaintItem>& items, const PortHudSnapshot& snapshot,
                             double v, gpu::Texture* backdrop) {
    const PortHudLayout& layout = *painter.layout;
    // Groups keep their texture and hash from the last frame; just the member lists are built
    // anew.
    for (PortHudGroup& group : r.groups) {
        group.members.clear();
    }
    for (auto& row : r.nativeItems) {
        std::fill(row.begin(), row.end(), -1);
    }
    // First half of a mark and sweep: entries used by an item below are marked again, the others
    // are released at the end. A layer that is hidden for one frame therefore loses its textures
    // and is rendered afresh when it returns.
    for (auto& [key, entry] : r.layers) {
        entry.used = false;
    }
    r.occurrences = hud_item_occurrences(items);
    for (size_t i = 0; i < items.size(); ++i) {
        const PortHudPaintItem& item  = items[i];
        const PortHudLayer*     layer = item_layer(layout, item);
        // The last test keeps an item from indexing tables that bind_hud_layout did not size for
        // its panel.
        if (layer == nullptr || item.look == nullptr || size_t(item.panel) >= r.slotGroups.size()) {
            continue;
        }
        const int32_t group = r.slotGroups[size_t(item.panel)][size_t(item.layer)];
        // A group of -1 marks a native slot. It needs no texture, so the item's index is kept for
        // draw_hud; if a layer has several items, the last one stands. This happens before the
        // hud_layer_shown test, which native slots do not go through here.
        if (group < 0) {
            r.nativeItems[size_t(item.panel)][size_t(item.layer)] = static_cast<int32_t>(i);
            continue;
        }
        if (!hud_layer_shown(*layer, snapshot)) {
            continue;
        }
        double   frame   = 0;
        uint64_t colours = 0;
        if (item.kind == kHudLayerImage) {
            frame = hud_layer_image_frame(layout, *layer, painter.clock / 1000.0);
            // Classic art takes the palette's colours: a fade or a colour cycle draws the layer again.
            colours = hud_layer_image_colours(layout, *layer);
        }
        // The colours value stays 0 for layers that are not images, and XOR with 0 leaves their
        // hash as it was.
        const uint64_t hash = hud_item_hash(item, v, painter.designWidth, r.frameCounter, frame) ^ colours;
        PortHudLayerEntry& entry = r.layers[hud_item_key(item.panel, item.layer, r.occurrences[i])];
        entry.used               = true;
        // A missing texture forces a rendering even when the hash matches.
        if (hash != entry.hash || entry.main.texture == nullptr) {
            PortHudLayerJob job;
            job.commands = cb;
            job.item     = &item;
            job.layer    = layer;
            job.entry    = &entry;
            job.scale    = v;
            job.width    = painter.designWidth;
            job.seconds  = painter.clock / 1000.0;
            job.backdrop = backdrop;
            job.layout   = &layout;
            ++r.layerRenders;
            const bool rendered = render_item_layers(job);
            // A rendering that left no texture is tried again on the next frame.
            entry.hash = rendered && entry.main.texture != nullptr ? hash : 0;
        }
        // Members are kept in item order, which is also the order they are painted in below.
        r.groups[size_t(group)].members.push_back(static_cast<int32_t>(i));
    }
    const int32_t most = static_cast<int32_t>(gpu::properties(presenter_device()).max_texture_side);
    for (PortHudGroup& group : r.groups) {
        PortHudRect box;
        int32_t     tw = 0, th = 0;
        // A panel without a box leaves its group as it was; draw_hud places a group only when its
        // panel is marked as drawn.
        if (!hud_panel_box(painter, group.panel, box)) {
            continue;
        }
        // Releasing the texture is what makes draw_hud pass over the group. The note is logged
        // once for each binding of a layout, since bind_hud_layout resets the flag; without it the
        // log would grow with each frame.
        if (!hud_group_texture_size(box, v, most, tw, th)) {
            if (!r.oversizeNoted) {
                r.oversizeNoted = true;
                SDL_Log("Vantrell: the HUD panel \"%s\" is too big for the GPU's textures and is left out",
                        layout.panels[size_t(group.panel)].id.c_str());
            }
            release_hud_texture(group.texture);
            continue;
        }
        uint64_t hash = mix_double(kFnvBasis, v);
        // Packs both sides into one number, which is unambiguous while the height is below 65536:
        // a width of 512 and a height of 256 give 33554688.
        hash          = mix_double(hash, double(th) + double(tw) * 65536.0);
        for (const int32_t i : group.members) {
            const PortHudPaintItem& item = items[size_t(i)];
            const PortHudMatrix&    m    = item.own;
            // Taking in the layer's hash means a layer rendered with new content also recomposes
            // its group. The multiplication after it makes the order count, so two members that
            // change places give a different result.
            hash = hash ^ r.layers[hud_item_key(item.panel, item.layer, r.occurrences[size_t(i)])].hash;
            hash *= kFnvPrime;
            // These are the member's matrix within the panel and its own opacity. The panel's
            // matrix and opacity are left out on purpose of reuse: a panel that slides or fades
            // keeps its composed texture.
            for (const double value : {m.a, m.b, m.c, m.d, m.tx, m.ty, item.ownAlpha}) {
                hash = mix_double(hash, value);
            }
        }
        // A group whose members have all gone has a hash of its own too, so it is cleared once and
        // then left alone.
        if (hash == group.hash && group.texture.texture != nullptr) {
            continue;
        }
        group.hash = hash;
        if (!ensure_hud_texture(group.texture, tw, th, kRgba)) {
            // The hash was stored just above; without this reset a later frame could take the
            // failed group for a finished one.
            group.hash = 0;
            continue;
        }
        gpu::ColorTargetInfo info;
        info.texture          = group.texture.texture;
        // Starts from a cleared texture, or members that moved or vanished would leave their old
        // pixels behind.
        info.load_op          = gpu::LoadOp::kClear;
        info.cycle            = true;
        gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
        for (const int32_t i : group.members) {
            const PortHudPaintItem&  item = items[size_t(i)];
            const PortHudLayerEntry& entry =
                r.layers[hud_item_key(item.panel, item.layer, r.occurrences[size_t(i)])];
            // A layer whose rendering produced no texture is left out, and the rest of the group
            // is still composed.
            if (entry.main.texture != nullptr) {
                compose_member(cb, pass, r, item, *item_layer(layout, item), entry, v, uint32_t(tw),
                               uint32_t(th));
            }
        }
        gpu::end_render_pass(pass);
    }
    // The sweep. Erasing through the returned iterator keeps the walk valid while entries are
    // removed.
    for (auto it = r.layers.begin(); it != r.layers.end();) {
        if (!it->second.used) {
            release_entry(it->second);
            it = r.layers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

// Holds the replaceable native slot drawer. While it is null, draw_hud uses
// draw_classic_console_hud.
PortHudRendererCalls& hud_renderer_calls() {
    static PortHudRendererCalls calls;
    return calls;
}

// One renderer, made on first use, serves both the game and the preview, so their caches are not
// kept side by side.
PortHudRenderer& hud_renderer() {
    static PortHudRenderer renderer;
    return renderer;
}

// q is target pixels per design unit and v is the scale textures are rendered at, capped to bound
// their size. With a cap of 1.5 and a q of 2, a layer 200 units wide gets 300 pixels and is
// stretched to 400 when placed.
void hud_render_scales(double picture_height, double& q, double& v) {
    q = picture_height / kHudDesignHeight;
    v = std::min(q, kHudMostRenderScale);
}

// Occurrence fills the low 20 bits, layer the next 20 and panel the rest, so keys are distinct
// while layer and occurrence stay below 1048576. Panel 1, layer 2, occurrence 3 gives 2^40 +
// 2·2^20 + 3. The casts through uint32_t keep a negative number from spreading its sign bits over
// the other fields.
uint64_t hud_item_key(int32_t panel, int32_t layer, int32_t occurrence) {
    return (uint64_t(uint32_t(panel)) << 40) | (uint64_t(uint32_t(layer)) << 20) |
           uint64_t(uint32_t(occurrence));
}

// A changed load count makes draw_hud bind again even if the new layout stands at the address of
// the old one, which comparing pointers alone would miss.
uint64_t hud_design_frame_key(uint32_t load_count, bool preview) {
    return uint64_t(load_count) | (preview ? kPreviewBit : 0);
}

// Numbers the repeats of a layer among neighbouring items: layers 1, 1, 2 of one panel give 0, 1,
// 0. Repeats must be adjacent, because a layer that comes back after another starts at 0 again and
// would share a cache key with its first item.
std::vector<int32_t> hud_item_occurrences(const std::vector<PortHudPaintItem>& items) {
    std::vector<int32_t> out(items.size(), 0);
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].panel == items[i - 1].panel && items[i].layer == items[i - 1].layer) {
            out[i] = out[i - 1] + 1;
        }
    }
    return out;
}

// True for looks that must be rendered again each frame. A wobble counts only with both an amount
// and a speed, and an unfinished reveal only in style 1.
bool hud_look_animates(const PortHudLook& look) {
    const double* n = look.numbers;
    return n[kLookGlass] > 0 || n[kLookHolo] > 0 || n[kLookLines] > 0 || n[kLookEnergy] > 0 ||
           (n[kLookWobble] > 0 && n[kLookWobbleSpeed] > 0) || (n[kLookReveal] < 1 && look.revealStyle == 1) ||
           look.organic;
}

// Decides when a cached layer is still good. Screen position and design width count for shapes
// alone, so an image that merely moves keeps its texture while a shape is rendered again. An
// animated shape takes in the frame counter and so differs on each frame. Anything new that
// changes a layer's pixels has to be mixed in here, or the old texture stays on screen.
uint64_t hud_item_hash(const PortHudPaintItem& item, double v, double w, uint32_t frame_counter,
                       double image_frame) {
    uint64_t hash = item.look != nullptr ? hash_hud_look(*item.look, false) : 0;
    for (const double value : {item.w, item.h, item.margin, v}) {
        hash = mix_double(hash, value);
    }
    if (item.kind == kHudLayerShape) {
        hash = mix_double(mix_double(mix_double(hash, item.screenX), item.screenY), w);
        if (item.look != nullptr && hud_look_animates(*item.look)) {
            hash = mix_double(hash, static_cast<double>(frame_counter));
        }
    } else if (item.kind == kHudLayerImage) {
        hash = mix_double(hash, image_frame);
    }
    return hash;
}

bool hud_group_texture_size(const PortHudRect& box, double v, int32_t most, int32_t& width, int32_t& height) {
    // The panel's box is laid out like an item's with the group's margin around it.
    return hud_layer_texture_size(box.w, box.h, kHudGroupMargin, v, most, width, height);
}

// Splits each panel into elements in paint order: runs of neighbouring layers with the same
// additive flag become one group, and a native slot stands alone. Layers normal, normal, slot,
// normal, additive give group 0, the slot, group 1, group 2, and slotGroups 0, 0, -1, 1, 2. A null
// layout just leaves everything empty.
void bind_hud_layout(const PortHudLayout* layout) {
    PortHudRenderer& r = hud_renderer();
    release_caches(r);
    r.slotGroups.clear();
    r.panelElements.clear();
    r.panelOrder.clear();
    r.nativeItems.clear();
    r.oversizeNoted = false;
    if (layout == nullptr) {
        return;
    }
    const size_t panels = layout->panels.size();
    r.slotGroups.resize(panels);
    r.panelElements.resize(panels);
    r.nativeItems.resize(panels);
    for (size_t p = 0; p < panels; ++p) {
        const PortHudPanel& panel = layout->panels[p];
        r.slotGroups[p].assign(panel.layers.size(), -1);
        r.nativeItems[p].assign(panel.layers.size(), -1);
        int32_t current = -1;
        for (size_t l = 0; l < panel.layers.size(); ++l) {
            const PortHudLayer& layer = panel.layers[l];
            if (layer.kind == kHudLayerSlot) {
                // An element holds a group number or a layer number, and the other of the two is
                // -1.
                r.panelElements[p].push_back({-1, static_cast<int32_t>(l)});
                // Ends the run, so that layers after the slot open a new group. Joining the
                // earlier group would paint them beneath the slot's native drawing.
                current = -1;
                continue;
            }
            const bool additive = layer_additive(layer);
            // Additive and normal groups are placed with different blending, so one texture cannot
            // hold both.
            if (current < 0 || r.groups[size_t(current)].additive != additive) {
                PortHudGroup group;
                group.panel    = static_cast<int32_t>(p);
                group.additive = additive;
                r.groups.push_back(std::move(group));
                current = static_cast<int32_t>(r.groups.size()) - 1;
                r.panelElements[p].push_back({current, -1});
            }
            r.slotGroups[p][l] = current;
        }
    }
    r.panelOrder.resize(panels);
    std::iota(r.panelOrder.begin(), r.panelOrder.end(), 0);
    // A stable sort, so panels with equal z keep the layout's order; the last in the list is drawn
    // on top.
    std::stable_sort(r.panelOrder.begin(), r.panelOrder.end(), [&](int32_t a, int32_t b) {
        return layout->panels[size_t(a)].z < layout->panels[size_t(b)].z;
    });
}

// The result indexes the snapshot's button_shown, so these numbers must stay in step with that
// array. Any other kind, including -1 for no slot, gives -1, which callers read as having no
// button state to ask for.
int32_t hud_control_index(int32_t slot_kind) {
    switch (slot_kind) {
        case kHudSlotMenu:
            return 0;
        case kHudSlotTerrain:
            return 1;
        case kHudSlotDiplomacy:
            return 2;
        case kHudSlotMessaging:
            return 3;
        case kHudSlotIdle:
            return 4;
        case kHudSlotArmy:
            return 5;
        case kHudSlotPlay:
            return 6;
        case kHudSlotSlower:
            return 7;
        case kHudSlotFaster:
            return 8;
        case kHudSlotTv:
            return 9;
        case kHudSlotFollow:
            return 10;
        default:
            return -1;
    }
}

// Whether a layer appears, judged by its action alone; one with no action or an unknown one does.
// Rendering and the hit list both ask this, so what is not drawn cannot be clicked either.
bool hud_layer_shown(const PortHudLayer& layer, const PortHudSnapshot& snapshot) {
    const int32_t code = layer.action;
    if (code < 0 || code == kHudActionUnknown) {
        return true;
    }
    const bool replay = snapshot.replay != 0;
    switch (code) {
        case kHudActionIdle:
        case kHudActionArmy:
        case kHudActionGroup:
            // Inside a replay these are hidden; in a live game they go on to the slot tests below.
            if (replay) {
                return false;
            }
            break;
        case kHudActionReplaySeek:
        case kHudActionVision:
        case kHudActionVisionPlayer:
            // Shown in replays alone, and returned at once, so neither the hidden slots nor the
            // button state can change the answer.
            return replay;
        case kHudActionStatsPopup:
        case kHudActionStatsSide:
        case kHudActionStatsPage:
            return stats_views_allowed();
        default:
            break;
    }
    // An action that does the work of a button slot follows that slot: it goes when the slot is
    // hidden or its button is not shown.
    const int32_t k = hud_button_slot_kind(code);
    if (k >= 0) {
        const std::bitset<kHudSlotKindCount>* hidden = hud_renderer().hiddenOverride;
        // During a preview the override replaces the active design's hidden slots entirely. The
        // range test comes first because bitset::test throws for an index past its size.
        if (hidden != nullptr ? (k < kHudSlotKindCount && hidden->test(size_t(k))) : hud_slot_hidden(k)) {
            return false;
        }
    }
    const int32_t control = hud_control_index(k);
    return control < 0 || snapshot.button_shown[control] != 0;
}

// Lists boxes from the lowest panel to the highest and in item order within each, so where two
// overlap the later one is on top. It reads panelOrder, so the painter's layout must be the bound
// one.
std::vector<PortHudHit> build_hud_hits(const PortHudPainter&                painter,
                                       const std::vector<PortHudPaintItem>& items,
                                       const PortHudSnapshot&               snapshot) {
    std::vector<PortHudHit> hits;
    const PortHudRenderer&  r = hud_renderer();
    if (painter.layout == nullptr) {
        return hits;
    }
    const PortHudLayout& layout = *painter.layout;
    for (const int32_t p : r.panelOrder) {
        if (size_t(p) >= painter.panelPlaces.size() || size_t(p) >= layout.panels.size()) {
            continue;
        }
        const PortHudPanelPlace& place = painter.panelPlaces[size_t(p)];
        // Nearly invisible panels take no clicks, and a music panel adds no hits here.
        if (!place.drawn || place.alpha < kHudPanelMinOpacity || layout.panels[size_t(p)].musicPanel) {
            continue;
        }
        for (const PortHudPaintItem& item : items) {
            const PortHudLayer* layer = item_layer(layout, item);
            // Writing the size tests as a negated comparison also rejects NaN.
            if (item.panel != p || layer == nullptr || item.look == nullptr ||
                item.alpha < kHudPanelMinOpacity || !(item.w > 0) || !(item.h > 0)) {
                continue;
            }
            const int32_t k = item.kind == kHudLayerSlot ? layer->slot : -1;
            // These three slots give no box, so they do not stand in the way of what lies under
            // them in the list.
            if (k == kHudSlotTime || k == kHudSlotChat || k == kHudSlotAlerts) {
                continue;
            }
            const int32_t control = hud_control_index(k);
            if ((k >= 0 && hud_slot_hidden(k)) || (control >= 0 && snapshot.button_shown[control] == 0) ||
                !hud_layer_shown(*layer, snapshot)) {
                continue;
            }
            const PortHudMatrix& m   = item.matrix;
            // A box squashed to a line has a determinant near 0 and no inverse to map the pointer
            // back with. The negated test drops NaN as well.
            const double         det = m.a * m.d - m.c * m.b;
            if (!(std::fabs(det) >= 1e-9)) {
                continue;
            }
            PortHudHit hit;
            hit.a              = m.a;
            hit.b              = m.b;
            hit.c              = m.c;
            hit.d              = m.d;
            hit.e              = m.tx;
            hit.f              = m.ty;
            // The inverse matrix. For a plain scale of 2 moved by 10 the determinant is 4, ia is
            // 0.5 and ie is -5: design x 30 maps to local 10, and 10·2 + 10 is 30 again.
            hit.ia             = m.d / det;
            hit.ib             = -m.b / det;
            hit.ic             = -m.c / det;
            hit.id             = m.a / det;
            hit.ie             = -(m.d * m.tx - m.c * m.ty) / det;
            hit.iff            = -(m.a * m.ty - m.b * m.tx) / det;
            hit.width          = item.w;
            hit.height         = item.h;
            hit.slot           = k;
            const int32_t code = layer->action;
            // Slots act through their kind, so their action is -1. Vision, unknown and disabled
            // actions are -1 too, but the box stays in the list with its panel and tooltip.
            hit.action         = k >= 0 || code == kHudActionVision || code == kHudActionUnknown ||
                                 (code >= 0 && !item.look->enabled)
                                     ? -1
                                     : code;
            hit.actionArg      = layer->actionArg;
            hit.panel          = p;
            // Points into the layout, so the hit list must not be dereferenced through it once
            // that layout is gone.
            hit.layer          = layer;
            hit.direction      = item.look->meterFrom;
            hit.tooltip        = item.look->label;
            hits.push_back(std::move(hit));
        }
    }
    return hits;
}

// The picture is x, y, width and height in target pixels, and only its height sets the scale. No
// render pass may be open on the command buffer, as several are opened here. What the target
// already holds is kept. With anything needed missing it returns without drawing.
void draw_hud(gpu::CommandBuffer* cb, gpu::Texture* target, bool onto_swapchain, uint32_t width,
              uint32_t height, const float picture[4], PortHudPainter& painter,
              const std::vector<PortHudValue>& values, const PortHudSnapshot& snapshot, uint64_t design_key,
              bool build_hits, const PortHudPictureDraw& draw_game_picture) {
    (void)values;  // the painter's build fills and reads the design's table itself
    PortHudRenderer& r = hud_renderer();
    if (cb == nullptr || target == nullptr || painter.layout == nullptr || !create_hud_pipelines()) {
        return;
    }
    // Game and preview keys differ, so drawing one after the other binds again and rebuilds the
    // layer caches at each switch.
    if (painter.layout != r.lastLayout || design_key != r.lastKey) {
        r.lastLayout = painter.layout;
        r.lastKey    = design_key;
        bind_hud_layout(painter.layout);
    }
    ++r.frameCounter;
    // The white texture gets its content on the first frame after a start or a release, which sets
    // the counter back to 0.
    if (r.frameCounter == 1 && r.white.texture != nullptr) {
        const float opaque[4] = {1, 1, 1, 1};
        clear_hud_texture(cb, r.white.texture, opaque);
    }
    const std::vector<PortHudPaintItem>& items = build_panel_items(painter, snapshot);
    double                               q = 1, v = 1;
    hud_render_scales(picture[3], q, v);
    if (build_hits) {
        // One entry for each panel of the layout, placed or not, so that the panel number remains
        // the index.
        std::vector<PortHudRect> boxes(painter.layout->panels.size());
        for (size_t p = 0; p < boxes.size(); ++p) {
            hud_panel_box(painter, static_cast<int>(p), boxes[p]);
        }
        set_hud_hits(build_hud_hits(painter, items, snapshot), painter.designWidth, std::move(boxes));
    }
    // The readout's extra rows fill what the design's readout element gives beyond the classic panel.
    const PortHudReadoutSize readout_size = hud_readout_size();
    set_readout_area_size(readout_size.width, readout_size.height);
    // White stands in when the design needs no backdrop, no picture can be drawn or the blur
    // fails. The backdrop's content is not part of a layer's hash: a cached layer sees a new one
    // only when something else makes it render again.
    gpu::Texture* backdrop = r.white.texture;
    if (painter.layout->needsBackdrop && draw_game_picture) {
        gpu::Texture* blurred =
            blur_game_backdrop(cb, static_cast<int32_t>(picture[2]), static_cast<int32_t>(picture[3]),
                               painter.layout->backdropBlur, draw_game_picture);
        backdrop = blurred != nullptr ? blurred : r.white.texture;
    }
    // Layers and groups are rendered in passes of their own, so this has to finish before the pass
    // over the target begins.
    render_items_and_groups(cb, r, painter, items, snapshot, v, backdrop);

    // The native slots add their drawing to the front end's draw list, one range each.
    const PortHudRendererCalls& calls = hud_renderer_calls();
    std::vector<NativeRange>    ranges;
    bool                        any_native = false;
    for (const int32_t p : r.panelOrder) {
        for (const PortHudElement& e : r.panelElements[size_t(p)]) {
            // The group test must come first: a group element has layer -1, which would index far
            // outside the row.
            any_native = any_native || (e.group < 0 && r.nativeItems[size_t(p)][size_t(e.layer)] >= 0);
        }
    }
    bool native_ready = false;
    if (any_native) {
        const auto draw_slot =
            calls.draw_native_slot != nullptr ? calls.draw_native_slot : &draw_classic_console_hud;
        update_console_picture();
        ui_draw_begin(static_cast<int32_t>(width), static_cast<int32_t>(height));
        for (const int32_t p : r.panelOrder) {
            for (const PortHudElement& e : r.panelElements[size_t(p)]) {
                const int32_t i = e.group < 0 ? r.nativeItems[size_t(p)][size_t(e.layer)] : -1;
                if (i < 0) {
                    continue;
                }
                const PortHudPaintItem& item = items[size_t(i)];
                PortHudSlotFrame        frame;
                // Native slots draw straight onto the target, so they use q and not the capped v.
                // With q 2, a shift of 100 units and a picture starting at x 50, the slot's origin
                // lies at pixel 250.
                frame.matrix   = {item.matrix.a * q,
                                  item.matrix.b * q,
                                  item.matrix.c * q,
                                  item.matrix.d * q,
                                  item.matrix.tx * q + picture[0],
                                  item.matrix.ty * q + picture[1]};
                frame.scale    = q;
                frame.width    = item.w;
                frame.height   = item.h;
                frame.alpha    = item.alpha;
                // The list's length before and after the call tells which items the slot added,
                // without the slot having to report it.
                int32_t before = 0;
                draw_items(&before);
                draw_slot(*painter.layout, *item_layer(*painter.layout, item), frame, snapshot);
                int32_t after = 0;
                draw_items(&after);
                ranges.push_back({p, e.layer, before, after - before});
            }
        }
        int32_t             count = 0;
        const PortDrawItem* list  = draw_items(&count);
        // All slots go up in a single upload before the target's pass; the pass then picks each
        // slot's share by its range. If the upload fails, the groups are still drawn and just the
        // native parts are missing.
        native_ready              = count > 0 && upload_ui_items(cb, list, count, onto_swapchain);
    }

    gpu::ColorTargetInfo info;
    info.texture          = target;
    info.load_op          = gpu::LoadOp::kLoad;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
    gpu::Sampler*    lin  = gpu_presenter().linearSampler;
    // Walks the ranges in step with the elements, which replaces a search for each slot.
    size_t           next = 0;
    for (const int32_t p : r.panelOrder) {
        const PortHudPanelPlace* place =
            size_t(p) < painter.panelPlaces.size() ? &painter.panelPlaces[size_t(p)] : nullptr;
        const bool shown = place != nullptr && place->drawn;
        for (const PortHudElement& e : r.panelElements[size_t(p)]) {
            if (e.group < 0) {
                // Ranges were made in this same order: the panel's next one is this layer's, if it drew.
                if (next < ranges.size() && ranges[next].panel == p && ranges[next].layer == e.layer) {
                    if (shown && native_ready && ranges[next].count > 0) {
                        draw_ui_items_range(cb, pass, width, height, ranges[next].first, ranges[next].count,
                                            onto_swapchain);
                    }
                    // Steps on even when the range was not drawn; otherwise the slots after it
                    // would no longer match.
                    ++next;
                }
                continue;
            }
            const PortHudGroup& group = r.groups[size_t(e.group)];
            if (!shown || group.texture.texture == nullptr) {
                continue;
            }
            const int32_t pipe = group.additive ? (onto_swapchain ? kHudPipeAdditiveSwap : kHudPipeAdditive)
                                                : (onto_swapchain ? kHudPipeOverSwap : kHudPipeOver);
            gpu::bind_graphics_pipeline(pass, r.pipelines[pipe]);
            // Undoes the offset compose_member put in: the texture starts one margin outside the
            // panel's origin. Dividing its size by v gives design units again, and q brings them
            // to target pixels.
            const double   at = -kHudGroupMargin;
            const HudPlace quad =
                place_through(place->matrix, at, at, group.texture.width / v, group.texture.height / v, q,
                              picture[0], picture[1], width, height);
            draw_placed_quad(cb, pass, quad, static_cast<float>(place->alpha), group.texture.texture, lin);
        }
    }
    gpu::end_render_pass(pass);
}

namespace {

// The classic dialogs open over the game (the game menu, a message box, the chat box) stand above the
// design: the game picture is drawn again over the design, cut to where each dialog shows on the target,
// so that a menu reaching down over the deck shows whole.
void draw_classic_dialogs_above(const PresentHudFrame& frame) {
    HudDialogBox boxes[kHudDialogRoom];
    const int    n        = hud_classic_dialog_boxes(boxes, kHudDialogRoom);
    int          screen_w = 0, screen_h = 0;
    hud_screen_size(&screen_w, &screen_h);
    // Redrawing needs the game picture's source, and a screen size below 1 would make the scales
    // below meaningless.
    if (n == 0 || frame.view == nullptr || frame.view->source == nullptr || screen_w < 1 || screen_h < 1) {
        return;
    }
    gpu::ColorTargetInfo info;
    info.texture          = frame.target;
    info.load_op          = gpu::LoadOp::kLoad;
    gpu::RenderPass* pass = gpu::begin_render_pass(frame.commands, info);
    if (pass == nullptr) {
        return;
    }
    // Dialog boxes are in game screen pixels; these factors carry them to target pixels inside the
    // picture.
    const double sx = frame.picture.w / screen_w, sy = frame.picture.h / screen_h;
    for (int i = 0; i < n; ++i) {
        const HudDialogBox& b    = boxes[i];
        // Rounds outward and clamps to the target, so that no edge of a dialog is cut. Right and
        // bottom are inclusive, hence the + 1: at a scale of 1.5 and no offset, columns 3 to 5
        // become 4 up to but not including 9.
        const int           left = std::max(0, int(std::floor(frame.picture.x + b.left * sx)));
        const int           top  = std::max(0, int(std::floor(frame.picture.y + b.top * sy)));
        const int right  = std::min(int(frame.width), int(std::ceil(frame.picture.x + (b.right + 1) * sx)));
        const int bottom = std::min(int(frame.height), int(std::ceil(frame.picture.y + (b.bottom + 1) * sy)));
        if (right <= left || bottom <= top) {
            continue;
        }
        gpu::set_scissor(pass, {left, top, right - left, bottom - top});
        // The whole picture is drawn with its usual placement and the scissor cuts it, so the
        // dialog lines up exactly with the frame beneath.
        draw_scaled_frame(frame.commands, pass, frame.picture, *frame.view, frame.effects);
    }
    gpu::end_render_pass(pass);
}

}  // namespace

void draw_game_hud(const PresentHudFrame& frame) {
    if (frame.picture.w < 1 || frame.picture.h < 1) {
        return;
    }
    std::vector<PortHudValue>* values = nullptr;
    PortHudPainter*            painter =
        pick_hud_design(static_cast<int32_t>(frame.picture.w), static_cast<int32_t>(frame.picture.h), values);
    if (painter == nullptr || values == nullptr || !create_hud_pipelines()) {
        // Without a design the readout has the classic panel alone.
        set_readout_area_size(270, 92);
        return;
    }
    PortHudSnapshot snapshot;
    take_hud_snapshot(&snapshot);
    const float picture[4]            = {frame.picture.x, frame.picture.y, frame.picture.w, frame.picture.h};
    const PortGpuPresentView* view    = frame.view;
    const bool                effects = frame.effects;
    gpu::CommandBuffer*       cb      = frame.commands;
    PortHudPictureDraw        redraw;
    // Without a view the function stays empty and draw_hud keeps the white backdrop. The lambda
    // holds the view by pointer, so it must not be kept beyond this frame.
    if (view != nullptr) {
        redraw = [cb, view, effects](gpu::Texture* t, uint32_t w, uint32_t h) {
            return draw_game_picture(cb, t, w, h, *view, effects);
        };
    }
    draw_hud(cb, frame.target, true, frame.width, frame.height, picture, *painter, *values, snapshot,
             hud_design_frame_key(hud_load_count(), false), true, redraw);
    // Must follow the design, since it paints over it. When no design is drawn the early return
    // above skips it, and the dialogs in the game picture are not covered by one.
    draw_classic_dialogs_above(frame);
}

// Lays the still picture into the card and then draws the design over it through draw_hud, with
// the card as the picture rectangle. Nothing is drawn if the request lacks its painter, layout,
// values or snapshot.
void draw_hud_preview(gpu::CommandBuffer* cb, gpu::Texture* target, uint32_t width, uint32_t height,
                      const PortHudPreviewRequest& request) {
    if (request.width < 1 || request.height < 1 || request.painter == nullptr ||
        request.painter->layout == nullptr || request.values == nullptr || request.snapshot == nullptr ||
        cb == nullptr || target == nullptr || !create_hud_pipelines()) {
        return;
    }
    PortHudRenderer& r = hud_renderer();
    // The picture is uploaded when its id changes or no texture exists, not on each draw. A caller
    // that changes the pixels must therefore change the id too.
    if (request.pixels != nullptr && request.pictureWidth > 0 && request.pictureHeight > 0 &&
        (request.pictureId != r.previewId || r.preview.texture == nullptr)) {
        const uint32_t       bytes = uint32_t(request.pictureWidth) * uint32_t(request.pictureHeight) * 4;
        gpu::TransferBuffer* up    = create_transfer_buffer(gpu::TransferUsage::kUpload, bytes);
        const bool           made  = up != nullptr &&
                          ensure_hud_texture(r.preview, request.pictureWidth, request.pictureHeight, kRgba);
        void* into = made ? gpu::map_transfer_buffer(presenter_device(), up, false) : nullptr;
        if (into != nullptr) {
            // Straight colours in, premultiplied out: every texture the renderer places is premultiplied.
            auto* out = static_cast<uint8_t*>(into);
            for (uint32_t i = 0; i < bytes; i += 4) {
                const uint32_t a = request.pixels[i + 3];
                for (uint32_t c = 0; c < 3; ++c) {
                    // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives 25727
                    // / 255, which is 100. At alpha 255 the colour is unchanged.
                    out[i + c] = static_cast<uint8_t>((request.pixels[i + c] * a + 127) / 255);
                }
                out[i + 3] = static_cast<uint8_t>(a);
            }
            gpu::unmap_transfer_buffer(presenter_device(), up);
            gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
            gpu::upload_to_texture(
                copy, {up, 0, 0, 0},
                {r.preview.texture, 0, 0, uint32_t(r.preview.width), uint32_t(r.preview.height)}, false);
            gpu::end_copy_pass(copy);
            // The id is stored only after the upload was recorded. On failure the texture is
            // released instead, so the next request tries again.
            r.previewId = request.pictureId;
        } else {
            release_hud_texture(r.preview);
        }
        release_on_presenter(up, gpu::release_transfer_buffer);
    }
    if (r.preview.texture != nullptr) {
        gpu::ColorTargetInfo info;
        info.texture          = target;
        info.load_op          = gpu::LoadOp::kLoad;
        gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
        gpu::bind_graphics_pipeline(pass, r.pipelines[kHudPipeOver]);
        draw_placed_quad(cb, pass,
                         hud_place_rect(request.x, request.y, request.width, request.height, width, height),
                         1.0f, r.preview.texture, gpu_presenter().linearSampler);
        // This pass has to end here, because draw_hud opens its own on the same command buffer.
        gpu::end_render_pass(pass);
    }
    static const std::bitset<kHudSlotKindCount> kNone;
    // A request without a set gets an empty one, so that hud_layer_shown does not fall back to the
    // hidden slots of the active design.
    r.hiddenOverride           = request.hidden != nullptr ? request.hidden : &kNone;
    const float        rect[4] = {request.x, request.y, request.width, request.height};
    // Gives the blur the still picture, filling the whole texture, in place of the running game.
    // Without a picture the texture is just cleared.
    PortHudPictureDraw still   = [cb, &r](gpu::Texture* t, uint32_t w, uint32_t h) {
        gpu::ColorTargetInfo info;
        info.texture          = t;
        info.load_op          = gpu::LoadOp::kClear;
        gpu::RenderPass* pass = gpu::begin_render_pass(cb, info);
        if (r.preview.texture != nullptr) {
            gpu::bind_graphics_pipeline(pass, r.pipelines[kHudPipeOverSwap]);
            draw_placed_quad(cb, pass, hud_place_rect(0, 0, float(w), float(h), w, h), 1.0f,
                               r.preview.texture, gpu_presenter().linearSampler);
        }
        gpu::end_render_pass(pass);
        return true;
    };
    // No hit list is built, so the boxes of the game's own HUD stay as they were and the preview
    // takes no clicks through them.
    draw_hud(cb, target, false, width, height, rect, *request.painter, *request.values, *request.snapshot,
             hud_design_frame_key(request.loadCount, true), false, still);
    // No path returns between setting the override and this line. Were it left set, the game's HUD
    // would hide the preview's slots, through a pointer the request does not keep alive.
    r.hiddenOverride = nullptr;
}

void release_hud_renderer() {
    PortHudRenderer& r = hud_renderer();
    for (gpu::GraphicsPipeline*& pipeline : r.pipelines) {
        release_on_presenter(pipeline, gpu::release_graphics_pipeline);
    }
    // This clears the groups but not the element tables that number them; resetting lastLayout
    // below makes the next draw bind again before those are read.
    release_caches(r);
    for (PortHudTexture& level : r.blurLevels) {
        release_hud_texture(level);
    }
    release_hud_texture(r.blurResult);
    release_hud_texture(r.scratch);
    release_hud_texture(r.glowScratch);
    release_hud_texture(r.white);
    release_hud_texture(r.preview);
    r.previewId    = 0;
    r.lastLayout   = nullptr;
    r.tried        = false;
    r.ok           = false;
    // Back to 0 so that the next draw counts as the first and fills the new white texture.
    r.frameCounter = 0;
    r.layerRenders = 0;
}
