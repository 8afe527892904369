/*
 * Loops the local player's own turns and messages back to it, so a game runs with no network at
 * all. Sending copies the bytes into a queue under the next 16-bit number, and receiving hands out
 * the front entry once its number equals the receive counter. Everything lives in one shared state
 * object, which also owns the buffers last handed out, so those pointers end with a later receive
 * or a clear. The counters and both queues can be written to a byte image and read back.
 */
#include "net/net_local_provider.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>

#include "net/GameCommand.h"
#include "port/base/port_string.h"

namespace {

inline constexpr uint32_t kTextRoom       = 128;
inline constexpr uint32_t kTurnTail       = 2048;  // zero bytes behind every returned turn
inline constexpr uint32_t kModePassword   = 1;
inline constexpr uint32_t kModeFewPlayers = 2;
inline constexpr uint32_t kModeCreated    = 4;
// Doubles as the mark for being in no game: local_provider_in_game tests own_slot against it.
inline constexpr uint8_t  kNoSlot         = 255;
// The size of an image with both queues empty: four counters and two queue counts, 4 bytes each.
inline constexpr size_t   kSnapshotHead   = 24;

struct QueueEntry {
    uint16_t             sequence;
    std::vector<uint8_t> bytes;
};

struct ProviderState {
    bool                    selected            = false;
    uint8_t                 own_slot            = kNoSlot;
    bool                    creator             = false;
    char                    name[kTextRoom]     = {};
    char                    password[kTextRoom] = {};
    char                    stats[kTextRoom]    = {};
    uint32_t                mode                = 0;
    uint32_t                max_players         = 0;
    std::vector<uint8_t>    data;
    char                    player_name[kTextRoom]      = {};
    char                    player_desc[kTextRoom]      = {};
    char                    names[kNetSlots][kTextRoom] = {};
    int                     name_count                  = 0;
    uint16_t                turns_sent                  = 0;
    uint16_t                turns_received              = 0;
    uint16_t                messages_sent               = 0;
    uint16_t                messages_received           = 0;
    std::deque<QueueEntry>  turns;
    std::deque<QueueEntry>  messages;
    // Owns the bytes of the turn last received, since the caller gets only a pointer to them.
    std::vector<QueueEntry> returned_turns;
    std::vector<uint8_t>    returned_message;
};

ProviderState state;

// Passes kTextRoom as the room, so the target must be an array of that size. Null is copied as
// empty text.
void copy_text(char* to, const char* from) {
    kovel_str_copy(to, from != nullptr ? from : "", kTextRoom);
}

// Frees the returned buffers too, so pointers from earlier receives must not be used afterwards.
void clear_queues() {
    state.turns.clear();
    state.messages.clear();
    state.returned_turns.clear();
    state.returned_message.clear();
    state.turns_sent = state.turns_received = state.messages_sent = state.messages_received = 0;
}

// The sequence is behind the counter: a 16-bit difference, so the counters wrap without effect.
bool behind(uint16_t sequence, uint16_t counter) {
    // Sequence 65535 against counter 2 gives 65533, which is -3 as a signed value and so behind; 2
    // against 65535 gives 3, which is ahead. This holds while the two are less than 32768 apart.
    return static_cast<int16_t>(static_cast<uint16_t>(sequence - counter)) < 0;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Writes the entry count, then for each entry its sequence, its size and its bytes. restore_queue
// reads the same layout, so the two must change together.
void save_queue(std::vector<uint8_t>& out, const std::deque<QueueEntry>& queue) {
    put32(out, static_cast<uint32_t>(queue.size()));
    for (const QueueEntry& e : queue) {
        put32(out, e.sequence);
        put32(out, static_cast<uint32_t>(e.bytes.size()));
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
}

// Refills one queue from the image; returns the offset behind what was read.
size_t restore_queue(const std::vector<uint8_t>& in, size_t at, std::deque<QueueEntry>& queue) {
    queue.clear();
    // Needs an offset no larger than the image, or the unsigned difference wraps. A cut image
    // keeps the entries already read whole, and returning the end leaves the next queue empty.
    if (in.size() - at < 4) {
        return in.size();
    }
    const uint32_t count = get32(in.data() + at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (in.size() - at < 8) {
            return in.size();
        }
        const uint32_t size = get32(in.data() + at + 4);
        // The size is compared with what remains instead of being added to the offset, so a huge
        // value cannot overflow the sum.
        if (size > in.size() - at - 8) {
            return in.size();
        }
        QueueEntry e{static_cast<uint16_t>(get32(in.data() + at)),
                     std::vector<uint8_t>(in.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                          in.begin() + static_cast<std::ptrdiff_t>(at + 8 + size))};
        queue.push_back(std::move(e));
        // An entry at offset 20 with 5 bytes has them at 28, and the next entry starts at 33.
        at += 8 + size;
    }
    return at;
}

}  // namespace

bool local_provider_selected() {
    return state.selected;
}

void local_provider_select(bool selected) {
    state.selected = selected;
}

bool local_provider_in_game() {
    return state.own_slot != kNoSlot;
}

// The provider's selection and the player's name and description survive this.
void local_provider_clear_game() {
    state.own_slot    = kNoSlot;
    state.creator     = false;
    state.name[0]     = 0;
    state.password[0] = 0;
    state.stats[0]    = 0;
    state.mode        = 0;
    state.max_players = 0;
    state.data.clear();
    state.name_count = 0;
    clear_queues();
}

void local_provider_create(const char* name, const char* password, const char* stats, uint32_t mode,
                           const void* data, uint32_t length, uint32_t max_players, const char* player_name,
                           const char* player_description) {
    if (local_provider_in_game()) {
        local_provider_clear_game();
    }
    clear_queues();
    state.player_name[0] = 0;
    state.player_desc[0] = 0;
    state.creator        = false;
    state.max_players    = max_players;
    copy_text(state.name, name);
    copy_text(state.stats, stats);
    copy_text(state.password, password);
    // Reads the stored password, so it must follow that copy. A password and one player on mode 0
    // give 1 | 2 = 3, and the created bit below makes it 7.
    state.mode =
        mode | (state.password[0] != 0 ? kModePassword : 0) | (max_players < 2 ? kModeFewPlayers : 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Null data gives an empty block whatever the length says.
    state.data.assign(bytes, bytes != nullptr ? bytes + length : bytes);
    state.own_slot = 0;
    copy_text(state.player_name, player_name);
    copy_text(state.player_desc, player_description);
    state.creator    = true;
    state.name_count = 1;
    copy_text(state.names[0], player_name);
    state.mode |= kModeCreated;
}

void local_provider_caps(NetCaps* caps) {
    *caps = NetCaps{kNetCapsSize, 0, 496, 16, 1, 3145728, 0, 30, 0};
}

bool local_provider_is_creator() {
    return state.creator;
}

bool local_provider_game_info(int kind, const void** data, uint32_t* size, bool* text) {
    const NetGameFields game{state.name,        state.password,    state.stats,
                             &state.mode,       state.data.data(), static_cast<uint32_t>(state.data.size()),
                             &state.max_players};
    return game_info_field(game, kind, data, size, text);
}

// Replaces the whole mode, so the caller must pass along any bit it wants kept. Mode 5 with
// clear_password becomes 4.
void local_provider_set_mode(uint32_t mode, bool clear_password) {
    if (clear_password) {
        state.password[0] = 0;
        mode &= ~kModePassword;
    }
    state.mode = mode;
}

const char* local_provider_player_name() {
    return state.player_name;
}

// Fills only the first name_count entries and leaves the rest of the caller's array untouched.
int local_provider_names(const char* names[kNetSlots]) {
    for (int i = 0; i < state.name_count; ++i) {
        names[i] = state.names[i];
    }
    return state.name_count;
}

uint16_t local_provider_turns_in_transit() {
    // Cut to 16 bits, the count survives a wrap: 2 sent and 65534 received gives 4.
    return static_cast<uint16_t>(state.turns_sent - state.turns_received);
}

void local_provider_send_turn(const void* bytes, uint32_t length) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    state.turns.push_back({state.turns_sent++, std::vector<uint8_t>(b, b + length)});
}

// Flags are written for every slot asked for, even when the answer is false, but a buffer and
// length only for the own slot on success. A false answer leaves the counter alone, so the same
// turn can be asked for again.
bool local_provider_receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                                  uint32_t* flags) {
    state.returned_turns.clear();
    while (!state.turns.empty() && behind(state.turns.front().sequence, state.turns_received)) {
        state.turns.pop_front();
    }
    // A front entry numbered ahead of the counter stays queued and counts as not here.
    const bool here = !state.turns.empty() && state.turns.front().sequence == state.turns_received;
    bool       all  = true;
    int        own  = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t slot = first + i;
        if (slot != state.own_slot) {
            flags[i] = 0;
            continue;
        }
        own      = static_cast<int>(i);
        flags[i] = here ? kNetPlayerActive | kNetPlayerTurn | kNetPlayerResponsive
                        : kNetPlayerActive | kNetPlayerResponsive;
        all      = all && here;
    }
    // Also false when the own slot lies outside the range, as with slot 0 and first 1.
    if (!all || own < 0) {
        return false;
    }
    state.returned_turns.push_back(std::move(state.turns.front()));
    state.turns.pop_front();
    std::vector<uint8_t>& bytes = state.returned_turns.back().bytes;
    // Taken before the zero tail is added, so the reported length excludes it. The data pointer is
    // read after the resize, which may move the bytes.
    const auto            size  = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + kTurnTail, 0);
    buffers[own] = bytes.data();
    lengths[own] = size;
    ++state.turns_received;
    return true;
}

