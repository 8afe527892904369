/*
 * Carries out the presses a HUD offers by turning a number into an engine call. A press first
 * checks that a game is in the state it needs and that the number is in range, then acts and
 * answers true, or answers false with a constant text. For the buttons, a snapshot taken at the
 * press itself decides which are available, so the answer does not depend on an older frame. The
 * one thing remembered between presses is the idle worker chosen last, which lets repeated presses
 * walk through the idle workers.
 */
#include "port/hud/port_hud_buttons.h"

#include <strings.h>

#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/statcmd.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/game_menu.h"
#include "engine/game/allyfltr.h"
#include "engine/net/TurnBuffer.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_replay_speed.h"
#include "port/view/port_camera.h"
#include "port/view/port_tv_mode.h"

namespace {

// The position in this list is the button's number, so the order must follow PortHudButton: a name
// moved here alone would make hud_button_by_name answer with another button.
constexpr const char* kNames[kHudButtonCount] = {"menu", "terrain", "diplomacy", "messaging", "idle",  "army",
                                                 "play", "slower",  "faster",    "tv",        "follow"};
// The minimap panel's control of the terrain, diplomacy and messaging buttons.
constexpr int kMinimapControl[kHudButtonCount] = {0, 2, 4, 3};

// The last idle worker chosen: compared only, never read through.
const CUnit* last_idle = nullptr;

bool in_game() {
    return program_state == 3;
}

// Gives false back so that a caller can refuse in one return statement. The pointer is stored, not
// the characters, so the text must outlive the call, as a string literal does. A caller that wants
// no reason passes null.
bool refuse(const char** answer, const char* text) {
    if (answer != nullptr) {
        *answer = text;
    }
    return false;
}

bool is_idle_worker(const CUnit* u) {
    const int type = u->unit_type;
    return u->owner == local_player_slot && (type == 7 || type == 41 || type == 64) &&
           (u->order_id == 2 || u->order_id == 3);
}

// Picks the idle worker after the last one in the visible list, and wraps round at the end. With
// idle workers A, B, C and B chosen last, B sets `passed` and C is taken; on the next press
// nothing follows C, so A is taken.
bool press_idle(const char** answer) {
    CUnit* first  = nullptr;
    CUnit* chosen = nullptr;
    bool   passed = false;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!is_idle_worker(u)) {
            // The last worker may have been given work since. It still marks the place in the
            // list, so the walk goes on from there instead of starting again at the first.
            if (u == last_idle) {
                passed = true;
            }
            continue;
        }
        if (first == nullptr) {
            first = u;
        }
        // Tested before the line that sets `passed` for the last worker itself; the other way
        // round, that same worker would be chosen again on every press.
        if (passed) {
            chosen = u;
            break;
        }
        if (u == last_idle) {
            passed = true;
        }
    }
    // Also the way in when there is no last worker or it has left the list. A lone idle worker is
    // chosen again each time.
    if (chosen == nullptr) {
        chosen = first;
    }
    if (chosen == nullptr) {
        return refuse(answer, "no idle worker");
    }
    last_idle = chosen;
    select_units(1, &chosen, true, true);
    const uint32_t mask = engine_capacities.position_mask;
    centre_view_on(static_cast<double>(static_cast<uint32_t>(chosen->position_x) & mask),
                   static_cast<double>(static_cast<uint32_t>(chosen->position_y) & mask));
    return true;
}

}  // namespace

const char* hud_button_name(int button) {
    return button >= 0 && button < kHudButtonCount ? kNames[button] : "";
}

// A null name ends the loop before any compare and gives -1.
int hud_button_by_name(const char* name) {
    for (int b = 0; name != nullptr && b < kHudButtonCount; ++b) {
        if (strcasecmp(name, kNames[b]) == 0) {
            return b;
        }
    }
    return -1;
}

