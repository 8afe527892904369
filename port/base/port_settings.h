// The settings store: "settings.json" in the data folder, held in memory as sections of named values.
//
// The program's own settings live in the section "vantrell", the chosen HUD designs in "hud", and the
// classic engine's registry-style values in sections named after their registry keys. The file is read
// once, on the first operation, and written back whole after every change, through a temporary file
// renamed over the old one, so that a crash never leaves a half-written file. Nothing is written at exit.
//
// The store reads with a small tolerant reader of its own (not json_parse): a fault keeps what was read
// before it, the rest stays at the callers' defaults, and the status line names the line of the fault.
// Before the first change is written over a file that could not be read whole, that file is kept aside
// as "settings.faulty.json" (or "settings.faulty-2.json" and so on when that name is taken), so that the
// settings the reader could not understand are never lost; a file that cannot even be copied is never
// written over.
//
// Threads other than the main thread read settings too: every operation runs under one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/threads.h"

// The kinds of a stored value.
inline constexpr int32_t kSettingMissing = 0;  // also a value just created, before its setter sets it
inline constexpr int32_t kSettingNumber  = 1;
inline constexpr int32_t kSettingText    = 2;
inline constexpr int32_t kSettingBytes   = 3;

struct PortSettingsValue {
    std::string          key;
    int32_t              kind   = kSettingMissing;
    double               number = 0.0;
    std::string          text;
    std::vector<uint8_t> bytes;
    bool                 multi = false;  // bytes holding a list of texts (the registry's multi-string form)
};

struct PortSettingsSection {
    std::string                    name;
    std::vector<PortSettingsValue> values;
};

class PortSettings {
public:
    // A store over "settings.json" in that folder (a trailing separator is optional).
    explicit PortSettings(std::string folder);

    PortSettings(const PortSettings&)            = delete;
    PortSettings& operator=(const PortSettings&) = delete;

    // Names of sections and keys compare without regard to ASCII case; the first match wins.

    // A number as it is; a text as an unsigned 32-bit integer (prefixes 0x and 0 recognised, 0 when it
    // starts with no digit). False for bytes or a missing value, `out` unchanged.
    bool get_number(std::string_view section, std::string_view key, double& out);
    // A text cut to size - 1 bytes and terminated; a number as "%u" of its low 32 bits. False when missing,
    // for bytes, or when size is 0.
    bool get_text(std::string_view section, std::string_view key, char* buffer, size_t size);
    bool get_text(std::string_view section, std::string_view key, std::string& out);
    // The value as bytes: bytes as they are, a text with its terminating NUL, a number as 4 bytes (low 32
    // bits, little-endian). `length` receives the count whenever the value exists; the bytes are copied and
    // true returned only when `size` holds them. `multi` (optional) tells whether they are a list of texts.
    bool get_bytes(std::string_view section, std::string_view key, void* buffer, size_t size, size_t* length,
                   bool* multi);
    // kSettingMissing, kSettingNumber, kSettingText or kSettingBytes.
    int32_t value_kind(std::string_view section, std::string_view key);

    // Store a value, creating section and key when missing, and write the file when the kind or the content
    // changed (a NaN always differs). An unchanged value is not written again.
    void set_number(std::string_view section, std::string_view key, double value);
    void set_text(std::string_view section, std::string_view key, std::string_view text);
    void set_bytes(std::string_view section, std::string_view key, const void* data, size_t length,
                   bool multi);
    // Removes a value (the file written again); false when it was not there.
    bool remove(std::string_view section, std::string_view key);

    // Holds nest; the save asked for during a hold happens when the last hold is released.
    void hold_saves();
    void release_saves();

    // For the start-up log, e.g. "settings.json, 120 bytes, 7 values".
    std::string status_line();
    // The full name of "settings.json".
    std::string file_path();

private:
    void                 load();
    PortSettingsSection* section(std::string_view name, bool create);
    PortSettingsValue*   entry(std::string_view section, std::string_view key, bool create);
    void                 save();
    void                 keep_faulty_file();

    plat::SrwLock                    lock_;
    std::string                      folder_;
    std::string                      path_;
    std::string                      status_ = "no settings.json; the defaults";
    std::vector<PortSettingsSection> sections_;
    bool                             loaded_     = false;
    bool                             read_whole_ = true;  // false after a fault: keep the file aside
    int32_t                          hold_count_ = 0;
    bool                             pending_    = false;
};

// A stored number as the classic code reads it: converted toward zero to 64 bits, the low 32 kept (a NaN
// or a number outside the 64-bit range gives 0, as the x86 conversion's indefinite integer does).
uint32_t settings_number_low_32_bits(double number);

// The program's one store, over the data folder, made on first use.
PortSettings& program_settings();
// use_settings_store: the store that program_settings gives from now on (a test's own, over its own folder);
// null gives the program's store back.
void use_settings_store(PortSettings* store);

// The program's store, in the names its callers use.
bool settings_get_number(std::string_view section, std::string_view key, double& out);
bool settings_get_text(std::string_view section, std::string_view key, char* buffer, size_t size);
bool settings_get_text(std::string_view section, std::string_view key, std::string& out);
// settings_text_cut: a text of the store ("" when missing), cut to room - 1 characters, as the classic
// fixed-size fields it fills hold it.
std::string settings_text_cut(std::string_view section, std::string_view key, size_t room);
bool        settings_get_bytes(std::string_view section, std::string_view key, void* buffer, size_t size,
                               size_t* length, bool* multi);
int32_t     settings_value_kind(std::string_view section, std::string_view key);
void        settings_set_number(std::string_view section, std::string_view key, double value);
void        settings_set_text(std::string_view section, std::string_view key, std::string_view text);
void settings_set_bytes(std::string_view section, std::string_view key, const void* data, size_t length,
                        bool multi);
void settings_hold_saves();
void settings_release_saves();
std::string settings_status_line();
std::string settings_file_path();
