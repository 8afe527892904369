// Feeds arbitrary bytes to the animation-script interpreter as iscript.bin: when the program holds the
// scripts the scene's images name, a sprite is made and stepped, and every animation is played and run for
// a few frames, so that jumps, operands and the id table are all read from the fuzzed bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/fixture/fixture_engine_scene.h"

namespace {

// An unknown script stops the program in a game; here it only ends this input.
void ignore_fatal(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fixture::EngineScene scene;
    static const bool           loaded = scene.load();
    if (!loaded) {
        __builtin_trap();
    }
    iscript_fatal = &ignore_fatal;
    // Small tables: a script that spawns overlays every frame fills them at once instead of stepping
    // hundreds of images through their step budgets for each input.
    scene.restart(24, 12);
    if (!iscript_load(std::vector<uint8_t>(data, data + size))) {
        return 0;
    }
    for (int id = 0; id < 3; ++id) {
        if (iscript_header_of(id) == 0) {
            return 0;
        }
    }
    CSprite* sprite = create_sprite(0, 200, 200, 0);
    if (sprite == nullptr) {
        return 0;
    }
    bool alive = true;
    for (int frame = 0; frame < 8 && alive; ++frame) {
        alive = sprite_step_images(sprite);
    }
    for (int animation = 0; animation < 28 && alive && sprite->primary != nullptr; ++animation) {
        if (!image_play_animation(sprite->primary, animation)) {
            break;
        }
        for (int frame = 0; frame < 4 && alive; ++frame) {
            alive = sprite_step_images(sprite);
        }
    }
    return 0;
}
