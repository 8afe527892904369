// Until the allocator, launch options, settings store and start-up log are on main, these bodies give the
// data layer what it needs in the plainest way and say so where a service is missing.
#include "port/data/port_data_links.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/port_launch_options.h"

namespace data_links {

namespace {

std::atomic<uint32_t> g_last_error{0};

void say_missing_once(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true)) {
        std::fprintf(stderr, "vantrell: %s is not built yet; the game data layer goes on without it\n", what);
    }
}

}  // namespace

void* alloc_block(size_t size, const char* tag, int line) {
    (void)tag;
    (void)line;
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block == nullptr) {
        std::fprintf(stderr, "Out of memory.\n");
        std::_Exit(1);
    }
    return block;
}

void free_block(void* block, const char* tag, int line) {
    (void)tag;
    (void)line;
    std::free(block);
}

void set_last_error(uint32_t code) {
    g_last_error.store(code);
}

uint32_t last_error() {
    return g_last_error.load();
}

std::string data_file_path(const char* name) {
    return data_path(name ? name : "");
}

std::string program_folder() {
    return get_program_folder();
}

std::string setting_text(const char* section, const char* key, size_t room) {
    (void)section;
    (void)key;
    (void)room;
    static std::atomic<bool> said{false};
    say_missing_once(said, "the settings store");
    return std::string();
}

int install_kind_from_options() {
    return 0;
}

std::string install_folder_option() {
    return get_launch_options().install_folder;
}

void log_startup_step(const char* step, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", step, text.c_str());
}

void note_system_fact(const char* section, const char* key, const std::string& text) {
    (void)section;
    (void)key;
    (void)text;
}

std::string mask_user_profile(const std::string& text) {
    return text;
}

}  // namespace data_links
