// The Settings dialog in the program's process: opened by the navigation "settings", laid out frame by frame
// as the shell's loop lays it out (the key step, then the dialog and its boxes over the root), with clicks
// and drags on the boxes of the last layout; the rows' controls, the notes, Accept, Restore Defaults and the
// confirmation boxes over a settings store of the test's own.
#include "port/front/port_front_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/input_events.h"
#include "engine/base/program_state.h"
#include "platform/folder_dialog.h"
#include "port/base/port_settings.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_function_keys.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_settings_table.h"
#include "port/front/port_theme.h"
#include "port/front/port_theme_editor.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_install_finder.h"
#include "port/start/port_settings_hooks.h"
#include "port/window/port_video.h"
#include "tests/port/front/settings_events_kept.h"
#include "tests/support/event_places.h"
#include "tests/support/kit_input.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"

namespace {

constexpr int32_t kEscape = 27;

constexpr int32_t kGameSpeed   = 0;
constexpr int32_t kScrollSpeed = 2;
constexpr int32_t kLatency     = 10;
constexpr int32_t kDisplay     = 11;
constexpr int32_t kRenderer    = 13;
constexpr int32_t kArt         = 14;
constexpr int32_t kFramesAhead = 19;
constexpr int32_t kMenuQuality = 20;
constexpr int32_t kGamma       = 21;
constexpr int32_t kTurning     = 23;
constexpr int32_t kLighting    = 24;
constexpr int32_t kMusic       = 26;
constexpr int32_t kUnitSpeech  = 28;
constexpr int32_t kUnitVoices  = 35;
constexpr int32_t kLanguage    = 45;
constexpr int32_t kEditor      = 46;
constexpr int32_t kToggleArt   = 48;
constexpr int32_t kOverlayKey  = 50;
constexpr int32_t kScreenshot  = 55;
constexpr int32_t kGameFiles   = 62;
constexpr int32_t kClassic     = 63;
constexpr int32_t kInstall     = 64;
constexpr int32_t kModsFolder  = 65;
constexpr int32_t kThreads     = 70;

int32_t tab_index(const char* id) {
    for (int32_t i = 0; i < kSettingTabCount; ++i) {
        if (std::string(setting_tabs()[i].id) == id) {
            return i;
        }
    }
    return -1;
}

int         restarts = 0;
std::string restart_drop;  // the option the last restart drops
int         displays_saved = 0;
int         reverts        = 0;
uint64_t    clock_now      = 1'000'000;

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        theme_palette() = theme_designed_palette();
        // No window here: the dialog offers no display and saves a display choice rather than applying it.
        saved_displays_     = settings_displays();
        settings_displays() = {};
        // The restart is counted here rather than started.
        settings_restart_chosen.listen(SettingsRestartChosenPlace::shell,
                                       [](const SettingsRestartChosen& e, void*) {
                                           ++restarts;
                                           restart_drop = e.drop_option;
                                       });
        display_choice_kept.listen(DisplayChoiceKeptPlace::window,
                                   [](const DisplayChoiceKept&, void*) { ++displays_saved; });
        display_choice_reverted.listen(DisplayChoiceRevertedPlace::window,
                                       [](const DisplayChoiceReverted&, void*) { ++reverts; });
        restarts = displays_saved = reverts = 0;
        restart_drop                        = "?";
        clock_now                           = 1'000'000;
        set_ui_click_clock([] { return clock_now; });
        saved_table_hooks_ = settings_hooks();
        settings_hooks()   = SettingsHooks{};
    }
    void TearDown() override {
        settings_dialog_reset();
        front_shell_reset();
        settings_displays() = saved_displays_;
        settings_hooks()    = saved_table_hooks_;
        set_ui_click_clock(nullptr);
        key_state[17] = key_state[16] = key_state[18] = 0;
        program_state                                 = 0;
        ui_frame_input()                              = {};
        ui_layout_reset();
        theme_palette() = theme_designed_palette();  // a theme the dialog applied is not the next test's
    }
    // One front-end frame as the shell's loop lays it out.
    void frame(float px = -1, float py = -1, bool pressed = false, bool released = false,
               std::vector<int32_t> keys = {}, int32_t wheel = 0) {
        test_support::set_frame_input(px, py, pressed, released, std::move(keys)).wheel = wheel;
        ui_frame_reset();
        ui_draw_begin(1920, 1080);
        front_keys();
        ui_begin_frame(px, py, pressed || (!released && held_));
        PortUiElement root = ui_decl("root", 0);
        root.layout.width  = ui_grow();
        root.layout.height = ui_grow();
        ui_open(root);
        settings_dialog();
        settings_confirmations();
        ui_close();
        ui_end_layout();
        held_ = pressed || (held_ && !released);
        ui_input_clear();
    }
    void          key(int32_t code) { frame(-1, -1, false, false, {code}); }
    PortLayoutBox box(const char* name, uint32_t index = 0) {
        const PortLayoutElementData d = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(d.found) << name << " " << index;
        return d.box;
    }
    bool shown(const char* name, uint32_t index = 0) { return ui_element_box(ui_id(name, index)).found; }
    void click(const char* name, uint32_t index = 0) {
        const PortLayoutBox b = box(name, index);
        const float         x = b.x + b.w / 2, y = b.y + b.h / 2;
        frame(x, y);
        frame(x, y, true, false);
        frame(x, y, false, true);
    }
    // A press on the slider at a share of its width, the pointer moved to another share and let go there.
    void drag(int32_t row, float from, float to) {
        const PortLayoutBox b = box("setslider", static_cast<uint32_t>(row));
        const float         y = b.y + b.h / 2;
        frame(b.x + b.w * from, y);
        frame(b.x + b.w * from, y, true, false);
        frame(b.x + b.w * to, y);
        frame(b.x + b.w * to, y, false, true);
    }
    void hover(const char* name, uint32_t index) {
        const PortLayoutBox b = box(name, index);
        frame(b.x + b.w / 2, b.y + b.h / 2);
        frame(b.x + b.w / 2, b.y + b.h / 2);
    }
    void open_on(const char* tab) {
        front_navigate("settings");
        ASSERT_TRUE(front_settings_open());
        ASSERT_TRUE(settings_set_tab(tab));
        frame();
        frame();
    }
    float& pending(int32_t row) { return settings_dialog_state().pending[row].value; }
    bool   file_exists() {
          struct stat st {};
          return ::stat((settings_.folder() + "settings.json").c_str(), &st) == 0;
    }
    ino_t file_inode() {
        struct stat st {};
        return ::stat((settings_.folder() + "settings.json").c_str(), &st) == 0 ? st.st_ino : 0;
    }

    test_support::TestSettingsStore settings_;
    SettingsDisplays                saved_displays_;
    SettingsHooks                   saved_table_hooks_;
    // No listener of the program's own acts on what the dialog changes here, nor does the HUD chooser,
    // the window or the shell hear the dialog: the test's own counters stand there.
    test_support::SettingsEventsKept                                                 kept_events_;
    test_support::EventPlacesKept<SettingsRestartChosen, SettingsRestartChosenPlace> kept_restarts_{
        settings_restart_chosen};
    bool held_ = false;
};

