/*
 * Checks each network request and hands it to one of two providers: the local-network one whenever
 * it is active, otherwise the single machine, where the only player sits in slot 0. A provider is
 * chosen with netapi_init_provider, then a game is created or joined, and only then do turns,
 * messages and player queries work. Failures found here set the last error and return false, while
 * the local-network provider's own answers are passed on as they come. Many entries reset their
 * outputs before the checks, so a failed call leaves neutral values behind.
 */
#include "net/netapi.h"

#include <cstring>

#include "net/net_lan_provider.h"
#include "net/net_local_provider.h"
#include "port/base/port_error.h"
#include "port/base/port_string.h"

namespace {

inline constexpr uint32_t kEventKinds = 8;

NetEventHandler event_handlers[kEventKinds] = {};

// Always answers false, so a caller can set the code and leave in a single return statement.
bool fail(uint32_t code) {
    kovel_set_last_error(code);
    return false;
}

bool empty_text(const char* text) {
    return text == nullptr || text[0] == 0;
}

// Either provider: the local-network one when it is active, else the single machine when selected.
bool any_provider() {
    return lan_provider_active() || local_provider_selected();
}

bool provider_in_game() {
    // With the local network inactive this asks the single machine even if it is not selected.
    // Callers therefore test any_provider first, or a missing provider could not be told from a
    // missing game.
    return lan_provider_active() ? lan_in_game() : local_provider_in_game();
}

// The common checks of the entries that need a game: a provider, then an own slot.
bool in_game_or_fail() {
    if (!any_provider()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    if (!provider_in_game()) {
        return fail(KOVEL_ERROR_NOT_IN_GAME);
    }
    return true;
}

}  // namespace

bool netapi_init_provider(uint32_t code, const void*, const void*, const void*) {
    // The provider in use is shut down before the code is looked at, so an unknown code leaves
    // none selected rather than the former one.
    if (lan_provider_active()) {
        lan_stop_provider();
    }
    local_provider_select(false);
    if (code == kProviderSingleMachine) {
        local_provider_select(true);
        return true;
    }
    local_provider_clear_game();
    if (code == kProviderLocalNetwork) {
        return lan_start_provider();
    }
    return fail(ERROR_BAD_PROVIDER);
}

bool netapi_reset() {
    // Succeeds with no provider running too, so it can be called at any time and repeatedly.
    if (lan_provider_active()) {
        lan_stop_provider();
    }
    local_provider_clear_game();
    local_provider_select(false);
    return true;
}

bool netapi_caps(NetCaps* caps) {
    // The caller must fill in the size before the call; a record of another layout is refused
    // before anything is written to it.
    if (caps == nullptr || caps->size != kNetCapsSize) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!any_provider()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    if (lan_provider_active()) {
        lan_caps(caps);
    } else {
        local_provider_caps(caps);
    }
    return true;
}

bool netapi_enum_providers(const uint32_t* size, NetProviderCallback callback) {
    // The size is optional: a null pointer skips the test, while a given size must match.
    if (callback == nullptr || (size != nullptr && *size != kNetCapsSize)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // The record lives only for the length of the call, so a callback that wants the figures later
    // must copy them. The single machine is not announced here, though netapi_init_provider
    // accepts its code.
    const NetCaps caps{kNetCapsSize, 0, 496, 16, 8, 3145728, 0, 30, 2};
    callback(kProviderLocalNetwork, "Local Area Network",
             "Play with others on this network: one hosts, the others join.", &caps);
    return true;
}

bool netapi_enum_devices(NetDeviceCallback callback) {
    if (callback == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // The callback is required but never called: success with no callback means that there are no
    // devices to list.
    return any_provider() ? true : fail(ERROR_BAD_PROVIDER);
}

bool netapi_enum_games(uint32_t, uint32_t, NetGameCallback callback, uint32_t* count) {
    if (callback == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (lan_provider_active()) {
        return lan_enum_games(callback, count);
    }
    // One machine has no games to list, so the count becomes 0 and the callback is not called. The
    // count is cleared even when the call then fails for want of a provider.
    if (count != nullptr) {
        *count = 0;
    }
    return local_provider_selected() ? true : fail(ERROR_BAD_PROVIDER);
}

bool netapi_create_game(const char* name, const char* password, const char* stats, uint32_t mode,
                        const void* data, uint32_t length, uint32_t max_players, const char* player_name,
                        const char* player_description, uint32_t* own_slot) {
    // The two zeros fill parameters that the longer form ignores.
    return netapi_create_game_ex(name, password, stats, mode, 0, 0, data, length, max_players, player_name,
                                 player_description, own_slot);
}

bool netapi_create_game_ex(const char* name, const char* password, const char* stats, uint32_t mode, uint32_t,
                           uint32_t, const void* data, uint32_t length, uint32_t max_players,
                           const char* player_name, const char* player_description, uint32_t* own_slot) {
    // Set before the checks, so a caller that looks only at the slot also sees the failure.
    if (own_slot != nullptr) {
        *own_slot = kNoNetSlot;
    }
    // The order of the checks decides the code. An empty game name without a provider gives
    // ERROR_INVALID_PARAMETER; a good game name with an empty player name and no provider gives
    // ERROR_BAD_PROVIDER.
    if (empty_text(name) || max_players == 0 || own_slot == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!any_provider()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    if (empty_text(player_name)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (lan_provider_active()) {
        return lan_create_game(name, password, stats, mode, data, length, max_players, player_name,
                               player_description, own_slot);
    }
    // The creator takes slot 0, the one slot that the player queries accept on a single machine.
    local_provider_create(name, password, stats, mode, data, length, max_players, player_name,
                          player_description);
    *own_slot = 0;
    return true;
}

bool netapi_join_game(uint32_t game_id, uint32_t, const char* password, const char* player_name,
                      const char* player_description, uint32_t* own_slot) {
    if (own_slot == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    *own_slot = kNoNetSlot;
    if (!any_provider()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    // A missing provider is reported ahead of an empty player name, as when creating a game.
    if (empty_text(player_name)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (lan_provider_active()) {
        return lan_join_game(game_id, password, player_name, player_description, own_slot);
    }
    // There is nothing to join on one machine; the failure sets no code of its own.
    local_provider_clear_game();
    return false;
}

bool netapi_game_info(int kind, void* buffer, uint32_t size, uint32_t* length) {
    // The whole buffer is zeroed first, so the bytes after a short value are zero and a failed
    // call leaves no old contents.
    if (buffer != nullptr) {
        std::memset(buffer, 0, size);
    }
    if (length != nullptr) {
        *length = 0;
    }
    if (!in_game_or_fail()) {
        return false;
    }
    const void* data  = nullptr;
    uint32_t    full  = 0;
    bool        text  = false;
    const bool  known = lan_provider_active() ? lan_game_info(kind, &data, &full, &text)
                                              : local_provider_game_info(kind, &data, &full, &text);
    if (!known) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // A null buffer asks only for the size: the length is then the full one, whatever size was
    // passed.
    if (buffer == nullptr) {
        if (length != nullptr) {
            *length = full;
        }
        return true;
    }
    // A value that is too long is cut without an error. With 12 bytes available and a size of 8, 8
    // are copied and the length reads 8; for a text the last of them then becomes the closing
    // zero, leaving 7 characters.
    const uint32_t copied = full < size ? full : size;
    // Skipped for zero bytes, because memcpy must not be given a null pointer even for an empty
    // copy.
    if (copied > 0) {
        std::memcpy(buffer, data, copied);
    }
    // The size test keeps size - 1 from wrapping around when the buffer has no room at all.
    if (text && size > 0) {
        static_cast<char*>(buffer)[size - 1] = 0;
    }
    if (length != nullptr) {
        *length = copied;
    }
    return true;
}

bool netapi_player_info(int32_t* lowest, int32_t* highest, uint32_t* count) {
    // Each output is optional. After a failure they read -1, -1 and 0, which cannot be mistaken
    // for the single machine's 0, 0 and 1.
    if (lowest != nullptr) {
        *lowest = -1;
    }
    if (highest != nullptr) {
        *highest = -1;
    }
    if (count != nullptr) {
        *count = 0;
    }
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        lan_player_info(lowest, highest, count);
        return true;
    }
    if (lowest != nullptr) {
        *lowest = 0;
    }
    if (highest != nullptr) {
        *highest = 0;
    }
    if (count != nullptr) {
        *count = 1;
    }
    return true;
}

bool netapi_player_caps(uint32_t slot, NetCaps* caps) {
    if (caps == nullptr || caps->size != kNetCapsSize) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        return lan_player_caps(slot, caps);
    }
    // Slot 0 is the only player on one machine, and its capabilities are those of the provider
    // itself.
    if (slot != 0) {
        return fail(KOVEL_ERROR_INVALID_PLAYER);
    }
    local_provider_caps(caps);
    return true;
}

bool netapi_player_name(uint32_t slot, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Written as soon as the buffer is known to hold a byte, so every later failure leaves an
    // empty text.
    buffer[0] = 0;
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        const char* name = lan_player_name(slot);
        // The local-network provider answers null for a slot without a player, which becomes an
        // error code here.
        if (name == nullptr) {
            return fail(KOVEL_ERROR_INVALID_PLAYER);
        }
        kovel_str_copy(buffer, name, size);
        return true;
    }
    if (slot != 0) {
        return fail(KOVEL_ERROR_INVALID_PLAYER);
    }
    kovel_str_copy(buffer, local_provider_player_name(), size);
    return true;
}

bool netapi_player_names(const char* names[kNetSlots]) {
    // Answers true even for a null array or outside a game, so the result says nothing about
    // whether names were filled in.
    if (names != nullptr) {
        if (lan_provider_active()) {
            lan_player_names(names);
        } else {
            local_provider_names(names);
        }
    }
    return true;
}

bool netapi_turns_in_transit(uint32_t* count) {
    if (count == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    *count = 0;
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        return lan_turns_in_transit(count);
    }
    *count = local_provider_turns_in_transit();
    return true;
}

bool netapi_send_turn(const void* bytes, uint32_t length) {
    // An empty turn is refused before the provider is asked, so a player with nothing to do must
    // still send at least one byte.
    if (bytes == nullptr || length == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        return lan_send_turn(bytes, length);
    }
    local_provider_send_turn(bytes, length);
    return true;
}

bool netapi_receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                          uint32_t* flags) {
    if (count == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Whichever arrays were given are cleared from 0 to count - 1 before a missing one is refused.
    // With a count of 8 and no flags, the buffers and lengths are still reset.
    for (uint32_t i = 0; i < count; ++i) {
        if (buffers != nullptr) {
            buffers[i] = nullptr;
        }
        if (lengths != nullptr) {
            lengths[i] = 0;
        }
        if (flags != nullptr) {
            flags[i] = 0;
        }
    }
    if (buffers == nullptr || lengths == nullptr || flags == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        return lan_receive_turns(first, count, buffers, lengths, flags);
    }
    if (!local_provider_receive_turns(first, count, buffers, lengths, flags)) {
        // The separate code lets a caller tell that nothing has arrived yet from not being in a
        // game.
        return fail(KOVEL_ERROR_NO_MESSAGES_WAITING);
    }
    return true;
}

bool netapi_send_message(int32_t target, const void* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        return lan_send_message(target, bytes, length);
    }
    // Target -2 succeeds without queueing anything.
    if (target == -2) {
        return true;  // nobody else is there
    }
    // On one machine both -1 and 0 reach the player itself; a target such as 3 names nobody and
    // fails.
    if (target != -1 && target != 0) {
        return fail(KOVEL_ERROR_INVALID_PLAYER);
    }
    local_provider_send_message(bytes, length);
    return true;
}

bool netapi_receive_message(uint32_t* sender, const uint8_t** data, uint32_t* length) {
    if (sender != nullptr) {
        *sender = kNoNetSlot;
    }
    if (data != nullptr) {
        *data = nullptr;
    }
    if (length != nullptr) {
        *length = 0;
    }
    // The sender is optional, but a message cannot be handed over without both its data and its
    // length.
    if (data == nullptr || length == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!in_game_or_fail()) {
        return false;
    }
    if (lan_provider_active()) {
        return lan_receive_message(sender, data, length);
    }
    if (!local_provider_receive_message(data, length)) {
        return fail(KOVEL_ERROR_NO_MESSAGES_WAITING);
    }
    // On one machine the message can only have come from the player itself, in slot 0.
    if (sender != nullptr) {
        *sender = 0;
    }
    return true;
}

bool netapi_set_game_mode(uint32_t mode, bool clear_password) {
    // The checks are spelled out because a missing provider gives ERROR_INVALID_PARAMETER here,
    // not the code in_game_or_fail sets.
    if (!any_provider()) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!provider_in_game()) {
        return fail(KOVEL_ERROR_NOT_IN_GAME);
    }
    if (lan_provider_active()) {
        return lan_set_game_mode(mode, clear_password);
    }
    // On one machine only the creator of the game may change its mode.
    if (!local_provider_is_creator()) {
        return fail(ERROR_NOT_OWNER);
    }
    local_provider_set_mode(mode, clear_password);
    return true;
}

bool netapi_remove_player(uint32_t slot, uint32_t reason) {
    if (!any_provider()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    // Outside a single-machine game there is no own slot, hence the marker value instead of 0.
    const uint32_t own = lan_provider_active() ? lan_own_slot() : (local_provider_in_game() ? 0 : kNoNetSlot);
    // A player cannot remove itself this way. On one machine slot 0 gives ERROR_INVALID_PARAMETER
    // and slot 3 KOVEL_ERROR_INVALID_PLAYER; 255 is refused even outside a game.
    if (slot == 255 || (provider_in_game() && slot == own)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!provider_in_game()) {
        return fail(KOVEL_ERROR_NOT_IN_GAME);
    }
    if (lan_provider_active()) {
        return lan_remove_player(slot, reason);
    }
    return fail(KOVEL_ERROR_INVALID_PLAYER);
}

bool netapi_drop_player(uint32_t reason) {
    if (!in_game_or_fail()) {
        return false;
    }
    // One machine has nobody to drop, so the call succeeds without doing anything.
    return lan_provider_active() ? lan_drop_players(reason) : true;
}

bool netapi_leave_game(uint32_t reason) {
    if (!any_provider()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    // Being in a game is not required here. On one machine the game is cleared but the provider
    // stays selected, so another can be created without choosing it again.
    if (lan_provider_active()) {
        return lan_leave_game(reason);
    }
    local_provider_clear_game();
    return true;
}

bool netapi_register_event(uint32_t kind, NetEventHandler handler) {
    // Because null is refused, a handler can be replaced through this call but not taken away.
    if (handler == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (lan_provider_active()) {
        return lan_register_event(kind, handler);
    }
    // The single-machine provider raises no events; the table is kept for the provider that does.
    if (kind < kEventKinds) {
        event_handlers[kind] = handler;
    }
    return true;
}

uint32_t netapi_provider_code() {
    // The single machine's code is also the answer when no provider is selected, so this does not
    // show whether there is one.
    return lan_provider_active() ? kProviderLocalNetwork : kProviderSingleMachine;
}

bool net_api_unsupported_call(const void* argument) {
    // Fails either way; the argument only decides which code is set.
    return fail(argument != nullptr ? ERROR_BAD_PROVIDER : ERROR_INVALID_PARAMETER);
}

bool netapi_text_query(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    kovel_set_last_error(ERROR_BAD_PROVIDER);
    return true;
}

bool netapi_connect_device(const char*) {
    // The answer is false in any case. With a provider present no code is set, so the last error
    // keeps its earlier value.
    if (!any_provider()) {
        kovel_set_last_error(ERROR_BAD_PROVIDER);
    }
    return false;
}

bool netapi_upgrade_state(uint32_t* record) {
    if (record == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Only the first word is written, and the false that follows comes without an error code.
    record[0] = 0;
    return false;
}

bool netapi_report_results(const uint32_t* results, uint32_t count) {
    if (results == nullptr || count == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // The results are checked for presence but not read; having a provider is enough for success.
    return any_provider() ? true : fail(ERROR_BAD_PROVIDER);
}

bool netapi_server_command(const char* text) {
    // Null is tested before the first character is read. A text starting with a slash gives
    // ERROR_BAD_PROVIDER, anything else ERROR_INVALID_PARAMETER.
    return fail(text != nullptr && text[0] == '/' ? ERROR_BAD_PROVIDER : ERROR_INVALID_PARAMETER);
}

bool netapi_send_server_text(const char* text) {
    if (empty_text(text)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!any_provider()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    if (!provider_in_game()) {
        return fail(KOVEL_ERROR_NOT_IN_GAME);
    }
    // Even in a game the text goes nowhere and the answer is false, with the last error left as it
    // was.
    return false;
}
