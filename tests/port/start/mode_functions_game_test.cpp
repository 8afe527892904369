// The set-up screen's questions to a mode's own scripts, on the demo install with a mode of the test's own:
// its settings' effects, readings of a map and shown functions, and its preview's shapes. Every answer is
// remembered by its question, so a screen asking every frame runs each function once per settings text and
// map; a failed run is told once and answers as the sandbox left it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "port/data/port_mode_functions.h"
#include "port/data/port_modemap.h"
#include "port/data/port_modes.h"
#include "port/front/port_front_mode_values.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

// The tests reach these settings by index, so their order matters: 0 is waves, 1 is calm, 2 is
// plain. Waves names a shown function that raises an error each time it runs, calm has one that
// works, and plain names no function at all, so its defaults can be checked. The base values 3,
// false and true are what a context holds when the settings text gives none.
const char* const kManifest = R"({"id": "ask-mode", "name": "Ask Mode", "version": "1", "kind": "mode",
  "data": "data",
  "mode": {"preview": "preview",
    "settings": [
      {"id": "waves", "kind": "number", "name": "Waves", "min": 1, "max": 9, "base": 3,
       "effect": "waves_effect", "read": "waves_read", "shown": "broken_shown"},
      {"id": "calm", "kind": "toggle", "name": "Calm", "base": false, "shown": "calm_shown"},
      {"id": "plain", "kind": "toggle", "name": "Plain", "base": true}
    ]}})";

// The keys "as" and "preview" belong to no declared setting; the tests put them in the settings
// text to pick a branch. Both functions that use the map depend on it differently: waves_read
// answers "no map" for nil, while the preview's default branch indexes map.starts directly and so
// needs a map. That default branch mixes good shapes with an unknown kind, an unknown field, a
// string element and values of the wrong type or size.
const char* const kScripts = R"(
function waves_effect(value, settings)
    if settings.as == "fraction" then return value + 0.75 end
    if settings.as == "huge" then return 1e300 end
    if settings.as == "below" then return -1e300 end
    return "waves: " .. tostring(value) .. (settings.calm and ", calm" or "")
end
function waves_read(value, map)
    if map == nil then return "no map" end
    local first, last = map.starts[1], map.starts[#map.starts]
    return string.format("%d starts, %d bases, %dx%d, %d tiles apart, walkable %s", #map.starts, #map.bases,
        map.w, map.h, map.walk(first.x, first.y, last.x, last.y), tostring(map.walkable(first.tx, first.ty)))
end
function broken_shown(settings)
    error("the shown function breaks")
end
function calm_shown(settings)
    return settings.waves ~= 9
end
function preview(settings, map)
    local kind = settings.preview
    if kind == "object" then return {shape = "circle"} end
    local shapes = {}
    if kind == "many" then
        for i = 1, 70 do shapes[i] = {shape = "circle", x = i, r = 2} end
        return shapes
    end
    local first = map.starts[1]
    return {
        {shape = "circle", x = first.x, y = first.y, r = 96, color = 255},
        {shape = "ring", r = 5, colour = 0x123456, color = 255, fill = 0.5, edge = 2, width = 3, dash = 4},
        {shape = "polygon", points = {1, 2, 3, 4, 5}},
        {shape = "blob", x = 1},
        {shape = "line", x = 1, y = 2, x2 = 3, y2 = 4, size = 9, colour = -1},
        "not an object",
        {shape = "rect", w = 10, h = "tall", colour = 1e30},
    }
end
)";

