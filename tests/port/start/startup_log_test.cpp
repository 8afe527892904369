/*
 * Drives StartupLog objects over temporary folders and checks what they write, by reading the log
 * file back or through kept_text(). A typical case sets the paths, opens the log, which first
 * deals with what an earlier run left at the same path, then sends steps and an ending. The first
 * ending stands: a program end sent after another end or after a crash adds no line. Each log
 * opened here has its watchdog stopped before its test is over.
 */
#include "port/start/port_startup_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_start_hooks.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

std::string read_all(const std::string& path) {
    return read_text_file(path);
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character past the start of each match, so overlapping matches count
    // too: "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class StartupLogTest : public ::testing::Test {
protected:
    void SetUp() override { plat::set_env("VANTRELL_QUIET", "1"); }
    void TearDown() override { plat::unset_env("VANTRELL_QUIET"); }

    std::unique_ptr<StartupLog> make_log(StartupLogTimes times = {}) {
        auto log = std::make_unique<StartupLog>(times);
        log->set_paths(tmp / "vantrell_startup.log", tmp.path());
        log->set_test_value("");
        return log;
    }
    // The fixture owns the folder, so it outlives the logs that a test body holds in local
    // pointers, and each test gets a new one.
    test_support::TempFolder tmp;
};

// The folders below read whether the start-up is under way in port/base's flag, which the process's own log
// sets as its start-up ends; a log of a test's own tells nobody. Each case runs in a copy of its own, whose
// process log has not ended.
TEST_F(StartupLogTest, TheProcesssLogTellsTheFoldersBelowThatItsStartUpEnded) {
    struct Case {
        const char* what;
        void (*end)();
        bool under_way;  // after it
    };
    // A first frame that comes before startup_ready() leaves the start-up under way, while the
    // program's end closes it without any ready call.
    const Case cases[] = {
        {"the first frame before the menus are ready", [] { startup_first_frame(); }, true},
        {"the first frame",
         [] {
             startup_ready();
             startup_first_frame();
         },
         false},
        {"the program's end", [] { log_program_end(0); }, false},
    };
    for (const Case& c : cases) {
        test_support::run_in_child([&] {
            // The test's own log is ended first and the flag must stay up; only then does the
            // case's call reach the process's log through the free functions.
            auto own = make_log();
            own->program_end(0);
            own->stop_watchdog();
            EXPECT_FALSE(own->in_progress());
            EXPECT_TRUE(startup_under_way()) << "a test's own log ended";
            c.end();
            EXPECT_EQ(startup_in_progress(), c.under_way) << c.what;
            EXPECT_EQ(startup_under_way(), c.under_way) << c.what;
        });
    }
}

TEST_F(StartupLogTest, LinesBeforeTheOpeningFollowTheHeader) {
    auto log = make_log();
    // This text brings its own \r\n and the step below a bare \n; the log has to end both lines
    // with exactly one \r\n.
    log->line("early", "before the log opened\r\n");
    log->open(true, false, nullptr);
    log->step("settings", "read\n");
    log->program_end(3);
    // The second end has to be ignored: the file holds one ending, with code 3 and not 4.
    log->program_end(4);
    log->stop_watchdog();

    std::string text = read_all(tmp / "vantrell_startup.log");
    // rfind from position 0 can match only at the very start, so this asks whether the text begins
    // with the header.
    EXPECT_EQ(text.rfind("Vantrell start-up log, ", 0), 0u) << text;
    EXPECT_NE(text.find("process "), std::string::npos);
    EXPECT_NE(text.find("\r\na player's start\r\n"), std::string::npos);
    // The closing "[" opens the next line's time stamp, so a doubled line end after the early line
    // would make this search fail.
    size_t early  = text.find("] early: before the log opened\r\n[");
    size_t opened = text.find("] data folder: ");
    EXPECT_NE(early, std::string::npos) << text;
    EXPECT_LT(early, opened);
    EXPECT_NE(text.find("] settings: read\r\n"), std::string::npos);
    EXPECT_EQ(count_of(text, "the program ended, code"), 1u);
    EXPECT_NE(text.find("ended: the program ended, code 3\r\n"), std::string::npos);
    EXPECT_FALSE(log->in_progress());
}

