/*
 * Translates between classic 32-bit data addresses and the storage this program uses for them.
 * Globals described by rows and fields live in a widened section, where pointers and integers take
 * more room; the remaining classic addresses lie in a byte image with the classic layout. At start
 * the image is filled, its pointers are translated and the mapped rows are converted into the
 * section; init_classic_globals then sets the values that exist only at run time. Later lookups
 * and file loads go through the one map that globals_map builds on first use. The classic random
 * sequence and the fatal stops are here too.
 */
#include "base/globals_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <pthread.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "port/base/port_crash_events.h"
#include "port/base/port_start_hooks.h"

namespace {

// Largest element, in bytes, that gets direct lookup arrays. They hold one 4-byte entry per
// offset, so this caps each array at 1 MiB.
constexpr uint32_t kLookupArrayLimit = 262144;

// memcpy is used because the source may lie at an unaligned address; the bytes are taken in the
// machine's own order.
uint32_t read_le32(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t widened_field_size(const GlobalField& f) {
    switch (f.kind) {
        case kFieldPointer:
        case kFieldInt32:
        case kFieldUInt32:
            return 8;
        case kFieldUInt16:
        case kFieldInt16:
            return 4;
        case kFieldUInt8:
            return 2;
        default:
            return f.size;
    }
}

}  // namespace

//======================================================================================================
// GlobalsMap
//======================================================================================================
GlobalsMap::GlobalsMap(std::vector<GlobalRow> rows, std::vector<GlobalField> fields, uint8_t* image,
                       uint8_t* section, size_t section_size)
    : rows_(std::move(rows)),
      fields_(std::move(fields)),
      image_(image),
      section_(section),
      section_size_(section_size) {
    // The map keeps only pointers to the image and the section, so both must outlive it. The three
    // vectors run parallel to rows_ and are indexed by row number.
    in_order_.resize(rows_.size());
    to_widened_.resize(rows_.size());
    to_classic_.resize(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r) {
        const GlobalRow& row   = rows_[r];
        bool             order = true;
        for (uint32_t i = 1; i < row.field_count; ++i) {
            const GlobalField& a = fields_[row.first_field + i - 1];
            const GlobalField& b = fields_[row.first_field + i];
            // A row is in order when both offsets rise strictly and no byte field runs into the
            // next one. Two fields sharing classic offset 4, as in a union, make it false, because
            // a binary search could then find the wrong one.
            if (b.classic_offset <= a.classic_offset || b.widened_offset <= a.widened_offset ||
                (a.kind == kFieldBytes && (a.classic_offset + a.size > b.classic_offset ||
                                           a.widened_offset + a.size > b.widened_offset))) {
                order = false;
            }
        }
        in_order_[r] = order;
        // Lookup arrays are built just for rows that cannot be binary searched and have more than
        // 64 fields; shorter ones are scanned in map_offset.
        if (!order && row.field_count > 64 && row.classic_element_size <= kLookupArrayLimit &&
            row.widened_element_size <= kLookupArrayLimit) {
            // -1 marks an offset that no field covers, so map_offset can refuse it without
            // scanning.
            to_widened_[r].assign(row.classic_element_size, -1);
            to_classic_[r].assign(row.widened_element_size, -1);
            for (uint32_t i = 0; i < row.field_count; ++i) {
                const GlobalField& f  = fields_[row.first_field + i];
                // Byte fields map every byte they hold. A number or pointer maps only at its first
                // byte, because its inner bytes have no counterpart once its width changes.
                uint32_t           cs = f.kind == kFieldBytes ? f.size : 1;
                for (uint32_t b = 0; b < cs && f.classic_offset + b < row.classic_element_size; ++b) {
                    // The first field listed wins where fields overlap, which is the same answer
                    // the linear scan in map_offset gives.
                    if (to_widened_[r][f.classic_offset + b] < 0) {
                        to_widened_[r][f.classic_offset + b] = static_cast<int32_t>(f.widened_offset + b);
                    }
                }
                uint32_t ws = f.kind == kFieldBytes ? f.size : 1;
                for (uint32_t b = 0; b < ws && f.widened_offset + b < row.widened_element_size; ++b) {
                    if (to_classic_[r][f.widened_offset + b] < 0) {
                        to_classic_[r][f.widened_offset + b] = static_cast<int32_t>(f.classic_offset + b);
                    }
                }
            }
        }
    }
}

// Finds the first row that starts after the address and steps back one, so rows_ must be sorted by
// classic address. For a row at 0x4F0000 of size 0x20, address 0x4F001F finds it and 0x4F0020 is
// already past its end.
const GlobalRow* GlobalsMap::find_global_by_classic_address(uint32_t address) const {
    auto it = std::upper_bound(rows_.begin(), rows_.end(), address,
                               [](uint32_t a, const GlobalRow& r) { return a < r.classic_address; });
    if (it == rows_.begin()) {
        return nullptr;
    }
    --it;
    return address - it->classic_address < it->classic_size ? &*it : nullptr;
}

// Works like the classic search but over widened offsets, so the same row order must rise in both
// layouts. Padding between rows gives null.
const GlobalRow* GlobalsMap::find_global_by_port_address(const void* address) const {
    auto* p = static_cast<const uint8_t*>(address);
    if (p < section_ || p >= section_ + section_size_) {
        return nullptr;
    }
    uint32_t offset = static_cast<uint32_t>(p - section_);
    auto     it     = std::upper_bound(rows_.begin(), rows_.end(), offset,
                                       [](uint32_t o, const GlobalRow& r) { return o < r.widened_offset; });
    if (it == rows_.begin()) {
        return nullptr;
    }
    --it;
    return offset - it->widened_offset < it->widened_size ? &*it : nullptr;
}

bool GlobalsMap::is_in_globals_map(const void* address) const {
    return find_global_by_port_address(address) != nullptr;
}

bool GlobalsMap::classic_range_unmapped(uint32_t address, uint32_t length) const {
    // The ends are computed in 64 bits so that a range reaching the top of the 32-bit space does
    // not wrap to a small number and miss its overlaps.
    uint64_t end = static_cast<uint64_t>(address) + length;
    for (const GlobalRow& r : rows_) {
        if (r.classic_address < end && address < static_cast<uint64_t>(r.classic_address) + r.classic_size) {
            return false;
        }
    }
    return true;
}

// Translates an offset within one element, in either direction, and leaves out untouched when it
// returns false. row must be a reference into rows_ itself, not a copy, since its index comes from
// pointer subtraction.
bool GlobalsMap::map_offset(const GlobalRow& row, uint32_t offset, bool to_widened, uint32_t& out) const {
    size_t r    = static_cast<size_t>(&row - rows_.data());
    auto   maps = [&](const GlobalField& f) -> bool {
        uint32_t from = to_widened ? f.classic_offset : f.widened_offset;
        uint32_t to   = to_widened ? f.widened_offset : f.classic_offset;
        if (offset == from) {
            out = to;
            return true;
        }
        // Inside a byte field the distance from its start is kept: for a field of 12 bytes at
        // classic 8 and widened 16, classic offset 11 becomes 19.
        if (f.kind == kFieldBytes && offset > from && offset < from + f.size) {
            out = to + (offset - from);
            return true;
        }
        return false;
    };
    if (in_order_[r]) {
        const GlobalField* first = fields_.data() + row.first_field;
        const GlobalField* last  = first + row.field_count;
        const GlobalField* it = std::upper_bound(first, last, offset, [&](uint32_t o, const GlobalField& f) {
            return o < (to_widened ? f.classic_offset : f.widened_offset);
        });
        // In an ordered row the last field starting at or before the offset is the only one that
        // can cover it; an offset before the first field has no candidate.
        return it != first && maps(*(it - 1));
    }
    const auto& table = to_widened ? to_widened_[r] : to_classic_[r];
    if (!table.empty() && offset < table.size()) {
        if (table[offset] < 0) {
            return false;
        }
        out = static_cast<uint32_t>(table[offset]);
        return true;
    }
    // Reached by short unordered rows and by rows whose elements are too large for lookup arrays.
    for (uint32_t i = 0; i < row.field_count; ++i) {
        if (maps(fields_[row.first_field + i])) {
            return true;
        }
    }
    return false;
}

// Mapped addresses lead into the widened section, other addresses in the classic data range into
// the image, and the rest give null. With elements of 8 bytes widened to 16, an address 20 bytes
// into a row is element 2, offset 4; if that offset maps to 8, the result is 40 bytes into the
// widened row.
uint8_t* GlobalsMap::port_address_of(uint32_t address) const {
    const GlobalRow* row = find_global_by_classic_address(address);
    if (row == nullptr) {
        if (address < kClassicDataBase || address >= kClassicDataEnd) {
            return nullptr;
        }
        return image_ + (address - kClassicDataBase);
    }
    uint32_t inside  = address - row->classic_address;
    uint32_t element = inside / row->classic_element_size;
    uint32_t mapped  = 0;
    if (!map_offset(*row, inside % row->classic_element_size, true, mapped)) {
        // Returning an image address here would give the caller storage that the mapped global
        // does not use, so the program stops.
        stop_program("an address inside a global that no field of it covers");
    }
    return section_ + row->widened_offset + static_cast<size_t>(element) * row->widened_element_size + mapped;
}

// The reverse of port_address_of, with 0 for whatever has no classic address: padding between
// rows, the inner bytes of a widened number and pointers outside both areas. Unlike the forward
// direction it does not stop the program.
uint32_t GlobalsMap::classic_address_of(const void* address) const {
    auto* p = static_cast<const uint8_t*>(address);
    if (p >= section_ && p < section_ + section_size_) {
        const GlobalRow* row = find_global_by_port_address(p);
        if (row == nullptr) {
            return 0;
        }
        uint32_t inside  = static_cast<uint32_t>(p - section_) - row->widened_offset;
        uint32_t element = inside / row->widened_element_size;
        uint32_t mapped  = 0;
        if (!map_offset(*row, inside % row->widened_element_size, false, mapped)) {
            return 0;
        }
        return row->classic_address + element * row->classic_element_size + mapped;
    }
    if (p >= image_ && p < image_ + kClassicDataSize) {
        return kClassicDataBase + static_cast<uint32_t>(p - image_);
    }
    return 0;
}

// Counts whole elements and drops a remainder: at 8 classic and 16 widened bytes per element, 24
// and 30 both give 48. Outside the mapped globals the size is returned unchanged.
size_t GlobalsMap::widen_classic_size(const void* address, size_t classic_bytes) const {
    const GlobalRow* row = find_global_by_port_address(address);
    if (row == nullptr) {
        return classic_bytes;
    }
    return classic_bytes / row->classic_element_size * row->widened_element_size;
}

// Describes the field that contains the address, moving back to the field's start. An unmapped
// address is reported as a single byte; outside the classic data range that still returns true,
// with a null port address.
bool GlobalsMap::classic_field_at(uint32_t address, ClassicField& out) const {
    const GlobalRow* row = find_global_by_classic_address(address);
    if (row == nullptr) {
        out = ClassicField{address, port_address_of(address), kFieldBytes, 1};
        return true;
    }
    uint32_t inside  = address - row->classic_address;
    uint32_t element = inside / row->classic_element_size;
    uint32_t offset  = inside % row->classic_element_size;
    for (uint32_t i = 0; i < row->field_count; ++i) {
        const GlobalField& f = fields_[row->first_field + i];
        // A field recorded with size 0 still matches at its first byte, while the size handed back
        // stays 0.
        uint32_t           n = f.size == 0 ? 1 : f.size;
        // Unlike map_offset, this accepts an address in the middle of a number, because the answer
        // is the whole field and not the one byte.
        if (offset >= f.classic_offset && offset < f.classic_offset + n) {
            uint32_t start = row->classic_address + element * row->classic_element_size + f.classic_offset;
            out =
                ClassicField{start,
                             section_ + row->widened_offset +
                                 static_cast<size_t>(element) * row->widened_element_size + f.widened_offset,
                             f.kind, f.size};
            return true;
        }
    }
    return false;
}

// Finds record number index of an array whose record_size is given in classic bytes, or null when
// the record does not fit in its global or in the image. For elements of 4 bytes widened to 8,
// record_size 12 and index 2 from the start of a row, the record begins at element 6, which is 48
// widened bytes in.
uint8_t* GlobalsMap::widened_record_at(const void* address, uint32_t record_size, uint32_t index) const {
    uint64_t span = static_cast<uint64_t>(record_size) * (static_cast<uint64_t>(index) + 1);
    if (span > UINT32_MAX) {
        return nullptr;
    }
    const GlobalRow* row = find_global_by_port_address(address);
    auto*            p   = static_cast<uint8_t*>(const_cast<void*>(address));
    if (row != nullptr) {
        uint32_t inside = static_cast<uint32_t>(p - section_) - row->widened_offset;
        // The array must start on an element boundary and a record must be whole elements;
        // otherwise its place in the widened layout cannot be found by multiplying.
        if (inside % row->widened_element_size != 0 || record_size % row->classic_element_size != 0) {
            return nullptr;
        }
        uint64_t element = inside / row->widened_element_size +
                           static_cast<uint64_t>(record_size) * index / row->classic_element_size;
        // upto is the element just past the record, so the whole record is checked against the row
        // and not merely its start. In the example above it is 9, needing 72 widened bytes.
        uint64_t upto = inside / row->widened_element_size + span / row->classic_element_size;
        if (upto * row->widened_element_size > row->widened_size) {
            return nullptr;
        }
        return section_ + row->widened_offset + element * row->widened_element_size;
    }
    if (p < image_ || p >= image_ + kClassicDataSize) {
        return nullptr;
    }
    // The image keeps the classic layout, so plain byte arithmetic is enough here.
    uint64_t at = static_cast<uint64_t>(p - image_) + static_cast<uint64_t>(record_size) * index;
    if (at + record_size > kClassicDataSize) {
        return nullptr;
    }
    return image_ + at;
}

// Converts one element field by field; bytes that no field covers are not written. element_address
// serves only to find pointer slots in replacements, which must be sorted by slot. The values go
// through memcpy because classic offsets need not be aligned for their type.
void GlobalsMap::convert_classic_element(const GlobalRow& row, const uint8_t* classic, uint8_t* widened,
                                         uint32_t                                          element_address,
                                         const std::vector<std::pair<uint32_t, uint64_t>>* replacements,
                                         bool sign_extend) const {
    for (uint32_t i = 0; i < row.field_count; ++i) {
        const GlobalField& f   = fields_[row.first_field + i];
        const uint8_t*     src = classic + f.classic_offset;
        uint8_t*           dst = widened + f.widened_offset;
        switch (f.kind) {
            case kFieldPointer: {
                uint32_t v    = read_le32(src);
                // Pointer words can hold marks as well as addresses. With sign extension
                // 0xFFFFFFFF becomes 64 one bits, so a -1 mark stays -1; without it the upper half
                // is zero.
                uint64_t out  = sign_extend
                                    ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)))
                                    : static_cast<uint64_t>(v);
                uint32_t slot = element_address + f.classic_offset;
                if (replacements != nullptr) {
                    auto it = std::lower_bound(replacements->begin(), replacements->end(), slot,
                                               [](const auto& p, uint32_t s) { return p.first < s; });
                    if (it != replacements->end() && it->first == slot) {
                        // A replacement already holds the full 64-bit address, so it overrides the
                        // extended classic value.
                        out = it->second;
                    }
                }
                std::memcpy(dst, &out, 8);
                break;
            }
            case kFieldInt32: {
                int64_t v = static_cast<int32_t>(read_le32(src));
                std::memcpy(dst, &v, 8);
                break;
            }
            case kFieldUInt32: {
                uint64_t v = read_le32(src);
                std::memcpy(dst, &v, 8);
                break;
            }
            // The two 16-bit kinds differ in how they fill the upper half: 0xFFFE becomes 65534
            // here and -2 in the signed case.
            case kFieldUInt16: {
                uint16_t s = 0;
                std::memcpy(&s, src, 2);
                uint32_t v = s;
                std::memcpy(dst, &v, 4);
                break;
            }
            case kFieldInt16: {
                int16_t s = 0;
                std::memcpy(&s, src, 2);
                int32_t v = s;
                std::memcpy(dst, &v, 4);
                break;
            }
            case kFieldUInt8: {
                uint16_t v = src[0];
                std::memcpy(dst, &v, 2);
                break;
            }
            default:
                std::memcpy(dst, src, f.size);
                break;
        }
    }
    (void)widened_field_size;
}

