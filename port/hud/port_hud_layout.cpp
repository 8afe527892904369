/*
 * Checks a parsed HUD layout against the rules of the format and writes what it finds into a
 * report as errors and warnings; most findings do not stop the check, so one pass can list many.
 * An earlier layout format is converted in place first, and one checker then serves both. The
 * checker is an object made for a single call: walking the panels fills tables of names, targets,
 * slots and actions, and the steps for timelines, options, outside panels, fitness and the classic
 * rule read them. The steps therefore run in a fixed order, and inside a panel a layer's place in
 * the file matters as well. Expressions go to the store passed in by the caller.
 */
#include "port/hud/port_hud_layout.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_check.h"
#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_path.h"
#include "port/hud/port_hud_v2_layout.h"
#include "port/hud/port_hud_vocab.h"
#include "port/hud/port_hud_words.h"

namespace {

// The nine keys that give a layer its kind, in the order the kind word is picked from.
constexpr std::string_view kLayerKindsList[] = {"image", "rect", "text", "shape", "slot",
                                                "run",   "each", "icon", "chart"};
// The order matters beyond display: kind_word walks this list and takes the first kind a layer
// uses, which becomes the kind word of its timeline target. A kind added here also needs adding to
// the message in check_layer, which spells the names out.
constexpr PortHudWords     kLayerKinds{kLayerKindsList};

// Keys that place a panel: they are property names, but mean nothing on a layer.
constexpr std::string_view kPanelOnlyKeysList[] = {"kind",    "ax",      "ay", "clamp", "hover",  "layers",
                                                   "between", "overlap", "z",  "tip",   "outside"};
// check_layer tests this list next to hud_property_index: that lookup alone would let these names
// through on a layer without a warning.
constexpr PortHudWords     kPanelOnlyKeys{kPanelOnlyKeysList};

// The slots the classic console has; the others are this program's own.
constexpr std::string_view kClassicSlotsList[] = {
    "minimap", "selection", "portrait",  "card",    "resources", "chat",   "alerts",
    "menu",    "diplomacy", "messaging", "terrain", "play",      "slower", "faster"};
// Consulted in check_classic, and there only when the file says "classic": true.
constexpr PortHudWords kClassicSlots{kClassicSlotsList};

// Shared by a panel's "ax", an option's "ax" and a button slot's label "align", so a word added
// here is accepted in all three places.
constexpr std::string_view kHorizontalList[] = {"left", "center", "right"};
constexpr PortHudWords     kHorizontal{kHorizontalList};
constexpr std::string_view kVerticalList[] = {"top", "center", "bottom"};
constexpr PortHudWords     kVertical{kVerticalList};

bool present(const PortJson& value) {
    return json_present(value);
}

bool is_number(const PortJson& value) {
    return json_is_finite_number(value);
}

// The finite test has to come first, since floor of infinity equals infinity and would pass as
// whole. 3 and 3.0 are whole, 2.5 is not.
bool is_whole(const PortJson& value) {
    return is_number(value) && std::floor(value.number) == value.number;
}

bool is_boolean(const PortJson& value) {
    return value.kind == kJsonBool;
}

// Tells a literal false from other values. Counting a layer's kinds treats "image": false as a
// layer with no image, although the key is there.
bool is_false(const PortJson& value) {
    return value.kind == kJsonBool && !value.flag;
}

bool is_nonempty_string(const PortJson& value) {
    return value.kind == kJsonString && !value.text.empty();
}

// A value read as text: a string's text, the empty text for any other kind.
const PortJsonText& text_of(const PortJson& value) {
    // Static, so the reference handed back outlives the call; callers bind the result by
    // reference. Because a number or a list reads as empty text, callers can compare with the
    // allowed words directly and need no kind test before it.
    static const PortJsonText empty;
    return value.kind == kJsonString ? value.text : empty;
}

bool word_of(PortHudWords set, const PortJson& value) {
    return is_hud_word(set, text_of(value));
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr cuts the length to what the text has, so a text shorter than the prefix compares
    // unequal: "hd" against "hd:" is false and nothing is read past the end.
    return text.substr(0, prefix.size()) == prefix;
}

std::string q(std::string_view text) {
    return quote_hud_text(text);
}

// What an element's label calls it: its "id" quoted when it is an object with a truthy id, else its count.
std::string id_or_count(const PortJson& element, size_t count) {
    const PortJson& id = json_member(element, "id");
    if (element.kind == kJsonObject && json_truthy(id)) {
        return q(text_of(id));
    }
    // Callers raise their count before they call, so the number is the element's place in its list
    // counted from 1.
    return std::to_string(count);
}

// A layer's members as its rules read them. A layer is asked for some fifty keys and holds a handful, so
// a mask of the names it holds (by first byte and length) answers most lookups of an absent key at once;
// any other lookup is the object's own, first member of the name.
class LayerMembers {
public:
    // Keeps a reference to the layer and copies nothing, so the layer must outlive this object and
    // keep its members unchanged: a member added later would have no bit in the mask and would
    // read as absent.
    explicit LayerMembers(const PortJson& layer) : layer_(layer) {
        for (const PortJsonMember& member : layer.members) {
            mask_ |= bit(member.name);
        }
    }

    const PortJson& operator[](std::string_view name) const {
        // A clear bit proves the name absent; a set bit proves nothing, so the real lookup still
        // decides. "image" and "inset" share a first letter and a length and so one bit: a layer
        // with just "inset" goes to json_member for "image" and gets its answer there.
        return (mask_ & bit(name)) != 0 ? json_member(layer_, name) : json_absent();
    }

private:
    static uint64_t bit(std::string_view name) {
        // The cast to unsigned char keeps a byte above 127 from turning negative where char is
        // signed. The empty name has no first byte to read, so it counts as 0.
        const unsigned first = name.empty() ? 0u : static_cast<unsigned char>(name[0]);
        // The mask with 63 keeps the shift below 64, beyond which shifting a 64-bit value is
        // undefined. For "w", 119 x 7 + 1 = 834, and 834 & 63 = 2, so its bit is bit 2.
        return uint64_t{1} << ((first * 7u + name.size()) & 63u);
    }

    const PortJson& layer_;
    uint64_t        mask_ = 0;
};

// The state of one check: the document, the report, the store, and the tables the steps fill for the
// steps after them. Made for one call and dropped at its end.
class LayoutCheck {
public:
    // Looks the assets up once, as later steps ask for them by name many times. The object holds
    // references into the layout, so the document must not be changed or replaced while it lives.
    LayoutCheck(PortHudReport& report, const PortJson& layout, PortHudExpr& store)
        : report_(report), layout_(layout), store_(store), assets_(json_member(layout, "assets")) {}

    // The order is part of the rules. check_panels fills the tables check_timelines and
    // check_options look names up in. check_band and check_options both can set has_band_, so
    // check_outside_panels comes after them. check_fitness and check_classic read the slots the
    // panels placed. A step moved ahead of the one that fills its table would report names that
    // are in the file.
    void run() {
        check_assets();
        check_panels();
        check_timelines();
        check_band();
        check_options();
        check_outside_panels();
        check_mode_and_replay();
        check_start();
        check_fitness();
        check_classic();
    }

private:
    PortHudReport&  report_;
    const PortJson& layout_;
    PortHudExpr&    store_;
    const PortJson& assets_;

    // Grows as the panels are walked, so during check_panels it holds the panels up to and
    // including the current one; "between" relies on that. By the timelines it holds the whole
    // file's.
    std::set<std::string>                           panel_ids_;
    std::map<std::string, std::string>              targets_;  // target name to its kind word
    // In file order, kept until the band and the options are read, since an option value further
    // down can still give the file a band.
    std::vector<std::string>                        outside_panels_;
    // The stats slot is entered twice, as "stats.side" or "stats.popup" and as plain "stats";
    // other slots go in by their name alone.
    std::set<std::string>                           placed_slots_;  // byte order, as the classic rule walks
    // Slot name to the panels placing it. A panel stands here once for each layer that places the
    // slot. Timelines use it to tell whether a press of that slot can happen in the panel they
    // name.
    std::map<std::string, std::vector<std::string>> slot_panels_;
    // Panel id to the action names on its layers, for a timeline that picks the presses of one
    // action.
    std::map<std::string, std::set<std::string>>    panel_actions_;
    std::set<std::string>                           option_ids_;
    // True once the file or any option value gives a band above 0. A band of 0 means the whole
    // screen and leaves this false.
    bool                                            has_band_ = false;

    void error(const std::string& message) { report_hud_error(report_, message); }
    void warning(const std::string& message) { report_hud_warning(report_, message); }

    bool is_asset(std::string_view name) const {
        // An entry of any kind counts, even one check_assets has reported as malformed, so a
        // broken asset is reported where it is defined and not again at every layer that uses it.
        return assets_.kind == kJsonObject && json_member(assets_, name).kind != kJsonAbsent;
    }

