// Test videos: pictures the tests write themselves (frame n one solid colour n), encoded by ffmpeg and,
// where a test needs mkvmerge's way of writing Matroska, remuxed by it. Each recipe is encoded once per test
// program and its bytes kept, because encoding is by far the slowest part of the video tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace test_videos {

inline constexpr int kColourCount = 12;

// Twelve colours far enough apart that lossy coding never turns one into another.
inline const std::array<std::array<int, 3>, kColourCount> kColours = {{{200, 30, 30},
                                                                       {30, 200, 30},
                                                                       {30, 30, 200},
                                                                       {210, 210, 40},
                                                                       {200, 40, 200},
                                                                       {40, 200, 200},
                                                                       {235, 235, 235},
                                                                       {20, 20, 20},
                                                                       {128, 128, 128},
                                                                       {235, 140, 30},
                                                                       {120, 40, 235},
                                                                       {40, 120, 235}}};

// The alpha of frame n in the videos with alpha.
inline int alpha_of_frame(int n) {
    return 40 + 15 * (n % kColourCount);
}

struct Recipe {
    std::string video_args;          // encoder and its options
    std::string extension = "webm";  // of ffmpeg's output
    int         frames    = 12;
    int         width     = 64;
    int         height    = 64;
    bool        alpha     = false;  // frames carry alpha_of_frame(n)
    std::string sound_input;        // extra ffmpeg input (e.g. "-f lavfi -i sine=...") or empty
    std::string sound_args;         // sound encoder and options, or "-an"
    bool        mkvmerge = false;   // remuxed into Matroska by mkvmerge afterwards
};

// A recipe with the fields most tests leave alone at their defaults.
inline Recipe recipe(std::string video_args, std::string extension = "webm", bool alpha = false,
                     bool mkvmerge = false, std::string sound_input = "", std::string sound_args = "") {
    Recipe r;
    r.video_args  = std::move(video_args);
    r.extension   = std::move(extension);
    r.alpha       = alpha;
    r.mkvmerge    = mkvmerge;
    r.sound_input = std::move(sound_input);
    r.sound_args  = std::move(sound_args);
    return r;
}

inline std::string shell_quoted(const std::string& path) {
    return "'" + path + "'";
}

// Runs a command, failing the test when it does not exit with 0.
inline bool run(const std::string& command) {
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

inline std::string key_of(const Recipe& r) {
    return r.video_args + "|" + r.extension + "|" + std::to_string(r.frames) + "|" + std::to_string(r.width) +
           "x" + std::to_string(r.height) + "|" + (r.alpha ? "a" : "") + "|" + r.sound_input + "|" +
           r.sound_args + "|" + (r.mkvmerge ? "m" : "");
}

// The encoded file's bytes (empty, with a test failure, when a tool is missing or fails).
inline std::vector<uint8_t> encode(const Recipe& r) {
    static std::map<std::string, std::vector<uint8_t>> cache;
    const std::string                                  key   = key_of(r);
    auto                                               found = cache.find(key);
    if (found != cache.end()) {
        return found->second;
    }
    test_support::TempFolder tmp;
    std::vector<uint8_t>     raw(static_cast<size_t>(r.width) * r.height * 4 * r.frames);
    for (int n = 0; n < r.frames; ++n) {
        const auto& c = kColours[n % kColourCount];
        uint8_t*    f = raw.data() + static_cast<size_t>(n) * r.width * r.height * 4;
        for (int i = 0; i < r.width * r.height; ++i) {
            f[4 * i]     = static_cast<uint8_t>(c[0]);
            f[4 * i + 1] = static_cast<uint8_t>(c[1]);
            f[4 * i + 2] = static_cast<uint8_t>(c[2]);
            f[4 * i + 3] = static_cast<uint8_t>(r.alpha ? alpha_of_frame(n) : 255);
        }
    }
    const std::string in  = tmp / "frames.rgba";
    const std::string out = tmp / ("video." + r.extension);
    if (!plat::write_file_atomic(in, raw.data(), raw.size())) {
        ADD_FAILURE() << "cannot write " << in;
        return {};
    }
    const std::string command = "ffmpeg -hide_banner -nostdin -y -f rawvideo -pix_fmt rgba -s " +
                                std::to_string(r.width) + "x" + std::to_string(r.height) + " -r 25 -i " +
                                shell_quoted(in) + " " + r.sound_input + " " + r.video_args + " " +
                                (r.sound_args.empty() ? "-an" : r.sound_args) + " -shortest " +
                                shell_quoted(out);
    if (!run(command)) {
        return {};
    }
    std::string file = out;
    if (r.mkvmerge) {
        file = tmp / "remuxed.mkv";
        if (!run("mkvmerge -q -o " + shell_quoted(file) + " " + shell_quoted(out))) {
            return {};
        }
    }
    std::vector<uint8_t> bytes = test_support::read_all(file);
    cache[key]                 = bytes;
    return bytes;
}

// The index of the table colour nearest to an RGB value, and its squared distance.
inline int nearest_colour(int r, int g, int b, int* distance = nullptr) {
    int best = -1, best_d = 1 << 30;
    for (int i = 0; i < kColourCount; ++i) {
        const int dr = r - kColours[i][0], dg = g - kColours[i][1], db = b - kColours[i][2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best   = i;
        }
    }
    if (distance != nullptr) {
        *distance = best_d;
    }
    return best;
}

}  // namespace test_videos
