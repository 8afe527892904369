/*
 * Reads a mod's readout.json into a PortReadout, and supplies the looks and texts that go with
 * status effects. read_readout_json resets the result to its defaults and fails only when the text
 * does not parse or holds no "readout" object; after that a bad value costs at most a message and
 * the setting, rank or effect it belongs to. Small typed readers, one per kind of value, write
 * into the result and report through Reader, which adds the line number. Ranks and added lines
 * must be read before the effects that refer to them. The second half is a fixed table of status
 * kinds and the filling of {field} templates, and the keys already warned about are remembered
 * across calls.
 */
#include "port/data/port_readout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_translation.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// The lines of the text being read, found once: a file of many bad keys must not count lines from the start
// for every message.
class LineIndex {
public:
    explicit LineIndex(std::string_view text) {
        // The offsets given to line() count from after a byte order mark, so the mark is cut off
        // before any break is noted. The casts matter where char is signed: 0xEF would otherwise
        // compare as a negative number.
        if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
            static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
            text.remove_prefix(3);
        }
        size_ = text.size();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                // Positions are added in rising order, which the binary search in line() relies
                // on.
                breaks_.push_back(i);
            } else if (text[i] == '\0' && first_nul_ == std::string_view::npos) {
                first_nul_ = i;
            }
        }
    }
    // The 1-based line of the byte at `offset`, 0 when none can be told (as count_lines answers).
    int line(int offset) const {
        // An offset equal to the size is accepted, as it marks the end of the text. An offset past
        // the first NUL gets no line; without a NUL, first_nul_ is the largest size_t and this
        // part of the test cannot hold.
        if (offset < 0 || size_t(offset) > size_ || (first_nul_ < size_t(offset))) {
            return 0;
        }
        return 1 + int(std::lower_bound(breaks_.begin(), breaks_.end(), size_t(offset)) - breaks_.begin());
    }

private:
    std::vector<size_t> breaks_;
    size_t              size_      = 0;
    size_t              first_nul_ = std::string_view::npos;
};

// The state of one read: where messages go and how lines are told.
struct Reader {
    // Both pointers may be null: without `lines` a message carries no line number, and without
    // `messages` it goes to the log alone. They are borrowed, so what they point to must outlive
    // the Reader.
    const LineIndex*          lines    = nullptr;
    std::vector<std::string>* messages = nullptr;

    void report(const PortJson& value, const std::string& message) const {
        // A message about the object itself (" has no field …") follows the word readout without a dot.
        std::string text = message.starts_with(' ') ? "readout" + message : "readout." + message;
        const int   line = lines != nullptr ? lines->line(value.offset) : 0;
        if (line > 0) {
            text += " (line " + std::to_string(line) + ")";
        }
        if (messages != nullptr) {
            messages->push_back(text);
        }
        log_printf(kModsLog, "readout: %s", text.c_str());
    }
};

// With an empty path the key stands alone, so top-level keys get no leading dot: "" and "in_huds"
// give "in_huds", "parts.wire" and "tint" give "parts.wire.tint".
std::string key_path(std::string_view path, std::string_view key) {
    std::string out(path);
    if (!out.empty()) {
        out += '.';
    }
    out += key;
    return out;
}

// A bound as "%g" writes it, but the same under every locale: messages are read by mods' authors anywhere.
std::string number_text(double value) {
    char       buffer[32];
    // Without a precision to_chars writes the shortest text that reads back as the same number, so
    // 0.05 stays "0.05". It adds no terminator, hence the string is built up to res.ptr.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, res.ptr);
}

std::string joined(const char* const* names, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += names[i];
    }
    return out;
}

// An unknown key is reported and otherwise passed over, so it never stops the read; "comment" is
// accepted in every object checked here. The list must name each key its caller reads, or a
// working key would be reported as unknown. With an empty path the message begins with a blank,
// which Reader::report looks for.
void check_fields(const Reader& r, const PortJson& object, std::initializer_list<std::string_view> known,
                  std::string_view path) {
    for (const PortJsonMember& m : object.members) {
        if (m.name == "comment" || std::find(known.begin(), known.end(), m.name) != known.end()) {
            continue;
        }
        r.report(m.value, std::string(path) + " has no field " + m.name);
    }
}

// True only when `out` was written. An absent key is silent and a wrong one is reported, and in
// both cases `out` keeps its value. The number stored is the position in `names`, so the order of
// a list passed here is part of its meaning.
bool read_choice(const Reader& r, const PortJson& object, std::string_view key, const char* const* names,
                 size_t count, int32_t& out, std::string_view path) {
    const PortJson& v = json_member(object, key);
    if (v.kind == kJsonAbsent) {
        return false;
    }
    if (v.kind == kJsonString) {
        for (size_t i = 0; i < count; ++i) {
            if (v.text == names[i]) {
                out = int32_t(i);
                return true;
            }
        }
    }
    r.report(v, key_path(path, key) + " is one of " + joined(names, count));
    return false;
}

void read_bool(const Reader& r, const PortJson& object, std::string_view key, bool& out,
               std::string_view path) {
    const PortJson& v = json_member(object, key);
    if (v.kind == kJsonBool) {
        out = v.flag;
    } else if (v.kind != kJsonAbsent) {
        r.report(v, key_path(path, key) + " takes true or false");
    }
}

void read_number(const Reader& r, const PortJson& object, std::string_view key, double low, double high,
                 double& out, std::string_view path) {
    const PortJson& v = json_member(object, key);
    // Both bounds are allowed. A number outside them is not clamped but refused, so the old value
    // stays: with bounds 0.5 and 30, a 40 is reported and the default is kept.
    if (v.kind == kJsonNumber && v.number >= low && v.number <= high) {
        out = v.number;
    } else if (v.kind != kJsonAbsent) {
        r.report(
            v, key_path(path, key) + " takes a number from " + number_text(low) + " to " + number_text(high));
    }
}

