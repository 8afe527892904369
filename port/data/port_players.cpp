/*
 * Turns a map's slot sections and the players' set-up choices into colours for up to 65 slots and
 * a unit capacity. The accept functions fill the slot entries and custom colours that the queries
 * read, and the unit records add start owners and a placed-unit count. Chosen colours are not kept
 * here: each is resolved to a ramp and a minimap index and raised as an event. Set-up rows are
 * gathered one at a time and used up by apply_setup_colours. unit_capacity has to run after the
 * sections and unit records are in, because it reads the highest slot in use and the placed-unit
 * count.
 */
#include "port/data/port_players.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "port/base/port_front_log.h"
#include "port/base/port_rules.h"

bool extended_players_enabled = false;

// constinit makes both lists ready before any dynamic initialiser runs, so start-up code in other
// sources can use them whatever the initialisation order.
constinit EventList<SlotColourChosen, SlotColourChosenPlace>             slot_colour_chosen;
constinit EventList<SlotCustomColourChosen, SlotCustomColourChosenPlace> slot_custom_colour_chosen;

namespace {

constexpr int      kNeutral         = 11;
constexpr int      kFirstExtended   = 8;
constexpr int      kClassicSlots    = 12;
constexpr uint32_t kUnitRecordBytes = 36;
constexpr int      kStartLocation   = 214;
constexpr int32_t  kUnitBlock       = 1700;
constexpr int32_t  kMostUnits       = 262144;
// The largest block count that stays within kMostUnits: 154 * 1700 = 261,800, while 155 blocks
// would give 263,500.
constexpr int      kMostBlocks      = 154;
constexpr uint8_t  kTypeComputer    = 5;
constexpr uint8_t  kTypeHuman       = 6;
constexpr uint8_t  kRandomRace      = 6;

// What a map sets, in one struct so that reset_extended_players clears it by assigning a fresh
// value. An entry holds type, race, force and colour; a custom record holds a non-zero "present"
// byte, then red, green and blue. Both arrays are indexed by slot number, so places 0..7 stay
// zero.
struct PlayersState {
    int                                                    slot_count = kExtendedSlotCount;
    std::array<std::array<uint8_t, 4>, kExtendedSlotCount> entries{};
    std::array<std::array<uint8_t, 4>, kExtendedSlotCount> custom{};
    std::array<bool, kExtendedSlotCount>                   owns_start{};
    bool                                                   start_filter = false;
};
PlayersState state;

int32_t placed_units      = 0;
int32_t recorded_capacity = 0;  // from a replay or save being played back
// The capacity from the player blocks alone, before any mutator, supply or recorded value. It is
// compared with last_capacity to tell whether a game needs its capacity recorded.
int32_t player_based      = kUnitBlock;
int32_t last_capacity     = kUnitBlock;

// Maps a slot to the key of its set-up row. It starts as the identity, so slot 3 looks for key 3
// until set_player_row_key changes it.
std::array<int, kExtendedSlotCount> row_keys = [] {
    std::array<int, kExtendedSlotCount> keys{};
    for (int i = 0; i < kExtendedSlotCount; ++i) {
        keys[static_cast<size_t>(i)] = i;
    }
    return keys;
}();
// Keys of the set-up rows in the order they were added; only the first setup_row_total places are
// valid.
std::array<int, kExtendedSlotCount> setup_rows{};
int                                 setup_row_total = 0;

// The pictures' rows, loaded on first use and kept for the process.
uint8_t unit_rows[16][8];
uint8_t minimap_entries[12];
bool    pictures_loaded = false;

struct BuiltinColour {
    uint8_t ramp[8];
    uint8_t minimap;
};
// Colours 16..64.
constexpr BuiltinColour kBuiltinColours[49] = {
    {{113, 113, 108, 108, 100, 100, 95, 88}, 113},   {{109, 104, 104, 101, 97, 96, 92, 16}, 109},
    {{117, 117, 117, 186, 185, 184, 184, 182}, 117}, {{45, 121, 121, 121, 41, 41, 118, 40}, 45},
    {{163, 163, 161, 161, 161, 120, 15, 40}, 163},   {{150, 148, 73, 73, 143, 142, 141, 139}, 73},
    {{46, 46, 44, 43, 119, 192, 192, 138}, 46},      {{53, 53, 123, 123, 123, 42, 42, 41}, 53},
    {{183, 183, 182, 182, 182, 181, 181, 138}, 183}, {{63, 63, 82, 79, 75, 75, 72, 68}, 79},
    {{57, 56, 56, 55, 50, 47, 44, 67}, 57},          {{33, 132, 131, 129, 101, 97, 96, 89}, 97},
    {{52, 52, 52, 52, 157, 44, 69, 66}, 157},        {{98, 98, 94, 94, 171, 170, 170, 168}, 98},
    {{75, 75, 75, 72, 70, 68, 141, 65}, 75},         {{127, 198, 197, 196, 194, 46, 193, 119}, 198},
    {{116, 116, 109, 109, 104, 101, 97, 92}, 116},   {{61, 167, 167, 166, 109, 106, 101, 92}, 106},
    {{188, 188, 38, 37, 35, 35, 182, 181}, 188},     {{177, 27, 27, 103, 173, 172, 172, 88}, 177},
    {{111, 176, 174, 23, 98, 94, 94, 170}, 174},     {{180, 31, 31, 104, 24, 22, 96, 89}, 180},
    {{37, 35, 35, 35, 34, 34, 181, 181}, 37},        {{108, 108, 100, 100, 95, 95, 88, 169}, 108},
    {{82, 79, 79, 75, 36, 73, 144, 141}, 82},        {{59, 58, 58, 56, 75, 74, 73, 142}, 59},
    {{101, 97, 97, 96, 92, 89, 89, 65}, 101},        {{199, 54, 54, 50, 47, 46, 44, 119}, 199},
    {{102, 102, 102, 143, 91, 91, 86, 168}, 102},    {{184, 184, 183, 183, 182, 182, 182, 181}, 184},
    {{51, 51, 51, 45, 121, 121, 120, 118}, 121},     {{115, 112, 112, 112, 105, 20, 20, 89}, 105},
    {{196, 195, 195, 194, 193, 43, 43, 192}, 195},   {{27, 103, 173, 173, 19, 172, 17, 169}, 173},
    {{23, 98, 98, 98, 94, 171, 170, 169}, 23},       {{110, 105, 25, 25, 99, 93, 91, 86}, 110},
    {{131, 130, 130, 147, 147, 96, 93, 16}, 131},    {{50, 48, 48, 47, 44, 43, 43, 192}, 50},
    {{114, 114, 110, 107, 99, 99, 70, 87}, 114},     {{36, 36, 34, 34, 34, 181, 181, 64}, 36},
    {{28, 26, 26, 21, 18, 18, 17, 87}, 28},          {{255, 85, 83, 81, 78, 74, 73, 142}, 255},
    {{96, 92, 92, 92, 16, 87, 86, 138}, 96},         {{151, 151, 149, 146, 145, 69, 67, 66}, 149},
    {{134, 134, 152, 152, 148, 148, 143, 91}, 148},  {{152, 152, 148, 148, 72, 143, 91, 65}, 152},
    {{100, 100, 95, 95, 88, 88, 169, 168}, 100},     {{62, 133, 131, 130, 147, 147, 72, 68}, 62},
    {{166, 166, 129, 106, 101, 97, 96, 16}, 166},
};

// Each colour 8..64 once but 14, by the slot's place among the extended slots.
constexpr uint8_t kDefaultOrder[56] = {18, 31, 15, 45, 48, 33, 20, 52, 32, 55, 28, 8,  57, 23,
                                       47, 56, 36, 61, 24, 10, 46, 22, 34, 44, 16, 54, 13, 37,
                                       29, 25, 38, 21, 12, 11, 26, 39, 42, 40, 64, 63, 17, 41,
                                       60, 59, 58, 35, 49, 30, 50, 9,  51, 62, 19, 27, 43, 53};

// Assembled byte by byte, so the section body needs no alignment and the result does not depend on
// the host's byte order.
uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool valid_slot(int slot) {
    return slot >= 0 && slot < kExtendedSlotCount;
}

// A VQPL or VQRG body's slot count, or 0 when the body is malformed.
uint32_t slot_count_of(const uint8_t* body, uint32_t length) {
    if (body == nullptr || length < 8 || length > 8 + 4 * (kExtendedSlotCount - kFirstExtended)) {
        return 0;
    }
    const uint32_t version = read_le32(body);
    const uint32_t n       = read_le32(body + 4);
    // The range of n is tested before the length, so n - 8 cannot wrap below zero. With n = 9 the
    // body must be 12 bytes, with n = 65 it must be 236.
    if (version != 1 || n < 9 || n > kExtendedSlotCount || length != 8 + 4 * (n - kFirstExtended)) {
        return 0;
    }
    return n;
}

// Needed before unit_rows or minimap_entries is read; until then both hold zeros. Later calls
// return at once.
void load_pictures() {
    if (pictures_loaded) {
        return;
    }
    player_colour_calls.load_picture("game\\tunit.pcx", &unit_rows[0][0], sizeof unit_rows);
    player_colour_calls.load_picture("game\\tminimap.pcx", minimap_entries, sizeof minimap_entries);
    pictures_loaded = true;
}

void store_colour(int slot, const uint8_t ramp[8], uint8_t minimap) {
    // Slots 12..64 have tables only while the flag is on.
    if (slot >= kClassicSlots && !extended_players_enabled) {
        return;
    }
    SlotColourChosen chosen;
    chosen.slot = slot;
    std::memcpy(chosen.ramp, ramp, 8);
    chosen.minimap = minimap;
    slot_colour_chosen.raise(chosen);
}

// Finds the set-up row whose key matches the slot's key. The first match wins when keys repeat,
// and -1 means the slot has no row, which is the answer for each slot in a team game.
int row_of(int slot, bool team_game) {
    if (!valid_slot(slot) || setup_row_total == 0 || team_game) {
        return -1;
    }
    const int key = row_keys[static_cast<size_t>(slot)];
    for (int row = 0; row < setup_row_total; ++row) {
        if (setup_rows[static_cast<size_t>(row)] == key) {
            return row;
        }
    }
    return -1;
}

}  // namespace

