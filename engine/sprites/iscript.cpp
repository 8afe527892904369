/*
 * Interprets the byte-coded animation scripts that move, change and spawn images. All scripts
 * share one byte buffer, the loaded base program first and appended mod code after it, and a
 * script's header leads through a table of animations to the offset where one begins. Playing an
 * animation points the image's state at that offset and runs it; later calls of run_iscript count
 * down a wait, then execute instructions until one waits again or ends the image. Instructions
 * change the image directly and reach units, bullets and sounds through iscript_context, helper
 * calls and raised events. The base program must be loaded before mod code is appended, and the
 * context must be set before a run.
 */
#include "sprites/iscript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/engine_capacities.h"
#include "base/fatal_error.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript_events.h"
#include "sprites/iscript_text.h"
#include "sprites/unit_links.h"
#include "world/map_state.h"

// Images keep offsets into this buffer, never pointers, so it may move when mod code is appended.
Iscript        iscript         = {};
// A run reads its unit, bullet and order signal from here. Each may be null, and an instruction
// that needs a missing one then leaves out that effect.
IscriptContext iscript_context = {};

namespace {

void fatal_and_exit(const char* text) {
    fatal_errorf("%s", text);
}

// Caller ids of the synced random draws the interpreter makes; they are part of the recorded behaviour.
constexpr uint8_t kRandomWaitrand   = 3;
constexpr uint8_t kRandomSoundList  = 4;
constexpr uint8_t kRandomSoundRange = 5;
constexpr uint8_t kRandomTurn       = 6;
constexpr uint8_t kRandomCondJump   = 7;

// This id closes the table of scripts, so no script can be found under it.
constexpr int kScriptIdEnd    = 0xFFFF;
constexpr int kAlternateSpark = 505;
// grdsprol places its sprite only where a unit of the first type could stand.
constexpr int kGroundSpriteType   = 0;
constexpr int kGasOverlayFull     = 430;
constexpr int kGasOverlayDepleted = 435;

// Operand bytes of each opcode; the sound lists (25, 28) add 2 bytes per entry. Unknown opcodes have none.
constexpr uint8_t kOperandBytes[78] = {
    2, 2, 1, 1, 2, 1, 2, 2, 4, 4, 2, 2, 0, 4, 4, 4, 4, 4, 2, 4,  // 0..19
    4, 3, 0, 1, 2, 1, 4, 0, 1, 0, 3, 1, 1, 0, 1, 1, 1, 1, 0, 0,  // 20..39
    1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 2, 0, 2, 1, 2, 4, 6,  // 40..59
    6, 2, 0, 2, 2, 1, 4, 0, 0, 4, 5, 4, 6, 8, 8, 4, 4, 2,        // 60..77
};

void report_broken_script(uint32_t position) {
    // One flag serves all scripts: the first broken position is printed, and later ones stop
    // silently even when they lie elsewhere. A broken script would otherwise print again at each
    // run.
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "an animation script stopped: position %u is outside the script\n", position);
    }
}

// The sound opcodes tell the game's sounds; a test of images alone has none hearing, and the script goes on.
void play_script_sound(int sound, int x, int y) {
    script_sound_played.raise({sound, x, y});
}

uint32_t total_size() {
    return static_cast<uint32_t>(iscript.bytes.size());
}

// Reads the low byte first: the bytes 34 12 (hex) give 0x1234. There is no range check here, so
// the caller must have shown that at + 1 is still inside the buffer.
uint16_t u16_at(uint32_t at) {
    return static_cast<uint16_t>(iscript.bytes[at] | (iscript.bytes[at + 1] << 8));
}

