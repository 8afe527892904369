/*
 * Records what changes in the program's memory between two frames, a and b, and writes it to a
 * text report. Allocator listeners keep a map of the blocks one thread has placed. The per-frame
 * call copies the global data once frame a is reached, and on a later call, from frame b on,
 * compares the copies with the live bytes and writes the report once. The setting comes from the
 * environment at first use or from a restart, and the thread that applies it is the probed one.
 * The busy flag keeps the probe's own allocations out of the map.
 */
#include "port/replay/port_snapprobe.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/c_heap_allocator.h"
#include "engine/base/frame_counter.h"
#include "engine/base/globals_map.h"
#include "engine/base/program_state.h"
#include "platform/program_sections.h"
#include "port/base/port_alloc.h"
#include "port/base/port_start_hooks.h"

namespace {

constexpr int32_t kBeforeTheGame = -1;
constexpr int16_t kStateInGame   = 3;

// kUnread lasts only until the first setting is applied; after that the mode moves between off and
// on.
enum Mode : int { kUnread = 0, kOff = 1, kOn = 2 };

// The setting, read once by whichever thread allocates first; the hooks then run on any thread and only the
// probed one goes on.
constinit std::atomic<int>      mode{kUnread};
// constinit gives these their values before any dynamic initialiser runs, since other initialisers
// may allocate once the listeners are in place.
constinit std::atomic<uint32_t> frame_a{0};
constinit std::atomic<uint32_t> frame_b{0};
std::atomic<std::thread::id>    probed_thread{};
std::once_flag                  setting_read;

struct LiveBlock {
    uint64_t    size;
    const char* tag;
    int32_t     line;
    // The frame the block was placed in, or -1 outside play. When the copies are taken, every
    // stamp other than -1 becomes 0, which marks the block as older than the copies.
    int32_t     stamp;
};
using LiveBlocks = std::map<void*, LiveBlock, std::less<>, CHeapAllocator<std::pair<void* const, LiveBlock>>>;
using Bytes      = std::vector<uint8_t, CHeapAllocator<uint8_t>>;

// The probe's memory comes from the C heap: its hooks run inside the tagged allocator. Made on first use by
// the probed thread and never destroyed (blocks are freed by exit code too).
struct Probe {
    LiveBlocks                                blocks;
    Bytes                                     image;
    Bytes                                     wide;
    std::vector<Bytes, CHeapAllocator<Bytes>> sections;
    bool                                      busy     = false;
    bool                                      a_taken  = false;
    bool                                      finished = false;
};

Probe& probe() {
    // Placement new into static storage registers no destructor, so the listeners can still use
    // the probe while the program exits.
    alignas(Probe) static unsigned char storage[sizeof(Probe)];
    static Probe*                       made = new (storage) Probe();
    return *made;
}

// The two areas of the globals map: the classic data image from 0x501000 to its end, and the wide globals.
struct Area {
    uint8_t* start;
    size_t   size;
};
constexpr uint32_t kImageProbeStart = 0x501000;

Area image_area() {
    EngineSection widened{}, image{};
    engine_sections(widened, image);
    uint8_t* start = image.start + (kImageProbeStart - kClassicDataBase);
    // An image that ends before the probe's start gives size 0 instead of a difference that wraps
    // round.
    return Area{start, start < image.end ? static_cast<size_t>(image.end - start) : 0};
}

Area wide_area() {
    EngineSection widened{}, image{};
    engine_sections(widened, image);
    return Area{widened.start, static_cast<size_t>(widened.end - widened.start)};
}

void apply_setting(const char* text) {
    uint32_t   a = 0, b = 0;
    const bool on = read_snapprobe_setting(text, &a, &b);
    frame_a.store(a, std::memory_order_relaxed);
    frame_b.store(b, std::memory_order_relaxed);
    probed_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Stored last and with release: a thread that loads kOn with acquire is then sure to see the
    // frames and the thread id stored relaxed above.
    mode.store(on ? kOn : kOff, std::memory_order_release);
}

int32_t frame_stamp() {
    return program_state == kStateInGame ? static_cast<int32_t>(frame_counter) : kBeforeTheGame;
}

void track_block(void* block, uint64_t size, const char* tag, int32_t line) {
    if (block == nullptr || !snapprobe_enabled()) {
        return;
    }
    Probe& p = probe();
    if (p.finished || p.busy) {
        return;
    }
    // Held while the map changes: its own nodes come from the C heap, but what it calls may not.
    p.busy          = true;
    // Assignment replaces an entry still held for this address, such as one whose block was
    // withdrawn on another thread and so not seen here.
    p.blocks[block] = LiveBlock{size, tag, line, frame_stamp()};
    p.busy          = false;
}

void untrack_block(void* block) {
    if (block == nullptr || !snapprobe_enabled()) {
        return;
    }
    Probe& p = probe();
    if (p.finished || p.busy) {
        return;
    }
    p.busy = true;
    // Erasing an address that was never counted, such as a block another thread placed, does
    // nothing.
    p.blocks.erase(block);
    p.busy = false;
}

// A block shrunk where it stands keeps the size and frame it was counted with.
[[maybe_unused]] const bool hooks_installed = [] {
    kovel_block_placed.listen(KovelBlockPlacedPlace::probe, [](const KovelBlockPlaced& placed, void*) {
        if (!placed.in_place) {
            track_block(placed.block, placed.size, placed.tag, placed.line);
        }
    });
    kovel_block_withdrawn.listen(KovelBlockWithdrawnPlace::probe,
                                 [](const KovelBlockWithdrawn& withdrawn, void*) {
                                     if (!withdrawn.in_place) {
                                         untrack_block(withdrawn.block);
                                     }
                                 });
    return true;
}();

// --- the report

template <class Keep>
void write_snapprobe_group(std::FILE* f, const char* title, const LiveBlocks& blocks, Keep keep) {
    struct Totals {
        uint32_t blocks = 0;
        uint64_t bytes  = 0;
    };
    std::map<std::string, Totals> sites;  // in ascending byte order of the key
    for (const auto& [address, block] : blocks) {
        if (!keep(block.stamp)) {
            continue;
        }
        // Blocks of one tag and line add up in one row: three blocks of 64 bytes from the same
        // place give 3 blocks and 192 bytes. The key is cut at 159 characters.
        char key[160];
        std::snprintf(key, sizeof key, "%s:%d", block.tag != nullptr ? block.tag : "?",
                      static_cast<int>(block.line));
        Totals& t = sites[key];
        ++t.blocks;
        t.bytes += block.size;
    }
    std::fprintf(f, "%s\n", title);
    for (const auto& [key, t] : sites) {
        std::fprintf(f, "  %-48s %6u blocks %12zu bytes\n", key.c_str(), t.blocks,
                     static_cast<size_t>(t.bytes));
    }
}

// Runs of changed bytes; one equal byte between two changed ones does not split a run. Bytes for which
// `skip` answers true count as equal.
template <class Skip>
void write_byte_diff_runs(std::FILE* f, const char* title, const uint8_t* saved, const uint8_t* live,
                          size_t size, size_t base, Skip skip) {
    std::fprintf(f, "\n%s\n", title);
    size_t runs    = 0;
    size_t total   = 0;
    auto   differs = [&](size_t i) { return saved[i] != live[i] && !skip(i); };
    for (size_t i = 0; i < size;) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        size_t end = i;
        // Looks one byte ahead to bridge a single equal byte. If bytes 4, 6 and 9 differ, the
        // first run covers 4 to 6 with length 3 and the second is byte 9 alone, so the total of 4
        // includes the equal byte 5. The test end + 1 < size keeps the look ahead inside both
        // buffers.
        while (end < size && (differs(end) || (end + 1 < size && differs(end + 1)))) {
            ++end;
        }
        std::fprintf(f, "  0x%06zX %zu\n", base + i, end - i);
        ++runs;
        total += end - i;
        i = end;
    }
    std::fprintf(f, "%zu ranges, %zu bytes\n", runs, total);
}

