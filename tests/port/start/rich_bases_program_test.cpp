// The program with the rich-bases mutator of `--mutators`, as a player types it: the eight-start map's game
// chooses its rich bases from the map's analysis and logs the choice, plays another game than the classic
// one, and its replay and saved game play it again hash for hash; every resource rich does the same on the
// two-start map.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// A run's name also names its hashes file and the folder its logs are read from, so the names
// within a test must differ, or one run's files would be taken for another's.
class RichBasesProgram : public test_support::ModProgramStage {
protected:
    struct Ran {
        int         code = -1;
        std::string out;
    };
    Ran run(const std::string& name, const std::string& options, const std::string& environment = "") {
        Ran       r;
        const int status = run_program(name, options, environment, &r.out);
        // A program ended by a signal has no exit status and keeps -1, so a crash fails the checks
        // for 0 just as an error code does.
        r.code           = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::string game_on(const char* map, const char* seats, const std::string& more) const {
        return "--map " + in_quotes(plat::classic_to_native(install_ + "/" + map)) + " " + seats +
               " --seed 3 " + more;
    }
    std::string hashes_option(const std::string& name) const {
        // Begins with a space, so it can be put straight after other options.
        return " --state-hashes " + in_quotes(tmp_ / (name + ".hashes"));
    }
    std::string log(const std::string& name, const char* file) const {
        return read_text(tmp_ / (name + "/" + file));
    }
    // Splits at line feeds without adding an empty line for the last one: "a\nb\n" gives "a" and
    // "b", and an empty text gives no lines. A last line without its line feed is kept, as substr
    // cuts the too large length at the text's end.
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

TEST_F(RichBasesProgram, RichGamesPlayAgainFromTheirReplaysAndSaves) {
    struct Case {
        const char* name;
        const char* map;
        const char* seats;
        const char* mutators;
        const char* logged;
    };
    // The two cases take different ways to the rich resources, a choice among the map's bases and
    // all of them, and each way logs its own words.
    const Case cases[] = {
        {"eight", fixture::kEightMapName, "--computers 7", "rich=naturals,chance=100,atleast=yes",
         "rich bases on a "},
        {"every", fixture::kDemoMapName, "--ums", "rich=every", "rich bases, every one: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name   = c.name;
        const std::string replay = tmp_ / (name + ".rep");
        const Ran         game   = run(name, game_on(c.map, c.seats,
                                                     "--mutators " + std::string(c.mutators) + " --record 900," +
                                                         in_quotes(replay) + hashes_option(name)));
        ASSERT_EQ(game.code, 0) << game.out;
        const std::string logged = log(name, "vantrell_mutators.log");
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        EXPECT_EQ(logged.find("rich bases from the replay"), std::string::npos) << logged;
        // The same map, seats and seed without the mutator; its hashes must differ, or the equal
        // hashes below would also pass with a mutator that does nothing.
        const Ran classic = run(name + "-classic",
                                game_on(c.map, c.seats, "--record 900" + hashes_option(name + "-classic")));
        ASSERT_EQ(classic.code, 0) << classic.out;
        EXPECT_NE(hashes(name), hashes(name + "-classic")) << "the rich bases changed nothing";

        // No --mutators is given here: the rich bases can come only from the replay, which the log
        // line looked for below confirms.
        const Ran played =
            run(name + "-played", "--replay " + in_quotes(replay) + hashes_option(name + "-played"));
        ASSERT_EQ(played.code, 0) << played.out;
        EXPECT_EQ(played.out.find("differ"), std::string::npos) << played.out;
        EXPECT_EQ(hashes(name + "-played"), hashes(name));
        EXPECT_NE(log(name + "-played", "vantrell_mutators.log").find("rich bases from the replay: "),
                  std::string::npos)
            << log(name + "-played", "vantrell_mutators.log");

        // The replay with a save frame added to its SAVE chunk saves the game at frame 300; the save loaded
        // in another run goes on as the game that was never saved.
        std::string   saving       = read_text(replay);
        const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,  0, 0, 0,
                                      4,   0,   0,   0,   4, 0, 0, 0, 44, 1, 0, 0};
        // The length is passed because the bytes contain zeros, at which a plain C string would
        // end. The result is written under another name, so the recorded replay stays as it was.
        saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
        ASSERT_TRUE(plat::write_file_atomic(tmp_ / (name + "-saving.rep"), saving));
        // A folder of this case's own, given to the program as TMPDIR, starts out empty. The save
        // can then be found without knowing its name: it must be the one entry there.
        const std::string temp = tmp_ / (name + "-temp/");
        ASSERT_TRUE(plat::create_directories(temp));
        const Ran saved = run(name + "-saving", "--replay " + in_quotes(tmp_ / (name + "-saving.rep")),
                              "TMPDIR=" + in_quotes(temp));
        ASSERT_EQ(saved.code, 0) << saved.out;
        std::vector<std::string> made;
        for (const plat::DirEntry& e : plat::list_directory(temp)) {
            made.push_back(e.name);
        }
        ASSERT_EQ(made.size(), 1u);
        const Ran loaded = run(name + "-loaded", "--load " + in_quotes(temp + made[0]) + " --record 800" +
                                                     hashes_option(name + "-loaded"));
        ASSERT_EQ(loaded.code, 0) << loaded.out;
        const std::vector<std::string> unsaved = lines_of(hashes(name));
        // Keeps the iterators below within the list; the recorded game gives more than the 800
        // lines they reach.
        ASSERT_GT(unsaved.size(), 800u);
        // With one line for each frame from the first, the range skips 300 lines and takes the
        // next 500, those of frames 301 to 800. The loaded run must have written exactly these: it
        // records up to frame 800 and has no hashes from before the save.
        EXPECT_EQ(lines_of(hashes(name + "-loaded")),
                  std::vector<std::string>(unsaved.begin() + 300, unsaved.begin() + 800));
    }
}

}  // namespace
