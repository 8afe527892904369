/*
 * Looks words up in the fixed sets by plain linear search and turns slot kinds into names and back
 * by their position in kHudSlotNames.
 */
#include "port/hud/port_hud_words.h"

#include <algorithm>

std::string_view hud_slot_kind_name(int kind) {
    if (kind < 0 || kind >= kHudSlotKindCount) {
        return {};
    }
    return kHudSlotNames[static_cast<size_t>(kind)];
}

int hud_slot_kind_by_name(std::string_view text) {
    for (int kind = 0; kind < kHudSlotKindCount; ++kind) {
        if (kHudSlotNames[static_cast<size_t>(kind)] == text) {
            return kind;
        }
    }
    return kHudSlotNone;
}

bool is_hud_word(PortHudWords set, std::string_view text) {
    return std::find(set.begin(), set.end(), text) != set.end();
}

// A word listed twice would give its first position.
int hud_word_index(PortHudWords set, std::string_view text) {
    auto found = std::find(set.begin(), set.end(), text);
    return found == set.end() ? -1 : static_cast<int>(found - set.begin());
}

// The separator stands only between words, so an empty set gives the empty text and a single word
// stands alone.
std::string join_hud_words(PortHudWords set, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < set.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += set[i];
    }
    return joined;
}
