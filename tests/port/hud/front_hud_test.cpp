// The HUD tab's pending edits, their commit into the settings store and the preview cache, over a settings
// store and a user designs folder of the test's own.
#include "port/hud/port_front_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_settings.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"

namespace {

using hud_test::write_text;

// A bar across the top, 300 by 40, showing the three buttons every game layout places and an APM readout;
// a button for the army; a second panel hidden from the start; an option that widens the bar.
constexpr const char* kBarLayout =
    R"({"version":3,"screen":1080,"replay":"replay.json",)"
    R"("options":[{"id":"width","label":"Bar width","default":"narrow","values":[{"id":"narrow","label":"Narrow"},)"
    R"({"id":"wide","label":"Wide","set":{"bar":{"w":600}}}]}],)"
    R"("panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
    R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"},{"slot":"apm"},)"
    R"({"id":"muster","rect":true,"action":"army"}]},)"
    R"({"id":"gone","ax":"left","ay":"top","x":0,"y":100,"w":50,"h":50,"visible":false,"layers":[]}]})";

// The replay layout beside it: one option of the same name as the game layout's, one of its own.
constexpr const char* kReplayLayout =
    R"({"version":3,"screen":1080,"mode":"replay",)"
    R"("options":[{"id":"width","label":"Width","default":"narrow","values":[{"id":"narrow","label":"Narrow"},{"id":"wide","label":"Wide"}]},)"
    R"({"id":"speed","label":"Replay speed","default":"slow","values":[{"id":"slow","label":"Slow"},{"id":"fast","label":"Fast"}]}],)"
    R"("panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
    R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"},{"slot":"play"}]}]})";

// Each test runs on a settings store of its own with the draw list at 1920 by 1080, so the
// expected panel shares below are fractions of those two numbers.
class HudChooser : public ::testing::Test {
public:
    // The old size is read before ui_draw_begin replaces it. Opening the chooser then drops
    // pending edits and cached previews that an earlier test of the same process may have left.
    void SetUp() override {
        kept_width_  = ui_screen_width();
        kept_height_ = ui_screen_height();
        ui_draw_begin(1920, 1080);
        hud_chooser_open();
    }
    // Pending edits, cached previews and the cached settings record live outside the fixture, so
    // they are dropped here while settings_ still stands. The draw list gets back the size it had
    // before the test.
    void TearDown() override {
        hud_chooser_open();
        forget_hud_settings();
        ui_draw_begin(kept_width_, kept_height_);
    }

    // The design's key is then "user:" plus the name. Both files are needed, since the game layout
    // names replay.json as its replay layout. The tests open the chooser again after writing.
    void write_bar_design(const std::string& name) {
        write_text(user_hud_folder() + name + "/hud.json", kBarLayout);
        write_text(user_hud_folder() + name + "/replay.json", kReplayLayout);
    }

    // Section "hud" as the settings file holds it now.
    std::string stored_file() {
        std::vector<uint8_t> bytes;
        plat::read_file(settings_file_path(), bytes);
        return std::string(bytes.begin(), bytes.end());
    }

    // Built before SetUp and destroyed after TearDown, so the chooser calls in both of them run
    // against this store.
    test_support::TestSettingsStore settings_;

private:
    int32_t kept_width_  = 0;
    int32_t kept_height_ = 0;
};

TEST_F(HudChooser, PendingValuesComeBeforeStoredOnesAndEmptyTakesTheDefault) {
    // Three kinds of stored value: one in use, one stored but empty, and one longer than the
    // reader's buffer.
    settings_set_text("hud", "layout", "flank");
    settings_set_text("hud", "material", "");
    settings_set_text("hud", "size", std::string(600, 'x'));
    struct Case {
        const char* key;
        const char* pending;  // null: none
        const char* fallback;
        const char* expected;
    };
    // The third case tells an empty pending value from none: "flank" is stored, yet the pending ""
    // hides it and the fallback "span" comes out. The material stored as "" also gives its
    // fallback, as does the sound that was never stored.
    const Case cases[] = {
        {"layout", nullptr, "span", "flank"}, {"layout", "flank-right", "span", "flank-right"},
        {"layout", "", "span", "span"},       {"material", nullptr, "gunmetal", "gunmetal"},
        {"sound", nullptr, "off", "off"},     {"sound", "on", "off", "on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.pending != nullptr ? c.pending : "(none)"));
        // Cleared for each case, or the edit of the case before would still hide the stored value
        // when this one has none pending.
        hud_pending().clear();
        if (c.pending != nullptr) {
            hud_pending_set(c.key, c.pending);
        }
        EXPECT_EQ(hud_setting_value(c.key, c.fallback), c.expected);
    }
    // Of the 600 characters stored, 511 come back: 512 less the one for the terminating null.
    EXPECT_EQ(hud_stored_value("size"), std::string(511, 'x')) << "read through a 512-byte buffer";
    EXPECT_EQ(hud_stored_value("absent"), "");

    // Four sets leave three entries. The second value for "a" replaces the first, and "B" (0x42)
    // sorts ahead of "a" (0x61), which an order that ignores case would not do.
    hud_pending().clear();
    hud_pending_set("b", "1");
    hud_pending_set("a", "2");
    hud_pending_set("B", "3");
    hud_pending_set("a", "4");
    std::vector<std::string> order;
    for (const auto& [key, value] : hud_pending()) {
        order.push_back(key + "=" + value);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"B=3", "a=4", "b=1"})) << "byte order, one value a key";
}

