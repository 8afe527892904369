/*
 * Holds the map's triggers and runs them. Reading a trigger section gives each player it names a
 * separate copy in a list per slot, and run_triggers counts down to a pass that walks those lists
 * competitor by competitor. A node's conditions are tested once, then its actions run from a
 * stored index, so an action that has not finished is taken up again on a later pass. The action
 * and condition routines learn whose turn it is from current_player and current_node, which mean
 * something only while a list is being walked. The rest sets up a game's outcome state, logs what
 * the triggers ask for and cannot have, and saves and restores the records for rewinds.
 */
#include "game/victory.h"
#include "game/game_eud.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/Teams.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/leaderboard.h"
#include "game/trigaction_flow.h"
#include "game/trigcond.h"
#include "game/victory_state.h"
#include "map/mapload.h"
#include "port/svc/svc_modes.h"
#include "sound/snd.h"
#include "units/record/PlayerTables.h"

uint32_t     trigger_switches[8];
uint32_t     countdown_seconds   = 0;
bool         countdown_paused    = false;
bool         trigger_paused_game = false;
VictoryState victory_state;

namespace {

// --- refusals ---------------------------------------------------------------------------------------------

uint32_t refusal_count = 0;
char     last_refusal[160];
// The ids whose refusal was told: each once per game's triggers, so that a map full of one unknown action
// logs one line, while the next game's triggers (a new map in the same process) are told again.
struct ToldRefusals {
    bool unbuilt_conditions[kConditionKinds];
    bool unbuilt_actions[kActionKinds];
    bool unknown_conditions[256];
    bool unknown_actions[256];
};
ToldRefusals told = {};

// --- lists and runner state ----------------------------------------------------------------------------

TriggerList           trigger_lists[kMaxPlayerSlots];
// One mask for each trigger, in the order of the section; bit n stands for slot n.
std::vector<uint64_t> extended_masks;
bool                  extended_heads_registered = false;

// During a pass this is the slot whose list is walked. Between passes it equals
// trigger_player_count(), one past the last slot, so valid_slot rejects it.
int          current_player = 8;
// The node being run, null between lists. free_trigger_list clears it when it deletes that node,
// which is how run_trigger_actions finds out that its own node is gone.
TriggerNode* current_node   = nullptr;

bool valid_slot(int slot) {
    return slot >= 0 && slot < trigger_player_count();
}

// The competitor walk with the concrete slots the group table gives.
int collect_group(uint32_t group, int me, uint32_t* members) {
    int     n = 0;
    int32_t cursor;
    for (int c = first_competitor(&cursor); c < trigger_player_count(); c = next_competitor(&cursor)) {
        bool take = false;
        switch (group) {
            case kGroupFoes:
                // An alliance entry of 0 is a foe, 1 neutral and 2 an ally. This group and the
                // next two look only at how `me` has set the other player, not at the reverse.
                take = c != me && *player_alliance_entry(me, c) == 0;
                break;
            case kGroupAllies:
                take = c != me && *player_alliance_entry(me, c) == 2;
                break;
            case kGroupNeutralPlayers:
                take = c != me && *player_alliance_entry(me, c) == 1;
                break;
            case kGroupAllPlayers:
                take = true;
                break;
            case kGroupNonAlliedVictory:
                // Allied victory has to be set on both sides. If `me` holds 2 for c but c holds 1
                // for `me`, c counts among the allies above and is a member here too.
                take = c != me && !(*player_alliance_entry(me, c) == 2 && *player_alliance_entry(c, me) == 2);
                break;
            default: {  // forces 1..4
                const PlayerSlot* record = get_player_slot(player_slots, c);
                // The group code of a force is its number plus 17, so force 1 is group 18. A slot
                // without a record belongs to no force.
                take                     = record != nullptr && record->force + 17u == group;
                break;
            }
        }
        if (take && n < kMaxGroupMembers) {
            members[n++] = static_cast<uint32_t>(c);
        }
    }
    // Everybody also takes in slots the competitor walk does not give: the neutral player with
    // extended players, slots 8 to 11 without them.
    if (group == kGroupAllPlayers) {
        if (extended_players_enabled) {
            members[n++] = kPlayerNeutral;
        } else {
            for (uint32_t s = 8; s <= 11; ++s) {
                members[n++] = s;
            }
        }
    }
    return n;
}

bool is_competitor(int slot) {
    int32_t cursor;
    for (int c = first_competitor(&cursor); c < trigger_player_count(); c = next_competitor(&cursor)) {
        if (c == slot) {
            return true;
        }
    }
    return false;
}

}  // namespace

