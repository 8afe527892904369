/*
 * Turns Luau source text into one chunk of register bytecode. The source is parsed to a tree, a
 * first walk collects the locals that inner functions capture, and a second walk emits code;
 * finished functions gather in a list that is written out at the end behind a shared string table.
 * Code goes to whichever function is current, and each function keeps its own registers,
 * constants, loops and active locals. Registers work as a stack: an expression takes temporaries
 * above its target and the top is put back afterwards. Forward jumps are emitted with a zero
 * distance and patched once their target is known. The first error ends the work and becomes an
 * error chunk in place of code.
 */
#include "luau/Compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "luau/Ast.h"
#include "luau/Bytecode.h"
#include "luau/Parser.h"

namespace Luau {
namespace {

// The frame's register bound, set by the 8-bit register operands.
constexpr int kMaxRegisters = 255;
// Upvalue indexes and parameter counts are kept in single bytes, and parameters count as locals,
// so neither limit may rise above 255.
constexpr int kMaxUpvalues  = 200;
constexpr int kMaxLocals    = 200;
// Values one SetList stores at most: a long constructor is stored in batches, keeping its temporaries few.
constexpr int kSetListBatch = 16;

// Thrown by Compiler::fail and caught in compile, which makes an error chunk of it. It unwinds
// through half-built functions and leaves fs_ pointing at one of them, so a Compiler must not be
// used again after it.
struct CompileError {
    Location    location;
    std::string message;
};

// Only the field that kind selects has a meaning. The numeric value of kind is also the tag byte
// in the chunk (Nil 0, Boolean 1, Number 2, String 3), so reordering the enum changes the format.
struct Constant {
    enum Kind : uint8_t { Nil, Boolean, Number, String } kind = Nil;
    bool        boolean                                       = false;
    double      number                                        = 0;
    std::string string;
};

// One compiled function as it goes into the chunk. It is filled while its Function is current,
// then moved into protos_ by finish.
struct ProtoOut {
    std::vector<uint32_t> code;
    // One source line per word of code, AUX words included; serialize relies on this and writes no
    // separate count for the lines.
    std::vector<uint32_t> lines;
    std::vector<Constant> constants;
    // Indexes into protos_. NewClosure names a child by its position in this list, not by the
    // index stored here.
    std::vector<uint32_t> children;
    std::string           debugname;
    uint32_t              linedefined = 0;
    uint8_t               numparams   = 0;
    uint8_t               numupvalues = 0;
    uint8_t               isvararg    = 0;
    // The highest regTop reached so far, raised by alloc_reg. Its limit of 255 is what lets it fit
    // a byte.
    uint8_t               maxstack    = 1;
};

// Finds the locals that some inner function reads or writes: only their scopes need closing.
class CaptureFinder : public AstVisitor {
public:
    std::unordered_set<AstLocal*> captured;
    bool                          visit(AstExprLocal* node) override {
        // The flag is set on a use from a function deeper than the one that declares the local.
        // Several uses of one local insert the same pointer, which the set keeps once.
        if (node->upvalue) {
                                     captured.insert(node->local);
        }
        return true;
    }
};

// Walks the tree and emits code into fs_, the current function. The methods agree on a register
// discipline: alloc_reg raises regTop, expr_any may leave a temporary behind, and expr_to and
// statement put regTop back.
class Compiler {
public:
    // Holds a reference to the options, which must therefore outlive the compiler. The disabled
    // list ends at a null pointer; its names are matched against the form builtin_of builds, such
    // as "type" or "math.abs".
    explicit Compiler(const lua_CompileOptions& options) : options_(options) {
        if (options.disabledBuiltins != nullptr) {
            for (const char* const* name = options.disabledBuiltins; *name != nullptr; ++name) {
                disabled_.insert(*name);
            }
        }
    }

    // Compiles the whole tree and returns the chunk. protos_ is not cleared at the start, so one
    // Compiler serves one run; compile makes a new one for each source.
    std::string run(AstStatBlock* root) {
        // This walk comes before any code is emitted because a break or continue may precede, in
        // the source, the closure that captures a local of its loop, and it must already know
        // whether to close that local.
        CaptureFinder finder;
        root->visit(&finder);
        captured_ = std::move(finder.captured);

        Function main;
        main.depth     = 0;
        main.isvararg  = true;
        main.debugname = "";
        fs_            = &main;
        // The main function is vararg with no fixed parameters, hence the 0.
        emit_ad(Op::PrepVarargs, 0, 0, root->location);
        block(root);
        // B 1 returns no values. It is emitted even after an explicit return, so control can never
        // run past the last instruction.
        emit_abc(Op::Return, 0, 1, 0, root->location);
        uint32_t mainId = finish(main);
        return serialize(mainId);
    }

private:
    // The loop being compiled, with the jumps that still wait for a target. The loop statement
    // moves it off the stack after its body and patches both lists.
    struct Loop {
        // The size of active when the loop began: break and continue close the captured locals
        // from this position on.
        size_t              localsBase = 0;
        std::vector<size_t> breaks;
        std::vector<size_t> continues;
    };

    // The state of one function while it is being compiled. It lives on the C++ stack of run or
    // function_expr, and nested functions are linked through fs_, which function_expr switches and
    // restores.
    struct Function {
        Function*                                       parent = nullptr;
        uint32_t                                        depth  = 0;
        ProtoOut                                        out;
        // Finds an existing constant by kind and payload, so that repeated uses share one entry.
        std::map<std::pair<int, std::string>, uint32_t> constantIndex;
        // The position in this list is the index GetUpval and SetUpval use, and function_expr
        // emits the Capture instructions in the same order. Entries may be appended but never
        // moved.
        std::vector<AstLocal*>                          upvalues;
        // Entries stay here after their scope ends. That does no harm, because the key is the
        // AstLocal itself and two locals of the same name are separate keys.
        std::unordered_map<AstLocal*, uint8_t>          localReg;
        // The locals in scope, in order of declaration. A scope remembers the size on entry and
        // cuts the list back to it on exit.
        std::vector<AstLocal*>                          active;
        std::vector<Loop>                               loops;
        // The lowest free register; everything below it holds a local or a live temporary.
        int                                             regTop   = 0;
        bool                                            isvararg = false;
        std::string                                     debugname;
    };

    // Never returns: the exception leaves the whole compile, so callers need no error path of
    // their own.
    [[noreturn]] void fail(const Location& where, std::string message) {
        throw CompileError{where, std::move(message)};
    }

    // --- emitting
    // ---------------------------------------------------------------------------------------------
    size_t emit(uint32_t insn, const Location& where) {
        // Code and lines grow together, one entry each per word. The returned index is what patch
        // later takes to fill in a jump's distance.
        fs_->out.code.push_back(insn);
        fs_->out.lines.push_back(where.begin.line + 1);
        return fs_->out.code.size() - 1;
    }
    size_t emit_abc(Op op, uint32_t a, uint32_t b, uint32_t c, const Location& where) {
        return emit(make_abc(op, a, b, c), where);
    }
    size_t emit_ad(Op op, uint32_t a, int32_t d, const Location& where) {
        return emit(make_ad(op, a, d), where);
    }
    // Must come directly after the instruction it belongs to, with no other emit between them.
    // Adding a constant in between is harmless, since that writes no code.
    void   emit_aux(uint32_t aux, const Location& where) { emit(aux, where); }
    size_t here() const { return fs_->out.code.size(); }

    // Points the jump at `at` to the instruction `target`.
    void patch(size_t at, size_t target, const Location& where) {
        // The distance counts from the word after the jump. A jump at 10 to 15 gets 4, and one at
        // 20 back to 5 gets -16. For jumps with an AUX word the count starts at that AUX word, not
        // after it.
        long d = static_cast<long>(target) - static_cast<long>(at) - 1;
        if (d < -32768 || d > 32767) {
            fail(where, "the function is too long: a jump reaches past 32767 instructions");
        }
        uint32_t& insn = fs_->out.code[at];
        // The low half, operation and A, stays as emitted; only D is replaced.
        insn           = (insn & 0xffff) | (static_cast<uint32_t>(static_cast<uint16_t>(d)) << 16);
    }
    void patch_all(const std::vector<size_t>& jumps, size_t target, const Location& where) {
        for (size_t j : jumps) {
            patch(j, target, where);
        }
    }
    // The target is already known here, but the distance still goes through patch so that its
    // range check applies.
    void jump_back(size_t target, const Location& where) {
        size_t at = emit_ad(Op::JumpBack, 0, 0, where);
        patch(at, target, where);
    }

