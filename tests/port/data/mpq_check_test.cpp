/*
 * Builds one small archive with the fixture writer, damages copies of it one case at a time and
 * checks that each copy is refused with the expected reason. Archive holds the raw bytes and can
 * decrypt, change and encrypt again the two tables; MpqCheckTest writes the sound archive before
 * each test, and its refusal_of turns bytes into a refusal text, empty when nothing was refused.
 * Archives stored in a folder go the same way. The last test takes two damaged copies through
 * read_scenario_chk instead, to see the reason reach both stderr and kovel_last_refusal.
 */
#include "port/data/port_mpq_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/map/maphdr.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/data/port_data_links.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_mpq.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

constexpr const char* kScenario = "dunmedit\\scenario.chk";
constexpr const char* kSecret   = "dunmedit\\wav\\fen.wav";

// Bytes that zlib squeezes only somewhat, so that each sector of a file is compressed and of its own size.
std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    // The same size and seed give the same bytes, so a test calls this again with the arguments
    // used in SetUp to get the expected content.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // Unsigned 32-bit arithmetic wraps around by definition, so the sequence is the same on
        // each platform. The bits from 16 up, taken modulo 23, give the letters a to w.
        seed     = seed * 1103515245 + 12345;
        bytes[i] = static_cast<uint8_t>((seed >> 16) % 23 + 'a');
    }
    return bytes;
}

// A map archive as the fixture writes it, opened up: its tables decrypted for a case to change, then put
// back encrypted as the format keeps them.
struct Archive {
    // The whole file. The header starts at byte 0, so the table and block positions it leads to
    // serve directly as indexes here.
    std::vector<uint8_t> bytes;

    // The argument is a byte offset, not an index of words, and the four bytes from it on must lie
    // within the archive.
    uint32_t word(size_t at) const { return plat::read_le32(bytes.data() + at); }
    void     set_word(size_t at, uint32_t value) { plat::write_le32(bytes.data() + at, value); }

    // The first two arguments are offsets of header words, not values: 16 and 24 lead to the
    // position and entry count of the hash table, 20 and 28 to those of the block table. An entry
    // takes 16 bytes. The result is a decrypted copy, so a change to it reaches the archive only
    // through put_table.
    std::vector<uint8_t> table(size_t position_word, size_t count_word, uint32_t key) const {
        std::vector<uint8_t> out(bytes.begin() + word(position_word),
                                 bytes.begin() + word(position_word) + size_t{word(count_word)} * 16);
        mpq_check::decrypt(out.data(), out.size(), key);
        return out;
    }
    // Takes the table by value because encryption works in place and the caller's copy should stay
    // plain. The bytes go back over the old ones at the position the header gives, so the table
    // must keep the size it was read with.
    void put_table(size_t position_word, std::vector<uint8_t> table, uint32_t key) {
        mpq_check::encrypt(table.data(), table.size(), key);
        std::copy(table.begin(), table.end(), bytes.begin() + word(position_word));
    }