// Low byte first, like u16_at, and the caller must vouch for all four bytes. The casts come before
// the shifts because a top byte of 128 or more, shifted by 24, does not fit a signed int.
uint32_t u32_at(uint32_t at) {
    const uint8_t* p = iscript.bytes.data() + at;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The shorter way round a circle of 256 directions, so the result is 0 to 128. The mask wraps
// negative differences: for 10 and 250, -240 & 255 is 16; for 250 and 10 the difference is 240,
// which is over 128 and becomes 256 - 240 = 16 too.
int angle_between(int a, int b) {
    int d = (a - b) & 255;
    return d > 128 ? 256 - d : d;
}

// A mirrored image stores the direction of its unmirrored frame, so the one seen on screen is
// counted back from 32: stored 5 with the flip flag set is shown as 27.
int shown_direction(const CImage* image) {
    return (image->flags & kImageFlipped) != 0 ? 32 - image->direction : image->direction;
}

bool unit_cloaked(const CUnit* unit) {
    return unit != nullptr && (unit_status_flags(unit) & kUnitStatusCloakMask) != 0;
}

// image_create_relative: a new image above (towards the head) or below the given one; null when the table is
// full or the new image ended at once.
CImage* image_create_relative(CImage* image, int image_id, int x, int y, bool above) {
    CSprite* sprite = image->sprite;
    if (sprite == nullptr) {
        return nullptr;
    }
    CImage* made = alloc_image();
    if (made == nullptr) {
        return nullptr;
    }
    if (above) {
        sprite_link_image_before(sprite, made, image);
    } else {
        sprite_link_image_after(sprite, made, image);
    }
    // The new image is linked to the sprite before it is initialised, because its setup can
    // already run script steps, and those may look at the sprite and its primary image.
    image_init(made, image_id, sprite, x, y);
    image_setup(made);
    // A null GRP tells that the image ended during its setup. Its slot may then be taken by
    // another image, so nothing below may touch it.
    if (made->grp == nullptr) {
        return nullptr;
    }
    CUnit* unit = iscript_context.unit;
    // The hallucination look depends on who is watching: the owner's own screen and replays get
    // draw function 16, while other players see the ordinary image. An image that already has a
    // special draw function keeps it.
    if (made->draw_function == 0 && unit != nullptr &&
        (unit_status_flags(unit) & kUnitStatusHallucination) != 0 &&
        (unit_owner(unit) == local_player_slot || replay_playing)) {
        image_set_draw_function(made, 16);
        made->colouring = 0;
    }
    // The parent's shown direction is used, not its stored field, since a mirrored parent would
    // otherwise hand on the direction of the opposite side.
    if ((made->flags & kImageTurns) != 0) {
        image_set_direction(made, shown_direction(image));
    }
    // Under a cloaked unit a new image either joins the cloak or disappears. If its row says it is
    // drawn while cloaked, it takes over the primary image's draw function, when that is 2 to 7,
    // with its colouring, so both look alike. Otherwise it is hidden, and its area is invalidated
    // while it still counts as visible.
    if (unit_cloaked(unit)) {
        bool keeps_drawing = made->image_id < image_rows() && images_dat.draw_if_cloaked[made->image_id] != 0;
        if (keeps_drawing) {
            const CImage* primary = sprite->primary;
            if (made->draw_function == 0 && primary != nullptr && primary->draw_function >= 2 &&
                primary->draw_function <= 7) {
                image_set_draw_function(made, primary->draw_function);
                made->colouring = primary->colouring & 0xFFFF;
            }
        } else if ((made->flags & kImageHidden) == 0) {
            image_invalidate(made);
            made->flags |= kImageHidden;
        }
    }
    return made;
}

// A new sprite from a script: a thingy at the image's position plus the operand, told to the movers.
void spawn_sprite(const CImage* image, int sprite_id, int x, int y, int elevation, int direction) {
    if (image->sprite == nullptr) {
        return;
    }
    thingy_spawned.raise({sprite_id, normalise_coordinate(image->sprite->x) + image->x_offset + x,
                          image->sprite->y + image->y_offset + y, elevation, direction, false});
}

// Gives the image the primary image's direction and then works out its frame again. Callers that
// change the frameset must store it before the call, because the frame update comes last and has
// to see both.
void copy_primary_direction(CImage* image) {
    const CImage* primary = image->sprite != nullptr ? image->sprite->primary : nullptr;
    if (primary == nullptr) {
        return;
    }
    image_copy_direction(image, primary);
    image_set_draw_function(image, image->draw_function);
    image_update_frame(image);
}

void play_sound_list(const CImage* image, uint32_t list, int count) {
    // An empty list plays nothing and draws nothing: there is no sound to choose.
    if (count == 0 || image->sprite == nullptr) {
        return;
    }
    // The list starts at the first sound id, behind the count byte, with two bytes per entry: for
    // a list at 100, pick 2 reads the id at 104. The draw belongs to the synced sequence, so it is
    // made whether or not anyone hears the sound.
    int pick = game_random(kRandomSoundList) % count;
    play_script_sound(u16_at(list + 2 * static_cast<uint32_t>(pick)), normalise_coordinate(image->sprite->x),
                      normalise_coordinate(image->sprite->y));
}

}  // namespace

// A replaceable handler: set_image_script still returns false after calling it, so a handler that
// comes back is allowed.
void (*iscript_fatal)(const char* text) = fatal_and_exit;

// Four bytes are the least that can hold the offset of the script table, and the upper limit keeps
// each position within 32 bits. The base size taken here later separates the two header forms, and
// registered mod headers are forgotten because they pointed into the replaced program. On false
// the old program stays.
bool iscript_load(std::vector<uint8_t> bytes) {
    if (bytes.size() < 4 || bytes.size() > UINT32_MAX) {
        return false;
    }
    iscript.bytes     = std::move(bytes);
    iscript.base_size = static_cast<uint32_t>(iscript.bytes.size());
    iscript.mod_headers.clear();
    return true;
}

// The room is found by subtraction, which cannot wrap as a sum of the two sizes could. Growing the
// buffer may move it, so a pointer into the bytes must not be held across this call; offsets stay
// good.
bool append_mod_scripts(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size > UINT32_MAX - iscript.bytes.size()) {
        return false;
    }
    try {
        iscript.bytes.insert(iscript.bytes.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return false;  // insert keeps the program as it was when it cannot grow
    }
    return true;
}

uint32_t iscript_program_length() {
    return total_size();
}

// Cuts the buffer back to the loaded program. An image still standing in mod code then has a
// position past the end, and its next run stops there as broken instead of reading outside the
// buffer.
void drop_mod_scripts() {
    if (iscript.bytes.size() > iscript.base_size) {
        iscript.bytes.resize(iscript.base_size);
    }
    iscript.mod_headers.clear();
}

int register_mod_script(uint32_t header) {
    // Only appended code has the wide header form that iscript_animation_offset reads past the base program.
    if (header < iscript.base_size || static_cast<uint64_t>(header) + 8 > total_size()) {
        return -1;
    }
    iscript.mod_headers.push_back(header);
    // Ids follow the order of registration: the first header gets kFirstModScriptId, the third
    // that number plus 2. mod_script_header turns an id back into an index by the same
    // subtraction.
    return kFirstModScriptId + static_cast<int>(iscript.mod_headers.size()) - 1;
}

