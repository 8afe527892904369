// The mod techs' and upgrades' state: the bytes each (id, slot, kind) reaches, the map load's reset and the
// saved game's section, written and read back, and refused when damaged with the tables left as they were.
#include "port/game/port_extended_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/program_state.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "tests/support/memory_file.h"

namespace {

using test_support::File;
using test_support::file_bytes;
using test_support::file_with;

// The mod tables are shared by the whole process, so they are put back to their reset values
// before and after each test.
class ModTechState : public ::testing::Test {
protected:
    void SetUp() override { reset_mod_tech_tables(); }
    void TearDown() override { reset_mod_tech_tables(); }
};

TEST_F(ModTechState, EachIdSlotAndKindHasItsOwnByteAndItsResetValue) {
    struct Case {
        int     id, slot, kind;
        uint8_t tech_reset;
    };
    // The cases include both ends of the table: ids run from 0 to 1023, slots from 0 to 64 and
    // kinds from 0 to 2. For a tech, kind 0 is availability and resets to 1, kind 1 is researched
    // and kind 2 in research, both resetting to 0.
    const Case         cases[] = {{0, 0, 0, 1},     {45, 12, 0, 1},   {45, 12, 1, 0},  {45, 12, 2, 0},
                                  {1023, 64, 0, 1}, {1023, 64, 2, 0}, {500, 33, 1, 0}, {62, 0, 2, 0}};
    // Tech and upgrade addresses go into one set, so the test fails if two cases share a byte
    // within a table or if the two tables overlap.
    std::set<uint8_t*> seen;
    for (const Case& c : cases) {
        uint8_t* t = mod_tech_byte(c.id, c.slot, c.kind);
        uint8_t* u = mod_upgrade_byte(c.id, c.slot, c.kind);
        EXPECT_EQ(*t, c.tech_reset) << c.id << " " << c.slot << " " << c.kind;
        EXPECT_EQ(*u, 0) << c.id << " " << c.slot << " " << c.kind;
        EXPECT_TRUE(seen.insert(t).second && seen.insert(u).second) << c.id << " " << c.slot << " " << c.kind;
    }
    // Neighbours in the address: the next slot, the next kind, the next id.
    EXPECT_EQ(mod_tech_byte(45, 1, 0) - mod_tech_byte(45, 0, 0), 1);
    // The offset is id * 195 + kind * 65 + slot, with 65 slots in a kind and three kinds in a
    // record. The saved section relies on this record size: its blocks are multiples of 195 bytes.
    EXPECT_EQ(mod_tech_byte(45, 0, 1) - mod_tech_byte(45, 0, 0), 65);
    EXPECT_EQ(mod_tech_byte(46, 0, 0) - mod_tech_byte(45, 0, 0), 195);
}

// The game's accessors reach a mod's own techs and upgrades through these tables, in a game without the
// expansion too (whose own techs it still refuses), and nothing past the tables' counts.
TEST_F(ModTechState, TheGamesAccessorsReachTheModsOwnIdsUpToTheCounts) {
    // The counts and the expansion mode are globals that the fixture does not restore, so the test
    // keeps their values and puts them back at its end.
    const int32_t techs_were = tech_count_value, upgrades_were = upgrade_count_value;
    const uint8_t expansion_was = expansion_mode;
    // The counts are exclusive limits: with 51 techs and 64 upgrades the last ids are 50 and 63,
    // and the cases step just over both.
    tech_count_value            = 51;
    upgrade_count_value         = 64;
    expansion_mode              = 0;
    struct Case {
        const char* what;
        int         id, player;
        bool        tech;
        bool        reaches;  // the mod table's byte takes the value
    };
    const Case cases[] = {
        {"a mod tech, a classic slot", 45, 3, true, true},
        {"the last mod tech", 50, 0, true, true},
        {"a tech past the count", 51, 0, true, false},
        {"a mod tech, a slot past the players", 46, 70, true, false},
        {"a mod upgrade", 62, 5, false, true},
        {"the last mod upgrade", 63, 1, false, true},
        {"an upgrade past the count", 64, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_mod_tech_tables();
        if (c.tech) {
            EXPECT_EQ(get_tech_available(c.player, c.id), c.reaches ? 1 : 0);
            set_tech_researched(c.player, c.id, 1);
            EXPECT_EQ(get_tech_researched(c.player, c.id), c.reaches ? 1 : 0);
            // For slot 70 the address is the scratch byte itself, so the 0 expected there shows
            // that the setter wrote nothing at all, not even to the scratch.
            EXPECT_EQ(*mod_tech_byte(c.id, c.player, 1), c.reaches ? 1 : 0);
        } else {
            // The maximum goes in before the level, so that a level of 2 is within its limit of 3
            // when it is set. For upgrades kind 0 holds the level, as the last check of this
            // branch shows.
            set_upgrade_max(c.player, c.id, 3);
            set_upgrade_level(c.player, c.id, 2);
            EXPECT_EQ(get_upgrade_level(c.player, c.id), c.reaches ? 2 : 0);
            EXPECT_EQ(get_upgrade_max(c.player, c.id), c.reaches ? 3 : 0);
            EXPECT_EQ(*mod_upgrade_byte(c.id, c.player, 0), c.reaches ? 2 : 0);
        }
    }
    // The expansion's own tech (30) is still researched only in its games.
    const uint8_t before = get_tech_researched(0, 30);
    // The opposite of the present value is written, so a write that was wrongly accepted would
    // show whichever value the tech had.
    set_tech_researched(0, 30, before == 0 ? 1 : 0);
    EXPECT_EQ(get_tech_researched(0, 30), before);
    tech_count_value    = techs_were;
    upgrade_count_value = upgrades_were;
    expansion_mode      = expansion_was;
}

TEST_F(ModTechState, OutOfRangeAddressesReachTheScratchByteOnly) {
    struct Case {
        int id, slot, kind;
    };
    // Each entry has one coordinate out of range, and each must be tested on its own. By offset
    // alone, slot 65 of id 45 would land on 45 * 195 + 65, which is slot 0 of kind 1 of the same
    // id.
    const Case     outside[] = {{1024, 0, 0}, {-1, 0, 0}, {45, 65, 0}, {45, -1, 0}, {45, 0, 3}, {45, 0, -1}};
    uint8_t* const tech_scratch    = mod_tech_byte(1024, 0, 0);
    uint8_t* const upgrade_scratch = mod_upgrade_byte(1024, 0, 0);
    EXPECT_NE(tech_scratch, upgrade_scratch);
    for (const Case& c : outside) {
        EXPECT_EQ(mod_tech_byte(c.id, c.slot, c.kind), tech_scratch)
            << c.id << " " << c.slot << " " << c.kind;
        EXPECT_EQ(mod_upgrade_byte(c.id, c.slot, c.kind), upgrade_scratch)
            << c.id << " " << c.slot << " " << c.kind;
        *mod_tech_byte(c.id, c.slot, c.kind)    = 7;
        *mod_upgrade_byte(c.id, c.slot, c.kind) = 7;
    }
    // The last byte of each table and the first keep their values.
    EXPECT_EQ(*mod_tech_byte(1023, 64, 2), 0);
    // The ends of the tables are where a write by an address just outside would be likely to land,
    // so they must still hold their reset values.
    EXPECT_EQ(*mod_tech_byte(0, 0, 0), 1);
    EXPECT_EQ(*mod_upgrade_byte(1023, 64, 2), 0);
    EXPECT_EQ(*mod_upgrade_byte(0, 0, 0), 0);
}

// Every byte is first moved away from its reset value, availability from 1 to 0 and the others up
// from 0, so a reset that merely cleared the tables would fail on availability.
TEST_F(ModTechState, TheResetUndoesEveryChange) {
    *mod_tech_byte(45, 3, 0)    = 0;
    *mod_tech_byte(45, 3, 1)    = 1;
    *mod_tech_byte(900, 64, 2)  = 1;
    *mod_upgrade_byte(62, 3, 0) = 2;
    *mod_upgrade_byte(62, 3, 1) = 3;
    reset_mod_tech_tables();
    EXPECT_EQ(*mod_tech_byte(45, 3, 0), 1);
    EXPECT_EQ(*mod_tech_byte(45, 3, 1), 0);
    EXPECT_EQ(*mod_tech_byte(900, 64, 2), 0);
    EXPECT_EQ(*mod_upgrade_byte(62, 3, 0), 0);
    EXPECT_EQ(*mod_upgrade_byte(62, 3, 1), 0);
}

// Puts the number together byte by byte, so the result does not depend on the host's byte order.
// The top byte is widened to unsigned first, because shifting a value of 0x80 or more by 24 would
// not fit a signed int. Four bytes must be present from the given position.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST_F(ModTechState, TheSectionHoldsTheCountsAndTheBlocksTheyCall) {
    struct Case {
        uint32_t techs, upgrades;
        size_t   tech_block, upgrade_block;
        bool     due;
    };
    // Mod techs start at id 45 and mod upgrades at id 62, each with 195 bytes: 50 techs make 5 *
    // 195 = 975 and 64 upgrades 2 * 195 = 390. A section is due above 44 techs or 61 upgrades, so
    // 45 or 62 makes it due although it holds no record yet.
    const Case cases[] = {
        {44, 61, 0, 0, false},  {45, 61, 0, 0, true},   {44, 62, 0, 0, true},
        {50, 61, 975, 0, true}, {44, 64, 0, 390, true}, {1024, 1024, 979 * 195, 962 * 195, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mod_tech_section_due(c.techs, c.upgrades), c.due) << c.techs << " " << c.upgrades;
        File f(std::tmpfile());
        // Saving works even when no section is due; the result is then just the two counts, eight
        // bytes.
        ASSERT_TRUE(save_mod_tech_state(f.get(), c.techs, c.upgrades));
        const std::vector<uint8_t> bytes = file_bytes(f.get());
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(le32(bytes, 0), c.techs);
        EXPECT_EQ(le32(bytes, 4), c.upgrades);
        std::fseek(f.get(), 8, SEEK_SET);
        // The blocks follow the counts, techs first. An empty block is not written at all, so
        // there is nothing to read for it.
        for (const size_t block : {c.tech_block, c.upgrade_block}) {
            if (block == 0) {
                continue;
            }
            std::vector<uint8_t> out;
            EXPECT_EQ(read_claimed_block(out, block, block, f.get()), nullptr)
                << c.techs << " " << c.upgrades;
            EXPECT_EQ(out.size(), block);
        }
        // Reading the expected blocks must end exactly at the end of the file, which shows that
        // nothing else was written after them.
        EXPECT_EQ(std::ftell(f.get()), static_cast<long>(bytes.size())) << c.techs << " " << c.upgrades;
    }
}

TEST_F(ModTechState, ASavedSectionRestoresTheRecordsItHolds) {
    *mod_tech_byte(45, 0, 1)    = 1;  // researched
    *mod_tech_byte(49, 64, 0)   = 0;  // made unavailable
    *mod_tech_byte(47, 20, 2)   = 1;  // in research
    *mod_upgrade_byte(63, 5, 0) = 2;
    *mod_upgrade_byte(63, 5, 1) = 3;
    *mod_tech_byte(50, 1, 1)    = 1;  // past the count: not saved
    File f(std::tmpfile());
    // A count of 50 saves the tech ids 45 to 49, so the change made to id 50 stays out of the
    // section.
    ASSERT_TRUE(save_mod_tech_state(f.get(), 50, 64));
    reset_mod_tech_tables();
    *mod_tech_byte(46, 2, 1) = 1;  // what the game before the load researched
    std::rewind(f.get());
    std::string why;
    ASSERT_TRUE(load_mod_tech_state(f.get(), &why)) << why;
    EXPECT_EQ(*mod_tech_byte(45, 0, 1), 1);
    EXPECT_EQ(*mod_tech_byte(49, 64, 0), 0);
    EXPECT_EQ(*mod_tech_byte(47, 20, 2), 1);
    EXPECT_EQ(*mod_upgrade_byte(63, 5, 0), 2);
    EXPECT_EQ(*mod_upgrade_byte(63, 5, 1), 3);
    // Loading replaces the records instead of merging them: id 46 was saved with 0, and that
    // overwrites the 1 set after the reset.
    EXPECT_EQ(*mod_tech_byte(46, 2, 1), 0);
    EXPECT_EQ(*mod_tech_byte(50, 1, 1), 0);
}

TEST_F(ModTechState, ADamagedSectionIsRefusedAndTheTablesKeepTheirState) {
    *mod_tech_byte(45, 0, 1) = 1;
    File saved(std::tmpfile());
    ASSERT_TRUE(save_mod_tech_state(saved.get(), 50, 64));
    const std::vector<uint8_t> good       = file_bytes(saved.get());
    // Makes a copy of the good section with only its first number, the tech count, replaced; 1025
    // is one above the largest count allowed.
    auto                       with_count = [&](uint32_t techs) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data(), &techs, 4);
        return b;
    };
    std::vector<uint8_t> changed = good;
    // The offset skips the eight bytes of counts and goes 12 bytes into the tech block. One bit is
    // flipped and the length stays the same, so the refusal has to come from the block's content.
    changed[8 + 12] ^= 0x40;  // a byte of the tech block's first piece
    struct Case {
        const char*          name;
        std::vector<uint8_t> bytes;
        const char*          reason;
    };
    // The cut of three bytes leaves the tech block whole and spoils only the upgrades'. The loader
    // must therefore have checked both blocks before it changes a table, or the techs would
    // already be replaced when it refuses.
    const Case cases[] = {
        {"tech count 1025", with_count(1025), "more than the 1024"},
        {"changed byte", changed, "mod techs' block is refused"},
        {"cut in the upgrades' block", std::vector<uint8_t>(good.begin(), good.end() - 3),
         "mod upgrades' block is refused"},
        {"cut in the counts", std::vector<uint8_t>(good.begin(), good.begin() + 6), "cut short"},
    };
    for (const Case& c : cases) {
        *mod_tech_byte(46, 2, 1) = 1;
        // Id 46 was marked after the section was saved, so its record there still says 0. A load
        // that applied even part of the section would clear the mark, while the mark on id 45, set
        // before saving, shows that the tables were not reset either.
        File        f            = file_with(c.bytes);
        std::string why;
        EXPECT_FALSE(load_mod_tech_state(f.get(), &why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(*mod_tech_byte(46, 2, 1), 1) << c.name;
        EXPECT_EQ(*mod_tech_byte(45, 0, 1), 1) << c.name;
    }
}

}  // namespace
