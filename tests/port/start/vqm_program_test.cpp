// The program given a .vqm map, as a player starts one: the file layer opens the container before anything
// else, so each of the fixture's broken maps is refused with the container's own reason on one line (and in
// the vqm log), and the map that opens is compiled into the data folder's cache and played, to its frame cap
// or, as the demo map in a game of a mode, mutators and handicaps, to its end and again from its replay.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_vqm_convert.h"
#include "tests/support/data_folder.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_vqm.h"
#include "tools/fixture/fixture_zip.h"

namespace {

class VqmProgram : public test_support::ModProgramStage {
protected:
    // A .vqm of the map.json alone, in the test's folder.
    std::string put_map(const std::string& name, const std::string& json) {
        const std::string          path = tmp_ / name;
        const std::vector<uint8_t> bytes =
            fixture::write_zip({{"map.json", std::vector<uint8_t>(json.begin(), json.end())}});
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        return path;
    }
    // The program as a tool, its standard output in `out` and its standard error in `err`, with a data
    // folder of its own; with the stage's install, or with none to find (no --install-folder, an empty
    // VANTRELL_GAME and no settings).
    int run_tool(const std::string& name, bool install, const std::string& options, std::string* out,
                 std::string* err) {
        const std::string data = tmp_ / (name + "/");
        EXPECT_TRUE(plat::create_directories(data));
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_GAME= VANTRELL_WINDOW=hidden " +
            in_quotes(VANTRELL_PROGRAM) + " --data " + in_quotes(data) +
            (install ? " --install classic --install-folder " + in_quotes(install_ + "/") : std::string()) +
            " " + options + " > " + in_quotes(tmp_ / (name + ".out")) + " 2> " +
            in_quotes(tmp_ / (name + ".err"));
        const int code = std::system(command.c_str());
        *out           = read_text(tmp_ / (name + ".out"));
        *err           = read_text(tmp_ / (name + ".err"));
        return WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    int run_split(const std::string& name, const std::string& options, std::string* out, std::string* err) {
        return run_tool(name, true, options, out, err);
    }
    int run_without_install(const std::string& name, const std::string& options, std::string* out,
                            std::string* err) {
        return run_tool(name, false, options, out, err);
    }
};

// A 128 by 128 map of one human with its start location, in the install's own names, and its tiles left to
// tile 0 (one warning).
const char* const kNamedMap = R"({"format": "vantrell-map", "version": 1, "size": [128, 128],
  "players": [{"slot": "human", "race": "velkar"}],
  "units": [{"type": "start_location", "owner": 0, "x": 64, "y": 64},
            {"type": "velkar_labourer", "owner": 0, "x": 96, "y": 64}]})";

TEST_F(VqmProgram, EachBrokenContainerIsRefusedWithItsReasonAndTheSoundOnePlays) {
    const std::string maps = tmp_ / "maps";
    ASSERT_EQ(std::system(
                  (std::string(VANTRELL_FIXTURE_TOOL) + " vqm " + in_quotes(maps) + " > /dev/null").c_str()),
              0);
    for (const fixture::VqmFixtureMap& map : fixture::vqm_fixture_maps()) {
        const std::string path = plat::join_path(maps, map.name);
        const std::string run  = map.name.substr(0, map.name.size() - 4);
        std::string       out;
        const int         code =
            run_program(run, "--map " + in_quotes(path) + " --ums --seed 3 --record 24", "", &out);
        if (map.refusal.empty()) {
            EXPECT_EQ(code, 0) << map.name << ":\n" << out;
            EXPECT_NE(out.find("the frame cap was reached at frame 24"), std::string::npos) << out;
            const std::string log = read_text(tmp_ / (run + "/vantrell_vqm.log"));
            EXPECT_EQ(log.rfind("vqm: " + path + " -> " + (tmp_ / (run + "/cache/vqm/" + run + "-")), 0), 0u)
                << log;
            EXPECT_NE(log.find(" bytes of map, 1 other files\n"), std::string::npos) << log;
            continue;
        }
        ASSERT_TRUE(WIFEXITED(code)) << map.name;
        EXPECT_EQ(WEXITSTATUS(code), 1) << map.name << ":\n" << out;
        const std::string reason = path + ": " + map.refusal;
        const size_t      at     = out.find("vantrell: " + reason);
        ASSERT_NE(at, std::string::npos) << map.name << ":\n" << out;
        EXPECT_EQ(at == 0 || out[at - 1] == '\n', true) << "the reason starts its line:\n" << out;
        const std::string line = out.substr(at, out.find('\n', at) - at);
        // The parser's message follows its lead on the same line.
        if (map.refusal.back() == ' ') {
            EXPECT_GT(line.size(), ("vantrell: " + reason).size()) << line;
        } else {
            EXPECT_EQ(line, "vantrell: " + reason);
        }
        EXPECT_EQ(read_text(tmp_ / (run + "/vantrell_vqm.log")), "vqm: " + line.substr(10) + "\n")
            << map.name;
    }
}

