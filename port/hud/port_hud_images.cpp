/*
 * Loads the images that HUD layers name, picks the frame to show at a given time and draws it into
 * a scratch texture. A layer's asset leads to one entry of a shared map, filled on first use
 * either from classic palette art or from a picture or video in the design's folder. Drawing then
 * goes through frame choice, upload to the GPU and a split into source and target rectangles.
 * Classic art keeps its palette indices so that a palette change can recolour it, while a video
 * decodes each new frame into the same buffer. A refused image stays marked as tried, so it is
 * logged once and its layer has no image.
 */
#include "port/hud/port_hud_images.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/sprites/grp.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_picture.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_sound.h"
#include "port/video/port_webmplayer.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"

namespace gpu = plat::gpu;

namespace {

constexpr gpu::TextureFormat kRgba       = gpu::TextureFormat::kR8G8B8A8Unorm;
// The starting value and multiplier of the 64-bit FNV-1a hash.
constexpr uint64_t           kFnvOffset  = 14695981039346656037ull;
constexpr uint64_t           kFnvPrime   = 1099511628211ull;
// The rate of a sprite sheet whose asset gives none; a video brings its own.
constexpr double             kDefaultFps = 12;

// Little-endian and put together byte by byte, so the address needs no alignment.
uint32_t read_u16(const uint8_t* at) {
    return uint32_t{at[0]} | (uint32_t{at[1]} << 8);
}

uint32_t read_u32(const uint8_t* at) {
    return read_u16(at) | (read_u16(at + 2) << 16);
}

// 0 stands for no device, and decode_design_image takes 0 as no limit.
int32_t most_texture_side() {
    return presenter_device() != nullptr
               ? static_cast<int32_t>(gpu::properties(presenter_device()).max_texture_side)
               : 0;
}

void log_refused(const std::string& name, const std::string& why) {
    SDL_Log("Vantrell: the HUD's image \"%s\" %s; its placeholder shows", name.c_str(), why.c_str());
}

PortHudImageRect rect_of(const double (&n)[4]) {
    return {n[0], n[1], n[2], n[3]};
}

// Indices outside 0 to 255, such as the -1 of a transparent pixel, keep the four zero bytes from
// assign. The rest get full alpha, so the result already counts as premultiplied and needs no
// further pass.
void colour_indices(PortHudImage& image, const uint8_t rgb[768]) {
    image.pixels.assign(image.indices.size() * 4, 0);
    for (size_t i = 0; i < image.indices.size(); ++i) {
        const int32_t index = image.indices[i];
        if (index >= 0 && index < 256) {
            std::memcpy(&image.pixels[i * 4], rgb + 3 * index, 3);
            image.pixels[i * 4 + 3] = 255;
        }
    }
}

void release_image(PortHudImage& image) {
    release_hud_texture(image.texture);
    webm_player_close(image.video);
    image.video = nullptr;
}

}  // namespace

// "sd:unit/ship#3" gives the file "unit\ship.grp" and frame 3; without a "#" the frame is 0. On
// false, file is left as it was, but frame may already be 0.
bool classic_art_name(std::string_view art, std::string& file, int32_t& frame) {
    constexpr std::string_view kClassic = "sd:";
    if (art.substr(0, kClassic.size()) != kClassic) {
        return false;
    }
    std::string_view path = art.substr(kClassic.size());
    frame                 = 0;
    const size_t hash     = path.find('#');
    if (hash != std::string_view::npos) {
        const std::string_view digits = path.substr(hash + 1);
        int32_t                n      = 0;
        // As the classic reader: no digits read 0; but a sign or a number past the range is no frame.
        const std::errc ec = std::from_chars(digits.data(), digits.data() + digits.size(), n).ec;
        if (ec == std::errc::result_out_of_range || n < 0) {
            return false;
        }
        frame = ec == std::errc() ? n : 0;
        path  = path.substr(0, hash);
    }
    file.assign(path);
    std::replace(file.begin(), file.end(), '/', '\\');
    file += ".grp";
    return true;
}

