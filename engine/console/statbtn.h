// Command-card buttons: the button record, the button sets, and the condition and action routines that
// the records name.
//
// A set is an ordered array of buttons; each button says in which of the nine card slots it may appear,
// which icon it shows, which condition decides whether it shows (and whether it is enabled), which action a
// click runs and which texts its tooltip shows. The engine holds 250 sets: 0 to 227 belong to the unit
// types of the same number, 228 to 249 are the special cards. Unit types that a mod adds (256 and more)
// keep their rows in the mod set backups.
//
// Conditions answer a positive number for enabled, a negative one for shown but refused (the requirement
// check leaves its error code for the disabled text) and 0 for hidden. Actions never change the game state:
// they queue a command of the command stream or start a local interaction (target selection, placement)
// that ends in one, so every copy of a network game and every replay applies them at the same turn.
#pragma once

#include <cstddef>
#include <cstdint>

struct CUnit;

// condition (condition value, local player, shown unit or null) -> > 0 enabled, < 0 refused, 0 hidden
using ButtonCondition = int (*)(uint16_t value, uint8_t player, CUnit* shown);
// action (action value, shift flag: 1 queues the order after the current ones)
using ButtonAction = void (*)(uint16_t value, uint8_t shift);

struct CommandButton {
    uint16_t        position;  // card slot 1..9: 1..3 top row, 4..6 middle, 7..9 bottom
    uint16_t        icon;      // frame of the command icons
    ButtonCondition condition;
    ButtonAction    action;
    uint16_t        condition_value;
    uint8_t         condition_value_high;  // carried from the classic record; the card never reads it
    uint16_t        action_value;
    uint16_t        enabled_text;   // stat_txt number: hotkey, cost kind, then the tooltip; 0xF000+ a mod's
    uint16_t        disabled_text;  // 0: the enabled text is shown instead
};

inline constexpr uint32_t kNoConnectedSet = 0xFFFF;

struct ButtonSet {
    uint32_t       count;  // the card reads its low 16 bits
    CommandButton* buttons;
    uint32_t       connected;  // a set whose units may be grouped with this set's without the group card
};

inline constexpr int      kButtonSetCount   = 250;
inline constexpr uint16_t kSetNone          = 228;
inline constexpr uint16_t kSetCancelTarget  = 229;
inline constexpr uint16_t kSetCancelPlace   = 230;
inline constexpr uint16_t kSetGroupMixed    = 244;
inline constexpr uint16_t kSetGroupWorkers  = 245;
inline constexpr uint16_t kSetGroupCloakers = 246;
inline constexpr uint16_t kSetGroupBurrow   = 247;
inline constexpr uint16_t kSetReplayPaused  = 248;
inline constexpr uint16_t kSetReplayPlaying = 249;

// The classic button record (20 bytes, little-endian) and set row (12 bytes), as the classic data image and
// maps that write the classic memory layout hold them.
inline constexpr size_t kClassicButtonSize = 20;
inline constexpr size_t kClassicSetRowSize = 12;

struct ClassicButtonRecord {
    uint16_t position;
    uint16_t icon;
    uint32_t condition;  // classic code address
    uint32_t action;     // classic code address
    uint8_t  condition_value;
    uint8_t  condition_value_high;
    uint16_t action_value;
    uint16_t enabled_text;
    uint16_t disabled_text;
};

// read_classic_button: the record of 20 bytes at `bytes`.
ClassicButtonRecord read_classic_button(const uint8_t* bytes);

// A mod's card record (32 bytes, little-endian, made by the mod layer from a mod's "cards").
inline constexpr size_t kModCardSize = 32;
struct ModCard {
    uint16_t set;
    uint16_t position;
    uint16_t icon;
    uint16_t unit_type;  // 0xFFFF: none
    uint16_t action_value;
    uint16_t condition_value;
    uint16_t enabled_text;
    uint16_t disabled_text;
    uint8_t  waits_for_target;
    uint8_t  research;
    uint8_t  upgrade;
    uint8_t  build_kind;  // 0 by the type's flags, 1 like race 1's buildings, 2 race 2's, 3 race 0's
    uint8_t  edit;
    int16_t  match_action_value;  // -1: any
    int16_t  replacement_text;    // negative: none
};
// read_mod_card: the record of 32 bytes at `bytes`.
ModCard read_mod_card(const uint8_t* bytes);

