// The things placed on a map: "UNIT", "THG2", "UPRP", "UPUS" and "MRGN" (port_vqm_convert.h).
#include "port/data/port_vqm_convert.h"

namespace {

// Each size is the sum of the field widths its section function writes, and for properties and
// locations it is also the stride between slots. A unit is 36 bytes: 16 for the fields up to
// "valid_props", 4 single bytes, then 4 + 2 + 2 + 4 + 4. A field added or widened below must
// change the size here too.
constexpr size_t kUnitRecord     = 36;
constexpr size_t kDoodadRecord   = 10;
constexpr size_t kPropertyRecord = 20;
constexpr size_t kPropertySlots  = 64;
constexpr size_t kLocationRecord = 20;

int64_t number_of(const PortJson& entry, std::string_view key, int64_t fallback) {
    return vqm_read_int(json_member(entry, key), fallback);
}

// Only a missing member counts as not there. A member that is written as null is present, so
// "sprite": null still makes a doodad a sprite.
bool has(const PortJson& entry, std::string_view key) {
    return json_member(entry, key).kind != kJsonAbsent;
}

bool is_number_or_flag(const PortJson& value) {
    return value.kind == kJsonNumber || value.kind == kJsonBool;
}

// The property slot an entry names, 1 to 64; 0 when it names none.
size_t property_slot(const PortJson& entry) {
    const PortJson& slot = json_member(entry, "slot");
    // A slot given as text or null is taken as no slot, whatever the text says.
    if (!is_number_or_flag(slot)) {
        return 0;
    }
    const int64_t number = vqm_read_int(slot, 0);
    // The range is tested on the signed 64-bit number before the cast, so -1 or 65 becomes 0 and
    // not a huge index. Callers subtract 1 from the result and must skip 0 first.
    return number >= 1 && number <= static_cast<int64_t>(kPropertySlots) ? static_cast<size_t>(number) : 0;
}

}  // namespace

std::vector<uint8_t> vqm_unit_section(PortVqmConverter& context, const PortJson& units) {
    std::vector<uint8_t> body;
    const size_t         count = vqm_list_size(units);
    // Room is asked for before anything is reserved, so a refused count takes no memory here and
    // the section comes back empty.
    if (!vqm_take_room(context, count, kUnitRecord)) {
        return body;
    }
    body.reserve(count * kUnitRecord);
    for (size_t i = 0; i < count; ++i) {
        const PortJson& unit = units.elements[i];
        const PortJson& id   = json_member(unit, "id");
        // A unit without a usable id takes its place in the list, counted from 0: the third unit
        // gets 2.
        vqm_append_le(body, is_number_or_flag(id) ? static_cast<uint64_t>(vqm_read_int(id, 0)) : i, 4);
        vqm_append_le(body, number_of(unit, "x", 0), 2);
        vqm_append_le(body, number_of(unit, "y", 0), 2);
        const PortJson& type = json_member(unit, "type");
        if (type.kind == kJsonAbsent) {
            // The error is only recorded. The record is still written in full, so the 36-byte
            // stride holds, and vqm_to_scenario turns the whole map down at its end.
            vqm_set_error(context, "a unit has no type");
        }
        vqm_append_le(body, static_cast<uint32_t>(vqm_resolve_id(context, kVqmUnitNames, type, "unit", 0)),
                      2);
        vqm_append_le(body, number_of(unit, "relation", 0), 2);
        // Left out, these two default to their low five bits (31) and low six bits (63) set. The
        // same members in a "UPRP" entry default to 0.
        vqm_append_le(body, number_of(unit, "valid_state", 31), 2);
        vqm_append_le(body, number_of(unit, "valid_props", 63), 2);
        vqm_append_le(body, static_cast<uint32_t>(vqm_resolve_owner(context, json_member(unit, "owner"))), 1);
        vqm_append_le(body, number_of(unit, "hp", 100), 1);
        vqm_append_le(body, number_of(unit, "shields", 100), 1);
        vqm_append_le(body, number_of(unit, "energy", 100), 1);
        vqm_append_le(body, number_of(unit, "resources", 0), 4);
        vqm_append_le(body, number_of(unit, "hangar", 0), 2);
        vqm_append_le(body, number_of(unit, "state", 0), 2);
        vqm_append_le(body, number_of(unit, "unused", 0), 4);
        vqm_append_le(body, number_of(unit, "link", 0), 4);
    }
    return body;
}

