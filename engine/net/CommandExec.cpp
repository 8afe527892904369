#include "net/CommandExec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/frame_counter.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_messages.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "net/GameCommand.h"
#include "net/NetTurns.h"
#include "net/StateCheck.h"
#include "net/UnitCommands.h"
#include "net/net_events.h"
#include "net/net_record.h"
#include "net/net_slots.h"
#include "units/core/CUnitSelect.h"

int32_t acting_seat        = 8;
int32_t acting_network_id  = 8;
int32_t sync_count         = 0;
bool    executing_commands = false;
int32_t latency_turns      = 0;

namespace {

inline constexpr int kLatencyTextBase = 69;  // network texts 69..71 name the latency settings
inline constexpr int kMaxLatency      = 2;
inline constexpr int kSystemLineMs    = 7000;

// The placeholder a text takes its one value at: "%s", or "%d" in a text that has no "%s".
const char* name_placeholder(const std::string& text) {
    return text.find("%s") == std::string::npos && text.find("%d") != std::string::npos ? "%d" : "%s";
}

}  // namespace

void format_named_line(char* out, size_t size, const char* text, const char* name) {
    std::string  line = text != nullptr ? text : "";
    const size_t at   = line.find(name_placeholder(line));
    if (at != std::string::npos) {
        line.replace(at, 2, name);
    }
    std::snprintf(out, size, "%s", line.c_str());
}

namespace {

void run_state_check(const uint8_t* command) {
    if (!replay_playing && !check_state_record(command)) {
        if (acting_network_id >= 0 && acting_network_id < 8) {
            turn_flags[acting_network_id] = 0x10000;
        }
        drop_flag = 1;
    }
    ++sync_count;
}

void run_latency(const uint8_t* command) {
    latency_turns = command[1] > kMaxLatency ? kMaxLatency : command[1];
    char line[128];
    format_named_line(line, sizeof line, get_network_text(kLatencyTextBase + latency_turns),
                      seat_player_name(acting_seat).c_str());
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::system, .text = line, .ms = static_cast<uint32_t>(kSystemLineMs)});
}

// A chat line needs its NUL inside the text field and a sender that is a seat of the game.
void run_chat(const uint8_t* command, bool from_replay) {
    const char* text = reinterpret_cast<const char*>(command + 2);
    if (std::memchr(text, 0, kChatTextField) == nullptr ||
        get_player_slot(player_slots, command[1]) == nullptr) {
        return;
    }
    player_message_given.raise({.kind           = PlayerMessageGiven::Kind::chat,
                                .text           = text,
                                .player         = command[1],
                                .show_in_replay = from_replay});
}

void run_command(const uint8_t* command, int length, bool from_replay) {
    switch (command[0]) {
        case kCmdKeepAlive:
            ++sync_count;
            return;
        case kCmdStateCheck:
            run_state_check(command);
            return;
        case kCmdLatency:
            run_latency(command);
            return;
        case kCmdChat:
            run_chat(command, from_replay);
            return;
        default:
            break;
    }
    if (CommandHandler handler = unit_command_handler(command[0]); handler != nullptr) {
        handler(command, length);
        return;
    }
    control_command_arrived.raise({command, length});
}

}  // namespace

void reset_acting_player() {
    acting_seat       = 8;
    acting_network_id = 8;
    local_player_slot = 8;
    local_seat        = 8;
    local_network_id  = 8;
    set_acting_player(8);
}

void set_acting_context(int slot, int seat, int network_id) {
    set_acting_player(slot);
    acting_seat       = seat;
    acting_network_id = network_id;
}

void restore_local_context() {
    clear_acting_player();
    acting_seat       = local_seat;
    acting_network_id = static_cast<int32_t>(local_network_id);
}

// --- the players' action rings ---------------------------------------------------------------------------

namespace {

PlayerActionRing action_rings[kActionRingPlayers];
uint32_t         apm_start = 0;

// Rewinds take the rings back with the game: a replay moved forward over a snapshot would otherwise lack
// the actions of the frames it jumped, and one moved back keeps its log as it was at that frame.
[[maybe_unused]] const bool rings_kept_as_game_state =
    register_state_region(action_rings, sizeof action_rings) &&
    register_state_region(&apm_start, sizeof apm_start);

}  // namespace

void count_player_action(int player, const uint8_t* command, int length) {
    if (player < 0 || player >= kActionRingPlayers || length < 1 ||
        (action_count_mask(command, static_cast<size_t>(length)) & kCountsInPlayerLog) == 0) {
        return;
    }
    PlayerActionRing& ring = action_rings[player];
    ring.frames[ring.next] = frame_counter;
    ring.next              = (ring.next + 1) % kActionRingSize;
    ++ring.count;
    ring.held = std::min<uint32_t>(ring.held + 1, kActionRingSize);
}

const PlayerActionRing* player_action_ring(int player) {
    return player >= 0 && player < kActionRingPlayers ? &action_rings[player] : nullptr;
}

void clear_player_actions() {
    std::memset(action_rings, 0, sizeof action_rings);
    apm_start = frame_counter;
}

int32_t player_apm(int slot, uint32_t frame) {
    const PlayerActionRing* ring = player_action_ring(slot);
    if (ring == nullptr) {
        return 0;
    }
    uint32_t in_window = 0;
    while (in_window < ring->held) {
        const uint32_t t = ring->frames[(ring->next + kActionRingSize - 1 - in_window) % kActionRingSize];
        // Unsigned: an action logged after `frame` ends the count like an old one.
        if (frame - t >= kApmWindowFrames) {
            break;
        }
        ++in_window;
    }
    // A frame before the start (unsigned) counts as a whole minute.
    const uint32_t span = std::min(frame - apm_start, kApmWindowFrames);
    if (span < kApmShortestSpan) {
        return 0;
    }
    return static_cast<int32_t>(in_window * kApmWindowFrames / span);
}

void trim_player_actions() {
    for (PlayerActionRing& ring : action_rings) {
        while (ring.held > 0 &&
               ring.frames[(ring.next + kActionRingSize - 1) % kActionRingSize] > frame_counter) {
            ring.next = (ring.next + kActionRingSize - 1) % kActionRingSize;
            --ring.count;
            --ring.held;
        }
    }
}

void execute_commands(const uint8_t* buffer, int length, bool from_replay) {
    int at = 0;
    while (at < length) {
        const uint8_t* command = buffer + at;
        const int      left    = length - at;
        const int      size    = measure_command(command, left);
        if (replay_playing && !from_replay && !command_runs_while_replaying(command[0])) {
            // Skipped by its true length, named commands by their names: the classic largest size of 33
            // would swallow the commands behind a short save or load.
            if (size == 0) {
                return;
            }
            at += size;
            continue;
        }
        if (size == 0) {
            return;
        }
        run_command(command, size, from_replay);
        record_command(command, size);
        count_player_action(acting_player(), command, size);
        at += size;
    }
}
