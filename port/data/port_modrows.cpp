/*
 * Links JSON values, row ids and stored column bytes in both directions. Names resolve through the
 * table lookups to ids, and a row turns back into an object by being read into a scratch row whose
 * column bytes are then decoded. The lookups read the shared mod tables, and the two store
 * functions write only to the bytes they are given.
 */
#include "port/data/port_modrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"

namespace {

PortJson number_value(double number) {
    PortJson v;
    v.kind   = kJsonNumber;
    v.number = number;
    return v;
}

PortJson text_value(const std::string& text) {
    PortJson v;
    v.kind = kJsonString;
    v.text = text;
    return v;
}

uint64_t read_unsigned(std::span<const uint8_t> bytes, uint32_t width) {
    uint64_t v = 0;
    // Stops at the shortest of the width, 8 bytes and the bytes present, so a short column reads
    // as if padded with zeros. Bytes 34 12 give 0x1234.
    for (uint32_t i = 0; i < width && i < 8 && i < bytes.size(); ++i) {
        v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return v;
}

}  // namespace

int64_t resolve_row_reference(const char* table, const PortJson& value, const std::string& context) {
    if (value.kind == kJsonNumber) {
        // A double past the 64-bit range has no integer; it names nothing.
        if (!(std::fabs(value.number) < 9.2e18)) {
            return -1;
        }
        return static_cast<int64_t>(value.number);
    }
    if (value.kind != kJsonString || table == nullptr) {
        return -1;
    }
    const std::string_view name(table);
    if (name == "scripts") {
        return resolve_row_name(kModRefersScripts, value.text);
    }
    const int index = mod_table_index(name);
    if (index >= 0) {
        const int32_t id = row_id_by_name(index, value.text);
        // A known table without such a row falls through to the note, as an unknown table name
        // does.
        if (id >= 0) {
            return id;
        }
    }
    mod_note(context + " names no " + std::string(name) + " " + value.text);
    return -1;
}

std::string row_name_by_id(int table, int32_t id) {
    if (table < 0 || table >= kModTableCount) {
        return std::string();
    }
    for (const PortModRow& row : mod_tables().tables[table].new_rows) {
        if (row.id == id) {
            return row.name;
        }
    }
    return std::string();
}

bool row_as_json(const char* table, const std::string& row_name, PortJson* out) {
    const int t = table != nullptr ? mod_table_index(table) : -1;
    if (t < 0 || out == nullptr) {
        return false;
    }
    PortModTables&    store = mod_tables();
    // The two reads below may set the error text. It is put back on both ways out, so asking about
    // a row never looks like a fault in the mod.
    const std::string error = store.error;
    PortModRow        scratch;
    scratch.name = row_name;
    if (!read_classic_descriptors(t) || !read_row_base(t, text_value(row_name), scratch)) {
        store.error = error;
        return false;
    }
    store.error                   = error;
    const PortModTableInfo& info  = mod_table_info(t);
    const PortModTable&     shape = store.tables[t];
    PortJson                object;
    object.kind = kJsonObject;
    for (uint32_t c = 0; c < info.column_count; ++c) {
        const PortModColumn&           column = info.columns[c];
        const std::span<const uint8_t> bytes = mod_row_column(t, std::as_const(scratch), static_cast<int>(c));
        if (column.file) {
            const char* text = mod_column_text(bytes);
            object.members.push_back({column.key, text_value(text != nullptr ? text : "")});
            continue;
        }
        const uint32_t width = std::min<uint32_t>(shape.layouts[c].stored_width, 8);
        const uint64_t raw   = read_unsigned(bytes, width);
        // Whole-number division drops the fraction: with a scale of 256, raw 10368 shows 40, not
        // 40.5. Scales below 2 skip it, which also keeps a 0 from dividing.
        const double   shown = column.scale >= 2
                                   ? static_cast<double>(raw / static_cast<uint64_t>(column.scale))
                                   : static_cast<double>(raw);
        object.members.push_back({column.key, number_value(shown)});
        if (column.refers >= 0) {
            // The lookup uses the raw value, not the scaled one. Only new rows are searched, so a
            // reference to a classic row gives a null name.
            const std::string name = row_name_by_id(column.refers, static_cast<int32_t>(raw));
            PortJson          named;
            named.kind = kJsonNull;
            object.members.push_back(
                {std::string(column.key) + "_name", name.empty() ? named : text_value(name)});
        }
    }
    *out = std::move(object);
    return true;
}

const PortJson* sound_row_member(int32_t id, std::string_view key) {
    if (mod_rules_on == 0) {
        return nullptr;
    }
    const PortModTable& sounds = mod_tables().tables[kModSounds];
    const PortJson*     found  = nullptr;
    // The search does not stop at a match: a later row overrides an earlier one, and an edit
    // overrides every new row.
    for (const std::vector<PortModRow>* rows : {&sounds.new_rows, &sounds.edited_rows}) {
        for (const PortModRow& row : *rows) {
            if (row.id == id && row.value != nullptr && json_member(*row.value, key).kind != kJsonAbsent) {
                found = &json_member(*row.value, key);
            }
        }
    }
    return found;
}

void store_le_value(std::vector<uint8_t>& bytes, uint32_t width, size_t index, int64_t value) {
    // Width 2 and index 3 write bytes 6 and 7, growing a shorter vector to 8 with zeros in the
    // gap. Bytes of a width beyond the eighth become 0, for negative values too.
    const size_t at = static_cast<size_t>(width) * index;
    if (bytes.size() < at + width) {
        bytes.resize(at + width, 0);
    }
    const uint64_t v = static_cast<uint64_t>(value);
    for (uint32_t i = 0; i < width; ++i) {
        bytes[at + i] = i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0;
    }
}

void set_text_value(std::span<uint8_t> value, const char* text) {
    std::fill(value.begin(), value.end(), 0);
    // The pointer's own bytes are copied, not the characters, so the text must outlive every use
    // of the row.
    std::memcpy(value.data(), &text, std::min(sizeof text, value.size()));
}
