/*
 * Runs the computer players' script threads, which are small interpreters that each hold a
 * position in one of two script images. A start looks an id up in the image tables, takes a record
 * from the free list and puts it on the run list. Each pass counts down the waits and hands due
 * threads to the step, which decodes opcodes and calls their routines until one waits, retries or
 * ends the thread. The images must be set before threads run, since a thread stores only an offset
 * and a flag naming its image. Records are never allocated: they move between two lists over one
 * fixed array.
 */
#include "ai/AiScript.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ai/AiRegionOperations.h"
#include "ai/AiScriptOpcodes.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "base/engine_capacities.h"
#include "base/fatal_error.h"
#include "base/gamedata.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "pathing/PathingData.h"
#include "port/base/port_log.h"

// Indexed by the file flag, classic or expansion. The bytes belong either to loaded_blocks or to
// the caller of set_ai_script_file.
AiScriptFile               ai_script_files[2];
AiScriptThread             ai_script_threads[kAiScriptThreadRoom];
RecordList<AiScriptThread> ai_thread_run_list;
RecordList<AiScriptThread> ai_thread_free_list;
// One past the highest record index touched since the pool's set-up; it only grows until
// init_ai_thread_pool resets it. Touching record 5 makes it at least 6.
int                        ai_thread_written_end     = 0;
// A single value shared by all threads, not one per thread; setting up the pool clears it.
uint32_t                   ai_script_return_position = 0;

