/*
 * Chooses, for the unit panel's text boxes, between the panel's own text and one built from the
 * active readout's templates. readout_part_text collects the shown unit's values, lets a running
 * roll overwrite some figures, builds the part's text and colour code, and copies both into a
 * buffer kept per part. The text decided on is also remembered without colour codes for
 * readout_shown_text. The status and kills boxes pick one of several entries in turn, and the
 * kills box records its pick in the shared rotation state. Buffers, remembered texts and rotation
 * are static; reset_readout_texts empties them through a hook set before main.
 */
#include "console/readout_text.h"

#include <array>
#include <cstdio>
#include <vector>

#include "base/slot_colours.h"
#include "game/UnitSounds.h"
#include "game/readout_play.h"
#include "game/unit_readout.h"
#include "port/window/port_present.h"
#include "units/combat/CUnitEnergy.h"
#include "units/core/CUnitSelect.h"
#include "units/core/UnitTypeRules.h"
#include "units/orders/CUnitStep.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "video/font.h"

namespace {

// Bytes in one answer, shared by the colour code and the text after it.
constexpr size_t kAnswerRoom = 260;

// One buffer per part, so asking for one part leaves the pointer handed out for another untouched.
std::array<std::array<char, kAnswerRoom>, kReadoutParts> answers{};
std::array<std::string, kReadoutParts>                   shown_texts;

// Built once, on first use. The parts compare the active readout's settings with it to tell
// whether a mod changed them.
const PortReadout& default_readout() {
    static const PortReadout fresh = [] {
        PortReadout r;
        make_default_readout(r);
        return r;
    }();
    return fresh;
}

// Drops bytes below 32, which covers the colour codes but also tabs and line breaks. The cast
// matters where char is signed: the bytes of a multi-byte UTF-8 character would be negative and
// get dropped too. Null gives an empty text.
std::string without_codes(const char* text) {
    std::string out;
    if (text != nullptr) {
        for (const char* p = text; *p != 0; ++p) {
            if (static_cast<unsigned char>(*p) >= 32) {
                out += *p;
            }
        }
    }
    return out;
}

// The answer's buffer: the colour code, then as much of the text as fits on a whole character.
const char* answer(int32_t part, int32_t code, const std::string& text) {
    char*  buffer = answers[size_t(part)].data();
    size_t at     = 0;
    // An empty text gets no code, so that it stays an empty string and still hides the box.
    if (code > 0 && code < 32 && !text.empty()) {
        buffer[at++] = char(code);
    }
    copy_text_cut_utf8(buffer + at, kAnswerRoom - at, text);
    return buffer;
}

// Overwrites a value that is already in the list; a name that is not there is ignored rather than
// added.
void set_value(ReadoutValues& values, const char* name, int64_t value) {
    for (auto& [key, text] : values) {
        if (key == name) {
            text = std::to_string(value);
            return;
        }
    }
}

// One candidate for a box whose texts take turns. The line is null for the panel's own title and
// for the kills text, which come from no readout line.
struct Entry {
    std::string            text;
    const PortReadoutLine* line   = nullptr;
    int32_t                colour = 0;
};

// The figures of a running roll on life (part 5) or energy (part 6) put into the values.
bool roll_values(const CUnit* unit, int32_t part, ReadoutValues& values, int32_t* life, int32_t* shields,
                 int32_t* energy) {
    double                   x = 0;
    const PortReadoutEffect* e = nullptr;
    // Without a running roll the outs keep the caller's zeros and the values keep their real
    // figures.
    if (!readout_roll_progress(part, &x, &e)) {
        return false;
    }
    // Life is stored in 256ths and rounded up, so a raw 1 still counts as 1 point and 257 as 2;
    // shields are rounded down. The 64-bit sum keeps the added 255 from overflowing.
    if (part == 5) {
        *life    = ease_out_cubic(e->roll_life, int32_t((int64_t(unit->hit_points) + 255) >> 8), x);
        *shields = ease_out_cubic(e->roll_shields, unit->shields >> 8, x);
        // The outs are set either way, but the template values are replaced only within these
        // limits; otherwise they stay as readout_template_values made them.
        if ((unit_max_hit_points(unit) >> 8) <= 9999 && unit_max_shields(unit) <= 9999 &&
            (unit->status & kUnitInvincible) == 0) {
            set_value(values, "life", *life);
            set_value(values, "shields", *shields);
        }
    } else {
        *energy = ease_out_cubic(e->roll_energy, unit->energy >> 8, x);
        if (unit_max_energy_points(unit) >= 1 && (unit->status & kUnitHallucination) == 0) {
            set_value(values, "energy", *energy);
        }
    }
    return true;
}

// The readout's reset at a game's set-up forgets the texts too; filled before main.
[[maybe_unused]] const bool kTextsResetHookSet = (readout_texts_reset_hook = &reset_readout_texts, true);

}  // namespace

