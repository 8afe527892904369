// The Load Game and Save Game dialog over a save folder each test makes: the header fields a file gives
// (keys in any case, 0x1A, long lines, NULs, lines past the 24th, files that do not open), which files are
// listed and in what order, the tabs and subtitles, the name field's filter, the rows shown, the keys of
// each mode, the name checks before a save is asked for, deleting the last and the only row, and the
// dialog laid out by the kit with its clicks and confirmation boxes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/saveload.h"
#include "engine/net/game_settings.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_loadsave.h"
#include "port/start/port_layers.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_input.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"

namespace {

// SetUp puts this name into local_player_name and asks for its save folder, so the dialog and the
// tests look in the same place. A test that writes another name there sends the dialog to another
// folder while folder_ still points here.
constexpr const char* kPlayer = "Tester";

// Milliseconds that the kit reads as the time of a click. They move only in click(), so the gap
// between two clicks is exact and does not depend on how long a frame takes. The value carries
// over from test to test and only grows.
uint64_t fake_ms = 0;
uint64_t read_fake_ms() {
    return fake_ms;
}

// Binary mode and a std::string keep "\r\n", 0x1A and NUL bytes exactly as given. The stream
// closes when the function returns, so a set_time() after it is not undone by a late write.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Sets the file's last write to whole seconds since 1970.
void set_time(const std::string& path, int64_t seconds) {
    // The first entry is the access time and the second the modification time. The saves are
    // ordered by the second.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Gives nine lines, well inside the 24 that are read, with a colon and two spaces between key and
// value. The closing 0x1A is the mark that ends the text header; a file without it is listed by
// the dialog but refused when loaded.
std::string header(const std::string& type, const std::string& title, const std::string& path) {
    return "****\r\n** Dunmarrow\r\n****\r\n\r\n  Filename:  x\r\n   Players:  Tester\r\n Game Type:  " +
           type + "\r\n KXM Title:  " + title + "\r\n  KXM Path:  " + path + "\r\n\x1A";
}

// A file the engine lists as a save: the text header, then the format word and the game record.
void write_save(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    const uint32_t word = kSaveFormatWord;
    std::fwrite(&word, 4, 1, file);
    // The record is zero but for its first two bytes, the engine mark with its low byte first. No
    // sections follow the record, so such a file is good enough to be listed, yet a full load of
    // it fails; the failed front-end load test relies on that.
    uint8_t record[kSavedRecordSize] = {};
    record[0]                        = uint8_t(kSaveEngineMark & 0xFF);
    record[1]                        = uint8_t(kSaveEngineMark >> 8);
    EXPECT_NE(write_compressed_block(record, sizeof record, file), 0u);
    std::fclose(file);
}

class LoadSave : public ::testing::Test {
protected:
    // The dialog, the kit and the engine keep their state in globals shared by the whole test
    // program, so each test starts by resetting them. The player name and the two game flags are
    // copied before they are overwritten, for TearDown to put back.
    void SetUp() override {
        set_ui_click_clock(&read_fake_ms);
        ui_frame_input() = {};
        ui_layout_reset();
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
        load_save_reset();
        ASSERT_EQ(kovel_set_base_path(base_.path().c_str()), 1);
        std::memcpy(saved_name_, local_player_name, sizeof saved_name_);
        std::snprintf(local_player_name, sizeof local_player_name, "%s", kPlayer);
        saved_multiplayer_ = multiplayer_game;
        saved_expansion_   = expansion_mode;
        multiplayer_game   = false;
        expansion_mode     = 0;
        char folder[260];
        ASSERT_EQ(save_folder_path(kPlayer, folder, sizeof folder, false), 1);
        // The tests append file names to folder_ with no separator between, so the path has to end
        // in one.
        folder_ = plat::classic_to_native(folder);
        ASSERT_TRUE(plat::create_directories(folder_));
    }
    // Runs even when an ASSERT stops SetUp, and before base_ is destroyed, so the base path is let
    // go while the folder still exists. program_state is not restored here: a test that changes it
    // has to put it back itself.
    void TearDown() override {
        load_save_reset();
        kovel_set_base_path("");
        std::memcpy(local_player_name, saved_name_, sizeof saved_name_);
        multiplayer_game = saved_multiplayer_;
        expansion_mode   = saved_expansion_;
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
    }
    // A save of the current kind with a header and a time.
    std::string save(const std::string& name, int64_t seconds, const std::string& type = "Melee",
                     const std::string& title = "Fen Crossing", const std::string& map = "maps\\x.kxm") {
        const std::string path = folder_ + name + ".sng";
        write_save(path, header(type, title, map));
        // The time is set after the writing, which would otherwise leave the current time on the
        // file and upset the order of the list.
        set_time(path, seconds);
        return path;
    }
    // Gives the whole list in its order, whatever tab is chosen: a campaign save is still named
    // here while the skirmish tab shows no row.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const SaveEntry& e : load_save_state().entries) {
            out.push_back(e.name);
        }
        return out;
    }
    // One kit frame of the dialog with the keys, the pointer and its button.
    void frame(float px = 0, float py = 0, bool pressed = false, bool released = false,
               std::vector<int32_t> keys = {}, std::string typed = {}) {
        test_support::set_frame_input(px, py, pressed, released, std::move(keys), std::move(typed));
        ui_frame_reset();
        ui_draw_begin(1920, 1080);
        // The button counts as down in the frame of the press and in those after it until a
        // release. For press, plain frame, release this passes true, true, false.
        ui_begin_frame(px, py, pressed || (!released && held_));
        front_layout_begin(nullptr);
        PortUiElement root = ui_decl("root", 0);
        root.layout.width  = ui_grow();
        root.layout.height = ui_grow();
        ui_open(root);
        // The keys are handled before the dialog is laid out, so what a key changes is already in
        // this frame's layout.
        load_save_keys();
        load_save_dialog();
        ui_close();
        front_layout_end();
        ui_end_layout();
        held_ = pressed || (held_ && !released);
        ui_input_clear();
    }
    // Answers from the last layout. After a test changes the dialog's state directly it has to run
    // a frame before asking.
    bool shown(const char* name, uint32_t index = 0) { return ui_element_box(ui_id(name, index)).found; }
    // Hover, press and release over the element of the last layout.
    void click(const char* name, uint32_t index = 0, uint64_t after_ms = 1000) {
        // The clock moves once, before the three frames, so two clicks lie exactly after_ms apart.
        // The default of 1000 keeps separate clicks from counting as a double click; a test that
        // wants one passes a smaller gap.
        fake_ms += after_ms;
        const PortLayoutElementData d = ui_element_box(ui_id(name, index));
        ASSERT_TRUE(d.found) << name << " " << index;
        const float x = d.box.x + d.box.w / 2, y = d.box.y + d.box.h / 2;
        frame(x, y);
        frame(x, y, true, false);
        frame(x, y, false, true);
    }
    // Sends a key code without any text. The codes used are 13 for Enter, 27 for Escape, 38 for
    // Up, 40 for Down and the capital letter for a letter key.
    void key(int32_t code) { frame(0, 0, false, false, {code}); }

