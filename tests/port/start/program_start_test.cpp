// The program's start as a user sees it: the real program, started on a data folder of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/start/port_single_instance.h"
#include "port/start/port_startup_log.h"
#include "tests/support/build_paths.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"

namespace {

struct ProgramRun {
    int         code = -1;
    std::string output;
};

// Runs the program through the shell with the given environment words; quiet, so no window is tried.
ProgramRun run_program(const std::string& env, const std::string& args, const std::string& out_file) {
    std::string line =
        "env -u VANTRELL_GAME -u VANTRELL_TEST_STARTUP -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_QUIET=1 " +
        env + " " + VANTRELL_PROGRAM + " " + args + " > '" + out_file + "' 2>&1";
    int        status = std::system(line.c_str());
    ProgramRun r;
    r.code   = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = read_text_file(out_file);
    return r;
}

std::string last_line(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) {
        --end;
    }
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1));
}

bool wait_for_text(const std::string& path, const std::string& text, uint32_t timeout_ms) {
    uint64_t end = plat::tick_count_ms() + timeout_ms;
    while (plat::tick_count_ms() < end) {
        if (read_text_file(path).find(text) != std::string::npos) {
            return true;
        }
        plat::sleep_ms(20);
    }
    return false;
}

class ProgramStart : public ::testing::Test {
protected:
    std::string              data() const { return tmp / "data/"; }
    std::string              log() const { return tmp / "data/vantrell_startup.log"; }
    test_support::TempFolder tmp;
};

TEST_F(ProgramStart, WithoutAnInstallItLogsEveryStepAndEndsWithCodeOne) {
    ProgramRun r = run_program("", "--data " + data() + " stray", tmp / "out.txt");
    EXPECT_EQ(r.code, 1) << r.output;
    std::string text = log();
    text             = read_text_file(text);
    EXPECT_TRUE(std::regex_search(text, std::regex("\\r\\n\\[ {5}0\\.\\d{3}\\] entry: started: .*--data ")))
        << text;
    for (const char* step : {"] game folder: ", "] one copy: this copy holds the data folder",
                             "] data folder: ", "] install: kept: ",
                             "] failed: game files: Vantrell needs Dunmarrow's files: install Dunmarrow from "
                             "Cindergate (free)"}) {
        EXPECT_NE(text.find(step), std::string::npos) << step << "\n" << text;
    }
    EXPECT_TRUE(std::regex_search(last_line(text),
                                  std::regex("^\\[ +\\d+\\.\\d{3}\\] ended: the program ended, code 1$")))
        << last_line(text);
    EXPECT_NE(r.output.find("Vantrell could not start: Vantrell needs Dunmarrow's files"), std::string::npos);
}

// An --install-folder the game cannot use is refused with the cause, not as a folder without the files.
TEST_F(ProgramStart, AnInstallFolderTooLongOrUnreadableIsRefusedWithItsCause) {
    const std::string long_folder = tmp.path() + std::string(300 - tmp.path().size(), 'l');
    ASSERT_TRUE(plat::create_directories(long_folder));
    ASSERT_TRUE(plat::write_file_atomic(long_folder + "/MarrDat.mpq", std::string_view("x")));
    ASSERT_TRUE(plat::write_file_atomic(tmp / "plain.txt", std::string_view("x")));
    const struct {
        std::string folder;
        std::string cause;
    } cases[] = {
        {long_folder, "its path is longer than 259 characters."},
        {tmp / "plain.txt", "it cannot be read (Not a directory)."},
    };
    for (const auto& c : cases) {
        ProgramRun r =
            run_program("", "--data " + data() + " --install-folder '" + c.folder + "'", tmp / "out.txt");
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find("Vantrell cannot use the folder given with --install-folder \"" + c.folder +
                                "\": " + c.cause),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("found no Dunmarrow files"), std::string::npos) << r.output;
    }
}

TEST_F(ProgramStart, SecretsNeverReachTheLog) {
    ProgramRun r = run_program(
        "VANTRELL_CONTROL_KEY=ENVSECRET VANTRELL_ROOM_PASSWORD=PASSSECRET",
        "--data " + data() + " --ROOM-KEY=KEYSECRET '--lan-copy' 'host:COPYSECRET' --lab-worker=W1SECRET",
        tmp / "out.txt");
    EXPECT_EQ(r.code, 3) << r.output;
    std::string text = read_text_file(log());
    EXPECT_NE(text.find("--ROOM-KEY=(hidden)"), std::string::npos) << text;
    EXPECT_NE(text.find("VANTRELL_CONTROL_KEY=(hidden)"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
}

TEST_F(ProgramStart, ATestSwitchFailsTheNamedStep) {
    ProgramRun r = run_program("VANTRELL_TEST_STARTUP=settings:fail", "--data " + data(), tmp / "out.txt");
    EXPECT_EQ(r.code, 1);
    std::string text = read_text_file(log());
    EXPECT_NE(text.find("] failed: settings: VANTRELL_TEST_STARTUP failed this step, for a test.\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("] install: "), std::string::npos);
}

TEST_F(ProgramStart, ToolModesThatAreNotBuiltEndNonZeroAndSaySo) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--crash-report folder",
         "vantrell: --crash-report waits for Crash reports, diagnostics and profiling: not built yet "
         "(subsystem 31)\n"},
    };
    for (const Case& c : cases) {
        ProgramRun r = run_program("", c.args, tmp / "out.txt");
        EXPECT_EQ(r.code, 3) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    }
}

