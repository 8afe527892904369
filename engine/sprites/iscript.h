// The animation-script interpreter.
//
// Every image runs a byte-coded program from "scripts\iscript.bin" (mods append theirs behind the file's
// bytes). The program picks frames, moves offsets, waits, spawns images, sprites and flingies, plays sounds
// and drives the weapon, turning and speed of the unit or bullet that owns the image. The interpreter reads
// straight from the loaded buffer and never allocates.
//
// It never reads outside the buffer and never hangs: a program counter or operand outside the script stops
// the image's script for good (it keeps its last frame), and one run executes at most
// kIscriptStepBudget instructions, so a jump loop without a wait ends the run instead of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CImage;
struct CSprite;
struct CUnit;
struct CBullet;
struct IscriptState;

// A run that executes this many instructions without reaching a wait stops; the classic scripts run a few
// dozen per frame, so only a broken loop meets it, and then the image simply waits for the next frame.
inline constexpr int kIscriptStepBudget = 4096;
// The steps of one run together with the first steps of all the images it makes, and those make, at once.
inline constexpr int kIscriptNestBudget = 4 * kIscriptStepBudget;

inline constexpr int kAnimationInit          = 0;
inline constexpr int kAnimationDeath         = 1;
inline constexpr int kAnimationGndAttkInit   = 2;
inline constexpr int kAnimationAirAttkInit   = 3;
inline constexpr int kAnimationGndAttkRpt    = 5;
inline constexpr int kAnimationAirAttkRpt    = 6;
inline constexpr int kAnimationCastSpell     = 7;
inline constexpr int kAnimationGndAttkToIdle = 8;
inline constexpr int kAnimationAirAttkToIdle = 9;
inline constexpr int kAnimationWalking       = 11;
inline constexpr int kAnimationWalkingToIdle = 12;
inline constexpr int kAnimationSpecialState1 = 13;
inline constexpr int kAnimationAlmostBuilt   = 15;
inline constexpr int kAnimationIsWorking     = 19;

// The loaded script program: iscript.bin followed by what mods append.
struct Iscript {
    std::vector<uint8_t>  bytes;
    uint32_t              base_size;
    std::vector<uint32_t> mod_headers;  // the header of mod script 1000 + n at n
};
extern Iscript iscript;

// iscript_load: takes iscript.bin's bytes; false when it is too short to hold its id table's position.
bool iscript_load(std::vector<uint8_t> bytes);
// append_mod_scripts: appends compiled bytes behind the program; false, with nothing changed, when they would
// not fit 32-bit positions or the memory cannot be had.
bool append_mod_scripts(const uint8_t* bytes, size_t size);
// iscript_program_length: the program's length, where the next appended code starts.
uint32_t iscript_program_length();
// drop_mod_scripts: the program as iscript.bin gave it, every appended script and its id gone.
void drop_mod_scripts();

// The compiled mod scripts: script id 1000 + n has the n-th registered header. Loading iscript.bin anew drops
// them with the code they point into.
inline constexpr int kFirstModScriptId = 1000;
// register_mod_script: the next mod script's id for a header of appended code; -1 when the header does not
// lie in appended code.
int register_mod_script(uint32_t header);
// mod_script_header: true with the header position of a registered mod script id.
bool mod_script_header(int script_id, uint32_t* header);
int  mod_script_count();

struct IscriptTextHeader;
// add_mod_scripts
// Appends compiled code behind the program in memory and registers each header as the next mod script
// (ids from 1000, in the headers' order); `ids` gets the id of each header. False, with nothing changed, when
// the code was not compiled for the program's current length or would not fit its 32-bit positions. Code
// without headers adds nothing.
bool add_mod_scripts(const std::vector<uint8_t>& code, const std::vector<IscriptTextHeader>& headers,
                     uint32_t base, std::vector<int>* ids);

// iscript_header_of: the header position of a script id, or 0 when the id is not in the table.
uint32_t iscript_header_of(int script_id);
// iscript_animation_offset: the entry position of animation n, 0 for none: also for an animation at or past
// the count of the header's type, whatever bytes follow its entries.
uint32_t iscript_animation_offset(uint32_t header, int n);