// --- refusals ---------------------------------------------------------------------------------------------

void log_trigger_refusal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A message longer than the buffer is cut and still ends in a zero, so last_refusal can be
    // printed whatever its length.
    std::vsnprintf(last_refusal, sizeof(last_refusal), format, args);
    va_end(args);
    ++refusal_count;
    std::fprintf(stderr, "triggers: %s\n", last_refusal);
}

uint32_t trigger_refusal_count() {
    return refusal_count;
}

const char* last_trigger_refusal() {
    return last_refusal;
}

int trigger_condition_not_built(TriggerCondition* condition) {
    const int id = condition->type;
    if (id < kConditionKinds && !told.unbuilt_conditions[id]) {
        told.unbuilt_conditions[id] = true;
        log_trigger_refusal("trigger condition %d has no routine", id);
    }
    // Zero means not met, so a trigger with this condition does not fire.
    return 0;
}

int trigger_action_not_built(TriggerAction* action) {
    const int id = action->type;
    if (id < kActionKinds && !told.unbuilt_actions[id]) {
        told.unbuilt_actions[id] = true;
        log_trigger_refusal("trigger action %d has no routine", id);
    }
    // One means finished: the runner goes on to the next action. Zero would hold the trigger at
    // this action on every pass.
    return 1;
}

// --- player values -------------------------------------------------------------------------------------

int trigger_player_count() {
    return extended_players_enabled ? kMaxPlayerSlots : 8;
}

bool player_slot_writable(uint32_t slot) {
    // The unsigned compare also turns away a negative slot that was cast on the way in.
    return slot < static_cast<uint32_t>(trigger_player_count()) && slot != kPlayerNeutral;
}

bool player_slot_in_counters(uint32_t slot) {
    return slot < static_cast<uint32_t>(extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots);
}

bool is_player_group(uint32_t player) {
    return player >= kGroupCurrentPlayer && player <= kGroupNonAlliedVictory;
}

int expand_player_group(uint32_t player, uint32_t* members) {
    // Tested first because a slot number can equal a group code: 18 with the bit is slot 18, while
    // a bare 18 is force 1.
    if ((player & kConcreteSlotBit) != 0) {
        members[0] = player & ~kConcreteSlotBit;
        return 1;
    }
    if (player == kGroupCurrentPlayer) {
        members[0] = static_cast<uint32_t>(current_player);
        return 1;
    }
    // These codes have no members. They are answered before the tests below, which would take them
    // for a slot or walk the competitors for them.
    if (player >= kGroupUnused22 && player <= kGroupUnused25) {
        return 0;
    }
    if (!is_player_group(player)) {
        // A plain slot number comes back as it is, without a check that anyone plays there.
        members[0] = player;
        return 1;
    }
    return collect_group(player, current_player, members);
}

// --- lists ------------------------------------------------------------------------------------------------

void append_trigger_copy(int slot, const void* trigger) {
    // The node belongs to the list until free_trigger_list deletes it. Every player has a separate
    // copy because the flags and the next action are kept in the trigger itself. Appending at the
    // tail keeps the map's order, which is the order the triggers run in.
    TriggerList* list = trigger_list_of(slot);
    if (list == nullptr) {
        return;
    }
    auto* node = new TriggerNode{};
    std::memcpy(&node->trigger, trigger, sizeof(Trigger));
    node->next = nullptr;
    node->prev = list->tail;
    if (list->tail != nullptr) {
        list->tail->next = node;
    } else {
        list->head = node;
    }
    list->tail = node;
}

