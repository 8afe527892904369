// Serving memory reads and writes through the classic memory map: dwords under the mask state and the
// modifiers of the set-deaths action, byte writes into an item, and the deaths condition and action of
// memory-address games.
#include <array>
#include <cstring>

#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/world/map_state.h"
#include "platform/little_endian.h"
#include "port/eud/port_eud.h"
#include "port/svc/svc_modes.h"

namespace {

// Mask state shared by conditions and actions. eud_set_condition_mask and eud_set_action_mask set
// the pair, eud_read_deaths and eud_write_dword apply it, and eud_clear_mask must follow, or the
// next unrelated write through eud_write_dword would still be masked.
bool     mask_on = false;
uint32_t mask    = 0;

// One value per command-card set, 0 standing for none. eud_read_bytes lays a non-zero value over
// bytes 4 to 7 of the set's row, since the item itself never took it.
std::array<uint32_t, kEudCommandCardSets> remembered{};

// A 4-byte write at a position of the command-cards item: true when it is a set's buttons pointer that names
// no engine record (then it is remembered and nothing else is written); any other pointer clears it.
bool remember_card_write(uint32_t position, uint32_t value) {
    const uint32_t set = position / kEudCommandCardRow;
    if (position % kEudCommandCardRow != 4 || set >= kEudCommandCardSets) {
        return false;
    }
    if (!eud_classic_to_pointer(value).ok) {
        remembered[set] = value;
        return true;
    }
    remembered[set] = 0;
    return false;
}

constexpr uint32_t kRingSize = 256;
PortEudAccess      ring[kRingSize];
uint32_t           ring_count = 0;

void record(uint32_t address, uint32_t value, bool write) {
    ring[ring_count % kRingSize] =
        PortEudAccess{eud_running_node(), address, value, static_cast<uint8_t>(write)};
    ++ring_count;
}

// The bytes of an item from a position inside it; past its end they are 0.
void item_bytes(const PortEudItem& item, uint32_t position, uint8_t* out, uint32_t count) {
    std::memset(out, 0, count);
    if (position >= item.size) {
        return;
    }
    // Clamped to what the item still holds: at position 8 of a 10-byte item a count of 4 copies 2
    // bytes, and the memset above leaves the other two 0.
    const uint32_t n = count < item.size - position ? count : item.size - position;
    if (item.storage != nullptr) {
        std::memcpy(out, item.storage + position, n);
    } else if (item.backing) {
        item.backing->read(position, out, n);
    }
}

void note_empty_read(const PortEudItem& item, uint32_t address) {
    if (item.served_empty && eud_say_once((uint64_t{2} << 40) + item.address)) {
        eud_log("frame %u player %u read 0x%08X in %s, which Vantrell serves empty", frame_counter,
                static_cast<uint32_t>(trigger_current_player()), address, item.name.c_str());
    }
}

// The field holds S in its low byte and C in the high one, 0x4353; with any other value the whole
// dword is in play.
bool mask_letters(uint16_t field) {
    return field == ('S' | ('C' << 8));
}

}  // namespace

// False means that no item covers the address. A read that starts in an item but runs past its end
// still succeeds, with zeros there, and does not go on into a neighbouring item.
bool eud_read_bytes(uint32_t address, uint8_t* out, uint32_t count) {
    const PortEudItem* item = eud_find_item(address);
    if (item == nullptr) {
        std::memset(out, 0, count);
        return false;
    }
    note_empty_read(*item, address);
    const uint32_t position = address - item->address;
    item_bytes(*item, position, out, count);
    if (item->command_cards) {
        // A set's remembered buttons pointer reads as the map wrote it.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = position + i;
            if (at % kEudCommandCardRow >= 4 && at % kEudCommandCardRow < 8 && at < item->size) {
                const uint32_t p = eud_remembered_buttons(at / kEudCommandCardRow);
                if (p != 0) {
                    out[i] = static_cast<uint8_t>(p >> (8 * (at % kEudCommandCardRow - 4)));
                }
            }
        }
    }
    return true;
}

PortEudRead eud_read_dword(uint32_t address) {
    uint8_t b[4];
    if (!eud_read_bytes(address, b, 4)) {
        return {false, 0};
    }
    return {true, plat::read_le32(b)};
}

