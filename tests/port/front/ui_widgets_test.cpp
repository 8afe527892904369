// The UI kit's widgets: clicks only from a press that began on the widget and never when disabled, hotkey
// letters counted in whole characters, text fields that keep whole characters within their maximum and
// delete one character a frame, thousands (the smallest number too), cutting to a width, file times as
// `date` shows them in two time zones, bar lists; and every painter's items for a 200 x 50 box against
// the looks' measurements and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"

namespace {

// Stands in for the widgets' clock, so time moves only when a test sets it. It is a plain global
// because the kit takes a bare function pointer, which cannot carry a test's own state. SetUp()
// puts it back to 0.
uint64_t fake_ms = 0;
uint64_t read_fake_ms() {
    return fake_ms;
}

// A fresh 1920 x 1080 frame (UI scale 1), the designed palette, no input.
class UiWidgets : public ::testing::Test {
protected:
    // The input, the layout and the theme are global, so each test has to start by clearing what
    // an earlier one may have left. The fake clock goes in before anything is built.
    void SetUp() override {
        set_ui_click_clock(&read_fake_ms);
        fake_ms          = 0;
        ui_frame_input() = {};
        ui_layout_reset();
        ui_draw_begin(1920, 1080);  // what is measured before the first frame measures at scale 1 too
        theme_apply(0, {});
        // theme_palette() gives the live palette by reference, so this assignment replaces all of
        // it. The colour checks below rely on the designed values being in force.
        theme_palette() = theme_designed_palette();
    }
    // Takes the fake clock out again and clears the shared input and layout, so nothing set here
    // reaches tests that do not use this fixture.
    void TearDown() override {
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
    }
    // Runs one whole frame: pointer input, stores reset, draw list begun, layout begun, the
    // caller's widgets, layout ended. Widgets may only be built inside `build`, between
    // ui_begin_frame() and ui_end_layout(). After it returns, the draw list still holds this
    // frame's items, which is what the tests inspect.
    void frame(const std::function<void()>& build, float px = 0, float py = 0, bool pressed = false,
               bool released = false) {
        PortUiInput& in = ui_frame_input();
        in.pointerX     = px;
        in.pointerY     = py;
        in.leftPressed  = pressed;
        in.leftReleased = released;
        ui_frame_stores_reset();
        ui_draw_begin(1920, 1080);
        // The last argument is whether the button is down. A press makes it true, a later frame
        // with neither edge keeps it true through held_, and a release makes it false. Steps of
        // press, nothing, release therefore give true, true, false.
        ui_begin_frame(px, py, pressed || (!released && held_));
        build();
        ui_end_layout();
        held_ = pressed || (held_ && !released);
        // Keys and typed text last for one frame, so a test that wants to see what a widget left
        // of them must look inside `build`. The Backspace places are not cleared here.
        in.keys.clear();
        in.typed.clear();
    }

private:
    // Whether the button was still down when the last frame ended. It outlives ui_layout_reset(),
    // so a click sequence should end with a release before the next one begins.
    bool                         held_ = false;
    test_support::TestDataFolder data_;
};

// Attaching to the root makes the offsets screen positions, so a test knows exactly where to
// point. The index is 0 for every element, so two in one frame need different names, as "field"
// and "field2" have below.
PortUiElement placed(const char* name, float x, float y, float w, float h) {
    PortUiElement d     = ui_decl(name, 0);
    d.layout.width      = ui_fixed(w);
    d.layout.height     = ui_fixed(h);
    d.floating.offsetX  = x;
    d.floating.offsetY  = y;
    d.floating.attachTo = kUiAttachRoot;
    return d;
}

TEST_F(UiWidgets, ClicksNeedAPressThatBeganOnAnEnabledWidget) {
    struct Step {
        float x, y;
        bool  pressed, released;
    };
    struct Case {
        const char*       what;
        bool              enabled;
        // Each step is one frame. The first has no button down, so the widget has been built once
        // before the press arrives.
        std::vector<Step> steps;  // the last one's answer is checked
        bool              clicked;
    };
    // The button sits at (100, 100), 200 x 50; (500, 500) is outside it.
    const Case cases[] = {
        {"press and release on it",
         true,
         {{150, 120, false, false}, {150, 120, true, false}, {150, 120, false, true}},
         true},
        {"a press from outside ending on it",
         true,
         {{500, 500, false, false},
          {500, 500, true, false},
          {150, 120, false, false},
          {150, 120, false, true}},
         false},
        {"a press on it ending outside",
         true,
         {{150, 120, false, false}, {150, 120, true, false}, {500, 500, false, true}},
         false},
        {"disabled",
         false,
         {{150, 120, false, false}, {150, 120, true, false}, {150, 120, false, true}},
         false},
    };
    // Wraps three widgets in one signature so that all share the same click table. No keys are
    // sent in this test, so only the pointer can produce a click.
    const std::function<bool(const PortUiElement&, bool)> widgets[] = {
        [](const PortUiElement& d, bool on) { return ui_button(d, "Load Game", 'G', false, on); },
        [](const PortUiElement& d, bool on) { return ui_small_button(d, "Load", 'L', on); },
        [](const PortUiElement& d, bool on) { return ui_checkbox(d, "Fog", 'F', false, on); },
    };
    for (const auto& widget : widgets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Forgets the previous sequence's layout, since every case reuses the name "w". Each
            // case also ends with a release, which leaves held_ false for the next.
            ui_layout_reset();
            bool clicked = false;
            for (const Step& s : c.steps) {
                // `clicked` is overwritten on every step, so after the loop it holds the answer of
                // the release frame alone.
                frame([&] { clicked = widget(placed("w", 100, 100, 200, 50), c.enabled); }, s.x, s.y,
                      s.pressed, s.released);
            }
            EXPECT_EQ(clicked, c.clicked);
        }
    }
}

