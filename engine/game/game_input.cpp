/*
 * Turns mouse, key and command events into game actions and view moves. set_game_input_handlers
 * installs the handlers and picks the two click actions from play_mode as it stands at that
 * moment; later clicks go through forward_left and forward_right to those actions. A change of
 * mode therefore reaches the clicks only when the handlers are set again, at once or at the
 * release of a held button. Commands come in through game_command, which tries the switches, then
 * the menus, then the play commands.
 */
#include "game/game_input.h"

#include <algorithm>

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "game/UnitSounds.h"
#include "game/cursor_choice.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/play_mode.h"
#include "game/right_click_input.h"
#include "game/saveload.h"
#include "game/selection_box.h"
#include "game/victory.h"
#include "map/mapload.h"
#include "map/view_services.h"
#include "net/TurnBuffer.h"
#include "port/base/port_hotkeys.h"
#include "sound/snd.h"
#include "sprites/CSprite.h"
#include "units/core/CUnitSelect.h"
#include "units/orders/CUnitRightClick.h"
#include "units/record/CUnit.h"
#include "world/map_state.h"

// The remembered view positions, in map pixels, and the drag scroll's anchor, which
// begin_drag_scroll sets and drag_scroll reads.
GameViewPositions game_view = {};

namespace {

// The scroll arrows (cursors 11 to 18) show while the mouse scrolls the view: clicks then do nothing.
inline constexpr int      kLastPlainCursor  = 10;
inline constexpr int      kArrowCursor      = 0;
inline constexpr int      kNoTargetKind     = 228;
inline constexpr int      kFastestSpeed     = 6;
inline constexpr int      kViewTopOffset    = 192;  // a centred tile sits this far below the view's top
inline constexpr uint16_t kKeyEscape        = 27;
inline constexpr uint16_t kHeldButtons      = kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld;
inline constexpr uint16_t kUnknownStartTile = 0xFFFF;

using Action = void (*)(DialogEvent* event);

// Both stay null until set_game_input_handlers first runs, which is why the forwarders test them
// before the call.
Action left_action  = nullptr;
Action right_action = nullptr;

int32_t view_x() {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    view_get_map_rect(&left, &top, &right, &bottom);
    return left;
}

int32_t view_y() {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    view_get_map_rect(&left, &top, &right, &bottom);
    return top;
}

// The right and bottom edges are outside: in a view 640 wide, x 639 is inside and x 640 is not.
bool inside_game_view(int x, int y) {
    return x >= 0 && y >= 0 && x < view_width() && y < view_height();
}

// --- building placement and targeted orders

void cancel_placement() {
    // Raised whether or not a building is being placed, while cancel_targeting looks at play_mode
    // first.
    play_mode_cancelled.raise({PlayModeCancelled::Mode::placing});
}

void cancel_placement_click(DialogEvent*) {
    cancel_placement();
}

void placement_click(DialogEvent* event) {
    placement_clicked.raise({event});
}

// The click that gives a waiting order its target: the unit under the point, or a remembered building
// there, or the ground.
void targeted_order_click(DialogEvent* event) {
    if (event->over_console) {
        return;
    }
    int32_t x = 0, y = 0;
    // A click that meets no map point gives no order and leaves the targeting as it was, so the
    // player can click again.
    if (!view_screen_to_map(event->x, event->y, &x, &y)) {
        return;
    }
    CUnit*         unit       = unit_at_point(x, y);
    const CThingy* remembered = show_click_feedback(x, y, unit);
    targeting_click(x, y, unit, fog_thingy_unit_type(remembered));
    // The button that gave the target is normally still down, so the next click actions are chosen
    // at its release and not in the middle of this click.
    restore_game_input_after(0);
}

void cancel_targeting() {
    if (play_mode.targeting) {
        play_mode_cancelled.raise({PlayModeCancelled::Mode::targeting});
    }
}

void cancel_targeting_click(DialogEvent*) {
    cancel_targeting();
}

// One click ends one mode, targeting before placing. With neither on, it only asks for the arrow
// cursor.
void cancel_mode_click() {
    if (play_mode.targeting) {
        cancel_targeting();
    } else if (play_mode.placing) {
        cancel_placement();
    } else {
        cursor_asked.raise({.cursor = kArrowCursor});
    }
}

// Looks at play_mode once, when called. Changing the mode alone leaves the old actions in place
// until this runs again.
void choose_mode_handlers() {
    if (play_mode.placing) {
        left_action  = &placement_click;
        right_action = &cancel_placement_click;
    } else if (play_mode.targeting) {
        left_action  = &targeted_order_click;
        right_action = &cancel_targeting_click;
    } else {
        left_action  = &on_selection_drag_start;
        right_action = &on_right_click;
    }
}

void restore_on_release(DialogEvent*) {
    set_game_input_handlers();
}

// --- game keys and commands

// Commands 39901..39910 and the like name groups 1..9 and then 0.
int group_of(int command, int first) {
    // The offset from the first command is raised by one and wrapped at ten: 39901 gives 1, 39909
    // gives 9, and 39910 gives 10 % 10 = 0.
    return (command - first + 1) % 10;
}

void centre_view_on_unit(const CUnit* unit) {
    // With a view of 640 by 480, a unit at (1000, 800) puts the view's origin at (680, 560). Near
    // the map's left or top edge the result can be negative; it is not limited here.
    view_set_screen_position(unit->position_x - view_width() / 2, unit->position_y - view_height() / 2);
}

// True means the command was one of these and is used up, so game_command does not pass it on to
// play_command.
bool menu_command(int command) {
    switch (command) {
        case kCmdQuitProgram:
            game_menu_asked.raise({GameMenuAsked::Menu::quit});
            return true;
        case kCmdQuitToMenu:
            game_menu_asked.raise({GameMenuAsked::Menu::leave});
            return true;
        case kCmdOptionsMenu:
            game_menu_asked.raise({GameMenuAsked::Menu::options});
            return true;
        case kCmdHelpMenu:
            game_menu_asked.raise({GameMenuAsked::Menu::help});
            return true;
        case kCmdLeaderboardRows:
            leaderboard_size_asked.raise({});
            return true;
        case kCmdSaveDialog:
            open_save_dialog();
            return true;
        case kCmdLoadDialog:
            open_load_dialog();
            return true;
        case kCmdGameMenu:
            game_menu_asked.raise({GameMenuAsked::Menu::game});
            return true;
        default:
            return false;
    }
}

void play_command(int command) {
    if (command >= kCmdAssignGroup1 && command < kCmdAssignGroup1 + 10) {
        send_cmd_hotkey(0, group_of(command, kCmdAssignGroup1));
    } else if (command >= kCmdAddToGroup1 && command < kCmdAddToGroup1 + 10) {
        send_cmd_hotkey(2, group_of(command, kCmdAddToGroup1));
    } else if (command >= kCmdCentreOnGroup1 && command < kCmdCentreOnGroup1 + 10) {
        center_view_on_group(group_of(command, kCmdCentreOnGroup1));
    } else if (command == kCmdCentreSelection) {
        if (const CUnit* leader = selection_leader(); leader != nullptr) {
            centre_view_on_unit(leader);
        }
    } else if (command == kCmdFaster) {
        // The speed is changed by a sent command and not written here. The two tests keep it
        // within 0 to 6, and a multiplayer game ignores both speed commands.
        if (!multiplayer_game && game_speed < kFastestSpeed) {
            send_cmd_game_speed(game_speed + 1);
        }
    } else if (command == kCmdSlower) {
        if (!multiplayer_game && game_speed > 0) {
            send_cmd_game_speed(game_speed - 1);
        }
    } else if (command >= kCmdRememberView1 && command < kCmdRememberView1 + 3) {
        // The command's offset, 0 to 2, is the slot. A recall before any store returns to the
        // game's start view, since go_to_view_start fills all three slots.
        game_view.remembered_x[command - kCmdRememberView1] = view_x();
        game_view.remembered_y[command - kCmdRememberView1] = view_y();
    } else if (command >= kCmdRecallView1 && command < kCmdRecallView1 + 3) {
        view_set_screen_position(game_view.remembered_x[command - kCmdRecallView1],
                                 game_view.remembered_y[command - kCmdRecallView1]);
    }
}

bool switch_command(int command) {
    if (command == kCmdMusicSwitch) {
        toggle_music();
        return true;
    }
    if (command == kCmdSoundSwitch) {
        toggle_sound();
        return true;
    }
    return false;
}

}  // namespace

