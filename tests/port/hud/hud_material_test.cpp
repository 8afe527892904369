/*
 * Checks the built-in material table, the laying of a material on a layer, and the word lists that
 * turn names into numbers. Materials are compared as compact JSON text, which makes the order of
 * members part of what is checked. Expected objects go through `written`, so both sides have their
 * numbers formatted by the same writer.
 */
#include "port/hud/port_hud_material.h"

#include <gtest/gtest.h>

#include <string>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_vocab.h"

namespace {

// The compact text of a JSON text, numbers written as json_write writes them.
std::string written(const char* text) {
    PortJson value;
    EXPECT_TRUE(json_parse(text, value)) << text;
    return json_write(value);
}

// Walks the whole table and checks the shape that the other code can rely on: family first, then
// only members that are known property names.
TEST(HudMaterials, TheTableHoldsTwentyNineMaterialsOfSixFamilies) {
    const PortJson& table = builtin_materials();
    ASSERT_EQ(table.kind, kJsonObject);
    ASSERT_EQ(json_count(table), 29u);
    EXPECT_EQ(&builtin_materials(), &table) << "parsed once and kept";
    for (const PortJsonMember& material : table.members) {
        ASSERT_EQ(material.value.kind, kJsonObject) << material.name;
        // Guards the access to `members[0]` that follows.
        ASSERT_FALSE(material.value.members.empty()) << material.name;
        // The family must stand first because the loop below starts at 1 and takes everything
        // after it for a property. "family" itself is not meant to reach a layer.
        EXPECT_EQ(material.value.members[0].name, "family") << material.name;
        std::string family = json_string_or(json_member(material.value, "family"), "");
        EXPECT_TRUE(family == "metal" || family == "composite" || family == "glass" || family == "organic" ||
                    family == "crystal" || family == "mech")
            << material.name << ": " << family;
        for (size_t i = 1; i < material.value.members.size(); ++i) {
            const PortJsonMember& member = material.value.members[i];
            // Every member a material passes on is a property a layer understands.
            EXPECT_GE(hud_property_index(member.name), 0) << material.name << "." << member.name;
            if (member.name == "surface") {
                EXPECT_EQ(i, 1u) << material.name << ": the surface stands second";
                // Strictly above 0, since 0 is "none" and -1 is an unknown word. A material
                // without a surface leaves the member out, as glass.smoked does.
                EXPECT_GT(hud_surface_index(member.value.text), 0) << material.name;
            }
            if (member.name == "profile") {
                // Here 0 is allowed, because it stands for a real profile, "slope".
                EXPECT_GE(hud_profile_index(member.value.text), 0) << material.name;
            }
        }
    }
}

TEST(HudMaterials, FindByExactName) {
    const PortHudMaterial* brushed = find_hud_material("steel.brushed");
    ASSERT_NE(brushed, nullptr);
    EXPECT_EQ(json_write(*brushed),
              written(R"({"family":"metal","surface":"brushed","surfaceA":"#a9b3bd",)"
                      R"("surfaceB":"#5b646d","gloss":0.55,"detail":1,"fill":"#ffffff","bevel":8,)"
                      R"("bevelStrength":0.7})"));
    // Letter case, a bare first part, an empty name, a trailing space and a family name each miss,
    // so names are neither trimmed nor matched in part.
    for (const char* missing : {"Steel.Brushed", "steel", "", "steel.brushed ", "metal"}) {
        EXPECT_EQ(find_hud_material(missing), nullptr) << '"' << missing << '"';
    }
    const PortHudMaterial* smoked = find_hud_material("glass.smoked");
    ASSERT_NE(smoked, nullptr);
    EXPECT_EQ(json_write(json_member(*smoked, "fill")), R"(["#0d1116d8","#05070aee"])");
    // A missing member reads as a value of kind absent, so it can be asked for without checking
    // first.
    EXPECT_EQ(json_member(*smoked, "surface").kind, kJsonAbsent);
    const PortHudMaterial* armor = find_hud_material("mech.armor");
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(json_value_text(json_member(*armor, "edgeWearColor")), "#8f9aa6");
    // The count includes the family.
    EXPECT_EQ(json_count(*armor), 17u);
}

TEST(HudMaterials, NamesAreListedInTableOrder) {
    std::string names = hud_material_names();
    // `rfind` with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(names.rfind("steel.brushed, steel.gunmetal, plate.painted, ", 0), 0u) << names;
    const std::string end = "mech.rubber, glass.smoked";
    // If the list were shorter than `end`, the unsigned subtraction below would wrap and `substr`
    // would throw.
    ASSERT_GE(names.size(), end.size());
    EXPECT_EQ(names.substr(names.size() - end.size()), end) << names;
}

TEST(HudMaterials, AWearerGetsEveryMemberButTheFamilyUnderItsOwn) {
    PortJson layer = json_make_object();
    json_set_member(layer, "bevel", json_make_number(2));
    json_set_member(layer, "kind", json_make_string("shape"));
    // The copy is what gets covered; `layer` keeps its own members so that they can be laid back
    // on top afterwards.
    PortJson worn = json_copy(layer);
    wear_hud_material(worn, *find_hud_material("glass.frosted"));
    EXPECT_EQ(json_member(worn, "family").kind, kJsonAbsent);
    EXPECT_EQ(json_write(json_member(worn, "fill")), R"(["#3a4c5e60","#18222c88","#0a0f15b8"])");
    // The layer's 2 is replaced by the material's 10, so wearing alone loses the wearer's values.
    // The loop below is the step that restores them.
    EXPECT_EQ(json_number_or(json_member(worn, "bevel"), 0), 10) << "the material covers what lay below";
    // The wearer's own members go over the material, so its own bevel is kept.
    for (const PortJsonMember& own : layer.members) {
        json_set_member(worn, own.name, own.value);
    }
    EXPECT_EQ(json_number_or(json_member(worn, "bevel"), 0), 2);
    // Setting a member that exists keeps its place, so bevel and kind stay in front, and the
    // material's other members follow in their own order.
    EXPECT_EQ(json_write(worn),
              written(R"({"bevel":2,"kind":"shape","fill":["#3a4c5e60","#18222c88","#0a0f15b8"],)"
                      R"("glass":0.85,"glassTint":"#0a1824a0","glassNoise":0.035,"glassStreak":0.2,)"
                      R"("bevelStrength":0.55})"));
}

TEST(HudMaterials, SurfaceProfilePatternAndBoltWords) {
    // The index functions share one signature, so a row can name the function it tests.
    struct Case {
        int (*index)(std::string_view);
        const char* text;
        int         at;
    };
    // Unknown words give -1, letter case counts, and each list is separate: "hex" is a bolt style
    // at 1 but no pattern.
    const Case cases[] = {
        {hud_surface_index, "none", 0},    {hud_surface_index, "armor", 20},
        {hud_surface_index, "metal", -1},  {hud_surface_index, "Chrome", -1},
        {hud_surface_index, "", -1},       {hud_profile_index, "slope", 0},
        {hud_profile_index, "chamfer", 5}, {hud_pattern_index, "perforated", 3},
        {hud_pattern_index, "hex", -1},    {hud_bolt_style_index, "hex", 1},
        {hud_bolt_style_index, "Hex", -1}, {hud_bolt_style_index, "socket", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.index(c.text), c.at) << '"' << c.text << '"';
    }
    // 21 surfaces agree with "armor" at index 20 being the last one.
    EXPECT_EQ(kHudSurfaces.size(), 21u);
    EXPECT_EQ(hud_profile_names(), "slope, step, double, lip, groove, chamfer");
    EXPECT_EQ(hud_pattern_names(), "none, honeycomb, slats, perforated");
    EXPECT_EQ(hud_surface_names().rfind("none, brushed, gunmetal, ", 0), 0u);

    struct Flag {
        const char* surface;
        bool        flagged;
    };
    // Names that are no surface, whether through letter case or by being empty, are simply not
    // flagged.
    const Flag flags[] = {{"chitin", false}, {"filigree", false}, {"sacs", true},
                          {"psionic", true}, {"membrane", true},  {"flesh", true},
                          {"crystal", true}, {"Sacs", false},     {"", false}};
    for (const Flag& f : flags) {
        EXPECT_EQ(is_flagged_surface(f.surface), f.flagged) << f.surface;
    }
}

}  // namespace