TEST_F(UiWidgets, HotkeysCountWholeCharacters) {
    struct Case {
        const char* label;
        int32_t     letter;
        int32_t     index;
    };
    // The label is matched without regard to case but the letter must be a capital: 'G' finds the
    // g of "load game", while 'g' finds nothing in "Load Game". A two-byte é moves G from 5 to 6,
    // not 7, and after a three-byte ellipsis K is character 2. Letter 0 must not match the
    // string's terminator, and a lone lead byte must not lead the count past the end.
    const Case cases[] = {
        {"Load Game", 'G', 5}, {"Load Game", 'g', -1},     {"\xC3\xA9Load Game", 'G', 6},
        {"load game", 'G', 5}, {"LOAD", 'a', -1},          {"", 'G', -1},
        {"Load Game", 0, -1},  {"\xE2\x80\xA6OK", 'K', 2}, {"\xC3", 'C', -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hotkey_index(c.label, c.letter), c.index) << c.label << " " << c.letter;
    }
}

TEST_F(UiWidgets, ThousandsGroupTheMagnitude) {
    struct Case {
        int64_t     number;
        const char* text;
    };
    // The sign stays out of the grouping, so -999 gets no comma. INT64_MIN is the edge case: its
    // magnitude is one more than INT64_MAX, so negating it as a signed number would overflow.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-999, "-999"},
        {-12345678, "-12,345,678"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_thousands(c.number), c.text) << c.number;
    }
}

TEST_F(UiWidgets, ShortenFromLeftKeepsTheEndOfAPath) {
    // The fonts have to be loaded before text_width() can give the widths that the limits below
    // are built from.
    font_load_all();
    const std::string path  = "/srv/players/Caf\xC3\xA9/" + std::string(60, 'q') + "/mods/holloway-tides/";
    // Measured at the rounded, scaled size, 16 at UI scale 1. The limits and the checks must use
    // the same size, or a result that fits exactly could seem too wide.
    const float       whole = text_width(kFontWide, std::round(ui_scaled(16)), 0, path.c_str(), -1);
    const float       dots  = text_width(kFontWide, std::round(ui_scaled(16)), 0, "\xE2\x80\xA6", -1);
    EXPECT_EQ(shorten_from_left(path, kFontWide, 16, whole), path) << "a text that fits comes back whole";
    EXPECT_EQ(shorten_from_left(path, kFontWide, 16, dots - 0.5f), "") << "not even the ellipsis fits";
    // The limits run from room for the ellipsis alone, where nothing of the path need remain, to
    // one unit short of the whole path, where a cut is just needed.
    for (float width : {dots, whole / 3, whole / 2, whole - 1}) {
        const std::string cut = shorten_from_left(path, kFontWide, 16, width);
        ASSERT_GE(cut.size(), 3u);
        ASSERT_EQ(cut.substr(0, 3), "\xE2\x80\xA6");
        // The ellipsis takes three bytes in UTF-8, so what follows byte 3 is the part of the path
        // that was kept.
        const std::string kept = cut.substr(3);
        EXPECT_EQ(path.compare(path.size() - kept.size(), kept.size(), kept), 0) << "an end of the text";
        // UTF-8 continuation bytes have 10 as their top two bits. A kept part that began with one
        // would have lost its lead byte and would start in the middle of a character.
        EXPECT_NE(static_cast<unsigned char>(kept.empty() ? 0 : kept[0]) & 0xC0, 0x80) << "whole characters";
        EXPECT_LE(text_width(kFontWide, std::round(ui_scaled(16)), 0, cut.c_str(), -1), width);
        // One more character from the front would not fit.
        if (kept.size() < path.size()) {
            size_t at = path.size() - kept.size() - 1;
            // Steps back to the start of the character before the kept part. The é fills bytes 16
            // and 17, so if the kept part began at 18, `at` would go from 17 to 16 and `longer`
            // would take in both bytes. Adding half a character would make the comparison
            // meaningless.
            while (at > 0 && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80) {
                --at;
            }
            const std::string longer = "\xE2\x80\xA6" + path.substr(at);
            EXPECT_GT(text_width(kFontWide, std::round(ui_scaled(16)), 0, longer.c_str(), -1), width);
        }
    }
}

TEST_F(UiWidgets, EllipsizeCutsAtTheLastCharacterThatFits) {
    font_load_all();
    const std::string text  = "Caf\xC3\xA9 Fen Crossing of the Ashen Rim";
    const float       whole = text_width(kFontText, std::round(ui_scaled(16)), 0, text.c_str(), -1);
    const float       dots  = text_width(kFontText, std::round(ui_scaled(16)), 0, "\xE2\x80\xA6", -1);
    // Makes sure the limits below are real cuts: if the text were no wider than the ellipsis, the
    // fractions of its width would test nothing.
    ASSERT_GT(whole, dots);
    EXPECT_EQ(ui_ellipsize(text, kFontText, 16, whole), text) << "a text that fits comes back whole";
    EXPECT_EQ(ui_ellipsize(text, kFontText, 16, 0), "") << "at width 0";
    EXPECT_EQ(ui_ellipsize(text, kFontText, 16, dots - 0.5f), "") << "not even the ellipsis fits";
    EXPECT_EQ(ui_ellipsize("", kFontText, 16, 0), "");
    // The same four limits as for paths, but here the start of the text is kept and the ellipsis
    // comes last.
    for (float width : {dots, whole / 3, whole / 2, whole - 1}) {
        const std::string cut = ui_ellipsize(text, kFontText, 16, width);
        ASSERT_GE(cut.size(), 3u);
        ASSERT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
        const std::string kept = cut.substr(0, cut.size() - 3);
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << "a start of the text";
        EXPECT_LE(text_width(kFontText, std::round(ui_scaled(16)), 0, cut.c_str(), -1), width);
        // One more whole character would not fit.
        size_t next = kept.size() + 1;
        // Moves on to the end of the next whole character. With "Caf" kept, `next` starts at 4,
        // which is the second byte of é, and goes on to 5, so `longer` is "Café" and the ellipsis.
        while (next < text.size() && (static_cast<uint8_t>(text[next]) & 0xC0) == 0x80) {
            ++next;
        }
        const std::string longer = text.substr(0, next) + "\xE2\x80\xA6";
        EXPECT_GT(text_width(kFontText, std::round(ui_scaled(16)), 0, longer.c_str(), -1), width) << width;
    }
}

