/*
 * Checks the bounded string calls, the name hash, the comparison of secrets and the clock text,
 * mostly against tables of inputs and results. Buffers are filled with known bytes beforehand, so
 * a write beyond the given size shows as a changed byte. Failures are read from a last-error value
 * that the calls share, so the test of missing arguments resets it between calls. The hash is
 * compared with a second implementation kept here, so a change to its definition has to be made in
 * both places.
 */
#include "port/base/port_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/base/port_error.h"

namespace {

TEST(KovelString, CopyIsBoundedAndNeverEndsInsideAUtf8Sequence) {
    // size counts the terminator, so at most size - 1 bytes are copied. For the three-byte sign
    // after "a" with size 4, three bytes would fit but end inside the sign, so its two bytes are
    // dropped and 1 is returned.
    struct Case {
        const char* source;
        uint32_t    size;
        uint32_t    copied;
        const char* result;
    };
    const Case cases[] = {
        {"abc", 10, 3, "abc"},
        {"abcdef", 4, 3, "abc"},
        {"abc", 1, 0, ""},
        {"a\xC3\xA9", 3, 1, "a"},          // the cut falls between the two bytes of the letter
        {"a\xC3\xA9", 4, 3, "a\xC3\xA9"},  // the whole letter fits
        {"a\xE2\x82\xAC!", 4, 1, "a"},     // three-byte sign cut after two of its bytes
        {"a\xE2\x82\xAC!", 5, 4, "a\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80z", 4, 0, ""},     // a four-byte sequence that cannot fit at all
        {"\x80\x80\x80", 3, 2, "\x80\x80"},  // only continuation bytes: nothing to drop
        {"ab\xC3\xA9", 3, 2, "ab"},          // cut right after a whole character: nothing dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.source << "\" size " << c.size);
        char buffer[16];
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(kovel_str_copy(buffer, c.source, c.size), c.copied);
        EXPECT_STREQ(buffer, c.result);
        // The largest size in the table is 10, so this index stays inside the 16 bytes.
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the size";
    }
    // Size 0 has no room even for a terminator, so the destination must keep its text.
    char untouched[4] = "xyz";
    EXPECT_EQ(kovel_str_copy(untouched, "abc", 0), 0u);
    EXPECT_STREQ(untouched, "xyz");
}

TEST(KovelString, AppendCutsTheDestinationFirstAndStaysInside) {
    char buffer[16] = "ab";
    // The size is that of the whole destination, not of the room left: 4 holds "ab", one more
    // letter and the terminator. The result is the total length, not the number of letters added.
    EXPECT_EQ(kovel_str_append(buffer, "xyz", 4), 3u);
    EXPECT_STREQ(buffer, "abx");

    // An over-long destination is cut at size - 1 before anything is appended.
    char longer[16] = "abcdefgh";
    EXPECT_EQ(kovel_str_append(longer, "z", 5), 4u);
    EXPECT_STREQ(longer, "abcd");

    // KOVEL_SIZE_UNKNOWN lifts the bound, so the caller must provide the room: 8 + 3 letters and
    // the terminator fit in 32 bytes.
    char unknown[32] = "abcdefgh";
    EXPECT_EQ(kovel_str_append(unknown, "ijk", KOVEL_SIZE_UNKNOWN), 11u);
    EXPECT_STREQ(unknown, "abcdefghijk");

    EXPECT_EQ(kovel_str_append(buffer, "q", 0), 0u);
    EXPECT_STREQ(buffer, "abx");
}

TEST(KovelString, PrintfCutsToTheBufferAndTellsTheLengthWritten) {
    char        buffer[260];
    std::string long_text(300, 'w');
    std::memset(buffer, '#', sizeof(buffer));
    // snprintf would return 300 here, the length it wanted; this call returns what it stored, 259
    // letters, and the last of the 260 bytes holds the terminator.
    EXPECT_EQ(kovel_str_printf(buffer, 260, "%s", long_text.c_str()), 259u);
    EXPECT_EQ(std::string(buffer), long_text.substr(0, 259));

    EXPECT_EQ(kovel_str_printf(buffer, 260, "%d-%s", 42, "x"), 4u);
    EXPECT_STREQ(buffer, "42-x");

    buffer[0] = '#';
    EXPECT_EQ(kovel_str_printf(buffer, 0, "%d", 1), 0u);
    EXPECT_EQ(buffer[0], '#');
}

TEST(KovelString, ComparisonsAndSearches) {
    // Only the sign of the result counts here. Case matters in this form: 'A' is 0x41 and 'a' is
    // 0x61, so upper case sorts first.
    EXPECT_LT(kovel_str_compare("abc", "abd", 3), 0);
    EXPECT_EQ(kovel_str_compare("abc", "abd", 2), 0);
    EXPECT_GT(kovel_str_compare("b", "a", 5), 0);
    EXPECT_LT(kovel_str_compare("ABC", "abc", 3), 0);

    struct Case {
        const char* a;
        const char* b;
        uint32_t    count;
        int         order;
    };
    // The caseless form is held to exactly -1, 0 or 1. A text that ends first sorts first, as "ab"
    // before "abc", and a count of 0 compares nothing and gives equal.
    const Case cases[] = {
        {"Rez\\A.mpq", "REZ\\a.MPQ", 100, 0},
        {"abc", "ABD", 3, -1},
        {"abd", "ABC", 3, 1},
        {"abc", "ABD", 2, 0},
        {"ab", "abc", 10, -1},
        {"x", "y", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kovel_str_compare_i(c.a, c.b, c.count), c.order) << c.a << " vs " << c.b;
    }

    const char* text = "a\\b\\c";
    EXPECT_EQ(kovel_str_chr(text, '\\'), text + 1);
    EXPECT_EQ(kovel_str_find_last(text, '\\'), text + 3);
    EXPECT_EQ(kovel_str_chr(text, 'z'), nullptr);
    // strchr would return the address of the terminator; both searches give null instead, so they
    // cannot be used to find the end of a text.
    EXPECT_EQ(kovel_str_chr(text, '\0'), nullptr);
    EXPECT_EQ(kovel_str_find_last(text, '\0'), nullptr);
    EXPECT_EQ(kovel_str_find_last("", 'a'), nullptr);

    char mixed[] = "Units\\skor-1.grp";
    // The change is made in place and the argument is returned, so the text must be a writable
    // array, not a literal.
    EXPECT_EQ(kovel_str_upper(mixed), mixed);
    EXPECT_STREQ(mixed, "UNITS\\SKOR-1.GRP");
    EXPECT_EQ(kovel_str_len(mixed), 16u);
}

TEST(KovelString, MissingArgumentsSetInvalidParameterAndGiveANeutralResult) {
    char buffer[8] = "keep";
    // The call under test has already run when the lambda reads the error. The reset at the end
    // makes the next call set 87 itself; without it a value left from the call before would pass.
    auto expect_87 = [](auto result, auto neutral, const char* what) {
        EXPECT_EQ(result, neutral) << what;
        EXPECT_EQ(kovel_get_last_error(), 87u) << what;
        kovel_set_last_error(0);
    };
    kovel_set_last_error(0);
    expect_87(kovel_str_copy(nullptr, "a", 4), 0u, "copy to null");
    // A null source still ends the destination with a terminator at its start, so "keep" becomes
    // the empty text.
    expect_87(kovel_str_copy(buffer, nullptr, 8), 0u, "copy from null");
    EXPECT_STREQ(buffer, "");
    expect_87(kovel_str_append(nullptr, "a", 4), 0u, "append");
    expect_87(kovel_str_len(nullptr), 0u, "len");
    expect_87(kovel_str_printf(nullptr, 8, "x"), 0u, "printf");
    // Null equals null and sorts below any text given here. By the third comparison buffer is
    // empty, so null sorts below even the empty text.
    expect_87(kovel_str_compare_i(nullptr, nullptr, 4), 0, "compare_i both");
    expect_87(kovel_str_compare_i(nullptr, "a", 4), -1, "compare_i left");
    expect_87(kovel_str_compare(buffer, nullptr, 4), 1, "compare right");
    expect_87(kovel_str_chr(static_cast<const char*>(nullptr), 'a'), static_cast<const char*>(nullptr),
              "chr");
    expect_87(kovel_str_upper(nullptr), static_cast<char*>(nullptr), "upper");
    expect_87(kovel_str_hash(nullptr, 0, 0), 0u, "hash");
}

// The hash as its definition reads, written apart from the library's form: the name is folded first (a to z
// to upper case, "/" to "\\") into a copy, then each byte mixes two running words through the sixteen-word
// table. 0 is never returned, since the engine's tables read it as "no hash".
uint32_t reference_hash(std::string name, bool exact, uint32_t seed) {
    static const uint32_t mix[16] = {
        0x486E26EE, 0xDCAA16B3, 0xE1918EEF, 0x202DAFDB, 0x341C7DC7, 0x1C365303, 0x40EF2D37, 0x65FD5E49,
        0xD6057177, 0x904ECE93, 0x1C38024F, 0x98FD323B, 0xE3061AE7, 0xA39B0FA1, 0x9797F25F, 0xE4444563,
    };
    // The name is passed by value, so the folding does not reach the caller's text.
    if (!exact) {
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (c == '/') {
                c = '\\';
            }
        }
    }
    uint64_t first  = seed == 0 ? 0x7FED7FEDu : seed;
    uint64_t second = 0xEEEEEEEEu;
    // Unsigned bytes keep the table index in range: 0xC3 gives 12 and 3, while a signed char would
    // give negative indices.
    for (unsigned char c : name) {
        // high - low may wrap below zero in 64 bits; the mask then leaves the same 32 bits that
        // 32-bit arithmetic would give.
        const uint64_t high = mix[c / 16];
        const uint64_t low  = mix[c % 16];
        first               = ((high - low) ^ (second + first)) & 0xFFFFFFFFu;
        // This reads the first that the line above has just changed, so swapping the two lines
        // would change the hash.
        second              = (c + second * 33 + first + 3) & 0xFFFFFFFFu;
    }
    return first == 0 ? 1u : static_cast<uint32_t>(first);
}

