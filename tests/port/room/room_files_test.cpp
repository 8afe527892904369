// The room's files in the data folder, what it serves to pages, a child copy's settings and environment,
// and its generated passwords.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/room/port_room.h"
#include "port/room/port_room_files.h"
#include "port/room/port_room_websocket.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

using test_support::read_text;

// ASSERT_TRUE returns only from the function it stands in, so a failed write is reported here
// while the calling test goes on to its next line.
void write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(plat::write_file_atomic(path, text));
}

// GoogleTest builds a new fixture object for each test, so data_ is constructed anew each time.
// What web_published() returns lives outside the fixture, so web_reset(true) runs on both sides of
// each test to keep one test's entries out of the next.
class RoomFiles : public ::testing::Test {
protected:
    void                         SetUp() override { web_reset(true); }
    void                         TearDown() override { web_reset(true); }
    test_support::TestDataFolder data_;
};

TEST_F(RoomFiles, SettingsReadBackOrFallToEmptyAndTheirReadersTakeOnlyTheExactValues) {
    struct Case {
        const char* file;  // nullptr: no file
        bool        empty;
        const char* name;  // the room's name with no option, on the machine "den"
        bool        password;
        bool        files;
    };
    // Each reader falls back by itself. In the fifth case the file parses, so its text is kept,
    // but the empty name gives "den's room", the string "no" is not the JSON value false, and
    // "never" lacks the capital. The last case fails the same way on 0 and on the trailing space
    // in "Never ".
    const Case cases[] = {
        {nullptr, true, "den's room", true, true},
        {"", true, "den's room", true, true},
        {"[1, 2", true, "den's room", true, true},  // an array never closed
        {R"({"name":"Cinder Hall","password":false,"browserFiles":"Never"})", false, "Cinder Hall", false,
         false},
        {R"({"name":"","password":"no","browserFiles":"never"})", false, "den's room", true, true},
        {R"({"name":12,"password":true,"browserFiles":false})", false, "den's room", true, true},
        {R"({"password":0,"browserFiles":"Never "})", false, "den's room", true, true},
    };
    const std::string path = data_ / kRoomSettingsFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // Clears what the previous case wrote, so that a nullptr case meets no file. In the first
        // case there is nothing to remove, and the result is not looked at.
        plat::remove_file(path);
        if (c.file) {
            write(path, c.file);
        }
        const RoomSettings settings = read_room_settings(path);
        // The text is kept byte for byte when the file parses. A missing, empty or malformed file
        // gives "{}".
        EXPECT_EQ(settings.text, c.empty ? std::string("{}") : std::string(c.file));
        EXPECT_EQ(settings.json.kind, kJsonObject);
        EXPECT_EQ(room_name_of("", settings, "den"), c.name);
        // The option wins even over the file that names "Cinder Hall".
        EXPECT_EQ(room_name_of("Option Hall", settings, "den"), "Option Hall");
        EXPECT_EQ(room_asks_password(settings), c.password);
        EXPECT_EQ(room_offers_files(settings), c.files);
        // No case has a "delay" member, so the fallback passed in must come back.
        EXPECT_EQ(room_setting_text(settings, "delay", "10 s"), "10 s");
        // A broken file is left as it was on disk.
        if (c.file) {
            EXPECT_EQ(read_text(path), c.file);
        }
    }
}

TEST_F(RoomFiles, SettingsAreWrittenWholeOrTheLogSaysWhy) {
    const std::string path = data_ / kRoomSettingsFile;
    RoomSettings      settings;
    settings.text = R"({"name":"Ember Den","dir":"rack"})";
    ASSERT_TRUE(write_room_settings(settings, path));
    EXPECT_EQ(read_room_settings(path).text, settings.text);
    EXPECT_FALSE(plat::file_exists(path + ".new"));

    const std::string nowhere = data_ / "no-such-folder/lanroom.json";
    EXPECT_FALSE(write_room_settings(settings, nowhere));
    // The searched text ends in a newline, so the path has to be the last thing on its log line.
    EXPECT_NE(read_text(data_ / "vantrell_lan.log")
                  .find("room: the room's settings could not be written to " + nowhere + "\n"),
              std::string::npos);
}

