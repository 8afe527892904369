// The state, its stack API, loading bytecode and protected calls.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "luau/State.h"

namespace Luau {

// Implements the C side of a Lua state: creating and closing it, moving values through its stack,
// reaching tables, loading bytecode and running protected calls. Host code pushes values, and the
// table and call functions take their operands from the top of the stack and leave results there;
// index_to_value turns an index into a slot for nearly all of them. luau_load reads a chunk and
// verifies its instructions before making a closure of it, which lua_call or lua_pcall then runs.
// Errors travel as LuaThrow exceptions, caught in lua_newstate, luau_load and lua_pcall.
bool        pre_call(lua_State* L, int32_t func, int32_t nresults);
std::string short_source(TString* source);
const char* event_name(TMS event);

namespace {

// Must cover frame 0, whose top is set to slot 21 in open_state without any growth check.
constexpr int32_t kInitialStack  = 64;
constexpr int32_t kInitialFrames = 16;

// --- the state
// ------------------------------------------------------------------------------------------------

void open_state(lua_State* L) {
    // The order matters: the bucket array and the stack must exist before the first new_string or
    // new_table below. No allocation result is tested here; a failure leaves as LuaThrow and
    // lua_newstate closes the half-built state.
    L->strt = static_cast<TString**>(mem_realloc(L, nullptr, 0, sizeof(TString*) * 64));
    std::memset(L->strt, 0, sizeof(TString*) * 64);
    L->strtsize  = 64;
    L->stack     = static_cast<TValue*>(mem_realloc(L, nullptr, 0, sizeof(TValue) * kInitialStack));
    L->stacksize = kInitialStack;
    for (int32_t i = 0; i < kInitialStack; ++i) {
        L->stack[i] = make_nil();
    }
    L->cis    = static_cast<CallInfo*>(mem_realloc(L, nullptr, 0, sizeof(CallInfo) * kInitialFrames));
    L->cisize = kInitialFrames;
    // Frame 0 is the C caller's: the API's pushes before any call live in it.
    L->ci          = 0;
    CallInfo& base = L->cis[0];
    // Slot 0 plays the part of the frame's function and holds nil, so an upvalue index used
    // outside any call finds no closure. Arguments start at slot 1, and with top at 1 as well
    // lua_gettop gives 0.
    base.func      = 0;
    base.base      = 1;
    base.top       = 1 + 20;
    base.savedpc   = nullptr;
    base.nresults  = 0;
    base.flags     = 0;
    L->stack[0]    = make_nil();
    L->top         = 1;
    // Made while there is still memory, so that the text is at hand when an allocation fails. It
    // hangs on a field of the state and not on the stack or in a table, hence the fixed mark; the
    // event names below are treated the same way.
    L->memerrmsg   = new_string(L, "not enough memory");
    L->memerrmsg->marked |= kMarkFixed;
    for (int i = 0; i < TM_N; ++i) {
        L->tmname[i] = new_string(L, event_name(static_cast<TMS>(i)));
        L->tmname[i]->marked |= kMarkFixed;
    }
    L->globals  = new_table(L, 0, 32);
    L->registry = new_table(L, 0, 4);
}

}  // namespace

// Returns null when either the state block or anything open_state needs cannot be allocated; the
// caller then has nothing to free.
lua_State* lua_newstate(lua_Alloc allocator, void* ud) {
    void* block = allocator(ud, nullptr, 0, sizeof(lua_State));
    if (block == nullptr) {
        return nullptr;
    }
    auto* L = static_cast<lua_State*>(block);
    // Zeroing comes before open_state so that lua_close can tell from null pointers what was never
    // allocated.
    std::memset(static_cast<void*>(L), 0, sizeof(lua_State));
    L->frealloc    = allocator;
    L->ud          = ud;
    // The block came straight from the allocator, so its size is entered in the count by hand.
    L->totalbytes  = sizeof(lua_State);
    L->gcthreshold = 65536;
    L->errorValue  = make_nil();
    L->pseudo      = make_nil();
    try {
        open_state(L);
    } catch (const LuaThrow&) {
        lua_close(L);
        return nullptr;
    }
    return L;
}

// Also run on a state whose opening failed halfway, which is why the stack and the frames are
// tested for null. The state block goes last, since the allocator, its user pointer and the sizes
// are read from it until then.
void lua_close(lua_State* L) {
    free_all_objects(L);
    if (L->stack != nullptr) {
        L->frealloc(L->ud, L->stack, sizeof(TValue) * L->stacksize, 0);
    }
    if (L->cis != nullptr) {
        L->frealloc(L->ud, L->cis, sizeof(CallInfo) * L->cisize, 0);
    }
    L->frealloc(L->ud, L, sizeof(lua_State), 0);
}

// The pointer leads into the state itself: the host sets its hooks by writing through it, and it
// dies with lua_close.
lua_Callbacks* lua_callbacks(lua_State* L) {
    return &L->callbacks;
}

// --- stack
// ----------------------------------------------------------------------------------------------------

TValue* index_to_value(lua_State* L, int index) {
    // Positive indexes count from the frame's base: with base 1 and top 4, index 3 is slot 3 and
    // index 4 is past the top, which reads as nil. Negative ones count back from the top, so -1 is
    // slot top - 1. The pointer returned goes stale once the stack is reallocated.
    CallInfo& ci = L->cis[L->ci];
    if (index > 0) {
        int32_t at = ci.base + index - 1;
        if (at >= L->top) {
            // L->pseudo is one shared cell for results that have no slot of their own. The next
            // lookup of that kind overwrites it, so a caller that needs two values at once must
            // copy the first; writing through it changes neither the registry nor the globals
            // field.
            L->pseudo = make_nil();
            return &L->pseudo;
        }
        return &L->stack[at];
    }
    if (index > LUA_REGISTRYINDEX) {
        return &L->stack[L->top + index];
    }
    if (index == LUA_REGISTRYINDEX) {
        L->pseudo = make_gc(L->registry);
        return &L->pseudo;
    }
    if (index == LUA_GLOBALSINDEX) {
        L->pseudo = make_gc(L->globals);
        return &L->pseudo;
    }
    // Indexes below LUA_GLOBALSINDEX name the running C function's upvalues: LUA_GLOBALSINDEX - 1
    // gives up = 1, the first one. A Luau function, or a number outside 1 to nupvalues, reads as
    // nil.
    int           up = LUA_GLOBALSINDEX - index;
    const TValue& f  = L->stack[ci.func];
    if (f.tt == LUA_TFUNCTION && as_closure(f)->isC && up >= 1 && up <= as_closure(f)->nupvalues) {
        return &as_closure(f)->c_upvals()[up - 1];
    }
    L->pseudo = make_nil();
    return &L->pseudo;
}

void push_value(lua_State* L, const TValue& v) {
    // Grows while one slot is still spare. The value may itself lie in the stack, as when
    // lua_pushvalue passes a slot, so it is copied before ensure_stack can move the array and
    // leave the reference dangling.
    if (L->top + 1 >= L->stacksize) {
        TValue copy = v;
        ensure_stack(L, 1);
        L->stack[L->top++] = copy;
        return;
    }
    L->stack[L->top++] = v;
}

int lua_gettop(lua_State* L) {
    return L->top - L->cis[L->ci].base;
}

// A larger top fills the new slots with nil; a smaller one just moves the mark and leaves old
// values above it. Negative indexes are relative: -1 changes nothing and -2 drops one value.
void lua_settop(lua_State* L, int index) {
    int32_t base = L->cis[L->ci].base;
    if (index >= 0) {
        ensure_stack(L, index);
        while (L->top < base + index) {
            L->stack[L->top++] = make_nil();
        }
        L->top = base + index;
    } else {
        L->top += index + 1;
    }
}

void lua_pushvalue(lua_State* L, int index) {
    push_value(L, *index_to_value(L, index));
}

void lua_remove(lua_State* L, int index) {
    // The index must name a real stack slot: the position is worked out by pointer difference,
    // which has no meaning for the registry, the globals or an upvalue. Removing index 1 from a,
    // b, c leaves b, c.
    TValue* p  = index_to_value(L, index);
    int32_t at = static_cast<int32_t>(p - L->stack);
    for (int32_t i = at; i + 1 < L->top; ++i) {
        L->stack[i] = L->stack[i + 1];
    }
    L->top--;
}

void lua_insert(lua_State* L, int index) {
    TValue* p  = index_to_value(L, index);
    int32_t at = static_cast<int32_t>(p - L->stack);
    // The top value is saved first because the shift overwrites its slot. Inserting at index 1
    // turns a, b, c into c, a, b. As in lua_remove, the index must be a real slot.
    TValue  v  = L->stack[L->top - 1];
    for (int32_t i = L->top - 1; i > at; --i) {
        L->stack[i] = L->stack[i - 1];
    }
    L->stack[at] = v;
}

int lua_checkstack(lua_State* L, int size) {
    // There is no failure result: the function returns 1 whenever it returns at all. The frame's
    // own top is raised too, so that the frame covers the slots just promised.
    ensure_stack(L, size);
    CallInfo& ci = L->cis[L->ci];
    if (ci.top < L->top + size) {
        ci.top = L->top + size;
    }
    return 1;
}

void lua_pushnil(lua_State* L) {
    push_value(L, make_nil());
}
void lua_pushnumber(lua_State* L, double n) {
    push_value(L, make_number(n));
}
void lua_pushinteger(lua_State* L, int n) {
    push_value(L, make_number(n));
}
void lua_pushboolean(lua_State* L, int b) {
    push_value(L, make_bool(b != 0));
}
void lua_pushlstring(lua_State* L, const char* s, size_t len) {
    push_value(L, make_gc(new_string(L, s, len)));
}
void lua_pushstring(lua_State* L, const char* s) {
    // A null pointer becomes nil and not an empty string.
    if (s == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushlstring(L, s, std::strlen(s));
    }
}

const char* lua_pushfstring(lua_State* L, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char    small[256];
    va_list copy;
    // The arguments may be walked twice, once to measure and once to write, and a va_list cannot
    // be reused after vsnprintf; the first pass therefore spends a copy.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string text;
    // vsnprintf returns the length without the terminator, so 255 characters fit in the small
    // buffer and 256 do not. A negative result, a formatting failure, leaves the text empty.
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        text.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        // One extra byte holds the terminator during the write and is cut off after it: for 300
        // characters the string is sized 301, then 300.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(n));
    }
    va_end(args);
    TString* s = new_string(L, text);
    push_value(L, make_gc(s));
    // The pointer leads into the string object just pushed, so it is good only while that string
    // stays reachable.
    return s->data;
}

