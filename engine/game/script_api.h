// The script API: the `vq` table through which a mod's scripts reach the game, its rows in their fixed
// order with the texts that document them, the two guards every function checks first, and the readers
// that turn script arguments into units, types, players and numbers.
//
// Scripts run in the simulation frame on every copy of a game, so whatever a function reads from a script
// is made whole and kept in range the same way everywhere before the engine sees it: no NaN, infinity or
// huge number reaches an integer conversion. Everything here runs on the main thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/player_slot.h"
#include "luau/VM.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"

struct CUnit;

// One row of the help list kept beside the table: the name as a script writes it, its arguments and a short
// text. Reference texts that documentation and tools are built from; the game reads none of them.
struct PortScriptHelp {
    const char* name;
    const char* signature;  // empty for a value (vq.run, math.pi)
    const char* help;
};
// One row of the hooks' help list: the hook, where types.json names it, and what it is given.
struct PortScriptHookHelp {
    const char* hook;
    const char* where;
    const char* description;
};

// script_api_rows: the 65 rows; script_api_help: the 79 help rows; script_hook_help: the 15 hooks.
std::span<const PortScriptFunction> script_api_rows();
std::span<const PortScriptHelp>     script_api_help();
std::span<const PortScriptHookHelp> script_hook_help();
// script_api_row: the row of a name under vq, null for none.
const PortScriptFunction* script_api_row(const char* name);
// install_script_api: the rows handed to the sandbox, so that every state opened after has them.
void install_script_api();

// The guards a function checks before it reads an argument.
enum ScriptGuard : uint8_t {
    kGuardNone,           // works at a script's top too
    kGuardTop,            // refused at a script's top
    kGuardTopAndDamaged,  // changes the game: refused at a script's top and inside on_damaged
};
// scripts_guard: raises the top's or the on_damaged message for the function's full name ("vq.units").
void scripts_guard(Luau::lua_State* L, const char* full_name, ScriptGuard guard);
// script_guard_of: the guard of a row's function as a plain call takes it (vq.distance of two units,
// vq.autocast without its third argument); kGuardNone for a name that is no row.
ScriptGuard script_guard_of(const char* name);

// script_whole: a script's number made whole (towards zero) and kept between least and most; NaN gives 0.
int64_t script_whole(double number, int64_t least, int64_t most);
// The range the readers keep whole numbers in when a function gives none of its own: every square of such
// a number, and every sum of two, fits in 128 bits.
inline constexpr int64_t kScriptWholeMost = int64_t{1} << 62;

// The players a list names: one bit a player, every player of the 65 slots told apart.
using ScriptPlayerSet = std::bitset<kMaxPlayerSlots>;

// The argument readers (each raises its message as a script error).
// scripts_living_unit: the living unit a unit number names (its whole part), or null.
CUnit* scripts_living_unit(double number);
// scripts_arg_unit: argument `arg` must be a number; the living unit it names, or null.
CUnit* scripts_arg_unit(Luau::lua_State* L, int arg);
// scripts_arg_units: the living units of a list (other elements passed over) or of one unit number.
void scripts_arg_units(Luau::lua_State* L, int arg, std::vector<CUnit*>* units);
// scripts_type_number_valid: whether the number is a row of the table (by its name) in this game.
bool scripts_type_number_valid(const char* table, double number);
// scripts_arg_type: the row number argument `arg` names in the table, by number or name.
int32_t scripts_arg_type(Luau::lua_State* L, int arg, const char* table);
// scripts_player_count: 65 with extended players on, else 12.
int scripts_player_count();
// scripts_check_player: the number as a player of this game, or the message naming `what`.
int scripts_check_player(Luau::lua_State* L, const char* what, double number);
// scripts_field_player: the player in the number field of a table argument; -1 for no table or no number.
int scripts_field_player(Luau::lua_State* L, int arg, const char* field, const char* function);
// scripts_arg_players: the set a players list names; every player when the argument is no table.
ScriptPlayerSet scripts_arg_players(Luau::lua_State* L, int arg);
// scripts_field_number: a table argument's number field, else the default, kept in least .. most.
double scripts_field_number(Luau::lua_State* L, int arg, const char* field, double fallback, double least,
                            double most);

// Kept values (names, slots and the unit's lifetime of its values).
// scripts_value_name: the name number of argument `arg`'s text; 0 when unknown and `make` is false.
uint16_t scripts_value_name(Luau::lua_State* L, int arg, bool make);
// scripts_keep_value: argument `arg` kept under the name in the slots ("a unit" or "the game" in messages);
// nil frees the name's slot.
void scripts_keep_value(Luau::lua_State* L, KeptValue* slots, int count, uint16_t name, int arg,
                        const char* what);
// scripts_push_kept: the value of the slot of that name among the slots (the last that matches), nil for
// none.
void scripts_push_kept(Luau::lua_State* L, const KeptValue* slots, int count, uint16_t name, bool last);

// The numbers that are the same on every machine.
// scripts_random_below: a draw of 0 .. n - 1 from the game's random (0 without a draw for n of 1 or less).
int64_t scripts_random_below(int64_t n);
// scripts_isqrt: the largest whole number whose square is at most v; 0 for v of 0 or less.
int64_t scripts_isqrt(int64_t v);
// scripts_isqrt_wide: the same for the sums of two squares a distance makes.
uint64_t scripts_isqrt_wide(unsigned __int128 v);

// scripts_deal_damage
// Damage dealt to a unit as a weapon deals it: the statuses' percentages of source and unit, at least half
// a point, shields from one whole point less their upgrade, armour, the type-by-size multiplier, the source
// kept as the unit's last attacker, then the hit points through the engine's own loss. The damage taken,
// shields and life together, in 1/256 steps; 0 for a dead, dying or invincible unit.
int32_t scripts_deal_damage(CUnit* unit, int32_t steps, int damage_type, CUnit* source, int player);

// The caller number of the script API's draws in the game's random.
inline constexpr uint8_t kScriptRandomCaller = 240;
