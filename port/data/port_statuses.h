// Statuses: timed conditions a mod's types.json declares, that sit on units and change how they move, fight
// and live; the auras of unit types that put them on the units around, the statuses a weapon's hits put on,
// and the effect blocks an order runs instead of its shot.
//
// Two halves live here. The declarations: four program-wide lists that grow with every types.json read that
// succeeds, each entry keeping the load index of its read so that a later read may redefine a status by key
// and the entries of later reads can be put away again. The game's side: the status tables built from the
// declarations at a game's set-up (statuses sorted by key, weapon, aura and order lookups) and one 60-byte
// record per unit record, a plain array registered as game state, which saved games keep byte for byte.
// What acts on units (apply, tick, the modifiers) is the engine's (engine/units/mods/UnitStatuses.h).
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/data/port_record_extent.h"

struct PortJson;
struct PortModRowRef;

inline constexpr int32_t kStatusSlots        = 6;
inline constexpr int32_t kStatusAuraRoom     = 3;
inline constexpr int32_t kStatusUnitRoom     = 262144;
inline constexpr int32_t kStatusWeaponLookup = 2048;
inline constexpr int32_t kStatusTypeLookup   = 4096;
inline constexpr int32_t kStatusOrderLookup  = 1024;
inline constexpr int32_t kEffectBlockRoom    = 256;
inline constexpr int32_t kEffectBlockDepth   = 8;
inline constexpr int32_t kStatusTickFrames   = 8;

inline constexpr int32_t kStackingRefresh = 0;
inline constexpr int32_t kStackingStack   = 1;
inline constexpr int32_t kStackingIgnore  = 2;

// Whom an aura or a block reaches.
inline constexpr int32_t kTargetsEnemies = 0;
inline constexpr int32_t kTargetsAllies  = 1;
inline constexpr int32_t kTargetsOwn     = 2;
inline constexpr int32_t kTargetsAll     = 3;

struct PortStatus {
    std::string key{};
    std::string name{};
    uint32_t    load_index        = 0;
    int32_t     icon              = -1;
    int32_t     duration          = 1;  // frames
    int32_t     stacking          = kStackingRefresh;
    int32_t     max_stacks        = 1;
    int32_t     move_speed        = 0;  // percent a stack
    int32_t     armor             = 0;  // points a stack
    int32_t     damage_dealt      = 0;  // percent a stack
    int32_t     damage_taken      = 0;  // percent a stack
    int32_t     attack_cooldown   = 0;  // percent a stack
    bool        cannot_move       = false;
    bool        cannot_attack     = false;
    int32_t     damage_per_second = 0;  // hit points a second x 256
    int32_t     life_per_second   = 0;  // hit points a second x 256, negative drains
    int32_t     overlay           = -1;
    int32_t     start_image       = -1;
    int32_t     end_image         = -1;
    bool        overlay_by_size   = false;
    std::string on_end{};
    int32_t     side          = 0;  // 1 good, -1 bad, 0 derived
    int32_t     look_kind     = -1;
    int32_t     look_priority = -1;
    int32_t     look_icon     = -1;
    uint32_t    hue           = 0;
    bool        has_hue       = false;
    std::string pattern{};
    bool        show_readout = true;
    bool        show_wire    = true;
    bool        show_group   = true;
};

struct PortAura {
    int32_t     unit_type  = 0;
    uint32_t    load_index = 0;
    std::string status;
    int32_t     radius       = 160;
    int32_t     targets      = kTargetsAllies;
    int32_t     every        = 24;
    bool        self         = true;
    bool        buildings    = false;
    int32_t     status_index = -1;
};

struct PortWeaponStatus {
    int32_t     weapon     = 0;
    uint32_t    load_index = 0;
    std::string status;
};