void take_copies(Probe& p) {
    const Area image = image_area();
    const Area wide  = wide_area();
    p.image.assign(image.start, image.start + image.size);
    p.wide.assign(wide.start, wide.start + wide.size);
    p.sections.clear();
    // The copies keep the order of this list, because the report pairs copies and sections by
    // index.
    for (const plat::ProgramSection& s : plat::writable_program_sections()) {
        p.sections.emplace_back(s.size);
        plat::read_program_bytes(p.sections.back().data(), s.start, s.size);
    }
}

void write_report(const Probe& p, uint32_t a, uint32_t b) {
    const std::string path = data_path("snapprobe.txt");
    // Written under a temporary name and renamed only when complete, so a failed write leaves no
    // partial report under the final name.
    const std::string temp = path + ".tmp";
    std::FILE*        f    = std::fopen(temp.c_str(), "w");
    if (f == nullptr) {
        return;
    }
    std::fprintf(f, "snapprobe: frames %u to %u\n\n", a, b);
    // The three groups split the map by stamp, so each block falls in exactly one: -1 here, 0 in
    // the next, and any other frame in the last.
    write_snapprobe_group(f, "alive at a, allocated before the game's first frame:", p.blocks,
                          [](int32_t stamp) { return stamp == kBeforeTheGame; });
    write_snapprobe_group(f, "alive at a, allocated during play up to a:", p.blocks,
                          [](int32_t stamp) { return stamp == 0; });
    write_snapprobe_group(f, "allocated after a and alive at b:", p.blocks,
                          [](int32_t stamp) { return stamp != kBeforeTheGame && stamp != 0; });
    const Area image = image_area();
    const Area wide  = wide_area();
    const auto none  = [](size_t) { return false; };
    // The area is measured again here, and the comparison stops at the shorter of copy and area so
    // that it reads past neither. The base turns offsets into classic addresses: a change at
    // offset 0x20 is listed as 0x501020.
    write_byte_diff_runs(
        f, "image: the classic data image changed from a to b (classic address, bytes):", p.image.data(),
        image.start, std::min(image.size, p.image.size()), kImageProbeStart, none);
    write_byte_diff_runs(f, "wide: the wide globals changed from a to b (offset, bytes):", p.wide.data(),
                         wide.start, std::min(wide.size, p.wide.size()), 0, none);
    // The program's own globals, the two areas above left out: most of the engine's tables live here.
    const auto& sections = plat::writable_program_sections();
    for (size_t i = 0; i < sections.size() && i < p.sections.size(); ++i) {
        const plat::ProgramSection& s = sections[i];
        std::vector<uint8_t>        live(s.size);
        plat::read_program_bytes(live.data(), s.start, s.size);
        // Offsets in the section become addresses first, because the two areas are known only by
        // where they start in memory.
        const auto in_areas = [&](size_t at) {
            const uint8_t* address = s.start + at;
            return (address >= image.start && address < image.start + image.size) ||
                   (address >= wide.start && address < wide.start + wide.size);
        };
        char title[128];
        std::snprintf(title, sizeof title,
                      "program: %s changed from a to b (offset in the section, bytes):", s.name.c_str());
        write_byte_diff_runs(f, title, p.sections[i].data(), live.data(),
                             std::min<size_t>(s.size, p.sections[i].size()), 0, in_areas);
    }
    // The results of the prints above are not looked at; ferror gathers their failures here, and
    // has to be asked before fclose ends the stream.
    const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
    std::fclose(f);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
    }
}

}  // namespace

