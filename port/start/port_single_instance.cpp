#include "port/start/port_single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_startup_log.h"

namespace {

// Held until the process ends: the lock lives as long as the copy that holds the data folder.
plat::FileLock* g_lock = nullptr;

constexpr int      kHolderReads      = 20;
constexpr uint32_t kHolderReadRestMs = 50;
constexpr uint32_t kAwaitHolderMs    = 15000;
// A copy that ends because another holds its data folder has not done what it was asked.
constexpr int kExitAnotherCopy = 1;

}  // namespace

InstanceCheck check_instance_lock(const std::string& data_folder, uint32_t after_pid, bool wait_for_any) {
    InstanceCheck result;
    auto*         lock = new plat::FileLock();
    if (!lock->open(plat::join_path(data_folder, kInstanceLockName))) {
        // No lock can be made: no check, the copy goes on.
        delete lock;
        result.may_go_on = true;
        return result;
    }
    if (!lock->try_lock()) {
        // The holder writes its id right after taking the lock; give it a moment.
        for (int i = 0; i < kHolderReads && (result.holder = lock->read_holder()) == 0; ++i) {
            plat::sleep_ms(kHolderReadRestMs);
        }
        if (result.holder != 0 && (wait_for_any || after_pid == result.holder)) {
            uint64_t end = plat::tick_count_ms() + kAwaitHolderMs;
            while (plat::tick_count_ms() < end) {
                if (lock->try_lock()) {
                    result.waited_holder = true;
                    break;
                }
                plat::sleep_ms(kHolderReadRestMs);
            }
        }
        if (!result.waited_holder) {
            delete lock;
            return result;
        }
    }
    lock->write_holder(plat::current_process_id());
    delete g_lock;
    g_lock           = lock;
    result.may_go_on = true;
    return result;
}

void check_single_instance(const char* window_class) {
    (void)window_class;
    static bool ran = false;
    if (ran || is_check_run()) {
        return;
    }
    ran                    = true;
    const LaunchOptions& o = get_launch_options();
    uint32_t after = o.after.empty() ? 0 : static_cast<uint32_t>(std::strtoul(o.after.c_str(), nullptr, 10));
    InstanceCheck check = check_instance_lock(get_data_folder(), after, !o.bench_replay.empty());
    if (!check.may_go_on) {
        // A window of another process cannot be raised from here on this platform; the log says so.
        log_startup_step("one copy", "another copy holds the data folder (process %lu); its window %s",
                         static_cast<unsigned long>(check.holder), "was not found");
        // Whoever started this copy asked for something (a game, a replay, a recording) it will not do: the
        // end says why and is no success.
        if (check.holder != 0) {
            std::fprintf(
                stderr,
                "vantrell: another copy of Vantrell (process %lu) holds the data folder %s; this copy "
                "ends (give it another --data, or end that copy)\n",
                static_cast<unsigned long>(check.holder), get_data_folder().c_str());
        } else {
            std::fprintf(
                stderr,
                "vantrell: another copy of Vantrell holds the data folder %s; this copy ends (give it "
                "another --data, or end that copy)\n",
                get_data_folder().c_str());
        }
        log_another_copy_running();
        log_program_end(kExitAnotherCopy);
        std::exit(kExitAnotherCopy);
    }
    log_startup_step("one copy", "%s",
                     check.waited_holder ? "the copy before has ended" : "this copy holds the data folder");
}
