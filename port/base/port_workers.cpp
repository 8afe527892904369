#include "port/base/port_workers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/process.h"
#include "platform/processors.h"
#include "platform/threads.h"
#include "port/base/port_workers_settings.h"

namespace {

constexpr int     kMaxWorkers        = 64;
constexpr int     kMaxDefaultWorkers = 16;
constexpr int     kStackRoom         = 64;  // jobs in flight at once before the stack ever grows
constexpr int32_t kFlagsOnStack = 4096;  // ordered jobs up to this many pieces keep their flags on the stack

}  // namespace

// --- one pool
// -----------------------------------------------------------------------------------------------

PortWorkerPool::PortWorkerPool(int size)
    : size_(std::clamp(size, 1, kMaxWorkers)), owner_process_(plat::current_process_id()) {
    stack_.reserve(kStackRoom);
    int started = 0;
    for (int i = 0; i < size_ - 1; ++i) {
        try {
            threads_.emplace_back(&PortWorkerPool::worker_loop, this);
            ++started;
        } catch (const std::system_error& fault) {
            // Fewer threads is still a working pool: the caller always works, so even none is correct.
            std::fprintf(stderr, "vantrell: worker %d of %d could not start (%s); the pool has %d threads\n",
                         i + 1, size_ - 1, fault.what(), started + 1);
            break;
        }
    }
    std::lock_guard<std::mutex> hold(mutex_);
    running_ = started;
    size_    = started + 1;
}

PortWorkerPool::~PortWorkerPool() {
    stop_workers();
}

std::vector<uint32_t> PortWorkerPool::worker_thread_ids() {
    Lock lock(mutex_);
    return thread_ids_;
}

