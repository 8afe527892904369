/*
 * Writes and reads the chunked block that carries what a replay needs beyond the classic format:
 * the rules record, game options, extra slots, colours, checkpoints and save frames. Reading first
 * clears the state of any earlier replay, then collects the whole block into a Parsed, and hands
 * it to the game's setters only once no chunk was refused. Slots and colours wait in `kept` until
 * the game starts, when apply_replay_slots and apply_replay_colours put them in place. Writing
 * takes the slots from the same `kept`, as they were at the start, and the checkpoints and save
 * frames from the replay checks.
 */
#include "port/replay/port_replay_extension.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/base/classic_files.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/base/slot_colours.h"
#include "engine/game/gamedata.h"
#include "engine/net/net_record.h"
#include "engine/svc/svc_unit_parts.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "platform/little_endian.h"
#include "port/base/port_handicaps.h"
#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_moddata.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_modraces.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_players.h"
#include "port/data/port_rich_bases.h"
#include "port/formats/port_kovelsha.h"
#include "port/formats/port_state_record.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_replay_events.h"
#include "port/svc/svc_modes.h"
#include "port/svc/svc_replay_options.h"

namespace {

using plat::read_le32;
using plat::write_le32;

constexpr char   kBlockMagic[8] = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L'};
// A chunk header holds the tag at byte 0, a 16-bit version at 4, two zero bytes, the count at 8,
// the element size at 12 and the payload size at 16, all little-endian.
constexpr size_t kChunkHeader   = 20;
constexpr size_t kSlotRecord    = sizeof(PlayerSlot);
// Eight bytes of the slot's colour ramp, then its one minimap colour byte.
constexpr size_t kColourEntry   = 9;
// A byte that is nonzero when the slot has a custom colour, then its red, green and blue.
constexpr size_t kCustomEntry   = 4;
// The checkpoints are state hashes of the form they were recorded with: a replay of another form plays
// unchecked.
constexpr uint32_t kSyncVersion    = kStateHashVersion;
// At four bytes an entry this bounds the list to 1 MiB. A longer RICH chunk is not read; it falls
// through to the branch that logs it as ignored.
constexpr uint32_t kRichLimit      = 0x40000;
// This limit and the two after it differ in kind from the list limits: a recorded value above them
// is lowered to the limit, and the replay still plays.
constexpr uint32_t kArmyLimit      = 65536;
constexpr uint32_t kPoolsLimit     = 154;
constexpr uint32_t kUnitTableLimit = 262144;
constexpr uint32_t kSaveLimit      = 65536;
constexpr int      kSlotCountLimit = kMaxPlayerSlots - kClassicPlayerSlots;  // 53 records of slots 12..64
// The slot whose colour tables belong to the neutral player: a recorded colour never replaces them.
constexpr int kNeutralSlot = 11;

constexpr char kNotOurs[]  = "not a Vantrell replay this build reads";
// read_replay_extension compares the refusal with this text to tell a damaged block from a refused
// rules record, so damage must always be reported with this same constant.
constexpr char kDamaged[]  = "the replay's extension block is damaged";
constexpr char kNoRules[]  = "no rule record";
constexpr char kOtherSet[] = "rules this build does not have";

constexpr uint32_t kRule = chunk_tag("RULE");
constexpr uint32_t kRace = chunk_tag("RACE");
constexpr uint32_t kAilv = chunk_tag("AILV");
constexpr uint32_t kHcap = chunk_tag("HCAP");
constexpr uint32_t kMuts = chunk_tag("MUTS");
constexpr uint32_t kMode = chunk_tag("MODE");
constexpr uint32_t kRich = chunk_tag("RICH");
// parse_block reads this chunk, but write_replay_extension writes none.
constexpr uint32_t kStrs = chunk_tag("STRS");
constexpr uint32_t kUnts = chunk_tag("UNTS");
constexpr uint32_t kSlot = chunk_tag("SLOT");
constexpr uint32_t kColr = chunk_tag("COLR");
constexpr uint32_t kRgbs = chunk_tag("RGBS");
constexpr uint32_t kSync = chunk_tag("SYNC");
constexpr uint32_t kSave = chunk_tag("SAVE");

// The files the simulation runs on, in the digest's order.
constexpr const char* kDigestFiles[] = {
    "arr\\units.dat",       "arr\\weapons.dat",      "arr\\flingy.dat",       "arr\\sprites.dat",
    "arr\\images.dat",      "arr\\upgrades.dat",     "arr\\techdata.dat",     "arr\\orders.dat",
    "scripts\\iscript.bin", "scripts\\aiscript.bin", "scripts\\zrscript.bin",
};

// What a replay's chunks set for its game, applied at its start.
struct Kept {
    // The present flags, not the arrays, say whether a replay gave something: clearing lowers the
    // flags and leaves old bytes behind, so test the flag before reading its array.
    bool                                                slots_present = false;
    std::array<uint8_t, kMaxPlayerSlots * kSlotRecord>  slots{};
    bool                                                colours_present = false;
    std::array<uint8_t, kMaxPlayerSlots * kColourEntry> colours{};
    bool                                                custom_present = false;
    std::array<uint8_t, kMaxPlayerSlots * kCustomEntry> custom{};
    // The records of slots 12..64 as the running game started with them.
    bool                                                    start_slots_valid = false;
    std::array<uint8_t, kExtendedPlayerSlots * kSlotRecord> start_slots{};
};
// One replay's worth of state for the whole program. read_replay_extension fills it, the apply
// functions read it at the game's start, and write_replay_extension takes start_slots from it.
Kept kept;

// Owns the composed refusals that check_rule_record returns as a plain pointer. The next composed
// refusal overwrites it, so a caller that keeps the text must copy it, as parse_block does into
// its `why`.
std::string refusal_text;
// Why the last block read was refused; empty after one that was accepted.
std::string last_block_refusal;

// Bounds every walk over the slot and colour tables that the running game has: 65 slots with
// extended players, else the classic 12.
int slot_count() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

// The text fields of a rules record end where their room ends, whatever the file held.
void terminate_text_fields(uint8_t record[kRuleRecordSize]) {
    // The zeros go on the last byte before the digest, before the revision, before the mod's
    // fingerprint and at the record's end. text_at has no length of its own and depends on them.
    record[kRuleDigestAt - 1]   = 0;
    record[kRuleRevisionAt - 1] = 0;
    record[kRuleModPrintAt - 1] = 0;
    record[kRuleRecordSize - 1] = 0;
}

// Copies up to the first zero byte, so the record must have passed through widened_record first.
std::string text_at(const uint8_t* record, size_t at) {
    return std::string(reinterpret_cast<const char*>(record + at));
}

// A zeroed 224-byte record with the first min(length, 224) bytes of `bytes`, its text fields terminated.
std::array<uint8_t, kRuleRecordSize> widened_record(const uint8_t* bytes, size_t length) {
    // Starting from zeros gives a shorter, older record defined values for the fields it lacks: a
    // text reads as empty and a number as 0.
    std::array<uint8_t, kRuleRecordSize> record{};
    if (bytes != nullptr) {
        std::memcpy(record.data(), bytes, std::min(length, kRuleRecordSize));
    }
    terminate_text_fields(record.data());
    return record;
}

// An empty write succeeds without touching the file, which lets an empty list through even when
// its data pointer is null.
bool write_bytes(FILE* file, const void* data, size_t size) {
    return size == 0 || fwrite_all(data, size, file);
}

// The bytes from the file's position to its end; -1 when the position cannot be had.
int64_t bytes_left(FILE* file) {
    // Measures by seeking to the end and back, so on success the file stands where it stood before
    // and the caller can go on reading the payload.
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(file);
    if (end < at || std::fseek(file, at, SEEK_SET) != 0) {
        return -1;
    }
    return static_cast<int64_t>(end - at);
}

struct ChunkHeader {
    uint32_t tag;
    uint32_t version;
    uint32_t count;
    uint32_t element;
    // Payload bytes that follow the header; read_chunk_header accepts only a value equal to count
    // times element.
    uint32_t payload;
};

// The block's head: its magic and a version this build reads.
bool read_block_head(FILE* file) {
    // Reads 12 bytes and leaves the file at the first chunk's header. An older block version is
    // accepted and a newer one is not.
    uint8_t head[12];
    return std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, kBlockMagic, 8) == 0 &&
           read_le32(head + 8) <= kExtensionVersion;
}