// Stores classic-layout data at a port address, converting it when that address is in a mapped
// global. The result is a count of bytes for a plain copy but of elements for a converted one.
size_t GlobalsMap::load_into_global(void* destination, const void* source, size_t length) const {
    const GlobalRow* row = find_global_by_port_address(destination);
    if (row == nullptr) {
        std::memcpy(destination, source, length);
        return length;
    }
    auto*    dst    = static_cast<uint8_t*>(destination);
    uint32_t inside = static_cast<uint32_t>(dst - section_) - row->widened_offset;
    // Partial elements cannot be converted, and the widened size must fit in the rest of the row.
    // With elements of 2 bytes widened to 4 and a row of 40 widened bytes, 20 classic bytes from
    // the start just fit.
    if (inside % row->widened_element_size != 0 || length % row->classic_element_size != 0 ||
        inside + length / row->classic_element_size * row->widened_element_size > row->widened_size) {
        stop_program("a file's data that is not whole elements of the global it is stored in");
    }
    size_t      count = length / row->classic_element_size;
    const auto* src   = static_cast<const uint8_t*>(source);
    for (size_t e = 0; e < count; ++e) {
        // Without replacements the element address is not used, so 0 will do. Pointer fields in
        // loaded data are zero-extended and not translated.
        convert_classic_element(*row, src + e * row->classic_element_size,
                                dst + e * row->widened_element_size, 0, nullptr, false);
    }
    return count;
}

