/*
 * Answers the game's questions about units and advisor lines where a mod race or a new unit type
 * may change the result. Most functions take the classic value and return it unchanged when no
 * rule applies, so callers need no test of their own. Type numbers are range-checked before they
 * index units_dat, and new types are mapped to their classic type where a table covers only those.
 */
#include "units/mods/RaceRules.h"

#include "base/local_player.h"
#include "port/base/port_rules.h"
#include "port/data/port_modlookups.h"
#include "port/data/port_modraces.h"
#include "sprites/CImage.h"
#include "sprites/iscript.h"
#include "units/core/CUnitQueries.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kClassicPlayers  = 12;
constexpr int kFirstAddonHost  = 106;
constexpr int kLastAddonHost   = 201;
constexpr int kOrderWarpIn     = 48;
constexpr int kSupplyByBase[3] = {42, 109, 156};

// A new type must lie below both the loaded count and the table room.
bool is_new_type(int type) {
    return type >= kFirstModUnitType && type < unit_type_count() && type < kUnitTypeRoom;
}

bool is_valid_type(int type) {
    return (type >= 0 && type < kClassicUnitTypes) || is_new_type(type);
}

// The rules of the mod race a classic slot plays; null for none or a slot past 11.
const PortRaceRules* slot_rules(int slot) {
    return slot >= 0 && slot < kClassicPlayers ? mod_race_rules(player_mod_race(slot)) : nullptr;
}

const PortRaceRules* local_rules() {
    return mod_rules_on != 0 ? slot_rules(local_player_slot) : nullptr;
}

}  // namespace

// Packs the width into the low and the height into the high 16 bits: 96 by 64 gives 0x00400060.
// Types outside the host range give 0, which addon_offset unpacks as a zero offset.
uint32_t addon_position(int type) {
    if (is_new_type(type)) {
        type = mod_unit_classic_type(type);
    }
    if (type < kFirstAddonHost || type > kLastAddonHost) {
        return 0;
    }
    const UnitPlacementBox& box = units_dat.addon_position[type];
    return static_cast<uint32_t>(box.width) | static_cast<uint32_t>(box.height) << 16;
}

UnitPlacementBox addon_offset(int type) {
    const uint32_t packed = addon_position(type);
    return UnitPlacementBox{static_cast<uint16_t>(packed & 0xFFFF), static_cast<uint16_t>(packed >> 16)};
}

int mod_advisor_sound(int sound) {
    const PortRaceRules* rules = local_rules();
    if (rules == nullptr) {
        return sound;
    }
    // A line owns three consecutive sounds. The race's own sound for the line comes first, then
    // the advisor it borrows: with base 100 and advisor 1, sound 102 becomes 101. With neither,
    // the sound stays.
    for (size_t line = 0; line < kAdvisorLines.size(); ++line) {
        const int base = kAdvisorLines[line].sound_base;
        if (sound < base || sound > base + 2) {
            continue;
        }
        if (rules->lines[line] != 0) {
            return rules->lines[line];
        }
        return rules->advisor >= 0 ? base + rules->advisor : sound;
    }
    return sound;
}

int mod_advisor_text(int text) {
    const PortRaceRules* rules = local_rules();
    if (rules == nullptr || rules->advisor < 0) {
        return text;
    }
    for (const AdvisorLine& line : kAdvisorLines) {
        // A negative text_base marks a line without text.
        if (line.text_base >= 0 && text >= line.text_base && text <= line.text_base + 2) {
            return line.text_base + rules->advisor;
        }
    }
    return text;
}

// Returns what to build first: the race's power source if the wanted type needs power and the
// player has none, otherwise the type itself.
int ai_power_source_first(int player, int type) {
    if (mod_rules_on == 0 || player < 0 || player >= kClassicPlayers || !is_valid_type(type) ||
        !(units_dat.flags[type] & kTypeRequiresPsi)) {
        return type;
    }
    const int base = mod_race_base(player_mod_race(player));
    // Also keeps a negative base from indexing kSupplyByBase.
    if (base < 0 || base == 2) {
        return type;
    }
    for (const CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        // A dying source does not count; one in any other state does.
        if (!unit_is_dying(u) && is_power_source(u->unit_type)) {
            return type;
        }
    }
    const int candidate = race_unit_for_classic(player, kSupplyByBase[base], unit_type_count());
    // The race's counterpart is used only if it really gives power; otherwise the request stands.
    return candidate == kPowerSourceType || is_power_source(candidate) ? candidate : type;
}

bool unit_is_warping_in(const CUnit* unit) {
    return unit != nullptr && unit->order_id == kOrderWarpIn;
}

bool is_mod_gas_building(int type) {
    return is_new_type(type) && mod_gas_building_type(type) != type;
}

bool mod_image_lacks_animation(const CImage* image, int animation) {
    // An offset of 0 means that the script has no such animation.
    return mod_rules_on != 0 && image != nullptr &&
           iscript_animation_offset(image->script.header, animation) == 0;
}

// A unit of a new type keeps that type when the caller asks for the classic type it stands on.
int landing_unit_type(const CUnit* unit, int type) {
    if (unit != nullptr && is_new_type(unit->unit_type) && mod_unit_classic_type(unit->unit_type) == type) {
        return unit->unit_type;
    }
    return type;
}

bool mod_type_requires_power(int type) {
    return mod_rules_on != 0 && is_valid_type(type) && (units_dat.flags[type] & kTypeRequiresPsi);
}

// Race 2 takes power whether or not mod rules are on; other races only through the type's flag
// with the rules on.
bool building_takes_power(const CUnit* unit) {
    return unit != nullptr && (unit_race(unit) == 2 || mod_type_requires_power(unit->unit_type));
}