// The engine-wide references a caller sets before running the scripts of its objects.
struct IscriptContext {
    CUnit*   unit;          // the unit the weapon, turning and speed opcodes act on
    uint8_t* order_signal;  // the order-signal byte of the signal record (unit or bullet), or null
    CBullet* bullet;        // the bullet that domissiledmg hurts
    // The source-unit field of that bullet's record, or null: sprol reads the source as it runs, so a source
    // that left the game meanwhile counts as none.
    CUnit* const* bullet_source;
    // That source's shots spark with the alternate sprite (its upgrades or its type ask for it), which the
    // bullets work out from the source as they set the context: nothing a script does changes it.
    bool bullet_source_sparks_alternate;
};
extern IscriptContext iscript_context;

// set_image_script: the image's header becomes that of the script id; an unknown id ends the program with
// "script %d does not exist" (through iscript_fatal, which tests may replace; then false is returned).
bool set_image_script(CImage* image, int script_id);
extern void (*iscript_fatal)(const char* text);
// image_play_animation: starts the animation when the rules allow it and runs its first step. Returns false
// when that step ended (and freed) the image.
bool image_play_animation(CImage* image, int animation);
// run_iscript: runs the state's script one frame. In a dry run only the control flow runs and move reports
// its distance. Returns false when the image was freed by end.
bool run_iscript(CImage* image, IscriptState* state, bool dry_run, int* distance_out);

// What a script does to a unit's flingy, the sprites and unstable flingies it spawns and a bullet's damage
// the interpreter tells on iscript_events.h's lists. A unit's own sprite and
// facing and whether its mover is within reach of its target, which the conditional jumps test, the
// interpreter reads through unit_links.h like its target's; a bullet's alternate spark comes in the context,
// and grdsprol's ground is the map's own test (world/map_state.h) of the first unit type's box.
// The opcode numbers, as iscript.bin stores them.
enum IscriptOpcode : uint8_t {
    kOpPlayfram = 0,
    kOpPlayframtile,
    kOpSethorpos,
    kOpSetvertpos,
    kOpSetpos,
    kOpWait,
    kOpWaitrand,
    kOpGoto,
    kOpImgol,
    kOpImgul,
    kOpImgolorig,
    kOpSwitchul,
    kOpNop12,
    kOpImgoluselo,
    kOpImguluselo,
    kOpSprol,
    kOpHighsprol,
    kOpLowsprul,
    kOpUflunstable,
    kOpSpruluselo,
    kOpSprul,
    kOpSproluselo,
    kOpEnd,
    kOpSetflipstate,
    kOpPlaysnd,
    kOpPlaysndrand,
    kOpPlaysndbtwn,
    kOpDomissiledmg,
    kOpAttackmelee,
    kOpFollowmaingraphic,
    kOpRandcondjmp,
    kOpTurnccwise,
    kOpTurncwise,
    kOpTurn1cwise,
    kOpTurnrand,
    kOpSetspawnframe,
    kOpSigorder,
    kOpAttackwith,
    kOpAttack,
    kOpCastspell,
    kOpUseweapon,
    kOpMove,
    kOpGotorepeatattk,
    kOpEngframe,
    kOpEngset,
    kOp2d,
    kOpNobrkcodestart,
    kOpNobrkcodeend,
    kOpIgnorerest,
    kOpAttkshiftproj,
    kOpTmprmgraphicstart,
    kOpTmprmgraphicend,
    kOpSetfldirect,
    kOpCall,
    kOpReturn,
    kOpSetflspeed,
    kOpCreategasoverlays,
    kOpPwrupcondjmp,
    kOpTrgtrangecondjmp,
    kOpTrgtarccondjmp,
    kOpCurdirectcondjmp,
    kOpImgulnextid,
    kOpNop62,
    kOpLiftoffcondjmp,
    kOpWarpoverlay,
    kOpOrderdone,
    kOpGrdsprol,
    kOpNop67,
    kOpDogrddamage,
    kOpWideGoto,
    kOpWideRandcondjmp,
    kOpWidePwrupcondjmp,
    kOpWideTrgtrangecondjmp,
    kOpWideTrgtarccondjmp,
    kOpWideCurdirectcondjmp,
    kOpWideLiftoffcondjmp,
    kOpWideCall,
    kOpWideUseweapon,
};
