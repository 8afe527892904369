/*
 * Holds one shared set of pending alliance, vision and recipient choices, and turns it into game
 * commands, a replay's viewers or a chat mask. Filling the alliance panel reloads the alliance and
 * vision copies from the player tables; the toggles then change only those copies until
 * apply_alliances sends or applies them. Filling the recipient panel stores the value behind each
 * row, so a row index picked later can be turned back into a slot or force; the list must
 * therefore be filled first. In team games rows and recipients stand for forces, otherwise for
 * slots.
 */
#include "game/allyfltr.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ai/Teams.h"
#include "base/game_random.h"
#include "base/globals_map.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "map/los.h"
#include "net/TurnBuffer.h"
#include "net/net_chat.h"
#include "net/net_player.h"
#include "units/combat/CUnitDetection.h"
#include "units/record/PlayerTables.h"

namespace {

constexpr int      kAllianceSlots    = 12;
constexpr int      kSeats            = 8;
constexpr uint8_t  kEnemy            = 0;
constexpr uint8_t  kAllied           = 1;
constexpr uint8_t  kAllyWinsTogether = 2;
constexpr uint32_t kAllRecipients    = 0xFFFF;

// `choice` is the working value and `remembered` the one set_recipients last committed; filling
// the recipient panel starts `choice` again from `remembered`.
struct Choices {
    uint8_t  alliance[kAllianceSlots] = {};
    uint16_t vision                   = 0;
    uint8_t  see_all                  = 0;
    uint8_t  choice                   = kRecipientEveryone;
    uint8_t  remembered               = kRecipientEveryone;
    uint8_t  list_index               = 0;
    // The values of the last filled recipient list.
    int values[kPanelRows] = {};
    // Entries of `values` past this count belong to an earlier fill, so lookups must be checked
    // against it.
    int value_count        = 0;
};
Choices choices;

int local_slot() {
    return local_player_slot;
}

// A slot without a record counts as no computer, so callers need no null test of their own.
bool computer_slot(int slot) {
    const PlayerSlot* p = get_player_slot(player_slots, slot);
    return p != nullptr && (p->type == kSlotComputerGame || p->type == kSlotComputer);
}

bool out_of_game(int slot) {
    const PlayerSlot* p = get_player_slot(player_slots, slot);
    return p != nullptr && (p->type == kSlotHumanOut || p->type == kSlotComputerOut);
}

// Network id 3 gives 0x8. An id outside 0..15 gives 0, which adds nobody to a mask; the range test
// also keeps the shift defined.
uint32_t network_bit(int slot) {
    const PlayerSlot* p = get_player_slot(player_slots, slot);
    return p != nullptr && p->network_id >= 0 && p->network_id < 16 ? 1u << p->network_id : 0;
}

uint32_t force_human_bits(int force) {
    uint32_t bits = 0;
    for (int s = 0; s < kSeats; ++s) {
        if (player_slots[s].type == kSlotHumanOccupied && force_of_slot(s) == force) {
            bits |= network_bit(s);
        }
    }
    return bits;
}

// Relies on a zeroed row: in a replay only `used` is set and the toggles stay hidden. A computer's
// row has both toggles locked. For other players the ally toggle follows the game-wide rule and
// the vision toggle the rule for this pair of slots.
void set_row_toggles(AlliancePanelRow& row, int slot) {
    row.used = 1;
    if (replay_playing) {
        return;
    }
    row.ally_shown    = 1;
    row.ally_locked   = !alliances_allowed() || computer_slot(slot) ? 1 : 0;
    row.vision_locked = computer_slot(slot) || !alliance_change_allowed(local_slot(), slot) ? 1 : 0;
}

}  // namespace

// --- the player order
// ---------------------------------------------------------------------------------------

