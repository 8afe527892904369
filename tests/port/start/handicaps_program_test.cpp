// The program with `--handicaps`, as a player types it: a list at 100 plays the classic game frame for
// frame; a computer at 60 plays another game, logged, that ends by its rules, whose replay and saved game
// play it again hash for hash; a list it cannot read ends the run with the reason.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// Each run starts the program as a separate process, so tests judge it by its exit code, its
// output and the files it leaves under its run name.
class HandicapsProgram : public test_support::ModProgramStage {
protected:
    struct Ran {
        int         code = -1;
        std::string out;
    };
    Ran run(const std::string& name, const std::string& options, const std::string& environment = "") {
        Ran       r;
        const int status = run_program(name, options, environment, &r.out);
        // A run ended by a signal has no exit code and stays at -1, which no expected code
        // matches.
        r.code           = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    // Every game shares the map, the set-up and the seed, so two runs can differ just by the
    // options added here.
    std::string demo(const std::string& more) const {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        return "--map " + in_quotes(map) + " --ums --seed 3 " + more;
    }
    // Begins with a blank so that it can be appended to other options. The file carries the run's
    // name, and hashes() is asked by that same name.
    std::string hashes_option(const std::string& name) const {
        return " --state-hashes " + in_quotes(tmp_ / (name + ".hashes"));
    }
    std::string log(const std::string& name, const char* file) const {
        return read_text(tmp_ / (name + "/" + file));
    }
    // A newline at the end makes no extra empty line: "a\nb\n" gives "a" and "b". A last line
    // without a newline is kept.
    static std::vector<std::string> lines_of(const std::string& text) {
        std::vector<std::string> lines;
        size_t                   at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
};

TEST_F(HandicapsProgram, AListAtAHundredPlaysTheClassicGameFrameForFrame) {
    const Ran classic = run("classic", demo(hashes_option("classic")));
    ASSERT_EQ(classic.code, 0) << classic.out;
    // One entry has a percent sign and one has none, so both spellings are read.
    const Ran hundred = run("hundred", demo("--handicaps 100,100%" + hashes_option("hundred")));
    ASSERT_EQ(hundred.code, 0) << hundred.out;
    // Two missing hash lists would compare equal, so there must be something to compare.
    ASSERT_FALSE(hashes("classic").empty());
    EXPECT_EQ(hashes("hundred"), hashes("classic"));
    EXPECT_EQ(log("hundred", "vantrell_handicap.log"), "") << "no handicap chosen: nothing to say";
}

TEST_F(HandicapsProgram, AComputerAtSixtyPlaysItsGameAgainFromTheReplayAndFromASave) {
    const std::string replay = tmp_ / "sixty.rep";
    const Ran         game =
        run("sixty", demo("--handicaps 100,60 --record 30000," + in_quotes(replay) + hashes_option("sixty")));
    ASSERT_EQ(game.code, 0) << game.out;
    EXPECT_NE(game.out.find(": victory"), std::string::npos) << "the game ends by its rules:\n" << game.out;
    const std::string logged = log("sixty", "vantrell_handicap.log");
    // Entries count from slot 0, so the 60 in second place falls on slot 1.
    EXPECT_NE(logged.find("slot 1 ("), std::string::npos) << logged;
    EXPECT_NE(logged.find("): 60%\na game new, with handicaps\n"), std::string::npos) << logged;
    const Ran classic = run("classic", demo("--record 30000" + hashes_option("classic")));
    ASSERT_EQ(classic.code, 0) << classic.out;
    EXPECT_NE(hashes("sixty"), hashes("classic")) << "the handicap changed nothing";

    // No --handicaps here: the percentages have to come out of the replay itself.
    const Ran played = run("played", "--replay " + in_quotes(replay) + hashes_option("played"));
    ASSERT_EQ(played.code, 0) << played.out;
    EXPECT_EQ(played.out.find("differ"), std::string::npos) << played.out;
    EXPECT_EQ(hashes("played"), hashes("sixty"));
    EXPECT_NE(
        log("played", "vantrell_handicap.log").find("): 60%\na game played back or loaded, with handicaps\n"),
        std::string::npos)
        << log("played", "vantrell_handicap.log");

    // The replay with one save frame added to its SAVE chunk saves the game at frame 120 into a folder of
    // its own, and the save loaded in another run goes on as the game that was never saved.
    std::string   saving       = read_text(replay);
    // The tag is followed by four 32-bit numbers, low byte first; the last is the frame to save
    // at, 120.
    const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                  4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    ASSERT_TRUE(plat::write_file_atomic(tmp_ / "saving.rep", saving));
    // The closing slash is needed because the save's file name is appended to this directly. With
    // TMPDIR pointing here, the folder holds nothing but what the run makes, so its single entry
    // is the save.
    const std::string temp = tmp_ / "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    const Ran saved =
        run("saving", "--replay " + in_quotes(tmp_ / "saving.rep"), "TMPDIR=" + in_quotes(temp));
    ASSERT_EQ(saved.code, 0) << saved.out;
    std::vector<std::string> made;
    for (const plat::DirEntry& e : plat::list_directory(temp)) {
        made.push_back(e.name);
    }
    ASSERT_EQ(made.size(), 1u);
    const Ran loaded =
        run("loaded", "--load " + in_quotes(temp + made[0]) + " --record 600" + hashes_option("loaded"));
    ASSERT_EQ(loaded.code, 0) << loaded.out;
    EXPECT_NE(log("loaded", "vantrell_handicap.log").find("a game played back or loaded, with handicaps\n"),
              std::string::npos)
        << log("loaded", "vantrell_handicap.log");
    const std::vector<std::string> unsaved = lines_of(hashes("sixty"));
    ASSERT_GT(unsaved.size(), 600u);
    EXPECT_EQ(lines_of(hashes("loaded")),
              std::vector<std::string>(unsaved.begin() + 120, unsaved.begin() + 600));
}

TEST_F(HandicapsProgram, AListItCannotReadEndsTheRunWithTheReason) {
    // The single quotes belong to the command line: they keep "80 abc" one argument and the
    // semicolon part of the list, and they are gone from the program's message.
    const struct {
        const char* list;
        const char* said;
    } cases[] = {
        {"'80 abc'", "--handicaps \"80 abc\": cannot read \"abc\"; give percentages 50 to 100"},
        {"','", "--handicaps \",\": no percentage"},
        {"'60;70'", "cannot read \";70\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const Ran r = run("refused", demo(std::string("--handicaps ") + c.list + hashes_option("refused")));
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        // The list is refused before the game starts, so no frame has left a hash.
        EXPECT_TRUE(hashes("refused").empty()) << "a refused start played frames";
    }
}

}  // namespace
