// The classic code address table and its look-ups.
//
// The right-click handlers: the classic table of handlers by right-click kind holds six routines (kinds 0
// and 6 share one), and its callers always take the handler of the clicked-for unit's own kind; this
// program keeps the six as one routine that chooses by that kind (right_click_order), so each of the six
// rows holds it and answers every such call as the handler the classic table gives for that unit.
//
// Pairing of the groups whose routines this program reaches another way: the image table names its draw
// and update routines by number; the fog, minimap and network code is called directly; the results, save
// and load dialogs open with their own handlers; the map list keeps its names in a set of its own. Which of
// a group's routines stands under which of its addresses only data that names classic code could tell, and
// none that this program carries does (its data image holds no code pointer, the memory-address maps' pairs
// none of these), so a row cannot be given one routine of its group without a guess that might run another
// one. Their rows point to routines of their kind that log once that the call has no counterpart here and
// answer the kind's neutral value (a handler that does not handle, an action that does nothing). The menu
// screens' rows (handlers, briefing actions, tips) hold such routines only until the menus, which sit
// above this folder, fill them at the program's start (register_classic_routines), before any classic data
// is read. The scenario section handlers and the trigger routines follow the order of their lists
// (sections by the classic file's order, triggers by id, a routine shared by several ids standing once).
#include "console/classic_code.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "base/globals_map.h"
#include "console/statbars.h"
#include "console/statbtn.h"
#include "console/statcmd.h"
#include "console/statdata.h"
#include "console/statport.h"
#include "console/statres.h"
#include "console/status.h"
#include "console/wirefram.h"
#include "dialogs/dlg.h"
#include "dialogs/help.h"
#include "dialogs/snd_dlgs.h"
#include "dialogs/vid_dlg.h"
#include "game/leaderboard.h"
#include "game/trigaction_flow.h"
#include "game/trigaction_units.h"
#include "game/trigcond.h"
#include "game/victory.h"
#include "map/maphdr.h"
#include "port/base/port_log.h"
#include "sprites/grpblit.h"
#include "svc/svc_missing.h"
#include "units/orders/CUnitRightClick.h"

