/*
 * Writes, loads, inspects and rewrites replay files, and holds the map scenario of the replay last
 * loaded. save_replay takes its magic from the flag that decide_own_replay stores, so that
 * decision has to come before save_game_replay at a game's end. load_replay gathers the header and
 * map in locals and hands them to the engine only after the last block has passed. Writers share
 * one pattern: pfopen, blocks in file order, then pfclose for a whole file or pfabandon for a
 * broken one. Reading and writing meet in the shared header, which the running game fills and a
 * loaded replay replaces.
 */
#include "port/replay/port_replay.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/base/classic_files.h"
#include "engine/base/compress.h"
#include "engine/base/local_player.h"
#include "engine/base/network_texts.h"
#include "engine/base/program_state.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_record.h"
#include "engine/svc/svc_unit_parts.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_modraces.h"
#include "port/replay/port_game_replay_steps.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_replay_extension.h"
#include "port/replay/port_replay_names.h"

namespace {

// Placed as the program starts, by the reader: every program that links it hears the game's steps of a
// replay, the frames' ends and the saved games' steps, whichever of the replays' files it otherwise names.
[[maybe_unused]] const bool kReplayListenersPlaced = (place_replay_listeners(), true);

// The network text that tells the user a replay cannot be replaced.
inline constexpr int kCannotReplaceText = 2;

// The engine-wide header (engine/net/replay_header.h) under its short name.
ReplayHeader&        header                       = replay_header;
// Holds the last name that passed save_replay's name check; the path and the refusal text are
// built from it.
char                 replay_name[kReplayNameRoom] = {};
// Owns the bytes that replay_scenario_data points into: whoever changes this vector must set that
// pointer and replay_scenario_size again.
std::vector<uint8_t> replay_map;
bool                 map_held     = false;
// The answer stored by decide_own_replay for the game to be written. It does not describe a loaded
// replay: load_replay sets it to false even for a file of the own form.
bool                 own_replay   = false;
bool                 replay_saved = false;
std::string          last_refusal;

using plat::read_le32;
using plat::write_le32;

// One compressed block of exactly `size` bytes, refused before anything is read when the file cannot hold
// a block of that size.
bool read_block(FILE* file, void* data, size_t size) {
    return compressed_block_fits(size, file) && read_compressed_block(data, size, file) == 1;
}

// The word is put together from its four bytes in little-endian order, so the machine's own order
// does not matter: 72 65 52 53 gives 0x53526572, the classic magic. On failure *value is not
// touched, which is why the callers start theirs at 0.
bool read_word_block(FILE* file, uint32_t* value) {
    uint8_t bytes[4] = {};
    if (!read_block(file, bytes, sizeof bytes)) {
        return false;
    }
    *value = read_le32(bytes);
    return true;
}

// Even a lone word goes out as a compressed block of its own, so a reader must fetch it with
// read_word_block and not as four plain bytes.
bool write_word_block(FILE* file, uint32_t value) {
    uint8_t bytes[4];
    write_le32(bytes, value);
    return write_compressed_block(bytes, sizeof bytes, file) != 0;
}

// Returns load_replay's failure value, so a refusal there is one return statement. The phrase is
// copied, so it may come from a temporary string, as the one for a damaged map does.
int refuse(const char* why) {
    last_refusal = why;
    log_printf(replay_log(), "refused: %s", why);
    return 0;
}

std::string replays_folder() {
    return plat::with_trailing_separator(get_data_folder()) + "maps\\replays\\";
}

// Whether an existing file may be replaced by the new one: a file the user has made read-only is kept.
bool may_replace(const std::string& classic_path) {
    return may_replace_file(classic_path.c_str());
}

// The magic, header and command log of a replay being written; false on a failing write.
bool write_replay_head(FILE* file, uint32_t magic, const ReplayHeader& head) {
    uint8_t bytes[4];
    write_le32(bytes, magic);
    // The header is written as the raw bytes of the struct, so the layout of ReplayHeader is the
    // file format: a moved or resized field makes existing replays unreadable.
    return write_compressed_block(bytes, sizeof bytes, file) != 0 &&
           write_compressed_block(&head, sizeof head, file) != 0;
}

// A length of 0 is written as the word alone with no block after it. Readers rely on this: they
// look for a data block only after a length that is not 0.
bool write_map_blocks(FILE* file, const uint8_t* map, uint32_t length) {
    if (!write_word_block(file, length)) {
        return false;
    }
    return length == 0 || write_compressed_block(map, length, file) != 0;
}

// The running game's header as a replay of it holds it: the data set, the mission and the mark that makes it
// a replay's.
ReplayHeader prepare_replay_header() {
    // Any expansion mode other than 0 is stored as 1. These lines change the engine-wide header
    // itself; the copy returned is what a caller may alter further without touching the running
    // game's record.
    header.expansion                                       = expansion_mode != 0 ? 1 : 0;
    header.campaign_mission                                = current_mission_index;
    reinterpret_cast<uint8_t*>(&header)[kReplayMarkOffset] = 1;
    return header;
}

}  // namespace

