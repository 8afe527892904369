/*
 * Compiles the texts of HUD designs, which may hold expressions in braces, and evaluates them
 * against a table of values. A test compiles a text into a store, gets back an index or -1 with a
 * message, and evaluates that index with a table in which each name has its slot. The tables of
 * cases fix the language itself: its operators, its conversions between texts, numbers and
 * booleans, and its exact messages. Further tests cover the binding of names to slots, the limit
 * on nesting and the printing of numbers.
 */
#include "port/hud/port_hud_expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The registry of mode keys is process-wide; every test here leaves it empty for the next one.
class HudExpr : public ::testing::Test {
protected:
    // Clears the keys before the test as well, because other code in the same process that
    // compiles a design may have registered some.
    void SetUp() override { reset_hud_mode_keys(); }
    void TearDown() override { reset_hud_mode_keys(); }
};

// Fills one slot and leaves the rest at their default, which reads as the number 0. The slot must
// be one of the fixed ones, since the table has no room for mode keys.
std::vector<PortHudValue> table_with(int slot, PortHudValue value) {
    std::vector<PortHudValue> table(kHudFixedSlots);
    table[static_cast<size_t>(slot)] = std::move(value);
    return table;
}

// Sets no kind, because a new value is already a number.
PortHudValue number(double n) {
    PortHudValue value;
    value.number = n;
    return value;
}

PortHudValue text(const char* t) {
    PortHudValue value;
    value.kind = kHudText;
    value.text = t;
    return value;
}

