// The handlers of the header list: the map's version, size, tileset, player slots, names, forces,
// validation block and strings. They need nothing of the game's tables beyond the set-up records, so the
// fuzz target runs them over any bytes.
#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "map/Gamemap.h"
#include "world/map_state.h"
#include "map/maphdr.h"
#include "map/map_players.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "platform/little_endian.h"
#include "port/svc/svc_modes.h"

using plat::read_le16;

namespace {

constexpr size_t   kMapUnitRecordSize     = 36;
constexpr uint16_t kStartLocationUnitType = 214;

// The body copied out of the file; false when it runs past the end.
bool copy_body(const ScenarioSectionRef* section, std::vector<uint8_t>* body) {
    if (section->body > section->end || section->size > static_cast<uint64_t>(section->end - section->body)) {
        return false;
    }
    body->resize(section->size);
    return section->size == 0 || read_section_body(section, body->data()) != 0;
}

ScenarioHeader* header_of(void* user) {
    return static_cast<ScenarioHeader*>(user);
}

}  // namespace

int read_map_type(const ScenarioSectionRef*, uint32_t, void*) {
    return 1;
}

// --- header sections ---------------------------------------------------------------------------------------

int read_map_version(const ScenarioSectionRef* section, uint32_t size, void* user) {
    uint8_t body[2];
    if (size != 2 || user == nullptr || read_section_body(section, body) == 0) {
        return 0;
    }
    header_of(user)->version = read_le16(body);
    return 1;
}

int read_map_dimensions(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint8_t body[4];
    if (size != 4 || read_section_body(section, body) == 0) {
        return 0;
    }
    uint16_t width  = read_le16(body);
    uint16_t height = read_le16(body + 2);
    if (width < 1 || width > kMapSideMax || height < 1 || height > kMapSideMax) {
        return 0;
    }
    set_map_size(width, height);
    return 1;
}

int read_map_era(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint8_t body[2];
    if (size != 2 || read_section_body(section, body) == 0) {
        return 0;
    }
    uint16_t era = read_le16(body);
    if (era > 4 && expansion_mode == 0) {
        return 0;
    }
    map_tileset_index = era & 7;
    return 1;
}

int read_map_owners(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint8_t body[kClassicPlayerSlots];
    if (size != kClassicPlayerSlots || read_section_body(section, body) == 0) {
        return 0;
    }
    for (int slot = 0; slot < kClassicPlayerSlots; ++slot) {
        setup_player_slots[slot].type = body[slot];
    }
    return 1;
}

int read_map_start_owners(const ScenarioSectionRef* section, uint32_t size, void* user) {
    std::vector<uint8_t> body;
    // A damaged list of units marks nothing here; the game's own read of the units judges it.
    if (size % kMapUnitRecordSize == 0 && copy_body(section, &body)) {
        for (size_t at = 0; at + kMapUnitRecordSize <= body.size(); at += kMapUnitRecordSize) {
            const int owner = body[at + 16];
            if (read_le16(&body[at + 8]) == kStartLocationUnitType && owner < 8) {
                map_start_owners = static_cast<uint8_t>(map_start_owners | 1u << owner);
            }
        }
    }
    return mark_start_location_owners(section, size, user);
}

int read_map_sides(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint8_t body[kClassicPlayerSlots];
    if (size != kClassicPlayerSlots || read_section_body(section, body) == 0) {
        return 0;
    }
    for (int slot = 0; slot < kClassicPlayerSlots; ++slot) {
        setup_player_slots[slot].race = body[slot];
    }
    return 1;
}

int read_map_scenario_properties(const ScenarioSectionRef* section, uint32_t size, void* user) {
    uint8_t body[4];
    if (size != 4 || user == nullptr || read_section_body(section, body) == 0) {
        return 0;
    }
    header_of(user)->name_string        = read_le16(body);
    header_of(user)->description_string = read_le16(body + 2);
    return 1;
}

int read_map_forces(const ScenarioSectionRef* section, uint32_t size, void* user) {
    uint8_t body[20] = {};
    if (size > sizeof(body) || user == nullptr || read_section_body(section, body) == 0) {
        return 0;
    }
    std::memcpy(header_of(user)->forces, body, sizeof(body));
    return 1;
}

int read_map_vcod(const ScenarioSectionRef* section, uint32_t size, void*) {
    uint32_t       length  = 0;
    const uint8_t* builtin = get_map_vcod_block(&length);
    // A block of another length, or one whose evaluation over the player set-up differs from the built-in
    // block's, fails the header: the built-in block's operations do not cancel out, so only a block that
    // computes the same over this map's set-up passes.
    std::vector<uint8_t> block;
    if (size != length || !copy_body(section, &block)) {
        return 0;
    }
    // The set-up table as "OWNR" and "SIDE" have just filled it: they come first in the header list.
    const auto* data  = reinterpret_cast<const uint8_t*>(setup_player_slots);
    uint32_t    bytes = sizeof(PlayerSlot) * kClassicPlayerSlots;
    map_vcod_agrees   = evaluate_vcod_block(block.data(), length, data, bytes) ==
                      evaluate_vcod_block(builtin, length, data, bytes);
    return map_vcod_agrees ? 1 : 0;
}

int read_map_strings(const ScenarioSectionRef* section, uint32_t size, void*) {
    std::vector<uint8_t> body;
    if (!copy_body(section, &body)) {
        return 0;
    }
    return store_map_strings(body.data(), size, kMapStringsClassic) ? 1 : 0;
}

int read_map_strings_extended(const ScenarioSectionRef* section, uint32_t size, void*) {
    if (size < 4) {
        return 1;
    }
    std::vector<uint8_t> body;
    if (!copy_body(section, &body)) {
        return 0;
    }
    return store_map_strings(body.data(), size, kMapStringsExtended) ? 1 : 0;
}