TEST_F(HudChooser, OpeningForgetsTheEditsAndSetsTheUnavailableDesignBack) {
    // Only the exact text "r9" is set back. A capital letter or a trailing space makes it another
    // value, which opening leaves alone.
    const struct {
        const char* stored;
        bool        pendingEmpty;
    } cases[] = {{"r9", true}, {"R9", false}, {"r9 ", false}, {"mech", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // An edit is made in every round, so that the opening has something to forget whichever
        // design is stored.
        hud_pending_set("layout", "flank");
        settings_set_text("hud", "design", c.stored);
        hud_chooser_open();
        EXPECT_EQ(hud_pending().count("layout"), 0u);
        // The count is 1 only for the design set back. For the others opening adds no entry, so a
        // later commit has no design to change.
        ASSERT_EQ(hud_pending().count("design"), c.pendingEmpty ? 1u : 0u);
        if (c.pendingEmpty) {
            EXPECT_EQ(hud_pending().at("design"), "");
            // The store still holds "r9" here. The empty pending value hides it, so the caller's
            // fallback is what the tab sees.
            EXPECT_EQ(hud_setting_value("design", "classic"), "classic");
        }
    }
    EXPECT_EQ(hud_stored_value("design"), "") << "nothing stored before Accept";
    // The size is asserted first, since the next line indexes the list and must not run on a
    // shorter one.
    ASSERT_GE(hud_chooser_catalogue().size(), 3u);
    EXPECT_EQ(hud_chooser_catalogue()[1].key, "mech");
}

TEST_F(HudChooser, CommitStoresExactlyTheChangedKeysInOneWriteAndTheGameReadsThem) {
    test_support::FakeClock clock;
    settings_set_text("hud", "design", "mech");
    settings_set_text("hud", "sound", "on");
    settings_set_text("hud", "mech.light", "#3fa9ff");
    // hud_settings() keeps the record it has read, so it is forgotten here to make the next call
    // read the three values just stored.
    forget_hud_settings();
    EXPECT_EQ(hud_settings().light, "#3fa9ff");

    // Nothing pending, then values equal to the stored ones: nothing is written and the running HUD keeps
    // its design (its cached record stays, though the store changed beneath it).
    const std::string before = stored_file();
    hud_chooser_commit();
    hud_pending_set("design", "mech");
    hud_pending_set("sound", "on");
    // This changes the store behind the cached record. If the next commit dropped that record, the
    // light would read "#ffb030" below instead of "#3fa9ff".
    settings_set_text("hud", "mech.light", "#ffb030");
    const std::string changed_beneath = stored_file();
    hud_chooser_commit();
    // A commit empties the pending edits even when none of them differs from the store.
    EXPECT_TRUE(hud_pending().empty());
    EXPECT_EQ(stored_file(), changed_beneath);
    EXPECT_NE(before, changed_beneath);
    EXPECT_EQ(hud_settings().light, "#3fa9ff") << "no design forgotten";

    // The design equals the stored one, so of these five only the other four are changes. The
    // empty sound clears the stored "on".
    hud_pending_set("design", "mech");
    hud_pending_set("layout", "flank");
    hud_pending_set("sound", "");
    hud_pending_set("mapRaise", "120");
    hud_pending_set("mech.hide.apm", "1");
    // With saves held, the commit changes the store in memory while the file keeps its old text.
    // The release further down lets it be written, so the file is read again only after that.
    settings_hold_saves();  // as the dialog's Accept does
    hud_chooser_commit();
    EXPECT_EQ(stored_file(), changed_beneath) << "written when the dialog lets the store save";
    settings_release_saves();

    const std::string after = stored_file();
    // The file is searched for quoted keys and values, so the check does not depend on the order
    // or spacing the store writes.
    for (const char* written : {"\"layout\"", "\"flank\"", "\"mapRaise\"", "\"120\"", "\"mech.hide.apm\""}) {
        EXPECT_NE(after.find(written), std::string::npos) << written << " in " << after;
    }
    EXPECT_EQ(hud_stored_value("sound"), "");
    EXPECT_EQ(hud_stored_value("design"), "mech");

    const PortHudSettings& game = hud_settings();
    // "#ffb030" was stored before the commit that changed nothing and stayed unseen then. Seeing
    // it now shows that this commit dropped the cached record.
    EXPECT_EQ(game.light, "#ffb030") << "the running HUD read the settings again";
    EXPECT_NE(game.layoutFile.find("mech-flank.json"), std::string::npos) << game.layoutFile;
    EXPECT_EQ(game.mapRaise, 120);
    EXPECT_EQ(hud_map_raise(), 120) << "as the game view's camera reads it";
    EXPECT_FALSE(game.soundOn);
    // Index 6 is the slot kind that the key "mech.hide.apm" hides.
    EXPECT_TRUE(game.hiddenSlots[6]);
    EXPECT_EQ(read_hud_settings().layoutFile, game.layoutFile);
}

TEST_F(HudChooser, RestoreDefaultsEmptiesEveryListedKeyAndKeepsOptionsOfUnloadedLayouts) {
    write_bar_design("bar");
    write_bar_design("other");
    hud_chooser_open();
    // A spread of the keys the tab can write: shared ones, ones prefixed by a design, options of
    // the game and the replay layout, and hidden kinds. The "user:other" option belongs to a
    // design whose preview is never built here.
    const std::vector<std::pair<std::string, std::string>> stored = {
        {"design", "user:bar"},
        {"layout", "flank"},
        {"mapRaise", "40"},
        {"tooltips", "off"},
        {"mech.light", "#ff4a3d"},
        {"user:bar.selection", "light"},
        {"user:bar.option.width", "wide"},
        {"user:bar.replay.option.speed", "fast"},
        {"user:other.option.width", "wide"},
        {"classic.hide.follow", "1"},
        {"mech.hide.tv", "1"},
    };
    for (const auto& [key, value] : stored) {
        settings_set_text("hud", key, value);
    }
    // Building this entry loads both layouts of "bar", and their options are how the restore comes
    // to know the keys for "width" and "speed". Without it those two would be kept, as the option
    // of "other" is.
    const PortHudPreview& bar = hud_preview_entry("user:bar");
    ASSERT_TRUE(bar.loaded) << (bar.errors.empty() ? "" : bar.errors[0]);
    ASSERT_NE(bar.replayLayout, nullptr);

    // The restore only makes pending edits with empty values. The stored ones stand until the
    // commit, which the first loop checks and the second sees cleared.
    hud_chooser_restore_defaults();
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(hud_stored_value(key), value) << key << ": nothing stored before Accept";
    }
    EXPECT_EQ(hud_setting_value("design", "classic"), "classic");
    hud_chooser_commit();
    for (const auto& [key, value] : stored) {
        // No layout of "other" was loaded, so its option is not listed and its stored value
        // survives the commit.
        const bool kept = key == "user:other.option.width";
        EXPECT_EQ(hud_stored_value(key), kept ? value : "") << key;
    }
}

