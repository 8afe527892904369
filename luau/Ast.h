// The syntax tree of a Luau script, as the parser builds it and the lint and the compiler walk it.
//
// Nodes live in an arena (`Allocator`) that the caller owns for as long as it reads the tree, and are never
// freed one by one: a whole file's tree goes at once with its allocator. Names are interned in a name table
// per file, so that two uses of a name compare as pointers. Types are parsed and dropped: the tree carries no
// type information, since nothing after the parser reads it.
//
// Name resolution happens while parsing: every `AstLocal` records the depth of the function that declared it
// (0 for the script's top), and every `AstExprLocal` whether it reaches a local of an enclosing function (an
// upvalue). A name that no local declares is an `AstExprGlobal`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "luau/Location.h"

namespace Luau {

// Allocator
// Hands out memory in large blocks and frees them all when it goes; objects made in it are never destroyed,
// so they hold nothing that owns memory of its own.
class Allocator {
public:
    Allocator()                            = default;
    Allocator(const Allocator&)            = delete;
    Allocator& operator=(const Allocator&) = delete;

    void* allocate(size_t size);

    template <typename T, typename... Args>
    T* alloc(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
        return new (allocate(sizeof(T))) T(std::forward<Args>(args)...);
    }

private:
    // 64 KiB blocks: a 1 MB script's tree takes a few hundred of them, a small one a single block.
    static constexpr size_t kBlockSize = 65536;

    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t                                        used_     = kBlockSize;
    size_t                                        capacity_ = kBlockSize;
};

template <typename T>
struct AstArray {
    T*     data = nullptr;
    size_t size = 0;

    const T* begin() const { return data; }
    const T* end() const { return data + size; }
    T&       operator[](size_t i) const { return data[i]; }
};

// copy_to_arena
// The elements of a vector in arena memory, for a node to keep.
template <typename T>
AstArray<T> copy_to_arena(Allocator& allocator, const std::vector<T>& items) {
    AstArray<T> out;
    out.size = items.size();
    if (!items.empty()) {
        out.data = static_cast<T*>(allocator.allocate(sizeof(T) * items.size()));
        std::memcpy(static_cast<void*>(out.data), items.data(), sizeof(T) * items.size());
    }
    return out;
}

// AstName
// An interned name: equal names have the same text pointer.
struct AstName {
    const char* value = nullptr;

    bool operator==(const AstName& other) const { return value == other.value; }
    bool operator!=(const AstName& other) const { return value != other.value; }
    bool operator==(const char* text) const { return value != nullptr && std::strcmp(value, text) == 0; }
};

// AstNameTable
// The names of one file, each stored once in the file's allocator.
class AstNameTable {
public:
    explicit AstNameTable(Allocator& allocator) : allocator_(allocator) {}

    AstName intern(std::string_view text);

private:
    Allocator&                                    allocator_;
    std::unordered_map<std::string_view, AstName> names_;
};

class AstVisitor;

struct AstNode {
    enum class Kind : uint8_t {
        ExprGroup,
        ExprConstantNil,
        ExprConstantBool,
        ExprConstantNumber,
        ExprConstantString,
        ExprLocal,
        ExprGlobal,
        ExprVarargs,
        ExprCall,
        ExprIndexName,
        ExprIndexExpr,
        ExprFunction,
        ExprTable,
        ExprUnary,
        ExprBinary,
        ExprIfElse,
        ExprInterpString,
        StatBlock,
        StatIf,
        StatWhile,
        StatRepeat,
        StatBreak,
        StatContinue,
        StatReturn,
        StatExpr,
        StatLocal,
        StatFor,
        StatForIn,
        StatAssign,
        StatCompoundAssign,
        StatFunction,
        StatLocalFunction,
    };

    AstNode(Kind k, const Location& l) : kind(k), location(l) {}

    // Calls the visitor's visit for this node and, when it returns true, visits the children in source order.
    virtual void visit(AstVisitor* visitor) = 0;

    template <typename T>
    bool is() const {
        return kind == T::kKind;
    }
    template <typename T>
    T* as() {
        return is<T>() ? static_cast<T*>(this) : nullptr;
    }
    template <typename T>
    const T* as() const {
        return is<T>() ? static_cast<const T*>(this) : nullptr;
    }

