// Snapshots of the game state: the whole state at the end of one logic frame, copied page by page from the
// span list (port_state_spans.h), with the few pieces that live outside the spans and travel with it: the
// command recorder's positions, the playback's read-ahead group and the turns in flight. Restoring one puts
// the game back to that frame exactly, so that it runs on as if it had never gone further; replay seeking,
// retry points and the rewind self-test (port_snaptest.h) stand on it.
//
// Snapshots live in numbered sets, each an ordered series by frame. A take compares every page with the
// same page of the set's snapshot just before it in frame order and shares it when it did not change, so a
// snapshot every few hundred frames costs only the pages the game wrote in between. A page is never changed
// once filled; it goes when the last snapshot holding it goes.
//
// Page numbers mean the same memory only between two builds of the span list: a build drops every
// snapshot first, and a restore that would need one (a tracked block changed, a capacity or a table moved)
// is refused before a byte is written. A restore is refused too when the command recorder was started
// again since the take (its saved positions would cut into another game's commands) or its buffer no
// longer holds the saved length.
//
// Everything here runs on the game-logic thread, except drop_all_snapshots, which the allocator's free hook
// may call from any thread: the sets are kept under a lock of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/net/net_record.h"
#include "port/replay/port_state_spans.h"

// One page of the state: zero-filled when made, never changed after it is filled. Pages count themselves,
// so that the memory the snapshots hold is known after every take without a walk over them.
struct Page {
    uint8_t bytes[kStatePageSize] = {};
    Page();
    ~Page();
    Page(const Page&)            = delete;
    Page& operator=(const Page&) = delete;
};

struct Snap {
    uint32_t                           frame = 0;
    std::vector<std::shared_ptr<Page>> pages;  // one per page of the span list at the take
    CommandLogState                    command_log;
    RecordedGroup                      replay_frame_buffer;
    std::vector<uint8_t>               turn_state;
    std::vector<uint8_t>               trigger_records;  // victory.h's save_trigger_records
    std::vector<uint8_t>               finder;           // UnitFinder.h's save_finder
};

// The sets the program uses: replay seeking's and the rewind self-test's.
inline constexpr int32_t kSeekSnapshotSet     = 24288;
inline constexpr int32_t kSnaptestSnapshotSet = 0;

// take_snapshot: the current state for the set at the frame (callers pass the current game frame),
// replacing a snapshot the set holds at that frame.
void take_snapshot(int32_t set, uint32_t frame);
// restore_snapshot: restores the set's snapshot with the greatest frame at or before `frame` and returns
// that frame, or -1 when nothing was restored (no such snapshot, a stale list, another recorder). With
// drop_commands the players' pending commands keep only their sync commands. A restore changes the terrain
// view's vision serial (map/terrain_view.h), so the view draws again what it kept of the terrain and fog.
int32_t restore_snapshot(int32_t set, uint32_t frame, bool drop_commands);
// snapshot_frame_at_or_before: that snapshot's frame, -1 when the set is missing or has none that early.
int32_t snapshot_frame_at_or_before(int32_t set, uint32_t frame);
bool    has_snapshot(int32_t set, uint32_t frame);
// find_snapshot_at_or_before / find_snapshot_at: the snapshot itself, null when there is none.
std::shared_ptr<const Snap> find_snapshot_at_or_before(int32_t set, uint32_t frame);
std::shared_ptr<const Snap> find_snapshot_at(int32_t set, uint32_t frame);
void                        clear_snapshots(int32_t set);
// drop_snapshots_after: removes the set's snapshots whose frame is greater than `frame`.
void drop_snapshots_after(int32_t set, uint32_t frame);
// copy_snapshots: the target shares (not copies) each of the source's snapshots up to `last_frame`,
// replacing what it held at those frames; nothing without a source, a missing target is made.
void copy_snapshots(int32_t source, int32_t target, uint32_t last_frame);
// thin_snapshots: keeps the set's earliest snapshot and those whose frame is a multiple of the interval; an
// interval of 0 or a missing set changes nothing.
void thin_snapshots(int32_t set, uint32_t interval);
// snapshot_bytes: 4096 times the distinct pages held by all snapshots of all sets.
uint64_t snapshot_bytes();
// held_snapshot_bytes: 4096 times the pages that exist, from a running count: the same as snapshot_bytes
// once every take has returned, at no cost.
uint64_t held_snapshot_bytes();
// drop_all_snapshots: removes every set (the span list is about to be built anew, or a tracked block went).
void drop_all_snapshots();

// apply_snap: writes one snapshot back, the body of a restore; false, with nothing written, when the span
// list would have to be built anew or the recorder's positions do not fit it.
bool apply_snap(const Snap& snap, bool drop_commands);

// The number of snapshots in all sets and, over the sets that hold any, the lowest first and the highest
// last frame (0 and 0 when none).
struct SnapshotSummary {
    uint32_t count = 0;
    uint32_t first = 0;
    uint32_t last  = 0;
};
SnapshotSummary snapshot_summary();
// The last take's and the last restore's durations in milliseconds.
double last_take_ms();
double last_restore_ms();
