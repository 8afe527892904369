// The build data of the classic memory map: the 1.16.1 addresses and sizes of its fixed items, the .dat
// fields in 1.16.1's layout, the ranges of 1.16.1's own bytes and the dialogs the classic program kept on
// its heap. These are facts of the classic program's layout; the code that serves them is port_eud_map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct WideDatColumn;

enum class EudSource : uint8_t { kEngine, kZeroArea, kPrivateDword, kFixedValue };

struct EudFixedRow {
    uint32_t    address;
    uint32_t    size;
    const char* name;
    bool        read_only;
    EudSource   source;
    bool        restored;
};

struct EudRange {
    uint32_t address;
    uint32_t size;
};

struct EudNamedAddress {
    uint32_t    address;
    const char* name;
};

struct EudPrivateRow {
    const char* name;
    uint32_t    address;
    uint32_t    size;
    bool        read_only;
};

struct EudPoolHeads {
    const char* name;
    uint32_t    first_free;
    uint32_t    last_free;
};

struct EudDatField {
    uint32_t address;
    uint32_t element;
    uint32_t count;
};

struct EudDatTable {
    const char*        name;
    const EudDatField* fields;
    uint32_t           field_count;
    // The engine's columns of the table in file order, or null when the engine keeps it otherwise.
    const WideDatColumn* (*engine_columns)(size_t* count);
};

struct EudDialogRow {
    uint32_t pointer;
    uint32_t block_bytes;
    uint32_t count;
};

// One pair of the classic code table: a 1.16.1 code address and the key under which the classic code
// address table (engine/console/classic_code.h) keeps the routine that does the same job.
struct EudCodePair {
    uint32_t classic;
    uint32_t engine;
};

std::span<const EudFixedRow> eud_fixed_rows();
// eud_code_pairs: the pairs sorted by their 1.16.1 address.
std::span<const EudCodePair>     eud_code_pairs();
std::span<const uint32_t>        eud_map_dwords();
std::span<const EudPrivateRow>   eud_private_rows();
std::span<const EudPoolHeads>    eud_pool_heads();
std::span<const EudDatTable>     eud_dat_tables();
std::span<const EudRange>        eud_own_byte_ranges();
std::span<const EudNamedAddress> eud_unserved_block_pointers();
std::span<const EudDialogRow>    eud_dialog_rows();
// The images.dat and sprites.dat fields that are read only.
bool eud_dat_field_read_only(uint32_t address);