void set_game_input_handlers() {
    // The reset comes first, so that handlers a drag or a waiting release put in do not outlive
    // it; everything the game needs is then set anew.
    reset_input_handlers();
    set_input_handler(kEventLeftDown, &forward_left);
    set_input_handler(kEventLeftDouble, &forward_left);
    set_input_handler(kEventRightDown, &forward_right);
    set_input_handler(kEventRightDouble, &forward_right);
    set_input_handler(kEventMiddleDown, &begin_drag_scroll);
    set_input_handler(kEventMiddleUp, &end_drag_scroll);
    set_input_handler(kEventTimer, &sound_timer_event);
    set_input_handler(kEventChar, &game_key);
    set_command_handlers(&music_and_sound_command, &game_command);
    use_game_accelerators();
    choose_mode_handlers();
}

void resume_after_pause(int) {
    // Both modes are cancelled before the handlers are set, because the click actions are picked
    // from play_mode during that last call.
    cancel_placement();
    cancel_targeting();
    set_game_input_handlers();
}

void restore_game_input_after(int cursor) {
    // With no button down there is no release to wait for, so the handlers go in now and `cursor`
    // is not used.
    if ((mouse_state & kHeldButtons) == 0) {
        set_game_input_handlers();
        return;
    }
    // The release of the held button puts everything back.
    set_input_handler(kEventLeftUp, &restore_on_release);
    // Any of the three releases restores the input, so with two buttons held the first one let go
    // is enough.
    set_input_handler(kEventRightUp, &restore_on_release);
    set_input_handler(kEventMiddleUp, &restore_on_release);
    set_input_handler(kEventMouseMove, nullptr);
    cursor_asked.raise({.cursor = cursor});
}