//======================================================================================================
// save_replay
//======================================================================================================
int save_replay(const char* name, bool overwrite) {
    // The name becomes part of a path, so it is checked before anything is built from it or made
    // on disk.
    if (const char* why = replay_name_refusal(name)) {
        log_printf(replay_log(), "no replay kept: %s", why);
        return 0;
    }
    std::snprintf(replay_name, sizeof replay_name, "%s", name);
    const std::string folder = replays_folder();
    if (!create_folder_path(folder.c_str())) {
        log_printf(replay_log(), "no replay kept: the folder %s cannot be made", folder.c_str());
        return 0;
    }
    const std::string path = folder + replay_name + ".rep";
    if (!may_replace(path)) {
        // Without overwrite a protected file ends the call quietly with 0. Only a caller that
        // asked for overwriting gets the message and -1.
        if (!overwrite) {
            return 0;
        }
        char        text[512];
        const char* format = get_network_text(kCannotReplaceText);
        // The network text serves as the format and takes the replay's name; the English line
        // stands in when the text table has no entry.
        format_named_line(text, sizeof text, format != nullptr ? format : "The replay %s cannot be replaced.",
                          replay_name);
        // The player must acknowledge the refusal; the log keeps it too, for when another box holds the
        // screen.
        log_printf(replay_log(), "%s", text);
        replay_not_replaced.raise({text});
        return -1;
    }
    // From here each way out has to end the file with pfabandon or pfclose; an early return added
    // below must do so too.
    FILE* file = pfopen(path.c_str(), kPfopenReadWrite);
    if (file == nullptr) {
        log_printf(replay_log(), "no replay kept: %s cannot be written", path.c_str());
        return 0;
    }
    ReplayHeader copy = prepare_replay_header();
    // The game made to be watched plays again by itself: no commands, a computer in the viewer's slot.
    const bool watch = is_observe_making();
    // Only the copy is changed, so the engine-wide header still describes the game as it was
    // played.
    if (watch) {
        observe_prepare_replay_header(reinterpret_cast<uint8_t*>(&copy), sizeof copy);
    }
    uint32_t   size    = 0;
    uint8_t*   map     = read_scenario_chk(current_map_path, &size);
    const bool own     = is_own_replay();
    // The && chain writes the blocks in file order and stops at the first one that fails. A
    // watched game writes a log length of 0 and no log block, which reads back as an empty command
    // stream; the extension block comes last, and only under the own magic.
    const bool written = map != nullptr &&
                         write_replay_head(file, own ? kReplayMagicOwn : kReplayMagicClassic, copy) &&
                         (watch ? write_word_block(file, 0) : write_recorded_commands(file) == 1) &&
                         write_map_blocks(file, map, size) && (!own || write_replay_extension(file));
    // Freed before the result is looked at, so no exit below has to do it. After this the pointer
    // is only compared with null to choose the log line, and its bytes are not read again.
    free_scenario_chk(map);
    if (!written) {
        pfabandon(file);
        log_printf(replay_log(), "no replay kept: %s",
                   map == nullptr ? "the map's scenario cannot be read" : "writing the file failed");
        return 0;
    }
    // A file fully written may still fail to take its final name, so success is reported only
    // after pfclose agrees.
    if (!pfclose(file)) {
        log_printf(replay_log(), "no replay kept: %s cannot be put in place", path.c_str());
        return 0;
    }
    return 1;
}

