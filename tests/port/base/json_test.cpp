#include "port/base/port_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/numbers.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

std::string nested_arrays(int depth, const std::string& inner) {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

// Spaces put behind a number: the reader takes a short number from whole words where the text leaves room
// for them behind it, and reads it byte by byte near the end, so numbers are read both ways.
const std::string kRoomBehind(40, ' ');

std::string bytes_of(const std::string& text) {
    std::string out;
    char        buffer[4];
    for (unsigned char b : text) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.append(buffer);
    }
    return out;
}

TEST(Json, MalformedTextsNameTheFaultAndItsByte) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "not a value at byte 0"},
        {" \t\r\n ", "not a value at byte 5"},
        {"\xEF\xBB\xBF  ", "not a value at byte 2"},
        {"[1 2]", "an array not closed at byte 3"},
        {"[1,]", "not a value at byte 3"},
        {"{\"a\" 1}", "a member without a colon at byte 6"},
        {"{\"a\":1,}", "a member without a name at byte 7"},
        {"{\"a\":1 \"b\":2}", "an object not closed at byte 7"},
        {"{\"a\":1", "an object not closed at byte 6"},
        {"[1", "an array not closed at byte 2"},
        {"nul", "an unknown word at byte 0"},
        {"[tru]", "an unknown word at byte 1"},
        {"nullx", "text after the value at byte 4"},
        {"1 2", "text after the value at byte 2"},
        {"-", "not a value at byte 0"},
        {"+1", "not a value at byte 0"},
        {".5", "not a value at byte 0"},
        {"[-a]", "not a value at byte 1"},
        {"\"abc", "a string not closed at byte 5"},
        {"\"a\tb\"", "a string not closed at byte 3"},
        {"\"a\\qb\"", "a bad escape at byte 4"},
        {"\"a\\", "a bad escape at byte 4"},
        {"\"\\u12g4\"", "a bad \\u escape at byte 5"},
        {"\"\\ud83d\\u00zz\"", "a bad \\u escape at byte 11"},
        {"{1:2}", "a member without a name at byte 1"},
        {"\xEF\xBB\xBF[1 2]", "an array not closed at byte 3"},
        {nested_arrays(65, "1"), "too deep at byte 65"},
    };
    for (const Case& c : cases) {
        PortJson    value;
        std::string error;
        EXPECT_FALSE(json_parse(c.text, value, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(Json, WellFormedTextsReadAndWriteBackCompact) {
    struct Case {
        std::string text;
        const char* written;
    } cases[] = {
        {"null", "null"},
        {" true ", "true"},
        {"false", "false"},
        {"0", "0"},
        {"-12", "-12"},
        {"100", "100"},
        {"0.5", "0.5"},
        {"0.1", "0.10000000000000001"},
        {"1e3", "1000"},
        {"1.5E-3", "0.0015"},
        {"0x10", "16"},
        {"007", "7"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"[ 1 , [ ] , { } ]", "[1,[],{}]"},
        {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},
        {"{ \"k\" : [true, null, \"x\"] }", "{\"k\":[true,null,\"x\"]}"},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\\"\\\\/\\u0008\\u000c\\u000a\\u000d\\u0009\""},
        {"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
        {nested_arrays(65, ""), nullptr},
        {nested_arrays(64, "{}"), nullptr},
    };
    for (const Case& c : cases) {
        PortJson    value;
        std::string error;
        ASSERT_TRUE(json_parse(c.text, value, &error)) << c.text << ": " << error;
        EXPECT_TRUE(error.empty());
        if (c.written) {
            EXPECT_EQ(json_write(value), c.written) << c.text;
        } else {
            EXPECT_EQ(json_write(value), c.text);
        }
    }
}

TEST(Json, NumbersFollowTheStandardConversion) {
    struct Case {
        const char* text;
        double      number;
        const char* error;  // nullptr: the whole text is the number
    } cases[] = {
        {"16", 16, nullptr},
        {"0x10", 16, nullptr},
        {"-0x10", -16, nullptr},
        {"1.", 1, nullptr},
        {"1e", 1, "text after the value at byte 1"},
        {"1e+", 1, "text after the value at byte 1"},
        {"1e400", std::numeric_limits<double>::infinity(), nullptr},
        {"-1e400", -std::numeric_limits<double>::infinity(), nullptr},
        {"1e-400", 0.0, nullptr},
        {"4.9406564584124654e-324", 4.9406564584124654e-324, nullptr},
        {"1.7976931348623157e308", 1.7976931348623157e308, nullptr},
    };
    for (const Case& c : cases) {
        for (const std::string& text : {std::string(c.text), c.text + kRoomBehind}) {
            PortJson    value;
            std::string error;
            bool        ok = json_parse(text, value, &error);
            EXPECT_EQ(ok, c.error == nullptr) << text << ": " << error;
            if (c.error) {
                EXPECT_EQ(error, c.error) << text;
            }
            EXPECT_EQ(value.kind, kJsonNumber) << text;
            EXPECT_EQ(value.number, c.number) << text;
        }
    }
}

// Short decimal forms take a quicker way than the standard conversion; they must land on the very same
// double, also at the edges of that way: 2^53, 19 digits, exponents of 22 and 23, signed zeros.
TEST(Json, QuickNumberFormsGiveTheStandardConversionsDouble) {
    std::vector<std::string> texts = {"9007199254740992",
                                      "9007199254740993",
                                      "9007199254740995",
                                      "1234567890123456789",
                                      "9999999999999999999",
                                      "12345678901234567890",
                                      "1e22",
                                      "1e23",
                                      "1.5e-22",
                                      "1.5e-23",
                                      "123456789e-22",
                                      "-0",
                                      "-0.0e5",
                                      "0e999",
                                      "8.98846567431158e307",
                                      "0.1e-2",
                                      "4503599627370497.5"};
    uint32_t                 s     = 77;
    auto                     next  = [&s](uint32_t below) {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % below;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string t     = next(4) == 0 ? "-" : "";
        int         whole = 1 + static_cast<int>(next(17));
        for (int k = 0; k < whole; ++k) {
            t.push_back(static_cast<char>('0' + next(10)));
        }
        if (next(2)) {
            t.push_back('.');
            int fraction = 1 + static_cast<int>(next(12));
            for (int k = 0; k < fraction; ++k) {
                t.push_back(static_cast<char>('0' + next(10)));
            }
        }
        if (next(3) == 0) {
            t += (next(2) ? "e-" : "E+") + std::to_string(next(30));
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        double want = plat::strtod_classic(t.c_str(), nullptr);
        for (const std::string& text : {t, t + kRoomBehind}) {
            PortJson value;
            ASSERT_TRUE(json_parse(text, value)) << text;
            EXPECT_EQ(std::memcmp(&value.number, &want, sizeof want), 0)
                << text << " reads as " << value.number;
        }
    }
}

// Digits are taken eight bytes at a time, so the bytes that follow a number share its word: the bytes just
// outside the digits' range ('/' and ':'), digits with the top bit set, and the end of a view with more
// digits behind it must all stop the number on the very byte where it ends, with the same double.
TEST(Json, NumbersStopOnTheirLastDigitWhateverFollowsThem) {
    struct Tail {
        const char* bytes;
        const char* fault;  // nullptr: the array reads
    } tails[] = {
        {"]", nullptr},
        {",7]", nullptr},
        {" ]", nullptr},
        {"\t,0.5]", nullptr},
        {"/]", "an array not closed"},
        {":]", "an array not closed"},
        {"\xB9]", "an array not closed"},
        {"\xB0]", "an array not closed"},
        {"\x19]", "an array not closed"},
        {"a]", "an array not closed"},
    };
    std::vector<std::string> numbers;
    for (int whole = 1; whole <= 21; ++whole) {
        std::string digits;
        for (int k = 0; k < whole; ++k) {
            digits.push_back(static_cast<char>('1' + (k * 7) % 9));
        }
        numbers.push_back(digits);
        numbers.push_back("-" + digits);
        numbers.push_back("0." + digits);
        numbers.push_back(digits.substr(0, 1) + "." + digits + "e-" + std::to_string(whole));
        numbers.push_back(digits + "E+" + std::to_string(whole % 4));
    }
    for (const std::string& number : numbers) {
        double want = plat::strtod_classic(number.c_str(), nullptr);
        for (const Tail& tail : tails) {
            for (const std::string& room : {std::string(), kRoomBehind}) {
                std::string text = "[" + number + tail.bytes + room;
                PortJson    value;
                std::string error;
                bool        ok = json_parse(text, value, &error);
                ASSERT_EQ(ok, tail.fault == nullptr) << bytes_of(text) << ": " << error;
                if (tail.fault) {
                    EXPECT_EQ(error,
                              std::string(tail.fault) + " at byte " + std::to_string(1 + number.size()))
                        << bytes_of(text);
                }
                const PortJson& first = json_element(value, 0);
                EXPECT_EQ(std::memcmp(&first.number, &want, sizeof want), 0)
                    << bytes_of(text) << " reads as " << first.number;
            }
        }
        // A view that ends inside a longer run of digits: what lies past its end is no part of the number.
        std::string longer = number + "98765432109876543210";
        PortJson    value;
        ASSERT_TRUE(json_parse(std::string_view(longer.data(), number.size()), value)) << number;
        EXPECT_EQ(std::memcmp(&value.number, &want, sizeof want), 0)
            << number << " reads as " << value.number;
    }
}

TEST(Json, UnicodeEscapesAndRawBytes) {
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"\"\\ud83d\\ude00\"", "F0 9F 98 80"},
        {"\"\\ude00\"", "EF BF BD"},
        {"\"\\ud83dA\"", "EF BF BD 41"},
        {"\"\\ud83d\\u0041\"", "EF BF BD 41"},
        {"\"\\ud83d\\ud83d\\ude00\"", "EF BF BD EF BF BD EF BF BD"},
        {"\"\\u00e9\\u0041\\u20ac\"", "C3 A9 41 E2 82 AC"},
        {"\"\xE9\"", "E9"},
        {"\"\xF0\x9F\x98\x80\"", "F0 9F 98 80"},
    };
    for (const Case& c : cases) {
        PortJson    value;
        std::string error;
        ASSERT_TRUE(json_parse(c.text, value, &error)) << c.text << ": " << error;
        EXPECT_EQ(bytes_of(value.text), c.bytes) << c.text;
    }
}

// Strings are scanned a word at a time, so the byte that ends a plain run (a quote, an escape, a control
// byte, the end of the text) must be found at every place within a word and past it, with bytes from 0x80 up
// and the ones next to the stopping bytes passing as they are.
TEST(Json, StringsEndOnTheirStoppingByteWhereverItFalls) {
    const std::string pattern = "a\x80!#[\xFF]\x7F\xE9\x21\x5B\x5D ~\x1F";
    for (size_t length = 0; length <= 40; ++length) {
        std::string plain;
        for (size_t i = 0; i < length; ++i) {
            plain.push_back(pattern[i % (pattern.size() - 1)]);  // never the control byte at the end
        }
        struct Case {
            std::string text;
            std::string read;   // the string's bytes when it reads
            std::string fault;  // else the error
        } cases[] = {
            {"\"" + plain + "\"", plain, ""},
            {"\"" + plain + "\\n" + plain + "\"", plain + "\n" + plain, ""},
            {"\"" + plain + "\\u0041\\\\\"", plain + "A\\", ""},
            {"\"" + plain + "\x1F\"", "", "a string not closed at byte " + std::to_string(length + 2)},
            {"\"" + plain, "", "a string not closed at byte " + std::to_string(length + 2)},
            {"\"" + plain + "\\x\"", "", "a bad escape at byte " + std::to_string(length + 3)},
        };
        for (const Case& c : cases) {
            PortJson    value;
            std::string error;
            const bool  ok = json_parse(c.text, value, &error);
            ASSERT_EQ(ok, c.fault.empty()) << bytes_of(c.text) << ": " << error;
            if (ok) {
                EXPECT_EQ(bytes_of(value.text), bytes_of(c.read)) << bytes_of(c.text);
            } else {
                EXPECT_EQ(error, c.fault) << bytes_of(c.text);
            }
        }
    }
}

TEST(Json, EveryKindSurvivesARoundTrip) {
    auto of_kind = [](int32_t kind) {
        PortJson v;
        v.kind = kind;
        return v;
    };
    PortJson yes = of_kind(kJsonBool);
    yes.flag     = true;
    PortJson no  = of_kind(kJsonBool);

    const double numbers[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0.1,
                              1.0 / 3.0,
                              1e300,
                              -2.5e-310,
                              123456789012345678.0,
                              9007199254740993.0,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min()};
    PortJson     list      = of_kind(kJsonArray);
    for (double n : numbers) {
        PortJson v = of_kind(kJsonNumber);
        v.number   = n;
        list.elements.push_back(v);
    }
    PortJson text   = of_kind(kJsonString);
    text.text       = std::string("quote \" backslash \\ line\nnul ") + std::string(1, '\0') + "\x7F\xC3\xA9";
    PortJson nested = of_kind(kJsonArray);
    nested.elements.push_back(of_kind(kJsonObject));
    nested.elements[0].members.push_back({"inner", of_kind(kJsonNull)});

    PortJson doc = of_kind(kJsonObject);
    doc.members  = {{"null", of_kind(kJsonNull)}, {"yes", yes}, {"no", no}, {"numbers", list}, {"text", text},
                    {"nested", nested},           {"dup", yes}, {"dup", no}};

    std::string written = json_write(doc);
    PortJson    back;
    std::string error;
    ASSERT_TRUE(json_parse(written, back, &error)) << error;
    EXPECT_EQ(json_write(back), written);
    ASSERT_EQ(json_count(back), doc.members.size());
    for (size_t i = 0; i < doc.members.size(); ++i) {
        EXPECT_EQ(back.members[i].name, doc.members[i].name);
        EXPECT_EQ(back.members[i].value.kind, doc.members[i].value.kind);
    }
    const PortJson& numbers_back = json_member(back, "numbers");
    ASSERT_EQ(json_count(numbers_back), std::size(numbers));
    for (size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_EQ(numbers_back.elements[i].number, numbers[i]) << i;
        EXPECT_EQ(std::signbit(numbers_back.elements[i].number), std::signbit(numbers[i])) << i;
    }
    EXPECT_EQ(json_member(back, "text").text, text.text);
    EXPECT_TRUE(json_member(back, "dup").flag);
    EXPECT_EQ(json_member(json_element(json_member(back, "nested"), 0), "inner").kind, kJsonNull);
}

TEST(Json, NonFiniteNumbersAndAbsentValuesAreWrittenAsNull) {
    PortJson list;
    list.kind = kJsonArray;
    for (double n : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        PortJson v;
        v.kind   = kJsonNumber;
        v.number = n;
        list.elements.push_back(v);
    }
    list.elements.emplace_back();  // absent
    EXPECT_EQ(json_write(list), "[null,null,null,null]");
    EXPECT_EQ(json_write(PortJson{}), "null");
}

// Numbers with a fraction are written with the seventeen significant digits "%.17g" gives them: halfway cases
// rounded to the even digit, a rounding that carries into a new leading digit, the edges of the fixed and the
// exponent forms, and a sweep over every magnitude from the tiny to the huge beside the standard conversion.
TEST(Json, FractionsAreWrittenWithTheDigitsOfTheStandardConversion) {
    auto written = [](double n) {
        PortJson v;
        v.kind   = kJsonNumber;
        v.number = n;
        return json_write(v);
    };
    struct Case {
        double      number;
        const char* text;
    } cases[] = {
        {1125899906842624.25, "1125899906842624.2"},  // halfway: the even digit stays
        {1125899906842624.75, "1125899906842624.8"},  // halfway: the odd digit goes up
        {4503599627370495.5, "4503599627370495.5"},
        {0.1, "0.10000000000000001"},
        {123.45, "123.45"},
        {-0.001234, "-0.0012340000000000001"},
        {0.99999999999999989, "0.99999999999999989"},
        {0.5, "0.5"},
        {1.0000000000000002, "1.0000000000000002"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e-4, "0.0001"},  // the last magnitude written without an exponent
        {9.9999999999999991e-05, "9.9999999999999991e-05"},
        {1e-5, "1.0000000000000001e-05"},
        {2.5e-22, "2.4999999999999998e-22"},
        {0x1p-72, "2.1175823681357508e-22"},
        {0x1p-80, "8.2718061255302767e-25"},
        {-2.5, "-2.5"},
        {5e-324, "4.9406564584124654e-324"},
        {1e300, "1.0000000000000001e+300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.number), c.text) << c.text;
    }
    uint64_t s = 12345;
    for (int i = 0; i < 400000; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // Every exponent near the ones the quick path takes, every pattern of the significand, both signs.
        const uint64_t biased = 1075 - 130 + (s >> 40) % 190;
        const uint64_t bits =
            ((s >> 63) << 63) | (biased << 52) | ((s ^ (s >> 17)) & ((uint64_t{1} << 52) - 1));
        double n;
        std::memcpy(&n, &bits, sizeof n);
        char        expected[40];
        const char* end =
            std::to_chars(expected, expected + sizeof expected, n, std::chars_format::general, 17).ptr;
        ASSERT_EQ(written(n), std::string(static_cast<const char*>(expected), end)) << bits;
    }
}

TEST(Json, QuoteEscapesOnlyQuoteBackslashAndControlBytes) {
    EXPECT_EQ(json_quote(""), "\"\"");
    EXPECT_EQ(json_quote(std::string_view()), "\"\"");  // a view with no bytes behind it
    EXPECT_EQ(json_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_quote("line\n"), "\"line\\u000a\"");
    EXPECT_EQ(json_quote(std::string("\x01\x1F\x7F\xFF", 4)), "\"\\u0001\\u001f\x7F\xFF\"");
    EXPECT_EQ(json_quote(std::string("a\0b", 3)), "\"a\\u0000b\"");
}

TEST(Json, LookupsFallBackToTheSharedAbsentValue) {
    PortJson doc;
    ASSERT_TRUE(json_parse("{\"a\":1,\"a\":2,\"s\":\"5\",\"list\":[true,\"x\"],\"n\":7}", doc));
    EXPECT_EQ(json_count(doc), 5u);
    EXPECT_EQ(json_member(doc, "a").number, 1);
    EXPECT_EQ(&json_member(doc, "A"), &json_absent());
    EXPECT_EQ(&json_member(doc, std::string_view("a\0", 2)), &json_absent())
        << "names compare by length and bytes";
    const PortJson& list = json_member(doc, "list");
    EXPECT_EQ(json_count(list), 2u);
    EXPECT_EQ(&json_element(list, 2), &json_absent());
    EXPECT_EQ(&json_element(list, static_cast<size_t>(-1)), &json_absent());
    EXPECT_EQ(&json_element(doc, 0), &json_absent()) << "an object is not walked by index";
    const PortJson& n = json_member(doc, "n");
    EXPECT_EQ(&json_member(n, "a"), &json_absent());
    EXPECT_EQ(json_count(json_absent()), 0u);
    EXPECT_EQ(json_count(n), 0u);
    EXPECT_EQ(json_member(json_element(json_member(doc, "nothing"), 3), "deeper").kind, kJsonAbsent);

    EXPECT_EQ(json_string_or(json_member(doc, "s"), "none"), "5");
    EXPECT_EQ(json_string_or(n, "none"), "none");
    EXPECT_EQ(json_number_or(n, -1), 7);
    EXPECT_EQ(json_number_or(json_member(doc, "s"), -1), -1) << "a string holding 5 is no number";
    EXPECT_EQ(json_number_or(json_element(list, 0), -1), -1) << "a bool is no number";
}

TEST(Json, WholeNumbersAreCutTowardZeroAndHeldWithinInt32) {
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMost  = std::numeric_limits<int32_t>::max();
    const struct {
        const char* text;
        int32_t     value;
    } cases[] = {
        {"7", 7},
        {"-7.9", -7},
        {"7.9", 7},
        {"-0.5", 0},
        {"2147483647", kMost},
        {"2147483647.9", kMost},
        {"2147483648", kMost},
        {"-2147483648", kLeast},
        {"-2147483648.5", kLeast},
        {"-2147483649", kLeast},
        {"1e300", kMost},
        {"-1e300", kLeast},
        {"1e400", kMost},  // the reader's infinity
        {"-1e400", kLeast},
        {"\"5\"", -3},  // no number: the fallback
        {"null", -3},
        {"[5]", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PortJson value;
        ASSERT_TRUE(json_parse(c.text, value));
        EXPECT_EQ(json_int32_or(value, -3), c.value);
    }
    PortJson made;
    made.kind   = kJsonNumber;
    made.number = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(json_int32_or(made, -3), -3) << "a NaN made in code is no whole number";
}

// Numbers that are array elements and member values in a long text, with or without spaces and line breaks
// around them, keep the byte where each begins and read as the standard conversion reads them; a fault
// just behind one is named at its byte, and the values read before it stay.
TEST(Json, NumbersInLongContainersKeepTheirOffsetsAndValues) {
    const char* numbers[] = {"0",
                             "-0",
                             "7",
                             "-12",
                             "1234567",
                             "12345678",
                             "0.5",
                             "-3.25",
                             "1e5",
                             "2E-3",
                             "-4.75e+12",
                             "1234567.1234567e-300",
                             "0x10",
                             "1.",
                             "1e400",
                             "12.5e1234",
                             "123456789012345678901",
                             "6e-324",
                             "1.5e308",
                             "0.000001",
                             "99999999e-99999"};
    const char* between[] = {",", " , ", "\n,\t", ",\r\n  "};
    std::string text      = "{\"list\":[";
    for (size_t i = 0; i < std::size(numbers); ++i) {
        text += i > 0 ? between[i % std::size(between)] : "";
        text += numbers[i];
    }
    text += "],\"named\":{";
    for (size_t i = 0; i < std::size(numbers); ++i) {
        text += i > 0 ? between[(i + 1) % std::size(between)] : "";
        text += "\"n" + std::to_string(i) + "\":" + (i % 2 ? " " : "") + numbers[i];
    }
    text += "}}" + kRoomBehind;
    PortJson    doc;
    std::string error;
    ASSERT_TRUE(json_parse(text, doc, &error)) << error;
    const PortJson& list  = json_member(doc, "list");
    const PortJson& named = json_member(doc, "named");
    ASSERT_EQ(json_count(list), std::size(numbers));
    ASSERT_EQ(json_count(named), std::size(numbers));
    for (size_t i = 0; i < std::size(numbers); ++i) {
        const double want = plat::strtod_classic(numbers[i], nullptr);
        for (const PortJson* value : {&list.elements[i], &named.members[i].value}) {
            ASSERT_EQ(value->kind, kJsonNumber) << numbers[i];
            EXPECT_EQ(std::memcmp(&value->number, &want, sizeof want), 0)
                << numbers[i] << " reads as " << value->number;
            EXPECT_EQ(text.compare(static_cast<size_t>(value->offset), std::strlen(numbers[i]), numbers[i]),
                      0)
                << numbers[i] << " at byte " << value->offset;
        }
    }

    struct Fault {
        const char* behind;  // what follows the third number of a long array
        const char* error;
    } faults[] = {
        {"x", "an array not closed"},  {".", "an array not closed"}, {"e", "an array not closed"},
        {"e-", "an array not closed"}, {"-", "an array not closed"}, {":", "an array not closed"},
        {",]", "not a value"},         {",-]", "not a value"},
    };
    for (const Fault& fault : faults) {
        const std::string head = "[1, 22.5, -3e3";
        const std::string bad  = head + fault.behind + ",4,5,6,7,8,9,10,11,12,13,14,15,16]" + kRoomBehind;
        PortJson          value;
        ASSERT_FALSE(json_parse(bad, value, &error)) << bad;
        const size_t at = head.size() + (fault.behind[0] == ',' ? 1 : 0);
        EXPECT_EQ(error, std::string(fault.error) + " at byte " + std::to_string(at)) << bad;
        ASSERT_GE(json_count(value), 3u) << bad;
        EXPECT_EQ(json_element(value, 1).number, 22.5) << bad;
        EXPECT_EQ(json_element(value, 2).number, -3000) << bad;
    }

    // At the nesting limit a number reads; one level below it, it is refused as any value is.
    for (const bool objects : {false, true}) {
        for (const int depth : {kJsonMaxDepth, kJsonMaxDepth + 1}) {
            std::string open;
            std::string close;
            for (int i = 0; i < depth; ++i) {
                open += objects ? "{\"k\":" : "[";
                close += objects ? "}" : "]";
            }
            PortJson value;
            EXPECT_EQ(json_parse(open + "-25" + close + kRoomBehind, value, &error), depth == kJsonMaxDepth)
                << depth << (objects ? " objects" : " arrays");
            if (depth > kJsonMaxDepth) {
                EXPECT_EQ(error, "too deep at byte " + std::to_string(open.size()));
            }
        }
    }
}

TEST(Json, FailedParseKeepsWhatWasReadAndOffsetsNameLines) {
    PortJson    doc;
    std::string error;
    EXPECT_FALSE(json_parse("{\"a\":[1,2],\"b\":[3,x]}", doc, &error));
    EXPECT_EQ(error, "not a value at byte 18");
    ASSERT_EQ(doc.kind, kJsonObject);
    ASSERT_EQ(json_count(doc), 2u);
    EXPECT_EQ(json_count(json_member(doc, "a")), 2u);
    const PortJson& b = json_member(doc, "b");
    ASSERT_EQ(json_count(b), 2u);
    EXPECT_EQ(b.elements[0].number, 3);
    EXPECT_EQ(b.elements[1].kind, kJsonAbsent);
    EXPECT_EQ(b.elements[1].offset, 18);

    // A value on the third line of a text that starts with a byte-order mark.
    const std::string text = "\xEF\xBB\xBF{\n  \"a\": 1,\n  \"b\": [true]\n}";
    ASSERT_TRUE(json_parse(text, doc, &error)) << error;
    const PortJson& flag = json_element(json_member(doc, "b"), 0);
    EXPECT_EQ(text.substr(3 + static_cast<size_t>(flag.offset), 4), "true");
    EXPECT_EQ(count_lines(text.c_str(), flag.offset), 3);
    EXPECT_EQ(count_lines(std::string_view(text), flag.offset), 3);
    EXPECT_EQ(count_lines(text.c_str(), 0), 1);
    EXPECT_EQ(count_lines(nullptr, 0), 0);
    EXPECT_EQ(count_lines(text.c_str(), -1), 0);
    EXPECT_EQ(count_lines("ab", 5), 0) << "an offset past the NUL";
    EXPECT_EQ(count_lines(std::string_view("a\0\nb", 4), 3), 0);

    // Parsing resets the output first.
    ASSERT_TRUE(json_parse("5", doc));
    EXPECT_EQ(json_count(doc), 0u);
    EXPECT_EQ(doc.number, 5);
}

// A text cut anywhere before its end is refused with a fault named at a byte within what was given (or the
// one just past it, where the missing byte was looked for), never read as something else and never a crash.
TEST(Json, TruncatedTextsFailAtTheirCut) {
    const std::string whole =
        "{\"name\":\"a \\\"b\\\" \\u00e9\\ud83d\\ude00\",\"list\":[1,-2.5e-3,true,false,null,[],{}],"
        "\"deep\":{\"x\":[{\"y\":\"z\\\\\"}]},\"n\":123456789012345678901234567890}";
    PortJson    value;
    std::string error;
    ASSERT_TRUE(json_parse(whole, value, &error)) << error;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string_view part(whole.data(), cut);
        ASSERT_FALSE(json_parse(part, value, &error)) << part;
        const size_t at = error.rfind(" at byte ");
        ASSERT_NE(at, std::string::npos) << part << ": " << error;
        EXPECT_GT(at, 0u) << part << ": " << error;
        EXPECT_LE(std::stoul(error.substr(at + 9)), cut + 1) << part << ": " << error;
    }

    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"a\":", "not a value at byte 5"},
        {"{\"a\"", "a member without a colon at byte 5"},
        {"{\"a", "a string not closed at byte 4"},
        {"{", "a member without a name at byte 1"},
        {"[1,", "not a value at byte 3"},
        {"[1.5e", "an array not closed at byte 4"},
        {"\"ab\\", "a bad escape at byte 5"},
        {"\"\\u12", "a bad \\u escape at byte 5"},
        {"\"\\ud83d\\u", "a bad \\u escape at byte 9"},
        {"tru", "an unknown word at byte 0"},
        {"[fals", "an unknown word at byte 1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(json_parse(std::string_view(c.text), value, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Objects and arrays count alike toward the nesting limit, and nesting far past it is refused at the first
// value too deep, without the reader going down any further.
TEST(Json, NestingOfBothKindsStopsAtTheLimit) {
    auto nested = [](int depth, bool closed) {
        std::string open;
        std::string close;
        for (int i = 0; i < depth; ++i) {
            open += i % 2 == 0 ? "{\"k\":" : "[";
            close.insert(0, i % 2 == 0 ? "}" : "]");
        }
        return std::pair{open, closed ? open + "0" + close : open};
    };
    struct Case {
        int  depth;
        bool closed;
        bool reads;
    } cases[] = {
        {kJsonMaxDepth, true, true},
        {kJsonMaxDepth + 1, true, false},
        {kJsonMaxDepth + 1, false, false},
        {100000, false, false},
        {100000, true, false},
    };
    for (const Case& c : cases) {
        auto [open, text] = nested(c.depth, c.closed);
        PortJson    value;
        std::string error;
        EXPECT_EQ(json_parse(text, value, &error), c.reads) << c.depth << ": " << error;
        if (c.reads) {
            EXPECT_EQ(json_write(value), text);
            continue;
        }
        // The fault is named where the value one level too deep begins.
        const std::string limit = nested(kJsonMaxDepth + 1, false).first;
        EXPECT_EQ(error, "too deep at byte " + std::to_string(limit.size())) << c.depth;
    }
}

// Long containers read whole and exact wherever they end: at the end of the text, long before it (the room
// made for them then reckoned from a rate the rest of the text does not keep), with items of every size.
TEST(Json, LongContainersReadWholeWhereverTheyEnd) {
    auto items = [](int count, auto item) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += (i > 0 ? "," : "") + item(i);
        }
        return out;
    };
    auto number = [](int i) { return std::to_string(i * 37 % 1000) + ".5"; };
    auto record = [](int i) {
        return "{\"id\":" + std::to_string(i) + ",\"tag\":\"" +
               std::string(static_cast<size_t>(i % 40), 'x') + "\"}";
    };
    auto member = [](int i) { return "\"m" + std::to_string(i) + "\":[" + std::to_string(i) + "]"; };
    const std::string long_tail = "\"" + std::string(200000, 't') + "\"";
    struct Case {
        const char* name;
        std::string text;
        bool        nested;  // the long container is the document's first element, not the document
        size_t      count;
    } cases[] = {
        {"a long top-level array", "[" + items(100000, number) + "]", false, 100000},
        {"a long array of records", "[" + items(30000, record) + "]", false, 30000},
        {"a long object", "{" + items(20000, member) + "}", false, 20000},
        {"a long array before a longer tail", "[[" + items(3000, number) + "]," + long_tail + "]", true,
         3000},
        {"a long object before a longer tail", "[{" + items(3000, member) + "}," + long_tail + "]", true,
         3000},
        {"just past the first step", "[" + items(257, number) + "]", false, 257},
        // The document's own array grows by the rate of its first items alone: far too much room here, far
        // too little there.
        {"a top-level array of short items, then long ones",
         "[" + items(300, [](int i) { return std::to_string(i % 10); }) + "," + items(3000, record) + "]",
         false, 3300},
        {"a top-level array of long items, then short ones",
         "[" + items(300, record) + "," + items(30000, [](int i) { return std::to_string(i % 10); }) + "]",
         false, 30300},
        {"long siblings of unlike lengths",
         "[[" + items(300, number) + "],[" + items(5000, number) + "],[" + items(400, number) + "]]", true,
         300},
    };
    for (const Case& c : cases) {
        PortJson    value;
        std::string error;
        ASSERT_TRUE(json_parse(c.text, value, &error)) << c.name << ": " << error;
        EXPECT_EQ(json_write(value), c.text) << c.name;
        const PortJson& container = c.nested ? json_element(value, 0) : value;
        EXPECT_EQ(json_count(container), c.count) << c.name;
        // Room given beyond a quarter more than the items goes back when the container closes.
        const size_t held =
            container.kind == kJsonArray ? container.elements.capacity() : container.members.capacity();
        EXPECT_LE(held, c.count + c.count / 4 + 1) << c.name;
    }
}

// Numbers of any length and magnitude read as the standard conversion reads them, to the bit: far more digits
// than a double holds, exponents far out of range, the edges of the subnormal and finite ranges.
TEST(Json, HugeAndTinyNumbersGiveTheStandardConversionsDouble) {
    const std::string zeros(400, '0');
    const std::string texts[] = {
        "1" + zeros,
        "-1" + zeros + ".5",
        "1" + zeros + "e-400",
        "0." + zeros + "1",
        "0." + zeros + "1e400",
        "179769313486231570" + std::string(291, '0'),
        "179769313486231580" + std::string(291, '0'),
        "9007199254740993" + std::string(30, '0') + "1e-30",
        "123456789012345678901234567890e-10",
        "1e999999",
        "-1e-999999",
        "1e-2147483649",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "0.1e-22",
        "123.4567e-29",
        "-999.4095e-33",
        "5e+22",
        "5e+23",
        "1234567e+20",
    };
    for (const std::string& number : texts) {
        const double want = plat::strtod_classic(number.c_str(), nullptr);
        for (const std::string& text : {number, "[" + number + ",0]", number + kRoomBehind}) {
            PortJson    value;
            std::string error;
            ASSERT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
            const PortJson& got = value.kind == kJsonArray ? json_element(value, 0) : value;
            ASSERT_EQ(got.kind, kJsonNumber) << text;
            EXPECT_EQ(std::memcmp(&got.number, &want, sizeof want), 0) << text << " reads as " << got.number;
        }
    }
}

// Significands of up to 19 digits at every power of ten read as the standard conversion reads them, to the
// bit: the decimal forms nearest to doubles and to the halfway points between two of them (where the reading
// must settle ties and near-ties), the edges of the finite and subnormal ranges, and a sweep of every length
// and exponent.
TEST(Json, SignificandsAtEveryPowerOfTenGiveTheStandardConversionsDouble) {
    std::vector<std::string> texts = {
        "1e23",  // 5^23 has 54 bits: a true tie, which goes to the even mantissa
        "3e23",
        "7e23",
        "9007199254740993e23",
        "18014398509481986e10",
        "1e-342",
        "9999999999999999999e-342",
        "1e308",
        "9999999999999999999e288",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "2.2250738585072011e-308",
        "2.2250738585072009e-308",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "5e-324",
        "1e-22",
        "1e-23",
        "1234567890123456789e-30",
        "123456789012345678e-27",
        "9007199254740993e-27",
        "4.5e15",
        "2.5e-5",
    };
    uint32_t s    = 2027;
    auto     next = [&s](uint32_t below) {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % below;
    };
    // A normal double below the largest, of any magnitude and mantissa.
    auto random_double = [&next] {
        const uint64_t word = (static_cast<uint64_t>(1 + next(2045)) << 52) |
                              (static_cast<uint64_t>(next(1u << 18)) << 34) |
                              (static_cast<uint64_t>(next(1u << 17)) << 17) | next(1u << 17);
        double value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    };
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        // The double and the point halfway to the next one above it (exact in the wider long double),
        // written with 17 to 19 digits: the decimal forms nearest to a tie.
        const double      low    = random_double();
        const long double middle = (static_cast<long double>(low) + std::nextafter(low, 2 * low)) / 2;
        const int         places = 16 + static_cast<int>(next(3));
        std::snprintf(buffer, sizeof buffer, "%.*Le", places, middle);
        texts.emplace_back(buffer);
        std::snprintf(buffer, sizeof buffer, "%.*e", places, low);
        texts.emplace_back(buffer);
    }
    for (int i = 0; i < 60000; ++i) {
        std::string t     = next(2) ? "-" : "";
        const int   count = 1 + static_cast<int>(next(19));
        for (int k = 0; k < count; ++k) {
            t.push_back(static_cast<char>('0' + (k == 0 ? 1 + next(9) : next(10))));
        }
        if (next(2)) {
            t.insert(t.size() - next(static_cast<uint32_t>(count)), ".");
            if (t.back() == '.') {
                t.push_back('5');
            }
        }
        t += "e" + std::to_string(static_cast<int>(next(700)) - 360);
        texts.push_back(t);
    }
    for (const std::string& number : texts) {
        const double want = plat::strtod_classic(number.c_str(), nullptr);
        for (const std::string& text : {number, number + kRoomBehind}) {
            PortJson    value;
            std::string error;
            ASSERT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
            EXPECT_EQ(std::memcmp(&value.number, &want, sizeof want), 0)
                << text << " reads as " << value.number;
        }
    }
}

// Numbers behind bare commas in an array are read one after another in a loop of their own, until one of
// them is of a form that loop leaves to the general reading (a space, a long run of digits, an exponent of
// many digits, hexadecimal) or the array is full. A seeded sweep of every form, in one long array and in rows
// of eight, the hard cases among them, must give each number the standard conversion's double to the bit
// and the byte where it begins; a fault inside such a run is named at the byte it is named at elsewhere.
TEST(Json, NumbersInRunsGiveTheStandardConversionsDoubleAndOffset) {
    std::vector<std::string> numbers = {
        "-0",
        "-0.0",
        "0e-5",
        "9007199254740993",
        "-9007199254740995.0",
        "4503599627370497.5",
        "1e23",
        "8.98846567431158e307",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "2.2250738585072011e-308",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "4.9406564584124654e-324",
        "1e-400",
        "-1e400",
        "1234567.1234567e-300",
        "0.1e-22",
        "999.9999999e-22",
        "123456789012345678901234567890.5",
        "0x1F",
        "7" + std::string(300, '1') + "e-300",
    };
    uint32_t s    = 41;
    auto     next = [&s](uint32_t below) {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % below;
    };
    auto digits = [&next](int count) {
        std::string out;
        for (int k = 0; k < count; ++k) {
            out.push_back(static_cast<char>('0' + next(10)));
        }
        return out;
    };
    char buffer[64];
    while (numbers.size() < 300000) {
        std::string t = next(3) == 0 ? "-" : "";
        switch (next(6)) {
            case 0:  // whole numbers of up to 19 digits
                t += std::to_string(1 + next(9)) + digits(static_cast<int>(next(19)));
                break;
            case 1:  // fractions of the lengths a word holds and longer
                t += digits(1 + static_cast<int>(next(8))) + "." + digits(1 + static_cast<int>(next(10)));
                break;
            case 2:  // exponents of every sign, near the edges of the range too
                t += digits(1 + static_cast<int>(next(7))) + "." + digits(1 + static_cast<int>(next(7))) +
                     (next(2)   ? "e-"
                      : next(2) ? "E+"
                                : "e") +
                     std::to_string(next(2) ? next(30) : next(330));
                break;
            case 3: {  // the doubles nearest to halfway between two doubles, in 17 to 19 digits
                const uint64_t word = (static_cast<uint64_t>(1 + next(2045)) << 52) |
                                      (static_cast<uint64_t>(next(1u << 26)) << 26) | next(1u << 26);
                double low;
                std::memcpy(&low, &word, sizeof low);
                const long double middle = (static_cast<long double>(low) + std::nextafter(low, 2 * low)) / 2;
                std::snprintf(buffer, sizeof buffer, "%.*Le", 16 + static_cast<int>(next(3)), middle);
                t += buffer;
                break;
            }
            case 4: {  // subnormals
                const uint64_t word = (static_cast<uint64_t>(next(1u << 26)) << 26) | next(1u << 26);
                double         tiny;
                std::memcpy(&tiny, &word, sizeof tiny);
                std::snprintf(buffer, sizeof buffer, "%.*e", 1 + static_cast<int>(next(17)), tiny);
                t += buffer;
                break;
            }
            default:  // the short forms of a height map or a sample table
                t += std::to_string(next(100000)) + (next(2) ? "." + std::to_string(next(100000)) : "");
                break;
        }
        numbers.push_back(t);
    }
    // Mostly bare commas, now and then one that the loop leaves to the general reading.
    const char* between[] = {",", ",", ",", ",", ",", ",", ", ", "\n,"};
    for (const bool rows : {false, true}) {
        std::string         text = "[";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (rows && i % 8 == 0) {
                text += i > 0 ? "],[" : "[";
            } else if (i > 0) {
                text += between[next(static_cast<uint32_t>(std::size(between)))];
            }
            offsets.push_back(text.size());
            text += numbers[i];
        }
        text += rows ? "]]" : "]";
        PortJson    doc;
        std::string error;
        ASSERT_TRUE(json_parse(text, doc, &error)) << error;
        ASSERT_EQ(json_count(doc), rows ? (numbers.size() + 7) / 8 : numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            const PortJson& got = rows ? json_element(json_element(doc, i / 8), i % 8) : json_element(doc, i);
            const double    want = plat::strtod_classic(numbers[i].c_str(), nullptr);
            ASSERT_EQ(got.kind, kJsonNumber) << numbers[i];
            ASSERT_EQ(std::memcmp(&got.number, &want, sizeof want), 0)
                << numbers[i] << " reads as " << got.number;
            ASSERT_EQ(got.offset, static_cast<int32_t>(offsets[i])) << numbers[i];
        }
    }

    struct Fault {
        const char* behind;  // what follows the fourth number of a run
        const char* error;
        size_t      at;  // the fault's byte, counted from the end of the fourth number
    } faults[] = {
        {"x", "an array not closed", 0},  {".", "an array not closed", 0}, {"e", "an array not closed", 0},
        {"e-", "an array not closed", 0}, {"-", "an array not closed", 0}, {":", "an array not closed", 0},
        {",]", "not a value", 1},         {",-]", "not a value", 1},       {",,", "not a value", 1},
        {",+1", "not a value", 1},        {",.5", "not a value", 1},       {",--1", "not a value", 1},
    };
    for (const Fault& fault : faults) {
        const std::string head = "[1,-22.5,3e3,4.25";
        const std::string bad  = head + fault.behind + ",5,6,7,8,9,10,11,12,13,14,15,16]" + kRoomBehind;
        PortJson          value;
        std::string       error;
        ASSERT_FALSE(json_parse(bad, value, &error)) << bad;
        EXPECT_EQ(error, std::string(fault.error) + " at byte " + std::to_string(head.size() + fault.at))
            << bad;
        ASSERT_GE(json_count(value), 4u) << bad;
        EXPECT_EQ(json_element(value, 1).number, -22.5) << bad;
        EXPECT_EQ(json_element(value, 3).number, 4.25) << bad;
    }
}