    test_support::TestDataFolder data_;
    // Holds the save folder and, beside it, the scratch files of some tests, which are outside the
    // save folder and so do not turn up in the list.
    test_support::TempFolder     base_;
    std::string                  folder_;

private:
    // The starting values matter when SetUp stops before its copies are made: TearDown still runs
    // and copies these back.
    char    saved_name_[sizeof local_player_name] = {};
    bool    saved_multiplayer_                    = false;
    uint8_t saved_expansion_                      = 0;
    // Whether the pointer's button was still down at the end of the last frame.
    bool    held_                                 = false;
};

TEST_F(LoadSave, HeaderFieldsOfOneFile) {
    // The key and its separator "KXM Title:  " take 12 bytes, so 499 letters fill the first 511
    // exactly. "Game Type:  Tail" then starts the next piece and is read as a line of its own.
    const std::string long_title(511 - 12, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        std::string title, type;
        bool        campaign;
    };
    // A case that expects an empty field shows that its line was not taken for a key. The NUL case
    // gives its length, 12 for the key, 5 for the value and 2 for the line end, because a
    // std::string made from a plain literal would stop at the NUL.
    const Case cases[] = {
        {"the engine's own header", header("Melee", "Fen Crossing", "Campaign\\Ash\\one.kxm"), "Fen Crossing",
         "Melee", true},
        {"a campaign path in any case", "KXM Path:  cAmPaIgN\\x.kxm\r\n", "", "", true},
        {"a path that only holds campaign", "KXM Path:  maps\\Campaign\\x.kxm\r\n", "", "", false},
        {"keys compare with case", "kxm title:  x\r\ngame type:  Melee\r\n", "", "", false},
        {"a key with a single space", "Game Type: Melee\r\nKXM Title:x\r\n", "", "", false},
        {"leading spaces of a key go, trailing blanks of a line too", "    KXM Title:  x  \r\n\r\n", "x", "",
         false},
        {"a later line of a key wins", "KXM Title:  one\nKXM Title:  two\n", "two", "", false},
        {"0x1A ends the header, its own line too",
         "KXM Title:  a\n\x1AGame Type:  b\nKXM Path:  campaign\\\n", "a", "", false},
        {"a line of 600 bytes is read as 511 and the rest",
         "KXM Title:  " + long_title + "Game Type:  Tail\r\n", long_title, "Tail", false},
        {"a NUL inside a line is read past", std::string("KXM Title:  ab\0cd\r\n", 19),
         std::string("ab\0cd", 5), "", false},
        {"no end of line at the end", "Game Type:  Melee", "", "Melee", false},
        {"the value holds further separators", "KXM Title:  a:  b\n", "a:  b", "", false},
        {"an empty file", "", "", "", false},
    };
    for (const Case& c : cases) {
        const std::string path = base_ / "one.sng";
        write_file(path, c.bytes);
        const SaveHeaderFields f = read_save_header_fields(path);
        EXPECT_EQ(f.title, c.title) << c.what;
        EXPECT_EQ(f.game_type, c.type) << c.what;
        EXPECT_EQ(f.campaign, c.campaign) << c.what;
    }
    std::string many;
    for (int i = 0; i < 23; ++i) {
        many += "Filler:  " + std::to_string(i) + "\r\n";
    }
    write_file(base_ / "many.sng", many + "KXM Title:  24th\r\nGame Type:  25th\r\n");
    const SaveHeaderFields f = read_save_header_fields(base_ / "many.sng");
    EXPECT_EQ(f.title, "24th") << "the 24th line is read";
    EXPECT_EQ(f.game_type, "") << "the 25th is not";
    // A file that is not there gives the same empty fields as an empty file, with no error to
    // handle.
    const SaveHeaderFields none = read_save_header_fields(base_ / "absent.sng");
    EXPECT_TRUE(none.title.empty() && none.game_type.empty() && !none.campaign);
}

