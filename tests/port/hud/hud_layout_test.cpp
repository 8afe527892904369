/*
 * Runs whole layouts through the check and compares the messages it reports, then tests the
 * conversion of version 2 layouts and the reading of options on their own. The expected messages
 * mostly come from files: each .json document in the layouts folder has an .expected file beside
 * it, and both are read from the source tree. The check may rewrite the layout it is given,
 * because a version 2 layout is converted in place, so tests that need the earlier form save it or
 * work on copies. Message order is part of what is tested, not just which messages appear.
 */
#include "port/hud/port_hud_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "port/hud/port_hud_option.h"
#include "port/hud/port_hud_v2_layout.h"
#include "tests/support/build_paths.h"

namespace {

using Texts = std::vector<std::string>;

// Built from the source directory and not the working directory, so the tests find their documents
// wherever they are run from.
std::filesystem::path layouts_folder() {
    return std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests" / "port" / "hud" / "layouts";
}

// Reads in binary mode, so line ends arrive as they are stored. A file that cannot be opened gives
// an empty string; for an .expected file that means no messages are expected.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text that does not parse marks the test as failed but does not stop it, since GoogleTest's
// ASSERT macros cannot be used in a function that returns a value. The caller goes on with
// whatever the parse left in the value.
PortJson parsed(std::string_view text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

// A document's expected messages: one a line, "error: " or "warning: " and the message as it reads.
void read_expected(const std::filesystem::path& path, Texts& errors, Texts& warnings) {
    std::istringstream in(read_text(path));
    std::string        line;
    while (std::getline(in, line)) {
        // rfind with position 0 only looks at the start of the line, so "error: " inside a message
        // does not count. The 7 and 9 cut off below are the lengths of the two prefixes, space
        // included.
        if (line.rfind("error: ", 0) == 0) {
            errors.push_back(line.substr(7));
        } else if (line.rfind("warning: ", 0) == 0) {
            warnings.push_back(line.substr(9));
        } else {
            // An empty line lands here too, so an .expected file cannot hold blank lines between
            // its messages.
            ADD_FAILURE() << path << ": a line is neither an error nor a warning: " << line;
        }
    }
}

// Takes the layout by plain reference because the check can change it: after the call a version 2
// document is in its converted form. The store of compiled texts is dropped on return; a test that
// needs it calls read_hud_layout itself.
PortHudReport check(PortJson& layout) {
    PortHudReport report;
    PortHudExpr   store;
    read_hud_layout(report, layout, store);
    return report;
}

// Gives the index of the first equal message, or the number of messages when there is none.
// Callers rely on that: an index below the size means found, an index equal to the size means
// absent.
size_t first_index(const Texts& texts, std::string_view text) {
    return static_cast<size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

// The golden table: every document of the folder, checked, gives exactly the messages its .expected file
// lists, in order; the check leaves a current layout as it was.
TEST(HudLayoutCheck, DocumentsDrawExactlyTheirMessages) {
    std::vector<std::filesystem::path> documents;
    for (const auto& entry : std::filesystem::directory_iterator(layouts_folder())) {
        if (entry.path().extension() == ".json") {
            documents.push_back(entry.path());
        }
    }
    // A directory iterator gives its entries in no set order; sorting makes the failures come out
    // in the same order on every run.
    std::sort(documents.begin(), documents.end());
    // Keeps the test from passing without having compared anything, for example when the folder is
    // empty or the documents have another extension.
    ASSERT_GE(documents.size(), 40u);
    for (const std::filesystem::path& path : documents) {
        SCOPED_TRACE(path.filename().string());
        Texts                 errors;
        Texts                 warnings;
        std::filesystem::path expected = path;
        // replace_extension changes expected itself, which is why it starts as a copy; path still
        // names the .json file that is read next.
        read_expected(expected.replace_extension(".expected"), errors, warnings);
        PortJson          layout = parsed(read_text(path));
        // Asked before the check, because afterwards a version 2 layout has already been converted
        // and would no longer be recognised. The text in before is taken here for the same reason.
        const bool        v2     = is_v2_layout(layout);
        const std::string before = json_write(layout);
        PortHudReport     report = check(layout);
        EXPECT_EQ(report.errors, errors);
        EXPECT_EQ(report.warnings, warnings);
        // Only a layout that was current to begin with has to come out unchanged; converting a
        // version 2 layout rewrites it on purpose.
        if (!v2) {
            EXPECT_EQ(json_write(layout), before);
        }
    }
}

// One design holding the mistakes of every step: one pass yields them all, each step's messages after
// those of the steps before it.
TEST(HudLayoutCheck, OneDesignYieldsEveryStepsMessagesInStepOrder) {
    PortJson layout = parsed(read_text(layouts_folder() / "every_mistake.json"));
    Texts    errors;
    Texts    warnings;
    read_expected(layouts_folder() / "every_mistake.expected", errors, warnings);
    PortHudReport report = check(layout);
    EXPECT_EQ(report.errors, errors);
    EXPECT_EQ(report.warnings, warnings);
    // A floor on the number of messages, so that the document keeps covering many mistakes even if
    // it and its .expected file are cut down together.
    ASSERT_GE(report.errors.size(), 100u);

    // The steps in order: screen, assets, panels, timelines, band, options, start, and the classic rule.
    const std::vector<std::string_view> in_step_order = {
        "\"screen\" must be 1080: every number is in a 1080-high screen.",
        "Asset \"c\" needs \"art\" (the game's), \"file\" (the HUD's own image) or \"audio\" (its own "
        "sound).",
        "Panel 1 is not an object.",
        "Timeline 1: no event \"\". \"on\" is one of game.start, game.victory, game.defeat, select.change, "
        "alert.attack, alert.minerals, alert.gas, alert.supply, research.done, unit.done, panel.hover, "
        "panel.leave, panel.press, console.in, console.out, selection.page, selection.subgroup, "
        "group.recall, "
        "group.set, tip.show, tip.hide, replay.pause, replay.resume, replay.speed, replay.vision, "
        "stats.show, "
        "stats.hide, replay.seek.",
        "\"band\" is the most width, in units, the panels are laid out across (1920 is a 16:9 screen's), or "
        "0 "
        "for the whole screen.",
        "Option 1 is not an object.",
        "\"start\": \"stats.side\" is true or false.",
    };
    // One message stands for each step, and its index may not be lower than the one before.
    // Starting from 0 lets the first message stand at the very top.
    size_t previous = 0;
    for (std::string_view text : in_step_order) {
        const size_t at = first_index(report.errors, text);
        // Stops the test when the message is missing. Its index would then equal the size, which
        // would pass the order test below and make every later one fail for the wrong reason.
        ASSERT_LT(at, report.errors.size()) << text;
        EXPECT_GE(at, previous) << text;
        previous = at;
    }
}

// Reordering the members of a panel reorders the messages that walk its members, and only those: every
// other message keeps its place in its step.
TEST(HudLayoutCheck, ShuffledPanelMembersKeepTheStepOrder) {
    const PortJson original = parsed(read_text(layouts_folder() / "every_mistake.json"));
    // The expected report comes from a copy, so that original stays as it was parsed and each
    // round starts from the same panels.
    PortJson       first    = json_copy(original);
    PortHudReport  expected = check(first);
    // A fixed seed gives the same six shuffles on every run with the same standard library, so a
    // failing round can be repeated.
    std::mt19937   shuffle(82);
    const Texts    unknown = {"wobble", "colour", "shade", "bloom"};
    for (int round = 0; round < 6; ++round) {
        PortJson  layout = json_copy(original);
        // Points into this round's layout, so the shuffle below changes the very panel that is
        // checked. The panel is found by its id, not by its place in the list.
        PortJson* mid    = nullptr;
        for (PortJson& panel : json_member_ptr(layout, "panels")->elements) {
            if (json_string_or(json_member(panel, "id"), "") == "mid") {
                mid = &panel;
            }
        }
        ASSERT_NE(mid, nullptr);
        std::shuffle(mid->members.begin(), mid->members.end(), shuffle);

        // Reads the shuffled members from first to last and writes down the warning each unknown
        // name should give, which makes the expected order that of the members themselves.
        Texts order;
        for (const PortJsonMember& member : mid->members) {
            if (std::find(unknown.begin(), unknown.end(), member.name) != unknown.end()) {
                order.push_back("Panel \"mid\": \"" + member.name + "\" means nothing and is ignored.");
            }
        }
        // Each of the four names has to occur exactly once in the panel; otherwise the block
        // copied below would not be the size of the one it replaces.
        ASSERT_EQ(order.size(), unknown.size());
        Texts warnings = expected.warnings;
        // The unshuffled report gives these four warnings one after another with "wobble" first,
        // so its position is the start of the block. The copy below overwrites just those four and
        // leaves every other warning where it was.
        auto  block    = std::find(warnings.begin(), warnings.end(),
                                   "Panel \"mid\": \"wobble\" means nothing and is ignored.");
        ASSERT_NE(block, warnings.end());
        std::copy(order.begin(), order.end(), block);

        PortHudReport report = check(layout);
        // The errors are compared with the unshuffled report as they stand, so moving the members
        // may not reorder a single error.
        EXPECT_EQ(report.errors, expected.errors) << round;
        EXPECT_EQ(report.warnings, warnings) << round;
    }
}

// A layout whose only messages are warnings plays: the check adds no error for a mended warning.
TEST(HudLayoutCheck, MendedWarningsLeaveTheDesignPlayable) {
    const char* const cases[] = {"replay_not_worn_folder", "replay_not_worn_backslash",
                                 "replay_not_worn_five_bytes", "replay_not_worn_colon", "v2_two_of_a_kind"};
    for (const char* name : cases) {
        PortJson      layout = parsed(read_text(layouts_folder() / (std::string(name) + ".json")));
        PortHudReport report = check(layout);
        EXPECT_TRUE(report.errors.empty()) << name << ": " << (report.errors.empty() ? "" : report.errors[0]);
        EXPECT_FALSE(report.warnings.empty()) << name;
    }
    // Before the mend, the two clocks of one version 2 layout shared a name and the layout did not play.
    PortJson      layout = parsed(read_text(layouts_folder() / "v2_two_of_a_kind.json"));
    PortHudReport report = check(layout);
    // An index equal to the number of errors means the message is not there.
    EXPECT_EQ(first_index(report.errors, "Two panels are called \"clock\"."), report.errors.size());
    Texts ids;
    for (const PortJson& panel : json_member(layout, "panels").elements) {
        ids.push_back(json_string_or(json_member(panel, "id"), "?"));
    }
    // The ids are read after the check, from the converted layout: the second clock has become
    // "clock-2", which is why no clash of names is reported.
    EXPECT_EQ(ids, (Texts{"clock", "clock-2", "apm", "minimap"}));
}

TEST(HudLayoutCheck, BracedTextsAreCompiledIntoTheStore) {
    PortJson layout =
        parsed(R"({"version":3,"panels":[{"id":"top","ax":"left","ay":"top","x":0,"y":0,"w":9,"h":9,
        "visible":"{game.replay}","layers":[{"text":"{minerals} / {gas}"},{"text":"plain"}]}],
        "options":[{"id":"o","label":"O","values":[{"id":"a","label":"A","set":{"top":{"opacity":"{gas}"}}},
        {"id":"b","label":"B"}]}]})");
    PortHudReport report;
    PortHudExpr   store;
    read_hud_layout(report, layout, store);
    EXPECT_TRUE(report.errors.empty());
    // Three texts hold braces: the panel's "visible", the first layer's text and the opacity set
    // by option value "a". "{minerals} / {gas}" counts once although it has two expressions, and
    // "plain" is not stored at all.
    EXPECT_EQ(store.templates.size(), 3u);
}

