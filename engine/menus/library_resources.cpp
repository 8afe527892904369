/*
 * Finds a resource by type and name and returns a pointer to its bytes, with their count in
 * `size`, from either the built-in pictures or the library's resource record.
 */
#include "menus/library_resources.h"

#include <cstdlib>

#include "base/library_language.h"
#include "port/data/port_builtin.h"
#include "port/formats/port_pe_resources.h"

namespace {

PePortKey key_of_text(const char* text) {
    // "#12" becomes the number key 12; a bare "#" gives 0, as strtoul finds no digits.
    if (text != nullptr && text[0] == '#') {
        return PePortKey::of(static_cast<uint32_t>(std::strtoul(text + 1, nullptr, 10)));
    }
    return PePortKey::of(text);
}

}  // namespace

const uint8_t* load_dialog_data(const char* name, const char* type, uint32_t* size) {
    // Cleared first, so the early null returns below leave a count of 0.
    if (size != nullptr) {
        *size = 0;
    }
    if (name == nullptr) {
        return nullptr;
    }
    const bool named = name[0] != '#';
    if (builtin_files_enabled() && named) {
        return builtin_error_art(name, size);
    }
    if (library_resources == nullptr) {
        return nullptr;
    }
    uint32_t       bytes = 0;
    const uint8_t* data  = library_resources->view(key_of_text(type), key_of_text(name), &bytes);
    if (data == nullptr || bytes == 0) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = bytes;
    }
    return data;
}
