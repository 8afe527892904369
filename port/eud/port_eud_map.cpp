// The classic memory map: its items, the two stages that build it and the lookup of an address.
#include <algorithm>
#include <cstring>

#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/cheats.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "engine/game/victory_state.h"
#include "engine/map/Gamemap.h"
#include "engine/map/mapstr.h"
#include "engine/motion/CBullet.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/iscript.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/save/CUnitRefs.h"
#include "engine/world/map_state.h"
#include "port/eud/port_eud.h"
#include "port/eud/port_eud_tables.h"
#include "port/formats/port_formats.h"

namespace {

// Builds a table of address ranges, each backed by raw bytes or by an object that translates reads
// and writes, and finds the range that holds an address. eud_build_items adds what is fixed for
// the program, and eud_build_game_items then adds the nodes, strings and placed blocks of one
// game. Both append in any order and finish with eud_sort_items, because the lookup is a binary
// search. The table, its one-entry cache, the placement cursor and the owned blocks are shared,
// and eud_clear_items resets them together.
std::vector<PortEudItem>                items;
size_t                                  last_hit = SIZE_MAX;
// Next free address for blocks that have no fixed place. It moves past the trigger nodes once
// their number is known.
uint32_t                                cursor   = kEudTriggerNodes;
// Owns the blocks that items point into. Growing the vector moves only the owning pointers, so the
// bytes stay where they are until eud_clear_items.
std::vector<std::unique_ptr<uint8_t[]>> private_blocks;
std::vector<PortEudRestoredRange>       restored;
// Shared by many items, so each of them has to be read only: a byte written through one would
// appear in all the others.
alignas(16) uint8_t zero_area[kEudZeroAreaSize];

// --- backings -----------------------------------------------------------------------------------------

// Reads as zeros and takes no writes: data the engine does not have.
class ZeroBacking : public PortEudBacking {
public:
    explicit ZeroBacking(uint32_t size) : size_(size) {}
    void     read(uint32_t, uint8_t* out, uint32_t count) const override { std::memset(out, 0, count); }
    // Reports success although nothing is stored, so the caller sees a served write with no
    // effect.
    bool     write(uint32_t, const uint8_t*, uint32_t) override { return true; }
    uint32_t unknown_bytes() const override { return size_; }

private:
    uint32_t size_;
};

// Runs of engine data at known places of a larger 1.16.1 block; the bytes between them are not known.
class SegmentBacking : public PortEudBacking {
public:
    struct Segment {
        uint32_t offset;
        uint32_t size;
        uint8_t* bytes;
    };
    SegmentBacking(uint32_t size, std::vector<Segment> segments)
        : size_(size), segments_(std::move(segments)) {}
    void read(uint32_t offset, uint8_t* out, uint32_t count) const override {
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* b = at(offset + i);
            out[i]           = b != nullptr ? *b : 0;
        }
    }
    bool write(uint32_t offset, const uint8_t* bytes, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            if (uint8_t* b = at(offset + i)) {
                *b = bytes[i];
            }
        }
        return true;
    }
    // Holds only while the segments do not overlap, since their sizes are simply summed.
    uint32_t unknown_bytes() const override {
        uint32_t known = 0;
        for (const Segment& s : segments_) {
            known += s.size;
        }
        return size_ - known;
    }

private:
    // The unsigned difference also rejects offsets before the segment, because they wrap to a huge
    // number. Bytes in no segment give null, which reads as 0 and drops a write.
    uint8_t* at(uint32_t offset) const {
        for (const Segment& s : segments_) {
            if (offset - s.offset < s.size) {
                return s.bytes + (offset - s.offset);
            }
        }
        return nullptr;
    }
    uint32_t             size_;
    std::vector<Segment> segments_;
};

// A 32-bit value the engine keeps in a variable of its own; a null setter makes it read only.
class ValueBacking : public PortEudBacking {
public:
    ValueBacking(uint32_t (*get)(), void (*set)(uint32_t)) : get_(get), set_(set) {}
    void read(uint32_t offset, uint8_t* out, uint32_t count) const override {
        const uint32_t v = get_();
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = offset + i < 4 ? static_cast<uint8_t>(v >> (8 * (offset + i))) : 0;
        }
    }
    // Merges the written bytes into the current value and calls the setter once with the whole
    // result, so range checks there see a full number. With 0x11223344 stored, writing 0xAA at
    // offset 1 sets 0x1122AA44. Bytes past the fourth are ignored, which also keeps the shift
    // below 32.
    bool write(uint32_t offset, const uint8_t* bytes, uint32_t count) override {
        if (set_ == nullptr) {
            return true;
        }
        uint32_t v = get_();
        for (uint32_t i = 0; i < count && offset + i < 4; ++i) {
            const uint32_t shift = 8 * (offset + i);
            v                    = (v & ~(0xFFu << shift)) | (static_cast<uint32_t>(bytes[i]) << shift);
        }
        set_(v);
        return true;
    }

