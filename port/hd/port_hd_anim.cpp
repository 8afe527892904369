/*
 * Turns the bytes of HD animation files into frames and layer textures, and works out whose art an
 * image is drawn with. The borrow table starts with each image pointing at itself and is then
 * overwritten from the SD file's entries. read_hd_anim follows that table to an art id, names the
 * file after the id and passes the loaded bytes to read_hd_anim_file. Offsets and sizes read from
 * a file are checked against its length before they are followed.
 */
#include "port/hd/port_hd_anim.h"

#include <cstdio>
#include <cstring>

#include "port/hd/port_hd_bytes.h"

namespace {

// In a ".anim" file the same position, 332, holds the frame count instead.
constexpr size_t   kEntriesAt      = 332;  // mainSD.anim: one entry offset per image
constexpr size_t   kAnimHeader     = 344;
constexpr size_t   kLayerRecord    = 12;
constexpr size_t   kFrameRecord    = 16;
constexpr size_t   kLayerNameBytes = 32;
constexpr int32_t  kLayerNames     = 10;
// Bounds the walk, since the table comes from a file and may hold a loop: with 5 and 7 borrowing
// from each other, image 5 ends at 5 after four steps.
constexpr int32_t  kBorrowSteps    = 4;
constexpr uint32_t kAnimVersion    = 2;

// The position in this list is the layer's index in PortHdAnim::layers, so the order must stay
// that of PortHdLayer.
const char* const kLayerKindNames[kHdLayerKinds] = {"diffuse", "teamcolor", "bright",  "emissive",
                                                    "normal",  "specular",  "ao_depth"};

// A name may fill all 32 bytes without a terminator; the extra zero byte in the local copy ends it
// for strcmp.
int32_t layer_kind_of(const uint8_t* name) {
    char text[kLayerNameBytes + 1] = {};
    std::memcpy(text, name, kLayerNameBytes);
    for (int32_t kind = 0; kind < kHdLayerKinds; ++kind) {
        if (std::strcmp(text, kLayerKindNames[kind]) == 0) {
            return kind;
        }
    }
    return -1;
}

}  // namespace

void read_main_sd_anim(const PortHdSource& source, PortHdBorrowTable* table) {
    // Done before the file is looked at, so that the early return below still leaves a table
    // hd_art_id can follow.
    for (int32_t i = 0; i < kHdImages; ++i) {
        (*table)[i] = static_cast<uint16_t>(i);
    }
    const PortHdFile file = source.load("SD/mainSD.anim");
    if (!file.found() || file.size <= kEntriesAt + 4 * kHdImages || std::memcmp(file.data, "ANIM", 4) != 0) {
        return;
    }
    int32_t borrowing = 0;
    for (int32_t i = 0; i < kHdImages; ++i) {
        const uint64_t offset = hd_read32(file.data + kEntriesAt + 4 * i);
        if (!hd_fits(offset, 4, file.size)) {
            continue;
        }
        const uint32_t frames = hd_read16(file.data + offset);
        const uint32_t owner  = hd_read16(file.data + offset + 2);
        // An entry with no frames names its owner in the second word. An owner of 999 or more is
        // ignored, and the image keeps its own art.
        if (frames == 0 && owner < uint32_t(kHdImages)) {
            (*table)[i] = static_cast<uint16_t>(owner);
            ++borrowing;
        }
    }
    hd_logf(source, "hd: %d images borrow another's frames", borrowing);
}

int32_t hd_art_id(const PortHdBorrowTable& table, int32_t image) {
    int32_t id = image;
    for (int32_t step = 0; step < kBorrowSteps; ++step) {
        // An image outside the table is returned unchanged, without an index into it.
        if (id < 0 || id >= kHdImages || table[id] == id) {
            break;
        }
        id = table[id];
    }
    return id;
}

