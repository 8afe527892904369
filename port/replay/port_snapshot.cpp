#include "port/replay/port_snapshot.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/ai/AiSoldierMoves.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/frame_counter.h"
#include "engine/base/state_regions.h"
#include "engine/game/victory.h"
#include "engine/map/terrain_view.h"
#include "engine/net/NetTurns.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/record/UnitRefIndex.h"
#include "engine/world/map_state.h"
#include "port/game/port_vision.h"
#include "port/replay/port_replay_checks.h"

namespace {

using SnapSet  = std::map<uint32_t, std::shared_ptr<const Snap>>;
using SnapSets = std::map<int32_t, SnapSet>;

// Made on first use and never destroyed: the allocator's free hook may drop the snapshots from exit code,
// after every ordinary destructor has run.
struct SnapshotStore {
    std::mutex lock;
    SnapSets   sets;
    double     take_ms    = 0;
    double     restore_ms = 0;
};

SnapshotStore& store() {
    static SnapshotStore* made = new SnapshotStore();
    return *made;
}

// Pages may go on any thread (drop_all_snapshots from the allocator's free hook).
constinit std::atomic<uint64_t> pages_alive{0};

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
            .count();
    return static_cast<double>(ns) / 1000000.0;
}

// The snapshot with the greatest frame at or before `frame`, null when none.
std::shared_ptr<const Snap> at_or_before(const SnapSet& set, uint32_t frame) {
    auto after = set.upper_bound(frame);
    if (after == set.begin()) {
        return nullptr;
    }
    return std::prev(after)->second;
}

// The length of page k of a span (the last page of a span may be short).
uint64_t page_length(const PortStateSpan& span, uint64_t k) {
    return std::min<uint64_t>(kStatePageSize, span.length - kStatePageSize * k);
}

std::shared_ptr<const Snap> make_snap(uint32_t frame, const Snap* base) {
    auto                              snap  = std::make_shared<Snap>();
    const std::vector<PortStateSpan>& spans = state_region_spans();
    snap->frame                             = frame;
    snap->pages.resize(state_region_pages());
    for (const PortStateSpan& span : spans) {
        const auto*    live  = static_cast<const uint8_t*>(span.start);
        const uint64_t count = (span.length + kStatePageSize - 1) / kStatePageSize;
        for (uint64_t k = 0; k < count; ++k) {
            const uint64_t index = span.first_page + k;
            const uint64_t len   = page_length(span, k);
            const uint8_t* bytes = live + kStatePageSize * k;
            if (base != nullptr && index < base->pages.size() && base->pages[index] != nullptr &&
                std::memcmp(base->pages[index]->bytes, bytes, len) == 0) {
                snap->pages[index] = base->pages[index];
                continue;
            }
            auto page = std::make_shared<Page>();
            std::memcpy(page->bytes, bytes, len);
            snap->pages[index] = std::move(page);
        }
    }
    snap->command_log         = save_command_log_state();
    snap->replay_frame_buffer = save_replay_frame_buffer();
    save_turn_state(snap->turn_state);
    // The tables kept in linked nodes or runs, in no block of the span list, through their owners.
    save_trigger_records(snap->trigger_records);
    save_finder(snap->finder);
    return snap;
}

}  // namespace

Page::Page() {
    pages_alive.fetch_add(1, std::memory_order_relaxed);
}

Page::~Page() {
    pages_alive.fetch_sub(1, std::memory_order_relaxed);
}

uint64_t held_snapshot_bytes() {
    return kStatePageSize * pages_alive.load(std::memory_order_relaxed);
}

void take_snapshot(int32_t set, uint32_t frame) {
    const auto start = std::chrono::steady_clock::now();
    // A freed tracked block drops the snapshots at once, on whatever thread frees it.
    set_state_snapshot_drop_hook(&drop_all_snapshots);
    refresh_state_region_list();
    SnapshotStore&              s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    SnapSet&                    series = s.sets[set];
    // The base is the frame-order neighbour below, not the snapshot taken last: a take between two older
    // ones shares with the one before it.
    std::shared_ptr<const Snap> base = frame > 0 ? at_or_before(series, frame - 1) : nullptr;
    series[frame]                    = make_snap(frame, base.get());
    s.take_ms                        = milliseconds_since(start);
}

