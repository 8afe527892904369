// Victory, defeat and draw after each trigger pass, the removal of players who are out, and the clocks the
// triggers read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/Teams.h"
#include "base/compress.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "game/cheats.h"
#include "game/game_events.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/leaderboard.h"
#include "game/victory.h"
#include "game/victory_state.h"
#include "map/los.h"
#include "net/CommandExec.h"
#include "net/PlayerResults.h"
#include "net/net_glue.h"
#include "port/svc/svc_modes.h"
#include "sound/snd.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOwner.h"
#include "units/economy/CUnitWorkerCargo.h"
#include "units/record/CUnit.h"
#include "world/map_state.h"

namespace {

// The cheat-code switches that settle the local player's outcome in a single-player game.
constexpr uint32_t kCheatLose     = 0x40;
constexpr uint32_t kCheatWin      = 0x80;
constexpr uint32_t kCheatNoDefeat = 0x100;

// Guards the per-slot arrays of victory_state: a negative slot, or one at or past
// trigger_player_count(), must not be used as an index.
bool slot_in_game(int slot) {
    return slot >= 0 && slot < trigger_player_count();
}

// A slot without a record reads as inactive, so callers can compare types without a null test of
// their own.
uint8_t slot_type(int slot) {
    const PlayerSlot* record = get_player_slot(player_slots, slot);
    return record != nullptr ? record->type : static_cast<uint8_t>(kSlotInactive);
}

// The out-of-game type of a slot that leaves: computers and humans keep their kind.
void take_slot_out(int slot) {
    PlayerSlot* record = get_player_slot(player_slots, slot);
    if (record == nullptr) {
        return;
    }
    // Types other than these two stay as they are, so a second call for the same slot changes
    // nothing.
    if (record->type == kSlotComputerGame) {
        record->type = kSlotComputerOut;
    } else if (record->type == kSlotHumanOccupied) {
        record->type = kSlotHumanOut;
    }
}

// Text 53 takes a team or player name, text 54 a slot number. This has to run before the slot is
// taken out, because outside team games and replays the branches match in-game slot types.
void show_defeat_message(int slot) {
    char text[128] = {};
    if (is_team_game()) {
        const char* team = team_name_text(force_of_slot(slot));
        format_named_line(text, sizeof(text), get_network_text(53), team != nullptr ? team : "");
    } else if (slot_type(slot) == kSlotHumanOccupied || replay_playing) {
        const PlayerSlot* record                         = get_player_slot(player_slots, slot);
        // One byte longer than the record's field and zeroed, so a name that fills the whole field
        // is still terminated.
        char              name[sizeof(record->name) + 1] = {};
        if (record != nullptr) {
            std::memcpy(name, record->name, sizeof(record->name));
        }
        format_named_line(text, sizeof(text), get_network_text(53), name);
    } else if (slot_type(slot) == kSlotComputerGame) {
        // Computers are numbered from 1 on screen: slot 2 is announced as 3.
        const std::string number = std::to_string(slot + 1);
        format_named_line(text, sizeof(text), get_network_text(54), number.c_str());
    }
    // The text stays empty when no branch applied, for example for an inactive slot in a live game
    // without teams; nothing is shown then.
    if (text[0] != '\0') {
        player_message_given.raise({.kind = PlayerMessageGiven::Kind::system, .text = text, .ms = 0});
    }
}

}  // namespace

// Pass outcomes are provisional: check_game_over can still turn them into a defeat or a draw
// before it copies them to game_outcomes. An out-of-range slot reads 0.
uint8_t get_pass_outcome(int slot) {
    return slot_in_game(slot) ? victory_state.pass_outcomes[slot] : 0;
}

void set_pass_outcome(int slot, uint8_t value) {
    if (!slot_in_game(slot)) {
        return;
    }
    // Slots that have already left no longer have one of these types, so a late trigger cannot
    // give them an outcome here. check_game_over writes the array directly and is not bound by
    // this test.
    const uint8_t type = slot_type(slot);
    if (type == kSlotComputerGame || type == kSlotHumanOccupied) {
        victory_state.pass_outcomes[slot] = value;
    }
}

