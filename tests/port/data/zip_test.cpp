/*
 * Checks the zip reader in two steps, zip_read_directory to list the entries and zip_extract to
 * unpack one of them. Archives written by the zip tool are compared with the output of unzip, and
 * then directory entries are altered to make claims the data does not bear out. The last tests
 * build small archives byte by byte to reach cut records and limits. Both functions return false
 * on bad input but may leave partial output behind, so callers must go by the result.
 */
#include "port/data/port_zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/little_endian.h"
#include "tests/support/outside_tool.h"
#include "tests/support/peak_heap.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::command_output;
using test_support::read_all;

using test_support::put16;
using test_support::put32;

// Holds pointers into the vector and copies nothing, so the vector must outlive the PortZip and
// must not grow meanwhile. A temporary is fine within a single call expression.
PortZip zip_of(const std::vector<uint8_t>& bytes) {
    return {bytes.data(), bytes.data() + bytes.size()};
}

// Builds the 22-byte record that ends an archive. The directory size at offset 12 stays zero, and
// the reader accepts that.
std::vector<uint8_t> end_record(uint16_t count, uint32_t directory_offset, uint16_t comment_length) {
    std::vector<uint8_t> e(22, 0);
    put32(e, 0, 0x06054B50);
    put16(e, 8, count);
    put16(e, 10, count);
    put32(e, 16, directory_offset);
    put16(e, 20, comment_length);
    return e;
}

// Archives made by zip(1), stored and deflated, read entry by entry and compared with what unzip -p gives.
class ZipArchives : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed seed gives the same bytes on each run. Random bytes hardly shrink and the
        // repeated lines shrink a lot, so the deflated archive covers both kinds of data.
        std::mt19937         gen(5);
        std::vector<uint8_t> noise(70000);
        for (auto& b : noise) {
            b = static_cast<uint8_t>(gen());
        }
        std::string text;
        for (int i = 0; i < 3000; ++i) {
            text += "line " + std::to_string(i % 17) + " of the map script\n";
        }
        ASSERT_TRUE(plat::create_directories(tmp_ / "in/sub"));
        ASSERT_TRUE(plat::write_file_atomic(tmp_ / "in/map.json", text));
        ASSERT_TRUE(plat::write_file_atomic(tmp_ / "in/noise.bin", noise.data(), noise.size()));
        ASSERT_TRUE(plat::write_file_atomic(tmp_ / "in/empty.txt", std::string_view{}));
        ASSERT_TRUE(plat::write_file_atomic(tmp_ / "in/sub/art.txt", std::string_view{"art\n"}));
    }
    test_support::TempFolder tmp_;
};

TEST_F(ZipArchives, EntriesEqualWhatUnzipExtracts) {
    for (const char* level : {"-0", "-9"}) {
        std::string archive = tmp_ / (std::string("pack") + level + ".zip");
        command_output("cd " + tmp_ / "in" + " && zip -q -X " + level + " -r " + archive +
                       " map.json noise.bin empty.txt sub");
        auto                      bytes = read_all(archive);
        std::vector<PortZipEntry> entries;
        ASSERT_TRUE(zip_read_directory(zip_of(bytes), entries)) << level;
        ASSERT_EQ(entries.size(), 5u) << "four files and the folder";
        bool deflated_seen = false;
        for (const auto& e : entries) {
            std::vector<uint8_t> got;
            ASSERT_TRUE(zip_extract(zip_of(bytes), e, got)) << e.name;
            // A folder's entry has a name ending in a slash and no data; extracting it succeeds
            // with an empty result, and there is nothing to compare with unzip.
            if (e.name.back() == '/') {
                EXPECT_TRUE(got.empty());
                continue;
            }
            EXPECT_EQ(got, command_output("unzip -p " + archive + " " + e.name)) << level << " " << e.name;
            EXPECT_EQ(got.size(), e.size);
            deflated_seen = deflated_seen || e.method == 8;
        }
        // Method 8 is deflate. Level -0 must not use it and -9 must use it at least once, or one
        // of the two ways of reading would go untested.
        EXPECT_EQ(deflated_seen, std::string(level) == "-9");
    }
}

