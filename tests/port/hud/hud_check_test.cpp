/*
 * Pins down the checks that HUD layouts and styles go through, and the small JSON helpers beneath
 * them. Most inputs are JSON text turned into values by one parsing helper, then handed to a check
 * that adds its messages to a report. Errors and warnings are compared as whole lists, so wording,
 * order and number all count. The expression tests also watch the store that compiled texts are
 * added to, which must grow only when a text compiles.
 */
#include "port/hud/port_hud_check.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "port/hud/port_hud_material.h"

namespace {

// A text that does not parse marks the test as failed but does not stop it, so the caller still
// gets a value back. The message quotes the text to show which case was at fault.
PortJson parsed(const char* text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

using Texts = std::vector<std::string>;

TEST(HudChecks, StyleLooksDrawTheirMessages) {
    // The list of names is taken from the material table itself, so a new material does not break
    // the expected messages.
    const std::string materials = "Materials: " + hud_material_names() + ".";
    struct Case {
        const char* look;
        Texts       errors;
        Texts       warnings;
    };
    // A null material or cornerStyle passes as if left out, but a null surface is an error. A
    // value that is not a string is quoted as empty, so material 3 reads as no material "". The
    // last case fixes the order: material, surface and cornerStyle come first whatever their place
    // in the text, then the layout's names in the order they stand.
    const Case cases[] = {
        {"[1]", {"looks.panel is not an object."}, {}},
        {R"("steel.brushed")", {"looks.panel is not an object."}, {}},
        {R"({"material":null,"surface":"chrome","fill":"#fff"})", {}, {}},
        {R"({"material":"steel.brushed","cornerStyle":["round","notch","chamfer"]})", {}, {}},
        {R"({"material":3})", {"looks.panel: no material \"\". " + materials}, {}},
        {R"({"material":"Steel.Brushed"})", {"looks.panel: no material \"Steel.Brushed\". " + materials}, {}},
        {R"({"material":""})", {"looks.panel: no material \"\". " + materials}, {}},
        {R"({"surface":""})", {"looks.panel: no surface \"\"."}, {}},
        {R"({"surface":null})", {"looks.panel: no surface \"\"."}, {}},
        {R"({"surface":"metal"})", {"looks.panel: no surface \"metal\"."}, {}},
        {R"({"cornerStyle":["round","bevel"]})",
         {"looks.panel: \"cornerStyle\" is round, chamfer or notch."},
         {}},
        {R"({"cornerStyle":1})", {"looks.panel: \"cornerStyle\" is round, chamfer or notch."}, {}},
        {R"({"cornerStyle":null})", {}, {}},
        {R"({"x":4})",
         {"looks.panel: a style does not place or name things; \"x\" belongs to the layout."},
         {}},
        {R"({"wobbly":1})", {}, {"looks.panel: \"wobbly\" means nothing and is ignored."}},
        {R"({"look":"a","zz":0,"material":"nope","cornerStyle":"bevel","surface":"x","id":"b"})",
         {"looks.panel: no material \"nope\". " + materials, "looks.panel: no surface \"x\".",
          "looks.panel: \"cornerStyle\" is round, chamfer or notch.",
          "looks.panel: a style does not place or name things; \"look\" belongs to the layout.",
          "looks.panel: a style does not place or name things; \"id\" belongs to the layout."},
         {"looks.panel: \"zz\" means nothing and is ignored."}},
    };
    for (const Case& c : cases) {
        // The report is made anew for each case because the check adds to what it is given.
        PortHudReport report;
        check_style_look(report, "looks.panel", parsed(c.look), {});
        EXPECT_EQ(report.errors, c.errors) << c.look;
        EXPECT_EQ(report.warnings, c.warnings) << c.look;
    }
}

TEST(HudChecks, ExtraNamesAreAllowedWithoutAWarning) {
    static constexpr std::string_view kExtra[] = {"wobbly", "sway"};
    PortHudReport                     report;
    // Only the names passed in are excused: "wobbly" and "sway" stay silent while "swing" still
    // draws its warning.
    check_style_look(report, "tooltip", parsed(R"({"wobbly":1,"sway":2,"swing":3})"), kExtra);
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(report.warnings, Texts{"tooltip: \"swing\" means nothing and is ignored."});
}

TEST(HudChecks, BracedTextsMustCompile) {
    PortHudExpr   store;
    PortHudReport report;
    check_hud_expr_value(store, report, "text", json_make_string("Minerals {minerals}"));
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(store.templates.size(), 1u);
    // None of these three is compiled: a text without braces, a number, and a list, even though
    // the list holds a broken expression. The store stays at one template.
    check_hud_expr_value(store, report, "text", json_make_string("no braces"));
    check_hud_expr_value(store, report, "text", json_make_number(4));
    check_hud_expr_value(store, report, "text", parsed(R"(["{1 +}"])"));
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(store.templates.size(), 1u);

    // The expected wording comes from the compiler itself, run on a second store so that the count
    // in the first is not disturbed. A negative result means the text did not compile.
    PortHudExpr other;
    std::string message;
    ASSERT_LT(compile_hud_expr(other, "{1 +}", message), 0);
    ASSERT_FALSE(message.empty());
    check_hud_expr_value(store, report, "panel \"top\" text", json_make_string("{1 +}"));
    EXPECT_EQ(report.errors, Texts{"panel \"top\" text: " + message + " in {1 +}"});
    // The failed text must leave nothing behind in the store.
    EXPECT_EQ(store.templates.size(), 1u);
}

TEST(HudChecks, ValueTests) {
    struct Case {
        const char* value;
        size_t      n;
        bool        numbers;
        bool        present;
    };
    // The length must match exactly and each element must be a number of 0 or more, so [1,-2,3]
    // fails. An empty list passes for length 0, but an empty object does not. Only null counts as
    // absent; 0, false and "" are present.
    const Case cases[] = {
        {"[1,2,3]", 3, true, true},      {"[1,-2,3]", 3, false, true}, {"[1,2]", 3, false, true},
        {"[1,\"2\",3]", 3, false, true}, {"[0,0.5]", 2, true, true},   {"[]", 0, true, true},
        {"{}", 0, false, true},          {"null", 0, false, false},    {"0", 1, false, true},
        {"false", 0, false, true},       {"\"\"", 0, false, true},
    };
    for (const Case& c : cases) {
        PortJson value = parsed(c.value);
        EXPECT_EQ(is_number_array(value, c.n), c.numbers) << c.value;
        EXPECT_EQ(json_present(value), c.present) << c.value;
    }
    PortJson with_nan           = parsed("[1]");
    // JSON text has no way to write NaN, so it is put into the parsed value by hand.
    with_nan.elements[0].number = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(is_number_array(with_nan, 1));
    EXPECT_FALSE(json_present(PortJson()));
    // An opening brace alone marks a text as an expression, even when it is never closed.
    EXPECT_TRUE(has_hud_expr("a {b"));
    EXPECT_FALSE(has_hud_expr("a }b"));
}

TEST(HudChecks, MergingSetsEachMemberOverTheTarget) {
    struct Case {
        const char* target;
        const char* source;
        const char* merged;
    };
    // In the first case only the first "a" becomes 9, the repeated one keeps its 3, and "c" goes
    // to the end. A target that is no object is replaced by one, while a source that is no object
    // changes nothing. Members are replaced and not merged deeper, and a repeated source member is
    // applied in turn, so the last "a" leaves 5.
    const Case cases[] = {
        {R"({"a":1,"b":2,"a":3})", R"({"a":9,"c":[1]})", R"({"a":9,"b":2,"a":3,"c":[1]})"},
        {"[1,2]", R"({"a":1})", R"({"a":1})"},
        {"7", "{}", "{}"},
        {R"({"a":1})", "[1]", R"({"a":1})"},
        {R"({"a":1})", "null", R"({"a":1})"},
        {R"({"a":1})", R"({"a":{"b":2},"a":5})", R"({"a":5})"},
    };
    for (const Case& c : cases) {
        PortJson target = parsed(c.target);
        json_merge_object(target, parsed(c.source));
        EXPECT_EQ(json_write(target), c.merged) << c.target << " + " << c.source;
    }
    // A source inside the target is taken whole first.
    PortJson nested = parsed(R"({"inner":{"a":1,"inner":2}})");
    // Setting "inner" overwrites the very object being read from. The result keeps "inner" in its
    // first place, now 2, with "a" added after it.
    json_merge_object(nested, json_member(nested, "inner"));
    EXPECT_EQ(json_write(nested), R"({"inner":2,"a":1})");
}

}  // namespace
