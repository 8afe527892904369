// The button-set table: the built-in sets, the sets maps replace, the mod cards.
//
// The built-in sets are written as the classic data holds them, with classic code addresses for their
// conditions and actions, and resolved through the classic code address table by kind: a condition
// address is looked up as a condition, an action address as an action, so a set can never call a routine
// with another routine's arguments.
//
// What is ours: the special sets 228 to 249 and the sets 0 (shared by 10, 20 and 32) and 106 follow the
// classic card layout; the other unit sets are this program's own, composed by the same patterns (the five
// standard orders, train and morph buttons that carry their unit type as values and icon, position-9
// cancel buttons, the build-menu buttons of the workers). A type without a set shows an empty card.
#include "console/statbtn.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "console/classic_code.h"
#include "console/cur.h"
#include "console/statcmd_act.h"
#include "console/status.h"
#include "console/textbox.h"
#include "dialogs/opt_dlgs.h"
#include "net/TurnBuffer.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_replay_speed.h"
#include "port/svc/svc_moddata.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

// clang-format off
constexpr uint32_t kCondAlways = 0x49F410;
// These addresses are lookup keys, not pointers: resolve() hands each one to classic_routine_as
// and keeps the routine that comes back. A changed digit still compiles; it shows up only when the
// table is built, as a message on stderr and a hidden button.
constexpr uint32_t kCondCanMakeUnit = 0x49F420;
constexpr uint32_t kCondCanMakeUnitSameType = 0x49F460;
constexpr uint32_t kCondAnyCanMove = 0x49F4C0;
constexpr uint32_t kCondAnyRightClick = 0x49F500;
constexpr uint32_t kCondAnyArmed = 0x49F530;
constexpr uint32_t kCondAnyArmedNotDisabled = 0x49F570;
constexpr uint32_t kCondTrainingUnit = 0x49F5D0;
constexpr uint32_t kCondBuildingAddon = 0x49F5F0;
constexpr uint32_t kCondIsHall = 0x49F600;
constexpr uint32_t kCondRallyAllowed = 0x49F640;
constexpr uint32_t kCondHallRallyAllowed = 0x49F650;
constexpr uint32_t kCondUnfinished = 0x49F690;
constexpr uint32_t kCondUpgrading = 0x49F6B0;
constexpr uint32_t kCondResearching = 0x49F6D0;
constexpr uint32_t kCondAnyEmptyHanded = 0x49F6F0;
constexpr uint32_t kCondAnyCarrying = 0x49F720;
constexpr uint32_t kCondTransportHasRoom = 0x49F750;
constexpr uint32_t kCondAnyTransportLoaded = 0x49F790;
constexpr uint32_t kCondCanResearch = 0x49F7C0;
constexpr uint32_t kCondCanUseTech = 0x49F7D0;
constexpr uint32_t kCondAnyCanUseTech = 0x49F7E0;
constexpr uint32_t kCondCanUpgrade = 0x49F840;
constexpr uint32_t kCondCanCloak = 0x49F850;
constexpr uint32_t kCondCanDecloak = 0x49F8C0;
constexpr uint32_t kCondAnyCanCloakOwn = 0x49F930;
constexpr uint32_t kCondAllCanDecloakOwn = 0x49F9A0;
constexpr uint32_t kCondCanRodev = 0x49FA10;
constexpr uint32_t kCondCanUnsiege = 0x49FA60;
constexpr uint32_t kCondNoneSieged = 0x49FAB0;
constexpr uint32_t kCondHasMissile = 0x49FAE0;
constexpr uint32_t kCondNotDisabled = 0x49FB00;
constexpr uint32_t kCondLifted = 0x49FB40;
constexpr uint32_t kCondSingleLifted = 0x49FB60;
constexpr uint32_t kCondCanLiftOff = 0x49FB90;
constexpr uint32_t kCondCanBurrow = 0x49FBF0;
constexpr uint32_t kCondCanUnburrow = 0x49FC70;
constexpr uint32_t kCondMorphTechAllowed = 0x49FCE0;
constexpr uint32_t kCondNoneBurrowed = 0x49FCF0;
constexpr uint32_t kCondArmedNoneBurrowed = 0x49FD20;
constexpr uint32_t kCondEmptyHandedNoneBurrowed = 0x49FD70;
constexpr uint32_t kCondCarryingNoneBurrowed = 0x49FDC0;
constexpr uint32_t kCondSameBurrowState = 0x49FE10;
constexpr uint32_t kCondNoAddon = 0x49FE60;
constexpr uint32_t kCondSkorBasicBuilds = 0x49FE80;
constexpr uint32_t kCondSkorAdvancedBuilds = 0x49FF20;
constexpr uint32_t kCondAnyHangarFilled = 0x49FFB0;
constexpr uint32_t kCondAnyDronesFilled = 0x49FFF0;
constexpr uint32_t kCondTechRefusedOnly = 0x4A0030;
constexpr uint32_t kCondMerge = 0x4A0050;
constexpr uint32_t kCondMergeSecond = 0x4A0090;
constexpr uint32_t kCondAurelicBasicBuilds = 0x4A00D0;
constexpr uint32_t kCondAurelicAdvancedBuilds = 0x4A0180;
constexpr uint32_t kCondAllConstructing = 0x4A0230;
constexpr uint32_t kCondAnyNotConstructing = 0x4A0260;
constexpr uint32_t kCondEmptyHandedNotConstructing = 0x4A0290;
constexpr uint32_t kCondCarryingNotConstructing = 0x4A02F0;
constexpr uint32_t kCondVelkarBasicBuilds = 0x4A0350;
constexpr uint32_t kCondVelkarAdvancedBuilds = 0x4A0410;
constexpr uint32_t kCondSingleCanMakeUnit = 0x4A0490;
// From here on the values name actions. They are looked up with RoutineKind::kButtonAction, so a
// kCond name put in the action place of a button fails to resolve even though both are plain
// uint32_t and the compiler accepts the mix.
constexpr uint32_t kActAttack = 0x47C310;
constexpr uint32_t kActAttackUnit = 0x47C360;
constexpr uint32_t kActLiftOff = 0x47C370;
constexpr uint32_t kActTrain = 0x47C380;
constexpr uint32_t kActTrainHangarChild = 0x47C390;
constexpr uint32_t kActBurrow = 0x47C3A0;
constexpr uint32_t kActCancelAddon = 0x47C3B0;
constexpr uint32_t kActCancelResearch = 0x47C3C0;
constexpr uint32_t kActCancelUpgrade = 0x47C3D0;
constexpr uint32_t kActCancelNuke = 0x47C3E0;
constexpr uint32_t kActHangarAttack = 0x47C3F0;
constexpr uint32_t kActHangarMove = 0x47C400;
constexpr uint32_t kActHangarStop = 0x47C410;
constexpr uint32_t kActCloak = 0x47C420;
constexpr uint32_t kActUnburrow = 0x47C440;
constexpr uint32_t kActDecloak = 0x47C450;
constexpr uint32_t kActLoad = 0x47C460;
constexpr uint32_t kActGather = 0x47C490;
constexpr uint32_t kActHeal = 0x47C4A0;
constexpr uint32_t kActHoldPosition = 0x47C4B0;
constexpr uint32_t kActCancelConstruction = 0x47C4C0;
constexpr uint32_t kActCancelMorph = 0x47C4D0;
constexpr uint32_t kActLand = 0x47C4E0;
constexpr uint32_t kActMorph = 0x47C4F0;
constexpr uint32_t kActMove = 0x47C520;
constexpr uint32_t kActNuke = 0x47C530;
constexpr uint32_t kActPlaceExit = 0x47C540;
constexpr uint32_t kActPatrol = 0x47C550;
constexpr uint32_t kActBuildVelkar = 0x47C560;
constexpr uint32_t kActBuildAddon = 0x47C590;
constexpr uint32_t kActPlaceBeacon = 0x47C5C0;
constexpr uint32_t kActBuildAurelic = 0x47C5D0;
constexpr uint32_t kActRally = 0x47C600;
constexpr uint32_t kActDroneAttack = 0x47C610;
constexpr uint32_t kActRecharge = 0x47C620;
constexpr uint32_t kActRepair = 0x47C630;
constexpr uint32_t kActReturnCargo = 0x47C640;
constexpr uint32_t kActResearch = 0x47C660;
constexpr uint32_t kActSelectSpawnlings = 0x47C670;
constexpr uint32_t kActRodev = 0x47C700;
constexpr uint32_t kActSelfBoost = 0x47C710;
constexpr uint32_t kActStop = 0x47C760;
constexpr uint32_t kActCancelTrain = 0x47C770;
constexpr uint32_t kActMerge = 0x47C780;
constexpr uint32_t kActMergeSecond = 0x47C790;
constexpr uint32_t kActUnsiege = 0x47C7A0;
constexpr uint32_t kActCast = 0x47C7B0;
constexpr uint32_t kActTowerAttack = 0x47C9C0;
constexpr uint32_t kActDroneStop = 0x47C9D0;
constexpr uint32_t kActUnloadAll = 0x47C9E0;
constexpr uint32_t kActUpgrade = 0x47CA10;
constexpr uint32_t kActBuildingMorph = 0x47CA20;
constexpr uint32_t kActBuildSkor = 0x47CA50;
constexpr uint32_t kActCancelTarget = 0x4A04B0;
constexpr uint32_t kActCancelPlacement = 0x4A04C0;
// Two more keys for doing nothing. resolve() does not go through them when a lookup fails; it puts
// in cond_never and noop directly, so its fallback does not depend on the address table.
constexpr uint32_t kCondNever = 0x4BE940;
constexpr uint32_t kNoop = 0x4BE950;
// As an action, this takes the number of the set to switch to from the button's action value: the
// Velkar worker's button at position 7 passes 239 and its button at position 8 passes 242, the two
// menus of that race.
constexpr uint32_t kSwitchButtonSet = 0x4A11E0;
// clang-format on

