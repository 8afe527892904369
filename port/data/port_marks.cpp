/*
 * Turns the "marks" object of types.json into PortMark records held in mod_tables().marks,
 * checking each value before it is stored. read_marks walks the named members and hands each to
 * read_mark, which reads the plain keys and then passes every nested object that is present to its
 * own reader. All of them work through Reader, whose methods leave the target untouched for an
 * absent key, so the defaults in the structs survive. The first fault writes mod_tables().error
 * and returns false, and the && and || chains carry that straight out. Lookups by name read the
 * same store afterwards.
 */
#include "port/data/port_marks.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "port/data/port_moddata.h"

namespace {

// A bound as %g writes it, whatever the locale: 1048576 is "1.04858e+06".
std::string g_text(double value) {
    char       text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    // std::to_chars writes no terminating zero, so the string's end has to come from result.ptr.
    return std::string(text, result.ptr);
}

// The failure text after "types.json" and the line of the value in the source ("types.json line 4: ").
bool fail_at(const std::string& source, const PortJson* value, const std::string& text) {
    std::string prefix = "types.json";
    if (value != nullptr) {
        const int line = count_lines(std::string_view(source), value->offset);
        // The line is named only when count_lines gives a positive number; otherwise the message
        // starts with plain "types.json: ".
        if (line > 0) {
            prefix += " line " + std::to_string(line);
        }
    }
    // Overwrites whatever error was there. The constant false lets a checker report and leave in
    // one statement, as in "return fail(...)".
    mod_tables().error = prefix + ": " + text;
    return false;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z only, whatever the locale; any other byte must match exactly. "Ground"
        // equals "ground".
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A reader's view of one object: the source for the lines, the object and its context.
struct Reader {
    // The source and the object are held by reference, so both must outlive the Reader. The
    // context is its own string because sub() builds a longer one for each nested object.
    const std::string& source;
    const PortJson&    object;
    std::string        context;

    // A key that is not there comes back as a value of kind kJsonAbsent, which the readers below
    // test before anything else.
    const PortJson& at(const char* key) const { return json_member(object, key); }

    bool fail(const PortJson& value, const std::string& text) const { return fail_at(source, &value, text); }

    // The object test: an object whose members are "comment", "about" or one of the keys.
    bool object_of(std::initializer_list<const char*> keys) const {
        if (object.kind != kJsonObject) {
            return fail(object, context + " is an object");
        }
        // An unknown key is a fault, not something to skip: a misspelt "alhpa" would otherwise
        // leave the default in force without a word. A key added to a reader must therefore also
        // be added to the list it passes here.
        for (const PortJsonMember& member : object.members) {
            bool known = member.name == "comment" || member.name == "about";
            for (const char* key : keys) {
                known = known || member.name == key;
            }
            if (!known) {
                return fail(member.value, context + " has no field " + member.name);
            }
        }
        return true;
    }

    // Both bounds are inclusive, and an absent key succeeds with `out` unchanged. The default
    // itself is never checked against the range.
    bool number(const char* key, double low, double high, double& out) const {
        const PortJson& value = at(key);
        if (value.kind == kJsonAbsent) {
            return true;
        }
        // The range test is written as a negated "inside", so a NaN, which fails every comparison,
        // is refused too.
        if (value.kind != kJsonNumber || !(value.number >= low && value.number <= high)) {
            return fail(value,
                        context + "." + key + " takes a number from " + g_text(low) + " to " + g_text(high));
        }
        out = value.number;
        return true;
    }

    // A number stored as a whole number, its fraction dropped.
    bool whole(const char* key, double low, double high, int32_t& out) const {
        // Starting from the current value makes an absent key convert back to itself, even outside
        // the range: a player of -1 stays -1 although the file may give only 0 to 31. The range is
        // tested before the fraction is dropped, so for bands from 1 to 32, 31.9 becomes 31 but
        // 32.5 and 0.9 are refused.
        double number = out;
        if (!this->number(key, low, high, number)) {
            return false;
        }
        out = static_cast<int32_t>(number);
        return true;
    }

    // Only a JSON boolean is taken; 1 or "true" in quotes fails.
    bool boolean(const char* key, bool& out) const {
        const PortJson& value = at(key);
        if (value.kind == kJsonAbsent) {
            return true;
        }
        if (value.kind != kJsonBool) {
            return fail(value, context + "." + key + " is true or false");
        }
        out = value.flag;
        return true;
    }

    // The leading # is optional and the digits may be of either case: "#FFB347" and "ffb347" both
    // give 0xFFB347. `given` is set on a successful read and otherwise left alone, so two calls
    // for two spellings of a key can share one flag.
    bool colour(const char* key, uint32_t& out, bool* given = nullptr) const {
        const PortJson& value = at(key);
        if (value.kind == kJsonAbsent) {
            return true;
        }
        // A value that is not a string becomes an empty view, which then fails the length test
        // below.
        std::string_view text = value.kind == kJsonString ? std::string_view(value.text) : std::string_view();
        if (!text.empty() && text.front() == '#') {
            text.remove_prefix(1);
        }
        uint32_t   read   = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), read, 16);
        // from_chars stops quietly at the first character it cannot use, so the end pointer must
        // be checked as well: "12345g" has six characters but parses only five.
        bool digits = text.size() == 6 && result.ptr == text.data() + text.size() && result.ec == std::errc();
        for (const char c : text) {
            digits = digits && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        }
        if (value.kind != kJsonString || !digits) {
            return fail(value, context + "." + key + " is a colour, \"#rrggbb\"");
        }
        out = read;
        if (given != nullptr) {
            *given = true;
        }
        return true;
    }