    // --- registers and constants
    // ------------------------------------------------------------------------------
    uint8_t alloc_reg(const Location& where, int count = 1) {
        // Returns the first of count adjacent registers. With regTop 3 and count 2 it gives 3 and
        // leaves regTop at 5. A count of 0, as for a bare return, reserves nothing and gives
        // regTop itself. Nothing frees registers one by one: callers save regTop and set it back.
        int reg = fs_->regTop;
        if (reg + count > kMaxRegisters) {
            fail(where, "Out of registers when trying to allocate " + std::to_string(count) +
                            " registers: exceeded limit " + std::to_string(kMaxRegisters));
        }
        fs_->regTop += count;
        if (fs_->regTop > fs_->out.maxstack) {
            fs_->out.maxstack = static_cast<uint8_t>(fs_->regTop);
        }
        return static_cast<uint8_t>(reg);
    }

    // Returns the index of an equal constant of this function, adding it when there is none.
    uint32_t add_constant(Constant c) {
        std::string key;
        switch (c.kind) {
            case Constant::Nil:
                key = "";
                break;
            case Constant::Boolean:
                key = c.boolean ? "1" : "0";
                break;
            case Constant::Number:
                // The raw bytes are the key, so 0.0 and -0.0 remain two constants although they
                // compare equal, and a NaN finds its own entry although it does not equal itself.
                key.assign(reinterpret_cast<const char*>(&c.number), sizeof(double));
                break;
            case Constant::String:
                key = c.string;
                break;
        }
        // The kind is part of the key: without it a string whose bytes happen to match those of a
        // number would be given the number's index.
        auto mapKey = std::make_pair(static_cast<int>(c.kind), key);
        auto found  = fs_->constantIndex.find(mapKey);
        if (found != fs_->constantIndex.end()) {
            return found->second;
        }
        uint32_t index = static_cast<uint32_t>(fs_->out.constants.size());
        fs_->out.constants.push_back(std::move(c));
        fs_->constantIndex.emplace(mapKey, index);
        return index;
    }
    uint32_t string_constant(std::string_view text) {
        Constant c;
        c.kind   = Constant::String;
        c.string = std::string(text);
        return add_constant(std::move(c));
    }
    uint32_t number_constant(double value) {
        Constant c;
        c.kind   = Constant::Number;
        c.number = value;
        return add_constant(std::move(c));
    }

    // Puts a number into target by the shortest route: 7 becomes LoadN with D 7, while 0.5 and
    // 40000 go through the constant table. The sign test also sends -0.0 there, because the
    // integer D cannot express it, and the negative numbers go with it.
    void load_number(uint8_t target, double value, const Location& where) {
        if (value == std::floor(value) && value >= -32768 && value <= 32767 && !std::signbit(value)) {
            emit_ad(Op::LoadN, target, static_cast<int32_t>(value), where);
            return;
        }
        if (value == 0 && !std::signbit(value)) {
            emit_ad(Op::LoadN, target, 0, where);
            return;
        }
        load_constant(target, number_constant(value), where);
    }
    // LoadK carries the index in its signed D, so 32767 is the last constant it can reach.
    void load_constant(uint8_t target, uint32_t k, const Location& where) {
        if (k > 32767) {
            fail(where, "the function has more than 32767 constants");
        }
        emit_ad(Op::LoadK, target, static_cast<int32_t>(k), where);
    }

    // --- locals and scopes
    // ------------------------------------------------------------------------------------
    void declare_local(AstLocal* local, uint8_t reg) {
        // The limit is on locals in scope at once, not on all those of the function, since closing
        // a scope shrinks active. The register must have been reserved by the caller; this only
        // records it.
        if (fs_->active.size() >= static_cast<size_t>(kMaxLocals)) {
            fail(local->location, "Out of local registers when trying to allocate " +
                                      std::string(local->name.value) + ": exceeded limit " +
                                      std::to_string(kMaxLocals));
        }
        fs_->localReg[local] = reg;
        fs_->active.push_back(local);
    }

    // The lowest register among the captured locals declared since `localsBase`, or -1.
    int captured_since(size_t localsBase) const {
        int lowest = -1;
        for (size_t i = localsBase; i < fs_->active.size(); ++i) {
            if (captured_.count(fs_->active[i]) != 0) {
                int reg = fs_->localReg.at(fs_->active[i]);
                if (lowest < 0 || reg < lowest) {
                    lowest = reg;
                }
            }
        }
        return lowest;
    }

    // Ends a scope: drops its locals and frees its registers. The captured locals must be looked
    // up before active is cut, or there would be none left to find. emitClose is false where the
    // caller has emitted CloseUpvals itself, as stat_repeat does.
    void close_scope(size_t localsBase, int regBase, const Location& where, bool emitClose) {
        int lowest = captured_since(localsBase);
        if (emitClose && lowest >= 0) {
            emit_abc(Op::CloseUpvals, static_cast<uint32_t>(lowest), 0, 0, where);
        }
        fs_->active.resize(localsBase);
        fs_->regTop = regBase;
    }

    // Gives the local's index among fs's upvalues, appending it on first use. Only the use is
    // recorded here; where the value comes from is settled when fs is finished and function_expr
    // emits its Capture instructions.
    uint8_t upvalue_index(Function* fs, AstLocal* local, const Location& where) {
        for (size_t i = 0; i < fs->upvalues.size(); ++i) {
            if (fs->upvalues[i] == local) {
                return static_cast<uint8_t>(i);
            }
        }
        if (fs->upvalues.size() >= static_cast<size_t>(kMaxUpvalues)) {
            fail(where, "Out of upvalue registers when trying to allocate " + std::string(local->name.value) +
                            ": exceeded limit " + std::to_string(kMaxUpvalues));
        }
        fs->upvalues.push_back(local);
        return static_cast<uint8_t>(fs->upvalues.size() - 1);
    }

    // --- statements
    // -------------------------------------------------------------------------------------------
    void block(AstStatBlock* node) {
        size_t localsBase = fs_->active.size();
        int    regBase    = fs_->regTop;
        for (AstStat* stat : node->body) {
            statement(stat);
        }
        close_scope(localsBase, regBase, node->location, true);
    }

    void statement(AstStat* node) {
        // Most statements leave nothing in registers, so whatever they took is given back at the
        // end. The two local declarations return early instead, because their registers must stay
        // reserved until the enclosing scope closes.
        int regBase = fs_->regTop;
        switch (node->kind) {
            case AstNode::Kind::StatBlock:
                block(static_cast<AstStatBlock*>(node));
                break;
            case AstNode::Kind::StatIf:
                stat_if(static_cast<AstStatIf*>(node));
                break;
            case AstNode::Kind::StatWhile:
                stat_while(static_cast<AstStatWhile*>(node));
                break;
            case AstNode::Kind::StatRepeat:
                stat_repeat(static_cast<AstStatRepeat*>(node));
                break;
            case AstNode::Kind::StatBreak:
                stat_break_continue(node, true);
                break;
            case AstNode::Kind::StatContinue:
                stat_break_continue(node, false);
                break;
            case AstNode::Kind::StatReturn:
                stat_return(static_cast<AstStatReturn*>(node));
                break;
            case AstNode::Kind::StatExpr: {
                AstExpr* e = static_cast<AstStatExpr*>(node)->expr;
                if (auto* call = e->as<AstExprCall>()) {
                    // C ends up as 1 for a wanted count of 0, so the call's results are dropped.
                    call_expr(call, alloc_reg(e->location), 0, false);
                } else {
                    // Evaluated for its effects alone; the register with the value is freed below.
                    expr_any(e);
                }
                break;
            }
            case AstNode::Kind::StatLocal:
                stat_local(static_cast<AstStatLocal*>(node));
                return;
            case AstNode::Kind::StatFor:
                stat_for(static_cast<AstStatFor*>(node));
                break;
            case AstNode::Kind::StatForIn:
                stat_for_in(static_cast<AstStatForIn*>(node));
                break;
            case AstNode::Kind::StatAssign:
                stat_assign(static_cast<AstStatAssign*>(node));
                break;
            case AstNode::Kind::StatCompoundAssign:
                stat_compound(static_cast<AstStatCompoundAssign*>(node));
                break;
            case AstNode::Kind::StatFunction: {
                auto*   f     = static_cast<AstStatFunction*>(node);
                uint8_t value = alloc_reg(f->location);
                function_expr(f->func, value);
                assign_to(f->name, value);
                break;
            }
            case AstNode::Kind::StatLocalFunction: {
                auto*   f   = static_cast<AstStatLocalFunction*>(node);
                uint8_t reg = alloc_reg(f->location);
                // The name is declared before its body is compiled, so that the body can call
                // itself: the capture looks up this register, and since it shares the register
                // instead of copying it, the closure stored there is what the body sees.
                declare_local(f->name, reg);
                function_expr(f->func, reg);
                return;
            }
            default:
                fail(node->location, "the compiler has no rule for this statement");
        }
        fs_->regTop = regBase;
    }

