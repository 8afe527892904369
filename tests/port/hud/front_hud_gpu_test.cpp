// The HUD tab hosted in front-end frames of the program's own process, as the Settings dialog hosts it
// (open, a frame each, Restore Defaults, Accept), with the GPU presenter running headless on lavapipe: the
// design cards and their paging, the option pane's controls and the raise of the map, driven by the kit's
// pointer, wheel and keys; and the tab's picture drawn on the GPU equal to the model of its items.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "port/base/port_settings.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/hud/port_front_hud.h"
#include "port/hud/port_hud_settings.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/kit_input.h"
#include "tests/support/settings_store.h"

namespace {

using hud_test::write_text;

// The size frame() uses unless told otherwise; one test passes a wider screen and another half of
// both sides, so a pixel figure below holds at this size unless its test names another.
constexpr int kW = 1920, kH = 1080;

// A clock that stands still, so the time a machine takes between two clicks cannot change how the
// kit takes them.
uint64_t no_clock_ms() {
    return 0;
}

// The row drawer is handed over as a plain function pointer and can carry no state, so it records
// here. SetUp empties the list, and it then grows by each frame that draws the dialog's rows.
std::vector<int32_t> drawn_rows;

// The dialog's rows on the HUD tab, as the dialog's row drawer draws them for "classic".
void draw_dialog_row(int32_t row) {
    drawn_rows.push_back(row);
    // The row number is part of the element's id, which keeps rows 7 and 9 apart in one layout.
    // The element is opened and closed at once, as frame() expects nothing left open.
    PortUiElement element = ui_decl("dialogrow", static_cast<uint32_t>(row));
    element.layout.height = ui_fixed(ui_px(30));
    ui_open(element);
    ui_close();
}

// A user design: a bar with the given slots, and when given a replay layout beside it with its options.
std::string bar_layout(const std::string& slots, const std::string& options, bool replay) {
    // These three slots stand in each bar made here; the caller's slots follow them. They are
    // given as JSON objects joined by commas, without a leading one, since the comma is added
    // below and left out for an empty text.
    std::string layers = R"({"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"})";
    if (!slots.empty()) {
        layers += "," + slots;
    }
    // With replay set the layout names replay.json, which the caller has to write beside hud.json.
    return std::string(R"({"version":3,"screen":1080,)") + (replay ? R"("replay":"replay.json",)" : "") +
           R"("options":[)" + options + R"(],"panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,)" +
           R"("w":300,"h":40,"layers":[)" + layers + "]}]}";
}

