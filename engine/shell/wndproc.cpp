/*
 * Turns window messages into the engine's input events and keeps the key, mouse and accelerator
 * state those events depend on. pump_messages takes the waiting messages one by one, offers key
 * presses to the layers and the accelerators, and passes on to engine_window_proc what no one took
 * and no timer routine ran. The window procedure updates key_state and mouse_state and sends
 * events through deliver, to the dialogs first and then to the handler installed for the type.
 * Mouse moves are only noted there; the pump makes one move event of them after its loop, and the
 * timer event also starts in the pump. load_accelerator_tables has to run before the first
 * refresh_accelerator_tables that finds hotkeys, because that refresh saves the tables it finds as
 * the classic ones.
 */
#include "shell/wndproc.h"

#include "console/cur.h"
#include "console/msglines.h"
#include "console/textbox.h"
#include "dialogs/dlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/local_player.h"
#include "dialogs/cinematic.h"
#include "dialogs/snd_dlgs.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/gamedata.h"
#include "game/selection_box.h"
#include "map/terrain_view.h"
#include "menus/glue.h"
#include "menus/title.h"
#include "net/net_glue.h"
#include "net/net_record.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "port/base/port_hotkeys.h"
#include "port/front/port_intro.h"
#include "port/hd/port_hd_tunables.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_input.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_layers.h"
#include "port/svc/svc_control.h"
#include "port/svc/svc_crash.h"
#include "port/svc/svc_presenter.h"
#include "port/units/port_big_selection.h"
#include "port/front/port_function_keys.h"
#include "port/view/port_game_view.h"
#include "port/view/port_tv_mode.h"
#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"
#include "shell/appexi.h"
#include "shell/engine_main.h"
#include "shell/language_library.h"
#include "sound/snd.h"
#include "units/core/CUnitSelect.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"
#include "world/map_state.h"

