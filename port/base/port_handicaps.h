// Handicaps: a percentage per player slot of its units' maximum hit points and shields.
//
// A handicap is 50 to 100 percent in steps of ten; 100 is none. The set-up screens, a LAN room's launch and
// the command line leave what they chose in the set-up record (port/base/port_rules.h) or in the room lists;
// `compute_handicaps` turns that into the game's table once per game, after the rules decision. A replay or
// a saved game brings its own table (`read_handicap_record`) and plays only that, so that it plays the game
// that was recorded, hash for hash.
//
// From then on the engine reads a unit's maximum only through the two scales with the unit's owner; they
// run inside the simulation and read only the game's table, so every machine of a game scales alike. With
// every slot at 100 nothing is scaled and the classic game plays as it always did.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// snap_handicap, which gives every stored handicap its step, is the set-up record's.
#include "port/base/port_rules.h"

struct PortLogChannel;

inline constexpr int     kHandicapSlots       = 65;  // player slots 0..64
inline constexpr int     kHandicapNeutralSlot = 11;  // the map's neutral player never gets one
inline constexpr size_t  kHandicapRecordSize  = 65;
inline constexpr uint8_t kNoHandicap          = 100;

// --- the chooser of the skirmish set-up -------------------------------------------------------------------
// handicap_choice_value: choice 0..5 gives 100, 90, 80, 70, 60, 50; any other index 100.
int handicap_choice_value(int index);
int handicap_choice_count();

// --- the command line
// ---------------------------------------------------------------------------------------
struct HandicapsTextResult {
    int    entries = 0;      // set-up entries filled, from entry 0
    size_t read    = 0;      // bytes of the text read, blanks and commas after the last number included
    bool   whole   = false;  // every byte of the text was read
};
// parse_handicaps_text: blanks and commas are passed over, then a whole number (optional sign, saturated
// before it is snapped) goes into the next set-up entry, a "%" right after it passed over; reading stops at
// the first thing that is not a number, at the end, or after entry 65. Each number sets the handicaps-set
// flag.
HandicapsTextResult parse_handicaps_text(std::string_view text);

// --- a LAN room's launch
// ------------------------------------------------------------------------------------
struct RoomSeatHandicap {
    std::string name;
    int         handicap = kNoHandicap;
};
// set_room_handicaps: the seats' and computers' handicaps (computers in their order), snapped and marked
// present until the next game's compute_handicaps.
void set_room_handicaps(const std::vector<RoomSeatHandicap>& seats, const std::vector<int>& computers);
void clear_room_handicaps();

// handicaps_chosen: for the rules decision. In a multiplayer game with room lists present, whether a seat
// or computer is below 100; otherwise whether the set-up record asks for one (setup_handicaps_chosen).
bool handicaps_chosen(bool multiplayer);

// --- the game's table
// --------------------------------------------------------------------------------------- What
// compute_handicaps reads of the coming game's slots.
struct HandicapSlotView {
    uint8_t     type = 0;     // the player slot's type: 1 a computer, 2 a person
    std::string name;         // the slot's name as the game holds it
    int         colour = 0;   // the slot's colour index
    int         row    = -1;  // its set-up row (player_colour_row), -1 none
};
struct HandicapGameView {
    bool             playing_back = false;  // a replay plays or a saved game loads
    bool             multiplayer  = false;
    uint32_t         rules_flags  = 0;  // bit 7: handicaps
    int              local_slot   = -1;
    HandicapSlotView slots[kHandicapSlots];
};

// computer_rank_by_colour: -1 unless the slot is a computer; else how many other computers have a lower
// colour index.
int computer_rank_by_colour(const HandicapGameView& game, int slot);
// compute_handicaps: fills the game's table for the coming game, marks the room lists absent and logs each
// handicapped slot and, when bit 7 is set, what kind of game it is to the "handicap" channel.
void compute_handicaps(const HandicapGameView& game);

const std::array<uint8_t, kHandicapSlots>& game_handicaps();
// handicaps_active: some slot of the current game is below 100.
bool handicaps_active();
// set_game_handicaps: the table as given (each snapped; 0 kept, which counts as none), for tests that
// play a part of a game under given handicaps; reset_game_handicaps puts every slot back at 100.
void set_game_handicaps(const std::array<uint8_t, kHandicapSlots>& table);
void reset_game_handicaps();

// handicap_scale_fixed: a maximum in 1/256 units (hit points) for a unit of the slot: under a handicap h of
// 1..99 and above one hit point, v × h / 100 to the nearest whole hit point (halves up), at least one; any
// other value or slot unchanged. Computed in 64 bits: a mod's maxima may be near the field's limit.
int32_t handicap_scale_fixed(int32_t value, int slot);
// handicap_scale: a whole maximum (shields) for a unit of the slot: (v × h + 50) / 100, at least 1, for v
// above 1 under a handicap of 1..99; otherwise unchanged.
int32_t handicap_scale(int32_t value, int slot);

// rescale_for_new_owner: the hit points (1/256) and shields (1/256) of a unit whose owner changed from
// `from` to `to`, given its type's maxima (hit points in 1/256, shields whole), so that it keeps its share
// of each. Unchanged unless handicaps are active and the two slots' handicaps differ.
void rescale_for_new_owner(int32_t type_hit_points, int32_t type_shields, int from, int to,
                           int32_t* hit_points, int32_t* shields);

// --- replays and saved games ------------------------------------------------------------------------------
// write_handicap_record: 65 bytes, each slot's handicap, 100 where the table holds 0.
void write_handicap_record(uint8_t out[kHandicapRecordSize]);
// read_handicap_record: the recorded table, slot i the snapped byte i for i below count and 100 past it; the
// record counts as read when data is given. A null call clears it, before every replay or save is read.
void read_handicap_record(const uint8_t* data, size_t count);
struct RecordedHandicaps {
    std::array<uint8_t, kHandicapSlots> table{};
    bool                                read = false;
};
const RecordedHandicaps& recorded_handicaps();

const PortLogChannel& handicap_log();
