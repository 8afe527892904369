/*
 * Carries out the control commands of the game's command stream: saving, loading, speed, pausing,
 * alliances, vision, hotkey groups, replay events and pings. control_command_handler maps an
 * opcode to a handler, which receives the raw bytes with the opcode at byte 0 and its operands
 * after it. Handlers act for the current acting seat, player or network id, so these must be set
 * before a handler is called. Each one tests its own conditions first, and a refused command is
 * dropped without a message.
 */
#include "game/ControlCommands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_messages.h"
#include "base/player_record.h"
#include "base/player_slot.h"
#include "game/allyfltr.h"
#include "game/cheats.h"
#include "game/game_direct.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/pause.h"
#include "game/pause_allowance.h"
#include "game/saveload.h"
#include "game/tool_acts.h"
#include "game/trigaction_units.h"
#include "game/victory.h"
#include "map/minimap.h"
#include "map/view_services.h"
#include "net/GameCommand.h"
#include "net/NetTurns.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "port/svc/svc_modes.h"
#include "units/combat/CUnitDetection.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "world/map_state.h"

namespace {

constexpr int kMessageMs = 0;

// The network texts of the pause and resume lines.
constexpr int kPauseText  = 57;
constexpr int kResumeText = 58;
// The kinds of a ping: the local player's own, another's.
constexpr int kPingOwnKind   = 17;
constexpr int kPingOtherKind = 18;

// The steps of the resume's fade from grey (the menus' fades take as many).
constexpr int kResumeFadeSteps = 3;

// Put together byte by byte, lowest first, because operands start at odd offsets such as command +
// 1 and the host's byte order must not matter. The bytes 01 02 00 00 give 513.
uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The acting seat's name: the replay's player table while a replay plays, else the seat's slot.
std::string acting_name() {
    return seat_player_name(acting_seat);
}

// The name is passed as an argument and never becomes part of the format. An empty result raises
// no message.
void show_named_line(int text, const std::string& name) {
    char line[128];
    format_named_line(line, sizeof line, get_network_text(text), name.c_str());
    if (line[0] != '\0') {
        player_message_given.raise({.kind = PlayerMessageGiven::Kind::system,
                                    .text = line,
                                    .ms   = static_cast<uint32_t>(kMessageMs)});
    }
}

// A named command: the name must end inside its bound and be usable as a file name.
const char* checked_name(const uint8_t* command, int length) {
    const char* name = reinterpret_cast<const char*>(command + kCommandNameHeader);
    const int   room = length - kCommandNameHeader;
    // The room is tested before the cast, as a negative count would turn into a huge size_t.
    // Finding the terminator here is also what allows strlen below to run on bytes from the
    // command.
    if (room <= 0 || std::memchr(name, 0, static_cast<size_t>(room)) == nullptr) {
        return nullptr;
    }
    // At most 27 characters, 28 bytes with the terminator.
    if (std::strlen(name) > 27 || is_invalid_file_name(name)) {
        return nullptr;
    }
    return name;
}

void run_save(const uint8_t* command, int length) {
    // In multiplayer only the command of the lowest active network id is carried out, so one
    // player's save counts for the game. In single player it has to come from the local id.
    if (multiplayer_game ? acting_network_id != lowest_active_network_id()
                         : acting_network_id != static_cast<int32_t>(local_network_id)) {
        return;
    }
    if (game_forbids_saving()) {
        return;
    }
    const char* name = checked_name(command, length);
    if (name == nullptr) {
        return;
    }
    save_game(read_u32(command + 1), name, 0);
}

void run_load(const uint8_t* command, int length) {
    if (multiplayer_game) {
        return;
    }
    const char* name = checked_name(command, length);
    if (name == nullptr) {
        return;
    }
    open_saved_game(read_u32(command + 1), name);
}

void run_restart(const uint8_t*, int) {
    if (!multiplayer_game) {
        // The same game again, started as the one it restarts: a tool that drove it drives the next.
        keep_direct_start();
        // Set before the loop is told to stop, so the request already stands when the loop ends.
        restart_requested = true;
        stop_game_loop(5);
    }
}

void run_speed(const uint8_t* command, int) {
    // A speed out of range is dropped, not clamped, and the current one stays.
    if (!multiplayer_game && command[1] < kGameSpeeds) {
        game_speed = command[1];
    }
}

void run_pause(const uint8_t*, int) {
    // A pause during a pause ends here, before use_pause, so it does not count against the seat's
    // allowance.
    if (game_paused || !may_pause(acting_seat)) {
        return;
    }
    clock_resync = true;
    pause_game();
    command_pause_changed.raise({.paused = true});
    use_pause(acting_seat);
    char        line[128];
    // A std::string cannot be built from a null pointer, so a missing text becomes an empty one.
    std::string text = get_network_text(kPauseText) != nullptr ? get_network_text(kPauseText) : "";
    // The pauses left take the text's "%d", the name its "%s"; neither is used as a format.
    const size_t count_at = text.find("%d");
    if (count_at != std::string::npos) {
        // Read after use_pause, so the number shown already takes this pause into account. A text
        // without "%d" goes out unchanged.
        text.replace(count_at, 2, std::to_string(pauses_left(acting_seat)));
    }
    format_named_line(line, sizeof line, text.c_str(), acting_name().c_str());
    if (line[0] != '\0') {
        player_message_given.raise({.kind = PlayerMessageGiven::Kind::system,
                                    .text = line,
                                    .ms   = static_cast<uint32_t>(kMessageMs)});
    }
}

// No seat is tested: a resume from any acting seat ends the pause, whoever began it.
void run_resume(const uint8_t*, int) {
    if (!game_paused) {
        return;
    }
    clock_resync = true;
    resume_game(true);
    // The grey colours fade back to the ones the pause took; the fade ends on them, so nothing stays grey.
    command_pause_changed.raise({.paused = false, .fade_steps = kResumeFadeSteps});
    show_named_line(kResumeText, acting_name());
}

// The acting player's view reached the place a trigger centres it on: that player's wait ends.
void run_scroll_ended(const uint8_t*, int) {
    end_player_wait_of(acting_player());
}

void run_alliance(const uint8_t* command, int) {
    if (!alliances_allowed()) {
        return;
    }
    const int      player = acting_player();
    const uint32_t word   = read_u32(command + 1);
    if (player < 0 || player >= kClassicPlayerSlots) {
        return;
    }
    // Two bits for each slot, slot 0 lowest. The word 0x24 (binary 10 01 00) sets slot 0 to 0,
    // slot 1 to 1, slot 2 to 2 and the rest to 0. Every entry is rewritten, so the sender must put
    // its whole row in the word, not just a change.
    for (int other = 0; other < kClassicPlayerSlots; ++other) {
        *player_alliance_entry(player, other) = static_cast<uint8_t>(word >> (2 * other) & 3);
    }
    // The refreshes follow the loop so that they see the complete new row.
    refresh_alliance_view();
    refresh_unit_targets(player);
    if (player == local_player_slot && chat_recipient_choice() == 9) {
        recompute_ally_recipients();
    }
}

void run_shared_vision(const uint8_t* command, int) {
    const int      player = acting_player();
    const uint16_t mask   = read_u16(command + 1);
    if (player < 0 || player >= kMaxPlayerSlots) {
        return;
    }
    // All slots are tested before anything is written: one forbidden slot drops the whole command.
    // Only set bits are tested, so taking vision away needs no permission.
    for (int p = 0; p < 8; ++p) {
        if ((mask >> p & 1) != 0 && !alliance_change_allowed(player, p)) {
            return;
        }
    }
    // The low eight bits are replaced, the higher ones kept, and the player's own bit is always
    // added below 32. Player 1 sending mask 0x05 ends with a low byte of 0x07.
    uint32_t* vision = player_vision_entry(player);
    if (vision == nullptr) {
        return;
    }
    // The word holds slots 0..31: a player above them keeps its own vision in the extension, and its
    // number taken mod 32 would give it another player's sight.
    *vision = (*vision & ~0xFFu) | (mask & 0xFFu) | (player < 32 ? 1u << player : 0u);
}

void run_cheat_flags(const uint8_t* command, int) {
    if (!cheats_allowed()) {
        return;
    }
    apply_cheat_flags(read_u32(command + 1), acting_name().c_str());
}

void run_hotkey(const uint8_t* command, int) {
    const uint8_t action = command[1];
    const uint8_t group  = command[2];
    // Groups run from 0 to 17. Actions 0 and 2 both assign and differ only in the flag they pass;
    // an unknown action does nothing.
    if (group >= 18) {
        return;
    }
    switch (action) {
        case 0:
            assign_hotkey_group_command(group, true);
            break;
        case 1:
            recall_hotkey_group_command(group);
            break;
        case 2:
            assign_hotkey_group_command(group, false);
            break;
        default:
            break;
    }
}

void run_network_status(const uint8_t* command, int) {
    if (acting_seat == local_seat || !network_player_active(acting_network_id)) {
        return;
    }
    // Two opcodes share this handler: 0x38 sets the status bit, 0x39 clears it. The local seat's
    // own command was already turned away above.
    set_network_player_status_bit(acting_network_id, 2, command[0] == 0x38);
}

// Gives 0x3A and 0x3B a handler without effect, so that the lookup does not answer null for them
// as it does for an unknown opcode.
void run_nothing(const uint8_t*, int) {}

void run_replay_speed(const uint8_t* command, int) {
    if (!replay_playing) {
        return;
    }
    // Byte 1 is a flag, and the two words follow at bytes 2 and 6.
    set_replay_game_speed(read_u32(command + 2), read_u32(command + 6), command[1] != 0);
}

void run_player_left(const uint8_t* command, int) {
    // Acts only while a replay plays; in a live game the command is ignored here.
    if (!replay_playing) {
        return;
    }
    handle_player_left(-1, acting_seat, command[1]);
}

void run_minimap_ping(const uint8_t* command, int) {
    const uint16_t x = read_u16(command + 1);
    const uint16_t y = read_u16(command + 3);
    // The coordinates are map pixels, and the map's width and height are themselves already
    // outside.
    if (x >= map_size.width_pixels || y >= map_size.height_pixels) {
        return;
    }
    const int player = acting_player();
    // The sender's entry towards the local player decides, not the reverse: a ping shows only from
    // a player whose entry for the local one is not 0.
    if (*player_alliance_entry(player, local_player_slot) == 0) {
        return;
    }
    add_minimap_ping(x, y, player == local_player_slot ? kPingOwnKind : kPingOtherKind);
}

}  // namespace