//======================================================================================================
// prepare_replay_header_for_watch
//======================================================================================================
void prepare_replay_header_for_watch(uint8_t* header, size_t length, uint32_t frames) {
    constexpr size_t kHoldsEverySlot = 592;
    // The local slot indexes the header's slot array below, so a slot outside 0 to 11 leaves the
    // header as it is.
    if (header == nullptr || length <= kHoldsEverySlot || local_player_slot < 0 ||
        local_player_slot >= kClassicPlayerSlots) {
        return;
    }
    ReplayHeader copy;
    std::memcpy(&copy, header, sizeof copy);
    copy.frame_count                         = frames;
    copy.slots[local_player_slot].network_id = -1;
    copy.slots[local_player_slot].type       = 1;
    std::memcpy(header, &copy, sizeof copy);
}

//======================================================================================================
// make_replay_feed_parts
//======================================================================================================
namespace {

// The extension block of the running game in a file of its own, put in place only once whole.
bool write_feed_extension(const char* path) {
    // Only a game of the own form gets here, and it cannot be watched without its extension block,
    // so a missing path is a failure and not something to pass over.
    if (path == nullptr || *path == '\0') {
        log_printf(replay_log(), "no feed of the match: no file for its extension block");
        return false;
    }
    FILE* file = pfopen(path, kPfopenReadWrite);
    if (file == nullptr) {
        log_printf(replay_log(), "no feed of the match: %s cannot be written", path);
        return false;
    }
    if (!write_replay_extension(file)) {
        pfabandon(file);
        log_printf(replay_log(), "no feed of the match: writing %s failed", path);
        return false;
    }
    if (!pfclose(file)) {
        log_printf(replay_log(), "no feed of the match: %s cannot be put in place", path);
        return false;
    }
    return true;
}

}  // namespace

// On success the caller owns the map and gives it back through free_replay_feed_block. The outputs
// are cleared first and filled last, so a failure past the null check leaves a null map and a
// length of 0.
int make_replay_feed_parts(ReplayHeader* header_out, uint8_t** map_out, uint32_t* map_length_out,
                           uint32_t* magic_out, const char* extension_path) {
    if (header_out == nullptr || map_out == nullptr || map_length_out == nullptr || magic_out == nullptr) {
        return 0;
    }
    *map_out        = nullptr;
    *map_length_out = 0;
    uint32_t size   = 0;
    uint8_t* map    = read_scenario_chk(current_map_path, &size);
    if (map == nullptr) {
        log_printf(replay_log(), "no feed of the match: the map's scenario cannot be read");
        return 0;
    }
    // A match watched while it runs has not reached its end, where the form is decided: ask the game.
    const bool own = own_rules_or_extended();
    // The extension file is written before any output is filled: if it fails, the scenario is
    // freed here and the caller never sees a pointer to it.
    if (own && !write_feed_extension(extension_path)) {
        free_scenario_chk(map);
        return 0;
    }
    *header_out     = prepare_replay_header();
    *map_out        = map;
    *map_length_out = size;
    *magic_out      = own ? kReplayMagicOwn : kReplayMagicClassic;
    return 1;
}

// The block was allocated by read_scenario_chk, so it has to go back through that function's
// partner, not through delete or free.
void free_replay_feed_block(uint8_t* block) {
    free_scenario_chk(block);
}

