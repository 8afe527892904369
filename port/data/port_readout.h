// A mod's readout of the selected unit: the records read from its readout.json, their defaults, the readers
// of that file and of what readout(unit) answers, and the unit-free parts of the status lines (the status
// kinds with their looks and glyphs, the six stats, templates and their filling).
//
// readout.json and the script's answers are untrusted: the reader refuses only a file that is no JSON or
// lacks the object "readout"; every other fault is a message and a kept default. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PortJson;

// A colour choice: 0 classic, 1 rank, 2 team, 3 fixed (rgb), 4 life, 5 damage.
struct PortReadoutColour {
    int32_t  kind                                       = 0;
    uint32_t rgb                                        = 0xFFFFFF;  // 0xRRGGBB
    bool     operator==(const PortReadoutColour&) const = default;
};

struct PortReadoutRank {
    std::string id, name;
    uint32_t    rgb                                      = 0xFFFFFF;
    bool        operator==(const PortReadoutRank&) const = default;
};

// One effect that starts by itself.
struct PortReadoutFx {
    int32_t             style = 0;  // index of kReadoutFxNames
    int32_t             part  = 0;  // index of kReadoutPartNames
    std::string         slot_stat;
    std::array<bool, 6> on          = {};  // selected, damaged, healed, status_added, stat_changed, kill
    int32_t             while_kind  = 0;   // 0 none, 1 life below, 2 rank at least, 3 status time left below
    double              while_value = 0;
    std::string         while_rank, if_text;
    PortReadoutColour   colour;
    std::string         text;
    double              time = 0.25, hold = 0, rate = 1, every = 0, size = 0, light = 0.5;
    bool                glint = false, glow = false, from_right = true, on_lines = false;
    bool                operator==(const PortReadoutFx&) const = default;
};

inline constexpr size_t kReadoutMaxFx    = 256;
inline constexpr size_t kReadoutMaxRanks = 256;

struct PortReadout {
    bool                         defined         = false;
    bool                         in_huds         = true;
    int32_t                      wire_tint       = 0;
    int32_t                      wire_state_high = 66, wire_state_low = 33;
    int32_t                      wire_frame = 0;
    PortReadoutColour            wire_frame_colour;
    bool                         wire_art_mod = false;
    std::string                  name_text    = "{name}";
    PortReadoutColour            name_colour;
    int32_t                      name_align       = 0;
    int32_t                      status_lines     = 0;
    double                       status_rotate    = 2.5;
    bool                         status_rank_pips = false;
    int32_t                      kills_show       = 0;
    std::string                  kills_text       = "{title} {kills}";
    std::vector<std::string>     slots_order;
    std::string                  slots_level = "{level}";
    int32_t                      slots_delta = 0;
    std::vector<std::string>     slots_tooltip;
    std::string                  life_text = "{shields}/{shields_max} {life}/{life_max}";
    PortReadoutColour            life_colour;
    std::string                  energy_text = "{energy}/{energy_max}";
    int32_t                      energy_show = 0;
    bool                         add_lines   = false;
    std::string                  each        = "{name} {left}s {effects}";
    std::string                  each_short;
    bool                         bar        = true;
    bool                         lines_each = true;
    int32_t                      look_icon = 0, look_line3 = 0, look_wire_mark = 0, look_group_mark = 0;
    std::vector<PortReadoutRank> ranks;
    std::vector<PortReadoutFx>   fx;
    bool                         operator==(const PortReadout&) const = default;
};

// The readout's defaults: every field, or the part fields (wire_tint to energy_show) alone.
void make_default_readout(PortReadout& readout);
void make_default_readout_parts(PortReadout& readout);

inline constexpr std::array<const char*, 11> kReadoutFxNames = {
    "flash", "float", "roll", "slide", "light", "blink", "scan", "type", "beat", "glow", "shimmer"};
