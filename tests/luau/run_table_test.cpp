// The VM against our conformance table: one script per feature in tests/luau/run/, each beside the output it
// must print (an error that ends the script is its last line, "FILE:LINE: message"). The scripts run in
// process and through the command-line runner; those whose first line is "-- oracle: lua5.1" are in the
// language the classic Lua shares with Luau, print only texts, booleans and whole numbers and walk no pairs
// order, so lua5.1 must print the same (the oracle test).
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/luau/vm_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs scripts and compares their printed text and exit codes with stored ones. run_files loads
// the table's scripts with their expected output, and three tests share it: one runs them in
// process through ScriptState, one through the runner as a child process, one through lua5.1. The
// other tests give the runner particular options, either on the table's own files or on small
// scripts written to a temporary folder. Table outputs must match in full, while the temporary
// scripts' outputs need only begin with the expected text.
struct RunFile {
    std::string name;  // the file's name, as the scripts' messages show it
    std::string source;
    std::string expected;
    bool        oracle = false;
};

// Reads in binary so that newlines compare byte for byte. A file that cannot be opened gives an
// empty string, just as an empty file does.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream     in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path run_folder() {
    return std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests/luau/run";
}

std::vector<RunFile> run_files() {
    std::vector<RunFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(run_folder())) {
        if (entry.path().extension() != ".luau") {
            continue;
        }
        RunFile file;
        file.name                 = entry.path().filename().string();
        file.source               = read_text(entry.path());
        // The expected output has the script's name with the other extension: closures.luau goes
        // with closures.out.
        std::filesystem::path out = entry.path();
        out.replace_extension(".out");
        // A missing .out file is not an error here; it leaves the text empty, which
        // EveryScriptPrintsItsStoredOutput then reports. A script that prints nothing therefore
        // cannot be a row.
        file.expected = std::filesystem::exists(out) ? read_text(out) : "";
        file.oracle   = file.source.rfind("-- oracle: lua5.1\n", 0) == 0;
        files.push_back(std::move(file));
    }
    // A directory is listed in no set order; sorting by name keeps runs and their failures in the
    // same order everywhere.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

struct ChildRun {
    std::string output;
    // Stays -1 when the command could not be started, a value no normal exit can give.
    int         exitCode = -1;
};

// Runs a command in the table's folder, standard error joined to standard output.
ChildRun run_in_folder(const std::string& command) {
    // Changing folder first lets commands name scripts by file name alone, so messages read
    // "closures.luau:5" as the stored outputs do. The "&&" keeps the command from running in the
    // wrong folder if cd fails.
    std::string full = "cd '" + run_folder().string() + "' && " + command + " 2>&1";
    ChildRun    run;
    FILE*       pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char   buffer[4096];
    size_t n;
    // Reads until the output ends before pclose, since closing the pipe early would cut the text
    // short and could end the writer with a signal.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    int status   = pclose(pipe);
    // pclose returns a wait status, not the exit code: exit code 2 has to be taken out with
    // WEXITSTATUS, and a shell ended by a signal has none, so it gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(LuauRunTable, EveryScriptPrintsItsStoredOutput) {
    std::vector<RunFile> files = run_files();
    ASSERT_GE(files.size(), 10u);
    for (const RunFile& file : files) {
        // A new state for each script, so globals set by one cannot change what the next prints.
        luau_test::ScriptState state;
        luau_test::Outcome     outcome = state.run(file.source, file.name);
        // An error's text is added as the last line, the form in which the .out files store it.
        std::string            printed = outcome.output + (outcome.ok ? "" : outcome.error + "\n");
        EXPECT_FALSE(file.expected.empty()) << file.name << " has no stored output";
        EXPECT_EQ(printed, file.expected) << file.name;
    }
}

// The runner's error line is followed by its stack trace; the table stores the line alone.
std::string without_trace(const std::string& output) {
    size_t at = output.find("\nstacktrace:\n");
    // The match starts at the newline that ends the error line, and at + 1 keeps that newline. In
    // "a:1: x\nstacktrace:\n" it is found at 6, and the first 7 characters, "a:1: x\n", remain.
    return at == std::string::npos ? output : output.substr(0, at + 1);
}

