// The parser of Luau source: recursive descent over the whole grammar (statements, expressions with the
// language's precedence, if-expressions, interpolated strings, compound assignment, `continue`, attributes
// and the whole type grammar, whose annotations, aliases and casts it reads and drops), resolving every name
// to a local (with its function depth and whether it is an upvalue) or a global as it goes.
//
// It stops at the first error: a script is either a whole tree or one message, which is all its callers
// report. Scripts are untrusted, so expressions, blocks and types nest at most kMaxNesting levels (every
// recursive walk of the tree after it relies on that), and the tree itself at most kMaxTreeNesting nodes
// deep.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "luau/Ast.h"
#include "luau/Location.h"

namespace Luau {

struct ParseError {
    Location    location;
    std::string message;
};

struct ParseResult {
    // Null when there was an error.
    AstStatBlock*           root = nullptr;
    std::vector<ParseError> errors;
    // The number of lines of the source.
    size_t lines = 0;
};

// The script's nesting bound: deeper recursion of the parser (expressions, blocks, function bodies, types)
// is an error rather than a stack overflow.
inline constexpr unsigned kMaxNesting = 200;
// The bound on the tree's own depth, which long chains of left-associative operators or suffixes reach
// without recursion in the parser: every walk of the tree recurses once per level.
inline constexpr unsigned kMaxTreeNesting = 1000;

// The message of a script that nests too deeply.
inline constexpr const char* kNestingMessage = "the script nests deeper than 200 levels";

class Parser {
public:
    // parse
    // The tree of the source, made in the allocator with names in the table, or the first error.
    static ParseResult parse(std::string_view source, AstNameTable& names, Allocator& allocator);
};

}  // namespace Luau
