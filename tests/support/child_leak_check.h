// ChildLeakCheckOff, apart from the window kit so that a test whose headers clash with the engine's can
// use it too.
#pragma once

#include <cstdlib>
#include <string>

namespace test_support {

// ChildLeakCheckOff: while it lives, the copies a test starts skip the leak check. X servers' and GPU
// drivers' blocks stay until the process ends, so a copy that opens a window would otherwise fail on them.
class ChildLeakCheckOff {
public:
    ChildLeakCheckOff() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        had_             = asan != nullptr;
        saved_           = asan != nullptr ? asan : "";
        ::setenv("ASAN_OPTIONS", (saved_ + (saved_.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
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
