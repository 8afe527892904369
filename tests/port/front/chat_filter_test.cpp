// The chat filter: the word list's entries it keeps, the masking with its empty-match rule, the cache, the
// match limit and the refused lists; then, in copies of the program, the switch and the loader over a
// Vividset storage of the test's own, and a classic install that starts nothing.
#include "port/front/port_chat_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/data/port_casc.h"
#include "tests/support/chat_words.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_chat_words.h"

namespace {

std::vector<std::string> logged;
void                     keep_line(const char* line) {
                        logged.emplace_back(line);
}

// The front log's lines that a stretch of a test writes.
class FrontLogWatch {
public:
    FrontLogWatch() {
        logged.clear();
        set_front_log_listener(&keep_line);
    }
    ~FrontLogWatch() {
        set_front_log_listener(nullptr);
        logged.clear();
    }
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const std::string& line : logged) {
            n += line.find(part) != std::string::npos;
        }
        return n;
    }
};

std::string entry(const std::string& name) {
    return R"({"Name": )" + json_quote(name) + R"(, "NameType": "profanity", "Locale": "enUS"})";
}

std::string list_of(const std::vector<std::string>& names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) {
        out += (i ? "," : "") + entry(names[i]);
    }
    return out + "]";
}

TEST(ChatPatterns, TheListKeepsEnglishProfanityOnceEachAndMasksItInAnyCase) {
    ChatPatterns patterns;
    std::string  error;
    ASSERT_TRUE(patterns.load(fixture::chat_word_list(), &error)) << error;
    EXPECT_EQ(patterns.pattern_count(), static_cast<size_t>(fixture::kChatWordPatterns))
        << "the case duplicates, the German, deleted, other-kind, empty, short-locale, non-string and broken "
           "entries are left out";
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"a BLORF here", "a ***** here"},
        {"Blorf, blorfing snArg", "*****, *****ing *****"},
        {"grüb and GRÜB", "***** and *****"},  // two bytes for the umlaut: as many asterisks
        {"vrelk quimble tharn", "vrelk quimble tharn"},
        {"wib(ble wibble", "wib(ble wibble"},
        {"nothing to mask", "nothing to mask"},
        {"aaqv and zx", "**** and **"},
        {"blorf\xff\xfe blorf", "*****\xff\xfe *****"},  // bytes that are no UTF-8 are searched past
    };
    for (const Case& c : cases) {
        EXPECT_EQ(patterns.mask(c.text), c.shown) << c.text;
    }
}

TEST(ChatPatterns, EmptyMatchesMoveOnAndEveryPatternsMatchesAreApplied) {
    struct Case {
        std::vector<std::string> names;
        const char*              text;
        const char*              shown;
    };
    const Case cases[] = {
        // After an empty match the search at the same place must match something: "oo" is found at 1.
        {{"o*"}, "foo bo", "f** b*"},
        {{"x?"}, "axxb", "a**b"},
        // A pattern that only matches empty text masks nothing and ends.
        {{"\\b"}, "two words", "two words"},
        {{"(?=o)"}, "oooo", "oooo"},
        // After an empty match one whole character on: the "é" is not split.
        {{"é*"}, "aéé", "a****"},
        // Matches do not overlap: "aaa" against "aa" masks the first two only once.
        {{"aa"}, "aaa", "**a"},
        // Two patterns' matches are both applied, in list order, over the original text.
        {{"ab", "bc"}, "abc", "***"},
        {{"^gr", "d$"}, "grand", "**an*"},
        // ECMAScript's \u escapes.
        {{"\\u0062lorf"}, "BLORF", "*****"},
    };
    for (const Case& c : cases) {
        ChatPatterns patterns;
        std::string  error;
        ASSERT_TRUE(patterns.load(list_of(c.names), &error)) << error;
        EXPECT_EQ(patterns.mask(c.text), c.shown) << c.names[0] << " on " << c.text;
    }
}

