/*
 * Keeps the per-slot bytes of mod techs and upgrades in two tables and moves them to and from
 * saved games. The game reaches single bytes through pointers that ModTable::at hands out, while
 * reset, save and load work on runs of whole records. Save and load size their blocks with the
 * same saved_bytes, so a change to that rule changes the file format. Load unpacks into temporary
 * buffers and touches the tables only after both blocks are in.
 */
#include "port/game/port_extended_state.h"

#include <cstring>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/saved_values.h"
#include "engine/base/state_regions.h"
#include "platform/threads.h"

namespace {

constexpr size_t kTableBytes = static_cast<size_t>(kModIdRoom) * kModRecordBytes;

// One table with its scratch byte; the bytes are allocated on first use, so a game without mod techs keeps
// 400 KB of snapshots off its rewinds.
struct ModTable {
    explicit ModTable(uint8_t reset) : tech_reset(reset) {}
    uint8_t        tech_reset;  // the reset value of kind 0
    uint8_t*       bytes   = nullptr;
    uint8_t        scratch = 0;
    plat::InitOnce once;

    // Writes through `bytes` without allocating, so the pointer must be set first. Kind 0 takes
    // the first 65 bytes of each 195-byte record, which is why a non-zero reset touches only each
    // record's start.
    void fill() const {
        std::memset(bytes, 0, kTableBytes);
        if (tech_reset == 0) {
            return;
        }
        for (int id = 0; id < kModIdRoom; ++id) {
            std::memset(bytes + static_cast<size_t>(id) * kModRecordBytes, tech_reset, kModSlots);
        }
    }
    uint8_t* data() {
        // The fill precedes the registration, so the region holds its reset values when it becomes
        // game state. Resets and loads later rewrite the same allocation in place, so pointers
        // from at() stay usable.
        once.run([this] {
            bytes = new uint8_t[kTableBytes];
            fill();
            register_state_region(bytes, kTableBytes);
        });
        return bytes;
    }
    uint8_t* at(int id, int slot, int kind) {
        // Out-of-range requests share this byte: a value written through one is read back through
        // another until reset_mod_tech_tables clears it.
        if (id < 0 || id >= kModIdRoom || slot < 0 || slot >= kModSlots || kind < 0 || kind >= kModKinds) {
            return &scratch;
        }
        // Id 45, kind 1, slot 2 lands at 45 * 195 + 1 * 65 + 2 = 8842.
        return data() + static_cast<size_t>(id) * kModRecordBytes + static_cast<size_t>(kind) * kModSlots +
               static_cast<size_t>(slot);
    }
};

ModTable tech_table(1);
ModTable upgrade_table(0);

bool fail(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// The records a count saves: from the first saved id up to the count.
size_t saved_bytes(uint32_t count, uint32_t first) {
    // Compared before subtracting, because the unsigned difference would wrap for a smaller count.
    // For techs, 45 gives 0 bytes and 46 gives 195.
    return count > first ? static_cast<size_t>(count - first) * kModRecordBytes : 0;
}

}  // namespace

uint8_t* mod_tech_byte(int tech, int player, int kind) {
    return tech_table.at(tech, player, kind);
}

uint8_t* mod_upgrade_byte(int upgrade, int player, int kind) {
    return upgrade_table.at(upgrade, player, kind);
}

void reset_mod_tech_tables() {
    for (ModTable* t : {&tech_table, &upgrade_table}) {
        t->data();
        t->fill();
        t->scratch = 0;
    }
}

bool mod_tech_section_due(uint32_t tech_count, uint32_t upgrade_count) {
    return tech_count > kClassicTechCount || upgrade_count > kClassicUpgradeCount;
}

bool save_mod_tech_state(FILE* file, uint32_t tech_count, uint32_t upgrade_count) {
    if (tech_count > static_cast<uint32_t>(kModIdRoom) || upgrade_count > static_cast<uint32_t>(kModIdRoom)) {
        return false;
    }
    // The counts go first because load_mod_tech_state works out from them which blocks follow and
    // how long each is.
    if (!write_saved_u32(file, tech_count) || !write_saved_u32(file, upgrade_count)) {
        return false;
    }
    const struct {
        ModTable* table;
        size_t    bytes;
        uint32_t  first;
    } blocks[] = {{&tech_table, saved_bytes(tech_count, kFirstSavedTech), kFirstSavedTech},
                  {&upgrade_table, saved_bytes(upgrade_count, kFirstSavedUpgrade), kFirstSavedUpgrade}};
    for (const auto& b : blocks) {
        if (b.bytes != 0 &&
            write_compressed_block(b.table->data() + static_cast<size_t>(b.first) * kModRecordBytes, b.bytes,
                                   file) == 0) {
            return false;
        }
    }
    return true;
}

bool load_mod_tech_state(FILE* file, std::string* error) {
    uint32_t techs    = 0;
    uint32_t upgrades = 0;
    if (!read_saved_u32(file, &techs) || !read_saved_u32(file, &upgrades)) {
        return fail(error, "the saved game's mod techs' counts are cut short");
    }
    if (techs > static_cast<uint32_t>(kModIdRoom) || upgrades > static_cast<uint32_t>(kModIdRoom)) {
        // The 1024 in this text is typed out and has to follow kModIdRoom by hand.
        return fail(error, "the saved game counts " + std::to_string(techs) + " techs and " +
                               std::to_string(upgrades) + " upgrades, more than the 1024 a game can have");
    }
    std::vector<uint8_t> tech_bytes;
    std::vector<uint8_t> upgrade_bytes;
    const struct {
        std::vector<uint8_t>* out;
        size_t                bytes;
        const char*           what;
    } blocks[] = {{&tech_bytes, saved_bytes(techs, kFirstSavedTech), "techs'"},
                  {&upgrade_bytes, saved_bytes(upgrades, kFirstSavedUpgrade), "upgrades'"}};
    for (const auto& b : blocks) {
        if (b.bytes == 0) {
            continue;
        }
        if (const char* reason = read_claimed_block(*b.out, b.bytes, b.bytes, file)) {
            return fail(error,
                        std::string("the saved game's mod ") + b.what + " block is refused: " + reason);
        }
    }
    // Accepted whole: the records the file holds replace the map load's, the others keep their reset.
    reset_mod_tech_tables();
    // The earlier limit on the counts keeps this copy inside the table: at most 979 records from
    // id 45, ending at 1024.
    if (!tech_bytes.empty()) {
        std::memcpy(tech_table.data() + kFirstSavedTech * kModRecordBytes, tech_bytes.data(),
                    tech_bytes.size());
    }
    if (!upgrade_bytes.empty()) {
        std::memcpy(upgrade_table.data() + kFirstSavedUpgrade * kModRecordBytes, upgrade_bytes.data(),
                    upgrade_bytes.size());
    }
    return true;
}
