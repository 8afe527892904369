/*
 * Checks a HUD style document and joins one to a layout. The check half, read_hud_style, reads the
 * style in place and puts its findings in the report. The join half, apply_hud_style, rewrites the
 * layout in place: assets first, then the tooltip and music player panels, the layers, and last
 * the timelines with their keys and cues. Its steps share one StyleApplication, which holds the
 * layout, the style, the size budget and the names left unresolved. A step that returns false has
 * run out of budget and ends the join, so the layout keeps what the earlier steps wrote. The order
 * counts, since later steps read what earlier ones added.
 */
#include "port/hud/port_hud_style.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/hud/port_hud_check.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_music.h"
#include "port/hud/port_hud_tooltip.h"
#include "port/hud/port_hud_vocab.h"
#include "port/hud/port_hud_words.h"

namespace {

// The one key a style's "shape" may have beyond those of a look. Looks and layer entries are
// checked with an empty list in its place.
constexpr std::string_view kCornerScaleList[] = {"cornerScale"};
constexpr PortHudWords     kCornerScale{kCornerScaleList};

constexpr std::string_view kRacesList[] = {"velkar", "skor", "aurelic", "any"};
constexpr PortHudWords     kRaces{kRacesList};

constexpr std::string_view kStripsList[] = {"top", "left", "none"};
constexpr PortHudWords     kStrips{kStripsList};

// The fallback lets callers compare or look up a member without checking its kind first, so a
// missing member and one of the wrong kind take the same path.
std::string text_of(const PortJson& value) {
    return json_string_or(value, "");
}

bool is_text(const PortJson& value) {
    return value.kind == kJsonString;
}

// A "panel.layer" name: exactly one dot, neither first nor last.
bool is_panel_layer_name(std::string_view name) {
    // "a.b" passes: the dot is at 1 and 2 is not the size, 3. ".b" fails on dot 0, "a." because
    // dot + 1 equals the size, and "a.b.c" on its second dot.
    size_t dot = name.find('.');
    return dot != std::string_view::npos && dot != 0 && dot + 1 != name.size() &&
           name.find('.', dot + 1) == std::string_view::npos;
}

// The tooltip looks' names, read from the built-in document so that the list cannot drift from it.
std::string tip_look_names() {
    std::string names;
    for (const PortJsonMember& look : builtin_tooltip_looks().members) {
        if (!names.empty()) {
            names += ", ";
        }
        names += look.name;
    }
    return names;
}

// Apart from the kind of the tooltip itself, no finding ends the check, so one pass gathers them
// all. Each member is optional: its test runs when the member is present.
void check_tooltip(PortHudReport& report, const PortJson& tooltip) {
    const std::string t = "Style \"tooltip\"";
    if (tooltip.kind != kJsonObject) {
        report_hud_error(report, t + " is an object: the tooltip's sizes.");
        return;
    }
    for (const PortJsonMember& member : tooltip.members) {
        if (!is_hud_word(kHudTooltipKeys, member.name)) {
            report_hud_warning(report,
                               t + ": " + quote_hud_text(member.name) + " means nothing and is ignored.");
        }
    }
    for (std::string_view size : kHudTooltipSizes) {
        const PortJson& value = json_member(tooltip, size);
        // Zero is accepted and -1 is not. The finite test comes first, so value.number is read
        // from a value known to be a number.
        if (json_present(value) && !(json_is_finite_number(value) && value.number >= 0.0)) {
            report_hud_error(report, t + ": " + quote_hud_text(size) + " is a number of units, 0 or more.");
        }
    }
    const PortJson& pad = json_member(tooltip, "pad");
    // Two forms pass: [4, 2, 4, 2] gives each side its own, and a plain 6 serves all four.
    // "keyPad" below has no such short form and must be a pair.
    if (json_present(pad) && !is_number_array(pad, 4) && !(json_is_finite_number(pad) && pad.number >= 0.0)) {
        report_hud_error(report,
                         t + ": \"pad\" is [left, top, right, bottom] in units, or one number for all four.");
    }
    const PortJson& key_pad = json_member(tooltip, "keyPad");
    if (json_present(key_pad) && !is_number_array(key_pad, 2)) {
        report_hud_error(report, t + ": \"keyPad\" is [across, down] in units.");
    }
    const PortJson& strip = json_member(tooltip, "strip");
    if (json_present(strip) && !is_hud_word(kStrips, text_of(strip))) {
        report_hud_error(report, t + ": \"strip\" is top, left or none.");
    }
    const PortJson& corner = json_member(tooltip, "cornerStyle");
    if (json_present(corner)) {
        check_corner_style(report, t, corner);
    }
    const PortJson& rule = json_member(tooltip, "rule");
    if (json_present(rule) && rule.kind != kJsonBool) {
        report_hud_error(report, t + ": \"rule\" is true or false.");
    }
    // Just the kind is checked here. The palette is not passed in, so a name that no palette entry
    // has gets through this test.
    for (std::string_view colour : {"mark", "short"}) {
        const PortJson& value = json_member(tooltip, colour);
        if (json_present(value) && !is_text(value)) {
            report_hud_error(report, t + ": " + quote_hud_text(colour) + " is a colour or a palette name.");
        }
    }
    const PortJson& icons = json_member(tooltip, "icons");
    if (json_present(icons)) {
        const std::string costs = join_hud_words(kHudCosts, ", ");
        if (icons.kind != kJsonObject) {
            report_hud_error(
                report, t + ": \"icons\" is {\"minerals\": image asset, ...}, for any of " + costs + ".");
        } else {
            // A name that is no cost is a warning because apply_tooltip skips it as well. Whether
            // the named asset is an image is tested there, once the layout's assets and the
            // style's have been joined.
            for (const PortJsonMember& member : icons.members) {
                const std::string label = "Style \"tooltip\" \"icons\": " + quote_hud_text(member.name);
                if (!is_hud_word(kHudCosts, member.name)) {
                    report_hud_warning(report, label + " is not a cost (" + costs + ").");
                } else if (!is_text(member.value)) {
                    report_hud_error(report, label + " names an image asset.");
                }
            }
        }
    }
}

// Takes the whole style as well as its "musicPlayer", because the player's colours, materials,
// fonts and sounds name entries of the style's palette, looks, sounds and assets.
void check_music_player(PortHudReport& report, const PortJson& style, const PortJson& music) {
    const std::string m = "Style \"musicPlayer\"";
    if (music.kind != kJsonObject) {
        report_hud_error(report, m + " is an object: the music player's skin.");
        return;
    }
    for (const PortJsonMember& member : music.members) {
        if (!is_hud_word(kHudMusicKeys, member.name)) {
            report_hud_warning(report,
                               m + ": " + quote_hud_text(member.name) + " means nothing and is ignored.");
        }
    }
    const PortJson& version = json_member(music, "version");
    // Unlike the other members, "version" has to be there: an absent one is no finite number and
    // is reported too.
    if (!(json_is_finite_number(version) && version.number == 1.0)) {
        report_hud_error(report, m + ": \"version\" is 1.");
    }
    const PortJson& palette = json_member(style, "palette");
    const PortJson& looks   = json_member(style, "looks");
    const PortJson& assets  = json_member(style, "assets");

    for (const PortJsonMember& member : json_member(music, "colors").members) {
        const PortJson* colour = &member.value;
        // Follows a "$name" one step into the palette: "$glow" becomes the value of "glow", which
        // must itself be a hex colour. A palette entry that is again a reference is not followed
        // further and is reported, as is a name the palette lacks.
        if (is_text(*colour) && is_hud_reference(colour->text)) {
            colour = &json_member(palette, std::string_view(colour->text).substr(1));
        }
        const std::string label = m + " \"colors\": " + quote_hud_text(member.name);
        if (!is_hud_word(kHudMusicColourRoles, member.name)) {
            report_hud_warning(report, label + " is not one of the player's colours (" +
                                           join_hud_words(kHudMusicColourRoles, ", ") + ").");
        } else if (!is_text(*colour) || !is_hud_hex_colour(colour->text)) {
            report_hud_error(
                report, label + " is a colour, #rrggbb or #rrggbbaa, or the name of one in the palette.");
        }
    }

    for (const PortJsonMember& member : json_member(music, "materials").members) {
        const std::string p = m + " \"materials\": " + quote_hud_text(member.name);
        if (!is_hud_word(kHudMusicPieces, member.name)) {
            report_hud_warning(
                report, p + " is not a part a look frames (" + join_hud_words(kHudMusicPieces, ", ") + ").");
            continue;
        }
        // A material is either the look's name itself or an object whose "look" names it. Both
        // forms end in the same tests below.
        const PortJson& look =
            member.value.kind == kJsonObject ? json_member(member.value, "look") : member.value;
        if (!is_text(look)) {
            report_hud_error(report, p + " names a look, or is {\"look\": name, \"set\": {...}}.");
            continue;
        }
        // No continue after this error, unlike the two above: a "set" beside a look that does not
        // exist is still checked, so both findings reach the report in one go.
        if (!json_present(json_member(looks, look.text))) {
            report_hud_error(report, p + ": the style has no look " + quote_hud_text(look.text) + ".");
        }
        if (member.value.kind == kJsonObject && json_present(json_member(member.value, "set"))) {
            check_style_look(report, p + " \"set\"", json_member(member.value, "set"), {});
        }
    }

    for (const PortJsonMember& member : json_member(music, "fonts").members) {
        const std::string label = m + " \"fonts\": " + quote_hud_text(member.name);
        if (!is_hud_word(kHudMusicFontRoles, member.name)) {
            report_hud_warning(report,
                               label + " is not a role (" + join_hud_words(kHudMusicFontRoles, ", ") + ").");
            continue;
        }
        const std::string look_name = text_of(member.value);
        const PortJson&   look      = json_member(looks, look_name);
        const PortJson&   font      = json_member(look, "font");
        // Two different findings come out of this test. A look that exists and has a font is held
        // against the list of known fonts; a missing look, or one without a font, goes to the else
        // branch.
        if (look.kind == kJsonObject && json_truthy(font)) {
            if (!is_hud_word(kHudFonts, text_of(font))) {
                report_hud_error(report, m + " \"fonts\": the look " + quote_hud_text(look_name) +
                                             " has the font " + quote_hud_text(text_of(font)) +
                                             ", which Vantrell does not have (" +
                                             join_hud_words(kHudFonts, ", ") + ").");
            }
        } else {
            report_hud_error(report, label + " names a look with a \"font\"; " + quote_hud_text(look_name) +
                                         " is not one.");
        }
    }

    for (const PortJsonMember& member : json_member(music, "sounds").members) {
        const std::string label = m + " \"sounds\": " + quote_hud_text(member.name);
        if (!is_hud_word(kHudMusicMoments, member.name)) {
            report_hud_warning(report, label + " is not a moment the player sounds (" +
                                           join_hud_words(kHudMusicMoments, ", ") + ").");
            continue;
        }
        // Null is the way to ask for silence, so it passes before any asset is looked up.
        if (member.value.kind == kJsonNull) {
            continue;
        }
        // A reference takes two steps and a plain name one. With "sounds": {"deploy": "boom"},
        // "$deploy" gives "boom", and "boom" must then be an asset whose "audio" is a string.
        // Written as "boom" directly, the value is looked up among the assets at once.
        const std::string asset = is_text(member.value) && is_hud_reference(member.value.text)
                                      ? text_of(json_member(json_member(style, "sounds"),
                                                            std::string_view(member.value.text).substr(1)))
                                      : text_of(member.value);
        if (!is_text(json_member(json_member(assets, asset), "audio"))) {
            report_hud_error(
                report,
                label + " names one of the style's sounds (\"$deploy\") or an audio asset; null is silent.");
        }
    }
}

// Checks the shape of a style's change to a timeline. Whether the layout has a timeline of that
// name is not known until the join, where apply_timelines warns about it.
void check_timeline(PortHudReport& report, const PortJsonMember& member) {
    const std::string l      = "Style timeline " + quote_hud_text(member.name);
    const PortJson&   change = member.value;
    if (change.kind != kJsonObject) {
        report_hud_error(report, l + " is not an object.");
        return;
    }
    for (const PortJsonMember& key : change.members) {
        if (!is_hud_word(kHudStyleTimelineKeys, key.name)) {
            report_hud_warning(report,
                               l + ": " + quote_hud_text(key.name) + " means nothing and is ignored.");
        }
    }
    const PortJson& tracks = json_member(change, "tracks");
    if (json_present(tracks) && tracks.kind != kJsonArray) {
        report_hud_error(report, l + ": \"tracks\" is a list.");
    }
    const PortJson& drop = json_member(change, "drop");
    if (json_present(drop)) {
        // One bad name fails the whole list, which is then reported once. "map.x" passes, "mapx"
        // and ".x" do not. More than one dot is fine here, since a target may hold dots itself and
        // change_timeline compares the joined "target.prop" text as a whole.
        bool fine = drop.kind == kJsonArray;
        for (const PortJson& name : drop.elements) {
            fine = fine && is_text(name) && name.text.find('.') != std::string::npos && name.text[0] != '.';
        }
        if (!fine) {
            report_hud_error(report, l + ": \"drop\" lists \"target.prop\" names.");
        }
    }
}

}  // namespace

