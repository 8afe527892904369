/*
 * Turns the console panel's list of pictures into one block of shader parameters and keeps the
 * textures those parameters refer to on the device. Each frame runs in order: `upload` and
 * `upload_mod_ui` bring textures up through a copy pass, `prepare` lays the items out through
 * `hd_ui_params`, and `draw` submits the result. `art_` links the steps: the uploads record in it
 * what really reached the device, and the layout skips an item whose art is not recorded there. A
 * failed upload therefore costs a picture, not the frame.
 */
#include "port/hd/port_hd_ui.h"

#include <algorithm>
#include <cstring>

#include "port/hd/port_hd_sprite_pass.h"

namespace gpu = plat::gpu;

namespace {

// The texture kind PSHdUi samples a contents kind from.
int32_t texture_kind(int32_t contents) {
    // The tests run from the highest kind down, so each needs only a lower bound: 8 is taken
    // first, then 5 to 7, 4, 1 to 3, and 0 is left over.
    if (contents == 8) {
        return kHdUiResources;
    }
    if (contents >= 5) {
        return kHdUiBars;
    }
    if (contents == 4) {
        return kHdUiWire;
    }
    return contents >= 1 ? kHdUiButtons : kHdUiIcons;
}

// The brightest of the item's palette colours (299 R + 587 G + 114 B), white without any; an icon's tint
// is raised until its largest channel is 1, so that only its hue tints the icon.
std::array<float, 4> item_tint(const PortHdUiItem& item, const uint8_t* palette) {
    // Palette entries are 4 bytes apart. `best` starts at -1 so that even black (light 0) replaces
    // the white default, and the strict comparison keeps the first of equally bright colours.
    std::array<float, 4> tint = {1, 1, 1, 1};
    int32_t              best = -1;
    for (int32_t k = 0; palette != nullptr && k < std::clamp(item.tint_count, 0, 16); ++k) {
        const uint8_t* c     = palette + 4 * item.tints[size_t(k)];
        const int32_t  light = 299 * c[0] + 587 * c[1] + 114 * c[2];
        if (light > best) {
            best = light;
            tint = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
        }
    }
    // For example (128, 64, 0) becomes (1, 0.5, 0). Black stays black, since dividing by its
    // largest channel would divide by zero. Mod entries, icons included, have kind 17 and keep
    // their plain colour.
    if (item.kind == 0) {
        const float most = std::max({tint[0], tint[1], tint[2]});
        if (most > 0) {
            for (int k = 0; k < 3; ++k) {
                tint[size_t(k)] /= most;
            }
        }
    }
    return tint;
}

// An item's shift in console pixels: the console's contents give it in a byte, as the classic layout
// keeps it, so that the replay controls' 254 is two pixels left and 3 is three down; a pressed button's 1
// moves its icon one pixel right and down.
int32_t item_shift(int32_t offset) {
    return static_cast<int8_t>(static_cast<uint8_t>(offset & 0xFF));
}

// The texture's w x h RGBA pixels filled from `pixels` through an upload buffer of the copy pass; false
// when the device gives no buffer.
bool fill_rgba(gpu::Device* device, gpu::CopyPass* copy, gpu::Texture* texture, uint32_t w, uint32_t h,
               const uint8_t* pixels) {
    // `pixels` must hold at least this many bytes; both callers compare the vector's size with
    // width * height * 4 before they call.
    const uint32_t       bytes = w * h * 4;
    gpu::TransferBuffer* up    = texture != nullptr
                                     ? gpu::create_transfer_buffer(device, gpu::TransferUsage::kUpload, bytes)
                                     : nullptr;
    void*                to    = up != nullptr ? gpu::map_transfer_buffer(device, up, false) : nullptr;
    // One exit for three failures: no texture, no transfer buffer, or a buffer that could not be
    // mapped. The texture stays the caller's to release.
    if (to == nullptr) {
        if (up != nullptr) {
            gpu::release_transfer_buffer(device, up);
        }
        return false;
    }
    std::memcpy(to, pixels, bytes);
    gpu::unmap_transfer_buffer(device, up);
    gpu::upload_to_texture(copy, {up, 0, 0, 0}, {texture, 0, 0, w, h}, false);
    gpu::release_transfer_buffer(device, up);
    return true;
}

}  // namespace