// Fills the image from the blocks, then translates pointers, then converts the rows. The order
// matters: pointer slots are read from the filled image, and each row's bytes there are cleared
// once converted. matched and unmatched count the pointers into classic code with and without a
// function in code_table.
bool GlobalsMap::load_classic_data_image(const std::vector<InitialBlock>& blocks,
                                         const std::vector<uint32_t>&     pointer_slots,
                                         std::vector<ClassicCodeEntry> code_table, bool poison,
                                         uint32_t& matched, uint32_t& unmatched) const {
    matched   = 0;
    unmatched = 0;
    for (const InitialBlock& b : blocks) {
        if (b.address >= kClassicDataBase && b.address + b.length <= kClassicDataEnd) {
            std::memcpy(image_ + (b.address - kClassicDataBase), b.bytes, b.length);
        }
    }
    // Fills the listed ranges, apart from the kept parts, with 0xA5. Range ends are exclusive.
    // This comes before the conversion, so poisoned bytes that belong to a row are carried into
    // its widened storage as well.
    if (poison) {
        static const uint32_t poison_ranges[][2] = {{0x4EB000, 0x5005D6}, {0x501000, 0x510C00}};
        static const uint32_t kept[][2] = {{0x4EB6C8, 0x4F1EE0}, {0x4FDA44, 0x4FDCAC}, {0x4FDFBC, 0x4FDFD0},
                                           {0x4FE004, 0x4FE018}, {0x501000, 0x50E150}, {0x50EF28, 0x50F308},
                                           {0x510744, 0x5108CC}, {0x51090C, 0x510A5C}, {0x510AE0, 0x510C82}};
        for (const auto& range : poison_ranges) {
            for (uint32_t a = range[0]; a < range[1]; ++a) {
                bool keep = false;
                for (const auto& k : kept) {
                    keep = keep || (a >= k[0] && a < k[1]);
                }
                if (!keep) {
                    image_[a - kClassicDataBase] = 0xA5;
                }
            }
        }
    }
    // The order by address serves the binary search below. The function breaks ties, so that
    // duplicate addresses give the same choice whatever order the table came in.
    std::sort(code_table.begin(), code_table.end(), [](const ClassicCodeEntry& a, const ClassicCodeEntry& b) {
        return a.address != b.address ? a.address < b.address : a.function < b.function;
    });
    std::vector<std::pair<uint32_t, uint64_t>> relocations;
    for (uint32_t slot : pointer_slots) {
        // A slot must have all four of its bytes inside the classic data before it can be read.
        if (slot < kClassicDataBase || slot + 4 > kClassicDataEnd) {
            continue;
        }
        uint32_t v = read_le32(image_ + (slot - kClassicDataBase));
        // Data pointers become port addresses and code pointers become functions. A value in
        // neither range, such as null, gets no entry and is merely widened with its row.
        if (v >= kClassicDataBase && v < kClassicDataEnd) {
            relocations.emplace_back(slot, reinterpret_cast<uint64_t>(port_address_of(v)));
        } else if (v >= kClassicCodeStart && v < kClassicCodeEnd) {
            auto it = std::lower_bound(code_table.begin(), code_table.end(), v,
                                       [](const ClassicCodeEntry& e, uint32_t a) { return e.address < a; });
            if (it != code_table.end() && it->address == v && it->function != nullptr) {
                relocations.emplace_back(slot, reinterpret_cast<uint64_t>(it->function));
                ++matched;
            } else {
                relocations.emplace_back(slot, reinterpret_cast<uint64_t>(&PortOriginalCodeReached));
                ++unmatched;
            }
        }
    }
    // convert_classic_element searches this list by slot with lower_bound, which needs it sorted.
    std::sort(relocations.begin(), relocations.end());
    for (const GlobalRow& row : rows_) {
        for (uint32_t e = 0; e < row.count; ++e) {
            uint32_t element = row.classic_address + e * row.classic_element_size;
            convert_classic_element(
                row, image_ + (element - kClassicDataBase),
                section_ + row.widened_offset + static_cast<size_t>(e) * row.widened_element_size, element,
                &relocations, true);
        }
        // From here on the widened copy is the only one with the row's values. Clearing has to
        // follow the row's last element, since the conversion reads from these bytes.
        std::memset(image_ + (row.classic_address - kClassicDataBase), 0, row.classic_size);
    }
    return true;
}

