// This copy's room server as real processes: the start's argv and envp seen by a stand-in program that
// records them, the end of a child and of a taken-back room, the take-back refused for other programs, and
// the console kept connected to its room over a fake seat and clock.
#include "port/front/port_front_lan_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "port/front/port_front_lan.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;

// Runs shell scripts and a copy of sleep in the room server's place, then checks the screen's
// record, log and toasts against what those processes really did. LanServerTest puts the screen up
// over the fake seat, and its tests choose a program before they call lan_start_room_server.
// LanTakeBackTest adds processes started outside the screen and writes the claim file
// lan_room.json that a take-back reads. The children run in real time, so their effects are
// awaited with within_deadline, while the interval between joins follows lan_seat.now and moves
// only when a test moves it. The screen, seat and room are shared by the whole process, so
// teardown ends the server before it puts the screen away.
std::string read_all(const std::string& path) {
    std::ifstream     in(path);
    std::stringstream s;
    // A file that does not exist yet gives an empty string, not an error, so a test can poll for
    // text its child has still to write.
    s << in.rdbuf();
    return s.str();
}
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream        s(text);
    // A newline at the end of the text adds no empty last entry, so the result compares directly
    // with a list of arguments.
    for (std::string line; std::getline(s, line);) {
        out.push_back(line);
    }
    return out;
}

// Waits up to 10 s for the condition, checking every few milliseconds.
template <class Condition>
bool within_deadline(Condition done) {
    // Real time, not lan_seat.now: the fake clock stands still while a child starts or ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // The deadline is looked at only after the condition has failed, so a condition that
        // already holds succeeds without a wait.
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::yield();
        ::usleep(2000);
    }
    return true;
}

bool has_line(const std::string& log, const std::string& line) {
    // note_lan_log ends each line with a newline, so matching it too pins the end of the line. The
    // start is not pinned: a longer line that ends in this text matches as well.
    return log.find(line + "\n") != std::string::npos;
}

class LanServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_lan_screen();
        // With the take-back marked as tried, lan_console_upkeep does not look for a room left
        // running. The test of that path sets this back to false.
        lan_screen().takeBackTried = true;
        ::unsetenv("VANTRELL_LAN_KEY");
    }
    void TearDown() override {
        // This comes first because it needs the pid in the screen's record, which
        // put_away_lan_screen clears.
        end_server();
        lan_set_server_program("");
        ::unsetenv("VANTRELL_LAN_KEY");
        test_support::put_away_lan_screen();
    }
    // The stand-in: records its argv and environment into the test's folder, then runs `then`.
    std::string stand_in(const std::string& then) {
        const std::string path = temp_.path() + "room-stand-in";
        // The argv record is written under another name and renamed last, so once "argv" exists
        // both it and "env" are complete. printf puts each argument on a line of its own, so one
        // with blanks still reads back as one entry. The stream is a temporary, closed at the end
        // of this statement, before the script can be run.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << temp_.path()
                            << "argv.new'\nenv > '" << temp_.path() << "env'\nmv '" << temp_.path()
                            << "argv.new' '" << temp_.path() << "argv'\n"
                            << then << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        lan_set_server_program(path);
        return path;
    }
    bool recorded() {
        // Only "argv" is awaited, as the script moves it into place after "env" is written.
        return within_deadline([&] { return plat::file_exists(temp_.path() + "argv"); });
    }
    // A server this test started ends with it.
    void end_server() {
        LanServerProcess& process = lan_screen().serverProcess;
        // A pid of 0 means the screen holds no server, so there is nothing to signal.
        if (process.pid != 0) {
            test_support::signal_child(process.pid, SIGKILL);
            // Waiting through lan_server_running lets the screen itself notice the end of its
            // server before the fixture goes on.
            EXPECT_TRUE(within_deadline([] { return !lan_server_running(); }));
        }
    }
    test_support::TestDataFolder data_;
    test_support::TempFolder     temp_;
};

