// The program image's writable sections, in place of the Windows image's section table: where the
// program's own globals lie in memory, for the tools that look for game state outside the registered
// tables (the rewind self-test, the allocation probe).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct ProgramSection {
    std::string name;      // as the file names it (".data", ".bss")
    uint8_t*    start;     // in this process
    uint64_t    size;      // bytes in memory
    uint64_t    relative;  // the start relative to the image's load address
};

// writable_program_sections: the sections of the running program's file (/proc/self/exe) that are loaded
// and writable, in section-table order, placed by the load address; empty when the file cannot be read or
// is no 64-bit ELF file. Read once; later calls answer the same list.
const std::vector<ProgramSection>& writable_program_sections();

// program_section_at: the writable section that holds the address, or null.
const ProgramSection* program_section_at(const void* address);

// read_program_bytes: copies bytes of a writable section as they lie, the gaps a sanitizer keeps between
// globals included (an ordinary copy would stop there).
void read_program_bytes(uint8_t* out, const uint8_t* from, uint64_t bytes);

}  // namespace plat