//======================================================================================================
// load_replay
//======================================================================================================
int load_replay(const char* path, int* needs_expansion) {
    if (needs_expansion != nullptr) {
        *needs_expansion = 0;
    }
    // Cleared at the start, so that after a successful load last_replay_refusal gives an empty
    // string and not the phrase of an earlier attempt.
    last_refusal.clear();
    FILE* file = pfopen(path, kPfopenRead);
    if (file == nullptr) {
        return refuse("the replay cannot be opened");
    }
    // Closes the file on every return below, so the refusals need no cleanup of their own for it.
    struct Closer {
        FILE* file;
        ~Closer() { pfclose(file); }
    } closer{file};
    uint32_t magic = 0;
    if (!read_word_block(file, &magic) || (magic != kReplayMagicClassic && magic != kReplayMagicOwn)) {
        return refuse("not a replay");
    }
    // Read into a local: the engine-wide header is not replaced until every later block has been
    // accepted.
    ReplayHeader read{};
    if (!read_block(file, &read, sizeof read)) {
        return refuse("the replay's header is damaged");
    }
    if (reinterpret_cast<const uint8_t*>(&read)[kReplayMarkOffset] == 0) {
        return refuse("the replay's header is not a replay's");
    }
    // The caller's flag is set before the refusal, so it can tell a replay that merely needs the
    // expansion from a damaged one. With the expansion running, the flag is still set and loading
    // goes on.
    if (read.expansion != 0) {
        if (needs_expansion != nullptr) {
            *needs_expansion = 1;
        }
        if (expansion_mode == 0) {
            return refuse("the replay needs the expansion");
        }
    }
    // From here on each refusal calls start_command_recording again before it returns; a new exit
    // added below has to do the same.
    start_command_recording();
    if (read_recorded_commands(file) != 1) {
        start_command_recording();
        return refuse("the replay's commands are damaged");
    }
    uint32_t map_length = 0;
    // Playback needs a map, so a length of 0 is refused here, although write_replay_from_parts can
    // write such a file and read_replay_info accepts it.
    if (!read_word_block(file, &map_length) || map_length == 0) {
        start_command_recording();
        return refuse("the replay holds no map");
    }
    std::vector<uint8_t> map;
    // read_claimed_block gives null on success and otherwise the reason, which is added to the
    // phrase: the condition is true when the read failed.
    if (const char* reason = read_claimed_block(map, map_length, kReplayInfoMapLimit, file)) {
        start_command_recording();
        return refuse((std::string("the replay's map is damaged: ") + reason).c_str());
    }
    if (magic == kReplayMagicOwn) {
        // The block logs its own refusal, with the rules record's fields when it has one.
        if (!read_replay_extension(file)) {
            start_command_recording();
            last_refusal = replay_extension_refusal();
            return 0;
        }
    } else {
        // A classic replay has no extension block, so the state kept from an extension read
        // earlier is cleared and cannot be taken for this replay's.
        clear_replay_extension_state();
    }
    // Every block has been accepted, and nothing below can refuse. The map is moved into
    // replay_map before its address is taken, since replay_scenario_data must point into the
    // vector that stays alive.
    header                = read;
    current_mission_index = read.campaign_mission;
    own_replay            = false;
    replay_map            = std::move(map);
    map_held              = true;
    replay_scenario_data  = replay_map.data();
    replay_scenario_size  = static_cast<uint32_t>(replay_map.size());
    return 1;
}

const std::string& last_replay_refusal() {
    return last_refusal;
}

