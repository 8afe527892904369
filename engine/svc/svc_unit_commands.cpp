/*
 * Turns local input into command bytes and passes them to the installed stream's queue_command.
 * Builders pick 16-bit or 32-bit unit ids by the unit table's id shift, append fields low byte
 * first and end in queue. Selection changes and hotkey recalls also rewrite one shared list, sent,
 * against which the next selection change is compared to find what to send. A stream must be
 * installed first; without one, commands are reported and dropped.
 */
#include "svc/svc_unit_commands.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "svc/svc_missing.h"
#include "svc/svc_net.h"
#include "units/CUnit.h"
#include "units/CUnitSelect.h"
#include "units/unit_links.h"

namespace {

const UnitCommandStream* stream = nullptr;
// Packed from the front, with null marking the end; the extra entry leaves room for that null when
// the list is full. The pointers are borrowed, so a unit has to be taken out before its record is
// reused.
CUnit*                   sent[kSelectionRoom + 1];
int                      last_hotkey_group = 255;
uint64_t                 last_recall_time  = 0;
uint64_t (*recall_clock)()                 = &plat::tick_count_ms;

// A second press of the same recall key within this time centres the view: the classic double tap.
inline constexpr uint64_t kDoubleRecallMs = 500;

void queue(const std::vector<uint8_t>& bytes) {
    if (stream == nullptr || stream->queue_command == nullptr) {
        svc_not_built("queue_command");
        return;
    }
    stream->queue_command(bytes.data(), bytes.size());
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A shift of 0 counts as classic too, so ids then go out as 16 bits.
bool classic_ids() {
    return unit_table.id_shift == static_cast<int32_t>(kClassicUnitIdShift) || unit_table.id_shift == 0;
}

// Each coordinate keeps its low 16 bits only, so -1 goes out as 0xFFFF.
void put_position(std::vector<uint8_t>& b, int32_t x, int32_t y) {
    put16(b, static_cast<uint32_t>(x) & 0xFFFF);
    put16(b, static_cast<uint32_t>(y) & 0xFFFF);
}

// Stops at the first null, so a hole in the list would hide every unit behind it.
int sent_count() {
    int n = 0;
    while (n < selection_maximum() && sent[n] != nullptr) {
        ++n;
    }
    return n;
}

bool in_list(CUnit* const* list, int count, const CUnit* unit) {
    for (int i = 0; i < count; ++i) {
        if (list[i] == unit) {
            return true;
        }
    }
    return false;
}

// Kinds are 9 for the whole list, 10 for added and 11 for removed units. Selections of at most 12
// use one command, whose opcode is the kind itself, or the kind with 0x80 set for long ids (10
// becomes 0x8A).
void send_unit_list(const std::vector<UnitId>& ids, int kind) {
    if (selection_maximum() > 12) {
        size_t at    = 0;
        bool   first = true;
        // Splits the list into chunks of 60, with 0x40 marking a continuation and 0x80 more to
        // come: 130 ids go out as 60 with 0x80, 60 with 0xC0 and 10 with 0x40. The test sits at
        // the end so that an empty list still sends one command.
        do {
            const size_t         n = std::min<size_t>(60, ids.size() - at);
            std::vector<uint8_t> b{0x8C, static_cast<uint8_t>(n)};
            uint8_t              flags = static_cast<uint8_t>(kind);
            flags |= first ? 0 : 0x40;
            flags |= at + n < ids.size() ? 0x80 : 0;
            b.push_back(flags);
            for (size_t i = 0; i < n; ++i) {
                put32(b, ids[at + i]);
            }
            queue(b);
            at += n;
            first = false;
        } while (at < ids.size());
        return;
    }
    std::vector<uint8_t> b{static_cast<uint8_t>(classic_ids() ? kind : kind | 0x80),
                           static_cast<uint8_t>(ids.size())};
    for (UnitId id : ids) {
        classic_ids() ? put16(b, id & 0xFFFF) : put32(b, id);
    }
    queue(b);
}

}  // namespace

void set_unit_command_stream(const UnitCommandStream* s) {
    stream = s;
}

uint32_t command_turn_counter() {
    if (stream == nullptr || stream->turn_counter == nullptr) {
        svc_not_built("command_turn_counter");
        return 0;
    }
    return stream->turn_counter();
}

void send_cmd_right_click(int32_t x, int32_t y, const CUnit* target, int unit_type, bool queued) {
    const UnitId         id = target != nullptr ? unit_to_id(target) : 0;
    std::vector<uint8_t> b{static_cast<uint8_t>(classic_ids() ? 0x14 : 0x94)};
    put_position(b, x, y);
    classic_ids() ? put16(b, id & 0xFFFF) : put32(b, id);
    put16(b, static_cast<uint32_t>(unit_type));
    b.push_back(queued ? 1 : 0);
    queue(b);
}

void send_cmd_targeted_order(int32_t x, int32_t y, const CUnit* target, int unit_type, int order,
                             bool queued) {
    const UnitId         id     = target != nullptr ? unit_to_id(target) : 0;
    // An order above 255 needs two bytes, and its opcode 0x96 takes a 32-bit id even under the
    // classic shift. Order 300 is therefore written as 0x2C, 0x01.
    const uint8_t        opcode = order > 255 ? 0x96 : classic_ids() ? 0x15 : 0x95;
    std::vector<uint8_t> b{opcode};
    put_position(b, x, y);
    opcode == 0x15 ? put16(b, id & 0xFFFF) : put32(b, id);
    put16(b, static_cast<uint32_t>(unit_type));
    opcode == 0x96 ? put16(b, static_cast<uint32_t>(order)) : b.push_back(static_cast<uint8_t>(order));
    b.push_back(queued ? 1 : 0);
    queue(b);
}

void set_hotkey_recall_clock(uint64_t (*clock)()) {
    recall_clock = clock != nullptr ? clock : &plat::tick_count_ms;
}

void send_cmd_hotkey(int action, int group, CUnit* const* units, int count) {
    queue({0x13, static_cast<uint8_t>(action), static_cast<uint8_t>(group)});
    // Assigning or adding leaves the sent list alone but breaks a double press in progress.
    if (action != 1) {
        reset_last_hotkey_command();
        return;
    }
    count = std::clamp(count, 0, selection_maximum());
    for (int i = 0; i <= kSelectionRoom; ++i) {
        sent[i] = i < count ? units[i] : nullptr;
    }
    const uint64_t now = recall_clock();
    if (group == last_hotkey_group && now - last_recall_time < kDoubleRecallMs) {
        center_view_on_group(group);
        // Forgetting the group makes a third quick press count as a first one, so it does not
        // centre again.
        reset_last_hotkey_command();
        return;
    }
    last_hotkey_group = group;
    last_recall_time  = now;
}

// Both differences are taken before sent is overwritten, since they need the old list. The reset
// at the top means that a selection made between two recalls stops them from counting as a double
// press.
void send_selection_change(int count, CUnit* const* units) {
    reset_last_hotkey_command();
    const int           old = sent_count();
    std::vector<UnitId> added;
    std::vector<UnitId> removed;
    for (int i = 0; i < count; ++i) {
        if (!in_list(sent, old, units[i]) && unit_seen_by_local_viewer(units[i])) {
            added.push_back(unit_to_id(units[i]));
        }
    }
    for (int i = 0; i < old; ++i) {
        if (!in_list(units, count, sent[i])) {
            removed.push_back(unit_to_id(sent[i]));
        }
    }
    for (int i = 0; i <= kSelectionRoom; ++i) {
        sent[i] = i < count ? units[i] : nullptr;
    }
    // The differences go out only when they name fewer units than the new selection. From A, B, C
    // to A, B, D that is 2 against 3, so C is removed, then D added; from A to B it is 2 against
    // 1, so the whole list goes. An empty selection always takes the whole-list path, as no sum is
    // below 0.
    if (static_cast<int>(removed.size() + added.size()) < count) {
        if (!removed.empty()) {
            send_unit_list(removed, 11);
        }
        if (!added.empty()) {
            send_unit_list(added, 10);
        }
        return;
    }
    std::vector<UnitId> all;
    for (int i = count - 1; i >= 0; --i) {
        all.push_back(unit_to_id(units[i]));
    }
    send_unit_list(all, 9);
}

int sent_selection_owner() {
    return sent[0] != nullptr ? sent[0]->owner : 255;
}

void remove_from_sent_selection(const CUnit* unit) {
    const int n = sent_count();
    for (int i = 0; i < n; ++i) {
        if (sent[i] == unit) {
            // The last unit fills the hole to keep the list packed, so the order may change:
            // removing A from A, B, C leaves C, B.
            sent[i]     = sent[n - 1];
            sent[n - 1] = nullptr;
            return;
        }
    }
}

void clear_sent_selection() {
    for (CUnit*& u : sent) {
        u = nullptr;
    }
}

int sent_selection_count() {
    return sent_count();
}

CUnit* sent_selection_unit(int i) {
    return i >= 0 && i < sent_count() ? sent[i] : nullptr;
}

// 255 stands for no group; the old recall time can stay, because it counts only when the group
// matches.
void reset_last_hotkey_command() {
    last_hotkey_group = 255;
}

int last_hotkey_command_group() {
    return last_hotkey_group;
}