// The kinds of a block, in the order of their numbers.
enum PortEffectKind : int32_t {
    kEffectFire = 0,
    kEffectDamage,
    kEffectHeal,
    kEffectEnergy,
    kEffectStatus,
    kEffectRemoveStatuses,
    kEffectSpawn,
    kEffectTeleport,
    kEffectSound,
    kEffectShow,
    kEffectWait,
    kEffectRepeat,
    kEffectScript,
    kEffectKindCount,
};

// One block of an effect list. Lists are flat: each block is followed by the blocks nested in it, and `end`
// is the index just past them.
struct PortEffectBlock {
    int32_t     kind        = kEffectFire;
    int32_t     at          = 0;  // 0 target, 1 caster
    int32_t     targets     = kTargetsEnemies;
    bool        buildings   = false;
    int32_t     radius      = 0;
    int32_t     amount      = 0;
    int32_t     share       = 0;
    int32_t     ref         = -1;
    int32_t     frames      = 0;
    int32_t     damage_type = 3;
    int32_t     end         = 0;
    std::string status;
    std::string call;
};

struct PortOrderBlocks {
    int32_t                      order      = 0;
    uint32_t                     load_index = 0;
    std::vector<PortEffectBlock> blocks;
};

struct PortStatusDeclarations {
    std::vector<PortStatus>       statuses;
    std::vector<PortAura>         auras;
    std::vector<PortWeaponStatus> weapons;
    std::vector<PortOrderBlocks>  orders;
};
// status_declarations: the program's lists, empty until a read declares something.
PortStatusDeclarations& status_declarations();

// --- the readers -------------------------------------------------------------------------------------------

// read_status_table: the "statuses" of one types.json root and the "aura", "status" and "blocks" of its
// rows; true with the declarations grown, false with the message and nothing of the read kept.
bool read_status_table(const PortJson& root, uint32_t load_index, const std::vector<PortModRowRef>& rows,
                       std::string* error);
// read_statuses: one member of "statuses" into `status` (which holds the defaults).
bool read_statuses(const std::string& key, const PortJson& value, uint32_t load_index, PortStatus* status,
                   std::string* error);
// read_effect_blocks: one list of blocks appended to `blocks`, nested lists read into it flat; the
// statuses are those a block may name.
bool read_effect_blocks(const PortJson& list, const std::string& path, int depth,
                        const std::vector<PortStatus>& statuses, std::vector<PortEffectBlock>* blocks,
                        std::string* error);
// is_status_key: the row keys these readers take (units "aura", weapons "status", orders "blocks").
bool is_status_key(int table, std::string_view key);

// The field readers the three share; each fails with the path, the key and what the key takes.
bool read_number_field(const PortJson& object, std::string_view key, double least, double most,
                       double fallback, double* out, const std::string& path, std::string* error);
bool read_bool_field(const PortJson& object, std::string_view key, bool fallback, bool* out,
                     const std::string& path, std::string* error);
bool read_choice_field(const PortJson& object, std::string_view key,
                       const std::vector<std::string_view>& words, int32_t fallback, int32_t* out,
                       const std::string& path, std::string* error);
bool check_fields(const PortJson& value, const std::vector<std::string_view>& allowed,
                  const std::string& path, std::string* error);
bool read_row_ref(const PortJson& object, std::string_view key, const char* table, bool required,
                  int32_t* out, const std::string& path, std::string* error);
bool read_status_ref(const PortJson& object, std::string_view key, bool required,
                     const std::vector<PortStatus>& statuses, std::string* out, const std::string& path,
                     std::string* error);

// --- the game's tables ------------------------------------------------------------------------------------

struct PortStatusTables {
    bool                                      live = false;
    std::vector<PortStatus>                   statuses;  // sorted by key; a status's index
    std::array<int16_t, kStatusWeaponLookup>  weapons{};
    std::array<int16_t, kStatusTypeLookup>    first_aura{};
    std::array<uint8_t, kStatusTypeLookup>    aura_count{};
    std::vector<PortAura>                     auras;
    std::array<int16_t, kStatusOrderLookup>   orders{};
    std::vector<std::vector<PortEffectBlock>> effect_lists;
};
const PortStatusTables& status_tables();

