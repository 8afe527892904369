/*
 * Turns the "musicPlayer" part of a style into plain values and builds the panel whose layers the
 * player is drawn with. read_music_player_style resolves colours, looks, fonts and sounds into one
 * struct, while build_music_element makes a panel of hidden, zero-sized layers that name their
 * looks. The two do not call each other, but share the helpers above them and the rule that "lit"
 * falls back to "button" and "shade" to "title". A change to that rule has to be made in both.
 */
#include "port/hud/port_hud_music.h"

#include <set>
#include <string_view>

#include "port/hud/port_hud_check.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_words.h"

namespace {

// The pieces in the order each copy of the player lays them down, with their layers per copy.
struct MusicPiece {
    std::string_view name;
    int              count;
};
// One copy takes 1 + 1 + 1 + 14 + 6 = 23 layers; three copies and the 4 menu layers make 73 when
// every piece has a look.
constexpr MusicPiece kCopyPieces[] = {{"frame", 1}, {"shade", 1}, {"title", 1}, {"button", 14}, {"lit", 6}};
constexpr MusicPiece kMenuPiece    = {"menu", 4};
constexpr int        kPlayerCopies = 3;

// The look a material entry names: its text, or the "look" text of an object entry; else empty.
std::string look_name_of(const PortJson& material) {
    if (material.kind == kJsonObject) {
        return json_string_or(json_member(material, "look"), "");
    }
    return json_string_or(material, "");
}

// One number for a shade made from the title's corners: the first of an array, a number itself, else 0.
double first_corner(const PortJson& corners) {
    // Corners of [8, 0, 8, 0] give 8. A first entry that is not a finite number gives 0, and the
    // later ones are not tried.
    if (corners.kind == kJsonArray) {
        const PortJson& first = json_element(corners, 0);
        return json_is_finite_number(first) ? first.number : 0.0;
    }
    return json_is_finite_number(corners) ? corners.number : 0.0;
}

}  // namespace

// Without a "musicPlayer" object, `out` is left untouched. Otherwise entries are added to what
// `out` already holds, and the fallbacks for "lit" and "shade" look at those too, so hand in a
// fresh struct.
void read_music_player_style(const PortJson& style, PortHudMusicStyle& out) {
    const PortJson& music = json_member(style, "musicPlayer");
    if (music.kind != kJsonObject) {
        return;
    }
    out.styled              = true;
    const PortJson& palette = json_member(style, "palette");
    const PortJson& looks   = json_member(style, "looks");

    // Names the palette lacks are the style check's to report; here such a colour is simply not taken.
    std::set<std::string> unresolved;
    for (const PortJsonMember& member : json_member(music, "colors").members) {
        PortJson colour = resolve_hud_references(member.value, palette, unresolved);
        // Tested after resolving, so a palette reference counts by the colour it leads to.
        if (is_hud_word(kHudMusicColourRoles, member.name) && colour.kind == kJsonString &&
            is_hud_hex_colour(colour.text)) {
            out.colours[member.name] = colour.text;
        }
    }

    PortJson base = json_member(style, "shape").kind == kJsonObject ? json_copy(json_member(style, "shape"))
                                                                    : json_make_object();
    json_remove_member(base, "cornerScale");

    const PortJson& materials = json_member(music, "materials");
    for (std::string_view piece : kHudMusicPieces) {
        const PortJson&   entry = json_member(materials, piece);
        const std::string name  = look_name_of(entry);
        const PortJson&   look  = json_member(looks, name);
        if (name.empty() || look.kind != kJsonObject) {
            continue;
        }
        // Later layers win: the style's shape, then the material, the look, and last the entry's
        // own "set". With a bevel of 2 in the shape, 8 in the material and 5 in the look, the
        // piece gets 5.
        PortJson        worn     = json_copy(base);
        const PortJson& material = json_member(look, "material");
        if (material.kind == kJsonString) {
            // An unknown material is passed over and the look is still worn without it.
            if (const PortHudMaterial* found = find_hud_material(material.text)) {
                wear_hud_material(worn, *found);
            }
        }
        json_merge_object(worn, look);
        if (entry.kind == kJsonObject) {
            json_merge_object(worn, json_member(entry, "set"));
        }
        // Resolved last, so references from the shape, the look and the "set" are settled in one
        // pass.
        out.looks[std::string(piece)] = resolve_hud_references(worn, palette, unresolved);
    }
    if (!out.looks.contains("lit") && out.looks.contains("button")) {
        out.looks["lit"] = json_copy(out.looks["button"]);
    }
    if (!out.looks.contains("shade") && out.looks.contains("title")) {
        PortJson shade = json_copy(out.looks["title"]);
        // The shade keeps the title's look but takes a single corner number in place of a list.
        json_set_member(shade, "corners", json_make_number(first_corner(json_member(shade, "corners"))));
        out.looks["shade"] = std::move(shade);
    }

    const PortJson& fonts = json_member(music, "fonts");
    for (std::string_view role : kHudMusicFontRoles) {
        // A font role names a look, not a font; the font and weight are read from that look, with
        // 400 when it gives no finite weight.
        const PortJson& look = json_member(looks, json_string_or(json_member(fonts, role), ""));
        const PortJson& font = json_member(look, "font");
        if (look.kind == kJsonObject && font.kind == kJsonString && is_hud_word(kHudFonts, font.text)) {
            const PortJson& weight = json_member(look, "weight");
            out.fonts[std::string(role)] =
                PortHudMusicFont{font.text, json_is_finite_number(weight) ? weight.number : 400.0};
        }
    }

    const PortJson& sounds       = json_member(music, "sounds");
    const PortJson& style_sounds = json_member(style, "sounds");
    for (std::string_view moment : kHudMusicMoments) {
        const PortJson& sound = json_member(sounds, moment);
        // A moment the style leaves out gets no entry, while one that is given but leads to no
        // text gets an empty one, so the two can be told apart.
        if (sound.kind == kJsonAbsent) {
            continue;
        }
        out.sounds[std::string(moment)] =
            sound.kind == kJsonString && is_hud_reference(sound.text)
                ? json_string_or(json_member(style_sounds, std::string_view(sound.text).substr(1)), "")
                : json_string_or(sound, "");
    }
}

