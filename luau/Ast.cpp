/*
 * Provides the arena behind the syntax tree, the interning of names into it, the spelling of
 * binary operators and the recursive walk over the nodes. Memory is handed out by moving an offset
 * through the last block, and interned text is copied into the same arena, so names live as long
 * as the nodes. In the walk a node hands itself to the visitor, whose answer decides whether the
 * node passes that visitor on to its children. Nothing is called back once the children are done.
 */
#include "luau/Ast.h"

#include <algorithm>

namespace Luau {

void* Allocator::allocate(size_t size) {
    // Every node and array is aligned for its widest member (a double or a pointer).
    constexpr size_t kAlign = alignof(std::max_align_t);
    // The mask rounds up because the alignment is a power of two: with 16, a request of 20 becomes
    // (20 + 15) & ~15 = 32. Rounded sizes also keep used_ aligned for the next request.
    size                    = (size + kAlign - 1) & ~(kAlign - 1);
    if (size > kBlockSize / 4) {
        // A big array (a long table constructor's items) gets a block of its own, put before the current
        // block so that the current block's rest still serves the next small node.
        auto  big = std::make_unique<unsigned char[]>(size);
        void* out = big.get();
        // If this is the first block it does end up last, but used_ still equals capacity_, so the
        // next node opens a fresh block rather than writing into this one.
        blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(big));
        return out;
    }
    // With used_ at 60000, a request of 8000 gives 68000 > 65536, so the last 5536 bytes are given
    // up.
    if (used_ + size > capacity_) {
        blocks_.push_back(std::make_unique<unsigned char[]>(kBlockSize));
        used_     = 0;
        capacity_ = kBlockSize;
    }
    void* out = blocks_.back().get() + used_;
    used_ += size;
    return out;
}