private:
    uint32_t (*get_)();
    void (*set_)(uint32_t);
};

// A .dat column that the engine keeps wider than the file: each element's low bytes are its 1.16.1 form,
// and a write zero-extends into the engine's element.
class WideColumnBacking : public PortEudBacking {
public:
    // The stored size must be at least the file size, as write clears the difference between them.
    // With 2 bytes in the file and 4 stored, classic offset 5 is byte 1 of element 2, found at
    // engine byte 9.
    WideColumnBacking(uint8_t* base, uint32_t file_size, uint32_t stored_size)
        : base_(base), file_(file_size), stored_(stored_size) {}
    void read(uint32_t offset, uint8_t* out, uint32_t count) const override {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = offset + i;
            out[i]            = base_[(at / file_) * stored_ + at % file_];
        }
    }
    bool write(uint32_t offset, const uint8_t* bytes, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = offset + i;
            uint8_t*       e  = base_ + (at / file_) * stored_;
            e[at % file_]     = bytes[i];
            // Clears the upper bytes on every write, so a partial write also leaves the element
            // within the range its file form can hold.
            std::memset(e + file_, 0, stored_ - file_);
        }
        return true;
    }

private:
    uint8_t* base_;
    uint32_t file_;
    uint32_t stored_;
};

// The unit table in its 1.16.1 form: each record is the unit's classic 336-byte form, with its links to
// other units as 1.16.1 addresses of their records. Writes reach only the plain counters of a unit
// (hit points, cooldowns, shields, rank and kills, energy): its links, ids, owner and position are read
// only, since changing them under the engine's lists and finder would break them.
class UnitTableBacking : public PortEudBacking {
public:
    void read(uint32_t offset, uint8_t* out, uint32_t count) const override {
        uint8_t  record[kEudUnitRecord];
        // The record is rebuilt only when the read enters another one. Four bytes from offset 334
        // take bytes 334 and 335 of record 0, then bytes 0 and 1 of record 1, so two records are
        // built. The starting value matches no real record, which forces the first build.
        uint32_t loaded = UINT32_MAX;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = offset + i;
            const uint32_t r  = at / kEudUnitRecord;
            if (r != loaded) {
                fill(r, record);
                loaded = r;
            }
            out[i] = record[at % kEudUnitRecord];
        }
    }
    bool write(uint32_t offset, const uint8_t* bytes, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = offset + i;
            CUnit*         u  = unit_of(at / kEudUnitRecord);
            // Each byte is judged by itself, so a write that covers both a counter and a protected
            // field changes the counter and drops the rest.
            uint8_t*       b  = u != nullptr ? writable_byte(u, at % kEudUnitRecord) : nullptr;
            if (b != nullptr) {
                note_unit_written(u);
                *b = bytes[i];
            }
        }
        return true;
    }

private:
    static CUnit* unit_of(uint32_t record) {
        // Classic record 0 is the engine's record 1, the same shift eud_unit_address makes in the
        // other direction. Both limits are checked, as an index may be within the capacity and
        // still lie past the room allocated.
        const int32_t index = static_cast<int32_t>(record) + 1;
        if (unit_table.records == nullptr || index > unit_table.capacity || index >= unit_table.room) {
            return nullptr;
        }
        return &unit_table.records[index];
    }
    static uint8_t* writable_byte(CUnit* u, uint32_t at) {
        struct Run {
            uint32_t classic;
            uint8_t* engine;
            uint32_t size;
        };
        // Classic offset, engine field and length. Some runs cover several neighbouring fields:
        // the four bytes at 84 start at order_timer and go on into whatever follows it in CUnit,
        // so moving those members would break the mapping. Offset 9 resolves to the second byte of
        // hit_points.
        const Run runs[] = {
            {8, reinterpret_cast<uint8_t*>(&u->hit_points), 4}, {84, &u->order_timer, 4},
            {96, reinterpret_cast<uint8_t*>(&u->shields), 4},   {142, &u->rank_increase, 2},
            {162, reinterpret_cast<uint8_t*>(&u->energy), 2},
        };
        for (const Run& run : runs) {
            if (at - run.classic < run.size) {
                return run.engine + (at - run.classic);
            }
        }
        return nullptr;
    }
    static void put_link(uint8_t* record, uint32_t at, const CUnit* target) {
        const uint32_t v = eud_unit_address(target);
        std::memcpy(record + at, &v, 4);
    }
    static void put_pointer(uint8_t* record, uint32_t at, const void* target) {
        const uint32_t v = eud_pointer_to_classic(target);
        std::memcpy(record + at, &v, 4);
    }
    static void fill(uint32_t r, uint8_t* record) {
        // Cleared first, so a record with no unit behind it reads as zeros.
        std::memset(record, 0, kEudUnitRecord);
        const CUnit* u = unit_of(r);
        if (u == nullptr || !define_unit_layouts()) {
            return;
        }
        const SavedUnit saved = unit_refs_to_saved(u, false);
        pack_saved_record(4, &saved, record, saved_unit_types());
        // The saved form numbers its references; memory holds addresses of records.
        put_link(record, 0, u->prev);
        put_link(record, 4, u->next);
        put_pointer(record, 12, u->sprite);
        put_link(record, 20, u->move_target_unit.get());
        put_link(record, 92, u->order_target_unit.get());
        put_link(record, 104, u->player_prev);
        put_link(record, 108, u->player_next);
        put_link(record, 112, u->subunit);
        put_pointer(record, 116, u->order_queue_head);
        put_pointer(record, 120, u->order_queue_tail);
        put_link(record, 124, u->auto_target.get());
        put_link(record, 128, u->connected_unit.get());
    }
};

