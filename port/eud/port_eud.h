// Memory-address maps: maps whose triggers treat a deaths condition or a set-deaths action with a player or
// unit number out of range as a window into the memory of the classic program version 1.16.1. Such a
// trigger names the dword at 0x58A364 + unit x 48 + player x 4 of that program.
//
// This engine keeps its data elsewhere and in wider records, so every such access goes through the classic
// memory map: a sorted table of items, each covering a range of 1.16.1 addresses and saying where its bytes
// live today (bytes laid out as 1.16.1 had them, or a backing that converts the engine's own records field
// by field). Nothing reaches the program's memory outside the items: an address no item covers is refused,
// logged once and stops the triggers (unless VANTRELL_EUD=continue holds them going for a while); a write
// to a read-only item is dropped; a pointer written into a field becomes an engine pointer only of the
// field's own kind.
//
// Whether a game is a memory-address game is decided from the map's triggers alone while they are read
// (the same on every copy and in the game's replay), and a saved game brings its triggers back, so its
// mode comes back with them. Nothing here reads what was drawn or any wall-clock time.
//
// The log is "vantrell_eud.log", rewritten from its first line once per run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/event_list.h"
#include "engine/game/game_eud.h"

struct Trigger;
struct TriggerCondition;
struct TriggerAction;
struct TriggerNode;

// --- the classic memory map ---------------------------------------------------------------------------

inline constexpr uint32_t kEudDeathsBase     = 0x58A364;
inline constexpr uint32_t kEudUnitTable      = 0x59CCA8;
inline constexpr uint32_t kEudUnitRecord     = 336;
inline constexpr uint32_t kEudUnitRecords    = 1700;
inline constexpr uint32_t kEudTriggerLists   = 0x51A280;
inline constexpr uint32_t kEudTriggerNodes   = 0x6DE000;
inline constexpr uint32_t kEudNodeStride     = 2416;
inline constexpr uint32_t kEudNodeBytes      = 2408;
inline constexpr uint32_t kEudStringSection  = 0x191943C8;
inline constexpr uint32_t kEudZeroAreaSize   = 24576;
inline constexpr uint32_t kEudArchiveListEnd = 0xEAFA5203;

// A backing serves an item that has no storage in the 1.16.1 layout: it converts between the 1.16.1 bytes
// and the engine's own records. Bytes it does not know read as 0 and are not written.
class PortEudBacking {
public:
    virtual ~PortEudBacking() = default;
    // Fills count bytes from the item's offset in the 1.16.1 layout.
    virtual void read(uint32_t offset, uint8_t* out, uint32_t count) const = 0;
    // Writes count bytes at the offset; false when a pointer written stands for nothing of its field's
    // kind (the write is then refused whole).
    virtual bool write(uint32_t offset, const uint8_t* bytes, uint32_t count) = 0;
    // The bytes of the item that no engine data stands behind (the map log's "bytes not known").
    virtual uint32_t unknown_bytes() const { return 0; }
};

// PortEudItem: one item of the map.
struct PortEudItem {
    uint32_t    address   = 0;             // 1.16.1 address of the first byte
    uint32_t    size      = 0;             // bytes covered
    uint8_t*    storage   = nullptr;       // bytes in the 1.16.1 layout, or null (then the backing serves)
    uint8_t     read_only = 0;             // writes are accepted and dropped
    std::string name;                      // for the log
    uint8_t     node_area      = 0;        // trigger nodes may lie in it
    uint32_t    lead           = 0;        // valid storage before the first byte
    uint32_t    engine_address = 0;        // unused here: the engine keeps no data image of these items
    const void* grp_block      = nullptr;  // never set: the wireframe pictures are not served
    uint8_t     served_empty   = 0;        // stands in for data the engine does not have
    int32_t     pool           = -1;
    uint8_t     pool_head      = 0;
    uint8_t     command_cards  = 0;
    std::shared_ptr<PortEudBacking> backing;
};

// eud_make_item: an item with the defaults (pool -1, flags 0) over storage, which may be null.
PortEudItem eud_make_item(uint32_t address, uint8_t* storage, uint32_t size, const char* name,
                          bool read_only);