namespace {

// note_elsewhere writes to this channel, and its once flags hold the output to one line for a
// group, however often the group's routines are called. The replay rows do not write here; they
// hand their text to svc_not_built instead.
const PortLogChannel kClassicCodeLog = {"vantrell_classic.log", kLogFresh, ""};

// A group of routines standing in for their subsystem's, with the subsystem they stand for.
struct StandInGroup {
    // Handed to svc_not_built together with the text, so the two must speak of the same subsystem.
    NotBuilt    subsystem;
    const char* text;
};

// Defined at namespace scope because it serves as a template argument by reference, which needs an
// object with static storage; an ordinary local constant would not compile there. The same holds
// for the ElsewhereGroup constants below. The object itself, not its text, sets one instance of a
// routine apart from another, so two groups with equal texts would still get separate instances.
constexpr StandInGroup kReplayRoutines{NOT_BUILT(16), "the classic replay routines"};

// A group of rows whose classic routines this program reaches another way, with what a call does here.
struct ElsewhereGroup {
    // The whole log line for the group. It is printed as an argument of %s, so a percent sign in
    // it would come out as written.
    const char* text;
};

// The program opens its results, save and load dialogs with their own handlers (game/), so only data that
// names classic code reaches these addresses, and the table's pairing does not say which handler is which.
constexpr ElsewhereGroup kResultsDialogs{
    "classic results dialog handler named by classic data: this program opens its results dialogs with "
    "their own handlers; the call does nothing"};
// Kept apart from the results group although a call does the same in both, which gives each its
// own once flag and its own instance of handler_elsewhere. A call to a results row therefore does
// not use up the line for the save and load rows, and the log can show both.
constexpr ElsewhereGroup kSaveLoadDialogs{
    "classic save or load dialog handler named by classic data: this program opens its save and load "
    "dialogs with their own handlers; the call does nothing"};
// The menus fill these rows at the program's start; a call before that finds no menu routine yet.
constexpr ElsewhereGroup kMenuScreens{
    "classic menu screen routine reached before the menus filled their rows at the start; the call does "
    "nothing"};
// The map list keeps the names it has listed in a standard set; the classic hash set's routines have none.
constexpr ElsewhereGroup kMapNameSet{
    "classic routine of the map list's set of names named by classic data: this program's map list keeps "
    "its names in a set of its own; the call does nothing"};
// Covers fog and minimap rows together. The first call to one of them logs the line and the others
// stay quiet, and the line does not say which address was called.
constexpr ElsewhereGroup kFogRoutines{
    "classic fog or minimap routine named by classic data: this program calls its own directly; the call "
    "does nothing"};
// Shares the template plain_routine_elsewhere with the fog group, since both are stood in for by a
// routine without arguments or result. The template argument alone decides which text is logged.
constexpr ElsewhereGroup kNetworkRoutines{
    "classic network routine named by classic data: this program calls its own directly; the call does "
    "nothing"};
constexpr ElsewhereGroup kImageRoutines{
    "classic image routine named by classic data: the image table names its routines by number; the call "
    "does nothing"};

// Once per group: the line says which kind of classic code was reached, and that nothing happened.
template <const ElsewhereGroup& Group>
void note_elsewhere() {
    // A static local of a function template exists once per instantiation, so each group has a
    // flag of its own, and the seven groups write at most seven lines in a run. One flag outside
    // the template would be shared, and the first group reached would silence the other six.
    // Routines of different kinds that name the same group do share a flag, as
    // handler_elsewhere<kMenuScreens> and briefing_action_before_menus do.
    static std::once_flag noted;
    // call_once makes threads that arrive together wait until the first has logged, and later
    // calls pass without logging. The lambda needs no capture because Group is a template argument
    // and not a local variable.
    std::call_once(noted, [] { log_printf(kClassicCodeLog, "%s", Group.text); });
}

// Each group makes a separate instance, so the five results rows hold one pointer and the two save
// and load rows another. This shows in classic_routine_address: asked for the results instance, it
// answers 0x441980, the lowest address of that group, whichever of the five rows the pointer was
// taken from.
template <const ElsewhereGroup& Group>
int handler_elsewhere(DialogControl*, DialogEvent*) {
    note_elsewhere<Group>();
    // 0 means the event was not taken. Another answer would claim an event that nothing here has
    // acted on.
    return 0;
}

// Takes two untyped pointers and reads neither, so a caller may pass anything, null included. The
// rows that hold it cannot be told apart by their answer, which is 0 for all of them.
template <const ElsewhereGroup& Group>
int list_callback_elsewhere(void*, void*) {
    note_elsewhere<Group>();
    return 0;
}

// Unlike the elsewhere routines, this one keeps no once flag: every call goes on to svc_not_built,
// so a limit on repeated reports would have to come from there. It is used with a single group,
// the replay routines, whose eleven rows share one instance.
template <const StandInGroup& Group>
void plain_routine_not_built() {
    svc_not_built(Group.subsystem, Group.text);
}

template <const ElsewhereGroup& Group>
void plain_routine_elsewhere() {
    note_elsewhere<Group>();
}

int briefing_action_before_menus(void*) {
    note_elsewhere<kMenuScreens>();
    return 1;  // finished: a briefing script does not wait on an action that cannot run
}

// Has a signature of its own because calling a routine through a pointer to another function type
// is undefined in C++. The image is not touched, so it leaves the call in the state in which it
// came.
void image_routine_elsewhere(CImage*) {
    note_elsewhere<kImageRoutines>();
}

// The scenario section handler that accepts any section (a section the classic reader skips).
int section_always_accepted(const ScenarioSectionRef*, uint32_t, void*) {
    // None of the arguments is read, so neither the section's size nor its contents can lead to a
    // refusal. One row holds this handler, 0x468A20, between the readers of the tiles and the
    // sprites.
    return 1;
}

// Turns a routine of whatever signature into the table's one pointer type. The signature is lost
// in the row, and the RoutineKind written beside it is the only record of it. R does not see that
// kind, so a wrong one compiles, and a caller that trusts it would pass the wrong arguments. Check
// the two against each other by hand when you add a row.
template <class F>
ClassicRoutine R(F routine) {
    return as_classic_routine(routine);
}

// The rows must stand in strictly rising address order: register_classic_routines and
// find_classic_routine search by halves, and nothing sorts or checks the list. A row in the wrong
// place can be missed although it is there, and of two rows with one address the second would be
// out of reach of both, whatever its kind. A new row goes between its neighbours by number:
// 0x47C3A5 would stand after 0x47C3A0 and before 0x47C3B0. The order also decides which address
// classic_routine_address gives for a routine with several rows.
std::vector<ClassicFunctionPair> build_table() {
    // clang-format off
    std::vector<ClassicFunctionPair> rows = {
        {0x405E1E, RoutineKind::kFrameBlitter, R(draw_grp_frame)},
        {0x4063B5, RoutineKind::kFrameBlitter, R(draw_grp_frame_flipped)},
        {0x406533, RoutineKind::kFrameBlitterTable, R(draw_grp_frame_blend)},
        {0x4067F6, RoutineKind::kFrameBlitterTable, R(draw_grp_frame_blend_flipped)},
        {0x406950, RoutineKind::kFrameBlitter, R(draw_grp_frame_shadow)},
        {0x406C09, RoutineKind::kFrameBlitter, R(draw_grp_frame_shadow_flipped)},
        {0x406D8E, RoutineKind::kFrameBlitter, R(draw_grp_frame_warp)},
        {0x406F03, RoutineKind::kFrameBlitter, R(draw_grp_frame_warp_flipped)},
        {0x4071C0, RoutineKind::kFrameBlitter, R(draw_grp_frame_shift)},
        {0x40730E, RoutineKind::kFrameBlitter, R(draw_grp_frame_shift_flipped)},
        {0x40E570, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E5F0, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E650, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E6C0, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E700, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E740, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E780, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E7C0, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E7E0, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E800, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E880, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E900, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E950, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E990, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40E9D0, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40EA60, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40EAC0, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40EB20, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x40EB40, RoutineKind::kImageRoutine, R(image_routine_elsewhere)},
        {0x441980, RoutineKind::kControlHandler, R(handler_elsewhere<kResultsDialogs>)},
        {0x441A60, RoutineKind::kControlHandler, R(handler_elsewhere<kResultsDialogs>)},
        {0x4426D0, RoutineKind::kControlHandler, R(handler_elsewhere<kResultsDialogs>)},
        {0x442960, RoutineKind::kControlHandler, R(handler_elsewhere<kResultsDialogs>)},
        {0x442AF0, RoutineKind::kControlHandler, R(handler_elsewhere<kResultsDialogs>)},
        {0x44FCD0, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FD10, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FDA0, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FDC0, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FDE0, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FE00, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FE10, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FE30, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FEC0, RoutineKind::kBriefingAction, R(briefing_action_before_menus)},
        {0x44FFD0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4508F0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x450D50, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x451310, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4513D0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x453FE0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4559D0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x456120, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4561D0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x456290, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4565D0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x456780, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4569D0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x458D80, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x459550, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x459D40, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x45A590, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x45AFA0, RoutineKind::kListCallback, R(list_callback_elsewhere<kMapNameSet>)},
        {0x45C790, RoutineKind::kListCallback, R(list_callback_elsewhere<kMapNameSet>)},
        {0x45CF40, RoutineKind::kListCallback, R(list_callback_elsewhere<kMapNameSet>)},
        {0x45CF70, RoutineKind::kListCallback, R(list_callback_elsewhere<kMapNameSet>)},
        {0x45FCC0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x461F70, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4620C0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x462E40, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x463350, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x464810, RoutineKind::kControlHandler, R(help_list_proc)},
        {0x464D20, RoutineKind::kImageRoutine, R(draw_status_bar_image)},
        {0x467E50, RoutineKind::kSectionHandler, R(read_map_type)},
        {0x467F40, RoutineKind::kSectionHandler, R(read_map_version)},
        {0x4680D0, RoutineKind::kSectionHandler, R(read_map_dimensions)},
        {0x468250, RoutineKind::kSectionHandler, R(read_map_era)},
        {0x468340, RoutineKind::kSectionHandler, R(read_map_owners)},
        {0x468430, RoutineKind::kSectionHandler, R(read_map_sides)},
        {0x468500, RoutineKind::kSectionHandler, R(read_map_strings)},
        {0x4685D0, RoutineKind::kSectionHandler, R(read_map_scenario_properties)},
        {0x468660, RoutineKind::kSectionHandler, R(read_map_forces)},
        {0x468750, RoutineKind::kSectionHandler, R(read_map_vcod)},
        {0x468840, RoutineKind::kSectionHandler, R(read_map_briefing)},
        {0x468930, RoutineKind::kSectionHandler, R(read_map_tiles)},
        {0x468A20, RoutineKind::kSectionHandler, R(section_always_accepted)},
        {0x468A30, RoutineKind::kSectionHandler, R(read_map_sprites)},
        {0x468A60, RoutineKind::kSectionHandler, R(read_map_units)},
        {0x468AB0, RoutineKind::kSectionHandler, R(read_map_colours)},
        {0x468B00, RoutineKind::kSectionHandler, R(read_map_mask)},
        {0x468B60, RoutineKind::kSectionHandler, R(read_map_unit_settings)},
        {0x468BA0, RoutineKind::kSectionHandler, R(read_map_upgrade_settings)},
        {0x468CE0, RoutineKind::kSectionHandler, R(read_map_tech_settings)},
        {0x468D50, RoutineKind::kSectionHandler, R(read_map_unit_availability)},
        {0x468D80, RoutineKind::kSectionHandler, R(read_map_upgrade_levels)},
        {0x468DB0, RoutineKind::kSectionHandler, R(read_map_tech_state)},
        {0x468DE0, RoutineKind::kSectionHandler, R(read_map_unit_settings_extended)},
        {0x468E80, RoutineKind::kSectionHandler, R(read_map_upgrade_settings_extended)},
        {0x468F30, RoutineKind::kSectionHandler, R(read_map_tech_settings_extended)},
        {0x469130, RoutineKind::kSectionHandler, R(read_map_upgrade_levels_extended)},
        {0x469170, RoutineKind::kSectionHandler, R(read_map_tech_state_extended)},
        {0x469260, RoutineKind::kSectionHandler, R(read_map_unit_properties)},
        {0x4692F0, RoutineKind::kSectionHandler, R(read_map_locations_64)},
        {0x469320, RoutineKind::kSectionHandler, R(read_map_triggers)},
        {0x46C570, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46C5B0, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46C620, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46C6A0, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46C7A0, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46C7D0, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46D0E0, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46D6A0, RoutineKind::kFogRoutine, R(plain_routine_elsewhere<kFogRoutines>)},
        {0x46FA90, RoutineKind::kNetworkRoutine, R(plain_routine_elsewhere<kNetworkRoutines>)},
        {0x475B20, RoutineKind::kNetworkRoutine, R(plain_routine_elsewhere<kNetworkRoutines>)},
        {0x475C60, RoutineKind::kNetworkRoutine, R(plain_routine_elsewhere<kNetworkRoutines>)},
        {0x47C310, RoutineKind::kButtonAction, R(act_attack)},
        {0x47C360, RoutineKind::kButtonAction, R(act_attack_unit)},
        {0x47C370, RoutineKind::kButtonAction, R(act_lift_off)},
        {0x47C380, RoutineKind::kButtonAction, R(act_train)},
        {0x47C390, RoutineKind::kButtonAction, R(act_train_hangar_child)},
        {0x47C3A0, RoutineKind::kButtonAction, R(act_burrow)},
        {0x47C3B0, RoutineKind::kButtonAction, R(act_cancel_addon)},
        {0x47C3C0, RoutineKind::kButtonAction, R(act_cancel_research)},
        {0x47C3D0, RoutineKind::kButtonAction, R(act_cancel_upgrade)},
        {0x47C3E0, RoutineKind::kButtonAction, R(act_cancel_nuke)},
        {0x47C3F0, RoutineKind::kButtonAction, R(act_hangar_attack)},
        {0x47C400, RoutineKind::kButtonAction, R(act_hangar_move)},
        {0x47C410, RoutineKind::kButtonAction, R(act_hangar_stop)},
        {0x47C420, RoutineKind::kButtonAction, R(act_cloak)},
        {0x47C440, RoutineKind::kButtonAction, R(act_unburrow)},
        {0x47C450, RoutineKind::kButtonAction, R(act_decloak)},
        {0x47C460, RoutineKind::kButtonAction, R(act_load)},
        {0x47C490, RoutineKind::kButtonAction, R(act_gather)},
        {0x47C4A0, RoutineKind::kButtonAction, R(act_heal)},
        {0x47C4B0, RoutineKind::kButtonAction, R(act_hold_position)},
        {0x47C4C0, RoutineKind::kButtonAction, R(act_cancel_construction)},
        {0x47C4D0, RoutineKind::kButtonAction, R(act_cancel_morph)},
        {0x47C4E0, RoutineKind::kButtonAction, R(act_land)},
        {0x47C4F0, RoutineKind::kButtonAction, R(act_morph)},
        {0x47C520, RoutineKind::kButtonAction, R(act_move)},
        {0x47C530, RoutineKind::kButtonAction, R(act_nuke)},
        {0x47C540, RoutineKind::kButtonAction, R(act_place_exit)},
        {0x47C550, RoutineKind::kButtonAction, R(act_patrol)},
        {0x47C560, RoutineKind::kButtonAction, R(act_build_velkar)},
        {0x47C590, RoutineKind::kButtonAction, R(act_build_addon)},
        {0x47C5C0, RoutineKind::kButtonAction, R(act_place_beacon)},
        {0x47C5D0, RoutineKind::kButtonAction, R(act_build_aurelic)},
        {0x47C600, RoutineKind::kButtonAction, R(act_rally)},
        {0x47C610, RoutineKind::kButtonAction, R(act_drone_attack)},
        {0x47C620, RoutineKind::kButtonAction, R(act_recharge)},
        {0x47C630, RoutineKind::kButtonAction, R(act_repair)},
        {0x47C640, RoutineKind::kButtonAction, R(act_return_cargo)},
        {0x47C660, RoutineKind::kButtonAction, R(act_research)},
        {0x47C670, RoutineKind::kButtonAction, R(act_select_spawnlings)},
        {0x47C700, RoutineKind::kButtonAction, R(act_rodev)},
        {0x47C710, RoutineKind::kButtonAction, R(act_self_boost)},
        {0x47C760, RoutineKind::kButtonAction, R(act_stop)},
        {0x47C770, RoutineKind::kButtonAction, R(act_cancel_train)},
        {0x47C780, RoutineKind::kButtonAction, R(act_merge)},
        {0x47C790, RoutineKind::kButtonAction, R(act_merge_second)},
        {0x47C7A0, RoutineKind::kButtonAction, R(act_unsiege)},
        {0x47C7B0, RoutineKind::kButtonAction, R(act_cast)},
        {0x47C9C0, RoutineKind::kButtonAction, R(act_tower_attack)},
        {0x47C9D0, RoutineKind::kButtonAction, R(act_drone_stop)},
        {0x47C9E0, RoutineKind::kButtonAction, R(act_unload_all)},
        {0x47CA10, RoutineKind::kButtonAction, R(act_upgrade)},
        {0x47CA20, RoutineKind::kButtonAction, R(act_building_morph)},
        {0x47CA50, RoutineKind::kButtonAction, R(act_build_skor)},
        {0x47EF40, RoutineKind::kRightClickOrder, R(right_click_order)},
        {0x47EF50, RoutineKind::kRightClickOrder, R(right_click_order)},
        {0x47F010, RoutineKind::kRightClickOrder, R(right_click_order)},
        {0x47F070, RoutineKind::kRightClickOrder, R(right_click_order)},
        {0x47F180, RoutineKind::kRightClickOrder, R(right_click_order)},
        {0x47F2C0, RoutineKind::kRightClickOrder, R(right_click_order)},
        {0x47FD60, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x47FE10, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x480E50, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x480EA0, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x480EE0, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x480F30, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x480F70, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x480F90, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x481160, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x481250, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x481320, RoutineKind::kReplayRoutine, R(plain_routine_not_built<kReplayRoutines>)},
        {0x49B4D0, RoutineKind::kControlHandler, R(handler_elsewhere<kSaveLoadDialogs>)},
        {0x49B500, RoutineKind::kControlHandler, R(handler_elsewhere<kSaveLoadDialogs>)},
        {0x49ED40, RoutineKind::kControlHandler, R(sound_dialog_checkbox_proc)},
        {0x49EFC0, RoutineKind::kControlHandler, R(sound_dialog_slider_proc)},
        {0x49F1E0, RoutineKind::kControlHandler, R(speed_dialog_slider_proc)},
        {0x49F3C0, RoutineKind::kControlHandler, R(cpu_throttle_checkbox_proc)},
        {0x49F410, RoutineKind::kButtonCondition, R(cond_always)},
        {0x49F420, RoutineKind::kButtonCondition, R(cond_can_make_unit)},
        {0x49F460, RoutineKind::kButtonCondition, R(cond_can_make_unit_same_type)},
        {0x49F4C0, RoutineKind::kButtonCondition, R(cond_any_can_move)},
        {0x49F500, RoutineKind::kButtonCondition, R(cond_any_right_click)},
        {0x49F530, RoutineKind::kButtonCondition, R(cond_any_armed)},
        {0x49F570, RoutineKind::kButtonCondition, R(cond_any_armed_not_disabled)},
        {0x49F5D0, RoutineKind::kButtonCondition, R(cond_training_unit)},
        {0x49F5F0, RoutineKind::kButtonCondition, R(cond_building_addon)},
        {0x49F600, RoutineKind::kButtonCondition, R(cond_is_hall)},
        {0x49F640, RoutineKind::kButtonCondition, R(cond_rally_allowed)},
        {0x49F650, RoutineKind::kButtonCondition, R(cond_hall_rally_allowed)},
        {0x49F690, RoutineKind::kButtonCondition, R(cond_unfinished)},
        {0x49F6B0, RoutineKind::kButtonCondition, R(cond_upgrading)},
        {0x49F6D0, RoutineKind::kButtonCondition, R(cond_researching)},
        {0x49F6F0, RoutineKind::kButtonCondition, R(cond_any_empty_handed)},
        {0x49F720, RoutineKind::kButtonCondition, R(cond_any_carrying)},
        {0x49F750, RoutineKind::kButtonCondition, R(cond_transport_has_room)},
        {0x49F790, RoutineKind::kButtonCondition, R(cond_any_transport_loaded)},
        {0x49F7C0, RoutineKind::kButtonCondition, R(cond_can_research)},
        {0x49F7D0, RoutineKind::kButtonCondition, R(cond_can_use_tech)},
        {0x49F7E0, RoutineKind::kButtonCondition, R(cond_any_can_use_tech)},
        {0x49F840, RoutineKind::kButtonCondition, R(cond_can_upgrade)},
        {0x49F850, RoutineKind::kButtonCondition, R(cond_can_cloak)},
        {0x49F8C0, RoutineKind::kButtonCondition, R(cond_can_decloak)},
        {0x49F930, RoutineKind::kButtonCondition, R(cond_any_can_cloak_own)},
        {0x49F9A0, RoutineKind::kButtonCondition, R(cond_all_can_decloak_own)},
        {0x49FA10, RoutineKind::kButtonCondition, R(cond_can_rodev)},
        {0x49FA60, RoutineKind::kButtonCondition, R(cond_can_unsiege)},
        {0x49FAB0, RoutineKind::kButtonCondition, R(cond_none_sieged)},
        {0x49FAE0, RoutineKind::kButtonCondition, R(cond_has_missile)},
        {0x49FB00, RoutineKind::kButtonCondition, R(cond_not_disabled)},
        {0x49FB40, RoutineKind::kButtonCondition, R(cond_lifted)},
        {0x49FB60, RoutineKind::kButtonCondition, R(cond_single_lifted)},
        {0x49FB90, RoutineKind::kButtonCondition, R(cond_can_lift_off)},
        {0x49FBF0, RoutineKind::kButtonCondition, R(cond_can_burrow)},
        {0x49FC70, RoutineKind::kButtonCondition, R(cond_can_unburrow)},
        {0x49FCE0, RoutineKind::kButtonCondition, R(cond_morph_tech_allowed)},
        {0x49FCF0, RoutineKind::kButtonCondition, R(cond_none_burrowed)},
        {0x49FD20, RoutineKind::kButtonCondition, R(cond_armed_none_burrowed)},
        {0x49FD70, RoutineKind::kButtonCondition, R(cond_empty_handed_none_burrowed)},
        {0x49FDC0, RoutineKind::kButtonCondition, R(cond_carrying_none_burrowed)},
        {0x49FE10, RoutineKind::kButtonCondition, R(cond_same_burrow_state)},
        {0x49FE60, RoutineKind::kButtonCondition, R(cond_no_addon)},
        {0x49FE80, RoutineKind::kButtonCondition, R(cond_skor_basic_builds)},
        {0x49FF20, RoutineKind::kButtonCondition, R(cond_skor_advanced_builds)},
        {0x49FFB0, RoutineKind::kButtonCondition, R(cond_any_hangar_filled)},
        {0x49FFF0, RoutineKind::kButtonCondition, R(cond_any_drones_filled)},
        {0x4A0030, RoutineKind::kButtonCondition, R(cond_tech_refused_only)},
        {0x4A0050, RoutineKind::kButtonCondition, R(cond_merge)},
        {0x4A0090, RoutineKind::kButtonCondition, R(cond_merge_second)},
        {0x4A00D0, RoutineKind::kButtonCondition, R(cond_aurelic_basic_builds)},
        {0x4A0180, RoutineKind::kButtonCondition, R(cond_aurelic_advanced_builds)},
        {0x4A0230, RoutineKind::kButtonCondition, R(cond_all_constructing)},
        {0x4A0260, RoutineKind::kButtonCondition, R(cond_any_not_constructing)},
        {0x4A0290, RoutineKind::kButtonCondition, R(cond_empty_handed_not_constructing)},
        {0x4A02F0, RoutineKind::kButtonCondition, R(cond_carrying_not_constructing)},
        {0x4A0350, RoutineKind::kButtonCondition, R(cond_velkar_basic_builds)},
        {0x4A0410, RoutineKind::kButtonCondition, R(cond_velkar_advanced_builds)},
        {0x4A0490, RoutineKind::kButtonCondition, R(cond_single_can_make_unit)},
        {0x4A04B0, RoutineKind::kButtonAction, R(act_cancel_target)},
        {0x4A04C0, RoutineKind::kButtonAction, R(act_cancel_placement)},
        {0x4A0660, RoutineKind::kControlHandler, R(command_button_proc)},
        {0x4A09F0, RoutineKind::kControlHandler, R(command_progress_proc)},
        {0x4A11E0, RoutineKind::kButtonAction, R(switch_button_set)},
        {0x4A1D40, RoutineKind::kControlHandler, R(data_bar_proc)},
        {0x4A21D0, RoutineKind::kControlHandler, R(data_box_proc)},
        {0x4A2350, RoutineKind::kControlHandler, R(data_decoration_proc)},
        {0x4A2830, RoutineKind::kControlHandler, R(data_icon_proc)},
        {0x4A2940, RoutineKind::kControlHandler, R(data_cargo_proc)},
        {0x4A3160, RoutineKind::kDataPanelShow, R(data_show_merging)},
        {0x4A3310, RoutineKind::kDataPanelShow, R(data_show_building)},
        {0x4A3540, RoutineKind::kDataPanelShow, R(data_show_hangar)},
        {0x4A3840, RoutineKind::kDataPanelShow, R(data_show_shell)},
        {0x4A3F00, RoutineKind::kDataPanelShow, R(data_show_name)},
        {0x4A3FD0, RoutineKind::kDataPanelShow, R(data_show_supplier_or_cargo)},
        {0x4A4030, RoutineKind::kDataPanelShow, R(data_show_plain)},
        {0x4A4AF0, RoutineKind::kDataPanelShow, R(data_show_transport)},
        {0x4A4E40, RoutineKind::kDataPanelShow, R(data_show_unit)},
        {0x4A5160, RoutineKind::kDataPanelChanged, R(data_changed_merging)},
        {0x4A5180, RoutineKind::kDataPanelChanged, R(data_changed_building)},
        {0x4A51F0, RoutineKind::kDataPanelChanged, R(data_changed_hangar)},
        {0x4A52A0, RoutineKind::kDataPanelChanged, R(data_changed_shell)},
        {0x4A53A0, RoutineKind::kDataPanelChanged, R(data_changed_supplier)},
        {0x4A53F0, RoutineKind::kDataPanelChanged, R(data_changed_life)},
        {0x4A5410, RoutineKind::kDataPanelChanged, R(data_changed_transport)},
        {0x4A55E0, RoutineKind::kDataPanelChanged, R(data_changed_unit)},
        {0x4A6500, RoutineKind::kControlHandler, R(menu_button_proc)},
        {0x4A6D30, RoutineKind::kControlHandler, R(console_portrait_control_proc)},
        {0x4A7790, RoutineKind::kControlHandler, R(resource_label_proc)},
        {0x4A82E0, RoutineKind::kControlHandler, R(wireframe_control_proc)},
        {0x4B50E0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4B52A0, RoutineKind::kControlHandler, R(handler_elsewhere<kMenuScreens>)},
        {0x4B5620, RoutineKind::kTriggerAction, R(action_victory)},
        {0x4B5660, RoutineKind::kTriggerAction, R(action_defeat)},
        {0x4B5690, RoutineKind::kTriggerAction, R(action_preserve_trigger)},
        {0x4B56B0, RoutineKind::kTriggerAction, R(action_wait)},
        {0x4B56F0, RoutineKind::kTriggerAction, R(action_pause_game)},
        {0x4B5840, RoutineKind::kTriggerAction, R(action_unpause_game)},
        {0x4B5900, RoutineKind::kTriggerAction, R(action_transmission)},
        {0x4B5930, RoutineKind::kTriggerAction, R(action_play_wav)},
        {0x4B59C0, RoutineKind::kTriggerAction, R(action_display_text)},
        {0x4B5A50, RoutineKind::kTriggerAction, R(action_center_view)},
        {0x4B5B00, RoutineKind::kTriggerAction, R(action_create_unit_with_properties)},
        {0x4B5BB0, RoutineKind::kTriggerAction, R(action_set_mission_objectives)},
        {0x4B5C60, RoutineKind::kTriggerAction, R(action_set_switch)},
        {0x4B5D10, RoutineKind::kTriggerAction, R(action_set_countdown_timer)},
        {0x4B5DC0, RoutineKind::kTriggerAction, R(action_run_ai_script)},
        {0x4B5E70, RoutineKind::kTriggerAction, R(action_run_ai_script_at)},
        {0x4B5E80, RoutineKind::kTriggerAction, R(action_leaderboard_choose)},
        {0x4B5E90, RoutineKind::kTriggerAction, R(action_leaderboard_choose_at)},
        {0x4B5ED0, RoutineKind::kTriggerAction, R(action_kill_unit)},
        {0x4B5EE0, RoutineKind::kTriggerAction, R(action_kill_unit_at)},
        {0x4B5EF0, RoutineKind::kTriggerAction, R(action_remove_unit)},
        {0x4B5F20, RoutineKind::kTriggerAction, R(action_remove_unit_at)},
        {0x4B5F70, RoutineKind::kTriggerAction, R(action_set_resources)},
        {0x4B5FC0, RoutineKind::kTriggerAction, R(action_set_score)},
        {0x4B5FD0, RoutineKind::kTriggerAction, R(action_minimap_ping)},
        {0x4B6020, RoutineKind::kTriggerAction, R(action_talking_portrait)},
        {0x4B6080, RoutineKind::kTriggerAction, R(action_mute_unit_speech)},
        {0x4B60E0, RoutineKind::kTriggerAction, R(action_unmute_unit_speech)},
        {0x4B6240, RoutineKind::kTriggerAction, R(action_leaderboard_computer_players)},
        {0x4B6300, RoutineKind::kTriggerAction, R(action_move_location)},
        {0x4B6350, RoutineKind::kTriggerAction, R(action_move_unit)},
        {0x4B64D0, RoutineKind::kTriggerAction, R(action_leaderboard_greed)},
        {0x4B6550, RoutineKind::kTriggerAction, R(action_set_next_scenario)},
        {0x4B65A0, RoutineKind::kTriggerAction, R(action_set_doodad_state)},
        {0x4B6670, RoutineKind::kTriggerAction, R(action_set_invincibility)},
        {0x4B6690, RoutineKind::kTriggerAction, R(action_create_unit)},
        {0x4B6720, RoutineKind::kTriggerAction, R(action_set_deaths)},
        {0x4B6760, RoutineKind::kTriggerAction, R(action_order)},
        {0x4B6780, RoutineKind::kTriggerAction, R(action_comment)},
        {0x4B67C0, RoutineKind::kTriggerAction, R(action_give_units_to_player)},
        {0x4B6840, RoutineKind::kTriggerAction, R(action_modify_unit_hit_points)},
        {0x4B6870, RoutineKind::kTriggerAction, R(action_modify_unit_energy)},
        {0x4B68C0, RoutineKind::kTriggerAction, R(action_modify_unit_shield_points)},
        {0x4B68F0, RoutineKind::kTriggerAction, R(action_modify_unit_resource_amount)},
        {0x4B6940, RoutineKind::kTriggerAction, R(action_modify_unit_hangar_count)},
        {0x4B6990, RoutineKind::kTriggerAction, R(action_pause_timer)},
        {0x4B69E0, RoutineKind::kTriggerAction, R(action_unpause_timer)},
        {0x4B8E70, RoutineKind::kTriggerCondition, R(condition_always)},
        {0x4B8E80, RoutineKind::kTriggerCondition, R(condition_never)},
        {0x4B8E90, RoutineKind::kTriggerCondition, R(condition_countdown_timer)},
        {0x4B8ED0, RoutineKind::kTriggerCondition, R(condition_command)},
        {0x4B8F20, RoutineKind::kTriggerCondition, R(condition_bring)},
        {0x4B8F80, RoutineKind::kTriggerCondition, R(condition_accumulate)},
        {0x4B8FD0, RoutineKind::kTriggerCondition, R(condition_kill)},
        {0x4B9020, RoutineKind::kTriggerCondition, R(condition_command_the_most)},
        {0x4B9070, RoutineKind::kTriggerCondition, R(condition_commands_the_most_at)},
        {0x4B90E0, RoutineKind::kTriggerCondition, R(condition_most_kills)},
        {0x4B9160, RoutineKind::kTriggerCondition, R(condition_highest_score)},
        {0x4B91C0, RoutineKind::kTriggerCondition, R(condition_most_resources)},
        {0x4B9220, RoutineKind::kTriggerCondition, R(condition_switch)},
        {0x4B9280, RoutineKind::kTriggerCondition, R(condition_elapsed_time)},
        {0x4B92E0, RoutineKind::kTriggerCondition, R(condition_mission_briefing)},
        {0x4B9320, RoutineKind::kTriggerCondition, R(condition_opponents)},
        {0x4B9360, RoutineKind::kTriggerCondition, R(condition_deaths)},
        {0x4B93B0, RoutineKind::kTriggerCondition, R(condition_command_the_least)},
        {0x4B9420, RoutineKind::kTriggerCondition, R(condition_command_the_least_at)},
        {0x4B94A0, RoutineKind::kTriggerCondition, R(condition_least_kills)},
        {0x4B9510, RoutineKind::kTriggerCondition, R(condition_lowest_score)},
        {0x4B9580, RoutineKind::kTriggerCondition, R(condition_least_resources)},
        {0x4BE5F0, RoutineKind::kControlHandler, R(colour_cycle_checkbox_proc)},
        {0x4BE820, RoutineKind::kControlHandler, R(portraits_option_proc)},
        {0x4BE8D0, RoutineKind::kControlHandler, R(gamma_slider_proc)},
        {0x4BE940, RoutineKind::kButtonCondition, R(cond_never)},
        {0x4BE950, RoutineKind::kButtonAction, R(noop)},
        {0x4C1470, RoutineKind::kControlHandler, R(dialog_proc)},
        {0x4C17E0, RoutineKind::kControlHandler, R(image_proc)},
        {0x4C1860, RoutineKind::kControlHandler, R(label_proc)},
        {0x4C37D0, RoutineKind::kControlDraw, R(label_right_draw)},
        {0x4C37F0, RoutineKind::kControlDraw, R(dialog_draw)},
        {0x4C3860, RoutineKind::kControlDraw, R(button_draw)},
        {0x4C3890, RoutineKind::kControlDraw, R(option_button_draw)},
        {0x4C39B0, RoutineKind::kControlDraw, R(checkbox_draw)},
        {0x4C3B20, RoutineKind::kControlDraw, R(image_draw)},
        {0x4C3B40, RoutineKind::kControlDraw, R(edit_box_draw)},
        {0x4C3BA0, RoutineKind::kControlDraw, R(label_left_draw)},
        {0x4C3BC0, RoutineKind::kControlDraw, R(label_center_draw)},
        {0x4C63B0, RoutineKind::kControlHandler, R(combo_box_proc)},
        {0x4C6480, RoutineKind::kControlHandler, R(list_box_proc)},
        {0x4C6700, RoutineKind::kControlDraw, R(combo_box_draw)},
        {0x4C6740, RoutineKind::kControlDraw, R(list_box_draw)},
        {0x4C74A0, RoutineKind::kControlHandler, R(checkbox_proc)},
        {0x4C7500, RoutineKind::kControlHandler, R(button_proc)},
        {0x4C7540, RoutineKind::kControlHandler, R(option_button_proc)},
        {0x4C7880, RoutineKind::kControlHandler, R(edit_box_proc)},
        {0x4C8150, RoutineKind::kControlDraw, R(animated_button_draw)},
        {0x4C82B0, RoutineKind::kControlHandler, R(animated_button_overlay_proc)},
        {0x4C82F0, RoutineKind::kControlHandler, R(animated_button_proc)},
        {0x4C83B0, RoutineKind::kControlHandler, R(animated_button_plain_proc)},
        {0x4C8D10, RoutineKind::kControlDraw, R(hscroll_bar_draw)},
        {0x4C9060, RoutineKind::kControlDraw, R(vscroll_bar_draw)},
        {0x4C9630, RoutineKind::kControlHandler, R(scroll_bar_proc)},
    };
    // clang-format on
    return rows;
}

// The functions of this file reach the rows through this one. The list is built at the first call,
// so it is ready even for code that asks during static initialisation, before main, when a plain
// global might not be built yet. The reference is not const because register_classic_routines
// writes into the rows. No code here adds or removes a row after the building, so pointers into
// the list stay valid while the program runs.
std::vector<ClassicFunctionPair>& table() {
    // C++ guards only the building, so threads that race for the first call get one finished list.
    // Later writes to a row take no lock: registration must not run while another thread searches
    // the table.
    static std::vector<ClassicFunctionPair> rows = build_table();
    return rows;
}

}  // namespace