// The settled result. check_game_over and player_left write it only while it is still
// kOutcomeNone, so the first result stands.
uint8_t get_game_outcome(int slot) {
    return slot_in_game(slot) ? victory_state.game_outcomes[slot] : 0;
}

// check_end_dialog tests the countdown before lowering it, so with 45 the 46th call from here
// looks at the outcome.
void schedule_end_dialog() {
    victory_state.end_dialog_countdown = 45;
}

// The same countdown cut short: the second call of check_end_dialog from here acts.
void schedule_end_dialog_soon() {
    victory_state.end_dialog_countdown = 1;
}

// A second start for the same slot overwrites the running wait. A wait of 0 ms is not over at
// once; it ends at the next update_victory_timers.
void start_player_wait(int slot, uint32_t ms) {
    if (!slot_in_game(slot)) {
        return;
    }
    victory_state.wait_active[slot]    = 1;
    victory_state.wait_remaining[slot] = ms;
}

bool player_wait_active(int slot) {
    return slot_in_game(slot) && victory_state.wait_active[slot] != 0;
}

void end_player_wait() {
    end_player_wait_of(local_player_slot);
}

// Ends the wait early and asks for a trigger pass, as a wait that runs out does, so the triggers
// can react without waiting for their regular turn.
void end_player_wait_of(int slot) {
    if (!slot_in_game(slot)) {
        return;
    }
    victory_state.wait_active[slot]    = 0;
    victory_state.wait_remaining[slot] = 0;
    request_trigger_pass();
}

// Called with the length of a frame. The waits count in milliseconds and go on while the game is
// paused; the leaderboard, the elapsed seconds and the countdown count calls and stand still in a
// pause.
void update_victory_timers(uint32_t frame_ms) {
    for (int slot = 0; slot < trigger_player_count(); ++slot) {
        // An unlimited wait is skipped, so time does not end it; end_player_wait_of does.
        if (victory_state.wait_active[slot] == 0 || victory_state.wait_remaining[slot] == kWaitUnlimited) {
            continue;
        }
        // The subtraction happens only when something is left over, so the unsigned value cannot
        // wrap. With 100 ms and frames of 42 ms it goes 100, 58, 16, and the third frame ends the
        // wait.
        if (frame_ms < victory_state.wait_remaining[slot]) {
            victory_state.wait_remaining[slot] -= frame_ms;
        } else {
            victory_state.wait_active[slot]    = 0;
            victory_state.wait_remaining[slot] = 0;
            request_trigger_pass();
        }
    }
    if (game_paused) {
        return;
    }
    // The test sees the value before the decrement: from 15 the branch is taken on the 16th call.
    // The decrement wraps the zero to 65535, so the reload must follow at once.
    if (victory_state.leaderboard_countdown-- == 0) {
        victory_state.leaderboard_countdown = 15;
        update_leaderboard();
    }
    // One game second is 16 unpaused calls. Passing this point leaves the counter wrapped, and the
    // reload at the end of the function repairs it, so a return added in between would stall the
    // clock.
    if (victory_state.second_counter-- != 0) {
        return;
    }
    ++elapsed_game_seconds;
    if (countdown_seconds != 0) {
        if (!countdown_paused) {
            --countdown_seconds;
            // Reaching zero requests a pass right away, so triggers that test the countdown see it
            // in time. The text still shows 0:00 for this second; the next one takes the other
            // branch and hides it.
            if (countdown_seconds == 0) {
                request_trigger_pass();
            }
        }
        // 3725 seconds give 1:02:05 and 125 seconds give 2:05. A paused countdown is formatted and
        // announced again each second as well.
        const uint32_t s = countdown_seconds;
        if (s >= 3600) {
            std::snprintf(victory_state.timer_text, sizeof(victory_state.timer_text), "%u:%02u:%02u",
                          s / 3600, s / 60 % 60, s % 60);
        } else {
            std::snprintf(victory_state.timer_text, sizeof(victory_state.timer_text), "%u:%02u", s / 60,
                          s % 60);
        }
        victory_state.timer_shown = true;
        countdown_changed.raise({victory_state.timer_text, true});
    } else {
        // The hidden state is announced once, on the change from shown to hidden, not every second
        // without a countdown.
        if (victory_state.timer_shown) {
            countdown_changed.raise({nullptr, false});
        }
        victory_state.timer_text[0] = '\0';
        victory_state.timer_shown   = false;
    }
    victory_state.second_counter = 15;
}