// The values are "a" and "b" with "a" the default, so a click on the second radio of such an
// option must leave "b" pending. The id and label go in unescaped and may hold no quotes.
std::string option(const char* id, const char* label) {
    return std::string(R"({"id":")") + id + R"(","label":")" + label + R"(","default":"a","values":[)" +
           R"({"id":"a","label":"A"},{"id":"b","label":"B"}]})";
}

class HudChooserTab : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        // A fatal failure in the base's SetUp would return from that function alone; the wrapper
        // ends this one too, before it touches a stage that did not start.
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        // The test store has to stand before hud_chooser_open below, so that the chooser works on
        // it and not on settings left from elsewhere.
        settings_.emplace();
        set_ui_click_clock(&no_clock_ms);
        ui_frame_input() = {};
        ui_layout_reset();
        plat::reset_key_states();
        theme_apply(0, {});
        drawn_rows.clear();
        hud_chooser_open();
    }
    void TearDown() override {
        // Opening again drops the pending choices, so none reach the next test. This and the
        // forgetting of the HUD settings come before the store is taken away.
        hud_chooser_open();
        forget_hud_settings();
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        plat::reset_key_states();
        settings_.reset();
        FrontGpuStage::TearDown();
    }

    // One frame of the tab with the pointer at (x, y), the button's edges and keys of this frame.
    void frame(float x, float y, bool pressed = false, bool down = false, bool released = false,
               std::vector<int32_t> keys = {}, int32_t wheel = 0, int32_t w = kW, int32_t h = kH) {
        // The order matters: input first, then the stores and the draw list are begun for this
        // size, then the layout is opened, filled by the tab and closed. Boxes read afterwards
        // belong to this layout.
        test_support::set_frame_input(x, y, pressed, released, std::move(keys)).wheel = wheel;
        ui_frame_stores_reset();
        ui_draw_begin(w, h);
        ui_begin_frame(x, y, down);
        hud_chooser_tab({7, 9}, &draw_dialog_row);
        // An element the tab opened and did not close would take whatever follows as its child, so
        // the count is checked before the layout ends.
        EXPECT_EQ(ui_open_count(), 0);
        ui_end_layout();
        // Edges, keys and wheel belong to a single frame and are taken back here. The held button
        // is not among them: it is passed to ui_begin_frame each time through down.
        PortUiInput& in = ui_frame_input();
        in.leftPressed = in.leftReleased = false;
        in.keys.clear();
        in.wheel = 0;
    }
    // The element's box in the last layout.
    PortLayoutBox box(const char* name, uint32_t index) {
        // A missing element is reported but does not stop the test; the caller then goes on with
        // whatever box the lookup gave, so later failures may follow from the first.
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name << " " << index;
        return data.box;
    }
    // Tells whether the element was laid out in the last frame, not whether it can be seen: a
    // control scrolled out of the pane still counts, which reveal relies on.
    bool shown(const char* name, uint32_t index) { return ui_element_box(ui_id(name, index)).found; }
    // The pane's wheel turned over the pane until the element stands wholly inside it, as the player scrolls
    // to a control the preview above the pane pushed out of sight.
    void reveal(const char* name, uint32_t index) {
        // A fresh frame with the pointer out of the way, so the boxes compared below reflect
        // choices made since the last one.
        frame(0, 0);
        // The bound ends the loop for an element that can never fit, such as one taller than the
        // pane.
        for (int notch = 0; notch < 60; ++notch) {
            const PortLayoutElementData pane = ui_element_box(ui_id("hudpane", 0));
            const PortLayoutElementData b    = ui_element_box(ui_id(name, index));
            // Without a box there is nothing to scroll to; click reports the missing element
            // itself when it asks for the box.
            if (!pane.found || !b.found) {
                return;
            }
            const bool below = b.box.y + b.box.h > pane.box.y + pane.box.h;
            const bool above = b.box.y < pane.box.y;
            if (!below && !above) {
                return;
            }
            // The pointer stands just inside the pane's corner, for the wheel goes to what lies
            // under it. A negative turn moves the rows up. The turn shows in the next layout,
            // hence the second frame before the boxes are read again.
            frame(pane.box.x + 20, pane.box.y + 20, false, false, false, {}, below ? -120 : 120);
            frame(0, 0);
        }
    }
    // A click in the middle of the element: the pointer moves there, presses and releases.
    void click(const char* name, uint32_t index) {
        // Scrolling moves the element, so its box is read after this and not before.
        reveal(name, index);
        const PortLayoutBox b = box(name, index);
        const float         x = b.x + b.w / 2, y = b.y + b.h / 2;
        // Three frames, since the kit tests the pointer against boxes already laid out: the first
        // only hovers, the second presses, the third releases at the same place.
        frame(x, y);
        frame(x, y, true, true, false);
        frame(x, y, false, false, true);
    }
    void hold_shift(bool down) {
        // The key stays held over later frames until this is called with false. The loop drops the
        // queued messages, so none is left for a later frame to meet.
        plat::inject_key(plat::kKeyShift, down, 0);
        plat::PortWindowMessage message;
        while (plat::peek_window_message(&message)) {
        }
    }
    // Keys pressed with the pointer over the raise slider.
    void keys_over_slider(std::vector<int32_t> keys) {
        reveal("hudraise", 0);
        const PortLayoutBox b = box("hudraise", 0);
        // The pointer comes to rest over the slider a frame before the keys arrive; no button is
        // pressed, so the keys alone can change the value.
        frame(b.x + b.w / 2, b.y + b.h / 2);
        frame(b.x + b.w / 2, b.y + b.h / 2, false, false, false, std::move(keys));
    }
    std::string pending(const std::string& key) {
        // A key never touched gives "(none)", while a key set back to its default gives the empty
        // text. The tests depend on the difference: a dimmed control leaves "(none)", a reset one
        // leaves "".
        const auto found = hud_pending().find(key);
        return found == hud_pending().end() ? "(none)" : found->second;
    }
    void choose(const std::string& design) {
        // Sets the design without its card, so it also works for a design paged out of sight or
        // absent. Two frames follow: one lays out the pane for the new design, the next runs with
        // those boxes in place.
        hud_pending_set("design", design);
        frame(0, 0);
        frame(0, 0);
    }

    // Optional, so that SetUp can build it after the base stage and TearDown can drop it before
    // the base stage goes.
    std::optional<test_support::TestSettingsStore> settings_;
};

