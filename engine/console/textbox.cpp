/*
 * Runs the typing line and the prompt line of one console dialog, and switches the game in and out
 * of waiting for a map click. Three pieces of state carry it: box, the open dialog or null; state,
 * the chat state; and prompt, the target or placement text. text_box_layout turns these into what
 * is shown, so code that changes state or prompt calls it afterwards. Typed characters pass
 * through text_edit_proc, which limits the length, while Enter and Escape reach text_box_toggle
 * from text_box_proc. Closing with send set to 1 hands the line to take_typed_text before the edit
 * box is emptied.
 */
#include "console/textbox.h"

#include <cstdio>
#include <cstring>

#include "ai/Teams.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "console/console_state_record.h"
#include "console/cur.h"
#include "console/status.h"
#include "dialogs/dlg.h"
#include "game/allyfltr.h"
#include "game/cheats.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "game/gametype.h"
#include "game/pause.h"
#include "game/play_mode.h"
#include "game/victory.h"
#include "net/CommandExec.h"
#include "net/TurnBuffer.h"
#include "net/net_chat.h"
#include "net/net_record.h"
#include "video/font.h"

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/library_language.h"
#include "base/network_texts.h"
#include "console/statbtn.h"
#include "game/game_input.h"

namespace {

constexpr int kTargetPromptText = 63;
constexpr int kArrowCursor      = 0;
constexpr int kTargetCursor     = 2;

// Only the pointer is kept, not a copy, so the text given to set_prompt_text must stay valid until
// another call replaces it.
const char* prompt = nullptr;

}  // namespace

namespace {
DialogControl*        part(int id);
void                  text_box_layout();
extern DialogControl* box;
}  // namespace

// The targeting flag is set before set_game_input_handlers, which takes no argument: the same call
// serves cancel_target_order, and only play_mode tells the two cases apart.
void begin_target_order(int unit_order, int ground_order, int other_order) {
    play_mode.targeting    = true;
    play_mode.unit_order   = unit_order;
    play_mode.ground_order = ground_order;
    play_mode.other_order  = other_order;
    set_prompt_text(get_network_text(kTargetPromptText));
    set_game_input_handlers();
    set_cursor(kTargetCursor);
    set_minimap_cursor_mode(kTargetCursor);
    switch_button_set(kSetCancelTarget);
}

void cancel_target_order() {
    play_mode.targeting = false;
    set_prompt_text(nullptr);
    set_game_input_handlers();
    set_cursor(kArrowCursor);
    set_minimap_cursor_mode(kArrowCursor);
    switch_button_set(kSetNone);
}

// Cancelling first loses nothing: cancel_target_order clears the targeting flag but leaves the
// three orders in play_mode for the choice that follows.
int end_target_order(bool unit_hit, int unit_type) {
    cancel_target_order();
    return target_order_for(unit_hit, unit_type);
}

bool is_targeting() {
    return play_mode.targeting;
}

// The stored orders and the prompt also stay as they were.
void clear_targeting() {
    play_mode.targeting = false;
}

const char* prompt_text() {
    return prompt;
}

// --- the text box
// -----------------------------------------------------------------------------------------------

