// The VM's inside: values, the collected objects (strings, tables, closures, function prototypes,
// upvalues), the state, and the routines the interpreter, the API and the libraries share. Only luau/ files
// include it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "luau/Bytecode.h"
#include "luau/VM.h"

namespace Luau {

// The longest string a state makes, as Luau's: a longer result is refused before it is built.
inline constexpr size_t kMaxStringLength = size_t{1} << 30;

// Object types beyond the script-visible ones of lua_Type.
inline constexpr uint8_t kTypeUpval = 7;
inline constexpr uint8_t kTypeProto = 8;

struct GCObject {
    GCObject* gcnext;
    uint8_t   tt;
    uint8_t   marked;
};

// Mark bits: black for a collection's reached objects, fixed for those kept until the state closes.
inline constexpr uint8_t kMarkBlack = 1;
inline constexpr uint8_t kMarkFixed = 2;

struct TValue {
    union {
        GCObject* gc;
        double    n;
        int       b;
    } v;
    uint8_t tt;
};

struct TString : GCObject {
    uint32_t hash;
    uint32_t len;
    TString* internNext;
    char     data[1];  // len bytes and a terminating zero
};

struct Node {
    TValue  key;
    TValue  val;
    int32_t next;  // the next node of the same bucket, -1 for none
};

struct Table : GCObject {
    uint8_t   readonly;
    uint32_t  serial;
    Table*    metatable;
    GCObject* gclist;
    TValue*   array;  // keys 1 .. sizearray
    int32_t   sizearray;
    // The other keys in the order they were first set; a key whose value became nil keeps its node (so that
    // a walk may go on past it) until the nodes are rebuilt.
    Node*    nodes;
    int32_t  nodecount;
    int32_t  nodecap;
    int32_t* buckets;  // bucketcount heads (a power of 2), or null
    int32_t  bucketcount;
};

// A userdata without a payload, as newproxy makes: an identity that may carry a metatable.
struct Udata : GCObject {
    uint32_t  serial;
    Table*    metatable;
    GCObject* gclist;
};

struct Proto;
struct UpVal;

struct Closure : GCObject {
    uint8_t       isC;
    uint8_t       nupvalues;
    uint8_t       builtin;  // the Builtin a C closure stands for, or 0
    uint32_t      serial;
    GCObject*     gclist;
    Proto*        p;          // a Luau closure's function
    lua_CFunction f;          // a C closure's function
    const char*   debugname;  // a C closure's name, for messages
    // Trailing: nupvalues UpVal* (Luau) or TValue (C).
    UpVal** luau_upvals() { return reinterpret_cast<UpVal**>(this + 1); }
    TValue* c_upvals() { return reinterpret_cast<TValue*>(this + 1); }
};

struct UpVal : GCObject {
    // The value: the stack slot it shares while open, `closed` after. Reads and writes go through it alone;
    // grow_stack points the open ones at the moved stack.
    TValue* v;
    TValue  closed;
    int32_t stackIndex;  // while open: the stack slot it shares
    uint8_t open;
    UpVal*  openNext;  // the open upvalues, highest slot first
};

struct Proto : GCObject {
    GCObject* gclist;
    uint32_t* code;
    int32_t   sizecode;
    TValue*   k;
    int32_t   sizek;
    Proto**   p;
    int32_t   sizep;
    uint32_t* lineinfo;  // one line per instruction, or null
    TString*  source;
    TString*  debugname;
    int32_t   linedefined;
    uint8_t   maxstack;
    uint8_t   numparams;
    uint8_t   nups;
    uint8_t   isvararg;
};

// Call frame flags.
inline constexpr uint8_t kCallLuau  = 1;
inline constexpr uint8_t kCallFresh = 2;  // entered from C: its return leaves the interpreter loop

struct CallInfo {
    int32_t         func;  // stack index of the called value
    int32_t         base;
    int32_t         top;
    const uint32_t* savedpc;
    int32_t         nresults;
    uint8_t         flags;
};

// Metamethod names, in their table's order.
enum TMS : uint8_t {
    TM_INDEX,
    TM_NEWINDEX,
    TM_CALL,
    TM_ADD,
    TM_SUB,
    TM_MUL,
    TM_DIV,
    TM_IDIV,
    TM_MOD,
    TM_POW,
    TM_UNM,
    TM_CONCAT,
    TM_EQ,
    TM_LT,
    TM_LE,
    TM_LEN,
    TM_ITER,
    TM_TOSTRING,
    TM_METATABLE,
    TM_MODE,
    TM_N
};

// A raised error travelling to the nearest protected call; the value is the state's errorValue.
struct LuaThrow {
    int status;
};

struct lua_State {
    lua_Alloc     frealloc;
    void*         ud;
    size_t        totalbytes;
    size_t        gcthreshold;
    GCObject*     allgc;  // every object but the strings
    TString**     strt;
    uint32_t      strtsize;
    uint32_t      strtcount;
    TValue*       stack;
    int32_t       stacksize;
    int32_t       top;
    CallInfo*     cis;
    int32_t       cisize;
    int32_t       ci;  // the running frame's index
    Table*        globals;
    Table*        registry;
    Table*        stringMeta;
    UpVal*        openupval;
    TString*      memerrmsg;
    TString*      tmname[TM_N];
    Closure*      builtins[static_cast<int>(Builtin::Count)];
    int32_t       nCcalls;
    uint32_t      serial;
    TValue        errorValue;
    lua_Callbacks callbacks;
    // Storage for the values of pseudo-indexes and absent stack slots, which the API hands out by address.
    TValue pseudo;
    // A fast call is under way: the Call after the FastCall is no safepoint.
    bool fastcall;
    // Tables and functions show as their type's name alone, never with a serial (lua_setplainobjects).
    bool plainobjects;
    // math.random's generator (a permuted congruential one), seeded the same in every state.
    uint64_t rngstate;
};

// --- values
// ---------------------------------------------------------------------------------------------------
inline TValue make_nil() {
    TValue v;
    v.v.gc = nullptr;
    v.tt   = LUA_TNIL;
    return v;
}
inline TValue make_number(double n) {
    TValue v;
    v.v.n = n;
    v.tt  = LUA_TNUMBER;
    return v;
}
inline TValue make_bool(bool b) {
    TValue v;
    v.v.gc = nullptr;
    v.v.b  = b ? 1 : 0;
    v.tt   = LUA_TBOOLEAN;
    return v;
}
inline TValue make_gc(GCObject* o) {
    TValue v;
    v.v.gc = o;
    v.tt   = o->tt;
    return v;
}
inline bool is_falsy(const TValue& v) {
    return v.tt == LUA_TNIL || (v.tt == LUA_TBOOLEAN && v.v.b == 0);
}
inline TString* as_string(const TValue& v) {
    return static_cast<TString*>(v.v.gc);
}
inline Table* as_table(const TValue& v) {
    return static_cast<Table*>(v.v.gc);
}
inline Closure* as_closure(const TValue& v) {
    return static_cast<Closure*>(v.v.gc);
}
inline Udata* as_udata(const TValue& v) {
    return static_cast<Udata*>(v.v.gc);
}
// The metatable a value carries of its own: a table's or a userdata's (strings share the state's).
inline Table* own_metatable(const TValue& v) {
    return v.tt == LUA_TTABLE      ? as_table(v)->metatable
           : v.tt == LUA_TUSERDATA ? as_udata(v)->metatable
                                   : nullptr;
}
// Raw equality: the same number, boolean, string (interned) or object.
inline bool raw_equal(const TValue& a, const TValue& b) {
    if (a.tt != b.tt) {
        return false;
    }
    switch (a.tt) {
        case LUA_TNIL:
            return true;
        case LUA_TBOOLEAN:
            return a.v.b == b.v.b;
        case LUA_TNUMBER:
            return a.v.n == b.v.n;
        default:
            return a.v.gc == b.v.gc;
    }
}

// double_to_int
// The whole number a double names when it is one within int32 range; else false. NaN and out-of-range
// values are no undefined behaviour.
inline bool double_to_int(double d, int32_t* out) {
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        return false;
    }
    int32_t i = static_cast<int32_t>(d);
    if (static_cast<double>(i) != d) {
        return false;
    }
    *out = i;
    return true;
}
// double_to_int_clamped: the double truncated towards zero and clamped to int32 (NaN is 0), for counts.
int32_t double_to_int_clamped(double d);

