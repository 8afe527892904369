/*
 * Builds the local player's game commands as byte strings, gathers them in turn_buffer and hands
 * the buffer to send_turn as one turn. A sender fills a Bytes vector and passes it through queue
 * to queue_command, which appends it, sends the waiting buffer first when there is no space, or
 * drops the command. Queueing and flushing call each other: in a started game a flush queues a
 * state check, which comes back through queue_command into the buffer just emptied. Beside that
 * path, the sent list is what selection changes are computed against, and the recall memory pairs
 * up two hotkey presses.
 */
#include "net/TurnBuffer.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/engine_capacities.h"
#include "base/game_flags.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "base/state_regions.h"
#include "net/GameCommand.h"
#include "net/NetTurns.h"
#include "net/StateCheck.h"
#include "net/net_events.h"
#include "net/net_player.h"
#include "net/netapi.h"
#include "platform/clock.h"
#include "port/base/port_log.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"

// Starts empty with the limit at the full room; set_turn_buffer_limit can lower the limit later.
TurnBuffer turn_buffer = {{}, 0, kTurnBufferRoom};

namespace {

const PortLogChannel kNetLog = {"vantrell_net.log", kLogFresh, ""};

inline constexpr int kStateMenus = 4;
// A second press of the same recall key within this time centres the view: the classic double tap.
inline constexpr uint64_t kRecallRepeatMs   = 500;
inline constexpr int      kNoRecall         = 255;
// A full chunk is 3 header bytes plus 60 ids of 4 bytes, 243 bytes in all, so it shares a 512-byte
// turn easily with the 7-byte state check.
inline constexpr int      kChunkIds         = 60;
inline constexpr size_t   kSaveNameChars    = 27;
inline constexpr uint32_t kPositionWordMask = 0xFFFF;

// Packed from the front, with null after the last unit. The extra entry keeps a null behind a list
// that fills the whole room.
CUnit*   sent[kSelectionRoom + 1];
int      recall_group      = kNoRecall;
uint64_t recall_time       = 0;
// A pointer rather than a direct call, so that set_hotkey_recall_clock can replace the time
// source.
uint64_t (*recall_clock)() = &plat::tick_count_ms;

using Bytes = std::vector<uint8_t>;

// Returns false so that a caller can log the reason and report the failure in one return
// statement.
bool dropped(const uint8_t* command, const char* why) {
    log_printf(kNetLog, "command 0x%02X not sent: %s", command[0], why);
    return false;
}

// Does no bounds check: queue_command has to make sure that the bytes fit before it calls this.
void append(const uint8_t* command, size_t length) {
    std::memcpy(turn_buffer.bytes + turn_buffer.fill, command, length);
    turn_buffer.fill += static_cast<int>(length);
}

bool queue(const Bytes& b) {
    return queue_command(b.data(), b.size());
}

// Low byte first, whatever the machine's own byte order: 0x1234 goes out as 34 12. Higher bits of
// the value are cut off.
void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Decides between 16-bit and 32-bit unit ids on the wire. A shift of 0 counts as classic too.
bool classic_ids() {
    return unit_table.id_shift == static_cast<int32_t>(kClassicUnitIdShift) || unit_table.id_shift == 0;
}

// The engine's position rule for an outgoing position: widened through the position shift, cut to a word.
uint32_t position_word(int32_t v) {
    return static_cast<uint32_t>(normalise_coordinate(v)) & kPositionWordMask;
}

void put_position(Bytes& b, int32_t x, int32_t y) {
    put16(b, position_word(x));
    put16(b, position_word(y));
}

void put_unit_id(Bytes& b, UnitId id, bool wide) {
    wide ? put32(b, id) : put16(b, id & 0xFFFF);
}

// Stops at the first null or at the selection maximum, so a gap in the list would hide all units
// behind it.
int sent_count() {
    int n = 0;
    while (n < selection_maximum() && sent[n] != nullptr) {
        ++n;
    }
    return n;
}

bool in_list(CUnit* const* list, int count, const CUnit* unit) {
    return std::find(list, list + count, unit) != list + count;
}

// Rewrites the whole array, so no unit of a longer earlier list stays behind the new one. With a
// count of 0 the units pointer is not read and may be null.
void make_sent_selection(CUnit* const* units, int count) {
    for (int i = 0; i <= kSelectionRoom; ++i) {
        sent[i] = i < count ? units[i] : nullptr;
    }
}

bool send_plain(uint8_t opcode) {
    return queue({opcode});
}

bool send_byte(uint8_t opcode, uint8_t value) {
    return queue({opcode, value});
}

bool send_word(uint8_t opcode, uint32_t value) {
    Bytes b{opcode};
    put16(b, value);
    return queue(b);
}

bool send_long(uint8_t opcode, uint32_t value) {
    Bytes b{opcode};
    put32(b, value);
    return queue(b);
}

// The byte form of an id command for ids up to 255, the word form above.
bool send_id(uint8_t byte_op, uint8_t word_op, int id) {
    return id > 255 ? send_word(word_op, static_cast<uint32_t>(id))
                    : send_byte(byte_op, static_cast<uint8_t>(id));
}

// Layout: opcode, 32-bit value, name, zero byte. A null name is sent as an empty one, and a longer
// name is cut to 27 bytes, so the command is at most 33 bytes long.
bool send_named(uint8_t opcode, uint32_t value, const char* name) {
    Bytes b{opcode};
    put32(b, value);
    const size_t n = std::min(std::strlen(name != nullptr ? name : ""), kSaveNameChars);
    b.insert(b.end(), name, name + n);
    b.push_back(0);
    return queue(b);
}

}  // namespace