bool mod_script_header(int script_id, uint32_t* header) {
    if (script_id < kFirstModScriptId ||
        static_cast<size_t>(script_id - kFirstModScriptId) >= iscript.mod_headers.size()) {
        return false;
    }
    *header = iscript.mod_headers[static_cast<size_t>(script_id - kFirstModScriptId)];
    return true;
}

int mod_script_count() {
    return static_cast<int>(iscript.mod_headers.size());
}

bool add_mod_scripts(const std::vector<uint8_t>& code, const std::vector<IscriptTextHeader>& headers,
                     uint32_t base, std::vector<int>* ids) {
    ids->clear();
    if (headers.empty()) {
        return true;
    }
    // The code's jumps and header positions were worked out for one starting offset, so it is
    // accepted only if it lands exactly there. Code made for base 50000 is refused when the
    // program is 50020 bytes long.
    if (base != iscript_program_length() || !append_mod_scripts(code.data(), code.size())) {
        return false;
    }
    for (const IscriptTextHeader& header : headers) {
        int id = register_mod_script(static_cast<uint32_t>(header.position));
        if (id < 0) {
            // A refused header ends the work, but the code already appended and the ids registered
            // before it remain until drop_mod_scripts.
            return false;
        }
        ids->push_back(id);
    }
    return true;
}

// The program's first four bytes give the position of a table with four bytes per entry: a script
// id and its header's offset, two bytes each. The search ends at the closing id or at the end of
// the program. The result 0 can stand for "not found" because offset 0 holds the table's position
// and so cannot be a header.
uint32_t iscript_header_of(int script_id) {
    if (total_size() < 4) {
        return 0;
    }
    uint32_t at = u32_at(0);
    // The sum is made in 64 bits, so a table position near the 32-bit limit fails the test instead
    // of wrapping to a small number.
    while (static_cast<uint64_t>(at) + 4 <= total_size()) {
        int id = u16_at(at);
        if (id == kScriptIdEnd) {
            return 0;
        }
        if (id == script_id) {
            return u16_at(at + 2);
        }
        at += 4;
    }
    return 0;
}

// The offset table begins 8 bytes into the header; its entries are two bytes wide in the base
// program and four in appended code, which may lie beyond what two bytes reach. Animation 3 is
// therefore found at header + 14 or at header + 20. The result 0 means there is nothing to run.
uint32_t iscript_animation_offset(uint32_t header, int n) {
    const bool base = header < iscript.base_size;
    // An animation the header's type does not have is refused for every header, mod or not: its entry
    // would be whatever bytes follow the header (the next header's type byte, say), and a building's
    // "Built" under a 14-animation header then ran another script's bytes as its program.
    if (static_cast<uint64_t>(header) + 5 > total_size() || n < 0 ||
        n >= iscript_animation_count(iscript.bytes[header + 4])) {
        return 0;
    }
    if (base) {
        // The 10 is the 8 bytes before the table plus the two of the entry itself; the wide form
        // below needs 12 for the same reason.
        if (static_cast<uint64_t>(header) + 2ull * n + 10 > total_size()) {
            return 0;
        }
        return u16_at(header + 8 + 2 * static_cast<uint32_t>(n));
    }
    if (static_cast<uint64_t>(header) + 4ull * n + 12 > total_size()) {
        return 0;
    }
    return u32_at(header + 8 + 4 * static_cast<uint32_t>(n));
}

// Mod ids are tried first, then the table of the base program. This stores the header alone: the
// running position does not change until an animation is played, and a failed lookup leaves the
// image with its old script.
bool set_image_script(CImage* image, int script_id) {
    uint32_t header = 0;
    if (!mod_script_header(script_id, &header)) {
        header = iscript_header_of(script_id);
    }
    if (header == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "script %d does not exist", script_id);
        iscript_fatal(text);
        return false;
    }
    image->script.header = header;
    return true;
}

// Returns false when the image ended in the run started here, after which the caller must not use
// it. A request that is ignored returns true, since the image lives on unchanged.
bool image_play_animation(CImage* image, int n) {
    IscriptState& state = image->script;
    // A dying image is not made to die again, which would restart its death from the first frame.
    if (n == kAnimationDeath && state.animation == kAnimationDeath) {
        return true;
    }
    // Images without the full-script flag accept nothing numbered above the death animation.
    if ((image->flags & kImageFullScript) == 0 && n > kAnimationDeath) {
        return true;
    }
    // These two animations may be asked for again while they run; starting over each time would
    // hold them at their first frames.
    if (n == state.animation && (n == kAnimationWalking || n == kAnimationIsWorking)) {
        return true;
    }
    // A repeated attack must follow its opening. Asked for while walking, the ground repeat
    // becomes the ground init; asked for during that init or an earlier repeat, it stays a repeat.
    // The air attack follows the same rule.
    if (n == kAnimationGndAttkRpt && state.animation != kAnimationGndAttkRpt &&
        state.animation != kAnimationGndAttkInit) {
        n = kAnimationGndAttkInit;
    } else if (n == kAnimationAirAttkRpt && state.animation != kAnimationAirAttkRpt &&
               state.animation != kAnimationAirAttkInit) {
        n = kAnimationAirAttkInit;
    }
    // An animation without an entry (or past the header's count) is never started: an entry of 0 would run
    // the buffer's first bytes as a program.
    uint32_t entry = iscript_animation_offset(state.header, n);
    if (entry == 0) {
        return true;
    }
    // The whole state is replaced, so that neither a wait nor a return address of the previous
    // animation carries over. With the wait at 0 the run below executes the first instructions at
    // once.
    state.animation      = static_cast<uint8_t>(n);
    state.pc             = entry;
    state.wait           = 0;
    state.return_address = 0;
    return run_iscript(image, &state, false, nullptr);
}

