/*
 * Converts game records between the host's memory form, where narrow values are widened, and a
 * fixed little-endian saved form, driven by tables of field rows, and frames the blocks of a save
 * in tagged sections. define_saved_layout fills the shared layout table first, nested layouts
 * before those that hold them; packing, unpacking and the extras calls then walk those rows. Bits
 * of wide bytes and words that do not fit the saved form travel apart as extras, merged in after
 * the record is unpacked. Sections share one state, so one file is handled at a time.
 */
#include "port/formats/port_formats.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/base/compress.h"
#include "platform/fault_box.h"
#include "platform/little_endian.h"

namespace {

// --- the layout table ------------------------------------------------------------------------------------

struct LayoutRow {
    // Fixed here rather than summed from the rows: a definition may leave gaps but may not reach
    // past this size.
    uint32_t saved_size;
    int32_t  same_as;  // a layout whose fields this one shares, or -1
};

// Layout numbers and saved sizes are the saved-game format: changing one breaks every saved game.
constexpr LayoutRow kLayoutRows[kSavedLayoutCount] = {
    {64, -1},  {36, -1},    {16, -1},    {76, -1},    {336, -1},    {2, -1},     {4, -1},
    {112, -1}, {2, -1},     {20, -1},    {20, -1},    {621088, -1}, {64, -1},    {56, -1},
    {4, -1},   {2, -1},     {20004, -1}, {20, -1},    {52, -1},     {32004, -1}, {32, -1},
    {8, -1},   {24004, -1}, {24, -1},    {44004, -1}, {44, -1},     {4, -1},     {46004, -1},
    {460, -1}, {8, -1},     {1256, -1},  {8, -1},     {5204, -1},   {52, -1},    {8, -1},
    {48, -1},  {20, 17},    {32, 20},    {24, 23},    {44, 25},     {460, 28},   {52, 33},
};

// The only record with union arms and splits is the unit; these are its saved offsets.
constexpr uint32_t kUnitLayout          = 4;
// The row that starts at this saved offset tells where the unit type lies in memory, and the type
// decides which form the rows at 200, 208 and 248 take.
constexpr uint32_t kUnitTypeOffset      = 100;
constexpr uint32_t kUnitUnionOffset     = 200;
constexpr uint32_t kUnitSplitOffset     = 208;
constexpr uint32_t kUnitPathSplitOffset = 248;

// One layout as it stands now. The saved size is not here but in kLayoutRows, since it does not
// depend on the definition.
struct DefinedLayout {
    // Zero marks a layout that has not been defined yet; defined() tests just this.
    uint32_t                memory_size = 0;
    std::vector<SavedField> fields;
    // Worked out once per definition: every record packed would otherwise walk the rows again for them.
    uint32_t extras      = 0;   // the extension bytes of one record, nested layouts included
    // Lets unit_type_of read the type from a record without searching the rows for each union or
    // split.
    int32_t  type_offset = -1;  // the unit layout's memory offset of the unit type, -1 without the row
    // write_extras walks this short list, while read_extras walks all rows; both meet the same
    // extras in the same order because this list keeps the order of fields.
    std::vector<SavedField> extras_fields;  // the rows that give or may give extension bytes, in order
};

// Indexed by layout number. Packing reads it without a lock, so a definition that changes a layout
// must not run while another thread uses that layout or one that nests it.
DefinedLayout g_layouts[kSavedLayoutCount];
// Raised by every definition that changes a layout (saved_layouts_changes).
std::atomic<uint64_t> layouts_changes{1};

// Bytes a field takes in the saved record. The default of 4 covers the 32-bit kinds as well as
// splits and unions, whose two forms both fill four saved bytes.
uint32_t saved_width(const SavedField& f) {
    switch (f.kind) {
        case kSavedRaw:
            return f.count;
        case kSavedArray:
            return f.count * kLayoutRows[f.nested].saved_size;
        case kSavedUnsigned16:
        case kSavedSigned16:
        case kSavedSigned16X:
        case kSavedSigned16Y:
        case kSavedWideWord:
            return 2;
        case kSavedWideByte:
            return 1;
        default:
            return 4;
    }
}

// Bytes a field takes in the memory record: 16-bit values sit in 32 bits, wide bytes in 16 and
// 32-bit values in 64. An array or union needs its nested layout defined first, or its width would
// come out as 0.
uint32_t memory_width(const SavedField& f) {
    switch (f.kind) {
        case kSavedRaw:
            return f.count;
        case kSavedArray:
            return f.count * g_layouts[f.nested].memory_size;
        case kSavedUnion:
            return g_layouts[f.nested].memory_size;
        case kSavedUnsigned16:
        case kSavedSigned16:
        case kSavedSigned16X:
        case kSavedSigned16Y:
        case kSavedWideWord:
            return 4;
        case kSavedWideByte:
            return 2;
        // A split also takes 8: either one 64-bit value or two 32-bit halves.
        default:
            return 8;
    }
}

// --- byte access: the saved form is little-endian; memory is the host's own ------------------------------

void put16(uint8_t* p, uint32_t v) {
    // Bytes are stored one by one, low first, so the result does not depend on the host's byte
    // order; bits above the low 16 are dropped.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Fields are reached through byte pointers, so the value goes through memcpy, which needs no
// alignment and breaks no aliasing rule.
template <typename T>
T mem_get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void mem_put(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// copy_run: n bytes of a plain run. The runs of a record are short and of many lengths; copied as
// overlapping fixed-size moves they cost no call into the library's memcpy each.
inline void copy_run(uint8_t* to, const uint8_t* from, uint32_t n) {
    // For n = 13 the loop moves bytes 0 to 7 and the tail move takes bytes 5 to 12, writing 5 to 7
    // twice with the same values. The two buffers must not overlap.
    if (n >= 8) {
        uint32_t at = 0;
        for (; at + 8 <= n; at += 8) {
            std::memcpy(to + at, from + at, 8);
        }
        if (at < n) {
            std::memcpy(to + n - 8, from + n - 8, 8);
        }
    } else if (n >= 4) {
        // For n = 6 the two moves cover bytes 0 to 3 and 2 to 5; for n = 4 they are the same move
        // twice.
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    }
}

// --- union arms ------------------------------------------------------------------------------------------

[[noreturn]] void no_arm_for_union(uint32_t saved_offset, uint32_t layout) {
    // A layout asking for an arm that nobody decides is a defect of the program, not of the file.
    char text[128];
    std::snprintf(text, sizeof text, "Vantrell has no arm for the union at 0x%X of saved layout %u.",
                  saved_offset, layout);
    // The caller has no answer to return at this point, so the program ends after the box instead
    // of packing with a guessed form.
    plat::show_fault_box(plat::BoxKind::error, "Vantrell", text);
    std::exit(1);
}

// Reads the type from the memory record, never from the saved one. Gives -1 when the unit layout
// has no row that starts at the type's saved offset.
int32_t unit_type_of(const uint8_t* record) {
    const int32_t at = g_layouts[kUnitLayout].type_offset;
    return at >= 0 ? mem_get<uint16_t>(record + at) : -1;
}

// Types 228 to 255 are refused, as are negative ones. The count limits only the types from 256 up:
// with a count of 300, type 299 is valid and 300 is not.
bool unit_type_valid(int32_t type, const SavedUnitTypes& types) {
    return type >= 0 && (type < 228 || (type >= 256 && type < types.count));
}

}  // namespace

// Works out which special forms a unit's union and splits take, from its type and that type's
// flags. Without flag bits, type 73 gives only the third split, type 156 only the research arm,
// and an invalid type such as -1 gives both, because the plain form needs a valid type. Packing,
// unpacking and extras all decide through this one function, so they agree on the form as long as
// they are given the same type and flags.
uint32_t saved_unit_arms(int32_t type, const SavedUnitTypes& types) {
    const bool     valid = unit_type_valid(type, types);
    // The flags are indexed only after the type has passed the check; a null table counts as no
    // flags set.
    const uint32_t flags = valid && types.special_flags != nullptr ? types.special_flags[type] : 0;
    const bool     plain = valid && (type == 73 || type == 85 || (flags & 0x8) != 0);
    return (plain ? 0 : kUnitArmResearch) | (valid && (flags & 0x800) != 0 ? kUnitArmSecondSplit : 0) |
           (type != 156 ? kUnitArmThirdSplit : 0);
}

namespace {

// True for the nested arm of a union (kind 11) or the split form of kind 8.
bool takes_nested_arm(uint32_t layout, const SavedField& f, const uint8_t* record,
                      const SavedUnitTypes& types) {
    // The record passed in must be the memory form with its type already in place, also while
    // unpacking.
    if (layout == kUnitLayout) {
        const uint32_t arms = saved_unit_arms(unit_type_of(record), types);
        if (f.kind == kSavedUnion && f.saved_offset == kUnitUnionOffset) {
            return (arms & kUnitArmResearch) != 0;
        }
        if (f.kind == kSavedSplit && f.saved_offset == kUnitSplitOffset) {
            return (arms & kUnitArmSecondSplit) != 0;
        }
        if (f.kind == kSavedSplit && f.saved_offset == kUnitPathSplitOffset) {
            return (arms & kUnitArmThirdSplit) != 0;
        }
    }
    // Reached for a union or split in any other layout, and for one in the unit layout at a saved
    // offset that has no rule above.
    no_arm_for_union(f.saved_offset, layout);
}

// --- packing ---------------------------------------------------------------------------------------------

void pack_fields(uint32_t layout, const uint8_t* mem, uint8_t* saved, const SavedUnitTypes& types) {
    // Gaps between rows are not written here; pack_saved_record clears the whole saved record once
    // before the outermost call.
    for (const SavedField& f : g_layouts[layout].fields) {
        uint8_t*       s = saved + f.saved_offset;
        const uint8_t* m = mem + f.memory_offset;
        switch (f.kind) {
            case kSavedRaw:
                copy_run(s, m, f.count);
                break;
            case kSavedArray:
                for (uint32_t i = 0; i < f.count; ++i) {
                    // The two sides step by different strides, since an element's memory size and
                    // saved size differ in general.
                    pack_fields(f.nested, m + i * g_layouts[f.nested].memory_size,
                                s + i * kLayoutRows[f.nested].saved_size, types);
                }
                break;
            case kSavedUnsigned16:
            case kSavedSigned16:
            case kSavedSigned16X:
            case kSavedSigned16Y:
            case kSavedWideWord:
                // Only the low half is stored. For a wide word the upper half is carried by
                // write_extras: 0x00012345 saves 0x2345 here and 0x0001 there.
                put16(s, mem_get<uint32_t>(m));
                break;
            case kSavedWideByte:
                s[0] = static_cast<uint8_t>(mem_get<uint16_t>(m));
                break;
            case kSavedSplit:
                // In split form the memory holds two 32-bit values side by side, and the low 16
                // bits of each go into one half of the four saved bytes.
                if (takes_nested_arm(layout, f, mem, types)) {
                    put16(s, mem_get<uint32_t>(m));
                    put16(s + 2, mem_get<uint32_t>(m + 4));
                } else {
                    put32(s, static_cast<uint32_t>(mem_get<uint64_t>(m)));
                }
                break;
            case kSavedUnion:
                if (takes_nested_arm(layout, f, mem, types)) {
                    // The nested layout is known to save exactly 4 bytes, checked when the union
                    // was defined, so both arms fill the same space.
                    pack_fields(f.nested, m, s, types);
                } else {
                    put32(s, static_cast<uint32_t>(mem_get<uint64_t>(m)));
                }
                break;
            default:
                // Signed and unsigned values need no separate cases on the way out, since the low
                // 32 bits are the same; the difference matters in unpack_fields.
                put32(s, static_cast<uint32_t>(mem_get<uint64_t>(m)));
                break;
        }
    }
}

// The reverse of pack_fields, and dependent on row order: rows are sorted by saved offset, so the
// unit type at 100 is already in mem when the union at 200 and the splits at 208 and 248 ask for
// it. Memory that no row covers keeps what it held.
void unpack_fields(uint32_t layout, const uint8_t* saved, uint8_t* mem, const SavedUnitTypes& types) {
    for (const SavedField& f : g_layouts[layout].fields) {
        const uint8_t* s = saved + f.saved_offset;
        uint8_t*       m = mem + f.memory_offset;
        switch (f.kind) {
            case kSavedRaw:
                std::memcpy(m, s, f.count);
                break;
            case kSavedUnsigned32:
                // Filled up with zeros, so a saved 0xFFFFFFFF becomes 4294967295; the default case
                // below would make it -1.
                mem_put<uint64_t>(m, plat::read_le32(s));
                break;
            case kSavedArray:
                for (uint32_t i = 0; i < f.count; ++i) {
                    unpack_fields(f.nested, s + i * kLayoutRows[f.nested].saved_size,
                                  m + i * g_layouts[f.nested].memory_size, types);
                }
                break;
            case kSavedUnsigned16:
            case kSavedWideWord:
                // The upper half is set to zero. For a wide word this is an interim value until
                // read_extras puts the real upper half back.
                mem_put<uint32_t>(m, plat::read_le16(s));
                break;
            case kSavedSigned16:
            case kSavedSigned16X:
            case kSavedSigned16Y:
                // The cast to int16_t makes the sign spread: a saved 0xFFFE becomes -2, not 65534.
                mem_put<int32_t>(m, static_cast<int16_t>(plat::read_le16(s)));
                break;
            case kSavedWideByte:
                mem_put<uint16_t>(m, s[0]);
                break;
            case kSavedSplit:
                if (takes_nested_arm(layout, f, mem, types)) {
                    // Each half is widened with its own sign, so the saved bytes FF FF 05 00
                    // become -1 and 5.
                    mem_put<int32_t>(m, static_cast<int16_t>(plat::read_le16(s)));
                    mem_put<int32_t>(m + 4, static_cast<int16_t>(plat::read_le16(s + 2)));
                } else {
                    mem_put<int64_t>(m, static_cast<int32_t>(plat::read_le32(s)));
                }
                break;
            case kSavedUnion:
                if (takes_nested_arm(layout, f, mem, types)) {
                    // Clears what the nested rows do not cover, so no bytes of an earlier plain
                    // 64-bit value stay behind in the union.
                    std::memset(m, 0, g_layouts[f.nested].memory_size);
                    unpack_fields(f.nested, s, m, types);
                } else {
                    mem_put<int64_t>(m, static_cast<int32_t>(plat::read_le32(s)));
                }
                break;
            default:
                // Widened with the sign, so a saved -1 is still -1 as a 64-bit value.
                mem_put<int64_t>(m, static_cast<int32_t>(plat::read_le32(s)));
                break;
        }
    }
}

// --- extras ----------------------------------------------------------------------------------------------

uint32_t extras_of(uint32_t layout) {
    return g_layouts[layout].extras;
}

// Counts afresh from the rows, going down into nested layouts, because define_saved_layout uses it
// while the stored extras may be out of date. An array of 10 elements with one wide byte and one
// wide word each gives 10 * 3 = 30.
uint32_t count_extras(uint32_t layout) {
    uint32_t total = 0;
    for (const SavedField& f : g_layouts[layout].fields) {
        switch (f.kind) {
            case kSavedWideByte:
                total += 1;
                break;
            case kSavedWideWord:
                total += 2;
                break;
            case kSavedArray:
                total += f.count * count_extras(f.nested);
                break;
            case kSavedUnion:
                // Counted whichever arm a record takes, so the size of a layout's extras does not
                // depend on the record's content.
                total += count_extras(f.nested);
                break;
            default:
                break;
        }
    }
    return total;
}

// Compares member by member, so padding inside SavedField cannot make equal rows look different.
bool same_rows(const std::vector<SavedField>& a, const SavedField* b, size_t count) {
    if (a.size() != count) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (a[i].saved_offset != b[i].saved_offset || a[i].memory_offset != b[i].memory_offset ||
            a[i].count != b[i].count || a[i].kind != b[i].kind || a[i].nested != b[i].nested) {
            return false;
        }
    }
    return true;
}

bool same_rows(const std::vector<SavedField>& a, const std::vector<SavedField>& b) {
    return same_rows(a, b.data(), b.size());
}

// Appends the upper bits of one record and moves out past them. It checks no space itself;
// write_record_extras has done so for the whole run of records.
void write_extras(uint32_t layout, const uint8_t* mem, uint8_t*& out, const SavedUnitTypes& types) {
    for (const SavedField& f : g_layouts[layout].extras_fields) {
        const uint8_t* m = mem + f.memory_offset;
        switch (f.kind) {
            case kSavedWideByte:
                *out++ = static_cast<uint8_t>(mem_get<uint16_t>(m) >> 8);
                break;
            case kSavedWideWord:
                put16(out, mem_get<uint32_t>(m) >> 16);
                out += 2;
                break;
            case kSavedArray:
                // Without extras in the element there is nothing to write, so the walk over what
                // may be thousands of elements is spared.
                if (extras_of(f.nested) != 0) {
                    for (uint32_t i = 0; i < f.count; ++i) {
                        write_extras(f.nested, m + i * g_layouts[f.nested].memory_size, out, types);
                    }
                }
                break;
            case kSavedUnion:
                if (takes_nested_arm(layout, f, mem, types)) {
                    write_extras(f.nested, m, out, types);
                } else {
                    // The plain arm keeps the same count of extras as the nested one, so records stay
                    // uniform.
                    uint32_t n = extras_of(f.nested);
                    std::memset(out, 0, n);
                    out += n;
                }
                break;
            default:
                break;
        }
    }
}

// Merges the upper bits into a record that unpack_saved_record has already filled: the low bits
// are kept, and the unit type must be there to choose the union's arm.
void read_extras(uint32_t layout, uint8_t* mem, const uint8_t*& in, const SavedUnitTypes& types) {
    for (const SavedField& f : g_layouts[layout].fields) {
        uint8_t* m = mem + f.memory_offset;
        switch (f.kind) {
            case kSavedWideByte:
                // A low byte 0x34 from the record and an extra byte 0x12 give 0x1234.
                mem_put<uint16_t>(m, static_cast<uint16_t>((mem_get<uint16_t>(m) & 0xFF) | (*in++ << 8)));
                break;
            case kSavedWideWord:
                mem_put<uint32_t>(
                    m, (mem_get<uint32_t>(m) & 0xFFFF) | (static_cast<uint32_t>(plat::read_le16(in)) << 16));
                in += 2;
                break;
            case kSavedArray:
                if (extras_of(f.nested) != 0) {
                    for (uint32_t i = 0; i < f.count; ++i) {
                        read_extras(f.nested, m + i * g_layouts[f.nested].memory_size, in, types);
                    }
                }
                break;
            case kSavedUnion:
                // The arm must come out as it did when writing; the plain arm steps over the zeros
                // that write_extras put there.
                if (takes_nested_arm(layout, f, mem, types)) {
                    read_extras(f.nested, m, in, types);
                } else {
                    in += extras_of(f.nested);
                }
                break;
            default:
                break;
        }
    }
}

bool defined(uint32_t layout) {
    return layout < kSavedLayoutCount && g_layouts[layout].memory_size != 0;
}

// --- section state ---------------------------------------------------------------------------------------

struct SectionState {
    // Set by read_save_format_tag when the tag is found. While it is off, entering and leaving
    // sections succeed without touching the file, so older files load through the same calls.
    bool              sections_on = false;
    uint32_t          layout      = 0;   // reading: the layout version of the file's tag, 0 before any
    long              open_at     = -1;  // file position of the open section's header
    long              end_at      = 0;   // reading: where the open section ends
    SaveSectionHeader header{};          // writing: the header being written; reading: the entered one
};

// Shared by writing and reading, so a section left open by one would be seen by the other.
SectionState g_sections;
uint32_t     g_written_layout = kSaveLayoutVersion;

// Eight characters with no terminating zero, so it is written and compared by length and not as a
// string.
constexpr char kSaveFormatTag[8] = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L'};

// Fixes the place of each header member in the file, 20 bytes in all; read_header must use the
// same offsets.
void encode_header(const SaveSectionHeader& h, uint8_t out[kSaveSectionHeaderSize]) {
    put32(out, h.tag);
    put16(out + 4, h.version);
    put16(out + 6, h.reserved);
    put32(out + 8, h.record_count);
    put32(out + 12, h.record_size);
    put32(out + 16, h.body_length);
}

// Changes h only when the full header was read. The file position is not put back on failure;
// open_save_section does that itself.
bool read_header(FILE* file, SaveSectionHeader& h) {
    uint8_t b[kSaveSectionHeaderSize];
    if (std::fread(b, 1, sizeof b, file) != sizeof b) {
        return false;
    }
    h = {plat::read_le32(b),     plat::read_le16(b + 4),  plat::read_le16(b + 6),
         plat::read_le32(b + 8), plat::read_le32(b + 12), plat::read_le32(b + 16)};
    return true;
}

// Only the first block with a non-zero count or size gets into the header, since later calls find
// it filled. Outside a section nothing is noted. The values reach the file when end_save_section
// rewrites the header.
void note_counted_block(uint32_t count, uint32_t record_size) {
    if (g_sections.open_at >= 0 && g_sections.header.record_count == 0 &&
        g_sections.header.record_size == 0) {
        g_sections.header.record_count = count;
        g_sections.header.record_size  = record_size;
    }
}

}  // namespace

// --- layouts -----------------------------------------------------------------------------------------------

uint64_t saved_layouts_changes() {
    // The count starts at 1, so a caller may hold 0 for "nothing seen yet". Defining a layout
    // again with the same rows does not raise it.
    return layouts_changes.load(std::memory_order_acquire);
}

// Checks all rows before it changes anything, so a refused definition leaves the old one in force.
// The layouts that share this one's fields through same_as receive the same rows.
bool define_saved_layout(uint32_t layout, uint32_t memory_size, const SavedField* fields, uint32_t count) {
    if (layout >= kSavedLayoutCount || memory_size == 0 || (count != 0 && fields == nullptr)) {
        return false;
    }
    const LayoutRow& row             = kLayoutRows[layout];
    uint32_t         previous_offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SavedField& f = fields[i];
        if (f.kind == kSavedArray || f.kind == kSavedUnion) {
            // A nested layout must be defined before the layout that holds it, since its memory
            // size is needed for the width checks below.
            if (f.nested >= kSavedLayoutCount || f.nested == layout || !defined(f.nested)) {
                return false;
            }
            // Both arms share one place: the plain arm is a 4-byte saved value held in 8 bytes of
            // memory, so the nested layout must save 4 bytes and have room for those 8.
            if (f.kind == kSavedUnion &&
                (kLayoutRows[f.nested].saved_size != 4 || g_layouts[f.nested].memory_size < 8)) {
                return false;
            }
        }
        // Summed in 64 bits, so an offset near the top of the 32-bit range cannot wrap round and
        // pass the check.
        const uint64_t s_end = static_cast<uint64_t>(f.saved_offset) + saved_width(f);
        const uint64_t m_end = static_cast<uint64_t>(f.memory_offset) + memory_width(f);
        // Saved offsets may repeat but not go down; unpack_fields relies on this order to have the
        // unit type before the fields that depend on it. Memory offsets may come in any order.
        if (f.saved_offset < previous_offset || s_end > row.saved_size || m_end > memory_size) {
            return false;
        }
        previous_offset = f.saved_offset;
    }
    // Defined again as it stands (the units' walk of every state hash defines its layouts): nothing to
    // work out, and nothing written while other threads pack with the layouts.
    const auto holds_it = [&](const DefinedLayout& d) {
        return d.memory_size == memory_size && same_rows(d.fields, fields, count);
    };
    bool unchanged = true;
    for (uint32_t each = 0; each < kSavedLayoutCount && unchanged; ++each) {
        // The sharing layouts are compared too: one of them may have been defined on its own since
        // and then has to be set again.
        if (each == layout || kLayoutRows[each].same_as == static_cast<int32_t>(layout)) {
            unchanged = holds_it(g_layouts[each]);
        }
    }
    if (unchanged) {
        return true;
    }
    layouts_changes.fetch_add(1, std::memory_order_acq_rel);
    // The rows and size only: what is worked out from them below is written again only where it changed.
    for (uint32_t each = 0; each < kSavedLayoutCount; ++each) {
        if (each == layout || kLayoutRows[each].same_as == static_cast<int32_t>(layout)) {
            g_layouts[each].memory_size = memory_size;
            g_layouts[each].fields.assign(fields, fields + count);
        }
    }
    // A layout defined again changes the extras of every layout that nests it: all are worked out anew,
    // and written only where they changed, since the state hash packs other layouts on other threads
    // while the units' walk defines its own again.
    for (uint32_t each = 0; each < kSavedLayoutCount; ++each) {
        const uint32_t extras = count_extras(each);
        if (g_layouts[each].extras != extras) {
            g_layouts[each].extras = extras;
        }
    }
    for (uint32_t each = 0; each < kSavedLayoutCount; ++each) {
        DefinedLayout&          d = g_layouts[each];
        std::vector<SavedField> rows;
        for (const SavedField& f : d.fields) {
            if (f.kind == kSavedWideByte || f.kind == kSavedWideWord ||
                ((f.kind == kSavedArray || f.kind == kSavedUnion) && count_extras(f.nested) != 0)) {
                rows.push_back(f);
            }
        }
        // Assigning a vector may free the rows another thread is walking, so an equal list is left
        // in place.
        if (!same_rows(rows, d.extras_fields)) {
            d.extras_fields = std::move(rows);
        }
    }
    int32_t type_offset = -1;
    for (const SavedField& f : g_layouts[kUnitLayout].fields) {
        // Only a row that starts exactly here counts. A raw run that merely covers the offset
        // leaves -1, and units then take the forms of an invalid type.
        if (f.saved_offset == kUnitTypeOffset) {
            type_offset = static_cast<int32_t>(f.memory_offset);
            break;
        }
    }
    g_layouts[kUnitLayout].type_offset = type_offset;
    return true;
}

