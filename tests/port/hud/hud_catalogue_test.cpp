// The design catalogue over a user designs folder of the test's own, and the resolution of design keys.
#include "port/hud/port_hud_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/hud/port_hud_package.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/data_folder.h"

namespace {

using hud_test::bytes_of;
using hud_test::kPlainLayout;
using hud_test::write_bytes;
using hud_test::write_text;

// Reduces the list to its keys, so that one comparison covers both membership and order and a
// failure prints readable strings.
std::vector<std::string> keys_of(const std::vector<PortHudCatalogueEntry>& entries) {
    std::vector<std::string> keys;
    for (const PortHudCatalogueEntry& entry : entries) {
        keys.push_back(entry.key);
    }
    return keys;
}

TEST(HudCatalogue, EmptyOrMissingFolderGivesTheBuiltInDesigns) {
    test_support::TestDataFolder data;
    // The pass without a folder has to come first: the folder made in the second pass stays in the
    // same data folder.
    for (bool made : {false, true}) {
        SCOPED_TRACE(made ? "empty folder" : "no folder");
        if (made) {
            ASSERT_TRUE(plat::create_directories(user_hud_folder()));
        }
        const std::vector<PortHudCatalogueEntry> entries = build_hud_catalogue();
        // This has to be an ASSERT, because the lines below index entries 0 to 2 and a shorter
        // list would be read past its end.
        ASSERT_EQ(keys_of(entries), (std::vector<std::string>{"classic", "mech", "r9"}));
        EXPECT_EQ(entries[0].name, "Classic");
        EXPECT_EQ(entries[2].name, "R9");
        EXPECT_EQ(entries[1].note,
                  "Dark metal plates with lit wells: across the bottom, or a column at either side.");
        for (const PortHudCatalogueEntry& entry : entries) {
            EXPECT_TRUE(entry.builtIn);
            EXPECT_EQ(entry.r9, entry.key == "r9");
        }
    }
}

TEST(HudCatalogue, UserDesignsAreListedByNameWithoutCase) {
    test_support::TestDataFolder data;
    const std::string            user = user_hud_folder();
    write_text(user + "beta/hud.json", kPlainLayout);
    write_text(user + "Alpha/hud.json", kPlainLayout);
    write_text(user + "Cobalt/hud.json", R"({"name":"Cobalt deck","note":"Blue plates."})");
    // A layout that does not parse still leaves its folder in the list, under the folder's name
    // and with an empty note.
    write_text(user + "broken/hud.json", "{ not json");
    // An empty name falls back to the folder's name, and a note that is a number is read as an
    // empty one.
    write_text(user + "nameless/hud.json", R"({"name":"","note":7})");
    // This folder and the next three writes must add no entry: no hud.json in the folder, a folder
    // whose name starts with a dot, a folder inside that one, and a JSON file lying loose.
    write_text(user + "empty/readme.txt", "no layout here");
    write_text(user + ".unpacked/hidden/hud.json", kPlainLayout);
    write_text(user + ".unpacked/hud.json", kPlainLayout);
    write_text(user + "loose.json", kPlainLayout);
    // The package extension matches in upper case too. The key keeps the file name as spelled,
    // while the shown name comes from the layout inside.
    write_bytes(user + "X.HUD", fixture::write_zip({{"hud.json", bytes_of(R"({"name":"Xenon"})")}}));
    // A layout of 2 MiB keeps its package out of the list. The next package holds one of 1048575
    // bytes, one below 1 MiB, and is listed although its two members add up to 1048577. Its layout
    // is all blanks, so it goes by its file name.
    write_bytes(user + "big.hud", fixture::write_zip({{"hud.json", std::vector<uint8_t>(2 * 1048576, ' ')}}));
    write_bytes(user + "edge.hud", fixture::write_zip({{"hud.json", std::vector<uint8_t>(1048575, ' ')},
                                                       {"x.json", bytes_of("{}")}}));
    write_bytes(user + "nolayout.hud", fixture::write_zip({{"style.json", bytes_of("{}")}}));
    // An empty hud.json counts as no layout, so this package is left out like the one without the
    // member.
    write_bytes(user + "emptylayout.hud", fixture::write_zip({{"hud.json", {}}}));
    write_bytes(user + "text.hud", bytes_of("just a text file"));
    write_bytes(user + ".hud", fixture::write_zip({{"hud.json", bytes_of(kPlainLayout)}}));
    write_bytes(user + "lying.hud",
                fixture::write_zip_members({{"hud.json", bytes_of(kPlainLayout), true, 40}}));

    const std::vector<PortHudCatalogueEntry> entries = build_hud_catalogue();
    struct Listed {
        const char* key;
        const char* name;
        const char* note;
    };
    // Plain byte order would put Cobalt and X.HUD before beta, so this sequence fails if the sort
    // minds case.
    const Listed expected[] = {
        {"user:Alpha", "Alpha", ""},       {"user:beta", "beta", ""},
        {"user:broken", "broken", ""},     {"user:Cobalt", "Cobalt deck", "Blue plates."},
        {"user:edge.hud", "edge.hud", ""}, {"user:nameless", "nameless", ""},
        {"user:X.HUD", "Xenon", ""},
    };
    // Three built-in designs and seven of the user's make 10. The loop below indexes by this
    // count, so a mismatch has to stop the test here, with the keys printed.
    ASSERT_EQ(entries.size(), 3 + std::size(expected)) << testing::PrintToString(keys_of(entries));
    for (size_t i = 0; i < std::size(expected); ++i) {
        // The built-in designs come first, so the user's start at index 3.
        const PortHudCatalogueEntry& entry = entries[3 + i];
        EXPECT_EQ(entry.key, expected[i].key);
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.note, expected[i].note);
        EXPECT_FALSE(entry.builtIn);
        EXPECT_FALSE(entry.r9);
    }
}

