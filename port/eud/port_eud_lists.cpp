// The emulated trigger lists: each of the 8 players' triggers as a doubly linked list of nodes in the
// classic layout, which maps patch to jump, loop or insert nodes of their own (in the string section, for
// example). In a memory-address game the runner walks these instead of the engine's lists.
#include <cstring>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "platform/little_endian.h"
#include "port/eud/port_eud.h"

namespace {

// Copies the engine's triggers into one block of classic nodes, linked by 32-bit addresses, and
// runs them by following those links. eud_build_trigger_lists counts the triggers, sizes the
// block, appends each one and then has the memory map list the block. In a run, eud_run_list takes
// a list's first link, turns each address into an engine view, runs it and only then reads the
// next link, so links that changed during the run are followed. The heads, the node block and the
// scratch copy are shared state, so one list runs at a time.
constexpr uint32_t kLists = 8;

alignas(16) uint8_t heads[kLists * 12];
std::vector<uint64_t> node_words;  // the node storage, 8-byte aligned: 8 + N x 2,416 bytes
uint32_t              node_used    = 0;
bool                  built        = false;
uint32_t              running_node = 0;
uint32_t              running_list = 0;
uint32_t              pass_nodes   = 0;
uint32_t              trace_lines  = 0;
uint32_t              node_bound   = kEudMaxNodesPerPass;

constexpr uint32_t kTraceLines    = 2000000;
constexpr uint32_t kProgressEvery = 10000000;

// A node the map placed where a trigger's fields are not aligned is run from a copy in here.
alignas(16) uint8_t scratch[sizeof(TriggerNode)];
uint8_t* scratch_source = nullptr;

uint8_t* storage() {
    return reinterpret_cast<uint8_t*>(node_words.data());
}

uint32_t own_last_field(uint32_t list) {
    return kEudTriggerLists + 4 + 12 * list;
}

// An empty list's last link is the address of that field itself, and its first link is the
// complement of that address. eud_run_list compares links as signed numbers, so a link with its
// top bit set ends the walk just as 0 does.
void empty_head(uint32_t list) {
    plat::write_le32(heads + 12 * list, 0);
    plat::write_le32(heads + 12 * list + 4, own_last_field(list));
    plat::write_le32(heads + 12 * list + 8, ~own_last_field(list));
}

// The classic node at a 1.16.1 address as the engine's view of it (its trigger 16 bytes in), or null.
uint8_t* node_bytes(uint32_t node) {
    // The engine's node has two 8-byte pointers where the classic one has two 4-byte links, so the
    // view starts 8 bytes before the node to make both triggers coincide. Those 8 bytes must
    // belong to the storage: lead counts the ones before the item, so with a lead of 0 a node can
    // start no earlier than offset 8. The size test comes first because the subtraction below
    // would wrap.
    const PortEudItem* item = eud_find_item(node);
    if (item == nullptr || !item->node_area || item->storage == nullptr || item->size < kEudNodeBytes) {
        return nullptr;
    }
    const uint32_t inside = node - item->address;
    if (inside > item->size - kEudNodeBytes || item->lead + inside < 8) {
        return nullptr;
    }
    return item->storage + inside - 8;
}

// The runner's bytes of a trigger that a run changes: its flags, its current action and the actions' flags.
void copy_run_state(uint8_t* to, const uint8_t* from) {
    // Copying the whole trigger back would undo whatever its own actions had written to the
    // original bytes during the run.
    constexpr size_t trigger = offsetof(TriggerNode, trigger);
    std::memcpy(to + trigger + offsetof(Trigger, flags), from + trigger + offsetof(Trigger, flags), 4);
    std::memcpy(to + trigger + offsetof(Trigger, current_action),
                from + trigger + offsetof(Trigger, current_action), 1);
    for (int i = 0; i < kTriggerActions; ++i) {
        const size_t at =
            trigger + offsetof(Trigger, actions) + i * sizeof(TriggerAction) + offsetof(TriggerAction, flags);
        to[at] = from[at];
    }
}

}  // namespace

uint8_t* eud_trigger_list_heads() {
    return heads;
}

uint8_t* eud_trigger_node_storage() {
    return storage();
}

void eud_reset_trigger_lists(uint32_t nodes) {
    eud_game_record.trigger_nodes = nodes;
    node_used                     = 0;
    // Rounded up to whole words: one node needs 8 + 2,416 = 2,424 bytes, which is 303 words. The
    // assignment may move the block, so items that point into it have to be made afterwards.
    node_words.assign((8 + static_cast<size_t>(nodes) * kEudNodeStride + 7) / 8, 0);
    for (uint32_t list = 0; list < kLists; ++list) {
        empty_head(list);
    }
    built = true;
}

bool eud_trigger_lists_built() {
    return built;
}

uint32_t eud_node_count() {
    return eud_game_record.trigger_nodes;
}

uint32_t eud_running_node() {
    return running_node;
}