// The file starts with a 6-byte header, then has one 8-byte record per frame, so frame 2's record
// is at 6 + 16 = 22. A record holds the width at byte 2, the height at byte 3 and the offset of
// the pixels at byte 4. Each offset is checked against the size before it is read through. width
// and height can already be set when the function returns false.
bool decode_grp_art_frame(const uint8_t* bytes, size_t size, int32_t frame, std::vector<int32_t>& indices,
                          int32_t& width, int32_t& height, std::string& error) {
    indices.clear();
    // Fewer than 6 bytes count as no frames, so the check below refuses every frame number.
    const int64_t count = size >= 6 ? read_u16(bytes) & 0x7FFF : 0;
    if (frame < 0 || frame >= count) {
        error = "has no frame " + std::to_string(frame) + " (it has " + std::to_string(count) + ")";
        return false;
    }
    const size_t record = 6 + 8 * size_t(frame);
    if (record + 8 > size) {
        error = "ends inside frame " + std::to_string(frame) + "'s record";
        return false;
    }
    width                 = bytes[record + 2];
    height                = bytes[record + 3];
    const uint32_t offset = read_u32(bytes + record + 4) & 0x7FFFFFFFu;
    if (width == 0 || height == 0) {
        error = "has an empty frame " + std::to_string(frame);
        return false;
    }
    const size_t table = 2 * size_t(height);
    // Run-length frames begin with a table of one 16-bit offset per row, and the first row's data
    // follows it directly. At a height of 32 the table takes 64 bytes, so a first value of 64
    // marks the form. The sums are made in 64 bits so that a large offset cannot wrap, and the
    // first test must come before the read.
    if (offset + uint64_t(2) <= size && read_u16(bytes + offset) == table &&
        offset + uint64_t(table) <= size) {
        // Run-length rows: the engine's decoder, which keeps every run inside the file.
        void* widened = widen_grp_bytes(bytes, size);
        if (widened == nullptr) {
            error = "is not a .grp picture";
            return false;
        }
        std::vector<int16_t> decoded;
        const bool           ok = grp_decode_frame(static_cast<const GrpHeader*>(widened), frame, &decoded);
        // Freed before the result is judged, so the failing path gives it back as well.
        kovel_free(widened, "port_hud_images.cpp", __LINE__, 0);
        if (!ok || decoded.size() != size_t(width) * size_t(height)) {
            error = "has rows of frame " + std::to_string(frame) + " that leave the file";
            return false;
        }
        indices.assign(decoded.begin(), decoded.end());
        return true;
    }
    const uint64_t plain = uint64_t(width) * uint64_t(height);
    if (offset + plain > size) {
        error = "has frame " + std::to_string(frame) + "'s pixels past its end";
        return false;
    }
    indices.resize(plain);
    for (uint64_t i = 0; i < plain; ++i) {
        const uint8_t index = bytes[offset + i];
        // In the plain form index 0 is transparent, and -1 marks it for colour_indices.
        indices[i]          = index == 0 ? -1 : index;
    }
    return true;
}

// Only palette entries that the picture uses go into the hash, so a colour cycle elsewhere in the
// palette causes no recolouring. They are taken in palette order, not pixel order: art using 5 and
// 9 hashes the bytes 15 to 17 and 27 to 29.
uint64_t classic_palette_hash(const std::vector<int32_t>& indices, const uint8_t rgb[768]) {
    bool used[256] = {};
    for (const int32_t index : indices) {
        if (index >= 0 && index < 256) {
            used[index] = true;
        }
    }
    uint64_t hash = kFnvOffset;
    for (int i = 0; i < 256; ++i) {
        if (used[i]) {
            for (int c = 0; c < 3; ++c) {
                hash = (hash ^ rgb[3 * i + c]) * kFnvPrime;
            }
        }
    }
    return hash;
}

