// `vantrell --data D --mode-roll ID [OUT]` as a user runs it: the one JSON line of what the mode's generate
// makes on a map, with its exit code: the map it finds under D/maps (the first full path by its bytes, a
// capital extension too, a folder that links back to itself walked once), the players held to 1..8 however
// large the number, the seed, an unknown mode, no map at all, and an output that cannot be written. Each line
// must be JSON to jq, and two runs with the same words must write the same bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"

namespace {

// The code stays -1 unless the command ended by a normal exit, so a run killed by a signal can't
// pass for one of the program's own codes.
struct RollRun {
    int         code = -1;
    std::string out;
    std::string err;
};

// Each roll gets a data folder by its name, and put_map fills it with copies of one map under
// chosen names. Cases can then differ in nothing but the path the program has to find.
class ModeRollProgram : public test_support::ModProgramStage {
protected:
    // roll: the program with `words` in a data folder of its own (the fixture's mods; `prepare` gets the
    // data folder, ending in "/", before the run), standard output and error apart.
    RollRun roll(const std::string& name, const std::string& words,
                 const std::function<void(const std::string&)>& prepare = nullptr,
                 const std::string&                             out_to  = std::string()) {
        const std::string data = folder(name);
        EXPECT_TRUE(plat::create_directories(data));
        // The mods are made once per data folder, so a name used again would keep the folder as
        // the earlier run left it.
        if (!plat::directory_exists(data + "mods")) {
            EXPECT_EQ(std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + in_quotes(data + "mods") +
                                   " > /dev/null")
                                      .c_str()),
                      0);
        }
        // This comes after the mods are in place and before the program starts, so a case can add
        // to a complete data folder.
        if (prepare) {
            prepare(data);
        }
        const std::string out = tmp_ / (name + ".stdout");
        const std::string err = tmp_ / (name + ".stderr");
        // The display variables and VANTRELL_GAME are removed so that the tester's own environment
        // has no say in the result. A program that hangs is killed after 120 seconds, and its code
        // then matches none of the expected 0 to 3. `words` goes in unquoted, as it holds several
        // arguments; a path inside it must be quoted by the caller.
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_GAME timeout -s KILL 120 " +
            in_quotes(VANTRELL_PROGRAM) + " --data " + in_quotes(data) +
            " --install classic --install-folder " + in_quotes(install_ + "/") + " " + words + " > " +
            in_quotes(out_to.empty() ? out : out_to) + " 2> " + in_quotes(err);
        RollRun   run;
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
        // 512 and has to be unpacked.
        run.code         = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The usual file is read even when out_to sent the output elsewhere, so a caller that
        // passes out_to should look at the code and the error text.
        run.out          = read_text(out);
        run.err          = read_text(err);
        return run;
    }
    std::string folder(const std::string& name) const { return tmp_ / (name + "/"); }
    std::string map_bytes() const { return read_text(install_ + "/maps/demo/(2)Fen Crossing.kxm"); }
    // The parent folder is made first, which lets a case name a map in a subfolder that does not
    // exist yet. A failed ASSERT returns from here alone; the calling case goes on, with the test
    // marked as failed.
    void        put_map(const std::string& path) const {
               std::string error;
               ASSERT_TRUE(plat::create_directories(plat::parent_folder(path), &error)) << error;
               ASSERT_TRUE(plat::write_file_atomic(path, map_bytes(), &error)) << error;
    }
    // is_json: whether jq reads the text as one JSON object.
    bool is_json(const std::string& name, const std::string& text) const {
        const std::string path = tmp_ / (name + ".line");
        std::string       error;
        EXPECT_TRUE(plat::write_file_atomic(path, text, &error)) << error;
        // With -e, jq's exit code follows the value it prints: an object gives true and 0, an
        // array gives false and 1, and text that is not JSON gives another code above 0.
        return std::system(("jq -e 'type == \"object\"' " + in_quotes(path) + " > /dev/null").c_str()) == 0;
    }
};

// The search goes on behind the text just put in, so a `with` that contains the mark is not
// replaced again. For "{data}x{data}" and "/d/" the first pass gives "/d/x{data}", the next search
// starts at 3, and the result is "/d/x/d/". The mark must not be empty, as an empty text is found
// at every position.
std::string replaced(std::string text, const std::string& mark, const std::string& with) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size())) {
        text.replace(at, mark.size(), with);
    }
    return text;
}

// What a roll without --mode-settings writes for its settings. It has no comma at either end, so
// each expected line adds its own.
constexpr const char* kDemoSettings =
    R"("settings":{"difficulty":"normal","guards":true,"waves":1,"kinds":[],"roll":0})";