//======================================================================================================
// read_replay_info
//======================================================================================================
bool read_replay_info(const char* path, PortReplayInfo& info, std::vector<uint8_t>* map) {
    // Both outputs are emptied first, so a caller that reuses them for a list of files never sees
    // data of the file before.
    info = PortReplayInfo{};
    if (map != nullptr) {
        map->clear();
    }
    FILE* file = pfopen(path, kPfopenRead);
    if (file == nullptr) {
        info.text = "the replay cannot be opened";
        return false;
    }
    struct Closer {
        FILE* file;
        ~Closer() { pfclose(file); }
    } closer{file};
    uint32_t   magic = 0;
    const bool read  = read_word_block(file, &magic);
    // magic stays 0 when its block cannot be read, so own is false then.
    info.own         = magic == kReplayMagicOwn;
    if (!read || (magic != kReplayMagicClassic && magic != kReplayMagicOwn)) {
        info.text = "not a replay";
        return false;
    }
    if (!read_block(file, &info.header, sizeof info.header)) {
        info.text = "the replay's header is damaged";
        return false;
    }
    if (reinterpret_cast<const uint8_t*>(&info.header)[kReplayMarkOffset] == 0) {
        info.text = "the replay's header is not a replay's";
        return false;
    }
    // The header is all that a classic replay has to tell, so a list is served without touching
    // the command log or the map. Damage further on in such a file therefore goes unnoticed unless
    // the map is asked for.
    if (!info.own && map == nullptr) {
        return true;
    }
    uint32_t log_length = 0;
    // The log is only stepped over, to bring the file position to the map's length; a length of 0
    // has no block to skip.
    if (!read_word_block(file, &log_length) || (log_length != 0 && skip_compressed_block(file) == 0)) {
        info.text = "the replay's commands are damaged";
        return false;
    }
    uint32_t map_length = 0;
    if (!read_word_block(file, &map_length)) {
        info.text = "the replay holds no map";
        return false;
    }
    // The map is kept only from 1 to kReplayInfoMapLimit (67,108,863) bytes. A larger one is
    // skipped: the result can still be true, with the caller's vector left empty.
    if (map != nullptr && map_length >= 1 && map_length <= kReplayInfoMapLimit) {
        if (const char* reason = read_claimed_block(*map, map_length, kReplayInfoMapLimit, file)) {
            info.text = std::string("the replay's map is damaged: ") + reason;
            return false;
        }
    } else if (map_length != 0 && skip_compressed_block(file) == 0) {
        info.text = "the replay's map is damaged";
        return false;
    }
    // The position now stands just behind the map, where the extension block begins. What is found
    // there goes into info and does not change the result.
    if (info.own) {
        read_replay_extension_info(file, info);
    }
    return true;
}

//======================================================================================================
// write_replay_from_parts
//======================================================================================================
int write_replay_from_parts(const char* path, uint32_t magic, const ReplayHeader& head, const uint8_t* log,
                            uint32_t log_length, const uint8_t* map, uint32_t map_length,
                            const uint8_t* extension, uint32_t extension_length) {
    // A null part is accepted only with a length of 0. This is checked before pfopen, so a wrong
    // call never starts a file.
    if ((log == nullptr && log_length != 0) || (map == nullptr && map_length != 0) ||
        (extension == nullptr && extension_length != 0)) {
        return 0;
    }
    FILE* file = pfopen(path, kPfopenReadWrite);
    if (file == nullptr) {
        return 0;
    }
    bool written = write_replay_head(file, magic, head) && write_word_block(file, log_length) &&
                   (log_length == 0 || write_compressed_block(log, log_length, file) != 0) &&
                   write_map_blocks(file, map, map_length);
    // The extension is passed as it stands in a file, so it is written plain, while the log and
    // the map are compressed here.
    if (written && extension_length != 0) {
        written = fwrite_all(extension, extension_length, file);
    }
    if (!written) {
        pfabandon(file);
        return 0;
    }
    return pfclose(file) ? 1 : 0;
}

//======================================================================================================
// copy_replay_with_frame_count
//======================================================================================================
namespace {

// The end of the compressed block that starts at `at`, walked by its piece sizes; 0 when a size runs past
// the bytes given.
size_t block_end(const std::vector<uint8_t>& bytes, size_t at) {
    // `at` is compared with the size before the subtraction, since an unsigned difference would
    // otherwise wrap to a huge number. A block has at least 8 bytes, so an end of 0 can only mean
    // failure.
    if (bytes.size() < at || bytes.size() - at < 8) {
        return 0;
    }
    // The second word of the block is its piece count; each piece is a length word followed by
    // that many bytes. A block at 0 with one piece of 20 stored bytes ends at 8 + 4 + 20 = 32.
    const uint32_t pieces = read_le32(bytes.data() + at + 4);
    at += 8;
    for (uint32_t i = 0; i < pieces; ++i) {
        if (bytes.size() - at < 4) {
            return 0;
        }
        const uint32_t stored = read_le32(bytes.data() + at);
        at += 4;
        if (stored == 0 || bytes.size() - at < stored) {
            return 0;
        }
        at += stored;
    }
    return at;
}

}  // namespace

