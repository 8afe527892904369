#include "port/base/port_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <utility>

#include "platform/ascii.h"
#include "platform/numbers.h"
#include "port/base/port_alloc.h"
#include "port/base/port_utf8.h"

namespace {

// The kind, flag and offset packed together, the 16-byte text and the one-pointer lists keep a value to this
// size (see the header).
static_assert(sizeof(PortJsonText) == 16);
static_assert(sizeof(PortJson) <= 48);

const PortJson kSharedAbsent{};

// The reader's one cursor. `end` is where the text stops; reading there yields the terminating 0, so the
// rules that speak of "the NUL at the end" hold for both entry points.
struct JsonCursor {
    const char* at     = nullptr;
    const char* start  = nullptr;
    const char* end    = nullptr;
    int32_t     beyond = 0;  // steps taken past the end, over the terminating 0 that is not there
    std::string error;       // the first fault's message; empty until then
    std::string escaped;     // a string with escapes, gathered here before it is placed in its value

    // The item count of the last array and the last object closed at each depth. Siblings are mostly of
    // one shape (the records of a table, the points of a path), so the next container at that depth is
    // built in place in one allocation of that size, without a gathering copy or a chain of regrowths. A
    // guess that was too large is given back when the container closes.
    size_t last_elements[kJsonMaxDepth + 2] = {};
    size_t last_members[kJsonMaxDepth + 2]  = {};
};

// The first byte of eight that ends a plain run of a string (a quote, a backslash or a control byte), as
// its index; 8 when there is none. Bit tricks on a word: only the lowest flagged byte is exact, and that is
// the one wanted.
inline unsigned plain_run_length8(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    constexpr uint64_t kOnes  = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    uint64_t           quote  = word ^ (kOnes * '"');
    uint64_t           slash  = word ^ (kOnes * '\\');
    uint64_t           found =
        ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | ((word - kOnes * 0x20) & ~word);
    found &= kHighs;
    return found == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(found)) / 8;
}

// The end of the plain run that starts at `at` (a quote, a backslash, a control byte or the text's end). The
// scan keeps its place in a register; the word's count is exact, so a run that ends inside a word needs no
// look at single bytes.
inline const char* plain_run_end(const char* at, const char* end) {
    while (end - at >= 8) {
        unsigned length = plain_run_length8(at);
        at += length;
        if (length < 8) {
            return at;
        }
    }
    while (at < end) {
        unsigned char b = static_cast<unsigned char>(*at);
        if (b < 0x20 || b == '"' || b == '\\') {
            break;
        }
        ++at;
    }
    return at;
}

// Steps over one byte, also over the virtual 0 at the end, which fault positions count.
void advance(JsonCursor& c) {
    if (c.at < c.end) {
        ++c.at;
    } else {
        ++c.beyond;
    }
}

unsigned char peek(const JsonCursor& c) {
    return c.at < c.end ? static_cast<unsigned char>(*c.at) : 0;
}

int32_t position(const JsonCursor& c) {
    return static_cast<int32_t>(c.at - c.start);
}

// Only the first fault counts: later routines unwinding past it must not replace its message.
bool fail(JsonCursor& c, const char* message) {
    if (c.error.empty()) {
        c.error = message;
    }
    return false;
}

bool is_json_space(unsigned char b) {
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

void skip_space(JsonCursor& c) {
    while (c.at < c.end && is_json_space(static_cast<unsigned char>(*c.at))) {
        ++c.at;
    }
}

// json_read_hex4
// Reads exactly four hex digits; the cursor stops on the first byte that is none.
bool json_read_hex4(JsonCursor& c, uint32_t& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = plat::hex_digit_value(peek(c));
        if (digit < 0) {
            return fail(c, "a bad \\u escape");
        }
        code = (code << 4) | static_cast<uint32_t>(digit);
        ++c.at;
    }
    return true;
}

// json_parse_string_rest
// The rest of a string from the cursor, resolving escapes onto `out`; leaves the cursor behind the closing
// quote.
bool json_parse_string_rest(JsonCursor& c, std::string& out) {
    for (;;) {
        // Plain runs between the escapes are appended whole.
        const char* run = c.at;
        const char* at  = plain_run_end(run, c.end);
        c.at            = at;
        out.append(run, static_cast<size_t>(at - run));

        unsigned char b = peek(c);
        if (b == '"') {
            ++c.at;
            return true;
        }
        if (b < 0x20) {
            advance(c);
            return fail(c, "a string not closed");
        }
        // A backslash.
        ++c.at;
        unsigned char e = peek(c);
        advance(c);
        switch (e) {
            case '"':
            case '/':
            case '\\':
                out.push_back(static_cast<char>(e));
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                uint32_t code = 0;
                if (!json_read_hex4(c, code)) {
                    return false;
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (peek(c) == '\\' && c.at + 1 < c.end && c.at[1] == 'u') {
                        c.at += 2;
                        uint32_t low = 0;
                        if (!json_read_hex4(c, low)) {
                            return false;
                        }
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            append_utf8(0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00), out);
                        } else {
                            append_utf8(0xFFFD, out);
                            // The second code is not paired again with what follows it.
                            append_utf8((low >= 0xD800 && low <= 0xDBFF) ? 0xFFFD : low, out);
                        }
                    } else {
                        append_utf8(0xFFFD, out);
                    }
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    append_utf8(0xFFFD, out);
                } else {
                    append_utf8(code, out);
                }
                break;
            }
            default:
                return fail(c, "a bad escape");
        }
    }
}

// json_utf8_to
// One code point as UTF-8 at `out` (1 to 4 bytes, as append_utf8 writes it); the end of what was written.
inline char* json_utf8_to(uint32_t code_point, char* out) {
    if (code_point < 0x80) {
        *out++ = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code_point >> 6));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point <= 0xFFFF) {
        *out++ = static_cast<char>(0xE0 | (code_point >> 12));
        *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code_point >> 18));
        *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

