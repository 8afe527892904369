// The .vqm container: which zip entries a map's parts are read from, each refusal's exact text (the file's,
// the zip's, map.json's, a layer's and an extra file's), the caps a map from anyone is held to, the entries
// shared by the layers that name them, and the fixture's maps against Debian's zip and unzip.
#include "port/data/port_vqm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "port/data/port_vqm_convert.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_vqm.h"
#include "tools/fixture/fixture_zip.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A null pointer turns into "(null)", so a part that was not read cannot pass for one that was
// read and is empty.
std::string text_of(const PortVqmBytes& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(null)");
}

// The error of opening these bytes as a written file; "" when the map opens.
std::string open_error(const test_support::TempFolder& folder, const Bytes& file,
                       PortVqmMap* opened = nullptr) {
    // Calls that share a folder overwrite the same map.vqm, so a path from an earlier call holds
    // the latest bytes.
    const std::string path = folder / "map.vqm";
    std::string       error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this helper returns
    // a string.
    EXPECT_TRUE(plat::write_file_atomic(path, file.data(), file.size(), &error)) << error;
    PortVqmMap map;
    const bool ok = open_vqm(path, map, error);
    // The map is handed over whether or not it opened, so a caller has to check the returned text
    // before relying on its layers.
    if (opened != nullptr) {
        *opened = std::move(map);
    }
    return ok ? std::string() : error;
}

// Runs a shell line; its exit code.
int run(const std::string& line) {
    // Callers compare this only with 0, which means that the shell ran and the line's last command
    // succeeded.
    return std::system(line.c_str());
}

// A table of whole zips, written to disk and opened in turn. An expected text of "" stands for a
// map that opens; otherwise the error has to match to the letter, so rewording a refusal in the
// reader means changing it here too.
TEST(VqmContainer, ReadsItsPartsFromTheEntriesMapJsonNamesOrRefusesWithTheReason) {
    test_support::TempFolder folder;
    // Kept in a variable because its row needs the length twice over: the bytes are deflated whole
    // while the entry declares four fewer, so inflating yields more than was promised.
    const Bytes deflated_json = text_bytes(R"({"format": "vantrell-map", "name": "past its size"})");
    struct Case {
        const char* what;
        Bytes       file;
        std::string error;
    };
    // Mind the two levels of escaping. In a raw string "a\\b.wav" reaches the JSON parser with two
    // backslashes and is decoded to one, while the plain literal "files/a\\b.wav" is already one
    // backslash in the entry's name. The list's a\b.wav is therefore looked for as files/a/b.wav.
    // In the row of broken JSON the text {"a": and its space take six bytes, so byte 6 is the end
    // of the text, where a value was due. The row with "t" declares 200 bytes for 300.
    const Case cases[] = {
        {"{} alone opens with no layers and no files", fixture::write_zip({{"map.json", text_bytes("{}")}}),
         ""},
        {"the name's case counts", fixture::write_zip({{"Map.json", text_bytes("{}")}}), "no map.json"},
        {"a folder is no map.json", fixture::write_zip({{"maps/map.json", text_bytes("{}")}}), "no map.json"},
        {"an extra file is read through slashes",
         fixture::write_zip({{"map.json", text_bytes(R"({"files": ["a\\b.wav"]})")}, {"files/a/b.wav", {1}}}),
         ""},
        {"an entry of the backslashed name is not it",
         fixture::write_zip(
             {{"map.json", text_bytes(R"({"files": ["a\\b.wav"]})")}, {"files/a\\b.wav", {1}}}),
         "no files/a/b.wav"},
        {"a layer's entry is needed even when nothing uses the layer",
         fixture::write_zip({{"map.json", text_bytes(R"({"layers": {"unread": {"file": "tiles.bin"}}})")}}),
         "no tiles.bin"},
        {"a layer's name is used as written, with no folder before it",
         fixture::write_zip({{"map.json", text_bytes(R"({"layers": {"tiles": {"file": "tiles.bin"}}})")},
                             {"layers/tiles.bin", {1}}}),
         "no tiles.bin"},
        {"a text file", text_bytes("map.json\n{}\n"), "not a zip"},
        {"an empty file", {}, "not a zip"},
        {"a deflated map.json that inflates past its size",
         fixture::write_zip_members(
             {{"map.json", deflated_json, true, static_cast<uint32_t>(deflated_json.size() - 4)}}),
         "no map.json"},
        {"a layer's entry that inflates past its size",
         fixture::write_zip_members(
             {{"map.json", text_bytes(R"({"layers": {"tiles": {"file": "t"}}})"), false, {}},
              {"t", Bytes(300, 7), true, 200}}),
         "no t"},
        {"map.json that is no JSON", fixture::write_zip({{"map.json", text_bytes("{\"a\": ")}}),
         "map.json: not a value at byte 6"},
        {"an empty files element", fixture::write_zip({{"map.json", text_bytes(R"({"files": [""]})")}}),
         "a file of files has no name"},
        {"a files element that is no text",
         fixture::write_zip({{"map.json", text_bytes(R"({"files": [7]})")}}), "a file of files has no name"},
        {"files as an object", fixture::write_zip({{"map.json", text_bytes(R"({"files": {"a": "b"}})")}}),
         "files is a list of names"},
        {"files as a text", fixture::write_zip({{"map.json", text_bytes(R"({"files": "intro.wav"})")}}),
         "files is a list of names"},
        {"layers as a list", fixture::write_zip({{"map.json", text_bytes(R"({"layers": [{"file": "t"}]})")}}),
         "layers is an object of layers"},
        {"null files and layers are none",
         fixture::write_zip({{"map.json", text_bytes(R"({"files": null, "layers": null})")}}), ""},
        {"an entry name's line break shows as ?",
         fixture::write_zip({{"map.json", text_bytes(R"({"layers": {"t": {"file": "a\nb"}}})")}}), "no a?b"},
    };
    for (const Case& c : cases) {
        // EXPECT lets the remaining rows run after a mismatch, and the row's description tells
        // which one failed.
        EXPECT_EQ(open_error(folder, c.file), c.error) << c.what;
    }
}