TEST_F(ModeRollProgram, EachRollWritesItsLineAndCode) {
    // put_map copies these bytes, so without them every case would roll on an empty file.
    ASSERT_FALSE(map_bytes().empty());
    struct Case {
        const char*                             what;
        std::string                             words;
        std::function<void(const std::string&)> prepare;  // gets the data folder
        // The rows expect 0 for a roll, 1 when there is no map and 2 for an unknown mode; the next
        // test covers 3, for output that cannot be written.
        int                                     code;
        std::string                             line;  // "{data}" stands for the data folder
    };
    const auto        one_map = [&](const std::string& data) { put_map(data + "maps/fen.kxm"); };
    // Serves the rows with eight players as well as those with two: the map has two starts, so
    // there is one computer with a post however many players are asked for. The text also closes
    // the whole line's object.
    const std::string records_of_two =
        R"("run":{"enemy":1,"posts":[{"at":[1664,1664],"player":1,"race":"velkar","walk":56}],"seed":0,)"
        R"("starts":2,"waves":1},"records":{"units":{"gen_guard_1":{"base":"mode_guard","hit_points":40}}}})";
    // The number 4294967297 is 2^32 + 1: wrapped to 32 bits it would become 1 player, while held
    // at the largest value and then cut to the range it gives 8. With one player there is no
    // computer, so the run has no enemy, and the empty units are written as [] rather than {}.
    const Case cases[] = {
        {"no map anywhere", "--mode-roll demo-mode", nullptr, 1,
         std::string(
             R"({"mode":"demo-mode","version":"0.1","map":"","players":2,"race":"velkar","seed":0,)") +
             kDemoSettings + R"(,"error":"there is no map to roll on: name one with --map"})" + "\n"},
        {"an unknown id has no version", "--mode-roll no-such-mode", one_map, 2,
         R"({"mode":"no-such-mode","map":"{data}maps/fen.kxm","players":2,"race":"velkar","seed":0,)"
         R"("settings":{},"error":"no mode has the id no-such-mode in {data}mods/"})"
         "\n"},
        {"no seed rolls with 0, two players", "--mode-roll demo-mode", one_map, 0,
         std::string(R"({"mode":"demo-mode","version":"0.1","map":"{data}maps/fen.kxm","players":2,)"
                     R"("race":"velkar","seed":0,)") +
             kDemoSettings + "," + records_of_two + "\n"},
        {"players 0 roll with 1", "--mode-roll demo-mode --players 0", one_map, 0,
         std::string(R"({"mode":"demo-mode","version":"0.1","map":"{data}maps/fen.kxm","players":1,)"
                     R"("race":"velkar","seed":0,)") +
             kDemoSettings + R"(,"run":{"posts":[],"seed":0,"starts":2,"waves":1},"records":{"units":[]}})" +
             "\n"},
        {"players 12 roll with 8", "--mode-roll demo-mode --players 12", one_map, 0,
         std::string(R"({"mode":"demo-mode","version":"0.1","map":"{data}maps/fen.kxm","players":8,)"
                     R"("race":"velkar","seed":0,)") +
             kDemoSettings + "," + records_of_two + "\n"},
        {"a number past 32 bits saturates instead of wrapping", "--mode-roll demo-mode --players 4294967297",
         one_map, 0,
         std::string(R"({"mode":"demo-mode","version":"0.1","map":"{data}maps/fen.kxm","players":8,)"
                     R"("race":"velkar","seed":0,)") +
             kDemoSettings + "," + records_of_two + "\n"},
        {"b.kxx beside a/z.kxm gives the subfolder's", "--mode-roll demo-mode --players 1",
         [&](const std::string& data) {
             // Full paths are compared, and "maps/a/z.kxm" comes before "maps/b.kxx" at the first
             // byte that differs. A search that took a folder's own files before its subfolders
             // would choose b.kxx and fail this row.
             put_map(data + "maps/b.kxx");
             put_map(data + "maps/a/z.kxm");
         },
         0,
         std::string(R"({"mode":"demo-mode","version":"0.1","map":"{data}maps/a/z.kxm","players":1,)"
                     R"("race":"velkar","seed":0,)") +
             kDemoSettings + R"(,"run":{"posts":[],"seed":0,"starts":2,"waves":1},"records":{"units":[]}})" +
             "\n"},
        {"a capital .KXX is a map, a folder linking to itself is walked once",
         "--mode-roll demo-mode --players 1",
         [&](const std::string& data) {
             put_map(data + "maps/B.KXX");
             // The link leads from maps/loop back to maps, so a walk that followed it each time
             // would go on through loop/loop without end.
             ASSERT_EQ(::symlink(".", (data + "maps/loop").c_str()), 0);
             // A file with another extension lies beside the map and must not be taken for one.
             ASSERT_TRUE(plat::write_file_atomic(data + "maps/notes.txt", "not a map", nullptr));
         },
         0,
         std::string(R"({"mode":"demo-mode","version":"0.1","map":"{data}maps/B.KXX","players":1,)"
                     R"("race":"velkar","seed":0,)") +
             kDemoSettings + R"(,"run":{"posts":[],"seed":0,"starts":2,"waves":1},"records":{"units":[]}})" +
             "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the start of the array is the row's index, which works because c is a
        // reference into it. The second row runs as roll-1, in a data folder where no other row's
        // maps can be found.
        const std::string name = "roll-" + std::to_string(&c - cases);
        const RollRun     run  = roll(name, c.words, c.prepare);
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        // The whole output is compared, so one stray byte on standard output fails the row.
        // folder() ends in "/", which is why the expected lines write "{data}maps" without a slash
        // between.
        EXPECT_EQ(run.out, replaced(c.line, "{data}", folder(name)));
        // This holds for the failing rows too: their error is a member of the same JSON object.
        EXPECT_TRUE(is_json(name, run.out)) << run.out;
    }
}

TEST_F(ModeRollProgram, AnOutputThatCannotBeWrittenEndsWithThree) {
    const auto one_map = [&](const std::string& data) { put_map(data + "maps/fen.kxm"); };
    struct Case {
        const char* what;
        std::string out;
    };
    // The two paths fail at different moments: the first cannot be opened at all, while /dev/full
    // opens and then refuses every write for lack of space.
    const Case cases[] = {
        {"a folder that is not there", tmp_ / "no-such-folder/roll.json"},
        {"a device that takes no bytes", "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "out-" + std::to_string(&c - cases);
        const RollRun     run  = roll(name, "--mode-roll demo-mode " + in_quotes(c.out), one_map);
        EXPECT_EQ(run.code, 3) << run.err;
        // With an output file named, the line must not turn up on standard output instead when the
        // file fails.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("the mode roll could not be written to " + c.out), std::string::npos)
            << run.err;
    }
    // The program must not have made the missing folder in order to write after all.
    EXPECT_FALSE(plat::file_exists(tmp_ / "no-such-folder/roll.json"));
    // Standard output that takes nothing is no success either.
    const RollRun run = roll("out-stdout", "--mode-roll demo-mode", one_map, "/dev/full");
    // The shell opens /dev/full without trouble, so the program starts normally and meets the
    // failure only when its bytes are written out.
    EXPECT_EQ(run.code, 3) << run.err;
}

TEST_F(ModeRollProgram, TheSameWordsInTwoProcessesWriteTheSameFile) {
    // The map's file name holds a space and parentheses, which the shell would take apart without
    // the quotes. These options come after the output path in the commands below.
    const std::string words = "--map " + in_quotes(install_ + "/maps/demo/(2)Fen Crossing.kxm") +
                              " --race skor --players 3 --mode-settings waves=5 --mode-seed 9";
    const std::string first  = tmp_ / "first.json";
    const std::string second = tmp_ / "second.json";
    // The two runs use different data folders and output files, so equal bytes also show that
    // neither path finds its way into the line.
    const RollRun     a      = roll("same-a", "--mode-roll demo-mode " + in_quotes(first) + " " + words);
    const RollRun     b      = roll("same-b", "--mode-roll demo-mode " + in_quotes(second) + " " + words);
    EXPECT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(b.code, 0) << b.err;
    // cmp answers 0 only when both files can be read and are the same, so a missing file fails
    // here as well.
    EXPECT_EQ(std::system(("cmp -s " + in_quotes(first) + " " + in_quotes(second)).c_str()), 0);
    const std::string line = read_text(first);
    // Both files are known to be equal by now, so one is checked in full. Three players on two
    // starts still give one post. The race named on the command line is the computer's too, and
    // seed 9 and waves 5 must appear in the head of the line and again in the run.
    EXPECT_EQ(
        line,
        R"({"mode":"demo-mode","version":"0.1","map":")" + install_ +
            R"(/maps/demo/(2)Fen Crossing.kxm","players":3,"race":"skor","seed":9,)"
            R"("settings":{"difficulty":"normal","guards":true,"waves":5,"kinds":[],"roll":0},)"
            R"("run":{"enemy":1,"posts":[{"at":[1664,1664],"player":1,"race":"skor","walk":56}],"seed":9,)"
            R"("starts":2,"waves":5},"records":{"units":{"gen_guard_1":{"base":"mode_guard","hit_points":40}}}})"
            "\n");
    EXPECT_TRUE(is_json("same", line)) << line;
    // The roll's logs went into its own folder of the data folder.
    EXPECT_NE(
        read_text(folder("same-a") + "mode-roll/vantrell_startup.log").find("the program ended, code 0"),
        std::string::npos);
}

}  // namespace