// What a case expects: a value of a kind, or the exact message of a failed compile.
struct Expected {
    const char* text;
    int32_t     kind;     // -1: the compile fails with `message`
    double      number;   // for numbers (NaN compares as NaN)
    bool        flag;     // for booleans
    // Serves two purposes, so a case that yields a text has its expected result here although
    // nothing failed.
    const char* message;  // the text for texts, the message for failures
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(HudExpr, TextsCompileAndEvaluateOrFailWithTheirExactMessage) {
    // Some of the less obvious rules: "1.2.3" reads as 1.2 with .3 left over, which the message
    // prints as 0.3. Halves round upwards, so -2.5 gives -2. Dividing by 0, or by a text that is
    // no number, gives 0. Two texts compare by their characters, so '10' < '9' holds, but with one
    // number both sides are numbers and '10' < 9 does not. In 1 < 2 < 1 the first result counts as
    // 1, and 1 < 1 is false. A brace without its partner is plain text.
    const Expected cases[] = {
        {"{1.}", kHudNumber, 1, false, ""},
        {"{.5}", kHudNumber, 0.5, false, ""},
        {"{1.2.3}", -1, 0, false, "unexpected \"0.3\""},
        {"{'it''s'}", -1, 0, false, "unexpected \"s\""},
        {"{'a' + 'b'}", kHudText, 0, false, "ab"},
        {"{'2' + 3}", kHudText, 0, false, "23"},
        {"{2 + 3}", kHudNumber, 5, false, ""},
        {"{true}", -1, 0, false, "no name \"true\""},
        {"{10 / 0}", kHudNumber, 0, false, ""},
        {"{round(2.5)}", kHudNumber, 3, false, ""},
        {"{round(-2.5)}", kHudNumber, -2, false, ""},
        {"{round()}", kHudNumber, kNaN, false, ""},
        {"{min()}", kHudNumber, kInf, false, ""},
        {"{max()}", kHudNumber, -kInf, false, ""},
        {"{min(3, 'x', 1, 2)}", kHudNumber, 1, false, ""},
        {"{'abc' < 'abd'}", kHudBoolean, 0, true, ""},
        {"{'10' < '9'}", kHudBoolean, 0, true, ""},
        {"{'10' < 9}", kHudBoolean, 0, false, ""},
        {"{'ab' < 'abc'}", kHudBoolean, 0, true, ""},
        {"{'x' == 'x'}", kHudBoolean, 0, true, ""},
        {"{'x' == 0}", kHudBoolean, 0, false, ""},
        {"{'' == 0}", kHudBoolean, 0, true, ""},
        {"{'x' != 'x' + ''}", kHudBoolean, 0, false, ""},
        {"{'q' - 1 != 'q' - 1}", kHudBoolean, 0, true, ""},
        {"{3 >= 3}", kHudBoolean, 0, true, ""},
        {"{2 <= 1}", kHudBoolean, 0, false, ""},
        {"{1 < 2 < 1}", kHudBoolean, 0, false, ""},
        {"{1 ? 2 : 3 : 4}", -1, 0, false, "unexpected \":\""},
        {"{0 ? 1 : 0 ? 2 : 3}", kHudNumber, 3, false, ""},
        {"{'' ? 1 : 2}", kHudNumber, 2, false, ""},
        {"{1 ? 2}", -1, 0, false, "expected \":\""},
        {"{(1 + 2}", -1, 0, false, "expected \")\""},
        {"{min(1, 2}", -1, 0, false, "expected \")\""},
        {"{1 +}", -1, 0, false, "ends too soon"},
        {"{}", -1, 0, false, "ends too soon"},
        {"{foo(1)}", -1, 0, false, "no function \"foo\"; there are min, max and round"},
        {"{min}", -1, 0, false, "no name \"min\""},
        {"{1 & 2}", -1, 0, false, "cannot read \"& 2\""},
        {"{'open}", -1, 0, false, "cannot read \"'open\""},
        {"{+1}", -1, 0, false, "unexpected \"+\""},
        {"{1e5}", -1, 0, false, "unexpected \"e5\""},
        {"{3 - -2}", kHudNumber, 5, false, ""},
        {"{2 * -3}", kHudNumber, -6, false, ""},
        {"{(2 + 4) / 4}", kHudNumber, 1.5, false, ""},
        // Texts and booleans inside arithmetic read as their numbers.
        {"{6 / '2'}", kHudNumber, 3, false, ""},
        {"{'6' / 'x'}", kHudNumber, 0, false, ""},
        {"{-' 3 '}", kHudNumber, -3, false, ""},
        {"{(1 < 2) * 5 - (1 > 2)}", kHudNumber, 5, false, ""},
        {"{round('2.5') + max(1 < 2, 0)}", kHudNumber, 4, false, ""},
        {"{'a' * 2 == 'a' * 2}", kHudBoolean, 0, false, ""},
        {"{true_}", -1, 0, false, "no name \"true_\""},
        {"{mode.}", -1, 0, false, "cannot read \".\""},
        {"a{b", kHudText, 0, false, "a{b"},
        {"x } y", kHudText, 0, false, "x } y"},
        {"", kHudText, 0, false, ""},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.text);
        // A store for each case, so that the check for an empty one after a failure is not
        // disturbed by earlier cases.
        PortHudExpr store;
        std::string message;
        int         index = compile_hud_expr(store, c.text, message);
        if (c.kind < 0) {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(message, c.message);
            // A failed compile must leave nothing behind in the store, not even a part of the
            // text.
            EXPECT_TRUE(store.templates.empty());
            continue;
        }
        ASSERT_GE(index, 0) << message;
        // A table of default values is enough, as no case that compiles uses a name.
        PortHudValue value = eval_hud_template(store, index, std::vector<PortHudValue>(kHudFixedSlots));
        EXPECT_EQ(value.kind, c.kind);
        if (c.kind == kHudNumber) {
            // NaN is not equal to itself, so EXPECT_EQ would fail even for the right result.
            if (std::isnan(c.number)) {
                EXPECT_TRUE(std::isnan(value.number)) << value.number;
            } else {
                EXPECT_EQ(value.number, c.number);
            }
        } else if (c.kind == kHudBoolean) {
            EXPECT_EQ(value.flag, c.flag);
        } else {
            EXPECT_EQ(value.text, c.message);
        }
    }
}