// Each test gets its own copy of the mode on disk, an empty store of answers and a freshly written
// map, so the counts of answers and log lines start from nothing.
class ModeFunctionsGame : public test_support::ModGameStage {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        // The manifest, the script and types.json have to be on disk before find_mode looks for
        // the mode. The scripts folder is created first because the files are written into it.
        const std::string folder = mods_.add("ask-mode", kManifest);
        std::string       error;
        ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/ask.lua", kScripts, &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json", "{}", &error)) << error;
        mode_ = find_mode("ask-mode");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use mode_ and
        // indexes 0 to 2 without checking them again.
        ASSERT_NE(mode_, nullptr);
        ASSERT_EQ(mode_->settings.size(), 3u);
        // Answers are kept by question, and each test here asks about the same mode id with much
        // the same settings texts. An answer left from an earlier test would stop a function from
        // running and upset the counts.
        clear_mode_answers();
        reset_mode_map();
        map_ = tmp_ / "fen.kxm";
        ASSERT_TRUE(fixture::write_map_archive(map_, fixture::demo_scenario(), {}, &error)) << error;
    }
    // The remembered answers and map go before the base class takes its stage down, so nothing
    // kept from this mode reaches the next test.
    void TearDown() override {
        clear_mode_answers();
        reset_mode_map();
        ModGameStage::TearDown();
    }
    // Reads the whole log anew at each call, so two calls can be compared to see whether anything
    // was written between them. A log that does not exist gives an empty string, which counts as
    // no messages.
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The search resumes one character after each match, so overlapping matches would count too:
    // "aa" is found twice in "aaa". The messages counted here do not overlap themselves.
    static size_t count_of(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }
    const PortModeSetting& setting(size_t i) const { return mode_->settings[i]; }

    // Points at the manifest find_mode returned; the fixture does not own it, and a test that
    // needs a changed manifest edits a copy.
    const PortModeManifest* mode_ = nullptr;
    std::string             map_;
};

// The answers are computed while the table is built, and the loop below only compares them. With
// waves 5 the "fraction" branch returns 5.75, which is answered as "5"; 1e300 and -1e300 stop at
// the two ends of a signed 64-bit integer. The last two rows differ: an empty map path keeps the
// function from running, while a path to a file that was not written still runs it, with a nil
// map.
TEST_F(ModeFunctionsGame, EachFunctionAnswersForItsSettingTheSettingsAndTheMap) {
    const struct {
        const char* name;
        std::string answer;
        std::string expected;
    } cases[] = {
        {"an effect of the value and the settings", mode_setting_effect(*mode_, setting(0), R"({"waves":5})"),
         "waves: 5"},
        {"the settings beside it", mode_setting_effect(*mode_, setting(0), R"({"waves":5,"calm":true})"),
         "waves: 5, calm"},
        {"a value the settings lack is nil", mode_setting_effect(*mode_, setting(0), R"({"calm":true})"),
         "waves: nil, calm"},
        {"settings that are no object are an empty one", mode_setting_effect(*mode_, setting(0), "[1]"),
         "waves: nil"},
        {"a number's integer part", mode_setting_effect(*mode_, setting(0), R"({"waves":5,"as":"fraction"})"),
         "5"},
        {"past the 64-bit range it stays at its end",
         mode_setting_effect(*mode_, setting(0), R"({"as":"huge"})"), "9223372036854775807"},
        {"and below it", mode_setting_effect(*mode_, setting(0), R"({"as":"below"})"),
         "-9223372036854775808"},
        {"a setting naming no effect answers nothing", mode_setting_effect(*mode_, setting(1), "{}"), ""},
        {"a reading of the map walks on it", mode_setting_read_map(*mode_, setting(0), "{}", map_),
         "2 starts, 4 bases, 64x64, 56 tiles apart, walkable true"},
        {"no map path: nothing runs", mode_setting_read_map(*mode_, setting(0), "{}", ""), ""},
        {"a map that does not read is none",
         mode_setting_read_map(*mode_, setting(0), "{}", tmp_ / "none.kxm"), "no map"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, c.expected) << c.name;
    }
    // Calm's visibility hangs on waves and not on its own value: 3 differs from 9, so it shows,
    // and 9 hides it.
    EXPECT_TRUE(mode_setting_shown(*mode_, setting(1), R"({"waves":3})"));
    EXPECT_FALSE(mode_setting_shown(*mode_, setting(1), R"({"waves":9})"));
    EXPECT_TRUE(mode_setting_shown(*mode_, setting(2), "{}")) << "no shown function: shown";
}

