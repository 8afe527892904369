// Numbers, memory, strings, tables and closures of the VM, and its collector.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "luau/State.h"

namespace Luau {

// Supplies the number rules and the heap of the VM: powers and number text that come out alike
// everywhere, then allocation, interned strings, tables, closures and a mark-and-sweep collector.
// Memory requests pass through mem_realloc, which keeps totalbytes, and gc_collect sets the next
// threshold from that count. Tables, closures and userdata are linked into allgc and take a serial
// that serves as their hash; strings live in the buckets of strt instead, so the collector sweeps
// two structures. A table pairs an array for keys 1 to sizearray with a node list indexed by hash
// buckets. Growth in either part moves storage, so a slot pointer from a lookup holds only until
// the table next grows.
const TValue kNilValue = make_nil();

// --- numbers
// --------------------------------------------------------------------------------------------------

int32_t double_to_int_clamped(double d) {
    // NaN and out-of-range values are settled before the cast, as converting them to int32_t is
    // undefined in C++. In range, the cast drops the fraction: -3.7 gives -3.
    if (d != d) {
        return 0;
    }
    if (d >= 2147483647.0) {
        return 2147483647;
    }
    if (d <= -2147483648.0) {
        // Written as a subtraction because 2147483648 does not fit an int, so its negation would
        // not be an int constant either.
        return -2147483647 - 1;
    }
    return static_cast<int32_t>(d);
}

namespace {

// The fractional power is e^(y ln x) carried in two doubles (a head and a tail) through the product, as the
// rounding of y ln x alone, amplified by e^, would cost up to a thousand units in the last place. Every step
// is a plain IEEE operation in a fixed order (no fused multiply-add: the VM is built without contraction), so
// the result is the same on every machine.

// ln 2 split so that k * kLn2Hi is exact for |k| < 2^20.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
// The rest of ln 2 below kLn2Hi. The two parts are applied one after the other, so the reduction
// keeps bits that a single double for ln 2 would lose.
constexpr double kLn2Lo = 1.90821492927058770002e-10;

// The product a * b as head + tail exactly (Dekker's split into 26-bit halves).
void two_product(double a, double b, double* head, double* tail) {
    const double split = 134217729.0;  // 2^27 + 1
    double       p     = a * b;
    // Multiplying by 2^27 + 1 and subtracting back rounds a to its upper half; a - ah is then the
    // exact lower half. Products of such halves fit a double without rounding, which makes the
    // tail exact. The compiler must not reorder or simplify these lines.
    double       ta    = split * a;
    double       ah    = ta - (ta - a);
    double       al    = a - ah;
    double       tb    = split * b;
    double       bh    = tb - (tb - b);
    double       bl    = b - bh;
    *head              = p;
    *tail              = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// ln x for a finite x > 0 as head + tail: x = m 2^e with m in [sqrt(1/2), sqrt(2)), ln m by the series of
// 2 atanh((m - 1) / (m + 1)) in Horner form, e ln 2 in its two parts.
void own_log(double x, double* head, double* tail) {
    int    e = 0;
    double m = std::frexp(x, &e);
    // frexp gives m in [1/2, 1); doubling the lower part centres m around 1, so |t| stays below
    // 0.172 and the series converges fast. For x = 8, frexp gives 0.5 and 4, which become m = 1
    // and e = 3: the series adds nothing and the result is 3 ln 2.
    if (m < 0.7071067811865476) {
        m = m * 2;
        e = e - 1;
    }
    double t   = (m - 1) / (m + 1);
    double t2  = t * t;
    double sum = 0;
    // Runs from the highest term down, so the small terms are added first; term k contributes t2^k
    // / (2k + 1).
    for (int k = 39; k >= 0; --k) {
        sum = sum * t2 + 1.0 / (2 * k + 1);
    }
    double lnm = 2 * t * sum;
    double hi  = e * kLn2Hi;
    double lo  = lnm + e * kLn2Lo;
    // Recovering the rounding error as lo - (s - hi) needs |hi| to be at least |lo|, or hi to be
    // 0. Both hold: |ln m| is at most about 0.347, while hi is 0 for e = 0 and at least 0.693 in
    // size otherwise.
    double s   = hi + lo;
    *tail      = lo - (s - hi);
    *head      = s;
}

// e^(head + tail) for a tail far below the head's last place.
double own_exp(double head, double tail) {
    // e^709.8 is above the largest double and e^-745.2 below the smallest subnormal. These tests
    // look at the head alone and must come first: with an exponent near 1e305 the split in
    // two_product overflows and the tail is NaN, yet the head still tells which way the result
    // goes. They also keep k small enough for the cast to int.
    if (head > 709.8) {
        return HUGE_VAL;
    }
    if (head < -745.2) {
        return 0.0;
    }
    // Takes out the nearest whole multiple of ln 2, leaving |r| near 0.35 at most. A head of 2
    // gives floor(2.885 + 0.5) = 3 and r = -0.0794, so the result is 8 * e^-0.0794, about 7.389.
    double k = std::floor(head / 0.6931471805599453 + 0.5);
    double r = ((head - k * kLn2Hi) - k * kLn2Lo) + tail;
    double e = 1.0;
    // Horner form of the exponential series, 1 + r/1 (1 + r/2 (1 + ...)), evaluated from the
    // innermost term out.
    for (int n = 30; n >= 1; --n) {
        e = 1.0 + e * r / n;
    }
    return std::ldexp(e, static_cast<int>(k));
}

}  // namespace

// Whole exponents up to 1e15 in size are computed by multiplication; the rest go through own_log
// and own_exp. As own_log needs a finite base above 0, the tests in between must stay ahead of it.
// An exponent of 0 skips the loop and gives 1 whatever the base, NaN included.
double vm_pow(double base, double exponent) {
    if (exponent == std::floor(exponent) && std::fabs(exponent) <= 1e15) {
        // Repeated squaring from the lowest bit, as vq.pow does, the same on every machine.
        double n      = std::fabs(exponent);
        double result = 1.0;
        double square = base;
        while (n > 0) {
            // The lowest bit of n is n - 2 * floor(n / 2), exact in doubles at this size. For 3^5:
            // n = 5 is odd, so result = 3 and square = 9; n = 2 is even and square = 81; n = 1 is
            // odd and result = 243.
            double half = std::floor(n / 2);
            if (n - half * 2 != 0) {
                result = result * square;
            }
            n = half;
            if (n > 0) {
                square = square * square;
            }
        }
        // A negative exponent is inverted once at the end: 2^-3 multiplies up to 8 and returns
        // 1/8.
        return exponent < 0 ? 1.0 / result : result;
    }
    // Adding the two passes the NaN on. It stands after the whole-number branch, so a NaN base
    // with a whole exponent has already been handled there.
    if (base != base || exponent != exponent) {
        return base + exponent;
    }
    if (std::isinf(exponent)) {
        double a = std::fabs(base);
        if (a == 1) {
            return 1.0;
        }
        // Growth and an exponent of +inf, or shrinking and -inf, both lead to infinity: 2^inf and
        // 0.5^-inf. The mixed cases lead to 0.
        return (a > 1) == (exponent > 0) ? HUGE_VAL : 0.0;
    }
    if (base == 1) {
        return 1.0;
    }
    if (base < 0) {
        return NAN;
    }
    if (base == 0) {
        return exponent > 0 ? 0.0 : HUGE_VAL;
    }
    if (std::isinf(base)) {
        return exponent > 0 ? HUGE_VAL : 0.0;
    }
    double lnHead, lnTail;
    own_log(base, &lnHead, &lnTail);
    double head, tail;
    two_product(exponent, lnHead, &head, &tail);
    // The logarithm's own tail must be scaled by the exponent as well; without it the product
    // would be exact for a logarithm that was already rounded.
    tail = tail + exponent * lnTail;
    return own_exp(head, tail);
}

// Formats in scientific form first, then takes the digits and the exponent apart and places the
// point itself. NaN, the infinities and zero return early, so the rest can count on a first digit
// that is not 0.
std::string number_to_text(double n) {
    if (n != n) {
        return "nan";
    }
    if (std::isinf(n)) {
        return n > 0 ? "inf" : "-inf";
    }
    if (n == 0) {
        return std::signbit(n) ? "-0" : "0";
    }
    // The shortest digits that read back to the same number, then placed as Luau places them: in fixed
    // form while the point falls from five places before the first digit to 21 after it, else as d.ddde+XX.
    char             buffer[64];
    auto             result = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
    std::string      out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    size_t      e = sci.find('e');
    std::string digits(1, sci[0]);
    // With a single digit there is no point and 'e' sits at index 1. Otherwise index 1 is the
    // point, so the fraction runs from index 2 up to the 'e'.
    if (e > 1) {
        digits.append(sci.substr(2, e - 2));
    }
    int exponent = 0;
    // from_chars accepts a leading '-' but not a '+', so the plus sign has to be stepped over.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    int count = static_cast<int>(digits.size());
    int dot   = exponent + 1;  // the point's place after the first digit
    // The limits by example: 0.000001 has exponent -6 and dot -5, so it stays fixed, while 1e-7
    // has dot -6 and prints as 1e-07. 1e20 has dot 21 and is written out in full; 1e21 has dot 22
    // and prints as 1e+21.
    if (dot > -6 && dot <= 21) {
        // Three layouts: 0.00001 has dot -4 and puts four zeros before its digit; 1200 has digits
        // 12 and dot 4, so two zeros follow; 1234.5 has digits 12345 and dot 4, so the point falls
        // inside.
        if (dot <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-dot), '0');
            out += digits;
        } else if (dot >= count) {
            out += digits;
            out.append(static_cast<size_t>(dot - count), '0');
        } else {
            out += digits.substr(0, static_cast<size_t>(dot));
            out += '.';
            out += digits.substr(static_cast<size_t>(dot));
        }
        return out;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        out += '0';
    }
    out += std::to_string(magnitude);
    return out;
}