struct B {
    // The sets below fill this struct by position in the braces, so the order of the fields is
    // part of every table row: position, icon, condition, action, condition value, action value,
    // enabled text, disabled text. Swapping two fields of the same width would compile and quietly
    // change all the cards.
    uint16_t position;
    uint16_t icon;
    // A condition of 0 is reserved: it marks a replay control, and then the action field holds a
    // control number from 1 to 3 instead of an address.
    uint32_t condition;
    uint32_t action;
    uint16_t condition_value;
    uint16_t action_value;
    uint16_t enabled_text;
    uint16_t disabled_text;
};

// One built-in set before its addresses are resolved. It lives only while table() is being built;
// the cards use the CommandButton arrays made from it.
struct SetDef {
    uint16_t       set;
    // The connected set is stored on its own and has nothing to do with sharing an array. Sets 16
    // and 19 have both: 16 names 1 as its connected set here, and gets the buttons of 1 through
    // kShared.
    uint32_t       connected;
    std::vector<B> buttons;
};

// The sets that share another set's array: (set, set whose array it uses).
constexpr uint16_t kShared[][2] = {{10, 0},   {20, 0},   {32, 0},    {16, 1},    {19, 2}, {37, 247},
                                   {53, 247}, {54, 247}, {132, 131}, {133, 131}, {30, 25}};

// The button that closes each build menu. Its action value 228 is the set to switch to, and set
// 228 is defined below with no buttons.
const B kBack = {9, 236, kCondAlways, kSwitchButtonSet, 0, 228, 688, 0};

