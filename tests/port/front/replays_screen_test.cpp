// The replays screen in the program's process, frame by frame as the front end's loop runs it, over a
// replays folder of the test's own: the scan and its log line, the selection kept between openings, the
// profile filter's fall-back, the search, the keys, and the rows and verdict it lays out.
#include "port/front/port_front_replays.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_front_replays_actions.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/replay/port_replay_extension.h"
#include "port/shell/port_front_shell.h"
#include "tests/port/replay/replay_files.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

using replay_files::Player;
using replay_files::Replay;

// Key codes as the frame input's keys take them. Page Down has no name here, and the tests write
// it as a bare 34.
constexpr int32_t kEscape   = 27;
constexpr int32_t kPageUp   = 33;
constexpr int32_t kDown     = 40;
constexpr int32_t kUp       = 38;
constexpr int32_t kEnter    = 13;
constexpr int32_t kDelete   = 46;
// The write time of the first replay a test puts down, in seconds. Later ones count back from it,
// and a file that must be the newest of all is given a time above it.
constexpr int64_t kBaseTime = 1700000000;

// Gathers front log lines, each ended by a newline. A test clears it just before an action, so
// that comparing the whole string also proves nothing else was logged.
std::string front_lines;
void        note_front_line(const char* line) {
           front_lines += std::string(line) + "\n";
}

// The delete question's box: the answer the test sets, and what it was asked.
int32_t     box_answer = -1;
// Title, text and hotkeys joined by " | ", so one comparison covers the whole question.
std::string box_asked;
// Takes the place of the front end's message box. It returns at once with box_answer: -1 while
// nobody has answered, otherwise the place of the chosen button in the hotkeys, so with "DC" 0
// deletes and 1 cancels.
int32_t answer_box(const char* title, const char* text, const char* const*, const char* hotkeys, int32_t) {
    box_asked = std::string(title) + " | " + text + " | " + hotkeys;
    return box_answer;
}

using test_support::read_text;

// Ties the shared frame driver to this screen: the keys of a frame go to replays_keys, and the
// layout comes from replays_layout.
class ReplaysFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override { return replays_keys(); }
    void lay_out() override { replays_layout(); }
};