// --- version 2 -----------------------------------------------------------------------------------------

const PortJson& panel_at(const PortJson& layout, size_t index) {
    // The reference points into the layout that is passed in, so that layout has to outlive it.
    return json_element(json_member(layout, "panels"), index);
}

TEST(HudV2Layout, ConvertsPanelsIntoFramedSlots) {
    PortJson old =
        parsed(R"({"version":2,"name":7,"race":"skor","screen":720,"timelines":[{"on":"game.start"}],
        "panels":[{"kind":"clock","ax":"right","ay":"top","x":-10,"y":4,"w":200,"h":60},
                  {"kind":"idle","w":200,"visible":1},
                  {"kind":"chat","visible":false},
                  "clock",
                  {"kind":"apm","x":3,"w":"wide","h":0},
                  {"w":50,"h":20}]})");
    PortHudReport report;
    // Six entries go in and four panels come out: the chat is dropped because its "visible" is
    // false, and the bare string "clock" because it is not an object. The idle panel stays, since
    // a "visible" of 1 is not false.
    PortJson      layout = convert_v2_layout(old, report);

    Texts top;
    for (const PortJsonMember& member : layout.members) {
        top.push_back(member.name);
    }
    // The order of the members is fixed by the conversion and not taken from the old document,
    // where the name came before the screen and there were no assets.
    EXPECT_EQ(top, (Texts{"version", "screen", "name", "race", "assets", "panels", "timelines"}));
    EXPECT_EQ(json_member(layout, "version").number, 3);
    EXPECT_EQ(json_member(layout, "screen").number, 1080);
    // The old name is the number 7, not a text, so a stock name takes its place. The screen goes
    // from 720 to 1080 in the same way, and the old timeline is not carried over.
    EXPECT_EQ(json_member(layout, "name").text, "Layout (version 2)");
    EXPECT_EQ(json_member(layout, "race").text, "velkar");
    EXPECT_EQ(json_count(json_member(layout, "timelines")), 0u);
    ASSERT_EQ(json_count(json_member(layout, "panels")), 4u);

    // The clock: the game time and the orders-per-minute counter side by side inside the frame.
    const PortJson& clock = panel_at(layout, 0);
    // The two slots share the 200 by 60 frame with 8 units of padding around them and 8 between
    // them: (200 - 3 * 8) / 2 is 88 for each width, the second starts at 8 + 88 + 8 = 104, and the
    // height is 60 - 2 * 8 = 44.
    EXPECT_EQ(
        json_write(clock),
        R"({"id":"clock","kind":"clock","ax":"right","ay":"top","x":-10,"y":4,"w":200,"h":60,"clamp":true,)"
        R"("layers":[{"id":"frame","rect":true,"fill":"#0a0e18e6","stroke":"#3b4755","line":2,"radius":4},)"
        R"({"id":"time","slot":"time","x":8,"y":8,"w":88,"h":44},)"
        R"({"id":"apm","slot":"apm","x":104,"y":8,"w":88,"h":44}]})");
    // No height: the classic proportions, 0.62 of the width rounded.
    const PortJson& idle = panel_at(layout, 1);
    // 200 * 0.62 is 124.
    EXPECT_EQ(json_member(idle, "h").number, 124);
    EXPECT_EQ(json_write(json_element(json_member(idle, "layers"), 1)),
              R"({"id":"slot","inset":[10,10,10,10],"slot":"idle"})");
    // An anchor the old panel did not give stays absent; the conversion does not write a default
    // for it.
    EXPECT_EQ(json_member(idle, "ax").kind, kJsonAbsent);

    const PortJson& apm = panel_at(layout, 2);
    // The old width is the text "wide", which is not a number and so counts as 0.
    EXPECT_EQ(json_member(apm, "w").number, 0);
    EXPECT_EQ(json_member(apm, "h").number, 0);
    EXPECT_EQ(json_write(json_element(json_member(apm, "layers"), 1)),
              R"({"id":"title","font":"eurostile","size":16,"color":"#7d8b98","x":14,"y":8,"h":24,)"
              R"("text":"Orders and army"})");

    // This panel has a size but no kind. It is kept with an empty id, kind and title, and the
    // second warning below is about it.
    const PortJson& unnamed = panel_at(layout, 3);
    EXPECT_EQ(json_member(unnamed, "id").text, "");
    EXPECT_EQ(json_member(unnamed, "kind").text, "");
    EXPECT_EQ(json_member(json_element(json_member(unnamed, "layers"), 1), "text").text, "");

    EXPECT_TRUE(report.errors.empty());
    // Panels whose kind has no slot are warned about in the order of the document, and these are
    // warnings only: the panels are still drawn.
    EXPECT_EQ(report.warnings, (Texts{"The version 2 kind \"apm\" is an addon with no slot in version 3; it "
                                      "is drawn as a titled frame.",
                                      "The version 2 kind \"\" is an addon with no slot in version 3; it is "
                                      "drawn as a titled frame."}));
}

