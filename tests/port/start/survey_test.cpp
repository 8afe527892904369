/*
 * Checks the census survey against real files under a temporary data folder: the JSON index of
 * product files, the folder it lands in, and the small helpers for text, times, folders and
 * protocols. The fixture redirects XDG_DATA_HOME before a test asks for the survey folder, since
 * the expected paths all start there. The product and application codes live in the survey code
 * and outlast a test, so setup sets both anew. Index tests first create the files, then write the
 * index, then read it back as text and as parsed JSON.
 */
#include "port/start/port_survey.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/NetGamesLog.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Points the user's application data folder at a test folder for one test.
class SurveyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not stay valid once the environment changes.
        const char* old = std::getenv("XDG_DATA_HOME");
        // Kept apart from the text so that teardown can tell a variable that was unset from one
        // that was set but empty.
        had_            = old != nullptr;
        old_            = had_ ? old : "";
        ::setenv("XDG_DATA_HOME", tmp_.path().c_str(), 1);
        set_survey_product_code("");
        set_survey_application_code("APPL");
    }
    void TearDown() override {
        if (had_) {
            ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    // Spelled out by hand rather than taken from survey_folder(), so the tests can compare the
    // two. It ends in a slash, so names are appended directly.
    std::string survey_path() const { return tmp_ / "Orlenvik Entertainment/Host Census/ProductData/"; }

    test_support::TempFolder tmp_;
    bool                     had_ = false;
    std::string              old_;
};

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(plat::read_file(path, bytes)) << path;
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(SurveyTest, IndexListsTheFilesThatExistAndIsValidJson) {
    ASSERT_STREQ(survey_folder(), survey_path().c_str());
    set_survey_product_code("MARR");
    const std::string game = survey_path() + "MARR/Game/";
    ASSERT_TRUE(plat::create_directories(game));
    const std::string log = "created 3 games\n";
    ASSERT_TRUE(plat::write_file_atomic(game + "GameCreationLog.bin", log));
    ASSERT_TRUE(plat::write_file_atomic(game + "other.txt", std::string_view{"x"}));
    ASSERT_TRUE(plat::write_file_atomic(game + "empty.bin", std::string_view{}));
    // Five names give two entries: the leading backslash is dropped, and the empty file and both
    // missing ones are left out. A skipped name stands last so that a comma written too early
    // would break the JSON.
    const char* files[] = {"\\GameCreationLog.bin", "empty.bin", "missing.bin", "other.txt", "missing2.bin"};
    ASSERT_TRUE(write_survey_product_data("Game", files, 5));

    const std::string text = read_text(survey_path() + "MARR/Game.index");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.rfind("{\n\t\"product_code\": \"MARR\",\n\t\"application_code\": \"APPL\",\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\t\"files\": [\n\t\t{\n\t\t\t\"path\": "), std::string::npos) << text;
    // The nine last characters are the closing of the last entry, of the list and of the object,
    // with no comma between them.
    EXPECT_EQ(text.substr(text.size() - 9), "\t\t}\n\t]\n}\n") << text;

    PortJson    index;
    std::string error;
    ASSERT_TRUE(json_parse(text, index, &error)) << error << "\n" << text;
    const PortJson& list = json_member(index, "files");
    ASSERT_EQ(json_count(list), 2u);
    EXPECT_EQ(json_string_or(json_member(json_element(list, 0), "path"), ""), "Game\\GameCreationLog.bin");
    // The checksum is zlib's CRC-32 started from 0. A 32-bit value fits a double exactly, so
    // comparing with equality is sound.
    EXPECT_EQ(json_number_or(json_member(json_element(list, 0), "checksum"), 0),
              static_cast<double>(
                  crc32(0, reinterpret_cast<const Bytef*>(log.data()), static_cast<uInt>(log.size()))));
    EXPECT_EQ(json_number_or(json_member(json_element(list, 0), "size"), 0), 16.0);
    EXPECT_EQ(json_string_or(json_member(json_element(list, 1), "path"), ""), "Game\\other.txt");
    const std::string stamp = json_string_or(json_member(index, "timestamp"), "");
    // The two defaults differ, so an index lacking both members fails here instead of comparing
    // equal.
    EXPECT_EQ(stamp, json_string_or(json_member(index, "last_run_end"), "?"));
    EXPECT_EQ(stamp.size(), 19u);
    // Times of one fixed width sort as text in time order. The default "~" sorts after digits, so
    // a missing start time fails.
    EXPECT_LE(json_string_or(json_member(index, "last_run_start"), "~"), stamp);

    // Python's reader agrees.
    const std::string check =
        "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
        "sys.exit(0 if len(d['files'])==2 else 1)\" '" +
        survey_path() + "MARR/Game.index'";
    // The path contains blanks, hence the single quotes around it in the command.
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(SurveyTest, WithoutAProductCodeTheIndexLandsInTheSurveyFolder) {
    const std::string folder = survey_path() + "Game/";
    ASSERT_NE(survey_folder(), nullptr);
    ASSERT_TRUE(plat::create_directories(folder));
    ASSERT_TRUE(plat::write_file_atomic(folder + "a.bin", std::string_view{"abc"}));
    const char* files[] = {"a.bin"};
    ASSERT_TRUE(write_survey_product_data("Game", files, 1));
    // With an empty product code the folder level "MARR/" of the test above falls away, and the
    // index stands beside the Game folder.
    EXPECT_TRUE(plat::file_exists(survey_path() + "Game.index"));

    const char* none[] = {"missing.bin"};
    // Finding none of the files still counts as success: the earlier index is replaced by one with
    // an empty list.
    ASSERT_TRUE(write_survey_product_data("Game", none, 1));
    PortJson index;
    ASSERT_TRUE(json_parse(read_text(survey_path() + "Game.index"), index));
    EXPECT_EQ(json_count(json_member(index, "files")), 0u) << "no comma left standing";

    // Null pointers are accepted only with a count of 0; with one file to list, a null section or
    // a null list is refused.
    EXPECT_TRUE(write_survey_product_data(nullptr, nullptr, 0)) << "nothing to write";
    EXPECT_FALSE(write_survey_product_data(nullptr, files, 1));
    EXPECT_FALSE(write_survey_product_data("Game", nullptr, 1));
}

TEST_F(SurveyTest, AFolderThatCannotBeMadeIsTriedAgain) {
    const std::string blocker = tmp_ / "Orlenvik Entertainment";
    // A plain file takes the name of the first folder on the path, so creating the folders beneath
    // it must fail.
    ASSERT_TRUE(plat::write_file_atomic(blocker, std::string_view{"a file in the way"}));
    EXPECT_EQ(survey_folder(), nullptr);
    const char* files[] = {"a.bin"};
    EXPECT_FALSE(write_survey_product_data("Game", files, 1));
    ASSERT_TRUE(plat::remove_file(blocker));
    // Success straight after the removal shows that the earlier failure was not remembered.
    EXPECT_STREQ(survey_folder(), survey_path().c_str());
}

TEST(Survey, SmallHelpers) {
    char out[16];
    std::memset(out, '#', sizeof out);
    copy_printable(out, "a\tb\nc", 10);
    EXPECT_STREQ(out, "abc");
    copy_printable(out, "abcdef", 3);
    EXPECT_STREQ(out, "abc");
    out[0] = '#';
    // A limit of 0 writes nothing at all, not even a terminator, so the '#' survives.
    copy_printable(out, "xyz", 0);
    EXPECT_EQ(out[0], '#');

    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026.
    t.tm_year = 126;
    t.tm_mon  = 11;
    t.tm_mday = 8;
    t.tm_hour = 7;
    t.tm_min  = 6;
    t.tm_sec  = 5;
    EXPECT_EQ(iso_time_text(t), "2026-12-08T07:06:05");
    std::tm start{}, now{};
    ASSERT_TRUE(process_start_time(&start));
    ASSERT_TRUE(survey_utc_now(&now));
    EXPECT_LE(iso_time_text(start), iso_time_text(now));
    EXPECT_FALSE(survey_utc_now(nullptr));

    test_support::TempFolder     tmp;
    test_support::TestDataFolder data;  // the survey writes its log there
    EXPECT_TRUE(make_parent_folder((tmp / "a/b/c.txt").c_str()));
    EXPECT_TRUE(plat::directory_exists(tmp / "a/b"));
    EXPECT_FALSE(make_parent_folder("plain.txt"));
    EXPECT_FALSE(make_parent_folder(nullptr));

    FILE* f = nullptr;
    ASSERT_TRUE(open_file_stream(&f, (tmp / "t.txt").c_str(), "wb"));
    write_iso_time(f, t);
    // Closing flushes the buffered text, without which the read below could find the file empty.
    std::fclose(f);
    EXPECT_EQ(read_text(tmp / "t.txt"), "2026-12-08T07:06:05");
    EXPECT_FALSE(open_file_stream(&f, (tmp / "no/such/t.txt").c_str(), "rb"));

    set_survey_product_code(std::string(300, 'p').c_str());
    EXPECT_EQ(survey_product_code().size(), 255u);
    // This test has no fixture to reset the code, so it clears the long one itself.
    set_survey_product_code("");

    EXPECT_FALSE(launch_survey_tool()) << "no survey tool on this system";
    EXPECT_FALSE(verify_file_signature((tmp / "HostCensus.exe").c_str()));
    EXPECT_FALSE(verify_file_signature(""));
    EXPECT_EQ(protocol_index("LINK game", 9), 0) << "no protocol of that name";
    // The protocol is the word before the first blank, and 0 is the answer for no match as well as
    // for null.
    EXPECT_EQ(protocol_index("UDP 2026-01-02T03:04:05", 4096), 5);
    EXPECT_EQ(protocol_index("Cindergate x", 4096), 1);
    EXPECT_EQ(protocol_index("Unknown x", 4096), 0);
    EXPECT_EQ(protocol_index(nullptr, 3), 0);
}

}  // namespace