// Pure layout without device calls: it reads `art` to learn what can be drawn. The contents that
// `art` points to must still be alive, because frame sizes and cells are read from them here.
PortHdUiParams hd_ui_params(const std::vector<PortHdUiItem>& items, const std::vector<PortHdTextBox>& texts,
                            const PortHdUiArt& art, const uint8_t* palette, int32_t scale,
                            std::vector<std::array<int32_t, 4>>* owned) {
    PortHdUiParams p;
    // The whole block is pushed to the shader, so entries past `count` and `texts` must hold zeros
    // and not stack leftovers.
    std::memset(&p, 0, sizeof p);
    const int32_t s = std::max(scale, 1);
    p.scale         = float(s);
    p.texts         = uint32_t(std::min(texts.size(), size_t(kHdUiTextBoxes)));
    for (size_t b = 0; b < p.texts; ++b) {
        // Text boxes stay in frame pixels, while the items' `dst` below is multiplied by the
        // scale.
        std::copy(texts[b].box.begin(), texts[b].box.end(), p.text[b]);
        for (size_t w = 0; w < 8; ++w) {
            // The eight words of a box fill two rows of four: word 5 of box 3 lands in text_bits[3
            // * 2 + 1][1], that is text_bits[7][1].
            p.text_bits[b * 2 + w / 4][w % 4] = texts[b].bits[w];
        }
    }
    if (owned != nullptr) {
        owned->clear();
    }
    for (const PortHdUiItem& item : items) {
        // The limit counts quads placed, not items seen. Each branch makes its checks before it
        // writes, so a skipped item leaves slot `k` untouched for the next one.
        if (p.count == uint32_t(kHdUiItems)) {
            break;
        }
        const int32_t k = int32_t(p.count);
        if (item.kind == kHdUiPortrait) {
            if (!art.portrait || art.portrait_width <= 0 || art.portrait_height <= 0) {
                continue;
            }
            for (int i = 0; i < 4; ++i) {
                p.dst[k][i] = s * item.box[size_t(i)];
            }
            // For the portrait the first two source values carry the picture's size, not an
            // origin; the target is the whole scaled box.
            p.src[k][0] = art.portrait_width;
            p.src[k][1] = art.portrait_height;
            p.src[k][2] = kHdUiPicture;
            p.src[k][3] = art.portrait_flag;
            std::fill(p.tint[k], p.tint[k] + 4, 1.0f);
        } else if (item.kind >= 0 && item.kind < kHdContentKinds) {
            const PortHdConsoleContents* c = art.contents[size_t(item.kind)];
            if (c == nullptr) {
                continue;
            }
            int32_t w = 0, h = 0, sx = 0, sy = 0;
            if (item.kind == 4) {
                // A wireframe frame holds the unit's eight pictures side by side; the value picks one.
                if (art.wire_frame != item.index || art.wire_width < 8 || item.value < 0 || item.value > 7) {
                    continue;
                }
                w  = art.wire_width / 8;
                h  = art.wire_height;
                sx = w * item.value;
            } else {
                if (item.index < 0 || size_t(item.index) >= c->frame_sizes.size() || c->cell <= 0) {
                    continue;
                }
                // Width sits in the low 16 bits and height in the high 16: 0x00400030 is 48 wide
                // and 64 high. A frame with either at zero is blank and gets no quad.
                const uint32_t size = c->frame_sizes[size_t(item.index)];
                w                   = int32_t(size & 0xFFFFu);
                h                   = int32_t(size >> 16);
                if (w == 0 || h == 0) {
                    continue;
                }
                // Frames stand in square cells, row by row: with 8 cells a row of side 100, frame
                // 13 starts at (500, 100). The minimum of 1 guards the division.
                const int32_t per_row = std::max(c->cells_per_row, 1);
                sx                    = c->cell * (item.index % per_row);
                sy                    = c->cell * (item.index / per_row);
            }
            // Box and shift are scaled, the picture is already at HD size. At scale 4, a box at x
            // 10 of width 36, a picture 100 wide and a shift of 1 give (144 - 100) / 2 + 4 * 11 =
            // 66. A picture larger than its box overhangs on both sides.
            p.dst[k][0] = (s * item.box[2] - w) / 2 + s * (item.box[0] + item_shift(item.offset[0]));
            p.dst[k][1] = (s * item.box[3] - h) / 2 + s * (item.box[1] + item_shift(item.offset[1]));
            // Centring above used the full width, so the left edge stays put while the bar fills:
            // 80 pixels at value 25 give 20. At value 0 the quad has no width but still counts,
            // and its box is still owned.
            p.dst[k][2] = item.kind >= 5 && item.kind <= 7 && item.index == 1
                              ? w * std::clamp(item.value, 0, 100) / 100  // a bar filled to its share
                              : w;
            p.dst[k][3] = h;
            p.src[k][0] = sx;
            p.src[k][1] = sy;
            p.src[k][2] = texture_kind(item.kind);
            p.src[k][3] = item.kind == 0 ? 1 : 0;
            const std::array<float, 4> tint = item_tint(item, palette);
            std::copy(tint.begin(), tint.end(), p.tint[k]);
        } else if (item.kind == kHdUiModEntry) {
            // A mod's icon or wireframe from its atlas, drawn at its HD size like the classic HD pictures.
            if (art.mod_ui == nullptr) {
                continue;
            }
            // The entry is looked up at layout time, so a key that a newer atlas no longer places
            // simply drops its picture.
            const auto place = art.mod_ui->places.find(uint32_t(item.index));
            if (place == art.mod_ui->places.end() || item.value < 0 || item.value > 6) {
                continue;
            }
            const PortModUiEntry& e = place->second;
            p.dst[k][0] = (s * item.box[2] - e.width) / 2 + s * (item.box[0] + item_shift(item.offset[0]));
            p.dst[k][1] = (s * item.box[3] - e.height) / 2 + s * (item.box[1] + item_shift(item.offset[1]));
            p.dst[k][2] = e.width;
            p.dst[k][3] = e.height;
            p.src[k][0] = e.x;
            p.src[k][1] = e.y;
            p.src[k][2] = kHdUiMod;
            p.src[k][3] = item.value;
            const std::array<float, 4> tint = item_tint(item, palette);
            std::copy(tint.begin(), tint.end(), p.tint[k]);
        } else {
            continue;
        }
        ++p.count;
        // Only items that got a quad reach this point, so a box whose art is absent is not
        // claimed. Boxes are compared by x and y alone: the first one's size is kept. Past the
        // limit the quad is still drawn, but its box is not listed.
        if (owned != nullptr && item.kind != 8 && owned->size() < size_t(kHdUiOwned) &&
            std::none_of(owned->begin(), owned->end(), [&](const std::array<int32_t, 4>& o) {
                return o[0] == item.box[0] && o[1] == item.box[1];
            })) {
            owned->push_back(item.box);
        }
    }
    return p;
}

