// Registry-style values: the classic engine's options, kept in the settings store instead of the system
// registry.
//
// The classic code reads and writes values by registry key and value name ("Dunmarrow" / "Gamma"); each key
// becomes a section of the settings store and each value name a value of it. Flag 2 puts the key under the
// maker's online-service prefix "Cindergate\", so the same key with and without it names two sections.
// These functions keep the classic calling convention: 1 on success, 0 on failure with the last error set.
// Bad arguments (an empty key or value name, a missing buffer) set the base library's last error to
// ERROR_INVALID_PARAMETER; other failures set only the system's last error.
#pragma once

#include <cstdint>
#include <string>

class PortSettings;

// The key the classic engine's settings sit under.
inline constexpr const char* kClassicRegistryKey = "Dunmarrow";

// Flag bits.
inline constexpr uint32_t KOVEL_REG_SERVICE = 0x02;  // under the "Cindergate\" prefix
inline constexpr uint32_t KOVEL_REG_MULTI   = 0x80;  // saving bytes: they are a list of texts

// The section that holds a key's values: at most 259 characters, the prefix first with flag 2.
std::string reg_section_name(const char* key, uint32_t flags);

// A value as text (numbers as "%u"), or bytes as they are; ERROR_MORE_DATA when bytes do not fit,
// ERROR_FILE_NOT_FOUND when missing.
int kovel_reg_load_string(const char* key, const char* value, uint32_t flags, char* buffer, uint32_t size);
// A number or text as its low 32 bits; a bytes value answers 1 and leaves `out` as it was.
int kovel_reg_load_value(const char* key, const char* value, uint32_t flags, uint32_t* out);
// The value as bytes; `length` (optional) always receives the stored length, 0 when missing. A null buffer
// with size 0 asks for the length only.
int kovel_reg_load_data(const char* key, const char* value, uint32_t flags, void* buffer, uint32_t size,
                        uint32_t* length);
int kovel_reg_save_string(const char* key, const char* value, uint32_t flags, const char* text);
int kovel_reg_save_value(const char* key, const char* value, uint32_t flags, uint32_t number);
// Missing data stores an empty byte value; flag 0x80 marks the bytes as a list of texts.
int kovel_reg_save_data(const char* key, const char* value, uint32_t flags, const void* data,
                        uint32_t length);
// Never deletes: the store keeps every value for the run. Returns 0, with ERROR_ACCESS_DENIED as the
// system's last error when flag bit 0 or 2 is set, else 0.
int kovel_reg_delete_value(const char* key, const char* value, uint32_t flags);

// The same over a given store rather than the program's (tools and tests keep stores of their own).
// kovel_reg_remove_value: unlike the classic delete above, the value is removed from the store; 0 with
// ERROR_FILE_NOT_FOUND when it was not there.
int kovel_reg_remove_value(PortSettings& store, const char* key, const char* value, uint32_t flags);
int kovel_reg_load_string(PortSettings& store, const char* key, const char* value, uint32_t flags,
                          char* buffer, uint32_t size);
int kovel_reg_load_value(PortSettings& store, const char* key, const char* value, uint32_t flags,
                         uint32_t* out);
int kovel_reg_load_data(PortSettings& store, const char* key, const char* value, uint32_t flags, void* buffer,
                        uint32_t size, uint32_t* length);
int kovel_reg_save_string(PortSettings& store, const char* key, const char* value, uint32_t flags,
                          const char* text);
int kovel_reg_save_value(PortSettings& store, const char* key, const char* value, uint32_t flags,
                         uint32_t number);
int kovel_reg_save_data(PortSettings& store, const char* key, const char* value, uint32_t flags,
                        const void* data, uint32_t length);
