// Feeds arbitrary bytes to the load of a saved game's scripts section as its body: the reader must refuse
// every count, name index, value kind, event and channel that no game writes, and never read or write past
// an area of the block. The block is of 1,700 units, the classic table's.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/units/record/CUnit.h"
#include "port/base/port_rules.h"
#include "port/data/port_script_state.h"
#include "port/formats/port_formats.h"
#include "port/replay/port_saved_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unit_table.capacity = 1700;
    mod_rules_on        = 1;
    scripts_on          = 1;
    FILE* file          = std::tmpfile();
    if (file == nullptr) {
        return 0;
    }
    if (write_save_format_tag(file) == 1 && begin_save_section(file, save_section_tag("VQLU")) == 1 &&
        std::fwrite(data, 1, size, file) == size && end_save_section(file) == 1) {
        std::rewind(file);
        if (read_save_format_tag(file) == 1) {
            scripts_read_saved(file);
        }
    }
    std::fclose(file);
    return 0;
}