    // Narrower than is_asset: a timeline's cue plays a sound, so an image asset does not serve. An
    // unknown name gives an absent entry, whose "audio" is no string.
    bool is_audio_asset(std::string_view name) const {
        return assets_.kind == kJsonObject &&
               json_member(json_member(assets_, name), "audio").kind == kJsonString;
    }

    // --- assets ---------------------------------------------------------------------------------------

    void check_assets() {
        // Assets are optional, so nothing is reported here. A file that names assets without
        // having any is caught at the layer, where is_asset finds nothing.
        if (assets_.kind != kJsonObject) {
            return;
        }
        for (const PortJsonMember& member : assets_.members) {
            const std::string label = "Asset " + q(member.name);
            const PortJson&   asset = member.value;
            const PortJson&   art   = json_member(asset, "art");
            // One usable source is enough, and it must be a string: "art": 5 beside a string
            // "file" passes, "art": 5 alone does not.
            const bool        found = asset.kind == kJsonObject &&
                               (art.kind == kJsonString || json_member(asset, "file").kind == kJsonString ||
                                json_member(asset, "audio").kind == kJsonString);
            if (!found) {
                error(label +
                      " needs \"art\" (the game's), \"file\" (the HUD's own image) or \"audio\" (its own "
                      "sound).");
            }
            // Past the first error there is nothing more to read from a value that is no object,
            // and going on would add follow-up messages about its members.
            if (asset.kind != kJsonObject) {
                continue;
            }
            // Applies to the game's own art alone; a "file" or an "audio" is not asked for a
            // prefix.
            if (found && art.kind == kJsonString && !starts_with(art.text, "hd:") &&
                !starts_with(art.text, "sd:")) {
                error(label + ": \"art\" starts with hd: (Vividset) or sd: (classic).");
            }
            const PortJson& slice = json_member(asset, "slice");
            if (present(slice) && (slice.kind != kJsonArray || slice.elements.size() != 4)) {
                error(label + ": \"slice\" is [left, top, right, bottom] in the image's pixels.");
            }
            const PortJson& pixelated = json_member(asset, "pixelated");
            if (present(pixelated) && !is_boolean(pixelated)) {
                error(label + ": \"pixelated\" is true or false.");
            }
            const PortJson& frames = json_member(asset, "frames");
            if (present(frames) && !frames_fit(frames)) {
                error(label +
                      ": \"frames\" is {cols, rows, count, fps, loop}, numbers above 0 and loop true or "
                      "false.");
            }
            for (std::string_view key : {"normal", "fx"}) {
                const PortJson& file = json_member(asset, key);
                if (present(file) && file.kind != kJsonString) {
                    error(label + ": " + q(key) + " is a file, like \"file\".");
                }
            }
        }
    }

    // Every key is optional, so an empty object fits, but a key that is given must hold a finite
    // number above 0. {"cols": 4, "fps": 0} does not fit, since 0 is not above 0.
    static bool frames_fit(const PortJson& frames) {
        if (frames.kind != kJsonObject) {
            return false;
        }
        for (std::string_view key : {"cols", "rows", "count", "fps"}) {
            const PortJson& value = json_member(frames, key);
            if (present(value) && !(is_number(value) && value.number > 0)) {
                return false;
            }
        }
        const PortJson& loop = json_member(frames, "loop");
        return !present(loop) || is_boolean(loop);
    }

    // --- panels ---------------------------------------------------------------------------------------

    void check_panels() {
        // The panels are the one list a file must have. Without it the tables stay empty and the
        // later steps still run; check_fitness tests for the list again so as not to complain of
        // slots on top of this error.
        const PortJson& panels = json_member(layout_, "panels");
        if (panels.kind != kJsonArray) {
            error("The file needs a \"panels\" list.");
            return;
        }
        size_t count = 0;
        for (const PortJson& panel : panels.elements) {
            // Raised before any test, so a panel that is skipped still counts and the numbers in
            // the messages match the places in the file.
            ++count;
            if (panel.kind != kJsonObject) {
                error("Panel " + std::to_string(count) + " is not an object.");
                continue;
            }
            const PortJson& id = json_member(panel, "id");
            if (!is_nonempty_string(id)) {
                error("Panel " + std::to_string(count) + " needs an \"id\".");
                // Without an id there is no name for labels or timeline targets, so neither the
                // panel's members nor its layers are checked until it has one.
                continue;
            }
            check_panel(panel, id.text);
        }
    }

    // Called for panels laid out by the band, by "outside" or by "between". On a panel placed by
    // "ax" the key is not looked at.
    void check_overlap(const PortJson& panel, const std::string& label) {
        const PortJson& overlap = json_member(panel, "overlap");
        if (present(overlap) && !(overlap.kind == kJsonArray && overlap.elements.size() == 2 &&
                                  is_number(overlap.elements[0]) && is_number(overlap.elements[1]))) {
            error(label + ": \"overlap\" is [left, right] in units.");
        }
    }

    bool is_earlier_panel(const std::string& name, const std::string& own) const {
        // check_panel enters a panel's own id before it looks at "between", so the set alone would
        // let a panel name itself; the comparison with its own name rules that out.
        return name != own && panel_ids_.count(name) != 0;
    }

    // Takes one panel with an id, reports on its members and then walks its layers. How the panel
    // is placed is settled first, because that decides which of "ax", "x" and "w" are asked for
    // further down.
    void check_panel(const PortJson& panel, const std::string& id) {
        const std::string label = "Panel " + q(id);
        // A repeated id is reported but the panel is still checked. The layers of both panels then
        // register under the same "panel.layer" names, the later one's kind replacing the
        // earlier's.
        if (!panel_ids_.insert(id).second) {
            error("Two panels are called " + q(id) + ".");
        }
        // Registered before the layers, so that a timeline or an option can name the whole panel
        // by its bare id.
        targets_[id] = "panel";

        const PortJson& outside = json_member(panel, "outside");
        const PortJson& between = json_member(panel, "between");
        if (present(outside)) {
            if (text_of(outside) != "left" && text_of(outside) != "right") {
                error(label + ": \"outside\" is left or right, the margin it fills.");
            }
            // With both keys given, the "outside" branch wins and "between" is not examined beyond
            // this error.
            if (present(between)) {
                error(label + ": a panel is \"outside\" the band or \"between\" two panels, not both.");
            }
            check_overlap(panel, label);
            outside_panels_.push_back(id);
        } else if (present(between)) {
            if (between.kind == kJsonArray && between.elements.size() == 2) {
                const std::string& left  = text_of(between.elements[0]);
                const std::string& right = text_of(between.elements[1]);
                // Asking for an earlier panel means the references can form no circle. In a file
                // with panels A then B, B between [A, "right"] passes; A between ["left", B] is
                // reported, as B is not yet in the set.
                if (left != "left" && !is_earlier_panel(left, id)) {
                    error(label + ": \"between\" names " + q(left) +
                          ", which is not a panel earlier in the file or \"left\".");
                }
                if (right != "right" && !is_earlier_panel(right, id)) {
                    error(label + ": \"between\" names " + q(right) +
                          ", which is not a panel earlier in the file or \"right\".");
                }
            } else {
                error(label + ": \"between\" is [left panel or \"left\", right panel or \"right\"].");
            }
            check_overlap(panel, label);
        }
        // The band settles where such a panel stands across the screen, so "ax", "x" and "w" are
        // not asked for; "ay", "y" and "h" still are.
        const bool banded = present(outside) || present(between);
        if (!banded && !word_of(kHorizontal, json_member(panel, "ax"))) {
            error(label + ": \"ax\" is left, center or right.");
        }
        if (!word_of(kVertical, json_member(panel, "ay"))) {
            error(label + ": \"ay\" is top, center or bottom.");
        }
        const PortJson& z = json_member(panel, "z");
        if (present(z) && !is_number(z)) {
            error(label + ": \"z\" is a number; higher is on top.");
        }
        const PortJson& tip = json_member(panel, "tip");
        if (present(tip) && !word_of(kHudTipPlacements, tip)) {
            error(label + ": \"tip\" is auto, above, below, left, right, none.");
        }
        for (std::string_view key : {"x", "y", "w", "h"}) {
            // The band lays a banded panel across: its "x" and "w" are the band's.
            if (banded && (key == "x" || key == "w")) {
                continue;
            }
            const PortJson& value = json_member(panel, key);
            // Panel measures must be plain finite numbers, where a layer's may be left out. A
            // negative "x" or "y" is allowed; a negative "w" or "h" is not.
            if (!is_number(value)) {
                error(label + " needs a number for " + q(key) + ".");
            } else if ((key == "w" || key == "h") && value.number < 0) {
                error(label + ": " + q(key) + " is " + json_value_text(value) + "; a size is 0 or more.");
            }
        }
        check_colour_members(report_, label, panel);
        for (const PortJsonMember& member : panel.members) {
            // Unknown keys are warnings and not errors, here as on layers, regions and options:
            // the key is ignored and the rest of the panel still stands.
            if (!is_hud_word(kHudPanelKeys, member.name)) {
                warning(label + ": " + q(member.name) + " means nothing and is ignored.");
            }
        }
        check_hud_expr_value(store_, report_, label, json_member(panel, "visible"));
        check_layers(panel, id);
    }