TEST_F(SettingsDialog, TabsOrderTheirRowsAndSplitThemIntoTwoColumns) {
    // The Graphics tab's unavailable rows come last, behind the heading.
    const std::vector<int32_t> graphics = settings_tab_rows(tab_index("graphics"));
    ASSERT_GE(graphics.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(graphics.end() - 4, graphics.end()),
              (std::vector<int32_t>{kSettingHeadingRow, kArt, kTurning, kLighting}));
    // The first column fills until the heights placed reach half the total; a heading that would reach
    // the half starts the second column instead (Music 120, Sound 120, Master volume 110, a toggle 44).
    const struct {
        std::vector<int32_t> rows;
        size_t               split;
    } splits[] = {
        {{kMusic, kSettingHeadingRow, kMusic + 1}, 1},  // 120 + 50 reaches 145
        {{kMusic, kUnitSpeech, kMusic + 1}, 2},         // a toggle there stays in the first column
        {{kMusic, kMusic + 1, kSettingHeadingRow, kUnitVoices}, 2},
        {{kUnitSpeech}, 1},
        {{}, 0},
    };
    for (const auto& c : splits) {
        EXPECT_EQ(settings_split_columns(c.rows), c.split) << c.rows.size();
    }
    // The Sound tab keeps Unit voices last, behind the heading, in the second column; the dialog lays out the
    // split it computes.
    const std::vector<int32_t> sound = settings_tab_rows(tab_index("sound"));
    ASSERT_EQ(sound.back(), kUnitVoices);
    const size_t split = settings_split_columns(sound);
    open_on("sound");
    EXPECT_EQ(settings_first_column(), std::vector<int32_t>(sound.begin(), sound.begin() + split));
    EXPECT_GT(box("setrow", kSettingHeadingRow).x, box("setrow", sound.front()).x);
    EXPECT_GT(box("setrow", sound[split]).x, box("setrow", sound[split - 1]).x);
    EXPECT_LT(box("setrow", sound[split]).y, box("setrow", sound[split - 1]).y);
    // The HUD tab has no heading and keeps its unavailable rows in place.
    for (const int32_t row : settings_tab_rows(tab_index("hud"))) {
        EXPECT_NE(row, kSettingHeadingRow);
    }
}

TEST_F(SettingsDialog, OpensFromHomeAndTakesTabKeysEscapeAndC) {
    open_on("game");
    EXPECT_TRUE(shown("setdlg"));
    EXPECT_TRUE(shown("settab", 8));
    const struct {
        int32_t     key;
        const char* tab;
    } letters[] = {{'P', "graphics"}, {'S', "sound"},       {'I', "interface"}, {'U', "hud"}, {'A', "access"},
                   {'D', "vantrell"}, {'F', "performance"}, {'H', "hotkeys"},   {'G', "game"}};
    for (const auto& l : letters) {
        key(l.key);
        EXPECT_EQ(settings_current_tab(), tab_index(l.tab)) << static_cast<char>(l.key);
    }
    click("settab", static_cast<uint32_t>(tab_index("sound")));
    EXPECT_EQ(settings_current_tab(), tab_index("sound"));
    key('C');
    EXPECT_FALSE(front_settings_open());
    // The tab is kept to the next opening; Escape closes too, and the home screen's keys come back.
    front_navigate("settings");
    EXPECT_EQ(settings_current_tab(), tab_index("sound"));
    frame();
    key(kEscape);
    EXPECT_FALSE(front_settings_open());
}

TEST_F(SettingsDialog, OverAGameAnUnknownTabKeepsTheTabAndAcceptWaitsForTheGameFrame) {
    settings_open(false, "interface");
    settings_close();
    settings_open(true, "no such tab");
    EXPECT_EQ(settings_current_tab(), tab_index("interface"));
    EXPECT_TRUE(settings_over_game());
    frame();
    frame();
    pending(41) = 0;  // Game timer off
    click("setaccept");
    EXPECT_TRUE(settings_is_open());
    EXPECT_TRUE(settings_accept_waiting());
    settings_accept_deferred();
    EXPECT_FALSE(settings_is_open());
    EXPECT_FALSE(settings_accept_waiting());
    double stored = -1;
    EXPECT_TRUE(settings_get_number("vantrell", "gameTimer", stored));
    EXPECT_EQ(stored, 0);
    // A deferred accept of a dialog closed meanwhile applies nothing.
    settings_open(true, nullptr);
    frame();
    frame();
    key('E');
    EXPECT_TRUE(settings_accept_waiting());
    key(kEscape);
    settings_accept_deferred();
    EXPECT_FALSE(settings_is_open());
}

TEST_F(SettingsDialog, DropDownsTakeEscapeFirstAndEDoesNothingWhileOneIsOpen) {
    open_on("graphics");
    click("setdrop", kMenuQuality);
    ASSERT_EQ(settings_open_dropdown(), kMenuQuality);
    EXPECT_TRUE(shown("setdroplist"));
    key('E');
    EXPECT_TRUE(settings_is_open());
    EXPECT_EQ(settings_open_dropdown(), kMenuQuality);
    key(kEscape);
    EXPECT_EQ(settings_open_dropdown(), -1);
    EXPECT_TRUE(settings_is_open());
    key(kEscape);
    EXPECT_FALSE(settings_is_open());
}

