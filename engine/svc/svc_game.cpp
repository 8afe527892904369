#include "svc/svc_game.h"

#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"

bool hotkey_settings_in_use() {
    return false;
}
void remap_accelerator_entry(uint16_t*, uint16_t*, uint16_t) {}