#pragma pack(push, 1)
struct PortStatusSlot {
    uint16_t index;  // status index + 1; 0 free
    uint16_t frames_left;
    uint8_t  stacks;
    uint8_t  player;
    uint16_t remainder;
};
struct PortUnitStatuses {
    uint32_t       owner;  // the UnitId the record was given to; 0 free
    uint16_t       countdowns[kStatusAuraRoom];
    uint8_t        count;
    uint8_t        zero;
    PortStatusSlot slots[kStatusSlots];
};
#pragma pack(pop)
static_assert(sizeof(PortStatusSlot) == 8);
static_assert(sizeof(PortUnitStatuses) == 60);

// The unit records, for table indexes 1 .. status_unit_capacity (record i - 1 for index i).
PortUnitStatuses* status_unit_records();
extern int32_t    status_unit_capacity;
// The places of the records that may be other than zero: widened by every record given to a unit (and by
// whoever writes a record another way, through widen_record_extent), by a load to what it gave; emptied by
// a clear. Game state beside the records, so that a rewind gives back an extent that bounds them.
extern RecordExtent status_units_extent;
// find_status_units_extent: the extent as the records hold now (after a load wrote them whole).
void find_status_units_extent();

// One effect run: an order's blocks carried out over frames for one shot. The saved game keeps the runs in
// this form byte for byte.
inline constexpr int32_t kEffectRunRoom = 256;
#pragma pack(push, 1)
struct PortEffectRepeat {
    uint16_t block;   // index of the repeat block in the order's list
    uint16_t passes;  // passes left
};
struct PortEffectRun {
    uint16_t         order;   // the caster's order when the run started
    uint8_t          player;  // the caster's owner then
    uint8_t          depth;   // repeat levels in use, 0 to 8
    uint32_t         caster;  // UnitId
    uint32_t         target;  // UnitId; 0 none
    int32_t          x, y;    // the run's place, pixels
    uint16_t         next;    // the next block's index in the order's list
    uint16_t         wait;    // frames left before the run goes on
    PortEffectRepeat levels[kEffectBlockDepth];
};
#pragma pack(pop)
static_assert(sizeof(PortEffectRun) == 56);

// The runs in flight, effect_run_count of the room's 256.
PortEffectRun* effect_runs();
extern int32_t effect_run_count;

// clear_status_records: every record zero for min(capacity, 262,144) units (and those a larger game
// before covered), no effect runs, the tables emptied and not live.
void clear_status_records(int32_t unit_capacity);
// build_status_tables: the tables from the declarations, live; statuses already on units follow their keys.
void build_status_tables();
// drop_statuses_after: the declarations of reads after load index n put away; live tables are rebuilt.
void drop_statuses_after(uint32_t load_index);
// status_index: the index of the status of that key in live tables; -1 none. status_known: it has one.
int32_t status_index(std::string_view key);
bool    status_known(std::string_view key);
// status_side: 1 good or -1 bad.
int32_t status_side(const PortStatus& status);
// per_tick_amount: a third of amount x stacks with the remainder carried, in 64-bit arithmetic.
int32_t per_tick_amount(int32_t amount, int32_t stacks, uint16_t* remainder);

// The modifier fields a sum is taken over.
enum PortStatusModifier : int32_t {
    kModifierMoveSpeed,
    kModifierArmor,
    kModifierDamageDealt,
    kModifierDamageTaken,
    kModifierAttackCooldown,
};
// status_modifier_sum: over the occupied slots whose status exists, the field times the stacks.
int64_t status_modifier_sum(const PortUnitStatuses& record, PortStatusModifier modifier);

// reset_statuses: no declarations, tables or records, as at a new start.
void reset_statuses();
