// The replay list's file side on folders of replays written by the program's own writer: which files the
// walk takes and in which order the list shows them, what an entry reads from its header (players,
// matchup, game kind), the age and length texts, and the verdict of each kind of file.
#include "port/replay/port_replay_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "tests/port/replay/replay_files.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"

namespace {

using replay_files::Bytes;
using replay_files::Player;
using replay_files::Replay;

// A fixed instant instead of the clock, so the ages and the list order come out the same on every
// run. In UTC it falls on 14 November 2023, 22:13:20.
constexpr int64_t kNow = 1700000000;  // the tests' own "now", in seconds since 1970

// Turns whole seconds since 1970 into the file time the entries carry, by way of nanoseconds. The
// product is taken in 64 bits: kNow gives 1.7e18, below the signed limit of about 9.2e18.
uint64_t file_time_at(int64_t seconds) {
    return file_time_from_unix_ns(seconds * 1000000000);
}

// Walks, reads and sorts a folder, so the tests see a finished list. The walk starts with an empty
// relative prefix at depth 0. Every entry is read before the sort, so the comparison works on
// filled entries, and the stable sort leaves entries that compare equal in the order the walk gave
// them.
std::vector<PortReplayEntry> scan(const std::string& folder) {
    std::vector<PortReplayEntry> entries;
    replays_scan_folder(folder, "", 0, entries);
    for (PortReplayEntry& e : entries) {
        replay_entry_read(e);
    }
    std::stable_sort(entries.begin(), entries.end(), replay_entry_before);
    return entries;
}

// Reduces entries to their names below the folder, so that a whole listing can be compared with
// one expected vector and a failure prints both in full.
std::vector<std::string> relative_names(const std::vector<PortReplayEntry>& entries) {
    std::vector<std::string> names;
    for (const PortReplayEntry& e : entries) {
        names.push_back(e.relative_name);
    }
    return names;
}

// Gives each test a folder of its own, so files put by one test never show in another's list. The
// folder's path is joined to names with no separator added, so it has to end in a slash.
class ReplayList : public ::testing::Test {
protected:
    // A replay file below the folder, written with its write time so many seconds before kNow.
    void put(const std::string& relative, int64_t seconds_ago, const Replay& r = Replay{}) {
        const std::string path = folder_.path() + relative;
        // The write needs its parent folders to be there, as for "1/2/3/4/four.rep"; for a name
        // without folders this finds the folder already made.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(replay_files::write(path, r)) << relative;
        // Set after the write, since writing the file would stamp it with the present time. A
        // failed ASSERT here leaves only put(), not the test that called it.
        ASSERT_TRUE(replay_files::set_write_time(path, kNow - seconds_ago)) << relative;
    }
    test_support::ClassicRules rules_;
    test_support::TempFolder   folder_;
};

// Each file probes one rule of the walk or the order. The ending is matched in either case
// (REPLAY.REP) and must come last, so notes.rep.txt and the bare "rep" stay out. four.rep, four
// folders down, is taken; five.rep, one deeper, is not, though its age of 1 second would put it
// near the top. Only the LastReplay.rep at the root is lifted out of time order: the one in
// AutoSave stands second, where its 10 seconds place it anyway.
TEST_F(ReplayList, TheWalkTakesReplayFilesToFourLevelsAndListsLastReplayFirstThenNewest) {
    put("LastReplay.rep", 90 * 86400);  // the oldest, listed first all the same
    put("AutoSave/LastReplay.rep", 10);
    put("REPLAY.REP", 20, Replay{.own = true});
    put("eq1.rep", 30);
    put("eq2.rep", 30);
    put("a.b.rep", 50);
    put("notes.rep.txt", 5);
    put("rep", 5);
    put("1/2/3/4/four.rep", 60);
    put("1/2/3/4/5/five.rep", 1);
    // Junk under a .rep name is still listed, since the name decides what the walk takes. Its time
    // is set by hand because put() writes only real replays.
    ASSERT_TRUE(replay_files::write_junk(folder_.path() + "broken.rep"));
    ASSERT_TRUE(replay_files::set_write_time(folder_.path() + "broken.rep", kNow - 70));
    // A link to a file reads as the file; links into folders (a loop among them) add nothing.
    ASSERT_EQ(::symlink("a.b.rep", (folder_.path() + "linked.rep").c_str()), 0);
    ASSERT_EQ(::symlink(".", (folder_.path() + "loop").c_str()), 0);
    // Were this link followed, four.rep would be listed a second time as again/2/3/4/four.rep,
    // which is still within four levels.
    ASSERT_EQ(::symlink("1", (folder_.path() + "again").c_str()), 0);

    const std::vector<PortReplayEntry> entries  = scan(folder_.path());
    const std::vector<std::string>     expected = {
            "LastReplay.rep", "AutoSave/LastReplay.rep", "REPLAY.REP", "eq1.rep", "eq2.rep", "a.b.rep",
            "linked.rep",     "1/2/3/4/four.rep",        "broken.rep"};
    EXPECT_EQ(relative_names(entries), expected);
    // Stops the test on a wrong size, because the checks below index entries up to 8.
    ASSERT_EQ(entries.size(), expected.size());
    // The shown name drops the folders and only the last ending: "a.b.rep" gives "a.b" and
    // "1/2/3/4/four.rep" gives "four".
    const struct {
        size_t      at;
        const char* name;
        bool        readable;
        bool        own;
    } cases[] = {{0, "LastReplay", true, false}, {2, "REPLAY", true, true}, {5, "a.b", true, false},
                 {6, "linked", true, false},     {7, "four", true, false},  {8, "broken", false, false}};
    for (const auto& c : cases) {
        const PortReplayEntry& e = entries[c.at];
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.path, folder_.path() + e.relative_name);
        EXPECT_EQ(e.readable, c.readable) << c.name;
        EXPECT_EQ(e.info.own, c.own) << c.name;
    }
    EXPECT_EQ(entries[5].write_time, file_time_at(kNow - 50));
    // A link takes the write time of the file it points to. The link itself was made during the
    // test, so its own time would differ.
    EXPECT_EQ(entries[6].write_time, entries[5].write_time);
    // An unreadable file keeps empty texts and zeros, speed 6.
    const PortReplayEntry& broken = entries[8];
    EXPECT_TRUE(broken.players.empty() && broken.map_title.empty() && broken.matchup.empty() &&
                broken.game_kind.empty());
    EXPECT_EQ(broken.speed, 6u);
    EXPECT_EQ(broken.frames, 0u);
}

