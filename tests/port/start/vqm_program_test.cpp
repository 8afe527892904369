// The program given a .vqm map, as a player starts one: the file layer opens the container before anything
// else, so each of the fixture's broken maps is refused with the container's own reason on one line (and in
// the vqm log), and the map that opens is compiled into the data folder's cache and played to its frame cap.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_vqm_convert.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_vqm.h"

namespace {

class VqmProgram : public test_support::ModProgramStage {};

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
            EXPECT_EQ(log.rfind("vqm: " + path + " -> " + (tmp_ / (run + "/cache/vqm/small-")), 0), 0u)
                << log;
            EXPECT_NE(log.find(" bytes of map, 1 other files\n"), std::string::npos) << log;
            continue;
        }
        EXPECT_NE(code, 0) << map.name << ":\n" << out;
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

}  // namespace