namespace {

using namespace plat;

// Alt as the last key message handled in the switch left it. game_function_key reads it before the
// current message has changed it.
bool    alt_down   = false;
int32_t wheel_rest = 0;  // wheel movement short of a whole step, kept for the next message

// Both are in milliseconds of plat::tick_count_ms. The second one is compared only when the 100 ms
// timer is due.
uint64_t last_timer_tick  = 0;
uint64_t last_second_tick = 0;

std::vector<AccelEntry> tables[3];
// The classic tables as they stood before the first merge. Each merge starts from these, so the
// hotkeys of one profile do not pile up on those of the one before.
std::vector<AccelEntry> base_tables[3];
bool                    base_saved = false;

// The classic resource layout, read by the window layer's one reader; the flags lose the end mark.
std::vector<AccelEntry> parse_accelerators(const uint8_t* data, uint32_t size) {
    // A resource that gives no table yields an empty list, so callers need no check for null of
    // their own.
    std::vector<AccelEntry> out;
    plat::PortAccelTable*   table = plat::accelerators_from_resource(data, size);
    if (table != nullptr) {
        for (const plat::PortAccelEntry& e : table->entries) {
            out.push_back({e.flags, e.key, e.command});
        }
        // The parsed table is this function's to destroy; its entries have been copied out by now.
        plat::destroy_accelerator_table(table);
    }
    return out;
}

// The position packs x in the low 16 bits and y in the next 16, both signed. The sign matters
// while the mouse is captured: a point 5 left of the window arrives as 0xFFFB, reads as -5 and is
// stored as 0. On a bitmap 640 wide, x = 700 becomes 639, so last_mouse is a pixel of the screen.
void clamp_and_store(int64_t position) {
    int x        = static_cast<int16_t>(position & 0xFFFF);
    int y        = static_cast<int16_t>((position >> 16) & 0xFFFF);
    x            = std::clamp(x, 0, screen_bitmap.width - 1);
    y            = std::clamp(y, 0, screen_bitmap.height - 1);
    last_mouse.x = static_cast<int16_t>(x);
    last_mouse.y = static_cast<int16_t>(y);
}

// The dialogs first, then the handler of the event's type, told whether a mouse event's point lies over
// the console as the dialogs left it.
void deliver(DialogEvent event, InputHandler handler) {
    // A non-zero answer means a dialog took the event, and the handler never hears of it.
    if (dialogs_dispatch_input(&event) != 0) {
        return;
    }
    if (handler != nullptr) {
        // The range test relies on the mouse event types lying side by side between these two
        // values.
        if (event.type >= kEventMouseMove && event.type <= kEventMiddleDouble) {
            event.over_console = point_over_console(event.x, event.y);
        }
        handler(&event);
    }
}

// The window a held button captures the mouse for: the game window, or the engine's own when there is none.
void* window_for_capture() {
    void* w = plat::main_window_handle();
    return w != nullptr ? w : engine_window;
}

// mouse_state also carries kMouseMoved, so the three button bits are picked out; a mere move does
// not count as a held button.
bool any_button_held() {
    return (mouse_state & (kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld)) != 0;
}

// Writes the picture under the data path and, in a game only, tells the player its name. A save
// that returns 0 ends here without a message.
void take_screenshot() {
    char name[64];
    screenshot_name(name, sizeof name);
    const std::string path = data_path(name);
    if (save_screenshot_file(path.c_str()) == 0) {
        return;
    }
    if (game_in_progress()) {
        // The library's text serves as the format for the name; without one the bare name is
        // shown.
        const char* format = get_network_text(kScreenshotTextId);
        char        text[512];
        std::snprintf(text, sizeof text, format != nullptr ? format : "%s", name);
        show_system_message(text, 2000);
    }
}

// The function keys of a game; true when the key was taken.
bool game_function_key(uint32_t vk, bool repeat) {
    // Control and Alt together release the mouse, whichever was pressed first: alt_down covers
    // Control coming second, key_state covers Alt coming second. This does not take the key, which
    // goes on to the look-up below.
    if ((vk == kKeyControl && alt_down) || (vk == kKeyAlt && ::key_state[kKeyControl])) {
        set_mouse_released(true);
    }
    const int action = function_key_action(vk);
    if (action < 0) {
        return false;
    }
    // The two zoom steps come before the repeat test, so holding the key keeps zooming.
    switch (action) {
        case 2:
            zoom_key_step(+1);
            return true;
        case 3:
            zoom_key_step(-1);
            return true;
        default:
            break;
    }
    // These act on the first press only. A held key, action 7 outside a replay and action 8 where
    // debugging is not allowed fall through to the end, so the key returns to the classic
    // handling.
    if (!repeat) {
        switch (action) {
            case 4:
                zoom_reset();
                return true;
            case 5:
                zoom_to_fit();
                return true;
            case 6:
                toggle_follow();
                return true;
            case 7:
                if (replay_playing) {
                    toggle_tv_mode();
                    return true;
                }
                break;
            case 8:
                if (view_debug_allowed()) {
                    view_cycle_debug();
                    return true;
                }
                break;
            default:
                break;
        }
    }
    // With the text box open these keys are left to it. Otherwise a repeat is taken but does
    // nothing, which keeps a held key from reaching the classic handlers.
    if (!ingame_text_box_open()) {
        switch (action) {
            case 9:
                if (!repeat) {
                    cycle_selection_subgroup(::key_state[kKeyShift] ? -1 : +1);
                }
                return true;
            case 10:
                if (!repeat) {
                    toggle_terrain_view();
                }
                return true;
            case 11:
            case 12:
                if (!repeat) {
                    press_hud_button(action == 11 ? 4 : 5);
                }
                return true;
            default:
                break;
        }
    }
    // The two toggles work even while the text box is open, but their repeats are not taken.
    if (!repeat && (action == 0 || action == 1)) {
        if (action == 0) {
            toggle_hd_art();
        } else {
            toggle_view_setting();
        }
        return true;
    }
    return false;
}

intptr_t default_handling(void* window, uint32_t message, uint64_t wparam, int64_t lparam) {
    return static_cast<intptr_t>(default_window_proc(window, message, wparam, lparam));
}

// The movement is the signed high word of wparam. Two messages of half a step each give one event,
// at the second message; one message of three steps gives three.
void wheel(uint64_t wparam) {
    wheel_rest += static_cast<int16_t>((wparam >> 16) & 0xFFFF);
    // Small deltas of touchpads add up until they make a step, so that slow scrolling is never lost.
    while (wheel_rest >= kWheelStep) {
        wheel_rest -= kWheelStep;
        deliver(input_event(kEventWheelUp, 0, modifier_key_bits()), input_handlers[kEventWheelUp]);
    }
    // wheel_rest is signed, so turning back first uses up what was left from the other direction.
    // After both loops it lies less than one step from zero.
    while (wheel_rest <= -kWheelStep) {
        wheel_rest += kWheelStep;
        deliver(input_event(kEventWheelDown, 0, modifier_key_bits()), input_handlers[kEventWheelDown]);
    }
}

}  // namespace

