// The settings table over a settings store of the test's own, with a listener that records what each
// setter tells.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/classic_options.h"
#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/colour_cycling_option.h"
#include "engine/game/portraits_option.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_hotkeys.h"
#include "port/base/port_loop_switches.h"
#include "port/base/port_settings.h"
#include "port/front/port_menu_quality.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_settings_table.h"
#include "tests/support/event_places.h"
#include "tests/support/settings_store.h"

namespace {

// Shared by record_setting, which appends to it, and the tests, which compare it whole. One entry
// per setting told, in the order of telling, so a setter that tells twice or not at all shows up
// as a wrong vector.
std::vector<std::string> calls;
// Collects the front end's log lines, each ended by a newline, while the fixture's listener is
// set. The renderer test searches this text for a word instead of matching a full line.
std::string              log_lines;

void note(const std::string& call) {
    calls.push_back(call);
}
void note_line(const char* line) {
    log_lines += line;
    log_lines += "\n";
}
std::string flag(bool on) {
    return on ? "1" : "0";
}

// The HD art's state the Art row reads, fixed: it cannot show.
SettingsHooks live_states() {
    // Starts from default hooks and replaces just this one. The false answer is what makes row
    // 14's setter tell nothing and ask for a restart when HD art is switched on, so the
    // expectations on that row depend on it.
    SettingsHooks h;
    h.hd_art_can_show = [] { return false; };
    return h;
}

// The row of that tab and label; -1 for none.
int row_named(const char* tab, const char* label) {
    // Both names are needed because a label alone is not unique: "Frame rate" stands at row 17 and
    // again at row 43. The scan returns the first match.
    for (int i = 0; i < kSettingRowCount; ++i) {
        if (std::string(setting_row(i)->tab) == tab && std::string(setting_row(i)->label) == label) {
            return i;
        }
    }
    // A caller must check for this before passing the result to the fixture's row(), which
    // dereferences whatever setting_row gives back.
    return -1;
}

// Records each setting the table tells, by its name and the value handed on.
void record_setting(const SettingChanged& e, void*) {
    using S           = SettingChanged::Setting;
    // The inner parentheses matter: they make " " + number a std::string first, to which the const
    // char* name can then be joined. Without them the line would try to add two pointers and not
    // compile.
    const auto number = [&](const char* name) { note(name + (" " + std::to_string(e.number))); };
    const auto on     = [&](const char* name) { note(name + (" " + flag(e.on))); };
    // std::to_string prints six decimals, so an amount of 0.75 is recorded as "0.750000"; the
    // expected texts in the tests have to be written that way.
    const auto amount = [&](const char* name) {
        note(name + (" " + flag(e.on) + " " + std::to_string(e.amount)));
    };
    // There is no default case: a Setting that is not listed here leaves calls untouched, and a
    // test expecting its text then fails with an empty vector. A new setting therefore needs a
    // case here as well as a line in SettersTellTheirValueOnce.
    switch (e.what) {
        case S::frame_timing:
            on("frame_timing");
            break;
        case S::loop_rest:
            on("loop_rest");
            break;
        case S::run_in_background:
            on("run_in_background");
            break;
        case S::frame_rate:
            number("frame_rate");
            break;
        case S::game_cores:
            number("game_cores");
            break;
        case S::vsync:
            on("vsync");
            break;
        case S::frames_ahead:
            number("frames_ahead");
            break;
        case S::exact_colours:
            on("exact_colours");
            break;
        case S::art_filter:
            number("art_filter");
            break;
        case S::confine_mouse:
            // The recorded name is shorter than the enumerator; expected texts must use the
            // strings given here, not the names in SettingChanged.
            on("confine");
            break;
        case S::hardware_cursor:
            on("hardware_cursor");
            break;
        case S::mouse_sensitivity:
            amount("sensitivity");
            break;
        case S::drag_scroll:
            amount("drag_scroll");
            break;
        case S::view:
            number("view");
            break;
        case S::function_key:
            // Two numbers are recorded, first the action and then its key code. Row 50 set to 117
            // gives "key 8 117", so the action number cannot be taken from the row number by a
            // fixed offset: row 48 is action 0 and row 54 is action 12.
            note("key " + std::to_string(e.number) + " " + std::to_string(e.code));
            break;
        case S::hd_art:
            on("hd_art");
            break;
        case S::hd_lighting:
            on("hd_lighting");
            break;
        case S::master_volume:
            note("master " + std::to_string(e.amount));
            break;
        case S::background_sound:
            on("background_sound");
            break;
        case S::cinematic_subtitles:
            on("cinematic_subtitles");
            break;
        case S::colour_cycling:
            on("colour_cycling");
            break;
        case S::portraits:
            number("portraits");
            break;
        case S::console_layout:
            on("console_layout");
            break;
        case S::overlays:
            // Recorded without a value, since three different rows (41, 42 and 43) tell this same
            // setting. The tests see that it was told, not which of the overlays changed.
            note("overlays");
            break;
        case S::menu_quality:
            number("menu_quality");
            break;
        case S::chat_filter:
            on("chat_filter");
            break;
        case S::player_colours:
            note("player_colours");
            break;
        case S::game_speed:
            number("game_speed");
            break;
        case S::latency:
            number("latency");
            break;
        case S::install:
            on("install");
            break;
    }
}

// Fixture that gives every test its own store and puts the program's global state back afterwards.
// SetUp saves first and replaces second; whatever a test changes in state that SetUp does not save
// must be reset by hand in TearDown.
class SettingsTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The old hooks have to be copied out before the next line overwrites them through the
        // same reference.
        saved_hooks_     = settings_hooks();
        settings_hooks() = live_states();
        saved_gamma_     = get_gamma();
        // The states kept live below the table start as a fresh process has them.
        saved_cycling_      = colour_cycling_option;
        saved_portraits_    = get_unit_portraits_mode();
        saved_displays_     = settings_displays();
        settings_displays() = {};
        // The loop's switches are held outside the store, so a new store alone would not undo what
        // an earlier test set. Forgetting them lets the next read start from what this test
        // stores.
        forget_loop_switches();
        // gtest constructs the fixture's members before it calls SetUp, so kept_settings_ is
        // already in place when this listener is added, and it is destroyed only after TearDown.
        setting_changed.listen(SettingChangedPlace::loop, &record_setting);
        saved_options_ = classic_options;
        // Pending folders or an open dialog left by another test would change which rows are
        // editable, locked or unchanged.
        reset_settings_dialog_state();
        // Cleared after all the state above has been set, so anything told or logged while setting
        // up does not count towards the test's expectations.
        calls.clear();
        log_lines.clear();
        set_front_log_listener(&note_line);
    }
    void TearDown() override {
        // Taken off first, so lines logged while the state is being put back no longer reach
        // log_lines.
        set_front_log_listener(nullptr);
        settings_hooks() = saved_hooks_;
        set_gamma(saved_gamma_);
        colour_cycling_option = saved_cycling_;
        set_unit_portraits_mode(saved_portraits_);
        settings_displays() = saved_displays_;
        forget_loop_switches();
        classic_options  = saved_options_;
        // These three are reset to fixed values, not to saved ones, and SetUp does not touch them.
        // Each test thus relies on the one before having left the program outside a game, which is
        // why a test that sets them needs no clean-up of its own.
        program_state    = 0;
        multiplayer_game = false;
        replay_playing   = false;
        reset_settings_dialog_state();
        // The layout test installs a hook that points to its own store's folder. The hook goes
        // first and the profile is reset after it, so that nothing read from that folder stays
        // behind for the next test.
        hotkey_hooks() = HotkeyHooks{};
        reset_hotkey_profile();
    }

    // No null check: the index must name an existing row, 0 to 73, as setting_row gives null for
    // 74.
    static const SettingRow& row(int index) { return *setting_row(index); }
    double                   number(const char* key) {
                          // Starts from a number that no test stores, so a read that finds no key
                          // and leaves the value alone cannot pass for a stored 0.
                          double value = -12345;
                          store_.store().get_number("vantrell", key, value);
                          return value;
    }
    std::string text(const char* key) {
        std::string value;
        store_.store().get_text("vantrell", key, value);
        return value;
    }
    // Runs the row's setter directly and returns its answer, true when the change needs a restart.
    // It checks neither setting_available nor setting_editable, so rows that are unavailable in
    // the dialog can still be tested, but the row must have a setter. The on argument matters to
    // rows with a switch beside their value, such as 26, 27 and 60.
    bool set(int index, float value, bool on = true) {
        // The setter's writes are bracketed by hold and release; the release must come before the
        // return, or the hold would last into the next calls.
        settings_hold_saves();
        const bool restart = row(index).setter(row(index), SettingValue{value, on});
        settings_release_saves();
        return restart;
    }

    // Declared first, so it is constructed before the other members and destroyed after them. The
    // free functions settings_set_number and settings_set_text reach this same store, which is why
    // the tests can mix both ways of writing.
    test_support::TestSettingsStore store_;
    // No listener of the program's own hears what the table tells here.
    test_support::EventPlacesKept<SettingChanged, SettingChangedPlace> kept_settings_{setting_changed};
    // Nor does the console hear the portraits option the tests set.
    test_support::EventPlacesKept<PortraitsModeSet, PortraitsModeSetPlace> kept_portraits_{
        portraits_mode_set};
    SettingsHooks    saved_hooks_;
    SettingsDisplays saved_displays_;
    // The initial values here and below are only placeholders; SetUp overwrites them before a test
    // body runs.
    bool             saved_cycling_   = true;
    int              saved_portraits_ = kPortraitsAnimated;
    ClassicOptions   saved_options_{};
    int              saved_gamma_ = 100;
};