    // The condition's jumps are taken when it is false and land on the else part, or behind the
    // statement if there is none.
    void stat_if(AstStatIf* node) {
        std::vector<size_t> elseJumps;
        condition_jump(node->condition, false, elseJumps);
        block(node->thenbody);
        if (node->elsebody != nullptr) {
            // Keeps the then part from running on into the else part. It must be emitted before
            // the else jumps are patched, so that they land behind it.
            size_t endJump = emit_ad(Op::Jump, 0, 0, node->location);
            patch_all(elseJumps, here(), node->location);
            // Goes through statement and not block, since the else part may itself be an if
            // statement.
            statement(node->elsebody);
            patch(endJump, here(), node->location);
        } else {
            patch_all(elseJumps, here(), node->location);
        }
    }

    // Lays out condition, body, JumpBack to the condition. Continues land on the JumpBack, so the
    // condition is tested again; breaks land behind it, where the false condition leads as well.
    void stat_while(AstStatWhile* node) {
        size_t              start = here();
        std::vector<size_t> exits;
        condition_jump(node->condition, false, exits);
        // Pushed after the condition and popped after the body, so only jumps inside the body
        // belong to this loop.
        fs_->loops.push_back(Loop{fs_->active.size(), {}, {}});
        block(node->body);
        Loop loop = std::move(fs_->loops.back());
        fs_->loops.pop_back();
        patch_all(loop.continues, here(), node->location);
        jump_back(start, node->location);
        patch_all(exits, here(), node->location);
        patch_all(loop.breaks, here(), node->location);
    }

    // The condition may use locals declared in the body, so the body's statements are compiled
    // here directly instead of by block, which would end their scope too early.
    void stat_repeat(AstStatRepeat* node) {
        size_t start      = here();
        size_t localsBase = fs_->active.size();
        int    regBase    = fs_->regTop;
        fs_->loops.push_back(Loop{localsBase, {}, {}});
        for (AstStat* stat : node->body->body) {
            statement(stat);
        }
        Loop loop = std::move(fs_->loops.back());
        fs_->loops.pop_back();
        // A continue still has to test the condition, so it lands in front of it.
        patch_all(loop.continues, here(), node->location);
        std::vector<size_t> exits;
        condition_jump(node->condition, true, exits);
        // The scope has two ways out, the jump back and the exit, and each needs its own
        // CloseUpvals after the condition has been evaluated. Without the first one, closures made
        // in successive rounds would share one variable.
        int lowest = captured_since(localsBase);
        if (lowest >= 0) {
            emit_abc(Op::CloseUpvals, static_cast<uint32_t>(lowest), 0, 0, node->location);
        }
        jump_back(start, node->location);
        patch_all(exits, here(), node->location);
        if (lowest >= 0) {
            emit_abc(Op::CloseUpvals, static_cast<uint32_t>(lowest), 0, 0, node->location);
        }
        // Breaks land behind the second CloseUpvals because each of them has already closed the
        // loop's locals.
        patch_all(loop.breaks, here(), node->location);
        close_scope(localsBase, regBase, node->location, false);
    }

    void stat_break_continue(AstStat* node, bool isBreak) {
        // The loop stack belongs to the current function, so a break in an inner function does not
        // see a loop around that function and is an error.
        if (fs_->loops.empty()) {
            fail(node->location, isBreak ? "break outside of a loop" : "continue outside of a loop");
        }
        Loop& loop   = fs_->loops.back();
        // Closes the captured locals of all scopes from the loop's start inwards, since the jump
        // passes over the CloseUpvals at the end of those blocks. If nothing is captured, only the
        // jump is emitted.
        int   lowest = captured_since(loop.localsBase);
        if (lowest >= 0) {
            emit_abc(Op::CloseUpvals, static_cast<uint32_t>(lowest), 0, 0, node->location);
        }
        size_t at = emit_ad(Op::Jump, 0, 0, node->location);
        (isBreak ? loop.breaks : loop.continues).push_back(at);
    }

    // B is the number of values plus one, or 0 when the last expression is a call or `...` and the
    // count is known only at run time. `return 1, 2` gives B 3, `return 1, f()` gives B 0.
    void stat_return(AstStatReturn* node) {
        size_t n = node->list.size;
        if (n == 1 && !is_multi(node->list[0])) {
            // A single local of this function is returned straight from its register, without a
            // copy. An upvalue has no register here and takes the general path.
            if (auto* local = node->list[0]->as<AstExprLocal>(); local != nullptr && !local->upvalue) {
                emit_abc(Op::Return, fs_->localReg.at(local->local), 2, 0, node->location);
                return;
            }
        }
        uint8_t base  = alloc_reg(node->location, static_cast<int>(n));
        bool    multi = expr_list(node->list, base, static_cast<int>(n), true);
        emit_abc(Op::Return, base, multi ? 0 : static_cast<uint32_t>(n + 1), 0, node->location);
    }

    void stat_local(AstStatLocal* node) {
        int     count = static_cast<int>(node->vars.size);
        // The registers are reserved first, so temporaries of the values land above them. For
        // `local a, b = f()` with regTop 3, the locals take 3 and 4, and the call is built at 3
        // and leaves both results in place.
        uint8_t base  = alloc_reg(node->location, count);
        expr_list(node->values, base, count, false);
        for (int i = 0; i < count; ++i) {
            declare_local(node->vars[i], static_cast<uint8_t>(base + i));
        }
    }

    // Fills the three registers in the layout ForNPrep and ForNLoop expect: limit at base, step at
    // base + 1, index at base + 2. The loop variable is the index register.
    void stat_for(AstStatFor* node) {
        uint8_t base = alloc_reg(node->location, 3);
        expr_to(node->to, base);
        if (node->step != nullptr) {
            expr_to(node->step, base + 1);
        } else {
            // Without a written step the loop counts by 1.
            emit_ad(Op::LoadN, base + 1, 1, node->location);
        }
        expr_to(node->from, base + 2);
        size_t prep       = emit_ad(Op::ForNPrep, base, 0, node->location);
        size_t bodyStart  = here();
        size_t localsBase = fs_->active.size();
        declare_local(node->var, base + 2);
        fs_->loops.push_back(Loop{localsBase, {}, {}});
        block(node->body);
        Loop loop = std::move(fs_->loops.back());
        fs_->loops.pop_back();
        patch_all(loop.continues, here(), node->location);
        int lowest = captured_since(localsBase);
        if (lowest >= 0) {
            // Ends the captured loop variable of this round before ForNLoop steps the same
            // register; otherwise a closure from one round would see the index of the next.
            emit_abc(Op::CloseUpvals, static_cast<uint32_t>(lowest), 0, 0, node->location);
        }
        size_t back = emit_ad(Op::ForNLoop, base, 0, node->location);
        // The loop instruction jumps back to the first body instruction and not to ForNPrep, which
        // must run once.
        patch(back, bodyStart, node->location);
        // A loop that runs no time goes where a finished one falls through, just past ForNLoop.
        patch(prep, here(), node->location);
        patch_all(loop.breaks, here(), node->location);
        fs_->active.resize(localsBase);
    }

    // Reserves generator, state and control at base, then the variables. The variables must start
    // at base + 3, where ForGLoop puts the values, so no register may be taken between the two
    // allocations.
    void stat_for_in(AstStatForIn* node) {
        uint8_t base = alloc_reg(node->location, 3);
        // Adjusts the values to three: `in next, t` gets a nil control, and a single call such as
        // `in pairs(t)` is asked for three results.
        expr_list(node->values, base, 3, false);
        size_t  prep       = emit_ad(Op::ForGPrep, base, 0, node->location);
        int     nvars      = static_cast<int>(node->vars.size);
        uint8_t vars       = alloc_reg(node->location, nvars);
        size_t  localsBase = fs_->active.size();
        size_t  bodyStart  = here();
        for (int i = 0; i < nvars; ++i) {
            declare_local(node->vars[i], static_cast<uint8_t>(vars + i));
        }
        fs_->loops.push_back(Loop{localsBase, {}, {}});
        block(node->body);
        Loop loop = std::move(fs_->loops.back());
        fs_->loops.pop_back();
        patch_all(loop.continues, here(), node->location);
        int lowest = captured_since(localsBase);
        if (lowest >= 0) {
            // Must precede ForGLoop, which overwrites the variables with the next values while
            // closures may still refer to their registers.
            emit_abc(Op::CloseUpvals, static_cast<uint32_t>(lowest), 0, 0, node->location);
        }
        // The preparation jumps to ForGLoop, so the generator is called before the body runs at
        // all and an empty iteration never enters it.
        patch(prep, here(), node->location);
        size_t back = emit_ad(Op::ForGLoop, base, 0, node->location);
        // The AUX word carries the number of variables. Falling through and the breaks both
        // continue behind it.
        emit_aux(static_cast<uint32_t>(nvars), node->location);
        patch(back, bodyStart, node->location);
        patch_all(loop.breaks, here(), node->location);
        fs_->active.resize(localsBase);
    }

