// Feeds arbitrary bytes to the mod tables' reader as a mod's types.json, over the classic tables of the
// synthetic install. Every input starts from an empty store, and every other input reads a second time
// over what the first left, so that references to an earlier mod's rows, edits of them and the id limits are
// all reached; a snapshot taken before the second read must put the store back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/shell/mod_read.h"
#include "fuzz/fuzz_temp_folder.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_mod_tables.h"

namespace {

bool open_install() {
    const std::string& folder = fuzz_support::run_folder("mod_types_fuzz");
    if (folder.empty()) {
        return false;
    }
    // The notes of the reader go to the mods' log, in a data folder of the run's own.
    set_data_folder(folder);
    std::string   error;
    KovelArchive* archive = nullptr;
    return fixture::write_mpq(folder + "tables.mpq", fixture::mod_table_files(), &error) &&
           kovel_archive_open((folder + "tables.mpq").c_str(), 1000, 0, &archive) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool opened = open_install();
    if (!opened) {
        __builtin_trap();
    }
    reset_mod_tables();
    const std::string folder = fuzz_support::run_folder("mod_types_fuzz") + "mod/";
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool        first = read_mod_types("first", folder, &text, nullptr, nullptr);
    if (!first && mod_error_text().empty()) {
        std::abort();
    }
    if (size % 2 == 0) {
        return 0;
    }
    PortModTablesSnapshot snapshot;
    save_mod_tables(snapshot);
    const size_t rows = mod_tables().tables[kModUnits].new_rows.size();
    if (!read_mod_types("second", folder, &text, nullptr, nullptr) && mod_error_text().empty()) {
        std::abort();
    }
    restore_mod_tables(snapshot);
    if (mod_tables().tables[kModUnits].new_rows.size() != rows) {
        std::abort();
    }
    return 0;
}