int alliance_player_order(int order[kPanelRows]) {
    int     remaining[kPanelRows];
    int     n      = 0;
    int32_t cursor = 0;
    for (int s = first_competitor(&cursor); s < kSeats && n < kPanelRows; s = next_competitor(&cursor)) {
        remaining[n++] = s;
    }
    // The classic generator, seeded with the game seed: the same order at every opening of one game.
    seed_game_rand(static_cast<uint32_t>(get_game_seed()));
    int picked[kPanelRows];
    // Draws without replacement: from {0, 1, 2} a draw of 1 picks slot 1, the copy closes the gap
    // to {0, 2}, and the next draw is taken modulo 2.
    for (int i = 0, k = n; k > 0; ++i, --k) {
        const int at = game_rand() % k;
        picked[i]    = remaining[at];
        std::copy(remaining + at + 1, remaining + k, remaining + at);
    }
    // Reverses the draw: picked {1, 0, 2} becomes order {2, 0, 1}.
    for (int i = 0; i < n; ++i) {
        order[i] = picked[n - 1 - i];
    }
    return n;
}

// --- panels
// -------------------------------------------------------------------------------------------------

void take_pending_choices() {
    // Edits that were not applied are lost here, as the copies are overwritten.
    const int me = local_slot();
    for (int s = 0; s < kAllianceSlots; ++s) {
        const uint8_t* entry = player_alliance_entry(me, s);
        choices.alliance[s]  = entry != nullptr ? *entry : kEnemy;
    }
    if (replay_playing) {
        choices.vision  = replay_viewer_bits;
        // See-all survives a reload only while all eight viewer bits are set; with bits 0xFE it
        // falls back to 0.
        choices.see_all = choices.see_all != 0 && replay_viewer_bits == 0xFF ? 1 : 0;
    } else {
        const uint32_t* vision = player_vision_entry(me);
        choices.vision         = vision != nullptr ? static_cast<uint16_t>(*vision) : 0;
    }
}

void fill_alliance_panel(AlliancePanelRecord* record) {
    take_pending_choices();
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->replay = replay_playing ? 1 : 0;
    record->locked = !replay_playing && !alliances_allowed() ? 1 : 0;
    int        order[kPanelRows];
    const int  n    = alliance_player_order(order);
    const int  me   = local_slot();
    const bool team = is_team_game();
    for (int i = 0; i < n; ++i) {
        const int         s   = order[i];
        // The count grows only at the end of the loop body, so a skipped player leaves no gap and
        // the next one takes this row.
        AlliancePanelRow& row = record->rows[record->row_count];
        if (team) {
            const int force = force_of_slot(s);
            // A force with a computer in it gets no row at all.
            if (force_has_computer(force)) {
                continue;
            }
            row.name   = team_name_text(force);
            row.player = s;
            if (force != force_of_slot(me)) {
                set_row_toggles(row, s);
            } else {
                // The player's own force is listed with its members but without toggles.
                row.used = 1;
            }
            for (int m = 0; m < kSeats; ++m) {
                const PlayerSlot& p = player_slots[m];
                // A member is listed only while its network player is active. At most eight seats
                // are walked, so the row's eight member places are enough.
                if (force_of_slot(m) == force && !out_of_game(m) && p.network_id >= 0 && p.network_id < 8 &&
                    is_net_player_active(p.network_id)) {
                    row.members[row.member_count++] = p.name;
                }
            }
        } else {
            // In a replay nobody is skipped, the local slot included.
            if (!replay_playing && (s == me || (!is_two_team_split_game() && player_slots[s].type == 1))) {
                continue;
            }
            // The record borrows the slot's name rather than copying it.
            row.name   = player_slots[s].name;
            row.player = s;
            set_row_toggles(row, s);
        }
        ++record->row_count;
    }
}

void fill_recipient_panel(RecipientPanelRecord* record) {
    choices.choice = choices.remembered;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    choices.value_count = 0;
    int        order[kPanelRows];
    const int  n    = alliance_player_order(order);
    const bool team = is_team_game();
    for (int i = 0; i < n; ++i) {
        const int s = order[i];
        if (computer_slot(s)) {
            continue;
        }
        if (team) {
            const int force                       = force_of_slot(s);
            // Items and values grow in step, so panel index i and `values[i]` name the same
            // recipient.
            record->items[record->item_count++]   = team_name_text(force);
            choices.values[choices.value_count++] = force;
        } else if (s != local_slot()) {
            record->items[record->item_count++]   = player_slots[s].name;
            choices.values[choices.value_count++] = s;
        }
    }
    record->allies_locked = !alliances_allowed() ? 1 : 0;
    if (choices.choice == kRecipientEveryone) {
        record->selected = kPanelSelectAll;
    } else if (choices.choice == kRecipientAllies) {
        record->selected = kPanelSelectAllies;
    } else if (record->item_count == 0) {
        record->selected = kPanelSelectAll;
    } else {
        // A remembered recipient that is no longer listed shows as the first item. Only the
        // panel's selection falls back; the stored choice is left alone.
        record->selected = 0;
        for (int i = 0; i < choices.value_count; ++i) {
            if (choices.values[i] == choices.choice) {
                record->selected = i;
            }
        }
    }
}