// Follows names and bytes separately: a name comes back exactly as map.json spells it, while the
// bytes come from the entry it resolves to.
TEST(VqmContainer, KeepsTheNamesAsWrittenAndSharesAnEntryAmongTheLayersThatNameIt) {
    test_support::TempFolder folder;
    // The layers object repeats the key "tiles" on purpose, with another entry the second time.
    // Both have to survive parsing, in their written order, which gives four layers from three
    // distinct names.
    const Bytes              file = fixture::write_zip({
                     {"map.json", text_bytes(R"({"layers": {"tiles": {"file": "t.bin"}, "isom": {"file": "i.bin"},
                                      "tiles_again": {"file": "t.bin"}, "tiles": {"file": "i.bin"}},
                            "files": ["dunmedit\\wav\\intro.wav", "dunmedit/wav/intro.wav"]})")},
                     {"t.bin", text_bytes("tiles")},
                     {"i.bin", text_bytes("isom")},
                     {"files/dunmedit/wav/intro.wav", text_bytes("sound")},
    });
    PortVqmMap               map;
    // ASSERT here and on the counts below, because the lines after them index into the lists.
    ASSERT_EQ(open_error(folder, file, &map), "");
    ASSERT_EQ(map.layers.size(), 4u);
    // Pairs of a layer's name and the content of its entry, in document order.
    const std::vector<std::pair<std::string, std::string>> layers = {
        {"tiles", "tiles"}, {"isom", "isom"}, {"tiles_again", "tiles"}, {"tiles", "isom"}};
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(map.layers[i].name, layers[i].first) << i;
        EXPECT_EQ(text_of(map.layers[i].bytes), layers[i].second) << i;
    }
    // The pointers are compared, not the contents: two separate copies of t.bin would have equal
    // bytes and still fail.
    EXPECT_EQ(map.layers[0].bytes.get(), map.layers[2].bytes.get()) << "one entry, extracted once";
    ASSERT_EQ(map.files.size(), 2u);
    EXPECT_EQ(map.files[0].name, "dunmedit\\wav\\intro.wav");
    EXPECT_EQ(map.files[1].name, "dunmedit/wav/intro.wav");
    // The backslashed and the slashed spelling both resolve to files/dunmedit/wav/intro.wav, so
    // they share one buffer although their names differ.
    EXPECT_EQ(map.files[0].bytes.get(), map.files[1].bytes.get());
    EXPECT_EQ(text_of(map.files[0].bytes), "sound");
    // The first layer of a name is the one found.
    ASSERT_NE(vqm_find_layer(map, "tiles"), nullptr);
    // Finding "isom" here would mean that the later layer of the same name had won.
    EXPECT_EQ(std::string(vqm_find_layer(map, "tiles")->begin(), vqm_find_layer(map, "tiles")->end()),
              "tiles");
    // The lookup respects case, and a name without a layer gives null rather than empty bytes.
    EXPECT_EQ(vqm_find_layer(map, "Tiles"), nullptr);
    EXPECT_EQ(vqm_find_layer(map, "fog"), nullptr);
}