// The first call reads and decodes the file. Later calls only compare the palette's hash and
// recolour when it differs, so the function has to run before each draw for fades to show;
// find_layer_image sees to that.
void load_grp_frame_image(std::string_view art, PortHudImage& image) {
    uint8_t rgb[768];
    if (image.tried) {
        if (!image.ready) {
            return;
        }
        get_palette_rgb(rgb);
        const uint64_t hash = classic_palette_hash(image.indices, rgb);
        if (hash != image.paletteHash) {
            // A fade or a colour cycle: the next upload sends the new colours.
            colour_indices(image, rgb);
            image.paletteHash = hash;
            // upload_hud_image leaves a still image alone while it has a texture, so the texture
            // must go for the new colours to be sent.
            release_hud_texture(image.texture);
        }
        return;
    }
    image.tried = true;
    std::string file;
    int32_t     frame = 0;
    if (!classic_art_name(art, file, frame)) {
        // "hd:" art and anything else is not drawn here: the layer keeps its placeholder.
        log_refused(std::string(art), art.substr(0, 3) == "hd:"
                                          ? "is HD art, which image layers do not draw"
                                          : "is no \"sd:\" art or names a negative frame");
        return;
    }
    if (!plat::is_contained_name(file)) {
        // The art text comes from the design: it names a file of the game's data and nothing beside it.
        log_refused(std::string(art), "leaves the game's data");
        return;
    }
    void*    block = nullptr;
    uint32_t size  = 0;
    if (kovel_file_load(file.c_str(), &block, &size, 0, nullptr) != 1) {
        log_refused(std::string(art), "names " + file + ", which is not in the game's data");
        return;
    }
    std::string error;
    const bool  ok = decode_grp_art_frame(static_cast<const uint8_t*>(block), size, frame, image.indices,
                                          image.width, image.height, error);
    // The indices are a copy by now, so the file's block can go before the result is checked.
    kovel_file_unload(block);
    if (!ok) {
        image.indices.clear();
        log_refused(std::string(art), file + " " + error);
        return;
    }
    get_palette_rgb(rgb);
    colour_indices(image, rgb);
    // Taken from the same rgb as the pixels, so the next call sees a difference only if the
    // palette has changed since.
    image.paletteHash = classic_palette_hash(image.indices, rgb);
    image.ready       = true;
}

// The content decides the kind: the four bytes that open a WebM file lead to the player, anything
// else to the picture decoder. For a video only its measures are set here and the pixels stay zero
// until upload_hud_image asks for a frame.
bool decode_design_image(const std::string& bytes, const std::string& name, int32_t most_side,
                         PortHudImage& image, std::string& error) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // This also guards the reads of the first four bytes below.
    if (bytes.size() <= 7) {
        error = "is too short for a picture";
        return false;
    }
    auto too_big = [&](int32_t w, int32_t h) {
        if (most_side > 0 && (w > most_side || h > most_side)) {
            error = "is " + std::to_string(w) + " x " + std::to_string(h) + ", past the GPU's " +
                    std::to_string(most_side) + " pixels a side";
            return true;
        }
        return false;
    };
    if (data[0] == 0x1A && data[1] == 0x45 && data[2] == 0xDF && data[3] == 0xA3) {
        WebmPlayer* player = webm_player_open(data, bytes.size());
        if (player == nullptr) {
            error = "is not a video that plays";
            return false;
        }
        const int32_t w = webm_player_width(player), h = webm_player_height(player);
        const int32_t count = webm_player_frame_count(player);
        if (w <= 0 || h <= 0 || count <= 0 || too_big(w, h)) {
            // too_big writes its own reason, so the general one is used only when none is set.
            if (error.empty()) {
                error = "is a video without frames";
            }
            webm_player_close(player);
            return false;
        }
        const uint32_t time = webm_player_frame_time(player);
        image.video         = player;
        image.width         = w;
        image.height        = h;
        image.frameCount    = count;
        // A frame time of 4000 gives 25 frames a second. A time of 0 gives a rate of 0, which
        // hud_image_frame answers with frame 0.
        image.fps           = time > 0 ? 100000.0 / time : 0;
        // Room for one frame, which every later decode overwrites.
        image.pixels.assign(size_t(w) * size_t(h) * 4, 0);
        image.ready = true;
        return true;
    }
    int32_t w = 0, h = 0;
    // The size is read first, so a picture past the limit is refused before its pixels are
    // decoded.
    if (!picture_info(data, bytes.size(), name, w, h, error) || too_big(w, h)) {
        return false;
    }
    if (!decode_picture(data, bytes.size(), name, image.pixels, w, h, error)) {
        image.pixels.clear();
        return false;
    }
    // The HUD's pipelines blend premultiplied colour, and the decoded picture is treated as
    // straight alpha.
    premultiply_rgba(image.pixels.data(), size_t(w) * size_t(h));
    image.width  = w;
    image.height = h;
    image.ready  = w > 0 && h > 0;
    return image.ready;
}