void lua_pushcclosurek(lua_State* L, lua_CFunction fn, const char* debugname, int nup, void*) {
    // The closure is made while its upvalues are still on the stack, where a collection can find
    // them; only then are they copied and popped. The deepest of the nup values becomes upvalue 1.
    // The last parameter is ignored.
    Closure* c = new_cclosure(L, fn, debugname, nup);
    for (int i = 0; i < nup; ++i) {
        c->c_upvals()[i] = L->stack[L->top - nup + i];
    }
    L->top -= nup;
    push_value(L, make_gc(c));
}

int lua_type(lua_State* L, int index) {
    // index_to_value gives nil for a positive index past the top, so that case is caught first to
    // keep "no argument" apart from an argument that is nil.
    if (index > 0 && L->cis[L->ci].base + index - 1 >= L->top) {
        return LUA_TNONE;
    }
    return index_to_value(L, index)->tt;
}

const char* lua_typename(lua_State*, int type) {
    return type_word(type, "no value");
}

int lua_isnumber(lua_State* L, int index) {
    int isnum = 0;
    // A string that reads as a number counts as one here, just as it does for lua_tonumberx.
    lua_tonumberx(L, index, &isnum);
    return isnum;
}

int lua_isstring(lua_State* L, int index) {
    int t = lua_type(L, index);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// Gives 0 when the value has no number, so a caller that must tell that from a real 0 has to pass
// isnum, which may otherwise be null. The slot itself is not changed, unlike in lua_tolstring.
double lua_tonumberx(lua_State* L, int index, int* isnum) {
    const TValue* v  = index_to_value(L, index);
    double        n  = 0;
    bool          ok = false;
    if (v->tt == LUA_TNUMBER) {
        n  = v->v.n;
        ok = true;
    } else if (v->tt == LUA_TSTRING) {
        ok = text_to_number(std::string_view(as_string(*v)->data, as_string(*v)->len), &n);
    }
    if (isnum != nullptr) {
        *isnum = ok ? 1 : 0;
    }
    return ok ? n : 0;
}

int lua_tointegerx(lua_State* L, int index, int* isnum) {
    // isnum reports only that a number was found, not that it fitted an int: one out of range is
    // clamped and still counts.
    double n = lua_tonumberx(L, index, isnum);
    return double_to_int_clamped(n);
}

int lua_toboolean(lua_State* L, int index) {
    return is_falsy(*index_to_value(L, index)) ? 0 : 1;
}

const char* lua_tolstring(lua_State* L, int index, size_t* len) {
    TValue* v = index_to_value(L, index);
    if (v->tt == LUA_TNUMBER) {
        // As in Lua, the number in the slot becomes its text.
        TString* s = new_string(L, number_to_text(v->v.n));
        // The slot is looked up again after the allocation instead of relying on the pointer taken
        // before it. Since the slot changes type, calling this on a numeric key during a lua_next
        // walk would hand the walk a string key.
        v          = index_to_value(L, index);
        *v         = make_gc(s);
    }
    if (v->tt != LUA_TSTRING) {
        if (len != nullptr) {
            *len = 0;
        }
        // Null means neither a string nor a number, and the length is then 0. Otherwise the
        // pointer belongs to the string object and lasts only as long as that does.
        return nullptr;
    }
    if (len != nullptr) {
        *len = as_string(*v)->len;
    }
    return as_string(*v)->data;
}

int lua_objlen(lua_State* L, int index) {
    const TValue* v = index_to_value(L, index);
    // A number gives 0 here although lua_isstring accepts it: unlike lua_tolstring, this does not
    // convert.
    if (v->tt == LUA_TSTRING) {
        return static_cast<int>(as_string(*v)->len);
    }
    if (v->tt == LUA_TTABLE) {
        return table_length(as_table(*v));
    }
    return 0;
}

int lua_rawequal(lua_State* L, int a, int b) {
    // Both values are copied because two pseudo indexes share L->pseudo: with pointers, the
    // registry and the globals table would be read from the same cell and look equal.
    TValue x = *index_to_value(L, a);
    TValue y = *index_to_value(L, b);
    return raw_equal(x, y) ? 1 : 0;
}

// --- tables
// ---------------------------------------------------------------------------------------------------

void lua_createtable(lua_State* L, int narray, int nhash) {
    // Negative size hints are taken as 0.
    Table* t = new_table(L, narray < 0 ? 0 : narray, nhash < 0 ? 0 : nhash);
    push_value(L, make_gc(t));
}

int lua_gettable(lua_State* L, int index) {
    // The operands are copied out first, since vm_index may run a metamethod and so move the
    // stack. The key's slot is then reused for the result, so the stack height does not change.
    TValue t             = *index_to_value(L, index);
    TValue key           = L->stack[L->top - 1];
    TValue r             = vm_index(L, t, key);
    L->stack[L->top - 1] = r;
    return r.tt;
}

int lua_getfield(lua_State* L, int index, const char* key) {
    // The table is fetched before the key is pushed, because a push would shift what a negative
    // index means.
    TValue t = *index_to_value(L, index);
    TValue k = make_gc(new_string(L, key));
    // Pushing the key keeps it reachable while vm_index runs; the result then replaces it, for a
    // net gain of one value.
    push_value(L, k);
    TValue r             = vm_index(L, t, k);
    L->stack[L->top - 1] = r;
    return r.tt;
}

int lua_rawget(lua_State* L, int index) {
    TValue t = *index_to_value(L, index);
    // The raw functions go straight to the table's storage and run no metamethods, so anything but
    // a table is an error.
    if (t.tt != LUA_TTABLE) {
        run_error(L, "rawget expects a table");
    }
    L->stack[L->top - 1] = *table_get(as_table(t), L->stack[L->top - 1]);
    return L->stack[L->top - 1].tt;
}

int lua_rawgeti(lua_State* L, int index, int n) {
    TValue t = *index_to_value(L, index);
    if (t.tt != LUA_TTABLE) {
        run_error(L, "rawgeti expects a table");
    }
    // The integer key comes as an argument, so the stack grows by one here, where lua_rawget swaps
    // its key for the result.
    push_value(L, *table_get_int(as_table(t), n));
    return L->stack[L->top - 1].tt;
}

void lua_settable(lua_State* L, int index) {
    TValue t = *index_to_value(L, index);
    // Key and value stay on the stack until the store is finished, so that they remain reachable
    // if it runs script code, and are dropped afterwards.
    vm_newindex(L, t, L->stack[L->top - 2], L->stack[L->top - 1]);
    L->top -= 2;
}

void lua_setfield(lua_State* L, int index, const char* key) {
    TValue t = *index_to_value(L, index);
    TValue k = make_gc(new_string(L, key));
    // The value was on top; with the key pushed above it, it is now at top - 2. Both are popped at
    // the end, which takes the caller's value off the stack. The table was read before the push
    // for the sake of negative indexes.
    push_value(L, k);
    vm_newindex(L, t, k, L->stack[L->top - 2]);
    L->top -= 2;
}

void lua_rawset(lua_State* L, int index) {
    TValue t = *index_to_value(L, index);
    if (t.tt != LUA_TTABLE) {
        run_error(L, "rawset expects a table");
    }
    // The write below goes directly into the table and not through vm_newindex, so the readonly
    // flag has to be tested here.
    if (as_table(t)->readonly) {
        run_error(L, "attempt to modify a readonly table");
    }
    TValue key                      = L->stack[L->top - 2];
    TValue value                    = L->stack[L->top - 1];
    *table_set(L, as_table(t), key) = value;
    L->top -= 2;
}

void lua_rawseti(lua_State* L, int index, int n) {
    TValue t = *index_to_value(L, index);
    if (t.tt != LUA_TTABLE) {
        run_error(L, "rawseti expects a table");
    }
    if (as_table(t)->readonly) {
        run_error(L, "attempt to modify a readonly table");
    }
    table_set_int(L, as_table(t), n, L->stack[L->top - 1]);
    // Just the value is popped, as the key was never on the stack.
    L->top -= 1;
}

// Walks a table by position: start with 0 and pass back each result. A step pushes key and value,
// in that order, and returns the next position; the end pushes nothing and returns -1.
int lua_rawiter(lua_State* L, int index, int iter) {
    TValue t = *index_to_value(L, index);
    if (t.tt != LUA_TTABLE) {
        run_error(L, "rawiter expects a table");
    }
    if (iter < 0) {
        return -1;
    }
    TValue        key;
    TValue        value;
    const int32_t next = table_next_index(as_table(t), iter, &key, &value);
    // table_next_index marks the end with 0, but 0 is where a caller starts, so the end is turned
    // into -1. Passing that -1 back in ends the walk again and does not restart it.
    if (next == 0) {
        return -1;
    }
    push_value(L, key);
    push_value(L, value);
    return next;
}

int lua_next(lua_State* L, int index) {
    TValue t = *index_to_value(L, index);
    if (t.tt != LUA_TTABLE) {
        run_error(L, "next expects a table");
    }
    // Takes the previous key from the top, nil to begin. On success that slot gets the next key
    // and the value goes above it; at the end the key is popped and nothing replaces it, so a
    // finished loop leaves the stack as it was before the first key.
    TValue key = L->stack[L->top - 1];
    TValue value;
    if (table_next(L, as_table(t), &key, &value)) {
        L->stack[L->top - 1] = key;
        push_value(L, value);
        return 1;
    }
    L->top -= 1;
    return 0;
}

int lua_getmetatable(lua_State* L, int index) {
    TValue v  = *index_to_value(L, index);
    // Strings have no metatable of their own and share the one held by the state. When there is
    // none, 0 is returned and nothing is pushed, so the caller must not pop.
    Table* mt = v.tt == LUA_TSTRING ? L->stringMeta : own_metatable(v);
    if (mt == nullptr) {
        return 0;
    }
    push_value(L, make_gc(mt));
    return 1;
}

int lua_setmetatable(lua_State* L, int index) {
    TValue v  = *index_to_value(L, index);
    TValue mt = L->stack[L->top - 1];
    if (v.tt != LUA_TTABLE) {
        run_error(L, "setmetatable expects a table");
    }
    if (as_table(v)->readonly) {
        run_error(L, "attempt to modify a readonly table");
    }
    // Anything on top that is not a table, nil included, clears the metatable. The value is popped
    // either way.
    as_table(v)->metatable = mt.tt == LUA_TTABLE ? as_table(mt) : nullptr;
    L->top -= 1;
    return 1;
}

void lua_setreadonly(lua_State* L, int index, int enabled) {
    TValue v = *index_to_value(L, index);
    // A value that is not a table is passed over without an error; lua_getreadonly likewise
    // answers 0 for it.
    if (v.tt == LUA_TTABLE) {
        as_table(v)->readonly = enabled != 0 ? 1 : 0;
    }
}

int lua_getreadonly(lua_State* L, int index) {
    TValue v = *index_to_value(L, index);
    return v.tt == LUA_TTABLE && as_table(v)->readonly ? 1 : 0;
}

// --- loading
// --------------------------------------------------------------------------------------------------

namespace {

// A cursor over the chunk's bytes with a lasting failure flag: reading past the end sets bad and
// yields 0, and nothing clears it. read_chunk can thus read several fields in a row and test the
// flag once, before the values are relied on.
struct Reader {
    const uint8_t* data;
    size_t         size;
    size_t         at  = 0;
    bool           bad = false;

    uint8_t byte() {
        if (at >= size) {
            bad = true;
            return 0;
        }
        return data[at++];
    }
    // Seven bits a byte, lowest group first, with the high bit set on all but the last: 0xAC 0x02
    // is 44 + (2 << 7) = 300.
    uint64_t varint() {
        uint64_t v     = 0;
        int      shift = 0;
        for (;;) {
            uint8_t b = byte();
            // Nine bytes, with shifts 0 to 56, are the limit; a tenth would come at shift 63 and
            // is refused, which also keeps the shift below the type's width.
            if (bad || shift > 56) {
                bad = true;
                return 0;
            }
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) {
                return v;
            }
            shift += 7;
        }
    }
    // Lowest byte first whatever the host's order: 78 56 34 12 in hex reads as 0x12345678.
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            w |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return w;
    }
    // A count that the remaining bytes can hold at `each` bytes an item.
    bool count(uint64_t n, size_t each) const { return !bad && n <= (size - at) / (each == 0 ? 1 : each); }
};

