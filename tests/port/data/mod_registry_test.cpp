// The registry of installed mods: manifests read into their records or refused with their problem, the load
// order with its dependencies and versions, the active mod and the live channel's permission, each from a
// mods folder the test writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/data/port_data_links.h"
#include "port/data/port_modlist.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// The `--mod` value the registry reads, for one test.
class ModOption {
public:
    // Keeps the value found and puts it back when the object goes out of scope. Each test sets the
    // option inside a block, so leaving the block is what ends its effect.
    explicit ModOption(std::string value) : kept_(data_links::mod_option()) {
        data_links::set_mod_option(std::move(value));
    }
    // Runs also when a failed assertion returns from the test early, so the option never reaches
    // the next test.
    ~ModOption() { data_links::set_mod_option(kept_); }

private:
    std::string kept_;
};

// Each test gets a settings store of its own and, through fresh(), a mods folder of its own. The
// registry is shared by the process, so what mod_list() answers depends on the folder made last.
class ModRegistry : public ::testing::Test {
protected:
    // Gives the whole log each time, or an empty text when there is no log yet. The tests take it
    // before and after a step and cut off the first length, which works because the log only
    // grows.
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The mod read from a folder holding only this manifest, or null when it was refused.
    const PortMod* only(const std::string& manifest) {
        test_support::TestModsFolder& mods = fresh();
        mods.add("m", manifest);
        // The two built-in entries take places 0 and 1, so a single mod that was read makes three
        // and sits at 2. The pointer leads into the registry's list and must not be kept past the
        // next fresh() or rescan.
        return mod_list().mods.size() == 3 ? &mod_list().mods[2] : nullptr;
    }
    test_support::TestModsFolder& fresh() {
        // The old folder is destroyed before the new one is built. Assigning alone would build the
        // new one first and run the old one's destructor after it.
        mods_.reset();
        mods_ = std::make_unique<test_support::TestModsFolder>();
        return *mods_;
    }
    // The place of a mod by its id, or -1, a value the load order and the channel answer like any
    // index outside the list. Places shift when a folder is added or removed.
    int index_of(const std::string& id) const {
        for (size_t i = 0; i < mod_list().mods.size(); ++i) {
            if (mod_list().mods[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Declared before the mods folder, so it is destroyed after it, and the settings are still
    // there while the folder is taken down.
    test_support::TestSettingsStore               settings_;
    std::unique_ptr<test_support::TestModsFolder> mods_;
};

TEST_F(ModRegistry, ANewStartWithoutModsHasTheTwoBuiltInEntriesAndTheFirstIsActive) {
    // An empty mods folder and one that does not exist must give the same list and no problem, so
    // both go through the same checks.
    for (const bool made : {false, true}) {
        test_support::TestModsFolder& mods = fresh();
        if (!made) {
            settings_set_text("vantrell", "modsFolder", mods / "not-there/");
            // The setting was changed behind the registry's back, so it is told to read again.
            reset_mod_registry();
        }
        ASSERT_EQ(mod_list().mods.size(), 2u) << made;
        EXPECT_TRUE(mod_problems().empty());
        EXPECT_EQ(active_mod_index(), 0);
        const PortMod& with    = mod_list().mods[0];
        const PortMod& without = mod_list().mods[1];
        EXPECT_EQ(with.id, "zr");
        EXPECT_EQ(with.name, "Ashen Rim");
        EXPECT_EQ(with.author, "Orlenvik Entertainment");
        EXPECT_EQ(with.version, "1.17");
        EXPECT_TRUE(with.builtin && with.expansion);
        EXPECT_EQ(with.home, "campaign");
        // Only the beginning is compared, since the words after it name an episode that this test
        // does not fix.
        EXPECT_EQ(with.button.rfind("Continue: Episode ", 0), 0u) << with.button;
        EXPECT_EQ(with.world, "skarn");
        // A built-in entry has no folder, and its data folder is empty for that reason too. Code
        // that joins paths to it has to tell this case from a mod's.
        EXPECT_EQ(with.folder, "");
        EXPECT_EQ(with.kind, "");
        EXPECT_EQ(with.holds, (std::vector<std::string>{"campaign", "maps"}));
        EXPECT_EQ(without.id, "kx");
        EXPECT_EQ(without.name, "Dunmarrow");
        EXPECT_TRUE(without.builtin);
        EXPECT_FALSE(without.expansion);
        EXPECT_NE(without.button, with.button);
        EXPECT_EQ(mod_data_folder(with), "");
    }
    // Without the setting, the mods folder is the data folder's.
    mods_.reset();
    // The test folder goes first, so that the setting written here is the one that counts when the
    // registry is read.
    settings_set_text("vantrell", "modsFolder", "");
    reset_mod_registry();
    EXPECT_EQ(mods_folder(), settings_.folder() + "mods/");
    settings_set_text("vantrell", "modsFolder", "/somewhere/else");
    reset_mod_registry();
    // The setting was written without a final slash and comes back with one. Paths are built by
    // plain joining, so every folder the registry gives must end in a slash.
    EXPECT_EQ(mods_folder(), "/somewhere/else/");
    settings_set_text("vantrell", "modsFolder", "");
    reset_mod_registry();
}

TEST_F(ModRegistry, EachManifestGivesItsFieldsWithTheirDefaults) {
    using Check = std::function<void(const PortMod&)>;
    // Each row has a manifest, a check on the record it gives and a part of the line it must log.
    // None of these manifests is refused: a member that cannot be used falls back to its default,
    // and the mod stays in the list.
    const struct {
        const char* what;
        std::string manifest;
        Check       check;
        const char* logged;  // a line the reading logs, or ""
    } cases[] = {
        {"nothing given", "{}",
         [](const PortMod& m) {
             // Without an id the folder's name, "m", is taken, and without a name the id is.
             EXPECT_EQ(m.id, "m");
             EXPECT_EQ(m.name, "m");
             EXPECT_EQ(m.author, "an unnamed author");
             EXPECT_EQ(m.version, "0");
             EXPECT_EQ(m.kind, "content");
             EXPECT_EQ(m.rules, "standard");
             EXPECT_EQ(m.world, "skarn");
             EXPECT_EQ(m.data, "");
             EXPECT_FALSE(m.builtin);
             EXPECT_TRUE(m.expansion);
             EXPECT_FALSE(m.channel);
             EXPECT_EQ(m.home, "");
             EXPECT_TRUE(m.depends.empty());
             EXPECT_EQ(mod_data_folder(m), m.folder);
         },
         ""},
        {"members of the wrong kind", R"({"id": 4, "name": ["x"], "by": null, "version": 2, "holds": "x"})",
         [](const PortMod& m) {
             EXPECT_EQ(m.id, "m");
             EXPECT_EQ(m.name, "m");
             EXPECT_EQ(m.author, "an unnamed author");
             // The manifest's version is the number 2. Only a text counts, so it is the default
             // "0" and not "2".
             EXPECT_EQ(m.version, "0");
             EXPECT_TRUE(m.holds.empty());
         },
         ""},
        {"texts as given", R"({"id": "Tide", "name": "Tide Lands", "by": "Ilse Varn", "version": "3.1",
                               "line": "Water everywhere.", "holds": ["maps", 7, "looks"], "rules": "changed",
                               "world": "eloth"})",
         [](const PortMod& m) {
             EXPECT_EQ(m.id, "Tide");
             EXPECT_EQ(m.name, "Tide Lands");
             EXPECT_EQ(m.author, "Ilse Varn");
             EXPECT_EQ(m.version, "3.1");
             EXPECT_EQ(m.line, "Water everywhere.");
             // The number 7 keeps its place as an empty text, so the list is as long as the one
             // written.
             EXPECT_EQ(m.holds, (std::vector<std::string>{"maps", "", "looks"}));
             EXPECT_EQ(m.rules, "changed");
             EXPECT_EQ(m.world, "eloth");
         },
         ""},
        {"data ..\\art", R"({"data": "..\\art"})", [](const PortMod& m) { EXPECT_EQ(m.data, ""); },
         "\"data\" is a folder inside the mod's; its new types are left out"},
        {"data C:\\art", R"({"data": "C:\\art"})", [](const PortMod& m) { EXPECT_EQ(m.data, ""); },
         "\"data\" is a folder inside the mod's"},
        {"data \\art", R"({"data": "\\art"})", [](const PortMod& m) { EXPECT_EQ(m.data, ""); },
         "\"data\" is a folder inside the mod's"},
        {"data /art", R"({"data": "/art"})", [](const PortMod& m) { EXPECT_EQ(m.data, ""); },
         "\"data\" is a folder inside the mod's"},
        {"data a/../../b", R"({"data": "a/../../b"})", [](const PortMod& m) { EXPECT_EQ(m.data, ""); },
         "\"data\" is a folder inside the mod's"},
        {"data .", R"({"data": "."})",
         [](const PortMod& m) {
             // "." is kept as "./", yet the data folder is the mod's folder itself, without "./"
             // added. An empty data would mean no new types are named, so the two must differ in
             // the record.
             EXPECT_EQ(m.data, "./");
             EXPECT_EQ(mod_data_folder(m), m.folder);
         },
         ""},
        {"data .\\", R"({"data": ".\\"})", [](const PortMod& m) { EXPECT_EQ(m.data, "./"); }, ""},
        {"data art", R"({"data": "art"})",
         [](const PortMod& m) {
             // A folder name gets its final slash, and mod_data_folder joins it to the mod's
             // folder: ".../m/" and "art/" give ".../m/art/".
             EXPECT_EQ(m.data, "art/");
             EXPECT_EQ(mod_data_folder(m), m.folder + "art/");
         },
         ""},
        {"data art\\hd", R"({"data": "art\\hd"})", [](const PortMod& m) { EXPECT_EQ(m.data, "art/hd/"); },
         ""},
        {"empty data in a mode", R"({"kind": "mode", "data": ""})",
         [](const PortMod& m) { EXPECT_EQ(m.data, "./"); }, ""},
        {"empty data in content", R"({"data": ""})", [](const PortMod& m) { EXPECT_EQ(m.data, ""); }, ""},
        {"a mode's block", R"({"kind": "mode", "mode": {"players": 2, "goal": "race"}})",
         [](const PortMod& m) {
             EXPECT_EQ(m.kind, "mode");
             // The block is kept as text, written out again without spaces and with its members in
             // their order. A reader of it parses it again.
             EXPECT_EQ(m.mode_block, R"({"players":2,"goal":"race"})");
         },
         ""},
        {"a block in content", R"({"mode": {"players": 2}})",
         [](const PortMod& m) { EXPECT_EQ(m.mode_block, ""); }, ""},
        {"depends as texts and objects",
         R"({"depends": ["a", {"id": "b", "version": "2.1"}, {"version": "1"}, 5]})",
         [](const PortMod& m) {
             // Of the four entries two are kept. The object with only a version and the number 5
             // have no id; they are logged and dropped, and the mod is still read.
             ASSERT_EQ(m.depends.size(), 2u);
             EXPECT_EQ(m.depends[0].id, "a");
             EXPECT_EQ(m.depends[0].version, "");
             EXPECT_EQ(m.depends[1].id, "b");
             EXPECT_EQ(m.depends[1].version, "2.1");
         },
         "mods: m depends on a mod with no id"},
        {"depends as an object", R"({"depends": {"x": {"id": "c", "version": "3"}, "y": "d"}})",
         [](const PortMod& m) {
             // In an object the member names x and y do not count, only the values. A bare text
             // names a mod in a list but not here, so "d" is logged as having no id and c alone
             // remains.
             ASSERT_EQ(m.depends.size(), 1u);
             EXPECT_EQ(m.depends[0].id, "c");
             EXPECT_EQ(m.depends[0].version, "3");
         },
         "mods: m depends on a mod with no id"},
        {"channel true", R"({"channel": true})", [](const PortMod& m) { EXPECT_TRUE(m.channel); }, ""},
        {"channel \"true\"", R"({"channel": "true"})", [](const PortMod& m) { EXPECT_FALSE(m.channel); }, ""},
        {"a canvas", R"({"modes": [{"id": "canvas"}, {"id": "lab"}]})",
         [](const PortMod& m) {
             // The canvas is listed first and decides the home and the button; the lab after it
             // changes neither.
             EXPECT_EQ(m.home, "canvas");
             EXPECT_EQ(m.button, "Start canvas");
             EXPECT_EQ(m.canvas_tileset, "jungle");
         },
         ""},
        {"a canvas on ice", R"({"modes": [{"id": "canvas", "tileset": "ice", "button": "Paint"}]})",
         [](const PortMod& m) {
             EXPECT_EQ(m.button, "Paint");
             EXPECT_EQ(m.canvas_tileset, "ice");
         },
         ""},
        {"a bench", R"({"modes": [{"id": "bench"}]})",
         [](const PortMod& m) {
             EXPECT_EQ(m.home, "bench");
             // Each known entry has a button text of its own, used when the manifest gives none
             // or, as in the lab's case below, one that is no text.
             EXPECT_EQ(m.button, "Set Up a Benchmark");
             EXPECT_EQ(m.canvas_tileset, "");
         },
         ""},
        {"a trainer", R"({"modes": [{"id": "trainer"}]})",
         [](const PortMod& m) { EXPECT_EQ(m.button, "Start Training"); }, ""},
        {"a lab", R"({"modes": [{"id": "lab", "button": 3}]})",
         [](const PortMod& m) { EXPECT_EQ(m.button, "Open the Lab"); }, ""},
        {"another entry", R"({"modes": [{"id": "arcade"}]})",
         [](const PortMod& m) {
             // An entry with an unknown id gives no home and no button, and it is not reported
             // either.
             EXPECT_EQ(m.home, "");
             EXPECT_EQ(m.button, "");
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the mod is read, so that the text cut out below holds only what this case
        // logged and not a line from an earlier one.
        const std::string before = log();
        const PortMod*    mod    = only(c.manifest);
        ASSERT_NE(mod, nullptr) << mod_problems().size();
        EXPECT_EQ(mod->folder, *mods_ / "m/");
        c.check(*mod);
        const std::string added = log().substr(before.size());
        if (*c.logged != 0) {
            EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        }
        // The line for a mod that was read comes in each case, also after a complaint about its
        // data or its dependencies.
        EXPECT_NE(added.find("mods: " + mod->name + ", from " + mod->folder), std::string::npos) << added;
        // Such complaints go to the log only. The list of problems is for folders that gave no mod
        // at all.
        EXPECT_TRUE(mod_problems().empty());
    }
}

TEST_F(ModRegistry, AFolderWithoutAReadableManifestOrWithATakenIdIsReportedAndTheOthersRead) {
    std::string too_long  = "{\"id\": \"big\"}";
    // Pads the manifest with spaces, which JSON allows after the value, to exactly 1,048,576
    // bytes. It must be made before too_long grows: afterwards the subtraction would start from a
    // longer text and wrap round, being unsigned.
    std::string just_fits = too_long + std::string(1048576 - too_long.size(), ' ');
    // One byte more than the size that still reads. The text is valid JSON, so only its length can
    // be the reason for the refusal.
    too_long += std::string(1048577 - too_long.size(), ' ');
    const struct {
        const char* what;
        std::string manifest;  // "fifo": a named pipe in the manifest's place; "none": no manifest
        std::string problem;   // empty: read
    } cases[] = {
        {"no manifest", "none", "m has no mod.json"},
        {"a named pipe", "fifo", "m has no mod.json"},
        {"1,048,577 bytes", too_long, "m has no mod.json"},
        {"1,048,576 bytes", just_fits, ""},
        {"not JSON", "{\"id\": ", "m's mod.json does not read: "},
        {"not an object", "[1, 2]", "m's mod.json does not read: "},
        {"the id of the classic game", R"({"id": "zr"})", "m uses the id zr, which another mod has"},
        {"the id of the original game", R"({"id": "kx"})", "m uses the id kx, which another mod has"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TestModsFolder& mods = fresh();
        // One good folder sorts before "m" and one after it, so a refusal that stopped the scan
        // would lose "last".
        mods.add("a-first", R"({"id": "first"})");
        mods.add("z-last", R"({"id": "last"})");
        if (c.manifest == "none" || c.manifest == "fifo") {
            ASSERT_TRUE(plat::create_directories(mods / "m/"));
            if (c.manifest == "fifo") {
                // Opening a named pipe to read waits until something writes to it. The registry
                // has to see that this is no regular file, or the scan would hang here.
                ASSERT_EQ(::mkfifo((mods / "m/mod.json").c_str(), 0600), 0);
            }
            rescan_mods();
        } else {
            mods.add("m", c.manifest);
        }
        // The folder was already scanned while it was being filled. The log is taken now and the
        // scan repeated, so the added text comes from one scan of the finished folder.
        const std::string before = log();
        rescan_mods();
        const std::string added = log().substr(before.size());
        // The built-in entries come first, so the first folder's mod is at 2. For the same reason
        // a folder that uses zr or kx is the one refused.
        EXPECT_EQ(mod_list().mods[2].id, "first");
        EXPECT_EQ(mod_list().mods.back().id, "last");
        if (c.problem.empty()) {
            // Two built-in entries and three folders. In the refused cases there are four.
            EXPECT_EQ(mod_list().mods.size(), 5u);
            EXPECT_TRUE(mod_problems().empty());
            continue;
        }
        EXPECT_EQ(mod_list().mods.size(), 4u);
        ASSERT_EQ(mod_problems().size(), 1u);
        // Compared from the start only, because the JSON parser's own words follow the colon.
        EXPECT_EQ(mod_problems()[0].rfind(c.problem, 0), 0u) << mod_problems()[0];
        // The same text goes to the list of problems and, with "mods: " before it, to the log as a
        // whole line.
        EXPECT_NE(added.find("mods: " + mod_problems()[0] + "\n"), std::string::npos) << added;
    }
    // A JSON text whose root is no object has no parser error to tell.
    only("[1, 2]");
    EXPECT_EQ(mod_problems().at(0), "m's mod.json does not read: ");
}

TEST_F(ModRegistry, TheFixtureFolderReadsInByteOrderWithEachProblemInTurn) {
    test_support::TestModsFolder& mods = fresh();
    std::string                   error;
    ASSERT_TRUE(fixture::write_mods_folder(mods.path(), &error)) << error;
    // Capitals sort first: byte order, not the order of a person's alphabet.
    mods.add("Zeta", R"({"id": "zeta"})");
    // The fixture wrote its folders straight to the disk, so the registry has to be asked to look
    // again.
    rescan_mods();
    std::vector<std::string> ids;
    for (const PortMod& m : mod_list().mods) {
        ids.push_back(m.id);
    }
    // The order is that of the folders' names, while the list shows ids. That is why plain stands
    // before baselib: its folder is alder-plain.
    EXPECT_EQ(ids,
              (std::vector<std::string>{
                  "zr",         "kx",          "zeta",        "plain",         "baselib",
                  "sprint",     "broken-base", "broken-mod",  "broken-mode",   "broken-script-mod",
                  "tool",       "ca",          "cb",          "demo-mod",      "demo-mode",
                  "edits-mod",  "enemy-mode",  "face-videos", "kindless-mode", fixture::kLongIdModeFolder,
                  "media-base", "media-mod",   "needy-mode",  "readout-mod",   "signal-mode",
                  "study-mod",  "tiled-mode",  "user",        "weir-relief"}));
    // Problems come in the order of the folders too: broken, copy-plain, empty-folder.
    ASSERT_EQ(mod_problems().size(), 3u);
    EXPECT_EQ(mod_problems()[0].rfind("broken's mod.json does not read: ", 0), 0u) << mod_problems()[0];
    // alder-plain sorts before copy-plain and has the id by then, so the later folder is refused.
    // Renaming a folder can change which of two mods wins.
    EXPECT_EQ(mod_problems()[1], "copy-plain uses the id plain, which another mod has");
    EXPECT_EQ(mod_problems()[2], "empty-folder has no mod.json");
    const PortMod& plain = mod_list().mods[3];
    EXPECT_EQ(plain.folder, mods / "alder-plain/");
    // The folder's name and the id differ here, so paths must come from the folder and never from
    // the id.
    EXPECT_EQ(mod_data_folder(plain), mods / "alder-plain/data/");
    EXPECT_TRUE(plat::directory_exists(mod_data_folder(plain)));
}

TEST_F(ModRegistry, ALoadOrderPutsEachModAfterWhatItNeedsOrSaysWhyNot) {
    // Version parts compare as numbers: 1.10 is later than 1.9, 1.05 equals 1.5, and a missing
    // part counts as 0, so 1.4 meets 1.4.0. Parts of 30 digits do not fit a 64-bit integer and
    // must still compare exactly, as the two that differ in the last digit show. What a mod needs
    // stands before it, in the order it is listed.
    const struct {
        const char*              what;
        std::vector<std::string> manifests;  // folder i is "m<i>"
        const char*              start;      // the id walked
        std::vector<std::string> order;      // ids, empty: fails
        std::string              error;
    } cases[] = {
        {"no dependencies", {R"({"id": "a"})"}, "a", {"a"}, ""},
        {"a diamond loads the shared mod once and first",
         {R"({"id": "top", "depends": ["left", "right"]})", R"({"id": "left", "depends": ["base"]})",
          R"({"id": "right", "depends": ["base"]})", R"({"id": "base"})"},
         "top",
         {"base", "left", "right", "top"},
         ""},
        {"a cycle through two mods",
         {R"({"id": "a", "name": "Alpha", "depends": ["b"]})",
          R"({"id": "b", "name": "Beta", "depends": ["a"]})"},
         "a",
         {},
         "Alpha depends on itself, through the mods it depends on"},
        {"a mod that needs itself",
         {R"({"id": "a", "name": "Alpha", "depends": ["a"]})"},
         "a",
         {},
         "Alpha depends on itself, through the mods it depends on"},
        {"a missing mod",
         {R"({"id": "a", "name": "Alpha", "depends": ["ghost"]})"},
         "a",
         {},
         "Alpha needs the mod ghost, which is not installed"},
        {"1.10 wanted, 1.9 installed",
         {R"({"id": "a", "name": "Alpha", "depends": [{"id": "b", "version": "1.10"}]})",
          R"({"id": "b", "name": "Beta", "version": "1.9"})"},
         "a",
         {},
         "Alpha needs Beta 1.10 or later; the one installed is 1.9"},
        {"2 wanted, 2.0.1 installed",
         {R"({"id": "a", "depends": [{"id": "b", "version": "2"}]})", R"({"id": "b", "version": "2.0.1"})"},
         "a",
         {"b", "a"},
         ""},
        {"equal versions",
         {R"({"id": "a", "depends": [{"id": "b", "version": "1.4.0"}]})", R"({"id": "b", "version": "1.4"})"},
         "a",
         {"b", "a"},
         ""},
        {"leading zeros and a tail",
         {R"({"id": "a", "depends": [{"id": "b", "version": "1.05"}]})",
          R"({"id": "b", "version": "1.5-beta.9"})"},
         "a",
         {"b", "a"},
         ""},
        {"a part of 30 digits",
         {R"({"id": "a", "name": "Alpha", "depends": [{"id": "b", "version": "1.123456789012345678901234567891"}]})",
          R"({"id": "b", "name": "Beta", "version": "1.123456789012345678901234567890"})"},
         "a",
         {},
         "Alpha needs Beta 1.123456789012345678901234567891 or later; the one installed is "
         "1.123456789012345678901234567890"},
        {"a built-in entry as a dependency",
         {R"({"id": "a", "depends": [{"id": "zr", "version": "1.16"}]})"},
         "a",
         {"zr", "a"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TestModsFolder& mods = fresh();
        for (size_t i = 0; i < c.manifests.size(); ++i) {
            // The folder names differ from the ids, so a dependency found by folder would fail
            // here.
            mods.add("m" + std::to_string(i), c.manifests[i]);
        }
        // Both results start with leftovers, to show that the call clears them. A kept text would
        // fail the comparison with an empty error, and a kept 99 would make at() throw below.
        std::vector<int> order = {99};
        std::string      error = "kept?";
        const bool       ok    = mod_load_order_by_index(index_of(c.start), order, error);
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(error, c.error);
        std::vector<std::string> ids;
        // Each index is checked against the list, on failure as well, so the order may never hold
        // a place outside it.
        for (int i : order) {
            ids.push_back(mod_list().mods.at(static_cast<size_t>(i)).id);
        }
        // After a failure the order is not compared; callers should use only the error then.
        if (ok) {
            EXPECT_EQ(ids, c.order);
        }
    }
    std::vector<int> order;
    std::string      error;
    EXPECT_FALSE(mod_load_order_by_index(-1, order, error));
    EXPECT_EQ(error, "no such mod");
    // The list's size is the first index past its end, so with -1 above both edges are tried.
    EXPECT_FALSE(mod_load_order_by_index(static_cast<int>(mod_list().mods.size()), order, error));
    EXPECT_EQ(error, "no such mod");
}

TEST_F(ModRegistry, TheActiveModIsTheCommandLinesUntilOneIsChosenThenTheSettings) {
    test_support::TestModsFolder& mods = fresh();
    mods.add("one", R"({"id": "one"})");
    mods.add("two", R"({"id": "two"})");
    // The places are taken once both folders are there. They hold until another folder is added.
    const int one = index_of("one");
    const int two = index_of("two");
    {
        // Empties the option for this block, so that a value given to the test program itself
        // cannot decide the result.
        ModOption none("");
        EXPECT_EQ(active_mod_index(), 0);
        // The setting stays after the block ends, while the option does not. The next blocks rely
        // on "two" still being the setting.
        mods.use("two");
        EXPECT_EQ(active_mod_index(), two);
    }
    {
        ModOption asked("one");
        // The option wins over the setting, which still says "two".
        EXPECT_EQ(active_mod_index(), one);
    }
    {
        // A `--mod` that names no mod leaves the choice to the setting; the comparison is exact.
        ModOption asked("ONE");
        EXPECT_EQ(active_mod_index(), two);
    }
    {
        ModOption asked("one");
        // An index outside the list also does not count as a choice: the option still decides on
        // the next line.
        set_active_mod(static_cast<int>(mod_list().mods.size()));  // outside the list: nothing
        EXPECT_EQ(active_mod_index(), one);
        set_active_mod(1);
        std::string chosen;
        ASSERT_TRUE(settings_get_text("vantrell", "mod", chosen));
        // The setting holds the id and not the index, since an index changes with the folders
        // installed.
        EXPECT_EQ(chosen, "kx");
        // Once the user chose, `--mod` no longer counts for the rest of the run.
        EXPECT_EQ(active_mod_index(), 1);
        set_active_mod(two);
        EXPECT_EQ(active_mod_index(), two);
    }
    // A mod id of any length matches whole.
    const std::string long_id(300, 'q');
    mods.add("long", "{\"id\": \"" + long_id + "\"}");
    mods.use(long_id);
    // Compared by id, because the folder "long" sorts before "one" and "two" and moves them up,
    // which leaves the indices taken above out of date.
    EXPECT_EQ(mod_list().mods[static_cast<size_t>(active_mod_index())].id, long_id);
}

TEST_F(ModRegistry, TheChannelIsOpenToAModTheCommandLineNamesOrTheUserAllowedInItsFolder) {
    test_support::TestModsFolder& mods = fresh();
    mods.add("asks", R"({"id": "asks", "channel": true})");
    mods.add("quiet", R"({"id": "quiet"})");
    const int asks  = index_of("asks");
    const int quiet = index_of("quiet");
    {
        // With no option, a mod that asks for the channel is refused until the user allows it, so
        // asking alone gives nothing.
        ModOption none("");
        EXPECT_FALSE(mod_channel_allowed(asks));
        allow_mod_channel(asks);
        std::string folder;
        ASSERT_TRUE(settings_get_text("vantrell", "modChannel.asks", folder));
        // What is stored is the mod's folder, under a key made of "modChannel." and the id. The
        // leave holds as long as this text equals the folder the registry gives.
        EXPECT_EQ(folder, mods / "asks/");
        EXPECT_TRUE(mod_channel_allowed(asks));
        // A mod that does not ask never may, allowed or named.
        allow_mod_channel(quiet);
        // Both halves are needed, the manifest's "channel" and somebody's leave; the block below
        // shows the same for a mod the option names.
        EXPECT_FALSE(mod_channel_allowed(quiet));
        EXPECT_FALSE(mod_channel_allowed(-1));
        allow_mod_channel(99);  // nothing
    }
    {
        ModOption named("quiet");
        EXPECT_FALSE(mod_channel_allowed(quiet));
    }
    // The leave is for the folder: a mod moved elsewhere must be allowed again.
    settings_set_text("vantrell", "modChannel.asks", mods / "asks");
    EXPECT_FALSE(mod_channel_allowed(asks));
    // An empty text takes the leave away, so in the block below only the option can open the
    // channel.
    settings_set_text("vantrell", "modChannel.asks", "");
    {
        ModOption named("asks");
        EXPECT_TRUE(mod_channel_allowed(asks));
        // The mod chosen is the one the option names, and the channel closes all the same: from
        // here on only a stored leave for its folder would open it.
        set_active_mod(asks);  // chosen in the dialog: the command line no longer counts
        EXPECT_FALSE(mod_channel_allowed(asks));
    }
}

}  // namespace