// kEnd is a normal finish on a chunk boundary; kDamaged must stop the pass, since the place of the
// next header can no longer be relied on.
enum class ChunkRead { kEnd, kRead, kDamaged };

// The next chunk's header. Its payload is the count times the element size, counted in 64 bits, and lies
// within the file: a count is never trusted to size a list before this holds.
ChunkRead read_chunk_header(FILE* file, ChunkHeader* c) {
    uint8_t      raw[kChunkHeader];
    const size_t got = std::fread(raw, 1, sizeof raw, file);
    // The block has no end mark, so it ends where no further byte can be read. A remainder of 1 to
    // 19 bytes is too short for a header and counts as damage.
    if (got == 0) {
        return ChunkRead::kEnd;
    }
    if (got != sizeof raw) {
        return ChunkRead::kDamaged;
    }
    *c = ChunkHeader{read_le32(raw), static_cast<uint32_t>(raw[4] | raw[5] << 8), read_le32(raw + 8),
                     read_le32(raw + 12), read_le32(raw + 16)};
    const int64_t left = bytes_left(file);
    // With a count of 0x40000001 and an element of 4, the product is 0x100000004. In 32 bits it
    // would wrap to 4 and match a payload of 4, and the count would then size a list of a billion
    // entries.
    return static_cast<uint64_t>(c->count) * c->element != c->payload || left < 0 || c->payload > left
               ? ChunkRead::kDamaged
               : ChunkRead::kRead;
}

// What one pass over the block found; nothing of it reaches the game until the pass ends accepted.
struct Parsed {
    // Set as soon as a RULE chunk was read, even when its check then refuses the replay, so the
    // log can still name what the record says.
    bool                                 rules_read = false;
    std::array<uint8_t, kRuleRecordSize> rules{};
    // Races, AI levels, mutators and mode have no present flag: an empty vector means that the
    // replay brought none.
    std::vector<uint8_t>                 races;
    std::vector<uint8_t>                 ai_levels;
    int                                  ai_count = 0;
    std::vector<uint8_t>                 handicaps;
    bool                                 handicaps_present = false;
    std::vector<uint8_t>                 mutators;
    std::vector<uint8_t>                 mode;
    // Needed beside the list because a present but empty list differs from no list: the first says
    // that no unit is rich, the second leaves the choice open.
    bool                                 rich_present = false;
    std::vector<uint32_t>                rich;
    bool                                 strs_present  = false;
    uint32_t                             army          = 0;
    uint32_t                             pools         = 0;
    // Stays 0 when the replay has no UNTS chunk, the same value that clearing sets.
    uint32_t                             unit_table    = 0;
    bool                                 slots_present = false;
    std::vector<uint8_t>                 slots;
    bool                                 colours_present = false;
    std::vector<uint8_t>                 colours;
    bool                                 custom_present = false;
    std::vector<uint8_t>                 custom;
    bool                                 sync_present = false;
    std::vector<PortStateHash>           sync;
    std::vector<uint32_t>                saves;
};

