/*
 * Reads the picture keys of a mod's unit row into the shared mod tables and answers later lookups
 * from them. read_unit_pictures stores either a file path or a unit number in a slot and resets
 * the other, so a later row for the same unit replaces the slots it names and leaves the rest.
 * unit_picture_source turns a slot into something to draw and does the range check that reading
 * leaves out.
 */
#include "port/data/port_unitpictures.h"

#include <algorithm>
#include <climits>

#include "platform/files.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modrows.h"

namespace {

// A text that ends in ".png" or ".grp" in any case, and is more than that ending, names a file.
bool names_picture_file(const std::string& text) {
    if (text.size() <= 4) {
        return false;
    }
    std::string ending = text.substr(text.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ending == ".png" || ending == ".grp";
}

}  // namespace

bool read_unit_pictures(const PortModRow& row) {
    // A row without a value has no pictures to give and is not an error.
    if (row.value == nullptr) {
        return true;
    }
    PortModTables& store = mod_tables();
    for (int slot = 0; slot < kUnitPictureSlots; ++slot) {
        const char*     key   = kUnitPictureKeys[slot];
        const PortJson& value = json_member(*row.value, key);
        if (value.kind == kJsonAbsent) {
            continue;
        }
        const std::string    context = "units " + row.name + "." + key;
        // Indexing creates the unit's entry, but only once a key is present, so rows without
        // picture keys add nothing to the map.
        PortUnitPictureSlot& at      = store.unit_pictures[row.id].slots[static_cast<size_t>(slot)];
        if (value.kind == kJsonString && names_picture_file(value.text)) {
            std::string path;
            std::string error;
            if (!read_mod_data_path(value, context, &path, &error)) {
                store.error = error;
                return false;
            }
            if (!plat::find_in_folder(store.reading_folder, path)) {
                mod_note(context + " names " + path + ", which the mod's folder does not have");
            }
            at.path      = "vqmod\\" + store.reading_id + "\\" + path;
            at.unit_type = -1;
            continue;
        }
        // Whatever does not look like a file name is tried as a unit; a negative result means that
        // it names none.
        const int64_t unit = resolve_row_reference("units", value, context);
        if (unit < 0) {
            store.error = context + " is a PNG or GRP file in the mod's data folder, or a unit";
            return false;
        }
        at.path      = std::string();
        // Clamped so that a huge number stays huge instead of wrapping to a small or negative one.
        // unit_picture_source then finds it past the unit count and gives nothing.
        at.unit_type = static_cast<int32_t>(std::min<int64_t>(unit, INT32_MAX));
    }
    return true;
}

const PortUnitPictureMap& unit_pictures() {
    return mod_tables().unit_pictures;
}

std::optional<UnitPictureSource> unit_picture_source(int32_t unit_type, int slot, int32_t unit_types) {
    const PortUnitPictureMap& map   = unit_pictures();
    const auto                found = map.find(unit_type);
    // The slot is checked before it is used as an array index below.
    if (found == map.end() || slot < 0 || slot >= kUnitPictureSlots) {
        return std::nullopt;
    }
    const PortUnitPictureSlot& at = found->second.slots[static_cast<size_t>(slot)];
    if (!at.path.empty()) {
        return UnitPictureSource{at.path, -1};
    }
    // Also catches the default -1 of a slot that was not given while another slot of the same unit
    // was.
    if (at.unit_type < 0 || at.unit_type >= unit_types) {
        return std::nullopt;
    }
    return UnitPictureSource{std::string(), at.unit_type};
}
