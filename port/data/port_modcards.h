// A mod's command cards: types.json's "cards" object turned into card records.
//
// Each member of "cards" names a card (a unit type, or one of the six workers' build menus) and lists its
// buttons. A button either adds a new button that builds, trains, casts, researches or upgrades one of the
// mod's own rows, or changes only the words of a classic button of the same card. The records keep the
// 32-byte form the console reads; their texts go into the mod's texts and are referred to by string id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"

// One button of a card, 32 bytes in this order (the console reads the same bytes).
struct PortModCard {
    uint16_t owner;              // the unit type or build menu (238 to 243) whose card it is on
    uint16_t position;           // 1 to 9
    uint16_t icon;               // frame of the console's icon picture; 0 on classic buttons
    uint16_t unit;               // unit built or trained; 0xFFFF otherwise
    uint16_t order;              // order cast; 0 otherwise
    uint16_t tech;               // tech researched or cast, or upgrade; 0 for build and train, 0xFFFF classic
    uint16_t text;               // string id of the button text; 0 on classic buttons
    uint16_t disabled;           // string id of the disabled text, 0 for none
    uint8_t  target;             // 1 when a cast asks for a target
    uint8_t  research;           // 1 for a research button
    uint8_t  upgrade;            // 1 for an upgrade button
    uint8_t  icon_follows_unit;  // 1 when a build or train button gives no icon
    uint8_t  ai_spell;           // 1 to 20: the computer player's spell code for a cast; 0 none
    uint8_t  build_code;         // build code of the card's group for a build button (3, 1 or 2)
    uint8_t  classic;            // 1 when the button changes the words of a classic button
    uint8_t  zero;               // always 0
    uint16_t classic_reference;  // unit, tech or upgrade of the classic button to change; 0xFFFF for any
    uint16_t card_text;          // index of the button's PortModCardText, 0xFFFF for none
    uint16_t ai_call;            // index of the button's AI call function name, 0xFFFF for none
    uint16_t ai_interval;        // AI call interval in game frames
};
static_assert(sizeof(PortModCard) == 32);

// The new words of a classic button: its hotkey and text (either may be empty), and the string id of the
// button text made from them and the classic one, 0 until the console first asks for it.
struct PortModCardText {
    std::string hotkey;
    std::string text;
    uint16_t    made = 0;
};

// What the cards of one read of types.json add; the loader appends to the lists of the mod's tables.
struct PortModCards {
    std::vector<PortModCard>     cards;
    std::vector<PortModCardText> texts;
    std::vector<std::string>     ai_calls;  // function names of the mod's scripts
};

// What the cards read of the mod's tables, given by the types.json loader after the records were resolved.
// Tables are named as types.json names them ("units", "orders", "techs", "upgrades").
class PortModCardTables {
public:
    virtual ~PortModCardTables() = default;
    // A new record's id or a built-in row's number for the name, -1 for neither.
    virtual int row_id_by_name(std::string_view table, const std::string& name) const = 0;
    // A reference to a row (a name or a number): true with its id, else false with the message in `error`.
    virtual bool read_type_ref(std::string_view table, const PortJson& value, const std::string& context,
                               int* id, std::string* error) const = 0;
    // The record of one of the mod's new rows (its types.json object), null when the id is no new row.
    virtual const PortJson* new_row(std::string_view table, int id) const = 0;
    // A row's name: the default words of a button that casts, researches or upgrades it.
    virtual std::string row_name(std::string_view table, int id) const = 0;
    // The first 16-bit value of a row's field ("tech" of an order, "icon" of a tech or upgrade).
    virtual uint16_t    row_field_u16(std::string_view table, int id, std::string_view field) const = 0;
    virtual int         mod_unit_classic_type(int unit) const                                       = 0;
    virtual std::string mod_unit_name(int unit) const                                               = 0;
    virtual bool        script_function_exists(const std::string& name) const                       = 0;
    // Adds a text to the mod's texts: true with its string id, else false with the message.
    virtual bool add_mod_text(const std::string& text, uint16_t* id, std::string* error) = 0;
};

// The computer player's spells a cast's "ai" may name; spell code n is the name at n - 1.
inline constexpr int kModAiSpellCount = 20;
const char*          mod_ai_spell_name(int index);

// format_button_text
// The button string the console shows: the hotkey's first character (none for an empty hotkey), the kind code
// as one character (1 build or train, 2 upgrade, 3 cast, 4 research), then the text with every "<c>" made the
// highlight code 3, c and the normal code 1.
std::string format_button_text(std::string_view hotkey, int kind_code, std::string_view text);

// read_mod_cards
// Reads the "cards" object into `out`. False with the message in `error` at the first bad button; the cards
// read before it stay in `out` (the load then fails as a whole).
bool read_mod_cards(const PortJson& cards, PortModCardTables& tables, PortModCards* out, std::string* error);