TEST_F(LoadSave, TheFolderIsListedNewestFirstEqualTimesByName) {
    // The saves are made in another order than the one expected, so neither the order of creation
    // nor the names alone could give the right list.
    save("old", 1000);
    save("newest", 3000);
    save("b same", 2000);
    save("a same", 2000);
    write_file(folder_ + "COPIED.SNG", "Game Type:  Slaughter\n");
    set_time(folder_ + "COPIED.SNG", 1500);
    write_file(folder_ + ".hidden.sng", "");
    set_time(folder_ + ".hidden.sng", 500);
    write_file(folder_ + "my.long.name.sng", "");
    set_time(folder_ + "my.long.name.sng", 400);
    // These two keep the current time and would head the list if they were taken in, so a wrong
    // extension let through shows at once.
    write_file(folder_ + "expansion.snx", "");
    write_file(folder_ + "replay.rep", "");
    ASSERT_TRUE(plat::create_directories(folder_ + "folder.sng"));
    // A file that cannot be opened (a link to nothing) is still listed, as a skirmish without type or title.
    std::filesystem::create_symlink(folder_ + "nowhere", folder_ + "broken.sng");
    // A pipe named like a save is listed without being read, so the scan never waits on it.
    ASSERT_EQ(::mkfifo((folder_ + "pipe.sng").c_str(), 0644), 0);

    scan_saves();
    // Only the last extension is cut, which leaves "my.long.name" and ".hidden" whole. The link
    // and the pipe both have the time 0, so they come last and stand by name.
    EXPECT_EQ(names(), (std::vector<std::string>{"newest", "a same", "b same", "COPIED", "old", ".hidden",
                                                 "my.long.name", "broken", "pipe"}));
    // A reference to the dialog's own vector, so after a later scan or opening it shows the new
    // entries rather than the ones found here.
    const std::vector<SaveEntry>& e = load_save_state().entries;
    EXPECT_EQ(e[0].path, folder_ + "newest.sng");
    // Times are kept in nanoseconds. The 64-bit cast is needed because 3000 times 1000000000 does
    // not fit in an int.
    EXPECT_EQ(e[0].last_write, int64_t(3000) * 1000000000);
    EXPECT_EQ(e[3].game_type, "Slaughter");
    EXPECT_EQ(save_subtitle(e[7]), "Skirmish");
    // The engine counts the four files written by save(): "newest", "a same", "b same" and "old".
    // The others have no end of header and no record behind it, though the dialog lists them.
    EXPECT_EQ(list_saved_games(nullptr, nullptr), 4) << "the engine's list passes the pipe by too";
    open_load_dialog_front();
    // Row 8 is the pipe. A front-end load runs at once inside load_selected_save() and leaves its
    // message there, with no request to carry out.
    select_save(8);
    load_selected_save();
    EXPECT_EQ(load_save_state().message, "That save could not be loaded: the file is not a regular file.");
    EXPECT_EQ(e[7].last_write, 0);

    // The expansion's kind lists its own extension only.
    expansion_mode = 1;
    scan_saves();
    EXPECT_EQ(names(), (std::vector<std::string>{"expansion"}));
}

