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
#include "engine/units/core/TechState.h"
#include "engine/units/core/research_bits.h"
#include "engine/units/record/PlayerTables.h"
#include "port/game/port_vision.h"
#include "tests/support/memory_file.h"

namespace {

using test_support::File;
using test_support::file_bytes;
using test_support::file_with;
using Bytes = std::vector<uint8_t>;

struct Table {
    uint8_t* start;
    size_t   bytes;
};

// The tables as their owners give them, in the blocks' order.
std::vector<Table> tables() {
    auto b = [](auto* p) { return reinterpret_cast<uint8_t*>(p); };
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
        extended_players_enabled = true;
        kept_                    = snapshot();
    }
    void TearDown() override {
        extended_players_enabled   = true;  // the research rows are reached only while it is on
        const std::vector<Table> t = tables();
        for (size_t i = 0; i < t.size(); ++i) {
            std::memcpy(t[i].start, kept_[i].data(), t[i].bytes);
        }
        extended_players_enabled = was_on_;
    }
    // The start of each block in the saved bytes, and the end of the last.
    static std::vector<long> block_starts(FILE* f) {
        std::vector<long> at;
        std::rewind(f);
        for (int b = 1; b <= kExtendedStateBlocks; ++b) {
            at.push_back(std::ftell(f));
            Bytes out;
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
    EXPECT_NE(why.find("extended players"), std::string::npos) << why;
}

}  // namespace