    // The block a name's hash entry points at, found as the format looks names up.
    uint32_t block_of(const char* name) const {
        const std::vector<uint8_t> hashes = table(16, 24, mpq_check::kHashTableKey);
        const uint32_t             count  = word(24);
        // Two hashes stand for the name in an entry, and a third picks the slot where the search
        // begins.
        const uint32_t             a      = mpq_check::hash_string(name, mpq_check::kHashNameA);
        const uint32_t             b      = mpq_check::hash_string(name, mpq_check::kHashNameB);
        // Tries one slot after another and wraps at the end: in a table of 16 entries, slot 15 is
        // followed by slot 0. The step count ends the search after one full round when no entry
        // matches.
        for (uint32_t step = 0, at    = mpq_check::hash_string(name, mpq_check::kHashOffset) % count;
             step < count; ++step, at = (at + 1) % count) {
            const uint8_t* entry = hashes.data() + size_t{at} * 16;
            if (plat::read_le32(entry) == a && plat::read_le32(entry + 4) == b) {
                return plat::read_le32(entry + 12);
            }
        }
        // This marks the test as failed but does not stop it, so the caller carries on with block
        // 0.
        ADD_FAILURE() << name << " is not in the archive";
        return 0;
    }
    // Changes the block entry of a name: position, stored size, plain size and flags as the format orders
    // them.
    void change_block(const char* name, const std::function<void(mpq_check::Block&)>& change) {
        std::vector<uint8_t> blocks = table(20, 28, mpq_check::kBlockTableKey);
        uint8_t*             entry  = blocks.data() + size_t{block_of(name)} * 16;
        mpq_check::Block block{plat::read_le32(entry), plat::read_le32(entry + 4), plat::read_le32(entry + 8),
                               plat::read_le32(entry + 12)};
        // The change works on a decoded copy. Its four fields are written back whether they
        // changed or not, and then the whole table is encrypted again.
        change(block);
        plat::write_le32(entry, block.position);
        plat::write_le32(entry + 4, block.stored_size);
        plat::write_le32(entry + 8, block.plain_size);
        plat::write_le32(entry + 12, block.flags);
        put_table(20, blocks, mpq_check::kBlockTableKey);
    }
    // Reads the entry anew at each call, so after change_block it gives the new position and
    // sizes.
    mpq_check::Block block(const char* name) const {
        const std::vector<uint8_t> blocks = table(20, 28, mpq_check::kBlockTableKey);
        const uint8_t*             entry  = blocks.data() + size_t{block_of(name)} * 16;
        return {plat::read_le32(entry), plat::read_le32(entry + 4), plat::read_le32(entry + 8),
                plat::read_le32(entry + 12)};
    }
    // The n-th word of the name's sector offset table (stored plain: the fixture encrypts only kSecret).
    size_t sector_word(const char* name, uint32_t n) const { return block(name).position + size_t{n} * 4; }
};

// Each test has its own folder with good.kxm in it and the same bytes in good. Cases change copies
// of good and write them under other names, so the file stays sound for the last test to read.
class MpqCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The three files take different paths through the check: 20,000 bytes fill four sectors
        // of 4096 and part of a fifth, the short text fits in one sector, and the encrypted file
        // has 9,000 bytes in three.
        ASSERT_TRUE(
            fixture::write_mpq(tmp / "good.kxm",
                               {{kScenario, pattern(20000, 7)},
                                {"staredit\\small.txt", fixture::bytes_of("one sector, squeezed: "
                                                                          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")},
                                {kSecret, pattern(9000, 11), false, true}},
                               &error))
            << error;
        ASSERT_TRUE(plat::read_file(tmp / "good.kxm", good.bytes));
    }

    // What reading the archive at path as a map's reader does gives: the refusal's reason, or "" when the
    // archive opened and every named file read whole.
    std::string refusal_of(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* scenario = nullptr) {
        // The archive is opened by path, so the bytes go through a real file. Each call overwrites
        // the same one, and the archive is closed on each way out once it has been opened.
        const std::string path = tmp / "case.kxm";
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        uint32_t    error = 0;
        std::string why;
        MpqArchive  archive = mpq_open_archive(path.c_str(), &error, &why);
        // A refused archive must come with the corrupt-file error. A missing reason still gives a
        // text that is not empty, so a caller cannot mistake it for a whole read.
        if (archive == nullptr) {
            EXPECT_EQ(error, data_links::kErrorFileCorrupt) << why;
            return why.empty() ? "(not an archive)" : "archive: " + why;
        }
        for (const char* name : {kScenario, "staredit\\small.txt", kSecret, "(listfile)", "(attributes)"}) {
            MpqFile file = mpq_open_file(archive, name, 0, &error, &why);
            // A file that does not open and gives no reason is passed over, since an archive need
            // not hold all five names. An empty result alone therefore does not show that the
            // scenario was there, which is what handing out its bytes is for.
            if (file == nullptr) {
                if (!why.empty()) {
                    EXPECT_EQ(error, data_links::kErrorFileCorrupt);
                    mpq_close_archive(archive);
                    return "file: " + why;
                }
                continue;
            }
            std::vector<uint8_t> data(mpq_file_size(file));
            uint32_t             got = 0;
            const bool           ok =
                mpq_read_file(file, data.data(), static_cast<uint32_t>(data.size()), &got, &error);
            // Closed before the result is judged, so the early return below has only the archive
            // left to close.
            mpq_close_file(file);
            if (!ok || got != data.size()) {
                mpq_close_archive(archive);
                return std::string("file: ") + name + " reads short";
            }
            if (scenario != nullptr && std::string(name) == kScenario) {
                *scenario = data;
            }
        }
        mpq_close_archive(archive);
        return {};
    }

    test_support::TempFolder tmp;
    Archive                  good;
};

