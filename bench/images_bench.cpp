/*
 * Times two per-frame jobs of the sprite engine: stepping image scripts, and collecting and
 * sorting sprites for drawing. Both benchmarks first build their data tables, picture and scripts
 * in memory, then reset the engine's capacities, map, images and sprites before creating sprites.
 * The engine state is global and shared by the two, so each sets up what it relies on instead of
 * trusting what the other left. Creating sprites depends on the loaded tables, which is why a
 * failed build ends the run early.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/map/los.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/group.h"
#include "engine/sprites/iscript.h"
#include "engine/world/map_state.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_iscript.h"

namespace {

// Stands in for the game's archive: build_scene fills it and read_bench_file serves it by exact
// name, backslashes included. Building again overwrites the same keys, so repeated runs do not
// pile up entries.
std::map<std::string, std::vector<uint8_t>> bench_files;

// Hands the loader a copy of the stored bytes; for an unknown name it returns false and leaves out
// as it was.
bool read_bench_file(const char* name, std::vector<uint8_t>* out, void*) {
    auto found = bench_files.find(name);
    if (found == bench_files.end()) {
        return false;
    }
    *out = found->second;
    return true;
}

// A scene of 1,250 sprites with four images each, all running a script that waits every other frame,
// flips offsets, draws from the synced random and changes frames: the shape of a busy battle's images.
bool build_scene() {
    std::vector<fixture::GrpFrameImage> frames;
    for (int f = 0; f < 34; ++f) {
        fixture::GrpFrameImage frame;
        frame.width  = 16;
        frame.height = 16;
        // The 256 pixels are 16 x 16, and each carries its frame's number, so frame 5 is filled
        // with 5 and no two frames are alike.
        frame.pixels.assign(256, static_cast<int16_t>(f));
        frames.push_back(frame);
    }
    bench_files["arr\\images.tbl"] = fixture::write_string_table({"unit.grp"});
    bench_files["unit\\unit.grp"]  = fixture::write_grp(32, 32, frames);
    // Only images 0 and 1 are given values; the other entries keep their defaults and just fill
    // the table to its length.
    std::vector<fixture::ImageDatEntry> images(999);
    images[0] = fixture::ImageDatEntry{1, 1, 1, 1, 0, 0, 0, 0, {}};
    images[1] = fixture::ImageDatEntry{1, 1, 0, 1, 0, 0, 0, 1, {}};
    std::vector<fixture::SpriteDatEntry> sprites(517);
    sprites[0]                              = fixture::SpriteDatEntry{0, 0, 1, 0, 0};
    // The start block of script 0 adds three images of id 1, two by imgol and one by imgul, so a
    // sprite holds four with its main one. It then runs on into walk. Both randcondjmp and
    // waitrand draw random numbers, so the path through the script depends on the seed.
    fixture::AssembledIscript script        = fixture::assemble_iscript(R"(
.script 0 12
.anim Init start
.anim Walking walk
start: imgol 1 0 0
       imgul 1 0 0
       imgol 1 2 2
walk:  playfram 17
       setpos 1 0
       wait 1
       randcondjmp 40 turn
       playfram 0
       setpos 0 1
       wait 1
       goto walk
turn:  playfram 34
       waitrand 1 2
       goto walk
.script 1 12
.anim Init over
.anim Walking over
over:  followmaingraphic
       wait 1
       goto over
)");
    auto                      images_bytes  = fixture::write_images_dat(images);
    auto                      sprites_bytes = fixture::write_sprites_dat(sprites);
    std::string               error;
    // The steps run left to right and stop at the first failure, so nothing is loaded from a
    // script that did not assemble.
    return script.error.empty() && iscript_load(script.bytes) &&
           read_images_dat(images_bytes.data(), images_bytes.size()) &&
           read_sprites_dat(sprites_bytes.data(), sprites_bytes.size()) &&
           load_image_pictures(&read_bench_file, nullptr, kImageIdsWithExpansion, &error);
}

// Stepping every image's update routine and script is the hot loop of each simulation frame.
void BM_StepFiveThousandImages(benchmark::State& state) {
    if (!build_scene()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    // The draw order benchmark lowers the image capacity to 2,500, too few for this scene's 5,000,
    // so the capacities are restored before the tables are reset.
    reset_engine_capacities();
    set_map_size(256, 256);
    reset_images(false);
    reset_sprites();
    enable_game_random(true);
    // A fixed seed makes each run of the benchmark start from the same random sequence.
    seed_game_random(7);
    std::vector<CSprite*> scene;
    for (int i = 0; i < 1250; ++i) {
        // The multipliers scatter sprites repeatably over 16 to 8015 on both axes: i = 100 lands
        // at 1716, 6116.
        CSprite* sprite = create_sprite(0, 16 + (i * 97) % 8000, 16 + (i * 61) % 8000, i % 8);
        if (sprite == nullptr) {
            state.SkipWithError("the image table filled up early");
            return;
        }
        sprite_play_animation(sprite, kAnimationWalking, true);
        scene.push_back(sprite);
    }
    for (auto _ : state) {
        for (CSprite* sprite : scene) {
            sprite_step_images(sprite);
        }
    }
    // Counts the images really in use, a check on the fixed 5,000 per iteration assumed below.
    state.counters["images"] = static_cast<double>(engine_capacities.images - image_free_count());
    state.SetItemsProcessed(state.iterations() * 5000);
    enable_game_random(false);
}
BENCHMARK(BM_StepFiveThousandImages)->Unit(benchmark::kMicrosecond);

// Sorting the sprites in view into draw order runs once per drawn frame.
void BM_DrawOrderOfAFullTable(benchmark::State& state) {
    if (!build_scene()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    reset_engine_capacities();
    // Has to come before reset_images, so that the table is reset with this capacity in place.
    engine_capacities.images = 2500;
    set_map_size(256, 256);
    reset_images(false);
    reset_sprites();
    for (int i = 0; i < 2500; ++i) {
        create_sprite(1, 16 + (i * 97) % 8000, 16 + (i * 61) % 8000, i % 8);
    }
    view_unseen_bits = 0xFF;
    for (auto _ : state) {
        collect_visible_sprites(0, 255);
        int drawn = 0;
        // The first call starts the sorted walk and the second continues it until null; counting
        // visits every sprite in the order.
        for (CSprite* s = draw_order_sorted(); s != nullptr; s = draw_order_next()) {
            ++drawn;
        }
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_DrawOrderOfAFullTable)->Unit(benchmark::kMicrosecond);

}  // namespace