void read_text(const Reader& r, const PortJson& object, std::string_view key, std::string& out,
               std::string_view path) {
    const PortJson& v = json_member(object, key);
    if (v.kind == kJsonString) {
        out = v.text;
    } else if (v.kind != kJsonAbsent) {
        r.report(v, key_path(path, key) + " takes a line of text");
    }
}

// A colour written "#rrggbb": "#" and exactly six hex digits, nothing else (no sign, blank or "0x").
bool parse_hex_colour(std::string_view text, uint32_t& rgb) {
    // The length is tested first, so text[0] is not read from an empty text.
    if (text.size() != 7 || text[0] != '#') {
        return false;
    }
    uint32_t value = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        int        d = c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) {
            return false;
        }
        // Each digit shifts the earlier ones up by four bits: "#ff8000" runs through 15, 255,
        // 4088, 65408 and 1046528 to 16744448, which is 0xFF8000. Six digits fill 24 bits, so the
        // value cannot overflow. `rgb` is set only after the last digit has passed.
        value = value * 16 + uint32_t(d);
    }
    rgb = value;
    return true;
}

// Takes "#rrggbb" or one of the given names. `names` and `kinds` run in parallel and must both
// hold `count` entries: names[i] stores kinds[i], so a message can list the names in another order
// than their numbers. On a bad value `out` is left as it was.
void read_colour(const Reader& r, const PortJson& object, std::string_view key, const char* const* names,
                 const int32_t* kinds, size_t count, PortReadoutColour& out, std::string_view path) {
    const PortJson& v = json_member(object, key);
    if (v.kind == kJsonAbsent) {
        return;
    }
    if (v.kind == kJsonString) {
        uint32_t rgb = 0;
        if (parse_hex_colour(v.text, rgb)) {
            // Kind 3 means that the colour is in `rgb`; the named kinds leave `rgb` untouched.
            out.kind = 3;
            out.rgb  = rgb;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            if (v.text == names[i]) {
                out.kind = kinds[i];
                return;
            }
        }
    }
    r.report(v, key_path(path, key) + " is #rrggbb or one of " + joined(names, count));
}

// Takes the count from the array's type, so the two cannot disagree. The callers pass temporary
// arrays, which is enough because read_choice keeps an index and no pointer.
template <size_t N>
bool choice(const Reader& r, const PortJson& o, std::string_view key, const std::array<const char*, N>& names,
            int32_t& out, std::string_view path) {
    return read_choice(r, o, key, names.data(), N, out, path);
}

// A rank is written either as a name with its colour, or as a name with an object of colour and
// shown name. A faulty rank is reported and left out while the others are still read; the ranks
// kept stay in the order of the file.
void read_ranks(const Reader& r, const PortJson& ranks, PortReadout& out) {
    if (ranks.kind != kJsonObject) {
        r.report(ranks, "ranks is an object: a rank's name to its colour");
        return;
    }
    for (const PortJsonMember& m : ranks.members) {
        PortReadoutRank rank;
        // The key is both the id and the first choice of shown name. An object's "name" changes
        // only the latter, so a "rank >= ..." test in fx goes on using the key.
        rank.id   = m.name;
        rank.name = m.name;
        std::string colour;
        if (m.value.kind == kJsonString) {
            colour = m.value.text;
        } else if (m.value.kind == kJsonObject) {
            check_fields(r, m.value, {"colour", "name"}, "ranks." + m.name);
            colour               = json_string_or(json_member(m.value, "colour"), "");
            const PortJson& name = json_member(m.value, "name");
            if (name.kind == kJsonString) {
                rank.name = name.text;
            }
        }
        // A value that is neither text nor object also ends up here, since `colour` is then still
        // empty and cannot parse. One message thus covers every wrong form.
        if (!parse_hex_colour(colour, rank.rgb)) {
            r.report(m.value, "ranks." + m.name + " takes a colour, #rrggbb, or {colour, name}");
            continue;
        }
        // Each drawn part walks the ranks every frame: a bounded list keeps that cheap.
        if (out.ranks.size() >= kReadoutMaxRanks) {
            // The limit is spelled out in the message, so a change to kReadoutMaxRanks needs a
            // change here too.
            r.report(m.value, "ranks holds at most 256 ranks");
            continue;
        }
        out.ranks.push_back(std::move(rank));
    }
}

void read_status_look(const Reader& r, const PortJson& look, PortReadout& out) {
    if (look.kind != kJsonObject) {
        r.report(look, "status_look is an object");
        return;
    }
    constexpr std::string_view path = "status_look";
    check_fields(r, look, {"icon", "line3", "wire_mark", "group_mark"}, path);
    // For these four settings the position in the list is the stored number: "framed" is 0 and
    // "none" is 3. A new word belongs at the end, or the numbers of the existing ones shift.
    choice(r, look, "icon", std::array{"framed", "glyph", "game", "none"}, out.look_icon, path);
    choice(r, look, "line3", std::array{"in turn", "a row"}, out.look_line3, path);
    choice(r, look, "wire_mark", std::array{"corner", "tint", "pattern", "none"}, out.look_wire_mark, path);
    choice(r, look, "group_mark", std::array{"glyphs", "dots", "edge", "none"}, out.look_group_mark, path);
}

// A list of texts: an array replaces the list, and the first element that is no text empties it again.
void read_text_list(const Reader& r, const PortJson& v, std::vector<std::string>& out,
                    const std::string& bad_element, const std::string& bad_value, bool one_text) {
    if (v.kind == kJsonAbsent) {
        return;
    }
    if (v.kind == kJsonArray) {
        out.clear();
        for (const PortJson& e : v.elements) {
            if (e.kind != kJsonString) {
                r.report(e, bad_element);
                // The elements before the bad one are dropped too, and the former list does not
                // come back: ["a", 5, "b"] leaves an empty list, not ["a"].
                out.clear();
                return;
            }
            out.push_back(e.text);
        }
    } else if (one_text && v.kind == kJsonString) {
        // Where the caller allows it, a single text becomes a list of one; of the two lists read
        // here, only the slots' tooltip does.
        out = {v.text};
    } else {
        r.report(v, bad_value);
    }
}

