/*
 * Compares the GPU's 8-bit picture of a scene with the engine's frame byte by byte and gathers the
 * results in one file-wide record. A check first compares, then may dump both pictures, then adds
 * to the counters, and raises its event last, so a listener that writes the log finds this frame
 * counted. The log text is formed from the same record, and a reset replaces that record whole.
 * Nothing here locks it, so checks, log writing and resets must not overlap.
 */
#include "port/scene/port_scene_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/scene/port_scene_events.h"

namespace {

// The counts run from the last reset, and the default values are the reset state, as
// reset_scene_check assigns a fresh Stats.
struct Stats {
    uint64_t frames       = 0;
    uint64_t mismatched   = 0;
    uint64_t pixels       = 0;
    uint64_t stale        = 0;
    // Mask pixels set in the screen rows under the compared ones, summed over the checked frames.
    // They are counted, not compared.
    uint64_t below        = 0;
    uint64_t zoomed       = 0;
    // Describes the first differing pixel since the reset. It stays empty until a frame
    // mismatches, and write_scene_stats leaves out its label then.
    char     first[201]   = {};
    // Indexed by the low four bits of the primitive's kind, then 0 for plain and 1 for mirrored.
    uint64_t kinds[16][2] = {};
    int      dump_frame   = -2;  // -2 unread, -1 unset
};

Stats stats;

const char* const kKindNames[16] = {"?",    "normal", "shadow",  "effect", "fade", "uncloaked",
                                    "warp", "span",   "distort", "star",   "fog",  "glyph",
                                    "blit", "?",      "?",       "?"};

// The variable is read once and remembered. Text that is no number becomes 0 through atoi, which
// asks for frame 0, and a negative number becomes -1, so it can't be taken for the unread mark -2.
int dump_frame() {
    if (stats.dump_frame == -2) {
        const char* value = std::getenv("VANTRELL_GPU_SCENE_DUMP");
        stats.dump_frame  = value != nullptr ? std::atoi(value) : -1;
        if (value != nullptr && stats.dump_frame < 0) {
            stats.dump_frame = -1;
        }
    }
    return stats.dump_frame;
}

// Dumps go into the data folder, each written whole through a temporary name: a bare name would land in
// whatever folder the program was started from.
void dump(uint64_t frame, const PortSceneList& list, const std::vector<uint8_t>& game,
          const std::vector<uint8_t>& gpu) {
    const std::string folder = get_data_folder();
    char              name[96];
    std::snprintf(name, sizeof name, "scene_%lu_%dx%d_game.raw", static_cast<unsigned long>(frame),
                  list.width, list.rows);
    plat::write_file_atomic(folder + name, game.data(), game.size());
    std::snprintf(name, sizeof name, "scene_%lu_%dx%d_gpu.raw", static_cast<unsigned long>(frame), list.width,
                  list.rows);
    plat::write_file_atomic(folder + name, gpu.data(), gpu.size());
    std::snprintf(name, sizeof name, "scene_%lu_prims.bin", static_cast<unsigned long>(frame));
    // The primitives go out as they lie in memory, so a reader of the dump needs the same
    // PortScenePrim layout.
    plat::write_file_atomic(folder + name, list.prims, size_t{list.primCount} * sizeof(PortScenePrim));
}

}  // namespace