    // --- layers ---------------------------------------------------------------------------------------

    void check_layers(const PortJson& panel, const std::string& panel_id) {
        const PortJson& layers = json_member(panel, "layers");
        if (layers.kind != kJsonArray) {
            return;
        }
        // It fills as the layers are walked, which is what lets "ride" insist on an earlier layer:
        // a later one is not in it yet. It is made afresh for every panel, so two panels may use
        // the same layer id.
        std::set<std::string> names;  // layer and region ids of this panel so far
        size_t                count = 0;
        for (const PortJson& layer : layers.elements) {
            ++count;
            check_layer(layer, panel_id, count, names);
        }
    }

    // Gives the word stored in targets_, from which check_track picks the properties a timeline
    // may move. A layer wrongly holding two kinds still gets one, the first in the list's order:
    // with "image" and "text" it is image.
    static std::string kind_word(const LayerMembers& layer) {
        for (std::string_view kind : kLayerKinds) {
            const PortJson& value = layer[kind];
            if (present(value) && !is_false(value)) {
                return std::string(kind);
            }
        }
        return "";
    }

    // Runs the rules of one layer. The first rules label the layer by its number and, once the id
    // is read, the rest label it by its quoted name. Names and target are registered midway, ahead
    // of the "ride" rule, which needs the layer's own id to be in the set. The walk over all
    // members comes last and covers the keys no rule above has named.
    void check_layer(const PortJson& object, const std::string& panel_id, size_t count,
                     std::set<std::string>& names) {
        std::string label = "Layer " + std::to_string(count) + " of " + q(panel_id);
        if (object.kind != kJsonObject) {
            error(label + " is not an object.");
            return;
        }
        const LayerMembers layer(object);
        int                kinds = 0;
        for (std::string_view kind : kLayerKinds) {
            const PortJson& value = layer[kind];
            // A kind switched off with false does not count, so {"image": false, "rect": true} has
            // one kind and passes.
            kinds += present(value) && !is_false(value) ? 1 : 0;
        }
        // Reported without leaving: the rules below look at keys one by one and do not depend on
        // there being a single kind.
        if (kinds != 1) {
            error(label +
                  " needs exactly one of \"image\", \"rect\", \"text\", \"shape\", \"slot\", \"run\", "
                  "\"each\", "
                  "\"icon\", \"chart\".");
        }
        if (present(layer["run"])) {
            check_run(layer, label);
        }
        const PortJson& regions = layer["regions"];
        if (present(regions)) {
            check_regions(regions, label);
        }
        const PortJson& places = layer["places"];
        if (present(places)) {
            check_places(places, label);
        }
        // Asks for a truthy value and not just a present key, so a layer with "shape": false is
        // spared the shape rules.
        if (json_truthy(layer["shape"])) {
            check_shape(layer, label);
        }
        check_tiling(layer, label);

        const PortJson& id = layer["id"];
        std::string     layer_text;
        if (present(id)) {
            // The id is written out as text whatever its kind, and that text serves for the
            // duplicate test, the target name and the label alike, so the three agree.
            layer_text = json_value_text(id);
            if (!names.insert(layer_text).second) {
                error("Panel " + q(panel_id) + " has two layers called " + q(layer_text) + ".");
            }
            targets_[panel_id + "." + layer_text] = kind_word(layer);
            label                                 = "Layer " + q(panel_id + "." + layer_text);
        }
        // Region ids live in the same set as layer ids because both are addressed as "panel.name".
        // They are registered even when check_regions stopped early, at a list of nine for
        // instance, so that timelines naming them do not raise further errors.
        if (regions.kind == kJsonArray) {
            for (const PortJson& region : regions.elements) {
                const PortJson& region_id = json_member(region, "id");
                // Both cases were reported by check_regions; here they simply have no name to
                // register.
                if (region.kind != kJsonObject || !json_truthy(region_id)) {
                    continue;
                }
                const std::string& name = text_of(region_id);
                if (!names.insert(name).second) {
                    error("Panel " + q(panel_id) + ": the region " + q(name) +
                          " has the name of a layer or another region.");
                }
                // When a region takes a layer's name, the clash is reported and the region's kind
                // replaces the layer's for the timelines that follow.
                targets_[panel_id + "." + name] = "region";
            }
        }
        const PortJson& image = layer["image"];
        if (present(image) && !is_asset(text_of(image))) {
            error(label + ": no asset called " + q(text_of(image)) + ".");
        }
        // A layer with "each" is given its own meaning for "rowH" and may hold "layers", "team"
        // and "more"; the flag goes to check_slot_keys and to the last loop for those exceptions.
        const bool each = present(layer["each"]);
        if (present(layer["slot"])) {
            check_slot(layer, label, panel_id);
        }
        check_inset(layer, label);
        check_slot_keys(layer, label, each);
        check_colour_members(report_, label, object);
        for (std::string_view key : {"w", "h"}) {
            const PortJson& size = layer[key];
            // Only a plain number can be judged here. A size left out or written in another way is
            // no error at this point, unlike a panel's.
            if (is_number(size) && size.number < 0) {
                error(label + ": " + q(key) + " is " + json_value_text(size) + "; a size is 0 or more.");
            }
        }
        const PortJson& blend = layer["blend"];
        if (json_truthy(blend) && text_of(blend) != "normal" && text_of(blend) != "add") {
            error(label + ": \"blend\" is normal or add.");
        }
        check_button(layer, label, panel_id);
        const PortJson& ride = layer["ride"];
        if (present(ride)) {
            // The set already holds this layer's own id, so the last test is what stops a layer
            // from riding itself. The layers before it are in the set and the ones after it are
            // not, which enforces the order in the file.
            if (ride.kind != kJsonString || names.count(ride.text) == 0 ||
                (present(id) && ride.text == layer_text)) {
                error(label +
                      ": \"ride\" names a layer earlier in the panel; the layer stands at the end of its "
                      "meter.");
            }
            if (!present(layer["w"]) || !present(layer["h"])) {
                error(label + ": a riding layer needs its own \"w\" and \"h\".");
            }
        }
        const PortJson& weight = layer["weight"];
        // Both ends are allowed: 100 and 900 pass, 50 and 950 do not. An expression or a word such
        // as "bold" is an error too, as a plain number is asked for.
        if (present(weight) && !(is_number(weight) && weight.number >= 100 && weight.number <= 900)) {
            error(label + ": \"weight\" is 100 to 900 (400 is regular, 700 bold).");
        }
        const PortJson& font = layer["font"];
        if (json_truthy(font) && !word_of(kHudFonts, font)) {
            // A warning where most wrong words are errors: a font the game does not have does not
            // make the layout invalid.
            warning(label + ": the font " + q(text_of(font)) + " is not one of the game's (" +
                    join_hud_words(kHudFonts, ", ") + ").");
        }
        for (const PortJsonMember& member : object.members) {
            // These three belong to the repeated rows and are no layer properties. They are passed
            // over entirely, with neither a warning nor an expression check.
            if (each && (member.name == "layers" || member.name == "team" || member.name == "more")) {
                continue;
            }
            // The second test is needed because the panel-only names are known properties: "ax" on
            // a layer has an index of 0 or more and would otherwise pass in silence.
            if (hud_property_index(member.name) < 0 || is_hud_word(kPanelOnlyKeys, member.name)) {
                warning(label + ": " + q(member.name) + " means nothing and is ignored.");
            } else if (member.name != "id" && member.name != "note") {
                // Every member that is a layer property goes through the expression check,
                // including those a rule above has looked at already; "id" and "note" are plain
                // text and are left out.
                check_hud_expr_value(store_, report_, label, member.value);
            }
        }
    }

    void check_tiling(const LayerMembers& layer, const std::string& label) {
        const PortJson& every = layer["tileEvery"];
        // 0 is a legal way to say "not tiled", so it passes here, and below it is also allowed on
        // a slot. "tileEvery": 0 with a slot is fine, 40 with a slot is an error.
        if (present(every) && !(is_number(every) && every.number >= 0)) {
            error(label + ": \"tileEvery\" is the units between copies, or 0 for one.");
        }
        const PortJson& fit = layer["tileFit"];
        if (present(fit) && text_of(fit) != "center" && text_of(fit) != "start" && text_of(fit) != "round") {
            error(label + ": \"tileFit\" is center, start or round.");
        }
        if (is_number(every) && every.number > 0 && present(layer["slot"])) {
            error(label + ": a slot is not tiled; tile the layers around it.");
        }
    }