// Dwords that the engine computes (list heads of each row, ...): read only, since a link written into a
// list would break it under the engine.
class DwordsBacking : public PortEudBacking {
public:
    // The getter is called for each byte with the index of its dword: offset 6 asks for dword 1
    // and takes its third byte. It should therefore be cheap and free of side effects.
    explicit DwordsBacking(uint32_t (*get)(uint32_t index)) : get_(get) {}
    void read(uint32_t offset, uint8_t* out, uint32_t count) const override {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = offset + i;
            out[i]            = static_cast<uint8_t>(get_(at / 4) >> (8 * (at % 4)));
        }
    }
    bool write(uint32_t, const uint8_t*, uint32_t) override { return true; }

private:
    uint32_t (*get_)(uint32_t index);
};

// --- engine values ----------------------------------------------------------------------------------------

uint32_t get_frames() {
    return frame_counter;
}
uint32_t get_current_player() {
    return static_cast<uint32_t>(trigger_current_player());
}
void set_current_player(uint32_t v) {
    // Only a player the trigger tables have: every routine reads the current player as an index.
    if (v < static_cast<uint32_t>(trigger_player_count())) {
        set_trigger_current_player(static_cast<int>(v));
    }
}
uint32_t get_trigger_timer() {
    return victory_state.pass_countdown;
}
void set_trigger_timer(uint32_t v) {
    // The engine's counter has 16 bits. A plain cast would turn 0x10005 into 5, a very short wait,
    // where clamping gives the longest one, 0xFFFF.
    victory_state.pass_countdown = static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v);
}
uint32_t get_local_player() {
    return static_cast<uint32_t>(local_player_slot);
}
uint32_t get_in_replay() {
    return replay_playing ? 1 : 0;
}
uint32_t get_cheat_flags() {
    return cheat_flags();
}
void set_cheat_flags_value(uint32_t v) {
    set_cheat_flags(v);
}
uint32_t get_kovel_import() {
    return 0x15021A00;
}
// --- building ---------------------------------------------------------------------------------------------

PortEudItem& add(uint32_t address, uint8_t* storage, uint32_t size, const char* name, bool read_only) {
    items.push_back(eud_make_item(address, storage, size, name, read_only));
    return items.back();
}

void add_backed(uint32_t address, uint32_t size, const char* name, bool read_only,
                std::shared_ptr<PortEudBacking> backing) {
    // Null storage sends readers to the backing. Code that needs a raw pointer, such as the node
    // lookup, has to check for that.
    PortEudItem& item = add(address, nullptr, size, name, read_only);
    item.backing      = std::move(backing);
}

// Leaving out the setter does two things: the item is marked read only and the backing ignores
// writes.
void add_value(uint32_t address, const char* name, uint32_t (*get)(), void (*set)(uint32_t)) {
    add_backed(address, 4, name, set == nullptr, std::make_shared<ValueBacking>(get, set));
}

// An item whose data this engine does not have: read only, read as zeros, its first read logged.
void add_empty(uint32_t address, uint32_t size, const char* name) {
    // The shared zero area serves sizes up to its own length. Anything larger gets a backing that
    // produces zeros, so no reader runs past the area.
    PortEudItem& item = size <= kEudZeroAreaSize ? add(address, zero_area, size, name, true)
                                                 : add(address, nullptr, size, name, true);
    if (item.storage == nullptr) {
        item.backing = std::make_shared<ZeroBacking>(size);
    }
    item.served_empty = 1;
}