// Returns a fresh list on each call, so sets 0, 1, 2 and 246 get separate arrays. Sets that should
// show one and the same array are listed in kShared instead.
std::vector<B> standard_orders() {
    return {{1, 228, kCondAlways, kActMove, 0, 0, 664, 0},
            {2, 229, kCondAlways, kActStop, 0, 0, 665, 0},
            {3, 230, kCondAnyArmed, kActAttack, 0, 0, 666, 0},
            {4, 254, kCondAlways, kActPatrol, 0, 0, 667, 0},
            {5, 255, kCondAlways, kActHoldPosition, 0, 0, 668, 0}};
}

// Builds a menu from short rows of position, unit type, enabled text and disabled text. The unit
// type is used three times, as icon, condition value and action value: with kActBuildSkor the row
// {4, 142, 616, 756} becomes {4, 142, kCondCanMakeUnit, kActBuildSkor, 142, 142, 616, 756}.
std::vector<B> build_menu(uint32_t action, const std::vector<std::array<uint16_t, 4>>& rows) {
    std::vector<B> out;
    for (const auto& r : rows) {
        out.push_back({r[0], r[1], kCondCanMakeUnit, action, r[1], r[1], r[2], r[3]});
    }
    // The back button has position 9 and the rows use 1 to 8, so adding it last keeps the menu in
    // rising order of position. apply_mod_cards relies on that order to find the place of a new
    // button.
    out.push_back(kBack);
    return out;
}