// The other tests address rows by bare number, so this one pins the numbering. A row inserted in
// the middle shifts those after it and should fail here first.
TEST_F(SettingsTable, RowsKeepTheirNumbersKindsAndTabs) {
    int toggles = 0;
    for (int i = 0; i < kSettingRowCount; ++i) {
        toggles += row(i).kind == kSettingKindToggle ? 1 : 0;
        EXPECT_EQ(setting_row_index(row(i)), i);
    }
    EXPECT_EQ(toggles, 26);
    EXPECT_STREQ(row(17).label, "Frame rate");
    EXPECT_STREQ(row(43).label, "Frame rate");
    EXPECT_EQ(row(73).kind, kSettingKindHeading);
    EXPECT_STREQ(row(73).tab, "");
    // One past the last row gives null instead of reading beyond the table.
    EXPECT_EQ(setting_row(74), nullptr);
    EXPECT_EQ(setting_tabs()[6].key, 'D');
    // Six words means choices 0 to 5, the highest being the one that stands for 16 worker threads.
    // A row that is a plain toggle has no words and counts 0.
    EXPECT_EQ(setting_word_count(row(70)), 6);
    EXPECT_EQ(setting_word_count(row(5)), 0);
}

// Any stored number but 0 reads as on; the shared setter writes back only 0 or 1.
TEST_F(SettingsTable, SharedTogglesReadAnyNonZeroAsOnAndStoreOnlyZeroOrOne) {
    const struct {
        double stored;
        float  read;
    } cases[] = {{2, 1}, {-1, 1}, {0.25, 1}, {0, 0}};
    for (const auto& c : cases) {
        // Written straight to the store, because the row's own setter could never produce a 2 or a
        // 0.25.
        store_.store().set_number("vantrell", "keepReplays", c.stored);
        EXPECT_EQ(setting_current_value(row(8)).value, c.read) << c.stored;
        // Stays true even when the toggle reads 0: for a toggle the value carries the state, and
        // on belongs to rows that have a separate switch beside a value.
        EXPECT_TRUE(setting_current_value(row(8)).on);
    }
    // The limit is strictly above one half: 0.5 stores 0 and 0.7 stores 1. Values outside the
    // range follow the same rule, so 3 stores 1 and -2 stores 0.
    const struct {
        float  value;
        double stored;
    } writes[] = {{0.7f, 1}, {0.5f, 0}, {0.3f, 0}, {3, 1}, {-2, 0}};
    for (const auto& w : writes) {
        EXPECT_FALSE(set(8, w.value));
        EXPECT_EQ(number("keepReplays"), w.stored) << w.value;
    }
    // A missing key reads as the row's default.
    EXPECT_EQ(setting_current_value(row(67)).value, 1);
}