    void check_inset(const LayerMembers& layer, const std::string& label) {
        const PortJson& inset = layer["inset"];
        if (!present(inset)) {
            return;
        }
        if (inset.kind != kJsonArray || inset.elements.size() != 4) {
            error(label + ": \"inset\" is [left, top, right, bottom].");
            return;
        }
        const PortJsonList<PortJson>& edges = inset.elements;
        // The size was tested above, so all four elements exist and an edge is missing by its own
        // value, not through a short list. With no left, a right of 20 and a "w" of 300 pin the
        // layer; the same without "w" is reported, as its left side could not be worked out. A "w"
        // that is no plain number does not count.
        if (!present(edges[0]) && (!present(edges[2]) || !is_number(layer["w"]))) {
            error(label +
                  ": an inset with no left needs a right and a \"w\": it pins the layer to the right "
                  "edge.");
        }
        if (!present(edges[1]) && (!present(edges[3]) || !is_number(layer["h"]))) {
            error(label +
                  ": an inset with no top needs a bottom and an \"h\": it pins the layer to the bottom "
                  "edge.");
        }
    }

    // --- runs, regions, places and shapes -------------------------------------------------------------

    void check_run(const LayerMembers& layer, const std::string& label) {
        const PortJson&  run     = layer["run"];
        // Any axis but "y" is read as "x", so a run with a wrong "axis" is held to left, mid and
        // right, and the wrong word gets an error of its own below.
        const bool       along_y = text_of(layer["axis"]) == "y";
        std::string_view first   = along_y ? "top" : "left";
        std::string_view second  = along_y ? "bottom" : "right";
        // "mid" decides whether the object is a run at all, as it is the part that repeats.
        // Without it the ends are not looked at and a single message gives the whole form.
        if (run.kind == kJsonObject && json_member(run, "mid").kind == kJsonString) {
            for (const PortJsonMember& member : run.members) {
                if (member.name != first && member.name != "mid" && member.name != second) {
                    // A name of the other axis, such as "top" in a run along x, is reported once;
                    // its asset is not looked up, because the part is not used.
                    error(label + ": a run along " +
                          (along_y ? "y has top, mid, bottom" : "x has left, mid, right") + ", not " +
                          q(member.name) + ".");
                } else if (!is_asset(text_of(member.value))) {
                    error(label + ": the run's " + member.name + " names no asset (" +
                          q(text_of(member.value)) + ").");
                }
            }
        } else {
            error(label + ": \"run\" is {\"" + std::string(first) + "\": asset, \"mid\": asset, \"" +
                  std::string(second) + "\": asset}; the middle repeats and the ends are optional.");
        }
        const PortJson& axis = layer["axis"];
        if (present(axis) && text_of(axis) != "x" && text_of(axis) != "y") {
            error(label + ": \"axis\" is x or y.");
        }
        const PortJson& fit = layer["runFit"];
        if (present(fit) && text_of(fit) != "round" && text_of(fit) != "cut") {
            error(label + ": \"runFit\" is round or cut.");
        }
        const PortJson& align = layer["insertAlign"];
        if (present(align) && text_of(align) != "center" && text_of(align) != "bottom" &&
            text_of(align) != "top") {
            error(label + ": \"insertAlign\" is center, bottom or top.");
        }
        const PortJson& inserts = layer["inserts"];
        if (inserts.kind == kJsonArray) {
            for (const PortJson& insert : inserts.elements) {
                // Inserts are assets by name, like the parts of the run, and each one that is not
                // found is reported on its own.
                if (!is_asset(text_of(insert))) {
                    error(label + ": the insert " + q(text_of(insert)) + " names no asset.");
                }
            }
        }
    }

    void check_regions(const PortJson& regions, const std::string& label) {
        // The shader lights at most eight regions of a layer.
        if (regions.kind != kJsonArray || regions.elements.size() > 8) {
            // Leaves before any region is looked at, so a list of nine gives this one error and
            // none about its members.
            error(label + ": \"regions\" is a list of up to eight.");
            return;
        }
        size_t count = 0;
        for (const PortJson& region : regions.elements) {
            ++count;
            const PortJson&   id = json_member(region, "id");
            const std::string rl =
                label + ", region " + (is_nonempty_string(id) ? q(id.text) : std::to_string(count));
            if (region.kind != kJsonObject) {
                error(rl + " is not an object.");
                continue;
            }
            if (!is_nonempty_string(id)) {
                error(rl + " needs an \"id\".");
            }
            const PortJson& path  = json_member(region, "path");
            const PortJson& rect  = json_member(region, "rect");
            const PortJson& brush = json_member(region, "brush");
            const PortJson& pick  = json_member(region, "pick");
            // Counts the ways of marking out the region that are given. With none or several the
            // error is reported, and every one present is still checked below for its own form.
            if ((present(path) ? 1 : 0) + (present(rect) ? 1 : 0) + (present(brush) ? 1 : 0) +
                    (present(pick) ? 1 : 0) !=
                1) {
                error(rl + " needs exactly one of \"path\", \"rect\", \"brush\", \"pick\".");
            }
            if (present(path) && !region_path_fits(path)) {
                error(rl + ": \"path\" is three or more [x, y], as fractions of the layer's box.");
            }
            if (present(rect) && !(rect.kind == kJsonArray && rect.elements.size() == 4)) {
                error(rl + ": \"rect\" is [x, y, w, h], as fractions of the layer's box.");
            }
            if (present(brush) && brush.kind != kJsonString) {
                error(rl + ": \"brush\" is an image, a file or a data: URL.");
            }
            // Two forms are accepted: a colour as text, or "from" with one of two words. When
            // "color" is a string, "from" is not judged.
            if (present(pick) &&
                !(pick.kind == kJsonObject && (json_member(pick, "color").kind == kJsonString ||
                                               text_of(json_member(pick, "from")) == "lights" ||
                                               text_of(json_member(pick, "from")) == "glass"))) {
                error(rl +
                      ": \"pick\" is {\"color\": \"#rrggbb\", \"range\": 0 to 1} or {\"from\": \"lights\" or "
                      "\"glass\"}.");
            }
            for (const PortJsonMember& member : region.members) {
                if (!is_hud_word(kHudRegionKeys, member.name)) {
                    warning(rl + ": " + q(member.name) + " means nothing and is ignored.");
                }
            }
        }
    }

    static bool region_path_fits(const PortJson& path) {
        // Fewer than three points enclose no area, so a line of two points is refused before the
        // points are looked at.
        if (path.kind != kJsonArray || path.elements.size() < 3) {
            return false;
        }
        for (const PortJson& point : path.elements) {
            if (point.kind != kJsonArray || point.elements.size() != 2) {
                return false;
            }
        }
        return true;
    }

    void check_places(const PortJson& places, const std::string& label) {
        bool fits = places.kind == kJsonArray;
        for (const PortJson& place : places.elements) {
            // Once false, the flag stays false, since each step joins the old value with a new
            // test. [[0, 0, 10, 10], [5, 5, 10]] fails at the second place, which has three
            // numbers, and gives one error for the whole list. An empty list passes.
            fits = fits && place.kind == kJsonArray && place.elements.size() == 4;
            for (const PortJson& number : place.elements) {
                fits = fits && number.kind == kJsonNumber;
            }
        }
        if (!fits) {
            error(label + ": \"places\" is a list of [x, y, w, h] in the slot's own units.");
        }
    }

