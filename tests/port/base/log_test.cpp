/*
 * Writes lines through log channels into a temporary folder and reads the files back to check
 * their exact bytes. A PortLogFiles object stands for one run of the program, so a second object
 * over the same folder shows what the next run keeps or empties. Channels that name the same file
 * share it, whatever their prefixes. Other tests cover the shortened form of a line that goes to
 * the crash ring, folders that do not exist yet, and several threads writing at once.
 */
#include "port/base/port_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "port/base/port_crash_events.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

using test_support::read_text;

// Replaces what the file held. Binary mode keeps line feeds as they are, since the tests compare
// whole files.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The folder is captured by value because the returned object calls the function long after the
// argument is gone. Names are simply joined on, so the folder must end in a separator, as "later/"
// does.
PortLogFiles files_in(const std::string& folder) {
    return PortLogFiles([folder](std::string_view name) { return folder + std::string(name); });
}

// These two are separate channels with the same file name. The file is emptied once for both, not
// once for each channel.
const PortLogChannel kModsData   = {"vantrell_mods.log", kLogFresh, ""};
const PortLogChannel kModsScript = {"vantrell_mods.log", kLogFresh, ""};
const PortLogChannel kLanRoom    = {"vantrell_lan.log", kLogAppend, "room: "};
const PortLogChannel kLanLobby   = {"vantrell_lan.log", kLogAppend, "lobby: "};

TEST(Log, FreshChannelsShareOneFileEmptiedByTheRunsFirstLine) {
    test_support::TempFolder tmp;
    write_text(tmp / "vantrell_mods.log", "last run\n");
    {
        // The inner scope ends the first run: the object is gone before next_run opens the same
        // file.
        PortLogFiles files = files_in(tmp.path());
        files.write_line(kModsScript, "one");
        files.write_line(kModsData, "two");
        files.printf(kModsScript, "three %d", 3);
        // The file is read while the object still holds it, so a line left in a buffer would be
        // missing here.
        EXPECT_EQ(read_text(tmp / "vantrell_mods.log"), "one\ntwo\nthree 3\n") << "flushed after each line";
    }
    PortLogFiles next_run = files_in(tmp.path());
    next_run.write_line(kModsData, "again");
    EXPECT_EQ(read_text(tmp / "vantrell_mods.log"), "again\n");
}

TEST(Log, AppendChannelsKeepEarlierRunsAndTheirPrefixes) {
    test_support::TempFolder tmp;
    write_text(tmp / "vantrell_lan.log", "earlier\n");
    {
        PortLogFiles files = files_in(tmp.path());
        files.write_line(kLanRoom, "up");
        // A text that already ends in a line feed gets no second one. The empty text below still
        // writes its prefix and a line feed.
        files.write_line(kLanLobby, "ends with a line feed\n");
        files.write_line(kLanRoom, "");
    }
    PortLogFiles next_run = files_in(tmp.path());
    next_run.printf(kLanLobby, "%s joined", "ann");
    EXPECT_EQ(read_text(tmp / "vantrell_lan.log"),
              "earlier\nroom: up\nlobby: ends with a line feed\nroom: \nlobby: ann joined\n");
}

TEST(Log, LongLinesAreWrittenWholeAndTheRingKeepsItsSlot) {
    test_support::TempFolder tmp;
    PortLogFiles             files = files_in(tmp.path());
    const std::string        long_text(5000, 'x');
    const PortLogChannel     video = {"vantrell_video.log", kLogFresh, ""};
    // The result counts the formatted text without the line feed: 5000 letters and the "!" make
    // 5001.
    EXPECT_EQ(files.printf(video, "%s!", long_text.c_str()), 5001);
    EXPECT_EQ(read_text(tmp / "vantrell_video.log"), long_text + "!\n");
    // The ring form is cut where the file's is not. "video: " is 7 characters and 312 letters
    // follow, so the line stops at 319.
    EXPECT_EQ(log_ring_line(video, long_text), "video: " + std::string(312, 'x'));

    // A format the C library cannot carry out writes nothing.
    EXPECT_LT(files.printf(video, "%ls", L"\x20AC"), 0);
    // The failed call adds not even an empty line.
    EXPECT_EQ(read_text(tmp / "vantrell_video.log"), long_text + "!\n");
}