namespace {

// Whether a well-formed number text beyond a double's range is beyond it on the large side: the place of its
// first significant digit, with the exponent applied, is above the units.
bool beyond_range_is_large(std::string_view digits, bool hex) {
    // In hex text 'e' is a digit, so the exponent there is marked by 'p'.
    char   mark = hex ? 'p' : 'e';
    size_t end  = 0;
    while (end < digits.size() && std::tolower(static_cast<unsigned char>(digits[end])) != mark) {
        ++end;
    }
    std::string_view mantissa = digits.substr(0, end);
    size_t           point    = mantissa.find('.');
    if (point == std::string_view::npos) {
        point = mantissa.size();
    }
    int64_t place = 0;
    for (size_t j = 0; j < mantissa.size(); ++j) {
        if (j != point && mantissa[j] != '0') {
            // The place is the power of the base that the first nonzero digit stands for: 2 for
            // the 1 in 100, -3 for the 1 in 0.001. So 0.001e400 yields -3 + 400 = 397 and is
            // large, while 1e-400 yields -400 and is small.
            place = j < point ? static_cast<int64_t>(point - 1 - j) : -static_cast<int64_t>(j - point);
            break;
        }
    }
    int64_t          exponent = 0;
    std::string_view text     = end < digits.size() ? digits.substr(end + 1) : std::string_view();
    bool             negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    for (char c : text) {
        // The exponent text may have many digits. Stopping once the value reaches a million keeps
        // it below ten million, so the multiplication cannot overflow.
        if (exponent < 1000000) {
            exponent = exponent * 10 + (c - '0');
        }
    }
    exponent = negative ? -exponent : exponent;
    // A hex digit spans four bits and the 'p' exponent counts powers of two, hence the factor 4.
    return (hex ? place * 4 : place) + exponent > 0;
}

}  // namespace