// Takes the first list by value, so the caller's list stays as it was and a temporary can be
// passed. The second list goes at the end; both uses add buttons of position 7 after the standard
// orders 1 to 5, which keeps the positions rising.
std::vector<B> with(std::vector<B> a, const std::vector<B>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lists the sets as data only; nothing is looked up here. table() runs this once. Each set number
// is used as an index into the rows, so it must be below kButtonSetCount. Within a set the buttons
// stand in rising position, and several may share a position when their conditions choose between
// them, as burrow and unburrow do at position 9.
std::vector<SetDef> builtin_sets() {
    std::vector<SetDef> d;
    // A set added without a third argument gets kNoConnectedSet. The button list is moved into the
    // new entry, so each call must pass a list it no longer needs.
    auto add = [&](uint16_t set, std::vector<B> buttons, uint32_t connected = kNoConnectedSet) {
        d.push_back({set, connected, std::move(buttons)});
    };
    // --- unit sets ---
    add(0, with(standard_orders(), {{7, 237, kCondCanUseTech, kActSelfBoost, 0, 0, 334, 346}}));
    add(1, standard_orders());
    add(2, standard_orders());
    // The list is empty because these entries exist only to store the connected set. The sharing
    // step in table() fills in the count and the buttons afterwards and leaves the connected set
    // as it is.
    add(16, {}, 1);
    add(19, {}, 2);
    // The Velkar worker: gathering, repair and the two build menus of its race.
    add(7, {{1, 228, kCondAlways, kActMove, 0, 0, 664, 0},
            {2, 229, kCondAlways, kActStop, 0, 0, 665, 0},
            {3, 230, kCondAnyArmed, kActAttack, 0, 0, 666, 0},
            {4, 232, kCondAlways, kActRepair, 0, 0, 677, 0},
            {5, 231, kCondEmptyHandedNotConstructing, kActGather, 0, 0, 675, 0},
            {6, 233, kCondCarryingNotConstructing, kActReturnCargo, 0, 0, 676, 0},
            {7, 234, kCondVelkarBasicBuilds, kSwitchButtonSet, 0, 239, 679, 0},
            {8, 235, kCondVelkarAdvancedBuilds, kSwitchButtonSet, 0, 242, 680, 0}});
    // The Skor worker: the burrowing pattern, gathering and its race's build menus.
    add(41, {{1, 228, kCondNoneBurrowed, kActMove, 0, 0, 664, 0},
             {2, 229, kCondNoneBurrowed, kActStop, 0, 0, 665, 0},
             {3, 230, kCondArmedNoneBurrowed, kActAttack, 0, 0, 666, 0},
             {4, 231, kCondEmptyHandedNoneBurrowed, kActGather, 0, 0, 675, 0},
             {5, 233, kCondCarryingNoneBurrowed, kActReturnCargo, 0, 0, 676, 0},
             {7, 234, kCondSkorBasicBuilds, kSwitchButtonSet, 0, 238, 679, 0},
             {8, 235, kCondSkorAdvancedBuilds, kSwitchButtonSet, 0, 241, 680, 0},
             {9, 259, kCondCanBurrow, kActBurrow, 11, 11, 372, 382},
             {9, 260, kCondCanUnburrow, kActUnburrow, 11, 0, 373, 0}});
    // The Aurelic worker.
    add(64, {{1, 228, kCondAlways, kActMove, 0, 0, 664, 0},
             {2, 229, kCondAlways, kActStop, 0, 0, 665, 0},
             {3, 230, kCondAnyArmed, kActAttack, 0, 0, 666, 0},
             {4, 231, kCondAnyEmptyHanded, kActGather, 0, 0, 675, 0},
             {5, 233, kCondAnyCarrying, kActReturnCargo, 0, 0, 676, 0},
             {7, 234, kCondAurelicBasicBuilds, kSwitchButtonSet, 0, 240, 679, 0},
             {8, 235, kCondAurelicAdvancedBuilds, kSwitchButtonSet, 0, 243, 680, 0}});
    // A unit that can rodev (25) and its rodev form (30, sharing the array).
    add(25, {{1, 228, kCondNoneSieged, kActMove, 0, 0, 664, 0},
             {2, 229, kCondAlways, kActStop, 0, 0, 665, 0},
             {3, 230, kCondAnyArmed, kActAttack, 0, 0, 666, 0},
             {4, 254, kCondNoneSieged, kActPatrol, 0, 0, 667, 0},
             {5, 255, kCondNoneSieged, kActHoldPosition, 0, 0, 668, 0},
             {7, 244, kCondCanRodev, kActRodev, 5, 5, 684, 0},
             {7, 245, kCondCanUnsiege, kActUnsiege, 5, 5, 685, 0}});
    // The Skor spawnling morphs into the worker and the basic burrowing unit.
    add(35, {{1, 41, kCondCanMakeUnit, kActMorph, 41, 41, 681, 0},
             {2, 37, kCondCanMakeUnit, kActMorph, 37, 37, 682, 0}});
    // --- building sets ---
    add(106, {{1, 228, kCondLifted, kActMove, 0, 0, 664, 0},
              {1, 7, kCondCanMakeUnit, kActTrain, 7, 7, 592, 0},
              {2, 229, kCondLifted, kActStop, 0, 0, 665, 0},
              {6, 286, kCondRallyAllowed, kActRally, 0, 0, 672, 0},
              {7, 107, kCondCanMakeUnit, kActBuildAddon, 107, 107, 658, 708},
              {8, 108, kCondCanMakeUnit, kActBuildAddon, 108, 108, 659, 709},
              {9, 283, kCondSingleLifted, kActLand, 0, 106, 670, 0},
              {9, 282, kCondCanLiftOff, kActLiftOff, 0, 0, 671, 0},
              {9, 236, kCondTrainingUnit, kActCancelTrain, 0, 254, 693, 0},
              {9, 236, kCondBuildingAddon, kActCancelAddon, 0, 0, 694, 0}});
    // The Skor halls (132 and 133 share the array): their spawnlings and the rally point.
    add(131, {{1, 35, kCondIsHall, kActSelectSpawnlings, 0, 0, 674, 0},
              {2, 286, kCondHallRallyAllowed, kActRally, 0, 0, 672, 0}});
    // The Aurelic hall trains the worker.
    add(154, {{1, 64, kCondCanMakeUnit, kActTrain, 64, 64, 683, 0},
              {6, 286, kCondRallyAllowed, kActRally, 0, 0, 672, 0},
              {9, 236, kCondTrainingUnit, kActCancelTrain, 0, 254, 693, 0}});
    // --- special sets ---
    add(228, {});
    add(229, {{9, 236, kCondAlways, kActCancelTarget, 0, 0, 688, 0}});
    add(230, {{9, 236, kCondAlways, kActCancelPlacement, 0, 0, 688, 0}});
    // Sets 231 to 236 all hang their position-9 button on kCondUnfinished. They differ in the
    // text, in whether rally or spawnling buttons come before it, and in 235, whose button names
    // kNoop and so cancels nothing.
    add(231, {{9, 236, kCondUnfinished, kActCancelConstruction, 0, 0, 689, 0}});
    add(232, {{6, 286, kCondRallyAllowed, kActRally, 0, 0, 672, 0},
              {9, 236, kCondUnfinished, kActCancelConstruction, 0, 0, 689, 0}});
    add(233, {{9, 236, kCondUnfinished, kActCancelConstruction, 0, 0, 696, 0}});
    add(234, {{2, 286, kCondRallyAllowed, kActRally, 0, 0, 672, 0},
              {9, 236, kCondUnfinished, kActCancelConstruction, 0, 0, 696, 0}});
    add(235, {{9, 236, kCondUnfinished, kNoop, 0, 0, 697, 0}});
    add(236, {{1, 35, kCondIsHall, kActSelectSpawnlings, 0, 0, 674, 0},
              {2, 286, kCondHallRallyAllowed, kActRally, 0, 0, 672, 0},
              {9, 236, kCondUnfinished, kActCancelConstruction, 0, 0, 698, 0}});
    add(237, {{9, 236, kCondAlways, kActCancelNuke, 0, 0, 699, 0}});
    // A 0 in the last column means the button has no disabled text. In this menu the first three
    // types have none, while 142, 139 and 135 name one each.
    add(238, build_menu(kActBuildSkor, {{1, 131, 613, 0},
                                        {2, 143, 614, 0},
                                        {3, 149, 615, 0},
                                        {4, 142, 616, 756},
                                        {5, 139, 617, 753},
                                        {7, 135, 618, 749}}));
    add(239, build_menu(kActBuildVelkar, {{1, 106, 646, 0},
                                          {2, 109, 647, 0},
                                          {3, 110, 648, 0},
                                          {4, 111, 649, 710},
                                          {5, 122, 650, 715},
                                          {6, 124, 651, 717},
                                          {7, 112, 652, 711},
                                          {8, 125, 653, 718}}));
    add(240, build_menu(kActBuildAurelic, {{1, 154, 630, 0},
                                           {2, 156, 631, 0},
                                           {3, 157, 632, 0},
                                           {4, 160, 633, 725},
                                           {5, 166, 634, 726},
                                           {6, 162, 635, 727},
                                           {7, 164, 636, 729},
                                           {8, 172, 637, 728}}));
    // The text numbers do not follow the positions here: type 134 stands third but has text 619,
    // lower than the 620 of the first row. They have to be written out for each row and cannot be
    // counted up from the first.
    add(241, build_menu(kActBuildSkor, {{1, 141, 620, 750},
                                        {2, 138, 621, 752},
                                        {3, 134, 619, 748},
                                        {4, 140, 622, 754},
                                        {5, 136, 623, 755}}));
    add(242, build_menu(kActBuildVelkar,
                        {{1, 113, 654, 712}, {2, 114, 655, 713}, {3, 116, 656, 714}, {4, 123, 657, 716}}));
    add(243, build_menu(kActBuildAurelic, {{1, 155, 638, 730},
                                           {2, 167, 642, 731},
                                           {3, 163, 640, 732},
                                           {4, 171, 645, 734},
                                           {5, 169, 643, 735},
                                           {6, 165, 641, 736},
                                           {7, 159, 639, 733},
                                           {8, 170, 644, 737}}));
    add(244, {{1, 228, kCondAnyCanMove, kActMove, 0, 0, 664, 0},
              {2, 229, kCondAnyRightClick, kActStop, 0, 0, 665, 0},
              {3, 230, kCondAnyArmed, kActAttack, 0, 0, 666, 0},
              {4, 254, kCondAnyCanMove, kActPatrol, 0, 0, 667, 0},
              {5, 255, kCondAnyCanMove, kActHoldPosition, 0, 0, 668, 0}});
    add(245, {{1, 228, kCondAlways, kActMove, 0, 0, 664, 0},
              {2, 229, kCondAlways, kActStop, 0, 0, 665, 0},
              {3, 230, kCondAnyArmed, kActAttack, 0, 0, 666, 0},
              {5, 231, kCondAnyEmptyHanded, kActGather, 0, 0, 675, 0},
              {6, 233, kCondAnyCarrying, kActReturnCargo, 0, 0, 676, 0}});
    // Cloak and decloak share position 7. The conditions are not mirror images: by their names one
    // asks about any unit of the selection and the other about all of them, so do not replace one
    // with the negation of the other.
    add(246, with(standard_orders(), {{7, 252, kCondAnyCanCloakOwn, kActCloak, 0, 0, 344, 0},
                                      {7, 253, kCondAllCanDecloakOwn, kActDecloak, 0, 0, 345, 0}}));
    add(247, {{1, 228, kCondNoneBurrowed, kActMove, 0, 0, 664, 0},
              {2, 229, kCondNoneBurrowed, kActStop, 0, 0, 665, 0},
              {3, 230, kCondArmedNoneBurrowed, kActAttack, 0, 0, 666, 0},
              {4, 254, kCondNoneBurrowed, kActPatrol, 0, 0, 667, 0},
              {5, 255, kCondNoneBurrowed, kActHoldPosition, 0, 0, 668, 0},
              {9, 259, kCondCanBurrow, kActBurrow, 11, 11, 372, 382},
              {9, 260, kCondCanUnburrow, kActUnburrow, 11, 0, 373, 0}});
    // The replay controls' routines belong to the replay player: condition 0 stands for them, and the
    // action word says which control (1 play and pause, 2 slower, 3 faster).
    add(248, {{7, 386, 0, 1, 0, 0, 1542, 0}, {8, 389, 0, 2, 0, 0, 1544, 0}, {9, 388, 0, 3, 0, 0, 1541, 0}});
    // Differs from set 248 only in the icon and text of the first button (387 and 1543 in place of
    // 386 and 1542). The control numbers are the same, so both sets drive the same routines.
    add(249, {{7, 387, 0, 1, 0, 0, 1543, 0}, {8, 389, 0, 2, 0, 0, 1544, 0}, {9, 388, 0, 3, 0, 0, 1541, 0}});
    return d;
}

// The replay controls, by their condition value: 1 play and pause, 2 slower, 3 faster. Their states are
// the card's answers as they stand (1 usable, -1 grey, 0 hidden).
int replay_control_condition(uint16_t value, uint8_t, CUnit*) {
    // The value is the control number that resolve() copied from the action field of sets 248 and
    // 249. The same three numbers are decoded in replay_control_action, so a new control needs a
    // case in both switches; without one here it answers 0 and stays hidden.
    switch (value) {
        case 1:
            return replay_play_state();
        case 2:
            return replay_slower_state();
        case 3:
            return replay_faster_state();
        default:
            return 0;
    }
}

// Runs the control for the same number that its condition was asked about. An unknown number does
// nothing, and the shift argument is ignored.
void replay_control_action(uint16_t value, uint8_t) {
    switch (value) {
        case 1:
            toggle_replay_pause();
            break;
        case 2:
            replay_slower();
            break;
        case 3:
            replay_faster();
            break;
        default:
            break;
    }
}

// The state behind button_set(). The rows are what the cards read; they point into arrays owned by
// one of three places: arrays here, map_made here, or the private copies in mod_backups. Whoever
// frees an array must first move the rows off it.
struct Table {
    std::array<ButtonSet, kButtonSetCount>   rows{};
    // A copy of the rows taken once, after sharing and before maps or mods can change them.
    // free_button_sets puts rows back from it, connected set included.
    std::array<ButtonSet, kButtonSetCount>   builtin{};
    std::deque<std::vector<CommandButton>>   arrays;    // the built-in arrays
    // Owning raw pointers: free_button_sets deletes them. An array stays here even after a later
    // call has replaced it in its row, so a card still holding the old pointer does not lose it in
    // the middle of a game.
    std::vector<std::vector<CommandButton>*> map_made;  // arrays of set_button_set
    // The last address that failed to resolve, or 0 when all were found. It is not a count: later
    // failures overwrite earlier ones, and each one is printed as it happens.
    uint32_t                                 unresolved = 0;
};

// Turns one written button into a usable one by copying the plain fields and looking up the two
// routines. Both routines of the result are set on every path, so the button can be called without
// a null check.
CommandButton resolve(const B& b, uint32_t& unresolved) {
    CommandButton c{};
    c.position        = b.position;
    c.icon            = b.icon;
    c.condition_value = b.condition_value;
    c.action_value    = b.action_value;
    c.enabled_text    = b.enabled_text;
    c.disabled_text   = b.disabled_text;
    // This test must come before the lookups, because 0 and the control numbers are not addresses.
    // The second button of set 248 is written {8, 389, 0, 2, 0, 0, 1544, 0}: its action 2 becomes
    // both its condition value and its action value, over the zeros written there.
    if (b.condition == 0) {
        // The replay player's controls: the action word names which one, and both routines get it.
        c.condition       = replay_control_condition;
        c.action          = replay_control_action;
        c.condition_value = static_cast<uint16_t>(b.action);
        c.action_value    = static_cast<uint16_t>(b.action);
        return c;
    }
    c.condition = classic_routine_as<ButtonCondition>(b.condition, RoutineKind::kButtonCondition);
    c.action    = classic_routine_as<ButtonAction>(b.action, RoutineKind::kButtonAction);
    // One missing routine disables the whole button: a found action is dropped too when its
    // condition is missing. The button keeps its place in the array, so the set's count does not
    // change, and cond_never keeps it hidden.
    if (c.condition == nullptr || c.action == nullptr) {
        // When both lookups fail, only the condition's address is reported.
        unresolved = c.condition == nullptr ? b.condition : b.action;
        std::fprintf(stderr, "vantrell: a built-in button names 0x%06X, which is no routine of its kind\n",
                     unresolved);
        c.condition = cond_never;
        c.action    = noop;
    }
    return c;
}

// Builds the table on first use and returns the same one from then on. It is allocated and not
// deleted, so row pointers that callers hold stay good until the program ends, even during static
// destruction.
Table& table() {
    static Table* t = [] {
        auto* made = new Table;
        // Sets without a definition keep this row: no buttons and no connected set, which is the
        // empty card.
        for (ButtonSet& row : made->rows) {
            row = {0, nullptr, kNoConnectedSet};
        }
        for (const SetDef& def : builtin_sets()) {
            // The address of an array's data is taken only after its last push_back, since growing
            // the vector could move the buttons. After this loop the arrays must not grow any
            // more.
            std::vector<CommandButton>& a = made->arrays.emplace_back();
            for (const B& b : def.buttons) {
                a.push_back(resolve(b, made->unresolved));
            }
            made->rows[def.set] = {static_cast<uint32_t>(a.size()), a.empty() ? nullptr : a.data(),
                                   def.connected};
        }
        // One pass is enough because no set in the right column of kShared also stands in the left
        // one. Only the count and the pointer are copied, not a link: if a map or mod later
        // replaces set 0, sets 10, 20 and 32 still show the built-in array.
        for (const auto& share : kShared) {
            const ButtonSet& from        = made->rows[share[1]];
            made->rows[share[0]].count   = from.count;
            made->rows[share[0]].buttons = from.buttons;
        }
        made->builtin = made->rows;
        return made;
    }();
    return *t;
}

// --- mod set backups ---

struct ModButtonSet {
    // The set number, which can also be a unit type of 256 or more. The entry then serves a type
    // that has no row in the table.
    uint16_t                   set;
    // The row as it was before the cards. For a set below 256 it is written back when the cards
    // are removed; for both kinds it is also the base of the new row, so the connected set carries
    // over.
    ButtonSet                  saved;
    // The row shown for a type of 256 or more; button_set() returns its address. For a set below
    // 256 it is filled but not shown, because the row in the table is changed instead.
    ButtonSet                  own;
    std::vector<CommandButton> buttons;
};

// A deque, because apply_mod_cards and button_set() work with pointers to its entries and
// emplace_back at the end does not move existing ones. The pointers are good until the next
// apply_mod_cards, which clears it.
std::deque<ModButtonSet> mod_backups;

ModButtonSet* find_backup(uint16_t set) {
    for (ModButtonSet& b : mod_backups) {
        if (b.set == set) {
            return &b;
        }
    }
    return nullptr;
}

// Reads the low byte first, whatever the alignment: the bytes 34 12 (hex) give 0x1234.
uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to uint32_t before the shift. Without that the top byte would be shifted as
// a signed int, and a value of 0x80 or more would reach the sign bit.
uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

ButtonAction action_at(uint32_t address) {
    return classic_routine_as<ButtonAction>(address, RoutineKind::kButtonAction);
}

// Makes the button of a card that adds one. The first field that is set decides the kind, in this
// order: build kind, unit type, upgrade, research, and otherwise an order. A card with both a
// build kind and an upgrade therefore becomes a build button.
CommandButton new_card_button(const ModCard& card) {
    CommandButton b{};
    b.position      = card.position;
    b.icon          = card.icon;
    b.enabled_text  = card.enabled_text;
    b.disabled_text = card.disabled_text;
    if (card.build_kind != 0) {
        b.condition       = cond_can_make_unit;
        // Build kind 2 is Aurelic and 3 is Skor; any other value except 0 builds as Velkar.
        b.action          = card.build_kind == 2   ? action_at(kActBuildAurelic)
                            : card.build_kind == 3 ? action_at(kActBuildSkor)
                                                   : action_at(kActBuildVelkar);
        b.condition_value = b.action_value = card.unit_type;
    } else if (card.unit_type != 0xFFFF) {
        b.condition = cond_can_make_unit;
        // The range test has to come first, since the unit type comes straight from the card and
        // indexes the flags. A type out of range counts as no addon and gets the train action.
        const bool addon =
            card.unit_type < unit_type_count() && (units_dat.flags[card.unit_type] & kTypeAddon) != 0;
        b.action          = addon ? action_at(kActBuildAddon) : action_at(kActTrain);
        b.condition_value = b.action_value = card.unit_type;
    } else if (card.upgrade != 0) {
        b.condition       = cond_can_upgrade;
        b.action          = action_at(kActUpgrade);
        // Upgrades and research use the card's condition value for both the check and the action;
        // the card's own action value is ignored here. Only the order branch below passes the two
        // separately.
        b.condition_value = b.action_value = card.condition_value;
    } else if (card.research != 0) {
        b.condition       = cond_can_research;
        b.action          = action_at(kActResearch);
        b.condition_value = b.action_value = card.condition_value;
    } else {
        b.condition       = cond_can_use_tech;
        b.condition_value = card.condition_value;
        b.action_value    = card.action_value;
        // Only a value of exactly 1 makes the button ask for a target; any other value gives the
        // order at once at the shown unit's place.
        b.action          = card.waits_for_target == 1 ? mod_order_with_target : mod_order_at_unit;
    }
    return b;
}

// After a seek put the game back, the console takes its selection, data panel and hover again.
void refresh_console_after_seek() {
    console_update_selection();
    console_mark_dirty();
    update_game_cursor();
}

// Nothing reads this constant. Its initialiser runs during static initialisation and places the
// two listeners, so removing it as unused would stop the console from following the replay.
[[maybe_unused]] const bool replay_listeners_placed = [] {
    replay_display_changed.listen(ReplayDisplayChangedPlace::console,
                                  [](const ReplayDisplayChanged&, void*) { console_mark_dirty(); });
    replay_snapshot_restored.listen(
        ReplaySnapshotRestoredPlace::console,
        [](const ReplaySnapshotRestored&, void*) { refresh_console_after_seek(); });
    return true;
}();

}  // namespace

