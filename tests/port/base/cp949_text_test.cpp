// The Korean code page's texts: every pair as the system's converter reads it, the decoder and cut point
// that never split or overrun a character, the map detector's decisions, and the mixed-text conversion.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/base/port_cp949.h"
#include "port/base/port_json.h"

namespace {

// The flag is process-wide; each test leaves it as it found it, so shuffled runs see the default.
class KoreanFlag {
public:
    explicit KoreanFlag(bool korean) : saved_(korean_text_flag()) { set_korean_text_flag(korean); }
    ~KoreanFlag() { set_korean_text_flag(saved_); }

private:
    bool saved_;
};

// The system converter's code point for a two-byte text, 0 when it refuses the pair or makes more than one
// character of it.
uint32_t iconv_pair(iconv_t cd, uint8_t lead, uint8_t trail) {
    char         in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char         out[16];
    char*        from = in;
    char*        to   = out;
    size_t       left = 2, room = sizeof out;
    const size_t r = iconv(cd, &from, &left, &to, &room);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (r == static_cast<size_t>(-1) || left != 0 || sizeof out - room != 4) {
        return 0;
    }
    uint32_t cp;
    std::memcpy(&cp, out, 4);
    return cp > 0xFFFF ? 0 : cp;
}

std::string utf8_of(uint32_t cp) {
    std::string s;
    append_utf8(cp, s);
    return s;
}

TEST(Cp949Text, EveryPairAgreesWithTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-32LE", "CP949");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc's CP949 converter is needed";
    KoreanFlag korean(true);
    int        defined = 0, hangul = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            const bool     allowed = (trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) || (trail >= 0x81);
            const uint32_t want    = allowed ? iconv_pair(cd, uint8_t(lead), uint8_t(trail)) : 0;
            ASSERT_EQ(cp949_pair_code_point(uint8_t(lead), uint8_t(trail)), want) << lead << " " << trail;
            if (want == 0) {
                continue;
            }
            ++defined;
            hangul += is_hangul_syllable(want) ? 1 : 0;
            const char        bytes[3]  = {static_cast<char>(lead), static_cast<char>(trail), 'z'};
            uint32_t          cp        = 0;
            const int         length    = decode_text_char(bytes, bytes + 3, &cp);
            const std::string converted = cp949_to_utf8(std::string_view(bytes, 2));
            if (utf8_sequence_length(bytes, bytes + 3) == 2) {
                // Also a well-formed UTF-8 character (lead 0xC2..0xDF, trail 0x80..0xBF): UTF-8 comes first.
                EXPECT_EQ(length, 2);
                EXPECT_EQ(converted, std::string(bytes, 2));
                continue;
            }
            EXPECT_EQ(length, 2) << lead << " " << trail;
            EXPECT_EQ(cp, want) << lead << " " << trail;
            if (is_hangul_syllable(want)) {
                EXPECT_EQ(converted, utf8_of(want)) << lead << " " << trail;
            } else {
                // Symbols and Chinese characters are left as two Windows-1252 characters.
                EXPECT_NE(converted, utf8_of(want)) << lead << " " << trail;
            }
        }
    }
    iconv_close(cd);
    EXPECT_EQ(hangul, 0xD7A3 - 0xAC00 + 1) << "every Hangul syllable has a pair";
    EXPECT_GT(defined, hangul);
}

TEST(Cp949Text, MixedTextConvertsToUtf8) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\xB0\xA1", "\xEA\xB0\x80"},                              // 가
        {"\xE9", "\xC3\xA9"},                                      // é, alone
        {"\x80", "\xE2\x82\xAC"},                                  // €
        {"a\tb\r\nc", "abc"},                                      // control bytes dropped
        {"\xEA\xB0\x80 caf\xC3\xA9", "\xEA\xB0\x80 caf\xC3\xA9"},  // valid UTF-8 unchanged
        {"x\xB0", "x\xC2\xB0"},                                    // a lead without its trail is Windows-1252
        {"\x81", "\xC2\x81"},                                      // undefined in Windows-1252: its own value
        {"\xA1\xA1", "\xC2\xA1\xC2\xA1"},                          // a symbol pair, not a syllable
        {std::string("ab\0cd", 5), "ab"},                          // a NUL ends the text
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp949_to_utf8(c.in), c.out) << c.in;
    }
}