void read_parts(const Reader& r, const PortJson& parts, PortReadout& out) {
    // Also covers an absent "parts", which read_readout_json hands over without a test of its own;
    // every part then keeps its default.
    if (parts.kind != kJsonObject) {
        return;
    }
    check_fields(r, parts, {"wire", "name", "status", "kills", "slots", "life", "energy"}, "parts");
    // Gives null for a part that is absent or no object, so its block below is skipped and its
    // defaults stay. The pointer leads into the parsed tree and is good only while that tree
    // lives.
    const auto part = [&](std::string_view name) -> const PortJson* {
        const PortJson& v = json_member(parts, name);
        return v.kind == kJsonObject ? &v : nullptr;
    };
    static constexpr const char* kRankClassicTeam[]      = {"rank", "classic", "team"};
    // The kinds match the names above by position. Across this file 0 is classic, 1 rank, 2 team
    // and 3 a written-out #rrggbb; the life part adds 4 for life and 5 for damage.
    static constexpr int32_t     kRankClassicTeamKinds[] = {1, 0, 2};
    if (const PortJson* p = part("wire")) {
        constexpr std::string_view path = "parts.wire";
        check_fields(r, *p, {"tint", "states", "frame", "frame_colour", "art"}, path);
        choice(r, *p, "tint", std::array{"life", "rank", "team", "none"}, out.wire_tint, path);
        choice(r, *p, "frame", std::array{"none", "rank", "corners"}, out.wire_frame, path);
        read_colour(r, *p, "frame_colour", kRankClassicTeam, kRankClassicTeamKinds, 3, out.wire_frame_colour,
                    path);
        const PortJson& states = json_member(*p, "states");
        if (states.kind != kJsonAbsent) {
            // The size is tested before the elements are touched, so a shorter list never reaches
            // elements[1].
            const bool two = states.kind == kJsonArray && states.elements.size() == 2 &&
                             states.elements[0].kind == kJsonNumber && states.elements[1].kind == kJsonNumber;
            const double high = two ? states.elements[0].number : 0,
                         low  = two ? states.elements[1].number : 0;
            // Equal percentages are refused, as are values outside 0 to 100. Fractions are cut off
            // when stored: [66.9, 33.2] becomes 66 and 33.
            if (two && high > low && high <= 100 && low >= 0) {
                out.wire_state_high = int32_t(high);
                out.wire_state_low  = int32_t(low);
            } else {
                r.report(states, "parts.wire.states takes two percentages, the higher first");
            }
        }
        int32_t art = 0;
        // The setting is a flag in PortReadout, so the choice goes through a local number and is
        // copied only if a valid word was given.
        if (choice(r, *p, "art", std::array{"unit", "mod"}, art, path)) {
            out.wire_art_mod = art == 1;
        }
    }
    if (const PortJson* p = part("name")) {
        constexpr std::string_view path = "parts.name";
        check_fields(r, *p, {"text", "colour", "align"}, path);
        read_text(r, *p, "text", out.name_text, path);
        // The two temporary arrays live until the end of the whole call statement, so the pointers
        // stay good while read_colour runs. The 3 must match the length of both.
        read_colour(r, *p, "colour", std::array{"classic", "rank", "team"}.data(), std::array{0, 1, 2}.data(),
                    3, out.name_colour, path);
        choice(r, *p, "align", std::array{"centre", "left"}, out.name_align, path);
    }
    if (const PortJson* p = part("status")) {
        constexpr std::string_view path = "parts.status";
        check_fields(r, *p, {"lines", "rotate", "rank_pips"}, path);
        choice(r, *p, "lines", std::array{"classic", "classic then mod", "mod"}, out.status_lines, path);
        read_number(r, *p, "rotate", 0.5, 30, out.status_rotate, path);
        read_bool(r, *p, "rank_pips", out.status_rank_pips, path);
    }
    if (const PortJson* p = part("kills")) {
        constexpr std::string_view path = "parts.kills";
        check_fields(r, *p, {"show", "text"}, path);
        choice(r, *p, "show", std::array{"auto", "always", "never"}, out.kills_show, path);
        read_text(r, *p, "text", out.kills_text, path);
    }
    if (const PortJson* p = part("slots")) {
        constexpr std::string_view path = "parts.slots";
        check_fields(r, *p, {"order", "level", "delta", "tooltip"}, path);
        read_text(r, *p, "level", out.slots_level, path);
        choice(r, *p, "delta", std::array{"off", "on the icon", "in the tooltip"}, out.slots_delta, path);
        read_text_list(r, json_member(*p, "order"), out.slots_order,
                       "parts.slots.order names its icons, each as a line of text",
                       "parts.slots.order is a list of names", false);
        // Unlike "order", the tooltip may be one plain text, hence the true at the end.
        read_text_list(r, json_member(*p, "tooltip"), out.slots_tooltip,
                       "parts.slots.tooltip is a line of text for each line",
                       "parts.slots.tooltip is a line of text, or a list of them", true);
    }
    if (const PortJson* p = part("life")) {
        constexpr std::string_view path = "parts.life";
        check_fields(r, *p, {"text", "colour"}, path);
        read_text(r, *p, "text", out.life_text, path);
        read_colour(r, *p, "colour", std::array{"damage", "life", "classic"}.data(),
                    std::array{5, 4, 0}.data(), 3, out.life_colour, path);
    }
    if (const PortJson* p = part("energy")) {
        constexpr std::string_view path = "parts.energy";
        check_fields(r, *p, {"text", "show"}, path);
        read_text(r, *p, "text", out.energy_text, path);
        choice(r, *p, "show", std::array{"classic", "every caster", "never"}, out.energy_show, path);
    }
}

