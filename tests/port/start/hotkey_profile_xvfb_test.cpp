// The real program binary under a virtual X server, a game on the demo install, for a profile whose
// hotkeys.json chooses the grid layout and binds Ctrl+q to setting control group 1: the game's start merges
// the accelerators (three lines in vantrell_keys.log), and a key press of the grid's letter for a spawnling's
// first button, where the classic letter is another, makes it grow into a worker. What the game does is read
// through the observation interface, by a tool of our own loaded as tools are; each step waits for what it
// needs by polling, never by a sleep.
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using test_support::coloured_thousandths;
using test_support::read_text;

// A hang guard only: the sanitizer build drawing through the CPU's Vulkan makes every screen slow to come.
constexpr int         kStepMs  = 240000;
constexpr const char* kDisplay = "1024x768x24";
constexpr const char* kMapFile = "maps/demo/(2)Fen Crossing.kxm";
constexpr const char* kSeed    = "4";
// The player's Skor hall at the start with this seed, in the middle of the window's view, which shows the
// game's frame one to one; where the pointer rests.
constexpr int kHall[2] = {448, 168};
constexpr int kRest[2] = {220, 60};
// What a Skor hall brings forth; its card's first button grows it into a worker ("d", the grid's "q").
constexpr uint32_t kSpawnlingType = fixture::kDemoSpawnlingType;

struct Unit {
    uint32_t owner = 0, type = 0, order = 0;
    int      x = 0, y = 0;
};
struct Report {
    uint32_t                 frame = 0;
    std::vector<uint32_t>    minerals;
    std::map<uint32_t, Unit> units;  // by index
};

Report read_report(const std::string& path) {
    Report             r;
    std::istringstream in(read_text(path));
    std::string        word;
    while (in >> word) {
        if (word == "frame") {
            in >> r.frame;
        } else if (word == "minerals") {
            for (int p = 0; p < 12; ++p) {
                uint32_t m = 0;
                in >> m;
                r.minerals.push_back(m);
            }
        } else if (word == "unit") {
            uint32_t index = 0;
            Unit     u;
            in >> index >> u.owner >> u.type >> u.order >> u.x >> u.y;
            r.units[index] = u;
        }
    }
    return r;
}

class HotkeyProfileProgram : public test_support::ShownProgramTest {
protected:
    HotkeyProfileProgram() : ShownProgramTest(kDisplay) {}

    std::string move_to(const int at[2]) const {
        return "mousemove --window " + window_ + " " + std::to_string(at[0]) + " " + std::to_string(at[1]);
    }
    Report report() const { return read_report(report_); }

    std::string report_;
};