TEST_F(RoomFiles, TheClaimIsPrivateReadsBackAndIsRemovedOnlyByItsOwnProcess) {
    const std::string path = data_ / kRoomClaimFile;
    const uint32_t    pid  = static_cast<uint32_t>(::getpid());
    // The usual keys are written as they are; a quote or a backslash no longer breaks the file.
    for (const std::string key : {"k", "fb1c2e7a", "quote\"and\\slash"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(write_room_claim(path, pid, key));
        const std::string text = read_text(path);
        // Only keys that need no escaping can be compared as raw text. The third key is checked
        // through the parser below, which must give back the same quote and backslash.
        if (key.find_first_of("\"\\") == std::string::npos) {
            EXPECT_EQ(text, "{\"pid\":" + std::to_string(pid) + ",\"key\":\"" + key + "\"}\n");
        }
        PortJson claim;
        ASSERT_TRUE(json_parse(text, claim)) << text;
        EXPECT_EQ(json_string_or(json_member(claim, "key"), ""), key);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for group or others. The second and third keys check this on a claim
        // written over an existing one.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Another process's claim stays; so does one that does not read; a room without a key touches none.
    write(path, R"({"pid":1,"key":"theirs"})"
                "\n");
    EXPECT_FALSE(remove_room_claim(path, pid, "k"));
    write(path, "{\"pid\":");
    EXPECT_FALSE(remove_room_claim(path, pid, "k"));
    // Process and key now both match a claim that could be removed, so the next refusal can come
    // only from the empty key. The same file goes once "k" is given.
    write(path, "{\"pid\":" + std::to_string(pid) + ",\"key\":\"k\"}\n");
    EXPECT_FALSE(remove_room_claim(path, pid, ""));
    EXPECT_FALSE(write_room_claim(data_ / "other.json", pid, ""));
    EXPECT_FALSE(plat::file_exists(data_ / "other.json"));
    EXPECT_TRUE(plat::file_exists(path));
    EXPECT_TRUE(remove_room_claim(path, pid, "k"));
    EXPECT_FALSE(plat::file_exists(path));
}

TEST_F(RoomFiles, GameFilesAreServedFromTheGameFolderUnlessTurnedOff) {
    RoomSettings offer;
    RoomSettings never;
    // Only the parsed member is filled in, not the text, so the choice has to be read from json.
    // The default-built settings above hold no browserFiles and count as offering.
    ASSERT_TRUE(json_parse(R"({"browserFiles":"Never"})", never.json));
    const char* names[] = {"Local.dll", "MarrDat.mpq", "AshnDat.mpq", "ridov_or.oza"};
    struct Case {
        const RoomSettings* settings;
        const char*         game;
        const char*         folder;  // nullptr: nothing served
    };
    // The folder is everything up to and including the last slash or backslash:
    // "/games/dun/Dunmarrow.exe" gives "/games/dun/". A path with neither, such as "nofolder",
    // names no folder, and nothing is published.
    const Case cases[] = {
        {&offer, "/games/dun/", "/games/dun/"},
        {&offer, "/games/dun/Dunmarrow.exe", "/games/dun/"},
        {&offer, "C:\\Games\\Dun\\", "C:\\Games\\Dun\\"},
        {&offer, "nofolder", nullptr},
        {&offer, "", nullptr},
        {&never, "/games/dun/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        // Publishes entries first, so that the cases expecting nothing prove that the second call
        // removes old ones, and the others that it replaces their folder.
        serve_game_files(offer, "/before/");  // what a later call takes off
        serve_game_files(*c.settings, c.game);
        const auto& entries = web_published();
        for (const char* name : names) {
            const auto it = entries.find(std::string("/files/") + name);
            if (c.folder == nullptr) {
                EXPECT_EQ(it, entries.end()) << name;
                continue;
            }
            ASSERT_NE(it, entries.end()) << name;
            // The folder keeps its own separator, so the name is simply appended: "/games/dun/"
            // and "Local.dll" give "/games/dun/Local.dll".
            EXPECT_EQ(it->second.file, std::string(c.folder) + name);
            EXPECT_EQ(it->second.type, "application/octet-stream");
        }
        const auto list = entries.find("/files/files.json");
        if (c.folder == nullptr) {
            EXPECT_EQ(list, entries.end());
        } else {
            ASSERT_NE(list, entries.end());
            ASSERT_TRUE(list->second.bytes);
            EXPECT_EQ(std::string(list->second.bytes->begin(), list->second.bytes->end()), "[]");
            EXPECT_EQ(list->second.type, "application/json");
        }
    }
}

TEST_F(RoomFiles, TheFontsAreServedAsTrueType) {
    serve_room_fonts();
    for (const char* path : {"/fonts/saira.ttf", "/fonts/saira-semibold.ttf", "/fonts/michroma.ttf"}) {
        const auto it = web_published().find(path);
        ASSERT_NE(it, web_published().end()) << path;
        EXPECT_EQ(it->second.type, "font/ttf");
        // A TrueType file starts with its version 1.0 or "true".
        ASSERT_TRUE(it->second.bytes);
        ASSERT_GE(it->second.bytes->size(), 4u);
        const std::string head(it->second.bytes->begin(), it->second.bytes->begin() + 4);
        // The explicit length 4 is needed because the first byte is zero; without it the string
        // would end there and be empty.
        EXPECT_TRUE(head == std::string("\0\1\0\0", 4) || head == "true") << path;
    }
}

TEST_F(RoomFiles, AChildKeepsItsOwnSettingsAndGetsTheModsOtherwise) {
    const std::string child = data_ / "lan/copy3";
    ASSERT_TRUE(room_write_child_settings(child, "/mods here/", "ember\"pack"));
    PortJson written;
    ASSERT_TRUE(json_parse(read_text(child + "/settings.json"), written));
    const PortJson& section = json_member(written, "vantrell");
    EXPECT_EQ(json_string_or(json_member(section, "modsFolder"), ""), "/mods here/");
    EXPECT_EQ(json_string_or(json_member(section, "mod"), ""), "ember\"pack");
    EXPECT_EQ(read_text(child + "/settings.json").back(), '\n');
    // The mod changed: the child keeps what it has.
    ASSERT_TRUE(room_write_child_settings(child, "/other/", "other"));
    EXPECT_EQ(json_string_or(json_member(json_member(written, "vantrell"), "modsFolder"), ""), "/mods here/");
    EXPECT_NE(read_text(child + "/settings.json").find("/mods here/"), std::string::npos);
    // No mod: no "mod" member.
    EXPECT_EQ(room_child_settings_text("/m/", ""), "{\"vantrell\":{\"modsFolder\":\"/m/\"}}\n");
    // A child folder that cannot be made is said in the log.
    write(data_ / "file", "x");
    EXPECT_FALSE(room_write_child_settings(data_ / "file/child", "/m/", ""));
    EXPECT_NE(read_text(data_ / "vantrell_lan.log").find("room: a child's mods could not be written to "),
              std::string::npos);
}

TEST_F(RoomFiles, AChildsEnvironmentIsHiddenSilentAndWithoutTheFrontEndsOrTheKey) {
    // The near misses matter: VANTRELL_FRONT lacks the underscore that follows in the dropped
    // names, and VANTRELL_LAN_KEYS is one letter longer than the key's name. Both must pass
    // through.
    const std::vector<std::string> room = {
        "PATH=/usr/bin",
        "VANTRELL_WINDOW=full",
        "VANTRELL_FRONT_OPEN=score-x",
        "VANTRELL_FRONT_SNAP_AT=9",
        "VANTRELL_LAN_KEY=secret",
        "VANTRELL_FRONT=kept",
        "SDL_AUDIODRIVER=pulse",
        "VANTRELL_LAN_KEYS=kept",
    };
    const std::vector<std::string> child    = room_child_environment(room);
    const std::vector<std::string> expected = {
        "PATH=/usr/bin",          "VANTRELL_FRONT=kept",    "VANTRELL_LAN_KEYS=kept",
        "VANTRELL_WINDOW=hidden", "SDL_AUDIO_DRIVER=dummy", "SDL_AUDIODRIVER=dummy",
    };
    // Order counts too: kept variables stay in their original order, and the three forced ones
    // follow. The room's own window and audio values must not remain beside them.
    EXPECT_EQ(child, expected);
}

TEST_F(RoomFiles, PasswordsAreTwoDifferentWordsAndANumberFromTenToNinetyNine) {
    const auto& words = room_password_words();
    ASSERT_EQ(words.size(), 20u);
    EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), 20u);
    for (std::string_view w : words) {
        EXPECT_GE(w.size(), 5u);
        EXPECT_LE(w.size(), 8u);
        EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << w;
    }
    // The fixed seed makes std::mt19937 give the same sequence on every run.
    std::mt19937          random(7);
    std::set<int>         numbers;
    std::set<std::string> firsts;
    for (int i = 0; i < 1000; ++i) {
        const std::string password = room_make_password(random);
        const size_t      a        = password.find('-');
        const size_t      b        = password.find('-', a + 1);
        // This covers a password with no hyphen as well: a is then npos, a + 1 wraps to 0, and the
        // second search also finds nothing.
        ASSERT_NE(b, std::string::npos) << password;
        EXPECT_EQ(password.find(' '), std::string::npos);
        const std::string first  = password.substr(0, a);
        // For "ember-cedar-42", a is 5 and b is 11, so this takes 11 - 5 - 1 = 5 letters from
        // position 6: "cedar". The words hold only a to z, so a hyphen can only be a separator.
        const std::string second = password.substr(a + 1, b - a - 1);
        EXPECT_NE(first, second) << password;
        EXPECT_NE(std::find(words.begin(), words.end(), first), words.end()) << password;
        EXPECT_NE(std::find(words.begin(), words.end(), second), words.end()) << password;
        const std::string digits = password.substr(b + 1);
        ASSERT_EQ(digits.size(), 2u) << password;
        numbers.insert(std::stoi(digits));
        firsts.insert(first);
    }
    // The set is sorted, so its ends are the smallest and largest numbers drawn. Both limits must
    // turn up within the 1000 passwords, and nothing may lie outside them.
    EXPECT_EQ(*numbers.begin(), 10);
    EXPECT_EQ(*numbers.rbegin(), 99);
    EXPECT_EQ(firsts.size(), 20u);
}

}  // namespace