// --vqm-compile as a process: the scenario it writes is the converter's, and a map that fails, an output
// that cannot be written or a wrong number of words end with code 1.
TEST_F(VqmProgram, TheCompileToolWritesTheScenarioOrEndsWithOne) {
    const std::string maps = tmp_ / "maps";
    ASSERT_EQ(std::system(
                  (std::string(VANTRELL_FIXTURE_TOOL) + " vqm " + in_quotes(maps) + " > /dev/null").c_str()),
              0);
    const std::string    small = plat::join_path(maps, "small.vqm");
    std::vector<uint8_t> expected;
    PortVqmMap           map;
    std::string          error;
    ASSERT_TRUE(vqm_convert_file(small, expected, map, error)) << error;
    std::string       out;
    const std::string chk = tmp_ / "small.chk";
    const int         code =
        run_program("compile", "--vqm-compile " + in_quotes(small) + " " + in_quotes(chk), "", &out);
    ASSERT_TRUE(WIFEXITED(code));
    EXPECT_EQ(WEXITSTATUS(code), 0) << out;
    std::vector<uint8_t> written;
    ASSERT_TRUE(plat::read_file(chk, written));
    EXPECT_EQ(written, expected);

    const std::string broken = plat::join_path(maps, "broken-not-a-zip.vqm");
    const struct {
        std::string words;
        std::string says;
    } failures[] = {
        {in_quotes(broken) + " " + in_quotes(tmp_ / "broken.chk"), broken + ": not a zip\n"},
        {in_quotes(small) + " " + in_quotes(tmp_ / "no/folder/small.chk"), "no/folder/small.chk"},
        {in_quotes(small) + " /dev/full", "/dev/full: "},
        {in_quotes(small), "--vqm-compile takes a .vqm map"},
    };
    for (const auto& failure : failures) {
        const int failed = run_program("compile", "--vqm-compile " + failure.words, "", &out);
        ASSERT_TRUE(WIFEXITED(failed)) << failure.words;
        EXPECT_EQ(WEXITSTATUS(failed), 1) << failure.words << ":\n" << out;
        EXPECT_NE(out.find(failure.says), std::string::npos) << out;
    }
    EXPECT_FALSE(plat::file_exists(tmp_ / "broken.chk"));
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "the device was written into, never renamed over";
}