// Checks that the instructions name only registers within the frame, constants, children and upvalues that
// exist, and jumps that stay inside the function: the interpreter relies on it and checks nothing at run
// time.
bool verify_code(const Proto* p) {
    auto reg = [&](uint32_t r) { return r < p->maxstack; };
    for (int32_t pc = 0; pc < p->sizecode; ++pc) {
        uint32_t insn = p->code[pc];
        if (insn_op(insn) >= static_cast<uint32_t>(Op::Count)) {
            return false;
        }
        Op       op  = static_cast<Op>(insn_op(insn));
        uint32_t a   = insn_a(insn);
        uint32_t b   = insn_b(insn);
        uint32_t c   = insn_c(insn);
        int32_t  d   = insn_d(insn);
        bool     aux = op_has_aux(op);
        // Some instructions take the following word as an operand; one that stands last in the
        // code has none and is refused before that word is read.
        if (aux && pc + 1 >= p->sizecode) {
            return false;
        }
        uint32_t auxWord = aux ? p->code[pc + 1] : 0;
        auto     jumpOk  = [&](int32_t from) {
            // Jumps count from the next instruction: at pc 10 with d = -3 the target is 8.
            int32_t target = from + 1 + d;
            return target >= 0 && target < p->sizecode;
        };
        auto kstring = [&](uint32_t kindex) {
            return kindex < static_cast<uint32_t>(p->sizek) && p->k[kindex].tt == LUA_TSTRING;
        };
        switch (op) {
            case Op::Nop:
            case Op::FastCall:
            case Op::Capture:
                break;
            case Op::PrepVarargs:
                break;
            case Op::LoadNil:
            case Op::LoadN:
                if (!reg(a))
                    return false;
                break;
            case Op::LoadB:
                // c is a forward skip counted from the next instruction, and the instruction
                // reached must still exist.
                if (!reg(a) || pc + 1 + static_cast<int32_t>(c) > p->sizecode - 1)
                    return false;
                break;
            case Op::LoadK:
                if (!reg(a) || d < 0 || d >= p->sizek)
                    return false;
                break;
            case Op::Move:
            case Op::Not:
            case Op::Minus:
            case Op::Length:
            case Op::ToString:
                if (!reg(a) || !reg(b))
                    return false;
                break;
            case Op::GetGlobal:
            case Op::SetGlobal:
                if (!reg(a) || !kstring(auxWord))
                    return false;
                break;
            case Op::GetUpval:
            case Op::SetUpval:
                if (!reg(a) || b >= p->nups)
                    return false;
                break;
            case Op::CloseUpvals:
                break;
            case Op::GetTable:
            case Op::SetTable:
                if (!reg(a) || !reg(b) || !reg(c))
                    return false;
                break;
            case Op::GetTableKS:
            case Op::SetTableKS:
                if (!reg(a) || !reg(b) || !kstring(auxWord))
                    return false;
                break;
            case Op::GetTableN:
            case Op::SetTableN:
                if (!reg(a) || !reg(b))
                    return false;
                break;
            case Op::NewClosure: {
                if (!reg(a) || d < 0 || d >= p->sizep)
                    return false;
                const Proto* child = p->p[d];
                // One Capture word for each of the child's upvalues must follow, all of them
                // inside the code.
                if (pc + child->nups >= p->sizecode)
                    return false;
                for (int i = 0; i < child->nups; ++i) {
                    uint32_t cap = p->code[pc + 1 + i];
                    if (static_cast<Op>(insn_op(cap)) != Op::Capture)
                        return false;
                    uint32_t kind = insn_a(cap);
                    uint32_t idx  = insn_b(cap);
                    // Kind 2 takes an upvalue of the enclosing function and kind 1 one of its
                    // registers, so each index is held to its own limit; other kinds are refused.
                    if (kind == 2 ? idx >= p->nups : (kind != 1 || !reg(idx)))
                        return false;
                }
                // The captures have been checked here as part of the closure, so the loop moves
                // past them.
                pc += child->nups;
                break;
            }
            case Op::NameCall:
                if (!reg(a) || !reg(a + 1) || !reg(b) || !kstring(auxWord))
                    return false;
                break;
            case Op::Call:
                // b counts the function and its arguments, c the results plus one; b = 0 leaves
                // the count open. With a = 3, b = 3 registers 3 to 5 are used, which needs a
                // maxstack of 6; with c = 3 the two results take registers 3 and 4.
                if (!reg(a) || (b != 0 && a + b > p->maxstack) || (c > 1 && a + c - 1 > p->maxstack))
                    return false;
                break;
            case Op::Return:
                // b is the number of values plus one: a = 2, b = 3 returns registers 2 and 3 and
                // needs a maxstack of 4.
                if ((b != 0 && a + b - 1 > p->maxstack) || (b == 0 && a > p->maxstack))
                    return false;
                break;
            case Op::Jump:
            case Op::JumpBack:
                if (!jumpOk(pc))
                    return false;
                break;
            case Op::JumpIf:
            case Op::JumpIfNot:
                if (!reg(a) || !jumpOk(pc))
                    return false;
                break;
            case Op::JumpIfEq:
            case Op::JumpIfNotEq:
            case Op::JumpIfLe:
            case Op::JumpIfNotLe:
            case Op::JumpIfLt:
            case Op::JumpIfNotLt:
                if (!reg(a) || !reg(auxWord) || !jumpOk(pc))
                    return false;
                break;
            case Op::Add:
            case Op::Sub:
            case Op::Mul:
            case Op::Div:
            case Op::IDiv:
            case Op::Mod:
            case Op::Pow:
                if (!reg(a) || !reg(b) || !reg(c))
                    return false;
                break;
            case Op::AddK:
            case Op::SubK:
            case Op::MulK:
            case Op::DivK:
            case Op::IDivK:
            case Op::ModK:
            case Op::PowK:
                if (!reg(a) || !reg(b) || c >= static_cast<uint32_t>(p->sizek))
                    return false;
                break;
            case Op::Concat:
                if (!reg(a) || !reg(b) || !reg(c) || b > c)
                    return false;
                break;
            case Op::NewTable:
                if (!reg(a))
                    return false;
                break;
            case Op::SetList:
                // c is again a count plus one, with 0 for an open count. The operand word is the
                // first list index to fill, so it must be at least 1 and fit a signed 32-bit
                // integer.
                if (!reg(a) || !reg(b) || (c != 0 && b + c - 1 > p->maxstack) || auxWord == 0 ||
                    auxWord > 0x7fffffff)
                    return false;
                break;
            case Op::ForNPrep:
            case Op::ForNLoop:
                // A numeric loop keeps its state in three registers from a on, so checking the
                // last one covers them all.
                if (!reg(a + 2) || !jumpOk(pc))
                    return false;
                break;
            case Op::ForGPrep:
                if (!reg(a + 2) || !jumpOk(pc))
                    return false;
                // The jump was checked just above, so this index is within the code. A generic
                // loop's preparation must land on its loop instruction.
                if (static_cast<Op>(insn_op(p->code[pc + 1 + d])) != Op::ForGLoop)
                    return false;
                break;
            case Op::ForGLoop:
                // The variable count is limited to 200 before it enters the sum, so that a huge
                // operand word cannot wrap the addition round to a small number. Three state
                // registers come before the variables.
                if (auxWord < 1 || auxWord > 200 || a + 3 + auxWord > p->maxstack || !jumpOk(pc))
                    return false;
                break;
            case Op::GetVarargs:
                if (!reg(a) || (b > 1 && a + b - 1 > p->maxstack))
                    return false;
                break;
            default:
                return false;
        }
        // A FastCall is always followed by its Call.
        if (op == Op::FastCall &&
            (pc + 1 >= p->sizecode || static_cast<Op>(insn_op(p->code[pc + 1])) != Op::Call)) {
            return false;
        }
        if (aux) {
            // Steps over the operand word, which would otherwise be decoded as an instruction.
            ++pc;
        }
    }
    // The last instruction must end the function.
    return p->sizecode > 0 && static_cast<Op>(insn_op(p->code[p->sizecode - 1])) == Op::Return;
}