// --- the map's sections -----------------------------------------------------------------------------------
bool accept_vqpl_body(const uint8_t* body, uint32_t length) {
    const uint32_t n = slot_count_of(body, length);
    if (n == 0) {
        return false;
    }
    // Slots from n up keep what they held, so a second section in the same map overlays the first
    // rather than replacing it.
    for (uint32_t slot = kFirstExtended; slot < n; ++slot) {
        std::memcpy(state.entries[slot].data(), body + 8 + 4 * (slot - kFirstExtended), 4);
    }
    extended_players_enabled = true;
    // Has to follow the copy, since the count is worked out from the entries' type bytes.
    update_slot_count();
    return true;
}

bool accept_vqrg_body(const uint8_t* body, uint32_t length) {
    const uint32_t n = slot_count_of(body, length);
    if (n == 0) {
        return false;
    }
    // Only stores the colours; the flag is left alone, so apply_map_slot_colours sends them out
    // only if a VQPL body was accepted too.
    for (uint32_t slot = kFirstExtended; slot < n; ++slot) {
        std::memcpy(state.custom[slot].data(), body + 8 + 4 * (slot - kFirstExtended), 4);
    }
    return true;
}

void mark_start_owners_in_units(const uint8_t* body, uint32_t length) {
    if (body == nullptr || length < kUnitRecordBytes) {
        return;
    }
    // Turned on even when no start location follows. In that case no extended slot counts as
    // playing.
    state.start_filter = true;
    // A trailing piece shorter than one record is ignored. Marks add up over several calls until
    // reset_extended_players clears them.
    for (uint32_t at = 0; at + kUnitRecordBytes <= length; at += kUnitRecordBytes) {
        // The type is a little-endian 16-bit value at offset 8 and the owner a single byte at
        // offset 16; bytes 214 and 0 make a start location.
        const int type  = body[at + 8] | body[at + 9] << 8;
        const int owner = body[at + 16];
        if (type == kStartLocation && owner < kExtendedSlotCount) {
            state.owns_start[static_cast<size_t>(owner)] = true;
        }
    }
}

