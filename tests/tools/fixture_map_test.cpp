// The fixture's maps: the scenario holds every section the header and data lists require, at the sizes the
// map loader checks, and the tileset's files have the sizes of the groups and megatiles they describe.
#include <StormLib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_map.h"

namespace {

// Tag -> body sizes, in file order per tag.
std::map<std::string, std::vector<uint32_t>> section_sizes(const std::vector<uint8_t>& data) {
    std::map<std::string, std::vector<uint32_t>> out;
    size_t                                       at = 0;
    while (at + 8 <= data.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &data[at + 4], 4);
        out[std::string(reinterpret_cast<const char*>(&data[at]), 4)].push_back(size);
        at += 8 + size;
    }
    EXPECT_EQ(at, data.size()) << "sections end exactly at the file's end";
    return out;
}

}  // namespace

TEST(FixtureMap, ScenarioSectionsForEachVersion) {
    struct Case {
        uint16_t                                      version;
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
        const std::pair<const char*, uint32_t> common[] = {
            {"VER ", 2},    {"DIM ", 4},    {"ERA ", 2},   {"OWNR", 12}, {"SIDE", 12}, {"SPRP", 4},
            {"FORC", 20},   {"VCOD", 1040}, {"MTXM", 400}, {"THG2", 10}, {"UNIT", 72}, {"MASK", 200},
            {"PUNI", 5700}, {"UPRP", 1280}, {"TRIG", 0},   {"MBRF", 0},  {"COLR", 8},
        };
        for (const auto& [tag, size] : common) {
            ASSERT_EQ(sizes[tag].size(), 1u) << tag << " in version " << c.version;
            EXPECT_EQ(sizes[tag][0], size) << tag;
        }
        for (const auto& [tag, size] : c.exact) {
            ASSERT_EQ(sizes[tag].size(), 1u) << tag << " in version " << c.version;
            EXPECT_EQ(sizes[tag][0], size) << tag;
        }
        EXPECT_EQ(sizes["STR "][0], fixture::map_string_block(plan.strings).size());
    }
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
    EXPECT_EQ(sizes["Tileset\\fenmoor.wpe"], 1024u);
    EXPECT_EQ(sizes["Tileset\\fenmoor.cv5"], 52 * plan.groups.size());
    EXPECT_EQ(sizes["Tileset\\fenmoor.vf4"], 32 * plan.megatiles.size());
    EXPECT_EQ(sizes["Tileset\\fenmoor.vx4"], 32 * plan.megatiles.size());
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
    ASSERT_TRUE(SFileOpenFileEx(archive, "dunmedit\\scenario.chk", 0, &file));
    DWORD high = 0;
    EXPECT_EQ(SFileGetFileSize(file, &high), scenario.size());
    SFileCloseFile(file);
    SFileCloseArchive(archive);
}