// Reads a whole text as a number, allowing white space around it, and writes *out only when it
// returns true. The sign and the 0x prefix are taken off by hand because from_chars accepts
// neither a '+' nor the prefix.
bool text_to_number(std::string_view text, double* out) {
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return false;
    }
    bool             negative = false;
    std::string_view body     = text;
    if (body.front() == '-' || body.front() == '+') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Infinity and not-a-number by name, in any case, as the C library's reading of a number takes them.
    auto named = [&](std::string_view name) {
        if (body.size() != name.size()) {
            return false;
        }
        for (size_t i = 0; i < name.size(); ++i) {
            // Only the text is lowered, so the names passed in must be in lower case.
            if (std::tolower(static_cast<unsigned char>(body[i])) != name[i]) {
                return false;
            }
        }
        return true;
    };
    if (named("inf") || named("infinity")) {
        *out = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (named("nan")) {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // Needs at least one character after the prefix. A bare "0x" is read as decimal, stops after
    // the 0 and is refused below for its leftover x.
    bool             hex    = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    std::string_view digits = hex ? body.substr(2) : body;
    // A sign, a space or a second prefix after the prefix is no number; nor is an empty one.
    if (digits.empty() ||
        !(std::isxdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.')) {
        return false;
    }
    if (!hex && !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.')) {
        return false;
    }
    double value  = 0;
    auto   format = hex ? std::chars_format::hex : std::chars_format::general;
    auto   result = std::from_chars(digits.data(), digits.data() + digits.size(), value, format);
    // Out of range is let through here: from_chars leaves the value untouched in that case but
    // still reports where the number ends, so the check for leftover text works for it too.
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) {
        return false;
    }
    // The number must reach the end of the text, so "12abc" and "1 2" are refused, not read as 12
    // and 1.
    if (result.ptr != digits.data() + digits.size()) {
        return false;
    }
    if (result.ec == std::errc::result_out_of_range) {
        // Past the range of a double: an infinity when it is too large, zero when too small, as strtod.
        value = beyond_range_is_large(digits, hex) ? HUGE_VAL : 0.0;
    }
    *out = negative ? -value : value;
    return true;
}

// --- memory
// ---------------------------------------------------------------------------------------------------

void* mem_realloc(lua_State* L, void* block, size_t oldSize, size_t newSize) {
    // Nothing is recorded until the allocator has answered, so a failed request leaves totalbytes
    // as it was. oldSize must be the size the block was obtained with, or the count drifts and the
    // collector's pacing with it.
    void* result = L->frealloc(L->ud, block, oldSize, newSize);
    if (result == nullptr && newSize > 0) {
        // The error value is a string made beforehand, as building one now would need the memory
        // that just ran out. Until that string exists, only the status is thrown.
        if (L->memerrmsg == nullptr) {
            throw LuaThrow{LUA_ERRMEM};
        }
        throw_value(L, make_gc(L->memerrmsg), LUA_ERRMEM);
    }
    L->totalbytes = L->totalbytes - oldSize + newSize;
    return result;
}

// Puts the object at the head of allgc with its mark bits clear. From here on the collector may
// mark or free it, so its fields must already be in a state those routines can read.
void link_new_object(lua_State* L, GCObject* o, uint8_t tt) {
    o->tt     = tt;
    o->marked = 0;
    o->gcnext = L->allgc;
    L->allgc  = o;
}

namespace {

uint32_t hash_bytes(const char* s, size_t len) {
    // FNV-1a: a fixed function of the bytes, so string keys land in the same buckets everywhere.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < len; ++i) {
        // The cast keeps bytes from 0x80 up positive; where char is signed they would otherwise be
        // sign-extended and hash differently from one platform to another.
        h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    }
    return h;
}

// newSize must be a power of two, since the mask newSize - 1 picks the bucket. The new array is
// obtained before a chain is touched, so a failed allocation leaves the old table whole. Strings
// are relinked by their stored hash, not copied or rehashed.
void resize_string_table(lua_State* L, uint32_t newSize) {
    auto* buckets = static_cast<TString**>(mem_realloc(L, nullptr, 0, sizeof(TString*) * newSize));
    std::memset(buckets, 0, sizeof(TString*) * newSize);
    for (uint32_t i = 0; i < L->strtsize; ++i) {
        TString* s = L->strt[i];
        while (s != nullptr) {
            TString* next = s->internNext;
            uint32_t slot = s->hash & (newSize - 1);
            s->internNext = buckets[slot];
            buckets[slot] = s;
            s             = next;
        }
    }
    mem_free(L, L->strt, sizeof(TString*) * L->strtsize);
    L->strt     = buckets;
    L->strtsize = newSize;
}

}  // namespace

