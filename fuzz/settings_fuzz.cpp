// Feeds arbitrary bytes to the settings store's reader as a "settings.json", then changes one value: the
// store must never crash, and what it writes must read back whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_temp_folder.h"
#include "platform/files.h"
#include "port/base/port_settings.h"

// The fuzz target has no launch options: the program's store is not used here.
const std::string& get_data_folder() {
    static const std::string none;
    return none;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz_support::run_folder("vantrell-settings-fuzz");
    plat::write_file_atomic(folder + "settings.json", data, size);
    {
        PortSettings store(folder);
        store.status_line();
        store.set_number("fuzz", "changed", 1);
    }
    PortSettings again(folder);
    if (again.status_line().find("read as far as") != std::string::npos) {
        std::abort();
    }
    for (const char* aside : {"settings.faulty.json", "settings.faulty-2.json"}) {
        plat::remove_file(folder + aside);
    }
    return 0;
}
