// The live channel's "settings" and "setting" run through run_control_command over a settings store of the
// test's own; the replies are compared byte for byte where their form matters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/classic_options.h"
#include "engine/base/game_flags.h"
#include "engine/base/program_state.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/front/port_settings_channel.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_settings_table.h"
#include "port/svc/svc_control.h"
#include "tests/support/event_places.h"
#include "tests/support/settings_store.h"

namespace {

// The commit listeners are plain functions with no object behind them, so what they record lives
// in namespace variables. SetUp zeroes these three before each test, which lets a test compare
// against exact counts.
int         applied_volumes = 0;
int         saved_options   = 0;
std::string committed;  // the places that heard a commit, in their order

void volumes_applied(const SettingsCommitted&, void*) {
    ++applied_volumes;
    committed += "sound ";
}
// Adds its word to the same string as volumes_applied, so "sound shell " proves both that each
// place heard the commit once and that sound came before shell. Two commits without a clear
// between them would read "sound shell sound shell ".
void options_saved(const SettingsCommitted&, void*) {
    ++saved_options;
    committed += "shell ";
}

// Each test gets its own store and its own listeners, while the hooks, the classic options and the
// dialog state are program globals that SetUp and TearDown save, reset or put back. A test that
// changes another global has to restore it as well.
class SettingsChannel : public ::testing::Test {
protected:
    void SetUp() override {
        saved_hooks_     = settings_hooks();
        settings_hooks() = SettingsHooks{};
        // The kept_ members are built before SetUp runs, so these two listeners go in after the
        // program's own were set aside.
        settings_committed.listen(SettingsCommittedPlace::sound, &volumes_applied);
        settings_committed.listen(SettingsCommittedPlace::shell, &options_saved);
        applied_volumes = 0;
        saved_options   = 0;
        committed.clear();
        saved_options_ = classic_options;
        reset_settings_dialog_state();
        // run_control_command finds "setting" and "settings" by name, so they have to be
        // registered before a test sends either.
        register_settings_commands();
    }
    void TearDown() override {
        settings_hooks() = saved_hooks_;
        classic_options  = saved_options_;
        // These two are set to fixed values, not to what they held before the test.
        program_state    = 0;
        multiplayer_game = false;
        reset_settings_dialog_state();
    }

    // Runs "setting" with the request's text; the reply or the error.
    bool setting(const std::string& request, std::string& reply) {
        PortJson parsed;
        // A fatal ASSERT needs a function that returns void, so a malformed request is only
        // reported here and the command still runs on whatever was parsed.
        EXPECT_TRUE(json_parse(request, parsed)) << request;
        return run_control_command("setting", parsed, reply);
    }
    // Starts from -1, so a key for which the store writes no number shows up as -1 and not as a
    // believable 0.
    double number(const char* key) {
        double value = -1;
        store_.store().get_number("vantrell", key, value);
        return value;
    }

