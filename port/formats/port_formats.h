// Classic saved forms of the engine's records, save sections, and the widening of classic data files.
//
// The engine's records in memory are wider than the classic 32-bit engine's (64-bit pointers, 16- and
// 32-bit ids where the classic engine had 8 and 16 bits), but saved games keep the classic saved form. A
// record layout lists, field by field, where a field lies in the saved form and in memory and how it is
// converted; records are packed before they are compressed and unpacked after reading. The owner of each
// record defines its layout's fields once (`define_saved_layout`); the layout numbers and saved sizes are
// fixed here because they are the file format.
//
// The program's own saves wrap each chunk in a 20-byte section header behind the tag "VANTRELL" and the
// layout version, so that a reader can check, skip or peek at sections; a file without the tag is read as
// before, without sections. Sections are one process-wide state: one save file at a time, main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// --- record layouts
// ------------------------------------------------------------------------------------------

// How one field travels between the saved form (first) and memory (second).
enum SavedFieldKind : uint8_t {
    kSavedRaw        = 0,   // count bytes, copied
    kSavedSigned32   = 1,   // 32-bit, sign-extended to 64-bit (any kind not listed behaves so)
    kSavedPointer32  = 2,   // 32-bit, sign-extended to 64-bit
    kSavedUnsigned32 = 3,   // 32-bit, zero-extended to 64-bit
    kSavedArray      = 4,   // count records of the nested layout
    kSavedUnsigned16 = 5,   // 16-bit, zero-extended to 32-bit
    kSavedSigned16   = 6,   // 16-bit, sign-extended to 32-bit
    kSavedSigned16X  = 7,   // as 6
    kSavedSplit      = 8,   // 32-bit: two signed 16-bit halves into two 32-bit values, or sign-extended
    kSavedSigned16Y  = 9,   // as 6
    kSavedWideByte   = 10,  // 8-bit, zero-extended to 16-bit; the high byte goes to the extras
    kSavedUnion      = 11,  // the nested layout, or a 32-bit value sign-extended to 64-bit
    kSavedWideWord   = 12,  // 16-bit, zero-extended to 32-bit; the high 16 bits go to the extras
};

struct SavedField {
    uint32_t saved_offset;
    uint32_t memory_offset;
    uint32_t count;   // bytes for kind 0, elements for kind 4; otherwise the saved width, unused
    uint8_t  kind;    // SavedFieldKind
    uint8_t  nested;  // layout of kinds 4 and 11
};

struct SavedLayout {
    uint32_t saved_size;
    uint32_t memory_size;  // 0 until the record's owner defines the layout
    uint32_t first_field;
    uint32_t field_count;
};

inline constexpr uint32_t kSavedLayoutCount = 42;

// define_saved_layout
// Gives a layout its memory size and fields (ascending saved offsets). Returns false, changing nothing,
// when a field lies outside the saved size or the memory size, the fields are out of order, or a field
// names a nested layout that is not defined yet (or, for a union, one that is not 4 saved bytes). A layout
// that the table lists as identical to another is defined with it.
bool define_saved_layout(uint32_t layout, uint32_t memory_size, const SavedField* fields, uint32_t count);
// saved_layouts_changes: a count raised by every definition that changed a layout. An owner that defines
// its layouts before each use (the units' walk of every state hash) need not compare them again while the
// count stands where it left it.
uint64_t saved_layouts_changes();

// The unit-type facts that decide the unit record's union arm and splits: the unit-type table's count of
// types and its special-ability flags by type. The unit table sits above the formats, so its writers and
// readers pass them with each unit record; the empty facts are the unit table's before any data is loaded:
// the classic types alone, no special-ability flags.
struct SavedUnitTypes {
    int32_t         count         = 228;
    const uint32_t* special_flags = nullptr;  // `count` entries, by unit type; null: none
};

// The arms the unit record (layout 4) takes for a unit type, by the same facts: kUnitArmResearch when the
// union at saved offset 200 is the research arm, kUnitArmSecondSplit when 208 holds a point as two 16-bit
// coordinates, kUnitArmThirdSplit likewise for 248. A writer of the unit's saved form that does not walk
// the table reads its arms here.
inline constexpr uint32_t kUnitArmResearch    = 1;
inline constexpr uint32_t kUnitArmSecondSplit = 2;
inline constexpr uint32_t kUnitArmThirdSplit  = 4;
uint32_t                  saved_unit_arms(int32_t unit_type, const SavedUnitTypes& types);