// Four hex digits at `at` as a code, or -1 when one of them is none.
inline int32_t json_hex4_at(const char* at) {
    int32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = plat::hex_digit_value(static_cast<unsigned char>(at[i]));
        if (digit < 0) {
            return -1;
        }
        code = (code << 4) | digit;
    }
    return code;
}

// json_decode_escapes
// The inside of a string, from `run` to its closing quote at `end`, with its escapes resolved as
// json_parse_string_rest resolves them, written from `out` on; the end of what was written. Null for
// anything that is not a well-formed escape or plain byte, which the byte-by-byte reading then names. What
// is written is never longer than what is read: an escape of two bytes gives one, one of six at most three,
// a pair of twelve four or six.
char* json_decode_escapes(const char* run, const char* end, char* out) {
    for (;;) {
        const char* plain = plain_run_end(run, end);
        std::memcpy(out, run, static_cast<size_t>(plain - run));
        out += plain - run;
        run = plain;
        if (run == end) {
            return out;
        }
        if (*run != '\\' || end - run < 2) {
            return nullptr;
        }
        const char e = run[1];
        run += 2;
        switch (e) {
            case '"':
            case '/':
            case '\\':
                *out++ = e;
                break;
            case 'b':
                *out++ = '\b';
                break;
            case 'f':
                *out++ = '\f';
                break;
            case 'n':
                *out++ = '\n';
                break;
            case 'r':
                *out++ = '\r';
                break;
            case 't':
                *out++ = '\t';
                break;
            case 'u': {
                const int32_t code = end - run >= 4 ? json_hex4_at(run) : -1;
                if (code < 0) {
                    return nullptr;
                }
                run += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end - run >= 6 && run[0] == '\\' && run[1] == 'u') {
                        const int32_t low = json_hex4_at(run + 2);
                        if (low < 0) {
                            return nullptr;
                        }
                        run += 6;
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            out = json_utf8_to(0x10000 + static_cast<uint32_t>(code - 0xD800) * 0x400 +
                                                   static_cast<uint32_t>(low - 0xDC00),
                                               out);
                        } else {
                            out = json_utf8_to(0xFFFD, out);
                            // The second code is not paired again with what follows it.
                            out = json_utf8_to(
                                (low >= 0xD800 && low <= 0xDBFF) ? 0xFFFD : static_cast<uint32_t>(low), out);
                        }
                    } else {
                        out = json_utf8_to(0xFFFD, out);
                    }
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    out = json_utf8_to(0xFFFD, out);
                } else {
                    out = json_utf8_to(static_cast<uint32_t>(code), out);
                }
                break;
            }
            default:
                return nullptr;
        }
    }
}

// json_parse_escaped_string
// A string whose plain run from `run` stopped at `at` on anything but its closing quote. When the string
// closes (each backslash stepped over with the byte behind it), it is resolved in one pass into the reader's
// gathering room, which is as long as the string, and copied into `out` once. Otherwise, and for a bad
// escape, it is read byte by byte, and placed in `out` also when it fails (a failed string keeps what was
// read before the fault). Out of the readers' loops, which most strings leave by the quick path.
[[gnu::noinline]] bool json_parse_escaped_string(JsonCursor& c, const char* run, const char* at,
                                                 PortJsonText& out) {
    const char* end = at;
    while (end < c.end && *end == '\\' && c.end - end >= 2) {
        end = plain_run_end(end + 2, c.end);
    }
    if (end < c.end && *end == '"') {
        // Room for 16 more, so that a short result is placed as the quick path places a short string.
        const auto bound = static_cast<size_t>(end - run) + 16;
        if (c.escaped.size() < bound) {
            c.escaped.resize(bound);
        }
        char* room = c.escaped.data();
        if (const char* written = json_decode_escapes(run, end, room)) {
            const auto size = static_cast<size_t>(written - room);
            if (size <= PortJsonText::kInline) {
                out.assign_short(room, size);
            } else {
                out.assign(room, size);
            }
            c.at = end + 1;
            return true;
        }
    }
    c.escaped.assign(run, static_cast<size_t>(at - run));
    c.at          = at;
    const bool ok = json_parse_string_rest(c, c.escaped);
    out.assign(c.escaped.data(), c.escaped.size());
    return ok;
}

// json_parse_string
// Cursor on the opening quote; leaves it behind the closing one. Bytes from 0x80 up pass unchecked. Most
// strings hold no escape: they are copied once from the text into their place, a short one without a call.
inline bool json_parse_string(JsonCursor& c, PortJsonText& out) {
    const char* run = c.at + 1;
    const char* at  = plain_run_end(run, c.end);
    if (at < c.end && *at == '"') [[likely]] {
        const auto size = static_cast<size_t>(at - run);
        if (size <= PortJsonText::kInline && c.end - run >= 16) {
            out.assign_short(run, size);
        } else {
            out.assign(run, size);
        }
        c.at = at + 1;
        return true;
    }
    return json_parse_escaped_string(c, run, at, out);
}

constexpr double kExactTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool is_digit(char b) {
    return b >= '0' && b <= '9';
}

constexpr uint64_t kTens[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The number of digits that open eight bytes (little-endian: the first byte lowest), 0 to 8. A byte is a
// digit when it is 0x30 to 0x39; the test works on every byte at once and no carry crosses between bytes,
// since the sum of a masked byte and 0x76 stays below 0x100.
inline unsigned digit_run_length8(uint64_t word) {
    constexpr uint64_t kLows  = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    uint64_t           off    = word ^ 0x3030303030303030ull;  // a digit's byte becomes its value
    uint64_t           beyond = (((off & kLows) + 0x7676767676767676ull) | off) & kHighs;
    return beyond == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(beyond)) / 8;
}