// One pass over the chunks for playback; the refusal, when the block is refused, goes into `why`.
bool parse_block(FILE* file, Parsed& out, std::string& why) {
    if (!read_block_head(file)) {
        why = kNotOurs;
        return false;
    }
    // Each round handles one chunk and ends with a seek to the next. A chunk with an unknown tag,
    // or with a shape its branch does not accept, matches nothing and is passed over, so newer
    // chunks do not stop an older reader. Of two accepted chunks with the same tag the later one
    // replaces the earlier.
    for (;;) {
        ChunkHeader     c{};
        const ChunkRead read = read_chunk_header(file, &c);
        if (read == ChunkRead::kEnd) {
            break;
        }
        if (read == ChunkRead::kDamaged) {
            why = kDamaged;
            return false;
        }
        // Taken before any of the payload is read, so the pass finds the next header whether the
        // branch reads all, part or none of this chunk.
        const long           next = std::ftell(file) + static_cast<long>(c.payload);
        std::vector<uint8_t> bytes;
        // Fills the shared `bytes` and reports whether the whole size arrived. A size of 0
        // succeeds without a read, as an empty chunk is valid.
        auto                 read_payload = [&](size_t size) {
            bytes.assign(size, 0);
            return size == 0 || std::fread(bytes.data(), 1, size, file) == size;
        };
        bool short_read = false;
        // A RULE chunk too short to reach the revision field is skipped like an unknown one, and
        // the pass then ends with no rule record. Of one longer than the record only the first
        // part is read, and the seek below skips the rest.
        if (c.tag == kRule && c.payload >= kRuleRevisionAt) {
            short_read = !read_payload(std::min<size_t>(c.payload, kRuleRecordSize));
            if (!short_read) {
                // Stored before the check, because read_replay_extension logs the rule name,
                // revision and build from it when the check refuses.
                out.rules      = widened_record(bytes.data(), bytes.size());
                out.rules_read = true;
                // The first refusal ends the pass, so later chunks are not read. With no digest
                // passed, the check hashes this run's data files itself.
                if (const char* refused = check_rule_record(bytes.data(), bytes.size(), nullptr)) {
                    why = refused;
                    return false;
                }
            }
        } else if (c.tag == kSlot && c.element == kSlotRecord && c.count <= kSlotCountLimit) {
            // The count may be below 53. read_replay_extension zeroes the whole table before
            // copying, so slots without a record come out as zeros.
            short_read        = !read_payload(c.payload);
            out.slots_present = !short_read;
            out.slots         = bytes;
        } else if (c.tag == kColr && c.element == kColourEntry && c.count <= kMaxPlayerSlots) {
            short_read          = !read_payload(c.payload);
            out.colours_present = !short_read;
            out.colours         = bytes;
        } else if (c.tag == kRace && c.element == 1 && c.count <= kMaxPlayerSlots) {
            short_read = !read_payload(c.payload);
            out.races  = bytes;
        } else if (c.tag == kAilv && c.element == 2 && c.count <= kMaxPlayerSlots) {
            short_read    = !read_payload(c.payload);
            out.ai_levels = bytes;
            // The number of two-byte entries, not of bytes: a count of 8 comes with 16 bytes in
            // ai_levels.
            out.ai_count  = static_cast<int>(c.count);
        } else if (c.tag == kHcap && c.element == 1 && c.count <= kMaxPlayerSlots) {
            short_read            = !read_payload(c.payload);
            out.handicaps         = bytes;
            out.handicaps_present = !short_read;
        } else if (c.tag == kMuts && c.count == 1 &&
                   (c.element == 28 || c.element == 40 || c.element == 44 || c.element == 56 ||
                    c.element == 60 || c.element == 64)) {
            // Six record sizes are accepted, and the byte length travels with the data to
            // read_mutators_record.
            short_read   = !read_payload(c.payload);
            out.mutators = bytes;
        } else if (c.tag == kMode && c.count == 1 && c.element == 640) {
            short_read = !read_payload(c.payload);
            out.mode   = bytes;
        } else if (c.tag == kRich && c.element == 4 && c.count <= kRichLimit) {
            short_read       = !read_payload(c.payload);
            out.rich_present = !short_read;
            out.rich.resize(c.count);
            // The words are decoded one by one instead of being copied as a block, so the file's
            // little-endian order holds on any machine.
            for (uint32_t i = 0; !short_read && i < c.count; ++i) {
                out.rich[i] = read_le32(bytes.data() + 4 * i);
            }
        } else if (c.tag == kStrs && c.element == 8 && c.count == 1) {
            short_read       = !read_payload(c.payload);
            out.strs_present = !short_read;
            if (!short_read) {
                // Lowered to the limit, not refused: a recorded army of 70000 becomes 65536, and
                // 200 pools become 154.
                out.army  = std::min(read_le32(bytes.data()), kArmyLimit);
                out.pools = std::min(read_le32(bytes.data() + 4), kPoolsLimit);
            }
        } else if (c.tag == kUnts && c.element == 4 && c.count == 1) {
            short_read = !read_payload(c.payload);
            if (!short_read) {
                out.unit_table = std::min(read_le32(bytes.data()), kUnitTableLimit);
            }
        } else if (c.tag == kRgbs && c.element == kCustomEntry && c.count <= kMaxPlayerSlots) {
            short_read         = !read_payload(c.payload);
            out.custom_present = !short_read;
            out.custom         = bytes;
        } else if (c.tag == kSync && c.version == kSyncVersion && c.element == sizeof(PortStateHash)) {
            // The count was bounded by the bytes left above: the list is never larger than the file.
            out.sync.resize(c.count);
            // The hashes are read straight into the structs, so the file's bytes must have exactly
            // this build's layout. The version and element size tested in the condition stand for
            // that; a chunk that differs in either is skipped and the replay plays without
            // checkpoints.
            short_read       = c.payload != 0 && std::fread(out.sync.data(), 1, c.payload, file) != c.payload;
            out.sync_present = !short_read;
        } else if (c.tag == kSave && c.element == 4 && c.count <= kSaveLimit) {
            short_read = !read_payload(c.payload);
            // A SAVE chunk with more than 65536 frames never gets here; it is skipped, and no
            // saves are made again during playback.
            out.saves.resize(c.count);
            for (uint32_t i = 0; !short_read && i < c.count; ++i) {
                out.saves[i] = read_le32(bytes.data() + 4 * i);
            }
        } else if (c.tag == kRich) {
            // A list of another form is no list of this game's units: the choice is made again.
            log_printf(
                mutators_log(),
                "the replay's rich list of %u elements of %u bytes is ignored; the rich bases are chosen "
                "again from the seed",
                c.count, c.element);
        }
        // One test covers every branch: a payload that came up short refuses the whole block, so
        // the partly filled fields above are never applied.
        if (short_read || std::fseek(file, next, SEEK_SET) != 0) {
            why = kDamaged;
            return false;
        }
    }
    // The rules record is the one chunk a replay must have. Without it nothing shows that this
    // build can reproduce the game, however sound the other chunks are.
    if (!out.rules_read) {
        why = kNoRules;
        return false;
    }
    return true;
}

