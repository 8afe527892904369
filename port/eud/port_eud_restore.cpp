// Restoring changed data: the engine keeps its .dat tables and some timing tables for the whole run, so what
// one memory-address game writes into them would stay in every later game. The start of such a game saves
// them and the end of the game (or the next start, whichever comes first) puts them back, reporting which
// tables had changed. The .dat read-back compares what the map serves for every .dat field with the file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sprites/iscript.h"
#include "engine/units/record/UnitsDat.h"
#include "port/data/port_kovelfile.h"
#include "port/eud/port_eud.h"
#include "port/eud/port_eud_tables.h"

namespace {

// The length is kept only as copy.size(). These blocks go back without a comparison, so changes in
// them never reach the report.
struct RangeCopy {
    uint8_t*             bytes;
    std::vector<uint8_t> copy;
};

// One entry is one column of a .dat table, or the whole of iscript.bin, so several can share a
// name. Entries of one table stand next to each other, which the report relies on to merge them.
struct TableCopy {
    const char*          name;
    uint8_t*             bytes;
    std::vector<uint8_t> copy;
    // Put back only while the engine still keeps the table there (a table loaded again is left alone).
    bool (*still_there)(const uint8_t* bytes, size_t size) = nullptr;
};

// Compares address and size alone and never reads through the old pointer, which may dangle after
// a reload.
bool iscript_still_there(const uint8_t* bytes, size_t size) {
    return iscript.bytes.data() == bytes && iscript.bytes.size() == size;
}

// Both lists empty means that no snapshot is held; restoring clears them, so that the next start
// copies afresh.
std::vector<RangeCopy> range_copies;
std::vector<TableCopy> table_copies;

}  // namespace

bool eud_snapshot_taken() {
    return !range_copies.empty() || !table_copies.empty();
}

// A second call before a restore keeps the first copies; copying again would make a game's own
// writes the state to go back to.
void eud_snapshot_data() {
    if (eud_snapshot_taken()) {
        return;
    }
    for (const PortEudRestoredRange& r : eud_restored_ranges()) {
        range_copies.push_back({r.bytes, std::vector<uint8_t>(r.bytes, r.bytes + r.size)});
    }
    for (const EudDatTable& table : eud_dat_tables()) {
        size_t               count = 0;
        const WideDatColumn* columns =
            table.engine_columns != nullptr ? table.engine_columns(&count) : nullptr;
        for (size_t i = 0; columns != nullptr && i < count; ++i) {
            // `first` counts rows, not bytes: with first 106 and a stored size of 2, the copy
            // begins 212 bytes into the array.
            auto* base = static_cast<uint8_t*>(columns[i].destination) +
                         static_cast<size_t>(columns[i].first) * columns[i].stored_size;
            const uint32_t size = columns[i].stored_size * columns[i].count;
            table_copies.push_back({table.name, base, std::vector<uint8_t>(base, base + size)});
        }
    }
    if (!iscript.bytes.empty()) {
        table_copies.push_back({"iscript.bin", iscript.bytes.data(), iscript.bytes, iscript_still_there});
    }
}

void eud_restore_changed_data() {
    for (const RangeCopy& r : range_copies) {
        std::memcpy(r.bytes, r.copy.data(), r.copy.size());
    }
    range_copies.clear();
    std::vector<std::pair<std::string, uint32_t>> report;
    for (const TableCopy& t : table_copies) {
        // Has to come before the comparison and the memcpy, since both touch t.bytes.
        if (t.still_there != nullptr && !t.still_there(t.bytes, t.copy.size())) {
            continue;
        }
        uint32_t changed = 0;
        for (size_t i = 0; i < t.copy.size(); ++i) {
            changed += t.bytes[i] != t.copy[i] ? 1 : 0;
        }
        if (changed != 0) {
            // Columns of one table add up to one figure: 3 changed bytes in one units.dat column
            // and 5 in a later one are reported as "units.dat 8". Unchanged columns between them
            // add no entry and so do not split it.
            if (!report.empty() && report.back().first == t.name) {
                report.back().second += changed;
            } else {
                report.emplace_back(t.name, changed);
            }
        }
        std::memcpy(t.bytes, t.copy.data(), t.copy.size());
    }
    table_copies.clear();
    if (!report.empty()) {
        std::string text;
        for (const auto& [name, count] : report) {
            text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
        }
        eud_log("the bytes the last EUD game changed in the .dat tables and iscript.bin, put back: %s",
                text.c_str());
    }
}

void eud_dat_read_back() {
    uint32_t fields = 0;
    uint32_t bytes  = 0;
    uint32_t differ = 0;
    for (const EudDatTable& table : eud_dat_tables()) {
        const std::string path  = std::string("arr\\") + table.name;
        void*             block = nullptr;
        uint32_t          size  = 0;
        if (kovel_file_load(path.c_str(), &block, &size, 0, nullptr) == 0 || block == nullptr) {
            eud_log("dat read-back: %s does not load", path.c_str());
            continue;
        }
        const auto* file     = static_cast<const uint8_t*>(block);
        // Runs on from field to field, because the file holds them end to end in the order of
        // table.fields.
        uint32_t    position = 0;
        for (uint32_t f = 0; f < table.field_count; ++f) {
            const EudDatField& field       = table.fields[f];
            const uint32_t     total       = field.element * field.count;
            uint32_t           diffs       = 0;
            uint32_t           first       = 0;
            int                served_byte = 0;
            int                file_byte   = 0;
            for (uint32_t i = 0; i < total; ++i) {
                uint8_t   b       = 0;
                // -1 stands for a byte that cannot be read, on either side, so it is not mistaken
                // for a real 0.
                const int served  = eud_read_bytes(field.address + i, &b, 1) ? b : -1;
                const int in_file = position + i < size ? file[position + i] : -1;
                // Two -1 values are equal, so the second test is what makes a field running past
                // the end of the file count as different.
                if (served != in_file || in_file < 0) {
                    if (diffs++ == 0) {
                        first       = i;
                        served_byte = served;
                        file_byte   = in_file;
                    }
                }
            }
            ++fields;
            bytes += total;
            if (diffs != 0) {
                ++differ;
                // The division turns a byte offset into an element number: offset 7 in a field of
                // 2-byte elements is element 3.
                eud_log(
                    "dat read-back: %s field %u at 0x%08X: %u of %u bytes differ, the first at +%u (element "
                    "%u), "
                    "read %d where the file has %d",
                    table.name, f, field.address, diffs, total, first, first / field.element, served_byte,
                    file_byte);
            }
            position += total;
        }
        // Also catches a file longer than its fields, which the byte comparison cannot see.
        if (size != position) {
            eud_log("dat read-back: %s has %u bytes, its fields %u", table.name, size, position);
        }
        kovel_file_unload(block);
    }
    // `differ` counts fields, not bytes, and a table that did not load adds to none of the three
    // totals.
    eud_log("dat read-back: %u fields, %u bytes; %u differ from their files", fields, bytes, differ);
}
