// The edition's text and picture converters and the locale choice are built by their own work; until they
// are, the names they own answer nothing (so the engine sees no such file) and the locales stay English.
// Each says so once.
#include "port/data/port_edition_links.h"

#include <atomic>
#include <cstdio>

namespace {

void say_not_built(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true)) {
        std::fprintf(stderr, "vantrell: %s not built yet; those files are missing from the Vividset data\n",
                     what);
    }
}

void* none(uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    return nullptr;
}

std::atomic<bool> g_dialogs{false};

}  // namespace

void* find_builtin_dialog(const char*, uint32_t* out_size) {
    say_not_built(g_dialogs, "the built-in dialog files are");
    return none(out_size);
}

void* build_translated_dialog(const char*, uint32_t* out_size) {
    say_not_built(g_dialogs, "the built-in dialog files are");
    return none(out_size);
}
