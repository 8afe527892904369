// The hotkey profile over a profile folder of the test's own: hotkeys.json as read and as written, the
// command card's letters and tooltips, the merged accelerators and their log, the group letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_hotkeys.h"
#include "tests/support/settings_store.h"

namespace {

// The hook's lambda has no capture and returns this variable by value at each call, so assigning
// to it in the middle of a test changes the current profile without installing a new hook.
std::string profile_folder;

// A file that can't be read gives the same empty string as an empty one, so compare the result
// with the full expected text, or use file_exists to prove absence.
std::string read_all(const std::string& path) {
    std::vector<uint8_t> bytes;
    return plat::read_file(path, bytes) ? std::string(bytes.begin(), bytes.end()) : std::string();
}

// Counts plain substrings, not whole lines. The search resumes one character after each hit, so
// overlapping matches count too.
int count_of(const std::string& text, const std::string& line) {
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

class Hotkeys : public ::testing::Test {
protected:
    // The folder and the hook are in place before the reset, so a profile read after it finds this
    // test's folder.
    void SetUp() override {
        profile_folder = plat::join_path(store_.folder(), "profiles/Tamsin");
        ASSERT_TRUE(plat::create_directories(profile_folder));
        hotkey_hooks().profile_folder = [] { return profile_folder; };
        reset_hotkey_profile();
    }
    // The hooks and the profile in memory outlive the fixture, so both go back to their defaults
    // here; otherwise the next test would start with this one's bindings.
    void TearDown() override {
        hotkey_hooks() = HotkeyHooks{};
        reset_hotkey_profile();
    }
    // A failed write returns from this helper only: the reload is skipped, but the calling test
    // goes on with the profile it had.
    void put(const std::string& text) {
        ASSERT_TRUE(plat::write_file_atomic(plat::join_path(profile_folder, "hotkeys.json"), text));
        hotkeys_reload();
    }
    // Reads from wherever profile_folder points now, which need not be the folder the profile in
    // memory came from.
    std::string file() { return read_all(plat::join_path(profile_folder, "hotkeys.json")); }

    test_support::TestSettingsStore store_;
};

TEST_F(Hotkeys, AcceleratorNamesBindTheirOwnCommandsOnly) {
    // Command 0 means no match. Names are case-sensitive and a group takes exactly one digit, with
    // 0 standing for the tenth: groupAdd1 is 39891, so groupAdd0 is 39891 + 9 = 39900. Locations
    // stop at 3.
    const struct {
        const char* name;
        uint16_t    command;
    } cases[] = {
        {"quitMission", 40045}, {"quit", 40043},         {"quitX", 0},
        {"groupAdd1", 39891},   {"groupAdd0", 39900},    {"groupAdd10", 0},
        {"groupAdd", 0},        {"groupCentre9", 39929}, {"locationGo3", 40065},
        {"locationGo4", 0},     {"locationGo0", 0},      {"speedUp", 40056},
        {"speedup", 0},         {"gameMenu", 40059},     {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hotkey_accel_command(c.name), c.command) << c.name;
    }
}

TEST_F(Hotkeys, KeyTextsGiveTheClassicTriple) {
    // The flags add up by bit: 0x01 for a letter, digit or function key, 0x04 Shift, 0x08 Ctrl,
    // 0x10 Alt. Ctrl+Shift+F5 is 0x01 + 0x04 + 0x08 = 0x0D, and its key is 111 + 5 = 116. A lone
    // "+" has no flags and takes no modifier.
    const struct {
        const char* text;
        bool        parses;
        uint8_t     flags;
        uint16_t    key;
    } cases[] = {
        {"Ctrl+Shift+F5", true, 0x0D, 116},
        {"Ctrl+g", true, 0x09, 'G'},
        {"+", true, 0x00, '+'},
        {"f12", true, 0x01, 123},
        {"ALT+1", true, 0x11, '1'},
        {"q", true, 0x01, 'Q'},
        {"Shift++", false, 0, 0},
        {"Alt+", false, 0, 0},
        {"Ctrl+", false, 0, 0},
        {"F13", false, 0, 0},
        {"F0", false, 0, 0},
        {"", false, 0, 0},
        {"Meta+a", false, 0, 0},
        {"Ctrl+-", false, 0, 0},
        {"ab", false, 0, 0},
    };
    for (const auto& c : cases) {
        uint8_t  flags = 0;
        uint16_t key   = 0;
        EXPECT_EQ(parse_key_name(c.text, flags, key), c.parses) << c.text;
        // The outputs are compared only after a successful parse; what a refused text leaves in
        // them is not fixed here.
        if (c.parses) {
            EXPECT_EQ(flags, c.flags) << c.text;
            EXPECT_EQ(key, c.key) << c.text;
        }
    }
}

TEST_F(Hotkeys, TheGridAndCardLettersChooseTheButtonsLetter) {
    // The first byte is the classic letter. The literal is split because a hex escape runs on
    // through every hex digit, and "\x01a" would be one character.
    const char train[] =
        "m\x01Train \x03M\x01"
        "arine";
    EXPECT_EQ(hotkeys_button_letter(100, 5, train, false), 'm') << "classic without a file";
    put(R"({"layout":"grid","card":{"200":"K","x":"z","201":"long","":"y"}})");
    EXPECT_EQ(hotkeys_layout(), 1);
    EXPECT_EQ(hotkeys_button_letter(100, 5, train, false), 's');
    EXPECT_EQ(hotkeys_button_letter(100, 1, train, false), 'q');
    EXPECT_EQ(hotkeys_button_letter(100, 9, train, false), 'c');
    EXPECT_EQ(hotkeys_button_letter(100, 0, train, false), 'm') << "no place on the card";
    EXPECT_EQ(hotkeys_button_letter(200, 5, train, false), 'k') << "a card letter wins";
    EXPECT_EQ(hotkeys_button_letter(0, 5, train, false), 'z') << "a name that is no number is id 0";
    EXPECT_EQ(hotkeys_button_letter(201, 5, train, false), 's') << "not one character";
    const char cancel[] =
        "\x1b\x01"
        "Cancel";
    // Place 9 would give 'c' under the grid, but a button whose own letter is Escape keeps it.
    EXPECT_EQ(hotkeys_button_letter(300, 9, cancel, false), 0x1b);
    EXPECT_EQ(hotkeys_button_letter(100, 5, train, true), 'm')
        << "a replay's watcher has the classic letters";
    // The replay flag turns off the grid only; a letter from the card still applies.
    EXPECT_EQ(hotkeys_button_letter(200, 5, train, true), 'k');
}

TEST_F(Hotkeys, TooltipsNameTheNewLetterBeforeTheFirstLineFeed) {
    put(R"({"layout":"grid"})");
    const char two_lines[] =
        "m\x01Train \x03M\x01"
        "arine\nCosts";
    // The two leading bytes and the old highlight go, and the new letter is added at the end of
    // the first line.
    EXPECT_EQ(hotkeys_button_text(100, 5, two_lines, false), "Train Marine (\x03S\x01)\nCosts");
    const char one_line[] =
        "m\x01\x03M\x01"
        "ove";
    EXPECT_EQ(hotkeys_button_text(100, 1, one_line, false), "Move (\x03Q\x01)");
    EXPECT_EQ(hotkeys_button_text(100, 1, one_line, true), "\x03M\x01ove")
        << "a replay keeps the classic letter";
    const char same[] = "q\x01\x03Q\x01uick";
    EXPECT_EQ(hotkeys_button_text(100, 1, same, false), "\x03Q\x01uick") << "the letter did not change";
    std::string long_text = "m\x01";
    long_text += std::string(600, 'x');
    const std::string cut = hotkeys_button_text(100, 5, long_text.c_str(), false);
    // 512 - 505 leaves 7 bytes, the first remainder under 8.
    EXPECT_EQ(cut.size(), 505u) << "copying stops with fewer than 8 bytes of the 512 left";
    EXPECT_EQ(cut.find('('), std::string::npos) << "no room for the note";
}

TEST_F(Hotkeys, GroupLettersTakeTheirDigitsPlace) {
    EXPECT_EQ(hotkeys_group_for_key('1'), 1);
    // Only groupSelect1 is usable: the others have two digits, no digit, or a text longer than one
    // character. Group 1 then loses its digit, while 2 and 3 keep theirs.
    put(R"({"keys":{"groupSelect1":"Q","groupSelect22":"w","groupSelectX":"e","groupSelect3":"ab"}})");
    EXPECT_EQ(hotkeys_group_for_key('q'), 1);
    EXPECT_EQ(hotkeys_group_for_key('Q'), 1);
    EXPECT_EQ(hotkeys_group_for_key('1'), -1);
    EXPECT_EQ(hotkeys_group_for_key('2'), 2);
    EXPECT_EQ(hotkeys_group_for_key('3'), 3);
    EXPECT_EQ(hotkeys_group_for_key('w'), -1);
    EXPECT_EQ(hotkeys_group_for_key('e'), -1);
}

TEST_F(Hotkeys, SavesWriteTheLayoutAndCardAndKeepTheOtherMembers) {
    hotkeys_set_layout(0);
    EXPECT_EQ(file(), "{\r\n  \"layout\": \"classic\"\r\n}\r\n");
    EXPECT_EQ(file().size(), 29u);
    // "other" is not among the members written back. Card ids come out as 7 then 12, where sorting
    // them as text would put 12 first.
    put(R"({"layout":"grid","card":{"7":"b","12":"a"},"accel":{"speedUp":["Ctrl+u"]},"keys":{"groupSelect1":"q"},"other":1})");
    hotkeys_set_layout(0);
    EXPECT_EQ(file(),
              "{\r\n  \"layout\": \"classic\",\r\n  \"card\": {\r\n    \"7\": \"b\",\r\n    \"12\": "
              "\"a\"\r\n  },\r\n"
              "  \"accel\": {\"speedUp\":[\"Ctrl+u\"]},\r\n  \"keys\": {\"groupSelect1\":\"q\"}\r\n}\r\n");
    hotkeys_reload();
    EXPECT_EQ(hotkeys_layout(), 0);
    EXPECT_TRUE(hotkeys_have_accelerators());
    EXPECT_EQ(hotkeys_group_for_key('q'), 1);
    EXPECT_EQ(hotkeys_button_letter(12, 1, "m\x01x", false), 'a');
}

// After the current profile changes, the profile in memory is still the old one's until the next game's
// start: a save then goes to the folder it was read from.
TEST_F(Hotkeys, ASaveGoesOnlyToTheFolderItWasReadFrom) {
    put(R"({"layout":"grid"})");
    const std::string first = profile_folder;
    profile_folder          = plat::join_path(store_.folder(), "profiles/Orrin");
    // The second folder really exists, so the missing file below shows that the save went
    // elsewhere, not that a write there failed.
    ASSERT_TRUE(plat::create_directories(profile_folder));
    hotkeys_set_layout(0);
    EXPECT_EQ(read_all(plat::join_path(first, "hotkeys.json")), "{\r\n  \"layout\": \"classic\"\r\n}\r\n");
    EXPECT_FALSE(plat::file_exists(plat::join_path(profile_folder, "hotkeys.json")));
    profile_folder.clear();
    hotkeys_reload();
    hotkeys_set_layout(1);
    EXPECT_EQ(hotkeys_layout(), 1) << "kept in memory without a profile";
}

TEST_F(Hotkeys, BrokenFilesLeaveTheDefaults) {
    // The last text has a number where a name belongs; it must not pass for the grid, although
    // hotkeys_layout() reports the grid as 1.
    for (const char* text : {"{\"layout\":\"grid\"", "[1,2]", "", "{\"layout\":1}"}) {
        put(text);
        EXPECT_EQ(hotkeys_layout(), 0) << text;
        EXPECT_FALSE(hotkeys_have_accelerators()) << text;
    }
}

TEST_F(Hotkeys, MergedTablesRebindOnlyCommandsTheTableCarries) {
    // The "help" entry has no usable key, yet its classic row for 40052 still goes. locationGo1
    // parses but adds nothing, since the table has no such command.
    put(R"({"accel":{"speedUp":["Ctrl+u","Shift++","+"],"groupSet1":"Ctrl+q","quitX":"q","help":[7,"Nope+h"],"locationGo1":"F9"}})");
    const HotkeyAccel classic[] = {
        {0x09, '1', 39901}, {0x01, 'H', 40052}, {0x00, '+', 40056}, {0x01, 'A', 39891}, {0x01, 'S', 40054},
    };
    HotkeyAccel   out[8];
    const int32_t count = hotkeys_merge_accelerators(classic, 5, out, 8);
    // Rows the profile leaves alone come first in table order, then the profile's: 2 kept + 1 for
    // 39901 + 2 for 40056 = 5. "Shift++" is skipped without losing the keys beside it.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(out[0].command, 39891);
    EXPECT_EQ(out[1].command, 40054);
    EXPECT_EQ(out[2].command, 39901);
    EXPECT_EQ(out[2].flags, 0x09);
    EXPECT_EQ(out[2].key, 'Q');
    EXPECT_EQ(out[3].command, 40056);
    EXPECT_EQ(out[3].key, 'U');
    EXPECT_EQ(out[4].flags, 0x00);
    EXPECT_EQ(out[4].key, '+');
    // Kept rows fill the room first, so 3 places hold 2 of them and 1 of the profile's, as the
    // second log line counts.
    EXPECT_EQ(hotkeys_merge_accelerators(classic, 5, out, 3), 3) << "held to the room";
    const std::string log = read_all(plat::join_path(store_.folder(), "vantrell_keys.log"));
    EXPECT_EQ(count_of(log, "accelerators: 2 of 1.17's kept, 3 the profile's\n"), 1) << log;
    EXPECT_EQ(count_of(log, "accelerators: 2 of 1.17's kept, 1 the profile's\n"), 1) << log;
}

}  // namespace