TriggerList* trigger_list_of(int slot) {
    if (slot < 0 || slot >= kMaxPlayerSlots) {
        return nullptr;
    }
    // The heads from slot 8 up are registered as game state once per process, on the first request
    // for such a slot with extended players on.
    if (slot >= 8 && extended_players_enabled && !extended_heads_registered) {
        extended_heads_registered = true;
        register_state_region(&trigger_lists[8], sizeof(TriggerList) * (kMaxPlayerSlots - 8));
    }
    return &trigger_lists[slot];
}

int add_trigger_for_players(const Trigger* trigger) {
    // A byte other than zero at index i names player or group i. A player named by slot and again
    // by a group gets a copy for each, so the trigger then stands in that list more than once.
    for (uint32_t i = 0; i < kTriggerPlayerBytes; ++i) {
        if (trigger->player_bytes[i] == 0) {
            continue;
        }
        if (i < kGroupCurrentPlayer) {
            if (is_competitor(static_cast<int>(i))) {
                append_trigger_copy(static_cast<int>(i), trigger);
            }
        } else if (i == kGroupAllPlayers || (i >= kGroupForce1 && i <= kGroupForce4)) {
            int32_t cursor;
            for (int c = first_competitor(&cursor); c < trigger_player_count();
                 c     = next_competitor(&cursor)) {
                const PlayerSlot* record = get_player_slot(player_slots, c);
                if (i == kGroupAllPlayers || (record != nullptr && record->force + 17u == i)) {
                    append_trigger_copy(c, trigger);
                }
            }
        }
    }
    return 1;
}

void add_trigger_for_extended_players(const Trigger* trigger, int index) {
    // Without a mask for this index the trigger goes to no extended slot.
    if (!extended_players_enabled || index < 0 || static_cast<size_t>(index) >= extended_masks.size()) {
        return;
    }
    const uint64_t mask = extended_masks[static_cast<size_t>(index)];
    // Starts past the classic slots, since those are named by the trigger's own player bytes.
    for (int slot = kClassicPlayerSlots; slot < 64; ++slot) {
        if ((mask >> slot & 1) != 0 && is_competitor(slot)) {
            append_trigger_copy(slot, trigger);
        }
    }
}

namespace {
uint32_t remapped_player(uint32_t value) {
    // Values from 256 up name a slot directly: 261 is slot 5 and becomes a plain 5. Later slots
    // keep kConcreteSlotBit, so that expand_player_group does not read them as group codes. Values
    // outside this range pass unchanged.
    if (value < 256 || value >= 256 + kMaxPlayerSlots) {
        return value;
    }
    const uint32_t slot = value - 256;
    return slot < kClassicPlayerSlots ? slot : slot | kConcreteSlotBit;
}
}  // namespace

void remap_trigger_players(Trigger* trigger) {
    if (!extended_players_enabled) {
        return;
    }
    for (TriggerCondition& condition : trigger->conditions) {
        condition.player = remapped_player(condition.player);
    }
    for (TriggerAction& action : trigger->actions) {
        action.player = remapped_player(action.player);
        // This action names a second player in its number field. In other actions the field is
        // left alone, as it need not be a player there.
        if (action.type == kActionGiveUnitsToPlayer) {
            action.number = remapped_player(action.number);
        }
    }
}

bool read_triggers_section(const uint8_t* body, uint32_t size) {
    // Checked before the loop, so a section of the wrong size adds no trigger at all. An empty
    // section passes and still raises section_read.
    if (size % kTriggerSize != 0) {
        log_trigger_refusal("a trigger section of %u bytes is no whole number of triggers", size);
        return false;
    }
    for (uint32_t at = 0, index = 0; at < size; at += kTriggerSize, ++index) {
        // Work is done on a local copy: the listeners get a trigger they can reach by pointer, and
        // the remap changes it without touching the section. The remap has to come before the two
        // calls that copy the trigger into the lists.
        Trigger trigger;
        std::memcpy(&trigger, body + at, sizeof(trigger));
        triggers_read.raise({TriggersRead::Stage::read, &trigger});
        remap_trigger_players(&trigger);
        add_trigger_for_players(&trigger);
        // The index pairs the trigger with its mask, so keep_extended_trigger_masks must have been
        // called before the section is read.
        add_trigger_for_extended_players(&trigger, static_cast<int>(index));
    }
    triggers_read.raise({TriggersRead::Stage::section_read});
    return true;
}

