// The script trace and its command: rows only while the trace is on, the ring of 4,000 with counts that run
// on, the hook call a row came from, the decisions' "chose", details cut on a character, and every reply
// valid JSON (read back by jq) with its members in order, even for a script's invalid UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_trace.h"
#include "port/data/port_scripts.h"
#include "tests/support/outside_tool.h"
#include "tests/support/script_table.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::ScriptTable;

// Reads the request with the port's own JSON reader, so a slip in a test's literal fails with the
// text shown and is not mistaken for a fault of the command.
PortJson request(const std::string& text) {
    PortJson json;
    EXPECT_TRUE(json_parse(text, json)) << text;
    return json;
}

// The command's members as the channel sends them, read back by jq: the parsed reply.
class ScriptTrace : public ::testing::Test {
protected:
    PortJson trace(const std::string& text) {
        std::string members;
        EXPECT_TRUE(control_cmd_script_trace(request(text), members));
        // The command writes its members without braces, so the test adds the id, the ok flag and
        // the braces to make a whole document that can be parsed.
        const std::string reply = "{\"id\":1,\"ok\":true," + members + "}";
        const std::string path  = folder_ / "reply.json";
        std::string       error;
        EXPECT_TRUE(plat::write_file_atomic(path, reply, &error)) << error;
        // jq is a second reader, independent of the port's own, so text that only the port's
        // parser would accept is caught. keys_unsorted keeps the members in written order, where
        // plain keys would sort them and hide a change of order.
        const std::vector<uint8_t> keys =
            test_support::command_output("jq -e -c keys_unsorted '" + path + "'");
        keys_ = std::string(keys.begin(), keys.end());
        PortJson parsed;
        EXPECT_TRUE(json_parse(reply, parsed)) << reply;
        return parsed;
    }
    static double number(const PortJson& json, const char* name) { return json_member(json, name).number; }

    ScriptTable              table_;
    test_support::TempFolder folder_;
    // The member names of the latest reply as jq printed them, line break included. Each call of
    // trace replaces them.
    std::string              keys_;
};

TEST_F(ScriptTrace, OffItKeepsNothingAndAnswersTheCounts) {
    // The count belongs to the process and is not set back between tests, so the tests measure
    // from a value taken at their start and never from zero.
    const uint64_t traced = trace_rows_traced();
    scripts_record_act("kill", TraceUnit{3, 7, 1}, nullptr);
    scripts_log("a line", false);
    const PortJson reply = trace("{}");
    EXPECT_EQ(keys_,
              "[\"id\",\"ok\",\"on\",\"traced\",\"kept\",\"mode\",\"frame\",\"rows\",\"ai_called\","
              "\"ai_kept\",\"ai\"]\n");
    EXPECT_FALSE(json_member(reply, "on").flag);
    EXPECT_EQ(number(reply, "traced"), static_cast<double>(traced));
    // This is the room in the ring, not the number of rows held: it says 4000 while the rows are
    // empty.
    EXPECT_EQ(number(reply, "kept"), 4000);
    EXPECT_EQ(number(reply, "ai_kept"), 512);
    EXPECT_TRUE(json_member(reply, "rows").elements.empty());
    EXPECT_TRUE(json_member(reply, "ai").elements.empty());
}

TEST_F(ScriptTrace, TheRingKeepsTheLast4000AndTheCountRunsOn) {
    EXPECT_TRUE(json_member(trace(R"({"on": true})"), "on").flag);
    const uint64_t base = trace_rows_traced();
    for (int i = 0; i < 4500; ++i) {
        // The detail is a format with its arguments, as for printf. With 500 more rows than the
        // ring holds, the oldest must fall out.
        scripts_record_act("damage", TraceUnit{i % 50, 0, 0}, "%d of %s damage, %d taken", 5, "normal", 4);
    }
    const PortJson reply = trace("{\"since\": " + std::to_string(base) + "}");
    EXPECT_EQ(number(reply, "traced"), static_cast<double>(base + 4500));
    const PortJsonList<PortJson>& rows = json_member(reply, "rows").elements;
    ASSERT_EQ(rows.size(), 4000u);
    // Rows base to base + 499 were pushed out, so the oldest left is base + 500. The count, base +
    // 4500, is the number the next row will get, one past the last row's.
    EXPECT_EQ(number(rows.front(), "at"), static_cast<double>(base + 500));
    EXPECT_EQ(number(rows.back(), "at"), static_cast<double>(base + 4499));
    EXPECT_EQ(json_member(rows.back(), "detail").text, "5 of normal damage, 4 taken");

    const PortJson later = trace("{\"since\": " + std::to_string(base + 4490) + "}");
    // A row numbered exactly since is included: 4490 to 4499 are ten rows.
    EXPECT_EQ(json_member(later, "rows").elements.size(), 10u);

    // Off drops what was kept; on again starts empty with the count where it stood.
    trace(R"({"on": false})");
    const PortJson again = trace(R"({"on": true})");
    EXPECT_TRUE(json_member(again, "rows").elements.empty());
    EXPECT_EQ(number(again, "traced"), static_cast<double>(base + 4500));
}

