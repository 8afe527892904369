// A small scene built in code for the image, script and sprite tests: one picture of 34 frames, a few
// images.dat and sprites.dat rows, a script assembled from text, a 64 × 64 tile map and fresh tables.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/group.h"
#include "engine/sprites/iscript.h"
#include "engine/world/map_state.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_iscript.h"

namespace test_scene {

struct Files {
    std::map<std::string, std::vector<uint8_t>> by_name;
    static bool read(const char* name, std::vector<uint8_t>* out, void* context) {
        auto* files = static_cast<Files*>(context);
        auto  found = files->by_name.find(name);
        if (found == files->by_name.end()) {
            return false;
        }
        *out = found->second;
        return true;
    }
};

// Frame f of the standard picture: 4 × 2 at (2, 3); row 0 is [-, f, f, -], row 1 is [7, 7, 7, f].
inline fixture::GrpFrameImage standard_frame(int f) {
    fixture::GrpFrameImage frame;
    frame.x      = 2;
    frame.y      = 3;
    frame.width  = 4;
    frame.height = 2;
    frame.pixels = {-1, static_cast<int16_t>(f), static_cast<int16_t>(f), -1, 7, 7,
                    7,  static_cast<int16_t>(f)};
    return frame;
}

inline std::vector<uint8_t> standard_grp(int frames = 34) {
    std::vector<fixture::GrpFrameImage> list;
    for (int f = 0; f < frames; ++f) {
        list.push_back(standard_frame(f));
    }
    return fixture::write_grp(8, 8, list);
}

struct Scene {
    Files                                files;
    std::vector<fixture::ImageDatEntry>  images  = std::vector<fixture::ImageDatEntry>(999);
    std::vector<fixture::SpriteDatEntry> sprites = std::vector<fixture::SpriteDatEntry>(517);
    fixture::AssembledIscript            script;

    Scene() {
        files.by_name["arr\\images.tbl"] = fixture::write_string_table({"pic.grp", "other.grp"});
        files.by_name["unit\\pic.grp"]   = standard_grp();
        files.by_name["unit\\other.grp"] = standard_grp(2);
        // Image 0: turns, clickable, full script, script 0. Image 1: the same picture, plain script 1.
        images[0]  = fixture::ImageDatEntry{1, 1, 1, 1, 0, 0, 0, 0, {}};
        images[1]  = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 1, {}};
        images[2]  = fixture::ImageDatEntry{2, 1, 1, 1, 0, 0, 0, 2, {}};
        sprites[0] = fixture::SpriteDatEntry{0, 0, 1, 0, 0};
        sprites[1] = fixture::SpriteDatEntry{0, 0, 0, 0, 0};
        sprites[2] = fixture::SpriteDatEntry{2, 0, 1, 0, 0};
    }

    // Loads everything; the script text must define the scripts that images.dat names.
    void load(const std::string& iscript_text, int image_capacity = 5000, int sprite_capacity = 2500) {
        script = fixture::assemble_iscript(iscript_text);
        ASSERT_EQ(script.error, "");
        ASSERT_TRUE(iscript_load(script.bytes));
        auto images_bytes  = fixture::write_images_dat(images);
        auto sprites_bytes = fixture::write_sprites_dat(sprites);
        ASSERT_TRUE(read_images_dat(images_bytes.data(), images_bytes.size()));
        ASSERT_TRUE(read_sprites_dat(sprites_bytes.data(), sprites_bytes.size()));
        std::string error;
        ASSERT_TRUE(load_image_pictures(&Files::read, &files, kImageIdsWithExpansion, &error)) << error;
        restart(image_capacity, sprite_capacity);
    }

    // A new game on the loaded data: fresh tables, the map, the random generator seeded with 1.
    void restart(int image_capacity = 5000, int sprite_capacity = 2500) {
        reset_engine_capacities();
        engine_capacities.images  = image_capacity;
        engine_capacities.sprites = sprite_capacity;
        set_map_size(64, 64);
        iscript_context = {};
        reset_images(false);
        reset_sprites();
        enable_game_random(true);
        seed_game_random(1);
    }

    ~Scene() {
        enable_game_random(false);
        reset_engine_capacities();
    }
};

}  // namespace test_scene
