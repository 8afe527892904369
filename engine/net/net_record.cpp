/*
 * Appends executed commands to one growing byte buffer, writes that buffer to a file and reads it
 * back, and plays it frame by frame through the command executor. Recording and playback share a
 * single heap-allocated recorder, and two flags in it say which of them is active. A replay first
 * fills the recorder from a file or a feed, then playback is started, and play_replay_frame pulls
 * one frame's group at a time into playback_group, where it waits until the frame counter reaches
 * it. Since positions are offsets into the buffer, a rewind can save and restore them without
 * copying the stream.
 */
#include "net/net_record.h"

#include <cstring>
#include <new>

#include "base/compress.h"
#include "base/exit_callbacks.h"
#include "base/frame_counter.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "net/CommandExec.h"
#include "net/GameCommand.h"
#include "net/NetTurns.h"
#include "net/net_events.h"
#include "net/net_slots.h"
#include "net/replay_header.h"
#include "platform/little_endian.h"
#include "port/base/port_log.h"
#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"
#include "units/record/CUnit.h"

namespace {

// Four bytes of frame number and one of payload length, so the length byte sits directly before
// the first payload byte, at open_block - 1.
inline constexpr int kBlockHeader = 5;

// The one recorder of the program. Offsets stand in for the classic pointers, so that growing the buffer
// moves nothing that has to be fixed up.
struct CommandRecorder {
    bool                 recording = false;
    bool                 reading   = false;
    std::vector<uint8_t> buffer;  // its size is the capacity
    int32_t              used        = 0;
    int32_t              open_block  = -1;  // first payload byte of the block being filled
    // Outlives the block: closing resets open_block but not this, and record_game_end still
    // compares against it to learn the last recorded frame.
    int32_t              block_frame = -1;
    int32_t              read_at     = 0;
    int32_t              last_frame  = -1;  // the frame of the last group read: frames never decrease
};

// Null until the first start_command_recording. Helpers such as close_open_block and reserve_room
// dereference it unchecked, so their callers test it first.
CommandRecorder* recorder      = nullptr;
bool             exit_hook_set = false;
// Cleared by start_command_recording alone, so damage is logged once per recorder, however often
// its playback is restarted.
bool             damage_logged = false;
RecordedGroup    playback_group;  // lives as long as playback: the group read ahead waits for its frame
bool             playback_paused = false;
// Raised by every start_command_recording: a rewind's saved positions belong to one recorder only.
uint32_t recorder_generation = 0;

using plat::read_le32;
using plat::write_le32;

// Nulling the pointer after the delete lets the public functions that test for a recorder still be
// called during exit.
void free_command_recorder(uint8_t) {
    delete recorder;
    recorder = nullptr;
}

int32_t current_frame() {
    return static_cast<int32_t>(frame_counter);
}

// Closing a block: one that received nothing gives its header back.
void close_open_block() {
    if (recorder->open_block < 0) {
        return;
    }
    // Example: a header at bytes 100 to 104 gives open_block 105. With used at 112 the payload is
    // 7 and goes into byte 104; with used still at 105 the block is empty and used drops back to
    // 100.
    const int32_t payload = recorder->used - recorder->open_block;
    if (payload == 0) {
        recorder->used -= kBlockHeader;
    } else {
        recorder->buffer[static_cast<size_t>(recorder->open_block) - 1] = static_cast<uint8_t>(payload);
    }
    recorder->open_block = -1;
}

// Writes the header with a length of 0, which close_open_block or get_recorded_stream fills in
// later. It makes no room itself: recorder_append calls it only after securing the slack, which
// covers these 5 bytes as well as a command.
void open_block_for(int32_t frame) {
    write_le32(recorder->buffer.data() + recorder->used, static_cast<uint32_t>(frame));
    recorder->buffer[static_cast<size_t>(recorder->used) + 4] = 0;
    recorder->used += kBlockHeader;
    recorder->open_block  = recorder->used;
    recorder->block_frame = frame;
}

// Makes room for n more bytes with the slack kept; false when the stream would grow too long or memory
// runs out (the stream is left as it was).
bool reserve_room(int64_t n) {
    // The sum is taken in 64 bits because n is an int64_t, so a huge request is compared correctly
    // with the limit and cannot wrap around to a small number.
    if (n < 0 || recorder->used < 0 || recorder->used + n > kRecorderMaxBytes) {
        return false;
    }
    const int64_t capacity = static_cast<int64_t>(recorder->buffer.size());
    // Example with 50000 bytes of capacity and 40000 used: n = 9487 totals 49999 with the slack
    // and fits, while n = 9488 reaches 50000 and grows the buffer to 40000 + 9488 + 10000 + 512 =
    // 60000.
    if (n + recorder->used + kRecorderSlack < capacity) {
        return true;
    }
    try {
        recorder->buffer.resize(static_cast<size_t>(recorder->used + n + kRecorderGrowth + kRecorderSlack));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void log_damage(int32_t at, const char* why) {
    if (!damage_logged) {
        damage_logged = true;
        log_printf(replay_log(),
                   "the recorded commands are damaged at byte %d (%s); the replay runs on without them", at,
                   why);
    }
}

// A malformed stream: every later read gives -1.
int32_t stream_damaged(int32_t at, const char* why) {
    log_damage(at, why);
    // Moving the read position to the end is what makes the damage permanent:
    // read_next_recorded_frame returns at once when read_at has reached used.
    recorder->read_at = recorder->used;
    return -1;
}

// Tells whether the group that ends exactly at the stream's end may run. A watched match has to
// answer yes, because its newest group is often the last one received so far.
bool last_group_plays() {
    return program_rules_apply() || game_is_extended() || is_watching_room_match();
}

}  // namespace

void start_command_recording() {
    // The fresh recorder also has reading off, so a playback in progress ends here.
    delete recorder;
    recorder = new CommandRecorder;
    recorder->buffer.resize(kRecorderStartCapacity);
    // Saved positions refer to the bytes of the deleted buffer. The new number makes
    // command_log_state_fits refuse them.
    ++recorder_generation;
    recorder->recording = true;
    damage_logged       = false;
    playback_group      = {};
    // The recorder may be replaced many times in one run, but the callback frees whichever one
    // exists at exit, so it is registered once.
    if (!exit_hook_set) {
        exit_hook_set = true;
        add_exit_callback(&free_command_recorder);
    }
}

void start_command_playback() {
    if (recorder == nullptr) {
        return;
    }
    recorder->recording  = false;
    recorder->reading    = true;
    recorder->read_at    = 0;
    // Back to -1 so that the stream's first frame, which may be 0, is not taken for a frame number
    // going back.
    recorder->last_frame = -1;
    playback_group       = {};
    playback_paused      = false;
}

void stop_command_playback() {
    if (recorder != nullptr) {
        recorder->reading = false;
    }
    playback_group  = {};
    playback_paused = false;
}

// The vectors keep their old contents, which does no harm: a count of 0 runs nothing, and the next
// read clears them. With frame at -1, any frame counter from 0 up is ahead of the group and
// triggers a read.
void reset_replay_playback() {
    playback_group.frame = -1;
    playback_group.count = 0;
}

bool replay_playback_paused() {
    return playback_paused;
}

void set_replay_paused(bool paused) {
    playback_paused = paused;
}

bool command_recording_on() {
    return recorder != nullptr && recorder->recording;
}

bool command_playback_on() {
    return recorder != nullptr && recorder->reading;
}

// The sender is not passed in but taken from acting_network_id, so this must be called while the
// executor's acting context is still that of the command's player.
void record_command(const uint8_t* command, int length) {
    recorder_append(acting_network_id, command, length);
}

void recorder_append(int player, const uint8_t* command, int length) {
    if (recorder == nullptr || !recorder->recording || command == nullptr || length <= 0 ||
        !command_is_recorded(command[0])) {
        return;
    }
    // A command and its sender must fit one block's payload: a longer one would overflow the length byte
    // and break every block behind it.
    if (length + 1 > kRecordBlockPayloadMax) {
        log_printf(replay_log(), "command 0x%02X of %d bytes cannot be recorded: longer than a block",
                   command[0], length);
        return;
    }
    // One growth is enough: a command with its sender takes at most 254 bytes and a new header 5,
    // well below the 512 bytes of slack. A buffer of 50000 bytes grows once used reaches 49488.
    if (recorder->used + kRecorderSlack >= static_cast<int32_t>(recorder->buffer.size())) {
        if (recorder->used + kRecorderGrowth > kRecorderMaxBytes) {
            log_printf(replay_log(), "command 0x%02X cannot be recorded: the recorded stream is full",
                       command[0]);
            return;
        }
        try {
            // When this throws, the vector keeps its old contents and size, so only this command
            // is lost and recording can go on.
            recorder->buffer.resize(recorder->buffer.size() + kRecorderGrowth);
        } catch (const std::bad_alloc&) {
            log_printf(replay_log(), "command 0x%02X cannot be recorded: out of memory", command[0]);
            return;
        }
    }
    // Splits a full block. With 250 payload bytes, a 3-byte command plus its sender makes 254 and
    // still fits; a 4-byte one makes 255 and starts a second block, which carries the same frame
    // number if the frame has not changed.
    if (recorder->open_block >= 0 &&
        recorder->used - recorder->open_block + length + 1 > kRecordBlockPayloadMax) {
        close_open_block();
        open_block_for(current_frame());
    }
    // Also covers the first command after a block was closed, when the frame may be unchanged but
    // there is no block to write into.
    if (current_frame() != recorder->block_frame || recorder->open_block < 0) {
        close_open_block();
        open_block_for(current_frame());
    }
    uint8_t* at = recorder->buffer.data() + recorder->used;
    // The stream keeps one byte per sender, and playback compares that byte with the slots'
    // network ids, so ids must lie within 0 to 255 to be found again.
    at[0]       = static_cast<uint8_t>(player);
    std::memcpy(at + 1, command, static_cast<size_t>(length));
    recorder->used += length + 1;
}

void record_game_end(uint32_t last_frame) {
    // An empty stream gets no departure, so a game without commands is stored with length 0.
    if (recorder == nullptr || !recorder->recording || recorder->used == 0 ||
        recorder->block_frame >= static_cast<int32_t>(last_frame)) {
        return;
    }
    // A plain departure: the reason byte of a player who quit, not of one dropped.
    constexpr uint8_t kQuitReason = 1;
    const uint8_t     command[2]  = {kCmdPlayerLeft, kQuitReason};
    close_open_block();
    open_block_for(static_cast<int32_t>(last_frame));
    // recorder_append stays in the block just opened when the frame counter equals last_frame.
    // Otherwise it gives the empty block back and opens one for the counter's frame.
    recorder_append(static_cast<int>(local_network_id), command, 2);
    close_open_block();
}

int write_recorded_commands(FILE* file) {
    uint32_t used = 0;
    if (recorder != nullptr) {
        close_open_block();
        used = static_cast<uint32_t>(recorder->used);
    }
    uint8_t length[4];
    write_le32(length, used);
    if (write_compressed_block(length, sizeof length, file) == 0) {
        return 0;
    }
    // Without a recorder used is 0, so this return also keeps the null pointer from being
    // dereferenced below.
    if (used == 0) {
        return 1;
    }
    return write_compressed_block(recorder->buffer.data(), used, file) != 0 ? 1 : 0;
}

namespace {

// The stored form read into `out`: null, or why it cannot be read. A length the file cannot hold or the
// recorder could never take is refused before room is made for it.
const char* read_stored_stream(FILE* file, std::vector<uint8_t>& out) {
    out.clear();
    uint8_t length[4] = {};
    if (read_compressed_block(length, sizeof length, file) == 0) {
        return "the stored stream's length cannot be read";
    }
    const uint32_t used = read_le32(length);
    // An empty stream has no second block in the file. Trying to read one would consume whatever
    // is stored next.
    if (used == 0) {
        return nullptr;
    }
    return read_claimed_block(out, used, static_cast<uint64_t>(kRecorderMaxBytes), file);
}

}  // namespace

int read_recorded_commands(FILE* file) {
    if (recorder == nullptr) {
        start_command_recording();
    }
    // Emptied before anything is read, so a failure leaves no old commands behind, and
    // reserve_room counts the new stream alone.
    recorder->used       = 0;
    recorder->open_block = -1;
    std::vector<uint8_t> stream;
    if (read_stored_stream(file, stream) != nullptr || !reserve_room(static_cast<int64_t>(stream.size()))) {
        return 0;
    }
    // An empty vector may return a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!stream.empty()) {
        std::memcpy(recorder->buffer.data(), stream.data(), stream.size());
    }
    recorder->used = static_cast<int32_t>(stream.size());
    return 1;
}

// Applies the rules of read_next_recorded_frame without copying anything, and adds the upper bound
// last_frame. A block with an empty payload passes. At each test `at` is no greater than used, so
// the unsigned subtractions cannot wrap.
const char* check_recorded_stream(const uint8_t* stream, size_t used, int32_t last_frame) {
    int32_t previous = -1;
    size_t  at       = 0;
    while (at < used) {
        if (used - at < static_cast<size_t>(kBlockHeader)) {
            return "a block header is cut";
        }
        const int32_t frame = static_cast<int32_t>(read_le32(stream + at));
        if (frame < previous) {
            return "a frame number goes back";
        }
        // Needed beside the test above: the bytes FF FF FF FF read as -1, which is not less than
        // the initial previous of -1 and is caught only here.
        if (frame < 0 || frame > last_frame) {
            return "a frame lies after the game's own";
        }
        previous             = frame;
        const size_t payload = stream[at + 4];
        at += kBlockHeader;
        if (payload > static_cast<size_t>(kRecordBlockPayloadMax) || payload > used - at) {
            return "a block runs past the stream's end";
        }
        const size_t block_end = at + payload;
        while (at < block_end) {
            // The shortest command is a sender byte and one command byte.
            if (block_end - at < 2) {
                return "a command is cut";
            }
            const int32_t length = measure_command(stream + at + 1, static_cast<int32_t>(block_end - at - 1));
            if (length <= 0) {
                return "a command is malformed or runs past its block";
            }
            at += 1 + static_cast<size_t>(length);
        }
    }
    return nullptr;
}

int read_saved_recorded_commands(FILE* file, int32_t last_frame, std::vector<uint8_t>* out,
                                 const char** why) {
    *why = nullptr;
    std::vector<uint8_t> stream;
    *why = read_stored_stream(file, stream);
    if (*why != nullptr) {
        return 0;
    }
    *why = check_recorded_stream(stream.data(), stream.size(), last_frame);
    if (*why != nullptr) {
        return 0;
    }
    *out = std::move(stream);
    return 1;
}

int adopt_recorded_commands(const std::vector<uint8_t>& stream) {
    if (recorder == nullptr || !recorder->recording || !reserve_room(static_cast<int64_t>(stream.size()))) {
        return 0;
    }
    // Done before the emptiness test, so that a block opened without any command gives its 5 bytes
    // back and does not count as content.
    close_open_block();
    if (recorder->used != 0) {
        return 0;  // the stream goes in front of this game's own commands, never among them
    }
    recorder->used = static_cast<int32_t>(stream.size());
    if (!stream.empty()) {
        std::memcpy(recorder->buffer.data(), stream.data(), stream.size());
        // The last block's frame: a command of that frame still to come opens a block of its own.
        size_t at = 0, last = 0;
        // Walks the headers without bounds checks, so the stream must already have passed
        // check_recorded_stream.
        while (at < stream.size()) {
            last = at;
            at += kBlockHeader + stream[at + 4];
        }
        recorder->block_frame = static_cast<int32_t>(read_le32(stream.data() + last));
    }
    return 1;
}

// Does not ask whether recording is on, so a stream being played can grow: playback reads up to
// used, and the added bytes become readable at once.
int append_recorded_bytes(const uint8_t* bytes, int count) {
    if (recorder == nullptr || count < 0 || (bytes == nullptr && count > 0) || !reserve_room(count)) {
        return 0;
    }
    // Returns before memcpy because bytes may be null when count is 0.
    if (count == 0) {
        return 1;
    }
    std::memcpy(recorder->buffer.data() + recorder->used, bytes, static_cast<size_t>(count));
    recorder->used += count;
    return 1;
}

namespace {
bool room_match_watched = false;
}  // namespace

void set_room_match_watched(bool watched) {
    room_match_watched = watched;
}

// Tied to the reading flag, so stopping playback ends the watch even while room_match_watched
// stays set.
bool is_watching_room_match() {
    return room_match_watched && command_playback_on();
}

// The pointer leads into the recorder's own buffer: a later append may move that buffer, and a new
// recording frees it, so callers must use or copy the bytes before either happens.
int get_recorded_stream(const uint8_t** bytes, int* open_block_offset, int* block_frame) {
    if (recorder == nullptr || !recorder->recording) {
        *bytes             = nullptr;
        *open_block_offset = -1;
        *block_frame       = 0;
        return 0;
    }
    // The header holds a length of 0 until the block closes, so the current length is written here
    // and the returned bytes form whole blocks. The block stays open, and closing it writes the
    // final length.
    if (recorder->open_block >= 0) {
        recorder->buffer[static_cast<size_t>(recorder->open_block) - 1] =
            static_cast<uint8_t>(recorder->used - recorder->open_block);
    }
    *bytes             = recorder->buffer.data();
    *open_block_offset = recorder->open_block >= 0 ? recorder->open_block - kBlockHeader : -1;
    *block_frame       = recorder->block_frame;
    return recorder->used;
}

// Returns a full copy, vectors included, so playback that continues afterwards does not alter what
// was saved.
RecordedGroup save_replay_frame_buffer() {
    return playback_group;
}

void restore_replay_frame_buffer(const RecordedGroup& group) {
    playback_group = group;
}

// The counter is raised before a recorder is first used, so 0 stands for having none and differs
// from the numbers the first recorders get.
uint32_t command_log_generation() {
    return recorder != nullptr ? recorder_generation : 0;
}

// Stores positions but none of the stream's bytes: restoring relies on the bytes below used still
// being in the same recorder's buffer.
CommandLogState save_command_log_state() {
    CommandLogState state;
    state.generation = command_log_generation();
    if (recorder == nullptr) {
        return state;
    }
    state.present     = true;
    state.recording   = recorder->recording ? 1 : 0;
    state.playback    = recorder->reading ? 1 : 0;
    state.used        = recorder->used;
    state.open_block  = recorder->open_block;
    state.block_frame = recorder->block_frame;
    state.read_at     = recorder->read_at;
    state.last_frame  = recorder->last_frame;
    return state;
}

bool command_log_state_fits(const CommandLogState& state) {
    if (state.generation != command_log_generation()) {
        return false;
    }
    if (!state.present) {
        return recorder == nullptr;
    }
    const int64_t capacity = static_cast<int64_t>(recorder->buffer.size());
    return state.used >= 0 && state.used <= capacity && state.open_block <= state.used &&
           state.read_at >= 0 && state.read_at <= state.used;
}

bool restore_command_log_state(const CommandLogState& state) {
    if (!command_log_state_fits(state)) {
        return false;
    }
    // A state taken without a recorder fits only while there is still none, so nothing has to be
    // written back.
    if (!state.present) {
        return true;
    }
    recorder->recording   = state.recording != 0;
    recorder->reading     = state.playback != 0;
    recorder->used        = state.used;
    recorder->open_block  = state.open_block;
    recorder->block_frame = state.block_frame;
    recorder->read_at     = state.read_at;
    recorder->last_frame  = state.last_frame;
    return true;
}

int32_t read_next_recorded_frame(RecordedGroup& group) {
    // The frame stays -1 until the whole group has been read. If damage is found halfway, the
    // commands already copied are therefore not run, since play_replay_frame stops at a frame of
    // -1.
    group.frame = -1;
    group.count = 0;
    group.players.clear();
    group.lengths.clear();
    group.data.clear();
    if (recorder == nullptr || !recorder->reading || recorder->read_at >= recorder->used) {
        return -1;
    }
    const uint8_t* stream = recorder->buffer.data();
    const int32_t  end    = recorder->used;
    int32_t        at     = recorder->read_at;
    if (end - at < kBlockHeader) {
        return stream_damaged(at, "a block header is cut");
    }
    const int32_t frame = static_cast<int32_t>(read_le32(stream + at));
    if (frame < 0 || frame < recorder->last_frame) {
        return stream_damaged(at, "a frame number goes back");
    }
    // Joins consecutive blocks of one frame: two blocks for frame 120 with 254 and 30 payload
    // bytes become one group. Fewer than 5 bytes left over end the loop, and the cut header is
    // reported by the next read.
    while (end - at >= kBlockHeader && static_cast<int32_t>(read_le32(stream + at)) == frame) {
        const int32_t payload   = stream[at + 4];
        const int32_t block_end = at + kBlockHeader + payload;
        if (payload > kRecordBlockPayloadMax || block_end > end) {
            return stream_damaged(at, "a block runs past the stream's end");
        }
        at += kBlockHeader;
        while (at < block_end) {
            // Tested before each command is added, so 512 commands in a frame are accepted and a
            // 513th counts as damage.
            if (group.count >= kMaxGroupCommands) {
                return stream_damaged(at, "a frame holds too many commands");
            }
            if (block_end - at < 2) {
                return stream_damaged(at, "a command is cut");
            }
            const int32_t length = measure_command(stream + at + 1, block_end - at - 1);
            if (length <= 0) {
                return stream_damaged(at, "a command is malformed or runs past its block");
            }
            group.players.push_back(stream[at]);
            group.lengths.push_back(length);
            group.data.insert(group.data.end(), stream + at + 1, stream + at + 1 + length);
            ++group.count;
            at += 1 + length;
        }
    }
    // Moved on even when the group is withheld below, so a later call finds the stream used up
    // instead of reading the same group again.
    recorder->read_at    = at;
    recorder->last_frame = frame;
    if (at == end && (!last_group_plays() || group.count == 0)) {
        group.count = 0;
        return -1;
    }
    group.frame = frame;
    return frame;
}

void play_replay_frame() {
    if (game_started == 0) {
        return;
    }
    const int32_t now = current_frame();
    if (static_cast<uint32_t>(now) >= replay_frame_count()) {
        // The replay holds its last frame under the end-of-game dialog, from which the viewer leaves.
        if (!playback_paused) {
            // Set before the event is raised, so handlers already see the playback paused, and
            // later calls at this frame do not raise the event again.
            set_replay_paused(true);
            replay_reached_end.raise({});
        }
        return;
    }
    // The group was read ahead and is not due yet. Example: at frame 31 a group for frame 40 is
    // read; frames 32 to 39 return here, frame 40 runs it, and frame 41 reads the next one.
    if (now < playback_group.frame) {
        return;
    }
    if (now > playback_group.frame) {
        // Reads at most one group per call. A group whose frame has already passed is not skipped
        // but runs now.
        read_next_recorded_frame(playback_group);
        if (playback_group.frame == -1 || now < playback_group.frame) {
            return;
        }
    }
    if (playback_group.count > 0) {
        // The earlier setting is kept and put back after the loop, so playback leaves the random
        // generator's switch as it found it.
        const bool was     = enable_game_random(true);
        executing_commands = true;
        size_t offset      = 0;
        for (int32_t i = 0; i < playback_group.count; ++i) {
            const int32_t  length  = playback_group.lengths[static_cast<size_t>(i)];
            const uint8_t* command = playback_group.data.data() + offset;
            // Advanced before the sender is looked up, so a dropped command does not shift the
            // start of those after it.
            offset += static_cast<size_t>(length);
            const int32_t sender = playback_group.players[static_cast<size_t>(i)];
            int           slot   = -1;
            for (int s = 0; s < 8; ++s) {
                if (player_slots[s].network_id == sender) {
                    slot = s;
                    break;
                }
            }
            // A sender the slots do not know has no player to act for: its command is dropped rather than
            // run as whoever acted last.
            if (slot < 0) {
                continue;
            }
            set_acting_context(slot, slot, sender);
            sync_count = 0;
            execute_commands(command, length, true);
        }
        restore_local_context();
        // Marks the group as done while its frame number stays, so another call at the same frame
        // neither runs it twice nor reads ahead.
        playback_group.count = 0;
        executing_commands   = false;
        enable_game_random(was);
    }
}

// --- the "/replay " chat command ---------------------------------------------------------------------------

bool match_replay_chat_command(const char* text, const ReplayChatCommand* table, size_t count) {
    static constexpr char   kPrefix[]    = "/replay ";
    static constexpr size_t kPrefixSize  = sizeof kPrefix - 1;
    static constexpr size_t kLongestWord = 15;
    if (text == nullptr || std::strncmp(text, kPrefix, kPrefixSize) != 0) {
        return false;
    }
    const char* words = text + kPrefixSize;
    for (size_t i = 0; i < count; ++i) {
        const ReplayChatCommand& entry  = table[i];
        // The count stops at 16, so an overlong word gives 16 and is skipped below without being
        // scanned to its end.
        const size_t             length = entry.word != nullptr ? strnlen(entry.word, kLongestWord + 1) : 0;
        // The character after the word must end it: for the entry "speed", the line "/replay speed
        // 4" matches and passes "4" on, while "/replay speedy" does not match.
        if (length == 0 || length > kLongestWord || std::strncmp(words, entry.word, length) != 0 ||
            (words[length] != '\0' && words[length] != ' ')) {
            continue;
        }
        // A matching entry without a handler ends the search, and later entries with the same word
        // are not tried.
        if (entry.handler == nullptr) {
            return false;
        }
        return entry.handler(words[length] == ' ' ? words + length + 1 : words + length);
    }
    return false;
}

bool chat_cmd_replay(const char* text) {
    // The table of sub-commands is empty: which ones a replay offers is still open.
    return match_replay_chat_command(text, nullptr, 0);
}
