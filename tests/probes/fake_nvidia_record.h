// What the test's stand-ins for NVIDIA's driver libraries share: every call they take is a line appended to
// the file FAKE_NVIDIA_RECORD names ("name key=value ..."), and the call FAKE_NVIDIA_FAIL names fails, so
// that a test sees the calls and their records in order and each failure's step.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fake_nvidia {

inline void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void record(const char* format, ...) {
    const char* path = std::getenv("FAKE_NVIDIA_RECORD");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(path, "a")) {
        va_list arguments;
        va_start(arguments, format);
        std::vfprintf(file, format, arguments);
        va_end(arguments);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

inline bool fails(const char* name) {
    const char* failing = std::getenv("FAKE_NVIDIA_FAIL");
    return failing != nullptr && std::strcmp(failing, name) == 0;
}

}  // namespace fake_nvidia