    // Where an assignment stores: a local's register, an upvalue, a global or a table's key.
    struct LValue {
        enum Kind { Local, Upvalue, Global, IndexName, IndexExpr } kind = Local;
        uint8_t  reg  = 0;  // the local, the upvalue index or the table's register
        uint8_t  key  = 0;  // IndexExpr: the key's register
        uint32_t name = 0;  // Global, IndexName: the name's constant
        Location location;
    };

    // Emits the code that evaluates the table and the key, but no access to the place itself. The
    // registers it may take must stay reserved until store has run, so callers leave regTop alone
    // and statement frees them.
    LValue lvalue(AstExpr* node) {
        LValue lv;
        lv.location = node->location;
        if (auto* local = node->as<AstExprLocal>()) {
            if (local->upvalue) {
                lv.kind = LValue::Upvalue;
                lv.reg  = upvalue_index(fs_, local->local, node->location);
            } else {
                lv.kind = LValue::Local;
                lv.reg  = fs_->localReg.at(local->local);
            }
        } else if (auto* global = node->as<AstExprGlobal>()) {
            lv.kind = LValue::Global;
            lv.name = string_constant(global->name.value);
        } else if (auto* index = node->as<AstExprIndexName>()) {
            lv.kind = LValue::IndexName;
            // If the table is held in a local, this is the local's own register and not a copy,
            // which is why stat_assign has to look for conflicts.
            lv.reg  = expr_any(index->expr);
            lv.name = string_constant(index->index.value);
        } else if (auto* indexExpr = node->as<AstExprIndexExpr>()) {
            lv.kind = LValue::IndexExpr;
            lv.reg  = expr_any(indexExpr->expr);
            lv.key  = expr_any(indexExpr->index);
        } else {
            fail(node->location, "the expression cannot be assigned to");
        }
        return lv;
    }

    void store(const LValue& lv, uint8_t value) {
        switch (lv.kind) {
            case LValue::Local:
                // Equal registers mean the value was computed in place, as stat_compound does for
                // a local, and no instruction is needed.
                if (lv.reg != value) {
                    emit_abc(Op::Move, lv.reg, value, 0, lv.location);
                }
                break;
            case LValue::Upvalue:
                // SetUpval and the table stores take the value in A and the destination in B, the
                // reverse of Move above.
                emit_abc(Op::SetUpval, value, lv.reg, 0, lv.location);
                break;
            case LValue::Global:
                emit_abc(Op::SetGlobal, value, 0, 0, lv.location);
                emit_aux(lv.name, lv.location);
                break;
            case LValue::IndexName:
                emit_abc(Op::SetTableKS, value, lv.reg, 0, lv.location);
                emit_aux(lv.name, lv.location);
                break;
            case LValue::IndexExpr:
                emit_abc(Op::SetTable, value, lv.reg, lv.key, lv.location);
                break;
        }
    }

    void assign_to(AstExpr* target, uint8_t value) {
        LValue lv = lvalue(target);
        store(lv, value);
    }

    void stat_assign(AstStatAssign* node) {
        // With one target and one value nothing can conflict between targets, so the value goes to
        // its place with as few copies as possible.
        if (node->vars.size == 1 && node->values.size == 1) {
            AstExpr* var = node->vars[0];
            if (auto* local = var->as<AstExprLocal>(); local != nullptr && !local->upvalue) {
                uint8_t reg = fs_->localReg.at(local->local);
                // The value may be built in the local's register only if that register is not
                // written before its old value has been read. `x = x + 1` is built in place; `x =
                // y and x` would lose x once y is written there, so it goes through a temporary.
                if (writes_target_last(node->values[0])) {
                    expr_to(node->values[0], reg);
                } else {
                    uint8_t tmp = alloc_reg(node->location);
                    expr_to(node->values[0], tmp);
                    emit_abc(Op::Move, reg, tmp, 0, node->location);
                }
                return;
            }
            LValue  lv    = lvalue(var);
            uint8_t value = expr_any(node->values[0]);
            store(lv, value);
            return;
        }
        std::vector<LValue> targets;
        for (AstExpr* var : node->vars) {
            targets.push_back(lvalue(var));
        }
        // Every target's table and key are taken before any store: a table or key read straight from a
        // local's register that an earlier store of this statement changes is copied aside first.
        auto assigned_local = [&](uint8_t reg) {
            for (const LValue& t : targets) {
                if (t.kind == LValue::Local && t.reg == reg) {
                    return true;
                }
            }
            return false;
        };
        // Example: in `i, t[i] = i + 1, 20` with i at 3, the key register is also the first
        // target. It is copied aside here, so 20 goes to t[3] while i becomes 4.
        for (LValue& t : targets) {
            if (t.kind != LValue::IndexName && t.kind != LValue::IndexExpr) {
                continue;
            }
            if (assigned_local(t.reg)) {
                uint8_t copy = alloc_reg(node->location);
                emit_abc(Op::Move, copy, t.reg, 0, node->location);
                t.reg = copy;
            }
            if (t.kind == LValue::IndexExpr && assigned_local(t.key)) {
                uint8_t copy = alloc_reg(node->location);
                emit_abc(Op::Move, copy, t.key, 0, node->location);
                t.key = copy;
            }
        }
        // The values are all computed into fresh registers before the first store. `a, b = b, a`
        // with a in 0 and b in 1 copies b to 2 and a to 3, then stores 2 into a and 3 into b.
        // Missing values become nil, surplus ones are evaluated and dropped.
        int     count = static_cast<int>(node->vars.size);
        uint8_t base  = alloc_reg(node->location, count);
        expr_list(node->values, base, count, false);
        for (int i = 0; i < count; ++i) {
            store(targets[i], static_cast<uint8_t>(base + i));
        }
    }

    // A local is operated on in its own register, and the final store then emits nothing. Other
    // places are loaded into a temporary, changed there and written back.
    void stat_compound(AstStatCompoundAssign* node) {
        LValue  lv = lvalue(node->var);
        uint8_t current;
        switch (lv.kind) {
            case LValue::Local:
                current = lv.reg;
                break;
            default: {
                current = alloc_reg(node->location);
                load_lvalue(lv, current);
                break;
            }
        }
        uint8_t result = lv.kind == LValue::Local ? lv.reg : current;
        if (node->op == AstExprBinary::Concat) {
            // Concat joins a run of adjacent registers, so the old value is copied next to the new
            // one even when it already has a register.
            uint8_t first = alloc_reg(node->location, 2);
            emit_abc(Op::Move, first, current, 0, node->location);
            expr_to(node->value, first + 1);
            emit_abc(Op::Concat, result, first, first + 1, node->location);
        } else {
            arith(node->op, result, current, node->value, node->location);
        }
        store(lv, result);
    }

    void load_lvalue(const LValue& lv, uint8_t target) {
        switch (lv.kind) {
            case LValue::Local:
                emit_abc(Op::Move, target, lv.reg, 0, lv.location);
                break;
            case LValue::Upvalue:
                emit_abc(Op::GetUpval, target, lv.reg, 0, lv.location);
                break;
            case LValue::Global:
                emit_abc(Op::GetGlobal, target, 0, 0, lv.location);
                emit_aux(lv.name, lv.location);
                break;
            case LValue::IndexName:
                emit_abc(Op::GetTableKS, target, lv.reg, 0, lv.location);
                emit_aux(lv.name, lv.location);
                break;
            case LValue::IndexExpr:
                emit_abc(Op::GetTable, target, lv.reg, lv.key, lv.location);
                break;
        }
    }

    // --- expressions
    // ------------------------------------------------------------------------------------------
    static bool is_multi(AstExpr* e) { return e->is<AstExprCall>() || e->is<AstExprVarargs>(); }

    // True when compiling the expression into a register reads everything it needs before writing it, so
    // that a local may be its own target.
    static bool writes_target_last(AstExpr* e) {
        switch (e->kind) {
            case AstNode::Kind::ExprConstantNil:
            case AstNode::Kind::ExprConstantBool:
            case AstNode::Kind::ExprConstantNumber:
            case AstNode::Kind::ExprConstantString:
            case AstNode::Kind::ExprLocal:
            case AstNode::Kind::ExprGlobal:
            case AstNode::Kind::ExprIndexName:
            case AstNode::Kind::ExprIndexExpr:
            case AstNode::Kind::ExprUnary:
            case AstNode::Kind::ExprFunction:
                return true;
            case AstNode::Kind::ExprBinary: {
                // `and` and `or` put the left value into the target before the right side is
                // evaluated, so they may not be built over a local that the right side reads.
                auto op = static_cast<AstExprBinary*>(e)->op;
                return op != AstExprBinary::And && op != AstExprBinary::Or;
            }
            default:
                return false;
        }
    }

