// The HUD tab's pending edits, their commit into the settings store and the preview cache, over a settings
// store and a user designs folder of the test's own.
#include "port/hud/port_front_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_settings.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"

namespace {

using hud_test::write_text;

// A bar across the top, 300 by 40, showing the three buttons every game layout places and an APM readout;
// a second panel hidden from the start; an option that widens the bar.
constexpr const char* kBarLayout =
    R"({"version":3,"screen":1080,"replay":"replay.json",)"
    R"("options":[{"id":"width","label":"Bar width","default":"narrow","values":[{"id":"narrow","label":"Narrow"},)"
    R"({"id":"wide","label":"Wide","set":{"bar":{"w":600}}}]}],)"
    R"("panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
    R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"},{"slot":"apm"}]},)"
    R"({"id":"gone","ax":"left","ay":"top","x":0,"y":100,"w":50,"h":50,"alpha":0,"layers":[]}]})";

// The replay layout beside it: one option of the same name as the game layout's, one of its own.
constexpr const char* kReplayLayout =
    R"({"version":3,"screen":1080,"mode":"replay",)"
    R"("options":[{"id":"width","label":"Width","default":"narrow","values":[{"id":"narrow","label":"Narrow"},{"id":"wide","label":"Wide"}]},)"
    R"({"id":"speed","label":"Replay speed","default":"slow","values":[{"id":"slow","label":"Slow"},{"id":"fast","label":"Fast"}]}],)"
    R"("panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
    R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"},{"slot":"play"}]}]})";

class HudChooser : public ::testing::Test {
public:
    void SetUp() override {
        kept_width_  = ui_screen_width();
        kept_height_ = ui_screen_height();
        ui_draw_begin(1920, 1080);
        hud_chooser_open();
    }
    void TearDown() override {
        hud_chooser_open();
        forget_hud_settings();
        ui_draw_begin(kept_width_, kept_height_);
    }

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

