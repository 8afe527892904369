// ChildLeakCheckOff, apart from the window kit so that a test whose headers clash with the engine's can
// use it too.
#pragma once

#include <cstdlib>
#include <string>

namespace test_support {

// The sanitizer's quarantine for a copy of the program, in megabytes. Lavapipe's compute threads take a
// block of some hundred bytes at a page's alignment for every group of a dispatch and free it at once; the
// quarantine counts such a block at its own size while it holds about 10 KB, so ASan's default 256 MB
// held gigabytes of them in a copy that runs the scene every frame. 8 MB bounds that at a few hundred MB
// and still keeps the last thousands of frees poisoned.
inline constexpr const char* kChildQuarantine = "quarantine_size_mb=8";

// ChildLeakCheckOff: while it lives, the copies a test starts skip the leak check and keep the quarantine
// above. X servers' and GPU drivers' blocks stay until the process ends, so a copy that opens a window would
// otherwise fail on them.
class ChildLeakCheckOff {
public:
    ChildLeakCheckOff() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        had_             = asan != nullptr;
        saved_           = asan != nullptr ? asan : "";
        ::setenv("ASAN_OPTIONS",
                 (saved_ + (saved_.empty() ? "" : ":") + "detect_leaks=0:" + kChildQuarantine).c_str(), 1);
    }
    ~ChildLeakCheckOff() {
        if (had_) {
            ::setenv("ASAN_OPTIONS", saved_.c_str(), 1);
        } else {
            ::unsetenv("ASAN_OPTIONS");
        }
    }
    ChildLeakCheckOff(const ChildLeakCheckOff&)            = delete;
    ChildLeakCheckOff& operator=(const ChildLeakCheckOff&) = delete;

private:
    bool        had_ = false;
    std::string saved_;
};

}  // namespace test_support