TEST_F(SettingsDialog, ChoicesAreRadiosOrDropDownsByTheirWords) {
    const struct {
        int32_t row;
        bool    radios;
    } cases[] = {{kFramesAhead, true},
                 {kDisplay, false},
                 {kMenuQuality, false},
                 {kThreads, false},
                 {kLanguage, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(setting_uses_radios(c.row), c.radios) << c.row;
    }
    open_on("graphics");
    click("setradio", kFramesAhead * 16 + 2);
    EXPECT_EQ(pending(kFramesAhead), 2);
    click("setdrop", kMenuQuality);
    click("setdropopt", 2);
    EXPECT_EQ(pending(kMenuQuality), 2);
    EXPECT_EQ(settings_open_dropdown(), -1);
}

TEST_F(SettingsDialog, AListOpensAroundItsWordAndScrollsByTheWheel) {
    const struct {
        int32_t index, count, first;
    } cases[] = {{20, 30, 14}, {29, 30, 18}, {0, 30, 0}, {5, 14, 0}, {13, 14, 2}, {2, 6, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(setting_dropdown_first_shown(c.index, c.count), c.first) << c.index << " of " << c.count;
    }
    open_on("interface");
    ASSERT_GE(setting_word_count(*setting_row(kLanguage)), 13);
    pending(kLanguage) = 0;
    click("setdrop", kLanguage);
    ASSERT_EQ(settings_open_dropdown(), kLanguage);
    EXPECT_EQ(settings_dropdown_first(), 0);
    EXPECT_TRUE(shown("setdropopt", 11));
    EXPECT_FALSE(shown("setdropopt", 12));
    const PortLayoutBox list = box("setdroplist");
    frame(list.x + list.w / 2, list.y + list.h / 2);
    frame(list.x + list.w / 2, list.y + list.h / 2, false, false, {}, -120);
    const int32_t count = setting_word_count(*setting_row(kLanguage));
    EXPECT_EQ(settings_dropdown_first(), std::min(3, count - 12));
    frame(list.x + list.w / 2, list.y + list.h / 2, false, false, {}, 360);
    EXPECT_EQ(settings_dropdown_first(), 0);
    // A release outside the list and its field closes it.
    frame(5, 5, true, false);
    frame(5, 5, false, true);
    EXPECT_EQ(settings_open_dropdown(), -1);
}

TEST_F(SettingsDialog, SlidersSnapOrSlideAndASwitchedOffSliderStaysStill) {
    open_on("game");
    drag(kGameSpeed, 0.5f, 0.62f);
    EXPECT_FLOAT_EQ(pending(kGameSpeed), std::round(pending(kGameSpeed)));
    drag(kGameSpeed, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(pending(kGameSpeed), 6);
    frame();
    // The word shows on the label line.
    drag(kScrollSpeed, 0.5f, 0.4f);
    const float snapped = pending(kScrollSpeed) * 6;
    EXPECT_NEAR(snapped, std::round(snapped), 1e-4);
    key('P');
    frame();
    drag(kGamma, 0.5f, 0.37f);
    const float gamma = pending(kGamma) * 6;
    EXPECT_GT(std::fabs(gamma - std::round(gamma)), 1e-3) << pending(kGamma);
    key('S');
    frame();
    settings_dialog_state().pending[kMusic].on = true;
    frame();
    click("setcheck", kMusic);
    ASSERT_FALSE(settings_dialog_state().pending[kMusic].on);
    const float kept = pending(kMusic);
    drag(kMusic, 0.1f, 0.9f);
    EXPECT_EQ(pending(kMusic), kept);
    click("setcheck", kMusic);
    drag(kMusic, 0.1f, 0.9f);
    EXPECT_NE(pending(kMusic), kept);
}

TEST_F(SettingsDialog, TheHotkeyEditorsOpenButtonNeverActs) {
    open_on("hotkeys");
    const SettingsDialogState before = settings_dialog_state();
    click("setbutton", kEditor);
    EXPECT_TRUE(settings_is_open());
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        EXPECT_EQ(settings_dialog_state().pending[i].value, before.pending[i].value) << i;
    }
}

TEST_F(SettingsDialog, NotesSayWhereASettingComesFromWhatItWaitsOnAndWhenItApplies) {
    const struct {
        int32_t     row;
        bool        over_game;
        bool        description;
        const char* status;
    } cases[] = {
        {kUnitSpeech, false, false, "In the original’s option dialogs. Applies when you accept it."},
        {kLatency, false, true,
         "In the original’s option dialogs. Needs a multiplayer game, in whose menu it changes. Applies when "
         "you "
         "accept it."},
        {kRenderer, true, true, "New in Vantrell. Not during a game: change it in the main menu’s Settings."},
        {kRenderer, false, true, "New in Vantrell. Applies after a restart."},
    };
    for (const auto& c : cases) {
        settings_open(c.over_game, nullptr);
        const SettingNoteText note = setting_note_text(c.row);
        EXPECT_EQ(note.description.empty(), !c.description) << c.row;
        EXPECT_EQ(note.status, c.status) << c.row;
        settings_close();
    }
    const SettingNoteText art = setting_note_text(kArt);
    EXPECT_FALSE(art.description.empty());
    EXPECT_EQ(art.status.substr(art.status.size() - 18), "Not available yet.");
    EXPECT_EQ(art.status.find("Applies"), std::string::npos);
    // Notes open towards the dialog's middle: right of a first-column marker, left of a second-column one.
    open_on("sound");
    const std::vector<int32_t> rows  = settings_tab_rows(tab_index("sound"));
    const size_t               split = settings_split_columns(rows);
    hover("setq", static_cast<uint32_t>(rows.front()));
    ASSERT_TRUE(shown("setnote"));
    EXPECT_GT(box("setnote").x, box("setq", static_cast<uint32_t>(rows.front())).x);
    hover("setq", static_cast<uint32_t>(rows[split + 1]));
    ASSERT_TRUE(shown("setnote"));
    EXPECT_LT(box("setnote").x + box("setnote").w, box("setq", static_cast<uint32_t>(rows[split + 1])).x + 1);
}

TEST_F(SettingsDialog, AcceptAppliesWhatChangedAndOffersTheRestartOfTheFirstRow) {
    // No change: nothing written, no box.
    open_on("game");
    const bool  existed = file_exists();
    const ino_t before  = file_inode();
    click("setaccept");
    EXPECT_FALSE(settings_is_open());
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxNone);
    EXPECT_EQ(file_exists(), existed);
    EXPECT_EQ(file_inode(), before);
    // Renderer and Language together name Renderer, the first in table order.
    settings_open(false, "graphics");
    pending(kRenderer) = 1;
    pending(kLanguage) = 1;
    settings_accept();
    ASSERT_EQ(settings_confirmation_state(), kSettingsBoxRestart);
    EXPECT_EQ(settings_first_restart_row(), kRenderer);
    frame();
    frame();
    // Later closes the box; Restart now asks for a new copy.
    key('L');
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxNone);
    // The mods folder alone offers a restart though its setter answers false.
    settings_open(false, "vantrell");
    settings_dialog_state().pending_folder[2] = "/nowhere/mods";
    pending(kModsFolder)                      = 1;
    settings_accept();
    std::string stored;
    EXPECT_TRUE(settings_get_text("vantrell", "modsFolder", stored));
    EXPECT_EQ(stored, "/nowhere/mods");
    ASSERT_EQ(settings_confirmation_state(), kSettingsBoxRestart);
    EXPECT_EQ(settings_first_restart_row(), kModsFolder);
    frame();
    frame();
    key('R');
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(restart_drop, "");
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxNone);
    // During a game only OK shows; nothing restarts.
    settings_open(false, "graphics");
    pending(kRenderer) = 0 == settings_dialog_state().opening[kRenderer].value ? 1 : 0;
    settings_accept();
    program_state = 3;
    frame();
    frame();
    key('R');
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxRestart);
    key('O');
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxNone);
    EXPECT_EQ(restarts, 1);
}

TEST_F(SettingsDialog, TheDisplayBoxCountsDownAndTheRestartBoxFollowsIt) {
    // A window that takes the display at once.
    settings_displays().movable = true;
    settings_open(false, "graphics");
    pending(kDisplay)  = pending(kDisplay) > 0.5f ? 0 : 2;
    pending(kRenderer) = pending(kRenderer) > 0.5f ? 0 : 1;
    settings_accept();
    ASSERT_EQ(settings_confirmation_state(), kSettingsBoxDisplay);
    const struct {
        uint64_t    after;
        const char* text;
    } counts[]           = {{0, "in 15 seconds."},
                            {1, "in 15 seconds."},
                            {1000, "in 14 seconds."},
                            {13500, "in 2 seconds."},
                            {14000, "in 1 second."}};
    const uint64_t start = clock_now;
    for (const auto& c : counts) {
        clock_now = start + c.after;
        frame();
        const std::string& shown = message_box_shown().text;
        EXPECT_NE(shown.find(c.text), std::string::npos) << c.text << " [" << shown << "]";
        EXPECT_EQ(message_box_shown().title, "Keep this display?");
        EXPECT_EQ(settings_confirmation_state(), kSettingsBoxDisplay) << c.text;
    }
    clock_now = start + 15'000;
    frame();
    EXPECT_EQ(reverts, 1);
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxRestart);
    EXPECT_EQ(settings_first_restart_row(), kRenderer);
}

