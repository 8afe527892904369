/*
 * Reads files out of a small archive through the loaders of game data: tables split into columns,
 * whole files, and open files read in pieces. The fixture writes the archive and opens it before
 * each test, and the loaders then find files in it by name alone. File contents count upwards from
 * 1, so a value read shows which offset it came from. Failures that end the program are tested
 * with EXPECT_EXIT, which runs the statement in a child process and matches its exit code and
 * message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/gamedata.h"
#include "platform/folders.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A table of three columns: 4 u16, 4 u32, 4 u8 (8 + 16 + 4 = 28 bytes).
struct SmallTable {
    uint16_t a[4];
    uint32_t b[4];
    uint8_t  c[4];
};

// Byte i holds i + 1, cut to eight bits: offset 0 holds 1, offset 255 holds 0 and offset 299 holds
// 300 - 256 = 44.
std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(i + 1);
    }
    return bytes;
}

class GameData : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_env("VANTRELL_QUIET", "1");
        // The table needs 28 bytes. The lengths around it are one byte over, one byte under, one
        // whole 4-byte column under, and nothing at all.
        std::vector<fixture::ArchiveFile> files = {
            {"arr\\exact.dat", counting_bytes(28)},
            {"arr\\short_by_column.dat", counting_bytes(24)},
            {"arr\\long.dat", counting_bytes(29)},
            {"arr\\short.dat", counting_bytes(27)},
            {"arr\\empty.dat", {}},
            {"rez\\whole.bin", counting_bytes(300)},
        };
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "GameData.mpq", files, &error)) << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "GameData.mpq").c_str(), 1000, 0, &archive_), 1);
    }
    void TearDown() override {
        kovel_archive_close(archive_);
        plat::unset_env("VANTRELL_QUIET");
    }

    // Each column row gives a destination, an element size and a count, and the row with a null
    // destination ends the list. The table is filled with 0xEE first, so bytes the loader leaves
    // alone don't pass for loaded or zero ones.
    SmallTable load(const char* name) {
        SmallTable t;
        std::memset(&t, 0xEE, sizeof t);
        const DatColumn columns[] = {{t.a, 2, 4}, {t.b, 4, 4}, {t.c, 1, 4}, {nullptr, 0, 0}};
        load_dat_file(name, columns);
        return t;
    }

    test_support::TempFolder     tmp_;
    test_support::TestDataFolder data_;  // the fatal errors write their start-up log there
    KovelArchive*                archive_ = nullptr;
};

TEST_F(GameData, ColumnsFillInListOrder) {
    SmallTable t = load("arr\\exact.dat");
    // Values are little-endian, so file bytes 1 and 2 read as 0x0201. Column b starts at offset 8,
    // after the 8 bytes of a, so its first value is made of bytes 9 to 12.
    EXPECT_EQ(t.a[0], 0x0201);
    EXPECT_EQ(t.a[3], 0x0807);
    EXPECT_EQ(t.b[0], 0x0C0B0A09u);
    EXPECT_EQ(t.b[3], 0x18171615u);
    EXPECT_EQ(t.c[3], 28);
}

TEST_F(GameData, WrongLengthsAndMissingFilesAreFatal) {
    // A file a whole column short is as wrong as one a byte short: a half-filled table must not load.
    for (const char* name : {"arr\\long.dat", "arr\\short.dat", "arr\\short_by_column.dat", "arr\\empty.dat",
                             "arr\\missing.dat"}) {
        SCOPED_TRACE(name);
        // In the pattern, the dot after arr stands for the backslash of the path.
        EXPECT_EXIT(load(name), ::testing::ExitedWithCode(1), "Vantrell stopped: arr.*\\.dat");
    }
}

TEST_F(GameData, WholeFilesIntoANewBlockOrTheCallersBuffer) {
    uint32_t size  = 0;
    // With no buffer given, the loader allocates the block and writes the file's length to size;
    // the caller owns the block and frees it with free_block.
    auto*    block = static_cast<uint8_t*>(load_file_whole("rez\\whole.bin", nullptr, &size, __LINE__));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(block[299], static_cast<uint8_t>(300));
    free_block(block, "gamedata_test", __LINE__);

    std::vector<uint8_t> room(300);
    // With a buffer given, size is also an input: the room the buffer has. 300 is an exact fit,
    // and the buffer itself is returned.
    size = 300;
    EXPECT_EQ(load_file_whole("rez\\whole.bin", room.data(), &size, __LINE__), room.data());
    EXPECT_EQ(room[0], 1);

    size = 299;
    EXPECT_EXIT(load_file_whole("rez\\whole.bin", room.data(), &size, __LINE__), ::testing::ExitedWithCode(1),
                "whole.bin")
        << "a buffer too small for the file is refused, not overrun";
    EXPECT_EXIT(load_file_whole("rez\\none.bin", nullptr, &size, __LINE__), ::testing::ExitedWithCode(1),
                "none.bin");
}

TEST_F(GameData, OptionalFilesThatAreMissingOrEmptyGiveNull) {
    // The 77 shows that a failed optional load writes 0 to the size instead of leaving it
    // untouched.
    uint32_t size = 77;
    EXPECT_EQ(load_file_whole_opt("rez\\none.bin", nullptr, &size, true, 0, "gamedata_test", __LINE__),
              nullptr);
    EXPECT_EQ(size, 0u);
    size = 77;
    EXPECT_EQ(load_file_whole_opt("arr\\empty.dat", nullptr, &size, true, 0, "gamedata_test", __LINE__),
              nullptr);
    EXPECT_EQ(size, 0u);
    // The same empty file is fatal once the flag is false, so the flag covers empty files as well
    // as missing ones.
    EXPECT_EXIT(load_file_whole_opt("arr\\empty.dat", nullptr, &size, false, 0, "gamedata_test", __LINE__),
                ::testing::ExitedWithCode(1), "empty.dat");
}

}  // namespace

namespace {

TEST_F(GameData, OpenFilesAreReadInPiecesAndAShortReadIsFatal) {
    KovelFile* file = nullptr;
    ASSERT_EQ(open_game_file("rez\\whole.bin", &file, false), 1);
    // Starts at 7 so that the zero expected below must have been written by the call.
    uint32_t high = 7;
    EXPECT_EQ(game_file_size(file, &high), 300u);
    EXPECT_EQ(high, 0u);
    uint8_t first[100];
    uint8_t rest[200];
    EXPECT_EQ(read_game_file(file, first, sizeof first, nullptr), 1);
    // Without a request a read goes on where the last one stopped: after 100 bytes the next one
    // read is 101.
    EXPECT_EQ(read_game_file(file, rest, sizeof rest, nullptr), 1);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(rest[0], 101);
    EXPECT_EQ(rest[199], static_cast<uint8_t>(300));
    close_game_file(file);

    // A request reads at its own offset.
    ASSERT_EQ(open_game_file_ex("rez\\whole.bin", &file, false, archive_, 0), 1);
    KovelReadRequest at_250;
    // Offset 250 holds 251, and the 50 bytes asked for end exactly at the file's length of 300.
    at_250.offset = 250;
    uint8_t tail[50];
    EXPECT_EQ(read_game_file(file, tail, sizeof tail, &at_250), 1);
    EXPECT_EQ(tail[0], static_cast<uint8_t>(251));
    close_game_file(file);

    EXPECT_EQ(open_game_file("rez\\missing.bin", &file, true), 0) << "an optional file that is not there";
    EXPECT_EQ(file, nullptr);
    EXPECT_EXIT(open_game_file("rez\\missing.bin", &file, false), ::testing::ExitedWithCode(1),
                "Vantrell stopped: rez.missing\\.bin");
    // The buffer is one byte longer than the 300-byte file. The open is inside the statement too,
    // so the handle belongs to the child process that exits.
    EXPECT_EXIT(
        {
            KovelFile* f = nullptr;
            open_game_file("rez\\whole.bin", &f, false);
            uint8_t more[301];
            read_game_file(f, more, sizeof more, nullptr);
        },
        ::testing::ExitedWithCode(1), "Vantrell stopped: .*whole\\.bin");
}

}  // namespace