std::string cut_narrow_line(const std::string& text) {
    if (text.size() <= 28) {
        return text;
    }
    size_t cut   = 28;
    size_t space = std::string::npos;
    // The text has at least 29 bytes here, so index 28 can be read. A space exactly there allows a
    // full 28-byte cut.
    for (size_t i = 0; i < 29; ++i) {
        if (text[i] == ' ') {
            space = i;
        }
    }
    // A last space before byte 14 would waste over half the line, so the cut then stays at 28.
    // With the last space at 20 the line keeps 20 bytes; with it at 10 it is cut at 28, inside a
    // word.
    if (space != std::string::npos && space >= 14) {
        cut = space;
    }
    // A cut inside a character moves back to the character's start.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string out = text.substr(0, cut);
    // Separators left dangling at the cut go as well, so "one, two," ends as "one, two".
    while (!out.empty() && (out.back() == ' ' || out.back() == ',')) {
        out.pop_back();
    }
    return out;
}

int32_t nearest_text_colour(uint32_t rgb) {
    // Each code with the entry of the text colour table it stands for.
    static constexpr std::array<std::pair<int32_t, int32_t>, 21> kCodes = {{
        {2, 0},   {3, 1},   {4, 2},   {5, 3},   {6, 4},   {7, 5},   {8, 8},
        {14, 9},  {15, 10}, {16, 11}, {17, 12}, {21, 13}, {22, 14}, {23, 15},
        {24, 16}, {25, 17}, {27, 18}, {28, 19}, {29, 20}, {30, 21}, {31, 23},
    }};
    uint8_t                                                      palette[768];
    // The palette is read at each call, so the same rgb can give another code after the palette
    // changes.
    get_palette_rgb(palette);
    const int64_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int32_t       best = kCodes[0].first;
    int64_t       most = -1;
    for (const auto& [code, entry] : kCodes) {
        const uint8_t index = font_colour_tables[size_t(entry) * 8 + 1];
        const int64_t dr = palette[index * 3] - r, dg = palette[index * 3 + 1] - g,
                      db = palette[index * 3 + 2] - b;
        // A weighted square distance: red counts 3, green 6 and blue 1. A difference of 10 costs
        // 300 in red, 600 in green and 100 in blue. On a tie the earlier code in the table stays,
        // because the test below is strict.
        const int64_t d  = 3 * (dr * dr + 2 * dg * dg) + db * db;
        if (most < 0 || d < most) {
            most = d;
            best = code;
        }
    }
    return best;
}

int32_t readout_text_colour(const PortReadoutColour& colour, const PortUnitReadout& readout,
                            const CUnit* unit) {
    switch (colour.kind) {
        case 1:
            // A negative rank index means there is no rank colour to match.
            return readout.rank_index >= 0 ? nearest_text_colour(readout.rank_colour) : 0;
        case 2: {
            uint8_t custom[3] = {};
            if (unit == nullptr || !get_slot_custom_colour(unit->owner, custom)) {
                return 0;
            }
            return nearest_text_colour(uint32_t(custom[0]) << 16 | uint32_t(custom[1]) << 8 | custom[2]);
        }
        case 3:
            return nearest_text_colour(colour.rgb);
        case 4:
        case 5:
            if (unit == nullptr) {
                return 0;
            }
            // The same three codes, in the same order of tests, colour the life figure that case 5
            // of readout_part_text rebuilds during a roll; change both together.
            return unit_is_heavily_damaged(unit) ? 6 : unit_hp_in_middle_band(unit) ? 3 : 7;
        default:
            return 0;
    }
}

