// The seat against the real room: `vantrell --room` as a child on a loopback port of the test's, joined by
// this process's own seat and by the program started with --join on the demo install.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/game_archives.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/data/port_kovelfile.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_child.h"
#include "tests/support/build_paths.h"
#include "tests/support/clock_wait.h"
#include "tests/support/installed_program.h"
#include "tests/support/process_signal.h"

namespace {

using test_support::read_text;

// Given to the room at its start and to the joins that should be welcomed. One test also searches
// the program's startup log to see that it is not written there.
constexpr const char* kPassword = "ember-gate-40";

// Runs one room process at a time, a child with its own folder under the test's temporary one. The
// tests learn what the room did by reading its log file, and what the seat did through the seat's
// own calls.
class SeatRoom : public test_support::InstalledProgramTest {
protected:
    void SetUp() override {
        net_startup();
        // The identity belongs to the process and not to a connection, so it is cleared here and
        // again in TearDown to keep a name from reaching the next test.
        seat_set_identity({});
        // Chosen before the room starts and kept for the whole test, so a room started again is
        // found at the same port.
        port_ = lan_test::free_port();
        start_room();
    }
    void TearDown() override {
        seat_leave();
        // Notices outlive seat_leave, so they are taken here and dropped.
        seat_take_notices();
        seat_set_identity({});
        // Zero and -1 stand for no child. Passed on to waitpid they would mean any child of the
        // group or of the process.
        if (room_ > 0) {
            test_support::signal_child(room_, SIGKILL);
            ::waitpid(room_, nullptr, 0);
        }
        // The links have to close before the network is shut down below.
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
    }

    std::string room_folder() const { return tmp_.path() + "room/"; }
    std::string room_log() const { return read_text(room_folder() + "vantrell_lan.log"); }

    // Returns once the room's log says that it started, so a test can connect straight away. The
    // text is looked for anywhere in the log, so a log kept from an earlier room would end the
    // wait too soon.
    void start_room() {
        const std::string out = tmp_.path() + "room.out";
        room_                 = test_support::start_room_child(
                            {.folder = room_folder(), .out = out, .port = port_, .password = kPassword});
        ASSERT_TRUE(wait_for([&] {
            return room_log().find("room: The server started: ") != std::string::npos;
        })) << room_log()
            << read_text(out);
    }

    // Polls the seat until the condition holds, up to the deadline.
    static bool seat_until(const std::function<bool()>& done, int seconds = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The condition is asked before the deadline, so one that already holds succeeds without a
        // poll.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            // The seat takes in what the room sent when it is polled, so waiting without this call
            // would not change the conditions asked here.
            seat_poll();
            net_wait(5);
        }
        return true;
    }
    // For conditions read from the room's files. It does not poll the seat, so use seat_until for
    // anything the seat must receive.
    bool wait_for(const std::function<bool()>& done, int seconds = 60) {
        return test_support::wait_for(done, seconds, 50);
    }

    // The room's process number; a test that has ended the room itself sets this to 0.
    pid_t    room_ = -1;
    uint16_t port_ = 0;
};

