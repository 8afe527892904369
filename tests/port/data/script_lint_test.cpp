// The script lint over small scripts of our own: each row a source and the reports it must give (line and
// message, in the order the walk meets them), then the top-level functions it lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/data/port_script_lint.h"

namespace {

const std::string kPower =
    "^ is the system's power function, which differs between machines: multiply, or use vq.pow(x, n)";
// The tail shared by both write reports. The head before it says whether the target was a global
// or a local of the script's top, so a row's message also shows how the lint resolved the name.
const std::string kOutlives = ", which would outlive the call: keep values with vq.set or vq.game_set";
// Begins with a space because the offending name is put directly before it, as in "os" + kSystem.
const std::string kSystem =
    " is not in a mod's scripts: a game has no clock, files or system of its own, and plays the same on "
    "every machine";

// Only the line is compared in the rows. Columns and end places have a test of their own,
// ReportsCarryTheNodesPlace.
struct Report {
    int         line;
    std::string message;
};

// An empty list of reports is an expectation too: such a source must also come back as clean.
struct LintRow {
    const char*         what;
    std::string         source;
    std::vector<Report> reports;
};

// Runs the lint and keeps just what a row compares. The verdict goes out through clean, apart from
// the list, so a test can check that the two agree.
std::vector<Report> lint_reports(const std::string& source, bool& clean) {
    std::vector<LintDiagnostic>     diagnostics;
    std::vector<ScriptFunctionInfo> functions;
    clean = lint_script(source, diagnostics, functions);
    std::vector<Report> out;
    for (const LintDiagnostic& d : diagnostics) {
        out.push_back(Report{d.begin_line, d.message});
    }
    return out;
}

TEST(ScriptLint, EachRuleReportsWhereTheWalkMeetsIt) {
    const std::vector<LintRow> rows = {
        {"power at the top", "local y = x ^ 2", {{1, kPower}}},
        {"a product instead", "local y = x * x", {}},
        {"power inside a function", "function f(x)\n  return x ^ 2\nend", {{2, kPower}}},
        {"^= on a global inside a function",
         "function f()\n  a ^= 2\nend",
         {{2, "a function cannot change the global a" + kOutlives}, {2, kPower}}},
        {"^= on the function's own local", "function f()\n  local a = 1\n  a ^= 2\nend", {{3, kPower}}},
        {"^= at the top", "a ^= 2", {{1, kPower}}},
        {"os.time at the top", "local t = os.time()", {{1, "os" + kSystem}}},
        {"os.time inside a function", "function f()\n  return os.time()\nend", {{2, "os" + kSystem}}},
        {"require at the top", "local m = require(\"lib\")", {{1, "require" + kSystem}}},
        {"require inside a function",
         "function f()\n  return require(\"lib\")\nend",
         {{2, "require" + kSystem}}},
        {"a system name written at the top", "io = nil", {{1, "io" + kSystem}}},
        {"math.sin is the sandbox's", "local s = math.sin(1)", {}},
        {"a local named like a library", "local os = {}\nlocal t = os.time", {}},
        {"a global counter inside a function",
         "function tick()\n  count = count + 1\nend",
         {{2, "a function cannot change the global count" + kOutlives}}},
        {"the same counter at the top", "count = count + 1", {}},
        {"a compound counter inside a function",
         "function tick()\n  count += 1\nend",
         {{2, "a function cannot change the global count" + kOutlives}}},
        {"a field of a top-level local inside a function",
         "local t = {}\nfunction f()\n  t.n = 1\nend",
         {{3, "a function cannot change the script's local t" + kOutlives}}},
        {"an index of a top-level local inside a function",
         "local t = {}\nfunction f(k)\n  t[k].n = 1\nend",
         {{3, "a function cannot change the script's local t" + kOutlives}}},
        {"the function's own table", "function f()\n  local t = {}\n  t.n = 1\nend", {}},
        {"an upvalue of the enclosing function",
         "function outer()\n  local n = 0\n  return function()\n    n = n + 1\n    return n\n  end\nend",
         {}},
        {"a write through a call's result", "local t = {}\nfunction f()\n  get(t).n = 1\nend", {}},
        {"a write through brackets", "local t = {}\nfunction f()\n  (t).n = 1\nend", {}},
        {"a field function inside a function",
         "function make()\n  function M.f() end\nend",
         {{2, "a function cannot change the global M" + kOutlives}}},
        {"a field function of a top-level local inside a function",
         "local M = {}\nfunction make()\n  function M.f() end\nend",
         {{3, "a function cannot change the script's local M" + kOutlives}}},
        {"a global function inside a function",
         "function make()\n  function helper() end\nend",
         {{2, "a function cannot change the global helper" + kOutlives}}},
        {"a local function inside a function", "function make()\n  local function helper() end\nend", {}},
        {"several targets, each checked",
         "local t = {}\nfunction f()\n  local own\n  own, t.x, g = 1, 2, 3\nend",
         {{4, "a function cannot change the script's local t" + kOutlives},
          {4, "a function cannot change the global g" + kOutlives}}},
        {"a syntax error hides the rules",
         "local y = x ^ 2\nfunction f()\n  count = os.time()\n",
         {{4, "Expected 'end' (to close 'function' at line 2), got <eof>"}}},
        {"nesting past the bound",
         "x = " + std::string(300, '(') + "1" + std::string(300, ')'),
         {{1, "the script nests deeper than 200 levels"}}},
    };
    for (const LintRow& row : rows) {
        bool                clean   = false;
        std::vector<Report> reports = lint_reports(row.source, clean);
        // The verdict must match the list in both directions: clean with no reports, not clean
        // with one or more.
        EXPECT_EQ(clean, row.reports.empty()) << row.what;
        // Fatal, because the loop below indexes both lists by the same number. The extra text
        // reads the first report only when there is one.
        ASSERT_EQ(reports.size(), row.reports.size())
            << row.what << (reports.empty() ? "" : ": " + reports[0].message);
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].line, row.reports[i].line) << row.what;
            EXPECT_EQ(reports[i].message, row.reports[i].message) << row.what;
        }
    }
}