// Our own power, the same on every machine: products for whole exponents, a fixed-order series otherwise.
double        vm_pow(double base, double exponent);
inline double vm_mod(double a, double b) {
    return a - std::floor(a / b) * b;
}
inline double vm_idiv(double a, double b) {
    return std::floor(a / b);
}

// The number's text as tostring gives it.
std::string number_to_text(double n);
// The number a text names (decimal or 0x hexadecimal, spaces around allowed), as tonumber reads it.
bool text_to_number(std::string_view text, double* out);

// --- memory
// --------------------------------------------------------------------------------------------------- Raise
// "not enough memory" when the allocator refuses.
void*       mem_realloc(lua_State* L, void* block, size_t oldSize, size_t newSize);
inline void mem_free(lua_State* L, void* block, size_t size) {
    if (block != nullptr) {
        mem_realloc(L, block, size, 0);
    }
}
// check_room: raises "not enough memory" when the allocator would refuse a block of that many bytes now.
void check_room(lua_State* L, size_t bytes);

// --- objects
// --------------------------------------------------------------------------------------------------
TString*        new_string(lua_State* L, const char* text, size_t len);
inline TString* new_string(lua_State* L, std::string_view text) {
    return new_string(L, text.data(), text.size());
}
Table*   new_table(lua_State* L, int narray, int nhash);
Closure* new_cclosure(lua_State* L, lua_CFunction f, const char* debugname, int nup);
Closure* new_lclosure(lua_State* L, Proto* p);

