// The sorted edge sequences of the unit finder, for the finder's own files: a positional sequence of
// FinderEdge entries kept as runs with a Fenwick tree over the run sizes (see units/finder/UnitFinder.h for
// why it is not a flat array).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"

// Where one entry of a sequence is: the rank of its run in the run list and its slot in the run.
struct EdgeCursor {
    int32_t run;
    int32_t slot;
};

struct EdgeRun {
    int32_t    count;
    FinderEdge entries[kFinderBlockEntries];
};

class EdgeSequence {
public:
    // reset: empty, with room for units 1 .. units.
    void reset(int32_t units);

    int32_t count() const { return total_; }

    bool registered(uint32_t unit, uint32_t kind) const { return loc_[kind][unit].run_id != kNoRun; }
    // position_of: the position of a unit's edge (it must be registered).
    int32_t position_of(uint32_t unit, uint32_t kind) const {
        const EdgeLoc& l = loc_[kind][unit];
        const int32_t  r = rank_of_[l.run_id];
        return (starts_kept_ ? run_starts_[static_cast<size_t>(r)] : prefix(r)) + l.slot;
    }
    // order_of: a number that orders a unit's edge as its position does (it must be registered): its run's
    // rank and its slot, with no sum over the runs before it. For sort keys, never a position.
    int32_t order_of(uint32_t unit, uint32_t kind) const {
        const EdgeLoc& l = loc_[kind][unit];
        return rank_of_[l.run_id] * kFinderBlockEntries + l.slot;
    }
    // keep_run_starts: stores where each run starts, so that position_of reads it instead of summing the
    // tree, until an insertion or removal changes a run's size (moves swap entries in place and keep it).
    // For a walk that asks many positions of a sequence it does not change.
    void keep_run_starts();
    // The tables position_of reads, for FinderPositionTables: the locations by kind, the ranks by run id,
    // and the run starts (null while they are not kept).
    const EdgeLoc* locations(uint32_t kind) const { return loc_[kind].data(); }
    const int32_t* ranks() const { return rank_of_.data(); }
    const int32_t* kept_starts() const { return starts_kept_ ? run_starts_.data() : nullptr; }
    uint32_t       location_count() const { return static_cast<uint32_t>(loc_[0].size()); }
    EdgeCursor     cursor_of(uint32_t unit, uint32_t kind) const {
            const EdgeLoc& l = loc_[kind][unit];
            return EdgeCursor{rank_of_[l.run_id], l.slot};
    }
    // cursor_at: the cursor of a position 0 .. count - 1.
    EdgeCursor cursor_at(int32_t position) const;
    int32_t    position_at(EdgeCursor c) const {
           return (starts_kept_ ? run_starts_[static_cast<size_t>(c.run)] : prefix(c.run)) + c.slot;
    }

    FinderEdge&       at(EdgeCursor c) { return by_rank_[static_cast<size_t>(c.run)]->entries[c.slot]; }
    const FinderEdge& at(EdgeCursor c) const { return by_rank_[static_cast<size_t>(c.run)]->entries[c.slot]; }
    // edge_of: a registered unit's entry, here so that a move's rewrite of its four entries costs no call per
    // entry.
    FinderEdge& edge_of(uint32_t unit, uint32_t kind) {
        const EdgeLoc& l = loc_[kind][unit];
        return runs_[l.run_id]->entries[l.slot];
    }

    // next / prev: false (cursor unchanged) at the end or the start. Here, so that the finder's walks step
    // without a call per entry.
    bool next(EdgeCursor* c) const {
        if (c->slot + 1 < by_rank_[static_cast<size_t>(c->run)]->count) {
            ++c->slot;
            return true;
        }
        if (c->run + 1 < static_cast<int32_t>(order_.size())) {
            ++c->run;
            c->slot = 0;
            return true;
        }
        return false;
    }
    bool prev(EdgeCursor* c) const {
        if (c->slot > 0) {
            --c->slot;
            return true;
        }
        if (c->run > 0) {
            --c->run;
            c->slot = by_rank_[static_cast<size_t>(c->run)]->count - 1;
            return true;
        }
        return false;
    }

