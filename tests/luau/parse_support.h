// Parsing a source for the tests: the tree's dump or the first error with its 1-based line.
#pragma once

#include <string>
#include <string_view>

#include "luau/Parser.h"
#include "tests/luau/ast_dump.h"

namespace luau_test {

struct Parsed {
    bool        ok = false;
    std::string dump;     // when ok
    std::string message;  // when not
    unsigned    line = 0;
};

inline Parsed parse_text(std::string_view source) {
    Luau::Allocator    allocator;
    Luau::AstNameTable names(allocator);
    Luau::ParseResult  result = Luau::Parser::parse(source, names, allocator);
    Parsed             out;
    if (result.root != nullptr && result.errors.empty()) {
        out.ok   = true;
        out.dump = AstDump::of(result.root);
    } else if (!result.errors.empty()) {
        out.message = result.errors.front().message;
        out.line    = result.errors.front().location.begin.line + 1;
    }
    return out;
}

}  // namespace luau_test
