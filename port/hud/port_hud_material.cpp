/*
 * Carries the built-in materials as one JSON text and numbers the words of the material-related
 * properties. The text is parsed once, when first needed, into a table that later calls share;
 * finding a material, listing the names and dressing a wearer work from it. A caller finds a
 * material, puts it on a wearer and only then lays its own values on, since a material overwrites
 * what the wearer holds. The word functions keep no state and take their numbers from the order of
 * the lists in the header.
 */
#include "port/hud/port_hud_material.h"

#include <mutex>

#include "port/hud/port_hud_json.h"

namespace {

// The table as the program carries it. Within a material "family" comes first, then "surface" when it has
// one, then the other members in the order they are put on a wearer.
constexpr const char* kMaterialTable = R"({
"steel.brushed":{"family":"metal","surface":"brushed","surfaceA":"#a9b3bd","surfaceB":"#5b646d","gloss":0.55,"detail":1,"fill":"#ffffff","bevel":8,"bevelStrength":0.7},
"steel.gunmetal":{"family":"metal","surface":"gunmetal","surfaceA":"#4d5760","surfaceB":"#262c33","gloss":0.35,"detail":0.7,"fill":"#ffffff","bevel":8,"bevelStrength":0.7},
"plate.painted":{"family":"metal","surface":"painted","surfaceA":"#46523f","surfaceB":"#8d969e","gloss":0.45,"wear":0.45,"detail":1,"fill":"#ffffff","bevel":7,"bevelStrength":0.6},
"paint.hazard":{"family":"metal","surface":"hazard","surfaceA":"#e8b923","surfaceC":"#17191b","surfaceB":"#8d969e","gloss":0.4,"wear":0.5,"detail":1,"fill":"#ffffff","bevel":6,"bevelStrength":0.6},
"metal.chrome":{"family":"metal","surface":"chrome","surfaceA":"#eef5fb","surfaceB":"#1b2229","gloss":1,"fill":"#ffffff","bevel":6,"bevelStrength":0.9},
"trim.gold":{"family":"metal","surface":"polished","surfaceA":"#f4d273","surfaceB":"#8a5a17","gloss":0.85,"detail":0.5,"fill":"#ffffff","bevel":4,"bevelStrength":0.9},
"trim.bronze":{"family":"metal","surface":"polished","surfaceA":"#d69c60","surfaceB":"#5e3517","gloss":0.75,"detail":0.5,"fill":"#ffffff","bevel":4,"bevelStrength":0.9},
"composite.carbon":{"family":"composite","surface":"carbon","surfaceA":"#40464d","surfaceB":"#0f1113","gloss":0.6,"detail":1,"fill":"#ffffff","bevel":6,"bevelStrength":0.6},
"composite.polymer":{"family":"composite","surface":"polymer","surfaceA":"#2c3238","gloss":0.12,"detail":0.6,"fill":"#ffffff","bevel":6,"bevelStrength":0.5},
"glass.frosted":{"family":"glass","fill":["#3a4c5e60","#18222c88","#0a0f15b8"],"glass":0.85,"glassTint":"#0a1824a0","glassNoise":0.035,"glassStreak":0.2,"bevel":10,"bevelStrength":0.55},
"glass.visor":{"family":"glass","fill":["#ffb34a30","#1a0e0490","#000000c0"],"glass":0.9,"glassTint":"#2a1606b0","glassNoise":0.02,"glassStreak":0.45,"bevel":6,"bevelStrength":0.7},
"energy.hologram":{"family":"glass","fill":"#2fa8ff1a","holo":0.22,"lines":0.35,"lineSpacing":3,"innerGlow":"#5fd0ff60","innerGlowSize":10,"stroke":"#7fdcffa0","line":1},
"energy.plasma":{"family":"glass","fill":"#00000000","energy":1,"energyColor":"#5fd0ff","energyWidth":7,"outerGlow":"#2fa8ff80","outerGlowSize":10},
"organic.chitin":{"family":"organic","surface":"chitin","surfaceA":"#4c2c3b","surfaceB":"#b07a92","surfaceC":"#120a10","gloss":0.7,"detail":1,"fill":"#ffffff","bevel":12,"bevelStrength":0.7},
"organic.membrane":{"family":"organic","surface":"membrane","surfaceA":"#b9607a","surfaceB":"#4f1e30","gloss":0.85,"detail":1,"fill":"#ffffff","glass":0.35,"glassTint":"#3a0a1aa0","bevel":10,"bevelStrength":0.6},
"organic.flesh":{"family":"organic","surface":"flesh","surfaceA":"#7a2e3a","surfaceB":"#3a1030","surfaceC":"#ff5a3a","gloss":0.45,"detail":1,"fill":"#ffffff","bevel":10,"bevelStrength":0.6},
"organic.sacs":{"family":"organic","surface":"sacs","surfaceA":"#3a1a2a","surfaceB":"#5a2a3a","surfaceC":"#ffb03a","gloss":0.6,"detail":1,"fill":"#ffffff","bevel":8,"bevelStrength":0.6},
"crystal.veydrite":{"family":"crystal","surface":"crystal","surfaceA":"#5fd8ff","surfaceB":"#0a3a6a","surfaceC":"#bff4ff","gloss":0.95,"detail":1,"fill":"#ffffffd0","glass":0.5,"glassTint":"#0a2a50a0","bevel":8,"bevelStrength":0.8},
"crystal.filigree":{"family":"crystal","surface":"filigree","surfaceA":"#f4d273","surfaceB":"#e7e2d6","gloss":0.8,"detail":1,"fill":"#ffffff","bevel":8,"bevelStrength":0.6},
"crystal.psionic":{"family":"crystal","surface":"psionic","surfaceA":"#2f8cff","surfaceB":"#06122a","surfaceC":"#9fe8ff","gloss":0.3,"detail":1,"fill":"#ffffff","bevel":6,"bevelStrength":0.5},
"crystal.ceramic":{"family":"crystal","surface":"ceramic","surfaceA":"#ebe8e1","surfaceB":"#b3ad9f","gloss":0.55,"fill":"#ffffff","bevel":10,"bevelStrength":0.6},
"mech.gunmetal":{"family":"mech","surface":"machined","surfaceA":"#3b424b","surfaceB":"#1b1f25","gloss":0.5,"detail":1,"fill":"#ffffff","bevel":4,"bevelStrength":1,"profile":"chamfer","sheen":0.5,"sheenColor":"#a9bdd0","edgeWear":0.3,"edgeWearWidth":1.2,"edgeWearColor":"#8f9aa6"},
"mech.graphite":{"family":"mech","surface":"cerakote","surfaceA":"#3e4044","surfaceB":"#2a2c30","gloss":0.16,"detail":1,"fill":"#ffffff","bevel":4,"bevelStrength":0.9,"profile":"chamfer","sheen":0.25,"sheenColor":"#c8ccd2","edgeWear":0.4,"edgeWearWidth":1.4,"edgeWearColor":"#9a9fa6"},
"mech.blackout":{"family":"mech","surface":"machined","surfaceA":"#1f2226","surfaceB":"#0b0c0e","gloss":0.62,"detail":0.8,"fill":"#ffffff","bevel":4,"bevelStrength":1.1,"profile":"chamfer","sheen":0.6,"sheenColor":"#8e9aa8","edgeWear":0.15,"edgeWearWidth":1,"edgeWearColor":"#7d8792"},
"mech.armor":{"family":"mech","surface":"armor","surfaceA":"#363c43","surfaceB":"#262b31","surfaceC":"#07090b","surfaceScale":1,"gloss":0.42,"detail":1,"fill":"#ffffff","bevel":4,"bevelStrength":1,"profile":"chamfer","sheen":0.45,"sheenColor":"#a9bdd0","edgeWear":0.25,"edgeWearWidth":1.2,"edgeWearColor":"#8f9aa6"},
"mech.forged":{"family":"mech","surface":"forged","surfaceA":"#363a40","surfaceB":"#0d0e10","gloss":0.6,"detail":1,"fill":"#ffffff","bevel":3,"bevelStrength":0.9,"profile":"chamfer","sheen":0.5,"sheenColor":"#b0bccb"},
"mech.steel":{"family":"mech","surface":"brushed","surfaceA":"#9aa5b1","surfaceB":"#4a535d","gloss":0.7,"detail":0.8,"fill":"#ffffff","bevel":1.5,"bevelStrength":1.1,"profile":"chamfer","sheen":0.5,"sheenColor":"#e6eef6"},
"mech.rubber":{"family":"mech","surface":"polymer","surfaceA":"#16181b","gloss":0.08,"detail":0.5,"fill":"#ffffff","bevel":2,"bevelStrength":0.6},
"glass.smoked":{"family":"glass","fill":["#0d1116d8","#05070aee"],"fillAngle":100,"glass":1,"glassTint":"#020305c8","glassBlur":4,"glassNoise":0.015,"glassStreak":0.06,"innerShadow":2,"innerShadowStrength":0.85}
})";

}  // namespace

