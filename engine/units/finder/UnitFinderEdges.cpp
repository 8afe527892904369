#include "units/finder/UnitFinderEdges.h"

#include <algorithm>
#include <cstring>

void EdgeSequence::reset(int32_t units) {
    // Keep the run storage for the next game; only the order and the locations start again.
    free_ids_.clear();
    for (uint32_t id = static_cast<uint32_t>(runs_.size()); id > 0; --id) {
        free_ids_.push_back(id - 1);
    }
    order_.clear();
    by_rank_.clear();
    rank_of_.assign(runs_.size(), -1);
    tree_.assign(1, 0);
    total_       = 0;
    starts_kept_ = false;
    for (std::vector<EdgeLoc>& loc : loc_) {
        loc.assign(static_cast<size_t>(units) + 1, EdgeLoc{kNoRun, -1});
    }
}

int32_t EdgeSequence::prefix(int32_t run) const {
    int32_t sum = 0;
    for (int32_t i = run; i > 0; i -= i & -i) {
        sum += tree_[static_cast<size_t>(i)];
    }
    return sum;
}

void EdgeSequence::add_count(int32_t run, int32_t delta) {
    starts_kept_    = false;
    const int32_t n = static_cast<int32_t>(order_.size());
    for (int32_t i = run + 1; i <= n; i += i & -i) {
        tree_[static_cast<size_t>(i)] += delta;
    }
    total_ += delta;
}

void EdgeSequence::rebuild_index() {
    starts_kept_    = false;
    const int32_t n = static_cast<int32_t>(order_.size());
    tree_.assign(static_cast<size_t>(n) + 1, 0);
    rank_of_.resize(runs_.size(), -1);
    by_rank_.resize(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) {
        rank_of_[order_[static_cast<size_t>(r)]] = r;
        by_rank_[static_cast<size_t>(r)]         = runs_[order_[static_cast<size_t>(r)]].get();
        tree_[static_cast<size_t>(r) + 1] += by_rank_[static_cast<size_t>(r)]->count;
    }
    // Linear Fenwick construction: each node passes its sum to its parent.
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t parent = i + (i & -i);
        if (parent <= n) {
            tree_[static_cast<size_t>(parent)] += tree_[static_cast<size_t>(i)];
        }
    }
}

uint32_t EdgeSequence::new_run() {
    uint32_t id;
    if (!free_ids_.empty()) {
        id = free_ids_.back();
        free_ids_.pop_back();
        if (runs_[id] == nullptr) {
            runs_[id] = std::make_unique<EdgeRun>();
        }
    } else {
        id = static_cast<uint32_t>(runs_.size());
        runs_.push_back(std::make_unique<EdgeRun>());
        rank_of_.push_back(-1);
    }
    runs_[id]->count = 0;
    return id;
}

void EdgeSequence::relocate(int32_t run, int32_t from_slot) {
    const uint32_t id = order_[static_cast<size_t>(run)];
    EdgeRun&       r  = *runs_[id];
    for (int32_t s = from_slot; s < r.count; ++s) {
        const FinderEdge& e  = r.entries[s];
        loc_[e.kind][e.unit] = EdgeLoc{id, s};
    }
}

void EdgeSequence::keep_run_starts() {
    run_starts_.resize(order_.size());
    int32_t at = 0;
    for (size_t r = 0; r < order_.size(); ++r) {
        run_starts_[r] = at;
        at += runs_[order_[r]]->count;
    }
    starts_kept_ = true;
}

EdgeCursor EdgeSequence::cursor_at(int32_t position) const {
    // Fenwick descent: the last run whose prefix is <= position.
    const int32_t n    = static_cast<int32_t>(order_.size());
    int32_t       at   = 0;
    int32_t       left = position;
    int32_t       step = 1;
    while (step * 2 <= n) {
        step *= 2;
    }
    for (; step > 0; step /= 2) {
        if (at + step <= n && tree_[static_cast<size_t>(at + step)] <= left) {
            at += step;
            left -= tree_[static_cast<size_t>(at)];
        }
    }
    return EdgeCursor{at, left};
}

