// The towns' part of the computer players' saved chunk: the worker-link, building-link and town pools, then
// the players' town list heads.
//
// Links become 1-based indices within their pool (0 = none) and units their ids. A loaded chunk is checked
// whole before anything changes: every index inside its pool, every list well linked, every record on
// exactly one list, each link on the list of the town it names and of its own kind, and every unit it names
// present; a damaged chunk fails and leaves the running towns as they were.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "ai/AiGuards.h"
#include "ai/AiPools.h"
#include "ai/AiScript.h"
#include "ai/AiTowns.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "base/compress.h"
#include "platform/little_endian.h"
#include "port/svc/svc_modes.h"
#include "sprites/unit_links.h"
#include "units/record/CUnit.h"

namespace {

// The record sizes are part of the saved form: load_towns finds record i at i times the size, so a
// changed size makes earlier saves unreadable.
constexpr size_t kSavedWorkerSize   = 24;
constexpr size_t kSavedBuildingSize = 44;
constexpr size_t kSavedTownSize     = 460;
constexpr size_t kSavedHeadSize     = 8;

// The cast from the link to its record holds only while the link is the record's first member, and
// the subtraction only for a record inside ai_worker_links. The link of ai_worker_links[2] gives
// 3; null gives 0.
uint32_t worker_number(const AiUnitRecord* link) {
    return link == nullptr
               ? 0
               : static_cast<uint32_t>(reinterpret_cast<const AiWorkerLink*>(link) - ai_worker_links) + 1;
}

// The same numbering for the building pool. Both pools' links have one pointer type, so the
// compiler does not notice a worker link passed here; the number would then be meaningless.
uint32_t building_number(const AiUnitRecord* link) {
    return link == nullptr
               ? 0
               : static_cast<uint32_t>(reinterpret_cast<const AiBuildingLink*>(link) - ai_building_links) + 1;
}

uint32_t town_number(const AiTown* town) {
    return town == nullptr ? 0 : static_cast<uint32_t>(town - ai_towns) + 1;
}

// The owner is an untyped pointer that only the slot's kind explains, so kind and owner must be
// passed as a pair. A kind other than the three gives 0 without looking at the pointer.
uint32_t slot_owner_number(uint8_t kind, void* owner) {
    switch (kind) {
        case kSlotOwnerCaptain:
            return captain_to_id(static_cast<const AiCaptain*>(owner));
        case kSlotOwnerGuard:
            return guard_to_id(owner);
        case kSlotOwnerTown:
            return town_number(static_cast<const AiTown*>(owner));
        default:
            return 0;
    }
}

// The buffer is 4 bytes longer than its records; those last bytes take the number of the pool's
// free list head. kept comes back in bytes, which load_towns divides by the record size.
int read_pool(std::vector<uint8_t>& pool, FILE* file, size_t* kept) {
    return read_ai_pool_image(pool.data(), pool.size() - 4, file, kept);
}

// Saving, loading and towns_save_sources all take their player count from here, so they agree on
// how many list heads there are.
int list_players() {
    return extended_players_enabled ? kAiMaxPlayers : kAiClassicPlayers;
}

// --- the loaded form, checked before it replaces anything ---

struct LoadedLink {
    uint32_t next, prev;
    uint8_t  kind;
    uint8_t  bytes[5];  // job, retries, countdown (workers); slot kinds (buildings)
    uint32_t stamp;
    uint32_t unit, town;
    uint32_t owners[kProductionSlots];
};

// The units are kept as ids in the order main building, repair worker, mineral unit, then the
// three gas sites, the order in which save_towns writes them.
struct LoadedTown {
    uint32_t next, prev, first_worker, first_building;
    uint8_t  player, worker_count, wanted_workers, resource_area, area_changed, danger_countdown,
        has_buildings;
    int16_t  centre_x, centre_y;
    uint32_t units[6];
    TownTask tasks[kTownTaskCount];
};

class Loader {
public:
    // why must outlive the loader, which keeps only a reference to it.
    explicit Loader(const char*& why) : why_(why) {}