int32_t restore_snapshot(int32_t set, uint32_t frame, bool drop_commands) {
    if (state_region_list_needs_rebuild()) {
        return -1;
    }
    const std::shared_ptr<const Snap> snap = find_snapshot_at_or_before(set, frame);
    if (snap == nullptr || !apply_snap(*snap, drop_commands)) {
        return -1;
    }
    return static_cast<int32_t>(snap->frame);
}

std::shared_ptr<const Snap> find_snapshot_at_or_before(int32_t set, uint32_t frame) {
    SnapshotStore&              s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    const auto                  found = s.sets.find(set);
    return found == s.sets.end() ? nullptr : at_or_before(found->second, frame);
}

std::shared_ptr<const Snap> find_snapshot_at(int32_t set, uint32_t frame) {
    SnapshotStore&              s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    const auto                  found = s.sets.find(set);
    if (found == s.sets.end()) {
        return nullptr;
    }
    const auto at = found->second.find(frame);
    return at == found->second.end() ? nullptr : at->second;
}

int32_t snapshot_frame_at_or_before(int32_t set, uint32_t frame) {
    const std::shared_ptr<const Snap> snap = find_snapshot_at_or_before(set, frame);
    return snap == nullptr ? -1 : static_cast<int32_t>(snap->frame);
}

bool has_snapshot(int32_t set, uint32_t frame) {
    return find_snapshot_at(set, frame) != nullptr;
}

void clear_snapshots(int32_t set) {
    SnapSet dropped;
    {
        SnapshotStore&              s = store();
        std::lock_guard<std::mutex> hold(s.lock);
        const auto                  found = s.sets.find(set);
        if (found == s.sets.end()) {
            return;
        }
        dropped = std::move(found->second);
        s.sets.erase(found);
    }
}

void drop_snapshots_after(int32_t set, uint32_t frame) {
    SnapSet dropped;
    {
        SnapshotStore&              s = store();
        std::lock_guard<std::mutex> hold(s.lock);
        const auto                  found = s.sets.find(set);
        if (found == s.sets.end()) {
            return;
        }
        SnapSet& series = found->second;
        dropped.insert(series.upper_bound(frame), series.end());
        series.erase(series.upper_bound(frame), series.end());
    }
}

void copy_snapshots(int32_t source, int32_t target, uint32_t last_frame) {
    SnapshotStore&              s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    const auto                  found = s.sets.find(source);
    if (found == s.sets.end()) {
        return;
    }
    // Copied first: the target may be the source itself, and the map may not be walked while it grows.
    const SnapSet shared(found->second.begin(), found->second.upper_bound(last_frame));
    SnapSet&      into = s.sets[target];
    for (const auto& [frame, snap] : shared) {
        into[frame] = snap;
    }
}

void thin_snapshots(int32_t set, uint32_t interval) {
    if (interval == 0) {
        return;
    }
    SnapSet dropped;
    {
        SnapshotStore&              s = store();
        std::lock_guard<std::mutex> hold(s.lock);
        const auto                  found = s.sets.find(set);
        if (found == s.sets.end() || found->second.empty()) {
            return;
        }
        SnapSet& series = found->second;
        for (auto it = std::next(series.begin()); it != series.end();) {
            if (it->first % interval != 0) {
                dropped.insert(*it);
                it = series.erase(it);
            } else {
                ++it;
            }
        }
    }
}

uint64_t snapshot_bytes() {
    std::vector<const Page*> pages;
    {
        SnapshotStore&              s = store();
        std::lock_guard<std::mutex> hold(s.lock);
        for (const auto& [id, series] : s.sets) {
            for (const auto& [frame, snap] : series) {
                for (const std::shared_ptr<Page>& page : snap->pages) {
                    pages.push_back(page.get());
                }
            }
        }
    }
    // Only the count of distinct pages comes of the addresses: their order feeds nothing.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    pages.erase(std::remove(pages.begin(), pages.end(), nullptr), pages.end());
    return kStatePageSize * static_cast<uint64_t>(pages.size());
}