TEST(LuauRunTable, TheRunnerPrintsTheSameAndFailsOnlyOnAnError) {
    for (const RunFile& file : run_files()) {
        ChildRun run = run_in_folder(std::string("'") + VANTRELL_LUAU_RUNNER + "' " + file.name);
        EXPECT_EQ(without_trace(run.output), file.expected) << file.name;
        luau_test::ScriptState state;
        // The in-process run decides whether the script should fail, so the exit code is checked
        // without a mark in the table. ScriptState sets no budget or memory cap here but the
        // runner has default limits, so table scripts must stay within those.
        bool                   fails = !state.run(file.source, file.name).ok;
        EXPECT_EQ(run.exitCode, fails ? 1 : 0) << file.name;
    }
}

TEST(LuauRunTable, OracleRowsPrintTheSameInTheClassicLua) {
    if (!std::filesystem::exists("/usr/bin/lua5.1")) {
        // Any value of the variable, even an empty one, turns the skip into a failure.
        if (std::getenv("VANTRELL_REQUIRE_TOOLS") != nullptr) {
            FAIL() << "lua5.1 is not installed (tools/install-deps installs it)";
        }
        GTEST_SKIP() << "lua5.1 is not installed";
    }
    int oracles = 0;
    for (const RunFile& file : run_files()) {
        if (!file.oracle) {
            continue;
        }
        ++oracles;
        ChildRun run = run_in_folder("/usr/bin/lua5.1 " + file.name);
        // Oracle scripts must end without an error, as exit code 0 is required as well as equal
        // output.
        EXPECT_EQ(run.exitCode, 0) << file.name << ": " << run.output;
        EXPECT_EQ(run.output, file.expected) << file.name;
    }
    EXPECT_GE(oracles, 3);
}

constexpr const char* kUsage =
    "usage: vantrell-luau [--budget N|none] [--memory N|none] [--sandbox | --readout] FILE... [-a ARG...]\n";

