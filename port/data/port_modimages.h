// The frames and overlay tables of the mods' new images (ids from 999), by image id - 999.
//
// An image either owns its frames (a frame set made from a GRP file or a picture sheet, with overlay tables
// made for it) or shares its base image's frames and overlays. The blocks are the tagged allocator's; an
// entry set again, or the store cleared, frees the blocks it owned.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t kModImageFirstId = 999;
inline constexpr int32_t kModImageIds     = 15385;

// The overlay tables of an image, in the engine's order of overlay kinds (CImage.h).
enum PortModOverlay : int {
    kModOverlayAttack      = 0,
    kModOverlayDamage      = 1,
    kModOverlaySpecial     = 2,
    kModOverlayLandingDust = 3,
    kModOverlayLiftoffDust = 4,
    kModOverlayShield      = 5,
    kModOverlayKinds       = 6,
};

struct PortModImage {
    bool                                set                  = false;
    void*                               frames               = nullptr;  // owned; null for a shared image
    int32_t                             shared_base          = -1;  // the image whose frames it shares, or -1
    int32_t                             frame_count          = 0;
    bool                                directions32         = false;
    int32_t                             damage_overlay_count = 0;
    std::array<void*, kModOverlayKinds> overlays{};  // owned
};

// find_mod_image: the entry of that image id; null for an id out of range or one never set.
const PortModImage* find_mod_image(int32_t image_id);
// set_mod_image: the entry of that id takes `image` (whose blocks it now owns), freeing what it owned before;
// false (and the blocks freed) for an id out of range.
bool set_mod_image(int32_t image_id, const PortModImage& image);
// clear_mod_images: every entry unset, its blocks freed.
void clear_mod_images();
// drop_mod_images_from: every entry of that id and above unset, its blocks freed (the new images of the reads
// a restore takes back).
void drop_mod_images_from(int32_t image_id);