// Returns the one interned string for these bytes, creating it if needed, so equal texts share a
// pointer. The bytes may include zeros, as len decides the length. The bucket array must already
// exist with a power-of-two size, because the lookup masks with strtsize - 1.
TString* new_string(lua_State* L, const char* text, size_t len) {
    if (len > kMaxStringLength) {
        run_error(L, "string length overflow");
    }
    uint32_t h = hash_bytes(text, len);
    for (TString* s = L->strt[h & (L->strtsize - 1)]; s != nullptr; s = s->internNext) {
        if (s->hash == h && s->len == len && std::memcmp(s->data, text, len) == 0) {
            return s;
        }
    }
    // Doubles once there are as many strings as buckets, which keeps chains short. This comes
    // before the new string is linked and before its slot is computed, as the mask changes with
    // the size.
    if (L->strtcount >= L->strtsize && L->strtsize < (1u << 30)) {
        resize_string_table(L, L->strtsize * 2);
    }
    // Adds len bytes to the struct's own size, which has to provide the byte for the closing zero.
    // free_string computes the same sum, so the two must change together.
    auto* s   = static_cast<TString*>(mem_realloc(L, nullptr, 0, sizeof(TString) + len));
    s->tt     = LUA_TSTRING;
    s->marked = 0;
    s->gcnext = nullptr;
    s->hash   = h;
    s->len    = static_cast<uint32_t>(len);
    if (len > 0) {
        std::memcpy(s->data, text, len);
    }
    s->data[len]  = '\0';
    uint32_t slot = h & (L->strtsize - 1);
    s->internNext = L->strt[slot];
    L->strt[slot] = s;
    L->strtcount++;
    return s;
}

// --- tables
// ---------------------------------------------------------------------------------------------------

