// What the parser refuses, and how it says so: the reject table (source, message, 1-based line), the nesting
// bound that keeps untrusted scripts off the stack's end, and the oracle that holds the rows in the classic
// language's syntax to luac5.1's own verdict.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luau/Lexer.h"
#include "tests/luau/parse_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// Feeds short sources to the parser through luau_test::parse_text, and to the lexer directly, and
// compares what comes back with stored values. One table of refused sources serves two tests: the
// first checks every row's exact message and line, the last puts the rows marked classic to
// luac5.1 as well. Between them, generated sources probe the nesting bound from both sides, and
// two lexer tests check token texts and positions. The lexer counts lines and columns from 0,
// while the table counts lines from 1.
struct RejectRow {
    const char* source;
    const char* message;
    unsigned    line;
    // The source is in the syntax the classic language shares with Luau, so luac5.1 refuses it too.
    bool classic;
};

const RejectRow kRejects[] = {
    {"function f()\n  return 1\n", "Expected 'end' (to close 'function' at line 1), got <eof>", 3, true},
    {"if x then\n  y()\n", "Expected 'end' (to close 'if' at line 1), got <eof>", 3, true},
    {"if x then\n  y()\nelse\n  z()\n", "Expected 'end' (to close 'if' at line 1), got <eof>", 5, true},
    {"while x do\n", "Expected 'end' (to close 'while' at line 1), got <eof>", 2, true},
    {"repeat\n  x()\n", "Expected 'until' (to close 'repeat' at line 1), got <eof>", 3, true},
    {"local s = \"a\\u48b\"", "String literal contains malformed escape sequence", 1, false},
    {"local s = \"\\x4\"", "String literal contains malformed escape sequence", 1, false},
    {"local s = \"\\u{110000}\"", "String literal contains malformed escape sequence", 1, false},
    {"local s = \"\\300\"", "String literal contains malformed escape sequence", 1, true},
    {"local s = \"abc\nprint(s)", "Malformed string; did you forget to finish it?", 1, true},
    {"local s = 'abc", "Malformed string; did you forget to finish it?", 1, true},
    {"local s = [[abc", "Malformed long string; did you forget to finish it?", 1, true},
    {"x = 1\n--[[ never\nclosed", "Malformed long comment; did you forget to finish it?", 2, true},
    {"x = [=x]", "Invalid long string delimiter; expected '[' after the '='s", 1, true},
    {"local x = 1..2", "Malformed number", 1, true},
    {"local x = 3x", "Malformed number", 1, true},
    {"local x = 1e", "Malformed number", 1, true},
    {"local x = 0b12", "Malformed number", 1, true},
    {"local 1 = 2", "Expected identifier when parsing variable name, got '1'", 1, true},
    {"local n = number?", "Expected identifier when parsing expression, got '?'", 1, true},
    {"f((a: number) -> number)", "Expected '(', '{' or <string> when parsing function call, got ')'", 1,
     true},
    {"local f = (number) -> number", "Expected identifier when parsing expression, got '->'", 1, true},
    {"local t = x ::", "Expected type, got <eof>", 1, false},
    {"type T = A | B & C",
     "Mixing union and intersection types is not allowed; consider wrapping in parentheses", 1, false},
    {"x = `a{b c}`", "Malformed interpolated string; did you forget to add a '}'?", 1, false},
    {"x = `{{a}}`", "Double braces are not permitted within interpolated strings; did you mean '\\{'?", 1,
     false},
    {"x = `a{}b`", "Malformed interpolated string; expected an expression inside '{}'", 1, false},
    {"x = `abc\n`", "Malformed interpolated string; did you forget to add a '`'?", 1, false},
    {"break", "break statement must be inside a loop", 1, true},
    {"continue", "continue statement must be inside a loop", 1, true},
    {"local function f() return ... end", "Cannot use '...' outside of a vararg function", 1, true},
    {"x", "Incomplete statement: expected assignment or a function call", 1, true},
    {"goto done", "Incomplete statement: expected assignment or a function call", 1, true},
    {"(a) = 1", "Assigned expression must be a variable or a field", 1, true},
    {"f() = 1", "Assigned expression must be a variable or a field", 1, true},
    {"a.b:c = 1", "Expected '(', '{' or <string> when parsing function call, got '='", 1, true},
    {"end", "Expected <eof>, got 'end'", 1, true},
    {"return 1\nx = 2", "Expected <eof>, got 'x'", 2, true},
    {"f\n(g)",
     "Ambiguous syntax: this looks like an argument list for a function call, but could also be a start of "
     "new statement; use ';' to separate statements",
     2, true},
    {"for i = 1 do end", "Expected ',' when parsing for loop, got 'do'", 1, true},
    {"for i do end", "Expected '=' or 'in' when parsing for loop, got 'do'", 1, true},
    {"local x = 1 +", "Expected identifier when parsing expression, got <eof>", 1, true},
    {"t = {1, 2", "Expected '}' (to close '{' at line 1), got <eof>", 1, true},
    {"x = $", "Unexpected character '$'", 1, true},
    {"@native local x = 1", "Expected 'function' after attributes, got 'local'", 1, false},
    {"local x = if a then b", "Expected 'else' when parsing if-then-else expression, got <eof>", 1, false},
};