std::unique_ptr<PortHdAnim> read_hd_anim_file(const PortHdFile& file, int32_t art_id, int32_t largest_side) {
    const uint8_t* bytes = file.data;
    // The size test comes before the reads: the last header field ends at byte 344, which is
    // kAnimHeader.
    if (!file.found() || file.size < kAnimHeader || std::memcmp(bytes, "ANIM", 4) != 0 ||
        bytes[5] != kAnimVersion) {
        return nullptr;
    }
    const uint64_t layer_count = hd_read16(bytes + 8);
    const uint64_t frame_count = hd_read16(bytes + 332);
    const uint64_t frame_table = hd_read32(bytes + 340);
    if (frame_count == 0 || !hd_fits(kAnimHeader, kLayerRecord * layer_count, file.size) ||
        !hd_fits(frame_table, kFrameRecord * frame_count, file.size)) {
        return nullptr;
    }
    auto        anim    = std::make_unique<PortHdAnim>();
    // A quarter of the scale byte: 4 keeps the stored numbers, 2 halves them, 1 quarters them.
    const float f       = float(bytes[4]) * 0.25f;
    anim->art_id        = art_id;
    anim->revision      = 0;
    anim->scale         = bytes[4];
    anim->canvas_width  = int32_t(float(hd_read16(bytes + 336)) * f + 0.5f);
    anim->canvas_height = int32_t(float(hd_read16(bytes + 338)) * f + 0.5f);
    anim->frames.reserve(frame_count);
    for (uint64_t i = 0; i < frame_count; ++i) {
        const uint8_t* record = bytes + frame_table + kFrameRecord * i;
        PortHdFrame    frame;
        // Positions are cut toward zero while sizes are rounded: with a factor of 0.5, an x of 101
        // becomes 50 and a width of 101 becomes 51. The two offsets are signed, so their 16 bits
        // pass through int16_t first.
        frame.x        = int16_t(int32_t(float(hd_read16(record)) * f));
        frame.y        = int16_t(int32_t(float(hd_read16(record + 2)) * f));
        frame.x_offset = int16_t(int32_t(float(int16_t(hd_read16(record + 4))) * f));
        frame.y_offset = int16_t(int32_t(float(int16_t(hd_read16(record + 6))) * f));
        frame.width    = int16_t(int32_t(float(hd_read16(record + 8)) * f + 0.5f));
        frame.height   = int16_t(int32_t(float(hd_read16(record + 10)) * f + 0.5f));
        anim->frames.push_back(frame);
    }
    // The header has room for ten names, 12 + 10 x 32 = 332, where the frame count begins; later
    // layers have no name to be matched by.
    for (uint64_t j = 0; j < layer_count && j < uint64_t(kLayerNames); ++j) {
        const int32_t kind = layer_kind_of(bytes + 12 + kLayerNameBytes * j);
        if (kind < 0) {
            continue;
        }
        const uint8_t* record = bytes + kAnimHeader + kLayerRecord * j;
        const uint64_t offset = hd_read32(record);
        const uint64_t size   = hd_read32(record + 4);
        // An empty or overlong layer is passed over without refusing the file; the check below
        // refuses it if diffuse is still absent.
        if (size != 0 && hd_fits(offset, size, file.size)) {
            read_dds(bytes + offset, size_t(size), &anim->layers[kind], largest_side);
        }
    }
    if (anim->layers[kHdLayerDiffuse].kind == kHdTextureNone) {
        return nullptr;
    }
    return anim;
}

std::unique_ptr<PortHdAnim> read_hd_anim(const PortHdSource& source, const PortHdBorrowTable& table,
                                         int32_t image, int32_t scale) {
    const int32_t art_id = hd_art_id(table, image);
    char          name[64];
    // Named after the art id, so borrowing images open their owner's file: id 7 gives
    // "anim/main_007.anim".
    std::snprintf(name, sizeof name, "anim/main_%03d.anim", art_id);
    return read_hd_anim_file(source.load(hd_scale_name(scale, name)), art_id, source.largest_side);
}
