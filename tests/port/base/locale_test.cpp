/*
 * Checks how loosely written locale codes are read, and how the language asked for, the data
 * source and the install's own languages together settle the user's language, the game's text and
 * its speech. The install cases write a small storage into a temporary folder, point the
 * environment at it and then ask the getters. The answers depend on the order of calls, because a
 * choice made before the storage was tried does not know the install's language. Each row
 * therefore runs in a child process, where an answer settled for one row cannot reach the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_locale.h"
#include "port/data/port_casc.h"
#include "port/data/port_game_locale.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"

namespace {

TEST(Locale, ParsesCodesLoosely) {
    struct Case {
        const char* text;
        const char* code;  // nullptr: not a locale
    };
    // Case and separators do not matter and reading stops after four letters, so "-e-n-u-s" gives
    // enUS and "deDEx" gives deDE. "de" is too short, and "xxYY" has the right shape but names no
    // known locale.
    const Case cases[] = {
        {"deDE", "deDE"},  {"de-DE", "deDE"}, {"de_de", "deDE"},    {"DEDE", "deDE"},
        {"deDEx", "deDE"}, {"zh-tw", "zhTW"}, {"-e-n-u-s", "enUS"}, {"german", nullptr},
        {"de", nullptr},   {"", nullptr},     {"xxYY", nullptr},
    };
    for (const Case& c : cases) {
        // The filled start value shows that a refused text leaves the output as it was, rather
        // than clearing it.
        std::string code = "unchanged";
        EXPECT_EQ(parse_locale_code(c.text, &code), c.code != nullptr) << c.text;
        EXPECT_EQ(code, c.code ? c.code : "unchanged") << c.text;
    }
}

TEST(Locale, DisplayNames) {
    EXPECT_EQ(language_display_name("enUS"), "English");
    EXPECT_EQ(language_display_name("esMX"), "Español (México)");
    EXPECT_EQ(language_display_name("jaJP"), "日本語");
    // A code without a display name comes back as it was given, so a caller still has something to
    // show.
    EXPECT_EQ(language_display_name("xxYY"), "xxYY");
}

// An install in German text with the given speech, carrying German texts.
class LocaleInstallTest : public ::testing::Test {
protected:
    // Sets up everything a row needs except VANTRELL_LANGUAGE and VANTRELL_DATA_SOURCE, which the
    // caller sets afterwards. It returns void because ASSERT_TRUE can only be used in such a
    // function.
    void write_install(const std::string& speech, bool german_texts) {
        fixture::CascBuild b;
        b.tags       = {{"enUS", 1}, {"deDE", 1}, {"Windows", 2}};
        // The word before "text?" is the install's text language and the word before "speech?" its
        // speech. With jaJP the string ends in "deDE text? jaJP speech?".
        b.build_tags = "Windows x86_64 EU? deDE text? " + speech + " speech?";
        b.files      = {{"SD/rez/example.txt", {'x'}, {"Windows"}}};
        // Without this file the build is still tagged as German, but holds no German texts. A
        // choice of deDE then gets enUS as the game's text.
        if (german_texts) {
            b.files.push_back({"locales/deDE/Assets/rez/stat_txt.json", {'[', ']'}, {"deDE"}});
        }
        std::string error;
        ASSERT_TRUE(fixture::write_casc_storage(tmp / "edition", b, &error)) << error;
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        plat::unset_env("VANTRELL_TEST_TEXT_LOCALE");
    }
    // One folder serves every row of a test, so each row writes its storage to the same "edition"
    // path.
    test_support::TempFolder tmp;
};

TEST_F(LocaleInstallTest, DecisionsFollowTheInstall) {
    struct Case {
        const char* language;  // VANTRELL_LANGUAGE
        const char* source;    // VANTRELL_DATA_SOURCE
        const char* speech;    // the install's speech
        bool        german_texts;
        bool        tried_first;  // the storage tried before the choice, as the start does
        const char* choice;
        const char* user;
        const char* text;
        const char* spoken;
    };
    // The user's language and the game's text can part. In the frFR row the user's language stays
    // frFR, but the install has no French texts, so the game's text is enUS. An empty or
    // unreadable language gives "install", which takes the install's deDE. Japanese speech falls
    // back to enUS, and with "mpq" as source both text and speech are enUS.
    const Case cases[] = {
        {"de-DE", "vividset", "frFR", true, true, "deDE", "deDE", "deDE", "frFR"},
        {"", "vividset", "jaJP", true, true, "install", "deDE", "deDE", "enUS"},
        {"german", "vividset", "deDE", true, true, "install", "deDE", "deDE", "deDE"},
        {"frFR", "vividset", "deDE", true, true, "frFR", "frFR", "enUS", "deDE"},
        {"deDE", "vividset", "deDE", false, true, "deDE", "deDE", "enUS", "deDE"},
        {"deDE", "mpq", "frFR", true, true, "deDE", "deDE", "enUS", "enUS"},
        // A choice made before the storage was tried knows no install's language: it stays English.
        {"", "vividset", "deDE", true, false, "install", "enUS", "enUS", "deDE"},
        {"deDE", "vividset", "frFR", true, false, "deDE", "deDE", "deDE", "frFR"},
    };
    for (const Case& c : cases) {
        test_support::run_in_child([&] {
            write_install(c.speech, c.german_texts);
            plat::set_env("VANTRELL_LANGUAGE", c.language);
            plat::set_env("VANTRELL_DATA_SOURCE", c.source);
            // This has to come before the first getter. With no language set, trying the storage
            // first gives deDE, while asking first gives enUS.
            if (c.tried_first) {
                EXPECT_TRUE(casc_available());
            }
            EXPECT_EQ(get_language_choice(), c.choice) << c.language;
            EXPECT_EQ(get_text_language(), c.user) << c.language;
            EXPECT_EQ(get_game_text_locale(), c.text) << c.language << " " << c.source;
            EXPECT_EQ(get_speech_locale(), c.spoken) << c.speech;
        });
    }
}

TEST_F(LocaleInstallTest, TheChoiceIsToldOnceWithTheLogsLineAndTheRunsFactInTheirPlaces) {
    struct Case {
        const char* language;  // VANTRELL_LANGUAGE
        const char* source;    // VANTRELL_DATA_SOURCE
        bool        german_texts;
        const char* line;
        const char* fact;
    };
    // The line gives the reason whenever the text is not in the chosen language: either the
    // install has no such text or the source is not read. The fact gives only the codes.
    const Case cases[] = {
        {"de-DE", "vividset", true,
         "chosen Deutsch (deDE), the game's text in Deutsch, its speech in Français",
         "deDE; game text deDE, speech frFR"},
        {"deDE", "vividset", false,
         "chosen Deutsch (deDE), the game's text in English: the install has no text in it, its speech in "
         "Français",
         "deDE; game text enUS, speech frFR"},
        {"deDE", "mpq", true,
         "chosen Deutsch (deDE), the game's text in English: the game does not read Dunmarrow: Vividset, its "
         "speech in English",
         "deDE; game text enUS, speech enUS"},
    };
    for (const Case& c : cases) {
        test_support::run_in_child([&] {
            write_install("frFR", c.german_texts);
            plat::set_env("VANTRELL_LANGUAGE", c.language);
            plat::set_env("VANTRELL_DATA_SOURCE", c.source);
            std::vector<std::string> heard;
            // Both places must already have a listener here, before the test's own are put in.
            // They are not put back, since the child process is this row's own.
            EXPECT_NE(language_chosen.listener_at(LanguageChosenPlace::start_log), nullptr);
            EXPECT_NE(language_chosen.listener_at(LanguageChosenPlace::facts), nullptr);
            language_chosen.listen(
                LanguageChosenPlace::start_log,
                [](const LanguageChosen& e, void* h) {
                    static_cast<std::vector<std::string>*>(h)->push_back("line " + e.line);
                },
                &heard);
            language_chosen.listen(
                LanguageChosenPlace::facts,
                [](const LanguageChosen& e, void* h) {
                    static_cast<std::vector<std::string>*>(h)->push_back("fact " + e.fact);
                },
                &heard);
            resolve_game_text_locale();
            // The second call finds the decision made and tells nobody. A repeated announcement
            // would put four entries in heard instead of two.
            resolve_game_text_locale();
            // The order counts as well: the log's line is told before the run's fact.
            EXPECT_EQ(heard, (std::vector<std::string>{std::string("line ") + c.line,
                                                       std::string("fact ") + c.fact}))
                << c.language << " " << c.source;
        });
    }
}

}  // namespace