//======================================================================================================
// The program's own map
//======================================================================================================
// The rows are declared in globals_map_rows.cpp.
extern const std::vector<GlobalRow>&    declared_global_rows();
extern const std::vector<GlobalField>&  declared_global_fields();
extern size_t                           declared_widened_size();
extern const std::vector<InitialBlock>& declared_initial_blocks();
extern const std::vector<uint32_t>&     declared_pointer_slots();

namespace {

alignas(16) uint8_t g_classic_image[kClassicDataSize];
uint32_t g_game_rand_seed = 1;

}  // namespace

// Builds the map on the first call, so code that runs during static initialization can use it too,
// and the language makes concurrent first calls wait. The map and its section are not freed, so
// addresses into them last until the process ends.
const GlobalsMap& globals_map() {
    static GlobalsMap* map = [] {
        size_t size    = declared_widened_size();
        // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes are rounded up
        // to 112. The map itself is given the unrounded size.
        auto*  section = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 15) & ~size_t{15}));
        std::memset(section, 0, size);
        return new GlobalsMap(declared_global_rows(), declared_global_fields(), g_classic_image, section,
                              size);
    }();
    return *map;
}

// Supplies the classic code addresses and their functions. It must be set before
// load_classic_data_image runs; while null the table is empty and every classic code pointer
// counts as unmatched.
ClassicCodeRows classic_code_rows_hook = nullptr;

