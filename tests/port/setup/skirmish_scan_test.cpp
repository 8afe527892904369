// The maps counted under a folder of a fixture tree over two places, and the names list entries show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/menus/gluMap.h"
#include "port/setup/port_front_skirmish_scan.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_maps_folder.h"

namespace {

using fixture::MapsFolderFile;

MapsFolderFile at(const std::string& path) {
    MapsFolderFile file;
    file.path = path;
    return file;
}

// Two temporary folders stand for the two places that maps are read from. The first holds nearly
// all of the tree; the second repeats one of its maps at the same path and adds Fen.kxm, so a scan
// of both shows what is merged and what is added.
class MapFolderScan : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<MapsFolderFile> first = {
            at("maps/twins/Alder.kxm"), at("maps/twins/Sub/ALDER.KXM"), at("maps/rim/Rim.kxx"),
            at("maps/rim/Ash.vqm"),     at("maps/dots/my.map.kxm"),     at("maps/dots/notes.kxm.txt"),
            at("maps/dots/readme"),     at("maps/dots/.hidden.kxm"),    at("maps/dots/.hidden/inside.kxm"),
            at("maps/loop/a.kxm"),
        };
        // The two chains use different folder names, d1 to d8 and e1 to e9, so they share no level
        // below maps/deep. Each map then sits at one known depth, and a scan that finds eight.kxm
        // but not nine.kxm fixes the limit exactly.
        std::string eight = "maps/deep", nine = "maps/deep";
        for (int level = 1; level <= 8; ++level) {
            eight += "/d" + std::to_string(level);
        }
        for (int level = 1; level <= 9; ++level) {
            nine += "/e" + std::to_string(level);
        }
        first.push_back(at(eight + "/eight.kxm"));
        first.push_back(at(nine + "/nine.kxm"));
        std::string error;
        ASSERT_TRUE(fixture::write_maps_folder(one_.path(), first, &error)) << error;
        ASSERT_TRUE(fixture::write_maps_folder(two_.path(),
                                               {at("maps/twins/Alder.kxm"), at("maps/rim/Fen.kxm")}, &error))
            << error;
        // A folder linked to its own parent: only the depth ends its scan.
        std::filesystem::create_directory_symlink(one_.path() + "maps/loop", one_.path() + "maps/loop/self");
    }
    // Scans the same folder under both roots with one set of seen keys and one result. The shared
    // set is what makes a map at the same relative path count once; a set for each root would give
    // maps/twins 3 instead of 2. The folder is appended with no separator, so the roots have to
    // end in one.
    PortFolderMaps scan(const std::string& folder, bool expansion) {
        PortFolderMaps        result;
        std::set<std::string> seen;
        for (const std::string& root : {one_.path(), two_.path()}) {
            map_folder_scan(root + folder, "", 0, seen, result, expansion);
        }
        // Directory order is unspecified, so the names are sorted before they are compared. The
        // sort goes by byte value, which puts "ALDER" before "Alder" in the expected lists.
        std::sort(result.names.begin(), result.names.end());
        return result;
    }
    test_support::TempFolder one_, two_;
};

TEST_F(MapFolderScan, CountsEachMapOnceByItsPlaceBelowTheFolder) {
    struct Case {
        const char*              folder;
        bool                     expansion;
        int32_t                  count;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // the sub-folder's twin has a key of its own; the second place's copy has the same key
        {"maps/twins", false, 2, {"ALDER", "Alder"}},
        {"maps/rim", false, 2, {"Ash", "Fen"}},
        {"maps/rim", true, 3, {"Ash", "Fen", "Rim"}},
        // by the text after the last dot; hidden names are not searched
        {"maps/dots", false, 1, {"my.map"}},
        // eight levels below are entered, the ninth is not
        {"maps/deep", false, 1, {"eight"}},
        // the link counts as a folder level each time: the map at depths 0 to 8
        {"maps/loop", false, 9, std::vector<std::string>(9, "a")},
        {"maps/none", false, 0, {}},
    };
    for (const Case& c : cases) {
        const PortFolderMaps found = scan(c.folder, c.expansion);
        EXPECT_EQ(found.count, c.count) << c.folder << (c.expansion ? " with the expansion" : "");
        EXPECT_EQ(found.names, c.names) << c.folder;
    }
}

// The set is filled to one key more than the limit before the scan. The keys start with
// "earlier\", which no map of maps/twins can match, so a count of 0 comes from the limit and not
// from duplicates. The same folder gives 2 when the set starts empty.
TEST_F(MapFolderScan, StopsAddingPastItsNameLimit) {
    PortFolderMaps        result;
    std::set<std::string> seen;
    for (size_t i = 0; i <= kMapScanNames; ++i) {
        seen.insert("earlier\\" + std::to_string(i) + ".kxm");
    }
    map_folder_scan(one_.path() + "maps/twins", "", 0, seen, result, false);
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.names.empty());
}

TEST(MapEntryName, FoldersLoseTheirBracketsAndReadMapsShowTheirTitle) {
    MapListEntry folder{};
    folder.flags = kMapEntryFolder;
    MapListEntry unread{};
    unread.flags = kMapEntryMap;
    MapListEntry read{};
    read.flags  = kMapEntryMap;
    read.loaded = true;
    read.state  = kMapInfoLoaded;
    std::strcpy(read.title, "Fen \xb0\xa1");  // a Hangul syllable in code page 949
    // Both copies keep everything else from the read entry. The refused one still holds a title,
    // so showing its file name proves that the state is looked at; the untitled one is loaded but
    // has nothing to show.
    MapListEntry refused  = read;
    refused.state         = kMapInfoUnreadable;
    MapListEntry untitled = read;
    untitled.title[0]     = '\0';
    struct Case {
        MapListEntry* entry;
        const char*   list_name;
        const char*   shown;
        bool          up = false;
    };
    // Brackets come off only as a pair with text between them: "[]" and "[x" stay as they are. The
    // up flag outranks the text in the brackets. The title's bytes b0 a1 come out as ea b0 80, the
    // same syllable in UTF-8.
    const Case cases[] = {
        {&folder, "[Older maps]", "Older maps"},
        {&folder, "..", "Up One Level"},
        {&folder, "[Up a level]", "Up One Level", true},
        {&folder, "[]", "[]"},
        {&folder, "[x", "[x"},
        {&unread, "(2)Alder.kxm", "(2)Alder.kxm"},
        {&read, "(2)Alder.kxm", "Fen \xea\xb0\x80"},
        {&refused, "bad.kxm", "bad.kxm"},
        {&untitled, "(2)Alder.kxm", "(2)Alder.kxm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map_entry_name({c.entry, c.list_name, 0, c.up}), c.shown) << c.list_name;
    }
}

TEST(MapFileCounts, TakesTheTextAfterTheLastDot) {
    struct Case {
        const char* name;
        bool        expansion;
        bool        counts;
    };
    // The edges are a name with no dot ("kxm"), a dot with nothing after it ("a."), and a map
    // extension that is not the last one ("notes.kxm.txt"); none of them counts. Case is ignored,
    // and kxx counts only with the expansion.
    const Case cases[] = {
        {"a.kxm", false, true},          {"A.KXM", false, true}, {"a.vqm", false, true},
        {"a.kxx", false, false},         {"a.kxx", true, true},  {"my.map.kxm", false, true},
        {"notes.kxm.txt", false, false}, {"kxm", false, false},  {"a.", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map_file_counts(c.name, c.expansion), c.counts) << c.name << " " << c.expansion;
    }
}

}  // namespace