// saved_layout_fields
// The fields of a defined layout (empty for an undefined one); `memory_size` gets its memory size.
std::vector<SavedField> saved_layout_fields(uint32_t layout, uint32_t* memory_size = nullptr);

// The sizes of the table; 0 for a layout out of range (and memory size 0 for one not yet defined).
uint32_t saved_record_size(uint32_t layout);
uint32_t memory_record_size(uint32_t layout);

// pack_saved_record / unpack_saved_record
// Convert one record; return the position after it in the saved data. Unpacking leaves memory fields
// that the layout does not describe as they were (except inside a union's nested arm, which is zeroed).
// The unit record's arms follow `unit_types`; the other layouts have none to follow.
uint8_t*       pack_saved_record(uint32_t layout, const void* record, uint8_t* saved,
                                 const SavedUnitTypes& unit_types = {});
const uint8_t* unpack_saved_record(uint32_t layout, const uint8_t* saved, void* record,
                                   const SavedUnitTypes& unit_types = {});

// saved_field_offset
// The saved offset of the byte at a memory offset of the layout's record, or -1 when no field holds it.
int32_t saved_field_offset(uint32_t layout, uint32_t memory_offset);

// Record extras: the high parts of fields wider in memory than in the saved form, per record in field
// order. Every record of a layout has the same number of extras. Writing and reading stop with false,
// leaving the cursor where it was, when the extras would pass `end`. The unit record's arms follow
// `unit_types`, as in pack_saved_record.
uint32_t record_extras_size(uint32_t layout);
bool     write_record_extras(uint32_t layout, const void* records, uint32_t count, uint8_t*& cursor,
                             const uint8_t* end, const SavedUnitTypes& unit_types = {});
bool     read_record_extras(uint32_t layout, void* records, uint32_t count, const uint8_t*& cursor,
                            const uint8_t* end, const SavedUnitTypes& unit_types = {});

// write_saved_records / read_saved_records
// Count records (memory stride) as one compressed block of saved records. Return 1 or 0.
int write_saved_records(uint32_t layout, const void* records, uint32_t count, FILE* file);
int read_saved_records(uint32_t layout, void* records, uint32_t count, FILE* file);

// 64-bit values kept as the classic 32-bit values: as a compressed block, or as plain bytes.
int write_narrowed_u32_block(const uint64_t* values, uint32_t count, FILE* file);
int read_widened_u32_block(uint64_t* values, uint32_t count, FILE* file);
int write_narrowed_u32_array(FILE* file, const uint64_t* values, uint32_t count);
int read_widened_u32_array(FILE* file, uint64_t* values, uint32_t count);

// write_counted_block
// Notes the count and size / count in the open section's header (when none was noted yet), then writes
// the data as one compressed block. Returns 1 or 0.
int write_counted_block(const void* data, uint32_t size, uint32_t count, FILE* file);

// --- save sections
// -------------------------------------------------------------------------------------------

struct SaveSectionHeader {
    uint32_t tag;           // four ASCII characters as the number whose bytes they are
    uint16_t version;       // 1
    uint16_t reserved;      // 0
    uint32_t record_count;  // of the section's first counted block
    uint32_t record_size;
    uint32_t body_length;  // bytes after the header up to the section's end
};

inline constexpr uint32_t kSaveSectionHeaderSize = 20;
// 3: the unit section's extension record ends with the power list, and the field sprites are saved.
// 4: the order records' section and the computer players' pools past their classic sizes leave out the
// records still as their reset left them, and the free lists' orders are kept as runs of record numbers: a
// save costs with what its game used, not with its tables.
inline constexpr uint32_t kSaveLayoutVersion = 4;
// The layout the reading of such runs and spans begins with.
inline constexpr uint32_t kSaveLayoutSpans = 4;

// The tag number of four characters, as they lie in the file ("UNIT").
constexpr uint32_t save_section_tag(const char (&name)[5]) {
    return static_cast<uint8_t>(name[0]) | (static_cast<uint8_t>(name[1]) << 8) |
           (static_cast<uint8_t>(name[2]) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(name[3])) << 24);
}

// write_save_format_tag: the tag and the layout version the writers write (written_save_layout_version).
int write_save_format_tag(FILE* file);
// written_save_layout_version / set_written_save_layout_version: the layout the save's writers write, the
// newest unless an older one still read (3 and on) is asked for, as the comparison of the forms and the
// checks that older saves still load do. The set answers the version before, and keeps it for a version
// outside 3 .. kSaveLayoutVersion.
uint32_t written_save_layout_version();
uint32_t set_written_save_layout_version(uint32_t version);
int      begin_save_section(FILE* file, uint32_t tag);
int      end_save_section(FILE* file);