// The value of eight digit bytes, the first the most significant: pairs, then fours, then the eight are
// put together by three multiplications.
inline uint64_t eight_digits_value(uint64_t word) {
    word = ((word & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    word = ((word & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((word & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// json_read_digits
// Reads a run of digits onto `digits` (as further decimal places) and returns how many there were; the
// cursor stops on the first byte that is none. Eight bytes are taken at a time where the text has them, so
// a run's length costs no branch per digit. Past 19 digits the value wraps, and callers refuse it then.
inline int json_read_digits(const char*& at, const char* end, uint64_t& digits) {
    int count = 0;
    while (end - at >= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        unsigned length = digit_run_length8(word);
        if (length == 0) {
            return count;
        }
        // The run's bytes moved to the top of the word; the zero bytes below them read as leading zeros.
        uint64_t value = eight_digits_value(word << (8 * (8 - length)));
        digits         = digits * kTens[length] + value;
        at += length;
        count += static_cast<int>(length);
        if (length < 8) {
            return count;
        }
    }
    while (at < end && is_digit(*at)) {
        digits = digits * 10 + static_cast<uint64_t>(*at - '0');
        ++at;
        ++count;
    }
    return count;
}

// A power of ten as a 128-bit significand and a power of two: 10^q lies within one unit of the last of the
// 128 bits of (high:low) * 2^exponent, and is exactly that for 0 <= q <= 55 (5^q fits in 128 bits).
struct TenPower {
    uint64_t high     = 0;  // its top bit set
    uint64_t low      = 0;
    int32_t  exponent = 0;
};

// The powers kept: below the least, any significand below 2^64 gives zero; above the most, an infinity.
constexpr int kLeastTen = -342;
constexpr int kMostTen  = 308;

struct TenPowers {
    TenPower at[kMostTen - kLeastTen + 1];
};

// A whole number of 32-bit limbs (lowest first), wide enough for 2^1023 and for 5^308.
constexpr int kPowerLimbs = 32;

// The top 128 bits of a limb number, and the index of its top bit.
constexpr TenPower top_bits_of(const uint32_t (&limbs)[kPowerLimbs], int& top) {
    int limb = kPowerLimbs - 1;
    while (limbs[limb] == 0) {
        --limb;
    }
    int bit = 31;
    while ((limbs[limb] >> bit) == 0) {
        --bit;
    }
    top = limb * 32 + bit;
    // Bit i of the result is bit (top - 127 + i) of the number; those below bit 0 are zeros.
    uint64_t half[2] = {0, 0};
    for (int i = 0; i < 128; ++i) {
        const int from = top - 127 + i;
        if (from >= 0 && ((limbs[from / 32] >> (from % 32)) & 1u) != 0) {
            half[i / 64] |= uint64_t{1} << (i % 64);
        }
    }
    TenPower power;
    power.high = half[1];
    power.low  = half[0];
    return power;
}

// Whole powers from 5^q multiplied up exactly; fractional ones from floor(2^1023 / 5^k), divided down by
// five at a time (a floor of a floor is the floor of the whole quotient), which keeps at least 228 bits.
constexpr TenPowers make_ten_powers() {
    TenPowers powers{};
    uint32_t  five[kPowerLimbs] = {1};
    for (int q = 0; q <= kMostTen; ++q) {
        int      top             = 0;
        TenPower power           = top_bits_of(five, top);
        power.exponent           = top - 127 + q;
        powers.at[q - kLeastTen] = power;
        uint64_t carry           = 0;
        for (uint32_t& limb : five) {
            const uint64_t product = uint64_t{limb} * 5 + carry;
            limb                   = static_cast<uint32_t>(product);
            carry                  = product >> 32;
        }
    }
    uint32_t share[kPowerLimbs] = {};
    share[kPowerLimbs - 1]      = 0x80000000u;
    for (int k = 1; k <= -kLeastTen; ++k) {
        uint64_t rest = 0;
        for (int i = kPowerLimbs - 1; i >= 0; --i) {
            const uint64_t part = (rest << 32) | share[i];
            share[i]            = static_cast<uint32_t>(part / 5);
            rest                = part % 5;
        }
        int      top              = 0;
        TenPower power            = top_bits_of(share, top);
        power.exponent            = top - 127 - 1023 - k;
        powers.at[-k - kLeastTen] = power;
    }
    return powers;
}

constexpr TenPowers kTenPowers = make_ten_powers();

// decimal_to_double
// significand * 10^scale correctly rounded, for a significand that is not zero. The significand, shifted up
// to its top bit, times the power's 128 bits is a 192-bit product whose top 128 bits lie within two units of
// the exact value's (the power is off by less than one unit of its last bit and the significand is below
// 2^64), so they settle the rounding unless they lie that close to a halfway point between two doubles.
// There, and where the result is subnormal or beyond the largest double, false: the standard conversion
// decides. For 0 <= scale <= 55 the power and so the product are exact: a halfway point is a true tie, and
// goes to the even mantissa as the standard conversion rounds it.
inline bool decimal_to_double(uint64_t significand, int scale, double& out) {
    if (scale < kLeastTen || scale > kMostTen) {
        return false;
    }
    const TenPower&         power     = kTenPowers.at[scale - kLeastTen];
    const int               lead      = __builtin_clzll(significand);
    const uint64_t          w         = significand << lead;
    const unsigned __int128 upper     = static_cast<unsigned __int128>(w) * power.high;
    const unsigned __int128 lower     = static_cast<unsigned __int128>(w) * power.low;
    const unsigned __int128 top       = upper + (lower >> 64);  // the product's top 128 of 192 bits
    const auto              high      = static_cast<uint64_t>(top >> 64);
    const auto              middle    = static_cast<uint64_t>(top);
    const int               upper_bit = static_cast<int>(high >> 63);
    const int               shift     = 10 + upper_bit;  // what lies below the 53 bits of the double
    uint64_t                mantissa  = high >> shift;
    const uint64_t          rest      = high & ((uint64_t{1} << shift) - 1);
    const uint64_t          half      = uint64_t{1} << (shift - 1);
    bool                    up        = false;
    if (scale >= 0 && scale <= 55) {
        // The product is exact: a tie is a tie and goes to the even mantissa.
        up = rest > half ||
             (rest == half && ((middle | static_cast<uint64_t>(lower)) != 0 || (mantissa & 1) != 0));
    } else {
        if ((rest == half && middle <= 2) || (rest == half - 1 && middle >= ~uint64_t{0} - 2)) {
            return false;
        }
        up = rest >= half;
    }
    int exponent = 190 + upper_bit + power.exponent - lead + 1023;  // biased
    if (exponent <= 0) {
        return false;
    }
    mantissa += up ? 1 : 0;
    if (mantissa == (uint64_t{1} << 53)) {
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent >= 2047) {
        return false;
    }
    const uint64_t bits = (static_cast<uint64_t>(exponent) << 52) | (mantissa & ((uint64_t{1} << 52) - 1));
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

// decimal_value
// digits * 10^scale as a double. When the digits are below 2^53 and the power of ten is exact (up to
// 10^22), one multiplication or division of two exact doubles is the correctly rounded value, the one the
// standard conversion gives; other powers take the power's 128 bits (decimal_to_double). False where only
// the standard conversion can tell: results near a halfway point, subnormal or out of range.
inline bool decimal_value(uint64_t digits, int scale, double& value) {
    if (digits == 0 || scale == 0) {
        value = static_cast<double>(digits);  // a whole number: the conversion rounds as the reading would
        return true;
    }
    if (digits <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        value = scale < 0 ? static_cast<double>(digits) / kExactTens[-scale]
                          : static_cast<double>(digits) * kExactTens[scale];
        return true;
    }
    return decimal_to_double(digits, scale, value);
}

enum class ShortNumber {
    kRead,     // the value and its end are known
    kRefused,  // a form for the standard conversion (a bare point or exponent, hexadecimal, a hard value)
    kLonger,   // a run too long for one word: the general reading takes it
};

// json_read_short_number
// The commonest forms from three words read once: a whole part and a fraction of up to seven digits and an
// exponent of up to four, each run's length and the byte that ends it taken from the word in a register
// rather than read again from the text, so that each step of the number waits on one load only. `at` is on
// the first digit with at least 32 bytes of text behind it; it moves to the number's end when read.
[[gnu::always_inline]] inline ShortNumber json_read_short_number(const char*& at, double& value) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    const unsigned whole = digit_run_length8(word);
    if (whole == 0 || whole == 8) {
        return ShortNumber::kLonger;
    }
    uint64_t    digits = eight_digits_value(word << (8 * (8 - whole)));
    const char* next   = at + whole;
    unsigned    stop   = static_cast<unsigned>(word >> (8 * whole)) & 0xFF;
    int         scale  = 0;
    if (stop == '.') {
        std::memcpy(&word, next + 1, 8);
        const unsigned fraction = digit_run_length8(word);
        if (fraction == 0) {
            return ShortNumber::kRefused;
        }
        if (fraction == 8) {
            return ShortNumber::kLonger;
        }
        digits = digits * kTens[fraction] + eight_digits_value(word << (8 * (8 - fraction)));
        scale  = -static_cast<int>(fraction);
        next += 1 + fraction;
        stop = static_cast<unsigned>(word >> (8 * fraction)) & 0xFF;
    }
    if ((stop | 0x20) == 'e') {
        std::memcpy(&word, next + 1, 8);
        const unsigned sign    = static_cast<unsigned>(word) & 0xFF;
        const unsigned signed_ = sign == '-' || sign == '+' ? 1 : 0;
        word >>= 8 * signed_;  // the zero byte moved in at the top ends the run like any non-digit
        const unsigned length = digit_run_length8(word);
        if (length == 0) {
            return ShortNumber::kRefused;
        }
        if (length > 4) {
            return ShortNumber::kLonger;
        }
        const auto exponent = static_cast<int>(eight_digits_value(word << (8 * (8 - length))));
        scale += sign == '-' ? -exponent : exponent;
        next += 1 + signed_ + length;
        stop = static_cast<unsigned>(word >> (8 * length)) & 0xFF;
    }
    if ((stop | 0x20) == 'x' || !decimal_value(digits, scale, value)) {
        return ShortNumber::kRefused;
    }
    at = next;
    return ShortNumber::kRead;
}

// json_read_plain_number
// The common decimal forms in one pass: up to 19 digits with an optional fraction and exponent, read as an
// integer and a power of ten (decimal_value). Anything else (hexadecimal, a bare point or exponent, more
// digits, values only the standard conversion can tell) is left to it: false, and the cursor has not moved.
bool json_read_plain_number(JsonCursor& c, double& out) {
    const char* at       = c.at;
    const char* end      = c.end;
    bool        negative = *at == '-';
    at += negative ? 1 : 0;
    double value = 0.0;
    if (end - at >= 32) {
        const ShortNumber read = json_read_short_number(at, value);
        if (read == ShortNumber::kRead) {
            out  = negative ? -value : value;
            c.at = at;
            return true;
        }
        if (read == ShortNumber::kRefused) {
            return false;
        }
    }
    uint64_t digits = 0;
    int      count  = json_read_digits(at, end, digits);
    int      scale  = 0;
    if (at < end && *at == '.') {
        ++at;
        if (at >= end || !is_digit(*at)) {
            return false;
        }
        int fraction = json_read_digits(at, end, digits);
        count += fraction;
        scale -= fraction;
    }
    if (at < end && (*at == 'e' || *at == 'E')) {
        const char* mark          = at + 1;
        bool        exponent_down = mark < end && *mark == '-';
        mark += (mark < end && (*mark == '-' || *mark == '+')) ? 1 : 0;
        if (mark >= end || !is_digit(*mark)) {
            return false;
        }
        int exponent = 0;
        while (mark < end && is_digit(*mark)) {
            if (exponent > 1000) {
                return false;
            }
            exponent = exponent * 10 + (*mark - '0');
            ++mark;
        }
        scale += exponent_down ? -exponent : exponent;
        at = mark;
    }
    if (count > 19 || (at < end && (*at == 'x' || *at == 'X')) || !decimal_value(digits, scale, value)) {
        return false;
    }
    out  = negative ? -value : value;
    c.at = at;
    return true;
}

// The standard conversion's forms, hexadecimal and out-of-range magnitudes included. The quick decimal
// conversion covers nearly every number; what it refuses goes to the locale-free strtod, on a bounded
// copy because the text need not end in a NUL.
bool json_read_number(JsonCursor& c, double& out) {
    if (json_read_plain_number(c, out)) {
        return true;
    }
    auto [ptr, ec] = std::from_chars(c.at, c.end, out, std::chars_format::general);
    bool hex_form  = ec == std::errc() && ptr < c.end && (*ptr == 'x' || *ptr == 'X');
    if (ec == std::errc() && !hex_form) {
        c.at = ptr;
        return true;
    }
    const char* run = c.at;
    while (run < c.end) {
        char b    = *run;
        bool part = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F') || b == 'x' ||
                    b == 'X' || b == 'p' || b == 'P' || b == '.' || b == '+' || b == '-';
        if (!part) {
            break;
        }
        ++run;
    }
    std::string copy(c.at, run);
    char*       stop = nullptr;
    out              = plat::strtod_classic(copy.c_str(), &stop);
    c.at += (stop - copy.c_str());
    return true;
}

bool json_parse_value(JsonCursor& c, PortJson& out, int depth);

// keep_size
// A closed container's size becomes the guess for its next sibling; room it was given beyond a quarter more
// than it holds goes back, so that a wrong guess never keeps more than that.
template <typename T>
void keep_size(PortJsonList<T>& items, size_t& guess) {
    guess = items.size();
    if (items.capacity() > items.size() + items.size() / 4 + 1) {
        items.shrink_to_fit();
    }
}

// make_room
// Before an item is added to a full container of many items: room for as many more as the rest of the text
// holds at the rate of the items so far, so that a long array (a document's table of records, a height
// map's rows) grows in two or three steps instead of a doubling chain, each step a move of every item so
// far onto fresh pages. The step is held between twice and eight times the size, so that a container that
// ends long before the text does is never given more than that; short ones grow as the vector grows them.
// The document's own container (depth 0) holds all the rest of the text but its closing spaces, so its
// step is the estimate alone: a height map's 10 MB of rows then grows once, from 256 items to its end.
template <typename T>
void make_room(PortJsonList<T>& items, const JsonCursor& c, const char* opened, int depth) {
    constexpr size_t kManyItems = 256;
    const size_t     size       = items.size();
    if (size < kManyItems || size != items.capacity()) {
        return;
    }
    const auto used = static_cast<size_t>(c.at - opened);
    const auto left = static_cast<size_t>(c.end - c.at);
    size_t more = used == 0 ? size : static_cast<size_t>(static_cast<unsigned __int128>(size) * left / used);
    more += more / 16 + 1;  // the rate of the first items is not exact for the rest
    more = depth == 0 ? std::max(more, size) : std::clamp(more, size, 7 * size);
    items.reserve(size + more);
}

// json_open_container
// Cursor on the opening bracket or brace. Steps over it and the whitespace behind it; true when the
// container closes at once, the cursor then behind the closer.
bool json_open_container(JsonCursor& c, char closer) {
    ++c.at;
    skip_space(c);
    if (peek(c) == static_cast<unsigned char>(closer)) {
        ++c.at;
        return true;
    }
    return false;
}

// json_another_item
// After an element or member: true when a comma says another follows. Otherwise `closed` tells whether the
// closer ended the container; anything else is the fault named by `message`.
bool json_another_item(JsonCursor& c, char closer, const char* message, bool& closed) {
    skip_space(c);
    unsigned char b = peek(c);
    if (b == ',') {
        ++c.at;
        return true;
    }
    if (b == static_cast<unsigned char>(closer)) {
        ++c.at;
        closed = true;
    } else {
        fail(c, message);
    }
    return false;
}

// A new item, made straight in the place that asks for one: the result of a conversion initialises its
// destination directly. The values are default-initialised, each field set once: a value-initialised one
// (what emplace_back() makes) is first cleared byte by byte, and one moved from a blank costs the move.
struct FreshValue {
    operator PortJson() const {
        PortJson value;
        return value;
    }
};
struct FreshMember {
    operator PortJsonMember() const {
        PortJsonMember member;
        return member;
    }
};

// json_take_short_number
// A short number read in its container's own loop, the commonest item of long arrays: from the separator to
// the number's end the cursor takes no trip through json_parse_value. False, the cursor unmoved, for every
// other value, which json_parse_value then reads. The item must lie within the nesting limit.
[[gnu::always_inline]] inline bool json_take_short_number(JsonCursor& c, PortJson& out) {
    const char*         at       = c.at;
    const unsigned char b        = c.end - at >= 33 ? static_cast<unsigned char>(*at) : 0;
    const bool          negative = b == '-';
    if (!negative && !(b >= '0' && b <= '9')) {
        return false;
    }
    at += negative ? 1 : 0;
    double value = 0.0;
    if (json_read_short_number(at, value) != ShortNumber::kRead) {
        return false;
    }
    out.offset = position(c);
    out.kind   = kJsonNumber;
    out.number = negative ? -value : value;
    c.at       = at;
    return true;
}

// json_take_number_run
// After a short number of an array: the short numbers that follow it, each behind a bare comma, read in one
// loop with the place kept in a register, without the trips through the separator and space steps of the
// array's own loop. A height map's rows and a sample table are such runs. The loop takes items only while
// the array has room, so that a full array still grows in the array's loop, sized from the rest of the
// text. The cursor stops on the comma in front of the first item it does not take (one behind a space,
// another kind of value, a long or unusual number), or on the byte behind the last number.
inline void json_take_number_run(JsonCursor& c, PortJsonList<PortJson>& items) {
    const char* at    = c.at;
    const char* end   = c.end;
    const char* start = c.start;
    // The short reading wants 32 bytes behind the first digit, which lies at most two behind the comma.
    while (items.size() < items.capacity() && end - at >= 34 && *at == ',') {
        const char* number   = at + 1;
        const bool  negative = *number == '-';
        const char* digits   = number + (negative ? 1 : 0);
        if (!is_digit(*digits)) {
            break;
        }
        double value = 0.0;
        if (json_read_short_number(digits, value) != ShortNumber::kRead) {
            break;
        }
        PortJson& item = items.emplace_back(FreshValue{});
        item.offset    = static_cast<int32_t>(number - start);
        item.kind      = kJsonNumber;
        item.number    = negative ? -value : value;
        at             = digits;
    }
    c.at = at;
}

// json_parse_array
// Cursor on the bracket. The failing element stays in the array as far as it got.
bool json_parse_array(JsonCursor& c, PortJson& out, int depth) {
    out.kind = kJsonArray;
    if (json_open_container(c, ']')) {
        return true;
    }
    size_t& guess = c.last_elements[static_cast<size_t>(depth)];
    out.elements.reserve(guess);
    const char* opened = c.at;
    bool        ok     = false;
    for (;;) {
        make_room(out.elements, c, opened, depth);
        PortJson& item = out.elements.emplace_back(FreshValue{});
        skip_space(c);
        if (depth < kJsonMaxDepth && json_take_short_number(c, item)) {
            json_take_number_run(c, out.elements);
        } else if (!json_parse_value(c, item, depth + 1)) {
            break;
        }
        if (!json_another_item(c, ']', "an array not closed", ok)) {
            break;
        }
    }
    keep_size(out.elements, guess);
    return ok;
}

// json_parse_object
// Cursor on the brace. Members keep text order; a repeated name gives another member.
bool json_parse_object(JsonCursor& c, PortJson& out, int depth) {
    out.kind = kJsonObject;
    if (json_open_container(c, '}')) {
        return true;
    }
    size_t& guess = c.last_members[static_cast<size_t>(depth)];
    out.members.reserve(guess);
    const char* opened = c.at;
    bool        ok     = false;
    for (;;) {
        make_room(out.members, c, opened, depth);
        skip_space(c);
        if (peek(c) != '"') {
            fail(c, "a member without a name");
            break;
        }
        // Built in place: a member made whole and then moved in costs a second move.
        PortJsonMember& member = out.members.emplace_back(FreshMember{});
        if (!json_parse_string(c, member.name)) {
            break;
        }
        skip_space(c);
        unsigned char colon = peek(c);
        advance(c);
        if (colon != ':') {
            fail(c, "a member without a colon");
            break;
        }
        skip_space(c);
        if (!(depth < kJsonMaxDepth && json_take_short_number(c, member.value)) &&
            !json_parse_value(c, member.value, depth + 1)) {
            break;
        }
        if (!json_another_item(c, '}', "an object not closed", ok)) {
            break;
        }
    }
    keep_size(out.members, guess);
    return ok;
}

bool json_match_word(JsonCursor& c, const char* word, size_t length) {
    if (static_cast<size_t>(c.end - c.at) >= length && std::memcmp(c.at, word, length) == 0) {
        c.at += length;
        return true;
    }
    return fail(c, "an unknown word");
}

// json_parse_value
// Dispatches on the byte under the cursor. The offset is set before the kind, so a value that fails
// early still names where it began.
bool json_parse_value(JsonCursor& c, PortJson& out, int depth) {
    if (depth > kJsonMaxDepth) {
        return fail(c, "too deep");
    }
    out.offset      = position(c);
    unsigned char b = peek(c);
    switch (b) {
        case '"':
            out.kind = kJsonString;
            return json_parse_string(c, out.text);
        case '[':
            return json_parse_array(c, out, depth);
        case '{':
            return json_parse_object(c, out, depth);
        case 't':
            out.kind = kJsonBool;
            out.flag = true;
            return json_match_word(c, "true", 4);
        case 'f':
            out.kind = kJsonBool;
            out.flag = false;
            return json_match_word(c, "false", 5);
        case 'n':
            out.kind = kJsonNull;
            return json_match_word(c, "null", 4);
        default:
            break;
    }
    bool digit       = b >= '0' && b <= '9';
    bool minus_digit = b == '-' && c.at + 1 < c.end && c.at[1] >= '0' && c.at[1] <= '9';
    if (digit || minus_digit) {
        out.kind = kJsonNumber;
        return json_read_number(c, out.number);
    }
    return fail(c, "not a value");
}

// json_parse_document
// One value between optional whitespace, and nothing after it.
bool json_parse_document(JsonCursor& c, PortJson& out) {
    skip_space(c);
    if (!json_parse_value(c, out, 0)) {
        return false;
    }
    skip_space(c);
    if (c.at != c.end) {
        return fail(c, "text after the value");
    }
    return true;
}

// The writer's output: small bits (brackets, commas, quotes, numbers) are gathered in a buffer on the
// stack and reach the string in large appends; long runs of a string go straight through.
class JsonSink {
public:
    explicit JsonSink(std::string& out) : out_(out) {}
    ~JsonSink() { flush(); }
    JsonSink(const JsonSink&)            = delete;
    JsonSink& operator=(const JsonSink&) = delete;

    void put(char b) {
        if (used_ == sizeof buffer_) {
            flush();
        }
        buffer_[used_++] = b;
    }
    void put(const char* bytes, size_t count) {
        if (count == 0) {
            return;  // an empty view may have no bytes at all, and memcpy takes none from a null pointer
        }
        if (count > sizeof buffer_ - used_) {
            flush();
            if (count > sizeof buffer_ / 4) {
                out_.append(bytes, count);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
    }
    // Room for `count` bytes written in place, then `commit` of what was written.
    char* room(size_t count) {
        if (count > sizeof buffer_ - used_) {
            flush();
        }
        return buffer_ + used_;
    }
    void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_); }
    void flush() {
        out_.append(buffer_, used_);
        used_ = 0;
    }

private:
    std::string& out_;
    size_t       used_ = 0;
    char         buffer_[8192];
};

void json_quote_to(std::string_view text, JsonSink& out) {
    static const char kHex[] = "0123456789abcdef";
    out.put('"');
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Plain bytes are passed over a word at a time.
        while (text.size() - i >= 8) {
            unsigned length = plain_run_length8(text.data() + i);
            i += length;
            if (length < 8) {
                break;
            }
        }
        if (i >= text.size()) {
            break;
        }
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b != '"' && b != '\\') {
            continue;
        }
        out.put(text.data() + run, i - run);
        run = i + 1;
        if (b == '"' || b == '\\') {
            char escape[2] = {'\\', static_cast<char>(b)};
            out.put(escape, 2);
        } else {
            char escape[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
            out.put(escape, 6);
        }
    }
    out.put(text.data() + run, text.size() - run);
    out.put('"');
}

// "00" to "99", the two digits of each number below a hundred.
constexpr char kDigitPairs[201] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// seventeen_digits_to
// A double with a fraction, the form "%.17g" gives it, for the magnitudes most fractions have: the exact
// value is m / 2^q with q from 1 to 124 (about 2e-22 and up, below 2^53), so its decimal digits come from a
// 128-bit fraction times a power of ten, up to eight at a time, and the rest after the seventeenth is known
// exactly for the rounding (half to even, as the standard conversion rounds). Null for every other double
// (subnormals, whole numbers, smaller magnitudes), which the standard conversion then writes.
char* seventeen_digits_to(double number, char* at) {
    constexpr int kDigits = 17;
    uint64_t      bits;
    std::memcpy(&bits, &number, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const int q      = 1075 - biased;  // the value is m / 2^q
    if (biased == 0 || q < 1 || q > 124) {
        return nullptr;
    }
    const uint64_t          m     = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const uint64_t          whole = q >= 64 ? 0 : m >> q;
    const unsigned __int128 one   = static_cast<unsigned __int128>(1) << q;
    unsigned __int128       fraction =
        static_cast<unsigned __int128>(m) - (static_cast<unsigned __int128>(whole) << q);

    char digits[kDigits];
    int  count    = 0;
    int  exponent = -1;  // the decimal exponent of the first digit, as in d.ddd...e<exponent>
    if (whole > 0) {
        char* end = std::to_chars(digits, digits + kDigits, whole).ptr;
        count     = static_cast<int>(end - digits);
        exponent  = count - 1;
    }
    // As many digits at a time as the product still holds in 128 bits (10^k below 2^(128-q), and 3/10 is
    // below the logarithm of two): eight for most fractions, one for the smallest magnitudes.
    const int most = std::min(8, (128 - q) * 3 / 10);
    while (count < kDigits) {
        const int step = std::min(most, kDigits - count);
        fraction *= kTens[step];
        const auto chunk = static_cast<uint64_t>(fraction >> q);
        fraction &= one - 1;
        // The chunk as eight digits, two at a time; its step digits are the last ones.
        char       eight[8];
        const auto high = static_cast<uint32_t>(chunk / 10000);
        const auto low  = static_cast<uint32_t>(chunk % 10000);
        std::memcpy(eight, kDigitPairs + 2 * (high / 100), 2);
        std::memcpy(eight + 2, kDigitPairs + 2 * (high % 100), 2);
        std::memcpy(eight + 4, kDigitPairs + 2 * (low / 100), 2);
        std::memcpy(eight + 6, kDigitPairs + 2 * (low % 100), 2);
        const char* run   = eight + 8 - step;
        int         first = 0;
        if (count == 0) {
            // Zeros in front of the first digit count toward the exponent, not the seventeen.
            while (first < step && run[first] == '0') {
                ++first;
            }
            exponent -= first;
        }
        std::memcpy(digits + count, run + first, static_cast<size_t>(step - first));
        count += step - first;
    }
    const unsigned __int128 twice = fraction << 1;
    if (twice > one || (twice == one && ((digits[kDigits - 1] - '0') & 1) != 0)) {
        int k = kDigits - 1;
        while (k >= 0 && digits[k] == '9') {
            digits[k--] = '0';
        }
        if (k >= 0) {
            ++digits[k];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }
    int kept = kDigits;
    while (kept > 1 && digits[kept - 1] == '0') {
        --kept;
    }

    if ((bits >> 63) != 0) {
        *at++ = '-';
    }
    if (exponent < -4) {
        *at++ = digits[0];
        if (kept > 1) {
            *at++ = '.';
            std::memcpy(at, digits + 1, static_cast<size_t>(kept - 1));
            at += kept - 1;
        }
        *at++        = 'e';
        *at++        = '-';
        const int up = -exponent;
        if (up < 10) {
            *at++ = '0';
        }
        return std::to_chars(at, at + 3, up).ptr;
    }
    if (exponent < 0) {
        *at++ = '0';
        *at++ = '.';
        std::memset(at, '0', static_cast<size_t>(-exponent - 1));
        at += -exponent - 1;
        std::memcpy(at, digits, static_cast<size_t>(kept));
        return at + kept;
    }
    // Below 2^53 the whole part has at most sixteen digits, so the point always falls inside the seventeen.
    std::memcpy(at, digits, static_cast<size_t>(exponent + 1));
    at += exponent + 1;
    if (kept > exponent + 1) {
        *at++ = '.';
        std::memcpy(at, digits + exponent + 1, static_cast<size_t>(kept - exponent - 1));
        at += kept - exponent - 1;
    }
    return at;
}

void json_write_number(double number, JsonSink& out) {
    if (!std::isfinite(number)) {
        out.put("null", 4);
        return;
    }
    char* at  = out.room(40);
    char* end = at + 40;
    // Whole numbers are most of what the program writes; below 2^53 "%.17g" prints them as the integer
    // (all but -0, which it prints with its sign).
    bool negative_zero = number == 0.0 && std::signbit(number);
    if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0 && !negative_zero) {
        out.commit(std::to_chars(at, end, static_cast<int64_t>(number)).ptr);
        return;
    }
    // Same digits as "%.17g", without the locale's decimal mark.
    if (char* written = seventeen_digits_to(number, at)) {
        out.commit(written);
        return;
    }
    out.commit(std::to_chars(at, end, number, std::chars_format::general, 17).ptr);
}

void json_write_to(const PortJson& value, JsonSink& out) {
    switch (value.kind) {
        case kJsonBool:
            if (value.flag) {
                out.put("true", 4);
            } else {
                out.put("false", 5);
            }
            return;
        case kJsonNumber:
            json_write_number(value.number, out);
            return;
        case kJsonString:
            json_quote_to(value.text, out);
            return;
        case kJsonArray: {
            out.put('[');
            bool first = true;
            for (const PortJson& element : value.elements) {
                if (!first) {
                    out.put(',');
                }
                first = false;
                json_write_to(element, out);
            }
            out.put(']');
            return;
        }
        case kJsonObject: {
            out.put('{');
            bool first = true;
            for (const PortJsonMember& member : value.members) {
                if (!first) {
                    out.put(',');
                }
                first = false;
                json_quote_to(member.name, out);
                out.put(':');
                json_write_to(member.value, out);
            }
            out.put('}');
            return;
        }
        default:
            out.put("null", 4);
            return;
    }
}

// Windows-1252's 0x80-0x9F; 0 marks the five positions the code page leaves undefined.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

bool json_parse(std::string_view text, PortJson& out, std::string* error) {
    out = PortJson{};
    JsonCursor c;
    c.at  = text.data();
    c.end = text.data() + text.size();
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        c.at += 3;
    }
    c.start = c.at;
    // Offsets are 32-bit: a text they cannot count through is refused rather than misreported.
    if (c.end - c.start > std::numeric_limits<int32_t>::max() - 2) {
        if (error) {
            *error = "a text too long at byte 0";
        }
        return false;
    }
    // The tree's blocks are made together and mostly freed together.
    kovel_batch_begin();
    bool parsed = json_parse_document(c, out);
    kovel_batch_end();
    if (parsed) {
        return true;
    }
    if (error) {
        *error = c.error + " at byte " + std::to_string((c.at - c.start) + c.beyond);
    }
    return false;
}

bool json_parse(const char* text, PortJson& out, std::string* error) {
    return json_parse(std::string_view(text ? text : ""), out, error);
}

std::string json_write(const PortJson& value) {
    std::string out;
    {
        JsonSink sink(out);
        json_write_to(value, sink);
    }
    return out;
}

std::string json_quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    {
        JsonSink sink(out);
        json_quote_to(text, sink);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const PortJsonText& text) {
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

const PortJson& json_absent() {
    return kSharedAbsent;
}

namespace {
// Thread-local so that counting needs no lock and one thread's lookups never show in another's figure.
thread_local uint64_t member_calls = 0;
}  // namespace

uint64_t json_member_calls() {
    return member_calls;
}

const PortJson& json_member(const PortJson& value, std::string_view name) {
    ++member_calls;
    if (value.kind != kJsonObject) {
        return kSharedAbsent;
    }
    for (const PortJsonMember& member : value.members) {
        if (member.name == name) {
            return member.value;
        }
    }
    return kSharedAbsent;
}

const PortJson& json_element(const PortJson& value, size_t index) {
    if (value.kind != kJsonArray || index >= value.elements.size()) {
        return kSharedAbsent;
    }
    return value.elements[index];
}

size_t json_count(const PortJson& value) {
    if (value.kind == kJsonArray) {
        return value.elements.size();
    }
    if (value.kind == kJsonObject) {
        return value.members.size();
    }
    return 0;
}

std::string json_string_or(const PortJson& value, std::string_view fallback) {
    return value.kind == kJsonString ? value.text : std::string(fallback);
}

double json_number_or(const PortJson& value, double fallback) {
    return value.kind == kJsonNumber ? value.number : fallback;
}

int32_t json_int32_or(const PortJson& value, int32_t fallback) {
    if (value.kind != kJsonNumber || std::isnan(value.number)) {
        return fallback;
    }
    // Compared as doubles before any conversion: both ends are exact in a double.
    constexpr double low  = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<int32_t>::max());
    if (value.number <= low) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value.number >= high) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(std::trunc(value.number));
}

PortJson& json_copy_assign(PortJson& destination, const PortJson& source) {
    if (&destination == &source) {
        return destination;
    }
    PortJson copy = source;
    destination   = std::move(copy);
    return destination;
}

PortJson json_copy(const PortJson& source) {
    return source;
}

PortJson& json_move_assign(PortJson& destination, PortJson& source) {
    if (&destination == &source) {
        return destination;
    }
    PortJson taken;
    taken.kind     = source.kind;
    taken.flag     = source.flag;
    taken.number   = source.number;
    taken.offset   = source.offset;
    taken.text     = std::move(source.text);
    taken.elements = std::move(source.elements);
    taken.members  = std::move(source.members);
    source.text.clear();
    source.elements.clear();
    source.members.clear();
    destination = std::move(taken);
    return destination;
}

void append_utf8(uint32_t code_point, std::string& out) {
    if (code_point > 0x10FFFF) {
        code_point = 0xFFFD;
    }
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

uint32_t cp1252_code_point(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

std::string text_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // Only a well-formed character passes as it is: an overlong form, a surrogate or a cut sequence is
        // read byte by byte as Windows-1252, so the result is always valid UTF-8.
        if (const int length = utf8_sequence_length(text.data() + i, text.data() + text.size()); length > 0) {
            out.append(text.data() + i, static_cast<size_t>(length));
            i += static_cast<size_t>(length);
            continue;
        }
        uint32_t code = b;
        if (b < 0xA0) {
            code = kCp1252High[b - 0x80];
            if (code == 0) {
                code = 0xFFFD;
            }
        }
        append_utf8(code, out);
        ++i;
    }
    return out;
}

int count_lines(std::string_view text, int offset) {
    if (offset < 0) {
        return 0;
    }
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        text.remove_prefix(3);
    }
    if (static_cast<size_t>(offset) > text.size()) {
        return 0;
    }
    int lines = 1;
    for (int i = 0; i < offset; ++i) {
        char b = text[static_cast<size_t>(i)];
        if (b == '\0') {
            return 0;
        }
        if (b == '\n') {
            ++lines;
        }
    }
    return lines;
}

int count_lines(const char* text, int offset) {
    if (text == nullptr || offset < 0) {
        return 0;
    }
    // Never read past the NUL: the text may be shorter than the offset.
    size_t length = 0;
    while (length < static_cast<size_t>(offset) + 3 && text[length] != '\0') {
        ++length;
    }
    return count_lines(std::string_view(text, length), offset);
}
