// The game-mode panel of the skirmish set-up laid out headless over a mode of the test's own (settings of
// the five kinds in two groups, a "shown" script hiding the second group for two players, an effect script,
// two presets): its box and keys, the controls of each kind, the card, the map panel and its texts; and its
// layout helpers (the row breaks of a line of chips, a fixed gap, a text's width as the kit lays it out).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_mode_functions.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"

namespace {

// One kit frame over an area of the given size, nothing pressed.
void kit_frame(const std::function<void()>& build, int32_t width = 1920, int32_t height = 1080) {
    // Input and per-frame stores are cleared first, so nothing from an earlier frame or test leaks
    // into this one. The boxes of what build() opened are read with ui_element_box() after this
    // returns, and ui_font_size() is then called by the tests at the scale of the area given here.
    ui_frame_input() = {};
    ui_frame_stores_reset();
    ui_draw_begin(width, height);
    ui_begin_frame(0, 0, false);
    build();
    ui_end_layout();
}

// For helpers that need fonts or a laid-out frame. The layout is reset both before and after each
// test, because it is held by the kit and not by the fixture.
class ModePanelHelpers : public ::testing::Test {
protected:
    void SetUp() override { ui_layout_reset(); }
    void TearDown() override {
        ui_frame_input() = {};
        ui_layout_reset();
    }

private:
    // Held for its lifetime only: as a member it is set up before SetUp() runs and goes away after
    // TearDown(), so each test body runs with it in place.
    test_support::TestDataFolder data_;
};

// flow_into_rows() gives the index of the first chip of each row, not the rows themselves. A gap
// counts only between two chips of the same row, and a chip that is too wide still gets a row
// instead of being dropped.
TEST(ModePanelFlow, ChipsBreakIntoRowsNoWiderThanTheGreatestWidth) {
    struct Case {
        const char*          what;
        std::vector<float>   widths;
        float                greatest, gap;
        // Index of the first chip of each row; empty when there are no chips.
        std::vector<int32_t> starts;
    };
    // The limit is inclusive: 120 + 6 + 120 + 6 + 119 = 371 stays on one row, while a last chip of
    // 120 makes 372 and starts a row at index 2. With 50, 400, 50 the second chip would reach 456
    // and breaks, and the third cannot join a row that is already over the limit, hence 0, 1, 2.
    const Case cases[] = {
        {"no chips: no rows", {}, 371, 6, {}},
        {"one chip: one row", {100}, 371, 6, {0}},
        {"three fit with their gaps", {120, 120, 119}, 371, 6, {0}},
        {"the gaps push the third over", {120, 120, 120}, 371, 6, {0, 2}},
        {"exactly the greatest width still fits", {180, 185}, 371, 6, {0}},
        {"a chip wider than 371 stands alone", {50, 400, 50}, 371, 6, {0, 1, 2}},
        {"a wide first chip: its own row", {400, 30, 30}, 371, 6, {0, 1}},
        {"every chip too wide: a row each", {500, 600}, 371, 6, {0, 1}},
        {"no gap", {100, 100, 100, 100}, 300, 0, {0, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flow_into_rows(c.widths, c.greatest, c.gap), c.starts) << c.what;
    }
}

// The same gap is checked at two frame sizes, since its height must follow the font scale and not
// stay a fixed number of pixels.
TEST_F(ModePanelHelpers, TheGapIsAFixedFontScaledHeight) {
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1920, 1080}, {3840, 2160}}) {
        kit_frame(
            [] {
                // The column declares no padding or child gap, so the distance from its top to the
                // next element is the height of ui_gap() alone.
                PortUiElement column    = ui_decl("gapcol", 0);
                column.layout.direction = kUiTopToBottom;
                ui_open(column);
                ui_gap(10);
                // A marker of a fixed size placed right after the gap; only its top edge matters.
                PortUiElement after = ui_decl("gapafter", 0);
                after.layout.height = ui_fixed(4);
                after.layout.width  = ui_fixed(4);
                ui_open(after);
                ui_close();
                ui_close();
            },
            w, h);
        const PortLayoutElementData column = ui_element_box(ui_id("gapcol", 0));
        const PortLayoutElementData after  = ui_element_box(ui_id("gapafter", 0));
        // A box that was not found has no position worth comparing, so the test stops here instead
        // of reporting a misleading difference.
        ASSERT_TRUE(column.found && after.found);
        EXPECT_FLOAT_EQ(after.box.y - column.box.y, ui_font_size(10)) << w << " wide";
    }
}

