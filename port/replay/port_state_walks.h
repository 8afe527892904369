// The domain walks of the state hash: which words stand for the units, the map and the players.
//
// The word sequence of a walk is part of the state hash's format: two builds that walk differently can
// never compare states. A record is fed in its saved form (the form saved games keep: every reference a
// table number, never an address, and the bytes no field covers zero), so a game hashes alike in any
// process, after a load and after a rewind. Tables are walked by slot in increasing order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct StateHasher;
struct StateDumpMark;
struct CUnit;
struct CSprite;
struct SavedUnit;

// The player slots the walks cover: every extended slot when extended players are on, else the classic 12.
int32_t state_walk_slots();

// mark_listed_units: one byte per unit slot (0-based) set for the units on the visible, dead, hidden and
// revealer lists and their subunits. With a hasher, each list feeds a separator 0xFFFFFFFF and then the
// slot of each of its units; a link that leads outside the table feeds 0xFFFFFFFE and ends that list.
void mark_listed_units(std::vector<uint8_t>* listed, StateHasher* hasher);
// take_walk_lists: the lists walked once for the walks of the hash about to run (the units' walk feeds the
// unit lists' words, the sprites' walk reads the listed slots; the objects' and the sprites' walks both read
// the thingies' active list); drop_walk_lists once it ran. A walk run on its own walks them itself. The
// state may not change in between.
void take_walk_lists();
void drop_walk_lists();

// hash_unit_record: the unit's saved form with its extras, less the local player's notice timers (the
// attack notice and the minimap event's timer and colour, written only for the local player's units).
void hash_unit_record(StateHasher* hasher, const CUnit* unit);
// unit_saved_form: a unit's saved record and its extras as the walk writes them, in one pass, into out (at
// least 356 bytes); answers the bytes written, or 0 while the unit layout is not the one that pass writes
// (the walk then packs through the layout table).
uint32_t unit_saved_form(const SavedUnit& form, uint8_t* out);

// hash_sprite: a sprite by its slot, type, owner and place, its state, its primary image and every image of
// its list that is game state (not the feedback images of the local selection); 0 for a sprite not in the
// table.
void hash_sprite(StateHasher* hasher, const CSprite* sprite);

// hash_player_rows: `rows` rows of `width` 32-bit values, row i at i x stride of the table, as one block;
// a null table (never touched) counts as zeros; width 0 feeds the single word 0.
void hash_player_rows(StateHasher* hasher, const uint32_t* table, int32_t rows, int32_t stride,
                      int32_t width);
// hash_alliances: the classic 12 x 12 alliance bytes, and with extended players the slots x slots square.
void hash_alliances(StateHasher* hasher);

// The walks' tables as a dump's index names them.
enum StateWalkTable : uint32_t {
    kWalkUnitLists = 1,
    kWalkUnits,
    kWalkPlayerUnitHeads,
    kWalkTileFlags,
    kWalkTiles,
    kWalkCreep,
    kWalkFog,
    kWalkUnexplored,
    kWalkUnitMasks,
    kWalkSharedVision,
    kWalkBullets,
    kWalkOrderNodes,
    kWalkThingies,
    kWalkFlingy,
    kWalkUnitSprites,
    kWalkBulletSprites,
    kWalkThingySprites,
    kWalkPlayerTables,
    kWalkPlayerResearch,
    kWalkAiParts,
    kWalkAiRecords,
    kWalkScriptState,
    kWalkStatuses,
    kWalkBulletsWritten,
    kWalkOrderNodesWritten,
    kWalkAiCaptains,
};
// "unit", "tile", "player table", ...; "table <n>" for a number no walk uses.
const char* state_walk_table_name(uint32_t table);

void hash_units_domain(StateHasher* hasher);
void hash_players_domain(StateHasher* hasher);
void hash_objects_domain(StateHasher* hasher);
// hash_status_records: the statuses on units for the objects domain (while a mod's tables of them are
// live): the capacity, then the records run by run of the places that hold anything, each run its first
// place and its bytes, and an end word.
void hash_status_records(StateHasher* hasher);
void hash_map_domain(StateHasher* hasher);
void hash_sprites_domain(StateHasher* hasher);
// hash_ai_domain: the computer players' saved chunk, part by part, with each AI record's unused request
// entries cleared and the captains' arrays read as runs of records alike.
void hash_ai_domain(StateHasher* hasher);
// The AI domain's steps (the saved parts in their order, the AI records among them) are each fed as the
// count of their words and one digest per block of kAiStepBlockWords of them. ai_domain_step_words: the
// words step `step` (0 .. ai_domain_step_count() - 1) makes now, as they are digested, and with a mark list
// the marks within them (counted from the step's first word).
inline constexpr size_t kAiStepBlockWords = 64;
int32_t                 ai_domain_step_count();
void ai_domain_step_words(int32_t step, std::vector<uint64_t>* words, std::vector<StateDumpMark>* marks);
