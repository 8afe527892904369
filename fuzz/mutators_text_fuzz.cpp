// Feeds arbitrary bytes to the mutators' text form as the command line gives it: whatever the text, a set it
// is read into holds every field within its range, and so does a set read from the same bytes as a record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_temp_folder.h"
#include "port/data/port_mutators.h"
#include "port/start/port_launch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The unknown keys' log lines go to a folder of this run.
    static const std::string& folder = fuzz_support::run_folder("vantrell-mutators-text-fuzz");
    static const bool         ready  = [] {
        set_data_folder(folder);
        return true;
    }();
    if (!ready || folder.empty()) {
        return 0;
    }
    reset_setup_record();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (parse_mutators_text(text)) {
        const PortMutators& set = game_setup_extras().mutators;
        if (game_setup_extras().mutators_set != 1 || !(normalise_mutators(set) == set)) {
            std::abort();
        }
        // What the set writes reads back to it.
        PortMutators      again;
        const std::string written = mutators_to_text(set);
        if (!written.empty() && (!read_mutators_text(written, &again) || !mutators_equal(again, set))) {
            std::abort();
        }
    } else if (game_setup_extras().mutators_set != 0) {
        std::abort();
    }
    const bool read = read_mutators_record(data, size);
    if (read != mutator_record_size_ok(size) ||
        !(normalise_mutators(recorded_mutators().set) == recorded_mutators().set)) {
        std::abort();
    }
    return 0;
}