// A null budget means no limit. With one, the result may hold fewer layers, or none, so callers
// must not count on a fixed number.
PortJson build_music_element(const PortJson& music, const PortJson& looks, PortHudJoinBudget* budget) {
    PortJson layers;
    layers.kind                = kJsonArray;
    const PortJson& materials  = json_member(music, "materials");
    const PortJson  zero       = json_make_number(0);
    auto            add_layers = [&](const MusicPiece& piece, const std::string& prefix) {
        const PortJson* material     = &json_member(materials, piece.name);
        bool            shade_corner = false;
        // Only a missing entry falls back; one that is present but names no look adds no layers.
        if (!json_present(*material)) {
            if (piece.name == "shade") {
                material     = &json_member(materials, "title");
                shade_corner = true;
            } else if (piece.name == "lit") {
                material = &json_member(materials, "button");
            }
        }
        const std::string name = look_name_of(*material);
        if (name.empty()) {
            return;
        }
        const PortJson& set = material->kind == kJsonObject ? json_member(*material, "set") : json_absent();
        double          corner = 0.0;
        if (shade_corner) {
            const PortJson& set_corners = json_member(set, "corners");
            corner                      = first_corner(
                                                json_present(set_corners) ? set_corners : json_member(json_member(looks, name), "corners"));
        }
        for (int n = 0; n < piece.count; ++n) {
            PortJson layer = json_make_object();
            // The "set" goes in first so that the members below overrule it: it cannot change a
            // layer's id, look, box or visibility.
            if (set.kind == kJsonObject) {
                for (const PortJsonMember& member : set.members) {
                    json_set_member(layer, member.name, member.value);
                }
            }
            if (shade_corner) {
                json_set_member(layer, "corners", json_make_number(corner));
            }
            json_set_member(layer, "id",
                                       json_make_string(prefix + std::string(piece.name) + "-" + std::to_string(n)));
            json_set_member(layer, "shape", json_make_bool(true));
            json_set_member(layer, "look", json_make_string(name));
            for (std::string_view edge : {"x", "y", "w", "h"}) {
                json_set_member(layer, edge, zero);
            }
            json_set_member(layer, "visible", json_make_bool(false));
            // Spent before the layer is added, so an unpaid layer is never in the list. The return
            // ends this piece only; the pieces after it ask the budget again.
            if (budget != nullptr && !spend_hud_join_budget(*budget, hud_json_size(layer))) {
                return;
            }
            layers.elements.push_back(std::move(layer));
        }
    };
    PortJson element = json_make_object();
    element.members.push_back(PortJsonMember{"id", json_make_string("music")});
    element.members.push_back(PortJsonMember{"kind", json_make_string("music")});
    element.members.push_back(PortJsonMember{"ax", json_make_string("left")});
    element.members.push_back(PortJsonMember{"ay", json_make_string("top")});
    element.members.push_back(PortJsonMember{"x", json_make_number(0)});
    element.members.push_back(PortJsonMember{"y", json_make_number(0)});
    element.members.push_back(PortJsonMember{"w", json_make_number(1)});
    element.members.push_back(PortJsonMember{"h", json_make_number(1)});
    element.members.push_back(PortJsonMember{"z", json_make_number(99)});
    // Must stay the last member, as the finished list is moved into members.back() below. It is
    // still empty here, so the size spent next covers the panel alone.
    element.members.push_back(PortJsonMember{"layers", layers});
    // The panel itself is spent first, then each layer as it is made.
    if (budget != nullptr && !spend_hud_join_budget(*budget, hud_json_size(element))) {
        return element;
    }
    for (int copy = 0; copy < kPlayerCopies; ++copy) {
        for (const MusicPiece& piece : kCopyPieces) {
            add_layers(piece, "w" + std::to_string(copy) + "-");
        }
    }
    // The menu is made once for all copies, with the ids "menu-0" to "menu-3"; the copies' ids run
    // like "w2-button-13".
    add_layers(kMenuPiece, "");
    json_move_assign(element.members.back().value, layers);
    return element;
}
