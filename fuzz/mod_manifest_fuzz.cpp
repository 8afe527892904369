// Feeds arbitrary bytes to the mod registry as a mod's manifest ("mod.json"), read from a mods folder of the
// run's own beside a fixed mod it may depend on, as a start reads the mods folder; then the load order of
// every mod it listed is worked out (dependencies, their versions, cycles). The registry is read anew for
// each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp_folder.h"
#include "platform/files.h"
#include "port/data/port_modlist.h"
#include "port/start/port_launch_options.h"

namespace {

const std::string& mods_root() {
    static const std::string root = [] {
        const std::string& folder = fuzz_support::run_folder("mod_manifest_fuzz", true);
        if (folder.empty()) {
            return std::string();
        }
        set_data_folder(folder);
        const std::string mods = folder + "mods/";
        if (!plat::create_directories(mods + "base-mod") || !plat::create_directories(mods + "fuzzed") ||
            !plat::write_file_atomic(
                mods + "base-mod/mod.json",
                std::string_view(R"({"id": "base", "name": "Base", "version": "1.2"})"))) {
            return std::string();
        }
        return mods;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& mods = mods_root();
    if (mods.empty()) {
        __builtin_trap();
    }
    if (!plat::write_file_atomic(mods + "fuzzed/mod.json", data, size)) {
        __builtin_trap();
    }
    reset_mod_registry();
    rescan_mods();
    const PortModList& list = mod_list();
    for (size_t i = 0; i < list.mods.size(); ++i) {
        std::vector<int> order;
        std::string      error;
        if (mod_load_order_by_index(static_cast<int>(i), order, error)) {
            // The order ends with the mod itself, each of its dependencies before it.
            if (order.empty() || order.back() != static_cast<int>(i)) {
                std::abort();
            }
        } else if (error.empty()) {
            std::abort();
        }
        mod_data_folder(list.mods[i]);
    }
    return 0;
}