TEST(HudV2Layout, NamesEveryPanelOfAKindApart) {
    struct Case {
        const char* kinds;
        Texts       ids;
    };
    // The first panel of a kind keeps the plain name and later ones get a number from 2 up,
    // skipping names already used. In the third row the second clock takes "clock-2", so the panel
    // whose kind really is "clock-2" becomes "clock-2-2". In the fourth that name is taken from
    // the start, so the second clock goes on to "clock-3".
    const Case cases[] = {
        {R"(["clock","clock","clock"])", {"clock", "clock-2", "clock-3"}},
        {R"(["chat","macro","chat","macro"])", {"chat", "macro", "chat-2", "macro-2"}},
        {R"(["clock","clock","clock-2"])", {"clock", "clock-2", "clock-2-2"}},
        {R"(["clock-2","clock","clock"])", {"clock-2", "clock", "clock-3"}},
    };
    for (const Case& c : cases) {
        std::string text  = R"({"version":2,"panels":[)";
        PortJson    kinds = parsed(c.kinds);
        for (size_t i = 0; i < kinds.elements.size(); ++i) {
            // Every panel gets a width and nothing else besides its kind, so the ids can only come
            // from the kinds and their order.
            text += std::string(i ? "," : "") + R"({"kind":")" + kinds.elements[i].text + R"(","w":100})";
        }
        text += "]}";
        PortHudReport report;
        PortJson      layout = convert_v2_layout(parsed(text), report);
        Texts         ids;
        for (const PortJson& panel : json_member(layout, "panels").elements) {
            ids.push_back(json_member(panel, "id").text);
        }
        EXPECT_EQ(ids, c.ids) << c.kinds;
    }
}

