// The stand-ins' table in port/svc: the start fills it before main with what the launch asked, so every test
// and program has it; an empty table is a launch that asked for none of the subsystems.
#include "port/svc/svc_start_hooks.h"

#include <gtest/gtest.h>

#include "port/start/port_launch_options.h"

namespace {

TEST(SvcStartHooks, TheStartFillsTheTableBeforeMainWithTheLaunchsAnswers) {
    EXPECT_NE(svc_start_hooks.bench_asked, nullptr);
    EXPECT_NE(svc_start_hooks.bench_replay_asked, nullptr);
    EXPECT_NE(svc_start_hooks.lab_worker_asked, nullptr);
    EXPECT_NE(svc_start_hooks.trainer_asked, nullptr);
    EXPECT_NE(svc_start_hooks.refuse_start, nullptr);
    const LaunchOptions& o = get_launch_options();
    EXPECT_EQ(launch_asks_bench(), o.bench);
    EXPECT_EQ(launch_asks_bench_replay(), !o.bench_replay.empty());
    EXPECT_EQ(launch_asks_lab_worker(), !o.lab_worker.empty());
    EXPECT_EQ(launch_asks_trainer(), o.trainer);
}

TEST(SvcStartHooks, AnEmptyTableAsksForNothing) {
    const SvcStartHooks filled    = svc_start_hooks;
    svc_start_hooks               = {};
    svc_start_hooks.trainer_asked = [] { return true; };
    const bool bench              = launch_asks_bench();
    const bool bench_replay       = launch_asks_bench_replay();
    const bool lab_worker         = launch_asks_lab_worker();
    const bool trainer            = launch_asks_trainer();
    svc_start_hooks               = filled;
    EXPECT_FALSE(bench);
    EXPECT_FALSE(bench_replay);
    EXPECT_FALSE(lab_worker);
    EXPECT_TRUE(trainer) << "a filled hook is asked";
}

}  // namespace