// Text around an expression turns the whole into a text, where numbers are rounded to two decimals
// for display: 1 / 3 shows as 0.33. An expression that is the whole template keeps its kind and
// its full precision.
TEST_F(HudExpr, TemplatesJoinDisplayTextsWhileAnExpressionAloneKeepsItsNumber) {
    std::vector<PortHudValue> table = table_with(hud_name_slot("unit.hp"), number(1));
    table[0]                        = number(50);  // minerals
    struct Case {
        const char* text;
        const char* shown;
    } const cases[] = {
        {"HP {unit.hp / 3}", "HP 0.33"},
        {"{{minerals}}", "{50}"},
        {"{a{minerals}", "{a50"},
        {"{minerals}/{minerals * 2} left", "50/100 left"},
        {"is {1 < 2}, {1 > 2}", "is yes, no"},
        {"{round()} and {1 / 3 * 3}", "NaN and 1"},
        {"{-0.001} {2.666}", "0 2.67"},
        {"n {1000000000000000}", "n 1e+15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortHudExpr store;
        std::string message;
        int         index = compile_hud_expr(store, c.text, message);
        ASSERT_GE(index, 0) << message;
        PortHudValue value = eval_hud_template(store, index, table);
        EXPECT_EQ(value.kind, kHudText);
        EXPECT_EQ(value.text, c.shown);
    }
    PortHudExpr  store;
    std::string  message;
    int          alone = compile_hud_expr(store, "{unit.hp / 3}", message);
    PortHudValue kept  = eval_hud_template(store, alone, table);
    EXPECT_EQ(kept.kind, kHudNumber);
    EXPECT_DOUBLE_EQ(kept.number, 1.0 / 3.0);
    // An index past the last template, or -1 from a failed compile, evaluates to a plain number
    // instead of reading outside the store.
    EXPECT_EQ(eval_hud_template(store, alone + 1, table).number, 0.0);
    EXPECT_EQ(eval_hud_template(store, -1, table).kind, kHudNumber);
}

TEST_F(HudExpr, NamesBindToFixedSlotsAndModeKeysToOneRegistryOf256) {
    EXPECT_EQ(hud_name_slot("minerals"), 0);
    EXPECT_EQ(hud_name_slot("replay.live"), 43);
    // The ten group counts lie in a row, so a group's slot is 44 plus its number: 44 + 9 = 53 for
    // the last.
    EXPECT_EQ(hud_name_slot("group.0.count"), 44);
    EXPECT_EQ(hud_name_slot("group.9.count"), 53);
    // Names are matched with their case, and a mode name needs something after the dot.
    EXPECT_EQ(hud_name_slot("Minerals"), -1);
    EXPECT_EQ(hud_name_slot("mode."), -1);
    // A mode key gets the next free slot the first time it is asked for, so even this lookup
    // registers it. Asking again gives the same slot.
    EXPECT_EQ(hud_name_slot("mode.score"), kHudModeSlotBase);
    EXPECT_EQ(hud_name_slot("mode.wave"), kHudModeSlotBase + 1);
    EXPECT_EQ(hud_name_slot("mode.score"), kHudModeSlotBase);

    // A design compiled later sees the slots an earlier one registered; past the table's end a name reads 0.
    PortHudExpr first;
    PortHudExpr second;
    std::string message;
    int         a = compile_hud_expr(first, "{mode.wave}", message);
    // Compiling this registers mode.fresh as the third key, at kHudModeSlotBase + 2.
    int         b = compile_hud_expr(second, "{mode.wave + mode.fresh}", message);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Has room for the first two mode keys only. The slot of mode.fresh lies just past the end and
    // reads as 0, so the sum below is 7 + 0.
    std::vector<PortHudValue> table(kHudModeSlotBase + 2);
    table[kHudModeSlotBase + 1] = number(7);
    EXPECT_EQ(eval_hud_template(first, a, table).number, 7);
    EXPECT_EQ(eval_hud_template(second, b, table).number, 7);

    while (hud_mode_keys().size() < static_cast<size_t>(kHudMaxModeKeys)) {
        // Three keys are registered by now, so the loop begins with mode.k3; using the size as the
        // number makes each name new. The assertion matters for the loop too: if a key were turned
        // down, the size would stop growing and the loop would not end.
        ASSERT_GE(hud_name_slot("mode.k" + std::to_string(hud_mode_keys().size())), 0);
    }
    EXPECT_EQ(hud_name_slot("mode.score"), kHudModeSlotBase);
    PortHudExpr full;
    // With the registry full a new key fails like an unknown name, while keys already in it, such
    // as mode.score above, still find their slots.
    EXPECT_EQ(compile_hud_expr(full, "{mode.one_more}", message), -1);
    EXPECT_EQ(message, "no name \"mode.one_more\"");
    EXPECT_EQ(hud_mode_keys().size(), static_cast<size_t>(kHudMaxModeKeys));
}

// Signs, parentheses, conditions, calls and long sums all count against a limit. It is checked
// from both sides: kHudMaxNesting signs compile and one more does not, while a sum of 1001 terms
// is still well within what is allowed.
TEST_F(HudExpr, DeepNestingFailsWithItsMessageInsteadOfExhaustingTheStack) {
    struct Case {
        std::string text;
        bool        compiles;
    };
    auto repeated = [](const char* part, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            out += part;
        }
        return out;
    };
    const Case cases[] = {
        {"{" + repeated("-", 100000) + "1}", false},
        {"{" + repeated("(", 100000) + "1" + repeated(")", 100000) + "}", false},
        {"{" + repeated("1 ? 1 : ", 100000) + "1}", false},
        {"{" + repeated("min(", 100000) + "1" + repeated(")", 100000) + "}", false},
        {"{" + repeated("1 + ", 100000) + "1}", false},
        {"{" + repeated("-", kHudMaxNesting) + "1}", true},
        {"{" + repeated("-", kHudMaxNesting + 1) + "1}", false},
        {"{" + repeated("(", kHudMaxNesting) + "2" + repeated(")", kHudMaxNesting) + "}", true},
        {"{" + repeated("1 + ", 1000) + "1}", true},
    };
    for (const Case& c : cases) {
        // The texts run to hundreds of thousands of bytes, so a failure shows only the start and
        // the length.
        SCOPED_TRACE(c.text.substr(0, 40) + "... of " + std::to_string(c.text.size()));
        PortHudExpr store;
        std::string message;
        int         index = compile_hud_expr(store, c.text, message);
        if (!c.compiles) {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(message, "nests too deep");
            continue;
        }
        ASSERT_GE(index, 0) << message;
        // Evaluating matters as much as compiling here, since a text that is let through must also
        // be worked out without running out of stack. The table can be empty because no case uses
        // a name.
        PortHudValue value = eval_hud_template(store, index, {});
        EXPECT_EQ(value.kind, kHudNumber);
        // Each result is 1, -1, 2 or 1001, so a check against 0 fits them all, whether
        // kHudMaxNesting is odd or even.
        EXPECT_NE(value.number, 0.0);
    }
}