// The limit is looked at on entering a folder, not for each file. With 2000 files in a, the list
// does not yet hold more than 2000, so b is entered and the total is 2001. With 2001 files all of
// a is still listed, but b is skipped, which again gives 2001. The sizes are equal, so the test
// also looks at whether b/last.rep is the last entry.
TEST_F(ReplayList, TheWalkEntersNoFolderOnceTheListHoldsMoreThanTwoThousand) {
    const struct {
        int    files_in_a;
        size_t listed;  // b's one file comes after a's
    } cases[] = {{2000, 2001}, {2001, 2001}};
    for (const auto& c : cases) {
        // A new folder for each case, or the second case would find the first one's files as well.
        test_support::TempFolder folder;
        std::filesystem::create_directories(folder.path() + "a");
        std::filesystem::create_directories(folder.path() + "b");
        for (int i = 0; i < c.files_in_a; ++i) {
            // Junk is enough here: the entries are listed but never read.
            ASSERT_TRUE(replay_files::write_junk(folder.path() + "a/" + std::to_string(i) + ".rep"));
        }
        ASSERT_TRUE(replay_files::write_junk(folder.path() + "b/last.rep"));
        std::vector<PortReplayEntry> entries;
        replays_scan_folder(folder.path(), "", 0, entries);
        EXPECT_EQ(entries.size(), c.listed) << c.files_in_a;
        const bool b_listed = !entries.empty() && entries.back().relative_name == "b/last.rep";
        EXPECT_EQ(b_listed, c.files_in_a == 2000) << c.files_in_a;
    }
    // A folder that does not exist gives nothing.
    std::vector<PortReplayEntry> none;
    replays_scan_folder(folder_.path() + "missing/", "", 0, none);
    EXPECT_TRUE(none.empty());
}