int count_placed_units(const uint8_t*, uint32_t length) {
    if (length > 0 && placed_units < kMostUnits) {
        // In 64 bits: a declared length near 4 GB adds more than 32 bits hold before the clamp.
        const int64_t sum = static_cast<int64_t>(placed_units) + length / kUnitRecordBytes;
        placed_units      = static_cast<int32_t>(std::min<int64_t>(sum, kMostUnits));
    }
    return 1;
}

void reset_placed_unit_count() {
    placed_units = 0;
}

int placed_unit_count() {
    return placed_units;
}

// --- queries ----------------------------------------------------------------------------------------------
bool extended_slot_plays(int slot) {
    if (slot < kFirstExtended || slot >= kExtendedSlotCount || slot == kNeutral) {
        return false;
    }
    const uint8_t type = state.entries[static_cast<size_t>(slot)][0];
    if (type != kTypeComputer && type != kTypeHuman) {
        return false;
    }
    return !state.start_filter || state.owns_start[static_cast<size_t>(slot)];
}

int extended_player_count() {
    int n = 0;
    for (int slot = kFirstExtended; slot < kExtendedSlotCount; ++slot) {
        n += extended_slot_plays(slot) ? 1 : 0;
    }
    return n;
}

// Counts playing slots only, so n is a rank and not a slot number. If slots 8, 10 and 12 play, n =
// 2 gives the race of slot 12. A negative n matches nothing and yields 6.
uint8_t extended_slot_race(int n) {
    int seen = 0;
    for (int slot = kFirstExtended; slot < kExtendedSlotCount; ++slot) {
        if (!extended_slot_plays(slot)) {
            continue;
        }
        if (seen++ == n) {
            const uint8_t race = state.entries[static_cast<size_t>(slot)][1];
            return race > 2 ? kRandomRace : race;
        }
    }
    return kRandomRace;
}

