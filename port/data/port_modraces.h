// The mods' own races and which player slot plays one.
//
// A mod race stands on one of the engine's three races, its base (0 Skor, 1 Velkar, 2 Aurelic): a player
// of the race plays the base's classic game with the race's start units, its own new unit types, without
// some classic ones, and with the computer players' references to classic units, techs and upgrades turned
// into the race's own. The list is one for the process, read from the "races" object of the active chain's
// types.json files (a reading with races replaces it), sorted by id, at most 250 races; a race is named by
// its 1-based place in the list, and a slot's byte holds that number, 0 for a classic race.
//
// Every lookup here answers without mod data, for a slot past the 65, or for a race index that names no
// race with the classic answer (the type, tech or upgrade unchanged, no race, may make), so the engine asks
// without testing first. The engine's side (engine/units/mods/ModRaces.h) gives the races to the slots when a
// game is set up; a direct start and a replay hand their choices over here first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/data/port_racerules.h"

inline constexpr size_t  kModRaceSlots    = 65;
inline constexpr size_t  kMostModRaces    = 250;
inline constexpr int32_t kModRaceNotGiven = -1;

struct PortModRace {
    std::string                              id;
    std::string                              name;
    int32_t                                  base        = 0;
    uint8_t                                  start_given = 0;
    std::vector<std::pair<int32_t, int32_t>> start_units;  // (unit type, count)
    std::vector<int32_t>                     units;        // the mod's new types of the race
    std::vector<int32_t>                     without;      // classic types the race does not have
    std::vector<std::pair<int32_t, int32_t>> ai_units;     // (classic unit type, the race's type)
    std::vector<std::pair<int32_t, int32_t>> ai_techs;
    std::vector<std::pair<int32_t, int32_t>> ai_upgrades;
    int32_t                                  console = kModRaceNotGiven;  // race number of its console look
    int32_t                                  music   = kModRaceNotGiven;  // race number of its music
    PortRaceRules                            rules;
};

// The races and the slots' races as a snapshot of the mod tables keeps them.
struct PortModRaceState {
    std::vector<PortModRace>           races;
    std::array<uint8_t, kModRaceSlots> slots{};
};
PortModRaceState save_mod_races();
void             restore_mod_races(const PortModRaceState& state);

/*
==========
read_mod_races

Reads the "races" object of the types.json root being read into the race list (appended, then the whole
list sorted by id), and checks its length. True on success; on the first fault false with mod_error_text
set, the races read before it staying in the list. The slots' races follow their races' ids to their new
places.
==========
*/
bool read_mod_races();
// clear_mod_races: an empty race list (a reading with races, and the first reading, start from one).
void clear_mod_races();

// mod_race_at: the race at a 1-based index; null for 0, a negative index or one past the list.
const PortModRace* mod_race_at(int index);
int                mod_race_count();
// mod_race_name / mod_race_base: the race's display name (empty) and base (-1) for an index of no race.
std::string mod_race_name(int index);
int         mod_race_base(int index);
// mod_race_rules: the race's rules block; null for 0 or an index past the list.
const PortRaceRules* mod_race_rules(int index);
// find_mod_race: the index of the first race whose id equals the text ignoring case, else whose display
// name does, else whose translated name ("race/" and the id) does; 0 for none.
int find_mod_race(std::string_view text);

// --- the slots
// ----------------------------------------------------------------------------------------------
// player_mod_race: the slot's race index, 0 for a classic race or a slot past 64.
int  player_mod_race(int slot);
bool any_mod_race();
// set_slot_mod_race: the slot's race index (the set-up's assignment); a slot past 64 is ignored.
void set_slot_mod_race(int slot, int race);
void clear_slot_mod_races();

// The races a replay or a restored game carries, until the set-up has given them to the slots.
void set_pending_slot_races(const uint8_t* bytes, size_t count);
int  pending_slot_race(int slot);
void clear_pending_slot_races();

// The direct start's choices: the local player's race and the races of the computers of set-up rows 0 to 7
// (a row above 7 is ignored); 0 for none.
void set_local_mod_race(int race);
void set_computer_mod_race(int row, int race);
int  local_mod_race_choice();
int  computer_mod_race_choice(int row);
void clear_mod_race_choices();

// --- what a slot's race changes
// ------------------------------------------------------------------------------ race_unit_for_classic /
// race_unit_classic: the slot's race's own unit for a classic one in its "ai" map, and back;
// race_tech_for_classic, race_upgrade_for_classic the same for techs and upgrades. The value unchanged for no
// race or no entry; an entry naming a type at or past `unit_types` (the used unit types), or a row from 228
// to 255, is passed over.
int race_unit_for_classic(int slot, int unit_type, int unit_types);
int race_unit_classic(int slot, int unit_type);
int race_tech_for_classic(int slot, int tech);
int race_upgrade_for_classic(int slot, int upgrade);
// race_may_make: false when the type belongs to one or more races' "units" and the slot's race is none of
// them.
bool race_may_make(int unit_type, int slot);
bool race_has_start_units(int slot);
// race_start_unit: the index-th start unit of the slot's race; false for no race or an index past its list.
bool race_start_unit(int slot, int index, int* unit_type, int* count);

// The local player's race for its console look and music: the slot's pending race while a replay plays or a
// saved game is restored, else its assigned race; otherwise the direct start's choice, only while the slot's
// classic race is that race's base. 0 for none.
struct PortLocalSeat {
    int  slot         = -1;
    int  classic_race = -1;
    bool replaying    = false;  // a replay plays or a saved game is restored
};
int local_mod_race(const PortLocalSeat& seat);
// local_race_theme: with the rules on and races loaded, the local race's console race (kind 0) or music race
// (other kinds) when it gives one; else the fallback.
int local_race_theme(const PortLocalSeat& seat, int kind, int fallback);
// mod_music_track: for tracks 1 to 9, the local race's music race m's track m * 3 + (track - 1) % 3 + 1;
// else the track unchanged.
int mod_music_track(const PortLocalSeat& seat, int track);