// The texts are string literals, so a caller may keep the pointer and has nothing to free. The
// switch has no default, which lets compilers that check enum switches report a kind that was
// added without a name here.
const char* routine_kind_name(RoutineKind kind) {
    switch (kind) {
        case RoutineKind::kControlHandler:
            return "control handler";
        case RoutineKind::kControlDraw:
            return "draw routine";
        // Four rows, and all of them hold the same instance of list_callback_elsewhere, so the
        // reverse look-up gives 0x45AFA0 for each.
        case RoutineKind::kListCallback:
            return "list callback";
        // cond_never stands far from the other conditions, at 0x4BE940 beside noop. The kind's
        // rows are thus no unbroken run of addresses, and a range check on the address could not
        // replace the test of the kind.
        case RoutineKind::kButtonCondition:
            return "button condition";
        // Most of these rows form one run from act_attack to act_build_skor. act_cancel_target,
        // act_cancel_placement, switch_button_set and noop come later, between conditions and
        // control handlers, so look past the run before you take an action to be absent.
        case RoutineKind::kButtonAction:
            return "button action";
        // A plain reader and its extended partner are two rows: read_map_unit_settings stands at
        // 0x468B60 and read_map_unit_settings_extended at 0x468DE0. Replacing the routine of one
        // leaves the other as it was.
        case RoutineKind::kSectionHandler:
            return "section handler";
        // Conditions and actions are different kinds although their rows stand in neighbouring
        // blocks. 0x4B8E70 holds condition_always and answers only to this kind; asked for as a
        // trigger action, the same address gives null.
        case RoutineKind::kTriggerCondition:
            return "trigger condition";
        // An action and its partner for a place have a row each, as action_kill_unit at 0x4B5ED0
        // and action_kill_unit_at at 0x4B5EE0 do. These two are only 16 bytes apart, so an address
        // that is slightly off finds no row or the wrong one.
        case RoutineKind::kTriggerAction:
            return "trigger action";
        case RoutineKind::kFrameBlitter:
            return "frame blitter";
        // The two blend routines, plain and flipped, are kept out of kFrameBlitter. Asking for
        // 0x406533 as an ordinary frame blitter gives null, so code that wants one of the other
        // eight does not receive a blend routine by mistake.
        case RoutineKind::kFrameBlitterTable:
            return "frame blitter with a table";
        // Nineteen of the twenty rows hold image_routine_elsewhere. The exception is
        // draw_status_bar_image at 0x464D20, well away from the others, so this kind cannot be
        // treated as one that does nothing.
        case RoutineKind::kImageRoutine:
            return "image routine";
        // All eight rows hold one pointer, and the reverse look-up gives 0x46C570 for it.
        case RoutineKind::kFogRoutine:
            return "fog or minimap routine";
        case RoutineKind::kNetworkRoutine:
            return "network routine";
        // Six addresses lead to right_click_order, and the reverse look-up answers the first. An
        // address turned into a routine and back need not come out the same: 0x47F2C0 comes back
        // as 0x47EF40. Both run the same code, so a call is not affected, but a comparison of the
        // two addresses would be.
        case RoutineKind::kRightClickOrder:
            return "right-click order";
        case RoutineKind::kReplayRoutine:
            return "replay routine";
        // Registration compares this kind as well as the address, so a menu's control handler
        // offered for a briefing address is turned away, and the row keeps the routine that
        // answers 1.
        case RoutineKind::kBriefingAction:
            return "briefing action";
        // Nine fillers stand against eight change tests, and they do not pair by position. The
        // first four match (merging, building, hangar, shell), but the fifth filler is
        // data_show_name and the fifth test data_changed_supplier. Pair them by address, not by
        // their place in the list.
        case RoutineKind::kDataPanelShow:
            return "data panel filler";
        // data_changed_life has no filler of the same name, while the fillers data_show_name and
        // data_show_plain have no test of the same name. A test without such a partner is
        // therefore not a sign of a lost row.
        case RoutineKind::kDataPanelChanged:
            return "data panel change test";
    }
    // Reached by a value outside the enumerators, such as a cast from a number can make. It is a
    // text and not null, so a caller can print the result without a test.
    return "unknown kind";
}