// Only a style that is no object ends the check early. Every other finding is added to the report
// and the check goes on, so a wrong "kind" or "version" does not hide what else is wrong further
// down.
void read_hud_style(PortHudReport& report, const PortHudStyle& style) {
    if (style.kind != kJsonObject) {
        report_hud_error(report, "The style is not a JSON object.");
        return;
    }
    if (text_of(json_member(style, "kind")) != "hud-style") {
        report_hud_error(report, "A style file says \"kind\": \"hud-style\".");
    }
    const PortJson& version = json_member(style, "version");
    if (!(json_is_finite_number(version) && version.number == 1.0)) {
        report_hud_error(report, "A style's \"version\" is 1.");
    }
    for (const PortJsonMember& member : style.members) {
        if (!is_hud_word(kHudStyleKeys, member.name)) {
            report_hud_warning(report,
                               "Style: " + quote_hud_text(member.name) + " means nothing and is ignored.");
        }
    }
    const PortJson& race = json_member(style, "race");
    if (json_present(race) && !is_hud_word(kRaces, text_of(race))) {
        report_hud_error(report, "Style: \"race\" is velkar, skor, aurelic or any.");
    }

    const PortJson& palette = json_member(style, "palette");
    const PortJson& lights  = json_member(style, "lights");
    // The list may be left out but not left empty. Each entry has to name a palette colour written
    // as hex, because the lookup here follows no reference.
    if (json_present(lights)) {
        if (lights.kind != kJsonArray || lights.elements.empty()) {
            report_hud_error(report, "Style: \"lights\" is a list of palette names, the lamp first.");
        } else {
            for (const PortJson& light : lights.elements) {
                const PortJson& colour = json_member(palette, text_of(light));
                if (!is_text(colour) || !is_hud_hex_colour(colour.text)) {
                    report_hud_error(report, "Style \"lights\": " + quote_hud_text(text_of(light)) +
                                                 " is not a colour in the palette.");
                }
            }
        }
    }

    const PortJson& assets = json_member(style, "assets");
    // An asset needs at least one of the three members as a string. This loop, like the others
    // over optional parts of the style, relies on an absent member having nothing to walk.
    for (const PortJsonMember& member : assets.members) {
        const PortJson& asset = member.value;
        if (asset.kind != kJsonObject ||
            !(is_text(json_member(asset, "file")) || is_text(json_member(asset, "audio")) ||
              is_text(json_member(asset, "art")))) {
            report_hud_error(report, "Style asset " + quote_hud_text(member.name) +
                                         " needs \"audio\", \"file\" or \"art\".");
        }
    }

    for (const PortJsonMember& member : json_member(style, "easings").members) {
        if (hud_easing_index(text_of(member.value)) < 0) {
            report_hud_error(report, "Style easing \"$" + member.name + "\": no easing " +
                                         quote_hud_text(text_of(member.value)) +
                                         ". Easings: " + join_hud_words(kHudEasings, ", ") + ".");
        }
    }

    // The values here are plain asset names. They are what "$name" stands for in timeline cues and
    // in the music player's sounds, so a sound must lead straight to an asset with "audio", or be
    // null for silence.
    for (const PortJsonMember& member : json_member(style, "sounds").members) {
        if (member.value.kind == kJsonNull) {
            continue;
        }
        if (!is_text(member.value) ||
            !is_text(json_member(json_member(assets, member.value.text), "audio"))) {
            report_hud_error(report, "Style sound \"$" + member.name + "\" names no audio asset (" +
                                         quote_hud_text(text_of(member.value)) + "); null means silent.");
        }
    }

    // The shape is a look with one extra key. "cornerScale" is a factor and no layer property, so
    // its kind is tested here separately.
    const PortJson& shape = json_member(style, "shape");
    if (json_present(shape)) {
        check_style_look(report, "Style \"shape\"", shape, kCornerScale);
        const PortJson& scale = json_member(shape, "cornerScale");
        if (json_present(scale) && !json_is_finite_number(scale)) {
            report_hud_error(report, "Style \"shape\": \"cornerScale\" is a number.");
        }
    }

    for (const PortJsonMember& member : json_member(style, "palette").members) {
        check_hud_colour_value(report, "Style \"palette\"", member.name, member.value);
    }

    for (const PortJsonMember& member : json_member(style, "looks").members) {
        check_style_look(report, "Style look " + quote_hud_text(member.name), member.value, {});
    }

    // An entry with a malformed name is reported and its properties are still checked. In the join
    // such an entry is looked up by its text like the rest and warned about if it matches no
    // layer.
    for (const PortJsonMember& member : json_member(style, "layers").members) {
        if (!is_panel_layer_name(member.name)) {
            report_hud_error(
                report, "Style \"layers\": " + quote_hud_text(member.name) + " is not a \"panel.layer\".");
        }
        check_style_look(report, "Style layer " + quote_hud_text(member.name), member.value, {});
    }

    for (const PortJsonMember& member : json_member(style, "timelines").members) {
        check_timeline(report, member);
    }

    const PortJson& tooltip = json_member(style, "tooltip");
    if (json_present(tooltip)) {
        check_tooltip(report, tooltip);
    }
    const PortJson& music = json_member(style, "musicPlayer");
    if (json_present(music)) {
        check_music_player(report, style, music);
    }

    const PortJson& tips = builtin_tooltip_looks();
    for (const PortJsonMember& member : json_member(style, "looks").members) {
        // The dot in "tip." matters: "tip" and "tip.title" are held against the built-in names,
        // while a look called "tipped" is the style's own affair and draws no warning.
        const bool tip_name = member.name == "tip" || member.name.starts_with("tip.");
        if (tip_name && json_member(tips, member.name).kind == kJsonAbsent) {
            report_hud_warning(report, "Style look " + quote_hud_text(member.name) +
                                           ": no part of the tooltip wears it (" + tip_look_names() + ").");
        }
    }
}