// Member names go through the same escapes as string values, keep their order and their duplicates, and are
// found by their resolved bytes.
TEST(Json, EscapedMemberNamesKeepTheirBytesAndOrder) {
    const std::string text =
        "{\"\\u0041b\":1,\"a\\\"q\":2,\"\\ud83d\\ude00\":3,\"a\\\"q\":4,\"x\\\\y\\n\":5,\"\":6,"
        "\"a long name that does not fit in place\":7}";
    PortJson    doc;
    std::string error;
    ASSERT_TRUE(json_parse(text, doc, &error)) << error;
    const char* names[] = {
        "Ab", "a\"q", "\xF0\x9F\x98\x80", "a\"q", "x\\y\n", "", "a long name that does not fit in place"};
    ASSERT_EQ(json_count(doc), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(doc.members[i].name, names[i]) << i;
        EXPECT_EQ(doc.members[i].value.number, static_cast<double>(i + 1)) << i;
    }
    EXPECT_EQ(json_member(doc, "a\"q").number, 2);
    EXPECT_EQ(json_member(doc, "\xF0\x9F\x98\x80").number, 3);
    EXPECT_EQ(json_member(doc, "").number, 6);
    EXPECT_EQ(json_write(doc),
              "{\"Ab\":1,\"a\\\"q\":2,\"\xF0\x9F\x98\x80\":3,\"a\\\"q\":4,\"x\\\\y\\u000a\":5,\"\":6,"
              "\"a long name that does not fit in place\":7}");
}

