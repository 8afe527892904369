// The program's command line as a user meets it: the real program started as a child on the test's own
// install and data folder, its exit code, standard output and standard error read as a shell reads them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/support/build_paths.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_map.h"

namespace {

constexpr int kGenerousSeconds = 240;
// How long a stopped run may take to end: a loaded machine stretches it, but a run that ignored the signal
// would go on for minutes.
constexpr int kStopDeadlineSeconds = 30;

using test_support::read_text;

size_t line_count(const std::string& text) {
    size_t n = 0;
    for (const char c : text) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

struct Child {
    pid_t       pid = -1;
    std::string out_path;
    std::string err_path;
};

struct Finished {
    int         code = -1;  // the exit code; -1 when killed at the limit or ended by a signal
    std::string out;
    std::string err;
};

// start_program: the program with these arguments and environment words (NAME=VALUE), in the folder,
// its standard output and error into files of the folder. No display unless the words give one. The tests'
// own build of it (vantrell-switched) reads their switches.
Child start_program(const std::string& folder, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}, const char* program = VANTRELL_PROGRAM) {
    static int runs = 0;
    Child      child;
    const int  n   = ++runs;
    child.out_path = folder + "out" + std::to_string(n) + ".txt";
    child.err_path = folder + "err" + std::to_string(n) + ".txt";
    child.pid      = ::fork();
    if (child.pid == 0) {
        for (const char* name : {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "VANTRELL_SYNC_DUMP",
                                 "WAYLAND_DISPLAY", "DISPLAY", "VANTRELL_WINDOW"}) {
            ::unsetenv(name);
        }
        ::setenv("VANTRELL_QUIET", "1", 1);
        for (const std::string& word : env) {
            const size_t at = word.find('=');
            ::setenv(word.substr(0, at).c_str(), word.substr(at + 1).c_str(), 1);
        }
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        const int out = ::open(child.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(child.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    return child;
}

// finish: waits for the child up to the limit (killing it there) and reads what it said.
Finished finish(const Child& child, int seconds = kGenerousSeconds) {
    int        status  = 0;
    bool       killed  = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (::waitpid(child.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            test_support::signal_child(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            killed = true;
            break;
        }
        plat::sleep_ms(10);
    }
    Finished f;
    f.code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.out  = read_text(child.out_path);
    f.err  = read_text(child.err_path);
    return f;
}

Finished run_program(const std::string& folder, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}, const char* program = VANTRELL_PROGRAM) {
    return finish(start_program(folder, args, env, program));
}

// has_ended: the child has ended; it is left to be waited for, so that its exit code can still be read.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

// wait_for_file: true once the file exists, within the limit and while the child runs.
bool wait_for_file(pid_t pid, const std::string& path, int seconds = kGenerousSeconds) {
    const uint64_t give_up = plat::tick_count_ms() + static_cast<uint64_t>(seconds) * 1000;
    while (plat::tick_count_ms() < give_up && !has_ended(pid)) {
        if (plat::file_exists(path)) {
            return true;
        }
        plat::sleep_ms(5);
    }
    return false;
}

// The scenario's sections, as tag and body, in their order.
struct Section {
    std::string          tag;
    std::vector<uint8_t> body;
};

std::vector<Section> split_sections(const std::vector<uint8_t>& chk) {
    std::vector<Section> out;
    size_t               at = 0;
    while (at + 8 <= chk.size()) {
        Section s;
        s.tag = std::string(chk.begin() + static_cast<long>(at), chk.begin() + static_cast<long>(at) + 4);
        uint32_t length = 0;
        std::memcpy(&length, chk.data() + at + 4, 4);
        s.body.assign(chk.begin() + static_cast<long>(at) + 8,
                      chk.begin() + static_cast<long>(at + 8 + length));
        out.push_back(std::move(s));
        at += 8 + length;
    }
    return out;
}

std::vector<uint8_t> join_sections(const std::vector<Section>& sections) {
    std::vector<uint8_t> out;
    for (const Section& s : sections) {
        const std::vector<uint8_t> bytes = fixture::scenario_section(s.tag, s.body);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

size_t find_section(const std::vector<Section>& sections, const char* tag) {
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].tag == tag) {
            return i;
        }
    }
    ADD_FAILURE() << "no section " << tag;
    return 0;
}

// The offset of a section's header in the joined bytes.
size_t section_offset(const std::vector<Section>& sections, size_t index) {
    size_t at = 0;
    for (size_t i = 0; i < index; ++i) {
        at += 8 + sections[i].body.size();
    }
    return at;
}

// The demo install with the damaged maps beside the good one.
struct DamagedMap {
    const char* name;  // under maps\demo\ of the install
    const char* why;   // what the refusal names
};

const DamagedMap kDamagedMaps[] = {
    {"Cut Header.kxm", "cut inside a section"},
    {"Overlong Section.kxm", "a section longer than the file"},
    {"No Terrain.kxm", "no terrain section"},
    {"Stray Group.kxm", "a tile group past the tileset's"},
};

std::vector<uint8_t> damaged_scenario(const std::string& name) {
    std::vector<Section> sections = split_sections(fixture::demo_scenario());
    const size_t         terrain  = find_section(sections, "MTXM");
    if (name == "Cut Header.kxm") {
        // The bytes end four bytes into the terrain section's header.
        std::vector<uint8_t> bytes = join_sections(sections);
        bytes.resize(section_offset(sections, terrain) + 4);
        return bytes;
    }
    if (name == "Overlong Section.kxm") {
        std::vector<uint8_t> bytes = join_sections(sections);
        const uint32_t       huge  = 0x00ffffff;
        std::memcpy(bytes.data() + section_offset(sections, terrain) + 4, &huge, 4);
        return bytes;
    }
    if (name == "No Terrain.kxm") {
        sections.erase(sections.begin() + static_cast<long>(terrain));
        return join_sections(sections);
    }
    // Every tile of group 4,000, which no tileset of the install has.
    std::vector<uint8_t>& body = sections[terrain].body;
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
        const uint16_t tile = 4000 * 16;
        std::memcpy(body.data() + i, &tile, 2);
    }
    return join_sections(sections);
}

class CommandLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_ = new test_support::TempFolder();
        // The install the fixture tool writes for the program (its menus' files too), the damaged maps
        // beside its demo map.
        const std::string write = std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + shared_->path() +
                                  "install' > /dev/null";
        ASSERT_EQ(std::system(write.c_str()), 0) << write;
        for (const DamagedMap& m : kDamagedMaps) {
            std::string error;
            ASSERT_TRUE(fixture::write_map_archive(map(m.name), damaged_scenario(m.name), {}, &error))
                << error;
        }
        written_ = true;
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(written_); }