    test_support::TestSettingsStore settings_;

private:
    int32_t kept_width_  = 0;
    int32_t kept_height_ = 0;
};

TEST_F(HudChooser, PendingValuesComeBeforeStoredOnesAndEmptyTakesTheDefault) {
    settings_set_text("hud", "layout", "flank");
    settings_set_text("hud", "material", "");
    settings_set_text("hud", "size", std::string(600, 'x'));
    struct Case {
        const char* key;
        const char* pending;  // null: none
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {"layout", nullptr, "span", "flank"}, {"layout", "flank-right", "span", "flank-right"},
        {"layout", "", "span", "span"},       {"material", nullptr, "gunmetal", "gunmetal"},
        {"sound", nullptr, "off", "off"},     {"sound", "on", "off", "on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.pending != nullptr ? c.pending : "(none)"));
        hud_pending().clear();
        if (c.pending != nullptr) {
            hud_pending_set(c.key, c.pending);
        }
        EXPECT_EQ(hud_setting_value(c.key, c.fallback), c.expected);
    }
    EXPECT_EQ(hud_stored_value("size"), std::string(511, 'x')) << "read through a 512-byte buffer";
    EXPECT_EQ(hud_stored_value("absent"), "");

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
    const struct {
        const char* stored;
        bool        pendingEmpty;
    } cases[] = {{"r9", true}, {"R9", false}, {"r9 ", false}, {"mech", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        hud_pending_set("layout", "flank");
        settings_set_text("hud", "design", c.stored);
        hud_chooser_open();
        EXPECT_EQ(hud_pending().count("layout"), 0u);
        ASSERT_EQ(hud_pending().count("design"), c.pendingEmpty ? 1u : 0u);
        if (c.pendingEmpty) {
            EXPECT_EQ(hud_pending().at("design"), "");
            EXPECT_EQ(hud_setting_value("design", "classic"), "classic");
        }
    }
    EXPECT_EQ(hud_stored_value("design"), "") << "nothing stored before Accept";
    ASSERT_GE(hud_chooser_catalogue().size(), 3u);
    EXPECT_EQ(hud_chooser_catalogue()[1].key, "mech");
}

TEST_F(HudChooser, CommitStoresExactlyTheChangedKeysInOneWriteAndTheGameReadsThem) {
    test_support::FakeClock clock;
    settings_set_text("hud", "design", "mech");
    settings_set_text("hud", "sound", "on");
    settings_set_text("hud", "mech.light", "#3fa9ff");
    forget_hud_settings();
    EXPECT_EQ(hud_settings().light, "#3fa9ff");

    // Nothing pending, then values equal to the stored ones: nothing is written and the running HUD keeps
    // its design (its cached record stays, though the store changed beneath it).
    const std::string before = stored_file();
    hud_chooser_commit();
    hud_pending_set("design", "mech");
    hud_pending_set("sound", "on");
    settings_set_text("hud", "mech.light", "#ffb030");
    const std::string changed_beneath = stored_file();
    hud_chooser_commit();
    EXPECT_TRUE(hud_pending().empty());
    EXPECT_EQ(stored_file(), changed_beneath);
    EXPECT_NE(before, changed_beneath);
    EXPECT_EQ(hud_settings().light, "#3fa9ff") << "no design forgotten";

    hud_pending_set("design", "mech");
    hud_pending_set("layout", "flank");
    hud_pending_set("sound", "");
    hud_pending_set("mapRaise", "120");
    hud_pending_set("mech.hide.apm", "1");
    settings_hold_saves();  // as the dialog's Accept does
    hud_chooser_commit();
    EXPECT_EQ(stored_file(), changed_beneath) << "written when the dialog lets the store save";
    settings_release_saves();

    const std::string after = stored_file();
    for (const char* written : {"\"layout\"", "\"flank\"", "\"mapRaise\"", "\"120\"", "\"mech.hide.apm\""}) {
        EXPECT_NE(after.find(written), std::string::npos) << written << " in " << after;
    }
    EXPECT_EQ(hud_stored_value("sound"), "");
    EXPECT_EQ(hud_stored_value("design"), "mech");

    const PortHudSettings& game = hud_settings();
    EXPECT_EQ(game.light, "#ffb030") << "the running HUD read the settings again";
    EXPECT_NE(game.layoutFile.find("mech-flank.json"), std::string::npos) << game.layoutFile;
    EXPECT_EQ(game.mapRaise, 120);
    EXPECT_FALSE(game.soundOn);
    EXPECT_TRUE(game.hiddenSlots[6]);
    EXPECT_EQ(read_hud_settings().layoutFile, game.layoutFile);
}

TEST_F(HudChooser, RestoreDefaultsEmptiesEveryListedKeyAndKeepsOptionsOfUnloadedLayouts) {
    write_bar_design("bar");
    write_bar_design("other");
    hud_chooser_open();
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
    const PortHudPreview& bar = hud_preview_entry("user:bar");
    ASSERT_TRUE(bar.loaded) << (bar.errors.empty() ? "" : bar.errors[0]);
    ASSERT_NE(bar.replayLayout, nullptr);

    hud_chooser_restore_defaults();
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(hud_stored_value(key), value) << key << ": nothing stored before Accept";
    }
    EXPECT_EQ(hud_setting_value("design", "classic"), "classic");
    hud_chooser_commit();
    for (const auto& [key, value] : stored) {
        const bool kept = key == "user:other.option.width";
        EXPECT_EQ(hud_stored_value(key), kept ? value : "") << key;
    }
}

TEST_F(HudChooser, MapRaiseReadsWholeNumbersClampedAndWritesEmptyForNone) {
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
    const struct {
        int64_t     set;
        const char* pending;
    } writes[] = {{-5, ""}, {0, ""}, {1, "1"}, {200, "200"}, {201, "200"}, {int64_t(1) << 40, "200"}};
    for (const auto& w : writes) {
        set_map_raise(w.set);
        EXPECT_EQ(hud_pending().at("mapRaise"), w.pending) << w.set;
    }
}

}  // namespace
