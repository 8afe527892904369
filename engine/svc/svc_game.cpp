#include "svc/svc_game.h"

#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"

void play_sound_at(int, int, int) {
    svc_not_built("play_sound_at");
}
void report_bad_frame(int, int) {
    svc_not_built("report_bad_frame");
}

// --- the pathfinder's block --------------------------------------------------------------------------------

// --- the start-up's and the engine shell's block -------------------------------------------------------

void close_saved_game_file() {}

void init_game_data_loader() {
    svc_not_built("init_game_data_loader");
}
bool match_cheat_code(const char*, uint32_t*) {
    svc_not_built("match_cheat_code");
    return false;
}
namespace {
// The cheat-flag word itself is plain state: the fog's reveal switches read what was set, while the cheats'
// effects elsewhere wait for the game loop.
uint32_t cheat_flag_word = 0;
}  // namespace

void set_cheat_flags(uint32_t flags) {
    cheat_flag_word = flags;
}

uint32_t cheat_flags() {
    return cheat_flag_word;
}
void request_vision_frame() {
    svc_not_built("request_vision_frame");
}

void save_game(uint32_t, const char*) {
    svc_not_built("saved games (save_game)");
}
void open_saved_game(uint32_t, const char*) {
    svc_not_built("saved games (open_saved_game)");
}
void apply_cheat_flags(uint32_t, const char*) {
    svc_not_built("apply_cheat_flags (the cheat codes)");
}
int chat_recipient_choice() {
    svc_not_built("the chat recipients");
    return -1;
}
void recompute_ally_recipients() {
    svc_not_built("the chat recipients");
}

void raise_pending_error() {}
bool network_game_in_progress() {
    return false;
}
bool hotkey_settings_in_use() {
    return false;
}
void remap_accelerator_entry(uint16_t*, uint16_t*, uint16_t) {}

// --- the map loader's block --------------------------------------------------------------------------------

namespace {
// The tables are plain data that the trigger code reads once it is built; a map fills them already.
uint8_t unit_properties_table[kUnitPropertyRecords * 20];
uint8_t locations_table[kLocationRecords * 20];
}  // namespace

uint8_t* get_unit_properties_table() {
    return unit_properties_table;
}

uint8_t* get_locations_table() {
    return locations_table;
}

void note_trigger_extended_use(const uint8_t*) {
    svc_not_built("note_trigger_extended_use");
}

void apply_trigger_extended_use() {
    svc_not_built("apply_trigger_extended_use");
}

uint8_t game_start_units_choice = 0;

bool saved_game_restoring = false;
