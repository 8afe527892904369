/*
 * Rewinds the running game at set intervals and checks that the frames played again come out as
 * they did the first time. snaptest_frame drives it once per call: it compares or records the
 * current frame, then takes a snapshot if one is due, then perhaps restores an older one, and this
 * order matters because a frame must be judged before the store changes. A first pass stores a
 * hash for the frame; a frame at or below the furthest one reached counts as played again and is
 * held against that hash and, where a snapshot exists, against its bytes. The state shared by
 * these steps sits in one Snaptest object, from which the text reports are written.
 */
#include "port/replay/port_snaptest.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/globals_map.h"
#include "engine/net/net_record.h"
#include "engine/sprites/CImage.h"
#include "platform/program_sections.h"
#include "port/base/port_start_hooks.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_spans.h"

namespace {

// A rewind lands on a snapshot at or before the frame asked for, so it can go back up to 119
// frames more than the setting says: asked for frame 700, it restores 600.
constexpr uint32_t kSnapshotInterval = 120;
// Held in 64-bit fields, so that it cannot be mistaken for a 32-bit frame number.
constexpr int32_t  kNone             = -1;

// kUnread is apart from kOff so that the environment is read on the first frame only, and again
// after a reset.
enum class Mode { kUnread, kOff, kOn };

// One section's bytes at the dump frame of the first pass. The section is found again by its
// relative position together with its size.
struct SectionCopy {
    uint64_t             relative;
    std::vector<uint8_t> bytes;
};

struct Snaptest {
    Mode             mode = Mode::kUnread;
    SnaptestSettings settings;
    bool             dump_set   = false;
    uint32_t         dump_frame = 0;
    // The game the records belong to: its command recorder's generation.
    uint32_t                   game = 0;
    // Indexed by frame number. A frame that was jumped over holds a default hash.
    std::vector<PortStateHash> hashes;
    // Tells whether furthest means anything yet, since 0 is also a valid frame.
    bool                       recorded      = false;
    uint32_t                   furthest      = 0;
    // The frame of the last rewind tried, -1 before the first. Without it the game would rewind
    // again each time it came back to that frame, and never get past it.
    int64_t                    last_rewind   = -1;
    // The counters and first differences from here on are not cleared by a new game, so a report
    // adds up the games since the last reset.
    uint32_t                   rewinds       = 0;
    uint32_t                   played        = 0;
    uint32_t                   differed      = 0;
    uint32_t                   compared      = 0;
    uint32_t                   snap_differed = 0;
    int64_t                    first_frame   = kNone;
    uint32_t                   first_bits    = 0;
    int64_t                    first_snap    = kNone;
    // A page number of the span list, turned into a region and offset only when the report is
    // written.
    uint64_t                   first_page    = 0;
    bool                       report_due    = false;
    // Filled when the first pass reaches dump_frame, and emptied once compared or when a new game
    // starts.
    std::vector<SectionCopy>   sections;
};

Snaptest& test() {
    static Snaptest t;
    return t;
}

// The files are replaced each time, through a temporary name, so that a reader never sees half of one.
class ReportFile {
public:
    // path_ must stay declared before temp_, as members are initialised in that order and temp_ is
    // built from path_. When the open fails, get() returns null and callers write nothing.
    explicit ReportFile(const char* name) : path_(data_path(name)), temp_(path_ + ".tmp") {
        file_ = std::fopen(temp_.c_str(), "w");
    }
    ~ReportFile() {
        if (file_ == nullptr) {
            return;
        }
        // Flushed before the error check so that a failed write of buffered text, on a full disk
        // for instance, is noticed here. The temporary file is then removed instead of renamed.
        const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
        std::fclose(file_);
        if (!written || std::rename(temp_.c_str(), path_.c_str()) != 0) {
            std::remove(temp_.c_str());
        }
    }
    ReportFile(const ReportFile&)            = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    std::FILE*  get() const { return file_; }

private:
    std::string path_;
    std::string temp_;
    std::FILE*  file_ = nullptr;
};

// --- the places whose bytes depend on drawing or on searches outside the simulation

struct IgnoredRange {
    const uint8_t* start;
    uint64_t       length;
};

// A classic global's places: its bytes in the data image and, when it is widened, its wide copy.
void add_classic_global(std::vector<IgnoredRange>& out, uint32_t address, uint32_t classic_bytes) {
    // Both places are listed because either may lie in a state region. The classic size applies to
    // the image only; the wide copy is covered for the whole of its own size.
    const GlobalsMap& map = globals_map();
    if (address >= kClassicDataBase && address < kClassicDataEnd) {
        out.push_back({map.image() + (address - kClassicDataBase), classic_bytes});
    }
    if (const GlobalRow* row = map.find_global_by_classic_address(address); row != nullptr) {
        out.push_back({map.section() + row->widened_offset, row->widened_size});
    }
}

const std::vector<IgnoredRange>& ignored_ranges() {
    // Worked out once, on first use, and kept as plain pointers: the data image and the wide
    // section have to stay where they were at that time.
    static const std::vector<IgnoredRange> ranges = [] {
        std::vector<IgnoredRange> r;
        add_classic_global(r, 0x5D6E60, 6800);   // the unit finder's per-unit words
        add_classic_global(r, 0x5D88F8, 6800);   // and its per-unit entries
        add_classic_global(r, 0x5DA38C, 4);      // its search stamp
        add_classic_global(r, 0x675278, 31224);  // the sprites' draw-order keys
        add_classic_global(r, 0x67A0A0, 12000);  // and entries
        return r;
    }();
    return ranges;
}

// Reduces an address inside the image table to an offset within one CImage, so a single rule per
// field serves all the images. An address outside the table is not ignored here.
bool ignored_in_image(const uint8_t* address, uint8_t snapshot_byte) {
    const int32_t images = image_table_capacity();
    if (images <= 0) {
        return false;
    }
    const auto* first = reinterpret_cast<const uint8_t*>(image_from_index(1));
    if (first == nullptr || address < first || address >= first + uint64_t(images) * sizeof(CImage)) {
        return false;
    }
    const size_t offset = static_cast<size_t>(address - first) % sizeof(CImage);
    // The redraw bit is the lowest bit of the flags; where an image lies on the screen and what it drew
    // follow the view.
    if (offset == offsetof(CImage, flags)) {
        // Only a difference in bit 0 is let through: 0x05 against 0x04 gives 0x01, masked to 0,
        // and is ignored; 0x05 against 0x07 gives 0x02 and counts.
        return ((*address ^ snapshot_byte) & 0xFE) == 0;
    }
    // Covers the fields from map_x up to, but not including, grp, so it depends on their order in
    // CImage: a field put between them would be ignored too.
    return offset >= offsetof(CImage, map_x) && offset < offsetof(CImage, grp);
}

// Equal bytes also give true, so callers can read false as "a difference that counts" without
// comparing first. The cheap equality test comes before the range searches.
bool snaptest_ignores_difference(const uint8_t* address, uint8_t snapshot_byte) {
    if (*address == snapshot_byte) {
        return true;
    }
    for (const IgnoredRange& range : ignored_ranges()) {
        if (address >= range.start && address < range.start + range.length) {
            return true;
        }
    }
    return ignored_in_image(address, snapshot_byte);
}

// --- the writable sections of the program image

void copy_writable_sections(Snaptest& t) {
    t.sections.clear();
    for (const plat::ProgramSection& s : plat::writable_program_sections()) {
        SectionCopy copy{s.relative, std::vector<uint8_t>(s.size)};
        plat::read_program_bytes(copy.bytes.data(), s.start, s.size);
        t.sections.push_back(std::move(copy));
    }
}

// Sections are paired by relative position and size; one without such a partner is left out.
// Unlike the snapshot comparison, this one applies no ignored ranges.
void write_section_diff(std::FILE* file, const Snaptest& t) {
    for (const plat::ProgramSection& s : plat::writable_program_sections()) {
        for (const SectionCopy& copy : t.sections) {
            if (copy.relative != s.relative || copy.bytes.size() != s.size) {
                continue;
            }
            std::fprintf(file, "section %.8s 0x%X\n", s.name.c_str(), static_cast<unsigned>(s.relative));
            std::vector<uint8_t> live(s.size);
            plat::read_program_bytes(live.data(), s.start, s.size);
            const uint8_t* was = copy.bytes.data();
            const size_t   n   = live.size();
            for (size_t i = 0; i < n;) {
                if (was[i] == live[i]) {
                    ++i;
                    continue;
                }
                // A run ends at an equal byte followed by 8 more equal ones. With differences at 0
                // and 5 only, in a long section, the equal byte at 1 is passed because 5 lies
                // within the next 8; the run stops at 6 and is printed as 6 bytes. Within the last
                // 8 bytes of the section a single equal byte ends the run, as there is no room to
                // look ahead.
                size_t end = i;
                // Gaps shorter than 9 equal bytes do not split a run.
                while (end < n &&
                       (was[end] != live[end] ||
                        (end + 9 <= n && std::memcmp(was + end + 1, live.data() + end + 1, 8) != 0))) {
                    ++end;
                }
                std::fprintf(file, "  0x%08zX %zu\n", static_cast<size_t>(s.relative) + i, end - i);
                i = end;
            }
        }
    }
}

// --- the reports

void write_snaptest_report(const Snaptest& t) {
    ReportFile report("snaptest.txt");
    std::FILE* f = report.get();
    if (f == nullptr) {
        return;
    }
    std::fprintf(f, "snaptest: back %u frames every %u, snapshots every %u\n", t.settings.back,
                 t.settings.every, kSnapshotInterval);
    std::fprintf(f, "furthest frame %u, rewinds %u, frames played again %u\n", t.furthest, t.rewinds,
                 t.played);
    std::fprintf(f, "frames whose hash differed %u", t.differed);
    if (t.first_frame != kNone) {
        std::fprintf(f, " (first at %u, domains %#x)", static_cast<unsigned>(t.first_frame), t.first_bits);
    }
    std::fprintf(f, "\nsnapshot frames compared whole %u, differed %u", t.compared, t.snap_differed);
    if (t.first_snap != kNone) {
        std::string where;
        char        text[96];
        // Finds the region whose page range holds first_page. With 4096-byte pages, page 12 in a
        // region starting at page 10 is printed as +0x2000. The plain page number is the fallback
        // when no region holds it.
        for (size_t i = 0; i < state_region_spans().size(); ++i) {
            const PortStateSpan& span  = state_region_spans()[i];
            const uint64_t       pages = (span.length + kStatePageSize - 1) / kStatePageSize;
            if (t.first_page >= span.first_page && t.first_page < span.first_page + pages) {
                std::snprintf(text, sizeof text, "region %zu (%zu bytes) +0x%zX", i,
                              static_cast<size_t>(span.length),
                              static_cast<size_t>((t.first_page - span.first_page) * kStatePageSize));
                where = text;
                break;
            }
        }
        if (where.empty()) {
            std::snprintf(text, sizeof text, "page %zu", static_cast<size_t>(t.first_page));
            where = text;
        }
        std::fprintf(f, " (first at %u, %s)", static_cast<unsigned>(t.first_snap), where.c_str());
    }
    // These figures cover the snapshots of all sets, so those kept for replay seeking are counted
    // too.
    const SnapshotSummary summary = snapshot_summary();
    std::fprintf(f, "\nsnapshots %u (frames %u to %u), state %zu bytes in %zu regions, store %zu bytes\n",
                 summary.count, summary.first, summary.last, static_cast<size_t>(state_region_bytes()),
                 state_region_spans().size(), static_cast<size_t>(snapshot_bytes()));
    std::fprintf(f, "last take %.2f ms, last restore %.2f ms\n", last_take_ms(), last_restore_ms());
    // "no rewind" is kept apart from "exact" so that a run in which nothing was restored does not
    // pass for a success.
    const char* verdict =
        t.rewinds == 0 ? "no rewind" : (t.differed > 0 || t.snap_differed > 0 ? "DIFFERS" : "exact");
    std::fprintf(f, "%s\n", verdict);
}

// The section of the program image that holds an address: its name and start, or the heap.
struct Place {
    std::string name     = "heap";
    uint64_t    relative = 0;
    bool        heap     = true;
};

Place place_of(const uint8_t* address) {
    const plat::ProgramSection* s = plat::program_section_at(address);
    if (s == nullptr) {
        return Place{};
    }
    return Place{s->name, s->relative, false};
}

// Lists each run of counted differences with up to 16 bytes from the snapshot and from live
// memory. It reads the live state, so it has to run while the game still stands at the compared
// frame.
void write_snap_state_diff(const Snap& snap, uint32_t frame) {
    ReportFile report("snapstate.txt");
    std::FILE* f = report.get();
    if (f == nullptr) {
        return;
    }
    std::fprintf(f, "snapstate: frame %u, its snapshot against the pass after a rewind (rva, bytes)\n",
                 frame);
    // Starts out as the heap, so heap regions at the head of the list get no section line; one is
    // printed when the place changes.
    Place                             previous;
    const std::vector<PortStateSpan>& spans = state_region_spans();
    for (size_t index = 0; index < spans.size(); ++index) {
        const PortStateSpan& span  = spans[index];
        const auto*          live  = static_cast<const uint8_t*>(span.start);
        const uint64_t       pages = (span.length + kStatePageSize - 1) / kStatePageSize;
        // The second bound leaves out regions registered after the snapshot was taken, which have
        // no pages in it.
        for (uint64_t k = 0; k < pages && span.first_page + k < snap.pages.size(); ++k) {
            const Page* page = snap.pages[span.first_page + k].get();
            if (page == nullptr) {
                continue;
            }
            const uint64_t len = std::min<uint64_t>(kStatePageSize, span.length - kStatePageSize * k);
            // Runs are searched within one page, so a difference that crosses a page boundary is
            // printed as two.
            for (uint64_t i = 0; i < len;) {
                const uint8_t* at = live + kStatePageSize * k + i;
                if (snaptest_ignores_difference(at, page->bytes[i])) {
                    ++i;
                    continue;
                }
                uint64_t end = i;
                while (end < len &&
                       !snaptest_ignores_difference(live + kStatePageSize * k + end, page->bytes[end])) {
                    ++end;
                }
                const Place place = place_of(at);
                if (place.name != previous.name || place.relative != previous.relative) {
                    std::fprintf(f, "section %.8s 0x%X\n", place.name.c_str(),
                                 static_cast<unsigned>(place.relative));
                }
                previous            = place;
                const size_t offset = static_cast<size_t>(kStatePageSize * k + i);
                if (place.heap) {
                    std::fprintf(f, "  region %zu +0x%zX %zu\n", index, offset, static_cast<size_t>(end - i));
                } else {
                    // Cannot be null here: place_of has just found a section for this same
                    // address.
                    const plat::ProgramSection* s = plat::program_section_at(at);
                    std::fprintf(f, "  0x%08zX %zu",
                                 static_cast<size_t>(s->relative + static_cast<uint64_t>(at - s->start)),
                                 static_cast<size_t>(end - i));
                }
                const uint64_t shown = std::min<uint64_t>(16, end - i);
                std::fprintf(f, " was");
                for (uint64_t b = 0; b < shown; ++b) {
                    std::fprintf(f, " %02X", page->bytes[i + b]);
                }
                std::fprintf(f, " now");
                for (uint64_t b = 0; b < shown; ++b) {
                    std::fprintf(f, " %02X", at[b]);
                }
                std::fprintf(f, "\n");
                i = end;
            }
        }
    }
}

// The first page and byte where the live state differs from the snapshot in a way that counts; false when
// none does.
bool first_counted_difference(const Snap& snap, uint64_t* page_out) {
    for (const PortStateSpan& span : state_region_spans()) {
        const auto*    live  = static_cast<const uint8_t*>(span.start);
        const uint64_t pages = (span.length + kStatePageSize - 1) / kStatePageSize;
        for (uint64_t k = 0; k < pages && span.first_page + k < snap.pages.size(); ++k) {
            const Page* page = snap.pages[span.first_page + k].get();
            if (page == nullptr) {
                continue;
            }
            const uint64_t len   = std::min<uint64_t>(kStatePageSize, span.length - kStatePageSize * k);
            const uint8_t* bytes = live + kStatePageSize * k;
            // Settles unchanged pages quickly; the byte-by-byte check with its ignore rules is
            // left for pages that differ somewhere.
            if (std::memcmp(page->bytes, bytes, len) == 0) {
                continue;
            }
            for (uint64_t i = 0; i < len; ++i) {
                if (!snaptest_ignores_difference(bytes + i, page->bytes[i])) {
                    *page_out = span.first_page + k;
                    return true;
                }
            }
        }
    }
    return false;
}

// --- the steps

void snaptest_check_frame(Snaptest& t, uint32_t f) {
    PortStateHash record{};
    hash_game_state(&record);
    // A frame not beyond the furthest one is being played again. It is compared only, and the
    // return at the end of this branch keeps the first pass's record from being overwritten.
    if (t.recorded && f <= t.furthest) {
        ++t.played;
        if (f < t.hashes.size()) {
            const uint32_t bits = state_hash_difference(t.hashes[f], record);
            if (bits != 0) {
                ++t.differed;
                // The report goes out at the first difference, so it is on disk even if the game
                // stops soon after. Later differences only raise the count.
                if (t.first_frame == kNone) {
                    t.first_frame = f;
                    t.first_bits  = bits;
                    write_snaptest_report(t);
                }
            }
        }
        // The copy is empty when the first pass never stopped at this frame or the diff has
        // already been written.
        if (t.dump_set && f == t.dump_frame && !t.sections.empty()) {
            ReportFile diff("snapdiff.txt");
            if (diff.get() != nullptr) {
                std::fprintf(
                    diff.get(),
                    "snapdiff: frame %u, the first pass against the pass after a rewind (rva, bytes)\n",
                    t.dump_frame);
                write_section_diff(diff.get(), t);
            }
            t.sections.clear();
            t.sections.shrink_to_fit();
        }
        if (const std::shared_ptr<const Snap> snap = find_snapshot_at(kSnaptestSnapshotSet, f);
            snap != nullptr) {
            const uint32_t n = t.compared++;
            // Refreshes the report at the 1st, 21st, 41st comparison and so on. It comes before
            // the comparison below, so this frame's own result is not in it yet.
            if (n % 20 == 0) {
                write_snaptest_report(t);
            }
            uint64_t page = 0;
            if (first_counted_difference(*snap, &page)) {
                ++t.snap_differed;
                if (t.first_snap == kNone) {
                    t.first_snap = f;
                    t.first_page = page;
                    write_snap_state_diff(*snap, f);
                    write_snaptest_report(t);
                }
            }
        }
        return;
    }
    t.recorded = true;
    t.furthest = f;
    // Widened before adding 1, so that the largest 32-bit frame would not wrap to 0.
    if (t.hashes.size() < size_t{f} + 1) {
        t.hashes.resize(size_t{f} + 1, PortStateHash{});
    }
    t.hashes[f] = record;
    if (!t.dump_set) {
        // Picks a frame that the first rewind plays again. With every = 1000 and back = 300 it is
        // 820: the rewind at 1000 restores 600 and passes 820 on its way back. dump_set then keeps
        // the choice, for later games as well.
        t.dump_frame = t.settings.every - t.settings.back + kSnapshotInterval;
        t.dump_set   = true;
    }
    if (f == t.dump_frame) {
        copy_writable_sections(t);
    }
}

// A new game (its command recorder made anew) starts the test's records again.
void start_again_for_a_new_game(Snaptest& t) {
    const uint32_t game = command_log_generation();
    if (game == t.game) {
        return;
    }
    // The old hashes and snapshots must go together: frame numbers start over, and a snapshot left
    // behind would be compared with, or restored into, the wrong game. The dump frame stays as
    // chosen.
    t.game = game;
    t.hashes.clear();
    t.recorded    = false;
    t.furthest    = 0;
    t.last_rewind = -1;
    t.sections.clear();
    clear_snapshots(kSnaptestSnapshotSet);
}

}  // namespace