TEST(KovelString, HashFoldsCaseAndSeparatorsUnlessAskedNotTo) {
    // A mixed-case path with backslashes, its folded form with slashes, and bytes above 127 that the
    // folding must leave alone.
    const char* names[] = {
        "Unit\\Velkar\\Warden.GRP",
        "UNIT/VELKAR/WARDEN.GRP",
        "unit\\velkar\\warden.grp",
        "Rez\\Aurelic\\Skor_Banner.pcx",
        "caf\xC3\xA9/\xFF",
        "a",
        "",
    };
    for (const char* name : names) {
        for (uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
            EXPECT_EQ(kovel_str_hash(name, 0, seed), reference_hash(name, false, seed))
                << name << " " << seed;
            EXPECT_EQ(kovel_str_hash(name, KOVEL_HASH_EXACT, seed), reference_hash(name, true, seed))
                << name << " " << seed;
        }
    }

    EXPECT_EQ(kovel_str_hash("Unit\\Velkar\\Warden.GRP", 0, 0),
              kovel_str_hash("unit/velkar/warden.grp", 0, 0));
    EXPECT_NE(kovel_str_hash("Unit\\Velkar\\Warden.GRP", KOVEL_HASH_EXACT, 0),
              kovel_str_hash("unit/velkar/warden.grp", KOVEL_HASH_EXACT, 0));
    // Without bytes nothing mixes: the seed (or the default one) comes back as it is.
    EXPECT_EQ(kovel_str_hash("", 0, 0), 0x7FED7FEDu);
    EXPECT_EQ(kovel_str_hash("", 0, 99), 99u);
}

}  // namespace