// The command-card rows: writable, remembered buttons pointers kept aside (eud_remembered_buttons).
void add_command_cards(const EudFixedRow& row) {
    uint8_t* rows = eud_private_block(row.size);
    // Listeners receive the bare pointer, and the block is freed by eud_clear_items, so they must
    // not use it beyond that.
    eud_command_cards_added.raise({rows});
    PortEudItem& item  = add(row.address, rows, row.size, row.name, false);
    item.command_cards = 1;
}

// The row's source decides first, and only kEngine rows go on to the switch by address. An address
// with no case there is served as empty, so a new row in the table works at once but reads zeros
// until a case is added.
void add_engine_row(const EudFixedRow& row) {
    switch (row.source) {
        case EudSource::kZeroArea:
            // The row must fit in zero_area, as its size is not compared here the way add_empty
            // does it.
            add(row.address, zero_area, row.size, row.name, true);
            return;
        case EudSource::kPrivateDword:
            add(row.address, eud_private_block(4), 4, row.name, row.read_only);
            return;
        case EudSource::kFixedValue:
            add_value(row.address, row.name, get_kovel_import, nullptr);
            return;
        case EudSource::kEngine:
            break;
    }
    switch (row.address) {
        case 0x57F240: {
            // The four unit-count tables lie in the engine in the classic order (all, completed, killed,
            // lost), the lost one being the deaths table at 0x58A364.
            const uint32_t counts = kEudDeathsBase - 3 * sizeof(player_unit_counts) / 4 - row.address;
            add_backed(row.address, row.size, row.name, false,
                       std::make_shared<SegmentBacking>(
                           row.size, std::vector<SegmentBacking::Segment>{
                                         {counts, sizeof(player_unit_counts),
                                          reinterpret_cast<uint8_t*>(player_unit_counts)}}));
            return;
        }
        case 0x57F23C:
            add_value(row.address, row.name, get_frames, nullptr);
            return;
        case 0x6509B0:
            add_value(row.address, row.name, get_current_player, set_current_player);
            return;
        case 0x6509A0:
            add_value(row.address, row.name, get_trigger_timer, set_trigger_timer);
            return;
        case 0x512684:
            add_value(row.address, row.name, get_local_player, nullptr);
            return;
        case 0x6D0F14:
            add_value(row.address, row.name, get_in_replay, nullptr);
            return;
        case kEudUnitTable:
            // Listed as writable because the backing itself decides, byte by byte, which writes
            // reach a unit.
            add_backed(row.address, row.size, row.name, false, std::make_shared<UnitTableBacking>());
            return;
        case 0x628430:
            // The address is worked out at each read, so it follows the engine's list as units
            // come and go. An empty list has a null head and reads 0. The other list ends below
            // work the same way.
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.visible_list.head); },
                nullptr);
            return;
        case 0x59CC9C:
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.visible_list.tail); },
                nullptr);
            return;
        case 0x62842C:
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.dead_list.head); }, nullptr);
            return;
        case 0x59CC98:
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.dead_list.tail); }, nullptr);
            return;
        case 0x628438:
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.free_list.head); }, nullptr);
            return;
        case 0x62843C:
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.free_list.tail); }, nullptr);
            return;
        case 0x6283EC:
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.hidden_list.head); },
                nullptr);
            return;
        case 0x628428:
            add_value(
                row.address, row.name, +[] { return eud_unit_address(unit_table.hidden_list.tail); },
                nullptr);
            return;
        case 0x52F568:
            add_backed(row.address, row.size, row.name, true, eud_pool_table_backing(kEudPoolImages));
            return;
        case 0x629D98:
            add_backed(row.address, row.size, row.name, true, eud_pool_table_backing(kEudPoolSprites));
            return;
        case 0x6416A0:
            add_backed(row.address, row.size, row.name, true, eud_pool_table_backing(kEudPoolOrders));
            return;
        case 0x64B2E8:
            add_backed(row.address, row.size, row.name, true, eud_pool_table_backing(kEudPoolBullets));
            return;
        case 0x629688:
            // Each dword is one sprite row, its index being the offset divided by 4. The heads are
            // here and the tails in the next case, both read from the engine at the time of the
            // read.
            add_backed(row.address, row.size, row.name, true,
                       std::make_shared<DwordsBacking>(+[](uint32_t i) {
                           return eud_pointer_to_classic(sprite_row(static_cast<int>(i)).head);
                       }));
            return;
        case 0x629288:
            add_backed(row.address, row.size, row.name, true,
                       std::make_shared<DwordsBacking>(+[](uint32_t i) {
                           return eud_pointer_to_classic(sprite_row(static_cast<int>(i)).tail);
                       }));
            return;
        case 0x64DEC4:
            add_value(
                row.address, row.name, +[] { return eud_pointer_to_classic(bullet_table.active_list.head); },
                nullptr);
            return;
        case 0x64DEC8:
            add_value(
                row.address, row.name, +[] { return eud_pointer_to_classic(bullet_table.active_list.tail); },
                nullptr);
            return;
        case 0x64DEBC:
            add_value(
                row.address, row.name, +[] { return static_cast<uint32_t>(bullet_table.active_count); },
                nullptr);
            return;
        case 0x5187E8:
            add_command_cards(row);
            return;
        case 0x57EEE0:
            // The slot records keep the classic 36-byte form; read only, since a slot type or race out of
            // range would index the engine's tables.
            add(row.address, reinterpret_cast<uint8_t*>(player_slots), row.size, row.name, true);
            return;
        case 0x5124D8:
            // Served straight from the engine's table, so a map's write changes the pace at once.
            // The range is also listed in restored, where eud_restored_ranges makes it available
            // to callers; the next row is writable too but is not listed.
            add(row.address, reinterpret_cast<uint8_t*>(frame_time_ms), row.size, row.name, false);
            restored.push_back({reinterpret_cast<uint8_t*>(frame_time_ms), row.size, row.name});
            return;
        case 0x51CE70:
            add(row.address, reinterpret_cast<uint8_t*>(frames_per_turn), row.size, row.name, false);
            return;
        case 0x51CA14:
            add(row.address, reinterpret_cast<uint8_t*>(&game_random_state.state), row.size, row.name, false);
            return;
        case 0x6D5A6C:
            add_value(row.address, row.name, get_cheat_flags, set_cheat_flags_value);
            return;
        default:
            add_empty(row.address, row.size, row.name);
            return;
    }
}