// Any non-empty text gives true and so turns the test on, even when no number can be read;
// settings then keeps its defaults. Text after the third number is ignored.
bool read_snaptest_setting(const char* text, SnaptestSettings* settings) {
    *settings = SnaptestSettings{};
    if (text == nullptr || *text == '\0') {
        return false;
    }
    // Read as "%u,%u,%u": as many numbers as stand at the front, each after a comma.
    uint32_t    numbers[3] = {};
    int         read       = 0;
    const char* at         = text;
    const char* end        = text + std::strlen(text);
    while (read < 3) {
        if (read > 0) {
            if (at == end || *at != ',') {
                break;
            }
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, numbers[read]);
        // A missing number, a leading blank or sign, or a value too large for 32 bits ends the
        // reading. "1000, 300" therefore counts as one number.
        if (error != std::errc()) {
            break;
        }
        at = next;
        ++read;
    }
    // The pair is taken whole or not at all: "300,1000" leaves both defaults, since back must be
    // smaller than every. A third number still counts, so "0,0,500" sets only the dump frame.
    if (read >= 2 && numbers[0] != 0 && numbers[1] != 0 && numbers[1] < numbers[0]) {
        settings->every = numbers[0];
        settings->back  = numbers[1];
    }
    if (read == 3) {
        settings->dump_frame = numbers[2];
    }
    return true;
}