TEST(ScriptLint, EveryLibraryAndLoaderNameIsReported) {
    // Each name is only read, never called, so these rows show that the mention alone is enough
    // for a report. A mod cannot keep os in a local and call it later.
    const char* const names[] = {
        "os",      "io",      "debug",      "buffer", "coroutine", "vector",   "collectgarbage", "gcinfo",
        "getfenv", "setfenv", "loadstring", "load",   "dofile",    "loadfile", "require",        "newproxy"};
    for (const char* name : names) {
        // Starts at the opposite of what is expected, so a lint that never set it would fail the
        // check.
        bool                clean   = true;
        std::vector<Report> reports = lint_reports(std::string("local v = ") + name, clean);
        EXPECT_FALSE(clean) << name;
        ASSERT_EQ(reports.size(), 1u) << name;
        EXPECT_EQ(reports[0].message, name + kSystem);
    }
    bool clean = false;
    // One local takes the first value and the rest are dropped when it runs, yet the lint still
    // walks each expression. One line therefore covers all the allowed names.
    EXPECT_TRUE(lint_reports("local v = string, table, math, bit32, utf8, pairs, ipairs, vq", clean).empty());
    EXPECT_TRUE(clean);
}

TEST(ScriptLint, ReportsCarryTheNodesPlace) {
    std::vector<LintDiagnostic>     diagnostics;
    std::vector<ScriptFunctionInfo> functions;
    // y has no local declaration, so it counts as a global. The one statement thus gives three
    // reports on the same line, which only their columns tell apart.
    EXPECT_FALSE(lint_script("local t = {}\nfunction f()\n  t.n, y = 2 ^ 3\nend", diagnostics, functions));
    ASSERT_EQ(diagnostics.size(), 3u);
    // t.n, the global y, then the power in the value.
    const int places[3][4] = {{3, 2, 3, 5}, {3, 7, 3, 8}, {3, 11, 3, 16}};
    // Lines count from 1 and columns from 0, and the end column is one past the last character. In
    // "  t.n, y = 2 ^ 3" the target t.n starts at column 2 and ends at 5, and the power spans its
    // whole expression, 11 to 16.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(diagnostics[i].begin_line, places[i][0]) << i;
        EXPECT_EQ(diagnostics[i].begin_column, places[i][1]) << i;
        EXPECT_EQ(diagnostics[i].end_line, places[i][2]) << i;
        EXPECT_EQ(diagnostics[i].end_column, places[i][3]) << i;
    }
}

