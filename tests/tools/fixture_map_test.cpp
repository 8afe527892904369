// The fixture's maps: the scenario holds every section the header and data lists require, at the sizes the
// map loader checks, and the tileset's files have the sizes of the groups and megatiles they describe.
#include <StormLib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_korean_map.h"
#include "tools/fixture/fixture_map.h"

namespace {

// Tag -> body sizes, in file order per tag.
std::map<std::string, std::vector<uint32_t>> section_sizes(const std::vector<uint8_t>& data) {
    std::map<std::string, std::vector<uint32_t>> out;
    size_t                                       at = 0;
    // Each section is a four-byte tag, a 32-bit body size and then the body. With fewer than eight
    // bytes left there is no room for another header, so the walk stops.
    while (at + 8 <= data.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &data[at + 4], 4);
        // A repeated tag appends to its list instead of replacing the earlier size, so callers can
        // spot a duplicate by the list's length.
        out[std::string(reinterpret_cast<const char*>(&data[at]), 4)].push_back(size);
        at += 8 + size;
    }
    // Stray trailing bytes leave the position short of the end, and a body size that is too large
    // carries it past; equality catches both.
    EXPECT_EQ(at, data.size()) << "sections end exactly at the file's end";
    return out;
}

}  // namespace

TEST(FixtureMap, ScenarioSectionsForEachVersion) {
    struct Case {
        uint16_t                                      version;
        // Holds the sections whose presence or size depends on the version: MRGN, for one, is 5100
        // bytes in 205 and 63 but 1280 in 59.
        std::vector<std::pair<const char*, uint32_t>> exact;
    };
    const Case cases[] = {
        {205, {{"UNIx", 4168}, {"UPGx", 794}, {"TECx", 396}, {"PUPx", 2318}, {"PTEx", 1672}, {"MRGN", 5100}}},
        {63, {{"UNIS", 4048}, {"UPGS", 598}, {"TECS", 216}, {"UPGR", 1748}, {"PTEC", 912}, {"MRGN", 5100}}},
        {59, {{"UNIS", 4048}, {"MRGN", 1280}}},
    };
    for (const Case& c : cases) {
        fixture::ScenarioPlan plan;
        plan.version                                 = c.version;
        plan.width                                   = 20;
        plan.height                                  = 10;
        plan.units                                   = {{1, 32, 32, 7, 0, 0, 0}, {2, 64, 64, 214, 0, 0, 1}};
        plan.sprites                                 = {{3, 100, 100, 11, 0x1000}};
        auto                                   sizes = section_sizes(fixture::write_scenario(plan));
        // Several of these sizes follow from the plan above. Its 20 by 10 map has 200 cells,
        // giving 400 bytes in MTXM at two per cell and 200 in MASK at one; two units of 36 bytes
        // make 72 in UNIT, and the single sprite takes 10 in THG2.
        const std::pair<const char*, uint32_t> common[] = {
            {"VER ", 2},    {"DIM ", 4},    {"ERA ", 2},   {"OWNR", 12}, {"SIDE", 12}, {"SPRP", 4},
            {"FORC", 20},   {"VCOD", 1040}, {"MTXM", 400}, {"THG2", 10}, {"UNIT", 72}, {"MASK", 200},
            {"PUNI", 5700}, {"UPRP", 1280}, {"TRIG", 0},   {"MBRF", 0},  {"COLR", 8},
        };
        for (const auto& [tag, size] : common) {
            // Looking up an absent tag creates an empty list, so this fails for a missing section
            // as well as a doubled one, and stops before element 0 of an empty list is read.
            ASSERT_EQ(sizes[tag].size(), 1u) << tag << " in version " << c.version;
            EXPECT_EQ(sizes[tag][0], size) << tag;
        }
        for (const auto& [tag, size] : c.exact) {
            ASSERT_EQ(sizes[tag].size(), 1u) << tag << " in version " << c.version;
            EXPECT_EQ(sizes[tag][0], size) << tag;
        }
        EXPECT_EQ(sizes["STR "][0], fixture::map_string_block(plan.strings).size());
    }
    // Offsets count from the start of the block. The count and two offsets take 2 + 2 * 2 = 6
    // bytes, so "ab" begins at 6 and, after its two letters and terminator, "c" begins at 9.
    EXPECT_EQ(fixture::map_string_block({"ab", "c"}),
              (std::vector<uint8_t>{2, 0, 6, 0, 9, 0, 'a', 'b', 0, 'c', 0}));
}