// Settles the game in a fixed order: cheats adjust the local pass outcome, one victory turns
// undecided competitors into losers, a victory of all participants becomes a draw, and only then
// are results copied to game_outcomes. Copying earlier would fix results that the later steps
// still change.
void check_game_over() {
    const int count = trigger_player_count();
    if (!multiplayer_game && slot_in_game(local_player_slot)) {
        // A reference into the array, so the cheats below change what the rest of the function
        // reads.
        uint8_t&       mine   = victory_state.pass_outcomes[local_player_slot];
        const uint32_t cheats = cheat_flags();
        if ((cheats & kCheatWin) != 0) {
            mine = kOutcomeVictory;
        } else if ((cheats & kCheatLose) != 0) {
            mine = kOutcomeDefeat;
        }
        // Tested after the other two switches, so it also cancels a defeat that the lose switch
        // has just set.
        if ((cheats & kCheatNoDefeat) != 0 && mine >= kOutcomeDefeat) {
            mine = kOutcomeNone;
        }
    }
    int32_t cursor;
    bool    someone_won = false;
    for (int c = first_competitor(&cursor); c < count; c = next_competitor(&cursor)) {
        if (victory_state.pass_outcomes[c] >= kOutcomeVictory) {
            someone_won = true;
            break;
        }
    }
    if (someone_won) {
        // first_competitor starts the walk afresh, so the cursor left behind by the break above
        // does not matter. Competitors that already have an outcome, a held one included, keep it.
        for (int c = first_competitor(&cursor); c < count; c = next_competitor(&cursor)) {
            if (victory_state.pass_outcomes[c] == kOutcomeNone) {
                victory_state.pass_outcomes[c] = kOutcomeDefeat;
                if (c == local_player_slot) {
                    schedule_end_dialog();
                }
            }
        }
        // The draw test counts participants rather than competitors. If two took part and both
        // have won, 2 == 2 and both get a draw; if one of them lost, 2 != 1 and the victory
        // stands.
        int taking_part = 0;
        int winning     = 0;
        for (int slot = 0; slot < count; ++slot) {
            if (victory_state.participants[slot] != 0) {
                ++taking_part;
                if (victory_state.pass_outcomes[slot] >= kOutcomeVictory) {
                    ++winning;
                }
            }
        }
        if (taking_part == winning) {
            for (int slot = 0; slot < count; ++slot) {
                if (victory_state.participants[slot] != 0) {
                    victory_state.pass_outcomes[slot] = kOutcomeDraw;
                }
            }
        }
    }
    for (int slot = 0; slot < count; ++slot) {
        const uint8_t outcome = victory_state.pass_outcomes[slot];
        // A slot whose result is already settled is skipped, so its defeat message and removal
        // happen once although its pass outcome may stay set.
        if (outcome == kOutcomeNone || victory_state.game_outcomes[slot] != kOutcomeNone) {
            continue;
        }
        // Recorded before the removal, so code that runs during the removal already finds the
        // final result.
        victory_state.game_outcomes[slot] = outcome;
        if (outcome == kOutcomeDefeat) {
            if (!uses_map_settings()) {
                show_defeat_message(slot);
            }
            remove_player_from_game(slot);
        }
    }
    if (multiplayer_game) {
        for (int slot = 0; slot < count; ++slot) {
            const uint8_t outcome = victory_state.pass_outcomes[slot];
            // A held outcome keeps its triggers. In single-player games this step is skipped, and
            // the lists stay even after a result.
            if (outcome != kOutcomeNone && outcome != kOutcomeHeld) {
                free_trigger_list(slot);
            }
        }
    }
}