TEST(ChatPatterns, ResultsComeFromTheCacheWhichStartsOverPastItsSize) {
    ChatPatterns patterns;
    ASSERT_TRUE(patterns.load(list_of({"blorf"}), nullptr));
    EXPECT_EQ(patterns.mask("one blorf"), "one *****");
    EXPECT_EQ(patterns.cached_count(), 1u);
    EXPECT_EQ(patterns.mask("one blorf"), "one *****");
    EXPECT_EQ(patterns.cached_count(), 1u) << "the second time is a hit";
    EXPECT_EQ(patterns.mask("clean"), "clean");
    EXPECT_EQ(patterns.cached_count(), 2u) << "an unchanged text is cached as well";
    for (size_t i = patterns.cached_count(); i < kChatFilterCacheMost; ++i) {
        patterns.mask("line " + std::to_string(i));
    }
    EXPECT_EQ(patterns.cached_count(), kChatFilterCacheMost);
    EXPECT_EQ(patterns.mask("one more blorf"), "one more *****");
    EXPECT_EQ(patterns.cached_count(), 1u) << "the full cache was emptied whole";
}

// The log line goes to the front log, which stays open in the folder of its first line: a copy of the
// program with a data folder of the test's own.
TEST(ChatPatterns, APatternPastItsMatchLimitCountsAsNoMatchAndIsLoggedOnce) {
    test_support::TestDataFolder data;
    test_support::run_in_child([&] {
        ChatPatterns patterns;
        ASSERT_TRUE(patterns.load(list_of({"blorf", fixture::kChatWordRunaway, "snarg"}), nullptr));
        FrontLogWatch     watch;
        const std::string run(255, 'a');
        EXPECT_EQ(patterns.mask(run), run);
        EXPECT_EQ(watch.count("pattern 2 ran past its match limit on a text of 255 bytes"), 1u);
        // The other patterns still mask such a text; the runaway's own matches there count for nothing.
        EXPECT_EQ(patterns.mask("blorf " + run + "zx snarg " + run), "***** " + run + "zx ***** " + run);
        EXPECT_EQ(watch.count("ran past its match limit"), 1u) << "each pattern's first such text only";
        EXPECT_EQ(patterns.mask("blorf " + run + "zx snarg"),
                  "***** " + std::string(run.size() + 2, '*') + " *****")
            << "where its search ends within the limit the pattern masks as any other";
    });
}