// The base path, the shell, the frame input, the layout, the palette and the screen's state belong
// to the whole process. SetUp therefore brings each to a known start, and TearDown undoes what a
// later test could trip over.
class ReplaysScreen : public ::testing::Test {
protected:
    void SetUp() override {
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        // Copied before the path is changed, because TearDown must give the process its former
        // base path back.
        base_was_ = base;
        kovel_set_base_path(folder_.path().c_str());
        // The folder must exist even for a test that writes nothing through put, since files()
        // walks it and write_junk is handed a path directly inside it.
        std::filesystem::create_directories(replays());
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        theme_palette()  = theme_designed_palette();
        replays_screen() = PortReplaysScreen{};
        front_lines.clear();
        set_front_log_listener(&note_front_line);
        box_answer = -1;
        box_asked.clear();
        // Without this the delete question would go to front_message_box, which TearDown puts
        // back.
        set_replays_message_box(&answer_box);
    }
    void TearDown() override {
        // Closes the screen, which drops its entries, before the state is replaced and the base
        // path changes under it.
        replays_keep_selection();
        replays_screen() = PortReplaysScreen{};
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        set_front_log_listener(nullptr);
        set_replays_message_box(&front_message_box);
        kovel_set_base_path(base_was_.c_str());
    }
    // Chooses by the name shown, which has neither folder nor extension. The index passed on
    // counts in entries, not in the filtered list. A name not found fails the test but does not
    // stop it, and the former selection stays.
    void select(const std::string& name) {
        for (size_t i = 0; i < replays_screen().entries.size(); ++i) {
            if (replays_screen().entries[i].name == name) {
                replays_select(static_cast<int32_t>(i));
                return;
            }
        }
        ADD_FAILURE() << "no entry " << name;
    }
    // Paths are relative to the replays folder, subfolders included. They are sorted because a
    // directory walk has no set order; the sort goes by bytes, so "LastReplay.rep" comes before
    // "lastreplay.rep".
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& f : std::filesystem::recursive_directory_iterator(replays())) {
            if (f.is_regular_file()) {
                out.push_back(std::filesystem::relative(f.path(), replays()).string());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Ends in a slash, so callers append a file name directly. The log line and the entries' paths
    // are compared with it in this same form.
    std::string replays() const { return folder_.path() + "maps/replays/"; }
    // A replay written newest first in the order of the calls: the n-th is n seconds older.
    // Without a map: the preview the selection reads is the front end's map previews' to test.
    void put(const std::string& name, Replay r = Replay{}) {
        r.map.clear();
        const std::string path = replays() + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A failed assertion here leaves put alone; the test that called it runs on.
        ASSERT_TRUE(replay_files::write(path, r)) << name;
        // The first file gets 1700000000, the second 1699999999, and so on. The count runs through
        // the whole test, so files written for a later case of a table are still in newest-first
        // order among themselves.
        ASSERT_TRUE(replay_files::set_write_time(path, kBaseTime - written_++));
    }
    std::string selected_name() const {
        const PortReplayEntry* e = replays_selected();
        return e != nullptr ? e->name : std::string("(none)");
    }
    // The filtered list holds indices into entries; this turns them into names in the order the
    // rows are listed.
    std::vector<std::string> filtered_names() const {
        std::vector<std::string> names;
        for (int32_t i : replays_screen().filtered) {
            names.push_back(replays_screen().entries[static_cast<size_t>(i)].name);
        }
        return names;
    }

    test_support::TestDataFolder data_;  // the front log's lines land here
    test_support::ClassicRules   rules_;
    test_support::TempFolder     folder_;
    std::string                  base_was_;
    int64_t                      written_ = 0;
    ReplaysFrames                frames_;
};

// The list is newest first: LastReplay at the base time, first and second one and two seconds
// older, broken 100 seconds older. An unreadable file is listed and can be selected like the
// others.
TEST_F(ReplaysScreen, OpeningScansLogsAndKeepsTheSelectionByPath) {
    put("LastReplay.rep", Replay{.title = "Ridge", .players = {{"Orla", 0, 2, 0, 0}}});
    put("first.rep", Replay{.own = true, .title = "Ashfall", .players = {{"Brann", 1, 2, 0, 0}}});
    put("second.rep", Replay{.title = "Ridge", .players = {{"Orla", 2, 2, 0, 0}}});
    ASSERT_TRUE(replay_files::write_junk(replays() + "broken.rep"));
    ASSERT_TRUE(replay_files::set_write_time(replays() + "broken.rep", kBaseTime - 100));

    replays_open(true);
    EXPECT_EQ(front_lines, "replays: 4 in " + replays() + " (1 Vantrell, 1 unreadable)\n");
    EXPECT_EQ(filtered_names(), (std::vector<std::string>{"LastReplay", "first", "second", "broken"}));
    EXPECT_EQ(selected_name(), "LastReplay");
    // Orla plays in two of the files but is named once, and names keep the order in which the list
    // first meets them.
    EXPECT_EQ(replays_screen().names, (std::vector<std::string>{"Orla", "Brann"}));
    frames_.frame();
    frames_.frame();
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(frames_.shown("rprow", i)) << i;
    }
    EXPECT_TRUE(frames_.shown("rpside"));

    const struct {
        const char* what;
        const char* select;      // chosen before the screen closes
        const char* remove;      // removed while it is closed (null: none)
        const char* reselected;  // after it opens again
    } cases[] = {
        {"the same file again", "second", nullptr, "second"},
        {"the first filtered file when it is gone", "second", "second.rep", "LastReplay"},
        {"an unreadable file kept too", "broken", nullptr, "broken"},
    };
    // The order of the cases matters: the second removes second.rep, so the cases that choose it
    // come before the one that does not need it. Each ends with the screen closed, so the next
    // begins from a real opening.
    for (const auto& c : cases) {
        replays_open(true);
        for (size_t i = 0; i < replays_screen().entries.size(); ++i) {
            if (replays_screen().entries[i].name == c.select) {
                replays_select(static_cast<int32_t>(i));
            }
        }
        ASSERT_EQ(selected_name(), c.select) << c.what;
        replays_keep_selection();
        // Closing empties both lists, so no index can outlive it. What is kept has to be looked up
        // again in the next scan.
        EXPECT_TRUE(replays_screen().entries.empty() && replays_screen().filtered.empty()) << c.what;
        EXPECT_EQ(replays_selected(), nullptr) << c.what;
        if (c.remove != nullptr) {
            ASSERT_TRUE(std::filesystem::remove(replays() + c.remove));
        }
        replays_open(true);
        EXPECT_EQ(selected_name(), c.reselected) << c.what;
        replays_keep_selection();
    }
}