Proto* new_proto(lua_State* L) {
    auto* p = static_cast<Proto*>(mem_realloc(L, nullptr, 0, sizeof(Proto)));
    // Cleared before it is linked, so that the collector's list never holds a function with stray
    // pointers or sizes.
    std::memset(static_cast<void*>(p), 0, sizeof(Proto));
    link_new_object(L, p, kTypeProto);
    return p;
}

// Reads the chunk; false when it is malformed. Objects made on the way are left to the collector.
bool read_chunk(lua_State* L, Reader& r, TString* source, Proto** mainOut) {
    r.byte();  // the version, checked by the caller
    uint64_t nstrings = r.varint();
    // Each string needs at least its length byte, so a count above the bytes left is refused. This
    // comes before ensure_stack and the cast to int, which a forged count could otherwise drive to
    // a huge or negative size.
    if (!r.count(nstrings, 1)) {
        return false;
    }
    // The strings are kept on the stack while the functions are made, so that they stay reachable.
    int32_t stringsAt = L->top;
    ensure_stack(L, static_cast<int>(nstrings));
    for (uint64_t i = 0; i < nstrings; ++i) {
        uint64_t len = r.varint();
        if (!r.count(len, 1)) {
            return false;
        }
        TString* s = new_string(L, reinterpret_cast<const char*>(r.data + r.at), static_cast<size_t>(len));
        r.at += static_cast<size_t>(len);
        L->stack[L->top++] = make_gc(s);
    }
    auto string_at = [&](uint64_t index) -> TString* {
        // String numbers start at 1; 0 stands for no string, which is allowed for a debug name but
        // not for a constant. The lookup goes by stack position and not by pointer, so it survives
        // a move of the stack.
        if (index == 0 || index > nstrings) {
            return nullptr;
        }
        return as_string(L->stack[stringsAt + static_cast<int32_t>(index) - 1]);
    };
    uint64_t nprotos = r.varint();
    if (!r.count(nprotos, 6) || nprotos == 0) {
        return false;
    }
    int32_t protosAt = L->top;
    ensure_stack(L, static_cast<int>(nprotos));
    for (uint64_t i = 0; i < nprotos; ++i) {
        // The slots are filled before any function is read, so the stack below top holds valid
        // values throughout; each function takes its slot once it has been verified.
        L->stack[L->top++] = make_nil();
    }
    for (uint64_t i = 0; i < nprotos; ++i) {
        Proto* p = new_proto(L);
        // Held by a closure-less slot: a table keeps the proto reachable if a collection ran.
        p->source    = source;
        p->maxstack  = r.byte();
        p->numparams = r.byte();
        p->nups      = r.byte();
        p->isvararg  = r.byte();
        // Parameters live in the first registers, so there cannot be more of them than the frame
        // has.
        if (p->maxstack == 0 || p->numparams > p->maxstack) {
            return false;
        }
        uint64_t ncode = r.varint();
        if (!r.count(ncode, 4) || ncode == 0) {
            return false;
        }
        p->code     = static_cast<uint32_t*>(mem_realloc(L, nullptr, 0, sizeof(uint32_t) * ncode));
        p->sizecode = static_cast<int32_t>(ncode);
        for (uint64_t j = 0; j < ncode; ++j) {
            p->code[j] = r.word();
        }
        uint64_t nk = r.varint();
        if (!r.count(nk, 1)) {
            return false;
        }
        p->k     = static_cast<TValue*>(mem_realloc(L, nullptr, 0, sizeof(TValue) * (nk == 0 ? 1 : nk)));
        p->sizek = static_cast<int32_t>(nk);
        // An empty constant list ends up as a null pointer with size 0; the child list below
        // follows the same pattern.
        if (nk == 0) {
            mem_free(L, p->k, sizeof(TValue));
            p->k = nullptr;
        }
        // A malformed constant makes the loop below return early and leaves this function to the
        // collector, so every constant is a valid nil first.
        for (uint64_t j = 0; j < nk; ++j) {
            p->k[j] = make_nil();
        }
        for (uint64_t j = 0; j < nk; ++j) {
            uint8_t kind = r.byte();
            // Kind 0 keeps the nil already in place, 1 is a boolean byte, 2 a double in eight
            // bytes with the lowest first, 3 a string number. Anything else refuses the chunk.
            if (kind == 1) {
                p->k[j] = make_bool(r.byte() != 0);
            } else if (kind == 2) {
                uint64_t bits = 0;
                for (int b = 0; b < 8; ++b) {
                    bits |= static_cast<uint64_t>(r.byte()) << (8 * b);
                }
                double n;
                std::memcpy(&n, &bits, sizeof n);
                p->k[j] = make_number(n);
            } else if (kind == 3) {
                TString* s = string_at(r.varint());
                if (s == nullptr) {
                    return false;
                }
                p->k[j] = make_gc(s);
            } else if (kind != 0) {
                return false;
            }
        }
        uint64_t nchildren = r.varint();
        if (!r.count(nchildren, 1)) {
            return false;
        }
        p->p = static_cast<Proto**>(
            mem_realloc(L, nullptr, 0, sizeof(Proto*) * (nchildren == 0 ? 1 : nchildren)));
        p->sizep = static_cast<int32_t>(nchildren);
        if (nchildren == 0) {
            mem_free(L, p->p, sizeof(Proto*));
            p->p = nullptr;
        }
        for (uint64_t j = 0; j < nchildren; ++j) {
            uint64_t child = r.varint();
            // Children come before their parents, so a valid index is always an earlier function.
            if (r.bad || child >= i) {
                return false;
            }
            // The child is taken from its stack slot, which was filled when that earlier function
            // passed its checks.
            p->p[j] = static_cast<Proto*>(L->stack[protosAt + static_cast<int32_t>(child)].v.gc);
        }
        p->debugname   = string_at(r.varint());
        // The mask keeps the line within a non-negative 32-bit integer.
        p->linedefined = static_cast<int32_t>(r.varint() & 0x7fffffff);
        // Line numbers are optional; when present there is one for each instruction word, so the
        // array has the code's length.
        if (r.byte() != 0) {
            p->lineinfo = static_cast<uint32_t*>(mem_realloc(L, nullptr, 0, sizeof(uint32_t) * ncode));
            for (uint64_t j = 0; j < ncode; ++j) {
                p->lineinfo[j] = static_cast<uint32_t>(r.varint());
            }
        }
        // One test covers the reads since the last check: past the end they gave zeros and set the
        // flag. verify_code comes last because it looks at the constants and the children as well
        // as the code.
        if (r.bad || !verify_code(p)) {
            return false;
        }
        L->stack[protosAt + static_cast<int32_t>(i)]    = make_gc(p);
        // The tag is set separately so that the slot is marked as holding a function prototype and
        // not an ordinary script value.
        L->stack[protosAt + static_cast<int32_t>(i)].tt = kTypeProto;
    }
    uint64_t mainIndex = r.varint();
    // Bytes left over after the main function's index refuse the chunk as well.
    if (r.bad || mainIndex >= nprotos || r.at != r.size) {
        return false;
    }
    *mainOut = static_cast<Proto*>(L->stack[protosAt + static_cast<int32_t>(mainIndex)].v.gc);
    // luau_load makes a closure directly from the main function, with nothing to capture from, so
    // a main function that expects upvalues is refused.
    return (*mainOut)->nups == 0;
}

}  // namespace

