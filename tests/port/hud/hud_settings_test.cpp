// The HUD settings read from section "hud" of a test's own settings store: which files a stored design gives,
// the map raise, the hidden slots, sounds and tooltips, VANTRELL_HUD taking over, the design key, and when
// the cached record is read again.
#include "port/hud/port_hud_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/local_player.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"

namespace {

using Stored = std::vector<std::pair<std::string, std::string>>;

// The environment variable, the replay flag and the cached record as the test found them, given back at its
// end.
class HudSettingsStage {
public:
    // The variable and the flag are saved in the initializers, before the body clears them.
    // Forgetting the cached record keeps hud_settings() from answering with one read under an
    // earlier test's store.
    HudSettingsStage() : forced_(plat::get_env("VANTRELL_HUD")), replay_(replay_playing) {
        plat::unset_env("VANTRELL_HUD");
        replay_playing = false;
        forget_hud_settings();
    }
    // This body runs before the members are destroyed, so the test's store is still up here. The
    // cached record is dropped last, so that nothing read during the test outlives it.
    ~HudSettingsStage() {
        if (forced_) {
            plat::set_env("VANTRELL_HUD", *forced_);
        } else {
            // A test may have set the variable itself after the constructor cleared it, so one
            // that was not there at the start has to be removed again.
            plat::unset_env("VANTRELL_HUD");
        }
        replay_playing = replay_;
        forget_hud_settings();
    }
    // Values are added to those already stored: a key given again takes the new value and the
    // others stay. Tests use this to change one setting between two reads.
    void store(const Stored& values) {
        for (const auto& [key, value] : values) {
            settings_set_text("hud", key, value);
        }
    }

private:
    test_support::TestSettingsStore settings_;
    std::optional<std::string>      forced_;
    bool                            replay_;
};

// One digit for each slot kind, the first kind leftmost, so a failed comparison shows by its place
// which slot differs.
std::string hidden_digits(const PortHudSettings& settings) {
    std::string digits;
    for (size_t kind = 0; kind < settings.hiddenSlots.size(); ++kind) {
        digits += settings.hiddenSlots[kind] ? '1' : '0';
    }
    return digits;
}

// The length is compared first because the subtraction is unsigned: a text shorter than the ending
// would wrap round to a huge position, and compare() would throw. Comparing only endings keeps the
// tests free of the folder the huds are installed in.
bool ends_with(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

constexpr const char* kNothingHidden = "00000000000000000000000";
constexpr const char* kTerrainHidden = "00000000000000010000000";

// One row is a set of stored values, an optional VANTRELL_HUD and the record expected from them.
// An empty `layout` or `style` asks for an empty path; any other text is compared with the path's
// end.
struct SettingsCase {
    const char* what;
    Stored      stored;
    const char* forced;  // VANTRELL_HUD, or null
    const char* layout;  // the end of the layout file, "" for no design
    const char* style;
    double      map_raise;
    const char* hidden;
    bool        sound;
    bool        tooltips;
};

TEST(HudSettings, StoredValuesGiveTheirRecord) {
    // The map raise is floored and held between 0 and 200: 250 gives 200, 12.9 gives 12, and "abc"
    // and "nan" give 0. A slot is hidden by "1" and not by "yes", and the menu's key sets no
    // digit. For the mech design sound needs exactly "on", as "ON" leaves it off, while tooltips
    // stay on for "no" and go off for "off". A forced layout ignores the stored sound, tooltips
    // and hide keys but keeps the map raise of 40.
    const SettingsCase cases[] = {
        {"classic", {{"design", "classic"}}, nullptr, "", "", 0, kNothingHidden, false, true},
        {"r9 keeps the classic console", {{"design", "r9"}}, nullptr, "", "", 0, kNothingHidden, true, true},
        {"empty design", {{"design", ""}}, nullptr, "", "", 0, kNothingHidden, true, true},
        {"unknown design", {{"design", "lantern"}}, nullptr, "", "", 0, kNothingHidden, true, true},
        {"nothing stored", {}, nullptr, "", "", 0, kNothingHidden, true, true},
        {"mech flank right",
         {{"design", "mech"}, {"layout", "flank-right"}},
         nullptr,
         "huds/mech-flank-right.json",
         "huds/styles/mech-gunmetal.json",
         0,
         kNothingHidden,
         false,
         true},
        {"mech narrow span",
         {{"design", "mech"}, {"layout", "span"}, {"size", "min"}, {"material", "blackout"}},
         nullptr,
         "huds/mech-span-min.json",
         "huds/styles/mech-blackout.json",
         0,
         kNothingHidden,
         false,
         true},
        {"map raise above the most",
         {{"design", "mech"}, {"mapRaise", "250"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         200,
         kNothingHidden,
         false,
         true},
        {"map raise below none", {{"mapRaise", "-3"}}, nullptr, "", "", 0, kNothingHidden, true, true},
        {"map raise floored",
         {{"design", "mech"}, {"mapRaise", "12.9"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         12,
         kNothingHidden,
         false,
         true},
        {"map raise not a number",
         {{"design", "mech"}, {"mapRaise", "abc"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         0,
         kNothingHidden,
         false,
         true},
        {"map raise NaN",
         {{"design", "mech"}, {"mapRaise", "nan"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         0,
         kNothingHidden,
         false,
         true},
        {"hide keys",
         {{"design", "mech"},
          {"mech.hide.menu", "1"},
          {"mech.hide.terrain", "1"},
          {"mech.hide.minimap", "yes"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         0,
         kTerrainHidden,
         false,
         true},
        {"hide keys of another design",
         {{"design", "mech"}, {"r9.hide.terrain", "1"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         0,
         kNothingHidden,
         false,
         true},
        {"sound in capitals, tooltips no",
         {{"design", "mech"}, {"sound", "ON"}, {"tooltips", "no"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         0,
         kNothingHidden,
         false,
         true},
        {"sound on, tooltips off",
         {{"design", "mech"}, {"sound", "on"}, {"tooltips", "off"}},
         nullptr,
         "huds/mech-span.json",
         "huds/styles/mech-gunmetal.json",
         0,
         kNothingHidden,
         true,
         false},
        {"forced layout and style",
         {{"design", "mech"},
          {"sound", "off"},
          {"tooltips", "off"},
          {"mech.hide.terrain", "1"},
          {"mapRaise", "40"}},
         "/designs/deck/hud.json;/designs/deck/look.json",
         "/designs/deck/hud.json",
         "/designs/deck/look.json",
         40,
         kNothingHidden,
         true,
         true},
        {"forced layout alone",
         {{"design", "mech"}},
         "/designs/deck/hud.json",
         "/designs/deck/hud.json",
         "",
         0,
         kNothingHidden,
         true,
         true},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so no stored value or variable passes from one row to the next.
        HudSettingsStage stage;
        stage.store(c.stored);
        // This has to follow the stage, whose constructor clears the variable; its destructor puts
        // the old state back.
        if (c.forced != nullptr) {
            plat::set_env("VANTRELL_HUD", c.forced);
        }
        // Read directly, since hud_settings() could hand back a record it has kept.
        const PortHudSettings settings = read_hud_settings();
        if (*c.layout == '\0') {
            EXPECT_EQ(settings.layoutFile, "");
        } else {
            EXPECT_TRUE(ends_with(settings.layoutFile, c.layout)) << settings.layoutFile;
        }
        if (*c.style == '\0') {
            EXPECT_EQ(settings.styleFile, "");
        } else {
            EXPECT_TRUE(ends_with(settings.styleFile, c.style)) << settings.styleFile;
        }
        EXPECT_EQ(settings.mapRaise, c.map_raise);
        EXPECT_EQ(hidden_digits(settings), c.hidden);
        // Sound and tooltips are compared only where there is a layout file; in the other rows the
        // two expected values are not looked at.
        if (!settings.layoutFile.empty()) {
            EXPECT_EQ(settings.soundOn, c.sound);
            EXPECT_EQ(settings.tooltipsOn, c.tooltips);
        }
        // Options belong to a stored design, so a forced layout has none even with "mech" stored.
        // The prefix can be fixed here because mech is the only design in the table that gives a
        // layout.
        const bool designed = !settings.layoutFile.empty() && c.forced == nullptr;
        EXPECT_EQ(settings.hasOptions, designed);
        EXPECT_EQ(settings.optionPrefix, designed ? "mech.option." : "");
    }
}

// The key of a design stored with these values, each read in a store of its own.
const Stored kKeyedDesign = {{"design", "mech"},          {"mech.light", "#40c0ff"},
                             {"mech.selection", "light"}, {"mech.hide.terrain", "1"},
                             {"mech.hide.stats", "1"},    {"sound", "on"}};

// The change is stored after the base values, so it replaces a key they share, such as "sound",
// and adds one they lack. `read` may be null; otherwise it receives the record the key was made
// from.
std::string key_with(const Stored& change, PortHudSettings* read = nullptr) {
    HudSettingsStage stage;
    stage.store(kKeyedDesign);
    stage.store(change);
    const PortHudSettings settings = read_hud_settings();
    if (read != nullptr) {
        *read = settings;
    }
    return hud_design_key(settings);
}

TEST(HudSettings, DesignKeyJoinsWhatShapesTheDesign) {
    PortHudSettings   settings;
    const std::string key = key_with({}, &settings);
    // The light colour is followed by the marks for sound and tooltips, both on here, then the
    // selection value, with the hide digits joined straight on to it. The last digit is 1 because
    // of "mech.hide.stats".
    EXPECT_EQ(key, settings.layoutFile + "|" + settings.styleFile + "|#40c0ff|s|t|light" +
                       "00000000000000010000001");

    // Each thing that shapes the design changes the key; an option's value does not.
    const Stored changes[] = {{{"mech.light", "#ff8000"}},  {{"sound", "off"}},
                              {{"tooltips", "off"}},        {{"mech.selection", "#102030"}},
                              {{"mech.hide.minimap", "1"}}, {{"material", "graphite"}}};
    // Each change is tried alone against the same base. "material" has no field of its own in the
    // key and shows through the style file's path.
    for (const Stored& change : changes) {
        SCOPED_TRACE(change.front().first);
        EXPECT_NE(key_with(change), key);
    }
    // Whatever is kept under this key gets no sign that an option's value has changed.
    EXPECT_EQ(key_with({{"mech.option.size", "wide"}}), key);
}

TEST(HudSettings, OptionValuesComeFromTheDesignsPrefix) {
    // The same option stored for r9 must not be seen while mech is the design, and an option with
    // no value reads as empty.
    HudSettingsStage stage;
    stage.store({{"design", "mech"}, {"mech.option.size", "wide"}, {"r9.option.size", "small"}});
    PortHudSettings settings = read_hud_settings();
    EXPECT_EQ(hud_option_value(settings, "size"), "wide");
    EXPECT_EQ(hud_option_value(settings, "place"), "");
    // The two prefixes are set by hand to those a replay would use. No replay value is stored yet,
    // so "wide" comes from the fallback.
    settings.optionPrefix         = "mech.replay.option.";
    settings.fallbackOptionPrefix = "mech.option.";
    EXPECT_EQ(hud_option_value(settings, "size"), "wide");
    // `settings` is not read again after this, yet "tall" is found: option values come from the
    // store at the time of the call, and the replay prefix goes before the fallback.
    stage.store({{"mech.replay.option.size", "tall"}});
    EXPECT_EQ(hud_option_value(settings, "size"), "tall");
}

TEST(HudSettings, CachedRecordIsReadAgainAfterASecondOrAtOnceOnAReplay) {
    // Declared before the stage, so the fake clock is in place for the first cached read and is
    // destroyed after the stage.
    test_support::FakeClock clock;
    HudSettingsStage        stage;
    stage.store({{"design", "mech"}, {"layout", "span"}});
    EXPECT_TRUE(ends_with(hud_settings().layoutFile, "huds/mech-span.json"));

    stage.store({{"layout", "flank"}});
    // At 999 ms the kept record still answers with the old layout; one more millisecond makes it a
    // full second old and it is read again.
    clock.advance_ms(999);
    EXPECT_TRUE(ends_with(hud_settings().layoutFile, "huds/mech-span.json"));
    clock.advance_ms(1);
    EXPECT_TRUE(ends_with(hud_settings().layoutFile, "huds/mech-flank.json"));

    stage.store({{"layout", "flank-right"}});
    // The clock does not move here: the record is read again because the replay flag no longer
    // matches the one it was read under.
    replay_playing = true;
    EXPECT_TRUE(hud_settings().readInReplay);
    EXPECT_TRUE(ends_with(hud_settings().layoutFile, "huds/mech-flank-right.json"));

    // With the flag and the time both unchanged the new layout stays unseen until
    // forget_hud_settings() drops the record. The stage's destructor turns the replay flag back.
    stage.store({{"layout", "span"}});
    EXPECT_TRUE(ends_with(hud_settings().layoutFile, "huds/mech-flank-right.json"));
    forget_hud_settings();
    EXPECT_TRUE(ends_with(hud_settings().layoutFile, "huds/mech-span.json"));
}

}  // namespace