TEST_F(UiWidgets, TheCutPointIsSearchedOverCharacterBoundaries) {
    // A measure of one unit per character: the answer is known, and the search must not measure once per
    // removed character.
    std::string text;
    // Alternates one-byte and two-byte characters: 1,000 characters in 1,500 bytes. Bytes and
    // characters then differ nearly everywhere, so a search that mixed them up would give wrong
    // cuts.
    for (int i = 0; i < 1000; ++i) {
        text += i % 2 == 0 ? "a" : "\xC3\xA9";
    }
    struct Case {
        size_t  fit;  // characters that fit, the ellipsis counting as one
        int32_t cut;  // bytes kept
    };
    // The ellipsis uses up one of the characters that fit. At 501, 500 characters of text remain,
    // 250 pairs of three bytes, so 750. At 1000, 999 remain: 500 of one byte and 499 of two, so
    // 1498. At 0 not even the ellipsis fits, which is answered with -1, unlike the 0 that means
    // the ellipsis alone.
    for (const Case& c :
         {Case{0, -1}, Case{1, 0}, Case{2, 1}, Case{3, 3}, Case{501, 750}, Case{1000, 1498}}) {
        int32_t    measures = 0;
        // Stands in for a font measure. It counts the bytes that are not UTF-8 continuations,
        // which is the number of characters, and also how often it is asked.
        const auto fits     = [&](const std::string& t) {
            ++measures;
            size_t characters = 0;
            for (char ch : t) {
                characters += (static_cast<uint8_t>(ch) & 0xC0) != 0x80 ? 1 : 0;
            }
            return characters <= c.fit;
        };
        EXPECT_EQ(ellipsis_cut(text, fits), c.cut) << c.fit;
        // Halving 1,001 possible cuts takes about ten questions, so 12 leaves a little room.
        // Dropping one character at a time would need hundreds for the small fits.
        EXPECT_LE(measures, 12) << "about log2 of 1,000 measures";
    }
}