    static std::string install() { return shared_->path() + "install/"; }
    static std::string map(const std::string& name) {
        return plat::classic_to_native(install() + "maps\\demo\\" + name);
    }
    std::string              data() const { return tmp_.path() + "data/"; }
    std::vector<std::string> game(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--data",           data(),   "--install", "classic",
                                         "--install-folder", install()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // record: the demo install's short fight recorded to replay, its state hashes to hashes (the demo's
    // melee game takes minutes in the sanitizer build).
    Finished record(const std::string& replay, const std::string& hashes,
                    std::vector<std::string> more = {}) {
        std::vector<std::string> options = {
            "--map",    map("(2)Fen Skirmish.kxm"), "--ums",          "--seed", "4",
            "--record", "30000," + replay,          "--state-hashes", hashes};
        options.insert(options.end(), more.begin(), more.end());
        return run_program(tmp_.path(), game(options), {"VANTRELL_WINDOW=hidden"});
    }

    test_support::TempFolder         tmp_;
    static test_support::TempFolder* shared_;
    static bool                      written_;
};

test_support::TempFolder* CommandLine::shared_  = nullptr;
bool                      CommandLine::written_ = false;

TEST_F(CommandLine, HelpVersionAndUnknownOptionsAnswerWithoutTouchingAnyFolder) {
    struct Case {
        std::vector<std::string> args;
        int                      code;
        const char*              out;
        const char*              err;
    } cases[] = {
        {{"--help"}, 0, "Replays and recording:\n", ""},
        {{"-h"}, 0, "  --state-hashes FILE", ""},
        {{"-?"}, 0, "  --sync-dump FRAME,FOLDER", ""},
        {{"--data", "x", "--HELP"}, 0, "Install and data:\n", ""},
        {{"--version"}, 0, "Vantrell ", ""},
        {{"--frobnicate"},
         2,
         "",
         "vantrell: unknown option --frobnicate (vantrell --help lists the options)\n"},
        {{"--map", "a.kxm", "--sedd=4"}, 2, "", "unknown option --sedd=4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data", data()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished    f    = run_program(tmp_.path(), args);
        const std::string said = c.args[0] + " ...";
        EXPECT_EQ(f.code, c.code) << said << "\n" << f.out << f.err;
        EXPECT_NE(f.out.find(c.out), std::string::npos) << said << "\n" << f.out;
        if (*c.err == '\0') {
            EXPECT_EQ(f.err, "") << said;
        } else {
            EXPECT_NE(f.err.find(c.err), std::string::npos) << said << "\n" << f.err;
        }
        // Nothing was made: neither the data folder nor a log beside the program or here.
        EXPECT_FALSE(plat::file_exists(data())) << said;
        EXPECT_FALSE(plat::file_exists(tmp_.path() + "Data")) << said;
    }
    // Every option the help lists once; the version names the compiler.
    const Finished help = run_program(tmp_.path(), {"--help"});
    for (const char* option :
         {"--map FILE", "--replay FILE", "--record N[,FILE]", "--renderer NAME", "--version"}) {
        EXPECT_NE(help.out.find("  " + std::string(option)), std::string::npos) << option;
    }
    // The version names the compiler this build was made with, by its own macros, as the test's own build
    // (the same compiler) reads them.
#if defined(__clang__)
    const std::string compiler = "built with clang " + std::to_string(__clang_major__) + "." +
                                 std::to_string(__clang_minor__) + "." +
                                 std::to_string(__clang_patchlevel__) + ",";
#else
    const std::string compiler = "built with g++ " + std::to_string(__GNUC__) + "." +
                                 std::to_string(__GNUC_MINOR__) + "." + std::to_string(__GNUC_PATCHLEVEL__) +
                                 ",";
#endif
    EXPECT_NE(run_program(tmp_.path(), {"--version"}).out.find(compiler), std::string::npos) << compiler;
}

TEST_F(CommandLine, HiddenReplaysEndAtTheirLastFrameWithTheirVerdict) {
    const std::string replay = tmp_.path() + "game.rep";
    const std::string hashes = tmp_.path() + "game.hashes";
    // A classic game's replay, which carries no checkpoints of its own.
    const Finished recorded = record(replay, hashes, {"--rules", "classic"});
    ASSERT_EQ(recorded.code, 0) << recorded.out << recorded.err;
    // A plain run keeps one state hash a frame, as many as the game's frames.
    const size_t frames = line_count(read_text(hashes));
    ASSERT_GT(frames, 100u);
    EXPECT_NE(recorded.out.find("the game ended at frame " + std::to_string(frames) + " "), std::string::npos)
        << recorded.out;

    // The same hashes but one, and a replay cut short.
    std::string changed = read_text(hashes);
    changed[17 * 99]    = changed[17 * 99] == '0' ? '1' : '0';
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "changed.hashes", changed));
    const std::string whole = read_text(replay);
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "cut.rep", whole.substr(0, whole.size() / 2)));

    const std::string n = std::to_string(frames);
    struct Case {
        std::vector<std::string> more;
        int                      code;
        std::string              line;
        const char*              stream;         // "out" or "err"
        bool                     hidden = true;  // VANTRELL_WINDOW=hidden; else no mode and no display
    } cases[] = {
        {{"--replay", replay}, 0, "replay played: " + n + " frames\n", "out"},
        // With no display and no window mode asked, a replay plays hidden all the same, to its verdict.
        {{"--replay", replay}, 0, "replay played: " + n + " frames\n", "out", false},
        {{"--replay", replay, "--state-hashes", hashes},
         0,
         "replay check: " + n + " of " + n + " frames' state hashes equal\n",
         "out"},
        {{"--replay", replay, "--state-hashes", tmp_.path() + "changed.hashes"},
         1,
         "replay check: the state hashes differ first at frame 100, 99 of " + n + " frames equal",
         "out"},
        {{"--replay", tmp_.path() + "cut.rep"}, 1, "cut.rep\" cannot be played: ", "err"},
    };
    for (const Case& c : cases) {
        const Finished f = finish(start_program(tmp_.path(), game(c.more),
                                                c.hidden ? std::vector<std::string>{"VANTRELL_WINDOW=hidden"}
                                                         : std::vector<std::string>{}),
                                  kGenerousSeconds);
        EXPECT_EQ(f.code, c.code) << c.more[1] << (c.hidden ? "" : " (no display)") << "\n" << f.out << f.err;
        const std::string& said = std::string(c.stream) == "out" ? f.out : f.err;
        EXPECT_NE(said.find(c.line), std::string::npos) << c.more[1] << "\n" << said;
        if (c.code == 0) {
            // A replay that plays says nothing the viewer must act on.
            EXPECT_EQ(f.err, "") << c.more[1];
        }
    }
    // The checked file is the recording's and stays as it was.
    EXPECT_EQ(line_count(read_text(hashes)), frames);
}

TEST_F(CommandLine, MapsTheLoaderRefusesEndTheStartWithTheirReason) {
    for (const DamagedMap& m : kDamagedMaps) {
        for (const bool ums : {true, false}) {
            std::vector<std::string> more = {"--map", map(m.name)};
            if (ums) {
                more.push_back("--ums");
            }
            const Finished f = run_program(tmp_.path(), game(more), {"VANTRELL_WINDOW=hidden"});
            EXPECT_NE(f.code, 0) << m.why << (ums ? " (ums)" : "") << "\n" << f.out << f.err;
            EXPECT_NE(f.err.find(m.name), std::string::npos) << m.why << "\n" << f.err;
            EXPECT_EQ(line_count(f.err), 1u) << m.why << "\n" << f.err;
        }
    }
    // A saved game the loader refuses ends the start the same way.
    const std::string save = tmp_.path() + "Broken Save.kxs";
    ASSERT_TRUE(plat::write_file_atomic(save, std::string(600, 'x')));
    const Finished load = run_program(tmp_.path(), game({"--load", save}), {"VANTRELL_WINDOW=hidden"});
    EXPECT_NE(load.code, 0) << load.out << load.err;
    EXPECT_NE(load.err.find("Broken Save.kxs"), std::string::npos) << load.err;
    EXPECT_EQ(line_count(load.err), 1u) << load.err;
    // A seed whose fight ends within a few thousand frames: with others both armies fall and the towns fight
    // on with the soldiers their fields pay for.
    const Finished good =
        run_program(tmp_.path(), game({"--map", map("(2)Fen Skirmish.kxm"), "--ums", "--seed", "4"}),
                    {"VANTRELL_WINDOW=hidden"});
    EXPECT_EQ(good.code, 0) << good.out << good.err;
}

