/*
 * Saves and restores the player tables beyond the classic slots as a run of compressed blocks,
 * with one list of accessor and size pairs that both directions walk in the same order. Loading
 * reads every block into memory, then asks for every table, and only then copies. The slot set-up
 * travels on its own as two blocks: reading fills buffers of the caller, and applying them is a
 * separate call. The state blocks are refused while extended players are off, so those must be on
 * before load_extended_state runs.
 */
#include "port/replay/port_extended_blocks.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory_state.h"
#include "engine/map/mapload.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/units/tech/research_bits.h"
#include "port/data/port_players.h"
#include "port/game/port_vision.h"

namespace {

// 65 - 12 = 53 slots, so a table with one 4-byte word per slot takes 212 bytes.
constexpr size_t kExtended  = kMaxPlayerSlots - kClassicPlayerSlots;  // slots 12..64
// 65 - 8 = 57 slots. The tables sized with it begin at slot 8, so slots 8 to 11 travel in these
// blocks too.
constexpr size_t kFromEight = kMaxPlayerSlots - 8;                    // slots 8..64

// The address is a function rather than a pointer, so it is asked for at each use and the list can
// be built before any table exists.
struct Block {
    uint8_t* (*where)();
    // The size before compression; a load demands exactly this many bytes.
    size_t bytes;
};

template <typename T>
uint8_t* bytes_of(T* p) {
    return reinterpret_cast<uint8_t*>(p);
}

// The tables of the blocks, each reached through its owner's accessor (which allocates and registers it).
const std::array<Block, kExtendedStateBlocks> kBlocks = {{
    {[] { return bytes_of(extended_player_tech_state(kClassicPlayerSlots)); }, kExtended * 210},
    {[] { return bytes_of(extended_minerals_table()); }, kExtended * 4},
    {[] { return bytes_of(extended_gas_table()); }, kExtended * 4},
    {[] { return bytes_of(extended_gas_total_table()); }, kExtended * 4},
    {[] { return bytes_of(extended_minerals_total_table()); }, kExtended * 4},
    {[] { return bytes_of(extended_score_table()); }, kExtended* kScoreRows * 4},
    {[] { return bytes_of(extended_unit_count_table()); }, kExtended* kCountTableRows * 4},
    {[] { return extended_alliance_table(); }, static_cast<size_t>(kMaxPlayerSlots) * kMaxPlayerSlots},
    {[] { return bytes_of(extended_vision_table()); }, kExtended * 4},
    {[] { return extended_unit_availability_table(); }, kExtended* kClassicUnitTypes},
    {[] { return tech_research_bits_of(kClassicPlayerSlots); }, kExtended* kTechBitBytes},
    {[] { return upgrade_research_bits_of(kClassicPlayerSlots); }, kExtended* kUpgradeBitBytes},
    {[] { return victory_state.game_outcomes + 8; }, kFromEight},
    {[] { return bytes_of(extended_start_locations()); }, kFromEight * sizeof(MapPoint16)},
    {[] { return victory_state.participants + 8; }, kFromEight},
    {[] { return extended_color_ramp_table(); }, kExtended * 8},
    {[] { return extended_color_table(); }, kExtended},
    {[] { return bytes_of(extended_trigger_value_table()); }, kExtended * 4},
}};

}  // namespace

// Blocks count from 1 as in the error texts, the list from 0: block 2 is kBlocks[1], 53 * 4 = 212
// bytes. The range test comes first, so a number outside it never indexes the list.
size_t extended_state_block_size(int block) {
    return block >= 1 && block <= kExtendedStateBlocks ? kBlocks[static_cast<size_t>(block - 1)].bytes : 0;
}

bool save_extended_state(FILE* file) {
    if (!extended_players_enabled) {
        return false;
    }
    for (const Block& b : kBlocks) {
        const uint8_t* data = b.where();
        // A return of 0 counts as a failed write. Blocks written before the failure stay in the
        // file, so on false the caller has an incomplete run.
        if (data == nullptr || write_compressed_block(data, b.bytes, file) == 0) {
            return false;
        }
    }
    return true;
}

