/*
 * Checks how apply_hud_options changes a parsed layout in place from its options and the player's
 * choices. layout_with puts an options text into a fixed set of panels, and panels_after parses
 * it, applies the choices and writes the band and the panels as one line. Each case compares that
 * line with the expected one, so a change to a wrong panel or layer shows as well as a missing
 * one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_option.h"

namespace {

PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

// Two panels "a" (the second a second "a") and "b", each with layers; the given options.
std::string layout_with(const std::string& options) {
    // The options go in as raw text, so a case can also pass something that is no list. The
    // repeated ids "a" and "l" show that only the first match is changed.
    return R"({"band":1,"options":)" + options +
           R"(,"panels":[{"id":"a","x":0,"layers":[{"id":"l","w":1},{"id":"l.m","w":2},{"id":"l","w":3}]},)"
           R"({"id":"a","x":9},{"id":"b","x":0,"layers":[]}]})";
}

// The layout's panels as written after the options.
std::string panels_after(const std::string& layout_text, const std::vector<PortHudChoice>& choices) {
    PortJson layout = parsed(layout_text);
    apply_hud_options(layout, choices);
    // A layout without panels writes "null" in their place, which the case "1 null" relies on.
    return json_write(json_member(layout, "band")) + " " + json_write(json_member(layout, "panels"));
}

// The text starts with the band and a space, so substr(2) leaves just the panels for a case that
// expects another band.
const std::string kUnchanged =
    R"(1 [{"id":"a","x":0,"layers":[{"id":"l","w":1},{"id":"l.m","w":2},{"id":"l","w":3}]},{"id":"a","x":9},)"
    R"({"id":"b","x":0,"layers":[]}])";

TEST(HudOptionsApply, ChosenValuesChangeTheirTargets) {
    struct Case {
        const char*                name;
        std::string                layout;
        std::vector<PortHudChoice> choices;
        std::string                expected;
    };
    // Neither option has a default or a choice, yet its one value applies. They run in list order,
    // so 1920 replaces 1440.
    const std::string two_bands =
        R"([{"id":"o1","values":[{"id":"v","band":1440}]},{"id":"o2","values":[{"id":"v","band":1920}]}])";
    // In "moved", x and visible reach panel "a" while id, layers and slot are passed over. In
    // "dots", "a.l.m" splits at its first dot into panel "a" and layer "l.m". The other keys there
    // change nothing: "b" has no layer "l", there is no panel "c", and 3 is not a set of fields.
    const std::string sets =
        R"([{"id":"look","default":"plain","values":[{"id":"plain"},)"
        R"({"id":"moved","set":{"a":{"x":5,"visible":false,"id":"z","layers":[],"slot":"menu"},"a.l":{"w":7}}},)"
        R"({"id":"dots","set":{"a.l.m":{"w":8},"b.l":{"w":1},"c":{"x":1},"a":3}}]}])";
    const Case cases[] = {
        {"the later band wins", layout_with(two_bands), {}, "1920 " + kUnchanged.substr(2)},
        {"a band that is no finite number is none",
         layout_with(R"([{"id":"o","values":[{"band":"wide"}]}])"),
         {},
         kUnchanged},
        {"the default value applies without a choice", layout_with(sets), {}, kUnchanged},
        {"a choice for another option changes nothing", layout_with(sets), {{"other", "moved"}}, kUnchanged},
        {"a set reaches the first panel and its first layer, fixed fields kept",
         layout_with(sets),
         {{"look", "moved"}},
         R"(1 [{"id":"a","x":5,"layers":[{"id":"l","w":7},{"id":"l.m","w":2},{"id":"l","w":3}],"visible":false},)"
         R"({"id":"a","x":9},{"id":"b","x":0,"layers":[]}])"},
        {"the last pair of a choice holds",
         layout_with(sets),
         {{"look", "moved"}, {"look", "plain"}},
         kUnchanged},
        {"a key of two dots names the layer of all the rest",
         layout_with(sets),
         {{"look", "dots"}},
         R"(1 [{"id":"a","x":0,"layers":[{"id":"l","w":1},{"id":"l.m","w":8},{"id":"l","w":3}]},)"
         R"({"id":"a","x":9},{"id":"b","x":0,"layers":[]}])"},
        {"no panels ignores every option, band included",
         R"({"band":1,"options":[{"id":"o","values":[{"band":5,"set":{"a":{"x":1}}}]}]})",
         {},
         "1 null"},
        {"options that are no list change nothing", layout_with(R"({"id":"o"})"), {}, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panels_after(c.layout, c.choices), c.expected);
    }
}

}  // namespace
