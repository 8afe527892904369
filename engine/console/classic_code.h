// The classic code address table: each 32-bit code address of the classic executable that classic data
// stores (dialog handlers and draw routines, command-card conditions and actions, scenario section handlers,
// trigger conditions and actions, frame blitters, ...) paired with the routine of this program that does
// the same job.
//
// Every row also records its routine's kind, and a look-up names the kind it wants: another kind is a miss.
// The routines of different kinds have different signatures, and one pointer type for all of them would
// call a routine with the wrong arguments as soon as data named an address in the wrong place. A row whose
// routine waits for another subsystem points to a stand-in of its kind that names that subsystem, reports
// once and answers its kind's neutral value, so that a stored address is never an unexplained crash.
//
// The table holds 383 rows in strictly ascending classic address order, all inside the classic code range
// [0x401000, 0x4EAADC). It is filled on the first call; the rows of the menu screens are filled by their
// folder at the start (register_classic_routines), and nothing changes after that.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RoutineKind : uint8_t {
    kControlHandler = 1,  // ControlProc: dialog and control event handlers
    kControlDraw,         // ControlDraw: control draw routines
    kListCallback,        // a list's callbacks (the menus' list fillers, the map list's set of names)
    kButtonCondition,     // ButtonCondition
    kButtonAction,        // ButtonAction
    kSectionHandler,      // ScenarioSectionHandler
    kTriggerCondition,    // TriggerConditionFn
    kTriggerAction,       // TriggerActionFn
    kFrameBlitter,        // FrameBlitter: a .grp frame drawn with the current remap
    kFrameBlitterTable,   // FrameBlitterTable: a .grp frame drawn through a 64 KiB blend table
    kImageRoutine,        // ImageRoutine: an image's draw or update routine
    kFogRoutine,          // PlainRoutine: fog grid and minimap routines
    kNetworkRoutine,      // PlainRoutine: network game routines
    kRightClickOrder,     // RightClickRoutine: a right-click handler, the order a unit takes for a click
    kReplayRoutine,       // PlainRoutine: replay recording and playback
    kBriefingAction,      // BriefingAction: a briefing script action
    kDataPanelShow,       // DataPanelShow: fills the data panel for a shown unit
    kDataPanelChanged,    // DataPanelChanged: whether the data panel must be rebuilt
};

const char* routine_kind_name(RoutineKind kind);

// The signatures of the kinds whose routines are not declared elsewhere. The others are ControlProc and
// ControlDraw (dialogs/dlg.h), ButtonCondition and ButtonAction (console/statbtn.h), ScenarioSectionHandler
// (map/maphdr.h), TriggerConditionFn and TriggerActionFn (game/victory.h).
struct CImage;
struct CUnit;
struct DialogControl;
struct DialogEvent;
struct FrameRect;
struct GrpFrame;
using FrameBlitter      = void (*)(int x, int y, const GrpFrame* frame, const FrameRect* rect);
using FrameBlitterTable = void (*)(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                                   const uint8_t* table);
using ImageRoutine      = void (*)(CImage* image);
using ListCallback      = int (*)(void* item, void* context);
using PlainRoutine      = void (*)();
// A right-click handler: the order a unit takes for a click at (x, y) on a target (null for the ground) or
// a remembered building's type, with a second order left in `second` (23 none).
using RightClickRoutine = int (*)(CUnit* unit, int32_t x, int32_t y, CUnit* target, int remembered_type,
                                  int* second);
using BriefingAction    = int (*)(void* action);  // the action's state byte changes as it runs
using DataPanelShow     = void (*)(DialogControl* panel);
using DataPanelChanged  = int (*)(DialogControl* panel);

// The generic form in which the table keeps a routine; it is cast back only to its own kind's signature.
using ClassicRoutine = void (*)();

struct ClassicFunctionPair {
    uint32_t       address;
    RoutineKind    kind;
    ClassicRoutine routine;
};

inline constexpr uint32_t kClassicFunctionCount = 383;

// get_classic_function_table: the first row; count becomes 383. Later calls return the same rows.
const ClassicFunctionPair* get_classic_function_table(uint32_t* count);

// register_classic_routines: the routines of folders above this one (the menu screens) put into their
// rows, each row named by its address and kind; a pair that names no row of its kind is skipped. Called at
// the program's start, before classic data is read. Returns the number of rows filled.
int register_classic_routines(const ClassicFunctionPair* rows, size_t count);

// find_classic_routine: the routine stored under `address` when its row has `kind`; null for an address
// that is no key and for a row of another kind.
ClassicRoutine find_classic_routine(uint32_t address, RoutineKind kind);

// classic_routine_address: the first key under which `routine` stands with `kind`; 0 when none does.
uint32_t classic_routine_address(ClassicRoutine routine, RoutineKind kind);

// classic_routine_as<F>: find_classic_routine, cast back to the kind's signature F. The caller names the
// kind, so a stored address of another kind never reaches a call with F's arguments.
template <class F>
F classic_routine_as(uint32_t address, RoutineKind kind) {
    return reinterpret_cast<F>(find_classic_routine(address, kind));
}

template <class F>
ClassicRoutine as_classic_routine(F routine) {
    return reinterpret_cast<ClassicRoutine>(routine);
}
