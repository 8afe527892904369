// The start guard in the real program: a window under Xvfb whose Vulkan start never comes back (a test
// switch of the test build's program, vantrell-switched, stands in for such a driver) is restarted by the
// watchdog, and the new copy leaves Vulkan out and plays on SDL's renderer. A hidden run, whose Vulkan start
// comes back, checks every presented frame of the demo game against the palette.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "port/window/port_presenter_choice.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"

namespace {

std::string text_of(const std::string& path) {
    std::vector<uint8_t> bytes;
    plat::read_file(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The process started by a restart of `pid`, found by its "--after=<pid>" word; 0 when none.
// successor_of: the copy the program restarted after `pid` ended (its command line names it), marked as it is
// found so that a later process given the same id is not taken for it; an empty mark while there is none.
test_support::ProcessMark successor_of(pid_t pid) {
    const std::string mark = "--after=" + std::to_string(pid);
    for (const plat::DirEntry& e : plat::list_directory("/proc")) {
        if (e.name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string cmdline = text_of("/proc/" + e.name + "/cmdline");
        for (char& c : cmdline) {
            c = c == '\0' ? ' ' : c;
        }
        if (cmdline.find(mark) != std::string::npos) {
            return test_support::mark_process(static_cast<pid_t>(std::stol(e.name)));
        }
    }
    return {};
}

bool wait_gone(const test_support::ProcessMark& process, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!test_support::is_running(process)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class ProgramPresenter : public ::testing::Test {
protected:
    void SetUp() override {
        install_ = tmp_.path() + "install/";
        data_    = tmp_.path() + "data/";
        ASSERT_TRUE(plat::create_directories(data_));
        const std::string make = std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install_ + " > /dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    // The demo game for `frames` frames with the environment given; the program's exit code.
    int play(const std::string& environment, int frames) {
        const std::string line = "env -u VANTRELL_TEST_STARTUP -u WAYLAND_DISPLAY VANTRELL_QUIET=1 " +
                                 environment + " " + VANTRELL_PROGRAM + " --data " + data_ +
                                 " --install classic --install-folder " + install_ + " --map '" + install_ +
                                 "maps/demo/(2)Fen Crossing.kxm' --ums --seed 1 " + "--record " +
                                 std::to_string(frames) + " > '" + tmp_.path() + "out.txt' 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test_support::TempFolder tmp_;
    std::string              install_, data_;
};

TEST_F(ProgramPresenter, AVulkanStartThatHangsIsRestartedAndTheNextStartLeavesItOut) {
    test_support::VirtualDisplay server;
    if (!server.start()) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    // The first copy hangs in its Vulkan start until its watchdog (a second here) restarts it; it ends with
    // code 1 and leaves the game to its successor.
    const std::string environment = "DISPLAY=" + server.name() +
                                    " VANTRELL_WINDOW=background VANTRELL_TEST_GPU_HANG=vulkan "
                                    "VANTRELL_TEST_WATCHDOG_MS=1000 ASAN_OPTIONS=detect_leaks=0:" +
                                    test_support::kChildQuarantine;
    pid_t first = 0;
    // The program's own pid is needed to find its successor: run it through a shell that prints it.
    const std::string line =
        "env -u VANTRELL_TEST_STARTUP -u WAYLAND_DISPLAY VANTRELL_QUIET=1 " + environment +
        " sh -c 'echo $$ > " + tmp_.path() + "pid; exec " + VANTRELL_SWITCHED_PROGRAM + " --data " + data_ +
        " --install classic --install-folder " + install_ + " --map \"" + install_ +
        "maps/demo/(2)Fen Crossing.kxm\" --ums --seed 1 --record 40' > '" + tmp_.path() + "first.txt' 2>&1";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << text_of(tmp_.path() + "first.txt");
    first = static_cast<pid_t>(std::atol(text_of(tmp_.path() + "pid").c_str()));
    ASSERT_GT(first, 0);
    // The successor starts once the first copy has ended; it is looked for until its game has begun, and
    // awaited, so that it never outlives the display it was started on.
    test_support::ProcessMark next;
    const auto                until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (next.pid == 0 && std::chrono::steady_clock::now() < until &&
           text_of(data_ + "vantrell_render.log").rfind("renderer=sdl ", 0) != 0) {
        next = successor_of(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (next.pid != 0) {
        EXPECT_TRUE(wait_gone(next, 120)) << "the restarted copy did not end";
    }
    const PresenterGuard guard = parse_presenter_txt(text_of(data_ + "presenter.txt"));
    EXPECT_EQ(guard.hung, "vulkan,");
    EXPECT_EQ(guard.trying, "");
    const std::string startup = text_of(data_ + "vantrell_startup.log");
    EXPECT_NE(
        startup.find("presenter: an earlier start did not come back from vulkan, which is left out until "
                     "the graphics driver or Settings' Renderer changes"),
        std::string::npos)
        << startup;
    EXPECT_NE(startup.find("presenter: vulkan left out"), std::string::npos) << startup;
    EXPECT_NE(startup.find("presenter: SDL's renderer, "), std::string::npos) << startup;
    EXPECT_EQ(text_of(data_ + "vantrell_render.log").rfind("renderer=sdl ", 0), 0u)
        << text_of(data_ + "vantrell_render.log");
}

// The switches live only in the test build's program: the shipped one, asked to hang its Vulkan start, starts
// Vulkan and plays (a hidden window has no watchdog, so a switch left in would hang it until the time-out).
TEST_F(ProgramPresenter, TheShippedProgramHasNoStartHangSwitch) {
    EXPECT_EQ(play("VANTRELL_WINDOW=hidden VANTRELL_GPU_CHECK=1 VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/"
                   "lvp_icd.x86_64.json VANTRELL_TEST_GPU_HANG=vulkan VANTRELL_TEST_WATCHDOG_MS=1000 "
                   "ASAN_OPTIONS=detect_leaks=0:" +
                       std::string(test_support::kChildQuarantine) + " timeout 240",
                   40),
              0)
        << text_of(tmp_.path() + "out.txt");
    const std::string log = text_of(data_ + "vantrell_render.log");
    EXPECT_EQ(log.rfind("renderer=vulkan\n", 0), 0u) << log;
}

TEST_F(ProgramPresenter, TheDemoGameOnTheGpuMatchesThePaletteInEveryCheckedFrame) {
    EXPECT_EQ(play("VANTRELL_WINDOW=hidden VANTRELL_GPU_CHECK=1 VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/"
                   "lvp_icd.x86_64.json ASAN_OPTIONS=detect_leaks=0:" +
                       std::string(test_support::kChildQuarantine),
                   2000),
              0)
        << text_of(tmp_.path() + "out.txt");
    const std::string log = text_of(data_ + "vantrell_render.log");
    EXPECT_EQ(log.rfind("renderer=vulkan\ndevice=", 0), 0u) << log;
    EXPECT_NE(log.find(" mismatched=0 pixels=0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("first="), std::string::npos) << log;
}

}  // namespace