void load_design_image_file(const std::string& folder, const std::string& file, PortHudImage& image) {
    if (image.tried) {
        return;
    }
    // Set before the checks, so a refused name or unreadable file is neither looked up nor logged
    // again.
    image.tried = true;
    // The name comes from the design: it must stay inside the files folder.
    if (!hud_audio_name_allowed(file)) {
        log_refused(file, "leaves the design's files folder");
        return;
    }
    const std::optional<std::string> path = plat::find_in_folder(folder, file);
    std::string                      bytes;
    if (!path || !read_file_capped(*path, bytes, kReadFileCap)) {
        log_refused(file, path ? "cannot be read or is past 64 MB" : "is not in the design's files folder");
        return;
    }
    std::string error;
    if (!decode_design_image(bytes, file, most_texture_side(), image, error)) {
        log_refused(file, error);
    }
}

// The map's entries do not move when others are added, so the pointers from find_layer_image hold
// until release_hud_images clears it.
std::map<std::string, PortHudImage>& hud_images() {
    static std::map<std::string, PortHudImage> images;
    return images;
}

// Textures and players are released one by one before the entries go.
void release_hud_images() {
    for (auto& [key, image] : hud_images()) {
        release_image(image);
    }
    hud_images().clear();
}

// The first asset with the wanted name counts, and its file goes before its art. The asset is
// returned even when its image is not ready, with image null, so callers check both. Assets that
// name the same file share one entry. The first call for an image loads it on the spot; later ones
// for classic art also bring its colours up to date.
const PortHudAsset* find_layer_image(const PortHudLayout& layout, const PortHudLayer& layer,
                                     PortHudImage*& image) {
    image                     = nullptr;
    const std::string& wanted = layer.members.image;
    for (const PortHudAsset& asset : layout.assets) {
        if (asset.name != wanted) {
            continue;
        }
        PortHudImage* found = nullptr;
        if (!asset.file.empty()) {
            found = &hud_images()[layout.filesFolder + asset.file];
            load_design_image_file(layout.filesFolder, asset.file, *found);
        } else {
            found = &hud_images()[asset.art];
            load_grp_frame_image(asset.art, *found);
        }
        image = found->ready ? found : nullptr;
        return &asset;
    }
    return nullptr;
}

// At 12 frames a second over 8 cells, 1 second gives n = 12: a loop shows 12 % 8 = 4, otherwise
// the last frame, 7, stays. A still picture that is no sheet is frame 0.
int32_t hud_image_frame(const PortHudAsset& asset, const PortHudImage& image, double seconds) {
    const PortHudAssetMembers& m     = asset.members;
    const bool                 loop  = m.loop;
    int64_t                    count = 0;
    double                     fps   = 0;
    if (image.video != nullptr) {
        count = image.frameCount;
        fps   = image.fps;
    } else {
        if (!m.sheet) {
            return 0;
        }
        const int64_t cells = int64_t(m.cols) * m.rows;
        const double  given = m.hasCount ? m.count : double(cells);
        // Held to the number of cells, so a larger given count cannot lead past the sheet.
        count               = static_cast<int64_t>(std::clamp(given, 0.0, double(cells)));
        fps                 = m.hasFps ? m.fps : kDefaultFps;
    }
    // The negated tests also catch a NaN rate or time.
    if (count < 2 || !(fps > 0) || !(seconds >= 0)) {
        return 0;
    }
    // Clamped before it becomes an integer: a huge rate or time must not overflow.
    const auto n = static_cast<int64_t>(std::min(fps * seconds, 9.0e15));
    return static_cast<int32_t>(loop ? n % count : std::min<int64_t>(n, count - 1));
}

double hud_layer_image_frame(const PortHudLayout& layout, const PortHudLayer& layer, double seconds) {
    PortHudImage*       image = nullptr;
    const PortHudAsset* asset = find_layer_image(layout, layer, image);
    return asset != nullptr && image != nullptr ? hud_image_frame(*asset, *image, seconds) : 0.0;
}