// --- the set table (statbtn.cpp) ---
// button_set: the row of set n (below 250); for a new unit type (256 up to the type count) the set its cards
// made, else the row of the classic type it names for its buttons; or null (the card then shows no buttons).
const ButtonSet* button_set(uint16_t n);
// set_button_set: replaces set n (below 250; larger n do nothing) by `count` buttons from classic records,
// with the routines the caller resolved (condition, action for each button in turn); at least one
// zero-filled slot is made. The row takes the new array's count, so the card never reads past it.
struct ResolvedButtonRoutines {
    ButtonCondition condition;
    ButtonAction    action;
};
void set_button_set(int n, const ClassicButtonRecord* records, int count,
                    const ResolvedButtonRoutines* routines);
// free_button_sets: frees the arrays that set_button_set made and puts the built-in rows back.
void free_button_sets();
// apply_mod_command_cards: puts back every set that mod cards changed and, when apply is set, applies the
// active mod's cards again (so applying twice equals applying once).
void apply_mod_command_cards(bool apply);
// apply_mod_cards: the same with the cards given (the mod layer's records; tests).
void apply_mod_cards(const ModCard* cards, size_t count, bool apply);
// The classic routine addresses of the built-in sets that have no routine here (logged once, at the first
// use of the table): 0 when every condition and action resolved.
uint32_t unresolved_builtin_routines();

