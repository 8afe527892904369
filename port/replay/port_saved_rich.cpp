/*
 * Writes and restores which resource units are rich: a list of units and one flag byte for each
 * unit record. Both functions derive the number of flag entries from the capacity in the same way,
 * so a game has to be loaded with the capacity it was saved with. The loader works on local
 * buffers and hands them to restore_rich_state once each listed unit has been matched with its
 * flag.
 */
#include "port/replay/port_saved_rich.h"

#include <algorithm>
#include <vector>

#include "engine/base/compress.h"
#include "port/data/port_rich_bases.h"

bool save_rich_bases(FILE* file, int32_t capacity) {
    const std::vector<uint32_t> list  = copy_rich_list();
    const auto                  count = static_cast<uint32_t>(list.size());
    if (std::fwrite(&count, 1, sizeof count, file) != sizeof count ||
        (count > 0 && std::fwrite(list.data(), sizeof(uint32_t), count, file) != count)) {
        return false;
    }
    // The flags of records 0 .. capacity: every index a unit of this game can have.
    const size_t entries = std::min(kRichFlagEntries, static_cast<size_t>(std::max(capacity, 0)) + 1);
    return write_compressed_block(rich_flags_data(), entries, file) != 0;
}

bool load_rich_bases(FILE* file, int32_t capacity, std::string* error) {
    uint32_t count = 0;
    if (std::fread(&count, 1, sizeof count, file) != sizeof count) {
        *error = "the saved game's rich bases are cut short";
        return false;
    }
    // Checked before the list is allocated, so a damaged count cannot ask for a huge buffer.
    if (capacity <= 0 || count > static_cast<uint32_t>(capacity)) {
        *error = "the saved game holds " + std::to_string(count) + " rich resources, more than its " +
                 std::to_string(capacity) + " units";
        return false;
    }
    std::vector<uint32_t> list(count);
    if (count > 0 && std::fread(list.data(), sizeof(uint32_t), count, file) != count) {
        *error = "the saved game's rich bases are cut short";
        return false;
    }
    // The buffer has the full number of entries, and those the block does not cover stay 0.
    std::vector<uint8_t> flags(kRichFlagEntries, 0);
    const size_t         entries = std::min(kRichFlagEntries, static_cast<size_t>(capacity) + 1);
    if (read_compressed_block(flags.data(), entries, file) == 0) {
        *error = "the saved game's rich flags are damaged";
        return false;
    }
    for (const uint32_t unit : list) {
        // Index 0 is refused although the flags have an entry for it: a listed unit runs from 1 to
        // the capacity.
        if (unit == 0 || unit > static_cast<uint32_t>(capacity) || (flags[unit] & kRichResourceBit) == 0) {
            *error = "the saved game's rich list names unit " + std::to_string(unit) + ", not a rich one";
            return false;
        }
    }
    restore_rich_state(std::move(flags), std::move(list));
    return true;
}
