#include "port/data/port_script_json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/data/port_script_files.h"

using namespace Luau;

namespace {

// A value the walk converted already: the fields of a PortJson that a plain value uses.
struct PlainValue {
    int32_t     kind   = kJsonAbsent;  // kJsonAbsent: none, the value waits for the sorted names
    bool        flag   = false;
    double      number = 0.0;
    std::string text;
};

// A key of an object: the member's name, and the pair's place in the walk (as lua_rawiter returns it).
struct ObjectKey {
    uint64_t    prefix = 0;  // the name's first 8 bytes, big-endian, zeros past its end
    std::string name;
    int         slot      = 0;
    bool        is_number = false;
    PlainValue  value;
};

// The name of a number key: "%.17g" as the C locale writes it, whatever locale the program runs in.
std::string number_name(double number) {
    char       buffer[40];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17);
    return std::string(buffer, written.ptr);
}

// The first 8 bytes of a name as one number that orders as the bytes do: a name holds no zero byte, so the
// zeros past a short name's end put it before every longer name it begins.
uint64_t name_prefix(const std::string& name) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i) {
        prefix = (prefix << 8) | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
    }
    return prefix;
}

// A text up to its first zero byte, as every text the program hands on is.
std::string text_up_to_zero(const char* bytes, size_t length) {
    const void* zero = std::memchr(bytes, 0, length);
    return std::string(bytes, zero != nullptr ? static_cast<const char*>(zero) - bytes : length);
}

// A text charges a step for each whole 256 bytes; a shorter one charges nothing.
constexpr size_t kTextBytesPerStep = 256;

void charge_text(lua_State* L, size_t length) {
    if (length >= kTextBytesPerStep) {
        lua_chargesteps(L, static_cast<int64_t>(length / kTextBytesPerStep));
    }
}

// The numbers JSON keeps: NaN and the magnitudes past 1e300 are refused.
bool number_in_range(double number) {
    return number >= -1e300 && number <= 1e300;
}

// The comparisons a sort of n names makes at most, as steps: n times the bits of n.
int64_t sort_steps(size_t n) {
    return n < 2 ? 0 : static_cast<int64_t>(n) * std::bit_width(n - 1);
}

// The value at the place when it is one whose conversion can neither fail nor charge a step (a boolean, a
// number in range, a text shorter than a charge), so that when it is converted does not matter.
bool convert_plain_value(lua_State* L, int at, PlainValue& out) {
    switch (lua_type(L, at)) {
        case LUA_TBOOLEAN:
            out.kind = kJsonBool;
            out.flag = lua_toboolean(L, at) != 0;
            return true;
        case LUA_TNUMBER: {
            const double number = lua_tonumber(L, at);
            if (!number_in_range(number)) {
                return false;
            }
            out.kind   = kJsonNumber;
            out.number = number;
            return true;
        }
        case LUA_TSTRING: {
            size_t      size  = 0;
            const char* bytes = lua_tolstring(L, at, &size);
            if (size >= kTextBytesPerStep) {
                return false;
            }
            out.kind = kJsonString;
            out.text = text_up_to_zero(bytes, size);
            return true;
        }
        default:
            return false;
    }
}

// Whether the key under the value on top is the text key left out.
bool is_passed_over(lua_State* L, std::string_view passed_over) {
    if (passed_over.empty() || lua_type(L, -2) != LUA_TSTRING) {
        return false;
    }
    size_t      size  = 0;
    const char* bytes = lua_tolstring(L, -2, &size);
    return std::string_view(bytes, size) == passed_over;
}