// Takes the slot out, in team games together with its force, then clears the units of this slot
// alone; a teammate's units are dealt with when that slot is removed itself.
void remove_player_from_game(int slot) {
    if (!slot_in_game(slot)) {
        return;
    }
    if (is_team_game()) {
        const int force = force_of_slot(slot);
        for (int s = 0; s < 8; ++s) {
            // Force 255 matches no other slot, so such a player leaves alone.
            if (s == slot || (force != 255 && force_of_slot(s) == force)) {
                take_slot_out(s);
            }
        }
    } else {
        take_slot_out(slot);
    }
    const bool kill = is_capture_game() || is_sudden_death_game();
    for (CUnit* unit = first_player_unit(slot); unit != nullptr;) {
        // Fetched before the unit is touched, since killing it or giving it away may change the
        // links of the list being walked.
        CUnit* next = unit->player_next;
        if (kill) {
            // A carried flag goes back to the map rather than dying with its side.
            if (!unit_type_is_subunit(unit) && !unit_is_dying(unit) && !unit_release_linked(unit)) {
                kill_unit(unit);
            }
        } else {
            give_unit_to_player(unit, kPlayerNeutral);
        }
        unit = next;
    }
    if (!kill) {
        play_shown_changed.raise({.cause = PlayShownChanged::Cause::units_handed_on});
    }
    // Each mask keeps eight players. For slot 2 bit 2 is cleared in the first two, and bit 10 (256
    // << 2 = 1024) in the last, where the players sit in the second byte.
    if (replay_playing && slot < 8) {
        // The three vision masks of the replay viewer: seen, explored, and the chosen players.
        replay_viewer_bits &= static_cast<uint8_t>(~(1u << slot));
        view_unseen_bits &= ~(1u << slot);
        view_unexplored_bits &= ~(256u << slot);
    }
}

namespace {
// The triggers are freed even if the slot already has a result, but that result is kept: a player
// who leaves after a victory remains a winner. The pass outcome is left untouched.
void player_left(int slot, uint8_t outcome) {
    free_trigger_list(slot);
    if (!slot_in_game(slot) || victory_state.game_outcomes[slot] != kOutcomeNone) {
        return;
    }
    victory_state.game_outcomes[slot] = outcome;
    remove_player_from_game(slot);
}
}  // namespace

void set_player_dropped(int slot) {
    player_left(slot, kOutcomeLeft);
}

void set_player_quit(int slot) {
    player_left(slot, kOutcomeDefeat);
}

// These codes are separate from the kOutcome values, and an undecided or held game gives 0, as
// does a local slot out of range.
int local_result_code() {
    switch (get_game_outcome(local_player_slot)) {
        case kOutcomeVictory:
            return 1;
        case kOutcomeDefeat:
            return 2;
        case kOutcomeDraw:
            return 3;
        case kOutcomeLeft:
            return 4;
        default:
            return 0;
    }
}

void reset_end_dialog_state() {
    victory_state.dialog_answered  = false;
    victory_state.results_reported = false;
}

void report_results_once() {
    if (is_online_service_game()) {
        report_game_results();
    }
}

void check_end_dialog() {
    if (replay_playing) {
        // Returns before the countdown is lowered, so replays neither count down nor raise the
        // event.
        return;
    }
    if (victory_state.end_dialog_countdown-- != 0) {
        return;
    }
    // Reloaded whatever the outcome is. An undecided game is looked at again 46 calls later, and a
    // decided one raises the event again at the same interval.
    victory_state.end_dialog_countdown = 45;
    const uint8_t outcome              = get_game_outcome(local_player_slot);
    if (outcome == kOutcomeDefeat) {
        // The flag tells defeat (true) from victory or draw (false). A player with kOutcomeLeft
        // gets no event.
        end_dialog_due.raise({true});
    } else if (outcome == kOutcomeVictory || outcome == kOutcomeDraw) {
        end_dialog_due.raise({false});
    }
}