// With a null device everything stays null, `ready` answers false, and the uploads and `draw`
// return early.
PortHdUiGpu::PortHdUiGpu(gpu::Device* device) : device_(device) {
    std::memset(&params_, 0, sizeof params_);
    if (device == nullptr) {
        return;
    }
    pipeline_ = make_hd_pipeline(device, "VSHdFull", {}, "PSHdUi", {8, 0, 1}, true);
    gpu::SamplerInfo nearest;
    nearest_ = pipeline_ != nullptr ? gpu::create_sampler(device, nearest) : nullptr;
    linear_  = pipeline_ != nullptr ? make_linear_sampler(device) : nullptr;
    // The pipeline is what `ready` and `draw` test, so it is given up when either sampler is
    // absent. A sampler that was made is left to the destructor.
    if ((nearest_ == nullptr || linear_ == nullptr) && pipeline_ != nullptr) {
        gpu::release_graphics_pipeline(device, pipeline_);
        pipeline_ = nullptr;
    }
}

PortHdUiGpu::~PortHdUiGpu() {
    release();
    for (gpu::Sampler* s : {nearest_, linear_}) {
        if (s != nullptr) {
            gpu::release_sampler(device_, s);
        }
    }
    if (pipeline_ != nullptr) {
        gpu::release_graphics_pipeline(device_, pipeline_);
    }
}

