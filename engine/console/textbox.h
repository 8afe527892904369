// The text entry box above the console and target selection.
//
// The text box ("rez\%ctextbox.bin", a console part) is where the player types a chat message, or in a
// single-player game a cheat code, after pressing Enter; its label names the recipients and it carries the
// prompt line of target selection and building placement. Controls: 1 to 4 the recipient labels (single
// player, allies, everyone, one player), 5 the prompt line, 6 the edit box, -10 a hidden label whose text
// is the format of label 4.
//
// Target selection is the state in which a command-card action waits for the player's click on the map: it
// holds three orders, the one given when the click hits a unit, the one given on the bare ground and the
// one given on anything else (a building remembered under the fog). While it runs the card shows the
// cancel card (set 229), the cursor shows target crosses and the prompt line asks for the target. Every
// game starts with it off.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;

/*
==========
begin_target_order

Starts target selection with the orders for a unit, the ground and another target: the prompt (network
text 63), the game's input handlers for targeting, cursor mode 2 and the cancel card.
==========
*/
void begin_target_order(int unit_order, int ground_order, int other_order);

/*
==========
end_target_order

Ends target selection as cancel_target_order does and answers the order for the target: the unit order
when a unit was hit, else the ground order for type 228, else the other order.
==========
*/
int end_target_order(bool unit_hit, int unit_type);

// cancel_target_order: ends target selection without an order: the prompt cleared, the plain input
// handlers, the arrow cursor and the selection's own card (228).
void cancel_target_order();
bool is_targeting();
// clear_targeting: off without touching the card or the cursor (the start of each game).
void clear_targeting();

// set_prompt_text: the prompt line's text (null: none). The line shows only while the chat box is closed.
void        set_prompt_text(const char* text);
const char* prompt_text();

// Chat states: closed, single player, to everyone, to the allies, to one player.
enum : uint8_t { kChatClosed = 0, kChatSingle = 1, kChatEveryone = 2, kChatAllies = 3, kChatOnePlayer = 4 };
// The most bytes a chat line holds; a multi-byte character starts only when all its bytes fit.
inline constexpr int kChatTextRoom = 78;

// text_box_load / text_box_unload: the console's race's text box opened with text_box_proc, and closed.
void           text_box_load();
void           text_box_unload();
DialogControl* text_box_dialog();

/*
==========
text_box_toggle

Opens the box (its state chosen by the opening key's modifiers and the recipient choice), or closes it,
sending the typed text when send is 1: first to the cheat-code check, else as a replay chat command while a
replay plays, else, in a multiplayer game only, as chat to the state's recipients.
==========
*/
void    text_box_toggle(const DialogEvent* event, uint8_t send);
uint8_t chat_state();
bool    ingame_text_box_open();

int text_box_proc(DialogControl* dialog, DialogEvent* event);
int text_edit_proc(DialogControl* control, DialogEvent* event);
