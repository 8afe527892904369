/*
 * Writes archives with the fixture code and opens them again through StormLib, so the writer is
 * checked by an independent reader. The tests go from a single archive, through whole installs
 * with all or some of their archives, to the command-line tool that writes the demo install. Each
 * works in its own temporary folder, and contents are compared through one shared helper that
 * records a test failure itself when an archive or file cannot be read.
 */
#include <StormLib.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Returns an empty vector on failure. The failure is recorded with ADD_FAILURE because gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> read_from_archive(const std::string& archive_path, const char* name) {
    HANDLE               archive = nullptr;
    std::vector<uint8_t> out;
    if (!SFileOpenArchive(archive_path.c_str(), 0, STREAM_FLAG_READ_ONLY, &archive)) {
        ADD_FAILURE() << "cannot open " << archive_path;
        return out;
    }
    HANDLE file = nullptr;
    if (SFileOpenFileEx(archive, name, 0, &file)) {
        DWORD high = 0;
        DWORD size = SFileGetFileSize(file, &high);
        out.resize(size);
        DWORD read = 0;
        if (size > 0 && !SFileReadFile(file, out.data(), size, &read, nullptr)) {
            ADD_FAILURE() << "cannot read " << name;
        }
        // Trims to the bytes really delivered, so a short read shows up as a length mismatch and
        // not as trailing zeros.
        out.resize(read);
        SFileCloseFile(file);
    } else {
        ADD_FAILURE() << name << " is not in " << archive_path;
    }
    SFileCloseArchive(archive);
    return out;
}

TEST(FixtureMpq, ArchiveReadsBackByteForByte) {
    test_support::TempFolder tmp;
    std::vector<uint8_t>     binary(70000);
    uint32_t                 seed = 12345;
    for (auto& b : binary) {
        // Unsigned arithmetic wraps at 32 bits, so the fixed seed gives the same bytes on every
        // run. Bits 16 to 23 are used because the lowest bits of such a generator repeat quickly;
        // the first byte is 0xDC.
        seed = seed * 1103515245u + 12345u;
        b    = static_cast<uint8_t>(seed >> 16);
    }
    std::vector<fixture::ArchiveFile> files = {
        {"rez\\binary.bin", binary},
        {"empty.txt", {}},
        {"arr\\units.dat", fixture::bytes_of("units")},
    };
    std::string error;
    ASSERT_TRUE(fixture::write_mpq(tmp / "test.mpq", files, &error)) << error;
    EXPECT_EQ(read_from_archive(tmp / "test.mpq", "rez\\binary.bin"), binary);
    // Stored in lower case and asked for in upper case: MPQ name lookup ignores case.
    EXPECT_EQ(read_from_archive(tmp / "test.mpq", "ARR\\UNITS.DAT"), fixture::bytes_of("units"));
    // A missing file would also come back empty, but the helper would already have failed the
    // test.
    EXPECT_TRUE(read_from_archive(tmp / "test.mpq", "empty.txt").empty());
}

TEST(FixtureMpq, ClassicInstallHasItsThreeArchives) {
    test_support::TempFolder tmp;
    std::string              error;
    ASSERT_TRUE(fixture::write_classic_install(tmp.path(), fixture::demo_install(), &error)) << error;
    // Each archive carries a text of its own, so archives written under each other's names would
    // be noticed.
    EXPECT_EQ(read_from_archive(tmp / fixture::kMarrDatName, "fixture\\archive.txt"),
              fixture::bytes_of("MarrDat\n"));
    EXPECT_EQ(read_from_archive(tmp / fixture::kAshnDatName, "fixture\\archive.txt"),
              fixture::bytes_of("AshnDat\n"));
    EXPECT_EQ(read_from_archive(tmp / fixture::kRidovName, "fixture\\archive.txt"),
              fixture::bytes_of("ridov_or\n"));
}

TEST(FixtureMpq, InstallWithOneArchive) {
    test_support::TempFolder tmp;
    fixture::ClassicInstall  install;
    install.skip_ashndat = true;
    install.skip_ridov   = true;
    std::string error;
    ASSERT_TRUE(fixture::write_classic_install(tmp.path(), install, &error)) << error;
    EXPECT_TRUE(plat::file_exists(tmp / fixture::kMarrDatName));
    EXPECT_FALSE(plat::file_exists(tmp / fixture::kAshnDatName));
    EXPECT_FALSE(plat::file_exists(tmp / fixture::kRidovName));
}

TEST(FixtureTool, CommandWritesTheDemoInstall) {
    test_support::TempFolder tmp;
    std::string              command =
        std::string(VANTRELL_FIXTURE_TOOL) + " classic '" + tmp.path() + "demo' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(plat::file_exists(tmp / "demo/MarrDat.mpq"));
    // An unknown subcommand must end with a non-zero status; its error output is discarded because
    // it is expected.
    EXPECT_NE(std::system((std::string(VANTRELL_FIXTURE_TOOL) + " bogus 2> /dev/null").c_str()), 0);
}

}  // namespace