void local_provider_send_message(const void* bytes, uint32_t length) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    state.messages.push_back({state.messages_sent++, std::vector<uint8_t>(b, b + length)});
}

bool local_provider_receive_message(const uint8_t** data, uint32_t* length) {
    if (state.messages.empty() || state.messages.front().sequence != state.messages_received) {
        return false;
    }
    // Replaces the previous message's buffer, so its pointer ends here; a call that returns false
    // leaves it intact.
    state.returned_message = std::move(state.messages.front().bytes);
    state.messages.pop_front();
    ++state.messages_received;
    *data   = state.returned_message.data();
    *length = static_cast<uint32_t>(state.returned_message.size());
    return true;
}

// Holds only what still waits in the queues; buffers already handed out are not part of the image.
void local_provider_save(std::vector<uint8_t>& out) {
    out.clear();
    put32(out, state.turns_sent);
    put32(out, state.turns_received);
    put32(out, state.messages_sent);
    put32(out, state.messages_received);
    save_queue(out, state.turns);
    save_queue(out, state.messages);
}

void local_provider_restore(const std::vector<uint8_t>& in, bool seeking) {
    // An image too short for its head changes nothing.
    if (in.size() < kSnapshotHead) {
        return;
    }
    state.turns_sent        = static_cast<uint16_t>(get32(in.data()));
    state.turns_received    = static_cast<uint16_t>(get32(in.data() + 4));
    state.messages_sent     = static_cast<uint16_t>(get32(in.data() + 8));
    state.messages_received = static_cast<uint16_t>(get32(in.data() + 12));
    const size_t at         = restore_queue(in, 16, state.turns);
    restore_queue(in, at, state.messages);
    if (!seeking) {
        return;
    }
    // When seeking, waiting turns lose all but their sync commands, while their sequence numbers
    // and the messages stay as restored.
    for (QueueEntry& e : state.turns) {
        const int kept = keep_sync_commands(e.bytes.data(), static_cast<int>(e.bytes.size()));
        e.bytes.resize(static_cast<size_t>(kept));
        // A turn left with nothing gets one keep-alive byte, so it is still delivered in its place
        // and never with length zero.
        if (e.bytes.empty()) {
            e.bytes.push_back(kCmdKeepAlive);
        }
    }
}

// Compacts the buffer in place and returns the new length. A 3-byte command that is dropped and a
// 2-byte sync command behind it leave 2 bytes, moved from offset 3 to 0.
int keep_sync_commands(uint8_t* buffer, int length) {
    int at   = 0;
    int kept = 0;
    while (at < length) {
        // Every command by its true length, the named ones by their names: the classic largest size of 33
        // would swallow the sync command behind a short save or load.
        const int size = measure_command(buffer + at, length - at);
        // A command that cannot be measured ends the walk, as the next one's start is unknown; the
        // rest is dropped.
        if (size <= 0) {
            break;
        }
        if (is_sync_command(buffer[at])) {
            // The write position never passes the read position, but the ranges can overlap, hence
            // memmove.
            std::memmove(buffer + kept, buffer + at, static_cast<size_t>(size));
            kept += size;
        }
        at += size;
    }
    return kept;
}