// Each case starts a script that exits with 0, then compares the recorded argv and environment
// with the screen's key and password. A VANTRELL_LAN_KEY that is set and not empty becomes the
// room's key as it stands; unset or empty, the key is a fresh random one.
TEST_F(LanServerTest, TheRoomServerIsStartedWithItsArgumentsAndItsSecretsOnlyInItsOwnEnvironment) {
    struct Case {
        const char* name;
        const char* lan_key;  // nullptr: unset
        // Empty means the option is not given, and then no --data may appear in the child's
        // arguments.
        std::string data_option;
        std::string password;
    };
    // The folder in the last case holds blanks and a semicolon. It must arrive as one argument,
    // which it would not if the command line went through a shell unquoted.
    const Case cases[] = {
        {"no --data, no password, an empty VANTRELL_LAN_KEY", "", "", ""},
        {"no --data, no VANTRELL_LAN_KEY", nullptr, "", ""},
        {"--data with blanks, a password, a fixed key", "fixed key", "/tmp/a folder; rm -rf x", "pass word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record of the case before would satisfy recorded() at once, and the old argv and
        // environment would be compared.
        std::filesystem::remove(temp_.path() + "argv");
        const std::string program = stand_in("exit 0");
        if (c.lan_key != nullptr) {
            ::setenv("VANTRELL_LAN_KEY", c.lan_key, 1);
        } else {
            ::unsetenv("VANTRELL_LAN_KEY");
        }
        // The current calls are copied and one field is changed, so the others stay as the fixture
        // set them.
        PortLanCalls calls = lan_calls();
        calls.data_option  = c.data_option;
        set_lan_calls(calls);
        lan_screen().roomPassword = c.password;
        lan_start_room_server();
        ASSERT_NE(lan_screen().serverProcess.pid, 0);
        ASSERT_TRUE(recorded());
        // The script prints $0 first, so the program's own path heads the list.
        std::vector<std::string> expected{program, "--room"};
        if (!c.data_option.empty()) {
            expected.insert(expected.end(), {"--data", c.data_option});
        }
        EXPECT_EQ(lines_of(read_all(temp_.path() + "argv")), expected);

        const std::string key = lan_screen().roomKey;
        if (c.lan_key != nullptr && *c.lan_key != '\0') {
            EXPECT_EQ(key, c.lan_key);
        } else {
            // 32 hexadecimal digits stand for 16 bytes.
            EXPECT_EQ(key.size(), 32u);
            EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
        }
        const std::vector<std::string> env = lines_of(read_all(temp_.path() + "env"));
        auto                           has = [&](const std::string& entry) {
            return std::find(env.begin(), env.end(), entry) != env.end();
        };
        EXPECT_TRUE(has("VANTRELL_ROOM_KEY=" + key));
        // Looks for the name alone, because without a password the variable must be absent, not
        // present with an empty value.
        const bool any_password = std::any_of(env.begin(), env.end(), [](const std::string& e) {
            return e.rfind("VANTRELL_ROOM_PASSWORD=", 0) == 0;
        });
        EXPECT_EQ(any_password, !c.password.empty());
        if (!c.password.empty()) {
            EXPECT_TRUE(has("VANTRELL_ROOM_PASSWORD=" + c.password));
        }
        // This process never held either variable.
        const std::string own = read_all("/proc/self/environ");
        EXPECT_EQ(own.find("VANTRELL_ROOM_KEY="), std::string::npos);
        EXPECT_EQ(own.find("VANTRELL_ROOM_PASSWORD="), std::string::npos);
        // The key is never logged.
        EXPECT_EQ(lan_seat.log.find(key), std::string::npos);
        // The child's end is seen, its exit code logged, and no zombie is left.
        const int32_t pid = lan_screen().serverProcess.pid;
        // Nothing else drives the screen here, so polling lan_server_running has to be enough for
        // the end to be logged and the child reaped.
        EXPECT_TRUE(within_deadline([] { return !lan_server_running(); }));
        EXPECT_TRUE(has_line(lan_seat.log, "lan: the room's server ended (0)"));
        EXPECT_FALSE(plat::process_is_running(static_cast<uint32_t>(pid)));
        errno = 0;
        // A child still waiting to be reaped would give its pid here. -1 with ECHILD means the
        // screen has already collected it.
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST_F(LanServerTest, AStartWhileTheServerRunsStartsNoSecondProcess) {
    // The script appends, so a second run would leave a second line. exec turns the shell into
    // sleep under the same pid, so killing that pid in teardown leaves no sleep behind.
    stand_in("echo started >> '" + temp_.path() + "starts'\nexec sleep 30");
    lan_start_room_server();
    const int32_t pid = lan_screen().serverProcess.pid;
    ASSERT_NE(pid, 0);
    // Waits for the first child's line, so that the comparison after the second call starts from a
    // known file.
    ASSERT_TRUE(within_deadline([&] { return read_all(temp_.path() + "starts") == "started\n"; }));
    lan_start_room_server();
    EXPECT_EQ(lan_screen().serverProcess.pid, pid);
    EXPECT_TRUE(lan_server_running());
    EXPECT_EQ(read_all(temp_.path() + "starts"), "started\n");
    size_t starts = 0;
    // Stepping one past each match keeps find from returning the same place again. The log tells
    // of a start at once, without waiting for a child to write its line.
    for (size_t at = 0; (at = lan_seat.log.find("lan: started the room's server", at)) != std::string::npos;
         ++at) {
        ++starts;
    }
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(lan_screen().toasts.back().title, "The server is running");
}

TEST_F(LanServerTest, ExitCodeTwoSaysThePortIsTakenAndOtherCodesAreOnlyLogged) {
    const struct {
        int         code;
        bool        toast;
        const char* line;
    } cases[] = {{2, true, "lan: the room's server ended (2)"},
                 {5, false, "lan: the room's server ended (5)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        lan_screen().toasts.clear();
        stand_in("exit " + std::to_string(c.code));
        lan_start_room_server();
        // The start may raise a toast of its own. Clearing again after it leaves only what the end
        // of the server adds to be counted.
        lan_screen().toasts.clear();
        ASSERT_TRUE(within_deadline([] { return !lan_server_running(); }));
        EXPECT_TRUE(has_line(lan_seat.log, c.line));
        // The count is exact: code 2 gives one toast, code 5 gives none and shows in the log
        // alone.
        ASSERT_EQ(lan_screen().toasts.size(), c.toast ? 1u : 0u);
        if (c.toast) {
            EXPECT_EQ(lan_screen().toasts[0].text,
                      "Another room or game on this machine has its port. Close it, then start the server.");
        }
    }
}

TEST_F(LanServerTest, AProgramThatCannotStartSaysSoAndKeepsNoHandle) {
    // Nothing creates this path, so the start itself fails and the result can be checked without
    // waiting.
    lan_set_server_program(temp_.path() + "no-such-program");
    lan_start_room_server();
    EXPECT_EQ(lan_screen().serverProcess.pid, 0);
    EXPECT_FALSE(lan_server_running());
    EXPECT_EQ(lan_screen().toasts.back().title, "The server could not start");
    // The text stops at the bracket, so the test does not depend on the reason written after it.
    EXPECT_NE(lan_seat.log.find("lan: the room's server did not start ("), std::string::npos);
}

// A process of its own image for the take-back: a copy of sleep under the test's folder stands in for this
// program, so that /proc/PID/exe names it.
class LanTakeBackTest : public LanServerTest {
protected:
    void SetUp() override {
        // The base goes first because start_lan_screen sets a server program of its own, which
        // would replace the one chosen below.
        LanServerTest::SetUp();
        own_ = temp_.path() + "vantrell";
        ASSERT_TRUE(plat::copy_file(plat::find_program_on_path("sleep"), own_));
        std::filesystem::permissions(own_, std::filesystem::perms::owner_all);
        lan_set_server_program(own_);
    }
    void TearDown() override {
        // These processes are children of the test program, started without the screen, so they
        // are ended and reaped here.
        for (uint32_t pid : started_) {
            test_support::signal_child(static_cast<pid_t>(pid), SIGKILL);
            ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
        }
        LanServerTest::TearDown();
    }
    uint32_t start(const std::string& program) {
        // The argument makes the copy of sleep run for 30 seconds, long enough for a test to find
        // it alive.
        const uint32_t pid = plat::start_process({program, "30"});
        started_.push_back(pid);
        return pid;
    }
    void claim(const std::string& text) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(plat::write_file_atomic(data_ / "lan_room.json", std::string_view(text)));
    }
    std::string           own_;
    std::vector<uint32_t> started_;
};

// One claim is good and each of the others spoils it in one way: another program, a removed image,
// an ended process, or a file whose content is not acceptable.
TEST_F(LanTakeBackTest, OnlyARunningProcessOfThisVeryProgramIsTakenBack) {
    const uint32_t    own           = start(own_);
    const uint32_t    other         = start(plat::find_program_on_path("sleep"));
    const std::string deleted_image = temp_.path() + "vantrell-gone";
    ASSERT_TRUE(plat::copy_file(own_, deleted_image));
    std::filesystem::permissions(deleted_image, std::filesystem::perms::owner_all);
    const uint32_t gone = start(deleted_image);
    // Until the child has executed the copy, its exe link still names the test program. Removing
    // the file before that could make the start fail instead of leaving a running process with no
    // image file.
    ASSERT_TRUE(within_deadline([&] {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%u/exe", gone);
        return std::filesystem::read_symlink(path).string() == deleted_image;
    }));
    std::filesystem::remove(deleted_image);
    lan_set_server_program(own_);
    const uint32_t ended = start(own_);
    test_support::signal_child(static_cast<pid_t>(ended), SIGKILL);
    // Reaped as well as killed, because an unreaped child would keep its entry under /proc.
    ASSERT_EQ(::waitpid(static_cast<pid_t>(ended), nullptr, 0), static_cast<pid_t>(ended));
    auto text = [](uint32_t pid, const char* key) {
        // The key is put in without JSON escaping, so it must hold no quotes or backslashes.
        return "{\"pid\":" + std::to_string(pid) + ",\"key\":\"" + key + "\"}";
    };
    // In the last case the key alone has 300 characters; with a four-digit pid the file comes to
    // 321 bytes, over the limit of 255.
    const struct {
        const char* name;
        std::string file;
        bool        taken;
    } cases[] = {
        {"a running process of this program", text(own, "k1"), true},
        {"a running sleep", text(other, "k1"), false},
        {"an image deleted since", text(gone, "k1"), false},
        {"a process that ended", text(ended, "k1"), false},
        {"an empty key", text(own, ""), false},
        {"not JSON", "pid 1", false},
        {"a pid that is not a whole number", "{\"pid\":1.5,\"key\":\"k\"}", false},
        {"longer than 255 bytes", text(own, std::string(300, 'k').c_str()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        claim(c.file);
        // Drops the room taken back by an earlier case, so that a pid found afterwards can only
        // come from this claim.
        lan_server_forget();
        EXPECT_EQ(lan_take_back_server(), c.taken);
        EXPECT_EQ(lan_screen().serverProcess.pid != 0, c.taken);
        if (c.taken) {
            EXPECT_EQ(lan_screen().roomKey, "k1");
            EXPECT_TRUE(lan_server_running());
        }
    }
    lan_server_forget();
}

TEST_F(LanTakeBackTest, ATakenBackRoomIsTheConsolesAtTheFirstLayoutAndItsEndIsSeenByItsPidfd) {
    const uint32_t room = start(own_);
    claim("{\"pid\":" + std::to_string(room) + ",\"key\":\"roomkey\"}");
    ::setenv("VANTRELL_LAN_PORT", std::to_string(lan_room.port()).c_str(), 1);
    // Lets the next upkeep try the take-back. That single call is expected both to take the room
    // back and to send the first join.
    lan_screen().takeBackTried = false;
    lan_console_upkeep();
    ASSERT_FALSE(lan_screen().toasts.empty());
    EXPECT_EQ(lan_screen().toasts.back().title, "Your room is still open");
    EXPECT_TRUE(has_line(lan_seat.log, "lan: took back the room's server, process " + std::to_string(room)));
    // The console joins its room (at the LAN port, here the room's end) with the room's key, no more often
    // than every 500 ms.
    lan_room.take_join();
    EXPECT_EQ(json_string_or(json_member(test_support::room_json(lan_room.hello()), "key"), ""), "roomkey");
    const uint64_t first = lan_screen().lastConsoleConnectAt;
    EXPECT_EQ(first, lan_seat.now);
    // The link is dropped so that the console has a reason to join again.
    lan_room.set_connected(false);
    // The fake clock starts at 100000, so this is 100500: exactly 500 ms after the first join and
    // still too early. One more millisecond, 100501, lets the join through.
    lan_seat.now += 500;
    lan_console_upkeep();
    EXPECT_EQ(lan_screen().lastConsoleConnectAt, first);
    lan_seat.now += 1;
    lan_console_upkeep();
    EXPECT_EQ(lan_screen().lastConsoleConnectAt, first + 501);
    lan_room.take_join();
    EXPECT_EQ(json_string_or(json_member(test_support::room_json(lan_room.hello()), "key"), ""), "roomkey");
    // Welcomed as the console: logged once, and the room's password kept for the next start.
    lan_room.set_admin(true);
    lan_room.set_connected(true);
    lan_room.set_state(test_support::room_json(R"({"passwordText":"swift-otter"})"));
    lan_console_upkeep();
    // An empty password in a later state must not wipe the one already kept.
    lan_room.set_state(test_support::room_json(R"({"passwordText":""})"));
    lan_console_upkeep();
    EXPECT_EQ(lan_screen().roomPassword, "swift-otter");
    // First and last match being equal rules out a second line. It would also hold if there were
    // none, so the next check asks for at least one.
    EXPECT_EQ(lan_seat.log.find("lan: the console is in its room"),
              lan_seat.log.rfind("lan: the console is in its room"));
    EXPECT_NE(lan_seat.log.find("lan: the console is in its room"), std::string::npos);
    EXPECT_EQ(lan_screen().lastConsoleConnectAt, first + 501);
    // Its end, though it is not this copy's child.
    test_support::signal_child(static_cast<pid_t>(room), SIGTERM);
    ASSERT_TRUE(within_deadline([] { return !lan_server_running(); }));
    // The screen did not start this process and gets no exit code from it, so the log says unknown
    // where a child's end gives a number.
    EXPECT_TRUE(has_line(lan_seat.log, "lan: the room's server ended (unknown)"));
    lan_room.set_connected(false);
    lan_room.set_admin(false);
    // Far beyond the 500 ms between joins, so the interval cannot be what keeps the console from
    // joining.
    lan_seat.now += 10'000;
    lan_console_upkeep();
    EXPECT_EQ(lan_screen().lastConsoleConnectAt, first + 501) << "no server runs: the console joins nothing";
}

TEST(LanRandomHex, GivesTwoLowerCaseHexCharactersForEachFreshByte) {
    const std::string a = lan_random_hex(16);
    const std::string b = lan_random_hex(16);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Two draws of 16 random bytes are equal so rarely that a match would mean the bytes are not
    // fresh.
    EXPECT_NE(a, b);
    // Zero bytes is a valid request and gives an empty string.
    EXPECT_EQ(lan_random_hex(0), "");
}

}  // namespace
