/*
 * Exercises the conversion between in-memory records and their fixed-size saved form, and the
 * tagged sections that hold such data in a save file. The layout tests define tables of fields,
 * pack a record, unpack it again and compare bytes; where a saved field is narrower than memory,
 * extras carry the lost high byte. Unit records also need a table of type flags, because the type
 * decides how some fields are read. The section tests write to a temporary file, check header
 * bytes at computed offsets, then rewind and read the same file back. Layout definitions, the open
 * section and the written version are state shared across calls, so tests restore what they change
 * or finish what they open.
 */
#include <gtest/gtest.h>

#include <array>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/compress.h"
#include "port/formats/port_formats.h"
#include "tests/support/memory_file.h"

namespace {

using test_support::File;

// Layouts are process-wide; each test puts back what it replaced.
class LayoutScope {
public:
    // Reads the present definitions before the test replaces them, so a scope must be constructed
    // ahead of the first define_saved_layout call for the layouts it lists.
    explicit LayoutScope(std::vector<uint32_t> layouts) : layouts_(std::move(layouts)) {
        for (uint32_t l : layouts_) {
            uint32_t size = 0;
            saved_.push_back({l, size, saved_layout_fields(l, &size)});
            // Braced initialisers run left to right, so the entry copied size while it was still
            // 0; the value filled in by saved_layout_fields has to be stored afterwards.
            saved_.back().memory_size = size;
        }
    }
    ~LayoutScope() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            // A kept size of 0 leaves nothing to put back, and define_saved_layout would refuse
            // that size anyway.
            if (it->memory_size != 0) {
                define_saved_layout(it->layout, it->memory_size, it->fields.data(),
                                    static_cast<uint32_t>(it->fields.size()));
            }
        }
    }

private:
    struct Kept {
        uint32_t                layout;
        uint32_t                memory_size;
        std::vector<SavedField> fields;
    };
    std::vector<uint32_t> layouts_;
    std::vector<Kept>     saved_;
};

// The unit types the unit layout's tests pass with each record: 301 types, a mod type (300) with bit 11 and a
// classic one (40) with bit 3.
SavedUnitTypes three_hundred_types() {
    // Static because the returned value carries a pointer to the array, which must outlive the
    // call. Index 300 is the last valid one, hence 301 entries.
    static const std::array<uint32_t, 301> flags = [] {
        std::array<uint32_t, 301> f{};
        f[300] = 0x800u;
        f[40]  = 0x8u;
        return f;
    }();
    return {301, flags.data()};
}

