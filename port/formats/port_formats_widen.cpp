/*
 * Turns classic data files into blocks with wider records. The dialog, sprite and star conversions
 * measure the loaded block, count the records it can hold, write the widened records ahead of a
 * full copy of the file in one new block, and free the old block last, since they read from it
 * until then. Dialog and star links become offsets from the start of the new block, while sprite
 * frames hold real addresses. When no new block can be had, the dialog conversion returns null and
 * the caller keeps the old block; the sprite and star conversions hand the old block back
 * unwidened.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/fault_box.h"
#include "platform/little_endian.h"

#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_formats.h"

namespace {

constexpr char     kTag[]            = "port_formats.cpp";
constexpr uint32_t kDialogRecordSize = 86;
// An element needs only its first 18 bytes, up to the end of the value at 14, inside the file. The
// fields from 18 on go through FileView and read as 0 when the file ends before them.
constexpr uint32_t kOverlayMinSize   = 18;

// Copies bytes because many widened fields are unaligned, such as the 64-bit one at 54. The type
// named at the call sets the width written and how the value is extended: a u32 put as uint64_t is
// zero-extended, an int32_t put as int64_t keeps its sign.
template <typename T>
void put(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The file's bytes as read, with checked access: a field wholly or partly outside reads as 0.
struct FileView {
    const uint8_t* data;
    uint64_t       size;
    // Subtracts instead of adding, so a huge offset cannot wrap around; the first test keeps size
    // - at from going below zero. With size 100, at 98 and n 4, only 2 bytes remain and the answer
    // is false.
    bool           holds(uint64_t at, uint64_t n) const { return at <= size && size - at >= n; }
    uint32_t       u32(uint64_t at) const { return holds(at, 4) ? plat::read_le32(data + at) : 0; }
    uint16_t       u16(uint64_t at) const { return holds(at, 2) ? plat::read_le16(data + at) : 0; }
};

uint8_t* new_block(uint64_t size, int line) {
    // Sizes are summed in 64 bits and must be compared before the cast below, which would
    // otherwise cut a large size down to a small block.
    if (size > KOVEL_MAX_BLOCK) {
        return nullptr;
    }
    return static_cast<uint8_t*>(kovel_alloc(static_cast<uint32_t>(size), kTag, line, 0));
}

// Record offsets by file offset: a file of many controls must not cost a scan per link.
std::map<uint32_t, int> index_by_offset(const std::vector<uint32_t>& offsets) {
    std::map<uint32_t, int> index;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // emplace keeps the first entry for a repeated offset. Two controls that share one element
        // list enter its elements twice, and links then lead to the first widened set.
        index.emplace(offsets[i], static_cast<int>(i));
    }
    return index;
}

int index_of(const std::map<uint32_t, int>& index, uint32_t at) {
    auto found = index.find(at);
    return found != index.end() ? found->second : -1;
}

}  // namespace

void dialog_file_error(const char* reason) {
    char text[256];
    std::snprintf(text, sizeof text, "Vantrell cannot read a dialog file: %s.",
                  reason != nullptr ? reason : "");
    plat::show_fault_box(plat::BoxKind::error, "Vantrell", text);
    std::exit(1);
}

void* widen_dialog_bin(void* block, uint32_t* control_count, uint32_t* overlay_count) {
    const char* reason = nullptr;
    void*       out    = widen_dialog_bin_checked(block, control_count, overlay_count, &reason);
    // The reason, not the null result, marks a failure: a null block also gives null, but without
    // a reason, and must not end the program.
    if (reason != nullptr) {
        dialog_file_error(reason);
    }
    return out;
}

void* widen_dialog_bin_checked(void* block, uint32_t* control_count, uint32_t* overlay_count,
                               const char** reason) {
    *reason = nullptr;
    if (block == nullptr) {
        return nullptr;
    }
    // A refused file is left to the caller, who still owns the block.
    auto refuse = [&](const char* why) -> void* {
        *reason = why;
        return nullptr;
    };
    const uint64_t size = kovel_block_size(block);
    if (size == 0) {
        return refuse("it is not in a block of the engine's");
    }
    const FileView        file{static_cast<const uint8_t*>(block), size};
    std::vector<uint32_t> controls, overlays;
    // The counts are bounded by how many records the file could hold, which stops a list that loops.
    // A nested dialog's children come before its next sibling, which waits on the stack meanwhile; the
    // root's own next offset is never followed.
    uint32_t              at = 0;
    std::vector<uint32_t> after_nested;
    for (;;) {
        // The count is tested before the record is added: an 860-byte file has room for 10 records
        // of 86 bytes, so an eleventh is refused. Two controls that link to each other end here
        // too.
        if (!file.holds(at, kDialogRecordSize) || controls.size() + 1 > size / kDialogRecordSize) {
            return refuse("a control is outside the file");
        }
        controls.push_back(at);
        const uint16_t type = file.u16(at + 34);
        // The handler and draw tables hold one entry per type; a higher type would index past them.
        if (type > kDialogLastType) {
            return refuse("a control has an unknown type");
        }
        if (type == 14) {
            // A link of 0 or one at or past the end of the file simply ends the list, while one
            // inside the file with fewer than 18 bytes left refuses the whole file. In a 1000-byte
            // file, 1000 ends the list and 990 is refused. The bound counts the elements of all
            // controls together.
            for (uint32_t el = file.u32(at + 66); el != 0 && el < size; el = file.u32(el)) {
                if (!file.holds(el, kOverlayMinSize) || overlays.size() + 1 > size / kOverlayMinSize) {
                    return refuse("an animation element is outside the file");
                }
                overlays.push_back(el);
            }
        }
        // The sibling must be saved before the step below goes down to the children. If A is
        // nested with next B and children A1 and A2, the order is A, A1, A2, B. A nested dialog
        // without children goes straight on to its sibling.
        if (type == 0 && at != 0 && file.u32(at) != 0) {
            after_nested.push_back(file.u32(at));
        }
        at = type == 0 ? file.u32(at + 66) : file.u32(at);
        if (at == 0) {
            if (after_nested.empty()) {
                break;
            }
            at = after_nested.back();
            after_nested.pop_back();
        }
    }

    // File offset x lies at copy_at + x in the new block. With 3 controls and 2 elements copy_at
    // is 3 * 146 + 2 * 50 = 538, so a text at file offset 200 is found at 738.
    const uint64_t copy_at =
        controls.size() * uint64_t{kDialogControlSize} + overlays.size() * uint64_t{kDialogOverlaySize};
    // The copy ends with a NUL, so that a text running to the end of the file still ends inside the block.
    uint8_t* out = new_block(copy_at + size + 1, __LINE__);
    if (out == nullptr) {
        return refuse("it is too large");
    }
    std::memcpy(out + copy_at, file.data, size);
    out[copy_at + size]      = 0;
    const auto control_index = index_by_offset(controls);
    const auto overlay_index = index_by_offset(overlays);
    // Needs the finished walk, since a link may point to a control that comes later. 0 can stand
    // for no link because the first control, at offset 0 in both forms, is not a link's target. A
    // link to a record the walk did not list, such as the next link of a type 0 root, points into
    // the copy instead.
    auto       to_control    = [&](uint32_t link) -> uint64_t {
        if (link == 0) {
            return 0;
        }
        int i = index_of(control_index, link);
        return i >= 0 ? static_cast<uint64_t>(i) * kDialogControlSize : copy_at + link;
    };
    // Elements follow all the controls, so with 3 controls the element of index 1 lies at 438 + 50
    // = 488. The loop that writes the elements must use the same order.
    auto to_overlay = [&](uint32_t link) -> uint64_t {
        if (link == 0) {
            return 0;
        }
        int i = index_of(overlay_index, link);
        return i >= 0 ? controls.size() * uint64_t{kDialogControlSize} +
                            static_cast<uint64_t>(i) * kDialogOverlaySize
                      : copy_at + link;
    };
    // A text offset outside the file is no text.
    auto to_copy = [&](uint32_t link) -> uint64_t { return link == 0 || link >= size ? 0 : copy_at + link; };

    for (size_t i = 0; i < controls.size(); ++i) {
        const uint32_t c    = controls[i];
        uint8_t*       w    = out + i * kDialogControlSize;
        const uint16_t type = file.u16(c + 34);
        put<uint64_t>(w + kControlNext, to_control(file.u32(c)));
        // The plain copies in this loop need no bounds check, because the walk accepted only
        // controls whose 86 bytes lie inside the file.
        std::memcpy(w + kControlRect, file.data + c + 4, 8);
        std::memcpy(w + kControlSize, file.data + c + 12, 4);
        int32_t  picture = static_cast<int32_t>(file.u32(c + 16));
        uint32_t flags   = file.u32(c + 24);
        if (picture < 0) {
            // The sum is taken in unsigned 32 bits and wraps: -12 gives file offset 4, and the
            // 32-bit value there becomes the picture. When the sum falls outside the file the
            // picture is 0, but the flag is set all the same.
            const uint32_t from = static_cast<uint32_t>(picture) + 16u;
            picture             = file.holds(from, 4) ? static_cast<int32_t>(file.u32(from)) : 0;
            flags |= kControlPictureFromFile;
        }
        put<int64_t>(w + kControlPicture, picture);
        put<uint64_t>(w + kControlText, to_copy(file.u32(c + 20)));
        put<uint32_t>(w + kControlFlags, flags);
        put<uint32_t>(w + kControlUser, file.u32(c + 28));
        put<uint16_t>(w + kControlId, file.u16(c + 32));
        put<uint16_t>(w + kControlType, type);
        put<uint32_t>(w + kControlValueWord, file.u32(c + 36));
        put<uint16_t>(w + kControlValueHalf, file.u16(c + 40));
        put<uint64_t>(w + kControlHandler, file.u32(c + 42));
        put<uint64_t>(w + kControlDraw, file.u32(c + 46));
        put<uint64_t>(w + kControlParent, file.u32(c + 50));
        std::memcpy(w + kControlRect2, file.data + c + 54, 8);
        put<uint64_t>(w + kControlValue62, file.u32(c + 62));
        const uint32_t head = file.u32(c + 66);
        // The field's meaning depends on the type: a control link for type 0, an element link for
        // type 14, and for the others a plain value that must not be moved by copy_at.
        put<uint64_t>(w + kControlListHead, type == 0    ? to_control(head)
                                            : type == 14 ? to_overlay(head)
                                                         : head);
        // Type 14 keeps these 8 bytes together as they lie in the file; widening them as two
        // values would move the second half from byte 4 to byte 8.
        if (type == 14) {
            std::memcpy(w + kControlInner, file.data + c + 70, 8);
        } else {
            put<uint64_t>(w + kControlInner, file.u32(c + 70));
            put<uint64_t>(w + kControlInner + 8, file.u32(c + 74));
        }
        put<uint32_t>(w + kControlValue78, file.u32(c + 78));
        put<uint64_t>(w + kControlValue82, file.u32(c + 82));
    }
    uint8_t* widened_overlays = out + controls.size() * kDialogControlSize;
    for (size_t i = 0; i < overlays.size(); ++i) {
        const uint32_t e = overlays[i];
        uint8_t*       w = widened_overlays + i * kDialogOverlaySize;
        put<uint64_t>(w + kOverlayNext, to_overlay(file.u32(e)));
        put<uint32_t>(w + kOverlayValue4, file.u32(e + 4));
        put<uint16_t>(w + kOverlayValue8, file.u16(e + 8));
        put<uint64_t>(w + kOverlayText, to_copy(file.u32(e + 10)));
        put<uint64_t>(w + kOverlayValue14, file.u32(e + 14));
        for (uint32_t k = 0; k < 4; ++k) {
            put<uint16_t>(w + kOverlayShorts + 2 * k, file.u16(e + 18 + 2 * k));
        }
        put<uint64_t>(w + kOverlayValue26, file.u32(e + 26));
    }
    // The counts are written only on success; a refused or null block leaves the caller's
    // variables as they were.
    if (control_count != nullptr) {
        *control_count = static_cast<uint32_t>(controls.size());
    }
    if (overlay_count != nullptr) {
        *overlay_count = static_cast<uint32_t>(overlays.size());
    }
    kovel_free(block, kTag, __LINE__, 0);
    return out;
}

void* widen_grp(void* block, bool check) {
    if (block == nullptr) {
        return nullptr;
    }
    const uint64_t size = kovel_block_size(block);
    const FileView file{static_cast<const uint8_t*>(block), size};
    // Takes the lower of the stored count, without its top bit, and the number of 8-byte frame
    // entries that fit. A 406-byte file that claims 100 frames gets (406 - 6) / 8 = 50.
    const uint64_t frames  = size >= 6 ? std::min<uint64_t>(file.u16(0) & 0x7FFF, (size - 6) / 8) : 0;
    const uint64_t copy_at = 6 + frames * kGrpFrameSize;
    uint8_t*       out     = new_block(copy_at + size + 512, __LINE__);
    if (out == nullptr) {
        return block;  // too large to widen; the caller's checks of the frame count refuse it
    }
    std::memcpy(out, file.data, std::min<uint64_t>(size, 6));
    std::memcpy(out + copy_at, file.data, size);
    std::memset(out + copy_at + size, 0xFF, 512);
    // Frames store addresses based on this pointer, so the block cannot be moved or copied
    // elsewhere without rewriting them.
    const uint8_t* copy = out + copy_at;
    for (uint64_t i = 0; i < frames; ++i) {
        const uint8_t* f      = file.data + 6 + i * 8;
        uint8_t*       w      = out + 6 + i * kGrpFrameSize;
        uint16_t       width  = f[2];
        uint16_t       height = f[3];
        uint32_t       stored = plat::read_le32(f + 4);
        // The top bit is not part of the offset. It is masked off for the address but stays in the
        // stored value, even when the frame is emptied below.
        uint32_t       offset = stored & 0x7FFFFFFF;
        if (check) {
            // The table of 16-bit row offsets must fit before the loop may read it. Each row then
            // has to start inside the file: with 1000 bytes, frame offset 900 and height 10, the
            // table takes 900 to 919, and a row offset of 100 gives 1000, which fails.
            bool fits = file.holds(offset, uint64_t{height} * 2);
            for (uint32_t row = 0; fits && row < height; ++row) {
                fits = uint64_t{offset} + plat::read_le16(file.data + offset + 2 * row) < size;
            }
            if (!fits) {
                stored &= 0x80000000u;
                offset = 0;
                width = height = 0;
            }
        }
        put<uint16_t>(w, f[0]);
        put<uint16_t>(w + 2, f[1]);
        put<uint16_t>(w + 4, width);
        put<uint16_t>(w + 6, height);
        put<uint32_t>(w + 8, stored);
        // Unchecked frames keep the classic trust in the file: the address may lie past the copy.
        put<uint64_t>(w + 12, reinterpret_cast<uintptr_t>(copy) + offset);
    }
    kovel_free(block, kTag, __LINE__, 0);
    return out;
}

void* load_widened_u16_file(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    void*             loaded = nullptr;
    uint32_t          size   = 0;
    const std::string ex     = std::string(name) + "ex";
    void*             probe  = nullptr;
    if (kovel_file_open_ex(nullptr, ex.c_str(), 0, &probe) == 1) {
        kovel_file_close(static_cast<KovelFile*>(probe));
        // Once the wide file has opened, a failed load gives null; the 16-bit file is not tried in
        // its place.
        if (kovel_file_load(ex.c_str(), &loaded, &size, 0, nullptr) == 0) {
            return nullptr;
        }
        // The data is copied to a block of its own because the loaded buffer is released right
        // after. Both paths so return the same kind of block.
        uint8_t* out = new_block(size, __LINE__);
        if (out != nullptr) {
            std::memcpy(out, loaded, size);
        }
        kovel_file_unload(loaded);
        return out;
    }
    if (kovel_file_load(name, &loaded, &size, 0, nullptr) == 0) {
        return nullptr;
    }
    // An odd last byte is dropped: 7 bytes give 3 entries and a 12-byte block. An empty file still
    // asks for 4 bytes, so that null keeps meaning failure.
    const uint64_t entries = size / 2;
    uint8_t*       out     = new_block(entries != 0 ? entries * 4 : 4, __LINE__);
    if (out != nullptr) {
        const auto* in = static_cast<const uint8_t*>(loaded);
        for (uint64_t i = 0; i < entries; ++i) {
            put<uint32_t>(out + 4 * i, plat::read_le16(in + 2 * i));
        }
    }
    kovel_file_unload(loaded);
    return out;
}

void* widen_parallax_stars(void* block) {
    if (block == nullptr) {
        return nullptr;
    }
    const uint64_t size = kovel_block_size(block);
    const FileView file{static_cast<const uint8_t*>(block), size};
    if (size < 2) {
        return block;
    }
    // The header is the layer count followed by one star count per layer. Two layers of 3 and 5
    // stars give a 6-byte header and 8 stars, which puts the copy at 6 + 8 * 16 = 134.
    const uint64_t header = 2 + 2 * uint64_t{file.u16(0)};
    if (size < header) {
        return block;
    }
    uint64_t stars = 0;
    for (uint64_t layer = 0; layer < file.u16(0); ++layer) {
        stars += file.u16(2 + 2 * layer);
    }
    // Limits the sum of the layer counts to the 8-byte stars present after the header, so the loop
    // below stays inside the file.
    stars                  = std::min(stars, (size - header) / 8);
    const uint64_t copy_at = header + stars * 16;
    uint8_t*       out     = new_block(copy_at + size, __LINE__);
    if (out == nullptr) {
        return block;
    }
    std::memcpy(out, file.data, header);
    for (uint64_t i = 0; i < stars; ++i) {
        const uint8_t* s = file.data + header + 8 * i;
        uint8_t*       w = out + header + 16 * i;
        std::memcpy(w, s, 4);
        // A picture at file offset 40 with the copy at 134 becomes 174. Unlike a dialog link, a
        // stored 0 is moved as well and becomes the start of the copy.
        put<uint64_t>(w + 8, copy_at + plat::read_le32(s + 4));
    }
    std::memcpy(out + copy_at, file.data, size);
    kovel_free(block, kTag, __LINE__, 0);
    return out;
}