// Zero in a filter lets everything through, and the filters and the search must all pass for a
// file to be listed. The profile filter counts from one into names, so 1 is Orla and 3 is Brann.
TEST_F(ReplaysScreen, FiltersAndTheSearchNarrowTheListAndAVanishedProfileFallsBackToEvery) {
    put("arena.rep", Replay{.title = "VVA Arena", .players = {{"Orla", 0, 2, 0, 0}}});
    put("plain.rep", Replay{.title = "Ridge", .players = {{"Vvan", 1, 2, 0, 0}}});
    // Orla is a computer here (third field 1, where a human has 2). This is why filtering by her
    // profile lists arena and leaves this file out.
    put("own.rep",
        Replay{.own = true, .expansion = true, .title = "Ashfall", .players = {{"Orla", 1, 1, 0, 0}}});
    put("other.rep", Replay{.title = "Ridge", .players = {{"Brann", 1, 2, 0, 0}}});
    replays_open(true);
    PortReplaysScreen& s = replays_screen();
    const struct {
        const char*              what;
        int32_t                  format, game, profile;
        const char*              search;
        std::vector<std::string> listed;
    } cases[] = {
        {"everything", 0, 0, 0, "", {"arena", "plain", "own", "other"}},
        {"vva: a map title and a player, whatever the case", 0, 0, 0, "vva", {"arena", "plain"}},
        {"the search reads the file's name too", 0, 0, 0, "OTH", {"other"}},
        {"classic", 1, 0, 0, "", {"arena", "plain", "other"}},
        {"Vantrell's own", 2, 0, 0, "", {"own"}},
        {"Ashen Rim", 0, 2, 0, "", {"own"}},
        {"Dunmarrow alone", 0, 1, 0, "", {"arena", "plain", "other"}},
        {"a computer of that name is not the profile", 0, 0, 1, "", {"arena"}},
        {"every filter at once", 1, 1, 0, "ridge", {"plain", "other"}},
    };
    ASSERT_EQ(s.names, (std::vector<std::string>{"Orla", "Vvan", "Brann"}));
    // Each case starts from the selection the one before left. "OTH" moves it from arena to other;
    // "classic" still lists other, so it stays there; "Vantrell's own" moves it to own, "Dunmarrow
    // alone" to arena, and the last case to plain.
    for (const auto& c : cases) {
        s.format_filter          = c.format;
        s.game_filter            = c.game;
        s.profile_filter         = c.profile;
        s.search                 = c.search;
        // Read before the filters are applied, because applying them may already move the
        // selection.
        const std::string before = selected_name();
        replays_apply_filters();
        EXPECT_EQ(filtered_names(), c.listed) << c.what;
        // Stops the test before front() is called on an empty list below.
        ASSERT_FALSE(c.listed.empty());
        // A selection the filters still pass stays; any other moves to the first listed.
        const bool stays = std::find(c.listed.begin(), c.listed.end(), before) != c.listed.end();
        EXPECT_EQ(selected_name(), stays ? before : c.listed.front()) << c.what;
    }
    // The profile of Brann kept over a scan that still finds Brann, dropped when the name is gone.
    s.format_filter = s.game_filter = 0;
    s.search.clear();
    // Brann is the third name, and other.rep is the one file he plays in. While it exists the scan
    // keeps the filter at 3.
    s.profile_filter = 3;
    replays_scan();
    EXPECT_EQ(s.profile_filter, 3);
    EXPECT_EQ(filtered_names(), (std::vector<std::string>{"other"}));
    ASSERT_TRUE(std::filesystem::remove(replays() + "other.rep"));
    // With other.rep gone names has two entries and 3 would point past its end. The scan falls
    // back to 0, which lists the three files left.
    replays_scan();
    EXPECT_EQ(s.profile_filter, 0);
    EXPECT_EQ(filtered_names().size(), 3u);
}

// A move that would leave the list stops at its first or last row instead of wrapping round, and
// none of these keys leaves the screen.
TEST_F(ReplaysScreen, KeysMoveTheSelectionWithinTheListAndEscapeOrBGoesBack) {
    // Names r10 to r39, newest first, so the number less ten is the row. r10 is the first row and
    // r39 the last.
    for (int i = 0; i < 30; ++i) {
        put("r" + std::to_string(10 + i) + ".rep");
    }
    replays_open(true);
    frames_.frame();
    PortReplaysScreen& s = replays_screen();
    // Page Up and Page Down step by this many rows. A fixed ten makes the expected names
    // independent of the window: r10 goes to r20, while r35 would go to r45 and stops at r39.
    s.rows_per_page      = 10;
    const struct {
        const char* what;
        const char* from;
        int32_t     key;
        const char* to;
    } cases[] = {
        {"Down", "r10", kDown, "r11"},
        {"Up on the first", "r10", kUp, "r10"},
        {"Down on the last", "r39", kDown, "r39"},
        {"Page Up on the third", "r12", kPageUp, "r10"},
        {"Page Down", "r10", 34, "r20"},
        {"Page Down near the end", "r35", 34, "r39"},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < s.entries.size(); ++i) {
            if (s.entries[i].name == c.from) {
                replays_select(static_cast<int32_t>(i));
            }
        }
        // The key is handed to replays_keys directly, not through a frame, so no layout comes
        // between setting the page size and using it.
        ui_frame_input().keys = {c.key};
        replays_keys();
        ui_frame_input().keys.clear();
        s.rows_per_page = 10;
        EXPECT_EQ(selected_name(), c.to) << c.what;
        EXPECT_EQ(replays_result(), kReplaysStay) << c.what;
    }
    // The list shows the selected row after a move past its page.
    replays_select(s.filtered.front());
    frames_.frame();
    EXPECT_TRUE(frames_.shown("rprow", 0));
    // From r10, 29 presses reach r39; the thirtieth finds no further row and changes nothing.
    for (int i = 0; i < 30; ++i) {
        frames_.key(kDown);
    }
    EXPECT_EQ(selected_name(), "r39");
    // A row's box is numbered by the entry's index, not by its place on the page, so the
    // selection's index finds it wherever the list has scrolled.
    EXPECT_TRUE(frames_.shown("rprow", static_cast<uint32_t>(s.selected)));
    EXPECT_FALSE(frames_.shown("rprow", 0));
    // The screen is opened anew for each key, since the first one has already asked to go back.
    for (const int32_t back : {kEscape, int32_t('B')}) {
        replays_open(true);
        frames_.key(back);
        EXPECT_EQ(replays_result(), kReplaysBack) << back;
    }
}

