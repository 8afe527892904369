/*
 * Checks the translation tables, the placeholder formatting and the lookups built on both. Tests
 * that depend on the user's language run their body through in_language, in a child process with
 * its own environment, so one language does not carry over into the next test. The English text is
 * the key of a lookup and also its fallback, which is why several checks compare pointers rather
 * than letters. Suspending translation is counted per thread, and the last test follows that count
 * up and down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "port/base/port_translation.h"
#include "tests/support/child_process.h"

namespace {

// Runs the body in a child whose user language is `language` (no Vividset install is consulted).
void in_language(const char* language, const std::function<void()>& body) {
    // The variables are set before the body runs, so the first lookup in the child already sees
    // the language.
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_LANGUAGE", language);
        plat::set_env("VANTRELL_DATA_SOURCE", "mpq");
        body();
    });
}

TEST(TranslationFormat, Placeholders) {
    struct Case {
        const char*              pattern;
        std::vector<std::string> arguments;
        const char*              out;
    };
    // A brace group is replaced only if it holds nothing but digits naming an existing argument;
    // otherwise it stays as written. In "{{0}}" just the inner group is replaced and the outer
    // braces remain. The twenty-digit index is too large for a 64-bit integer and must not wrap
    // round to a valid one.
    const Case cases[] = {
        {"{1} and {0}", {"a", "b"}, "b and a"},
        {"{2}", {"a", "b"}, "{2}"},
        {"{{0}}", {"a"}, "{a}"},
        {"{0}{0}, not {1}", {"x", "y"}, "xx, not y"},
        {"{a} {} { 0} {0 } {0", {"z"}, "{a} {} { 0} {0 } {0"},
        {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
        {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
        {"{0} {1}", {"{1}", "b"}, "{1} b"},  // arguments are not scanned again
        {"trailing {", {}, "trailing {"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_placeholders(c.pattern, c.arguments), c.out) << c.pattern;
    }
}

// The tables must agree: the same English texts in the same order, the forms their plural rule asks for,
// and every placeholder of the English text kept in each translation.
TEST(TranslationTables, AllLocalesLoadAndAgree) {
    const std::vector<std::string> codes = translation_locale_codes();
    ASSERT_EQ(codes.size(), 12u);
    // The first locale loaded becomes the reference that the others are compared with, entry by
    // entry.
    const PortTranslationLocale* first = nullptr;
    for (const std::string& code : codes) {
        const PortTranslationLocale* l = nullptr;
        std::string                  error;
        ASSERT_TRUE(load_translation_locale(code.c_str(), &l, &error)) << code << ": " << error;
        EXPECT_EQ(l->code, code);
        ASSERT_GT(l->entry_count, 0) << code;
        if (first == nullptr) {
            first = l;
        }
        // Equal counts must be established before the loop, since it indexes the first locale's
        // entries with this locale's range.
        ASSERT_EQ(l->entry_count, first->entry_count) << code;
        for (int32_t i = 0; i < l->entry_count; ++i) {
            const PortTranslationEntry& e = l->entries[i];
            ASSERT_STREQ(e.source, first->entries[i].source) << code << " entry " << i;
            for (const char* form : e.forms) {
                // A null slot is a form the entry does not have; a form that is present must not
                // be empty.
                if (form == nullptr) {
                    continue;
                }
                EXPECT_NE(std::strlen(form), 0u) << code << " " << e.source;
                for (const char* p : {"{0}", "{1}"}) {
                    if (std::strstr(e.source, p) != nullptr) {
                        EXPECT_NE(std::strstr(form, p), nullptr) << code << " " << e.source << " lacks " << p;
                    }
                }
            }
        }
    }
    // English has no table of its own, because its texts are the keys, so loading it fails just as
    // an unknown code does. The error text is optional and may be null.
    const PortTranslationLocale* l = nullptr;
    EXPECT_FALSE(load_translation_locale("enUS", &l, nullptr));
    EXPECT_FALSE(load_translation_locale("xxYY", &l, nullptr));
}

TEST(TranslationLookup, EnglishAndUnknownLanguagesKeepThePointer) {
    for (const char* language : {"enUS", "xxYY"}) {
        in_language(language, [] {
            const char* text = "Start";
            // EXPECT_EQ on two const char pointers compares addresses, so this proves that the
            // very pointer passed in comes back.
            EXPECT_EQ(translate(text), text);
            EXPECT_EQ(translate_in_context("length", "h"), std::string("h"));
            EXPECT_EQ(translate_format("Files located: {0}.", {"here"}), "Files located: here.");
            // Without a table the singular is used for exactly 1; -1 takes the plural text.
            EXPECT_EQ(translate_plural("{0} player", "{0} players", 1, {"1"}), "1 player");
            EXPECT_EQ(translate_plural("{0} player", "{0} players", -1, {"-1"}), "-1 players");
        });
    }
}

TEST(TranslationLookup, TranslatesFormatsAndFallsBack) {
    in_language("deDE", [] {
        EXPECT_STREQ(translate("Start"), "Starten");
        const char* missing = "A text nobody translated";
        // Null, empty and untranslated texts come back as the same pointer, so the result of
        // translate may be the caller's own storage and lives only as long as that does.
        EXPECT_EQ(translate(missing), missing);
        EXPECT_EQ(translate(nullptr), nullptr);
        const char* empty = "";
        EXPECT_EQ(translate(empty), empty);
        EXPECT_EQ(translate_format("Files located: Dunmarrow: Vividset in {0}, its text in {1}.",
                                   {"C:\\D", "Deutsch"}),
                  "Dateien gefunden: Dunmarrow: Vividset in C:\\D, sein Text in Deutsch.");
        // The pattern has no translation, yet its placeholder is still filled in the English text.
        EXPECT_EQ(translate_format("No entry for {0}", {"x"}), "No entry for x");
        EXPECT_STREQ(translate_in_context("month", "March"), "März");
        const char* h = "h";
        // An unknown context falls back to the plain text, again by pointer.
        EXPECT_EQ(translate_in_context("no such context", h), h);
        EXPECT_EQ(translate("h"), std::string("h"));  // only its context gives the unit
    });
    in_language("ruRU", [] { EXPECT_STREQ(translate_in_context("length", "h"), "ч"); });
}

TEST(TranslationLookup, PluralForms) {
    struct Case {
        const char*          language;
        std::vector<int64_t> counts;
        std::vector<int>     forms;
    };
    // forms[k] is the index of the form expected for counts[k], so both lists of a row need the
    // same length. Russian gives 21 the form of 1 but 11 the form of 5, and -21 follows 21; Polish
    // gives 21 the form of 5. French counts 0 as singular, German as plural, and Japanese uses a
    // single form.
    const Case cases[] = {
        {"ruRU", {1, 2, 5, 11, 12, 21, 22, 25, -21}, {0, 1, 2, 2, 2, 0, 1, 2, 0}},
        {"plPL", {1, 2, 5, 21, 22, 12}, {0, 1, 2, 2, 1, 2}},
        {"frFR", {0, 1, 2}, {0, 0, 1}},
        {"deDE", {1, 2, 0}, {0, 1, 1}},
        {"jaJP", {1, 2, 5}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        in_language(c.language, [&] {
            const PortTranslationLocale* l = nullptr;
            ASSERT_TRUE(load_translation_locale(c.language, &l, nullptr));
            const PortTranslationEntry* entry = nullptr;
            for (int32_t i = 0; i < l->entry_count; ++i) {
                // Entries are found by their singular English text.
                if (std::strcmp(l->entries[i].source, "{0} minute") == 0) {
                    entry = &l->entries[i];
                }
            }
            ASSERT_NE(entry, nullptr);
            for (size_t k = 0; k < c.counts.size(); ++k) {
                const std::string n = std::to_string(c.counts[k]);
                // The expected text is taken from the loaded table, so rewording a translation
                // does not break this test; only a wrong choice of form does.
                EXPECT_EQ(translate_plural("{0} minute", "{0} minutes", c.counts[k], {n}),
                          format_placeholders(entry->forms[c.forms[k]], {n}))
                    << c.language << " " << n;
            }
        });
    }
}

TEST(TranslationLookup, SuspensionIsPerThreadAndFirstLookupsMayRace) {
    in_language("frFR", [] {
        std::string a, b;
        // Nothing in the child has looked up a text before these two threads, so whatever the
        // first lookup prepares may be prepared by both at once. The joins must come before a and
        // b are read.
        std::thread t1([&] { a = translate("Quit"); });
        std::thread t2([&] { b = translate("Quit"); });
        t1.join();
        t2.join();
        EXPECT_EQ(a, "Quitter");
        EXPECT_EQ(b, "Quitter");
        // Two suspensions need two resumes: after the first resume the text is still English, and
        // only the second brings the French back.
        translation_suspend();
        translation_suspend();
        EXPECT_STREQ(translate("Quit"), "Quit");
        std::string other;
        // A new thread starts with no suspension of its own, so it gets the French text while this
        // thread is suspended twice.
        std::thread t3([&] { other = translate("Quit"); });
        t3.join();
        EXPECT_EQ(other, "Quitter");
        translation_resume();
        EXPECT_STREQ(translate("Quit"), "Quit");
        translation_resume();
        EXPECT_STREQ(translate("Quit"), "Quitter");
        // If the count went to -1 here, the suspend that follows would only bring it back to 0 and
        // "Quitter" would be returned.
        translation_resume();  // one too many does not make the count negative
        translation_suspend();
        EXPECT_STREQ(translate("Quit"), "Quit");
        translation_resume();
    });
}

}  // namespace
