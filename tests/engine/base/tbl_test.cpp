/*
 * Checks string tables read from bytes and the formatting of texts whose format string comes from
 * data. The tables come from the fixture writers, some with a damaged count or offset, and a
 * lookup must then still give a text that ends inside the table. The formatting tests state the
 * types of the arguments they pass, and a format that asks for anything else must come out as its
 * own text.
 */
#include "engine/base/tbl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/fixture/fixture_dialogs.h"
#include "tools/fixture/fixture_shell.h"

namespace {

StringTable* table_of(const std::vector<uint8_t>& bytes) {
    return tbl_from_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()), "test");
}

TEST(StringTables, BothFormsReadByNumber) {
    const std::vector<std::string> texts = {"Velkar", "Skor", "Aurelic"};
    for (const auto& bytes : {fixture::write_tbl(texts), fixture::write_tbl32(texts)}) {
        StringTable* t = table_of(bytes);
        // A number is cut to its low 16 bits: 0x10002 reads string 2, and 0x10000 reads 0, which
        // is no string. A number past the last string gives an empty text, not null.
        const struct {
            uint32_t    number;
            const char* text;  // null: no string
        } cases[] = {{0, nullptr}, {1, "Velkar"},     {3, "Aurelic"},
                     {4, ""},      {0x10002, "Skor"}, {0x10000, nullptr}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.number);
            const char* got = tbl_string(t, c.number);
            if (c.text == nullptr) {
                EXPECT_EQ(got, nullptr);
            } else {
                ASSERT_NE(got, nullptr);
                EXPECT_STREQ(got, c.text);
            }
        }
        EXPECT_EQ(tbl_string(t, 4), tbl_string(t, 900)) << "one shared empty string";
        tbl_free(t, "test");
    }
}

TEST(StringTables, BadOffsetsAndCountsReadAsEmptyInsideTheTable) {
    std::vector<uint8_t> bytes = fixture::write_tbl({"Velkar", "Skor"});
    // The table starts with a two-byte count and then two-byte offsets, low byte first, so string
    // 2's offset is bytes 4 and 5 and becomes 0x7FF0.
    bytes[4]                   = 0xF0;  // string 2's offset far past the end
    bytes[5]                   = 0x7F;
    StringTable* t             = table_of(bytes);
    EXPECT_STREQ(tbl_string(t, 1), "Velkar");
    EXPECT_STREQ(tbl_string(t, 2), "");
    tbl_free(t, "test");

    std::vector<uint8_t> counted = fixture::write_tbl({"Velkar"});
    counted[0]                   = 0x00;
    counted[1]                   = 0x40;  // a count of 16,384 in a table of one string
    t                            = table_of(counted);
    // Each string needs a two-byte offset, so the bytes bound the count whatever the header
    // claims.
    EXPECT_LE(tbl_count(t), counted.size() / 2);
    // The loop goes two numbers past the count, so the shared empty string is checked along with
    // the table's own.
    for (uint32_t n = 1; n <= tbl_count(t) + 2; ++n) {
        const char* s = tbl_string(t, n);
        ASSERT_NE(s, nullptr);
        EXPECT_LT(std::strlen(s), counted.size());  // every text ends inside the table
    }
    tbl_free(t, "test");

    for (const std::vector<uint8_t>& tiny :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0xFF}, std::vector<uint8_t>{0xFF, 0xFF, 9}}) {
        t = table_of(tiny);  // shorter than any header: no strings, and nothing read past the bytes
        EXPECT_STREQ(tbl_string(t, 1), "");
        EXPECT_EQ(tbl_count(t), 0u);
        tbl_free(t, "test");
    }
}

TEST(DataTextFormats, ConversionsOtherThanTheCallsShowTheTextUnformatted) {
    // %n would write through a pointer, %*d would take one more argument and %ls expects a wide
    // text, so none of them matches what the call passes. %% takes no argument and formats as
    // usual.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%s joined", "Skor joined"},
        {"%s has %d", "Skor has 7"},
        {"100%% %s", "100% Skor"},
        {"%-6s|", "Skor  |"},
        {"%d first", "%d first"},  // a number where the call passes a text
        {"%s %d %s", "%s %d %s"},  // more than the call passes
        {"%n", "%n"},
        {"%*d", "%*d"},
        {"%ls", "%ls"},
        {"no conversions", "no conversions"},
    };
    for (const auto& c : cases) {
        char out[64];
        // "sd" names what follows, a text and then a number; a format may use fewer of them but
        // must keep their order.
        format_data_text(out, sizeof out, c.format, "sd", "Skor", 7);
        EXPECT_STREQ(out, c.expected) << c.format;
    }
    // Five bytes hold four characters and the terminator, so "Skor joined" is cut after "Skor".
    char small[5];
    format_data_text(small, sizeof small, "%s joined", "s", "Skor");
    EXPECT_STREQ(small, "Skor");
}

TEST(DataTextFormats, FieldsWiderThanTheBufferShowTheTextUnformattedAndAreLoggedOnce) {
    // Width and precision have the same limit: 255 characters and the terminator just fill the
    // 256-byte buffer, and 256 turns the whole format down.
    const struct {
        const char* format;
        const char* expected;  // null: formatted, the length given
        size_t      length;
    } cases[] = {
        {"%0s|", "Skor|", 0},
        {"%255s", nullptr, 255},
        {"%.255s", "Skor", 0},
        {"%256s", "%256s", 0},
        {"%.256s", "%.256s", 0},
        {"%02147483647s", "%02147483647s", 0},
        {"%.2147483647s", "%.2147483647s", 0},
        {"%01911938477s", "%01911938477s", 0},
        {"%99999999999999999999s", "%99999999999999999999s", 0},  // past any integer
        {"%s %-2147483647d", "%s %-2147483647d", 0},              // the second conversion's width
        {"%*s", "%*s", 0},  // a negative width passed as an argument: never read
        {"%-*s", "%-*s", 0},
        {"%.*s", "%.*s", 0},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        char      out[256];
        const int length = format_data_text(out, sizeof out, c.format, "sd", "Skor", -7);
        if (c.expected != nullptr) {
            EXPECT_STREQ(out, c.expected);
            // The returned length is that of the text in the buffer, also when the format was
            // shown unformatted.
            EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
        } else {
            EXPECT_EQ(length, static_cast<int>(c.length));
            // A width of 255 pads the four letters of "Skor" on the left with 255 - 4 = 251
            // spaces.
            EXPECT_EQ(std::string(out), std::string(251, ' ') + "Skor");
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Once per process: an earlier test in the same run may already have logged it.
    size_t reports = 0;
    for (size_t at = log.find("asks for a field"); at != std::string::npos;
         at        = log.find("asks for a field", at + 1)) {
        ++reports;
    }
    EXPECT_LE(reports, 1u) << log;
}

}  // namespace