bool queue_command(const uint8_t* command, size_t length) {
    // Raised before any check, so listeners also hear of commands that are dropped below, and of
    // the state checks that a flush queues.
    command_queued.raise({command, length});
    if (length == 0 || length > static_cast<size_t>(kLargestCommand)) {
        return dropped(command, "no command of that length");
    }
    // The limit counts the bytes already waiting: with a limit of 512 and 508 bytes filled, a
    // 4-byte command still fits, while a 7-byte one needs a new turn.
    if (turn_buffer.fill + static_cast<int>(length) <= turn_buffer.limit) {
        append(command, length);
        return true;
    }
    // Reached only when the command does not fit: in the menus the buffer is not sent from here to
    // make space, but smaller commands can still be appended.
    if (program_state == kStateMenus) {
        return dropped(command, "the menus are up");
    }
    uint32_t in_transit = 0;
    if (!netapi_turns_in_transit(&in_transit)) {
        const char* text = get_network_text(81);
        raise_game_error(81, text != nullptr ? text : "", "net_mgr", 225, true);
        return dropped(command, "the network reports an error");
    }
    // The provider's turns use up part of the pipe: with a provider_turn_count of 2, 14 turns in
    // transit already refuse the command. The check comes before the flush, so the waiting
    // commands stay in the buffer.
    if (static_cast<int32_t>(in_transit) >= kTurnPipeLimit - provider_turn_count) {
        return dropped(command, "the pipe of turns in flight is full");
    }
    flush_turn_buffer();
    // A command is never split: the room holds the largest command behind a state check.
    append(command, length);
    return true;
}

bool flush_turn_buffer() {
    // Every turn of a running game holds one sync command. The state check queued after each send is it;
    // a turn that does not open with one (one begun before the game started) gets a keep-alive in front,
    // and an empty turn is the keep-alive alone.
    if (turn_buffer.fill == 0 || (game_started == 1 && !is_sync_command(turn_buffer.bytes[0]))) {
        // Source and target overlap by all but one byte, which memmove allows and memcpy does not.
        // For an empty buffer it moves nothing and the keep-alive becomes the only byte.
        std::memmove(turn_buffer.bytes + 1, turn_buffer.bytes, static_cast<size_t>(turn_buffer.fill));
        turn_buffer.bytes[0] = kCmdKeepAlive;
        ++turn_buffer.fill;
    }
    const bool sent_ok = send_turn(turn_buffer.bytes, turn_buffer.fill);
    // Must come before queue_state_check: that call appends at fill, and the check has to land on
    // byte 0, where the next flush looks for a sync command. The buffer is emptied whether or not
    // the send succeeded.
    turn_buffer.fill   = 0;
    if (game_started == 1) {
        queue_state_check();
    }
    return sent_ok;
}

// Discards the waiting commands without sending them; a state check waiting there goes too, and
// the next flush of a started game then puts a keep-alive in front instead.
void empty_turn_buffer() {
    turn_buffer.fill = 0;
}

// Out-of-range limits are pulled into 1 to 512. The limit decides when a command opens a new turn;
// the append after a flush does not test it again.
void set_turn_buffer_limit(int limit) {
    turn_buffer.limit = std::clamp(limit, 1, kTurnBufferRoom);
}

// --- selections