// Goes from limits met before the zip is read (what the path is, how long the file is) to the
// limit on what the entries inflate to. The messages are compared too, so that a refusal for
// another reason does not pass.
TEST(VqmContainer, HoldsAMapFromAnyoneToItsCaps) {
    test_support::TempFolder folder;
    std::string              error;
    PortVqmMap               map;
    EXPECT_FALSE(open_vqm(folder / "none.vqm", map, error));
    EXPECT_EQ(error, "cannot open the file");
    EXPECT_FALSE(open_vqm(folder.path(), map, error)) << "a folder";
    EXPECT_EQ(error, "cannot open the file");
    // A pipe in a map's place is refused at once rather than waited on for a writer.
    const std::string pipe = folder / "pipe.vqm";
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a reader that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(open_vqm(pipe, map, error));
    EXPECT_EQ(error, "cannot open the file");

    // A file past 1 GiB is refused from its size alone: sparse, it takes no room on the disk.
    const std::string large = folder / "large.vqm";
    ASSERT_TRUE(plat::write_file_atomic(large, std::string_view("PK"), &error)) << error;
    // One byte past the limit, so the comparison is tried right at its edge. Growing the two-byte
    // file leaves a hole that no data is written for.
    std::filesystem::resize_file(large, kVqmMaxFileSize + 1);
    EXPECT_FALSE(open_vqm(large, map, error));
    EXPECT_EQ(error, "the file is too large");

    // A thousand layers on one entry of 16 MiB read it once: together they name 16 GB.
    std::string layers;
    // Builds "l0" to "l999", all naming the entry "big"; the comma goes before each element but
    // the first.
    for (int k = 0; k < 1000; ++k) {
        layers += (k == 0 ? "" : ",") + std::string("\"l") + std::to_string(k) + "\": {\"file\": \"big\"}";
    }
    // Zeros deflate to very little, so the file on disk stays small although the entry inflates to
    // 16 MiB.
    const Bytes many =
        fixture::write_zip_members({{"map.json", text_bytes("{\"layers\": {" + layers + "}}"), false, {}},
                                    {"big", Bytes(16u << 20, 0), true, {}}});
    PortVqmMap shared;
    ASSERT_EQ(open_error(folder, many, &shared), "");
    ASSERT_EQ(shared.layers.size(), 1000u);
    // The last layer holding the first one's pointer shows that the buffer is shared across the
    // list and not only between neighbours.
    EXPECT_EQ(shared.layers[999].bytes.get(), shared.layers[0].bytes.get());
    EXPECT_EQ(shared.layers[0].bytes->size(), 16u << 20);

    // The cap counts each entry once, by its size, before it is inflated: a map of 4 MiB under a cap of
    // 16 MiB opens whatever its layers name; past the cap the next entry is refused without being inflated.
    std::vector<fixture::ZipMember> members = {{"map.json", {}, false, {}}};
    std::string                     named;
    // Five entries of 1 MiB with three layers on each: fifteen layers that hold 5 MiB between
    // them.
    for (int i = 0; i < 5; ++i) {
        const std::string name = "part" + std::to_string(i);
        for (int k = 0; k < 3; ++k) {
            named += (named.empty() ? "" : ",") + std::string("\"") + name + "_" + std::to_string(k) +
                     "\": {\"file\": \"" + name + "\"}";
        }
        // Filling an entry with its own index makes the five differ in content, so only entries
        // named alike can be shared.
        members.push_back({name, Bytes(1u << 20, static_cast<uint8_t>(i)), true, {}});
    }
    // The text of map.json is known only after the loop, but its member was placed first
    // beforehand, so it stays the first entry of the zip.
    members[0].data  = text_bytes("{\"layers\": {" + named + "}}");
    const Bytes five = fixture::write_zip_members(members);
    PortVqmMap  capped;
    std::string why;
    EXPECT_TRUE(open_vqm_bytes(five, capped, why, 16u << 20)) << why;
    // A fresh map before the next open, so the count of layers below comes from that open alone.
    capped = PortVqmMap{};
    // map.json counts as well: with three parts it takes a little over 3 MiB, and the fourth part
    // would go past 4 MiB by the size of map.json.
    EXPECT_FALSE(open_vqm_bytes(five, capped, why, 4u << 20));
    EXPECT_EQ(why, "the map's entries hold more than 4 MiB");
    // Layers read before the refusal stay in the map: three parts times three layers is nine.
    EXPECT_EQ(capped.layers.size(), 9u) << "three entries of 1 MiB and map.json fit, the fourth does not";
    capped = PortVqmMap{};
    // Five parts and map.json add up to the cap itself, which is still allowed; a cap one byte
    // lower would be exceeded.
    EXPECT_TRUE(open_vqm_bytes(five, capped, why, (5u << 20) + members[0].data.size()))
        << "exactly at the cap";
}

