// The crash reports' services that the start-up and the engine shell call, apart from the log channels'
// block; the listeners of the lowest folders' crash events (svc_crash.cpp) call them beside it.
#include <cstdio>
#include <cstdlib>

#include "engine/svc/svc_missing.h"
#include "port/svc/svc_crash.h"

// Each service of the crash reports that the start-up calls says plainly that it is not built and refuses.
bool install_crash_handler() {
    svc_not_built(NOT_BUILT(31), "the crash handler");
    return false;
}

void install_crash_handlers() {
    svc_not_built(NOT_BUILT(31), "the crash handler");
}

void show_error_window(const std::string& title, const std::string& text, const std::string& details,
                       const std::string& open_path) {
    (void)details;
    (void)open_path;
    svc_not_built(NOT_BUILT(31), "the error window");
    std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
}

std::string startup_steps_report(const std::string& title, const std::string& log_text) {
    (void)title;
    (void)log_text;
    svc_not_built(NOT_BUILT(31), "the start-up steps report");
    return std::string();
}

size_t print_thread_stack(void* thread, char* buffer, size_t size) {
    (void)thread;
    (void)buffer;
    (void)size;
    svc_not_built(NOT_BUILT(31), "the stack print of the main thread");
    return 0;
}

void crash_test_point(const char* point) {
    (void)point;
    if (std::getenv("VANTRELL_TEST_CRASH") != nullptr) {
        svc_not_built(NOT_BUILT(31), "VANTRELL_TEST_CRASH's crash points");
    }
}

void write_crash_report(uint32_t exception_code, const std::string& text) {
    (void)exception_code;
    svc_not_built(NOT_BUILT(31), "the crash report");
    std::fprintf(stderr, "%s\n", text.c_str());
}

void note_played_game() {
    svc_not_built(NOT_BUILT(31), "the crash report's game notes");
}