// Packs the held keys and the lock keys into one number. Control and Shift share the lowest three
// bits (4, 3, or 7 for both), and the others add a bit each above them: Shift with Caps Lock gives
// 3 + 64 = 67, Control with Alt 4 + 8 = 12. The highest sum is 255, which leaves 0x100 free for
// the repeat mark of kMsgChar.
uint32_t modifier_key_bits() {
    const bool control = ::key_state[kKeyControl] != 0;
    const bool shift   = ::key_state[kKeyShift] != 0;
    uint32_t   bits    = control && shift ? 7 : control ? 4 : shift ? 3 : 0;
    if (::key_state[kKeyAlt]) {
        bits += 8;
    }
    if (toggle_key_on(kKeyScroll)) {
        bits += 16;
    }
    if (toggle_key_on(kKeyNumLock)) {
        bits += 32;
    }
    if (toggle_key_on(kKeyCapsLock)) {
        bits += 64;
    }
    if (toggle_key_on(kKeyInsert)) {
        bits += 128;
    }
    return bits;
}

// Answers from program_active, which the kMsgActivateApp case keeps up to date, without asking the
// system.
bool window_has_focus() {
    return program_active;
}

void mouse_button_down(uint16_t bit, InputEventType type, InputHandler handler, int64_t position) {
    // One button at a time: while another is held, this press is dropped whole, with no state
    // change and no event.
    if (mouse_state & ~bit & (kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld)) {
        return;
    }
    mouse_state |= bit;
    // Capturing the mouse lets the release reach this window even when the pointer has left it.
    plat::capture_mouse(window_for_capture());
    clamp_and_store(position);
    DialogEvent event = input_event(type, 0, modifier_key_bits());
    // A press the HUD takes goes no further, but its held bit and the capture stay until the
    // button comes up.
    if (hud_handle_input(&event)) {
        return;
    }
    deliver(event, handler);
}

void mouse_button_up(uint16_t bit, InputEventType type, InputHandler handler, int64_t position) {
    // The release of a button whose press was dropped because another was held is dropped as well,
    // so it cannot end the first button's capture.
    if (mouse_state & ~bit & (kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld)) {
        return;
    }
    // The bit goes before the capture does: a kMsgCaptureChanged set off by the release then finds
    // no button held and leaves the input handlers alone.
    mouse_state &= static_cast<uint16_t>(~bit);
    plat::release_mouse_capture();
    clamp_and_store(position);
    DialogEvent event = input_event(type, 0, modifier_key_bits());
    if (hud_handle_input(&event)) {
        return;
    }
    deliver(event, handler);
}