// While the search field has the focus it takes the keys first. The same Escape that leaves the
// field must not also leave the screen; a second one does that.
TEST_F(ReplaysScreen, TheSearchFieldTakesTypingUntilEscapeAndTheSideShowsTheVerdict) {
    put("arena.rep", Replay{.expansion = true, .title = "VVA Arena"});
    put("plain.rep", Replay{.title = "Ridge"});
    // False means the expansion is not installed, which is what gives the expansion replay arena
    // its verdict further down.
    replays_open(false);
    frames_.frame();
    frames_.frame();
    frames_.click("rpsearch");
    ASSERT_TRUE(replays_screen().search_focused);
    frames_.type("arena");
    EXPECT_EQ(replays_screen().search, "arena");
    // The list narrows as the letters arrive; no Enter is needed.
    EXPECT_EQ(filtered_names(), (std::vector<std::string>{"arena"}));
    // B and Escape are the field's while it is focused: B types, Escape leaves the field.
    frames_.key('B');
    EXPECT_EQ(replays_result(), kReplaysStay);
    frames_.key(kEscape);
    EXPECT_FALSE(replays_screen().search_focused);
    EXPECT_EQ(replays_result(), kReplaysStay);
    const PortReplayVerdict v = replay_verdict(*replays_selected(), replays_screen().expansion_installed);
    EXPECT_EQ(v.kind, kReplayCannotPlay);
    frames_.frame();
    EXPECT_TRUE(frames_.shown("rpside"));
    frames_.key(kEscape);
    EXPECT_EQ(replays_result(), kReplaysBack);
}

// Enter leaves the search with the letters typed in its own frame, and starts nothing.
TEST_F(ReplaysScreen, TheSearchsEnterKeepsTheLettersOfItsFrame) {
    put("arena.rep", Replay{.title = "VVA Arena"});
    put("plain.rep", Replay{.title = "Ridge"});
    replays_open(false);
    frames_.frame();
    frames_.click("rpsearch");
    ASSERT_TRUE(replays_screen().search_focused);
    frames_.type("are");
    // Put into the input beforehand, so these letters and the Enter reach the screen in one frame.
    // Added to the "are" already there they must give "arena"; an Enter handled first would leave
    // "are".
    ui_frame_input().typed = "na";
    frames_.key(kEnter);
    EXPECT_EQ(replays_screen().search, "arena");
    EXPECT_FALSE(replays_screen().search_focused);
    EXPECT_EQ(replays_result(), kReplaysStay) << "the Enter that ends the search watches nothing";
    frames_.frame();
    EXPECT_EQ(filtered_names(), (std::vector<std::string>{"arena"}));
}

}  // namespace

