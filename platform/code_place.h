// Where a code address lies: the file of the program or library that holds it and the address's offset
// from that file's load address, which stays the same from run to run where the address itself moves.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// code_place: the holding file's name without its folders ("vantrell") and the offset; false when no
// loaded file holds the address.
bool code_place(const void* address, std::string* file, uint64_t* offset);

}  // namespace plat