// Handles one message. The order of the tests before the switch decides who may take it: the front
// end, the layers, then full screen and the game's function keys, and last the classic cases. The
// function also calls itself for a close during a game, and translate_accelerator calls it
// directly.
intptr_t engine_window_proc(void* window, uint32_t message, uint64_t wparam, int64_t lparam) {
    // While the new front end runs it is asked first; what it leaves goes on to the classic handling.
    if (int64_t taken = 0; front_window_message(message, wparam, lparam, &taken)) {
        return static_cast<intptr_t>(taken);
    }
    if (offer_input_to_layers(message, wparam, lparam)) {
        return 0;
    }
    // Only input that the front end and the layers have left alone is noted here.
    if (message == kMsgLeftDown || message == kMsgRightDown || message == kMsgKeyDown ||
        message == kMsgSysKeyDown) {
        note_player_input();
    }
    if (message >= kMsgMouseMove && message <= kMsgMiddleDouble) {
        // The call gets the address of wparam and may change it, so the later tests have to use
        // the variable as it stands after this.
        if (ignore_mouse_message(&wparam)) {
            return 0;
        }
        if (message == kMsgMouseMove) {
            update_system_arrow(lparam);
        }
        // The layers and recapture_click are given the position as the window reported it, so they
        // must come before the conversion below.
        if (offer_message_to_layers(message, wparam, lparam) || recapture_click(message, lparam)) {
            return 0;
        }
        // From here on the position is in the game's coordinates, which clamp_and_store then
        // limits to the screen bitmap.
        lparam = mouse_to_game(lparam);
    }
    // Alt+Enter is tested before the key is offered to the layers by offer_key_to_layers and
    // before it is marked in key_state.
    if (message == kMsgSysKeyDown && wparam == kKeyReturn && (lparam & kKeyAltContext)) {
        toggle_fullscreen();
        return 0;
    }
    const bool key_press = message == kMsgKeyDown || message == kMsgSysKeyDown;
    if ((key_press || message == kMsgKeyUp || message == kMsgSysKeyUp) &&
        offer_key_to_layers(message, static_cast<uint32_t>(wparam), lparam)) {
        return 0;
    }
    if (key_press && game_in_progress() &&
        game_function_key(static_cast<uint32_t>(wparam), (lparam & kKeyWasDown) != 0)) {
        return 0;
    }
    // Cut to one byte, as it serves as the index into key_state.
    const uint32_t vk = static_cast<uint32_t>(wparam & 0xFF);
    switch (message) {
        case kMsgActivateApp: {
            const bool active = wparam != 0;
            // The pause count moves only on a real change. Two messages in a row that say inactive
            // add one reason, and the next active one takes that one away again.
            if (active != program_active) {
                change_pause_reasons(active ? -1 : +1);
                program_active = active;
            }
            set_cursor_clip(active);
            // Keys let go while another program has the focus send no key-up here, so all are
            // taken as released.
            std::memset(::key_state, 0, sizeof ::key_state);
            if (active) {
                request_palette_refresh();
            }
            return default_handling(window, message, wparam, lparam);
        }
        case kMsgSetCursor:
        case kMsgImeStart:
        case kMsgImeEnd:
        case kMsgEraseBackground:
            return 1;
        case kMsgNcActivate:
            if (wparam != 0) {
                std::memset(::key_state, 0, sizeof ::key_state);
            }
            return default_handling(window, message, wparam, lparam);
        case kMsgKeyDown:
        case kMsgSysKeyDown: {
            ::key_state[vk] = 1;
            // Num Lock changes which code a pad key sends. A pad key held across the switch would
            // be released under its other code, so both groups are cleared to keep none stuck.
            if (vk == kKeyNumLock) {
                for (uint32_t k = kKeyPad0; k <= kKeyPad0 + 9; ++k) {
                    ::key_state[k] = 0;
                }
                for (uint32_t k = kKeyPageUp; k <= kKeyDown; ++k) {
                    ::key_state[k] = 0;
                }
            }
            alt_down = ::key_state[kKeyAlt] != 0;
            // While a mouse button is held, keys still update key_state and alt_down but make no
            // event. Key-up and character messages follow the same rule.
            if (!any_button_held()) {
                const bool           repeat = (lparam & kKeyWasDown) != 0;
                const InputEventType type   = repeat ? kEventKeyRepeat : kEventKeyDown;
                deliver(input_event(type, static_cast<uint16_t>(vk), modifier_key_bits()),
                        input_handlers[type]);
            }
            if (vk == kKeyScroll) {
                request_palette_refresh();
            }
            return default_handling(window, message, wparam, lparam);
        }
        case kMsgKeyUp:
        case kMsgSysKeyUp:
            ::key_state[vk] = 0;
            alt_down        = ::key_state[kKeyAlt] != 0;
            // The screenshot is taken on the key's release, and that release is not passed on as
            // an event.
            if (vk == kKeyPrint) {
                take_screenshot();
                return 1;
            }
            if (!any_button_held()) {
                deliver(input_event(kEventKeyUp, static_cast<uint16_t>(vk), modifier_key_bits()),
                        input_handlers[kEventKeyUp]);
            }
            return default_handling(window, message, wparam, lparam);
        case kMsgChar:
            if (!any_button_held()) {
                uint32_t modifiers = modifier_key_bits();
                if (lparam & kKeyWasDown) {
                    // Marks a character that comes from a held key; the value lies above every sum
                    // modifier_key_bits can return.
                    modifiers += 0x100;
                }
                deliver(input_event(kEventChar, static_cast<uint16_t>(wparam & 0xFFFF), modifiers),
                        input_handlers[kEventChar]);
            }
            return 1;
        case kMsgSysChar:
            // The character that comes with Alt+Enter is swallowed, since the key press has
            // already switched full screen.
            return wparam == kKeyReturn ? 0 : default_handling(window, message, wparam, lparam);
        case kMsgImeComposition:
            // Korean composition needs the system's input method, which this platform does not have.
            return default_handling(window, message, wparam, lparam);
        case kMsgCommand:
            // Accelerator commands and the quit command posted below both arrive here. With no
            // receiver selected the command is dropped, and the message still counts as handled.
            if (accelerator_choice.selected_command != nullptr) {
                DialogEvent e =
                    input_event(kEventCommand, static_cast<uint16_t>(wparam & 0xFFFF), modifier_key_bits());
                accelerator_choice.selected_command(&e);
            }
            return 1;
        case kMsgSysCommand:
            // Windows uses the low four bits of a system command itself, so they are masked off:
            // 0xF063 is compared as 0xF060.
            switch (wparam & 0xFFF0) {
                case kSysCommandClose:
                    if (title_screen_open()) {
                        return 0;
                    }
                    if (game_in_progress()) {
                        // In a game, closing only posts the quit command, which waits in the queue
                        // for the pump, while the window is restored at once through the default
                        // handling.
                        post_window_message({window, kMsgCommand, kGameQuitCommand, 0});
                        return engine_window_proc(window, kMsgSysCommand, kSysCommandRestore, 0);
                    }
                    request_quit();
                    return 0;
                case kSysCommandKeyMenu:
                case kSysCommandPrevious:
                    return 0;
                default:
                    return default_handling(window, message, wparam, lparam);
            }
        case kMsgClose:
            // This message asks to quit directly, without the title screen and game tests of
            // kSysCommandClose.
            request_quit();
            return 0;
        case kMsgPaint:
            request_palette_refresh();
            return 0;
        case kMsgDestroy:
            if (window == engine_window) {
                engine_window = nullptr;
            }
            return 0;
        case kMsgQueryNewPalette:
            request_palette_refresh();
            return 1;
        case kMsgPaletteChanged:
            // wparam names the window that changed the palette. Its own change is ignored, as
            // answering it could set off the next one.
            if (reinterpret_cast<void*>(wparam) != window) {
                request_palette_refresh();
            }
            return 0;
        case kMsgMouseMove:
            // No event is made here. However many moves one pump reads, the last position and this
            // bit are all that remain of them.
            mouse_state |= kMouseMoved;
            clamp_and_store(lparam);
            return 1;
        case kMsgLeftDown:
            mouse_button_down(kMouseLeftHeld, kEventLeftDown, input_handlers[kEventLeftDown], lparam);
            return 1;
        case kMsgLeftUp:
            mouse_button_up(kMouseLeftHeld, kEventLeftUp, input_handlers[kEventLeftUp], lparam);
            return 1;
        case kMsgLeftDouble:
            // A double click arrives in place of the second press, so it must set the held bit and
            // the capture just as a press does.
            mouse_button_down(kMouseLeftHeld, kEventLeftDouble, input_handlers[kEventLeftDouble], lparam);
            return 1;
        case kMsgRightDown:
            mouse_button_down(kMouseRightHeld, kEventRightDown, input_handlers[kEventRightDown], lparam);
            return 1;
        case kMsgRightUp:
            mouse_button_up(kMouseRightHeld, kEventRightUp, input_handlers[kEventRightUp], lparam);
            return 1;
        case kMsgRightDouble:
            mouse_button_down(kMouseRightHeld, kEventRightDouble, input_handlers[kEventRightDouble], lparam);
            return 1;
        case kMsgMiddleDown:
            mouse_button_down(kMouseMiddleHeld, kEventMiddleDown, input_handlers[kEventMiddleDown], lparam);
            return 1;
        case kMsgMiddleUp:
            mouse_button_up(kMouseMiddleHeld, kEventMiddleUp, input_handlers[kEventMiddleUp], lparam);
            return 1;
        case kMsgMiddleDouble:
            mouse_button_down(kMouseMiddleHeld, kEventMiddleDouble, input_handlers[kEventMiddleDouble],
                              lparam);
            return 1;
        case kMsgMouseWheel: {
            const int32_t delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
            // The layers come first, then the zoom. A movement either of them takes is not added
            // to wheel_rest.
            if (offer_wheel_to_layers(delta) || zoom_at_cursor(delta, last_mouse.x, last_mouse.y)) {
                return 1;
            }
            wheel(wparam);
            return 1;
        }
        case kMsgCaptureChanged:
            // Still holding a button here means the capture was taken away, and the release may
            // never arrive. The held bits are dropped and the handlers put back to the game's set
            // or the default one, which ends any drag under way.
            if (any_button_held()) {
                mouse_state &= static_cast<uint16_t>(~(kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld));
                if (game_in_progress()) {
                    set_game_input_handlers();
                } else {
                    reset_input_handlers();
                }
            }
            return default_handling(window, message, wparam, lparam);
        default:
            return default_handling(window, message, wparam, lparam);
    }
}