// --vqm-check as a process: its lines on standard output or in the report, its code, nothing on standard
// error but a misuse, nothing written but the report and its log line.
TEST_F(VqmProgram, TheCheckerPrintsItsVerdictAndEndsWithItsCode) {
    const std::string maps = tmp_ / "maps";
    ASSERT_EQ(std::system(
                  (std::string(VANTRELL_FIXTURE_TOOL) + " vqm " + in_quotes(maps) + " > /dev/null").c_str()),
              0);
    const std::string named = put_map("Named.vqm", kNamedMap);
    const std::string wide =
        put_map("Wide.vqm", R"({"format": "vantrell-map", "version": 1, "size": [1025, 16]})");
    const std::string report = tmp_ / "report.txt";
    const struct {
        std::string words;
        int         code;
        std::string out;
        std::string err;
    } cases[] = {
        {in_quotes(named), 0,
         "warning: the tiles layer has 0 tiles where the map has 16384; the rest are tile 0\n"
         "plays: 0 errors, 1 warning\n",
         ""},
        {in_quotes(wide), 1,
         "error: the map is 1025 by 16 tiles; Vantrell plays 1 to 1024 tiles a side\nrefused: 1 error, 0 "
         "warnings\n",
         ""},
        {in_quotes(maps + "/broken-not-a-zip.vqm"), 2, "error: not a zip\nrefused: 1 error, 0 warnings\n",
         ""},
        {in_quotes(tmp_ / "none.vqm"), 2, "error: cannot open the file\nrefused: 1 error, 0 warnings\n", ""},
        // A report: the lines go there, and none to standard output.
        {in_quotes(named) + " " + in_quotes(report), 0, "", ""},
        {in_quotes(named) + " " + in_quotes(tmp_ / "no/folder/report.txt"), 2, "", ""},
        {in_quotes(named) + " /dev/full", 2, "", ""},
        {in_quotes(named) + " " + in_quotes(report) + " more", 2, "",
         "vantrell: --vqm-check takes a .vqm map and, if wanted, a report file\n"},
    };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::string out;
        std::string err;
        EXPECT_EQ(run_split("check", "--vqm-check " + c.words, &out, &err), c.code);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        runs += c.err.empty() && c.words.find("/dev/full") == std::string::npos &&
                        c.words.find("no/folder") == std::string::npos
                    ? 1
                    : 0;
    }
    EXPECT_EQ(read_text(report),
              "warning: the tiles layer has 0 tiles where the map has 16384; the rest are tile 0\n"
              "plays: 0 errors, 1 warning\n");
    EXPECT_FALSE(plat::directory_exists(tmp_ / "no"));
    // Every run that printed its verdict appended its line; nothing else is in the data folder but its mods.
    const std::string log   = read_text(tmp_ / "check/vantrell_vqm.log");
    size_t            lines = 0;
    for (size_t at = log.find("vqm: check "); at != std::string::npos; at = log.find("vqm: check ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<size_t>(runs)) << log;
    EXPECT_NE(log.find("vqm: check " + named + ": 0 errors, 1 warnings\n"), std::string::npos) << log;
    EXPECT_NE(log.find("vqm: check " + wide + ": 1 errors, 0 warnings\n"), std::string::npos) << log;
    EXPECT_EQ(test_support::entries_below(tmp_ / "check"), std::vector<std::string>{"vantrell_vqm.log"});
    EXPECT_FALSE(plat::file_exists(tmp_ / "Named.kxx"));
}

// Without an install the names a map gives its units by cannot be read: one error says so, in place of an
// "unknown unit" for each; the compile tool, with no install, fails on the first such name.
TEST_F(VqmProgram, WithoutAnInstallTheCheckerSaysSoOnce) {
    const std::string named = put_map("Named.vqm", kNamedMap);
    std::string       out;
    std::string       err;
    EXPECT_EQ(run_without_install("bare", "--vqm-check " + in_quotes(named), &out, &err), 1);
    EXPECT_EQ(out,
              "error: no install is found, so unit, tech and upgrade names cannot be read\n"
              "refused: 1 error, 0 warnings\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_text(tmp_ / "bare/vantrell_vqm.log"), "vqm: check " + named + ": 1 errors, 0 warnings\n");
    EXPECT_EQ(run_without_install("bare-compile",
                                  "--vqm-compile " + in_quotes(named) + " " + in_quotes(tmp_ / "bare.chk"),
                                  &out, &err),
              1);
    EXPECT_EQ(err, named + ": unknown unit velkar_labourer\n");
    EXPECT_FALSE(plat::file_exists(tmp_ / "bare.chk"));
}

// The compile tool reads the install's names first, so a map naming its units by word compiles to the
// scenario the checker passes.
TEST_F(VqmProgram, TheCompileToolReadsTheInstallsNames) {
    const std::string named = put_map("Named.vqm", kNamedMap);
    const std::string chk   = tmp_ / "named.chk";
    std::string       out;
    std::string       err;
    EXPECT_EQ(run_split("named", "--vqm-compile " + in_quotes(named) + " " + in_quotes(chk), &out, &err), 0)
        << err;
    std::vector<uint8_t> written;
    ASSERT_TRUE(plat::read_file(chk, written));
    // The worker's record: the Velkar worker is type 7 in the install's tables.
    const std::string bytes(written.begin(), written.end());
    const size_t      unit = bytes.find("UNIT");
    ASSERT_NE(unit, std::string::npos);
    ASSERT_GE(bytes.size(), unit + 8 + 72);
    EXPECT_EQ(static_cast<uint8_t>(bytes[unit + 8 + 8]), 214);
    EXPECT_EQ(static_cast<uint8_t>(bytes[unit + 8 + 36 + 8]), 7);
}

// Every .vqm the fixture writes, checked and played: the one that plays passes the check, and each refused
// one is refused by the check with the reason the game logs.
TEST_F(VqmProgram, TheCheckerAgreesWithTheGameOnEveryFixtureMap) {
    const std::string maps = tmp_ / "maps";
    ASSERT_EQ(std::system(
                  (std::string(VANTRELL_FIXTURE_TOOL) + " vqm " + in_quotes(maps) + " > /dev/null").c_str()),
              0);
    std::vector<std::string> paths;
    for (const fixture::VqmFixtureMap& map : fixture::vqm_fixture_maps()) {
        paths.push_back(plat::join_path(maps, map.name));
    }
    paths.push_back(put_map("Unknown.vqm", R"({"format": "vantrell-map", "version": 1, "size": [16, 16],
      "players": [{"slot": "human"}], "units": [{"type": "reed_walker", "x": 16, "y": 16}]})"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string out;
        std::string err;
        const int   checked = run_split("agree-check", "--vqm-check " + in_quotes(path), &out, &err);
        std::string played;
        const int code = run_program("agree-play", "--map " + in_quotes(path) + " --ums --seed 3 --record 24",
                                     "", &played);
        const std::string log = read_text(tmp_ / "agree-play/vantrell_vqm.log");
        ::unlink((tmp_ / "agree-play/vantrell_vqm.log").c_str());
        if (code == 0) {
            EXPECT_EQ(checked, 0) << out;
            EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1).rfind("plays: 0 errors, ", 0), 0u)
                << out;
            continue;
        }
        EXPECT_NE(checked, 0) << out;
        const std::string said = "vqm: " + path + ": ";
        ASSERT_EQ(log.rfind(said, 0), 0u) << log;
        const std::string reason = log.substr(said.size(), log.find('\n') - said.size());
        EXPECT_EQ(out, "error: " + reason + "\nrefused: 1 error, 0 warnings\n") << log;
    }
}