bool extended_slot_entry(int slot, uint8_t out[4]) {
    if (!valid_slot(slot)) {
        return false;
    }
    std::memcpy(out, state.entries[static_cast<size_t>(slot)].data(), 4);
    return true;
}

// Any non-zero type counts here, not just the two that play, so the result can lie above the last
// playing slot.
int highest_extended_slot() {
    for (int slot = kExtendedSlotCount - 1; slot >= kFirstExtended; --slot) {
        if (state.entries[static_cast<size_t>(slot)][0] != 0) {
            return slot + 1;
        }
    }
    return kFirstExtended;
}

int extended_slot_count() {
    return state.slot_count;
}

void update_slot_count() {
    // Never below the classic 12: a map that uses only slot 8 has a highest count of 9 but still
    // gets 12.
    state.slot_count = std::max(highest_extended_slot(), kClassicSlots);
}

bool start_filter_on() {
    return state.start_filter;
}

bool slot_owns_start(int slot) {
    return valid_slot(slot) && state.owns_start[static_cast<size_t>(slot)];
}

bool slot_custom_rgb(int slot, uint8_t out[3]) {
    if (!valid_slot(slot) || state.custom[static_cast<size_t>(slot)][0] == 0) {
        return false;
    }
    std::memcpy(out, state.custom[static_cast<size_t>(slot)].data() + 1, 3);
    return true;
}

// --- colours ----------------------------------------------------------------------------------------------
bool builtin_colour(int colour, uint8_t ramp[8], uint8_t* minimap) {
    if (colour < 16 || colour > 64) {
        return false;
    }
    const BuiltinColour& c = kBuiltinColours[colour - 16];
    std::memcpy(ramp, c.ramp, 8);
    *minimap = c.minimap;
    return true;
}

int default_extended_colour(int place) {
    // The result depends on the place alone, so the same slot gets the same default in each game:
    // place 0 is colour 18, place 3 is 45 and place 55 is 53.
    return kDefaultOrder[(place < 0 ? 0 : place) % 56];
}