// --- the saved game's chunk -------------------------------------------------------------------------------

namespace {

constexpr int      kClassicLists       = 8;
constexpr int      kExtendedLists      = kMaxPlayerSlots - kClassicLists;  // slots 8..64
constexpr uint32_t kExtendedTriggerCap = 65536;
constexpr size_t   kUnitPropertyBytes  = kUnitPropertyRecords * 20;

// Stores each trigger as its raw bytes. load_triggers steps through them by kTriggerSize, so
// sizeof(Trigger) must stay equal to it.
void append_list(std::vector<uint8_t>& out, int slot) {
    const TriggerList* list = trigger_list_of(slot);
    for (const TriggerNode* node = list->head; node != nullptr; node = node->next) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&node->trigger);
        out.insert(out.end(), bytes, bytes + sizeof(Trigger));
    }
}

bool write_raw(const void* data, size_t size, FILE* file) {
    return std::fwrite(data, 1, size, file) == size;
}

bool read_raw(void* data, size_t size, FILE* file) {
    return std::fread(data, 1, size, file) == size;
}

// Replaces a list with the records in order.
void refill_list(int slot, const uint8_t* records, uint32_t count) {
    // The old triggers go first, or the loaded ones would be added behind them. Each record is
    // copied, so the buffer may be released afterwards.
    free_trigger_list(slot);
    for (uint32_t i = 0; i < count; ++i) {
        append_trigger_copy(slot, records + static_cast<size_t>(i) * kTriggerSize);
    }
}

}  // namespace

// Layout: a 2-byte trigger total, a compressed block, the compressed unit properties, and with
// extended players a 4-byte total and a second block. No marker tells whether the extended part is
// present, so loading needs the same extended_players_enabled setting as saving.
bool save_triggers(FILE* file) {
    uint16_t counts[kClassicLists];
    uint32_t total = 0;
    for (int slot = 0; slot < kClassicLists; ++slot) {
        uint32_t n = 0;
        for (const TriggerNode* node = trigger_list_of(slot)->head; node != nullptr; node = node->next) {
            ++n;
        }
        if (n > 0xFFFF) {
            return false;
        }
        counts[slot] = static_cast<uint16_t>(n);
        total += n;
    }
    // Each count and their sum are stored in 16 bits, so eight lists of 10,000 triggers (80,000)
    // are refused although each list alone would fit.
    if (total > 0xFFFF) {
        return false;
    }
    const uint16_t       stored = static_cast<uint16_t>(total);
    // The block opens with 24 bytes: 8 participant flags, then 8 low-byte-first counts. The
    // records follow in slot order without separators, so the counts alone tell where each list
    // ends.
    std::vector<uint8_t> block(victory_state.participants, victory_state.participants + kClassicLists);
    for (uint16_t n : counts) {
        block.push_back(static_cast<uint8_t>(n));
        block.push_back(static_cast<uint8_t>(n >> 8));
    }
    for (int slot = 0; slot < kClassicLists; ++slot) {
        append_list(block, slot);
    }
    if (!write_raw(&stored, 2, file) || write_compressed_block(block.data(), block.size(), file) == 0 ||
        write_compressed_block(get_unit_properties_table(), kUnitPropertyBytes, file) == 0) {
        return false;
    }
    if (!extended_players_enabled) {
        return true;
    }
    std::vector<uint8_t> extended;
    uint32_t             extended_total = 0;
    for (int k = 0; k < kExtendedLists; ++k) {
        uint32_t n = 0;
        for (const TriggerNode* node = trigger_list_of(8 + k)->head; node != nullptr; node = node->next) {
            ++n;
        }
        if (n > 0xFFFF) {
            return false;
        }
        // Here flag and count sit together, 3 bytes per slot, unlike the first block with its
        // flags ahead of the counts.
        extended.push_back(victory_state.participants[8 + k]);
        extended.push_back(static_cast<uint8_t>(n));
        extended.push_back(static_cast<uint8_t>(n >> 8));
        extended_total += n;
    }
    if (extended_total > kExtendedTriggerCap) {
        return false;
    }
    for (int k = 0; k < kExtendedLists; ++k) {
        append_list(extended, 8 + k);
    }
    return write_raw(&extended_total, 4, file) &&
           write_compressed_block(extended.data(), extended.size(), file) != 0;
}

