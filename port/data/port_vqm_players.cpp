// The map's player slots, forces and colours: "FORC", "CRGB", "VQPL" and "VQRG" (port_vqm_convert.h).
#include "port/data/port_vqm_convert.h"

namespace {

constexpr uint32_t kSectionVersion = 1;

// The "players" entry of a slot past the eighth other than the neutral one: slot s from 12 on is entry s - 1.
const PortJson& entry_of_slot(const PortJson& players, int32_t slot) {
    return json_element(players, static_cast<size_t>(slot < 11 ? slot : slot - 1));
}

uint8_t low8(int64_t value) {
    return static_cast<uint8_t>(value);
}

}  // namespace

std::vector<uint8_t> vqm_forc_section(PortVqmConverter& context, const PortJson& forces,
                                      const PortJson& players) {
    std::vector<uint8_t> body(20, 0);
    for (size_t slot = 0; slot < 8; ++slot) {
        body[slot] = low8(vqm_read_int(json_member(json_element(players, slot), "force"), 0));
    }
    // Forces past the fourth have no place in the section and are left out.
    for (size_t force = 0; force < 4; ++force) {
        const PortJson& entry = json_element(forces, force);
        const uint16_t  name  = vqm_text_field16(context, vqm_text_id(context, json_member(entry, "name")));
        vqm_put_le(body, 8 + 2 * force, name, 2);
        const PortJson& flags = json_member(entry, "flags");
        uint8_t         bits  = 0;
        for (size_t i = 0; i < vqm_list_size(flags); ++i) {
            bits |= low8(vqm_resolve_id(context, kVqmForceFlagNames, flags.elements[i], "force flag", 0));
        }
        body[16 + force] = bits;
    }
    return body;
}

int64_t vqm_colour_mode(const PortJson& value) {
    if (value.kind == kJsonString) {
        return value.text == "random" ? 0 : value.text == "rgb" ? 2 : 1;
    }
    if (value.kind == kJsonNumber) {
        return vqm_read_int(value, 1);
    }
    return 1;
}

std::vector<uint8_t> vqm_crgb_section(PortVqmConverter&, const PortJson& entries) {
    std::vector<uint8_t> body(32, 0);
    for (size_t slot = 0; slot < 8; ++slot) {
        const PortJson& entry = json_element(entries, slot);
        const PortJson& rgb   = json_member(entry, "rgb");
        for (size_t c = 0; c < 3; ++c) {
            body[3 * slot + c] = low8(vqm_read_int(json_element(rgb, c), 0));
        }
        body[24 + slot] = low8(vqm_colour_mode(json_member(entry, "color_mode")));
    }
    return body;
}

int32_t vqm_players_slot_count(const PortJson& players) {
    const size_t count = vqm_list_size(players);
    // The map loader's slot count; a list too long for it is refused there by its size.
    const size_t slots = count < 12 ? count : count + 1;
    return slots > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(slots);
}

std::vector<uint8_t> vqm_vqpl_section(PortVqmConverter& context, const PortJson& players) {
    const int32_t        slots = vqm_players_slot_count(players);
    std::vector<uint8_t> body;
    vqm_append_le(body, kSectionVersion, 4);
    vqm_append_le(body, static_cast<uint32_t>(slots), 4);
    for (int32_t slot = 8; slot < slots; ++slot) {
        if (slot == 11) {
            vqm_append_le(body, 0, 4);
            continue;
        }
        const PortJson& entry = entry_of_slot(players, slot);
        body.push_back(low8(vqm_resolve_id(context, kVqmSlotNames, json_member(entry, "slot"), "slot", 0)));
        body.push_back(low8(vqm_resolve_id(context, kVqmRaceNames, json_member(entry, "race"), "race", 0)));
        body.push_back(low8(vqm_read_int(json_member(entry, "force"), 0)));
        // No colour at all is 255, the loader's "the slot's own"; a colour that names nothing is colour 0.
        const PortJson& colour  = json_member(entry, "color");
        const bool      no_name = colour.kind == kJsonAbsent || colour.kind == kJsonNull;
        body.push_back(low8(vqm_resolve_id(context, kVqmColourNames, colour, "colour", no_name ? 255 : 0)));
    }
    return body;
}

std::vector<uint8_t> vqm_vqrg_section(PortVqmConverter&, const PortJson& players) {
    const int32_t        slots = vqm_players_slot_count(players);
    std::vector<uint8_t> body;
    vqm_append_le(body, kSectionVersion, 4);
    vqm_append_le(body, static_cast<uint32_t>(slots), 4);
    bool any = false;
    for (int32_t slot = 8; slot < slots; ++slot) {
        const PortJson& rgb = slot == 11 ? json_absent() : json_member(entry_of_slot(players, slot), "rgb");
        if (rgb.kind != kJsonArray || rgb.elements.size() != 3) {
            vqm_append_le(body, 0, 4);
            continue;
        }
        any = true;
        body.push_back(1);
        for (const PortJson& c : rgb.elements) {
            body.push_back(low8(vqm_read_int(c, 0)));
        }
    }
    if (!any) {
        body.clear();
    }
    return body;
}
