// The lint a mod's script file passes before it is compiled. It refuses what would make a game play
// differently on different machines, or keep state where saving and rewinding cannot see it: the ^ operator
// (the runtime library's power function), the system's libraries and loaders, and functions that write into
// globals or into the script's top-level locals. The same pass lists the script's top-level functions, by
// which the hooks of types.json find theirs. It walks the tree of our Luau front end with its visitor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "luau/Ast.h"

// A source longer than this never reaches the parser: scripts are untrusted, and no mod's script comes near.
inline constexpr size_t kMaxScriptBytes = 64u * 1024u * 1024u;

struct LintDiagnostic {
    int         begin_line   = 0;  // 1-based
    int         begin_column = 0;  // as the parser gives it (from 0)
    int         end_line     = 0;  // 1-based
    int         end_column   = 0;
    std::string message;
};

struct ScriptFunctionInfo {
    std::string name;
    std::string params;    // function_params_text of the function
    int         line = 0;  // 1-based
    // The file that gives the function and the data load that brought it; the lint leaves both unset.
    std::string file;
    int32_t     source = 0;
};

// Lint
// The walk that applies the rules; depth counts the function bodies around the node being visited (0 at the
// script's top). Every node it does not override is visited as the visitor does: its children in order.
class Lint : public Luau::AstVisitor {
public:
    explicit Lint(std::vector<LintDiagnostic>& diagnostics) : diagnostics_(diagnostics) {}
    ~Lint() override;

    using Luau::AstVisitor::visit;
    bool visit(Luau::AstStatFunction* node) override;
    bool visit(Luau::AstStatCompoundAssign* node) override;
    bool visit(Luau::AstStatAssign* node) override;
    bool visit(Luau::AstExprBinary* node) override;
    bool visit(Luau::AstExprFunction* node) override;
    bool visit(Luau::AstExprGlobal* node) override;

    // lint_report
    // Appends a diagnostic at the location, its lines made 1-based.
    void lint_report(const Luau::Location& location, std::string message);
    // lint_check_write
    // Reports a write into the target when its root outlives the call (describe_write_root is not empty).
    void lint_check_write(const Luau::AstExpr* target);

private:
    std::vector<LintDiagnostic>& diagnostics_;
    int                          depth_ = 0;
};

// lint_script
// Parses and lints a script's source, appending what it finds to diagnostics (a parse error alone when the
// source does not parse) and the script's top-level functions to functions; true when nothing was reported.
bool lint_script(std::string_view source, std::vector<LintDiagnostic>& diagnostics,
                 std::vector<ScriptFunctionInfo>& functions);

// describe_write_root
// What a write into the target would change beyond the call ("the global count", "the script's local t"),
// found from the root of its fields and indexes; empty when the write stays inside the call or its closures.
std::string describe_write_root(const Luau::AstExpr* target);

// function_params_text
// The parameter names joined by ", ", then "..." for a vararg function ("e", "e, ...", "..."); empty when
// there are none.
std::string function_params_text(const Luau::AstExprFunction* function);
