/*
 * Fills image_grps and image_overlays, indexed by image id, from the files that images.dat names
 * through arr\images.tbl. The vector of blocks owns the memory and the tables only point into it,
 * so both are emptied together. A load starts with that clean-up, works through one images.dat
 * column at a time and finishes with count_damage_points. If it fails midway, the same clean-up
 * runs again and no half-filled table remains.
 */
#include "sprites/group.h"

#include <cstring>

#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "sprites/CImage.h"
#include "sprites/sprite_draw_events.h"

namespace {

constexpr const char* kTag = "group.cpp";

// The distinct blocks of the tagged allocator that the tables point into, in load order.
std::vector<void*> blocks;

// Low byte first. The caller must have checked that at + 1 lies inside the vector.
uint16_t read16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The file name of a 1-based file id in a string table; empty when the table has no such string.
std::string string_of(const std::vector<uint8_t>& table, uint32_t id) {
    if (table.size() < 2 || id == 0) {
        return {};
    }
    uint32_t count = read16(table, 0);
    // The table opens with a 16-bit count, then one 16-bit offset per string. Id 3 has its offset
    // in bytes 6 and 7, so the table must hold at least 8 bytes.
    if (id > count || 2 + 2 * static_cast<size_t>(id) > table.size()) {
        return {};
    }
    size_t      at = read16(table, 2 * static_cast<size_t>(id));
    std::string name;
    // An offset past the end gives an empty name, and a string without its closing zero stops at
    // the table's end.
    while (at < table.size() && table[at] != 0) {
        name.push_back(static_cast<char>(table[at++]));
    }
    return name;
}

// Pairs one images.dat column of file ids with the table it fills.
struct Group {
    const uint32_t* column;
    int             kind;  // overlay kind, or -1 for pictures
};

// Returns false in every case, so that a caller can report, clean up and leave in one statement.
bool fail(std::string* error, const std::string& name) {
    if (error != nullptr) {
        *error = "cannot load " + name;
    }
    free_image_pictures();
    return false;
}

}  // namespace

bool load_game_file_bytes(const char* name, std::vector<uint8_t>* out, void*) {
    void*    block = nullptr;
    uint32_t size  = 0;
    if (kovel_file_load(name, &block, &size, 0, nullptr) == 0 || block == nullptr) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    // The bytes are copied before the file layer's block is unloaded, so the caller's vector stays
    // valid on its own.
    out->assign(bytes, bytes + size);
    kovel_file_unload(block);
    return true;
}

bool load_image_pictures(GameFileReader read, void* context, int count, std::string* error,
                         void (*keep_alive)()) {
    // Releases an earlier load first. It also makes every entry null, which the ids skipped below
    // rely on.
    free_image_pictures();
    if (count > kClassicImageCount) {
        count = kClassicImageCount;
    }
    std::vector<uint8_t> names;
    if (read == nullptr || !read("arr\\images.tbl", &names, context) || names.empty()) {
        return fail(error, "arr\\images.tbl");
    }
    const Group groups[] = {
        {images_dat.grp, -1},
        {images_dat.attack_overlay, kOverlayAttack},
        {images_dat.damage_overlay, kOverlayDamage},
        {images_dat.special_overlay, kOverlaySpecial},
        {images_dat.landing_dust_overlay, kOverlayLandingDust},
        {images_dat.liftoff_dust_overlay, kOverlayLiftoffDust},
        {images_dat.shield_overlay, kOverlayShield},
    };
    std::vector<uint8_t> file;
    for (const Group& group : groups) {
        for (int id = 0; id < count; ++id) {
            // Called before the skips below, so ids without a file and ids that share one count as
            // progress too.
            if (keep_alive != nullptr) {
                keep_alive();
            }
            uint32_t file_id = group.column[id];
            if (file_id == 0) {
                continue;
            }
            int first = -1;
            // Looks for the file only in the same column, since pictures are stored widened and
            // overlays as raw bytes. If ids 4 and 9 both name file 20, id 9 finds 4, whose entry
            // is filled because ids are taken in rising order.
            for (int earlier = 0; earlier < id && first < 0; ++earlier) {
                if (group.column[earlier] == file_id) {
                    first = earlier;
                }
            }
            if (first >= 0) {
                if (group.kind < 0) {
                    image_grps[id] = image_grps[first];
                } else {
                    image_overlays[group.kind][id] = image_overlays[group.kind][first];
                }
                // Nothing is added to blocks for a shared file, which is what keeps it from being
                // freed twice.
                continue;
            }
            std::string name = "unit\\" + string_of(names, file_id);
            if (!read(name.c_str(), &file, context) || file.empty() || file.size() > KOVEL_MAX_BLOCK) {
                return fail(error, name);
            }
            if (group.kind < 0) {
                void* widened = widen_grp_bytes(file.data(), file.size());
                if (widened == nullptr) {
                    return fail(error, name);
                }
                blocks.push_back(widened);
                image_grps[id] = static_cast<const GrpHeader*>(widened);
            } else {
                // The vector named file is reused for the next read, so an overlay needs its own
                // copy.
                void* block = kovel_alloc(static_cast<uint32_t>(file.size()), kTag, __LINE__, 0);
                std::memcpy(block, file.data(), file.size());
                blocks.push_back(block);
                image_overlays[group.kind][id] =
                    OverlayFile{static_cast<const uint8_t*>(block), static_cast<uint32_t>(file.size())};
            }
        }
    }
    // Comes last, when the pictures and overlays of all columns are in place.
    count_damage_points();
    return true;
}

bool image_picture_files(GameFileReader read, void* context, std::vector<std::string>* names) {
    names->clear();
    std::vector<uint8_t> table;
    if (read == nullptr || !read("arr\\images.tbl", &table, context) || table.empty()) {
        return false;
    }
    // Covers every classic id, whatever count a load was given, and reads none of the picture
    // files themselves.
    names->resize(kClassicImageCount);
    for (int id = 0; id < kClassicImageCount; ++id) {
        (*names)[static_cast<size_t>(id)] = string_of(table, images_dat.grp[id]);
    }
    return true;
}

void free_image_pictures() {
    for (void* block : blocks) {
        // Listeners are told while the block still exists, so they can drop whatever they keep
        // under its address before the memory can be reused.
        picture_block_freed.raise({block});
        kovel_free(block, kTag, __LINE__, 0);
    }
    blocks.clear();
    // Runs over the full tables and not just the ids last loaded, so no pointer into a freed block
    // survives.
    for (int id = 0; id < kClassicImageCount; ++id) {
        image_grps[id] = nullptr;
        for (auto& kind : image_overlays) {
            kind[id] = OverlayFile{};
        }
        image_damage_point_counts[id] = 0;
    }
}

int loaded_picture_block_count() {
    return static_cast<int>(blocks.size());
}

const GrpFrame* image_584_first_frame() {
    const GrpHeader* grp = image_grps[584];
    // Null covers both an image that was not loaded and a picture with a frame count of zero.
    return grp != nullptr && grp_frame_count(grp) > 0 ? &grp_frames(grp)[0] : nullptr;
}