TEST(ScriptLint, ListsTheTopLevelFunctionsWithTheirParameters) {
    // A function is listed when the top level itself gives it to a global name. That leaves out
    // locals, fields such as M.f, functions set inside another function and those inside an if
    // block, whose existence depends on a condition. In a list of targets each name is matched
    // with the value at its own place: b gets 5 and e gets nothing, so neither is listed.
    const std::string source =
        "function tick(e) end\n"
        "on_hit = function(e, ...) end\n"
        "local function helper() end\n"
        "local M = {}\n"
        "function M.f() end\n"
        "M.g = function() end\n"
        "a, b, c = function() end, 5, function(...) end\n"
        "d, e = function(x) end\n"
        "function outer()\n"
        "  inner = function() end\n"
        "end\n"
        "if ready then function later() end end\n";
    std::vector<LintDiagnostic>     diagnostics;
    std::vector<ScriptFunctionInfo> functions;
    // The verdict is not used: this source has one report and the list is filled all the same.
    // Only a source that cannot be parsed, as in the next test, gives no functions.
    lint_script(source, diagnostics, functions);
    // The parameters are expected as one text, joined by a comma and a space, with the dots of a
    // variable list as their last entry.
    struct Want {
        const char* name;
        const char* params;
        int         line;
    };
    const Want wants[] = {{"tick", "e", 1}, {"on_hit", "e, ...", 2}, {"a", "", 7},
                          {"c", "...", 7},  {"d", "x", 8},           {"outer", "", 9}};
    ASSERT_EQ(functions.size(), std::size(wants));
    for (size_t i = 0; i < functions.size(); ++i) {
        EXPECT_EQ(functions[i].name, wants[i].name) << i;
        EXPECT_EQ(functions[i].params, wants[i].params) << i;
        EXPECT_EQ(functions[i].line, wants[i].line) << i;
    }
    // inner is written inside outer: the only report.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "a function cannot change the global inner" + kOutlives);
}

TEST(ScriptLint, ASyntaxErrorListsNoFunctions) {
    std::vector<LintDiagnostic>     diagnostics;
    std::vector<ScriptFunctionInfo> functions;
    EXPECT_FALSE(lint_script("function tick(e) end\nlocal 1 = 2\n", diagnostics, functions));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].begin_line, 2);
    EXPECT_EQ(diagnostics[0].message, "Expected identifier when parsing variable name, got '1'");
    EXPECT_TRUE(functions.empty());
}

TEST(ScriptLint, AnOversizedSourceNeverReachesTheParser) {
    // Spaces make a valid, empty script, so the size is the only thing that can be refused here.
    std::string                     source(kMaxScriptBytes + 1, ' ');
    std::vector<LintDiagnostic>     diagnostics;
    std::vector<ScriptFunctionInfo> functions;
    EXPECT_FALSE(lint_script(source, diagnostics, functions));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "the script is larger than 64 MiB");
    // The bound is inclusive: one byte less than before, exactly kMaxScriptBytes, must pass.
    source.resize(kMaxScriptBytes);
    diagnostics.clear();
    EXPECT_TRUE(lint_script(source, diagnostics, functions));
}

}  // namespace