TEST_F(MpqCheckTest, SoundArchivesReadWhole) {
    std::vector<uint8_t> scenario;
    EXPECT_EQ(refusal_of(good.bytes, &scenario), "");
    EXPECT_EQ(scenario, pattern(20000, 7));
    // If the fixture left this file plain, the test would still pass without having read anything
    // encrypted.
    EXPECT_NE(good.block(kSecret).flags & mpq_check::kFileEncrypted, 0u)
        << "the encrypted file's key is checked";
    EXPECT_GT(good.block(kScenario).plain_size, 4096u) << "the scenario spans sectors";

    // A one-sector file turned into a single unit, its data where its first sector was, still reads.
    Archive single = good;
    // With one sector the offset table is two words, a start and an end, so the data begins 8
    // bytes into the block. A single unit has no such table: the position moves up by 8 and the
    // stored size shrinks by 8, which leaves the block's end where it was.
    single.change_block("staredit\\small.txt", [](mpq_check::Block& b) {
        b.position += 8;
        b.stored_size -= 8;
        b.flags |= mpq_check::kFileSingleUnit;
    });
    EXPECT_EQ(refusal_of(single.bytes), "");
}

TEST_F(MpqCheckTest, CraftedArchivesAreRefusedWithTheirReason) {
    using Change = std::function<void(Archive&)>;
    // Turns a change of one block entry into a change of the archive, for the cases that touch
    // nothing else.
    auto block   = [](const char* name, std::function<void(mpq_check::Block&)> change) {
        return [name, change](Archive& a) { a.change_block(name, change); };
    };
    // This gives 24095 / 4096 = 5. One case sets the plain size to 4 * 4096 + 1 = 16385, which
    // still makes five sectors, so the offset table keeps its length and only the last sector, now
    // holding one byte, disagrees with what it stores.
    const uint32_t scenario_sectors = (20000 + 4095) / 4096;
    struct Case {
        const char* what;
        Change      change;
        const char* reason;  // a part of the refusal's text
    };
    // The reason is matched by a fragment, so a refusal on other grounds fails the case. Clearing
    // the compress flag alone is enough for the plain-file case, because the pattern was squeezed
    // and the block stores fewer than its 20,000 bytes.
    const std::vector<Case> cases = {
        {"a patch file", block(kScenario, [](auto& b) { b.flags |= mpq_check::kFilePatch; }),
         "is a patch file"},
        {"a deletion marker", block(kScenario, [](auto& b) { b.flags |= mpq_check::kFileDeleted; }),
         "deletion marker"},
        {"a compression flag of no known kind", block(kScenario, [](auto& b) { b.flags |= 0x0800; }),
         "unknown compression flags"},
        {"a flag of no known kind", block(kScenario, [](auto& b) { b.flags |= 0x00000004; }),
         "flags unknown to a map archive"},
        {"imploded and compressed", block(kScenario, [](auto& b) { b.flags |= mpq_check::kFileImplode; }),
         "both imploded and compressed"},
        {"a block placed past the end", block(kScenario, [](auto& b) { b.position = 0x7FFFFF00; }),
         "lies past the archive's end"},
        {"a block longer than the archive", block(kScenario, [](auto& b) { b.stored_size = 0x40000000; }),
         "lies past the archive's end"},
        {"one unit with sector checksums",
         block(kScenario, [](auto& b) { b.flags |= mpq_check::kFileSingleUnit | mpq_check::kFileSectorCrc; }),
         "one unit yet claims sector checksums"},
        {"a plain file with sector checksums",
         block(kScenario,
               [](auto& b) { b.flags = (b.flags & ~mpq_check::kFileCompress) | mpq_check::kFileSectorCrc; }),
         "stored plain yet claims sector checksums"},
        {"a plain file storing less than it holds",
         block(kScenario, [](auto& b) { b.flags &= ~mpq_check::kFileCompress; }), "is stored plain in"},
        {"a compressed unit of a gigabyte",
         block(kScenario,
               [](auto& b) {
                   b.flags |= mpq_check::kFileSingleUnit;
                   // Only the entry claims this size of 1,073,741,824 bytes; the stored data stays
                   // as small as it was.
                   b.plain_size = 1u << 30;
               }),
         "as one compressed unit"},
        {"a hash entry naming a block past the table",
         [](Archive& a) {
             std::vector<uint8_t> hashes = a.table(16, 24, mpq_check::kHashTableKey);
             for (size_t at = 0; at < hashes.size(); at += 16) {
                 // The two highest values mark hash entries without a file, so the first entry
                 // below them is in use. Its new block number, 0x00100000, is the 1048576 of the
                 // expected text.
                 if (plat::read_le32(hashes.data() + at + 12) < 0xFFFFFFFE) {
                     plat::write_le32(hashes.data() + at + 12, 0x00100000);
                     break;
                 }
             }
             a.put_table(16, hashes, mpq_check::kHashTableKey);
         },
         "names block 1048576"},
        {"a block table past the end", [](Archive& a) { a.set_word(28, a.word(28) + 4000); }, "block table"},
        {"more sectors than the block stores", block(kScenario, [](auto& b) { b.plain_size = 0x7FFFFFFF; }),
         "sector table of"},
        {"a sector table not starting at its own end",
         [&](Archive& a) {
             // Five sectors need six words, so the table takes 24 bytes and the first sector has
             // to start at 24. Here it claims 28.
             a.set_word(a.sector_word(kScenario, 0), a.word(a.sector_word(kScenario, 0)) + 4);
         },
         "first sector starts at"},
        {"a sector ending before it starts",
         [&](Archive& a) {
             // Sector 1 lies between words 1 and 2, so it now ends one byte before it starts.
             a.set_word(a.sector_word(kScenario, 2), a.word(a.sector_word(kScenario, 1)) - 1);
         },
         "sector 1 ends at"},
        {"the last sector past the block",
         [&](Archive& a) {
             // Word 5 is the end of the last sector, and the block's stored size is the highest
             // value it may have.
             const size_t last = a.sector_word(kScenario, scenario_sectors);
             a.set_word(last, a.block(kScenario).stored_size + 1);
         },
         "past its"},
        {"a sector storing more than it holds",
         block(kScenario, [&](auto& b) { b.plain_size = (scenario_sectors - 1) * 4096 + 1; }), "stores"},
        {"a sector compressed as LZMA",
         [&](Archive& a) {
             // The first byte of a compressed sector names its compression. Word 0 counts from the
             // block's position, so the sum of the two is that byte in sector 0; the offset table
             // itself stays intact.
             a.bytes[a.block(kScenario).position + a.word(a.sector_word(kScenario, 0))] = 0x12;
         },
         "unknown compression 0x12"},
        {"a sector compressed by no known kind",
         [&](Archive& a) {
             // The same byte in sector 1, which shows that sectors after the first are checked and
             // that the reason gives the right number.
             a.bytes[a.block(kScenario).position + a.word(a.sector_word(kScenario, 1))] = 0x04;
         },
         "sector 1 has unknown compression 0x04"},
        {"an encrypted file's sector table damaged",
         [](Archive& a) { a.bytes[a.block(kSecret).position + 2] ^= 0x40; }, "fen.wav: its first sector"},
        {"a single unit compressed as LZMA",
         [](Archive& a) {
             // The block has to become a single unit first: block() below then returns the moved
             // position, and the byte there names the compression of the whole unit.
             a.change_block("staredit\\small.txt", [](mpq_check::Block& b) {
                 b.position += 8;
                 b.stored_size -= 8;
                 b.flags |= mpq_check::kFileSingleUnit;
             });
             a.bytes[a.block("staredit\\small.txt").position] = 0x12;
         },
         "small.txt: unknown compression 0x12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so that no damage carries over into the next.
        Archive changed = good;
        c.change(changed);
        const std::string why = refusal_of(changed.bytes);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// Archives the fuzzer made that sent StormLib past its buffers, into an assertion or into asking for
// gigabytes: each is refused, its reason said, and nothing of it read.
TEST_F(MpqCheckTest, FuzzedArchivesAreRefused) {
    const std::filesystem::path folder =
        std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests" / "port" / "data" / "fuzzed_archives";
    int seen = 0;
    // The order of the entries is unspecified, so the trace names the file. A folder that does not
    // exist makes the iterator throw, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::read_file(entry.path().string(), bytes));
        const std::string why = refusal_of(bytes);
        // Any refusal will do, including the text for a file that is not an archive at all; which
        // rule was broken is not compared.
        EXPECT_NE(why, "");
        ++seen;
    }
    // Keeps the test from passing on an empty folder, where the loop would check nothing.
    EXPECT_GE(seen, 9);
}

// The data layer hands the reason on, and the map reader refuses the map saying why.
TEST_F(MpqCheckTest, TheMapReaderSaysWhyAnArchiveIsRefused) {
    Archive patched = good;
    patched.change_block(kScenario, [](mpq_check::Block& b) { b.flags |= mpq_check::kFilePatch; });
    Archive lzma                                                                           = good;
    lzma.bytes[lzma.block(kScenario).position + lzma.word(lzma.sector_word(kScenario, 0))] = 0x12;
    struct Case {
        const char*                 what;
        // A reference, not a copy: the two archives above must outlive the loop.
        const std::vector<uint8_t>& bytes;
        const char*                 reason;
    };
    for (const Case& c :
         {Case{"a patch file", patched.bytes, "is a patch file"},
          Case{"an LZMA sector", lzma.bytes, "scenario.chk: sector 0 has unknown compression"}}) {
        SCOPED_TRACE(c.what);
        const std::string path = tmp / "refused.kxm";
        ASSERT_TRUE(plat::write_file_atomic(path, c.bytes.data(), c.bytes.size()));
        // The capture covers just the read. GetCapturedStderr has to end it before the next round,
        // since only one capture of stderr can be active at a time.
        testing::internal::CaptureStderr();
        uint32_t          size     = 0;
        uint8_t*          scenario = read_scenario_chk(path.c_str(), &size);
        const std::string said     = testing::internal::GetCapturedStderr();
        EXPECT_EQ(scenario, nullptr);
        EXPECT_EQ(size, 0u);
        free_scenario_chk(scenario);
        close_map_archive();
        // The reason is asked for after close_map_archive, so it has to outlast the archive it
        // belongs to.
        EXPECT_NE(std::string(kovel_last_refusal()).find(c.reason), std::string::npos)
            << kovel_last_refusal();
        // The message on stderr also carries the path, which the reason alone does not.
        EXPECT_NE(said.find(path + ": the archive is refused: "), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
    // The sound map reads, and the last refusal is cleared.
    const std::string path     = tmp / "good.kxm";
    // Two refusals have gone before, so the empty reason checked below shows that a successful
    // read clears the one left by the LZMA sector.
    uint32_t          size     = 0;
    uint8_t*          scenario = read_scenario_chk(path.c_str(), &size);
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(scenario, scenario + size), pattern(20000, 7));
    EXPECT_STREQ(kovel_last_refusal(), "");
    free_scenario_chk(scenario);
    close_map_archive();
}

}  // namespace