bool send_unit_list_command(const uint32_t* ids, int kind, int n) {
    // Selections above 12 units use chunk commands with 32-bit ids, whatever the id shift says.
    if (selection_maximum() > 12) {
        int  at    = 0;
        bool first = true;
        bool ok    = true;
        // The body runs at least once, so an empty list still goes out as one chunk with a count
        // of 0.
        do {
            const int n_chunk = std::min(kChunkIds, n - at);
            Bytes     b{kCmdSelectChunk, static_cast<uint8_t>(n_chunk)};
            uint8_t   flags = static_cast<uint8_t>(kind);
            // 0x40 marks a chunk that continues an earlier one, 0x80 one that has more behind it.
            // For 130 ids the chunks hold 60, 60 and 10, and add 0x80, 0xC0 and 0x40 to the kind.
            flags |= first ? 0 : 0x40;
            flags |= at + n_chunk < n ? 0x80 : 0;
            b.push_back(flags);
            for (int i = 0; i < n_chunk; ++i) {
                put32(b, ids[at + i]);
            }
            // Queue stands before ok, so later chunks are still tried after one was dropped, and
            // one failure makes the result false.
            ok = queue(b) && ok;
            at += n_chunk;
            first = false;
        } while (at < n);
        return ok;
    }
    // Here the kind is the opcode itself, and its top bit tells the reader that 4-byte ids follow
    // instead of 2-byte ones.
    const bool wide = !classic_ids();
    Bytes      b{static_cast<uint8_t>(wide ? kind | 0x80 : kind), static_cast<uint8_t>(n)};
    for (int i = 0; i < n; ++i) {
        put_unit_id(b, ids[i], wide);
    }
    return queue(b);
}

// Compares the new list with the sent one by unit pointer, then sends either the differences or
// the whole list. An unchanged, non-empty list sends nothing and answers true.
bool send_selection_change(int count, CUnit* const* units) {
    forget_hotkey_recall();
    const int           old = sent_count();
    std::vector<UnitId> added;
    std::vector<UnitId> removed;
    for (int i = 0; i < count; ++i) {
        if (!in_list(sent, old, units[i]) && unit_seen_by_local_viewer(units[i])) {
            added.push_back(unit_to_id(units[i]));
        }
    }
    for (int i = 0; i < old; ++i) {
        if (!in_list(units, count, sent[i])) {
            removed.push_back(unit_to_id(sent[i]));
        }
    }
    // Both difference lists must be complete by now, since this overwrites the old list they are
    // taken from.
    make_sent_selection(units, count);
    // From A, B, C to A, B, D there is 1 removal and 1 addition; 2 is below 3, so the differences
    // go out. From A to B the 2 changes are not below 1, so the whole list goes. An empty new list
    // always takes the whole-list path.
    if (static_cast<int>(removed.size() + added.size()) < count) {
        bool ok = true;
        if (!removed.empty()) {
            // Removals go first, so the selection never grows past the larger of the old and new
            // lists on the way.
            ok = send_unit_list_command(removed.data(), kCmdSelectRemove, static_cast<int>(removed.size()));
        }
        if (!added.empty()) {
            ok = send_unit_list_command(added.data(), kCmdSelectAdd, static_cast<int>(added.size())) && ok;
        }
        return ok;
    }
    std::vector<UnitId> all;
    for (int i = count - 1; i >= 0; --i) {
        all.push_back(unit_to_id(units[i]));
    }
    return send_unit_list_command(all.data(), kCmdSelect, static_cast<int>(all.size()));
}

// Only a recall touches the sent selection and the double-press memory; other actions end a pair
// that was begun. Without units, a recall leaves the sent selection empty.
bool send_cmd_hotkey(int action, int group, CUnit* const* units, int count) {
    const bool ok = queue({kCmdHotkey, static_cast<uint8_t>(action), static_cast<uint8_t>(group)});
    if (action != 1) {
        forget_hotkey_recall();
        return ok;
    }
    make_sent_selection(units, units != nullptr ? std::clamp(count, 0, selection_maximum()) : 0);
    const uint64_t now = recall_clock();
    // Recalls of one group at 1000 and 1400 ms are 400 ms apart and centre the view; exactly 500
    // ms apart they do not. The memory is cleared after centring, so a third quick press starts a
    // new pair.
    if (group == recall_group && now - recall_time < kRecallRepeatMs) {
        center_view_on_group(group);
        forget_hotkey_recall();
    } else {
        recall_group = group;
        recall_time  = now;
    }
    return ok;
}

