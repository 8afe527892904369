/*
 * Parses a script with the Luau front end, walks its tree for what the rules refuse, and lists the
 * functions it gives global names. lint_script drives it: parser errors go straight into the
 * caller's diagnostics, and the walk runs only when there are none. The walk counts the function
 * bodies around each node, so that writes are judged only inside functions, where
 * describe_write_root decides whether the changed value outlives the call. The verdict is read
 * from the growth of the diagnostics list, so a refusal that is not appended there does not count.
 */
#include "port/data/port_script_lint.h"

#include <algorithm>
#include <cstring>

#include "luau/Parser.h"

namespace {

const char kPowerMessage[] =
    "^ is the system's power function, which differs between machines: multiply, or use vq.pow(x, n)";

// The system's libraries and loaders: what a game must not reach, since it has no clock, files or system of
// its own and must play the same on every machine.
const char* const kForbiddenGlobals[] = {
    "os",      "io",      "debug",      "buffer", "coroutine", "vector",   "collectgarbage", "gcinfo",
    "getfenv", "setfenv", "loadstring", "load",   "dofile",    "loadfile", "require",        "newproxy"};

}  // namespace

Lint::~Lint() = default;

void Lint::lint_report(const Luau::Location& location, std::string message) {
    LintDiagnostic d;
    d.begin_line   = int(location.begin.line) + 1;
    d.begin_column = int(location.begin.column);
    d.end_line     = int(location.end.line) + 1;
    d.end_column   = int(location.end.column);
    d.message      = std::move(message);
    diagnostics_.push_back(std::move(d));
}

void Lint::lint_check_write(const Luau::AstExpr* target) {
    std::string root = describe_write_root(target);
    if (!root.empty()) {
        lint_report(target->location,
                    "a function cannot change " + root +
                        ", which would outlive the call: keep values with vq.set or vq.game_set");
    }
}

bool Lint::visit(Luau::AstStatFunction* node) {
    // At depth 0 the script is still setting itself up, so naming a global function there is
    // allowed. The same statement inside a function body would replace the global during a call.
    if (depth_ > 0) {
        lint_check_write(node->name);
    }
    // The function is walked here by hand, so the false below keeps the visitor from walking it
    // again and reporting its findings twice.
    node->func->visit(this);
    return false;
}

bool Lint::visit(Luau::AstStatCompoundAssign* node) {
    if (depth_ > 0) {
        lint_check_write(node->var);
    }
    // x ^= 2 holds no AstExprBinary node, so the check on binary expressions would not see it.
    if (node->op == Luau::AstExprBinary::Pow) {
        lint_report(node->location, kPowerMessage);
    }
    return true;
}

bool Lint::visit(Luau::AstStatAssign* node) {
    if (depth_ > 0) {
        // In a, t.n = 1, 2 both targets are judged, each with its own diagnostic. The values are
        // reached afterwards through the visitor's normal walk.
        for (const Luau::AstExpr* var : node->vars) {
            lint_check_write(var);
        }
    }
    return true;
}

bool Lint::visit(Luau::AstExprBinary* node) {
    if (node->op == Luau::AstExprBinary::Pow) {
        lint_report(node->location, kPowerMessage);
    }
    return true;
}

bool Lint::visit(Luau::AstExprFunction* node) {
    // The count is raised only around the body and lowered again after it, so statements that
    // follow the function are judged at their own depth. A function inside a function has its body
    // walked at depth 2.
    ++depth_;
    node->body->visit(this);
    --depth_;
    return false;
}

bool Lint::visit(Luau::AstExprGlobal* node) {
    for (const char* name : kForbiddenGlobals) {
        // Only names the parser resolved as globals arrive here: after local os = 1, a use of os
        // is an AstExprLocal and passes.
        if (node->name == name) {
            lint_report(node->location,
                        std::string(name) +
                            " is not in a mod's scripts: a game has no clock, files or system of its "
                            "own, and plays the same on every machine");
            break;
        }
    }
    return true;
}

