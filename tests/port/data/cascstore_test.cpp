/*
 * Checks the storage reader against storages that the fixture writer creates in temporary folders.
 * A build description goes through write_casc_storage, CascStore::open loads the result, find
 * turns a name into an index into files(), and read decodes that file for comparison with the
 * original bytes. Further tests damage the written files between writing and opening, and expect a
 * fitting error text or at least no crash. The BLTE decoder and the root parser are also called
 * directly with bytes made by hand.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_cascstore.h"
#include "tests/support/peak_heap.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"

namespace {

// The same seed gives the same bytes on every run. Bit 8 of the new seed picks the mask: set, the
// byte can be 0 to 255; clear, 0 to 3. With seed 1 the first step gives 0x41C67EA6, bit 8 is
// clear, and the byte is 0x41C6 & 3 = 2.
std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        // Half runs, half noise: compressible but not trivially.
        b = static_cast<uint8_t>((seed >> 16) & ((seed & 0x100) ? 0xFF : 0x03));
    }
    return out;
}

// The second chunk holds 100000 - 65536 = 34464 bytes. The damage cases below rely on there being
// exactly two chunks when they step over the chunk table.
constexpr size_t kBigSize = 100000;  // two 64 KiB chunks

// BLTE headers store their numbers high byte first, the opposite of what a little-endian machine
// would read directly.
uint32_t get_be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The order of the tags decides their mask bits: enUS is bit 0, deDE bit 1 and Windows bit 2. The
// names mix both kinds of slash on purpose, and the last file has no tags.
fixture::CascBuild sample_build() {
    fixture::CascBuild build;
    build.tags = {{"enUS", 1}, {"deDE", 1}, {"Windows", 2}};
    build.files.push_back({"SD/rez/stat_txt.json", noise(kBigSize, 1), {"enUS", "Windows"}});
    build.files.push_back({"locales/deDE/Assets/SD/rez/stat_txt.json", noise(3000, 2), {"deDE"}});
    build.files.push_back({"game\\consoles\\velkar\\dlg.grp", noise(70000, 3), {"Windows"}});
    build.files.push_back({"tiny.txt", {'x'}, {}});
    return build;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
// caller gets null and has to check it before going on.
std::unique_ptr<CascStore> open_store(const std::string& folder) {
    std::string error;
    auto        store = CascStore::open(folder, &error);
    EXPECT_TRUE(store) << error;
    return store;
}

// Looks files up by name, so the order in the storage does not matter, and compares the count so
// that no extra file slips in. A failing ASSERT here leaves this helper but not the test that
// called it.
void expect_reads_back(CascStore& store, const fixture::CascBuild& build) {
    ASSERT_EQ(store.files().size(), build.files.size());
    for (const fixture::CascFile& f : build.files) {
        SCOPED_TRACE(f.name);
        auto at = store.find(f.name);
        ASSERT_TRUE(at);
        std::vector<uint8_t> out;
        std::string          error;
        ASSERT_TRUE(store.read(*at, out, &error)) << error;
        EXPECT_EQ(out, f.data);
        EXPECT_EQ(store.files()[*at].size, f.data.size());
    }
}

TEST(CascStore, ListsFilesWithTheirTagsAndReadsThemBack) {
    test_support::TempFolder tmp;
    const auto               build = sample_build();
    std::string              error;
    ASSERT_TRUE(fixture::write_casc_storage(tmp.path(), build, &error)) << error;
    auto store = open_store(tmp.path());
    ASSERT_TRUE(store);
    expect_reads_back(*store, build);

    ASSERT_EQ(store->tags().size(), 3u);
    EXPECT_EQ(store->tags()[0].name, "enUS");
    EXPECT_EQ(store->tags()[0].value, 1);
    EXPECT_EQ(store->tags()[2].value, 2);
    auto stat = store->find("sd\\REZ\\Stat_Txt.JSON");  // any case, either slash
    ASSERT_TRUE(stat);
    // The listed name keeps its letter case but has its slashes turned into backslashes, whatever
    // spelling was asked for.
    EXPECT_EQ(store->files()[*stat].name, "SD\\rez\\stat_txt.json");
    // enUS and Windows give bits 0 and 2, so 1 + 4 = 5; a file without tags has mask 0.
    EXPECT_EQ(store->files()[*stat].tag_mask, 0b101u);
    EXPECT_EQ(store->files()[*store->find("locales/deDE/Assets/SD/rez/stat_txt.json")].tag_mask, 0b010u);
    EXPECT_EQ(store->files()[*store->find("tiny.txt")].tag_mask, 0u);
    EXPECT_FALSE(store->find("SD/rez/nosuch.json"));
    // The size limit is checked before anything is read.
    std::vector<uint8_t> out;
    // The file has 100000 bytes against a limit of 1000.
    EXPECT_FALSE(store->read(*stat, out, &error, 1000));
    EXPECT_NE(error.find("too large"), std::string::npos);
}

TEST(CascStore, ReadsEveryEncodingAndLayout) {
    struct Case {
        const char*      what;
        // -1 stands for a plain chunk, other numbers are zlib levels.
        std::vector<int> levels;
        // 0 writes the file as one chunk without a chunk table.
        size_t           chunk;
        bool             nested;
        uint64_t         data_limit;
        size_t           data_files;
    };
    // The last case splits because of its sizes: stored plain, the files take 100000 + 3000 +
    // 70000 + 1 = 173001 bytes, more than the limit of 150000, so a second data file is needed.
    // The other cases allow 1 GiB and stay in one.
    const Case cases[] = {
        {"zlib at several levels and plain chunks", {1, 5, 9, -1, 0}, 1000, false, uint64_t(1) << 30, 1},
        {"one zlib chunk without a table", {9}, 0, false, uint64_t(1) << 30, 1},
        {"one plain chunk without a table", {-1}, 0, false, uint64_t(1) << 30, 1},
        {"nested BLTE", {6}, 4096, true, uint64_t(1) << 30, 1},
        {"split over two data files", {-1}, 65536, false, 150000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no index or data file of the previous layout is left to
        // be picked up.
        test_support::TempFolder tmp;
        auto                     build = sample_build();
        build.zlib_levels              = c.levels;
        build.chunk_size               = c.chunk;
        build.nested                   = c.nested;
        build.data_file_limit          = c.data_limit;
        fixture::CascWritten written;
        std::string          error;
        ASSERT_TRUE(fixture::write_casc_storage(tmp.path(), build, &error, &written)) << error;
        // Confirms that the fixture produced the intended layout; without this the split case
        // could pass while testing one file.
        EXPECT_EQ(written.data_files.size(), c.data_files);
        auto store = open_store(tmp.path());
        ASSERT_TRUE(store);
        expect_reads_back(*store, build);
    }
}

TEST(CascStore, OnlyTheNewestIndexOfABucketCounts) {
    test_support::TempFolder tmp;
    const auto               build = sample_build();
    fixture::CascWritten     written;
    ASSERT_TRUE(fixture::write_casc_storage(tmp.path(), build, nullptr, &written));
    // An older version of every bucket, full of garbage, must be ignored.
    for (int bucket = 0; bucket < 16; ++bucket) {
        char name[32];
        // The name is the bucket in two hex digits followed by the version in eight, so bucket 10
        // becomes 0a00000000.idx. Version 0 makes these the older ones.
        std::snprintf(name, sizeof(name), "Data/data/%02x00000000.idx", bucket);
        ASSERT_TRUE(plat::write_file_atomic(tmp / name, std::string_view("garbage")));
    }
    auto store = open_store(tmp.path());
    ASSERT_TRUE(store);
    expect_reads_back(*store, build);
}

// Each case damages a freshly written storage; opening or reading must then fail with a text that says
// what is wrong (and the address sanitizer sees no stray access).
TEST(CascStore, DamagedStoragesGiveClearErrors) {
    struct Case {
        const char* what;
        const char* expect;  // a part of the error text
        // True when open itself must fail; otherwise open has to succeed and the error must come
        // from a read.
        bool        at_open;
        // A plain function pointer, so the lambdas may not capture anything. That is why kBig is
        // static: such a variable can be used without a capture.
        void (*damage)(const test_support::TempFolder&, const fixture::CascWritten&);
    };
    static const std::string kBig    = "SD/rez/stat_txt.json";
    const Case               cases[] = {
                      {"an index cut inside its entries", "is cut", true,
                       [](const test_support::TempFolder&, const fixture::CascWritten& w) {
             for (const std::string& idx : w.index_files) {
                 auto size = plat::file_size(idx);
                 // Passes over indexes that hold no entries, as cutting those would not give the
                 // error wanted. One damaged index is enough.
                 if (size && *size > 48) {
                     ASSERT_EQ(::truncate(idx.c_str(), static_cast<off_t>(*size - 5)), 0);
                     return;
                 }
             }
             FAIL() << "no index with entries";
         }},
                      {"an index cut inside its header", "cut inside its header", true,
                       [](const test_support::TempFolder&, const fixture::CascWritten& w) {
             ASSERT_EQ(::truncate(w.index_files[3].c_str(), 10), 0);
         }},
                      {"a BLTE chunk whose size lies", "BLTE chunks claim", false,
                       [](const test_support::TempFolder&, const fixture::CascWritten& w) {
             const auto&          place = w.places.at(kBig);
             std::vector<uint8_t> data;
             ASSERT_TRUE(plat::read_file(w.data_files[place.archive], data));
             // The first chunk's encoded size, in the chunk table after "BLTE", size, flags and count.
             data[place.offset + 30 + 12] ^= 0x40;
             ASSERT_TRUE(plat::write_file_atomic(w.data_files[place.archive], data.data(), data.size()));
         }},
                      {"a BLTE chunk whose decoded size lies", "does not give the size", false,
                       [](const test_support::TempFolder&, const fixture::CascWritten& w) {
             const auto&          place = w.places.at(kBig);
             std::vector<uint8_t> data;
             ASSERT_TRUE(plat::read_file(w.data_files[place.archive], data));
             // Move 16 bytes of decoded size from the first chunk to the second: the total still fits.
             uint8_t* t = data.data() + place.offset + 30 + 12;
             put_be32(t + 4, get_be32(t + 4) + 16);
             put_be32(t + 24 + 4, get_be32(t + 24 + 4) - 16);
             ASSERT_TRUE(plat::write_file_atomic(w.data_files[place.archive], data.data(), data.size()));
         }},
                      {"a damaged zlib stream", "zlib", false,
                       [](const test_support::TempFolder&, const fixture::CascWritten& w) {
             const auto&          place = w.places.at(kBig);
             std::vector<uint8_t> data;
             ASSERT_TRUE(plat::read_file(w.data_files[place.archive], data));
             const size_t chunks = place.offset + 30 + 12 + 24 * 2;  // the data after the chunk table
             for (size_t i = 0; i < 40; ++i) {
                 // Skips the mode byte and the two bytes of the zlib header, so the stream still
                 // starts correctly and the damage is met while inflating.
                 data[chunks + 3 + i] ^= 0xA5;
             }
             ASSERT_TRUE(plat::write_file_atomic(w.data_files[place.archive], data.data(), data.size()));
         }},
                      {"a data file shorter than its index says", "its index places", false,
                       [](const test_support::TempFolder&, const fixture::CascWritten& w) {
             auto size = plat::file_size(w.data_files[0]);
             ASSERT_TRUE(size);
             // The cut takes the end of the last file, which the loop below enlarges to 5000 bytes
             // of noise. Opening still works; reading that file finds the data too short.
             ASSERT_EQ(::truncate(w.data_files[0].c_str(), static_cast<off_t>(*size - 100)), 0);
         }},
                      {"a missing data file", "is missing", true,
                       [](const test_support::TempFolder&, const fixture::CascWritten& w) {
             // Unlike a shortened data file, a missing one is already noticed by open.
             plat::remove_file(w.data_files[0]);
         }},
                      {"a .build.info without an active build", "no active build", true,
                       [](const test_support::TempFolder& tmp, const fixture::CascWritten&) {
             // The table is well formed, but its one row has 0 in the Active column, so there is
             // no build to choose.
             ASSERT_TRUE(plat::write_file_atomic(tmp / ".build.info",
                                                               std::string_view("Active!DEC:1|Build Key!HEX:16\n0|00\n")));
         }},
                      {"no .build.info", "no .build.info", true,
                       [](const test_support::TempFolder& tmp, const fixture::CascWritten&) {
             plat::remove_file(tmp / ".build.info");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempFolder tmp;
        fixture::CascBuild       build = sample_build();
        build.files[3].data            = noise(5000, 9);  // the last file, where a cut data file ends
        fixture::CascWritten written;
        ASSERT_TRUE(fixture::write_casc_storage(tmp.path(), build, nullptr, &written));
        // The damage has to be done after writing and before open, since open reads the indexes.
        c.damage(tmp, written);
        std::string error;
        auto        store = CascStore::open(tmp.path(), &error);
        if (c.at_open) {
            EXPECT_FALSE(store);
            EXPECT_NE(error.find(c.expect), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(store) << error;
        bool failed = false;
        // Reads every file, because the damage may touch just one of them. Each failure must carry
        // the expected text, and at least one must occur.
        for (size_t i = 0; i < store->files().size(); ++i) {
            std::vector<uint8_t> out;
            if (!store->read(i, out, &error)) {
                failed = true;
                EXPECT_NE(error.find(c.expect), std::string::npos) << error;
            }
        }
        EXPECT_TRUE(failed);
    }
}

TEST(CascStore, BlteDecoderRefusesWhatItCannotRead) {
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        uint64_t             expected;
    };
    // Puts the magic in front. The next four bytes are the header size, high byte first; 0 means
    // that there is no table and one chunk follows at once, starting with its mode letter.
    auto blte = [](std::initializer_list<uint8_t> rest) {
        std::vector<uint8_t> b = {'B', 'L', 'T', 'E'};
        b.insert(b.end(), rest);
        return b;
    };
    // Numbers behind some cases: a header size of 0, 0, 1, 0 is 256, more than the bytes given. A
    // header of 36 has room for 12 + 24 bytes, one table entry, while its count says 2, which
    // would need 60. The nested case wraps a plain chunk in five F layers.
    const Case cases[] = {
        {"no magic", {'X', 'L', 'T', 'E', 0, 0, 0, 0, 'N'}, 0},
        {"cut before its header size", {'B', 'L', 'T', 'E', 0}, 0},
        {"header larger than the data", blte({0, 0, 1, 0, 0x0F, 0, 0, 1}), 0},
        {"table count disagrees with the header", blte({0, 0, 0, 36, 0x0F, 0, 0, 2}), 0},
        {"encrypted chunk", blte({0, 0, 0, 0, 'E', 1, 2, 3}), 3},
        {"LZ4 chunk", blte({0, 0, 0, 0, '4', 1, 2, 3}), 3},
        {"unknown mode", blte({0, 0, 0, 0, 'Q', 1}), 1},
        {"plain chunk of the wrong size", blte({0, 0, 0, 0, 'N', 1, 2}), 3},
        {"empty chunk", blte({0, 0, 0, 0}), 0},
        {"nested without end", blte({0, 0, 0, 0, 'F', 'B', 'L', 'T', 'E', 0, 0, 0, 0, 'F', 'B', 'L', 'T', 'E',
                                     0, 0, 0, 0, 'F', 'B', 'L', 'T', 'E', 0, 0, 0, 0, 'F', 'B', 'L', 'T', 'E',
                                     0, 0, 0, 0, 'F', 'B', 'L', 'T', 'E', 0, 0, 0, 0, 'N'}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        std::string          error;
        EXPECT_FALSE(CascStore::decode_blte(c.bytes.data(), c.bytes.size(), c.expected, out, &error));
        EXPECT_FALSE(error.empty());
    }
    // One zlib chunk of 20 bytes whose table claims 2 GiB: refused before any room is made for the claim.
    {
        // The header of 36 bytes fits its single entry: encoded size 20, decoded size 0x7E000000,
        // or 2113929216 bytes. The lines below add the checksum, the mode letter and 19 data
        // bytes, which makes 56 bytes in all.
        std::vector<uint8_t> claim = blte({0, 0, 0, 36, 0x0F, 0, 0, 1, 0, 0, 0, 20, 0x7E, 0, 0, 0});
        claim.resize(claim.size() + 16, 0);  // the chunk's checksum
        claim.push_back('Z');
        claim.resize(claim.size() + 19, 0x78);
        std::vector<uint8_t>   out;
        std::string            error;
        // Created after the input is built and just before the call, so that the 16 MiB limit is
        // held against what the decoder allocates.
        test_support::PeakHeap heap;
        // The expected size equals the claimed one, so the refusal cannot come from a mismatch of
        // the two. Deflate expands about 1032 times at most, so 19 bytes could give some 20 KB.
        EXPECT_FALSE(CascStore::decode_blte(claim.data(), claim.size(), 0x7E000000, out, &error));
        EXPECT_NE(error.find("can give"), std::string::npos) << error;
        test_support::expect_peak_below(heap.peak_bytes(), int64_t{16} << 20, "the refused claim");
    }
    std::vector<uint8_t> out;
    const auto           plain = blte({0, 0, 0, 0, 'N', 'h', 'i'});
    // A null error pointer is allowed, and the mode letter N does not count towards the expected 2
    // bytes.
    EXPECT_TRUE(CascStore::decode_blte(plain.data(), plain.size(), 2, out, nullptr));
    EXPECT_EQ(out, (std::vector<uint8_t>{'h', 'i'}));
}

TEST(CascStore, RootLinesNeedANameAndAKey) {
    std::vector<std::pair<std::string, CascKey>> out;
    std::string                                  error;
    // One text covers several rules: lines may end in \r\n or \n, empty lines are skipped, the
    // last line needs no line end, and hex digits may be of either case.
    EXPECT_TRUE(CascStore::parse_root(
        "a/b.txt|000102030405060708090a0b0c0d0e0f\r\n\nc\\d|FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", out, &error));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, "a\\b.txt");
    EXPECT_EQ(out[0].second[15], 0x0F);
    EXPECT_EQ(out[1].first, "c\\d");
    // In turn: no separator, an empty name, a key that is too short, and a key with a character
    // that is no hex digit. Lines are counted from 1.
    for (const char* bad : {"no key here", "|000102030405060708090a0b0c0d0e0f", "x|0001",
                            "x|zz0102030405060708090a0b0c0d0e0f"}) {
        EXPECT_FALSE(CascStore::parse_root(bad, out, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

// Flipped bytes anywhere in a small storage's data file: every outcome is fine except a crash or a stray
// access, which the sanitizers would report.
TEST(CascStore, SurvivesFlippedBytes) {
    test_support::TempFolder tmp;
    fixture::CascBuild       build;
    build.tags = {{"enUS", 1}};
    build.files.push_back({"a.txt", noise(3000, 5), {"enUS"}});
    build.files.push_back({"b.txt", noise(500, 6), {}});
    // With 700 bytes to a chunk, the 3000 bytes of a.txt take five chunks and b.txt fits in one,
    // so the flips can hit files with several chunks as well as a single one.
    build.chunk_size  = 700;
    build.zlib_levels = {6, -1};
    fixture::CascWritten written;
    ASSERT_TRUE(fixture::write_casc_storage(tmp.path(), build, nullptr, &written));
    std::vector<uint8_t> good;
    ASSERT_TRUE(plat::read_file(written.data_files[0], good));
    // A fixed start value makes every run flip the same bits, so a failing round can be repeated.
    uint32_t seed = 99;
    for (int round = 0; round < 300; ++round) {
        // Every round starts again from the undamaged bytes, so flips do not pile up from one
        // round to the next.
        std::vector<uint8_t> bad = good;
        // One to four flips a round, growing with round % 4. Two flips may hit the same bit and
        // cancel out, which does no harm as no round has to fail.
        for (int flips = 0; flips < 1 + round % 4; ++flips) {
            seed = seed * 1664525u + 1013904223u;
            bad[(seed >> 8) % bad.size()] ^= static_cast<uint8_t>(1u << (seed % 8));
        }
        ASSERT_TRUE(plat::write_file_atomic(written.data_files[0], bad.data(), bad.size()));
        std::string error;
        // Opened anew each round, because the data file can also hold what open itself reads.
        auto        store = CascStore::open(tmp.path(), &error);
        if (!store) {
            // A refusal is fine, but it has to say why.
            EXPECT_FALSE(error.empty());
            continue;
        }
        for (size_t i = 0; i < store->files().size(); ++i) {
            std::vector<uint8_t> out;
            // The result is dropped on purpose: both success and failure are allowed for a damaged
            // file.
            store->read(i, out, &error);
        }
    }
}

}  // namespace