// eud_add_item: appends to the table (the table is sorted again by the build that adds).
void eud_add_item(PortEudItem item);
// eud_build_items: the first stage, when the table is empty.
void eud_build_items();
// eud_build_game_items: the second stage, once per memory-address game at its first trigger pass.
void eud_build_game_items();
// eud_find_item: the item that covers the address, or null.
const PortEudItem* eud_find_item(uint32_t address);
// eud_sort_items: sorts by address, clears the last hit and logs overlaps (never removes them).
void eud_sort_items();
// eud_clear_items: empties the table and the private buffers.
void                            eud_clear_items();
const std::vector<PortEudItem>& eud_items();
// eud_mark_served_empty: the item added last at that address stands in for data the engine does not have.
void eud_mark_served_empty(uint32_t address);
// eud_unit_address: the 1.16.1 address of a unit's record (0 for null and for units past 1.16.1's 1,700).
struct CUnit;
uint32_t eud_unit_address(const CUnit* unit);
// eud_map_file_path: the map file of the game (empty while a replay plays).
std::string eud_map_file_path();
// eud_placement_cursor: the next free 1.16.1 address for data the classic program kept on its heap.
uint32_t eud_placement_cursor();
void     eud_set_placement_cursor(uint32_t address);
// eud_place_item: an item at the placement cursor, which then moves on to the next multiple of 16.
uint32_t eud_place_item(uint8_t* storage, uint32_t size, const char* name, bool read_only);
// eud_private_block: zeroed storage of this subsystem alone for the rest of the game.
uint8_t* eud_private_block(uint32_t size);

// The engine ranges that the start of a memory-address game saves and the next start puts back.
struct PortEudRestoredRange {
    uint8_t*    bytes;
    uint32_t    size;
    const char* name;
};
const std::vector<PortEudRestoredRange>& eud_restored_ranges();

// --- serving reads and writes ---------------------------------------------------------------------------

struct PortEudRead {
    bool     served;
    uint32_t value;
};

// eud_read_dword: the dword whose first byte is at the address (bytes past the item's end read as 0).
PortEudRead eud_read_dword(uint32_t address);
// eud_write_dword: modifier 0 set to, 1 add, -1 subtract, under the mask state; false when not served.
bool eud_write_dword(uint32_t address, uint32_t value, int modifier);
// eud_write_bytes: count bytes at address + offset in the item that covers the address.
bool eud_write_bytes(uint32_t address, const uint8_t* bytes, uint32_t offset, uint32_t count);
// eud_read_bytes: count bytes at the address through the item that covers it (missing bytes 0).
bool eud_read_bytes(uint32_t address, uint8_t* out, uint32_t count);

// eud_expand_player: the members of a player group (13 to 26) as the runner expands them; any other value,
// the bit of 65-player games' concrete slots too, names itself as an address does.
int eud_expand_player(uint32_t player, uint32_t* members);
// The deaths condition and the set-deaths action of memory-address games (the player already expanded).
uint32_t eud_read_deaths(uint32_t player, uint32_t unit);
void     eud_write_deaths(uint32_t player, uint32_t unit, uint32_t value, int modifier);
// eud_condition_deaths: a deaths condition's sum over its player group, read under its mask.
// eud_set_deaths: a set-deaths action written to each member of its player group under its mask until the
// triggers stop; modifier 0 sets, 1 adds, -1 subtracts.
uint32_t eud_condition_deaths(const TriggerCondition* condition);
void     eud_set_deaths(const TriggerAction* action, int modifier);
// The engine's death counter of a unit category (230 men, 231 buildings, 232 factories), or null.
uint32_t* eud_category_deaths_slot(uint32_t player, uint32_t unit);

void eud_set_condition_mask(const TriggerCondition* condition);
void eud_set_action_mask(const TriggerAction* action);
void eud_clear_mask();

struct PortEudAccess {
    uint32_t node;
    uint32_t address;
    uint32_t value;
    uint8_t  write;
};
// The access ring: its counter (every access recorded in the game) and entry i of the last 256.
uint32_t      eud_access_count();
PortEudAccess eud_access_at(uint32_t index);
void          eud_reset_accesses();

// --- memory-address mode ----------------------------------------------------------------------------------

// The mode itself, its kinds and its stop are the game's record of the mode (engine/game/game_eud.h).

// eud_start_game: at every game start, before the map and its triggers are loaded.
void eud_start_game();
// eud_end_game: at every game's end: the data the game changed is put back at once.
void eud_end_game();
// eud_scan_trigger / eud_after_triggers_read: reading a map's trigger section. eud_scan_restored_triggers:
// a restored saved game's lists of players 0 to 7 scanned the same way, so that it comes back in the mode
// the saved game had.
void eud_scan_trigger(const Trigger* trigger);
void eud_after_triggers_read();
void eud_scan_restored_triggers();
void eud_not_served(uint32_t address, bool write);
void eud_pointer_not_served(uint32_t value, bool write);
// eud_say_once: true the first time a key is seen in this game (it is then remembered).
bool   eud_say_once(uint64_t key);
size_t eud_said_count();
// eud_log_undrawn_image: an image whose frame is past its picture's frame count, once per image a game.
void eud_log_undrawn_image(uint32_t image_id, uint32_t frame, uint32_t frame_count);
void eud_log_recent_accesses();
void eud_log_current_trigger();
// The switch flags from VANTRELL_EUD.
bool eud_trace();
bool eud_continue();
bool eud_dat();
bool eud_map();
// eud_log: a line of "vantrell_eud.log"; eud_last_log_line and eud_log_line_count for tests.
void        eud_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string eud_last_log_line();
// eud_recently_logged: one of the last 32 lines holds the text.
bool     eud_recently_logged(const std::string& part);
uint32_t eud_log_line_count();
// The player-visible text of stopped triggers.
inline constexpr const char* kEudStopText =
    "This map uses memory Vantrell does not support yet. Its triggers have stopped.";

