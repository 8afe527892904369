#include "svc/svc_game.h"

#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"

// NOT_BUILT(22): the player's hotkey remapping belongs to the settings: none is in use.
bool hotkey_settings_in_use() {
    return false;
}
// NOT_BUILT(22): no remapping, so every accelerator keeps its base key.
void remap_accelerator_entry(uint16_t*, uint16_t*, uint16_t) {}