    // Walks one list from its head, marking its records with `list`: false when a link leaves the pool,
    // a previous link does not name the record before it, or a record is met twice.
    template <typename Record, typename NextOf, typename PrevOf, typename Visit>
    bool walk(const std::vector<Record>& records, uint32_t head, uint32_t list, std::vector<uint32_t>& marks,
              NextOf next_of, PrevOf prev_of, Visit visit, const char* what) {
        // The number of the record before, 0 at the head: the first record of a list must
        // therefore name no previous one.
        uint32_t before = 0;
        for (uint32_t at = head; at != 0; at = next_of(records[at - 1])) {
            // The range test has to come first, since the other two use the number as an index.
            // The mark test also ends a list that runs in a circle: its second visit to a record
            // finds the mark already set.
            if (at > records.size() || marks[at - 1] != 0 || prev_of(records[at - 1]) != before) {
                why_ = what;
                return false;
            }
            // The mark is set before the visit and stays after the walk, so a later walk over the
            // same marks fails on a record that an earlier list already holds.
            marks[at - 1] = list;
            // The text is not set here: the visitor has named its own reason, or left it empty for
            // a bad index.
            if (!visit(records[at - 1])) {
                return false;
            }
            before = at;
        }
        return true;
    }

    // Shared with load_towns and its visitors, so a walk started inside another walk's visitor
    // reports through the same variable.
    const char*& why_;
};

// Id 0 means no unit and is not looked up. The checks in load_towns take null for any other id as
// damage.
CUnit* unit_of(uint32_t id) {
    return id == 0 ? nullptr : unit_slot_from_id(static_cast<UnitId>(id));
}

}  // namespace

