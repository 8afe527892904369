/*
 * Reads text whose bytes may be UTF-8, code page 949 pairs or Windows-1252, and checks, cuts or
 * converts it on whole characters. The strict UTF-8 check at the top serves utf8_valid_text and
 * the two cutting functions below it. Those and cp949_to_utf8 do not consult the Korean flag,
 * while decode_text_char does, and text_cut_point through it, so the flag has to be set before
 * either reads a map's texts. detect_korean_strings derives the flag from the map's string table.
 */
#include "port/base/port_cp949.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "port/base/port_json.h"

namespace {

// The length of the well-formed UTF-8 character at p (at most n bytes there), 0 when none starts there.
size_t utf8_char_length(const unsigned char* p, size_t n) {
    const unsigned c = p[0];
    if (c < 0x80) {
        return 1;
    }
    size_t   length = 0;
    uint32_t least  = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms of ASCII, and leads above 0xF4 pass
    // U+10FFFF, so both fall to the last branch.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, least = 0x10000;
    } else {
        return 0;
    }
    if (length > n) {
        return 0;
    }
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. EA B0
    // 80 gives 0xA, then 0x2B0, then 0xAC00.
    uint32_t code = c & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    // Bytes of the right shape can still be wrong: E0 80 80 decodes to 0, below 0x800; ED A0 80
    // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string utf8_valid_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t l = utf8_char_length(p + i, text.size() - i);
        if (l == 0) {
            append_utf8(0xFFFD, out);
            // Steps over one byte only, so a good character right after a broken lead is kept: E2
            // 41 becomes U+FFFD and A.
            ++i;
        } else {
            out.append(text.substr(i, l));
            i += l;
        }
    }
    return out;
}

size_t utf8_cut_size(std::string_view text, size_t most) {
    const auto* p   = reinterpret_cast<const unsigned char*>(text.data());
    size_t      end = 0;
    while (end < text.size()) {
        size_t l = utf8_char_length(p + end, text.size() - end);
        if (l == 0) {
            l = 1;  // a stray byte is one character of its own
        }
        // With three-byte characters and most = 4, the first ends at 3 and the second would end at
        // 6, so the result is 3.
        if (end + l > most) {
            break;
        }
        end += l;
    }
    return end;
}

void copy_utf8_cut(char* field, size_t size, std::string_view text) {
    if (size == 0) {
        return;
    }
    // One byte is held back for the NUL; a size of 0 would wrap here, hence the return above.
    const size_t end = utf8_cut_size(text, size - 1);
    std::memcpy(field, text.data(), end);
    field[end] = '\0';
}

namespace {

// Main thread only: the map loader sets it, the classic text drawing reads it.
bool korean_text = false;

// A text's bytes up to end, or, without an end, up to four bytes that stop at a NUL.
const char* bounded_end(const char* text, const char* end) {
    if (end != nullptr) {
        return end;
    }
    const char* p = text;
    while (p < text + 4 && *p != '\0') {
        ++p;
    }
    return p;
}

uint32_t utf8_code_point(const unsigned char* p, int length) {
    uint32_t code = p[0] & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    return code;
}

}  // namespace

uint32_t cp949_pair_code_point(uint8_t lead, uint8_t trail) {
    // Keeps the index inside the table: the last pair, FE FE, gives 125 * 190 + 189 = 23939, the
    // last of 23940 entries.
    if (lead < 0x81 || lead > 0xFE || trail < 0x41 || trail > 0xFE) {
        return 0;
    }
    return kCp949Table[(lead - 0x81) * kCp949Trails + (trail - 0x41)];
}

int unicode_to_cp1252(uint32_t code_point) {
    if (code_point >= 160 && code_point <= 255) {
        return static_cast<int>(code_point);
    }
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        const uint32_t c = cp1252_code_point(static_cast<uint8_t>(byte));
        if (c != 0 && c != static_cast<uint32_t>(byte) && c == code_point) {
            return byte;
        }
    }
    return -1;
}

bool korean_text_flag() {
    return korean_text;
}

void set_korean_text_flag(bool korean) {
    korean_text = korean;
}