TEST_F(CommandLine, TheModsOfTheDataFolderAreListedAtStartAndTheGamePlaysAsBefore) {
    const std::string mods  = data() + "mods/";
    const std::string write = std::string("'") + VANTRELL_FIXTURE_TOOL + "' mods '" + mods + "' > /dev/null";
    ASSERT_EQ(std::system(write.c_str()), 0) << write;
    const Finished f = run_program(
        tmp_.path(), game({"--mod", "plain", "--map", map("(2)Fen Skirmish.kxm"), "--ums", "--seed", "4"}),
        {"VANTRELL_WINDOW=hidden"});
    EXPECT_EQ(f.code, 0) << f.out << f.err;
    const std::string logged = read_text(data() + "vantrell_mods.log");
    for (const std::string& line :
         {"mods: Plain Tweaks, from " + mods + "alder-plain/",
          "mods: Base Library, from " + mods + "base-lib/", "mods: Sprint, from " + mods + "bench-mode/",
          "mods: Channel Tool, from " + mods + "channel-tool/", "mods: Cycle A, from " + mods + "cycle-a/",
          "mods: Base User, from " + mods + "uses-base/",
          std::string("mods: broken's mod.json does not read: "),
          std::string("mods: copy-plain uses the id plain, which another mod has\n"),
          std::string("mods: empty-folder has no mod.json\n")}) {
        EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
    }
    const std::string startup = read_text(data() + "vantrell_startup.log");
    EXPECT_NE(startup.find("26 installed in "), std::string::npos) << startup;
    // The active mod's data loaded at start: the plain mod's scout, chime and tougher first unit.
    EXPECT_NE(logged.find("mods: plain's data: 1 units, 0 weapons, 0 flingy, 0 sprites, 0 images, 0 orders, "
                          "0 techs, 0 upgrades, 1 sounds, 0 portraits, 0 scripts, 0 races, 1 edits\n"),
              std::string::npos)
        << logged;
    EXPECT_NE(startup.find("; active: plain"), std::string::npos) << startup;
}

TEST_F(CommandLine, TheDemoRunSaysNothingOnStandardErrorThatNeedsNoAction) {
    const std::string replay = tmp_.path() + "demo.rep";
    const Finished    demo   = record(replay, tmp_.path() + "demo.hashes");
    EXPECT_EQ(demo.code, 0) << demo.out << demo.err;
    EXPECT_EQ(demo.err, "");
    // The not-built reports went to the logs instead, each once.
    const std::string logged = read_text(data() + "vantrell_not_built.log");
    EXPECT_NE(logged.find(": not built yet (subsystem "), std::string::npos) << logged;
    EXPECT_NE(read_text(data() + "vantrell_startup.log").find("] not built: "), std::string::npos);
}

TEST_F(CommandLine, StopSignalsEndAGameCleanlyAndKeepItsReplay) {
    const std::string replay = tmp_.path() + "stopped.rep";
    for (const int number : {SIGTERM, SIGINT}) {
        // The dump of frame 24 tells that the game runs its frames.
        const std::string dump = tmp_.path() + "dump" + std::to_string(number) + "/";
        ASSERT_TRUE(plat::create_directories(dump));
        const Child child = start_program(tmp_.path(),
                                          game({"--map", map("(2)Fen Crossing.kxm"), "--ums", "--seed", "4",
                                                "--record", "30000," + replay, "--sync-dump", "24," + dump}),
                                          {"VANTRELL_WINDOW=hidden"});
        ASSERT_TRUE(wait_for_file(child.pid, dump + "live.U.index"));
        test_support::signal_child(child.pid, number);
        // Left running, the game goes on for minutes; stopped, it ends well inside the deadline (a loaded
        // machine only stretches how long the ending takes, so the deadline is loose on purpose).
        const Finished f = finish(child, kStopDeadlineSeconds);
        EXPECT_EQ(f.code, 128 + number) << f.out << f.err;
        EXPECT_NE(f.out.find("the run was stopped by signal " + std::to_string(number) + " at frame "),
                  std::string::npos)
            << f.out;
        EXPECT_NE(read_text(data() + "vantrell_startup.log")
                      .find("the program ended, code " + std::to_string(128 + number)),
                  std::string::npos);
        ASSERT_TRUE(plat::file_exists(replay)) << number;
        // The replay kept is whole: it plays to its end.
        const Finished played =
            run_program(tmp_.path(), game({"--replay", replay}), {"VANTRELL_WINDOW=hidden"});
        EXPECT_EQ(played.code, 0) << played.out << played.err;
        // The game's own rules keep checkpoints in its replay, every one of them reached.
        EXPECT_TRUE(std::regex_search(
            played.out, std::regex("\nreplay check: ([1-9][0-9]*) of \\1 frames' state hashes equal\n")))
            << played.out;
        plat::remove_file(replay);
    }
}

TEST_F(CommandLine, AStopSignalEndsAShownReplayAtOnce) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::VirtualDisplay    display;
    ASSERT_TRUE(display.start());
    const std::string replay = tmp_.path() + "shown.rep";
    ASSERT_EQ(record(replay, tmp_.path() + "shown.hashes").code, 0);
    const std::string before = read_text(replay);
    const std::string dump   = tmp_.path() + "dump/";
    ASSERT_TRUE(plat::create_directories(dump));
    const Child child =
        start_program(tmp_.path(), game({"--replay", replay, "--sync-dump", "24," + dump}),
                      {"VANTRELL_WINDOW=windowed", "DISPLAY=" + display.name(), "VANTRELL_RENDERER=sdl"});
    // Paced at the game's speed, the replay is far from its end when the signal comes.
    ASSERT_TRUE(wait_for_file(child.pid, dump + "replay.U.index"));
    test_support::signal_child(child.pid, SIGTERM);
    const Finished f = finish(child, kStopDeadlineSeconds);
    EXPECT_EQ(f.code, 143) << f.out << f.err;
    const std::string stopped_at = "the run was stopped by signal 15 at frame ";
    const size_t      at         = f.out.find(stopped_at);
    ASSERT_NE(at, std::string::npos) << f.out;
    EXPECT_EQ(read_text(replay), before);
    const Finished played = run_program(tmp_.path(), game({"--replay", replay}), {"VANTRELL_WINDOW=hidden"});
    EXPECT_EQ(played.code, 0) << played.out << played.err;
    // The shown replay stopped where the signal found it, not after playing on to its end.
    const std::string ended_at = "the game ended at frame ";
    const size_t      whole    = played.out.find(ended_at);
    ASSERT_NE(whole, std::string::npos) << played.out;
    const unsigned long stop_frame  = std::strtoul(f.out.c_str() + at + stopped_at.size(), nullptr, 10);
    const unsigned long replay_ends = std::strtoul(played.out.c_str() + whole + ended_at.size(), nullptr, 10);
    EXPECT_GE(stop_frame, 24u);
    EXPECT_LT(stop_frame * 2, replay_ends) << f.out << played.out;
}

// The chunks of an own-form replay's extension block, found by its magic after the compressed blocks: per
// tag the chunk's version, count, element size and where its payload starts.
struct OwnChunk {
    uint32_t version = 0;
    uint32_t count   = 0;
    uint32_t element = 0;
    size_t   at      = 0;
};
std::vector<std::pair<std::string, OwnChunk>> own_chunks(const std::string& file) {
    std::vector<std::pair<std::string, OwnChunk>> chunks;
    size_t                                        at = file.find("VANTRELL");
    if (at == std::string::npos) {
        return chunks;
    }
    auto word = [&](size_t i) {
        uint32_t v = 0;
        std::memcpy(&v, file.data() + i, 4);
        return v;
    };
    for (at += 12; at + 20 <= file.size();) {
        OwnChunk c;
        c.version = static_cast<uint8_t>(file[at + 4]) | static_cast<uint8_t>(file[at + 5]) << 8;
        c.count   = word(at + 8);
        c.element = word(at + 12);
        c.at      = at + 20;
        chunks.emplace_back(file.substr(at, 4), c);
        at = c.at + word(at + 16);
    }
    return chunks;
}

