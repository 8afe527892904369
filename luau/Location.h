// Places in a script's source: lines and columns count from 0, as the tree keeps them; whoever shows a line
// to a person adds 1 (the lint does).
#pragma once

#include <cstdint>

namespace Luau {

struct Position {
    uint32_t line   = 0;
    uint32_t column = 0;
};

struct Location {
    Position begin;
    Position end;

    Location() = default;
    Location(Position b, Position e) : begin(b), end(e) {}
    // From the start of one place to the end of another: a node spans its first and last tokens.
    Location(const Location& b, const Location& e) : begin(b.begin), end(e.end) {}
};

}  // namespace Luau