// ui_text_width() answers in units before font scaling, so that a caller can add its result to
// other unscaled sizes. The test lays the same text out for real and compares the two widths.
TEST_F(ModePanelHelpers, ATextsWidthIsItsLaidOutWidthInFontScaledUnits) {
    struct Case {
        int32_t     font;
        float       size, spacing;
        const char* text;
    };
    // The samples cover what a simple sum of letter widths could miss: a leading space, letter
    // spacing, and characters of more than one byte in UTF-8.
    const Case cases[] = {
        {kFontBold, 14, 0, "Supply"},
        {kFontText, 14, 0, " 2 minutes"},
        {kFontWide, 12, 0.04f, "FROM ASHEN MOD"},
        {kFontText, 13, 0, "Crème brûlée"},
    };
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1920, 1080}, {2560, 1440}}) {
        for (const Case& c : cases) {
            kit_frame(
                [&] {
                    // The holder declares no width, so it takes that of its text; kUiWrapNever
                    // keeps the text on one line, without which the holder could be narrower than
                    // the whole string.
                    PortUiElement holder = ui_decl("textholder", 0);
                    ui_open(holder);
                    ui_text(c.text, c.font, ui_font_size(c.size), c.spacing, {1, 1, 1, 1}, -1, 0,
                            kUiWrapNever);
                    ui_close();
                },
                w, h);
            const PortLayoutElementData holder = ui_element_box(ui_id("textholder", 0));
            ASSERT_TRUE(holder.found);
            const float measured = ui_text_width(c.font, c.size, c.text, c.spacing);
            EXPECT_GT(measured, 0) << c.text;
            // Multiplying by ui_font_size(1) turns the unscaled width into pixels; one pixel of
            // slack allows for rounding in the layout.
            EXPECT_NEAR(measured * ui_font_size(1), holder.box.w, 1.0f) << c.text << " at " << w;
        }
    }
    // A null text and a font size of zero both measure as exactly 0, so callers need no check of
    // their own for these.
    EXPECT_EQ(ui_text_width(kFontText, 14, nullptr, 0), 0);
    EXPECT_EQ(ui_text_width(kFontText, 0, "x", 0), 0);
    EXPECT_LT(ui_text_width(kFontText, 14, "ab", 0), ui_text_width(kFontText, 14, "abcd", 0));
}

}  // namespace

namespace {

// Settings by manifest index: 0 pace (a choice, "wild" hard), 1 walls (a toggle), 2 waves (a number of 5
// values), 3 span (a number of 49 values, a slider), 4 kinds (a list), 5 extra (a toggle), 6 roll (the seed).
// Kinds and extra are the group "Crowd", which two players do not see.
const char* const kPanelMode = R"({"id": "panel-mode", "name": "Panel Mode", "version": "2", "kind": "mode",
  "data": "data",
  "mode": {"line": "Rows of every kind.", "players": [1, 8], "notes": ["A note at the foot."],
    "game_type": {"name": "Panel Game", "tag": "PG", "plays": "Melee"},
    "settings": [
      {"id": "pace", "kind": "choice", "name": "Pace", "group": "Flow", "effect": "pace_effect",
       "gist": "How fast it goes.",
       "choices": ["slow", "normal", {"id": "wild", "name": "Wild", "hard": true}], "base": "normal"},
      {"id": "walls", "kind": "toggle", "name": "Walls", "group": "Flow", "base": false},
      {"id": "waves", "kind": "number", "name": "Waves", "group": "Flow", "min": 1, "max": 9, "step": 2,
       "base": 3, "effect": "waves_effect"},
      {"id": "span", "kind": "number", "name": "Span", "group": "Flow", "min": 0, "max": 48, "base": 10},
      {"id": "kinds", "kind": "list", "name": "Kinds", "group": "Crowd", "items": ["ant", "bee", "cat"],
       "shown": "crowd_shown"},
      {"id": "extra", "kind": "toggle", "name": "Extra", "group": "Crowd", "shown": "crowd_shown"},
      {"id": "roll", "kind": "seed", "name": "Roll", "group": "Flow"}
    ],
    "presets": [
      {"id": "fast", "name": "Fast", "values": {"waves": 1}},
      {"id": "wild", "name": "Wild", "line": "Nine waves, wild.", "values": {"waves": 9, "pace": "wild"}}
    ]}})";

// Both settings name the script function `never`, which returns false whatever the player count,
// so this mode has settings but no row to show.
const char* const kHiddenMode =
    R"({"id": "hidden-mode", "name": "Hidden Mode", "version": "1", "kind": "mode",
  "data": "data",
  "mode": {"players": [1, 8], "game_type": {"name": "Hidden Game", "plays": "Melee"},
    "settings": [{"id": "a", "kind": "toggle", "name": "A", "shown": "never"},
                 {"id": "b", "kind": "number", "name": "B", "min": 0, "max": 3, "shown": "never"}]}})";