// Concurrent first callers wait in call_once until the parse is done, so none sees a half-filled
// table. Nothing changes the table afterwards, which keeps the pointers from find_hud_material
// good for the run.
const PortJson& builtin_materials() {
    static std::once_flag parsed;
    static PortJson       table;
    // The text is fixed and well formed; a test holds that it parses into 29 materials.
    std::call_once(parsed, [] { json_parse(kMaterialTable, table); });
    return table;
}

// Compares whole names, case included: "steel.brushed" is found, "brushed" gives null. The pointer
// leads into the shared table, so the caller must not free it.
const PortHudMaterial* find_hud_material(std::string_view name) {
    for (const PortJsonMember& member : builtin_materials().members) {
        if (member.name == name) {
            // The first member of that name decides; if its value is not an object the answer is
            // null, so a non-null result is an object.
            return member.value.kind == kJsonObject ? &member.value : nullptr;
        }
    }
    return nullptr;
}

std::string hud_material_names() {
    std::string names;
    for (const PortJsonMember& member : builtin_materials().members) {
        // The separator goes in before every name but the first, so the list does not end with a
        // comma.
        if (!names.empty()) {
            names += ", ";
        }
        names += member.name;
    }
    return names;
}

// Overwrites rather than fills gaps: a wearer with a bevel of 2 that puts on "steel.brushed" ends
// with 8, so a look's bevel of 5 must be laid on after this call to win. Properties the material
// does not name stay: "glass.frosted" leaves the wearer's gloss alone.
void wear_hud_material(PortJson& wearer, const PortHudMaterial& material) {
    for (const PortJsonMember& member : material.members) {
        // The test goes by name, not by place, so the family is held back wherever it stands in
        // the material.
        if (member.name != "family") {
            json_set_member(wearer, member.name, member.value);
        }
    }
}