// A player's numbers are race, kind, team and a last one that comes back as the colour: 0 to 3 as
// they are, 9 and 12 as -1. Teams count only in team games, and they are ordered by first
// appearance, not by number: teams 4, 4, 4, 1 give "3v1". The four melee players share team 1 and
// still read as free for all.
TEST_F(ReplayList, AnEntryReadsItsHeaderPlayersAndMatchup) {
    const struct {
        const char*      what;
        Replay           replay;
        const char*      matchup;
        std::vector<int> races;
        std::vector<int> colours;
        const char*      kind;
    } cases[] = {
        {"two of one team in a team game",
         Replay{.game_type = 11, .players = {{"Orla", 1, 2, 3, 0}, {"Brann", 2, 1, 3, 1}}},
         "2",
         {1, 2},
         {0, 1},
         "Team Melee"},
        {"three against one, the teams in the order their first players come",
         Replay{.game_type = 15,
                .players = {{"Ada", 0, 2, 1, 0}, {"Bo", 0, 2, 2, 1}, {"Cy", 0, 1, 2, 2}, {"Di", 0, 1, 2, 3}}},
         "1v3",
         {0, 0, 0, 0},
         {0, 1, 2, 3},
         "Top vs Bottom"},
        {"3v1",
         Replay{.game_type = 12,
                .players = {{"Ada", 0, 2, 4, 0}, {"Bo", 0, 2, 4, 1}, {"Cy", 0, 1, 4, 2}, {"Di", 0, 1, 1, 3}}},
         "3v1",
         {0, 0, 0, 0},
         {0, 1, 2, 3},
         "Team Free For All"},
        {"two alone: their races; a race above 2 is random, kinds 0 and 3 are not players",
         Replay{.game_type = 2,
                .players =
                    {{"Open", 0, 0, 0, 0}, {"Vel", 1, 2, 0, 1}, {"Spy", 0, 3, 0, 2}, {"Rnd", 7, 1, 0, 9}}},
         "VvR",
         {1, -1},
         {1, -1},
         "Melee"},
        {"four alone in a melee (teams count only in team games)",
         Replay{.game_type = 2,
                .players = {{"Ada", 0, 2, 1, 0}, {"Bo", 1, 2, 1, 1}, {"Cy", 2, 1, 1, 2}, {"Di", 0, 1, 1, 3}}},
         "4 players, free for all",
         {0, 1, 2, 0},
         {0, 1, 2, 3},
         "Melee"},
        {"no players", Replay{.mission = 3}, "", {}, {}, "Campaign mission"},
        {"the own form's players of slots 12 and up follow the header's",
         Replay{.own       = true,
                .game_type = 2,
                .players   = {{"Vel", 1, 2, 0, 1}},
                .extended  = {{"Far", 2, 1, 0, 12}}},
         "VvA",
         {1, 2},
         {1, -1},
         "Melee"},
    };
    for (const auto& c : cases) {
        // The same name is written over on each pass, so the scan finds exactly one entry.
        put("m.rep", 1, c.replay);
        std::vector<PortReplayEntry> entries = scan(folder_.path());
        ASSERT_EQ(entries.size(), 1u) << c.what;
        const PortReplayEntry& e = entries[0];
        ASSERT_TRUE(e.readable) << c.what << ": " << e.info.text;
        EXPECT_EQ(e.matchup, c.matchup) << c.what;
        EXPECT_EQ(e.game_kind, c.kind) << c.what;
        std::vector<int> races, colours;
        for (const PortReplayEntryPlayer& p : e.players) {
            races.push_back(p.race);
            colours.push_back(p.colour);
        }
        EXPECT_EQ(races, c.races) << c.what;
        EXPECT_EQ(colours, c.colours) << c.what;
    }
    // The header's fields as it states them, absurd sizes included: no allocation follows them.
    put("m.rep", 1,
        Replay{.expansion  = true,
               .frames     = 123456,
               .map_width  = 65535,
               .map_height = 3,
               .speed      = 4,
               .tileset    = 0x0F,
               .title      = "VVA Arena",
               .players    = {{"Orla", 2, 2, 0, 0}}});
    const std::vector<PortReplayEntry> entries = scan(folder_.path());
    ASSERT_EQ(entries.size(), 1u);
    const PortReplayEntry& e = entries[0];
    EXPECT_TRUE(e.expansion);
    EXPECT_EQ(e.frames, 123456u);
    EXPECT_EQ(e.map_width, 65535);
    EXPECT_EQ(e.map_height, 3);
    EXPECT_EQ(e.speed, 4u);
    // The file holds 0x0F, which is 15, and the entry gives 7, so a value past 7 does not reach
    // the list as written.
    EXPECT_EQ(e.tileset, 7u);
    EXPECT_EQ(e.map_title, "VVA Arena");
    ASSERT_EQ(e.players.size(), 1u);
    EXPECT_EQ(e.players[0].name, "Orla");
    EXPECT_EQ(e.players[0].kind, 2u);
}