    // The position in `choices` is the number stored, so each list must keep the order of its
    // enum: "sharp" is third among the curves and gives 2, kMarkCurveSharp. `written` is only the
    // wording for the message and may use another order.
    bool choice(const char* key, std::initializer_list<const char*> choices, const char* written,
                int32_t& out) const {
        const PortJson& value = at(key);
        if (value.kind == kJsonAbsent) {
            return true;
        }
        if (value.kind == kJsonString) {
            int32_t index = 0;
            for (const char* name : choices) {
                if (same_ignoring_case(value.text, name)) {
                    out = index;
                    return true;
                }
                ++index;
            }
        }
        return fail(value, context + "." + key + " is " + written);
    }

    bool layer(int32_t& out) const {
        return choice("layer", {"ground", "over"}, "\"ground\" or \"over\"", out);
    }

    // The layer of a part that stands up from the edge: tested, never stored, and only "over" is taken.
    bool standing_layer() const {
        // Starts at "over" so that a part without a "layer" key passes the test below.
        int32_t layer_read = kMarkLayerOver;
        if (!layer(layer_read)) {
            return false;
        }
        if (layer_read != kMarkLayerOver) {
            return fail(at("layer"),
                        context +
                            " stands up from the edge, which the ground cannot be painted with, so "
                            "its layer is \"over\"");
        }
        return true;
    }

    // Extends the context by the key, so a fault inside reads like "marks.<name>.field.alpha".
    Reader sub(const char* key) const { return Reader{source, at(key), context + "." + key}; }
};

// The part is switched on by its object being there, so an empty {} turns it on with the defaults.
// After a fault the struct may be half filled; read_marks then drops the whole mark.
bool read_field(const Reader& r, PortMarkField& field) {
    field.on = true;
    return r.object_of({"layer", "height", "bands", "alpha", "fade", "add", "lean", "edge_on"}) &&
           r.standing_layer() && r.number("height", 0, 4096, field.height) &&
           r.whole("bands", 1, 32, field.bands) && r.number("alpha", 0, 1, field.alpha) &&
           r.number("fade", 0, 1, field.fade) && r.boolean("add", field.add) &&
           r.number("lean", 0, 4, field.lean) && r.number("edge_on", 0, 4, field.edge_on);
}