void read_add(const Reader& r, const PortJson& add, PortReadout& out) {
    check_fields(r, add, {"lines"}, "add");
    const PortJson& lines = json_member(add, "lines");
    if (lines.kind == kJsonAbsent) {
        return;
    }
    if (lines.kind != kJsonObject) {
        r.report(lines, "add.lines is an object");
        return;
    }
    constexpr std::string_view path = "add.lines";
    check_fields(r, lines, {"each", "each_short", "bar", "in_huds"}, path);
    // An object is enough to switch the added lines on, even an empty one. This also decides where
    // an effect on "lines" is drawn, which is why "add" is read before "fx".
    out.add_lines = true;
    read_text(r, lines, "each", out.each, path);
    read_text(r, lines, "each_short", out.each_short, path);
    read_bool(r, lines, "bar", out.bar, path);
    // Starts at 1, so a missing or wrong "in_huds" means "a line each"; only "in turn" sets
    // lines_each to false.
    int32_t each = 1;
    choice(r, lines, "in_huds", std::array{"in turn", "a line each"}, each, path);
    out.lines_each = each == 1;
}

// A number read as scanf's "%lf" would, but finite and by the C locale alone: "nan", "inf" and hex are no
// test value. Blanks before it are passed over; text after it is ignored.
bool parse_value(std::string_view text, double& value) {
    size_t at = 0;
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    if (at < text.size() && text[at] == '+') {
        ++at;  // scanf takes a plus sign; from_chars does not
        // With the plus sign passed over, from_chars would take the minus of "+-1" as its own, so
        // the pair is refused here.
        if (at < text.size() && text[at] == '-') {
            return false;
        }
    }
    double     v = 0;
    // Reading stops at the first character that does not fit: "0.5 s" gives 0.5, and "0x10" gives
    // 0, which the callers refuse because they ask for more than 0. Text without a number and a
    // number too large for a double come back with an error code, while "inf" and "nan" do parse
    // and are caught by isfinite.
    const auto res =
        std::from_chars(text.data() + at, text.data() + text.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

// "<word> <op> <rest>" with blanks around the operator optional: the rest after the operator, or false.
bool match_test(std::string_view text, std::string_view word, std::string_view op, std::string_view& rest) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;  // a blank before the word, as a leading blank in the pattern takes
    }
    if (text.substr(at, word.size()) != word) {
        return false;
    }
    // Advances only after the word has matched, so `at` never passes the end of the text and the
    // next substr cannot throw.
    at += word.size();
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    if (text.substr(at, op.size()) != op) {
        return false;
    }
    rest = text.substr(at + op.size());
    return true;
}

// Fills `fx` from one entry; false means the effect is to be dropped. Without a known "do" and
// "part", and a valid "on" or "while", there is nothing to draw, so a fault there ends the read.
// Faults in the remaining settings are reported and the effect is kept. `readout` must already
// hold its ranks and add_lines, since the part and the rank test are checked against them.
bool read_fx(const Reader& r, const PortJson& entry, const PortReadout& readout, PortReadoutFx& fx) {
    check_fields(r, entry,
                 {"on", "while", "if", "part", "do", "colour", "text", "time", "hold", "rate", "every",
                  "size", "light", "glint", "glow", "from"},
                 "fx");
    // 2.
    const PortJson& doing = json_member(entry, "do");
    int32_t         style = -1;
    for (size_t i = 0; doing.kind == kJsonString && i < kReadoutFxNames.size(); ++i) {
        if (doing.text == kReadoutFxNames[i]) {
            style = int32_t(i);
        }
    }
    if (style < 0) {
        // The message points at the wrong value where there is one, and at the whole entry where
        // "do" is absent.
        r.report(doing.kind != kJsonAbsent ? doing : entry,
                 "fx.do is one of " + joined(kReadoutFxNames.data(), kReadoutFxNames.size()));
        return false;
    }
    // The style is a position in kReadoutFxNames, and the tests for styles 5 and 2 further down
    // depend on that order.
    fx.style = style;
    // 3.
    const PortJson& part_value = json_member(entry, "part");
    std::string     part       = part_value.kind == kJsonString ? part_value.text : std::string();
    if (part.starts_with("slots.")) {
        // "slots." is six characters long, so "slots.armor" leaves "armor" as the stat and the
        // part becomes plain "slots". The stat's name is stored as written, without a check.
        fx.slot_stat = part.substr(6);
        part         = "slots";
    }
    const int32_t index = readout_part_index(part, readout.add_lines);
    if (index < 0) {
        r.report(part_value.kind != kJsonAbsent ? part_value : entry,
                 "fx.part is wire, name, status, kills, lines, slots, life or energy, or slots.<stat>");
        return false;
    }
    fx.part     = index;
    // The index for "lines" can equal that of a part called by its own name, so this flag keeps
    // what the entry asked for.
    fx.on_lines = part == "lines";
    // 4.
    static constexpr std::array<const char*, 6> kEvents = {"selected",     "damaged",      "healed",
                                                           "status_added", "stat_changed", "kill"};
    const auto                                  set_on  = [&](const PortJson& v) {
        for (size_t i = 0; v.kind == kJsonString && i < kEvents.size(); ++i) {
            if (v.text == kEvents[i]) {
                // The events are flags, so naming one twice in a list changes nothing.
                fx.on[i] = true;
                return true;
            }
        }
        r.report(v, "fx.on is one of " + joined(kEvents.data(), kEvents.size()) + ", or a list of them");
        return false;
    };
    const PortJson& on = json_member(entry, "on");
    // One unknown event in the list drops the whole effect. An empty list sets no flag and counts
    // as having no "on", so a "while" is then still allowed.
    if (on.kind == kJsonArray) {
        for (const PortJson& e : on.elements) {
            if (!set_on(e)) {
                return false;
            }
        }
    } else if (on.kind != kJsonAbsent && !set_on(on)) {
        return false;
    }
    const bool any_on = std::find(fx.on.begin(), fx.on.end(), true) != fx.on.end();
    // 5.
    const PortJson& test = json_member(entry, "while");
    if (test.kind != kJsonAbsent) {
        if (test.kind != kJsonString) {
            r.report(test, "fx.while is a test, as a line of text");
            return false;
        }
        if (any_on) {
            r.report(test, "fx takes on or while, not both");
            return false;
        }
        std::string_view rest;
        double           v = 0;
        // Life is compared as a share of the whole, so the value must be above 0 and at most 1:
        // "life < 0.35" is taken, while "life < 35" fails the range, matches none of the other
        // patterns and ends in the message of the last branch.
        if (match_test(test.text, "life", "<", rest) && parse_value(rest, v) && v > 0 && v <= 1) {
            fx.while_kind  = 1;
            fx.while_value = v;
        } else if (match_test(test.text, "status.left", "<", rest) && parse_value(rest, v) && v > 0) {
            // Only the lower end is bounded here, as the time left is counted in seconds and has
            // no natural top.
            fx.while_kind  = 3;
            fx.while_value = v;
        } else if (match_test(test.text, "rank", ">=", rest)) {
            size_t at = 0;
            while (at < rest.size() && std::isspace(static_cast<unsigned char>(rest[at]))) {
                ++at;
            }
            size_t end = at;
            // The rank's name ends at the next blank or after 31 characters, and what follows is
            // ignored. An id that contains a blank or is longer than that can therefore not be
            // named in a test.
            while (end < rest.size() && end - at < 31 &&
                   !std::isspace(static_cast<unsigned char>(rest[end]))) {
                ++end;
            }
            const std::string word(rest.substr(at, end - at));
            if (word.empty()) {
                r.report(test,
                         "fx.while is \"life < <part>\", \"rank >= <rank>\" or \"status.left < <seconds>\"");
                return false;
            }
            // Compares with the ids of the ranks that were accepted, so a rank dropped for a bad
            // colour is unknown here as well.
            const bool known = std::any_of(readout.ranks.begin(), readout.ranks.end(),
                                           [&](const PortReadoutRank& k) { return k.id == word; });
            if (!known) {
                r.report(test, "fx.while names the rank " + word + ", which ranks does not");
                return false;
            }
            fx.while_kind = 2;
            fx.while_rank = word;
        } else {
            r.report(test,
                     "fx.while is \"life < <part>\", \"rank >= <rank>\" or \"status.left < <seconds>\"");
            return false;
        }
    }
    // 6.
    if (!any_on && fx.while_kind == 0) {
        r.report(entry, "fx needs on, an event, or while, a test");
        return false;
    }
    // 7.
    constexpr std::string_view path = "fx";
    // From here on nothing drops the effect: a bad value is reported and the setting keeps its
    // default.
    read_colour(r, entry, "colour", std::array{"rank", "classic", "team"}.data(), std::array{1, 0, 2}.data(),
                3, fx.colour, path);
    read_text(r, entry, "if", fx.if_text, path);
    read_text(r, entry, "text", fx.text, path);
    read_number(r, entry, "time", 0.05, 4, fx.time, path);
    read_number(r, entry, "hold", 0, 8, fx.hold, path);
    read_number(r, entry, "rate", 0.1, 8, fx.rate, path);
    read_number(r, entry, "every", 0.5, 20, fx.every, path);
    read_number(r, entry, "size", 0, 16, fx.size, path);
    read_number(r, entry, "light", 0, 1, fx.light, path);
    read_bool(r, entry, "glint", fx.glint, path);
    read_bool(r, entry, "glow", fx.glow, path);
    int32_t from = 0;
    if (choice(r, entry, "from", std::array{"right", "left"}, from, path)) {
        fx.from_right = from == 0;
    }
    // 8.
    if (fx.style == 5 && fx.rate > 3) {
        fx.rate = 3;
    }
    // 9.
    if (fx.style == 2 && fx.part != 5 && fx.part != 6) {
        r.report(entry,
                 std::string("fx.do roll counts a line's figures, so it draws on life or energy, not ") +
                     kReadoutPartNames[size_t(fx.part)]);
    }
    return true;
}