// Reads the 20 bytes of a classic button record; the caller must provide them all. Bytes 12 and 13
// are kept apart and not joined into one number: 05 01 gives a condition value of 5 and a high
// part of 1.
ClassicButtonRecord read_classic_button(const uint8_t* bytes) {
    ClassicButtonRecord r{};
    r.position             = read16(bytes);
    r.icon                 = read16(bytes + 2);
    r.condition            = read32(bytes + 4);
    r.action               = read32(bytes + 8);
    r.condition_value      = bytes[12];
    r.condition_value_high = bytes[13];
    r.action_value         = read16(bytes + 14);
    r.enabled_text         = read16(bytes + 16);
    r.disabled_text        = read16(bytes + 18);
    return r;
}

// Reads up to byte 27 of a card record and passes over bytes 19, 20 and 23. The last two fields
// are signed so that FF FF reads as -1, which apply_mod_cards takes as no match value and no
// replacement text.
ModCard read_mod_card(const uint8_t* bytes) {
    ModCard c{};
    c.set                = read16(bytes);
    c.position           = read16(bytes + 2);
    c.icon               = read16(bytes + 4);
    c.unit_type          = read16(bytes + 6);
    c.action_value       = read16(bytes + 8);
    c.condition_value    = read16(bytes + 10);
    c.enabled_text       = read16(bytes + 12);
    c.disabled_text      = read16(bytes + 14);
    c.waits_for_target   = bytes[16];
    c.research           = bytes[17];
    c.upgrade            = bytes[18];
    c.build_kind         = bytes[21];
    c.edit               = bytes[22];
    c.match_action_value = static_cast<int16_t>(read16(bytes + 24));
    c.replacement_text   = static_cast<int16_t>(read16(bytes + 26));
    return c;
}

