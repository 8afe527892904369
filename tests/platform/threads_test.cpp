/*
 * Exercises the thread primitives, the clock and the folder lookups against the real system. The
 * thread tests start real threads and join them before they compare final counts, and their waits
 * have limits so that a lost wake-up fails instead of hanging. The folder tests steer the lookups
 * through HOME, XDG_DATA_HOME and WINEPREFIX. Those variables belong to the whole process, so each
 * of these tests saves them first and puts them back last.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/support/temp_folder.h"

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
    // The first argument chooses manual reset, the second the starting state: this event clears
    // itself when a wait succeeds, and starts unset.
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
    // The setter sets the event once, and the waits above have already seen that, so nothing can
    // set it again after this reset.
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
                // A plain long, not an atomic: the lock alone keeps the 4 x 10000 increments from
                // overwriting one another.
                counter++;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 40000);
}

// Readers hold the lock side by side: each waits inside it until the other is inside too, which could never
// happen if shared mode excluded readers. A writer asking meanwhile waits until the last reader leaves.
TEST(Threads, SrwLockLetsReadersInTogetherWhileAWriterWaits) {
    plat::SrwLock     lock;
    std::atomic<int>  readers_inside{0};
    std::atomic<bool> release_readers{false};
    std::atomic<bool> writer_asking{false};
    std::atomic<bool> writer_inside{false};
    std::atomic<int>  readers_saw_each_other{0};
    // Polls about once a millisecond, up to 5000 times, then gives the condition's last answer. A
    // condition that stays false ends the wait after some five seconds.
    const auto        wait_for = [](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            plat::sleep_ms(1);
        }
        return done();
    };

    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&] {
            std::shared_lock<plat::SrwLock> hold(lock);
            readers_inside++;
            if (wait_for([&] { return readers_inside.load() == 2; })) {
                readers_saw_each_other++;
            }
            // Both readers stay inside the lock until the main thread has made its checks from
            // outside.
            wait_for([&] { return release_readers.load(); });
            // Counted down while the lock is still held, since hold unlocks at the end of the
            // lambda. A writer that gets in after both readers must therefore read 0.
            readers_inside--;
        });
    }
    EXPECT_TRUE(wait_for([&] { return readers_inside.load() == 2; }));
    EXPECT_FALSE(lock.try_lock_exclusive());

    std::thread writer([&] {
        // Set before the lock is asked for, because the next line blocks. The flag says that the
        // writer is about to ask, and the main thread's 50 ms sleep gives it time to get there.
        writer_asking = true;
        std::unique_lock<plat::SrwLock> hold(lock);
        writer_inside = true;
        EXPECT_EQ(readers_inside.load(), 0);
    });
    EXPECT_TRUE(wait_for([&] { return writer_asking.load(); }));
    plat::sleep_ms(50);
    EXPECT_FALSE(writer_inside.load()) << "the writer went in while readers held the lock";
    release_readers = true;
    for (auto& t : readers) {
        t.join();
    }
    writer.join();
    EXPECT_TRUE(writer_inside.load());
    EXPECT_EQ(readers_saw_each_other.load(), 2);
}

TEST(Clock, CounterIsMonotonicAndSleepWaits) {
    uint64_t a = plat::perf_counter();
    plat::sleep_ms(20);
    uint64_t b = plat::perf_counter();
    // Ticks become milliseconds by multiplying first, so the division does not lose the fraction
    // of a second. It still rounds down, hence 19 and not 20 as the limit.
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
    test_support::TempFolder tmp;
    // Unset and empty both read as an empty string here. The end of the test unsets the variable
    // in either case, which the lookup treats alike.
    const std::string        old_xdg  = plat::get_env("XDG_DATA_HOME").value_or("");
    const std::string        old_home = plat::get_env("HOME").value_or("");
    plat::set_env("HOME", tmp / "home");
    plat::set_env("XDG_DATA_HOME", tmp / "xdg");
    EXPECT_EQ(plat::local_app_data_folder(), tmp / "xdg/");
    // Not absolute, or empty: ignored, as the XDG rules say, for the folder under the home folder.
    for (const char* xdg : {"relative", ""}) {
        plat::set_env("XDG_DATA_HOME", xdg);
        EXPECT_EQ(plat::local_app_data_folder(), tmp / "home/.local/share/") << xdg;
    }
    plat::unset_env("XDG_DATA_HOME");
    EXPECT_EQ(plat::local_app_data_folder(), tmp / "home/.local/share/");
    if (old_xdg.empty()) {
        plat::unset_env("XDG_DATA_HOME");
    } else {
        plat::set_env("XDG_DATA_HOME", old_xdg);
    }
    plat::set_env("HOME", old_home);
}

// Windows paths with a drive letter are read inside the first Wine prefix: through its "dosdevices" link of
// the letter when there is one, else its "drive_<letter>" folder.
TEST(Folders, DriveLettersAreReadInsideTheWinePrefix) {
    test_support::TempFolder tmp;
    const std::string        old_home   = plat::get_env("HOME").value_or("");
    const auto               old_prefix = plat::get_env("WINEPREFIX");
    plat::set_env("HOME", tmp / "home");
    plat::set_env("WINEPREFIX", tmp / "prefix");
    ASSERT_TRUE(plat::create_directories(tmp / "prefix/dosdevices"));
    ASSERT_TRUE(plat::create_directories(tmp / "elsewhere"));
    // Only E: gets a link. C: has none in this prefix and has to fall back to its drive_c folder.
    ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (tmp / "prefix/dosdevices/e:").c_str()), 0);
    const struct {
        const char* path;
        std::string in_wine;
    } cases[] = {
        {"C:\\Program Files (x86)\\Dunmarrow", tmp / "prefix/drive_c/Program Files (x86)/Dunmarrow"},
        {"c:/Games/Skor", tmp / "prefix/drive_c/Games/Skor"},
        {"C:", tmp / "prefix/drive_c/"},
        {"E:\\Velkar", tmp / "prefix/dosdevices/e:/Velkar"},
        {"/home/aurelic/games", "/home/aurelic/games"},
        {"relative\\folder", "relative\\folder"},
        {"1:\\x", "1:\\x"},
        {"C:relative", "C:relative"},
        {"", ""},
    };
    // A path changes only when it has a letter, a colon and then a slash or nothing. "C:" alone
    // becomes the drive's root with a closing slash, while "1:\x" and "C:relative" come back with
    // their backslashes and text untouched. The link's own path is expected for E:, not the folder
    // it points to.
    for (const auto& c : cases) {
        EXPECT_EQ(plat::windows_path_in_wine(c.path), c.in_wine) << c.path;
    }
    // The WINEPREFIX folder comes before the one under the home folder. The test has not made
    // .wine, so a prefix is listed whether or not its folder exists.
    EXPECT_EQ(plat::wine_prefixes(), (std::vector<std::string>{tmp / "prefix/", tmp / "home/.wine/"}));
    // A relative WINEPREFIX is no prefix; one that is ~/.wine is named once.
    plat::set_env("WINEPREFIX", "relative");
    EXPECT_EQ(plat::wine_prefixes(), (std::vector<std::string>{tmp / "home/.wine/"}));
    plat::set_env("WINEPREFIX", tmp / "home/.wine");
    EXPECT_EQ(plat::wine_prefixes(), (std::vector<std::string>{tmp / "home/.wine/"}));
    EXPECT_EQ(plat::windows_path_in_wine("C:\\x"), tmp / "home/.wine/drive_c/x");
    plat::set_env("HOME", old_home);
    // Kept as an optional, so a variable that was set but empty is put back as empty and not
    // removed.
    if (old_prefix) {
        plat::set_env("WINEPREFIX", *old_prefix);
    } else {
        plat::unset_env("WINEPREFIX");
    }
}

}  // namespace