TEST_F(UiWidgets, TextFieldsKeepWholeCharactersWithinTheirMaximum) {
    struct Case {
        const char*          what;
        std::string          start;
        // The maximum counts bytes: with "ab" and a maximum of 3, the two-byte é would make 4 and
        // is dropped, though it would be only the third character.
        size_t               most;
        std::string          typed;
        std::vector<int32_t> keys;
        std::string          after;
        std::vector<int32_t> keys_left;
        std::vector<size_t>  places = {};  // where each Backspace fell among the typed bytes
    };
    // Key 8 is Backspace. A place says how many typed bytes came before that press: with "W",
    // typed "AB" and place 1, A makes "WA", the Backspace gives "W" and B makes "WB". Keys that
    // are not Backspace, such as 65, must stay in the list for others to read.
    const Case cases[] = {
        {"typing appends", "ab", 8, "cd", {}, "abcd", {}},
        {"a full field takes nothing more", "abcd", 4, "e", {}, "abcd", {}},
        {"a full field still deletes", "abcd", 4, "", {8}, "abc", {}},
        {"two Backspaces in a frame delete two characters", "abcd", 8, "", {8, 65, 8}, "ab", {65}},
        {"more Backspaces than characters empty the field", "a\xC3\xA9", 8, "", {8, 8, 8}, "", {}},
        {"a Backspace takes a whole character", "a\xC3\xA9", 8, "", {8}, "a", {}},
        {"a character that would pass the maximum is dropped, a later short one fits",
         "ab",
         3,
         "\xC3\xA9z",
         {},
         "abz",
         {}},
        {"a Backspace on an empty field", "", 8, "", {8}, "", {}},
        // A slow frame gathers typing and Backspaces in the order they came.
        {"a Backspace between typed characters takes the one before it", "W", 8, "AB", {8}, "WB", {}, {1}},
        {"Backspaces before the typed name clear the old one first",
         "Wren",
         8,
         "Ash",
         {8, 8, 8, 8},
         "Ash",
         {},
         {0, 0, 0, 0}},
        {"a Backspace placed past the typed text counts at its end", "ab", 8, "c", {8}, "ab", {}, {7}},
        {"presses without places count after the typed text", "ab", 8, "cd", {8, 8}, "ab", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string  text = c.start;
        PortUiInput& in   = ui_frame_input();
        // This loop runs the frame by hand because frame() clears the keys and the typed text at
        // its end, which would hide whether the field itself had consumed them.
        ui_frame_stores_reset();
        ui_draw_begin(1920, 1080);
        ui_begin_frame(0, 0, false);
        in.typed       = c.typed;
        in.keys        = c.keys;
        in.backspaceAt = c.places;
        ui_text_field(placed("field", 10, 10, 300, 40), text, c.most, "Name", true);
        EXPECT_EQ(text, c.after);
        // The places belong to the Backspaces and have to go with them. Any left over would be
        // matched to presses of a later frame.
        EXPECT_TRUE(in.backspaceAt.empty());
        EXPECT_EQ(in.keys, c.keys_left) << "the Backspaces are taken";
        EXPECT_TRUE(in.typed.empty()) << "the typed text is consumed";
        ui_end_layout();
        // Zero open elements shows that the field closed everything it opened. One left open would
        // take in whatever is built after it.
        EXPECT_EQ(ui_open_count(), 0);
    }
    // Unfocused, the field leaves the frame's input alone.
    std::string  text = "ab";
    PortUiInput& in   = ui_frame_input();
    in.typed          = "x";
    in.keys           = {8};
    // With the focus off, neither the typed x nor the Backspace may reach the text. Only the text
    // is checked, because frame() empties the input afterwards in any case.
    frame([&] { ui_text_field(placed("field", 10, 10, 300, 40), text, 8, "Name", false); });
    EXPECT_EQ(text, "ab");
}

// A field answers the frame's Enter only after it took that frame's letters and Backspaces, so a screen that
// acts on the answer never loses the last letters of a slow frame; the Enter stays among the keys.
TEST_F(UiWidgets, AFieldAnswersEnterWithEveryLetterOfItsFrame) {
    struct Case {
        const char*          what;
        const char*          start;
        const char*          typed;
        std::vector<int32_t> keys;
        std::vector<size_t>  places;
        bool                 focused;
        const char*          after;
        bool                 entered;
    };
    // The third case needs all three steps in order: the Backspace at place 0 takes the x from
    // "Fridax", the y is added to "Frida", and only then is Enter answered, with "Friday" already
    // in the text.
    const Case cases[] = {
        {"letters and Enter in one frame", "Frida", "y", {kUiKeyEnter}, {}, true, "Friday", true},
        {"a whole word and Enter", "", "Friday", {kUiKeyEnter}, {}, true, "Friday", true},
        {"Backspace, letters and Enter",
         "Fridax",
         "y",
         {kUiKeyBackspace, kUiKeyEnter},
         {0},
         true,
         "Friday",
         true},
        {"Enter alone", "Friday", "", {kUiKeyEnter}, {}, true, "Friday", true},
        {"letters without Enter", "Frida", "y", {}, {}, true, "Friday", false},
        {"another key is no Enter", "Frida", "y", {'A'}, {}, true, "Friday", false},
        {"an unfocused field answers no Enter", "Frida", "y", {kUiKeyEnter}, {}, false, "Frida", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string  text = c.start;
        PortUiInput& in   = ui_frame_input();
        in.typed          = c.typed;
        in.keys           = c.keys;
        in.backspaceAt    = c.places;
        // Starts as the opposite of the expected answer, so the check cannot pass unless the field
        // really gave one.
        bool entered      = !c.entered;
        bool enter_left   = false;
        frame([&] {
            entered    = ui_text_field(placed("field", 10, 10, 300, 40), text, 16, "Name", c.focused);
            // Asked inside the build, after the field has run, because frame() clears the keys
            // before it returns.
            enter_left = ui_key_pressed(kUiKeyEnter);
        });
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(entered, c.entered);
        EXPECT_EQ(enter_left, std::find(c.keys.begin(), c.keys.end(), kUiKeyEnter) != c.keys.end())
            << "the Enter stays among the frame's keys for what else reads them";
        // frame() does not clear the places, so they are emptied here and the passes below start
        // without any.
        in.backspaceAt.clear();
    }
    // One Enter answers one field: a second focused field later in the pass (a box the first one opens,
    // say) does not take it too, and the next pass's Enter is answered again.
    std::string first;
    std::string second;
    // The second pass shows that an answered Enter is remembered for one frame only. If that
    // memory carried over, the first field would get no answer the second time.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ui_frame_input().keys = {kUiKeyEnter};
        // Both start wrong on purpose, so each field has to give its own answer.
        bool answers[2]       = {false, true};
        frame([&] {
            answers[0] = ui_text_field(placed("field", 10, 10, 300, 40), first, 16, "Name", true);
            answers[1] = ui_text_field(placed("field2", 10, 60, 300, 40), second, 16, "Name", true);
        });
        EXPECT_TRUE(answers[0]);
        EXPECT_FALSE(answers[1]);
    }
}

TEST_F(UiWidgets, TheCaretBlinksAndTheWideSmallButtonKeepsItsSize) {
    // The caret: a white bar 1.8 wide and 21.6 high, shown in the even 530 ms periods of the clock.
    struct Blink {
        uint64_t ms;
        bool     focused;
        bool     shown;
    };
    // Dividing by 530 gives the period: 0 and 529 fall in period 0, 530 in period 1 and 1060 in
    // period 2, so the caret is off only at 530. Without focus it is not drawn even in an even
    // period.
    for (const Blink& b : {Blink{0, true, true}, Blink{529, true, true}, Blink{530, true, false},
                           Blink{1060, true, true}, Blink{0, false, false}}) {
        fake_ms          = b.ms;
        std::string text = "Fen";
        frame([&] { ui_text_field(placed("field", 10, 10, 300, 40), text, 8, "Name", b.focused); });
        int32_t             n      = 0;
        const PortDrawItem* items  = draw_items(&n);
        int32_t             carets = 0;
        for (int32_t i = 0; i < n; ++i) {
            const PortDrawItem& it = items[i];
            // The caret is recognised by its size and by full red and alpha, as the draw list
            // carries no names. The tolerance allows for rounding in the layout's float sums.
            if (it.shape[2] == kUiFilled && std::fabs(it.rect[2] - 1.8f) < 0.01f &&
                std::fabs(it.rect[3] - 21.6f) < 0.01f && it.color[0] == 1 && it.color[3] == 1) {
                ++carets;
            }
        }
        EXPECT_EQ(carets, b.shown ? 1 : 0) << b.ms << " ms, focused " << b.focused;
    }
    // The wide small button: at least 153 wide, 37.8 high, a highlight border only when asked.
    for (bool highlighted : {false, true}) {
        ui_layout_reset();
        for (int i = 0; i < 2; ++i) {
            frame([&] {
                // No width is set, so the short label "OK" leaves the button at its own minimum,
                // which is what the size check reads.
                PortUiElement d     = ui_decl("wide", 0);
                d.floating.attachTo = kUiAttachRoot;
                ui_small_button_wide(d, "OK", 'O', highlighted);
            });
        }
        const PortLayoutElementData box = ui_element_box(ui_id("wide", 0));
        ASSERT_TRUE(box.found);
        EXPECT_EQ(box.box.w, 153);
        EXPECT_NEAR(box.box.h, 37.8f, 1e-3);
        // Each frame begins its draw list anew, so these items come from the second frame alone.
        int32_t             n         = 0;
        const PortDrawItem* items     = draw_items(&n);
        bool                gold_edge = false;
        for (int32_t i = 0; i < n; ++i) {
            // The highlight is found by its red value together with alpha 0.7. One matching item
            // is enough, so the check does not depend on its place in the list.
            gold_edge = gold_edge || (rgb_colour(0xDAA308, 1).r == items[i].color[0] &&
                                      std::fabs(items[i].color[3] - 0.7f) < 1e-4f);
        }
        EXPECT_EQ(gold_edge, highlighted);
    }
}

TEST_F(UiWidgets, FileTimesFollowTheLocalTimeZone) {
    const char* const saved   = std::getenv("TZ");
    // Copied at once, because the setenv() calls below may invalidate the pointer that getenv()
    // returned.
    const std::string kept    = saved != nullptr ? saved : "";
    // The values sit at edges: time 0 falls in the previous year eight hours to the west, and the
    // last one is the final second of a leap day, which becomes the next month to the east.
    const int64_t     times[] = {0, 1767225600 + 13 * 3600 + 7 * 60, 951782400 + 86399};
    // POSIX zones count westward, so XST-5:30 is five and a half hours ahead of UTC and YST8 is
    // eight hours behind. The half hour shows that minutes are shifted as well as hours.
    for (const char* zone : {"UTC0", "XST-5:30", "YST8"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (int64_t t : times) {
            // The `date` tool gets the same zone in its own environment, so it works out the
            // expected text independently. In its format, %-d writes the day without a leading
            // zero.
            const std::vector<uint8_t> out = test_support::command_output(
                std::string("TZ=") + zone + " date -d @" + std::to_string(t) + " '+%-d %b %Y, %H:%M'");
            std::string expected(out.begin(), out.end());
            while (!expected.empty() && expected.back() == '\n') {
                expected.pop_back();
            }
            // EXPECT, not ASSERT, so that a wrong time does not leave the test before the zone is
            // put back.
            EXPECT_EQ(format_file_time(t), expected) << zone << " " << t;
        }
    }
    // An unset TZ means the system's zone while an empty one is a setting of its own, so the two
    // are restored differently. The final tzset() makes the C library take up the restored value.
    if (saved != nullptr) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(UiWidgets, GameTypesAndBarLists) {
    struct Type {
        int32_t     id;
        const char* name;
    };
    // An id without a name of its own, even a negative one, falls back to "Custom".
    for (const Type& t : {Type{2, "Melee"}, Type{10, "Use Map Settings"}, Type{15, "Top vs Bottom"},
                          Type{14, "Custom"}, Type{-1, "Custom"}, Type{13, "Team Capture The Flag"}}) {
        EXPECT_STREQ(game_type_name(t.id), t.name) << t.id;
    }
    struct Bars {
        const char*              text;
        std::vector<std::string> parts;
    };
    // No text gives no parts, but an empty text gives one empty part. Empty pieces are kept, also
    // at either end, so there is always one part more than there are bars and the positions stay
    // meaningful.
    const Bars bars[] = {
        {nullptr, {}},          {"", {""}},          {"one", {"one"}}, {"a||b", {"a", "", "b"}},
        {"|a|", {"", "a", ""}}, {"x|y", {"x", "y"}},
    };
    for (const Bars& b : bars) {
        EXPECT_EQ(split_bar_list(b.text), b.parts) << (b.text != nullptr ? b.text : "(null)");
    }
    // Capitals go beyond ASCII: é is C3 A9 and É is C3 89, so only the second byte changes and the
    // length stays the same.
    EXPECT_EQ(ui_upper("caf\xC3\xA9"), "CAF\xC3\x89");
}

// --- painters
// ------------------------------------------------------------------------------------------------

enum class Kind { Fill, Gradient, Border };
// What one draw item should hold, in screen units. Thickness is compared only for borders and rgb2
// only for gradients. The angle is compared for every item, so its default of 0 also demands that
// plain boxes are not turned.
struct Expected {
    Kind     kind;
    float    x, y, w, h;
    uint32_t rgb;
    float    alpha;
    float    radius;
    float    thickness = 0;  // borders
    float    angle     = 0;  // turned fills
    uint32_t rgb2      = 0;  // gradients' bottom colour
};

// A line as the draw list makes it: a fill along the segment turned about its middle.
Expected line(float x0, float y0, float x1, float y1, uint32_t rgb, float alpha, float thickness) {
    // The box is given unturned, centred on the segment's middle, with the angle in radians. From
    // (58, 46) to (96, 56) at thickness 2.7, the length is about 39.3 and the middle (77, 51), so
    // the box starts near (57.4, 49.65) and turns by about 0.26. Swapping the ends changes the
    // angle by half a turn, so they must follow the painter's order.
    const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
    const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    return {Kind::Fill, mx - length / 2,   my - thickness / 2, length, thickness, rgb, alpha, 0,
            0,          std::atan2(dy, dx)};
}

// Turns channels of 0 to 1 back into a 0xRRGGBB number. Rounding, not truncating, keeps a small
// float error from lowering a channel by one. Alpha is left out and compared separately.
uint32_t rgb_of(const float* c) {
    const auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
    return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// Compares the list item by item, so the painting order counts as much as the values: later items
// cover earlier ones. A wrong count stops this helper before it can index past the shorter list,
// but the calling test goes on to its next case.
void expect_items(const std::vector<Expected>& expected) {
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    ASSERT_EQ(n, int32_t(expected.size()));
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const PortDrawItem& it = items[i];
        const Expected&     e  = expected[size_t(i)];
        EXPECT_EQ(it.shape[2], e.kind == Kind::Border ? kUiBorder : kUiFilled);
        EXPECT_EQ(it.shape[3], e.kind == Kind::Gradient ? kUiVertical : kUiNoGradient);
        EXPECT_NEAR(it.rect[0], e.x, 1e-3);
        EXPECT_NEAR(it.rect[1], e.y, 1e-3);
        EXPECT_NEAR(it.rect[2], e.w, 1e-3);
        EXPECT_NEAR(it.rect[3], e.h, 1e-3);
        EXPECT_EQ(rgb_of(it.color), e.rgb) << std::hex << rgb_of(it.color);
        EXPECT_NEAR(it.color[3], e.alpha, 1e-4);
        EXPECT_NEAR(it.shape[0], e.radius, 1e-3);
        if (e.kind == Kind::Border) {
            EXPECT_NEAR(it.shape[1], e.thickness, 1e-3);
        }
        if (e.kind == Kind::Gradient) {
            EXPECT_EQ(rgb_of(it.color2), e.rgb2) << std::hex << rgb_of(it.color2);
        }
        EXPECT_NEAR(it.uv[0], e.angle, 1e-4);
    }
}

TEST_F(UiWidgets, PaintersDrawTheirLooksInTheThemesColours) {
    const PortThemePalette& p         = theme_designed_palette();
    const PortUiStyle       secondary = ui_style(p.buttonSecondary, 6);
    const PortUiStyle       disabled  = ui_style(p.disabled, 6);
    const PortUiStyle       none{};
    PortUiStyle             faced{};
    // Only the upper face colour is set, which is enough for the card to use it in place of its
    // own.
    faced.faceTop       = rgb_colour(0x203040, 1);
    const float quarter = float(std::numbers::pi / 4);
    // The tick's corners in the 200 x 50 box at (10, 20).
    const float tx[3] = {58, 96, 162}, ty[3] = {46, 56, 33};
    // The slider's knob at 0.3: 10 + 8.1 + (200 - 16.2) * 0.3.
    const float knob = 73.24f;
    // The down chevrons around X = 10 + 200 - 22.05, Y = 45 - 4.5 and 45 + 2.7.
    const float cx       = 187.95f;
    // Y grows downward, so sign 1 puts each tip below its arms: the first chevron runs from Y 37.8
    // to 43.2 and back. Sign -1 mirrors both the places and the tips about the middle at 45. Each
    // chevron paints its wide glow before its thin white lines, which makes eight items in all.
    auto        chevrons = [&](float sign) {
        std::vector<Expected> out;
        for (float y : {45 - sign * 4.5f, 45 + sign * 2.7f}) {
            const float d = sign * 2.7f;
            out.push_back(line(cx - 5.4f, y - d, cx, y + d, 0x0078FF, 0.5f, 5.4f));
            out.push_back(line(cx, y + d, cx + 5.4f, y - d, 0x0078FF, 0.5f, 5.4f));
            out.push_back(line(cx - 5.4f, y - d, cx, y + d, 0xFFFFFF, 1, 2.7f));
            out.push_back(line(cx, y + d, cx + 5.4f, y - d, 0xFFFFFF, 1, 2.7f));
        }
        return out;
    };
    // Listed from back to front. The glow lies 2.7 outside the box, so its radius grows from 5.4
    // to 8.1. The strip rests on the inner edge of the lower border: 20 + 50 - 1.8 - 3.6 = 64.6.
    const std::vector<Expected> button = {
        {Kind::Border, 7.3f, 17.3f, 205.4f, 55.4f, 0x226AB4, 0.43f, 8.1f, 2.7f},
        {Kind::Gradient, 10, 20, 200, 50, 0x010910, 1, 5.4f, 0, 0, 0x07437A},
        {Kind::Fill, 11.8f, 64.6f, 196.4f, 3.6f, 0x0479BB, 1, 0.9f},
        {Kind::Border, 11.8f, 21.8f, 196.4f, 46.4f, 0x000000, 1, 3.6f, 1.8f},
        {Kind::Border, 10, 20, 200, 50, 0x4B95CF, 1, 5.4f, 1.8f},
    };
    // Takes the first list by value, so the shared base lists stay unchanged when items are added
    // for one case.
    auto with = [](std::vector<Expected> a, const std::vector<Expected>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The part that the square, unhovered check boxes share. The hovered one cannot use it,
    // because its face is a flat fill instead of a gradient.
    const std::vector<Expected> check_frame = {
        {Kind::Border, 8.2f, 18.2f, 203.6f, 53.6f, 0x000000, 0.3f, 7.2f, 1.8f},
        {Kind::Gradient, 10, 20, 200, 50, 0x010814, 1, 5.4f, 0, 0, 0x091D3A},
    };
    // Each pair is a glow and the bar on it around one centre: 15.5 + 4.95 and 18.2 + 2.25 are
    // both 20.45. The glow reaches 7.2 past the bar at the sides and 2.7 above and below.
    const std::vector<Expected> grips = {
        {Kind::Fill, 50.6f, 15.5f, 118.8f, 9.9f, 0x0078FF, 0.35f, 4.5f},
        {Kind::Fill, 57.8f, 18.2f, 104.4f, 4.5f, 0x7BDBFF, 1, 0.9f},
        {Kind::Fill, 50.6f, 64.6f, 118.8f, 9.9f, 0x0078FF, 0.35f, 4.5f},
        {Kind::Fill, 57.8f, 67.3f, 104.4f, 4.5f, 0x7BDBFF, 1, 0.9f},
    };
    // Only the face varies: the card's own at alpha 0.9, or the style's with that colour's own
    // alpha. The grips come last because they lie over the borders.
    auto card = [&](uint32_t face, float alpha) {
        return with(
            {
                {Kind::Border, 4.6f, 14.6f, 210.8f, 60.8f, 0x005CCE, 0.18f, 9, 5.4f},
                {Kind::Border, 8.2f, 18.2f, 203.6f, 53.6f, 0x005CCE, 0.45f, 5.4f, 2.7f},
                {Kind::Fill, 10, 20, 200, 50, face, alpha, 3.6f},
                {Kind::Border, 11.8f, 21.8f, 196.4f, 46.4f, 0x012D66, 0.6f, 2.7f, 4.5f},
                {Kind::Border, 11.8f, 21.8f, 196.4f, 46.4f, 0x000000, 1, 2.7f, 1},
                {Kind::Border, 10, 20, 200, 50, 0x498FDA, 1, 3.6f, 1.8f},
            },
            grips);
    };
    // The order matters to the clamping check further down, which picks the knob's body by its
    // index. A disabled slider leaves out the glow and the filled part, so it has five items
    // instead of seven.
    auto slider = [&](uint32_t body, uint32_t edge, bool enabled) {
        std::vector<Expected> out;
        if (enabled) {
            out.push_back({Kind::Fill, 9.1f, 29.9f, 201.8f, 8.1f, 0x0078FF, 0.23f, 1.8f});
        }
        out.push_back({Kind::Fill, 10, 30.8f, 200, 6.3f, 0x000000, 0.83f, 0});
        if (enabled) {
            // The filled part ends at the knob's centre, not its edge; the knob is painted later
            // and covers the join.
            out.push_back({Kind::Fill, 11.8f, 32.6f, knob - 11.8f, 2.7f, 0x54E6FF, 1, 0});
        }
        // The knob's point is an 11.52 square turned by 45 degrees about the top middle of the
        // body. Its diagonal is about 16.3, so its corners meet the body's 16.2 width, and its
        // lower half disappears behind the body.
        out.push_back({Kind::Fill, knob - 5.76f, 28.1f - 5.76f, 11.52f, 11.52f, body, 1, 0, 0, quarter});
        out.push_back({Kind::Fill, knob - 8.1f, 28.1f, 16.2f, 20.7f, body, 1, 0});
        out.push_back({Kind::Fill, knob - 8.1f, 28.1f, 1.8f, 20.7f, edge, 1, 0});
        out.push_back({Kind::Fill, knob + 6.3f, 28.1f, 1.8f, 20.7f, edge, 1, 0});
        return out;
    };
    struct Case {
        const char*           what;
        PortUiPainter         painter;
        PortUiStyle           style;
        float                 value;
        uint32_t              flags;
        std::vector<Expected> items;
    };
    // For the round boxes the corner radius is half the height, 25, and the shade 1.8 outside it
    // has 26.8. Their halo and dot are both centred on (110, 45), the middle of the box. Disabled
    // marks lose their blue glow in the square and the round form alike.
    const Case cases[] = {
        {"button", &paint_button, secondary, 0, 0, button},
        {"button with chevrons down", &paint_button, secondary, 0, kPaintChevronsDown,
         with(button, chevrons(1))},
        {"button with chevrons up", &paint_button, secondary, 0, kPaintChevronsUp,
         with(button, chevrons(-1))},
        {"disabled button: no glow",
         &paint_button,
         disabled,
         0,
         0,
         {
             {Kind::Gradient, 10, 20, 200, 50, 0x010910, 1, 5.4f, 0, 0, 0x010910},
             {Kind::Fill, 11.8f, 64.6f, 196.4f, 3.6f, 0x010910, 1, 0.9f},
             {Kind::Border, 11.8f, 21.8f, 196.4f, 46.4f, 0x000000, 1, 3.6f, 1.8f},
             {Kind::Border, 10, 20, 200, 50, 0x39506D, 1, 5.4f, 1.8f},
         }},
        {"panel",
         &paint_panel,
         secondary,
         0,
         0,
         {
             {Kind::Border, 8.2f, 18.2f, 203.6f, 53.6f, 0x226AB4, 0.43f, 7.2f, 1.8f},
             {Kind::Gradient, 10, 20, 200, 50, 0x010910, 1, 5.4f, 0, 0, 0x07437A},
             {Kind::Border, 10, 20, 200, 50, 0x4B95CF, 1, 5.4f, 1.8f},
         }},
        {"check box", &paint_check, none, 0, 0,
         with(check_frame, {{Kind::Border, 10, 20, 200, 50, 0x1D69C0, 1, 5.4f, 1.8f}})},
        {"hovered check box",
         &paint_check,
         none,
         0,
         kPaintHovered,
         {
             {Kind::Border, 8.2f, 18.2f, 203.6f, 53.6f, 0x000000, 0.3f, 7.2f, 1.8f},
             {Kind::Fill, 10, 20, 200, 50, 0x001A41, 1, 5.4f},
             {Kind::Border, 10, 20, 200, 50, 0x6BBBFF, 1, 5.4f, 1.8f},
         }},
        {"checked", &paint_check, none, 0, kPaintChecked,
         with(check_frame,
              {
                  {Kind::Border, 10, 20, 200, 50, 0x1D69C0, 1, 5.4f, 1.8f},
                  line(tx[0], ty[0], tx[1], ty[1], 0x0078FF, 0.55f, 7.2f),
                  line(tx[1], ty[1], tx[2], ty[2], 0x0078FF, 0.55f, 7.2f),
                  line(tx[0], ty[0], tx[1], ty[1], 0xFFFFFF, 1, 2.7f),
                  line(tx[1], ty[1], tx[2], ty[2], 0xFFFFFF, 1, 2.7f),
              })},
        {"checked and disabled", &paint_check, none, 0, kPaintChecked | kPaintDisabled,
         with(check_frame,
              {
                  {Kind::Border, 10, 20, 200, 50, 0x39506D, 1, 5.4f, 1.8f},
                  line(tx[0], ty[0], tx[1], ty[1], 0x39506D, 1, 2.7f),
                  line(tx[1], ty[1], tx[2], ty[2], 0x39506D, 1, 2.7f),
              })},
        {"round and checked",
         &paint_check,
         none,
         0,
         kPaintChecked | kPaintRound,
         {
             {Kind::Border, 8.2f, 18.2f, 203.6f, 53.6f, 0x000000, 0.3f, 26.8f, 1.8f},
             {Kind::Gradient, 10, 20, 200, 50, 0x010814, 1, 25, 0, 0, 0x091D3A},
             {Kind::Border, 10, 20, 200, 50, 0x1D69C0, 1, 25, 1.8f},
             {Kind::Fill, 42, -23, 136, 136, 0x0078FF, 0.8f, 68},
             {Kind::Fill, 70, 5, 80, 80, 0xFFFFFF, 1, 40},
         }},
        {"round, checked and disabled",
         &paint_check,
         none,
         0,
         kPaintChecked | kPaintRound | kPaintDisabled,
         {
             {Kind::Border, 8.2f, 18.2f, 203.6f, 53.6f, 0x000000, 0.3f, 26.8f, 1.8f},
             {Kind::Gradient, 10, 20, 200, 50, 0x010814, 1, 25, 0, 0, 0x091D3A},
             {Kind::Border, 10, 20, 200, 50, 0x39506D, 1, 25, 1.8f},
             {Kind::Fill, 70, 5, 80, 80, 0x39506D, 1, 40},
         }},
        {"text field",
         &paint_text_field,
         none,
         0,
         0,
         {
             {Kind::Fill, 10, 20, 200, 50, 0x000000, 0.17f, 3.6f},
             {Kind::Border, 10, 20, 200, 50, 0x3780BC, 1, 3.6f, 1.8f},
         }},
        {"focused text field",
         &paint_text_field,
         none,
         0,
         kPaintFocused,
         {
             {Kind::Fill, 10, 20, 200, 50, 0x000000, 0.17f, 3.6f},
             {Kind::Border, 7.3f, 17.3f, 205.4f, 55.4f, 0x0078FF, 0.35f, 6.3f, 2.7f},
             {Kind::Border, 10, 20, 200, 50, 0x84C4F6, 1, 3.6f, 1.8f},
         }},
        {"pill off",
         &paint_pill,
         none,
         0,
         0,
         {
             {Kind::Fill, 10, 20, 200, 50, 0x001025, 0.8f, 100},
             {Kind::Border, 10, 20, 200, 50, 0x3780BC, 1, 100, 1.8f},
         }},
        {"pill on",
         &paint_pill,
         none,
         0,
         1,
         {
             {Kind::Fill, 10, 20, 200, 50, 0x001025, 0.8f, 100},
             {Kind::Border, 10, 20, 200, 50, 0x9ED7FF, 1, 100, 1.8f},
         }},
        {"slider at 0.3", &paint_slider, none, 0.3f, 0, slider(0x007ECE, 0x0088DE, true)},
        {"held slider", &paint_slider, none, 0.3f, kPaintActive, slider(0x99F4FF, 0xBCF8FF, true)},
        {"disabled slider", &paint_slider, none, 0.3f, kPaintSliderOff, slider(0x39506D, 0x39506D, false)},
        {"card", &paint_card, none, 0, 0, card(0x010918, 0.9f)},
        {"card with a face", &paint_card, faced, 0, 0, card(0x203040, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the draw list, so the count and the indexes in expect_items() begin at this
        // painter's first item. The painters run directly here, without a layout around them.
        ui_draw_begin(1920, 1080);
        c.painter(10, 20, 200, 50, {c.style, c.value, c.flags});
        expect_items(c.items);
    }
    // A slider's value outside 0..1 is held at the ends.
    ui_draw_begin(1920, 1080);
    paint_slider(10, 20, 200, 50, {none, 7, 0});
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    ASSERT_EQ(n, 7);
    // Item 4 is the knob's body, after the glow, the trough, the filled part and the turned point.
    // A value of 7 is held at 1, so the knob's centre stops at 201.9 and its left edge at 193.8.
    EXPECT_NEAR(items[4].rect[0], 10 + 200 - 8.1f - 8.1f, 1e-3);
}

TEST_F(UiWidgets, WidgetsPaintWithTheThemesLooks) {
    // A hovered primary button, then a themed one: the painter's record carries the palette's colours.
    struct Case {
        int32_t theme;
    };
    for (const Case& c : {Case{0}, Case{2}}) {
        // The theme has to be applied before the frames are built, as the button takes its colours
        // from the palette while it is being built.
        theme_apply(c.theme, {});
        ui_layout_reset();
        for (int i = 0; i < 2; ++i) {
            // The pointer rests inside the button without pressing, so the hovered look is the one
            // wanted. It is given in both frames, and the items read below are from the second.
            frame([&] { ui_button(placed("b", 100, 100, 200, 50), "Go", 'G', true, true); }, 150, 120);
        }
        int32_t             n     = 0;
        const PortDrawItem* items = draw_items(&n);
        // Guards the index used next: the box border is the fifth item a button paints, after the
        // glow, the face, the strip and the inner border.
        ASSERT_GT(n, 4);
        // Read from the live palette, so one check serves both themes without any colour written
        // out here.
        const PortColour& border = theme_palette().buttonPrimaryHovered.border;
        EXPECT_NEAR(items[4].color[0], border.r, 1e-6) << "theme " << c.theme;
        EXPECT_NEAR(items[4].color[2], border.b, 1e-6) << "theme " << c.theme;
        EXPECT_EQ(ui_open_count(), 0);
    }
    theme_apply(0, {});
}

}  // namespace