// Numbers run from "none" at 0 to "armor" at 20. Moving a word in the list renumbers the surfaces
// after it, so a new word belongs at the end unless the readers of the number change too.
int hud_surface_index(std::string_view text) {
    return hud_word_index(kHudSurfaces, text);
}

// "slope" gives 0 and "chamfer" gives 5.
int hud_profile_index(std::string_view text) {
    return hud_word_index(kHudProfiles, text);
}

// "none" is 0, the value a look's pattern starts with; an unknown word gives -1 and so cannot pass
// for "none".
int hud_pattern_index(std::string_view text) {
    return hud_word_index(kHudPatterns, text);
}

// Here 0 is a real style, "dome", so a caller must test for -1 and not for 0.
int hud_bolt_style_index(std::string_view text) {
    return hud_word_index(kHudBoltStyles, text);
}

// Joins the same list that hud_surface_index searches, so a message built from it names the words
// accepted there.
std::string hud_surface_names() {
    return join_hud_words(kHudSurfaces, ", ");
}

std::string hud_profile_names() {
    return join_hud_words(kHudProfiles, ", ");
}

std::string hud_pattern_names() {
    return join_hud_words(kHudPatterns, ", ");
}

// Needs a list of its own because the flagged surfaces are no single run of indices: "membrane" to
// "crystal" are 10 to 13 and "psionic" is 15, but "filigree" at 14 is not flagged. A new surface
// stays unflagged until it is added there too.
bool is_flagged_surface(std::string_view text) {
    return is_hud_word(kHudFlaggedSurfaces, text);
}