void keep_extended_trigger_masks(const uint8_t* masks, uint32_t count) {
    // Replaces the masks of an earlier call. The source is count times 8 bytes and needs no
    // alignment, as it is copied bytewise.
    extended_masks.assign(count, 0);
    if (count != 0) {
        std::memcpy(extended_masks.data(), masks, static_cast<size_t>(count) * 8);
    }
}

void clear_extended_trigger_masks() {
    extended_masks.clear();
}

void free_trigger_list(int slot) {
    TriggerList* list = trigger_list_of(slot);
    if (list == nullptr) {
        return;
    }
    // Raised while the nodes still exist, before the first one is deleted.
    trigger_list_freeing.raise({slot});
    for (TriggerNode* node = list->head; node != nullptr;) {
        TriggerNode* next = node->next;
        if (node == current_node) {
            current_node = nullptr;
        }
        delete node;
        node = next;
    }
    // An empty head also tells run_triggers, if it is walking this list, that the next node it
    // remembered is gone.
    list->head = nullptr;
    list->tail = nullptr;
}

void free_trigger_lists() {
    for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
        free_trigger_list(slot);
    }
    // Refusals already logged may be logged again for the triggers loaded next.
    told = {};
}

int count_player_triggers(int slot) {
    if (!valid_slot(slot) || slot == kPlayerNeutral) {
        return 0;
    }
    int n = 0;
    for (const TriggerNode* node = trigger_lists[slot].head; node != nullptr; node = node->next) {
        ++n;
    }
    return n;
}

void reset_trigger_states() {
    for (auto& list : trigger_lists) {
        for (TriggerNode* node = list.head; node != nullptr; node = node->next) {
            // Only the progress bits go; preserved, paused and the other flags stay as they are.
            node->trigger.flags &= ~(kTriggerRunning | kTriggerDone);
            node->trigger.current_action = 0;
        }
    }
}

// --- the runner
// ---------------------------------------------------------------------------------------------

int trigger_current_player() {
    return current_player;
}

void set_trigger_current_player(int player) {
    current_player = player;
}

TriggerNode* trigger_current_node() {
    return current_node;
}

void request_trigger_pass() {
    // run_triggers tests the count before lowering it, so with 1 the next call that gets that far
    // only brings it to 0 and the one after runs the pass.
    victory_state.pass_countdown = 1;
}

bool trigger_conditions_met(TriggerNode* node) {
    // All conditions must hold. Disabled ones are passed over, and the first of type 0 ends the
    // list, so a trigger with no conditions is met at once.
    for (TriggerCondition& condition : node->trigger.conditions) {
        if ((condition.flags & kConditionDisabled) != 0) {
            continue;
        }
        if (condition.type == 0) {
            return true;
        }
        if (condition.type >= kConditionKinds) {
            if (!told.unknown_conditions[condition.type]) {
                told.unknown_conditions[condition.type] = true;
                log_trigger_refusal("trigger condition %d is unknown; its trigger is never met",
                                    condition.type);
            }
            return false;
        }
        if (trigger_condition_routines[condition.type](&condition) == 0) {
            return false;
        }
    }
    return true;
}