bool load_classic_data_image(uint32_t& matched, uint32_t& unmatched) {
    auto value  = plat::get_env("VANTRELL_DATA_POISON");
    // Poisoning needs a value of 1 to 7 characters that does not begin with 0: "1" turns it on,
    // while "0", "01" and an empty value leave it off.
    bool poison = value && !value->empty() && value->size() <= 7 && (*value)[0] != '0';
    std::vector<ClassicCodeEntry> table =
        classic_code_rows_hook != nullptr ? classic_code_rows_hook() : std::vector<ClassicCodeEntry>();
    return globals_map().load_classic_data_image(declared_initial_blocks(), declared_pointer_slots(), table,
                                                 poison, matched, unmatched);
}

uint8_t* port_address_of(uint32_t classic_address) {
    return globals_map().port_address_of(classic_address);
}

uint32_t classic_address_of(const void* address) {
    return globals_map().classic_address_of(address);
}

size_t load_into_global(void* destination, const void* source, size_t length) {
    return globals_map().load_into_global(destination, source, length);
}

// The address must lie in the classic data range, since the reference is formed without a null
// check. In a widened number it covers just the first four bytes of the slot.
uint32_t& classic_u32(uint32_t classic_address) {
    return *reinterpret_cast<uint32_t*>(port_address_of(classic_address));
}