// The shape is tested but not stored, since cells.sides keeps its default of 6.
bool read_cells(const Reader& r, PortMarkCells& cells) {
    cells.on = true;
    if (!r.object_of({"layer", "shape", "spacing", "stagger", "radius", "squash", "width", "alpha", "least",
                      "base", "swing", "rate", "along", "row", "warm", "rows"}) ||
        !r.standing_layer()) {
        return false;
    }
    const PortJson& shape = r.at("shape");
    // Unlike the choice() keys, this compares exactly: "Hex" is refused.
    if (shape.kind != kJsonAbsent && (shape.kind != kJsonString || shape.text != "hex")) {
        return r.fail(shape, r.context + ".shape is \"hex\", the only cell this build draws");
    }
    if (!(r.number("spacing", 1, 4096, cells.spacing) && r.number("stagger", 0, 1, cells.stagger) &&
          r.number("radius", 0, 256, cells.radius) && r.number("squash", 0, 4, cells.squash) &&
          r.number("width", 0, 64, cells.width) && r.number("alpha", 0, 1, cells.alpha) &&
          r.number("least", 0, 1, cells.least) && r.number("base", 0, 1, cells.base) &&
          r.number("swing", 0, 1, cells.swing) && r.number("rate", 0, 64, cells.rate) &&
          r.number("along", 0, 64, cells.along) && r.number("row", 0, 64, cells.row) &&
          r.number("warm", 0, 1, cells.warm))) {
        return false;
    }
    const PortJson& rows = r.at("rows");
    if (rows.kind == kJsonAbsent) {
        return true;
    }
    if (rows.kind != kJsonArray || rows.elements.empty() || rows.elements.size() > 8) {
        return r.fail(rows, r.context + ".rows is a list of 1 to 8 heights");
    }
    // The given heights replace the default pair instead of joining it: [0.5] leaves one row, not
    // three. With the key absent this is not reached and 0.3 and 0.72 stay.
    cells.rows.clear();
    for (const PortJson& height : rows.elements) {
        if (height.kind != kJsonNumber || !(height.number >= 0 && height.number <= 4)) {
            return r.fail(height, r.context + ".rows takes a number from 0 to 4");
        }
        cells.rows.push_back(height.number);
    }
    return true;
}

// The foot takes no "layer" key; giving one fails as an unknown field.
bool read_foot(const Reader& r, PortMarkFoot& foot) {
    foot.on = true;
    return r.object_of({"glow", "alpha"}) && r.number("glow", 1, 64, foot.glow) &&
           r.number("alpha", 0, 1, foot.alpha);
}

// A life of 0 is within range here, whereas the ripple's starts at 0.01.
bool read_tear(const Reader& r, PortMarkTear& tear) {
    tear.on = true;
    return r.object_of({"layer", "life", "width", "grow", "height", "alpha", "lean"}) && r.standing_layer() &&
           r.number("life", 0, 60, tear.life) && r.number("width", 0, 4096, tear.width) &&
           r.number("grow", 0, 4096, tear.grow) && r.number("height", 0, 16, tear.height) &&
           r.number("alpha", 0, 1, tear.alpha) && r.number("lean", 0, 4, tear.lean);
}

// There is no `on` to set: the object only adjusts the numbers. The crossing effect is chosen by
// the mark's own "crossing" key, so a ripple object alone leaves it at none.
bool read_ripple(const Reader& r, PortMarkRipple& ripple) {
    return r.object_of({"speed", "width", "life", "flash", "flash_life", "side"}) &&
           r.number("speed", 0, 16384, ripple.speed) && r.number("width", 1, 4096, ripple.width) &&
           r.number("life", 0.01, 60, ripple.life) && r.number("flash", 1, 4096, ripple.flash) &&
           r.number("flash_life", 0.01, 60, ripple.flash_life) && r.number("side", 0, 1, ripple.side);
}

// "ground" is accepted and stored here, unlike in the standing parts. Each colour may be spelt two
// ways; both are checked, and with both present the "colour" form wins because it is read last.
bool read_outside(const Reader& r, PortMarkOutside& outside) {
    return r.object_of({"layer", "style", "band", "radius", "alpha", "base", "swing", "beat", "past", "color",
                        "colour", "far_color", "far_colour"}) &&
           r.layer(outside.layer) &&
           r.choice("style", {"none", "tint", "ring", "tether"}, "\"tint\", \"ring\", \"tether\" or \"none\"",
                    outside.style) &&
           r.number("band", 0, 1048576, outside.band) && r.number("radius", 1, 4096, outside.radius) &&
           r.number("alpha", 0, 1, outside.alpha) && r.number("base", 0, 1, outside.base) &&
           r.number("swing", 0, 1, outside.swing) && r.number("beat", 0, 64, outside.beat) &&
           r.number("past", 0, 64, outside.past) && r.colour("color", outside.colour) &&
           r.colour("colour", outside.colour) && r.colour("far_color", outside.far_colour) &&
           r.colour("far_colour", outside.far_colour);
}

bool read_minimap(const Reader& r, PortMarkMinimap& minimap) {
    // Must come before the read of "on", so that the object enables the square by default and
    // "on": false can still turn it off.
    minimap.on = true;
    return r.object_of({"on", "fill", "edge", "width", "dash", "player", "color", "colour"}) &&
           r.boolean("on", minimap.on) && r.number("fill", 0, 1, minimap.fill) &&
           r.number("edge", 0, 1, minimap.edge) && r.number("width", 0, 64, minimap.width) &&
           r.number("dash", 0, 4096, minimap.dash) && r.whole("player", 0, 31, minimap.player) &&
           r.colour("color", minimap.colour, &minimap.colour_given) &&
           r.colour("colour", minimap.colour, &minimap.colour_given);
}