// Matches each classic column with the engine's column of the same number, so both tables must
// list their fields in the same order. Columns the engine lacks are served empty. The classic
// ranges are collected along the way and used afterwards to find the small holes between arrays.
void add_dat_fields() {
    struct Range {
        uint32_t start;
        uint32_t end;
    };
    std::vector<Range> ranges;
    for (const EudDatTable& table : eud_dat_tables()) {
        size_t               columns = 0;
        const WideDatColumn* engine =
            table.engine_columns != nullptr ? table.engine_columns(&columns) : nullptr;
        for (uint32_t f = 0; f < table.field_count; ++f) {
            const EudDatField& field   = table.fields[f];
            const uint32_t     classic = field.element * field.count;
            ranges.push_back({field.address, field.address + classic});
            if (engine == nullptr || f >= columns) {
                add_empty(field.address, classic, table.name);
                continue;
            }
            const WideDatColumn& c    = engine[f];
            // A column may begin at an element other than 0 of its array, so the start is scaled
            // by the stored width and not by the file width.
            auto*                base = static_cast<uint8_t*>(c.destination) + c.first * c.stored_size;
            const uint32_t       mine = c.file_size * c.count;
            // Only the length both sides have is served. The longer classic one would run past the
            // engine's array, and the longer engine one would spill over the next classic field.
            const uint32_t       size = std::min(classic, mine);
            const bool           ro   = eud_dat_field_read_only(field.address);
            if (classic != mine) {
                eud_log("%s field %u: %u bytes in 1.16.1, %u in Vantrell", table.name, f, classic, mine);
            }
            // Equal widths can be served as raw bytes. Wider elements need the backing, because
            // their neighbours are not adjacent in memory.
            if (c.stored_size == c.file_size) {
                add(field.address, base, size, table.name, ro);
            } else {
                add_backed(field.address, size, table.name, ro,
                           std::make_shared<WideColumnBacking>(base, c.file_size, c.stored_size));
            }
        }
    }
    // Fields come table by table, so they are sorted by address before neighbours are compared.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    uint32_t gaps = 0;
    for (size_t i = 0; i + 1 < ranges.size() && gaps < 192; ++i) {
        const uint32_t gap = ranges[i + 1].start - ranges[i].end;
        // Comparing the ends first matters: for overlapping ranges the unsigned gap has wrapped
        // and means nothing. A range ending at 0x1002 before one starting at 0x1004 gets a 2-byte
        // item with storage of its own, so writes there are kept apart from both arrays.
        if (ranges[i + 1].start > ranges[i].end && gap <= 16) {
            add(ranges[i].end, eud_private_block(16), gap, "between .dat arrays", false);
            ++gaps;
        }
    }
}

bool overlaps_any(uint32_t address, uint32_t size) {
    for (const PortEudItem& item : items) {
        // Both ranges exclude their end, so 4 bytes at 0x100 and an item at 0x104 only touch and
        // do not overlap.
        if (address < item.address + item.size && item.address < address + size) {
            return true;
        }
    }
    return false;
}