// Full names of the keys already warned about, shared by every call in the process. Nothing guards
// the list, so the functions that use it must not run on two threads at once.
std::vector<std::string> unread_told;

}  // namespace

// Copies the part settings one by one from a fresh PortReadout, so that ranks, effects, added
// lines and the status look survive the call. A part setting added to the struct needs a line
// here, or it keeps its old value through a reset.
void make_default_readout_parts(PortReadout& readout) {
    const PortReadout fresh;
    readout.wire_tint         = fresh.wire_tint;
    readout.wire_state_high   = fresh.wire_state_high;
    readout.wire_state_low    = fresh.wire_state_low;
    readout.wire_frame        = fresh.wire_frame;
    readout.wire_frame_colour = fresh.wire_frame_colour;
    readout.wire_art_mod      = fresh.wire_art_mod;
    readout.name_text         = fresh.name_text;
    readout.name_colour       = fresh.name_colour;
    readout.name_align        = fresh.name_align;
    readout.status_lines      = fresh.status_lines;
    readout.status_rotate     = fresh.status_rotate;
    readout.status_rank_pips  = fresh.status_rank_pips;
    readout.kills_show        = fresh.kills_show;
    readout.kills_text        = fresh.kills_text;
    readout.slots_order       = fresh.slots_order;
    readout.slots_level       = fresh.slots_level;
    readout.slots_delta       = fresh.slots_delta;
    readout.slots_tooltip     = fresh.slots_tooltip;
    readout.life_text         = fresh.life_text;
    readout.life_colour       = fresh.life_colour;
    readout.energy_text       = fresh.energy_text;
    readout.energy_show       = fresh.energy_show;
}

// Brings the readout back to an undefined one with default settings. read_readout_json starts with
// this, so nothing of an earlier read remains, even when the new text turns out to be unreadable.
void make_default_readout(PortReadout& readout) {
    readout.defined = false;
    readout.in_huds = true;
    make_default_readout_parts(readout);
    const PortReadout fresh;
    readout.add_lines       = fresh.add_lines;
    readout.each            = fresh.each;
    readout.each_short      = fresh.each_short;
    readout.bar             = fresh.bar;
    readout.lines_each      = fresh.lines_each;
    readout.look_icon       = fresh.look_icon;
    readout.look_line3      = fresh.look_line3;
    readout.look_wire_mark  = fresh.look_wire_mark;
    readout.look_group_mark = fresh.look_group_mark;
    readout.ranks.clear();
    readout.fx.clear();
}