void drop_all_snapshots() {
    SnapSets dropped;
    {
        SnapshotStore&              s = store();
        std::lock_guard<std::mutex> hold(s.lock);
        dropped.swap(s.sets);
    }
    // The pages go outside the lock: their frees run the allocator's hooks, which may call in here again.
}

bool apply_snap(const Snap& snap, bool drop_commands) {
    const auto start = std::chrono::steady_clock::now();
    // Everything that could refuse is asked before the first byte is written: a refresh that would build
    // the list anew would renumber the pages under the snapshot, and positions of another recorder would
    // cut into commands the snapshot never saw.
    if (state_region_list_needs_rebuild() || !command_log_state_fits(snap.command_log)) {
        return false;
    }
    // On this path the refresh only appends registrations that came after the take.
    refresh_state_region_list();
    if (snap.pages.size() > state_region_pages()) {
        return false;
    }
    for (const PortStateSpan& span : state_region_spans()) {
        auto*          live  = static_cast<uint8_t*>(span.start);
        const uint64_t count = (span.length + kStatePageSize - 1) / kStatePageSize;
        for (uint64_t k = 0; k < count; ++k) {
            const uint64_t index = span.first_page + k;
            const uint64_t len   = page_length(span, k);
            uint8_t*       bytes = live + kStatePageSize * k;
            // A region registered after the take has no pages in the snapshot: it held nothing then.
            if (index < snap.pages.size() && snap.pages[index] != nullptr) {
                std::memcpy(bytes, snap.pages[index]->bytes, len);
            } else {
                std::memset(bytes, 0, len);
            }
        }
    }
    restore_command_log_state(snap.command_log);
    restore_replay_frame_buffer(snap.replay_frame_buffer);
    restore_turn_state(snap.turn_state, drop_commands);
    frame_counter = snap.frame;

    // What is derived from the restored state is made again from it.
    rewind_replay_checks(snap.frame);
    // What the view kept of the terrain and the fog was drawn from the state before: a new vision serial
    // has both drawn again, though the view did not move.
    ++view_vision_serial;
    // The trigger records go back into their nodes; the unit finder lays its sequences down again and makes
    // its grid and maxima from them.
    restore_trigger_records(snap.trigger_records);
    restore_finder(snap.finder);
    raise_captain_generation();
    raise_safe_routes_generation();
    // The state hash reads again only the blocks of the vision grids and the map's grids written since its
    // last read; the copies above wrote them all.
    mark_extended_grids_changed();
    note_map_grids_rewritten();
    // The reference index holds which records named a unit at the frame the game had reached, not at the
    // snapshot's: a unit removed later would be forgotten only by the records named since, and the others
    // would go on naming a dead unit. Built again from the restored table on its next use.
    invalidate_unit_reference_index();
    // The same for the bullets' index of the units they name: the restored table carries the generation it
    // was indexed at, so the index would go on holding the later frame's bullets.
    invalidate_bullet_index();
    store().restore_ms = milliseconds_since(start);
    return true;
}

SnapshotSummary snapshot_summary() {
    SnapshotSummary             summary;
    bool                        any = false;
    SnapshotStore&              s   = store();
    std::lock_guard<std::mutex> hold(s.lock);
    for (const auto& [id, series] : s.sets) {
        if (series.empty()) {
            continue;
        }
        summary.count += static_cast<uint32_t>(series.size());
        const uint32_t first = series.begin()->first;
        const uint32_t last  = series.rbegin()->first;
        summary.first        = any ? std::min(summary.first, first) : first;
        summary.last         = any ? std::max(summary.last, last) : last;
        any                  = true;
    }
    return summary;
}

double last_take_ms() {
    return store().take_ms;
}

double last_restore_ms() {
    return store().restore_ms;
}