// Null means that the opcode has no handler here, so the caller has to test the result before
// calling it.
CommandHandler control_command_handler(uint8_t opcode) {
    switch (opcode) {
        case kCmdSaveGame:
            return run_save;
        case kCmdLoadGame:
            return run_load;
        case kCmdRestart:
            return run_restart;
        case kCmdGameSpeed:
            return run_speed;
        case kCmdPause:
            return run_pause;
        case kCmdResume:
            return run_resume;
        case kCmdAlliance:
            return run_alliance;
        case kCmdSharedVision:
            return run_shared_vision;
        case kCmdCheatFlags:
            return run_cheat_flags;
        case kCmdHotkey:
            return run_hotkey;
        case 0x38:
        case 0x39:
            return run_network_status;
        case 0x3A:
        case 0x3B:
            return run_nothing;
        case kCmdReplaySpeed:
            return run_replay_speed;
        case kCmdPlayerLeft:
            return run_player_left;
        case kCmdMinimapPing:
            return run_minimap_ping;
        case kCmdScrollEnded:
            return run_scroll_ended;
        case kCmdToolAct:
            return run_tool_act_piece;
        default:
            return nullptr;
    }
}

bool is_invalid_file_name(const char* name) {
    // Null is tested first because strlen cannot take it. The length passed on includes the
    // terminator.
    return name == nullptr || is_invalid_file_name(name, std::strlen(name) + 1, false);
}