    // Runs for a layer whose "shape" is truthy. The rules here do not depend on one another, so
    // each key is judged even when another has failed.
    void check_shape(const LayerMembers& layer, const std::string& label) {
        const PortJson& corner = layer["cornerStyle"];
        // One style may serve the whole shape, or a list may give them separately; either way each
        // style goes through the same check.
        if (corner.kind == kJsonArray) {
            for (const PortJson& element : corner.elements) {
                check_corner_style(report_, label, element);
            }
        } else if (present(corner)) {
            check_corner_style(report_, label, corner);
        }
        const PortJson& cutouts = layer["cutouts"];
        if (present(cutouts)) {
            // Four is the room the shape shader's block has, in uCut and uCutR. A cutout needs x,
            // y, w and h; the radius may be left out, so four or more elements pass.
            bool fits = cutouts.kind == kJsonArray && cutouts.elements.size() <= 4;
            for (const PortJson& cutout : cutouts.elements) {
                fits = fits && cutout.kind == kJsonArray && cutout.elements.size() >= 4;
            }
            if (!fits) {
                error(label + ": \"cutouts\" is up to four [x, y, w, h, radius].");
            }
        }
        const PortJson& fill = layer["fill"];
        // The shader's block holds four stops in uFill. A fill that is no list is not judged here
        // and is left to the expression check that covers the layer's members.
        if (fill.kind == kJsonArray && fill.elements.size() > 4) {
            error(label + ": a shape's \"fill\" has at most four stops.");
        }
        const PortJson& surface = layer["surface"];
        // The index lookups for surface, profile and pattern answer below 0 for a name they do not
        // know, and that is the whole test. A value that is no string reads as empty text and is
        // looked up like any other.
        if (present(surface) && hud_surface_index(text_of(surface)) < 0) {
            error(label + ": no surface " + q(text_of(surface)) + ". Surfaces: " + hud_surface_names() + ".");
        }
        const PortJson& reveal = layer["revealStyle"];
        if (present(reveal) && text_of(reveal) != "peel" && text_of(reveal) != "warp") {
            error(label + ": \"revealStyle\" is peel or warp.");
        }
        const PortJson& path = layer["path"];
        if (path.kind == kJsonString) {
            // The same cache the painter reads: the text is cut up once for both.
            const auto lines  = flatten_svg_path(path.text);
            // Points are added up over all the outlines of the path, since they share one budget:
            // outlines of 50, 40 and 30 points make 120.
            size_t     points = 0;
            for (const PortHudPolyline& line : *lines) {
                points += line.size();
            }
            // Text that yields no outline is an error, as the shape would have none. Too many
            // edges is a warning, as part of the outline is still drawn. The 96 in that message is
            // written out, so it has to be kept in step with kHudPathEdgeBudget and with
            // kHudShapePathEdges, which sizes the shader's edge array.
            if (lines->empty()) {
                error(label + ": \"path\" draws nothing.");
            } else if (points > kHudPathEdgeBudget) {
                warning(label + ": its path has " + std::to_string(points) +
                        " edges once its curves are cut up; the shader draws 96.");
            }
        } else if (present(path)) {
            error(label + ": \"path\" is an SVG path's text (M, L, H, V, Q, C, A, Z).");
        }
        const PortJson& size = layer["pathSize"];
        // Both sides must be above 0, as a frame without width or height gives nothing to scale
        // the path by.
        if (present(size) &&
            !(size.kind == kJsonArray && size.elements.size() == 2 && is_number(size.elements[0]) &&
              is_number(size.elements[1]) && size.elements[0].number > 0 && size.elements[1].number > 0)) {
            error(label + ": \"pathSize\" is [w, h], the frame the path is drawn in.");
        }
        const PortJson& slice = layer["pathSlice"];
        if (present(slice)) {
            // Two numbers or four, and nothing between: [10, 20] and [10, 20, 30, 40] pass, three
            // numbers do not.
            bool fits =
                slice.kind == kJsonArray && (slice.elements.size() == 2 || slice.elements.size() == 4);
            for (const PortJson& number : slice.elements) {
                fits = fits && number.kind == kJsonNumber;
            }
            if (!fits) {
                error(label + ": \"pathSlice\" is [x, y], or a band [x0, y0, x1, y1], in the path's units.");
            }
        }
        const PortJson& fit = layer["pathFit"];
        if (present(fit) && text_of(fit) != "slice" && text_of(fit) != "stretch" && text_of(fit) != "fit") {
            error(label + ": \"pathFit\" is slice, stretch or fit.");
        }
        const PortJson& profile = layer["profile"];
        if (present(profile) && hud_profile_index(text_of(profile)) < 0) {
            error(label + ": \"profile\" is " + hud_profile_names() + ".");
        }
        const PortJson& pattern = layer["pattern"];
        if (present(pattern) && hud_pattern_index(text_of(pattern)) < 0) {
            error(label + ": \"pattern\" is " + hud_pattern_names() + ".");
        }
    }

    // --- slots and buttons ----------------------------------------------------------------------------

    void check_slot(const LayerMembers& layer, const std::string& label, const std::string& panel_id) {
        const std::string& name = text_of(layer["slot"]);
        const std::string& view = text_of(layer["view"]);
        // An unknown slot is reported but still entered in the tables below. That is why
        // check_classic asks for the slot's kind again before it says anything of a name.
        if (hud_slot_kind_by_name(name) < 0) {
            error(label + ": no slot " + q(name) + ". Slots: " + join_hud_words(kHudSlotNames, ", ") + ".");
        }
        const bool stats = name == "stats";
        if (stats && view != "side" && view != "popup") {
            error(label +
                  ": the stats slot needs a \"view\": side, a column at the edge of the view, or popup, "
                  "every figure over the middle.");
        }
        // Stats slots count as repeated when their views are the same. One "side" and one "popup"
        // give the keys "stats.side" and "stats.popup" and raise no warning; a second "side" does.
        const std::string key = stats ? "stats." + view : name;
        if (!placed_slots_.insert(key).second) {
            warning(stats ? "The stats slot is placed twice for the " + view +
                                " view; the game draws it in both."
                          : "The slot " + q(name) + " is placed twice; the game draws it in both.");
        }
        if (stats) {
            // The plain name goes in after the duplicate test, so two different views do not look
            // like a repeat, while the classic rule still finds a stats slot under its own name.
            placed_slots_.insert("stats");
        }
        for (std::string_view key_name : {"tint", "add", "glow", "scan"}) {
            // These effects belong to drawn layers. On a slot they are ignored with a warning, so
            // the file still stands.
            if (present(layer[key_name])) {
                warning(label + ": a slot takes no " + q(key_name) + ". Put it on a layer over the slot.");
            }
        }
        const PortJson& align = layer["align"];
        // Both halves must hold: the slot has to be one with a button label, and the word one of
        // the three. "align": "left" on another slot gets the same message as a wrong word.
        if (present(align) && !(is_hud_word(kHudButtonSlots, name) && word_of(kHorizontal, align))) {
            error(label + ": \"align\" on a slot places a button's label (left, center or right), on " +
                  join_hud_words(kHudButtonSlots, ", ") + ".");
        }
        // Entered whatever was reported above, so a timeline on the presses of a faulty slot does
        // not draw a second error for the same cause.
        slot_panels_[name].push_back(panel_id);
    }

    // Runs for every layer and not just slots, so that a key such as "split" or "backing" on a
    // plain layer is reported and not passed over. A layer without a slot reads as empty text
    // here.
    void check_slot_keys(const LayerMembers& layer, const std::string& label, bool each) {
        const std::string& slot = text_of(layer["slot"]);
        const std::string& view = text_of(layer["view"]);
        const PortJson&    grid = layer["grid"];
        if (present(grid)) {
            check_grid(grid, label, slot);
        }
        const PortJson& split = layer["split"];
        if (present(split) && !(slot == "players" && is_boolean(split))) {
            error(label +
                  ": \"split\" is true or false, on the players slot: true puts the teams either side of "
                  "its middle.");
        }
        const PortJson& row = layer["rowH"];
        // On an "each" layer "rowH" means something else, so it is excused. Elsewhere [20, 32]
        // passes, [24, 24] passes as a fixed height, and [32, 20] fails because the most is below
        // the least.
        if (present(row) && !each &&
            !((slot == "players" || slot == "stats") && row.kind == kJsonArray && row.elements.size() == 2 &&
              is_number(row.elements[0]) && is_number(row.elements[1]) && row.elements[0].number > 0 &&
              row.elements[1].number >= row.elements[0].number)) {
            error(label +
                  ": \"rowH\" is [least, most], a row's height in units, on the players or the stats "
                  "slot; the rows share the slot's height.");
        }
        const PortJson& backing = layer["backing"];
        if (present(backing)) {
            // The slot and the range are tested together, so 0.5 on the players slot and 1.5 on
            // the stats slot get the same error. The popup warning below is reached with a valid
            // number alone.
            if (!(slot == "stats" && is_number(backing) && backing.number >= 0 && backing.number <= 1)) {
                error(label +
                      ": \"backing\" is 0 to 1, how solid the shade behind the stats' rows is, on the "
                      "stats slot.");
            } else if (view == "popup") {
                warning(label +
                        ": the popup has no backing of the game's; the layout draws its frame. Its "
                        "\"backing\" is ignored.");
            }
        }
        if (present(layer["view"]) && slot != "stats") {
            warning(label + ": \"view\" is the stats slot's; it means nothing here and is ignored.");
        }
    }

