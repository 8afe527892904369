// The stand-ins' side of the start in port/svc: they read what the launch asked in the launch record, and a
// refusal is raised to the start, which hears it from before main, and ends the program with 1 whoever
// listens.
#include "port/svc/svc_start_hooks.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "port/start/port_launch_options.h"

namespace {

TEST(SvcStartHooks, TheStandInsReadWhatTheLaunchAskedInTheLaunchRecord) {
    const LaunchOptions& o = get_launch_options();
    EXPECT_EQ(launch_asks_bench(), o.bench);
    EXPECT_EQ(launch_asks_bench_replay(), !o.bench_replay.empty());
    EXPECT_EQ(launch_asks_lab_worker(), !o.lab_worker.empty());
    EXPECT_EQ(launch_asks_trainer(), o.trainer);
}

TEST(SvcStartHooks, ARefusalIsHeardInItsPlaceAndEndsTheProgramWithOne) {
    EXPECT_NE(svc_start_refused.listener_at(SvcStartRefusedPlace::start_failure), nullptr)
        << "the start listens from before main";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            svc_start_refused.listen(SvcStartRefusedPlace::start_failure,
                                     [](const SvcStartRefused& e, void*) {
                                         std::fprintf(stderr, "heard %s: %s\n", e.step, e.text);
                                     });
            refuse_svc_start("lab worker", "not built here");
        },
        ::testing::ExitedWithCode(1), "heard lab worker: not built here");
    EXPECT_EXIT(
        {
            svc_start_refused.listen(SvcStartRefusedPlace::start_failure, nullptr);
            refuse_svc_start(nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