// The excerpt in the message holds at most 12 bytes and ends earlier if a character would be cut.
// In the second case "&abcdefghij" takes 11 bytes and the next character needs two, so it is left
// out; in the third, 10 + 2 is exactly 12 and it stays. In the last, the quote and three
// characters of 3 bytes make 10, and a fourth would end at 13. In new cases, note that a hex
// escape swallows any hex digit that follows it.
TEST_F(HudExpr, CannotReadQuotesTwelveBytesWithoutCuttingAUtf8Character) {
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"{&abcdefghijklmnop}", "cannot read \"&abcdefghijk\""},
        // "é" (2 bytes) would straddle the 12th byte: the excerpt stops before it.
        {"{&abcdefghij\xC3\xA9xyz}", "cannot read \"&abcdefghij\""},
        {"{&abcdefghi\xC3\xA9xyz}", "cannot read \"&abcdefghi\xC3\xA9\""},
        // A 4-byte character from the 10th byte.
        {"{&abcdefgh\xF0\x9F\x98\x80}", "cannot read \"&abcdefgh\""},
        {"{\"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC}",
         "cannot read \"\"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortHudExpr store;
        std::string message;
        EXPECT_EQ(compile_hud_expr(store, c.text, message), -1);
        EXPECT_EQ(message, c.message);
    }
}

// The whole text must be a number, with blanks allowed around it, or the result is NaN; an empty
// or blank text is 0. Hex and exponents are read here, although an expression does not accept 1e5
// as a literal.
TEST_F(HudExpr, TextsReadAsNumbersInTheClassicFormsOnly) {
    struct Case {
        const char* text;
        double      number;
    } const cases[] = {
        {"", 0},         {"   ", 0},    {"12", 12},   {" 12 \t", 12}, {"1.5", 1.5}, {"-2", -2},
        {"12abc", kNaN}, {"1,5", kNaN}, {"0x10", 16}, {"1e3", 1000},  {"x", kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double read = hud_value_number(text(c.text));
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(read)) << read;
        } else {
            EXPECT_EQ(read, c.number);
        }
    }
    PortHudValue nul = text("5");
    // The zero byte is part of the std::string but would end a C string. Getting NaN shows that
    // the full length is looked at and not just the "5" before it.
    nul.text.push_back('\0');
    EXPECT_TRUE(std::isnan(hud_value_number(nul)));
    PortHudValue yes;
    yes.kind = kHudBoolean;
    yes.flag = true;
    EXPECT_EQ(hud_value_number(yes), 1.0);
}

// Whole numbers below 1e15 print all their digits; from there on, and for fractions, 15
// significant digits are used. So 999999999999999 stays as it is and 1e15 becomes 1e+15.
TEST_F(HudExpr, NumbersPrintWholeBelowTheLimitAndWithFifteenDigitsOtherwise) {
    struct Case {
        double      number;
        const char* printed;
    } const cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-12, "-12"},
        {0.5, "0.5"},
        {1.0 / 3, "0.333333333333333"},
        {999999999999999, "999999999999999"},
        {1e15, "1e+15"},
        {kNaN, "NaN"},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_hud_number(c.number), c.printed) << c.number;
    }
    // hud_value_text() gives the display form with its two decimals, so 2.004 becomes 2, while
    // format_hud_number() above does no such rounding.
    PortHudValue shown = number(2.004);
    EXPECT_EQ(hud_value_text(shown), "2");
    PortHudValue word = text("velkar");
    EXPECT_EQ(hud_value_text(word), "velkar");
}

}  // namespace
