// The data layer's links to the services that own these concerns; each is one call through.
#include "port/data/port_data_links.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_masking.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_install_kind.h"

namespace data_links {

namespace {

// The string is built on first use, so the option can be set or read while other files' globals
// are still being initialised.
std::string& asked_mod() {
    static std::string id;
    return id;
}

}  // namespace

// Both lists are constant-initialised, so they already exist when another file's dynamic
// initialiser touches them.
constinit EventList<StartupStepTaken, StartupStepTakenPlace> startup_step_taken;
constinit EventList<SystemFactFound, SystemFactFoundPlace>   system_fact_found;

void* alloc_block(size_t size, const char* tag, int line) {
    // Beyond the allocator's largest block is the same as no memory; it ends the program either way.
    const uint32_t bytes = size > KOVEL_MAX_BLOCK ? UINT32_MAX : static_cast<uint32_t>(size);
    return kovel_alloc(bytes, tag, line, 0);
}

void free_block(void* block, const char* tag, int line) {
    // Null is dropped here, so a caller may release a block it never got.
    if (block != nullptr) {
        kovel_free(block, tag, line, 0);
    }
}

void set_last_error(uint32_t code) {
    kovel_set_last_error(code);
}

uint32_t last_error() {
    return kovel_get_last_error();
}

std::string data_file_path(const char* name) {
    // A null name becomes the empty name before the call.
    return data_path(name ? name : "");
}

std::string program_folder() {
    // Worked out on the first call and kept. A path of 259 characters passes; one of 260 becomes
    // the empty string.
    static const std::string folder = [] {
        std::string f = plat::program_folder();
        return f.size() >= 260 ? std::string() : f;
    }();
    return folder;
}

int install_kind_from_options() {
    // The leading "::" picks the global function; without it the name would find this one and
    // recurse without end.
    return static_cast<int>(::install_kind_from_options());
}

std::string install_folder_option() {
    return get_launch_options().install_folder;
}

void set_mod_option(std::string id) {
    asked_mod() = std::move(id);
}

std::string mod_option() {
    return asked_mod();
}

void log_startup_step(const char* step, const std::string& text) {
    // The event carries the text by reference and the step as a bare pointer, so a listener that
    // keeps either must copy it.
    startup_step_taken.raise({step, text});
}

void note_system_fact(const char* section, const char* key, const std::string& text) {
    system_fact_found.raise({section, key, text});
}

std::string mask_user_profile(const std::string& text) {
    return ::mask_user_profile(std::string_view(text));
}

}  // namespace data_links