TEST_F(SeatRoom, ASeatIsWelcomedAnswersPingsIsRefusedAWrongPasswordAndHearsTheRoomClose) {
    // Set before connecting, because the hello sent on connecting carries the name.
    seat_set_identity({.lan_name = "Tamsin"});
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, kPassword, ""));
    ASSERT_TRUE(seat_until([] { return seat_is_connected(); })) << room_log();
    EXPECT_GT(seat_device_id(), 0);
    EXPECT_FALSE(seat_is_admin());
    EXPECT_EQ(seat_refusal(), "");
    // The seat's status report reaches the room, and the room's state, pushed back, shows it.
    seat_send_json(R"({"t":"status","frame":37})");
    ASSERT_TRUE(seat_until(
        [&] {
            const PortJson& devices = json_member(room_state_json(), "devices");
            for (size_t k = 0; k < json_count(devices); ++k) {
                const PortJson& device = json_element(devices, k);
                // The room pushes its state more than once, and an early one may lack frame 37.
                // Such a state gives false and the wait goes on; the name is compared in the entry
                // that has both this seat's number and the frame.
                if (json_number_or(json_member(device, "id"), 0) == seat_device_id() &&
                    json_number_or(json_member(device, "frame"), 0) == 37) {
                    return json_string_or(json_member(device, "name"), "") == "Tamsin";
                }
            }
            return false;
        },
        60))
        << room_log() << json_write(room_state_json());
    EXPECT_NE(room_log().find("room: Tamsin joined with Vantrell installed, on "), std::string::npos)
        << room_log();

    // Another copy with the wrong password: refused with the room's texts, the link left to the room.
    seat_set_identity({.lan_name = "Orla"});
    // The seat is still in the room as Tamsin here, and this connect starts over without a
    // seat_leave first. After the refusal it is neither connected nor waiting.
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, "not-it", ""));
    ASSERT_TRUE(seat_until([] { return !seat_refusal().empty(); })) << room_log();
    std::string fix;
    EXPECT_EQ(seat_refusal(&fix), "That is not the room's password.");
    EXPECT_EQ(fix, "The host's console shows it, under Join This Room.");
    EXPECT_FALSE(seat_is_connected());
    EXPECT_FALSE(seat_is_waiting());

    // Welcomed again, then the room stops: its goodbye becomes a notice and the broken link a lost room.
    seat_set_identity({.lan_name = "Tamsin"});
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, kPassword, ""));
    ASSERT_TRUE(seat_until([] { return seat_is_connected(); })) << room_log();
    // SIGTERM can be handled, which gives the room time to say that it closes. SIGKILL, as in
    // TearDown, would break the link without a word.
    ASSERT_EQ(test_support::signal_child(room_, SIGTERM), 0);
    std::vector<std::string> notices;
    ASSERT_TRUE(seat_until([&] {
        // Taking empties the queue, and the goodbye may arrive in an earlier poll than the break,
        // so the notices are gathered over all the polls.
        for (std::string& n : seat_take_notices()) {
            notices.push_back(n);
        }
        return seat_lost_room();
    }));
    // Exactly one notice: the lost link is reported by seat_lost_room and adds no text of its own.
    EXPECT_EQ(notices, std::vector<std::string>{"The room has closed."});
    EXPECT_FALSE(seat_is_connected());
}

TEST_F(SeatRoom, TheProgramStartedWithJoinIsWelcomedOrSaysWhyItWasRefused) {
    const std::string                   fen    = map("maps/demo/(2)Fen Skirmish.kxm");
    const std::string                   target = "127.0.0.1:" + std::to_string(port_);
    // SDL's dummy audio driver lets the program run on a machine without a sound device.
    const std::vector<std::string>      env    = {"SDL_AUDIODRIVER=dummy"};
    const test_support::ProgramFinished in     = run({"--map", fen, "--record", "2000", "--join", target,
                                                      "--room-password", kPassword, "--lan-name", "Tamsin"},
                                                     env);
    EXPECT_EQ(in.code, 0) << in.out << in.err;
    const std::string front = log("vantrell_front.log");
    // The search stops before the device number, which the room hands out.
    EXPECT_NE(front.find("front: room: welcomed by 127.0.0.1 as device "), std::string::npos) << front;
    EXPECT_NE(room_log().find("room: Tamsin joined with Vantrell installed, on "), std::string::npos)
        << room_log();
    // It said goodbye as it ended.
    EXPECT_TRUE(wait_for([&] { return room_log().find("room: Tamsin left the room.") != std::string::npos; }))
        << room_log();
    const std::string started = log("vantrell_startup.log");
    EXPECT_EQ(started.find(kPassword), std::string::npos);
    const std::string fp_step = ", game data fingerprint ";
    // The fingerprint is the eight characters after this label. It is kept to compare with the
    // next start below.
    const size_t      fp_at   = started.find(fp_step);
    ASSERT_NE(fp_at, std::string::npos) << started;
    const std::string fp = started.substr(fp_at + fp_step.size(), 8);
    EXPECT_EQ(fp.find_first_not_of("0123456789ABCDEF"), std::string::npos) << fp;

    const test_support::ProgramFinished refused = run({"--map", fen, "--record", "2000", "--join", target,
                                                       "--room-password", "not-it", "--lan-name", "Orla"},
                                                      env);
    // A refusal does not make the start fail: the program still ends with 0 and says the reason on
    // its error output.
    EXPECT_EQ(refused.code, 0) << refused.out << refused.err;
    // The same install gives another process the same fingerprint.
    EXPECT_NE(log("vantrell_startup.log").find(fp_step + fp), std::string::npos)
        << log("vantrell_startup.log");
    // The room's two texts, the reason and what to do about it, joined into one sentence line
    // after the address.
    const std::string said =
        "the room at 127.0.0.1 refused this copy: That is not the room's password. The "
        "host's console shows it, under Join This Room.";
    EXPECT_NE(refused.err.find("vantrell: " + said + "\n"), std::string::npos) << refused.err;
    EXPECT_NE(log("vantrell_front.log").find("front: room: refused by 127.0.0.1: That is not"),
              std::string::npos)
        << log("vantrell_front.log");
}

