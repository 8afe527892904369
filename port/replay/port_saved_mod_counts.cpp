/*
 * Saves and restores the counts of the unit types a mod adds, as one compressed block inside a
 * tagged section. The table in memory has a fixed number of rows for each kind, while the block
 * packs just the rows of the types in use, so both directions copy kind by kind through a buffer.
 * When a section is present, the reader checks type count, byte count, block and section length in
 * that order and touches the table after the last check.
 */
#include "port/replay/port_saved_mod_counts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/saved_values.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/record/PlayerTables.h"
#include "port/formats/port_formats.h"

namespace {

constexpr uint32_t kTagModCounts   = save_section_tag("VQUM");
constexpr uint16_t kSectionVersion = 1;

// The mod unit types of the running game: 0 without any.
uint32_t game_mod_types() {
    // With 260 unit types and the first mod type at 256 this gives 4. A count at or below the
    // first mod type gives 0, not a negative number turned unsigned.
    const int32_t types = std::min<int32_t>(unit_type_count(), kUnitTypeRoom);
    return types > kFirstModUnitType ? static_cast<uint32_t>(types - kFirstModUnitType) : 0;
}

// The block's bytes for T types: each kind's T rows of 65 slots.
uint64_t block_bytes(uint32_t types) {
    // Widened to 64 bits before the first multiplication. Four types give 4 x 4 x 65 x 4 = 4160
    // bytes.
    return static_cast<uint64_t>(kModCountKinds) * types * kMaxPlayerSlots * sizeof(uint32_t);
}

uint32_t* kind_rows(uint32_t kind) {
    // The stride is the table's full room of kModUnitTypes rows, not the types in use, so a kind
    // starts at the same place whatever mod is loaded.
    return mod_unit_count_table() + static_cast<size_t>(kind) * kModUnitTypes * kMaxPlayerSlots;
}

bool fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

}  // namespace

bool write_mod_unit_counts(FILE* file, std::string* error) {
    const uint32_t types = game_mod_types();
    if (types == 0) {
        return true;
    }
    const size_t          row_words = static_cast<size_t>(types) * kMaxPlayerSlots;
    std::vector<uint32_t> words(kModCountKinds * row_words);
    for (uint32_t kind = 0; kind < kModCountKinds; ++kind) {
        std::memcpy(words.data() + kind * row_words, kind_rows(kind), row_words * sizeof(uint32_t));
    }
    const uint64_t bytes = block_bytes(types);
    if (begin_save_section(file, kTagModCounts) != 1 || !write_saved_u32(file, types) ||
        !write_saved_u32(file, static_cast<uint32_t>(bytes)) ||
        write_compressed_block(words.data(), bytes, file) == 0) {
        return fail(error, "the players' counts of the mod's unit types could not be written");
    }
    return true;
}

bool read_mod_unit_counts(FILE* file, std::string* error) {
    // Negative stands for a damaged section, 0 for an absent one and anything else for one opened,
    // as the branches below take it.
    const int opened = open_save_section(file, kTagModCounts);
    if (opened < 0) {
        return fail(error, "the saved game's VQUM section is damaged");
    }
    const size_t table_words = static_cast<size_t>(kModCountKinds) * kModUnitTypes * kMaxPlayerSlots;
    if (opened == 0) {
        // A save of an older build, or of a game without mod types, counts none: not what a game before it
        // in this program counted.
        std::fill_n(mod_unit_count_table(), table_words, 0u);
        return true;
    }
    if (save_section_version() != kSectionVersion) {
        return fail(error, "the saved game's VQUM section is of version " +
                               std::to_string(save_section_version()) + ", which this build does not read");
    }
    // Taken right after opening, since the section length is compared with all that is read from
    // here on: the two 32-bit numbers and the block.
    const long    start  = std::ftell(file);
    const int64_t length = save_section_length();
    uint32_t      types  = 0;
    uint32_t      bytes  = 0;
    if (start < 0 || !read_saved_u32(file, &types) || !read_saved_u32(file, &bytes)) {
        return fail(error, "the saved game's VQUM section is cut short");
    }
    const uint32_t game_types = game_mod_types();
    if (types != game_types) {
        return fail(error, "the saved game counts " + std::to_string(types) +
                               " mod unit types, and the game loaded for it has " +
                               std::to_string(game_types));
    }
    if (bytes != block_bytes(types)) {
        return fail(error, "the saved game's VQUM block is of " + std::to_string(bytes) + " bytes, not " +
                               std::to_string(block_bytes(types)));
    }
    std::vector<uint8_t> raw;
    if (const char* reason = read_claimed_block(raw, bytes, block_bytes(types), file)) {
        return fail(error, std::string("the saved game's VQUM block is refused: ") + reason);
    }
    const long end = std::ftell(file);
    if (raw.size() != bytes || end < 0 || end - start != length) {
        return fail(error, "the saved game's VQUM section holds other than its counts");
    }
    // The copy below fills just T rows of each kind, so the whole table is cleared first;
    // otherwise the remaining rows would keep the counts of an earlier game.
    std::fill_n(mod_unit_count_table(), table_words, 0u);
    const size_t row_words = static_cast<size_t>(types) * kMaxPlayerSlots;
    for (uint32_t kind = 0; kind < kModCountKinds; ++kind) {
        std::memcpy(kind_rows(kind), raw.data() + kind * row_words * sizeof(uint32_t),
                    row_words * sizeof(uint32_t));
    }
    return true;
}