// Returns a copy, so the rows stay valid for the caller when the layout is defined again. An
// unknown layout gives no rows and a memory size of 0.
std::vector<SavedField> saved_layout_fields(uint32_t layout, uint32_t* memory_size) {
    if (memory_size != nullptr) {
        *memory_size = memory_record_size(layout);
    }
    return layout < kSavedLayoutCount ? g_layouts[layout].fields : std::vector<SavedField>{};
}

// Known for every valid layout number, even before it is defined, while memory_record_size gives 0
// until then.
uint32_t saved_record_size(uint32_t layout) {
    return layout < kSavedLayoutCount ? kLayoutRows[layout].saved_size : 0;
}

uint32_t memory_record_size(uint32_t layout) {
    return layout < kSavedLayoutCount ? g_layouts[layout].memory_size : 0;
}

// Returns the position after the record, so that calls can be chained. For an undefined layout or
// a null pointer it returns saved unchanged, the only sign that nothing was written.
uint8_t* pack_saved_record(uint32_t layout, const void* record, uint8_t* saved,
                           const SavedUnitTypes& unit_types) {
    if (!defined(layout) || record == nullptr || saved == nullptr) {
        return saved;
    }
    // Bytes that no field covers are saved as zeros, never as whatever the buffer held.
    std::memset(saved, 0, kLayoutRows[layout].saved_size);
    pack_fields(layout, static_cast<const uint8_t*>(record), saved, unit_types);
    return saved + kLayoutRows[layout].saved_size;
}

