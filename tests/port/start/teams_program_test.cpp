// The program as a child: `--teams` and `--starts` seat the players of a direct start where the plan puts
// them, on its teams' forces and alliances under the program's rules; each such game's replay gives its every
// frame again, a saved one goes on as it would have, and lists the game could not play as written are
// refused with their reason.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// Long enough for the towns to begin and the first fights to be ordered; short enough for the sanitizer
// build. The map of 1,024 tiles a side costs far more a frame.
constexpr int kFrames      = 600;
constexpr int kLargeFrames = 160;

struct Finished {
    int         code = -1;
    std::string out;
    std::string err;
};

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string          error;
    plat::read_file(path, bytes, &error);
    return {bytes.begin(), bytes.end()};
}

// The rules line of the start-up log ("own rules, flags word 0x064, no mod content"), empty when none.
std::string rules_line(const std::string& log) {
    const std::string step = "game rules";
    const size_t      at   = log.rfind(step);
    if (at == std::string::npos) {
        return {};
    }
    size_t from = log.find_first_not_of(' ', at + step.size());
    if (from != std::string::npos && log[from] == ':') {
        from = log.find_first_not_of(' ', from + 1);
    }
    const size_t end = log.find_first_of("\r\n", from);
    return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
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

class TeamsProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_                 = new test_support::TempFolder();
        const std::string write = std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + shared_->path() +
                                  "install' > /dev/null";
        ASSERT_EQ(std::system(write.c_str()), 0) << write;
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }

    static std::string map(const char* classic_name) {
        return plat::classic_to_native(shared_->path() + "install/" + classic_name);
    }

    // The program with the install and a data folder of this test's, its output kept in files; `env` is
    // set in the child alone ("NAME=value"), and VANTRELL_PATH_BUDGET is unset unless it names it.
    Finished run(const std::vector<std::string>& more, const std::vector<std::string>& env = {}) {
        std::vector<std::string> args = {VANTRELL_PROGRAM,
                                         "--data",
                                         data(),
                                         "--install",
                                         "classic",
                                         "--install-folder",
                                         shared_->path() + "install/"};
        args.insert(args.end(), more.begin(), more.end());
        const std::string        out   = tmp_.path() + "out.txt";
        const std::string        err   = tmp_.path() + "err.txt";
        std::vector<std::string> pairs = env;
        const pid_t              pid   = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::setenv("VANTRELL_WINDOW", "hidden", 1);
            ::unsetenv("VANTRELL_PATH_BUDGET");
            for (std::string& pair : pairs) {
                ::putenv(pair.data());
            }
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
    }

    std::string data() const { return tmp_.path() + "data/"; }
    std::string log(const char* name) const { return read_text(data() + name); }

    // One recorded game: its replay, its frames' hashes and the rules its start decided.
    struct Recorded {
        std::string replay;
        std::string hashes;
        std::string rules;
        std::string out;
    };
    Recorded record(const std::string& name, std::vector<std::string> options,
                    const std::vector<std::string>& env, int frames) {
        Recorded r{tmp_.path() + name + ".rep", tmp_.path() + name + ".hashes", {}, {}};
        options.insert(options.end(), {"--seed", "3", "--record", std::to_string(frames) + "," + r.replay,
                                       "--state-hashes", r.hashes});
        const Finished f = run(options, env);
        EXPECT_EQ(f.code, 0) << name << ": " << f.out << f.err;
        r.rules = rules_line(log("vantrell_startup.log"));
        r.out   = f.out;
        EXPECT_FALSE(read_text(r.hashes).empty()) << name << ": " << f.out << f.err;
        return r;
    }

    // The replay played back under the given options and environment: every frame's hash, and the rules
    // its start took.
    Recorded play(const Recorded& recorded, const std::string& name, std::vector<std::string> options = {},
                  const std::vector<std::string>& env = {}) {
        Recorded p{recorded.replay, tmp_.path() + name + ".hashes", {}, {}};
        options.insert(options.end(), {"--replay", recorded.replay, "--state-hashes", p.hashes});
        const Finished f = run(options, env);
        EXPECT_EQ(f.code, 0) << name << ": " << f.out << f.err;
        EXPECT_EQ(f.out.find("differ"), std::string::npos) << name << ": " << f.out;
        p.rules = rules_line(log("vantrell_startup.log"));
        return p;
    }

    static test_support::TempFolder* shared_;
    test_support::TempFolder         tmp_;
};

test_support::TempFolder* TeamsProgram::shared_ = nullptr;