    void check_grid(const PortJson& grid, const std::string& label, const std::string& slot) {
        // The wrong slot is a warning, but the grid's own members are still checked below, so a
        // malformed grid gives errors wherever it stands.
        if (slot != "selection") {
            warning(label + ": \"grid\" lays out the selection slot; it means nothing on another.");
        }
        const PortJson& cell = json_member(grid, "cell");
        // "cell" is the one member a grid must have, since the others have a meaning when left
        // out. The tests run from left to right, so the elements are read once there are known to
        // be two.
        if (!(grid.kind == kJsonObject && cell.kind == kJsonArray && cell.elements.size() == 2 &&
              is_number(cell.elements[0]) && is_number(cell.elements[1]) && cell.elements[0].number > 0 &&
              cell.elements[1].number > 0)) {
            error(label + ": \"grid\" needs \"cell\": [w, h], one wireframe's pitch in the slot's units.");
        }
        const PortJson& rows = json_member(grid, "rows");
        if (present(rows) && !(is_whole(rows) && rows.number >= 1)) {
            error(label + ": the grid's \"rows\" is a whole number.");
        }
        const PortJson& cols = json_member(grid, "cols");
        if (present(cols)) {
            bool fits = cols.kind == kJsonArray && cols.elements.size() == 2;
            // Guards the two reads below, which index the list without a test of their own.
            if (fits) {
                // An element that gives no number falls back to 0, and 0 fails the comparison
                // below: as the fewest it is under 1, and as the most it is under any valid
                // fewest. No kind test is needed. [4, 8] and [6, 6] pass, [8, 4] does not.
                const double fewest = json_number_or(cols.elements[0], 0);
                const double most   = json_number_or(cols.elements[1], 0);
                fits                = fewest >= 1 && most >= fewest;
            }
            if (!fits) {
                error(label +
                      ": the grid's \"cols\" is [fewest, most]; the columns grow with the slot's width "
                      "between them.");
            }
        }
        const PortJson& tabs = json_member(grid, "tabs");
        if (present(tabs) && text_of(tabs) != "left" && text_of(tabs) != "right" && text_of(tabs) != "none") {
            error(label + ": the grid's \"tabs\" is left, right or none.");
        }
        const PortJson& tab_w = json_member(grid, "tabW");
        if (present(tab_w) && !(is_number(tab_w) && tab_w.number >= 0)) {
            error(label + ": the grid's \"tabW\" is the page tabs' width in units.");
        }
    }

    // Judges the keys that make a layer a button and records its action for the timelines. An
    // action that cannot work is a warning, because the button is shown greyed; a value of the
    // wrong kind is an error.
    void check_button(const LayerMembers& layer, const std::string& label, const std::string& panel_id) {
        const PortJson& action = layer["action"];
        if (present(action)) {
            if (action.kind == kJsonString) {
                // Filled by parse_hud_action, which needs a place for it; the check has no use for
                // the value and looks at the sign of the result alone.
                int argument = 0;
                // Comes first because a slot's action is ignored anyway, so whether the name is a
                // known one does not matter.
                if (present(layer["slot"])) {
                    warning(label + ": a slot does what its slot does; its \"action\" is ignored.");
                } else if (parse_hud_action(action.text, argument) < 0) {
                    warning(label + ": no action " + q(action.text) +
                            "; the button is greyed. Actions: " + std::string(hud_action_list()) + ".");
                } else if (action.text == "vision") {
                    warning(label +
                            ": \"vision\" is a row's, in an each layer over the players; here it has no "
                            "player and is greyed.");
                }
                // Recorded even when a warning was given, so that a timeline picking the presses
                // of this action finds it and is not reported as well.
                panel_actions_[panel_id].insert(action.text);
            } else {
                error(label + ": \"action\" is the name of what the button does.");
            }
        }
        const PortJson& button_label = layer["label"];
        if ((present(layer["enabled"]) || present(button_label)) && !present(action)) {
            warning(label +
                    ": \"enabled\" and \"label\" are a button's; with no \"action\" they mean nothing.");
        }
        if (present(button_label) && button_label.kind != kJsonString) {
            error(label + ": \"label\" is the button's name as a screen reader says it.");
        }
    }

    // --- timelines ------------------------------------------------------------------------------------

    void check_timelines() {
        const PortJson& timelines = json_member(layout_, "timelines");
        if (timelines.kind != kJsonArray) {
            return;
        }
        // "stops" may name a timeline further down the file.
        std::set<std::string> ids;
        // A first pass gathers the ids before any timeline is checked, or a timeline stopping one
        // further down would be reported as naming nothing.
        for (const PortJson& timeline : timelines.elements) {
            if (timeline.kind == kJsonObject) {
                ids.insert(text_of(json_member(timeline, "id")));
            }
        }
        size_t count = 0;
        for (const PortJson& timeline : timelines.elements) {
            ++count;
            const std::string label = "Timeline " + id_or_count(timeline, count);
            if (timeline.kind != kJsonObject) {
                error(label + " is not an object.");
                continue;
            }
            check_timeline(timeline, label, ids);
        }
    }

    // Checks one timeline against the tables the panels filled. Several keys narrow an event down,
    // so each of them is tested together with the event in "on": a valid filter on an event it
    // does not belong to is an error too.
    void check_timeline(const PortJson& timeline, const std::string& label,
                        const std::set<std::string>& ids) {
        const std::string& on    = text_of(json_member(timeline, "on"));
        const std::string& panel = text_of(json_member(timeline, "panel"));
        if (!is_hud_word(kHudEvents, on)) {
            error(label + ": no event " + q(on) + ". \"on\" is one of " + join_hud_words(kHudEvents, ", ") +
                  ".");
        }
        // Asked for panel events alone; a panel named beside another event is not judged here.
        if (starts_with(on, "panel.") && panel_ids_.count(panel) == 0) {
            error(label + ": a panel event names its \"panel\".");
        }
        const PortJson& slot = json_member(timeline, "slot");
        if (present(slot)) {
            const auto found = slot_panels_.find(text_of(slot));
            // True so far means the event is a press and some panel places the slot. The block
            // below starts again from false and asks whether one of those panels is the timeline's
            // own, so a slot placed in another panel does not do.
            bool       fits  = on == "panel.press" && found != slot_panels_.end();
            if (fits) {
                fits = false;
                for (const std::string& placing : found->second) {
                    fits = fits || placing == panel;
                }
            }
            if (!fits) {
                error(label +
                      ": \"slot\" picks the presses of one slot, on panel.press, and names a slot in its "
                      "panel.");
            }
        }
        const PortJson& action = json_member(timeline, "action");
        if (present(action)) {
            const auto found = panel_actions_.find(panel);
            // The test against end() stands before the use of found, so a panel with no actions at
            // all ends in the error and not in a read past the map.
            if (!(on == "panel.press" && action.kind == kJsonString && found != panel_actions_.end() &&
                  found->second.count(action.text) != 0)) {
                error(label +
                      ": \"action\" picks the presses of one action, on panel.press, and names one a "
                      "layer of its panel has.");
            }
        }
        const PortJson& group = json_member(timeline, "group");
        if (present(group) &&
            !(starts_with(on, "group.") && is_whole(group) && group.number >= 0 && group.number <= 9)) {
            error(label +
                  ": \"group\" (0 to 9) picks one control group's events, on group.recall or group.set.");
        }
        const PortJson& view = json_member(timeline, "view");
        if (present(view) && !((on == "stats.show" || on == "stats.hide") &&
                               (text_of(view) == "side" || text_of(view) == "popup"))) {
            error(label + ": \"view\" (side or popup) picks one view's events, on stats.show or stats.hide.");
        }
        const PortJson& cues = json_member(timeline, "cues");
        if (cues.kind == kJsonArray) {
            for (const PortJson& cue : cues.elements) {
                // The third element, the volume, is not asked for, so [250, "click"] passes when
                // "click" is an asset with a sound. An image asset under that name does not.
                if (!(cue.kind == kJsonArray && is_number(json_element(cue, 0)) &&
                      is_audio_asset(text_of(json_element(cue, 1))))) {
                    error(label + ": a cue is [ms, \"<audio asset>\", volume].");
                }
            }
        }
        const PortJson& end = json_member(timeline, "end");
        if (json_truthy(end) && text_of(end) != "release" && text_of(end) != "hold" &&
            text_of(end) != "loop") {
            error(label + ": \"end\" is release, hold or loop.");
        }
        const PortJson& stops = json_member(timeline, "stops");
        if (present(stops)) {
            bool fits = stops.kind == kJsonArray;
            for (const PortJson& stop : stops.elements) {
                // Taking ids from the whole file, the rule allows a timeline declared later. One
                // unknown name is enough to fail the list, which is then reported once.
                fits = fits && stop.kind == kJsonString && ids.count(stop.text) != 0;
            }
            if (!fits) {
                error(label + ": \"stops\" lists the ids of timelines in the file.");
            }
        }
        const PortJson& tracks = json_member(timeline, "tracks");
        if (tracks.kind == kJsonArray) {
            size_t count = 0;
            for (const PortJson& track : tracks.elements) {
                ++count;
                check_track(track, label + ", track " + std::to_string(count));
            }
        }
    }