const uint8_t* unpack_saved_record(uint32_t layout, const uint8_t* saved, void* record,
                                   const SavedUnitTypes& unit_types) {
    if (!defined(layout) || record == nullptr || saved == nullptr) {
        return saved;
    }
    // Unlike packing, the target is not cleared first, so a caller who wants the uncovered memory
    // bytes at zero has to clear them.
    unpack_fields(layout, saved, static_cast<uint8_t*>(record), unit_types);
    return saved + kLayoutRows[layout].saved_size;
}

// Translates a place in the memory record to its place in the saved one, or -1 where no row
// answers. Inside a raw run each byte maps; a widened field maps only at its first byte. A run at
// memory 40 and saved 24 turns memory 45 into 29.
int32_t saved_field_offset(uint32_t layout, uint32_t memory_offset) {
    if (!defined(layout)) {
        return -1;
    }
    for (const SavedField& f : g_layouts[layout].fields) {
        if (f.memory_offset == memory_offset) {
            return static_cast<int32_t>(f.saved_offset);
        }
        // Skips rows that start later, since the unsigned subtraction below would wrap to a huge
        // distance.
        if (memory_offset < f.memory_offset) {
            continue;
        }
        const uint32_t distance = memory_offset - f.memory_offset;
        if (f.kind == kSavedRaw && distance < f.count) {
            return static_cast<int32_t>(f.saved_offset + distance);
        }
        if (f.kind == kSavedArray) {
            const uint32_t stride  = g_layouts[f.nested].memory_size;
            // With elements of 16 bytes in memory and 8 saved, in an array at memory 32 and saved
            // 20, memory offset 72 is distance 40: element 2, rest 8. If the nested layout puts 8
            // at saved 4, the result is 20 + 2 * 8 + 4 = 40.
            const uint32_t element = distance / stride;
            if (element < f.count) {
                int32_t inner = saved_field_offset(f.nested, distance % stride);
                if (inner < 0) {
                    return -1;
                }
                return static_cast<int32_t>(f.saved_offset + element * kLayoutRows[f.nested].saved_size) +
                       inner;
            }
        }
    }
    return -1;
}