// Drops the textures and the records of them but keeps pipeline and samplers, so the object can be
// used again: the next `upload` finds nothing recorded and brings everything up anew.
void PortHdUiGpu::release() {
    for (gpu::Texture*& t : atlases_) {
        if (t != nullptr) {
            gpu::release_texture(device_, t);
            t = nullptr;
        }
    }
    for (gpu::Texture** t : {&wire_, &portrait_, &mod_}) {
        if (*t != nullptr) {
            gpu::release_texture(device_, *t);
            *t = nullptr;
        }
    }
    mod_ui_.reset();
    // `art_` holds plain pointers to the contents and to the mod atlas, so it is cleared together
    // with what it describes.
    art_              = PortHdUiArt{};
    portrait_changes_ = 0;
    // With both counts at zero `draw` records nothing until the next `prepare`.
    params_.count     = 0;
    params_.texts     = 0;
    owned_.clear();
}

// Contents are recognised by address, not by value: they must stay alive and unchanged while
// `art_` names them, until they are replaced or `release` runs.
void PortHdUiGpu::upload(gpu::CopyPass* copy, const std::vector<PortHdUiItem>& items,
                         const ContentsOf& contents, const PortHdUiPicture* portrait) {
    if (copy == nullptr || device_ == nullptr) {
        return;
    }
    for (const PortHdUiItem& item : items) {
        if (item.kind == kHdUiPortrait) {
            // An unusable picture, or one already up, leaves the present texture and its record as
            // they are.
            if (portrait == nullptr || portrait->width <= 0 || portrait->height <= 0 ||
                portrait->pixels.size() < size_t(portrait->width) * size_t(portrait->height) * 4 ||
                (portrait_ != nullptr && portrait->changes == portrait_changes_ &&
                 art_.portrait_width == portrait->width && art_.portrait_height == portrait->height)) {
                continue;
            }
            // The texture is reused while the size holds; only a new size needs a new one.
            if (portrait_ != nullptr &&
                (art_.portrait_width != portrait->width || art_.portrait_height != portrait->height)) {
                gpu::release_texture(device_, portrait_);
                portrait_ = nullptr;
            }
            if (portrait_ == nullptr) {
                portrait_ =
                    gpu::create_texture(device_, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler,
                                        uint32_t(portrait->width), uint32_t(portrait->height));
            }
            if (!fill_rgba(device_, copy, portrait_, uint32_t(portrait->width), uint32_t(portrait->height),
                           portrait->pixels.data())) {
                // Size and change count are recorded only after a successful fill, so the same
                // picture is tried again at the next call. Meanwhile the layout skips the
                // portrait.
                art_.portrait = false;
                continue;
            }
            portrait_changes_    = portrait->changes;
            art_.portrait        = true;
            art_.portrait_width  = portrait->width;
            art_.portrait_height = portrait->height;
            // The flag is read only here, so a new flag takes effect together with a new change
            // count or size.
            art_.portrait_flag   = portrait->flag;
            continue;
        }
        // Mod entries end here too, as their atlas comes through `upload_mod_ui`. Calling an empty
        // `contents` would throw.
        if (item.kind < 0 || item.kind >= kHdContentKinds || !contents) {
            continue;
        }
        const PortHdConsoleContents* c = contents(item.kind);
        if (c == nullptr) {
            continue;
        }
        if (item.kind == 4) {
            // There is room for one wireframe frame. Items may share it with different values, but
            // if two name different frames, the later replaces the earlier and only the later is
            // laid out.
            if (art_.contents[4] == c && art_.wire_frame == item.index) {
                continue;
            }
            if (wire_ != nullptr) {
                gpu::release_texture(device_, wire_);
                wire_ = nullptr;
            }
            // The record is cleared before the attempt, so that a frame out of range, one without
            // a texture or a failed upload cannot leave the old frame's size behind.
            art_.contents[4] = nullptr;
            art_.wire_frame  = -1;
            if (item.index >= 0 && size_t(item.index) < c->wireframes.size() &&
                c->wireframes[size_t(item.index)].kind != kHdTextureNone) {
                wire_ = upload_hd_texture(device_, copy, c->wireframes[size_t(item.index)]);
            }
            if (wire_ != nullptr) {
                art_.contents[4] = c;
                art_.wire_frame  = item.index;
                art_.wire_width  = c->wireframes[size_t(item.index)].width;
                art_.wire_height = c->wireframes[size_t(item.index)].height;
            }
            continue;
        }
        if (art_.contents[size_t(item.kind)] == c) {
            continue;
        }
        gpu::Texture*& atlas = atlases_[size_t(item.kind)];
        if (atlas != nullptr) {
            gpu::release_texture(device_, atlas);
        }
        atlas                            = upload_hd_texture(device_, copy, c->atlas);
        // A failed upload records null, which makes the layout skip this kind and the next call
        // try again.
        art_.contents[size_t(item.kind)] = atlas != nullptr ? c : nullptr;
    }
}