// Gives a value that changes with the colours of classic art, so a caller can tell that a layer
// needs drawing again. find_layer_image runs first and refreshes the hash against the current
// palette. Other images, and a layer without one, give 0.
uint64_t hud_layer_image_colours(const PortHudLayout& layout, const PortHudLayer& layer) {
    PortHudImage* image = nullptr;
    find_layer_image(layout, layer, image);
    return image != nullptr && !image->indices.empty() ? image->paletteHash : 0;
}

// Source rectangles are in image pixels, places in the layer's units from its top left corner. The
// layer's crop replaces the asset's, and a sheet then divides that crop: with 4 x 2 cells in 256 x
// 128 pixels, frame 5 is the 64 x 64 cell at (64, 64).
std::vector<PortHudImageCell> hud_image_cells(const PortHudAsset& asset, const PortHudLayer& layer,
                                              const PortHudImage& image, int32_t frame, double w, double h) {
    PortHudImageRect           s{0, 0, double(image.width), double(image.height)};
    const PortHudAssetMembers& m = asset.members;
    if (layer.members.hasCrop) {
        s = rect_of(layer.members.crop);
    } else if (m.hasCrop) {
        s = rect_of(m.crop);
    }
    if (image.video == nullptr && m.sheet) {
        const int32_t cols = m.cols, rows = m.rows;
        const double  cw = s.w / cols, ch = s.h / rows;
        s.x += (frame % cols) * cw;
        s.y += ((frame / cols) % rows) * ch;
        s.w = cw;
        s.h = ch;
    }
    std::vector<PortHudImageCell> cells;
    if (!m.hasSlice) {
        cells.push_back({s, {0, 0, w, h}});
        return cells;
    }
    // The four numbers are border widths: left, top, right and bottom. They cut the source into
    // nine parts, of which the corners keep their scaled size and the middle ones stretch.
    const PortHudImageRect slice = rect_of(m.slice);
    const double           a     = m.scale;
    const double           lr = (slice.x + slice.w) * a, tb = (slice.y + slice.h) * a;
    // In a box too narrow for both borders they shrink together. Borders of 20 and 20 in a width
    // of 30 give 0.75, so each is 15 wide and the middle column has no width.
    const double           fx    = w < lr ? std::min(1.0, w / lr) : 1;
    const double           fy    = h < tb ? std::min(1.0, h / tb) : 1;
    const double           dx[4] = {0, slice.x * a * fx, w - slice.w * a * fx, w};
    const double           dy[4] = {0, slice.y * a * fy, h - slice.h * a * fy, h};
    const double           sx[4] = {s.x, s.x + slice.x, s.x + s.w - slice.w, s.x + s.w};
    const double           sy[4] = {s.y, s.y + slice.y, s.y + s.h - slice.h, s.y + s.h};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const PortHudImageCell cell{{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]},
                                        {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]}};
            // Parts without area, as when a border is 0 or the middle has closed up, are left out.
            if (cell.source.w > 0 && cell.source.h > 0 && cell.place.w > 0 && cell.place.h > 0) {
                cells.push_back(cell);
            }
        }
    }
    return cells;
}

