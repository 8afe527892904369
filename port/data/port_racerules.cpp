/*
 * Turns the "rules" and "advisor" members of a race's JSON object into a PortRaceRules.
 * read_race_rules builds a short-lived Reader around the message prefix, the row lookup and the
 * error slot, then reads the rules before the advisor and stops at the first fault. What a member
 * leaves out keeps the value the caller passed in, and a failed read may leave part of the result
 * written, so the result counts only when the call returns true.
 */
#include "port/data/port_racerules.h"

#include <string_view>

// A line's position here is its index in PortRaceRules::lines, so reordering the rows moves the
// sounds: "energy" is entry 3 and its sound lands in lines[3]. With three sounds to a line,
// "minerals" covers 147 to 149.
const std::array<AdvisorLine, kAdvisorLineCount> kAdvisorLines = {{
    {"minerals", 147, -1},
    {"gas", 150, -1},
    {"supply", 153, 844},
    {"energy", 156, 864},
    {"base_attacked", 117, -1},
    {"forces_attacked", 120, -1},
    {"research_done", 123, -1},
    {"upgrade_done", 131, -1},
    {"unpowered", 114, -1},
    {"error", 1, 847},
    {"cannot", 138, -1},
    {"cannot_place", 141, -1},
    {"cannot_land", 144, -1},
    {"cannot_build_here", 159, -1},
    {"build_error", 162, -1},
}};

namespace {

// The index in kRaces is the race number, so "velkar" gives 1; another text or another kind of
// value gives -1, which read_advisor turns into a fault.
int race_number(const PortJson& value) {
    if (value.kind == kJsonString) {
        static const char* const kRaces[] = {"skor", "velkar", "aurelic"};
        for (int r = 0; r < 3; ++r) {
            if (value.text == kRaces[r]) {
                return r;
            }
        }
    }
    return -1;
}

int build_style(const PortJson& value) {
    if (value.kind == kJsonString) {
        static const char* const kStyles[] = {"morph", "construct", "warp"};
        for (int s = 0; s < 3; ++s) {
            if (value.text == kStyles[s]) {
                return s;
            }
        }
    }
    return -1;
}

struct Reader {
    const std::string&   prefix;
    const RaceRowLookup& lookup;
    std::string*         error;

    bool fail(const std::string& text) const {
        if (error != nullptr) {
            *error = prefix + text;
        }
        return false;
    }

    bool read_rules(const PortJson& rules, PortRaceRules& out) const {
        if (rules.kind == kJsonAbsent) {
            return true;
        }
        if (rules.kind != kJsonObject) {
            return fail(": its rules are an object");
        }
        for (const PortJsonMember& member : rules.members) {
            const std::string_view key = member.name;
            if (key == "build") {
                out.build = build_style(member.value);
                if (out.build < 0) {
                    return fail(": its rules' build is morph, construct or warp");
                }
            } else if (key == "power" || key == "creep" || key == "shields" || key == "regenerate") {
                if (member.value.kind != kJsonBool) {
                    return fail(": its rules' " + member.name + " is true or false");
                }
            } else if (key == "power_from" || key == "creep_from") {
                bool units = member.value.kind == kJsonArray;
                // An empty array passes. After the first element that names no unit, the && skips
                // further lookups.
                for (const PortJson& element : member.value.elements) {
                    units = units && lookup("units", element) >= 0;
                }
                if (!units) {
                    return fail(": its rules' " + member.name + " are units");
                }
            } else if (key != "comment") {
                return fail(": its rules have no " + member.name +
                            " (build, power, power_from, creep, creep_from, shields, regenerate)");
            }
        }
        return true;
    }

    bool read_advisor(const PortJson& advisor, PortRaceRules& out) const {
        if (advisor.kind == kJsonAbsent) {
            return true;
        }
        const bool      is_object = advisor.kind == kJsonObject;
        const PortJson& race      = is_object ? json_member(advisor, "race") : advisor;
        if (race.kind != kJsonAbsent) {
            out.advisor = race_number(race);
            if (out.advisor < 0) {
                return fail(": its advisor is skor, velkar or aurelic");
            }
        }
        // An advisor given as a bare name has no lines, so a default value stands in; binding the
        // temporary to a const reference keeps it alive until the method ends.
        const PortJson& lines = is_object ? json_member(advisor, "lines") : PortJson{};
        if (lines.kind == kJsonAbsent) {
            return true;
        }
        if (lines.kind != kJsonObject) {
            return fail(": its advisor's lines are an object of sounds by line");
        }
        for (const PortJsonMember& member : lines.members) {
            size_t line = 0;
            while (line < kAdvisorLines.size() && member.name != kAdvisorLines[line].key) {
                ++line;
            }
            if (line == kAdvisorLines.size()) {
                return fail(": its advisor has no line " + member.name);
            }
            const int64_t sound = lookup("sounds", member.value);
            // 0 in `lines` means no sound, so id 0 is refused as well as a negative one, and the
            // upper bound keeps the cast below from changing the value.
            if (sound < 1 || sound > INT32_MAX) {
                return fail(": its advisor's line " + member.name + " is a sound");
            }
            out.lines[line] = static_cast<int32_t>(sound);
        }
        return true;
    }
};

}  // namespace

bool read_race_rules(const PortJson& race, const std::string& prefix, const RaceRowLookup& lookup,
                     PortRaceRules& rules, std::string* error) {
    const Reader reader{prefix, lookup, error};
    return reader.read_rules(json_member(race, "rules"), rules) &&
           reader.read_advisor(json_member(race, "advisor"), rules);
}