bool load_extended_state(FILE* file, std::string* error) {
    // The error text is optional; with a null `error` the caller still gets false.
    auto fail = [&](const std::string& text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    if (!extended_players_enabled) {
        return fail("the saved game's extended state needs the extended players on");
    }
    // Every block is held here until the last one has passed, which costs the memory of all
    // eighteen at once but keeps a bad late block from leaving earlier tables changed.
    std::array<std::vector<uint8_t>, kExtendedStateBlocks> read;
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        // A null return from the reader means success, anything else is a reason. The size is
        // compared as well because the copy below takes exactly that many bytes out of the vector.
        if (read_claimed_block(read[i], kBlocks[i].bytes, kBlocks[i].bytes, file) != nullptr ||
            read[i].size() != kBlocks[i].bytes) {
            return fail("the saved game's extended state is damaged: block " + std::to_string(i + 1));
        }
    }
    // Every table is asked for before the first copy. Were this test made inside the copy loop, a
    // missing table would leave the ones before it already overwritten.
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        uint8_t* data = kBlocks[i].where();
        if (data == nullptr) {
            return fail("the extended table of block " + std::to_string(i + 1) + " is not there");
        }
    }
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        std::memcpy(kBlocks[i].where(), read[i].data(), kBlocks[i].bytes);
    }
    return true;
}

bool save_extended_slots(FILE* file) {
    // Four bytes per slot, so slot 12 starts at byte 48. All 65 slots are written, the classic
    // ones included.
    uint8_t table[kSlotTableBytes] = {};
    for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
        extended_slot_entry(slot, table + 4 * slot);
    }
    return write_compressed_block(table, sizeof table, file) != 0 &&
           write_compressed_block(extended_player_slots(), kSlotRecordBytes, file) != 0;
}

bool read_extended_slots(FILE* file, uint8_t* table, uint8_t* records, std::string* error) {
    const struct {
        uint8_t*    out;
        size_t      bytes;
        const char* what;
    } blocks[] = {{table, kSlotTableBytes, "slot table"},
                  {records, kSlotRecordBytes, "extended player records"}};
    // The slot table is copied out before the records are read, so after a false return `table`
    // may already be filled; use neither buffer then.
    for (const auto& b : blocks) {
        std::vector<uint8_t> read;
        if (const char* reason = read_claimed_block(read, b.bytes, b.bytes, file)) {
            if (error != nullptr) {
                *error = std::string("the saved game's ") + b.what + " is refused: " + reason;
            }
            return false;
        }
        std::memcpy(b.out, read.data(), b.bytes);
    }
    return true;
}

bool apply_extended_slots(const uint8_t* table, const uint8_t* records) {
    // The entries of slots 8..64 as the map's slot section carries them: its checks and its settings (the
    // flag, the entries, the slot count) are the ones a map load makes.
    std::vector<uint8_t> body(8 + 4 * kFromEight);
    const uint32_t       version = 1;
    const uint32_t       slots   = kMaxPlayerSlots;
    std::memcpy(body.data(), &version, 4);
    std::memcpy(body.data() + 4, &slots, 4);
    // The section starts with two 4-byte words, then 57 * 4 = 228 bytes of entries, 236 in all.
    // The entries of slots 0 to 7 are the first 32 bytes of `table` and are skipped.
    std::memcpy(body.data() + 8, table + 4 * 8, 4 * kFromEight);
    if (!accept_vqpl_body(body.data(), static_cast<uint32_t>(body.size()))) {
        return false;
    }
    // The records go in only after the entries were accepted, so a refused table leaves them
    // alone.
    std::memcpy(extended_player_slots(), records, kSlotRecordBytes);
    return true;
}