// Reads and checks everything into local buffers first, so a false return leaves triggers,
// participants and unit properties as they were, though the file position has moved.
bool load_triggers(FILE* file) {
    uint16_t total = 0;
    if (!read_raw(&total, 2, file)) {
        return false;
    }
    // The counts come from the file: room follows the pieces the file really holds (read_claimed_block).
    const uint64_t       size = static_cast<uint64_t>(total) * kTriggerSize + 24;
    std::vector<uint8_t> block;
    if (read_claimed_block(block, size, size, file) != nullptr) {
        return false;
    }
    uint32_t counts[kClassicLists];
    uint32_t sum = 0;
    for (int slot = 0; slot < kClassicLists; ++slot) {
        // The counts start behind the 8 flags: slot 3 has its low byte at 14 and its high byte at
        // 15.
        counts[slot] = static_cast<uint32_t>(block[8 + 2 * slot] | block[9 + 2 * slot] << 8);
        sum += counts[slot];
    }
    // The block has room for `total` records, so a larger sum would send the refill past its end.
    // A smaller sum is accepted, and the surplus records are ignored.
    if (sum > total) {
        return false;
    }
    std::vector<uint8_t> properties(kUnitPropertyBytes);
    if (read_compressed_block(properties.data(), properties.size(), file) == 0) {
        return false;
    }
    std::vector<uint8_t> extended;
    uint32_t             extended_counts[kExtendedLists] = {};
    if (extended_players_enabled) {
        uint32_t extended_total = 0;
        if (!read_raw(&extended_total, 4, file) || extended_total > kExtendedTriggerCap) {
            return false;
        }
        const uint64_t claimed = static_cast<uint64_t>(extended_total) * kTriggerSize + 3 * kExtendedLists;
        if (read_claimed_block(extended, claimed, claimed, file) != nullptr) {
            return false;
        }
        uint32_t extended_sum = 0;
        for (int k = 0; k < kExtendedLists; ++k) {
            extended_counts[k] = static_cast<uint32_t>(extended[3 * k + 1] | extended[3 * k + 2] << 8);
            extended_sum += extended_counts[k];
        }
        // Stricter than the first block: the counts must add up exactly to the stored total.
        if (extended_sum != extended_total) {
            return false;
        }
    }
    // Everything checked: only now does the saved state replace the running one.
    std::memcpy(victory_state.participants, block.data(), kClassicLists);
    const uint8_t* records = block.data() + 24;
    for (int slot = 0; slot < kClassicLists; ++slot) {
        refill_list(slot, records, counts[slot]);
        records += static_cast<size_t>(counts[slot]) * kTriggerSize;
    }
    std::memcpy(get_unit_properties_table(), properties.data(), kUnitPropertyBytes);
    if (extended_players_enabled) {
        const uint8_t* ext = extended.data() + 3 * kExtendedLists;
        for (int k = 0; k < kExtendedLists; ++k) {
            victory_state.participants[8 + k] = extended[3 * k];
            refill_list(8 + k, ext, extended_counts[k]);
            // Advances by the records just used, so the slots must be refilled in the order they
            // were saved.
            ext += static_cast<size_t>(extended_counts[k]) * kTriggerSize;
        }
    }
    return true;
}