// Puts the mode back to kUnread too, so the next frame reads the environment variable again.
void reset_snaptest() {
    clear_snapshots(kSnaptestSnapshotSet);
    test() = Snaptest{};
}

void snaptest_frame() {
    Snaptest& t = test();
    if (t.mode == Mode::kUnread) {
        t.mode =
            read_snaptest_setting(std::getenv("VANTRELL_SNAPTEST"), &t.settings) ? Mode::kOn : Mode::kOff;
        // A dump frame of 0 means none was given; one is then derived when the first frame is
        // recorded.
        if (t.settings.dump_frame != 0) {
            t.dump_frame = t.settings.dump_frame;
            t.dump_set   = true;
        }
    }
    if (t.mode != Mode::kOn) {
        return;
    }
    start_again_for_a_new_game(t);
    const uint32_t f = frame_counter;
    snaptest_check_frame(t, f);
    // A snapshot already there is from the first pass and must stay, because the replayed frame is
    // compared with it. Taking one after the check also keeps a frame from being compared with
    // itself.
    if (f % kSnapshotInterval == 0 && !has_snapshot(kSnaptestSnapshotSet, f)) {
        take_snapshot(kSnaptestSnapshotSet, f);
    }
    // Rewinds only at the front of play. With every = 1000 and back = 300, frame 1000 goes back to
    // 600; on reaching 1000 again last_rewind blocks a second rewind, and play moves on to 1001.
    const bool due = t.recorded && f == t.furthest && f >= t.settings.every && f % t.settings.every == 0 &&
                     static_cast<int64_t>(f) != t.last_rewind;
    if (!due) {
        return;
    }
    // Set before the attempt, so a refused restore is not tried again at this frame.
    t.last_rewind = f;
    // The capacities are asked too: a restore over a list that must be built anew would write pages where
    // other memory now lies.
    if (!state_region_list_needs_rebuild()) {
        // The subtraction cannot wrap for an accepted setting: f is at least every, and back is
        // smaller than every. The shared pointer keeps the snapshot alive through the restore even
        // if the store drops it meanwhile.
        const std::shared_ptr<const Snap> snap =
            find_snapshot_at_or_before(kSnaptestSnapshotSet, f - t.settings.back);
        if (snap != nullptr && apply_snap(*snap, false)) {
            ++t.rewinds;
        }
    }
    // Written even when nothing was restored, so the report shows that the rewind count did not
    // rise.
    write_snaptest_report(t);
}