// Builds the text afresh from the map, whose keys are unique and sorted, so a mark that was read
// twice is still listed once.
void rebuild_names(PortMarks& marks) {
    marks.names.clear();
    for (const auto& [name, mark] : marks.by_name) {
        if (!marks.names.empty()) {
            marks.names += ", ";
        }
        marks.names += name;
    }
}

}  // namespace

// Keys that are absent keep what `mark` already holds, so the caller's starting value supplies the
// defaults. On failure `mark` may be partly changed.
bool read_mark(const std::string& source, const PortJson& object, const std::string& context,
               PortMark& mark) {
    const Reader r{source, object, context};
    if (!r.object_of({"warn", "fill", "edge", "edge_width", "dash", "soft", "pulse", "pulse_depth", "curve",
                      "crossing", "field", "cells", "foot", "tear", "ripple", "outside", "minimap"}) ||
        !r.colour("warn", mark.warn) || !r.number("fill", 0, 1, mark.fill) ||
        !r.number("edge", 0, 1, mark.edge) || !r.number("edge_width", 0, 1024, mark.edge_width) ||
        !r.number("dash", 0, 4096, mark.dash) || !r.number("soft", 0, 4, mark.soft) ||
        !r.number("pulse", 0, 60, mark.pulse) || !r.number("pulse_depth", 0, 1, mark.pulse_depth) ||
        !r.choice("curve", {"smooth", "even", "sharp"}, "\"smooth\", \"even\" or \"sharp\"", mark.curve) ||
        !r.choice("crossing", {"none", "ripple", "flash", "stamp", "arc"},
                  "\"ripple\", \"flash\", \"stamp\", \"arc\" or \"none\"", mark.crossing)) {
        return false;
    }
    // The nested readers may run only for keys that exist: object_of would reject an absent value
    // as not being an object, and most of them switch their part on.
    const auto present = [&](const char* key) { return r.at(key).kind != kJsonAbsent; };
    return (!present("field") || read_field(r.sub("field"), mark.field)) &&
           (!present("cells") || read_cells(r.sub("cells"), mark.cells)) &&
           (!present("foot") || read_foot(r.sub("foot"), mark.foot)) &&
           (!present("tear") || read_tear(r.sub("tear"), mark.tear)) &&
           (!present("ripple") || read_ripple(r.sub("ripple"), mark.ripple)) &&
           (!present("outside") || read_outside(r.sub("outside"), mark.outside)) &&
           (!present("minimap") || read_minimap(r.sub("minimap"), mark.minimap));
}

bool read_marks(const PortJson& marks, const std::string& source) {
    if (marks.kind == kJsonAbsent) {
        return true;
    }
    if (marks.kind != kJsonObject) {
        mod_tables().error = "types.json: types.json's marks is an object, a look to a name";
        return false;
    }
    PortMarks& store = mod_tables().marks;
    for (const PortJsonMember& member : marks.members) {
        // Only "comment" is passed over at this level; "about" would be read as a mark of that
        // name.
        if (member.name == "comment") {
            continue;
        }
        // A fresh mark for each member, so nothing carries over from the one before or from an
        // earlier mark of the same name.
        PortMark mark;
        if (!read_mark(source, member.value, "marks." + member.name, mark)) {
            // The marks stored before the fault remain, so the joined names are brought into step
            // with them before leaving.
            rebuild_names(store);
            return false;
        }
        // Stored only once fully read. A name that is already there is replaced whole, so the last
        // one read wins.
        store.by_name[member.name] = mark;
    }
    rebuild_names(store);
    return true;
}

// The match is exact, case included. The pointer leads into the map: adding other marks leaves it
// valid, reading the same name again changes the mark behind it, and it dangles once that entry is
// removed.
const PortMark* find_mark(const std::string& name) {
    const auto& by_name = mod_tables().marks.by_name;
    const auto  found   = by_name.find(name);
    return found == by_name.end() ? nullptr : &found->second;
}

// A reference to the store's own string, whose text changes whenever the names are rebuilt; copy
// it to keep it.
const std::string& mark_names_text() {
    return mod_tables().marks.names;
}