void detect_korean_strings(const uint8_t* table, uint32_t size, bool wide_offsets) {
    // Cleared first, so each early return leaves the flag off instead of keeping an earlier map's
    // answer.
    korean_text           = false;
    const uint32_t stride = wide_offsets ? 4 : 2;
    if (table == nullptr || size < stride) {
        return;
    }
    auto entry = [&](uint32_t i) {
        uint32_t v = 0;
        for (uint32_t b = 0; b < stride; ++b) {
            v |= uint32_t(table[i * stride + b]) << (8 * b);
        }
        return v;
    };
    // The count cannot name more entries than the table holds.
    const uint32_t count = std::min<uint32_t>(entry(0), size / stride - 1);
    // Entry 0 is the count, so the offsets begin at entry 1: ten bytes of 16-bit entries hold at
    // most four.
    for (uint32_t s = 1; s <= count; ++s) {
        const uint32_t offset = entry(s);
        if (offset >= size) {
            continue;
        }
        const auto* start = reinterpret_cast<const char*>(table + offset);
        const auto* nul   = static_cast<const char*>(std::memchr(start, 0, size - offset));
        if (nul == nullptr || nul == start || nul - start > 4096) {
            continue;
        }
        bool high = false, all_utf8 = true, utf8_hangul = false, all_pairs = true, pair_hangul = false;
        for (const char* p = start; p < nul;) {
            const auto byte = static_cast<uint8_t>(*p);
            if (byte < 0x80) {
                ++p;
                continue;
            }
            high             = true;
            const int length = utf8_sequence_length(p, nul);
            if (length > 0) {
                utf8_hangul = utf8_hangul || is_hangul_syllable(utf8_code_point(
                                                 reinterpret_cast<const unsigned char*>(p), length));
            } else {
                all_utf8 = false;
            }
            // Looked up even where UTF-8 was read, since all_pairs judges the string if a later
            // byte breaks the UTF-8 reading.
            const uint32_t pair = p + 1 < nul ? cp949_pair_code_point(byte, static_cast<uint8_t>(p[1])) : 0;
            if (pair != 0) {
                pair_hangul = pair_hangul || is_hangul_syllable(pair);
            } else {
                all_pairs = false;
            }
            p += length > 0 ? length : pair != 0 ? 2 : 1;
        }
        // Pure ASCII decides nothing, and either reading must hold for the whole string and yield
        // a Hangul syllable, since accented Latin bytes can form defined pairs too. B0 A1 is not
        // UTF-8 but is the pair for U+AC00, so it sets the flag.
        if (high && ((all_utf8 && utf8_hangul) || (!all_utf8 && all_pairs && pair_hangul))) {
            korean_text = true;
            return;
        }
    }
}

int decode_text_char(const char* text, const char* end, uint32_t* code_point) {
    end          = bounded_end(text, end);
    // At a NUL or at the end this gives 0 with a length of 1, so callers test for the end
    // themselves before stepping.
    uint32_t cp  = end > text ? static_cast<uint8_t>(text[0]) : 0;
    int      len = 1;
    if (cp >= 0x80) {
        // UTF-8 is tried first, so the flag changes only the reading of bytes that are not UTF-8.
        if (const int l = utf8_sequence_length(text, end); l > 0) {
            cp  = utf8_code_point(reinterpret_cast<const unsigned char*>(text), l);
            len = l;
        } else if (korean_text && end - text >= 2) {
            if (const uint32_t pair =
                    cp949_pair_code_point(static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1]));
                pair != 0) {
                cp  = pair;
                len = 2;
            }
        }
    }
    if (code_point != nullptr) {
        *code_point = cp;
    }
    return len;
}

const char* text_cut_point(const char* text, const char* limit) {
    const char* p = text;
    while (p < limit && *p != '\0') {
        // Read past the limit to see a character's whole length, so that one the limit cuts is left out.
        const char* q    = p;
        const char* look = p + 4;
        while (q < look && *q != '\0') {
            ++q;
        }
        const int length = decode_text_char(p, q, nullptr);
        if (p + length > limit) {
            break;
        }
        p += length;
    }
    return p;
}

std::string cp949_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* p   = text.data();
    const char* end = text.data() + text.size();
    while (p < end && *p != '\0') {
        const auto byte = static_cast<uint8_t>(*p);
        if (byte < 32) {
            ++p;  // control bytes: the classic texts' colour codes and line breaks have no place here
            continue;
        }
        if (byte < 0x80) {
            out.push_back(*p++);
            continue;
        }
        if (const int l = utf8_sequence_length(p, end); l > 0) {
            out.append(p, static_cast<size_t>(l));
            p += l;
            continue;
        }
        // The flag is not consulted, so only Hangul pairs count; the lead of another pair is read
        // as a Windows-1252 byte, and an undefined pair's 0 fails the same test.
        if (p + 1 < end) {
            if (const uint32_t pair = cp949_pair_code_point(byte, static_cast<uint8_t>(p[1]));
                is_hangul_syllable(pair)) {
                append_utf8(pair, out);
                p += 2;
                continue;
            }
        }
        // A byte that Windows-1252 leaves undefined keeps its own value as the code point.
        const uint32_t c = cp1252_code_point(byte);
        append_utf8(c != 0 ? c : byte, out);
        ++p;
    }
    return out;
}
