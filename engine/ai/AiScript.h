// The computer players' script files, their threads and the byte-code step that runs them.
//
// The game data brings two files of byte code, "scripts\aiscript.bin" (the classic game's scripts) and
// "scripts\zrscript.bin" (the expansion's). A running script is a thread: a record of the fixed pool with a
// position in one of the files, a wait, its player, an area of the map and the town it drives. The per-frame
// AI step walks the run list from the newest thread to the oldest, counts the waits down and steps each
// thread whose wait has run out; a step runs opcodes until one waits, retries or ends the thread.
//
// Thread scheduling is part of the synchronised game: the order of the run list, the reuse of freed records
// (which keep their mark and stop flags) and every wait decide what the computer players do, so two copies
// of a game agree only when every rule here is kept exactly.
//
// The byte code is data from outside. Unlike the classic engine, every read is checked against the end of
// the thread's file: an opcode byte past the end, a cut operand or a text without its NUL ends the thread
// with a log line, and a step that runs kAiScriptStepBound opcodes without waiting (a loop with no wait in
// it, which would hang the classic game) ends its thread the same way.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/record_list.h"

struct AiTown;

// --- script files -----------------------------------------------------------------------------------------

// Which file a thread runs: the flag's value in bit 0 of the thread's flags.
inline constexpr int kAiScriptFileClassic   = 0;  // "scripts\aiscript.bin"
inline constexpr int kAiScriptFileExpansion = 1;  // "scripts\zrscript.bin"

// The table's entry sizes: the classic file's entries carry 8 bytes nobody reads.
inline constexpr uint32_t kAiScriptEntryClassic   = 16;
inline constexpr uint32_t kAiScriptEntryExpansion = 8;

// One file image, loaded whole at set-up and read-only while a game runs.
struct AiScriptFile {
    const uint8_t* bytes      = nullptr;  // null when not loaded
    uint32_t       size       = 0;
    uint32_t       entry_size = 0;  // of the script table
};

extern AiScriptFile ai_script_files[2];  // by file flag

// ai_script_id: the id of a four-character script name, first character in the low byte ("Rscu").
constexpr uint32_t ai_script_id(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[3])) << 24;
}

// load_ai_scripts: both files whole through the game data loaders (a missing or empty file is fatal
// there), then init_ai_thread_pool. A file too short for its table offset, or whose table is not ended by
// an entry of id 0 inside the file, is a fatal game data error naming the file.
void load_ai_scripts();
// free_ai_scripts: frees both images and forgets them; nothing when not loaded.
void free_ai_scripts();
// set_ai_script_file: makes a caller's bytes a file image (tests and tools; the bytes stay the caller's
// and must outlive their use). Returns false, changing nothing, for bytes that load_ai_scripts refuses.
bool set_ai_script_file(int file_flag, const uint8_t* bytes, uint32_t size);

struct AiScriptFound {
    uint32_t position;   // 0: not found
    int      file_flag;  // kAiScriptFile*
};
// find_ai_script: the classic file's table first, then the expansion's; in each the first entry of the id
// with a non-zero position wins, and an entry of the id with position 0 ends that file's search.
AiScriptFound find_ai_script(uint32_t id);

// --- threads ----------------------------------------------------------------------------------------------

// Bits of AiScriptThread::flags.
inline constexpr uint32_t kAiThreadExpansionFile = 0x1;  // runs "scripts\zrscript.bin"
inline constexpr uint32_t kAiThreadMark          = 0x2;  // set by opcode 98
inline constexpr uint32_t kAiThreadStop          = 0x4;  // ends when its wait next runs out
inline constexpr int      kAiThreadAreaShift     = 3;    // bits 3 and up: the resource area id, 0 = none

struct AiScriptThread {
    AiScriptThread* next;
    AiScriptThread* prev;
    uint32_t        position;
    uint32_t        wait;
    uint32_t        player;
    int32_t         area_left;
    int32_t         area_top;
    int32_t         area_right;
    int32_t         area_bottom;
    int32_t         centre_x;
    int32_t         centre_y;
    AiTown*         town;
    uint32_t        flags;
    bool            running;  // on the run list (not saved: the lists say it)
};

// The room of the pool: the thread count of the largest unit table (ceil(262,144 × 100 / 1,700)).
inline constexpr int kAiScriptThreadRoom = 15421;

extern AiScriptThread             ai_script_threads[kAiScriptThreadRoom];
extern RecordList<AiScriptThread> ai_thread_run_list;
extern RecordList<AiScriptThread> ai_thread_free_list;
extern uint32_t                   ai_script_return_position;  // opcodes 64 and 65, one for all threads
// The records from this index on are as init_ai_thread_pool left them, linked in pool order: the pool hands
// out its lowest free record and takes records back at the free list's head, so a game writes the records
// below this bound alone, and its save writes the rest in their set-up form without reading them. Raised by
// the pool's own hand-out and return, found afresh by a load.
extern int ai_thread_written_end;