// A lab worker is refused by the start before anything runs: standard error names the subsystem it waits
// for, and the start-up log keeps the line and the end's code.
TEST_F(ProgramStart, ALabWorkerIsRefusedByTheStartAndEndsNonZero) {
    ProgramRun r = run_program("", "--data " + data() + " --lab-worker W1", tmp / "out.txt");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_NE(r.output.find("vantrell: --lab-worker waits for AI lab: not built yet (subsystem 29)\n"),
              std::string::npos)
        << r.output;
    const std::string text = read_text_file(log());
    EXPECT_NE(text.find("] not built: --lab-worker waits for AI lab: not built yet (subsystem 29)"),
              std::string::npos)
        << text;
    EXPECT_TRUE(std::regex_search(last_line(text), std::regex("ended: the program ended, code 3$"))) << text;
}

TEST_F(ProgramStart, WithAnInstallItReachesTheEngineAndWritesTheInitLog) {
    std::string install = tmp / "install/";
    ASSERT_EQ(
        std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install + " > /dev/null").c_str()),
        0);
    // Without a video driver the game window cannot open, which ends the engine with its fatal error.
    ProgramRun r = run_program("SDL_VIDEODRIVER=none-such VANTRELL_GAME=" + install, "--data " + data(),
                               tmp / "out.txt");
    EXPECT_EQ(r.code, 1) << r.output;
    std::string text = read_text_file(log());
    EXPECT_NE(text.find("] game files: from 1.17's MPQs; the game's folder " + install), std::string::npos)
        << text;
    EXPECT_NE(text.find("] game: the game's own start"), std::string::npos);
    EXPECT_NE(text.find("] memory check: passed"), std::string::npos);
    EXPECT_NE(text.find(": not built yet"), std::string::npos);
    EXPECT_TRUE(std::regex_search(last_line(text), std::regex("ended: the program ended, code 1$"))) << text;
    std::string init = read_text_file(data() + "vantrell_init.log");
    EXPECT_EQ(
        init.rfind("Vantrell started; the game's folder " + install + "; the game's files from 1.17's MPQs",
                   0),
        0u)
        << init;
    // The engine's fatal error went into the error log.
    auto errors = plat::list_directory(data() + "Errors");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(read_text_file(data() + "Errors/" + errors[0].name).find("PROGRAM VERSION: "),
              std::string::npos);

    ProgramRun dlls =
        run_program("VANTRELL_GAME=" + install + " 'VANTRELL_DLLS=;;" + tmp.path() + "missing.so@qm_go'",
                    "--data " + data(), tmp / "out2.txt");
    EXPECT_EQ(dlls.code, 1);
    EXPECT_NE(
        read_text_file(log()).find("] failed: development DLLs: Cannot load " + tmp.path() + "missing.so"),
        std::string::npos)
        << read_text_file(log());
}

// Whether process `pid` has a file whose name ends in `name` open.
bool holds_open(uint32_t pid, const std::string& name) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& e : plat::list_directory(fds)) {
        char              target[4096];
        const std::string link = fds + "/" + e.name;
        const ssize_t     n    = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)).ends_with("/" + name)) {
            return true;
        }
    }
    return false;
}

// Whether process `pid`, asked of /proc until `timeout_ms` passes, holds a file whose name ends in `name`
// open while its main thread rests in a sleep: a copy that found the data folder's lock held rests between
// its tries, and nothing before the lock's check sleeps.
bool rests_holding_open(uint32_t pid, const std::string& name, uint64_t timeout_ms) {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    const uint64_t    end   = plat::tick_count_ms() + timeout_ms;
    while (plat::tick_count_ms() < end) {
        if (holds_open(pid, name) && read_text_file(wchan).find("nanosleep") != std::string::npos) {
            return true;
        }
        plat::sleep_ms(5);  // the poll's interval, not a wait for the program
    }
    return false;
}

