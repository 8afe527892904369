/*
 * Checks how parts, the reusable pieces of a layout, are turned into plain panels and layers. The
 * first tests take the steps alone: putting params into JSON texts, overlaying a part's defaults
 * with a use's values, and telling a use's own keys from those it hands on. The later ones expand
 * whole layouts and compare the resulting ids and positions, the messages in the report, and the
 * limits on copies, nesting, layers and copied values. Expansion rewrites the parsed layout in
 * place, so a case parses a fresh one, and errors are gathered in the report while the walk goes
 * on.
 */
#include "port/hud/port_hud_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hud/port_hud_json.h"

namespace {

using Texts = std::vector<std::string>;

// Bad JSON in a case fails the test with the parser's error and the text, and still returns a
// value so that the remaining cases run.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

std::string not_arithmetic(const std::string& text) {
    // The text is quoted as written, with its leading "=" and before any param is put in.
    return "\"" + text + "\" is not arithmetic of numbers and the part's params";
}

// With w = 10, and the kinds a param may hold beside it.
PortHudPartParams sample_params() {
    PortHudPartParams params;
    params["w"]   = json_make_number(10);
    params["arr"] = parsed("[1,[2,3]]");
    params["t"]   = json_make_string("5");
    // "w.x" exists beside "w" to tell the two readings of a name apart: a text reads "$w.x" as
    // this param, while arithmetic reads "$w" and then trips over ".x".
    params["w.x"] = json_make_string("WX");
    params["b"]   = json_make_bool(true);
    return params;
}

TEST(HudPartParams, SubstitutionOfEachKindOfText) {
    // A case with an empty expected text must fail with exactly the given message; otherwise the
    // substituted value, written back as JSON, must match.
    struct Case {
        std::string value;     // JSON
        std::string expected;  // JSON after substitution, or "" when it fails
        std::string message;   // the failure's message
    };
    const std::string opened(100000, '(');
    const std::string minus(100000, '-');
    // A leading "=" asks for arithmetic and yields a number: "=$w*2+1" is 10 * 2 + 1 = 21.
    // Products bind tighter than sums, so 1 + 2 * 3 - 8 / 4 is 1 + 6 - 2 = 5, and equal ranks go
    // left to right, so 10 - 2 - 3 is 5, not 11. Division by zero, a number too large for a double
    // and left-over text such as the 2 in "=$w 2" are failures. Sixty-four nested brackets or
    // signs pass and sixty-five do not.
    const Case        cases[] = {
               {R"("$w")", "10", ""},
               {R"("=$w*2+1")", "21", ""},
               {R"("= ( $w - 4 ) / 2")", "3", ""},
               {R"("width $w px")", R"("width 10 px")", ""},
               {R"("=$w/0")", "", not_arithmetic("=$w/0")},
               {R"("=$w 2")", "", not_arithmetic("=$w 2")},
               {R"("=$q")", "", not_arithmetic("=$q")},
               {R"("=")", "", not_arithmetic("=")},
               {R"("= 1 + 2 * 3 - 8 / 4 ")", "5", ""},
               {R"("=--2")", "2", ""},
               {R"("=10-2-3")", "5", ""},
               {R"("=0.5e1")", "5", ""},
               {R"("=(1")", "", not_arithmetic("=(1")},
               {R"("=1e999")", "", not_arithmetic("=1e999")},
               // A whole-text reference keeps the param's kind.
               {R"("$arr")", "[1,[2,3]]", ""},
               {R"("$t")", R"("5")", ""},
               {R"("$b")", "true", ""},
               // In texts a name runs over dots and dashes; in arithmetic it ends at the dot.
               {R"("a $w.x b")", R"("a WX b")", ""},
               {R"("$w.x")", R"("WX")", ""},
               {R"("=$w.x")", "", not_arithmetic("=$w.x")},
               {R"("$w-y $w")", R"("$w-y 10")", ""},
               // A text param is no number, whatever it reads like.
               {R"("=$t")", "", not_arithmetic("=$t")},
               {R"("=$arr")", "", not_arithmetic("=$arr")},
               // References the params lack stay as written.
               {R"("$q")", R"("$q")", ""},
               {R"("$")", R"("$")", ""},
               {R"("cost $q and $ and $arr")", R"("cost $q and $ and [1,[2,3]]")", ""},
               // Containers are walked in order and stop at the first failure.
               {R"({"a":"$w","b":["$t",{"c":"=$w+1"}],"d":7,"e":null})",
                R"({"a":10,"b":["5",{"c":11}],"d":7,"e":null})", ""},
               {R"(["=1/0","=$q"])", "", not_arithmetic("=1/0")},
               // Deep nesting is refused with the text's one message, not by running out of stack.
               {"\"=" + opened + "1\"", "", not_arithmetic("=" + opened + "1")},
               {"\"=" + minus + "1\"", "", not_arithmetic("=" + minus + "1")},
               {"\"=" + std::string(64, '(') + "1" + std::string(64, ')') + "\"", "1", ""},
               {"\"=" + std::string(64, '-') + "1\"", "1", ""},
               {"\"=" + std::string(65, '-') + "1\"", "", not_arithmetic("=" + std::string(65, '-') + "1")},
    };
    // The params are shared by the cases, while the value is parsed anew because substitution
    // changes it in place.
    const PortHudPartParams params = sample_params();
    for (const Case& c : cases) {
        // The trace is cut to 80 characters, as two of the values hold 100,000 brackets or signs.
        SCOPED_TRACE(c.value.substr(0, 80));
        PortJson    value = parsed(c.value);
        std::string message;
        const bool  ok = substitute_part_params(value, params, message);
        if (c.expected.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_TRUE(ok) << message;
            EXPECT_EQ(json_write(value), c.expected);
        }
    }
}

TEST(HudPartParams, DefaultsOverlaidByTheUseAndUndeclaredNamesWarnedOnce) {
    PortHudReport     report;
    const PortJson    part   = parsed(R"({"params":{"a":1,"b":"x"},"layers":[]})");
    // "z" is given twice: the later value, 4, wins, and the warning still comes once. "b" shows
    // that a use may replace a default with a value of another kind.
    const PortJson    use    = parsed(R"({"part":"card","with":{"b":[2],"z":3,"z":4}})");
    PortHudPartParams params = make_part_params(report, "Panel \"m\"", part, use);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(json_write(params["a"]), "1");
    EXPECT_EQ(json_write(params["b"]), "[2]");
    EXPECT_EQ(json_write(params["z"]), "4");
    EXPECT_EQ(report.warnings,
              Texts{"Panel \"m\": the part \"card\" has no param \"z\"; it is set all the same."});
    // An undeclared param is a warning and no error, since the value is set and can be used.
    EXPECT_TRUE(report.errors.empty());

    // A "part" that is no text is named as the empty text; missing "params" and "with" give nothing.
    PortHudReport other;
    make_part_params(other, "Panel \"\"", parsed(R"({"layers":[]})"), parsed(R"({"part":7,"with":{"q":1}})"));
    EXPECT_EQ(other.warnings, Texts{"Panel \"\": the part \"\" has no param \"q\"; it is set all the same."});
    EXPECT_TRUE(make_part_params(other, "", parsed("{}"), parsed("{}")).empty());
}

// These keys steer the use itself and are not copied onto the layers it yields, so a wrong answer
// here would either leak a key into the layers or lose an override. The match is exact: "Part" and
// "idx" are no use keys, and "w" and "h" are handed on like other members.
TEST(HudPartParams, UseKeysAreExactlyTheSix) {
    for (const char* key : {"part", "with", "id", "x", "y", "note"}) {
        EXPECT_TRUE(is_part_use_key(key)) << key;
    }
    for (const char* key : {"", "Part", "w", "h", "repeat", "layers", "idx"}) {
        EXPECT_FALSE(is_part_use_key(key)) << key;
    }
}

// A panel's layers as "id@x" for each, the panel's id before them: what expansion is seen to yield.
std::string summary(const PortJson& layout) {
    std::string out;
    for (const PortJson& panel : json_member(layout, "panels").elements) {
        out += json_string_or(json_member(panel, "id"), "?") + "[";
        bool first = true;
        for (const PortJson& layer : json_member(panel, "layers").elements) {
            out += first ? "" : ",";
            first = false;
            out += json_value_text(json_member(layer, "id"));
            // Without an x there is no "@", so a layer that lacks one is told apart from a layer
            // at 0.
            if (json_member(layer, "x").kind != kJsonAbsent) {
                out += "@" + json_value_text(json_member(layer, "x"));
            }
        }
        out += "]";
    }
    return out;
}

// A layout of one panel "m" whose layers are the given list, with the given parts.
std::string one_panel(const std::string& layers, const std::string& parts) {
    return R"({"parts":)" + parts + R"(,"panels":[{"id":"m","layers":)" + layers + "}]}";
}

std::string repeat_part(const std::string& repeat) {
    // The layer's own x of 10 lies beneath whatever the use adds, which is why a use at 100 starts
    // at 110.
    return R"({"p":{"layers":[{"id":"a","rect":true,"x":10,"repeat":)" + repeat + "}]}}";
}

// One message covers a count that is negative, above 64, broken, missing or a text, and a repeat
// that is no object.
const std::string kRepeatError = R"(Panel "m", part "p": "repeat" is {"count": 0 to 64, "dx", "dy"}.)";

TEST(HudPartExpansion, LayoutsExpandToTheirLayersAndMessages) {
    // Expected layers, errors and warnings are compared whole, so an extra message fails a case
    // just as a missing one does.
    struct Case {
        const char* name;
        std::string layout;
        std::string expected;  // summary()
        Texts       errors;
        Texts       warnings;
    };
    // The use has no id, so its layers are named after the part and a running number: "p-1-a" for
    // layer "a" of the first use.
    const std::string use     = R"([{"part":"p","x":100}])";
    // Positions add up: the use's 100, the layer's 10 and the copy's index times dx of 20 give
    // 110, 130 and 150. "$i" is the copy's index, so "=$i*5" with a dx of 1 gives 5 + 1 = 6 for
    // the second copy. A layer without an id is named by its place in the part, as in "p-1-0-1". A
    // failure inside a use drops all its layers, even copies already made, and leaves its
    // neighbours; its number stays spent, so the next use is "q-2". For a panel, the part's layers
    // come before the use's own.
    const Case        cases[] = {
               {"count 0", one_panel(use, repeat_part(R"({"count":0})")), "m[]", {}, {}},
               {"count 3 moves each copy",
                one_panel(use, repeat_part(R"({"count":3,"dx":20})")),
                "m[p-1-a-0@110,p-1-a-1@130,p-1-a-2@150]",
                {},
                {}},
               {"count -1", one_panel(use, repeat_part(R"({"count":-1})")), "m[]", {kRepeatError}, {}},
               {"count 65", one_panel(use, repeat_part(R"({"count":65})")), "m[]", {kRepeatError}, {}},
               {"count 2.5", one_panel(use, repeat_part(R"({"count":2.5})")), "m[]", {kRepeatError}, {}},
               {"no count", one_panel(use, repeat_part("{}")), "m[]", {kRepeatError}, {}},
               {"count a text", one_panel(use, repeat_part(R"({"count":"2"})")), "m[]", {kRepeatError}, {}},
               {"repeat a number", one_panel(use, repeat_part("3")), "m[]", {kRepeatError}, {}},
               {"repeat null yields one copy without i",
                one_panel(use, repeat_part("null")),
                "m[p-1-a@110]",
                {},
                {}},
               {"count from a param",
                one_panel(R"([{"part":"p","with":{"n":2}}])",
                          R"({"p":{"params":{"n":0},"layers":[{"rect":true,"x":"=$i*5",)"
                                 R"("repeat":{"count":"$n","dx":1}}]}})"),
                "m[p-1-0-0@0,p-1-0-1@6]",
                {},
                {}},
               {"a text x is kept on every copy",
                one_panel(use,
                          R"({"p":{"layers":[{"id":"a","rect":true,"x":"{hx}","repeat":{"count":2,"dx":5}}]}})"),
                "m[p-1-a-0@{hx},p-1-a-1@{hx}]",
                {},
                {}},
               {"failure of one copy yields nothing of the use",
                one_panel(R"([{"id":"keep","rect":true},{"part":"p"},{"id":"after","rect":true}])",
                          R"({"p":{"layers":[{"id":"a","rect":true},{"id":"b","w":"=$i+1","repeat":{"count":2}},)"
                                 R"({"id":"c","w":"=1/0"}]}})"),
                "m[keep,after]",
                {R"(Panel "m", part "p": "=1/0" is not arithmetic of numbers and the part's params.)"},
                {}},
               {"use keys set on the layers, the use's own not",
                one_panel(
                    R"([{"part":"p","id":"u","x":1,"y":2,"note":"n","with":{},"visible":false,"fill":"$c"}])",
                    R"({"p":{"params":{"c":"#123"},"layers":[{"id":"a","rect":true,"fill":"$c","visible":true}]}})"),
                "m[u-a]",
                {},
                {}},
               {"unknown part",
                one_panel(R"([{"part":"nope"}])", "{}"),
                "m[]",
                {R"(Panel "m": no part called "nope".)"},
                {}},
               {"a part that is no text is the empty name",
                one_panel(R"([{"part":5}])", "{}"),
                "m[]",
                {R"(Panel "m": no part called "".)"},
                {}},
               {"part null is no use", one_panel(R"([{"id":"z","part":null,"rect":true}])", "{}"), "m[z]", {}, {}},
               {"a panel part in layers",
                one_panel(R"([{"part":"pan"}])", R"({"pan":{"panel":{"id":"q"}}})"),
                "m[]",
                {R"(Panel "m": the part "pan" has no "layers"; a part with a "panel" is used by a panel.)"},
                {}},
               {"a layers part as a panel",
                R"({"parts":{"lay":{"layers":[]}},"panels":[{"part":"lay","id":"k"}]})",
                "",
                {R"(Panel "k": no part called "lay" with a "panel".)"},
                {}},
               {"undeclared with warned",
                one_panel(R"([{"part":"p","with":{"zz":1}}])", repeat_part("null")),
                "m[p-1-a@10]",
                {},
                {R"(Panel "m": the part "p" has no param "zz"; it is set all the same.)"}},
               {"malformed parts are refused and the walk goes on",
                R"({"parts":{"a":3,"b":{"layers":{}},"c":{"panel":{},"params":[1]},"d":{"layers":[{"id":"x"}]}},)"
                       R"("panels":[{"id":"m","layers":[{"part":"d"},{"part":"a"}]}]})",
                "m[d-1-x]",
                {R"(The layout: the part "a" needs "layers" (a list) or "panel" (an object).)",
                 R"(The layout: the part "b" needs "layers" (a list) or "panel" (an object).)",
                 R"(The layout: the part "c"'s "params" is an object of defaults.)",
                 R"(Panel "m": no part called "a".)"},
                {}},
               {"parts not an object",
                R"({"parts":[1],"panels":[]})",
                "",
                {R"(The layout: "parts" is an object of parts by name.)"},
                {}},
               {"panels not a list keeps its uses", R"({"parts":{},"panels":{"part":"x"}})", "", {}, {}},
               {"layers not a list become empty", R"({"panels":[{"id":"m","layers":4}]})", "m[]", {}, {}},
               {"ids numbered across panels",
                R"({"parts":{"q":{"layers":[{"rect":true},{"id":"b","rect":true}]}},"panels":[)"
                       R"({"id":"m","layers":[{"part":"q"}]},{"id":"n","layers":[{"part":"q"},{"part":"q","id":""}]}]})",
                "m[q-1-0,q-1-b]n[q-2-0,q-2-b,q-3-0,q-3-b]",
                {},
                {}},
               {"the counter is raised by a use that fails",
                one_panel(R"([{"part":"q","with":{"v":"=x"}},{"part":"q"}])",
                          R"({"q":{"params":{"v":0},"layers":[{"w":"$v","h":"$v"},{"id":"b","h":"=$v"}]}})"),
                "m[q-2-0,q-2-b]",
                {R"(Panel "m", part "q": "=$v" is not arithmetic of numbers and the part's params.)"},
                {}},
               {"a panel use",
                R"({"parts":{"pp":{"params":{"c":"#000"},"panel":{"id":"base","w":10,"layers":[{"id":"k","fill":"$c"},)"
                       R"({"part":"inner"}]}},"inner":{"layers":[{"id":"i","x":1}]}},"panels":[{"part":"pp","id":"x1","x":5,)"
                       R"("with":{"c":"#fff"},"layers":[{"id":"e","text":"$c"},{"part":"inner","x":10}]}]})",
                "x1[k,inner-1-i@1,e,inner-2-i@11]",
                {},
                {}},
               {"a panel use's failure drops the panel",
                R"({"parts":{"pp":{"panel":{"id":"base","w":"=2/0"}}},"panels":[{"part":"pp","id":"x"},{"id":"y"}]})",
                "y[]",
                {R"(Panel "x", part "pp": "=2/0" is not arithmetic of numbers and the part's params.)"},
                {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortJson      layout = parsed(c.layout);
        PortHudReport report;
        // No style and no parts files are given, so the parts can come only from the layout
        // itself.
        expand_hud_parts(report, layout, nullptr, {});
        EXPECT_EQ(summary(layout), c.expected);
        EXPECT_EQ(report.errors, c.errors);
        EXPECT_EQ(report.warnings, c.warnings);
        // The "parts" member goes after a failure too.
        EXPECT_EQ(json_member(layout, "parts").kind, kJsonAbsent);
    }
}

// This compares the whole layer, where a summary would show just id and x. The use's y of 2 moves
// the layer from 3 to 5, and copy 0 adds none of the dy of 7. The use's x of 1 leaves no trace,
// because the layer has no x to move. "visible" and "fill" are overwritten in their old places,
// and a count of 1 still puts "-0" on the id.
TEST(HudPartExpansion, WholeLayersOfAUseAreAsWritten) {
    PortJson      layout = parsed(one_panel(
             R"([{"part":"p","id":"u","x":1,"y":2,"note":"n","with":{"c":"#456"},"visible":false,"fill":"$c"}])",
             R"({"p":{"params":{"c":"#123"},"layers":[{"id":"a","rect":true,"fill":"$c","visible":true,"y":3,)"
                  R"("repeat":{"count":1,"dy":7}}]}})"));
    PortHudReport report;
    expand_hud_parts(report, layout, nullptr, {});
    EXPECT_TRUE(report.errors.empty());
    // The use's own "fill" is copied as written, never substituted; the part's "fill" takes the param.
    EXPECT_EQ(json_write(json_member(layout, "panels")),
              R"([{"id":"m","layers":[{"id":"u-a-0","rect":true,"fill":"$c","visible":false,"y":5}]}])");
}

TEST(HudPartExpansion, SixtyFourCopiesAndUnusedPartsRemoved) {
    // Sixty-four is the highest count allowed. With no dx, x stays at 100 + 10 = 110 on the
    // copies.
    PortJson layout = parsed(one_panel(R"([{"part":"p","x":100}])", repeat_part(R"({"count":64,"dy":1})")));
    PortHudReport report;
    expand_hud_parts(report, layout, nullptr, {});
    EXPECT_TRUE(report.errors.empty());
    const PortJson& layers = json_member(json_element(json_member(layout, "panels"), 0), "layers");
    ASSERT_EQ(layers.elements.size(), 64u);
    // Copies are numbered from 0, so the last of 64 ends in 63.
    EXPECT_EQ(json_value_text(json_member(layers.elements[63], "id")), "p-1-a-63");
    EXPECT_EQ(json_member(layers.elements[63], "x").number, 110);
    // A copy must not carry "repeat" on, or the expanded layer would still read as one to be
    // repeated.
    EXPECT_EQ(json_member(layers.elements[63], "repeat").kind, kJsonAbsent);

    // Every "parts" member goes, used or not, and a layout without uses is otherwise left as it was.
    PortJson plain = parsed(R"({"parts":{"u":{"layers":[]}},"name":"n","parts":3,"panels":[{"id":"a"}]})");
    expand_hud_parts(report, plain, nullptr, {});
    EXPECT_EQ(json_write(plain), R"({"name":"n","panels":[{"id":"a"}]})");
}

// Parts d1 .. dN, each using the next and holding a layer "o" of its own; the last holds a leaf.
std::string chain(int n) {
    std::string parts = "{";
    for (int k = 1; k <= n; ++k) {
        parts += k > 1 ? "," : "";
        parts += "\"d" + std::to_string(k) + "\":{\"layers\":[";
        // The use of the next part is written before the own layer, so the deepest "o" comes out
        // first. For n = 2, "d1" holds a use of "d2" and then "o", and "d2" holds just "o".
        parts += k < n ? "{\"part\":\"d" + std::to_string(k + 1) + "\"}," : "";
        parts += "{\"id\":\"o\",\"rect\":true}]}";
    }
    return parts + "}";
}

TEST(HudPartExpansion, PartsNestEightDeepAndTheNinthIsReportedOnce) {
    PortJson      eight = parsed(one_panel(R"([{"part":"d1"}])", chain(8)));
    PortHudReport report;
    expand_hud_parts(report, eight, nullptr, {});
    EXPECT_TRUE(report.errors.empty());
    std::string expected = "m[";
    // A nested use without an id is named after the outer use and its place in the list, which is
    // 0 here, so each level adds "-0". The list starts with the deepest layer, "d1-1" with seven
    // "-0" and then "-o", and ends with "d1-1-o".
    for (int depth = 7; depth >= 0; --depth) {
        expected += "d1-1";
        for (int z = 0; z < depth; ++z) {
            expected += "-0";
        }
        expected += std::string("-o") + (depth > 0 ? "," : "");
    }
    EXPECT_EQ(summary(eight), expected + "]");

    PortJson      nine = parsed(one_panel(R"([{"part":"d1"}])", chain(9)));
    PortHudReport refused;
    expand_hud_parts(refused, nine, nullptr, {});
    EXPECT_EQ(refused.errors, Texts{R"(Panel "m": parts within parts go 8 deep at most ("d9").)"});
    // The eight outer levels still yield their own layers.
    EXPECT_EQ(json_count(json_member(json_element(json_member(nine, "panels"), 0), "layers")), 8u);
}

TEST(HudPartExpansion, SourcesHideLaterSourcesOfTheSameName) {
    // The search goes through the layout, then the files in their given order, then the style.
    // "a", "b" and "c" each stand in two neighbouring sources, so each pair is decided once.
    const PortJson file1 =
        parsed(R"({"parts":{"a":{"layers":[{"id":"file1"}]},"b":{"layers":[{"id":"file1"}]}}})");
    const PortJson file2 = parsed(
        R"({"parts":{"b":{"layers":[{"id":"file2"}]},"c":{"layers":[{"id":"file2"}]},"bad":{"layers":1}}})");
    // "d" stands twice within the style, and the first one is used: the expected layer is "style",
    // not "x".
    const PortJson style = parsed(
        R"({"parts":{"c":{"layers":[{"id":"style"}]},"d":{"layers":[{"id":"style"}]},"d":{"layers":[{"id":"x"}]}}})");
    PortJson      layout = parsed(one_panel(
             R"([{"part":"a","id":"A"},{"part":"b","id":"B"},{"part":"c","id":"C"},{"part":"d","id":"D"}])",
             R"({"a":{"layers":[{"id":"layout"}]}})"));
    PortHudReport report;
    // The empty value between the files gives no parts and no error, but it keeps its place in the
    // count, so the malformed part is reported for file 3. That part does not spoil its file: "c"
    // is still taken from there.
    expand_hud_parts(report, layout, &style, {file1, PortJson{}, file2});
    EXPECT_EQ(summary(layout), "m[A-layout,B-file1,C-file2,D-style]");
    EXPECT_EQ(report.errors,
              Texts{R"(Parts file 3: the part "bad" needs "layers" (a list) or "panel" (an object).)"});
}

// Eight parts, each repeating the next 64 times: 64^8 layers if nothing stopped it.
TEST(HudPartExpansion, APartBombEndsAtTheLayerCap) {
    // Each level stays within the limits on nesting and copies, eight deep and 64 at a time, so
    // neither of those stops it. The cap on layers must end the walk while it runs, as the full
    // result could not be held in memory.
    std::string parts = "{";
    for (int k = 1; k <= 8; ++k) {
        parts += k > 1 ? "," : "";
        parts += "\"b" + std::to_string(k) + "\":{\"layers\":[";
        parts += k < 8 ? "{\"part\":\"b" + std::to_string(k + 1) + "\",\"repeat\":{\"count\":64}}"
                       : std::string("{\"rect\":true,\"repeat\":{\"count\":64}}");
        parts += "]}";
    }
    parts += "}";
    // The second panel uses the same parts to show that the cap belongs to the layout as a whole
    // and is reported once, for the panel that reached it.
    PortJson layout =
        parsed(R"({"parts":)" + parts +
               R"(,"panels":[{"id":"m","layers":[{"part":"b1"}]},{"id":"n","layers":[{"part":"b1"}]}]})");
    PortHudReport report;
    expand_hud_parts(report, layout, nullptr, {});
    EXPECT_EQ(report.errors,
              Texts{R"(Panel "m": the parts yield more than 65,536 layers; the rest is left out.)"});
}

// One param of 20,000 values copied into every one of 64 * 64 layers: far past the join budget.
TEST(HudPartExpansion, ParamsCopiedPastTheJoinBudgetEndWithItsError) {
    // The list holds 20,000 zeros. "$v" as a whole text keeps its kind, so the list itself goes to
    // the inner part and into each layer: 4,096 layers of 20,000 values would be about 82 million.
    // The layers alone stay well under the cap of 65,536, so the budget for copied values has to
    // end this.
    std::string big = "[0";
    for (int i = 1; i < 20000; ++i) {
        big += ",0";
    }
    big += "]";
    PortJson layout = parsed(
        one_panel(R"([{"part":"outer"}])",
                  R"({"outer":{"params":{"v":)" + big +
                      R"(},"layers":[{"part":"inner","with":{"v":"$v"},"repeat":{"count":64}}]},)"
                      R"("inner":{"params":{"v":0},"layers":[{"data":"$v","repeat":{"count":64}}]}})"));
    PortHudReport report;
    expand_hud_parts(report, layout, nullptr, {});
    // The join error stands alone and unprefixed, with no panel or part named and no second
    // message from the copies that follow.
    EXPECT_EQ(report.errors, Texts{std::string(kHudJoinTooLarge)});

    // The budget is shared with what comes after: a spent budget refuses the next step at once.
    PortHudJoinBudget budget;
    // With a limit of three values, even a single panel without parts goes over. The caller's own
    // budget object is passed in and carries the flag back, so later steps that share it can see
    // that it was exceeded.
    budget.value_limit  = 3;
    PortJson      small = parsed(R"({"panels":[{"id":"m","layers":[]}]})");
    PortHudReport again;
    expand_hud_parts(again, small, nullptr, {}, budget);
    EXPECT_TRUE(budget.exceeded);
    EXPECT_EQ(again.errors, Texts{std::string(kHudJoinTooLarge)});
}

}  // namespace
