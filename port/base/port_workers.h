// The worker pool: the program's one set of helper threads, for fork-and-join passes over the game state.
//
// The simulation itself is single-threaded and deterministic. A few read-only passes (the state hash's
// domains, the vision read-ahead) split into independent pieces; the caller hands over a job of n indexed
// pieces, works on it itself, and returns when all are done. Pieces must not depend on each other; what
// must happen in order goes in run_parallel's finish step, which runs on the calling thread in index order.
// Nothing is allocated per pass (start_jobs aside), one-piece jobs and one-thread pools never take the lock,
// and only count - 1 workers are woken for a job the caller works on too.
//
// The pool has `worker_count` threads in all, the caller included: VANTRELL_WORKERS when it is a number
// above 0, else the setting "workerThreads" of the section "vantrell", else half the hardware threads (1 to
// 16); never more than 64.
//
// Separately, choose_game_cores pins the game thread to the processors that share the largest level-3 cache
// once a game is large, on processors whose level-3 caches differ in size (where a big shared cache pays).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// A piece's work: a function and its context, called with the piece's index. Holds no copy of a callable:
// what it refers to must outlive the job.
struct PortWork {
    void (*call)(void* context, int32_t index) = nullptr;
    void* context                              = nullptr;

    void operator()(int32_t index) const { call(context, index); }

    template <typename F>
    static PortWork of(F& callable) {
        return {[](void* context, int32_t index) { (*static_cast<F*>(context))(index); },
                const_cast<void*>(static_cast<const void*>(&callable))};
    }
};

// A job: its pieces, handed out one index at a time under the pool's lock.
struct PortJob {
    PortWork work;
    int32_t  count      = 0;
    int32_t  next       = 0;        // the next index to hand out
    int32_t  done       = 0;        // pieces finished
    uint8_t* done_flags = nullptr;  // ordered jobs: one byte per piece, set when it has finished
};

// A pool of size - 1 threads plus the caller. The program has one (the functions below); tests make their
// own of a chosen size.
class PortWorkerPool {
public:
    explicit PortWorkerPool(int size);
    // Stops and joins the workers. The program's pool is never destroyed; the exit stops its workers.
    ~PortWorkerPool();
    // Stops and joins the workers; the pool then runs every job on the calling thread (size 1).
    void stop_workers();
    // The system thread ids of the workers that have started (tests).
    std::vector<uint32_t> worker_thread_ids();
    PortWorkerPool(const PortWorkerPool&)            = delete;
    PortWorkerPool& operator=(const PortWorkerPool&) = delete;

    int size() const { return size_; }

    void     run_jobs(int32_t count, PortWork work);
    void     run_parallel(int32_t count, PortWork work, PortWork finish);
    PortJob* start_jobs(int32_t count, PortWork work);
    void     finish_jobs(PortJob* job);
    void     wake_workers(int count);

    template <typename F>
    void run_jobs(int32_t count, F&& work) {
        run_jobs(count, PortWork::of(work));
    }
    template <typename F, typename G>
    void run_parallel(int32_t count, F&& work, G&& finish) {
        run_parallel(count, PortWork::of(work), PortWork::of(finish));
    }
    template <typename F>
    PortJob* start_jobs(int32_t count, F& work) {
        return start_jobs(count, PortWork::of(work));
    }

private:
    using Lock = std::unique_lock<std::mutex>;

    void     worker_loop();
    bool     take_index(PortJob* job, int32_t* index);
    void     drop_from_stack(PortJob* job);
    PortJob* top_job_with_work();
    void     run_piece(Lock& lock, PortJob* job, int32_t index);
    void     push_job(PortJob* job, int wake);

    int                      size_ = 1;
    std::mutex               mutex_;
    std::vector<std::thread> threads_;
    std::vector<uint32_t>    thread_ids_;
    std::condition_variable  work_cv_;
    std::condition_variable  done_cv_;
    std::vector<PortJob*>    stack_;
    int                      idle_          = 0;
    int                      running_       = 0;  // workers that have not yet stopped
    bool                     stopping_      = false;
    uint32_t                 owner_process_ = 0;  // the process whose threads these are
};

// VANTRELL_WORKERS's pool size: a decimal number above 0, at most 64; nothing for any other value.
std::optional<int> worker_count_from_variable(const char* value);

// The size of a pool made now: the environment's value, else the setting, else from the hardware threads.
int decide_worker_count(const char* workers_variable, std::optional<double> setting,
                        unsigned hardware_threads);

// The program's pool's size, making the pool on the first call (once, whichever thread comes first).
int worker_count();

// Runs work(0 .. count - 1) and returns when every piece has finished; the caller works too, and helps with
// other jobs while it waits. Nothing for count <= 0; inline and in order for count 1 or a pool of one.
void run_jobs(int32_t count, PortWork work);

// Runs work(i) in parallel and finish(i) on the calling thread in strictly increasing index order, each as
// soon as piece i and every piece before it have finished. Inline (work then finish per index) for count 1
// or a pool of one.
void run_parallel(int32_t count, PortWork work, PortWork finish);

// Hands the pieces to the workers and returns at once; finish_jobs helps with what is left, waits for the
// rest and frees the job. None for count <= 0, or when the pool has one thread (everything then ran
// inline already). finish_jobs(none) does nothing.
PortJob* start_jobs(int32_t count, PortWork work);
void     finish_jobs(PortJob* job);

// Wakes up to `count` idle workers of the program's pool.
void wake_workers(int count);

template <typename F>
void run_jobs(int32_t count, F&& work) {
    run_jobs(count, PortWork::of(work));
}
template <typename F, typename G>
void run_parallel(int32_t count, F&& work, G&& finish) {
    run_parallel(count, PortWork::of(work), PortWork::of(finish));
}
// Only a named callable: the job outlives this call, so a temporary would be gone before the pieces run.
template <typename F>
PortJob* start_jobs(int32_t count, F& work) {
    return start_jobs(count, PortWork::of(work));
}
template <typename F>
requires(!std::is_lvalue_reference_v<F> &&
         !std::is_same_v<std::decay_t<F>, PortWork>) PortJob* start_jobs(int32_t count, F&& work) = delete;

// --- the game thread's processors
// ---------------------------------------------------------------------------

struct ProcessorTopology {
    uint64_t cache_cores = 0;  // the processors that share the largest level-3 cache
    uint64_t other_cores = 0;  // the processors of every other level-3 cache
};

// Both masks 0 when there is nothing to choose: no level-3 caches known, or all of one size.
ProcessorTopology topology_of(const std::vector<uint64_t>& sizes, const std::vector<uint64_t>& masks);

// This machine's topology, read once.
ProcessorTopology processor_topology();

// Core choices; the modes of set_game_cores use the first three, VANTRELL_CORES all four.
inline constexpr int kCoresAutomatic = 0;
inline constexpr int kCoresCache     = 1;
inline constexpr int kCoresAny       = 2;
inline constexpr int kCoresOther     = 3;

// The processors a mode wants for the game thread at this unit count (kCoresCache, kCoresAny or
// kCoresOther), given the choice applied now (-1 for none yet). Automatic takes the cache cores from 2,000
// units and keeps them down to 1,500, so that a game near the line does not flip back and forth.
int wanted_game_cores(int mode, int32_t units, int current);

// Called every 64th frame with the number of units on the map: moves the calling (game) thread to the
// processors its mode wants. Nothing when the topology gives no choice.
void choose_game_cores(int32_t units);

// The settings screen's "gameCores" (0 automatic, 1 the largest cache, 2 any; anything else is 0), used
// from the next choose_game_cores on.
void set_game_cores(int mode);