bool select_army(const char** answer) {
    std::vector<CUnit*> army;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == local_player_slot && hud_counts_as_army(u)) {
            army.push_back(u);
        }
    }
    if (army.empty()) {
        return refuse(answer, "no army");
    }
    // The call below receives no count, so the null entry marks the end of the list. It is added
    // before `kept` is sized, which gives the result one place more than there are candidates.
    army.push_back(nullptr);
    std::vector<CUnit*> kept(army.size());
    const int           n = collect_box_selection(army.data(), kept.data(), nullptr);
    // Candidates were found, but the engine's box selection rules may keep none of them. From here
    // on the count is `n`, not the size of the list.
    if (n <= 0) {
        return refuse(answer, "no army to select");
    }
    select_units(n, kept.data(), true, true);
    return true;
}

bool press_hud_button(int button, const char** answer) {
    if (!in_game()) {
        return refuse(answer, "no game");
    }
    PortHudSnapshot s;
    take_hud_snapshot(&s);
    // The range tests must come first, as the number then indexes the snapshot's array.
    if (button < 0 || button >= kHudButtonCount || s.button_shown[button] == 0) {
        return refuse(answer, "the button is not shown in this game");
    }
    switch (button) {
        case kHudMenu:
            open_game_menu();
            return true;
        case kHudTerrain:
        // These three share one call. The table turns terrain 1 into control 2, diplomacy 2 into 4
        // and messaging 3 into 3.
        case kHudDiplomacy:
        case kHudMessaging: {
            minimap_button_activate(kMinimapControl[button]);
            return true;
        }
        case kHudIdle:
            return press_idle(answer);
        case kHudArmy:
            return select_army(answer);
        case kHudPlay:
        case kHudSlower:
        case kHudFaster:
            // Shown and grey are separate states: a replay button that passed the test above may
            // still be refused here.
            if (s.button_grey[button] != 0) {
                return refuse(answer, "the button is grey");
            }
            button == kHudPlay     ? toggle_replay_pause()
            : button == kHudSlower ? replay_slower()
                                   : replay_faster();
            return true;
        case kHudTv:
            toggle_tv_mode();
            return true;
        // The range test leaves only the follow button for this case. A selected unit is asked for
        // only when nothing is being followed, so that following can still be ended after the
        // selection is gone.
        default:
            if (!following() && console_shown_unit() == nullptr) {
                return refuse(answer, "no unit selected");
            }
            toggle_follow();
            return true;
    }
}

bool press_hud_place(int place, const char** answer) {
    DialogControl* card = command_card_dialog();
    if (!in_game() || card == nullptr) {
        return refuse(answer, "no game");
    }
    if (place < 0 || place > 8) {
        return refuse(answer, "a place is 0 to 8");
    }
    // Places count from 0 and the card's controls from 1: place 0 is control 1, place 8 is control
    // 9.
    DialogControl* c = dialog_find_control(card, place + 1);
    if (c == nullptr || (c->flags & kCtrlVisible) == 0 || c->user == nullptr) {
        return refuse(answer, "no button there");
    }
    if ((c->flags & kCtrlDisabled) != 0) {
        return refuse(answer, "the button is grey");
    }
    control_send_user_event(c, 3, 0);
    return true;
}

bool press_hud_group(int group, const char** answer, int mode) {
    if (!in_game() || replay_playing) {
        return refuse(answer, "no game the player plays");
    }
    if (group < 0 || group > 9) {
        return refuse(answer, "a group is 0 to 9");
    }
    if (mode == 1) {
        send_cmd_hotkey(0, group);
    } else if (mode == 2) {
        send_cmd_hotkey(2, group);
    } else {
        recall_hotkey_group(group);
    }
    return true;
}

bool press_hud_eye(int player, const char** answer) {
    if (!in_game() || !replay_playing) {
        return refuse(answer, "not a replay");
    }
    // The range is tested first, so hud_slot_active is asked only about slots 0 to 7.
    if (player < 0 || player > 7 || !hud_slot_active(player)) {
        return refuse(answer, "no player of the lobby's eight there");
    }
    toggle_replay_vision(player);
    return true;
}