// Returns 0 with the function pushed or 1 with an error value pushed: one value in both cases, and
// LuaThrow is caught. The last parameter is ignored.
int luau_load(lua_State* L, const char* chunkname, const char* data, size_t size, int) {
    int32_t top = L->top;
    try {
        TString* source = new_string(L, chunkname != nullptr ? chunkname : "=?");
        push_value(L, make_gc(source));
        std::string name = short_source(source);
        // A leading zero byte marks a failed compilation, whose message fills the rest and is put
        // after the chunk's name. With no bytes, or the zero alone, a fixed text is used.
        if (size == 0 || data[0] == 0) {
            std::string message =
                size <= 1 ? name + ": does not compile" : name + std::string(data + 1, size - 1);
            L->top = top;
            lua_pushlstring(L, message.data(), message.size());
            return 1;
        }
        if (static_cast<uint8_t>(data[0]) != kBytecodeVersion) {
            L->top = top;
            lua_pushstring(L, (name + ": bytecode version mismatch").c_str());
            return 1;
        }
        Reader r{reinterpret_cast<const uint8_t*>(data), size};
        Proto* main = nullptr;
        if (!read_chunk(L, r, source, &main)) {
            L->top = top;
            lua_pushstring(L, (name + ": malformed bytecode").c_str());
            return 1;
        }
        // The closure is made while the chunk's strings and functions are still on the stack; only
        // afterwards is the top lowered, and the closure takes the place of them all.
        Closure* cl = new_lclosure(L, main);
        L->top      = top;
        push_value(L, make_gc(cl));
        return 0;
    } catch (const LuaThrow&) {
        L->top = top;
        push_value(L, L->errorValue);
        return 1;
    }
}