void PortWorkerPool::stop_workers() {
    if (plat::current_process_id() != owner_process_) {
        // A forked copy (a death test's child, a crash reporter) has only the thread that forked: the
        // workers exist in the parent alone, so none would ever stop or be joined here. Their handles stay
        // reachable and untouched, and the pool runs every job on its caller from now on.
        static std::vector<std::thread>* orphans = new std::vector<std::thread>();
        for (std::thread& thread : threads_) {
            orphans->push_back(std::move(thread));
        }
        threads_.clear();
        // A worker may have held the lock or waited on a condition at the moment of the fork; that
        // worker is gone here, so the lock would never be given back. Only this thread exists now: the
        // lock and the conditions start afresh.
        std::construct_at(&mutex_);
        std::construct_at(&work_cv_);
        std::construct_at(&done_cv_);
        Lock lock(mutex_);
        stopping_ = true;
        running_  = 0;
        size_     = 1;
        return;
    }
    {
        Lock lock(mutex_);
        stopping_ = true;
        work_cv_.notify_all();
        done_cv_.wait(lock, [this] { return running_ == 0; });
        size_ = 1;
    }
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

void PortWorkerPool::worker_loop() {
    plat::set_current_thread_name("vantrell worker");
    Lock lock(mutex_);
    thread_ids_.push_back(plat::current_thread_id());
    for (;;) {
        PortJob* job = top_job_with_work();
        if (job == nullptr) {
            if (stopping_) {
                --running_;
                done_cv_.notify_all();
                return;
            }
            ++idle_;
            work_cv_.wait(lock);
            --idle_;
            continue;
        }
        int32_t index = 0;
        take_index(job, &index);
        run_piece(lock, job, index);
    }
}

// Takes the job's next index; the job leaves the stack, wherever it stands, when that was its last.
bool PortWorkerPool::take_index(PortJob* job, int32_t* index) {
    if (job->next >= job->count) {
        return false;
    }
    *index = job->next++;
    if (job->next == job->count) {
        drop_from_stack(job);
    }
    return true;
}

void PortWorkerPool::drop_from_stack(PortJob* job) {
    // Nearly always the last entry: searched from the end.
    for (size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i] == job) {
            stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

PortJob* PortWorkerPool::top_job_with_work() {
    while (!stack_.empty()) {
        PortJob* job = stack_.back();
        if (job->next < job->count) {
            return job;
        }
        stack_.pop_back();
    }
    return nullptr;
}

void PortWorkerPool::run_piece(Lock& lock, PortJob* job, int32_t index) {
    lock.unlock();
    job->work(index);
    lock.lock();
    // From here the job may be gone as soon as the lock is released: its owner returns once done == count.
    if (job->done_flags == nullptr) {
        if (++job->done == job->count) {
            done_cv_.notify_all();
        }
        return;
    }
    job->done_flags[index] = 1;
    ++job->done;
    // The owner's next finish step can only have become possible in these cases.
    if (job->done == job->count || index == 0 || job->done_flags[index - 1] != 0) {
        done_cv_.notify_all();
    }
}

void PortWorkerPool::push_job(PortJob* job, int wake) {
    stack_.push_back(job);
    if (wake >= idle_) {
        work_cv_.notify_all();
    } else {
        for (int i = 0; i < wake; ++i) {
            work_cv_.notify_one();
        }
    }
}

void PortWorkerPool::wake_workers(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (count >= idle_) {
        work_cv_.notify_all();
    } else {
        for (int i = 0; i < count; ++i) {
            work_cv_.notify_one();
        }
    }
}

void PortWorkerPool::run_jobs(int32_t count, PortWork work) {
    if (count <= 0) {
        return;
    }
    if (count == 1 || size_ < 2) {
        for (int32_t i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    PortJob job;
    job.work  = work;
    job.count = count;
    Lock lock(mutex_);
    push_job(&job, count - 1);
    while (job.done < count) {
        int32_t index = 0;
        if (take_index(&job, &index)) {
            run_piece(lock, &job, index);
            continue;
        }
        // Ours are all handed out: help with whatever else waits, so that a job nested in one of our
        // pieces, or another caller's, moves on while we wait.
        if (PortJob* other = top_job_with_work()) {
            take_index(other, &index);
            run_piece(lock, other, index);
            continue;
        }
        done_cv_.wait(lock);
    }
}

void PortWorkerPool::run_parallel(int32_t count, PortWork work, PortWork finish) {
    if (count <= 0) {
        return;
    }
    if (count == 1 || size_ < 2) {
        for (int32_t i = 0; i < count; ++i) {
            work(i);
            finish(i);
        }
        return;
    }
    uint8_t  flags_here[kFlagsOnStack];
    uint8_t* flags = count <= kFlagsOnStack ? flags_here : new uint8_t[static_cast<size_t>(count)];
    std::memset(flags, 0, static_cast<size_t>(count));
    PortJob job;
    job.work       = work;
    job.count      = count;
    job.done_flags = flags;
    Lock lock(mutex_);
    push_job(&job, count - 1);
    int32_t i = 0;
    while (i < count) {
        int32_t index = 0;
        if (flags[i] != 0) {
            lock.unlock();
            finish(i);
            lock.lock();
            ++i;
        } else if (take_index(&job, &index)) {
            run_piece(lock, &job, index);
        } else {
            done_cv_.wait(lock);
        }
    }
    // Every piece has finished (each one's flag was seen), so no worker refers to the job any more.
    lock.unlock();
    if (flags != flags_here) {
        delete[] flags;
    }
}

PortJob* PortWorkerPool::start_jobs(int32_t count, PortWork work) {
    if (count <= 0) {
        return nullptr;
    }
    if (size_ < 2) {
        for (int32_t i = 0; i < count; ++i) {
            work(i);
        }
        return nullptr;
    }
    auto* job  = new PortJob;
    job->work  = work;
    job->count = count;
    Lock lock(mutex_);
    // The caller does other things until finish_jobs, so every piece may go to a worker.
    push_job(job, count);
    return job;
}

void PortWorkerPool::finish_jobs(PortJob* job) {
    if (job == nullptr) {
        return;
    }
    Lock lock(mutex_);
    while (job->done < job->count) {
        int32_t index = 0;
        if (take_index(job, &index)) {
            run_piece(lock, job, index);
        } else {
            done_cv_.wait(lock);
        }
    }
    lock.unlock();
    delete job;
}

// --- the program's pool -----------------------------------------------------------------------------------

std::optional<int> worker_count_from_variable(const char* value) {
    if (value == nullptr || value[0] < '0' || value[0] > '9') {
        return std::nullopt;
    }
    char* end    = nullptr;
    long  number = std::strtol(value, &end, 10);
    if (*end != '\0' || number <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(std::min<long>(number, kMaxWorkers));
}

int decide_worker_count(const char* workers_variable, std::optional<double> setting,
                        unsigned hardware_threads) {
    if (std::optional<int> from_variable = worker_count_from_variable(workers_variable)) {
        return *from_variable;
    }
    if (setting.has_value() && *setting >= 1.0) {
        return *setting >= kMaxWorkers ? kMaxWorkers : static_cast<int>(*setting);
    }
    return std::clamp(static_cast<int>(hardware_threads / 2), 1, kMaxDefaultWorkers);
}

namespace {

PortWorkerPool& program_pool() {
    static plat::InitOnce  once;
    static PortWorkerPool* pool = nullptr;
    once.run([] {
        const char*           variable = std::getenv("VANTRELL_WORKERS");
        std::optional<double> setting;
        // The settings store is read only when the variable does not decide.
        if (!worker_count_from_variable(variable)) {
            setting = worker_setting_number("workerThreads");
        }
        int size = decide_worker_count(variable, setting, std::thread::hardware_concurrency());
        // Never destroyed, so that a late caller still finds it; the exit stops and joins its workers, and
        // whatever runs after that runs on the calling thread alone.
        pool = new PortWorkerPool(size);
        // A forked child (a death test, a helper process) has none of the workers; waiting for them at its
        // exit would never end.
        static const pid_t creator = getpid();
        std::atexit([] {
            if (getpid() == creator) {
                pool->stop_workers();
            }
        });
    });
    return *pool;
}

}  // namespace

int worker_count() {
    return program_pool().size();
}

void run_jobs(int32_t count, PortWork work) {
    if (count == 1) {
        work(0);
        return;
    }
    program_pool().run_jobs(count, work);
}

void run_parallel(int32_t count, PortWork work, PortWork finish) {
    if (count == 1) {
        work(0);
        finish(0);
        return;
    }
    program_pool().run_parallel(count, work, finish);
}

PortJob* start_jobs(int32_t count, PortWork work) {
    return program_pool().start_jobs(count, work);
}

void finish_jobs(PortJob* job) {
    if (job != nullptr) {
        program_pool().finish_jobs(job);
    }
}

void wake_workers(int count) {
    program_pool().wake_workers(count);
}

// --- the game thread's processors
// ---------------------------------------------------------------------------

ProcessorTopology topology_of(const std::vector<uint64_t>& sizes, const std::vector<uint64_t>& masks) {
    ProcessorTopology topology;
    if (sizes.empty() || sizes.size() != masks.size()) {
        return topology;
    }
    size_t largest  = 0;
    size_t smallest = 0;
    for (size_t i = 1; i < sizes.size(); ++i) {
        if (sizes[i] > sizes[largest]) {
            largest = i;
        }
        if (sizes[i] < sizes[smallest]) {
            smallest = i;
        }
    }
    if (sizes[smallest] == sizes[largest]) {
        return topology;
    }
    topology.cache_cores = masks[largest];
    for (uint64_t mask : masks) {
        topology.other_cores |= mask;
    }
    topology.other_cores &= ~topology.cache_cores;
    return topology;
}

namespace {

struct CoreChoiceState {
    ProcessorTopology topology;
    uint64_t          process_mask = 0;  // the affinity before the first change
};

const CoreChoiceState& core_choice_state() {
    static plat::InitOnce  once;
    static CoreChoiceState state;
    once.run([] {
        std::vector<uint64_t> sizes;
        std::vector<uint64_t> masks;
        for (const plat::CacheGroup& cache : plat::level3_caches()) {
            sizes.push_back(cache.size_bytes);
            masks.push_back(cache.cpu_mask);
        }
        state.topology = topology_of(sizes, masks);
        if (!plat::get_thread_affinity(&state.process_mask)) {
            state.topology = {};
        }
    });
    return state;
}

std::atomic<int> g_cores_mode{-1};
int              g_applied_choice = -1;  // touched only by the game thread

int cores_mode_from_variable(const char* variable) {
    if (variable == nullptr) {
        return -1;
    }
    if (std::strcmp(variable, "cache") == 0) {
        return kCoresCache;
    }
    if (std::strcmp(variable, "any") == 0) {
        return kCoresAny;
    }
    if (std::strcmp(variable, "other") == 0) {
        return kCoresOther;
    }
    return -1;
}

int cores_mode_from_setting(std::optional<double> setting) {
    if (setting.has_value() && *setting >= 0 && *setting <= 2) {
        return static_cast<int>(*setting);
    }
    return kCoresAutomatic;
}

}  // namespace

ProcessorTopology processor_topology() {
    return core_choice_state().topology;
}

int wanted_game_cores(int mode, int32_t units, int current) {
    switch (mode) {
        case kCoresCache:
            return kCoresCache;
        case kCoresAny:
            return kCoresAny;
        case kCoresOther:
            return kCoresOther;
        default:
            break;
    }
    if (units >= 2000 || (current == kCoresCache && units >= 1500)) {
        return kCoresCache;
    }
    return kCoresAny;
}

void choose_game_cores(int32_t units) {
    const CoreChoiceState& state = core_choice_state();
    if (state.topology.cache_cores == 0) {
        return;
    }
    int mode = g_cores_mode.load();
    if (mode < 0) {
        mode = cores_mode_from_variable(std::getenv("VANTRELL_CORES"));
        if (mode < 0) {
            mode = cores_mode_from_setting(worker_setting_number("gameCores"));
        }
        int undecided = -1;
        // A set_game_cores that came first wins.
        if (!g_cores_mode.compare_exchange_strong(undecided, mode)) {
            mode = undecided;
        }
    }
    const int wanted = wanted_game_cores(mode, units, g_applied_choice);
    if (wanted == g_applied_choice) {
        return;
    }
    uint64_t mask = state.process_mask;
    if (wanted == kCoresCache) {
        mask &= state.topology.cache_cores;
    } else if (wanted == kCoresOther) {
        mask &= state.topology.other_cores;
    }
    // A refused or empty mask leaves the choice unapplied, to be tried again on the next call.
    if (mask != 0 && plat::set_thread_affinity(mask)) {
        g_applied_choice = wanted;
    }
}

void set_game_cores(int mode) {
    g_cores_mode.store(mode >= 0 && mode <= 2 ? mode : kCoresAutomatic);
}