TEST_F(CommandLine, AnExtendedGameKeepsItsOwnReplayWhichPlaysCheckedByItsStateHashes) {
    // The large map is over 256 tiles a side: its game is extended, and its replay takes the own form.
    const std::string replay   = tmp_.path() + "mire.rep";
    const std::string live     = tmp_.path() + "live.hashes";
    const Finished    recorded = run_program(tmp_.path(),
                                             game({"--map", map("(8)Great Mire.kxm"), "--seed", "4", "--record",
                                                   "240," + replay, "--state-hashes", live}),
                                             {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(recorded.code, 0) << recorded.out << recorded.err;
    const std::string file = read_text(replay);
    // The magic block holds its 4 bytes stored raw after the checksum, the piece count and the piece size.
    ASSERT_GT(file.size(), 16u);
    EXPECT_EQ(file.substr(12, 4), "vqRS");
    const auto               chunks = own_chunks(file);
    std::vector<std::string> tags;
    for (const auto& [tag, c] : chunks) {
        tags.push_back(tag);
    }
    // The map's side over 256 tiles sizes the largest unit table, which the replay records for playback.
    ASSERT_EQ(tags, (std::vector<std::string>{"RULE", "UNTS", "SLOT", "COLR", "SYNC"})) << file.size();
    uint32_t units = 0;
    std::memcpy(&units, file.data() + chunks[1].second.at, 4);
    EXPECT_EQ(units, 262144u);
    const OwnChunk& rule = chunks[0].second;
    EXPECT_EQ(rule.count * rule.element, 224u);
    EXPECT_EQ(std::string(file.c_str() + rule.at), "vantrell");
    uint32_t revision = 0;
    std::memcpy(&revision, file.data() + rule.at + 68, 4);
    EXPECT_EQ(revision, 24u);
    EXPECT_EQ(chunks[2].second.count, 0u) << "no slot beyond 12";
    EXPECT_EQ(chunks[3].second.count * chunks[3].second.element, 12u * 9u);
    const OwnChunk& sync = chunks[4].second;
    EXPECT_EQ(sync.version, 13u);
    EXPECT_EQ(sync.element, 64u);
    ASSERT_EQ(sync.count, 240u / 24u);
    for (uint32_t i = 0; i < sync.count; ++i) {
        uint32_t frame = 0;
        std::memcpy(&frame, file.data() + sync.at + 64 * i, 4);
        EXPECT_EQ(frame, 24 * (i + 1));
    }

    // Played back, every checkpoint is compared and equal, and the frames' hashes are the recording's.
    const std::string played_hashes = tmp_.path() + "played.hashes";
    const Finished    played        = run_program(
                  tmp_.path(), game({"--replay", replay, "--state-hashes", played_hashes}), {"VANTRELL_WINDOW=hidden"});
    EXPECT_EQ(played.code, 0) << played.out << played.err;
    EXPECT_EQ(played.err, "");
    EXPECT_NE(read_text(data() + "vantrell_replay.log").find("checked 10 of 10: the game it recorded\n"),
              std::string::npos)
        << read_text(data() + "vantrell_replay.log");
    ASSERT_GT(line_count(read_text(live)), 200u);
    EXPECT_EQ(read_text(played_hashes), read_text(live));

    // A checkpoint whose units hash the game does not reproduce is reported with its frame and domain.
    std::string changed = file;
    changed[sync.at + 64 * 2 + 16] ^= 0x01;
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "changed.rep", changed));
    run_program(tmp_.path(), game({"--replay", tmp_.path() + "changed.rep"}), {"VANTRELL_WINDOW=hidden"});
    const std::string log = read_text(data() + "vantrell_replay.log");
    EXPECT_NE(log.find("differs from the game it recorded at frame 72 (domains 0x1: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("checked 10 of 10: differs\n"), std::string::npos) << log;

    // A replay of another revision of the simulation does not play, and says why.
    std::string other   = file;
    other[rule.at + 68] = 23;
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "other.rep", other));
    const Finished refused =
        run_program(tmp_.path(), game({"--replay", tmp_.path() + "other.rep"}), {"VANTRELL_WINDOW=hidden"});
    EXPECT_EQ(refused.code, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("another revision of Vantrell's simulation"), std::string::npos)
        << refused.err;
}

}  // namespace