// The cache under a mod: a game with another mod's data loaded compiles the map into a cache file of its
// own beside the plain one, and each is reused by the next game of its kind.
TEST_F(VqmProgram, AnotherModCompilesIntoACacheFileOfItsOwn) {
    const std::string maps = tmp_ / "maps";
    ASSERT_EQ(std::system(
                  (std::string(VANTRELL_FIXTURE_TOOL) + " vqm " + in_quotes(maps) + " > /dev/null").c_str()),
              0);
    const std::string small = plat::join_path(maps, "small.vqm");
    const std::string game  = "--map " + in_quotes(small) + " --ums --seed 3 --record 24";
    const struct {
        std::string mod;
        size_t      files;     // in the cache folder after the game
        size_t      compiles;  // "->" lines in the log after it
    } runs[] = {{"", 1, 1}, {"demo-mod", 2, 2}, {"", 2, 2}, {"demo-mod", 2, 2}, {"weir-relief", 3, 3}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.mod);
        std::string out;
        const int code = run_program("modded", game + (run.mod.empty() ? "" : " --mod " + run.mod), "", &out);
        EXPECT_EQ(code, 0) << out;
        EXPECT_EQ(test_support::entries_below(tmp_ / "modded/cache/vqm").size(), run.files);
        const std::string log      = read_text(tmp_ / "modded/vantrell_vqm.log");
        size_t            compiles = 0;
        for (size_t at = log.find(" -> "); at != std::string::npos; at = log.find(" -> ", at + 1)) {
            ++compiles;
        }
        EXPECT_EQ(compiles, run.compiles) << log;
    }
}