void run_trigger_actions(TriggerNode* node) {
    Trigger& trigger = node->trigger;
    trigger.flags |= kTriggerRunning;
    // Repeated each time the trigger is taken up again, because run_triggers clears the outcomes
    // at the start of every pass.
    if ((trigger.flags & kTriggerHoldsOutcome) != 0 && valid_slot(current_player)) {
        victory_state.pass_outcomes[current_player] = kOutcomeHeld;
    }
    // current_action lives in the trigger and survives the pass. If actions 0 and 1 finish and
    // action 2 returns 0, it stays at 2 and the next pass begins there.
    while (trigger.current_action < kTriggerActions) {
        TriggerAction& action = trigger.actions[trigger.current_action];
        if ((action.flags & kActionDisabled) != 0) {
            ++trigger.current_action;
            continue;
        }
        if (action.type == 0) {
            trigger.current_action = kTriggerActions;
            break;
        }
        int finished = 1;
        if (action.type >= kActionKinds) {
            if (!told.unknown_actions[action.type]) {
                told.unknown_actions[action.type] = true;
                log_trigger_refusal("trigger action %d is unknown; it does nothing", action.type);
            }
        } else {
            finished = trigger_action_routines[action.type](&action);
        }
        // The running flag stays set, so run_trigger_node comes back here without testing the
        // conditions again.
        if (finished == 0) {
            return;
        }
        // A routine may have freed the list this node is in (a player who left); then nothing of it is read.
        if (current_node != node || eud_triggers_stopped()) {
            return;
        }
        ++trigger.current_action;
    }
    // A trigger that ends with its pause still in force lets the game go on. This relies on
    // current_node still being this node, since the flag is cleared through it.
    if ((trigger.flags & kTriggerPausedGame) != 0) {
        resume_game_from_trigger();
    }
    // A preserved trigger starts afresh, and its conditions are tested again on the next pass. Any
    // other is marked done and is skipped from then on.
    if ((trigger.flags & kTriggerPreserved) != 0) {
        trigger.current_action = 0;
        trigger.flags &= ~(kTriggerRunning | kTriggerSkipping | kTriggerNoSkip);
    } else {
        trigger.flags |= kTriggerDone;
    }
}

void run_trigger_node(TriggerNode* node) {
    if ((node->trigger.flags & kTriggerDone) != 0) {
        return;
    }
    // Set before the conditions are tested as well, so that the flag accessors act on this node
    // from either kind of routine.
    current_node = node;
    if ((node->trigger.flags & kTriggerRunning) != 0) {
        run_trigger_actions(node);
    } else if (trigger_conditions_met(node)) {
        node->trigger.current_action = 0;
        run_trigger_actions(node);
    }
}

void run_triggers(uint32_t frame_ms) {
    // A pause made by a trigger does not stop the runner: that trigger has to go on to its end or
    // to the action that resumes the game.
    if (game_paused && !trigger_paused_game) {
        return;
    }
    check_end_dialog();
    update_victory_timers(frame_ms);
    // The end dialog and the timers above are served on every call, the triggers only when the
    // count is 0. From 30, thirty calls return here and the thirty-first runs a pass.
    if (victory_state.pass_countdown-- != 0) {
        return;
    }
    victory_state.pass_countdown = 30;
    // Outcomes count for one pass only; the triggers set them anew.
    std::memset(victory_state.pass_outcomes, 0, sizeof(victory_state.pass_outcomes));
    invalidate_unit_count_snapshot();
    bool    walked = false;
    int32_t cursor;
    if (eud_mode()) {
        // The map's own view of the lists: they live in its memory, where its triggers may rewrite them.
        eud_trigger_pass.raise({EudTriggerPass::Stage::began});
        // Here the lists are walked by whoever listens to the event, so the count of trigger nodes
        // stands in for having seen a list.
        walked = eud_game_record.trigger_nodes > 0;
        for (int c = first_competitor(&cursor); c < 8 && !eud_triggers_stopped();
             c     = next_competitor(&cursor)) {
            current_player = c;
            eud_trigger_pass.raise({EudTriggerPass::Stage::list_due, static_cast<uint32_t>(c)});
            current_node = nullptr;
        }
        // What the map did to the free lists and command cards in its memory reaches the engine's.
        eud_trigger_pass.raise({EudTriggerPass::Stage::ended});
    } else {
        for (int c = first_competitor(&cursor); c < trigger_player_count() && !eud_triggers_stopped();
             c     = next_competitor(&cursor)) {
            current_player    = c;
            TriggerList* list = trigger_list_of(c);
            if (list == nullptr || list->head == nullptr) {
                continue;
            }
            walked = true;
            for (TriggerNode* node = list->head; node != nullptr && !eud_triggers_stopped();) {
                // The next link is taken first: an action may end this player's game and free the list.
                TriggerNode* next = node->next;
                run_trigger_node(node);
                // The list was freed while the node ran, so `next` points to deleted memory and
                // must not be followed.
                if (list->head == nullptr) {
                    break;
                }
                node = next;
            }
            current_node = nullptr;
        }
    }
    current_player = trigger_player_count();
    // Without a single trigger to walk, the outcome is not checked from here.
    if (walked) {
        check_game_over();
    }
}

