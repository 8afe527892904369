// The Mods dialog in the program's process over the fixture's four mods: opened by the navigation "mods",
// driven by the front end's key step and by clicks on the boxes of the last layout, frame by frame as the
// shell's loop runs it: the rows and their wrap, the refused load order, the restart notice and the live
// channel question with their answers, the panes, the setting written (read back with jq), and the mods
// folder opened through a fake opener on PATH that records its arguments.
#include "port/shell/port_mods_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "tests/support/kit_input.h"
#include "tests/support/mods_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mods.h"

namespace {

constexpr int32_t kEscape = 27;
constexpr int32_t kUp     = 38;
constexpr int32_t kDown   = 40;

// The registry's order: the two built-in entries, then the fixture's mods in byte order.
constexpr int32_t kAshenRim = 0;
constexpr int32_t kPlain    = 2;
constexpr int32_t kHolds    = 3;
constexpr int32_t kChannel  = 4;
constexpr int32_t kCycle    = 5;
constexpr int32_t kCount    = 6;

std::string front_lines;
void        note_front_line(const char* line) {
           front_lines += line;
           front_lines += "\n";
}

class ModsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        theme_palette() = theme_designed_palette();
        front_lines.clear();
        set_front_log_listener(&note_front_line);
        std::string error;
        ASSERT_TRUE(fixture::write_dialog_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
        ASSERT_EQ(static_cast<int32_t>(mod_list().mods.size()), kCount);
        ASSERT_EQ(mod_list().mods[kCycle].id, fixture::kDialogCycleId);
    }
    void TearDown() override {
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        set_loaded_mod(std::string(), std::string(), std::string(), nullptr);
        set_front_log_listener(nullptr);
    }
    // One front-end frame as the shell's loop lays it out: the key step, then the dialog and the box over
    // the root, then the frame's input cleared.
    void frame(float px = -1, float py = -1, bool pressed = false, bool released = false,
               std::vector<int32_t> keys = {}) {
        test_support::set_frame_input(px, py, pressed, released, std::move(keys));
        ui_frame_reset();
        ui_draw_begin(1920, 1080);
        front_keys();
        ui_begin_frame(px, py, pressed || (!released && held_));
        PortUiElement root = ui_decl("root", 0);
        root.layout.width  = ui_grow();
        root.layout.height = ui_grow();
        ui_open(root);
        mods_dialog();
        settings_confirm_restore();
        ui_close();
        ui_end_layout();
        held_ = pressed || (held_ && !released);
        ui_input_clear();
    }
    void key(int32_t code) { frame(-1, -1, false, false, {code}); }
    bool shown(const char* name, uint32_t index = 0) { return ui_element_box(ui_id(name, index)).found; }
    void click(const char* name, uint32_t index = 0) {
        const PortLayoutElementData d = ui_element_box(ui_id(name, index));
        ASSERT_TRUE(d.found) << name << " " << index;
        const float x = d.box.x + d.box.w / 2, y = d.box.y + d.box.h / 2;
        frame(x, y);
        frame(x, y, true, false);
        frame(x, y, false, true);
    }
    // Opens the dialog through the navigation with `id` active, and lays out its first frames.
    void open_with(const char* id) {
        mods_.use(id);
        front_navigate("mods");
        ASSERT_TRUE(front_mods_dialog_open());
        frame();
        frame();
    }
    void select(int32_t row) {
        while (mods_dialog_state().selected != row) {
            key(kDown);
        }
    }
    std::string setting(const char* key) {
        std::string text;
        return settings_get_text("vantrell", key, text) ? text : std::string("(none)");
    }

    test_support::TestSettingsStore settings_;
    test_support::TestModsFolder    mods_;
    bool                            held_ = false;
};

