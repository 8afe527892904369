// A syntax tree as text, for the parser's stored dumps: one statement a line with its place
// (line:column-line:column, 1-based lines), indented under the statement that holds it; expressions inline
// as prefix forms. Names show how they resolved: (global x), (local x D) for a local declared at function
// depth D, (upvalue x D) for one of an enclosing function.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>

#include "luau/Ast.h"

namespace luau_test {

// Walks a tree recursively in two ways: stat and block write lines to out_, while expr returns its
// text for the statement to place in its own line. A function expression needs lines of its own in
// the middle of that, so its body is collected in pending_ and written by the next call of line.
// All state is in the instance that of creates for one dump.
class AstDump {
public:
    static std::string of(Luau::AstStatBlock* root) {
        AstDump dump;
        // The root block gets no line of its own; its statements start at the margin, and an empty
        // tree gives an empty text.
        dump.block(root, 0);
        return dump.out_;
    }

private:
    static std::string place(const Luau::Location& l) {
        return std::to_string(l.begin.line + 1) + ":" + std::to_string(l.begin.column) + "-" +
               std::to_string(l.end.line + 1) + ":" + std::to_string(l.end.column);
    }

    static std::string quoted(const Luau::AstArray<char>& s) {
        std::string out = "\"";
        for (size_t i = 0; i < s.size; ++i) {
            // The byte is made unsigned first: where char is signed, bytes from 0x80 up would be
            // negative, count as below 0x20 and print with extra digits. As it is, a byte 0xC3
            // prints as \xC3.
            unsigned char c = static_cast<unsigned char>(s.data[i]);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c == '\n') {
                // A raw newline would break the rule of one line for a statement.
                out += "\\n";
            } else if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
        return out + "\"";
    }

    static std::string number(double v) {
        char buffer[64];
        // to_chars gives the shortest text that reads back as the same double, whatever the
        // locale: 0.1 stays "0.1", and 100000 becomes "1e+05". The text isn't null-terminated, so
        // the string is built from the end pointer.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        return std::string(buffer, end);
    }

    // A statement's line, then the bodies of the functions written in it.
    void line(int indent, const std::string& text) {
        // The caller's text is complete before this runs, so any function bodies met while
        // building it already wait in pending_, indented and ending in newlines. They must follow
        // the line and be cleared, or they would appear again under the next statement.
        out_ += std::string(size_t(indent) * 2, ' ') + text + "\n" + pending_;
        pending_.clear();
    }

    // Writes nothing for the block itself; the caller has already written the line it belongs
    // under and passes the deeper indent.
    void block(Luau::AstStatBlock* b, int indent) {
        for (Luau::AstStat* s : b->body) {
            stat(s, indent);
        }
    }

    // The items are dumped one after another, so the bodies of several functions in one list come
    // out in source order. An empty list gives an empty text, which callers test to leave out
    // separators.
    std::string list(const Luau::AstArray<Luau::AstExpr*>& items, int indent) {
        std::string out;
        for (size_t i = 0; i < items.size; ++i) {
            out += (i ? " " : "") + expr(items[i], indent);
        }
        return out;
    }

    static std::string locals(const Luau::AstArray<Luau::AstLocal*>& vars) {
        std::string out;
        for (size_t i = 0; i < vars.size; ++i) {
            // A declaration has the form name@depth, such as "x@0", unlike a use, which expr
            // prints in parentheses.
            out += (i ? " " : "") + std::string(vars[i]->name.value) + "@" +
                   std::to_string(vars[i]->functionDepth);
        }
        return out;
    }