// --- flag accessors -------------------------------------------------------------------------------------

namespace {
void set_current_flag(uint32_t bit, bool on) {
    // Outside a running node there is no trigger to mark, and the call does nothing.
    if (current_node == nullptr) {
        return;
    }
    if (on) {
        current_node->trigger.flags |= bit;
    } else {
        current_node->trigger.flags &= ~bit;
    }
}
}  // namespace

void trigger_set_preserved() {
    set_current_flag(kTriggerPreserved, true);
}
void trigger_set_paused_game() {
    set_current_flag(kTriggerPausedGame, true);
}
void trigger_clear_paused_game() {
    set_current_flag(kTriggerPausedGame, false);
}
void trigger_set_no_skip() {
    set_current_flag(kTriggerNoSkip, true);
}
void trigger_clear_no_skip() {
    set_current_flag(kTriggerNoSkip, false);
}
int trigger_is_skipping() {
    return current_node != nullptr && (current_node->trigger.flags & kTriggerSkipping) != 0 ? 1 : 0;
}

// --- set-up ---------------------------------------------------------------------------------------------

void init_victory_state(bool restoring) {
    victory_state.dialog_open   = false;
    victory_state.dialog_result = 0;
    reset_end_dialog_state();
    // When restoring, the clock, countdown, switches, outcomes and participants are kept as they
    // stand; everything after this block is reset in both cases.
    if (!restoring) {
        elapsed_game_seconds = 0;
        countdown_seconds    = 0;
        countdown_paused     = false;
        std::memset(trigger_switches, 0, sizeof(trigger_switches));
        // A new game starts with no outcome at all: the last game's final pass must not decide its first
        // check before its own first pass has run.
        std::memset(victory_state.pass_outcomes, 0, sizeof(victory_state.pass_outcomes));
        std::memset(victory_state.game_outcomes, 0, sizeof(victory_state.game_outcomes));
        std::memset(victory_state.participants, 0, sizeof(victory_state.participants));
        int32_t cursor;
        for (int c = first_competitor(&cursor); c < trigger_player_count(); c = next_competitor(&cursor)) {
            victory_state.participants[c] = 1;
        }
    }
    reset_leaderboard(restoring);
    reset_mission_texts();
    trigger_paused_game = false;
    std::memset(victory_state.wait_active, 0, sizeof(victory_state.wait_active));
    std::memset(victory_state.wait_remaining, 0, sizeof(victory_state.wait_remaining));
    if (extended_players_enabled) {
        // Called only for its side effect: asking for a slot past 7 registers the extended heads.
        trigger_list_of(kMaxPlayerSlots - 1);
    }
    victory_state.second_counter        = 15;
    victory_state.leaderboard_countdown = 15;
    victory_state.timer_text[0]         = '\0';
    victory_state.timer_shown           = false;
    reset_trigger_states();
    victory_state.pass_countdown = 1;
    current_player               = trigger_player_count();
    current_node                 = nullptr;
    eud_reset_game_state();
}

void resume_game_from_trigger() {
    // The flag on the current trigger goes even if the game is not paused by a trigger. The pause
    // itself is lifted only when a trigger made it, so another pause stays.
    trigger_clear_paused_game();
    if (!trigger_paused_game) {
        return;
    }
    trigger_paused_game = false;
    game_paused         = false;
    restore_after_trigger_pause();
}