std::vector<uint8_t> vqm_thg2_section(PortVqmConverter& context, const PortJson& doodads) {
    std::vector<uint8_t> body;
    const size_t         count = vqm_list_size(doodads);
    if (!vqm_take_room(context, count, kDoodadRecord)) {
        return body;
    }
    body.reserve(count * kDoodadRecord);
    for (size_t i = 0; i < count; ++i) {
        const PortJson& doodad = doodads.elements[i];
        // The mere presence of "sprite" decides how the first field is read. When an entry has
        // both members, "unit" is not even resolved.
        const bool      sprite = has(doodad, "sprite");
        const int64_t   what =
            sprite ? number_of(doodad, "sprite", 0)
                     : vqm_resolve_id(context, kVqmUnitNames, json_member(doodad, "unit"), "unit", 0);
        vqm_append_le(body, static_cast<uint64_t>(what), 2);
        vqm_append_le(body, number_of(doodad, "x", 0), 2);
        vqm_append_le(body, number_of(doodad, "y", 0), 2);
        vqm_append_le(body, static_cast<uint32_t>(vqm_resolve_owner(context, json_member(doodad, "owner"))),
                      1);
        vqm_append_le(body, number_of(doodad, "pad", 0), 1);
        // The sprite bit is added to the flags from the document, never taken away: flags 0x0200
        // on a sprite are stored as 0x1200, and a unit entry keeps its flags as given.
        vqm_append_le(body, static_cast<uint64_t>(number_of(doodad, "flags", 0)) | (sprite ? 0x1000u : 0u),
                      2);
    }
    return body;
}

// The settings for the whole table travel inside the list itself, in an entry with a "meta"
// object. The loop does not stop at the first one, so the last such entry wins.
PortVqmPropertyMeta vqm_property_meta(PortVqmConverter& context, const PortJson& unit_properties) {
    const PortJson* meta = nullptr;
    for (size_t i = 0; i < vqm_list_size(unit_properties); ++i) {
        const PortJson& candidate = json_member(unit_properties.elements[i], "meta");
        if (candidate.kind == kJsonObject) {
            meta = &candidate;
        }
    }
    PortVqmPropertyMeta out;
    if (meta == nullptr) {
        return out;
    }
    const PortJson& no_uprp = json_member(*meta, "no_uprp");
    const PortJson& no_upus = json_member(*meta, "no_upus");
    // Only a JSON true leaves a section out; a number 1 does not.
    out.no_uprp             = no_uprp.kind == kJsonBool && no_uprp.flag;
    out.no_upus             = no_upus.kind == kJsonBool && no_upus.flag;
    out.upus_bytes          = vqm_read_size(context, json_member(*meta, "upus_bytes"), 64, "upus_bytes");
    return out;
}

