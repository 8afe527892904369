/*
 * Checks how the program ends and what it reports about errors. Exit callbacks go into a list
 * shared by the whole process, which a walk empties newest first, handing each the exit code.
 * Where the process itself must end, the code runs in the child of a death test, and the parent
 * judges it by its exit code and its stderr. The later tests cover the texts of error codes,
 * bounded formatting and the error log, whose folder is also shared state and is reset at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/error_log.h"
#include "engine/base/exit_callbacks.h"
#include "engine/base/globals_map.h"
#include "engine/shell/appexi.h"
#include "engine/shell/error.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/start/port_startup_log.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Global because an exit callback is a plain function that receives nothing but the code; SetUp
// clears it.
std::vector<std::string> g_calls;
using ProgramEndingListener = EventList<ProgramEnding, ProgramEndingPlace>::Listener;

void call_a(uint8_t code) {
    g_calls.push_back("A" + std::to_string(code));
}
void call_b(uint8_t code) {
    g_calls.push_back("B" + std::to_string(code));
}
void call_c(uint8_t code) {
    g_calls.push_back("C" + std::to_string(code));
}

// Each N makes a different function. A repeated function is refused, so filling the list takes
// distinct ones.
template <int N>
void numbered(uint8_t) {}

// The fold makes one add_exit_callback call per number, in rising order.
template <int... N>
void register_numbered(std::integer_sequence<int, N...>) {
    (add_exit_callback(numbered<N>), ...);
}

class ExitCallbacks : public ::testing::Test {
protected:
    // Callbacks registered elsewhere in the process would otherwise run in these tests and take up
    // places in the list.
    void SetUp() override {
        forget_exit_callbacks();
        g_calls.clear();
    }
    void TearDown() override { forget_exit_callbacks(); }

    test_support::TestDataFolder data_;  // a fatal error writes its error file and start-up log there
};

TEST_F(ExitCallbacks, RunNewestFirstOnceWithTheCode) {
    EXPECT_EQ(add_exit_callback(call_a), 1);
    EXPECT_EQ(add_exit_callback(call_b), 1);
    // A function already in the list is refused with 0, so call_b runs once and the walk below
    // counts 3, not 4.
    EXPECT_EQ(add_exit_callback(call_b), 0);
    EXPECT_EQ(add_exit_callback(call_c), 1);
    EXPECT_EQ(walk_exit_callbacks(1), 3);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C1", "B1", "A1"}));
    // The first walk used up the list, so a second one runs nothing, even with another code.
    EXPECT_EQ(walk_exit_callbacks(0), 0);
}

// The 32 numbered functions fill the list, and call_a is one too many: the process ends with code
// 1 instead of dropping it.
TEST_F(ExitCallbacks, ThirtyThirdRegistrationIsFatal) {
    plat::set_env("VANTRELL_QUIET", "1");
    EXPECT_EXIT(
        {
            register_numbered(std::make_integer_sequence<int, 32>{});
            add_exit_callback(call_a);
        },
        ::testing::ExitedWithCode(1), "APPADDEX:1");
    plat::unset_env("VANTRELL_QUIET");
}

// The shell's place hears the end after every callback ran, with the code, and the process ends with it.
TEST_F(ExitCallbacks, AnOrderlyExitEndsTheProcessWithItsCode) {
    ASSERT_NE(program_ending.listener_at(ProgramEndingPlace::shell), nullptr) << "the shell closes its logs";
    // listen returns the listener it replaces, kept in a static because a lambda without captures
    // cannot hold it. In the pattern, the newest callback's line comes before the end's, which
    // shows that the callbacks run first.
    EXPECT_EXIT(
        {
            static ProgramEndingListener shell_place = nullptr;
            shell_place =
                program_ending.listen(ProgramEndingPlace::shell, [](const ProgramEnding& ending, void*) {
                    // Written to stderr because a change to g_calls in the child would never reach
                    // the parent.
                    std::fprintf(stderr, "the end heard with %d\n", ending.exit_code);
                    // Passes the event on, so the shell's own listener still does its work.
                    shell_place(ending, nullptr);
                });
            add_exit_callback(call_a);
            add_exit_callback([](uint8_t code) { std::fprintf(stderr, "second ran with %d\n", code); });
            run_exit_callbacks(3);
        },
        ::testing::ExitedWithCode(3), "second ran with 3.*the end heard with 3");
}

TEST_F(ExitCallbacks, AFatalErrorRunsTheCallbacksAndEndsWithCodeOne) {
    plat::set_env("VANTRELL_QUIET", "1");
    EXPECT_EXIT(
        {
            add_exit_callback([](uint8_t code) { std::fprintf(stderr, "callback saw %d\n", code); });
            fatal_errorf("broken %d", 7);
        },
        ::testing::ExitedWithCode(1), "callback saw 1");
    plat::unset_env("VANTRELL_QUIET");
}

// Once the main thread is recorded (as the globals' set-up does, whatever test ran it), a death test's child
// is a fork of that thread and must still count as the main thread.
TEST_F(ExitCallbacks, AFatalErrorInAForkOfTheRecordedMainThreadRunsTheCallbacks) {
    // Recorded before the death test forks, so the child inherits the record, although on Linux
    // its one thread has a kernel id of its own.
    record_main_thread_id();
    plat::set_env("VANTRELL_QUIET", "1");
    EXPECT_EXIT(
        {
            add_exit_callback([](uint8_t code) { std::fprintf(stderr, "callback saw %d\n", code); });
            fatal_errorf("broken %d", 8);
        },
        ::testing::ExitedWithCode(1), "callback saw 1");
    plat::unset_env("VANTRELL_QUIET");
}

TEST(ErrorCodes, NamesAndTextsOfCodes) {
    struct Case {
        uint32_t    code;
        const char* text;
    } cases[] = {
        {0x88780096, "DSERR_BUFFERLOST"},
        {0x88780001, "DSERR unknown 0x88780001"},
        {0x887601C2, "DDERR_SURFACELOST"},
        {0x88760001, "DDERR unknown 0x88760001"},
        {0x86170005, "MMSYS error 0x86170005"},
        {2, "The file was not found."},
        {113, "No route to host"},
        {0x7FFFFFF0, "unknown error 0x7ffffff0"},
    };
    // In these cases the high half goes with the family: 0x8878 gives DSERR, 0x8876 DDERR and
    // 0x8617 MMSYS. A code without a name is shown in hexadecimal, and 113 gets the text of
    // Linux's own error number.
    for (const Case& c : cases) {
        char buffer[256];
        EXPECT_STREQ(error_code_text(c.code, buffer, sizeof buffer), c.text) << std::hex << c.code;
    }
}

TEST(FormatText, BoundsAndReportsTruncation) {
    char buffer[8];
    EXPECT_EQ(format_text(buffer, sizeof buffer, "%s", "abc"), 3);
    EXPECT_STREQ(buffer, "abc");
    // Eight bytes hold seven characters and the zero. Text that does not fit gives -1, not the
    // full length of 10 that snprintf would return.
    EXPECT_EQ(format_text(buffer, sizeof buffer, "%s", "abcdefghij"), -1);
    EXPECT_EQ(buffer[sizeof buffer - 1], '\0');
}

TEST(ErrorLog, EntriesAppendAndALargeLogIsEmptiedAtTheNextOpen) {
    test_support::TempFolder tmp;
    set_error_log_folder(tmp / "Errors");
    begin_error_log_entry();
    write_error_log("%s\r\n", "first failure");
    close_error_log(true);
    std::string path = error_log_path();
    EXPECT_EQ(plat::parent_folder(path), tmp / "Errors/");
    EXPECT_NE(path.find("07031028.ERR"), std::string::npos) << path;
    std::string text = read_text_file(path);
    EXPECT_NE(text.find("PROGRAM VERSION: 0.7.3.1028\r\nCOMPUTER NAME: "), std::string::npos) << text;
    EXPECT_NE(text.find("USER NAME:\t "), std::string::npos);
    EXPECT_NE(text.find("first failure\r\n"), std::string::npos);

    // Many small writes go through the buffer without loss.
    for (int i = 0; i < 200; ++i) {
        // At 28 bytes a line this makes 5,600 bytes; finding the first and the last line shows
        // that both ends were kept.
        write_error_log("line %03d of a longer entry\r\n", i);
    }
    close_error_log(true);
    text = read_text_file(path);
    EXPECT_NE(text.find("line 000 of"), std::string::npos);
    EXPECT_NE(text.find("line 199 of"), std::string::npos);

    {
        // The block closes this stream, and so flushes it, before the log is opened again.
        std::ofstream grow(path, std::ios::app | std::ios::binary);
        grow << std::string(70000, 'x');
    }
    write_error_log("after the limit\r\n");
    close_error_log(true);
    // The whole file is compared: the old text is gone, and no version header appears because
    // begin_error_log_entry was not called.
    EXPECT_EQ(read_text_file(path), "after the limit\r\n");
    // The temporary folder goes away with this test, so later errors must not be sent there.
    set_error_log_folder("");
}

}  // namespace