// Accepts two decimal numbers joined by a comma, the first below the second: 100,200 gives a = 100
// and b = 200. Both 200,100 and 100,100 are refused, and so is 100 alone for want of a comma. A
// refusal may still leave a parsed number in *a or *b, so the result decides whether they count.
bool read_snapprobe_setting(const char* text, uint32_t* a, uint32_t* b) {
    *a = 0;
    *b = 0;
    if (text == nullptr) {
        return false;
    }
    const char* end   = text + std::strlen(text);
    const auto  first = std::from_chars(text, end, *a);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ',') {
        return false;
    }
    const auto second = std::from_chars(first.ptr + 1, end, *b);
    return second.ec == std::errc() && *a < *b;
}

bool snapprobe_enabled() {
    // The listeners ask this for each block, so a probe that is off costs them a single atomic
    // load.
    if (mode.load(std::memory_order_acquire) == kOff) {
        return false;
    }
    // Threads that allocate at the same moment wait here until the setting is published. Nothing
    // inside may use the tagged allocator: its listener would come back to this same flag and
    // never get past it.
    std::call_once(setting_read, [] {
        if (mode.load(std::memory_order_acquire) == kUnread) {
            apply_setting(std::getenv("VANTRELL_SNAPPROBE"));
        }
    });
    return mode.load(std::memory_order_acquire) == kOn &&
           probed_thread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void restart_snapprobe(const char* setting) {
    // Read first, so that the first read of the variable never comes after this one.
    snapprobe_enabled();
    // Switched off before the state is cleared, so that a listener called meanwhile turns back
    // before it touches the map.
    mode.store(kOff, std::memory_order_release);
    Probe& p = probe();
    p.busy   = true;
    p.blocks.clear();
    p.image.clear();
    p.wide.clear();
    p.sections.clear();
    p.a_taken  = false;
    p.finished = false;
    p.busy     = false;
    // Counting starts afresh: blocks placed before the restart are not in the map, and the calling
    // thread becomes the probed one. A null setting leaves the probe off.
    apply_setting(setting);
}

void snapprobe_frame() {
    if (!snapprobe_enabled()) {
        return;
    }
    Probe& p = probe();
    if (p.finished) {
        return;
    }
    const uint32_t f = frame_counter;
    const uint32_t a = frame_a.load(std::memory_order_relaxed);
    const uint32_t b = frame_b.load(std::memory_order_relaxed);
    // Held through the copying and the report, which allocate strings and vectors of their own.
    p.busy           = true;
    // With a = 100 and b = 200, the call at frame 100 takes the copies and the call at frame 200
    // writes the report. Both tests use >=, so a skipped frame only delays a step, and the two
    // steps never share one call.
    if (!p.a_taken) {
        if (f >= a) {
            take_copies(p);
            // A block from frame 37 becomes 0 here, while one placed later at frame 150 keeps 150;
            // that is how the report tells them apart.
            for (auto& [address, block] : p.blocks) {
                if (block.stamp != kBeforeTheGame) {
                    block.stamp = 0;
                }
            }
            p.a_taken = true;
        }
    } else if (f >= b) {
        // From now on the listeners and this call return early, so the report is written once
        // until a restart clears the flag.
        p.finished = true;
        write_report(p, a, b);
    }
    p.busy = false;
}