uint32_t record_extras_size(uint32_t layout) {
    return defined(layout) ? extras_of(layout) : 0;
}

// Checks the space for all records before the first byte, so on false neither the cursor nor the
// buffer has changed. The end is the position after the last usable byte.
bool write_record_extras(uint32_t layout, const void* records, uint32_t count, uint8_t*& cursor,
                         const uint8_t* end, const SavedUnitTypes& unit_types) {
    const uint64_t need = static_cast<uint64_t>(record_extras_size(layout)) * count;
    // Comes before the pointer checks, so a layout without extras, an undefined one or a count of
    // 0 succeeds even with null pointers.
    if (need == 0) {
        return true;
    }
    if (records == nullptr || cursor == nullptr || end < cursor ||
        static_cast<uint64_t>(end - cursor) < need) {
        return false;
    }
    const auto* mem = static_cast<const uint8_t*>(records);
    for (uint32_t i = 0; i < count; ++i) {
        write_extras(layout, mem + static_cast<size_t>(i) * g_layouts[layout].memory_size, cursor,
                     unit_types);
    }
    return true;
}

// Call it after the same records were unpacked, with the same unit types as when writing. On false
// neither the records nor the cursor have changed.
bool read_record_extras(uint32_t layout, void* records, uint32_t count, const uint8_t*& cursor,
                        const uint8_t* end, const SavedUnitTypes& unit_types) {
    const uint64_t need = static_cast<uint64_t>(record_extras_size(layout)) * count;
    if (need == 0) {
        return true;
    }
    if (records == nullptr || cursor == nullptr || end < cursor ||
        static_cast<uint64_t>(end - cursor) < need) {
        return false;
    }
    auto* mem = static_cast<uint8_t*>(records);
    for (uint32_t i = 0; i < count; ++i) {
        read_extras(layout, mem + static_cast<size_t>(i) * g_layouts[layout].memory_size, cursor, unit_types);
    }
    return true;
}