// --- orders

void set_hotkey_recall_clock(uint64_t (*clock)()) {
    recall_clock = clock != nullptr ? clock : &plat::tick_count_ms;
}

// A null target is sent as id 0. The command takes 10 bytes with classic ids and 12 with wide
// ones.
bool send_cmd_right_click(int32_t x, int32_t y, const CUnit* target, int unit_type, bool queued) {
    const UnitId id   = target != nullptr ? unit_to_id(target) : 0;
    const bool   wide = !classic_ids();
    Bytes        b{wide ? kCmdWideRightClick : kCmdRightClick};
    put_position(b, x, y);
    put_unit_id(b, id, wide);
    put16(b, static_cast<uint32_t>(unit_type));
    b.push_back(queued ? 1 : 0);
    return queue(b);
}

bool send_cmd_targeted_order(int32_t x, int32_t y, const CUnit* target, int unit_type, int order,
                             bool queued) {
    const UnitId  id     = target != nullptr ? unit_to_id(target) : 0;
    // An order above 255 takes the big form first, and that form carries a 4-byte id even when ids
    // are classic. Order 255 still fits the byte forms, order 256 does not.
    const uint8_t opcode = order > 255 ? kCmdBigOrder : classic_ids() ? kCmdTargetedOrder : kCmdWideTargeted;
    Bytes         b{opcode};
    put_position(b, x, y);
    put_unit_id(b, id, opcode != kCmdTargetedOrder);
    put16(b, static_cast<uint32_t>(unit_type));
    opcode == kCmdBigOrder ? put16(b, static_cast<uint32_t>(order))
                           : b.push_back(static_cast<uint8_t>(order));
    b.push_back(queued ? 1 : 0);
    return queue(b);
}

bool send_cmd_build(int order, int unit_type, uint32_t tile) {
    // The opcode and the width of the order field must change together, because the opcode is what
    // tells the two layouts apart.
    Bytes b{order > 255 ? kCmdWideBuild : kCmdBuild};
    order > 255 ? put16(b, static_cast<uint32_t>(order)) : b.push_back(static_cast<uint8_t>(order));
    put32(b, tile);
    put16(b, static_cast<uint32_t>(unit_type));
    return queue(b);
}

bool send_cmd_train(int unit_type) {
    return send_word(0x1F, static_cast<uint32_t>(unit_type));
}

bool send_cmd_morph(int unit_type) {
    return send_word(0x23, static_cast<uint32_t>(unit_type));
}

bool send_cmd_building_morph(int unit_type) {
    return send_word(0x35, static_cast<uint32_t>(unit_type));
}

bool send_cmd_cancel_queue_slot(int slot) {
    return send_word(0x20, static_cast<uint32_t>(slot));
}

bool send_cmd_research(int tech) {
    return send_id(0x30, kCmdWideResearch, tech);
}

bool send_cmd_upgrade(int upgrade) {
    return send_id(0x32, kCmdWideUpgrade, upgrade);
}

bool send_cmd_unload(const CUnit* unit) {
    // Without a unit the command still goes out, with id 0.
    const UnitId id = unit != nullptr ? unit_to_id(unit) : 0;
    return classic_ids() ? send_word(0x29, id & 0xFFFF) : send_long(kCmdWideUnload, id);
}

bool send_cmd_lift_off() {
    // The position sent is the shown unit's own; with no unit shown nothing is queued.
    const CUnit* shown = console_shown_unit();
    if (shown == nullptr) {
        return false;
    }
    Bytes b{0x2F};
    put_position(b, shown->position_x, shown->position_y);
    return queue(b);
}

bool send_cmd_minimap_ping(int32_t x, int32_t y) {
    Bytes b{kCmdMinimapPing};
    put_position(b, x, y);
    return queue(b);
}

bool send_cmd_scroll_ended() {
    if (replay_playing) {
        return false;
    }
    return queue(Bytes{kCmdScrollEnded});
}

// --- the game as a whole

bool send_cmd_save_game(const char* name) {
    // On the other players' copies nothing is queued and the answer is false.
    if (!is_lowest_active_player()) {
        return false;
    }
    return send_named(kCmdSaveGame, static_cast<uint32_t>(std::time(nullptr)), name);
}

bool send_cmd_load_game(uint32_t value, const char* name) {
    return send_named(kCmdLoadGame, value, name);
}

bool send_cmd_pause() {
    return game_paused ? false : send_plain(kCmdPause);
}