    // Compiles the expressions into `count` registers from base (nil for those missing); a call or `...`
    // last gives as many values as are missing, or all of them when `multret`. Returns whether the top was
    // left set by a multiple-value expression.
    bool expr_list(const AstArray<AstExpr*>& list, uint8_t base, int count, bool multret) {
        int n = static_cast<int>(list.size);
        for (int i = 0; i < n; ++i) {
            AstExpr* e = list[i];
            // Only the last expression can spread; a call before it gives one value through
            // expr_to. For `local a, b, c = 1, f()` the call is at i 1 and is asked for 3 - 1 = 2
            // results.
            if (i == n - 1 && is_multi(e) && (multret || count > i)) {
                int want   = multret ? -1 : count - i;
                int regTop = fs_->regTop;
                multi_expr(e, static_cast<uint8_t>(base + i), want);
                fs_->regTop = regTop;
                return multret;
            }
            if (i < count) {
                expr_to(e, static_cast<uint8_t>(base + i));
            } else {
                // More expressions than targets: the surplus is still evaluated for its effects,
                // and its register is freed at once.
                int regTop = fs_->regTop;
                expr_any(e);
                fs_->regTop = regTop;
            }
        }
        for (int i = n; i < count; ++i) {
            emit_abc(Op::LoadNil, static_cast<uint32_t>(base + i), 0, 0,
                     list.size > 0 ? list[list.size - 1]->location : Location());
        }
        return false;
    }

    // A call or `...` giving `want` values (-1: all, setting the top) from the register target.
    void multi_expr(AstExpr* e, uint8_t target, int want) {
        if (auto* call = e->as<AstExprCall>()) {
            call_expr(call, target, want, true);
        } else {
            if (!fs_->isvararg) {
                fail(e->location, "Cannot use '...' outside of a vararg function");
            }
            // Varargs are written straight to target and up, so registers beyond regTop have to be
            // reserved for maxstack to cover them.
            if (want > 0 && target + want > fs_->regTop) {
                alloc_reg(e->location, target + want - fs_->regTop);
            }
            // B is the count plus one, which turns the -1 for all values into the 0 that the
            // instruction expects.
            emit_abc(Op::GetVarargs, target, static_cast<uint32_t>(want + 1), 0, e->location);
        }
    }

    // The register holding the expression's value: a local's own, or a new temporary.
    uint8_t expr_any(AstExpr* e) {
        // The register returned here is the variable itself. Callers may read it but must not
        // write to it, and no temporary is used up.
        if (auto* local = e->as<AstExprLocal>(); local != nullptr && !local->upvalue) {
            return fs_->localReg.at(local->local);
        }
        if (auto* group = e->as<AstExprGroup>()) {
            return expr_any(group->expr);
        }
        uint8_t reg = alloc_reg(e->location);
        if (auto* call = e->as<AstExprCall>()) {
            // A fresh top register holds nothing live: the call is built there, its result needing no move.
            call_expr(call, reg, 1, true);
            return reg;
        }
        expr_to(e, reg);
        return reg;
    }

    // Leaves the value in target and frees every temporary taken on the way. The target must
    // already be reserved, or the expression's own temporaries could be given the same register.
    void expr_to(AstExpr* e, uint8_t target) {
        int regTop = fs_->regTop;
        expr_into(e, target);
        fs_->regTop = regTop;
    }

    // Does the work of expr_to without restoring regTop, so it should be called through expr_to,
    // or recursively as for a group.
    void expr_into(AstExpr* e, uint8_t target) {
        const Location& at = e->location;
        switch (e->kind) {
            case AstNode::Kind::ExprGroup:
                expr_into(static_cast<AstExprGroup*>(e)->expr, target);
                break;
            case AstNode::Kind::ExprConstantNil:
                emit_abc(Op::LoadNil, target, 0, 0, at);
                break;
            case AstNode::Kind::ExprConstantBool:
                emit_abc(Op::LoadB, target, static_cast<AstExprConstantBool*>(e)->value ? 1 : 0, 0, at);
                break;
            case AstNode::Kind::ExprConstantNumber:
                load_number(target, static_cast<AstExprConstantNumber*>(e)->value, at);
                break;
            case AstNode::Kind::ExprConstantString: {
                auto* s = static_cast<AstExprConstantString*>(e);
                load_constant(target, string_constant(std::string_view(s->value.data, s->value.size)), at);
                break;
            }
            case AstNode::Kind::ExprLocal: {
                auto* local = static_cast<AstExprLocal*>(e);
                if (local->upvalue) {
                    emit_abc(Op::GetUpval, target, upvalue_index(fs_, local->local, at), 0, at);
                } else {
                    uint8_t reg = fs_->localReg.at(local->local);
                    if (reg != target) {
                        emit_abc(Op::Move, target, reg, 0, at);
                    }
                }
                break;
            }
            case AstNode::Kind::ExprGlobal:
                emit_abc(Op::GetGlobal, target, 0, 0, at);
                emit_aux(string_constant(static_cast<AstExprGlobal*>(e)->name.value), at);
                break;
            case AstNode::Kind::ExprVarargs:
                multi_expr(e, target, 1);
                break;
            case AstNode::Kind::ExprCall:
                // The target may be a register below live ones, so the call is built at the top of
                // the frame and its one result moved down.
                call_expr(static_cast<AstExprCall*>(e), target, 1, false);
                break;
            case AstNode::Kind::ExprIndexName: {
                auto*   index = static_cast<AstExprIndexName*>(e);
                uint8_t obj   = expr_any(index->expr);
                emit_abc(Op::GetTableKS, target, obj, 0, at);
                emit_aux(string_constant(index->index.value), at);
                break;
            }
            case AstNode::Kind::ExprIndexExpr: {
                auto*   index = static_cast<AstExprIndexExpr*>(e);
                uint8_t obj   = expr_any(index->expr);
                // Whole constant keys from 1 to 256 fit the C byte as key minus one: t[1] has C 0
                // and t[256] has C 255. Other numbers, such as t[0], take the general path with
                // the key in a register.
                if (auto* n = index->index->as<AstExprConstantNumber>();
                    n != nullptr && n->value >= 1 && n->value <= 256 && n->value == std::floor(n->value)) {
                    emit_abc(Op::GetTableN, target, obj, static_cast<uint32_t>(n->value) - 1, at);
                } else if (auto* s = index->index->as<AstExprConstantString>()) {
                    // `t["x"]` gives the same code as `t.x`.
                    emit_abc(Op::GetTableKS, target, obj, 0, at);
                    emit_aux(string_constant(std::string_view(s->value.data, s->value.size)), at);
                } else {
                    uint8_t key = expr_any(index->index);
                    emit_abc(Op::GetTable, target, obj, key, at);
                }
                break;
            }
            case AstNode::Kind::ExprFunction:
                function_expr(static_cast<AstExprFunction*>(e), target);
                break;
            case AstNode::Kind::ExprTable:
                table_expr(static_cast<AstExprTable*>(e), target);
                break;
            case AstNode::Kind::ExprUnary: {
                auto* unary = static_cast<AstExprUnary*>(e);
                if (unary->op == AstExprUnary::Minus) {
                    if (auto* n = unary->expr->as<AstExprConstantNumber>()) {
                        // A minus sign on a literal is folded, so no Minus instruction runs. -0
                        // becomes -0.0, which load_number keeps as a constant.
                        load_number(target, -n->value, at);
                        break;
                    }
                }
                uint8_t operand = expr_any(unary->expr);
                Op      op      = unary->op == AstExprUnary::Not     ? Op::Not
                                  : unary->op == AstExprUnary::Minus ? Op::Minus
                                                                     : Op::Length;
                emit_abc(op, target, operand, 0, at);
                break;
            }
            case AstNode::Kind::ExprBinary:
                binary_expr(static_cast<AstExprBinary*>(e), target);
                break;
            case AstNode::Kind::ExprIfElse: {
                auto*               ifelse = static_cast<AstExprIfElse*>(e);
                std::vector<size_t> elseJumps;
                // Both branches write to the same target, and the condition is finished before
                // either does. Just one branch is evaluated.
                condition_jump(ifelse->condition, false, elseJumps);
                expr_to(ifelse->trueExpr, target);
                size_t end = emit_ad(Op::Jump, 0, 0, at);
                patch_all(elseJumps, here(), at);
                expr_to(ifelse->falseExpr, target);
                patch(end, here(), at);
                break;
            }
            case AstNode::Kind::ExprInterpString: {
                auto* interp = static_cast<AstExprInterpString*>(e);
                if (interp->expressions.size == 0) {
                    const auto& s = interp->strings[0];
                    load_constant(target, string_constant(std::string_view(s.data, s.size)), at);
                    break;
                }
                // Strings and expressions alternate, beginning and ending with a string, so string
                // i sits at first + 2 * i and its expression one above. A text with one expression
                // takes three registers: string, value, string.
                int     pieces = static_cast<int>(interp->strings.size + interp->expressions.size);
                uint8_t first  = alloc_reg(at, pieces);
                for (size_t i = 0; i < interp->strings.size; ++i) {
                    const auto& s   = interp->strings[i];
                    uint8_t     reg = static_cast<uint8_t>(first + 2 * i);
                    load_constant(reg, string_constant(std::string_view(s.data, s.size)), at);
                    if (i < interp->expressions.size) {
                        uint8_t value = static_cast<uint8_t>(reg + 1);
                        expr_to(interp->expressions[i], value);
                        // Converted in place, so that values Concat would not join by itself, such
                        // as nil, become text first.
                        emit_abc(Op::ToString, value, value, 0, interp->expressions[i]->location);
                    }
                }
                emit_abc(Op::Concat, target, first, static_cast<uint32_t>(first + pieces - 1), at);
                break;
            }
            default:
                fail(at, "the compiler has no rule for this expression");
        }
    }

