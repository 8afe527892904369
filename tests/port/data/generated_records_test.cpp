// The check of the records a generate makes: in the tables' members, every record is named gen_<something>,
// so that none can be taken for a row of the mod's own; what names no table, or holds no object, is not
// looked at.
#include <gtest/gtest.h>

#include <string>

#include "port/base/port_json.h"
#include "port/data/port_mode_run.h"

namespace {

TEST(GeneratedRecords, EveryRecordOfATableIsNamedGenSomething) {
    const struct {
        const char* records;
        const char* error;  // empty: passes
    } cases[] = {
        {R"({"units": {"gen_guard": {"base": 0}}})", ""},
        {R"({"units": {"guard": {"base": 0}}})",
         "generate returned the units guard, and a record it makes is named gen_<something>"},
        {R"({"units": {"gen": {"base": 0}}})",
         "generate returned the units gen, and a record it makes is named gen_<something>"},
        // "gen_" alone is four characters and begins so.
        {R"({"weapons": {"gen_": {}}})", ""},
        {R"({"units": {"Gen_guard": {}}})",
         "generate returned the units Gen_guard, and a record it makes is named gen_<something>"},
        // The first fault is named, in the order the tables come.
        {R"({"techs": {"gen_a": {}, "lift": {}}, "units": {"scout": {}}})",
         "generate returned the techs lift, and a record it makes is named gen_<something>"},
        {R"({"game": {"start": "go"}, "looks": {"moss": 1}, "units": [1, 2], "orders": "guard"})", ""},
        {R"({"Units": {"scout": {}}})", ""},
        {R"({})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        PortJson records;
        ASSERT_TRUE(json_parse(c.records, records));
        std::string error;
        EXPECT_EQ(check_generated_records(records, &error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
