// A .vqm map's texts: how text fields are numbered (equal texts share, explicit ids stay free), how they are
// encoded, the bytes of the string section in both widths and the switch between them, the 16-bit fields'
// limit; and the strict UTF-8 reader and the Windows-1252 reading against python3's own codecs.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_vqm_convert.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A document that does not parse is reported here with its text, and the test goes on with
// whatever value the parser left.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// Builds the value directly, so a text may hold bytes that are no UTF-8 and needs no JSON
// escaping.
PortJson text_value(const std::string& text) {
    PortJson value;
    value.kind = kJsonString;
    value.text = text;
    return value;
}

// Low byte first, and only the low 16 bits are kept: 0xFFFF gives FF FF.
void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A narrow section from its count, offsets and data, written out by hand.
Bytes narrow_section(const std::vector<uint32_t>& offsets, const std::string& data) {
    // Offsets count from the start of the section, header included. For the single text "Wardens"
    // the count takes 2 bytes, its offset 2 and the zero byte 1, so the text starts at 5. The
    // caller works the offsets out by hand, and nothing here checks them against the data.
    Bytes out;
    put16(out, static_cast<uint32_t>(offsets.size()));
    for (uint32_t offset : offsets) {
        put16(out, offset);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The conversion of one document's texts: ids collected, each text field of `fields` numbered in order, the
// list finished with the minimum count, and the narrow section built.
struct Converted {
    // Holds one number per requested field, in the order of the fields. Texts are numbered from 1,
    // and 0 stands for no text.
    std::vector<uint32_t> numbers;
    Bytes                 section;
    std::string           error;
};

// The order of the calls matters. The explicit ids are collected first so that numbering can step
// around them, and the list is finished after the last field because only then is it known how
// many entries the minimum still has to add.
Converted convert(const std::string& document, const std::vector<std::string>& fields, uint32_t minimum = 0,
                  const std::string& encoding = "utf-8") {
    PortVqmConverter context;
    context.text_encoding = encoding;
    const PortJson doc    = parsed(document);
    vqm_collect_string_ids(context, doc);
    Converted out;
    for (const std::string& field : fields) {
        // A field the document lacks goes the same way as one that is null: both are numbered 0.
        out.numbers.push_back(vqm_text_id(context, json_member(doc, field)));
    }
    vqm_finish_strings(context, minimum);
    // The false asks for the narrow form. The documents used here are far too small to need the
    // wide one, so a refusal would be a failure.
    EXPECT_TRUE(vqm_build_string_section(context, false, minimum, out.section)) << document;
    out.error = context.error;
    return out;
}

// Checks the numbers that fields receive together with the section's exact bytes, since a right
// number over a wrong offset would still show the wrong text.
TEST(VqmStrings, TextsAreNumberedAndStoredAsTheSectionNeedsThem) {
    struct Case {
        const char*              what;
        std::string              document;
        std::vector<std::string> fields;
        uint32_t                 minimum;
        std::string              encoding;
        std::vector<uint32_t>    numbers;
        Bytes                    section;
    };
    // The offsets follow from a header of 2 + 2 x count bytes. For "", "x", "" there are two
    // entries: the header is 6 bytes, entry 1 points at the zero byte at 6 and entry 2 at "x" at
    // 7. With id 3 reserved among a, b and c there are four entries: the zero byte is at 10, a at
    // 11, b at 13, c at 15, and entry 3 is 0xFFFF. With string_count 5, unused entries at the end
    // point at the zero byte at 12. The data strings give their length because a literal would
    // otherwise stop at its first zero.
    const Case cases[] = {
        {"no texts: count 0 and the zero byte",
         R"({"name": null})",
         {"name", "description"},
         0,
         "utf-8",
         {0, 0},
         narrow_section({}, std::string(1, '\0'))},
        {"string_count 5 with no texts",
         "{}",
         {},
         5,
         "utf-8",
         {},
         narrow_section({12, 12, 12, 12, 12}, std::string(1, '\0'))},
        {"the empty text takes a number and the shared zero byte",
         R"({"a": "", "b": "x", "c": ""})",
         {"a", "b", "c"},
         0,
         "utf-8",
         {1, 2, 1},
         narrow_section({6, 7}, std::string("\0x\0", 3))},
        {"a force and a location of one name share it",
         R"({"force": "Wardens", "location": "Wardens"})",
         {"force", "location"},
         0,
         "utf-8",
         {1, 1},
         narrow_section({5}, std::string("\0Wardens\0", 9))},
        {"case makes another text",
         R"({"a": "Fen", "b": "fen"})",
         {"a", "b"},
         0,
         "utf-8",
         {1, 2},
         narrow_section({7, 11}, std::string("\0Fen\0fen\0", 9))},
        {"an explicit id is kept free: entry 3 is 0xFFFF",
         R"({"a": "a", "b": "b", "x": [{"string_id": 3}], "c": "c"})",
         {"a", "b", "c"},
         0,
         "utf-8",
         {1, 2, 4},
         narrow_section({11, 13, 0xFFFF, 15}, std::string("\0a\0b\0c\0", 7))},
        {"an object of a second member names its number and reserves none",
         R"({"a": "a", "b": "b", "x": {"string_id": 3, "note": 1}, "c": "c"})",
         {"a", "b", "x", "c"},
         0,
         "utf-8",
         {1, 2, 3, 3},
         narrow_section({9, 11, 13}, std::string("\0a\0b\0c\0", 7))},
        {"ids up to string_count are reserved, those past it are not",
         R"({"a": "a", "r": [{"string_id": 2}, {"string_id": 7}, {"string_id": 4}], "b": "b"})",
         {"a", "b"},
         5,
         "utf-8",
         {1, 3},
         narrow_section({13, 0xFFFF, 15, 0xFFFF, 12}, std::string("\0a\0b\0", 5))},
        {"Latin-1 under another encoding is one byte a letter",
         R"({"a": "Café"})",
         {"a"},
         0,
         "windows-1252",
         {1},
         narrow_section({5}, std::string("\0Caf\xE9\0", 6))},
        {"a CJK text stays UTF-8",
         R"({"a": "中原"})",
         {"a"},
         0,
         "windows-1252",
         {1},
         narrow_section({5}, std::string("\0\xE4\xB8\xAD\xE5\x8E\x9F\0", 8))},
    };
    for (const Case& c : cases) {
        // Converts with a new context for the row, so numbers begin at 1 again and no error
        // carries over.
        const Converted got = convert(c.document, c.fields, c.minimum, c.encoding);
        EXPECT_EQ(got.numbers, c.numbers) << c.what;
        EXPECT_EQ(got.section, c.section) << c.what;
        EXPECT_EQ(got.error, "") << c.what;
    }
}

// Objects are taken leniently and other kinds strictly: an object without a usable string_id
// counts as no text, while a bare number, boolean or list is an error, so a number has to be
// wrapped in an object to be meant as one.
TEST(VqmStrings, ATextFieldIsATextAnObjectsNumberOrAnError) {
    const std::string wrong = "a text field holds something other than text";
    struct Case {
        const char* value;  // "" for absent
        uint32_t    number;
        std::string error;
    };
    // Inside an object the number is cut to a whole one, 2.7 to 2, and true counts as 1. The text
    // "4" is not read as a number and gives 0 without an error.
    const Case cases[] = {
        {"", 0, ""},
        {"null", 0, ""},
        {R"("x")", 1, ""},
        {R"({"string_id": 2.7})", 2, ""},
        {R"({"string_id": true})", 1, ""},
        {R"({"string_id": "4"})", 0, ""},
        {R"({"other": 4})", 0, ""},
        {"4", 0, wrong},
        {"true", 0, wrong},
        {"false", 0, wrong},
        {"[\"x\"]", 0, wrong},
    };
    for (const Case& c : cases) {
        // A new context per row, so the error compared below can only be this row's.
        PortVqmConverter context;
        // An empty string stands for an absent field and becomes a default PortJson instead of
        // being parsed, since empty text is no JSON document.
        EXPECT_EQ(vqm_text_id(context, *c.value ? parsed(c.value) : PortJson{}), c.number) << c.value;
        EXPECT_EQ(context.error, c.error) << c.value;
    }
}

// Tries the two lengths on either side of the limit, then the marker of a reserved entry in the
// wide form.
TEST(VqmStrings, TheNarrowSectionEndsAt65536BytesAndTheWideOneTakesOver) {
    // Header, zero byte, text and closing zero byte come to 65536 for 65530 letters, which still
    // fits, and to 65537 for 65531, which does not.
    for (size_t length : {size_t{65530}, size_t{65531}}) {
        PortVqmConverter context;
        ASSERT_EQ(vqm_text_id(context, text_value(std::string(length, 'w'))), 1u);
        // One byte is put in beforehand to tell the outcomes apart: a section that fits replaces
        // it, giving 65536 bytes and not 65537, and one that does not fit leaves it alone, giving
        // 1.
        Bytes      narrow = {7};
        const bool fits   = vqm_build_string_section(context, false, 0, narrow);
        // 4 bytes of header, the zero byte, the text and its zero byte.
        EXPECT_EQ(fits, length + 6 <= 65536) << length;
        EXPECT_EQ(narrow.size(), fits ? 65536u : 1u)
            << "nothing is written when the narrow form does not fit";
        Bytes wide;
        // The wide form is built from the same context after the narrow attempt, so a refused
        // attempt must leave the texts intact.
        ASSERT_TRUE(vqm_build_string_section(context, true, 0, wide));
        ASSERT_EQ(wide.size(), 8 + 1 + length + 1);
        // Count and offset are 32-bit, low byte first: one entry, whose text starts at 9, after
        // the 8 bytes of header and the shared zero byte.
        EXPECT_EQ(Bytes(wide.begin(), wide.begin() + 8), (Bytes{1, 0, 0, 0, 9, 0, 0, 0}));
    }
    PortVqmConverter context;
    // The only entry is reserved by an explicit id and has no text, so the section is a count, an
    // offset and the zero byte.
    vqm_collect_string_ids(context, parsed(R"([{"string_id": 1}])"));
    vqm_finish_strings(context, 1);
    Bytes wide;
    ASSERT_TRUE(vqm_build_string_section(context, true, 1, wide));
    // A reserved entry holds the all-ones offset of its width: four bytes of 0xFF here against
    // 0xFFFF in the narrow form.
    EXPECT_EQ(wide, (Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
}

TEST(VqmStrings, ANumberPast16BitsInA16BitFieldFailsTheMap) {
    PortVqmConverter context;
    // The texts "0" to "65535" take the numbers 1 to 65536, so text n has the number n + 1 and the
    // last of them is already one past what 16 bits hold.
    for (uint32_t n = 0; n < 65536; ++n) {
        vqm_text_id(context, text_value(std::to_string(n)));
    }
    // The largest number a field can hold passes through unchanged and sets no error.
    EXPECT_EQ(vqm_text_field16(context, 65535), 65535);
    EXPECT_EQ(context.error, "");
    // Numbering itself goes on past 16 bits; the limit belongs to the field that stores the
    // number.
    const uint32_t next = vqm_text_id(context, text_value("one more"));
    ASSERT_EQ(next, 65537u);
    EXPECT_EQ(vqm_text_field16(context, 65536), 0) << "its low 16 bits would name text 0";
    // Cut to 16 bits, 65537 would be 1 and name another text. The field gets 0 instead, and the
    // error fails the map.
    EXPECT_EQ(vqm_text_field16(context, next), 0);
    EXPECT_EQ(context.error, "the map has more texts than a 16-bit field can name");
    // Text "12345" already has its number from the loop, so asking again must return it rather
    // than append an entry.
    EXPECT_EQ(vqm_text_id(context, text_value("12345")), 12346u) << "the index finds a text among many";
}

// A text is turned into Windows-1252 only when the result reads back as the same text; otherwise
// its UTF-8 bytes are stored.
TEST(VqmStrings, EncodingKeepsUtf8UnlessWindows1252CarriesTheTextAndReadsItBack) {
    struct Case {
        const char* encoding;
        std::string text;
        std::string bytes;
    };
    // An encoding name other than "utf-8" selects the code page, so "latin" serves as well as the
    // real name. The decision covers the whole text: in the row that mixes a CJK letter with an
    // accented one, the accented letter could be carried alone but stays UTF-8 with its neighbour.
    // The empty and the plain text are the same in both encodings.
    const Case cases[] = {
        {"utf-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"UTF-8", "Caf\xC3\xA9", "Caf\xE9"},  // the name is compared with its case
        {"latin", "\xE2\x82\xAC 5", "\x80 5"},
        {"latin", "\xC5\x92uvre", "\x8Cuvre"},
        // Its bytes C3 A9 would read back as UTF-8 for one character.
        {"latin", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},
        // U+0080's byte reads as the euro sign; U+0081's byte is one the code page leaves undefined.
        {"latin", "\xC2\x80", "\xC2\x80"},
        {"latin", "\xC2\x81", "\x81"},
        {"latin", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
        {"latin", "a\xE4\xB8\xAD\xC3\xA9", "a\xE4\xB8\xAD\xC3\xA9"},
        {"latin", "\xE9t\xE9", "\xE9t\xE9"},  // no UTF-8: kept as it is
        {"latin", "plain", "plain"},
        {"latin", "", ""},
    };
    for (const Case& c : cases) {
        PortVqmConverter context;
        context.text_encoding = c.encoding;
        EXPECT_EQ(vqm_encode_text(context, c.text), c.bytes) << c.encoding << " " << c.text;
    }
}

// The corpus: the faults the strict reader must find, the edges it must take, and random short strings of
// bytes drawn mostly from lead and continuation bytes so that many come close to UTF-8.
std::vector<std::string> utf8_corpus() {
    // The listed strings sit in pairs around the borders of UTF-8: E0 9F BF is overlong while E0
    // A0 80 is the first valid form of its length, and F4 8F BF BF is the last code point while F4
    // 90 80 80 is past it.
    std::vector<std::string> corpus = {
        "",
        "a",
        "\x7F",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\xEF\xBF\xBF",
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xF0\x90\x80\x80",
        // overlong forms
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF",
        // surrogates and past 0x10FFFF
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xED\x9F\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF7\xBF\xBF\xBF",
        // leads of 0xF8 and above
        "\xF8\x88\x80\x80\x80",
        "\xFC\x84\x80\x80\x80\x80",
        "\xFE",
        "\xFF",
        // stray continuation bytes and cut sequences
        "\x80",
        "\xBF",
        "a\x80",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xC3\xA9\xE2",
        "\xC3\xC3\xA9",
        "\xE2\x28\xA1",
        "\xF0\x9F\x98\x28",
    };
    // A fixed seed repeats the same strings on later runs with the same standard library, so a
    // failing string can be met again.
    std::mt19937                    random(152);
    const uint8_t                   alphabet[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                                  0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF};
    // Both bounds of the distribution are inclusive, hence the minus one; the elements are single
    // bytes, so sizeof is their count.
    std::uniform_int_distribution<> pick(0, static_cast<int>(sizeof alphabet) - 1);
    std::uniform_int_distribution<> any(0, 255);
    std::uniform_int_distribution<> length(1, 6);
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        for (int n = length(random); n > 0; --n) {
            // One string in three draws from the full range of byte values, the other two from the
            // chosen alphabet.
            s.push_back(static_cast<char>(i % 3 == 0 ? any(random) : alphabet[pick(random)]));
        }
        corpus.push_back(s);
    }
    // The 256 single bytes cover the code page completely: those from 0x80 up are no UTF-8 alone
    // and so are read through it. The zero byte is here too, which the literals above cannot hold.
    for (int b = 0; b < 256; ++b) {
        corpus.push_back(std::string(1, static_cast<char>(b)));
    }
    return corpus;
}

std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string       out;
    for (char c : bytes) {
        // The cast comes first because char may be signed, and a byte such as 0xE9 would then give
        // a negative index.
        out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
        out.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
    }
    return out;
}

// Python serves as the independent reference. Corpus, script and answers pass through files in the
// temporary folder, with one line of answer for one line of corpus, in the same order.
TEST(VqmStrings, StrictUtf8AndWindows1252ReadAsPythonsCodecsDo) {
    test_support::TempFolder       folder;
    const std::vector<std::string> corpus = utf8_corpus();
    std::string                    lines;
    for (const std::string& s : corpus) {
        // Hex keeps line breaks and zero bytes inside a string from disturbing the line structure;
        // the empty string becomes an empty line.
        lines += hex(s) + "\n";
    }
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(folder / "corpus.txt", lines, &error)) << error;
    // For each line: the code points of a strict UTF-8 reading, or "x"; then those of a reading byte by byte
    // as Windows-1252, a byte the code page leaves undefined keeping its value.
    const std::string script = R"(import sys
for line in open(sys.argv[1]):
    b = bytes.fromhex(line.strip())
    try:
        u = ' '.join('%x' % ord(c) for c in b.decode('utf-8'))
    except UnicodeDecodeError:
        u = 'x'
    w = []
    for byte in b:
        try:
            w.append('%x' % ord(bytes([byte]).decode('cp1252')))
        except UnicodeDecodeError:
            w.append('%x' % byte)
    print(u + '|' + ' '.join(w))
)";
    ASSERT_TRUE(plat::write_file_atomic(folder / "codecs.py", script, &error)) << error;
    const std::string line = "python3 '" + (folder / "codecs.py") + "' '" + (folder / "corpus.txt") +
                             "' > '" + (folder / "python.txt") + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << "python3 comes from tools/install-deps";
    Bytes out;
    ASSERT_TRUE(plat::read_file(folder / "python.txt", out));
    std::istringstream python(std::string(out.begin(), out.end()));
    // Prints code points as the script does, in lowercase hex without padding and with single
    // spaces between, so the two sides can be compared as text.
    const auto         joined = [](const std::vector<uint32_t>& codes) {
        std::string text;
        // Room for a space, the eight digits of a 32-bit value and the closing zero.
        char        part[16];
        for (size_t i = 0; i < codes.size(); ++i) {
            std::snprintf(part, sizeof part, i == 0 ? "%x" : " %x", codes[i]);
            text += part;
        }
        return text;
    };
    size_t failing = 0;
    for (const std::string& s : corpus) {
        std::string expected;
        // Runs in step with the corpus, so a missing line would leave the later comparisons
        // without an answer; the test stops instead.
        ASSERT_TRUE(std::getline(python, expected)) << "python3 gave fewer lines";
        const size_t          bar  = expected.find('|');
        const std::string     utf8 = expected.substr(0, bar), cp1252 = expected.substr(bar + 1);
        std::vector<uint32_t> codes;
        const bool            strict = utf8_decode_strict(s, codes);
        // No list of hex digits can read "x", so a refusal differs from any decoded text, the
        // empty one included.
        EXPECT_EQ(strict ? joined(codes) : "x", utf8) << hex(s);
        if (!strict) {
            ++failing;
            // One fault sends the whole string through the code page, its well-formed parts too:
            // C3 A9 E2 is read as three characters and not as an accented letter followed by one.
            EXPECT_EQ(joined(vqm_decode_text(s)), cp1252) << hex(s);
        } else {
            EXPECT_EQ(vqm_decode_text(s), codes) << hex(s);
        }
    }
    // Guards the corpus itself: should most strings turn out valid, or none, the comparison above
    // would exercise only one of the two readings.
    EXPECT_GT(failing, corpus.size() / 4) << "the corpus reaches the reader's faults";
    EXPECT_LT(failing, corpus.size()) << "and its well-formed texts";
}

}  // namespace