namespace {

// Runs nest when an image made by a script runs its first step at once, inside the run that made it. The
// whole nest shares kIscriptNestBudget steps: scripts whose new images make images in turn would otherwise
// branch without end, since images that end free their slots for the next ones. A spent nest stops like one
// broken loop, and its images carry on in the next frame.
int g_run_depth  = 0;
int g_nest_steps = 0;

// Counts the open runs for as long as it lives, so each way out of the loop lowers the depth
// again. The outermost run clears the shared step count. Copying is forbidden because each copy
// would lower the depth once more than it was raised.
struct NestedRun {
    NestedRun() {
        if (g_run_depth++ == 0) {
            g_nest_steps = 0;
        }
    }
    ~NestedRun() { --g_run_depth; }
    NestedRun(const NestedRun&)            = delete;
    NestedRun& operator=(const NestedRun&) = delete;
};

// The most steps the plain loop takes before the whole one goes on: far below the run's budget, so that the
// budget is met only in the whole loop, which counts the plain steps as its own.
constexpr int kPlainStepsAtMost = 32;
static_assert(kPlainStepsAtMost < kIscriptStepBudget);

/*
==========
run_plain_steps

The steps of a run that only shows a frame, goes to another place and waits, as every standing unit's
script does each frame: the same effects as the whole loop's, without its setup. Returns true when the run
reached its wait; false, with the steps it took in *steps, where the whole loop takes over at the next
instruction (any other opcode, or one the loop must report as broken).
==========
*/
bool run_plain_steps(CImage* image, IscriptState* state, int* steps) {
    const uint8_t* const bytes = iscript.bytes.data();
    const uint32_t       size  = total_size();
    // The place is kept here and stored where the run leaves the loop or calls out: read back from the
    // state each step, each waited for its own store of the step before.
    uint32_t pc = state->pc;
    for (int step = 0; step < kPlainStepsAtMost; ++step) {
        if (pc >= size) {
            state->pc = pc;
            *steps    = step;
            return false;
        }
        const uint8_t op = bytes[pc];
        // The present frame counts as the first one waited, so one less is stored: wait 3 stores
        // 2, two later calls count it down, and the third runs on. An operand of 0 wraps to 255.
        if (op == kOpWait && uint64_t{pc} + 2 <= size) {
            state->pc    = pc + 2;
            state->wait  = static_cast<uint8_t>(bytes[pc + 1] - 1);
            // The whole loop is not entered on this path, so the count it would have left behind
            // is stored here.
            g_nest_steps = step;
            return true;
        }
        // The position stays on the instruction that was not taken, and nothing of it has been
        // done yet, so the whole loop can decode it from its first byte and, if its operands are
        // cut off, report it.
        if ((op != kOpGoto && op != kOpPlayfram) || uint64_t{pc} + 3 > size) {
            state->pc = pc;
            *steps    = step;
            return false;
        }
        const uint16_t value = u16_at(pc + 1);
        if (op == kOpGoto) {
            // A jump uses up a step like any other instruction, so a script that jumps in a circle
            // leaves this loop after 32 steps.
            pc = value;
            continue;
        }
        pc += 3;
        if (value != image->frameset) {
            state->pc = pc;
            image_set_frameset(image, value);
        }
    }
    state->pc = pc;
    *steps    = kPlainStepsAtMost;
    return false;
}

// The whole loop, from its step first_step on (the plain steps taken before it count as its own).
[[gnu::noinline]] bool run_all_steps(CImage* image, IscriptState* state, bool dry_run, int* distance_out,
                                     int first_step);

// The run of a script that does not wait: a call of its own, so that a waiting image's run, the most
// common of a frame, returns without setting up the frame the steps need.
[[gnu::noinline]] bool run_from_place(CImage* image, IscriptState* state, bool dry_run, int* distance_out) {
    // A run inside another shares the nest's count of steps, so only an outermost one takes the plain
    // steps first; a dry run shows no frame.
    int first_step = 0;
    // On false the state's position and first_step fit together: the whole loop resumes at the
    // next instruction with the steps already spent.
    if (!dry_run && g_run_depth == 0 && run_plain_steps(image, state, &first_step)) {
        return true;
    }
    return run_all_steps(image, state, dry_run, distance_out, first_step);
}

}  // namespace

// Advances one image's script by a frame. False means that the image was freed and must not be
// used any more; a wait, a broken script and a spent budget all return true. A dry run changes the
// state too, both wait and position, so a caller that only wants to look ahead passes a copy.
bool run_iscript(CImage* image, IscriptState* state, bool dry_run, int* distance_out) {
    if (state->wait > 0) {
        --state->wait;
        return true;
    }
    return run_from_place(image, state, dry_run, distance_out);
}

