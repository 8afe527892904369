/*
 * Splits a recorded scene into HD items and the primitives left to the classic drawing. prepare
 * finds the fog, offers each primitive to make_item, which looks up the art and uploads it through
 * the hooks, then marks what stays and assigns overlay slots; build_runs afterwards groups the
 * items of the last prepare into draws. Upload slots and the set of logged pairs last across
 * frames, while the other results are reset by each prepare. Items hold bare pointers to the art
 * the hooks returned, so that art must outlive the drawing of the frame.
 */
#include "port/hd/port_hd_items.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kFogTablesBytes  = 8192;
constexpr uint32_t kBlendTableBytes = 65536;
constexpr uint32_t kMostOverlays    = 8;
constexpr uint32_t kRankCap         = 65535;

// The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap and pass.
bool table_fits(const PortSceneList& list, int64_t at, int64_t bytes) {
    return list.tables != nullptr && at >= 0 && bytes >= 0 && at + bytes <= int64_t(list.tablesSize);
}

uint32_t low16(uint32_t v) {
    return v & 0xFFFF;
}

uint32_t high16(uint32_t v) {
    return v >> 16;
}

}  // namespace

int32_t hd_kind_of_primitive(uint32_t kind) {
    switch (kind & 0xFF) {
        case kScenePrimFrame:
            return kHdKindSprite;
        case kScenePrimShadow:
            return kHdKindShadow;
        case kScenePrimBlend:
            return kHdKindTranslucent;
        case kScenePrimDistort:
            return kHdKindDistortion;
        case kScenePrimCloak:
            return kHdKindCloaking;
        case kScenePrimTexture:
            return kHdKindWarpFlash;
        default:
            return -1;
    }
}

// The order of the names must follow PortHdKind.
const char* hd_kind_name(int32_t hd_kind) {
    static const char* const kNames[] = {"a sprite",     "a shadow", "translucent",
                                         "a distortion", "cloaking", "the warp flash"};
    return hd_kind >= 0 && hd_kind < 6 ? kNames[hd_kind] : "";
}

PortHdItems::PortHdItems(PortHdItemHooks hooks) : hooks_(std::move(hooks)), slots_(kHdArtSlots) {}

// A slot counts as used once an upload was tried, so the release hook is also called for art whose
// upload failed. Clearing the slot lets such art be tried again.
void PortHdItems::release_slots() {
    for (size_t id = 0; id < slots_.size(); ++id) {
        if (slots_[id].used && hooks_.release) {
            hooks_.release(int32_t(id));
        }
        slots_[id] = Slot{};
    }
}

// Moves the art's slot toward ready. A changed revision releases the old textures and starts over;
// a failed upload is remembered and not repeated until the revision changes or the slots are
// released.
bool PortHdItems::ready_to_draw(const PortHdAnim& art) {
    if (art.art_id < 0 || art.art_id >= kHdArtSlots) {
        return false;
    }
    Slot& slot = slots_[art.art_id];
    if (slot.used && slot.revision != art.revision) {
        if (hooks_.release) {
            hooks_.release(art.art_id);
        }
        slot = Slot{};
    }
    slot.revision = art.revision;
    if (slot.ready) {
        return true;
    }
    if (slot.failed) {
        return false;
    }
    // The fifth new animation of a frame stops here: its slot stays untouched for a later frame,
    // and arriving_ tells the caller that another prepare is worth making.
    if (budget_ == 0) {
        arriving_ = true;
        return false;
    }
    // A failed upload spends budget too.
    --budget_;
    slot.used = true;
    if (!hooks_.upload || !hooks_.upload(art)) {
        slot.failed = true;
        return false;
    }
    slot.ready = true;
    return true;
}