// The panel codes -2 and -1 fail the range test as well and give -1.
int recipient_item_value(int index) {
    return index >= 0 && index < choices.value_count ? choices.values[index] : -1;
}

// --- pending edits
// ------------------------------------------------------------------------------------------

bool pending_vision_bit(int slot) {
    return slot >= 0 && slot < 16 && (choices.vision >> slot & 1) != 0;
}

// Both allied values count, with or without shared victory.
bool pending_ally(int slot) {
    return slot >= 0 && slot < kAllianceSlots && choices.alliance[slot] != kEnemy;
}

// With the player's own entry at 2, toggling an enemy slot gives 2 and toggling it again gives 0;
// the slot's earlier value is not kept.
void toggle_pending_ally(int slot) {
    if (slot < 0 || slot >= kAllianceSlots) {
        return;
    }
    const int me = local_slot();
    // A new ally takes the player's own allied-victory state.
    choices.alliance[slot] = choices.alliance[slot] != kEnemy ? kEnemy
                             : me >= 0 && me < kAllianceSlots ? choices.alliance[me]
                                                              : kAllied;
}

void toggle_pending_vision(int slot) {
    if (slot >= 0 && slot < 16) {
        choices.vision = static_cast<uint16_t>(choices.vision ^ (1u << slot));
    }
}

// In a replay the same switch turns see-all on or off and leaves the alliance bytes alone.
void toggle_allied_victory() {
    if (replay_playing) {
        choices.see_all = choices.see_all != 0 ? 0 : 1;
        return;
    }
    const int     me    = local_slot();
    const uint8_t own   = me >= 0 && me < kAllianceSlots ? choices.alliance[me] : kAllied;
    const uint8_t value = own == kAllied ? kAllyWinsTogether : kAllied;
    // Enemies keep 0, so the switch never makes an ally: with the own entry at 1, {1, 1, 0}
    // becomes {2, 2, 0}, and the next toggle turns it back.
    for (uint8_t& b : choices.alliance) {
        if (b != kEnemy) {
            b = value;
        }
    }
}

// The player's own entry stands for all allies, so no other slot is read; a local slot outside
// 0..11 reads as off.
bool allied_victory_on() {
    if (replay_playing) {
        return choices.see_all != 0;
    }
    const int me = local_slot();
    return me >= 0 && me < kAllianceSlots && choices.alliance[me] != kAllied;
}

void apply_alliances(bool see_all) {
    if (!replay_playing) {
        uint32_t bits = 0;
        for (int s = 0; s < kAllianceSlots; ++s) {
            // Slot 0 at 1 and slot 2 at 2 pack to 0x01 | 0x20 = 0x21; twelve slots fill 24 bits.
            // The mask keeps a value from spilling into the next slot's bits.
            bits |= static_cast<uint32_t>(choices.alliance[s] & 3) << (2 * s);
        }
        // Both commands go out whether or not anything was edited, and the player tables are not
        // written here.
        send_cmd_alliance(bits);
        send_cmd_shared_vision(choices.vision);
        return;
    }
    uint8_t viewers = see_all ? 0xFF : static_cast<uint8_t>(choices.vision);
    choices.see_all = see_all ? 1 : 0;
    for (int s = 0; s < kSeats; ++s) {
        // Applies to see-all too: 0xFF with slot 2 out of the game becomes 0xFB.
        if (out_of_game(s)) {
            viewers = static_cast<uint8_t>(viewers & ~(1u << s));
        }
    }
    set_replay_viewers(viewers, replay_reveal_all);
    refresh_fog_tiles();
}

// Repeats the last step with the see-all state kept; in a game this sends both commands again.
void apply_alliances_again() {
    apply_alliances(choices.see_all != 0);
}

