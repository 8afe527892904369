// The players' counts of a mod's own unit types in a saved game: they come back word for word (every kind,
// every slot to 64), a save without them (an older build's, or a game without mod types) loads with none
// counted whatever the game before left, and a damaged section is refused with its reason before any count
// reaches the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/saved_values.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/formats/port_formats.h"
#include "port/replay/port_saved_mod_counts.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int    kModTypes   = 3;
constexpr size_t kTableWords = static_cast<size_t>(kModCountKinds) * kModUnitTypes * kMaxPlayerSlots;

uint32_t& count_at(int kind, int type, int slot) {
    return mod_unit_count_table()[(static_cast<size_t>(kind) * kModUnitTypes + (type - kFirstModUnitType)) *
                                      kMaxPlayerSlots +
                                  slot];
}

std::vector<uint32_t> table_words() {
    return std::vector<uint32_t>(mod_unit_count_table(), mod_unit_count_table() + kTableWords);
}

class SavedModCounts : public ::testing::Test {
protected:
    void SetUp() override {
        types_                = unit_type_count_value;
        unit_type_count_value = kFirstModUnitType + kModTypes;
        std::fill_n(mod_unit_count_table(), kTableWords, 0u);
    }
    void TearDown() override {
        unit_type_count_value = types_;
        std::fill_n(mod_unit_count_table(), kTableWords, 0u);
    }

    // A game's counts: a different word for each kind, type and slot.
    static void fill() {
        for (int kind = 0; kind < 4; ++kind) {
            for (int type = kFirstModUnitType; type < kFirstModUnitType + kModTypes; ++type) {
                for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
                    count_at(kind, type, slot) = static_cast<uint32_t>(kind * 100000 + type * 100 + slot + 1);
                }
            }
        }
    }

    // save: the section as the program writes it, in a file of the program's framing.
    Bytes save() {
        const std::string path = tmp_ / "counts.sav";
        {
            std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
            EXPECT_NE(f, nullptr);
            EXPECT_EQ(write_save_format_tag(f.get()), 1);
            std::string error;
            EXPECT_TRUE(write_mod_unit_counts(f.get(), &error)) << error;
            EXPECT_EQ(end_save_section(f.get()), 1);
        }
        Bytes bytes;
        EXPECT_TRUE(plat::read_file(path, bytes));
        return bytes;
    }
    // load: the bytes read as the restore reads the section; "" when accepted, else the reason.
    std::string load(const Bytes& bytes) {
        const std::string path = tmp_ / "load.sav";
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(read_save_format_tag(f.get()), 1);
        std::string error;
        return read_mod_unit_counts(f.get(), &error) ? std::string() : error;
    }

    test_support::TempFolder tmp_;
    int32_t                  types_ = 0;
};

// The file's framing (12 bytes), then the section's 20-byte header: its body starts at 32.
constexpr size_t kBody = 32;

TEST_F(SavedModCounts, TheCountsComeBackWordForWordAndASaveWithoutThemCountsNone) {
    fill();
    const std::vector<uint32_t> game = table_words();
    const Bytes                 file = save();
    ASSERT_GT(file.size(), kBody + 8);
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VQUM");
    uint32_t types = 0;
    std::memcpy(&types, file.data() + kBody, 4);
    EXPECT_EQ(types, static_cast<uint32_t>(kModTypes));

    // What the game before the load left, in a type the save counts and in one past them, goes.
    std::fill_n(mod_unit_count_table(), kTableWords, 7u);
    ASSERT_EQ(load(file), "");
    EXPECT_EQ(table_words(), game);
    EXPECT_EQ(count_at(3, kFirstModUnitType + 2, 64), 3u * 100000 + 258 * 100 + 65) << "the last slot";

    // A game without mod unit types writes no section; its save, as an older build's, loads counting none.
    unit_type_count_value = kClassicUnitTypes;
    const Bytes classic   = save();
    EXPECT_EQ(classic.size(), 12u);
    unit_type_count_value = kFirstModUnitType + kModTypes;
    fill();
    ASSERT_EQ(load(classic), "");
    EXPECT_EQ(table_words(), std::vector<uint32_t>(kTableWords, 0u));
}

TEST_F(SavedModCounts, ADamagedSectionIsRefusedWithItsReasonAndLeavesTheTableAsItWas) {
    fill();
    const Bytes good = save();
    // A section of the program's framing with this body.
    auto with_body = [&](const Bytes& body) {
        Bytes      out(good.begin(), good.begin() + kBody);
        const auto length = static_cast<uint32_t>(body.size());
        std::memcpy(out.data() + kBody - 4, &length, 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    auto body_of = [](uint32_t types, uint32_t bytes, const Bytes& block) {
        Bytes out(8);
        std::memcpy(out.data(), &types, 4);
        std::memcpy(out.data() + 4, &bytes, 4);
        out.insert(out.end(), block.begin(), block.end());
        return out;
    };
    const Bytes    block(good.begin() + kBody + 8, good.end());
    const uint32_t bytes     = 4u * kModTypes * kMaxPlayerSlots * 4;
    Bytes          versioned = good;
    versioned[16]            = 2;
    Bytes cut_block(block.begin(), block.begin() + static_cast<long>(block.size() / 2));
    Bytes padded = block;
    padded.insert(padded.end(), {1, 2, 3, 4});

    const struct {
        const char* what;
        Bytes       file;
        const char* reason;
    } cases[] = {
        {"a later version", versioned,
         "the saved game's VQUM section is of version 2, which this build does not read"},
        {"no type count", with_body(Bytes{3, 0}), "the saved game's VQUM section is cut short"},
        {"counts of fewer types than the game has", with_body(body_of(2, bytes / 3 * 2, block)),
         "the saved game counts 2 mod unit types, and the game loaded for it has 3"},
        {"counts of more types than any game has", with_body(body_of(5000, bytes, block)),
         "the saved game counts 5000 mod unit types, and the game loaded for it has 3"},
        {"a block of another size", with_body(body_of(kModTypes, bytes + 4, block)),
         "the saved game's VQUM block is of 3124 bytes, not 3120"},
        {"a block cut short", with_body(body_of(kModTypes, bytes, cut_block)),
         "the saved game's VQUM block is refused: "},
        {"bytes after the block", with_body(body_of(kModTypes, bytes, padded)),
         "the saved game's VQUM section holds other than its counts"},
    };
    for (const auto& c : cases) {
        std::fill_n(mod_unit_count_table(), kTableWords, 9u);
        EXPECT_EQ(load(c.file).substr(0, std::strlen(c.reason)), c.reason) << c.what;
        EXPECT_EQ(table_words(), std::vector<uint32_t>(kTableWords, 9u)) << c.what << ": nothing reached it";
    }
    EXPECT_EQ(load(good), "") << "the file the cases were made from is sound";
}

}  // namespace
