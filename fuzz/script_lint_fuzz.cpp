// Feeds arbitrary bytes to the lint a mod's script passes before it is compiled: parsed by our Luau front end
// and walked by the rules. A script with no diagnostic parsed; every diagnostic has a message and lines
// from 1, and every top-level function found has a name and a line.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "port/data/port_script_lint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The lint's own cap is far above what a fuzzer's input reaches; deep nesting is the parser's to bound.
    const std::string_view          source(reinterpret_cast<const char*>(data), size);
    std::vector<LintDiagnostic>     diagnostics;
    std::vector<ScriptFunctionInfo> functions;
    const bool                      clean = lint_script(source, diagnostics, functions);
    if (clean != diagnostics.empty()) {
        std::abort();
    }
    for (const LintDiagnostic& d : diagnostics) {
        if (d.message.empty() || d.begin_line < 1 || d.end_line < d.begin_line) {
            std::abort();
        }
    }
    for (const ScriptFunctionInfo& f : functions) {
        if (f.name.empty() || f.line < 1) {
            std::abort();
        }
    }
    return 0;
}
