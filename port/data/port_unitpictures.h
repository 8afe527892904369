// The units' own console pictures that mods give: a unit row's "icon" (the command card's and selection's
// icon), "wireframe" (a selected unit's) and "transport_wireframe" (the small one inside a transport), each a
// PNG or GRP file of the mod's data folder or another unit whose picture to borrow. The map of them belongs
// to the mod data: snapshots keep it, and the mod's console art draws from it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct PortModRow;

inline constexpr int         kUnitPictureSlots                   = 3;
inline constexpr const char* kUnitPictureKeys[kUnitPictureSlots] = {"icon", "wireframe",
                                                                    "transport_wireframe"};

// One slot: the picture's engine path ("vqmod\<reading>\<path>"), or the borrowed unit type; an empty path
// and -1 when the slot is not given.
struct PortUnitPictureSlot {
    std::string path;
    int32_t     unit_type = -1;
};
struct PortUnitPictures {
    std::array<PortUnitPictureSlot, kUnitPictureSlots> slots;
};
using PortUnitPictureMap = std::map<int32_t, PortUnitPictures>;

// read_unit_pictures: the three keys of a unit row of the read under way (its id and data folder) into the
// map; a missing file is only noted. False with mod_error_text set at a path outside the folder or a value
// that is neither a picture's path nor a unit.
bool read_unit_pictures(const PortModRow& row);
// unit_pictures: the loaded mods' map, by unit type.
const PortUnitPictureMap& unit_pictures();

// What the console art draws for a unit type's slot: the mod's file, or the unit whose picture it borrows.
// Nothing for a type or slot the mods give nothing, and nothing for a borrowed unit at or past the engine's
// unit-type count `unit_types` (a number is stored as the mod wrote it), which draws no picture.
struct UnitPictureSource {
    std::string path;
    int32_t     unit_type = -1;
};
std::optional<UnitPictureSource> unit_picture_source(int32_t unit_type, int slot, int32_t unit_types);