namespace {

uint32_t hash_value(const TValue& key) {
    switch (key.tt) {
        case LUA_TBOOLEAN:
            return key.v.b != 0 ? 0x9e3779b9u : 0x7f4a7c15u;
        case LUA_TNUMBER: {
            double   n = key.v.n == 0 ? 0.0 : key.v.n;  // -0 and 0 are one key
            uint64_t bits;
            std::memcpy(&bits, &n, sizeof bits);
            bits ^= bits >> 33;
            bits *= 0xff51afd7ed558ccdULL;
            bits ^= bits >> 33;
            return static_cast<uint32_t>(bits);
        }
        case LUA_TSTRING:
            return as_string(key)->hash;
        case LUA_TTABLE:
            // Hashing by serial instead of address makes bucket placement depend on the order of
            // creation, not on where the allocator put the object.
            return as_table(key)->serial * 2654435761u;
        case LUA_TFUNCTION:
            return as_closure(key)->serial * 2654435761u;
        case LUA_TUSERDATA:
            return as_udata(key)->serial * 2654435761u;
        default:
            return 0;
    }
}

// Returns the index of the key's node or -1. A node whose value has become nil is still found,
// which table_next and table_set rely on, so callers that care must look at the value.
int32_t find_node(Table* t, const TValue& key) {
    if (t->bucketcount == 0) {
        return -1;
    }
    int32_t i = t->buckets[hash_value(key) & static_cast<uint32_t>(t->bucketcount - 1)];
    while (i >= 0) {
        const Node& n = t->nodes[i];
        if (raw_equal(n.key, key)) {
            return i;
        }
        i = n.next;
    }
    return -1;
}

// Rebuilds the hash part with room for at least `need` more nodes, keeping the live ones in their order.
void rebuild_nodes(lua_State* L, Table* t, int32_t need) {
    int32_t live = 0;
    for (int32_t i = 0; i < t->nodecount; ++i) {
        if (t->nodes[i].val.tt != LUA_TNIL) {
            ++live;
        }
    }
    // The capacity is the smallest power of two, from 4 up, that holds the live nodes and the new
    // ones. It may shrink: 8 full slots with 3 live values and need = 1 give 4.
    int32_t cap = 4;
    while (cap < live + need) {
        if (cap > (1 << 26)) {
            run_error(L, "table overflow");
        }
        cap *= 2;
    }
    auto*    nodes = static_cast<Node*>(mem_realloc(L, nullptr, 0, sizeof(Node) * cap));
    int32_t* heads = nullptr;
    // The node array is not yet attached to the table, so a failure here would leak it unless it
    // is freed before the exception goes on.
    try {
        heads = static_cast<int32_t*>(mem_realloc(L, nullptr, 0, sizeof(int32_t) * cap));
    } catch (...) {
        mem_free(L, nodes, sizeof(Node) * cap);
        throw;
    }
    for (int32_t i = 0; i < cap; ++i) {
        heads[i] = -1;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < t->nodecount; ++i) {
        const Node& old = t->nodes[i];
        if (old.val.tt == LUA_TNIL) {
            continue;
        }
        // Live nodes are packed toward the front, so their indices change. Positions held by a
        // walk and pointers into the old nodes are invalid after this.
        Node& n       = nodes[count];
        n.key         = old.key;
        n.val         = old.val;
        uint32_t slot = hash_value(n.key) & static_cast<uint32_t>(cap - 1);
        n.next        = heads[slot];
        heads[slot]   = count;
        ++count;
    }
    mem_free(L, t->nodes, sizeof(Node) * t->nodecap);
    mem_free(L, t->buckets, sizeof(int32_t) * t->bucketcount);
    t->nodes       = nodes;
    t->nodecap     = cap;
    t->nodecount   = count;
    t->buckets     = heads;
    t->bucketcount = cap;
}

// Grows the array part to `size` slots, moving the keys it now covers out of the hash part.
void grow_array(lua_State* L, Table* t, int32_t size) {
    int32_t old = t->sizearray;
    auto* array = static_cast<TValue*>(mem_realloc(L, t->array, sizeof(TValue) * old, sizeof(TValue) * size));
    // New slots must be nil before the table shows its larger size, since lookups, table_length
    // and the collector read every slot up to sizearray.
    for (int32_t i = old; i < size; ++i) {
        array[i] = make_nil();
    }
    t->array     = array;
    t->sizearray = size;
    if (t->nodecount == 0) {
        return;
    }
    // Lookups for keys up to sizearray go to the array, so a value left in a node would be hidden.
    // Growing from 4 to 8 moves key 6 to array[5]; its node stays behind with a nil value until
    // the next rebuild.
    for (int32_t k = old + 1; k <= size; ++k) {
        int32_t n = find_node(t, make_number(k));
        if (n >= 0 && t->nodes[n].val.tt != LUA_TNIL) {
            array[k - 1]    = t->nodes[n].val;
            t->nodes[n].val = make_nil();
        }
    }
}

}  // namespace

Table* new_table(lua_State* L, int narray, int nhash) {
    auto* t = static_cast<Table*>(mem_realloc(L, nullptr, 0, sizeof(Table)));
    // Zeroing gives empty parts with null pointers before the table is linked. Should one of the
    // growth steps below throw, the table is already on allgc in a form the collector can free.
    std::memset(static_cast<void*>(t), 0, sizeof(Table));
    link_new_object(L, t, LUA_TTABLE);
    t->serial = ++L->serial;
    if (narray > 0) {
        grow_array(L, t, narray);
    }
    if (nhash > 0) {
        rebuild_nodes(L, t, nhash);
    }
    return t;
}

// Array slots hold keys from 1, so key k is at k - 1; other keys are tried in the nodes. The
// result is a pointer to kNilValue for an absent key, not null, so callers can read the tag at
// once.
const TValue* table_get_int(Table* t, int32_t key) {
    if (key >= 1 && key <= t->sizearray) {
        return &t->array[key - 1];
    }
    int32_t n = find_node(t, make_number(key));
    return n >= 0 ? &t->nodes[n].val : &kNilValue;
}

const TValue* table_get(Table* t, const TValue& key) {
    if (key.tt == LUA_TSTRING) {
        return table_get_str(t, as_string(key));
    }
    if (key.tt == LUA_TNUMBER) {
        int32_t i;
        // Whole numbers must take the integer path, because their values may sit in the array part
        // where find_node does not look.
        if (double_to_int(key.v.n, &i)) {
            return table_get_int(t, i);
        }
    }
    if (key.tt == LUA_TNIL) {
        return &kNilValue;
    }
    int32_t n = find_node(t, key);
    return n >= 0 ? &t->nodes[n].val : &kNilValue;
}