TEST(VqmContainer, TheFixturesMapsOpenOrAreRefusedForTheirReasonAndUnzipReadsThem) {
    test_support::TempFolder folder;
    std::string              error;
    const std::string        maps = folder / "maps";
    // The paths stand in single quotes for the shell, and the tool's output and errors both go to
    // out.txt in the temporary folder.
    const std::string        line = std::string("'") + VANTRELL_FIXTURE_TOOL + "' vqm '" + maps + "' > '" +
                             (folder / "out.txt") + "' 2>&1";
    ASSERT_EQ(run(line), 0);
    // The expectations come from the fixture library linked into this test, while the files come
    // from the separate tool, so the two have to agree on names and refusals.
    const std::vector<fixture::VqmFixtureMap> expected = fixture::vqm_fixture_maps();
    ASSERT_FALSE(expected.empty());
    // The list has to begin with a map that opens; otherwise the loop could pass on refusals
    // alone.
    EXPECT_EQ(expected.front().refusal, "");
    for (const fixture::VqmFixtureMap& m : expected) {
        PortVqmMap map;
        const bool opened = open_vqm(plat::join_path(maps, m.name), map, error);
        if (m.refusal.empty()) {
            EXPECT_TRUE(opened) << m.name << ": " << error;
        } else if (m.refusal.back() == ' ') {
            EXPECT_FALSE(opened) << m.name;
            // A refusal that ends in a space is only the start of the message, and rfind with
            // position 0 tests for that prefix. The others are compared whole.
            EXPECT_EQ(error.rfind(m.refusal, 0), 0u) << m.name << ": " << error;
        } else {
            EXPECT_FALSE(opened) << m.name;
            EXPECT_EQ(error, m.refusal) << m.name;
        }
    }
    // The map that opens is a zip any tool reads: its entries test whole and list by their names.
    const std::string small = plat::join_path(maps, "small.vqm");
    // With -t unzip inflates the entries and checks their CRCs, so a wrong checksum gives a
    // nonzero exit.
    ASSERT_EQ(run("unzip -tq '" + small + "' > /dev/null"), 0);
    ASSERT_EQ(run("unzip -Z1 '" + small + "' > '" + (folder / "names.txt") + "'"), 0);
    Bytes names;
    ASSERT_TRUE(plat::read_file(folder / "names.txt", names));
    // unzip -Z1 prints one name to a line in the order of the archive's directory, so the order in
    // which the fixture writes its entries is checked as well.
    EXPECT_EQ(std::string(names.begin(), names.end()),
              "map.json\nlayers/tiles.bin\nlayers/fog.bin\nfiles/dunmedit/wav/intro.wav\n");

    // And a map that Debian's zip writes, deflated, in folders, opens here with the same parts.
    const std::string made = folder / "made";
    ASSERT_TRUE(plat::create_directories(made + "/files/fen", &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(made + "/map.json",
                                        std::string_view(R"({"layers": {"fog": {"file": "fog.bin"}},
                                                           "files": ["fen\\drip.wav"]})"),
                                        &error));
    ASSERT_TRUE(plat::write_file_atomic(made + "/fog.bin", std::string(5000, 'f'), &error));
    ASSERT_TRUE(plat::write_file_atomic(made + "/files/fen/drip.wav", std::string(3000, 'd'), &error));
    const std::string zipped = folder / "zipped.vqm";
    // The cd makes the entry names relative to the folder, as map.json expects them, and requires
    // the zip's own path to be absolute. With -r zip also adds entries for the folders themselves,
    // which the reader has to put up with.
    ASSERT_EQ(run("cd '" + made + "' && zip -q -9 -r '" + zipped + "' map.json fog.bin files"), 0);
    PortVqmMap map;
    ASSERT_TRUE(open_vqm(zipped, map, error)) << error;
    ASSERT_EQ(map.layers.size(), 1u);
    // A long run of one letter compresses well, so getting it back whole shows that the entry was
    // really inflated.
    EXPECT_EQ(text_of(map.layers[0].bytes), std::string(5000, 'f'));
    ASSERT_EQ(map.files.size(), 1u);
    EXPECT_EQ(map.files[0].name, "fen\\drip.wav");
    EXPECT_EQ(text_of(map.files[0].bytes), std::string(3000, 'd'));
}

}  // namespace