// Finds the set to show for a set number or, from 256 up, for a unit type. Numbers from
// kButtonSetCount to 255 and types beyond unit_type_count() give null, so callers must check the
// result.
const ButtonSet* button_set(uint16_t n) {
    Table& t = table();
    if (n < kButtonSetCount) {
        return &t.rows[n];
    }
    if (n >= 256 && n < unit_type_count()) {
        ModButtonSet* backup = find_backup(n);
        if (backup != nullptr) {
            return &backup->own;
        }
        // A new type without cards of its own shows the card of the classic type it names for its buttons.
        const int classic = unit_button_set(n);
        // Goes to the live row, so a new type without cards also shows what a map or mod did to
        // the classic set it names.
        return classic >= 0 && classic < kButtonSetCount ? &t.rows[classic] : nullptr;
    }
    return nullptr;
}

uint32_t unresolved_builtin_routines() {
    return table().unresolved;
}

// Replaces the buttons of one set with the caller's. Both arrays need at least count entries, and
// entry i of one belongs to entry i of the other. Everything is copied, so the caller may free
// them afterwards. A set number out of range is ignored.
void set_button_set(int n, const ClassicButtonRecord* records, int count,
                    const ResolvedButtonRoutines* routines) {
    if (n < 0 || n >= kButtonSetCount) {
        return;
    }
    Table& t    = table();
    // At least one button is made even for a count of 0. The data pointer of an empty vector may
    // be null, and free_button_sets, which compares pointers, would then match every row that has
    // no buttons.
    auto*  made = new std::vector<CommandButton>(static_cast<size_t>(std::max(count, 1)));
    for (int i = 0; i < count; ++i) {
        CommandButton& b       = (*made)[static_cast<size_t>(i)];
        b.position             = records[i].position;
        b.icon                 = records[i].icon;
        b.condition_value      = records[i].condition_value;
        b.condition_value_high = records[i].condition_value_high;
        b.action_value         = records[i].action_value;
        b.enabled_text         = records[i].enabled_text;
        b.disabled_text        = records[i].disabled_text;
        b.condition            = routines[i].condition;
        b.action               = routines[i].action;
    }
    if (count <= 0) {
        (*made)[0].condition = cond_never;
        (*made)[0].action    = noop;
    }
    t.map_made.push_back(made);
    // Only the pointer and the count change; the row keeps its connected set.
    t.rows[n].buttons = made->data();
    // The row takes the new array's length: keeping the old count would let the card read past a shorter
    // array.
    t.rows[n].count = static_cast<uint32_t>(std::max(count, 0));
    console_mark_dirty();
}