void load_digest_file(Sha1Context& context, const char* name) {
    // The name goes into the hash even when the file is missing or empty, and the length goes in
    // before the contents. Together they keep the boundary between two files fixed, so bytes moved
    // from the end of one to the start of the next give another digest.
    sha1_update(&context, name, std::strlen(name));
    uint32_t size  = 0;
    void*    bytes = load_file_whole_opt(name, nullptr, &size, true, 0, "port_replay_extension", __LINE__);
    if (bytes != nullptr && size != 0) {
        uint8_t length[4];
        write_le32(length, size);
        sha1_update(&context, length, sizeof length);
        sha1_update(&context, bytes, size);
    }
    free_block(bytes, "port_replay_extension", __LINE__);
}

// Every game that starts writes its replay ("LastReplay") when it ends, and one of the program's own form
// carries the checkpoints in its SYNC records: the checks record them for every such game.
bool own_replay_keeps_checkpoints() {
    return true;
}
// The comma expression calls set_checkpoint_keeper for its effect while this file's static objects
// are initialised; the value true only gives the variable something to hold. The previous keeper
// it returns is dropped.
const bool keeper_registered = (set_checkpoint_keeper(&own_replay_keeps_checkpoints), true);

}  // namespace

//======================================================================================================
// the rules record
//======================================================================================================
void game_data_digest(uint8_t out[kDigestSize]) {
    Sha1Context context;
    sha1_init(&context);
    // The order of the list is part of the digest. Adding, removing or moving an entry changes the
    // result for unchanged data, and check_rule_record then refuses every replay recorded before.
    for (const char* name : kDigestFiles) {
        load_digest_file(context, name);
    }
    sha1_finish(out, &context);
}

size_t rule_record_size() {
    return kRuleRecordSize;
}

bool rule_record_size_ok(size_t size) {
    // Only these exact sizes pass here, while widened_record pads or cuts whatever length it is
    // given.
    return size == 72 || size == 128 || size == kRuleRecordSize;
}

void build_rule_record(uint8_t out[kRuleRecordSize]) {
    // The zeros are also the terminators: the texts below are copied without their own, and with
    // no mod loaded the mod fields stay empty.
    std::memset(out, 0, kRuleRecordSize);
    const char* name = own_rules_or_extended() ? kOwnRulesName : "1.17";
    std::memcpy(out + kRuleNameAt, name, std::strlen(name));
    game_data_digest(out + kRuleDigestAt);
    // One less than the array's size leaves out the literal's terminator.
    std::memcpy(out + kRuleBuildAt, kBuildName, sizeof kBuildName - 1);
    write_le32(out + kRuleRevisionAt, kSimulationRevision);
    write_le32(out + kRuleFlagsAt, rules_flags());
    const std::string& mod = active_mod_id();
    if (!mod.empty()) {
        // Copies at most 31 characters of the id, so that it cannot run on through the fields
        // after it.
        std::memcpy(out + kRuleModIdAt, mod.data(), std::min<size_t>(mod.size(), 31));
        mod_data_fingerprint(out + kRuleModPrintAt);
        // The mods it was loaded with, so that a refusal can say which of them another run lacks.
        const std::string& with = active_mod_dependencies();
        // The length is limited so that the record's last byte stays 0 and ends the text. A longer
        // list of mods is cut short.
        std::memcpy(out + kRuleModDependAt, with.data(),
                    std::min<size_t>(with.size(), kRuleRecordSize - 1 - kRuleModDependAt));
    }
}