namespace {

// A refused name keeps the dialog open with the reason in status and leaves the disk and the log
// untouched. An accepted one closes the dialog, logs one line and keeps the renamed file selected.
TEST_F(ReplaysScreen, RenameMovesWithinItsFolderNeverOverAnotherFileAndRefusesBadNames) {
    // The longest name accepted, counted in bytes without the extension. It has to live as long as
    // the table, which keeps a pointer to its characters as the expected selection.
    const std::string sixty(60, 'n');
    // One text serves all refusals of the name itself, including those it does not spell out: too
    // long, a trailing full stop or blank, a control byte.
    const std::string refused = "A replay's name cannot be empty or hold \\ / : * ? \" < > |.";
    const std::string taken   = "A replay of that name is already there.";
    const struct {
        const char*              what;
        std::vector<std::string> files;  // written, newest first
        const char*              chosen;
        std::string              text;
        std::string              status;  // empty: renamed
        std::vector<std::string> after;
        const char*              selected;
    } cases[] = {
        {"inside AutoSave it stays there",
         {"AutoSave/game.rep", "top.rep"},
         "game",
         "kept",
         "",
         {"AutoSave/kept.rep", "top.rep"},
         "kept"},
        {"a change of letter case alone",
         {"LastReplay.rep"},
         "LastReplay",
         "lastreplay",
         "",
         {"lastreplay.rep"},
         "lastreplay"},
        {"a capital extension becomes .rep", {"LOUD.REP"}, "LOUD", "quiet", "", {"quiet.rep"}, "quiet"},
        {"60 bytes are taken", {"short.rep"}, "short", sixty, "", {sixty + ".rep"}, sixty.c_str()},
        {"61 bytes are refused", {"short.rep"}, "short", sixty + "n", refused, {"short.rep"}, "short"},
        {"a slash", {"short.rep"}, "short", "up/down", refused, {"short.rep"}, "short"},
        {"a trailing full stop", {"short.rep"}, "short", "end.", refused, {"short.rep"}, "short"},
        {"a trailing blank", {"short.rep"}, "short", "end ", refused, {"short.rep"}, "short"},
        {"a control byte", {"short.rep"}, "short", "tab\there", refused, {"short.rep"}, "short"},
        {"empty", {"short.rep"}, "short", "", refused, {"short.rep"}, "short"},
        {"onto another file", {"one.rep", "two.rep"}, "one", "two", taken, {"one.rep", "two.rep"}, "one"},
        {"onto a second file that differs in case alone",
         {"LastReplay.rep", "lastreplay.rep"},
         "LastReplay",
         "lastreplay",
         taken,
         {"LastReplay.rep", "lastreplay.rep"},
         "LastReplay"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so the full listing of files can be compared
        // afterwards.
        std::filesystem::remove_all(replays());
        std::filesystem::create_directories(replays());
        // The last case writes two names that differ in letter case alone, so the temporary folder
        // has to lie on a file system that tells them apart.
        for (const std::string& f : c.files) {
            // Each file carries its own name as the map title, which later shows whether a file
            // still holds its own bytes.
            put(f, Replay{.title = f});
        }
        replays_open(true);
        select(c.chosen);
        // Drops the line logged by the scan, so that what remains comes from the rename.
        front_lines.clear();
        // An earlier failure's text is no refusal of the dialog's.
        replays_screen().status = "That replay could not be started.";
        frames_.key('N');
        ASSERT_TRUE(replays_screen().rename_open) << c.what;
        // The dialog starts with the present name in its field. The new text therefore replaces
        // the field's content below; typing would add to it.
        EXPECT_EQ(replays_screen().rename_text, c.chosen) << c.what;
        EXPECT_EQ(replays_screen().status, "") << c.what;
        frames_.frame();
        EXPECT_TRUE(frames_.shown("rprenamedlg")) << c.what;
        replays_screen().rename_text = c.text;
        frames_.key(kEnter);
        EXPECT_EQ(files(), c.after) << c.what;
        EXPECT_EQ(replays_screen().status, c.status) << c.what;
        EXPECT_EQ(replays_screen().rename_open, !c.status.empty()) << c.what;
        EXPECT_EQ(selected_name(), c.selected) << c.what;
        if (c.status.empty()) {
            std::string old_name;
            for (const std::string& f : c.files) {
                // The case gives the name without folder or extension, while the log gives the
                // file as it was below the replays folder. The first case logs "AutoSave/game.rep
                // renamed kept".
                old_name = std::filesystem::path(f).stem() == c.chosen ? f : old_name;
            }
            EXPECT_EQ(front_lines, "replays: " + old_name + " renamed " + c.text + "\n") << c.what;
            // The entry's two forms of its place must be renewed together: the full path is used
            // to reach the file, and the relative name appears in the log.
            EXPECT_EQ(replays_selected()->path, replays() + replays_selected()->relative_name) << c.what;
        } else {
            EXPECT_EQ(front_lines, "") << c.what;
            // Each file written keeps its own bytes: none took another's place.
            for (const std::string& f : c.files) {
                PortReplayEntry probe;
                probe.path = replays() + f;
                replay_entry_read(probe);
                EXPECT_EQ(probe.map_title, f) << c.what;
            }
            // Escape closes the dialog and takes the refusal's text with it, so it does not linger
            // on the screen.
            frames_.key(kEscape);
            EXPECT_FALSE(replays_screen().rename_open) << c.what;
            EXPECT_EQ(replays_screen().status, "") << c.what;
        }
        replays_keep_selection();
    }
}

// The name's last letters and its Enter may come in one frame, as they do when the frames are slow: the
// replay takes the whole name.
TEST_F(ReplaysScreen, TheEnterOfTheFrameOfTheLastLettersRenamesToTheWholeName) {
    put("short.rep", Replay{.title = "short.rep"});
    replays_open(true);
    select("short");
    frames_.key('N');
    ASSERT_TRUE(replays_screen().rename_open);
    frames_.frame();
    // Stands for letters typed in earlier frames. The "g" shares the frame of the Enter, and the
    // file must become long.rep, not lon.rep.
    replays_screen().rename_text = "lon";
    ui_frame_input().typed       = "g";
    frames_.key(kEnter);
    EXPECT_EQ(files(), std::vector<std::string>{"long.rep"});
    EXPECT_FALSE(replays_screen().rename_open);
    EXPECT_EQ(selected_name(), "long");
}

// Delete only opens the question. It stays open from frame to frame until the box answers, and the
// file is touched after that.
TEST_F(ReplaysScreen, DeleteAsksFirstThenSelectsTheNeighbourByPathAndRemovesOnlyScannedFiles) {
    const struct {
        const char*              what;
        std::vector<std::string> files;
        const char*              search;
        const char*              chosen;
        std::vector<std::string> after;
        const char*              selected;
    } cases[] = {
        {"a middle entry: the next one", {"a.rep", "b.rep", "c.rep"}, "", "b", {"a.rep", "c.rep"}, "c"},
        {"the last filtered entry: the one before",
         {"a.rep", "bx.rep", "cx.rep", "d.rep"},
         "x",
         "cx",
         {"a.rep", "bx.rep", "d.rep"},
         "bx"},
        {"the only entry: the scan's choice", {"only.rep"}, "", "only", {}, "(none)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(replays());
        std::filesystem::create_directories(replays());
        for (const std::string& f : c.files) {
            put(f);
        }
        replays_open(true);
        // With "x" the list holds bx and cx. Deleting cx, the last of them, must select bx and not
        // d, which follows in the folder but is filtered out.
        replays_screen().search = c.search;
        replays_apply_filters();
        select(c.chosen);
        frames_.key(kDelete);
        ASSERT_TRUE(replays_screen().delete_asked) << c.what;
        // The question has already been put in the frame of the key itself. It names the replay in
        // the title and the file with its extension in the text.
        EXPECT_EQ(box_asked,
                  "Delete " + std::string(c.chosen) + "? | The file " + c.chosen + ".rep is deleted. | DC")
            << c.what;
        // No answer yet keeps the question and the file; Cancel closes it.
        frames_.frame();
        EXPECT_TRUE(replays_screen().delete_asked) << c.what;
        // The second of the hotkeys "DC", Cancel.
        box_answer = 1;
        frames_.frame();
        EXPECT_FALSE(replays_screen().delete_asked) << c.what;
        EXPECT_EQ(files().size(), c.files.size()) << c.what;
        // The first hotkey, Delete. It is set before the key is pressed, so the question meets its
        // answer at once, and the file must be gone by the end of the frame after the key.
        box_answer = 0;
        front_lines.clear();
        frames_.key(kDelete);
        frames_.frame();
        // Back to no answer, so the next case again sees the question stay open.
        box_answer = -1;
        EXPECT_FALSE(replays_screen().delete_asked) << c.what;
        EXPECT_EQ(files(), c.after) << c.what;
        EXPECT_EQ(selected_name(), c.selected) << c.what;
        EXPECT_EQ(front_lines, "replays: " + std::string(c.chosen) + ".rep deleted\n") << c.what;
        replays_keep_selection();
    }
    // An entry whose path leads out of the replays folder is never removed.
    std::filesystem::remove_all(replays());
    std::filesystem::create_directories(replays());
    put("inside.rep");
    const std::string outside = folder_.path() + "outside.rep";
    ASSERT_TRUE(replay_files::write(outside, Replay{}));
    replays_open(true);
    // Only the path is changed; the entry keeps its name and its place in the list. The deletion
    // is then called directly, without the question, so the check on the path alone must stop it.
    replays_screen().entries[static_cast<size_t>(replays_screen().selected)].path = outside;
    replays_delete_selected();
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(replays_screen().status, "That replay could not be deleted.");
}

// Ashen needs the expansion, which the screen is told is missing, and junk cannot be read. W and
// Enter are ignored without a message or a log line, unlike a replay that is tried and does not
// start.
TEST_F(ReplaysScreen, WatchingAReplayThatCannotPlayDoesNothing) {
    put("ashen.rep", Replay{.expansion = true, .title = "Ashfall"});
    ASSERT_TRUE(replay_files::write_junk(replays() + "junk.rep"));
    replays_open(false);
    for (const char* name : {"ashen", "junk"}) {
        select(name);
        front_lines.clear();
        for (const int32_t key : {int32_t('W'), kEnter}) {
            frames_.key(key);
            EXPECT_EQ(replays_result(), kReplaysStay) << name;
            EXPECT_EQ(replays_screen().status, "") << name;
            EXPECT_EQ(front_lines, "") << name;
        }
        frames_.frame();
        // The button keeps its place on the screen even when there is nothing it can start.
        EXPECT_TRUE(frames_.shown("rpwatch")) << name;
    }
}

// A program on PATH that writes its arguments, one a line, to a file beside it once it has them all.
void fake_program(const std::string& folder, const std::string& name) {
    const std::string script = folder + name;
    // The lines go to a .part file that is then renamed, so a reader waiting for the .args name
    // cannot find half a list. mv is given by its full path because PATH holds just this folder
    // while the script runs. The folder's path must hold no single quote, since the script
    // encloses it in them.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << folder
                          << name << ".part'\n/bin/mv '" << folder << name << ".part' '" << folder << name
                          << ".args'\n";
    // The script must be executable to be run by name from PATH.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

// The program runs beside the test, so its output is waited for. The wait ends after 20 seconds
// even if the file does not appear, and the steady clock keeps that limit apart from changes to
// the system's time.
std::string wait_for_file(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    return read_text(path);
}

TEST_F(ReplaysScreen, ShowInFolderHandsTheFileToTheFileManagerElseTheFolderToTheOpener) {
    // Blanks and both kinds of quotes show that the name arrives whole, as part of one argument.
    const std::string name = "with blank \"and\" 'quotes'";
    put("Sub Folder/" + name + ".rep");
    replays_open(true);
    select(name);
    const std::string path   = replays() + "Sub Folder/" + name + ".rep";
    const char*       was    = std::getenv("PATH");
    // Copied because the pointer from getenv may no longer hold once setenv has changed the
    // variable.
    const std::string before = was != nullptr ? was : "";
    const struct {
        const char* what;
        const char* program;
        std::string args;
    } cases[] = {
        {"the file manager over D-Bus", "gdbus",
         "call\n--session\n--dest\norg.freedesktop.FileManager1\n--object-path\n/org/freedesktop/"
         "FileManager1\n"
         "--method\norg.freedesktop.FileManager1.ShowItems\n['" +
             replay_file_uri(path) + "']\n\n"},
        {"the opener on its folder", "xdg-open", replays() + "Sub Folder/\n"},
    };
    for (const auto& c : cases) {
        test_support::TempFolder bin;
        fake_program(bin.path(), c.program);
        // PATH becomes the one folder with the one program. In the second case gdbus cannot be
        // found there, which is what brings the opener into play.
        setenv("PATH", bin.path().c_str(), 1);
        frames_.key('F');
        setenv("PATH", before.c_str(), 1);
        // The file manager's expected text ends in an empty line because its last argument is an
        // empty string, which the script still prints as a line.
        EXPECT_EQ(wait_for_file(bin.path() + c.program + ".args"), c.args) << c.what;
    }
    // Slashes stay as they are, while blanks, quotes and the percent sign become codes. The single
    // quote matters most: the address stands between single quotes in the argument for gdbus, and
    // a bare one would end it early.
    EXPECT_EQ(replay_file_uri("/a b/\"q\"'s%.rep"), "file:///a%20b/%22q%22%27s%25.rep");
}

TEST_F(ReplaysScreen, TheSidePanelSizesThePictureAndListsPlayersAndDetails) {
    const struct {
        uint16_t w, h;
        float    box_w;
    } pictures[] = {{256, 128, 480}, {64, 128, 130}, {0, 128, 260}, {128, 0, 260}};
    // The picture is 260 high and as wide as the map's proportions ask, up to 480. 256 x 128 would
    // be 520 wide and is held to 480; 64 x 128 gives 130; a map with a zero side gets a square of
    // 260, so nothing is divided by zero.
    for (const auto& c : pictures) {
        std::filesystem::remove_all(replays());
        std::filesystem::create_directories(replays());
        put("map.rep", Replay{.map_width = c.w, .map_height = c.h});
        replays_open(true);
        frames_.frame();
        frames_.frame();
        const PortLayoutBox b = frames_.box("rppic");
        EXPECT_NEAR(b.w, ui_font_size(c.box_w), 1) << c.w << " x " << c.h;
        EXPECT_NEAR(b.h, ui_font_size(260), 1) << c.w << " x " << c.h;
        replays_keep_selection();
    }
    std::filesystem::remove_all(replays());
    std::filesystem::create_directories(replays());
    std::vector<Player> nine;
    for (uint32_t i = 0; i < 9; ++i) {
        // The third field makes P2, P7 and P8 computers and the rest humans.
        nine.push_back({"P" + std::to_string(i), 0, static_cast<uint8_t>(i >= 7 || i == 2 ? 1 : 2), 0, i});
    }
    put("nine.rep", Replay{.game_type = 10, .players = nine});
    std::vector<Player> eight(nine.begin(), nine.begin() + 8);
    put("eight.rep", Replay{.players = eight});
    replay_files::Bytes next = replay_files::own_rules();
    // Writes a revision one above this build's into otherwise ordinary rules, so that next.rep
    // differs from same.rep in the simulation it was made with.
    plat::write_le32(next.data() + kRuleRevisionAt, kSimulationRevision + 1);
    put("same.rep", Replay{.own = true, .title = "Ashfall"});
    put("next.rep", Replay{.own = true, .rules = next});
    ASSERT_TRUE(replay_files::write_junk(replays() + "junk.rep"));
    replays_open(true);
    const struct {
        const char* name;
        uint32_t    rows;
        std::string more;
    } players[] = {{"nine", 6, "and 3 more: 2 computers"}, {"eight", 8, ""}};
    // Eight players fill eight rows. With nine only six are listed, leaving P6, P7 and P8 for the
    // closing line: three more, two of them computers. P2 is a computer too but has a row, so it
    // is not counted there.
    for (const auto& c : players) {
        select(c.name);
        frames_.frame();
        frames_.frame();
        for (uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(frames_.shown("rpplayer", i), i < c.rows) << c.name << " " << i;
        }
        EXPECT_EQ(replay_more_players_text(*replays_selected()), c.more) << c.name;
    }
    // Selects the replay and returns the value of its Simulation detail, marked when it is a
    // warning. "(none)" means the replay has no such detail, as with nine, which is not one of the
    // program's own.
    const auto simulation = [&](const char* name) {
        select(name);
        for (const PortReplayDetail& d : replay_details(*replays_selected())) {
            if (d.label == "Simulation") {
                return d.value + (d.warning ? " (warning)" : "");
            }
        }
        return std::string("(none)");
    };
    // These texts spell out the revision, so a change of kSimulationRevision has to be followed
    // here.
    EXPECT_EQ(simulation("same"), "r24, as this build");
    EXPECT_EQ(simulation("next"), "r25, this build is r24 (warning)");
    EXPECT_EQ(simulation("nine"), "(none)");
    // An unreadable file: its name, no picture, players or details, and Watch there but disabled.
    select("junk");
    frames_.frame();
    frames_.frame();
    EXPECT_TRUE(replay_details(*replays_selected()).empty());
    EXPECT_FALSE(frames_.shown("rppic"));
    EXPECT_FALSE(frames_.shown("rpplayer", 0));
    EXPECT_TRUE(frames_.shown("rpverdict"));
    EXPECT_TRUE(frames_.shown("rpwatch"));
    // A click on the disabled button must leave the screen as it was.
    frames_.click("rpwatch");
    EXPECT_EQ(replays_result(), kReplaysStay);
}

TEST_F(ReplaysScreen, TheSideScrollStopsAtItsLimitAndANewSelectionStartsAtTheTop) {
    std::vector<Player> many;
    for (uint32_t i = 0; i < 8; ++i) {
        many.push_back({"P" + std::to_string(i), 0, 2, 0, i});
    }
    put("long.rep", Replay{.own = true, .players = many});
    put("other.rep");
    replays_open(true);
    select("long");
    PortReplaysScreen& s = replays_screen();
    frames_.frame();
    frames_.frame();
    // If the panel's content fitted its room the limit would be zero, and the scrolling below
    // would prove nothing.
    ASSERT_GT(s.side_scroll_limit, 0);
    const PortLayoutBox body = frames_.box("rpsidebody");
    // Forty turns of the wheel with the pointer in the middle of the panel, meant to go well
    // beyond the limit. The scroll must end exactly on it.
    for (int i = 0; i < 40; ++i) {
        ui_frame_input().wheel = -120;
        frames_.frame(body.x + body.w / 2, body.y + body.h / 2);
    }
    ui_frame_input().wheel = 0;
    EXPECT_FLOAT_EQ(s.side_scroll, s.side_scroll_limit);
    select("other");
    // The selection itself resets the scroll; no frame has been laid out since.
    EXPECT_EQ(s.side_scroll, 0);
}

TEST_F(ReplaysScreen, TheListScrollsOnlyPastItsRoomAndShowsUnreadableRowsAndWhatIsEmpty) {
    for (int i = 0; i < 3; ++i) {
        put("r" + std::to_string(i) + ".rep");
    }
    replays_open(true);
    PortReplaysScreen& s = replays_screen();
    frames_.frame();
    frames_.frame();
    // The three rows must fit with room to spare, otherwise the wheel would have something to
    // scroll.
    ASSERT_GE(s.rows_per_page, 10);
    const PortLayoutBox list = frames_.box("rplist");
    ui_frame_input().wheel   = -360;
    frames_.frame(list.x + list.w / 2, list.y + list.h / 2);
    ui_frame_input().wheel = 0;
    EXPECT_EQ(s.first_row, 0);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(frames_.shown("rprow", i)) << i;
    }
    replays_keep_selection();
    std::filesystem::remove_all(replays());
    std::filesystem::create_directories(replays());
    for (int i = 0; i < 40; ++i) {
        put("r" + std::to_string(10 + i) + ".rep");
    }
    ASSERT_TRUE(replay_files::write_junk(replays() + "junk.rep"));
    // Ten seconds newer than the base time and so newer than every file from put. This places the
    // unreadable file first in the list, where opening selects it.
    ASSERT_TRUE(replay_files::set_write_time(replays() + "junk.rep", kBaseTime + 10));
    replays_open(true);
    frames_.frame();
    frames_.frame();
    const int32_t rows = s.rows_per_page;
    // Forty replays and the junk file make 41 entries. They must not all fit, or Page Down would
    // have nothing to scroll.
    ASSERT_LT(rows, 41);
    EXPECT_EQ(selected_name(), "junk");
    EXPECT_TRUE(frames_.shown("rpmark", static_cast<uint32_t>(s.selected)));
    // The mark belongs to unreadable rows; the next row down is a readable replay and has none.
    EXPECT_FALSE(frames_.shown("rpmark", static_cast<uint32_t>(s.filtered[1])));
    // Page Down past the last row shown: the selected row becomes the last one shown.
    frames_.key(34);
    frames_.frame();
    // The selection moves from row 0 by one page. With 12 rows, for instance, it lands on row 12
    // while rows 0 to 11 are shown, so the list moves by one and shows 1 to 12.
    EXPECT_EQ(s.first_row, 1);
    EXPECT_TRUE(frames_.shown("rprow", static_cast<uint32_t>(s.selected)));
    EXPECT_FALSE(frames_.shown("rprow", static_cast<uint32_t>(s.filtered[0])));
    // Any filter change goes back to the top; a filter that hides all keeps the bar and the head.
    s.search_focused = true;
    // Leaves r40 to r49 listed, with the first of them at the top again.
    frames_.type("r4");
    EXPECT_EQ(s.first_row, 0);
    s.search_focused = true;
    // Added to what the field already holds, this makes "r4zz", which matches no file.
    frames_.type("zz");
    frames_.frame();
    EXPECT_TRUE(s.filtered.empty());
    EXPECT_TRUE(frames_.shown("rpempty"));
    EXPECT_TRUE(frames_.shown("rpfilters"));
    EXPECT_TRUE(frames_.shown("rphead"));
    EXPECT_TRUE(frames_.shown("rpsearch"));
}

}  // namespace

namespace {

// The replays have no map, so a try to watch one reaches the start and fails there. That failure
// leaves a log line and a status, which tells a click that starts from one that merely selects.
TEST_F(ReplaysScreen, AClickSelectsARowAndASecondClickWatchesIt) {
    put("first.rep");
    put("second.rep");  // no map: it does not start
    replays_open(true);
    frames_.frame();
    frames_.frame();
    // Row boxes are numbered by entry index, so the second place in the list is translated first.
    const uint32_t second = static_cast<uint32_t>(replays_screen().filtered[1]);
    frames_.click("rprow", second);
    EXPECT_EQ(selected_name(), "second");
    // The first click selects and tries nothing, though the row was not selected before.
    EXPECT_EQ(front_lines.find("did not start"), std::string::npos);
    front_lines.clear();
    frames_.click("rprow", second);
    // The second click on the same row tries to watch it. The failure keeps the user on this
    // screen with the reason in status.
    EXPECT_EQ(front_lines, "replays: second.rep did not start\n");
    EXPECT_EQ(replays_screen().status, "That replay could not be started.");
    EXPECT_EQ(replays_result(), kReplaysStay);
    // The next selection clears the failure.
    frames_.key(38);
    EXPECT_EQ(selected_name(), "first");
    EXPECT_EQ(replays_screen().status, "");
}

}  // namespace