void add_own_bytes() {
    const std::vector<PortEudImageRecord>& image = eud_memory_image();
    for (const EudRange& range : eud_own_byte_ranges()) {
        // One shared byte is enough to skip the whole range. That is why this step comes after all
        // the other fixed items: engine data takes precedence over the memory image.
        if (overlaps_any(range.address, range.size)) {
            continue;
        }
        uint8_t*          slice = eud_private_block(range.size);
        std::vector<bool> supplied(range.size, false);
        for (const PortEudImageRecord& r : image) {
            // The ends are computed in 64 bits, so a record reaching the top of the address space
            // does not wrap. A record outside the range gives a start at or past the end and
            // copies nothing. Where records overlap, the later one wins.
            const uint64_t r_end = static_cast<uint64_t>(r.address) + r.bytes.size();
            const uint64_t start = std::max<uint64_t>(r.address, range.address);
            const uint64_t end = std::min<uint64_t>(r_end, static_cast<uint64_t>(range.address) + range.size);
            for (uint64_t a = start; a < end; ++a) {
                slice[a - range.address]    = r.bytes[a - r.address];
                supplied[a - range.address] = true;
            }
        }
        // A partly supplied range is not used: with 11 of 12 bytes known, all 12 read as zeros and
        // the item is read only. Otherwise a map could not tell real bytes from filler.
        if (std::all_of(supplied.begin(), supplied.end(), [](bool b) { return b; })) {
            add(range.address, slice, range.size, "1.16.1's memory as a game starts", false);
        } else {
            add_empty(range.address, range.size, "1.16.1's own bytes");
        }
    }
}

}  // namespace

uint32_t eud_unit_address(const CUnit* unit) {
    if (unit == nullptr || unit_table.records == nullptr) {
        return 0;
    }
    // The engine's record 0 has no classic address and gives 0, like null. Record 1 is the first
    // in the classic table, so record 3 lies 2 x 336 = 672 bytes in.
    const ptrdiff_t index = unit - unit_table.records;
    if (index < 1 || index > static_cast<ptrdiff_t>(kEudUnitRecords) || index >= unit_table.room) {
        return 0;
    }
    return kEudUnitTable + static_cast<uint32_t>(index - 1) * kEudUnitRecord;
}

PortEudItem eud_make_item(uint32_t address, uint8_t* storage, uint32_t size, const char* name,
                          bool read_only) {
    PortEudItem item;
    item.address   = address;
    item.size      = size;
    item.storage   = storage;
    item.read_only = read_only ? 1 : 0;
    item.name      = name;
    return item;
}

void eud_mark_served_empty(uint32_t address) {
    // Searches from the back, so of several items at one address the latest added is marked. The
    // stable sort keeps that order. An unknown address changes nothing.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->address == address) {
            it->served_empty = 1;
            return;
        }
    }
}

// Only appends: call eud_sort_items once the additions are done, or the binary search may miss
// this and other items.
void eud_add_item(PortEudItem item) {
    items.push_back(std::move(item));
    last_hit = SIZE_MAX;
}

uint8_t* eud_private_block(uint32_t size) {
    // A size of 0 still gets one byte, so the caller has a distinct pointer that is not null. The
    // block belongs to this module and must not be freed by the caller.
    private_blocks.push_back(std::make_unique<uint8_t[]>(size == 0 ? 1 : size));
    std::memset(private_blocks.back().get(), 0, size == 0 ? 1 : size);
    return private_blocks.back().get();
}

uint32_t eud_placement_cursor() {
    return cursor;
}

uint32_t eud_place_item(uint8_t* storage, uint32_t size, const char* name, bool read_only) {
    const uint32_t at = cursor;
    items.push_back(eud_make_item(at, storage, size, name, read_only));
    last_hit = SIZE_MAX;
    // Rounds the next address up to a multiple of 16: from 0x1000, a block of 4 bytes and one of
    // 16 both move the cursor to 0x1010. The skipped bytes belong to no item.
    cursor   = (cursor + size + 15) & ~15u;
    return at;
}

void eud_set_placement_cursor(uint32_t address) {
    cursor = address;
}

// Items and the blocks they point into go in one call, so none is left with a dangling pointer
// into them. Pointers obtained from eud_find_item or eud_private_block are invalid afterwards. The
// next lookup builds the fixed items again.
void eud_clear_items() {
    items.clear();
    private_blocks.clear();
    restored.clear();
    last_hit = SIZE_MAX;
    cursor   = kEudTriggerNodes;
}

const std::vector<PortEudItem>& eud_items() {
    return items;
}

const std::vector<PortEudRestoredRange>& eud_restored_ranges() {
    return restored;
}

