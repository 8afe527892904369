// The extended players' eighteen blocks of a saved game: each of its size, every table's bytes back after a
// load over other state, and a damaged block refused by its number with every table left as it was.
#include "port/replay/port_extended_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
#include "tests/support/memory_file.h"

namespace {

using test_support::File;
using test_support::file_bytes;
using test_support::file_with;
using Bytes = std::vector<uint8_t>;

// A view of one live table: start points into the game's own memory and owns nothing, so a write
// through it changes the state that save and load work on.
struct Table {
    uint8_t* start;
    size_t   bytes;
};

// The tables as their owners give them, in the blocks' order.
std::vector<Table> tables() {
    auto b = [](auto* p) { return reinterpret_cast<uint8_t*>(p); };
    // The position in this list is the block number less one. The sizes are written out rather
    // than asked from extended_state_block_size, so the first test compares that function with
    // figures that do not come from it.
    return {{b(extended_player_tech_state(12)), 11130},
            {b(extended_minerals_table()), 212},
            {b(extended_gas_table()), 212},
            {b(extended_gas_total_table()), 212},
            {b(extended_minerals_total_table()), 212},
            {b(extended_score_table()), 5936},
            {b(extended_unit_count_table()), 193344},
            {extended_alliance_table(), 4225},
            {b(extended_vision_table()), 212},
            {extended_unit_availability_table(), 12084},
            {tech_research_bits_of(12), 318},
            {upgrade_research_bits_of(12), 424},
            {victory_state.game_outcomes + 8, 57},
            {b(extended_start_locations()), 228},
            {victory_state.participants + 8, 57},
            {extended_color_ramp_table(), 424},
            {extended_color_table(), 53},
            {b(extended_trigger_value_table()), 212}};
}

// Byte i of table n, counted from 0, becomes seed + 31n + 7i cut to eight bits: with seed 3 the
// second table starts 34, 41, 48. The table term sets the equally long 212-byte tables apart, so
// two blocks loaded into each other's place would show.
void fill(uint8_t seed) {
    int n = 0;
    for (const Table& t : tables()) {
        for (size_t i = 0; i < t.bytes; ++i) {
            t.start[i] = static_cast<uint8_t>(seed + n * 31 + i * 7);
        }
        ++n;
    }
}

std::vector<Bytes> snapshot() {
    std::vector<Bytes> out;
    for (const Table& t : tables()) {
        out.emplace_back(t.start, t.start + t.bytes);
    }
    return out;
}

class ExtendedBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        was_on_                  = extended_players_enabled;
        // On before the snapshot, because tables() reaches the research rows only with the flag
        // set.
        extended_players_enabled = true;
        kept_                    = snapshot();
    }
    void TearDown() override {
        extended_players_enabled   = true;  // the research rows are reached only while it is on
        // Asked for again in the order SetUp's snapshot used, so kept_[i] holds the bytes of t[i].
        const std::vector<Table> t = tables();
        for (size_t i = 0; i < t.size(); ++i) {
            std::memcpy(t[i].start, kept_[i].data(), t[i].bytes);
        }
        extended_players_enabled = was_on_;
    }
    // The start of each block in the saved bytes, and the end of the last.
    static std::vector<long> block_starts(FILE* f) {
        // Ends with nineteen entries for eighteen blocks: block b starts at at[b - 1] and ends at
        // at[b], so block 7 runs from at[6] to at[7].
        std::vector<long> at;
        std::rewind(f);
        for (int b = 1; b <= kExtendedStateBlocks; ++b) {
            at.push_back(std::ftell(f));
            Bytes out;
            // Reading a block is what moves the file on to the next one; a null result means no
            // complaint. An ASSERT cannot stand here, since gtest's fatal checks return without a
            // value and this function returns a vector.
            EXPECT_EQ(read_claimed_block(out, extended_state_block_size(b), extended_state_block_size(b), f),
                      nullptr)
                << b;
        }
        at.push_back(std::ftell(f));
        return at;
    }
    bool               was_on_ = false;
    std::vector<Bytes> kept_;
};

TEST_F(ExtendedBlocks, EachBlockIsItsTablesSizeAndAllComeBackAfterALoad) {
    const std::vector<Table> t = tables();
    for (int b = 1; b <= kExtendedStateBlocks; ++b) {
        EXPECT_EQ(extended_state_block_size(b), t[static_cast<size_t>(b - 1)].bytes) << b;
    }
    EXPECT_EQ(extended_state_block_size(0), 0u);
    EXPECT_EQ(extended_state_block_size(19), 0u);

    fill(3);
    const std::vector<Bytes> game = snapshot();
    File                     f(std::tmpfile());
    ASSERT_TRUE(save_extended_state(f.get()));
    const std::vector<long> starts = block_starts(f.get());
    EXPECT_EQ(starts.back(), static_cast<long>(file_bytes(f.get()).size()))
        << "eighteen blocks and nothing else";

    // Seed 200 differs from seed 3 at every byte, so a table the load skipped could not pass for a
    // restored one.
    fill(200);
    std::rewind(f.get());
    std::string why;
    ASSERT_TRUE(load_extended_state(f.get(), &why)) << why;
    const std::vector<Bytes> back = snapshot();
    for (size_t i = 0; i < game.size(); ++i) {
        EXPECT_EQ(back[i], game[i]) << "block " << i + 1;
    }
}