TEST_F(HotkeyProfileProgram, TheGridLetterGrowsAWorkerAndTheAcceleratorsAreMerged) {
    test_support::ChildLeakCheckOff no_leak_check;
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Tamsin", R"({"vantrell": {"profile": "Tamsin"}})"));
    ASSERT_TRUE(plat::create_directories(data_ + "profiles/Tamsin"));
    ASSERT_TRUE(
        plat::write_file_atomic(data_ + "profiles/Tamsin/hotkeys.json",
                                std::string(R"({"layout": "grid", "accel": {"groupSet1": "Ctrl+q"}})")));
    report_ = tmp_ / "units.txt";
    ASSERT_EQ(::setenv("VANTRELL_DLLS", VANTRELL_UNITS_PROBE, 1), 0);
    ASSERT_EQ(::setenv("VANTRELL_UNITS_REPORT", report_.c_str(), 1), 0);
    start_program({"--seed", kSeed, "--map", install_ + "/" + kMapFile});
    ::unsetenv("VANTRELL_DLLS");
    ::unsetenv("VANTRELL_UNITS_REPORT");

    ASSERT_TRUE(
        wait_for_capture("game", test_support::test_output_path("hotkey-profile-1-game.png"), kStepMs / 1000,
                         [](const test_support::Picture& p) { return coloured_thousandths(p) >= 200; }))
        << said();
    ASSERT_TRUE(wait_until([&] { return report().frame > 0; }, kStepMs)) << said();
    const std::string keys = read_text(data_ + "vantrell_keys.log");
    EXPECT_EQ(count_of(keys, "accelerators: "), 3u) << keys;
    EXPECT_EQ(count_of(keys, " the profile's\n"), 3u) << keys;
    EXPECT_NE(keys.find("1 the profile's"), std::string::npos)
        << "the table that carries groupSet1: " << keys;

    // The player's units are those no computer commands: over a stretch of frames none trains and their
    // owner's minerals hold still, while a computer spends and mines.
    std::set<uint32_t> idle;
    const Report       first = report();
    for (const auto& [index, u] : first.units) {
        if (u.owner < 8) {
            idle.insert(index);
        }
    }
    // Frames go on until every computer has moved a unit or spent or mined, however slowly a loaded
    // machine runs the game: then only the player's own units are left.
    const auto owners_left = [&] {
        std::set<uint32_t> owners;
        for (const uint32_t index : idle) {
            owners.insert(first.units.at(index).owner);
        }
        return owners.size();
    };
    ASSERT_TRUE(wait_until(
        [&] {
            const Report now = report();
            for (auto it = idle.begin(); it != idle.end();) {
                const auto u    = now.units.find(*it);
                const bool gone = u == now.units.end() || u->second.order != first.units.at(*it).order ||
                                  now.minerals.size() != first.minerals.size() ||
                                  now.minerals[u->second.owner % 12] != first.minerals[u->second.owner % 12];
                it = gone ? idle.erase(it) : std::next(it);
            }
            return owners_left() <= 1;
        },
        kStepMs))
        << "the computers' units still stand as the player's do\n"
        << read_text(report_);
    ASSERT_FALSE(idle.empty()) << "no unit held still";
    const uint32_t player = first.units.at(*idle.begin()).owner;

    window_ =
        test_support::shell_line("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell$'");
    ASSERT_FALSE(window_.empty());
    // A spawnling of the player's, found in the window from where it stands beside the hall.
    // Spawnlings wander about their hall: where they stand now, not at the stretch's start.
    const Report before    = report();
    const Unit*  hall      = nullptr;
    const Unit*  spawnling = nullptr;
    for (const auto& [index, u] : before.units) {
        if (u.owner == player && u.type == static_cast<uint32_t>(fixture::demo_race(0).hall)) {
            hall = &u;
        }
        if (u.owner == player && u.type == kSpawnlingType && idle.count(index) != 0 && spawnling == nullptr) {
            spawnling = &u;
        }
    }
    ASSERT_NE(hall, nullptr) << read_text(report_);
    ASSERT_NE(spawnling, nullptr) << read_text(report_);
    const int at[2] = {kHall[0] + spawnling->x - hall->x, kHall[1] + spawnling->y - hall->y};
    xdotool(move_to(at) + " click 1 " + move_to(kRest));
    key("q");
    // The spawnling grows (its type or order changes) and the player pays for the worker.
    ASSERT_TRUE(wait_until(
        [&] {
            const Report now = report();
            if (now.minerals.size() != first.minerals.size() ||
                now.minerals[player % 12] >= first.minerals[player % 12]) {
                return false;
            }
            for (const uint32_t index : idle) {
                const Unit& was = first.units.at(index);
                const auto  u   = now.units.find(index);
                if (was.owner == player && was.type == kSpawnlingType && u != now.units.end() &&
                    (u->second.type != was.type || u->second.order != was.order)) {
                    return true;
                }
            }
            return false;
        },
        kStepMs))
        << "no spawnling of player " << player << " grows after the grid letter\n"
        << read_text(report_) << said();
    test_support::signal_child(pid_, SIGTERM);
    EXPECT_TRUE(wait_for_end(kStepMs));
}

}  // namespace
