// The map's triggers and its mission briefing: "TRIG" with the masks of "VQTE", and "MBRF"
// (port_vqm_convert.h).
#include <cstring>

#include "port/data/port_vqm_convert.h"

namespace {

// The parts of a record follow one another: 16 conditions of 20 bytes end at 320, where the
// actions start, and 64 actions of 32 bytes end at 2368, where the 4 flag bytes sit. The 28 player
// bytes run from 2372 up to 2400. A changed count or size moves everything behind it.
constexpr size_t  kConditions      = 16;
constexpr size_t  kActions         = 64;
constexpr size_t  kConditionBytes  = 20;
constexpr size_t  kActionsAt       = kConditions * kConditionBytes;
constexpr size_t  kFlagsAt         = 2368;
constexpr size_t  kPlayersAt       = 2372;
constexpr size_t  kPlayerBytes     = 28;
// The last of the 28 player bytes holds the current action rather than a player's mark.
constexpr int64_t kCurrentAction   = 27;
constexpr int64_t kGiveUnitsAction = 48;
constexpr int64_t kHighestMaskSlot = 63;

// An absent or non-numeric field reads as 0. A negative number keeps its two's complement bits, so
// -1 put into 4 bytes becomes FF FF FF FF.
uint64_t number_of(const PortJson& entry, std::string_view key) {
    return static_cast<uint64_t>(vqm_read_int(json_member(entry, key), 0));
}

// A player field of a condition or action: none (absent, or the number 0) is 0.
uint32_t trigger_player(PortVqmConverter& context, const PortJson& value, bool classic) {
    // Only an absent value and the number 0 stop here; a null still goes on to the resolver.
    if (value.kind == kJsonAbsent || (value.kind == kJsonNumber && value.number == 0)) {
        return 0;
    }
    return static_cast<uint32_t>(classic ? vqm_resolve_player(context, value)
                                         : vqm_resolve_trigger_player(context, value));
}

// Writes the low bytes first and drops the rest without an error: 300 put into one byte leaves 44.
// The caller must have width bytes at the pointer.
void put(uint8_t* at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Fills all 20 bytes of a condition, the 2-byte mask at 18 being the last, so no byte depends on
// what the record held before.
void write_condition(PortVqmConverter& context, const PortJson& condition, uint8_t* at) {
    put(at + 0, number_of(condition, "location"), 4);
    put(at + 4, trigger_player(context, json_member(condition, "player"), false), 4);
    put(at + 8, number_of(condition, "amount"), 4);
    put(at + 12,
        static_cast<uint32_t>(
            vqm_resolve_id(context, kVqmUnitNames, json_member(condition, "unit"), "unit", 0)),
        2);
    put(at + 14,
        static_cast<uint32_t>(vqm_resolve_id(context, kVqmComparisonNames,
                                             json_member(condition, "comparison"), "comparison", 0)),
        1);
    put(at + 15,
        static_cast<uint32_t>(
            vqm_resolve_id(context, kVqmConditionNames, json_member(condition, "type"), "condition", 0)),
        1);
    put(at + 16, number_of(condition, "resource"), 1);
    put(at + 17, number_of(condition, "flags"), 1);
    put(at + 18, number_of(condition, "mask"), 2);
}

// A whole number of the extended slots a trigger may run for: above 11, below the slot count and 64.
bool mask_slot(const PortVqmConverter& context, double number) {
    // The two upper bounds are tested before the cast, which is undefined for a double outside the
    // 64-bit range. 12.5 casts to 12, differs from it and is refused. The lower bound is the
    // caller's test.
    return number < context.slot_count && number <= kHighestMaskSlot &&
           number == static_cast<double>(static_cast<int64_t>(number));
}

}  // namespace

// Builds one 32-byte action for either kind of section. The type is resolved first because it
// decides how the number field is read.
std::array<uint8_t, 32> vqm_trigger_action(PortVqmConverter& context, const PortJson& entry, bool briefing) {
    std::array<uint8_t, 32> action{};
    const int32_t           type =
        briefing ? vqm_resolve_id(context, kVqmBriefingActionNames, json_member(entry, "type"),
                                            "briefing action", 0)
                           : vqm_resolve_id(context, kVqmActionNames, json_member(entry, "type"), "action", 0);
    uint8_t* at = action.data();
    put(at + 0, number_of(entry, "location"), 4);
    // The text is numbered before the wav. String numbers are given in order of first use, so
    // swapping these two lines would renumber the map's strings.
    put(at + 4, vqm_text_id(context, json_member(entry, "text")), 4);
    put(at + 8, vqm_text_id(context, json_member(entry, "wav")), 4);
    put(at + 12, number_of(entry, "time"), 4);
    put(at + 16, trigger_player(context, json_member(entry, "player"), briefing), 4);
    // For this one action the number field names a player and goes through the player resolver. A
    // briefing action has its own type table, so the same type number there keeps a plain number.
    const bool gives_units = !briefing && type == kGiveUnitsAction;
    put(at + 20,
        gives_units ? trigger_player(context, json_member(entry, "number"), false)
                    : number_of(entry, "number"),
        4);
    put(at + 24,
        static_cast<uint32_t>(vqm_resolve_id(context, kVqmUnitNames, json_member(entry, "unit"), "unit", 0)),
        2);
    put(at + 26, static_cast<uint32_t>(type), 1);
    put(at + 27, number_of(entry, "modifier"), 1);
    put(at + 28, number_of(entry, "flags"), 1);
    put(at + 29, number_of(entry, "pad"), 1);
    put(at + 30, number_of(entry, "mask"), 2);
    return action;
}

std::vector<uint8_t> vqm_trigger_section(PortVqmConverter& context, const PortJson& list, bool briefing) {
    std::vector<uint8_t> body;
    const size_t         count = vqm_list_size(list);
    // Room is claimed before the body is allocated, so an oversized list ends with an empty
    // section and the error set, not with a huge allocation.
    if (!vqm_take_room(context, count, kVqmTriggerBytes)) {
        return body;
    }
    // Zero filling matters: unused condition and action slots and unset player bytes are not
    // written later.
    body.resize(count * kVqmTriggerBytes, 0);
    for (size_t i = 0; i < count; ++i) {
        const PortJson& entry      = list.elements[i];
        uint8_t*        record     = body.data() + i * kVqmTriggerBytes;
        const PortJson& conditions = json_member(entry, "conditions");
        const PortJson& actions    = json_member(entry, "actions");
        // The error does not stop the loop. The bounds in the two loops below keep the writes
        // inside the record; a 17th condition would otherwise land at 320, on the first action.
        if (vqm_list_size(conditions) > kConditions || vqm_list_size(actions) > kActions) {
            vqm_set_error(context, "a trigger holds 16 conditions and 64 actions");
        }
        for (size_t c = 0; c < kConditions && c < vqm_list_size(conditions); ++c) {
            write_condition(context, conditions.elements[c], record + c * kConditionBytes);
        }
        for (size_t a = 0; a < kActions && a < vqm_list_size(actions); ++a) {
            const std::array<uint8_t, 32> action = vqm_trigger_action(context, actions.elements[a], briefing);
            std::memcpy(record + kActionsAt + a * action.size(), action.data(), action.size());
        }
        put(record + kFlagsAt, number_of(entry, "flags"), 4);

        uint8_t*        players = record + kPlayersAt;
        uint64_t        mask    = 0;
        const PortJson& runs    = json_member(entry, "players");
        for (size_t p = 0; p < vqm_list_size(runs); ++p) {
            const PortJson& player = runs.elements[p];
            // With extended players, numbers above 11 go into the 64-bit mask instead of the
            // player bytes. Slot 13 sets bit 13, 0x2000, and the continue keeps it away from the
            // resolver.
            if (!briefing && context.extended_players && player.kind == kJsonNumber && player.number > 11) {
                if (mask_slot(context, player.number)) {
                    mask |= uint64_t{1} << static_cast<int>(player.number);
                } else {
                    vqm_set_error(context, "a trigger runs for a slot the map does not have, or one past 63");
                }
                continue;
            }
            const int32_t number = vqm_resolve_player(context, player);
            // A resolved number outside 0 to 27 is dropped without an error, which also keeps the
            // write inside the player bytes.
            if (number >= 0 && number < static_cast<int32_t>(kPlayerBytes)) {
                players[number] = 1;
            }
        }
        if (!briefing) {
            // One mask is stored for each trigger, even when it is 0, so that the masks stay in
            // step with the records by index.
            context.trigger_masks.push_back(mask);
        }
        // Explicit bytes come after the player list and override it: a list that sets player 3
        // followed by {"3": 0} leaves that byte 0. A value that is neither number nor boolean also
        // writes 0.
        const PortJson& bytes = json_member(entry, "player_bytes");
        if (bytes.kind == kJsonObject) {
            for (const PortJsonMember& member : bytes.members) {
                const int64_t index = vqm_read_decimal(member.name);
                if (index >= 0 && index < static_cast<int64_t>(kPlayerBytes)) {
                    players[index] = member.value.kind == kJsonNumber || member.value.kind == kJsonBool
                                         ? static_cast<uint8_t>(vqm_read_int(member.value, 0))
                                         : 0;
                }
            }
        }
        // Written last, so it replaces whatever the list or the explicit bytes put at 27; without
        // the field the byte becomes 0.
        players[kCurrentAction] = static_cast<uint8_t>(number_of(entry, "current_action"));
    }
    return body;
}