std::vector<uint8_t> vqm_uprp_section(PortVqmConverter&, const PortJson& unit_properties) {
    // All 64 slots exist from the start as zeros and entries are written into their place, so list
    // order matters only for duplicates: every field is written, and the later entry replaces the
    // earlier one whole. Slot 3 starts at byte 40.
    std::vector<uint8_t> body(kPropertySlots * kPropertyRecord, 0);
    for (size_t i = 0; i < vqm_list_size(unit_properties); ++i) {
        const PortJson& entry = unit_properties.elements[i];
        const size_t    slot  = property_slot(entry);
        if (has(entry, "meta") || slot == 0) {
            continue;
        }
        const size_t at = (slot - 1) * kPropertyRecord;
        vqm_put_le(body, at + 0, number_of(entry, "valid_state", 0), 2);
        vqm_put_le(body, at + 2, number_of(entry, "valid_props", 0), 2);
        vqm_put_le(body, at + 4, number_of(entry, "owner", 0), 1);
        vqm_put_le(body, at + 5, number_of(entry, "hp", 0), 1);
        vqm_put_le(body, at + 6, number_of(entry, "shields", 0), 1);
        vqm_put_le(body, at + 7, number_of(entry, "energy", 0), 1);
        vqm_put_le(body, at + 8, number_of(entry, "resources", 0), 4);
        vqm_put_le(body, at + 12, number_of(entry, "hangar", 0), 2);
        vqm_put_le(body, at + 14, number_of(entry, "state", 0), 2);
        vqm_put_le(body, at + 16, number_of(entry, "unused", 0), 4);
    }
    return body;
}

std::vector<uint8_t> vqm_upus_section(PortVqmConverter&, const PortJson& unit_properties, uint32_t length) {
    // The body starts with at least 64 bytes so that each slot has a byte to write to, however
    // short the wanted length. With length 10, slot 40 writes byte 39 and the resize at the end
    // cuts it off again.
    std::vector<uint8_t> body(length > kPropertySlots ? length : kPropertySlots, 0);
    for (size_t i = 0; i < vqm_list_size(unit_properties); ++i) {
        const PortJson& entry = unit_properties.elements[i];
        const size_t    slot  = property_slot(entry);
        const PortJson& used  = json_member(entry, "used");
        if (slot == 0) {
            continue;
        }
        // An entry without a true or non-zero "used" leaves the byte alone, so it does not clear a
        // mark that an earlier entry for the same slot made.
        if (used.kind == kJsonBool && used.flag) {
            body[slot - 1] = 1;
        } else if (used.kind == kJsonNumber && vqm_read_int(used, 0) != 0) {
            body[slot - 1] = static_cast<uint8_t>(vqm_read_int(used, 0));
        }
    }
    body.resize(length);
    return body;
}

std::vector<uint8_t> vqm_mrgn_section(PortVqmConverter& context, const PortJson& locations,
                                      int64_t scenario_version, const PortJson& compat) {
    // Version 59 has 64 records (1280 bytes), any other 255 (5100 bytes). The version passed in is
    // the one the conversion starts with; vqm_to_scenario pads the body if the final version is no
    // longer 59.
    const int64_t        records = scenario_version == 59 ? 64 : 255;
    std::vector<uint8_t> body(static_cast<size_t>(records) * kLocationRecord, 0);
    for (size_t i = 0; i < vqm_list_size(locations); ++i) {
        const PortJson& location = locations.elements[i];
        const int64_t   id       = number_of(location, "id", 0);
        // Ids count from 1, and a missing id reads as 0 and ends up here as well. Id 65 is an
        // error for version 59, while for version 63 it is stored at byte 1280.
        if (id <= 0 || id > records) {
            vqm_set_error(context, "a location past the map's count");
            continue;
        }
        const size_t at = static_cast<size_t>(id - 1) * kLocationRecord;
        vqm_put_le(body, at + 0, number_of(location, "left", 0), 4);
        vqm_put_le(body, at + 4, number_of(location, "top", 0), 4);
        vqm_put_le(body, at + 8, number_of(location, "right", 0), 4);
        vqm_put_le(body, at + 12, number_of(location, "bottom", 0), 4);
        vqm_put_le(body, at + 16,
                   vqm_text_field16(context, vqm_text_id(context, json_member(location, "name"))), 2);
        vqm_put_le(body, at + 18, number_of(location, "elevation", 0), 2);
    }
    const PortJson& bytes = json_member(compat, "mrgn_bytes");
    // Applied last, once the records are in place: the given byte count cuts the table or extends
    // it with zeros.
    if (bytes.kind == kJsonNumber) {
        body.resize(vqm_read_size(context, bytes, 0, "mrgn_bytes"), 0);
    }
    return body;
}
