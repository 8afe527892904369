/*
 * Translates between the classic 32-bit data addresses and the places where the port keeps the
 * same data. Globals described by rows and fields live widened in a section, and other classic
 * addresses fall in a flat image that starts at 0x4EB000. Most tests build a map over a Fixture's
 * own image and section, then check address lookups, loads of whole elements, and the filling of
 * the image with pointers relocated. One test uses the program's own map, where the data image
 * must be loaded before the globals are initialised. A last test checks the classic rand
 * generator.
 */
#include "engine/base/globals_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/folders.h"

namespace {

// A small map in the shapes the classic layout has: a table of 6 eight-byte elements (a word and a pointer)
// widened to 16 bytes, a 4-element table of 4-byte words with room for 8, and a record whose fields are out
// of order with more than 64 fields.
struct Fixture {
    std::vector<uint8_t>     image   = std::vector<uint8_t>(kClassicDataSize);
    std::vector<uint8_t>     section = std::vector<uint8_t>(4096);
    std::vector<GlobalRow>   rows;
    std::vector<GlobalField> fields;

    Fixture() {
        // A row holds the classic address and size, the offset and size in the section, the
        // element count, the classic and widened element sizes, then the first field and the field
        // count. Here 6 elements of 8 bytes make 48, and 6 of 16 make 96.
        rows.push_back({0x500000, 48, 0, 96, 6, 8, 16, 0, 2});
        fields.push_back({0, 0, 4, kFieldBytes});
        // A field holds its classic offset, widened offset, classic size and kind. The pointer
        // moves from offset 4 to 8, where it takes eight bytes.
        fields.push_back({4, 8, 4, kFieldPointer});
        // The 64 bytes of room hold 8 widened elements, though the classic table has only 4.
        rows.push_back({0x500100, 16, 96, 8 * 8, 4, 4, 8, 2, 1});
        fields.push_back({0, 0, 4, kFieldInt32});
        // 66 one-byte fields, each classic byte i stored at widened 65 - i.
        rows.push_back({0x500200, 66, 160, 66, 1, 66, 66, 3, 66});
        for (uint32_t i = 0; i < 66; ++i) {
            fields.push_back({i, 65 - i, 1, kFieldBytes});
        }
    }
    // The map gets raw pointers into the image and the section, so the Fixture has to outlive it.
    GlobalsMap map() { return GlobalsMap(rows, fields, image.data(), section.data(), section.size()); }
};

TEST(GlobalsMap, TranslatesAddressesBothWays) {
    Fixture    f;
    GlobalsMap m = f.map();
    uint8_t*   s = f.section.data();
    struct Case {
        uint32_t classic;
        uint8_t* port;
    } cases[] = {
        {0x500000, s + 0},      {0x500002, s + 2},
        {0x500004, s + 8},      {0x500008 * 1 + 4, s + 24},
        {0x500104, s + 96 + 8}, {0x500200, s + 160 + 65},
        {0x500241, s + 160},    {0x4EB010, f.image.data() + 0x10},
    };
    // For example, 0x50000C is the pointer of element 1: one widened element of 16 plus field
    // offset 8 is s + 24. 0x500241 is byte 65 of the reversed record and so lands on its first
    // widened byte, s + 160.
    for (const Case& c : cases) {
        EXPECT_EQ(m.port_address_of(c.classic), c.port) << std::hex << c.classic;
        EXPECT_EQ(m.classic_address_of(c.port), c.classic) << std::hex << c.classic;
    }
    // An element beyond the classic count lies in the widened room past the global's classic end.
    EXPECT_EQ(m.classic_address_of(s + 96 + 6 * 8), 0x500100u + 6 * 4);
    EXPECT_EQ(m.classic_address_of(s + 9), 0u);  // inside the pointer's widened bytes
    // An address in neither the section nor the image has no classic counterpart, which is
    // reported as 0.
    EXPECT_EQ(m.classic_address_of(&f), 0u);
    EXPECT_TRUE(m.is_in_globals_map(s + 100));
    // These 8 bytes end at 0x500004 and so touch the first table. The 16 bytes from 0x500030 start
    // just after its end and stop well before 0x500100.
    EXPECT_FALSE(m.classic_range_unmapped(0x4FFFFC, 8));
    EXPECT_TRUE(m.classic_range_unmapped(0x500030, 0x10));
    // 24 classic bytes are 3 elements of 8, which take 3 * 16 = 48 widened.
    EXPECT_EQ(m.widen_classic_size(s, 24), 48u);
}

TEST(GlobalsMap, TheMiddleOfAPointerStopsTheProgram) {
    Fixture    f;
    GlobalsMap m = f.map();
    // 0x500005 is the second byte of element 0's pointer. Single bytes of a pointer have no
    // widened place, while 0x500002, inside a plain field, is translated.
    EXPECT_EXIT(m.port_address_of(0x500005), ::testing::ExitedWithCode(1),
                "an address inside a global that no field of it covers");
}

TEST(GlobalsMap, LoadsWholeElementsAndRefusesPieces) {
    Fixture    f;
    GlobalsMap m         = f.map();
    int32_t    values[3] = {-1, 2, -3};
    // The 12 bytes are 3 classic elements, and that count is returned. Each value is sign-extended
    // to eight bytes, so -1 stays -1; a length of 10 would end inside the third element.
    EXPECT_EQ(m.load_into_global(f.section.data() + 96, values, sizeof values), 3u);
    int64_t widened[3];
    std::memcpy(widened, f.section.data() + 96, sizeof widened);
    EXPECT_EQ(widened[0], -1);
    EXPECT_EQ(widened[2], -3);
    EXPECT_EXIT(m.load_into_global(f.section.data() + 96, values, 10), ::testing::ExitedWithCode(1),
                "not whole elements");
    uint8_t plain[4] = {1, 2, 3, 4};
    // No row covers this address, so the bytes are copied unchanged and the result equals their
    // number.
    EXPECT_EQ(m.load_into_global(f.image.data() + 0x20, plain, 4), 4u);
    EXPECT_EQ(f.image[0x23], 4);
}

TEST(GlobalsMap, TheImageFillsRelocatesAndConverts) {
    Fixture    f;
    GlobalsMap m = f.map();
    // Element 1's pointer holds a classic image address, element 2's a code address with a counterpart,
    // element 3's one without.
    uint8_t  block[48] = {};
    uint32_t target    = 0x4EB100;
    uint32_t code      = 0x401234;
    uint32_t orphan    = 0x405678;
    // The block is in the classic layout, so element n starts at 8 * n and its pointer 4 bytes
    // later: offsets 12, 20 and 28 for elements 1 to 3.
    block[8]           = 7;
    std::memcpy(block + 12, &target, 4);
    std::memcpy(block + 20, &code, 4);
    std::memcpy(block + 28, &orphan, 4);
    static int                marker    = 0;
    std::vector<InitialBlock> blocks    = {{0x500000, sizeof block, block}};
    // The classic addresses of the three pointers, 0x500000 plus those offsets; they tell the
    // loader which words to relocate.
    std::vector<uint32_t>     slots     = {0x50000C, 0x500014, 0x50001C};
    uint32_t                  matched   = 0;
    uint32_t                  unmatched = 0;
    ASSERT_TRUE(m.load_classic_data_image(blocks, slots, {{code, &marker}}, false, matched, unmatched));
    // Only code addresses are counted here: one has a counterpart and one has none, while the
    // pointer into the image adds to neither number.
    EXPECT_EQ(matched, 1u);
    EXPECT_EQ(unmatched, 1u);
    uint64_t p1 = 0, p2 = 0, p3 = 0;
    std::memcpy(&p1, f.section.data() + 16 + 8, 8);
    std::memcpy(&p2, f.section.data() + 32 + 8, 8);
    std::memcpy(&p3, f.section.data() + 48 + 8, 8);
    EXPECT_EQ(p1, reinterpret_cast<uint64_t>(f.image.data() + 0x100));
    EXPECT_EQ(p2, reinterpret_cast<uint64_t>(&marker));
    // A code address without a counterpart becomes the address of this function, not a leftover
    // classic number.
    EXPECT_EQ(p3, reinterpret_cast<uint64_t>(&PortOriginalCodeReached));
    EXPECT_EQ(f.section[16], 7);
    // The converted global's classic bytes are cleared.
    EXPECT_EQ(f.image[0x500008 - kClassicDataBase], 0);
}

TEST(GlobalsMap, PoisonMarksOnlyNeverInitialisedBytes) {
    Fixture    f;
    GlobalsMap m       = f.map();
    uint32_t   matched = 0, unmatched = 0;
    m.load_classic_data_image({}, {}, {}, true, matched, unmatched);
    EXPECT_EQ(f.image[0x4EB000 - kClassicDataBase], 0xA5);
    EXPECT_EQ(f.image[0x4EB6C8 - kClassicDataBase], 0);
    EXPECT_EQ(f.image[0x5005D6 - kClassicDataBase], 0);
}

TEST(GlobalsMap, RecordsAndFieldsAtClassicAddresses) {
    Fixture      f;
    GlobalsMap   m = f.map();
    ClassicField field{};
    // An address inside a field finds the whole field: 0x50000E lies in element 1's pointer, which
    // starts at 0x50000C. In the plain image each byte counts as a field of its own.
    ASSERT_TRUE(m.classic_field_at(0x50000E, field));
    EXPECT_EQ(field.classic_address, 0x50000Cu);
    EXPECT_EQ(field.kind, kFieldPointer);
    EXPECT_EQ(field.address, f.section.data() + 16 + 8);
    ASSERT_TRUE(m.classic_field_at(0x4EB004, field));
    EXPECT_EQ(field.classic_size, 1u);
    // A classic record of 16 bytes is 2 elements, 32 bytes widened, so record 2 starts at 64.
    // Record 3 would start at 96, where the table's room ends. The plain image is not widened, so
    // there the step stays 100.
    EXPECT_EQ(m.widened_record_at(f.section.data(), 16, 2), f.section.data() + 64);
    EXPECT_EQ(m.widened_record_at(f.section.data(), 12, 1), nullptr);  // not whole elements
    EXPECT_EQ(m.widened_record_at(f.section.data(), 16, 3), nullptr);  // past the room
    EXPECT_EQ(m.widened_record_at(f.image.data(), 100, 2), f.image.data() + 200);
    EXPECT_EQ(m.widened_record_at(f.image.data(), 0x100000, 4), nullptr);
}

TEST(GlobalsMap, TheProgramsMapPlacesItsListHeadsAndGlobals) {
    uint32_t matched = 0, unmatched = 0;
    ASSERT_TRUE(load_classic_data_image(matched, unmatched));
    init_classic_globals();
    uint8_t* head = port_address_of(0x503034);
    uint64_t mark = 0;
    std::memcpy(&mark, port_address_of(0x503038), 8);
    // The word after the head is widened to eight bytes and holds the bitwise complement of the
    // head's own port address, so it is right only if it was computed after the head was placed.
    EXPECT_EQ(mark, ~reinterpret_cast<uint64_t>(head));
    EXPECT_EQ(classic_address_of(head), 0x503034u);
    EXPECT_NE(classic_u32(kMainThreadIdGlobal), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(port_address_of(kLeagueEventText)),
                 "Cindergate League Connected");
}

TEST(GameRand, TheClassicGenerator) {
    seed_game_rand(1);
    // The seed becomes 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 is 41.
    EXPECT_EQ(game_rand(), 41);
    EXPECT_EQ(*game_rand_seed(), 2745024u);
}

}  // namespace