TEST_F(LoadSave, SavedTimesAreTheFilesLocalTimes) {
    struct Case {
        int64_t seconds;
        long    nanoseconds;
    };
    // The text stops at minutes and must cut rather than round: 1735689599.5 is half a second
    // before midnight UTC at the end of a year, and rounding up would change the minute, the day
    // and the year. The fourth day of 1970 checks that a day of one digit has no leading zero.
    const Case cases[] = {{1700000000, 0}, {1700000059, 999999999}, {1735689599, 500000000}, {86400 * 3, 1}};
    for (const Case& c : cases) {
        const std::string path     = save("t", 0);
        // Set here rather than by set_time(), which takes whole seconds only. Saving again under
        // the same name keeps the list at one entry.
        struct timespec   times[2] = {{c.seconds, c.nanoseconds}, {c.seconds, c.nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        scan_saves();
        ASSERT_EQ(load_save_state().entries.size(), 1u);
        // The expected text comes from the system's date command, which uses the local time zone
        // as the dialog must. LC_ALL=C fixes the month names to English whatever the machine's
        // language.
        const std::string want = test_support::shell_line("LC_ALL=C date -d @" + std::to_string(c.seconds) +
                                                          " '+%-d %b %Y, %H:%M'");
        EXPECT_EQ(save_time_text(load_save_state().entries[0]), "Saved " + want) << c.seconds;
    }
}

TEST_F(LoadSave, RowsAreDrawnInTheirColours) {
    save("a", 3000);
    save("b", 2000);
    save("c", 1000);
    open_load_save_in_game(false);
    select_save(1);
    // Counts the items of the last frame drawn in one colour and opacity. The tolerance of 0.001
    // is below one step of an 8-bit channel, about 0.004, so neighbouring colours are told apart
    // while float rounding is let through. A frame has to run before each new count.
    const auto count = [](uint32_t rgb, float alpha) {
        const PortColour    want  = rgb_colour(rgb, alpha);
        int32_t             n     = 0;
        int32_t             total = 0;
        const PortDrawItem* items = draw_items(&total);
        for (int32_t i = 0; i < total; ++i) {
            const float* c = items[i].color;
            n += std::fabs(c[0] - want.r) < 1e-3f && std::fabs(c[1] - want.g) < 1e-3f &&
                         std::fabs(c[2] - want.b) < 1e-3f && std::fabs(c[3] - want.a) < 1e-3f
                     ? 1
                     : 0;
        }
        return n;
    };
    frame();
    frame();
    EXPECT_EQ(count(0x124070, 0.60f), 1) << "the selected row";
    EXPECT_EQ(count(0x081E38, 0.55f), 2) << "the other rows";
    EXPECT_GE(count(0x9ED7FF, 1), 1) << "the selected row's border";
    // Other items may use the message's colour, so the count before the message is taken as the
    // base.
    const int32_t               without_message = count(0xFFE490, 1);
    const PortLayoutElementData row             = ui_element_box(ui_id("lgrow", 2));
    ASSERT_TRUE(row.found);
    // Row 2 is neither the selected one nor the one above it, so pointing at it moves exactly one
    // row from the plain colour to the bright one: from 1 and 2 to 2 and 1.
    frame(row.box.x + 5, row.box.y + 5);
    frame(row.box.x + 5, row.box.y + 5);
    EXPECT_EQ(count(0x124070, 0.60f), 2) << "the row under the pointer too";
    EXPECT_EQ(count(0x081E38, 0.55f), 1);
    load_save_state().message = "That save could not be loaded.";
    frame();
    // The sentence has 25 letters and stops besides its blanks; asking for 20 more items leaves
    // some room in how they are drawn.
    EXPECT_GE(count(0xFFE490, 1), without_message + 20) << "the message's glyphs";
}

TEST_F(LoadSave, NoFolderMeansNoEntries) {
    // This save lies in the usual player's folder, so an empty list below shows that the folder is
    // looked up again from the name at each opening.
    save("one", 1000);
    struct Case {
        const char* what;
        const char* player;
    };
    const Case cases[] = {{"a name of 25 characters", "abcdefghijklmnopqrstuvwxy"},
                          {"a name whose folder does not exist", "Nobody"}};
    for (const Case& c : cases) {
        std::snprintf(local_player_name, sizeof local_player_name, "%s", c.player);
        open_load_save_in_game(false);
        EXPECT_TRUE(load_save_state().entries.empty()) << c.what;
        frame();
        EXPECT_TRUE(shown("lgempty")) << c.what;
        EXPECT_TRUE(shown("lghelp")) << c.what;
        EXPECT_FALSE(shown("lgrow", 0)) << c.what;
    }
}

TEST_F(LoadSave, TabsAndSubtitles) {
    std::vector<SaveEntry> entries(4);
    entries[0] = {"", "c1", "Title", "Melee", true, 0};
    entries[1] = {"", "s1", "Fen Crossing", "Melee", false, 0};
    entries[2] = {"", "s2", "", "", false, 0};
    entries[3] = {"", "s3", "Only Title", "", false, 0};
    // The result holds positions in the full list, not copies, so a row of a tab leads back to its
    // entry. Tab 0 takes everything, 1 the campaign saves and 2 the rest.
    EXPECT_EQ(filter_saves_by_tab(entries, 0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(filter_saves_by_tab(entries, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(filter_saves_by_tab(entries, 2), (std::vector<int32_t>{1, 2, 3}));
    // A campaign save shows neither its type nor its title, though both are set here. For a
    // skirmish the type comes before the title, and an empty part goes together with its
    // separator.
    EXPECT_EQ(save_subtitle(entries[0]), "Campaign");
    EXPECT_EQ(save_subtitle(entries[1]), "Skirmish \xC2\xB7 Melee \xC2\xB7 Fen Crossing");
    EXPECT_EQ(save_subtitle(entries[2]), "Skirmish");
    EXPECT_EQ(save_subtitle(entries[3]), "Skirmish \xC2\xB7 Only Title");
}

TEST_F(LoadSave, TypedNamesAreFiltered) {
    struct Case {
        const char* typed;
        // Whether the name field is empty before this text arrives. Leading blanks are dropped
        // only then.
        bool        empty;
        const char* kept;
    };
    // In " \xC3\xA9 x" the first blank goes, then both bytes of the accented letter, and the name
    // is still empty at the second blank, so that goes too and "x" is left. The filter lets ".."
    // pass; whether a name can be a file is checked later, when the request is run.
    const Case cases[] = {
        {"  alpha", true, "alpha"},
        {"  alpha", false, "  alpha"},
        {"a b ", true, "a b "},
        {"   ", true, ""},
        {"a\\b/c:d*e?f\"g<h>i|j", true, "abcdefghij"},
        {"caf\xC3\xA9", true, "caf"},
        {" \xC3\xA9 x", true, "x"},
        {"..", true, ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter_typed_name(c.typed, c.empty), c.kept) << c.typed;
    }
}

TEST_F(LoadSave, RowsShownKeepTheSelectionInView) {
    struct Case {
        float   height;
        bool    save;
        int32_t rows;
    };
    // The same height holds one row fewer when saving. Where not even one row would fit, one is
    // still given, so the selection has a place to be shown.
    const Case cases[] = {{925, false, 8}, {925, true, 7}, {300, false, 1}, {100, true, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(load_save_row_room(c.height, c.save), c.rows) << c.height << " " << c.save;
    }
    // The first row is the selection minus the rows shown plus one, but not below 0. With 8 rows,
    // selection 8 gives 1 and selection 20 gives 13.
    EXPECT_EQ(load_save_first_row(-1, 8), 0);
    EXPECT_EQ(load_save_first_row(7, 8), 0);
    EXPECT_EQ(load_save_first_row(8, 8), 1);
    EXPECT_EQ(load_save_first_row(20, 8), 13);

    for (int i = 0; i < 20; ++i) {
        save("save " + std::to_string(100 + i), 1000 + i);
    }
    open_load_save_in_game(false);
    frame();
    EXPECT_TRUE(shown("lgrow", 0));
    // With room for 8 rows, selection 15 starts the view at 15 - 8 + 1 = 8, so rows 8 to 15 are
    // laid out. The index of a row is its place in the list, not on the screen.
    load_save_state().selection = 15;
    frame();
    EXPECT_FALSE(shown("lgrow", 7)) << "rows above the first shown one are not laid out";
    EXPECT_TRUE(shown("lgrow", 8));
    EXPECT_TRUE(shown("lgrow", 15));
}

TEST_F(LoadSave, OpeningResetsAllButTheLastSaveName) {
    save("one", 1000);
    // The state is one object that openings change in place, so this reference stays good through
    // the whole test. The fields get stale values first, so that a field left alone by the opening
    // shows.
    LoadSaveDialog& d = load_save_state();
    d.last_save_name  = "kept";
    d.loaded          = true;
    d.message         = "old";
    d.tab             = 2;
    open_load_save_in_game(true);
    EXPECT_TRUE(d.open);
    EXPECT_FALSE(d.loaded);
    EXPECT_EQ(d.mode, kLoadSaveGameSave);
    // Saving starts with no row chosen and the last save's name in the field; loading, further
    // down, starts on the first row.
    EXPECT_EQ(d.selection, -1);
    EXPECT_EQ(d.name, "kept");
    EXPECT_EQ(d.tab, 0);
    EXPECT_TRUE(d.message.empty());
    open_load_dialog_front();
    EXPECT_EQ(d.mode, kLoadSaveFrontLoad);
    EXPECT_EQ(d.selection, 0);
    EXPECT_EQ(d.last_save_name, "kept");
    close_load_save_dialog();
    EXPECT_FALSE(is_load_save_open());
    EXPECT_FALSE(load_save_keys()) << "a closed dialog leaves the keys to its caller";
}

TEST_F(LoadSave, SavingChecksTheNameFirst) {
    save("alpha", 1000);
    LoadSaveDialog& d = load_save_state();
    struct Case {
        const char* what;
        const char* name;
        bool        replace;
        int32_t     request;
        const char* pending;
    };
    const Case cases[] = {
        {"an empty name does nothing", "", false, kLoadSaveNoRequest, ""},
        {"blanks alone do nothing", "   ", false, kLoadSaveNoRequest, ""},
        {"a listed name in another case asks first", "Alpha", true, kLoadSaveNoRequest, "Alpha"},
        {"trailing blanks are cut", "beta  ", false, kLoadSaveAskSave, "beta"},
    };
    for (const Case& c : cases) {
        // Opening again clears the question, the request and the pending name, so no case sees
        // what the one before it left.
        open_load_save_in_game(true);
        d.name = c.name;
        // Writes no file. It either opens the question or leaves a request with the name to use,
        // which run_load_save_request() acts on later.
        save_under_name();
        EXPECT_EQ(d.confirm_replace, c.replace) << c.what;
        EXPECT_EQ(d.request, c.request) << c.what;
        EXPECT_EQ(d.pending_name, c.pending) << c.what;
    }

    // The engine's checks before anything is sent: a name that is no file, and the room of 128.
    open_load_save_in_game(true);
    // The request is set by hand, past save_under_name(), so that the checks made when it is run
    // are the ones tested.
    d.pending_name = ".hidden";
    d.request      = kLoadSaveAskSave;
    EXPECT_FALSE(run_load_save_request());
    EXPECT_EQ(d.message, "A file cannot be named that. Try another name.");
    EXPECT_TRUE(d.open);
    // "alpha" exists on disk. A plain save request for it must turn into the question rather than
    // write over the file; a confirmed replacement has a request of its own.
    d.pending_name = "alpha";
    d.request      = kLoadSaveAskSave;
    EXPECT_FALSE(run_load_save_request());
    EXPECT_TRUE(d.confirm_replace) << "the engine found the name: the question opens";
    EXPECT_EQ(d.request, kLoadSaveNoRequest);
    EXPECT_FALSE(run_load_save_request()) << "no request: nothing";
}

TEST_F(LoadSave, The128SavesRefuseANewName) {
    for (int i = 0; i < kSaveListRoom; ++i) {
        save("s" + std::to_string(i), 1000 + i);
    }
    open_load_save_in_game(true);
    LoadSaveDialog& d = load_save_state();
    d.name            = "one more";
    // The dialog's own check looks at the name and not at the number of saves, so the request is
    // made. The refusal comes when it is run.
    save_under_name();
    ASSERT_EQ(d.request, kLoadSaveAskSave);
    ASSERT_EQ(list_saved_games(nullptr, nullptr), kSaveListRoom);
    EXPECT_FALSE(run_load_save_request());
    EXPECT_EQ(d.message, "The profile has 128 saved games, the most it keeps. Delete one to save another.");
    EXPECT_TRUE(d.open);
    EXPECT_EQ(::access((folder_ + "one more.sng").c_str(), F_OK), -1) << "nothing is written";
}

TEST_F(LoadSave, DeletingMovesTheSelectionUp) {
    save("first", 3000);
    save("second", 2000);
    save("last", 1000);
    open_load_save_in_game(false);
    LoadSaveDialog& d = load_save_state();
    // Row 2 is the last of three. With two left the selection has to drop to 1, or it would point
    // past the end of the list.
    select_save(2);
    d.confirm_delete = true;
    delete_selected_save();
    EXPECT_FALSE(d.confirm_delete);
    EXPECT_EQ(names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(d.selection, 1) << "the last row went: the new last row is selected";
    EXPECT_EQ(::access((folder_ + "last.sng").c_str(), F_OK), -1);
    select_save(0);
    delete_selected_save();
    EXPECT_EQ(d.selection, 0);
    delete_selected_save();
    EXPECT_EQ(d.selection, -1) << "the only row went: nothing is selected";
    EXPECT_TRUE(d.entries.empty());
    frame();
    EXPECT_TRUE(shown("lgempty"));

    // The listed file itself goes: a copied "A.SNG" (its extension in capitals) beside "a.sng" is deleted
    // alone, and "a.sng" after it; a file gone since the list was made keeps the dialog open with the
    // message.
    save("a", 2000);
    write_save(folder_ + "A.SNG", header("Melee", "Copied", "maps\\x.kxm"));
    // The later time puts the copy in row 0, ahead of "a.sng", so the deletion below is aimed at
    // the file in capitals.
    set_time(folder_ + "A.SNG", 3000);
    open_load_save_in_game(false);
    ASSERT_EQ(names(), (std::vector<std::string>{"A", "a"}));
    select_save(0);
    delete_selected_save();
    EXPECT_TRUE(d.message.empty()) << d.message;
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(::access((folder_ + "A.SNG").c_str(), F_OK), -1);
    EXPECT_EQ(::access((folder_ + "a.sng").c_str(), F_OK), 0) << "the save whose name differs in case stays";
    delete_selected_save();
    EXPECT_TRUE(d.entries.empty());
    EXPECT_EQ(::access((folder_ + "a.sng").c_str(), F_OK), -1);

    const std::string gone = save("gone", 1000);
    open_load_save_in_game(false);
    // The file goes after the list was made, so the row is still there to be chosen. The failed
    // deletion leaves the row and the selection in place beside its message.
    std::filesystem::remove(gone);
    select_save(0);
    delete_selected_save();
    EXPECT_EQ(d.message, "That save could not be deleted.");
    EXPECT_EQ(names(), (std::vector<std::string>{"gone"}));
    EXPECT_EQ(d.selection, 0);
    EXPECT_TRUE(d.open);
}

TEST_F(LoadSave, KeysOfEachMode) {
    save("a", 3000);
    save("b", 2000);
    LoadSaveDialog& d = load_save_state();
    open_load_save_in_game(false);
    frame();
    key(40);
    EXPECT_EQ(d.selection, 1);
    key(40);
    EXPECT_EQ(d.selection, 1) << "Down stops at the last row";
    key(38);
    key(38);
    EXPECT_EQ(d.selection, 0) << "Up stops at the first";
    key('D');
    EXPECT_TRUE(d.confirm_delete);
    // The open question holds back both commands and the arrows, so the selection cannot move to
    // another save before the deletion is confirmed.
    key('L');
    EXPECT_EQ(d.request, kLoadSaveNoRequest) << "with a question open the dialog's keys do nothing";
    key(40);
    EXPECT_EQ(d.selection, 0);
    // Escape closes the question alone; the dialog behind it needs another key.
    key(27);
    EXPECT_FALSE(d.confirm_delete);
    EXPECT_TRUE(d.open);
    // Over a game, loading leaves a request and the chosen name instead of loading here.
    key('L');
    EXPECT_EQ(d.request, kLoadSaveAskLoad);
    EXPECT_EQ(d.pending_name, "a");
    key('C');
    EXPECT_FALSE(d.open);

    open_load_save_in_game(true);
    frame();
    // Real typing brings both a key code and its text. When saving, the codes of C, D and L must
    // not close, delete or load, while the text goes into the name.
    frame(0, 0, false, false, {'C', 'D', 'L'}, "CDL");
    EXPECT_TRUE(d.open) << "letters typed into the name are no commands";
    EXPECT_FALSE(d.confirm_delete);
    EXPECT_EQ(d.name, "CDL");
    // The name already holds "CDL", so the blanks are kept; the backslash cannot be in a name and
    // is dropped, which leaves "CDL  xy".
    frame(0, 0, false, false, {}, "  x\\y");
    EXPECT_EQ(d.name, "CDL  xy");
    key(13);
    EXPECT_EQ(d.request, kLoadSaveAskSave);
    EXPECT_EQ(d.pending_name, "CDL  xy");
    key(27);
    EXPECT_FALSE(d.open);
}

// The last letters of a name and its Enter may come in one frame, as they do when the frames are slow: the
// save takes the whole name, and an Enter on an existing save's name asks first.
TEST_F(LoadSave, TheEnterOfTheFrameOfTheLastLettersSavesTheWholeName) {
    save("alpha", 3000);
    LoadSaveDialog& d = load_save_state();
    open_load_save_in_game(true);
    frame();
    frame(0, 0, false, false, {}, "bet");
    // The name is "bet" before this frame. Had Enter been handled before the text, the save would
    // be called "bet" instead of "beta".
    frame(0, 0, false, false, {13}, "a");
    EXPECT_EQ(d.request, kLoadSaveAskSave);
    EXPECT_EQ(d.pending_name, "beta");
    key(27);

    open_load_save_in_game(true);
    frame();
    frame(0, 0, false, false, {13}, "alpha");
    EXPECT_TRUE(d.confirm_replace) << "the save of that name is asked about first";
    EXPECT_EQ(d.pending_name, "alpha");
    EXPECT_EQ(d.request, kLoadSaveNoRequest);
}

TEST_F(LoadSave, ClicksSelectDeleteAndReplace) {
    save("alpha", 3000);
    // Its header path starts with "campaign\", which is what puts it in the campaign tab; the word
    // in its name has no part in it.
    save("Campaign one", 2000, "", "", "campaign\\Ash\\one.kxm");
    LoadSaveDialog& d = load_save_state();
    open_load_save_in_game(true);
    frame();
    EXPECT_FALSE(shown("lghelp")) << "no help text when saving";
    click("lgrow", 0);
    EXPECT_EQ(d.selection, 0);
    EXPECT_EQ(d.name, "alpha") << "a chosen row names the save";
    // The same button that loads in the other modes saves in this one. As the name is that of a
    // listed save, it opens the question first.
    click("lgload");
    EXPECT_TRUE(d.confirm_replace);
    EXPECT_EQ(d.pending_name, "alpha");
    // Lays the question out, since click() finds a button by the last layout. Button 0 confirms
    // and button 1 cancels.
    frame();
    click("dlgbtn", 1);
    EXPECT_FALSE(d.confirm_replace) << "Cancel closes the question";
    EXPECT_EQ(d.request, kLoadSaveNoRequest);
    click("lgload");
    frame();
    click("dlgbtn", 0);
    EXPECT_EQ(d.request, kLoadSaveAskReplace) << "Replace asks for the save over the old one";

    // Changing the tab drops the selection, because the same row number may stand for another save
    // there.
    click("lgtab", 1);
    EXPECT_EQ(d.tab, 1);
    EXPECT_EQ(d.selection, -1);
    click("lgtab", 2);
    // Row 0 of the skirmish tab is "alpha", the save that the deletion below must remove.
    click("lgrow", 0);
    click("lgdelete");
    EXPECT_TRUE(d.confirm_delete);
    frame();
    click("dlgbtn", 0);
    EXPECT_FALSE(d.confirm_delete);
    EXPECT_EQ(::access((folder_ + "alpha.sng").c_str(), F_OK), -1) << "Delete removed the file";
    EXPECT_EQ(names(), (std::vector<std::string>{"Campaign one"}));
    frame();
    EXPECT_TRUE(shown("lgempty")) << "the skirmish tab is empty now";
    click("lgclose");
    EXPECT_FALSE(d.open);
}

TEST_F(LoadSave, ADoubleClickActsOnTheRow) {
    save("a", 3000);
    save("b", 2000);
    LoadSaveDialog& d = load_save_state();
    struct Case {
        const char* what;
        bool        save;
        uint64_t    gap_ms;
        int32_t     request;
        bool        replace;
    };
    // Two clicks 200 ms apart act on the row, while 450 ms apart they merely select it twice. In
    // saving mode the double click goes through the same name check as the button and so ends in
    // the question.
    const Case cases[] = {
        {"loading, quickly", false, 200, kLoadSaveAskLoad, false},
        {"loading, too slowly", false, 450, kLoadSaveNoRequest, false},
        {"saving over the row, quickly", true, 200, kLoadSaveNoRequest, true},
    };
    for (const Case& c : cases) {
        open_load_save_in_game(c.save);
        frame();
        click("lgrow", 1);
        click("lgrow", 1, c.gap_ms);
        EXPECT_EQ(d.request, c.request) << c.what;
        EXPECT_EQ(d.confirm_replace, c.replace) << c.what;
        if (c.request == kLoadSaveAskLoad) {
            EXPECT_EQ(d.pending_name, "b") << c.what;
        }
        if (c.replace) {
            frame();
            // The key goes to the question and not to the dialog or the name field behind it,
            // where it would close the dialog or alter the name.
            key('C');
            EXPECT_FALSE(d.confirm_replace) << "the box's own C cancels";
            EXPECT_EQ(d.name, "b") << "the name stays as it was";
            EXPECT_TRUE(d.open);
        }
    }
}

TEST_F(LoadSave, BrokenSavesAreRefusedWithTheirReason) {
    const std::string text = header("Melee", "Fen Crossing", "maps\\x.kxm");
    // Builds the bytes of a save with a chosen format word and engine mark. The compressed block
    // can only be written to a file, so it goes through one outside the save folder and is read
    // back; without "whole" its second half is cut off.
    const auto        with = [&](uint32_t word, uint16_t mark, bool whole) {
        std::string bytes = text;
        bytes.append(reinterpret_cast<const char*>(&word), 4);
        uint8_t record[kSavedRecordSize] = {};
        record[0]                        = uint8_t(mark & 0xFF);
        record[1]                        = uint8_t(mark >> 8);
        const std::string scratch        = base_ / "scratch";
        std::FILE*        f              = std::fopen(scratch.c_str(), "wb");
        write_compressed_block(record, sizeof record, f);
        std::fclose(f);
        std::string block = test_support::read_text(scratch);
        if (!whole) {
            block.resize(block.size() / 2);
        }
        return bytes + block;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Each case damages one part and leaves those before it intact, so the reason told must be
    // that of the damaged part.
    const Case cases[] = {
        {"a text header without its end", "Game Type:  Melee\r\n", "no end of its text header"},
        {"a wrong format word", with(0x12340003, kSaveEngineMark, true), "format word"},
        {"another engine's record", with(kSaveFormatWord, 99, true), "another engine"},
        {"a record cut short", with(kSaveFormatWord, kSaveEngineMark, false), "short or damaged"},
    };
    LoadSaveDialog& d = load_save_state();
    for (const Case& c : cases) {
        // Both ways into a load are tried: at the front end load_selected_save() loads at once,
        // while over a game it leaves a request that run_load_save_request() must refuse.
        for (const int32_t mode : {kLoadSaveFrontLoad, kLoadSaveGameLoad}) {
            const std::string path = folder_ + "broken.sng";
            write_file(path, c.bytes);
            if (mode == kLoadSaveFrontLoad) {
                open_load_dialog_front();
            } else {
                open_load_save_in_game(false);
            }
            ASSERT_EQ(names(), (std::vector<std::string>{"broken"})) << c.what;
            select_save(0);
            load_selected_save();
            if (mode == kLoadSaveGameLoad) {
                EXPECT_EQ(d.request, kLoadSaveAskLoad) << c.what;
                EXPECT_FALSE(run_load_save_request()) << c.what;
            }
            EXPECT_TRUE(d.open) << c.what;
            EXPECT_FALSE(was_save_loaded()) << c.what;
            EXPECT_FALSE(is_restoring_saved_game()) << c.what;
            // A search from position 0 that finds the text at 0 means the message starts with it;
            // the reason may then stand anywhere behind it.
            EXPECT_EQ(d.message.rfind("That save could not be loaded: ", 0), 0u)
                << c.what << ": " << d.message;
            EXPECT_NE(d.message.find(c.reason), std::string::npos) << c.what << ": " << d.message;
            EXPECT_EQ(test_support::read_text(path), c.bytes) << "the file is left as it was";
        }
    }
}

// Over the game the dialog takes the pointer, the keys and the text while it is open, and only there: once
// its game has ended it closes and the screens after it get their input.
TEST_F(LoadSave, OverTheGameTheDialogTakesTheInputWhileItsGameRuns) {
    // Kept by the test because the fixture does not restore program_state.
    const int16_t state = program_state;
    struct Case {
        const char* what;
        int32_t     mode;  // -1: closed
        int16_t     state;
        bool        taken;
        bool        open_after;
    };
    const Case cases[] = {
        {"closed", -1, 3, false, false},
        {"saving in a game", kLoadSaveGameSave, 3, true, true},
        {"loading in a game", kLoadSaveGameLoad, 3, true, true},
        {"the game has ended", kLoadSaveGameSave, 4, false, false},
        {"a front-end load is its screen's", kLoadSaveFrontLoad, 4, false, true},
    };
    for (const Case& c : cases) {
        load_save_reset();
        if (c.mode == kLoadSaveFrontLoad) {
            open_load_dialog_front();
        } else if (c.mode >= 0) {
            open_load_save_in_game(c.mode == kLoadSaveGameSave);
        }
        // Set after the opening, so the case of the ended game has a dialog that was opened first
        // and is still open when the state changes. Offering it input is what closes it.
        program_state = c.state;
        EXPECT_EQ(offer_input_to_layers(plat::kMsgKeyDown, 'X', 0), c.taken) << c.what;
        EXPECT_EQ(offer_input_to_layers(plat::kMsgMouseMove, 0, plat::pack_position(5, 5)), c.taken)
            << c.what;
        // The message that the application is activated is let through even while the dialog takes
        // keys and pointer.
        EXPECT_FALSE(offer_input_to_layers(plat::kMsgActivateApp, 1, 0)) << c.what << ": the window's own";
        EXPECT_EQ(is_load_save_open(), c.open_after) << c.what;
        // Drops what the offered messages may have left in the kit's input, so the next case
        // starts with none.
        ui_frame_input() = {};
    }
    program_state = state;
}

// A front-end load that the engine refuses puts back what it found: the menus' state, the expansion flag, no
// replay chosen and fresh set-up extras; the file stays as it was and the dialog says why.
TEST_F(LoadSave, AFailedFrontEndLoadPutsBackTheStateItFound) {
    const int16_t     state = program_state;
    const std::string text  = header("Melee", "Fen Crossing", "maps\\x.kxm");
    std::string       no_sections;
    {
        // Written outside the save folder and read back as bytes, so that the file can be compared
        // unchanged after the load was refused.
        const std::string scratch = base_ / "scratch.sng";
        write_save(scratch, text);
        no_sections = test_support::read_text(scratch);
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a record without the sections behind it", no_sections, "That save could not be loaded: the "},
        {"no end of its text header", "Game Type:  Melee\r\n", "no end of its text header"},
    };
    LoadSaveDialog& d = load_save_state();
    for (const Case& c : cases) {
        const std::string path = folder_ + "refused.sng";
        write_file(path, c.bytes);
        // Values unlike those expected afterwards, so that a load which left them alone would be
        // noticed: the replay flag must become false, the rules -1 and the default race 0. The
        // state 4 is the one to be kept.
        program_state                    = 4;
        replay_playing                   = true;
        game_setup_extras().rules        = 1;
        game_setup_extras().default_race = 2;
        open_load_dialog_front();
        select_save(0);
        load_selected_save();
        EXPECT_TRUE(d.open) << c.what;
        EXPECT_FALSE(was_save_loaded()) << c.what;
        EXPECT_NE(d.message.find(c.reason), std::string::npos) << c.what << ": " << d.message;
        // The bare sentence would mean that no reason reached the dialog.
        EXPECT_NE(d.message, "That save could not be loaded.") << c.what << ": the reason is told";
        EXPECT_EQ(program_state, 4) << c.what;
        EXPECT_EQ(expansion_mode, 0) << c.what;
        EXPECT_FALSE(replay_playing) << c.what;
        EXPECT_EQ(game_setup_extras().rules, -1) << c.what;
        EXPECT_EQ(game_setup_extras().default_race, 0) << c.what;
        EXPECT_FALSE(is_restoring_saved_game()) << c.what;
        EXPECT_EQ(test_support::read_text(path), c.bytes) << c.what << ": the file is left as it was";
    }
    program_state = state;
}

TEST_F(LoadSave, AFrontEndLoadThatFailsSaysSo) {
    const std::string path = save("gone", 1000);
    open_load_dialog_front();
    frame();
    // Removed after the listing, so the row can still be loaded but its file cannot be opened.
    std::filesystem::remove(path);
    click("lgload");
    LoadSaveDialog& d = load_save_state();
    EXPECT_TRUE(d.open);
    EXPECT_FALSE(was_save_loaded());
    EXPECT_EQ(d.message, "That save could not be loaded: the file cannot be opened.");
    // The failed load kept the list, so the row is still there to click, and choosing it clears
    // the old message.
    click("lgrow", 0);
    EXPECT_TRUE(d.message.empty()) << "a selection clears the message";
    EXPECT_FALSE(is_restoring_saved_game());
}

}  // namespace
