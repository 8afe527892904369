/*
 * Copies, joins, compares, searches, hashes and formats C strings within the sizes their callers
 * give, with a few std::string helpers at the end. The kovel_ routines test their pointers first
 * and record a null one in the last error; a size of 0 is no error and just gives 0. Case folding
 * goes through one ASCII helper, so hashes and comparisons do not change with the locale. Both
 * printf forms into a buffer end in kovel_str_vprintf, which settles the cut and the returned
 * length.
 */
#include "port/base/port_string.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/last_error.h"
#include "port/base/port_error.h"

namespace {

void report_missing_argument() {
    kovel_set_last_error(plat::kErrorInvalidParameter);
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes the sequence that starts with this lead byte takes; 0 for a byte that starts none.
uint32_t sequence_length(unsigned char lead) {
    // The lead ranges are those of valid UTF-8: 0xC0, 0xC1 and 0xF5 upwards start no sequence. The
    // 0 they get makes kovel_str_copy leave such bytes in place, as it does for plain ASCII.
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    return 0;
}

unsigned char fold_ascii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

}  // namespace

uint32_t kovel_str_copy(char* destination, const char* source, uint32_t size) {
    if (destination == nullptr || source == nullptr) {
        if (destination != nullptr && size > 0) {
            destination[0] = '\0';
        }
        report_missing_argument();
        return 0;
    }
    if (size == 0) {
        return 0;
    }
    uint32_t n = 0;
    while (n < size - 1 && source[n] != '\0') {
        destination[n] = source[n];
        ++n;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    // The first byte not copied tells whether the cut split a character: only a continuation byte
    // there can mean so. n > 0 because the steps below look at the byte before it.
    if (bytes[n] != 0 && is_continuation(bytes[n]) && n > 0) {
        // The cut fell inside a sequence: drop its lead and the continuation bytes copied after it, unless
        // the copied text holds nothing but continuation bytes (then there is no sequence to drop).
        uint32_t back = 0;
        // Steps back over at most three continuation bytes, the most a sequence has, to reach the
        // lead. With size 4 and the bytes 61 62 E2 82 AC, n is 3 and back stays 0, as E2 is the
        // lead itself.
        while (back < 3 && back < n && is_continuation(bytes[n - 1 - back])) {
            ++back;
        }
        if (back < n) {
            uint32_t lead_at = n - 1 - back;
            uint32_t needs   = sequence_length(bytes[lead_at]);
            // Bytes copied of the sequence against bytes it needs: in the example 1 < 3, so n
            // falls to 2 and "ab" remains. A sequence already complete, with a stray continuation
            // byte after it, is kept.
            if (back + 1 < needs) {
                n = lead_at;
            }
        }
    }
    destination[n] = '\0';
    return n;
}

uint32_t kovel_str_append(char* destination, const char* source, uint32_t size) {
    if (destination == nullptr || source == nullptr) {
        report_missing_argument();
        return 0;
    }
    if (size == 0) {
        return 0;
    }
    // Puts an end inside the buffer before strlen looks for one. With KOVEL_SIZE_UNKNOWN there is
    // no known last byte to write, so the destination must already be terminated.
    if (size != KOVEL_SIZE_UNKNOWN) {
        destination[size - 1] = '\0';
    }
    uint32_t length = static_cast<uint32_t>(std::strlen(destination));
    while (length < size - 1 && *source != '\0') {
        destination[length++] = *source++;
    }
    destination[length] = '\0';
    return length;
}

uint32_t kovel_str_len(const char* string) {
    if (string == nullptr) {
        report_missing_argument();
        return 0;
    }
    return static_cast<uint32_t>(std::strlen(string));
}

uint32_t kovel_str_printf(char* buffer, uint32_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    uint32_t written = kovel_str_vprintf(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

uint32_t kovel_str_vprintf(char* buffer, uint32_t size, const char* format, va_list arguments) {
    if (buffer == nullptr || format == nullptr) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        report_missing_argument();
        return 0;
    }
    if (size == 0) {
        return 0;
    }
    int wanted = std::vsnprintf(buffer, size, format, arguments);
    if (wanted < 0) {
        // An encoding fault: the runtime leaves the buffer undefined, the caller gets an empty text.
        buffer[0] = '\0';
        return 0;
    }
    // wanted leaves out the terminator, so a text of exactly size characters is cut too: size 8
    // and wanted 8 give 7.
    if (static_cast<uint32_t>(wanted) >= size) {
        buffer[size - 1] = '\0';
        return size - 1;
    }
    return static_cast<uint32_t>(wanted);
}

int kovel_str_compare(const char* a, const char* b, uint32_t count) {
    if (a == nullptr || b == nullptr) {
        report_missing_argument();
        // Gives -1 when only a is null, 1 when only b is, and 0 when both are.
        return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    }
    return std::strncmp(a, b, count);
}

int kovel_str_compare_i(const char* a, const char* b, uint32_t count) {
    if (a == nullptr || b == nullptr) {
        report_missing_argument();
        return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    }
    // Compared as unsigned bytes, so those from 0x80 up sort after ASCII. Folding is to upper
    // case, which puts "_" (0x5F) after the letters.
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char ca = fold_ascii(pa[i]);
        unsigned char cb = fold_ascii(pb[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        // The bytes are equal here, so both strings end together; going on would read past their
        // terminators.
        if (ca == 0) {
            break;
        }
    }
    return 0;
}

const char* kovel_str_chr(const char* string, char c) {
    if (string == nullptr) {
        report_missing_argument();
        return nullptr;
    }
    // strchr would find the terminator for c = 0 and return a pointer to it, so that case is
    // answered first.
    if (c == '\0') {
        return nullptr;
    }
    return std::strchr(string, c);
}

char* kovel_str_chr(char* string, char c) {
    // The cast to const char* picks the overload above; without it this one would call itself
    // without end.
    return const_cast<char*>(kovel_str_chr(static_cast<const char*>(string), c));
}

const char* kovel_str_find_last(const char* string, char c) {
    if (string == nullptr) {
        report_missing_argument();
        return nullptr;
    }
    if (c == '\0') {
        return nullptr;
    }
    return std::strrchr(string, c);
}

char* kovel_str_find_last(char* string, char c) {
    return const_cast<char*>(kovel_str_find_last(static_cast<const char*>(string), c));
}

char* kovel_str_upper(char* string) {
    if (string == nullptr) {
        report_missing_argument();
        return nullptr;
    }
    for (char* p = string; *p != '\0'; ++p) {
        *p = static_cast<char>(fold_ascii(static_cast<unsigned char>(*p)));
    }
    return string;
}

uint32_t kovel_str_hash(const char* string, uint32_t flags, uint32_t seed) {
    static constexpr uint32_t kMix[16] = {
        0x486E26EE, 0xDCAA16B3, 0xE1918EEF, 0x202DAFDB, 0x341C7DC7, 0x1C365303, 0x40EF2D37, 0x65FD5E49,
        0xD6057177, 0x904ECE93, 0x1C38024F, 0x98FD323B, 0xE3061AE7, 0xA39B0FA1, 0x9797F25F, 0xE4444563,
    };
    if (string == nullptr) {
        report_missing_argument();
        return 0;
    }
    // An empty string skips the loop and returns this starting value, the seed or its default.
    uint32_t s1 = seed != 0 ? seed : 0x7FED7FED;
    uint32_t s2 = 0xEEEEEEEE;
    for (const auto* p = reinterpret_cast<const unsigned char*>(string); *p != 0; ++p) {
        uint32_t c = *p;
        if ((flags & KOVEL_HASH_EXACT) == 0) {
            c = fold_ascii(static_cast<unsigned char>(c));
            if (c == '/') {
                c = '\\';
            }
        }
        // c is at most 255, so both indexes stay within 0 to 15. The sums wrap at 32 bits by the
        // rules of unsigned arithmetic, and s2 carries the earlier bytes on, so their order
        // counts.
        s1 = (kMix[c >> 4] - kMix[c & 15]) ^ (s2 + s1);
        s2 = c + 33 * s2 + s1 + 3;
    }
    // 0 is the engine's "no hash" in its tables.
    return s1 != 0 ? s1 : 1;
}

std::string string_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring pass uses up its argument list, so the writing pass needs a copy taken
    // beforehand.
    va_copy(again, arguments);
    const int   wanted = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text;
    if (wanted > 0) {
        text.resize(static_cast<size_t>(wanted));
        // The extra byte is the string's own terminator, which vsnprintf overwrites with another
        // NUL.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    va_end(arguments);
    return text;
}

bool is_picture_file_name(const std::string& name) {
    return plat::ascii_iends_with(name, ".png") || plat::ascii_iends_with(name, ".webp") ||
           plat::ascii_iends_with(name, ".tga");
}

bool secrets_equal(std::string_view given, std::string_view kept) {
    // Every byte of the given text is read, against the kept one's bytes in turn, whatever they hold.
    const size_t size = given.size();
    // A length difference is marked at the start because the loop alone could miss it: given
    // "abab" and kept "ab" match at every step once the index wraps.
    unsigned     diff = size == kept.size() ? 0u : 1u;
    for (size_t i = 0; i < size; ++i) {
        // An empty kept text would make the modulo divide by zero, so 0 stands in for its bytes.
        // Two empty texts compare equal.
        const unsigned char k = kept.empty() ? 0 : static_cast<unsigned char>(kept[i % kept.size()]);
        diff |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^ k);
    }
    // The compiler may not turn the loop into an early exit through the result's use alone.
    volatile unsigned result = diff;
    return result == 0;
}

std::string clock_text(uint64_t seconds) {
    const auto minutes = static_cast<unsigned long long>(seconds / 60);
    const auto rest    = static_cast<unsigned>(seconds % 60);
    // 59 seconds give "0:59" and 3,600 give "1:00:00"; 3,725 are 62 minutes and 5 seconds, shown
    // as "1:02:05".
    if (seconds < 3600) {
        return string_printf("%llu:%02u", minutes, rest);
    }
    return string_printf("%llu:%02u:%02u", minutes / 60, static_cast<unsigned>(minutes % 60), rest);
}