TEST(Cp949Text, SequenceLengthsFollowTheWellFormedRanges) {
    struct Case {
        std::string bytes;
        int         length;
    };
    const Case cases[] = {
        {"A", 0},
        {"\xC3\xA9", 2},
        {"\xC3", 0},
        {"\xC0\x80", 0},
        {"\xC1\xBF", 0},
        {"\xE0\x80\x80", 0},
        {"\xE0\xA0\x80", 3},
        {"\xED\xA0\x80", 0},
        {"\xED\x9F\xBF", 3},
        {"\xF0\x8F\xBF\xBF", 0},
        {"\xF0\x90\x80\x80", 4},
        {"\xF4\x90\x80\x80", 0},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\xF5\x80\x80\x80", 0},
        {"\xEA\xB0", 0},
        {"\xEA\xB0\x41", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_sequence_length(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.length)
            << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(utf8_sequence_length("\xEA\xB0\x80", nullptr), 0) << "no end, nothing read";
}

TEST(Cp949Text, DecodingNeverReadsPastItsEnd) {
    struct Case {
        std::string bytes;
        size_t      room;
        bool        korean;
        int         length;
        uint32_t    cp;
    };
    const Case cases[] = {
        {"A", 1, false, 1, 'A'},
        {"\xEA\xB0\x80", 3, false, 3, 0xAC00},
        {"\xEA\xB0\x80", 2, false, 1, 0xEA},  // the end cuts the character: one byte
        {"\xB0\xA1", 2, true, 2, 0xAC00},
        {"\xB0\xA1", 2, false, 1, 0xB0},  // not a Korean map: the pair is two bytes
        {"\xB0\xA1", 1, true, 1, 0xB0},   // the end cuts the pair
        {"\xB0\x20", 2, true, 1, 0xB0},   // no such pair
    };
    for (const Case& c : cases) {
        KoreanFlag korean(c.korean);
        // Past the room lies a byte that would complete the character, were it read.
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        uint32_t          cp = 0;
        EXPECT_EQ(decode_text_char(buffer.data(), buffer.data() + c.room, &cp), c.length)
            << testing::PrintToString(c.bytes) << " in " << c.room;
        EXPECT_EQ(cp, c.cp);
    }
    KoreanFlag korean(true);
    uint32_t   cp = 0;
    EXPECT_EQ(decode_text_char("\xB0", nullptr, &cp), 1) << "without an end a NUL stops the pair";
    EXPECT_EQ(decode_text_char("\xEA\xB0\x80", nullptr, &cp), 3);
    EXPECT_EQ(cp, 0xAC00u);
}

TEST(Cp949Text, CutsFallBeforeACharacterTheLimitSplits) {
    struct Case {
        std::string text;
        size_t      limit;
        bool        korean;
        size_t      cut;
    };
    const Case cases[] = {
        {"ab\xB0\xA1", 3, true, 2},  // between the pair's bytes: before the pair
        {"ab\xB0\xA1", 4, true, 4},
        {"ab\xB0\xA1", 3, false, 3},  // not Korean: each byte its own
        {"a\xEA\xB0\x80z", 3, false, 1},
        {"a\xEA\xB0\x80z", 4, false, 4},
        {"abc", 0, false, 0},
        {std::string("a\0bc", 4), 3, false, 1},  // a NUL ends the text
    };
    for (const Case& c : cases) {
        KoreanFlag  korean(c.korean);
        const char* cut = text_cut_point(c.text.data(), c.text.data() + c.limit);
        EXPECT_EQ(static_cast<size_t>(cut - c.text.data()), c.cut)
            << testing::PrintToString(c.text) << " at " << c.limit;
    }
}

TEST(Cp949Text, Windows1252BytesOfCodePoints) {
    struct Case {
        uint32_t cp;
        int      byte;
    };
    const Case cases[] = {{0x20AC, 0x80}, {0x0178, 0x9F}, {0xE9, 0xE9}, {0xA0, 0xA0}, {0x81, -1},
                          {'A', -1},      {0xAC00, -1},   {0x100, -1},  {0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(unicode_to_cp1252(c.cp), c.byte) << c.cp;
    }
}

// A map's string table: the count, one offset per string, then the strings (offsets may be overridden).
std::vector<uint8_t> string_table(const std::vector<std::string>& strings, bool wide,
                                  std::vector<uint32_t> offsets = {}, int count = -1) {
    const uint32_t       stride = wide ? 4 : 2;
    std::vector<uint8_t> table((strings.size() + 1) * stride);
    auto                 put = [&](size_t i, uint32_t v) {
        for (uint32_t b = 0; b < stride; ++b) {
            table[i * stride + b] = uint8_t(v >> (8 * b));
        }
    };
    put(0, count < 0 ? uint32_t(strings.size()) : uint32_t(count));
    for (size_t i = 0; i < strings.size(); ++i) {
        put(i + 1, i < offsets.size() ? offsets[i] : uint32_t(table.size()));
        table.insert(table.end(), strings[i].begin(), strings[i].end());
        table.push_back(0);
    }
    return table;
}

TEST(Cp949Text, DetectorDecidesWhetherAMapIsKorean) {
    struct Case {
        const char*              what;
        std::vector<std::string> strings;
        bool                     wide;
        std::vector<uint32_t>    offsets;
        int                      count;
        bool                     korean;
    };
    const std::string too_long = "\xB0\xA1" + std::string(4095, 'x');
    const Case        cases[]  = {
                {"UTF-8 Korean", {"Plain", "\xEA\xB0\x80\xEB\x82\x98"}, false, {}, -1, true},
                {"code page 949 Korean", {"Map \xB0\xA1\xB3\xAA"}, false, {}, -1, true},
                {"32-bit offsets", {"\xB0\xA1"}, true, {}, -1, true},
                {"Latin-1 letters between ASCII", {"caf\xE9 cr\xE8me br\xFBl\xE9\x65"}, false, {}, -1, false},
                {"UTF-8 without Hangul", {"caf\xC3\xA9"}, false, {}, -1, false},
                {"ASCII only", {"Fen Crossing", "Ready"}, false, {}, -1, false},
                {"a pair among stray bytes", {"\xB0\xA1 \xFF"}, false, {}, -1, false},
                {"offset past the table", {"\xB0\xA1"}, false, {0xFFF0}, -1, false},
                {"count past the table", {"\xB0\xA1"}, false, {0xFFF0}, 60000, false},
                {"a later string read after a bad one", {"\xB0\xA1", "\xB0\xA1"}, false, {0xFFF0}, -1, true},
                {"longer than 4096 bytes", {too_long}, false, {}, -1, false},
                {"empty strings", {"", ""}, false, {}, -1, false},
    };
    for (const Case& c : cases) {
        KoreanFlag                 restore(!c.korean);  // the detector sets or clears, whatever was there
        const std::vector<uint8_t> table = string_table(c.strings, c.wide, c.offsets, c.count);
        detect_korean_strings(table.data(), uint32_t(table.size()), c.wide);
        EXPECT_EQ(korean_text_flag(), c.korean) << c.what;
    }
    {
        KoreanFlag restore(true);
        // A string whose NUL lies past the table's end is skipped, not read past.
        std::vector<uint8_t> table = string_table({"\xB0\xA1"}, false);
        table.pop_back();
        detect_korean_strings(table.data(), uint32_t(table.size()), false);
        EXPECT_FALSE(korean_text_flag());
        detect_korean_strings(table.data(), 1, false);
        EXPECT_FALSE(korean_text_flag()) << "a table too short for its count";
        detect_korean_strings(nullptr, 0, true);
        EXPECT_FALSE(korean_text_flag());
    }
}

}  // namespace
