/*
 * Holds the slots' colour records, ready before any dynamic initialiser runs, and a bounds-checked
 * reader.
 */
#include "base/slot_colours.h"

constinit SlotCustomColour    slot_custom_colours[kMaxPlayerSlots];
constinit SlotColourOverrides slot_colour_overrides;

bool get_slot_custom_colour(int slot, uint8_t out[3]) {
    // As unsigned, -1 becomes 4294967295, so one comparison also rejects negative slots before
    // indexing.
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kMaxPlayerSlots) ||
        !slot_custom_colours[slot].chosen) {
        return false;
    }
    const SlotCustomColour& colour = slot_custom_colours[slot];
    out[0]                         = colour.red;
    out[1]                         = colour.green;
    out[2]                         = colour.blue;
    return true;
}
