#include "port/svc/svc_presenter.h"

#include "engine/svc/svc_missing.h"

void invalidate_screen_rect(int, int, int, int) {
    svc_not_built("invalidate_screen_rect");
}
void blit_image_frame(const CImage*, const GrpFrame*) {
    svc_not_built("blit_image_frame");
}

bool record_scene_bitmap(uint8_t*, const uint8_t*, int, int, int, int, const uint8_t*, int) {
    // Without a GPU scene every copy is drawn into the 8-bit frame, which is the classic behaviour.
    return false;
}