bool table_to_json(lua_State* L, int at, PortJson& out, int depth, std::string* error,
                   std::string_view passed_over) {
    lua_checkstack(L, 4);
    const int length = lua_objlen(L, at);
    // A table of length 0 is a list only when it has no pairs at all, which the walk below finds out; only
    // a longer one needs a walk of its own to tell a list from an object.
    if (length > 0) {
        size_t pairs  = 0;
        bool   listed = true;
        for (int place = 0; (place = lua_rawiter(L, at, place)) >= 0;) {
            if (is_passed_over(L, passed_over)) {
                lua_pop(L, 2);
                continue;
            }
            ++pairs;
            if (listed) {
                const double key = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
                listed           = key >= 1 && key <= length && std::floor(key) == key;
            }
            lua_pop(L, 2);
        }
        lua_chargesteps(L, static_cast<int64_t>(pairs));
        if (listed && pairs == static_cast<size_t>(length)) {
            out.kind = kJsonArray;
            out.elements.reserve(pairs);
            for (int i = 1; i <= length; ++i) {
                lua_rawgeti(L, at, i);
                out.elements.emplace_back();
                const bool converted = scripts_table_to_json(L, -1, out.elements.back(), depth + 1, error);
                lua_pop(L, 1);
                if (!converted) {
                    return false;
                }
            }
            return true;
        }
    }
    // Each key keeps its place in the walk, where its value is found again once the names are sorted, with
    // no lookup by the key: nothing here changes the table.
    std::vector<ObjectKey> keys;
    for (int place = 0; (place = lua_rawiter(L, at, place)) >= 0;) {
        if (is_passed_over(L, passed_over)) {
            lua_pop(L, 2);
            continue;
        }
        ObjectKey key;
        key.slot = place;
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t      size  = 0;
            const char* bytes = lua_tolstring(L, -2, &size);
            key.name          = text_up_to_zero(bytes, size);
            charge_text(L, size);
        } else if (lua_type(L, -2) == LUA_TNUMBER) {
            key.is_number = true;
            key.name      = number_name(lua_tonumber(L, -2));
        } else {
            lua_pop(L, 2);
            return set_failure_text(error, kScriptJsonBadKey);
        }
        // A plain value is converted in the walk, in the table's own order, and is not looked for again;
        // the others wait for the names' order, in which their failures and charges come.
        if (depth + 1 <= kScriptJsonDepth) {
            convert_plain_value(L, -1, key.value);
        }
        lua_pop(L, 2);
        key.prefix = name_prefix(key.name);
        keys.push_back(std::move(key));
    }
    lua_chargesteps(L, static_cast<int64_t>(keys.size()));
    if (keys.empty()) {
        out.kind = kJsonArray;
        return true;
    }
    lua_chargesteps(L, sort_steps(keys.size()));
    // Byte order of the names. Names alike (a text and a number, or texts alike up to a zero byte) keep one
    // order: texts first, then the walk's, which is the order the keys were first set.
    // The order is sorted as places in the list, each with its name's first bytes beside it, so that most
    // comparisons read no name and no name is moved.
    struct Place {
        uint64_t prefix;
        uint32_t key;
    };
    std::vector<Place> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        order[i] = Place{keys[i].prefix, static_cast<uint32_t>(i)};
    }
    std::sort(order.begin(), order.end(), [&keys](const Place& p, const Place& q) {
        if (p.prefix != q.prefix) {
            return p.prefix < q.prefix;
        }
        const ObjectKey& a    = keys[p.key];
        const ObjectKey& b    = keys[q.key];
        const int        sign = a.name.compare(b.name);
        if (sign != 0) {
            return sign < 0;
        }
        if (a.is_number != b.is_number) {
            return !a.is_number;
        }
        return a.slot < b.slot;
    });
    out.kind = kJsonObject;
    out.members.reserve(keys.size());
    // The keys are read in the names' order, which is no order in memory: each is asked for a few ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
            const char* ahead = reinterpret_cast<const char*>(&keys[order[i + kAhead].key]);
            for (size_t line = 0; line < sizeof(ObjectKey); line += 64) {
                __builtin_prefetch(ahead + line);
            }
        }
        ObjectKey& key = keys[order[i].key];
        if (key.value.kind != kJsonAbsent) {
            out.members.push_back(PortJsonMember{std::move(key.name), PortJson()});
            PortJson& value = out.members.back().value;
            value.kind      = key.value.kind;
            value.flag      = key.value.flag;
            value.number    = key.value.number;
            value.text      = std::move(key.value.text);
            continue;
        }
        lua_rawiter(L, at, key.slot - 1);
        out.members.push_back(PortJsonMember{std::move(key.name), PortJson()});
        const bool converted = scripts_table_to_json(L, -1, out.members.back().value, depth + 1, error);
        lua_pop(L, 2);
        if (!converted) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool scripts_table_to_json(lua_State* L, int index, PortJson& out, int depth, std::string* error,
                           std::string_view passed_over) {
    // The elements and members below are made fresh; the value handed in may hold anything.
    if (depth == 0) {
        out = PortJson();
    }
    if (depth > kScriptJsonDepth) {
        return set_failure_text(error, kScriptJsonTooDeep);
    }
    const int at = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    switch (lua_type(L, at)) {
        case LUA_TNONE:
        case LUA_TNIL:
            out.kind = kJsonNull;
            return true;
        case LUA_TBOOLEAN:
            out.kind = kJsonBool;
            out.flag = lua_toboolean(L, at) != 0;
            return true;
        case LUA_TNUMBER: {
            const double number = lua_tonumber(L, at);
            if (!number_in_range(number)) {
                return set_failure_text(error, kScriptJsonNotNumber);
            }
            out.kind   = kJsonNumber;
            out.number = number;
            return true;
        }
        case LUA_TSTRING: {
            size_t      size  = 0;
            const char* bytes = lua_tolstring(L, at, &size);
            charge_text(L, size);
            out.kind = kJsonString;
            out.text = text_up_to_zero(bytes, size);
            return true;
        }
        case LUA_TTABLE:
            return table_to_json(L, at, out, depth, error, passed_over);
        default:
            return set_failure_text(
                error, std::string("a ") + lua_typename(L, lua_type(L, at)) + ", which is not data");
    }
}
