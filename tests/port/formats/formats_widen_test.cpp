/*
 * Builds small file images byte by byte, passes them to the widening functions and checks the
 * larger records that come back. For dialogs, frames and stars the result is one block: the
 * widened records first, then an exact copy of the file, so references can point into that copy.
 * Dialog links, texts and star values become offsets from the start of the block, while frame data
 * references become absolute addresses. The image goes in through block_of, and afterwards the
 * tests free the result and not the block they passed in. The last test reads its tables by name
 * from an archive that has to be open first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_formats.h"
#include "tests/support/little_endian.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// The widening functions take a block of the engine's own allocator; widen_dialog_bin ends the
// program when given a plain array. The copy also leaves the test's vector untouched, so it can be
// compared with the result later.
void* block_of(const std::vector<uint8_t>& bytes) {
    void* b = kovel_alloc(static_cast<uint32_t>(bytes.size()), "test", __LINE__, 0);
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

using test_support::put16;
using test_support::put32;

// Copies the bytes out because many widened fields are not aligned for their type. The 64-bit
// address at frame offset 12, for example, sits at byte 6 + 12 = 18 of the block.
template <typename T>
T get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A dialog (type 0) whose child list holds an animated button (type 14, two overlay elements) followed by
// a plain control (type 5).
std::vector<uint8_t> sample_dialog() {
    // Controls lie 86 bytes apart (0, 86, 172) and overlay elements 32 apart (258, 290). The bytes
    // left at zero serve as ends of links and as empty texts.
    std::vector<uint8_t> b(400, 0);
    // control 0 at 0: the dialog
    put16(b, 4, 0xFFF0);  // rectangle left -16
    put32(b, 20, 0);      // no text
    put16(b, 34, 0);
    put32(b, 66, 86);  // first child
    // Bit 31 is set on purpose: a sign-extending conversion would give 0xFFFFFFFF80001234 where
    // the test wants 0x80001234.
    put32(b, 42, 0x80001234);
    // control 1 at 86: animated button
    put32(b, 86 + 0, 172);
    put32(b, 86 + 20, 200);  // text inside the file
    put16(b, 86 + 34, 14);
    put32(b, 86 + 66, 258);  // first overlay element
    // Offsets 70 to 77 hold four shorts for a type 14 control. Filling the first and the last
    // shows that the whole group is carried over.
    put16(b, 86 + 70, 0xFFFF);
    put16(b, 86 + 76, 7);
    // The stored value is 284, which has to arrive unchanged.
    put32(b, 86 + 16, static_cast<uint32_t>(-16 + 300));  // picture: positive, copied
    // control 2 at 172: a plain control with a value at 66 that is no link
    put16(b, 172 + 34, 5);
    // 86 is also the offset of a real control. If this field were followed as a link for type 5,
    // the result would be kDialogControlSize and not 86.
    put32(b, 172 + 66, 86);
    put32(b, 172 + 70, 0xDEADBEEF);
    put32(b, 172 + 16, static_cast<uint32_t>(-8));  // negative picture: the value at offset 8 instead
    // The widened record is expected to hold 0x21, so bit 0x20 is added to what the file stores.
    put32(b, 172 + 24, 0x1);
    put32(b, 8, 0xFFFFFF9C);  // what a negative picture reference -8 resolves to (offset -8 + 16)
    // overlay elements at 258 and 290
    put32(b, 258, 290);
    put32(b, 258 + 10, 360);
    put16(b, 258 + 18, 11);
    put32(b, 290, 0);
    put16(b, 290 + 8, 0x4242);
    return b;
}

TEST(WidenDialog, TranslatesLinksTextsAndPictures) {
    const auto     bytes = sample_dialog();
    auto*          out   = static_cast<uint8_t*>(widen_dialog_bin(block_of(bytes)));
    // Start of the file copy, after three widened controls and two widened overlay elements. A
    // text at file offset 200 is therefore expected at copy + 200, and a link to file offset 86 at
    // one widened control size.
    const uint64_t copy  = 3 * kDialogControlSize + 2 * kDialogOverlaySize;
    ASSERT_EQ(kovel_block_size(out), copy + bytes.size() + 1);
    EXPECT_EQ(std::memcmp(out + copy, bytes.data(), bytes.size()), 0) << "an exact copy of the file";
    EXPECT_EQ(out[copy + bytes.size()], 0) << "and a NUL after it, so a text at the file's end still ends";

    const uint8_t* c0 = out;
    const uint8_t* c1 = out + kDialogControlSize;
    const uint8_t* c2 = out + 2 * kDialogControlSize;
    const uint8_t* e0 = out + 3 * kDialogControlSize;
    const uint8_t* e1 = e0 + kDialogOverlaySize;
    EXPECT_EQ(get<uint64_t>(c0 + kControlListHead), kDialogControlSize) << "first child";
    EXPECT_EQ(get<int16_t>(c0 + kControlRect), -16);
    EXPECT_EQ(get<uint64_t>(c0 + kControlText), 0u) << "no text stays 0";
    EXPECT_EQ(get<uint64_t>(c0 + kControlHandler), 0x80001234u) << "zero-extended";
    EXPECT_EQ(get<uint64_t>(c1 + kControlNext), 2 * kDialogControlSize);
    EXPECT_EQ(get<uint64_t>(c1 + kControlText), copy + 200);
    EXPECT_EQ(get<uint16_t>(c1 + kControlType), 14);
    EXPECT_EQ(get<uint64_t>(c1 + kControlListHead), 3 * kDialogControlSize) << "first overlay element";
    EXPECT_EQ(get<uint16_t>(c1 + kControlInner), 0xFFFF) << "type 14 keeps its inner rectangle";
    EXPECT_EQ(get<uint16_t>(c1 + kControlInner + 6), 7);
    EXPECT_EQ(get<uint64_t>(c1 + kControlInner + 8), 0u);
    EXPECT_EQ(get<int64_t>(c1 + kControlPicture), 284);
    EXPECT_EQ(get<uint64_t>(c2 + kControlListHead), 86u) << "a type-5 value is no link";
    EXPECT_EQ(get<uint64_t>(c2 + kControlInner), 0xDEADBEEFu);
    EXPECT_EQ(get<uint64_t>(c2 + kControlNext), 0u);
    EXPECT_EQ(get<int64_t>(c2 + kControlPicture), -100) << "read at the reference plus 16";
    EXPECT_EQ(get<uint32_t>(c2 + kControlFlags), 0x21u);
    EXPECT_EQ(get<uint64_t>(e0 + kOverlayNext), 3 * kDialogControlSize + kDialogOverlaySize);
    EXPECT_EQ(get<uint64_t>(e0 + kOverlayText), copy + 360);
    EXPECT_EQ(get<uint16_t>(e0 + kOverlayShorts), 11);
    EXPECT_EQ(get<uint64_t>(e1 + kOverlayNext), 0u);
    EXPECT_EQ(get<uint16_t>(e1 + kOverlayValue8), 0x4242);
    for (uint32_t k = 130; k < kDialogControlSize; ++k) {
        EXPECT_EQ(c0[k], 0) << "fields no file field fills start at 0";
    }
    kovel_free(out, "test", __LINE__, 0);
}

TEST(WidenDialogDeathTest, MalformedFilesEndTheProgram) {
    // The button's next is 172, so pointing 172 back to 86 closes a ring. The walk has to end, and
    // it is reported with the same message as an offset outside the file.
    auto looping = sample_dialog();
    put32(looping, 172, 86);  // the last control's next points back to the button
    auto unknown_type = sample_dialog();
    put16(unknown_type, 172 + 34, 15);  // one past the last control type
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not stop this
    // test.
    EXPECT_EXIT(widen_dialog_bin(block_of(unknown_type)), ::testing::ExitedWithCode(1), "unknown type");
    EXPECT_EXIT(widen_dialog_bin(block_of(looping)), ::testing::ExitedWithCode(1),
                "Vantrell cannot read a dialog file: a control is outside the file\\.");
    auto outside = sample_dialog();
    // 390 itself is inside the 400 bytes, but a control of 86 bytes would end at 476.
    put32(outside, 172, 390);
    EXPECT_EXIT(widen_dialog_bin(block_of(outside)), ::testing::ExitedWithCode(1),
                "a control is outside the file");
    auto bad_element = sample_dialog();
    // An overlay element of 32 bytes at 395 would end at 427, past the 400 bytes.
    put32(bad_element, 290, 395);
    EXPECT_EXIT(widen_dialog_bin(block_of(bad_element)), ::testing::ExitedWithCode(1),
                "an animation element is outside the file");
    uint8_t not_ours[200] = {};
    EXPECT_EXIT(widen_dialog_bin(not_ours), ::testing::ExitedWithCode(1),
                "it is not in a block of the engine's");
    // Null is not malformed input: it comes back as null and the program goes on.
    EXPECT_EQ(widen_dialog_bin(nullptr), nullptr);
}

TEST(WidenGrp, ClampsFramesAndChecksRowTables) {
    // Header claims 500 frames; the file holds 10 frame records and then frame data.
    std::vector<uint8_t> b(6 + 10 * 8, 0);
    // The header keeps this value, bit 15 included: the first six bytes of the result must equal
    // the file's, even though only ten frames are widened.
    put16(b, 0, 500 | 0x8000);
    put16(b, 2, 64);
    put16(b, 4, 48);
    const uint32_t data_at = static_cast<uint32_t>(b.size());
    // The file is now 93 bytes, and (93 - 6) / 8 gives 10 with 7 left over.
    b.resize(b.size() + 7, 0);  // fewer than 8 more bytes: exactly 10 frame records fit
    // A frame's data begins with one 16-bit offset per row, counted from that data. Two rows take
    // 4 bytes, so row 0 starts at 4 and row 1 at 6, the last byte of the file.
    put16(b, data_at, 4);       // row 0's data
    put16(b, data_at + 2, 6);
    for (int i = 0; i < 10; ++i) {
        const size_t f = 6 + 8 * static_cast<size_t>(i);
        b[f]           = static_cast<uint8_t>(i);
        b[f + 1]       = 2;
        b[f + 2]       = 8;
        b[f + 3]       = 2;
        put32(b, f + 4, i == 3 ? 0x80000000u | 5000u : data_at);  // frame 3's rows lie past the end
    }
    // This is offset 92, where one byte is left for a row table that needs four.
    put32(b, 6 + 8 * 4 + 4, data_at + 6);  // frame 4: its second row offset runs past the end
    // With the check on, a frame whose rows do not fit is emptied. With it off, frame 3 keeps its
    // height of 2 and its address is simply the copy plus 5000, so such an address must not be
    // read.
    for (bool check : {true, false}) {
        auto*          out  = static_cast<uint8_t*>(widen_grp(block_of(b), check));
        const uint64_t copy = 6 + 10 * kGrpFrameSize;
        ASSERT_EQ(kovel_block_size(out), copy + b.size() + 512);
        EXPECT_EQ(std::memcmp(out, b.data(), 6), 0);
        EXPECT_EQ(out[copy + b.size()], 0xFF);
        EXPECT_EQ(out[copy + b.size() + 511], 0xFF);
        const uint8_t* f0 = out + 6;
        EXPECT_EQ(get<uint16_t>(f0 + 4), 8);
        // An address and not an offset: it holds only while the block stays where it is.
        EXPECT_EQ(get<uint64_t>(f0 + 12), reinterpret_cast<uintptr_t>(out + copy + data_at));
        EXPECT_EQ(get<uint64_t>(f0 + 20), 0u);
        const uint8_t* f3 = out + 6 + 3 * kGrpFrameSize;
        const uint8_t* f4 = out + 6 + 4 * kGrpFrameSize;
        if (check) {
            EXPECT_EQ(get<uint16_t>(f3 + 4) + get<uint16_t>(f3 + 6), 0);
            EXPECT_EQ(get<uint32_t>(f3 + 8), 0x80000000u) << "only bit 31 stays";
            EXPECT_EQ(get<uint64_t>(f3 + 12), reinterpret_cast<uintptr_t>(out + copy));
            EXPECT_EQ(get<uint16_t>(f4 + 6), 0);
        } else {
            EXPECT_EQ(get<uint16_t>(f3 + 6), 2);
            EXPECT_EQ(get<uint64_t>(f3 + 12), reinterpret_cast<uintptr_t>(out + copy) + 5000);
        }
        kovel_free(out, "test", __LINE__, 0);
    }
    EXPECT_EQ(widen_grp(nullptr, true), nullptr);
}

TEST(WidenParallax, StarsGetBlockOffsets) {
    std::vector<uint8_t> b(2 + 4 + 3 * 8, 0);
    // Two counts follow this one, so the stars start at 2 + 2 * 2 = 6. The counts claim 2 + 5 = 7
    // stars, and the file has room for three.
    put16(b, 0, 2);
    put16(b, 2, 2);
    put16(b, 4, 5);  // claims 5 more stars; the file holds only one
    for (int i = 0; i < 3; ++i) {
        put16(b, 6 + 8 * static_cast<size_t>(i), 10 + static_cast<uint32_t>(i));
        put16(b, 8 + 8 * static_cast<size_t>(i), 20);
        put32(b, 10 + 8 * static_cast<size_t>(i), 100 * static_cast<uint32_t>(i));
    }
    auto*          out  = static_cast<uint8_t*>(widen_parallax_stars(block_of(b)));
    const uint64_t copy = 6 + 3 * 16;
    ASSERT_EQ(kovel_block_size(out), copy + b.size());
    // Widened stars take 16 bytes, so the third starts at 6 + 32. Its 200 becomes 54 + 200 = 254,
    // counted from the start of the block.
    EXPECT_EQ(get<uint16_t>(out + 6 + 32), 12);
    EXPECT_EQ(get<uint64_t>(out + 6 + 32 + 8), copy + 200);
    EXPECT_EQ(std::memcmp(out + copy, b.data(), b.size()), 0);
    kovel_free(out, "test", __LINE__, 0);

    // Nine counts would need 2 + 9 * 2 = 20 bytes and the file has 3. The same block comes back
    // unwidened, so it is freed once.
    std::vector<uint8_t> short_header = {9, 0, 1};
    void*                kept         = block_of(short_header);
    EXPECT_EQ(widen_parallax_stars(kept), kept);
    kovel_free(kept, "test", __LINE__, 0);
}

TEST(WidenU16File, ReadsTheExFileOrWidensTheTable) {
    test_support::TempFolder   tmp;
    // Five bytes make two 16-bit entries; the odd fifth byte is dropped. Bytes 01 80 read as
    // 0x8001 and are zero-extended, giving 8 bytes in all.
    const std::vector<uint8_t> table = {0x01, 0x80, 0xFF, 0xFF, 0x07};
    const std::vector<uint8_t> wide  = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string          mpq   = tmp / "tiles.mpq";
    std::string                error;
    ASSERT_TRUE(fixture::write_mpq(mpq,
                                   {{"tileset\\jungle.vx4", table},
                                    {"tileset\\ice.vx4", table},
                                    {"tileset\\ice.vx4ex", wide},
                                    {"tileset\\tiny.vx4", {7}}},
                                   &error))
        << error;
    KovelArchive* archive = nullptr;
    ASSERT_EQ(kovel_archive_open(mpq.c_str(), 1000, 0, &archive), 1);

    auto* out = static_cast<uint8_t*>(load_widened_u16_file("tileset\\jungle.vx4"));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(kovel_block_size(out), 8u);
    EXPECT_EQ(get<uint32_t>(out), 0x8001u);
    EXPECT_EQ(get<uint32_t>(out + 4), 0xFFFFu);
    kovel_free(out, "test", __LINE__, 0);

    out = static_cast<uint8_t*>(load_widened_u16_file("tileset\\ice.vx4"));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(kovel_block_size(out), 8u);
    EXPECT_EQ(std::memcmp(out, wide.data(), 8), 0) << "the 32-bit form from the ex file";
    kovel_free(out, "test", __LINE__, 0);

    // One byte is less than a single entry, and the result is still a block with one zero entry,
    // not null.
    out = static_cast<uint8_t*>(load_widened_u16_file("tileset\\tiny.vx4"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(kovel_block_size(out), 4u);
    EXPECT_EQ(get<uint32_t>(out), 0u);
    kovel_free(out, "test", __LINE__, 0);

    EXPECT_EQ(load_widened_u16_file("tileset\\missing.vx4"), nullptr);
    kovel_archive_close(archive);
}

}  // namespace