namespace {

std::vector<ClassicCodeEntry> classic_code_entries() {
    std::vector<ClassicCodeEntry> entries;
    for (const ClassicFunctionPair& row : table()) {
        // The kind is left out here, so the receiver gets bare pointers with no word on how to
        // call them. Turning a function pointer into a void pointer is something C++ leaves to the
        // implementation; a platform with different sizes for the two could not build or use this.
        entries.push_back(ClassicCodeEntry{row.address, reinterpret_cast<void*>(row.routine)});
    }
    return entries;
}

// The globals map below this folder reads the rows through its hook; filled before main, so that every
// program and test that links the table loads the data image with it.
[[maybe_unused]] const bool kClassicCodeRowsHookSet = (classic_code_rows_hook = classic_code_entries, true);

}  // namespace

// Gives the table's own storage, not a copy: the caller must not free it, and routines registered
// later show through a pointer taken earlier. The rows come in rising address order, so a caller
// may search them by halves too.
const ClassicFunctionPair* get_classic_function_table(uint32_t* count) {
    const std::vector<ClassicFunctionPair>& rows = table();
    // The count may be left out with null, but no closing row marks the end of the table, so a
    // caller that walks the rows needs it.
    if (count != nullptr) {
        *count = static_cast<uint32_t>(rows.size());
    }
    return rows.data();
}