namespace {

const PortLogChannel kAiScriptLog = {"vantrell_ai.log", kLogFresh, ""};

// The order matters: index 0 is the classic file and 1 the expansion file, matching the flag used
// for ai_script_files, loaded_blocks and the threads.
const char* const kAiScriptFileNames[2] = {"scripts\\aiscript.bin", "scripts\\zrscript.bin"};

// The loaded blocks, when the images are the loaders' own (a caller's bytes are never freed here).
void* loaded_blocks[2] = {nullptr, nullptr};

// The thread a pass of run_ai_scripts visits next; freeing it moves the pass on (free_ai_thread).
AiScriptThread* pass_next = nullptr;

// The ids that start for a player of any slot type, in their classic order.
constexpr uint32_t kAlwaysAllowedScriptIds[] = {
    ai_script_id("EnBk"), ai_script_id("EnTr"), ai_script_id("ExTr"), ai_script_id("DWHe"),
    ai_script_id("PB3F"), ai_script_id("+Vi0"), ai_script_id("+Vi1"), ai_script_id("+Vi2"),
    ai_script_id("+Vi3"), ai_script_id("+Vi4"), ai_script_id("+Vi5"), ai_script_id("+Vi6"),
    ai_script_id("+Vi7"), ai_script_id("-Vi0"), ai_script_id("-Vi1"), ai_script_id("-Vi2"),
    ai_script_id("-Vi3"), ai_script_id("-Vi4"), ai_script_id("-Vi5"), ai_script_id("-Vi6"),
    ai_script_id("-Vi7"),
};

constexpr uint8_t kSlotComputer  = 1;
constexpr uint8_t kSlotRescuable = 7;

// Puts the value together byte by byte, low byte first, so the offset needs no alignment. Bytes 10
// 02 00 00 (hex) give 0x210, or 528. It checks no bounds: the caller has to know that offset + 3
// lies inside the image.
uint32_t read_u32_at(const uint8_t* bytes, uint32_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// A file image is usable when its table offset lies inside it and the table's ending entry (id 0) does too;
// every lookup can then walk the table without a bound of its own.
bool script_file_is_sound(const uint8_t* bytes, uint32_t size, uint32_t entry_size) {
    if (bytes == nullptr || size < 4) {
        return false;
    }
    // Held in 64 bits because the offset comes from the file: with 0xFFFFFFFE, a 32-bit entry + 4
    // would wrap to 2 and pass the size test.
    uint64_t entry = read_u32_at(bytes, 0);
    for (; entry + 4 <= size; entry += entry_size) {
        if (read_u32_at(bytes, static_cast<uint32_t>(entry)) == 0) {
            return true;
        }
    }
    return false;
}

uint32_t entry_size_of(int file_flag) {
    return file_flag == kAiScriptFileClassic ? kAiScriptEntryClassic : kAiScriptEntryExpansion;
}

// The table search of one file: the first entry of the id with a position wins; one with position 0 ends the
// search. An entry's position word cut by the file's end counts as 0.
uint32_t find_in_file(const AiScriptFile& file, uint32_t id) {
    if (file.bytes == nullptr) {
        return 0;
    }
    for (uint64_t entry = read_u32_at(file.bytes, 0); entry + 4 <= file.size; entry += file.entry_size) {
        uint32_t entry_id = read_u32_at(file.bytes, static_cast<uint32_t>(entry));
        if (entry_id == 0) {
            return 0;
        }
        if (entry_id == id) {
            // The loop only guarantees the four id bytes. In a file of 100 bytes an entry at 94
            // has a readable id (94 + 4 = 98), but its position would end at 102, so the result is
            // 0.
            return entry + 8 <= file.size ? read_u32_at(file.bytes, static_cast<uint32_t>(entry + 4)) : 0;
        }
    }
    return 0;
}

// Leaves the prev and next links alone; init_ai_thread_pool resets those itself before it builds
// the free list.
void clear_thread(AiScriptThread* thread) {
    thread->position    = 0;
    thread->wait        = 0;
    thread->player      = 0;
    thread->area_left   = 0;
    thread->area_top    = 0;
    thread->area_right  = 0;
    thread->area_bottom = 0;
    thread->centre_x    = 0;
    thread->centre_y    = 0;
    thread->town        = nullptr;
    thread->flags       = 0;
    thread->running     = false;
}

// The head of a list: threads join their lists in front, so the run list goes from the newest start to the
// oldest and a freed record is the next one handed out.
// note_thread_written: the record (null: none) may no longer hold what the pool's set-up wrote.
void note_thread_written(const AiScriptThread* thread) {
    if (thread != nullptr) {
        ai_thread_written_end =
            std::max(ai_thread_written_end, static_cast<int>(thread - ai_script_threads) + 1);
    }
}

// The thread must already be unlinked from its former list, because both of its links are
// overwritten here. The old head is noted as well, since its prev link changes.
void link_at_head(RecordList<AiScriptThread>& list, AiScriptThread* thread) {
    note_thread_written(thread);
    note_thread_written(list.head);
    thread->prev = nullptr;
    thread->next = list.head;
    if (list.head != nullptr) {
        list.head->prev = thread;
    } else {
        list.tail = thread;
    }
    list.head = thread;
}

// The masked flag is used directly as an array index, so the expansion bit has to be the lowest
// bit of the flags.
const char* file_name_of(const AiScriptThread* thread) {
    return kAiScriptFileNames[thread->flags & kAiThreadExpansionFile];
}

}  // namespace

/*
==========
load_ai_scripts
==========
*/
void load_ai_scripts() {
    free_ai_scripts();
    for (int flag = 0; flag < 2; ++flag) {
        uint32_t size  = 0;
        void*    block = load_file_whole(kAiScriptFileNames[flag], nullptr, &size, __LINE__);
        if (!script_file_is_sound(static_cast<const uint8_t*>(block), size, entry_size_of(flag))) {
            // This block is not in loaded_blocks yet, so free_ai_scripts would miss it. That call
            // then releases the other file if it was already loaded.
            free_block(block, __FILE__, __LINE__);
            free_ai_scripts();
            fatal_error_code(kAiScriptFileNames[flag], kGameDataWrongLength);
        }
        loaded_blocks[flag]   = block;
        ai_script_files[flag] = {static_cast<const uint8_t*>(block), size, entry_size_of(flag)};
    }
    // Done only once both images are in place; it also drops all threads, whose positions belonged
    // to the earlier images.
    init_ai_thread_pool();
}

/*
==========
free_ai_scripts
==========
*/
void free_ai_scripts() {
    for (int flag = 0; flag < 2; ++flag) {
        if (loaded_blocks[flag] != nullptr) {
            free_block(loaded_blocks[flag], __FILE__, __LINE__);
            loaded_blocks[flag] = nullptr;
        }
        // An image supplied by a caller is merely forgotten here. Threads are not touched: one
        // that runs afterwards finds null bytes, fails its first read and is ended with a log
        // line.
        ai_script_files[flag] = {};
    }
}

/*
==========
set_ai_script_file
==========
*/
bool set_ai_script_file(int file_flag, const uint8_t* bytes, uint32_t size) {
    if (file_flag != kAiScriptFileClassic && file_flag != kAiScriptFileExpansion) {
        return false;
    }
    // Checked before anything is released, so a refused image leaves the current one in use.
    if (!script_file_is_sound(bytes, size, entry_size_of(file_flag))) {
        return false;
    }
    if (loaded_blocks[file_flag] != nullptr) {
        free_block(loaded_blocks[file_flag], __FILE__, __LINE__);
        loaded_blocks[file_flag] = nullptr;
    }
    // Only the pointer is stored, so the caller must keep the bytes alive and unchanged until the
    // image is replaced or freed.
    ai_script_files[file_flag] = {bytes, size, entry_size_of(file_flag)};
    return true;
}

/*
==========
find_ai_script
==========
*/
AiScriptFound find_ai_script(uint32_t id) {
    // The classic file is searched first and wins when both hold the id. Position 0 means not
    // found, so an id listed there with position 0 is still looked up in the expansion file.
    for (int flag = 0; flag < 2; ++flag) {
        uint32_t position = find_in_file(ai_script_files[flag], id);
        if (position != 0) {
            return {position, flag};
        }
    }
    return {0, kAiScriptFileClassic};
}

int ai_thread_capacity() {
    // The array has a fixed size, so a larger configured pool is cut to it and a negative one
    // becomes 0. With 0 the free list stays empty and no thread can start.
    return std::clamp(engine_capacities.ai_town_pool, 0, kAiScriptThreadRoom);
}

int ai_thread_index(const AiScriptThread* thread) {
    return static_cast<int>(thread - ai_script_threads);
}

/*
==========
init_ai_thread_pool
==========
*/
void init_ai_thread_pool() {
    ai_thread_run_list        = {};
    ai_thread_free_list       = {};
    ai_script_return_position = 0;
    pass_next                 = nullptr;
    int capacity              = ai_thread_capacity();
    // Every record is cleared, including those beyond the capacity that never enter the free list.
    for (int i = 0; i < kAiScriptThreadRoom; ++i) {
        clear_thread(&ai_script_threads[i]);
        ai_script_threads[i].next = nullptr;
        ai_script_threads[i].prev = nullptr;
    }
    for (int i = 0; i < capacity; ++i) {
        // Appending keeps index order, so after a set-up the first thread started gets record 0,
        // the next one record 1.
        list_append(ai_thread_free_list, &ai_script_threads[i]);
    }
    // Reset last: the state just written is the baseline that later changes are measured against.
    ai_thread_written_end = 0;
}

/*
==========
start_ai_script
==========
*/
void start_ai_script(uint32_t id, int player, const int32_t* area) {
    // Tested before the slot is looked up, so these ids start even when the player has no slot
    // record.
    bool allowed = std::find(std::begin(kAlwaysAllowedScriptIds), std::end(kAlwaysAllowedScriptIds), id) !=
                   std::end(kAlwaysAllowedScriptIds);
    if (!allowed) {
        const PlayerSlot* slot = get_player_slot(player_slots, player);
        if (slot == nullptr) {
            return;
        }
        // A neutral slot may start just this one id; a slot of the computer type may start any.
        allowed =
            slot->type == kSlotComputerGame || (slot->type == kSlotNeutral && id == ai_script_id("Rscu"));
    }
    if (!allowed) {
        return;
    }
    AiScriptFound found = find_ai_script(id);
    if (found.position == 0) {
        return;
    }
    start_ai_thread(player, found.position, area, found.file_flag);
}

/*
==========
start_ai_thread
==========
*/
AiScriptThread* start_ai_thread(int player, uint32_t position, const int32_t* area, int file_flag) {
    AiScriptThread* thread = ai_thread_free_list.head;
    if (thread == nullptr) {
        return nullptr;
    }
    // Unlinking rewrites the neighbours' links, so they are noted first, while the thread still
    // points at them.
    note_thread_written(thread->prev);
    note_thread_written(thread->next);
    list_unlink(ai_thread_free_list, thread);
    link_at_head(ai_thread_run_list, thread);
    thread->running  = true;
    thread->position = position;
    thread->wait     = 0;
    thread->player   = static_cast<uint32_t>(player);
    // A side from 100 to 105 has its centre at 100 + 5 / 2 = 102. Without an area the box and
    // centre are zeroed, as the reused record still holds its last thread's values.
    if (area != nullptr) {
        thread->area_left   = area[0];
        thread->area_top    = area[1];
        thread->area_right  = area[2];
        thread->area_bottom = area[3];
        // Wrapping arithmetic as the classic 32-bit registers had it; a division rounds toward zero.
        thread->centre_x = static_cast<int32_t>(static_cast<uint32_t>(area[0]) +
                                                static_cast<uint32_t>((area[2] - area[0]) / 2));
        thread->centre_y = static_cast<int32_t>(static_cast<uint32_t>(area[1]) +
                                                static_cast<uint32_t>((area[3] - area[1]) / 2));
    } else {
        thread->area_left = thread->area_top = thread->area_right = thread->area_bottom = 0;
        thread->centre_x = thread->centre_y = 0;
    }
    thread->town  = nullptr;
    thread->flags = (thread->flags & (kAiThreadMark | kAiThreadStop)) | (file_flag != 0 ? 1u : 0u);
    return thread;
}

/*
==========
start_area_script
==========
*/
void start_area_script(AiScriptThread* from, int area, uint32_t position) {
    const int32_t   x      = area_x(area);
    const int32_t   y      = area_y(area);
    // One unit to each side makes the computed centre land on the point again: (x - 1) + 2 / 2 =
    // x.
    const int32_t   box[4] = {x - 1, y - 1, x + 1, y + 1};
    const int       player = static_cast<int>(from->player);
    AiScriptThread* thread =
        start_ai_thread(player, position, box, static_cast<int>(from->flags & kAiThreadExpansionFile));
    // With no free record the start is dropped entirely, and no defence is set up for the area
    // either.
    if (thread == nullptr) {
        return;
    }
    // Has to follow the start, which rewrites the flags and would discard an area number stored
    // earlier.
    thread->flags |= static_cast<uint32_t>(area) << kAiThreadAreaShift;
    defend_region(player, region_at(x, y), false);
    if (!ai_script_flag_set(player)) {
        defend_approaches(player, x, y);
    }
}

/*
==========
free_ai_thread
==========
*/
void free_ai_thread(AiScriptThread* thread) {
    // The running flag makes a second call harmless; without it the record would be linked into
    // the free list twice.
    if (thread == nullptr || !thread->running) {
        return;
    }
    // Must happen before the record is relinked, because link_at_head replaces next with a
    // free-list link and the pass would wander into the free list.
    if (pass_next == thread) {
        pass_next = thread->next;
    }
    note_thread_written(thread->prev);
    note_thread_written(thread->next);
    list_unlink(ai_thread_run_list, thread);
    link_at_head(ai_thread_free_list, thread);
    thread->running = false;
}

/*
==========
end_town_threads
==========
*/
void end_town_threads(const AiTown* town) {
    AiScriptThread* thread = ai_thread_run_list.head;
    while (thread != nullptr) {
        AiScriptThread* next = thread->next;
        // Threads without a town hold null here, so a null argument would end all of them.
        if (thread->town == town) {
            free_ai_thread(thread);
        }
        thread = next;
    }
}

/*
==========
run_ai_scripts
==========
*/
void run_ai_scripts() {
    AiScriptThread* thread = ai_thread_run_list.head;
    while (thread != nullptr) {
        // Kept outside the function because an opcode may free any thread, including the one due
        // next; free_ai_thread then moves this on. Threads started during the pass join at the
        // head, behind the walk, and first run in the next pass.
        pass_next     = thread->next;
        uint32_t wait = thread->wait;
        thread->wait  = wait - 1;
        // The value before the decrement decides: a wait of 2 is skipped in two passes and runs in
        // the third. On the running pass the field goes below zero, so a step that keeps its
        // thread has to leave a new wait.
        if (wait == 0) {
            // A stop request is noticed only when the wait has run out, not at once.
            if ((thread->flags & kAiThreadStop) != 0) {
                free_ai_thread(thread);
            } else {
                ai_script_step(thread);
            }
        }
        thread = pass_next;
    }
    pass_next = nullptr;
}

// --- the step ---------------------------------------------------------------------------------------------

const AiScriptFile& ai_thread_file(const AiScriptThread* thread) {
    return ai_script_files[thread->flags & kAiThreadExpansionFile];
}

namespace {

// Reads `width` little-endian bytes at the thread's position when they all lie inside its file.
bool read_script_bytes(AiScriptThread* thread, int width, uint32_t* value) {
    const AiScriptFile& file = ai_thread_file(thread);
    // The sum is taken in 64 bits so that a huge position cannot wrap. In a file of 100 bytes,
    // position 98 allows a width of 2 but not 4. On failure neither the position nor the value
    // changes.
    if (file.bytes == nullptr || static_cast<uint64_t>(thread->position) + width > file.size) {
        return false;
    }
    uint32_t result = 0;
    for (int i = 0; i < width; ++i) {
        result |= static_cast<uint32_t>(file.bytes[thread->position + i]) << (8 * i);
    }
    thread->position += static_cast<uint32_t>(width);
    *value = result;
    return true;
}

void log_bad_thread(const AiScriptThread* thread, uint32_t position, const char* reason) {
    log_ai_script("AI script thread of player %u in %s ends at position %u: %s", thread->player,
                  file_name_of(thread), position, reason);
}

}  // namespace

bool read_script_u8(AiScriptThread* thread, uint8_t* value) {
    uint32_t wide = 0;
    if (!read_script_bytes(thread, 1, &wide)) {
        return false;
    }
    *value = static_cast<uint8_t>(wide);
    return true;
}

bool read_script_u16(AiScriptThread* thread, uint16_t* value) {
    uint32_t wide = 0;
    if (!read_script_bytes(thread, 2, &wide)) {
        return false;
    }
    *value = static_cast<uint16_t>(wide);
    return true;
}

bool read_script_u32(AiScriptThread* thread, uint32_t* value) {
    return read_script_bytes(thread, 4, value);
}

bool read_script_text(AiScriptThread* thread, const char** text) {
    const AiScriptFile& file = ai_thread_file(thread);
    if (file.bytes == nullptr || thread->position >= file.size) {
        return false;
    }
    // The search is bounded by the bytes left, so a text without a terminator fails instead of
    // reading past the image.
    const void* end = std::memchr(file.bytes + thread->position, 0, file.size - thread->position);
    if (end == nullptr) {
        return false;
    }
    *text            = reinterpret_cast<const char*>(file.bytes + thread->position);
    // Steps over the terminator too: "abc" at position 40 leaves the thread at 44. The text
    // returned points into the image and lives only as long as it does.
    thread->position = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - file.bytes) + 1;
    return true;
}

