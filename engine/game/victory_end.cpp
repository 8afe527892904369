// Victory, defeat and draw after each trigger pass, the removal of players who are out, and the clocks the
// triggers read.
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/Teams.h"
#include "base/player_slot.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/leaderboard.h"
#include "game/victory.h"
#include "game/victory_state.h"
#include "map/los.h"
#include "net/CommandExec.h"
#include "net/net_slots.h"
#include "port/svc/svc_modes.h"
#include "shell/wndproc.h"
#include "svc/svc_dialogs.h"
#include "svc/svc_game.h"
#include "svc/svc_missing.h"
#include "svc/svc_net.h"
#include "svc/svc_unit_parts.h"
#include "units/CUnit.h"
#include "units/CUnitInit.h"
#include "units/CUnitOwner.h"
#include "units/CUnitWeapons.h"

namespace {

// The cheat-code switches that settle the local player's outcome in a single-player game.
constexpr uint32_t kCheatLose     = 0x40;
constexpr uint32_t kCheatWin      = 0x80;
constexpr uint32_t kCheatNoDefeat = 0x100;

bool slot_in_game(int slot) {
    return slot >= 0 && slot < trigger_player_count();
}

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
    if (record->type == kSlotComputerGame) {
        record->type = kSlotComputerOut;
    } else if (record->type == kSlotHumanOccupied) {
        record->type = kSlotHumanOut;
    }
}

void show_defeat_message(int slot) {
    char text[128] = {};
    if (is_team_game()) {
        const char* team = team_name_text(force_of_slot(slot));
        format_named_line(text, sizeof(text), get_network_text(53), team != nullptr ? team : "");
    } else if (slot_type(slot) == kSlotHumanOccupied || replay_playing) {
        const PlayerSlot* record                         = get_player_slot(player_slots, slot);
        char              name[sizeof(record->name) + 1] = {};
        if (record != nullptr) {
            std::memcpy(name, record->name, sizeof(record->name));
        }
        format_named_line(text, sizeof(text), get_network_text(53), name);
    } else if (slot_type(slot) == kSlotComputerGame) {
        const std::string number = std::to_string(slot + 1);
        format_named_line(text, sizeof(text), get_network_text(54), number.c_str());
    }
    if (text[0] != '\0') {
        show_system_message(text, 0);
    }
}

}  // namespace

uint8_t get_pass_outcome(int slot) {
    return slot_in_game(slot) ? victory_state.pass_outcomes[slot] : 0;
}

void set_pass_outcome(int slot, uint8_t value) {
    if (!slot_in_game(slot)) {
        return;
    }
    const uint8_t type = slot_type(slot);
    if (type == kSlotComputerGame || type == kSlotHumanOccupied) {
        victory_state.pass_outcomes[slot] = value;
    }
}

uint8_t get_game_outcome(int slot) {
    return slot_in_game(slot) ? victory_state.game_outcomes[slot] : 0;
}

void schedule_end_dialog() {
    victory_state.end_dialog_countdown = 45;
}

void schedule_end_dialog_soon() {
    victory_state.end_dialog_countdown = 1;
}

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
    if (slot_in_game(local_player_slot)) {
        victory_state.wait_active[local_player_slot]    = 0;
        victory_state.wait_remaining[local_player_slot] = 0;
    }
    request_trigger_pass();
}