namespace {

// An object's members by name, the first of each name as json_member finds it: the lookups of every layer
// and timeline stay logarithmic however many looks, entries and changes a style holds.
using MemberIndex = std::map<std::string_view, const PortJson*>;

MemberIndex index_members(const PortJson& object) {
    // The keys are views of the members' names and the values point at the members themselves. The
    // object must outlive the index, and its member list must not change while the index is in
    // use.
    MemberIndex index;
    for (const PortJsonMember& member : object.members) {
        // emplace leaves an existing key alone, which is what makes the first of two equal names
        // win.
        index.emplace(member.name, &member.value);
    }
    return index;
}

// A null pointer means the name is not there. A member whose value is JSON null gives a real
// pointer, and resolve_cues depends on telling the two apart.
const PortJson* find_indexed(const MemberIndex& index, std::string_view name) {
    auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

bool has_panel(const PortJson& panels, std::string_view id) {
    for (const PortJson& panel : panels.elements) {
        if (panel.kind == kJsonObject && is_text(json_member(panel, "id")) &&
            json_member(panel, "id").text == id) {
            return true;
        }
    }
    return false;
}

// What a value that takes the place of another adds to the document, never less than nothing.
PortHudJsonSize size_growth(PortHudJsonSize before, PortHudJsonSize after) {
    // Values and bytes are held at zero separately, before subtracting, so a count cannot wrap.
    // From {5, 100} to {7, 80} the growth is {2, 0}: the 20 bytes saved are not given back to the
    // budget.
    return PortHudJsonSize{after.values > before.values ? after.values - before.values : 0,
                           after.bytes > before.bytes ? after.bytes - before.bytes : 0};
}

// The default art of a cost's icons, one asset per race letter (one for minerals, which every race shares).
void add_default_tip_icons(PortJson& assets, int cost) {
    // cost has to be a valid index into kHudCosts, since it is cast and used unchecked;
    // apply_tooltip counts it up from 0 to the size.
    const std::string name(kHudCosts[static_cast<size_t>(cost)]);
    const int         races = cost == 0 ? 1 : static_cast<int>(kHudRaceLetters.size());
    for (int race = 0; race < races; ++race) {
        PortJson asset = json_make_object();
        asset.members.push_back(PortJsonMember{
            "art", json_make_string("sd:game/icons#" + std::to_string(tip_icon_frame(cost, race)))});
        asset.members.push_back(PortJsonMember{"pixelated", json_make_bool(true)});
        asset.members.push_back(PortJsonMember{"placeholder", json_make_string("none")});
        // The race letter ends the asset's name, so a cost gets one name per race, and cost 0 gets
        // its single asset without a letter.
        const std::string letter = cost == 0 ? "" : std::string(kHudRaceLetters[static_cast<size_t>(race)]);
        json_set_member(assets, "tip.art." + name + letter, asset);
    }
}

// Everything one application works with; the style is read in place and never changed.
struct StyleApplication {
    // apply_hud_style fills this struct by position, so a field added or moved here must be added
    // or moved there. The references are to the caller's objects, which must outlive the join.
    PortHudReport&        report;
    PortJson&             layout;
    const PortJson&       style;  // S: the style, or an empty object
    // False when no style was given. The style is then an empty object, which most steps walk
    // without finding anything; this flag decides whether a missing look or sound is worth a
    // warning and which wording the final errors take.
    bool                  styled;
    PortHudJoinBudget&    budget;
    const PortJson&       palette;
    // References that found nothing, gathered from layers, panels, the tooltip and track keys. As
    // a set it gives one error for each name, however many places use it.
    std::set<std::string> unresolved;  // U
    // A copy of the style's looks, because apply_tooltip lays them over the built-in tooltip looks
    // and the style itself stays unchanged.
    PortJson              looks;       // L
    PortJson              shape;       // H
    // Taken out of the shape before any layer is dressed; left in it, it would be set on each
    // shaped layer as if it were a property.
    PortJson              corner_scale;
    // Points into looks, so looks must not change once this is built.
    MemberIndex           look_index;   // L's looks by name
    MemberIndex           entry_index;  // S's "layers" entries by name

    // Spends on what the layout gains; false once the budget is exceeded, the overrun then reported.
    bool spend(PortHudJsonSize size) {
        // The budget is told first and asked afterwards. Callers spend before they copy or write,
        // so an overrun stops the work ahead of the growth it would cause.
        if (!spend_hud_join_budget(budget, size)) {
            report_hud_join_overrun(report, budget);
            return false;
        }
        return true;
    }
    bool spend(const PortJson& value) { return spend(hud_json_size(value)); }

    // Spends on a member of the layout about to take a value of that size in place of its old one, its name
    // too when it is new.
    bool spend_member(std::string_view name, PortHudJsonSize size) {
        // Call it before the member is set, as it measures the old value still in the layout.
        // Replacing {10, 200} by {12, 260} spends {2, 60}; a new member called "tooltip" spends 7
        // bytes more for its name.
        const PortJson& old    = json_member(layout, name);
        PortHudJsonSize growth = size_growth(hud_json_size(old), size);
        if (old.kind == kJsonAbsent) {
            growth.bytes += name.size();
        }
        return spend(growth);
    }

    // A resolved copy, its palette values spent as they are copied in; false when the budget ran out.
    bool resolve(const PortJson& value, PortJson& out) {
        // A name the palette lacks is no failure here: it goes into unresolved and the join
        // continues. The budget is spent inside the call, so its flag has to be read afterwards to
        // learn whether the copy is complete.
        out = resolve_hud_references(value, palette, unresolved, &budget);
        if (budget.exceeded) {
            report_hud_join_overrun(report, budget);
            return false;
        }
        return true;
    }
};

bool apply_assets(StyleApplication& a) {
    // The layout's own assets are the base, and an "assets" that is no object counts as empty. The
    // merge works on a copy, so running out of budget leaves the layout's assets as they were.
    const PortJson& own    = json_member(a.layout, "assets");
    PortJson        assets = own.kind == kJsonObject ? json_copy(own) : json_make_object();
    if (!a.spend(json_member(a.style, "assets"))) {
        return false;
    }
    json_merge_object(assets, json_member(a.style, "assets"));
    if (!a.spend_member("assets", hud_json_size(assets))) {
        return false;
    }
    json_set_member(a.layout, "assets", assets);
    return true;
}

bool apply_tooltip(StyleApplication& a) {
    // True means the join may go on, also when there was nothing to do; false means the budget ran
    // out. apply_assets must have run before, because the icons below are looked up in the joined
    // assets.
    const PortJson& tooltip = json_member(a.style, "tooltip");
    PortJson*       panels  = json_member_ptr(a.layout, "panels");
    if (tooltip.kind != kJsonObject || panels == nullptr || panels->kind != kJsonArray) {
        return true;
    }
    // A clash of names is an error in the report but does not stop the join. The layout's panel
    // stays, the tooltip's element, looks and default icons are left out, and the "tooltip" member
    // is still written at the end.
    if (has_panel(*panels, "tooltip")) {
        report_hud_error(
            a.report,
            "The layout has a panel called \"tooltip\"; with this style that name is the tooltip's.");
    } else {
        PortJson element = build_tooltip_element(tooltip);
        if (!a.spend(element)) {
            return false;
        }
        // This is the last use of panels. json_set_member below may add a member to the layout,
        // and a pointer into its member list need not survive that.
        panels->elements.push_back(std::move(element));

        // The built-in looks are the base and the style's are laid over them, so a style that
        // gives only some of the tooltip's looks still has a look for the other parts.
        PortJson looks = json_copy(builtin_tooltip_looks());
        json_merge_object(looks, a.looks);
        a.looks = std::move(looks);

        const PortJson& icons = json_member(tooltip, "icons");
        for (const PortJsonMember& icon : icons.members) {
            if (!is_hud_word(kHudCosts, icon.name)) {
                continue;
            }
            const PortJson& asset = json_member(json_member(a.layout, "assets"), text_of(icon.value));
            if (!is_text(json_member(asset, "file")) && !is_text(json_member(asset, "art"))) {
                report_hud_error(a.report, "The style's tooltip draws " + icon.name + " with " +
                                               quote_hud_text(text_of(icon.value)) +
                                               ", which is no image asset.");
            }
        }
        const PortJson& own    = json_member(a.layout, "assets");
        PortJson        assets = own.kind == kJsonObject ? json_copy(own) : json_make_object();
        for (size_t cost = 0; cost < kHudCosts.size(); ++cost) {
            // Default art is added for the costs the style names no icon for. One naming just
            // "minerals" still gets the default icons of the other costs.
            if (!is_text(json_member(icons, kHudCosts[cost]))) {
                add_default_tip_icons(assets, static_cast<int>(cost));
            }
        }
        if (!a.spend_member("assets", hud_json_size(assets))) {
            return false;
        }
        json_set_member(a.layout, "assets", assets);
    }
    // The tooltip's sizes and colours are also kept as a member of the layout, with palette names
    // replaced by their values. The growth is spent first; resolve then spends what the palette
    // values add.
    PortJson resolved;
    if (!a.spend_member("tooltip", hud_json_size(tooltip)) || !a.resolve(tooltip, resolved)) {
        return false;
    }
    json_set_member(a.layout, "tooltip", resolved);
    return true;
}

bool apply_music_player(StyleApplication& a) {
    // The panel exists to draw the framed parts of the player, so a skin that has colours, fonts
    // or sounds but no materials adds none. An empty "materials" object counts as none.
    const PortJson& music     = json_member(a.style, "musicPlayer");
    const PortJson& materials = json_member(music, "materials");
    PortJson*       panels    = json_member_ptr(a.layout, "panels");
    if (music.kind != kJsonObject || materials.kind != kJsonObject || materials.members.empty() ||
        panels == nullptr || panels->kind != kJsonArray) {
        return true;
    }
    if (has_panel(*panels, "music")) {
        report_hud_error(
            a.report,
            "The layout has a panel called \"music\"; with this style that name is the music player's.");
        return true;
    }
    // build_music_element is handed the budget itself, so the flag is read after the call and the
    // element is not spent a second time here.
    PortJson element = build_music_element(music, json_member(a.style, "looks"), &a.budget);
    if (a.budget.exceeded) {
        report_hud_join_overrun(a.report, a.budget);
        return false;
    }
    panels->elements.push_back(std::move(element));
    return true;
}

// A layer's "corners" scaled: one number, or each number of an array.
void scale_corners(PortJson& corners, double scale) {
    // With a scale of 0.5, 8 becomes 4 and [8, 0, 6, "$cut"] becomes [4, 0, 3, "$cut"]. Entries
    // that are not numbers are left alone.
    if (corners.kind == kJsonNumber) {
        corners.number *= scale;
    } else if (corners.kind == kJsonArray) {
        for (PortJson& corner : corners.elements) {
            if (corner.kind == kJsonNumber) {
                corner.number *= scale;
            }
        }
    }
}

// One layer dressed: the style's shape, the material, the look, the layer itself and the style's entry for
// it, from the weakest to the strongest; then corners scaled and references resolved.
bool dress_layer(StyleApplication& a, const PortJson& panel, PortJson& layer) {
    const std::string panel_id = text_of(json_member(panel, "id"));
    // A function and not a string, so the text is put together for the layers that have something
    // to report and not for every layer dressed.
    auto where = [&] { return quote_hud_text(panel_id + "." + text_of(json_member(layer, "id"))); };

    const PortJson& look_name = json_member(layer, "look");
    // look stays null both for a layer that names none and for one whose look is unknown. Either
    // way the layer is still dressed from the other sources.
    const PortJson* look = json_present(look_name) ? find_indexed(a.look_index, text_of(look_name)) : nullptr;
    if (json_present(look_name) && a.styled && look == nullptr) {
        report_hud_warning(a.report, "Layer " + where() + " wears the look " +
                                         quote_hud_text(text_of(look_name)) +
                                         ", which the style does not have; it draws as the layout has it.");
    }

    // The dressed layer is gathered as, for each name in the order it was first set, the value set last, the
    // way setting each source over an empty object in turn leaves it; its values are copied once, resolved.
    std::vector<std::pair<std::string_view, const PortJson*>> dressed;
    // If the shape sets corners to 4 and opacity to 1, and the look then sets opacity to 0.5, the
    // result is corners 4, opacity 0.5, in that order: a later source changes the value and keeps
    // the place. The entries point into their sources, the layer among them, so no source may
    // change until the copies are made.
    auto set_over_dressed = [&](const PortJson& source, std::string_view skipped) {
        for (const PortJsonMember& member : source.members) {
            if (!skipped.empty() && member.name == skipped) {
                continue;
            }
            auto had = std::find_if(dressed.begin(), dressed.end(),
                                    [&](const auto& entry) { return entry.first == member.name; });
            if (had != dressed.end()) {
                had->second = &member.value;
            } else {
                dressed.emplace_back(member.name, &member.value);
            }
        }
    };

    // A layer takes part in the style's shape by a truthy "shape" of its own. The same flag
    // decides further down whether its corners are scaled.
    const bool shape = json_truthy(json_member(layer, "shape"));
    if (shape && a.styled) {
        set_over_dressed(a.shape, {});
    }
    const PortJson&   own_material = json_member(layer, "material");
    // The layer's own material beats the one its look names. A look with "steel" on a layer that
    // says "glass" gives glass, and steel is then not used at all. The material is set before the
    // look and the layer, so their properties override those of the material.
    const std::string material     = json_truthy(own_material) ? text_of(own_material)
                                     : look != nullptr         ? text_of(json_member(*look, "material"))
                                                               : std::string();
    if (!material.empty()) {
        if (const PortHudMaterial* found = find_hud_material(material)) {
            // A material's family names it and is never a property of its wearer.
            set_over_dressed(*found, "family");
        } else {
            report_hud_error(a.report,
                             "Layer " + where() + ": no material " + quote_hud_text(material) + ".");
        }
    }
    if (look != nullptr && look->kind == kJsonObject) {
        set_over_dressed(*look, {});
    }
    set_over_dressed(layer, {});
    const PortJson& layer_id = json_member(layer, "id");
    if (json_present(layer_id)) {
        // The id is turned into text the same way as in warn_unmatched_layer_entries. Keep the two
        // alike, or an entry applied here could be reported there as matching no layer.
        const PortJson* entry = find_indexed(a.entry_index, panel_id + "." + json_value_text(layer_id));
        if (entry != nullptr && entry->kind == kJsonObject) {
            set_over_dressed(*entry, {});
        }
    }

    // The layer gives its place to the dressed one: only what it grew by is new to the document.
    PortHudJsonSize size{1, 0};
    // The count starts at one value for the object itself. Two members of {1, 4} with one-letter
    // names bring it to {3, 10}; if the layer measured {2, 5} before, {1, 5} is spent.
    for (const auto& [name, value] : dressed) {
        const PortHudJsonSize member = hud_json_size(*value);
        size.values += member.values;
        size.bytes += member.bytes + name.size();
    }
    if (!a.spend(size_growth(hud_json_size(layer), size))) {
        return false;
    }
    // Without a finite "cornerScale", or on a layer that does not take the shape, the corners keep
    // the numbers they were written with.
    const bool scaled   = shape && json_is_finite_number(a.corner_scale);
    PortJson   resolved = json_make_object();
    resolved.members.reserve(dressed.size());
    for (const auto& [name, value] : dressed) {
        PortJsonMember member{std::string(name), {}};
        if (scaled && name == "corners") {
            // Scaled as written, before palette names are resolved: a corner named from the palette is not.
            PortJson corners = json_copy(*value);
            scale_corners(corners, a.corner_scale.number);
            if (!a.resolve(corners, member.value)) {
                return false;
            }
        } else if (!a.resolve(*value, member.value)) {
            return false;
        }
        resolved.members.push_back(std::move(member));
    }
    // The layer is overwritten only here, because dressed may point into it until the last value
    // is copied. A return on an overrun above therefore leaves this layer undressed but whole.
    json_move_assign(layer, resolved);
    return true;
}

bool apply_layers(StyleApplication& a) {
    PortJson* panels = json_member_ptr(a.layout, "panels");
    if (panels == nullptr || panels->kind != kJsonArray) {
        return true;
    }
    // Covers the panels of the layout and those the tooltip and music player steps appended, so
    // their layers get looks, entries and palette values by the same path.
    for (PortJson& panel : panels->elements) {
        if (panel.kind != kJsonObject) {
            continue;
        }
        if (PortJson* layers = json_member_ptr(panel, "layers");
            layers != nullptr && layers->kind == kJsonArray) {
            for (PortJson& layer : layers->elements) {
                if (layer.kind == kJsonObject && !dress_layer(a, panel, layer)) {
                    return false;
                }
            }
        }
        // The panel's other members can name palette entries too. "layers" is skipped because
        // dress_layer has already resolved each layer, and a second pass would do and spend that
        // work again.
        for (PortJsonMember& member : panel.members) {
            if (member.name == "layers") {
                continue;
            }
            PortJson resolved;
            if (!a.resolve(member.value, resolved)) {
                return false;
            }
            json_move_assign(member.value, resolved);
        }
    }
    return true;
}

bool same_text(const PortJson& a, const PortJson& b, std::string_view name) {
    // A name missing on both sides counts as the same, so two tracks that both lack a "prop" match
    // on it.
    return text_of(json_member(a, name)) == text_of(json_member(b, name));
}

// The style's change to one timeline the layout has: tracks dropped, then the style's tracks merged by
// target and prop, then its cues, end and stops.
bool change_timeline(StyleApplication& a, PortJson& timeline, const PortJson& change) {
    // A timeline without a list of tracks is left as it is, and then the change's cues, end and
    // stops are not applied either. An absent change, which apply_timelines passes for a timeline
    // the style does not mention, also ends here.
    PortJson* tracks = json_member_ptr(timeline, "tracks");
    if (change.kind != kJsonObject || tracks == nullptr || tracks->kind != kJsonArray) {
        return true;
    }
    std::set<std::string> dropped;
    for (const PortJson& name : json_member(change, "drop").elements) {
        if (is_text(name)) {
            dropped.insert(name.text);
        }
    }
    PortJson kept;
    kept.kind = kJsonArray;
    // Tracks are moved out of the timeline, not copied, so the list holds emptied values until
    // kept takes its place below. If the budget runs out in between it stays that way; apply_with
    // works on a copy of the timelines and does not write it back then.
    for (PortJson& track : tracks->elements) {
        const std::string name =
            text_of(json_member(track, "target")) + "." + text_of(json_member(track, "prop"));
        if (!dropped.contains(name)) {
            kept.elements.push_back(std::move(track));
        }
    }
    for (const PortJson& track : json_member(change, "tracks").elements) {
        if (!a.spend(track)) {
            return false;
        }
        // A match replaces the whole track, its keys included; nothing is mixed key by key. Tracks
        // the style has just added are in kept as well, so when a style lists the same target and
        // prop twice, the later one wins.
        PortJson* same = nullptr;
        for (PortJson& had : kept.elements) {
            if (same_text(had, track, "target") && same_text(had, track, "prop")) {
                same = &had;
            }
        }
        if (same != nullptr) {
            json_copy_assign(*same, track);
        } else {
            kept.elements.push_back(json_copy(track));
        }
    }
    json_move_assign(*tracks, kept);
    for (std::string_view name : {"cues", "end", "stops"}) {
        const PortJson& value = json_member(change, name);
        // A falsy value such as null does not clear the timeline's own: the style can replace
        // these three, not remove them.
        if (json_truthy(value)) {
            if (!a.spend(value)) {
                return false;
            }
            json_set_member(timeline, name, value);
        }
    }
    return true;
}

bool apply_timelines(StyleApplication& a, PortJson& timelines) {
    // Works in two passes: first the layout's timelines take the style's changes by id, then the
    // changes that matched none are added as new timelines or reported.
    const PortJson&       changes      = json_member(a.style, "timelines");
    const MemberIndex     change_index = index_members(changes);
    std::set<std::string> ids;
    for (PortJson& timeline : timelines.elements) {
        if (timeline.kind != kJsonObject) {
            continue;
        }
        const std::string id     = text_of(json_member(timeline, "id"));
        const PortJson*   change = find_indexed(change_index, id);
        // Timelines that share an id each get the change, as the index is asked anew for every
        // one.
        if (!change_timeline(a, timeline, change != nullptr ? *change : json_absent())) {
            return false;
        }
        ids.insert(id);
    }
    for (const PortJsonMember& member : changes.members) {
        if (ids.contains(member.name)) {
            continue;
        }
        // "on" tells a new timeline from a change to one the layout lacks. Without it there is
        // nothing to start the timeline, so the entry is warned about and left out.
        if (!json_truthy(json_member(member.value, "on"))) {
            report_hud_warning(a.report, "Style timeline " + quote_hud_text(member.name) +
                                             " changes a timeline this layout does not have.");
            continue;
        }
        // The copy is made into a timeline of the layout's form: "drop" goes, as it has a meaning
        // for changes alone, the member's name becomes the "id", and missing tracks become an
        // empty list. It is spent after that, at the size it is added with.
        PortJson added = json_copy(member.value);
        json_remove_member(added, "drop");
        json_set_member(added, "id", json_make_string(member.name));
        if (!json_present(json_member(added, "tracks"))) {
            PortJson none;
            none.kind = kJsonArray;
            json_set_member(added, "tracks", none);
        }
        if (!a.spend(added)) {
            return false;
        }
        // Keeps a second member of the same name from adding the timeline twice.
        ids.insert(member.name);
        timelines.elements.push_back(std::move(added));
    }
    return true;
}

void warn_unmatched_layer_entries(StyleApplication& a) {
    // Runs after the layers are dressed and looks at the joined layout, so entries for layers of
    // the tooltip and music player panels find their match.
    const PortJson& entries = json_member(a.style, "layers");
    if (entries.kind != kJsonObject) {
        return;
    }
    // Every panel and layer id pair, gathered once so that many entries over many layers stay cheap.
    std::set<std::pair<std::string, std::string>> present;
    for (const PortJson& panel : json_member(a.layout, "panels").elements) {
        if (panel.kind != kJsonObject) {
            continue;
        }
        const std::string panel_id = text_of(json_member(panel, "id"));
        for (const PortJson& layer : json_member(panel, "layers").elements) {
            const PortJson& id = json_member(layer, "id");
            if (layer.kind == kJsonObject && json_present(id)) {
                present.emplace(panel_id, json_value_text(id));
            }
        }
    }
    for (const PortJsonMember& entry : entries.members) {
        const size_t      dot        = entry.name.find('.');
        // The name is split at its first dot: "hud.map" gives "hud" and "map". Without a dot,
        // substr takes the whole name as the panel part and the layer part stays empty.
        const std::string panel_part = entry.name.substr(0, dot);
        const std::string layer_part = dot == std::string::npos ? std::string() : entry.name.substr(dot + 1);
        if (!present.contains({panel_part, layer_part})) {
            report_hud_warning(
                a.report, "Style \"layers\": the layout has no layer " + quote_hud_text(entry.name) + ".");
        }
    }
}

bool resolve_keys(StyleApplication& a, PortJson& timelines) {
    // Runs once the style's tracks are in place, so the keys of changed and added timelines are
    // resolved along with the layout's own.
    const MemberIndex easings = index_members(json_member(a.style, "easings"));
    for (PortJson& timeline : timelines.elements) {
        if (timeline.kind != kJsonObject) {
            continue;
        }
        PortJson* tracks = json_member_ptr(timeline, "tracks");
        if (tracks == nullptr) {
            continue;
        }
        for (PortJson& track : tracks->elements) {
            PortJson* keys = track.kind == kJsonObject ? json_member_ptr(track, "keys") : nullptr;
            if (keys == nullptr || keys->kind != kJsonArray) {
                continue;
            }
            for (PortJson& key : keys->elements) {
                if (key.kind != kJsonArray) {
                    continue;
                }
                // In a key such as [0, "$glow", "$snap"] the second element is looked up in the
                // palette and the third in the easings. They need separate lookups because the
                // same "$" form refers to two different tables. Shorter keys are passed over
                // element by element.
                if (key.elements.size() >= 2) {
                    PortJson resolved;
                    if (!a.resolve(key.elements[1], resolved)) {
                        return false;
                    }
                    json_move_assign(key.elements[1], resolved);
                }
                if (key.elements.size() >= 3 && is_text(key.elements[2]) &&
                    is_hud_reference(key.elements[2].text)) {
                    const std::string reference = key.elements[2].text;
                    if (const PortJson* easing =
                            find_indexed(easings, std::string_view(reference).substr(1))) {
                        if (!a.spend(*easing)) {
                            return false;
                        }
                        json_copy_assign(key.elements[2], *easing);
                    } else {
                        // An unknown easing is treated like an unknown palette name: the key keeps
                        // the reference as written and the name ends up among the errors at the
                        // end of the join.
                        a.unresolved.insert(reference);
                    }
                }
            }
        }
    }
    return true;
}

bool resolve_cues(StyleApplication& a, PortJson& timelines) {
    // Rebuilds each cue list in its old order. A cue with a plain second element is kept
    // untouched, one with "$name" gets the name of the style's sound, and one whose sound is null
    // or unknown is dropped.
    const MemberIndex sounds = index_members(json_member(a.style, "sounds"));
    for (PortJson& timeline : timelines.elements) {
        PortJson* cues = timeline.kind == kJsonObject ? json_member_ptr(timeline, "cues") : nullptr;
        if (cues == nullptr || cues->kind != kJsonArray) {
            continue;
        }
        PortJson kept;
        kept.kind = kJsonArray;
        for (PortJson& cue : cues->elements) {
            const bool named = cue.kind == kJsonArray && cue.elements.size() >= 2 &&
                               is_text(cue.elements[1]) && is_hud_reference(cue.elements[1].text);
            if (!named) {
                kept.elements.push_back(std::move(cue));
                continue;
            }
            const std::string& reference = cue.elements[1].text;
            const PortJson*    sound     = find_indexed(sounds, std::string_view(reference).substr(1));
            // An unknown sound costs the layout one cue and nothing else, hence a warning here and
            // no entry in unresolved. Without a style the reference cannot be met at all, and the
            // cue is dropped without a message.
            if (sound == nullptr) {
                if (a.styled) {
                    report_hud_warning(a.report, "Timeline " +
                                                     quote_hud_text(text_of(json_member(timeline, "id"))) +
                                                     ": the style has no sound " + quote_hud_text(reference) +
                                                     "; that cue is silent.");
                }
                continue;
            }
            if (sound->kind == kJsonNull) {
                continue;
            }
            if (!a.spend(*sound)) {
                return false;
            }
            // sound points into the style and not into the cue, so overwriting the element leaves
            // it valid. reference does name the element's own text and must not be used after
            // this.
            json_copy_assign(cue.elements[1], *sound);
            kept.elements.push_back(std::move(cue));
        }
        json_move_assign(*cues, kept);
    }
    return true;
}

void apply_with(StyleApplication& a) {
    // Any early return below follows an overrun that has already been reported. The remaining
    // steps are skipped, and so are the errors for unresolved names, which would be incomplete at
    // that point.
    if (a.styled) {
        if (!apply_assets(a)) {
            return;
        }
    }
    const PortJson& looks = json_member(a.style, "looks");
    // Set before the tooltip step, which lays these looks over the built-in ones, and set without
    // a style too, so that the index below has an object to read.
    a.looks               = looks.kind == kJsonObject ? json_copy(looks) : json_make_object();
    if (a.styled && (!apply_tooltip(a) || !apply_music_player(a))) {
        return;
    }
    const PortJson& shape = json_member(a.style, "shape");
    a.shape               = shape.kind == kJsonObject ? json_copy(shape) : json_make_object();
    // Copied before it is removed from the shape on the next line; the other way round the scale
    // would be lost.
    a.corner_scale        = json_copy(json_member(a.shape, "cornerScale"));
    json_remove_member(a.shape, "cornerScale");

    // Built at this point and no sooner: apply_tooltip may have replaced a.looks, and an index
    // made before that would point into the old object.
    a.look_index  = index_members(a.looks);
    a.entry_index = index_members(json_member(a.style, "layers"));
    if (!apply_layers(a)) {
        return;
    }
    const PortJson& own = json_member(a.layout, "timelines");
    PortJson        timelines;
    timelines.kind = kJsonArray;
    if (own.kind == kJsonArray) {
        // The timelines are worked on as a copy and written back once, after their keys and cues
        // are resolved. own still refers into the layout and is read again below, so the steps in
        // between must not add members to the layout.
        timelines = json_copy(own);
    }
    if (!apply_timelines(a, timelines)) {
        return;
    }
    warn_unmatched_layer_entries(a);
    if (!resolve_keys(a, timelines) || !resolve_cues(a, timelines)) {
        return;
    }
    // The timelines' tracks, cues and new timelines are spent as they were copied in; what is left is the
    // list itself where the layout had none.
    if (own.kind != kJsonArray && !a.spend_member("timelines", PortHudJsonSize{1, 0})) {
        return;
    }
    json_set_member(a.layout, "timelines", timelines);

    // Reported last, when layers, panels and keys have all had their say. Without a style the same
    // names are listed with a wording that asks for one.
    for (const std::string& name : a.unresolved) {
        report_hud_error(a.report, a.styled ? "The layout names " + quote_hud_text(name) +
                                                  ", which the style does not give."
                                            : "The layout names " + quote_hud_text(name) +
                                                  ": it is a layout to wear a style, and needs one.");
    }
}

}  // namespace

void apply_hud_style(PortHudReport& report, PortJson& layout, const PortHudStyle* style,
                     PortHudJoinBudget& budget) {
    // Stands in for a missing style. It is declared before the application because that keeps
    // references to it until the join is done.
    const PortJson   empty = json_make_object();
    const PortJson&  s     = style != nullptr ? *style : empty;
    // The values go by position, in the order the struct declares its fields; the empty braces are
    // the parts apply_with and its steps fill in.
    StyleApplication a{report, layout, s, style != nullptr, budget, json_member(s, "palette"), {}, {}, {},
                       {},     {},     {}};
    // The caller's budget may already be used up by earlier work. In that case the overrun is
    // reported and the layout is not touched.
    if (budget.exceeded) {
        report_hud_join_overrun(report, budget);
        return;
    }
    apply_with(a);
}

void apply_hud_style(PortHudReport& report, PortJson& layout, const PortHudStyle* style) {
    // Starts a fresh budget and charges the layout's present size to it before the join. The
    // overload above spends what the join adds and does not count the layout, so a caller that
    // brings its own budget has to account for that itself.
    PortHudJoinBudget budget;
    if (!spend_hud_join_budget(budget, hud_json_size(layout))) {
        report_hud_join_overrun(report, budget);
        return;
    }
    apply_hud_style(report, layout, style, budget);
}