namespace {

constexpr int kLabelSingle    = 1;
constexpr int kLabelAllies    = 2;
constexpr int kLabelEveryone  = 3;
constexpr int kLabelOnePlayer = 4;
constexpr int kPromptLine     = 5;
constexpr int kEditBox        = 6;
constexpr int kLabel4Format   = -10;
// Label 4's text: its format with the recipient's name, cut to its buffer.
constexpr size_t kLabel4Room = 50;
// The recipient choice: 8 everyone, 9 the allies, 0..7 one player.
constexpr int      kChoiceEveryone     = 8;
constexpr int      kChoiceAllies       = 9;
constexpr uint32_t kTextBoxDialogFlags = 0x30002000;
constexpr int      kReplayLift         = 24;
// Two bits, tested together against zero, so either one is enough.
constexpr uint16_t kKeyFlagsShift      = 0x3;
constexpr uint16_t kKeyFlagsControl    = 0x4;
constexpr uint8_t  kCharBackspace      = 8;
constexpr uint8_t  kCharEscape         = 27;
constexpr uint16_t kFirstViewKey       = 33;  // page up, page down, end, home and the four arrows
constexpr uint16_t kLastViewKey        = 40;
constexpr uint32_t kAllRecipients      = 0xFF;
// The letter spacing of the dialog fonts (classic_char_width's glyphs stand one pixel apart).
constexpr int kLetterSpacing = 1;

DialogControl* box                 = nullptr;
// Besides the layout, send_chat reads this to pick the recipients, so it has to keep its open
// value until the typed line has been sent.
uint8_t        state               = kChatClosed;
char           label4[kLabel4Room] = {};

DialogControl* part(int id) {
    return box != nullptr ? dialog_find_control(box, id) : nullptr;
}

// A missing control or one without text measures 0, so the edit box then starts at x 1, the letter
// spacing alone.
int text_width(const DialogControl* c) {
    return c != nullptr && c->text != nullptr ? classic_text_width(c->text) : 0;
}

// The name label 4 gives the recipient: the chosen team's in a team game, else the chosen slot's.
const char* recipient_name() {
    const int choice = chat_recipient_choice();
    if (is_team_game()) {
        const char* team = team_name_text(choice);
        return team != nullptr ? team : "";
    }
    // Without a chosen player (none chosen, or 8 and 9) no slot is asked.
    const PlayerSlot* slot =
        choice >= 0 && choice < kMaxPlayerSlots ? get_player_slot(player_slots, choice) : nullptr;
    return slot != nullptr ? slot->name : "";
}

// Can be called at any time and repeatedly: it works everything out again from state and prompt,
// and returns at once while no box is loaded.
void text_box_layout() {
    if (box == nullptr) {
        return;
    }
    const int shown_label = state == kChatSingle      ? kLabelSingle
                            : state == kChatAllies    ? kLabelAllies
                            : state == kChatEveryone  ? kLabelEveryone
                            : state == kChatOnePlayer ? kLabelOnePlayer
                                                      : 0;
    // At most one label stays visible. While the box is closed shown_label is 0, which matches no
    // id from 1 to 4, so all are hidden.
    for (int id = kLabelSingle; id <= kLabelOnePlayer; ++id) {
        control_set_visible(part(id), id == shown_label);
    }
    DialogControl* one = part(kLabelOnePlayer);
    if (state == kChatOnePlayer && one != nullptr) {
        const DialogControl* format = part(kLabel4Format);
        // The format comes from the dialog file: it goes through the checked formatter, never printf.
        format_named_line(label4, sizeof label4, format != nullptr ? format->text : nullptr,
                          recipient_name());
        control_set_text(one, label4);
        // The right edge is the last pixel covered: a label at left 10 with text 40 wide ends at
        // 49.
        one->rect.right = static_cast<int16_t>(one->rect.left + text_width(one) - 1);
    }
    DialogControl* edit = part(kEditBox);
    if (edit != nullptr) {
        if (state == kChatClosed) {
            control_hide(edit);
        } else {
            // The edit box slides to just after the label and keeps its size, so repeated layouts
            // don't shrink it. With a label text 40 wide, a box from 60 to 260 moves to 41 and
            // ends at 241.
            const int width  = edit->rect.right - edit->rect.left;
            edit->rect.left  = static_cast<int16_t>(text_width(part(shown_label)) + kLetterSpacing);
            edit->rect.right = static_cast<int16_t>(edit->rect.left + width);
            control_show(edit);
        }
    }
    control_set_visible(part(kPromptLine), state == kChatClosed && prompt_text() != nullptr);
}

// The chat goes to the state's recipients; the recipient mask is put back afterwards.
void send_chat(const char* text) {
    const uint32_t kept = chat_recipient_mask();
    // One player has no branch here: the message goes out with the recipient mask as it already
    // stands.
    if (state == kChatEveryone) {
        set_chat_recipient_mask(kAllRecipients);
    } else if (state == kChatAllies) {
        recipients_allies();
    }
    send_game_chat(text);
    set_chat_recipient_mask(kept);
}

// Each step may use up the line: a cheat code ends it, then a replay command that chat_cmd_replay
// accepts. What is left is sent only in a multiplayer game, otherwise dropped. The buffer holds
// the 78 bytes of a full line and its terminator.
void take_typed_text() {
    char text[kChatTextRoom + 1] = {};
    control_get_text(part(kEditBox), text, sizeof text);
    // A cheat code is no chat: the cheat check sends a changed flag word itself.
    if (enter_typed_cheat(text)) {
        return;
    }
    if (replay_playing && chat_cmd_replay(text)) {
        return;
    }
    if (multiplayer_game) {
        send_chat(text);
    }
}

// The first match wins: shift beats control, and both beat the stored choice. With choice 3 and
// control held, the box opens to the allies if alliances are allowed, else to one player. A null
// event counts as no modifiers.
uint8_t opening_state(const DialogEvent* event) {
    if (!multiplayer_game) {
        return kChatSingle;
    }
    const uint16_t keys = event != nullptr ? event->key_flags : 0;
    if ((keys & kKeyFlagsShift) != 0) {
        return kChatEveryone;
    }
    if (alliances_allowed() && (keys & kKeyFlagsControl) != 0) {
        return kChatAllies;
    }
    const int choice = chat_recipient_choice();
    if (choice == kChoiceEveryone) {
        return kChatEveryone;
    }
    if (alliances_allowed()) {
        return choice == kChoiceAllies ? kChatAllies : kChatOnePlayer;
    }
    return kChatOnePlayer;
}

// The extra bytes of a UTF-8 sequence that starts with this byte.
int continuation_bytes(uint8_t lead) {
    if (lead >= 194 && lead <= 223) {
        return 1;
    }
    if (lead >= 224 && lead <= 239) {
        return 2;
    }
    if (lead >= 240 && lead <= 244) {
        return 3;
    }
    return 0;
}

// text_box_proc keeps these types from dialog_proc whether or not the game is paused; the pause
// only decides between answering 1 and 0. Typed text is not affected, as it comes as kEventChar.
bool swallowed_while_paused(uint16_t type) {
    switch (type) {
        case kEventKeyDown:
        case kEventKeyRepeat:
        case kEventMouseMove:
        case kEventLeftDown:
        case kEventLeftDouble:
        case kEventRightDown:
        case kEventRightDouble:
            return true;
        default:
            return false;
    }
}

// Label 4 is left out because its text depends on the recipient: text_box_layout sets its width
// each time it fills in the name.
void widen_label(DialogControl* label, void*) {
    if (label->id >= kLabelSingle && label->id <= kLabelEveryone) {
        label->rect.right = static_cast<int16_t>(label->rect.left + text_width(label) - 1);
    }
}

}  // namespace