namespace {

// A loop waits on the window: the pump hands the waiting messages to the input handlers. Heard beside the
// pump itself, so that every program with the pump pumps for the loops below the shell.
[[maybe_unused]] const bool kPumpHearsTheWait =
    (window_messages_awaited.listen(WindowMessagesAwaitedPlace::shell,
                                    [](const WindowMessagesAwaited& waited, void*) {
                                        // 1 runs the dialogs' timers and 2 allows resting while
                                        // inactive, so 3 asks for both.
                                        pump_messages(waited.rest_while_inactive ? 3 : 1);
                                    }),
     true);

}  // namespace

// Reads messages until none wait or a dialog closes, then sends the gathered mouse move and the
// timer event. Bit 1 of flags polls the dialogs' timers at the end; bit 2 lets the pump rest while
// the program is inactive. With flags 0 no message is read: the keys are forgotten and nothing
// else happens after the stream error check.
void pump_messages(int flags) {
    raise_pending_stream_error();
    if (flags == 0) {
        std::memset(::key_state, 0, sizeof ::key_state);
        return;
    }
    for (;;) {
        WindowMessage m;
        bool          got = false;
        if ((flags & 2) && !program_active && !keeps_running_unfocused() && !is_watching_room_match()) {
            // Waiting is allowed only with no network game in progress and no quit under way.
            // Otherwise the queue is just peeked at, and an empty one gives up the time slice and
            // ends the loop, so the caller goes on running.
            if (!network_game_in_progress() && program_state != 2) {
                got = wait_window_message(&m, 100);
            } else {
                got = peek_window_message(&m);
                if (!got) {
                    plat::sleep_ms(0);
                    break;
                }
            }
        } else {
            got = peek_window_message(&m);
        }
        if (!got) {
            break;
        }
        const bool key_press = m.message == kMsgKeyDown || m.message == kMsgSysKeyDown;
        if (key_press && offer_pumped_key_to_layers(m.message, static_cast<uint32_t>(m.wparam), m.lparam)) {
            // Each of these early continues also skips translate_key_message, so a key taken here
            // is not translated into a character.
            continue;
        }
        // A game held for its countdown drops the player's keys before the accelerators would turn them
        // into commands, which no layer's hook sees.
        if (key_press && layer_intro_message(m.message, m.wparam, m.lparam)) {
            continue;
        }
        if (translate_accelerator(m.window, m.message, m.wparam, m.modifiers)) {
            continue;
        }
        // A timer with a routine (music's fades) runs it; any other message goes to the window procedure.
        if (!plat::dispatch_window_timer(m)) {
            engine_window_proc(m.window, m.message, m.wparam, m.lparam);
        }
        plat::translate_key_message(m);
        // Stops as soon as a dialog has closed and leaves the remaining messages queued, so the
        // caller can act on the closing first.
        if (take_dialog_closed_flag()) {
            break;
        }
    }
    if ((flags & 2) && cpu_throttle_on()) {
        rest_while_inactive();
    }
    if (mouse_state & kMouseMoved) {
        cursor_follow_mouse(last_mouse.x, last_mouse.y);
        // Cleared before the handlers run, so a pump started from inside one of them does not send
        // the same move again.
        mouse_state &= static_cast<uint16_t>(~kMouseMoved);
        DialogEvent event = input_event(kEventMouseMove, 0, modifier_key_bits());
        bool        hud   = false;
        // While a selection box is being dragged the layers are not asked, so the drag keeps
        // getting its moves when the pointer crosses one of them.
        const bool  layer = !selection_box_dragging() && layer_takes_mouse(last_mouse.x, last_mouse.y);
        if (!layer) {
            hud = hud_handle_input(&event);
            if (!hud) {
                deliver(event, input_handlers[kEventMouseMove]);
            }
        }
        if (!hud) {
            invalidate_cursor_layer();
        }
    }
    const uint64_t now = plat::tick_count_ms();
    // At most one timer event per pump, and missed ones are not made up: after a gap of 350 ms a
    // single event is sent.
    if (now - last_timer_tick >= 100) {
        last_timer_tick = now;
        deliver(input_event(kEventTimer, 0, modifier_key_bits()), input_handlers[kEventTimer]);
        // Checked only when the timer fires, so the sound streams are polled at the first timer
        // event a full 1000 ms or more after the last poll. With events at 990 and 1090 ms, that
        // is the one at 1090.
        if (now - last_second_tick > 999) {
            last_second_tick = now;
            poll_sound_streams();
        }
    }
    if (flags & 1) {
        dialog_poll_timers();
    }
}

