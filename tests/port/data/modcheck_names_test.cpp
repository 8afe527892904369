// The mod checker's small readers: the names of a mod's translation files (regular files alone, in byte
// order), a cut list of names, and the short account of the records a mode's generate made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/shell/mod_check.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

// The limit is the second argument: names up to it are joined with commas, and the tail is written
// just when some are left over.
TEST(ModCheckNames, JoinNamesCutListsSixAndCountsTheRest) {
    struct Case {
        std::vector<std::string> names;
        size_t                   n;
        std::string              joined;
    };
    // With a limit of 6, six names fit and get no tail, while nine leave 9 - 6 = 3 to count. A
    // limit of 0 lists no name, so the result starts with the tail's own space.
    const Case cases[] = {
        {{}, 6, ""},
        {{"a"}, 6, "a"},
        {{"a", "b", "c", "d", "e", "f"}, 6, "a, b, c, d, e, f"},
        {{"a", "b", "c", "d", "e", "f", "g"}, 6, "a, b, c, d, e, f and 1 more"},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i"}, 6, "a, b, c, d, e, f and 3 more"},
        {{"a", "b"}, 0, " and 2 more"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(join_names_cut(c.names, c.n), c.joined) << c.names.size() << " names";
    }
}

TEST(ModCheckNames, DescribeRecordsCountsTheMembersThatHoldRecords) {
    struct Case {
        const char* records;
        const char* described;
    };
    // A table counts its keys and a list its elements, whatever they hold, so run's single number
    // gives 1 run. Empty members and plain values are left out. Text that is empty, broken or no
    // object gives the same answer as an empty object.
    const Case cases[] = {
        {R"({"units": {"gen_a": {}, "gen_b": {}, "gen_c": {}}, "upgrades": {"gen_u": {}}})",
         "3 units, 1 upgrades"},
        {R"({"units": {}, "run": {"waves": 3}})", "1 run"},
        {R"({"looks": [{"name": "x"}, {"name": "y"}], "units": [], "flag": true, "n": 4})", "2 looks"},
        {"{}", "no records"},
        {"", "no records"},
        {"[1, 2]", "no records"},
        {"{\"units\": ", "no records"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_records(c.records), c.described) << c.records;
    }
}

TEST(ModCheckNames, LangLocalesAreTheRegularJsonFilesInByteOrder) {
    test_support::TempFolder tmp;
    const std::string        folder = tmp / "mod/";
    const std::string        lang   = folder + "lang/";
    std::string              error;
    ASSERT_TRUE(plat::create_directories(lang + "itIT.json", &error)) << error;  // a folder of that name
    // The three spellings of deDE are separate files only where the file system tells case apart.
    for (const char* name :
         {"frFR.json", "deDE.json", "DEDE.json", "de-DE.json", "notes.txt", "esES.json.bak", ".json"}) {
        ASSERT_TRUE(plat::write_file_atomic(lang + name, "{}", &error)) << error;
    }
    // Opening a FIFO for reading blocks while nothing writes to it, so a reader that opened
    // entries to test them would hang here.
    ASSERT_EQ(::mkfifo((lang + "ruRU.json").c_str(), 0600), 0);
    // Byte order puts '-' (0x2D) before capitals and capitals before small letters, hence DEDE,
    // de-DE, deDE.
    EXPECT_EQ(mod_lang_locales(folder), (std::vector<std::string>{"DEDE", "de-DE", "deDE", "frFR"}));
    EXPECT_TRUE(mod_lang_locales("").empty()) << "a mod without a folder has no files";
    EXPECT_TRUE(mod_lang_locales(tmp / "none/").empty());
}

}  // namespace
