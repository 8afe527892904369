/*
 * Counts presents on a fake clock and checks what the frame statistics make of them: a log line a
 * second and a ring of records served as JSON or plain numbers. Nothing is gathered until a viewer
 * asks for it. A test counts a present, moves the clock and then calls perf_step, which closes the
 * window once a second has passed or when told the step is the final one.
 */
#include "port/view/port_frame_stats.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/text_file.h"

namespace {

void advance_ms(double ms) {
    test_support::FakeClock::advance_ms(ms);
}

using test_support::read_text;

class FrameStats : public ::testing::Test {
protected:
    // The statistics are process-wide, so they are reset on both sides of a test; the log's first
    // start is then a first start again.
    void SetUp() override {
        test_support::FakeClock::now() = 3ULL * 1000000000ULL;
        reset_frame_stats();
    }
    void TearDown() override { reset_frame_stats(); }
    // One second of presents at 60 a second, each 2 ms.
    static void second_of_presents() {
        for (int present = 0; present < 60; ++present) {
            perf_count_present(2, -1);
            // The extra 0.001 ms makes 60 presents last 1000.06 ms, so rounding can't leave the
            // last step just short of the second.
            advance_ms(1000.0 / 60 + 0.001);
            perf_step(false);
        }
    }

    test_support::FakeClock clock_;

    test_support::TestDataFolder data_;
};

TEST_F(FrameStats, OffUntilAskedAndThenOneLineASecond) {
    EXPECT_FALSE(perf_log_on());
    // The -1 stands for no GPU time measured; the log line below shows it as 0.00.
    perf_count_present(2, -1);
    // Even a final step writes nothing while the log is off.
    perf_step(true);
    EXPECT_EQ(read_text(data_ / "vantrell_perf.log"), "") << "nothing while nobody asks";

    { std::ofstream(data_ / "vantrell_perf.log") << "an older run's line\n"; }
    set_perf_viewers_on(true);
    ASSERT_TRUE(perf_log_on());
    EXPECT_EQ(read_text(data_ / "vantrell_perf.log"), "") << "the first start in a run deletes the old log";
    second_of_presents();
    std::string log = read_text(data_ / "vantrell_perf.log");
    EXPECT_EQ(log.rfind("frames/s=60.0 passes/s=0.0 pass_ms=0.00 gpu_scene_ms=0.00 present_ms=2.00 view=", 0),
              0u)
        << log;
    // A final step 400 ms into a window writes a line only when a present was counted.
    advance_ms(400);
    perf_step(true);
    EXPECT_EQ(read_text(data_ / "vantrell_perf.log"), log);
    // A present has now been counted, so the same final step writes its line although a full
    // second hasn't passed.
    perf_count_present(3, -1);
    advance_ms(100);
    perf_step(true);
    EXPECT_NE(read_text(data_ / "vantrell_perf.log"), log);
}

TEST_F(FrameStats, RingKeepsTheNewest600AndServesThemAsJson) {
    set_perf_viewers_on(true);
    ASSERT_TRUE(perf_log_on());
    // Each turn closes one record, numbered 0 to 600. That is one more than the ring holds, so the
    // oldest falls out.
    for (int second = 0; second < 601; ++second) {
        perf_count_present(1, 0.5);
        advance_ms(1000);
        perf_step(false);
    }
    uint64_t    next = 0;
    std::string json = frame_stats_json(0, &next);
    EXPECT_EQ(next, 601u);
    PortJson records;
    ASSERT_TRUE(json_parse(json, records)) << json.substr(0, 200);
    ASSERT_EQ(json_count(records), 600u);
    EXPECT_EQ(json_number_or(json_member(json_element(records, 0), "i"), -1), 1) << "record 0 was dropped";
    EXPECT_EQ(json_number_or(json_member(json_element(records, 599), "scene_ms"), -1), 0.5);
    EXPECT_EQ(json_count(json_member(json_element(records, 599), "parts")), 11u);
    // next is the number the following record will get. A reader that hands it back gets an empty
    // list until there is something new, as does one that asks far ahead.
    EXPECT_EQ(frame_stats_json(601, &next), "[]");
    EXPECT_EQ(frame_stats_json(5000, &next), "[]");
    ASSERT_TRUE(json_parse(frame_stats_json(599, &next), records));
    // Records 599 and 600 are the two left from there on.
    EXPECT_EQ(json_count(records), 2u);

    double values[3 * kFrameStatsValues] = {};
    double newest                        = -1;
    EXPECT_EQ(recent_frame_stats(values, &newest, 3), 3);
    EXPECT_DOUBLE_EQ(values[0], 1) << "one present in the second";
    EXPECT_DOUBLE_EQ(newest, 1);
}

}  // namespace