TEST_F(HudChooser, MapRaiseReadsWholeNumbersClampedAndWritesEmptyForNone) {
    // Reading takes the leading digits, so "12px" is 12, and text without any gives 0. Numbers too
    // long for an integer end at the nearer limit, 200 or 0, rather than wrapping.
    struct Case {
        const char* stored;
        int32_t     value;
    } reads[] = {{"", 0},
                 {"0", 0},
                 {"57", 57},
                 {"200", 200},
                 {"201", 200},
                 {"-3", 0},
                 {"abc", 0},
                 {"12px", 12},
                 {"99999999999999999999999", 200},
                 {"-99999999999999999999999", 0}};
    for (const Case& c : reads) {
        SCOPED_TRACE(c.stored);
        hud_pending_set("mapRaise", c.stored);
        EXPECT_EQ(map_raise_value(), c.value);
    }
    // Zero and below are written as "", which reads back as 0. The last case is 2 to the 40th,
    // whose low 32 bits are all zero: cut to 32 bits before the clamp it would give "" instead of
    // "200".
    const struct {
        int64_t     set;
        const char* pending;
    } writes[] = {{-5, ""}, {0, ""}, {1, "1"}, {200, "200"}, {201, "200"}, {int64_t(1) << 40, "200"}};
    for (const auto& w : writes) {
        set_map_raise(w.set);
        EXPECT_EQ(hud_pending().at("mapRaise"), w.pending) << w.set;
    }
}