// False leaves the primitive classic, but the item may then be half filled and an upload may
// already have been made, so the caller must discard the item.
bool PortHdItems::make_item(const PortSceneList& list, size_t i, const PortHdItemSwitches& switches,
                            PortHdItem* item) {
    const PortScenePrim& prim = list.prims[i];
    const int32_t        id   = list.sourceIds != nullptr ? list.sourceIds[i] : -1;
    const int32_t        kind = hd_kind_of_primitive(prim.kind);
    if (id == -1 || prim.entry >= uint32_t(std::max(list.imageCount, 0)) || kind < 0 ||
        (switches.kinds & (1u << kind)) == 0) {
        return false;
    }
    // A source id packs the image in its low half and the frame in its high half: 0x00050003 is
    // frame 5 of image 3.
    const int32_t     image = int32_t(low16(uint32_t(id)));
    const int32_t     frame = int32_t(high16(uint32_t(id)));
    const PortHdAnim* art   = nullptr;
    if (image < kHdImages) {
        art = switches.active && hooks_.request_image ? hooks_.request_image(image) : nullptr;
        arriving_ =
            arriving_ || (art == nullptr && switches.active && hooks_.arriving && hooks_.arriving(image));
    } else if (switches.active && switches.mods >= 0.5f && hooks_.mod_anim) {
        // Only while HD sprites are drawn: an item taken out of the classic scene is drawn by nothing else.
        art = hooks_.mod_anim(image);
    }
    // ready_to_draw comes last because it can spend the upload budget; art without this frame must
    // not cost an upload.
    if (art == nullptr || size_t(frame) >= art->frames.size() || !ready_to_draw(*art)) {
        return false;
    }
    // The full canvas size, width in the low half; without it the centre below cannot be found.
    const uint32_t grp = list.grpSizes != nullptr ? uint32_t(list.grpSizes[i]) : 0;
    if (grp == 0) {
        return false;
    }
    const int32_t grp_w = int32_t(low16(grp));
    const int32_t grp_h = int32_t(high16(grp));

    PortHdItem& it                = *item;
    it                            = PortHdItem{};
    it.art                        = art;
    it.image                      = image;
    it.frame                      = frame;
    it.mirrored                   = (prim.kind & kScenePrimMirrored) != 0;
    it.kind                       = kind;
    const PortSceneImage& picture = list.images[prim.entry];
    const int32_t         fx      = int32_t(low16(picture.origin));
    const int32_t         fy      = int32_t(high16(picture.origin));
    const int32_t         fw      = int32_t(low16(picture.size));
    const int32_t         ox      = int32_t(low16(prim.clip0));
    const int32_t         oy      = int32_t(high16(prim.clip0));
    // Taking off the clip offset gives the unclipped corner of the trimmed frame; the canvas
    // centre follows from the frame's place in the canvas. For x 100, no clip, canvas width 64, fx
    // 10 and fw 40, the centre is 100 + 32 - 10 = 122; mirrored, the right margin leads instead
    // and it is 100 + 10 + 40 - 32 = 118.
    it.centre_x = it.mirrored ? prim.x - ox + fx + fw - grp_w / 2 : prim.x - ox + grp_w / 2 - fx;
    it.centre_y = prim.y - oy + grp_h / 2 - fy;
    // Only primitives recorded before the fog lie under it.
    it.fogged   = fog_on_ && i < fog_index_;
    it.table    = prim.table;

    if (kind == kHdKindDistortion) {
        // Without a table that fits, each colour's value is its own index.
        const bool has = table_fits(list, prim.table, 256);
        for (int k = 0; k < 256; ++k) {
            it.values[k] = int16_t(has ? list.tables[prim.table + k] : k);
        }
        it.fogged = false;
    } else if (kind == kHdKindCloaking) {
        // param holds two things: the offset of the level table above its low byte, and a signed
        // threshold in that byte, so 0xFF means -1.
        const int64_t levels = int64_t(prim.param >> 8);
        if (!table_fits(list, prim.table, 256) || !table_fits(list, levels, 256)) {
            return false;
        }
        for (int k = 0; k < 256; ++k) {
            // Two lookups in a row: the remap table takes colour k to another colour, whose level
            // is then read as a signed byte, 0xF0 becoming -16.
            it.values[k] = int16_t(int8_t(list.tables[levels + list.tables[prim.table + k]]));
        }
        it.threshold = int8_t(prim.param & 0xFF);
    } else if (kind == kHdKindWarpFlash) {
        const int64_t w = low16(prim.clip1);
        const int64_t h = high16(prim.clip1);
        // The product is 64-bit, since two 16-bit sides can exceed 32 signed bits.
        if (!table_fits(list, prim.table, w * h)) {
            return false;
        }
        it.warp_x      = prim.x;
        it.warp_y      = prim.y;
        it.warp_width  = int32_t(w);
        it.warp_height = int32_t(h);
    }
    if (kind == kHdKindTranslucent && table_fits(list, prim.table, 256)) {
        // The rows the image's colours can reach: its top colour's row and those before it.
        const int64_t whole = (int64_t(list.tablesSize) - prim.table) / 256;
        // With pad 40 and 5,120 bytes left in the tables, the smallest of 41, 256 and 20 gives 20
        // rows. The test above guarantees at least one.
        it.blend_rows       = int32_t(std::min<int64_t>({int64_t(picture.pad) + 1, 256, whole}));
    }
    if ((kind == kHdKindSprite || kind == kHdKindCloaking) && table_fits(list, prim.table, 256)) {
        it.takes_player_colour = true;
        it.base_index          = list.tables[prim.table + 8];
        it.player              = list.colourSlots != nullptr ? int32_t(list.colourSlots[i]) : -1;
    }
    // Each pair of image and kind is logged once in the object's life; it is remembered even when
    // there is no log hook.
    if (logged_.insert({image, kind}).second && hooks_.draw_log) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "image %d (art %d) as %s: GRP %dx%d, HD canvas %dx%d at %dx, %d frames of %d", image,
                      art->art_id, hd_kind_name(kind), grp_w, grp_h, art->canvas_width, art->canvas_height,
                      art->scale, int32_t(art->frames.size()), frame);
        hooks_.draw_log(line);
    }
    return true;
}

