// The text entry box above the console and target selection.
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
