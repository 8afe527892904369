// The string library's patterns: find, match, gmatch, gsub, and split. Classes are ASCII's whatever the
// locale, the matcher's recursion stops at a fixed depth ("pattern too complex"), and every backtrack is
// charged as a step, so a pattern that explodes ends at the interrupt's budget instead of running for hours.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "luau/LibSupport.h"
#include "luau/State.h"

namespace Luau {

namespace {

// Runs Lua patterns over byte strings by recursive backtracking and offers that to scripts. An
// entry point checks its arguments, fills a MatchState with borrowed pointers and calls do_match
// at one subject position after another, resetting level and depth before each attempt. do_match
// hands quantifiers and captures to helpers that call back into it for the rest of the pattern, so
// a helper's success means that the whole remainder matched. Captures live in the shared
// MatchState, and a capture helper that fails puts back what it changed. Splitting uses plain
// search and needs none of this.
constexpr int  kMaxCaptures     = 32;
constexpr int  kMaxMatchDepth   = 200;
// The two negative values are marks in a capture's len, which otherwise holds a length of zero or
// more: -1 for a '(' whose ')' has not been reached, -2 for '()', which records a position and no
// text.
constexpr int  kCaptureOpen     = -1;
constexpr int  kCapturePosition = -2;
constexpr char kEscape          = '%';
// find searches for the pattern as plain text when it holds none of these bytes, so a new
// quantifier or other magic byte in do_match has to be listed here as well.
const char     kSpecials[]      = "^$*+?.([%-";

// The pointers borrow from strings that the caller keeps alive; nothing here is owned. Entries of
// capture at level and above are unset or stale, so code that reads one checks its index against
// level first.
struct MatchState {
    lua_State*  L;
    const char* srcInit;
    const char* srcEnd;
    const char* patEnd;
    // Captures begun on the current path, closed or still open.
    int         level = 0;
    // Calls of do_match now nested in each other, kept by DepthGuard.
    int         depth = 0;
    struct {
        const char* init;
        ptrdiff_t   len;
    } capture[kMaxCaptures];
};

// ASCII's classes, the same on every machine whatever the C library's locale says.
bool is_lower(int c) {
    return c >= 'a' && c <= 'z';
}
bool is_upper(int c) {
    return c >= 'A' && c <= 'Z';
}
bool is_alpha(int c) {
    return is_lower(c) || is_upper(c);
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
// '\t' to '\r' is bytes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_cntrl(int c) {
    return c < 32 || c == 127;
}
bool is_punct(int c) {
    return c > 32 && c < 127 && !is_alpha(c) && !is_digit(c);
}
bool is_xdigit(int c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int to_lower(int c) {
    return is_upper(c) ? c - 'A' + 'a' : c;
}

// c is a byte from 0 to 255 and cl the letter after '%'. An upper-case letter inverts its class,
// so byte 0xE9, which is no ASCII letter, fails %a and passes %A.
bool match_class(int c, int cl) {
    bool res;
    switch (to_lower(cl)) {
        case 'a':
            res = is_alpha(c);
            break;
        case 'c':
            res = is_cntrl(c);
            break;
        case 'd':
            res = is_digit(c);
            break;
        case 'g':
            res = c > 32 && c < 127;
            break;
        case 'l':
            res = is_lower(c);
            break;
        case 'p':
            res = is_punct(c);
            break;
        case 's':
            res = is_space(c);
            break;
        case 'u':
            res = is_upper(c);
            break;
        case 'w':
            res = is_alpha(c) || is_digit(c);
            break;
        case 'x':
            res = is_xdigit(c);
            break;
        case 'z':
            res = c == 0;
            break;
        default:
            // A character that names no class stands for itself, so %. is a plain dot. Returning
            // here skips the inversion below, which would otherwise turn %Q into "anything but Q".
            return cl == c;
    }
    return is_upper(cl) ? !res : res;
}

// The end of the single-character class that starts at p.
const char* class_end(MatchState& ms, const char* p) {
    if (*p++ == kEscape) {
        if (p >= ms.patEnd) {
            luaL_error(ms.L, "malformed pattern (ends with '%%')");
        }
        return p + 1;
    }
    if (p[-1] == '[') {
        if (*p == '^') {
            ++p;
        }
        // The first character of a set is itself even when it is ']'.
        do {
            if (p >= ms.patEnd) {
                luaL_error(ms.L, "malformed pattern (missing ']')");
            }
            // An escape takes the next byte with it, so the inner ']' of [%]] does not close the
            // set. If that reaches patEnd, the loop's condition goes round once more to raise the
            // error above.
            if (*p++ == kEscape && p < ms.patEnd) {
                ++p;
            }
        } while (p >= ms.patEnd || *p != ']');
        return p + 1;
    }
    return p;
}

// c against the set [..] from p (its '[') to ec (its ']').
bool match_set(int c, const char* p, const char* ec) {
    bool sig = true;
    if (p[1] == '^') {
        sig = false;
        ++p;
    }
    while (++p < ec) {
        // An escaped member is consumed whole, so a class cannot begin a range: in [%a-z] the '-'
        // and the 'z' are two members of their own.
        if (*p == kEscape) {
            ++p;
            if (match_class(c, static_cast<unsigned char>(*p))) {
                return sig;
            }
        } else if (p[1] == '-' && p + 2 < ec) {
            // For [a-c], p moves from 'a' to 'c' and p[-2] is the lower bound. The test p + 2 < ec
            // leaves the '-' of [a-] as a plain member. Bounds compare as unsigned bytes, so
            // ranges above 0x7F keep their order.
            p += 2;
            if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p)) {
                return sig;
            }
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one subject byte against the single item p .. ep and moves neither pointer. It is false at
// the subject's end whatever the item, which is what stops the loops in max_expand and min_expand.
bool single_match(MatchState& ms, const char* s, const char* p, const char* ep) {
    if (s >= ms.srcEnd) {
        return false;
    }
    int c = static_cast<unsigned char>(*s);
    switch (*p) {
        case '.':
            return true;
        case kEscape:
            return match_class(c, static_cast<unsigned char>(p[1]));
        case '[':
            // ep lies one past the ']', while match_set wants the ']' itself.
            return match_set(c, p, ep - 1);
        default:
            return static_cast<unsigned char>(*p) == c;
    }
}

const char* do_match(MatchState& ms, const char* s, const char* p);

// Counts one do_match call for as long as it runs; the destructor covers each of its many returns.
// With the limit at 200, the 201st nested call raises the error.
struct DepthGuard {
    MatchState& ms;
    explicit DepthGuard(MatchState& state) : ms(state) {
        if (++ms.depth > kMaxMatchDepth) {
            luaL_error(ms.L, "pattern too complex");
        }
    }
    ~DepthGuard() { --ms.depth; }
};

// p points at the two delimiters after %b. With %b() on "(a(b)c)" the count goes 1, 2, 1, 0 and
// the result is the position after the seventh byte. Null means that s is not on the opener or
// that the subject ended first.
const char* match_balance(MatchState& ms, const char* s, const char* p) {
    if (p + 1 >= ms.patEnd) {
        luaL_error(ms.L, "malformed pattern (missing arguments to '%%b')");
    }
    if (s >= ms.srcEnd || *s != *p) {
        return nullptr;
    }
    char open  = *p;
    char close = p[1];
    int  count = 1;
    while (++s < ms.srcEnd) {
        // The closer is tested before the opener, so when both are the same character the next
        // occurrence ends the match instead of nesting.
        if (*s == close) {
            if (--count == 0) {
                return s + 1;
            }
        } else if (*s == open) {
            ++count;
        }
    }
    charge_steps(ms.L, byte_steps(static_cast<size_t>(s - ms.srcInit)));
    return nullptr;
}

// Greedy repetition. For a*ab on "aaab" the run is 3 long; the rest "ab" fails after 3, then
// matches after 2, and the result is the position after the 'b'. The attempts follow one another
// and do not nest, so a long run costs steps but no depth.
const char* max_expand(MatchState& ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep)) {
        ++i;
    }
    charge_steps(ms.L, byte_steps(static_cast<size_t>(i)));
    // Try the rest with the longest run first, giving back one character at a time.
    while (i >= 0) {
        const char* res = do_match(ms, s + i, ep + 1);
        if (res != nullptr) {
            return res;
        }
        --i;
        charge_steps(ms.L, 1);
    }
    return nullptr;
}

// Lazy repetition: the rest is tried first and one more character is taken after each failure. For
// a-b on "aab" the 'b' is tried at offsets 0, 1 and 2, and the last one succeeds.
const char* min_expand(MatchState& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = do_match(ms, s, ep + 1);
        if (res != nullptr) {
            return res;
        }
        if (!single_match(ms, s, p, ep)) {
            return nullptr;
        }
        ++s;
        charge_steps(ms.L, 1);
    }
}

// Opens a capture at s and matches the rest of the pattern from p. If the rest fails, the level
// drops again, so that a caller trying another path finds the captures as they were before.
const char* start_capture(MatchState& ms, const char* s, const char* p, int what) {
    if (ms.level >= kMaxCaptures) {
        luaL_error(ms.L, "too many captures");
    }
    ms.capture[ms.level].init = s;
    ms.capture[ms.level].len  = what;
    ++ms.level;
    const char* res = do_match(ms, s, p);
    if (res == nullptr) {
        --ms.level;
    }
    return res;
}

const char* end_capture(MatchState& ms, const char* s, const char* p) {
    int l = -1;
    // Going down from the newest finds the innermost open capture: in ((a)b) the first ')' closes
    // index 1 and the second index 0.
    for (int i = ms.level - 1; i >= 0; --i) {
        if (ms.capture[i].len == kCaptureOpen) {
            l = i;
            break;
        }
    }
    if (l < 0) {
        luaL_error(ms.L, "invalid pattern capture");
    }
    ms.capture[l].len = s - ms.capture[l].init;
    const char* res   = do_match(ms, s, p);
    if (res == nullptr) {
        // Open again, because another path may reach this ')' at a different s and has to find the
        // capture unclosed.
        ms.capture[l].len = kCaptureOpen;
    }
    return res;
}

// Turns the digit of a back reference into an index, '1' being 0. %0, a capture not yet begun and
// one still open, as in (a%1), are all errors.
int check_capture(MatchState& ms, int c) {
    int l = c - '1';
    if (l < 0 || l >= ms.level || ms.capture[l].len == kCaptureOpen) {
        luaL_error(ms.L, "invalid capture index %%%d", l + 1);
    }
    return l;
}

const char* match_capture(MatchState& ms, const char* s, int c) {
    int    l   = check_capture(ms, c);
    // A position capture's -2 becomes a huge size_t here, more than any subject has left, so a
    // reference back to it fails before memcmp is reached.
    size_t len = static_cast<size_t>(ms.capture[l].len);
    if (static_cast<size_t>(ms.srcEnd - s) >= len && std::memcmp(ms.capture[l].init, s, len) == 0) {
        return s + len;
    }
    return nullptr;
}

// Matches the pattern from p at s and returns the end of the match, or null. An item with no
// quantifier moves s and p on in this loop without recursing, so a long literal pattern stays at
// one level of depth; captures and quantified items are what nest.
const char* do_match(MatchState& ms, const char* s, const char* p) {
    DepthGuard guard(ms);
    for (;;) {
        if (p == ms.patEnd) {
            return s;
        }
        switch (*p) {
            case '(':
                if (p + 1 < ms.patEnd && p[1] == ')') {
                    return start_capture(ms, s, p + 2, kCapturePosition);
                }
                return start_capture(ms, s, p + 1, kCaptureOpen);
            case ')':
                return end_capture(ms, s, p + 1);
            case '$':
                // '$' is an anchor just as the pattern's last byte; elsewhere it falls through to
                // the single-character code and matches itself.
                if (p + 1 == ms.patEnd) {
                    return s == ms.srcEnd ? s : nullptr;
                }
                break;
            case kEscape:
                if (p + 1 < ms.patEnd && p[1] == 'b') {
                    s = match_balance(ms, s, p + 2);
                    if (s == nullptr) {
                        return nullptr;
                    }
                    // Past '%', 'b' and the two delimiters, whose presence match_balance has
                    // checked.
                    p += 4;
                    continue;
                }
                if (p + 1 < ms.patEnd && p[1] == 'f') {
                    p += 2;
                    if (p >= ms.patEnd || *p != '[') {
                        luaL_error(ms.L, "missing '[' after '%%f' in pattern");
                    }
                    const char* ep       = class_end(ms, p);
                    // The frontier consumes nothing: it holds where the byte before s is outside
                    // the set and the byte at s inside it. Both ends of the subject count as a
                    // zero byte, so %f[%w] matches before the 'h' of "hi" and %f[%z] can match at
                    // the very end.
                    int         previous = s == ms.srcInit ? 0 : static_cast<unsigned char>(s[-1]);
                    int         current  = s < ms.srcEnd ? static_cast<unsigned char>(*s) : 0;
                    if (!match_set(previous, p, ep - 1) && match_set(current, p, ep - 1)) {
                        p = ep;
                        continue;
                    }
                    return nullptr;
                }
                if (p + 1 < ms.patEnd && is_digit(static_cast<unsigned char>(p[1]))) {
                    s = match_capture(ms, s, static_cast<unsigned char>(p[1]));
                    if (s == nullptr) {
                        return nullptr;
                    }
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
        }
        // What is left is a single-character item, perhaps with a quantifier behind it. A '%' that
        // ends the pattern also comes here, and class_end raises its error.
        const char* ep = class_end(ms, p);
        bool        m  = single_match(ms, s, p, ep);
        char        q  = ep < ms.patEnd ? *ep : '\0';
        switch (q) {
            case '?': {
                if (m) {
                    // The path that takes the character goes first; if it fails, the loop carries
                    // on past the '?' with s unmoved.
                    const char* res = do_match(ms, s + 1, ep + 1);
                    if (res != nullptr) {
                        return res;
                    }
                    charge_steps(ms.L, 1);
                }
                p = ep + 1;
                continue;
            }
            case '*':
                return max_expand(ms, s, p, ep);
            case '+':
                // One character is required, and the rest is '*' from the next position.
                return m ? max_expand(ms, s + 1, p, ep) : nullptr;
            case '-':
                return min_expand(ms, s, p, ep);
            default:
                if (!m) {
                    return nullptr;
                }
                ++s;
                p = ep;
                continue;
        }
    }
}

void push_capture(MatchState& ms, int i, const char* s, const char* e) {
    if (i >= ms.level) {
        // Index 0 without any captures stands for the whole match, so %1 in a gsub replacement
        // works with a pattern that has no parentheses.
        if (i != 0) {
            luaL_error(ms.L, "invalid capture index %%%d", i + 1);
        }
        lua_pushlstring(ms.L, s, static_cast<size_t>(e - s));
        return;
    }
    ptrdiff_t len = ms.capture[i].len;
    // A pattern such as "(a" can match to its end with the capture still open, and it is reported
    // here, when the value is wanted.
    if (len == kCaptureOpen) {
        luaL_error(ms.L, "unfinished capture");
    }
    if (len == kCapturePosition) {
        lua_pushinteger(ms.L, static_cast<int>(ms.capture[i].init - ms.srcInit + 1));
    } else {
        lua_pushlstring(ms.L, ms.capture[i].init, static_cast<size_t>(len));
    }
}

// Pushes the captures, or the whole match (s .. e) when the pattern has none and s is given.
int push_captures(MatchState& ms, const char* s, const char* e) {
    // find passes a null s because it returns the positions itself, so with no captures it adds
    // nothing.
    int n = ms.level == 0 && s != nullptr ? 1 : ms.level;
    lua_checkstack(ms.L, n);
    for (int i = 0; i < n; ++i) {
        push_capture(ms, i, s, e);
    }
    return n;
}

// Leaves the capture array unset, which level 0 makes harmless. The pattern's start is not kept;
// do_match is given it as p.
MatchState make_state(lua_State* L, std::string_view src, std::string_view pat) {
    MatchState ms;
    ms.L       = L;
    ms.srcInit = src.data();
    ms.srcEnd  = src.data() + src.size();
    ms.patEnd  = pat.data() + pat.size();
    return ms;
}

// find and match: the start (from 1, negative from the end) past the string's end finds nothing.
int find_or_match(lua_State* L, bool find) {
    std::string_view s    = check_string(L, 1);
    std::string_view p    = check_string(L, 2);
    long             len  = static_cast<long>(s.size());
    long             init = string_index(opt_int(L, 3, 1), len);
    // A negative start reaching back before the string counts as 1. len + 1 is accepted below
    // because an empty match can sit at the end: find("abc", "", 4) gives 4 and 3.
    if (init < 1) {
        init = 1;
    }
    if (init > len + 1) {
        lua_pushnil(L);
        return 1;
    }
    bool plain = find && (lua_toboolean(L, 4) || p.find_first_of(kSpecials) == std::string_view::npos);
    if (plain) {
        size_t at = s.find(p, static_cast<size_t>(init - 1));
        charge_steps(L, byte_steps(at == std::string_view::npos ? s.size() : at));
        if (at == std::string_view::npos) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushinteger(L, static_cast<int>(at + 1));
        lua_pushinteger(L, static_cast<int>(at + p.size()));
        return 2;
    }
    // do_match has no case for '^', so the anchor is taken off here and turned into a single
    // attempt at the starting position.
    bool anchor = !p.empty() && p.front() == '^';
    if (anchor) {
        p.remove_prefix(1);
    }
    MatchState  ms = make_state(L, s, p);
    const char* s1 = s.data() + init - 1;
    // The loop's test comes before its increment takes effect, so srcEnd itself is tried too, and
    // "$" or an empty pattern can match there.
    do {
        ms.level        = 0;
        ms.depth        = 0;
        const char* end = do_match(ms, s1, p.data());
        if (end != nullptr) {
            if (find) {
                lua_pushinteger(L, static_cast<int>(s1 - s.data() + 1));
                // The offset past the last byte, counted from 0, equals the last byte's position
                // counted from 1.
                lua_pushinteger(L, static_cast<int>(end - s.data()));
                return push_captures(ms, nullptr, nullptr) + 2;
            }
            return push_captures(ms, s1, end);
        }
        charge_steps(L, 1);
    } while (s1++ < ms.srcEnd && !anchor);
    lua_pushnil(L);
    return 1;
}

int str_find(lua_State* L) {
    return find_or_match(L, true);
}

int str_match(lua_State* L) {
    return find_or_match(L, false);
}

// gmatch's iterator: upvalues are the string, the pattern and the position to go on from.
int gmatch_step(lua_State* L) {
    size_t      slen = 0;
    size_t      plen = 0;
    const char* s    = lua_tolstring(L, lua_upvalueindex(1), &slen);
    const char* p    = lua_tolstring(L, lua_upvalueindex(2), &plen);
    long        pos  = lua_tointegerx(L, lua_upvalueindex(3), nullptr);
    MatchState  ms   = make_state(L, std::string_view(s, slen), std::string_view(p, plen));
    // The position upvalue is an offset from 0. A leading '^' is not stripped here, so do_match
    // takes it as an ordinary character.
    for (const char* src = s + pos; src <= ms.srcEnd; ++src) {
        ms.level        = 0;
        ms.depth        = 0;
        const char* end = do_match(ms, src, p);
        if (end != nullptr) {
            long next = static_cast<long>(end - s);
            if (end == src) {
                ++next;  // an empty match moves on by one, or the loop would never end
            }
            *index_to_value(L, lua_upvalueindex(3)) = make_number(static_cast<double>(next));
            return push_captures(ms, src, end);
        }
        charge_steps(L, 1);
    }
    *index_to_value(L, lua_upvalueindex(3)) = make_number(static_cast<double>(slen + 1));
    return 0;
}

int str_gmatch(lua_State* L) {
    check_string(L, 1);
    check_string(L, 2);
    // Drops extra arguments, so that the string, the pattern and the 0 pushed next are the three
    // values the closure takes, in the order gmatch_step reads them.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosurek(L, gmatch_step, "gmatch", 3, nullptr);
    return 1;
}

// gsub's replacement of one match from s to e into out.
void add_replacement(MatchState& ms, std::string& out, const char* s, const char* e) {
    lua_State* L = ms.L;
    int        t = lua_type(L, 3);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        size_t      len  = 0;
        const char* repl = lua_tolstring(L, 3, &len);
        for (size_t i = 0; i < len; ++i) {
            char c = repl[i];
            if (c != kEscape) {
                out.push_back(c);
                continue;
            }
            ++i;
            // A '%' at the end of the replacement yields a zero byte here and so ends in the error
            // below.
            char d = i < len ? repl[i] : '\0';
            if (d == kEscape) {
                out.push_back(d);
            } else if (is_digit(static_cast<unsigned char>(d))) {
                if (d == '0') {
                    out.append(s, static_cast<size_t>(e - s));
                } else {
                    // The capture goes through the stack so that a position capture, a number, is
                    // turned into text by lua_tolstring.
                    push_capture(ms, d - '1', s, e);
                    size_t      clen = 0;
                    const char* text = lua_tolstring(L, -1, &clen);
                    out.append(text, clen);
                    lua_pop(L, 1);
                }
            } else {
                luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
            }
        }
        return;
    }
    if (t == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        int n = push_captures(ms, s, e);
        lua_call(L, n, 1);
    } else {
        // A table is looked up by the first capture, or by the whole match if there is none; a
        // function above gets all the captures.
        push_capture(ms, 0, s, e);
        lua_gettable(L, 3);
    }
    // nil or false keeps the matched text as it was. Numbers pass the next test, since
    // lua_isstring accepts them.
    if (!lua_toboolean(L, -1)) {
        out.append(s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", lua_typename(L, lua_type(L, -1)));
    } else {
        size_t      len  = 0;
        const char* text = lua_tolstring(L, -1, &len);
        out.append(text, len);
    }
    lua_pop(L, 1);
}

int str_gsub(lua_State* L) {
    std::string_view src = check_string(L, 1);
    std::string_view p   = check_string(L, 2);
    int              t   = lua_type(L, 3);
    // The default cannot cut the work short: each round but the last moves at least one byte, so
    // there are at most size + 1 matches. A limit of 0 or less returns the source unchanged with a
    // count of 0.
    long maxN = opt_int(L, 4, static_cast<int32_t>(src.size() < 0x7ffffffe ? src.size() + 1 : 0x7fffffff));
    if (t != LUA_TNUMBER && t != LUA_TSTRING && t != LUA_TTABLE && t != LUA_TFUNCTION) {
        type_error(L, 3, "string/function/table");
    }
    bool anchor = !p.empty() && p.front() == '^';
    if (anchor) {
        p.remove_prefix(1);
    }
    MatchState  ms = make_state(L, src, p);
    const char* s  = src.data();
    std::string out;
    long        n       = 0;
    size_t      charged = 0;
    while (n < maxN) {
        ms.level        = 0;
        ms.depth        = 0;
        const char* end = do_match(ms, s, p.data());
        if (end != nullptr) {
            ++n;
            add_replacement(ms, out, s, end);
        }
        // An empty match copies one byte and moves on, or the loop would stand still. gsub("abc",
        // "%w*", "x") gives "xx" and 2: one match of the three letters, then an empty one at the
        // end.
        if (end != nullptr && end > s) {
            s = end;
        } else if (s < ms.srcEnd) {
            out.push_back(*s++);
        } else {
            break;
        }
        if (anchor) {
            break;
        }
        // Output is charged while it grows, in batches of 256 bytes or more, since a long
        // replacement can make it far larger than the source.
        if (out.size() - charged >= 256) {
            charge_steps(L, byte_steps(out.size() - charged));
            charged = out.size();
        }
        charge_steps(L, 1);
    }
    // The tail left over when the limit or the anchor ended the loop; after a full run it is
    // empty.
    out.append(s, static_cast<size_t>(ms.srcEnd - s));
    charge_steps(L, byte_steps(out.size() - charged));
    lua_pushlstring(L, out.data(), out.size());
    lua_pushinteger(L, static_cast<int>(n));
    return 2;
}

// split: the pieces between the separator's plain occurrences (a comma when absent); an empty separator
// gives every byte alone.
int str_split(lua_State* L) {
    std::string_view s   = check_string(L, 1);
    // LUA_TNIL and below covers both an explicit nil and no argument at all.
    std::string_view sep = lua_type(L, 2) <= LUA_TNIL ? std::string_view(",") : check_string(L, 2);
    charge_steps(L, byte_steps(s.size()));
    lua_createtable(L, 0, 0);
    int n = 0;
    if (sep.empty()) {
        for (size_t i = 0; i < s.size(); ++i) {
            lua_pushlstring(L, s.data() + i, 1);
            lua_rawseti(L, -2, ++n);
            if ((n & 15) == 0) {
                charge_steps(L, 1);
            }
        }
        return 1;
    }
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            break;
        }
        lua_pushlstring(L, s.data() + start, at - start);
        lua_rawseti(L, -2, ++n);
        start = at + sep.size();
        // Each piece's slot is 16 bytes made.
        if ((n & 15) == 0) {
            charge_steps(L, 1);
        }
    }
    // The piece after the last separator is added even when it is empty, so "a," gives "a" and "",
    // and an empty string gives one empty piece.
    lua_pushlstring(L, s.data() + start, s.size() - start);
    lua_rawseti(L, -2, ++n);
    return 1;
}

}  // namespace

// The header's extern declaration gives this const array external linkage; without it the name
// would be local to its source file. The null pair marks the end.
const Reg kStringPatternFunctions[] = {
    {"find", str_find}, {"match", str_match}, {"gmatch", str_gmatch},
    {"gsub", str_gsub}, {"split", str_split}, {nullptr, nullptr},
};

}  // namespace Luau