// --- calls and errors
// -----------------------------------------------------------------------------------------

void lua_call(lua_State* L, int nargs, int nresults) {
    // The function lies below its arguments: with top 10 and two arguments it is slot 7. Errors
    // are not caught here and pass on to the nearest lua_pcall.
    int32_t func = L->top - nargs - 1;
    call_value(L, func, nresults);
    // An open result count may reach beyond the frame's limit, so the limit is raised to cover
    // what came back.
    if (nresults == LUA_MULTRET && L->cis[L->ci].top < L->top) {
        L->cis[L->ci].top = L->top;
    }
}

// On success the results stand where the function was; on failure a single error value does. The
// frame number and C call depth are noted beforehand because a throw skips the code that would
// have restored them.
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
    int32_t func     = L->top - nargs - 1;
    int32_t oldCi    = L->ci;
    int32_t oldCalls = L->nCcalls;
    int32_t handler  = 0;
    if (errfunc != 0) {
        // Kept as a position and not a pointer, since the call may move the stack. 0 can stand for
        // "no handler" because slot 0 is never an argument.
        handler = static_cast<int32_t>(index_to_value(L, errfunc) - L->stack);
    }
    try {
        call_value(L, func, nresults);
        if (nresults == LUA_MULTRET && L->cis[L->ci].top < L->top) {
            L->cis[L->ci].top = L->top;
        }
        return LUA_OK;
    } catch (const LuaThrow& thrown) {
        int status = thrown.status;
        // Called before anything is unwound, so the hook still sees the frames of the failed call.
        if (L->callbacks.debugprotectederror != nullptr) {
            L->callbacks.debugprotectederror(L);
        }
        // Upvalues that still point at the abandoned slots are closed first, while those slots
        // hold their values; what is pushed from func on would overwrite them.
        close_upvalues(L, func);
        L->ci         = oldCi;
        L->nCcalls    = oldCalls;
        L->fastcall   = false;
        L->top        = func;
        TValue error  = L->errorValue;
        L->errorValue = make_nil();
        // A memory error skips the handler, as running it would probably need the memory that has
        // just run out.
        if (handler != 0 && status != LUA_ERRMEM) {
            // The handler runs after the unwinding; its own error makes the status LUA_ERRERR.
            try {
                // Handler and error go in at func, where the failed function was, so the one
                // result comes back in that slot and replaces the error.
                push_value(L, L->stack[handler]);
                push_value(L, error);
                call_value(L, func, 1);
                error = L->stack[func];
            } catch (const LuaThrow&) {
                // The same unwinding again, for the frames the handler itself opened; its own
                // error becomes the one reported.
                close_upvalues(L, func);
                L->ci       = oldCi;
                L->nCcalls  = oldCalls;
                L->fastcall = false;
                error       = L->errorValue;
                status      = LUA_ERRERR;
            }
            L->errorValue = make_nil();
            L->top        = func;
        }
        if (status == LUA_ERRMEM) {
            // What the failed run built is garbage now: free it at once, so that the next call finds room.
            // The slots above the call held only the failed run's values (a caller's registers above a
            // call are its temporaries, dead during it).
            for (int32_t i = func; i < L->stacksize; ++i) {
                L->stack[i] = make_nil();
            }
            // The error is pushed before the collection, since L->errorValue was already emptied
            // and this slot is what keeps it alive.
            push_value(L, error);
            gc_collect(L);
            return status;
        }
        push_value(L, error);
        return status;
    }
}