// Each pass asks three different questions: waves' shown, waves' effect and calm's shown. Five
// passes make fifteen calls but should leave three answers.
TEST_F(ModeFunctionsGame, AnswersAreRememberedByQuestionAndAFailureIsToldOnce) {
    const std::string settings = R"({"waves":3})";
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_TRUE(mode_setting_shown(*mode_, setting(0), settings)) << "a shown function that fails: shown";
        EXPECT_EQ(mode_setting_effect(*mode_, setting(0), settings), "waves: 3");
        EXPECT_TRUE(mode_setting_shown(*mode_, setting(1), settings));
    }
    EXPECT_EQ(mode_answer_count(), 3u);
    // The failed run has to be remembered like a good answer; otherwise the message would be
    // logged in each of the five passes.
    EXPECT_EQ(count_of(log(), "modes: ask-mode's broken_shown does not run: "), 1u) << log();
    EXPECT_NE(log().find("the shown function breaks"), std::string::npos) << log();
    // One changed value: every function runs once more, and again no more than once.
    const std::string changed = R"({"waves":9})";
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_TRUE(mode_setting_shown(*mode_, setting(0), changed));
        EXPECT_EQ(mode_setting_effect(*mode_, setting(0), changed), "waves: 9");
        EXPECT_FALSE(mode_setting_shown(*mode_, setting(1), changed));
    }
    // The settings text is part of the question, so the new text adds three answers to the three
    // already held. The broken function runs once more for it, which brings its message to two.
    EXPECT_EQ(mode_answer_count(), 6u);
    EXPECT_EQ(count_of(log(), "modes: ask-mode's broken_shown does not run: "), 2u);
    // The store is emptied whole once it holds more than 256 answers.
    clear_mode_answers();
    // Waves 0 to 256 make 257 distinct questions. The last of them finds 256 answers held, which
    // is not yet more than 256, so it is added without emptying.
    for (int i = 0; i < 257; ++i) {
        mode_setting_effect(*mode_, setting(0), "{\"waves\":" + std::to_string(i) + "}");
    }
    EXPECT_EQ(mode_answer_count(), 257u);
    // This question finds 257 answers, over the limit, so the store is emptied before the new
    // answer goes in and only that one remains.
    EXPECT_EQ(mode_setting_effect(*mode_, setting(0), R"({"waves":999})"), "waves: 999");
    EXPECT_EQ(mode_answer_count(), 1u) << "the next new question empties the store first";
}

TEST_F(ModeFunctionsGame, ThePreviewsShapesAreReadAsGivenWithinTheirLimits) {
    std::vector<PortModeShape> shapes;
    ASSERT_TRUE(mode_preview_shapes(*mode_, "{}", map_, &shapes));
    ASSERT_EQ(shapes.size(), 5u) << "the unknown kind and the element that is no object are left out";
    const PortModeShape& circle = shapes[0];
    EXPECT_EQ(circle.kind, "circle");
    // The script passes on the first start's x unchanged, which is 384 on this map.
    EXPECT_EQ(circle.x, 12 * 32);
    EXPECT_EQ(circle.r, 96);
    EXPECT_EQ(circle.colour, 0x0000FFu) << "\"color\" alone";
    // The circle gives neither edge nor width, so these are the defaults; the ring below sets
    // both.
    EXPECT_EQ(circle.edge, 1);
    EXPECT_EQ(circle.width, 1);
    const PortModeShape& ring = shapes[1];
    EXPECT_EQ(ring.colour, 0x123456u) << "\"colour\" wins";
    EXPECT_EQ(ring.fill, 0.5);
    EXPECT_EQ(ring.edge, 2);
    EXPECT_EQ(ring.width, 3);
    EXPECT_EQ(ring.dash, 4);
    EXPECT_EQ(shapes[2].points, (std::vector<double>{1, 2, 3, 4})) << "five numbers keep four";
    const PortModeShape& line = shapes[3];
    EXPECT_EQ(line.kind, "line");
    EXPECT_EQ(line.x2, 3);
    EXPECT_EQ(line.y2, 4);
    EXPECT_EQ(line.colour, 0xFFFFFFu) << "-1 masked to 24 bits";
    EXPECT_EQ(shapes[4].h, 0) << "a field that is no number is its default";
    // The order matters: 1e30 is a multiple of a large power of two, so masking it directly would
    // leave 0, while the saturated integer has all of its low 24 bits set.
    EXPECT_EQ(shapes[4].colour, 0xFFFFFFu) << "a colour past the range saturates before the mask";
    // Kept as a snapshot, so that the repeated question below can be shown to add no line to the
    // log.
    const std::string lines = log();
    EXPECT_EQ(count_of(lines,
                       "modes: ask-mode's preview gives a shape \"blob\", which is none of circle, ring, "
                       "rect, polygon or line, so it is left out"),
              1u)
        << lines;
    EXPECT_EQ(count_of(lines,
                       "modes: ask-mode's preview gives a \"line\" shape a field \"size\", which there is "
                       "none of, so it is passed over"),
              1u)
        << lines;
    // Asked again (every frame): the same shapes, and nothing told again.
    ASSERT_TRUE(mode_preview_shapes(*mode_, "{}", map_, &shapes));
    // The same vector is passed in again and still holds five shapes, not ten: the call replaces
    // its contents.
    EXPECT_EQ(shapes.size(), 5u);
    EXPECT_EQ(log(), lines);

    ASSERT_TRUE(mode_preview_shapes(*mode_, R"({"preview":"many"})", map_, &shapes));
    EXPECT_EQ(shapes.size(), 64u) << "70 shapes keep the first 64";
    // The script numbers its circles by x from 1, so a last x of 64 shows that the front of the
    // list is kept and the tail cut.
    EXPECT_EQ(shapes.back().x, 64);
    EXPECT_FALSE(mode_preview_shapes(*mode_, R"({"preview":"object"})", map_, &shapes));
    // The vector held 64 shapes from the call before, so a refused preview also has to clear it.
    EXPECT_TRUE(shapes.empty()) << "an object in place of the array draws nothing";
    EXPECT_FALSE(mode_preview_shapes(*mode_, "{}", "", &shapes)) << "no map";
    // The preview name is cleared in a copy, since mode_ points to a const manifest that is not
    // the test's to change.
    PortModeManifest without = *mode_;
    without.preview.clear();
    EXPECT_FALSE(mode_preview_shapes(without, "{}", map_, &shapes)) << "no preview function";
}

