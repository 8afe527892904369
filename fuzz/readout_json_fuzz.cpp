// Feeds arbitrary bytes to the reader of a mod's readout.json, as a game's set-up and the mod checker read
// it. The reader never crashes nor runs long however many bad keys, braces or effects the text holds; a
// refused text leaves the defaults and a reason; a read one is defined, keeps its bounded lists and tells
// each of its messages about the readout; a second read of the same text gives the same record and messages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_temp_folder.h"
#include "port/data/port_readout.h"
#include "port/start/port_launch_options.h"

namespace {

// The messages go to the mods log: into a folder of the run's own.
bool ready() {
    static const bool made = [] {
        const std::string& folder = fuzz_support::run_folder("readout_json_fuzz", true);
        if (folder.empty()) {
            return false;
        }
        set_data_folder(folder);
        return true;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ready()) {
        std::abort();
    }
    const std::string_view   text(reinterpret_cast<const char*>(data), size);
    PortReadout              first;
    std::vector<std::string> messages;
    std::string              error;
    const bool               read = read_readout_json(text, first, &messages, &error);
    if (!read) {
        if (error.empty() || !messages.empty() || !(first == PortReadout{})) {
            std::abort();
        }
        return 0;
    }
    if (!first.defined || first.fx.size() > kReadoutMaxFx || first.ranks.size() > kReadoutMaxRanks) {
        std::abort();
    }
    for (const std::string& m : messages) {
        if (!m.starts_with("readout")) {
            std::abort();
        }
    }
    for (const PortReadoutFx& fx : first.fx) {
        if (fx.style < 0 || fx.style >= int32_t(kReadoutFxNames.size()) || fx.part < 0 ||
            fx.part >= int32_t(kReadoutPartNames.size()) || (fx.style == 5 && fx.rate > 3)) {
            std::abort();
        }
    }
    PortReadout              second;
    std::vector<std::string> again;
    if (!read_readout_json(text, second, &again, nullptr) || !(second == first) || again != messages) {
        std::abort();
    }
    return 0;
}