void text_box_load() {
    char name[32];
    std::snprintf(name, sizeof name, "rez\\%ctextbox.bin", console_race_letter());
    // box is assigned before dialog_open because the init step of text_box_proc ends in
    // text_box_layout, which finds the controls through box.
    box = dialog_load(name, &load_file_whole, nullptr, "textbox.cpp", __LINE__);
    if (box != nullptr) {
        // A design never draws the text box: it keeps its input.
        mark_console_panel(box, false);
        dialog_open(box, &text_box_proc);
    }
}

void text_box_unload() {
    if (box != nullptr) {
        // box is cleared before the dialog closes, so a layout asked for during the closing
        // returns at once instead of touching controls that are going away.
        DialogControl* d = box;
        box              = nullptr;
        dialog_close(d);
    }
    state = kChatClosed;
}

DialogControl* text_box_dialog() {
    return box;
}

uint8_t chat_state() {
    return state;
}

bool ingame_text_box_open() {
    return state != kChatClosed;
}

// The order matters when closing: the text is taken while state still names the recipients and
// before the edit box is emptied. state is then set to closed before the layout hides the edit
// box, so a leave event raised by the hiding would not toggle again. Any send value but 1 discards
// the text, and send is ignored when opening.
void text_box_toggle(const DialogEvent* event, uint8_t send) {
    if (state != kChatClosed) {
        set_ime_for_language(0);
        if (send == 1) {
            take_typed_text();
        }
        edit_box_set_text(part(kEditBox), "");
        use_game_accelerators();
        state = kChatClosed;
    } else {
        set_ime_for_language(1);
        use_default_accelerators();
        state = opening_state(event);
    }
    text_box_layout();
    // Focus comes after the layout, which is what makes the edit box visible.
    if (state != kChatClosed && part(kEditBox) != nullptr) {
        dialog_set_focus(part(kEditBox));
    }
}