std::string describe_write_root(const Luau::AstExpr* target) {
    const Luau::AstExpr* at = target;
    for (;;) {
        // Both kinds of index are peeled off from the outside: t.a[i].b goes to t.a[i], then t.a,
        // then t. What is left decides whether the write is reported.
        if (const auto* index = at->as<Luau::AstExprIndexName>()) {
            at = index->expr;
        } else if (const auto* index = at->as<Luau::AstExprIndexExpr>()) {
            at = index->expr;
        } else {
            break;
        }
    }
    if (const auto* global = at->as<Luau::AstExprGlobal>()) {
        return std::string("the global ") + global->name.value;
    }
    if (const auto* local = at->as<Luau::AstExprLocal>()) {
        // Both conditions are needed. With local t at the script's top, t.n = 1 inside a function
        // is named here; a local captured from an enclosing function has a functionDepth above 0
        // and passes, since it belongs to that call's closures.
        if (local->upvalue && local->local->functionDepth == 0) {
            return std::string("the script's local ") + local->local->name.value;
        }
    }
    return {};
}

std::string function_params_text(const Luau::AstExprFunction* function) {
    std::string out;
    for (const Luau::AstLocal* arg : function->args) {
        if (!out.empty()) {
            out += ", ";
        }
        out += arg->name.value;
    }
    if (function->vararg) {
        out += out.empty() ? "..." : ", ...";
    }
    return out;
}

bool lint_script(std::string_view source, std::vector<LintDiagnostic>& diagnostics,
                 std::vector<ScriptFunctionInfo>& functions) {
    const size_t before = diagnostics.size();
    if (source.size() > kMaxScriptBytes) {
        LintDiagnostic d;
        d.begin_line = d.end_line = 1;
        d.message                 = "the script is larger than 64 MiB";
        diagnostics.push_back(std::move(d));
        return false;
    }
    // A fresh allocator and name table per file: the tree goes when the lint is done with it.
    Luau::Allocator    allocator;
    // The tree and its names live in these two, so whatever leaves this function is copied into
    // std::string first.
    Luau::AstNameTable names(allocator);
    Luau::ParseResult  parsed = Luau::Parser::parse(source, names, allocator);
    Lint               lint(diagnostics);
    for (const Luau::ParseError& error : parsed.errors) {
        lint.lint_report(error.location, error.message);
    }
    if (parsed.root == nullptr) {
        return false;
    }
    // A tree recovered from a failed parse is not judged by the rules, but its top-level functions
    // are still listed below when the parser returned a root.
    if (parsed.errors.empty()) {
        parsed.root->visit(&lint);
    }
    // Only the root block's own statements are looked at. A local function, function t.f() or a
    // function inside an if block is not listed, because none of them is a direct definition of a
    // global name.
    for (const Luau::AstStat* stat : parsed.root->body) {
        const int line = int(stat->location.begin.line) + 1;
        if (const auto* function = stat->as<Luau::AstStatFunction>()) {
            if (const auto* global = function->name->as<Luau::AstExprGlobal>()) {
                functions.push_back(ScriptFunctionInfo{
                    global->name.value, function_params_text(function->func), line, {}, 0});
            }
        } else if (const auto* assign = stat->as<Luau::AstStatAssign>()) {
            // Names and values pair by position and either side may be longer: in a, b =
            // function() end only a has a function to record.
            const size_t count = std::min(assign->vars.size, assign->values.size);
            for (size_t i = 0; i < count; ++i) {
                const auto* global = assign->vars[i]->as<Luau::AstExprGlobal>();
                const auto* value  = assign->values[i]->as<Luau::AstExprFunction>();
                if (global != nullptr && value != nullptr) {
                    functions.push_back(
                        ScriptFunctionInfo{global->name.value, function_params_text(value), line, {}, 0});
                }
            }
        }
    }
    // The list may already hold diagnostics of earlier scripts, so only growth during this call
    // counts: 3 before and 3 after is a pass.
    return diagnostics.size() == before;
}