bool get_colour_ramp(int colour, uint8_t ramp[8], uint8_t* minimap) {
    if (colour < 0 || colour > 64) {
        return false;
    }
    if (builtin_colour(colour, ramp, minimap)) {
        return true;
    }
    // Only colours 0..15 get this far, which matches the 16 picture rows. The minimap picture has
    // just 12 entries, so colours 12..15 use the first ramp entry instead.
    load_pictures();
    std::memcpy(ramp, unit_rows[colour], 8);
    *minimap = colour < 12 ? minimap_entries[colour] : ramp[0];
    return true;
}

void apply_map_slot_colours() {
    if (!extended_players_enabled) {
        return;
    }
    load_pictures();
    for (int slot = kFirstExtended; slot < kExtendedSlotCount; ++slot) {
        if (slot == kNeutral) {
            continue;
        }
        int c = state.entries[static_cast<size_t>(slot)][3];
        if (c == 255) {
            // A colour byte of 255 asks for the default. The places skip neutral slot 11, so slot
            // 10 is place 2 and slot 12 is place 3.
            c = default_extended_colour(slot < kNeutral ? slot - 8 : slot - 9);
        }
        uint8_t ramp[8];
        uint8_t minimap = 0;
        if (c >= 16) {
            // Any byte names a built-in colour: one past 64 wraps round the 49, never past the table.
            builtin_colour((c - 16) % 49 + 16, ramp, &minimap);
        } else {
            std::memcpy(ramp, unit_rows[c], 8);
            minimap = ramp[0];
        }
        // The palette colour goes out first and the custom one after it, so a slot with both has
        // its ramp chosen before its custom colour is announced.
        store_colour(slot, ramp, minimap);
        const auto& custom = state.custom[static_cast<size_t>(slot)];
        if (custom[0] != 0) {
            slot_custom_colour_chosen.raise({slot, custom[1], custom[2], custom[3]});
        }
    }
}

void apply_setup_colours(int local_slot, bool team_game) {
    const GameSetupExtras& record = game_setup_extras();
    if (record.colours_set != 0) {
        const int local = local_slot;
        // Works through the slots in order and stops at 12 when the flag is off, as the higher
        // slots have no tables then.
        for (int slot = 0; slot < kExtendedSlotCount; ++slot) {
            if (slot >= kClassicSlots && !extended_players_enabled) {
                break;
            }
            if (slot == kNeutral) {
                continue;
            }
            const int row   = row_of(slot, team_game);
            // Entry 0 belongs to the local player, so the rows are shifted by one: a slot whose
            // key is in row 2 reads entry 3. The local slot needs no row and so takes its colour
            // in a team game too.
            const int entry = slot == local ? 0 : row < 0 ? -1 : row + 1;
            if (entry < 0 || entry >= kSetupEntries) {
                continue;
            }
            const SetupEntry& e = record.entries[entry];
            if (e.custom_colour != 0) {
                slot_custom_colour_chosen.raise({slot, e.red, e.green, e.blue});
                front_log("colours: player %d, the set-up's row %d, #%02x%02x%02x\n", slot, entry, e.red,
                          e.green, e.blue);
            } else if (e.colour >= 0 && e.colour <= 64) {
                uint8_t ramp[8];
                uint8_t minimap = 0;
                get_colour_ramp(e.colour, ramp, &minimap);
                store_colour(slot, ramp, minimap);
                front_log("colours: player %d, the set-up's row %d, colour %d\n", slot, entry, e.colour);
            }
        }
    }
    // The rows serve one game only, so they are dropped even when no colours were set. Without
    // this, the next set-up would append to the old list. The slots' row keys stay as they are.
    setup_row_total = 0;
}

// --- set-up rows ------------------------------------------------------------------------------------------
void add_setup_row(int key) {
    // Rows past the 65th are dropped without notice.
    if (setup_row_total < kExtendedSlotCount) {
        setup_rows[static_cast<size_t>(setup_row_total++)] = key;
    }
}

int setup_row_key(int row) {
    return row >= 0 && row < setup_row_total ? setup_rows[static_cast<size_t>(row)] : -1;
}