// Messages are compared whole, so a change of wording in the parser has to be made in the table
// too. EXPECT rather than ASSERT lets the remaining rows run after a failure.
TEST(LuauReject, EachRowGivesItsMessageAndLine) {
    for (const RejectRow& row : kRejects) {
        luau_test::Parsed parsed = luau_test::parse_text(row.source);
        EXPECT_FALSE(parsed.ok) << row.source;
        EXPECT_EQ(parsed.message, row.message) << row.source;
        EXPECT_EQ(parsed.line, row.line) << row.source;
    }
}

// Joins the copies with nothing between them, so a piece made of words must bring its own space:
// "do " twice gives "do do ", where "do" would give the single name "dodo". A count of 0 gives an
// empty string.
std::string repeated(const char* piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// Scripts are untrusted: a deep nest is one clean error, never a stack overflow, and anything within the
// bound still parses.
TEST(LuauReject, NestingStopsAtItsBound) {
    struct Row {
        // Names the row in a failure, since the source itself can run to 200,000 characters.
        std::string what;
        std::string source;
        bool        ok;
    };
    // Rows on both sides of the bound show what counts as depth. 300 concatenations are refused
    // while 500 additions pass: ".." groups to the right, so each operand sits inside the one
    // before, while "+" groups to the left. Long chains to the left still have a limit, as 5,000
    // additions are refused. The 500 elseif arms and 100,000 list items pass because they stand
    // side by side.
    const std::vector<Row> rows = {
        {"100,000 brackets", "x = " + repeated("(", 100000) + "1" + repeated(")", 100000), false},
        {"100 brackets", "x = " + repeated("(", 100) + "1" + repeated(")", 100), true},
        {"300 blocks", repeated("do ", 300) + repeated("end ", 300), false},
        {"150 blocks", repeated("do ", 150) + repeated("end ", 150), true},
        {"300 tables", "x = " + repeated("{", 300) + repeated("}", 300), false},
        {"300 functions", "x = " + repeated("function() return ", 300) + "1" + repeated(" end", 300), false},
        {"300 unary minus", "x = " + repeated("- ", 300) + "1", false},
        {"300 concatenations", "x = a" + repeated(" .. a", 300), false},
        {"300 table types", "type T = " + repeated("{", 300) + "number" + repeated("}", 300), false},
        {"500 elseif arms", "if a then" + repeated(" elseif a then", 500) + " end", true},
        {"500 additions", "x = 1" + repeated(" + 1", 500), true},
        {"5,000 additions", "x = 1" + repeated(" + 1", 5000), false},
        {"5,000 fields", "x = a" + repeated(".b", 5000), false},
        {"100,000 list items", "x = {" + repeated("1, ", 100000) + "}", true},
    };
    for (const Row& row : rows) {
        luau_test::Parsed parsed = luau_test::parse_text(row.source);
        EXPECT_EQ(parsed.ok, row.ok) << row.what << ": " << parsed.message;
        if (!row.ok) {
            // Without this check, a slip in a generated source would also be refused, and the row
            // would pass for the wrong reason.
            EXPECT_EQ(parsed.message, "the script nests deeper than 200 levels") << row.what;
        }
    }
}

// The tokens, as a parse error names them, with the places the tree gets from them.
TEST(LuauLexer, ReadsEveryOperatorAsOneToken) {
    // Tokens stand exactly one space apart, because the test joins the texts it reads with one
    // space and expects this same string back. Were "//=" read as "//" and "=", the result would
    // hold "// =" and differ.
    const std::string source =
        "+= -= *= /= //= %= ^= ..= == ~= <= >= .. ... -> :: // + - * / % ^ # < > = ( ) { } [ ] ; : , . & | ? "
        "@native";
    Luau::Allocator    allocator;
    Luau::AstNameTable names(allocator);
    Luau::Lexer        lexer(source, names, allocator);
    std::string        seen;
    // The first next() reads the first token; current() is looked at only after it.
    for (lexer.next(); lexer.current().type != Luau::Lexeme::Eof; lexer.next()) {
        ASSERT_NE(lexer.current().type, Luau::Lexeme::Broken) << lexer.current().message;
        seen += (seen.empty() ? "" : " ") + std::string(lexer.current().text);
    }
    EXPECT_EQ(seen, source);
}

TEST(LuauLexer, KeepsLinesAndColumnsOverCommentsAndLongStrings) {
    const std::string  source = "a --[[ one\ntwo ]] b\n[[x\ny]] c";
    Luau::Allocator    allocator;
    Luau::AstNameTable names(allocator);
    Luau::Lexer        lexer(source, names, allocator);
    struct Want {
        uint32_t line, column;
    };
    const Want wants[] = {{0, 0}, {1, 7}, {2, 0}, {3, 4}};
    for (const Want& want : wants) {
        lexer.next();
        EXPECT_EQ(lexer.current().location.begin.line, want.line) << lexer.current().text;
        EXPECT_EQ(lexer.current().location.begin.column, want.column) << lexer.current().text;
    }
    EXPECT_EQ(lexer.next().type, Luau::Lexeme::Eof);
}

// luac5.1 decides, for every row in the syntax both languages share, what our parser decides: the classic
// conformance files are accepted by both, the classic reject rows refused by both.
TEST(LuauOracle, ClassicRowsAgreeWithLuac51) {
    // Checked first because a missing luac5.1 makes the shell's status nonzero, which luac_accepts
    // would take for a refusal, and all the reject rows would seem to agree.
    if (std::system("command -v luac5.1 >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("luac5.1 is not installed");
    }
    test_support::TempFolder folder;
    auto                     luac_accepts = [&](const std::string& source) {
        std::string path = folder / "row.lua";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // luac5.1 opens it. Each call overwrites the same file.
        std::ofstream(path, std::ios::binary) << source;
        // With -p luac5.1 only parses and writes no bytecode; exit status 0 means it accepted the
        // source.
        return std::system(("luac5.1 -p -- '" + path + "' >/dev/null 2>&1").c_str()) == 0;
    };
    size_t classic_files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VANTRELL_SOURCE_DIR) /
                                                                 "tests/luau/parse")) {
        if (entry.path().extension() != ".luau") {
            continue;
        }
        std::ifstream     in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        // A prefix test: the marker must be the file's whole first line, ended by a bare newline.
        if (source.rfind("-- lua51\n", 0) != 0) {
            continue;
        }
        ++classic_files;
        EXPECT_TRUE(luau_test::parse_text(source).ok) << entry.path();
        EXPECT_TRUE(luac_accepts(source)) << entry.path();
    }
    // A floor, so that a moved folder or lost markers fail the test instead of leaving it with
    // nothing to compare.
    EXPECT_GE(classic_files, 25u);
    size_t classic_rejects = 0;
    for (const RejectRow& row : kRejects) {
        if (!row.classic) {
            continue;
        }
        ++classic_rejects;
        EXPECT_FALSE(luau_test::parse_text(row.source).ok) << row.source;
        EXPECT_FALSE(luac_accepts(row.source)) << row.source;
    }
    EXPECT_GE(classic_rejects, 25u);
}

}  // namespace