// Joins an unaligned dword from the two aligned ones around it: at k = 1 it takes low >> 8 and
// high << 24. The k == 0 case is kept apart because a shift by 32 is undefined.
PortEudRead eud_read_dword_joined(uint32_t address) {
    const uint32_t    k    = address % 4;
    const PortEudRead low  = eud_read_dword(address - k);
    const PortEudRead high = k != 0 ? eud_read_dword(address - k + 4) : PortEudRead{true, 0};
    if (!low.served || !high.served) {
        return {false, 0};
    }
    return {true, k == 0 ? low.value : (low.value >> (8 * k)) | (high.value << (32 - 8 * k))};
}

// The item is looked up from address alone and offset is added afterwards. True means the write
// was dealt with, not that bytes changed: read-only items and positions past the end swallow it.
bool eud_write_bytes(uint32_t address, const uint8_t* bytes, uint32_t offset, uint32_t count) {
    const PortEudItem* item = eud_find_item(address);
    if (item == nullptr) {
        return false;
    }
    if (item->read_only) {
        return true;
    }
    const uint64_t position = static_cast<uint64_t>(address - item->address) + offset;
    if (position >= item->size) {
        return true;
    }
    const uint32_t at = static_cast<uint32_t>(position);
    const uint32_t n  = count < item->size - at ? count : item->size - at;
    // Tested before storage and backing, so a pointer that names no engine record does not reach
    // them. An unaligned write from eud_write_dword comes in pieces under 4 bytes and passes this
    // by.
    if (item->command_cards && n == 4 && remember_card_write(at, plat::read_le32(bytes))) {
        return true;
    }
    if (item->storage != nullptr) {
        std::memcpy(item->storage + at, bytes, n);
        // The tile flags are served in place: the state hash reads again only the tiles marked written.
        if (item->storage == reinterpret_cast<const uint8_t*>(map_tile_flags.data()) && n != 0) {
            // Tiles are 4 bytes each and the last argument comes to one past the last touched: 4
            // bytes at position 6 give 1 and 3, for tiles 1 and 2.
            note_map_tiles_written(kMapGridFlags, at / 4, (at + n + 3) / 4);
        }
        return true;
    }
    if (item->backing) {
        return item->backing->write(at, bytes, n);
    }
    return true;
}

bool eud_write_dword(uint32_t address, uint32_t value, int modifier) {
    const uint32_t k       = address % 4;
    const uint32_t aligned = address - k;
    uint32_t       old     = 0;
    if (modifier != 0 || mask_on) {
        const PortEudRead low = eud_read_dword(aligned);
        if (!low.served) {
            eud_not_served(address, true);
            return false;
        }
        old = low.value;
        if (k != 0) {
            const PortEudRead high = eud_read_dword(aligned + 4);
            if (!high.served) {
                eud_not_served(address, true);
                return false;
            }
            old = (low.value >> (8 * k)) | (high.value << (32 - 8 * k));
        }
    }
    const uint32_t m = mask_on ? mask : 0xFFFFFFFFu;
    uint32_t       v = value & m;
    // The arithmetic works on the masked bits alone. With mask 0xFF00, old 0x1234 and value
    // 0x0500, adding gives 0x1700 and the merge below 0x1734. A carry out of the mask is dropped,
    // and a subtraction stops at 0.
    if (modifier == 1) {
        v = v + (old & m);
    } else if (modifier == -1) {
        v = v < (old & m) ? (old & m) - v : 0;
    }
    const uint32_t     new_value = (v & m) | (old & ~m);
    const PortEudItem* head      = eud_find_item(address);
    // A write to the very first address of a pool's item is offered to eud_pool_take_write; when
    // that accepts it, nothing more is written here, but the access is still recorded.
    if (head != nullptr && head->pool >= 0 && address == head->address &&
        eud_pool_take_write(head->pool, head->pool_head, new_value)) {
        record(address, new_value, true);
        return true;
    }
    uint8_t b[4];
    plat::write_le32(b, new_value);
    bool ok = false;
    if (k == 0) {
        ok = eud_write_bytes(address, b, 0, 4);
    } else if (eud_find_item(aligned) != nullptr && eud_find_item(aligned + 4) != nullptr) {
        // Both dwords first: an unaligned write that cannot be served whole changes nothing.
        ok = eud_write_bytes(aligned, b, k, 4 - k) && eud_write_bytes(aligned + 4, b + (4 - k), 0, k);
    }
    if (!ok) {
        eud_not_served(address, true);
        return false;
    }
    record(address, new_value, true);
    return true;
}

// members needs room for kMaxGroupMembers. A number that is no group passes through unchanged
// however large, which lets a deaths trigger name addresses beyond the table.
int eud_expand_player(uint32_t player, uint32_t* members) {
    if (is_player_group(player)) {
        return expand_player_group(player, members);
    }
    members[0] = player;
    return 1;
}

