// The storage reader lands next; until then the storage never opens, and says so.
#include "port/data/port_casc.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>

namespace {
void say_not_built() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        std::fprintf(stderr,
                     "vantrell: the Vividset storage reader is not built yet; the storage stays closed\n");
    }
}
}  // namespace

bool casc_available() {
    say_not_built();
    return false;
}
std::string casc_install_folder() {
    return std::string();
}
std::string casc_install_text_locale() {
    return "enUS";
}
std::string casc_speech_locale() {
    return "enUS";
}
void* casc_load_file(const char* name, uint64_t* out_size) {
    (void)name;
    say_not_built();
    if (out_size) {
        *out_size = 0;
    }
    return nullptr;
}
void casc_free(void* buffer) {
    SDL_free(buffer);
}
bool casc_test_lacks_file(const char*) {
    return false;
}
int casc_check_folder(const char*) {
    say_not_built();
    return 0;
}
bool find_vividset_install(char* buffer, size_t capacity) {
    if (buffer && capacity) {
        buffer[0] = 0;
    }
    return false;
}
int find_casc_root(const char*, char* out, size_t capacity) {
    if (out && capacity) {
        out[0] = 0;
    }
    return 0;
}
void casc_folder_text_locale(const char*, char* out, size_t capacity) {
    if (out && capacity >= 5) {
        std::snprintf(out, capacity, "enUS");
    }
}
std::string casc_locale_name(const std::string& code) {
    return code;
}
bool casc_refuses_file(const char*) {
    return false;
}