// --- emulated trigger lists -------------------------------------------------------------------------------

// The most nodes one list's pass runs: a map whose next links loop for ever cannot hang the game. Classic
// loops that end run a few million nodes at most; the pass is cut (and logged) beyond this.
inline constexpr uint32_t kEudMaxNodesPerPass = 50000000;

void     eud_reset_trigger_lists(uint32_t nodes);
bool     eud_trigger_lists_built();
void     eud_append_trigger(uint32_t list, const Trigger* trigger);
void     eud_clear_trigger_list(uint32_t list);
uint32_t eud_first_node(uint32_t list);
// eud_trigger_at: the engine's view of the node (its trigger 16 bytes in) for the runner, or null after
// reporting the node as not served; eud_node_view the same without counting, tracing or reporting.
TriggerNode* eud_trigger_at(uint32_t node);
TriggerNode* eud_node_view(uint32_t node);
uint32_t     eud_next_node(uint32_t node);
uint32_t     eud_node_count();
uint32_t     eud_running_node();
// The 96 bytes of the 8 list heads and the node storage (8 bytes before node 0, then the nodes).
uint8_t* eud_trigger_list_heads();
uint8_t* eud_trigger_node_storage();
// eud_build_trigger_lists: at the first pass of a memory-address game: the lists from the engine's, then
// the second stage of the map.
void eud_build_trigger_lists();
// eud_run_list: one player's list walked as the map left it; run_node runs one node as the runner runs
// any node. At most kEudMaxNodesPerPass nodes.
void eud_run_list(uint32_t list, void (*run_node)(TriggerNode* node));
// eud_set_node_bound: another bound than kEudMaxNodesPerPass (tests).
void eud_set_node_bound(uint32_t nodes);
void eud_drop_trigger_lists();

// --- free lists and pointer translation ---------------------------------------------------------------

enum : int {
    kEudPoolImages  = 0,
    kEudPoolSprites = 1,
    kEudPoolBullets = 2,
    kEudPoolOrders  = 3,
    kEudPoolCount   = 4,
    kEudPoolUnits   = 4,  // the unit table, for pointer translation only
};

// PortEudPool: what a map did to one pool's free list.
struct PortEudPool {
    const char* name            = nullptr;
    uint32_t    map_first       = 0;  // the heads as the map wrote them
    uint32_t    map_last        = 0;
    uint8_t     taken_over      = 0;  // the map has written its own free list in this pass
    int32_t     first_map_built = 0;  // the first engine record added for the map's nodes; 0 none yet
    uint32_t    map_base        = 0;  // the map's first node when its nodes lie one after another, else 0
};

// eud_pointer_to_classic: the 1.16.1 address of an engine record (a unit, image, sprite, bullet or order
// node); 0 for null, for anything else, and (logged once) for a record past 1.16.1's tables that stands
// for no node of the map's.
uint32_t eud_pointer_to_classic(const void* pointer);
// eud_classic_to_pointer: the engine record at a 1.16.1 address: ok with null for 0; the record and its
// table (kEudPool*) for the start of a record in use; not ok otherwise.
struct PortEudPointer {
    bool        ok;
    const void* pointer;
    int         pool;
};
PortEudPointer eud_classic_to_pointer(uint32_t address);

// eud_reset_pools: with the first stage of the map: no pool taken over, no map-built records.
void               eud_reset_pools();
const PortEudPool& eud_pool(int pool);
// eud_pool_head_value: head 0 (first free) or 1 (last free) as a map reads it.
uint32_t eud_pool_head_value(int pool, int head);
// eud_pool_take_write: a write of a head's first dword; true when the pool takes it over (the map's own
// list), false when the value is null or a record of the pool in use (the write is then dropped).
bool eud_pool_take_write(int pool, int head, uint32_t value);
// eud_rebuild_free_list: after a pass in which the pool was taken over: the engine's table gets records
// for the map's nodes that its own free list does not match, up to the table's room.
void eud_rebuild_free_list(int pool);
// eud_after_trigger_pass: the taken-over free lists and the remembered command cards rebuilt.
void                            eud_after_trigger_pass();
std::shared_ptr<PortEudBacking> eud_pool_table_backing(int pool);
std::shared_ptr<PortEudBacking> eud_pool_head_backing(int pool, int head);