    // for_each_from: f(entry) for the n entries from c on, in order; there must be n of them. A loop per run,
    // for walks whose length a search has given: the walk tests no run end or value per entry.
    template <typename F>
    void for_each_from(EdgeCursor c, int32_t n, F f) const {
        int32_t run  = c.run;
        int32_t slot = c.slot;
        while (n > 0) {
            const EdgeRun& r   = *by_rank_[static_cast<size_t>(run)];
            const int32_t  end = std::min(r.count, slot + n);
            for (int32_t s = slot; s < end; ++s) {
                f(r.entries[s]);
            }
            n -= end - slot;
            ++run;
            slot = 0;
        }
    }

    // lower_bound: the first position whose value is >= value (at_least) or > value, count when none,
    // with its cursor when it is below count.
    int32_t lower_bound(int32_t value, bool at_least, EdgeCursor* c) const;
    // lower_bound_from: the same answer among the positions from `from` on (at the position from_position):
    // the first of them whose value passes, count when none, also when from_position is count (a first bound
    // that found nothing, whose cursor is not read). The second bound of a range, searched from the first: it
    // lies near, most often in the same run.
    int32_t lower_bound_from(EdgeCursor from, int32_t from_position, int32_t value, bool at_least,
                             EdgeCursor* c) const;

    // insert: the entry goes before the first entry whose value is >= its value.
    void insert(const FinderEdge& edge);
    // assign: an empty sequence takes the entries in their given order (sorted by value), its runs half
    // full so that the next insertions do not split at once; false, changing nothing, when it is not empty.
    bool assign(const std::vector<FinderEdge>& entries);
    void erase(uint32_t unit, uint32_t kind);
    // move_forward_past_smaller: the unit's entry, its value just raised, goes on toward the end while the
    // entry after it is strictly smaller; move_back_past_greater, its value just lowered, toward the start
    // while the entry before it is strictly greater. Equal values keep their order, the passed entries
    // theirs.
    void move_forward_past_smaller(uint32_t unit, uint32_t kind);
    void move_back_past_greater(uint32_t unit, uint32_t kind);

private:
    int32_t  prefix(int32_t run) const;  // entries in runs 0 .. run - 1
    void     add_count(int32_t run, int32_t delta);
    void     rebuild_index();
    void     split(int32_t run);
    void     remove_run(int32_t run);
    void     relocate(int32_t run, int32_t from_slot);  // rewrites the locations of slots from_slot ..
    uint32_t new_run();

    std::vector<std::unique_ptr<EdgeRun>> runs_;  // by run id
    std::vector<uint32_t>                 free_ids_;
    std::vector<uint32_t>                 order_;  // run ids in sequence order
    // The runs in sequence order, read straight by the searches and walks instead of through their ids; made
    // again with the index whenever the order changes (a run's record never moves).
    std::vector<EdgeRun*> by_rank_;
    std::vector<int32_t>  rank_of_;  // by run id: its rank in order_
    std::vector<int32_t>  tree_;     // Fenwick tree over the run sizes, 1-based
    int32_t               total_ = 0;
    std::vector<EdgeLoc>  loc_[2];      // by unit index, one per edge kind
    std::vector<int32_t>  run_starts_;  // by rank, while starts_kept_
    bool                  starts_kept_ = false;
};

// finder_sequence: the finder's sorted sequence of an axis, for walkers that step through it entry by entry.
const EdgeSequence& finder_sequence(int axis);

// UnitRecords: unit_by_index's answer, the record of a 1-based index or null for 0 or past the capacity,
// from the table as a walk read it once: unit_by_index is a call, and the walks ask it for every entry.
struct UnitRecords {
    CUnit*   base = unit_table.records;
    uint32_t last = unit_table.records != nullptr ? static_cast<uint32_t>(unit_table.capacity) : 0;

    CUnit* operator()(uint32_t index) const { return index - 1 < last ? base + index : nullptr; }
};