TEST(LuauRunTable, TheRunnerRefusesBadArgumentsAndMissingFiles) {
    struct Case {
        std::string arguments;
        int         exitCode;
        std::string output;
    };
    const Case cases[] = {
        {"", 2, kUsage},
        {"--sandbox --memory 5 strings.luau", 2,
         "vantrell-luau: a sandboxed script has the game's 64 MiB; --memory does not apply\n"},
        {"--budget", 2,
         std::string("vantrell-luau: --budget takes a whole number of steps or none\n") + kUsage},
        {"--memory -5 strings.luau", 2,
         std::string("vantrell-luau: --memory takes a whole number of bytes or none\n") + kUsage},
        {"--verbose strings.luau", 2, std::string("vantrell-luau: unknown option --verbose\n") + kUsage},
        {"no-such-file.luau", 1, "no-such-file.luau: cannot open the file\n"},
        {"--budget 3 closures.luau", 1,
         "closures.luau:5: ran past its budget of steps\nstacktrace:\nclosures.luau:5 function counter\n"
         "closures.luau:10\n"},
        {"--memory 2000 strings.luau", 1, "strings.luau: not enough memory\n"},
    };
    for (const Case& c : cases) {
        ChildRun run = run_in_folder(std::string("'") + VANTRELL_LUAU_RUNNER + "' " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

// --sandbox runs a file as the game runs a mod script's top: the sandbox's libraries, print into the scripts'
// log (written out after the run), the game's budget and 64 MiB; --readout gives the readout's sandbox.
// The runner starts about as fast as the classic Lua only while it loads none of the window's, sound's or
// video's libraries: the dynamic loader lists what it would load (LD_TRACE_LOADED_OBJECTS, as ldd asks it).
TEST(LuauRunTable, TheRunnerLoadsNoLibraryOfTheWindowSoundOrVideo) {
    // With this variable set, the dynamic loader prints the libraries and exits without starting
    // the program, so no arguments are needed.
    ChildRun run = run_in_folder(std::string("LD_TRACE_LOADED_OBJECTS=1 '") + VANTRELL_LUAU_RUNNER + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Proves that a list was printed; with no list, the searches below would find nothing and
    // pass.
    ASSERT_NE(run.output.find("libc.so"), std::string::npos) << "no list of libraries:\n" << run.output;
    for (const char* library :
         {"libSDL2", "libvulkan", "libX11", "libwayland", "libasound", "libpulse", "libavcodec", "libdrm"}) {
        EXPECT_EQ(run.output.find(library), std::string::npos) << library << " is loaded:\n" << run.output;
    }
}

TEST(LuauRunTable, TheRunnerRunsModScriptsInTheGamesSandbox) {
    struct Case {
        const char* arguments;
        const char* script;
        int         exitCode;
        const char* output;
    };
    // In the "--budget 50" row the ten prints fit the budget, and the error must come from inside
    // one find call, whose pattern backtracks over 40,000 letters. The row with a budget of
    // 100,000,000 leaves room to reach the memory limit first: at 4,096 bytes and more a string,
    // 64 MiB is full before 16,384 rounds. The last row gives only "mod.luau:2: ", so it checks
    // the place of the syntax error and not its words.
    const Case cases[] = {
        {"--sandbox", "print(1, true, nil, {}, 'x')\nprint(tostring(print), string.format('%s', {}))\n", 0,
         "frame 0: 1 true nil table x\nframe 0: function table\n"},
        {"--sandbox",
         "print(os, io, require, loadstring, collectgarbage, getfenv, newproxy, debug, coroutine)\n", 0,
         "frame 0: nil nil nil nil nil nil nil nil nil\n"},
        {"--sandbox",
         "print(math.sin(0), math.cos(0), math.atan2(1, 1) * 4 == math.pi)\nlocal x = math.exp(1)\n", 1,
         // The cosine of 0 is the series' sum at pi/2: one unit in the last place above 1, on every machine.
         "frame 0: 0 1.0000000000000002 true\n"
         "mod.luau:2: this function is not in a mod's scripts: it is not the same on every machine\n"},
        {"--sandbox", "local n = 0\nwhile true do n += 1 end\n", 1,
         "mod.luau:2: ran past its budget of steps\n"},
        {"--sandbox --budget 50", "for i = 1, 10 do print(i) end\nlocal s = ('a'):rep(4e4):find('.-.-b')\n",
         1,
         "frame 0: 1\nframe 0: 2\nframe 0: 3\nframe 0: 4\nframe 0: 5\nframe 0: 6\nframe 0: 7\nframe 0: 8\n"
         "frame 0: 9\nframe 0: 10\nmod.luau:2: ran past its budget of steps\n"},
        {"--sandbox --budget 100000000", "local t = {}\nfor i = 1, 1e9 do t[i] = ('x'):rep(4096) .. i end\n",
         1, "not enough memory\n"},
        {"--readout", "print(type(vq), type(vq.readout))\nlocal r = math.random(3)\n", 1,
         "frame 0: table table\n"
         "mod.luau:2: this function is not in a mod's scripts: it is not the same on every machine\n"},
        {"--readout", "local n = 0\nwhile n < 200000 do n += 1 end\n", 1,
         "mod.luau:2: ran past its budget of steps\n"},
        {"--sandbox", "local x = \n", 1, "mod.luau:2: "},
    };
    for (const Case& c : cases) {
        test_support::TempFolder folder;
        std::filesystem::path    file = folder / "mod.luau";
        {
            // The inner block closes the stream, so the script is fully written before the runner
            // opens it.
            std::ofstream out(file, std::ios::binary);
            out << c.script;
        }
        std::string command = std::string("cd '") + file.parent_path().string() + "' && '" +
                              VANTRELL_LUAU_RUNNER + "' " + c.arguments + " mod.luau 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char        buffer[4096];
        size_t      n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << c.script;
        // Only the beginning is compared, so a stack trace may follow the expected text. Output
        // shorter than expected still fails, because substr then returns all of it.
        EXPECT_EQ(output.substr(0, std::string(c.output).size()), c.output) << c.script;
    }
}

// The runner as a script author calls it: its help, the script's arguments, a failure's line and stack
// trace, and the game's limits by default, which --budget and --memory raise or lift.
TEST(LuauRunTable, TheRunnerTakesArgumentsReportsTracesAndHoldsTheGamesLimits) {
    struct Case {
        const char* arguments;  // before and after the file's name, split at "|"
        const char* script;
        int         exitCode;
        const char* output;
    };
    // Limits are tested by sizes on either side. 100,000 strings of over 1,000 bytes need more
    // than 100 MB, which passes 64 MiB but fits in 200,000,000. Doubling a string of 2^26 bytes
    // gives 134,217,728 and needs "--memory none". Recursion 19,000 deep must work and 30,000 must
    // overflow, which pcall catches; the last call without pcall ends the script with code 1. In
    // the sandbox, 2e9 bytes is too large for a string, while 2^27 only runs out of memory.
    const Case cases[] = {
        {"--help|", "", 0,
         "usage: vantrell-luau [--budget N|none] [--memory N|none] [--sandbox | --readout] FILE... "
         "[-a ARG...]\nRuns each Luau script"},
        {"|-a one 'two words' 3", "print(select('#', ...), ...)\nlocal a, b = ...\nprint(b .. '!')\n", 0,
         "3\tone\ttwo words\t3\ntwo words!\n"},
        {"|", "print(...)\n", 0, "\n"},
        {"|",
         "local function inner(x)\n    error('boom ' .. x)\nend\nlocal function outer()\n    inner(7)\nend\n"
         "outer()\n",
         1,
         "s.luau:2: boom 7\nstacktrace:\n[C] function error\ns.luau:2 function inner\ns.luau:5 function "
         "outer\n"
         "s.luau:7\n"},
        {"|", "local t = nil\nprint(t.x)\n", 1,
         "s.luau:2: attempt to index nil with 'x'\nstacktrace:\ns.luau:2\n"},
        {"|", "local n = 0\nwhile true do n += 1 end\n", 1, "s.luau:2: ran past its budget of steps\n"},
        {"--budget 5000000|", "local n = 0\nfor i = 1, 2000000 do n += 1 end\nprint(n)\n", 0, "2000000\n"},
        {"--budget none|", "local n = 0\nfor i = 1, 3000000 do n += 1 end\nprint(n)\n", 0, "3000000\n"},
        {"--budget none|", "local t = {}\nfor i = 1, 1e9 do t[i] = ('x'):rep(1000) .. i end\n", 1,
         "not enough memory\n"},
        {"--budget none --memory 200000000|",
         "local t = {}\nfor i = 1, 100000 do t[i] = ('x'):rep(1000) .. i end\nprint(#t)\n", 0, "100000\n"},
        {"--memory none|", "local s = ('x'):rep(2^26)\nprint(#(s .. s))\n", 0, "134217728\n"},
        {"|", "print(pcall(string.rep, 'x', 2e9))\n", 0, "false\tresulting string too large\n"},
        {"|",
         "local function d(n) if n == 0 then return 0 end return 1 + d(n - 1) end\nprint(pcall(d, 19000))\n"
         "print(pcall(d, 30000))\nprint(d(30000))\n",
         1, "true\t19000\nfalse\ts.luau:1: stack overflow\ns.luau:1: stack overflow\nstacktrace:\n"},
        {"--sandbox|",
         "local function d(n) if n == 0 then return 0 end return 1 + d(n - 1) end\nprint(pcall(d, 19000))\n"
         "print(pcall(d, 30000))\nprint(pcall(string.rep, 'x', 2e9))\nprint(pcall(string.rep, 'x', 2^27))\n",
         0,
         "frame 0: true 19000\nframe 0: false s.luau:1: stack overflow\nframe 0: false resulting string too "
         "large\n"
         "frame 0: false not enough memory\n"},
        {"--sandbox|",
         "print(collectgarbage, gcinfo, getfenv, setfenv, loadstring, newproxy, type(math.deg))\n", 0,
         "frame 0: nil nil nil nil nil nil function\n"},
    };
    for (const Case& c : cases) {
        test_support::TempFolder folder;
        std::filesystem::path    file = folder / "s.luau";
        {
            std::ofstream out(file, std::ios::binary);
            out << c.script;
        }
        std::string arguments = c.arguments;
        // Each row needs its bar. "--budget none|" splits at 13 into the options before the file
        // name and nothing after it; "|-a one" splits at 0, which puts everything after it. With
        // no bar, bar + 1 would wrap to 0 and the arguments would be given twice.
        size_t      bar       = arguments.find('|');
        // The arguments go through the shell, so 'two words' in quotes reaches the script as one
        // argument and the count is 3. Rows starting with --help get no file name.
        std::string command   = std::string("cd '") + file.parent_path().string() + "' && '" +
                              VANTRELL_LUAU_RUNNER + "' " + arguments.substr(0, bar) +
                              (arguments.rfind("--help", 0) == 0 ? "" : " s.luau ") +
                              arguments.substr(bar + 1) + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char        buffer[4096];
        size_t      n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << c.script;
        EXPECT_EQ(output.substr(0, std::string(c.output).size()), c.output) << c.script;
    }
}

}  // namespace
