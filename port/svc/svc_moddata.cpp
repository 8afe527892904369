/*
 * Answers questions about a mod's images from the record find_mod_image returns, where null means
 * no such image. An image with frames of its own has no shared base here, so mod_image_grp and
 * mod_image_shared_base never both give a result for one id.
 */
#include "port/svc/svc_moddata.h"

#include "port/data/port_modimages.h"

// --- images and animation scripts ---------------------------------------------------------------------
// The mods' built images, read from the mod images' table.
bool mod_image_has_32_directions(int image_id) {
    const PortModImage* image = find_mod_image(image_id);
    return image != nullptr && image->directions32;
}
const uint8_t* mod_overlay_block(int image_id, int kind) {
    const PortModImage* image = find_mod_image(image_id);
    // The kind indexes overlays directly, so a value out of range is turned away first.
    if (image == nullptr || kind < 0 || kind >= kModOverlayKinds) {
        return nullptr;
    }
    return static_cast<const uint8_t*>(image->overlays[static_cast<size_t>(kind)]);
}
const GrpHeader* mod_image_grp(int image_id) {
    const PortModImage* image = find_mod_image(image_id);
    return image != nullptr ? static_cast<const GrpHeader*>(image->frames) : nullptr;
}
int mod_image_shared_base(int image_id) {
    const PortModImage* image = find_mod_image(image_id);
    return image != nullptr && image->frames == nullptr ? image->shared_base : -1;
}
