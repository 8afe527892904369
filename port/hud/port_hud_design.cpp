/*
 * Turns the parsed JSON of a HUD design into the flat structs of a PortHudLayout, starting from
 * build_hud_layout. Start states and assets come first, then panels with their layers, then the
 * tooltip look and the timelines. Expressions found on the way are compiled into the layout's one
 * store, out.exprs, and layers and panels keep what the compiler returned for them. Layers also
 * raise the layout's shared backdrop needs. Nothing here reports an error: a member of the wrong
 * kind falls back to a default, leaves the field as it was or is skipped.
 */
#include "port/hud/port_hud_design.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include "port/hud/port_hud_check.h"
#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_vocab.h"
#include "port/hud/port_hud_words.h"

namespace {

bool finite_number(const PortJson& value) {
    return value.kind == kJsonNumber && std::isfinite(value.number);
}

// An image's box (x, y, w, h) from an array of at least four: an element that is no finite number is 0.
bool read_box_numbers(const PortJson& value, double (&out)[4]) {
    // On a false return `out` keeps its old contents, so callers store the result as a flag beside
    // the box. Elements after the fourth are ignored.
    if (value.kind != kJsonArray || value.elements.size() < 4) {
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        out[i] = finite_number(value.elements[i]) ? value.elements[i].number : 0;
    }
    return true;
}

// A sheet's columns or rows: numbers below 1 count as 1, and a huge one is clamped before it becomes an
// integer so that columns times rows stays a frame number.
int32_t sheet_side(const PortJson& value) {
    const double n = finite_number(value) ? value.number : 1;
    // The cast cuts the fraction, so 2.9 gives 2, while 0 and -3 both give 1. The largest sheet is
    // 32768 x 32768 = 2^30 frames, which still fits in an int32_t.
    return static_cast<int32_t>(std::clamp(n, 1.0, 32768.0));
}

std::string text_of(const PortJson& object, std::string_view name) {
    return json_string_or(json_member(object, name), "");
}

bool is_text(const PortJson& object, std::string_view name, std::string_view text) {
    const PortJson& value = json_member(object, name);
    return value.kind == kJsonString && value.text == text;
}

double number_of(const PortJson& object, std::string_view name) {
    return json_number_or(json_member(object, name), 0.0);
}

// A finite number cut toward zero, held inside 32 bits first so that any double has a defined result;
// the fallback for anything else, NaN and the infinities included.
int32_t whole_number(const PortJson& value, int32_t fallback) {
    if (!json_is_finite_number(value)) {
        return fallback;
    }
    // Both limits are exact as doubles, so 3e9 ends as 2147483647 and -2.7 as -2. Casting a double
    // outside the range of int32_t would be undefined.
    const double held = std::clamp(value.number, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                   static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(std::trunc(held));
}

// An action text's kind and argument; texts that name no action keep the "unknown" kind.
void read_action(const PortJson& value, int32_t& action, int32_t& argument) {
    // Anything but a text leaves both outputs alone, so a layer or timeline without an action
    // keeps the defaults of its struct.
    if (value.kind != kJsonString) {
        return;
    }
    int arg  = 0;
    int kind = parse_hud_action(value.text, arg);
    action   = kind < 0 ? kHudActionUnknown : kind;
    // The argument is zeroed for an unknown action, whatever the parser may have written into arg.
    argument = kind < 0 ? 0 : arg;
}

// Keeps the start members in their written order. The statistics page is stored as its index in
// the word list and the other known keys as 1 or 0; unknown keys and values of the wrong kind are
// dropped.
void build_start_states(const PortJson& start, std::vector<PortHudStartState>& out) {
    for (const PortJsonMember& m : start.members) {
        if (m.name == "stats.page") {
            const int page = m.value.kind == kJsonString ? hud_word_index(kHudStatsPages, m.value.text) : -1;
            if (page >= 0) {
                out.push_back({m.name, page});
            }
        } else if (is_hud_word(kHudStartKeys, m.name) && m.value.kind == kJsonBool) {
            out.push_back({m.name, m.value.flag ? 1 : 0});
        }
    }
}

// The order of the tests decides the kind when a layer carries several of these members: one with
// both "image" and "text" is an image. For "run", "rect" and "shape" the value must be truthy, for
// the others presence is enough. A layer that matches none is a slot, so a new kind needs its test
// before the last return.
int32_t layer_kind(const PortJson& layer) {
    if (json_present(json_member(layer, "image"))) {
        return kHudLayerImage;
    }
    if (json_truthy(json_member(layer, "run"))) {
        return kHudLayerRun;
    }
    if (json_truthy(json_member(layer, "rect"))) {
        return kHudLayerRect;
    }
    if (json_present(json_member(layer, "text"))) {
        return kHudLayerText;
    }
    if (json_truthy(json_member(layer, "shape"))) {
        return kHudLayerShape;
    }
    if (json_present(json_member(layer, "each"))) {
        return kHudLayerEach;
    }
    if (json_present(json_member(layer, "icon"))) {
        return kHudLayerIcon;
    }
    if (json_present(json_member(layer, "chart"))) {
        return kHudLayerChart;
    }
    return kHudLayerSlot;
}

// Builds one layer and appends it to the panel as the last step. Until then panel.layers holds
// just the layers before this one, which the ride search relies on.
void build_layer(const PortJson& layer, size_t position, PortHudPanel& panel, PortHudLayout& out) {
    PortHudLayer    l;
    const PortJson& id = json_member(layer, "id");
    if (json_present(id)) {
        l.id = json_value_text(id);
    }
    // A layer without an id keeps an empty name, so no bare "panel." name comes into being.
    if (!l.id.empty()) {
        l.name = panel.id + "." + l.id;
    }
    // The phase hangs on the panel's id and the layer's place in the list: the fourth layer of
    // panel "top" hashes "top3". Moving or inserting layers therefore changes the phase of those
    // that follow.
    l.phase = hud_text_phase(panel.id + std::to_string(position));
    l.kind  = layer_kind(layer);
    if (const PortJson& ride = json_member(layer, "ride"); ride.kind == kJsonString) {
        // Searches backwards, so of several earlier layers with the same id the nearest one is
        // taken. A layer can't ride itself or a later one; without a match l.ride keeps its
        // default. The decrement inside the condition lets the unsigned index stop after 0.
        for (size_t i = panel.layers.size(); i-- > 0;) {
            if (panel.layers[i].id == ride.text) {
                l.ride = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // Only a slot layer gets a slot kind, and only the other kinds read an action; an "action" on
    // a slot layer is not parsed into l.action.
    if (l.kind == kHudLayerSlot) {
        l.slot = hud_slot_kind_by_name(text_of(layer, "slot"));
    } else {
        read_action(json_member(layer, "action"), l.action, l.actionArg);
    }
    if (l.kind == kHudLayerText) {
        const PortJson&   text   = json_member(layer, "text");
        // A text given as a number or another JSON kind is written out as text first, so that
        // every text layer goes through the expression compiler.
        const std::string source = text.kind == kJsonString ? text.text : json_value_text(text);
        std::string       dropped;
        l.text = compile_hud_expr(out.exprs, source, dropped);
    }
    if (l.kind == kHudLayerShape) {
        const PortJson& glass = json_member(layer, "glass");
        // The backdrop is a need of the whole layout, and its blur is the largest that a layer
        // asks for. A glass layer without "glassBlur" asks for 4, a lit image or run for 3, so a
        // layout with both ends with at least 4.
        if (glass.kind == kJsonNumber && glass.number > 0) {
            out.needsBackdrop = true;
            out.backdropBlur  = std::max(out.backdropBlur, whole_number(json_member(layer, "glassBlur"), 4));
        }
    }
    if ((l.kind == kHudLayerImage || l.kind == kHudLayerRun) && json_present(json_member(layer, "lit"))) {
        out.needsBackdrop = true;
        out.backdropBlur  = std::max(out.backdropBlur, 3);
    }
    // Text is skipped for layers because a text layer's was compiled above; collecting it here
    // could put the same expression into the store twice.
    collect_prop_values(layer, out.exprs, true, l.values);
    // The copy must be in place before the next call, which reads l.json and not the source layer.
    l.json = json_copy(layer);
    read_hud_layer_members(l);
    panel.layers.push_back(std::move(l));
}

void build_panel(const PortJson& p, PortHudLayout& out) {
    PortHudPanel panel;
    // The id has to be set before the layers are built, since build_layer puts it into their names
    // and phases.
    panel.id = text_of(p, "id");
    collect_prop_values(p, out.exprs, false, panel.values);
    // Both anchors use 0 for the near edge, 1 for the centre and 2 for the far edge; an absent or
    // unknown word counts as 0.
    panel.ax                = is_text(p, "ax", "center") ? 1 : is_text(p, "ax", "right") ? 2 : 0;
    panel.ay                = is_text(p, "ay", "center") ? 1 : is_text(p, "ay", "bottom") ? 2 : 0;
    panel.x                 = number_of(p, "x");
    panel.y                 = number_of(p, "y");
    panel.w                 = number_of(p, "w");
    panel.h                 = number_of(p, "h");
    panel.outside           = is_text(p, "outside", "left") ? 1 : is_text(p, "outside", "right") ? 2 : 0;
    const PortJson& between = json_member(p, "between");
    // "outside" wins over "between", so a panel is never placed by both. "between" needs exactly
    // two elements, else it is ignored as a whole.
    if (panel.outside == 0 && between.kind == kJsonArray && between.elements.size() == 2) {
        panel.between  = true;
        panel.betweenA = json_string_or(between.elements[0], "");
        panel.betweenB = json_string_or(between.elements[1], "");
    }
    const PortJson& overlap = json_member(p, "overlap");
    // The overlaps are read only when one of the two relative placements is in force; otherwise
    // they keep their defaults.
    if ((panel.between || panel.outside != 0) && overlap.kind == kJsonArray) {
        panel.overlapA = json_number_or(json_element(overlap, 0), 0.0);
        panel.overlapB = json_number_or(json_element(overlap, 1), 0.0);
    }
    panel.clamp         = json_truthy(json_member(p, "clamp"));
    panel.hover         = json_truthy(json_member(p, "hover"));
    panel.z             = number_of(p, "z");
    // Tells a written z of 0 from an absent one, which both leave 0 in panel.z.
    panel.hasZ          = json_is_finite_number(json_member(p, "z"));
    const PortJson& tip = json_member(p, "tip");
    if (tip.kind == kJsonString) {
        // An unknown word has the index -1 and is raised to 0, the first placement in the list.
        // Without a text the default stays.
        panel.tip = std::max(hud_word_index(kHudTipPlacements, tip.text), 0);
    }
    panel.tooltipPanel     = is_text(p, "kind", "tooltip");
    panel.musicPanel       = is_text(p, "kind", "music");
    const PortJson& layers = json_member(p, "layers");
    for (size_t i = 0; i < layers.elements.size(); ++i) {
        build_layer(layers.elements[i], i, panel, out);
    }
    out.panels.push_back(std::move(panel));
}

// Maps a size's JSON name to its field through the name's index in the word list. The pointer
// leads into `look` and is null for an unknown name.
double* tooltip_size(PortHudTooltipLook& look, std::string_view name) {
    double* const fields[] = {
        &look.frame,    &look.gap,       &look.minWidth,   &look.maxWidth, &look.corner, &look.tab,
        &look.tabWidth, &look.stripSize, &look.stripInset, &look.keyGap,   &look.icon,   &look.iconGap,
        &look.costGap,  &look.markLine,  &look.offset,     &look.margin,
    };
    // This compares only the counts. The fields must also stand in the order of the word list, or
    // a size would land in another field without a build error.
    static_assert(std::size(fields) == std::size(kHudTooltipSizesList));
    const int index = hud_word_index(kHudTooltipSizes, name);
    return index < 0 ? nullptr : fields[index];
}

void build_tooltip_look(const PortJson& tooltip, PortHudTooltipLook& look) {
    const PortJson& pad = json_member(tooltip, "pad");
    // A single number sets all four sides, an array must have exactly four elements, and anything
    // else keeps the default padding.
    if (json_is_finite_number(pad)) {
        std::fill(std::begin(look.pad), std::end(look.pad), pad.number);
    } else if (pad.kind == kJsonArray && pad.elements.size() == 4) {
        for (size_t i = 0; i < 4; ++i) {
            look.pad[i] = json_number_or(pad.elements[i], 0.0);
        }
    }
    // The names come from the same word list that tooltip_size searches, so the lookup finds a
    // field for each of them. A size that is absent or not finite keeps its default.
    for (std::string_view name : kHudTooltipSizes) {
        const PortJson& value = json_member(tooltip, name);
        if (json_is_finite_number(value)) {
            *tooltip_size(look, name) = value.number;
        }
    }
    const std::string corner = json_string_or(json_member(tooltip, "cornerStyle"), "chamfer");
    // Absent and unknown words end the same way: corner style 1 (chamfer) and, below, strip 0
    // (top).
    look.cornerStyle         = corner == "round" ? 0 : corner == "notch" ? 2 : 1;
    const std::string strip  = json_string_or(json_member(tooltip, "strip"), "top");
    look.strip               = strip == "left" ? 1 : strip == "none" ? 2 : 0;
    if (const PortJson& rule = json_member(tooltip, "rule"); rule.kind == kJsonBool) {
        look.rule = rule.flag;
    }
    const PortJson& key_pad = json_member(tooltip, "keyPad");
    if (key_pad.kind == kJsonArray && key_pad.elements.size() == 2) {
        look.keyPad[0] = json_number_or(key_pad.elements[0], 0.0);
        look.keyPad[1] = json_number_or(key_pad.elements[1], 0.0);
    }
    if (const PortJson& mark = json_member(tooltip, "mark"); mark.kind == kJsonString) {
        parse_hud_colour(mark.text, look.mark);
    }
    if (const PortJson& colour = json_member(tooltip, "short"); colour.kind == kJsonString) {
        parse_hud_colour(colour.text, look.shortColour);
    }
}

// A key is an array of time, value and easing. The kind of the value decides which field is
// filled, with booleans stored as the numbers 1 and 0.
PortHudKey build_key(const PortJson& key) {
    PortHudKey k;
    k.time                = json_number_or(json_element(key, 0), 0.0);
    const PortJson& value = json_element(key, 1);
    if (value.kind == kJsonNumber) {
        k.number = value.number;
    } else if (value.kind == kJsonString) {
        // A text is tried as a colour first and is kept as plain text only when that fails, so a
        // text that reads as a colour can't be used as a text key.
        if (parse_hud_colour(value.text, k.colour)) {
            k.isColour = true;
        } else {
            k.text = value.text;
        }
    } else if (value.kind == kJsonBool) {
        k.number = value.flag ? 1 : 0;
    }
    // A missing easing means "linear"; an unknown name is raised from a negative index to 0.
    k.easing = std::max(hud_easing_index(json_string_or(json_element(key, 2), "linear")), 0);
    return k;
}

PortHudTimeline build_timeline(const PortJson& t, const std::map<std::string, int32_t>& positions) {
    PortHudTimeline timeline;
    timeline.id    = text_of(t, "id");
    timeline.on    = hud_trigger_index(text_of(t, "on"));
    timeline.panel = text_of(t, "panel");
    // The lookup runs only when "slot" is written, so a timeline without one keeps the default
    // slot and not the result of looking up an empty name.
    if (json_present(json_member(t, "slot"))) {
        timeline.slot = hud_slot_kind_by_name(text_of(t, "slot"));
    }
    timeline.group = whole_number(json_member(t, "group"), -1);
    // -1 stands for a timeline that names neither view.
    timeline.view  = is_text(t, "view", "side") ? 0 : is_text(t, "view", "popup") ? 1 : -1;
    read_action(json_member(t, "action"), timeline.action, timeline.actionArg);
    timeline.end = is_text(t, "end", "hold")   ? kHudEndHold
                   : is_text(t, "end", "loop") ? kHudEndLoop
                                               : kHudEndRelease;
    for (const PortJson& stop : json_member(t, "stops").elements) {
        // Stops become positions in the timeline list, so later code needs no search by id. An id
        // that no timeline has is dropped.
        auto found = positions.find(json_string_or(stop, ""));
        if (found != positions.end()) {
            timeline.stops.push_back(found->second);
        }
    }
    for (const PortJson& track : json_member(t, "tracks").elements) {
        PortHudTrack      tr;
        const std::string prop = text_of(track, "prop");
        tr.target              = text_of(track, "target");
        tr.prop                = hud_property_index(prop);
        // An unknown property keeps its negative index and its name moves into the target: target
        // "top.bar" with prop "glow" would become "top.bar#glow", if "glow" is not in the property
        // list.
        if (tr.prop < 0) {
            tr.target += "#" + prop;
        }
        tr.delay = json_number_or(json_member(track, "delay"), 0.0);
        for (const PortJson& key : json_member(track, "keys").elements) {
            tr.keys.push_back(build_key(key));
        }
        if (!tr.keys.empty()) {
            // Only the last key counts, so the keys are expected in time order. A delay of 0.5
            // with a last key at 2 makes the timeline last at least 2.5.
            timeline.duration = std::max(timeline.duration, tr.delay + tr.keys.back().time);
        }
        timeline.tracks.push_back(std::move(tr));
    }
    for (const PortJson& cue : json_member(t, "cues").elements) {
        PortHudCue c;
        c.time                 = json_number_or(json_element(cue, 0), 0.0);
        c.sound                = json_string_or(json_element(cue, 1), "");
        const PortJson& volume = json_element(cue, 2);
        c.volume               = json_is_finite_number(volume) ? volume.number : 1.0;
        // A cue after the last key lengthens the timeline to the cue's start; the length of the
        // sound itself is not counted.
        timeline.duration      = std::max(timeline.duration, c.time);
        timeline.cues.push_back(std::move(c));
    }
    return timeline;
}

void build_timelines(const PortJson& timelines, std::vector<PortHudTimeline>& out) {
    // A sorted map, so that nothing here depends on hashing; a later timeline of an id replaces an earlier.
    std::map<std::string, int32_t> positions;
    // All positions are gathered before the first timeline is built, so that a timeline can stop
    // one that comes after it, or itself.
    for (size_t i = 0; i < timelines.elements.size(); ++i) {
        positions[text_of(timelines.elements[i], "id")] = static_cast<int32_t>(i);
    }
    // Each timeline is pushed, those with a repeated id too, which keeps the position in the JSON
    // array equal to the index in an initially empty `out`.
    for (const PortJson& t : timelines.elements) {
        out.push_back(build_timeline(t, positions));
    }
}

}  // namespace

// Gathers the members that name an animatable HUD property, for layers and panels alike. Other
// members are passed over silently, and the values keep the order of the JSON.
void collect_prop_values(const PortJson& object, PortHudExpr& store, bool skip_text,
                         std::vector<PortHudPropValue>& out) {
    for (const PortJsonMember& m : object.members) {
        if (m.name == "id" || m.name == "note" || m.name == "layers" || (skip_text && m.name == "text")) {
            continue;
        }
        const int prop = hud_property_index(m.name);
        if (prop < 0) {
            continue;
        }
        // The -1 marks a plain value. Only a string that contains an expression replaces it with
        // the compiler's result, and the JSON copy is kept in both cases.
        PortHudPropValue value{prop, json_copy(m.value), -1};
        if (m.value.kind == kJsonString && has_hud_expr(m.value.text)) {
            std::string dropped;
            value.expr = compile_hud_expr(store, m.value.text, dropped);
        }
        out.push_back(std::move(value));
    }
}

// Reads the layer's JSON once into typed members. It works from layer.json alone, so that must be
// filled before the call.
void read_hud_layer_members(PortHudLayer& layer) {
    PortHudLayerMembers& m     = layer.members;
    const PortJson&      json  = layer.json;
    const PortJson&      align = json_member(json, "align");
    m.alignText                = align.kind == kJsonString ? align.text : "";
    // Centre is the default for an absent or unknown word, unlike the panel anchors, where it is
    // the near edge. The word itself stays in alignText.
    m.align                    = m.alignText == "right" ? 2 : m.alignText == "left" ? 0 : 1;
    const PortJson& blend      = json_member(json, "blend");
    m.additive                 = blend.kind == kJsonString && blend.text == "add";
    const PortJson& image      = json_member(json, "image");
    m.hasImage                 = image.kind == kJsonString;
    m.image                    = m.hasImage ? image.text : "";
    m.hasCrop                  = read_box_numbers(json_member(json, "crop"), m.crop);
    m.grid                     = read_hud_grid_params(json_member(json, "grid"));
    m.rows                     = read_hud_rows_params(json);
    // Without this, a second call on the same layer would add its places again after the old ones.
    m.places.clear();
    const PortJson& places = json_member(json, "places");
    for (size_t i = 0; i < json_count(places); ++i) {
        const PortJson& e = json_element(places, i);
        // An entry with fewer than four values is left out rather than filled up, so the places
        // after it move forward by one.
        if ((e.kind == kJsonArray || e.kind == kJsonObject) && json_count(e) >= 4) {
            const auto number = [&](size_t k) {
                // An object's numbers are taken by position and not by name: {"w": 5, "x": 1, "y":
                // 2, "h": 3} gives the box 5, 1, 2, 3.
                return e.kind == kJsonArray ? json_number_or(json_element(e, k), 0)
                                            : json_number_or(e.members[k].value, 0);
            };
            m.places.push_back({number(0), number(1), number(2), number(3)});
        }
    }
    m.stats = read_stats_slot(json);
}

void read_hud_asset_members(PortHudAsset& asset) {
    PortHudAssetMembers& m      = asset.members;
    const PortJson&      json   = asset.json;
    const PortJson&      frames = json_member(json, "frames");
    // Without a "frames" object the asset is no sheet, and columns and rows both come out as 1.
    m.sheet                     = frames.kind == kJsonObject;
    m.cols                      = sheet_side(json_member(frames, "cols"));
    m.rows                      = sheet_side(json_member(frames, "rows"));
    const PortJson& count       = json_member(frames, "count");
    // The flag tells a written count of 0 from an absent one; hasFps does the same for the frame
    // rate.
    m.hasCount                  = finite_number(count);
    m.count                     = m.hasCount ? count.number : 0;
    const PortJson& fps         = json_member(frames, "fps");
    m.hasFps                    = finite_number(fps);
    m.fps                       = m.hasFps ? fps.number : 0;
    const PortJson& loop        = json_member(frames, "loop");
    // Looping is the default, and only an explicit false turns it off. "pixelated" below is the
    // reverse: only an explicit true turns it on.
    m.loop                      = !(loop.kind == kJsonBool && !loop.flag);
    m.hasCrop                   = read_box_numbers(json_member(json, "crop"), m.crop);
    m.hasSlice                  = read_box_numbers(json_member(json, "slice"), m.slice);
    const PortJson& scale       = json_member(json, "scale");
    m.scale                     = finite_number(scale) ? scale.number : 1;
    const PortJson& pixelated   = json_member(json, "pixelated");
    m.pixelated                 = pixelated.kind == kJsonBool && pixelated.flag;
    const PortJson& placeholder = json_member(json, "placeholder");
    m.noPlaceholder             = placeholder.kind == kJsonString && placeholder.text == "none";
}

// Fills a layout from the design's root object. The lists are appended to and never cleared here,
// so `out` should be a fresh layout.
void build_hud_layout(const PortJson& layout, PortHudLayout& out) {
    out.name       = text_of(layout, "name");
    out.race       = json_string_or(json_member(layout, "race"), "velkar");
    out.classic    = json_member(layout, "classic").kind == kJsonBool && json_member(layout, "classic").flag;
    out.replayMode = is_text(layout, "mode", "replay");
    // A layout that is itself for replays keeps no name of another replay layout, even when the
    // JSON gives one.
    out.replayLayout     = out.replayMode ? "" : text_of(layout, "replay");
    const PortJson& band = json_member(layout, "band");
    // A band that is absent, negative or not finite becomes 0.
    out.band             = json_is_finite_number(band) && band.number > 0 ? band.number : 0;
    build_start_states(json_member(layout, "start"), out.start);
    for (const PortJsonMember& m : json_member(layout, "assets").members) {
        out.assets.push_back({m.name,
                              text_of(m.value, "art"),
                              text_of(m.value, "file"),
                              text_of(m.value, "audio"),
                              json_copy(m.value),
                              {}});
        // Runs after the push because it reads the JSON copy that the stored asset holds.
        read_hud_asset_members(out.assets.back());
    }
    for (const PortJson& panel : json_member(layout, "panels").elements) {
        build_panel(panel, out);
    }
    const PortJson& tooltip = json_member(layout, "tooltip");
    // Only an object switches the design's own tooltip look on; its missing members keep the
    // defaults of out.tooltip.
    if (tooltip.kind == kJsonObject) {
        out.hasTooltipLook = true;
        build_tooltip_look(tooltip, out.tooltip);
    }
    build_timelines(json_member(layout, "timelines"), out.timelines);
}