void toggle_replay_vision(int slot) {
    if (!replay_playing || slot < 0 || slot >= kSeats) {
        return;
    }
    // The pending mask is lent to apply_alliances for one call and then put back. The toggle
    // starts from the viewers in force, not from the pending ones: viewers 0x03 with slot 1
    // toggled give 0x01. Passing false also switches see-all off.
    const uint16_t kept = choices.vision;
    choices.vision      = static_cast<uint16_t>(replay_viewer_bits ^ (1u << slot));
    apply_alliances(false);
    choices.vision = kept;
}

// --- recipients
// ---------------------------------------------------------------------------------------------

void choose_recipient(int index) {
    // The two group choices pass the old list index on, so the list still points at the last
    // single recipient.
    if (index == kPanelSelectAll) {
        choices.choice = kRecipientEveryone;
        set_recipients(choices.list_index, -1);
    } else if (index == kPanelSelectAllies) {
        choices.choice = kRecipientAllies;
        set_recipients(choices.list_index, -1);
    } else {
        // An index outside the last filled list changes nothing, neither the choice nor the mask.
        const int value = recipient_item_value(index);
        if (value < 0) {
            return;
        }
        choices.choice = static_cast<uint8_t>(value);
        set_recipients(index, value);
    }
}

// `choices.choice` must be set before the call, since it decides which mask is built. The index is
// clamped to 0..7.
void set_recipients(int list_index, int value) {
    choices.list_index = static_cast<uint8_t>(std::clamp(list_index, 0, kPanelRows - 1));
    // A group choice (8 or 9) is not overwritten by a value, and a value of -1 leaves a single
    // choice as it was.
    if (choices.choice < kRecipientEveryone && value >= 0 && value < kRecipientEveryone) {
        choices.choice = static_cast<uint8_t>(value);
    }
    choices.remembered = choices.choice;
    if (choices.choice == kRecipientEveryone) {
        set_chat_recipient_mask(kAllRecipients);
    } else if (choices.choice == kRecipientAllies) {
        recipients_allies();
    } else if (is_team_game()) {
        // The local player's force is included with the chosen one.
        set_chat_recipient_mask(force_human_bits(force_of_slot(local_slot())) |
                                force_human_bits(choices.choice));
    } else {
        // With the local network id 0 and the chosen id 3 the mask is 0x1 | 0x8 = 0x9.
        set_chat_recipient_mask(network_bit(local_slot()) | network_bit(choices.choice));
    }
}

// Reads the pending copies, so alliance edits not yet sent count here too.
void recipients_allies() {
    uint32_t   mask = 0;
    const bool team = is_team_game();
    for (int s = 0; s < kSeats; ++s) {
        if (choices.alliance[s] == kEnemy) {
            continue;
        }
        // In team games one allied slot brings in its whole force; a force met twice adds the same
        // bits again, which does no harm.
        mask |= team ? force_human_bits(force_of_slot(s)) : network_bit(s);
    }
    set_chat_recipient_mask(mask);
}

// Only the stored choice is reset; the chat mask stays until set_recipients or recipients_allies
// builds a new one.
void reset_recipient_choice() {
    choices.choice     = kRecipientEveryone;
    choices.remembered = kRecipientEveryone;
    choices.list_index = 0;
}

int chat_recipient_choice() {
    return choices.remembered;
}

int recipient_list_index() {
    return choices.list_index;
}

void recall_recipient_choice() {
    choices.choice = choices.remembered;
}

void take_recipient_options(bool everyone, bool allies, int selected) {
    if (everyone) {
        choices.choice = kRecipientEveryone;
    } else if (allies) {
        choices.choice = kRecipientAllies;
    } else if (choices.choice >= kRecipientEveryone) {
        // Leaving a group choice needs a number below 8, otherwise set_recipients would ignore the
        // list's value. The 0 holds only until that value replaces it, and stays if the list gives
        // -1.
        choices.choice = 0;
    }
    const int index = selected >= 0 ? selected : choices.list_index;
    set_recipients(index, recipient_item_value(index));
}

// The reload has to come first, as recipients_allies works from the pending copies. The remembered
// choice is not changed.
void recompute_ally_recipients() {
    take_pending_choices();
    recipients_allies();
}