AstName AstNameTable::intern(std::string_view text) {
    auto found = names_.find(text);
    if (found != names_.end()) {
        return found->second;
    }
    // The extra byte holds the terminator that AstName's strcmp comparison relies on.
    char* copy = static_cast<char*>(allocator_.allocate(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    AstName name{copy};
    // The key must view the arena copy, since the caller's text may not outlive the table.
    names_.emplace(std::string_view(copy, text.size()), name);
    return name;
}

const char* binary_op_text(AstExprBinary::Op op) {
    static const char* const kTexts[] = {"+",  "-",  "*", "/",  "//", "%",  "^",   "..",
                                         "~=", "==", "<", "<=", ">",  ">=", "and", "or"};
    // kTexts follows the order of Op, so a new operator needs its text at the same position:
    // FloorDiv is 4 and gives "//".
    return op < AstExprBinary::Op__Count ? kTexts[op] : "?";
}

// Each node visits its children in source order when the visitor's visit of it returns true.

void AstExprGroup::visit(AstVisitor* v) {
    // The static type of this picks the visitor's overload, which is why each node type repeats
    // this call itself.
    if (v->visit(this)) {
        expr->visit(v);
    }
}
void AstExprConstantNil::visit(AstVisitor* v) {
    v->visit(this);
}
void AstExprConstantBool::visit(AstVisitor* v) {
    v->visit(this);
}
void AstExprConstantNumber::visit(AstVisitor* v) {
    v->visit(this);
}
void AstExprConstantString::visit(AstVisitor* v) {
    v->visit(this);
}
void AstExprLocal::visit(AstVisitor* v) {
    v->visit(this);
}
void AstExprGlobal::visit(AstVisitor* v) {
    v->visit(this);
}
void AstExprVarargs::visit(AstVisitor* v) {
    v->visit(this);
}

void AstExprCall::visit(AstVisitor* v) {
    if (v->visit(this)) {
        // In a:b(x) the receiver a is reached through func, as args holds only x.
        func->visit(v);
        for (AstExpr* arg : args) {
            arg->visit(v);
        }
    }
}

void AstExprIndexName::visit(AstVisitor* v) {
    if (v->visit(this)) {
        expr->visit(v);
    }
}

void AstExprIndexExpr::visit(AstVisitor* v) {
    if (v->visit(this)) {
        expr->visit(v);
        index->visit(v);
    }
}

void AstExprFunction::visit(AstVisitor* v) {
    if (v->visit(this)) {
        // Parameters are AstLocal, not nodes, so a visitor reads them from the function node.
        body->visit(v);
    }
}

void AstExprTable::visit(AstVisitor* v) {
    if (v->visit(this)) {
        for (const Item& item : items) {
            // A positional item such as { value } has no key.
            if (item.key != nullptr) {
                item.key->visit(v);
            }
            item.value->visit(v);
        }
    }
}

void AstExprUnary::visit(AstVisitor* v) {
    if (v->visit(this)) {
        expr->visit(v);
    }
}

void AstExprBinary::visit(AstVisitor* v) {
    if (v->visit(this)) {
        left->visit(v);
        right->visit(v);
    }
}

void AstExprIfElse::visit(AstVisitor* v) {
    if (v->visit(this)) {
        condition->visit(v);
        trueExpr->visit(v);
        falseExpr->visit(v);
    }
}

void AstExprInterpString::visit(AstVisitor* v) {
    if (v->visit(this)) {
        for (AstExpr* e : expressions) {
            e->visit(v);
        }
    }
}

void AstStatBlock::visit(AstVisitor* v) {
    if (v->visit(this)) {
        for (AstStat* stat : body) {
            stat->visit(v);
        }
    }
}

void AstStatIf::visit(AstVisitor* v) {
    if (v->visit(this)) {
        condition->visit(v);
        thenbody->visit(v);
        if (elsebody != nullptr) {
            elsebody->visit(v);
        }
    }
}

void AstStatWhile::visit(AstVisitor* v) {
    if (v->visit(this)) {
        condition->visit(v);
        body->visit(v);
    }
}

void AstStatRepeat::visit(AstVisitor* v) {
    if (v->visit(this)) {
        // The body goes first because the condition can use locals declared in it.
        body->visit(v);
        condition->visit(v);
    }
}

void AstStatBreak::visit(AstVisitor* v) {
    v->visit(this);
}
void AstStatContinue::visit(AstVisitor* v) {
    v->visit(this);
}

void AstStatReturn::visit(AstVisitor* v) {
    if (v->visit(this)) {
        for (AstExpr* e : list) {
            e->visit(v);
        }
    }
}

void AstStatExpr::visit(AstVisitor* v) {
    if (v->visit(this)) {
        expr->visit(v);
    }
}

void AstStatLocal::visit(AstVisitor* v) {
    if (v->visit(this)) {
        // Only the initialisers are walked; the declared locals are not nodes.
        for (AstExpr* e : values) {
            e->visit(v);
        }
    }
}

void AstStatFor::visit(AstVisitor* v) {
    if (v->visit(this)) {
        from->visit(v);
        to->visit(v);
        if (step != nullptr) {
            step->visit(v);
        }
        body->visit(v);
    }
}

void AstStatForIn::visit(AstVisitor* v) {
    if (v->visit(this)) {
        for (AstExpr* e : values) {
            e->visit(v);
        }
        body->visit(v);
    }
}

void AstStatAssign::visit(AstVisitor* v) {
    if (v->visit(this)) {
        // Targets arrive through the same overloads as values, so a visitor that must tell writes
        // from reads has to handle the assignment node itself.
        for (AstExpr* e : vars) {
            e->visit(v);
        }
        for (AstExpr* e : values) {
            e->visit(v);
        }
    }
}

void AstStatCompoundAssign::visit(AstVisitor* v) {
    if (v->visit(this)) {
        var->visit(v);
        value->visit(v);
    }
}

void AstStatFunction::visit(AstVisitor* v) {
    if (v->visit(this)) {
        // Unlike a local function's name, this one is an expression and is walked.
        name->visit(v);
        func->visit(v);
    }
}

void AstStatLocalFunction::visit(AstVisitor* v) {
    if (v->visit(this)) {
        func->visit(v);
    }
}

}  // namespace Luau
