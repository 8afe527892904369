/*
 * Checks the list of facts about the system, each a value under a section and a name, in its two
 * printed forms, text and JSON. It also covers the helpers that keep secrets and the home folder
 * out of such output. The list is shared by the whole process, so the fixture empties it before
 * and after each test.
 */
#include "port/start/port_system_facts.h"

#include <gtest/gtest.h>

#include "platform/folders.h"

namespace {

class SystemFacts : public ::testing::Test {
protected:
    void SetUp() override {
        clear_system_facts();
        saved_home_ = plat::get_env("HOME");
    }
    void TearDown() override {
        clear_system_facts();
        if (saved_home_) {
            plat::set_env("HOME", *saved_home_);
        }
    }
    std::optional<std::string> saved_home_;
};

TEST_F(SystemFacts, CopiesAreEmptyBeforeTheFirstFact) {
    EXPECT_STREQ(system_facts_text_copy(), "");
    // Without facts the JSON copy is still a valid, empty object.
    EXPECT_STREQ(system_facts_json_copy(), "{}");
}

TEST_F(SystemFacts, ANoteAgainKeepsItsPlaceWithTheNewValue) {
    note_system_fact("system", "gpu", "%s", "first");
    note_system_fact("run", "x", "%d", 7);
    // Noting a name again replaces the value but not the position, so gpu still stands before x.
    note_system_fact("system", "gpu", "%s", "second");
    EXPECT_EQ(get_system_fact("system", "gpu"), "second");
    // A fact never noted reads as empty text, the same as a fact whose value is empty.
    EXPECT_EQ(get_system_fact("system", "none"), "");
    // The section is padded to ten columns: "system" gets four blanks and "run" seven. Values are
    // kept as text, which is why 7 is quoted in the JSON.
    EXPECT_EQ(system_facts_text(), "system    gpu: second\r\nrun       x: 7\r\n");
    EXPECT_STREQ(system_facts_json_copy(), "{\"system\": {\"gpu\": \"second\"}, \"run\": {\"x\": \"7\"}}");
    EXPECT_STREQ(system_facts_text_copy(), system_facts_text().c_str());
}

TEST_F(SystemFacts, SectionsArePaddedAndCut) {
    set_system_fact("twelve_chars", "k", "v");
    set_system_fact("a_section_of_20_char", "k", "v");
    // Padding adds nothing to a name of twelve characters, so the key follows directly. The name
    // of twenty is cut to its first fifteen.
    EXPECT_EQ(system_facts_text(), "twelve_charsk: v\r\na_section_of_20k: v\r\n");
}

TEST_F(SystemFacts, JsonQuotingEscapesControlBytes) {
    EXPECT_EQ(quote_fact_json("a\nb\x01\"\\\t\xc3\xa9"), "\"a\\nb\\u0001\\\"\\\\\\t\xc3\xa9\"");
}

TEST_F(SystemFacts, MaskingHidesSecretsAndTheHomeFolder) {
    plat::set_env("HOME", "/home/Player");
    // A secret option matches in any letter case, with its value after "=" or a blank, and a
    // quoted value is hidden whole. The name must match to its end, so --room-keyx stays readable.
    // In a list of variables the value ends at the semicolon. The home folder also matches in any
    // case.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"vantrell --room-key=\"a b\" --seed 3", "vantrell --room-key=(hidden) --seed 3"},
        {"vantrell --room-key secret", "vantrell --room-key (hidden)"},
        {"vantrell --ROOM-PASSWORD\tpw x", "vantrell --ROOM-PASSWORD\t(hidden) x"},
        {"vantrell --room-keyx=1", "vantrell --room-keyx=1"},
        {"vantrell --lan-copy=host:tok --lab-worker w", "vantrell --lan-copy=(hidden) --lab-worker (hidden)"},
        {"VANTRELL_CONTROL_KEY=abc; SDL_X=1", "VANTRELL_CONTROL_KEY=(hidden); SDL_X=1"},
        {"/HOME/player/maps/a.kxm", "%USERPROFILE%/maps/a.kxm"},
        {"--data /home/player/d", "--data %USERPROFILE%/d"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mask_user_profile(c.in), c.out) << (c.in ? c.in : "(null)");
    }
}

TEST_F(SystemFacts, EnvironmentListsOnlyOwnVariablesAndHidesSecrets) {
    // A value no other variable holds by chance (a temporary folder's random name once held "pw").
    plat::set_env("VANTRELL_ROOM_PASSWORD", "room-word-7Qz");
    plat::set_env("VANTRELL_TEST_FACT", "yes");
    std::string listed = list_environment();
    EXPECT_NE(listed.find("VANTRELL_ROOM_PASSWORD=(hidden)"), std::string::npos) << listed;
    EXPECT_NE(listed.find("VANTRELL_TEST_FACT=yes"), std::string::npos) << listed;
    // Searching for the value itself catches a second copy elsewhere in the listing, which the
    // "(hidden)" check would not notice.
    EXPECT_EQ(listed.find("room-word-7Qz"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("PATH="), std::string::npos) << listed;
    // The fixture restores only HOME, so the test removes its own variables.
    plat::unset_env("VANTRELL_ROOM_PASSWORD");
    plat::unset_env("VANTRELL_TEST_FACT");
}

TEST_F(SystemFacts, FormatToStringTakesAnyLength) {
    std::string long_text(5000, 'x');
    // The result is 5,002 characters long, so a formatter with a smaller fixed buffer would cut
    // it.
    EXPECT_EQ(format_to_string("<%s>", long_text.c_str()), "<" + long_text + ">");
    EXPECT_EQ(trim_blanks(" \t a b \r\n\t "), "a b");
}

}  // namespace
