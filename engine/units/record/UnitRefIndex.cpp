/*
 * Keeps, for each record of the unit table, a list of the records that may name it, so that a
 * departing unit's holders are found without walking the whole table. Reference writes and record
 * copies append to these lists, and the list hooks track which records are on the visible or
 * hidden list. A list may hold stale or repeated entries but must not lack a real holder, so
 * removal is left to compaction and to forget_unit_through_index. That function builds the index
 * on demand; until then the hooks do nothing.
 */
#include "units/record/UnitRefIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "motion/COrder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/record/record_events.h"

// Turning this off makes forget_unit_through_index return false at once, but an index already
// built goes on being updated.
bool unit_reference_index_enabled = true;

namespace {

enum : uint8_t { kInNoWalkedList = 0, kInVisibleList = 1, kInHiddenList = 2 };

// Until a holder's list of a record grows past this, it is not worth checking its entries.
constexpr uint32_t kLeastCompactionSize = 16;

struct RefIndex {
    bool                               built = false;
    std::vector<std::vector<uint32_t>> holders;  // by record: the records that may name it
    // By record: the list length past which add_holder compacts.
    std::vector<uint32_t>              compact_at;
    // By record: which walked list it is on, kept here so that walked() need not search the lists.
    std::vector<uint8_t>               list_of;
    std::vector<uint32_t>              seen;  // by record: the pass that last met it
    uint32_t                           pass = 0;
    // Scratch for forget_unit_through_index, held here so its storage is reused between calls.
    std::vector<CUnit*>                walked;
    std::vector<uint32_t>              kept;
};

RefIndex refs;

// The record index of a pointer into the table, 0 for anything else.
uint32_t record_of(const void* p) {
    if (unit_table.records == nullptr || p == nullptr) {
        return 0;
    }
    const auto* base = reinterpret_cast<const uint8_t*>(unit_table.records);
    const auto* at   = static_cast<const uint8_t*>(p);
    // Record 0 is excluded, which frees index 0 to mean "no record". A pointer inside a record
    // rounds down to that record, which is how a field's address gives its holder.
    if (at < base + sizeof(CUnit) || at >= base + sizeof(CUnit) * static_cast<size_t>(unit_table.room)) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<size_t>(at - base) / sizeof(CUnit));
}

uint32_t next_pass() {
    // When the counter wraps to 0, old stamps could equal a coming pass number and hide unseen
    // entries, so the stamps are cleared and counting restarts at 1.
    if (++refs.pass == 0) {
        std::fill(refs.seen.begin(), refs.seen.end(), 0);
        refs.pass = 1;
    }
    return refs.pass;
}

// Whether the holder may name the unit: any of its reference fields, any word of its variant blocks (the
// fields there depend on its type, and a superset costs nothing), or a queued order.
bool may_name(const CUnit* h, const CUnit* u) {
    if (h->move_target_unit == u || h->order_target_unit == u || h->auto_target == u ||
        h->connected_unit == u || h->current_build_unit == u || h->dot_source_unit == u) {
        return true;
    }
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(u));
    for (uint64_t w : h->variant1.words) {
        if (w == value) {
            return true;
        }
    }
    for (uint64_t w : h->variant2.words) {
        if (w == value) {
            return true;
        }
    }
    for (uint64_t w : h->variant3.words) {
        if (w == value) {
            return true;
        }
    }
    for (const COrder* e = h->order_queue_head; e != nullptr; e = e->next) {
        if (e->target_unit == u) {
            return true;
        }
    }
    return false;
}

bool queue_names(const CUnit* h, const CUnit* u) {
    for (const COrder* e = h->order_queue_head; e != nullptr; e = e->next) {
        if (e->target_unit == u) {
            return true;
        }
    }
    return false;
}