    static Op arith_op(AstExprBinary::Op op, bool constant) {
        switch (op) {
            case AstExprBinary::Add:
                return constant ? Op::AddK : Op::Add;
            case AstExprBinary::Sub:
                return constant ? Op::SubK : Op::Sub;
            case AstExprBinary::Mul:
                return constant ? Op::MulK : Op::Mul;
            case AstExprBinary::Div:
                return constant ? Op::DivK : Op::Div;
            case AstExprBinary::FloorDiv:
                return constant ? Op::IDivK : Op::IDiv;
            case AstExprBinary::Mod:
                return constant ? Op::ModK : Op::Mod;
            case AstExprBinary::Pow:
                return constant ? Op::PowK : Op::Pow;
            default:
                return Op::Nop;
        }
    }

    // left must hold its value already, so the left operand is evaluated before the right one.
    void arith(AstExprBinary::Op op, uint8_t target, uint8_t left, AstExpr* right, const Location& at) {
        if (auto* n = right->as<AstExprConstantNumber>()) {
            uint32_t k = number_constant(n->value);
            // The C byte reaches only the first 256 constants. Beyond that the number is loaded
            // into a register and the plain form is used; the constant just added is then found
            // again, not added twice.
            if (k <= 255) {
                emit_abc(arith_op(op, true), target, left, k, at);
                return;
            }
        }
        uint8_t r = expr_any(right);
        emit_abc(arith_op(op, false), target, left, r, at);
    }

    void binary_expr(AstExprBinary* e, uint8_t target) {
        const Location& at = e->location;
        switch (e->op) {
            case AstExprBinary::Add:
            case AstExprBinary::Sub:
            case AstExprBinary::Mul:
            case AstExprBinary::Div:
            case AstExprBinary::FloorDiv:
            case AstExprBinary::Mod:
            case AstExprBinary::Pow: {
                uint8_t left = expr_any(e->left);
                arith(e->op, target, left, e->right, at);
                break;
            }
            case AstExprBinary::Concat: {
                std::vector<AstExpr*> parts;
                AstExpr*              cur = e;
                // Concatenation groups to the right, `a .. b .. c` being `a .. (b .. c)`, so
                // following the right operands finds the parts in source order. They are joined by
                // a single Concat over three registers instead of two that build an intermediate
                // string. A parenthesised part ends the walk.
                while (auto* bin = cur->as<AstExprBinary>()) {
                    if (bin->op != AstExprBinary::Concat) {
                        break;
                    }
                    parts.push_back(bin->left);
                    cur = bin->right;
                }
                parts.push_back(cur);
                uint8_t first = alloc_reg(at, static_cast<int>(parts.size()));
                for (size_t i = 0; i < parts.size(); ++i) {
                    expr_to(parts[i], static_cast<uint8_t>(first + i));
                }
                emit_abc(Op::Concat, target, first, static_cast<uint32_t>(first + parts.size() - 1), at);
                break;
            }
            case AstExprBinary::And:
            case AstExprBinary::Or: {
                // The result is one of the operands, not a boolean. If the jump is taken the left
                // value stays in target; otherwise the right one replaces it.
                expr_to(e->left, target);
                size_t skip =
                    emit_ad(e->op == AstExprBinary::And ? Op::JumpIfNot : Op::JumpIf, target, 0, at);
                expr_to(e->right, target);
                patch(skip, here(), at);
                break;
            }
            default: {
                std::vector<size_t> trueJumps;
                compare_jump(e, true, trueJumps);
                // The false path: C 1 skips the next instruction, which loads true and is where
                // the true jumps land.
                emit_abc(Op::LoadB, target, 0, 1, at);
                patch_all(trueJumps, here(), at);
                emit_abc(Op::LoadB, target, 1, 0, at);
                break;
            }
        }
    }

    // Emits a jump, added to `jumps`, taken when the comparison's result equals `when`.
    void compare_jump(AstExprBinary* e, bool when, std::vector<size_t>& jumps) {
        AstExpr* left  = e->left;
        AstExpr* right = e->right;
        Op       op;
        switch (e->op) {
            case AstExprBinary::CompareEq:
                // The inverse is a separate negated operation and not the opposite comparison.
                // With a NaN operand both `a < b` and `a >= b` are false, so "not less" must not
                // be compiled as "greater or equal".
                op = when ? Op::JumpIfEq : Op::JumpIfNotEq;
                break;
            case AstExprBinary::CompareNe:
                op = when ? Op::JumpIfNotEq : Op::JumpIfEq;
                break;
            case AstExprBinary::CompareLt:
                op = when ? Op::JumpIfLt : Op::JumpIfNotLt;
                break;
            case AstExprBinary::CompareLe:
                op = when ? Op::JumpIfLe : Op::JumpIfNotLe;
                break;
            case AstExprBinary::CompareGt:
                // There is no greater-than operation: `a > b` is tested as `b < a`, and `a >= b`
                // likewise as `b <= a`.
                op = when ? Op::JumpIfLt : Op::JumpIfNotLt;
                std::swap(left, right);
                break;
            case AstExprBinary::CompareGe:
                op = when ? Op::JumpIfLe : Op::JumpIfNotLe;
                std::swap(left, right);
                break;
            default:
                fail(e->location, "not a comparison");
        }
        int     regTop = fs_->regTop;
        uint8_t a, b;
        // Tells whether the operands were swapped above.
        if (left == e->right) {
            // Operands still run in source order when they are swapped.
            b = expr_any(e->left);
            a = expr_any(e->right);
        } else {
            a = expr_any(left);
            b = expr_any(right);
        }
        // The operands are needed only by the jump itself, so their registers are free for what
        // follows it.
        fs_->regTop = regTop;
        jumps.push_back(emit_ad(op, a, 0, e->location));
        emit_aux(b, e->location);
    }

    static bool is_comparison(AstExprBinary::Op op) {
        return op == AstExprBinary::CompareEq || op == AstExprBinary::CompareNe ||
               op == AstExprBinary::CompareLt || op == AstExprBinary::CompareLe ||
               op == AstExprBinary::CompareGt || op == AstExprBinary::CompareGe;
    }

    // Emits jumps, added to `jumps`, taken when the condition's truth equals `when`; otherwise falls through.
    void condition_jump(AstExpr* e, bool when, std::vector<size_t>& jumps) {
        if (auto* group = e->as<AstExprGroup>()) {
            condition_jump(group->expr, when, jumps);
            return;
        }
        if (auto* unary = e->as<AstExprUnary>(); unary != nullptr && unary->op == AstExprUnary::Not) {
            // A negation costs no instruction; it only turns round the truth that is waited for.
            condition_jump(unary->expr, !when, jumps);
            return;
        }
        if (auto* bin = e->as<AstExprBinary>()) {
            if (is_comparison(bin->op)) {
                compare_jump(bin, when, jumps);
                return;
            }
            bool isAnd = bin->op == AstExprBinary::And;
            if (isAnd || bin->op == AstExprBinary::Or) {
                // "a and b" is true when both are; "a or b" when either is.
                if (isAnd != when) {
                    condition_jump(bin->left, when, jumps);
                    condition_jump(bin->right, when, jumps);
                } else {
                    // Here both operands have to agree before the jump is taken. For `until a and
                    // b` a false a skips to the end of the test, and otherwise a true b takes the
                    // jump. The skips are patched here and never reach the caller's list.
                    std::vector<size_t> skip;
                    condition_jump(bin->left, !when, skip);
                    condition_jump(bin->right, when, jumps);
                    patch_all(skip, here(), e->location);
                }
                return;
            }
        }
        if (e->is<AstExprConstantNil>() || e->is<AstExprConstantBool>()) {
            // The outcome is known, so nothing is tested: `while true` gets no exit jump at all,
            // and `if nil` gets a plain Jump over its body. `jumps` may therefore come back empty.
            bool truth = e->is<AstExprConstantBool>() && static_cast<AstExprConstantBool*>(e)->value;
            if (truth == when) {
                jumps.push_back(emit_ad(Op::Jump, 0, 0, e->location));
            }
            return;
        }
        int     regTop = fs_->regTop;
        uint8_t reg    = expr_any(e);
        fs_->regTop    = regTop;
        jumps.push_back(emit_ad(when ? Op::JumpIf : Op::JumpIfNot, reg, 0, e->location));
    }