TEST_F(SettingsDialog, RestoreDefaultsTouchesOnlyTheTabAndNeverTheFoldersOrLockedRows) {
    settings_open(false, "vantrell");
    pending(kGameFiles)                       = 1;
    settings_dialog_state().pending_folder[0] = "/kept/classic";
    pending(kGameSpeed)                       = 1;
    frame();
    frame();
    key('R');
    ASSERT_EQ(settings_confirmation_state(), kSettingsBoxRestore);
    frame();
    key('C');
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxNone);
    EXPECT_EQ(pending(kGameFiles), setting_row(kGameFiles)->default_value);
    EXPECT_EQ(settings_dialog_state().pending_folder[0], "/kept/classic");
    EXPECT_EQ(pending(kGameSpeed), 1);
    EXPECT_TRUE(settings_is_open());
    settings_close();
    // Over a game the rows locked during one keep their pending values.
    program_state = 3;
    settings_open(true, "graphics");
    pending(kRenderer)   = 1 - setting_row(kRenderer)->default_value;
    const float renderer = pending(kRenderer);
    frame();
    frame();
    click("setrestore");
    ASSERT_EQ(settings_confirmation_state(), kSettingsBoxRestore);
    frame();
    key('C');
    EXPECT_EQ(pending(kRenderer), renderer);
    EXPECT_EQ(pending(kGamma), setting_row(kGamma)->default_value);
}

// The HUD chooser's place hears the dialog open, each frame's laying out of the HUD tab once, its Restore
// Defaults and the Accept, in that order.
std::vector<std::string> hud_heard;
void                     hud_hears(const char* what) {
                        if (hud_heard.empty() || hud_heard.back() != what || std::string(what) != "laying") {
                            hud_heard.push_back(what);
    }
}

TEST_F(SettingsDialog, TheHudChoosersPlaceHearsTheOpeningTheTabTheDefaultsAndTheAccept) {
    hud_heard.clear();
    static int laid_out = 0;
    laid_out            = 0;
    settings_dialog_opened.listen(SettingsDialogOpenedPlace::hud,
                                  [](const SettingsDialogOpened&, void*) { hud_hears("opened"); });
    settings_hud_tab_laying.listen(SettingsHudTabLayingPlace::hud, [](const SettingsHudTabLaying& e, void*) {
        ++laid_out;
        EXPECT_FALSE(e.rows->empty());
        EXPECT_NE(e.row_drawer, nullptr);
        hud_hears("laying");
    });
    settings_hud_tab_restored.listen(SettingsHudTabRestoredPlace::hud,
                                     [](const SettingsHudTabRestored&, void*) { hud_hears("restored"); });
    settings_dialog_accepted.listen(SettingsDialogAcceptedPlace::hud,
                                    [](const SettingsDialogAccepted&, void*) { hud_hears("accepted"); });
    settings_open(false, "hud");
    EXPECT_EQ(hud_heard, (std::vector<std::string>{"opened"}));
    frame();
    frame();
    EXPECT_EQ(laid_out, 2);
    key('R');
    ASSERT_EQ(settings_confirmation_state(), kSettingsBoxRestore);
    frame();
    key('C');
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxNone);
    click("setaccept");
    EXPECT_FALSE(settings_is_open());
    EXPECT_EQ(hud_heard, (std::vector<std::string>{"opened", "laying", "restored", "laying", "accepted"}));
    // Another tab's defaults are not the HUD chooser's to restore.
    hud_heard.clear();
    settings_open(false, "game");
    frame();
    frame();
    key('R');
    ASSERT_EQ(settings_confirmation_state(), kSettingsBoxRestore);
    frame();
    key('C');
    EXPECT_EQ(hud_heard, (std::vector<std::string>{"opened"}));
}

TEST_F(SettingsDialog, TheThemeChooserPicksAPresetOrCustomAndTheDialogPreviewsIt) {
    int32_t theme_row = -1;
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        theme_row = setting_row(i)->kind == kSettingKindTheme ? i : theme_row;
    }
    ASSERT_GE(theme_row, 0);
    open_on("interface");
    pending(theme_row) = 0;
    frame();
    // Six chips, two to a row: the five presets and Custom.
    for (uint32_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(shown("thopt", i)) << i;
    }
    EXPECT_EQ(box("thopt", 0).y, box("thopt", 1).y);
    EXPECT_LT(box("thopt", 1).y, box("thopt", 2).y);
    EXPECT_EQ(box("thopt", 4).y, box("thopt", 5).y);
    const struct {
        uint32_t chip;
        int32_t  theme;
    } picks[] = {{3, 3}, {3, 3}, {5, kThemeCustom}, {0, 0}, {1, 1}};
    for (const auto& c : picks) {
        click("thopt", c.chip);
        EXPECT_EQ(pending(theme_row), c.theme) << c.chip;
        frame();
        EXPECT_EQ(theme_applied(), c.theme) << c.chip;
    }
    // Cancel puts the stored theme back.
    click("setcancel");
    EXPECT_EQ(theme_applied(), std::lround(setting_current_value(*setting_row(theme_row)).value));
    EXPECT_NE(theme_applied(), 1);
}

class SettingsDialogTheme : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        for (int32_t i = 0; i < kSettingRowCount; ++i) {
            theme_row_ = setting_row(i)->kind == kSettingKindTheme ? i : theme_row_;
        }
        open_on("interface");
        pending(theme_row_) = kThemeCustom;
        frame();
        frame();
    }
    void TearDown() override {
        colour_picker_put_away();
        SettingsDialog::TearDown();
    }
    PortThemeColours& custom() { return settings_pending_custom_theme(); }
    // One frame with typed text: the harness's frame() sets the input itself, so the text goes in beside it.
    void typed_frame(const std::string& typed, std::vector<int32_t> keys = {}) {
        test_support::set_frame_input(-1, -1, false, false, std::move(keys), typed);
        ui_frame_reset();
        ui_draw_begin(1920, 1080);
        front_keys();
        ui_begin_frame(-1, -1, false);
        PortUiElement root = ui_decl("root", 0);
        root.layout.width  = ui_grow();
        root.layout.height = ui_grow();
        ui_open(root);
        settings_dialog();
        settings_confirmations();
        ui_close();
        ui_end_layout();
        ui_input_clear();
    }
    int32_t theme_row_ = -1;
};

TEST_F(SettingsDialogTheme, EntriesTakeHexAndChannelsAndKeepTheDialogsKeysWhileTyping) {
    ASSERT_TRUE(shown("cpeditor"));
    ASSERT_EQ(picker_chip(), 1);  // Accent
    const struct {
        uint32_t    entry;
        std::string typed;
        uint32_t    before, after;
    } cases[] = {
        {1, "#204060", 0x3FBFA0, 0x204060},
        {1, "112233", 0x3FBFA0, 0x112233},
        {1, "1234567", 0x3FBFA0, 0x3FBFA0},  // seven digits without a hash set nothing
        {1, "#12345", 0x3FBFA0, 0x3FBFA0},
        {1, "#12g3x45z6", 0x3FBFA0, 0x123456},  // only hex digits are taken
        {2, "300", 0x3FBFA0, 0xFFBFA0},         // 256 or more is 255
        {3, "7", 0x3FBFA0, 0x3F07A0},
        {4, "0", 0x3FBFA0, 0x3FBF00},
    };
    for (const auto& c : cases) {
        custom().accent = c.before;
        frame();
        click("colentry", c.entry);
        ASSERT_TRUE(colour_entry_focused()) << c.typed;
        // The edit starts from the entry's text: emptied first, which changes nothing.
        typed_frame("", std::vector<int32_t>(7, 8));
        EXPECT_EQ(custom().accent, c.before) << c.typed;
        typed_frame(c.typed);
        EXPECT_EQ(custom().accent, c.after) << c.typed;
        // Escape ends the editing first and leaves the dialog open.
        key(kEscape);
        EXPECT_FALSE(colour_entry_focused()) << c.typed;
        ASSERT_TRUE(settings_is_open()) << c.typed;
    }
    // Emptying R with Backspace leaves the colour as it was.
    custom().accent = 0x3FBFA0;
    frame();
    click("colentry", 2);
    typed_frame("", {8, 8});
    typed_frame("", {8});
    EXPECT_EQ(custom().accent, 0x3FBFA0u);
    // The dialog's letters wait while an entry has the keyboard.
    typed_frame("", {'C'});
    EXPECT_TRUE(settings_is_open());
    key(kEscape);
    key(kEscape);
    EXPECT_FALSE(settings_is_open());
}

