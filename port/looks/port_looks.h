// Looks: named recolourings and dressings of units and their images.
//
// A look moves up to four zones of palette entries (picked by a colour rule, a hue window or a list)
// toward a six-colour ramp with a material, and carries a ground light, plumes from vents, an aura, a
// selection-circle switch and the minimap colour that follows from its ramp. Looks are given to single
// units, to players and to unit types. The list starts from the built-in looks; at every game's set-up it
// is rebuilt from them, then the looks file, the game mode's file and generated looks, and last the looks a
// tool defined through the live channel, so that for one name the later source wins.
//
// Looks are presentation: no game logic reads them and the state hash leaves them out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PortJson;
struct CUnit;

enum PortLookRule : int32_t {
    kLookRuleBlues   = 0,
    kLookRuleGreens  = 1,
    kLookRuleAll     = 2,
    kLookRuleNone    = 3,
    kLookRuleReds    = 4,
    kLookRuleGolds   = 5,
    kLookRuleGreys   = 6,
    kLookRuleSkins   = 7,
    kLookRuleHue     = 8,
    kLookRuleEntries = 9,
};

enum PortLookMaterial : int32_t {
    kLookCrystal = 0,
    kLookGas     = 1,
    kLookPaint   = 2,
    kLookGlow    = 3,
};

enum PortAuraMode : int32_t { kAuraFixed = 0, kAuraRamp = 1, kAuraTeam = 2, kAuraCycle = 3 };
enum PortAuraBlend : int32_t { kAuraAdd = 0, kAuraOver = 1 };

inline constexpr int kLookRampColours = 6;
inline constexpr int kLookZones       = 4;
inline constexpr int kMaxLooks        = 255;  // list entries, entry 0 included
inline constexpr int kNoLookAtAll     = 255;  // a unit's byte that also hides its player's and type's look
inline constexpr int kLookUnitBytes   = 262144;
inline constexpr int kLookTypes       = 4096;
inline constexpr int kLookPlayers     = 12;
inline constexpr int kAuraNumbers     = 19;

struct PortLookZone {
    PortLookRule         rule;
    PortLookMaterial     material;
    uint32_t             ramp[kLookRampColours];  // 0xRRGGBB, darkest first
    float                hue_from;
    float                hue_to;
    float                chroma;
    float                light_min;
    float                light_max;
    std::vector<int32_t> entries;
    std::vector<int32_t> except;
    float                mix;
    uint8_t              fit;  // 1 "keep": each entry keeps its own lightness; 0 "spread"
};

struct PortLookVent {
    int32_t image;
    float   x;
    float   y;
    float   strength;
    float   width;
    int32_t frame;  // -1: any frame
};
static_assert(sizeof(PortLookVent) == 24);

// The aura's numbers, in the order of the looks file's keys.
enum PortAuraNumber : int {
    kAuraReach,
    kAuraWidth,
    kAuraStrength,
    kAuraCrackle,
    kAuraSpeed,
    kAuraPulse,
    kAuraSparks,
    kAuraGap,
    kAuraFalloff,
    kAuraInner,
    kAuraOpacity,
    kAuraPulseRate,
    kAuraFlicker,
    kAuraEmbers,
    kAuraBands,
    kAuraBandSpeed,
    kAuraSteps,
    kAuraCrackleSize,
    kAuraBlock,
};

struct PortLookAura {
    uint32_t      colour;
    uint32_t      mid;
    uint32_t      core;
    float         numbers[kAuraNumbers];
    PortAuraMode  mode;
    PortAuraBlend blend;
    uint8_t       main_only;
    uint8_t       dither;
    uint8_t       over_units;
};