// Compares panels in order, as shares of the screen from 0 to 1. The size assertion leaves only
// this helper, before an index could run past the end; the calling test goes on.
void expect_panels(const PortHudPreview& entry, const std::vector<PortHudPanelShare>& expected) {
    ASSERT_EQ(entry.panels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(entry.panels[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(entry.panels[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(entry.panels[i].w, expected[i].w) << i;
        EXPECT_FLOAT_EQ(entry.panels[i].h, expected[i].h) << i;
    }
}

TEST_F(HudChooser, PreviewMeasuresTheShownPanelsAndLoadsTheReplayLayout) {
    write_bar_design("bar");
    hud_chooser_open();
    const PortHudPreview& entry = hud_preview_entry("user:bar");
    ASSERT_TRUE(entry.loaded) << (entry.errors.empty() ? "" : entry.errors[0]);
    EXPECT_TRUE(entry.errors.empty());
    // The layout has two panels, but "gone" is not visible and is left out. The bar's share is 300
    // / 1920 = 0.15625 of the width and 40 / 1080, about 0.037, of the height.
    expect_panels(entry, {{0, 0, 300.0f / 1920, 40.0f / 1080}});
    EXPECT_EQ(entry.leftInset, 0);
    EXPECT_EQ(entry.rightInset, 0);
    ASSERT_EQ(entry.gameLayout->options.size(), 1u);
    ASSERT_NE(entry.replayLayout, nullptr);
    EXPECT_EQ(entry.replayLayout->options.size(), 2u);
    // Measuring a design makes no painter for the live preview.
    EXPECT_EQ(entry.livePainter, nullptr);
    // The same address shows that the caller holds the cache's own entry and not a copy, which the
    // rebuild below relies on.
    EXPECT_EQ(hud_preview_cached("user:bar"), &entry);
    EXPECT_EQ(hud_preview_cached("mech"), nullptr) << "only what was asked for is built";

    // Kind 6 is the apm slot, which the game layout has and the replay layout lacks. Kind 11 has
    // no slot in the game layout but counts as shown through the button with the "army" action.
    EXPECT_TRUE(layout_shows_slot_kind(*entry.gameLayout, 6)) << "a slot";
    EXPECT_TRUE(layout_shows_slot_kind(*entry.gameLayout, 11)) << "a button for the same control";
    EXPECT_FALSE(layout_shows_slot_kind(*entry.gameLayout, 8));
    EXPECT_FALSE(layout_shows_slot_kind(*entry.replayLayout, 6));
    EXPECT_TRUE(layout_shows_slot_kind(*entry.replayLayout, 16));

    // A pending option value of the design rebuilds it with that value.
    hud_pending_set("user:bar.option.width", "wide");
    const uint32_t before = entry.generation;
    // The entry is rebuilt in place, so the reference taken earlier stays good and shows the new
    // generation and panels in the lines that follow.
    EXPECT_EQ(&hud_preview_entry("user:bar"), &entry);
    EXPECT_EQ(entry.generation, before + 1);
    EXPECT_EQ(hud_preview_generation(), entry.generation);
    expect_panels(entry, {{0, 0, 600.0f / 1920, 40.0f / 1080}});
    hud_preview_entry("user:bar");
    EXPECT_EQ(entry.generation, before + 1) << "the same inputs read nothing again";
}

TEST_F(HudChooser, PreviewRebuildsOnlyWhenItsOwnInputsChange) {
    write_bar_design("bar");
    hud_chooser_open();
    // Shared keys that shape the layout rebuild it, as do the design's own light and options. Its
    // hidden kinds and selection do not, nor do sound and raise. "user:barn" checks that a key
    // which merely starts with the same letters is not taken for this design's.
    const struct {
        const char* key;
        const char* value;
        bool        rebuilds;
    } changes[] = {
        {"layout", "flank", true},
        {"size", "min", true},
        {"material", "graphite", true},
        {"user:bar.light", "#3fa9ff", true},
        {"user:bar.replay.option.speed", "fast", true},
        {"mech.light", "#ff4a3d", false},
        {"user:barn.option.width", "wide", false},
        {"user:bar.hide.apm", "1", false},
        {"sound", "on", false},
        {"user:bar.selection", "light", false},
        {"mapRaise", "30", false},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.key);
        // The edits pile up from round to round, so the generation is taken just before each one
        // and the comparison sees that change alone.
        const uint32_t before = hud_preview_entry("user:bar").generation;
        hud_pending_set(change.key, change.value);
        EXPECT_EQ(hud_preview_entry("user:bar").generation, change.rebuilds ? before + 1 : before);
    }

    // The screen's shape: 21:9 widens the design, so the same bar is a smaller share of it.
    const uint32_t before = hud_preview_entry("user:bar").generation;
    // At 2520 by 1080 the design is 2520 units wide, so the 300-unit bar falls from about 0.156 of
    // the width to about 0.119. Its share of the height stays the same.
    ui_draw_begin(2520, 1080);
    EXPECT_DOUBLE_EQ(screen_aspect(), 2520.0 / 1080);
    const PortHudPreview& wide = hud_preview_entry("user:bar");
    EXPECT_EQ(wide.generation, before + 1);
    expect_panels(wide, {{0, 0, 300.0f / 2520, 40.0f / 1080}});
    // A draw list without a size has no ratio to take, and the aspect falls back to 16:9.
    ui_draw_begin(0, 0);
    EXPECT_DOUBLE_EQ(screen_aspect(), 16.0 / 9);

    hud_chooser_open();
    EXPECT_EQ(hud_preview_cached("user:bar"), nullptr) << "the opening empties the cache";
}

TEST_F(HudChooser, PreviewOfADesignThatDoesNotLoadKeepsItsErrors) {
    // This is well-formed JSON with a number where the list of panels belongs, so the file is
    // found and the loader itself has to refuse it.
    write_text(user_hud_folder() + "broken/hud.json", R"({"name":"Broken","panels":7})");
    hud_chooser_open();
    struct Case {
        const char* key;
        bool        loaded;
        const char* error;  // the first; null: none
        bool        left, right;
    };
    // "classic" does not load either, yet it is no failure and carries no error. A name with a
    // path step in it and a key without the "user:" prefix get the same message as an absent
    // design.
    const Case cases[] = {
        {"classic", false, nullptr, false, false},
        {"user:absent", false, "Its files are not there.", false, false},
        {"user:../broken", false, "Its files are not there.", false, false},
        {"other", false, "Its files are not there.", false, false},
        {"mech", true, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const PortHudPreview& entry = hud_preview_entry(c.key);
        EXPECT_EQ(entry.loaded, c.loaded);
        if (c.error != nullptr) {
            ASSERT_EQ(entry.errors.size(), 1u);
            EXPECT_EQ(entry.errors[0], c.error);
        } else {
            // The streamed errors[0] is evaluated only when the check fails, and then the list has
            // a first element.
            EXPECT_TRUE(entry.errors.empty()) << entry.errors[0];
        }
        // Panels are there exactly when the design loaded, so a failed entry has none left to
        // draw.
        EXPECT_EQ(entry.panels.empty(), !c.loaded);
    }
    const PortHudPreview& broken = hud_preview_entry("user:broken");
    EXPECT_FALSE(broken.loaded);
    EXPECT_FALSE(broken.errors.empty()) << "the loader's own errors";

    // The mech columns cover the view from their side, which the map's raise cannot help.
    for (const char* layout : {"flank", "flank-right"}) {
        SCOPED_TRACE(layout);
        // The layout is a pending edit, so each round rebuilds the "mech" entry already cached by
        // the loop above.
        hud_pending_set("layout", layout);
        const PortHudPreview& mech = hud_preview_entry("mech");
        ASSERT_TRUE(mech.loaded);
        // Each round checks both sides: "flank" must give a left inset and no right one,
        // "flank-right" the reverse.
        EXPECT_EQ(mech.leftInset > 0, std::string(layout) == "flank");
        EXPECT_EQ(mech.rightInset > 0, std::string(layout) == "flank-right");
        EXPECT_FALSE(mech.panels.empty());
    }
}

}  // namespace