TEST(Log, EveryLineWrittenIsToldInItsRingForm) {
    test_support::TempFolder        tmp;
    PortLogFiles                    files = files_in(tmp.path());
    const PortLogChannel            video = {"vantrell_video.log", kLogFresh, ""};
    // Static, so that the listener can use them without a capture. The lock is there because a
    // listener runs on whichever thread writes a line.
    static std::mutex               lock;
    static std::vector<std::string> told;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The vector lives as long as the process, so a repeated run of the test would otherwise
        // start with the last run's lines.
        told.clear();
    }
    // The crash ring's place stands in for the crash reports while the test writes, and is put back after.
    void*      ring_ctx = log_line_written.context_at(LogLineWrittenPlace::crash_ring);
    // The new listener replaces both function and context, and only the old function is handed
    // back. That is why the context is read beforehand.
    const auto ring_was =
        log_line_written.listen(LogLineWrittenPlace::crash_ring, [](const LogLineWritten& written, void*) {
            // Lines written by other code during the test also arrive here, and only this test's
            // own are kept.
            if (std::string_view(written.text).starts_with("video: told ")) {
                std::lock_guard<std::mutex> hold(lock);
                told.emplace_back(written.text);
            }
        });
    files.write_line(video, "told once");
    files.printf(video, "told %d", 2);
    log_line_written.listen(LogLineWrittenPlace::crash_ring, ring_was, ring_ctx);

    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(told,
              (std::vector<std::string>{log_ring_line(video, "told once"), log_ring_line(video, "told 2")}));
    EXPECT_EQ(read_text(tmp / "vantrell_video.log"), "told once\ntold 2\n");
}

TEST(Log, RingLinesAndShortNames) {
    EXPECT_EQ(log_ring_line(kLanRoom, "up"), "lan: room: up");
    struct Case {
        const char* file;
        const char* short_name;
    } cases[] = {
        {"vantrell_lan_steps.log", "lan_steps"},
        {"vantrell_hd.draws.log", "hd"},
        {"other.log", "other"},
        {"vantrell_", ""},
        {"plain", "plain"},
    };
    // The short name loses a leading "vantrell_" and everything from the first dot.
    // "vantrell_hd.draws.log" becomes "hd.draws.log" and then "hd", while "other.log" has no such
    // start and only loses its ending.
    for (const Case& c : cases) {
        const PortLogChannel channel = {c.file, kLogFresh, ""};
        EXPECT_EQ(log_short_name(channel), c.short_name) << c.file;
    }
}

TEST(Log, AFreshFileThatCannotBeOpenedStaysSilentForTheRun) {
    test_support::TempFolder tmp;
    // The folder "later" is not there yet, so the first write on each channel fails to open its
    // file.
    PortLogFiles             files = files_in(tmp / "later/");
    const PortLogChannel     ai    = {"vantrell_ai.log", kLogFresh, ""};
    const PortLogChannel     perf  = {"vantrell_perf.log", kLogAppend, ""};
    files.write_line(ai, "lost");
    files.write_line(perf, "lost too");
    // From here on both files could be opened. Only the channel kind decides which of them gets
    // the next line.
    ASSERT_TRUE(plat::create_directories(tmp / "later"));
    files.write_line(ai, "still lost");
    files.write_line(perf, "kept");
    EXPECT_FALSE(plat::file_exists(tmp / "later/vantrell_ai.log")) << "not retried";
    EXPECT_EQ(read_text(tmp / "later/vantrell_perf.log"), "kept\n") << "append channels try every line";
}

TEST(Log, LinesFromManyThreadsNeverInterleave) {
    test_support::TempFolder tmp;
    PortLogFiles             files = files_in(tmp.path());
    const PortLogChannel     fresh = {"vantrell_front.log", kLogFresh, ""};
    std::vector<std::thread> threads;
    const std::string        body(300, '=');
    for (int t = 0; t < 4; ++t) {
        // The thread's number is copied because the loop changes it. The rest is taken by
        // reference, which holds because the threads are joined before those objects go.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                files.printf(fresh, "thread %d line %d %s", t, i, body.c_str());
                // Each thread alternates between a fresh and an append file, so both kinds are
                // written under contention.
                files.printf(kLanRoom, "thread %d line %d %s", t, i, body.c_str());
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const char* name : {"vantrell_front.log", "vantrell_lan.log"}) {
        std::istringstream    in(read_text(tmp / name));
        std::string           line;
        std::set<std::string> seen;
        const std::string     prefix = std::string(name) == "vantrell_lan.log" ? "room: " : "";
        while (std::getline(in, line)) {
            int  t = -1, i = -1;
            // Room for 399 characters and the terminator. The 300 signs of the body fit and
            // contain no blank, so %399s reads them in one piece.
            char rest[400] = {};
            ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "thread %d line %d %399s", &t, &i, rest), 3)
                << line;
            EXPECT_EQ(rest, body) << line;
            seen.insert(line);
        }
        // Four threads with 100 lines each make 400 different lines, so a lost line leaves the set
        // smaller. A torn one already fails the checks above.
        EXPECT_EQ(seen.size(), 400u) << name;
    }
}

}  // namespace