// The rows of state kept outside the table read it where it lives: the loop's switches, the frame rate's
// stored choice, the window's saved display kind, the classic video options and the install kind saved.
TEST_F(SettingsTable, LiveRowsReadTheStateWhereItLives) {
    const int timing    = row_named("game", "Game frame timing");
    const int rest      = row_named("performance", "Rest between frames");
    const int rate      = row_named("graphics", "Frame rate");
    const int display   = row_named("graphics", "Display");
    const int cycling   = row_named("graphics", "Colour cycling");
    const int portraits = row_named("interface", "Unit portraits");
    const int files     = row_named("vantrell", "Game files");
    // A row that was not found would be -1 and crash in row(), so the test must stop here, with
    // ASSERT and not EXPECT.
    for (const int r : {timing, rest, rate, display, cycling, portraits, files}) {
        ASSERT_GE(r, 0);
    }
    // The cases run in order over one store that is not cleared between them. "Frame timing set
    // on" finds the stored 0 of the case before it and must still read 1, which shows that the
    // live switch wins over the store. Likewise the case without a window has to come before the
    // one that saves a display kind.
    const struct {
        const char*           what;
        std::function<void()> change;
        int                   row;
        float                 read;
    } cases[] = {
        {"frame timing stored off", [] { settings_set_number("vantrell", "frameTiming", 0); }, timing, 0},
        {"frame timing set on", [] { set_frame_timing(true); }, timing, 1},
        {"the rest stored off", [] { settings_set_number("vantrell", "loopRest", 0); }, rest, 0},
        {"the rest set on", [] { set_loop_rest(true); }, rest, 1},
        {"frame rate stored", [] { settings_set_number("vantrell", "frameRate", 4); }, rate, 4},
        {"frame rate out of range", [] { settings_set_number("vantrell", "frameRate", 9); }, rate, 2},
        {"no window: the default display", [] {}, display, 2},
        {"a window saved", [] { settings_displays().saved_kind = 0; }, display, 0},
        {"colour cycling off", [] { colour_cycling_option = false; }, cycling, 0},
        {"colour cycling on", [] { colour_cycling_option = true; }, cycling, 1},
        {"portraits still", [] { set_unit_portraits_mode(kPortraitsStill); }, portraits, 1},
        {"portraits off", [] { set_unit_portraits_mode(kPortraitsNone); }, portraits, 2},
        {"the classic install saved", [] { settings_set_text("vantrell", "data", "mpq"); }, files, 1},
        {"the Vividset install saved", [] { settings_set_text("vantrell", "data", "VIVIDSET"); }, files, 0},
    };
    for (const auto& c : cases) {
        // Must come before the change: done afterwards it would drop the very value that
        // set_frame_timing or set_loop_rest has just set.
        forget_loop_switches();
        c.change();
        EXPECT_EQ(setting_current_value(row(c.row)).value, c.read) << c.what;
    }
}