void eud_append_trigger(uint32_t list, const Trigger* trigger) {
    if (list >= kLists || node_used >= eud_game_record.trigger_nodes) {
        return;
    }
    // Nodes are handed out in order over all lists, and clearing a list does not give its nodes
    // back.
    const uint32_t k    = node_used++;
    const uint32_t at   = kEudTriggerNodes + k * kEudNodeStride;
    uint8_t*       node = storage() + 8 + static_cast<size_t>(k) * kEudNodeStride;
    uint8_t*       head = heads + 12 * list;
    const uint32_t last = plat::read_le32(head + 4);
    plat::write_le32(node, last);
    plat::write_le32(node + 4, ~own_last_field(list));
    std::memcpy(node + 8, trigger, sizeof(Trigger));
    // A last link equal to the head's own field means the list is empty, so the head's first link
    // is set. Otherwise the previous node's next link is patched, but only if that node lies in
    // this block.
    if (last == own_last_field(list)) {
        plat::write_le32(head + 8, at);
    } else if (last - kEudTriggerNodes < eud_game_record.trigger_nodes * kEudNodeStride) {
        plat::write_le32(storage() + 8 + (last - kEudTriggerNodes) + 4, at);
    }
    plat::write_le32(head + 4, at);
}

void eud_clear_trigger_list(uint32_t list) {
    if (built && list < kLists) {
        empty_head(list);
    }
}

uint32_t eud_first_node(uint32_t list) {
    if (list >= kLists) {
        return 0;
    }
    running_list = list;
    pass_nodes   = 0;
    return plat::read_le32(heads + 12 * list + 8);
}

TriggerNode* eud_node_view(uint32_t node) {
    return reinterpret_cast<TriggerNode*>(node_bytes(node));
}

TriggerNode* eud_trigger_at(uint32_t node) {
    uint8_t* view = node_bytes(node);
    if (view == nullptr) {
        eud_not_served(node, false);
        return nullptr;
    }
    if (eud_trace() && trace_lines < kTraceLines) {
        ++trace_lines;
        eud_log("frame %u list %u node 0x%08X", frame_counter, running_list, node);
    }
    ++pass_nodes;
    if (pass_nodes % kProgressEvery == 0) {
        eud_log("frame %u list %u: %u million nodes in this pass, now 0x%08X", frame_counter, running_list,
                pass_nodes / 1000000, node);
    }
    // Recorded before the trigger runs, so eud_running_node names this node while its actions
    // execute.
    running_node = node;
    if (reinterpret_cast<uintptr_t>(view) % alignof(TriggerNode) != 0) {
        std::memcpy(scratch, view, sizeof(TriggerNode));
        scratch_source = view;
        return reinterpret_cast<TriggerNode*>(scratch);
    }
    scratch_source = nullptr;
    return reinterpret_cast<TriggerNode*>(view);
}

uint32_t eud_next_node(uint32_t node) {
    const PortEudRead next = eud_read_dword_joined(node + 4);
    if (!next.served) {
        eud_not_served(node + 4, false);
        return 0;
    }
    return next.value;
}

void eud_build_trigger_lists() {
    if (built) {
        return;
    }
    // The block cannot grow while nodes are appended, hence one walk to count and a second to
    // copy.
    uint32_t n = 0;
    for (int list = 0; list < static_cast<int>(kLists); ++list) {
        for (const TriggerNode* node = trigger_list_of(list)->head; node != nullptr; node = node->next) {
            ++n;
        }
    }
    eud_reset_trigger_lists(n);
    for (uint32_t list = 0; list < kLists; ++list) {
        for (const TriggerNode* node = trigger_list_of(static_cast<int>(list))->head; node != nullptr;
             node                    = node->next) {
            eud_append_trigger(list, &node->trigger);
        }
    }
    eud_build_game_items();
}

void eud_run_list(uint32_t list, void (*run_node)(TriggerNode* node)) {
    uint32_t node = eud_first_node(list);
    uint32_t runs = 0;
    while (static_cast<int32_t>(node) > 0 && !eud_triggers_stopped()) {
        // Links may form a loop, so the bound is what ends such a pass. It is tested before the
        // run: a bound of 3 runs three nodes, and 0 runs none.
        if (runs == node_bound) {
            if (eud_say_once((uint64_t{6} << 40) + list)) {
                eud_log("frame %u list %u: the pass stops after %u nodes, now 0x%08X", frame_counter, list,
                        runs, node);
            }
            break;
        }
        TriggerNode* view = eud_trigger_at(node);
        if (view == nullptr) {
            break;
        }
        // Taken before the call, since a nested eud_trigger_at would change scratch_source.
        uint8_t* source = scratch_source;
        run_node(view);
        if (source != nullptr) {
            copy_run_state(source, scratch);
        }
        ++runs;
        node = eud_next_node(node);
    }
}

void eud_set_node_bound(uint32_t nodes) {
    node_bound = nodes;
}

void eud_drop_trigger_lists() {
    built                         = false;
    running_node                  = 0;
    eud_game_record.trigger_nodes = 0;
    node_used                     = 0;
    trace_lines                   = 0;
    node_words.clear();
    // A zeroed head has a first link of 0, so running a dropped list ends at once.
    std::memset(heads, 0, sizeof heads);
}
