// The front log's line limit: a line longer than 511 bytes is cut, and never inside a UTF-8 character, so
// that a long name in the last place of a line leaves no broken byte in the file.
#include <gtest/gtest.h>

#include <string>

#include "port/base/port_front_log.h"
#include "tests/support/data_folder.h"

namespace {

std::string last_line;
void        keep_line(const char* line) {
           last_line = line;
}

TEST(FrontLog, LongLinesAreCutBetweenCharacters) {
    test_support::TestDataFolder data;
    set_front_log_listener(&keep_line);
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", face = "\xF0\x9F\x99\x82";
    struct Case {
        size_t      ascii;
        std::string tail;
        size_t      kept;
    };
    const Case cases[] = {
        {600, "", 511},          {511, "", 511},   {510, "", 511},   {510, e_acute, 510},
        {509, e_acute, 511},     {509, euro, 509}, {508, euro, 511}, {510, euro, 510},
        {508, face, 508},        {507, face, 511}, {509, face, 509}, {510, face + "zz", 510},
        {505, face + face, 509},
    };
    for (const Case& c : cases) {
        const std::string line  = std::string(c.ascii, 'a') + c.tail + std::string(40, 'b');
        const std::string want  = line.substr(0, c.kept);
        const int         wrote = front_log("%s", line.c_str());
        const std::string cut   = c.ascii + c.tail.size() + 40 <= 511 ? line : want;
        EXPECT_EQ(wrote, static_cast<int>(cut.size())) << c.ascii << " + " << c.tail.size();
        EXPECT_EQ(last_line, cut) << c.ascii << " + " << c.tail.size();
    }
    // A short line with its own newline is one line without it.
    front_log("plain %d\n", 4);
    EXPECT_EQ(last_line, "plain 4");
    set_front_log_listener(nullptr);
}

}  // namespace