// --- conditions (classic address order; their classic keys are in classic_code.cpp) ---
int cond_always(uint16_t value, uint8_t player, CUnit* shown);                         // 0x49F410
int cond_can_make_unit(uint16_t value, uint8_t player, CUnit* shown);                  // 0x49F420
int cond_can_make_unit_same_type(uint16_t value, uint8_t player, CUnit* shown);        // 0x49F460
int cond_any_can_move(uint16_t value, uint8_t player, CUnit* shown);                   // 0x49F4C0
int cond_any_right_click(uint16_t value, uint8_t player, CUnit* shown);                // 0x49F500
int cond_any_armed(uint16_t value, uint8_t player, CUnit* shown);                      // 0x49F530
int cond_any_armed_not_disabled(uint16_t value, uint8_t player, CUnit* shown);         // 0x49F570
int cond_training_unit(uint16_t value, uint8_t player, CUnit* shown);                  // 0x49F5D0
int cond_building_addon(uint16_t value, uint8_t player, CUnit* shown);                 // 0x49F5F0
int cond_is_hall(uint16_t value, uint8_t player, CUnit* shown);                        // 0x49F600
int cond_rally_allowed(uint16_t value, uint8_t player, CUnit* shown);                  // 0x49F640
int cond_hall_rally_allowed(uint16_t value, uint8_t player, CUnit* shown);             // 0x49F650
int cond_unfinished(uint16_t value, uint8_t player, CUnit* shown);                     // 0x49F690
int cond_upgrading(uint16_t value, uint8_t player, CUnit* shown);                      // 0x49F6B0
int cond_researching(uint16_t value, uint8_t player, CUnit* shown);                    // 0x49F6D0
int cond_any_empty_handed(uint16_t value, uint8_t player, CUnit* shown);               // 0x49F6F0
int cond_any_carrying(uint16_t value, uint8_t player, CUnit* shown);                   // 0x49F720
int cond_transport_has_room(uint16_t value, uint8_t player, CUnit* shown);             // 0x49F750
int cond_any_transport_loaded(uint16_t value, uint8_t player, CUnit* shown);           // 0x49F790
int cond_can_research(uint16_t value, uint8_t player, CUnit* shown);                   // 0x49F7C0
int cond_can_use_tech(uint16_t value, uint8_t player, CUnit* shown);                   // 0x49F7D0
int cond_any_can_use_tech(uint16_t value, uint8_t player, CUnit* shown);               // 0x49F7E0
int cond_can_upgrade(uint16_t value, uint8_t player, CUnit* shown);                    // 0x49F840
int cond_can_cloak(uint16_t value, uint8_t player, CUnit* shown);                      // 0x49F850
int cond_can_decloak(uint16_t value, uint8_t player, CUnit* shown);                    // 0x49F8C0
int cond_any_can_cloak_own(uint16_t value, uint8_t player, CUnit* shown);              // 0x49F930
int cond_all_can_decloak_own(uint16_t value, uint8_t player, CUnit* shown);            // 0x49F9A0
int cond_can_rodev(uint16_t value, uint8_t player, CUnit* shown);                      // 0x49FA10
int cond_can_unsiege(uint16_t value, uint8_t player, CUnit* shown);                    // 0x49FA60
int cond_none_sieged(uint16_t value, uint8_t player, CUnit* shown);                    // 0x49FAB0
int cond_has_missile(uint16_t value, uint8_t player, CUnit* shown);                    // 0x49FAE0
int cond_not_disabled(uint16_t value, uint8_t player, CUnit* shown);                   // 0x49FB00
int cond_lifted(uint16_t value, uint8_t player, CUnit* shown);                         // 0x49FB40
int cond_single_lifted(uint16_t value, uint8_t player, CUnit* shown);                  // 0x49FB60
int cond_can_lift_off(uint16_t value, uint8_t player, CUnit* shown);                   // 0x49FB90
int cond_can_burrow(uint16_t value, uint8_t player, CUnit* shown);                     // 0x49FBF0
int cond_can_unburrow(uint16_t value, uint8_t player, CUnit* shown);                   // 0x49FC70
int cond_morph_tech_allowed(uint16_t value, uint8_t player, CUnit* shown);             // 0x49FCE0
int cond_none_burrowed(uint16_t value, uint8_t player, CUnit* shown);                  // 0x49FCF0
int cond_armed_none_burrowed(uint16_t value, uint8_t player, CUnit* shown);            // 0x49FD20
int cond_empty_handed_none_burrowed(uint16_t value, uint8_t player, CUnit* shown);     // 0x49FD70
int cond_carrying_none_burrowed(uint16_t value, uint8_t player, CUnit* shown);         // 0x49FDC0
int cond_same_burrow_state(uint16_t value, uint8_t player, CUnit* shown);              // 0x49FE10
int cond_no_addon(uint16_t value, uint8_t player, CUnit* shown);                       // 0x49FE60
int cond_skor_basic_builds(uint16_t value, uint8_t player, CUnit* shown);              // 0x49FE80
int cond_skor_advanced_builds(uint16_t value, uint8_t player, CUnit* shown);           // 0x49FF20
int cond_any_hangar_filled(uint16_t value, uint8_t player, CUnit* shown);              // 0x49FFB0
int cond_any_drones_filled(uint16_t value, uint8_t player, CUnit* shown);              // 0x49FFF0
int cond_tech_refused_only(uint16_t value, uint8_t player, CUnit* shown);              // 0x4A0030
int cond_merge(uint16_t value, uint8_t player, CUnit* shown);                          // 0x4A0050
int cond_merge_second(uint16_t value, uint8_t player, CUnit* shown);                   // 0x4A0090
int cond_aurelic_basic_builds(uint16_t value, uint8_t player, CUnit* shown);           // 0x4A00D0
int cond_aurelic_advanced_builds(uint16_t value, uint8_t player, CUnit* shown);        // 0x4A0180
int cond_all_constructing(uint16_t value, uint8_t player, CUnit* shown);               // 0x4A0230
int cond_any_not_constructing(uint16_t value, uint8_t player, CUnit* shown);           // 0x4A0260
int cond_empty_handed_not_constructing(uint16_t value, uint8_t player, CUnit* shown);  // 0x4A0290
int cond_carrying_not_constructing(uint16_t value, uint8_t player, CUnit* shown);      // 0x4A02F0
int cond_velkar_basic_builds(uint16_t value, uint8_t player, CUnit* shown);            // 0x4A0350
int cond_velkar_advanced_builds(uint16_t value, uint8_t player, CUnit* shown);         // 0x4A0410
int cond_single_can_make_unit(uint16_t value, uint8_t player, CUnit* shown);           // 0x4A0490
// the routine that answers 0 (a button that is never shown; EUD cards' unknown conditions)
int cond_never(uint16_t value, uint8_t player, CUnit* shown);  // 0x4BE940