// Packs all records into one buffer and writes them as a single compressed block. Returns 0 for a
// count of 0 as well as for a failure, so callers with nothing to write must skip the call.
int write_saved_records(uint32_t layout, const void* records, uint32_t count, FILE* file) {
    if (!defined(layout) || records == nullptr || file == nullptr) {
        return 0;
    }
    const uint32_t saved_size = kLayoutRows[layout].saved_size;
    const uint64_t total      = static_cast<uint64_t>(saved_size) * count;
    if (total == 0 || total > std::numeric_limits<uint32_t>::max()) {
        return 0;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(total));
    const auto*          mem = static_cast<const uint8_t*>(records);
    for (uint32_t i = 0; i < count; ++i) {
        pack_saved_record(layout, mem + static_cast<size_t>(i) * g_layouts[layout].memory_size,
                          buffer.data() + static_cast<size_t>(i) * saved_size);
    }
    // The uncompressed record size is noted, not the compressed length of the block.
    note_counted_block(count, saved_size);
    return write_compressed_block(buffer.data(), buffer.size(), file) != 0 ? 1 : 0;
}

int read_saved_records(uint32_t layout, void* records, uint32_t count, FILE* file) {
    if (!defined(layout) || records == nullptr || file == nullptr) {
        return 0;
    }
    const uint32_t saved_size = kLayoutRows[layout].saved_size;
    const uint64_t total      = static_cast<uint64_t>(saved_size) * count;
    if (total == 0 || total > std::numeric_limits<uint32_t>::max()) {
        return 0;
    }
    std::vector<uint8_t> buffer;
    // Null means success here. The records are touched only after the whole block has been read,
    // so a failed read leaves them as they were.
    if (read_claimed_block(buffer, total, total, file) != nullptr) {
        return 0;
    }
    auto* mem = static_cast<uint8_t*>(records);
    for (uint32_t i = 0; i < count; ++i) {
        unpack_saved_record(layout, buffer.data() + static_cast<size_t>(i) * saved_size,
                            mem + static_cast<size_t>(i) * g_layouts[layout].memory_size);
    }
    return 1;
}

