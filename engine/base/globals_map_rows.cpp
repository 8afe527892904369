// The rows of the globals map, generated from the globals this program declares with a classic address.
//
// Each declaration gives a global's classic place and element shape and its fields; the widened offsets are
// laid out here in classic-address order, 16-byte aligned, so that the rows come out sorted both ways as
// the map's searches need.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/globals_map.h"

namespace {

struct FieldDecl {
    uint32_t classic_offset;
    uint32_t widened_offset;
    uint16_t size;
    uint16_t kind;
};

struct GlobalDecl {
    uint32_t               classic_address;
    uint32_t               count;
    uint32_t               classic_element_size;
    uint32_t               widened_element_size;
    uint32_t               room;  // elements of room in the widened section (at least count)
    std::vector<FieldDecl> fields;
};

// The heads of the engine's intrusive lists: a first and a last link, both pointers.
const uint32_t kListHeads[] = {0x503034, 0x5032A4, 0x5032B4, 0x5032C0, 0x5033C8, 0x5033E4, 0x503D90, 0x508118,
                               0x508170, 0x5081A4, 0x508204, 0x508210, 0x50821C, 0x5082FC, 0x508D30, 0x508D3C,
                               0x508D60, 0x50936C, 0x509378, 0x5093CC, 0x50E0DC, 0x50E0E8, 0x50E0F4, 0x50E100,
                               0x50E10C, 0x50E118, 0x50E124, 0x50E130, 0x50EF3C, 0x50EF68, 0x50F0D8};

// A classic critical section is 24 bytes; its widened room holds the program's own lock.
constexpr uint32_t kCriticalSectionRoom = 64;
static_assert(sizeof(std::recursive_mutex) <= kCriticalSectionRoom, "the lock must fit its widened room");

std::vector<GlobalDecl> declarations() {
    std::vector<GlobalDecl> d;
    for (uint32_t head : kListHeads) {
        d.push_back({head, 1, 8, 16, 1, {{0, 0, 4, kFieldPointer}, {4, 8, 4, kFieldPointer}}});
    }
    for (uint32_t section : kCriticalSections) {
        d.push_back({section, 1, 24, kCriticalSectionRoom, 1, {{0, 0, 24, kFieldBytes}}});
    }
    d.push_back({kLeagueEventHandle, 1, 4, 8, 1, {{0, 0, 4, kFieldPointer}}});
    std::sort(d.begin(), d.end(),
              [](const GlobalDecl& a, const GlobalDecl& b) { return a.classic_address < b.classic_address; });
    return d;
}

struct Generated {
    std::vector<GlobalRow>   rows;
    std::vector<GlobalField> fields;
    size_t                   size = 0;
};

const Generated& generated() {
    static const Generated g = [] {
        Generated out;
        uint32_t  offset = 0;
        for (const GlobalDecl& d : declarations()) {
            GlobalRow row{};
            row.classic_address      = d.classic_address;
            row.classic_size         = d.count * d.classic_element_size;
            row.widened_offset       = offset;
            row.widened_size         = d.room * d.widened_element_size;
            row.count                = d.count;
            row.classic_element_size = d.classic_element_size;
            row.widened_element_size = d.widened_element_size;
            row.first_field          = static_cast<uint32_t>(out.fields.size());
            row.field_count          = static_cast<uint32_t>(d.fields.size());
            for (const FieldDecl& f : d.fields) {
                out.fields.push_back(GlobalField{f.classic_offset, f.widened_offset, f.size, f.kind});
            }
            out.rows.push_back(row);
            offset += (row.widened_size + 15) & ~15u;
        }
        out.size = offset;
        return out;
    }();
    return g;
}

const uint8_t kLeagueText[] = "Cindergate League Connected";

}  // namespace

const std::vector<GlobalRow>& declared_global_rows() {
    return generated().rows;
}

const std::vector<GlobalField>& declared_global_fields() {
    return generated().fields;
}

size_t declared_widened_size() {
    return generated().size;
}

const std::vector<InitialBlock>& declared_initial_blocks() {
    static const std::vector<InitialBlock> blocks = {
        {kLeagueEventText, sizeof kLeagueText, kLeagueText},
    };
    return blocks;
}

const std::vector<uint32_t>& declared_pointer_slots() {
    static const std::vector<uint32_t> slots;
    return slots;
}