TEST_F(SettingsTable, StoredChoicesOutsideTheirRangeReadAsTheirFirstWord) {
    // Rows differ in how they treat a bad number. colourTheme, colourBlind and gameCores fall back
    // to word 0, while workerThreads, framesAhead, artFilter and masterVolume go to the nearer
    // end, so artFilter 9 reads 3. Fractions are cut, not rounded: gameCores 1.5 reads 1. But 2.5
    // reads 0, so its limit is compared before the fraction is dropped.
    const struct {
        int         row;
        const char* key;
        double      stored;
        float       read;
    } cases[] = {
        {37, "colourTheme", 6, 0},       {37, "colourTheme", 5, 5},      {57, "colourBlind", 3, 0},
        {57, "colourBlind", 2, 2},       {72, "gameCores", 1.5, 1},      {72, "gameCores", 2.5, 0},
        {72, "gameCores", -1, 0},        {70, "workerThreads", -4, 0},   {70, "workerThreads", 12, 4},
        {70, "workerThreads", 16, 5},    {70, "workerThreads", 1.5, 1},  {19, "framesAhead", 7, 2},
        {19, "framesAhead", 1, 0},       {19, "framesAhead", 2.5, 1},    {16, "artFilter", 9, 3},
        {16, "artFilter", 2.7, 2},       {40, "consoleSkin", -3, 0},     {16, "artFilter", 1e300, 3},
        {70, "workerThreads", 1e300, 5}, {19, "framesAhead", -1e300, 0}, {72, "gameCores", 1e300, 0},
        {36, "masterVolume", -1e300, 0}, {36, "masterVolume", 1e300, 1},
    };
    // The values of 1e300 fit no integer type, and converting such a double is undefined in C++.
    // They check that the range is tested on the double before any conversion.
    for (const auto& c : cases) {
        store_.store().set_number("vantrell", c.key, c.stored);
        EXPECT_EQ(setting_current_value(row(c.row)).value, c.read) << c.key << " " << c.stored;
    }
}