void log_ai_script(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log_vprintf(kAiScriptLog, format, arguments);
    va_end(arguments);
}

// Only logs and gives back the result; the thread is freed by ai_script_step, so a routine has to
// return this value for the thread to end.
AiStep ai_script_end_bad(AiOpcodeCall& call, const char* reason) {
    log_bad_thread(call.thread, call.opcode_position, reason);
    return AiStep::ended;
}

namespace {

// Decodes the operands of the opcode at call.opcode_position (its byte already read) by the table; false,
// with a log line, when one is cut by the file's end.
bool decode_operands(AiOpcodeCall& call) {
    const AiOpcodeInfo* info = ai_opcode_info(call.opcode);
    for (int i = 0; i < 3; ++i) {
        call.operands[i] = 0;
    }
    call.text = nullptr;
    for (int i = 0; i < 3; ++i) {
        // Operands are packed from the front, and the first none closes the list. A text goes to
        // call.text and leaves its number slot at 0.
        AiOperand operand = info->operands[i];
        if (operand == AiOperand::none) {
            break;
        }
        bool read = operand == AiOperand::text
                        ? read_script_text(call.thread, &call.text)
                        : read_script_bytes(call.thread, ai_operand_width(operand), &call.operands[i]);
        if (!read) {
            char reason[96];
            std::snprintf(reason, sizeof reason, "opcode %d (%s) has %s", call.opcode, info->name,
                          operand == AiOperand::text ? "a text without its end" : "a cut operand");
            log_bad_thread(call.thread, call.opcode_position, reason);
            return false;
        }
    }
    return true;
}

}  // namespace