// The demo map as a .vqm is the same game as the .kxm: every frame's state hash agrees.
TEST_F(VqmProgram, TheDemoMapsVqmPlaysTheKxmsGameFrameForFrame) {
    const std::string maps = tmp_ / "maps";
    ASSERT_EQ(std::system(
                  (std::string(VANTRELL_FIXTURE_TOOL) + " vqm " + in_quotes(maps) + " > /dev/null").c_str()),
              0);
    const struct {
        std::string name;
        std::string map;
    } games[] = {{"kxm", install_ + "/maps/demo/(2)Fen Crossing.kxm"},
                 {"vqm", plat::join_path(maps, fixture::kDemoVqmName)}};
    std::string hashes[2];
    for (int i = 0; i < 2; ++i) {
        std::string       out;
        const std::string file = tmp_ / (games[i].name + ".hashes");
        const int         code = run_program(games[i].name,
                                             "--map " + in_quotes(games[i].map) +
                                                 " --ums --seed 3 --record 1500 --state-hashes " + in_quotes(file),
                                             "", &out);
        EXPECT_EQ(code, 0) << out;
        hashes[i] = read_text(file);
    }
    EXPECT_NE(read_text(tmp_ / "vqm/vantrell_vqm.log").find(" -> "), std::string::npos)
        << "the .vqm was compiled";
    size_t frames = 0;
    for (const char c : hashes[0]) {
        frames += c == '\n' ? 1 : 0;
    }
    EXPECT_GE(frames, 1500u);
    EXPECT_TRUE(hashes[0] == hashes[1])
        << "the games part at byte "
        << std::mismatch(hashes[0].begin(), hashes[0].end(), hashes[1].begin(), hashes[1].end()).first -
               hashes[0].begin();
}

