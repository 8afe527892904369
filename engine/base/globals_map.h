// The globals map and the classic data image.
//
// The engine's globals keep the memory layout of the classic 32-bit game: data files and map triggers name
// globals by classic address. Globals whose classic layout still fits stay in the classic data image, where
// the byte of classic address A lies at offset A - 0x4EB000. Globals that had to change (pointers grow to 64
// bits, some numbers grow, tables get more room than the classic capacities) live in the widened section,
// and the map describes each of them field by field, so that addresses translate both ways and classic
// bytes convert into the widened form.
//
// The rows are generated from the globals this program declares with a classic address (globals_map_rows);
// they are data, not code, so a new widened global is one more row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr uint32_t kClassicDataBase  = 0x4EB000;
inline constexpr uint32_t kClassicDataSize  = 2048000;
inline constexpr uint32_t kClassicDataEnd   = kClassicDataBase + kClassicDataSize;  // 0x6DF000
inline constexpr uint32_t kClassicCodeStart = 0x401000;
inline constexpr uint32_t kClassicCodeEnd   = 0x4EAADC;

// How a field of an element converts from the classic form to the widened one.
enum FieldKind : uint16_t {
    kFieldBytes   = 0,  // copied
    kFieldPointer = 1,  // 32-bit classic pointer -> 64-bit pointer
    kFieldInt32   = 2,  // -> 64-bit signed
    kFieldUInt32  = 3,  // -> 64-bit unsigned
    kFieldUInt16  = 4,  // -> 32-bit unsigned
    kFieldInt16   = 5,  // -> 32-bit signed
    kFieldUInt8   = 6,  // -> 16-bit unsigned
};

struct GlobalRow {
    uint32_t classic_address;
    uint32_t classic_size;
    uint32_t widened_offset;
    uint32_t widened_size;
    uint32_t count;
    uint32_t classic_element_size;
    uint32_t widened_element_size;
    uint32_t first_field;
    uint32_t field_count;
};

struct GlobalField {
    uint32_t classic_offset;
    uint32_t widened_offset;
    uint16_t size;
    uint16_t kind;
};

struct InitialBlock {
    uint32_t       address;
    uint32_t       length;
    const uint8_t* bytes;
};

struct ClassicCodeEntry {
    uint32_t address;
    void*    function;
};

struct ClassicField {
    uint32_t classic_address;  // the field's first byte
    uint8_t* address;          // where the program keeps it
    uint16_t kind;
    uint32_t classic_size;
};

class GlobalsMap {
public:
    // The rows must be sorted by classic address and by widened offset; image and section are the storage.
    GlobalsMap(std::vector<GlobalRow> rows, std::vector<GlobalField> fields, uint8_t* image, uint8_t* section,
               size_t section_size);

    const GlobalRow* find_global_by_classic_address(uint32_t address) const;
    const GlobalRow* find_global_by_port_address(const void* address) const;
    bool             is_in_globals_map(const void* address) const;
    bool             classic_range_unmapped(uint32_t address, uint32_t length) const;

    // The program's address of a classic byte; stops the program inside a global where no field covers it.
    uint8_t* port_address_of(uint32_t classic_address) const;
    // The classic address of a byte of the program, or 0.
    uint32_t classic_address_of(const void* address) const;
    size_t   widen_classic_size(const void* address, size_t classic_bytes) const;
    bool     classic_field_at(uint32_t classic_address, ClassicField& out) const;
    uint8_t* widened_record_at(const void* address, uint32_t record_size, uint32_t index) const;
    // Converts classic bytes into the global at the destination; the elements converted. Data that is not
    // whole elements of its global stops the program.
    size_t load_into_global(void* destination, const void* source, size_t length) const;
    // One element from the classic layout to the widened one; replacements are (slot address, value) pairs
    // sorted by slot, for the pointer fields; sign_extend applies to pointers without a replacement.
    void convert_classic_element(const GlobalRow& row, const uint8_t* classic, uint8_t* widened,
                                 uint32_t                                          element_classic_address,
                                 const std::vector<std::pair<uint32_t, uint64_t>>* replacements,
                                 bool                                              sign_extend) const;

    // Fills the image and the widened globals; the counts of classic code pointers matched to a function
    // of the code table and of those sent to PortOriginalCodeReached.
    bool load_classic_data_image(const std::vector<InitialBlock>& blocks,
                                 const std::vector<uint32_t>&     pointer_slots,
                                 std::vector<ClassicCodeEntry> code_table, bool poison, uint32_t& matched,
                                 uint32_t& unmatched) const;

    uint8_t*                      image() const { return image_; }
    uint8_t*                      section() const { return section_; }
    size_t                        section_size() const { return section_size_; }
    const std::vector<GlobalRow>& rows() const { return rows_; }

private:
    // The widened offset inside an element for a classic one (or back); false when no field covers it.
    bool map_offset(const GlobalRow& row, uint32_t offset, bool to_widened, uint32_t& out) const;

    std::vector<GlobalRow>            rows_;
    std::vector<GlobalField>          fields_;
    uint8_t*                          image_;
    uint8_t*                          section_;
    size_t                            section_size_;
    std::vector<bool>                 in_order_;
    std::vector<std::vector<int32_t>> to_widened_;  // per row: byte offset -> widened offset (-1 none)
    std::vector<std::vector<int32_t>> to_classic_;
};

// --- the program's own map
// ------------------------------------------------------------------------------------

// The map of the globals this program declares, built once on first use.
const GlobalsMap& globals_map();

// The classic code table (console/classic_code.h) lives above this folder and hands its rows down through
// this hook, set as the program starts, so that the data image matches stored code addresses to routines
// without base including the console. Unset, every stored code address counts as unmatched.
using ClassicCodeRows = std::vector<ClassicCodeEntry> (*)();
extern ClassicCodeRows classic_code_rows_hook;

bool load_classic_data_image(uint32_t& matched, uint32_t& unmatched);
void init_classic_globals();
// Records the calling thread as the engine's main thread. A copy of the process forked from the main thread
// (a death test, a child that reports and ends) records its only thread as its main thread, so that an end
// there still runs the exit callbacks the main thread would run.
void     record_main_thread_id();
uint8_t* port_address_of(uint32_t classic_address);
uint32_t classic_address_of(const void* address);
size_t   load_into_global(void* destination, const void* source, size_t length);
// The 32-bit word of the image (or of a widened global's field) at a classic address.
uint32_t& classic_u32(uint32_t classic_address);

// The two storage ranges for state hashes and snapshots: the widened section, then the classic image.
struct EngineSection {
    uint8_t* start;
    uint8_t* end;
};
void engine_sections(EngineSection& widened, EngineSection& image);

// The classic code's own random numbers (separate from the synchronised game random).
int       game_rand();
void      seed_game_rand(uint32_t seed);
uint32_t* game_rand_seed();

// The target of classic code pointers that have no counterpart here: reports the path and ends the process.
[[noreturn]] void PortOriginalCodeReached();

// Shows "Vantrell stopped: %s." and ends the process with code 1 (no exit callbacks).
[[noreturn]] void stop_program(const char* text);

// Classic addresses of the globals the engine shell places.
inline constexpr uint32_t kLeagueEventText      = 0x4EF240;
inline constexpr uint32_t kLeagueEventHandle    = 0x672968;
inline constexpr uint32_t kMainThreadIdGlobal   = 0x6D44F4;
inline constexpr uint32_t kInstructionSetGlobal = 0x6D3198;
inline constexpr uint32_t kCriticalSections[3]  = {0x6662C8, 0x6AA970, 0x6D168C};
