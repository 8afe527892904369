#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/folders.h"

namespace {

TEST(Threads, InitOnceRunsExactlyOnceUnderContention) {
    plat::InitOnce           once;
    std::atomic<int>         runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { once.run([&] { runs++; }); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(runs.load(), 1);
}

TEST(Threads, AutoResetEventReleasesOneWaitAndClears) {
    plat::Event event(false, false);
    EXPECT_FALSE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));
}

TEST(Threads, ManualResetEventStaysSet) {
    plat::Event event(true, false);
    std::thread setter([&] {
        plat::sleep_ms(10);
        event.set();
    });
    EXPECT_TRUE(event.wait(5000));
    EXPECT_TRUE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.wait(0));
    setter.join();
}

TEST(Threads, SrwLockKeepsWritersExclusive) {
    plat::SrwLock            lock;
    long                     counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 10000; ++j) {
                std::unique_lock<plat::SrwLock> hold(lock);
                counter++;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 40000);
}

TEST(Clock, CounterIsMonotonicAndSleepWaits) {
    uint64_t a = plat::perf_counter();
    plat::sleep_ms(20);
    uint64_t b = plat::perf_counter();
    EXPECT_GE((b - a) * 1000 / plat::perf_frequency(), 19u);
    auto now = plat::local_time();
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

TEST(Folders, ProgramAndDataFolders) {
    std::string program = plat::program_folder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    std::string old_xdg = plat::get_env("XDG_DATA_HOME").value_or("");
    plat::set_env("XDG_DATA_HOME", "/tmp/xdg-test");
    EXPECT_EQ(plat::local_app_data_folder(), "/tmp/xdg-test/");
    plat::set_env("XDG_DATA_HOME", "relative");  // not absolute: ignored, as the XDG rules say
    EXPECT_NE(plat::local_app_data_folder(), "relative/");
    if (old_xdg.empty()) {
        plat::unset_env("XDG_DATA_HOME");
    } else {
        plat::set_env("XDG_DATA_HOME", old_xdg);
    }
}

}  // namespace