// Drops the entries of a record that no longer name it and the repeats.
void compact(uint32_t target) {
    std::vector<uint32_t>& list = refs.holders[target];
    const CUnit*           u    = &unit_table.records[target];
    const uint32_t         pass = next_pass();
    size_t                 out  = 0;
    for (uint32_t h : list) {
        if (refs.seen[h] == pass) {
            continue;
        }
        refs.seen[h] = pass;
        if (may_name(&unit_table.records[h], u)) {
            // Survivors are written back in place; out can't overtake the read position.
            list[out++] = h;
        }
    }
    list.resize(out);
    // Doubling makes the list grow well past its survivors before the next check: 20 survivors
    // give a limit of 40, while 5 give 16.
    refs.compact_at[target] = std::max<uint32_t>(kLeastCompactionSize, static_cast<uint32_t>(out) * 2);
}

void add_holder(uint32_t holder, uint32_t target) {
    std::vector<uint32_t>& list = refs.holders[target];
    // This cheap test catches a run of notes from one holder, such as several fields of a record
    // naming the same unit. Repeats further back wait for compaction.
    if (!list.empty() && list.back() == holder) {
        return;
    }
    list.push_back(holder);
    // Compaction reads the holder's present fields and queue, so the reference must already be
    // stored when it is noted, or the new entry could be dropped here.
    if (list.size() > refs.compact_at[target]) {
        compact(target);
    }
}

void note_field(uint32_t holder, const CUnit* value) {
    const uint32_t target = record_of(value);
    if (target != 0) {
        add_holder(holder, target);
    }
}

void note_record(uint32_t i) {
    const CUnit& h = unit_table.records[i];
    note_field(i, h.move_target_unit);
    note_field(i, h.order_target_unit);
    note_field(i, h.auto_target);
    note_field(i, h.connected_unit);
    note_field(i, h.current_build_unit);
    note_field(i, h.dot_source_unit);
    // A word that isn't a pointer into the table gives record 0 and is skipped; one that merely
    // looks like such a pointer costs an extra entry.
    for (uint64_t w : h.variant1.words) {
        note_field(i, reinterpret_cast<const CUnit*>(static_cast<uintptr_t>(w)));
    }
    for (uint64_t w : h.variant2.words) {
        note_field(i, reinterpret_cast<const CUnit*>(static_cast<uintptr_t>(w)));
    }
    for (uint64_t w : h.variant3.words) {
        note_field(i, reinterpret_cast<const CUnit*>(static_cast<uintptr_t>(w)));
    }
    for (const COrder* e = h.order_queue_head; e != nullptr; e = e->next) {
        note_field(i, e->target_unit);
    }
}

void build() {
    const size_t room = static_cast<size_t>(unit_table.records != nullptr ? unit_table.room : 0);
    refs.holders.assign(room, {});
    refs.compact_at.assign(room, kLeastCompactionSize);
    refs.list_of.assign(room, kInNoWalkedList);
    refs.seen.assign(room, 0);
    refs.pass  = 0;
    refs.built = true;
    if (room == 0) {
        return;
    }
    // Units already on a list joined it without being marked, so their membership is read from the
    // lists themselves.
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next) {
        refs.list_of[record_of(u)] = kInVisibleList;
    }
    for (CUnit* u = unit_table.hidden_list.head; u != nullptr; u = u->next) {
        refs.list_of[record_of(u)] = kInHiddenList;
    }
    for (uint32_t i = 1; i < room; ++i) {
        note_record(i);
    }
}

bool walked(uint32_t record, bool with_hidden) {
    const uint8_t in = refs.list_of[record];
    return in == kInVisibleList || (with_hidden && in == kInHiddenList);
}

// The classic walk also visits the turret of every unit it walks.
bool walked_as_turret(const CUnit* h, bool with_hidden) {
    const CUnit* base = h->subunit;
    // The link must run both ways, and the type flag tells the two ends apart: without it a base
    // would also pass as the turret of its own turret.
    if (base == nullptr || base->subunit != h || (units_dat.flags[base->unit_type] & kTypeSubunit)) {
        return false;
    }
    const uint32_t b = record_of(base);
    return b != 0 && walked(b, with_hidden);
}

}  // namespace

