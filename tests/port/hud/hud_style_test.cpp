/*
 * Checks the exact messages and layout edits of two functions: read_hud_style, which examines a
 * style and appends to a report, and apply_hud_style, which rewrites a layout in place. Inputs are
 * JSON texts turned into values by parsed. Results are compared as text, either the report's lists
 * or pieces of the layout that probe writes back as JSON. The check runs from one table; most
 * apply tests hand tables of ApplyCase to run_apply_cases, which parses a new layout and starts a
 * new report for each row, so rows share nothing. The closing tests compare the size of the
 * finished layout with a join budget or its limits. Wording and order of messages are compared
 * exactly, so changing a message means changing these tables.
 */
#include "port/hud/port_hud_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_material.h"

namespace {

using Texts = std::vector<std::string>;

// A parse failure is recorded with the error and the text, but the function still returns the
// value as it stands, so the calling test runs on and may report further failures after the real
// one. ASSERT_TRUE cannot be used here, because it returns without a value and this function has
// to return one.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

// A style of the given members after "kind" and "version".
std::string styled(const std::string& members) {
    // The members are raw JSON without braces. The comma is added only when there are some, since
    // one before the closing brace would not parse: styled("") gives
    // {"kind":"hud-style","version":1}, and "race":3 gives
    // {"kind":"hud-style","version":1,"race":3}.
    return R"({"kind":"hud-style","version":1)" + (members.empty() ? "" : "," + members) + "}";
}

// The list as it stands between the parentheses of the tooltip look warning. The whole message is
// compared, so names, order and separators must match what the check prints.
const std::string kTipNames =
    "tip, tip.pane, tip.strip, tip.rule, tip.title, tip.key, tip.keyText, tip.cost, tip.line";
// Adjacent literals are joined by the compiler, so each piece but the last has to end in a comma
// and a space to keep the list's separators even across the breaks. The joined text closes the
// warning about an unknown player colour.
const std::string kColourRoles =
    "faceTop, faceBottom, rim, rimOff, rimGlow, bevel, titleGlow, titleInk, titleInkOff, titleRule, mark, "
    "glow, "
    "lcd, lcdRim, lcdGlow, lcdEdge, well, segment, segmentOff, segmentGlow, led, ledOff, ink, inkHi, inkDim, "
    "inkOff, rule, buttonTop, buttonBottom, buttonRim, buttonRimHi, buttonLip, buttonLipHi, buttonInk, "
    "transportInk, accent, track, trackGlow, fill, fillGlow, knob, knobRim, knobHi, knobRimHi, knobGlow, "
    "visLow, "
    "visHigh, visPeak, select, selectLine, current, hover, scroll, art, menu, menuRim, menuInk, note, "
    "noteRim";

// Each row gives a style and the full lists it must draw, so a missing, extra or reordered message
// fails. A style that is no object draws that one error and nothing else, while a wrong "kind"
// does not stop the check: the last row gets both the "kind" and the "version" error and goes on
// to the later members.
TEST(HudStyleCheck, EveryMistakeDrawsItsMessage) {
    // Errors and warnings are separate lists, so a row fixes the order within each but says
    // nothing about the order between an error and a warning.
    struct Case {
        std::string style;
        Texts       errors;
        Texts       warnings;
    };
    // Null counts as not given for "race", "lights" and the tooltip's "margin", but not for
    // "version" or an easing. Three-digit colours are refused in "lights" and in the player's
    // colours, yet the tooltip's "short":"#fff" draws no message. An unknown name among the
    // player's colours or sounds gets only its warning, and its value is not checked: "sparkle":5
    // and "tick":1 draw no error. A wrongly named layer, by contrast, is refused and its look is
    // still examined, so "hudbar" with "w" draws two errors.
    const Case cases[] = {
        {styled(""), {}, {}},
        {"[]", {"The style is not a JSON object."}, {}},
        {R"("hud-style")", {"The style is not a JSON object."}, {}},
        {R"({"version":1})", {R"(A style file says "kind": "hud-style".)"}, {}},
        {R"({"kind":"Hud-Style","version":1})", {R"(A style file says "kind": "hud-style".)"}, {}},
        {R"({"kind":"hud-style"})", {R"(A style's "version" is 1.)"}, {}},
        {R"({"kind":"hud-style","version":"1"})", {R"(A style's "version" is 1.)"}, {}},
        {R"({"kind":"hud-style","version":1.5})", {R"(A style's "version" is 1.)"}, {}},
        {R"({"kind":"hud-style","version":null})", {R"(A style's "version" is 1.)"}, {}},
        {styled(R"("id":"s","name":"n","note":"x","slots":{},"parts":{"a":1})"), {}, {}},
        {styled(R"("Race":"skor")"), {}, {R"(Style: "Race" means nothing and is ignored.)"}},
        {styled(R"("race":null)"), {}, {}},
        {styled(R"("race":"aurelic")"), {}, {}},
        {styled(R"("race":3)"), {R"(Style: "race" is velkar, skor, aurelic or any.)"}, {}},
        {styled(R"("race":"Skor")"), {R"(Style: "race" is velkar, skor, aurelic or any.)"}, {}},
        {styled(R"("lights":[])"), {R"(Style: "lights" is a list of palette names, the lamp first.)"}, {}},
        {styled(R"("lights":"lamp")"),
         {R"(Style: "lights" is a list of palette names, the lamp first.)"},
         {}},
        {styled(R"("lights":null)"), {}, {}},
        {styled(
             R"("palette":{"lamp":"#ff8800","dim":"#ff880080","old":"#f80"},"lights":["lamp","dim","old","gone"])"),
         {R"(Style "lights": "old" is not a colour in the palette.)",
          R"(Style "lights": "gone" is not a colour in the palette.)"},
         {}},
        {styled(R"("assets":{"pic":{"art":3},"beep":{"audio":"beep.ogg"},"map":{"file":"m.png"},"odd":"x"})"),
         {R"(Style asset "pic" needs "audio", "file" or "art".)",
          R"(Style asset "odd" needs "audio", "file" or "art".)"},
         {}},
        {styled(R"("easings":{"boing":"spring","Boing":"Spring","none":null})"),
         {R"(Style easing "$Boing": no easing "Spring". Easings: linear, in, out, inOut, back, step, spring.)",
          R"(Style easing "$none": no easing "". Easings: linear, in, out, inOut, back, step, spring.)"},
         {}},
        {styled(R"("assets":{"pic":{"art":"a.png"},"beep":{"audio":"b.ogg"}},)"
                R"("sounds":{"quiet":null,"ping":"beep","lost":"nothere","thud":"pic","num":4})"),
         {R"(Style sound "$lost" names no audio asset ("nothere"); null means silent.)",
          R"(Style sound "$thud" names no audio asset ("pic"); null means silent.)",
          R"(Style sound "$num" names no audio asset (""); null means silent.)"},
         {}},
        {styled(R"("shape":{"cornerScale":2,"fill":"#000000"})"), {}, {}},
        {styled(R"("shape":{"cornerScale":"2"})"), {R"(Style "shape": "cornerScale" is a number.)"}, {}},
        {styled(R"("shape":[])"), {R"(Style "shape" is not an object.)"}, {}},
        {styled(R"("looks":{"a":{"x":1},"b":{"fill":"#111111"}})"),
         {R"(Style look "a": a style does not place or name things; "x" belongs to the layout.)"},
         {}},
        // Names with one inner dot pass; every other is refused and still checked as a look.
        {styled(R"("layers":{"hud.bar":{},"hudbar":{"w":1},".bar":{},"hud.":{},"a.b.c":{"fill":1}})"),
         {R"(Style "layers": "hudbar" is not a "panel.layer".)",
          R"(Style layer "hudbar": a style does not place or name things; "w" belongs to the layout.)",
          R"(Style "layers": ".bar" is not a "panel.layer".)",
          R"(Style "layers": "hud." is not a "panel.layer".)",
          R"(Style "layers": "a.b.c" is not a "panel.layer".)"},
         {}},
        {styled(
             R"("timelines":{"intro":{"drop":[]},"outro":{"drop":["nodot"]},"flash":{"drop":[".x"]},)"
             R"("bad":3,"odd":{"tracks":{},"zap":1},"fine":{"drop":["a.b"],"tracks":[]},"num":{"drop":"a.b"}})"),
         {R"(Style timeline "outro": "drop" lists "target.prop" names.)",
          R"(Style timeline "flash": "drop" lists "target.prop" names.)",
          R"(Style timeline "bad" is not an object.)", R"(Style timeline "odd": "tracks" is a list.)",
          R"(Style timeline "num": "drop" lists "target.prop" names.)"},
         {R"(Style timeline "odd": "zap" means nothing and is ignored.)"}},
        {styled(
             R"("tooltip":{"pad":3,"frame":0,"keyPad":[1,0],"strip":"left","cornerStyle":"notch","rule":true,)"
             R"("mark":"$accent","short":"#fff","icons":{"gas":"g"},"note":"n"})"),
         {},
         {}},
        {styled(R"("tooltip":{"pad":[1,2,3,4]})"), {}, {}},
        {styled(R"("tooltip":{"pad":[1,2]})"),
         {R"(Style "tooltip": "pad" is [left, top, right, bottom] in units, or one number for all four.)"},
         {}},
        {styled(R"("tooltip":{"pad":-1,"frame":-2,"gap":"3","margin":null})"),
         {R"(Style "tooltip": "frame" is a number of units, 0 or more.)",
          R"(Style "tooltip": "gap" is a number of units, 0 or more.)",
          R"(Style "tooltip": "pad" is [left, top, right, bottom] in units, or one number for all four.)"},
         {}},
        {styled(
             R"("tooltip":{"keyPad":[1],"strip":"right","cornerStyle":"bevel","rule":1,"mark":3,"short":[],)"
             R"("icons":{"gas":4,"wood":"w"},"size":9})"),
         {R"(Style "tooltip": "keyPad" is [across, down] in units.)",
          R"(Style "tooltip": "strip" is top, left or none.)",
          R"(Style "tooltip": "cornerStyle" is round, chamfer or notch.)",
          R"(Style "tooltip": "rule" is true or false.)",
          R"(Style "tooltip": "mark" is a colour or a palette name.)",
          R"(Style "tooltip": "short" is a colour or a palette name.)",
          R"(Style "tooltip" "icons": "gas" names an image asset.)"},
         {R"(Style "tooltip": "size" means nothing and is ignored.)",
          R"(Style "tooltip" "icons": "wood" is not a cost (minerals, gas, supply, energy).)"}},
        {styled(R"("tooltip":{"icons":[]})"),
         {R"(Style "tooltip": "icons" is {"minerals": image asset, ...}, for any of minerals, gas, supply, energy.)"},
         {}},
        {styled(R"("tooltip":4)"), {R"(Style "tooltip" is an object: the tooltip's sizes.)"}, {}},
        {styled(R"("musicPlayer":{"colors":{"accent":"#112233"}})"),
         {R"(Style "musicPlayer": "version" is 1.)"},
         {}},
        {styled(R"("musicPlayer":"on")"),
         {R"(Style "musicPlayer" is an object: the music player's skin.)"},
         {}},
        {styled(
             R"("palette":{"glowy":"#aabbcc","short":"#abc"},)"
             R"("musicPlayer":{"version":1,"colors":{"accent":"$glowy","sparkle":5,"rim":"$short","ink":"$gone"},"skin":1})"),
         {R"(Style "musicPlayer" "colors": "rim" is a colour, #rrggbb or #rrggbbaa, or the name of one in the palette.)",
          R"(Style "musicPlayer" "colors": "ink" is a colour, #rrggbb or #rrggbbaa, or the name of one in the palette.)"},
         {R"(Style "musicPlayer": "skin" means nothing and is ignored.)",
          R"(Style "musicPlayer" "colors": "sparkle" is not one of the player's colours ()" + kColourRoles +
              ")."}},
        {styled(
             R"("looks":{"metal":{},"face":{"font":"saira"},"odd":{"font":"comic"},"bare":{}},)"
             R"("musicPlayer":{"version":1,)"
             R"("materials":{"frame":"metal","title":{"look":"metal","set":{"y":1}},"menu":"ghost","lit":4,"knob":"metal"},)"
             R"("fonts":{"lcd":"face","text":"odd","title":"bare","big":"face"}})"),
         {R"(Style "musicPlayer" "materials": "title" "set": a style does not place or name things; "y" belongs to the layout.)",
          R"(Style "musicPlayer" "materials": "menu": the style has no look "ghost".)",
          R"(Style "musicPlayer" "materials": "lit" names a look, or is {"look": name, "set": {...}}.)",
          R"(Style "musicPlayer" "fonts": the look "odd" has the font "comic", which Vantrell does not have (eurostile, eurostile-ext, orlenvik, chakra-petch, saira, michroma).)",
          R"(Style "musicPlayer" "fonts": "title" names a look with a "font"; "bare" is not one.)"},
         {R"(Style "musicPlayer" "materials": "knob" is not a part a look frames (frame, title, button, lit, menu, shade).)",
          R"(Style "musicPlayer" "fonts": "big" is not a role (lcd, text, title).)"}},
        {styled(
             R"("assets":{"beep":{"audio":"b.ogg"},"pic":{"art":"p"}},"sounds":{"deploy":"beep","mute":null,"bad":"pic"},)"
             R"("musicPlayer":{"version":1,"sounds":{"open":"$deploy","close":null,"shade":"beep","denied":"$mute","tick":1}})"),
         {R"(Style sound "$bad" names no audio asset ("pic"); null means silent.)",
          R"(Style "musicPlayer" "sounds": "denied" names one of the style's sounds ("$deploy") or an audio asset; null is silent.)"},
         {R"(Style "musicPlayer" "sounds": "tick" is not a moment the player sounds (open, close, shade, denied).)"}},
        {styled(R"("looks":{"tip.panel":{},"tipster":{},"tip":{},"tip.line":{},"tip.":{}})"),
         {},
         {"Style look \"tip.panel\": no part of the tooltip wears it (" + kTipNames + ").",
          "Style look \"tip.\": no part of the tooltip wears it (" + kTipNames + ")."}},
        // Messages come in the order of the checks, whatever the order of the members.
        {R"({"looks":{"tip.x":{}},"tooltip":{"rule":1},"layers":{"nodot":{}},"looks2":0,"race":4,"version":2})",
         {R"(A style file says "kind": "hud-style".)", R"(A style's "version" is 1.)",
          R"(Style: "race" is velkar, skor, aurelic or any.)",
          R"(Style "layers": "nodot" is not a "panel.layer".)",
          R"(Style "tooltip": "rule" is true or false.)"},
         {R"(Style: "looks2" means nothing and is ignored.)",
          "Style look \"tip.x\": no part of the tooltip wears it (" + kTipNames + ")."}},
    };
    // The expectations do not stop the loop, so one failing row does not hide the ones after it;
    // the style text streamed into each names the row.
    for (const Case& c : cases) {
        const PortJson    style  = parsed(c.style);
        // Written out before the call and compared with a second writing after it, which shows a
        // change anywhere in the style without naming the members to look at.
        const std::string before = json_write(style);
        // Has to be new for each row, since the check appends and messages of earlier rows would
        // otherwise pile up.
        PortHudReport     report;
        read_hud_style(report, style);
        EXPECT_EQ(report.errors, c.errors) << c.style;
        EXPECT_EQ(report.warnings, c.warnings) << c.style;
        EXPECT_EQ(json_write(style), before) << "the check changes nothing";
    }
}

// The report starts with one entry in each list and the style earns one of each, so both lists are
// shown to grow at the end. Code that assigned or cleared a list would lose the "earlier" entry.
// This lets a caller gather several checks in one report.
TEST(HudStyleCheck, TheCheckOnlyAppends) {
    PortHudReport report;
    report.errors   = {"earlier"};
    report.warnings = {"earlier warning"};
    read_hud_style(report, parsed(styled(R"("race":1,"extra":2)")));
    EXPECT_EQ(report.errors, (Texts{"earlier", R"(Style: "race" is velkar, skor, aurelic or any.)"}));
    EXPECT_EQ(report.warnings, (Texts{"earlier warning", R"(Style: "extra" means nothing and is ignored.)"}));
}

// The value at a path of member names and element numbers split by "/", written as JSON; "-" when there is
// none; a path ending in "*" gives the object's member names joined by ",".
std::string probe(const PortJson& document, const std::string& path) {
    // The pointer moves from value to value without copying, so the document has to stay unchanged
    // during the walk. Lookups return references, never null: a name or number that is not there
    // yields a value of kind kJsonAbsent. For "panels/0/layers/3" the steps are member "panels",
    // element 0, member "layers", element 3.
    const PortJson* at    = &document;
    size_t          begin = 0;
    // The loop is left through the break or the return. An empty path, or one ending in "/", still
    // makes a last step with an empty name, because begin may equal the size; that step is looked
    // up as the member "".
    while (begin <= path.size()) {
        size_t            end = path.find('/', begin);
        const std::string step =
            path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (step == "*") {
            std::string names;
            for (const PortJsonMember& member : at->members) {
                names += (names.empty() ? "" : ",") + member.name;
            }
            return names;
        }
        // The first character alone decides: a step that begins with a digit is an element number,
        // so a member whose name begins with a digit cannot be reached by a path. The length is
        // tested first, and an empty step goes to the member lookup.
        if (!step.empty() && step[0] >= '0' && step[0] <= '9') {
            at = &json_element(*at, std::stoul(step));
        } else {
            at = &json_member(*at, step);
        }
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    // Absent and null stay apart: a member holding null is written as JSON, one that is missing
    // gives "-". A string holding a dash cannot be mistaken for it, since JSON writes that with
    // its quotes.
    return at->kind == kJsonAbsent ? "-" : json_write(*at);
}

// A layout of one panel "hud" holding the given layers.
std::string one_panel(const std::string& layers, const std::string& rest = "") {
    // Both arguments are raw JSON: layers without the square brackets, rest as further top-level
    // members without a leading comma. The layer {"id":"a"} with rest "x":1 gives
    // {"panels":[{"id":"hud","layers":[{"id":"a"}]}],"x":1}. The fixed panel id is why styles in
    // these tests address a layer as "hud.bar".
    return R"({"panels":[{"id":"hud","layers":[)" + layers + "]}]" + (rest.empty() ? "" : "," + rest) + "}";
}

// One expectation on the finished layout: a path as probe reads it, and the value there as JSON
// text, so an expected string carries its own quotes inside the raw literal. "-", the empty text
// and the name lists of "*" paths are compared as they stand.
struct Probe {
    std::string path;
    std::string value;
};

// The style is a pointer so that a row can tell no style (null) from an empty one ("{}"). The two
// behave differently: a layer wearing an unknown look draws a warning under "{}" and none under
// null. The last two members are the complete lists expected from the report, empty when the row
// should be silent.
struct ApplyCase {
    const char*        what;
    std::string        layout;
    const char*        style;  // null: no style
    std::vector<Probe> probes;
    Texts              errors;
    Texts              warnings;
};

// Applies each row's style to a newly parsed layout, then probes that same layout, because the
// result is the edited argument and not a return value. Errors and warnings are compared in each
// row, so a row about one value also shows that no stray message came with it. The row's
// description labels its failures.
void run_apply_cases(const std::vector<ApplyCase>& cases) {
    for (const ApplyCase& c : cases) {
        PortJson      layout = parsed(c.layout);
        PortHudReport report;
        // The parsed style lives only in this block and is gone before the probes run. The layout
        // therefore has to own whatever it took from the style; a pointer or reference kept into
        // it would dangle by then.
        if (c.style != nullptr) {
            const PortJson style = parsed(c.style);
            apply_hud_style(report, layout, &style);
        } else {
            apply_hud_style(report, layout, nullptr);
        }
        for (const Probe& p : c.probes) {
            // Expected values are written as JSON texts and compared as json_write writes them.
            const bool        plain    = p.value.empty() || p.value == "-" || p.path.ends_with("*");
            // Parsing the expected text and writing it again puts both sides through the same
            // writer, so spacing and the spelling of numbers in the tables do not matter. The
            // plain values skip this because they are not JSON and parsed would report a failure.
            const std::string expected = plain ? p.value : json_write(parsed(p.value));
            EXPECT_EQ(probe(layout, p.path), expected) << c.what << ": " << p.path;
        }
        EXPECT_EQ(report.errors, c.errors) << c.what;
        EXPECT_EQ(report.warnings, c.warnings) << c.what;
    }
}

// The look sets "fill" and "line" while the entry sets only "fill", so a dressed layer shows where
// each value came from: "#333333" is the entry's, and the line of 1 can only be the look's.
const char* const kLookAndEntry =
    R"({"looks":{"plain":{"fill":"#111111","line":1}},"layers":{"hud.bar":{"fill":"#333333"}}})";

// The order from weak to strong is material, look, the layer's own members, the style's entry for
// that layer. In the first row "fill" is "#111111" in the look, "#222222" in the layer and
// "#333333" in the entry, and the entry's value stays. A stronger value replaces a weaker one in
// its place, so "fill" and "line" come before "id" in the result even though the layer's text
// starts with "id".
TEST(HudStyleApply, LayersAreDressedFromTheWeakestToTheStrongest) {
    const std::string bar = R"({"id":"bar","look":"plain","fill":"#222222"})";
    // With "steel.brushed" the look's gloss of 0.1 and the layer's bevel of 3 both replace the
    // material's values. An empty "material" on the layer does not hide the look's when the
    // material is chosen, yet the layer keeps its own "". An unknown material is an error and an
    // unknown look only a warning, and either way the layer stays as written. A look that is
    // present but null counts as had: it adds nothing and draws no warning. The id 7 is matched as
    // text, so the entry "hud.7" reaches it.
    run_apply_cases({
        {"the style's entry wins",
         one_panel(bar),
         kLookAndEntry,
         {{"panels/0/layers/0", R"({"fill":"#333333","line":1,"id":"bar","look":"plain"})"}},
         {},
         {}},
        {"the layer's own value beats the look",
         one_panel(bar),
         R"({"looks":{"plain":{"fill":"#111111"}}})",
         {{"panels/0/layers/0/fill", R"("#222222")"}},
         {},
         {}},
        {"the look fills what the layer lacks",
         one_panel(R"({"id":"bar","look":"plain"})"),
         R"({"looks":{"plain":{"fill":"#111111"}}})",
         {{"panels/0/layers/0/fill", R"("#111111")"}},
         {},
         {}},
        {"an entry for another layer changes nothing",
         one_panel(R"({"id":"baz","look":"plain","fill":"#222222"})"),
         kLookAndEntry,
         {{"panels/0/layers/0/fill", R"("#222222")"}},
         {},
         {R"(Style "layers": the layout has no layer "hud.bar".)"}},
        {"a numeric id meets its entry by its text",
         one_panel(R"({"id":7})"),
         R"({"layers":{"hud.7":{"fill":"#444444"}}})",
         {{"panels/0/layers/0/fill", R"("#444444")"}},
         {},
         {}},
        {"a material under the look and the layer, its family never passed on",
         one_panel(R"({"id":"bar","material":"steel.brushed","bevel":3,"look":"plain"})"),
         R"({"looks":{"plain":{"gloss":0.1}}})",
         {{"panels/0/layers/0/family", "-"},
          {"panels/0/layers/0/*",
           "surface,surfaceA,surfaceB,gloss,detail,fill,bevel,bevelStrength,id,material,look"},
          {"panels/0/layers/0/gloss", "0.1"},
          {"panels/0/layers/0/bevel", "3"},
          {"panels/0/layers/0/surface", R"("brushed")"}},
         {},
         {}},
        {"without a style a known material still dresses",
         one_panel(R"({"id":"bar","material":"metal.chrome"})"),
         nullptr,
         {{"panels/0/layers/0/surface", R"("chrome")"}, {"panels/0/layers/0/family", "-"}},
         {},
         {}},
        {"an empty material falls to the look's",
         one_panel(R"({"id":"bar","material":"","look":"shiny"})"),
         R"({"looks":{"shiny":{"material":"metal.chrome"}}})",
         {{"panels/0/layers/0/surface", R"("chrome")"}, {"panels/0/layers/0/material", R"("")"}},
         {},
         {}},
        {"an unknown material adds nothing",
         one_panel(R"({"id":"bar","material":"steel.rusty","fill":"#000000"})"),
         "{}",
         {{"panels/0/layers/0", R"({"id":"bar","material":"steel.rusty","fill":"#000000"})"}},
         {R"(Layer "hud.bar": no material "steel.rusty".)"},
         {}},
        {"a look the style lacks",
         one_panel(R"({"id":"bar","look":"ghost","fill":"#010101"})"),
         "{}",
         {{"panels/0/layers/0", R"({"id":"bar","look":"ghost","fill":"#010101"})"}},
         {},
         {R"(Layer "hud.bar" wears the look "ghost", which the style does not have; it draws as the layout has it.)"}},
        {"a look without a style is no warning",
         one_panel(R"({"id":"bar","look":"ghost"})"),
         nullptr,
         {{"panels/0/layers/0", R"({"id":"bar","look":"ghost"})"}},
         {},
         {}},
        {"a null look is had",
         one_panel(R"({"id":"bar","look":"nothing"})"),
         R"({"looks":{"nothing":null}})",
         {{"panels/0/layers/0", R"({"id":"bar","look":"nothing"})"}},
         {},
         {}},
    });
}

// Scaling comes after merging, so corners that came from the shape itself are scaled as well: 2
// with a cornerScale of 3 gives 6. "cornerScale" steers the step and is not copied into the layer.
// If it is not a number, corners keep their values and applying reports nothing; the message for
// that belongs to read_hud_style.
TEST(HudStyleApply, TheShapeDressesShapeLayersAndScalesTheirCorners) {
    // Layers a and b have the same corners and differ in "shape" against "rect", so only a may
    // change. Layer c shows that a "shape" of 1 counts like true and that a single number is
    // scaled, 5 to 10. Layer d shows that an element that is not a number passes through, [1,"x"]
    // becoming [2,"x"].
    const std::string layers =
        R"({"id":"a","shape":true,"corners":[1,2,3,4]},{"id":"b","rect":true,"corners":[1,2,3,4]},)"
        R"({"id":"c","shape":1,"corners":5},{"id":"d","shape":true,"corners":[1,"x"]})";
    run_apply_cases({
        {"cornerScale 2",
         one_panel(layers),
         R"({"shape":{"cornerScale":2,"stroke":"#000000"}})",
         {{"panels/0/layers/0", R"({"stroke":"#000000","id":"a","shape":true,"corners":[2,4,6,8]})"},
          {"panels/0/layers/1", R"({"id":"b","rect":true,"corners":[1,2,3,4]})"},
          {"panels/0/layers/2/corners", "10"},
          {"panels/0/layers/3/corners", R"([2,"x"])"}},
         {},
         {}},
        {"a cornerScale that is no number",
         one_panel(layers),
         R"({"shape":{"cornerScale":"2"}})",
         {{"panels/0/layers/0", R"({"id":"a","shape":true,"corners":[1,2,3,4]})"}},
         {},
         {}},
        {"the shape's corners are scaled too",
         one_panel(R"({"id":"a","shape":true})"),
         R"({"shape":{"cornerScale":3,"corners":2}})",
         {{"panels/0/layers/0/corners", "6"}},
         {},
         {}},
        {"no shape without a style",
         one_panel(R"({"id":"a","shape":true})"),
         nullptr,
         {{"panels/0/layers/0", R"({"id":"a","shape":true})"}},
         {},
         {}},
    });
}

// The two tracks share target and prop and differ in their keys, so a result tells whether both,
// the first or the last of them was touched. The "y" track between them and the end shows whether
// a new track was put in place or appended.
const char* const kTwoBarX =
    R"({"timelines":[{"id":"t","tracks":[{"target":"bar","prop":"x","keys":[[0,1]]},{"target":"bar","prop":"x","keys":[[0,2]]},)"
    R"({"target":"bar","prop":"y"}]}]})";

// Drops come first and remove each match: "bar.x" takes out both x tracks, and the style's track
// then lands after "y". Without the drop it replaces the last match where it stands, giving x with
// 1, x with 9, then y. The style's own tracks merge one by one, so of two with the same target and
// prop the second replaces the first, and only the keys [[0,2]] remain.
TEST(HudStyleApply, TimelinesTakeTheStylesChanges) {
    // An existing timeline keeps its "on", and a falsy value changes nothing: "end":0 leaves 4.
    // One without "tracks" takes nothing, not even cues. An unknown name makes a new timeline only
    // with a non-empty "on"; its id is the member's name, so "other" becomes "pulse", and its
    // "drop" is not carried over. A cue naming a null sound vanishes quietly, while a missing
    // sound also draws a warning, though only with a style. An unresolved key value or easing
    // stays in the key and is reported as an error.
    run_apply_cases({
        {"drop before merge",
         kTwoBarX,
         R"({"timelines":{"t":{"drop":["bar.x"],"tracks":[{"target":"bar","prop":"x","keys":[[0,9]]}]}}})",
         {{"timelines/0/tracks",
           R"([{"target":"bar","prop":"y"},{"target":"bar","prop":"x","keys":[[0,9]]}])"}},
         {},
         {}},
        {"the last of a target and prop is replaced",
         kTwoBarX,
         R"({"timelines":{"t":{"tracks":[{"target":"bar","prop":"x","keys":[[0,9]]}]}}})",
         {{"timelines/0/tracks",
           R"([{"target":"bar","prop":"x","keys":[[0,1]]},{"target":"bar","prop":"x","keys":[[0,9]]},{"target":"bar","prop":"y"}])"}},
         {},
         {}},
        {"two style tracks of one target and prop",
         R"({"timelines":[{"id":"t","tracks":[{"target":"bar","prop":"y"}]}]})",
         R"({"timelines":{"t":{"tracks":[{"target":"bar","prop":"x","keys":[[0,1]]},{"target":"bar","prop":"x","keys":[[0,2]]}]}}})",
         {{"timelines/0/tracks",
           R"([{"target":"bar","prop":"y"},{"target":"bar","prop":"x","keys":[[0,2]]}])"}},
         {},
         {}},
        {"cues, end and stops when truthy; on, panel and note never",
         R"({"timelines":[{"id":"t","on":"game.start","tracks":[],"end":4,"cues":[[0,"a.ogg"]]}]})",
         R"({"timelines":{"t":{"on":"game.victory","panel":"p","note":"n","end":0,"stops":[1],"cues":[[1,"b.ogg"]]}}})",
         {{"timelines/0",
           R"({"id":"t","on":"game.start","tracks":[],"end":4,"cues":[[1,"b.ogg"]],"stops":[1]})"}},
         {},
         {}},
        {"a timeline without tracks takes nothing",
         R"({"timelines":[{"id":"t","cues":[[0,"a.ogg"]]}]})",
         R"({"timelines":{"t":{"cues":[[1,"b.ogg"]],"tracks":[{"target":"a","prop":"x"}]}}})",
         {{"timelines/0", R"({"id":"t","cues":[[0,"a.ogg"]]})"}},
         {},
         {}},
        {"a new timeline with on",
         R"({})",
         R"({"timelines":{"pulse":{"on":"game.start","drop":["a.b"],"end":2}}})",
         {{"timelines", R"([{"on":"game.start","end":2,"id":"pulse","tracks":[]}])"}},
         {},
         {}},
        {"a new timeline keeps its tracks and its id's place",
         R"({"timelines":[]})",
         R"({"timelines":{"pulse":{"id":"other","on":"tip.show","tracks":[{"target":"a","prop":"x"}]}}})",
         {{"timelines", R"([{"id":"pulse","on":"tip.show","tracks":[{"target":"a","prop":"x"}]}])"}},
         {},
         {}},
        {"a new timeline without on",
         R"({})",
         R"({"timelines":{"pulse":{"end":2},"fade":{"on":""}}})",
         {{"timelines", "[]"}},
         {},
         {R"(Style timeline "pulse" changes a timeline this layout does not have.)",
          R"(Style timeline "fade" changes a timeline this layout does not have.)"}},
        {"cues: silence, missing and named sounds",
         R"({"timelines":[{"id":"t","tracks":[],"cues":[[0,"$quiet"],[1,"$gone"],[2,"$ping"],[3,"plain.ogg"],[4],"odd"]}]})",
         R"({"sounds":{"quiet":null,"ping":"ping.ogg"}})",
         {{"timelines/0/cues", R"([[2,"ping.ogg"],[3,"plain.ogg"],[4],"odd"])"}},
         {},
         {R"(Timeline "t": the style has no sound "$gone"; that cue is silent.)"}},
        {"cues without a style are dropped quietly",
         R"({"timelines":[{"id":"t","cues":[[0,"$gone"],[1,"x.ogg"]]}]})",
         nullptr,
         {{"timelines/0/cues", R"([[1,"x.ogg"]])"}},
         {},
         {}},
        {"key values and easings",
         R"({"timelines":[{"id":"t","tracks":[{"target":"a","prop":"fill","keys":[[0,"$hot","$snap"],[1,"$cold","$slow"],[2,"$hot"],"k"]}]}]})",
         R"({"palette":{"hot":"#ff0000"},"easings":{"snap":"back"}})",
         {{"timelines/0/tracks/0/keys", R"([[0,"#ff0000","back"],[1,"$cold","$slow"],[2,"#ff0000"],"k"])"}},
         {R"(The layout names "$cold", which the style does not give.)",
          R"(The layout names "$slow", which the style does not give.)"},
         {}},
    });
}

// With a "tooltip" or a music player that has materials, applying appends a panel of its own after
// the layout's. Layers are probed by number, so the order in which these panels are built is part
// of what is tested; inserting a layer shifts the numbers below.
TEST(HudStyleApply, TheBuiltInPanelsAndTheirAssets) {
    // Only gas gets its own icon, so the result should lack the three tip.art.gas assets and keep
    // those of the other costs. "logo" is in the layout too and is replaced in its place, while
    // "myGas" is new and goes after "keep". The "$accent" in the tooltip shows that references are
    // resolved there as well.
    const char* const gas_style =
        R"({"tooltip":{"icons":{"gas":"myGas","wood":"x"},"mark":"$accent"},"palette":{"accent":"#aabbcc"},)"
        R"("assets":{"myGas":{"file":"gas.png"},"logo":{"file":"new.png"}}})";
    // The panel is added only to a layout that has "panels"; for {} neither the panel nor the
    // "tooltip" member appears. A layout panel already called "tooltip" or "music" is an error and
    // no second one is added, but the tooltip's settings are still copied. The built-in tip looks
    // are not brought in then either, so a layer wearing "tip" draws the unknown look warning. A
    // tip look given by the style replaces the built-in one whole: the rule layer has only the
    // style's fill.
    run_apply_cases({
        {"the tooltip icons for gas given",
         R"({"panels":[{"id":"hud"}],"assets":{"logo":{"file":"old.png"},"keep":{"art":"k"}}})",
         gas_style,
         {{"assets/*",
           "logo,keep,myGas,tip.art.minerals,tip.art.supplyS,tip.art.supplyV,tip.art.supplyA,"
           "tip.art.energyS,tip.art.energyV,tip.art.energyA"},
          {"assets/logo", R"({"file":"new.png"})"},
          {"assets/tip.art.supplyV", R"({"art":"sd:game/icons#5","pixelated":true,"placeholder":"none"})"},
          {"assets/tip.art.minerals", R"({"art":"sd:game/icons#0","pixelated":true,"placeholder":"none"})"},
          {"tooltip", R"({"icons":{"gas":"myGas","wood":"x"},"mark":"#aabbcc"})"},
          {"panels/1/id", R"("tooltip")"},
          {"panels/1/layers/0",
           R"({"fill":["#1c232b","#0f1419"],"bevel":1.6,"bevelStrength":0.8,"rim":0.3,)"
           R"("rimWidth":0.4,"rimColor":"#c4d6e6","stroke":"#030405","line":0.8,"outerGlow":"#000000a0",)"
           R"("outerGlowSize":7,"id":"plate","shape":true,"look":"tip","x":0,"y":0,"w":0,"h":0,"visible":false})"},
          {"panels/1/layers/12/image", R"("myGas")"}},
         {},
         {}},
        {"a style's tip look replaces the built-in one",
         R"({"panels":[]})",
         R"({"tooltip":{},"looks":{"tip.rule":{"fill":"#000000"}}})",
         {{"panels/0/layers/3",
           R"({"fill":"#000000","id":"rule","rect":true,"look":"tip.rule","x":0,"y":0,"w":0,"h":0,"visible":false})"},
          {"assets/*",
           "tip.art.minerals,tip.art.gasS,tip.art.gasV,tip.art.gasA,tip.art.supplyS,tip.art.supplyV,"
           "tip.art.supplyA,tip.art.energyS,tip.art.energyV,tip.art.energyA"}},
         {},
         {}},
        {"an icon that is no image asset",
         R"({"panels":[],"assets":{"beep":{"audio":"b.ogg"}}})",
         R"({"tooltip":{"icons":{"gas":"beep","energy":"nothing"}}})",
         {{"panels/0/id", R"("tooltip")"}},
         {R"(The style's tooltip draws gas with "beep", which is no image asset.)",
          R"(The style's tooltip draws energy with "nothing", which is no image asset.)"},
         {}},
        {"a panel called tooltip",
         R"({"panels":[{"id":"tooltip","layers":[{"id":"a","look":"tip"}]}]})",
         R"({"tooltip":{"pad":2}})",
         {{"panels/*", ""}, {"panels/1", "-"}, {"assets/*", ""}, {"tooltip", R"({"pad":2})"}},
         {R"(The layout has a panel called "tooltip"; with this style that name is the tooltip's.)"},
         {R"(Layer "tooltip.a" wears the look "tip", which the style does not have; it draws as the layout has it.)"}},
        {"no panels, no tooltip panel",
         R"({})",
         R"({"tooltip":{"pad":2}})",
         {{"panels", "-"}, {"tooltip", "-"}, {"assets/*", ""}},
         {},
         {}},
        {"the music player",
         R"({"panels":[]})",
         R"({"looks":{"m":{"fill":"#123456"}},"musicPlayer":{"version":1,"materials":{"frame":"m"}}})",
         {{"panels/0/id", R"("music")"},
          {"panels/0/layers/2",
           R"({"fill":"#123456","id":"w2-frame-0","shape":true,"look":"m","x":0,"y":0,"w":0,"h":0,"visible":false})"},
          {"panels/0/layers/3", "-"}},
         {},
         {}},
        {"a music player without materials",
         R"({"panels":[]})",
         R"({"looks":{"m":{}},"musicPlayer":{"version":1,"materials":{}}})",
         {{"panels/0", "-"}},
         {},
         {}},
        {"a panel called music",
         R"({"panels":[{"id":"music"}]})",
         R"({"looks":{"m":{}},"musicPlayer":{"version":1,"materials":{"frame":"m"}}})",
         {{"panels/1", "-"}},
         {R"(The layout has a panel called "music"; with this style that name is the music player's.)"},
         {}},
    });
}

// Names are gathered over the whole layout and reported once each: "$alpha" stands in two layers
// and "$zeta" in a layer and a timeline key. Byte order puts capitals before small letters, so
// "$Beta" comes ahead of "$alpha". Without a style nothing can be resolved, so "$known" is listed
// too and the message is a different one.
TEST(HudStyleApply, UnresolvedNamesAreReportedOnceEachInByteOrder) {
    const std::string layers =
        R"({"id":"a","fill":"$zeta","stroke":"$alpha"},{"id":"b","fill":"$alpha","color":"x $Beta y"},)"
        R"({"id":"c","fill":"$known"})";
    // A reference inside a longer text counts as well, and one that is not resolved leaves that
    // text as it was. The last row shows an edit made even without a style or reference: a layout
    // lacking "timelines" ends up with an empty list.
    run_apply_cases({
        {"with a style",
         one_panel(layers, R"("timelines":[{"id":"t","tracks":[{"keys":[[0,"$zeta"]]}]}])"),
         R"({"palette":{"known":"#010203"}})",
         {{"panels/0/layers/2/fill", R"("#010203")"}, {"panels/0/layers/1/color", R"("x $Beta y")"}},
         {R"(The layout names "$Beta", which the style does not give.)",
          R"(The layout names "$alpha", which the style does not give.)",
          R"(The layout names "$zeta", which the style does not give.)"},
         {}},
        {"without one",
         one_panel(layers),
         nullptr,
         {},
         {R"(The layout names "$Beta": it is a layout to wear a style, and needs one.)",
          R"(The layout names "$alpha": it is a layout to wear a style, and needs one.)",
          R"(The layout names "$known": it is a layout to wear a style, and needs one.)",
          R"(The layout names "$zeta": it is a layout to wear a style, and needs one.)"},
         {}},
        {"panel members resolve too",
         R"({"panels":[{"id":"hud","tint":"$warm","layers":[]}]})",
         R"({"palette":{"warm":"#ffaa00"}})",
         {{"panels/0/tint", R"("#ffaa00")"}},
         {},
         {}},
        {"no style and no reference",
         one_panel(R"({"id":"a","fill":"#000000"})", R"("x":1)"),
         nullptr,
         {{"timelines", "[]"}, {"panels/0/layers/0", R"({"id":"a","fill":"#000000"})"}},
         {},
         {}},
    });
}

// Copying 100000 numbers into 10000 layers would make a thousand million values from inputs that
// are small by comparison. The budget has to stop the copying on the way, since a check of the
// finished layout would come after the memory was used.
TEST(HudStyleApply, APaletteWornEverywhereRunsIntoTheBudget) {
    std::string palette = "[";
    for (int i = 0; i < 100000; ++i) {
        palette += (i == 0 ? "" : ",") + std::to_string(i % 10);
    }
    palette += "]";
    const PortJson style = parsed(R"({"kind":"hud-style","version":1,"palette":{"big":)" + palette + "}}");
    std::string    layers;
    for (int i = 0; i < 10000; ++i) {
        // The std::string around the literal is needed: the comma choice is a plain character
        // pointer, and two pointers cannot be added.
        layers +=
            (i == 0 ? "" : ",") + std::string(R"({"id":"l)") + std::to_string(i) + R"(","fill":"$big"})";
    }
    PortJson          layout = parsed(one_panel(layers));
    PortHudJoinBudget budget;
    // The layout's own size is spent first because the budget stands for the whole document, not
    // only for what is added; otherwise the comparison with the final size below would not hold.
    // It is an assertion because the rest means nothing if the untouched layout is already too
    // large.
    ASSERT_TRUE(spend_hud_join_budget(budget, hud_json_size(layout)));
    PortHudReport report;
    apply_hud_style(report, layout, &style, budget);
    // One error for the whole run, however many layers were still waiting for the palette value
    // when the budget ran out.
    EXPECT_EQ(report.errors, Texts{std::string(kHudJoinTooLarge)});
    EXPECT_TRUE(budget.exceeded);
    // The counters stay within the limits even after a refusal, so an amount that would overshoot
    // is turned down and not added first.
    EXPECT_LE(budget.values, kHudJoinValueLimit);
    EXPECT_LE(budget.bytes, kHudJoinByteLimit);
    // What the document holds is never more than was spent on it.
    EXPECT_LE(hud_json_size(layout).values, budget.values);
}

// The growth here is in bytes, not in values: the text is 1048576 characters long, and each of
// 1000 layers would turn "a $big b" into 1048580 characters, over a thousand million in all. No
// budget is passed, so the limit has to hold for callers of the shorter form too.
TEST(HudStyleApply, ATextWornInsideOthersRunsIntoTheBudget) {
    const PortJson style = parsed(R"({"palette":{"big":")" + std::string(1 << 20, 'w') + R"("}})");
    std::string    layers;
    for (int i = 0; i < 1000; ++i) {
        layers +=
            (i == 0 ? "" : ",") + std::string(R"({"id":"l)") + std::to_string(i) + R"(","text":"a $big b"})";
    }
    PortJson      layout = parsed(one_panel(layers));
    PortHudReport report;
    apply_hud_style(report, layout, &style);
    EXPECT_EQ(report.errors, Texts{std::string(kHudJoinTooLarge)});
    EXPECT_LE(hud_json_size(layout).bytes, kHudJoinByteLimit);
}

// Each row makes the layout grow in other ways: a new timeline, the built-in panels with their
// assets, looks and entries merged into a layer, palette values that are lists or objects,
// replaced cues. An addition that was not charged would leave the layout larger than the amount
// spent. When the apply step learns a new way to add values, a row for it belongs here.
TEST(HudStyleApply, EverythingTheLayoutGainsIsSpent) {
    struct Case {
        const char* layout;
        const char* style;
    };
    const Case cases[] = {
        {"{}", R"({"timelines":{"n":{"on":"tip.show"}}})"},
        {R"({"panels":[]})", R"({"looks":{"m":{}},"musicPlayer":{"version":1,"materials":{"frame":"m"}}})"},
        {R"({"panels":[]})", R"({"tooltip":{"icons":{"gas":"g"}},"assets":{"g":{"file":"g.png"}}})"},
        {R"({"panels":[{"id":"hud","layers":[{"id":"a","look":"bar","shape":true}]}],"timelines":{}})",
         R"({"palette":{"ink":[1,2,3]},"shape":{"stroke":"$ink"},"looks":{"bar":{"fill":"a $ink b"}},)"
         R"("layers":{"hud.a":{"line":1}},"timelines":{"t":{"on":"game.start","tracks":[{"target":"a","prop":"y"}]}}})"},
        {R"({"timelines":[{"id":"t","tracks":[{"target":"a","prop":"x","keys":[[0,"$c","$e"]]}],"cues":[[0,"$s"]]}]})",
         R"({"palette":{"c":{"r":1}},"easings":{"e":"back"},"sounds":{"s":"beep"},)"
         R"("timelines":{"t":{"cues":[[1,"$s"]],"stops":[1,2],"tracks":[{"target":"b","prop":"y"}]}}})"},
    };
    for (const Case& c : cases) {
        PortJson          layout = parsed(c.layout);
        const PortJson    style  = parsed(c.style);
        PortHudJoinBudget budget;
        ASSERT_TRUE(spend_hud_join_budget(budget, hud_json_size(layout)));
        PortHudReport report;
        apply_hud_style(report, layout, &style, budget);
        // The front of the list is read only when the expectation fails, since the streamed part
        // is evaluated just then, and at that point the list has at least one entry.
        EXPECT_TRUE(report.errors.empty()) << c.style << ": " << report.errors.front();
        // At most, not equal: a value that was charged and later replaced or dropped may leave the
        // total above the final size. The following expectation makes sure that the run was not
        // cut short, which would make this comparison too easy to pass.
        EXPECT_LE(hud_json_size(layout).values, budget.values) << c.layout << " with " << c.style;
        EXPECT_FALSE(budget.exceeded);
    }
}

// The budget starts as exceeded, so no large input is needed. Both calls share the budget and the
// report, and the second must not repeat the message. The fill is still "$c" although the palette
// has that name, which shows that the work stopped before any reference was resolved.
TEST(HudStyleApply, AnExceededBudgetStopsAtOnceAndReportsOnce) {
    PortJson          layout = parsed(one_panel(R"({"id":"a","fill":"$c"})"));
    const PortJson    style  = parsed(R"({"palette":{"c":"#000000"}})");
    PortHudJoinBudget budget;
    budget.exceeded = true;
    PortHudReport report;
    apply_hud_style(report, layout, &style, budget);
    apply_hud_style(report, layout, &style, budget);
    EXPECT_EQ(report.errors, Texts{std::string(kHudJoinTooLarge)});
    EXPECT_EQ(probe(layout, "panels/0/layers/0/fill"), R"("$c")");
}

}  // namespace