void eud_build_items() {
    // Any item at all counts as built, so adding one by hand to an empty table would keep the
    // fixed items out.
    if (!items.empty()) {
        return;
    }
    for (const EudFixedRow& row : eud_fixed_rows()) {
        add_engine_row(row);
    }
    for (uint32_t address : eud_map_dwords()) {
        add(address, eud_private_block(4), 4, "a dword of the map's", false);
    }
    for (const EudPrivateRow& row : eud_private_rows()) {
        add(row.address, eud_private_block(row.size), row.size, row.name, row.read_only);
    }
    // The pools' free-list heads, served from the engine's heads until a map writes a list of its own.
    eud_reset_pools();
    // The index follows the order of eud_pool_heads and is stored in the item together with 0 for
    // the first free entry or 1 for the last, which tells later code which head it has found.
    int index = 0;
    for (const EudPoolHeads& pool : eud_pool_heads()) {
        for (int head = 0; head < 2; ++head) {
            PortEudItem& item =
                add(head == 0 ? pool.first_free : pool.last_free, nullptr, 4, pool.name, false);
            item.backing   = eud_pool_head_backing(index, head);
            item.pool      = index;
            item.pool_head = static_cast<uint8_t>(head);
        }
        ++index;
    }
    add_dat_fields();
    // Has to come before add_own_bytes, which copies from the loaded records.
    eud_load_memory_image();
    add_own_bytes();
    eud_sort_items();
}

// Returns a pointer into the table, valid only until items are added, sorted or cleared. It also
// updates the cache, so even a lookup changes shared state.
const PortEudItem* eud_find_item(uint32_t address) {
    // Neighbouring accesses tend to hit the same item, and this check saves them the search. The
    // unsigned difference covers both ends of the range. SIZE_MAX is never below the table's size,
    // so it stands for no cached item.
    if (last_hit < items.size() && address - items[last_hit].address < items[last_hit].size) {
        return &items[last_hit];
    }
    if (items.empty()) {
        eud_build_items();
    }
    // Finds the first item that starts past the address and steps back one. Only that one
    // candidate is tested: with an item at 0x100 of 64 bytes and another at 0x110 of 4, a search
    // for 0x120 stops at the second and finds nothing. Items should therefore not overlap.
    auto it = std::upper_bound(items.begin(), items.end(), address,
                               [](uint32_t a, const PortEudItem& item) { return a < item.address; });
    if (it == items.begin()) {
        return nullptr;
    }
    --it;
    if (address - it->address >= it->size) {
        return nullptr;
    }
    last_hit = static_cast<size_t>(it - items.begin());
    return &*it;
}

void eud_sort_items() {
    std::stable_sort(items.begin(), items.end(),
                     [](const PortEudItem& a, const PortEudItem& b) { return a.address < b.address; });
    // Sorting moves items to other indexes, so the cached one no longer names the same item.
    last_hit = SIZE_MAX;
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        const PortEudItem& a = items[i];
        const PortEudItem& b = items[i + 1];
        // Compares neighbours only, and just logs: overlapping items stay in the table. The sum is
        // 64-bit so that an item at the top of the address space does not wrap.
        if (static_cast<uint64_t>(b.address) < static_cast<uint64_t>(a.address) + a.size) {
            eud_log("items overlap: %s at 0x%08X and %s at 0x%08X", a.name.c_str(), a.address, b.name.c_str(),
                    b.address);
        }
    }
}