CUnit& CUnit::operator=(const CUnit& other) {
    if (this != &other) {
        // The copy brings in references that no field write reported, so the record is noted again
        // afterwards. Entries for the overwritten references stay behind as stale ones.
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CUnit));
        const uint32_t r = record_of(this);
        if (refs.built && r != 0) {
            note_record(r);
        }
    }
    return *this;
}

void note_unit_reference(const void* field, CUnit* target) {
    if (!refs.built) {
        return;
    }
    const uint32_t holder = record_of(field);
    if (holder == 0) {
        return;
    }
    const uint32_t t = record_of(target);
    if (t != 0) {
        add_holder(holder, t);
    }
}

// The entry must already be linked into the holder's queue, since a compaction set off here looks
// for it there.
void note_queued_unit_reference(CUnit* holder, const COrder* entry) {
    if (!refs.built || entry->target_unit == nullptr) {
        return;
    }
    const uint32_t h = record_of(holder);
    const uint32_t t = record_of(entry->target_unit);
    if (h != 0 && t != 0) {
        add_holder(h, t);
    }
}

void record_joined_list(RecordList<CUnit>& list, CUnit* unit) {
    if (!refs.built) {
        return;
    }
    const uint32_t r = record_of(unit);
    if (r == 0) {
        return;
    }
    refs.list_of[r] = &list == &unit_table.visible_list  ? kInVisibleList
                      : &list == &unit_table.hidden_list ? kInHiddenList
                                                         : kInNoWalkedList;
}

// The mark is cleared whichever list was left, so a move between lists must report the leaving
// before the joining.
void record_left_list(RecordList<CUnit>&, CUnit* unit) {
    if (!refs.built) {
        return;
    }
    const uint32_t r = record_of(unit);
    if (r != 0) {
        refs.list_of[r] = kInNoWalkedList;
    }
}

// Needed after changes to the table that bypass the hooks. The storage stays for the rebuild,
// whereas release_unit_reference_index gives it up.
void invalidate_unit_reference_index() {
    refs.built = false;
}

void release_unit_reference_index() {
    refs = RefIndex{};
}

// Returns true once the event has been raised for the walked holders. On false no event was
// raised, and the caller has to clear the references another way.
bool forget_unit_through_index(CUnit* unit, bool with_hidden) {
    if (!unit_reference_index_enabled) {
        return false;
    }
    if (!refs.built || refs.holders.size() != static_cast<size_t>(unit_table.room)) {
        build();
    }
    const uint32_t target = record_of(unit);
    if (target == 0) {
        return false;
    }
    std::vector<uint32_t>& list = refs.holders[target];
    const uint32_t         pass = next_pass();
    refs.walked.clear();
    refs.kept.clear();
    int queue_holders = 0;
    for (uint32_t h : list) {
        if (refs.seen[h] == pass) {
            continue;
        }
        refs.seen[h]  = pass;
        CUnit* holder = &unit_table.records[h];
        // A holder outside the walk gets no event, but is kept if it still names the unit.
        if (!walked(h, with_hidden) && !walked_as_turret(holder, with_hidden)) {
            if (may_name(holder, unit)) {
                refs.kept.push_back(h);
            }
            continue;
        }
        if (queue_names(holder, unit)) {
            ++queue_holders;
        }
        refs.walked.push_back(holder);
    }
    // Decided before the first event, so the refusal leaves the holder list intact.
    if (queue_holders >= 2) {
        return false;
    }
    // Walked holders weren't checked with may_name, so a handler can receive one that no longer
    // names the unit.
    for (CUnit* holder : refs.walked) {
        unit_holder_releasing.raise({holder, unit});
    }
    // What the walk left alone may still name the record (a unit of the dead list): it stays, to be
    // cleared if it is walked when the record's next unit goes.
    list.swap(refs.kept);
    refs.compact_at[target] =
        std::max<uint32_t>(kLeastCompactionSize, static_cast<uint32_t>(list.size()) * 2);
    return true;
}
