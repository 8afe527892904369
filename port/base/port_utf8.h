// The one check of a UTF-8 character's bytes, shared by the code-page conversions and the JSON texts: a
// header of its own so that whatever links either of them has it without the other's tables.
#pragma once

// utf8_sequence_length: 2, 3 or 4 for a well-formed multi-byte UTF-8 character at text (within end), else 0.
// The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
inline int utf8_sequence_length(const char* text, const char* end) {
    if (text == nullptr || end <= text) {
        return 0;
    }
    const auto* p    = reinterpret_cast<const unsigned char*>(text);
    const auto  room = end - text;
    const int   lead = p[0];
    int         length;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (room < length) {
        return 0;
    }
    int low = 0x80, high = 0xBF;
    if (lead == 0xE0) {
        low = 0xA0;
    } else if (lead == 0xED) {
        high = 0x9F;
    } else if (lead == 0xF0) {
        low = 0x90;
    } else if (lead == 0xF4) {
        high = 0x8F;
    }
    if (p[1] < low || p[1] > high) {
        return 0;
    }
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}