// The demo map's .vqm in a game of a mode, mutators and handicaps with its replay kept: the map is compiled,
// each choice is taken and logged, the game plays to its end by the map's rules, the .kxm under the same
// choices plays the same game, and the replay in another process gives every frame's state hash again.
TEST_F(VqmProgram, TheDemoVqmPlaysAModeWithMutatorsAndHandicapsToItsEndAndItsReplayAgain) {
    const std::string maps = tmp_ / "maps";
    ASSERT_EQ(std::system(
                  (std::string(VANTRELL_FIXTURE_TOOL) + " vqm " + in_quotes(maps) + " > /dev/null").c_str()),
              0);
    const std::string vqm    = plat::join_path(maps, fixture::kDemoVqmName);
    const std::string replay = tmp_ / "game.rep";
    const std::string choices =
        " --ums --seed 3 --mode demo-mode --mutators minerals=200,build=50 "
        "--handicaps 100,80 --record 30000";
    const struct {
        std::string name;
        std::string map;
        std::string replay;  // where the replay is copied; empty: nowhere
    } games[] = {{"game", vqm, replay}, {"kxm", install_ + "/maps/demo/(2)Fen Crossing.kxm", ""}};
    for (const auto& g : games) {
        SCOPED_TRACE(g.name);
        std::string out;
        const int   code = run_program(g.name,
                                       "--map " + in_quotes(g.map) + choices +
                                           (g.replay.empty() ? "" : "," + in_quotes(g.replay)) +
                                           " --state-hashes " + in_quotes(tmp_ / (g.name + ".hashes")),
                                       "", &out);
        ASSERT_TRUE(WIFEXITED(code));
        ASSERT_EQ(WEXITSTATUS(code), 0) << out;
        EXPECT_NE(out.find("the game ended at frame "), std::string::npos) << "ends by the map's rules:\n"
                                                                           << out;
        EXPECT_EQ(out.find("the frame cap was reached"), std::string::npos) << out;
        EXPECT_NE(out.find("): victory, "), std::string::npos) << out;
        EXPECT_NE(out.find("): defeat, "), std::string::npos) << out;
        const std::string mods = mods_log(g.name);
        EXPECT_NE(mods.find("modes: the game plays demo-mode, seed 3, settings "), std::string::npos) << mods;
        EXPECT_NE(mods.find("modes: demo-mode loaded, "), std::string::npos) << mods;
        EXPECT_EQ(read_text(tmp_ / (g.name + "/vantrell_mutators.log")),
                  "--mutators minerals=200,build=50: mineral fields \u00d72, build time \u00d70.5\n"
                  "a game new: mineral fields \u00d72, build time \u00d70.5\n"
                  "the map loaded: times at 50%, tech 0, fog 0\n");
        const std::string handicaps = read_text(tmp_ / (g.name + "/vantrell_handicap.log"));
        EXPECT_EQ(handicaps.rfind("slot 1 (", 0), 0u) << handicaps;
        EXPECT_NE(handicaps.find("): 80%\na game new, with handicaps\n"), std::string::npos) << handicaps;
    }
    const std::string log = read_text(tmp_ / "game/vantrell_vqm.log");
    EXPECT_EQ(log.rfind("vqm: " + vqm + " -> " + (tmp_ / "game/cache/vqm/(2)Fen Crossing-"), 0), 0u) << log;
    EXPECT_FALSE(plat::file_exists(tmp_ / "kxm/vantrell_vqm.log"));
    const std::string played = hashes("game");
    ASSERT_FALSE(played.empty());
    EXPECT_TRUE(played == hashes("kxm"))
        << "the .vqm and the .kxm part at byte "
        << std::mismatch(played.begin(), played.end(), hashes("kxm").begin(), hashes("kxm").end()).first -
               played.begin();
    std::string classic_out;
    ASSERT_EQ(run_program("classic",
                          "--map " + in_quotes(vqm) + " --ums --seed 3 --record 30000 --state-hashes " +
                              in_quotes(tmp_ / "classic.hashes"),
                          "", &classic_out),
              0)
        << classic_out;
    EXPECT_NE(hashes("classic"), played) << "the mode, mutators and handicaps changed nothing";

    // Played back with a data folder that never saw the map: the replay carries the game.
    std::string out;
    const int   code = run_program(
          "replay", "--replay " + in_quotes(replay) + " --state-hashes " + in_quotes(tmp_ / "replay.hashes"),
          "", &out);
    ASSERT_TRUE(WIFEXITED(code));
    ASSERT_EQ(WEXITSTATUS(code), 0) << out;
    EXPECT_EQ(out.find("differ"), std::string::npos) << out;
    const size_t verdict = out.find("replay check: ");
    ASSERT_NE(verdict, std::string::npos) << out;
    const std::string line  = out.substr(verdict, out.find('\n', verdict) - verdict);
    unsigned          equal = 0, of = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "replay check: %u of %u ", &equal, &of), 2) << line;
    EXPECT_GT(of, 0u) << line;
    EXPECT_EQ(equal, of) << line;
    EXPECT_TRUE(hashes("replay") == played) << "the replay gave other state hashes";
    EXPECT_NE(read_text(tmp_ / "replay/vantrell_mutators.log")
                  .find("a game played back or loaded: mineral fields \u00d72, build time \u00d70.5\n"),
              std::string::npos);
    EXPECT_NE(read_text(tmp_ / "replay/vantrell_handicap.log").find("): 80%\na game played back or loaded"),
              std::string::npos);
    EXPECT_NE(mods_log("replay").find("modes: the game plays demo-mode, seed 3, settings "),
              std::string::npos);
}

}  // namespace