// Takes back what set_button_set did. Rows that still point to such an array return to their
// built-in state first, and only then is the array deleted. An array that was replaced in the
// meantime matches no row and is simply freed.
void free_button_sets() {
    Table& t = table();
    for (std::vector<CommandButton>* made : t.map_made) {
        for (int n = 0; n < kButtonSetCount; ++n) {
            if (t.rows[n].buttons == made->data()) {
                t.rows[n] = t.builtin[n];
            }
        }
        delete made;
    }
    t.map_made.clear();
}

namespace {

// classic_text: the words of a classic button. A game applies its cards while its tables load, before the
// console loads its texts, so the texts are loaded here first when they are not yet.
const char* classic_text(uint16_t id) {
    const char* text = stat_txt_string(id);
    // Text 1 serves as the probe for whether the texts are loaded at all. If it is there, the
    // missing id is just unknown and loading again would not help. Ids from 0xF000 up do not
    // trigger a load. The result can still be null.
    if (text == nullptr && id < 0xF000 && stat_txt_string(1) == nullptr) {
        load_stat_txt();
        text = stat_txt_string(id);
    }
    return text;
}

}  // namespace

// Works in three steps: undo the earlier cards, build private button lists from the new ones, then
// point the rows at those lists. Undoing first means that repeated calls do not pile up, and a
// call with apply false is a plain removal.
void apply_mod_cards(const ModCard* cards, size_t count, bool apply) {
    Table& t = table();
    // The rows must be put back before the clear below, because until then they point into the
    // button lists that the clear destroys. Types of 256 or more have no row to restore; their
    // entry just goes away.
    for (const ModButtonSet& b : mod_backups) {
        if (b.set < 256) {
            t.rows[b.set] = b.saved;
        }
    }
    mod_backups.clear();
    if (!apply) {
        console_mark_dirty();
        return;
    }
    // Cards are applied in order, so an edit card can change a button that an earlier card added
    // to the same set.
    for (size_t i = 0; i < count; ++i) {
        const ModCard& card   = cards[i];
        ModButtonSet*  backup = find_backup(card.set);
        if (backup == nullptr) {
            ButtonSet source{0, nullptr, kNoConnectedSet};
            if (card.set < kButtonSetCount) {
                source = t.rows[card.set];
            } else if (card.set >= 256 && card.set < unit_type_count()) {
                // A new type's cards start from the card it shows without them.
                const int classic = unit_button_set(card.set);
                if (classic >= 0 && classic < kButtonSetCount) {
                    // The rows are not touched until the last loop, so a new type starts from the
                    // classic set without this call's cards, whatever the order in which the cards
                    // come.
                    source = t.rows[classic];
                }
            } else {
                continue;  // no set of that number can exist
            }
            ModButtonSet& made = mod_backups.emplace_back();
            made.set           = card.set;
            made.saved         = source;
            made.own           = source;
            if (source.buttons != nullptr) {
                // Copies the buttons so that edits and inserts leave the source array alone;
                // shared sets and the built-in rows still use it. Only the low 16 bits of the
                // count are taken as the length.
                made.buttons.assign(source.buttons, source.buttons + (source.count & 0xFFFF));
            }
            backup = &made;
        }
        if (card.edit != 0) {
            for (CommandButton& b : backup->buttons) {
                // An edit changes the first button at the card's position that passes all tests,
                // then stops. A match value of -1 accepts any action value. Others are cast back
                // to 16 bits before comparing: 0x9000 is stored as a negative number, and without
                // the cast it would never equal the button's unsigned value.
                if (b.position != card.position || b.enabled_text >= 0xF000 ||
                    (card.match_action_value != -1 &&
                     b.action_value != static_cast<uint16_t>(card.match_action_value))) {
                    continue;
                }
                if (card.disabled_text != 0) {
                    b.disabled_text = card.disabled_text;
                }
                if (card.replacement_text >= 0) {
                    const uint16_t text =
                        card_button_text(card.replacement_text, classic_text(b.enabled_text));
                    // A result of 0 means there is no new text, and the button keeps its old one.
                    // A new disabled text set just above stays in either case.
                    if (text != 0) {
                        b.enabled_text = text;
                    }
                }
                break;
            }
            continue;
        }
        // The new button goes before the first one with a higher position, and so after those with
        // the same one. With positions 1, 2, 3, 9, 9 a card for 5 lands before the first 9, and a
        // card for 9 lands at the end.
        const CommandButton b  = new_card_button(card);
        auto                at = std::find_if(backup->buttons.begin(), backup->buttons.end(),
                                              [&](const CommandButton& e) { return e.position > card.position; });
        backup->buttons.insert(at, b);
    }
    // The pointers are taken only now, because inserting may have moved a list while cards were
    // still being applied. From here on the lists must not change until the next call.
    for (ModButtonSet& b : mod_backups) {
        ButtonSet& target = b.set < 256 ? t.rows[b.set] : b.own;
        target            = b.saved;
        target.buttons    = b.buttons.empty() ? nullptr : b.buttons.data();
        target.count      = static_cast<uint32_t>(b.buttons.size());
    }
    console_mark_dirty();
}