TEST_F(ModsDialog, OpensOnTheActiveModAndMovesRoundTheList) {
    open_with(fixture::kDialogPlainId);
    const ModsDialogState& s = mods_dialog_state();
    EXPECT_EQ(s.selected, kPlain);
    EXPECT_EQ(s.current, kPlain);
    EXPECT_EQ(mod_row_status(kPlain), "Active");
    EXPECT_EQ(mod_row_status(kAshenRim), "Built in");
    EXPECT_EQ(mod_row_status(kHolds), "Version 2.1");
    EXPECT_STREQ(mods_activate_label(), "Active");
    EXPECT_FALSE(mods_activate_enabled());
    for (const char* name : {"modblack", "moddlg", "modfolder", "modwell", "modact", "modclose"}) {
        EXPECT_TRUE(shown(name)) << name;
    }
    for (int32_t i = 0; i < kCount; ++i) {
        const PortLayoutElementData row = ui_element_box(ui_id("modrow", static_cast<uint32_t>(i)));
        ASSERT_TRUE(row.found) << i;
        EXPECT_NEAR(row.box.y - ui_element_box(ui_id("moddlg", 0)).box.y, ui_px(ui_scale(87 + 96.0f * i)), 1)
            << i;
    }
    EXPECT_NE(front_lines.find("mods dialog: 6 mods, ferrow-plain active"), std::string::npos) << front_lines;
    // the dialog and its buttons fit the screen
    for (const char* name : {"moddlg", "modact", "modclose"}) {
        const PortLayoutBox b = ui_element_box(ui_id(name, 0)).box;
        EXPECT_LE(b.y + b.h, 1080) << name;
        EXPECT_GE(b.y, 0) << name;
    }
    // the disabled Activate and the A key change nothing
    click("modact");
    key('A');
    EXPECT_TRUE(front_mods_dialog_open());
    EXPECT_EQ(mods_box_state(), kModsBoxNone);
    // Down from the last row goes to the first, Up from the first to the last
    select(kCount - 1);
    key(kDown);
    EXPECT_EQ(s.selected, 0);
    key(kUp);
    EXPECT_EQ(s.selected, kCount - 1);
    EXPECT_STREQ(mods_activate_label(), "Activate");
    // a click selects a row
    click("modrow", kHolds);
    EXPECT_EQ(s.selected, kHolds);
    EXPECT_TRUE(mods_activate_enabled());
}