// The fingerprint of the demo install's data as a copy reads it with its archives open, taken here in the
// test's own process.
std::string install_fingerprint(const std::string& install) {
    // Collects what was opened so that the same archives can be closed again after the fingerprint
    // is taken.
    std::vector<KovelArchive*> opened;
    for (const auto& [name, priority] :
         {std::pair{"MarrDat.mpq", kPriorityMain}, std::pair{"AshnDat.mpq", kPriorityExpansion},
          std::pair{"ridov_or.oza", kPriorityPatch}}) {
        if (KovelArchive* a = open_game_archive(install + name, priority, kArchiveFlags)) {
            opened.push_back(a);
        }
    }
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. It also
    // lets the archives that did open be closed below.
    EXPECT_EQ(opened.size(), 3u);
    // Must run while the archives are open, because the data is read through them.
    const std::string fp = compute_game_data_fingerprint();
    for (KovelArchive* a : opened) {
        kovel_archive_close(a);
    }
    return fp;
}

TEST_F(SeatRoom, AHostsRoomTakesACopyOfTheSameDataAndRefusesOtherData) {
    const std::string install = plat::classic_to_native(map(""));
    const std::string fp      = install_fingerprint(install);
    // With no data open the files hash as their names alone: a copy hashing that matched no host.
    ASSERT_NE(fp, compute_game_data_fingerprint());
    const std::string              fen    = map("maps/demo/(2)Fen Skirmish.kxm");
    const std::string              target = "127.0.0.1:" + std::to_string(port_);
    const std::vector<std::string> env    = {"SDL_AUDIODRIVER=dummy"};
    // A null room_fp means the install's own fingerprint, known only at run time. The other case
    // gives the room a different one and expects a refusal.
    const struct {
        const char* room_fp;
        bool        welcomed;
    } cases[] = {{nullptr, true}, {"0BADF00D", false}};
    for (const auto& c : cases) {
        const std::string room_fp = c.room_fp ? c.room_fp : fp;
        SCOPED_TRACE(room_fp);
        // Ends the room that is running, SetUp's or the earlier case's, and waits for it, so the
        // port and the folder are free for the next one.
        test_support::signal_child(room_, SIGKILL);
        ::waitpid(room_, nullptr, 0);
        // The process number has been reaped and may be given to another process. If an assertion
        // below fails before the new room starts, TearDown then leaves it alone.
        room_ = 0;
        ASSERT_TRUE(plat::create_directories(room_folder()));
        // Written before start_room so that the room finds this fingerprint as it starts.
        ASSERT_TRUE(
            plat::write_file_atomic(room_folder() + "lanroom.json", R"({"fp":")" + room_fp + R"("})"));
        // Emptied so that start_room and the check for the join see lines of the new room and not
        // of the one before.
        ASSERT_TRUE(plat::write_file_atomic(room_folder() + "vantrell_lan.log", ""));
        start_room();
        const test_support::ProgramFinished in = run({"--map", fen, "--record", "2000", "--join", target,
                                                      "--room-password", kPassword, "--lan-name", "Tamsin"},
                                                     env);
        EXPECT_EQ(in.code, 0) << in.out << in.err;
        EXPECT_NE(log("vantrell_startup.log").find(", game data fingerprint " + fp), std::string::npos)
            << log("vantrell_startup.log");
        if (c.welcomed) {
            EXPECT_NE(room_log().find("room: Tamsin joined with Vantrell installed, on "), std::string::npos)
                << room_log();
        } else {
            // Named by its machine.
            EXPECT_NE(in.err.find("'s game data is not the host's (fingerprint " + fp + ")."),
                      std::string::npos)
                << in.err << room_log();
        }
    }
}

TEST_F(SeatRoom, AJoinOfAnotherFormEndsTheStartAndNamesIt) {
    // A port with a letter in it, a port above 65535, a name in place of an address, and a port
    // with no address at all.
    for (const char* join : {"127.0.0.1:99x", "127.0.0.1:70000", "room.local:6112", ":6112"}) {
        const test_support::ProgramFinished f = run({"--join", join});
        EXPECT_NE(f.code, 0) << join;
        // Both outputs are searched, so the test does not depend on which of them carries the
        // message.
        EXPECT_NE((f.out + f.err).find(std::string("--join takes a dotted address")), std::string::npos)
            << join << ": " << f.out << f.err;
    }
}

}  // namespace