TEST_F(HudChooserTab, CardsPageThroughNineDesignsAndAClickChoosesOne) {
    // The three built in: no paging, and the wheel does nothing.
    frame(0, 0);
    const PortLayoutBox list = box("hudlist", 0);
    frame(list.x + 20, list.y + 20, false, false, false, {}, -120 * 3);
    EXPECT_EQ(hud_chooser_first_card(), 0);
    EXPECT_TRUE(shown("hudcard", 2));
    EXPECT_FALSE(shown("hudcard", 3));
    // Two frames have run so far, each drawing rows 7 and 9 in the order given.
    EXPECT_EQ(drawn_rows, (std::vector<int32_t>{7, 9, 7, 9})) << "classic shows the dialog's rows";

    // Six user designs after classic, mech and r9 make nine: a1 has index 3 and a6 index 8.
    for (const char* name : {"a1", "a2", "a3", "a4", "a5", "a6"}) {
        write_text(user_hud_folder() + name + "/hud.json", bar_layout("", "", false));
    }
    hud_chooser_open();
    ASSERT_EQ(hud_chooser_catalogue().size(), 9u);
    // The list's box of the frame before stands: the wheel pages before the first card is laid out.
    frame(list.x + 20, list.y + 20, false, false, false, {}, -120 * 6);
    // Six notches ask for card 6, but 9 - 5 = 4 is the last first card. Cards 4 to 8 are laid out,
    // which leaves a1 at index 3 without a preview.
    EXPECT_EQ(hud_chooser_first_card(), 4) << "held at the count less five";
    EXPECT_EQ(hud_preview_cached("user:a1"), nullptr) << "cards never shown build nothing";
    ASSERT_NE(hud_preview_cached("user:a6"), nullptr);
    frame(list.x + 20, list.y + 20);
    EXPECT_FALSE(shown("hudcard", 3));
    EXPECT_TRUE(shown("hudcard", 8));
    frame(list.x + 20, list.y + 20, false, false, false, {}, 120);
    EXPECT_EQ(hud_chooser_first_card(), 3) << "a notch away from the player";

    // Nine notches each way overrun both ends: the first turn stops at 4 and the second at 0, not
    // below.
    frame(list.x + 20, list.y + 20, false, false, false, {}, -120 * 9);
    frame(list.x + 20, list.y + 20, false, false, false, {}, 120 * 9);
    EXPECT_EQ(hud_chooser_first_card(), 0);
    click("hudcard", 1);
    EXPECT_EQ(pending("design"), "mech");
    click("hudcard", 1);
    EXPECT_EQ(pending("design"), "mech") << "the chosen card again changes nothing";
    click("hudcard", 2);
    EXPECT_EQ(pending("design"), "mech") << "r9 is not available";
    click("hudcard", 0);
    EXPECT_EQ(pending("design"), "") << "classic is the empty text";

    // A wider screen rebuilds the thumbnails shown, and only those.
    const uint32_t mech_before = hud_preview_cached("mech")->generation;
    const uint32_t a6_before   = hud_preview_cached("user:a6")->generation;
    // The list is back at card 0, so mech at index 1 is in view and a6 at index 8 is not. A
    // changed generation marks a rebuilt preview.
    frame(0, 0, false, false, false, {}, 0, 2520, 1080);
    frame(0, 0, false, false, false, {}, 0, 2520, 1080);
    EXPECT_NE(hud_preview_cached("mech")->generation, mech_before);
    EXPECT_EQ(hud_preview_cached("user:a6")->generation, a6_before) << "not shown now";
    const PortLayoutBox wide = box("hudcard", 1);
    EXPECT_GT(wide.w, 0);
}