// Leaves any cinematic and the menus first. In a game the loop is told to stop with 2; without
// one, program_state becomes 2 here, the value at which an inactive pump no longer waits for
// messages.
void request_quit() {
    skip_cinematic();
    glue_return_to_main_menu();
    if (game_in_progress()) {
        stop_game_loop(2);
    } else {
        program_state = 2;
    }
}

void load_accelerator_tables() {
    uint32_t       size_a = 0, size_own = 0, size_b = 0, size_c = 0;
    const uint8_t* a   = load_accelerator_resource(101, &size_a);
    const uint8_t* own = load_accelerator_resource(113, &size_own);
    tables[0]          = parse_accelerators(a, size_a);
    const auto extra   = parse_accelerators(own, size_own);
    // The extra entries join the first table whole or not at all. 256 is also the limit of the
    // merge in refresh_accelerator_tables: 200 and 56 entries fit, 200 and 57 leave the table with
    // its own 200.
    if (a != nullptr && own != nullptr && tables[0].size() + extra.size() <= 256) {
        tables[0].insert(tables[0].end(), extra.begin(), extra.end());
    }
    const uint8_t* b = load_accelerator_resource(102, &size_b);
    const uint8_t* c = load_accelerator_resource(103, &size_c);
    tables[1]        = parse_accelerators(b, size_b);
    tables[2]        = parse_accelerators(c, size_c);
    use_default_accelerators();
    accelerator_choice.remembered_table   = -1;
    accelerator_choice.remembered_command = nullptr;
}