/*
==========
ai_script_step
==========
*/
void ai_script_step(AiScriptThread* thread) {
    // The bound stops a script that loops without a wait from hanging the game.
    for (uint32_t run = 0; run < kAiScriptStepBound; ++run) {
        AiOpcodeCall call    = {};
        call.thread          = thread;
        // Saved before the reads move the position, because log lines name the opcode's own start
        // and a retry returns to it.
        call.opcode_position = thread->position;
        uint8_t opcode       = 0;
        if (!read_script_u8(thread, &opcode)) {
            log_bad_thread(thread, call.opcode_position, "the position lies past the end of the file");
            free_ai_thread(thread);
            return;
        }
        // Must come before the operands are decoded, since both the operand table and the routines
        // are looked up by this number.
        if (opcode >= kAiScriptOpcodes) {
            // The classic end of a thread: no message.
            free_ai_thread(thread);
            return;
        }
        call.opcode = opcode;
        if (!decode_operands(call)) {
            free_ai_thread(thread);
            return;
        }
        AiStep result = ai_opcode_routine(opcode)(call);
        // Tested before the result is used: a freed record already sits in the free list, and
        // writing a position or wait to it would be wrong.
        if (!thread->running) {
            return;  // the routine ended the thread, or the thread's town was given up
        }
        switch (result) {
            case AiStep::next:
                continue;
            case AiStep::wait:
                return;
            case AiStep::retry:
                // Going back to the opcode byte makes the next run decode the same operands and
                // call the routine afresh, after the retry wait.
                thread->position = call.opcode_position;
                thread->wait     = kAiScriptRetryWait;
                return;
            case AiStep::ended:
                free_ai_thread(thread);
                return;
        }
    }
    // Reached only when every opcode in the bound asked for the next one; the thread is then ended
    // for good, not resumed in a later pass.
    log_bad_thread(thread, thread->position, "it ran the step bound of opcodes without waiting");
    free_ai_thread(thread);
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&ai_thread_run_list, sizeof ai_thread_run_list) &&
    register_state_region(&ai_thread_free_list, sizeof ai_thread_free_list) &&
    register_state_region(&ai_thread_written_end, sizeof ai_thread_written_end);

}  // namespace
