// Selections and hotkey groups, and selecting units on the game view.
//
// Every seat has a synchronised selection row that changes only while its player's select, add or remove
// command executes, so every machine keeps the same rows; the local selection is what this machine shows at
// once, before its command has run. Each row has 18 hotkey groups of unit ids: 0..9 set and recalled by
// keys, 10..17 the most recently recalled selections, chosen least recently used by a turn-counter stamp.
//
// Rows: the classic 8 seats, or every slot of a 65-slot game, so that every human seat of such a game can
// select and group (the tables are sized for the larger count and indexed with the selection maximum as
// stride, 12 or 255 with big selections).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/UnitId.h"

struct CUnit;

inline constexpr int kSelectionRoom   = 255;
inline constexpr int kHotkeyGroups    = 18;
inline constexpr int kRememberedSlots = 8;
inline constexpr int kClassicRows     = 8;
// The colours of the circles' remap table: the local selection's own circles, and allies' team circles.
inline constexpr int kOwnCircleColour  = 0;
inline constexpr int kAllyCircleColour = 1;

// setup_selection_tables: 255 with big selections (the program's own rules or an extended game, and rules
// bit 0x40), else 12; clears every table.
void setup_selection_tables();
int  selection_maximum();
void set_selection_maximum(int maximum);  // the game set-up's choice, tests
int  selection_row_count();               // 8, or 65 in a 65-slot game

// The acting player: the sender while its command executes, the local player otherwise.
void set_acting_player(int player);
void clear_acting_player();
int  acting_player();

// --- synchronised selections
CUnit* first_selected_unit();
CUnit* next_selected_unit();
bool   has_forced_selection_unit();
void   set_forced_selection_unit(CUnit* unit);
CUnit* player_selection_unit(int row, int i);
int    put_in_selection(CUnit* unit, int row, int i);
int    remove_from_selection(CUnit* unit, int row);
void   deselect_unit_for_player(CUnit* unit, int row);
void   clear_player_selection(int row);
void   remove_unit_from_all_selections(CUnit* unit);
// remove_unit_from_hotkey_groups: the unit's id leaves every group of every row, the group's last entry
// taking its place as a recall's pruning does; a removed unit's record is reused, and no group may name it.
void remove_unit_from_hotkey_groups(const CUnit* unit);
// selection_forget_unit: the console's shown unit and the selection's leader drop the unit when it is one.
void selection_forget_unit(CUnit* unit);
// Whether the game is a team game, whose members command one slot together and so see each other's
// selections: set as the game starts, where its kind is known (the game's set-up); false until then.
extern bool selections_team_game;
bool        shares_selection_with_local(int row);
void        reset_selections();

// The turns the command stream has sent, the stamp of the remembered selections (the oldest slot takes the
// next). The network layer counts it as its turns go out and keeps it as game state with its own; it lives
// beside the selections, which read it as they stamp.
extern int32_t turn_counter;

// --- the local selection
void select_units(int count, CUnit* const* units, bool announce, bool send);
void deselect_unit(CUnit* unit);
// The local selection without `unit`, selected and sent (a unit the local player can no longer see).
void   selection_remove_unit(CUnit* unit);
bool   selection_leader_better(const CUnit* current, const CUnit* candidate);
int    local_selection_count();
CUnit* local_selection_unit(int i);
CUnit* selection_leader();
bool   unit_locally_selected(const CUnit* unit);
// The console's copy of the local selection (filled by `console_update_selection`, console/status.h).
CUnit** console_selection();
int     console_selection_count();
CUnit*  console_shown_unit();
void    set_console_shown_unit(CUnit* unit);
// redraw_selection_colours: after the relations changed, the circles of the local selection's units that
// are not the local player's own (every unit while a replay plays) take their owner's new relation colour.
void redraw_selection_colours();
// restore_selection_marks: after a saved game is written, the marks that remove_selection_marks took away:
// the local selection's circles and bars and the team circles of shared rows.
void restore_selection_marks();

// --- hotkey groups
UnitId* hotkey_group(int row, int group);  // m entries
// The tables in the form a saved game keeps them: every row's m entries as they stand (a restored row is
// not checked against the selection rules: it was valid when saved), and the groups of every row in
// memory order, selection_row_count() x 18 x m ids.
void     restore_player_selection_row(int row, CUnit* const* units);
UnitId*  hotkey_group_table();
size_t   hotkey_group_table_entries();
void     recall_hotkey_group(int group);
void     recall_and_center_hotkey_group(int group);
int      select_recent_group_of_unit(UnitId id);
bool     center_view_on_group(int group);
void     select_units_or_recent_group(int count, CUnit* const* units, bool announce, bool send);
void     assign_hotkey_group_command(int group, bool replace);
void     recall_hotkey_group_command(int group);
void     remember_selection();
void     clear_hotkey_groups();
uint16_t remembered_group_stamp(int row, int slot);

// --- selecting on screen
bool unit_type_not_selectable(int type);
// unit_seen_by_local_viewer: the unit's sprite is seen by the local player, or by the viewers of a replay.
bool   unit_seen_by_local_viewer(const CUnit* unit);
CUnit* unit_at_point(int32_t x, int32_t y);
bool   unit_hit_at_point(const CUnit* unit, int32_t x, int32_t y);
int    collect_box_selection(CUnit* const* found, CUnit** out, CUnit* model);
int    merge_into_selection(CUnit** list, int count, CUnit* const* units, int n, CUnit* model);
void   click_select(int32_t x, int32_t y);
void   select_units_in_box(int32_t left, int32_t top, int32_t right, int32_t bottom);
void   view_map_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// The double-click flag of the last drag start (game/selection_box.h sets it) and the Shift, Ctrl and Alt
// keys read from the key table.
void set_selection_double_click(bool double_click);
bool selection_double_click();
bool shift_held();
bool ctrl_held();
bool alt_held();
