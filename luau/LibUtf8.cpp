// The utf8 library: char, charpattern, codes, codepoint, len and offset over UTF-8 byte strings. Code points
// run to U+10FFFF; an overlong or cut-off sequence is no code.
#include <cstdint>
#include <string>
#include <string_view>

#include "luau/LibSupport.h"
#include "luau/State.h"

namespace Luau {

namespace {

// Converts between code points and UTF-8 bytes and walks byte strings one sequence at a time.
// Positions that scripts pass count bytes from 1; relative resolves negative ones, and the
// functions then work with offsets from 0. decode checks and reads one sequence for codepoint, len
// and the codes iterator, while offset looks at continuation bits alone and does not validate.
// Several scans have no length test of their own and rely on the zero byte after the string's end,
// which is never a continuation byte.
constexpr uint32_t kMaxUnicode = 0x10FFFF;

bool is_continuation(const char* p) {
    return (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
}

// Decodes the sequence at s (the string's terminating zero stops a cut-off one); past it, or null when it is
// no code.
const char* decode(const char* s, uint32_t* out) {
    // The least code that needs each count of continuation bytes; a smaller result is overlong, as
    // with C0 80. The first entry is above every possible result, so a lone continuation byte,
    // which arrives with a count of 0, is rejected too.
    static const uint32_t kLeast[] = {~0u, 0x80, 0x800, 0x10000};
    unsigned int          c        = static_cast<unsigned char>(s[0]);
    uint32_t              res      = 0;
    if (c < 0x80) {
        res = c;
    } else {
        int count = 0;
        // Each 1 bit after the lead's first one calls for a continuation byte, and shifting c
        // brings the next such bit to 0x40. For E2 82 AC the loop runs twice and res becomes 0xAC.
        for (; c & 0x40; c <<= 1) {
            unsigned int cc = static_cast<unsigned char>(s[++count]);
            if ((cc & 0xC0) != 0x80) {
                return nullptr;
            }
            res = (res << 6) | (cc & 0x3F);
        }
        // Adds the lead's own payload bits, which the shifts have moved up by count, hence 5 more
        // per byte to make 6. In the example c & 0x7F is 8, and 8 << 10 is 0x2000, giving U+20AC.
        res |= (static_cast<uint32_t>(c & 0x7F) << (count * 5));
        // count > 3 is tested first, which keeps the index into kLeast within its four entries.
        if (count > 3 || res > kMaxUnicode || res < kLeast[count]) {
            return nullptr;
        }
        s += count;
    }
    *out = res;
    return s + 1;
}

// Expects a code no greater than kMaxUnicode, which utf8_char checks beforehand. 0x20AC takes the
// three-byte branch and gives E2 82 AC.
void encode(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// A position from 1, negative from the end (0 stays 0).
long relative(long pos, long len) {
    if (pos >= 0) {
        return pos;
    }
    // Too far back becomes 0, which the callers' range checks can tell from a real position: with
    // len 5, -5 gives 1 and -6 gives 0.
    if (-pos > len) {
        return 0;
    }
    return len + pos + 1;
}

int utf8_char(lua_State* L) {
    int         n = lua_gettop(L);
    std::string out;
    for (int i = 1; i <= n; ++i) {
        double code = check_number(L, i);
        // Written as a negated range so that NaN, which fails both comparisons, is refused before
        // the cast to an integer.
        if (!(code >= 0 && code <= kMaxUnicode)) {
            arg_error(L, i, "value out of range");
        }
        encode(out, static_cast<uint32_t>(code));
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int utf8_codepoint(lua_State* L) {
    std::string_view s   = check_string(L, 1);
    long             len = static_cast<long>(s.size());
    long             i   = relative(opt_int(L, 2, 1), len);
    // The end defaults to the start, which yields the one code beginning there.
    long             j   = relative(opt_int(L, 3, static_cast<int32_t>(i)), len);
    if (i < 1) {
        arg_error(L, 2, "out of range");
    }
    if (j > len) {
        arg_error(L, 3, "out of range");
    }
    if (i > j) {
        return 0;
    }
    // The range is measured in bytes, which is never fewer than its codes, so this bounds the
    // results and the stack space reserved below.
    if (j - i >= kMaxResults) {
        luaL_error(L, "string slice too long");
    }
    charge_steps(L, byte_steps(static_cast<size_t>(j - i + 1)));
    lua_checkstack(L, static_cast<int>(j - i + 1));
    int         n   = 0;
    const char* end = s.data() + j;
    // j limits where a sequence may begin, not where it ends: the last one is decoded whole even
    // if it runs past j.
    for (const char* p = s.data() + i - 1; p < end;) {
        uint32_t code = 0;
        p             = decode(p, &code);
        if (p == nullptr) {
            luaL_error(L, "invalid UTF-8 code");
        }
        lua_pushinteger(L, static_cast<int>(code));
        ++n;
    }
    return n;
}

int utf8_len(lua_State* L) {
    std::string_view s   = check_string(L, 1);
    long             len = static_cast<long>(s.size());
    long             i   = relative(opt_int(L, 2, 1), len);
    long             j   = relative(opt_int(L, 3, -1), len);
    // len + 1 is allowed, so that an empty string has the length 0 and is no error.
    if (i < 1 || i > len + 1) {
        arg_error(L, 2, "initial position out of string");
    }
    if (j > len) {
        arg_error(L, 3, "final position out of string");
    }
    charge_steps(L, byte_steps(s.size()));
    long n   = 0;
    long pos = i - 1;
    while (pos < j) {
        uint32_t    code = 0;
        const char* next = decode(s.data() + pos, &code);
        if (next == nullptr) {
            // For bad input the result is nil and the position, from 1, of the byte where the
            // undecodable sequence begins.
            lua_pushnil(L);
            lua_pushinteger(L, static_cast<int>(pos + 1));
            return 2;
        }
        pos = next - s.data();
        ++n;
    }
    lua_pushinteger(L, static_cast<int>(n));
    return 1;
}

int utf8_offset(lua_State* L) {
    std::string_view s    = check_string(L, 1);
    long             len  = static_cast<long>(s.size());
    long             n    = check_int(L, 2);
    // Counting forward starts at the first byte by default, counting backward just past the last.
    long             posi = relative(opt_int(L, 3, n >= 0 ? 1 : static_cast<int32_t>(len + 1)), len);
    if (posi < 1 || posi > len + 1) {
        arg_error(L, 3, "position out of range");
    }
    --posi;
    const char* p = s.data();
    charge_steps(L, byte_steps(s.size()));
    if (n == 0) {
        // With n at 0 the answer is the start of the character that contains the given byte.
        while (posi > 0 && is_continuation(p + posi)) {
            --posi;
        }
    } else {
        if (is_continuation(p + posi)) {
            luaL_error(L, "initial position is a continuation byte");
        }
        if (n < 0) {
            while (n < 0 && posi > 0) {
                do {
                    --posi;
                } while (posi > 0 && is_continuation(p + posi));
                ++n;
            }
        } else {
            // n = 1 means the character at the position itself, so one fewer is stepped over. In
            // the bytes 61 C3 A9, n = 2 gives 2 and n = 3 gives 4, just past the end.
            --n;
            while (n > 0 && posi < len) {
                do {
                    ++posi;
                } while (is_continuation(p + posi));
                --n;
            }
        }
    }
    // A count that is not used up means that the string ended first, and the result is nil.
    if (n == 0) {
        lua_pushinteger(L, static_cast<int>(posi + 1));
    } else {
        lua_pushnil(L);
    }
    return 1;
}

// Keeps no state: the loop's control value is the position of the previous character, 0 at the
// start. For the bytes 61 C3 A9 the controls 0, 1 and 2 give position 1, position 2 and the end.
int codes_step(lua_State* L) {
    std::string_view s   = check_string(L, 1);
    long             len = static_cast<long>(s.size());
    long             n   = static_cast<long>(check_int(L, 2)) - 1;
    if (n < 0) {
        n = 0;
    } else if (n < len) {
        // Leaves the previous character's first byte, then its continuation bytes.
        ++n;
        while (is_continuation(s.data() + n)) {
            ++n;
        }
    }
    if (n >= len) {
        return 0;
    }
    uint32_t code = 0;
    if (decode(s.data() + n, &code) == nullptr) {
        luaL_error(L, "invalid UTF-8 code");
    }
    lua_pushinteger(L, static_cast<int>(n + 1));
    lua_pushinteger(L, static_cast<int>(code));
    return 2;
}

// Returns what a generic for takes: the iterator, the string and the control value 0 that precedes
// the first position.
int utf8_codes(lua_State* L) {
    check_string(L, 1);
    lua_pushcfunction(L, codes_step, "codes");
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

}  // namespace

int luaopen_utf8(lua_State* L) {
    static const Reg utf8[] = {
        {"char", utf8_char},     {"codepoint", utf8_codepoint}, {"len", utf8_len},
        {"offset", utf8_offset}, {"codes", utf8_codes},         {nullptr, nullptr},
    };
    open_library(L, "utf8", utf8);
    // An array and not a pointer, so that sizeof counts the zero byte inside the set; a length
    // found with strlen would stop at it.
    static const char kPattern[] = "[\0-\x7F\xC2-\xF4][\x80-\xBF]*";
    lua_pushlstring(L, kPattern, sizeof kPattern - 1);
    lua_setfield(L, -2, "charpattern");
    return 1;
}

}  // namespace Luau