// Eight players in two teams of four, each at the start the list gives it: the person (Velkar, the
// computers Skor) at start 5, so it plays as player 6. The teams are the slots' forces before the placement
// moves them; the rules carry the team plan's bit, and the replay plays under it again.
TEST_F(TeamsProgram, TwoTeamsOfFourPlayFromTheirStartsAndTheReplayGivesEveryFrameAgain) {
    const Recorded game =
        record("eight",
               {"--map", map(fixture::kEightMapName), "--computers", "7", "--race", "velkar",
                "--computer-race", "skor", "--teams", "1,1,1,1,2,2,2,2", "--starts", "5,1,2,3,4,0,6,7"},
               {}, kFrames);
    EXPECT_EQ(game.rules, "own rules, flags word 0x062, no mod content");
    const std::string front = log("vantrell_front.log");
    for (int slot = 0; slot < 8; ++slot) {
        const std::string line = "front: teams: slot " + std::to_string(slot) + ", type " +
                                 (slot == 0 ? "2" : "5") + ", team " + (slot < 4 ? "1" : "2") + "\n";
        EXPECT_NE(front.find(line), std::string::npos) << line << front;
    }
    EXPECT_NE(game.out.find("player 6 (Velkar, human, playing here): playing"), std::string::npos)
        << game.out;
    EXPECT_EQ(std::count(game.out.begin(), game.out.end(), '\n') > 8, true);
    for (int player = 1; player <= 8; ++player) {
        if (player != 6) {
            EXPECT_NE(game.out.find("player " + std::to_string(player) + " (Skor, computer): playing"),
                      std::string::npos)
                << game.out;
        }
    }
    const Recorded again = play(game, "eight-again");
    EXPECT_EQ(again.rules, "own rules as recorded, flags word 0x062, no mod content");
    EXPECT_EQ(read_text(again.hashes), read_text(game.hashes)) << "the replay's frames are not the game's";
    // The same players without the plan play another game: the plan reaches the frames.
    const Recorded plain = record("plain",
                                  {"--map", map(fixture::kEightMapName), "--computers", "7", "--race",
                                   "velkar", "--computer-race", "skor"},
                                  {}, kFrames);
    EXPECT_EQ(plain.rules, "classic rules, flags word 0x060, no mod content");
    EXPECT_NE(read_text(plain.hashes), read_text(game.hashes));
}

// Sixty-four computers in two teams of 32 on the map of 64 starts: the watching seat's computer heads the
// list, and the replay plays every frame again.
TEST_F(TeamsProgram, SixtyFourComputersInTwoHalvesReplayAlike) {
    std::string teams;
    for (int i = 0; i < 64; ++i) {
        teams += (i == 0 ? "" : ",") + std::string(i < 32 ? "1" : "2");
    }
    const Recorded game =
        record("halves", {"--map", map(fixture::kSixtyFourMapName), "--computers", "64", "--teams", teams},
               {}, kLargeFrames);
    EXPECT_EQ(game.rules, "own rules, flags word 0x062, no mod content");
    const std::string front = log("vantrell_front.log");
    EXPECT_EQ(std::count(front.begin(), front.end(), '\n') >= 64, true);
    EXPECT_NE(front.find("front: teams: slot 64, type 5, team 2\n"), std::string::npos) << front;
    EXPECT_NE(front.find("front: teams: slot 1, type 5, team 1\n"), std::string::npos) << front;
    const Recorded again = play(game, "halves-again");
    EXPECT_EQ(read_text(again.hashes), read_text(game.hashes)) << "the replay's frames are not the game's";
}

// A team game saved at frame 120 loads in another run and goes on with the hashes of the game never saved.
TEST_F(TeamsProgram, ASavedTeamGameGoesOnWithTheUnsavedHashes) {
    const Recorded game         = record("saved",
                                         {"--map", map(fixture::kEightMapName), "--computers", "3", "--teams",
                                          "1,2,1,2", "--starts", "0,1,2,3"},
                                         {}, 240);
    std::string    saving       = read_text(game.replay);
    const uint8_t  save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                   4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "saving.rep", saving));
    const std::string temp = tmp_.path() + "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    const Finished played = run({"--replay", tmp_.path() + "saving.rep"}, {"TMPDIR=" + temp});
    ASSERT_EQ(played.code, 0) << played.out << played.err;
    std::vector<std::string> made;
    for (const plat::DirEntry& e : plat::list_directory(temp)) {
        made.push_back(e.name);
    }
    ASSERT_EQ(made.size(), 1u);
    const std::string loaded_hashes = tmp_.path() + "loaded.hashes";
    const Finished    loaded =
        run({"--load", temp + made[0], "--record", "240", "--state-hashes", loaded_hashes});
    ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
    EXPECT_EQ(rules_line(log("vantrell_startup.log")),
              "own rules as recorded, flags word 0x062, no mod content");
    const std::vector<std::string> unsaved = lines_of(read_text(game.hashes));
    ASSERT_EQ(unsaved.size(), 240u);
    EXPECT_EQ(lines_of(read_text(loaded_hashes)),
              std::vector<std::string>(unsaved.begin() + 120, unsaved.end()));
}

TEST_F(TeamsProgram, ListsTheGameCannotPlayAsWrittenAreRefusedWithTheirReason) {
    const struct Case {
        std::vector<std::string> options;
        const char*              reason;
    } cases[] = {
        {{"--teams", "1,x"}, "--teams \"1,x\": cannot read \"x\""},
        {{"--teams", "1,70"}, "team 70 is none of 0 (no team) to 65"},
        {{"--computers", "1", "--teams", "1,1,2"}, "3 numbers for a game of 2 players"},
        {{"--starts", "2,2"}, "start 2 is given twice"},
        {{"--starts", "11"}, "start 11 is none of 0 to 64"},
        {{"--ums", "--teams", "1,2"}, "keeps the map's forces and starts"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--map", map(fixture::kEightMapName), "--record", "24"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Finished f = run(options);
        SCOPED_TRACE(c.reason);
        EXPECT_NE(f.code, 0) << f.out;
        EXPECT_NE(f.err.find(c.reason), std::string::npos) << f.err;
        EXPECT_EQ(f.out.find("the frame cap was reached"), std::string::npos) << "a refused game played";
    }
}

}  // namespace