TEST_F(SettingsTable, WritesStoreTheRowsOwnUnits) {
    // The row's value is a word's index, the store holds the unit behind it: word 5 of
    // workerThreads stores 16, and framesAhead stores the index plus one. An index past the words
    // stores 0 for workerThreads and gameCores but is held to the last choice for artFilter.
    // Writing rounds where reading cuts: 2.5 stores theme 3, and a level of 0.404 stores 40
    // percent.
    const struct {
        int         row;
        float       value;
        const char* key;
        double      stored;
    } cases[] = {
        {70, 5, "workerThreads", 16}, {70, 3, "workerThreads", 4}, {70, 9, "workerThreads", 0},
        {19, 0, "framesAhead", 1},    {19, 1, "framesAhead", 2},   {19, 2, "framesAhead", 3},
        {72, 3, "gameCores", 0},      {72, 2, "gameCores", 2},     {37, 2.5f, "colourTheme", 3},
        {16, 7, "artFilter", 3},      {36, 2, "masterVolume", 1},  {26, 0.404f, "musicLevel", 40},
    };
    for (const auto& c : cases) {
        set(c.row, c.value);
        EXPECT_EQ(number(c.key), c.stored) << c.key << " " << c.value;
    }
}

TEST_F(SettingsTable, MusicAndSoundFollowTheClassicVolumeAndKeepTheLevelWhenOff) {
    // The level has two sources. A classic volume above 0 is shown as it is, with the switch on;
    // at 0 the switch is off and the stored level is shown, so the slider keeps its place.
    classic_options.music_volume = 0;
    store_.store().set_number("vantrell", "musicLevel", 0);
    SettingValue v = setting_current_value(row(26));
    // With both sources at 0 the row shows a quarter, so that switching the music on again does
    // not start from silence.
    EXPECT_FLOAT_EQ(v.value, 0.25f);
    EXPECT_FALSE(v.on);
    store_.store().set_number("vantrell", "musicLevel", 40);
    v = setting_current_value(row(26));
    EXPECT_FLOAT_EQ(v.value, 0.4f);
    EXPECT_FALSE(v.on);
    // 60 here against 40 in the store: the row reads 0.6, so the classic volume wins while it is
    // not 0.
    classic_options.music_volume = 60;
    v                            = setting_current_value(row(26));
    EXPECT_FLOAT_EQ(v.value, 0.6f);
    EXPECT_TRUE(v.on);

    set(27, 0.8f, false);
    // Switching off with the slider at 0.8 stores 80 as the level to return to, while the classic
    // volume that is played goes to 0.
    EXPECT_EQ(number("soundLevel"), 80);
    EXPECT_EQ(classic_options.sound_volume, 0u);
    set(27, 0.3f, true);
    EXPECT_EQ(classic_options.sound_volume, 30u);
}

// The menus' quality reads the store once and then what the row's listener keeps; a key row reads the
// action's binding, its stored key else its default.
TEST_F(SettingsTable, MenuQualityAndKeyRowsReadTheFrontEndsOwnValues) {
    // The kept quality is global and outside the fixture's care. Forgetting it on construction
    // drops a value read by an earlier test, and the destructor does the same on every way out of
    // the test body.
    struct QualityForgotten {
        QualityForgotten() { forget_menu_quality(); }
        ~QualityForgotten() { forget_menu_quality(); }
    } forgotten;
    store_.store().set_number("vantrell", "menuQuality", 2);
    EXPECT_EQ(setting_current_value(row(20)).value, 2);
    store_.store().set_number("vantrell", "menuQuality", 1);
    EXPECT_EQ(setting_current_value(row(20)).value, 2) << "read once";
    set_menu_quality(1);
    EXPECT_EQ(setting_current_value(row(20)).value, 1);
    // A number out of range is not kept as it is: the row reads 0 afterwards.
    set_menu_quality(7);
    EXPECT_EQ(setting_current_value(row(20)).value, 0);

    // The case without a key must stay first, since the store is not cleared between cases. 116 is
    // the default; 121 is refused and falls back to that default, not to the 0x100 + 118 stored
    // just before. An accepted code is read back whole, including the 0x100.
    const struct {
        double stored;  // keyArt's, 0: none
        float  read;
    } keys[] = {{0, 116}, {117, 117}, {0x100 + 118, 0x100 + 118}, {121, 116}};
    for (const auto& k : keys) {
        if (k.stored != 0) {
            store_.store().set_number("vantrell", "keyArt", k.stored);
        }
        EXPECT_EQ(setting_current_value(row(48)).value, k.read) << k.stored;
    }
}