    // The built-in a call's function names, when it may be fast-called.
    Builtin builtin_of(AstExpr* func) const {
        if (options_.optimizationLevel < 1) {
            return Builtin::None;
        }
        const char* library = nullptr;
        const char* name    = nullptr;
        if (auto* global = func->as<AstExprGlobal>()) {
            name = global->name.value;
        } else if (auto* index = func->as<AstExprIndexName>(); index != nullptr && index->op == '.') {
            if (auto* lib = index->expr->as<AstExprGlobal>()) {
                library = lib->name.value;
                name    = index->index.value;
            }
        }
        if (name == nullptr) {
            return Builtin::None;
        }
        for (const BuiltinName& b : kBuiltinNames) {
            bool sameLibrary = (b.library == nullptr) == (library == nullptr) &&
                               (library == nullptr || std::strcmp(b.library, library) == 0);
            if (sameLibrary && std::strcmp(b.name, name) == 0) {
                // The name is checked as the source writes it, so disabling "unpack" leaves
                // "table.unpack" enabled although both stand for the same id.
                std::string full = library == nullptr ? std::string(name) : std::string(library) + "." + name;
                return disabled_.count(full) != 0 ? Builtin::None : b.id;
            }
        }
        return Builtin::None;
    }

    // A call whose results go to target .. (want -1: all of them, setting the top). With `atTarget` the call
    // is built at target itself, which must then be the top register.
    void call_expr(AstExprCall* call, uint8_t target, int want, bool atTarget) {
        // The function goes to base and its arguments to the registers after it. `f(1, x)` built
        // at register 4 puts f in 4, 1 in 5 and x in 6, then emits Call with A 4, B 3 and C 2 for
        // one result, which arrives in 4.
        const Location& at     = call->location;
        int             regTop = fs_->regTop;
        uint8_t         base;
        // The call may start at target only if nothing live lies above the registers its results
        // will fill. Then regTop is drawn back to target and that register is taken again as base.
        if (atTarget && target + std::max(want, 1) >= fs_->regTop) {
            fs_->regTop = target;
            base        = alloc_reg(at);
        } else {
            base = alloc_reg(at);
        }
        Builtin builtin = Builtin::None;
        if (call->self) {
            auto*   index = call->func->as<AstExprIndexName>();
            uint8_t obj   = expr_any(index->expr);
            // NameCall writes the object to base + 1 as the hidden first argument, so that
            // register is reserved even when the object is a local with a register elsewhere.
            alloc_reg(at);
            emit_abc(Op::NameCall, base, obj, 0, at);
            emit_aux(string_constant(index->index.value), at);
        } else {
            builtin = builtin_of(call->func);
            expr_to(call->func, base);
        }
        int  nargs    = static_cast<int>(call->args.size) + (call->self ? 1 : 0);
        int  first    = call->self ? 1 : 0;
        bool multiArg = false;
        // Reserves all argument slots before the first argument is compiled; otherwise the
        // temporaries of one argument could land in the slot of the next.
        if (fs_->regTop < base + 1 + nargs) {
            alloc_reg(at, base + 1 + nargs - fs_->regTop);
        }
        for (size_t i = 0; i < call->args.size; ++i) {
            AstExpr* arg = call->args[i];
            uint8_t  reg = static_cast<uint8_t>(base + 1 + first + i);
            if (i + 1 == call->args.size && is_multi(arg)) {
                // The last argument spreads to an unknown number of values, so it has to sit at
                // the very top. Drawing regTop back to its slot lets the nested call be built
                // exactly there.
                fs_->regTop = reg;
                alloc_reg(at);
                multi_expr(arg, reg, -1);
                multiArg = true;
            } else {
                expr_to(arg, reg);
            }
        }
        if (builtin != Builtin::None) {
            // Comes after the arguments because it applies to the instruction that follows it,
            // which has to be the Call.
            emit_abc(Op::FastCall, static_cast<uint32_t>(builtin), 0, 0, at);
        }
        // B and C are counts plus one. An open argument list gives B 0, and a want of -1 gives C
        // 0, all results.
        emit_abc(Op::Call, base, multiArg ? 0 : static_cast<uint32_t>(nargs + 1),
                 static_cast<uint32_t>(want + 1), at);
        if (want > 1 || want < 0) {
            if (base != target) {
                // Runs no time for -1, so a caller that wants all results must pass a target at
                // the top of the frame, where base equals target.
                for (int i = 0; i < want; ++i) {
                    emit_abc(Op::Move, static_cast<uint32_t>(target + i), static_cast<uint32_t>(base + i), 0,
                             at);
                }
            }
            fs_->regTop = regTop;
            // Results beyond the old top are kept reserved, so that the next allocation does not
            // overwrite them.
            if (want > 0 && target + want > fs_->regTop) {
                alloc_reg(at, target + want - fs_->regTop);
            }
            return;
        }
        if (want == 1 && base != target) {
            emit_abc(Op::Move, target, base, 0, at);
        }
        fs_->regTop = regTop;
    }

    // Creates the table with its sizes known in advance, then stores list items in batches and
    // keyed items one at a time.
    void table_expr(AstExprTable* e, uint8_t target) {
        const Location& at        = e->location;
        int             arraySize = 0;
        int             hashSize  = 0;
        for (const auto& item : e->items) {
            if (item.kind == AstExprTable::Item::List) {
                ++arraySize;
            } else {
                ++hashSize;
            }
        }
        // The table is built in a temporary, so that its items may still read the old value of the target.
        int     regTop = fs_->regTop;
        // The top register is a fresh one that no item can read, so the table may be built there
        // directly and the move at the end is saved.
        uint8_t table  = target >= regTop - 1 && target == regTop - 1 ? target : alloc_reg(at);
        // The hash size has only the B byte, so it stops at 255. The counts size the table and do
        // not limit it; a final call counts as one array entry whatever it returns.
        emit_abc(Op::NewTable, table, static_cast<uint32_t>(std::min(hashSize, 255)), 0, at);
        emit_aux(static_cast<uint32_t>(arraySize), at);
        int     pending    = 0;
        uint8_t batch      = 0;
        int     arrayIndex = 1;
        // Stores the waiting list items and frees their registers. With 20 items the first SetList
        // starts at index 1 with C 17, the second at index 17 with C 5. For a final call or `...`
        // C is 0, and the waiting items before it go out in the same instruction.
        auto    flush      = [&](bool multi) {
            if (pending > 0 || multi) {
                emit_abc(Op::SetList, table, batch, multi ? 0 : static_cast<uint32_t>(pending + 1), at);
                emit_aux(static_cast<uint32_t>(arrayIndex), at);
                arrayIndex += pending;
                pending     = 0;
                fs_->regTop = batch;
            }
        };
        for (size_t i = 0; i < e->items.size; ++i) {
            const auto& item = e->items[i];
            if (item.kind == AstExprTable::Item::List) {
                if (pending == 0) {
                    // Finds where the batch begins, then gives the register back so that the first
                    // item takes it. The items of a batch must be adjacent, since SetList stores a
                    // run of registers.
                    batch       = alloc_reg(at);
                    fs_->regTop = batch;
                }
                uint8_t reg = alloc_reg(at);
                if (i + 1 == e->items.size && is_multi(item.value)) {
                    multi_expr(item.value, reg, -1);
                    flush(true);
                    continue;
                }
                expr_to(item.value, reg);
                if (++pending == kSetListBatch) {
                    flush(false);
                }
                continue;
            }
            // Waiting list items stay below this top, and freeing back to it keeps them. A keyed
            // item is stored at once, ahead of list items still waiting: `{10, [1] = 20}` ends
            // with 10 at index 1.
            int itemTop = fs_->regTop;
            if (item.kind == AstExprTable::Item::Record) {
                auto*   key   = item.key->as<AstExprConstantString>();
                uint8_t value = expr_any(item.value);
                emit_abc(Op::SetTableKS, value, table, 0, item.value->location);
                emit_aux(string_constant(std::string_view(key->value.data, key->value.size)), at);
            } else {
                uint8_t key   = expr_any(item.key);
                uint8_t value = expr_any(item.value);
                emit_abc(Op::SetTable, value, table, key, item.value->location);
            }
            fs_->regTop = itemTop;
        }
        flush(false);
        if (table != target) {
            emit_abc(Op::Move, target, table, 0, at);
        }
        fs_->regTop = regTop;
    }