const char* countdown_timer_text() {
    // The text is the shared buffer in victory_state, not a copy; null means that no timer is on
    // show.
    return victory_state.timer_shown ? victory_state.timer_text : nullptr;
}

void skip_cinematic_triggers() {
    if (multiplayer_game || current_mission_index >= 32 || !valid_slot(local_player_slot)) {
        return;
    }
    for (TriggerNode* node = trigger_lists[local_player_slot].head; node != nullptr; node = node->next) {
        const uint32_t flags = node->trigger.flags;
        // Only triggers caught in the middle of their actions can be skipped, and not those that
        // have set the no-skip flag.
        if ((flags & kTriggerRunning) == 0 || (flags & kTriggerNoSkip) != 0) {
            continue;
        }
        // Brings the next pass forward, and with the wait cleared below the trigger need not sit
        // out the rest of its time. The skipping flag stays for its later actions to read through
        // trigger_is_skipping.
        request_trigger_pass();
        node->trigger.flags |= kTriggerSkipping;
        victory_state.wait_active[local_player_slot]    = 0;
        victory_state.wait_remaining[local_player_slot] = 0;
        stop_sound_streams();
        trigger_skipped.raise({local_player_slot});
    }
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&victory_state, sizeof victory_state) &&
    register_state_region(&elapsed_game_seconds, sizeof elapsed_game_seconds);

}  // namespace

// The trigger records live in nodes of their own on the heap, outside every block a rewind copies, and
// they carry what a pass did to them (done, running, the next action, disabled actions): a rewind must
// give them back, or a trigger that fired after the snapshot never fires again. The lists keep their
// nodes for the whole game, so the records go back into the same nodes, list by list in order.
void save_trigger_records(std::vector<uint8_t>& out) {
    // For each slot the block holds a 32-bit count and then that many whole trigger records. An
    // empty list still writes its count of 0, so restore can match blocks to slots by order alone.
    for (const TriggerList& list : trigger_lists) {
        uint32_t count = 0;
        for (const TriggerNode* node = list.head; node != nullptr; node = node->next) {
            ++count;
        }
        const size_t at = out.size();
        out.resize(at + sizeof count + size_t{count} * sizeof(Trigger));
        std::memcpy(out.data() + at, &count, sizeof count);
        // Taken after the resize, which may move the buffer.
        uint8_t* record = out.data() + at + sizeof count;
        for (const TriggerNode* node = list.head; node != nullptr; node = node->next) {
            std::memcpy(record, &node->trigger, sizeof(Trigger));
            record += sizeof(Trigger);
        }
    }
}

void restore_trigger_records(const std::vector<uint8_t>& in) {
    size_t at = 0;
    for (TriggerList& list : trigger_lists) {
        uint32_t count = 0;
        // Data that ends early stops the restore: the lists already done keep their restored
        // records, the rest stay untouched.
        if (in.size() - at < sizeof count) {
            return;
        }
        std::memcpy(&count, in.data() + at, sizeof count);
        at += sizeof count;
        // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
        // overflowing the test.
        if ((in.size() - at) / sizeof(Trigger) < count) {
            return;
        }
        uint32_t nodes = 0;
        for (const TriggerNode* node = list.head; node != nullptr; node = node->next) {
            ++nodes;
        }
        // A list of another length is no list the snapshot saw: left as it is rather than half written.
        if (nodes == count) {
            const uint8_t* record = in.data() + at;
            for (TriggerNode* node = list.head; node != nullptr; node = node->next) {
                // Only the record is overwritten; the node's links stay, so pointers to the nodes
                // remain good.
                std::memcpy(&node->trigger, record, sizeof(Trigger));
                record += sizeof(Trigger);
            }
        }
        // The records are stepped over even when the list was left alone, or the next count would
        // be read from the middle of a record.
        at += size_t{count} * sizeof(Trigger);
    }
}