TEST_F(ZipArchives, LyingSizesAreRefused) {
    std::string archive = tmp_ / "pack.zip";
    command_output("cd " + tmp_ / "in" + " && zip -q -X -9 " + archive + " map.json");
    auto                      bytes = read_all(archive);
    std::vector<PortZipEntry> entries;
    ASSERT_TRUE(zip_read_directory(zip_of(bytes), entries));
    ASSERT_EQ(entries.size(), 1u);
    const PortZipEntry real = entries[0];
    // The altered sizes below test the inflating path, so the entry has to be deflated to begin
    // with.
    ASSERT_EQ(real.method, 8);
    struct Case {
        const char*  what;
        PortZipEntry entry;
    };
    // Each copy differs from the real entry in a single field, so a refusal can be traced to that
    // field.
    PortZipEntry huge = real, longer = real, shorter = real, past_end = real, bad_local = real, other = real;
    PortZipEntry thin             = real;
    huge.size                     = 300u << 20;
    thin.size                     = 200u << 20;  // under the cap, past what its deflated bytes can give
    longer.size                   = real.size + 1;
    shorter.size                  = real.size - 1;
    past_end.compressed_size      = static_cast<uint32_t>(bytes.size());
    bad_local.local_header_offset = 4;
    other.method                  = 12;
    const Case cases[]            = {{"300 MB", huge},
                                     {"200 MB from a few hundred bytes", thin},
                                     {"inflates to fewer bytes than its size", longer},
                                     {"inflates to more bytes than its size", shorter},
                                     {"data past the archive", past_end},
                                     {"no local header there", bad_local},
                                     {"another method", other}};
    for (const auto& c : cases) {
        // Starts with three bytes of old content, and the heap is measured from after that.
        // Deflate can expand by about 1032 to 1 at most, so a few hundred bytes cannot give 200
        // MB, and the 16 MB limit shows that a claimed size is not allocated up front.
        std::vector<uint8_t>   got(3, 1);
        test_support::PeakHeap heap;
        EXPECT_FALSE(zip_extract(zip_of(bytes), c.entry, got)) << c.what;
        EXPECT_LE(got.size(), real.size) << c.what;
        test_support::expect_peak_below(heap.peak_bytes(), int64_t{16} << 20,
                                        c.what + std::string(": no room for the claim"));
    }
}

TEST(ZipDirectory, StoredEntryWithDifferentSizesIsCopiedButReportedFalse) {
    // A local header, 5 stored bytes, then the directory record whose size says 6.
    std::vector<uint8_t> b(30, 0);
    // Apart from the signature and the name length, the local header stays zero, its sizes
    // included; the lengths come from the directory record.
    put32(b, 0, 0x04034B50);
    put16(b, 26, 1);
    b.push_back('x');
    for (char c : std::string("hello")) {
        b.push_back(static_cast<uint8_t>(c));
    }
    const size_t         dir = b.size();
    std::vector<uint8_t> central(46, 0);
    put32(central, 0, 0x02014B50);
    // Offset 20 holds the stored size and 24 the full size. The local header offset at 42 stays 0,
    // where this archive's header begins.
    put32(central, 20, 5);
    put32(central, 24, 6);
    put16(central, 28, 1);
    central.push_back('x');
    b.insert(b.end(), central.begin(), central.end());
    auto end = end_record(1, static_cast<uint32_t>(dir), 0);
    b.insert(b.end(), end.begin(), end.end());
    std::vector<PortZipEntry> entries;
    ASSERT_TRUE(zip_read_directory(zip_of(b), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "x");
    std::vector<uint8_t> got;
    EXPECT_FALSE(zip_extract(zip_of(b), entries[0], got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "hello");
}

TEST(ZipDirectory, EndRecordSearchAndCutRecords) {
    std::vector<PortZipEntry> entries;
    auto                      empty = end_record(0, 0, 0);
    EXPECT_TRUE(zip_read_directory(zip_of(empty), entries));
    EXPECT_TRUE(entries.empty());

    // A comment's length is a 16-bit field, so 65535 bytes is the longest, and the search for the
    // end record goes back just that far. One more byte puts the record out of reach.
    auto commented = end_record(0, 0, 65535);
    commented.resize(commented.size() + 65535, 'c');
    EXPECT_TRUE(zip_read_directory(zip_of(commented), entries));
    commented.push_back('c');
    EXPECT_FALSE(zip_read_directory(zip_of(commented), entries)) << "end record too far back";

    EXPECT_FALSE(zip_read_directory(zip_of(std::vector<uint8_t>(21, 0)), entries));
    EXPECT_FALSE(zip_read_directory(zip_of(std::vector<uint8_t>(100, 0)), entries));

    // Three entries counted, the second record cut short by the end of the data.
    std::vector<uint8_t> central(46, 0);
    put32(central, 0, 0x02014B50);
    put16(central, 28, 3);
    for (char c : std::string("one")) {
        central.push_back(static_cast<uint8_t>(c));
    }
    // The first record takes 46 + 3 = 49 bytes. The 22 left belong to the end record, too few for
    // another 46-byte header, so the read fails but keeps the entry it has.
    auto b   = central;
    auto end = end_record(3, 0, 0);
    b.insert(b.end(), end.begin(), end.end());
    EXPECT_FALSE(zip_read_directory(zip_of(b), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "one");

    // A name longer than what remains.
    entries.clear();
    put16(b, 28, 60000);
    EXPECT_FALSE(zip_read_directory(zip_of(b), entries));
    EXPECT_TRUE(entries.empty());
    // A directory offset past the data.
    put32(b, b.size() - 6, 0xFFFFFFF0u);
    // The offset field lies 16 bytes into the 22-byte end record, hence size - 6. In 32 bits
    // 0xFFFFFFF0 + 46 would wrap to 30 and look valid, so the bounds check must not overflow.
    EXPECT_FALSE(zip_read_directory(zip_of(b), entries));
}

}  // namespace