    // Compiles the inner function completely, then emits into the enclosing one the instructions
    // that create its closure.
    void function_expr(AstExprFunction* e, uint8_t target) {
        Function child;
        child.parent          = fs_;
        child.depth           = e->functionDepth;
        child.isvararg        = e->vararg;
        child.debugname       = e->debugname.value != nullptr ? e->debugname.value : "";
        child.out.linedefined = e->location.begin.line + 1;
        Function* parent      = fs_;
        // From here emits, registers and constants belong to the child, until fs_ is set back to
        // parent.
        fs_                   = &child;
        int params            = 0;
        if (e->self != nullptr) {
            // self is the first parameter of a method, matching the object that NameCall places
            // before the written arguments. Parameters take registers from 0 upwards, in order.
            declare_local(e->self, alloc_reg(e->location));
            ++params;
        }
        for (AstLocal* arg : e->args) {
            declare_local(arg, alloc_reg(arg->location));
            ++params;
        }
        child.out.numparams = static_cast<uint8_t>(params);
        if (e->vararg) {
            emit_ad(Op::PrepVarargs, static_cast<uint32_t>(params), 0, e->location);
        }
        // The parameters and the body share one scope that ends with the function. No CloseUpvals
        // is emitted for it; Return ends it.
        for (AstStat* stat : e->body->body) {
            statement(stat);
        }
        emit_abc(Op::Return, 0, 1, 0, e->body->location);
        fs_           = parent;
        // Inner functions finish before the ones around them, which gives protos_ the order the
        // chunk needs, children first.
        uint32_t id   = finish(child);
        uint32_t slot = static_cast<uint32_t>(parent->out.children.size());
        parent->out.children.push_back(id);
        if (slot > 32767) {
            fail(e->location, "the function has more than 32767 inner functions");
        }
        emit_ad(Op::NewClosure, target, static_cast<int32_t>(slot), e->location);
        // The captures follow NewClosure in the order of the child's upvalue indexes. Only the
        // child's `out` was moved away by finish, so its upvalue list can still be read.
        for (AstLocal* local : child.upvalues) {
            // A local of this very function is shared by its register. One from further out must
            // first be an upvalue here, so asking for its index adds it to this function's list,
            // and the enclosing function then captures it in turn. A local used two levels down
            // thus passes through the function between.
            if (local->functionDepth == fs_->depth) {
                emit_abc(Op::Capture, 1, fs_->localReg.at(local), 0, e->location);
            } else {
                emit_abc(Op::Capture, 2, upvalue_index(fs_, local, e->location), 0, e->location);
            }
        }
    }

    // Moves f.out into protos_ and returns its index. Nothing may be emitted into f afterwards.
    uint32_t finish(Function& f) {
        f.out.numupvalues = static_cast<uint8_t>(f.upvalues.size());
        f.out.isvararg    = f.isvararg ? 1 : 0;
        f.out.debugname   = f.debugname;
        protos_.push_back(std::move(f.out));
        return static_cast<uint32_t>(protos_.size() - 1);
    }

    // --- writing
    // ----------------------------------------------------------------------------------------------
    static void put_varint(std::string& out, uint64_t v) {
        do {
            uint8_t byte = v & 0x7f;
            v >>= 7;
            out.push_back(static_cast<char>(byte | (v != 0 ? 0x80 : 0)));
        } while (v != 0);
    }

    // Writes the functions into a separate buffer first, because the string table stands before
    // them in the chunk but is complete only once they have been gone through.
    std::string serialize(uint32_t mainId) {
        std::vector<std::string>                  strings;
        std::unordered_map<std::string, uint32_t> stringIndex;
        // Gives each distinct string a number counted from 1, taken after the push. 0 is left free
        // to mean no name, as for the main function.
        auto                                      intern = [&](const std::string& s) -> uint32_t {
            auto found = stringIndex.find(s);
            if (found != stringIndex.end()) {
                return found->second;
            }
            strings.push_back(s);
            stringIndex.emplace(s, static_cast<uint32_t>(strings.size()));
            return static_cast<uint32_t>(strings.size());
        };
        std::string body;
        put_varint(body, protos_.size());
        for (const ProtoOut& p : protos_) {
            body.push_back(static_cast<char>(p.maxstack));
            body.push_back(static_cast<char>(p.numparams));
            body.push_back(static_cast<char>(p.numupvalues));
            body.push_back(static_cast<char>(p.isvararg));
            put_varint(body, p.code.size());
            for (uint32_t insn : p.code) {
                for (int i = 0; i < 4; ++i) {
                    // Written byte by byte, low byte first, so the chunk does not depend on the
                    // byte order of the machine.
                    body.push_back(static_cast<char>((insn >> (8 * i)) & 0xff));
                }
            }
            put_varint(body, p.constants.size());
            for (const Constant& c : p.constants) {
                body.push_back(static_cast<char>(c.kind));
                if (c.kind == Constant::Boolean) {
                    body.push_back(c.boolean ? 1 : 0);
                } else if (c.kind == Constant::Number) {
                    uint64_t bits;
                    // Copies the bits of the double without converting it, so NaN and -0.0 come
                    // through unchanged.
                    std::memcpy(&bits, &c.number, sizeof bits);
                    for (int i = 0; i < 8; ++i) {
                        body.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
                    }
                } else if (c.kind == Constant::String) {
                    put_varint(body, intern(c.string));
                }
            }
            put_varint(body, p.children.size());
            for (uint32_t child : p.children) {
                put_varint(body, child);
            }
            put_varint(body, p.debugname.empty() ? 0 : intern(p.debugname));
            put_varint(body, p.linedefined);
            // A byte tells whether line numbers follow. Their count is not written, because there
            // is one for each word of code.
            if (options_.debugLevel >= 1) {
                body.push_back(1);
                for (uint32_t line : p.lines) {
                    put_varint(body, line);
                }
            } else {
                body.push_back(0);
            }
        }
        put_varint(body, mainId);

        std::string out;
        out.push_back(static_cast<char>(kBytecodeVersion));
        put_varint(out, strings.size());
        for (const std::string& s : strings) {
            put_varint(out, s.size());
            out += s;
        }
        out += body;
        return out;
    }

    // A reference, not a copy.
    const lua_CompileOptions&     options_;
    std::set<std::string>         disabled_;
    // Set once by run before compiling; captured_since asks it which locals need closing.
    std::unordered_set<AstLocal*> captured_;
    // Finished functions; a function's index here is its id in the chunk.
    std::vector<ProtoOut>         protos_;
    // The function that code is being emitted into. It points to an object on the stack of run or
    // function_expr and is valid only while that call is running.
    Function*                     fs_ = nullptr;
};

std::string error_bytecode(uint32_t line, const std::string& message) {
    std::string out(1, '\0');
    out += ":" + std::to_string(line) + ": " + message;
    return out;
}

}  // namespace

// Returns a chunk in either case: syntax errors and compile limits come back as an error chunk and
// not as an exception. Other exceptions, such as a failed allocation, pass through to the caller.
std::string compile(std::string_view source, const lua_CompileOptions& options) {
    // Owns the tree. It is declared first and so destroyed last, and the finished chunk is a
    // string of its own that refers to nothing in it.
    Allocator    allocator;
    AstNameTable names(allocator);
    ParseResult  parsed = Parser::parse(source, names, allocator);
    if (parsed.root == nullptr) {
        // A missing root means at least one error was recorded; only the first is reported.
        const ParseError& error = parsed.errors.front();
        return error_bytecode(error.location.begin.line + 1, error.message);
    }
    try {
        Compiler compiler(options);
        return compiler.run(parsed.root);
    } catch (const CompileError& error) {
        return error_bytecode(error.location.begin.line + 1, error.message);
    }
}

// Wraps compile for callers that want a plain buffer. The result comes from malloc and is the
// caller's to free; it is not null-terminated and may contain zero bytes, so its length is known
// only from outsize, which must not be null. Null options select the defaults.
char* luau_compile(const char* source, size_t size, lua_CompileOptions* options, size_t* outsize) {
    lua_CompileOptions defaults;
    std::string bytecode = compile(std::string_view(source, size), options != nullptr ? *options : defaults);
    char*       out      = static_cast<char*>(std::malloc(bytecode.size()));
    // Null means the buffer could not be allocated, and outsize is then left unwritten. A source
    // that does not compile still gives a buffer, whose first byte is 0.
    if (out == nullptr) {
        return nullptr;
    }
    std::memcpy(out, bytecode.data(), bytecode.size());
    *outsize = bytecode.size();
    return out;
}

}  // namespace Luau