// Each section is given as its first byte and the byte just past its last.
void engine_sections(EngineSection& widened, EngineSection& image) {
    const GlobalsMap& map = globals_map();
    widened               = EngineSection{map.section(), map.section() + map.section_size()};
    image                 = EngineSection{map.image(), map.image() + kClassicDataSize};
}

// Writes values that depend on this process into the classic globals. It must follow
// load_classic_data_image, whose conversion writes the whole rows again and would overwrite the
// list heads and handles set here.
void init_classic_globals() {
    const GlobalsMap& map = globals_map();
    for (const GlobalRow& row : map.rows()) {
        // The list heads: two pointer words, the second holding the complement of the head's own address,
        // which is how the engine's intrusive lists mark their end.
        if (row.classic_size == 8 && row.widened_element_size == 16 && row.field_count == 2 &&
            row.classic_element_size == 8) {
            uint8_t* head = map.port_address_of(row.classic_address);
            // For a head at 0x1000 the mark is 0xFFFFFFFFFFFFEFFF. It depends on where the section
            // was allocated, so it cannot come from the initial data. The first pointer word is
            // left as loaded.
            uint64_t mark = ~reinterpret_cast<uint64_t>(head);
            std::memcpy(map.port_address_of(row.classic_address + 4), &mark, 8);
        }
    }
    // The mutexes are constructed in place, in the storage of the classic globals, so that code
    // which finds them by address can lock them. They must exist before the first such lock.
    for (uint32_t address : kCriticalSections) {
        new (map.port_address_of(address)) std::recursive_mutex();
    }
    record_main_thread_id();
    // A manual-reset event, not signalled; the classic text names it, which matters only between
    // processes on the classic platform. A second start of the globals gives a new one and frees the old.
    static std::unique_ptr<plat::Event> league_event;
    league_event       = std::make_unique<plat::Event>(true, false);
    plat::Event* event = league_event.get();
    // The global receives a borrowed pointer; league_event keeps the ownership, and the pointer is
    // good until the next start replaces the event.
    std::memcpy(map.port_address_of(kLeagueEventHandle), &event, sizeof event);
    classic_u32(kInstructionSetGlobal) = __builtin_cpu_supports("avx2") ? 2u : 1u;
    // The path must have 1 to 259 characters. The dump holds the image alone, so rows already
    // converted into the widened section appear there as cleared bytes.
    if (auto dump = plat::get_env("VANTRELL_DUMP_DATA"); dump && !dump->empty() && dump->size() <= 259) {
        plat::write_file_atomic(*dump, map.image(), kClassicDataSize);
    }
}