// Written into both modes' folders; the manifests refer to these functions by name. pace_effect
// reads waves as well as its own value, so a change of waves must also renew the text of pace,
// which the last test depends on.
const char* const kScripts = R"(
function crowd_shown(settings) return settings.players ~= 2 end
function never(settings) return false end
function pace_effect(value, settings) return "pace " .. tostring(value) .. " over " .. tostring(settings.waves) end
function waves_effect(value, settings) return tostring(value) .. " waves" end
)";

// Positions in kPanelMode's settings array. They also serve as the index of a row's elements, so
// reordering the manifest means changing these too.
constexpr int32_t kPace = 0, kWalls = 1, kWaves = 2, kSpan = 3, kKinds = 4, kRoll = 6;
constexpr int32_t kUp = 0x26, kDown = 0x28, kLeft = 0x25, kRight = 0x27, kBackspace = 8;

// Lays the box, the map panel and the card side by side and drives them through KitFrames, whose
// hooks offer_keys() and lay_out() are overridden here. The panel works on choice_ through
// input_.choice, so a test acts with clicks, keys or typing and then reads choice_, the flags
// below or the laid-out boxes.
class ModePanel : public ::testing::Test, protected test_support::KitFrames {
protected:
    void SetUp() override {
        root_direction_ = kUiTopToBottom;
        mods_.emplace();
        // Each mode needs its manifest, its script and a types file on disk before it is chosen.
        // The paths are joined without a separator, so add() has to return a folder ending in one.
        // A failed ASSERT leaves SetUp() early, and googletest then skips the test body but still
        // runs TearDown().
        for (const auto& [folder, manifest] :
             {std::pair{"panel-mode", kPanelMode}, std::pair{"hidden-mode", kHiddenMode}}) {
            const std::string at = mods_->add(folder, manifest);
            std::string       error;
            ASSERT_TRUE(plat::create_directories(at + "data/scripts/", &error)) << error;
            ASSERT_TRUE(plat::write_file_atomic(at + "data/scripts/panel.lua", kScripts, &error)) << error;
            ASSERT_TRUE(plat::write_file_atomic(at + "data/types.json", "{}", &error)) << error;
        }
        // Script answers and remembered settings outlive the fixture, so they are dropped here as
        // well as in TearDown(); otherwise a test could see the values of the one before.
        clear_mode_answers();
        forget_mode_settings_memory();
        font_load_all();
        theme_palette()  = theme_designed_palette();
        ui_frame_input() = {};
        ui_layout_reset();
        front_open_dropdown().clear();
        // The panel edits the fixture's own choice_ in place, which is why the tests can both set
        // it directly and check it after a frame.
        input_.choice  = &choice_;
        // Any count but 2 shows the Crowd group; tests that want it hidden set 2 themselves.
        input_.players = 4;
        choose("panel-mode");
    }
    void TearDown() override {
        // The choice and the panel's state go first and the mods folder last, so the modes' files
        // are still there while everything made from them is being cleared.
        choice_ = {};
        reset_mode_panel();
        mode_panel_state() = {};
        front_open_dropdown().clear();
        ui_frame_input() = {};
        ui_layout_reset();
        clear_mode_answers();
        forget_mode_settings_memory();
        mods_.reset();
    }
    // Two frames are run so that the second is built with the first one's layout already done, and
    // the boxes the test reads next have settled.
    void choose(const char* id) {
        choose_mode(choice_, id);
        frame();
        frame();
    }
    // With no key waiting the panel is not asked at all. Otherwise the result says whether it took
    // the keys, which is a separate matter from whether they changed a value: a guest's panel
    // takes Right and changes nothing.
    bool offer_keys() override {
        if (ui_frame_input().keys.empty()) {
            return false;
        }
        return mode_box_keys(input_, &key_changed_);
    }
    void lay_out() override {
        front_layout_begin(&clear_map_preview_queue);
        // mode_box() stands before the ||, since the other way round a flag already set would
        // short-circuit the call and the box would no longer be laid out. The flag therefore stays
        // set until a test clears it.
        box_changed_ = mode_box(10, 40, 438, box_height_, input_) || box_changed_;
        mode_map_panel(460, 40, 400, box_height_, input_);
        // mode_card() is given no position or width, so a host column at the card's place supplies
        // both.
        PortUiElement host;
        ui_place_box(host, "cardhost", 880, 40, 438, 0);
        host.layout.direction = kUiTopToBottom;
        ui_open(host);
        // The call comes first for the same reason as with box_changed_: the card must be laid out
        // in every frame, even after it has been used.
        card_used_ = mode_card(input_) || card_used_;
        ui_close();
        // tooltip_over() needs the request made during the frame, so for that one frame
        // front_layout_end() is left out and the request stays readable.
        if (!keep_tooltip_) {
            front_layout_end();
        }
    }
    // A way to notice a save without reading the file: the tests take a save to replace
    // settings.json, which gives it another inode number, where writing in place would keep the
    // old one. With no file yet the answer is 0, so a first save shows as a change too.
    ino_t settings_inode() {
        struct stat st {};
        return ::stat((settings_.folder() + "settings.json").c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // The drop-down `name` (row) opened by a click and its entry clicked.
    bool pick(const char* name, uint32_t row, int32_t entry) {
        // Returns false when the entry did not appear, as with a locked drop-down or an entry that
        // does not exist, and closes whatever is open so that the next step does not start with a
        // list in the way.
        click(name, row);
        const std::string items = std::string(name) + "_item";
        // Entries of all rows share one element name, so the row is folded into the index: entry 1
        // of row 0 is index 1, and entry 2 of row 2 is 2 plus twice the stride. The sum is made in
        // 64 bits before it is narrowed.
        const uint32_t    index = uint32_t(int64_t(entry) + kDropdownItemStride * int64_t(row));
        if (!shown(items.c_str(), index)) {
            front_open_dropdown().clear();
            return false;
        }
        click(items.c_str(), index);
        return true;
    }
    // Rests the pointer on the middle of the element for one frame and returns the title and text
    // it asked for. The request is emptied beforehand, so an element without a tooltip gives two
    // empty strings and not the last one's.
    std::pair<std::string, std::string> tooltip_over(const char* name, uint32_t index = 0) {
        const PortLayoutBox b   = box(name, index);
        front_tooltip_request() = {};
        keep_tooltip_           = true;
        frame(b.x + b.w / 2, b.y + b.h / 2);
        keep_tooltip_                    = false;
        const PortTooltipRequest request = front_tooltip_request();
        front_tooltip_request()          = {};
        // An ordinary frame with the pointer elsewhere, closed by front_layout_end() again, so the
        // hover does not carry into the test's next step.
        frame();
        return {request.title, request.text};
    }
    // Counts up to the first index not laid out, which relies on the chips being numbered from 0
    // without holes.
    int32_t chips() {
        int32_t n = 0;
        while (shown("skmodechip", uint32_t(n))) {
            ++n;
        }
        return n;
    }

    test_support::TestSettingsStore             settings_;
    std::optional<test_support::TestModsFolder> mods_;
    PortModeChoice                              choice_;
    PortModePanelInput                          input_;
    // High enough for tests that do not care about scrolling; the wrap test lowers it to force an
    // overflow.
    float                                       box_height_   = 900;
    bool                                        key_changed_  = false;
    bool                                        box_changed_  = false;
    bool                                        card_used_    = false;
    bool                                        keep_tooltip_ = false;
};

// For each mode and player count, checks which rows are laid out and whether the footer and the
// scrolling clip are there. The box, the map panel and the card stay even when no setting is
// shown.
TEST_F(ModePanel, TheRowsAreTheShownSettingsAndAHiddenModeHasNothingToSet) {
    struct Case {
        const char*          mode;
        int32_t              players;
        std::vector<int32_t> rows;  // the rows laid out
        bool                 footer;
    };
    const Case cases[] = {
        {"panel-mode", 4, {0, 1, 2, 3, 6, 4, 5}, true},
        {"panel-mode", 2, {0, 1, 2, 3, 6}, true},  // the Crowd group hidden for two
        {"hidden-mode", 4, {}, false},             // all hidden: "nothing to set", no footer
    };
    for (const Case& c : cases) {
        input_.players = c.players;
        choose(c.mode);
        std::vector<int32_t> rows;
        // Goes one past the last index, 6, so a row too many would be noticed.
        for (int32_t i = 0; i < 8; ++i) {
            if (shown("skmoderow", uint32_t(i))) {
                rows.push_back(i);
            }
        }
        // Both lists are sorted because only the set of rows is compared here, not their order on
        // screen.
        std::sort(rows.begin(), rows.end());
        std::vector<int32_t> want = c.rows;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(rows, want) << c.mode << " for " << c.players;
        EXPECT_EQ(shown("skmodereset"), c.footer) << c.mode;
        EXPECT_EQ(shown("skmodeclip"), c.footer) << c.mode;
        EXPECT_TRUE(shown("skmodebox") && shown("skmodeinfo") && shown("skmodecard")) << c.mode;
    }
    // the focus moves onto the first shown setting when the focused one is hidden
    input_.players = 2;
    choose("panel-mode");
    // Kinds belongs to the Crowd group, hidden for two players, so the frame that follows has to
    // move the focus away from it.
    set_mode_focus_row(kKinds);
    frame();
    EXPECT_EQ(mode_panel_state().focused_row, kPace);
    // without an installed mode nothing is laid out
    choice_.id = "no-such-mode";
    frame();
    frame();
    EXPECT_FALSE(shown("skmodebox") || shown("skmodeinfo") || shown("skmodecard"));
}

// Follows one choice through presets, single changes, a typed seed and Mode Defaults. Settings
// that equal the mode's own values are left out of the stored JSON, so an empty string means
// nothing was changed.
TEST_F(ModePanel, PresetsTheSeedAndModeDefaults) {
    // The three escaped bytes are the UTF-8 form of a right single quotation mark. The escape ends
    // before the s because s is not a hexadecimal digit.
    const std::string own =
        "Settings of your own: they are no preset\xe2\x80\x99s. Choosing one takes its settings.";
    EXPECT_NE(tooltip_over("skmodepreset").second, own) << "Standard matches the mode's own";
    // Mode Defaults is disabled while nothing differs and the seed is drawn
    const ino_t first = settings_inode();
    click("skmodereset");
    EXPECT_EQ(settings_inode(), first) << "a disabled Mode Defaults saves nothing";
    // The steps build on each other: each starts from the choice and seed the previous one left,
    // so their order matters and one failure can bring on others after it.
    struct Step {
        const char*           what;
        std::function<void()> act;
        std::string           settings;
        uint32_t              seed;
        bool                  own_tooltip;  // the preset drop-down says the settings are no preset's
    };
    // Preset entry 0 is Standard, 1 is Fast, 2 is Wild. Turning walls off restores its base value,
    // so its key disappears and Fast matches again. After "12a3" gives 123, typing "4567890" fills
    // up to nine digits, 123456789, and the final 0 is refused. Wild lists waves first, yet the
    // result has pace first, in manifest order.
    const Step steps[] = {
        {"the preset Fast", [&] { ASSERT_TRUE(pick("skmodepreset", 0, 1)); }, R"({"waves":1})", 0, false},
        {"walls on: no preset matches",
         [&] {
             set_mode_focus_row(kWalls);
             key(kRight);
         },
         R"({"walls":true,"waves":1})", 0, true},
        {"walls off: Fast again", [&] { key(kLeft); }, R"({"waves":1})", 0, false},
        {"a typed seed keeps its digits", [&] { type("12a3"); }, R"({"waves":1})", 123, false},
        {"a tenth digit is refused", [&] { type("4567890"); }, R"({"waves":1})", 123456789, false},
        {"a preset keeps the typed seed", [&] { ASSERT_TRUE(pick("skmodepreset", 0, 2)); },
         R"({"pace":"wild","waves":9})", 123456789, false},
        {"Mode Defaults clears both", [&] { click("skmodereset"); }, "", 0, false},
    };
    for (const Step& s : steps) {
        s.act();
        frame();
        EXPECT_EQ(choice_.settings, s.settings) << s.what;
        EXPECT_EQ(choice_.seed, s.seed) << s.what;
        EXPECT_EQ(tooltip_over("skmodepreset").second == own, s.own_tooltip) << s.what;
        // With an empty context settings.players is nil, and nil ~= 2 is true in Lua, so the Crowd
        // group counts as shown and all seven settings come back.
        EXPECT_EQ(mode_settings_shown(*find_mode("panel-mode"), "{}").size(), 7u);
    }
    EXPECT_EQ(mode_panel_state().seed_text, "") << "the next frame's seed field shows Drawn at start";
    const ino_t saved = settings_inode();
    click("skmodereset");
    EXPECT_EQ(settings_inode(), saved) << "nothing differs: disabled again";
    // a guest's Mode Defaults and R change nothing
    choice_.settings = R"({"waves":5})";
    choice_.seed     = 7;
    // editable false stands for a guest: both ways of resetting are tried and both must leave the
    // host's values alone.
    input_.editable  = false;
    click("skmodereset");
    key('R');
    EXPECT_EQ(choice_.settings, R"({"waves":5})");
    EXPECT_EQ(choice_.seed, 7u);
    // the host's R does what Mode Defaults does
    input_.editable = true;
    key('R');
    EXPECT_TRUE(keys_taken_);
    EXPECT_EQ(choice_.settings, "");
    EXPECT_EQ(choice_.seed, 0u);
}

// Saving is held back while the button is down, so a drag changes choice_ at once but costs a
// single write at the end.
TEST_F(ModePanel, ADraggedSliderChangesEveryFrameAndIsSavedOnceOnRelease) {
    ASSERT_TRUE(shown("skmodeslider", kSpan)) << "49 values: a slider";
    const PortLayoutBox      b      = box("skmodeslider", kSpan);
    const ino_t              before = settings_inode();
    int32_t                  writes = 0;
    ino_t                    last   = before;
    std::vector<std::string> texts;
    // Presses at the left end of the slider's travel, which is inset by 9 at either side; the
    // usable length is therefore the width less 18.
    frame(b.x + 9, b.y + b.h / 2, true, false);
    for (int32_t i = 1; i <= 6; ++i) {
        // Moves through i/8 of the travel; over the range 0 to 48 this is 6 more per frame, ending
        // at 36 for i = 6.
        frame(b.x + 9 + (b.w - 18) * float(i) / 8, b.y + b.h / 2);
        texts.push_back(choice_.settings);
        writes += settings_inode() != last ? 1 : 0;
        last = settings_inode();
    }
    EXPECT_EQ(writes, 0) << "nothing written while the button is held";
    EXPECT_NE(texts.front(), texts.back()) << "the value follows the pointer";
    // Releases at three quarters, 0.75 * 48 = 36, the same place as the last drag frame, so the
    // release itself does not move the value.
    frame(b.x + 9 + (b.w - 18) * 0.75f, b.y + b.h / 2, false, true);
    frame();
    frame();
    EXPECT_NE(settings_inode(), before) << "written once the button is up";
    EXPECT_EQ(choice_.settings, R"({"span":36})");
    const ino_t after = settings_inode();
    frame();
    EXPECT_EQ(settings_inode(), after) << "and once only";
    // -1 means that no slider is being dragged.
    EXPECT_EQ(mode_panel_state().dragged, -1);
}

TEST_F(ModePanel, DownAndUpWrapAndKeepTheFocusedRowInsideTheClip) {
    box_height_ = 330;  // the rows overflow the clip
    frame();
    frame();
    const std::vector<int32_t> order = mode_display_order(*find_mode("panel-mode"), nullptr);
    ASSERT_EQ(order.size(), 7u);
    // At least 8 inside the clip, as far as the scroll reaches: the last row's bottom can come no higher
    // than the clip's.
    const auto inside = [&](int32_t row) {
        frame();
        const PortLayoutBox r    = box("skmoderow", uint32_t(row));
        const PortLayoutBox clip = box("skmodeclip");
        const float m = mode_panel_state().scroll < mode_panel_state().scroll_limit ? ui_font_size(8) : 0;
        return r.y >= clip.y + ui_font_size(8) - 0.5f && r.y + r.h <= clip.y + clip.h - m + 0.5f;
    };
    set_mode_focus_row(order.back());
    key(kDown);
    EXPECT_EQ(mode_panel_state().focused_row, order.front()) << "Down on the last: the first";
    EXPECT_TRUE(inside(order.front()));
    key(kUp);
    EXPECT_EQ(mode_panel_state().focused_row, order.back()) << "Up on the first: the last";
    EXPECT_TRUE(inside(order.back()));
    EXPECT_GT(mode_panel_state().scroll, 0) << "scrolled down to it";
    EXPECT_EQ(mode_panel_state().scroll, mode_panel_state().scroll_limit);
    key(kDown);
    EXPECT_TRUE(inside(order.front()));
    EXPECT_LT(mode_panel_state().scroll, mode_panel_state().scroll_limit) << "back up to the first";
    // Left and Right on a guest's panel are taken and change nothing
    input_.editable = false;
    set_mode_focus_row(kWaves);
    key(kRight);
    EXPECT_TRUE(keys_taken_);
    EXPECT_EQ(choice_.settings, "");
}

TEST_F(ModePanel, TheCardSumsUpTheChangesInChipsAndOpensTheTab) {
    struct Case {
        const char* what;
        std::string settings;
        uint32_t    seed;
        int32_t     chips;
    };
    // A matching preset is one chip however many settings it sets, and a seed other than 0 adds
    // one. Wild pace with walls on matches neither preset, since Wild also wants nine waves, so
    // each change has its own chip.
    const Case cases[] = {
        {"as the mode sets it", "", 0, 0},
        {"a set seed is a chip", "", 42, 1},
        {"a preset and the seed", R"({"waves":1})", 42, 2},
        {"two changes, the seed drawn", R"({"pace":"wild","walls":true})", 0, 2},
    };
    for (const Case& c : cases) {
        choice_.settings = c.settings;
        choice_.seed     = c.seed;
        reset_mode_panel();  // the seed field loads the seed again
        frame();
        frame();
        EXPECT_EQ(chips(), c.chips) << c.what;
    }
    click("skmodego");
    EXPECT_TRUE(card_used_);
}

// The count decides the control: up to 48 values make a drop-down, more make a slider. Working in
// double keeps a tiny step or an infinite range from overflowing an integer, and the result must
// still be finite.
TEST(ModePanelControls, ANumbersValueCountIsWorkedOutInDoubleAndCapped) {
    struct Case {
        double min, max, step;
        bool   slider;
        double count;  // 0: only its kind is checked
    };
    const double inf     = std::numeric_limits<double>::infinity();
    const double nan     = std::numeric_limits<double>::quiet_NaN();
    // 0 to 48 by 1 is 49 values, just over the limit. A reversed range counts as one value, and a
    // step that is zero, negative or NaN works as 1, giving 2 for 0 to 1. For 0 to 9 by 2 the
    // count is 6: 0, 2, 4, 6, 8 and the maximum 9, although it is off the grid.
    const Case   cases[] = {
          {0, 48, 1, true, 49}, {0, 47, 1, false, 48},   {5, 5, 1, false, 1},  {5, 1, 1, false, 1},
          {0, 1, 0, false, 2},  {0, 1, nan, false, 2},   {0, 1, -2, false, 2}, {0, 1, 1e-9, true, 0},
          {0, inf, 1, true, 0}, {-inf, inf, 0, true, 0}, {0, 9, 2, false, 6},
    };
    for (const Case& c : cases) {
        PortModeSetting s;
        s.kind         = "number";
        s.min          = c.min;
        s.max          = c.max;
        s.step         = c.step;
        const double n = mode_number_count(s);
        EXPECT_TRUE(std::isfinite(n)) << c.min << ".." << c.max << " by " << c.step;
        EXPECT_EQ(n > 48, c.slider) << c.min << ".." << c.max << " by " << c.step;
        if (c.count > 0) {
            EXPECT_EQ(n, c.count) << c.min << ".." << c.max << " by " << c.step;
        }
    }
    EXPECT_EQ(mode_seed_digits("12a3"), "123");
    // The full-width 1 and 3 are skipped, leaving 2 and then 4567890123; cut at nine digits this
    // is 245678901.
    EXPECT_EQ(mode_seed_digits("１2３ x 4567890123"), "245678901") << "ASCII digits only, nine at most";
}

// One long run over a single choice, where each part starts from the settings the part before it
// left.
TEST_F(ModePanel, TheControlsOfEachKind) {
    // a number between grid values keeps its value until an entry is picked
    choice_.settings = R"({"waves":4})";
    frame();
    // Cleared after the first frame, so the check covers only what a further, untouched frame does
    // with the off-grid 4.
    box_changed_ = false;
    frame();
    EXPECT_FALSE(box_changed_);
    EXPECT_EQ(choice_.settings, R"({"waves":4})");
    ASSERT_TRUE(pick("skmodepick", kWaves, 2));
    EXPECT_EQ(choice_.settings, R"({"waves":5})") << "entry 2 of 1, 3, 5, 7, 9";
    ASSERT_TRUE(pick("skmodepick", kPace, 2));
    EXPECT_EQ(choice_.settings, R"({"pace":"wild","waves":5})");
    // the seed: digits only, and emptied it is drawn at start; a leading zero is no change of its own
    box_changed_ = false;
    type("0");
    EXPECT_FALSE(box_changed_) << "a seed of 0 is a drawn one";
    type("5");
    EXPECT_EQ(choice_.seed, 5u);
    box_changed_ = false;
    frame();
    frame();
    EXPECT_FALSE(box_changed_) << "the typed \"05\" stands for the seed 5: no change frame after frame";
    // Removes the 5 from "05"; the remaining "0" again means a seed drawn at start.
    key(kBackspace);
    frame();
    EXPECT_EQ(choice_.seed, 0u);
    // the list: Choose… opens the picker, whose toggles keep the other ids' order
    ASSERT_TRUE(pick("skmodepick", kKinds, 1));
    ASSERT_TRUE(shown("skmodelist", kKinds));
    // Each list setting has 64 item indices to itself, so cat is 4 * 64 + 2 = 258. The stored
    // array holds the ids left out of play, in the order they were clicked, and a second click
    // takes an id out again.
    for (const int32_t item : {2, 1, 0}) {
        click("skmodeitem", uint32_t(kKinds * 64 + item));
    }
    EXPECT_EQ(choice_.settings, R"({"pace":"wild","waves":5,"kinds":["cat","bee","ant"]})");
    click("skmodeitem", uint32_t(kKinds * 64 + 1));
    EXPECT_EQ(choice_.settings, R"({"pace":"wild","waves":5,"kinds":["cat","ant"]})") << "bee back in play";
    click("skmodedone", kKinds);
    EXPECT_FALSE(shown("skmodelist", kKinds)) << "Done closes the picker";
    // All on a list with ids left out empties them; with none left out it changes nothing and closes the
    // picker
    ASSERT_TRUE(pick("skmodepick", kKinds, 0));
    EXPECT_EQ(choice_.settings, R"({"pace":"wild","waves":5})");
    ASSERT_TRUE(pick("skmodepick", kKinds, 1));
    ASSERT_TRUE(shown("skmodelist", kKinds));
    const ino_t before = settings_inode();
    box_changed_       = false;
    ASSERT_TRUE(pick("skmodepick", kKinds, 0));
    EXPECT_FALSE(box_changed_) << "All with every item in play: no change";
    EXPECT_EQ(settings_inode(), before);
    EXPECT_FALSE(shown("skmodelist", kKinds)) << "and the picker closed";
    // a guest's controls: drop-downs locked, the seed plain text, the picker's items not reacting
    ASSERT_TRUE(pick("skmodepick", kKinds, 1));
    input_.editable = false;
    frame();
    click("skmodepick", kPace);
    EXPECT_TRUE(front_open_dropdown().empty()) << "a locked drop-down does not open";
    type("99");
    click("skmodeitem", uint32_t(kKinds * 64 + 2));
    EXPECT_EQ(choice_.settings, R"({"pace":"wild","waves":5})");
    EXPECT_EQ(choice_.seed, 0u);
    EXPECT_TRUE(shown("skmodeseed", kRoll));
}

TEST_F(ModePanel, TheMapPanelDetailsAPointedRowAndMakesItsTextsOncePerContext) {
    // no map: the picture box's empty state, no map texts
    ASSERT_TRUE(shown("skmodepic"));
    const PortModeManifest&     mode  = *find_mode("panel-mode");
    // The context holds the mode's own values and four players; from it the scripts see a waves of
    // 3 and a pace of normal.
    const std::string           ctx   = mode_context_json(mode, mode_own_values(mode), 4);
    const PortModeSettingTexts& texts = mode_setting_texts(mode, ctx, "");
    ASSERT_EQ(texts.effects.size(), 7u);
    EXPECT_EQ(texts.effects[kPace], "pace normal over 3");
    EXPECT_EQ(texts.effects[kWaves], "3 waves");
    // One entry per setting even without a map, each of them empty, so the lists can be indexed by
    // the same row.
    EXPECT_EQ(texts.map_texts, std::vector<std::string>(7));
    // the focused row is detailed; a row with an effect shows the effect box, one without none
    set_mode_focus_row(kWalls);
    frame();
    EXPECT_FALSE(shown("skmodeeff")) << "walls has no effect";
    const PortLayoutBox pace = box("skmoderow", kPace);
    // Done twice: the first frame brings the pointer onto the row, and the second is built with
    // that already known.
    frame(pace.x + 20, pace.y + pace.h / 2);
    frame(pace.x + 20, pace.y + pace.h / 2);
    EXPECT_TRUE(shown("skmodeeff")) << "the pointed row, pace, is detailed";
    frame();
    frame();
    EXPECT_FALSE(shown("skmodeeff")) << "the pointer off the rows: the focused row again";
    // the texts are made once per context, not per frame
    const int64_t made = mode_setting_texts_made();
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(mode_setting_texts_made(), made);
    set_mode_focus_row(kWaves);
    // One step of waves, from 3 to 5, changes the context and so calls for one new set of texts.
    key(kRight);
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(mode_setting_texts_made(), made + 1) << "a changed value: one new set";
    // Asked for again with the changed values, since `texts` was made for the earlier context. It
    // comes after the count is checked, so this call cannot affect it.
    EXPECT_EQ(mode_setting_texts(mode, mode_context_json(mode, mode_values_for_choice(mode, choice_), 4), "")
                  .effects[kPace],
              "pace normal over 5");
}

}  // namespace