int read_save_format_tag(FILE* file);
// read_save_layout_version: the layout version of the tag read last (0 for a file from before sections).
uint32_t read_save_layout_version();
int      enter_save_section(FILE* file, uint32_t tag);
int      open_save_section(FILE* file, uint32_t tag);  // 1 entered, 0 not there, -1 failed
int      leave_save_section(FILE* file);
int64_t  save_section_length();
// save_section_version: the open section's layout version (1 for every section this program writes).
uint16_t save_section_version();

// --- widening of classic data files
// --------------------------------------------------------------------------
//
// The classic files hold 32-bit file offsets that the classic engine turned into pointers in place. Here a
// few formats are converted right after loading: each conversion takes a block of the tagged allocator that
// holds the file as read, makes one new block with the widened records followed by an exact copy of the
// file, frees the old block and returns the new one. The file formats themselves are unchanged.

// The widened dialog control (146 bytes) and overlay element (50 bytes): byte offsets of their fields.
inline constexpr uint32_t kDialogControlSize = 146;
inline constexpr uint32_t kDialogOverlaySize = 50;
enum DialogControlField : uint32_t {
    kControlNext      = 0,   // 64-bit block offset
    kControlRect      = 8,   // four signed 16-bit values
    kControlSize      = 16,  // width, height
    kControlPicture   = 20,  // signed 64-bit
    kControlText      = 28,  // 64-bit block offset into the copy, 0 for none
    kControlFlags     = 36,
    kControlUser      = 40,
    kControlId        = 44,
    kControlType      = 46,
    kControlValueWord = 48,
    kControlValueHalf = 52,
    kControlHandler   = 54,  // classic addresses, zero-extended
    kControlDraw      = 62,
    kControlParent    = 70,
    kControlRect2     = 78,
    kControlValue62   = 86,
    kControlListHead  = 94,   // type 0: first child; type 14: first overlay element (block offsets)
    kControlInner     = 102,  // two 64-bit fields
    kControlValue78   = 118,  // 32-bit
    kControlValue82   = 122,  // 64-bit; the rest up to 146 is 0
};
enum DialogOverlayField : uint32_t {
    kOverlayNext    = 0,  // 64-bit block offset
    kOverlayValue4  = 8,  // 32-bit
    kOverlayValue8  = 12,
    kOverlayText    = 14,  // 64-bit block offset into the copy, 0 for none
    kOverlayValue14 = 22,
    kOverlayShorts  = 30,  // four 16-bit values, then a 4-byte zero gap
    kOverlayValue26 = 42,
};
// The highest control type a dialog file may hold.
inline constexpr uint16_t kDialogLastType = 14;
// The flag a control gains when its picture reference was resolved through the file.
inline constexpr uint32_t kControlPictureFromFile = 0x20;

// widen_dialog_bin: the widened dialog block (controls, then overlay elements, in walk order, then the
// copy and a NUL); null for null. The walk goes from a dialog record to its children, and from a nested
// dialog's last child on to the nested dialog's next sibling. Frees the old block. A malformed file ends the
// program (dialog_file_error). The counts of widened controls and elements go to the out values when given.
void* widen_dialog_bin(void* block, uint32_t* control_count = nullptr, uint32_t* overlay_count = nullptr);
// widen_dialog_bin_checked: the same, but a malformed file gives null with its reason, and the block stays
// the caller's.
void* widen_dialog_bin_checked(void* block, uint32_t* control_count, uint32_t* overlay_count,
                               const char** reason);

// widen_grp: the widened sprite frame block: the 6 header bytes, 28 bytes per frame (x, y, width, height
// as 16-bit values, the data offset as stored, the frame data's address in the copy, 8 zero bytes), the
// copy, and 512 bytes of 0xFF. With check, a frame whose rows lie outside the file is made empty.
void*                     widen_grp(void* block, bool check);
inline constexpr uint32_t kGrpFrameSize = 28;

// load_widened_u16_file: a table of 32-bit entries: the file named "<name>ex" when it opens, loaded whole,
// else the 16-bit file with each entry zero-extended. Null when the file cannot be loaded.
void* load_widened_u16_file(const char* name);

// widen_parallax_stars: the header copied, each star as 16 bytes (x, y, 4 zero bytes, the 64-bit block
// offset of its picture), then the copy; the block unchanged when it is shorter than its header.
void* widen_parallax_stars(void* block);

// dialog_file_error: shows "Vantrell cannot read a dialog file: <reason>." and ends the process (code 1).
[[noreturn]] void dialog_file_error(const char* reason);
