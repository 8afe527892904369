// The start's side in port/base: the folders below the program's start tell it their start-up log lines and
// the program's end through events, and find the data folder and the program's files in the record of
// folders the start sets as it builds its launch set-up. The start listens before main, so every test and
// program has its listeners; a record no start-up has set answers plainly, and a line nobody hears goes
// nowhere.
#include "port/base/port_start_hooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// A listener that is not null at each start_log place shows that the start has filled it; nothing
// in this test registers one.
TEST(StartHooks, TheStartListensBeforeMainAndItsStartUpSetsTheFolders) {
    EXPECT_NE(startup_line_noted.listener_at(StartupLineNotedPlace::start_log), nullptr);
    EXPECT_NE(program_end_reached.listener_at(ProgramEndReachedPlace::start_log), nullptr);
    EXPECT_NE(startup_step_logged.listener_at(StartupStepLoggedPlace::start_log), nullptr);
    EXPECT_NE(first_frame_shown.listener_at(FirstFrameShownPlace::start_log), nullptr);
    EXPECT_NE(start_failed.listener_at(StartFailedPlace::start_log), nullptr);
    // The test program's data folder, set through the start's own start-up function.
    EXPECT_FALSE(start_folders().data_folder.empty());
    EXPECT_EQ(start_folders().program_folder, get_program_folder());
    // Empty in an ordinary run; when set, data_path puts it between the data folder and the file
    // name.
    EXPECT_EQ(start_folders().tool_folder, "");
}

TEST(StartHooks, TheDataFolderAndItsFilesAreTheStartsOwn) {
    test_support::TestDataFolder folder;
    EXPECT_EQ(get_data_folder(), folder.path());
    EXPECT_EQ(data_path("vantrell_errors.log"), folder / "vantrell_errors.log");
    EXPECT_FALSE(startup_log_opened()) << "a test of a part opens no start-up log";
}

// Borrows the start log's two places for listeners of its own, tells them three lines and three
// codes, and then gives the places back. The events have one listener per place, so the start's
// own hear nothing meanwhile.
TEST(StartHooks, ALineAndTheEndAreHeardInTheStartLogsPlaceWithWhatWasTold) {
    struct Heard {
        std::vector<std::string> lines;
        std::vector<int>         codes;
    } heard;
    // Both contexts have to be read before listen is called, since listen replaces them and
    // returns just the former listener.
    void* const line_context = startup_line_noted.context_at(StartupLineNotedPlace::start_log);
    void* const end_context  = program_end_reached.context_at(ProgramEndReachedPlace::start_log);
    // The lambda captures nothing; it reaches the vectors through the context pointer given as the
    // last argument.
    const auto  line_heard   = startup_line_noted.listen(
           StartupLineNotedPlace::start_log,
           [](const StartupLineNoted& e, void* c) {
            static_cast<Heard*>(c)->lines.push_back(std::string(e.step) + ": " + e.text);
        },
           &heard);
    const auto end_heard = program_end_reached.listen(
        ProgramEndReachedPlace::start_log,
        [](const ProgramEndReached& e, void* c) { static_cast<Heard*>(c)->codes.push_back(e.code); }, &heard);
    const struct {
        const char* step;
        const char* text;
        int         code;
    } cases[] = {{"settings", "kept", 0}, {"crash report", "", 3}, {"", "a line of no step", -1}};
    // Empty steps, empty texts and a negative code are passed on as they are.
    for (const auto& c : cases) {
        startup_log_line(c.step, c.text);
        log_program_end(c.code);
    }
    // A null listener empties the place. The two calls after it must do nothing, so heard stays at
    // three lines and three codes.
    startup_line_noted.listen(StartupLineNotedPlace::start_log, nullptr);
    program_end_reached.listen(ProgramEndReachedPlace::start_log, nullptr);
    startup_log_line("step", "a line with nowhere to go");
    log_program_end(0);
    // Puts back listener and context together. Other tests expect the start's listeners, and heard
    // ends with this test, so no place may still point to it.
    startup_line_noted.listen(StartupLineNotedPlace::start_log, line_heard, line_context);
    program_end_reached.listen(ProgramEndReachedPlace::start_log, end_heard, end_context);
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"settings: kept", "crash report: ", ": a line of no step"}));
    EXPECT_EQ(heard.codes, (std::vector<int>{0, 3, -1}));
}