TEST_F(SettingsDialogTheme, ChipsPresetsAndTheChooserEndEditingAndTheNoteFollowsTheLightness) {
    // A click on a chip, a preset under Start from or a theme in the chooser ends the editing.
    const char* const ends[] = {"cpchip", "cpfrom", "thopt"};
    for (const char* name : ends) {
        click("colentry", 1);
        ASSERT_TRUE(colour_entry_focused()) << name;
        click(name, name[0] == 't' ? kThemeCustom : 2);
        EXPECT_FALSE(colour_entry_focused()) << name;
    }
    // Start from copied preset 2's colours; the flag stays.
    const PortThemeColours preset = theme_preset(2);
    EXPECT_EQ(custom().accent, preset.accent);
    EXPECT_EQ(custom().panel, preset.panel);
    EXPECT_EQ(custom().light, 1);
    EXPECT_EQ(picker_chip(), 2);
    // "Mine" tells the weakest ratio; "The theme's" the lightness sentence instead.
    click("cpchip", 0);
    custom().panel = 0x808080;
    frame();
    std::string note = picker_readability_text(custom(), 0);
    EXPECT_NE(note.find("reads at"), std::string::npos) << note;
    EXPECT_NE(note.find("Panels stay dark"), std::string::npos) << note;
    const PortThemePreview drawn = theme_preview(custom());
    EXPECT_LT(colour_lightness(drawn.panel), colour_lightness(0x808080));
    click("cpseg", 1);
    EXPECT_EQ(custom().light, 0);
    note = picker_readability_text(custom(), 0);
    EXPECT_EQ(note.find("reads at"), std::string::npos) << note;
    EXPECT_EQ(note.find("Panels stay dark"), std::string::npos) << note;
    EXPECT_NE(note.find("Lightness is the theme"), std::string::npos) << note;
    click("cpseg", 0);
    EXPECT_EQ(custom().light, 1);
    // Accept stores the custom colours.
    click("setaccept");
    const PortThemeColours stored = theme_read_custom();
    EXPECT_EQ(stored.panel, 0x808080u);
    EXPECT_EQ(stored.accent, preset.accent);
    EXPECT_EQ(stored.light, 1);
}

TEST_F(SettingsDialogTheme, TheFieldAndHueStripKeepTheHueOfAGreyAndStopBelow360) {
    // A grey typed in keeps no hue.
    click("colentry", 1);
    typed_frame("", std::vector<int32_t>(7, 8));
    typed_frame("#808080");
    key(kEscape);
    EXPECT_EQ(colour_picker_state().saturation, 0);
    EXPECT_EQ(colour_picker_state().hue, 0);
    // The hue strip dragged to its bottom edge gives 359.9.
    const PortLayoutBox strip = box("colhue");
    frame(strip.x + strip.w / 2, strip.y + 2);
    frame(strip.x + strip.w / 2, strip.y + 2, true, false);
    frame(strip.x + strip.w / 2, strip.y + strip.h + 40);
    frame(strip.x + strip.w / 2, strip.y + strip.h + 40, false, true);
    EXPECT_FLOAT_EQ(colour_picker_state().hue, 359.9f);
    // Right wraps it round to 0.9; Left twice goes back below 360.
    key(0x27);
    EXPECT_NEAR(colour_picker_state().hue, 0.9f, 1e-3);
    key(0x25);
    key(0x25);
    EXPECT_NEAR(colour_picker_state().hue, 358.9f, 1e-3);
    // A grey made in the field (saturation 0 at its left edge) keeps the hue chosen.
    const PortLayoutBox field = box("colfield");
    frame(field.x + 1, field.y + field.h / 2, true, false);
    frame(field.x - 30, field.y + field.h / 2);
    frame(field.x - 30, field.y + field.h / 2, false, true);
    EXPECT_EQ(colour_picker_state().saturation, 0);
    EXPECT_NEAR(colour_picker_state().hue, 358.9f, 1e-3);
    const uint32_t grey = custom().accent;
    EXPECT_EQ(grey >> 16 & 0xFF, grey & 0xFF);
    // Another chip and back: the accent keeps the hue it was given, though its RGB is grey.
    click("cpchip", 0);
    click("cpchip", 1);
    EXPECT_NEAR(colour_picker_state().hue, 358.9f, 1e-3);
}

TEST_F(SettingsDialogTheme, PanelsUnderMineHatchTheFieldsColoursTooLightForAPanel) {
    // Every texel of the field's picture against the rule worked out here, hatched or plain.
    const auto wrong_texels = [](bool hatched) {
        int32_t        pw = 0, ph = 0;
        const uint8_t* pixels = picture_atlas_pixels(&pw, &ph);
        const int32_t  x0     = (kColourFieldSlot % kPictureSlotsAcross) * kPictureSlotSide;
        const int32_t  y0     = (kColourFieldSlot / kPictureSlotsAcross) * kPictureSlotSide;
        const float    hue    = colour_picker_state().hue;
        int            wrong = 0, dimmed = 0;
        for (int32_t j = 0; j < kColourFieldHeight; ++j) {
            for (int32_t i = 0; i < kColourFieldWidth; ++i) {
                const uint32_t c =
                    theme_shade(hue, static_cast<float>(i) / 191.0f, 1.0f - static_cast<float>(j) / 119.0f);
                float k = 1;
                if (hatched && colour_lightness(c) > 0.28f) {
                    k = (i + j) % 10 <= 1 ? 0.5f : 0.3f;
                    ++dimmed;
                }
                const uint8_t* p =
                    pixels +
                    (static_cast<size_t>(y0 + j) * static_cast<size_t>(pw) + static_cast<size_t>(x0 + i)) * 4;
                const uint8_t want[3] = {static_cast<uint8_t>(static_cast<float>(c >> 16 & 0xFF) * k),
                                         static_cast<uint8_t>(static_cast<float>(c >> 8 & 0xFF) * k),
                                         static_cast<uint8_t>(static_cast<float>(c & 0xFF) * k)};
                wrong += p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 255 ? 1 : 0;
            }
        }
        EXPECT_EQ(hatched, dimmed > 0);
        return wrong;
    };
    EXPECT_EQ(wrong_texels(false), 0);  // the accent: plain
    click("cpchip", 0);
    frame();
    EXPECT_EQ(wrong_texels(true), 0);
    click("cpseg", 1);  // the theme's lightness: the panel keeps only its hue, so nothing is too light
    frame();
    EXPECT_EQ(wrong_texels(false), 0);
}

