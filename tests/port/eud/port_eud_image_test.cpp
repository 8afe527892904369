// The classic memory image read from a synthetic program file that carries the record set's signature,
// and the archive view with the map's own archive read from a map file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/eud/port_eud.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Values go in low byte first whatever the host, so 0x4887C0 becomes C0 87 48 00. The tests that
// patch single bytes of a set rely on this layout.
void put(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The bytes are copied out instead of read through a cast pointer, because a dword inside a file
// buffer need not be aligned.
uint32_t get(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// 44 bytes of records (a dword and 28 bytes), then the record that starts with the signature: 16 stored
// bytes of a 4,096-byte range at 0x200000, then the end.
Bytes record_set(uint32_t stored = 16) {
    // The top bits choose the form of a record. With the address's top bit clear, the value itself
    // follows as one dword. With it set and the length's clear, that many raw bytes follow. With
    // both set, the length is a total, and a count of stored bytes comes before the bytes
    // themselves. The default set uses each form once, in that order.
    Bytes b;
    put(b, 0x4887C0);
    put(b, 0xA1B2C3D4);
    put(b, 0x80000000u | 0x51521C);
    put(b, 28);
    for (int i = 0; i < 28; ++i) {
        b.push_back(static_cast<uint8_t>(i + 1));
    }
    // The low 31 bits give address 0x200000 and total 0x1000. Only the first dword and this pair
    // come before the stored count, so a caller changes the count without moving the signature.
    put(b, 0x80200000u);
    put(b, 0x80001000u);
    put(b, stored);
    for (uint32_t i = 0; i < stored; ++i) {
        b.push_back(0xEE);
    }
    // A zero dword where the next address would stand ends the set.
    put(b, 0);
    return b;
}

// The 300 bytes in front leave room for the 44 bytes that precede a signature, and the 60 bytes
// after each set keep neighbouring sets apart.
Bytes program_file(const std::vector<Bytes>& sets) {
    Bytes file(300, 0x90);
    for (const Bytes& s : sets) {
        file.insert(file.end(), s.begin(), s.end());
        file.insert(file.end(), 60, 0xCC);
    }
    return file;
}

TEST(EudImage, TheThreeRecordFormsParseAndABrokenSetIsRefusedWhole) {
    const Bytes                     set = record_set();
    std::vector<PortEudImageRecord> records;
    ASSERT_TRUE(eud_parse_memory_image(set.data(), set.data() + set.size(), records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].address, 0x4887C0u);
    EXPECT_EQ(records[0].bytes, (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(records[1].address, 0x51521Cu);
    EXPECT_EQ(records[1].bytes.size(), 28u);
    EXPECT_EQ(records[2].address, 0x200000u);
    ASSERT_EQ(records[2].bytes.size(), 4096u);
    // Index 15 is the last of the 16 stored bytes, so this pair of checks pins the exact place
    // where the zero fill begins.
    EXPECT_EQ(records[2].bytes[15], 0xEE);
    EXPECT_EQ(records[2].bytes[16], 0) << "the rest of the total is zeros";

    struct Case {
        const char* what;
        Bytes       bytes;
    };
    // 5,000 stored bytes cannot fit the third record's total of 4,096.
    Bytes stored_over_total = record_set(5000);
    Bytes low_address       = set;
    // The address is stored as C0 87 48 00, so with bytes 2 and 1 both cleared the parser sees
    // 0xC0.
    low_address[2]          = 0x00;  // 0x0087C0
    low_address[1]          = 0x00;
    Bytes cut               = set;
    // The cut takes the 4-byte end and 6 of the stored bytes, leaving 10 where the count still
    // says 16.
    cut.resize(cut.size() - 10);
    Bytes no_record = {0, 0, 0, 0};
    Bytes long_bytes;
    put(long_bytes, 0x80300000u);
    // This is one byte over the limit. The bytes and the end are all present, so the length alone
    // is what gets the set refused.
    put(long_bytes, 65537);
    long_bytes.resize(long_bytes.size() + 65537, 1);
    put(long_bytes, 0);
    const Case cases[] = {
        {"stored over total", stored_over_total},
        {"an address below 0x200000", low_address},
        {"bytes past the end", cut},
        {"no record before the end", no_record},
        {"a length over 65,536", long_bytes},
    };
    // On the first turn the vector still holds the three records of the good parse, so finding it
    // empty shows that a refusal also clears the caller's earlier results.
    for (const Case& c : cases) {
        EXPECT_FALSE(eud_parse_memory_image(c.bytes.data(), c.bytes.data() + c.bytes.size(), records))
            << c.what;
        EXPECT_TRUE(records.empty()) << c.what;
    }
}

TEST(EudImage, TheSearchSkipsASetThatFailsAndTakesTheNextOne) {
    // The stored counts differ so that the result shows which set was taken: 0xEE at index 7 and
    // zero at index 8 can only come from the second.
    const Bytes                     file = program_file({record_set(5000), record_set(8)});
    std::vector<PortEudImageRecord> records;
    ASSERT_TRUE(eud_find_memory_image(file.data(), file.size(), records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].bytes[7], 0xEE);
    EXPECT_EQ(records[2].bytes[8], 0);
    const Bytes none = program_file({record_set(5000)});
    EXPECT_FALSE(eud_find_memory_image(none.data(), none.size(), records));
    // A signature too near the file's start has no 44 bytes before it.
    const Bytes whole = record_set();
    Bytes       early(whole.begin() + 44, whole.end());
    EXPECT_FALSE(eud_find_memory_image(early.data(), early.size(), records));
}

TEST(EudImage, TheImageFillsTheRangesOfTheClassicProgramsOwnBytes) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            path = tmp / "program.bin";
    // A stored count equal to the total is still accepted, and leaves nothing to fill with zeros.
    const Bytes                  file = program_file({record_set(4096)});
    ASSERT_TRUE(plat::write_file_atomic(path, file.data(), file.size()));
    // The path must be set before the game starts, since the start is what loads the image.
    eud_set_memory_image_path(path);
    eud_start_game();
    ASSERT_EQ(eud_memory_image().size(), 3u);
    EXPECT_NE(eud_last_log_line().find("3 records"), std::string::npos) << eud_last_log_line();
    const PortEudItem* dword = eud_find_item(0x4887C0);
    ASSERT_NE(dword, nullptr);
    EXPECT_EQ(dword->name, "1.16.1's memory as a game starts");
    EXPECT_EQ(eud_read_dword(0x4887C0).value, 0xA1B2C3D4u);
    // With 0 as the last argument the 5 replaces 0xA1B2C3D4 instead of being added to it, as the
    // next read shows.
    EXPECT_TRUE(eud_write_dword(0x4887C0, 5, 0)) << "such a range is writable";
    EXPECT_EQ(eud_read_dword(0x4887C0).value, 5u);
    const PortEudItem* page = eud_find_item(0x200000);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name, "1.16.1's memory as a game starts");
    // A range the image supplies only in part stands in, read only and empty.
    const PortEudItem* part = eud_find_item(0x451350);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->name, "1.16.1's own bytes");
    EXPECT_TRUE(part->served_empty && part->read_only);
    // Starting again with a path that names no file must also drop the three records loaded by the
    // previous start.
    eud_set_memory_image_path(tmp / "missing.bin");
    eud_start_game();
    EXPECT_TRUE(eud_memory_image().empty());
    // The image and its path outlive this test, so both are reset for the tests that run after it
    // in the same process.
    eud_forget_memory_image();
    eud_set_memory_image_path("");
}

TEST(EudArchives, TheListChainsTheFourArchivesAndTheMapsOwnWithItsTablesDecrypted) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            mpq = tmp / "made.mpq";
    std::string                  error;
    ASSERT_TRUE(fixture::write_mpq(mpq, {{"dunmedit\\scenario.chk", Bytes(100, 7)}}, &error)) << error;
    Bytes archive;
    ASSERT_TRUE(plat::read_file(mpq, archive));
    // The map file holds its archive at 1,024 bytes, behind bytes that only look like a header at 1,000.
    Bytes map(1024, 0);
    // An MPQ header is looked for at multiples of 512 bytes. 1,000 is not one, while 1,024 is.
    std::memcpy(map.data() + 1000, "MPQ\x1A", 4);
    map.insert(map.end(), archive.begin(), archive.end());
    const std::string map_path = tmp / "Ashfall.kxm";
    ASSERT_TRUE(plat::write_file_atomic(map_path, map.data(), map.size()));

    eud_start_game();
    eud_build_archive_list(map_path);
    eud_sort_items();
    // The list head holds the last record's address at offset 4 and the first one's at offset 8.
    // Inside a record, offset 4 leads to the next.
    const PortEudRead last  = eud_read_dword(0x1505ADF8 + 4);
    const PortEudRead first = eud_read_dword(0x1505ADF8 + 8);
    ASSERT_TRUE(last.served && first.served);
    ASSERT_NE(eud_find_item(first.value), nullptr);
    EXPECT_EQ(eud_find_item(first.value)->name, "ridov_or.oza");
    ASSERT_NE(eud_find_item(last.value), nullptr);
    EXPECT_EQ(eud_find_item(last.value)->name, "the map's archive");
    uint32_t record = first.value;
    int      count  = 0;
    // The bound of 10 makes a chain that loops back on itself fail the count instead of hanging
    // the test.
    while (record != kEudArchiveListEnd && count < 10) {
        ++count;
        record = eud_read_dword(record + 4).value;
    }
    EXPECT_EQ(count, 5);
    EXPECT_EQ(eud_read_dword(last.value + 300).value, 1024u) << "the archive's offset in the map file";
    // Byte 14 of the MPQ header is the low byte of the sector size shift; a shift of 3, for
    // example, gives 512 << 3 = 4,096.
    EXPECT_EQ(eud_read_dword(last.value + 288).value, 512u << archive[14]);
    // The map's hash table is decrypted: the file's entry is found by its two name hashes.
    const uint32_t hash_at = eud_read_dword(last.value + 312).value;
    // The header's dword at offset 24 is the number of hash table entries, each 16 bytes long with
    // the two name hashes first.
    const uint32_t entries = get(archive.data() + 24);
    ASSERT_NE(hash_at, 0u);
    const uint32_t a     = mpq_hash_string("dunmedit\\scenario.chk", 1);
    const uint32_t b     = mpq_hash_string("dunmedit\\scenario.chk", 2);
    bool           found = false;
    // Every entry is scanned, so the test need not work out the slot where a lookup would start.
    for (uint32_t e = 0; e < entries; ++e) {
        found = found || (eud_read_dword(hash_at + 16 * e).value == a &&
                          eud_read_dword(hash_at + 16 * e + 4).value == b);
    }
    EXPECT_TRUE(found);
    // The built-in archives' tables stand in: hash tables of 0xFF bytes, served empty.
    const uint32_t builtin_hash = eud_read_dword(first.value + 312).value;
    EXPECT_EQ(eud_read_dword(builtin_hash).value, 0xFFFFFFFFu);
    EXPECT_TRUE(eud_find_item(builtin_hash)->served_empty);
    EXPECT_EQ(mpq_crypt_table()[0], 0x55C636E2u) << "the table's first entry as the format gives it";
}

TEST(EudArchives, AMapFileWithoutAHeaderGivesOnlyTheFourBuiltInArchives) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            path = tmp / "plain.kxm";
    const Bytes                  junk(3000, 0x41);
    ASSERT_TRUE(plat::write_file_atomic(path, junk.data(), junk.size()));
    // Each turn starts a new game. Records kept from the first turn would make the second count 8
    // instead of 4.
    for (const std::string& map : {path, std::string()}) {
        eud_start_game();
        eud_build_archive_list(map);
        eud_sort_items();
        uint32_t record = eud_read_dword(0x1505ADF8 + 8).value;
        int      count  = 0;
        while (record != kEudArchiveListEnd && count < 10) {
            ++count;
            record = eud_read_dword(record + 4).value;
        }
        EXPECT_EQ(count, 4) << map;
    }
}

}  // namespace