// Returns null when the record may play here, else the reason. The tests run in a fixed order,
// name, data, revision, options and mod, and the first that fails gives the text. That text is
// either constant or held in refusal_text. Any length is accepted, as the record is widened first.
const char* check_rule_record(const uint8_t* bytes, size_t length, const uint8_t* digest) {
    const std::array<uint8_t, kRuleRecordSize> record = widened_record(bytes, length);
    const std::string                          name   = text_at(record.data(), kRuleNameAt);
    if (name != "1.17" && name != kOwnRulesName) {
        return kOtherSet;
    }
    uint8_t ours[kDigestSize];
    // A caller that already has the digest can pass it; otherwise all eleven data files are loaded
    // and hashed for this one check.
    if (digest == nullptr) {
        game_data_digest(ours);
        digest = ours;
    }
    if (std::memcmp(record.data() + kRuleDigestAt, digest, kDigestSize) != 0) {
        return "game data other than this build's";
    }
    if (read_le32(record.data() + kRuleRevisionAt) != kSimulationRevision) {
        return "another revision of Vantrell's simulation";
    }
    // One set bit outside the known mask is enough to refuse: the game was played with an option
    // that this build cannot reproduce.
    if ((read_le32(record.data() + kRuleFlagsAt) & ~kKnownRulesFlags) != 0) {
        return "options this build does not have";
    }
    const std::string mod = text_at(record.data(), kRuleModIdAt);
    // A game recorded without a mod has no fingerprint to compare, so its check ends here.
    if (mod.empty()) {
        return nullptr;
    }
    char text[256];
    if (mod != active_mod_id()) {
        std::snprintf(text, sizeof text, "the mod %s's data, which this run did not load (--mod %s)",
                      mod.c_str(), mod.c_str());
        refusal_text = text;
        return refusal_text.c_str();
    }
    // The same id is not the same data: a game recorded with another version of the mod's files goes out
    // of step at its first difference, so only the same fingerprint plays, unless the player turned the
    // check off to look at such a replay anyway.
    uint8_t print[20];
    mod_data_fingerprint(print);
    if (std::memcmp(record.data() + kRuleModPrintAt, print, sizeof print) == 0) {
        return nullptr;
    }
    double check = 1;
    // The check is off only when the setting exists and is 0. A missing setting leaves the
    // fingerprint check on.
    if (settings_get_number("vantrell", "checkModFingerprint", check) && check == 0) {
        log_printf(replay_log(),
                   "played with another version of the mod %s's data: the fingerprint check is off",
                   mod.c_str());
        return nullptr;
    }
    const std::string  recorded = text_at(record.data(), kRuleModDependAt);
    const std::string& with     = active_mod_dependencies();
    // Reached only when the fingerprints differ. The dependency lists do not decide anything; they
    // choose the more helpful wording, naming both lists when they differ and the recorded one is
    // not empty.
    if (!recorded.empty() && recorded != with) {
        std::snprintf(text, sizeof text, "the mod %s with %s, where this run has %s", mod.c_str(),
                      recorded.c_str(), with.empty() ? "none of them" : with.c_str());
    } else {
        std::snprintf(text, sizeof text, "another version of the mod %s's data", mod.c_str());
    }
    // The text was built in a local buffer, so it moves to the static string before its pointer is
    // returned.
    refusal_text = text;
    return refusal_text.c_str();
}

void apply_rule_record(const uint8_t* bytes, size_t length) {
    const std::array<uint8_t, kRuleRecordSize> record = widened_record(bytes, length);
    // Checks nothing itself: read_replay_extension calls it only after parse_block has accepted
    // the same record. Of the mod it passes on only whether one was recorded.
    set_recorded_rules(text_at(record.data(), kRuleNameAt) == kOwnRulesName,
                       read_le32(record.data() + kRuleFlagsAt), record[kRuleModIdAt] != 0);
}

//======================================================================================================
// writing
//======================================================================================================
bool write_extension_chunk(FILE* file, uint32_t tag, uint16_t version, const void* payload, uint32_t count,
                           uint32_t element_size) {
    // Multiplied in 64 bits so that a size too large for the header's 32-bit field is refused
    // instead of being written wrapped. A null payload is allowed when the size is 0, as with an
    // empty list.
    const uint64_t size = static_cast<uint64_t>(count) * element_size;
    if (file == nullptr || size > UINT32_MAX || (payload == nullptr && size != 0)) {
        return false;
    }
    // Zeroed because bytes 6 and 7, between the version and the count, are not set below.
    uint8_t head[kChunkHeader] = {};
    write_le32(head, tag);
    head[4] = static_cast<uint8_t>(version);
    head[5] = static_cast<uint8_t>(version >> 8);
    write_le32(head + 8, count);
    write_le32(head + 12, element_size);
    write_le32(head + 16, static_cast<uint32_t>(size));
    // A chunk without elements still writes its 20-byte header, so a reader can tell an empty list
    // from an absent one.
    return write_bytes(file, head, sizeof head) && write_bytes(file, payload, static_cast<size_t>(size));
}