void lua_error(lua_State* L) {
    TValue v = L->stack[L->top - 1];
    // The value leaves the stack and travels with the throw, so control does not come back to the
    // caller.
    L->top--;
    throw_value(L, v);
}

void luaL_where(lua_State* L, int level) {
    std::string where = where_text(L, level);
    lua_pushlstring(L, where.data(), where.size());
}

void luaL_error(lua_State* L, const char* format, ...) {
    char    buffer[1024];
    va_list args;
    va_start(args, format);
    // The formatted part is cut at 1,023 characters. The position is added afterwards, outside the
    // buffer, so it does not use up that room.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text = where_text(L, 1) + buffer;
    TString*    s    = new_string(L, text);
    throw_value(L, make_gc(s));
}

// Lets a long native operation count against the host's step limit. Without an interrupt hook
// nothing is counted, even if a charge hook is set; with both, charge takes the whole number in
// one call, and with the interrupt alone 3 steps make three calls.
void charge_steps(lua_State* L, int64_t steps) {
    void (*interrupt)(lua_State*, int) = L->callbacks.interrupt;
    if (interrupt == nullptr || steps <= 0) {
        return;
    }
    if (L->callbacks.charge != nullptr) {
        L->callbacks.charge(L, steps);
        return;
    }
    for (int64_t i = 0; i < steps; ++i) {
        interrupt(L, -1);
    }
}