// Null for a unit without a counter of its own or a player out of range, so callers must rule
// these out or test the result. 229 is absent because eud_read_deaths forms it as the sum of 230
// and 231.
uint32_t* eud_category_deaths_slot(uint32_t player, uint32_t unit) {
    int row = -1;
    switch (unit) {
        case 230:
            row = kScoreUnitsLost;
            break;
        case 231:
            row = kScoreBuildingsLost;
            break;
        case 232:
            row = kScoreFactoriesLost;
            break;
        default:
            return nullptr;
    }
    if (player >= static_cast<uint32_t>(extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots)) {
        return nullptr;
    }
    return player_stat_entry(score_row_ref(row), static_cast<int>(player));
}

uint32_t eud_read_deaths(uint32_t player, uint32_t unit) {
    // These units read the score counters instead of memory, so neither the mask nor the ring
    // applies. The player check must come before the slots are dereferenced.
    if (unit >= 229 && unit <= 232) {
        if (player >= kClassicPlayerSlots) {
            return 0;
        }
        if (unit == 229) {
            return *eud_category_deaths_slot(player, 231) + *eud_category_deaths_slot(player, 230);
        }
        return *eud_category_deaths_slot(player, unit);
    }
    // Each unit takes 48 bytes and each player 4: unit 1 with player 2 gives base + 56, and so
    // does unit 0 with player 14. Unsigned wrap-around lets the pair reach addresses below the
    // base too.
    const uint32_t    address = kEudDeathsBase + unit * 48 + player * 4;
    const PortEudRead read    = eud_read_dword(address);
    if (!read.served) {
        eud_not_served(address, false);
        return 0;
    }
    const uint32_t result = mask_on ? read.value & mask : read.value;
    record(address, result, false);
    return result;
}

void eud_write_deaths(uint32_t player, uint32_t unit, uint32_t value, int modifier) {
    if (unit == 229) {
        return;
    }
    if (unit >= 230 && unit <= 232) {
        if (player >= static_cast<uint32_t>(trigger_player_count()) || player == kPlayerNeutral) {
            return;
        }
        uint32_t* counter = eud_category_deaths_slot(player, unit);
        if (counter == nullptr) {
            return;
        }
        if (modifier == 0) {
            *counter = value;
        } else if (modifier == 1) {
            *counter += value;
        } else {
            *counter = value < *counter ? *counter - value : 0;
        }
        return;
    }
    eud_write_dword(kEudDeathsBase + unit * 48 + player * 4, value, modifier);
}

uint32_t eud_condition_deaths(const TriggerCondition* condition) {
    // The mask has to be in force before the first read and cleared after the last. Each member's
    // value is masked on its own, then added in 32 bits.
    eud_set_condition_mask(condition);
    uint32_t  members[kMaxGroupMembers];
    const int count = eud_expand_player(condition->player, members);
    uint32_t  n     = 0;
    for (int i = 0; i < count; ++i) {
        n += eud_read_deaths(members[i], condition->unit);
    }
    eud_clear_mask();
    return n;
}

void eud_set_deaths(const TriggerAction* action, int modifier) {
    uint32_t  members[kMaxGroupMembers];
    const int n = eud_expand_player(action->player, members);
    eud_set_action_mask(action);
    // The stop is tested before each member, so once the triggers are stopped the rest of the
    // group is not written; the mask is cleared either way.
    for (int i = 0; i < n && !eud_triggers_stopped(); ++i) {
        eud_write_deaths(members[i], action->unit, action->number, modifier);
    }
    eud_clear_mask();
}

void eud_set_condition_mask(const TriggerCondition* condition) {
    mask_on = mask_letters(condition->mask);
    mask    = mask_on ? condition->location : 0;
}

void eud_set_action_mask(const TriggerAction* action) {
    mask_on = mask_letters(action->mask);
    mask    = mask_on ? action->location : 0;
}

void eud_clear_mask() {
    mask_on = false;
    mask    = 0;
}

uint32_t eud_remembered_buttons(uint32_t set) {
    return set < kEudCommandCardSets ? remembered[set] : 0;
}

void eud_forget_remembered_buttons() {
    remembered.fill(0);
}

uint32_t eud_access_count() {
    return ring_count;
}

// index is the running number of an access, as eud_access_count counts them; the ring holds 256,
// so older entries have been overwritten by newer ones.
PortEudAccess eud_access_at(uint32_t index) {
    return ring[index % kRingSize];
}

void eud_reset_accesses() {
    ring_count = 0;
    std::memset(ring, 0, sizeof ring);
}