TEST_F(ScriptTrace, ARowsMembersFollowItsUnitHookAndDetail) {
    table_.file("a.lua", R"(function spawn(e)
    print("made", e.unit)
end
)");
    table_.load();
    scripts_set_trace(true);
    const uint64_t base = trace_rows_traced();
    // A default TraceUnit stands for an act without a unit, and the row then has no unit member at
    // all. A null format gives an empty detail.
    scripts_record_act("kill", TraceUnit{}, nullptr);
    scripts_record_act("own", TraceUnit{12, 37, 2}, nullptr);
    // The script's print runs inside this call, so its row names the function and, in brackets,
    // the hook it served. The two acts before it were recorded outside any hook and have no such
    // origin.
    ASSERT_TRUE(scripts_call_hook("spawn", "on_made", {hook_unit("unit", 9)}));

    const PortJson                reply = trace("{\"since\": " + std::to_string(base) + "}");
    const PortJsonList<PortJson>& rows  = json_member(reply, "rows").elements;
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        const char* act;
        double      unit;  // -1: no unit members
        const char* from;
        const char* detail;
    };
    const Expected expected[] = {
        {"kill", -1, "", ""}, {"own", 12, "", ""}, {"log", -1, "spawn (on_made)", "made 9"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].act);
        EXPECT_EQ(json_member(rows[i], "act").text, expected[i].act);
        // Absence is checked by kind before the number is read, so a missing member cannot pass as
        // a unit with some number.
        EXPECT_EQ(json_member(rows[i], "unit").kind == kJsonAbsent ? -1 : number(rows[i], "unit"),
                  expected[i].unit);
        EXPECT_EQ(json_member(rows[i], "from").text, expected[i].from);
        EXPECT_EQ(json_member(rows[i], "detail").text, expected[i].detail);
    }
    EXPECT_EQ(number(rows[1], "type"), 37);
    EXPECT_EQ(number(rows[1], "player"), 2);
}

TEST_F(ScriptTrace, InvalidBytesAndLongDetailsStayValidJson) {
    scripts_set_trace(true);
    const uint64_t base = trace_rows_traced();
    scripts_log("bad \xff\xfe bytes", true);
    // 254 ASCII bytes and a two-byte character: the cut at 255 would split it, so it goes whole.
    const std::string long_text = std::string(254, 'a') + "\xc3\xa9" + "tail";
    // The text goes in as an argument of "%s", not as the format, so a percent sign in it would
    // not be interpreted.
    scripts_record_act("status", TraceUnit{}, "%s", long_text.c_str());

    const PortJson                reply = trace("{\"since\": " + std::to_string(base) + "}");
    const PortJsonList<PortJson>& rows  = json_member(reply, "rows").elements;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(json_member(rows[0], "act").text, "error");
    EXPECT_EQ(json_member(rows[0], "detail").text, text_to_utf8("bad \xff\xfe bytes"));
    // The result is 254 bytes, not 255: byte 255 is the first half of the two-byte character, and
    // keeping it would leave invalid UTF-8 in the reply.
    EXPECT_EQ(json_member(rows[1], "detail").text, std::string(254, 'a'));
}

TEST_F(ScriptTrace, ADecisionChoseWhenAScriptActedInsideIt) {
    scripts_set_trace(true);
    const double opened = static_cast<double>(script_decisions_opened());
    scripts_open_decision("brain", 4, 7, 1, "think");
    // Printing is not acting. This decision logs a line and must still be recorded as one that
    // chose nothing.
    scripts_log("only a line", false);
    scripts_close_decision(nullptr);
    scripts_open_decision("cast", -1, 0, 0, "lash_ai");
    scripts_record_act("kill", TraceUnit{}, nullptr);
    // The -1 pair means no position, so the record has a target but no x.
    scripts_decision_order(9, 3, -1, -1);
    scripts_close_decision("near");

    // The count goes back to an integer before it becomes text, because std::to_string on a double
    // would add six decimals.
    const PortJson reply = trace("{\"ai_since\": " + std::to_string(static_cast<uint64_t>(opened)) + "}");
    // Both decisions are counted, the one that did nothing as well as the one that chose.
    EXPECT_EQ(number(reply, "ai_called"), opened + 2);
    const PortJsonList<PortJson>& ai = json_member(reply, "ai").elements;
    ASSERT_EQ(ai.size(), 2u);
    EXPECT_EQ(number(ai[0], "at"), opened);
    EXPECT_FALSE(json_member(ai[0], "chose").flag);
    EXPECT_EQ(number(ai[0], "unit"), 4);
    EXPECT_EQ(json_member(ai[0], "why").text, "it did nothing");
    EXPECT_TRUE(json_member(ai[1], "chose").flag);
    EXPECT_EQ(json_member(ai[1], "unit").kind, kJsonAbsent);
    // The kill marked the choice; the order that followed still fills the record.
    EXPECT_EQ(number(ai[1], "order"), 9);
    EXPECT_EQ(number(ai[1], "target"), 3);
    EXPECT_EQ(json_member(ai[1], "x").kind, kJsonAbsent);
}

TEST_F(ScriptTrace, RunGivesTheModesRunOrAnEmptyObject) {
    scripts_set_mode("demo-mode", "", R"({"waves":3})");
    PortJson reply = trace(R"({"run": true})");
    EXPECT_EQ(json_member(reply, "mode").text, "demo-mode");
    EXPECT_EQ(number(json_member(reply, "run"), "waves"), 3);
    // The run is added as the last member, after ai, and only on request: the reply to a plain {}
    // in the first test has no such member.
    EXPECT_NE(keys_.find(",\"ai\",\"run\"]"), std::string::npos) << keys_;
    scripts_set_mode("", "", "");
    reply = trace(R"({"run": true})");
    EXPECT_EQ(json_member(reply, "run").kind, kJsonObject);
    EXPECT_TRUE(json_member(reply, "run").members.empty());
}

}  // namespace