// A still image returns at once while it has a texture, a video only when the wanted frame is the
// one last sent. The copy is recorded into the caller's command buffer, so this must run outside a
// render pass.
bool upload_hud_image(gpu::CommandBuffer* cb, PortHudImage& image, int32_t frame) {
    if (image.texture.texture != nullptr && (image.video == nullptr || image.uploadedFrame == frame)) {
        return true;
    }
    if (image.video != nullptr) {
        if (!webm_player_decode_rgba(image.video, frame, image.pixels.data(), int64_t(image.width) * 4)) {
            // The frame before stays on show.
            return image.texture.texture != nullptr;
        }
        premultiply_rgba(image.pixels.data(), size_t(image.width) * size_t(image.height));
        image.uploadedFrame = frame;
    }
    if (image.texture.texture == nullptr) {
        // The image is only sampled, never drawn into, so it does without the colour target use
        // that ensure_hud_texture asks for.
        image.texture.texture =
            create_gpu_texture(kRgba, gpu::kTextureSampler, uint32_t(image.width), uint32_t(image.height));
        image.texture.width  = image.texture.texture != nullptr ? image.width : 0;
        image.texture.height = image.texture.texture != nullptr ? image.height : 0;
    }
    if (image.texture.texture == nullptr || image.pixels.empty() || cb == nullptr) {
        return false;
    }
    const uint32_t       bytes = uint32_t(image.pixels.size());
    gpu::TransferBuffer* up    = create_transfer_buffer(gpu::TransferUsage::kUpload, bytes);
    void* into = up != nullptr ? gpu::map_transfer_buffer(presenter_device(), up, true) : nullptr;
    if (into == nullptr) {
        release_on_presenter(up, gpu::release_transfer_buffer);
        return false;
    }
    std::memcpy(into, image.pixels.data(), bytes);
    gpu::unmap_transfer_buffer(presenter_device(), up);
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_texture(copy, {up, 0, uint32_t(image.width), 0},
                           {image.texture.texture, 0, 0, uint32_t(image.width), uint32_t(image.height)},
                           false);
    gpu::end_copy_pass(copy);
    release_on_presenter(up, gpu::release_transfer_buffer);
    if (image.video == nullptr && image.indices.empty()) {
        // A still picture is on the GPU for good; classic art keeps its indices to be coloured again.
        image.pixels.clear();
        image.pixels.shrink_to_fit();
    }
    return true;
}

// The early returns come before the pass begins, so scratch keeps its content whenever the result
// is false. The over pipeline is made for kRgba, which scratch must therefore have.
bool draw_layer_image(const PortHudLayerJob& job, gpu::Texture* scratch, int32_t tw, int32_t th) {
    if (job.layout == nullptr || job.layer == nullptr || job.item == nullptr || scratch == nullptr) {
        return false;
    }
    PortHudImage*       image = nullptr;
    const PortHudAsset* asset = find_layer_image(*job.layout, *job.layer, image);
    if (asset == nullptr || image == nullptr) {
        return false;
    }
    const int32_t frame = hud_image_frame(*asset, *image, job.seconds);
    // Has to come before begin_render_pass, because a copy pass cannot be recorded inside a render
    // pass.
    if (!upload_hud_image(job.commands, *image, frame)) {
        return false;
    }
    PortHudRenderer& r = hud_renderer();
    gpu::Sampler*    sampler =
        asset->members.pixelated ? gpu_presenter().nearestSampler : gpu_presenter().linearSampler;
    gpu::ColorTargetInfo info;
    info.texture          = scratch;
    info.load_op          = gpu::LoadOp::kClear;
    gpu::RenderPass* pass = gpu::begin_render_pass(job.commands, info);
    gpu::Viewport    viewport;
    viewport.w = float(tw);
    viewport.h = float(th);
    gpu::set_viewport(pass, viewport);
    gpu::bind_graphics_pipeline(pass, r.pipelines[kHudPipeOver]);
    // The scale turns layer units into pixels and the margin shifts the image inside the scratch
    // texture: margin 4, cell x 10 and scale 1.5 put the quad at (4 + 10) * 1.5 = 21.
    const double v = job.scale, m = job.item->margin;
    const double iw = image->width, ih = image->height;
    for (const PortHudImageCell& cell :
         hud_image_cells(*asset, *job.layer, *image, frame, job.item->w, job.item->h)) {
        // Texture coordinates are fractions of the whole image, so a source x of 64 in a width of
        // 256 becomes 0.25.
        const HudPlace place{
            {float(cell.place.w * v), 0, 0, float(cell.place.h * v)},
            {float((m + cell.place.x) * v), float((m + cell.place.y) * v), float(tw), float(th)},
            {float(cell.source.x / iw), float(cell.source.y / ih),
             float((cell.source.x + cell.source.w) / iw), float((cell.source.y + cell.source.h) / ih)}};
        draw_placed_quad(job.commands, pass, place, 1.0f, image->texture.texture, sampler);
    }
    gpu::end_render_pass(pass);
    return true;
}

// Works in place, so it must run just once per decoded picture; a second pass would darken
// translucent pixels again.
void premultiply_rgba(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t*       p = pixels + 4 * i;
        const uint32_t a = p[3];
        for (int c = 0; c < 3; ++c) {
            // The 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. Alpha
            // 255 leaves a colour unchanged and alpha 0 makes it 0.
            p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
        }
    }
}
