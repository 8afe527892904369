#include "port/svc/svc_front.h"

#include "engine/svc/svc_missing.h"

// The front end is not built yet, so it never asks to be returned to.
bool take_front_return() {
    return false;
}

bool fallback_glyph(uint32_t, int, FontGlyph*) {
    svc_not_built("fallback_glyph");
    return false;
}

bool front_end_running() {
    return false;
}
intptr_t front_end_window_proc(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

// The front end's fallback fonts are not built, so no face is offered: the caller draws its own face's
// missing-glyph box. Said once, since the kit asks for every such character.
const stbtt_fontinfo* front_fallback_font(int code_point, int* glyph) {
    (void)code_point;
    if (glyph != nullptr) {
        *glyph = 0;
    }
    svc_not_built("the front end's fallback fonts");
    return nullptr;
}

void detect_korean_map_text(const uint8_t*, uint32_t, bool) {
    svc_not_built("detect_korean_map_text");
}