bool write_replay_extension(FILE* file) {
    // Stops at the first write that fails and returns false, leaving what was written so far in
    // the file; the caller has to deal with the incomplete block.
    uint8_t rules[kRuleRecordSize];
    build_rule_record(rules);
    // Taken from the record just built, so the option chunks that depend on a flag agree with the
    // flags playback will read.
    const uint32_t flags = read_le32(rules + kRuleFlagsAt);
    const int      n     = slot_count();

    std::vector<uint8_t> slots;
    for (int s = kClassicPlayerSlots; s < n; ++s) {
        const size_t at = slots.size();
        slots.resize(at + kSlotRecord);
        // The slots as the game started are preferred, since playback starts from them and the
        // live records may have changed during play. Slot 12 is the first record of start_slots
        // and slot 64 the last. In a game of 12 slots the loop does not run and the chunk is
        // written empty.
        if (kept.start_slots_valid) {
            std::memcpy(slots.data() + at, kept.start_slots.data() + (s - kClassicPlayerSlots) * kSlotRecord,
                        kSlotRecord);
        } else {
            std::memcpy(slots.data() + at, get_player_slot(player_slots, s), kSlotRecord);
        }
    }
    std::vector<uint8_t> colours(static_cast<size_t>(n) * kColourEntry);
    std::vector<uint8_t> custom(static_cast<size_t>(n) * kCustomEntry);
    bool                 any_custom = false;
    for (int s = 0; s < n; ++s) {
        // Slot 3, for example, takes bytes 27 to 34 for its ramp and byte 35 for its minimap
        // colour.
        std::memcpy(colours.data() + s * kColourEntry, player_color_ramp_entry(player_color_ramps, s), 8);
        colours[s * kColourEntry + 8] = *player_color_entry(player_minimap_colors, s);
        uint8_t rgb[3]                = {};
        if (get_slot_custom_colour(s, rgb)) {
            any_custom               = true;
            // The leading 1 marks the entry as used, which tells a custom black from a slot
            // without a custom colour. If no slot has one, the whole chunk is left out.
            custom[s * kCustomEntry] = 1;
            std::memcpy(custom.data() + s * kCustomEntry + 1, rgb, 3);
        }
    }
    uint8_t head[12];
    std::memcpy(head, kBlockMagic, 8);
    write_le32(head + 8, kExtensionVersion);
    // The rules record comes first, so a reader that refuses the replay by its rules stops before
    // the other chunks.
    if (!write_bytes(file, head, sizeof head) ||
        !write_extension_chunk(file, kRule, 1, rules, 1, kRuleRecordSize)) {
        return false;
    }
    // A game of a mode keeps it, so that playback plays the same mode, settings and seed; a game without
    // one writes no record, as before modes were played.
    if (!fixed_game_mode().id.empty()) {
        uint8_t mode[kModeRecordBytes];
        write_mode_record(mode);
        if (!write_extension_chunk(file, kMode, 1, mode, 1, kModeRecordBytes)) {
            return false;
        }
    }
    // A game of mutators keeps its set and the revision it was applied by, so that playback plays the same.
    if ((flags & kRulesMutatorsBit) != 0) {
        uint8_t mutators[kMutatorRecordBytes];
        write_game_mutators_record(mutators);
        if (!write_extension_chunk(file, kMuts, 1, mutators, 1, kMutatorRecordBytes)) {
            return false;
        }
    }
    // A unit table of another size than the players give is recorded, so that playback sizes the same
    // tables and unit ids and positions mean what they meant.
    if (const int32_t units = recorded_unit_capacity(); units != 0) {
        uint8_t bytes[4];
        write_le32(bytes, static_cast<uint32_t>(units));
        if (!write_extension_chunk(file, kUnts, 1, bytes, 1, 4)) {
            return false;
        }
    }
    // A game of handicaps keeps each slot's, so that playback plays the same maxima.
    if ((flags & kRulesHandicapsBit) != 0) {
        uint8_t handicaps[kHandicapRecordSize];
        write_handicap_record(handicaps);
        if (!write_extension_chunk(file, kHcap, 1, handicaps, kHandicapRecordSize, 1)) {
            return false;
        }
    }
    // A game of rich bases keeps the list of its rich resources, so that playback marks the same units.
    if (rich_bases_on()) {
        // The chunk is written even when the list is empty: playback then marks no unit rich
        // instead of choosing again.
        const std::vector<uint32_t> rich = copy_rich_list();
        std::vector<uint8_t>        bytes(rich.size() * 4);
        for (size_t i = 0; i < rich.size(); ++i) {
            write_le32(bytes.data() + 4 * i, rich[i]);
        }
        if (!write_extension_chunk(file, kRich, 1, bytes.data(), static_cast<uint32_t>(rich.size()), 4)) {
            return false;
        }
    }
    // A game of mod races says each slot's race, so that the replay gives the slots the same races. The
    // benchmark's army cannot be on in this build.
    if (any_mod_race()) {
        uint8_t races[kMaxPlayerSlots];
        for (int s = 0; s < kMaxPlayerSlots; ++s) {
            // One byte for each of the 65 slots, whether or not extended players are on.
            races[s] = static_cast<uint8_t>(player_mod_race(s));
        }
        if (!write_extension_chunk(file, kRace, 1, races, kMaxPlayerSlots, 1)) {
            return false;
        }
    }
    if ((flags & 0x4) != 0) {
        // Two bytes for each AI slot, matching the element size of 2 that parse_block asks for.
        uint8_t levels[2 * kAiLevelSlots];
        write_replay_ai_levels(levels);
        if (!write_extension_chunk(file, kAilv, 1, levels, kAiLevelSlots, 2)) {
            return false;
        }
    }
    // The slot and colour chunks are written for every game; their counts follow slot_count, so a
    // classic game has 0 slot records and 12 colour entries.
    if (!write_extension_chunk(file, kSlot, 1, slots.data(),
                               static_cast<uint32_t>(slots.size() / kSlotRecord), kSlotRecord) ||
        !write_extension_chunk(file, kColr, 1, colours.data(), static_cast<uint32_t>(n), kColourEntry) ||
        (any_custom &&
         !write_extension_chunk(file, kRgbs, 1, custom.data(), static_cast<uint32_t>(n), kCustomEntry))) {
        return false;
    }
    // A game made to be watched ends after its first frame: its checks and saves are no watched game's.
    if (is_observe_making()) {
        return true;
    }
    // Written even without checkpoints, unlike the save frames below, which get a chunk only when
    // there are some.
    const std::vector<PortStateHash>& sync = recorded_checkpoints();
    if (!write_extension_chunk(file, kSync, kSyncVersion, sync.data(), static_cast<uint32_t>(sync.size()),
                               sizeof(PortStateHash))) {
        return false;
    }
    const std::vector<uint32_t>& saves = recorded_save_frames();
    if (!saves.empty()) {
        std::vector<uint8_t> frames(saves.size() * 4);
        for (size_t i = 0; i < saves.size(); ++i) {
            write_le32(frames.data() + 4 * i, saves[i]);
        }
        if (!write_extension_chunk(file, kSave, 1, frames.data(), static_cast<uint32_t>(saves.size()), 4)) {
            return false;
        }
    }
    return true;
}

