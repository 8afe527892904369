// The engine's start against a synthetic classic install: the real program on a data folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "port/start/port_startup_log.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_shell.h"

namespace {

struct StartRun {
    int         code = -1;
    std::string log;
    std::string output;
};

StartRun start_on(const test_support::TempFolder& tmp, const fixture::ClassicInstall& install,
                  const std::string& words, const std::string& environment = "") {
    const std::string folder = tmp.path() + "install/";
    std::string       error;
    EXPECT_TRUE(fixture::write_classic_install(folder, install, &error)) << error;
    const std::string data = tmp.path() + "data/";
    const std::string out  = tmp.path() + "out.txt";
    const std::string line = "env -u VANTRELL_TEST_STARTUP " + environment +
                             " VANTRELL_QUIET=1 VANTRELL_GAME=" + folder + " " + VANTRELL_PROGRAM +
                             " --data " + data + " " + words + " > '" + out + "' 2>&1";
    const int status = std::system(line.c_str());
    StartRun  r;
    r.code   = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.log    = read_text_file(data + "vantrell_startup.log");
    r.output = read_text_file(out);
    return r;
}

TEST(EngineStart, OpensTheArchivesChecksTheVersionAndReadsLibraryAndFonts) {
    test_support::TempFolder tmp;
    // Without a video driver the game window cannot open: the start ends there, after the engine's steps.
    const StartRun r = start_on(tmp, fixture::demo_install(), "nos c", "SDL_VIDEODRIVER=none-such");
    EXPECT_EQ(r.code, 1) << r.output;
    for (const std::string& step :
         {"] Local.dll: " + tmp.path() + "install/local.dll",
          "] archives: " + tmp.path() +
              "install/MarrDat.mpq; ridov_or.oza open; "
              "Ashen Rim open; CD archive none",
          std::string("] fonts: the menus' set read"), std::string("] window: CreateWindowEx gave no window"),
          std::string("] failed: 1.17's error: the game window could not be opened")}) {
        EXPECT_NE(r.log.find(step), std::string::npos) << step << "\n" << r.log;
    }
    // The summary of the game data names only what was read: the map data and the game templates (the demo
    // install carries its templates.lst) are read.
    EXPECT_EQ(r.log.find("] map data: not read"), std::string::npos) << r.log;
    const size_t summary = r.log.find("] game data: read: ");
    ASSERT_NE(summary, std::string::npos) << r.log;
    const std::string line = r.log.substr(summary, r.log.find('\n', summary) - summary);
    EXPECT_NE(line.find("the map data"), std::string::npos) << line;
    EXPECT_EQ(line.find("dialogs"), std::string::npos) << line;
    EXPECT_NE(line.find("the game templates"), std::string::npos) << line;
    EXPECT_NE(line.find("fonts"), std::string::npos) << line;
    EXPECT_EQ(r.output.find("CreateWindowEx"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the game window could not be opened"), std::string::npos) << r.output;
    EXPECT_LT(r.log.find("] Local.dll: "), r.log.find("] archives: "));
    EXPECT_LT(r.log.find("] archives: "), r.log.find("] fonts: "));
}

TEST(EngineStart, WithAVideoDriverTheWindowOpensAndVideoStarts) {
    test_support::TempFolder tmp;
    // No display: SDL's offscreen driver. The demo install carries no menus, so the start ends at the title
    // screen's missing dialog, after the window and video steps.
    const StartRun r =
        start_on(tmp, fixture::demo_install(), "", "-u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_WINDOW");
    EXPECT_EQ(r.code, 1) << r.output;
    for (const std::string& step :
         {std::string("] window: made, shown at video set-up, 640x480, on the offscreen video driver"),
          std::string("] displays: 1, the video driver offscreen"), std::string("] display 1: "),
          std::string("] window: created"), std::string("] video and sound: started")}) {
        EXPECT_NE(r.log.find(step), std::string::npos) << step << "\n" << r.log;
    }
    EXPECT_NE(r.output.find("rez\\titledlg.bin"), std::string::npos) << r.output;
}

TEST(EngineStart, ADisplayThatDoesNotAnswerIsNamedAndTheWindowGoesOffscreen) {
    test_support::TempFolder tmp;
    // No server listens on so high a display number: SDL falls back to its offscreen driver, asked again a
    // few times first, and the log says which display failed rather than leaving the user to guess.
    const StartRun r = start_on(tmp, fixture::demo_install(), "",
                                "-u WAYLAND_DISPLAY -u VANTRELL_WINDOW -u SDL_VIDEODRIVER DISPLAY=:64999");
    EXPECT_EQ(r.code, 1) << r.output;
    for (const std::string& step :
         {std::string("] window: made, shown at video set-up, 640x480, on the offscreen video driver"),
          std::string("] window: the display :64999 did not answer; the window is shown nowhere"),
          std::string("] displays: 1, the video driver offscreen")}) {
        EXPECT_NE(r.log.find(step), std::string::npos) << step << "\n" << r.log;
    }
    // Without a display asked for, the offscreen driver is the choice and nothing failed.
    const StartRun quiet =
        start_on(tmp, fixture::demo_install(), "", "-u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_WINDOW");
    EXPECT_EQ(quiet.log.find("did not answer"), std::string::npos) << quiet.log;
}

TEST(EngineStart, DataVersionFiles) {
    const struct {
        const char* text;
        bool        accepted;
        int         read;
    } cases[] = {{"17", false, 0}, {"0x11\n", true, 17}, {"021\r\n", true, 17}, {"16\x1a", false, 16}};
    for (const auto& c : cases) {
        test_support::TempFolder tmp;
        fixture::ClassicInstall  install = fixture::demo_install();
        for (auto& file : install.marrdat) {
            if (file.name == "rez\\DataVersion.txt") {
                file.data.assign(c.text, c.text + std::strlen(c.text));
            }
        }
        const StartRun r = start_on(tmp, install, "");
        EXPECT_EQ(r.code, 1);
        const bool refused =
            r.log.find("Invalid data file version number rez\\DataVersion.txt") != std::string::npos;
        EXPECT_EQ(refused, !c.accepted) << c.text << "\n" << r.log;
        if (refused) {
            EXPECT_NE(r.log.find("Datafile version: " + std::to_string(c.read)), std::string::npos) << r.log;
        } else {
            EXPECT_NE(r.log.find("] fonts: "), std::string::npos) << r.log;
        }
    }
}

TEST(EngineStart, WithoutTheLanguageLibraryTheBuiltInFilesStandIn) {
    test_support::TempFolder tmp;
    fixture::ClassicInstall  install;
    install.marrdat.push_back({"fixture\\archive.txt", {'M'}});
    install.skip_ashndat = true;
    install.skip_ridov   = true;
    fixture::add_shell_files(install, "17\n", false);
    const StartRun r = start_on(tmp, install, "");
    EXPECT_NE(r.log.find("] Local.dll: none loaded from " + tmp.path() +
                         "install/local.dll (error 126): Vantrell's own stands in"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("ridov_or.oza none; Ashen Rim none"), std::string::npos) << r.log;
}

}  // namespace