// Turns a part's name into its number, -1 for an unknown one. "lines" is handled before the table
// because its number depends on the readout: 3 when lines are added, else 2.
int32_t readout_part_index(std::string_view name, bool add_lines) {
    if (name == "lines") {
        return add_lines ? 3 : 2;
    }
    for (size_t i = 0; i < kReadoutPartNames.size(); ++i) {
        if (name == kReadoutPartNames[i]) {
            return int32_t(i);
        }
    }
    return -1;
}

// False leaves `readout` at its defaults with `defined` false and puts the reason in `error`, if
// given. True does not mean that the file was free of faults: those are in `messages`, which is
// added to and not cleared.
bool read_readout_json(std::string_view text, PortReadout& readout, std::vector<std::string>* messages,
                       std::string* error) {
    // 1.
    make_default_readout(readout);
    // 2.
    PortJson    root;
    std::string reason;
    if (!json_parse(text, root, &reason)) {
        if (error != nullptr) {
            *error = "readout.json does not read: " + reason;
        }
        return false;
    }
    // 3.
    const PortJson& object = json_member(root, "readout");
    // An absent member fails this test as well, so a file without "readout" ends here.
    if (object.kind != kJsonObject) {
        if (error != nullptr) {
            *error = "readout.json holds one object, \"readout\"";
        }
        return false;
    }
    // Built from the same text that was parsed, since the offsets in the values refer to it, and
    // only once the parse has succeeded.
    const LineIndex lines(text);
    Reader          r{&lines, messages};
    // 4.
    check_fields(r, object, {"from", "in_huds", "parts", "add", "ranks", "status_look", "fx"}, "");
    // 5.
    const PortJson& from = json_member(object, "from");
    // A wrong template is only reported, and the read goes on from the same defaults.
    if (from.kind != kJsonAbsent && !(from.kind == kJsonString && from.text == "classic")) {
        r.report(from, "from is classic, the only template there is");
    }
    // 6., 7.
    readout.defined = true;
    read_bool(r, object, "in_huds", readout.in_huds, "");
    // 8. Ranks before fx, which test their names; add before fx, whose part "lines" depends on it.
    if (const PortJson& v = json_member(object, "ranks"); v.kind != kJsonAbsent) {
        read_ranks(r, v, readout);
    }
    if (const PortJson& v = json_member(object, "status_look"); v.kind != kJsonAbsent) {
        read_status_look(r, v, readout);
    }
    read_parts(r, json_member(object, "parts"), readout);
    if (const PortJson& v = json_member(object, "add"); v.kind == kJsonObject) {
        read_add(r, v, readout);
    } else if (v.kind != kJsonAbsent) {
        r.report(v, "add is an object");
    }
    // 9.
    const PortJson& fx = json_member(object, "fx");
    if (fx.kind == kJsonArray) {
        for (const PortJson& entry : fx.elements) {
            if (entry.kind != kJsonObject) {
                r.report(entry, "fx holds an object for each effect");
                continue;
            }
            // A new object for each entry, so settings of a rejected effect cannot leak into the
            // next.
            PortReadoutFx one;
            if (!read_fx(r, entry, readout, one)) {
                continue;
            }
            // Each drawn part walks the effects every frame: a bounded list keeps that cheap.
            if (readout.fx.size() >= kReadoutMaxFx) {
                r.report(entry, "fx holds at most 256 effects");
                continue;
            }
            readout.fx.push_back(std::move(one));
        }
    } else if (fx.kind != kJsonAbsent) {
        r.report(fx, "fx is a list of effects");
    }
    return true;
}

// Logs each key that `known` does not hold, once per label and name until readout_reset_unread is
// called. This keeps a value that is read again and again from filling the log with the same line.
void readout_warn_unread(const PortJson& value, const std::vector<std::string_view>& known,
                         std::string_view label) {
    if (value.kind != kJsonObject) {
        return;
    }
    for (const PortJsonMember& m : value.members) {
        if (std::find(known.begin(), known.end(), m.name) != known.end()) {
            continue;
        }
        std::string name = std::string(label) + "." + m.name;
        if (std::find(unread_told.begin(), unread_told.end(), name) != unread_told.end()) {
            continue;
        }
        log_printf(kModsLog, "readout: %s is read by nothing, so it does nothing", name.c_str());
        unread_told.push_back(std::move(name));
    }
}

void readout_reset_unread() {
    unread_told.clear();
}

// A plain text sets only `text` and leaves the other fields as they were. An object replaces text,
// status and colour kind, using empty texts for missing ones. Any other kind of value changes
// nothing.
void read_readout_line(const PortJson& value, PortReadoutLine& line) {
    if (value.kind == kJsonString) {
        line.text = value.text;
        return;
    }
    if (value.kind != kJsonObject) {
        return;
    }
    readout_warn_unread(value, {"text", "colour", "status"}, "readout(unit).lines");
    line.text              = json_string_or(json_member(value, "text"), "");
    line.status            = json_string_or(json_member(value, "status"), "");
    const std::string kind = json_string_or(json_member(value, "colour"), "");
    uint32_t          rgb  = 0;
    if (kind == "rank") {
        line.colour.kind = 1;
    } else if (kind == "team") {
        line.colour.kind = 2;
    } else if (parse_hex_colour(kind, rgb)) {
        line.colour.kind = 3;
        line.colour.rgb  = rgb;
    } else {
        // Unlike read_colour, an unknown or malformed colour brings no message here; the line
        // falls back to the classic colour.
        line.colour.kind = 0;
    }
}