//======================================================================================================
// reading
//======================================================================================================
void clear_replay_extension_state() {
    // Lowering the flags is enough, because the arrays are zeroed again before they are refilled.
    // start_slots_valid is left alone: it describes the running game, not the replay being read.
    kept.slots_present   = false;
    kept.colours_present = false;
    kept.custom_present  = false;
    clear_recorded_rules();
    // A replay without checkpoints or options is played with none, not with an earlier replay's.
    set_replay_checkpoints({});
    set_replay_save_frames({});
    set_pending_slot_races(nullptr, 0);
    read_replay_ai_levels(nullptr, 0);
    read_handicap_record(nullptr, 0);
    read_mutators_record(nullptr, 0);
    set_replay_mode(nullptr, 0);
    set_replay_rich_list(nullptr, 0);
    set_replay_army_and_pools(0, 0);
    set_saved_unit_capacity(0);
}

bool read_replay_extension(FILE* file) {
    // Clearing comes first, so a block refused below leaves no rules, races or checkpoints of an
    // earlier replay behind.
    clear_replay_extension_state();
    replay_check_refused(nullptr);

    Parsed      parsed;
    std::string why;
    last_block_refusal.clear();
    // The whole block is parsed before anything is applied, so a chunk damaged near the end cannot
    // leave the game with half of a replay's settings.
    if (!parse_block(file, parsed, why)) {
        last_block_refusal = why;
        replay_check_refused(why.c_str());
        // The detailed line needs a rules record that was read and then refused. After damage the
        // plain reason is logged, even if a rules record had been read by then.
        if (parsed.rules_read && why != kDamaged) {
            log_printf(
                replay_log(), "refused: %s (rule %s, revision %u, build %s; this build has revision %d)",
                why.c_str(), text_at(parsed.rules.data(), kRuleNameAt).c_str(),
                read_le32(parsed.rules.data() + kRuleRevisionAt),
                text_at(parsed.rules.data(), kRuleBuildAt).c_str(), static_cast<int>(kSimulationRevision));
        } else {
            log_printf(replay_log(), "refused: %s", why.c_str());
        }
        return false;
    }
    if (!parsed.mode.empty()) {
        // The mode has to be set before check_replay_mode can judge it, so it is the one value
        // applied ahead of acceptance. A refusal takes it back, and the rules are applied only
        // after this test.
        set_replay_mode(parsed.mode.data(), parsed.mode.size());
        if (const char* refused = check_replay_mode()) {
            last_block_refusal = refused;
            set_replay_mode(nullptr, 0);
            replay_check_refused(refused);
            log_printf(replay_log(), "refused: %s", refused);
            return false;
        }
    }
    apply_rule_record(parsed.rules.data(), parsed.rules.size());
    if (!parsed.races.empty()) {
        set_pending_slot_races(parsed.races.data(), parsed.races.size());
    }
    if (!parsed.ai_levels.empty()) {
        read_replay_ai_levels(parsed.ai_levels.data(), parsed.ai_count, parsed.ai_levels.size());
    }
    if (parsed.handicaps_present) {
        read_handicap_record(parsed.handicaps.data(), parsed.handicaps.size());
    }
    if (!parsed.mutators.empty()) {
        read_mutators_record(parsed.mutators.data(), parsed.mutators.size());
    }
    if (parsed.rich_present) {
        // An empty list is a list too: the game recorded had no rich resource, and playback makes none.
        static const uint32_t no_unit = 0;
        // clear_replay_extension_state passes null to mean no list, and an empty vector's data()
        // may be null too. Pointing at a static word keeps the two apart while the count stays 0.
        set_replay_rich_list(parsed.rich.empty() ? &no_unit : parsed.rich.data(), parsed.rich.size());
    }
    if (parsed.strs_present) {
        set_replay_army_and_pools(parsed.army, parsed.pools);
    }
    // Needs no present flag: without a UNTS chunk the value is 0, which is what clearing set.
    set_saved_unit_capacity(static_cast<int32_t>(parsed.unit_table));
    if (parsed.slots_present) {
        kept.slots.fill(0);
        // The chunk's first record belongs to slot 12, so it is copied 12 records in. The limit of
        // 53 records checked by parse_block makes 65 at most, which just fills the array.
        std::copy(parsed.slots.begin(), parsed.slots.end(),
                  kept.slots.begin() + kClassicPlayerSlots * kSlotRecord);
        kept.slots_present = true;
    }
    if (parsed.colours_present) {
        kept.colours.fill(0);
        // Entries start at slot 0: the 12 of a classic game fill the first 108 of the 585 bytes,
        // and the rest stays zero.
        std::copy(parsed.colours.begin(), parsed.colours.end(), kept.colours.begin());
        kept.colours_present = true;
    }
    if (parsed.custom_present) {
        kept.custom.fill(0);
        // The zeros left after a short list have a first byte of 0, which apply_replay_colours
        // takes as no custom colour.
        std::copy(parsed.custom.begin(), parsed.custom.end(), kept.custom.begin());
        kept.custom_present = true;
    }
    // The lists are moved out of `parsed`, which is not used again after this point.
    set_replay_checkpoints(std::move(parsed.sync));
    set_replay_save_frames(std::move(parsed.saves));
    return true;
}

const std::string& replay_extension_refusal() {
    return last_block_refusal;
}

