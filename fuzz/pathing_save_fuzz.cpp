// Feeds arbitrary bytes to the loader of a saved game's pathing chunk, over the same small map the seeds
// were saved from (a chunk of another map's size is refused before anything else). A chunk the loader
// takes must save again into a chunk it takes too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/fixture/fixture_engine_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static test_support::PathTestMap map(64, 48);
    static const bool                published = [] {
        fixture::shape_pathing_map(map);
        map.publish();
        return ensure_path_records();
    }();
    if (!published) {
        __builtin_trap();
    }
    if (!load_pathing(data, size)) {
        return 0;
    }
    std::vector<uint8_t> again(pathing_save_size());
    if (save_pathing(again.data(), again.size()) && !load_pathing(again.data(), again.size())) {
        std::abort();
    }
    free_pathing_data();
    return 0;
}
