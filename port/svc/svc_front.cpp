#include "port/svc/svc_front.h"

#include <cstddef>

#include "engine/svc/svc_missing.h"

// The front end is not built yet, so it never asks to be returned to. (NOT_BUILT(21))
bool take_front_return() {
    return false;
}

bool fallback_glyph(uint32_t, int, FontGlyph*) {
    svc_not_built(NOT_BUILT(21), "fallback_glyph");
    return false;
}

// The front end's fallback fonts are not built, so no face is offered: the caller draws its own face's
// missing-glyph box. Said once, since the kit asks for every such character.
const stbtt_fontinfo* front_fallback_font(int code_point, int* glyph) {
    (void)code_point;
    if (glyph != nullptr) {
        *glyph = 0;
    }
    svc_not_built(NOT_BUILT(21), "the front end's fallback fonts");
    return nullptr;
}

void detect_korean_map_text(const uint8_t*, uint32_t, bool) {
    svc_not_built(NOT_BUILT(21), "detect_korean_map_text");
}

int decode_text_char(const char* text, const char* end, uint32_t* code_point) {
    const auto*     u      = reinterpret_cast<const uint8_t*>(text);
    const ptrdiff_t room   = end - text;
    uint32_t        cp     = room > 0 ? u[0] : 0;
    int             length = 1;
    if (room > 0) {
        const int want = u[0] >= 0xF0 && u[0] < 0xF5   ? 4
                         : u[0] >= 0xE0                ? 3
                         : u[0] >= 0xC2 && u[0] < 0xE0 ? 2
                                                       : 1;
        if (want > 1 && room >= want && u[0] < 0xF5) {
            uint32_t value = u[0] & (0xFF >> (want + 1));
            bool     ok    = true;
            for (int i = 1; i < want && ok; ++i) {
                ok    = (u[i] & 0xC0) == 0x80;
                value = (value << 6) | (u[i] & 0x3F);
            }
            if (ok) {
                cp     = value;
                length = want;
            }
        }
    }
    if (code_point != nullptr) {
        *code_point = cp;
    }
    return length;
}

const char* text_cut_point(const char* text, const char* limit) {
    const char* p = text;
    while (p < limit) {
        const auto lead = static_cast<uint8_t>(*p);
        const int  want = lead >= 0xF0 && lead < 0xF5   ? 4
                          : lead >= 0xE0                ? 3
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                                                        : 1;
        if (p + want > limit) {
            break;  // a character that the limit cuts
        }
        p += decode_text_char(p, limit, nullptr);
    }
    return p;
}

void set_text_scale(int percent) {
    (void)percent;
    svc_not_built(NOT_BUILT(21), "set_text_scale");
}

// NOT_BUILT(21): the home screen's cards, plate and notes are not built yet.
bool front_home_screen_built() {
    return false;
}

int front_skirmish_screen(int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(21),
                       "the new front end's skirmish screen (the classic create game screen shows)");
    return -1;
}

int front_replays_screen() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(21),
                       "the new front end's replays screen (the classic create game screen shows)");
    return -1;
}

bool front_start_prepared() {
    svc_not_built(NOT_BUILT(21), "the new front end's prepared start");
    return false;
}

// NOT_BUILT(21): no front end hands over a single-player start or a set-up choice.
bool front_handed_single_player() {
    return false;
}

// NOT_BUILT(21)
const char* front_pending_setup_choice() {
    return nullptr;
}
