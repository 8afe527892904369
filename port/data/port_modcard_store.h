// The loaded mod's command cards: types.json's "cards" read into the mod tables' store over its rows, and
// what the console asks of them when it applies them to a game's command cards.
//
// The cards are read once the rows of their read have ids and fields and its scripts are in, so that a
// button may name the mod's new units, orders, techs and upgrades and a cast's computer call a function of
// its scripts. The cards of every read of a start add up, as the rows do; a snapshot of the store keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/base/port_json.h"
#include "port/data/port_modcards.h"

// read_cards_of_read: the "cards" object of the types.json being read appended to the store's cards; false
// with mod_error_text set at the first bad button.
bool read_cards_of_read(const PortJson& cards);

// mod_cards: the store's card records (32 bytes each, in the order read) and their count.
const PortModCard* mod_cards(size_t* count);

// card_call_name: the name of the scripts' function that the card call names at `index` keep (a computer
// player's cast asks it), or null for a negative index or one past the names.
const char* card_call_name(int16_t index);

// card_button_text: the string id of a classic button's text reworded by the card text at `index`: the card's
// hotkey (else the classic one) and the classic text's kind character, then the card's words with "<c>"
// marked as a hotkey letter (else the classic words from the third character on). Made into a mod text on
// first use and kept with the card text; 0 for a negative or unknown index, no classic text, or one shorter
// than its hotkey and kind.
uint16_t card_button_text(int16_t index, const char* classic_text);

// The computer players' spell casting of a mod's units.
// One row of a mod's AI spell table: a caster type, the order and tech it casts, the unit code's target
// search by kind (20: the crowd search within the row's range) and that range.
struct ModAiSpellRow {
    uint16_t unit_type;
    uint16_t order;
    uint16_t tech;
    uint8_t  search;
    int32_t  range;
};
// mod_ai_spell_table: the rows of the active mod's cast cards that name a computer player's spell (their
// "ai"), in the cards' order, for the mod's own unit types: the card's order and tech, and the unit code's
// search the spell stands for (codes 1 to 19 the searches 0 to 18, code 20 the crowd search by range 0,
// the search's own). Valid until the next call; none (count 0) without such cards.
const ModAiSpellRow* mod_ai_spell_table(size_t* count);