// eud_read_dword_joined: the dword at any address as two aligned reads joined (a node's link, a button's
// field); not served when either is not.
PortEudRead eud_read_dword_joined(uint32_t address);

// --- the command cards, and what the memory map tells the console ----------------------------------------

// The command-cards item: one row of 12 bytes (count, buttons pointer, connected set) per button set.
inline constexpr uint32_t kEudCommandCardSets = 250;
inline constexpr uint32_t kEudCommandCardRow  = 12;
// eud_remembered_buttons: the buttons pointer a map wrote into a set's row that names no engine record (0
// when none); such a pointer reads back as the map wrote it, and the console rebuilds the set from it.
uint32_t eud_remembered_buttons(uint32_t set);
// eud_forget_remembered_buttons: at every game's start and end, no set keeps a pointer of the last map.
void eud_forget_remembered_buttons();

// The button sets and the message lines are the console's, above the memory map: the map tells the console
// through these events, whose listeners the console places at start (port/console/port_eud_cards.h).

// The command-cards item joined the map: its rows are due.
struct EudCommandCardsAdded {
    uint8_t* rows = nullptr;  // kEudCommandCardSets rows of kEudCommandCardRow bytes
};
enum class EudCommandCardsAddedPlace {
    console,  // the rows from the console's button sets, with no buttons pointer (the engine's arrays have no
              // classic address)
    count
};
extern EventList<EudCommandCardsAdded, EudCommandCardsAddedPlace> eud_command_cards_added;

// The mode was set up for a game, or taken down at its end: the map's own trigger lists are dropped and no
// set keeps a remembered pointer.
struct EudModeReset {};
enum class EudModeResetPlace {
    console,  // the button sets that maps made give way to the built-in ones
    count
};
extern EventList<EudModeReset, EudModeResetPlace> eud_mode_reset;

// A trigger pass ended and the free lists the map took over were rebuilt.
struct EudPassApplied {};
enum class EudPassAppliedPlace {
    console,  // every set with a remembered pointer is rebuilt from the button records the map left there
    count
};
extern EventList<EudPassApplied, EudPassAppliedPlace> eud_pass_applied;

// An access could not be served and the triggers stopped for the rest of the game.
struct EudTriggersStopped {};
enum class EudTriggersStoppedPlace {
    console,  // the message lines say so (kEudStopText) for ten seconds
    count
};
extern EventList<EudTriggersStopped, EudTriggersStoppedPlace> eud_stopped_triggers;

// --- restoring changed data -----------------------------------------------------------------------------

void eud_snapshot_data();
void eud_restore_changed_data();
bool eud_snapshot_taken();
void eud_dat_read_back();

// --- the classic memory image and the archive view --------------------------------------------------------

struct PortEudImageRecord {
    uint32_t             address;
    std::vector<uint8_t> bytes;
};

inline constexpr uint32_t kEudImageMaxRecords = 65536;
inline constexpr uint32_t kEudImageMaxLength  = 65536;

// eud_parse_memory_image: a record set from start up to end; false (records left empty) when a rule of the
// format is broken or no record was read.
bool eud_parse_memory_image(const uint8_t* start, const uint8_t* end,
                            std::vector<PortEudImageRecord>& records);
// eud_find_memory_image: the first record set in a program file: the signature searched from byte 44 on,
// each occurrence parsed from 44 bytes before it.
bool eud_find_memory_image(const uint8_t* file, size_t size, std::vector<PortEudImageRecord>& records);
// eud_load_memory_image: once per run, from the later edition's program file when its storage is there.
void                                   eud_load_memory_image();
const std::vector<PortEudImageRecord>& eud_memory_image();
// eud_set_memory_image_path: the program file to read (tests; the install's otherwise).
void eud_set_memory_image_path(const std::string& path);
void eud_forget_memory_image();

// The MPQ format's 1,280-entry encryption table.
const uint32_t* mpq_crypt_table();
uint32_t        mpq_hash_string(const char* text, uint32_t kind);
void            mpq_decrypt(uint32_t* words, size_t count, uint32_t key);

// eud_build_archive_list: the base library's list of open archives in the classic layout, with the map's
// archive read from the map file (none when the path is empty).
void eud_build_archive_list(const std::string& map_path);