TEST(FixtureMap, TilesetFilesAndTheMapArchive) {
    fixture::TilesetPlan          plan  = fixture::plain_tileset();
    auto                          files = fixture::write_tileset("fenmoor", plan);
    std::map<std::string, size_t> sizes;
    for (const auto& file : files) {
        sizes[file.name] = file.data.size();
    }
    // The palette's size is fixed, while the next three grow with the plan's groups or megatiles.
    // A file that was not written reads as size 0 here.
    EXPECT_EQ(sizes["Tileset\\fenmoor.wpe"], 1024u);
    EXPECT_EQ(sizes["Tileset\\fenmoor.cv5"], 52 * plan.groups.size());
    EXPECT_EQ(sizes["Tileset\\fenmoor.vf4"], 32 * plan.megatiles.size());
    EXPECT_EQ(sizes["Tileset\\fenmoor.vx4"], 32 * plan.megatiles.size());
    // A PCX header alone is 128 bytes, so each picture must hold something beyond it; a missing
    // file counts as 0 and fails too.
    for (const char* name :
         {"ofire", "gfire", "bfire", "bexpl", "trans50", "red", "green", "dark", "shift"}) {
        EXPECT_GT(sizes[std::string("Tileset\\fenmoor\\") + name + ".pcx"], 128u) << name;
    }

    test_support::TempFolder tmp;
    std::vector<uint8_t>     scenario = fixture::write_scenario({});
    std::string              error;
    ASSERT_TRUE(fixture::write_map_archive(tmp / "plain.kxm", scenario, {}, &error)) << error;
    HANDLE archive = nullptr;
    ASSERT_TRUE(SFileOpenArchive((tmp / "plain.kxm").c_str(), 0, STREAM_FLAG_READ_ONLY, &archive));
    HANDLE file = nullptr;
    // The scenario must be stored under exactly this path inside the archive. Only its length is
    // compared below, not its bytes.
    ASSERT_TRUE(SFileOpenFileEx(archive, "dunmedit\\scenario.chk", 0, &file));
    DWORD high = 0;
    EXPECT_EQ(SFileGetFileSize(file, &high), scenario.size());
    // The file handle belongs to the open archive, so it is closed first.
    SFileCloseFile(file);
    SFileCloseArchive(archive);
}

namespace {

// The "STR " body's strings, in order (16-bit count and offsets).
std::vector<std::string> block_strings(const std::vector<uint8_t>& scenario) {
    std::vector<std::string> out;
    size_t                   at = 0;
    while (at + 8 <= scenario.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &scenario[at + 4], 4);
        // This is the same walk as in section_sizes, but bodies other than "STR " are skipped over
        // by their size.
        if (std::memcmp(&scenario[at], "STR ", 4) == 0) {
            const uint8_t* body  = &scenario[at + 8];
            const int      count = body[0] | body[1] << 8;
            for (int i = 0; i < count; ++i) {
                // Entry i has its low byte at 2 + 2 * i and its high byte right after. In the
                // block {2, 0, 6, 0, 9, 0, ...} entry 1 reads bytes 4 and 5 and gets 9.
                const int offset = body[2 + 2 * i] | body[3 + 2 * i] << 8;
                // Copies up to the terminating zero, so each string has to be zero-terminated
                // within the block.
                out.emplace_back(reinterpret_cast<const char*>(body + offset));
            }
        }
        at += 8 + size;
    }
    return out;
}

}  // namespace

TEST(FixtureKoreanMap, TextsConvertToCodePage949AndTheTwinKeepsUtf8) {
    struct Case {
        const char* utf8;
        const char* cp949;
    };
    const Case cases[] = {
        {"\xEA\xB0\x80", "\xB0\xA1"},  // 가
        {"\xED\x95\x9C\xEA\xB8\x80 \xEC\x8A\xB5\xEC\xA7\x80",
         "\xC7\xD1\xB1\xDB \xBD\xC0\xC1\xF6"},  // 한글 습지
        {"?? ok", "?? ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixture::to_cp949(c.utf8), c.cp949) << c.utf8;
    }
    // A character the code page lacks is the fixture's fault, never a silent "?".
    EXPECT_THROW(fixture::to_cp949("\xF0\x9F\x98\x80"), std::runtime_error);

    // The flag picks the encoding of the title and the line: false gives code page 949, true
    // leaves them in UTF-8.
    const std::vector<std::string> korean = block_strings(fixture::korean_scenario(false));
    const std::vector<std::string> twin   = block_strings(fixture::korean_scenario(true));
    // Guards the indexing below, which reaches entry 3.
    ASSERT_EQ(korean.size(), 4u);
    ASSERT_EQ(twin.size(), 4u);
    EXPECT_EQ(korean[0], fixture::to_cp949(fixture::kKoreanMapTitle));
    EXPECT_EQ(korean[3], fixture::to_cp949(fixture::kKoreanMapLine));
    EXPECT_EQ(twin[0], fixture::kKoreanMapTitle);
    EXPECT_EQ(twin[3], fixture::kKoreanMapLine);
    // The marks must come out as the same bytes in both scenarios, whichever encoding the other
    // texts use.
    EXPECT_EQ(korean[2], fixture::kKoreanMapMarks);
    EXPECT_EQ(twin[2], fixture::kKoreanMapMarks);
}