TEST_F(HudChooserTab, AcceptWritesTheChangedKeysAndRestoreDefaultsEmptiesThem) {
    // A stored key that no click here touches, so that restoring is seen to empty more than what
    // was just chosen.
    settings_set_text("hud", "material", "graphite");
    hud_chooser_open();
    frame(0, 0);
    click("hudcard", 1);
    // Lays out the pane for mech before one of its controls is clicked.
    frame(0, 0);
    // A radio's index is 32 times its group plus the value's place: 1 is the second value of group
    // 0, 33 that of group 1, 97 that of group 3.
    click("hudradio", 32 * 0 + 1);  // Left column
    EXPECT_EQ(pending("layout"), "flank");
    // Until this call the choices are pending; afterwards they are in the store, where
    // read_hud_settings turns mech and flank into the layout file checked below.
    hud_chooser_commit();
    EXPECT_EQ(hud_stored_value("design"), "mech");
    EXPECT_EQ(hud_stored_value("layout"), "flank");
    const PortHudSettings game = read_hud_settings();
    EXPECT_NE(game.layoutFile.find("mech-flank.json"), std::string::npos) << game.layoutFile;

    hud_chooser_open();
    frame(0, 0);
    // Restoring changes the pending values; the commit after it is what carries the empty texts to
    // the store.
    hud_chooser_restore_defaults();
    hud_chooser_commit();
    for (const char* key : {"design", "layout", "material"}) {
        EXPECT_EQ(hud_stored_value(key), "") << key;
    }
}

TEST_F(HudChooserTab, ThePaneDimsWhatTheDesignCannotUse) {
    struct Case {
        const char* layout;
        bool        sizeReacts;
        bool        raiseUsable;
    } cases[] = {{"span", true, true}, {"flank", false, false}, {"flank-right", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Drops what the case before left pending. Without it the "min" chosen under span would
        // still stand under flank, where "(none)" is expected.
        hud_chooser_open();
        hud_pending_set("layout", c.layout);
        choose("mech");
        click("hudradio", 32 * 1 + 1);  // Minimized
        EXPECT_EQ(pending("size"), c.sizeReacts ? "min" : "(none)");
        // End asks for the highest raise, 200; where the slider is dimmed the key must not even
        // create a pending entry.
        keys_over_slider({static_cast<int32_t>(plat::kKeyEnd)});
        EXPECT_EQ(pending("mapRaise"), c.raiseUsable ? "200" : "(none)");
        click("hudraisereset", 0);
        EXPECT_EQ(pending("mapRaise"), c.raiseUsable ? "" : "(none)");
    }
}

TEST_F(HudChooserTab, TheRaiseFollowsKeysAndTheDraggedSlider) {
    choose("mech");
    struct Case {
        const char*          start;
        bool                 shift;
        std::vector<int32_t> keys;
        const char*          result;
    };
    // The values run from 0 to 200, and 0 is kept as the empty text. 195 with Shift and Right is
    // held at 200, Page Up goes from 50 to 60, Left and Down in one frame take a single step to
    // 49, and "abc" counts as 0, so Up gives 1.
    const Case cases[] = {
        {"195", true, {static_cast<int32_t>(plat::kKeyRight)}, "200"},
        {"1", false, {static_cast<int32_t>(plat::kKeyLeft)}, ""},
        {"7", false, {static_cast<int32_t>(plat::kKeyEnd)}, "200"},
        {"150", false, {static_cast<int32_t>(plat::kKeyHome)}, ""},
        {"50", false, {static_cast<int32_t>(plat::kKeyLeft), static_cast<int32_t>(plat::kKeyDown)}, "49"},
        {"50", false, {static_cast<int32_t>(plat::kKeyPageUp)}, "60"},
        {"abc", false, {static_cast<int32_t>(plat::kKeyUp)}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.shift ? " with Shift" : ""));
        hud_pending_set("mapRaise", c.start);
        hold_shift(c.shift);
        keys_over_slider(c.keys);
        // Released before the next case, which would otherwise inherit the larger step.
        hold_shift(false);
        EXPECT_EQ(pending("mapRaise"), c.result);
    }

    reveal("hudraise", 0);
    const PortLayoutBox b = box("hudraise", 0);
    const float         y = b.y + b.h / 2;
    frame(b.x + b.w / 2, y);
    frame(b.x + b.w / 2, y, true, true, false);
    // The middle of a slider from 0 to 200 is 100, taken on the press itself.
    EXPECT_EQ(pending("mapRaise"), "100");
    // The button is still down, so the drag goes on though the pointer has left the slider, and
    // the value is held at the end it passed.
    frame(b.x - 300, y, false, true, false);
    EXPECT_EQ(pending("mapRaise"), "") << "past the left end";
    frame(b.x + b.w + 300, y, false, true, false);
    EXPECT_EQ(pending("mapRaise"), "200") << "past the right end";
    frame(b.x + b.w + 300, y, false, false, true);
    // At the left end a drag would give the empty text; 200 staying put shows that the release
    // ended it.
    frame(b.x, y, false, false, false);
    EXPECT_EQ(pending("mapRaise"), "200") << "the button is up: no drag";
}

