// The interpreter: calls and returns, errors, the metamethod-aware operations, and the loop that runs a
// function's bytecode. Luau-to-Luau calls push a frame and stay in the loop, so a script's recursion never
// recurses on the C++ stack; C functions, metamethods and protected calls do, and nest at most kMaxCCalls.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "luau/State.h"

namespace Luau {

namespace {

// Frames of script calls at most, and stack slots: a deeper recursion is "stack overflow".
constexpr int32_t kMaxCallFrames = 20000;
constexpr int32_t kMaxStackSlots = 1000000;

// Both event_name and the arithmetic errors index this table directly by event, so an entry's
// place must equal its TMS value. Adding an event means adding its name at the same place here,
// since a short list would leave null pointers at the end.
const char* const kEventNames[TM_N] = {
    "__index", "__newindex", "__call", "__add",      "__sub",       "__mul",  "__div",
    "__idiv",  "__mod",      "__pow",  "__unm",      "__concat",    "__eq",   "__lt",
    "__le",    "__len",      "__iter", "__tostring", "__metatable", "__mode",
};

// Counts one level of C++ nesting for as long as the object lives. Because the count goes down in
// the destructor, it is also put back when a LuaThrow unwinds through the scope that holds the
// guard.
struct CCallGuard {
    lua_State* L;
    explicit CCallGuard(lua_State* state) : L(state) {
        // The count is taken back by hand before the error is raised: a constructor that throws
        // never gets its destructor run, so without this each refused call would leave nCcalls one
        // too high.
        if (++L->nCcalls > kMaxCCalls) {
            --L->nCcalls;
            run_error(L, "C stack overflow");
        }
    }
    ~CCallGuard() { --L->nCcalls; }
};

}  // namespace

const char* event_name(TMS event) {
    return kEventNames[event];
}

// The caller chooses the word for a type outside the list through other, so it may pass one that
// cannot be confused with a listed type. The text is not copied and must outlive the use of the
// result.
const char* type_word(int type, const char* other) {
    switch (type) {
        case LUA_TNIL:
            return "nil";
        case LUA_TBOOLEAN:
            return "boolean";
        case LUA_TNUMBER:
            return "number";
        case LUA_TSTRING:
            return "string";
        case LUA_TTABLE:
            return "table";
        case LUA_TFUNCTION:
            return "function";
        case LUA_TUSERDATA:
            return "userdata";
        default:
            return other;
    }
}

const char* type_name_of(const TValue& v) {
    return type_word(v.tt, "userdata");
}

// --- errors
// ---------------------------------------------------------------------------------------------------

void throw_value(lua_State* L, const TValue& value, int status) {
    // The value travels in the state and the exception carries only the status, so whoever catches
    // LuaThrow reads errorValue from the same L. A second throw before that read replaces the
    // first value.
    L->errorValue = value;
    throw LuaThrow{status};
}

namespace {

// Gives the line of the instruction a frame is running, or -1 when the function has no line table
// or the frame has no saved position, as with C functions. The result is only as fresh as savedpc,
// which is why the interpreter stores pc before an operation that may raise an error.
int current_line(const CallInfo& ci, Proto* p) {
    if (p->lineinfo == nullptr || ci.savedpc == nullptr) {
        return -1;
    }
    // The saved pc already points past the word last fetched, hence the minus one. With savedpc at
    // code + 8, the entry read is lineinfo[7]. A frame that has not fetched anything yet gives -1,
    // which the next test turns into entry 0.
    long pcIndex = ci.savedpc - p->code - 1;
    if (pcIndex < 0) {
        pcIndex = 0;
    }
    if (pcIndex >= p->sizecode) {
        pcIndex = p->sizecode - 1;
    }
    return static_cast<int>(p->lineinfo[pcIndex]);
}

}  // namespace

// Makes the chunk name shown in messages. A leading '=' or '@' is dropped and the rest kept whole,
// so "@main" becomes main. Other text counts as source code and shows its first line only: "x =
// 1\ny = 2" becomes [string "x = 1"]. When there is no newline, find returns npos and substr keeps
// it all.
std::string short_source(TString* source) {
    if (source == nullptr) {
        return "?";
    }
    std::string_view s(source->data, source->len);
    if (!s.empty() && (s.front() == '=' || s.front() == '@')) {
        return std::string(s.substr(1));
    }
    std::string out = "[string \"";
    size_t      end = s.find('\n');
    out += std::string(s.substr(0, end));
    out += "\"]";
    return out;
}

// Level 0 is the running frame, 1 its caller, and so on down. Frame 0 is never reported, so with
// L->ci at 3 the levels 0 to 2 succeed and level 3 returns 0 with ar untouched.
int lua_getinfo(lua_State* L, int level, const char*, lua_Debug* ar) {
    int index = L->ci - level;
    if (level < 0 || index < 1) {
        return 0;
    }
    const CallInfo& ci = L->cis[index];
    const TValue&   f  = L->stack[ci.func];
    // The fields start out describing a C function and are overwritten only when the slot holds a
    // script function. A frame without line data therefore reports line -1, which where_text takes
    // as no position.
    ar->currentline    = -1;
    ar->source         = "=[C]";
    ar->what           = "C";
    std::snprintf(ar->short_src, sizeof ar->short_src, "%s", "[C]");
    if (f.tt == LUA_TFUNCTION && !as_closure(f)->isC) {
        Proto* p        = as_closure(f)->p;
        ar->source      = p->source != nullptr ? p->source->data : "=?";
        ar->what        = "Lua";
        ar->currentline = current_line(ci, p);
        std::snprintf(ar->short_src, sizeof ar->short_src, "%s", short_source(p->source).c_str());
        ar->name = p->debugname != nullptr ? p->debugname->data : nullptr;
    } else if (f.tt == LUA_TFUNCTION) {
        ar->name = as_closure(f)->debugname;
    }
    return 1;
}

// Builds the "name:line: " prefix of a message. It is empty when the level does not exist or its
// frame has no line above 0, so an error raised while a C function is the running frame carries no
// position.
std::string where_text(lua_State* L, int level) {
    lua_Debug ar;
    if (lua_getinfo(L, level, "sl", &ar) != 0 && ar.currentline > 0) {
        return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    }
    return "";
}

// Formats the message, puts the running frame's position before it and throws it as a string, so
// control does not come back to the caller. The formatted part is cut at 511 characters; the
// prefix is added after that and does not count towards the limit.
void run_error(lua_State* L, const char* format, ...) {
    char    buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text = where_text(L, 0) + buffer;
    TString*    s    = new_string(L, text);
    throw_value(L, make_gc(s));
}

// --- stack and calls
// ------------------------------------------------------------------------------------------

void grow_stack(lua_State* L, int n) {
    int32_t need = L->top + n + kStackSlack;
    if (need > kMaxStackSlots) {
        run_error(L, "stack overflow");
    }
    // Doubling keeps the number of moves small as a script recurses. The exact need wins when it
    // is larger: with 100 slots and a need of 450, the new size is 450 and not 200.
    int32_t size = L->stacksize * 2;
    if (size < need) {
        size = need;
    }
    auto* stack = static_cast<TValue*>(
        mem_realloc(L, L->stack, sizeof(TValue) * L->stacksize, sizeof(TValue) * static_cast<size_t>(size)));
    // The added slots are set to nil because mem_realloc's new bytes hold no valid values, and
    // slots above the top can be read before a frame writes them.
    for (int32_t i = L->stacksize; i < size; ++i) {
        stack[i] = make_nil();
    }
    L->stack     = stack;
    L->stacksize = size;
    // An open upvalue points straight at its stack slot, so each one is aimed at the same index in
    // the new block. Without this, closures would go on reading and writing the old memory.
    for (UpVal* u = L->openupval; u != nullptr; u = u->openNext) {
        u->v = stack + u->stackIndex;
    }
}

namespace {

// Adds a frame whose fields the caller must fill in. The frame array may move here, so references
// to earlier frames die, and the one returned holds only until the next push.
CallInfo& push_frame(lua_State* L) {
    if (L->ci + 1 >= L->cisize) {
        if (L->ci + 1 >= kMaxCallFrames) {
            run_error(L, "stack overflow");
        }
        // The size doubles until the cap: an array of 12000 frames grows to 20000 and not 24000.
        // Once it is that large, the next push that finds it full raises the overflow error.
        int32_t size = L->cisize * 2 < kMaxCallFrames ? L->cisize * 2 : kMaxCallFrames;
        auto*   cis  = static_cast<CallInfo*>(mem_realloc(L, L->cis, sizeof(CallInfo) * L->cisize,
                                                          sizeof(CallInfo) * static_cast<size_t>(size)));
        L->cis       = cis;
        L->cisize    = size;
    }
    L->ci++;
    return L->cis[L->ci];
}

// Moves n results from stack index first to the frame's function slot and pops the frame.
void post_call(lua_State* L, int32_t first, int32_t n) {
    CallInfo& ci     = L->cis[L->ci];
    int32_t   res    = ci.func;
    int32_t   wanted = ci.nresults;
    if (wanted == LUA_MULTRET) {
        wanted = n;
    }
    // The destination lies below the source, so copying upwards does not overwrite a result before
    // it is read. Missing results become nil and surplus ones are dropped: with wanted 3 and n 1,
    // the slots get the one value and two nils.
    for (int32_t i = 0; i < wanted; ++i) {
        L->stack[res + i] = i < n ? L->stack[first + i] : make_nil();
    }
    // The top ends right after the results, which is how a caller that asked for LUA_MULTRET
    // learns their number. A caller with a fixed count has to raise the top to its own frame's end
    // again.
    L->top = res + wanted;
    L->ci--;
}

// Replaces a called value that is no function by its __call metamethod, the value becoming its first
// argument.
void call_metamethod_in_place(lua_State* L, int32_t func) {
    // The metamethod must itself be a function. A __call that is a table with its own __call is
    // not followed and gives the same error as having none.
    const TValue* tm = metamethod(L, L->stack[func], TM_CALL);
    if (tm == nullptr || tm->tt != LUA_TFUNCTION) {
        run_error(L, "attempt to call a %s value", type_name_of(L->stack[func]));
    }
    TValue f = *tm;
    ensure_stack(L, 1);
    // Moves the value and its arguments up one slot, starting from the top so that nothing is
    // overwritten early. With func 5 and top 8, slots 5 to 7 go to 6 to 8, the top becomes 9 and
    // slot 5 takes the metamethod.
    for (int32_t i = L->top; i > func; --i) {
        L->stack[i] = L->stack[i - 1];
    }
    L->top++;
    L->stack[func] = f;
}

}  // namespace

// pre_call: starts the call of the value at func with the arguments up to the top. A C function runs to its
// end here (false); a script function gets its frame, which the interpreter then runs (true).
bool pre_call(lua_State* L, int32_t func, int32_t nresults) {
    if (L->stack[func].tt != LUA_TFUNCTION) {
        call_metamethod_in_place(L, func);
    }
    Closure* cl = as_closure(L->stack[func]);
    if (cl->isC) {
        // A C function gets 20 free slots above its arguments. They are reserved before the frame
        // is pushed, so a stack overflow here leaves no half-built frame behind.
        ensure_stack(L, 20);
        CallInfo& ci = push_frame(L);
        ci.func      = func;
        ci.base      = func + 1;
        ci.top       = L->top + 20;
        ci.savedpc   = nullptr;
        ci.nresults  = nresults;
        ci.flags     = 0;
        int n        = cl->f(L);
        // The frame is looked up again through L->cis, since calls made inside the function may
        // have moved the array and left ci dangling. The count it returns is held between 0 and
        // the number of values above its base, so post_call does not read below the frame.
        if (n < 0 || n > L->top - L->cis[L->ci].base) {
            n = n < 0 ? 0 : L->top - L->cis[L->ci].base;
        }
        post_call(L, L->top - n, n);
        return false;
    }
    Proto*  p     = cl->p;
    int32_t nargs = L->top - func - 1;
    ensure_stack(L, p->maxstack + nargs);
    int32_t base = func + 1;
    if (p->isvararg) {
        // The fixed parameters move above all the arguments; the extra ones stay below as the varargs.
        int32_t fixed = nargs < p->numparams ? nargs : p->numparams;
        // With func 10, five arguments and two parameters, the arguments sit at 11 to 15 and base
        // becomes 16. Slots 11 and 12 are copied to 16 and 17 and set to nil, and 13 to 15 stay as
        // the varargs. GetVarargs finds them again from base, func and numparams alone.
        base          = func + 1 + nargs;
        for (int32_t i = 0; i < fixed; ++i) {
            L->stack[base + i]     = L->stack[func + 1 + i];
            L->stack[func + 1 + i] = make_nil();
        }
        // Parameters the caller left out become nil. With one argument and two parameters, fixed
        // is 1 and only the second register is filled here.
        for (int32_t i = fixed; i < p->numparams; ++i) {
            L->stack[base + i] = make_nil();
        }
    } else {
        for (int32_t i = nargs; i < p->numparams; ++i) {
            L->stack[base + i] = make_nil();
        }
    }
    // The frame is pushed only after the arguments are in place and the stack is large enough. The
    // fields below come from indices, so they hold even though the stack may have moved above.
    CallInfo& ci = push_frame(L);
    ci.func      = func;
    ci.base      = base;
    ci.top       = base + p->maxstack;
    ci.savedpc   = p->code;
    ci.nresults  = nresults;
    ci.flags     = kCallLuau;
    // Registers past the parameters start as nil. The slots may hold leftovers of earlier calls,
    // which would otherwise show up as values in the new function. Arguments beyond the parameters
    // of a function without varargs are wiped by the same loop.
    for (int32_t i = base + p->numparams; i < ci.top; ++i) {
        L->stack[i] = make_nil();
    }
    L->top = ci.top;
    return true;
}

// Calls the value at func with the arguments above it and returns once it has finished, with the
// results starting at func. This is the way back into script code from C++, so it uses C++ stack
// and is counted by the guard.
void call_value(lua_State* L, int func, int nresults) {
    CCallGuard guard(L);
    if (pre_call(L, func, nresults)) {
        // The mark makes the Return operation of this one frame leave execute. Frames that the
        // script pushes above it lack the mark and return within the loop, so control comes back
        // here exactly when the called function ends.
        L->cis[L->ci].flags |= kCallFresh;
        execute(L);
    }
}

namespace {

// Returns the open upvalue for a stack slot, creating it if there is none. Sharing one object per
// slot is what lets two closures that capture the same local see each other's writes.
UpVal* find_upvalue(lua_State* L, int32_t index) {
    UpVal** link = &L->openupval;
    // The list is kept in falling order of stackIndex, so the search stops at the first smaller
    // index. The new node goes in at that point, which keeps the order close_upvalues depends on.
    // Looking for 7 in 9, 5, 2 stops at 5 and inserts between 9 and 5.
    while (*link != nullptr && (*link)->stackIndex >= index) {
        if ((*link)->stackIndex == index) {
            return *link;
        }
        link = &(*link)->openNext;
    }
    auto* u = static_cast<UpVal*>(mem_realloc(L, nullptr, 0, sizeof(UpVal)));
    link_new_object(L, u, kTypeUpval);
    u->closed     = make_nil();
    u->v          = &L->stack[index];
    u->stackIndex = index;
    u->open       = 1;
    u->openNext   = *link;
    *link         = u;
    return u;
}

}  // namespace

// Detaches the open upvalues at stack index level and above. The falling order of the list means
// only its head needs testing: once the head lies below level, so do the rest. The level is an
// index into the whole stack, not a register number.
void close_upvalues(lua_State* L, int level) {
    while (L->openupval != nullptr && L->openupval->stackIndex >= level) {
        UpVal* u     = L->openupval;
        // The value is copied into the object before the pointer is turned to that copy. Closures
        // read through v, so they go on with the same variable and need not know that its stack
        // slot is gone.
        u->closed    = *u->v;
        u->v         = &u->closed;
        u->open      = 0;
        L->openupval = u->openNext;
    }
}

// --- metamethods
// ----------------------------------------------------------------------------------------------

const TValue* metamethod(lua_State* L, const TValue& v, TMS event) {
    Table* mt = v.tt == LUA_TSTRING ? L->stringMeta : own_metatable(v);
    if (mt == nullptr) {
        return nullptr;
    }
    const TValue* tm = table_get_str(mt, L->tmname[event]);
    return tm->tt == LUA_TNIL ? nullptr : tm;
}

namespace {

// Calls f(a, b) and returns its first result.
TValue call_tm(lua_State* L, const TValue& f, const TValue& a, const TValue& b, int nargs = 2) {
    ensure_stack(L, 3);
    int32_t func       = L->top;
    L->stack[L->top++] = f;
    L->stack[L->top++] = a;
    if (nargs > 1) {
        L->stack[L->top++] = b;
    }
    call_value(L, func, 1);
    TValue result = L->stack[func];
    L->top        = func;
    return result;
}

// Restores the running script frame's top after a metamethod left it lower.
void restore_top(lua_State* L, int32_t savedTop) {
    if (L->top < savedTop) {
        L->top = savedTop;
    }
}

std::string key_text(const TValue& key) {
    if (key.tt == LUA_TSTRING) {
        return "'" + std::string(as_string(key)->data, as_string(key)->len) + "'";
    }
    return type_name_of(key);
}

}  // namespace

// Reads t[key] with __index honoured. Each pass either ends with a value, calls a function or
// moves on to the next object in the chain. It may run script code, so the caller's pointers into
// the stack are dead when it returns.
TValue vm_index(lua_State* L, const TValue& tIn, const TValue& key) {
    TValue  t        = tIn;
    int32_t savedTop = L->top;
    for (int loop = 0; loop < 100; ++loop) {
        const TValue* tm;
        if (t.tt == LUA_TTABLE) {
            const TValue* v = table_get(as_table(t), key);
            if (v->tt != LUA_TNIL) {
                return *v;
            }
            // A missing key in a table is no error: without a metatable, or without __index in it,
            // the result is nil. Only a value that is not a table fails for lack of __index, in
            // the branch below.
            Table* mt = as_table(t)->metatable;
            if (mt == nullptr) {
                return make_nil();
            }
            tm = table_get_str(mt, L->tmname[TM_INDEX]);
            if (tm->tt == LUA_TNIL) {
                return make_nil();
            }
        } else {
            tm = metamethod(L, t, TM_INDEX);
            if (tm == nullptr) {
                run_error(L, "attempt to index %s with %s", type_name_of(t), key_text(key).c_str());
            }
        }
        if (tm->tt == LUA_TFUNCTION) {
            // The function receives the object whose metatable held it, which after a step along
            // the chain is not the value the script indexed. For a with __index = b, and b with a
            // function __index, the function is called with b.
            TValue result = call_tm(L, *tm, t, key);
            restore_top(L, savedTop);
            return result;
        }
        // An __index that is not a function is indexed in its turn. The 100 passes of the loop end
        // chains that lead back to themselves, such as a table that is its own metatable and its
        // own __index.
        t = *tm;
    }
    run_error(L, "'__index' chain too long; possible loop");
}

void vm_newindex(lua_State* L, const TValue& tIn, const TValue& key, const TValue& value) {
    TValue  t        = tIn;
    int32_t savedTop = L->top;
    for (int loop = 0; loop < 100; ++loop) {
        const TValue* tm;
        if (t.tt == LUA_TTABLE) {
            Table*        h = as_table(t);
            const TValue* v = table_get(h, key);
            // The write goes to this table when it already holds the key, has no metatable, or has
            // no __newindex. The assignment to tm happens in the last test, so when the whole
            // condition is false tm is set and not nil, as the code after the branch requires.
            if (v->tt != LUA_TNIL || h->metatable == nullptr ||
                (tm = table_get_str(h->metatable, L->tmname[TM_NEWINDEX]))->tt == LUA_TNIL) {
                // The readonly flag is tested only where the table itself would be written. A
                // missing key on a readonly table with __newindex still goes to that metamethod.
                if (h->readonly) {
                    run_error(L, "attempt to modify a readonly table");
                }
                *table_set(L, h, key) = value;
                return;
            }
        } else {
            tm = metamethod(L, t, TM_NEWINDEX);
            if (tm == nullptr) {
                run_error(L, "attempt to index %s with %s", type_name_of(t), key_text(key).c_str());
            }
        }
        if (tm->tt == LUA_TFUNCTION) {
            // The call takes four slots: the function, the table, the key and the value. It cannot
            // use call_tm, which passes two arguments at most, and it asks for no results.
            ensure_stack(L, 4);
            int32_t func       = L->top;
            L->stack[L->top++] = *tm;
            L->stack[L->top++] = t;
            L->stack[L->top++] = key;
            L->stack[L->top++] = value;
            call_value(L, func, 0);
            L->top = func;
            restore_top(L, savedTop);
            return;
        }
        t = *tm;
    }
    run_error(L, "'__newindex' chain too long; possible loop");
}

namespace {

// Accepts numbers and strings that read as numbers, so "10" + 5 gives 15. When it returns false
// for another type, out is left unset, so the callers use it only after a true result.
bool to_arith_number(const TValue& v, double* out) {
    if (v.tt == LUA_TNUMBER) {
        *out = v.v.n;
        return true;
    }
    if (v.tt == LUA_TSTRING) {
        return text_to_number(std::string_view(as_string(v)->data, as_string(v)->len), out);
    }
    return false;
}

double arith_numbers(double a, double b, TMS op) {
    switch (op) {
        case TM_ADD:
            return a + b;
        case TM_SUB:
            return a - b;
        case TM_MUL:
            return a * b;
        case TM_DIV:
            return a / b;
        case TM_IDIV:
            return vm_idiv(a, b);
        case TM_MOD:
            return vm_mod(a, b);
        case TM_POW:
            return vm_pow(a, b);
        case TM_UNM:
            return -a;
        default:
            return 0;
    }
}

}  // namespace

// The slow path of arithmetic: numbers and numeric strings first, then the left operand's
// metamethod, then the right one's. The metamethod gets the operands in their written order even
// when it was found on the right. Unary minus passes its operand twice.
TValue vm_arith(lua_State* L, const TValue& a, const TValue& b, TMS op) {
    double x, y;
    if (to_arith_number(a, &x) && to_arith_number(b, &y)) {
        return make_number(arith_numbers(x, y, op));
    }
    const TValue* tm = metamethod(L, a, op);
    if (tm == nullptr) {
        tm = metamethod(L, b, op);
    }
    if (tm != nullptr) {
        int32_t savedTop = L->top;
        TValue  result   = call_tm(L, *tm, a, b);
        restore_top(L, savedTop);
        return result;
    }
    // Skips the two underscores, so "__add" appears as add in the message.
    const char* opname = kEventNames[op] + 2;
    if (op == TM_UNM) {
        run_error(L, "attempt to perform arithmetic (%s) on %s", opname, type_name_of(a));
    }
    const char* t1 = type_name_of(a);
    const char* t2 = type_name_of(b);
    // When both operands have the same type the message names it once: nil + nil reports "on nil",
    // while nil + {} reports "on nil and table".
    if (std::strcmp(t1, t2) == 0) {
        run_error(L, "attempt to perform arithmetic (%s) on %s", opname, t1);
    }
    run_error(L, "attempt to perform arithmetic (%s) on %s and %s", opname, t1, t2);
}

namespace {

// Both operands' metamethod for the event when they share it (as Luau asks of ==, < and <=): its result,
// or -1 when either lacks it or theirs differ.
int shared_tm_result(lua_State* L, const TValue& a, const TValue& b, TMS event) {
    const TValue* tm = metamethod(L, a, event);
    if (tm == nullptr) {
        return -1;
    }
    const TValue* other = metamethod(L, b, event);
    // The two metamethods have to be the same value, not merely both present. Objects whose
    // metatables hold different __eq functions are therefore treated as having none.
    if (other == nullptr || !raw_equal(*tm, *other)) {
        return -1;
    }
    int32_t savedTop = L->top;
    TValue  result   = call_tm(L, *tm, a, b);
    restore_top(L, savedTop);
    return is_falsy(result) ? 0 : 1;
}

}  // namespace

// Values of different types are unequal without a metamethod being asked, so 1 == "1" is false.
// __eq runs only for two different tables or two different userdata, and the -1 that stands for no
// shared metamethod also counts as unequal.
bool vm_equal(lua_State* L, const TValue& a, const TValue& b) {
    if (a.tt != b.tt) {
        return false;
    }
    if ((a.tt != LUA_TTABLE && a.tt != LUA_TUSERDATA) || a.v.gc == b.v.gc) {
        return raw_equal(a, b);
    }
    return shared_tm_result(L, a, b, TM_EQ) == 1;
}

namespace {

// Orders strings by their bytes, not by locale, and embedded zero bytes take part because the
// lengths are explicit. When one string is a prefix of the other, the shorter comes first: "ab"
// against "abc" compares equal over 2 bytes and then gives -1.
int compare_strings(TString* a, TString* b) {
    size_t n = a->len < b->len ? a->len : b->len;
    int    c = std::memcmp(a->data, b->data, n);
    if (c != 0) {
        return c;
    }
    return a->len < b->len ? -1 : (a->len > b->len ? 1 : 0);
}

bool compare_meta(lua_State* L, const TValue& a, const TValue& b, TMS event, const char* symbol) {
    // Operands of different types go straight to the error, so a number and a numeric string are
    // not compared, unlike in arithmetic.
    if (a.tt == b.tt) {
        int result = shared_tm_result(L, a, b, event);
        if (result >= 0) {
            return result != 0;
        }
        // Without "__le", a <= b is not (b < a).
        if (event == TM_LE && (result = shared_tm_result(L, b, a, TM_LT)) >= 0) {
            return result == 0;
        }
    }
    run_error(L, "attempt to compare %s %s %s", type_name_of(a), symbol, type_name_of(b));
}

}  // namespace

bool vm_less(lua_State* L, const TValue& a, const TValue& b) {
    if (a.tt == LUA_TNUMBER && b.tt == LUA_TNUMBER) {
        return a.v.n < b.v.n;
    }
    if (a.tt == LUA_TSTRING && b.tt == LUA_TSTRING) {
        return compare_strings(as_string(a), as_string(b)) < 0;
    }
    return compare_meta(L, a, b, TM_LT, "<");
}

bool vm_less_equal(lua_State* L, const TValue& a, const TValue& b) {
    if (a.tt == LUA_TNUMBER && b.tt == LUA_TNUMBER) {
        return a.v.n <= b.v.n;
    }
    if (a.tt == LUA_TSTRING && b.tt == LUA_TSTRING) {
        return compare_strings(as_string(a), as_string(b)) <= 0;
    }
    return compare_meta(L, a, b, TM_LE, "<=");
}

// A string's length is its byte count, and the string metatable's __len is not consulted. For
// tables and userdata __len comes first, and its result is returned as it is, whatever its type.
// Only a table has a length without it.
TValue vm_length(lua_State* L, const TValue& v) {
    if (v.tt == LUA_TSTRING) {
        return make_number(as_string(v)->len);
    }
    const TValue* tm = metamethod(L, v, TM_LEN);
    if (tm != nullptr && (v.tt == LUA_TTABLE || v.tt == LUA_TUSERDATA)) {
        int32_t savedTop = L->top;
        TValue  result   = call_tm(L, *tm, v, v, 1);
        restore_top(L, savedTop);
        return result;
    }
    if (v.tt == LUA_TTABLE) {
        return make_number(table_length(as_table(v)));
    }
    run_error(L, "attempt to get length of a %s value", type_name_of(v));
}

TValue vm_tostring(lua_State* L, const TValue& v) {
    switch (v.tt) {
        case LUA_TSTRING:
            return v;
        case LUA_TNIL:
            return make_gc(new_string(L, "nil"));
        case LUA_TBOOLEAN:
            return make_gc(new_string(L, v.v.b ? "true" : "false"));
        case LUA_TNUMBER:
            return make_gc(new_string(L, number_to_text(v.v.n)));
        default:
            break;
    }
    // With plainobjects set, the text is the bare type name, such as "table", and __tostring is
    // not run.
    if (L->plainobjects) {
        return make_gc(new_string(L, type_name_of(v)));
    }
    const TValue* tm = metamethod(L, v, TM_TOSTRING);
    if (tm != nullptr) {
        int32_t savedTop = L->top;
        TValue  result   = call_tm(L, *tm, v, v, 1);
        restore_top(L, savedTop);
        // The metamethod's result must already be a string; even a number is refused and not
        // converted.
        if (result.tt != LUA_TSTRING) {
            run_error(L, "'__tostring' must return a string");
        }
        return result;
    }
    // The object's serial, never its address: the text is the same on every machine.
    uint32_t serial = v.tt == LUA_TTABLE      ? as_table(v)->serial
                      : v.tt == LUA_TUSERDATA ? as_udata(v)->serial
                                              : as_closure(v)->serial;
    char     buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s: 0x%08x", type_name_of(v), serial);
    return make_gc(new_string(L, buffer));
}

// Joins the stack slots first to last, both included, and returns the result. It works with
// indices because a metamethod called on the way may move the stack, and it leaves the operands in
// their slots.
TValue vm_concat(lua_State* L, int first, int last) {
    // Right to left, as the operator associates: each step joins the running value with the one before it.
    TValue  acc      = L->stack[last];
    int32_t savedTop = L->top;
    for (int i = last - 1; i >= first; --i) {
        TValue left = L->stack[i];
        bool   lok  = left.tt == LUA_TSTRING || left.tt == LUA_TNUMBER;
        bool   rok  = acc.tt == LUA_TSTRING || acc.tt == LUA_TNUMBER;
        if (lok && rok) {
            // Join the longest run of strings and numbers at once.
            int j = i;
            // Widens the run leftwards while the operands are strings or numbers. For "a" .. 1 ..
            // "b" .. "c", acc starts as "c", i is at "b" and j goes down to "a", so one string is
            // built and not three.
            while (j - 1 >= first &&
                   (L->stack[j - 1].tt == LUA_TSTRING || L->stack[j - 1].tt == LUA_TNUMBER)) {
                --j;
            }
            // Luau's longest string bounds the join before any of it is made.
            size_t length = acc.tt == LUA_TSTRING ? as_string(acc)->len : 32;
            for (int m = j; m <= i; ++m) {
                length += L->stack[m].tt == LUA_TSTRING ? as_string(L->stack[m])->len : 32;
            }
            // Each number is counted as 32 bytes and the limit is raised by 32 for each of the i -
            // j + 2 operands, acc included. The estimates for numbers thus cannot cause a refusal
            // alone: when the test fails, the bytes of the strings already exceed the limit.
            if (length > kMaxStringLength + 32 * static_cast<size_t>(i - j + 2)) {
                run_error(L, "string length overflow");
            }
            std::string text;
            for (int m = j; m <= i; ++m) {
                const TValue& operand = L->stack[m];
                if (operand.tt == LUA_TSTRING) {
                    text.append(as_string(operand)->data, as_string(operand)->len);
                } else {
                    text += number_to_text(operand.v.n);
                }
            }
            if (acc.tt == LUA_TSTRING) {
                text.append(as_string(acc)->data, as_string(acc)->len);
            } else {
                text += number_to_text(acc.v.n);
            }
            // Keep the running value on the stack while making the string (it is the only reference).
            L->stack[i] = acc;
            acc         = make_gc(new_string(L, text));
            L->stack[i] = left;
            // The run down to j is used up. The loop's own decrement then moves to j - 1, the
            // operand that ended the run, if there is one.
            i           = j;
            continue;
        }
        const TValue* tm = metamethod(L, left, TM_CONCAT);
        if (tm == nullptr) {
            tm = metamethod(L, acc, TM_CONCAT);
        }
        if (tm == nullptr) {
            run_error(L, "attempt to concatenate %s with %s", type_name_of(left), type_name_of(acc));
        }
        acc = call_tm(L, *tm, left, acc);
        restore_top(L, savedTop);
    }
    return acc;
}

// --- the interpreter loop
// -------------------------------------------------------------------------------------

void execute(lua_State* L) {
reentry:
    // The index is kept beside the pointer because the frame array can move. The index stays
    // right, and VM_REFRESH derives ci from it again.
    int32_t         ciIndex = L->ci;
    CallInfo*       ci      = &L->cis[ciIndex];
    Closure*        cl      = as_closure(L->stack[ci->func]);
    Proto*          p       = cl->p;
    const TValue*   k       = p->k;
    const uint32_t* pc      = ci->savedpc;
    TValue*         base    = L->stack + ci->base;

// Only ci and base are reloaded. The closure, its function, the constants and pc belong to the
// frame being run, and a nested call that has returned does not change them.
#define VM_REFRESH()                \
    do {                            \
        ci   = &L->cis[ciIndex];    \
        base = L->stack + ci->base; \
    } while (0)
// Wraps a step that may raise an error, run script code or move the stack. Storing pc first gives
// error messages the right line, and the refresh afterwards renews base, so the result must be
// written to its register after the macro and not inside it.
#define VM_PROTECT(x)     \
    do {                  \
        ci->savedpc = pc; \
        x;                \
        VM_REFRESH();     \
    } while (0)
// Nothing is reloaded unless the interrupt or the collector ran: loops pay one test when neither is due.
#define VM_SAFEPOINT()                                                              \
    do {                                                                            \
        if (L->callbacks.interrupt != nullptr || L->totalbytes >= L->gcthreshold) { \
            ci->savedpc = pc;                                                       \
            if (L->callbacks.interrupt != nullptr) {                                \
                L->callbacks.interrupt(L, -1);                                      \
            }                                                                       \
            if (L->totalbytes >= L->gcthreshold) {                                  \
                if (L->callbacks.interrupt != nullptr) {                            \
                    L->callbacks.interrupt(L, 0);                                   \
                }                                                                   \
                gc_collect(L);                                                      \
            }                                                                       \
            VM_REFRESH();                                                           \
        }                                                                           \
    } while (0)
// Used after operations that allocate, once the new object is in its register, so that the
// collector finds it on the stack. Like the safepoint, it calls the interrupt with 0 just before
// collecting.
#define VM_GCCHECK()                           \
    do {                                       \
        if (L->totalbytes >= L->gcthreshold) { \
            ci->savedpc = pc;                  \
            if (L->callbacks.interrupt) {      \
                L->callbacks.interrupt(L, 0);  \
            }                                  \
            gc_collect(L);                     \
            VM_REFRESH();                      \
        }                                      \
    } while (0)

// Each operation ends by dispatching the next itself (VM_NEXT, through the table of the operations' labels):
// one indirect jump per operation, whose target the processor predicts from the operation before it, in
// place of one shared jump for the whole bytecode. The loader refuses operations past Op::Count; the table is
// filled to its width so that no operation byte leaves it.
#define VM_NEXT()                                             \
    do {                                                      \
        insn = *pc++;                                         \
        a    = insn_a(insn);                                  \
        goto* kOpLabels[insn_op(insn) & (kOpLabelCount - 1)]; \
    } while (0)
    // A power of two, so that masking with 63 keeps the index within the table. Entries that no
    // operation uses lead to op_invalid, which raises an error.
    constexpr uint32_t kOpLabelCount = 64;
    static_assert(static_cast<uint32_t>(Op::Count) <= kOpLabelCount,
                  "the dispatch table holds every operation");
    // The labels must stand in the order of the Op values, since the operation number is the
    // index. An operation added to Op needs its label at the same place here as well as a case in
    // the switch.
    static void* const kOpLabels[kOpLabelCount] = {
        &&op_Nop,         &&op_LoadNil,   &&op_LoadB,       &&op_LoadN,       &&op_LoadK,
        &&op_Move,        &&op_GetGlobal, &&op_SetGlobal,   &&op_GetUpval,    &&op_SetUpval,
        &&op_CloseUpvals, &&op_GetTable,  &&op_SetTable,    &&op_GetTableKS,  &&op_SetTableKS,
        &&op_GetTableN,   &&op_SetTableN, &&op_NewClosure,  &&op_Capture,     &&op_NameCall,
        &&op_FastCall,    &&op_Call,      &&op_Return,      &&op_Jump,        &&op_JumpBack,
        &&op_JumpIf,      &&op_JumpIfNot, &&op_JumpIfEq,    &&op_JumpIfNotEq, &&op_JumpIfLe,
        &&op_JumpIfNotLe, &&op_JumpIfLt,  &&op_JumpIfNotLt, &&op_Add,         &&op_Sub,
        &&op_Mul,         &&op_Div,       &&op_IDiv,        &&op_Mod,         &&op_Pow,
        &&op_AddK,        &&op_SubK,      &&op_MulK,        &&op_DivK,        &&op_IDivK,
        &&op_ModK,        &&op_PowK,      &&op_Concat,      &&op_Not,         &&op_Minus,
        &&op_Length,      &&op_NewTable,  &&op_SetList,     &&op_ForNPrep,    &&op_ForNLoop,
        &&op_ForGPrep,    &&op_ForGLoop,  &&op_GetVarargs,  &&op_PrepVarargs, &&op_ToString,
        &&op_invalid,     &&op_invalid,   &&op_invalid,     &&op_invalid,
    };

    uint32_t insn;
    uint32_t a;
    // The switch dispatches only the first instruction after entering or re-entering; from then on
    // each operation jumps through the label table. That is why every operation has both a case
    // and a label, and both must lead to the same code.
    for (;;) {
        insn = *pc++;
        a    = insn_a(insn);
        switch (static_cast<Op>(insn_op(insn))) {
            case Op::Nop:
            op_Nop:
            case Op::PrepVarargs:
            op_PrepVarargs:
                VM_NEXT();
            case Op::LoadNil:
            op_LoadNil:
                base[a] = make_nil();
                VM_NEXT();
            case Op::LoadB:
            op_LoadB:
                base[a] = make_bool(insn_b(insn) != 0);
                // C is a number of words to pass over, so one instruction can load a boolean and
                // step past the next. With C 0, execution simply goes on.
                pc += insn_c(insn);
                VM_NEXT();
            case Op::LoadN:
            op_LoadN:
                base[a] = make_number(insn_d(insn));
                VM_NEXT();
            case Op::LoadK:
            op_LoadK:
                base[a] = k[insn_d(insn)];
                VM_NEXT();
            case Op::Move:
            op_Move:
                base[a] = base[insn_b(insn)];
                VM_NEXT();
            case Op::GetGlobal:
            op_GetGlobal : {
                // The key's constant index takes up a whole word after the instruction. It is
                // consumed here, so pc stands at the next instruction before anything below can
                // raise an error.
                const TValue& key = k[*pc++];
                const TValue* v   = table_get_str(L->globals, as_string(key));
                // A nil result is final when the globals have no metatable, so an undefined global
                // reads as nil. Otherwise the nil may be answered by __index, and the full lookup
                // runs.
                if (v->tt != LUA_TNIL || L->globals->metatable == nullptr) {
                    base[a] = *v;
                } else {
                    TValue r;
                    VM_PROTECT(r = vm_index(L, make_gc(L->globals), key));
                    base[a] = r;
                }
                VM_NEXT();
            }
            case Op::SetGlobal:
            op_SetGlobal : {
                const TValue& key   = k[*pc++];
                // The value is copied out of its register first, since vm_newindex takes
                // references and may move the stack while it still needs the value.
                TValue        value = base[a];
                VM_PROTECT(vm_newindex(L, make_gc(L->globals), key, value));
                VM_NEXT();
            }
            case Op::GetUpval:
            op_GetUpval : {
                // Reading through v works the same for an upvalue still on a stack and for one
                // already closed, so no test of its state is needed.
                UpVal* u = cl->luau_upvals()[insn_b(insn)];
                base[a]  = *u->v;
                VM_NEXT();
            }
            case Op::SetUpval:
            op_SetUpval : {
                UpVal* u = cl->luau_upvals()[insn_b(insn)];
                *u->v    = base[a];
                VM_NEXT();
            }
            case Op::CloseUpvals:
            op_CloseUpvals:
                // Turns the register into a stack index and closes from there up. Closures made
                // earlier keep their variable, and a later capture of the same register gets a new
                // one, as when a loop body runs again.
                close_upvalues(L, ci->base + static_cast<int32_t>(a));
                VM_NEXT();
            case Op::GetTable:
            op_GetTable : {
                // The array part read by a whole number key, the most common table read, before the rest.
                const TValue* t   = &base[insn_b(insn)];
                const TValue* key = &base[insn_c(insn)];
                if (t->tt == LUA_TTABLE && key->tt == LUA_TNUMBER) {
                    Table*  h = as_table(*t);
                    int32_t index;
                    // One unsigned comparison tests both ends of the range. Index 1 becomes 0 and
                    // passes when the array is not empty; index 0 wraps to 4294967295 and fails,
                    // as do negative ones.
                    if (double_to_int(key->v.n, &index) &&
                        static_cast<uint32_t>(index) - 1 < static_cast<uint32_t>(h->sizearray)) {
                        const TValue* v = &h->array[index - 1];
                        if (v->tt != LUA_TNIL || h->metatable == nullptr) {
                            base[a] = *v;
                            VM_NEXT();
                        }
                    }
                }
                // The general code below fetches its operands again from insn, so it needs nothing
                // from this block. It tells the three operations apart by the operation number,
                // because the fallthrough brings GetTable there too.
                [[fallthrough]];
            }
            case Op::GetTableKS:
            op_GetTableKS:
            case Op::GetTableN:
            op_GetTableN : {
                // Operands are read in place on the fast paths and copied for the slow ones, whose
                // metamethods may move the stack.
                const TValue* t  = &base[insn_b(insn)];
                Op            op = static_cast<Op>(insn_op(insn));
                TValue        key;
                if (op == Op::GetTable) {
                    key = base[insn_c(insn)];
                } else if (op == Op::GetTableKS) {
                    key = k[*pc++];
                } else {
                    // C holds the key less one, since arrays start at 1: C 0 reads t[1] and C 4
                    // reads t[5].
                    key = make_number(insn_c(insn) + 1);
                }
                if (t->tt == LUA_TTABLE) {
                    Table*        h = as_table(*t);
                    const TValue* v;
                    int32_t       index;
                    if (key.tt == LUA_TNUMBER && double_to_int(key.v.n, &index) && index >= 1 &&
                        index <= h->sizearray) {
                        v = &h->array[index - 1];
                    } else if (key.tt == LUA_TSTRING) {
                        v = table_get_str(h, as_string(key));
                    } else {
                        v = table_get(h, key);
                    }
                    // A nil found in a table with a metatable is not the answer yet, as __index
                    // may supply one. Without a metatable the nil is stored as the result.
                    if (v->tt != LUA_TNIL || h->metatable == nullptr) {
                        base[a] = *v;
                        VM_NEXT();
                    }
                }
                TValue tv = *t;
                TValue r;
                VM_PROTECT(r = vm_index(L, tv, key));
                base[a] = r;
                VM_NEXT();
            }
            case Op::SetTable:
            op_SetTable : {
                const TValue* t   = &base[insn_b(insn)];
                const TValue* key = &base[insn_c(insn)];
                if (t->tt == LUA_TTABLE && key->tt == LUA_TNUMBER) {
                    Table*  h = as_table(*t);
                    int32_t index;
                    // The shortcut needs a table with no metatable, since a nil slot might call
                    // for __newindex, and one that is not readonly. Anything else falls through to
                    // the full path.
                    if (h->metatable == nullptr && !h->readonly && double_to_int(key->v.n, &index) &&
                        static_cast<uint32_t>(index) - 1 < static_cast<uint32_t>(h->sizearray)) {
                        h->array[index - 1] = base[a];
                        VM_NEXT();
                    }
                }
                [[fallthrough]];
            }
            case Op::SetTableKS:
            op_SetTableKS:
            case Op::SetTableN:
            op_SetTableN : {
                const TValue* t  = &base[insn_b(insn)];
                Op            op = static_cast<Op>(insn_op(insn));
                TValue        key;
                if (op == Op::SetTable) {
                    key = base[insn_c(insn)];
                } else if (op == Op::SetTableKS) {
                    key = k[*pc++];
                } else {
                    key = make_number(insn_c(insn) + 1);
                }
                if (t->tt == LUA_TTABLE && !as_table(*t)->readonly && as_table(*t)->metatable == nullptr) {
                    Table*  h = as_table(*t);
                    int32_t index;
                    if (key.tt == LUA_TNUMBER && double_to_int(key.v.n, &index) && index >= 1 &&
                        index <= h->sizearray) {
                        h->array[index - 1] = base[a];
                        VM_NEXT();
                    }
                    TValue  value = base[a];
                    TValue* slot;
                    // Storing a new key may make the table grow or raise an error, so the call is
                    // protected. The slot returned is written at once, before anything can move
                    // the table's storage.
                    VM_PROTECT(slot = table_set(L, h, key));
                    *slot = value;
                    VM_NEXT();
                }
                if (t->tt == LUA_TTABLE && key.tt == LUA_TSTRING && !as_table(*t)->readonly) {
                    // A field the table already holds is set in place: __newindex is only asked for a
                    // missing one.
                    const TValue* held = table_get_str(as_table(*t), as_string(key));
                    if (held->tt != LUA_TNIL) {
                        *const_cast<TValue*>(held) = base[a];
                        VM_NEXT();
                    }
                }
                TValue tv    = *t;
                TValue value = base[a];
                // The remaining cases go here, among them values that are not tables, missing keys
                // under a metatable and readonly tables, for which vm_newindex raises the error.
                VM_PROTECT(vm_newindex(L, tv, key, value));
                VM_NEXT();
            }
            case Op::NewClosure:
            op_NewClosure : {
                Proto*   np = p->p[insn_d(insn)];
                Closure* ncl;
                VM_PROTECT(ncl = new_lclosure(L, np));
                // The closure goes into its register before the captures are resolved. The stack
                // then refers to it while find_upvalue allocates, and a local function that
                // captures its own register shares the slot that already holds it.
                base[a] = make_gc(ncl);
                for (int i = 0; i < np->nups; ++i) {
                    // One word for each upvalue follows the instruction, and pc must pass all nups
                    // of them or the next dispatch would start in the middle. Kind 2 takes over an
                    // upvalue of the running closure; the other kinds capture a register of this
                    // frame.
                    uint32_t cap  = *pc++;
                    uint32_t kind = insn_a(cap);
                    uint32_t idx  = insn_b(cap);
                    if (kind == 2) {
                        ncl->luau_upvals()[i] = cl->luau_upvals()[idx];
                    } else {
                        UpVal* u;
                        VM_PROTECT(u = find_upvalue(L, ci->base + static_cast<int32_t>(idx)));
                        ncl->luau_upvals()[i] = u;
                    }
                }
                // The collector runs only after the last capture is filled in, so it never meets a
                // closure with missing upvalues.
                VM_GCCHECK();
                VM_NEXT();
            }
            case Op::Capture:
            // NewClosure consumes these words as data. Reached by itself, the operation does
            // nothing.
            op_Capture:
                VM_NEXT();
            case Op::NameCall:
            op_NameCall : {
                // The object is copied because the function is written to base[a], which may be
                // the register the object came from.
                TValue        obj = base[insn_b(insn)];
                const TValue& key = k[*pc++];
                // A null v means that the shortcut could not decide and vm_index must do the
                // lookup. A v that points to nil is a decided answer: the method does not exist,
                // and the error is left to the call that follows.
                const TValue* v   = nullptr;
                if (obj.tt == LUA_TTABLE) {
                    Table* h = as_table(obj);
                    v        = table_get_str(h, as_string(key));
                    if (v->tt == LUA_TNIL && h->metatable != nullptr) {
                        // The method of an object whose class is its metatable's __index table, looked up
                        // there at once; a function __index or a deeper chain takes vm_index's way.
                        const TValue* index = table_get_str(h->metatable, L->tmname[TM_INDEX]);
                        if (index->tt == LUA_TTABLE) {
                            Table* cls = as_table(*index);
                            v          = table_get_str(cls, as_string(key));
                            // A method missing from the class is final only if the class has no
                            // metatable. Otherwise a parent class may hold it, and the full chain
                            // is walked.
                            if (v->tt == LUA_TNIL && cls->metatable != nullptr) {
                                v = nullptr;
                            }
                        } else if (index->tt != LUA_TNIL) {
                            v = nullptr;
                        }
                    }
                }
                TValue f;
                if (v != nullptr) {
                    f = *v;
                } else {
                    VM_PROTECT(f = vm_index(L, obj, key));
                }
                // The object becomes the first argument, right after the function, as the call
                // expects. Both registers are written only once the lookup has succeeded.
                base[a + 1] = obj;
                base[a]     = f;
                VM_NEXT();
            }
            case Op::FastCall:
            op_FastCall : {
                // Looks ahead at the call instruction without moving pc, so the Call runs next as
                // usual. The operation only decides whether that call may skip its safepoint.
                uint32_t      call = *pc;
                const TValue& f    = base[insn_a(call)];
                // The register is checked at run time because the script may have replaced the
                // function. The test a != 0 keeps a C function whose builtin is 0 from matching,
                // and B 0, an argument count known only from the top, does not qualify.
                if (f.tt == LUA_TFUNCTION && as_closure(f)->isC && as_closure(f)->builtin == a && a != 0 &&
                    insn_b(call) != 0) {
                    L->fastcall = true;
                }
                VM_NEXT();
            }
            case Op::Call:
            op_Call : {
                int32_t  func     = ci->base + static_cast<int32_t>(a);
                uint32_t b        = insn_b(insn);
                // C holds the number of results plus one, so 1 asks for none, 3 for two, and 0
                // gives -1, which is LUA_MULTRET.
                int32_t  nresults = static_cast<int32_t>(insn_c(insn)) - 1;
                // B counts the function together with its arguments: with B 3 and func 20 the top
                // becomes 23 and the call has two arguments. With B 0, the operation before has
                // left the top after the last argument.
                if (b != 0) {
                    L->top = func + static_cast<int32_t>(b);
                }
                if (L->fastcall) {
                    // The flag is cleared before the call begins, so it applies to this call alone
                    // and not to calls made inside it.
                    L->fastcall = false;
                    ci->savedpc = pc;
                } else {
                    VM_SAFEPOINT();
                }
                // A script function called from a script, with room for its frame already there, gets its
                // frame here and runs on in this loop; the rest take pre_call's way.
                const TValue& fv = L->stack[func];
                if (fv.tt == LUA_TFUNCTION && !as_closure(fv)->isC) {
                    Closure* ncl   = as_closure(fv);
                    Proto*   np    = ncl->p;
                    int32_t  nargs = L->top - func - 1;
                    // Asks for the room pre_call would ask for, but goes that way instead of
                    // growing anything here. The depth limit holds too: when the frame array is
                    // full, push_frame either enlarges it or reports the overflow.
                    if (!np->isvararg && L->top + np->maxstack + nargs + kStackSlack <= L->stacksize &&
                        L->ci + 1 < L->cisize) {
                        TValue* stack = L->stack;
                        int32_t nbase = func + 1;
                        int32_t ntop  = nbase + np->maxstack;
                        // Missing parameters, the extra arguments and the other registers start nil: a
                        // frame holds a few registers, fewer than a call of memset is worth.
                        int32_t fill = nargs < np->numparams ? nargs : np->numparams;
                        for (TValue *r = stack + nbase + fill, *end = stack + ntop; r < end; ++r) {
                            *r = make_nil();
                        }
                        // The caller's position, already past the Call, is where Return will
                        // resume it. It must be stored before ci moves on to the new frame.
                        ci->savedpc  = pc;
                        ciIndex      = ++L->ci;
                        ci           = &L->cis[ciIndex];
                        ci->func     = func;
                        ci->base     = nbase;
                        ci->top      = ntop;
                        ci->savedpc  = np->code;
                        ci->nresults = nresults;
                        ci->flags    = kCallLuau;
                        L->top       = ntop;
                        cl           = ncl;
                        p            = np;
                        k            = np->k;
                        pc           = np->code;
                        base         = stack + nbase;
                        VM_NEXT();
                    }
                }
                bool luau;
                VM_PROTECT(luau = pre_call(L, func, nresults));
                // True means that a script frame was pushed but not run, so the cached state is
                // loaded afresh from it. False means that a C function has finished and its
                // results are in place.
                if (luau) {
                    goto reentry;
                }
                // With a fixed result count the top goes back to the end of this frame. With
                // LUA_MULTRET it stays after the last result, where a following operation with a
                // count of 0 reads it.
                if (nresults != LUA_MULTRET) {
                    L->top = ci->top;
                }
                VM_NEXT();
            }
            case Op::Return:
            op_Return : {
                int32_t  first = ci->base + static_cast<int32_t>(a);
                uint32_t b     = insn_b(insn);
                // B is the number of results plus one: 1 returns nothing, 3 returns two values,
                // and 0 returns all from the first register to the top. The count is taken before
                // the safepoint, as an index that stays right if the stack moves.
                int32_t  n     = b != 0 ? static_cast<int32_t>(b) - 1 : L->top - first;
                VM_SAFEPOINT();
                // Must come before the results are moved. They are written from the function's
                // slot upwards and can reach this frame's registers, which would change captured
                // locals before their values were saved.
                if (L->openupval != nullptr && L->openupval->stackIndex >= ci->base) {
                    close_upvalues(L, ci->base);
                }
                // This frame was entered from C++, so execute ends here and call_value goes on.
                // The frames below it belong to another run of the loop.
                if ((ci->flags & kCallFresh) != 0) {
                    post_call(L, first, n);
                    return;
                }
                // Back to the calling script frame in this loop: the results go to the called value's slot.
                TValue* stack  = L->stack;
                int32_t res    = ci->func;
                int32_t wanted = ci->nresults;
                if (wanted == LUA_MULTRET) {
                    wanted = n;
                }
                int32_t moved = n < wanted ? n : wanted;
                for (int32_t i = 0; i < moved; ++i) {
                    stack[res + i] = stack[first + i];
                }
                for (int32_t i = moved; i < wanted; ++i) {
                    stack[res + i] = make_nil();
                }
                // Read before ci is switched to the caller, because afterwards ci->nresults would
                // be the caller's own count.
                bool multret = ci->nresults == LUA_MULTRET;
                ciIndex      = --L->ci;
                ci           = &L->cis[ciIndex];
                L->top       = multret ? res + wanted : ci->top;
                // The caller's closure is found through the function slot of its frame, which
                // stays in place while the frame is live. The other cached values follow from it,
                // without the detour over reentry.
                cl           = as_closure(stack[ci->func]);
                p            = cl->p;
                k            = p->k;
                pc           = ci->savedpc;
                base         = stack + ci->base;
                VM_NEXT();
            }
            case Op::Jump:
            op_Jump:
                pc += insn_d(insn);
                VM_NEXT();
            case Op::JumpBack:
            op_JumpBack:
                // Loops jump backwards, so a check here lets a loop that makes no calls still be
                // interrupted and its garbage collected.
                VM_SAFEPOINT();
                pc += insn_d(insn);
                VM_NEXT();
            case Op::JumpIf:
            op_JumpIf:
                if (!is_falsy(base[a])) {
                    pc += insn_d(insn);
                }
                VM_NEXT();
            case Op::JumpIfNot:
            op_JumpIfNot:
                if (is_falsy(base[a])) {
                    pc += insn_d(insn);
                }
                VM_NEXT();
// One case a comparison, so that each jumps on its own test. Copies go to the slow path: a metamethod may
// move the stack the references point into.
#define VM_COMPARE(OP, EXPR, SLOW, NEGATE)                      \
    case Op::OP:                                                \
        op_##OP : {                                             \
            const TValue* x = &base[a];                         \
            const TValue* y = &base[*pc];                       \
            bool          result;                               \
            if (x->tt == LUA_TNUMBER && y->tt == LUA_TNUMBER) { \
                double m = x->v.n;                              \
                double n = y->v.n;                              \
                result   = EXPR;                                \
            } else {                                            \
                TValue xv = *x;                                 \
                TValue yv = *y;                                 \
                VM_PROTECT(result = SLOW(L, xv, yv));           \
            }                                                   \
            if (result != (NEGATE)) {                           \
                pc += insn_d(insn);                             \
            } else {                                            \
                pc++;                                           \
            }                                                   \
            VM_NEXT();                                          \
        }
                // The word after the instruction names the second register. A taken jump is
                // counted from that word, and an untaken one steps over it. The negated forms are
                // needed because of NaN: not (m < n) is true when either is NaN, while n <= m is
                // false, so one cannot replace the other.
                VM_COMPARE(JumpIfEq, m == n, vm_equal, false)
                VM_COMPARE(JumpIfNotEq, m == n, vm_equal, true)
                VM_COMPARE(JumpIfLe, m <= n, vm_less_equal, false)
                VM_COMPARE(JumpIfNotLe, m <= n, vm_less_equal, true)
                VM_COMPARE(JumpIfLt, m < n, vm_less, false)
                VM_COMPARE(JumpIfNotLt, m < n, vm_less, true)
#undef VM_COMPARE
// The operands are read in place: a copied value's one-byte type read back at once stalls the store.
#define VM_ARITH(OP, SECOND, EVENT, EXPR)                       \
    case Op::OP:                                                \
        op_##OP : {                                             \
            const TValue* x = &base[insn_b(insn)];              \
            const TValue* y = &(SECOND);                        \
            if (x->tt == LUA_TNUMBER && y->tt == LUA_TNUMBER) { \
                double m    = x->v.n;                           \
                double n    = y->v.n;                           \
                base[a].v.n = EXPR;                             \
                base[a].tt  = LUA_TNUMBER;                      \
            } else {                                            \
                TValue xv = *x;                                 \
                TValue yv = *y;                                 \
                TValue r;                                       \
                VM_PROTECT(r = vm_arith(L, xv, yv, EVENT));     \
                base[a] = r;                                    \
            }                                                   \
            VM_NEXT();                                          \
        }
                VM_ARITH(Add, base[insn_c(insn)], TM_ADD, m + n)
                VM_ARITH(Sub, base[insn_c(insn)], TM_SUB, m - n)
                VM_ARITH(Mul, base[insn_c(insn)], TM_MUL, m * n)
                VM_ARITH(Div, base[insn_c(insn)], TM_DIV, m / n)
                VM_ARITH(IDiv, base[insn_c(insn)], TM_IDIV, vm_idiv(m, n))
                VM_ARITH(Mod, base[insn_c(insn)], TM_MOD, vm_mod(m, n))
                VM_ARITH(Pow, base[insn_c(insn)], TM_POW, vm_pow(m, n))
                VM_ARITH(AddK, k[insn_c(insn)], TM_ADD, m + n)
                VM_ARITH(SubK, k[insn_c(insn)], TM_SUB, m - n)
                VM_ARITH(MulK, k[insn_c(insn)], TM_MUL, m * n)
                VM_ARITH(DivK, k[insn_c(insn)], TM_DIV, m / n)
                VM_ARITH(IDivK, k[insn_c(insn)], TM_IDIV, vm_idiv(m, n))
                VM_ARITH(ModK, k[insn_c(insn)], TM_MOD, vm_mod(m, n))
                VM_ARITH(PowK, k[insn_c(insn)], TM_POW, vm_pow(m, n))
#undef VM_ARITH
            case Op::Concat:
            op_Concat : {
                TValue r;
                // Passes stack indices and not pointers, since a __concat metamethod may move the
                // stack while vm_concat still reads its operands.
                VM_PROTECT(r = vm_concat(L, ci->base + static_cast<int32_t>(insn_b(insn)),
                                         ci->base + static_cast<int32_t>(insn_c(insn))));
                base[a] = r;
                VM_GCCHECK();
                VM_NEXT();
            }
            case Op::Not:
            op_Not:
                base[a] = make_bool(is_falsy(base[insn_b(insn)]));
                VM_NEXT();
            case Op::Minus:
            op_Minus : {
                TValue x = base[insn_b(insn)];
                if (x.tt == LUA_TNUMBER) {
                    base[a] = make_number(-x.v.n);
                } else {
                    TValue r;
                    VM_PROTECT(r = vm_arith(L, x, x, TM_UNM));
                    base[a] = r;
                }
                VM_NEXT();
            }
            case Op::Length:
            op_Length : {
                TValue x = base[insn_b(insn)];
                // Without a metatable there can be no __len, so the length is taken directly.
                // Strings and tables with a metatable go through vm_length.
                if (x.tt == LUA_TTABLE && as_table(x)->metatable == nullptr) {
                    base[a] = make_number(table_length(as_table(x)));
                } else {
                    TValue r;
                    VM_PROTECT(r = vm_length(L, x));
                    base[a] = r;
                }
                VM_NEXT();
            }
            case Op::NewTable:
            op_NewTable : {
                uint32_t arraySize = *pc++;
                Table*   t;
                // The array size is only a hint for the first allocation and is cut at 1024, so a
                // larger count in the bytecode does not reserve its whole size here. SetList
                // stores through table_set_int and does not rely on the hint.
                VM_PROTECT(t = new_table(L, static_cast<int>(arraySize > 1024 ? 1024 : arraySize),
                                         static_cast<int>(insn_b(insn))));
                base[a] = make_gc(t);
                VM_GCCHECK();
                VM_NEXT();
            }
            case Op::SetList:
            op_SetList : {
                int32_t  first = ci->base + static_cast<int32_t>(insn_b(insn));
                uint32_t c     = insn_c(insn);
                // The word after the instruction gives the index of the first item, so a long list
                // can be stored in pieces. With C 4 and start 17, three values go to t[17], t[18]
                // and t[19]. C 0 stores all values up to the top.
                int32_t  start = static_cast<int32_t>(*pc++);
                int32_t  n     = c != 0 ? static_cast<int32_t>(c) - 1 : L->top - first;
                Table*   t     = as_table(base[a]);
                for (int32_t i = 0; i < n; ++i) {
                    TValue v = L->stack[first + i];
                    VM_PROTECT(table_set_int(L, t, start + i, v));
                }
                // An open count means that the operation before left the top after its last value,
                // so the top is put back to the frame's end once the values are stored.
                if (c == 0) {
                    L->top = ci->top;
                }
                VM_NEXT();
            }
            case Op::ForNPrep:
            op_ForNPrep : {
                // The loop keeps three registers in this order: limit, step, index. ForNLoop reads
                // them without converting again, so all three must be numbers when this operation
                // ends.
                TValue& limit = base[a];
                TValue& step  = base[a + 1];
                TValue& index = base[a + 2];
                // A numeric text counts as its number, as in arithmetic; the loop then holds the number.
                double n = 0;
                if (index.tt != LUA_TNUMBER) {
                    if (!to_arith_number(index, &n)) {
                        VM_PROTECT(run_error(L, "invalid 'for' initial value (number expected, got %s)",
                                             type_name_of(base[a + 2])));
                    }
                    index = make_number(n);
                }
                if (limit.tt != LUA_TNUMBER) {
                    if (!to_arith_number(limit, &n)) {
                        VM_PROTECT(run_error(L, "invalid 'for' limit (number expected, got %s)",
                                             type_name_of(base[a])));
                    }
                    limit = make_number(n);
                }
                if (step.tt != LUA_TNUMBER) {
                    if (!to_arith_number(step, &n)) {
                        VM_PROTECT(run_error(L, "invalid 'for' step (number expected, got %s)",
                                             type_name_of(base[a + 1])));
                    }
                    step = make_number(n);
                }
                double s    = step.v.n;
                // A positive step runs while the index is not above the limit, any other step
                // while it is not below it. For 10, 1, -1 the test is 1 <= 10 and the loop runs;
                // for 1, 0 with step 1 it is 1 <= 0, and the jump passes over the body.
                bool   runs = s > 0 ? index.v.n <= limit.v.n : limit.v.n <= index.v.n;
                if (!runs) {
                    pc += insn_d(insn);
                }
                VM_NEXT();
            }
            case Op::ForNLoop:
            op_ForNLoop : {
                TValue* r    = &base[a];
                double  step = r[1].v.n;
                // The index register may no longer hold a number, and then NAN makes both forms of
                // the test below false, so the loop ends instead of going on with a meaningless
                // value.
                double  i    = r[2].tt == LUA_TNUMBER ? r[2].v.n + step : NAN;
                r[2].v.n     = i;
                r[2].tt      = LUA_TNUMBER;
                if (step > 0 ? i <= r[0].v.n : r[0].v.n <= i) {
                    // The new index is already in its register here, so the interrupt or the
                    // collector sees a consistent frame. The jump back to the body follows.
                    VM_SAFEPOINT();
                    pc += insn_d(insn);
                }
                VM_NEXT();
            }
            case Op::ForGPrep:
            op_ForGPrep : {
                TValue gen = base[a];
                if (gen.tt != LUA_TFUNCTION) {
                    const TValue* tm = nullptr;
                    if (gen.tt == LUA_TTABLE) {
                        tm = metamethod(L, gen, TM_ITER);
                    }
                    if (tm != nullptr) {
                        TValue f = *tm;
                        VM_PROTECT({
                            int32_t func = ci->top;
                            L->top       = func;
                            ensure_stack(L, 2);
                            L->stack[L->top++] = f;
                            L->stack[L->top++] = gen;
                            call_value(L, func, 3);
                            L->stack[ci->base + a]     = L->stack[func];
                            L->stack[ci->base + a + 1] = L->stack[func + 1];
                            L->stack[ci->base + a + 2] = L->stack[func + 2];
                            L->top                     = L->cis[ciIndex].top;
                        });
                    } else if (gen.tt == LUA_TTABLE) {
                        // A table with no __iter walks its pairs, marked by a nil generator.
                        base[a]     = make_nil();
                        // ForGLoop recognises this pattern of nil, table and number and walks the
                        // table itself. The number is the position reached, and 0 means before the
                        // first pair.
                        base[a + 1] = gen;
                        base[a + 2] = make_number(0);
                    } else {
                        VM_PROTECT(run_error(L, "attempt to iterate over a %s value", type_name_of(gen)));
                    }
                }
                pc += insn_d(insn);
                VM_NEXT();
            }
            case Op::ForGLoop:
            op_ForGLoop : {
                int32_t nvars = static_cast<int32_t>(*pc);
                // All three registers are checked on each round, so a loop whose generator is a
                // function takes the other branch and calls it.
                if (base[a].tt == LUA_TNIL && base[a + 1].tt == LUA_TTABLE && base[a + 2].tt == LUA_TNUMBER) {
                    TValue  key, value;
                    int32_t at   = double_to_int_clamped(base[a + 2].v.n);
                    int32_t next = table_next_index(as_table(base[a + 1]), at, &key, &value);
                    // A position of 0 means that no pair is left. The jump is not taken, and pc
                    // steps over the word that holds the variable count, out of the loop.
                    if (next == 0) {
                        pc++;
                        VM_NEXT();
                    }
                    base[a + 2] = make_number(next);
                    base[a + 3] = key;
                    if (nvars >= 2) {
                        base[a + 4] = value;
                    }
                    // The walk yields a key and a value only, so variables from the third on
                    // become nil: with nvars 4, registers a + 5 and a + 6 are cleared.
                    for (int32_t i = 2; i < nvars; ++i) {
                        base[a + 3 + i] = make_nil();
                    }
                } else {
                    VM_PROTECT({
                        int32_t func = ci->base + static_cast<int32_t>(a) + 3;
                        L->top       = func;
                        ensure_stack(L, 3);
                        TValue* b2 = L->stack + L->cis[ciIndex].base;
                        b2[a + 3]  = b2[a];
                        b2[a + 4]  = b2[a + 1];
                        b2[a + 5]  = b2[a + 2];
                        L->top     = func + 3;
                        call_value(L, func, nvars);
                        L->top = L->cis[ciIndex].top;
                    });
                    // A nil first result ends the loop, whatever the other results hold.
                    if (base[a + 3].tt == LUA_TNIL) {
                        pc++;
                        VM_NEXT();
                    }
                    // The first result is kept as the control value for the next call of the
                    // generator. It has its own register, so an assignment to the loop variable in
                    // the body does not disturb the iteration.
                    base[a + 2] = base[a + 3];
                }
                VM_SAFEPOINT();
                pc += insn_d(insn);
                VM_NEXT();
            }
            case Op::GetVarargs:
            op_GetVarargs : {
                // Undoes the layout made by pre_call. With func 10, base 16 and two parameters
                // there are 16 - 10 - 1 - 2 = 3 varargs, in slots 13 to 15. With one argument for
                // two parameters the base is 12 and the sum gives -1, which counts as none.
                int32_t nvarargs = ci->base - ci->func - 1 - p->numparams;
                if (nvarargs < 0) {
                    nvarargs = 0;
                }
                uint32_t b = insn_b(insn);
                // B 0 asks for all the varargs, whose number the compiler cannot know, so the
                // stack may have to grow first. The top is set to the target register so that the
                // room is measured from there, and base is fresh again when the copying starts.
                if (b == 0) {
                    VM_PROTECT({
                        L->top = ci->base + static_cast<int32_t>(a);
                        ensure_stack(L, nvarargs);
                    });
                    int32_t from = ci->base - nvarargs;
                    for (int32_t i = 0; i < nvarargs; ++i) {
                        base[a + i] = L->stack[from + i];
                    }
                    // The top marks the end of the copied values for the operation that takes them
                    // with an open count, such as a Call with B 0 or a SetList with C 0.
                    L->top = ci->base + static_cast<int32_t>(a) + nvarargs;
                } else {
                    // B is the wanted number plus one: with B 4 and two varargs, the registers get
                    // both values and one nil, and the top is left alone.
                    int32_t want = static_cast<int32_t>(b) - 1;
                    int32_t from = ci->base - nvarargs;
                    for (int32_t i = 0; i < want; ++i) {
                        base[a + i] = i < nvarargs ? L->stack[from + i] : make_nil();
                    }
                }
                VM_NEXT();
            }
            case Op::ToString:
            op_ToString : {
                TValue x = base[insn_b(insn)];
                if (x.tt != LUA_TSTRING) {
                    TValue r;
                    VM_PROTECT(r = vm_tostring(L, x));
                    base[a] = r;
                }
                VM_NEXT();
            }
            default:
            op_invalid:
                // Reached through the switch's default and through the spare entries of the
                // dispatch table. The call raises an error and does not come back, so no dispatch
                // follows it.
                VM_PROTECT(run_error(L, "invalid instruction"));
        }
    }
#undef VM_NEXT
#undef VM_REFRESH
#undef VM_PROTECT
#undef VM_SAFEPOINT
#undef VM_GCCHECK
}

}  // namespace Luau