void update_victory_timers(uint32_t frame_ms) {
    for (int slot = 0; slot < trigger_player_count(); ++slot) {
        if (victory_state.wait_active[slot] == 0 || victory_state.wait_remaining[slot] == kWaitUnlimited) {
            continue;
        }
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
    if (victory_state.leaderboard_countdown-- == 0) {
        victory_state.leaderboard_countdown = 15;
        update_leaderboard();
    }
    if (victory_state.second_counter-- != 0) {
        return;
    }
    ++elapsed_game_seconds;
    if (countdown_seconds != 0) {
        if (!countdown_paused) {
            --countdown_seconds;
            if (countdown_seconds == 0) {
                request_trigger_pass();
            }
        }
        const uint32_t s = countdown_seconds;
        if (s >= 3600) {
            std::snprintf(victory_state.timer_text, sizeof(victory_state.timer_text), "%u:%02u:%02u",
                          s / 3600, s / 60 % 60, s % 60);
        } else {
            std::snprintf(victory_state.timer_text, sizeof(victory_state.timer_text), "%u:%02u", s / 60,
                          s % 60);
        }
        victory_state.timer_shown = true;
    } else {
        victory_state.timer_text[0] = '\0';
        victory_state.timer_shown   = false;
    }
    victory_state.second_counter = 15;
}

void check_game_over() {
    const int count = trigger_player_count();
    if (!multiplayer_game && slot_in_game(local_player_slot)) {
        uint8_t&       mine   = victory_state.pass_outcomes[local_player_slot];
        const uint32_t cheats = cheat_flags();
        if ((cheats & kCheatWin) != 0) {
            mine = kOutcomeVictory;
        } else if ((cheats & kCheatLose) != 0) {
            mine = kOutcomeDefeat;
        }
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
        for (int c = first_competitor(&cursor); c < count; c = next_competitor(&cursor)) {
            if (victory_state.pass_outcomes[c] == kOutcomeNone) {
                victory_state.pass_outcomes[c] = kOutcomeDefeat;
                if (c == local_player_slot) {
                    schedule_end_dialog();
                }
            }
        }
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
        if (outcome == kOutcomeNone || victory_state.game_outcomes[slot] != kOutcomeNone) {
            continue;
        }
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
            if (outcome != kOutcomeNone && outcome != kOutcomeHeld) {
                free_trigger_list(slot);
            }
        }
    }
}

void remove_player_from_game(int slot) {
    if (!slot_in_game(slot)) {
        return;
    }
    if (is_team_game()) {
        const int force = force_of_slot(slot);
        for (int s = 0; s < 8; ++s) {
            if (s == slot || (force != 255 && force_of_slot(s) == force)) {
                take_slot_out(s);
            }
        }
    } else {
        take_slot_out(slot);
    }
    const bool kill = is_capture_game() || is_sudden_death_game();
    for (CUnit* unit = first_player_unit(slot); unit != nullptr;) {
        CUnit* next = unit->player_next;
        if (kill) {
            if (!unit_type_is_subunit(unit) && !unit_is_dying(unit)) {
                kill_unit(unit);
            }
        } else {
            give_unit_to_player(unit, kPlayerNeutral);
        }
        unit = next;
    }
    if (!kill) {
        refresh_console();
    }
    if (replay_playing && slot < 8) {
        // The three vision masks of the replay viewer: seen, explored, and the chosen players.
        replay_viewer_bits &= static_cast<uint8_t>(~(1u << slot));
        view_unseen_bits &= ~(1u << slot);
        view_unexplored_bits &= ~(256u << slot);
    }
}

namespace {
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

namespace {
void open_end_dialog(bool victory) {
    if (victory_state.dialog_open || victory_state.dialog_answered) {
        return;
    }
    victory_state.dialog_open   = true;
    victory_state.dialog_result = 0;
    svc_not_built(victory ? "the victory dialog (rez\\wmission.bin)"
                          : "the defeat dialog (rez\\lmission.bin)");
}
}  // namespace

void check_end_dialog() {
    if (replay_playing) {
        return;
    }
    if (victory_state.end_dialog_countdown-- != 0) {
        return;
    }
    victory_state.end_dialog_countdown = 45;
    const uint8_t outcome              = get_game_outcome(local_player_slot);
    if (outcome == kOutcomeDefeat) {
        open_end_dialog(false);
    } else if (outcome == kOutcomeVictory || outcome == kOutcomeDraw) {
        open_end_dialog(true);
    }
}