void reset_readout_texts() {
    for (auto& a : answers) {
        // Emptied in place: a pointer handed out earlier stays valid and now reads as an empty
        // text.
        a[0] = 0;
    }
    for (std::string& s : shown_texts) {
        s.clear();
    }
    readout_rotation() = ReadoutRotation{};
}

const std::string& readout_shown_text(int32_t part) {
    // A static empty string, so that the reference returned for a part out of range does not
    // dangle.
    static const std::string none;
    return part >= 0 && part < kReadoutParts ? shown_texts[size_t(part)] : none;
}

const char* readout_part_text(int32_t part, const char* classic) {
    const PortReadout* r    = active_readout();
    const CUnit*       unit = console_shown_unit();
    // These early returns leave the remembered text of the part as it was; only a call that
    // reaches the end updates it.
    if (r == nullptr || unit == nullptr || part < 0 || part >= kReadoutParts) {
        return nullptr;
    }
    const PortUnitReadout* record = unit_readout_lines(unit);
    if (record == nullptr || !record->valid) {
        return nullptr;
    }
    const PortReadout& fresh  = default_readout();
    const std::string  title  = classic != nullptr ? classic : "";
    ReadoutValues      values = readout_template_values(unit, *record, title);
    // Each case decides two things: keep true leaves the panel's text, while keep false with an
    // empty text hides the box.
    bool               keep   = true;
    std::string        text;
    int32_t            code = 0;
    switch (part) {
        case 1:
            text = fill_readout_template(r->name_text, values);
            // A name template that comes out empty falls back to the panel's name instead of
            // hiding it.
            keep = text.empty();
            code = readout_text_colour(r->name_colour, *record, unit);
            break;
        case 2: {
            std::vector<Entry> entries;
            // status_lines picks the candidates: 0 gives the panel's title alone, 2 the readout's
            // lines alone, and other values both, title first.
            if (r->status_lines != 2 && !title.empty()) {
                entries.push_back({title, nullptr, 0});
            }
            if (r->status_lines != 0) {
                for (const PortReadoutLine& line : record->lines) {
                    // With add_lines on, lines that carry a status are left out here; case 3 takes
                    // up exactly those while the readout area is not usable.
                    if (!line.status.empty() && r->add_lines) {
                        continue;
                    }
                    Entry e{status_line_text(line, "", values), &line,
                            readout_text_colour(line.colour, *record, unit)};
                    // A line without a colour choice of its own takes its kind's colour, unless
                    // that is plain white, which leaves the panel's colour.
                    if (e.colour == 0 && line.kind_colour != 0xFFFFFF) {
                        e.colour = nearest_text_colour(line.kind_colour);
                    }
                    entries.push_back(std::move(e));
                }
            }
            if (entries.empty()) {
                // Nothing to show: with status_lines 0 the panel keeps its text, otherwise the box
                // is hidden.
                keep = r->status_lines == 0;
                break;
            }
            // Runs parallel to entries, with null for the title, so the index chosen from it also
            // fits entries.
            std::vector<const PortReadoutLine*> lines;
            for (const Entry& e : entries) {
                lines.push_back(e.line);
            }
            const Entry& picked =
                entries[size_t(status_line_in_turn(int32_t(entries.size()), lines.data(), false))];
            keep = false;
            text = picked.text;
            code = picked.colour;
            break;
        }
        case 3: {
            ReadoutRotation& turn = readout_rotation();
            // Cleared before any way out of this case, so a count of 0 tells that no entry was
            // picked for the kills box; index and status may then be left from an earlier call.
            turn.count            = 0;
            // With the kills settings at their defaults and no added lines there is nothing to
            // replace.
            if (r->kills_text == fresh.kills_text && r->kills_show == 0 && !r->add_lines) {
                break;
            }
            keep = false;
            // 1 shows the kills line for every unit, 0 only for one with a weapon or with kills
            // already, and other values leave it out.
            const bool shown =
                r->kills_show == 1 || (r->kills_show == 0 && (unit_has_weapon(unit) || unit->kill_count > 0));
            std::vector<Entry> entries;
            if (shown) {
                entries.push_back({fill_readout_template(r->kills_text, values), nullptr, 0});
            }
            if (r->add_lines && !readout_area_usable()) {
                const bool narrow = readout_area_size().width <= 270;
                for (const PortReadoutLine& line : record->lines) {
                    if (line.status.empty()) {
                        continue;
                    }
                    std::string t = status_line_text(line, narrow ? r->each_short : r->each, values);
                    entries.push_back({narrow ? cut_narrow_line(t) : t, &line, 0});
                }
            }
            // keep is already false, so an empty list hides the box.
            if (entries.empty()) {
                break;
            }
            std::vector<const PortReadoutLine*> lines;
            for (const Entry& e : entries) {
                lines.push_back(e.line);
            }
            // The last argument tells whether entry 0 is the kills text rather than a line.
            const int32_t index = status_line_in_turn(int32_t(entries.size()), lines.data(), shown);
            turn.index          = index;
            turn.count          = int32_t(entries.size());
            turn.status = entries[size_t(index)].line != nullptr ? entries[size_t(index)].line->status : "";
            text        = entries[size_t(index)].text;
            break;
        }
        case 5: {
            int32_t    life = 0, shields = 0, energy = 0;
            // Must run before the template is filled below, since it puts the rolling figures into
            // values.
            const bool rolling = roll_values(unit, 5, values, &life, &shields, &energy);
            if (r->life_text == fresh.life_text && r->life_colour.kind == fresh.life_colour.kind) {
                const int32_t most_life = unit_max_hit_points(unit) >> 8;
                const int32_t most      = unit_max_shields(unit);
                // With default settings the panel's own text is replaced only during a roll, and
                // not for figures over 9999 or an invincible unit.
                if (!rolling || most_life > 9999 || most > 9999 || (unit->status & kUnitInvincible) != 0) {
                    break;
                }
                // The code goes inside the string, right before the life, so the shields ahead of
                // it keep the panel's colour and code stays 0. Shields 40 of 80 and life 35 of 100
                // read "40/80 35/100", coloured from the 35 on.
                const char c = unit_is_heavily_damaged(unit) ? 6 : unit_hp_in_middle_band(unit) ? 3 : 7;
                char       classic_form[64];
                if (unit->unit_type < kUnitTypeRoom && units_dat.shields_enabled[unit->unit_type] != 0) {
                    std::snprintf(classic_form, sizeof classic_form, "%d/%d %c%d/%d", shields, most, c, life,
                                  most_life);
                } else {
                    std::snprintf(classic_form, sizeof classic_form, "%c%d/%d", c, life, most_life);
                }
                keep = false;
                text = classic_form;
                break;
            }
            keep = false;
            text = fill_readout_template(r->life_text, values);
            code = readout_text_colour(r->life_colour, *record, unit);
            break;
        }
        case 6: {
            // 2 hides the energy box for every unit, rolling or not.
            if (r->energy_show == 2) {
                keep = false;
                break;
            }
            int32_t    life = 0, shields = 0, energy = 0;
            const bool rolling = roll_values(unit, 6, values, &life, &shields, &energy);
            if (r->energy_text == fresh.energy_text && r->energy_show == 0) {
                if (rolling) {
                    char rolled[64];
                    std::snprintf(rolled, sizeof rolled, "%d/%d", energy, unit_max_energy_points(unit));
                    keep = false;
                    text = rolled;
                    code = 4;
                }
                break;
            }
            // At 0 a unit without energy keeps the panel's text; other values go on and fill the
            // template even for it.
            if (r->energy_show == 0 && unit_max_energy_points(unit) < 1) {
                break;
            }
            keep = false;
            text = fill_readout_template(r->energy_text, values);
            code = 4;
            break;
        }
        default:  // the wireframe and the slots keep the panel's own
            break;
    }
    if (keep) {
        // The panel's own text is remembered too, so readout_shown_text reports what the box shows
        // whichever side supplied it.
        shown_texts[size_t(part)] = without_codes(classic);
        return nullptr;
    }
    const char* out           = answer(part, code, text);
    // Taken from the finished buffer rather than from text, so that it matches what was really
    // handed out, including any cut.
    shown_texts[size_t(part)] = without_codes(out);
    return out;
}
