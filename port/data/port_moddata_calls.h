// What the mod tables need of the engine above them and tell it. The engine's layout of the columns of each
// classic dat file, and the classic unit requirements whose state tests a mod's unit lists take over, are
// the engine's units, motion, sprites and sound folders' tables, fixed from the start: the engine's shell
// writes them at start into a record the mod tables own. Compiling a mod's animation scripts and reading a
// new image's frames are the caller's steps between the stages of a read (port_moddata.h). A new image's art
// forgotten is an event.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/base/port_event_list.h"

// One column of a classic dat file as the engine keeps it: its bytes a row in the file, its bytes a row in
// the engine's widened table, and the number of rows the file holds of it.
struct PortDatDescriptor {
    uint32_t file_bytes;
    uint32_t stored_bytes;
    uint32_t rows;
};

// The engine's side of the ten classic dat files (0 units ... 9 portraits, each one's columns in file order)
// and its classic unit requirement table (its 16-bit words from word 0). Empty until the engine's shell
// writes them at start; constant after.
struct ModEngineLayouts {
    std::array<std::vector<PortDatDescriptor>, 10> dat_columns;
    std::vector<uint16_t>                          unit_requirements;
};
ModEngineLayouts& mod_engine_layouts();

// A new image row's art, cut later from its sheet, is forgotten: a restore took the row back.
struct ModImageForgotten {
    int32_t image_id = 0;
};
enum class ModImageForgottenPlace {
    art,  // the image's job of cutting its art from the sheet is dropped
    count
};
extern EventList<ModImageForgotten, ModImageForgottenPlace> mod_image_forgotten;