// The set-up's shown settings come from the scripts given the values as a context: a setting hidden by its
// values leaves the rows, the display order and the count of changed settings, and shows again once the
// values change back.
TEST_F(ModeFunctionsGame, TheShownSettingsFollowTheContextTheScriptsAreGiven) {
    forget_mode_settings_memory();  // the last answer kept, which may be another test's mode of this id
    // The settings are the choice's stored text, and the context is what the scripts receive:
    // every setting in manifest order, with bases filled in, and the player count. The order lists
    // indexes of the shown settings.
    struct Case {
        std::string        settings;
        std::string        context;
        PortModeShownFlags shown;
        std::vector<int>   order;
        int32_t            changed;
    };
    // Both waves and calm differ from their bases in the first case, but waves 9 hides calm, so
    // only one change counts. In the second, waves is at its base 3 and the shown calm is the one
    // change. The third repeats the first to show that going back gives the same result, and the
    // empty text leaves everything at its base.
    const std::vector<Case> cases = {
        {R"({"waves":9,"calm":true})",
         R"({"waves":9,"calm":true,"plain":true,"players":2})",
         {1, 0, 1},
         {0, 2},
         1},
        {R"({"waves":3,"calm":true})",
         R"({"waves":3,"calm":true,"plain":true,"players":2})",
         {1, 1, 1},
         {0, 1, 2},
         1},
        {R"({"waves":9,"calm":true})",
         R"({"waves":9,"calm":true,"plain":true,"players":2})",
         {1, 0, 1},
         {0, 2},
         1},
        {"", R"({"waves":3,"calm":false,"plain":true,"players":2})", {1, 1, 1}, {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const PortModeChoice choice  = {"ask-mode", c.settings, 0};
        const PortModeValues values  = mode_values_for_choice(*mode_, choice);
        const std::string    context = mode_context_json(*mode_, values, 2);
        EXPECT_EQ(context, c.context);
        // The flags come from the full context and not from the stored text, so calm's function
        // sees waves even when the choice does not name it, as in the last case.
        const PortModeShownFlags shown = mode_settings_shown(*mode_, context);
        EXPECT_EQ(shown, c.shown) << "a shown function that fails leaves its setting shown";
        const std::vector<int32_t> order = mode_display_order(*mode_, &shown);
        EXPECT_EQ(std::vector<int>(order.begin(), order.end()), c.order);
        // The count is given only the choice and the player count, not the flags worked out above,
        // so it has to find the hidden settings for itself.
        EXPECT_EQ(mode_changed_count(choice, 2), c.changed);
    }
}

}  // namespace
