/*
 * Checks the log of network games and the per-protocol counts made from it by writing into
 * temporary folders and comparing the resulting files byte for byte. Most tests pass the folder
 * and the time in, so the expected text is fixed; the last goes through the program's own path and
 * clock and can check only how the text begins. Logging appends a line to GameCreationLog.bin, and
 * counting reads that file and writes Protocol.json beside it.
 */
#include "engine/net/NetGamesLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

// The marker for an unreadable file keeps it apart from an empty one, so a failed comparison shows
// which it was.
std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes)) {
        return "<missing>";
    }
    return std::string(bytes.begin(), bytes.end());
}

// std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. The
// weekday, day of the year and daylight-saving fields stay 0.
std::tm utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon  = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min  = minute;
    t.tm_sec  = second;
    return t;
}

constexpr uint32_t kUdp = 0x5544504E;
constexpr uint32_t kIpx = 0x4950584E;

const char* const kHead =
    "//Log of all the network games played in order to determine what protocols\n"
    "//are no longer being used by the community.\n";

// Takes ten numbers, a total and a monthly count for each key in turn: c[8] and c[9] are UDP's.
// The tabs, the order of the keys and the comma after the last pair all belong to the expected
// text.
std::string counts_json(const std::vector<unsigned>& c) {
    const char* keys[] = {"ZOLO", "IPX", "MODEM", "DIRECTCABLECONNECTION", "UDP"};
    std::string json   = "{\n";
    for (int i = 0; i < 5; ++i) {
        json += "\t\"total" + std::string(keys[i]) + "Games\": " + std::to_string(c[2 * i]) + ",\n";
        json += "\t\"monthly" + std::string(keys[i]) + "Games\": " + std::to_string(c[2 * i + 1]) + ",\n";
    }
    return json + "}\n";
}

TEST(NetGamesLog, GamesAreAppendedUnderOneHead) {
    test_support::TempFolder tmp;
    const std::string        folder = tmp / "MARR/Game";
    ASSERT_TRUE(log_network_game_at(folder, kUdp, utc(2026, 12, 19, 7, 6, 5)));
    EXPECT_EQ(read_text(folder + "/GameCreationLog.bin"), std::string(kHead) + "UDP 2026-12-19T07:06:05\n");
    ASSERT_TRUE(log_network_game_at(folder, kIpx, utc(2027, 1, 2, 23, 59, 0)));
    // A code with no protocol of its own still gets a line. Its time is earlier than the line
    // before it, so the expected text also shows that lines stay in the order of the calls, not of
    // their times.
    ASSERT_TRUE(log_network_game_at(folder, 0x54455354, utc(2027, 1, 2, 0, 0, 1)));
    EXPECT_EQ(read_text(folder + "/GameCreationLog.bin"), std::string(kHead) +
                                                              "UDP 2026-12-19T07:06:05\n"
                                                              "IPX 2027-01-02T23:59:00\n"
                                                              "Unknown 2027-01-02T00:00:01\n");
    EXPECT_FALSE(log_network_game_at("", kUdp, utc(2026, 1, 1, 0, 0, 0))) << "no survey folder, no log";
    // Written through a temporary name: nothing but the log stays in the folder.
    std::vector<std::string> names;
    for (const auto& e : plat::list_directory(folder)) {
        names.push_back(e.name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"GameCreationLog.bin"});
}

TEST(NetGamesLog, CountsPerProtocolAndMonth) {
    test_support::TempFolder tmp;
    const std::string        folder = tmp / "MEXP/Game";
    // No log: every count 0, and the folder is made.
    ASSERT_TRUE(count_network_games_in(folder, utc(2026, 12, 1, 0, 0, 0)));
    EXPECT_EQ(read_text(folder + "/Protocol.json"), counts_json({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const std::string log = std::string(kHead) +
                            "UDP 2026-12-19T07:06:05\n"
                            "UDP 2025-12-01T00:00:00\n"    // last year's same month is monthly too
                            "UDP 2026-11-30T23:59:59\n"    // another month
                            "UDP 2026-12-xxT07:06:05\n"    // a broken time is not counted
                            "IPX 2026-12-03T01:02:03 z\n"  // anything after the time is allowed
                            "Cindergate 2026-01-03T01:02:03\n"
                            "Unknown 2026-12-03T01:02:03\n"
                            "Modem\n"
                            "DirectCableConnection 2026-12-31T10:10:10";  // the last line needs no line feed
    ASSERT_TRUE(plat::write_file_atomic(folder + "/GameCreationLog.bin", log));
    ASSERT_TRUE(count_network_games_in(folder, utc(2026, 12, 1, 0, 0, 0)));
    // UDP has three readable lines, two of them in a December, hence 3 and 2. Cindergate is
    // counted under the ZOLO key, 1 in total and 0 for the month because its game was in January.
    // Modem stays at 0 since its line has no time, and the Unknown line adds to no count.
    EXPECT_EQ(read_text(folder + "/Protocol.json"), counts_json({1, 0, 1, 1, 0, 0, 1, 1, 3, 2}));
    EXPECT_EQ(read_text(folder + "/GameCreationLog.bin"), log) << "counting never changes the log";
}

TEST(NetGamesLog, ProtocolsByProviderCode) {
    const struct {
        uint32_t    code;
        const char* name;
    } cases[] = {{0x5A4F4C4F, "Cindergate"},
                 {kIpx, "IPX"},
                 {0x4D4F444D, "Modem"},
                 {0x5343424C, "DirectCableConnection"},
                 {kUdp, "UDP"},
                 {0, "Unknown"},
                 {0x4E554C4C, "Unknown"}};
    for (const auto& c : cases) {
        // The protocol found for a code is an index into the table of names, so this checks the
        // mapping and the order of the table together.
        EXPECT_STREQ(network_game_protocol_names()[network_game_protocol_of(c.code)], c.name)
            << std::hex << c.code;
    }
}

// The program's own path: the survey folder under the user's data folder, the classic product unless the
// menus chose the expansion.
TEST(NetGamesLog, ProgramLogsUnderTheSurveyFolder) {
    test_support::TempFolder tmp;
    const char*              old  = std::getenv("XDG_DATA_HOME");
    // Copied before the variable is changed, because setenv may invalidate the text getenv
    // returned. Afterwards the old pointer serves only to tell an unset variable from an empty
    // one.
    const std::string        kept = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
    const std::string folder = network_games_folder("MARR");
    EXPECT_EQ(folder.rfind(tmp.path(), 0), 0u) << folder;
    ASSERT_TRUE(log_network_game(kUdp));
    const std::string text = read_text(folder + "/GameCreationLog.bin");
    // The time comes from the real clock, so the check stops after the century. rfind with
    // position 0 matches only at the very start of the text.
    EXPECT_EQ(text.rfind(std::string(kHead) + "UDP 20", 0), 0u) << text;
    if (old != nullptr) {
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
