// What the sound's thread-sanitizer build links in place of the file layer and the game data: files that
// live in memory (each a short mono wave), a lock of the layer's kind, and the few engine services the
// sound code calls on its way. The real layer has its own tests; here only the threads matter.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/classic_options.h"
#include "engine/base/tbl.h"
#include "engine/game/gamedata.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/wndproc.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/base/port_log.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_system_fact_table.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modlookups.h"
#include "port/sound/port_audiodecode.h"
#include "tools/fixture/fixture_sound.h"

struct KovelFile {
    std::vector<uint8_t> bytes;
    uint32_t             at = 0;
};

namespace {

std::vector<uint8_t> wave_file() {
    fixture::WavShape shape;
    shape.frames = 4410;
    return fixture::write_wav(shape);
}

}  // namespace

std::recursive_mutex& kovel_file_layer_lock() {
    static std::recursive_mutex lock;
    return lock;
}

int kovel_file_open(const char*, KovelFile** out) {
    std::lock_guard<std::recursive_mutex> held(kovel_file_layer_lock());
    *out = new KovelFile{wave_file()};
    return 1;
}

int kovel_file_close(KovelFile* file) {
    std::lock_guard<std::recursive_mutex> held(kovel_file_layer_lock());
    delete file;
    return 1;
}

int kovel_file_read(KovelFile* file, void* buffer, uint32_t count, uint32_t* out_read, KovelReadRequest*) {
    std::lock_guard<std::recursive_mutex> held(kovel_file_layer_lock());
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(file->bytes.size()) - file->at);
    std::memcpy(buffer, file->bytes.data() + file->at, n);
    file->at += n;
    if (out_read != nullptr) {
        *out_read = n;
    }
    return n == count ? 1 : 0;
}

uint32_t kovel_file_size(KovelFile* file, uint32_t* out_high) {
    if (out_high != nullptr) {
        *out_high = 0;
    }
    return static_cast<uint32_t>(file->bytes.size());
}

uint32_t kovel_file_position(KovelFile* file) {
    return file != nullptr ? file->at : 0;
}

int file_skip(KovelFile* file, int64_t count) {
    std::lock_guard<std::recursive_mutex> held(kovel_file_layer_lock());
    const int64_t to = std::clamp<int64_t>(file->at + count, 0, static_cast<int64_t>(file->bytes.size()) - 1);
    file->at         = static_cast<uint32_t>(to);
    return 1;
}

int kovel_file_archive(KovelFile*, KovelArchive** out) {
    *out = nullptr;
    return 0;
}
int kovel_file_name(KovelFile*, char* buffer, uint32_t size) {
    std::snprintf(buffer, size, "memory.wav");
    return 1;
}
int kovel_file_name(KovelArchive*, char*, uint32_t) {
    return 0;
}
uint32_t get_game_folder(char* buffer, uint32_t size, int) {
    std::snprintf(buffer, size, "/");
    return 1;
}

// The sound-effects table comes from the test itself; nothing here reads game data.
void  load_dat_file(const char*, const DatColumn*) {}
void* load_file_whole(const char*, void*, uint32_t* size, int32_t) {
    *size = 0;
    return nullptr;
}
StringTable* tbl_load_resolve(const char*, uint64_t*, size_t, TableFileLoader, const char*, int32_t) {
    return nullptr;
}
void  tbl_free(StringTable*, const char*) {}
void* load_replacement_sound(const char*, uint32_t* length) {
    *length = 0;
    return nullptr;
}
int kovel_reg_load_value(const char*, const char*, uint32_t, uint32_t*) {
    return 0;
}
const char* get_network_text(int) {
    return nullptr;
}
ClassicOptions classic_options = {};
int16_t        program_state   = 0;

// Plain blocks and silent logs: the tagged allocator and the log files have their own tests.
void* kovel_alloc(uint32_t size, const char*, int32_t, uint32_t) {
    return std::calloc(1, size == 0 ? 1 : size);
}
int kovel_free(void* block, const char*, int32_t, uint32_t) {
    std::free(block);
    return 1;
}
// Files in memory never fail a read, so no error is ever kept.
void     kovel_set_last_error(uint32_t) {}
uint32_t kovel_get_last_error() {
    return 0;
}
int log_printf(const PortLogChannel&, const char*, ...) {
    return 0;
}
// The device's start-up steps, which it tells the start, and its facts go nowhere.
void log_startup_step(const char*, const char*, ...) {}
void note_system_fact(const char*, const char*, const char*, ...) {}

bool settings_get_number(std::string_view, std::string_view, double&) {
    return false;
}
// No mod's data in this program: every sound keeps the classic least interval.
int mod_sound_min_interval(int) {
    return -1;
}