/*
==========
save_towns
==========
*/
int save_towns(FILE* file) {
    const int links = ai_unit_pool_capacity();
    const int towns = ai_town_capacity();

    // Record by record, each pool's blocks in turn: the state hash takes this part every frame. The bytes
    // no field covers are zero.
    // A record past the fresh ones is its links and zeros: written without reading it.
    const int read_w = static_cast<int>(town_fresh_workers().read_count(static_cast<size_t>(links)));
    // Worker and building links share one capacity but have separate fresh counts, so each pool
    // has its own limit between records read and records written as zeros.
    const int read_b = static_cast<int>(town_fresh_buildings().read_count(static_cast<size_t>(links)));
    const int read_t = static_cast<int>(town_fresh_towns().read_count(static_cast<size_t>(towns)));

    const UnitRecordIds unit_number = unit_record_ids(unit_generation_copy());
    AiPoolImageOut      workers(kSavedWorkerSize * static_cast<size_t>(links), file);
    workers.take_records(
        kSavedWorkerSize, static_cast<size_t>(read_w), [unit_number](size_t i, uint8_t* out) {
            // The links (0, 4), kind, job, retries and countdown (8..11), stamp (12), unit (16) and town
            // (20), put together as three words.
            const AiWorkerLink& w = ai_worker_links[i];
            // The low half lands at byte 0 and the high half at byte 4, because the word is
            // written little-endian. Next 3 and previous 0 give the bytes 3, 0, 0, 0, 0, 0, 0, 0.
            plat::write_le64(out, worker_number(w.link.next) | uint64_t{worker_number(w.link.prev)} << 32);
            // The shifts follow the byte offsets less 8: job at bit 8 is byte 9, and the stamp at
            // bit 32 is byte 12. The fields are widened before the shift, as a 32-bit value cannot
            // be shifted by 32.
            plat::write_le64(out + 8, w.link.kind | uint64_t{w.job} << 8 | uint64_t{w.retries} << 16 |
                                          uint64_t{w.countdown} << 24 | uint64_t{w.stamp} << 32);
            plat::write_le64(out + 16, unit_number(w.unit) | uint64_t{town_number(w.town)} << 32);
        });
    workers.take_fresh(kSavedWorkerSize, static_cast<size_t>(read_w), static_cast<size_t>(links));
    // The free list's head lies outside the records, so it goes through finish and comes back as
    // the last 4 bytes that load_towns reads.
    AiWorkerLink* free_w = *town_free_workers_head();
    if (workers.finish(free_w == nullptr ? 0 : worker_number(&free_w->link)) == 0) {
        return 0;
    }

    AiPoolImageOut buildings(kSavedBuildingSize * static_cast<size_t>(links), file);
    buildings.take_records(
        kSavedBuildingSize, static_cast<size_t>(read_b), [unit_number](size_t i, uint8_t* out) {
            // The links (0, 4), kind (8), slot kinds (9..13) and two zero bytes, unit (16), town (20) and the
            // slots' owners (24..43), put together as words.
            const AiBuildingLink& b          = ai_building_links[i];
            // Starts at zero because the copy fills only the first kProductionSlots bytes; the
            // rest become the record's two zero bytes.
            uint64_t              slot_kinds = 0;
            std::memcpy(&slot_kinds, b.slot_kinds, kProductionSlots);
            // Turns the copied bytes into a number whose lowest byte is slot 0 on either byte
            // order, so the shift below puts slot 0 at byte 9. A slot 0 of kind 2 gives 2 here and
            // 0x200 after the shift.
            slot_kinds           = plat::read_le64(reinterpret_cast<const uint8_t*>(&slot_kinds));
            const uint64_t kinds = b.link.kind | slot_kinds << 8;
            uint32_t       owners[kProductionSlots] = {};
            // A slot of kind 0 names no owner: most links (the free ones) have none at all.
            for (int s = 0; slot_kinds != 0 && s < kProductionSlots; ++s) {
                owners[s] = slot_owner_number(b.slot_kinds[s], b.slot_owners[s]);
            }
            plat::write_le64(out,
                             building_number(b.link.next) | uint64_t{building_number(b.link.prev)} << 32);
            plat::write_le64(out + 8, kinds);
            plat::write_le64(out + 16, unit_number(b.unit) | uint64_t{town_number(b.town)} << 32);
            plat::write_le64(out + 24, owners[0] | uint64_t{owners[1]} << 32);
            plat::write_le64(out + 32, owners[2] | uint64_t{owners[3]} << 32);
            // The last owner takes a 4-byte write: an 8-byte one at offset 40 would run 4 bytes
            // past the 44-byte record into the next.
            plat::write_le32(out + 40, owners[4]);
        });
    buildings.take_fresh(kSavedBuildingSize, static_cast<size_t>(read_b), static_cast<size_t>(links));
    // The packing above writes owners 0 to 4 by hand, so it is right for five slots only. Another
    // slot count stops the build here instead of shifting the saved form.
    static_assert(9 + kProductionSlots == 14 && 24 + 4 * kProductionSlots == kSavedBuildingSize);
    AiBuildingLink* free_b = *town_free_buildings_head();
    if (buildings.finish(free_b == nullptr ? 0 : building_number(&free_b->link)) == 0) {
        return 0;
    }

    AiPoolImageOut pool(kSavedTownSize * static_cast<size_t>(towns), file);
    pool.take_records(kSavedTownSize, static_cast<size_t>(read_t), [unit_number](size_t i, uint8_t* out) {
        const AiTown& t = ai_towns[i];
        // Bytes 8 to 11, 16 to 19 and 25 are written by no line below and would otherwise hold
        // whatever the buffer held. The bytes from 60 on need no clearing, as the tasks fill them.
        std::memset(out, 0, 60);
        plat::write_le32(out, town_number(t.next));
        plat::write_le32(out + 4, town_number(t.previous));
        // The null test comes before the link's address is taken, since a town may have no workers
        // or no buildings.
        plat::write_le32(out + 12, t.first_worker == nullptr ? 0 : worker_number(&t.first_worker->link));
        plat::write_le32(out + 20,
                         t.first_building == nullptr ? 0 : building_number(&t.first_building->link));
        out[24] = t.player;
        out[26] = t.worker_count;
        out[27] = t.wanted_workers;
        out[28] = t.resource_area;
        out[29] = t.area_changed;
        out[30] = t.danger_countdown;
        out[31] = t.has_buildings;
        // The centre is signed but stored as its 16 bits: -1 is saved as 65535, and the load's
        // cast to int16_t makes it -1 again.
        plat::write_le16(out + 32, static_cast<uint16_t>(t.centre_x));
        plat::write_le16(out + 34, static_cast<uint16_t>(t.centre_y));
        // This order is the saved form: load_towns takes the units back by index, 0 to 2 for the
        // single ones and 3 to 5 for the gas sites.
        const CUnit* units[6] = {t.main_building, t.repair_worker, t.mineral_unit,
                                 t.gas_sites[0],  t.gas_sites[1],  t.gas_sites[2]};
        for (int k = 0; k < 6; ++k) {
            plat::write_le32(out + 36 + 4 * k, unit_number(units[k]));
        }
        // On a little-endian host the task list is its saved form already (the state hash saves the towns
        // every frame).
        static_assert(sizeof(TownTask) == 4 && offsetof(TownTask, priority) == 1 &&
                      offsetof(TownTask, id) == 2);
        // Ties the task count to the record size: 460 less the 60 bytes of fields leaves room for
        // 100 tasks of 4 bytes.
        static_assert(60 + 4 * kTownTaskCount == kSavedTownSize);
        if constexpr (plat::kHostLittleEndian) {
            std::memcpy(out + 60, t.tasks, 4 * kTownTaskCount);
        } else {
            for (int k = 0; k < kTownTaskCount; ++k) {
                uint8_t* task = out + 60 + 4 * k;
                task[0]       = t.tasks[k].packed;
                task[1]       = t.tasks[k].priority;
                plat::write_le16(task + 2, t.tasks[k].id);
            }
        }
    });
    pool.take_fresh(kSavedTownSize, static_cast<size_t>(read_t), static_cast<size_t>(towns));
    if (pool.finish(town_number(*town_free_towns_head())) == 0) {
        return 0;
    }
    // Each player has 8 bytes: the first 4 stay zero and the second 4 hold the number of the first
    // town, 0 for an empty list.
    uint8_t heads[kSavedHeadSize * kAiMaxPlayers] = {};
    for (int p = 0; p < list_players(); ++p) {
        plat::write_le32(heads + kSavedHeadSize * p + 4, town_number(first_town(p)));
    }
    // The classic players' heads are always a block of their own and the extended players' follow
    // only with the mode on. load_towns reads by the same flag, so a chunk must be loaded in the
    // mode it was saved in.
    if (write_compressed_block(heads, kSavedHeadSize * kAiClassicPlayers, file) == 0) {
        return 0;
    }
    if (extended_players_enabled && write_compressed_block(heads + kSavedHeadSize * kAiClassicPlayers,
                                                           kSavedHeadSize * kAiExtendedPlayers, file) == 0) {
        return 0;
    }
    return 1;
}

