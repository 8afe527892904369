#include "port/hud/port_hud_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

PortJson parsed(const char* text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

TEST(HudJsonReferences, ReferencesResolveAgainstThePalette) {
    const PortJson palette =
        parsed(R"({"a":"#102030","n":3,"o":{"x":1,"y":[2]},"z":null,"t":true,"q":"$a"})");
    struct Case {
        const char* value;       // JSON text of the value resolved
        const char* resolved;    // JSON text of the result
        const char* unresolved;  // the unresolved set joined with blanks
    };
    const Case cases[] = {
        {R"("$a")", R"("#102030")", ""},
        {R"("2px $a solid")", R"("2px #102030 solid")", ""},
        {R"("$b")", R"("$b")", "$b"},
        {R"("$")", R"("$")", ""},
        {R"("$1")", R"("$1")", ""},
        {R"("cost $ 5 $")", R"("cost $ 5 $")", ""},
        {R"("$o")", R"({"x":1,"y":[2]})", ""},
        {R"("$z")", "null", ""},
        {R"("$n")", "3", ""},
        {R"("w $n px, $t!")", R"("w 3 px, true!")", ""},
        {R"("[$o]")", R"("[{\"x\":1,\"y\":[2]}]")", ""},
        {R"("at $z.")", R"("at $z.")", "$z."},
        {R"("$a-b")", R"("$a-b")", "$a-b"},
        {R"("$q")", R"("$a")", ""},
        {R"("$$a")", R"("$#102030")", ""},
        {R"({"$a":["$a",{"m":"x$a"}],"k":7})", R"({"$a":["#102030",{"m":"x#102030"}],"k":7})", ""},
        {"12.5", "12.5", ""},
        {"false", "false", ""},
    };
    for (const Case& c : cases) {
        std::set<std::string> unresolved;
        PortJson              result = resolve_hud_references(parsed(c.value), palette, unresolved);
        EXPECT_EQ(json_write(result), c.resolved) << c.value;
        std::string joined;
        for (const std::string& text : unresolved) {
            joined += (joined.empty() ? "" : " ") + text;
        }
        EXPECT_EQ(joined, c.unresolved) << c.value;
    }
}

TEST(HudJsonReferences, UnresolvedReferencesAreKeptOnceInByteOrder) {
    std::set<std::string> unresolved = {"$kept"};
    PortJson              palette    = parsed(R"({"known":"#fff"})");
    resolve_hud_references(parsed(R"(["$zeta","$Beta","x $alpha y $known","$b",{"m":"$b"},"$zeta"])"),
                           palette, unresolved);
    EXPECT_EQ(std::vector<std::string>(unresolved.begin(), unresolved.end()),
              (std::vector<std::string>{"$Beta", "$alpha", "$b", "$kept", "$zeta"}));
    // A palette that is no object resolves nothing.
    std::set<std::string> none;
    EXPECT_EQ(json_write(resolve_hud_references(parsed(R"("$known")"), parsed("[1]"), none)), R"("$known")");
    EXPECT_EQ(none, (std::set<std::string>{"$known"}));
}

TEST(HudJsonReferences, WhatCountsAsAReference) {
    struct Case {
        const char* text;
        bool        reference;
    };
    const Case cases[] = {
        {"$a", true},   {"$accent.hot-2_b", true}, {"$Z9", true},  {"$", false}, {"$1", false},
        {"$_a", false}, {"$a b", false},           {"a$b", false}, {"", false},  {"$a$", false},
        {"$a/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_hud_reference(c.text), c.reference) << c.text;
    }
}

TEST(HudJsonEdits, SetRemoveAndFindMembersByName) {
    PortJson doubled = parsed(R"({"a":1,"b":2,"a":3})");
    json_set_member(doubled, "a", json_make_number(9));
    EXPECT_EQ(json_write(doubled), R"({"a":9,"b":2,"a":3})");
    json_set_member(doubled, "c", json_make_string("x"));
    EXPECT_EQ(json_write(doubled), R"({"a":9,"b":2,"a":3,"c":"x"})");
    // A value that lies inside the target is taken whole before the target changes.
    json_set_member(doubled, "b", doubled);
    EXPECT_EQ(json_write(doubled), R"({"a":9,"b":{"a":9,"b":2,"a":3,"c":"x"},"a":3,"c":"x"})");
    json_set_member(doubled, "a", *json_member_ptr(doubled, "b"));
    EXPECT_EQ(json_write(json_member(doubled, "a")), R"({"a":9,"b":2,"a":3,"c":"x"})");
    json_remove_member(doubled, "a");
    EXPECT_EQ(json_write(doubled), R"({"b":{"a":9,"b":2,"a":3,"c":"x"},"c":"x"})");

    PortJson list = parsed("[1]");
    json_set_member(list, "a", json_make_number(1));
    json_remove_member(list, "a");
    EXPECT_EQ(json_write(list), "[1]");
    EXPECT_EQ(json_member_ptr(list, "a"), nullptr);

    PortJson object = json_make_object();
    EXPECT_EQ(json_member_ptr(object, "a"), nullptr);
    json_set_member(object, "a", json_make_number(1));
    ASSERT_NE(json_member_ptr(object, "a"), nullptr);
    json_member_ptr(object, "a")->number = 4;
    EXPECT_EQ(json_write(object), R"({"a":4})");
}

TEST(HudJsonValues, TruthFinitenessAndTexts) {
    PortJson absent;
    PortJson nan = json_make_number(std::numeric_limits<double>::quiet_NaN());
    PortJson inf = json_make_number(std::numeric_limits<double>::infinity());
    struct Case {
        const char*     name;
        const PortJson& value;
        bool            truthy;
        bool            finite;
        const char*     text;
    };
    const PortJson values[] = {parsed("-0"),   parsed("0"),         parsed("2.5"),       parsed("[]"),
                               parsed("{}"),   parsed("\"false\""), parsed("\"\""),      parsed("null"),
                               parsed("true"), parsed("false"),     parsed(R"([1,"a"])")};
    const Case     cases[]  = {
             {"-0", values[0], false, true, "0"},
             {"0", values[1], false, true, "0"},
             {"2.5", values[2], true, true, "2.5"},
             {"[]", values[3], true, false, "[]"},
             {"{}", values[4], true, false, "{}"},
             {"\"false\"", values[5], true, false, "false"},
             {"\"\"", values[6], false, false, ""},
             {"null", values[7], false, false, "null"},
             {"true", values[8], true, false, "true"},
             {"false", values[9], false, false, "false"},
             {"array", values[10], true, false, R"([1,"a"])"},
             {"absent", absent, false, false, "null"},
             {"NaN", nan, false, false, "nan"},
             {"infinity", inf, true, false, "inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_truthy(c.value), c.truthy) << c.name;
        EXPECT_EQ(json_is_finite_number(c.value), c.finite) << c.name;
        EXPECT_EQ(json_value_text(c.value), c.text) << c.name;
    }
    EXPECT_EQ(quote_hud_text("say \"hi\"\\"), "\"say \"hi\"\\\"");
    EXPECT_EQ(quote_hud_text(""), "\"\"");
}

TEST(HudJsonValues, NumberTexts) {
    struct Case {
        double      number;
        const char* text;
    };
    const Case cases[] = {
        {3, "3"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {-7, "-7"},
        {1e15, "1e+15"},
        {999999999999999, "999999999999999"},
        {-999999999999999, "-999999999999999"},
        {1.0 / 3.0, "0.333333333333333"},
        {1e300, "1e+300"},
        {1e-7, "1e-07"},
        {123456.75, "123456.75"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hud_json_number_text(c.number), c.text) << c.text;
    }
}

TEST(HudJsonValues, TextPhases) {
    EXPECT_EQ(hud_text_phase(""), 0.0f);
    EXPECT_EQ(hud_text_phase("a"), 97.0f / 7.0f);
    EXPECT_EQ(hud_text_phase("hello world"), 52.0f / 7.0f);
    // This text's sum wraps to the lowest 32-bit number: the remainder keeps the sign.
    EXPECT_EQ(hud_text_phase("polygenelubricants"), -648.0f / 7.0f);
    EXPECT_EQ(hud_text_phase("\xff\xfe"), static_cast<float>((255 * 31 + 254) % 1000) / 7.0f);
    EXPECT_EQ(hud_text_phase("panel.minimap"), hud_text_phase(std::string("panel.") + "minimap"));
}

TEST(HudReport, ErrorsAndWarningsAreKeptApartInOrder) {
    PortHudReport report;
    report_hud_error(report, "first");
    report_hud_warning(report, "careful");
    report_hud_error(report, std::string("sec") + "ond");
    EXPECT_EQ(report.errors, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(report.warnings, (std::vector<std::string>{"careful"}));
}

}  // namespace

namespace {

TEST(HudJoinBudget, SizesCountEveryValueAndEveryTextByte) {
    struct Case {
        const char* value;
        size_t      values;
        size_t      bytes;
    };
    const Case cases[] = {
        {"null", 1, 0},
        {R"("abc")", 1, 3},
        {"[1,[2,[3]]]", 6, 0},
        {R"({"ab":{"c":"de"},"f":[]})", 4, 6},
    };
    for (const Case& c : cases) {
        const PortHudJsonSize size = hud_json_size(parsed(c.value));
        EXPECT_EQ(size.values, c.values) << c.value;
        EXPECT_EQ(size.bytes, c.bytes) << c.value;
    }
    EXPECT_EQ(hud_json_size(json_absent()).values, 0u);
}

TEST(HudJoinBudget, ASpendPastALimitAddsNothingAndEveryLaterOneFails) {
    PortHudJoinBudget budget;
    budget.value_limit = 10;
    budget.byte_limit  = 100;
    EXPECT_TRUE(spend_hud_join_budget(budget, {10, 0}));
    EXPECT_FALSE(spend_hud_join_budget(budget, {1, 0}));
    EXPECT_EQ(budget.values, 10u);
    EXPECT_TRUE(budget.exceeded);
    EXPECT_FALSE(spend_hud_join_budget(budget, {0, 0})) << "exceeded stays exceeded";

    PortHudJoinBudget bytes;
    bytes.byte_limit = 100;
    EXPECT_FALSE(spend_hud_join_budget(bytes, {0, 101}));
    EXPECT_EQ(bytes.bytes, 0u);

    PortHudReport report;
    report_hud_join_overrun(report, budget);
    report_hud_join_overrun(report, budget);
    EXPECT_EQ(report.errors, std::vector<std::string>{std::string(kHudJoinTooLarge)});
}

TEST(HudJoinBudget, ResolvingStopsCopyingOnceTheBudgetRunsOut) {
    const PortJson palette = parsed(R"({"big":[1,2,3,4,5,6,7,8,9],"word":"abcdefghij"})");
    struct Case {
        const char* value;
        size_t      value_limit;
        size_t      byte_limit;
        const char* resolved;
        bool        exceeded;
    };
    const Case cases[] = {
        {R"(["$big","$big"])", 20, 100, R"([[1,2,3,4,5,6,7,8,9],[1,2,3,4,5,6,7,8,9]])", false},
        {R"(["$big","$big","$big"])", 20, 100, R"([[1,2,3,4,5,6,7,8,9],[1,2,3,4,5,6,7,8,9],"$big"])", true},
        {R"(["$big","$word"])", 10, 100, R"([[1,2,3,4,5,6,7,8,9],"$word"])", true},
        {R"(["x $word","y $word"])", 10, 15, R"(["x abcdefghij","y $word"])", true},
        // Written into a longer text, a value that is no text is spent at the most its JSON form can take.
        {R"("x $big")", 10, 200, R"("x $big")", true},
        {R"("x $big")", 10, 300, R"("x [1,2,3,4,5,6,7,8,9]")", false},
    };
    for (const Case& c : cases) {
        PortHudJoinBudget budget;
        budget.value_limit = c.value_limit;
        budget.byte_limit  = c.byte_limit;
        std::set<std::string> unresolved;
        const PortJson resolved = resolve_hud_references(parsed(c.value), palette, unresolved, &budget);
        EXPECT_EQ(json_write(resolved), c.resolved) << c.value;
        EXPECT_EQ(budget.exceeded, c.exceeded) << c.value;
        EXPECT_TRUE(unresolved.empty()) << c.value << ": a refused copy is no unresolved name";
        EXPECT_LE(budget.values, c.value_limit) << c.value;
        EXPECT_LE(budget.bytes, c.byte_limit) << c.value;
    }
}

}  // namespace