namespace {

// Keeps the low 32 bits of each value in little-endian order; the upper half is lost without
// notice.
std::vector<uint8_t> narrowed(const uint64_t* values, uint32_t count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
    for (uint32_t i = 0; i < count; ++i) {
        put32(bytes.data() + 4 * static_cast<size_t>(i), static_cast<uint32_t>(values[i]));
    }
    return bytes;
}

void widen_into(const std::vector<uint8_t>& bytes, uint64_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // Widens with the sign: 0xFFFFFFFF comes back as 64 bits all set, so a -1 survives the
        // round trip, while 0x80000000 comes back as 0xFFFFFFFF80000000.
        values[i] = static_cast<uint64_t>(static_cast<int64_t>(
            static_cast<int32_t>(plat::read_le32(bytes.data() + 4 * static_cast<size_t>(i)))));
    }
}

}  // namespace

// Leaves the section header's record count and size alone, unlike write_saved_records and
// write_counted_block.
int write_narrowed_u32_block(const uint64_t* values, uint32_t count, FILE* file) {
    if (values == nullptr || file == nullptr || count == 0) {
        return 0;
    }
    auto bytes = narrowed(values, count);
    return write_compressed_block(bytes.data(), bytes.size(), file) != 0 ? 1 : 0;
}

int read_widened_u32_block(uint64_t* values, uint32_t count, FILE* file) {
    if (values == nullptr || file == nullptr || count == 0) {
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
    // Read into a buffer of its own, so the caller's values change only on success.
    if (read_compressed_block(bytes.data(), bytes.size(), file) != 1) {
        return 0;
    }
    widen_into(bytes, values, count);
    return 1;
}

// The uncompressed counterpart of write_narrowed_u32_block. Here a count of 0 is no failure: no
// bytes are written and the result is 1.
int write_narrowed_u32_array(FILE* file, const uint64_t* values, uint32_t count) {
    if (values == nullptr || file == nullptr) {
        return 0;
    }
    auto bytes = narrowed(values, count);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() ? 1 : 0;
}

int read_widened_u32_array(FILE* file, uint64_t* values, uint32_t count) {
    if (values == nullptr || file == nullptr) {
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        return 0;
    }
    widen_into(bytes, values, count);
    return 1;
}

int write_counted_block(const void* data, uint32_t size, uint32_t count, FILE* file) {
    if (data == nullptr || file == nullptr) {
        return 0;
    }
    // The record size is derived from the total, so 120 bytes in 10 records note 12. The check for
    // a count of 0 avoids a division by zero.
    note_counted_block(count, count != 0 ? size / count : 0);
    return write_compressed_block(data, size, file) != 0 ? 1 : 0;
}

// --- sections
// ------------------------------------------------------------------------------------------------

int write_save_format_tag(FILE* file) {
    // Forgets a section left open by an earlier save, so that its header is not patched into this
    // file.
    g_sections.open_at = -1;
    if (file == nullptr) {
        return 0;
    }
    uint8_t version[4];
    put32(version, g_written_layout);
    return std::fwrite(kSaveFormatTag, 1, 8, file) == 8 && std::fwrite(version, 1, 4, file) == 4 ? 1 : 0;
}

uint32_t written_save_layout_version() {
    return g_written_layout;
}

// Returns the version in force before the call, so a caller can put it back afterwards. A version
// below 3 or above the current one is ignored, and the return value does not tell.
uint32_t set_written_save_layout_version(uint32_t version) {
    const uint32_t before = g_written_layout;
    if (version >= 3 && version <= kSaveLayoutVersion) {
        g_written_layout = version;
    }
    return before;
}

int begin_save_section(FILE* file, uint32_t tag) {
    // An open section is closed first, while the file still stands at its end, because its length
    // is taken from the current position.
    if (file == nullptr || !end_save_section(file)) {
        return 0;
    }
    const long at = std::ftell(file);
    if (at < 0) {
        return 0;
    }
    // Section version 1 with zero count, sizes and length: the header only holds the place until
    // end_save_section writes it again with the real values.
    g_sections.header = {tag, 1, 0, 0, 0, 0};
    uint8_t bytes[kSaveSectionHeaderSize];
    encode_header(g_sections.header, bytes);
    if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        return 0;
    }
    // Set only once the header is in the file, so a failed write leaves no section open.
    g_sections.open_at = at;
    return 1;
}

