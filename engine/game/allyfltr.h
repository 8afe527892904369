// The in-game alliance and message-recipient choices: the pending copies a dialog
// (dialogs/alliance_dialogs.h) or the new menu's panels edit, and the step that applies them.
//
// Nothing here changes the simulation: in a game the choices leave as the alliance and shared-vision
// commands, which every copy executes through the command stream; in a replay they only change whose
// vision the viewer sees. The players are listed in one pseudo-random order per game (the classic
// generator seeded with the game seed), so that the list never hints at who sits where.
#pragma once

#include <cstdint>

inline constexpr int kPanelRows         = 8;
inline constexpr int kRecipientEveryone = 8;
inline constexpr int kRecipientAllies   = 9;
inline constexpr int kPanelSelectAll    = -2;
inline constexpr int kPanelSelectAllies = -1;

struct AlliancePanelRow {
    int32_t     player;
    const char* name;
    const char* members[8];
    int32_t     member_count;
    uint8_t     ally_shown;
    uint8_t     ally_locked;
    uint8_t     used;
    uint8_t     vision_locked;
};

struct AlliancePanelRecord {
    AlliancePanelRow rows[kPanelRows];
    int32_t          row_count;
    uint8_t          replay;
    uint8_t          locked;
};

struct RecipientPanelRecord {
    const char* items[kPanelRows];
    int32_t     item_count;
    int32_t     selected;  // an index, -1 allies, -2 all players
    uint8_t     allies_locked;
};

// alliance_player_order: the competitors of slots 0..7 in this game's order (the last picked first, as the
// rows are built); their count.
int alliance_player_order(int order[kPanelRows]);

void fill_alliance_panel(AlliancePanelRecord* record);
void fill_recipient_panel(RecipientPanelRecord* record);
// The value (slot, or force in team games) of an item of the last filled recipient list; -1 past it.
int recipient_item_value(int index);

// --- pending edits ---
// take_pending_choices: the local player's alliance row and vision mask (the viewer's in a replay).
void take_pending_choices();
bool pending_vision_bit(int slot);
bool pending_ally(int slot);
void toggle_pending_ally(int slot);
void toggle_pending_vision(int slot);
void toggle_allied_victory();
bool allied_victory_on();

/*
==========
apply_alliances

In a game: the 12 pending bytes packed 2 bits a slot as the alliance command, and the pending vision mask as
the shared-vision command. In a replay: the viewer sees the pending players (all with see_all), never one
that is out of the game.
==========
*/
void apply_alliances(bool see_all);
void apply_alliances_again();
void toggle_replay_vision(int slot);

// --- recipients ---
void choose_recipient(int index);
void set_recipients(int list_index, int value);
// recipients_allies: the recipient mask of the pending allies (the local player's own bit among them).
void recipients_allies();
// reset_recipient_choice: a new game's chat goes to all players until the player chooses.
void reset_recipient_choice();
// The remembered choice: 0..7 one slot or force, 8 all players, 9 allies.
int chat_recipient_choice();
// The list index of the last recipient chosen.
int recipient_list_index();
// recall_recipient_choice: the choice being edited starts again from the remembered one.
void recall_recipient_choice();
// take_recipient_options: the message dialog's answer: all players, allies, or else one slot or force (the
// one at the selected list index, -1: the last chosen), which becomes the remembered choice.
void take_recipient_options(bool everyone, bool allies, int selected);
void recompute_ally_recipients();
