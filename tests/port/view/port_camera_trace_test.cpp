/*
 * Drives the camera trace on a fake clock and checks which rows it keeps, what its JSON and CSV
 * hold and how its live commands answer. The tests feed made-up camera rows in place of a running
 * view, moving the clock between them because holds, steps and eases are measured in its time. A
 * held key goes through the process-wide key_state table and is let go by trace_tick, so the
 * fixture saves that table and puts it back. Trace files land in a test data folder and are read
 * back from the path the stop summary names.
 */
#include "port/view/port_camera_trace.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/shell/wndproc.h"
#include "port/base/port_json.h"
#include "port/svc/svc_control.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/fake_clock.h"

namespace {

void advance_ms(double ms) {
    test_support::FakeClock::advance_ms(ms);
}

// Binary mode keeps the \r\n line ends as written, which the CSV checks compare byte for byte. If
// the file can't be opened, the result is false and *text stays as it was.
bool read_text(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

class CameraTrace : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::FakeClock::now() = 7ULL * 1000000000ULL;
        // trace_hold_key writes into this shared table, so its state is kept before a test can
        // press anything.
        std::memcpy(keys_before_, key_state, sizeof keys_before_);
        reset_camera_trace();
    }
    // The key table is restored last, so a key still held when a test ends, or changed by the
    // reset, can't reach the next test.
    void TearDown() override {
        reset_camera_trace();
        set_trace_symbol_lookup(nullptr);
        std::memcpy(key_state, keys_before_, sizeof keys_before_);
    }
    // Game position and camera agree at 960, 800, with no step and an ease factor of 0, so nothing
    // in the row moves. The arguments follow the CSV's columns from game_x to ease_k.
    static void rest_row() { camera_trace_row(960, 800, 0, 0, "rest", 960, 800, 0, 0, 1, 1, 0); }
    static void scroll_row(double dx, double camera_x) {
        camera_trace_row(960 + dx, 800, dx, 0, "scroll", camera_x, 800, 0, 0, 1, 1, 0);
    }

    test_support::FakeClock clock_;

    test_support::TestDataFolder data_;
    uint8_t                      keys_before_[256] = {};
};

TEST_F(CameraTrace, RestingRowsShrinkExceptDuringAndJustAfterAKeyTest) {
    camera_trace_start();
    for (int update = 0; update < 1000; ++update) {
        advance_ms(16);
        rest_row();
    }
    // A thousand identical resting rows, 16 ms apart, leave a single row behind.
    EXPECT_EQ(camera_trace_row_count(), 1u);
    trace_hold_key(39, 100);
    EXPECT_NE(key_state[39], 0) << "the driver holds the right arrow";
    // The row comes before the tick in each update. The seventh tick, at 112 ms, is the first past
    // the 100 ms hold and lets the key go; row 1 was taken at 16 ms and is held, row 10 at 160 ms
    // is not.
    for (int update = 0; update < 10; ++update) {
        advance_ms(16);
        rest_row();
        trace_tick();
    }
    EXPECT_EQ(camera_trace_row_count(), 11u);
    EXPECT_EQ(key_state[39], 0) << "released after its 100 ms";
    EXPECT_TRUE(camera_trace_row_at(1).held);
    EXPECT_FALSE(camera_trace_row_at(10).held);
    advance_ms(300);  // within 100 + 400 ms of the hold's start: still kept
    rest_row();
    EXPECT_EQ(camera_trace_row_count(), 12u);
    // The last kept row stood at 460 ms from the hold's start. This one stands at 560 ms, past the
    // 500 ms limit, so resting rows shrink again.
    advance_ms(100);
    rest_row();
    EXPECT_EQ(camera_trace_row_count(), 12u);
    // A row marked by a view set is no resting row.
    trace_mark_view_set(reinterpret_cast<const void*>(&rest_row), 64, 32);
    rest_row();
    EXPECT_EQ(camera_trace_row_count(), 13u);
    EXPECT_EQ(camera_trace_row_at(12).set_x, 64);
}

TEST_F(CameraTrace, RowsAsJsonGiveTheLastOnesAsked) {
    camera_trace_start();
    for (int row = 0; row < 25; ++row) {
        advance_ms(10);
        scroll_row(8, 960 + row);
    }
    PortJson    rows;
    std::string error;
    // Starting from 0 with 25 rows and a limit of 10 gives the newest ten, rows 15 to 24, not the
    // first ten.
    ASSERT_TRUE(json_parse(camera_trace_rows_json(0, 10), rows, &error)) << error;
    ASSERT_EQ(json_count(rows), 10u);
    EXPECT_EQ(json_number_or(json_member(json_element(rows, 0), "i"), -1), 15);
    EXPECT_EQ(json_number_or(json_member(json_element(rows, 9), "i"), -1), 24);
    EXPECT_EQ(json_string_or(json_member(json_element(rows, 9), "mode"), ""), "scroll");
    EXPECT_EQ(camera_trace_rows_json(20, 10).substr(0, 7), "[{\"i\":2") << "fewer than asked from 20 on";
    // A start past the last row gives an empty array, not an error.
    EXPECT_EQ(camera_trace_rows_json(30, 10), "[]");
}