namespace {

// The saved game's sections: tag and where its header starts, found by walking the section headers from
// the first one (PLYR) to the end of the file.
std::vector<std::pair<std::string, size_t>> save_sections(const std::string& file) {
    std::vector<std::pair<std::string, size_t>> sections;
    size_t                                      at = file.find("PLYR\x01", 0, 5);
    while (at != std::string::npos && at + 20 <= file.size()) {
        uint32_t length = 0;
        std::memcpy(&length, file.data() + at + 16, 4);
        sections.emplace_back(file.substr(at, 4), at);
        at += 20 + static_cast<size_t>(length);
    }
    return sections;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t                   at = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', at)) {
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TEST_F(CommandLine, AnExtendedGameSavedInItsReplayLoadsAsTheGameSavedAndGoesOnWithItsHashes) {
    // The extended game recorded, then played back with one save frame added to its replay's SAVE chunk:
    // the playback saves the game again there, into the temporary folder, as the program's own form.
    const std::string replay   = tmp_.path() + "mire.rep";
    const std::string live     = tmp_.path() + "live.hashes";
    const Finished    recorded = run_program(tmp_.path(),
                                             game({"--map", map("(8)Great Mire.kxm"), "--seed", "4", "--record",
                                                   "240," + replay, "--state-hashes", live}),
                                             {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(recorded.code, 0) << recorded.out << recorded.err;
    std::string   saving       = read_text(replay);
    const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                  4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "saving.rep", saving));
    const std::string temp = tmp_.path() + "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    const Finished played = run_program(tmp_.path(), game({"--replay", tmp_.path() + "saving.rep"}),
                                        {"VANTRELL_WINDOW=hidden", "TMPDIR=" + temp});
    ASSERT_EQ(played.code, 0) << played.out << played.err;
    std::vector<std::string> made;
    for (const plat::DirEntry& e : plat::list_directory(temp)) {
        made.push_back(e.name);
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind("vantrell-replayed-save-", 0), 0u) << made[0];
    const std::string save = temp + made[0];
    const std::string file = read_text(save);

    // The own sections stand at their places: the rules after the game block with the large map's unit
    // table after them, the state after the view.
    std::vector<std::string> tags;
    for (const auto& [tag, at] : save_sections(file)) {
        tags.push_back(tag);
    }
    const std::vector<std::string> expected_tags = {
        "PLYR", "GAME", "VQGM", "VQUN", "IMGS", "SPRT", "THNG", "FLNG", "UNIT", "BULT", "ORDR",
        "CREP", "DECY", "MAPS", "TRIG", "STRS", "SELS", "PATH", "AI  ", "DATS", "VIEW", "VQST"};
    EXPECT_EQ(tags, expected_tags);

    // Loaded in a fresh process, the game proves it is the one saved and goes on with the hashes of the
    // game that was never saved.
    const std::string loaded_hashes = tmp_.path() + "loaded.hashes";
    const Finished    loaded =
        run_program(tmp_.path(), game({"--load", save, "--record", "240", "--state-hashes", loaded_hashes}),
                    {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
    EXPECT_NE(
        read_text(data() + "vantrell_save.log").find("loaded at frame 120: the state is the game saved\n"),
        std::string::npos)
        << read_text(data() + "vantrell_save.log");
    const std::vector<std::string> unsaved = lines_of(read_text(live));
    ASSERT_EQ(unsaved.size(), 240u);
    EXPECT_EQ(lines_of(read_text(loaded_hashes)),
              std::vector<std::string>(unsaved.begin() + 120, unsaved.end()));

    // The stored hash is what the check compares with: one changed units hash is reported with its domain,
    // a hash of another version is not compared.
    size_t state = 0;
    for (const auto& [tag, at] : save_sections(file)) {
        state = tag == "VQST" ? at + 20 : state;
    }
    ASSERT_NE(state, 0u);
    struct Changed {
        size_t      at;
        char        value;
        const char* line;
    };
    const Changed changes[] = {
        {state + 40 + 16, static_cast<char>(file[state + 40 + 16] ^ 1),
         "loaded at frame 120: the state differs from the game saved (domains 0x1: units 1, objects 2, "
         "players "
         "4, map 8, sprites 16, ai 32)\n"},
        {state + 40 + 12, 9, "loaded at frame 120: saved with hash version 9, not compared\n"},
    };
    for (const Changed& c : changes) {
        std::string changed = file;
        changed[c.at]       = c.value;
        ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "changed.kxs", changed));
        const Finished f =
            run_program(tmp_.path(), game({"--load", tmp_.path() + "changed.kxs", "--record", "125"}),
                        {"VANTRELL_WINDOW=hidden"});
        EXPECT_EQ(f.code, 0) << f.out << f.err;
        EXPECT_NE(read_text(data() + "vantrell_save.log").find(c.line), std::string::npos)
            << c.line << read_text(data() + "vantrell_save.log");
    }
}

// A benchmark game is a game of computers alone, every one for itself: on the large demo map the local seat
// is played by a computer too (no idle seat for the others to fall on first), the free-for-all type makes
// them enemies, and the game ends when the melee rule gives the last side with buildings its victory. The
// replay it leaves plays the same game back: every frame's state hash equals the recording's.
TEST_F(CommandLine, ABenchmarkGameOfEightComputersEndsWithOneVictoryByTheMeleeRule) {
    // The seed whose game ends soonest of seeds 1-8 (about frame 35,600): under the sanitizers it plays in a
    // few minutes.
    constexpr int     kFrameCap = 60000;
    const std::string replay    = tmp_.path() + "eight.rep";
    const std::string hashes    = tmp_.path() + "eight.hashes";
    const Finished    f         = finish(
                   start_program(tmp_.path(),
                                 game({"--map", map("(8)Reed Marches.kxm"), "--bench", "--players", "8", "--seed", "4",
                                       "--record", std::to_string(kFrameCap) + "," + replay, "--state-hashes", hashes}),
                                 {"VANTRELL_WINDOW=hidden"}),
                   4 * kGenerousSeconds);
    ASSERT_EQ(f.code, 0) << f.out << f.err;
    ASSERT_NE(f.out.find("the game ended at frame "), std::string::npos) << f.out;
    int players   = 0;
    int victories = 0;
    int defeats   = 0;
    for (const std::string& line : lines_of(f.out)) {
        if (line.rfind("player ", 0) != 0 || line.find("): ") == std::string::npos) {
            continue;
        }
        ++players;
        EXPECT_NE(line.find(", computer): "), std::string::npos) << "a seat no computer plays: " << line;
        victories += line.find("): victory, ") != std::string::npos ? 1 : 0;
        defeats += line.find("): defeat, 0 units") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(players, 8) << f.out;
    EXPECT_EQ(victories, 1) << f.out;
    EXPECT_EQ(defeats, 7) << f.out;
    ASSERT_TRUE(plat::file_exists(replay)) << f.out;

    // The program checks its replay against the recorded game's hashes, one a frame: all of them equal.
    const size_t frames = line_count(read_text(hashes));
    ASSERT_NE(f.out.find("the game ended at frame " + std::to_string(frames) + " "), std::string::npos)
        << frames << " hashes\n"
        << f.out;
    const std::string n = std::to_string(frames);
    const Finished    played =
        finish(start_program(tmp_.path(), game({"--replay", replay, "--state-hashes", hashes}),
                             {"VANTRELL_WINDOW=hidden"}),
               4 * kGenerousSeconds);
    EXPECT_EQ(played.code, 0) << played.out << played.err;
    EXPECT_NE(played.out.find("replay check: " + n + " of " + n + " frames' state hashes equal\n"),
              std::string::npos)
        << played.out;
    EXPECT_EQ(line_count(read_text(hashes)), frames) << "the recorded hashes stay as they were";
}

// The tools' seek switch on the program: the demo game's replay sought back from frame 3,000 to 1,000 and
// forward from 3,500 to 4,200, or back to its first frames, writes, per frame, the hashes of its straight
// playback (a frame played twice keeps its last pass's); a switch that is no list of pairs is logged and the
// replay plays straight. An own-form replay sought back compares its checkpoints again, each counted once:
// still the game it recorded.
TEST_F(CommandLine, AReplaySoughtByTheSwitchWritesTheHashesOfItsStraightPlayback) {
    const std::string replay   = tmp_.path() + "demo.rep";
    const Finished    recorded = run_program(
           tmp_.path(),
           game({"--map", map("(2)Fen Crossing.kxm"), "--ums", "--seed", "3", "--record", "4600," + replay}),
           {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(recorded.code, 0) << recorded.out << recorded.err;
    struct Run {
        const char* what;
        std::string seeks;
        const char* logged;
    };
    const Run runs[] = {
        {"straight", "", nullptr},
        {"sought back and forth", "3000:1000,3500:4200", "sought from frame 3000 to frame 1000\n"},
        // Back to the first snapshot, before the triggers' first pass has fired the map's triggers: a
        // trigger that fired later must fire again.
        {"sought back to the first snapshot", "1000:10", "sought from frame 1000 to frame 10\n"},
        {"sought back from far to the start", "3000:200", "sought from frame 3000 to frame 200\n"},
        {"a switch of no pairs", "3000-1000", "are no list of AT:TARGET pairs: no seek runs\n"},
    };
    std::string straight;
    int         n = 0;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        const std::string        hashes = tmp_.path() + "run" + std::to_string(++n) + ".hashes";
        std::vector<std::string> env    = {"VANTRELL_WINDOW=hidden"};
        if (!r.seeks.empty()) {
            env.push_back("VANTRELL_REPLAY_SEEKS=" + r.seeks);
        }
        const Finished played =
            run_program(tmp_.path(), game({"--replay", replay, "--record", "4500", "--state-hashes", hashes}),
                        env, VANTRELL_SWITCHED_PROGRAM);
        EXPECT_EQ(played.code, 0) << played.out << played.err;
        const std::string text = read_text(hashes);
        EXPECT_EQ(line_count(text), 4500u);
        if (straight.empty()) {
            straight = text;
        }
        EXPECT_TRUE(text == straight) << "the hashes differ from the straight playback's";
        if (r.logged != nullptr) {
            EXPECT_NE(read_text(data() + "vantrell_replay.log").find(r.logged), std::string::npos)
                << read_text(data() + "vantrell_replay.log");
        }
    }
    EXPECT_NE(read_text(data() + "vantrell_replay.log").find("sought from frame 3500 to frame 4200\n"),
              std::string::npos);

    const std::string mire = tmp_.path() + "mire.rep";
    ASSERT_EQ(run_program(tmp_.path(),
                          game({"--map", map("(8)Great Mire.kxm"), "--seed", "4", "--record", "480," + mire}),
                          {"VANTRELL_WINDOW=hidden"})
                  .code,
              0);
    const Finished sought =
        run_program(tmp_.path(), game({"--replay", mire}),
                    {"VANTRELL_WINDOW=hidden", "VANTRELL_REPLAY_SEEKS=400:30"}, VANTRELL_SWITCHED_PROGRAM);
    EXPECT_EQ(sought.code, 0) << sought.out << sought.err;
    const std::string log = read_text(data() + "vantrell_replay.log");
    EXPECT_NE(log.find("sought from frame 400 to frame 30\n"), std::string::npos) << log;
    EXPECT_NE(log.find("checked 20 of 20: the game it recorded\n"), std::string::npos) << log;
    EXPECT_NE(sought.out.find("replay check: 20 of 20 frames' state hashes equal"), std::string::npos)
        << sought.out;
}

// Seeks back over the demo game's fight: each replay sought back, from late frames to early ones and to its
// very start, plays every frame's state hash of the recorded game again. A seek back from after units died
// to before it must leave the living units naming exactly what they named then, so that the units removed
// later are forgotten by every one of them again.
TEST_F(CommandLine, AReplaySoughtBackPlaysEveryFrameOfTheRecordedGameAgain) {
    const std::string replay = tmp_.path() + "fight.rep";
    const std::string hashes = tmp_.path() + "fight.hashes";
    const Finished    recorded =
        finish(start_program(tmp_.path(),
                             game({"--map", map("(2)Fen Crossing.kxm"), "--ums", "--seed", "3", "--record",
                                   "7100," + replay, "--state-hashes", hashes}),
                             {"VANTRELL_WINDOW=hidden"}),
               4 * kGenerousSeconds);
    ASSERT_EQ(recorded.code, 0) << recorded.out << recorded.err;
    const std::string n = std::to_string(line_count(read_text(hashes)));
    ASSERT_EQ(n, "7100");
    const char* const seeks[] = {"7000:6800", "3000:200", "4800:1600", "6900:5000,7050:6500"};
    for (const char* pairs : seeks) {
        SCOPED_TRACE(pairs);
        const Finished played =
            finish(start_program(tmp_.path(), game({"--replay", replay, "--state-hashes", hashes}),
                                 {"VANTRELL_WINDOW=hidden", std::string("VANTRELL_REPLAY_SEEKS=") + pairs},
                                 VANTRELL_SWITCHED_PROGRAM),
                   4 * kGenerousSeconds);
        EXPECT_EQ(played.code, 0) << played.out << played.err;
        EXPECT_NE(played.out.find("replay check: " + n + " of " + n + " frames' state hashes equal\n"),
                  std::string::npos)
            << played.out;
    }
}

namespace {

// The options `--help` marks as waiting for a subsystem, each with a value when it takes one.
std::vector<std::vector<std::string>> waiting_options(const std::string& help) {
    std::vector<std::vector<std::string>> found;
    for (const std::string& line : lines_of(help)) {
        if (line.rfind("  --", 0) != 0 || line.find(" (waits for ") == std::string::npos) {
            continue;
        }
        const size_t      end  = line.find_first_of(" [", 2);
        const std::string name = line.substr(2, end - 2);
        // A value hint follows the name after one blank ("--teams TEXT"); "[=N]" takes none.
        const bool valued = end != std::string::npos && line[end] == ' ' && line[end + 1] != ' ';
        found.push_back(valued ? std::vector<std::string>{name, "x"} : std::vector<std::string>{name});
    }
    return found;
}

}  // namespace

// The command line's refusals, each the input a user may give, its one line on standard error and its code:
// values missing or unreadable, maps, saved games and mods that cannot be used, every option `--help` marks
// as waiting for a subsystem, and tool modes wherever they stand. None of them plays a game.
TEST_F(CommandLine, EveryRefusalOfTheCommandLineSaysWhyOnOneLineWithItsCode) {
    const std::string mods  = data() + "mods/";
    const std::string write = std::string("'") + VANTRELL_FIXTURE_TOOL + "' mods '" + mods + "' > /dev/null";
    ASSERT_EQ(std::system(write.c_str()), 0) << write;
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "junk.kxm", std::string("no archive at all")));
    ASSERT_TRUE(plat::create_directories(tmp_.path() + "folder.kxm"));
    const std::string fen = map("(2)Fen Skirmish.kxm");

    // A saved game of the program's own form, made as a replay's save frame makes one, then damaged inside
    // two sections whose frames still read: the loader refuses them once it restores what they hold.
    const std::string replay = tmp_.path() + "mire.rep";
    ASSERT_EQ(
        run_program(tmp_.path(),
                    game({"--map", map("(8)Great Mire.kxm"), "--seed", "4", "--record", "240," + replay}),
                    {"VANTRELL_WINDOW=hidden"})
            .code,
        0);
    std::string   saving       = read_text(replay);
    const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                  4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "saving.rep", saving));
    const std::string temp = tmp_.path() + "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    ASSERT_EQ(run_program(tmp_.path(), game({"--replay", tmp_.path() + "saving.rep"}),
                          {"VANTRELL_WINDOW=hidden", "TMPDIR=" + temp})
                  .code,
              0);
    const std::vector<plat::DirEntry> made = plat::list_directory(temp);
    ASSERT_EQ(made.size(), 1u);
    const std::string saved = read_text(temp + made[0].name);
    for (const char* tag : {"UNIT", "MAPS"}) {
        std::string damaged = saved;
        for (const auto& [name, at] : save_sections(saved)) {
            if (name == tag) {
                std::fill_n(damaged.begin() + static_cast<long>(at) + 20, 64, '\xff');
            }
        }
        ASSERT_NE(damaged, saved) << tag;
        ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "damaged-" + tag + ".kxs", damaged));
    }

    struct Case {
        std::vector<std::string> more;
        int                      code;
        std::string              line;   // a part of standard error's one line; empty: nothing is said
        bool                     waits;  // the line names a subsystem the README lists as not built
    };
    std::vector<Case> cases = {
        // Values missing or not of their form: refused before anything starts.
        {{"--map", fen, "--ums", "--map"}, 2, "vantrell: --map needs its value (--map FILE)", false},
        {{"--replay"}, 2, "vantrell: --replay needs its value (--replay FILE)", false},
        {{"--map", fen, "--seed", "abc"}, 2, "vantrell: --seed \"abc\" is no seed", false},
        {{"--map", fen, "--seed", "4294967296"}, 2, "vantrell: --seed \"4294967296\" is no seed", false},
        {{"--map", fen, "--seed", "-1"}, 2, "vantrell: --seed \"-1\" is no seed", false},
        {{"--map", fen, "--record", "abc"}, 2, "vantrell: --record \"abc\" is no N[,FILE]", false},
        {{"--map", fen, "--record", "100,"}, 2, "vantrell: --record \"100,\" is no N[,FILE]", false},
        {{"--map", fen, "--record-orders", "often"},
         2,
         "vantrell: --record-orders \"often\" is no K[,queue]",
         false},
        {{"--hud-check"}, 2, "vantrell: --hud-check needs its value", false},
        {{"--map", fen, "--frobnicate"}, 2, "vantrell: unknown option --frobnicate", false},
        // Maps that are missing or damaged name the reason.
        {{"--map", tmp_.path() + "none.kxm", "--ums"}, 1, "none.kxm\" cannot be played: no such file", false},
        {{"--map", tmp_.path() + "none.kxm"}, 1, "none.kxm\" cannot be played: no such file", false},
        {{"--map", tmp_.path() + "junk.kxm", "--ums"},
         1,
         "junk.kxm\" cannot be played: it is not a map archive",
         false},
        {{"--map", tmp_.path() + "folder.kxm"},
         1,
         "folder.kxm\" cannot be played: it is a folder, not a map",
         false},
        {{"--map", map("Cut Header.kxm"), "--ums"},
         1,
         "Cut Header.kxm\" cannot be played: it has no MTXM section (the file ends inside a section's "
         "header)",
         false},
        {{"--map", map("Overlong Section.kxm")},
         1,
         "Overlong Section.kxm\" cannot be played: it has no THG2 section (its MTXM section runs past the "
         "file's end)",
         false},
        {{"--map", tmp_.path() + "folder.kxm", "--ums"},
         1,
         "folder.kxm\" cannot be played: it is a folder, not a map",
         false},
        {{"--map", map("No Terrain.kxm")},
         1,
         "No Terrain.kxm\" cannot be played: it has no MTXM section",
         false},
        // Saved games refused as they are restored give the restorer's reason, not an error number's text.
        {{"--load", tmp_.path() + "damaged-UNIT.kxs"},
         1,
         "damaged-UNIT.kxs\" cannot be loaded: the unit table was refused: units: ",
         false},
        {{"--load", tmp_.path() + "damaged-MAPS.kxs"},
         1,
         "damaged-MAPS.kxs\" cannot be loaded: the map's grids are short or damaged",
         false},
        // A mod the user named that is not there or does not load ends the run.
        {{"--mod", "nosuch", "--map", fen, "--ums"}, 1, "--mod nosuch names no mod in " + mods, false},
        {{"--mod", "broken-mod", "--map", fen, "--ums"},
         1,
         "--mod broken-mod: the mod's data does not load: in Broken Base, which it depends on: ",
         false},
        // Tool modes are found wherever they stand: after the program's own options as first.
        {{"--hud-check", tmp_.path() + "no-design.json", "--data", data()},
         2,
         "--hud-check: the layout " + tmp_.path() + "no-design.json does not read\n",
         false},
        {{"--seed", "4", "--hud-check", tmp_.path() + "no-design.json"},
         2,
         "--hud-check: the layout " + tmp_.path() + "no-design.json does not read\n",
         false},
        {{"--seed", "4", "--vqm-check", "m.vqm", "r.txt", "more"},
         2,
         "vantrell: --vqm-check takes a .vqm map and, if wanted, a report file",
         false},
        {{"--ums", "--crash-report", "folder"}, 3, "vantrell: --crash-report waits for ", true},
        // Options that are built are no refusal: a benchmark game of two with its races plays to its cap.
        {{"--map", fen, "--bench", "--players", "2", "--bench-races", "sv", "--record", "48"}, 0, "", false},
    };

    // Every option `--help` marks as waiting, the one documented code in the help's text.
    const Finished help = run_program(tmp_.path(), {"--help"});
    ASSERT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("; 3 an option marked \"waits for\""), std::string::npos) << help.out;
    const std::vector<std::vector<std::string>> waiting = waiting_options(help.out);
    for (const char* name :
         {"--trainer", "--control", "--lan-tab", "--crash-report", "--canvas", "--lab-worker"}) {
        EXPECT_TRUE(std::any_of(waiting.begin(), waiting.end(), [&](const auto& o) { return o[0] == name; }))
            << name << " is not marked in --help:\n"
            << help.out;
    }
    for (const std::vector<std::string>& option : waiting) {
        // With a map and --ums, as the teams' options are meant: the game must not start regardless.
        std::vector<std::string> more = option;
        more.insert(more.end(), {"--map", fen, "--ums", "--record", "24"});
        cases.push_back({more, 3, "vantrell: " + option[0] + " waits for ", true});
    }

    const std::string readme = read_text(std::string(VANTRELL_SOURCE_DIR) + "/README.md");
    const std::regex  names(
         "^vantrell: --[a-z-]+ waits for ([^:]+): not built yet \\(subsystem ([0-9]+)\\)\n$");
    for (const Case& c : cases) {
        std::string said;
        for (const std::string& word : c.more) {
            said += word + " ";
        }
        SCOPED_TRACE(said);
        // A line that starts with a tool mode is given as it stands, the tool mode first; every other one
        // after the data folder and the install.
        const Finished f = run_program(tmp_.path(), c.more[0] == "--hud-check" ? c.more : game(c.more),
                                       {"VANTRELL_WINDOW=hidden"});
        EXPECT_EQ(f.code, c.code) << f.out << f.err;
        if (c.line.empty()) {
            EXPECT_EQ(f.err, "");
            continue;
        }
        EXPECT_NE(f.err.find(c.line), std::string::npos) << f.err;
        EXPECT_EQ(line_count(f.err), 1u) << f.err;
        EXPECT_EQ(f.err.find("network text"), std::string::npos) << f.err;
        EXPECT_EQ(f.out.find("the game ended"), std::string::npos) << f.out;
        EXPECT_EQ(f.out.find("the frame cap"), std::string::npos) << f.out;
        if (c.waits) {
            // The subsystem is one the README lists as not built, under the same number and name.
            std::smatch match;
            ASSERT_TRUE(std::regex_match(f.err, match, names)) << f.err;
            EXPECT_NE(readme.find("\n- " + match[2].str() + ". " + match[1].str() + ":"), std::string::npos)
                << match[2] << ". " << match[1];
        }
    }
}