TEST(SecretsEqual, OnlyTheSameBytesOfTheSameLengthAreEqual) {
    struct Case {
        std::string given, kept;
        bool        equal;
    };
    // The zero-byte rows need the explicit length 3: built from the bare literal, both texts would
    // stop at "a" and compare equal.
    const Case cases[] = {
        {"k3y-7", "k3y-7", true},
        {"", "", true},
        {"k3y-8", "k3y-7", false},
        {"K3y-7", "k3y-7", false},
        {"k3y", "k3y-7", false},         // a prefix of the kept one
        {"k3y-7k3y-7", "k3y-7", false},  // the kept one repeated
        {"", "k3y-7", false},
        {"k3y-7", "", false},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},  // bytes past a zero count too
        {std::string("a\0b", 3), std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(secrets_equal(c.given, c.kept), c.equal)
            << '"' << c.given << "\" against \"" << c.kept << '"';
    }
}

TEST(ClockText, MinutesBelowAnHourAndHoursFromOne) {
    // Minutes get a leading zero only once there are hours: 3599 is "59:59", 3661 is "1:01:01".
    // Hours have no upper limit or fixed width; the last row also exceeds 32 bits, leaving 2176
    // seconds after its full hours, which is 36:16.
    const struct {
        uint64_t    seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},          {59, "0:59"},          {60, "1:00"},
        {3599, "59:59"},      {3600, "1:00:00"},     {3661, "1:01:01"},
        {359999, "99:59:59"}, {360000, "100:00:00"}, {uint64_t(1) << 40, "305419896:36:16"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clock_text(c.seconds), c.text) << c.seconds;
    }
}