struct PortLook {
    std::string               name;
    PortLookRule              rule;
    PortLookMaterial          material;
    uint32_t                  ramp[kLookRampColours];
    std::vector<int32_t>      images;  // empty: every image
    std::vector<int32_t>      units;
    std::vector<int32_t>      plume_replaces;
    float                     clarity;
    float                     shine;
    float                     glow;
    float                     sparkle;
    float                     plume_height;
    float                     plume_density;
    float                     plume_rise;
    uint32_t                  light_colour;
    float                     light_radius;
    float                     light_strength;
    float                     light_x;
    float                     light_y;
    std::vector<PortLookVent> vents;
    int32_t                   zone_count;
    PortLookZone              zones[kLookZones];
    uint8_t                   circle;
    PortLookAura              aura;
    uint8_t                   live;
    // Derived by the look colouring before use.
    uint8_t zone_of_entry[256];
    uint8_t taken[256];
    uint8_t remap[256];
    uint8_t level[256];
    uint8_t minimap_colour;
};

// --- the list ---------------------------------------------------------------------------------------------
// look_list: entry 0 (no look) and the looks, ids 1 to 254. Empty until the first use of the looks.
std::vector<PortLook>& look_list();
// find_look: the id of the first look of exactly this name (from 1), 0 when none; makes the built-in looks
// first when the list is empty.
int find_look(std::string_view name);
// looks_source: "built in", or the path of the looks file last read and merged (or saved).
const std::string& looks_source();
void               set_looks_source(const std::string& source);

// --- the looks file ---------------------------------------------------------------------------------------
void load_looks();
void merge_looks(const PortJson& document, const std::string& source);
bool merge_looks_text(std::string_view text, const std::string& source);
bool parse_look(const PortJson& object, PortLook& look, std::string& error);
bool read_look_zone(const PortJson& object, PortLookZone& zone, std::string& error);
bool read_look(const PortJson& object, PortLook& look, std::string& error);
bool read_look_aura(const PortJson& object, PortLook& look, std::string& error);
// read_place_list: an array of numbers (or names of `table`'s rows when a table is given) from 0 to below
// `bound`, sorted, without repeats; false leaves `out` alone.
bool read_place_list(const PortJson& value, int bound, const char* table, std::vector<int32_t>& out);
// read_hex_colour: a JSON string "#rrggbb" of exactly six hexadecimal digits read whole.
bool read_hex_colour(const PortJson& value, uint32_t& colour);

std::string look_to_json(const PortLook& look);
std::string look_base_to_json(const PortLook& look);
std::string zone_to_json(const PortLookZone& zone);
std::string place_list_to_json(const std::vector<int32_t>& list);

// --- a game's set-up and the game mode ---------------------------------------------------------------------
void reload_looks();
void index_look_units();
void set_mode_looks_file(const std::string& path);
void set_mode_looks_text(const std::string& text);
// The mode's looks file and generated looks text as the game's set-up left them (empty: none).
const std::string& current_mode_looks_file();
const std::string& current_mode_looks_text();
using LookHook = int (*)(int unit_index, const CUnit* unit);
void     set_look_hook(LookHook hook);
LookHook look_hook();

// --- assignments ------------------------------------------------------------------------------------------
uint8_t* unit_look_bytes();    // 262,144, by unit table index
uint8_t* player_look_bytes();  // 12
uint8_t* type_look_bytes();    // 4,096
uint8_t* type_aura_looks();    // 4,096 pairs

// looks_stale: the derived tables wait to be rebuilt (after any change of the list).
bool looks_stale();
void mark_looks_stale();
void mark_looks_built();

// --- built-in looks ---------------------------------------------------------------------------------------
// register_look_commands: the first use of the looks: when the list is empty, makes the built-in looks and
// registers the six look commands and the ten look tunables; otherwise nothing.
void register_look_commands();
void make_builtin_looks();
// new_named_look: a look of that name with the defaults of a new look.
PortLook new_named_look(std::string_view name);
// bare_look: entry 0's state: every number and list empty, zones of rule "none".
PortLook    bare_look();
std::string looks_file_path();

// The look tunables, 1 at start; the GPU scene's look effects read them.
struct LookTunables {
    float looks;
    float steps;
    float clarity;
    float shine;
    float glow;
    float sparkle;
    float plume;
    float light;
    float aura;
    float aura_speed;
};
const LookTunables& look_tunables();