// Passes the mod layer's cards on, or removes them: with apply false the list stays empty and
// apply_mod_cards only undoes the earlier ones.
void apply_mod_command_cards(bool apply) {
    std::vector<ModCard> cards;
    if (apply) {
        // The mod layer keeps the records in their 32-byte form, little-endian as this machine stores them.
        static_assert(std::endian::native == std::endian::little && sizeof(PortModCard) == kModCardSize);
        size_t             count   = 0;
        const PortModCard* records = mod_cards(&count);
        for (size_t i = 0; i < count; ++i) {
            // Reading the records as raw bytes works because the assertion above fixes both their
            // size and the byte order that read16 expects.
            cards.push_back(read_mod_card(reinterpret_cast<const uint8_t*>(&records[i])));
        }
    }
    apply_mod_cards(cards.data(), cards.size(), apply);
}

// --- the routines of this table --------------------------------------------------------------------------

int cond_never(uint16_t, uint8_t, CUnit*) {
    // Answers 0 for every selection, which the card takes as hidden. It covers buttons whose
    // routines were not found and the filler button of an empty map set.
    return 0;
}

void noop(uint16_t, uint8_t) {}

// Gives the order at the shown unit's own position, with no target unit. Nothing is sent when the
// console shows no unit. Shift arrives as a byte and is passed on as yes or no.
void mod_order_at_unit(uint16_t order, uint8_t shift) {
    const CUnit* shown = console_shown_unit();
    if (shown == nullptr) {
        return;
    }
    send_cmd_targeted_order(shown->position_x, shown->position_y, nullptr, kSetNone, order, shift != 0);
}

void mod_order_with_target(uint16_t order, uint8_t) {
    // The order number comes from a mod card, so it is checked against kOrderRoom before it
    // indexes the tech table. Without enough energy in the selection, targeting does not start at
    // all.
    if (order < kOrderRoom && selection_has_energy_for_tech(orders_dat.tech[order])) {
        // The same order is passed in all three places, so the choice of target does not change
        // which order is given.
        begin_target_order(order, order, order);
    }
}
