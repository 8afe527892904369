/*
 * Turns the campaign map table into the path array the map loader reads, and carries a failed
 * streamed read from the streaming thread to the main thread. The map loader is given a pointer to
 * the array held here, so freeing the texts has to withdraw that pointer as well. The stream hook
 * only records a name under the file layer's lock; the error itself is raised later, from
 * raise_pending_stream_error.
 */
#include "game/gamedata.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/fatal_error.h"
#include "base/tbl.h"
#include "map/mapload.h"
#include "platform/clock.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelstream.h"

namespace {

// A streamed read is tried three more times, 10 ms apart, before the stream gives up; its file's name is
// then raised on the main thread with the classic code for a read that failed.
constexpr uint32_t kStreamRetries   = 3;
constexpr uint32_t kStreamRetryMs   = 10;
constexpr uint32_t kStreamErrorCode = 15;

constexpr const char* kTag = "gamedata";

}  // namespace

namespace {

StringTable* map_data_texts                  = nullptr;
const char*  map_data_paths[kMapDataEntries] = {};

void* map_data_loader(const char* name, void* buffer, uint32_t* size, int32_t line) {
    return load_file_whole(name, buffer, size, line);
}

}  // namespace

void load_map_data() {
    // Releases the table of an earlier load first, so loading again does not leak it.
    free_map_data_texts(0);
    uint32_t        numbers[kMapDataEntries] = {};
    const DatColumn columns[]                = {{numbers, 4, kMapDataEntries}, {nullptr, 0, 0}};
    load_dat_file("arr\\mapdata.dat", columns);
    uint64_t slots[kMapDataEntries];
    // The 32-bit string numbers are widened because tbl_load_resolve works in place: each slot
    // goes in as a number and comes back as an address, which needs 64 bits.
    for (int i = 0; i < kMapDataEntries; ++i) {
        slots[i] = numbers[i];
    }
    map_data_texts =
        tbl_load_resolve("arr\\mapdata.tbl", slots, kMapDataEntries, &map_data_loader, kTag, __LINE__);
    for (int i = 0; i < kMapDataEntries; ++i) {
        map_data_paths[i] = reinterpret_cast<const char*>(static_cast<uintptr_t>(slots[i]));
    }
    mission_map_paths      = map_data_paths;
    mission_map_path_count = kMapDataEntries;
}

void free_map_data_texts(uint8_t) {
    // Withdraws the loader's paths only while they are still this array; paths installed by
    // someone else stay.
    if (mission_map_paths == map_data_paths) {
        mission_map_paths      = nullptr;
        mission_map_path_count = 0;
    }
    for (const char*& path : map_data_paths) {
        path = nullptr;
    }
    if (map_data_texts != nullptr) {
        tbl_free(map_data_texts, kTag);
        map_data_texts = nullptr;
    }
}

namespace {

// The first streamed file whose read failed for good, for the main thread to raise; empty while none.
char pending_stream_error[260] = {};

}  // namespace

bool stream_error_hook(const char* name, uint32_t, uint32_t status) {
    if (status == 0) {
        return true;
    }
    if (status <= kStreamRetries) {
        plat::sleep_ms(kStreamRetryMs);
        return true;
    }
    std::lock_guard<std::recursive_mutex> lock(kovel_file_layer_lock());
    if (pending_stream_error[0] == '\0') {
        // Names longer than 259 characters are cut to fit the buffer.
        std::snprintf(pending_stream_error, sizeof pending_stream_error, "%s",
                      name != nullptr && name[0] != '\0' ? name : "*unknown*");
    }
    return false;
}

int install_stream_error_hook() {
    kovel_dda_set_error_hook(&stream_error_hook);
    return 1;
}

void raise_pending_stream_error() {
    char name[sizeof pending_stream_error];
    {
        std::lock_guard<std::recursive_mutex> lock(kovel_file_layer_lock());
        if (pending_stream_error[0] == '\0') {
            return;
        }
        // Copied so that the lock is released before the fatal error is raised.
        std::memcpy(name, pending_stream_error, sizeof name);
    }
    fatal_error_code(name, kStreamErrorCode);
}
