/*
 * Loads the picture and overlay files of the images and fills the global tables through which they
 * are reached. load_image_pictures takes file ids from the columns of images_dat, turns them into
 * names with the string table and reads each file through the caller's reader. The file contents
 * live in `blocks`, and the tables merely point into them. A load first frees the previous set and
 * a failed load frees what it had read, so the tables hold a complete set or nothing. Pointers
 * handed out by the lookups end with the next load or free.
 */
#include "engine/group.h"

#include <memory>

#include "engine/CImage.h"

namespace {

struct LoadedBlock {
    // Held through unique_ptr so that its address stays the same when `blocks` grows;
    // picture_blocks points at this very vector.
    std::vector<uint8_t> bytes;
};

// Blocks in load order; the tables hold pointers into them. A block is shared by every id naming its file.
std::vector<std::unique_ptr<LoadedBlock>> blocks;
const std::vector<uint8_t>*               picture_blocks[kClassicImageCount] = {};

uint16_t read16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The file name of a 1-based file id in a string table; empty when the table has no such string.
std::string string_of(const std::vector<uint8_t>& table, uint32_t id) {
    if (table.size() < 2 || id == 0) {
        return {};
    }
    uint32_t count = read16(table, 0);
    // The offset of string `id` lies at byte 2 × id, behind the count. Id 3 uses bytes 6 and 7, so
    // the table needs at least 8 bytes.
    if (id > count || 2 + 2 * static_cast<size_t>(id) > table.size()) {
        return {};
    }
    size_t      at = read16(table, 2 * static_cast<size_t>(id));
    std::string name;
    // Stops at the table's end too, so a last string without a terminator is cut there.
    while (at < table.size() && table[at] != 0) {
        name.push_back(static_cast<char>(table[at++]));
    }
    return name;
}

// One images_dat column of file ids and how to load it: pictures are widened by widen_grp_file,
// overlays are kept as raw bytes.
struct Group {
    const uint32_t* column;
    bool            widen;
    int             kind;  // overlay kind, or -1 for pictures
};

}  // namespace

// `context` is passed through to the reader unchanged. `error` may be null; a larger `count` is
// cut to the size of the tables.
bool load_image_pictures(GameFileReader read, void* context, int count, std::string* error) {
    free_image_pictures();
    if (count > kClassicImageCount) {
        count = kClassicImageCount;
    }
    std::vector<uint8_t> names;
    if (read == nullptr || !read("arr\\images.tbl", &names, context) || names.empty()) {
        if (error != nullptr) {
            *error = "cannot load arr\\images.tbl";
        }
        return false;
    }
    const Group groups[] = {
        {images_dat.grp, true, -1},
        {images_dat.attack_overlay, false, kOverlayAttack},
        {images_dat.damage_overlay, false, kOverlayDamage},
        {images_dat.special_overlay, false, kOverlaySpecial},
        {images_dat.landing_dust_overlay, false, kOverlayLandingDust},
        {images_dat.liftoff_dust_overlay, false, kOverlayLiftoffDust},
        {images_dat.shield_overlay, false, kOverlayShield},
    };
    for (const Group& group : groups) {
        for (int id = 0; id < count; ++id) {
            uint32_t file_id = group.column[id];
            // File id 0 means no file, and the entry stays null from the free at the start.
            if (file_id == 0) {
                continue;
            }
            int first = -1;
            // Looks for an earlier image with the same file id. If images 4 and 9 name the same
            // file, 9 takes over the pointers of 4. The search stays within one column, so a file
            // named in two columns is loaded for each.
            for (int earlier = 0; earlier < id && first < 0; ++earlier) {
                if (group.column[earlier] == file_id) {
                    first = earlier;
                }
            }
            if (first >= 0) {
                if (group.kind < 0) {
                    picture_blocks[id] = picture_blocks[first];
                    image_grps[id]     = image_grps[first];
                } else {
                    image_overlays[group.kind][id] = image_overlays[group.kind][first];
                }
                continue;
            }
            std::string          name = "unit\\" + string_of(names, file_id);
            auto                 made = std::make_unique<LoadedBlock>();
            std::vector<uint8_t> file;
            if (!read(name.c_str(), &file, context) || file.empty()) {
                if (error != nullptr) {
                    *error = "cannot load " + name;
                }
                free_image_pictures();
                return false;
            }
            if (group.widen) {
                made->bytes = widen_grp_file(file.data(), file.size(), true);
                if (made->bytes.empty()) {
                    if (error != nullptr) {
                        *error = "cannot load " + name;
                    }
                    free_image_pictures();
                    return false;
                }
                picture_blocks[id] = &made->bytes;
                image_grps[id]     = reinterpret_cast<const GrpHeader*>(made->bytes.data());
            } else {
                // Moved before the overlay entry is built, since the entry points into the final
                // buffer.
                made->bytes = std::move(file);
                image_overlays[group.kind][id] =
                    OverlayFile{made->bytes.data(), static_cast<uint32_t>(made->bytes.size())};
            }
            blocks.push_back(std::move(made));
        }
    }
    // Runs last, when the tables are complete.
    count_damage_points();
    return true;
}

void free_image_pictures() {
    // This invalidates the pointers in the tables, so the loop below must clear them before anyone
    // reads them again.
    blocks.clear();
    for (int id = 0; id < kClassicImageCount; ++id) {
        picture_blocks[id] = nullptr;
        image_grps[id]     = nullptr;
        for (auto& kind : image_overlays) {
            kind[id] = OverlayFile{};
        }
        image_damage_point_counts[id] = 0;
    }
}

int loaded_picture_block_count() {
    return static_cast<int>(blocks.size());
}

const std::vector<uint8_t>* image_picture_block(int image_id) {
    return image_id >= 0 && image_id < kClassicImageCount ? picture_blocks[image_id] : nullptr;
}

// Null when this image has no picture loaded or its picture has no frames.
const GrpFrame* image_584_first_frame() {
    const GrpHeader* grp = image_grps[584];
    return grp != nullptr && grp_frame_count(grp) > 0 ? &grp_frames(grp)[0] : nullptr;
}