void forward_left(DialogEvent* event) {
    if (shown_cursor > kLastPlainCursor || left_action == nullptr) {
        return;
    }
    left_action(event);
}

void forward_right(DialogEvent* event) {
    if (shown_cursor > kLastPlainCursor) {
        return;
    }
    // Outside the game view a right click gives no order: it backs out of placing or targeting.
    if (event->over_console || !inside_game_view(event->x, event->y)) {
        cancel_mode_click();
        return;
    }
    if (right_action != nullptr) {
        right_action(event);
    }
}

// The anchor is kept in percent of the scroll range, so the drag maps the pointer's travel onto the whole
// map. A view wider or taller than the map has no range: its origin stays at 0.
void begin_drag_scroll(DialogEvent* event) {
    // At least 1, since the range divides below; a map no larger than the view would otherwise
    // divide by zero.
    const int32_t range_x = std::max(1, map_size.width_pixels - view_width());
    const int32_t range_y = std::max(1, map_size.height_pixels - view_height());
    // Chosen so that drag_scroll gets the present percentage back while the pointer rests. With a
    // range of 3456 and the view at 1728 the view is at 50 percent; a press at x 300 gives an
    // anchor of 300 - 50 + 50 = 300, and 300 - 300 + 50 is 50 again.
    game_view.anchor_x    = event->x - view_x() * 100 / range_x + 50;
    game_view.anchor_y    = event->y - view_y() * 100 / range_y + 50;
    cursor_showing_asked.raise({.shown = false});
    set_input_handler(kEventMouseMove, &drag_scroll);
}

void drag_scroll(DialogEvent* event) {
    // Each pixel of travel is one percent of the range. From that anchor, x 310 gives 60, and 60 *
    // 3456 / 100 puts the view at 2073. The clamp holds the view at the map's edge however far the
    // pointer goes.
    const int32_t px      = std::clamp(event->x - game_view.anchor_x + 50, 0, 100);
    const int32_t py      = std::clamp(event->y - game_view.anchor_y + 50, 0, 100);
    const int32_t range_x = std::max(0, map_size.width_pixels - view_width());
    const int32_t range_y = std::max(0, map_size.height_pixels - view_height());
    view_set_screen_position(px * range_x / 100, py * range_y / 100);
}

void end_drag_scroll(DialogEvent*) {
    cursor_showing_asked.raise({.shown = true});
    set_input_handler(kEventMouseMove, nullptr);
}

void game_key(DialogEvent* event) {
    // The digits recall their own groups unless the hotkey profile gives the group a letter instead.
    if (const int group = hotkeys_group_for_key(event->key); group >= 0) {
        recall_hotkey_group(group);
    }
    if (event->key == kKeyEscape && !multiplayer_game) {
        skip_cinematic_triggers();
    }
}

void music_and_sound_command(DialogEvent* event) {
    switch_command(event->key);
}

void game_command(DialogEvent* event) {
    const int command = event->key;
    // The order decides what still works: music and sound switch even under the wait box, the
    // menus open while the game is paused, and the play commands need neither to be in the way.
    if (switch_command(command) || wait_box_record.open) {
        return;
    }
    if (menu_command(command) || game_paused) {
        return;
    }
    play_command(command);
}

void center_view_on_tile(int tile_x, int tile_y) {
    // Tiles are 32 pixels wide and high. In a view 640 wide, tile (20, 30) puts the origin at (640
    // - 320, 960 - 192) = (320, 768).
    view_set_screen_position(tile_x * 32 - view_width() / 2, tile_y * 32 - kViewTopOffset);
}

void init_view_position() {
    go_to_view_start(view_start_column, view_start_row);
}

void go_to_view_start(uint16_t column, uint16_t row) {
    // One unknown coordinate is enough to start at the map's origin. Otherwise the tile becomes
    // the view's top left corner: column 10, row 5 gives (320, 160).
    const bool known = column != kUnknownStartTile && row != kUnknownStartTile;
    view_set_screen_position(known ? column * 32 : 0, known ? row * 32 : 0);
    for (int i = 0; i < 3; ++i) {
        // Read back from the view after the move, so the slots hold where the view really is and
        // not merely what was asked for.
        game_view.remembered_x[i] = view_x();
        game_view.remembered_y[i] = view_y();
    }
}

void game_dialog_idle(int kind) {
    // Other kinds pass through without effect.
    if (kind == 2) {
        restart_shared_sound();
    }
}