void set_player_row_key(int slot, int key) {
    if (valid_slot(slot)) {
        row_keys[static_cast<size_t>(slot)] = key;
    }
}

int player_row_key(int slot) {
    // A slot out of range gets its own number back, the same answer as an untouched key.
    return valid_slot(slot) ? row_keys[static_cast<size_t>(slot)] : slot;
}

int player_colour_row(int slot, bool team_game) {
    return row_of(slot, team_game);
}

void reset_player_colour_rows() {
    setup_row_total = 0;
    for (int i = 0; i < kExtendedSlotCount; ++i) {
        row_keys[static_cast<size_t>(i)] = i;
    }
}

// The record's entries are matched to slots through the rows and keys, so all of them are cleared
// together.
void reset_game_setup_extras() {
    reset_setup_record();
    reset_player_colour_rows();
}

void reset_setup_after_game(int next_state) {
    if (next_state != 5) {
        reset_game_setup_extras();
    }
}

// --- unit capacity ----------------------------------------------------------------------------------------
int32_t unit_capacity(const UnitCapacityInputs& in) {
    int n      = 8;
    int blocks = 1;
    if (extended_players_enabled) {
        n = highest_extended_slot();
        // The highest slot plus one includes the neutral slot once it passes 11. With slot 64 in
        // use, 65 becomes 64 players.
        if (n > kClassicSlots - 1) {
            --n;  // slot 11 does not count
        }
        // One block of 1,700 for each eight players, rounded up: 8 players give 1 block, 12 give 2
        // and 64 give 8, or 13,600 units.
        blocks = std::max((n + 7) / 8, 1);
        // A benchmark can only raise the block count, and only while the flag is on.
        if (in.benchmark_blocks > blocks) {
            blocks = in.benchmark_blocks;
        }
        blocks = std::min(blocks, kMostBlocks);
    }
    int32_t p    = blocks * kUnitBlock;
    // Stored before supply can grow p below, so that growth shows up as a difference in
    // recorded_unit_capacity.
    player_based = p;
    int32_t capacity;
    if (in.playing_back || in.mutator_units > 0) {
        if (in.playing_back) {
            // The recorded value wins even when it is smaller than p, so playback gets the table
            // size the game was recorded with. Without one, the player-based size is used.
            capacity = recorded_capacity > 0 ? recorded_capacity : p;
        } else {
            // Mutators can enlarge the table but not shrink it below the players' share.
            capacity = std::max(in.mutator_units, p);
        }
        capacity = std::clamp(capacity, kUnitBlock, kMostUnits);
    } else if (in.own_rules || in.extended_game) {
        capacity = kMostUnits;
    } else {
        // Only a supply mutator grows a classic game's table: read as 1,000 without one, the supply rule
        // would give every default game 10,200 units, and classic replays and saves assume 1,700.
        const int64_t supply = in.mutator_supply;
        if (supply > 200) {
            // In 64 bits: a large supply times 64 players overflows 32.
            const int64_t g = ((supply + 100) * n + placed_units + (kUnitBlock - 1)) / kUnitBlock;
            if (g * kUnitBlock >= p) {
                p = static_cast<int32_t>(std::min<int64_t>(g * kUnitBlock, kMostUnits));
            }
        }
        capacity = std::clamp(p, kUnitBlock, kMostUnits);
    }
    last_capacity = capacity;
    return capacity;
}

int32_t recorded_unit_capacity() {
    // Zero stands for "nothing special to record"; set_saved_unit_capacity and playback read it
    // the same way and fall back to the player-based size. A 3,400 capacity over a player-based
    // 1,700 is returned as 3,400.
    return last_capacity != player_based ? last_capacity : 0;
}

void set_saved_unit_capacity(int32_t n) {
    recorded_capacity = n < kUnitBlock ? 0 : std::min(n, kMostUnits);
}

int32_t saved_unit_capacity() {
    return recorded_capacity;
}

void reset_extended_players() {
    extended_players_enabled = false;
    // Replaces only the map's slot state. The placed-unit count, the recorded capacity and the
    // set-up rows have resets or setters of their own and survive this call.
    state                    = PlayersState{};
}