// Succeeds when no section is open, so it can be called after the last section without a test. The
// file must stand at the end of the section's body and must allow seeking.
int end_save_section(FILE* file) {
    if (g_sections.open_at < 0) {
        return 1;
    }
    if (file == nullptr) {
        return 0;
    }
    const long end     = std::ftell(file);
    const long at      = g_sections.open_at;
    // Cleared before the checks, so a close that fails from here on is not tried again by the next
    // begin_save_section.
    g_sections.open_at = -1;
    if (end < at + static_cast<long>(kSaveSectionHeaderSize) ||
        end - at - kSaveSectionHeaderSize > std::numeric_limits<uint32_t>::max()) {
        return 0;
    }
    // A header at 12 and an end at 132 give 132 - 12 - 20 = 100 with a header of 20 bytes.
    g_sections.header.body_length = static_cast<uint32_t>(end - at - kSaveSectionHeaderSize);
    uint8_t bytes[kSaveSectionHeaderSize];
    encode_header(g_sections.header, bytes);
    // Goes back over the header and then returns to the end, so the next write continues after the
    // body.
    if (std::fseek(file, at, SEEK_SET) != 0 || std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes ||
        std::fseek(file, end, SEEK_SET) != 0) {
        return 0;
    }
    return 1;
}

// Starts a load: resets the reading state, then looks for the tag. Returns 1 for an older file
// without the tag too, leaving sections off and the layout version at 0.
int read_save_format_tag(FILE* file) {
    g_sections.sections_on = false;
    g_sections.layout      = 0;
    g_sections.open_at     = -1;
    if (file == nullptr) {
        return 0;
    }
    char   tag[8];
    size_t got = std::fread(tag, 1, sizeof tag, file);
    if (got != sizeof tag || std::memcmp(tag, kSaveFormatTag, sizeof tag) != 0) {
        // A file from before sections: put back what was read (a short file has fewer than 8 bytes to undo).
        return std::fseek(file, -static_cast<long>(got), SEEK_CUR) == 0 ? 1 : 0;
    }
    uint8_t version[4];
    // A file with a newer layout version than this program knows is refused.
    if (std::fread(version, 1, 4, file) != 4 || plat::read_le32(version) > kSaveLayoutVersion) {
        return 0;
    }
    g_sections.sections_on = true;
    g_sections.layout      = plat::read_le32(version);
    return 1;
}