TEST_F(HudChooserTab, OptionsButtonsAndChipsOfAUserDesign) {
    // Four slots and a rect whose action is army; the replay layout has army as a slot. Both
    // layouts together still make one row for each kind, five in all.
    const std::string slots = R"({"slot":"apm"},{"slot":"idle"},{"slot":"groups"},{"slot":"terrain"},)"
                              R"({"id":"muster","rect":true,"action":"army"})";
    write_text(user_hud_folder() + "deck/hud.json",
               bar_layout(slots, option("width", "Width") + "," + option("tone", "Tone"), true));
    write_text(
        user_hud_folder() + "deck/replay.json",
        R"({"version":3,"screen":1080,"mode":"replay","options":[)" + option("width", "Width") + "," +
            option("speed", "Replay speed") + "," + option("pace", "Pace") +
            R"(],"panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,"layers":[)" +
            R"({"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"},{"slot":"apm"},{"slot":"idle"},)" +
            R"({"slot":"groups"},{"slot":"terrain"},{"slot":"army"}]}]})");
    hud_chooser_open();
    choose("user:deck");
    ASSERT_TRUE(hud_preview_cached("user:deck")->loaded);

    // Groups 3 and 4 for the game's options; the replay's "width" is shadowed, so 5 and 6 are its others.
    for (uint32_t group : {3u, 4u, 5u, 6u}) {
        EXPECT_TRUE(shown("hudradio", 32 * group)) << group;
    }
    // Group 7 would exist if the replay's own "width" were given a second set of radios.
    EXPECT_FALSE(shown("hudradio", 32 * 7));
    click("hudradio", 32 * 5 + 1);
    // A replay option has its own prefix in the key, so it cannot overwrite a game option of the
    // same id.
    EXPECT_EQ(pending("user:deck.replay.option.speed"), "b");
    click("hudradio", 32 * 3 + 1);
    EXPECT_EQ(pending("user:deck.option.width"), "b");

    // Five kinds: a column of three beside a column of two.
    const PortLayoutBox first  = box("hudbuttons", 0);
    const PortLayoutBox second = box("hudbuttons", 1);
    int                 left = 0, right = 0;
    for (uint32_t i = 0; i < 7; ++i) {
        if (!shown("hudshow", i)) {
            continue;
        }
        const PortLayoutBox row = box("hudshow", i);
        // Each comparison adds 1 when the row's left edge lies within the column. Only x is
        // compared, so the scroll the clicks above left behind does not matter.
        left += row.x >= first.x && row.x < first.x + first.w;
        right += row.x >= second.x && row.x < second.x + second.w;
    }
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 2);
    EXPECT_FALSE(shown("hudshow", 5)) << "no Replay TV in either layout";
    click("hudshow", 0);
    EXPECT_EQ(pending("user:deck.hide.apm"), "1");
    // The second click shows the button again and returns the key to the empty text instead of
    // storing a "0".
    click("hudshow", 0);
    EXPECT_EQ(pending("user:deck.hide.apm"), "");

    // The second click on the same chip must keep the colour: chips choose, unlike the show rows
    // above, which toggle.
    for (int twice = 0; twice < 2; ++twice) {
        click("hudlight", 1);
        EXPECT_EQ(pending("user:deck.light"), "#3fa9ff");
    }
    click("hudboxes", 1);
    EXPECT_EQ(pending("user:deck.selection"), "light");
    click("hudsound", 0);
    EXPECT_EQ(pending("sound"), "on");
    click("hudtips", 0);
    EXPECT_EQ(pending("tooltips"), "off");
}