TEST_F(CameraTrace, StopWritesTheCsvAndSummarises) {
    camera_trace_start();
    std::string summary = camera_trace_stop();
    PortJson    parsed;
    // The summary is a run of object members without braces, as a command reply is, so it needs
    // them added before it parses.
    ASSERT_TRUE(json_parse("{" + summary + "}", parsed)) << summary;
    const std::string path = json_string_or(json_member(parsed, "file"), "");
    EXPECT_EQ(path.rfind(data_.path() + "traces/", 0), 0u) << path;
    std::string text;
    ASSERT_TRUE(read_text(path, &text));
    EXPECT_EQ(
        text,
        "ms,frame,game_x,game_y,dx,dy,mode,cam_x,cam_y,off_x,off_y,zoom,zoom_target,ease_k,cursor_x,cursor_y,"
        "held,moved_by,set_x,set_y\r\n");
    EXPECT_EQ(json_number_or(json_member(parsed, "rows"), -1), 0);
    const PortJson& scroll = json_member(parsed, "scroll");
    // With no rows there is nothing to average, and the figures must still come out as 0.
    for (const char* figure : {"passes", "view_steps", "step_ms_mean", "step_px_most", "camera_px_a_pass"}) {
        EXPECT_EQ(json_number_or(json_member(scroll, figure), -1), 0) << figure;
    }
    std::filesystem::remove(path);

    // A key test: held rows, even steps of 8 pixels every 32 ms, the camera moving 4 pixels a pass.
    set_trace_symbol_lookup([](const void*) { return std::string("scroll_view_right"); });
    // The trace was stopped above; holding a key starts a new one. Ten seconds outlast all the
    // rows below, so the resting row at the end is kept too.
    trace_hold_key(39, 10000);
    for (int pass = 0; pass < 8; ++pass) {
        advance_ms(16);
        scroll_row(pass % 2 == 0 ? 8 : 0, 960 + 4.0 * pass);
    }
    advance_ms(32);
    // The mark is taken by the next row, the jump, which then carries 100, 200 and the looked-up
    // name.
    trace_mark_view_set(reinterpret_cast<const void*>(&rest_row), 100, 200);
    camera_trace_row(1500, 800, 500, 0, "jump", 1000, 800, 0, 0, 1, 1, 0.2);
    // The jump row has an ease factor of 0.2 and the rest row 300 ms later has 0, which gives
    // longest_ease_ms its 300.
    advance_ms(300);
    camera_trace_row(1500, 800, 0, 0, "rest", 1500, 800, 0, 0, 1, 1, 0);
    summary = camera_trace_stop();
    EXPECT_FALSE(camera_trace_on());
    ASSERT_TRUE(json_parse("{" + summary + "}", parsed)) << summary;
    EXPECT_EQ(json_number_or(json_member(parsed, "rows"), -1), 10);
    EXPECT_EQ(json_number_or(json_member(parsed, "view_sets"), -1), 1);
    // Scrolls are counted by the rows' mode, so the four passes with a step of 0 count as well.
    EXPECT_EQ(json_number_or(json_member(parsed, "scrolls"), -1), 8);
    EXPECT_EQ(json_number_or(json_member(parsed, "largest_scroll"), -1), 8);
    EXPECT_EQ(json_number_or(json_member(parsed, "jumps"), -1), 1);
    EXPECT_EQ(json_number_or(json_member(parsed, "longest_ease_ms"), -1), 300);
    const PortJson& keyed = json_member(parsed, "scroll");
    EXPECT_EQ(json_number_or(json_member(keyed, "view_steps"), -1), 5) << "four steps and the jump, held";
    EXPECT_EQ(json_number_or(json_member(keyed, "step_px_least"), -1), 8);
    // Steps fall on passes 0, 2, 4 and 6, 32 ms apart; the jump follows the last of them by 48 ms
    // and doesn't lower the least.
    EXPECT_EQ(json_number_or(json_member(keyed, "step_ms_least"), -1), 32);
    ASSERT_TRUE(read_text(json_string_or(json_member(parsed, "file"), ""), &text));
    EXPECT_NE(text.find(",scroll_view_right,100,200\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(",scroll,scroll,,\r\n"), std::string::npos) << "held, moved by the scroll, no mark";
}

TEST_F(CameraTrace, LiveCommands) {
    register_trace_commands();
    PortJson    request;
    std::string reply;
    ASSERT_TRUE(json_parse("{\"what\":\"frames\",\"on\":true}", request));
    EXPECT_FALSE(run_control_command("trace", request, reply));
    EXPECT_EQ(reply, "the traces are: camera");
    ASSERT_TRUE(json_parse("{\"direction\":\"down\",\"ms\":250}", request));
    ASSERT_TRUE(run_control_command("scroll", request, reply)) << reply;
    EXPECT_TRUE(camera_trace_on()) << "a scroll command starts the trace";
    EXPECT_NE(key_state[40], 0);
    ASSERT_TRUE(json_parse("{\"direction\":\"sideways\"}", request));
    EXPECT_FALSE(run_control_command("scroll", request, reply));
    ASSERT_TRUE(json_parse("{}", request));
    ASSERT_TRUE(run_control_command("trace_rows", request, reply));
    EXPECT_EQ(reply, "\"rows\":[],\"count\":0,\"on\":true");
    ASSERT_TRUE(json_parse("{\"on\":false}", request));
    ASSERT_TRUE(run_control_command("trace", request, reply));
    EXPECT_EQ(reply.rfind("\"file\":", 0), 0u) << reply;
    // The clock hasn't moved since the 250 ms hold began, so it is the stop that frees the key
    // here, not the time.
    trace_tick();
    EXPECT_EQ(key_state[40], 0) << "a stopped trace lets its key go at once";
}

}  // namespace