inline constexpr std::array<const char*, 7> kReadoutPartNames = {"wire",  "name", "status", "kills",
                                                                 "slots", "life", "energy"};

// readout_part_index: "wire" 0 … "energy" 6; "lines" is 2, or 3 with add_lines; -1 for any other name.
int32_t readout_part_index(std::string_view name, bool add_lines);

// read_readout_json
// The whole text of readout.json into `readout` (reset to the defaults first). True when it was read, with
// every message (ending in " (line N)") appended to `messages` when given and written to the mods log;
// false with the reason in `error` for a text that is no JSON or has no object "readout".
bool read_readout_json(std::string_view text, PortReadout& readout, std::vector<std::string>* messages,
                       std::string* error);

// One line of a unit's readout; text, status and colour come from the script, the rest from the status.
struct PortReadoutLine {
    std::string       text, status;
    PortReadoutColour colour;
    std::string       name;
    bool              good = false;
    double            left = 0, duration = 0;
    int32_t           stacks = 0, icon = -1, kind = 10;
    uint32_t          kind_colour = 0xFFFFFF;
    bool              own_colour  = false;
    std::string       effect_text;
    int32_t           priority = 0;
    bool              on_wire = true, in_group = true;
};

// read_readout_line: one element of readout(unit)'s "lines" (a text, or {text, colour, status}); any other
// kind leaves the line as it was.
void read_readout_line(const PortJson& value, PortReadoutLine& line);

// readout_warn_unread: each member of an object that none of `known` names is logged once a game as
// "<label>.<name> is read by nothing, so it does nothing". readout_reset_unread empties the names told.
void readout_warn_unread(const PortJson& value, const std::vector<std::string_view>& known,
                         std::string_view label);
void readout_reset_unread();

// The status kinds 0..13: names, colours, patterns, icons, glyphs and the order of priority.
inline constexpr int32_t kReadoutKinds = 14;
const char*              status_look_name(int32_t kind);            // "" outside 0..13
int32_t                  status_look_index(std::string_view name);  // -1 for none
const char*              status_look_pattern(int32_t kind);         // "" outside 0..13
uint32_t                 status_look_colour(int32_t kind);          // kind 10's outside 0..13
int32_t                  status_look_icon(int32_t kind);            // kind 10's outside 0..13
// status_look_glyph: runs of a count and that many (x, y) byte pairs on a 16 × 16 grid, ended by a count of
// 0; kind 10's outside 0..13.
std::vector<uint8_t> status_look_glyph(int32_t kind);
// status_kind_priority: 100 for the most pressing kind down to 35; kind 10's outside 0..13.
int32_t status_kind_priority(int32_t kind);

// The six stats: 0 armor, 1 shields, 2 damage, 3 cooldown, 4 life, 5 speed.
inline constexpr int32_t                    kReadoutStats     = 6;
inline constexpr std::array<const char*, 6> kReadoutStatKeys  = {"armor",    "shields", "damage",
                                                                 "cooldown", "life",    "speed"};
inline constexpr std::array<const char*, 6> kReadoutStatNames = {"Armour",   "Shields", "Damage",
                                                                 "Cooldown", "Life",    "Speed"};

// stat_delta_text: "<Name>: <+N[%]> on its base" (cooldown: "…, a slower attack" / "…, a faster attack").
std::string stat_delta_text(int32_t stat, int32_t value);

using ReadoutValues = std::vector<std::pair<std::string, std::string>>;

// fill_readout_template: every "{field}" whose field is named in `values` (the first such pair) replaced by
// its value; an unknown field and a "{" without a "}" after it stay as written.
std::string fill_readout_template(std::string_view text, const ReadoutValues& values);

// status_line_text: the line's own text, else the template, else "name xN Ns", filled with the line's own
// values (left, stacks, effects, name) before the given ones.
std::string status_line_text(const PortReadoutLine& line, std::string_view text, const ReadoutValues& values);