int register_classic_routines(const ClassicFunctionPair* rows, size_t count) {
    std::vector<ClassicFunctionPair>& table_rows = table();
    int                               filled     = 0;
    for (size_t i = 0; i < count; ++i) {
        // Finds the first row whose address is not below the wanted one, which need not be a
        // match: 0x44FD00 lands on the row of 0x44FD10. The equality test that follows is what
        // refuses such a neighbour.
        auto it =
            std::lower_bound(table_rows.begin(), table_rows.end(), rows[i].address,
                             [](const ClassicFunctionPair& row, uint32_t a) { return row.address < a; });
        // The test for the end must come first, because an address above the last row gives the
        // end iterator, which must not be dereferenced. Refusing null here means that registration
        // cannot empty a row, so code that found a routine once will find one there later too.
        if (it != table_rows.end() && it->address == rows[i].address && it->kind == rows[i].kind &&
            rows[i].routine != nullptr) {
            // Only the routine changes. Address and kind stay as built, which keeps the list
            // sorted for the next search in this same loop.
            it->routine = rows[i].routine;
            ++filled;
        }
    }
    // A result below count tells the caller that some rows were refused, though not which ones.
    // Given three rows, of which one has an unknown address and one the wrong kind, the answer is
    // 1.
    return filled;
}