// Must run before `prepare`, which looks up places in the atlas recorded here. Without a copy pass
// a new atlas also drops the old one; as no serial is then held, a later call uploads it.
void PortHdUiGpu::upload_mod_ui(gpu::CopyPass* copy, std::shared_ptr<const PortModUi> atlas) {
    if (device_ == nullptr || (atlas != nullptr && mod_ui_ != nullptr && atlas->serial == mod_ui_->serial)) {
        return;
    }
    if (mod_ != nullptr) {
        gpu::release_texture(device_, mod_);
        mod_ = nullptr;
    }
    mod_ui_.reset();
    art_.mod_ui = nullptr;
    if (copy == nullptr || atlas == nullptr || atlas->width <= 0 || atlas->height <= 0 ||
        atlas->pixels.size() < size_t(atlas->width) * size_t(atlas->height) * 4) {
        return;
    }
    mod_ = gpu::create_texture(device_, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler,
                               uint32_t(atlas->width), uint32_t(atlas->height));
    if (!fill_rgba(device_, copy, mod_, uint32_t(atlas->width), uint32_t(atlas->height),
                   atlas->pixels.data())) {
        // `fill_rgba` also fails when the texture itself could not be made, hence the test.
        if (mod_ != nullptr) {
            gpu::release_texture(device_, mod_);
            mod_ = nullptr;
        }
        return;
    }
    // The shared reference keeps the atlas alive for the plain pointer in `art_` even after the
    // store publishes another. The pointer is taken from `mod_ui_` because the move has emptied
    // `atlas`.
    mod_ui_     = std::move(atlas);
    art_.mod_ui = mod_ui_.get();
}

// Call after this frame's uploads and before `draw`; an upload in between could leave the
// parameters describing art that has been replaced.
void PortHdUiGpu::prepare(const std::vector<PortHdUiItem>& items, const std::vector<PortHdTextBox>& texts,
                          const uint8_t* palette, int32_t scale) {
    params_ = hd_ui_params(items, texts, art_, palette, scale, &owned_);
}

void PortHdUiGpu::draw(gpu::CommandBuffer* cb, gpu::RenderPass* pass, gpu::Texture* classic) const {
    // Text boxes alone are enough to draw. The test of `classic` also ensures that the fallback
    // below is never null.
    if (pipeline_ == nullptr || classic == nullptr || (params_.count == 0 && params_.texts == 0)) {
        return;
    }
    // All eight slots get a texture even when some art is absent; the layout has made no quads for
    // absent art, so the fallback only fills the slot.
    gpu::Texture* fallback = wire_ != nullptr ? wire_ : classic;
    auto          or_else  = [&](gpu::Texture* t) { return t != nullptr ? t : fallback; };
    auto          first_of = [&](int from, int to) {
        for (int k = from; k <= to; ++k) {
            if (atlases_[size_t(k)] != nullptr) {
                return atlases_[size_t(k)];
            }
        }
        return static_cast<gpu::Texture*>(nullptr);
    };
    // Kinds 1 to 3 share a slot, as do 5 to 7, each filled by the lowest kind that has an atlas.
    // The classic frame takes slot 5, so resources and mod art sit one slot above their texture
    // kinds 5 and 6. Only the portrait, which is resized to its box, uses `linear_`.
    const gpu::TextureSamplerBinding samplers[8] = {
        {or_else(atlases_[0]), nearest_}, {or_else(first_of(1, 3)), nearest_}, {or_else(wire_), nearest_},
        {or_else(portrait_), linear_},    {or_else(first_of(5, 7)), nearest_}, {classic, nearest_},
        {or_else(atlases_[8]), nearest_}, {or_else(mod_), nearest_},
    };
    gpu::bind_graphics_pipeline(pass, pipeline_);
    gpu::bind_fragment_samplers(pass, 0, samplers, 8);
    gpu::push_fragment_uniform_data(cb, 0, &params_, sizeof params_);
    // One triangle and no vertex buffer: the quads exist only in the uniform block, so the number
    // of items does not change the draw call.
    gpu::draw_primitives(pass, 3, 1, 0, 0);
}