TEST_F(SettingsTable, ViewShapeLanguageAndRendererReadAndWrite) {
    // The words stand in another order than the stored numbers: stored 2 is word 1 and stored 1 is
    // word 2. A number that is not known, such as 5, also reads as word 2.
    const struct {
        int32_t view;
        float   index;
    } views[] = {{0, 0}, {2, 1}, {1, 2}, {5, 2}};
    for (const auto& v : views) {
        store_.store().set_number("vantrell", "view", v.view);
        EXPECT_EQ(setting_current_value(row(15)).value, v.index) << v.view;
    }
    set(15, 1);
    set(15, 2);
    // The listener gets the stored number, not the word's index, so choosing word 1 tells "view
    // 2".
    EXPECT_EQ(calls, (std::vector<std::string>{"view 2", "view 1"}));

    // Codes are matched without regard to case, and both "install" and an unknown code read as
    // word 0.
    const struct {
        const char* code;
        float       index;
    } codes[] = {{"dede", 2}, {"DEDE", 2}, {"enUS", 1}, {"zhTW", 13}, {"install", 0}, {"xxYY", 0}};
    for (const auto& c : codes) {
        store_.store().set_text("vantrell", "language", c.code);
        EXPECT_EQ(setting_current_value(row(45)).value, c.index) << c.code;
    }
    // The row has 14 words, 0 to 13, so 14 is one too far and stores "install", the code of word
    // 0.
    EXPECT_TRUE(set(45, 14));
    EXPECT_EQ(text("language"), "install");
    EXPECT_TRUE(set(45, 5));
    EXPECT_EQ(text("language"), "frFR");
    EXPECT_EQ(setting_word_count(row(45)), 14) << row(45).words;

    EXPECT_TRUE(set(13, 1));
    EXPECT_EQ(text("renderer"), "direct3d12");
    EXPECT_EQ(setting_current_value(row(13)).value, 1);
    // Looked for before the row is set back to word 0, because a line logged by that later call
    // could name Vulkan as well and hide a missing one.
    EXPECT_NE(log_lines.find("Vulkan"), std::string::npos) << log_lines;
    EXPECT_TRUE(set(13, 0));
    EXPECT_EQ(text("renderer"), "vulkan");
}

// Each setter that hands its value on tells it once, with the value in the subsystem's terms.
TEST_F(SettingsTable, SettersTellTheirValueOnce) {
    // An empty call means the setter must tell nothing. Values arrive in the listener's terms:
    // word 2 of row 19 tells 3 frames ahead, and word 2 of row 38 tells portraits 0. Row 60 is
    // given with its switch off and still hands on its amount of 0.3.
    const struct {
        int         row;
        float       value;
        bool        on;
        std::string call;
    } cases[] = {
        {1, 0, true, "frame_timing 0"},
        {4, 0.75f, true, "sensitivity 1 0.750000"},
        {5, 1, true, "confine 1"},
        {7, 0.6f, true, "hardware_cursor 1"},
        {9, 0, true, "run_in_background 0"},
        {14, 1, true, ""},
        {16, 2, true, "art_filter 2"},
        {17, 5, true, "frame_rate 5"},
        {18, 0, true, "vsync 0"},
        {19, 2, true, "frames_ahead 3"},
        {20, 1, true, "menu_quality 1"},
        {21, 1, true, ""},
        {22, 0, true, "colour_cycling 0"},
        {24, 1, true, "hd_lighting 1"},
        {25, 0, true, "exact_colours 0"},
        {33, 0, true, "cinematic_subtitles 0"},
        {34, 1, true, "background_sound 1"},
        {36, 0.5f, true, "master 0.500000"},
        {38, 2, true, "portraits 0"},
        {39, 0, true, "console_layout 0"},
        {41, 1, true, "overlays"},
        {42, 0, true, "overlays"},
        {43, 1, true, "overlays"},
        {44, 0, true, "chat_filter 0"},
        {48, 116, true, "key 0 116"},
        {54, 635, true, "key 12 635"},
        {50, 117, true, "key 8 117"},
        {56, 1, true, "player_colours"},
        {57, 2, true, "player_colours"},
        {60, 0.3f, false, "drag_scroll 0 0.300000"},
        {62, 1, true, "install 1"},
        {71, 0, true, "loop_rest 0"},
        {72, 1, true, "game_cores 1"},
    };
    for (const auto& c : cases) {
        calls.clear();
        set(c.row, c.value, c.on);
        // The whole vector is compared, so a second telling fails the case just as a missing one
        // does.
        const std::vector<std::string> expected =
            c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call};
        EXPECT_EQ(calls, expected) << "row " << c.row;
    }
    // The gamma is the engine palette's own: the row sets it there and reads it back.
    EXPECT_EQ(get_gamma(), 140);
    EXPECT_FLOAT_EQ(setting_current_value(row(21)).value, 1);
    set(21, 0.5f);
    EXPECT_EQ(get_gamma(), 100);
    EXPECT_FLOAT_EQ(setting_current_value(row(21)).value, 0.5f);
    // HD art that cannot be shown now waits for a restart; the stored setting says what was asked.
    EXPECT_TRUE(set(14, 1));
    EXPECT_FALSE(set(14, 0));
    EXPECT_EQ(number("art"), 0);
}