    void stat(Luau::AstStat* s, int indent) {
        using namespace Luau;
        std::string at = place(s->location) + " ";
        if (auto* n = s->as<AstStatBlock>()) {
            line(indent, at + "do");
            block(n, indent + 1);
        } else if (auto* n = s->as<AstStatIf>()) {
            line(indent, at + "if " + expr(n->condition, indent));
            block(n->thenbody, indent + 1);
            if (n->elsebody != nullptr) {
                // The else line has no place. An elseif is not a block but another if statement,
                // so it goes through stat and appears as a nested "if" one level below the "else",
                // with its own place.
                line(indent, "else");
                if (auto* b = n->elsebody->as<AstStatBlock>()) {
                    block(b, indent + 1);
                } else {
                    stat(n->elsebody, indent + 1);
                }
            }
        } else if (auto* n = s->as<AstStatWhile>()) {
            line(indent, at + "while " + expr(n->condition, indent));
            block(n->body, indent + 1);
        } else if (auto* n = s->as<AstStatRepeat>()) {
            line(indent, at + "repeat");
            block(n->body, indent + 1);
            // The condition is dumped after the body, as in the source, so the body of a function
            // written in it lands under the "until" line.
            line(indent, "until " + expr(n->condition, indent));
        } else if (s->is<AstStatBreak>()) {
            line(indent, at + "break");
        } else if (s->is<AstStatContinue>()) {
            line(indent, at + "continue");
        } else if (auto* n = s->as<AstStatReturn>()) {
            // A return without values ends right after the word, with no trailing space.
            line(indent, at + "return" + (n->list.size ? " " + list(n->list, indent) : ""));
        } else if (auto* n = s->as<AstStatExpr>()) {
            line(indent, at + "expr " + expr(n->expr, indent));
        } else if (auto* n = s->as<AstStatLocal>()) {
            line(indent,
                 at + "local " + locals(n->vars) + (n->values.size ? " = " + list(n->values, indent) : ""));
        } else if (auto* n = s->as<AstStatFor>()) {
            // The step is null when the source gives none, and then only the two bounds are
            // printed; a default of 1 isn't filled in.
            line(indent, at + "for " + std::string(n->var->name.value) + "@" +
                             std::to_string(n->var->functionDepth) + " = " + expr(n->from, indent) + " " +
                             expr(n->to, indent) + (n->step ? " " + expr(n->step, indent) : ""));
            block(n->body, indent + 1);
        } else if (auto* n = s->as<AstStatForIn>()) {
            line(indent, at + "for " + locals(n->vars) + " in " + list(n->values, indent));
            block(n->body, indent + 1);
        } else if (auto* n = s->as<AstStatAssign>()) {
            line(indent, at + "assign " + list(n->vars, indent) + " = " + list(n->values, indent));
        } else if (auto* n = s->as<AstStatCompoundAssign>()) {
            line(indent, at + "compound " + binary_op_text(n->op) + "= " + expr(n->var, indent) + " " +
                             expr(n->value, indent));
        } else if (auto* n = s->as<AstStatFunction>()) {
            line(indent, at + "function " + expr(n->name, indent) + " " + expr(n->func, indent));
        } else if (auto* n = s->as<AstStatLocalFunction>()) {
            line(indent, at + "local-function " + std::string(n->name->name.value) + "@" +
                             std::to_string(n->name->functionDepth) + " " + expr(n->func, indent));
        } else {
            // Statement kinds not handled above still get a line with their place, so they show in
            // the dump instead of vanishing.
            line(indent, at + "?");
        }
    }