// Returns the slot for a key, adding it with a nil value if it is new; the caller stores the value
// right away. The key is copied first, so it outlives a growth that frees the storage keyIn may
// refer to, and so that -0 can be turned into 0.
TValue* table_set(lua_State* L, Table* t, const TValue& keyIn) {
    TValue key = keyIn;
    if (key.tt == LUA_TNIL) {
        run_error(L, "table index is nil");
    }
    if (key.tt == LUA_TNUMBER) {
        if (key.v.n != key.v.n) {
            run_error(L, "table index is NaN");
        }
        if (key.v.n == 0) {
            key.v.n = 0.0;
        }
        int32_t i;
        if (double_to_int(key.v.n, &i) && i >= 1) {
            if (i <= t->sizearray) {
                return &t->array[i - 1];
            }
            // The array grows when the key is the next one after it and has no node yet, through
            // sizes 4, 8, 16. In an empty table, key 3 first becomes a node; setting key 1 then
            // grows the array to 4 and moves key 3 into it.
            if (i == t->sizearray + 1 && find_node(t, key) < 0) {
                int32_t size = t->sizearray < 4 ? 4 : t->sizearray * 2;
                if (size > (1 << 26)) {
                    run_error(L, "table overflow");
                }
                grow_array(L, t, size);
                return &t->array[i - 1];
            }
        }
    }
    int32_t n = find_node(t, key);
    if (n >= 0) {
        return &t->nodes[n].val;
    }
    // Room is made before n is taken, as the rebuild drops dead nodes and so may lower nodecount.
    // It also creates the buckets of a table that had none, which the mask below needs.
    if (t->nodecount == t->nodecap) {
        rebuild_nodes(L, t, 1);
    }
    n                = t->nodecount++;
    Node& node       = t->nodes[n];
    node.key         = key;
    node.val         = make_nil();
    uint32_t slot    = hash_value(key) & static_cast<uint32_t>(t->bucketcount - 1);
    node.next        = t->buckets[slot];
    t->buckets[slot] = n;
    return &node.val;
}

void table_set_int(lua_State* L, Table* t, int32_t key, const TValue& value) {
    TValue* slot = table_set(L, t, make_number(key));
    *slot        = value;
}