// A second copy on a data folder another copy holds says which process holds it and ends non-zero, doing
// nothing it was asked (its recording never made).
// A mutators text the game would not play as written is refused with its reason, for a melee game and one
// of the map's own settings alike, and nothing of it reaches the log of the game's set.
TEST_F(CommandLine, MutatorsThatCannotBePlayedAsWrittenAreRefusedWithTheirReason) {
    const char* keys =
        "is none of minerals, gas, start, supply, workers, boost, fog, build, tech, rich, radius, chance, "
        "fair, atleast, announce, richseed and units\n";
    struct Case {
        std::vector<std::string> more;
        std::string              err;
    };
    const Case cases[] = {
        {{"--mutators", "classic"},
         "--mutators \"classic\": neither key=value items nor a preset (Standard, Plenty, Gold Rush, "
         "Infinite, "
         "Quick Start)\n"},
        {{"--ums", "--mutators", "minerals=200, gas=50"},
         std::string("--mutators \"minerals=200, gas=50\": \" gas\" ") + keys},
        {{"--mutators", "minarals=200"}, std::string("--mutators \"minarals=200\": \"minarals\" ") + keys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more.back());
        std::vector<std::string> more = {"--map", map("(2)Fen Skirmish.kxm"), "--seed", "4"};
        more.insert(more.end(), c.more.begin(), c.more.end());
        const std::string log = data() + "vantrell_mutators.log";
        std::remove(log.c_str());
        const Finished f = run_program(tmp_.path(), game(more), {"VANTRELL_WINDOW=hidden"});
        EXPECT_EQ(f.code, 1) << f.out << f.err;
        EXPECT_EQ(f.err, c.err);
        EXPECT_EQ(read_text(log), "");
    }
}