// --- actions ---
void act_attack(uint16_t value, uint8_t shift);               // 0x47C310
void act_attack_unit(uint16_t value, uint8_t shift);          // 0x47C360
void act_lift_off(uint16_t value, uint8_t shift);             // 0x47C370
void act_train(uint16_t value, uint8_t shift);                // 0x47C380
void act_train_hangar_child(uint16_t value, uint8_t shift);   // 0x47C390
void act_burrow(uint16_t value, uint8_t shift);               // 0x47C3A0
void act_cancel_addon(uint16_t value, uint8_t shift);         // 0x47C3B0
void act_cancel_research(uint16_t value, uint8_t shift);      // 0x47C3C0
void act_cancel_upgrade(uint16_t value, uint8_t shift);       // 0x47C3D0
void act_cancel_nuke(uint16_t value, uint8_t shift);          // 0x47C3E0
void act_hangar_attack(uint16_t value, uint8_t shift);        // 0x47C3F0
void act_hangar_move(uint16_t value, uint8_t shift);          // 0x47C400
void act_hangar_stop(uint16_t value, uint8_t shift);          // 0x47C410
void act_cloak(uint16_t value, uint8_t shift);                // 0x47C420
void act_unburrow(uint16_t value, uint8_t shift);             // 0x47C440
void act_decloak(uint16_t value, uint8_t shift);              // 0x47C450
void act_load(uint16_t value, uint8_t shift);                 // 0x47C460
void act_gather(uint16_t value, uint8_t shift);               // 0x47C490
void act_heal(uint16_t value, uint8_t shift);                 // 0x47C4A0
void act_hold_position(uint16_t value, uint8_t shift);        // 0x47C4B0
void act_cancel_construction(uint16_t value, uint8_t shift);  // 0x47C4C0
void act_cancel_morph(uint16_t value, uint8_t shift);         // 0x47C4D0
void act_land(uint16_t value, uint8_t shift);                 // 0x47C4E0
void act_morph(uint16_t value, uint8_t shift);                // 0x47C4F0
void act_move(uint16_t value, uint8_t shift);                 // 0x47C520
void act_nuke(uint16_t value, uint8_t shift);                 // 0x47C530
void act_place_exit(uint16_t value, uint8_t shift);           // 0x47C540
void act_patrol(uint16_t value, uint8_t shift);               // 0x47C550
void act_build_velkar(uint16_t value, uint8_t shift);         // 0x47C560
void act_build_addon(uint16_t value, uint8_t shift);          // 0x47C590
void act_place_beacon(uint16_t value, uint8_t shift);         // 0x47C5C0
void act_build_aurelic(uint16_t value, uint8_t shift);        // 0x47C5D0
void act_rally(uint16_t value, uint8_t shift);                // 0x47C600
void act_drone_attack(uint16_t value, uint8_t shift);         // 0x47C610
void act_recharge(uint16_t value, uint8_t shift);             // 0x47C620
void act_repair(uint16_t value, uint8_t shift);               // 0x47C630
void act_return_cargo(uint16_t value, uint8_t shift);         // 0x47C640
void act_research(uint16_t value, uint8_t shift);             // 0x47C660
void act_select_spawnlings(uint16_t value, uint8_t shift);    // 0x47C670
void act_rodev(uint16_t value, uint8_t shift);                // 0x47C700
void act_self_boost(uint16_t value, uint8_t shift);           // 0x47C710
void act_stop(uint16_t value, uint8_t shift);                 // 0x47C760
void act_cancel_train(uint16_t value, uint8_t shift);         // 0x47C770
void act_merge(uint16_t value, uint8_t shift);                // 0x47C780
void act_merge_second(uint16_t value, uint8_t shift);         // 0x47C790
void act_unsiege(uint16_t value, uint8_t shift);              // 0x47C7A0
void act_cast(uint16_t value, uint8_t shift);                 // 0x47C7B0
void act_tower_attack(uint16_t value, uint8_t shift);         // 0x47C9C0
void act_drone_stop(uint16_t value, uint8_t shift);           // 0x47C9D0
void act_unload_all(uint16_t value, uint8_t shift);           // 0x47C9E0
void act_upgrade(uint16_t value, uint8_t shift);              // 0x47CA10
void act_building_morph(uint16_t value, uint8_t shift);       // 0x47CA20
void act_build_skor(uint16_t value, uint8_t shift);           // 0x47CA50
void act_cancel_target(uint16_t value, uint8_t shift);        // 0x4A04B0
void act_cancel_placement(uint16_t value, uint8_t shift);     // 0x4A04C0
// the routine that does nothing (set 235's button; EUD cards' unknown actions)
void noop(uint16_t value, uint8_t shift);  // 0x4BE950
// switch_button_set: forces the command card to set `value` (228: the unit's own card again); the back and
// build-menu buttons' action (statcmd.cpp).
void switch_button_set(uint16_t value, uint8_t shift = 0);
// The actions of mod order buttons: the order at the shown unit's own position, or with a target chosen.
void mod_order_at_unit(uint16_t order, uint8_t shift);
void mod_order_with_target(uint16_t order, uint8_t shift);