const TValue* table_get(Table* t, const TValue& key);
const TValue* table_get_int(Table* t, int32_t key);
// The slot of the key, made (with a nil value) when missing; raises for a nil or NaN key.
TValue* table_set(lua_State* L, Table* t, const TValue& key);
void    table_set_int(lua_State* L, Table* t, int32_t key, const TValue& value);
// The border # gives.
int32_t table_length(Table* t);
// Steps a walk: from the key (nil for the start) to the next key and value; false at the end. Raises for a
// key the table does not hold.
bool table_next(lua_State* L, Table* t, TValue* key, TValue* value);
// The walk by position: from `index` (0 at the start) to the next set entry; returns its position + 1 or 0.
int32_t table_next_index(Table* t, int32_t index, TValue* key, TValue* value);

extern const TValue kNilValue;

// table_get_str: the value of a string key (nil when absent). Inline: fields, globals, methods and
// metamethods are all found by it, several times in every method call.
inline const TValue* table_get_str(Table* t, TString* key) {
    if (t->bucketcount == 0) {
        return &kNilValue;
    }
    int32_t i = t->buckets[key->hash & static_cast<uint32_t>(t->bucketcount - 1)];
    while (i >= 0) {
        const Node& n = t->nodes[i];
        if (n.key.tt == LUA_TSTRING && n.key.v.gc == key) {
            return &n.val;
        }
        i = n.next;
    }
    return &kNilValue;
}

// --- errors and calls
// -----------------------------------------------------------------------------------------
[[noreturn]] void throw_value(lua_State* L, const TValue& value, int status = LUA_ERRRUN);
// run_error: raises the formatted text with the running script function's "chunk:line: " before it.
[[noreturn]] void run_error(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The "chunk:line: " of the script function at a level (0 the running frame), or "" when it is none.
std::string where_text(lua_State* L, int level);
// type_word: a type tag's name, `other` for a tag that has none of its own.
const char* type_word(int type, const char* other);
const char* type_name_of(const TValue& v);

// Slots every frame may use above its top without asking (C functions' pushes, the iterator's copies).
inline constexpr int32_t kStackSlack = 24;
void                     grow_stack(lua_State* L, int n);
// ensure_stack: room for n more values above the top (and the slack); may move the stack.
inline void ensure_stack(lua_State* L, int n) {
    if (L->top + n + kStackSlack > L->stacksize) {
        grow_stack(L, n);
    }
}
// call_value: calls the value at stack index func with the values above it up to the top; leaves nresults
// values (LUA_MULTRET: all) from func on. Counts as a C call level.
void call_value(lua_State* L, int func, int nresults);
void close_upvalues(lua_State* L, int level);

// Metamethod-aware operations, as the interpreter runs them.
TValue vm_index(lua_State* L, const TValue& t, const TValue& key);
void   vm_newindex(lua_State* L, const TValue& t, const TValue& key, const TValue& value);
TValue vm_arith(lua_State* L, const TValue& a, const TValue& b, TMS op);
bool   vm_equal(lua_State* L, const TValue& a, const TValue& b);
bool   vm_less(lua_State* L, const TValue& a, const TValue& b);
bool   vm_less_equal(lua_State* L, const TValue& a, const TValue& b);
TValue vm_length(lua_State* L, const TValue& v);
// Concatenates stack values first .. last (stack indexes) into one string.
TValue        vm_concat(lua_State* L, int first, int last);
TValue        vm_tostring(lua_State* L, const TValue& v);
const TValue* metamethod(lua_State* L, const TValue& v, TMS event);

void   gc_collect(lua_State* L);
void   free_all_objects(lua_State* L);
void   link_new_object(lua_State* L, GCObject* o, uint8_t tt);
Udata* new_udata(lua_State* L, Table* metatable);
// At a safepoint: collects when the bytes allocated passed the threshold.
inline void gc_check(lua_State* L) {
    if (L->totalbytes >= L->gcthreshold) {
        gc_collect(L);
    }
}

// charge_steps: library work (bytes made or moved, comparisons, a pattern's backtracking) counted as
// safepoints, so that one call cannot outrun the interrupt's budgets; nothing without an interrupt.
void charge_steps(lua_State* L, int64_t steps);
// The steps for a number of bytes made or moved: one per 256, at least one for any work.
inline int64_t byte_steps(size_t bytes) {
    return static_cast<int64_t>(bytes / 256) + (bytes > 0 ? 1 : 0);
}

// Runs the Luau frames from the current one until the frame flagged fresh returns.
void execute(lua_State* L);

// The API's stack access: an index (negative from the top, or a pseudo-index) to its value.
TValue* index_to_value(lua_State* L, int index);
void    push_value(lua_State* L, const TValue& v);

}  // namespace Luau