uint64_t check_scene_frame(const PortSceneList& list, const uint8_t* gpu_map, uint32_t misses) {
    // With a render view the finished screen is compared, otherwise the view's own picture.
    const int            width  = list.renderView != 0 ? list.screenWidth : list.width;
    const int            rows   = list.renderView != 0 ? list.screenRows : list.rows;
    const bool           masked = list.mode == kSceneModeScreen && list.viewMask != nullptr;
    // The GPU picture's row length changes with the render view, while gameFrame is read at
    // screenWidth per row in both cases.
    const int            stride = list.renderView != 0 ? list.screenWidth : list.outWidth;
    uint64_t             differ = 0;
    std::vector<uint8_t> game(static_cast<size_t>(width) * rows);
    std::vector<uint8_t> gpu(game.size());
    char                 first[201] = {};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t g = list.gameFrame[static_cast<size_t>(y) * list.screenWidth + x];
            const uint8_t c = gpu_map[static_cast<size_t>(y) * stride + x];
            // Both pictures are stored before the mask is tested, so a dump also shows the pixels
            // the comparison skips.
            game[static_cast<size_t>(y) * width + x] = g;
            gpu[static_cast<size_t>(y) * width + x]  = c;
            if (masked && list.viewMask[static_cast<size_t>(y) * list.screenWidth + x] == 0) {
                continue;
            }
            // The count goes up only when the bytes differ, and the text is formed just for the
            // frame's first difference.
            if (g != c && differ++ == 0) {
                std::snprintf(first, sizeof first,
                              "frame %lu at %u,%u (map %d,%d): the game has %u, the GPU %u",
                              static_cast<unsigned long>(stats.frames), static_cast<unsigned>(x),
                              static_cast<unsigned>(y), list.screenOriginX + x, list.screenOriginY + y, g, c);
            }
        }
    }
    if (masked) {
        for (int y = rows; y < list.screenHeight; ++y) {
            for (int x = 0; x < list.screenWidth; ++x) {
                stats.below += list.viewMask[static_cast<size_t>(y) * list.screenWidth + x] != 0 ? 1 : 0;
            }
        }
    }
    // Taken before the counter moves on, so frames are numbered from 0 and a dump's name agrees
    // with the number in the mismatch text.
    const uint64_t frame = stats.frames;
    const int      asked = dump_frame();
    // The mismatch count doesn't include this frame yet, so the first four mismatching frames are
    // dumped. The asked frame is dumped even when it matches: a value of 7 picks the eighth
    // checked frame.
    if (asked != -1 && ((differ != 0 && stats.mismatched < 4) || static_cast<int64_t>(frame) == asked)) {
        dump(frame, list, game, gpu);
    }
    for (uint32_t i = 0; i < list.primCount; ++i) {
        ++stats.kinds[list.prims[i].kind & 15][(list.prims[i].kind & kScenePrimMirrored) != 0 ? 1 : 0];
    }
    ++stats.frames;
    stats.stale += misses;
    stats.zoomed += list.renderView != 0 ? 1 : 0;
    stats.pixels += differ;
    if (differ != 0) {
        if (stats.mismatched == 0) {
            std::memcpy(stats.first, first, sizeof stats.first);
        }
        ++stats.mismatched;
    }
    // The counters already include this frame here, so the limits of 16 take in the sixteenth
    // frame and the sixteenth mismatch.
    if (stats.frames <= 16 || stats.frames % 256 == 0 || (differ != 0 && stats.mismatched <= 16)) {
        scene_check_noted.raise({});
    }
    return differ;
}

void write_scene_stats(std::string* text) {
    if (stats.frames == 0) {
        return;
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "scene frames=%lu mismatched=%lu pixels=%llu stale=%llu below=%llu zoomed=%lu%s%s\n",
                  static_cast<unsigned long>(stats.frames), static_cast<unsigned long>(stats.mismatched),
                  static_cast<unsigned long long>(stats.pixels), static_cast<unsigned long long>(stats.stale),
                  static_cast<unsigned long long>(stats.below), static_cast<unsigned long>(stats.zoomed),
                  stats.first[0] != '\0' ? " first=" : "", stats.first);
    *text += line;
    *text += "scene kinds";
    for (int k = 0; k < 16; ++k) {
        // Kinds that never occurred are left out, which keeps the line short.
        if (stats.kinds[k][0] + stats.kinds[k][1] == 0) {
            continue;
        }
        std::snprintf(line, sizeof line, " %s=%llu+%llu", kKindNames[k],
                      static_cast<unsigned long long>(stats.kinds[k][0]),
                      static_cast<unsigned long long>(stats.kinds[k][1]));
        *text += line;
    }
    *text += " (plain+mirrored)\n";
}

void reset_scene_check() {
    stats = Stats{};
}
