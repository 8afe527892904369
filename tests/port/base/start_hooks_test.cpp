// The start's side in port/base: the folders below the program's start tell it their start-up log lines and
// the program's end through events, and find the data folder through its table. The start listens and fills
// it before main, so every test and program has them; an empty table answers plainly instead of calling
// through a null pointer, and a line nobody hears goes nowhere.
#include "port/base/port_start_hooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/data_folder.h"

namespace {

TEST(StartHooks, TheStartListensAndFillsTheTableBeforeMain) {
    EXPECT_NE(startup_line_noted.listener_at(StartupLineNotedPlace::start_log), nullptr);
    EXPECT_NE(program_end_reached.listener_at(ProgramEndReachedPlace::start_log), nullptr);
    EXPECT_NE(startup_step_logged.listener_at(StartupStepLoggedPlace::start_log), nullptr);
    EXPECT_NE(first_frame_shown.listener_at(FirstFrameShownPlace::start_log), nullptr);
    EXPECT_NE(start_failed.listener_at(StartFailedPlace::start_log), nullptr);
    EXPECT_NE(start_hooks.data_folder, nullptr);
    EXPECT_NE(start_hooks.data_path, nullptr);
    EXPECT_NE(start_hooks.program_file_path, nullptr);
}

TEST(StartHooks, TheDataFolderAndItsFilesAreTheStartsOwn) {
    test_support::TestDataFolder folder;
    EXPECT_EQ(get_data_folder(), folder.path());
    EXPECT_EQ(data_path("vantrell_errors.log"), folder / "vantrell_errors.log");
    EXPECT_FALSE(startup_log_opened()) << "a test of a part opens no start-up log";
}

TEST(StartHooks, ALineAndTheEndAreHeardInTheStartLogsPlaceWithWhatWasTold) {
    struct Heard {
        std::vector<std::string> lines;
        std::vector<int>         codes;
    } heard;
    void* const line_context = startup_line_noted.context_at(StartupLineNotedPlace::start_log);
    void* const end_context  = program_end_reached.context_at(ProgramEndReachedPlace::start_log);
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
    for (const auto& c : cases) {
        startup_log_line(c.step, c.text);
        log_program_end(c.code);
    }
    startup_line_noted.listen(StartupLineNotedPlace::start_log, nullptr);
    program_end_reached.listen(ProgramEndReachedPlace::start_log, nullptr);
    startup_log_line("step", "a line with nowhere to go");
    log_program_end(0);
    startup_line_noted.listen(StartupLineNotedPlace::start_log, line_heard, line_context);
    program_end_reached.listen(ProgramEndReachedPlace::start_log, end_heard, end_context);
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"settings: kept", "crash report: ", ": a line of no step"}));
    EXPECT_EQ(heard.codes, (std::vector<int>{0, 3, -1}));
}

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

TEST(StartHooks, AnEmptyTableAnswersPlainly) {
    const StartHooks filled  = start_hooks;
    start_hooks              = {};
    const std::string folder = get_data_folder();
    const std::string path   = data_path("maps/replays");
    const std::string file   = program_file_path("data/huds");
    const bool        opened = startup_log_opened();
    start_hooks              = filled;
    EXPECT_EQ(folder, "");
    EXPECT_EQ(path, "maps/replays");
    EXPECT_EQ(file, "data/huds");
    EXPECT_FALSE(opened);
}

}  // namespace