// The key rows with the function keys' own rules, labels and the modifiers held.
class SettingsDialogKeys : public SettingsDialog {
protected:
    void hold(bool ctrl, bool shift, bool alt) {
        key_state[17] = ctrl ? 0x80 : 0;
        key_state[16] = shift ? 0x80 : 0;
        key_state[18] = alt ? 0x80 : 0;
    }
    std::string field_text(int32_t row) { return setting_value_text(row); }
};

TEST_F(SettingsDialogKeys, CaptureTakesAllowedKeysWithTheirModifiersAndRefusesTheOriginalsKeys) {
    ASSERT_STREQ(setting_row(kToggleArt)->label, "Toggle art");
    ASSERT_STREQ(setting_row(kOverlayKey)->label, "Debug Tools\xe2\x80\x99 overlay");
    const std::string refused = "The original uses that key. F5 to F9, F11, F12 and Tab are free.";
    const struct {
        bool                 ctrl, shift, alt;
        std::vector<int32_t> keys;
        float                bound;  // the pending value after the frame; 116 is the row's own F5
        bool                 capturing;
        const char*          message;  // "" none; null: as before the frame
        const char*          shown;
    } cases[] = {
        {true, false, false, {118}, 118 + 0x100, false, "", "Ctrl+F7"},
        {true, false, false, {17}, 116, true, nullptr, "Press a key"},
        {false, false, false, {160, 162, 164}, 116, true, nullptr, "Press a key"},
        {false, false, false, {112}, 116, true, refused.c_str(), "Press a key"},
        {true, false, false, {121}, 116, true, refused.c_str(), "Press a key"},
        {false, false, true, {9}, 116, true, refused.c_str(), "Press a key"},
        {true, false, true, {9}, 9 + 0x100 + 0x400, false, "", "Ctrl+Alt+Tab"},
        {false, true, false, {120}, 120 + 0x200, false, "", "Shift+F9"},
        // F6 is the overlay's; the message names the key and the row, and the capture goes on.
        {false,
         false,
         false,
         {117},
         116,
         true,
         "F6 is Debug Tools\xe2\x80\x99 overlay\xe2\x80\x99s key.",
         "Press a key"},
        // Of two keys in one frame the first that ends the capture decides; a refused one does not end it,
        // and a key after the binding is not taken, not even as the dialog's C.
        {false, false, false, {119, 120}, 119, false, "", "F8"},
        {false, false, false, {112, 120}, 120, false, "", "F9"},
        {false, false, false, {122, 'C'}, 122, false, "", "F11"},
        // Escape ends the capture and keeps the binding; the refusal before it in the frame still shows.
        {false, false, false, {112, kEscape, 118}, 116, false, refused.c_str(), "F5"},
    };
    open_on("hotkeys");
    for (const auto& c : cases) {
        pending(kToggleArt) = 116;
        frame();  // the field fits its text again before the click aims at it
        click("setfield", kToggleArt);
        ASSERT_EQ(settings_key_capture_row(), kToggleArt) << c.keys.front();
        EXPECT_EQ(settings_key_message_row(), -1);
        frame();
        EXPECT_EQ(field_text(kToggleArt), "Press a key");
        const std::string before = settings_key_message();
        hold(c.ctrl, c.shift, c.alt);
        frame(-1, -1, false, false, c.keys);
        hold(false, false, false);
        frame();
        const std::string what = std::to_string(c.keys.front());
        EXPECT_FLOAT_EQ(pending(kToggleArt), c.bound) << what;
        EXPECT_EQ(settings_key_capture_row() == kToggleArt, c.capturing) << what;
        EXPECT_EQ(settings_key_message(), c.message != nullptr ? c.message : before) << what;
        EXPECT_EQ(field_text(kToggleArt), c.shown) << what;
        EXPECT_TRUE(settings_is_open()) << what;
        if (settings_key_capture_row() >= 0) {
            key(kEscape);
            EXPECT_EQ(settings_key_capture_row(), -1);
            EXPECT_TRUE(settings_is_open());
        }
    }
    // A refused key's message shows under the field; the next click clears it.
    click("setfield", kToggleArt);
    key(112);
    frame();
    EXPECT_EQ(settings_key_message_row(), kToggleArt);
    EXPECT_GT(box("setrow", kToggleArt).h, box("setrow", kOverlayKey).h);
    click("setfield", kToggleArt);
    EXPECT_EQ(settings_key_message_row(), -1);
}

TEST_F(SettingsDialogKeys, PendingKeysDecideClashesAndAcceptStoresTheBinding) {
    setting_changed.listen(SettingChangedPlace::view, [](const SettingChanged& e, void*) {
        if (e.what == SettingChanged::Setting::function_key) {
            set_function_key(e.number, e.code);
        }
    });
    open_on("hotkeys");
    ASSERT_FLOAT_EQ(pending(kOverlayKey), 117);
    // The overlay moves to F8 (still pending): F6 is free for Toggle art in the same dialog.
    click("setfield", kOverlayKey);
    key(119);
    EXPECT_FLOAT_EQ(pending(kOverlayKey), 119);
    click("setfield", kToggleArt);
    key(117);
    EXPECT_FLOAT_EQ(pending(kToggleArt), 117);
    EXPECT_EQ(settings_key_capture_row(), -1);
    // F8 now clashes with the overlay's pending F8.
    click("setfield", kToggleArt);
    key(119);
    EXPECT_FLOAT_EQ(pending(kToggleArt), 117);
    EXPECT_EQ(settings_key_message(), "F8 is Debug Tools\xe2\x80\x99 overlay\xe2\x80\x99s key.");
    key(kEscape);
    // A release anywhere but over the captured field ends the capture without a change.
    click("setfield", kToggleArt);
    const PortLayoutBox row = box("setrow", kToggleArt), field = box("setfield", kToggleArt);
    frame(row.x + row.w - 4, field.y + 2, true, false);
    EXPECT_EQ(settings_key_capture_row(), kToggleArt);
    frame(row.x + row.w - 4, field.y + 2, false, true);
    EXPECT_EQ(settings_key_capture_row(), -1);
    EXPECT_FLOAT_EQ(pending(kToggleArt), 117);
    // The Screenshot row shows its fixed key and captures nothing.
    EXPECT_FALSE(shown("setfield", kScreenshot));
    EXPECT_TRUE(shown("setkeys", kScreenshot));
    click("setaccept");
    EXPECT_FALSE(settings_is_open());
    EXPECT_EQ(function_key_binding(kKeyActionArt), 117u);
    EXPECT_EQ(function_key_binding(kKeyActionDebugView), 119u);
    // The next opening shows the stored keys, and no capture or message is left over.
    open_on("hotkeys");
    EXPECT_EQ(setting_value_text(kToggleArt), "F6");
    EXPECT_EQ(settings_key_capture_row(), -1);
    EXPECT_EQ(settings_key_message_row(), -1);
}