ClassicRoutine find_classic_routine(uint32_t address, RoutineKind kind) {
    const std::vector<ClassicFunctionPair>& rows = table();
    auto                                    it   = std::lower_bound(rows.begin(), rows.end(), address,
                                                                    [](const ClassicFunctionPair& row, uint32_t a) { return row.address < a; });
    // Three misses share the null answer: an address above the last row, one between two rows, and
    // one whose row has another kind. For example, 0x47C310 is a button action, so asking for it
    // as a button condition gives null although the row exists. Address 0 lands on the first row,
    // 0x405E1E, and fails the second test.
    if (it == rows.end() || it->address != address || it->kind != kind) {
        return nullptr;
    }
    return it->routine;
}

uint32_t classic_routine_address(ClassicRoutine routine, RoutineKind kind) {
    // Few callers (the EUD layer's reverse look-up) and 383 rows: a walk in key order gives the first key.
    for (const ClassicFunctionPair& row : table()) {
        // Both parts must match, because pointers of different signatures share one type here and
        // the kind alone tells them apart. A routine that is in the table under another kind
        // counts as not found.
        if (row.routine == routine && row.kind == kind) {
            return row.address;
        }
    }
    // 0 can stand for "not found" because no row has that address; the lowest is 0x405E1E. A null
    // routine ends here as well, since registration refuses null and the built rows hold real
    // functions. Callers must test for 0 before they use the result as an address.
    return 0;
}