    // The indent is that of the statement holding the expression and is passed on unchanged
    // through nested expressions. Only a function uses it, to put its body one level below the
    // statement however deep in the expression it stands.
    std::string expr(Luau::AstExpr* e, int indent) {
        using namespace Luau;
        // Parentheses are kept in the dump because they matter in the language: (f()) yields one
        // value where f() may yield several.
        if (auto* n = e->as<AstExprGroup>()) {
            return "(group " + expr(n->expr, indent) + ")";
        }
        if (e->is<AstExprConstantNil>()) {
            return "nil";
        }
        if (auto* n = e->as<AstExprConstantBool>()) {
            return n->value ? "true" : "false";
        }
        if (auto* n = e->as<AstExprConstantNumber>()) {
            return number(n->value);
        }
        if (auto* n = e->as<AstExprConstantString>()) {
            return quoted(n->value);
        }
        if (auto* n = e->as<AstExprLocal>()) {
            return std::string(n->upvalue ? "(upvalue " : "(local ") + n->local->name.value + " " +
                   std::to_string(n->local->functionDepth) + ")";
        }
        if (auto* n = e->as<AstExprGlobal>()) {
            return std::string("(global ") + n->name.value + ")";
        }
        if (e->is<AstExprVarargs>()) {
            return "...";
        }
        if (auto* n = e->as<AstExprCall>()) {
            // The arguments are dumped before the called expression, so if both contain functions,
            // the bodies from the arguments come first below the line, though the text of the
            // callee stands first in it.
            std::string args = list(n->args, indent);
            return std::string(n->self ? "(method-call " : "(call ") + expr(n->func, indent) +
                   (args.empty() ? "" : " ") + args + ")";
        }
        if (auto* n = e->as<AstExprIndexName>()) {
            // op is the single character between the object and the name, so t.x prints as "(.
            // (global t) x)".
            return std::string("(") + n->op + " " + expr(n->expr, indent) + " " + n->index.value + ")";
        }
        if (auto* n = e->as<AstExprIndexExpr>()) {
            return "(index " + expr(n->expr, indent) + " " + expr(n->index, indent) + ")";
        }
        if (auto* n = e->as<AstExprFunction>()) {
            std::string head = "(function";
            for (AstName a : n->attributes) {
                head += std::string(" @") + a.value;
            }
            // An anonymous function has a null name, which must not reach the string.
            if (n->debugname.value != nullptr) {
                head += std::string(" ") + n->debugname.value;
            }
            head += " depth=" + std::to_string(n->functionDepth) + " [";
            // The implicit self isn't among args, so it is added by hand: function t:m(a) shows
            // "[self a]".
            std::string params = n->self ? "self" : "";
            for (AstLocal* a : n->args) {
                params += (params.empty() ? "" : " ") + std::string(a->name.value);
            }
            if (n->vararg) {
                params += params.empty() ? "..." : " ...";
            }
            head += params + "]";
            // The body's lines go below the statement's, one level deeper; the function closes on the line.
            std::string savedOut     = std::move(out_);
            std::string savedPending = std::move(pending_);
            out_.clear();
            pending_.clear();
            block(n->body, indent + 1);
            std::string body = std::move(out_);
            out_             = std::move(savedOut);
            // The body goes behind those already waiting, so two functions in one local statement
            // keep their order below it. A function nested in this body is already in place,
            // written under its own statement.
            pending_         = std::move(savedPending) + body;
            return head + ")";
        }
        if (auto* n = e->as<AstExprTable>()) {
            std::string out = "(table";
            for (const AstExprTable::Item& item : n->items) {
                if (item.kind == AstExprTable::Item::List) {
                    out += " " + expr(item.value, indent);
                } else if (item.kind == AstExprTable::Item::Record) {
                    // A record key prints bare and a general key as an expression in brackets: {x
                    // = 1, ["y"] = 2, 3} gives (table x=1 ["y"]=2 3).
                    out += " " + std::string(item.key->as<AstExprConstantString>()->value.data) + "=" +
                           expr(item.value, indent);
                } else {
                    out += " [" + expr(item.key, indent) + "]=" + expr(item.value, indent);
                }
            }
            return out + ")";
        }
        if (auto* n = e->as<AstExprUnary>()) {
            // Indexed by the operator's enum value, so the order must stay the same as in the
            // enum: Not, Minus, Len.
            static const char* const kOps[] = {"not", "-", "#"};
            return std::string("(") + kOps[n->op] + " " + expr(n->expr, indent) + ")";
        }
        if (auto* n = e->as<AstExprBinary>()) {
            return std::string("(") + binary_op_text(n->op) + " " + expr(n->left, indent) + " " +
                   expr(n->right, indent) + ")";
        }
        if (auto* n = e->as<AstExprIfElse>()) {
            return "(if " + expr(n->condition, indent) + " " + expr(n->trueExpr, indent) + " " +
                   expr(n->falseExpr, indent) + ")";
        }
        if (auto* n = e->as<AstExprInterpString>()) {
            std::string out = "(interp";
            // There is one more text piece than there are expressions, so the last piece has none
            // after it: `a{x}b` gives (interp "a" {(global x)} "b").
            for (size_t i = 0; i < n->strings.size; ++i) {
                out += " " + quoted(n->strings[i]);
                if (i < n->expressions.size) {
                    out += " {" + expr(n->expressions[i], indent) + "}";
                }
            }
            return out + ")";
        }
        return "?";
    }

    // The finished lines; while a function is being dumped, only the lines of its body so far.
    std::string out_;
    // Function bodies waiting for the line of the statement that contains them; empty again once
    // that line is written.
    std::string pending_;
};

}  // namespace luau_test