namespace {

struct KindLook {
    const char*          name;
    uint32_t             colour;
    const char*          pattern;
    int32_t              icon;
    std::vector<uint8_t> glyph;
};

// The position in the table is the status kind's number, from 0 for "root" to 13 for "tough";
// kPriorityOrder and the fallback 10, "might", depend on it. The table is built on the first call
// and then shared, so references and name pointers into it stay good.
const std::array<KindLook, kReadoutKinds>& kind_looks() {
    static const std::array<KindLook, kReadoutKinds> looks = {{
        {"root", 0x7FD4FF, "bars", 240, {0x07, 0x02, 0x08, 0x03, 0x06, 0x06, 0x05, 0x09, 0x06, 0x09, 0x09,
                                         0x06, 0x0a, 0x02, 0x08, 0x07, 0x07, 0x08, 0x08, 0x06, 0x0b, 0x05,
                                         0x0e, 0x06, 0x0e, 0x09, 0x0b, 0x0a, 0x07, 0x08, 0x00}},
        {"disarm", 0xC9A2FF, "cross", 369, {0x02, 0x04, 0x0c, 0x0b, 0x05, 0x02, 0x0a, 0x03, 0x0d, 0x06, 0x02,
                                            0x03, 0x0b, 0x05, 0x0d, 0x02, 0x03, 0x03, 0x0d, 0x0d, 0x00}},
        {"dot", 0xFF8A3A, "embers", 265, {0x08, 0x08, 0x02, 0x0b, 0x06, 0x0c, 0x0a, 0x0b, 0x0e,
                                          0x08, 0x0f, 0x05, 0x0e, 0x04, 0x0a, 0x06, 0x06, 0x03,
                                          0x06, 0x06, 0x07, 0x09, 0x08, 0x02, 0x00}},
        {"heal", 0x5FE07A, "pluses", 365, {0x02, 0x08, 0x03, 0x08, 0x0d, 0x02, 0x03, 0x08, 0x0d, 0x08, 0x00}},
        {"armor_down", 0xB6E04A, "cracks", 344, {0x08, 0x08, 0x02, 0x0d, 0x04, 0x0d, 0x09, 0x0b,
                                                 0x0c, 0x08, 0x0f, 0x05, 0x0c, 0x03, 0x09, 0x03,
                                                 0x04, 0x02, 0x03, 0x04, 0x08, 0x02, 0x04, 0x09,
                                                 0x03, 0x07, 0x07, 0x09, 0x09, 0x07, 0x0d, 0x00}},
        {"armor_up", 0xF2C94C, "hex", 292, {0x08, 0x08, 0x02, 0x0d, 0x04, 0x0d, 0x09, 0x0b, 0x0c, 0x08,
                                            0x0f, 0x05, 0x0c, 0x03, 0x09, 0x03, 0x04, 0x02, 0x03, 0x04,
                                            0x08, 0x02, 0x03, 0x05, 0x0a, 0x08, 0x07, 0x0b, 0x0a, 0x00}},
        {"haste", 0xFFB347, "streaks", 237, {0x09, 0x08, 0x03, 0x0b, 0x04, 0x0d, 0x07, 0x0d, 0x0a,
                                             0x0b, 0x0d, 0x08, 0x0e, 0x05, 0x0d, 0x03, 0x0a, 0x03,
                                             0x06, 0x02, 0x03, 0x06, 0x08, 0x03, 0x02, 0x08, 0x09,
                                             0x08, 0x05, 0x02, 0x08, 0x09, 0x0b, 0x0a, 0x02, 0x01,
                                             0x04, 0x03, 0x04, 0x02, 0x01, 0x07, 0x02, 0x07, 0x00}},
        {"jam", 0x8FB4FF, "static", 241, {0x02, 0x04, 0x03, 0x0c, 0x03, 0x02, 0x04, 0x0e, 0x0c, 0x0e, 0x02,
                                          0x05, 0x03, 0x0c, 0x0e, 0x02, 0x0c, 0x03, 0x05, 0x0e, 0x00}},
        {"slow",
         0x9FE6FF,
         "frost",
         267,
         {0x02, 0x02, 0x08, 0x0e, 0x08, 0x02, 0x05, 0x03, 0x0b, 0x0d, 0x02, 0x0b, 0x03, 0x05, 0x0d, 0x00}},
        {"swift",
         0x4FD2C2,
         "chevrons",
         263,
         {0x03, 0x03, 0x04, 0x07, 0x08, 0x03, 0x0c, 0x03, 0x09, 0x04, 0x0d, 0x08, 0x09, 0x0c, 0x00}},
        {"might", 0xFF9A3C, "stripes", 288, {0x02, 0x08, 0x02, 0x08, 0x0b, 0x02, 0x05, 0x0b,
                                             0x0b, 0x0b, 0x02, 0x08, 0x0b, 0x08, 0x0e, 0x03,
                                             0x07, 0x04, 0x08, 0x02, 0x0a, 0x04, 0x00}},
        {"weak", 0xA0A8B8, "sparse", 373, {0x02, 0x08, 0x02, 0x08, 0x06, 0x02, 0x08, 0x09, 0x08,
                                           0x0b, 0x02, 0x05, 0x0b, 0x0b, 0x0b, 0x02, 0x08, 0x0b,
                                           0x08, 0x0e, 0x02, 0x06, 0x08, 0x0a, 0x07, 0x00}},
        {"frail", 0xFF5A7A, "cracks", 242, {0x09, 0x08, 0x0e, 0x04, 0x0a, 0x02, 0x06, 0x03, 0x03,
                                            0x06, 0x03, 0x08, 0x05, 0x0a, 0x03, 0x0d, 0x03, 0x0e,
                                            0x06, 0x03, 0x0e, 0x06, 0x0c, 0x0a, 0x08, 0x0e, 0x04,
                                            0x08, 0x05, 0x07, 0x08, 0x09, 0x0a, 0x08, 0x0c, 0x00}},
        {"tough", 0xD8C39A, "hex", 247, {0x05, 0x03, 0x04, 0x0d, 0x04, 0x0d, 0x0c, 0x03, 0x0c, 0x03, 0x04,
                                         0x02, 0x03, 0x08, 0x0d, 0x08, 0x02, 0x08, 0x04, 0x08, 0x08, 0x02,
                                         0x06, 0x08, 0x06, 0x0c, 0x02, 0x0b, 0x08, 0x0b, 0x0c, 0x00}},
    }};
    return looks;
}

// Kinds from most to least urgent, each listed once. A new kind needs an entry here as well as in
// the table above.
constexpr std::array<int32_t, kReadoutKinds> kPriorityOrder = {0, 1, 2, 4, 12, 7, 8, 11, 3, 5, 13, 6, 9, 10};

const KindLook& look_or_might(int32_t kind) {
    // The range is tested before the cast, so a negative kind cannot turn into a huge index.
    return kind_looks()[size_t(kind >= 0 && kind < kReadoutKinds ? kind : 10)];
}

}  // namespace

