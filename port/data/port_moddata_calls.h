// What the mod tables need of the engine above them: the layout of the engine's columns of each classic dat
// file, and the classic unit requirements whose state tests a mod's unit lists take over. The tables live in
// the engine's units, motion, sprites and sound folders, which the data layer never names; the engine's shell
// defines this table with their column lists. The entries are constant from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PortModRow;
struct PortModHash;

// One column of a classic dat file as the engine keeps it: its bytes a row in the file, its bytes a row in
// the engine's widened table, and the number of rows the file holds of it.
struct PortDatDescriptor {
    uint32_t file_bytes;
    uint32_t stored_bytes;
    uint32_t rows;
};

struct ModTableCalls {
    // The engine's columns of the classic file of mod table `table` (0 units ... 9 portraits), in file
    // order, into `out` up to `capacity`; the number of columns the file has.
    size_t (*dat_descriptors)(int table, PortDatDescriptor* out, size_t capacity);
    // The engine's classic unit requirement table (its 16-bit words from word 0) and its length in words.
    const uint16_t* (*classic_unit_requirements)(size_t* count);
    // The mod's animation scripts ("iscript.txt") compiled behind the program, naming the rows the read has
    // given ids; each script's id goes into the store's script map under its name. False with the message.
    bool (*compile_scripts)(const std::string& text, std::string* error);
    // A new image row's frames from the data folder (a GRP file, a picture sheet, or its base's), after the
    // read's rows are built; the files it takes in go to `hash`. False with mod_error_text set.
    bool (*read_mod_image)(const std::string& data_folder, PortModRow& row, PortModHash* hash);
    // A new image row's art, cut later from its sheet, forgotten: a restore takes the row back.
    void (*forget_mod_image)(int32_t image_id);
};
extern const ModTableCalls mod_table_calls;