TEST_F(StartupLogTest, ThePreviousLogIsKeptUnderItsOwnNameAndFiveRemain) {
    // The kept name is built from this header: the date 2026-12-17, the time 09:50:51 and process
    // 4242 give startup_20261217_095051_4242.log.
    write_text(tmp / "vantrell_startup.log",
               "Vantrell start-up log, 2026-12-17 09:50:51, process 4242\r\na start for a script, a test or "
               "a tool\r\n");
    {
        auto log = make_log();
        log->open(false, false, nullptr);
        log->stop_watchdog();
    }
    EXPECT_TRUE(plat::file_exists(tmp / "logs/startup_20261217_095051_4242.log"));

    // With no header there is no date or process to name the file by, so the old text is kept
    // under a name that ends in _earlier.log.
    write_text(tmp / "vantrell_startup.log", "no header here");
    {
        auto log = make_log();
        log->open(false, false, nullptr);
        log->stop_watchdog();
    }
    int earlier = 0;
    for (const auto& e : plat::list_directory(tmp / "logs")) {
        earlier += e.name.find("_earlier.log") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(earlier, 1);

    // Seven more files join the two kept above, and pruning takes the nine down to five. The 2026
    // log was there before these seven were written and still has to stay, so the order cannot be
    // that of writing.
    for (int i = 0; i < 7; ++i) {
        write_text(tmp / ("logs/startup_2020010" + std::to_string(i) + "_000000_1.log"), "x");
    }
    prune_startup_logs(tmp / "logs");
    EXPECT_EQ(plat::list_directory(tmp / "logs").size(), 5u);
    EXPECT_TRUE(plat::file_exists(tmp / "logs/startup_20261217_095051_4242.log"));
}

TEST_F(StartupLogTest, ReadsWhatThePreviousRunLeft) {
    // Each flag follows from one phrase in the text, and they are independent: a run can be both
    // completed and ended, and a crashed one does not count as ended. The last line needs no line
    // end to be read.
    struct Case {
        const char* text;
        bool        player, completed, failed, crashed, ended;
    } cases[] = {
        {"a player's start\r\n[ 1.000] complete: x\r\n[ 2.000] ended: y", true, true, false, false, true},
        {"a start for a script, a test or a tool\r\n[ 1.000] failed: x", false, false, true, false, false},
        {"a player's start\r\n[ 1.000] crashed: the report", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        PreviousStart p = read_previous_start(c.text);
        EXPECT_EQ(p.player_start, c.player) << c.text;
        EXPECT_EQ(p.completed, c.completed) << c.text;
        EXPECT_EQ(p.failed, c.failed) << c.text;
        EXPECT_EQ(p.crashed, c.crashed) << c.text;
        EXPECT_EQ(p.ended, c.ended) << c.text;
    }
}

TEST_F(StartupLogTest, AVanishedPlayerRunKeepsItsLogsUnderCrashes) {
    // A player's start that completed but has neither an "ended:" nor a "crashed:" line: this is
    // what makes the run count as vanished.
    write_text(tmp / "vantrell_startup.log",
               "Vantrell start-up log, 2026-12-17 09:50:51, process 77\r\na player's start\r\n"
               "[     1.000] complete: the first frame shown, 1000 ms after the start\r\n");
    write_text(tmp / "vantrell_net.log", "net");
    write_text(tmp / "vantrell_gpu_debug.log", "gpu");
    auto log = make_log();
    log->open(true, true, nullptr);
    log->stop_watchdog();
    // The folder is named from the old header's date, time and process, not from the run that
    // finds it.
    std::string folder = tmp / "crashes/20261217_095051_77_unfinished/";
    EXPECT_TRUE(plat::file_exists(folder + "vantrell_startup.log"));
    EXPECT_TRUE(plat::file_exists(folder + "vantrell_net.log"));
    EXPECT_FALSE(plat::file_exists(folder + "vantrell_gpu_debug.log"));
    EXPECT_NE(log->kept_text().find("the last session ended with no word"), std::string::npos);

    // A previous run that ended with a word gets no notice.
    test_support::TempFolder other;
    write_text(
        other / "vantrell_startup.log",
        "Vantrell start-up log, 2026-12-17 09:50:51, process 78\r\na player's start\r\n[ 1.0] complete: x\r\n"
        "[ 2.0] ended: the program ended, code 0\r\n");
    // Opened with the same arguments as the first log, so only the "ended:" line in the previous
    // text accounts for the different outcome. It needs a folder of its own because the first one
    // already has a crashes folder.
    StartupLog second;
    second.set_paths(other / "vantrell_startup.log", other.path());
    second.set_test_value("");
    second.open(true, true, nullptr);
    second.stop_watchdog();
    EXPECT_FALSE(plat::directory_exists(other / "crashes"));
}

TEST_F(StartupLogTest, TheWatchdogReportsAStalledStepOnce) {
    // The stall of 600 ms is four times the 150 ms limit, and the watchdog looks every 20 ms, so
    // it sees the same stalled step many times over and must still report it once.
    StartupLogTimes times;
    times.stall_after_ms = 150;
    times.watch_every_ms = 20;
    times.test_stall_ms  = 600;
    auto log             = make_log(times);
    log->open(false, false, nullptr);
    // The value names a step and what happens there. "quick" passes untouched; the step call for
    // "slow step" returns only after the stall, so the count can be read right behind it.
    log->set_test_value("slow step:stall");
    log->step("quick", "fine");
    log->step("slow step", "takes a while");
    EXPECT_EQ(log->stalls_reported(), 1u);
    std::string text = log->kept_text();
    EXPECT_NE(text.find("test: VANTRELL_TEST_STARTUP stalls the start at slow step"), std::string::npos)
        << text;
    // The time is given in whole seconds, so a stall noticed after some 150 ms reads as 0 s.
    EXPECT_NE(text.find("stalled: no step for 0 s since \"slow step\""), std::string::npos) << text;

    // A wait on the player is never a stall: a step held paused for longer than the stall time, the watchdog
    // looking all along, is not reported.
    log->step("the player's answer", "waits on the player");
    log->pause(true);
    const uint32_t looks   = log->watchdog_looks();
    // 150 / 20 + 2 gives 9 looks, about 180 ms of watching, which is past the stall limit.
    // Counting looks instead of sleeping for a fixed time keeps the check meaningful on a slow
    // machine.
    const uint32_t enough  = times.stall_after_ms / times.watch_every_ms + 2;
    const uint64_t give_up = plat::tick_count_ms() + 30000;
    while (log->watchdog_looks() < looks + enough && plat::tick_count_ms() < give_up) {
        plat::sleep_ms(5);
    }
    // Tells a watchdog that stopped looking, where the loop ran into its 30 s limit, from one that
    // looked and rightly reported nothing.
    ASSERT_GE(log->watchdog_looks(), looks + enough);
    EXPECT_EQ(log->stalls_reported(), 1u);
    log->pause(false);
    log->stop_watchdog();
}

TEST_F(StartupLogTest, TheFirstFrameCountsOnlyAfterReadyAndEndsTheStartUp) {
    auto log = make_log();
    log->open(false, false, nullptr);
    // Sent before ready(), so it neither ends the start-up nor writes the "complete" line, which
    // is counted once below.
    log->first_frame();
    EXPECT_TRUE(log->in_progress());
    log->ready();
    log->first_frame();
    EXPECT_FALSE(log->in_progress());
    log->program_crash("/tmp/report");
    // After a crash the end adds nothing, so the crash stays the log's last word on how the run
    // finished.
    log->program_end(0);
    log->stop_watchdog();
    std::string text = log->kept_text();
    EXPECT_EQ(count_of(text, "] complete: the first frame shown, "), 1u);
    EXPECT_NE(text.find("] crashed: the report is in /tmp/report"), std::string::npos);
    EXPECT_EQ(text.find("the program ended"), std::string::npos);
}

TEST_F(StartupLogTest, AnUnwritableDataFolderMovesTheLogToTheTemporaryFolder) {
    StartupLog log;
    // No folder can be created under /proc, so opening the log there fails even for a privileged
    // user.
    log.set_paths("/proc/vantrell-no-such-folder/vantrell_startup.log", "/proc/vantrell-no-such-folder/");
    log.set_test_value("");
    log.open(false, false, nullptr);
    log.stop_watchdog();
    EXPECT_NE(log.kept_text().find("cannot be written"), std::string::npos);
    EXPECT_EQ(log.path().rfind(plat::temp_folder() + "Vantrell/startup_", 0), 0u) << log.path();
    // The fallback file lies outside the fixture's temporary folder, so the test has to remove it
    // itself.
    plat::remove_file(log.path());
}

}  // namespace