int text_box_proc(DialogControl* dialog, DialogEvent* event) {
    const bool paused = is_game_paused_single();
    if (swallowed_while_paused(event->type)) {
        return paused ? 1 : 0;
    }
    if (event->type == kEventUser && event->user_code == kUserInit) {
        state = kChatClosed;
        dialog->flags |= kTextBoxDialogFlags;
        dialog_for_each_control(dialog, nullptr, &widen_label);
        DialogControl* edit = dialog_find_control(dialog, kEditBox);
        if (edit != nullptr) {
            // text_edit_proc stands in front of edit_box_proc and passes on what it does not
            // handle itself.
            edit->handler = &text_edit_proc;
        }
        if (replay_playing) {
            // Both edges move by the same 24 pixels, so the height stays: 300 to 320 becomes 276
            // to 296.
            dialog->rect.top    = static_cast<int16_t>(dialog->rect.top - kReplayLift);
            dialog->rect.bottom = static_cast<int16_t>(dialog->rect.bottom - kReplayLift);
        }
    } else if (event->type == kEventUser && event->user_code == kUserQuery) {
        return 0;  // the box never takes the mouse
    } else if (event->type == kEventChar) {
        // During a pause no character gets through to the edit box; Escape still asks for the
        // cinematic triggers to be skipped.
        if (paused) {
            if (event->key == kCharEscape) {
                skip_cinematic_triggers();
            }
            return 1;
        }
        // Line feed or carriage return both opens and sends, since the toggle looks at state.
        if (event->key == 10 || event->key == 13) {
            text_box_toggle(event, 1);
            return 1;
        }
        // With the box closed, Escape is not used here and goes on to dialog_proc.
        if (event->key == kCharEscape && state != kChatClosed) {
            text_box_toggle(event, 0);
            return 1;
        }
    }
    const int handled = dialog_proc(dialog, event);
    if (event->type == kEventUser && event->user_code == kUserInit) {
        // The box opens closed: its edit box and labels as state 0 lays them out.
        text_box_layout();
    }
    // During a pause even events that dialog_proc left unhandled are answered with 1.
    return paused ? 1 : handled;
}

int text_edit_proc(DialogControl* control, DialogEvent* event) {
    if ((event->type == kEventKeyDown || event->type == kEventKeyRepeat) && event->key >= kFirstViewKey &&
        event->key <= kLastViewKey) {
        return 0;  // the view scrolls while the player types
    }
    // Losing the focus closes the box without sending. The null event is fine here because only
    // the opening path reads it; edit_box_proc still gets the leave event afterwards.
    if (event->type == kEventUser && event->user_code == kUserLeave) {
        if (state != kChatClosed) {
            text_box_toggle(nullptr, 0);
        }
        return edit_box_proc(control, event);
    }
    if (event->type == kEventChar) {
        const auto byte                    = static_cast<uint8_t>(event->key);
        char       text[kChatTextRoom + 8] = {};
        control_get_text(control, text, sizeof text);
        const size_t length = std::strlen(text);
        // A lead byte is counted with the bytes that will follow it. At length 77 a one-byte
        // character passes (77 + 0 < 78) and fills the line, but a two-byte lead is refused (77 +
        // 1 = 78); at 76 that lead fits. Backspace is exempt, or a full line could not be
        // shortened.
        if (byte == kCharBackspace || length + continuation_bytes(byte) < kChatTextRoom) {
            return edit_box_proc(control, event);
        }
        return 1;
    }
    return edit_box_proc(control, event);
}

// The pointer is stored even without a box. Null puts an empty text in the line and hides it,
// while an empty but non-null text still counts as a prompt for the layout.
void set_prompt_text(const char* text) {
    prompt = text;
    if (box != nullptr) {
        DialogControl* line = part(kPromptLine);
        if (line != nullptr) {
            control_set_text(line, const_cast<char*>(text != nullptr ? text : ""));
        }
        text_box_layout();
    }
}
