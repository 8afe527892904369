#include "port/data/port_modcard_store.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/data/port_moddata.h"
#include "port/data/port_modlookups.h"
#include "port/data/port_modrows.h"
#include "port/data/port_script_hooks.h"

namespace {

// The cards' view of the store: the rows of every read so far, the mod texts and the scripts.
class StoreCardTables : public PortModCardTables {
public:
    int row_id_by_name(std::string_view table, const std::string& name) const override {
        const int index = mod_table_index(table);
        return index >= 0 ? ::row_id_by_name(index, name) : -1;
    }
    // A name that no row has is noted by the reference itself and gives -1, which every button's range
    // test then refuses with its own words; a number past 32 bits names no row either.
    bool read_type_ref(std::string_view table, const PortJson& value, const std::string& context, int* id,
                       std::string*) const override {
        const int64_t found = resolve_row_reference(std::string(table).c_str(), value, context);
        *id                 = found >= INT32_MIN && found <= INT32_MAX ? static_cast<int>(found) : -1;
        return true;
    }
    const PortJson* new_row(std::string_view table, int id) const override {
        const PortModRow* row = find_row(table, id);
        return row != nullptr ? row->value : nullptr;
    }
    std::string row_name(std::string_view table, int id) const override {
        return row_name_by_id(mod_table_index(table), id);
    }
    uint16_t row_field_u16(std::string_view table, int id, std::string_view field) const override {
        const int         index  = mod_table_index(table);
        const PortModRow* row    = find_row(table, id);
        const int         column = index >= 0 ? mod_column_by_key(index, field) : -1;
        if (row == nullptr || column < 0) {
            return 0;
        }
        const std::span<const uint8_t> bytes = mod_row_column(index, *row, column);
        const uint32_t width = mod_tables().tables[index].layouts[static_cast<size_t>(column)].stored_width;
        uint16_t       value = bytes.empty() ? 0 : bytes[0];
        if (width >= 2 && bytes.size() >= 2) {
            value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        }
        return value;
    }
    int         mod_unit_classic_type(int unit) const override { return ::mod_unit_classic_type(unit); }
    std::string mod_unit_name(int unit) const override { return ::mod_unit_name(unit); }
    bool script_function_exists(const std::string& name) const override { return scripts_has_function(name); }
    bool add_mod_text(const std::string& text, uint16_t* id, std::string* error) override {
        if (add_mod_string(text, id)) {
            return true;
        }
        *error = "cards: the text " + text + " is a mod text past the 4096 the build gives ids";
        return false;
    }

private:
    static const PortModRow* find_row(std::string_view table, int id) {
        const int index = mod_table_index(table);
        return index >= 0 ? find_new_row_by_id(index, id) : nullptr;
    }
};

}  // namespace

bool read_cards_of_read(const PortJson& cards) {
    // Any other kind would hold no card and pass in silence, though the modder meant some.
    if (cards.kind != kJsonObject) {
        mod_tables().error = "cards takes an object, one member a card";
        return false;
    }
    StoreCardTables tables;
    std::string     error;
    if (read_mod_cards(cards, tables, &mod_tables().cards, &error)) {
        return true;
    }
    mod_tables().error = error;
    return false;
}

const PortModCard* mod_cards(size_t* count) {
    const std::vector<PortModCard>& cards = mod_tables().cards.cards;
    *count                                = cards.size();
    return cards.empty() ? nullptr : cards.data();
}

const char* card_call_name(int16_t index) {
    const std::vector<std::string>& calls = mod_tables().cards.ai_calls;
    return index >= 0 && static_cast<size_t>(index) < calls.size() ? calls[static_cast<size_t>(index)].c_str()
                                                                   : nullptr;
}

uint16_t card_button_text(int16_t index, const char* classic_text) {
    std::vector<PortModCardText>& texts = mod_tables().cards.texts;
    if (index < 0 || static_cast<size_t>(index) >= texts.size() || classic_text == nullptr ||
        classic_text[0] == '\0' || classic_text[1] == '\0') {
        return 0;
    }
    PortModCardText& card = texts[static_cast<size_t>(index)];
    if (card.made != 0) {
        return card.made;
    }
    const char  hotkey = card.hotkey.empty() ? classic_text[0] : card.hotkey[0];
    std::string shown;
    if (!card.text.empty()) {
        shown = format_button_text(std::string_view(&hotkey, 1), static_cast<unsigned char>(classic_text[1]),
                                   card.text);
    } else {
        shown = std::string(1, hotkey) + classic_text[1] + (classic_text + 2);
    }
    uint16_t id = 0;
    if (!add_mod_string(shown, &id)) {
        return 0;
    }
    card.made = id;
    return id;
}

namespace {

// The spell codes a cast card's "ai" names (1 to 20) stand for the unit code's searches in the same order:
// codes 1 to 19 are searches 0 to 18, code 20 the crowd search by the cast's own range.
constexpr int kLastSearchCode = 19;
constexpr int kRangeSearch    = 20;
constexpr int kFirstModUnit   = 256;

std::vector<ModAiSpellRow> spell_rows;

}  // namespace

const ModAiSpellRow* mod_ai_spell_table(size_t* count) {
    // Rebuilt from the cards at every ask: a mod's cards come and go with its pushes and the put-away after
    // a game, and a table kept from before would cast the orders of cards no longer there.
    spell_rows.clear();
    size_t             cards = 0;
    const PortModCard* card  = mod_cards(&cards);
    for (size_t i = 0; card != nullptr && i < cards; ++i) {
        const PortModCard& c = card[i];
        if (c.owner < kFirstModUnit || c.order == 0 || c.ai_spell == 0 || c.ai_spell > kRangeSearch) {
            continue;
        }
        ModAiSpellRow row{};
        row.unit_type = c.owner;
        row.order     = c.order;
        row.tech      = c.tech;
        row.search    = static_cast<uint8_t>(c.ai_spell <= kLastSearchCode ? c.ai_spell - 1 : kRangeSearch);
        row.range     = 0;
        spell_rows.push_back(row);
    }
    *count = spell_rows.size();
    return spell_rows.empty() ? nullptr : spell_rows.data();
}
