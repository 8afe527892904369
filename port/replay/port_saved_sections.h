// The program's own sections of a saved game: what a game under the program's own rules, or an extended
// game, keeps beside the classic sections so that a load can prove it resumed the game that was saved.
//
// The first group follows the GAME section (before IMGS), each only under its condition:
//
//     VQGM  rule record size (224) | rule record | extended-players flag | [slot set-up] | first list table
//     VQRC  65 | 65 x (has colour, red, green, blue)          any slot has a custom colour
//     VQRA  65 | 65 mod race bytes                            any slot plays a mod race
//     VQAI  65 | 130 bytes of AI levels                       rules flags bit 2
//     VQHC  65 | 65 handicap bytes                            rules flags bit 7
//     VQMU  the mutators record                               rules flags bit 8
//     VQMD  the 640-byte game mode record                     rules flags bit 9
//     VQUN  unit table capacity                               the capacity is not the classic one
//
// VQST follows the VIEW section (before RCMD): the 104-byte state record (extended flag, the synced and the
// classic random generators, the game-end word, the trigger pause bytes, the logic and unit countdowns and
// the state hash of the moment of saving), with extended players the eighteen blocks of their tables
// (port_extended_blocks.h) and the seven of their vision (port_vision.h), then the second list table. VQUM,
// the players' counts of the mod's unit types, follows it (port_saved_mod_counts.h).
//
// The slot set-up (two blocks: the slot table and the records of slots 12..64) follows the flag only when it
// is 1; a load of a game saved without extended players switches them off.
//
// A list table is a 32-bit byte count and one compressed block of lists, each its length and its records'
// table indexes (32-bit). The first holds the sprites' and the images' free lists, the second the unit
// table's free list, the active and free lists of both thingy tables and of the bullet table.
//
// A saved game is outside input: every section is read whole and checked before anything of it reaches the
// game; the reader keeps what it read in a pending record that the load applies once the file is accepted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "port/replay/port_state_hash.h"

struct PortLogChannel;

inline constexpr uint32_t kOwnSlotCount      = 65;
inline constexpr size_t   kStateRecordSize   = 104;
inline constexpr size_t   kModeRecordSize    = 640;
inline constexpr size_t   kMutatorRecordSize = 64;
inline constexpr size_t   kFirstListCount    = 2;
inline constexpr size_t   kSecondListCount   = 7;

// The state record of VQST, as it lies in the file.
struct OwnStateRecord {
    uint32_t      extended;
    uint32_t      random_state;
    uint32_t      random_draws;
    uint32_t      end_word;
    uint32_t      trigger_bytes;
    uint32_t      logic_countdown;
    uint32_t      order_countdown;
    uint32_t      detection_countdown;
    uint32_t      classic_seed;
    uint32_t      zero;
    PortStateHash hash;
};
static_assert(sizeof(OwnStateRecord) == kStateRecordSize);

// own_sections_apply: whether the running game's saves carry the own sections.
bool own_sections_apply();
// capture_own_state_record: the state record of the moment of saving, taken before the tables are
// written.
void capture_own_state_record();
// write_own_pre_sections / write_own_state_section: at their places in the save; true when written (or
// when the game needs none). A failure leaves its reason in own_sections_error.
bool write_own_pre_sections(FILE* file);
bool write_own_state_section(FILE* file);

// read_own_pre_sections: the first group, read whole and checked into the pending record; true when absent
// or accepted, and *carried then tells whether it was there (a save that carries it must carry the state
// section too). A refusal of the rule record is logged "refused: ..." to "vantrell_save.log".
bool read_own_pre_sections(FILE* file, bool* carried);
// apply_own_pre_sections: what the accepted first group sets (the recorded rules, AI levels, mod races,
// handicaps, mutators, mode and unit table), or with no own sections every one of them cleared.
void apply_own_pre_sections();
// read_own_state_section: VQST read whole and checked; true when absent or accepted.
bool read_own_state_section(FILE* file);
// apply_saved_lists: once every classic table is restored, the first list table relinks the sprites' and
// images' free lists; the second must name the lists the tables hold. False with the reason otherwise.
bool apply_saved_lists();
// apply_saved_colours: at the restored game's start, the custom colours VQRC carried; then forgotten.
void apply_saved_colours();
// forget_own_sections: a refused or finished load leaves nothing pending.
void forget_own_sections();
// clear_own_section_options: a load refused once the running game gave way to it leaves none of the options
// the own sections set, so that the next game starts clean.
void clear_own_section_options();

bool                  own_sections_read();
bool                  saved_state_loaded();
const OwnStateRecord& saved_state_record();
// forget_saved_state: the state record has been checked; the next game has none.
void               forget_saved_state();
const std::string& own_sections_error();
// save_log: "vantrell_save.log", where refusals of own sections and the loaded state's check are written.
const PortLogChannel& save_log();
