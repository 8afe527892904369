/*
 * Finds the running program's writable sections by reading the section table of its own ELF file
 * and adding the address at which the program was loaded. read_sections does this once, at the
 * first call of writable_program_sections, and program_section_at searches the kept list. The
 * pointers lead into live memory, which read_program_bytes can copy.
 */
#include "platform/program_sections.h"

#include <elf.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

// The main program's load address: the first object dl_iterate_phdr reports is the program itself.
int note_load_address(struct dl_phdr_info* info, size_t, void* data) {
    *static_cast<uintptr_t*>(data) = info->dlpi_addr;
    // A nonzero result stops dl_iterate_phdr, so later libraries do not overwrite the address.
    return 1;
}

bool read_at(std::FILE* file, uint64_t offset, void* out, size_t bytes) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, bytes, file) == bytes;
}

std::vector<ProgramSection> read_sections() {
    std::vector<ProgramSection> sections;
    uintptr_t                   bias = 0;
    dl_iterate_phdr(&note_load_address, &bias);
    std::FILE* file = std::fopen("/proc/self/exe", "rb");
    if (file == nullptr) {
        return sections;
    }
    Elf64_Ehdr header{};
    // The entry size must match because the table is read in one piece as an array of Elf64_Shdr.
    // The last check keeps the index of the names section inside the table and rules out an empty
    // one.
    const bool elf64 = read_at(file, 0, &header, sizeof header) &&
                       std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                       header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr) &&
                       header.e_shstrndx < header.e_shnum;
    std::vector<Elf64_Shdr> table(elf64 ? header.e_shnum : 0);
    if (!elf64 || !read_at(file, header.e_shoff, table.data(), table.size() * sizeof(Elf64_Shdr))) {
        std::fclose(file);
        return sections;
    }
    const Elf64_Shdr& names_header = table[header.e_shstrndx];
    // The extra zero byte ends the last name even if the file's table does not.
    std::vector<char> names(names_header.sh_size + 1, '\0');
    if (!read_at(file, names_header.sh_offset, names.data(), names_header.sh_size)) {
        std::fclose(file);
        return sections;
    }
    std::fclose(file);
    for (const Elf64_Shdr& s : table) {
        // Both flags are needed: SHF_ALLOC alone includes read-only data, and a section without it
        // has no place in memory.
        if ((s.sh_flags & (SHF_WRITE | SHF_ALLOC)) != (SHF_WRITE | SHF_ALLOC) || s.sh_size == 0 ||
            s.sh_name >= names_header.sh_size) {
            continue;
        }
        // Thread-local sections are templates, not the memory any thread uses.
        if ((s.sh_flags & SHF_TLS) != 0) {
            continue;
        }
        // A load address of 0x10000 and a section address of 0x4000 give a start of 0x14000, while
        // the relative address stays 0x4000.
        sections.push_back(ProgramSection{std::string(names.data() + s.sh_name),
                                          reinterpret_cast<uint8_t*>(bias + s.sh_addr), s.sh_size,
                                          s.sh_addr});
    }
    return sections;
}

}  // namespace

const std::vector<ProgramSection>& writable_program_sections() {
    // The static is initialized once, even when several threads make the first call together, and
    // pointers to its entries stay valid until the program ends.
    static const std::vector<ProgramSection> sections = read_sections();
    return sections;
}

#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
void read_program_bytes(uint8_t* out, const uint8_t* from, uint64_t bytes) {
    // Byte by byte through volatile reads: the compiler must not turn this into a memcpy, which the sanitizer
    // checks.
    const volatile uint8_t* in = from;
    for (uint64_t i = 0; i < bytes; ++i) {
        out[i] = in[i];
    }
}

const ProgramSection* program_section_at(const void* address) {
    const auto* at = static_cast<const uint8_t*>(address);
    for (const ProgramSection& s : writable_program_sections()) {
        // The end is exclusive, so an address just past a section may belong to the next one.
        if (at >= s.start && at < s.start + s.size) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace plat
