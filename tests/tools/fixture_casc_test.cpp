/*
 * Checks the writer of the fixture's CASC storage from the bottom up: first its two hash
 * functions, then the files it lays down, then the finished storage as the port's own reader sees
 * it. MD5 is held to known digests and to the system's md5sum, so a POSIX shell with that command
 * is needed. The last test runs the fixture tool as a separate process and opens its output with
 * CascStore. Each test that writes files has a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_cascstore.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

std::string hex(const std::array<uint8_t, 16>& key) {
    char out[33];
    for (int i = 0; i < 16; ++i) {
        // Each call writes two digits and a NUL that the next call overwrites; the last NUL lands
        // in out[32], hence 33 chars.
        std::snprintf(out + 2 * i, 3, "%02x", key[i]);
    }
    return out;
}

std::string md5_text(const std::string& s) {
    return hex(fixture::md5_of(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

TEST(FixtureCasc, Md5MatchesKnownDigestsAndMd5sum) {
    EXPECT_EQ(md5_text(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5_text("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5_text("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    // Lengths around the padding boundary, checked against the system's md5sum.
    test_support::TempFolder tmp;
    // MD5 adds one marker byte and an 8-byte length: 55 + 1 + 8 fills a 64-byte block exactly,
    // while 56 spills into a second.
    for (size_t n : {55u, 56u, 63u, 64u, 65u, 1000u}) {
        std::string data(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            // As 7 is odd, the bytes take all 256 values before repeating, so the 1000-byte input
            // also covers NULs and bytes above 0x7f.
            data[i] = static_cast<char>(i * 7 + 3);
        }
        const std::string path = tmp / "m.bin";
        ASSERT_TRUE(plat::write_file_atomic(path, data));
        FILE* p = ::popen(("md5sum '" + path + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof(line), p), nullptr);
        ::pclose(p);
        // md5sum prints the 32 digits before the file's name, so the rest of the line is dropped.
        EXPECT_EQ(std::string(line, 32), md5_text(data)) << n;
    }
}

TEST(FixtureCasc, HashLittle2MatchesLookup3sOwnVectors) {
    struct Case {
        const char* text;
        uint32_t    c, b, want_c, want_b;
    };
    // Empty text skips the mixing: in the second case c is 0xdeadbeef + 0xdeadbeef, cut to 32
    // bits, 0xbd5b7dde. The last two cases swap the seeds, so mixing up c and b would show.
    const Case cases[] = {
        {"", 0, 0, 0xdeadbeef, 0xdeadbeef},
        {"", 0, 0xdeadbeef, 0xbd5b7dde, 0xdeadbeef},
        {"", 0xdeadbeef, 0xdeadbeef, 0x9c093ccd, 0xbd5b7dde},
        {"Four score and seven years ago", 0, 0, 0x17770551, 0xce7226e6},
        {"Four score and seven years ago", 0, 1, 0xe3607cae, 0xbd371de4},
        {"Four score and seven years ago", 1, 0, 0xcd628161, 0x6cbea4b3},
    };
    for (const Case& k : cases) {
        // The hash reads its seeds from c and b and leaves its results there, so it works on
        // copies of the constant case.
        uint32_t c = k.c, b = k.b;
        fixture::hashlittle2(k.text, std::strlen(k.text), &c, &b);
        EXPECT_EQ(c, k.want_c) << k.text;
        EXPECT_EQ(b, k.want_b) << k.text;
    }
}

TEST(FixtureCasc, WritesTheLayoutOfALocalStorage) {
    test_support::TempFolder tmp;
    fixture::CascWritten     written;
    std::string              error;
    ASSERT_TRUE(fixture::write_casc_storage(tmp.path(), fixture::demo_vividset(), &error, &written)) << error;
    EXPECT_TRUE(plat::file_exists(tmp / ".build.info"));
    EXPECT_EQ(written.index_files.size(), 16u);
    ASSERT_EQ(written.data_files.size(), 1u);
    EXPECT_TRUE(plat::file_exists(tmp / "Data/data/data.000"));
    // Counted in hex from 00, 0f is the sixteenth index, in line with the count above.
    EXPECT_TRUE(plat::file_exists(tmp / "Data/data/0f00000001.idx"));
    std::vector<uint8_t> info;
    ASSERT_TRUE(plat::read_file(tmp / ".build.info", info));
    EXPECT_NE(std::string(info.begin(), info.end()).find("tpr/kx1"), std::string::npos);
}

}  // namespace

namespace {

TEST(FixtureCasc, CommandWritesAStorageOurReaderOpens) {
    test_support::TempFolder tmp;
    // The / binds tighter than +, so the folder's path is joined before the command's text is.
    const std::string        command =
        std::string(VANTRELL_FIXTURE_TOOL) + " vividset '" + tmp / "vividset" + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string error;
    auto        store = CascStore::open(tmp / "vividset", &error);
    ASSERT_TRUE(store) << error;
    // The demo install carries the demo's HD art besides the edition's other files.
    fixture::CascBuild expected = fixture::demo_vividset();
    fixture::add_demo_hd_art(expected, fixture::demo_picture_images());
    EXPECT_EQ(store->files().size(), expected.files.size());
    EXPECT_TRUE(store->find("HD2/anim/main_000.anim"));
    auto at = store->find("game\\consoles\\velkar\\dlg.grp");
    ASSERT_TRUE(at);
    std::vector<uint8_t> out;
    ASSERT_TRUE(store->read(*at, out, &error)) << error;
    EXPECT_EQ(std::string(out.begin(), out.end()), "velkar dialog frame\n");
}

}  // namespace
