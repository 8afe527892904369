/*
 * Keeps image entries in one vector indexed by id minus 999 and owns the blocks they point to.
 * Look-ups return pointers into that vector, so a later set that grows it can leave them dangling.
 */
#include "port/data/port_modimages.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "port/base/port_alloc.h"

namespace {

// Kept for the process's life and never destroyed: the engine may draw the frames until the very end.
std::vector<PortModImage>& images() {
    static auto* store = new std::vector<PortModImage>();
    return *store;
}

void free_blocks(PortModImage& image) {
    if (image.frames != nullptr) {
        kovel_free(image.frames, "port_modimages.cpp", __LINE__, 0);
    }
    for (void*& table : image.overlays) {
        if (table != nullptr) {
            kovel_free(table, "port_modimages.cpp", __LINE__, 0);
        }
    }
    // Nulls the freed pointers, so freeing the same entry again does nothing.
    image = PortModImage{};
}

}  // namespace

const PortModImage* find_mod_image(int32_t image_id) {
    // Widened first, since a very low id minus 999 would overflow 32 bits.
    const int64_t at = int64_t{image_id} - kModImageFirstId;
    if (at < 0 || at >= static_cast<int64_t>(images().size()) || !images()[static_cast<size_t>(at)].set) {
        return nullptr;
    }
    return &images()[static_cast<size_t>(at)];
}

bool set_mod_image(int32_t image_id, const PortModImage& image) {
    const int64_t at    = int64_t{image_id} - kModImageFirstId;
    PortModImage  taken = image;
    if (at < 0 || at >= kModImageIds) {
        free_blocks(taken);
        return false;
    }
    // Setting id 1001 first makes three entries; 999 and 1000 stay unset and look up as null.
    if (images().size() <= static_cast<size_t>(at)) {
        images().resize(static_cast<size_t>(at) + 1);
    }
    PortModImage& entry = images()[static_cast<size_t>(at)];
    // The old blocks go first, so `image` must not carry blocks this entry already holds.
    free_blocks(entry);
    entry     = taken;
    entry.set = true;
    return true;
}

void clear_mod_images() {
    for (PortModImage& image : images()) {
        free_blocks(image);
    }
    images().clear();
}

void drop_mod_images_from(int32_t image_id) {
    // Id 1001 keeps at most 999 and 1000; an id below 999 empties the store.
    const int64_t at = std::max<int64_t>(int64_t{image_id} - kModImageFirstId, 0);
    while (static_cast<int64_t>(images().size()) > at) {
        free_blocks(images().back());
        images().pop_back();
    }
}