// Formatting happens before the event is sent, so a listener gets the finished text.
TEST(StartHooks, AStepIsHeardFormattedAndCutToTheLogsLength) {
    std::vector<std::string> heard;
    void* const              step_context = startup_step_logged.context_at(StartupStepLoggedPlace::start_log);
    const auto               step_heard   = startup_step_logged.listen(
                        StartupStepLoggedPlace::start_log,
                        [](const StartupStepLogged& e, void* c) {
            static_cast<std::vector<std::string>*>(c)->push_back(std::string(e.step) + ": " + e.text);
        },
                        &heard);
    int         frames        = 0;
    void* const frame_context = first_frame_shown.context_at(FirstFrameShownPlace::start_log);
    const auto  frame_heard   = first_frame_shown.listen(
           FirstFrameShownPlace::start_log, [](const FirstFrameShown&, void* c) { ++*static_cast<int*>(c); },
           &frames);
    // Longer than a log text may be: of the 3000 letters 2047 arrive. The step is not part of that
    // length, as the listener adds "presenter: " itself.
    const std::string long_text(3000, 'w');
    log_startup_step("sound", "%d channels at %s", 8, "44 kHz");
    log_startup_step("presenter", "%s", long_text.c_str());
    startup_first_frame();
    startup_step_logged.listen(StartupStepLoggedPlace::start_log, step_heard, step_context);
    first_frame_shown.listen(FirstFrameShownPlace::start_log, frame_heard, frame_context);
    EXPECT_EQ(heard, (std::vector<std::string>{"sound: 8 channels at 44 kHz",
                                               "presenter: " + std::string(2047, 'w')}));
    EXPECT_EQ(frames, 1);
}

// The "threadsafe" style runs the statement in a newly started copy of the test program. The
// listener set there ends with that process, so nothing has to be put back. It returns normally,
// which shows that show_start_failure ends the process itself, with code 1.
TEST(StartHooksDeathTest, AFailedStartIsHeardAndEndsTheProcessWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start_failed.listen(StartFailedPlace::start_log, [](const StartFailed& e, void*) {
                std::fprintf(stderr, "heard %s: %s\n", e.step, e.text.c_str());
            });
            show_start_failure("data", "no %s in %s", "archive", "the install");
        },
        ::testing::ExitedWithCode(1), "heard data: no archive in the install");
}

// The record is shared by the whole process, so the answers are collected first and the record is
// restored before anything is checked. With no folder to put in front, a name comes back
// unchanged.
TEST(StartHooks, AnEmptyRecordAnswersPlainly) {
    const StartFolders set = start_folders();
    set_start_folders({});
    const std::string folder = get_data_folder();
    const std::string path   = data_path("maps/replays");
    const std::string file   = program_file_path("data/huds");
    const bool        opened = startup_log_opened();
    set_start_folders(set);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(path, "maps/replays");
    EXPECT_EQ(file, "data/huds");
    EXPECT_FALSE(opened);
}

TEST(StartHooks, AFileIsFoundInTheFoldersTheRecordHolds) {
    test_support::TempFolder tmp;
    // The slash at the end is needed, as the folders are joined to names by plain addition below.
    const std::string        program = tmp / "prog/";
    const std::string        data    = tmp / "data/";
    plat::create_directories(program + "Data/huds");
    plat::write_file_atomic(program + "Data/shipped.txt", "x");
    plat::write_file_atomic(program + "beside.txt", "x");
    const StartFolders set = start_folders();
    // data_path puts the name behind the data folder whether the file exists or not.
    // program_file_path looks in Data/ first, for folders such as huds as well as files, and
    // otherwise answers with the program folder. Backslashes become slashes, the tool folder
    // affects data_path alone, and a name of 300 characters comes back without any folder.
    struct Case {
        const char* tool;
        std::string name;
        std::string data_file;     // data_path's answer
        std::string program_file;  // program_file_path's answer
    };
    const Case cases[] = {
        {"", "settings.json", data + "settings.json", program + "settings.json"},
        {"", "huds", data + "huds", program + "Data/huds"},
        {"", "shipped.txt", data + "shipped.txt", program + "Data/shipped.txt"},
        {"", "beside.txt", data + "beside.txt", program + "beside.txt"},
        {"", "maps\\x.rep", data + "maps/x.rep", program + "maps/x.rep"},
        {"mod-check/", "x.log", data + "mod-check/x.log", program + "x.log"},
        {"", std::string(300, 'n'), std::string(300, 'n'), std::string(300, 'n')},
    };
    for (const Case& c : cases) {
        // Each case sets the record anew and restores it before its checks, so a failure leaves no
        // temp folder behind in it.
        set_start_folders({program, "Data/", data, c.tool});
        const std::string data_file    = data_path(c.name);
        const std::string program_file = program_file_path(c.name);
        set_start_folders(set);
        EXPECT_EQ(data_file, c.data_file) << c.name;
        EXPECT_EQ(program_file, c.program_file) << c.name;
    }
    // No line of the test creates this folder; the calls above did.
    EXPECT_TRUE(plat::directory_exists(data + "mod-check"))
        << "a check run's folder is made on its first file";
    EXPECT_EQ(get_data_folder(), set.data_folder);
}

}  // namespace