void free_accelerator_tables(uint8_t) {
    for (auto& t : tables) {
        t.clear();
    }
    // With no table selected, translate_accelerator matches nothing and accelerator_count(3) gives
    // 0. The saved classic tables are not touched.
    accelerator_choice.selected_table = -1;
}

// Reads the hotkeys again and rebuilds all three tables in place. The selected table keeps its
// index and changes only its contents.
void refresh_accelerator_tables() {
    hotkeys_reload();
    if (!hotkeys_have_accelerators()) {
        // A profile without accelerators gives the classic tables back when an earlier game replaced them.
        if (base_saved) {
            for (int t = 0; t < 3; ++t) {
                tables[t] = base_tables[t];
            }
        }
        return;
    }
    // Taken once, before the first merge overwrites the tables; a later copy would hold merged
    // entries. Each is cut to 256 entries, the room the merge has.
    if (!base_saved) {
        for (int t = 0; t < 3; ++t) {
            base_tables[t].assign(tables[t].begin(),
                                  tables[t].begin() + std::min<size_t>(tables[t].size(), 256));
        }
        base_saved = true;
    }
    for (int t = 0; t < 3; ++t) {
        std::vector<HotkeyAccel> classic(base_tables[t].size());
        for (size_t i = 0; i < classic.size(); ++i) {
            classic[i] = {static_cast<uint8_t>(base_tables[t][i].flags), base_tables[t][i].key,
                          base_tables[t][i].command};
        }
        HotkeyAccel   merged[256];
        const int32_t count =
            hotkeys_merge_accelerators(classic.data(), static_cast<int32_t>(classic.size()), merged, 256);
        // The merged list replaces the table rather than adding to it, so a merge that gives 0
        // entries leaves the table empty.
        tables[t].clear();
        for (int32_t i = 0; i < count; ++i) {
            tables[t].push_back({merged[i].flags, merged[i].key, merged[i].command});
        }
    }
}