TEST_F(ModsDialog, EscapeCAndCloseShutItBackToHome) {
    struct Case {
        const char* how;
        int32_t     key;  // 0: the Close button
    };
    const Case cases[] = {{"Escape", kEscape}, {"C", 'C'}, {"Close", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open_with(fixture::kDialogPlainId);
        c.key != 0 ? key(c.key) : click("modclose");
        EXPECT_FALSE(front_mods_dialog_open());
        frame();
        EXPECT_FALSE(shown("moddlg"));
        EXPECT_EQ(front_exit_code(), 0) << "Escape closed the dialog, not the front end";
        EXPECT_EQ(front_current_screen(), kFrontHome);
        EXPECT_EQ(setting("mod"), fixture::kDialogPlainId);
        EXPECT_EQ(mods_box_state(), kModsBoxNone);
    }
}

TEST_F(ModsDialog, ARefusedLoadOrderCannotBeActivated) {
    open_with(fixture::kDialogPlainId);
    select(kCycle);
    const std::string error = mod_load_order_error(kCycle);
    EXPECT_EQ(error, "Rookery Knot depends on itself, through the mods it depends on");
    std::string out = "x";
    EXPECT_EQ(mod_data_id(kCycle, &out), "");
    EXPECT_EQ(out, error);
    EXPECT_STREQ(mods_activate_label(), "Activate");
    EXPECT_FALSE(mods_activate_enabled());
    key('A');
    click("modact");
    EXPECT_TRUE(front_mods_dialog_open());
    EXPECT_EQ(setting("mod"), fixture::kDialogPlainId);
    // the error follows BUILT ON with a full stop
    const std::vector<PortModPaneLine> lines = mod_pane_lines(mod_list().mods[kCycle], false, error);
    size_t                             at    = 0;
    while (at < lines.size() && lines[at].text != "BUILT ON") {
        ++at;
    }
    ASSERT_LE(at + 4, lines.size());
    EXPECT_EQ(lines[at + 1].text, "Rookery Knot");
    EXPECT_EQ(lines[at + 2].kind, kModPaneWarning);
    EXPECT_EQ(lines[at + 2].text, error + ".");
    EXPECT_EQ(lines[at + 3].text, "FOLDER");
}

TEST_F(ModsDialog, ActivatingWritesTheSettingAndOffersARestartOnlyWhenTheDataDiffer) {
    struct Case {
        const char* loaded_id;  // the mod whose data this run loaded ("": none)
        const char* loaded_name;
        int32_t     row;  // activated
        int32_t     box;
        const char* text;
    };
    const Case cases[] = {
        {"", "", kAshenRim, kModsBoxNone, ""},
        {"holloway-tides", "Holloway Tides", kAshenRim, kModsBoxRestart,
         "Games are played without \xE2\x80\x9CHolloway Tides\xE2\x80\x9D once Vantrell starts again."},
        {"", "", kHolds, kModsBoxRestart,
         "\xE2\x80\x9CHolloway Tides\xE2\x80\x9D brings its own units, weapons and rules, which Vantrell "
         "reads "
         "as it starts."},
        {"holloway-tides", "Holloway Tides", kHolds, kModsBoxNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " over " + c.loaded_id);
        set_loaded_mod(c.loaded_id, c.loaded_name, "", nullptr);
        open_with(fixture::kDialogPlainId);
        select(c.row);
        click("modact");
        EXPECT_FALSE(front_mods_dialog_open());
        EXPECT_EQ(mods_dialog_state().current, c.row);
        EXPECT_EQ(setting("mod"), mod_list().mods[static_cast<size_t>(c.row)].id);
        EXPECT_EQ(mods_box_state(), c.box);
        EXPECT_EQ(shown("dlgbox"), c.box != kModsBoxNone);
        if (c.box == kModsBoxRestart) {
            EXPECT_EQ(mod_restart_text(), c.text);
            // Escape and the key that opened it leave the front end alone; Later closes the box
            key(kEscape);
            EXPECT_EQ(front_exit_code(), 0);
            EXPECT_EQ(mods_box_state(), kModsBoxNone);
        }
        frame();
        EXPECT_FALSE(shown("dlgbox"));
    }
    // the file holds it as well, under "mod" in "vantrell"
    const std::vector<uint8_t> out =
        test_support::command_output("jq -r '.vantrell.mod' '" + settings_.folder() + "/settings.json'");
    EXPECT_EQ(std::string(out.begin(), out.end()), "holloway-tides\n");
}

TEST_F(ModsDialog, LaterClosesTheRestartNoticeAndTheModStaysChosen) {
    open_with(fixture::kDialogPlainId);
    select(kHolds);
    key('A');
    ASSERT_EQ(mods_box_state(), kModsBoxRestart);
    frame();
    click("dlgbtn", 1);
    EXPECT_EQ(mods_box_state(), kModsBoxNone);
    EXPECT_EQ(front_exit_code(), 0);
    EXPECT_EQ(setting("mod"), fixture::kDialogHoldsId);
    // opened again, the chosen mod is the current one: A does nothing
    front_navigate("mods");
    frame();
    EXPECT_EQ(mods_dialog_state().current, kHolds);
    key('A');
    EXPECT_TRUE(front_mods_dialog_open());
    EXPECT_EQ(mods_box_state(), kModsBoxNone);
    // the key L answers the notice once it has been on screen a frame; the key that opened it does not
    set_loaded_mod("holloway-tides", "Holloway Tides", "", nullptr);
    select(kPlain);
    frame(-1, -1, false, false, {'A', 'L'});
    ASSERT_EQ(mods_box_state(), kModsBoxRestart);
    key('L');
    EXPECT_EQ(mods_box_state(), kModsBoxNone);
    EXPECT_EQ(setting("mod"), fixture::kDialogPlainId);
    EXPECT_EQ(front_exit_code(), 0);
}

TEST_F(ModsDialog, TheLiveChannelIsAskedForFirstAndActiveEitherWay) {
    struct Case {
        const char* answer;
        bool        allowed;
        const char* loaded;  // the data this run loaded
        int32_t     after;   // the box after the answer
    };
    const Case cases[] = {
        {"Allow", true, "", kModsBoxNone},
        {"Don't allow", false, "", kModsBoxNone},
        {"Escape", false, "holloway-tides", kModsBoxRestart},
        {"D", false, "holloway-tides", kModsBoxRestart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        settings_set_text("vantrell", "modChannel.lantern-wire", "");
        set_loaded_mod(c.loaded, c.loaded[0] != '\0' ? "Holloway Tides" : "", "", nullptr);
        open_with(fixture::kDialogPlainId);
        select(kChannel);
        key('A');
        ASSERT_EQ(mods_box_state(), kModsBoxChannel);
        EXPECT_EQ(
            mod_channel_question_text(),
            "\xE2\x80\x9CLantern Wire\xE2\x80\x9D opens Vantrell's live channel while it is active. Programs "
            "on this computer that you run can then read and change your games through it. Allow it only "
            "for a mod you trust.");
        frame();
        ASSERT_TRUE(shown("dlgbox"));
        const std::string answer = c.answer;
        if (answer == "Allow") {
            click("dlgbtn", 0);
        } else if (answer == "Don't allow") {
            click("dlgbtn", 1);
        } else {
            key(answer == "Escape" ? kEscape : 'D');
        }
        EXPECT_EQ(mods_box_state(), c.after);
        EXPECT_EQ(setting("mod"), fixture::kDialogChannelId) << "active either way";
        EXPECT_EQ(mod_channel_allowed(kChannel), c.allowed);
        EXPECT_EQ(setting("modChannel.lantern-wire"), c.allowed ? mod_list().mods[kChannel].folder : "");
        EXPECT_EQ(front_exit_code(), 0);
        if (c.after == kModsBoxRestart) {
            EXPECT_EQ(mod_restart_text(),
                      "Games are played without \xE2\x80\x9CHolloway Tides\xE2\x80\x9D once Vantrell starts "
                      "again.");
            frame();
            click("dlgbtn", 1);
        }
        // allowed once, it is not asked again
        if (c.allowed) {
            open_with(fixture::kDialogPlainId);
            select(kChannel);
            key('A');
            EXPECT_EQ(mods_box_state(), kModsBoxNone);
        }
        mods_dialog_reset();
    }
}

TEST_F(ModsDialog, PanesShowWhatEachModHas) {
    const PortModList& list  = mod_list();
    auto               texts = [](const std::vector<PortModPaneLine>& lines) {
        std::vector<std::string> out;
        for (const PortModPaneLine& l : lines) {
            out.push_back(l.kind == kModPaneChips ? "[" + l.chips[0] + " " + l.chips[1] + "]" : l.text);
        }
        return out;
    };
    const std::string keeps = "It keeps the classic rules: its games play as the original plays them.";
    // a record without holds, dependencies, home entry or folder: only its name, subtitle, line, the heading
    // and the rules sentence
    PortMod bare = list.mods[kPlain];
    bare.folder.clear();
    EXPECT_EQ(texts(mod_pane_lines(bare, false, "")),
              (std::vector<std::string>{"Ferrow Plain",
                                        "Installed \xC2\xB7 version 0 \xC2\xB7 by an unnamed author", "",
                                        "WHAT IT CHANGES", keeps}));
    // the plain mod as installed adds its folder
    EXPECT_EQ(texts(mod_pane_lines(list.mods[kPlain], false, "")),
              (std::vector<std::string>{"Ferrow Plain",
                                        "Installed \xC2\xB7 version 0 \xC2\xB7 by an unnamed author", "",
                                        "WHAT IT CHANGES", keeps, "FOLDER", list.mods[kPlain].folder}));
    EXPECT_EQ(
        texts(mod_pane_lines(list.mods[kHolds], false, "")),
        (std::vector<std::string>{
            "Holloway Tides", "Installed \xC2\xB7 version 2.1 \xC2\xB7 by Maren Oakes",
            "Tidal marshes that flood and drain.", "WHAT IT CHANGES", "[units maps]",
            "It changes the rules: games on it play differently from the original, and their replays are "
            "its own.",
            "BUILT ON", "Ferrow Plain, Lantern Wire 0.2 or later", "ON THE HOME SCREEN",
            "Flood a Marsh: a map made on the spot (marsh), started at once.", "FOLDER",
            list.mods[kHolds].folder}));
    const std::string opens =
        "Vantrell's live channel, while it is active: programs on this computer can read and "
        "change your games through it. ";
    for (bool allowed : {false, true}) {
        const std::vector<std::string> t = texts(mod_pane_lines(list.mods[kChannel], allowed, ""));
        ASSERT_EQ(t.size(), 9u);
        EXPECT_EQ(t[5], "WHAT IT OPENS");
        EXPECT_EQ(t[6], opens + (allowed ? "You allowed it."
                                         : "It asks before it opens the channel the first time."));
    }
    const std::vector<std::string> builtin = texts(mod_pane_lines(list.mods[kAshenRim], false, ""));
    EXPECT_EQ(builtin[1], "Built in \xC2\xB7 by Orlenvik Entertainment");
    EXPECT_EQ(builtin.back(), "Continue: Episode VI, and every episode of its campaigns.");
}

// The folder reaches the opener as one argument: a name with a quote and "$(touch x)" runs nothing.
TEST_F(ModsDialog, TheModsFolderOpensThroughTheOpenerWithOneArgument) {
    test_support::TempFolder bin;
    test_support::TempFolder place;
    const std::string        record = bin / "argv.txt";
    const std::string        opener = bin / "xdg-open";
    ASSERT_TRUE(plat::write_file_atomic(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record +
                                                    ".part' && mv '" + record + ".part' '" + record + "'\n"));
    ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
    const std::string folder = place / "it's $(touch x) mods/";
    settings_set_text("vantrell", "modsFolder", folder);
    reset_mod_registry();
    const char*       old_path = std::getenv("PATH");
    const std::string kept     = old_path != nullptr ? old_path : "";
    ::setenv("PATH", (bin.path() + ":" + kept).c_str(), 1);
    const std::string cwd = plat::current_folder();
    ASSERT_EQ(::chdir(place.path().c_str()), 0);
    open_with(fixture::kDialogPlainId);
    key('O');
    const uint64_t give_up = plat::tick_count_ms() + 30000;
    while (!plat::file_exists(record) && plat::tick_count_ms() < give_up) {
        plat::sleep_ms(10);  // the poll's interval, not a wait for the opener
    }
    ::setenv("PATH", kept.c_str(), 1);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    ASSERT_TRUE(plat::file_exists(record)) << "the opener did not run";
    EXPECT_EQ(test_support::read_text(record), "1\n" + folder + "\n");
    EXPECT_TRUE(plat::directory_exists(folder)) << "the folder is made before it is opened";
    EXPECT_FALSE(plat::file_exists(place / "x"));
    EXPECT_FALSE(plat::file_exists(cwd + "/x"));
}

}  // namespace