    test_support::TestSettingsStore store_;
    // No listener of the program's own acts on what the channel changes here.
    test_support::EventPlacesKept<SettingChanged, SettingChangedPlace>       kept_changes_{setting_changed};
    // Members are destroyed in reverse order and after TearDown, so the program's listeners return
    // only once the hooks and options are back, and while store_ still exists.
    test_support::EventPlacesKept<SettingsCommitted, SettingsCommittedPlace> kept_commits_{
        settings_committed};
    SettingsHooks  saved_hooks_;
    ClassicOptions saved_options_{};
};

// Covers three forms of row: steps, whose value is an index; a slider with a switch; and a choice
// stored as text. The 9 sent for Game speed lies past its seven words, so it lands on the last
// index, 6, in both the reply and classic_options.
TEST_F(SettingsChannel, SettingAnswersTheRowInItsMemberOrder) {
    std::string reply;
    ASSERT_TRUE(setting(R"({"name":"game speed","value":9})", reply)) << reply;
    EXPECT_EQ(
        reply,
        "\"setting\":{\"tab\":\"game\",\"name\":\"Game speed\",\"kind\":\"steps\",\"words\":[\"Slowest\","
        "\"Slower\",\"Slow\",\"Normal\",\"Fast\",\"Faster\",\"Fastest\"],\"value\":6,\"on\":true,"
        "\"default\":4,\"switch\":false,\"applies\":\"live\",\"from\":\"Classic\",\"live\":true,"
        "\"needs\":\"\",\"note\":\"Single player; the lobby sets it in multiplayer.\"},\"restart\":false");
    EXPECT_EQ(classic_options.game_speed, 6u);
    EXPECT_EQ(applied_volumes, 1);
    EXPECT_EQ(saved_options, 1);
    EXPECT_EQ(committed, "sound shell ");

    // Switching Music off keeps its level: 0.4 is stored as 40 and still reported as 0.4, while
    // the live volume drops to 0.
    ASSERT_TRUE(setting(R"({"name":"Music","value":0.4,"on":false})", reply)) << reply;
    EXPECT_EQ(number("musicLevel"), 40);
    EXPECT_EQ(classic_options.music_volume, 0u);
    EXPECT_NE(reply.find("\"kind\":\"slider\",\"words\":[\"Min\",\"Max\"],\"value\":0.4,\"on\":false,"
                         "\"default\":0.25,\"switch\":true,"),
              std::string::npos)
        << reply;

    ASSERT_TRUE(setting(R"({"name":"Renderer","value":1})", reply)) << reply;
    std::string renderer;
    store_.store().get_text("vantrell", "renderer", renderer);
    EXPECT_EQ(renderer, "direct3d12");
    // The expected tail is 15 characters long, so this checks that "restart" is the last member of
    // the reply.
    EXPECT_EQ(reply.substr(reply.size() - 15), ",\"restart\":true");
}

TEST_F(SettingsChannel, RefusalsNameWhatIsMissingAndStoreNothing) {
    // Three kinds of refusal: a row that exists but cannot be changed now, a name that is no
    // setting, and a value that is absent or not a number. The quoted "0.4" is refused, not
    // converted, and a request without a name fails the lookup with an empty name in the message.
    const struct {
        const char* request;
        const char* error;
    } cases[] = {
        {R"({"name":"Network latency","value":1})",
         "Network latency cannot be changed yet: it waits on a multiplayer game, in whose menu it changes"},
        {R"({"name":"Display","value":0})", "no setting named Display; settings names them"},
        {R"({"name":"Monitor and resolution","value":0})",
         "no setting named Monitor and resolution; settings names them"},
        {R"({"name":"Toggle art","value":116})", "no setting named Toggle art; settings names them"},
        {R"({"name":"Not available yet","value":0})",
         "no setting named Not available yet; settings names them"},
        {R"({"name":"Art","value":1})",
         "Art cannot be changed yet: it waits on Dunmarrow from Cindergate, which the Vantrell tab can point "
         "to"},
        {R"({"name":"Music","value":"0.4"})", "setting needs name and a number value; settings lists them"},
        {R"({"name":"Music"})", "setting needs name and a number value; settings lists them"},
        {R"({"value":1})", "no setting named ; settings names them"},
    };
    for (const auto& c : cases) {
        std::string reply;
        EXPECT_FALSE(setting(c.request, reply)) << c.request;
        EXPECT_EQ(reply, c.error) << c.request;
    }
    // The refused Music requests must leave the key absent, not written with a default.
    EXPECT_EQ(store_.store().value_kind("vantrell", "musicLevel"), kSettingMissing);
    EXPECT_EQ(saved_options, 0);
    std::string reply, error;
    // JSON has no way to write NaN, so this case skips the command and calls the setter directly.
    EXPECT_FALSE(settings_set_from_channel("Gamma", std::nan(""), -1, reply, error));
    EXPECT_EQ(error, "Gamma cannot be changed to a value that is not a number");
}

// A setting set on the channel is heard once, by the place of the subsystem that keeps it live, after it is
// stored; the commit follows it.
std::vector<std::string> heard_changes;
// Reads the store and the commit count at the moment of the event, so the recorded text fixes the
// order: "stored 0" means the new value was already in the store, and "commits 0" means
// options_saved had not yet run.
void                     presenter_heard(const SettingChanged& e, void*) {
                        double vsync = -1;
                        settings_get_number("vantrell", "vsync", vsync);
                        heard_changes.push_back("presenter " + std::to_string(static_cast<int>(e.what)) + " " +
                                                (e.on ? "on" : "off") + " stored " + std::to_string(static_cast<int>(vsync)) +
                                                " commits " + std::to_string(saved_options));
}

TEST_F(SettingsChannel, ASettingIsHeardOnceByItsPlaceBeforeTheCommit) {
    // SetUp does not clear this vector, so the test does it before listening.
    heard_changes.clear();
    setting_changed.listen(SettingChangedPlace::presenter, &presenter_heard);
    std::string reply;
    ASSERT_TRUE(setting(R"({"name":"Vertical sync","value":0})", reply)) << reply;
    // Taken from the enumerator, so reordering the enum does not break the expected text.
    const std::string vsync = std::to_string(static_cast<int>(SettingChanged::Setting::vsync));
    EXPECT_EQ(heard_changes, (std::vector<std::string>{"presenter " + vsync + " off stored 0 commits 0"}));
    EXPECT_EQ(committed, "sound shell ");
    // A setting no subsystem keeps live is stored and committed, and no place hears it.
    heard_changes.clear();
    committed.clear();
    ASSERT_TRUE(setting(R"({"name":"Unit subtitles","value":1})", reply)) << reply;
    EXPECT_TRUE(heard_changes.empty());
    EXPECT_EQ(committed, "sound shell ");
}

// Values far outside a row's range land on its ends, before any rounding to an index.
TEST_F(SettingsChannel, ValuesAreHeldToTheRowsRangeBeforeRounding) {
    // Converting 1e300 to an integer is undefined in C++, so the limit has to be applied while the
    // value is still a double. The stored number need not be the value sent: 2.5 for Processor
    // threads stores 4. For a switch, 0.5 counts as on and 0.49 as off. "FRAME RATE" also shows
    // that names match in any case.
    const struct {
        const char* request;
        const char* key;
        double      stored;
    } cases[] = {
        {R"({"name":"Processor threads","value":1e300})", "workerThreads", 16},
        {R"({"name":"Processor threads","value":-1e300})", "workerThreads", 0},
        {R"({"name":"Processor threads","value":2.5})", "workerThreads", 4},
        {R"({"name":"Master volume","value":1e300})", "masterVolume", 1},
        {R"({"name":"Frames ahead","value":-1e300})", "framesAhead", 1},
        {R"({"name":"Unit subtitles","value":0.5})", "unitSubtitles", 1},
        {R"({"name":"Unit subtitles","value":0.49})", "unitSubtitles", 0},
        {R"({"name":"FRAME RATE","value":1e300})", "frameRate", 5},
    };
    for (const auto& c : cases) {
        std::string reply;
        ASSERT_TRUE(setting(c.request, reply)) << c.request << ": " << reply;
        EXPECT_EQ(number(c.key), c.stored) << c.request;
    }
}

TEST_F(SettingsChannel, TheListShowsEverySeenRowWithLanguagesWordsBuilt) {
    std::string reply;
    ASSERT_TRUE(run_control_command("settings", PortJson{}, reply));
    PortJson list;
    // The reply is a bare member list without its outer braces, so they are added before parsing.
    ASSERT_TRUE(json_parse("{" + reply + "}", list)) << reply;
    const PortJson& rows = json_member(list, "settings");
    // The exact row count: adding or hiding a row in the settings table means changing this
    // number. Stopping here on a mismatch also protects the elements[0] access below.
    ASSERT_EQ(json_count(rows), 56u);
    bool language = false;
    for (const PortJson& row : rows.elements) {
        EXPECT_NE(json_string_or(json_member(row, "name"), ""), "Display");
        EXPECT_NE(json_string_or(json_member(row, "name"), ""), "Not available yet");
        if (json_string_or(json_member(row, "name"), "") == "Language") {
            language = true;
            EXPECT_EQ(json_count(json_member(row, "words")), 14u);
            EXPECT_EQ(json_string_or(json_element(json_member(row, "words"), 0), ""),
                      "The install\xe2\x80\x99s (English)");
        }
    }
    // Without this flag the checks inside the loop would pass unnoticed if the Language row were
    // gone.
    EXPECT_TRUE(language);
    EXPECT_EQ(json_count(json_member(rows.elements[0], "words")), 7u);
}

TEST_F(SettingsChannel, ValueTextsAndTheOpenDialogFollowAChange) {
    SettingsDialogState& dialog = settings_dialog_state();
    dialog.open                 = true;
    // Slot 0 belongs to Game speed. It starts at 1 so that the 2 set over the channel is seen to
    // replace a choice already pending in the open dialog; the opening value moves along with it.
    dialog.pending[0]           = {1, true};
    std::string reply;
    ASSERT_TRUE(setting(R"({"name":"Game speed","value":2})", reply));
    EXPECT_EQ(dialog.pending[0].value, 2);
    EXPECT_EQ(dialog.opening[0].value, 2);

    // Set directly, without the channel, so the "40 %" below reflects the live option.
    classic_options.music_volume = 40;
    float value                  = -1;
    EXPECT_EQ(settings_value_text("Game speed", &value), "Slow");
    EXPECT_EQ(value, 2);
    EXPECT_EQ(settings_value_text("music", &value), "40 %");
    EXPECT_EQ(settings_value_text("Vertical sync", &value), "on");
    EXPECT_EQ(settings_value_text("Display", &value), "");
    // For a name that is no setting the text is empty and the value is written as 0, not left
    // untouched.
    EXPECT_EQ(value, 0);
}

}  // namespace