// A map-settings game of mutators plays to its end by the map's rules, logs the set it plays, writes it into
// its replay, and the replay plays back with every frame's state hash; saved in mid-game and loaded in
// another process, it goes on with the hashes of the game never saved.
TEST_F(CommandLine, AGameOfMutatorsPlaysBackAndLoadsHashForHash) {
    const std::string text   = "minerals=200,start=500/200,workers=6,build=50,fog=explored";
    const std::string replay = tmp_.path() + "mutators.rep";
    const std::string live   = tmp_.path() + "mutators.hashes";
    const std::string log    = data() + "vantrell_mutators.log";
    const Finished    played =
        run_program(tmp_.path(),
                    game({"--map", map("(2)Fen Skirmish.kxm"), "--ums", "--seed", "4", "--mutators", text,
                          "--record", "720," + replay, "--state-hashes", live}),
                    {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(played.code, 0) << played.out << played.err;
    const std::string described =
        "mineral fields \u00d72, start resources 500 / 200, 6 start workers, the map explored, build time "
        "\u00d70.5";
    EXPECT_EQ(read_text(log), "--mutators " + text + ": " + described + "\na game new: " + described +
                                  "\nthe map loaded: times at 50%, tech 0, fog 1\n");
    const std::string recorded = read_text(replay);
    EXPECT_NE(recorded.find("MUTS"), std::string::npos) << "the replay keeps the set";
    const std::vector<std::string> hashes = lines_of(read_text(live));
    ASSERT_EQ(hashes.size(), 720u);

    // The same game without the set is another game.
    const Finished classic =
        run_program(tmp_.path(),
                    game({"--map", map("(2)Fen Skirmish.kxm"), "--ums", "--seed", "4", "--record", "720",
                          "--state-hashes", tmp_.path() + "classic.hashes"}),
                    {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(classic.code, 0) << classic.out << classic.err;
    EXPECT_NE(lines_of(read_text(tmp_.path() + "classic.hashes")), hashes);

    const Finished replayed = run_program(tmp_.path(), game({"--replay", replay, "--state-hashes", live}),
                                          {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(replayed.code, 0) << replayed.out << replayed.err;
    // The game's own rules keep checkpoints in the replay, which the verdict counts; the hashes file is
    // compared frame by frame besides, and named only when it differs.
    EXPECT_NE(replayed.out.find("the game ended at frame 720 "), std::string::npos) << replayed.out;
    const size_t verdict = replayed.out.find("replay check: ");
    ASSERT_NE(verdict, std::string::npos) << replayed.out;
    unsigned checked = 0, of = 0;
    ASSERT_EQ(std::sscanf(replayed.out.c_str() + verdict, "replay check: %u of %u frames' state hashes equal",
                          &checked, &of),
              2)
        << replayed.out;
    EXPECT_EQ(checked, of);
    EXPECT_GT(checked, 0u);
    EXPECT_EQ(read_text(log), "a game played back or loaded: " + described +
                                  "\nthe map loaded: times at 50%, tech 0, fog 1\n");

    // Played back with one save frame added to its replay's SAVE chunk, the replay saves the game there.
    std::string   saving       = recorded;
    const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                  4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "saving.rep", saving));
    const std::string temp = tmp_.path() + "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    const Finished saved = run_program(tmp_.path(), game({"--replay", tmp_.path() + "saving.rep"}),
                                       {"VANTRELL_WINDOW=hidden", "TMPDIR=" + temp});
    ASSERT_EQ(saved.code, 0) << saved.out << saved.err;
    const std::vector<plat::DirEntry> made = plat::list_directory(temp);
    ASSERT_EQ(made.size(), 1u);
    const std::string        save = temp + made[0].name;
    std::vector<std::string> tags;
    for (const auto& [tag, at] : save_sections(read_text(save))) {
        tags.push_back(tag);
    }
    EXPECT_NE(std::find(tags.begin(), tags.end(), "VQMU"), tags.end()) << "the save keeps the set";

    const std::string loaded_hashes = tmp_.path() + "loaded.hashes";
    const Finished    loaded =
        run_program(tmp_.path(), game({"--load", save, "--record", "720", "--state-hashes", loaded_hashes}),
                    {"VANTRELL_WINDOW=hidden"});
    ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
    EXPECT_EQ(read_text(log), "a game played back or loaded: " + described +
                                  "\nthe map loaded for a saved game: times at 50%, tech 0, fog 1\n");
    EXPECT_EQ(lines_of(read_text(loaded_hashes)),
              std::vector<std::string>(hashes.begin() + 120, hashes.end()));
}

TEST_F(CommandLine, ASecondCopyOnTheSameDataFolderSaysWhichHoldsItAndEndsNonZero) {
    const std::string dump = tmp_.path() + "dump/";
    ASSERT_TRUE(plat::create_directories(dump));
    const Child first = start_program(tmp_.path(),
                                      game({"--map", map("(2)Fen Crossing.kxm"), "--ums", "--seed", "4",
                                            "--record", "30000", "--sync-dump", "24," + dump}),
                                      {"VANTRELL_WINDOW=background"});
    // Paced at the game's speed, the first copy still plays when the second asks, however fast the machine.
    ASSERT_TRUE(wait_for_file(first.pid, dump + "live.U.index"));
    const std::string replay = tmp_.path() + "second.rep";
    const Finished    second = run_program(
           tmp_.path(), game({"--map", map("(2)Fen Skirmish.kxm"), "--ums", "--record", "100," + replay}),
           {"VANTRELL_WINDOW=hidden"});
    test_support::signal_child(first.pid, SIGTERM);
    const Finished ended = finish(first);
    EXPECT_EQ(ended.code, 128 + SIGTERM) << ended.out << ended.err;
    EXPECT_EQ(second.code, 1) << second.out << second.err;
    EXPECT_NE(second.err.find("vantrell: another copy of Vantrell (process " + std::to_string(first.pid) +
                              ") holds the data folder " + data()),
              std::string::npos)
        << second.err;
    EXPECT_EQ(line_count(second.err), 1u) << second.err;
    EXPECT_FALSE(plat::file_exists(replay));
}

// A headless game's end prints the score screen's table: a row per player who plays, the watcher none. In a
// game of two the units one killed are the ones the other lost.
TEST_F(CommandLine, AHeadlessGameEndsWithTheScoreScreensTable) {
    const Finished f = record(tmp_.path() + "scored.rep", tmp_.path() + "scored.hashes");
    ASSERT_EQ(f.code, 0) << f.out << f.err;
    const std::vector<std::string> lines = lines_of(f.out);
    const auto header                    = std::find(lines.begin(), lines.end(), "the score screen's table:");
    ASSERT_NE(header, lines.end()) << f.out;
    ASSERT_GE(lines.end() - header, 4) << f.out;
    EXPECT_EQ(
        header[1],
        "  player  minerals       gas     spent  units made  killed    lost  buildings made   razed    lost"
        "     score");
    struct Row {
        unsigned player, minerals, gas, spent, made, killed, lost, built, razed, razed_lost, score;
    };
    std::vector<Row> rows;
    for (auto it = header + 2; it != lines.end() && it->rfind("  ", 0) == 0; ++it) {
        Row r{};
        ASSERT_EQ(
            std::sscanf(it->c_str(), "%u %u %u %u %u %u %u %u %u %u %u", &r.player, &r.minerals, &r.gas,
                        &r.spent, &r.made, &r.killed, &r.lost, &r.built, &r.razed, &r.razed_lost, &r.score),
            11)
            << *it;
        rows.push_back(r);
    }
    // The demo's fight: the watching seat 1 has no row, computers 2 and 3 have.
    ASSERT_EQ(rows.size(), 2u) << f.out;
    EXPECT_EQ(rows[0].player, 2u);
    EXPECT_EQ(rows[1].player, 3u);
    EXPECT_EQ(rows[0].killed, rows[1].lost) << f.out;
    EXPECT_EQ(rows[1].killed, rows[0].lost) << f.out;
    EXPECT_GT(rows[0].lost + rows[1].lost, 0u) << f.out;
    for (const Row& r : rows) {
        EXPECT_GT(r.made, 0u) << f.out;
        EXPECT_GT(r.score, 0u) << f.out;
    }
}

// A replay stopped by SIGINT says in its verdict that it was cut short, and at which frame of how many.
TEST_F(CommandLine, AReplayStoppedBySigintSaysItWasCutShortAtItsFrame) {
    const std::string replay = tmp_.path() + "long.rep";
    const std::string hashes = tmp_.path() + "long.hashes";
    ASSERT_EQ(record(replay, hashes).code, 0);
    const std::string dump = tmp_.path() + "dump/";
    ASSERT_TRUE(plat::create_directories(dump));
    // Paced at the game's speed in a window shown nowhere, the replay is far from its end when the signal
    // comes, however fast the machine.
    const Child child = start_program(tmp_.path(), game({"--replay", replay, "--sync-dump", "24," + dump}),
                                      {"VANTRELL_WINDOW=background"});
    ASSERT_TRUE(wait_for_file(child.pid, dump + "replay.U.index"));
    test_support::signal_child(child.pid, SIGINT);
    const Finished f = finish(child);
    EXPECT_EQ(f.code, 128 + SIGINT) << f.out << f.err;
    const std::string frames = std::to_string(line_count(read_text(hashes)));
    std::smatch       cut;
    ASSERT_TRUE(std::regex_search(
        f.out, cut,
        // The game's own rules keep checkpoints in its replay: those it reached are all equal.
        std::regex("\nreplay cut short at frame ([0-9]+) of " + frames +
                   " by signal 2; replay check: ([1-9][0-9]*) of \\2 frames' state hashes equal\n")))
        << f.out;
    EXPECT_LT(std::stoul(cut[1].str()), std::stoul(frames));
    EXPECT_GE(std::stoul(cut[1].str()), 24u);
    // The frame it names is the one the stop line names.
    EXPECT_NE(f.out.find("the run was stopped by signal 2 at frame " + cut[1].str() + "\n"),
              std::string::npos)
        << f.out;
}
