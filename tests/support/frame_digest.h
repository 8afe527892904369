// The frame digest: one 64-bit hash of the simulation's state after a frame, the tests' oracle of
// determinism. It runs over the tables in their saved forms (links written as table indexes, so the same
// state gives the same bytes in every process), the unit records' game fields with their links as unit
// indexes, the synced random generator's state and its draw count.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/motion/COrder.h"
#include "engine/motion/saved_objects.h"
#include "engine/pathing/sai_LoadSave.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace test_support {

inline uint64_t fnv_bytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ p[i]) * 0x100000001B3ull;
    }
    return h;
}

// The saved forms of the object tables, in one byte string; the image and sprite tables only
// `with_display`.
inline std::vector<uint8_t> saved_object_tables(bool with_display = true) {
    // In memory: a digest a frame wrote and read back tens of megabytes through a temporary file.
    char*  data = nullptr;
    size_t size = 0;
    FILE*  out  = open_memstream(&data, &size);
    EXPECT_NE(out, nullptr);
    if (out == nullptr) {
        return {};
    }
    std::string error;
    if (with_display) {
        EXPECT_TRUE(save_images(out, &error)) << error;
        EXPECT_TRUE(save_sprites(out, &error)) << error;
    }
    EXPECT_TRUE(save_flingies(out, &error)) << error;
    EXPECT_TRUE(save_thingies(out, &error)) << error;
    EXPECT_TRUE(save_bullets(out, &error)) << error;
    EXPECT_TRUE(save_orders(out, &error)) << error;
    EXPECT_EQ(std::fclose(out), 0);
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(data),
                               reinterpret_cast<const uint8_t*>(data) + size);
    std::free(data);
    if (const uint32_t pathing = pathing_save_size(); pathing != 0) {
        const size_t at = bytes.size();
        bytes.resize(at + pathing);
        if (!save_pathing(bytes.data() + at, pathing)) {
            bytes.resize(at);
        }
    }
    return bytes;
}

inline uint64_t unit_fields_digest(uint64_t h, bool with_sprites);

inline uint64_t frame_digest() {
    uint64_t                   h      = 0xCBF29CE484222325ull;
    const std::vector<uint8_t> tables = saved_object_tables();
    h                                 = fnv_bytes(h, tables.data(), tables.size());
    return unit_fields_digest(h, false);
}

// synced_frame_digest: the frame digest of what every copy of a network game shares. The image and sprite
// tables also hold what only this copy shows: the local player's selection marks (circles, team circles,
// bars, their slot and timer), each image's redraw mark and its place on the map and on this copy's screen,
// which are brought up to date only for the rows a copy draws (a copy that draws nothing keeps an image's
// place from its creation). In their place each unit's sprite and its images give their other fields; an
// image's place follows from its sprite's position, its offsets and its frame, all of which count.
inline uint64_t synced_frame_digest() {
    uint64_t                   h      = 0xCBF29CE484222325ull;
    const std::vector<uint8_t> tables = saved_object_tables(false);
    h                                 = fnv_bytes(h, tables.data(), tables.size());
    return unit_fields_digest(h, true);
}

// The units' game fields (links as unit indexes), with their sprites' shared fields when asked, then the
// synced random generator's state and draw count.
inline uint64_t unit_fields_digest(uint64_t h, bool with_sprites) {
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        const CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        if (u == nullptr || u->sprite == nullptr) {
            continue;
        }
        const int32_t fields[] = {i,
                                  u->unit_type,
                                  u->owner,
                                  u->hit_points,
                                  u->shields,
                                  u->position_x,
                                  u->position_y,
                                  u->current_speed,
                                  u->facing,
                                  u->order_id,
                                  u->order_state,
                                  u->order_timer,
                                  u->ground_cooldown,
                                  static_cast<int32_t>(unit_index(u->order_target_unit)),
                                  static_cast<int32_t>(unit_index(u->auto_target))};
        h                      = fnv_bytes(h, fields, sizeof fields);
        if (with_sprites) {
            const CSprite* sp       = u->sprite;
            const int32_t  shared[] = {sp->sprite_id,    sp->player, sp->visibility, sp->elevation,
                                       sp->flags & 0xF0, sp->x,      sp->y};
            h                       = fnv_bytes(h, shared, sizeof shared);
            for (const CImage* image = sp->first_image; image != nullptr; image = image->next) {
                const int32_t look[] = {image->image_id, image->direction, image->flags & ~kImageRedraw,
                                        image->x_offset, image->y_offset,  image->frameset,
                                        image->frame};
                h                    = fnv_bytes(h, look, sizeof look);
            }
        }
    }
    const uint32_t random[2] = {get_random_state(), static_cast<uint32_t>(get_random_draw_count())};
    return fnv_bytes(h, random, sizeof random);
}

// expect_same_digests: two runs' digests, entry by entry; the first entry that parts is named.
inline void expect_same_digests(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b,
                                const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << what << ": the digests part at entry " << i;
    }
}

/*
==========
digests_in_fresh_process

Runs `game` in a fresh copy of the test program (run_in_child) and returns the digests it gave there, so a
test can compare them with its own. In the copy itself it returns nothing: the copy's test then ends.
==========
*/
inline std::optional<std::vector<uint64_t>> digests_in_fresh_process(
    const std::function<std::vector<uint64_t>()>& game) {
    TempFolder        tmp;
    const std::string out = tmp / "digests.bin";
    // The copy runs the test from its start too: it keeps the parent's path (setenv without overwrite).
    ::setenv("VANTRELL_DIGEST_OUT", out.c_str(), 0);
    run_in_child([&game] {
        const std::vector<uint64_t> digests = game();
        std::vector<uint8_t>        bytes(digests.size() * sizeof(uint64_t));
        if (!bytes.empty()) {
            std::memcpy(bytes.data(), digests.data(), bytes.size());
        }
        ASSERT_TRUE(plat::write_file_atomic(std::getenv("VANTRELL_DIGEST_OUT"), bytes.data(), bytes.size()));
    });
    if (std::getenv("VANTRELL_TEST_CHILD") != nullptr) {
        return std::nullopt;
    }
    ::unsetenv("VANTRELL_DIGEST_OUT");
    std::vector<uint8_t> bytes;
    if (!plat::read_file(out, bytes)) {
        ADD_FAILURE() << "the fresh copy wrote no digests";
        return std::vector<uint64_t>{};
    }
    std::vector<uint64_t> theirs(bytes.size() / sizeof(uint64_t));
    if (!theirs.empty()) {
        std::memcpy(theirs.data(), bytes.data(), theirs.size() * sizeof(uint64_t));
    }
    return theirs;
}

}  // namespace test_support