TEST_F(ProgramStart, OneCopyPerDataFolderAndAKilledHolderNeverBlocks) {
    // The first copy holds the data folder and stalls at its settings step.
    plat::set_env("VANTRELL_TEST_STARTUP", "settings:stall");
    plat::set_env("VANTRELL_QUIET", "1");
    uint32_t first = plat::start_process({VANTRELL_PROGRAM, "--data", data()});
    plat::unset_env("VANTRELL_TEST_STARTUP");
    plat::unset_env("VANTRELL_QUIET");
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(wait_for_text(log(), "stalls the start at settings", 10000)) << read_text_file(log());

    ProgramRun second = run_program("", "--data " + data(), tmp / "out.txt");

    // A check run writes into its own tool folder and is never held back by a player's copy (without an
    // install it goes as far as the search for the game's files).
    ProgramRun check = run_program("", "--data " + data() + " --mod-check some_mod", tmp / "check.txt");
    const std::string check_log = read_text_file(data() + "mod-check/vantrell_startup.log");
    EXPECT_EQ(check.output.find("another copy"), std::string::npos) << check.output;
    EXPECT_NE(check_log.find("the program ended, code "), std::string::npos) << check_log;
    EXPECT_EQ(check_log.find("another copy holds the data folder"), std::string::npos) << check_log;
    // The second copy has not done what it was started for: it says who holds the folder and fails.
    EXPECT_EQ(second.code, 1) << second.output;
    EXPECT_NE(second.output.find("vantrell: another copy of Vantrell (process " + std::to_string(first) +
                                 ") holds the data folder "),
              std::string::npos)
        << second.output;
    EXPECT_NE(read_text_file(log()).find("process " + std::to_string(first)), std::string::npos);
    std::string own;
    for (const auto& e : plat::list_directory(data() + "logs")) {
        own += read_text_file(data() + "logs/" + e.name);
    }
    EXPECT_NE(own.find("a start that found another copy running"), std::string::npos) << own;
    EXPECT_NE(
        own.find("] one copy: another copy holds the data folder (process " + std::to_string(first) + ")"),
        std::string::npos)
        << own;
    EXPECT_NE(own.find("] ended: another Vantrell is running on this data folder, so this copy ends"),
              std::string::npos);

    // A successor started with --after waits for its predecessor, which is then killed outright.
    plat::set_env("VANTRELL_QUIET", "1");
    uint32_t successor =
        plat::start_process({VANTRELL_PROGRAM, "--data", data(), "--after=" + std::to_string(first)});
    plat::unset_env("VANTRELL_QUIET");
    // Killed before the successor reaches its check, the holder would be gone already and nothing awaited:
    // the kill waits until the successor has the lock file open and rests between its tries of the lock
    // (found held), however slow its start.
    const bool successor_waits = rests_holding_open(successor, kInstanceLockName, 60000);
    test_support::signal_child(static_cast<pid_t>(first), SIGKILL);
    EXPECT_TRUE(successor_waits);
    int status = 0;
    ::waitpid(static_cast<pid_t>(first), &status, 0);
    ::waitpid(static_cast<pid_t>(successor), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(read_text_file(log()).find("] one copy: the copy before has ended"), std::string::npos)
        << read_text_file(log());

    ProgramRun next = run_program("", "--data " + data(), tmp / "out3.txt");
    EXPECT_EQ(next.code, 1);
    EXPECT_NE(read_text_file(log()).find("] one copy: this copy holds the data folder"), std::string::npos);
}

TEST_F(ProgramStart, DevelopmentLibrariesAreCalledInTheirOrder) {
    std::string install = tmp / "install/";
    ASSERT_EQ(
        std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install + " > /dev/null").c_str()),
        0);
    // Two small libraries, each appending its name to a file when its entry point is called.
    const char* source =
        "#include <stdio.h>\n#include <stdlib.h>\n"
        "static void note(const char* s) { FILE* f = fopen(getenv(\"DLL_NOTES\"), \"a\"); fputs(s, f); "
        "fclose(f); }\n"
        "void qm_init(unsigned t) { (void)t; note(\"one\\n\"); }\n"
        "void second_entry(unsigned t) { (void)t; note(\"two\\n\"); if (getenv(\"VANTRELL_DLLS\")) "
        "note(\"leaked\\n\"); }\n";
    ASSERT_TRUE(plat::write_file_atomic(tmp / "lib.c", std::string_view(source)));
    std::string cc = "cc -shared -fPIC -o ";
    if (std::system((cc + tmp.path() + "one.so " + tmp.path() + "lib.c 2>/dev/null").c_str()) != 0 ||
        std::system((cc + tmp.path() + "two.so " + tmp.path() + "lib.c 2>/dev/null").c_str()) != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("no C compiler (cc) to build the test libraries");
    }
    ProgramRun r = run_program("VANTRELL_GAME=" + install + " DLL_NOTES=" + tmp.path() +
                                   "notes.txt 'VANTRELL_DLLS=" + tmp.path() + "one.so;;" + tmp.path() +
                                   "two.so@second_entry'",
                               "--data " + data(), tmp / "out.txt");
    EXPECT_EQ(read_text_file(tmp / "notes.txt"), "one\ntwo\n") << r.output;
    std::string text = read_text_file(log());
    EXPECT_NE(text.find("] development DLLs: " + tmp.path() + "one.so, qm_init"), std::string::npos) << text;
    EXPECT_NE(text.find("] development DLLs: " + tmp.path() + "two.so, second_entry"), std::string::npos);

    ProgramRun missing =
        run_program("VANTRELL_GAME=" + install + " 'VANTRELL_DLLS=" + tmp.path() + "one.so@nothing'",
                    "--data " + data(), tmp / "out2.txt");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(
        read_text_file(log()).find("] failed: development DLLs: " + tmp.path() + "one.so has no nothing."),
        std::string::npos);
}

}  // namespace