namespace {

// Set just before a fork, read in the child: whether the thread that forked was the main thread.
bool g_forking_from_main_thread = false;

// Runs in the forking thread just before the fork, while the recorded id can still be compared
// with the thread's own.
void before_fork() {
    g_forking_from_main_thread = classic_u32(kMainThreadIdGlobal) == plat::current_thread_id();
}

// The child's one thread is a copy of the thread that forked and has a new id. If that was the
// main thread the id is recorded again, or later comparisons in the child would fail; a fork from
// another thread leaves the record alone.
void in_forked_child() {
    if (g_forking_from_main_thread) {
        classic_u32(kMainThreadIdGlobal) = plat::current_thread_id();
    }
}

}  // namespace

void record_main_thread_id() {
    static std::once_flag registered;
    // Handlers given to pthread_atfork add up with each registration, so call_once keeps a
    // repeated start from running them several times per fork.
    std::call_once(registered, [] { ::pthread_atfork(&before_fork, nullptr, &in_forked_child); });
    classic_u32(kMainThreadIdGlobal) = plat::current_thread_id();
}

// Advances the seed and returns bits 16 to 30, a number from 0 to 32767. From seed 1 the new seed
// is 2745024 and the result 41. This sequence has its own seed, separate from game_random, and no
// switch holds it back.
int game_rand() {
    g_game_rand_seed = g_game_rand_seed * 214013u + 2531011u;
    return static_cast<int>((g_game_rand_seed >> 16) & 0x7FFF);
}

void seed_game_rand(uint32_t seed) {
    g_game_rand_seed = seed;
}

// Gives direct access to the seed, so a caller can save it and put it back; a write changes the
// next number drawn.
uint32_t* game_rand_seed() {
    return &g_game_rand_seed;
}

// Stands in for classic functions that have no counterpart. The return address shows where the
// call came from, and the event is raised before the abort so that its listeners still get the
// text.
void PortOriginalCodeReached() {
    void* caller = __builtin_return_address(0);
    char  text[128];
    std::snprintf(text, sizeof text, "a classic code path that this program does not provide, called from %p",
                  caller);
    classic_code_path_reached.raise({0xE0520002u, text});
    std::fprintf(stderr, "vantrell: %s\n", text);
    std::abort();
}

// Ends the program with status 1 after reporting the reason. The log lines and the event must come
// before terminate_process, the last step. A null text counts as empty, and a message over 599
// characters is cut off.
void stop_program(const char* text) {
    char message[600];
    std::snprintf(message, sizeof message, "Vantrell stopped: %s.", text != nullptr ? text : "");
    std::fprintf(stderr, "%s\n", message);
    startup_log_line("stopped", message);
    program_stopped.raise({"Vantrell", message});
    log_program_end(1);
    plat::terminate_process(1);
}