TEST_F(HudChooserTab, WithoutTheGpuRendererOnlyClassicCanBeChosen) {
    // Starts from mech so that the click on classic has something to change.
    hud_pending_set("design", "mech");
    stop_gpu_presenter();
    ASSERT_FALSE(gpu_presenter_active());
    click("hudcard", 0);
    EXPECT_EQ(pending("design"), "");
    click("hudcard", 1);
    EXPECT_EQ(pending("design"), "") << "mech needs the GPU renderer";
    // The same click is taken once the presenter runs, so the refusal above came from the missing
    // renderer and not from a click that missed the card.
    ASSERT_TRUE(test_support::start_presenter_for_test());
    click("hudcard", 1);
    EXPECT_EQ(pending("design"), "mech");
}

TEST_F(HudChooserTab, ThePaneScrollsWithinItsRowsAndADesignThatDoesNotLoadShowsNoSettings) {
    std::string options;
    for (int i = 0; i < 12; ++i) {
        options += (i > 0 ? "," : "") + option(("o" + std::to_string(i)).c_str(), "Choice");
    }
    write_text(user_hud_folder() + "long/hud.json", bar_layout("", options, false));
    hud_chooser_open();
    choose("user:long");
    const PortLayoutBox pane = box("hudpane", 0);
    frame(pane.x + 20, pane.y + 20);
    const float most = hud_chooser_pane_scroll_most();
    ASSERT_GT(most, 90) << "twelve options run below the pane";
    // The furthest scroll is what the rows overrun the pane by; at that point their end meets the
    // pane's end.
    EXPECT_EQ(most, box("hudpanerows", 0).h - pane.h);
    frame(pane.x + 20, pane.y + 20, false, false, false, {}, -120 * 40);
    EXPECT_EQ(hud_chooser_pane_scroll(), most) << "held at the rows' end";
    // The wheel's frame changed the scroll; this one lays the rows out with it, so their box can
    // be compared.
    frame(pane.x + 20, pane.y + 20);
    EXPECT_FLOAT_EQ(box("hudpanerows", 0).y, pane.y - most) << "the rows move up by the scroll";
    frame(pane.x + 20, pane.y + 20, false, false, false, {}, 120);
    // A notch moves the rows by 90 pixels at this screen size.
    EXPECT_EQ(hud_chooser_pane_scroll(), std::max(0.0f, most - 90));
    frame(pane.x + 20, pane.y + 20, false, false, false, {}, 120 * 40);
    EXPECT_EQ(hud_chooser_pane_scroll(), 0);

    // Readable JSON with a number where the panels should be a list; "user:absent" below has no
    // folder at all. Both must end as a cached preview that is not loaded, with no settings in the
    // pane.
    write_text(user_hud_folder() + "broken/hud.json", R"({"name":"Broken","panels":7})");
    hud_chooser_open();
    for (const char* design : {"user:broken", "user:absent"}) {
        SCOPED_TRACE(design);
        choose(design);
        EXPECT_FALSE(hud_preview_cached(design)->loaded);
        EXPECT_FALSE(shown("hudraise", 0));
        EXPECT_FALSE(shown("hudlight", 0));
        EXPECT_FALSE(shown("hudsound", 0));
    }
    hud_chooser_open();
    choose("mech");
    EXPECT_TRUE(shown("hudraise", 0));
    EXPECT_TRUE(shown("hudlight", 6));
    EXPECT_FALSE(shown("hudlight", 7)) << "seven light chips";
    EXPECT_TRUE(shown("hudboxes", 7)) << "eight selection chips";
}

