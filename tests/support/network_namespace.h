// Tests that broadcast on the LAN run inside a network namespace of their own (unshare -rn: a new user and
// network namespace holding nothing but a loopback device), never on the host's network; and tests of games
// among several copies of the program start those copies there, each a fresh process of this test program.
#pragma once

#include <net/if.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"

namespace test_support {

inline constexpr const char* kNamespaceMark = "VANTRELL_TEST_NETNS";
inline constexpr const char* kCopyMark      = "VANTRELL_TEST_LAN_COPY";

inline std::string current_test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

inline bool bring_loopback_up() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq     request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    if (s >= 0) {
        ::close(s);
    }
    return up;
}

// Runs the body in a copy of the test program inside a fresh network namespace; the outer test passes when
// the copy's checks did.
inline void run_in_network_namespace(const std::function<void()>& body) {
    const std::string test = current_test_name();
    if (const char* mark = std::getenv(kNamespaceMark)) {
        if (test == mark) {
            ASSERT_TRUE(bring_loopback_up()) << "cannot bring up the namespace's loopback device";
            body();
        }
        return;
    }
    if (::access("/usr/bin/unshare", X_OK) != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("unshare (util-linux) is missing");
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv(kNamespaceMark, test.c_str(), 1);
        const std::string filter = "--gtest_filter=" + test;
        char*             argv[] = {const_cast<char*>("unshare"), const_cast<char*>("-rn"),
                                    const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
        // /proc/self/exe is read by unshare after the exec, so name this program by its own path first.
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
            argv[2] = self;
        }
        ::execv("/usr/bin/unshare", argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the namespace copy did not end normally";
    ASSERT_NE(WEXITSTATUS(status), 127) << "unshare could not start the namespace copy";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks inside the network namespace failed (see above)";
}

// Inside the test's namespace: a veth pair (10.77.0.1 and 10.77.0.2) up, with the route broadcasts take.
// The commands are fixed text: nothing from outside reaches the shell.
inline bool add_veth_pair() {
    for (const char* command : {"ip link add vt0 type veth peer name vt1", "ip addr add 10.77.0.1/24 dev vt0",
                                "ip addr add 10.77.0.2/24 dev vt1", "ip link set vt0 up",
                                "ip link set vt1 up", "ip route add default dev vt0"}) {
        const std::string line = std::string("/usr/sbin/") + command;
        if (std::system(line.c_str()) != 0) {
            ADD_FAILURE() << "failed: " << line;
            return false;
        }
    }
    return true;
}

// In a copy that run_copies started: its number; -1 elsewhere.
inline int lan_copy_number() {
    const char* mark = std::getenv(kCopyMark);
    return mark != nullptr ? std::atoi(mark) : -1;
}

/*
==========
run_copies

Starts `count` copies of this test program at once, each running the current test with its number in
VANTRELL_TEST_LAN_COPY, and waits for them; a copy still running after `limit_ms` is killed by its pid. In a
copy, runs the body with the copy's number instead. Gives back each copy's exit code (-1: killed or not
ended normally); in a copy it gives nothing.
==========
*/
inline std::vector<int> run_copies(int count, int32_t limit_ms, const std::function<void(int)>& body) {
    if (const int number = lan_copy_number(); number >= 0) {
        body(number);
        return {};
    }
    const std::string test   = current_test_name();
    const std::string filter = "--gtest_filter=" + test;
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<pid_t> pids;
    for (int k = 0; k < count; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv(kCopyMark, std::to_string(k).c_str(), 1);
            // The copies share the test's data folder (test_support::TestDataFolder), as copies on one
            // machine share theirs.
            ::setenv("VANTRELL_TEST_CHILD", "lan-copy", 1);
            char* argv[] = {const_cast<char*>("test"), const_cast<char*>(filter.c_str()), nullptr};
            ::execv("/proc/self/exe", argv);
            ::_exit(127);
        }
        pids.push_back(pid);
    }
    std::vector<int>  codes(pids.size(), -1);
    std::vector<bool> done(pids.size(), false);
    const auto        until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (size_t left = pids.size(); left > 0;) {
        for (size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            if (!done[i] && pids[i] > 0 && ::waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                done[i]  = true;
                codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                --left;
            } else if (!done[i] && pids[i] <= 0) {
                done[i] = true;
                --left;
            }
        }
        if (left > 0 && std::chrono::steady_clock::now() > until) {
            for (size_t i = 0; i < pids.size(); ++i) {
                if (!done[i]) {
                    ADD_FAILURE() << "copy " << i << " still ran at the time limit";
                    test_support::signal_child(pids[i], SIGKILL);
                    ::waitpid(pids[i], nullptr, 0);
                    done[i] = true;
                }
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return codes;
}

inline constexpr const char* kCopyReportsMark = "VANTRELL_TEST_COPY_REPORTS";

/*
==========
run_reporting_copies

Runs `count` copies of this test program in a network namespace of their own (run_in_network_namespace,
run_copies); each copy runs `copy` with its number, and the bytes `copy` gives back are its report. In the
namespace, once every copy ended, `check` gets the reports in copy order (a copy that failed or wrote none
is a failure of the test, its report empty). A copy whose checks failed ends with exit code 1.
==========
*/
inline void run_reporting_copies(int count, int32_t limit_ms, const std::function<std::string(int)>& copy,
                                 const std::function<void(const std::vector<std::string>&)>& check) {
    run_in_network_namespace([&] {
        std::optional<TempFolder> folder;
        if (lan_copy_number() < 0) {
            folder.emplace();
            ::setenv(kCopyReportsMark, folder->path().c_str(), 1);
        }
        const std::vector<int> codes = run_copies(count, limit_ms, [&](int k) {
            const std::string report = copy(k);
            const std::string path = std::string(std::getenv(kCopyReportsMark)) + "copy" + std::to_string(k);
            EXPECT_TRUE(plat::write_file_atomic(path, report.data(), report.size())) << path;
        });
        if (lan_copy_number() >= 0) {
            if (::testing::Test::HasFailure()) {
                std::exit(1);
            }
            return;
        }
        std::vector<std::string> reports;
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(codes[k], 0) << "copy " << k << " failed (see above)";
            std::vector<uint8_t> bytes;
            if (!plat::read_file(*folder / ("copy" + std::to_string(k)), bytes)) {
                ADD_FAILURE() << "copy " << k << " wrote no report";
            }
            reports.emplace_back(bytes.begin(), bytes.end());
        }
        check(reports);
    });
}

}  // namespace test_support