uint32_t read_save_layout_version() {
    return g_sections.layout;
}

// For a section that must come next: another tag or a short header is a failure, and the file
// position is not put back. Use open_save_section where the section may be absent.
int enter_save_section(FILE* file, uint32_t tag) {
    if (!g_sections.sections_on) {
        return 1;
    }
    if (file == nullptr || !leave_save_section(file)) {
        return 0;
    }
    const long        at = std::ftell(file);
    SaveSectionHeader h{};
    if (at < 0 || !read_header(file, h) || h.tag != tag) {
        return 0;
    }
    g_sections.open_at = at;
    g_sections.end_at  = at + static_cast<long>(kSaveSectionHeaderSize) + static_cast<long>(h.body_length);
    g_sections.header  = h;
    return 1;
}

// Returns 1 when the section is entered, 0 when it is absent and -1 on a file error. After 0 from
// a file with sections, the position is back at the header that did not match, so another tag can
// be tried.
int open_save_section(FILE* file, uint32_t tag) {
    if (!g_sections.sections_on) {
        return 0;
    }
    if (file == nullptr || !leave_save_section(file)) {
        return -1;
    }
    const long at = std::ftell(file);
    if (at < 0) {
        return -1;
    }
    SaveSectionHeader h{};
    if (!read_header(file, h) || h.tag != tag) {
        // Trying for a section at the end of the file sets the stream's end mark, and a failed
        // read its error mark; both are cleared so that later calls do not see them.
        std::clearerr(file);
        return std::fseek(file, at, SEEK_SET) == 0 ? 0 : -1;
    }
    g_sections.open_at = at;
    g_sections.end_at  = at + static_cast<long>(kSaveSectionHeaderSize) + static_cast<long>(h.body_length);
    g_sections.header  = h;
    return 1;
}

// Moves to the end of the section whatever was read of it, so a reader may stop early and leave
// the rest of the body unread. Leaving when none is open succeeds.
int leave_save_section(FILE* file) {
    if (!g_sections.sections_on || g_sections.open_at < 0) {
        return 1;
    }
    g_sections.open_at = -1;
    if (file == nullptr) {
        return 0;
    }
    const long at = std::ftell(file);
    if (at < 0 || at > g_sections.end_at) {
        return 0;  // more was read than the section holds
    }
    if (at < g_sections.end_at && std::fseek(file, g_sections.end_at, SEEK_SET) != 0) {
        return 0;
    }
    return 1;
}

// Gives 0 when no section is open, which differs from the 1 that begin_save_section writes.
uint16_t save_section_version() {
    if (!g_sections.sections_on || g_sections.open_at < 0) {
        return 0;
    }
    return g_sections.header.version;
}

// The body's length in the file, without the header. A result of 0 can mean an empty body as well
// as no open section; save_section_version helps to tell them apart.
int64_t save_section_length() {
    if (!g_sections.sections_on || g_sections.open_at < 0) {
        return 0;
    }
    return g_sections.header.body_length;
}
