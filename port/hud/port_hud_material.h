// The built-in materials a HUD layer may wear, and the closed vocabularies of the material-related layer
// properties "surface", "profile", "pattern" and "boltStyle".
//
// A material is a named preset of surface, lighting and edge properties: a layer, or the look it wears, names
// it under "material" and receives its properties below its own. The table is fixed in the program; designs
// cannot add materials.
#pragma once

#include <string>
#include <string_view>

#include "port/base/port_json.h"
#include "port/hud/port_hud_words.h"

// One material: an object whose "family" names its family and is never passed on to a wearer; every other
// member is a layer property, in the order it is put on the wearer.
using PortHudMaterial = PortJson;

// The surfaces, indexed from 0 (21).
inline constexpr std::string_view kHudSurfacesList[] = {
    "none",     "brushed", "gunmetal", "painted",  "hazard",   "chrome", "polished",
    "carbon",   "polymer", "chitin",   "membrane", "flesh",    "sacs",   "crystal",
    "filigree", "psionic", "ceramic",  "machined", "cerakote", "forged", "armor",
};
inline constexpr PortHudWords kHudSurfaces{kHudSurfacesList};

// The surfaces the painter marks beside the surface's index (5).
inline constexpr std::string_view kHudFlaggedSurfacesList[] = {"membrane", "flesh", "sacs", "crystal",
                                                               "psionic"};
inline constexpr PortHudWords     kHudFlaggedSurfaces{kHudFlaggedSurfacesList};

// The values of "profile", indexed from 0 (6).
inline constexpr std::string_view kHudProfilesList[] = {"slope", "step",   "double",
                                                        "lip",   "groove", "chamfer"};
inline constexpr PortHudWords     kHudProfiles{kHudProfilesList};

// The values of "pattern", indexed from 0 (4).
inline constexpr std::string_view kHudPatternsList[] = {"none", "honeycomb", "slats", "perforated"};
inline constexpr PortHudWords     kHudPatterns{kHudPatternsList};

// The values of "boltStyle", indexed from 0 (3).
inline constexpr std::string_view kHudBoltStylesList[] = {"dome", "hex", "socket"};
inline constexpr PortHudWords     kHudBoltStyles{kHudBoltStylesList};

// builtin_materials
// The material table: one object whose members are the materials, in table order. Parsed on the first call,
// safely against concurrent first calls, and kept unchanged for the run.
const PortJson& builtin_materials();

// find_hud_material
// The material of exactly that name, or null.
const PortHudMaterial* find_hud_material(std::string_view name);

// hud_material_names
// Every material's name in table order, joined with ", ", for the messages that list them.
std::string hud_material_names();

// wear_hud_material
// Sets every member of the material but "family" on the wearer, in the material's order, over what the
// wearer holds. Whatever the wearer's look and the wearer itself give is set afterwards by the caller, so a
// material only supplies defaults.
void wear_hud_material(PortJson& wearer, const PortHudMaterial& material);

// hud_surface_index / hud_profile_index / hud_pattern_index / hud_bolt_style_index
// The word's position in its set, or -1.
int hud_surface_index(std::string_view text);
int hud_profile_index(std::string_view text);
int hud_pattern_index(std::string_view text);
int hud_bolt_style_index(std::string_view text);

// hud_surface_names / hud_profile_names / hud_pattern_names
// The set's words in order, joined with ", ".
std::string hud_surface_names();
std::string hud_profile_names();
std::string hud_pattern_names();

// is_flagged_surface
// True for one of the flagged surfaces.
bool is_flagged_surface(std::string_view text);