void read_replay_extension_info(FILE* file, PortReplayInfo& info) {
    // Walks the same chunks as parse_block but fills only the description of a replay; no rules,
    // slots or options of the game are set. info.text ends as the reason for a refusal, or empty.
    // info.header must already be filled, because its expansion field is compared below.
    if (!read_block_head(file)) {
        info.text = kNotOurs;
        return;
    }
    for (;;) {
        ChunkHeader     c{};
        const ChunkRead read = read_chunk_header(file, &c);
        if (read == ChunkRead::kEnd) {
            break;
        }
        if (read == ChunkRead::kDamaged) {
            info.text = kDamaged;
            return;
        }
        const uint32_t       tag = c.tag, count = c.count, element = c.element, payload = c.payload;
        const long           next = std::ftell(file) + static_cast<long>(payload);
        std::vector<uint8_t> bytes;
        auto                 read_payload = [&](size_t size) {
            bytes.assign(size, 0);
            return size == 0 || std::fread(bytes.data(), 1, size, file) == size;
        };
        if (tag == kRule && payload >= kRuleRevisionAt &&
            read_payload(std::min<size_t>(payload, kRuleRecordSize))) {
            const std::array<uint8_t, kRuleRecordSize> record = widened_record(bytes.data(), bytes.size());
            info.has_rules_record                             = true;
            info.rules_name                                   = text_at(record.data(), kRuleNameAt);
            info.build_name                                   = text_at(record.data(), kRuleBuildAt);
            info.mod_id                                       = text_at(record.data(), kRuleModIdAt);
            info.mod_dependencies                             = text_at(record.data(), kRuleModDependAt);
            info.revision                                     = read_le32(record.data() + kRuleRevisionAt);
            info.rules_flags                                  = read_le32(record.data() + kRuleFlagsAt);
            // The digest is of the data set this run has open: a replay of the other set is judged by its
            // rules name and revision alone.
            const bool  same_set = (info.header.expansion != 0) == (expansion_mode != 0);
            const char* text     = nullptr;
            // Only a replay of the data set now open can be held against this run's digest. For
            // the other set, the full check would refuse on the data alone, so only the two tests
            // that need no files are made.
            if (same_set) {
                text = check_rule_record(record.data(), record.size(), nullptr);
            } else if (info.rules_name != "1.17" && info.rules_name != kOwnRulesName) {
                text = kOtherSet;
            } else if (info.revision != kSimulationRevision) {
                text = "another revision of Vantrell's simulation";
            }
            info.text = text != nullptr ? text : "";
            if (text != nullptr) {
                // As the loader, the first refusal is the verdict.
                return;
            }
        } else if (tag == kSlot && element == kSlotRecord && count <= kSlotCountLimit) {
            // A short read gives an empty list here and the walk goes on, whereas parse_block
            // refuses the block.
            if (!read_payload(payload)) {
                bytes.clear();
            }
            info.slots = bytes;
        } else if (tag == kRace && element == 1 && count <= kMaxPlayerSlots) {
            if (!read_payload(payload)) {
                bytes.clear();
            }
            info.races = bytes;
        } else if (tag == kSync && element == sizeof(PortStateHash)) {
            // Taken from the header alone, whatever the chunk's version; the hashes themselves are
            // skipped by the seek below.
            info.sync_count = count;
        }
        if (std::fseek(file, next, SEEK_SET) != 0) {
            info.text = kDamaged;
            return;
        }
    }
    // An explanation that is already there is kept, not replaced by this more general one.
    if (!info.has_rules_record && info.text.empty()) {
        info.text = kNoRules;
    }
}

//======================================================================================================
// the slots and colours at a game's start
//======================================================================================================
void keep_start_slots() {
    // Lowered first, so that in a game without extended players the flag stays false and records
    // kept from an earlier game are not written into this one's replay.
    kept.start_slots_valid = false;
    if (!extended_players_enabled) {
        return;
    }
    for (int s = kClassicPlayerSlots; s < kMaxPlayerSlots; ++s) {
        std::memcpy(kept.start_slots.data() + (s - kClassicPlayerSlots) * kSlotRecord,
                    get_player_slot(player_slots, s), kSlotRecord);
    }
    kept.start_slots_valid = true;
}

void apply_replay_slots() {
    // When the replay brought no slots, or extended players are off, the flag stays false and a
    // replay written later takes its slots from the live records.
    kept.start_slots_valid = false;
    if (!kept.slots_present || !extended_players_enabled) {
        return;
    }
    // Skips the 12 classic records, then copies slots 12 to 64 twice: into start_slots, so that
    // writing this game's replay again gives the recorded slots, and into the game's own extended
    // slots.
    std::memcpy(kept.start_slots.data(), kept.slots.data() + kClassicPlayerSlots * kSlotRecord,
                kept.start_slots.size());
    std::memcpy(extended_player_slots(), kept.start_slots.data(), kept.start_slots.size());
    kept.start_slots_valid = true;
}

void apply_replay_colours() {
    // Custom colours are restored for all 65 slots and are raised before the ramps are written, so
    // the recorded ramp and minimap bytes have the last word in the tables.
    if (kept.custom_present) {
        for (int s = 0; s < kMaxPlayerSlots; ++s) {
            const uint8_t* e = kept.custom.data() + s * kCustomEntry;
            if (e[0] != 0) {
                // An entry of 1, 255, 128, 0 at slot 5 is raised as slot 5 with red 255, green 128
                // and blue 0. This code does not set the colour itself; the listener does.
                kept_custom_colour_restored.raise({s, e[1], e[2], e[3]});
            }
        }
    }
    if (kept.colours_present) {
        // Bounded by the slots of the running game, not by the entries recorded, so a list of 65
        // colours read into a classic game reaches only the first 12 slots.
        for (int s = 0; s < slot_count(); ++s) {
            if (s == kNeutralSlot) {
                continue;
            }
            const uint8_t* e = kept.colours.data() + s * kColourEntry;
            std::memcpy(player_color_ramp_entry(player_color_ramps, s), e, 8);
            *player_color_entry(player_minimap_colors, s) = e[8];
        }
    }
}