// Ages round down: 90 seconds is one minute, 3 hours and 59 seconds is "3 hours ago", and 47 hours
// is one whole day, so "yesterday". A time 60 seconds ahead of now counts as "just now". Thirteen
// days are still counted in days, while twenty give the date.
TEST(ReplayListTexts, AgesAndLengths) {
    const uint64_t now = file_time_at(kNow);
    const int64_t  old = kNow - 20 * 86400;
    std::tm        local{};
    const time_t   when = static_cast<time_t>(old);
    // The date is expected in local time, as the day can depend on the zone: 20 days before kNow
    // is 25 October in UTC but already 26 October two hours east of it.
    ASSERT_NE(localtime_r(&when, &local), nullptr);
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string        day_month   = std::to_string(local.tm_mday) + " " + kMonths[local.tm_mon];
    const struct {
        int64_t     seconds_ago;
        std::string text;
    } ages[] = {{-60, "just now"},         {30, "just now"},          {90, "a minute ago"},
                {5 * 60, "5 minutes ago"}, {3600, "an hour ago"},     {3 * 3600 + 59, "3 hours ago"},
                {47 * 3600, "yesterday"},  {3 * 86400, "3 days ago"}, {13 * 86400, "13 days ago"},
                {20 * 86400, day_month}};
    for (const auto& a : ages) {
        EXPECT_EQ(relative_time_text(file_time_at(kNow - a.seconds_ago), now), a.text) << a.seconds_ago;
    }
    // Lengths are frames times the milliseconds per frame of the speed, cut to whole seconds.
    // Speed 6 takes 42 ms, so 1000 frames last 42 seconds; speed 4 takes 56 ms, so 100000 frames
    // last 5600 seconds, or 1:33:20. Speed 0 takes 167 ms: 21556 frames come to 3599.852 seconds
    // and stay at 59:59, and one more frame reaches the hour. An unknown speed such as 200 counts
    // as 6. The largest frame count gives a product far beyond 32 bits.
    const struct {
        uint32_t    frames;
        uint32_t    speed;
        const char* text;
    } lengths[] = {{1000, 6, "0:42"},
                   {100000, 4, "1:33:20"},
                   {0, 0, "0:00"},
                   {1000, 200, "0:42"},
                   {21556, 0, "59:59"},
                   {21557, 0, "1:00:00"},
                   {0xFFFFFFFFu, 0, "199238:45:38"}};
    for (const auto& l : lengths) {
        EXPECT_EQ(replay_length_text(l.frames, l.speed), l.text) << l.frames << " at " << l.speed;
    }
}