    Kind kind;
    // The number of nodes on the longest path down from this one (1 for a leaf), which the parser bounds so
    // that every recursive walk of the tree stays within its stack.
    uint16_t nesting = 1;
    Location location;
};

struct AstExpr : AstNode {
    using AstNode::AstNode;
};

struct AstStat : AstNode {
    using AstNode::AstNode;
    bool hasSemicolon = false;
};

// AstLocal
// A local variable or parameter: where it was declared, the local of the same name it hides, the depth of the
// function that declared it (0 at the script's top) and of the loops around it inside that function.
struct AstLocal {
    AstName   name;
    Location  location;
    AstLocal* shadow        = nullptr;
    uint32_t  functionDepth = 0;
    uint32_t  loopDepth     = 0;
};

#define LUAU_AST_NODE(Name, Base)             \
    static constexpr Kind kKind = Kind::Name; \
    void                  visit(AstVisitor* visitor) override;

struct AstExprGroup : AstExpr {
    LUAU_AST_NODE(ExprGroup, AstExpr)
    AstExprGroup(const Location& l, AstExpr* e) : AstExpr(kKind, l), expr(e) {}
    AstExpr* expr;
};

struct AstExprConstantNil : AstExpr {
    LUAU_AST_NODE(ExprConstantNil, AstExpr)
    explicit AstExprConstantNil(const Location& l) : AstExpr(kKind, l) {}
};

struct AstExprConstantBool : AstExpr {
    LUAU_AST_NODE(ExprConstantBool, AstExpr)
    AstExprConstantBool(const Location& l, bool v) : AstExpr(kKind, l), value(v) {}
    bool value;
};

struct AstExprConstantNumber : AstExpr {
    LUAU_AST_NODE(ExprConstantNumber, AstExpr)
    AstExprConstantNumber(const Location& l, double v) : AstExpr(kKind, l), value(v) {}
    double value;
};

struct AstExprConstantString : AstExpr {
    LUAU_AST_NODE(ExprConstantString, AstExpr)
    AstExprConstantString(const Location& l, AstArray<char> v) : AstExpr(kKind, l), value(v) {}
    // The string's bytes with its escapes decoded; it may hold zero bytes.
    AstArray<char> value;
};

struct AstExprLocal : AstExpr {
    LUAU_AST_NODE(ExprLocal, AstExpr)
    AstExprLocal(const Location& l, AstLocal* lo, bool up) : AstExpr(kKind, l), local(lo), upvalue(up) {}
    AstLocal* local;
    // True when the local belongs to an enclosing function, not the one this use stands in.
    bool upvalue;
};

struct AstExprGlobal : AstExpr {
    LUAU_AST_NODE(ExprGlobal, AstExpr)
    AstExprGlobal(const Location& l, AstName n) : AstExpr(kKind, l), name(n) {}
    AstName name;
};

struct AstExprVarargs : AstExpr {
    LUAU_AST_NODE(ExprVarargs, AstExpr)
    explicit AstExprVarargs(const Location& l) : AstExpr(kKind, l) {}
};

struct AstExprCall : AstExpr {
    LUAU_AST_NODE(ExprCall, AstExpr)
    AstExprCall(const Location& l, AstExpr* f, AstArray<AstExpr*> a, bool s, const Location& al)
        : AstExpr(kKind, l), func(f), args(a), self(s), argLocation(al) {}
    AstExpr*           func;
    AstArray<AstExpr*> args;
    // A method call (a:b(...)): func is the AstExprIndexName with op ':'.
    bool     self;
    Location argLocation;
};

struct AstExprIndexName : AstExpr {
    LUAU_AST_NODE(ExprIndexName, AstExpr)
    AstExprIndexName(const Location& l, AstExpr* e, AstName i, const Location& il, char o)
        : AstExpr(kKind, l), expr(e), index(i), indexLocation(il), op(o) {}
    AstExpr* expr;
    AstName  index;
    Location indexLocation;
    char     op;  // '.' or ':'
};

struct AstExprIndexExpr : AstExpr {
    LUAU_AST_NODE(ExprIndexExpr, AstExpr)
    AstExprIndexExpr(const Location& l, AstExpr* e, AstExpr* i) : AstExpr(kKind, l), expr(e), index(i) {}
    AstExpr* expr;
    AstExpr* index;
};

struct AstStatBlock;

struct AstExprFunction : AstExpr {
    LUAU_AST_NODE(ExprFunction, AstExpr)
    AstExprFunction(const Location& l) : AstExpr(kKind, l) {}
    // The attributes written before the function ("@native"), without the "@".
    AstArray<AstName> attributes;
    // The implicit first parameter of a method (function a:b()), else null.
    AstLocal*           self = nullptr;
    AstArray<AstLocal*> args;
    bool                vararg = false;
    Location            varargLocation;
    AstStatBlock*       body = nullptr;
    // The depth of the function's own body: 1 for a function written at the script's top.
    uint32_t functionDepth = 0;
    // The name the function was defined under, for messages and traces; empty for an anonymous one.
    AstName  debugname;
    Location argLocation;
};

struct AstExprTable : AstExpr {
    LUAU_AST_NODE(ExprTable, AstExpr)
    struct Item {
        enum Kind : uint8_t {
            List,     // { value }
            Record,   // { name = value }: key is the name as a constant string
            General,  // { [key] = value }
        };
        Kind     kind;
        AstExpr* key;
        AstExpr* value;
    };
    AstExprTable(const Location& l, AstArray<Item> i) : AstExpr(kKind, l), items(i) {}
    AstArray<Item> items;
};

struct AstExprUnary : AstExpr {
    LUAU_AST_NODE(ExprUnary, AstExpr)
    enum Op : uint8_t { Not, Minus, Len };
    AstExprUnary(const Location& l, Op o, AstExpr* e) : AstExpr(kKind, l), op(o), expr(e) {}
    Op       op;
    AstExpr* expr;
};

struct AstExprBinary : AstExpr {
    LUAU_AST_NODE(ExprBinary, AstExpr)
    enum Op : uint8_t {
        Add,
        Sub,
        Mul,
        Div,
        FloorDiv,
        Mod,
        Pow,
        Concat,
        CompareNe,
        CompareEq,
        CompareLt,
        CompareLe,
        CompareGt,
        CompareGe,
        And,
        Or,
        Op__Count
    };
    AstExprBinary(const Location& l, Op o, AstExpr* a, AstExpr* b)
        : AstExpr(kKind, l), op(o), left(a), right(b) {}
    Op       op;
    AstExpr* left;
    AstExpr* right;
};

// binary_op_text
// The operator as it is written ("+", "//", "~=", "and").
const char* binary_op_text(AstExprBinary::Op op);

struct AstExprIfElse : AstExpr {
    LUAU_AST_NODE(ExprIfElse, AstExpr)
    AstExprIfElse(const Location& l, AstExpr* c, AstExpr* t, AstExpr* f)
        : AstExpr(kKind, l), condition(c), trueExpr(t), falseExpr(f) {}
    AstExpr* condition;
    AstExpr* trueExpr;
    // An elseif becomes a nested AstExprIfElse here.
    AstExpr* falseExpr;
};

struct AstExprInterpString : AstExpr {
    LUAU_AST_NODE(ExprInterpString, AstExpr)
    AstExprInterpString(const Location& l, AstArray<AstArray<char>> s, AstArray<AstExpr*> e)
        : AstExpr(kKind, l), strings(s), expressions(e) {}
    // One more string than expressions: the texts around each {expression}, decoded, maybe empty.
    AstArray<AstArray<char>> strings;
    AstArray<AstExpr*>       expressions;
};

struct AstStatBlock : AstStat {
    LUAU_AST_NODE(StatBlock, AstStat)
    AstStatBlock(const Location& l, AstArray<AstStat*> b) : AstStat(kKind, l), body(b) {}
    AstArray<AstStat*> body;
};

struct AstStatIf : AstStat {
    LUAU_AST_NODE(StatIf, AstStat)
    AstStatIf(const Location& l, AstExpr* c, AstStatBlock* t, AstStat* e)
        : AstStat(kKind, l), condition(c), thenbody(t), elsebody(e) {}
    AstExpr*      condition;
    AstStatBlock* thenbody;
    // Null, an AstStatBlock (else) or an AstStatIf (elseif).
    AstStat* elsebody;
};

struct AstStatWhile : AstStat {
    LUAU_AST_NODE(StatWhile, AstStat)
    AstStatWhile(const Location& l, AstExpr* c, AstStatBlock* b) : AstStat(kKind, l), condition(c), body(b) {}
    AstExpr*      condition;
    AstStatBlock* body;
};

struct AstStatRepeat : AstStat {
    LUAU_AST_NODE(StatRepeat, AstStat)
    AstStatRepeat(const Location& l, AstStatBlock* b, AstExpr* c)
        : AstStat(kKind, l), body(b), condition(c) {}
    AstStatBlock* body;
    // Sees the body's locals, as the language has it.
    AstExpr* condition;
};

struct AstStatBreak : AstStat {
    LUAU_AST_NODE(StatBreak, AstStat)
    explicit AstStatBreak(const Location& l) : AstStat(kKind, l) {}
};

struct AstStatContinue : AstStat {
    LUAU_AST_NODE(StatContinue, AstStat)
    explicit AstStatContinue(const Location& l) : AstStat(kKind, l) {}
};

struct AstStatReturn : AstStat {
    LUAU_AST_NODE(StatReturn, AstStat)
    AstStatReturn(const Location& l, AstArray<AstExpr*> v) : AstStat(kKind, l), list(v) {}
    AstArray<AstExpr*> list;
};

struct AstStatExpr : AstStat {
    LUAU_AST_NODE(StatExpr, AstStat)
    AstStatExpr(const Location& l, AstExpr* e) : AstStat(kKind, l), expr(e) {}
    AstExpr* expr;
};

struct AstStatLocal : AstStat {
    LUAU_AST_NODE(StatLocal, AstStat)
    AstStatLocal(const Location& l, AstArray<AstLocal*> v, AstArray<AstExpr*> e)
        : AstStat(kKind, l), vars(v), values(e) {}
    AstArray<AstLocal*> vars;
    AstArray<AstExpr*>  values;
};

struct AstStatFor : AstStat {
    LUAU_AST_NODE(StatFor, AstStat)
    AstStatFor(const Location& l, AstLocal* v, AstExpr* f, AstExpr* t, AstExpr* s, AstStatBlock* b)
        : AstStat(kKind, l), var(v), from(f), to(t), step(s), body(b) {}
    AstLocal*     var;
    AstExpr*      from;
    AstExpr*      to;
    AstExpr*      step;  // null when not written
    AstStatBlock* body;
};

struct AstStatForIn : AstStat {
    LUAU_AST_NODE(StatForIn, AstStat)
    AstStatForIn(const Location& l, AstArray<AstLocal*> v, AstArray<AstExpr*> e, AstStatBlock* b)
        : AstStat(kKind, l), vars(v), values(e), body(b) {}
    AstArray<AstLocal*> vars;
    AstArray<AstExpr*>  values;
    AstStatBlock*       body;
};

struct AstStatAssign : AstStat {
    LUAU_AST_NODE(StatAssign, AstStat)
    AstStatAssign(const Location& l, AstArray<AstExpr*> v, AstArray<AstExpr*> e)
        : AstStat(kKind, l), vars(v), values(e) {}
    AstArray<AstExpr*> vars;
    AstArray<AstExpr*> values;
};

struct AstStatCompoundAssign : AstStat {
    LUAU_AST_NODE(StatCompoundAssign, AstStat)
    AstStatCompoundAssign(const Location& l, AstExprBinary::Op o, AstExpr* v, AstExpr* e)
        : AstStat(kKind, l), op(o), var(v), value(e) {}
    AstExprBinary::Op op;
    AstExpr*          var;
    AstExpr*          value;
};

struct AstStatFunction : AstStat {
    LUAU_AST_NODE(StatFunction, AstStat)
    AstStatFunction(const Location& l, AstExpr* n, AstExprFunction* f)
        : AstStat(kKind, l), name(n), func(f) {}
    // A global, a local or a chain of fields ending in a name (a.b.c, a.b:c).
    AstExpr*         name;
    AstExprFunction* func;
};

struct AstStatLocalFunction : AstStat {
    LUAU_AST_NODE(StatLocalFunction, AstStat)
    AstStatLocalFunction(const Location& l, AstLocal* n, AstExprFunction* f)
        : AstStat(kKind, l), name(n), func(f) {}
    AstLocal*        name;
    AstExprFunction* func;
};

#undef LUAU_AST_NODE

// AstVisitor
// A walk over the tree: each visit returns whether the node's children are visited next. Every overload falls
// back to the one of the node's base (an expression to visit(AstExpr*), a statement to visit(AstStat*), both
// to visit(AstNode*)), whose default is true: a visitor overrides only the nodes it cares about.
class AstVisitor {
public:
    virtual ~AstVisitor() = default;

    virtual bool visit(AstNode*) { return true; }

    virtual bool visit(AstExpr* node) { return visit(static_cast<AstNode*>(node)); }
    virtual bool visit(AstExprGroup* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprConstantNil* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprConstantBool* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprConstantNumber* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprConstantString* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprLocal* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprGlobal* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprVarargs* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprCall* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprIndexName* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprIndexExpr* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprFunction* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprTable* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprUnary* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprBinary* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprIfElse* node) { return visit(static_cast<AstExpr*>(node)); }
    virtual bool visit(AstExprInterpString* node) { return visit(static_cast<AstExpr*>(node)); }

    virtual bool visit(AstStat* node) { return visit(static_cast<AstNode*>(node)); }
    virtual bool visit(AstStatBlock* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatIf* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatWhile* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatRepeat* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatBreak* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatContinue* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatReturn* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatExpr* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatLocal* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatFor* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatForIn* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatAssign* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatCompoundAssign* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatFunction* node) { return visit(static_cast<AstStat*>(node)); }
    virtual bool visit(AstStatLocalFunction* node) { return visit(static_cast<AstStat*>(node)); }
};

}  // namespace Luau