std::vector<PortScenePrim> PortHdItems::prepare(const PortSceneList&      list,
                                                const PortHdItemSwitches& switches) {
    items_.clear();
    overlay_tables_.clear();
    overlay_modes_.clear();
    budget_    = kHdUploadsPerFrame;
    arriving_  = false;
    over_from_ = 0;
    // The marks are written to this copy, so make_item still reads the original kinds from the
    // list. A null list gives an empty result.
    std::vector<PortScenePrim> prims(list.prims, list.prims + (list.prims != nullptr ? list.primCount : 0));

    fog_on_          = false;
    fog_index_       = 0;
    fog_table_       = -1;
    fog_grid_at_     = 0;
    fog_grid_stride_ = 0;
    // The fog needs a pass of its own before any item is made, because make_item compares each
    // index with fog_index_. The first fog primitive whose tables fit wins.
    for (size_t i = 0; i < prims.size(); ++i) {
        if ((prims[i].kind & 0xFF) == kScenePrimFog && table_fits(list, prims[i].table, kFogTablesBytes)) {
            fog_on_          = true;
            fog_index_       = i;
            fog_table_       = prims[i].table;
            fog_grid_at_     = uint32_t(prims[i].x);
            fog_grid_stride_ = uint32_t(prims[i].y);
            break;
        }
    }

    size_t last = 0;
    for (size_t i = 0; i < prims.size(); ++i) {
        PortHdItem item;
        if (make_item(list, i, switches, &item)) {
            item.rank = std::min<uint32_t>(uint32_t(items_.size()), kRankCap);
            items_.push_back(item);
            prims[i].kind = 0;
            last          = i + 1;
            over_from_    = uint32_t(last);
        } else {
            const uint32_t before = std::min<uint32_t>(uint32_t(items_.size()), kRankCap);
            // The count replaces whatever the high half held: with 3 items before it, kind 0x0102
            // becomes 0x00030102. This is why ranks are capped at 16 bits.
            prims[i].kind         = before << 16 | low16(prims[i].kind);
        }
    }

    // The over pass's blend tables: each distinct (table, mode) gets an overlay slot while fewer than 8 are
    // held; the primitive's param names it as (slot + 1) x 256 + mode.
    std::vector<std::pair<int32_t, uint32_t>> held;
    // Starts after the last primitive taken out, since only those later ones are drawn over every
    // HD item.
    for (size_t i = last; i < prims.size(); ++i) {
        PortScenePrim& prim = prims[i];
        const uint32_t mode = prim.param & 0xFF;
        if ((prim.kind & 0xFF) != kScenePrimBlit || mode < 2 ||
            !table_fits(list, prim.table, kBlendTableBytes)) {
            continue;
        }
        auto found = std::find(held.begin(), held.end(), std::make_pair(prim.table, mode));
        if (found == held.end()) {
            // Once 8 pairs are held, a primitive with a new pair keeps its param as recorded,
            // while those with a held pair still get their slot.
            if (held.size() >= kMostOverlays) {
                continue;
            }
            held.emplace_back(prim.table, mode);
            overlay_tables_.push_back(uint32_t(prim.table));
            overlay_modes_.push_back(mode);
            // Taken anew because emplace_back can move the vector's storage and invalidate found.
            found = held.end() - 1;
        }
        // The second pair held, with mode 2, gives 2 x 256 + 2 = 514.
        prim.param = uint32_t(found - held.begin() + 1) * 256 + mode;
    }
    return prims;
}

// Runs cover the items in order and without gaps, so drawing them one after another keeps the
// scene's order.
std::vector<PortHdRun> PortHdItems::build_runs(bool batch_pipeline, float lighting) const {
    std::vector<PortHdRun> runs;
    for (size_t i = 0; i < items_.size(); ++i) {
        const PortHdItem& item = items_[i];
        // Lighting needs both the normal and the AO/depth layer; a sprite lacking either is
        // batched like an unlit one.
        const bool        lit  = lighting > 0 && item.kind == kHdKindSprite &&
                         item.art->layers[kHdLayerNormal].kind != kHdTextureNone &&
                         item.art->layers[kHdLayerAoDepth].kind != kHdTextureNone;
        if (item.kind > kHdKindTranslucent || !batch_pipeline || lit) {
            runs.push_back({false, i, 1, {}});
            continue;
        }
        const int32_t art = item.art->art_id;
        // Only the last run can grow. Joining an earlier batch would draw the item before a single
        // one that precedes it.
        if (!runs.empty() && runs.back().batch) {
            PortHdRun& run   = runs.back();
            const bool known = std::find(run.arts.begin(), run.arts.end(), art) != run.arts.end();
            // A full batch still takes items of the 8 animations it knows; a ninth animation opens
            // a new batch.
            if (known || run.arts.size() < size_t(kHdBatchArt)) {
                if (!known) {
                    run.arts.push_back(art);
                }
                ++run.count;
                continue;
            }
        }
        runs.push_back({true, i, 1, {art}});
    }
    return runs;
}