// Each record differs from the writer's own rules in one respect, so the verdict can be traced to
// that respect alone. Kind 0 plays, kind 1 is readable but cannot play here, and kind 2 is
// unreadable.
TEST_F(ReplayList, EachFileGetsItsVerdictAndPlaysExactlyWhenItIsKindZero) {
    const bool own_set    = expansion_mode != 0;  // own replays of the data set this run has open
    Bytes      revision23 = replay_files::own_rules();
    plat::write_le32(revision23.data() + kRuleRevisionAt, 23);
    Bytes other_data = replay_files::own_rules();
    // Flipping one bit makes the digest differ whatever its value was, while the revision and the
    // name stay as this build has them.
    other_data[kRuleDigestAt + 3] ^= 1;
    // The rules name said outright, whatever rules an earlier test left the writer on.
    auto named = [](const char* name) {
        Bytes record = replay_files::own_rules();
        // Clears the whole 16-byte field first, since the copy brings no terminator and a shorter
        // name would keep the tail of the old one. "1.17" fills 4 bytes and leaves 12 zeros.
        std::memset(record.data() + kRuleNameAt, 0, 16);
        std::memcpy(record.data() + kRuleNameAt, name, std::strlen(name));
        return record;
    };
    const Bytes       vantrell = named(kOwnRulesName), classic = named("1.17");
    const std::string build = kBuildName;
    // For a junk row the replay is ignored. The installed flag goes to the verdict, not into the
    // file: the two classic expansion rows use the same replay and differ only in that flag. The
    // texts are compared whole, so the comma in "12,345" and the curly apostrophes count.
    const struct {
        const char* what;
        Replay      replay;
        bool        junk;
        bool        installed;
        uint32_t    kind;
        const char* title;
        std::string text;
        std::string second;
    } cases[] = {
        {"an unreadable file", Replay{}, true, true, 2, "Unreadable",
         "Not a replay Vantrell reads: the file is damaged, or it is not a Dunmarrow replay.", ""},
        {"no rule record", Replay{.own = true, .expansion = own_set, .no_rules = true}, false, true, 1,
         "Can’t play in this build",
         "Recorded with no rule record. The game would not play out as it was played.", ""},
        {"a classic expansion game, the expansion installed", Replay{.expansion = true}, false, true, 0,
         "Plays in this build",
         "A classic replay: Vantrell plays it as the original does, command by command. It carries no state "
         "checks.",
         ""},
        {"a classic expansion game without the expansion", Replay{.expansion = true}, false, false, 1,
         "Can’t play in this build", "A Ashen Rim game, and Ashen Rim is not installed.", ""},
        {"simulation 23", Replay{.own = true, .expansion = own_set, .rules = revision23}, false, true, 1,
         "Can’t play in this build",
         "Another revision of Vantrell’s simulation: recorded by " + build +
             " (simulation r23), and this build plays r24. The game would not play out as it was played.",
         "Needs a build of simulation r23: " + build + "."},
        {"other game data", Replay{.own = true, .expansion = own_set, .rules = other_data}, false, true, 1,
         "Can’t play in this build",
         "Other game data: recorded with data this build’s files do not have. The game would not play out as "
         "it was played.",
         ""},
        {"12345 state checks, classic rules",
         Replay{.own = true, .expansion = own_set, .rules = classic, .state_checks = 12345}, false, true, 0,
         "Plays in this build",
         "Simulation r24, classic rules, and game data as this build has it. Its 12,345 state checks are "
         "compared as it plays.",
         ""},
        {"the own rules", Replay{.own = true, .expansion = own_set, .rules = vantrell, .state_checks = 7},
         false, true, 0, "Plays in this build",
         "Simulation r24, Vantrell rules, and game data as this build has it. Its 7 state checks are "
         "compared "
         "as it plays.",
         ""},
    };
    for (const auto& c : cases) {
        const std::string path = folder_.path() + "v.rep";
        if (c.junk) {
            ASSERT_TRUE(replay_files::write_junk(path));
        } else {
            ASSERT_TRUE(replay_files::write(path, c.replay)) << c.what;
        }
        // Only the path is filled in, with no folder walk before it; reading the entry needs
        // nothing more. A new entry on each pass keeps values of the last file out of this one.
        PortReplayEntry entry;
        entry.path = path;
        replay_entry_read(entry);
        const PortReplayVerdict v = replay_verdict(entry, c.installed);
        EXPECT_EQ(v.kind, c.kind) << c.what << " (" << entry.info.text << ")";
        EXPECT_EQ(v.title, c.title) << c.what;
        EXPECT_EQ(v.text, c.text) << c.what;
        EXPECT_EQ(v.second_text, c.second) << c.what;
        // The short yes-or-no answer has to agree with the full verdict for every row, so that the
        // two cannot drift apart.
        EXPECT_EQ(replay_plays(entry, c.installed), c.kind == 0) << c.what;
    }
}

}  // namespace