namespace {

// The writer of the sources: every length is known before, so the room is made once.
struct SourcesOut {
    // Moves forward with each write and is checked against no end, so the size computed in
    // towns_save_sources must match the writes exactly.
    uint8_t* at;

    template <typename T>
    void bytes(const T* data, size_t count) {
        if (count != 0) {
            std::memcpy(at, data, sizeof(T) * count);
            at += sizeof(T) * count;
        }
    }
    // Copied byte by byte, as the place after a run of records need not be aligned for a 64-bit
    // store. The word keeps the host's byte order, unlike the saved form.
    void word(uint64_t word) {
        std::memcpy(at, &word, sizeof word);
        at += sizeof word;
    }
};

}  // namespace

// Gathers what save_towns depends on without building the saved form, so equal results stand for
// equal saved towns. Whatever save_towns newly reads must be added here too, or a change in it
// would not show.
void towns_save_sources(std::vector<uint8_t>* out) {
    const int    links   = ai_unit_pool_capacity();
    const int    towns   = ai_town_capacity();
    const size_t read_w  = town_fresh_workers().read_count(static_cast<size_t>(links));
    const size_t read_b  = town_fresh_buildings().read_count(static_cast<size_t>(links));
    const size_t read_t  = town_fresh_towns().read_count(static_cast<size_t>(towns));
    const auto   players = static_cast<size_t>(list_players());
    // Six counts and flags, three free heads, one head per player, one unit per worker link, a
    // unit and five owners per building link, six units per town. With 8 players, 2 worker links,
    // 1 building link and 1 town this is 6 + 3 + 8 + 2 + 6 + 6 = 31 words, or 248 bytes beside the
    // records.
    const size_t words   = 6 + 3 + players + read_w + (1 + kProductionSlots) * read_b + 6 * read_t;
    out->resize(8 * words + sizeof(AiWorkerLink) * read_w + sizeof(AiBuildingLink) * read_b +
                sizeof(AiTown) * read_t);
    SourcesOut put{out->data()};
    // The counts go first because they decide where everything after them lies.
    put.word(static_cast<uint64_t>(links));
    put.word(static_cast<uint64_t>(towns));
    put.word(read_w);
    put.word(read_b);
    put.word(read_t);
    put.word(extended_players_enabled ? 1 : 0);
    // The records' bytes: their links, towns and pools' heads are pointers into the fixed pools, which the
    // save numbers by place alone. Bytes no field covers may differ while the fields do not; the bytes are
    // then only made again.
    put.bytes(ai_worker_links, read_w);
    put.bytes(ai_building_links, read_b);
    put.bytes(ai_towns, read_t);
    // The free heads are kept outside the records, so the copied records alone would not show a
    // change of head.
    put.word(
        worker_number(*town_free_workers_head() == nullptr ? nullptr : &(*town_free_workers_head())->link));
    put.word(building_number(*town_free_buildings_head() == nullptr ? nullptr
                                                                    : &(*town_free_buildings_head())->link));
    put.word(town_number(*town_free_towns_head()));
    for (size_t p = 0; p < players; ++p) {
        put.word(town_number(first_town(static_cast<int>(p))));
    }
    // What the save reads beyond the records: a unit's id takes its record's generation, and an owner's id
    // its captain's or guard's place in its own pool (a slot of kind 0 names none).
    const UnitRecordIds unit_number = unit_record_ids(unit_generation_copy());
    for (size_t i = 0; i < read_w; ++i) {
        put.word(unit_number(ai_worker_links[i].unit));
    }
    for (size_t i = 0; i < read_b; ++i) {
        const AiBuildingLink& b = ai_building_links[i];
        put.word(unit_number(b.unit));
        for (int k = 0; k < kProductionSlots; ++k) {
            // Empty slots put their 0 as well, which keeps the five owner words per link that the
            // size above counts on.
            put.word(slot_owner_number(b.slot_kinds[k], b.slot_owners[k]));
        }
    }
    for (size_t i = 0; i < read_t; ++i) {
        const AiTown& t        = ai_towns[i];
        const CUnit*  units[6] = {t.main_building, t.repair_worker, t.mineral_unit,
                                  t.gas_sites[0],  t.gas_sites[1],  t.gas_sites[2]};
        for (const CUnit* u : units) {
            // Null units put a word too, so that each town takes exactly six.
            put.word(unit_number(u));
        }
    }
}