// Gives an empty text for an unknown kind, as status_look_pattern does, whereas the colour, icon
// and glyph fall back to those of "might".
const char* status_look_name(int32_t kind) {
    return kind >= 0 && kind < kReadoutKinds ? kind_looks()[size_t(kind)].name : "";
}

// The reverse of status_look_name. The -1 for an unknown name can be passed on to the other look
// functions, which accept any number.
int32_t status_look_index(std::string_view name) {
    for (int32_t k = 0; k < kReadoutKinds; ++k) {
        if (name == kind_looks()[size_t(k)].name) {
            return k;
        }
    }
    return -1;
}

const char* status_look_pattern(int32_t kind) {
    return kind >= 0 && kind < kReadoutKinds ? kind_looks()[size_t(kind)].pattern : "";
}

uint32_t status_look_colour(int32_t kind) {
    return look_or_might(kind).colour;
}

int32_t status_look_icon(int32_t kind) {
    return look_or_might(kind).icon;
}

// Returns a copy, so a caller may change the bytes without touching the shared table.
std::vector<uint8_t> status_look_glyph(int32_t kind) {
    return look_or_might(kind).glyph;
}

int32_t status_kind_priority(int32_t kind) {
    const int32_t k = kind >= 0 && kind < kReadoutKinds ? kind : 10;
    for (size_t i = 0; i < kPriorityOrder.size(); ++i) {
        if (kPriorityOrder[i] == k) {
            // Each place down the list costs 5: "root" gets 100, "armor_down" in fourth place 85,
            // and "might" in the last 35. An unknown kind was turned into "might" above and ranks
            // last with it.
            return 100 - 5 * int32_t(i);
        }
    }
    return 35;
}

std::string stat_delta_text(int32_t stat, int32_t value) {
    char figure[32];
    // %d writes a minus sign but no plus, so the plus is added by hand. Stat 0 is a plain amount
    // and the others are percentages: 2 gives "+2" for stat 0, and -20 gives "-20%" for stat 3.
    std::snprintf(figure, sizeof figure, "%s%d%s", value > 0 ? "+" : "", value, stat == 0 ? "" : "%");
    const std::string name = stat >= 0 && stat < kReadoutStats
                                 ? std::string(translate(kReadoutStatNames[size_t(stat)]))
                                 : std::string();
    // For stat 3 a negative figure is the faster attack, so the text spells out which way the
    // change goes.
    const char*       text = stat != 3    ? "{0}: {1} on its base"
                             : value >= 0 ? "{0}: {1} on its base, a slower attack"
                                          : "{0}: {1} on its base, a faster attack";
    return translate_format(text, {name, figure});
}

// Replaces each {field} with its value and leaves an unknown field in place, braces included: with
// left as 7, "{left}s {foo}" becomes "7s {foo}". Inserted values are not scanned again, so braces
// inside them stay plain text. When a field occurs twice in `values`, the first one wins.
std::string fill_readout_template(std::string_view text, const ReadoutValues& values) {
    std::string out;
    out.reserve(text.size());
    // The next "}" is found once and kept: a text of many "{" without a "}" must not be rescanned for each.
    size_t close = text.find('}');
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '{') {
            out += text[i++];
            continue;
        }
        // A closing brace that lies behind the current position belongs to no open field. In "}
        // {left}" the first one found is at 0, so the search is repeated from 2 and finds the one
        // at 7.
        if (close != std::string_view::npos && close < i) {
            close = text.find('}', i);
        }
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        // The field runs to the nearest closing brace, whatever lies between: "{{a}" looks for a
        // field "{a" and, finding none, is copied whole.
        const std::string_view field = text.substr(i + 1, close - i - 1);
        const auto             found =
            std::find_if(values.begin(), values.end(), [&](const auto& pair) { return pair.first == field; });
        if (found != values.end()) {
            out += found->second;
        } else {
            out.append(text.substr(i, close - i + 1));
        }
        i = close + 1;
    }
    return out;
}

// The line's own text comes first, then the `text` passed in, and without either a short form is
// put together from name, stacks and time.
std::string status_line_text(const PortReadoutLine& line, std::string_view text,
                             const ReadoutValues& values) {
    // Counts a started second as a full one, so 2.3 seconds left show as 3, and 0 appears only
    // when no time is left.
    const int32_t whole = line.left > 0 ? int32_t(line.left) + 1 : 0;
    ReadoutValues all;
    all.reserve(values.size() + 4);
    // A line without a duration has no time to show, so {left} becomes empty instead of a
    // misleading 0.
    all.emplace_back("left", line.duration > 0 ? std::to_string(whole) : std::string());
    all.emplace_back("stacks", std::to_string(std::max(line.stacks, 1)));
    all.emplace_back("effects", line.effect_text);
    // An empty name is not added, which lets a "name" among the caller's values take its place.
    if (!line.name.empty()) {
        all.emplace_back("name", line.name);
    }
    // The caller's values go last: the template takes the first match, so they cannot replace the
    // line's own left, stacks or effects.
    all.insert(all.end(), values.begin(), values.end());
    if (!line.text.empty()) {
        return fill_readout_template(line.text, all);
    }
    if (!text.empty()) {
        return fill_readout_template(text, all);
    }
    // For example, "Burn" with 3 stacks, a duration of 10 and 4.2 seconds left reads "Burn x3 5s";
    // a single stack is not mentioned.
    std::string out = line.name;
    if (line.stacks > 1) {
        out += " x" + std::to_string(line.stacks);
    }
    if (line.duration > 0) {
        out += " " + std::to_string(int32_t(line.left) + 1) + "s";
    }
    return out;
}