TEST(Json, EmbeddedNulEndsOnlyTheNulTerminatedForm) {
    const std::string text("{}\0junk", 7);
    PortJson          doc;
    std::string       error;
    EXPECT_TRUE(json_parse(text.c_str(), doc, &error)) << error;
    EXPECT_FALSE(json_parse(std::string_view(text), doc, &error));
    EXPECT_EQ(error, "text after the value at byte 2");
    EXPECT_FALSE(json_parse(static_cast<const char*>(nullptr), doc, &error));
    EXPECT_EQ(error, "not a value at byte 0");
}

TEST(Json, CopyAndMoveTakeTheWholeTreeEvenFromInsideTheDestination) {
    PortJson doc;
    ASSERT_TRUE(json_parse("[{\"k\":[1,2,3]},\"tail\"]", doc));
    PortJson copy;
    json_copy_assign(copy, doc);
    EXPECT_EQ(json_write(copy), json_write(doc));
    copy.elements[1].text = "changed";
    EXPECT_EQ(doc.elements[1].text, "tail");
    EXPECT_EQ(json_write(json_copy(doc)), json_write(doc));

    PortJson moved;
    json_move_assign(moved, copy);
    EXPECT_EQ(json_write(moved), "[{\"k\":[1,2,3]},\"changed\"]");
    EXPECT_TRUE(copy.elements.empty());
    EXPECT_TRUE(copy.members.empty());
    EXPECT_TRUE(copy.text.empty());

    json_move_assign(moved, moved);
    EXPECT_EQ(json_write(moved), "[{\"k\":[1,2,3]},\"changed\"]");
    json_copy_assign(moved, moved);
    EXPECT_EQ(json_write(moved), "[{\"k\":[1,2,3]},\"changed\"]");

    // A value replaced by one of its own parts (a layer by its merged form, say).
    PortJson parent = json_copy(doc);
    json_copy_assign(parent, parent.elements[0]);
    EXPECT_EQ(json_write(parent), "{\"k\":[1,2,3]}");
    json_move_assign(parent, parent.members[0].value);
    EXPECT_EQ(json_write(parent), "[1,2,3]");
}