    // Looks the target up first, because its kind decides the properties it may move, and then
    // checks the keys in order of time.
    void check_track(const PortJson& track, const std::string& label) {
        const std::string& target = text_of(json_member(track, "target"));
        const auto         found  = targets_.find(target);
        if (found == targets_.end()) {
            error(label + ": nothing called " + q(target) + ". A target is \"panel\" or \"panel.layer\".");
            // Without the target's kind there is no list of properties to hold the track to, so
            // its keys wait until the name is right.
            return;
        }
        const std::string& kind  = found->second;
        // The layer list is the default; panels, regions and slots have lists of their own. The
        // slot branch leaves the description alone, as "slot layer" already reads right in the
        // message.
        PortHudWords       props = kHudLayerProps;
        std::string        what  = kind + " layer";
        if (kind == "panel") {
            props = kHudPanelProps;
            what  = "panel";
        } else if (kind == "region") {
            props = kHudRegionProps;
            what  = "region";
        } else if (kind == "slot") {
            props = kHudSlotProps;
        }
        const std::string& prop = text_of(json_member(track, "prop"));
        if (!is_hud_word(props, prop)) {
            error(label + ": a " + what + " cannot move " + q(prop) + ". It can move " +
                  join_hud_words(props, ", ") + ".");
        }
        const PortJson& keys = json_member(track, "keys");
        if (keys.kind != kJsonArray || keys.elements.empty()) {
            error(label + " needs \"keys\": [[ms, value, easing], ...].");
            return;
        }
        const PortJson& delay = json_member(track, "delay");
        if (present(delay) && !is_number(delay)) {
            error(label + ": \"delay\" is a number of ms.");
        }
        // Below 0, so a first key at 0 ms is in order.
        double previous = -1;
        for (const PortJson& key : keys.elements) {
            const PortJson& time = json_element(key, 0);
            if (key.kind != kJsonArray || !is_number(time)) {
                error(label + ": a key is [ms, value, easing].");
                // A malformed key is skipped without touching the previous time, so the next good
                // key is compared with the last good one.
                continue;
            }
            // Equal times are allowed, which lets a value jump: 0, 200, 200 passes. For 0, 200,
            // 150, 180 there is one error, at 150, because that time becomes the one 180 is
            // compared with.
            if (previous > time.number) {
                error(label + ": keys go in time order.");
            }
            previous               = time.number;
            const PortJson& easing = json_element(key, 2);
            if (present(easing) && hud_easing_index(text_of(easing)) < 0) {
                error(label + ": no easing " + q(text_of(easing)) +
                      ". Easings: " + join_hud_words(kHudEasings, ", ") + ".");
            }
        }
    }

    // --- band -----------------------------------------------------------------------------------------

    void check_band() {
        const PortJson& band = json_member(layout_, "band");
        if (!present(band)) {
            return;
        }
        if (!(is_number(band) && band.number >= 0)) {
            error(
                "\"band\" is the most width, in units, the panels are laid out across (1920 is a 16:9 "
                "screen's), "
                "or 0 for the whole screen.");
            return;
        }
        // 0 is valid but stands for the whole screen, which leaves no margin beside a band, so it
        // does not count as having one.
        if (band.number > 0) {
            has_band_ = true;
        }
        // On a screen 1080 units high, 4:3 is 1080 x 4 / 3 = 1440 units wide. A band of 1200 is
        // usable and counts as a band, but even the narrowest usual screen then leaves room beside
        // it, hence a warning.
        if (band.number > 0 && band.number < kHudNarrowBand) {
            warning("\"band\" is " + hud_json_number_text(band.number) +
                    " units, narrower than a 4:3 screen (1440), so the panels keep to it on every screen.");
        }
    }

    // --- options --------------------------------------------------------------------------------------

    void check_options() {
        const PortJson& options = json_member(layout_, "options");
        if (!present(options)) {
            return;
        }
        if (options.kind != kJsonArray) {
            error("\"options\" is a list of the choices a player has.");
            return;
        }
        size_t count = 0;
        for (const PortJson& option : options.elements) {
            ++count;
            // The label uses the id when there is one and the place in the list otherwise, so an
            // option without an id can still be found.
            check_option(option, "Option " + id_or_count(option, count));
        }
    }

    void check_option(const PortJson& option, const std::string& label) {
        if (option.kind != kJsonObject) {
            error(label + " is not an object.");
            return;
        }
        const PortJson& id = json_member(option, "id");
        if (!is_nonempty_string(id)) {
            error(label + " needs an \"id\".");
        } else if (option_ids_.count(id.text) != 0) {
            error("Two options are called " + q(id.text) + ".");
        }
        // Entered even when reported, so a third option of the same name is reported too.
        option_ids_.insert(text_of(id));
        if (!is_nonempty_string(json_member(option, "label"))) {
            error(label + " needs a \"label\", the name the player sees.");
        }
        for (const PortJsonMember& member : option.members) {
            if (!is_hud_word(kHudOptionKeys, member.name)) {
                warning(label + ": " + q(member.name) + " means nothing and is ignored.");
            }
        }
        const PortJson& values = json_member(option, "values");
        // A choice needs at least two values. Leaving here also skips "default", which could not
        // be judged without the values' ids.
        if (values.kind != kJsonArray || values.elements.size() < 2) {
            error(label + " needs \"values\", two or more.");
            return;
        }
        // Made for one option, so two options may each have a value called "on", while one option
        // may not have two.
        std::set<std::string> value_ids;
        size_t                count = 0;
        for (const PortJson& value : values.elements) {
            ++count;
            check_option_value(value, label, label + ", value " + id_or_count(value, count), value_ids);
        }
        const PortJson& fallback = json_member(option, "default");
        // Read after the loop, when all the values' ids are known, so the default may name any of
        // them. Leaving it out is allowed.
        if (present(fallback) && value_ids.count(text_of(fallback)) == 0) {
            error(label + ": \"default\" names no value.");
        }
    }

    // Gets two labels because a repeated id is a matter between two values, so that message names
    // the option, while the others name the value itself.
    void check_option_value(const PortJson& value, const std::string& option_label, const std::string& label,
                            std::set<std::string>& value_ids) {
        if (value.kind != kJsonObject) {
            error(label + " is not an object.");
            return;
        }
        const PortJson& id = json_member(value, "id");
        if (!is_nonempty_string(id)) {
            error(label + " needs an \"id\".");
        } else if (value_ids.count(id.text) != 0) {
            error(option_label + ": two values are called " + q(id.text) + ".");
        }
        value_ids.insert(text_of(id));
        if (!is_nonempty_string(json_member(value, "label"))) {
            error(label + " needs a \"label\".");
        }
        for (const PortJsonMember& member : value.members) {
            if (!is_hud_word(kHudOptionValueKeys, member.name)) {
                warning(label + ": " + q(member.name) + " means nothing and is ignored.");
            }
        }
        const PortJson& band = json_member(value, "band");
        if (present(band)) {
            if (!(is_number(band) && band.number >= 0)) {
                error(label +
                      ": \"band\" is the band's width in units, as the file's \"band\", or 0 for none.");
            } else if (band.number > 0) {
                // One value with a band is enough for the file, since the player can choose it and
                // the outside panels are then drawn.
                has_band_ = true;
            }
        }
        const PortJson& set = json_member(value, "set");
        if (!present(set)) {
            return;
        }
        if (set.kind != kJsonObject) {
            error(label + ": \"set\" is { \"panel\" or \"panel.layer\": { field: value } }.");
            return;
        }
        for (const PortJsonMember& target : set.members) {
            // A target the file lacks is a warning, as setting it changes nothing. The fields are
            // still checked below, so their errors appear before the name is put right.
            if (targets_.count(target.name) == 0) {
                warning(label + ": \"set\" names " + q(target.name) +
                        ", which the file does not have; it changes "
                        "nothing.");
            }
            if (target.value.kind != kJsonObject) {
                error(label + ": \"set\" gives " + q(target.name) + " an object of fields.");
                continue;
            }
            for (const PortJsonMember& field : target.value.members) {
                const std::string tf = q(target.name + "." + field.name);
                // The fixed fields are tested first, so a field that cannot be set gives this
                // warning and its value is not judged. "ax" and "ay" take one of a few words, and
                // all other fields go to the expression check, as a layer's members do.
                if (is_hud_word(kHudFixedFields, field.name)) {
                    warning(label + ": " + tf + " cannot be set; it is left as the file has it.");
                } else if (field.name == "ax") {
                    if (!word_of(kHorizontal, field.value)) {
                        error(label + ": \"ax\" is left, center or right.");
                    }
                } else if (field.name == "ay") {
                    if (!word_of(kVertical, field.value)) {
                        error(label + ": \"ay\" is top, center or bottom.");
                    }
                } else {
                    check_hud_expr_value(store_, report_, label + ", " + tf, field.value);
                }
            }
        }
    }

    // --- outside panels, mode, replay and start -------------------------------------------------------

