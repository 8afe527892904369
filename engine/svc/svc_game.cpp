#include "svc/svc_game.h"

#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"

void request_vision_frame() {
    svc_not_built(NOT_BUILT(6), "request_vision_frame");
}

bool hotkey_settings_in_use() {
    return false;
}
void remap_accelerator_entry(uint16_t*, uint16_t*, uint16_t) {}