bool send_cmd_resume() {
    return game_paused ? send_plain(kCmdResume) : false;
}

bool send_cmd_restart() {
    return send_plain(kCmdRestart);
}

bool send_cmd_game_speed(int speed) {
    return send_byte(kCmdGameSpeed, static_cast<uint8_t>(speed));
}

bool send_cmd_alliance(uint32_t bits) {
    return send_long(kCmdAlliance, bits);
}

bool send_cmd_shared_vision(uint16_t mask) {
    return send_word(kCmdSharedVision, mask);
}

bool send_cmd_cheat_flags(uint32_t flags) {
    return send_long(kCmdCheatFlags, flags);
}

bool send_cmd_replay_speed(uint32_t speed, uint32_t multiplier, bool paused) {
    Bytes b{kCmdReplaySpeed, static_cast<uint8_t>(paused ? 1 : 0)};
    put32(b, speed);
    put32(b, multiplier);
    return queue(b);
}

bool send_cmd_latency(int latency) {
    return send_byte(kCmdLatency, static_cast<uint8_t>(latency));
}

// --- the command card's actions

bool send_cmd_cancel_construction() {
    return send_plain(0x18);
}
bool send_cmd_cancel_morph() {
    return send_plain(0x19);
}
bool send_cmd_queued_order_1(bool queued) {
    return send_byte(0x1A, queued ? 1 : 0);
}
bool send_cmd_order_52() {
    return send_plain(0x1B);
}
bool send_cmd_order_7() {
    return send_plain(0x1C);
}
bool send_cmd_state_order(bool queued) {
    return send_byte(0x1E, queued ? 1 : 0);
}
bool send_cmd_cloak(uint8_t value) {
    return send_byte(0x21, value);
}
bool send_cmd_decloak(uint8_t value) {
    return send_byte(0x22, value);
}
bool send_cmd_order_99(bool queued) {
    return send_byte(0x25, queued ? 1 : 0);
}
bool send_cmd_order_98(bool queued) {
    return send_byte(0x26, queued ? 1 : 0);
}
bool send_cmd_hangar_build() {
    return send_plain(0x27);
}
bool send_cmd_cargo_order(bool queued) {
    return send_byte(0x28, queued ? 1 : 0);
}
bool send_cmd_pair_order_105() {
    return send_plain(0x2A);
}
bool send_cmd_unit_own_order(bool queued) {
    return send_byte(0x2B, queued ? 1 : 0);
}
bool send_cmd_burrow(bool queued) {
    return send_byte(0x2C, queued ? 1 : 0);
}
bool send_cmd_unburrow(uint8_t value) {
    return send_byte(0x2D, value);
}
bool send_cmd_secondary_action() {
    return send_plain(0x2E);
}
bool send_cmd_cancel_research() {
    return send_plain(0x31);
}
bool send_cmd_cancel_upgrade() {
    return send_plain(0x33);
}
bool send_cmd_cancel_addon() {
    return send_plain(0x34);
}
bool send_cmd_self_boost() {
    return send_plain(0x36);
}
bool send_cmd_pair_order_183() {
    return send_plain(0x5A);
}

// --- the sent selection

int sent_selection_owner() {
    return sent[0] != nullptr ? sent[0]->owner : 255;
}

// Fills the hole with the last unit to keep the list packed, so the order can change: removing B
// from A, B, C, D leaves A, D, C. When the unit is itself the last, it is simply cleared.
void remove_from_sent_selection(const CUnit* unit) {
    const int n = sent_count();
    for (int i = 0; i < n; ++i) {
        if (sent[i] == unit) {
            sent[i]     = sent[n - 1];
            sent[n - 1] = nullptr;
            return;
        }
    }
}

void clear_sent_selection() {
    std::fill(std::begin(sent), std::end(sent), nullptr);
}

// The clamp leaves the extra last entry null, and a negative count empties the list.
void set_sent_selection(int count, CUnit* const* units) {
    make_sent_selection(units, std::clamp(count, 0, kSelectionRoom));
}

int sent_selection_count() {
    return sent_count();
}

CUnit* sent_selection_unit(int i) {
    return i >= 0 && i < sent_count() ? sent[i] : nullptr;
}

// Only the group is reset; the old time may stay, as it counts only when the group matches.
void forget_hotkey_recall() {
    recall_group = kNoRecall;
}

int last_recall_group() {
    return recall_group;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&turn_buffer, sizeof turn_buffer);

}  // namespace