// The folder rows with a chooser of the test's own in zenity's place: a script that keeps its arguments and
// prints the folder the test gives it, or cancels.
class SettingsDialogFolders : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        const std::string script = tmp_ / "chooser";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s\\n' \"$@\" > '" << tmp_.path() << "args'\n"
                              << "[ -f '" << tmp_.path() << "cancel' ] && { touch '" << tmp_.path()
                              << "ended'; exit 1; }\n"
                              << "cat '" << tmp_.path() << "answer'\n"
                              << "touch '" << tmp_.path() << "ended'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("VANTRELL_FOLDER_DIALOG", script.c_str(), 1);
    }
    void TearDown() override {
        // The last chooser's thread ends before the next test's state is set up.
        wait_for([&] { return plat::folder_dialogs_open() == 0; });
        ::unsetenv("VANTRELL_FOLDER_DIALOG");
        SettingsDialog::TearDown();
    }
    bool ended() { return std::filesystem::exists(tmp_ / "ended"); }
    // Frames until the condition holds, for at most 10 s.
    bool wait_for(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frame();
        }
        return true;
    }
    // Browse on the row; the chooser answers the folder ("" cancels) and the dialog's frames take the answer.
    void browse(int32_t row, const std::string& answer) {
        std::filesystem::remove(tmp_ / "ended");
        std::filesystem::remove(tmp_ / "args");
        std::filesystem::remove(tmp_ / "cancel");
        if (answer.empty()) {
            std::ofstream(tmp_ / "cancel") << "";
        }
        std::ofstream(tmp_ / "answer") << answer << "\n";
        click("setbrowse", static_cast<uint32_t>(row));
        ASSERT_TRUE(wait_for([&] { return ended() && plat::folder_dialogs_open() == 0; }))
            << "the chooser never answered";
        frame();
    }
    std::vector<std::string> chooser_arguments() {
        std::ifstream            in(tmp_ / "args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::string& folder(int32_t at) { return settings_dialog_state().pending_folder[at]; }
    std::string  make_folder(const std::string& name) {
         const std::string path = tmp_ / name;
         std::filesystem::create_directories(path);
         return path;
    }

    test_support::TempFolder tmp_;
};

TEST_F(SettingsDialogFolders, BrowseTakesAFolderOnlyWhenItHoldsWhatItsRowNeeds) {
    const std::string classic = make_folder("classic");
    std::ofstream(classic + "/MarrDat.mpq") << "x";  // without AshnDat.mpq: only the first is looked for
    const std::string empty   = make_folder("empty");
    const std::string install = make_folder("install");
    std::string       error;
    ASSERT_TRUE(fixture::write_casc_storage(install, fixture::small_vividset(), &error)) << error;
    const std::string inside = make_folder("install/deeper/still");
    const std::string mods   = make_folder("my mods");
    const std::string no_classic =
        "No classic Dunmarrow files there: its folder holds MarrDat.mpq and AshnDat.mpq.";
    const std::string no_install = "No Dunmarrow: Vividset install there: its folder holds .build.info.";
    open_on("vantrell");
    pending(kGameFiles)               = 0;
    const std::string opening_classic = folder(0);
    const struct {
        int32_t     row;
        std::string answer;
        int32_t     slot;
        std::string taken;  // the pending folder after the answer; empty: unchanged
        std::string message;
    } cases[] = {
        {kClassic, empty, 0, "", no_classic},
        {kClassic, tmp_ / "not there", 0, "", "That folder is not there any more."},
        {kClassic, classic, 0, classic, ""},
        {kInstall, empty, 1, "", no_install},
        {kInstall, inside, 1, install, ""},
        {kInstall, inside + "/", 1, install, ""},
        {kModsFolder, mods, 2, mods, ""},
    };
    for (const auto& c : cases) {
        const std::string before = folder(c.slot);
        browse(c.row, c.answer);
        EXPECT_EQ(folder(c.slot), c.taken.empty() ? before : c.taken) << c.answer;
        EXPECT_EQ(settings_folder_message(c.slot), c.message) << c.answer;
        // The chooser was asked for one folder, starting where the row's folder was.
        const std::vector<std::string> args = chooser_arguments();
        ASSERT_GE(args.size(), 2u) << c.answer;
        EXPECT_EQ(args[0], "--file-selection");
        EXPECT_EQ(args[1], "--directory");
        const std::string start = before.empty() ? "" : "--filename=" + before + "/";
        EXPECT_EQ(args.back().rfind("--filename=", 0) == 0 ? args.back() : "", start) << c.answer;
    }
    // A long path is shortened from the left and leaves Browse inside the well.
    const std::string deep = make_folder("my mods/" + std::string(200, 'a') + "/" + std::string(200, 'b'));
    browse(kModsFolder, deep);
    ASSERT_EQ(folder(2), deep);
    frame();
    const PortLayoutBox well = box("setwell"), button = box("setbrowse", kModsFolder);
    EXPECT_LE(button.x + button.w, well.x + well.w);
    browse(kModsFolder, mods);
    // The classic folder moved Game files to Classic; Accept stores the three folders.
    EXPECT_EQ(pending(kGameFiles), 1);
    click("setaccept");
    std::string stored;
    EXPECT_TRUE(settings_get_text("vantrell", "classic", stored));
    EXPECT_EQ(stored, classic);
    EXPECT_TRUE(settings_get_text("vantrell", "modsFolder", stored));
    EXPECT_EQ(stored, mods);
    EXPECT_TRUE(settings_get_text("vantrell", "vividset", stored));
    EXPECT_EQ(stored, install);
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxRestart);
}

// The descriptors this process holds open, by what they name.
std::vector<std::string> open_descriptors() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        names.push_back(std::filesystem::read_symlink(entry.path(), ignored).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Accepting an install chosen while no storage is open stores it for the next start and offers the restart;
// checking it opened nothing that stays open.
TEST_F(SettingsDialogFolders, AcceptingAnInstallLeavesNoneOfItsFilesOpen) {
    const std::string install = make_folder("install");
    std::string       error;
    ASSERT_TRUE(fixture::write_casc_storage(install, fixture::small_vividset(), &error)) << error;
    const std::string inside = make_folder("install/Data/deeper");
    open_on("vantrell");
    frame();
    const std::vector<std::string> before = open_descriptors();
    browse(kInstall, inside);
    ASSERT_EQ(folder(1), install);
    click("setaccept");
    ASSERT_FALSE(settings_is_open());
    std::string stored;
    EXPECT_TRUE(settings_get_text("vantrell", "vividset", stored));
    EXPECT_EQ(stored, install);
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxRestart);
    EXPECT_EQ(open_descriptors(), before) << "the install's own files are still open";
}

TEST_F(SettingsDialogFolders, ACancelOrNoChooserChangesNothingAndTheMessagesClearAtTheOpening) {
    const std::string empty = make_folder("empty");
    open_on("vantrell");
    folder(0) = empty;
    browse(kClassic, tmp_ / "nowhere");
    const std::string message = settings_folder_message(0);
    ASSERT_FALSE(message.empty());
    // A cancelled chooser leaves the field and the message as they were.
    browse(kClassic, "");
    frame();
    EXPECT_EQ(folder(0), empty);
    EXPECT_EQ(settings_folder_message(0), message);
    // A later answer still reaches the row whose Browse was pressed last.
    const std::string mods = make_folder("mods");
    browse(kModsFolder, mods);
    EXPECT_EQ(folder(2), mods);
    EXPECT_EQ(folder(0), empty);
    // With no chooser program Browse says so under the row.
    ::setenv("VANTRELL_FOLDER_DIALOG", (tmp_ / "no such chooser").c_str(), 1);
    click("setbrowse", kInstall);
    EXPECT_EQ(settings_folder_message(1), "No folder dialog here: install zenity");
    // The player data and settings file rows show where those are, and never browse.
    EXPECT_EQ(setting_value_text(61), get_data_folder());
    EXPECT_EQ(setting_value_text(69), settings_file_path());
    settings_close();
    open_on("vantrell");
    EXPECT_TRUE(settings_folder_message(0).empty());
    EXPECT_TRUE(settings_folder_message(1).empty());
}