// ai_thread_capacity: the records of the pool in use (engine_capacities.ai_town_pool, within the room).
int ai_thread_capacity();
// ai_thread_index: the record's index in the pool.
int ai_thread_index(const AiScriptThread* thread);

// init_ai_thread_pool: every record cleared and linked into the free list in pool order; run list empty;
// the shared return position 0.
void init_ai_thread_pool();

// start_ai_script: runs script `id` for the player when the id is always allowed, the player's slot is a
// computer's, or the slot type is 7 and the id is "Rscu"; anything else, an unknown id and a full pool are
// ignored without a message. `area`: left, top, right, bottom in pixels, or null for no location.
void start_ai_script(uint32_t id, int player, const int32_t* area);
// start_ai_thread: the head of the free list put at the head of the run list with the position, wait 0,
// the player, the area and its centre (all 0 without one), no town; of its old flags the mark and the stop
// are kept, bit 0 becomes the file flag. Null when the pool is empty.
AiScriptThread* start_ai_thread(int player, uint32_t position, const int32_t* area, int file_flag);
// start_area_script: a thread of the starting thread's player and file at the position, in the box of the
// resource area's centre ± 1 pixel, with the area's id in its flags; the area's region is then defended, and
// its approaches unless the player follows its scripts closely. Nothing when no thread is free.
void start_area_script(AiScriptThread* from, int area, uint32_t position);
// free_ai_thread: off the run list onto the head of the free list. A pass of run_ai_scripts that was to
// visit this thread next skips to the one after it, so freeing any thread during a pass is safe.
void free_ai_thread(AiScriptThread* thread);
// end_town_threads: frees every running thread that drives the town.
void end_town_threads(const AiTown* town);
// run_ai_scripts: one pass over the run list: each thread's wait is lowered (0 wraps to 0xFFFFFFFF until
// the thread sets a new one); a thread whose wait was 0 is freed when its stop flag is set, else stepped.
void run_ai_scripts();

// save_ai_threads / load_ai_threads: the threads' part of the computer players' saved chunk; 1 on success, 0
// on the first failure. Saving clears every free record's fields, in memory too. A chunk whose lists do
// not link the pool whole, or whose thread drives a town not in play, fails and changes nothing; a version-0
// save's running positions move on by 176.
int save_ai_threads(FILE* file);
int load_ai_threads(uint32_t version, FILE* file);

// --- the step ---------------------------------------------------------------------------------------------

// The most opcodes one step runs. A step through byte code whose positions lie below 65,536 reaches this
// only by going round a loop that never waits, which would hang the classic game; the thread ends with a
// log line instead. Lower, and a long run of set-up opcodes could be cut; higher only costs time.
inline constexpr uint32_t kAiScriptStepBound = 65536;

// The retry wait: a condition opcode sets the position back to its own byte and waits this many frames.
inline constexpr uint32_t kAiScriptRetryWait = 30;

// What an opcode routine asks of the step loop.
enum class AiStep : uint8_t {
    next,   // continue: go on with the next opcode in the same step
    wait,   // the routine set the thread's wait; the step ends
    retry,  // the position goes back to the opcode's byte, the wait becomes 30, the step ends
    ended,  // the thread ends (the step frees it unless the routine already did)
};

// One opcode as the step decoded it. Before the routine runs, the thread's position already points behind
// the operands; a jump sets the thread's position.
struct AiOpcodeCall {
    AiScriptThread* thread;
    uint8_t         opcode;
    uint32_t        opcode_position;  // the opcode's byte
    uint32_t        operands[3];      // in table order (AiScriptTable.h); a text operand is not here
    const char*     text;             // opcode 39's zero-ended text inside the file, else null
};

using AiOpcodeRoutine = AiStep (*)(AiOpcodeCall& call);

// ai_script_step: runs opcodes of the thread until it waits, retries or ends, or kAiScriptStepBound.
void ai_script_step(AiScriptThread* thread);

// log_ai_script: one line of the computer players' log ("vantrell_ai.log").
void log_ai_script(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ai_script_end_bad: ends the thread for bad byte code, with one log line naming its player, file and
// position and the reason. Returns AiStep::ended for the routine to hand back.
AiStep ai_script_end_bad(AiOpcodeCall& call, const char* reason);

// Operand readers on a thread's file: each reads at the thread's position and advances it; false, leaving
// the thread unchanged, when the operand does not lie wholly inside the file (the caller ends the thread).
bool read_script_u8(AiScriptThread* thread, uint8_t* value);
bool read_script_u16(AiScriptThread* thread, uint16_t* value);
bool read_script_u32(AiScriptThread* thread, uint32_t* value);
// read_script_text: the zero-ended text at the position; false when the file ends before its NUL.
bool read_script_text(AiScriptThread* thread, const char** text);

// ai_thread_file: the file image a thread runs.
const AiScriptFile& ai_thread_file(const AiScriptThread* thread);
