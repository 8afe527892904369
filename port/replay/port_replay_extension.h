// The extension block of the program's own replays (magic "vqRS"): written plain after the map data, it
// carries what a classic replay cannot: the rules record (which rules, which game data, which simulation
// revision, which mod), the slots beyond 12, the players' colours, the options of later subsystems, the
// state checkpoints and the frames at which the game was saved.
//
//     "VANTRELL" (8) | block version (4) | chunks to the end of the file
//     chunk: tag (4) | version (2) | 0 (2) | element count (4) | element size (4) | payload size (4) |
//     payload
//
// A reader finds the next chunk after the payload size whatever it read, so unknown tags and chunks of
// unexpected sizes are skipped. The block is untrusted input: a payload must be the count times the element
// size and fit the bytes the file still holds, or the block is refused as damaged; nothing of it reaches the
// game before the whole block has been read and accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct PortReplayInfo;

inline constexpr uint32_t kExtensionVersion   = 2;
inline constexpr size_t   kRuleRecordSize     = 224;
inline constexpr uint32_t kSimulationRevision = 24;
inline constexpr size_t   kDigestSize         = 20;
// The rules record's fields.
inline constexpr size_t kRuleNameAt      = 0;
inline constexpr size_t kRuleDigestAt    = 16;
inline constexpr size_t kRuleBuildAt     = 36;
inline constexpr size_t kRuleRevisionAt  = 68;
inline constexpr size_t kRuleFlagsAt     = 72;
inline constexpr size_t kRuleModIdAt     = 76;
inline constexpr size_t kRuleModPrintAt  = 108;
inline constexpr size_t kRuleModDependAt = 128;
inline constexpr char   kOwnRulesName[]  = "vantrell";
inline constexpr char   kBuildName[]     = "Vantrell-v0.7.3-beta";
// Any rules flag above bit 9 is an option this build does not have.
inline constexpr uint32_t kKnownRulesFlags = 0x3FF;

// A chunk's tag: four letters, the first in the lowest byte.
constexpr uint32_t chunk_tag(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[3])) << 24;
}

// write_extension_chunk: one chunk of count elements of element_size bytes; true when it was written.
bool write_extension_chunk(FILE* file, uint32_t tag, uint16_t version, const void* payload, uint32_t count,
                           uint32_t element_size);
// write_replay_extension: the whole block of the running game; true when every write succeeded.
bool write_replay_extension(FILE* file);
// read_replay_extension: the block of a replay about to play, from the file's position to its end. True
// when it was accepted; a refusal leaves the check record in state 4 with its text, logged "refused: ...".
bool read_replay_extension(FILE* file);
// replay_extension_refusal: the whole text of the last refusal (the check record keeps 63 characters).
const std::string& replay_extension_refusal();
// read_replay_extension_info: what the replay browser shows of the block, into the info; a refusal is left
// in its text.
void read_replay_extension_info(FILE* file, PortReplayInfo& info);
// clear_replay_extension_state: no extension state of an earlier own replay is left (a classic replay).
void clear_replay_extension_state();

// check_rule_record: null when this build can replay what the record describes, else the refusal (valid
// until the next call). digest: this build's game data digest, or null to compute it now.
const char* check_rule_record(const uint8_t* record, size_t length, const uint8_t* digest);
// game_data_digest: SHA-1 over the names, sizes and bytes of the 11 files the simulation runs on.
void game_data_digest(uint8_t out[kDigestSize]);
// build_rule_record: the running game's record, as the writer makes it.
void   build_rule_record(uint8_t out[kRuleRecordSize]);
size_t rule_record_size();
// rule_record_size_ok: the record sizes files hold (older forms are shorter): 72, 128 and 224.
bool rule_record_size_ok(size_t size);
// apply_rule_record: the replay rules of a record read whole (shorter records zero-extended).
void apply_rule_record(const uint8_t* record, size_t length);

// keep_start_slots: at a new game's start, after its header is filled: the records of slots 12..64 kept for
// the replay while extended players are on.
void keep_start_slots();
// apply_replay_slots / apply_replay_colours: at a replay's start, its SLOT, COLR and RGBS chunks applied.
void apply_replay_slots();
void apply_replay_colours();
