/*
 * Loads picture files for callers that get no failure result to test: each loader reads or decodes
 * by name, checks the outcome and hands the name to fatal_error_code when there is no usable
 * picture. The file's own bytes live only inside a call. What the caller keeps is the decoded
 * pixels, its own filled buffer or the widened frame set.
 */
#include "sprites/gamepics.h"

#include <cstring>

#include "base/fatal_error.h"
#include "base/gamedata.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/formats/port_kovelbmp.h"

namespace {
constexpr uint32_t kPcxPalette = 769;  // the mark 12 and 256 colours at the file's end
constexpr int      kPcxColours = 256;
}  // namespace

void load_pcx_image(const char* name, CBitmap* bitmap, KovelPaletteEntry* palette, const char* tag) {
    uint32_t size   = 0;
    void*    block  = load_file_whole(name, nullptr, &size, __LINE__);
    uint8_t* pixels = nullptr;
    int32_t  width = 0, height = 0;
    // CBitmap keeps its sides in 16 bits, so a larger side is refused here: a width of 65,536
    // would be stored as 0.
    if (!decode_pcx(block, size, &pixels, &width, &height) || width > 0xFFFF || height > 0xFFFF) {
        free_block(block, tag, __LINE__);
        fatal_error_code(name, kGameDataWrongLength);  // bytes that make no picture
    }
    if (palette != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(block);
        // The size test comes first because the subtraction is unsigned. In a file of 1,000 bytes
        // the mark sits at 231 and the colours at 232 to 999. Without the mark all 256 entries
        // become zero.
        const bool  has   = size >= kPcxPalette && bytes[size - kPcxPalette] == 12;
        for (int i = 0; i < kPcxColours; ++i) {
            const uint8_t* c = has ? bytes + size - 768 + 3 * i : nullptr;
            palette[i]       = {c != nullptr ? c[0] : uint8_t{0}, c != nullptr ? c[1] : uint8_t{0},
                          c != nullptr ? c[2] : uint8_t{0}, 0};
        }
    }
    // The palette loop reads from this block, so it is freed only after it.
    free_block(block, tag, __LINE__);
    bitmap->width  = static_cast<uint16_t>(width);
    bitmap->height = static_cast<uint16_t>(height);
    bitmap->data   = pixels;
}

int load_pcx_fatal(const char* name, KovelPaletteEntry* palette, void* buffer, uint32_t buffer_size,
                   int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0, depth = 0;
    if (kovel_bitmap_load_into(name, palette, buffer, buffer_size, &w, &h, &depth) == 0) {
        // A failure that left no error code is still reported with a non-empty reason.
        const uint32_t code = kovel_get_last_error();
        fatal_error_code(name, code != 0 ? code : kGameDataWrongLength);
    }
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    return 1;
}

GrpHeader* load_grp(const char* name, const char* tag, int32_t line) {
    uint32_t size   = 0;
    void*    block  = load_file_whole(name, nullptr, &size, line);
    void*    frames = widen_grp_bytes(static_cast<const uint8_t*>(block), size);
    // widen_grp_bytes copies what it needs into a block of its own, so the file's block goes
    // before the result is tested.
    free_block(block, tag, line);
    if (frames == nullptr) {
        fatal_error_code(name, kGameDataWrongLength);
    }
    return static_cast<GrpHeader*>(frames);
}