TEST(HudV2Layout, RecognisesEarlierLayouts) {
    struct Case {
        const char* text;
        bool        v2;
    };
    // A version of 2 decides by itself, whatever the panels are. With no version, or null, a
    // layout is an earlier one when its first panel has a kind that is not empty and no layers,
    // where null layers count as none. A later panel with a kind does not make up for a first one
    // without, and the text "2" is not the number 2.
    const Case cases[] = {
        {R"({"version":2,"panels":{}})", true},
        {R"({"panels":[{"kind":"minimap"}]})", true},
        {R"({"version":null,"panels":[{"kind":"minimap","layers":null}]})", true},
        {R"({"panels":[{"kind":"minimap","layers":[]}]})", false},
        {R"({"panels":[{"kind":""}]})", false},
        {R"({"panels":[{"id":"a"},{"kind":"minimap"}]})", false},
        {R"({"panels":[]})", false},
        {R"({"version":3,"panels":[{"kind":"minimap"}]})", false},
        {R"({"version":"2","panels":[{"kind":"minimap"}]})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_v2_layout(parsed(c.text)), c.v2) << c.text;
    }
}

// --- options offered ---------------------------------------------------------------------------------

TEST(HudOptions, ChoosingAValue) {
    struct Case {
        const char* option;
        const char* choice;
        const char* chosen;  // the chosen value's "label", or null for none
    };
    // The choice is tried first, then the "default", then the first value that is an object. Only
    // texts match as ids, so the choice "7" passes over the number 7, and of two equal ids the
    // first wins. An empty choice means nothing was chosen and does not pick the value without an
    // id, but an empty "default" does: that row gives "None" where the one before it gives "A".
    const Case cases[] = {
        {R"({"id":"o"})", "a", nullptr},
        {R"({"values":{"id":"a","label":"A"}})", "a", nullptr},
        {R"({"values":[1,"a",null]})", "", nullptr},
        {R"({"values":[3,{"id":"a","label":"A"},{"id":"b","label":"B"}]})", "", "A"},
        {R"({"values":[{"id":"a","label":"A"},{"id":"b","label":"B"}]})", "b", "B"},
        {R"({"values":[{"id":"a","label":"A"},{"id":"b","label":"B"}]})", "z", "A"},
        {R"({"default":"b","values":[{"id":"a","label":"A"},{"id":"b","label":"B"}]})", "", "B"},
        {R"({"default":"b","values":[{"id":"a","label":"A"},{"id":"b","label":"B"}]})", "a", "A"},
        {R"({"default":"nothing","values":[{"id":"a","label":"A"},{"id":"b","label":"B"}]})", "", "A"},
        {R"({"default":2,"values":[{"id":"a","label":"A"},{"id":"b","label":"B"}]})", "", "A"},
        {R"({"values":[{"id":"s","label":"S1"},{"id":"s","label":"S2"}]})", "s", "S1"},
        {R"({"default":"s","values":[{"id":"x","label":"X"},{"id":"s","label":"S1"},{"id":"s","label":"S2"}]})",
         "", "S1"},
        {R"({"values":[{"id":"a","label":"A"},{"label":"None"}]})", "", "A"},
        {R"({"default":"","values":[{"id":"a","label":"A"},{"label":"None"}]})", "", "None"},
        {R"({"values":[{"label":"None"},{"id":"a","label":"A"}]})", "", "None"},
        {R"({"values":[{"id":7,"label":"Seven"},{"id":"7","label":"Text"}]})", "7", "Text"},
    };
    for (const Case& c : cases) {
        const PortJson  option = parsed(c.option);
        const PortJson* chosen = choose_option_value(option, c.choice);
        // No value comes back only when the option has no object to offer: no "values", "values"
        // that is not a list, or a list without objects.
        if (c.chosen == nullptr) {
            EXPECT_EQ(chosen, nullptr) << c.option;
        } else {
            // Has to stop the test here, because the next line reads through the pointer.
            ASSERT_NE(chosen, nullptr) << c.option;
            EXPECT_EQ(json_member(*chosen, "label").text, c.chosen) << c.option << " choice " << c.choice;
        }
    }
}

TEST(HudOptions, OfferedOptionsKeepTheDocumentsOrder) {
    const PortJson                   layout  = parsed(R"({"options":[
        {"id":"tone","label":"Tone","help":"How dark","default":"dark",
         "values":[{"id":"dark","label":"Dark","help":"Night"},5,{"id":3,"label":["L"]}]},
        "loose",
        {"id":"size","label":"Size","values":{"id":"big"}}]})");
    const std::vector<PortHudOption> options = read_hud_options(layout);
    // The bare string "loose" still gets an entry, an empty one, so an option's index is the same
    // in the list and in the document.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].id, "tone");
    EXPECT_EQ(options[0].label, "Tone");
    EXPECT_EQ(options[0].help, "How dark");
    EXPECT_EQ(options[0].default_id, "dark");
    ASSERT_EQ(options[0].values.size(), 3u);
    EXPECT_EQ(options[0].values[0].id, "dark");
    EXPECT_EQ(options[0].values[0].label, "Dark");
    EXPECT_EQ(options[0].values[0].help, "Night");
    // The 5 in the list of values keeps its place as an empty value, where choose_option_value
    // would pass over it. The value after it has a number for its id and a list for its label, and
    // both read as empty.
    EXPECT_EQ(options[0].values[1].id, "");
    EXPECT_EQ(options[0].values[2].id, "");
    EXPECT_EQ(options[0].values[2].label, "");
    EXPECT_EQ(options[1].id, "");
    EXPECT_TRUE(options[1].values.empty());
    EXPECT_EQ(options[2].id, "size");
    // "values" is a single object here and not a list, so the option is offered without values
    // even though that object has an id.
    EXPECT_TRUE(options[2].values.empty());

    // Options that are not a list, or a layout that is not an object, give an empty list.
    EXPECT_TRUE(read_hud_options(parsed(R"({"options":{"id":"tone","values":[]}})")).empty());
    EXPECT_TRUE(read_hud_options(parsed("[]")).empty());
}

}  // namespace