bool copy_replay_with_frame_count(const char* source, const char* destination, uint32_t frames) {
    std::vector<uint8_t> bytes;
    if (source == nullptr || destination == nullptr ||
        !plat::read_file(plat::classic_to_native(source), bytes)) {
        return false;
    }
    // Only the ends of the first two blocks are needed: everything before magic_end and from
    // header_end on is copied byte for byte, without being unpacked.
    const size_t magic_end  = block_end(bytes, 0);
    const size_t header_end = magic_end != 0 ? block_end(bytes, magic_end) : 0;
    if (header_end == 0) {
        return false;
    }
    ReplayHeader head{};
    {
        // The header is unpacked through a second reading of the source. That handle is closed
        // before the destination is opened, and the rest of the copy comes from `bytes`.
        FILE* in = pfopen(source, kPfopenRead);
        if (in == nullptr) {
            return false;
        }
        uint32_t   magic = 0;
        const bool read  = read_word_block(in, &magic) && read_block(in, &head, sizeof head);
        pfclose(in);
        if (!read || (magic != kReplayMagicClassic && magic != kReplayMagicOwn)) {
            return false;
        }
    }
    head.frame_count = frames;
    FILE* out        = pfopen(destination, kPfopenReadWrite);
    if (out == nullptr) {
        return false;
    }
    // The new header may compress to another length than the old one, so the file is put together
    // anew instead of being patched in place.
    const bool written = fwrite_all(bytes.data(), magic_end, out) &&
                         write_compressed_block(&head, sizeof head, out) != 0 &&
                         fwrite_all(bytes.data() + header_end, bytes.size() - header_end, out);
    if (!written) {
        pfabandon(out);
        return false;
    }
    return pfclose(out);
}

// --- the engine-wide header
// ---------------------------------------------------------------------------------
uint8_t replay_game_speed() {
    return header.settings.speed;
}

uint16_t replay_campaign_mission() {
    return header.campaign_mission;
}

uint8_t replay_settings_byte37() {
    // The settings start at header byte 20 (their byte 50 is header byte 70), so this is byte 57
    // of the whole header.
    return reinterpret_cast<const uint8_t*>(&header.settings)[37];
}

void fill_replay_header(const GameSettings* settings, const PlayerSlot* slots, const uint32_t* colours) {
    header.settings = *settings;
    // Both copies take the size of the header's own arrays, so the caller must pass full arrays:
    // all 12 slot records and the whole colour order.
    std::memcpy(header.slots, slots, sizeof header.slots);
    std::memcpy(header.colours, colours, sizeof header.colours);
    // A start message already in the header is kept; only an empty one gets the default id.
    if (header.start_message[0] == 0) {
        header.start_message[0] = kStartMessageId;
    }
}

const ReplayHeader& current_replay_header() {
    return header;
}

int free_replay_map_data() {
    // The pointer and the size are cleared together with the vector they describe. A second call
    // finds map_held false and returns 0.
    const bool had       = map_held;
    map_held             = false;
    replay_map           = {};
    replay_scenario_data = nullptr;
    replay_scenario_size = 0;
    return had ? 1 : 0;
}

void replay_folder_base(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    std::string base = get_data_folder();
    // Takes off any run of trailing separators of either kind but leaves the last character, so a
    // folder of just "/" stays "/" and does not become empty.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) {
        base.pop_back();
    }
    std::snprintf(buffer, size, "%s", base.c_str());
}

// Stores the answer while the game's rules, slots and races can still be asked about; save_replay
// later uses it for both the magic and the extension block.
void decide_own_replay() {
    // A game of mod races plays back only with each slot's race, which the own form's block carries.
    own_replay = own_rules_or_extended() || any_mod_race();
}

bool is_own_replay() {
    return own_replay;
}

// Answers from the running game at each call and stores nothing, so it can be asked before the
// game's end, when is_own_replay has no answer for this game yet.
bool own_rules_or_extended() {
    return program_rules_apply() || game_is_extended();
}

bool last_replay_written() {
    return replay_saved;
}

void save_game_replay() {
    // Both 0 and -1 count as not saved.
    replay_saved = save_replay("LastReplay", true) == 1;
    if (replay_saved) {
        // Kept only after a successful save: a failed one leaves the previous game's LastReplay in
        // place, and that must not be kept as this game's.
        keep_replay(nullptr);
    }
}
