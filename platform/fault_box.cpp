#include "platform/fault_box.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace plat {

namespace {

// A fault may come from any thread, the one that sets the shower at start included.
std::atomic<FaultBoxShower> fault_box_shower{nullptr};

void write_stderr(const char* text) {
    if (text != nullptr) {
        ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
        (void)ignored;
    }
}

}  // namespace

void set_fault_box_shower(FaultBoxShower shower) {
    fault_box_shower.store(shower, std::memory_order_release);
}

void show_fault_box(BoxKind kind, const char* title, const char* text) {
    write_stderr(title);
    write_stderr(": ");
    write_stderr(text);
    write_stderr("\n");
    if (FaultBoxShower shower = fault_box_shower.load(std::memory_order_acquire); shower != nullptr) {
        shower(kind, title, text);
    }
}

}  // namespace plat
