// Feeds arbitrary bytes to the loaders of a saved game's object tables (images, sprites, thingies, the
// flingy, in that order, each stopping the rest when it refuses), over the scene the seeds were saved
// from. Tables that load must save again.
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/fixture/fixture_engine_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fixture::EngineScene scene;
    static const bool           loaded = scene.load();
    if (!loaded) {
        __builtin_trap();
    }
    scene.restart();
    if (size == 0) {
        return 0;
    }
    FILE* file = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    const bool all = load_images(file) && load_sprites(file) && load_thingies(file) && load_flingies(file);
    std::fclose(file);
    if (all) {
        char*  buffer = nullptr;
        size_t length = 0;
        FILE*  out    = ::open_memstream(&buffer, &length);
        if (out != nullptr) {
            if (!(save_images(out) && save_sprites(out) && save_thingies(out) && save_flingies(out))) {
                std::abort();
            }
            std::fclose(out);
            std::free(buffer);
        }
    }
    return 0;
}