TEST_F(HudChooserTab, TheCardsAndThumbnailsDrawAsTheModelOfTheirItems) {
    constexpr int kSmallW = 960, kSmallH = 540;  // UI scale 0.5
    hud_pending_set("design", "mech");
    frame(0, 0, false, false, false, {}, 0, kSmallW, kSmallH);
    frame(0, 0, false, false, false, {}, 0, kSmallW, kSmallH);
    std::vector<PortDrawItem> items;
    {
        // The items are copied out because the pointer leads into the draw list, which the next
        // frame fills anew.
        int32_t             n     = 0;
        const PortDrawItem* first = draw_items(&n);
        items.assign(first, first + n);
    }
    // Guards the comparison: an almost empty picture would match an almost empty model and prove
    // little.
    ASSERT_GT(items.size(), 100u);
    const std::vector<uint8_t> got = test_support::draw_front_items(items, kSmallW, kSmallH);
    ASSERT_EQ(got.size(), size_t(kSmallW) * kSmallH * 4);
    const std::vector<float> want =
        test_support::ui_model(items, test_support::front_glyph_model_atlas(),
                               test_support::blank_model_atlas(), kSmallW, kSmallH, {0, 0, 0, 0});
    // The list of cards, its thumbnails and notes: the columns left of the option pane.
    const PortLayoutBox  list  = box("hudlist", 0);
    // The list's right edge with 8 pixels to spare, as a count of pixel columns.
    const auto           right = static_cast<size_t>(list.x + list.w + 8);
    std::vector<uint8_t> got_list;
    std::vector<float>   want_list;
    for (size_t y = 0; y < size_t(kSmallH); ++y) {
        const size_t row = y * kSmallW * 4;
        // Takes the first columns of each row, four values a pixel, so the cropped pictures are
        // right pixels wide and no longer kSmallW; the comparison is given that width.
        got_list.insert(got_list.end(), got.begin() + row, got.begin() + row + right * 4);
        want_list.insert(want_list.end(), want.begin() + row, want.begin() + row + right * 4);
    }
    test_support::expect_like_model(got_list, want_list, static_cast<uint32_t>(right), 3.0f);

    // The chosen card's thumbnail shows mech's panels in the bright text colour, the others' in the text
    // colour: white at some alpha over the dark box is grey, where the text colour's blue stands well above
    // its red.
    const auto greys = [&](uint32_t index) {
        const PortLayoutBox card  = box("hudcard", index);
        int                 count = 0;
        for (float x = card.x; x < card.x + card.w / 2; x += 1) {
            for (float y = card.y; y < card.y + card.h; y += 1) {
                const size_t i = (size_t(y) * kSmallW + size_t(x)) * 4;
                // Counts a pixel when red is above 60 and blue less than 15 above it: red 100 with
                // blue 110 counts, red 100 with blue 140 does not. Only the card's left half is
                // searched.
                count += got[i] > 60 && got[i + 2] < got[i] + 15;
            }
        }
        return count;
    };
    EXPECT_GT(greys(1), 20) << "mech, chosen";
    EXPECT_EQ(greys(2), 0) << "r9, not chosen";
}

}  // namespace