void lua_chargesteps(lua_State* L, int64_t steps) {
    charge_steps(L, steps);
}

void check_room(lua_State* L, size_t bytes) {
    // Allocates and at once frees a block, so that a lack of memory raises its error before the
    // caller has begun its work. The extra byte keeps the request from being zero. Nothing stays
    // reserved afterwards.
    void* probe = mem_realloc(L, nullptr, 0, bytes + 1);
    mem_free(L, probe, bytes + 1);
}

void lua_setplainobjects(lua_State* L, int enabled) {
    L->plainobjects = enabled != 0;
}

const void* lua_topointer(lua_State* L, int index) {
    const TValue* v = index_to_value(L, index);
    // Strings give null although they are collected objects too; only tables, functions and
    // userdata have an address here.
    return v->tt == LUA_TTABLE || v->tt == LUA_TFUNCTION || v->tt == LUA_TUSERDATA
               ? static_cast<const void*>(v->v.gc)
               : nullptr;
}

namespace {

// The slot of upvalue n (from 1) of the function at the index, or null.
TValue* upvalue_slot(lua_State* L, int funcindex, int n) {
    const TValue* f = index_to_value(L, funcindex);
    if (f->tt != LUA_TFUNCTION) {
        return nullptr;
    }
    Closure* c = as_closure(*f);
    if (n < 1 || n > c->nupvalues) {
        return nullptr;
    }
    // A C closure stores its upvalues in itself. A Luau closure goes through a shared UpVal whose
    // pointer leads to the current place, which is a stack slot while the variable's function
    // still runs, so the result should be used before the stack can move.
    if (c->isC) {
        return &c->c_upvals()[n - 1];
    }
    UpVal* u = c->luau_upvals()[n - 1];
    return u->v;
}

}  // namespace

const char* lua_getupvalue(lua_State* L, int funcindex, int n) {
    TValue* slot = upvalue_slot(L, funcindex, n);
    if (slot == nullptr) {
        return nullptr;
    }
    push_value(L, *slot);
    // No names are kept here: the empty string only signals success, and null, with nothing
    // pushed, means there is no such upvalue.
    return "";
}

const char* lua_setupvalue(lua_State* L, int funcindex, int n) {
    TValue* slot = upvalue_slot(L, funcindex, n);
    if (slot == nullptr) {
        // On failure the value stays on the stack, so the caller has to remove it.
        return nullptr;
    }
    *slot = L->stack[L->top - 1];
    L->top--;
    return "";
}

int lua_gc(lua_State* L, int what, int) {
    switch (what) {
        case LUA_GCCOLLECT:
            gc_collect(L);
            return 0;
        case LUA_GCCOUNT:
            // Whole kilobytes here and the remaining bytes in the next case: 70,000 bytes give 68
            // and 368. Requests not listed return -1.
            return static_cast<int>(L->totalbytes >> 10);
        case LUA_GCCOUNTB:
            return static_cast<int>(L->totalbytes & 1023);
        default:
            return -1;
    }
}

}  // namespace Luau