/*
==========
load_towns
==========
*/
int load_towns(uint32_t, FILE* file) {
    const int            links = ai_unit_pool_capacity();
    const int            towns = ai_town_capacity();
    // The 4 extra bytes in each buffer are the room for the free list's head that read_pool
    // expects.
    std::vector<uint8_t> workers(kSavedWorkerSize * static_cast<size_t>(links) + 4);
    std::vector<uint8_t> buildings(kSavedBuildingSize * static_cast<size_t>(links) + 4);
    std::vector<uint8_t> pool(kSavedTownSize * static_cast<size_t>(towns) + 4);
    uint8_t              heads[kSavedHeadSize * kAiMaxPlayers] = {};
    size_t               kept_w = 0, kept_b = 0, kept_t = 0;
    // The reads must run in the order save_towns wrote the blocks, and the first failure skips the
    // rest. Everything goes into local buffers, so returning here leaves the running towns
    // untouched.
    if (read_pool(workers, file, &kept_w) == 0 || read_pool(buildings, file, &kept_b) == 0 ||
        read_pool(pool, file, &kept_t) == 0 ||
        read_compressed_block(heads, kSavedHeadSize * kAiClassicPlayers, file) == 0) {
        return 0;
    }
    if (extended_players_enabled && read_compressed_block(heads + kSavedHeadSize * kAiClassicPlayers,
                                                          kSavedHeadSize * kAiExtendedPlayers, file) == 0) {
        return 0;
    }

    // Both link pools are decoded into one form so that one walk serves both. Links stay numbers
    // until all checks are done, since a number can be tested against the pool and a pointer could
    // not.
    std::vector<LoadedLink> w(static_cast<size_t>(links));
    std::vector<LoadedLink> b(static_cast<size_t>(links));
    for (int i = 0; i < links; ++i) {
        const uint8_t* in = workers.data() + kSavedWorkerSize * static_cast<size_t>(i);
        LoadedLink&    l  = w[static_cast<size_t>(i)];
        // A worker link fills three of the five bytes and has no owners; a building link below
        // fills all five and has no stamp, so its stamp is 0.
        l                 = {plat::read_le32(in),
                             plat::read_le32(in + 4),
                             in[8],
                             {in[9], in[10], in[11], 0, 0},
                             plat::read_le32(in + 12),
                             plat::read_le32(in + 16),
                             plat::read_le32(in + 20),
                             {}};
        const uint8_t* bi = buildings.data() + kSavedBuildingSize * static_cast<size_t>(i);
        LoadedLink&    k  = b[static_cast<size_t>(i)];
        k                 = {plat::read_le32(bi),
                             plat::read_le32(bi + 4),
                             bi[8],
                             {bi[9], bi[10], bi[11], bi[12], bi[13]},
                             0,
                             plat::read_le32(bi + 16),
                             plat::read_le32(bi + 20),
                             {}};
        for (int s = 0; s < kProductionSlots; ++s) {
            k.owners[s] = plat::read_le32(bi + 24 + 4 * s);
        }
    }
    std::vector<LoadedTown> t(static_cast<size_t>(towns));
    for (int i = 0; i < towns; ++i) {
        const uint8_t* in  = pool.data() + kSavedTownSize * static_cast<size_t>(i);
        LoadedTown&    l   = t[static_cast<size_t>(i)];
        l.next             = plat::read_le32(in);
        l.prev             = plat::read_le32(in + 4);
        l.first_worker     = plat::read_le32(in + 12);
        l.first_building   = plat::read_le32(in + 20);
        l.player           = in[24];
        l.worker_count     = in[26];
        l.wanted_workers   = in[27];
        l.resource_area    = in[28];
        l.area_changed     = in[29];
        l.danger_countdown = in[30];
        l.has_buildings    = in[31];
        l.centre_x         = static_cast<int16_t>(plat::read_le16(in + 32));
        l.centre_y         = static_cast<int16_t>(plat::read_le16(in + 34));
        for (int k = 0; k < 6; ++k) {
            l.units[k] = plat::read_le32(in + 36 + 4 * k);
        }
        for (int k = 0; k < kTownTaskCount; ++k) {
            const uint8_t* task = in + 60 + 4 * k;
            // Byte 0 is the packed field, byte 1 the priority and bytes 2 and 3 the id, matching
            // both ways save_towns writes a task.
            l.tasks[k]          = {task[0], task[1], plat::read_le16(task + 2)};
        }
    }

    // Stays null when a head number is out of range; the log line then says "bad index".
    const char*                      why = nullptr;
    Loader                           loader(why);
    // 0 marks a record no walk has reached. Towns get their player's number plus one, links get
    // their town's number, and records on a free list get kFree.
    std::vector<uint32_t>            town_marks(static_cast<size_t>(towns), 0);
    std::vector<uint32_t>            worker_marks(static_cast<size_t>(links), 0);
    std::vector<uint32_t>            building_marks(static_cast<size_t>(links), 0);
    std::unordered_set<const CUnit*> linked;  // membership only: each unit carries one link
    auto                             next_t = [](const LoadedTown& x) { return x.next; };
    auto                             prev_t = [](const LoadedTown& x) { return x.prev; };
    auto                             next_l = [](const LoadedLink& x) { return x.next; };
    auto                             prev_l = [](const LoadedLink& x) { return x.prev; };
    auto                             none   = [](const auto&) { return true; };

    bool ok = true;
    for (int p = 0; ok && p < list_players(); ++p) {
        const uint32_t head = plat::read_le32(heads + kSavedHeadSize * p + 4);
        // One more than the slot, as player 0 would otherwise leave its towns looking unreached.
        uint32_t       mark = static_cast<uint32_t>(p) + 1;
        ok                  = head <= static_cast<uint32_t>(towns) &&
             loader.walk(
                 t, head, mark, town_marks, next_t, prev_t,
                 [&](const LoadedTown& x) {
                     if (x.player != p) {
                         why = "a town on another player's list";
                         return false;
                     }
                     // The town's own number is worked out from its address, so walk must hand
                     // over the element of t itself and not a copy.
                     const uint32_t self = static_cast<uint32_t>(&x - t.data()) + 1;
                     for (uint32_t u : x.units) {
                         if (u != 0 && unit_of(u) == nullptr) {
                             why = "a town names a unit that does not exist";
                             return false;
                         }
                     }
                     auto check_link = [&](const LoadedLink& l, uint8_t kind) {
                         CUnit* unit = unit_of(l.unit);
                         // A unit has a single ai pointer, so insert fails on a unit met before,
                         // be it twice in one list, in two towns, or once as a worker and once as
                         // a building. The null test comes before it, so null is never put in the
                         // set.
                         if (l.kind != kind || l.town != self || unit == nullptr ||
                             !linked.insert(unit).second) {
                             why = "a town's link is of another kind, town or unit";
                             return false;
                         }
                         if (kind == kAiLinkBuilding) {
                             for (int s = 0; s < kProductionSlots; ++s) {
                                 // A town owner is turned into a pointer by plain indexing into
                                 // ai_towns later, so its number has to be inside the pool; 0
                                 // passes and becomes null.
                                 if (l.bytes[s] == kSlotOwnerTown &&
                                     l.owners[s] > static_cast<uint32_t>(towns)) {
                                     why = "a production slot names a town outside the pool";
                                     return false;
                                 }
                             }
                         }
                         return true;
                     };
                     // Both lists are walked while their town is being visited, because the links
                     // must name this town. The chain stops at the first failure, so a later check
                     // does not replace its reason.
                     return x.first_worker <= static_cast<uint32_t>(links) &&
                            x.first_building <= static_cast<uint32_t>(links) &&
                            loader.walk(
                                w, x.first_worker, self, worker_marks, next_l, prev_l,
                                [&](const LoadedLink& l) { return check_link(l, kAiLinkWorker); },
                                "a town's worker list is not well linked") &&
                            loader.walk(
                                b, x.first_building, self, building_marks, next_l, prev_l,
                                [&](const LoadedLink& l) { return check_link(l, kAiLinkBuilding); },
                                "a town's building list is not well linked");
                 },
                 "a player's town list is not well linked");
    }
    // The last 4 bytes of each buffer, behind the records, are the free list's head.
    const uint32_t free_w = plat::read_le32(workers.data() + workers.size() - 4);
    const uint32_t free_b = plat::read_le32(buildings.data() + buildings.size() - 4);
    const uint32_t free_t = plat::read_le32(pool.data() + pool.size() - 4);
    // Larger than any town number or player mark used here, so a free record cannot be mistaken
    // for one in use.
    const uint32_t kFree  = 0xFFFFFFFFu;
    // The free lists are walked after the towns' lists and over the same marks, so a record that
    // is both in use and free fails here. Their records are checked for links only, as none
    // accepts whatever else they hold.
    ok =
        ok && free_w <= static_cast<uint32_t>(links) && free_b <= static_cast<uint32_t>(links) &&
        free_t <= static_cast<uint32_t>(towns) &&
        loader.walk(w, free_w, kFree, worker_marks, next_l, prev_l, none,
                    "the free worker links are not well linked") &&
        loader.walk(b, free_b, kFree, building_marks, next_l, prev_l, none,
                    "the free building links are not well linked") &&
        loader.walk(t, free_t, kFree, town_marks, next_t, prev_t, none, "the free towns are not well linked");
    if (ok) {
        for (int i = 0; i < links && ok; ++i) {
            // The walks rule out a record on two lists; this rules out a record on none, which
            // could never be handed out again. The two link pools have the same capacity, so one
            // loop covers both.
            ok = worker_marks[static_cast<size_t>(i)] != 0 && building_marks[static_cast<size_t>(i)] != 0;
        }
        for (int i = 0; i < towns && ok; ++i) {
            ok = town_marks[static_cast<size_t>(i)] != 0;
        }
        if (!ok) {
            why = "a record is on no list";
        }
    }
    if (!ok) {
        log_ai_script("a saved game's towns are damaged (%s); not loaded",
                      why == nullptr ? "bad index" : why);
        return 0;
    }

    // Every check passed: the units of the towns in play let their links go, the pools take the loaded
    // records, and each unit gets its link back.
    for (int p = 0; p < kAiMaxPlayers; ++p) {
        // This has to come before the pools are overwritten, since it follows the old lists. A
        // unit that the loaded towns do not link would otherwise keep pointing into a record that
        // now belongs to another unit.
        for (AiTown* town = *town_list_head(p); town != nullptr; town = town->next) {
            for (AiWorkerLink* x = town->first_worker; x != nullptr; x = next_worker(x)) {
                x->unit->ai = nullptr;
            }
            for (AiBuildingLink* x = town->first_building; x != nullptr; x = next_building(x)) {
                x->unit->ai = nullptr;
            }
        }
    }
    // The reverse of worker_number and its kin: 1 is element 0 and 0 is null. Nothing is tested
    // here, because the checks above have bounded the numbers.
    auto worker_at   = [](uint32_t n) { return n == 0 ? nullptr : &ai_worker_links[n - 1].link; };
    auto building_at = [](uint32_t n) { return n == 0 ? nullptr : &ai_building_links[n - 1].link; };
    auto town_at     = [](uint32_t n) { return n == 0 ? nullptr : &ai_towns[n - 1]; };
    for (int i = 0; i < links; ++i) {
        const LoadedLink& l    = w[static_cast<size_t>(i)];
        AiWorkerLink&     x    = ai_worker_links[i];
        // Each mark is known to be set by now, so a record that is not free is on a town's list.
        const bool        used = worker_marks[static_cast<size_t>(i)] != kFree;
        x                      = {};
        // Free records get their links back as well, because the free list runs through them;
        // their kind is 0 and the fields below stay reset.
        x.link                 = {worker_at(l.next), worker_at(l.prev), used ? l.kind : uint8_t{0}};
        if (used) {
            x.job       = l.bytes[0];
            x.retries   = l.bytes[1];
            x.countdown = l.bytes[2];
            x.stamp     = l.stamp;
            x.unit      = unit_of(l.unit);
            x.town      = town_at(l.town);
            // check_link has made sure that the unit exists and that no other link claims it, so
            // the pointer can be followed and is set once.
            x.unit->ai  = &x.link;
        }
        const LoadedLink& m  = b[static_cast<size_t>(i)];
        AiBuildingLink&   y  = ai_building_links[i];
        const bool        bu = building_marks[static_cast<size_t>(i)] != kFree;
        y                    = {};
        y.link               = {building_at(m.next), building_at(m.prev), bu ? m.kind : uint8_t{0}};
        if (bu) {
            y.unit = unit_of(m.unit);
            y.town = town_at(m.town);
            for (int s = 0; s < kProductionSlots; ++s) {
                y.slot_kinds[s] = m.bytes[s];
                // The kind decides which pool the number belongs to, mirroring slot_owner_number.
                // For another kind the number is dropped and the owner stays as the reset left it.
                switch (m.bytes[s]) {
                    case kSlotOwnerCaptain:
                        y.slot_owners[s] = captain_from_id(m.owners[s]);
                        break;
                    case kSlotOwnerGuard:
                        y.slot_owners[s] = guard_from_id(m.owners[s]);
                        break;
                    case kSlotOwnerTown:
                        y.slot_owners[s] = town_at(m.owners[s]);
                        break;
                    default:
                        break;
                }
            }
            y.unit->ai = &y.link;
        }
    }
    for (int i = 0; i < towns; ++i) {
        const LoadedTown& l = t[static_cast<size_t>(i)];
        AiTown&           x = ai_towns[i];
        x                   = {};
        x.next              = town_at(l.next);
        x.previous          = town_at(l.prev);
        // A free town needs only the two links set above; the rest of it stays reset.
        if (town_marks[static_cast<size_t>(i)] == kFree) {
            continue;
        }
        // Goes from the link back to its record, which again relies on the link being the record's
        // first member. A list head of 0 stays null.
        x.first_worker     = reinterpret_cast<AiWorkerLink*>(worker_at(l.first_worker));
        x.first_building   = reinterpret_cast<AiBuildingLink*>(building_at(l.first_building));
        x.player           = l.player;
        x.worker_count     = l.worker_count;
        x.wanted_workers   = l.wanted_workers;
        x.resource_area    = l.resource_area;
        x.area_changed     = l.area_changed;
        x.danger_countdown = l.danger_countdown;
        x.has_buildings    = l.has_buildings;
        x.centre_x         = l.centre_x;
        x.centre_y         = l.centre_y;
        // Ids that name no unit were refused earlier, so null here means that the town had none.
        x.main_building    = unit_of(l.units[0]);
        x.repair_worker    = unit_of(l.units[1]);
        x.mineral_unit     = unit_of(l.units[2]);
        for (int k = 0; k < kTownGasSites; ++k) {
            x.gas_sites[k] = unit_of(l.units[3 + k]);
        }
        std::memcpy(x.tasks, l.tasks, sizeof x.tasks);
    }
    // Turns the bytes kept into record counts: 240 bytes of worker links are 10 records. The pools
    // thereby learn how many records at their start the load filled.
    town_pools_loaded(kept_w / kSavedWorkerSize, kept_b / kSavedBuildingSize, kept_t / kSavedTownSize);
    *town_free_workers_head()   = reinterpret_cast<AiWorkerLink*>(worker_at(free_w));
    *town_free_buildings_head() = reinterpret_cast<AiBuildingLink*>(building_at(free_b));
    *town_free_towns_head()     = town_at(free_t);
    // Slots beyond the players with saved lists are emptied too, so that no head from before the
    // load points into the replaced records.
    for (int p = 0; p < kAiMaxPlayers; ++p) {
        *town_list_head(p) =
            p < list_players() ? town_at(plat::read_le32(heads + kSavedHeadSize * p + 4)) : nullptr;
    }
    return 1;
}