TEST(HudCatalogue, UserKeysResolveToTheirFolderOrNothing) {
    test_support::TestDataFolder data;
    const std::string            user = user_hud_folder();
    write_text(user + "deck/hud.json", kPlainLayout);
    write_text(user + "deck/style.json", R"({"kind":"hud-style","version":1})");
    write_text(user + "bare/hud.json", kPlainLayout);
    // This layout and the next really exist, so "user:a/b" and "user:" must be refused for the
    // form of the key and not because a file is absent.
    write_text(user + "a/b/hud.json", kPlainLayout);
    write_text(user + "hud.json", kPlainLayout);
    write_bytes(user + "Pack.HUD", fixture::write_zip({{"hud.json", bytes_of(kPlainLayout)}}));

    struct ResolveCase {
        const char* design;
        bool        resolves;
        std::string layout;
        std::string style;
        std::string package;
    };
    // A folder design leaves the package empty. A packed one gives its layout in the unpacked
    // folder and names the .HUD file as its package. The refused keys hold a separator, an empty
    // name, trailing dots or a prefix that is not exactly "user:".
    const ResolveCase cases[] = {
        {"user:deck", true, user + "deck/hud.json", user + "deck/style.json", ""},
        {"user:bare", true, user + "bare/hud.json", "", ""},
        {"user:Pack.HUD", true, unpacked_package_folder("Pack.HUD") + "hud.json", "", user + "Pack.HUD"},
        {"user:missing", false, "", "", ""},
        {"user:a/b", false, "", "", ""},
        {"user:a\\b", false, "", "", ""},
        {"user:", false, "", "", ""},
        {"user:..", false, "", "", ""},
        {"user:deck..", false, "", "", ""},
        {"..", false, "", "", ""},
        {"classic", false, "", "", ""},
        {"User:deck", false, "", "", ""},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.design);
        // The filler text tells an output that was emptied from one that was never written.
        std::string layout = "as it was", style = "as it was", package = "as it was";
        EXPECT_EQ(resolve_hud_design(c.design, "span", "full", "gunmetal", layout, style, &package),
                  c.resolves);
        // A malformed user key must leave the layout as it was. For "user:missing" and for keys
        // without the prefix the layout is left unchecked.
        if (c.resolves) {
            EXPECT_EQ(layout, c.layout);
        } else if (std::string(c.design).starts_with("user:") && std::string(c.design) != "user:missing") {
            EXPECT_EQ(layout, "as it was");
        }
        // Style and package are compared in every case: a refused key must still empty both, so a
        // caller cannot keep values from an earlier design.
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(package, c.package);
    }
}

TEST(HudCatalogue, MechMaterialsPickTheirStyle) {
    // Materials match with case, and whatever is not known, the empty string included, falls back
    // to gunmetal: "Graphite" gives mech-gunmetal.json.
    const std::pair<const char*, const char*> materials[] = {
        {"graphite", "huds/styles/mech-graphite.json"}, {"blackout", "huds/styles/mech-blackout.json"},
        {"gunmetal", "huds/styles/mech-gunmetal.json"}, {"copper", "huds/styles/mech-gunmetal.json"},
        {"Graphite", "huds/styles/mech-gunmetal.json"}, {"", "huds/styles/mech-gunmetal.json"},
    };
    for (const auto& [material, style_end] : materials) {
        SCOPED_TRACE(material);
        std::string layout, style;
        // The package output is left out here, as it is optional. Only the end of the style path
        // is compared, since the folder before it depends on where the program's data lies.
        ASSERT_TRUE(resolve_hud_design("mech", "span", "full", material, layout, style));
        EXPECT_TRUE(style.ends_with(style_end)) << style;
    }
    EXPECT_TRUE(is_r9_design("r9"));
    // The key has to match exactly; neither another case nor a trailing space is forgiven.
    EXPECT_FALSE(is_r9_design("R9"));
    EXPECT_FALSE(is_r9_design("r9 "));
}

}  // namespace