TEST_F(SettingsDialogFolders, AnAnswerFromAnotherThreadIsTakenWholeByTheNextFrame) {
    const std::string first = make_folder("first"), second = make_folder("second");
    open_on("vantrell");
    browse(kModsFolder, "");  // the mods row's Browse was pressed last
    // Answers race the frames; each frame takes either nothing or one whole answer, and the last one wins.
    std::atomic<bool> done{false};
    std::thread       answers([&] {
        for (int i = 0; i < 2000; ++i) {
            folder_dialog_done(nullptr, (i % 2 == 0 ? first : second).c_str());
            folder_dialog_done(nullptr, nullptr);  // a cancel between them changes nothing
        }
        done = true;
    });
    while (!done) {
        frame();
        const std::string now = folder(2);
        EXPECT_TRUE(now.empty() || now == first || now == second) << now;
    }
    answers.join();
    frame();
    EXPECT_EQ(folder(2), second);
}

// The display rows over two monitors of the test's own, offered by the program's window, whose listeners
// hear the dialog's choice.
class SettingsDialogDisplay : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        const auto mine_revert = display_choice_reverted.listener_at(DisplayChoiceRevertedPlace::window);
        install_settings_dialog_listeners();
        // The program's window saves a kept choice; the HUD chooser stays out and a revert is counted.
        settings_dialog_opened.listen(SettingsDialogOpenedPlace::hud, nullptr);
        settings_hud_tab_laying.listen(SettingsHudTabLayingPlace::hud, nullptr);
        settings_hud_tab_restored.listen(SettingsHudTabRestoredPlace::hud, nullptr);
        settings_dialog_accepted.listen(SettingsDialogAcceptedPlace::hud, nullptr);
        display_choice_reverted.listen(DisplayChoiceRevertedPlace::window, mine_revert);
        // The window offers the displays of its list (no window here: nothing applies).
        set_display_list(
            {monitor("Lumen 27", true, 1920, 1080, 1040,
                     {{1920, 1080}, {1680, 1050}, {1600, 900}, {1280, 720}, {640, 480}, {320, 200}}),
             monitor("Side Screen", false, 1280, 1024, 984, {{1280, 1024}, {1024, 768}})});
    }
    void TearDown() override {
        set_display_list({});
        SettingsDialog::TearDown();
    }
    static DisplayFacts monitor(const char* name, bool primary, int w, int h, int usable_h,
                                std::vector<std::pair<int, int>> modes) {
        DisplayFacts d;
        d.name          = name;
        d.primary       = primary;
        d.width         = w;
        d.height        = h;
        d.usable_width  = w;
        d.usable_height = usable_h;
        d.modes         = std::move(modes);
        return d;
    }
    SettingsDisplayPick& display() { return settings_dialog_state().pending_display; }
};

TEST_F(SettingsDialogDisplay, ChoicesFollowTheKindAndTheClosestSizeOnTheSameMonitor) {
    constexpr int32_t kMonitorRow = 12;
    open_on("graphics");
    ASSERT_EQ(pending(kDisplay), 2);  // nothing saved: borderless on the primary monitor at its desktop size
    EXPECT_EQ(display().monitor, 0);
    EXPECT_EQ(display().width, 1920);
    const struct {
        int32_t                  kind;
        int32_t                  monitor, width, height;  // the pending display before
        std::vector<std::string> words;
        int32_t                  current;
    } cases[] = {
        {2, 0, 1920, 1080, {"Primary, 1920 \xc3\x97 1080", "Side Screen, 1280 \xc3\x97 1024"}, 0},
        // A window must fit 1920 by 1040: Borderless's 1920 by 1080 moves to the closest area offered.
        {0,
         0,
         1920,
         1080,
         {"Primary, 1600 \xc3\x97 900", "Primary, 1280 \xc3\x97 720", "Primary, 640 \xc3\x97 480",
          "Side Screen, 1024 \xc3\x97 768"},
         0},
        {0, 1, 1280, 1024, {}, 3},
        {1, 0, 1280, 720, {}, 3},
        // A size on no monitor of the list: the first entry.
        {1, 7, 1280, 720, {}, 0},
    };
    for (const auto& c : cases) {
        pending(kDisplay)                    = static_cast<float>(c.kind);
        display()                            = {"", c.monitor, false, c.width, c.height};
        const SettingsDisplayChoices choices = display_mode_choices();
        if (!c.words.empty()) {
            EXPECT_EQ(choices.words, c.words) << c.kind;
        }
        ASSERT_EQ(choices.current, c.current) << c.kind << " " << c.width;
        const SettingsDisplayPick& e = choices.entries[static_cast<size_t>(c.current)];
        EXPECT_EQ(display().monitor, e.monitor);
        EXPECT_EQ(display().width, e.width);
        EXPECT_EQ(display().height, e.height);
        EXPECT_EQ(display().name, e.name);
    }
    // The full-screen list keeps 1920 by 1080 and drops what is under 640 by 480.
    pending(kDisplay)                 = 1;
    const SettingsDisplayChoices full = display_mode_choices();
    EXPECT_EQ(full.words.front(), "Primary, 1920 \xc3\x97 1080");
    EXPECT_EQ(full.entries.size(), 7u);
    // The row's drop-down chooses an entry: the other monitor.
    pending(kDisplay) = 2;
    frame();
    click("setdrop", kMonitorRow);
    click("setdropopt", 1);
    EXPECT_EQ(display().monitor, 1);
    EXPECT_EQ(display().name, "Side Screen");
    // Restore Defaults puts the first monitor at its desktop size back.
    pending(kDisplay) = 0;
    frame();
    key('R');
    frame();
    key('C');
    EXPECT_EQ(pending(kDisplay), 2);
    EXPECT_EQ(display().monitor, 0);
    EXPECT_EQ(display().width, 1920);
}

TEST_F(SettingsDialogDisplay, AcceptSavesWhatCannotApplyAndConfirmsAnyChangeThatDoes) {
    // No window: the display is saved at once and no box asks.
    open_on("graphics");
    pending(kDisplay) = 0;
    frame();
    click("setaccept");
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxNone);
    std::string kind;
    double      width = 0;
    EXPECT_TRUE(settings_get_text("vantrell", "display", kind));
    EXPECT_EQ(kind, "window");
    EXPECT_TRUE(settings_get_number("vantrell", "width", width));
    EXPECT_EQ(width, 1600);
    // The next opening reads it back.
    open_on("graphics");
    EXPECT_EQ(pending(kDisplay), 0);
    EXPECT_EQ(display().width, 1600);
    // Only Monitor and resolution changed, with a window that takes it: the confirmation runs.
    static int applied          = 0;
    applied                     = 0;
    settings_displays().movable = true;
    display_choice_applied.listen(
        DisplayChoiceAppliedPlace::window,
        [](const DisplayChoiceApplied& e, void*) { applied += e.kind == 0 && e.pick.width == 1280 ? 1 : 0; });
    click("setdrop", 12);
    click("setdropopt", 1);
    EXPECT_EQ(display().width, 1280);
    click("setaccept");
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(settings_confirmation_state(), kSettingsBoxDisplay);
}

}  // namespace