// Finds a border: a position holding a value, or 0, whose next position is nil. With nil gaps
// there can be several borders, and which one is returned depends on how the values are stored.
int32_t table_length(Table* t) {
    int32_t n = t->sizearray;
    if (n > 0 && t->array[n - 1].tt == LUA_TNIL) {
        // A border inside the array part, found by halving.
        int32_t lo = 0;
        int32_t hi = n;
        // Slot hi is nil and slot lo holds a value or is 0, and both stay true as the gap halves.
        // With 5 values in 8 slots: mid 4 raises lo, mid 6 lowers hi, mid 5 raises lo, and 5 is
        // returned.
        while (hi - lo > 1) {
            int32_t mid = lo + (hi - lo) / 2;
            if (t->array[mid - 1].tt == LUA_TNIL) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        return lo;
    }
    if (t->nodecount == 0) {
        return n;
    }
    // The array is full or empty, so the sequence may go on in the nodes: a full array of 4 with
    // keys 5 and 6 as nodes gives 6. The bound keeps j + 1 from overflowing.
    int32_t j = n;
    while (j < 0x7fffffff && table_get_int(t, j + 1)->tt != LUA_TNIL) {
        ++j;
    }
    return j;
}

// Steps a walk by position: 0 starts it, the result is passed back in for the next step, and 0
// means the end. Positions count the array first and the nodes after it, so with sizearray 4 the
// first node returns 5. Slots with nil values are skipped.
int32_t table_next_index(Table* t, int32_t index, TValue* key, TValue* value) {
    for (; index < t->sizearray; ++index) {
        if (t->array[index].tt != LUA_TNIL) {
            *key   = make_number(index + 1);
            *value = t->array[index];
            return index + 1;
        }
    }
    for (int32_t n = index - t->sizearray; n < t->nodecount; ++n) {
        if (t->nodes[n].val.tt != LUA_TNIL) {
            *key   = t->nodes[n].key;
            *value = t->nodes[n].val;
            return t->sizearray + n + 1;
        }
    }
    return 0;
}

// Turns the previous key back into a position and steps on from there; a nil key starts the walk.
// Clearing a field during the walk is fine, since its node can still be found. Adding a key may
// rebuild the nodes and drop a cleared one, after which naming it raises the error.
bool table_next(lua_State* L, Table* t, TValue* key, TValue* value) {
    int32_t index = 0;
    if (key->tt != LUA_TNIL) {
        int32_t i;
        if (key->tt == LUA_TNUMBER && double_to_int(key->v.n, &i) && i >= 1 && i <= t->sizearray) {
            index = i;
        } else {
            int32_t n = find_node(t, *key);
            if (n < 0) {
                run_error(L, "invalid key to 'next'");
            }
            index = t->sizearray + n + 1;
        }
    }
    return table_next_index(t, index, key, value) != 0;
}

// --- closures
// -------------------------------------------------------------------------------------------------

Closure* new_cclosure(lua_State* L, lua_CFunction f, const char* debugname, int nup) {
    // The upvalues follow the closure in the same block. free_object derives the size again from
    // isC and nupvalues, so nup must fit the uint8_t it is stored in.
    size_t size = sizeof(Closure) + sizeof(TValue) * nup;
    auto*  c    = static_cast<Closure*>(mem_realloc(L, nullptr, 0, size));
    std::memset(static_cast<void*>(c), 0, size);
    link_new_object(L, c, LUA_TFUNCTION);
    c->isC       = 1;
    c->nupvalues = static_cast<uint8_t>(nup);
    c->serial    = ++L->serial;
    c->f         = f;
    // The pointer is stored as passed and free_object does not release it, so the text has to
    // outlive the closure.
    c->debugname = debugname;
    for (int i = 0; i < nup; ++i) {
        c->c_upvals()[i] = make_nil();
    }
    return c;
}

Closure* new_lclosure(lua_State* L, Proto* p) {
    size_t size = sizeof(Closure) + sizeof(UpVal*) * p->nups;
    auto*  c    = static_cast<Closure*>(mem_realloc(L, nullptr, 0, size));
    // Upvalue pointers start as null for the caller to fill in. mark accepts null, so a closure
    // that is not yet filled can be traversed.
    std::memset(static_cast<void*>(c), 0, size);
    link_new_object(L, c, LUA_TFUNCTION);
    c->isC       = 0;
    c->nupvalues = p->nups;
    c->serial    = ++L->serial;
    c->p         = p;
    return c;
}

Udata* new_udata(lua_State* L, Table* metatable) {
    auto* u = static_cast<Udata*>(mem_realloc(L, nullptr, 0, sizeof(Udata)));
    std::memset(static_cast<void*>(u), 0, sizeof(Udata));
    link_new_object(L, u, LUA_TUSERDATA);
    u->serial    = ++L->serial;
    u->metatable = metatable;
    return u;
}

// --- the collector
// -------------------------------------------------------------------------------------------- Stop-the-world
// mark and sweep, run only at the VM's safepoints, where every live value is in the stack, the globals, the
// registry or an object reached from them. The gray list is threaded through the objects themselves, so
// marking needs no memory of its own and cannot fail.

namespace {

struct Marker {
    GCObject* gray = nullptr;

    void mark(GCObject* o) {
        if (o == nullptr || (o->marked & kMarkBlack) != 0) {
            return;
        }
        // The bit is set before the object is queued, so an object is queued once and cycles end.
        o->marked |= kMarkBlack;
        switch (o->tt) {
            case LUA_TTABLE:
                static_cast<Table*>(o)->gclist = gray;
                break;
            case LUA_TFUNCTION:
                static_cast<Closure*>(o)->gclist = gray;
                break;
            case LUA_TUSERDATA:
                static_cast<Udata*>(o)->gclist = gray;
                break;
            case kTypeProto:
                static_cast<Proto*>(o)->gclist = gray;
                break;
            case kTypeUpval: {
                auto* u = static_cast<UpVal*>(o);
                // An open upvalue's value is still in the stack and is marked from there. A closed
                // one holds its own value, which is marked on the spot, so upvalues need no place
                // in the gray list.
                if (!u->open) {
                    mark_value(u->closed);
                }
                return;
            }
            default:
                return;
        }
        gray = o;
    }
    void mark_value(const TValue& v) {
        // Relies on the order of the type tags: those from LUA_TSTRING up carry an object pointer,
        // those below do not.
        if (v.tt >= LUA_TSTRING && v.v.gc != nullptr) {
            mark(v.v.gc);
        }
    }
    void propagate() {
        while (gray != nullptr) {
            GCObject* o = gray;
            switch (o->tt) {
                case LUA_TTABLE: {
                    auto* t = static_cast<Table*>(o);
                    // The object leaves the list before its children are marked. mark pushes onto
                    // the same list, so doing this afterwards would lose the children just added.
                    gray    = t->gclist;
                    mark(t->metatable);
                    for (int32_t i = 0; i < t->sizearray; ++i) {
                        mark_value(t->array[i]);
                    }
                    for (int32_t i = 0; i < t->nodecount; ++i) {
                        // A key whose value is nil stays reachable: a walk may still name it.
                        mark_value(t->nodes[i].key);
                        mark_value(t->nodes[i].val);
                    }
                    break;
                }
                case LUA_TFUNCTION: {
                    auto* c = static_cast<Closure*>(o);
                    gray    = c->gclist;
                    if (c->isC) {
                        for (int i = 0; i < c->nupvalues; ++i) {
                            mark_value(c->c_upvals()[i]);
                        }
                    } else {
                        mark(c->p);
                        for (int i = 0; i < c->nupvalues; ++i) {
                            mark(c->luau_upvals()[i]);
                        }
                    }
                    break;
                }
                case LUA_TUSERDATA: {
                    auto* u = static_cast<Udata*>(o);
                    gray    = u->gclist;
                    mark(u->metatable);
                    break;
                }
                case kTypeProto: {
                    auto* p = static_cast<Proto*>(o);
                    gray    = p->gclist;
                    for (int32_t i = 0; i < p->sizek; ++i) {
                        mark_value(p->k[i]);
                    }
                    for (int32_t i = 0; i < p->sizep; ++i) {
                        mark(p->p[i]);
                    }
                    mark(p->source);
                    mark(p->debugname);
                    break;
                }
                default:
                    gray = nullptr;
                    break;
            }
        }
    }
};

// Releases the storage the object itself owns, with sizes equal to those it was allocated with.
// What it refers to, such as a metatable or nested protos, has its own entry in the lists and is
// not freed here.
void free_object(lua_State* L, GCObject* o) {
    switch (o->tt) {
        case LUA_TTABLE: {
            auto* t = static_cast<Table*>(o);
            mem_free(L, t->array, sizeof(TValue) * t->sizearray);
            mem_free(L, t->nodes, sizeof(Node) * t->nodecap);
            mem_free(L, t->buckets, sizeof(int32_t) * t->bucketcount);
            mem_free(L, t, sizeof(Table));
            break;
        }
        case LUA_TFUNCTION: {
            auto*  c    = static_cast<Closure*>(o);
            size_t size = sizeof(Closure) + (c->isC ? sizeof(TValue) : sizeof(UpVal*)) * c->nupvalues;
            mem_free(L, c, size);
            break;
        }
        case kTypeUpval:
            mem_free(L, o, sizeof(UpVal));
            break;
        case LUA_TUSERDATA:
            mem_free(L, o, sizeof(Udata));
            break;
        case kTypeProto: {
            auto* p = static_cast<Proto*>(o);
            mem_free(L, p->code, sizeof(uint32_t) * p->sizecode);
            // Line information may be absent; when present it has one entry per instruction, hence
            // sizecode.
            if (p->lineinfo != nullptr) {
                mem_free(L, p->lineinfo, sizeof(uint32_t) * p->sizecode);
            }
            mem_free(L, p->k, sizeof(TValue) * p->sizek);
            mem_free(L, p->p, sizeof(Proto*) * p->sizep);
            mem_free(L, p, sizeof(Proto));
            break;
        }
        default:
            break;
    }
}

void free_string(lua_State* L, TString* s) {
    mem_free(L, s, sizeof(TString) + s->len);
}

}  // namespace

void gc_collect(lua_State* L) {
    Marker  marker;
    int32_t inUse = L->top;
    // A C frame's slots above the top hold nothing live; a script frame's registers all may.
    for (int32_t i = 0; i <= L->ci; ++i) {
        // With the top at 10 and a script frame reaching to 25, slots up to 25 count as live.
        // Outer frames are checked too, as their registers are in use again once the inner calls
        // return.
        if ((L->cis[i].flags & kCallLuau) != 0 && L->cis[i].top > inUse) {
            inUse = L->cis[i].top;
        }
    }
    if (inUse > L->stacksize) {
        inUse = L->stacksize;
    }
    for (int32_t i = inUse; i < L->stacksize; ++i) {
        // Slots past the live part are not marked, so the objects they name may be freed below.
        // Clearing them keeps a later collection with a higher top from following stale pointers.
        L->stack[i] = make_nil();
    }
    for (int32_t i = 0; i < inUse; ++i) {
        marker.mark_value(L->stack[i]);
    }
    marker.mark(L->globals);
    marker.mark(L->registry);
    marker.mark(L->stringMeta);
    marker.mark_value(L->errorValue);
    for (Closure* builtin : L->builtins) {
        marker.mark(builtin);
    }
    // Open upvalues are marked through their list even if no closure reaches them, since freeing
    // one would leave a dangling link in openupval.
    for (UpVal* u = L->openupval; u != nullptr; u = u->openNext) {
        marker.mark(u);
    }
    marker.propagate();

    // link points at the pointer that leads to the current object, so unlinking works the same at
    // the head and in the middle. After a removal it stays put, as it already leads to the next
    // object.
    GCObject** link = &L->allgc;
    while (*link != nullptr) {
        GCObject* o = *link;
        // A fixed object survives without being reached, but this alone does not keep what it
        // refers to. Clearing the black bit readies survivors for the next collection.
        if ((o->marked & (kMarkBlack | kMarkFixed)) != 0) {
            o->marked &= static_cast<uint8_t>(~kMarkBlack);
            link = &o->gcnext;
        } else {
            *link = o->gcnext;
            free_object(L, o);
        }
    }
    // Strings are not on allgc, so the buckets are swept separately with the same marks. The
    // bucket array keeps its size even when many strings go.
    for (uint32_t i = 0; i < L->strtsize; ++i) {
        TString** slink = &L->strt[i];
        while (*slink != nullptr) {
            TString* s = *slink;
            if ((s->marked & (kMarkBlack | kMarkFixed)) != 0) {
                s->marked &= static_cast<uint8_t>(~kMarkBlack);
                slink = &s->internNext;
            } else {
                *slink = s->internNext;
                L->strtcount--;
                free_string(L, s);
            }
        }
    }
    // Paced by bytes only: the next collection comes when the live size has doubled (at least 64 KiB on).
    size_t step    = L->totalbytes < 65536 ? 65536 : L->totalbytes;
    // With 20000 bytes live the next threshold is 85536; with 1000000 it is 2000000.
    L->gcthreshold = L->totalbytes + step;
}

// Frees the whole heap without regard to marks, fixed objects included. The bucket array goes
// last, after its chains have been walked. With strt null and strtsize 0, new_string can no longer
// be used on this state.
void free_all_objects(lua_State* L) {
    GCObject* o = L->allgc;
    while (o != nullptr) {
        // The link is read first, as it lies inside the memory about to be freed.
        GCObject* next = o->gcnext;
        free_object(L, o);
        o = next;
    }
    L->allgc = nullptr;
    for (uint32_t i = 0; i < L->strtsize; ++i) {
        TString* s = L->strt[i];
        while (s != nullptr) {
            TString* next = s->internNext;
            free_string(L, s);
            s = next;
        }
    }
    if (L->strt != nullptr) {
        mem_free(L, L->strt, sizeof(TString*) * L->strtsize);
    }
    L->strt     = nullptr;
    L->strtsize = 0;
}

}  // namespace Luau