    void check_outside_panels() {
        // Such panels fill the margin beside the band, so without a band anywhere there is no
        // place for them. One positive band, the file's or an option's, silences this.
        if (outside_panels_.empty() || has_band_) {
            return;
        }
        std::string names;
        for (const std::string& id : outside_panels_) {
            names += (names.empty() ? "" : ", ") + q(id);
        }
        if (outside_panels_.size() == 1) {
            warning(
                "Panel " + names +
                " is outside the band, but the file has no \"band\" and no option gives one, so it is never "
                "drawn.");
        } else {
            warning(
                "Panels " + names +
                " are outside the band, but the file has no \"band\" and no option gives one, so they are "
                "never drawn.");
        }
    }

    // Every other value, and a file without a "mode", counts as a game layout, so a misspelt mode
    // is held to the game's rules.
    bool is_replay_layout() const { return text_of(json_member(layout_, "mode")) == "replay"; }

    // The rule of the file's own check: a .json name that is no absolute path, no climb and no scheme or
    // drive.
    static bool replay_name_fits(const PortJson& value) {
        if (value.kind != kJsonString) {
            return false;
        }
        std::string lowered = value.text;
        for (char& c : lowered) {
            // Lowered by hand for A to Z, so the result does not depend on the locale;
            // "Night.JSON" passes the test of its ending.
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        // The length has to be tested first: for a shorter name, size() - 5 would wrap round to a
        // huge position and substr would throw.
        if (lowered.size() < 5 || lowered.substr(lowered.size() - 5) != ".json" ||
            starts_with(lowered, "/") || starts_with(lowered, "..")) {
            return false;
        }
        size_t letters = 0;
        while (letters < lowered.size() && lowered[letters] >= 'a' && lowered[letters] <= 'z') {
            ++letters;
        }
        // Letters followed directly by a colon are a drive or a scheme. For "c:hud.json" the run
        // is 1 letter with ":" after it, so it is refused; for "night.json" the run of 5 ends at
        // the dot and the name passes.
        return !(letters > 0 && letters < lowered.size() && lowered[letters] == ':');
    }

    // The design's replay layout is looked up only under a name of more than five bytes with no "/", "\"
    // or ":": a file beside this one, reached without a folder.
    static bool replay_name_is_worn(const std::string& name) {
        return name.size() > 5 && name.find_first_of("/\\:") == std::string::npos;
    }

    void check_mode_and_replay() {
        const PortJson& mode = json_member(layout_, "mode");
        if (present(mode) && text_of(mode) != "game" && text_of(mode) != "replay") {
            error("\"mode\" is game or replay: a replay layout is the one worn while a replay plays.");
        }
        const PortJson& replay = json_member(layout_, "replay");
        if (!present(replay)) {
            return;
        }
        // Two rules of different strictness meet here. "sub/night.json" passes the first and fails
        // the second because of its "/", so it gets the warning; "/night.json" fails the first and
        // is an error.
        if (!replay_name_fits(replay)) {
            error("\"replay\" names the layout to wear while a replay plays: a .json file beside this one.");
        } else if (!is_replay_layout() && !replay_name_is_worn(replay.text)) {
            // The file's rule lets these names through, but a replay would never wear them: say so, or the
            // designer looks for the fault in the replay layout.
            warning("\"replay\" names " + q(replay.text) +
                    ", which is not a file beside this one; replays show this layout.");
        }
        // A separate test, so a replay layout with a badly formed name gets both messages. The
        // warning above leaves replay layouts out, since their name is not read at all.
        if (is_replay_layout()) {
            warning("A replay layout names a \"replay\" of its own; it is not read.");
        }
    }

    void check_start() {
        const PortJson& start = json_member(layout_, "start");
        if (!present(start)) {
            return;
        }
        if (start.kind != kJsonObject) {
            error("\"start\" is the viewer's state as the layout is put on, as {\"stats.side\": true}.");
            return;
        }
        for (const PortJsonMember& member : start.members) {
            // The one start key that takes a word; the others in kHudStartKeys are switches. It
            // has to be tested before them, or its word would be measured against true and false.
            if (member.name == "stats.page") {
                if (!word_of(kHudStatsPages, member.value)) {
                    error("\"start\": \"stats.page\" is overview, income, army, lost.");
                }
            } else if (is_hud_word(kHudStartKeys, member.name)) {
                if (!is_boolean(member.value)) {
                    error("\"start\": " + q(member.name) + " is true or false.");
                }
            } else {
                warning("\"start\": " + q(member.name) +
                        " means nothing and is ignored. It names stats.side, stats.popup, replay.tv, "
                        "replay.follow, "
                        "minimap.terrain and stats.page.");
            }
        }
    }

    // --- fitness and the classic rule -----------------------------------------------------------------

    void check_fitness() {
        // The lack of a panel list is already an error, and every slot would be missing with it,
        // so nothing is added here.
        if (json_member(layout_, "panels").kind != kJsonArray) {
            return;
        }
        const bool                    replay = is_replay_layout();
        std::vector<std::string_view> required;
        if (replay) {
            // The slots a viewer or player cannot do without differ by mode. They are names to
            // look up and no more: a slot counts as placed whichever panel holds it.
            required = {"menu", "play"};
        } else {
            required = {"menu", "diplomacy", "messaging"};
        }
        std::string list;
        bool        menu_missing = false;
        bool        play_missing = false;
        for (std::string_view slot : required) {
            if (placed_slots_.count(std::string(slot)) != 0) {
                continue;
            }
            // Builds the list of slots not placed, in the order of the required list. For a game
            // layout that places "menu" alone it names diplomacy and messaging, and menu_missing
            // stays false.
            list += (list.empty() ? "" : ", ") + q(slot);
            menu_missing = menu_missing || slot == "menu";
            play_missing = play_missing || slot == "play";
        }
        if (list.empty()) {
            return;
        }
        if (replay) {
            std::string what = play_missing ? "pause the replay" : "";
            // The message is put together from what is missing: with both gone it reads "pause the
            // replay or open the Game Menu to quit it", with one gone just that half.
            if (play_missing && menu_missing) {
                what += " or ";
            }
            if (menu_missing) {
                what += "open the Game Menu to quit it";
            }
            warning("Not fit for replays: the file places no " + list +
                    " slot, so a mouse viewer could not " + what + ".");
        } else {
            warning(
                "Not fit for multiplayer: the file places no " + list +
                " slot. Classic Dunmarrow gives Diplomacy and Messaging no key, so a player could not reach "
                "them" +
                (menu_missing ? ", and a mouse player could not open the Game Menu" : "") + ".");
        }
    }

    void check_classic() {
        const PortJson& classic = json_member(layout_, "classic");
        if (!present(classic)) {
            return;
        }
        if (!is_boolean(classic)) {
            error("\"classic\" is true or false: true holds the file to the classic console's slots.");
            return;
        }
        // "classic": false is a valid way to say the rule does not apply, the same as leaving the
        // key out.
        if (!classic.flag) {
            return;
        }
        for (const std::string& key : placed_slots_) {
            // Names that are no slot were reported when the layer was checked, so the first test
            // passes over them and the warning is kept for real slots outside the classic set.
            if (hud_slot_kind_by_name(key) >= 0 && !is_hud_word(kClassicSlots, key)) {
                warning("A classic file: the slot " + q(key) + " is Vantrell's, not the classic console's.");
            }
        }
    }
};

}  // namespace

// The entry point. The layout may be changed: an earlier format is replaced by its converted form,
// so the caller goes on with the same document that was checked. The outcome is in the report, as
// nothing is returned.
void read_hud_layout(PortHudReport& report, PortJson& layout, PortHudExpr& store) {
    if (layout.kind != kJsonObject) {
        report_hud_error(report, "The file is not a JSON object.");
        return;
    }
    if (is_v2_layout(layout)) {
        // The conversion goes into a value of its own first, since it reads the very document it
        // is about to replace. All of this comes before the checker is made, because the checker
        // holds references into the document.
        PortJson converted = convert_v2_layout(layout, report);
        json_move_assign(layout, converted);
        report_hud_warning(report, "A version 2 layout: its panels are shown as framed slots.");
    } else {
        const PortJson& version = json_member(layout, "version");
        // A wrong or absent version is an error but does not end the check, so the rest of the
        // file is still held to the rules of version 3.
        if (!(version.kind == kJsonNumber && version.number == 3)) {
            report_hud_error(report, "\"version\" must be 3 (or 2, an earlier layout).");
        }
    }
    const PortJson& screen = json_member(layout, "screen");
    // May be left out; when given it has to be the number 1080. The text "1080" is refused, as the
    // kind is tested too.
    if (json_present(screen) && !(screen.kind == kJsonNumber && screen.number == 1080)) {
        report_hud_error(report, "\"screen\" must be 1080: every number is in a 1080-high screen.");
    }
    // The checker is a temporary that lasts until the end of this statement, so its tables do not
    // carry over from one file to the next.
    LayoutCheck(report, layout, store).run();
}
