// The thread-sanitizer build of the state hash links the hasher and the pool alone: the frame counter and
// the random generator's state come from here instead of the game loop and the engine, the log lines go to
// the error output, and the tests' data folder is a name only.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/game_random.h"
#include "engine/game/game_loop.h"
#include "port/base/port_log.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_state_walks.h"
#include "port/start/port_launch_options.h"

uint32_t frame_counter = 0;

uint32_t get_random_state() {
    return 0x12345678u;
}

int32_t get_random_draw_count() {
    return 0;
}

const PortLogChannel& replay_log() {
    static const PortLogChannel channel = {"vantrell_replay.log", kLogAppend, ""};
    return channel;
}

int log_printf(const PortLogChannel& channel, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::fprintf(stderr, "%s: ", channel.file);
    const int written = std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    return written;
}

namespace {
std::string data_folder;
}

const std::string& get_data_folder() {
    return data_folder;
}

void set_data_folder(const std::string& folder) {
    data_folder = folder;
}

// The program's own walks read the engine's tables, which this build does not have; the tests set walks of
// their own.
void hash_units_domain(StateHasher*) {}
void hash_map_domain(StateHasher*) {}
void hash_objects_domain(StateHasher*) {}
void hash_players_domain(StateHasher*) {}
void hash_sprites_domain(StateHasher*) {}
void hash_ai_domain(StateHasher*) {}
// Nor the lists the walks share.
void take_walk_lists() {}
void drop_walk_lists() {}