TEST_F(SettingsTable, GameSpeedGoesToTheOptionsOutsideAGameAndAsACommandInOne) {
    set(0, 9);
    // 9 is held to the highest speed, 6. Outside a game the option is written directly and no
    // listener is told.
    EXPECT_EQ(classic_options.game_speed, 6u);
    EXPECT_TRUE(calls.empty());
    // In a game without other players the setter only tells the listener, and the option stays at
    // 6 until something else acts on the command.
    program_state = 3;
    set(0, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"game_speed 2"}));
    EXPECT_EQ(classic_options.game_speed, 6u);
    calls.clear();
    multiplayer_game = true;
    set(0, 3);
    // In a multiplayer game the setter does nothing, in line with row 0 being among the locked
    // rows tested further down.
    EXPECT_TRUE(calls.empty());
    // A speed beyond the range can already be in the options; reading holds it to 6 as writing
    // does.
    classic_options.game_speed = 40;
    EXPECT_EQ(setting_current_value(row(0)).value, 6);
}

TEST_F(SettingsTable, ScrollSpeedsWriteBothCopiesAndReadTheMultiplayerOneInAGame) {
    set(2, 0.5f);
    // The slider spans 0 to 6, so 0.5 writes 3, and the same call writes the multiplayer copy.
    EXPECT_EQ(classic_options.mouse_scroll_speed, 3u);
    EXPECT_EQ(classic_options.multiplayer_mouse_scroll_speed, 3u);
    // The two copies are given opposite ends of the range, 6 and 0, so the value read back tells
    // which of them was used.
    classic_options.multiplayer_key_scroll_speed = 6;
    classic_options.key_scroll_speed             = 0;
    EXPECT_EQ(setting_current_value(row(3)).value, 0);
    program_state    = 3;
    multiplayer_game = true;
    EXPECT_EQ(setting_current_value(row(3)).value, 1);
}

TEST_F(SettingsTable, AvailabilityCurrentValuesAndLocksFollowTheRowsRules) {
    std::vector<int> unavailable;
    for (int i = 0; i < kSettingRowCount; ++i) {
        if (!setting_available(row(i))) {
            unavailable.push_back(i);
        }
    }
    // The list depends on the fixture's starting state, with no game running and live_states in
    // place. It is compared whole, so a row that becomes unavailable fails as clearly as one that
    // stops being so.
    EXPECT_EQ(unavailable, (std::vector<int>{14, 23, 24, 35, 46, 59}));
    // Rows of the paid content and rows without a setter show their default, switched off where they can be.
    store_.store().set_number("vantrell", "hdLighting", 1);
    // The 1 stored just above is ignored while the row is unavailable; the store keeps it, but the
    // dialog shows the default.
    EXPECT_EQ(setting_current_value(row(24)).value, 0);
    EXPECT_FALSE(setting_current_value(row(24)).on);
    EXPECT_EQ(setting_current_value(row(23)).value, 0);
    EXPECT_EQ(setting_current_value(row(59)).value, 0);
    EXPECT_TRUE(setting_current_value(row(59)).on);
    EXPECT_EQ(setting_current_value(row(12)).value, 0);
    EXPECT_FALSE(setting_editable(row(73)));

    EXPECT_FALSE(setting_editable(row(10)));
    EXPECT_STREQ(setting_needs_text(row(10)), "a multiplayer game, in whose menu it changes");
    EXPECT_STREQ(setting_needs_text(row(33)),
                 "Dunmarrow from Cindergate, which the Vantrell tab can point to");
    EXPECT_EQ(setting_needs_text(row(5)), nullptr);

    // A reference to the one shared state, so each assignment below changes the answers of the
    // next calls at once. TearDown resets it.
    SettingsDialogState& dialog = settings_dialog_state();
    dialog.open                 = true;
    dialog.over_game            = true;
    program_state               = 3;
    multiplayer_game            = true;
    EXPECT_TRUE(setting_editable(row(10)));
    EXPECT_EQ(setting_needs_text(row(10)), nullptr);
    // The same state that opens row 10 locks these rows: what needs a multiplayer game becomes
    // editable as the others are closed.
    for (int locked : {0, 1, 11, 12, 13, 45, 64, 70}) {
        EXPECT_TRUE(setting_locked_in_game(row(locked))) << locked;
        EXPECT_FALSE(setting_editable(row(locked))) << locked;
    }
    EXPECT_FALSE(setting_locked_in_game(row(17)));
    // Only this flag is dropped, with the dialog still open over a game. Row 0 unlocks and row 10
    // closes again, so both depend on the game being multiplayer and not just on a game running.
    multiplayer_game = false;
    EXPECT_FALSE(setting_locked_in_game(row(0)));
    EXPECT_FALSE(setting_editable(row(10)));
    // A newly chosen install makes its rows usable before the storage opens.
    dialog.pending_folder[1] = "/games/cindergate";
    EXPECT_TRUE(vividset_install_usable());
    EXPECT_TRUE(setting_editable(row(33)));
}