// A list of values edited step by step beside a std::vector of their texts, which says what it must hold.
TEST(Json, ContainerListsKeepTheirItemsThroughEveryEdit) {
    enum class Step {
        kAdd,
        kAddCopyOfFirst,
        kAddCopyOfLast,
        kDropLast,
        kEraseFirst,
        kDropEvens,
        kShrink,
        kCopy,
        kMove,
        kClear,
        kReserveMany
    };
    struct Case {
        const char*       name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"adds past several growths", std::vector<Step>(70, Step::kAdd)},
        {"an item added from the list while it grows",
         {Step::kAdd, Step::kAddCopyOfFirst, Step::kAddCopyOfLast, Step::kAddCopyOfLast,
          Step::kAddCopyOfFirst, Step::kAddCopyOfLast, Step::kAddCopyOfLast, Step::kAddCopyOfLast,
          Step::kAddCopyOfLast}},
        {"erasing, dropping and shrinking",
         {Step::kAdd, Step::kAdd, Step::kAdd, Step::kAdd, Step::kAdd, Step::kEraseFirst, Step::kDropLast,
          Step::kShrink, Step::kAdd, Step::kDropEvens, Step::kAdd, Step::kShrink, Step::kAdd}},
        {"copies and moves keep the items",
         {Step::kAdd, Step::kAdd, Step::kCopy, Step::kAdd, Step::kMove, Step::kAdd, Step::kCopy,
          Step::kMove}},
        {"cleared and filled again",
         {Step::kAdd, Step::kAdd, Step::kClear, Step::kShrink, Step::kAdd, Step::kReserveMany, Step::kAdd,
          Step::kShrink, Step::kClear, Step::kAdd}},
        // A list that never held a block, and one whose block went back, read as empty through every step.
        {"edits of an empty list",
         {Step::kDropEvens, Step::kShrink, Step::kCopy, Step::kMove, Step::kClear, Step::kAdd,
          Step::kDropLast, Step::kShrink, Step::kCopy, Step::kDropEvens, Step::kMove, Step::kAdd,
          Step::kEraseFirst, Step::kShrink, Step::kAdd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortJsonList<PortJson>   list;
        std::vector<std::string> model;
        int                      made = 0;
        for (Step step : c.steps) {
            switch (step) {
                case Step::kAdd: {
                    // Long texts, so that a lost or doubled item shows as a heap fault, not only as a wrong
                    // text.
                    PortJson value;
                    value.kind = kJsonString;
                    value.text = "item " + std::to_string(made++) + std::string(40, '.');
                    model.push_back(value.text);
                    list.push_back(std::move(value));
                    break;
                }
                case Step::kAddCopyOfFirst:
                    model.push_back(model.front());
                    list.push_back(list.front());
                    break;
                case Step::kAddCopyOfLast:
                    model.push_back(model.back());
                    list.emplace_back(list.back());
                    break;
                case Step::kDropLast:
                    model.pop_back();
                    list.pop_back();
                    break;
                case Step::kEraseFirst: {
                    model.erase(model.begin());
                    const PortJson* next = list.erase(list.begin());
                    EXPECT_EQ(next, list.begin());
                    break;
                }
                case Step::kDropEvens: {
                    // Items whose number starts with an even digit go.
                    const auto   even = [](const std::string& text) { return (text[5] - '0') % 2 == 0; };
                    const size_t gone = std::erase_if(model, even);
                    EXPECT_EQ(list.erase_if([&](const PortJson& value) { return even(value.text); }), gone);
                    break;
                }
                case Step::kShrink:
                    list.shrink_to_fit();
                    EXPECT_EQ(list.capacity(), list.size());
                    break;
                case Step::kCopy: {
                    PortJsonList<PortJson> copy(list);
                    list.clear();
                    list = copy;
                    break;
                }
                case Step::kMove: {
                    PortJsonList<PortJson> moved(std::move(list));
                    EXPECT_TRUE(list.empty());
                    list = std::move(moved);
                    EXPECT_TRUE(moved.empty());
                    break;
                }
                case Step::kClear:
                    model.clear();
                    list.clear();
                    break;
                case Step::kReserveMany:
                    list.reserve(1000);
                    EXPECT_GE(list.capacity(), 1000u);
                    break;
            }
            ASSERT_EQ(list.size(), model.size());
            for (size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(list[i].text, model[i]) << "item " << i;
            }
        }
    }
    const PortJsonList<PortJson> from_values = {json_absent(), json_absent()};
    EXPECT_EQ(from_values.size(), 2u);
    EXPECT_EQ(sizeof(PortJsonList<PortJson>), 8u);
}

// A text edited step by step beside a std::string, which says what it must hold: the steps cross between
// the bytes held in the record (up to 15) and a block of their own both ways, and some take their bytes
// from the text itself.
TEST(Json, TextsKeepTheirBytesThroughEveryEdit) {
    enum class Step {
        kAssign,
        kAppend,
        kAppendOwnBytes,
        kAssignOwnTail,
        kPushBack,
        kResize,
        kCopy,
        kMove,
        kClear
    };
    struct Edit {
        Step   step;
        size_t count;  // how many bytes the step writes or keeps
    };
    struct Case {
        const char*       name;
        std::vector<Edit> edits;
    };
    const std::vector<Case> cases = {
        {"assigned at every length about the inline limit",
         {{Step::kAssign, 0},
          {Step::kAssign, 1},
          {Step::kAssign, 14},
          {Step::kAssign, 15},
          {Step::kAssign, 16},
          {Step::kAssign, 17},
          {Step::kAssign, 15},
          {Step::kAssign, 200},
          {Step::kAssign, 3}}},
        {"grown by appends across the limit",
         {{Step::kAssign, 10},
          {Step::kAppend, 5},
          {Step::kAppend, 1},
          {Step::kPushBack, 1},
          {Step::kAppend, 60},
          {Step::kAppend, 0},
          {Step::kAppend, 100}}},
        {"appends and assignments of its own bytes",
         {{Step::kAssign, 8},
          {Step::kAppendOwnBytes, 8},
          {Step::kAppendOwnBytes, 16},
          {Step::kAppendOwnBytes, 3},
          {Step::kAssignOwnTail, 30},
          {Step::kAssignOwnTail, 12},
          {Step::kAppendOwnBytes, 12},
          {Step::kAssignOwnTail, 2}}},
        {"resized, copied, moved and cleared",
         {{Step::kAssign, 5},
          {Step::kResize, 40},
          {Step::kCopy, 0},
          {Step::kResize, 7},
          {Step::kMove, 0},
          {Step::kResize, 15},
          {Step::kResize, 16},
          {Step::kCopy, 0},
          {Step::kClear, 0},
          {Step::kPushBack, 1},
          {Step::kMove, 0},
          {Step::kAssign, 90},
          {Step::kMove, 0},
          {Step::kClear, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortJsonText text;
        std::string  model;
        int          made = 0;
        // Bytes that differ from step to step and hold a NUL and a high byte, which a text keeps as it is.
        const auto bytes = [&made](size_t count) {
            std::string out;
            for (size_t i = 0; i < count; ++i) {
                out.push_back(i % 7 == 3    ? '\0'
                              : i % 11 == 5 ? '\xE9'
                                            : static_cast<char>('a' + (made + i) % 26));
            }
            ++made;
            return out;
        };
        for (const Edit& edit : c.edits) {
            switch (edit.step) {
                case Step::kAssign: {
                    const std::string made_bytes = bytes(edit.count);
                    text                         = std::string_view(made_bytes);
                    model                        = made_bytes;
                    break;
                }
                case Step::kAppend: {
                    const std::string made_bytes = bytes(edit.count);
                    text += std::string_view(made_bytes);
                    model += made_bytes;
                    break;
                }
                case Step::kAppendOwnBytes:
                    text.append(text.data(), std::min(edit.count, text.size()));
                    model.append(model.data(), std::min(edit.count, model.size()));
                    break;
                case Step::kAssignOwnTail: {
                    const size_t keep = std::min(edit.count, text.size());
                    text.assign(text.data() + text.size() - keep, keep);
                    model = model.substr(model.size() - keep);
                    break;
                }
                case Step::kPushBack:
                    text.push_back('#');
                    model.push_back('#');
                    break;
                case Step::kResize:
                    text.resize(edit.count, '-');
                    model.resize(edit.count, '-');
                    break;
                case Step::kCopy: {
                    const PortJsonText copy(text);
                    text.clear();
                    text = copy;
                    EXPECT_EQ(copy, text);
                    break;
                }
                case Step::kMove: {
                    PortJsonText moved(std::move(text));
                    EXPECT_TRUE(text.empty());
                    text = std::move(moved);
                    EXPECT_TRUE(moved.empty());
                    break;
                }
                case Step::kClear:
                    text.clear();
                    model.clear();
                    break;
            }
            ASSERT_EQ(text.size(), model.size());
            ASSERT_EQ(bytes_of(std::string(text)), bytes_of(model));
            EXPECT_EQ(text.c_str()[text.size()], '\0') << "a text's bytes end in a NUL";
            EXPECT_TRUE(text == model && model == text && !(text != model));
            EXPECT_EQ(text + "!", model + "!");
            EXPECT_EQ("<" + text, "<" + model);
            EXPECT_EQ(text.find('#'), model.find('#'));
            EXPECT_EQ(text < "b", model < "b");
        }
    }
    // Made from literals, std::strings and views alike; a choice against a std::string gives the std::string.
    const PortJsonText     literal = "abc";
    const std::string      owned   = "abc";
    const PortJsonText     from_owned(owned);
    const std::string_view view   = literal;
    const std::string&     either = owned.empty() ? owned : literal;
    EXPECT_TRUE(literal == from_owned && literal == view && either == "abc");
    EXPECT_EQ(literal.compare(1, 2, "bc"), 0);
    EXPECT_EQ(sizeof(PortJsonText), 16u);
}

// The reader copies a short string from whole words where the text leaves room behind it, and byte by
// byte where it does not: each text here lies in a block of exactly its length, so that a read past its
// end is a heap fault in the sanitized build, whatever the string's length.
TEST(Json, StringsAndNamesAtTheEndOfTheirTextReadOnlyTheirBytes) {
    for (size_t length = 0; length <= 40; ++length) {
        std::string plain;
        for (size_t i = 0; i < length; ++i) {
            plain.push_back(static_cast<char>('a' + i % 26));
        }
        struct Case {
            std::string text;
            std::string string;  // the string's bytes: the text itself, an element or a member's value
        } cases[] = {
            {"\"" + plain + "\"", plain},
            {"[\"" + plain + "\"]", plain},
            {"{\"" + plain + "\":\"" + plain + "\"}", plain},
            {"\"" + plain + "\\\"\"", plain + "\""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const std::unique_ptr<char[]> exact(new char[c.text.size()]);
            std::memcpy(exact.get(), c.text.data(), c.text.size());
            PortJson value;
            ASSERT_TRUE(json_parse(std::string_view(exact.get(), c.text.size()), value));
            const PortJson& string = value.kind == kJsonArray    ? value.elements[0]
                                     : value.kind == kJsonObject ? value.members[0].value
                                                                 : value;
            EXPECT_EQ(string.text, c.string);
            if (value.kind == kJsonObject) {
                EXPECT_EQ(value.members[0].name, plain);
            }
            EXPECT_EQ(json_write(value), c.text);
        }
    }
}

// A string with escapes is resolved in one pass when it closes and byte by byte when it does not: every
// escape, good or bad, behind plain runs of every length about the inline limit and ahead of short and long
// tails, reads to the same bytes or fails at the same byte. Each text lies in a block of exactly its length.
TEST(Json, EscapedStringsReadAlikeWhereverTheEscapeFalls) {
    struct Case {
        std::string escape;  // as written in the text
        std::string bytes;   // what it reads to; empty for a fault
        int         fault;   // else the fault's byte, counted from the backslash
        const char* message;
    } cases[] = {
        {"\\\"", "\"", 0, ""},
        {"\\\\", "\\", 0, ""},
        {"\\/", "/", 0, ""},
        {"\\b\\f\\n\\r\\t", "\b\f\n\r\t", 0, ""},
        {"\\u00e9", "\xC3\xA9", 0, ""},
        {"\\u20ac\\u0041",
         "\xE2\x82\xAC"
         "A",
         0, ""},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80", 0, ""},
        {"\\ud83d", "\xEF\xBF\xBD", 0, ""},
        {"\\ude00", "\xEF\xBF\xBD", 0, ""},
        {"\\ud83d\\u0041",
         "\xEF\xBF\xBD"
         "A",
         0, ""},
        {"\\ud83d\\ud83d", "\xEF\xBF\xBD\xEF\xBF\xBD", 0, ""},
        {"\\x", "", 2, "a bad escape"},
        {"\\u12", "", 4, "a bad \\u escape"},
        {"\\ud83d\\u12", "", 10, "a bad \\u escape"},
        {"\\ud83d\\uzzzz", "", 8, "a bad \\u escape"},
    };
    for (const Case& c : cases) {
        for (size_t before = 0; before <= 20; ++before) {
            for (size_t after : {size_t{0}, size_t{3}, size_t{20}}) {
                const std::string head(before, 'h');
                const std::string tail(after, 't');
                const std::string text = "\"" + head + c.escape + tail + "\"";
                SCOPED_TRACE(text);
                const std::unique_ptr<char[]> exact(new char[text.size()]);
                std::memcpy(exact.get(), text.data(), text.size());
                PortJson    value;
                std::string error;
                const bool  ok = json_parse(std::string_view(exact.get(), text.size()), value, &error);
                if (c.bytes.empty()) {
                    EXPECT_FALSE(ok);
                    EXPECT_EQ(error,
                              std::string(c.message) + " at byte " + std::to_string(1 + before + c.fault));
                } else {
                    ASSERT_TRUE(ok) << error;
                    EXPECT_EQ(bytes_of(std::string(value.text)), bytes_of(head + c.bytes + tail));
                }
            }
        }
    }
}

// Values copied or moved out of a document keep their strings and names once the document is gone: each
// owns its bytes, so that the sanitized build would name a use after free if one did not.
TEST(Json, ValuesTakenOutOfADocumentKeepTheirStringsAfterIt) {
    const std::string long_text(80, 'x');
    const std::string text = "[{\"short\":\"ab\",\"a name longer than fifteen bytes\":\"" + long_text +
                             "\"},\"" + long_text + "\",[\"" + long_text + "\",\"c\\\"d\"],\"" + long_text +
                             "\"]";
    PortJson       copied;
    PortJson       moved;
    PortJson       move_assigned;
    PortJsonMember member;
    PortJsonText   name;
    {
        PortJson doc;
        ASSERT_TRUE(json_parse(text, doc));
        ASSERT_EQ(doc.elements.size(), 4u);
        copied = json_copy(doc.elements[0]);
        member = doc.elements[0].members[1];
        name   = doc.elements[0].members[1].name;
        moved  = std::move(doc.elements[2]);
        json_move_assign(move_assigned, doc.elements[3]);
        doc.elements[1].text = "overwritten";
    }
    EXPECT_EQ(json_write(copied),
              "{\"short\":\"ab\",\"a name longer than fifteen bytes\":\"" + long_text + "\"}");
    EXPECT_EQ(member.name, "a name longer than fifteen bytes");
    EXPECT_EQ(member.value.text, long_text);
    EXPECT_EQ(name, "a name longer than fifteen bytes");
    EXPECT_EQ(json_write(moved), "[\"" + long_text + "\",\"c\\\"d\"]");
    EXPECT_EQ(move_assigned.text, long_text);
}

TEST(Json, TextToUtf8KeepsSequencesAndConvertsStrayBytes) {
    struct Case {
        std::string text;
        const char* bytes;
    } cases[] = {
        {"plain", "70 6C 61 69 6E"},
        {"\xE9", "C3 A9"},
        {"\xC3\xA9", "C3 A9"},
        {"\x80\x81\x9F", "E2 82 AC EF BF BD C5 B8"},
        {"\xC3", "C3 83"},
        {"\xE2\x82", "C3 A2 E2 80 9A"},
        {"\xE2\x28\xA1", "C3 A2 28 C2 A1"},
        {"\xC0\xAF", "C3 80 C2 AF"},
        {"\xF5\xFF", "C3 B5 C3 BF"},
        // Only well-formed characters pass: a code point past U+10FFFF, a surrogate and overlong forms are
        // not UTF-8, and are read byte by byte as Windows-1252.
        {"\xF4\x90\x80\x80", "C3 B4 EF BF BD E2 82 AC E2 82 AC"},
        {"\xED\xA0\x80", "C3 AD C2 A0 E2 82 AC"},
        {"\xE0\x80\xAF", "C3 A0 E2 82 AC C2 AF"},
        {"\xF0\x8F\xBF\xBF", "C3 B0 EF BF BD C2 BF C2 BF"},
        {"\xF0\x9F\x98\x80", "F0 9F 98 80"},
        {"\xF4\x8F\xBF\xBF", "F4 8F BF BF"},
        {"\xED\x9F\xBF", "ED 9F BF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(text_to_utf8(c.text)), c.bytes) << bytes_of(c.text);
    }
    std::string out;
    for (uint32_t code : {0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu, 0x110000u}) {
        append_utf8(code, out);
    }
    EXPECT_EQ(bytes_of(out), "41 DF BF E0 A0 80 EF BF BF F0 90 80 80 F4 8F BF BF EF BF BD");
}

// The writer's output must be accepted by an independent strict reader, which must see the same values.
TEST(Json, PythonReadsWhatTheWriterWrites) {
    if (std::system("python3 -c pass > /dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3 is not installed");
    }
    PortJson doc;
    ASSERT_TRUE(
        json_parse("{\"n\":[0.1,-0,1e300,0x10,1e400],\"s\":\"tab\\there \\u00e9 \\ud83d\\ude00\","
                   "\"c\":\"\\u0001\\u001f\",\"e\":{},\"l\":[[],[null,true,false]]}",
                   doc));
    test_support::TempFolder tmp;
    {
        std::ofstream out(tmp / "doc.json", std::ios::binary);
        out << json_write(doc);
    }
    const std::string script =
        "import json,sys\n"
        "def bad(x): raise ValueError(x)\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'),parse_constant=bad)\n"
        "assert d['n']==[0.1,-0.0,1e300,16,None], d['n']\n"
        "assert d['s']=='tab\\there \\u00e9 \\U0001F600', d['s']\n"
        "assert d['c']=='\\x01\\x1f'\n"
        "assert d['e']=={} and d['l']==[[],[None,True,False]]\n";
    {
        std::ofstream out(tmp / "check.py", std::ios::binary);
        out << script;
    }
    const std::string command = "python3 " + (tmp / "check.py") + " " + (tmp / "doc.json");
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
