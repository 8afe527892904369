/*
 * Checks the path a game text takes from an edition's XML and JSON files to a classic string
 * table. The first tests call the single steps on small inputs: undoing escapes, writing and
 * reading tables in the 16-bit and the wide form, and growing stat_txt to 1547 strings. The
 * fixture further down then writes a whole storage, and its tests load complete tables from it in
 * English and German. Those loads run in child processes, where use() has to set the environment
 * before the first load, so one language's settings do not reach the next test. Tables come back
 * as heap memory, which strings_of() copies out and frees.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "port/base/port_locale.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"
#include "port/data/port_edition_links.h"
#include "port/data/port_game_locale.h"
#include "port/data/port_string_rows.h"
#include "port/data/port_stringtable.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_edition_texts.h"

namespace {

using fixture::EditionText;

// Allocated with SDL_malloc because the block is later given to casc_free or to extend_stat_txt,
// so it must not come from new or from a vector.
void* heap_copy(const std::vector<uint8_t>& bytes) {
    void* b = SDL_malloc(bytes.size());
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

// Frees the table after copying its strings, so call it once per table and do any word_at() reads
// on the same table first.
std::vector<std::string> strings_of(void* table, uint32_t size) {
    std::vector<std::string> s = read_tbl_strings(static_cast<const uint8_t*>(table), size);
    casc_free(table);
    return s;
}

// Reads the low byte first, whatever the machine's own order. It does not know the table's size,
// so the caller must make sure that both bytes lie inside it.
uint16_t word_at(const void* p, size_t at) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(StringTableText, XmlEntities) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The result has one byte per character: U+00E9 becomes E9, while U+263A and the euro sign are
    // above FF and become "?". Whatever is not a complete known entity stays as written, and so
    // does &#0;, since a zero byte would end the text. Only the pair \r\n becomes \n; a lone \r
    // stays.
    const Case cases[] = {
        {"A &amp; B", "A & B"},
        {"A & B;", "A & B;"},
        {"&#x263A;", "?"},
        {"&#65;&#x42;&lt;&gt;&quot;&apos;", "AB<>\"'"},
        {"&#0;x", "&#0;x"},
        {"no end &amp", "no end &amp"},
        {"line\r\nnext\rlone", "line\nnext\rlone"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 ?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unescape_xml_text(c.in, std::strlen(c.in)), c.out) << c.in;
    }
}

TEST(StringTableText, JsonEscapes) {
    struct Case {
        const char* in;
        bool        single_byte;
        const char* out;
    };
    const Case cases[] = {
        {"a\\nb\\tc\\\\d\\\"e\\/f\\rg", true, "a\nb\tc\\d\"e/f\rg"},
        {"\\u00e9\\u263a", true, "\xE9?"},
        {"\\u00e9\\u263a", false, "\xC3\xA9\xE2\x98\xBA"},
        {"\\u12", true, "\\u12"},
        {"\\q", true, "\\q"},
        {"caf\xC3\xA9", true, "caf\xE9"},
        {"caf\xC3\xA9", false, "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
        {"cut \xE2\x82", true, "cut \x82"},  // a cut sequence is read as far as it goes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unescape_json_text(c.in, c.single_byte), c.out) << c.in;
    }
}

TEST(StringTableFormat, ReadsWhatItWritesInBothForms) {
    // The second string has a zero as its second byte, so its length is given by hand. It must
    // come back whole, which a reader that stops at the first zero would not manage.
    const std::vector<std::string> small = {"one", std::string("h\0\3H\1old", 8), "", "last"};
    const std::vector<uint8_t>     t     = write_tbl_strings(small);
    // The table starts with the count, then one 16-bit offset for each string. Four strings make 2
    // + 4 * 2 = 10 bytes, which is where the first text begins.
    EXPECT_EQ(word_at(t.data(), 0), 4);
    EXPECT_EQ(word_at(t.data(), 2), 10);  // right behind the header
    EXPECT_EQ(read_tbl_strings(t.data(), t.size()), small);

    // 30,000 one-letter strings: 2 + 60,000 + 60,000 bytes do not fit the 16-bit form.
    const std::vector<std::string> many(30000, "x");
    const std::vector<uint8_t>     wide = write_tbl_strings(many);
    ASSERT_GE(wide.size(), 6u);
    // FF FF where the count would be marks the wide form. The real count follows in four bytes,
    // low byte first, and the offsets take four bytes each: 6 + 120,000 + 60,000 bytes, with two
    // for each string, its letter and the closing zero.
    EXPECT_EQ(wide[0], 0xFF);
    EXPECT_EQ(wide[1], 0xFF);
    EXPECT_EQ(wide[2] | wide[3] << 8 | wide[4] << 16 | wide[5] << 24, 30000);
    EXPECT_EQ(wide.size(), 6u + 4 * 30000 + 2 * 30000);
}

TEST(StringTableFormat, DamagedHeadersReadAsEmpty) {
    const uint8_t one_byte[]   = {5};
    // The count of 3 asks for 2 + 3 * 2 = 8 bytes of header, but there are only 4.
    const uint8_t short_head[] = {3, 0, 8, 0};
    EXPECT_TRUE(read_tbl_strings(one_byte, 1).empty());
    EXPECT_TRUE(read_tbl_strings(short_head, sizeof(short_head)).empty());
    EXPECT_TRUE(read_tbl_strings(nullptr, 10).empty());
    // An offset past the end gives an empty string, not a read beyond the table.
    const uint8_t past_end[] = {2, 0, 6, 0, 200, 0, 'a', 0};
    const auto    s          = read_tbl_strings(past_end, sizeof(past_end));
    ASSERT_EQ(s.size(), 2u);
    // The string with the sound offset is still read: offset 6 is the "a", while 200 lies outside
    // the 8 bytes. One bad offset does not cost the whole table.
    EXPECT_EQ(s[0], "a");
    EXPECT_EQ(s[1], "");
}

TEST(StringTableStatTxt, ExtensionFillsTheMissingStrings) {
    // One string short of the full 1547.
    std::vector<std::string> edition(1546, "s");
    const auto               bytes = fixture::classic_tbl(edition);
    uint32_t                 size  = 0;
    // The copy is handed over. The test frees only the table it gets back, through strings_of().
    void*                    grown = extend_stat_txt(heap_copy(bytes), bytes.size(), &size);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(word_at(grown, 0), 1547);
    for (size_t i = 0; i < 1546; ++i) {
        // One more string means one more 16-bit offset in the header, which pushes every text back
        // by two bytes.
        ASSERT_EQ(word_at(grown, 2 + 2 * i), word_at(bytes.data(), 2 + 2 * i) + 2) << i;
    }
    const auto strings = strings_of(grown, size);
    ASSERT_EQ(strings.size(), 1547u);
    EXPECT_EQ(strings[1546], "Unlimited");
    EXPECT_EQ(strings[1545], "s");

    // With 1539 strings eight are missing, 1539 to 1546. One string fewer is no longer extended,
    // as the next test shows.
    std::vector<std::string> shorter(1539, "s");
    const auto               b2 = fixture::classic_tbl(shorter);
    void*                    g2 = extend_stat_txt(heap_copy(b2), b2.size(), &size);
    const auto               s2 = strings_of(g2, size);
    ASSERT_EQ(s2.size(), 1547u);
    EXPECT_EQ(s2[1539], "View Players");
    // These labels start with the hotkey letter and a control byte, here 0; the text follows, with
    // the letter marked between bytes 3 and 1. The length is given because of the zero.
    EXPECT_EQ(s2[1540], std::string("u\0Speed \3U\1p", 12));
    EXPECT_EQ(s2[1543], std::string("d\0Slow \3D\1own", 13));
    EXPECT_EQ(s2[1545], "Paused");
}

TEST(StringTableStatTxt, TablesThatDoNotNeedItStayAsTheyAre) {
    // The counts on either side of the range that is extended, 1539 to 1546.
    for (size_t count : {size_t(1538), size_t(1547)}) {
        const auto bytes = fixture::classic_tbl(std::vector<std::string>(count, "s"));
        void*      in    = heap_copy(bytes);
        uint32_t   size  = 0;
        // The same pointer back means that nothing was allocated and the input still belongs to
        // the caller, who frees it below.
        EXPECT_EQ(extend_stat_txt(in, bytes.size(), &size), in) << count;
        EXPECT_EQ(size, bytes.size());
        casc_free(in);
    }
    // Near the 16-bit limit the extension would not fit: the old table is answered.
    std::vector<std::string> big(1546, std::string(39, 'x'));
    big.back()       = std::string(635, 'y');
    const auto bytes = fixture::classic_tbl(big);
    ASSERT_LE(bytes.size(), 65535u);
    ASSERT_GT(bytes.size() + 2 + 10, 65535u);
    void*    in   = heap_copy(bytes);
    uint32_t size = 0;
    EXPECT_EQ(extend_stat_txt(in, bytes.size(), &size), in);
    casc_free(in);
}

TEST(StringRows, TablesHaveTheirRowCountsAndFixedRows) {
    struct Count {
        const char* list;
        size_t      rows;
    };
    for (const Count& c : {Count{"gluall", 202}, Count{"network", 168}, Count{"tips_txt", 104},
                           Count{"gluhist", 87}, Count{"help_txt", 52}}) {
        const StringRowTable* t = find_string_row_table(c.list);
        ASSERT_NE(t, nullptr) << c.list;
        EXPECT_EQ(t->rows.size(), c.rows) << c.list;
    }
    EXPECT_EQ(find_string_row_table("nosuch"), nullptr);
    const auto& glue = find_string_row_table("gluall")->rows;
    // A row has either a key to look up or a fixed literal. value_or turns a missing literal into
    // a failed comparison instead of a read of an empty optional.
    EXPECT_EQ(glue[102].literal.value_or(""),
              "Requirements: TCP/IP networking, with every computer on the same local network.");
    for (size_t i = 135; i <= 138; ++i) {
        EXPECT_EQ(glue[i].suffix.value_or(""), "  ") << i;
    }
    EXPECT_EQ(*glue[135].key, "zlMAP");
    EXPECT_EQ(*glue[45].key, "gameMapERA7");
    const auto& help = find_string_row_table("help_txt")->rows;
    // Written in pieces because a hex escape takes every hex digit that follows: "\x04F1" would be
    // one escape and not byte 4 followed by F1.
    EXPECT_EQ(help[7].literal.value_or(""),
              "\x04"
              "F1"
              "\x02"
              " - Help Menu");
    EXPECT_EQ(*help[8].key, "STR_HELP_1_8");
    // The last row of a list, here 51 of 52 and below 86 of 87 and 167 of 168, shows that no row
    // before it was left out or doubled.
    EXPECT_EQ(*help[51].key, "STR_HELP_LAST");
    const auto& hist = find_string_row_table("gluhist")->rows;
    EXPECT_EQ(*hist[10].key, "histVELKAR_10");
    EXPECT_EQ(*hist[86].key, "histEXPTFLIC_1");
    const auto& net = find_string_row_table("network")->rows;
    EXPECT_EQ(*net[167].key, "strNATION_EXP_AURELIC_7");
}

// A storage whose XML tables give every third key of each row table, whose German lists translate every
// second key (some only under the key with "-" for its first "_"), with stat_txt, game types and dialogs.
class EditionTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::CascBuild b;
        b.tags = {{"enUS", 1}, {"deDE", 1}, {"Windows", 2}};
        for (const StringRowTable& t : string_row_tables()) {
            std::vector<EditionText> english;
            std::vector<EditionText> german;
            for (size_t i = 0; i < t.rows.size(); ++i) {
                // Rows with a fixed literal have no key, so no source can list them.
                if (!t.rows[i].key) {
                    continue;
                }
                const std::string& key = *t.rows[i].key;
                // Together with the even rows in German this gives every mix of sources: row 0 is
                // in both, row 1 in neither, row 3 only in English and row 4 only in German.
                if (i % 3 != 1) {
                    english.push_back({key, "en " + key + " & co"});
                }
                if (i % 2 == 0) {
                    std::string listed = key;
                    // Row 8 of help_txt, STR_HELP_1_8, is listed as STR-HELP_1_8. Only the first
                    // "_" changes, so the lookup has to try that spelling as well.
                    if (i % 4 == 0 && key.find('_') != std::string::npos) {
                        listed[listed.find('_')] = '-';
                    }
                    german.push_back({listed, "de " + key + " \xC3\xA4"});
                }
            }
            std::string xml = t.xml;
            for (char& c : xml) {
                // The row tables name their files with backslashes, while the paths in the storage
                // use slashes.
                c = c == '\\' ? '/' : c;
            }
            b.files.push_back({"SD/" + xml, fixture::edition_xml(english), {"Windows"}});
            b.files.push_back({std::string("locales/deDE/Assets/rez/") + t.list + ".json",
                               fixture::edition_json_list(german),
                               {"deDE"}});
        }
        std::vector<std::string> stat(1546);
        std::vector<EditionText> stat_de(1546);
        for (size_t i = 0; i < stat.size(); ++i) {
            stat[i]    = "unit " + std::to_string(i);
            // Even entries are empty in German, so the classic text has to show through there.
            // Entries 1, 3 and 5 are replaced below to try the hotkey rules.
            stat_de[i] = {"k" + std::to_string(i), i % 2 ? "einheit [5]" + std::to_string(i) : ""};
        }
        stat[1]    = std::string("m\1\3M\1ove", 8);
        stat_de[1] = {"k1", std::string("b\2\3B\1ewegen", 11)};  // another letter: taken, control byte kept
        stat[3]    = std::string("s\1\3S\1top", 8);
        stat_de[3] = {"k3", "\xC3\xA9tendre"};  // a non-ASCII hotkey: the classic string stays
        stat[5]    = std::string("a\1\3A\1ttack", 10);
        stat_de[5] = {"k5", "Angriff"};  // no control byte: the classic string stays
        b.files.push_back({"SD/rez/stat_txt.tbl", fixture::classic_tbl(stat), {"Windows"}});
        b.files.push_back(
            {"locales/deDE/Assets/rez/stat_txt.json", fixture::edition_json_list(stat_de), {"deDE"}});
        // The two bytes of the é are the 31st and 32nd, just where a name of 31 bytes and a
        // closing zero would be cut.
        const std::string long_name = std::string(30, 'L') + "\xC3\xA9" + "12345678";  // 40 bytes
        // The ids g1 to g3 tie each English name to its German one. A template holds only the
        // English name, so that is what the translation starts from.
        b.files.push_back({"locales/enUS/Assets/rez/gametype.json",
                           fixture::edition_json_list({{"g1", "Melee"}, {"g2", "Long"}, {"g3", "Free"}}),
                           {"enUS"}});
        b.files.push_back({"locales/deDE/Assets/rez/gametype.json",
                           fixture::edition_json_list({{"g1", "Nahkampf"}, {"g2", long_name}, {"g3", ""}}),
                           {"deDE"}});
        std::string error;
        ASSERT_TRUE(fixture::write_casc_storage(tmp / "edition", b, &error)) << error;
    }
    // Changes the environment of the process it runs in, so call it inside run_in_child and before
    // the first load. The last variable is removed so that a value from outside does not reach the
    // test.
    void use(const char* language) {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        plat::set_env("VANTRELL_DATA_SOURCE", "vividset");
        plat::set_env("VANTRELL_LANGUAGE", language);
        plat::unset_env("VANTRELL_TEST_TEXT_LOCALE");
    }
    // A file that cannot be loaded gives an empty list, so callers check the size before they
    // index into it.
    std::vector<std::string> mapped_table(const char* name) {
        uint32_t size  = 0;
        void*    table = load_mapped_file(name, &size);
        if (table == nullptr) {
            return {};
        }
        return strings_of(table, size);
    }
    test_support::TempFolder tmp;
};

// Row by row, against what the fixture put in each source.
void check_rows(const StringRowTable& t, const std::vector<std::string>& built, bool german) {
    ASSERT_EQ(built.size(), t.rows.size()) << t.tbl;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const StringTableRow& row = t.rows[i];
        // Stays empty when no source has the row: row 1 in either language, or row 4 in English.
        // German comes first and falls back to English row by row, not for the table as a whole.
        std::string           expected;
        if (!row.key) {
            expected = *row.literal;
        } else if (german && i % 2 == 0) {
            expected = "de " + *row.key + " \xC3\xA4";
        } else if (i % 3 != 1) {
            expected = "en " + *row.key + " & co";
        }
        // The suffix is added last, to literals and to rows without any text as well.
        expected += row.suffix.value_or("");
        EXPECT_EQ(built[i], expected) << t.tbl << " row " << i;
    }
}

TEST_F(EditionTextsTest, RowTablesInEnglishAndGerman) {
    for (const char* language : {"enUS", "deDE"}) {
        // One child for each language, so the second one does not start with anything the first
        // has set or loaded.
        test_support::run_in_child([&] {
            use(language);
            const bool german = std::strcmp(language, "deDE") == 0;
            ASSERT_EQ(get_game_text_locale(), language);
            for (const StringRowTable& t : string_row_tables()) {
                check_rows(t, mapped_table(t.tbl), german);
            }
        });
    }
}

TEST_F(EditionTextsTest, StatTxtIsExtendedAndTranslated) {
    test_support::run_in_child([&] {
        use("enUS");
        const auto s = mapped_table("rez\\stat_txt.tbl");
        ASSERT_EQ(s.size(), 1547u);
        EXPECT_EQ(s[2], "unit 2");
        EXPECT_EQ(s[1546], "Unlimited");
        uint32_t size = 0;
        void*    ext  = load_stat_txt_extended(&size);
        ASSERT_NE(ext, nullptr);
        EXPECT_EQ(strings_of(ext, size), s);
    });
    test_support::run_in_child([&] {
        use("deDE");
        const auto s = mapped_table("rez\\stat_txt.tbl");
        ASSERT_EQ(s.size(), 1547u);
        EXPECT_EQ(s[0], "unit 0");  // an empty translation keeps the classic text
        // The second byte is the 1 of the classic string, although the German entry has 2 there.
        // The letter and the text are German.
        EXPECT_EQ(s[1], std::string("b\1\3B\1ewegen", 11));
        EXPECT_EQ(s[3], std::string("s\1\3S\1top", 8));
        EXPECT_EQ(s[5], std::string("a\1\3A\1ttack", 10));
        // The mark [5] turns into seven spaces, after the one that already stands in the text.
        EXPECT_EQ(s[7], "einheit " + std::string(7, ' ') + "7");
        // The German list has entries 0 to 1545 only, so the string added by the extension stays
        // English.
        EXPECT_EQ(s[1546], "Unlimited");
        // The memory-layout copy for map triggers stays English.
        uint32_t size = 0;
        void*    ext  = load_stat_txt_extended(&size);
        ASSERT_NE(ext, nullptr);
        EXPECT_EQ(strings_of(ext, size)[7], "unit 7");
    });
}

TEST_F(EditionTextsTest, TemplateNamesAreTranslatedAndCutWhole) {
    test_support::run_in_child([&] {
        use("deDE");
        // The zeros around the copied names end them, since only the letters are copied in. The
        // two names start at 1 and 33, so each has 32 bytes.
        std::vector<uint8_t> tmpl(100, 0);
        std::memcpy(&tmpl[1], "Melee", 5);
        std::memcpy(&tmpl[33], "Long", 4);
        // The first byte behind the second name; it shows that a long translation does not run
        // over its end.
        tmpl[65] = 0x5A;
        localise_template(tmpl.data(), static_cast<uint32_t>(tmpl.size()));
        EXPECT_STREQ(reinterpret_cast<const char*>(&tmpl[1]), "Nahkampf");
        // 31 bytes fit before the closing zero, but the 31st is only the first half of the é. The
        // whole character is dropped, which leaves 30 letters.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&tmpl[33])), std::string(30, 'L'));
        EXPECT_EQ(tmpl[65], 0x5A);

        std::vector<uint8_t> unknown(100, 0);
        std::memcpy(&unknown[1], "Free", 4);
        const auto before = unknown;
        localise_template(unknown.data(), static_cast<uint32_t>(unknown.size()));
        EXPECT_EQ(unknown, before);  // an empty translation leaves the name English
        // The second name's bytes run from 33 to 64, so 64 bytes are one too few to hold both.
        // Such a block is left alone, even though its first name is known.
        std::vector<uint8_t> small(64, 0);
        std::memcpy(&small[1], "Melee", 5);
        localise_template(small.data(), 64);
        EXPECT_STREQ(reinterpret_cast<const char*>(&small[1]), "Melee");
    });
}

TEST_F(EditionTextsTest, EntryWithoutValueDoesNotShiftTheKeysAfterIt) {
    fixture::CascBuild b;
    b.tags  = {{"enUS", 1}, {"Windows", 2}};
    // The false writes STR_HELP_1_1 without a value. A reader that pairs the nth key with the nth
    // value would put "three" into row 1 and shift all rows after it.
    b.files = {{"SD/rez/help_txt.xml",
                fixture::edition_xml({{"STR_HELP_1", "one"},
                                      {"STR_HELP_1_1", "", false},
                                      {"STR_HELP_1_2", "three"},
                                      {"STR_HELP_1_3", "a &amp; b"}}),
                {"Windows"}}};
    std::string error;
    ASSERT_TRUE(fixture::write_casc_storage(tmp / "gaps", b, &error)) << error;
    test_support::run_in_child([&] {
        use("enUS");
        // Has to follow use(), which points the same variable at the full storage.
        plat::set_env("VANTRELL_VIVIDSET", tmp / "gaps");
        const auto s = mapped_table("rez\\help_txt.tbl");
        ASSERT_EQ(s.size(), 52u);
        EXPECT_EQ(s[0], "one");
        EXPECT_EQ(s[1], "");
        EXPECT_EQ(s[2], "three");
        EXPECT_EQ(s[3], "a &amp; b");  // the fixture escaped the & once more
        EXPECT_EQ(s[7],
                  "\x04"
                  "F1"
                  "\x02"
                  " - Help Menu");
        // Row 8 has a key that this storage does not list, so it is empty, while row 7 before it
        // is a fixed literal and needs no source.
        EXPECT_EQ(s[8], "");
        // No stat_txt in this storage: nothing is answered, nothing crashes.
        EXPECT_TRUE(mapped_table("rez\\stat_txt.tbl").empty());
    });
}

}  // namespace