TEST_F(ExtendedBlocks, ADamagedBlockIsRefusedByItsNumberAndNoTableChanges) {
    fill(5);
    File f(std::tmpfile());
    ASSERT_TRUE(save_extended_state(f.get()));
    const std::vector<long> at   = block_starts(f.get());
    const Bytes             good = file_bytes(f.get());

    Bytes changed = good;
    changed[static_cast<size_t>(at[6]) + 20] ^= 0x5A;  // inside block 7's first piece
    // Block 13 runs from at[12] to at[13] and the copy stops halfway through it. The twelve blocks
    // before it are still whole, so the damage is met late in the load.
    const Bytes short_13(good.begin(), good.begin() + at[12] + (at[13] - at[12]) / 2);
    Bytes       long_piece = good;
    // Block 2's first piece length (after its checksum and piece count) claims more than the file holds.
    const uint32_t huge = 0x00FFFFFFu;
    std::memcpy(long_piece.data() + at[1] + 8, &huge, 4);
    struct Case {
        const char* name;
        Bytes       bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"changed byte in block 7", changed, "the saved game's extended state is damaged: block 7"},
        {"short block 13", short_13, "the saved game's extended state is damaged: block 13"},
        {"piece past the bytes left", long_piece, "the saved game's extended state is damaged: block 2"},
    };
    // The tables now hold other bytes than the file's seed 5 fill, so even one table written
    // before the refusal would show. All three cases share this snapshot, as none of them may
    // change anything.
    fill(90);
    const std::vector<Bytes> before = snapshot();
    for (const Case& c : cases) {
        File        in = file_with(c.bytes);
        std::string why;
        EXPECT_FALSE(load_extended_state(in.get(), &why)) << c.name;
        EXPECT_EQ(why, c.reason) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

TEST_F(ExtendedBlocks, NothingIsWrittenOrReadWithoutTheExtendedPlayers) {
    extended_players_enabled = false;
    File f(std::tmpfile());
    EXPECT_FALSE(save_extended_state(f.get()));
    EXPECT_TRUE(file_bytes(f.get()).empty());
    std::string why;
    EXPECT_FALSE(load_extended_state(f.get(), &why));
    // The file is empty here, so a load could fail for that as well; the text shows that the
    // missing players were the reason.
    EXPECT_NE(why.find("extended players"), std::string::npos) << why;
}

TEST(ExtendedSlots, TheSlotSetUpComesBackAndADamagedBlockChangesNothing) {
    reset_extended_players();
    // A map's slot section: slots 8..64, every third a computer of a race, each its own colour.
    std::vector<uint8_t> body(8 + 4 * 57, 0);
    const uint32_t       version = 1, slots = 65;
    std::memcpy(body.data(), &version, 4);
    std::memcpy(body.data() + 4, &slots, 4);
    for (int slot = 8; slot < 65; ++slot) {
        // Slot 8 has its entry right after the two header fields, at offset 8, and slot 64 the
        // last one, at 8 + 4 * 56 = 232. Slot 9 gets the bytes 5, 0, 1, 25.
        uint8_t* e = body.data() + 8 + 4 * (slot - 8);
        e[0]       = slot % 3 == 0 ? 5 : 0;
        e[1]       = static_cast<uint8_t>(slot % 3);
        e[2]       = static_cast<uint8_t>(slot % 4);
        e[3]       = static_cast<uint8_t>(16 + slot % 40);
    }
    ASSERT_TRUE(accept_vqpl_body(body.data(), static_cast<uint32_t>(body.size())));
    // The records go straight into the live array, with ids 1000 to 1052, so that one restored to
    // the wrong place is seen.
    for (int i = 0; i < 53; ++i) {
        extended_player_slots()[i].slot_id = 1000 + i;
        extended_player_slots()[i].race    = static_cast<uint8_t>(i % 3);
    }
    auto entries = [] {
        std::vector<uint8_t> out(4 * 65);
        for (int slot = 0; slot < 65; ++slot) {
            extended_slot_entry(slot, out.data() + 4 * slot);
        }
        return out;
    };
    auto records = [] {
        const auto* p = reinterpret_cast<const uint8_t*>(extended_player_slots());
        return std::vector<uint8_t>(p, p + kSlotRecordBytes);
    };
    const std::vector<uint8_t> saved_entries = entries();
    const std::vector<uint8_t> saved_records = records();
    const int                  saved_count   = extended_slot_count();
    File                       f(std::tmpfile());
    ASSERT_TRUE(save_extended_slots(f.get()));
    const Bytes good = file_bytes(f.get());

    // Slots and records are both cleared, so what matches below must come from the file. The flag
    // is checked to be off as well, which makes the later true the work of the read and apply
    // calls.
    reset_extended_players();
    std::memset(extended_player_slots(), 0, kSlotRecordBytes);
    EXPECT_FALSE(extended_players_enabled);
    uint8_t     table[kSlotTableBytes];
    uint8_t     recs[kSlotRecordBytes];
    std::string why;
    // Reading fills the caller's two buffers and applying puts them into the game, so a block can
    // be refused before the game's state is touched.
    ASSERT_TRUE(read_extended_slots(f.get(), table, recs, &why)) << why;
    ASSERT_TRUE(apply_extended_slots(table, recs));
    EXPECT_TRUE(extended_players_enabled);
    EXPECT_EQ(entries(), saved_entries);
    EXPECT_EQ(records(), saved_records);
    EXPECT_EQ(extended_slot_count(), saved_count);

    // A changed byte in the records' block: refused by the reader, before anything is applied.
    Bytes changed = good;
    changed[changed.size() - 5] ^= 0x11;
    File in = file_with(changed);
    EXPECT_FALSE(read_extended_slots(in.get(), table, recs, &why));
    EXPECT_NE(why.find("extended player records is refused"), std::string::npos) << why;
    // No fixture cleans up here, so the test itself leaves the slots reset and the records zeroed
    // for those after it.
    reset_extended_players();
    std::memset(extended_player_slots(), 0, kSlotRecordBytes);
}

}  // namespace
