/*
 * Maps calls by classic key, value name and flags onto a section and value of a PortSettings
 * store. The overloads without a store pass program_settings() to those that take one, so both
 * forms share the same checks and error codes. Arguments are checked before the store is touched,
 * and bad ones go to a different last error from a failed lookup. Success sets no error here, so a
 * caller looks at the result first.
 */
#include "port/base/port_registry.h"

#include "platform/last_error.h"
#include "port/base/port_error.h"
#include "port/base/port_settings.h"
#include "port/base/port_string.h"

namespace {

constexpr uint32_t kSectionNameSize = 260;

bool is_empty(const char* text) {
    return text == nullptr || text[0] == '\0';
}

// Gives back 0, as system_failure does, so that a caller can record the error and fail in one
// return statement.
int invalid_parameter() {
    kovel_set_last_error(plat::kErrorInvalidParameter);
    return 0;
}

int system_failure(uint32_t code) {
    plat::set_system_last_error(code);
    return 0;
}

}  // namespace

// The zeroed array is an empty text to append to when the prefix is left out. With flag 2
// "Dunmarrow" becomes "Cindergate\Dunmarrow"; the prefix takes 11 of the 259 characters, which
// leaves 248 for the key.
std::string reg_section_name(const char* key, uint32_t flags) {
    char name[kSectionNameSize] = {};
    if (flags & KOVEL_REG_SERVICE) {
        kovel_str_copy(name, "Cindergate\\", kSectionNameSize);
    }
    kovel_str_append(name, key ? key : "", kSectionNameSize);
    return name;
}

int kovel_reg_load_string(PortSettings& store, const char* key, const char* value, uint32_t flags,
                          char* buffer, uint32_t size) {
    if (is_empty(key) || is_empty(value) || buffer == nullptr || size == 0) {
        return invalid_parameter();
    }
    const std::string section = reg_section_name(key, flags);
    switch (store.value_kind(section, value)) {
        case kSettingBytes: {
            size_t length = 0;
            if (!store.get_bytes(section, value, buffer, size, &length, nullptr)) {
                // The length tells the two failures apart: 10 stored bytes against a size of 4
                // give kErrorMoreData, while a length still at 0 gives kErrorFileNotFound.
                return system_failure(length > size ? plat::kErrorMoreData : plat::kErrorFileNotFound);
            }
            return 1;
        }
        case kSettingNumber:
        case kSettingText:
            if (store.get_text(section, value, buffer, size)) {
                return 1;
            }
            return system_failure(plat::kErrorFileNotFound);
        default:
            return system_failure(plat::kErrorFileNotFound);
    }
}

int kovel_reg_load_value(PortSettings& store, const char* key, const char* value, uint32_t flags,
                         uint32_t* out) {
    if (is_empty(key) || is_empty(value) || out == nullptr) {
        return invalid_parameter();
    }
    const std::string section = reg_section_name(key, flags);
    int32_t           kind    = store.value_kind(section, value);
    // A result of 1 here does not mean that `out` was written, so a caller that may meet bytes
    // gives it a value beforehand.
    if (kind == kSettingBytes) {
        return 1;
    }
    double number = 0;
    if (kind == kSettingMissing || !store.get_number(section, value, number)) {
        return system_failure(plat::kErrorFileNotFound);
    }
    *out = settings_number_low_32_bits(number);
    return 1;
}

int kovel_reg_load_data(PortSettings& store, const char* key, const char* value, uint32_t flags, void* buffer,
                        uint32_t size, uint32_t* length) {
    if (is_empty(key) || is_empty(value)) {
        return invalid_parameter();
    }
    size_t stored = 0;
    bool   ok     = store.get_bytes(reg_section_name(key, flags), value, buffer, size, &stored, nullptr);
    // Written before the result is tested, so that a caller whose buffer was too small learns the
    // size it needs: 20 stored bytes and a size of 8 give length 20 and kErrorMoreData.
    if (length) {
        *length = static_cast<uint32_t>(stored);
    }
    if (!ok) {
        return system_failure(size < stored ? plat::kErrorMoreData : plat::kErrorFileNotFound);
    }
    return 1;
}

int kovel_reg_save_string(PortSettings& store, const char* key, const char* value, uint32_t flags,
                          const char* text) {
    if (is_empty(key) || is_empty(value) || text == nullptr) {
        return invalid_parameter();
    }
    store.set_text(reg_section_name(key, flags), value, text);
    return 1;
}

int kovel_reg_save_value(PortSettings& store, const char* key, const char* value, uint32_t flags,
                         uint32_t number) {
    if (is_empty(key) || is_empty(value)) {
        return invalid_parameter();
    }
    // A double holds every 32-bit whole number exactly, so 4294967295 goes in unrounded.
    store.set_number(reg_section_name(key, flags), value, static_cast<double>(number));
    return 1;
}

int kovel_reg_save_data(PortSettings& store, const char* key, const char* value, uint32_t flags,
                        const void* data, uint32_t length) {
    if (is_empty(key) || is_empty(value)) {
        return invalid_parameter();
    }
    // Null data forces the length to 0, whatever length the caller gave.
    store.set_bytes(reg_section_name(key, flags), value, data, data ? length : 0,
                    (flags & KOVEL_REG_MULTI) != 0);
    return 1;
}

int kovel_reg_load_string(const char* key, const char* value, uint32_t flags, char* buffer, uint32_t size) {
    return kovel_reg_load_string(program_settings(), key, value, flags, buffer, size);
}

int kovel_reg_load_value(const char* key, const char* value, uint32_t flags, uint32_t* out) {
    return kovel_reg_load_value(program_settings(), key, value, flags, out);
}

int kovel_reg_load_data(const char* key, const char* value, uint32_t flags, void* buffer, uint32_t size,
                        uint32_t* length) {
    return kovel_reg_load_data(program_settings(), key, value, flags, buffer, size, length);
}

int kovel_reg_save_string(const char* key, const char* value, uint32_t flags, const char* text) {
    return kovel_reg_save_string(program_settings(), key, value, flags, text);
}

int kovel_reg_save_value(const char* key, const char* value, uint32_t flags, uint32_t number) {
    return kovel_reg_save_value(program_settings(), key, value, flags, number);
}

int kovel_reg_save_data(const char* key, const char* value, uint32_t flags, const void* data,
                        uint32_t length) {
    return kovel_reg_save_data(program_settings(), key, value, flags, data, length);
}

int kovel_reg_delete_value(const char* key, const char* value, uint32_t flags) {
    if (is_empty(key) || is_empty(value)) {
        return invalid_parameter();
    }
    // 0x05 is bits 0 and 2, so the prefix flag 0x02 alone sets kErrorSuccess, while 0x03 sets
    // kErrorAccessDenied. The result is 0 either way, so it does not tell the cases apart.
    plat::set_system_last_error((flags & 0x05) ? plat::kErrorAccessDenied : plat::kErrorSuccess);
    return 0;
}

int kovel_reg_remove_value(PortSettings& store, const char* key, const char* value, uint32_t flags) {
    if (is_empty(key) || is_empty(value)) {
        return invalid_parameter();
    }
    // The flags have to name the same section as at the save: a value saved with flag 2 sits under
    // the prefix and is not found without it.
    if (!store.remove(reg_section_name(key, flags), value)) {
        plat::set_system_last_error(plat::kErrorFileNotFound);
        return 0;
    }
    return 1;
}