// Takes ints so that callers can write plain literals such as 0xFE without a cast for each; only
// the low 8 bits of each are kept.
std::vector<uint8_t> bytes_of(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

// One field of each plain kind: its saved bytes become these memory bytes, and pack gives them back.
TEST(SavedLayout, EachPlainKindConvertsBothWays) {
    LayoutScope scope({21});
    struct Case {
        uint8_t              kind;
        uint32_t             count;
        std::vector<uint8_t> saved;
        std::vector<uint8_t> memory;
    };
    // The sample values mostly have the top bit set, so that sign and zero extension give
    // different bytes. 0x80000005 becomes FF bytes above as kSavedPointer32 but zero bytes as
    // kSavedUnsigned32, and 0x9234 shows the same contrast between the two 16-bit kinds.
    const Case cases[] = {
        {kSavedRaw, 3, bytes_of({1, 2, 3}), bytes_of({1, 2, 3})},
        {kSavedSigned32, 4, bytes_of({0xFE, 0xFF, 0xFF, 0xFF}),
         bytes_of({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {kSavedPointer32, 4, bytes_of({5, 0, 0, 0x80}), bytes_of({5, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF})},
        {kSavedUnsigned32, 4, bytes_of({5, 0, 0, 0x80}), bytes_of({5, 0, 0, 0x80, 0, 0, 0, 0})},
        {kSavedUnsigned16, 2, bytes_of({0x34, 0x92}), bytes_of({0x34, 0x92, 0, 0})},
        {kSavedSigned16, 2, bytes_of({0x34, 0x92}), bytes_of({0x34, 0x92, 0xFF, 0xFF})},
        {kSavedSigned16X, 2, bytes_of({0xFF, 0x7F}), bytes_of({0xFF, 0x7F, 0, 0})},
        {kSavedSigned16Y, 2, bytes_of({0x00, 0x80}), bytes_of({0x00, 0x80, 0xFF, 0xFF})},
        {kSavedWideByte, 1, bytes_of({0xC8}), bytes_of({0xC8, 0})},
        {kSavedWideWord, 2, bytes_of({0xFF, 0xFF}), bytes_of({0xFF, 0xFF, 0, 0})},
        // A kind the table does not list behaves as the signed 32-bit one.
        {kSavedSplit + 9, 4, bytes_of({0, 0, 0, 0x80}), bytes_of({0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        // Saved offset 2 and memory offset 4 differ and are both nonzero, so a conversion that
        // mixed them up or ignored them would fail.
        SavedField field{2, 4, c.count, c.kind, 0};
        ASSERT_TRUE(define_saved_layout(21, 16, &field, 1)) << int(c.kind);
        std::vector<uint8_t> saved(8, 0);
        std::memcpy(saved.data() + 2, c.saved.data(), c.saved.size());
        // The 0xAA fill shows which bytes unpacking wrote: the extension bytes must replace it,
        // and bytes before the field must keep it.
        std::vector<uint8_t> memory(16, 0xAA);
        // The returned pointer is one past the saved record, which lets a caller walk consecutive
        // records; layout 21 takes 8 saved bytes.
        EXPECT_EQ(unpack_saved_record(21, saved.data(), memory.data()), saved.data() + 8);
        EXPECT_EQ(
            std::vector<uint8_t>(memory.begin() + 4, memory.begin() + 4 + static_cast<long>(c.memory.size())),
            c.memory)
            << "kind " << int(c.kind);
        EXPECT_EQ(memory[0], 0xAA) << "bytes outside the fields stay as they were";
        // Filled with 0x55 while the expected record is zero around the field, so packing must
        // also write zeros to saved bytes that no field covers.
        std::vector<uint8_t> again(8, 0x55);
        EXPECT_EQ(pack_saved_record(21, memory.data(), again.data()), again.data() + 8);
        EXPECT_EQ(again, saved) << "kind " << int(c.kind);
    }
}

TEST(SavedLayout, RefusesFieldsThatDoNotFit) {
    LayoutScope      scope({21, 22, 26});
    const SavedField fine{0, 0, 4, kSavedUnsigned32, 0};
    // Layout 26 gets a valid definition first, so the self-nesting case is not refused merely for
    // naming an undefined layout, and the closing checks have something to find unchanged.
    ASSERT_TRUE(define_saved_layout(26, 8, &fine, 1));
    struct Case {
        const char*             what;
        uint32_t                layout;
        uint32_t                memory_size;
        std::vector<SavedField> fields;
    };
    // Each row breaks one rule. With 8 saved bytes in layout 21, a 4-byte field at 6 would end at
    // 10. A signed 32-bit field widens to 8 bytes in memory, so it cannot fit a memory size of 4
    // although its saved bytes would.
    const Case cases[] = {
        {"past the saved size", 21, 16, {{6, 0, 4, kSavedSigned32, 0}}},
        {"past the memory size", 21, 4, {{0, 0, 4, kSavedSigned32, 0}}},
        {"out of saved order", 21, 16, {{4, 0, 2, kSavedRaw, 0}, {0, 2, 2, kSavedRaw, 0}}},
        {"nested layout not defined", 22, 64, {{0, 0, 1, kSavedArray, 24}}},
        {"nested in itself", 26, 64, {{0, 0, 1, kSavedArray, 26}}},
        {"layout out of range", 42, 8, {fine}},
        {"no memory size", 21, 0, {fine}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(define_saved_layout(c.layout, c.memory_size, c.fields.data(),
                                         static_cast<uint32_t>(c.fields.size())))
            << c.what;
    }
    // The refused self-nesting asked for a memory size of 64; finding one field and size 8 shows
    // that nothing was stored before the refusal.
    uint32_t size = 0;
    EXPECT_EQ(saved_layout_fields(26, &size).size(), 1u) << "a refused definition changes nothing";
    EXPECT_EQ(size, 8u);
}

TEST(SavedLayout, SizesOfTheTable) {
    EXPECT_EQ(saved_record_size(0), 64u);
    EXPECT_EQ(saved_record_size(4), 336u);
    EXPECT_EQ(saved_record_size(11), 621088u);
    EXPECT_EQ(saved_record_size(30), 1256u);
    EXPECT_EQ(saved_record_size(35), 48u);
    EXPECT_EQ(saved_record_size(41), 52u);
    // Layout numbers run from 0 to 41; a number past the end gives size 0 instead of failing.
    EXPECT_EQ(saved_record_size(42), 0u);
}

// Layouts 17 and 36 are twins: defining 17 also defines 36. A definition for 36 alone separates
// them until 17 is defined again.
TEST(SavedLayout, IdenticalLayoutsShareTheirFields) {
    LayoutScope      scope({17, 36});
    const SavedField f{0, 0, 20, kSavedRaw, 0};
    ASSERT_TRUE(define_saved_layout(17, 24, &f, 1));
    uint32_t size = 0;
    EXPECT_EQ(saved_layout_fields(36, &size).size(), 1u);
    EXPECT_EQ(size, 24u);
    // The twin given fields of its own, then the first defined again as it stands: both share them again.
    const SavedField g[2] = {{0, 0, 4, kSavedRaw, 0}, {4, 8, 4, kSavedUnsigned32, 0}};
    ASSERT_TRUE(define_saved_layout(36, 16, g, 2));
    ASSERT_EQ(saved_layout_fields(36, &size).size(), 2u);
    // The definition is the one 17 already has, yet it must still overwrite the twin's two fields;
    // skipping it as unchanged would leave 36 with 2 fields and size 16.
    ASSERT_TRUE(define_saved_layout(17, 24, &f, 1));
    const std::vector<SavedField> twin = saved_layout_fields(36, &size);
    ASSERT_EQ(twin.size(), 1u);
    EXPECT_EQ(twin[0].count, 20u);
    EXPECT_EQ(size, 24u);
}

// An order-queue entry as its owner keeps it: links as pointers, a 16-bit order id, 32-bit positions.
struct OrderRecord {
    uint64_t prev;
    uint64_t next;
    uint16_t order_id;
    uint8_t  flags;
    uint8_t  pad;
    uint16_t unit_type;
    uint16_t pad2;
    int32_t  x;
    int32_t  y;
    uint64_t target;
};

// The eight fields cover saved bytes 0 to 19 without a gap and in rising order, which
// define_saved_layout requires. pad and pad2 belong to no field, so they are never saved. order_id
// keeps one saved byte of two, which is why the layout has one byte of extras per record.
const SavedField kOrderFields[] = {
    {0, offsetof(OrderRecord, prev), 4, kSavedPointer32, 0},
    {4, offsetof(OrderRecord, next), 4, kSavedPointer32, 0},
    {8, offsetof(OrderRecord, order_id), 1, kSavedWideByte, 0},
    {9, offsetof(OrderRecord, flags), 1, kSavedRaw, 0},
    {10, offsetof(OrderRecord, unit_type), 2, kSavedRaw, 0},
    {12, offsetof(OrderRecord, x), 2, kSavedSigned16, 0},
    {14, offsetof(OrderRecord, y), 2, kSavedSigned16, 0},
    {16, offsetof(OrderRecord, target), 4, kSavedUnsigned32, 0},
};

TEST(SavedLayout, RecordsRoundTripThroughACompressedBlockWithTheirExtras) {
    LayoutScope scope({9});
    ASSERT_TRUE(define_saved_layout(9, sizeof(OrderRecord), kOrderFields, 8));
    EXPECT_EQ(record_extras_size(9), 1u);

    std::vector<OrderRecord> records(50);
    for (uint32_t i = 0; i < records.size(); ++i) {
        // The values stay within what the saved form and extras can hold: x goes down to -49 and y
        // up to 4900, both within 16 bits. target has its top bit set, so it survives only if it
        // is zero-extended. order_id runs from 0x0123 to 0x0154, so its high byte is 1 in every
        // record.
        records[i] = {i + 1,
                      i + 2,
                      static_cast<uint16_t>(0x0123 + i),
                      7,
                      0,
                      static_cast<uint16_t>(i * 3),
                      0,
                      -static_cast<int32_t>(i),
                      static_cast<int32_t>(i * 100),
                      0x80000000u + i};
    }
    std::vector<uint8_t> one(20);
    pack_saved_record(9, &records[0], one.data());
    EXPECT_EQ(one[8], 0x23) << "the saved form keeps the low byte";

    File f(std::tmpfile());
    ASSERT_EQ(write_saved_records(9, records.data(), 50, f.get()), 1);
    // The compressed block holds only the saved bytes; the high bytes of order_id go to this
    // separate buffer, one per record, 50 in all.
    std::vector<uint8_t> extras(50 * record_extras_size(9));
    uint8_t*             out = extras.data();
    // out is advanced past what was written, so ending exactly at the buffer's end shows that 50
    // bytes were used.
    ASSERT_TRUE(write_record_extras(9, records.data(), 50, out, extras.data() + extras.size()));
    EXPECT_EQ(out, extras.data() + extras.size());
    EXPECT_EQ(extras[0], 0x01);

    // The stream goes from writing to reading, which C allows only after a reposition or flush,
    // and the block starts at offset 0.
    std::rewind(f.get());
    std::vector<OrderRecord> back(50);
    // Unpacking leaves bytes outside the fields alone, so pad and pad2 must start as zero, as in
    // the source records, for the whole-record memcmp below to hold.
    std::memset(back.data(), 0, back.size() * sizeof(OrderRecord));
    ASSERT_EQ(read_saved_records(9, back.data(), 50, f.get()), 1);
    // Before the extras are applied only the low byte is back: 0x0123 reads as 0x23.
    // read_record_extras must therefore come after read_saved_records.
    EXPECT_EQ(back[0].order_id, 0x23);
    const uint8_t* in = extras.data();
    EXPECT_FALSE(read_record_extras(9, back.data(), 50, in, extras.data() + 49))
        << "short extras are refused";
    // A refusal leaves the cursor where it was, so the same pointer serves the full read that
    // follows.
    EXPECT_EQ(in, extras.data());
    ASSERT_TRUE(read_record_extras(9, back.data(), 50, in, extras.data() + extras.size()));
    EXPECT_EQ(std::memcmp(back.data(), records.data(), back.size() * sizeof(OrderRecord)), 0);

    std::rewind(f.get());
    std::vector<OrderRecord> more(51);
    EXPECT_EQ(read_saved_records(9, more.data(), 51, f.get()), 0) << "another count does not match the block";
}

// Maps a memory offset to its saved offset, or -1 when no saved byte corresponds to it.
TEST(SavedLayout, SavedFieldOffsetFollowsRawFieldsAndArrays) {
    LayoutScope      scope({8, 22});
    const SavedField element{0, 0, 2, kSavedSigned16, 0};
    ASSERT_TRUE(define_saved_layout(8, 4, &element, 1));
    const SavedField fields[] = {
        {0, 0, 4, kSavedSigned32, 0}, {4, 8, 6, kSavedRaw, 0}, {10, 16, 3, kSavedArray, 8}};
    ASSERT_TRUE(define_saved_layout(22, 28, fields, 3));
    struct Case {
        uint32_t memory;
        int32_t  saved;
    };
    // Raw fields map byte for byte: memory 11 is 3 into the field at 8, so saved 4 + 3 = 7. Array
    // elements take 4 bytes in memory and 2 saved: memory 20 is element 1, so saved 10 + 2 = 12.
    // Offset 14 lies in the gap before the array, while 2 and 26 fall inside converted values,
    // which are found only by their first byte.
    const Case cases[] = {{0, 0},   {8, 4},   {11, 7},  {13, 9}, {14, -1},
                          {16, 10}, {20, 12}, {24, 14}, {2, -1}, {26, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(saved_field_offset(22, c.memory), c.saved) << c.memory;
    }
}

// The unit record's union and splits, decided by the unit type saved at offset 100.
struct UnitRecord {
    uint16_t type;
    uint16_t pad[3];
    uint8_t  arm[8];    // the union: a 64-bit value or the nested record
    int32_t  split[2];  // saved at 208
    int32_t  path[2];   // saved at 248
};

// Fills the same 8 bytes as UnitRecord::arm and packs into 4 saved bytes: two for a, one for the
// low byte of wide, one for raw.
struct UnitArm {
    int32_t  a;
    uint16_t wide;
    uint8_t  raw;
    uint8_t  pad;
};

class UnitLayout : public ::testing::Test {
protected:
    void SetUp() override {
        const SavedField arm[] = {{0, offsetof(UnitArm, a), 2, kSavedSigned16, 0},
                                  {2, offsetof(UnitArm, wide), 1, kSavedWideByte, 0},
                                  {3, offsetof(UnitArm, raw), 1, kSavedRaw, 0}};
        // Layout 6 has to be defined before layout 4, whose union field names it as the nested
        // arm.
        ASSERT_TRUE(define_saved_layout(6, sizeof(UnitArm), arm, 3));
        const SavedField unit[] = {{100, offsetof(UnitRecord, type), 2, kSavedRaw, 0},
                                   {200, offsetof(UnitRecord, arm), 4, kSavedUnion, 6},
                                   {208, offsetof(UnitRecord, split), 4, kSavedSplit, 0},
                                   {248, offsetof(UnitRecord, path), 4, kSavedSplit, 0}};
        ASSERT_TRUE(define_saved_layout(4, sizeof(UnitRecord), unit, 4));
    }
    // As a fixture member it is constructed before SetUp and destroyed after the test body, so it
    // captures the layouts before they are replaced.
    LayoutScope    scope_{{6, 4}};
    SavedUnitTypes types_ = three_hundred_types();
};

TEST_F(UnitLayout, TypeDecidesTheUnionArm) {
    // The extras byte comes from wide in the nested layout 6, reached through the union field.
    EXPECT_EQ(record_extras_size(4), 1u);
    // These three types select the plain 64-bit arm; type 40 does so with the flag bit set by
    // three_hundred_types. Type 1, below, selects the nested record.
    for (uint16_t type : {73, 85, 40}) {
        UnitRecord u{};
        u.type        = type;
        int64_t plain = -5;
        std::memcpy(u.arm, &plain, 8);
        std::vector<uint8_t> saved(336);
        pack_saved_record(4, &u, saved.data(), types_);
        EXPECT_EQ(saved[200], 0xFB) << type;
        EXPECT_EQ(saved[203], 0xFF) << type;
        UnitRecord back{};
        // The fill makes stale bytes visible: the saved arm has 4 bytes, and the upper 4 in memory
        // must be overwritten by the sign extension of -5.
        std::memset(back.arm, 0x11, 8);
        unpack_saved_record(4, saved.data(), &back, types_);
        EXPECT_EQ(std::memcmp(back.arm, u.arm, 8), 0) << "sign-extended into 64 bits, type " << type;
        // Starts nonzero so that the zero below must have been written; the extras keep one byte
        // per record whichever arm is in use.
        std::vector<uint8_t> extras(1, 0x77);
        uint8_t*             out = extras.data();
        ASSERT_TRUE(write_record_extras(4, &u, 1, out, extras.data() + 1, types_));
        EXPECT_EQ(extras[0], 0) << "the plain arm's extras are zero bytes";
    }
    UnitRecord u{};
    u.type = 1;
    UnitArm arm{-3, 0x01C8, 9, 0};
    std::memcpy(u.arm, &arm, sizeof arm);
    std::vector<uint8_t> saved(336);
    pack_saved_record(4, &u, saved.data(), types_);
    // -3 saves as FD FF, wide 0x01C8 leaves only C8, and raw stays 9; the 01 goes to the extras.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 200, saved.begin() + 204),
              bytes_of({0xFD, 0xFF, 0xC8, 9}));
    UnitRecord back{};
    std::memset(back.arm, 0x11, 8);
    unpack_saved_record(4, saved.data(), &back, types_);
    UnitArm got{};
    std::memcpy(&got, back.arm, sizeof got);
    EXPECT_EQ(got.a, -3);
    EXPECT_EQ(got.wide, 0xC8);
    EXPECT_EQ(got.pad, 0) << "the nested arm's memory is cleared first";
    std::vector<uint8_t> extras(1);
    uint8_t*             out = extras.data();
    ASSERT_TRUE(write_record_extras(4, &u, 1, out, extras.data() + 1, types_));
    EXPECT_EQ(extras[0], 0x01);
    const uint8_t* in = extras.data();
    ASSERT_TRUE(read_record_extras(4, &back, 1, in, extras.data() + 1, types_));
    std::memcpy(&got, back.arm, sizeof got);
    // The extras byte 01 is joined to the C8 already unpacked, giving 0x01C8 again.
    EXPECT_EQ(got.wide, 0x01C8);
}

TEST_F(UnitLayout, ModTypeWithFlagSplitsAndType156KeepsItsPathWhole) {
    struct Case {
        uint16_t type;
        bool     split_208;
        bool     split_248;
    };
    // 300 is a mod type with bit 11; 228 to 255 are no valid type; 156 keeps offset 248 whole.
    const Case cases[] = {{300, true, true}, {1, false, true}, {240, false, true}, {156, false, false}};
    for (const auto& c : cases) {
        UnitRecord u{};
        u.type     = c.type;
        u.split[0] = -2;
        u.split[1] = 0x1234;
        u.path[0]  = 0x00050006;
        u.path[1]  = 7;
        std::vector<uint8_t> saved(336);
        pack_saved_record(4, &u, saved.data(), types_);
        if (c.split_208) {
            EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 208, saved.begin() + 212),
                      bytes_of({0xFE, 0xFF, 0x34, 0x12}));
        } else {
            // Whole: the low 32 bits are split[0], so -2 gives FE FF FF FF and the 0x1234 in
            // split[1] is not saved.
            EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 208, saved.begin() + 212),
                      bytes_of({0xFE, 0xFF, 0xFF, 0xFF}));
        }
        UnitRecord back{};
        unpack_saved_record(4, saved.data(), &back, types_);
        if (c.split_208) {
            EXPECT_EQ(back.split[0], -2);
            EXPECT_EQ(back.split[1], 0x1234);
        } else {
            int64_t whole = 0;
            std::memcpy(&whole, back.split, 8);
            EXPECT_EQ(whole, -2) << c.type;
        }
        if (c.split_248) {
            // Only 16 bits of each int are kept, so 0x00050006 comes back as 6 and the 5 is lost;
            // kept whole, it survives and path[1] is lost instead.
            EXPECT_EQ(back.path[0], 6) << c.type;
            EXPECT_EQ(back.path[1], 7) << c.type;
        } else {
            EXPECT_EQ(back.path[0], 0x00050006) << c.type;
            EXPECT_EQ(back.path[1], 0) << "the whole value is sign-extended, type " << c.type;
        }
    }
}

// Layout 10 may contain a union, but packing it finds no rule that picks the arm and exits with
// code 1 instead of guessing.
TEST(SavedLayoutDeathTest, AUnionNobodyDecidesEndsTheProgram) {
    LayoutScope      scope({6, 10, 21});
    const SavedField nested[] = {{0, 0, 2, kSavedUnsigned16, 0}, {2, 4, 2, kSavedUnsigned16, 0}};
    ASSERT_TRUE(define_saved_layout(21, 8, nested, 2));
    const SavedField wide_union{4, 0, 4, kSavedUnion, 21};
    EXPECT_FALSE(define_saved_layout(10, 8, &wide_union, 1))
        << "a union's arm is 4 saved bytes; layout 21 has 8";
    ASSERT_TRUE(define_saved_layout(6, 8, nested, 2));
    const SavedField union_field{4, 0, 4, kSavedUnion, 6};
    ASSERT_TRUE(define_saved_layout(10, 8, &union_field, 1));
    uint8_t record[8] = {};
    uint8_t saved[20] = {};
    // The statement runs in a child process, so the exit does not end the test run. The message
    // gives the saved offset of the union field, here 4.
    EXPECT_EXIT(pack_saved_record(10, record, saved), ::testing::ExitedWithCode(1),
                "Vantrell has no arm for the union at 0x4 of saved layout 10\\.");
}

// --- sections ------------------------------------------------------------------------------------------

std::vector<uint8_t> all_bytes(FILE* f) {
    std::fflush(f);
    long at = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    std::vector<uint8_t> out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fseek(f, at, SEEK_SET);
    return out;
}

// Only the top byte needs the cast: shifted by 24 as an int, a byte of 0x80 or more would not fit.
// The caller must make sure that at + 3 is within the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

constexpr uint32_t kUnit = save_section_tag("UNIT");
constexpr uint32_t kPath = save_section_tag("PATH");

// Offsets below follow from the sizes: the format tag is 8 bytes plus a 4-byte version, so the
// first section starts at 12. Its header takes 20 bytes: tag at 0, a 16-bit number at 4, record
// count at 8, record size at 12 and body length at 16.
TEST(SaveSections, WrittenHeadersArePatchedToTheirLengthsAndCounts) {
    File f(std::tmpfile());
    ASSERT_EQ(write_save_format_tag(f.get()), 1);
    ASSERT_EQ(begin_save_section(f.get(), kUnit), 1);
    std::vector<uint8_t> data(600, 7);
    // 600 bytes in 30 records: the header must note count 30 and record size 600 / 30 = 20.
    ASSERT_EQ(write_counted_block(data.data(), 600, 30, f.get()), 1);
    ASSERT_EQ(write_counted_block(data.data(), 100, 1, f.get()), 1) << "only the first block is noted";
    ASSERT_EQ(begin_save_section(f.get(), kPath), 1) << "ends the first section";
    uint64_t values[3] = {1, 0xFFFFFFFFFFFFFFFFull, 0x1234567890ull};
    ASSERT_EQ(write_narrowed_u32_array(f.get(), values, 3), 1);
    ASSERT_EQ(end_save_section(f.get()), 1);
    ASSERT_EQ(end_save_section(f.get()), 1) << "no open section";

    auto bytes = all_bytes(f.get());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VANTRELL");
    EXPECT_EQ(le32(bytes, 8), kSaveLayoutVersion);
    EXPECT_EQ(le32(bytes, 12), kUnit);
    EXPECT_EQ(bytes[16] | (bytes[17] << 8), 1);
    EXPECT_EQ(le32(bytes, 20), 30u);
    EXPECT_EQ(le32(bytes, 24), 20u);
    const uint32_t body = le32(bytes, 28);
    // The next header follows directly after the body, whose compressed length is not known in
    // advance and so is read from the first header.
    const size_t   path = 12 + 20 + body;
    EXPECT_EQ(le32(bytes, path), kPath);
    EXPECT_EQ(le32(bytes, path + 16), 12u);
    EXPECT_EQ(path + 20 + 12, bytes.size());
    // The PATH body starts at path + 20, so its second value is at path + 24; narrowing kept the
    // low 32 bits.
    EXPECT_EQ(le32(bytes, path + 24), 0xFFFFFFFFu);

    // Reading back: enter, peek, skip unread rest.
    std::rewind(f.get());
    ASSERT_EQ(read_save_format_tag(f.get()), 1);
    // The failed attempt must not consume the header, because entering UNIT right after it has to
    // succeed.
    EXPECT_EQ(open_save_section(f.get(), kPath), 0) << "the next section is another";
    ASSERT_EQ(enter_save_section(f.get(), kUnit), 1);
    EXPECT_EQ(save_section_length(), body);
    std::vector<uint8_t> back(600);
    ASSERT_EQ(read_compressed_block(back.data(), 600, f.get()), 1);
    EXPECT_EQ(back, data);
    // Only the first of UNIT's two blocks was read, so opening PATH must move to UNIT's recorded
    // end, not continue from the current position.
    ASSERT_EQ(open_save_section(f.get(), kPath), 1) << "leaving skips the unread block";
    uint64_t got[3] = {};
    ASSERT_EQ(read_widened_u32_array(f.get(), got, 3), 1);
    EXPECT_EQ(got[0], 1u);
    EXPECT_EQ(got[1], 0xFFFFFFFFFFFFFFFFull) << "sign-extended";
    // 0x1234567890 lost its upper bits when narrowed; bit 31 of the rest is clear, so widening
    // adds zeros.
    EXPECT_EQ(got[2], 0x34567890u);
    EXPECT_EQ(leave_save_section(f.get()), 1);
    EXPECT_EQ(save_section_length(), 0);
}

TEST(SaveSections, ReadingPastTheSectionEndIsReported) {
    File f(std::tmpfile());
    ASSERT_EQ(write_save_format_tag(f.get()), 1);
    ASSERT_EQ(begin_save_section(f.get(), kUnit), 1);
    std::fwrite("abcd", 1, 4, f.get());
    ASSERT_EQ(begin_save_section(f.get(), kPath), 1);
    std::fwrite("efgh", 1, 4, f.get());
    ASSERT_EQ(end_save_section(f.get()), 1);
    std::rewind(f.get());
    ASSERT_EQ(read_save_format_tag(f.get()), 1);
    ASSERT_EQ(enter_save_section(f.get(), kUnit), 1);
    char buf[8];
    // UNIT's body has 4 bytes, so the other 4 come from PATH's header. The read itself succeeds;
    // the overrun shows only when leaving compares positions.
    ASSERT_EQ(std::fread(buf, 1, 8, f.get()), 8u);
    EXPECT_EQ(leave_save_section(f.get()), 0);
}

// The tag carries the layout the writers write: the newest, or an older one still read when asked for; a
// version no reader knows is not taken.
TEST(SaveSections, TheTagCarriesTheLayoutTheWritersWrite) {
    struct Case {
        uint32_t asked;
        uint32_t written;
    };
    // Version 3 can be written on request. The other requests that differ from the newest version,
    // 2, one above the newest and 0, fall back to the newest.
    const Case cases[] = {{3, 3},
                          {kSaveLayoutVersion, kSaveLayoutVersion},
                          {2, kSaveLayoutVersion},
                          {kSaveLayoutVersion + 1, kSaveLayoutVersion},
                          {0, kSaveLayoutVersion}};
    EXPECT_EQ(written_save_layout_version(), kSaveLayoutVersion);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // The setter returns the version in force until then, which is handed back at the end of
        // the loop so that later files are written with the newest layout again.
        const uint32_t before = set_written_save_layout_version(c.asked);
        EXPECT_EQ(written_save_layout_version(), c.written);
        File f(std::tmpfile());
        ASSERT_EQ(write_save_format_tag(f.get()), 1);
        std::rewind(f.get());
        ASSERT_EQ(read_save_format_tag(f.get()), 1);
        EXPECT_EQ(read_save_layout_version(), c.written);
        EXPECT_EQ(set_written_save_layout_version(before), c.written);
    }
    EXPECT_EQ(written_save_layout_version(), kSaveLayoutVersion);
}

TEST(SaveSections, FilesWithoutTheTagReadWithoutSections) {
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        int                  result;
        // Stream position after the tag check: 0 when the bytes are not a tag, because a classic
        // file's data starts there, and 12 after the 8-byte tag and 4-byte version.
        long                 position;
        uint32_t             layout;  // the version read_save_layout_version then gives
    };
    std::vector<uint8_t> v5      = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L', 5, 0, 0, 0};
    std::vector<uint8_t> v4      = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L', 4, 0, 0, 0};
    std::vector<uint8_t> v3      = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L', 3, 0, 0, 0};
    std::vector<uint8_t> v2      = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L', 2, 0, 0, 0};
    // A missing tag is not an error, even in a file shorter than the tag. A tag with an unknown
    // version or without a full version is one, and the layout is then 0. Version 2 can still be
    // read although the writers no longer accept it.
    const Case           cases[] = {
                  {"classic file", bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 1, 0, 0},
                  {"short classic file", bytes_of({1, 2, 3}), 1, 0, 0},
                  {"version 5, newer than this build", v5, 0, 12, 0},
                  {"version 4", v4, 1, 12, 4},
                  {"version 3", v3, 1, 12, 3},
                  {"version 2", v2, 1, 12, 2},
                  {"tag without version", std::vector<uint8_t>(v2.begin(), v2.begin() + 10), 0, 10, 0},
    };
    for (const auto& c : cases) {
        File f(std::tmpfile());
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f.get());
        std::rewind(f.get());
        EXPECT_EQ(read_save_format_tag(f.get()), c.result) << c.what;
        EXPECT_EQ(std::ftell(f.get()), c.position) << c.what;
        EXPECT_EQ(read_save_layout_version(), c.layout) << c.what;
        // Without sections, enter_save_section succeeds so that callers read on as before, while
        // open_save_section reports that the section is absent. Neither may move the stream, since
        // the next bytes are already data.
        if (c.position == 0) {
            EXPECT_EQ(enter_save_section(f.get(), kUnit), 1) << c.what;
            EXPECT_EQ(open_save_section(f.get(), kUnit), 0) << c.what;
            EXPECT_EQ(std::ftell(f.get()), 0) << "nothing read, " << c.what;
        }
    }
}

TEST(SaveSections, NarrowedBlocksRoundTrip) {
    File     f(std::tmpfile());
    // Values survive only if their upper 32 bits repeat bit 31, so the array includes both limits
    // of that range: 0x7FFFFFFF and the sign-extended 0x80000000.
    uint64_t values[4] = {0, 0x7FFFFFFF, 0xFFFFFFFF80000000ull, 42};
    ASSERT_EQ(write_narrowed_u32_block(values, 4, f.get()), 1);
    std::rewind(f.get());
    uint64_t back[4] = {};
    ASSERT_EQ(read_widened_u32_block(back, 4, f.get()), 1);
    EXPECT_EQ(std::memcmp(back, values, sizeof back), 0);
}

}  // namespace