namespace {

// Whether an entry's value passes a search: at least the value, or above it. Held as the least value that
// passes, in 64 bits so that above the largest value is a bound too, and tested by one comparison.
struct Passes {
    int64_t least;

    Passes(int32_t value, bool at_least) : least(static_cast<int64_t>(value) + (at_least ? 0 : 1)) {}
    bool operator()(int32_t e) const { return e >= least; }
};

// The first run in [lo, hi) whose last entry passes, hi when none: the runs' last entries ascend in rank
// order. By jumps: a long list of runs is far from the cache, and a predicted jump starts the next probe's
// loads before the comparison is known.
int32_t first_run_passing(EdgeRun* const* runs, int32_t lo, int32_t hi, Passes passes) {
    while (lo < hi) {
        const int32_t  mid = lo + (hi - lo) / 2;
        const EdgeRun& r   = *runs[mid];
        if (passes(r.entries[r.count - 1].value)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The first slot in [a, b] of a run whose entry passes, where b's entry passes. The halving picks its half
// by a conditional move, not a jump: which half holds the answer is a coin toss at every step, and a
// mispredicted jump cost more than the step itself.
int32_t first_slot_passing(const EdgeRun& r, int32_t a, int32_t b, Passes passes) {
    const FinderEdge* base = r.entries + a;
    int32_t           n    = b - a + 1;
    while (n > 1) {
        const int32_t half = n / 2;
        base               = passes(base[half - 1].value) ? base : base + half;
        n -= half;
    }
    return static_cast<int32_t>(base - r.entries);
}

}  // namespace

int32_t EdgeSequence::lower_bound(int32_t value, bool at_least, EdgeCursor* c) const {
    // The comparison of the classic search on doubled values, 2v - 1 < 2e or 2v + 1 < 2e, is e >= v or e > v.
    // The first insertion into an empty sequence makes one empty run: it has no last entry to compare.
    if (total_ == 0) {
        return total_;
    }
    const Passes          passes(value, at_least);
    EdgeRun* const* const runs = by_rank_.data();
    const int32_t         lo   = first_run_passing(runs, 0, static_cast<int32_t>(by_rank_.size()), passes);
    if (lo == static_cast<int32_t>(by_rank_.size())) {
        return total_;
    }
    const int32_t a = first_slot_passing(*runs[lo], 0, runs[lo]->count - 1, passes);
    if (c != nullptr) {
        *c = EdgeCursor{lo, a};
    }
    return prefix(lo) + a;
}

int32_t EdgeSequence::lower_bound_from(EdgeCursor from, int32_t from_position, int32_t value, bool at_least,
                                       EdgeCursor* c) const {
    if (from_position >= total_) {
        return total_;
    }
    const Passes          passes(value, at_least);
    EdgeRun* const* const runs  = by_rank_.data();
    const int32_t         n     = static_cast<int32_t>(by_rank_.size());
    int32_t               run   = from.run;
    int32_t               slot  = from.slot;
    int32_t               start = from_position - from.slot;  // the position of the run's first entry
    if (!passes(runs[run]->entries[runs[run]->count - 1].value)) {
        // Past the run: the first later run whose last entry passes, by doubling steps over the runs from the
        // next one, then by halves between the last two probes.
        int32_t lo    = run + 1;
        int32_t bound = 1;
        while (run + bound < n && !passes(runs[run + bound]->entries[runs[run + bound]->count - 1].value)) {
            lo = run + bound + 1;
            bound *= 2;
        }
        lo = first_run_passing(runs, lo, std::min(n, run + bound + 1), passes);
        if (lo == n) {
            return total_;
        }
        start = lo == run + 1 ? start + runs[run]->count : prefix(lo);
        run   = lo;
        slot  = 0;
    }
    // In the run, from the slot on by doubling steps, then by halves between the last two probes; its last
    // entry passes.
    const EdgeRun& r     = *runs[run];
    int32_t        b     = r.count - 1;
    int32_t        bound = 1;
    while (slot + bound - 1 < b && !passes(r.entries[slot + bound - 1].value)) {
        bound *= 2;
    }
    const int32_t a = first_slot_passing(r, slot + bound / 2, std::min(b, slot + bound - 1), passes);
    if (c != nullptr) {
        *c = EdgeCursor{run, a};
    }
    return start + a;
}

void EdgeSequence::split(int32_t run) {
    const uint32_t id     = order_[static_cast<size_t>(run)];
    const uint32_t fresh  = new_run();
    EdgeRun&       low    = *runs_[id];
    EdgeRun&       high   = *runs_[fresh];
    const int32_t  keep   = low.count / 2;
    const int32_t  moving = low.count - keep;
    std::memcpy(high.entries, low.entries + keep, sizeof(FinderEdge) * static_cast<size_t>(moving));
    high.count = moving;
    low.count  = keep;
    order_.insert(order_.begin() + run + 1, fresh);
    rebuild_index();
    relocate(run + 1, 0);
}

void EdgeSequence::remove_run(int32_t run) {
    const uint32_t id = order_[static_cast<size_t>(run)];
    order_.erase(order_.begin() + run);
    rank_of_[id] = -1;
    free_ids_.push_back(id);
    rebuild_index();
}

void EdgeSequence::insert(const FinderEdge& edge) {
    starts_kept_ = false;
    if (order_.empty()) {
        const uint32_t id = new_run();
        order_.push_back(id);
        rebuild_index();
    }
    EdgeCursor c{};
    if (lower_bound(edge.value, true, &c) == total_) {
        // After every entry: the end of the last run.
        c.run  = static_cast<int32_t>(order_.size()) - 1;
        c.slot = runs_[order_.back()]->count;
    }
    if (runs_[order_[static_cast<size_t>(c.run)]]->count == kFinderBlockEntries) {
        split(c.run);
        const int32_t low_count = runs_[order_[static_cast<size_t>(c.run)]]->count;
        if (c.slot > low_count) {
            c.slot -= low_count;
            ++c.run;
        }
    }
    EdgeRun& r = *runs_[order_[static_cast<size_t>(c.run)]];
    std::memmove(r.entries + c.slot + 1, r.entries + c.slot,
                 sizeof(FinderEdge) * static_cast<size_t>(r.count - c.slot));
    r.entries[c.slot] = edge;
    ++r.count;
    relocate(c.run, c.slot);
    add_count(c.run, 1);
}

bool EdgeSequence::assign(const std::vector<FinderEdge>& entries) {
    if (total_ != 0) {
        return false;
    }
    starts_kept_ = false;
    for (uint32_t id : order_) {
        rank_of_[id] = -1;
        free_ids_.push_back(id);
    }
    order_.clear();
    constexpr int32_t kHalf = kFinderBlockEntries / 2;
    for (size_t at = 0; at < entries.size(); at += kHalf) {
        const uint32_t id = new_run();
        EdgeRun&       r  = *runs_[id];
        r.count           = static_cast<int32_t>(std::min<size_t>(kHalf, entries.size() - at));
        std::memcpy(r.entries, entries.data() + at, sizeof(FinderEdge) * static_cast<size_t>(r.count));
        order_.push_back(id);
    }
    rebuild_index();
    for (int32_t run = 0; run < static_cast<int32_t>(order_.size()); ++run) {
        relocate(run, 0);
    }
    total_ = static_cast<int32_t>(entries.size());
    return true;
}

void EdgeSequence::erase(uint32_t unit, uint32_t kind) {
    starts_kept_      = false;
    const EdgeLoc l   = loc_[kind][unit];
    const int32_t run = rank_of_[l.run_id];
    EdgeRun&      r   = *runs_[l.run_id];
    std::memmove(r.entries + l.slot, r.entries + l.slot + 1,
                 sizeof(FinderEdge) * static_cast<size_t>(r.count - l.slot - 1));
    --r.count;
    loc_[kind][unit] = EdgeLoc{kNoRun, -1};
    relocate(run, l.slot);
    add_count(run, -1);
    if (r.count == 0) {
        remove_run(run);
        return;
    }
    // A run that has shrunk far joins a neighbour, so that many deletions leave no long list of tiny runs.
    if (r.count < kFinderBlockEntries / 8 && run + 1 < static_cast<int32_t>(order_.size())) {
        EdgeRun& after = *runs_[order_[static_cast<size_t>(run) + 1]];
        if (r.count + after.count <= kFinderBlockEntries / 2) {
            const int32_t at = r.count;
            std::memcpy(r.entries + at, after.entries, sizeof(FinderEdge) * static_cast<size_t>(after.count));
            r.count += after.count;
            after.count = 0;
            relocate(run, at);
            remove_run(run + 1);
        }
    }
}

void EdgeSequence::move_forward_past_smaller(uint32_t unit, uint32_t kind) {
    // The entry's own place is written once at the end: the entries it passes each move back one slot, in
    // their order, which is what exchanging it with each of them in turn gives.
    const EdgeLoc    from   = loc_[kind][unit];
    int32_t          rank   = rank_of_[from.run_id];
    uint32_t         id     = from.run_id;
    FinderEdge*      run    = runs_[id]->entries;
    int32_t          count  = runs_[id]->count;
    int32_t          slot   = from.slot;
    const FinderEdge moving = run[slot];
    const int32_t    runs   = static_cast<int32_t>(order_.size());
    bool             moved  = false;
    for (;;) {
        uint32_t    next_id    = id;
        FinderEdge* next_run   = run;
        int32_t     next_slot  = slot + 1;
        int32_t     next_count = count;
        if (next_slot >= count) {
            if (rank + 1 >= runs) {
                break;
            }
            next_id    = order_[static_cast<size_t>(rank) + 1];
            next_run   = runs_[next_id]->entries;
            next_count = runs_[next_id]->count;
            next_slot  = 0;
        }
        const FinderEdge& e = next_run[next_slot];
        if (e.value >= moving.value) {
            break;
        }
        run[slot]            = e;
        loc_[e.kind][e.unit] = EdgeLoc{id, slot};
        if (next_run != run) {
            ++rank;
            id    = next_id;
            run   = next_run;
            count = next_count;
        }
        slot  = next_slot;
        moved = true;
    }
    if (moved) {
        run[slot]        = moving;
        loc_[kind][unit] = EdgeLoc{id, slot};
    }
}

void EdgeSequence::move_back_past_greater(uint32_t unit, uint32_t kind) {
    const EdgeLoc    from   = loc_[kind][unit];
    int32_t          rank   = rank_of_[from.run_id];
    uint32_t         id     = from.run_id;
    FinderEdge*      run    = runs_[id]->entries;
    int32_t          slot   = from.slot;
    const FinderEdge moving = run[slot];
    bool             moved  = false;
    for (;;) {
        uint32_t    prev_id   = id;
        FinderEdge* prev_run  = run;
        int32_t     prev_slot = slot - 1;
        if (prev_slot < 0) {
            if (rank == 0) {
                break;
            }
            prev_id   = order_[static_cast<size_t>(rank) - 1];
            prev_run  = runs_[prev_id]->entries;
            prev_slot = runs_[prev_id]->count - 1;
        }
        const FinderEdge& e = prev_run[prev_slot];
        if (e.value <= moving.value) {
            break;
        }
        run[slot]            = e;
        loc_[e.kind][e.unit] = EdgeLoc{id, slot};
        if (prev_run != run) {
            --rank;
            id  = prev_id;
            run = prev_run;
        }
        slot  = prev_slot;
        moved = true;
    }
    if (moved) {
        run[slot]        = moving;
        loc_[kind][unit] = EdgeLoc{id, slot};
    }
}