namespace {

bool run_all_steps(CImage* image, IscriptState* state, bool dry_run, int* distance_out, int first_step) {
    NestedRun nest;
    // The guard above has just cleared the count if this is the outermost run, so the plain steps
    // must be added after it, not before.
    g_nest_steps += first_step;
    CUnit* const   unit = iscript_context.unit;
    const uint32_t size = total_size();
    // Two limits hold at once: the steps of this run and those of the whole nest. A run made
    // inside this one raises the second count, so it can end this loop early.
    for (int step = first_step; step < kIscriptStepBudget && g_nest_steps < kIscriptNestBudget;
         ++step, ++g_nest_steps) {
        uint32_t pc = state->pc;
        if (pc >= size) {
            report_broken_script(pc);
            return true;
        }
        uint8_t  op      = iscript.bytes[pc];
        uint32_t operand = pc + 1;
        uint32_t length  = op < 78 ? kOperandBytes[op] : 0;
        // A sound list's length is in its first byte: 3 entries take 1 + 2 x 3 = 7 operand bytes.
        // If even that byte lies past the end, the table's length of 1 stays in place and the test
        // below refuses the instruction.
        if ((op == kOpPlaysndrand || op == kOpAttackmelee) && operand < size) {
            length = 1 + 2u * iscript.bytes[operand];
        }
        // This one test covers all operand bytes, so the readers below need none of their own. A
        // failing instruction leaves the position where it was, and the next run stops at the same
        // place.
        if (static_cast<uint64_t>(operand) + length > size) {
            report_broken_script(pc);
            return true;
        }
        uint32_t next = operand + length;
        // The position moves on before the instruction acts. A jump merely overwrites it, and a
        // condition that fails needs to do nothing.
        state->pc     = next;
        auto s8       = [&](uint32_t at) { return static_cast<int8_t>(iscript.bytes[operand + at]); };
        auto u8       = [&](uint32_t at) { return iscript.bytes[operand + at]; };
        auto u16      = [&](uint32_t at) { return u16_at(operand + at); };
        auto u32      = [&](uint32_t at) { return u32_at(operand + at); };

        // Control flow runs in a dry run too; every other opcode is an effect and is skipped there.
        switch (op) {
            case kOpWait:
                state->wait = static_cast<uint8_t>(u8(0) - 1);
                return true;
            case kOpWaitrand: {
                // A dry run passes over a random wait without drawing a number and looks at what
                // follows, whereas a plain wait stops it.
                if (dry_run) {
                    continue;
                }
                // A reversed range is read as the same range from its smaller end, so the divisor is never 0.
                int low  = u8(0);
                int high = u8(1);
                if (high < low) {
                    int t = low;
                    low   = high;
                    high  = t;
                }
                int r       = game_random(kRandomWaitrand) & 0xFF;
                // Both ends are included, and one is taken off as for a plain wait. With operands
                // 2 and 5 and r = 10, 10 % 4 + 2 - 1 stores 3, a wait of 4 frames.
                state->wait = static_cast<uint8_t>(r % (high - low + 1) + low - 1);
                return true;
            }
            case kOpGoto:
                state->pc = u16(0);
                continue;
            case kOpWideGoto:
                state->pc = u32(0);
                continue;
            case kOpCall:
                // There is one return address, not a stack: a call made inside a called part
                // overwrites it, so calls go one level deep.
                state->return_address = next;
                state->pc             = u16(0);
                continue;
            case kOpWideCall:
                state->return_address = next;
                state->pc             = u32(0);
                continue;
            case kOpReturn:
                state->pc = state->return_address;
                continue;
            case kOpRandcondjmp:
            case kOpWideRandcondjmp: {
                int r = game_random(kRandomCondJump) & 0xFF;
                // The comparison includes equality: operand 127 jumps for 128 of the 256 values,
                // 255 always jumps, and 0 still jumps when the draw is 0. The number is drawn in a
                // dry run as well, because it decides the way on.
                if (r <= u8(0)) {
                    state->pc = op == kOpRandcondjmp ? u16(1) : u32(1);
                }
                continue;
            }
            case kOpPwrupcondjmp:
            case kOpWidePwrupcondjmp:
                // The jump is taken by images that are not their sprite's primary one, so one
                // script can serve both roles.
                if (image->sprite != nullptr && image->sprite->primary != image) {
                    state->pc = op == kOpPwrupcondjmp ? u16(0) : u32(0);
                }
                continue;
            case kOpEnd:
                // Nothing after an end belongs to this script: a dry run stops here instead of running on
                // into whatever bytes follow.
                if (dry_run) {
                    return true;
                }
                // The image is gone after this, and the state may be part of it, so the run leaves
                // at once without reading either again.
                image_free(image);
                return false;
            case kOpMove: {
                // The operand counts in units of 256, so 4 means a speed of 1024 before the unit's
                // own adjustment. The result is reported even in a dry run, which lets a caller
                // learn the distance without moving anything; a later move in the same run
                // replaces the value.
                int speed = u8(0) * 256;
                if (unit != nullptr) {
                    speed = unit_script_speed(unit, speed);
                }
                if (distance_out != nullptr) {
                    *distance_out = speed;
                }
                if (!dry_run && unit != nullptr) {
                    script_steered_unit.raise({unit, ScriptSteeredUnit::Kind::speed_set, speed});
                }
                continue;
            }
            default:
                break;
        }
        if (dry_run) {
            continue;
        }
        switch (op) {
            case kOpPlayfram:
                if (u16(0) != image->frameset) {
                    image_set_frameset(image, u16(0));
                }
                break;
            case kOpPlayframtile: {
                // Picks the frame for the current tileset: operand 10 with tileset 3 asks for
                // frameset 13. If the GRP has no such frame, the image keeps what it shows.
                int frameset = u16(0) + map_tileset_index;
                if (image->grp != nullptr && frameset < grp_frame_count(image->grp) &&
                    frameset != image->frameset) {
                    image_set_frameset(image, frameset);
                }
                break;
            }
            case kOpSethorpos:
                image_set_offset(image, s8(0), image->y_offset);
                break;
            case kOpSetvertpos:
                // While the unit is cloaked, this vertical shift is ignored and the image keeps
                // its height.
                if (!unit_cloaked(unit)) {
                    image_set_offset(image, image->x_offset, s8(0));
                }
                break;
            case kOpSetpos:
                image_set_offset(image, s8(0), s8(1));
                break;
            case kOpImgol:
            case kOpImgul:
                // The new image's offset builds on this image's own: with an offset of 4 and an
                // operand of -2 it starts at 2.
                image_create_relative(image, u16(0), image->x_offset + s8(2), image->y_offset + s8(3),
                                      op == kOpImgol);
                break;
            case kOpImgolorig:
            case kOpSwitchul: {
                // The offsets start at 0 instead of this image's own, and the image is then set to
                // follow the overlay. Creation can fail, so that step needs the null test.
                CImage* made = image_create_relative(image, u16(0), 0, 0, op == kOpImgolorig);
                if (made != nullptr) {
                    image_set_follow_overlay(made, true);
                }
                break;
            }
            case kOpImgoluselo:
            case kOpImguluselo: {
                OverlayPoint point = image_overlay_point(image, u8(2), u8(3));
                image_create_relative(image, u16(0), image->x_offset + point.x, image->y_offset + point.y,
                                      op == kOpImgoluselo);
                break;
            }
            case kOpImgulnextid:
                image_create_relative(image, image->image_id + 1, image->x_offset + s8(0),
                                      image->y_offset + s8(1), false);
                break;
            case kOpSprol:
            case kOpHighsprol:
            case kOpLowsprul:
            case kOpGrdsprol: {
                if (image->sprite == nullptr) {
                    break;
                }
                int sprite_id = u16(0);
                // The source is a pointer to a pointer, and both levels must be set before the
                // alternate spark replaces the script's choice. The other opcodes of this group
                // keep their own sprite.
                if (op == kOpSprol && iscript_context.bullet_source != nullptr &&
                    *iscript_context.bullet_source != nullptr &&
                    iscript_context.bullet_source_sparks_alternate) {
                    sprite_id = kAlternateSpark;
                }
                if (op == kOpGrdsprol) {
                    // This is the same point that spawn_sprite works out from the same operands,
                    // so the terrain is tested exactly where the sprite would appear. Without room
                    // there, none is made.
                    const int32_t at_x = normalise_coordinate(image->sprite->x) + image->x_offset + s8(2);
                    const int32_t at_y = image->sprite->y + image->y_offset + s8(3);
                    const UnitTypeReach box = unit_type_bounds(kGroundSpriteType);
                    if (!terrain_allows_box_about(at_x, at_y, box.left, box.up, box.right, box.down)) {
                        break;
                    }
                }
                const int elevation = image->sprite->elevation;
                // From a sprite at elevation 4, lowsprul spawns at 1, highsprol at 3 and the other
                // two at 5.
                spawn_sprite(image, sprite_id, s8(2), s8(3),
                             op == kOpLowsprul    ? 1
                             : op == kOpHighsprol ? elevation - 1
                                                  : elevation + 1,
                             -1);
                break;
            }
            case kOpSpruluselo:
            case kOpSprul: {
                if (image->sprite == nullptr) {
                    break;
                }
                int sprite_id = u16(0);
                // A cloaked unit must not be given away by what it spawns, so a sprite whose image
                // is not drawn under cloak is left out. The row tests guard the two table lookups;
                // an id past the tables is passed on without this check.
                if (unit_cloaked(unit) && sprite_id < sprite_rows()) {
                    int shown = sprites_dat.image[sprite_id];
                    if (shown < image_rows() && images_dat.draw_if_cloaked[shown] == 0) {
                        break;
                    }
                }
                const int elevation = image->sprite->elevation;
                spawn_sprite(image, sprite_id, s8(2), s8(3), op == kOpSprul ? elevation - 1 : elevation,
                             shown_direction(image));
                break;
            }
            case kOpSproluselo: {
                if (image->sprite == nullptr) {
                    break;
                }
                const OverlayPoint point = image_overlay_point(image, u8(2), 0);
                spawn_sprite(image, u16(0), point.x, point.y, image->sprite->elevation + 1,
                             shown_direction(image));
                break;
            }
            case kOpUflunstable:
                if (image->sprite != nullptr) {
                    script_flingy_launched.raise({u16(0),
                                                  normalise_coordinate(image->sprite->x) + image->x_offset,
                                                  image->sprite->y + image->y_offset, 0});
                }
                break;
            case kOpSetflipstate:
                image_set_flip(image, (u8(0) & 1) != 0);
                break;
            case kOpPlaysnd:
                if (image->sprite != nullptr) {
                    play_script_sound(u16(0), normalise_coordinate(image->sprite->x),
                                      normalise_coordinate(image->sprite->y));
                }
                break;
            case kOpPlaysndrand:
                play_sound_list(image, operand + 1, u8(0));
                break;
            case kOpAttackmelee:
                // The hit comes before the sound. Without a unit only the sound is played.
                if (unit != nullptr) {
                    unit_melee_hit(unit);
                }
                play_sound_list(image, operand + 1, u8(0));
                break;
            case kOpPlaysndbtwn: {
                if (image->sprite == nullptr) {
                    break;
                }
                int a = u16(0);
                int b = u16(2);
                if (b < a) {
                    int t = a;
                    a     = b;
                    b     = t;
                }
                // After the swap b is not below a, so the divisor is at least 1 and both ends can
                // be chosen: 100 to 103 gives a remainder of 0 to 3 added to 100. Equal ends still
                // use up one random draw.
                int sound = game_random(kRandomSoundRange) % (b - a + 1) + a;
                play_script_sound(sound, normalise_coordinate(image->sprite->x),
                                  normalise_coordinate(image->sprite->y));
                break;
            }
            case kOpDomissiledmg:
            case kOpDogrddamage:
                if (iscript_context.bullet != nullptr) {
                    script_bullet_hit.raise({iscript_context.bullet});
                }
                break;
            case kOpFollowmaingraphic: {
                const CImage* primary = image->sprite != nullptr ? image->sprite->primary : nullptr;
                // Works only when there is a difference to follow. The mirror flag is compared
                // besides the frame, because two opposite directions can show the same frame and
                // differ in the flip alone.
                if (primary != nullptr && primary != image &&
                    (primary->frame != image->frame ||
                     (primary->flags & kImageFlipped) != (image->flags & kImageFlipped))) {
                    image->frameset = primary->frameset;
                    copy_primary_direction(image);
                }
                break;
            }
            case kOpEngframe:
                image->frameset = u8(0);
                copy_primary_direction(image);
                break;
            case kOpEngset: {
                const CImage* primary = image->sprite != nullptr ? image->sprite->primary : nullptr;
                if (primary == nullptr || primary->grp == nullptr) {
                    break;
                }
                int count = grp_frame_count(primary->grp);
                // For a 32-direction GRP the step is 17 frames for each started block of 32: 34
                // frames give (34 + 31) / 32 = 2 and so 34. With operand 1 and the primary at
                // frameset 0, this image then takes frameset 34.
                if (image_is_32_direction(primary)) {
                    count = (count + 31) / 32 * 17;
                }
                image->frameset = static_cast<uint16_t>(primary->frameset + u8(0) * count);
                copy_primary_direction(image);
                break;
            }
            case kOpTurnccwise:
            case kOpTurncwise:
            case kOpTurn1cwise:
            case kOpTurnrand: {
                if (unit == nullptr) {
                    break;
                }
                // Operands count in 32nds of a circle, while the event speaks in 256ths, hence the
                // factor of 8: turning clockwise by 2 tells 16, and counterclockwise is negative.
                int delta = 0;
                if (op == kOpTurnccwise) {
                    delta = -8 * u8(0);
                } else if (op == kOpTurncwise) {
                    delta = 8 * u8(0);
                } else if (op == kOpTurn1cwise) {
                    // The single step is for units without a target; one that has a target keeps
                    // its facing.
                    if (unit_has_target(unit)) {
                        break;
                    }
                    delta = 8;
                } else {
                    // One of the four values of the low two bits turns counterclockwise, the other
                    // three clockwise.
                    delta = (game_random(kRandomTurn) & 3) == 1 ? -8 * u8(0) : 8 * u8(0);
                }
                script_steered_unit.raise({unit, ScriptSteeredUnit::Kind::turned, delta});
                break;
            }
            case kOpSetspawnframe:
                if (unit != nullptr) {
                    script_steered_unit.raise({unit, ScriptSteeredUnit::Kind::faced_direction, u8(0)});
                }
                break;
            case kOpSigorder:
                // Sets bits in the order's signal, and orderdone clears the ones it names, leaving
                // the rest alone: a signal of 1 becomes 5 after sigorder 4, and 1 again after
                // orderdone 4.
                if (iscript_context.order_signal != nullptr) {
                    *iscript_context.order_signal |= u8(0);
                }
                break;
            case kOpOrderdone:
                if (iscript_context.order_signal != nullptr) {
                    *iscript_context.order_signal &= static_cast<uint8_t>(~u8(0));
                }
                break;
            case kOpAttackwith:
                if (unit != nullptr) {
                    unit_attack_with(unit, u8(0));
                }
                break;
            case kOpAttack:
                if (unit != nullptr) {
                    // Chooses the number that attackwith would get as its operand: 2 for a target
                    // in the air, otherwise 1.
                    unit_attack_with(unit, unit_target_in_air(unit) ? 2 : 1);
                }
                break;
            case kOpCastspell:
                if (unit != nullptr) {
                    unit_cast_order_spell(unit);
                }
                break;
            case kOpUseweapon:
            case kOpWideUseweapon:
                if (unit != nullptr) {
                    unit_use_weapon(unit, op == kOpUseweapon ? u8(0) : u16(0));
                }
                break;
            case kOpGotorepeatattk:
                if (unit != nullptr) {
                    unit_clear_movement_flags(unit, 0x8);
                }
                break;
            case kOp2d:
                script_marker_hidden.raise({});
                break;
            case kOpNobrkcodestart:
                if (unit != nullptr) {
                    unit_set_status_flags(unit, kUnitStatusUninterrupted);
                    if (image->sprite != nullptr) {
                        image->sprite->flags |= kSpriteUninterruptible;
                    }
                }
                break;
            case kOpNobrkcodeend:
                if (unit != nullptr) {
                    unit_end_uninterruptible(unit);
                }
                break;
            case kOpIgnorerest:
                // While the unit has a target, the position is put back on this same instruction,
                // so it asks again later. The 10 is stored as it is, without taking one off: ten
                // calls count it down and the eleventh runs. Once the target is gone, the unit is
                // told to idle and the script goes on.
                if (unit != nullptr && unit_has_target(unit)) {
                    state->pc   = pc;
                    state->wait = 10;
                    return true;
                }
                if (unit != nullptr) {
                    unit_script_idle(unit);
                }
                break;
            case kOpAttkshiftproj:
                if (unit != nullptr) {
                    unit_shift_ground_projectile(unit, u8(0));
                }
                break;
            case kOpTmprmgraphicstart:
                // Hides the image until the matching end opcode. The area is invalidated before
                // the flag is set, and an image already hidden is left alone.
                if ((image->flags & kImageHidden) == 0) {
                    image_invalidate(image);
                    image->flags |= kImageHidden;
                }
                break;
            case kOpTmprmgraphicend:
                if ((image->flags & kImageHidden) != 0) {
                    image->flags &= ~kImageHidden;
                    // Showing the image again changes no frame, so the redraw has to be asked for.
                    image->flags |= kImageRedraw;
                }
                break;
            case kOpSetfldirect:
                if (unit != nullptr) {
                    script_steered_unit.raise({unit, ScriptSteeredUnit::Kind::direction_set, 8 * u8(0)});
                }
                break;
            case kOpSetflspeed:
                if (unit != nullptr) {
                    script_steered_unit.raise({unit, ScriptSteeredUnit::Kind::top_speed_set, u16(0)});
                }
                break;
            case kOpCreategasoverlays: {
                // The operand chooses both the overlay point and the image: n = 2 gives image 432
                // while the unit has resources left, and 437 without any or without a unit.
                int          n     = s8(0);
                bool         full  = unit != nullptr && unit_resource_amount(unit) != 0;
                OverlayPoint point = image_overlay_point(image, kOverlaySpecial, n);
                image_create_relative(image, (full ? kGasOverlayFull : kGasOverlayDepleted) + n,
                                      image->x_offset + point.x, image->y_offset + point.y, true);
                break;
            }
            case kOpTrgtrangecondjmp:
            case kOpWideTrgtrangecondjmp: {
                // The jumps from here on ask about the unit and sit in the effects' switch, so a
                // dry run goes straight past them. This one needs both a target point and that
                // point within range; otherwise the script continues with the next instruction.
                int x = 0, y = 0;
                if (unit != nullptr && unit_target_point(unit, &x, &y) &&
                    unit_mover_in_range_of_point(unit, u16(0), x, y)) {
                    state->pc = op == kOpTrgtrangecondjmp ? u16(2) : u32(2);
                }
                break;
            }
            case kOpTrgtarccondjmp:
            case kOpWideTrgtarccondjmp: {
                CSprite* target = unit != nullptr ? unit_target_sprite(unit) : nullptr;
                CSprite* own    = unit != nullptr ? unit_own_sprite(unit) : nullptr;
                if (target != nullptr && own != nullptr) {
                    int dx = normalise_coordinate(target->x) - normalise_coordinate(own->x);
                    int dy = normalise_coordinate(target->y) - normalise_coordinate(own->y);
                    // The first operand is a direction and the second a width that must not be
                    // reached. With the target at direction 70, operands 64 and 10 give a
                    // difference of 6 and jump; a width of 0 never does.
                    if (angle_between(direction_to_point(0, 0, dx, dy), u16(0)) < u16(2)) {
                        state->pc = op == kOpTrgtarccondjmp ? u16(4) : u32(4);
                    }
                }
                break;
            }
            case kOpCurdirectcondjmp:
            case kOpWideCurdirectcondjmp:
                // The same test as for the target's arc, made with the direction the unit faces;
                // no target is needed.
                if (unit != nullptr && angle_between(unit_facing_direction(unit), u16(0)) < u16(2)) {
                    state->pc = op == kOpCurdirectcondjmp ? u16(4) : u32(4);
                }
                break;
            case kOpLiftoffcondjmp:
            case kOpWideLiftoffcondjmp:
                if (unit != nullptr && (unit_status_flags(unit) & kUnitStatusInAir) != 0) {
                    state->pc = op == kOpLiftoffcondjmp ? u16(0) : u32(0);
                }
                break;
            case kOpWarpoverlay:
                image->colouring = u16(0);
                // A new colouring changes neither frame nor place, so the image is marked for
                // redrawing here.
                image->flags |= kImageRedraw;
                break;
            default:
                break;  // opcodes 12, 62, 67 and above 77 do nothing
        }
    }
    // The step budget is spent. The image stays alive with no wait set and its position on the
    // next instruction, so the following call carries on from there.
    return true;
}

}  // namespace