// The fixed items must be there already, because the ones added here would make eud_build_items
// return at once. The node storage must have its final size too, as its address is stored in an
// item. For another game, the table is cleared first, since nothing here checks for items of an
// earlier one.
void eud_build_game_items() {
    const uint32_t nodes = eud_node_count();
    // 96 bytes are the 8 list heads of 12 bytes each. They are writable, so a map can point a list
    // at nodes of its own.
    add(kEudTriggerLists, eud_trigger_list_heads(), 96, "trigger lists", false);
    if (nodes > 0) {
        // The item starts 8 bytes into the storage, and lead tells the node lookup that those 8
        // bytes may be used. Without it the first node could not be viewed.
        PortEudItem& item = add(kEudTriggerNodes, eud_trigger_node_storage() + 8, nodes * kEudNodeStride,
                                "trigger nodes", false);
        item.node_area    = 1;
        item.lead         = 8;
    }
    // Placed blocks start right after the last node, so their addresses depend on how many
    // triggers the game has.
    cursor = kEudTriggerNodes + nodes * kEudNodeStride;
    if (map_strings != nullptr && map_strings_size > 0) {
        PortEudItem& item = add(kEudStringSection, map_strings, map_strings_size, "string section", false);
        // Marks the section as a place where nodes may lie. Its lead is not set here, in contrast
        // to the trigger nodes above.
        item.node_area    = 1;
    }
    // Static because the item keeps a pointer to it after this function returns.
    static uint32_t string_pointer = kEudStringSection;
    add(0x5993D4, reinterpret_cast<uint8_t*>(&string_pointer), 4, "string section pointer", true);
    // The blocks the classic program kept on its heap, each placed with its read-only pointer beside it,
    // which reads 0 when the game has no such block; blocks this engine keeps in another form read 0 too.
    auto placed = [](uint8_t* data, size_t size, const char* name, bool read_only, uint32_t pointer_at,
                     const char* pointer_name) {
        // The pointer gets a block of its own, so it stays readable for as long as the item does.
        // A null or empty block takes no address and leaves the cursor alone.
        uint32_t* pointer = reinterpret_cast<uint32_t*>(eud_private_block(4));
        *pointer          = data != nullptr && size != 0
                                ? eud_place_item(data, static_cast<uint32_t>(size), name, read_only)
                                : 0;
        add(pointer_at, reinterpret_cast<uint8_t*>(pointer), 4, pointer_name, true);
    };
    for (const EudNamedAddress& pointer : eud_unserved_block_pointers()) {
        add(pointer.address, zero_area, 4, pointer.name, true);
    }
    // Beyond 256 tiles in either direction both tile blocks are left out and their pointers read
    // 0.
    const bool small_map = map_size.width_tiles <= 256 && map_size.height_tiles <= 256;
    // The tiles as shown are read only: a megatile number past the tileset's would be drawn from outside it.
    placed(small_map ? reinterpret_cast<uint8_t*>(map_megatile_grid.data()) : nullptr,
           map_megatile_grid.size() * 2, "tiles", true, 0x5993C4, "tiles pointer");
    placed(small_map ? reinterpret_cast<uint8_t*>(map_tile_flags.data()) : nullptr, map_tile_flags.size() * 4,
           "tile flags", false, 0x6D1260, "tile flags pointer");
    // Writable and served from the engine's own bytes, so a map's change affects the scripts the
    // engine holds.
    placed(iscript.bytes.data(), iscript.bytes.size(), "iscript.bin", false, 0x6D1200, "iscript.bin pointer");
    for (const EudDialogRow& row : eud_dialog_rows()) {
        uint32_t* pointer     = reinterpret_cast<uint32_t*>(eud_private_block(4));
        uint8_t*  before      = nullptr;
        uint32_t  before_size = 0;
        // Builds a chain: the pointer names the first block, and each later block is linked from
        // the one before it. A count of 3 gives three blocks and two bitmaps, the last block
        // keeping zeros. A count of 0 leaves the pointer at 0.
        for (uint32_t k = 0; k < row.count; ++k) {
            uint8_t*       block = eud_private_block(row.block_bytes);
            const uint32_t at    = eud_place_item(block, row.block_bytes, "a dialog's block", false);
            if (k == 0) {
                *pointer = at;
            } else {
                const uint32_t bitmap =
                    eud_place_item(eud_private_block(68000), 68000, "a dialog's bitmap", false);
                const struct {
                    uint32_t offset;
                    uint32_t value;
                } words[] = {{0, at}, {16, bitmap}, {20, 0xDEADBEE2}, {42, 0xDEADBEEF}, {46, 0xDEADBEE0}};
                for (const auto& w : words) {
                    // Writes only the words that fit in the block: one of 44 bytes takes those at
                    // 0, 16 and 20, but not the one at 42, which would end at 46. Offset 42 is not
                    // aligned, hence the memcpy.
                    if (w.offset + 4 <= before_size) {
                        std::memcpy(before + w.offset, &w.value, 4);
                    }
                }
            }
            before      = block;
            before_size = row.block_bytes;
        }
        add(row.pointer, reinterpret_cast<uint8_t*>(pointer), 4, "a dialog pointer", true);
    }
    eud_build_archive_list(eud_map_file_path());
    // Everything above was appended out of order, so lookups can be relied on only from here.
    eud_sort_items();
    eud_log("%u trigger nodes; string section of %u bytes", nodes,
            map_strings != nullptr ? map_strings_size : 0);
    if (eud_map()) {
        for (const PortEudItem& item : items) {
            // Only items served through a backing can report unknown bytes; raw storage counts as
            // 0.
            const uint32_t unknown =
                item.storage == nullptr && item.backing ? item.backing->unknown_bytes() : 0;
            eud_log("item 0x%08X 0x%X %s%s%s%s", item.address, item.size, item.name.c_str(),
                    item.read_only ? ", read only" : "", item.served_empty ? ", stand-in" : "",
                    unknown != 0 && !item.served_empty ? ", bytes not known" : "");
            if (unknown != 0 && !item.served_empty) {
                eud_log("  %u of its bytes at 1.17's 0x%08X not in Vantrell's data", unknown,
                        item.engine_address);
            }
        }
    }
    if (eud_dat()) {
        eud_dat_read_back();
    }
}
