// string.pack, string.unpack and string.packsize: values to and from binary texts by a format of options
// (< > = ! b B h H i I l L j J T f d n s z x X and spaces), as Luau's reference gives them. Numbers are
// doubles; an integer option takes the number truncated towards zero and must fit its size.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "luau/LibSupport.h"
#include "luau/State.h"

namespace Luau {

namespace {

// Also the length of the stack buffer in pack_int, so int_size must refuse anything larger before
// a size gets there.
constexpr int kMaxIntSize = 16;
// Used when '!' has no number after it; an explicit number may go up to kMaxIntSize.
constexpr int kMaxAlign   = 8;

// Padding writes or skips one byte without a value; PaddAlign and Nop have no bytes of their own
// and neither take an argument nor give a result.
enum class Kind { Int, Uint, Float, Double, Fixed, String, Zstr, Padding, PaddAlign, Nop };

// A cursor over the format plus the settings that last from one option to the next. The text is
// only a view, so the Lua string behind it must stay on the stack while the format is read.
struct Format {
    std::string_view text;
    size_t           at       = 0;
    bool             little   = true;
    // At 1 every alignment is capped to 1, so no padding appears until '!' raises it.
    int              maxAlign = 1;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the digits at the cursor, or gives the fallback when there are none. The loop stops once
// the value reaches 100000000, so the result is at most 999999999 and fits an int. Further digits
// stay in the text: "c1234567890" yields 123456789, and the left-over '0' is then refused as an
// option.
int read_number(Format& f, int fallback) {
    if (f.at >= f.text.size() || !is_digit(f.text[f.at])) {
        return fallback;
    }
    long long a = 0;
    while (f.at < f.text.size() && is_digit(f.text[f.at]) && a < 100000000) {
        a = a * 10 + (f.text[f.at++] - '0');
    }
    return static_cast<int>(a);
}

// The fallback serves a bare letter, so "i" means 4 bytes, while "i0" and "i17" raise an error.
int int_size(lua_State* L, Format& f, int fallback) {
    int size = read_number(f, fallback);
    if (size < 1 || size > kMaxIntSize) {
        luaL_error(L, "integral size (%d) out of limits [1,%d]", size, kMaxIntSize);
    }
    return size;
}

// The next option: its kind and size.
Kind next_option(lua_State* L, Format& f, int* size) {
    // The caller must have checked that a character is left; the cursor moves past it here, and
    // past its digits in the cases that take a number.
    char opt = f.text[f.at++];
    *size    = 0;
    switch (opt) {
        case 'b':
            *size = 1;
            return Kind::Int;
        case 'B':
            *size = 1;
            return Kind::Uint;
        case 'h':
            *size = 2;
            return Kind::Int;
        case 'H':
            *size = 2;
            return Kind::Uint;
        case 'i':
            *size = int_size(L, f, 4);
            return Kind::Int;
        case 'I':
            *size = int_size(L, f, 4);
            return Kind::Uint;
        case 'l':
            *size = 8;
            return Kind::Int;
        case 'L':
            *size = 8;
            return Kind::Uint;
        case 'j':
            *size = 8;
            return Kind::Int;
        case 'J':
            *size = 8;
            return Kind::Uint;
        case 'T':
            *size = 8;
            return Kind::Uint;
        case 'f':
            *size = 4;
            return Kind::Float;
        case 'd':
            *size = 8;
            return Kind::Double;
        case 'n':
            *size = 8;
            return Kind::Double;
        // This is the width of the length prefix, not of the string, which follows the prefix.
        case 's':
            *size = int_size(L, f, 8);
            return Kind::String;
        case 'z':
            return Kind::Zstr;
        case 'x':
            *size = 1;
            return Kind::Padding;
        case 'c':
            *size = read_number(f, -1);
            // Digits can't produce -1, so it marks a missing number and leaves "c0" valid.
            if (*size == -1) {
                luaL_error(L, "missing size for format option 'c'");
            }
            return Kind::Fixed;
        case 'X':
            return Kind::PaddAlign;
        case ' ':
            return Kind::Nop;
        case '<':
            f.little = true;
            return Kind::Nop;
        case '>':
            f.little = false;
            return Kind::Nop;
        // Native order is taken to be little-endian, which is also what copy_ordered assumes of
        // the host.
        case '=':
            f.little = true;
            return Kind::Nop;
        case '!':
            f.maxAlign = int_size(L, f, kMaxAlign);
            return Kind::Nop;
        default:
            // No Kind is returned after this, so the error call must not come back.
            luaL_error(L, "invalid format option '%c'", opt);
    }
}

// The next option with the padding its alignment asks for at `total` bytes so far.
Kind option_at(lua_State* L, Format& f, size_t total, int* size, int* pad) {
    // The size found here doubles as the alignment, unless the kind is exempt below.
    Kind kind  = next_option(L, f, size);
    int  align = *size;
    if (kind == Kind::PaddAlign) {
        if (f.at >= f.text.size()) {
            luaL_error(L, "invalid next option for option 'X'");
        }
        // 'X' consumes the option after it but uses only its size: "Xi4" pads to a multiple of 4
        // and handles no integer. The size of 'X' itself stays 0.
        Kind next = next_option(L, f, &align);
        if (next == Kind::Fixed || align == 0) {
            luaL_error(L, "invalid next option for option 'X'");
        }
    }
    *pad = 0;
    // For 'c' the size is a length, not a natural alignment, so it must not cause padding.
    if (align > 1 && kind != Kind::Fixed && kind != Kind::Nop && kind != Kind::Padding &&
        kind != Kind::Zstr) {
        // Capping comes before the power of 2 test, so "i3" works under the default of 1 but fails
        // after "!4".
        if (align > f.maxAlign) {
            align = f.maxAlign;
        }
        // The mask align - 1 works only for powers of 2. With align 4 and total 5 the pad is (4 -
        // 1) & 3 = 3; with total 8 it is (4 - 0) & 3 = 0, where the outer mask turns a full 4 into
        // none.
        if ((align & (align - 1)) != 0) {
            luaL_error(L, "format asks for alignment not power of 2");
        }
        *pad = static_cast<int>((static_cast<size_t>(align) - (total & (align - 1))) & (align - 1));
    }
    return kind;
}

// Takes v as a two's complement bit pattern; the sign is passed separately because v alone can't
// tell a negative from a large unsigned value.
void pack_int(std::string& out, uint64_t v, bool little, int size, bool negative) {
    char bytes[kMaxIntSize];
    // Here i counts from the least significant byte, so 258 in two bytes is 02 01 little and 01 02
    // big. From the ninth byte on only the sign is repeated, since shifting a 64-bit value by 64
    // or more is undefined.
    for (int i = 0; i < size; ++i) {
        bytes[little ? i : size - 1 - i] =
            static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xff : (negative ? 0xff : 0));
    }
    out.append(bytes, static_cast<size_t>(size));
}

// The caller must have made sure that size bytes are readable at s. A signed result comes back as
// its bit pattern, to be cast to int64_t.
uint64_t unpack_int(lua_State* L, const char* s, bool little, int size, bool isSigned) {
    uint64_t res   = 0;
    int      limit = size <= 8 ? size : 8;
    // Goes from the most significant byte down, so each shift makes room for the next lower one.
    for (int i = limit - 1; i >= 0; --i) {
        res <<= 8;
        res |= static_cast<unsigned char>(s[little ? i : size - 1 - i]);
    }
    if (size < 8) {
        if (isSigned) {
            // Extends the sign without a branch: for the byte 0xFE the mask is 0x80, 0xFE ^ 0x80
            // is 0x7E, and 0x7E - 0x80 is -2. A size of 8 already fills the word.
            uint64_t mask = uint64_t{1} << (size * 8 - 1);
            res           = (res ^ mask) - mask;
        }
    } else if (size > 8) {
        // The bytes past the eighth must only extend the sign.
        unsigned char fill = (!isSigned || static_cast<int64_t>(res) >= 0) ? 0 : 0xff;
        for (int i = limit; i < size; ++i) {
            if (static_cast<unsigned char>(s[little ? i : size - 1 - i]) != fill) {
                luaL_error(L, "%d-byte integer does not fit into Lua Integer", size);
            }
        }
    }
    return res;
}

// Reversing is its own inverse, so the same routine serves writing and reading.
void copy_ordered(char* to, const char* from, int size, bool little) {
    for (int i = 0; i < size; ++i) {
        to[i] = from[little ? i : size - 1 - i];
    }
}

// A float or double's bytes in the format's order, appended; and read back from bytes in that order.
template <typename T>
void append_ordered(std::string& out, T value, bool little) {
    char bytes[sizeof(T)];
    // memcpy gets at the bytes without breaking the aliasing rules.
    std::memcpy(bytes, &value, sizeof(T));
    char ordered[sizeof(T)];
    copy_ordered(ordered, bytes, sizeof(T), little);
    out.append(ordered, sizeof(T));
}
template <typename T>
T read_ordered(const char* from, bool little) {
    char bytes[sizeof(T)];
    copy_ordered(bytes, from, sizeof(T), little);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

int str_pack(lua_State* L) {
    Format f;
    f.text = check_string(L, 1);
    std::string out;
    // Argument 1 is the format, so each value is fetched by incrementing first.
    int         arg     = 1;
    size_t      charged = 0;
    size_t      probed  = 0;
    while (f.at < f.text.size()) {
        int  size = 0;
        int  pad  = 0;
        // The length before this option's padding is the position that alignment is measured from.
        Kind kind = option_at(L, f, out.size(), &size, &pad);
        out.append(static_cast<size_t>(pad), '\0');
        switch (kind) {
            case Kind::Int:
            case Kind::Uint: {
                double n = check_number(L, ++arg);
                double t = std::trunc(n);
                // Written as a negated range so that NaN, which fails every comparison, is refused
                // too. It must precede the casts, as converting a double outside the target's
                // range is undefined.
                if (!(t >= -9223372036854775808.0 && t < 18446744073709551616.0)) {
                    arg_error(L, arg, "integer overflow");
                }
                bool     negative = t < 0;
                uint64_t v =
                    negative ? static_cast<uint64_t>(static_cast<int64_t>(t)) : static_cast<uint64_t>(t);
                // Narrow sizes have their own range: 'b' has a limit of 128 and takes -128 to 127,
                // 'B' takes 0 to 255. The guard keeps the unsigned shift below 64 bits.
                if (size < 8) {
                    if (kind == Kind::Int) {
                        int64_t limit = int64_t{1} << (size * 8 - 1);
                        if (!(t >= -static_cast<double>(limit) && t < static_cast<double>(limit))) {
                            arg_error(L, arg, "integer overflow");
                        }
                    } else if (!(t >= 0 && t < static_cast<double>(uint64_t{1} << (size * 8)))) {
                        arg_error(L, arg, "unsigned overflow");
                    }
                }
                pack_int(out, v, f.little, size, negative);
                break;
            }
            case Kind::Float:
                append_ordered(out, static_cast<float>(check_number(L, ++arg)), f.little);
                break;
            case Kind::Double:
                append_ordered(out, check_number(L, ++arg), f.little);
                break;
            case Kind::Fixed: {
                std::string_view s = check_string(L, ++arg);
                if (s.size() > static_cast<size_t>(size)) {
                    arg_error(L, arg, "string longer than given size");
                }
                // A short format such as "c999999999" can ask for a huge result from an empty
                // string, so the room is checked before the filling.
                check_room(L, out.size() + static_cast<size_t>(size));
                out.append(s);
                out.append(static_cast<size_t>(size) - s.size(), '\0');
                break;
            }
            case Kind::String: {
                std::string_view s = check_string(L, ++arg);
                // With "s1" the longest string is 255 bytes. The guard on size avoids a shift by
                // the full width of the type.
                if (size < 8 && s.size() >= (size_t{1} << (size * 8))) {
                    arg_error(L, arg, "string length does not fit in given size");
                }
                pack_int(out, s.size(), f.little, size, false);
                out.append(s);
                break;
            }
            case Kind::Zstr: {
                std::string_view s = check_string(L, ++arg);
                // Unpacking stops at the first zero, so a zero inside would cut the string short.
                if (s.find('\0') != std::string_view::npos) {
                    arg_error(L, arg, "string contains zeros");
                }
                out.append(s);
                out.push_back('\0');
                break;
            }
            case Kind::Padding:
                out.push_back('\0');
                break;
            // The alignment bytes were already appended before the switch.
            case Kind::PaddAlign:
            case Kind::Nop:
                break;
        }
        grow_work(L, out, charged, probed);
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// Runs the same option_at as packing with the running total as position, so padding agrees:
// "!4bi4" gives 1 + 3 + 4 = 8.
int str_packsize(lua_State* L) {
    Format f;
    f.text       = check_string(L, 1);
    size_t total = 0;
    while (f.at < f.text.size()) {
        int  size = 0;
        int  pad  = 0;
        Kind kind = option_at(L, f, total, &size, &pad);
        // Their length depends on the values, which aren't known here.
        if (kind == Kind::String || kind == Kind::Zstr) {
            arg_error(L, 1, "variable-length format");
        }
        total += static_cast<size_t>(pad) + static_cast<size_t>(size);
        if (kind == Kind::PaddAlign || kind == Kind::Nop) {
            total -= static_cast<size_t>(size);
        }
        // Tested after every option, so the sum stays small enough that one more size, at most
        // 999999999, can't wrap it.
        if (total > 0x7fffffff) {
            arg_error(L, 1, "format result too large");
        }
    }
    lua_pushnumber(L, static_cast<double>(total));
    return 1;
}

int str_unpack(lua_State* L) {
    Format f;
    f.text                = check_string(L, 1);
    std::string_view data = check_string(L, 2);
    // Positions are 1-based in Lua and 0-based from here on. One just past the last byte is
    // allowed, for formats that read nothing.
    long             pos  = string_index(opt_int(L, 3, 1), static_cast<long>(data.size())) - 1;
    if (pos < 0 || pos > static_cast<long>(data.size())) {
        arg_error(L, 3, "initial position out of string");
    }
    size_t at = static_cast<size_t>(pos);
    int    n  = 0;
    while (f.at < f.text.size()) {
        int  size = 0;
        int  pad  = 0;
        // Alignment counts from the start of the data, not from the initial position: "!4i4" read
        // from position 3 skips two bytes and reads at offset 4.
        Kind kind = option_at(L, f, at, &size, &pad);
        if (kind == Kind::PaddAlign || kind == Kind::Nop) {
            size = 0;
        }
        // Since at never passes the end, the subtraction can't wrap. Only the fixed part is
        // covered; 's' and 'z' check their variable part themselves.
        if (static_cast<size_t>(pad) + static_cast<size_t>(size) > data.size() - at) {
            arg_error(L, 2, "data string too short");
        }
        at += static_cast<size_t>(pad);
        if (n >= kMaxResults) {
            luaL_error(L, "too many results");
        }
        // One slot for this option's value and one for the end position pushed after the loop.
        lua_checkstack(L, 2);
        switch (kind) {
            case Kind::Int:
            case Kind::Uint: {
                uint64_t v = unpack_int(L, data.data() + at, f.little, size, kind == Kind::Int);
                // The cast to int64_t decides the sign: the byte 0xFF gives -1 for 'b' and 255 for
                // 'B'. Large values beyond 2^53 may be rounded by the double.
                lua_pushnumber(L, kind == Kind::Int ? static_cast<double>(static_cast<int64_t>(v))
                                                    : static_cast<double>(v));
                ++n;
                break;
            }
            case Kind::Float:
                lua_pushnumber(L, static_cast<double>(read_ordered<float>(data.data() + at, f.little)));
                ++n;
                break;
            case Kind::Double:
                lua_pushnumber(L, read_ordered<double>(data.data() + at, f.little));
                ++n;
                break;
            case Kind::Fixed:
                lua_pushlstring(L, data.data() + at, static_cast<size_t>(size));
                ++n;
                break;
            case Kind::String: {
                uint64_t len = unpack_int(L, data.data() + at, f.little, size, false);
                // Compared with the bytes left rather than added to at, because a huge length from
                // the data could overflow the sum.
                if (len > data.size() - at - static_cast<size_t>(size)) {
                    arg_error(L, 2, "data string too short");
                }
                lua_pushlstring(L, data.data() + at + size, static_cast<size_t>(len));
                // Adds the string alone; the prefix is added by the shared step below the switch.
                at += static_cast<size_t>(len);
                ++n;
                break;
            }
            case Kind::Zstr: {
                size_t end = data.find('\0', at);
                if (end == std::string_view::npos) {
                    arg_error(L, 2, "unfinished string for format 'z'");
                }
                lua_pushlstring(L, data.data() + at, end - at);
                // Steps over the closing zero, which isn't part of the result; size is 0 here, so
                // the shared step adds nothing.
                at = end + 1;
                ++n;
                break;
            }
            case Kind::Padding:
            case Kind::PaddAlign:
            case Kind::Nop:
                break;
        }
        at += static_cast<size_t>(size);
    }
    // The last result is the 1-based position of the first unread byte, ready to be passed as the
    // third argument of a following call.
    lua_pushnumber(L, static_cast<double>(at + 1));
    return n + 1;
}

}  // namespace

// The closing null pair marks the end of the table.
const Reg kStringPackFunctions[] = {
    {"pack", str_pack},
    {"packsize", str_packsize},
    {"unpack", str_unpack},
    {nullptr, nullptr},
};

}  // namespace Luau