TEST(ChatPatterns, ARefusedListLoadsNothing) {
    const std::string many = [] {
        std::string out = "[";
        for (size_t i = 0; i <= kBadnamesMostEntries; ++i) {
            out += i ? ",0" : "0";
        }
        return out + "]";
    }();
    std::string padded = list_of({"blorf"});
    padded.insert(1, kBadnamesMostBytes, ' ');
    struct Case {
        const char* what;
        std::string document;
        const char* reason;
    };
    const Case cases[] = {
        {"past 8 MiB", padded, "bytes, more than 8388608"},
        {"past 20,000 entries", many, "20001 entries, more than 20000"},
        {"not an array", R"({"Name": "blorf"})", "not an array"},
        {"no JSON", "[{\"Name\": ", "does not parse"},
        {"a byte order mark after the start", " \xEF\xBB\xBF" + list_of({"blorf"}), "does not parse"},
    };
    for (const Case& c : cases) {
        ChatPatterns patterns;
        std::string  error;
        EXPECT_FALSE(patterns.load(c.document, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(patterns.pattern_count(), 0u) << c.what;
    }
    ChatPatterns exact;
    std::string  at_limit = list_of({"blorf"});
    at_limit.insert(1, kBadnamesMostBytes - at_limit.size(), ' ');
    EXPECT_TRUE(exact.load(at_limit, nullptr)) << "8 MiB itself is read";
    EXPECT_EQ(exact.pattern_count(), 1u);
}

// The program's filter over the storage: unchanged texts (the same pointer) before loading and while off,
// masked ones in the caller's buffer, cut at its size; switching keeps the list and the cache.
TEST(ChatFilter, TheSwitchAndTheLoaderOverTheVividsetStorage) {
    test_support::TempFolder tmp;
    test_support::run_in_child([&] {
        std::string error;
        ASSERT_TRUE(test_support::use_chat_word_storage(tmp / "edition", &error)) << error;
        char        buffer[64];
        const char* text = "a BLORF here";
        EXPECT_EQ(filter_profanity(text, buffer, sizeof buffer), text) << "nothing is loaded yet";
        EXPECT_TRUE(start_badnames_loader(false)) << "the switch starts on";
        EXPECT_FALSE(start_badnames_loader(false));
        EXPECT_FALSE(badnames_loaded()) << "switched off, nothing was started";
        EXPECT_FALSE(start_badnames_loader(true));
        ASSERT_TRUE(test_support::wait_for_badnames());
        ChatPatterns* const patterns = chat_patterns();
        ASSERT_NE(patterns, nullptr);
        EXPECT_EQ(patterns->pattern_count(), static_cast<size_t>(fixture::kChatWordPatterns));

        EXPECT_EQ(filter_profanity(text, buffer, sizeof buffer), buffer);
        EXPECT_STREQ(buffer, "a ***** here");
        const char* clean = "nothing to mask";
        EXPECT_EQ(filter_profanity(clean, buffer, sizeof buffer), clean);
        EXPECT_EQ(filter_profanity(nullptr, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(filter_profanity(text, buffer, 0), text);
        const char* empty = "";
        EXPECT_EQ(filter_profanity(empty, buffer, sizeof buffer), empty);
        char small[5];
        EXPECT_EQ(filter_profanity(text, small, sizeof small), small);
        EXPECT_STREQ(small, "a **") << "cut at the buffer's size, terminated";

        const size_t cached = patterns->cached_count();
        EXPECT_TRUE(start_badnames_loader(false));
        EXPECT_EQ(filter_profanity(text, buffer, sizeof buffer), text) << "off: as sent";
        EXPECT_FALSE(start_badnames_loader(true));
        EXPECT_EQ(chat_patterns(), patterns) << "on again: the same list, not read again";
        EXPECT_EQ(patterns->cached_count(), cached) << "the cache survives switching";
        EXPECT_EQ(filter_profanity(text, buffer, sizeof buffer), buffer);
        EXPECT_STREQ(buffer, "a ***** here");
    });
}

// A classic install has no storage: switching on starts nothing, and texts pass as sent.
TEST(ChatFilter, AClassicInstallStartsNoLoader) {
    test_support::TempFolder tmp;
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "nowhere");
        ASSERT_FALSE(casc_available());
        EXPECT_TRUE(start_badnames_loader(true));
        EXPECT_TRUE(start_badnames_loader(true));
        EXPECT_FALSE(badnames_loaded());
        EXPECT_EQ(chat_patterns(), nullptr);
        char        buffer[32];
        const char* text = "a blorf here";
        EXPECT_EQ(filter_profanity(text, buffer, sizeof buffer), text);
    });
}

// A list the loader refuses is logged once and leaves texts as sent.
TEST(ChatFilter, ARefusedListIsLoggedAndLeavesTheFilterUnloaded) {
    test_support::TempFolder     tmp;
    test_support::TestDataFolder data;
    test_support::run_in_child([&] {
        fixture::CascBuild build;
        build.tags  = {{"enUS", 1}, {"Windows", 2}};
        build.files = {{"rez/badnames.json", {'{', '}'}, {"Windows"}}};
        std::string error;
        ASSERT_TRUE(fixture::write_casc_storage(tmp / "edition", build, &error)) << error;
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        FrontLogWatch watch;
        // The loader's body on this thread, as its thread runs it.
        load_badnames();
        EXPECT_FALSE(badnames_loaded());
        EXPECT_EQ(watch.count("chat filter: rez\\badnames.json not loaded, the list is not an array"), 1u);
    });
}

}  // namespace