TEST_F(SettingsTable, UnchangedComparesValuesSwitchesFoldersAndDisplays) {
    // Slider values are compared with a tolerance: a difference of 0.0005 counts as unchanged and
    // 0.002 as changed, so float noise does not mark a row as edited.
    EXPECT_TRUE(setting_unchanged(row(21), {0.5f, true}, {0.5005f, true}));
    EXPECT_FALSE(setting_unchanged(row(21), {0.5f, true}, {0.502f, true}));
    // Row 26 has a switch beside its level, so the switch alone makes a change; row 21 has none,
    // and its on is ignored.
    EXPECT_FALSE(setting_unchanged(row(26), {0.5f, true}, {0.5f, false}));
    EXPECT_TRUE(setting_unchanged(row(21), {0.5f, true}, {0.5f, false}));
    SettingsDialogState& dialog = settings_dialog_state();
    dialog.pending_folder[2]    = "mods";
    // The values passed in are equal and do not count here: a folder row compares the pending
    // folder with the one noted when the dialog opened, and so reads unchanged once both are
    // "mods".
    EXPECT_FALSE(setting_unchanged(row(65), {}, {}));
    dialog.opening_folder[2] = "mods";
    EXPECT_TRUE(setting_unchanged(row(65), {}, {}));
    dialog.pending_display = {"", 1, false, 1920, 1080};
    EXPECT_FALSE(setting_unchanged(row(12), {}, {}));
    // The argument is not a row number, as row 13 is the renderer; 18 has no action and gives -1.
    EXPECT_EQ(setting_key_action(13), 8);
    EXPECT_EQ(setting_key_action(18), -1);
}

TEST_F(SettingsTable, FolderRowsStoreThePendingFolders) {
    SettingsDialogState& dialog = settings_dialog_state();
    dialog.pending_folder[0]    = "/games/classic";
    dialog.pending_folder[2]    = "/games/mods";
    // The value passed is of no account, since the path comes from the pending folder. A new
    // classic install needs a restart, a new mods folder does not.
    EXPECT_TRUE(set(63, 0));
    EXPECT_FALSE(set(65, 0));
    EXPECT_EQ(text("classic"), "/games/classic");
    EXPECT_EQ(text("modsFolder"), "/games/mods");
    EXPECT_FALSE(set(64, 0)) << "no storage is open at another folder";
}

TEST_F(SettingsTable, TheLayoutRowRewritesTheHotkeyProfile) {
    // Static, because the hook below captures nothing and could not name a local variable. The
    // assignment stands on its own line because an initialiser would run only once, leaving a
    // repeated run in the same process with the folder of a store that is gone.
    static std::string folder;
    folder                        = store_.folder();
    hotkey_hooks().profile_folder = [] { return folder; };
    // Reset after the hook is set, so the profile is looked for in this test's folder, where no
    // file exists yet and the layout reads 0.
    reset_hotkey_profile();
    EXPECT_EQ(setting_current_value(row(47)).value, 0);
    set(47, 0.7f);
    EXPECT_EQ(setting_current_value(row(47)).value, 1);
    std::vector<uint8_t> written;
    ASSERT_TRUE(plat::read_file(plat::join_path(folder, "hotkeys.json"), written));
    // Compared byte for byte, so the line ends must be carriage return and line feed on every
    // platform, including the last one.
    EXPECT_EQ(std::string(written.begin(), written.end()), "{\r\n  \"layout\": \"grid\"\r\n}\r\n");
}

}  // namespace