// Tables 0 to 2 are the loaded ones and 3 stands for the one selected now. Any other number, or 3
// with none selected, gives 0.
int accelerator_count(int table) {
    if (table == 3) {
        return accelerator_choice.selected_table < 0
                   ? 0
                   : static_cast<int>(tables[accelerator_choice.selected_table].size());
    }
    return table >= 0 && table < 3 ? static_cast<int>(tables[table].size()) : 0;
}

// Returns true when the key matched an entry of the selected table; the key and its command have
// then both been handled, and the pump must not send the message again.
bool translate_accelerator(void* window, uint32_t message, uint64_t wparam, uint32_t modifiers) {
    if (accelerator_choice.selected_table < 0) {
        return false;
    }
    // The window layer's matcher, over the selected table in its layout.
    const std::vector<AccelEntry>& table = tables[accelerator_choice.selected_table];
    std::vector<PortAccelEntry>    entries(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        entries[i] = {static_cast<uint8_t>(table[i].flags), 0, table[i].key, table[i].command};
    }
    const int hit = match_accelerator(entries.data(), entries.size(), message, wparam, modifiers);
    if (hit < 0) {
        return false;
    }
    // The key's own message still sets the engine's key state; the command follows it.
    engine_window_proc(window, message, wparam, 0);
    engine_window_proc(window, kMsgCommand, table[static_cast<size_t>(hit)].command, 0);
    return true;
}

// Month, day and two digits of the year come first, then the time, so a shot at 14:07:09 ends in
// _140709.png. Two shots within one second get the same name. The usual name has 28 characters,
// and snprintf cuts it to a smaller buffer.
void screenshot_name(char* buffer, size_t size) {
    const plat::LocalTime t = plat::local_time();
    std::snprintf(buffer, size, "KXScrnShot_%02d%02d%02d_%02d%02d%02d.png", t.month, t.day, t.year % 100,
                  t.hour, t.minute, t.second);
}
