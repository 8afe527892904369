// The texts of mutator sets: the description line and the mutators panel's rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port/base/port_translation.h"
#include "port/data/port_mutators.h"

namespace {

// Two int32 values lie less than 2^32 apart, so a number never picks the 0 while its row offers
// another number, and a 0 picks the 0 wherever the row has one. The shift is done in 64 bits
// because the value doesn't fit an int32.
constexpr int64_t kInfinite = int64_t(1) << 40;  // how far a 0 (no end, no cap) stands from every number

// The index is the only link to kPresets in port_mutators.cpp, so both tables must keep the same
// order. read_mutators_text also compares typed names with these keys, so changing a key changes
// which texts are accepted as well as what is translated.
const char* const kPresetKeys[kMutatorPresetCount] = {"Standard", "Plenty", "Gold Rush", "Infinite",
                                                      "Quick Start"};

// The choices of each row: values of the row's field (row 2: start minerals, the gas beside them in
// kStartGas; rows 6, 8 and 9: the index is the value).
constexpr int32_t kResourceChoices[]              = {50, 100, 150, 200, 300, 400, 800, 0};
// Read with the same index as kStartGas, so the two arrays must stay equally long: index 2 is
// 1,000 minerals with 500 gas.
constexpr int32_t kStartMinerals[]                = {50, 500, 1000, 5000, 10000};
constexpr int32_t kStartGas[]                     = {0, 200, 500, 5000, 10000};
constexpr int32_t kSupplyChoices[]                = {100, 200, 300, 400, 500, 600};
constexpr int32_t kWorkerChoices[]                = {2, 4, 6, 8, 10, 12};
constexpr int32_t kBoostChoices[]                 = {0, 25, 50, 75, 100};
// Three rows share this array and each uses only its first entries, as kChoiceCounts says: three
// for fog, four for tech, five for rich resources.
constexpr int32_t kIndexChoices[]                 = {0, 1, 2, 3, 4};
constexpr int32_t kBuildChoices[]                 = {25, 50, 75, 100};
constexpr int32_t kChanceChoices[]                = {25, 50, 75, 100};
constexpr int32_t kRadiusChoices[]                = {32, 48, 64, 80, -25, -33, -50};
// These counts guard the array accesses, so each must equal the number of entries the row uses in
// the array row_choices returns. A count that is too high would read past the array's end.
constexpr int     kChoiceCounts[kMutatorRowCount] = {8, 8, 5, 6, 6, 5, 3, 4, 4, 5, 4, 7};

// Entry 0 stands for the automatic size and is no real size, which is why units_choice_of searches
// from entry 1. The last entry is also the upper limit that normalise_mutators puts on units.
constexpr int32_t kUnitsChoices[kUnitsChoiceCount] = {0, 3400, 6800, 13600, 27200, 54400, 108800, 262144};

// There are fewer labels than rows: rows 10 and 11, the chance and the radius of rich resources,
// have neither label nor help, so the functions that read these two tables test against 10 and not
// against kMutatorRowCount.
const char* const kRowLabels[10] = {"Mineral fields",    "Geysers",       "Start resources", "Supply cap",
                                    "Start workers",     "Supply boost",  "Fog of war",      "Build time",
                                    "Tech and upgrades", "Rich resources"};
// The classic values are written out in the sentences, so a change to a default in PortMutators
// has to be repeated here by hand.
const char* const kRowHelp[10]   = {
      "What each mineral field holds, or that it never runs dry. Classic: 1,500, the small ones 750.",
      "What each geyser holds before it runs dry, or that it never does. Classic: 5,000.",
      "The minerals and gas each player begins with. Classic: 50 and 0.",
      "The most supply each player can hold. Classic: 200.",
      "The workers each player begins with, beside the town hall. Classic: 4.",
      "More supply from every supply building and supply unit of the three races and from every town hall. "
        "Classic: no boost, the first race's supply building giving 8.",
      "Explored: every player knows the map\u2019s land from the start, under the fog. None: every player sees "
        "the whole map all game. Classic: the fog of war.",
      "How long buildings, units, research and upgrades take to make: \u00d70.5 takes half as long. Classic: "
        "\u00d71.",
      "Researched: every upgrade at its top level and every ability researched from the start. No upgrades: "
        "none can be researched. No research: neither upgrades nor the abilities that need research. Classic: "
        "all to research.",
      "Bases away from every start may turn rich: gold mineral fields and violet geysers that give 11 minerals "
        "and 16 gas a trip, and run dry sooner. Never a start's main or natural; bases that mirror each other "
        "turn "
        "rich together. Every base: all of them. Classic: none.",
};

// Gives the array without its length, which comes from mutator_row_choice_count. For the start row
// it is the minerals alone. The null for an unknown row goes with a count of 0, so callers test
// the count before they index.
const int32_t* row_choices(int row) {
    switch (row) {
        case kRowMinerals:
        case kRowGas:
            return kResourceChoices;
        case kRowStart:
            return kStartMinerals;
        case kRowSupply:
            return kSupplyChoices;
        case kRowWorkers:
            return kWorkerChoices;
        case kRowBoost:
            return kBoostChoices;
        case kRowBuild:
            return kBuildChoices;
        case kRowRichChance:
            return kChanceChoices;
        case kRowRichRadius:
            return kRadiusChoices;
        case kRowFog:
        case kRowTech:
        case kRowRich:
            return kIndexChoices;
        default:
            return nullptr;
    }
}

// The field a row of one value shows; null for row 2 (two values) and rows outside the table.
int32_t* row_field(PortMutators& s, int row) {
    // The position in this array is the row number, in the same order as kChoiceCounts. The
    // pointers lead into the caller's set, so a write through one changes that set.
    int32_t* const fields[kMutatorRowCount] = {&s.minerals, &s.gas,   nullptr,        &s.supply,
                                               &s.workers,  &s.boost, &s.fog,         &s.build,
                                               &s.tech,     &s.rich,  &s.rich_chance, &s.rich_radius};
    return row >= 0 && row < kMutatorRowCount ? fields[row] : nullptr;
}

// Reads through a copy, since row_field hands out pointers that can be written through. The start
// row gives 0 here because it has no single field; callers that need its values read
// start_minerals and start_gas themselves.
int32_t row_value(const PortMutators& set, int row) {
    PortMutators s = set;
    int32_t*     f = row_field(s, row);
    return f != nullptr ? *f : 0;
}

// Subtracts the smaller from the larger in 64 bits, so int32 values and kInfinite can't overflow
// it.
int64_t distance_of(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

// The nearest of the choices by plain distance, the first of equal distances winning.
int plain_nearest(int64_t value, const int32_t* choices, int count) {
    // Starting at 0 and replacing only on a strictly smaller distance keeps the earlier choice on
    // a tie: 750 is 250 away from both 500 and 1,000, and 500 wins. A 0 is an ordinary number
    // here, unlike in nearest_choice_index.
    int best = 0;
    for (int i = 1; i < count; ++i) {
        if (distance_of(value, choices[i]) < distance_of(value, choices[best])) {
            best = i;
        }
    }
    return best;
}

// With translating false the text stays English whatever language is chosen, which the log lines
// rely on.
std::string text_of(const char* english, bool translating) {
    return translating ? std::string(translate(english)) : std::string(english);
}

// Both branches fill the same numbered placeholders. The arguments are finished texts, so a number
// must be grouped or formatted before it gets here.
std::string fill(const char* english, bool translating, const std::vector<std::string>& arguments) {
    return translating ? translate_format(english, arguments) : format_placeholders(english, arguments);
}

// The separator goes in front of a phrase only when the line already holds one, so no line begins
// or ends with it.
void append_mutator_phrase(std::string& line, const std::string& separator, const std::string& phrase) {
    if (!line.empty()) {
        line += separator;
    }
    line += phrase;
}

std::string plus_percent(int32_t value) {
    return "+" + std::to_string(value) + "%";
}

// Groups with the plain comma in every language, as the panel's supply and unit labels do: 1000
// and 500 give "1,000 / 500".
std::string start_pair(int32_t minerals, int32_t gas) {
    return group_digits(minerals, false) + " / " + group_digits(gas, false);
}

}  // namespace

//======================================================================================================
// the description line
//======================================================================================================
std::string group_digits(int64_t value, bool translating) {
    // The mark comes from the translation, so a language can group with something other than a
    // comma. The context keeps this entry apart from the comma that joins a list.
    const std::string separator = translating ? translate_in_context("thousands", ",") : ",";
    const bool        negative  = value < 0;
    // Negating in unsigned arithmetic gives the lowest int64 a correct magnitude; negating the
    // signed value would overflow.
    const uint64_t    magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const std::string digits    = std::to_string(magnitude);
    std::string       out       = negative ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: 1234567 gets
        // one with six left and one with three left, giving 1,234,567. The test of i keeps it off
        // the front of a number such as 100.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

std::string multiplier_text(int32_t p) {
    // A percentage of 0 means endless, so it becomes a word and not a factor of zero.
    if (p == 0) {
        return translate("Infinite");
    }
    const bool    negative = p < 0;
    // Widened before the negation, because the lowest int32 has no positive counterpart in 32
    // bits.
    const int64_t m        = negative ? -int64_t(p) : int64_t(p);
    char          text[48];
    if (m % 100 == 0) {
        std::snprintf(text, sizeof text, "\u00d7%s%lld", negative ? "-" : "",
                      static_cast<long long>(m / 100));
    } else if (m % 10 == 0) {
        std::snprintf(text, sizeof text, "\u00d7%s%lld.%lld", negative ? "-" : "",
                      static_cast<long long>(m / 100), static_cast<long long>(m % 100 / 10));
    } else {
        // The two-digit padding matters: 105 has to give 1.05, and without the padding it would
        // print 1.5.
        std::snprintf(text, sizeof text, "\u00d7%s%lld.%02lld", negative ? "-" : "",
                      static_cast<long long>(m / 100), static_cast<long long>(m % 100));
    }
    return text;
}

std::string describe_radius(int32_t r, bool translating) {
    // The sign carries the unit: a negative radius is a percentage of the map, any other a number
    // of tiles. Three percentages have their own wording; another one, such as -40, gives "40% of
    // the map".
    switch (r) {
        case -50:
            return text_of("half the map", translating);
        case -33:
            return text_of("a third of the map", translating);
        case -25:
            return text_of("a quarter of the map", translating);
        default:
            break;
    }
    if (r < 0) {
        return fill("{0}% of the map", translating, {std::to_string(-int64_t(r))});
    }
    return fill("{0} tiles", translating, {std::to_string(r)});
}

std::string describe_rich_radius(const PortMutators& set) {
    return describe_radius(set.rich_radius, true);
}

std::string describe_mutators(const PortMutators& s, bool translating) {
    // Each field is tested against its classic value and adds a phrase only when it differs, so a
    // classic set gives an empty line. Callers that want a word for that case supply it, as
    // logged_description does. The order of the tests is the order of the phrases.
    const std::string separator = translating ? translate_in_context("list", ", ") : ", ";
    std::string       line;
    auto              add = [&](const char* english, const std::vector<std::string>& arguments = {}) {
        append_mutator_phrase(line, separator, fill(english, translating, arguments));
    };
    if (s.minerals == 0) {
        add("infinite mineral fields");
    } else if (s.minerals != 100) {
        add("mineral fields {0}", {multiplier_text(s.minerals)});
    }
    if (s.gas == 0) {
        add("infinite geysers");
    } else if (s.gas != 100) {
        add("geysers {0}", {multiplier_text(s.gas)});
    }
    if (s.start_minerals != 50 || s.start_gas != 0) {
        add("start resources {0} / {1}",
            {group_digits(s.start_minerals, translating), group_digits(s.start_gas, translating)});
    }
    if (s.supply == 0) {
        add("no supply cap");
    } else if (s.supply != 200) {
        add("supply cap {0}", {group_digits(s.supply, translating)});
    }
    if (s.workers != 4) {
        // Not sent through add, because the noun depends on the count. A language may have more
        // than two plural forms, so translate_plural gets the number itself, while the English
        // branch only tells 1 from the rest.
        const std::vector<std::string> count = {std::to_string(s.workers)};
        append_mutator_phrase(
            line, separator,
            translating
                ? translate_plural("{0} start worker", "{0} start workers", s.workers, count)
                : format_placeholders(s.workers == 1 ? "{0} start worker" : "{0} start workers", count));
    }
    if (s.boost != 0) {
        add("supply +{0}%", {std::to_string(s.boost)});
    }
    if (s.fog == 1) {
        add("the map explored");
    } else if (s.fog == 2) {
        add("no fog of war");
    }
    if (s.build != 100) {
        add("build time {0}", {multiplier_text(s.build)});
    }
    if (s.tech == 1) {
        add("all researched");
    } else if (s.tech == 2) {
        add("no upgrades");
    } else if (s.tech == 3) {
        add("no research");
    }
    const std::string chance = std::to_string(s.rich_chance);
    // With every base rich nothing is rolled, so neither the chance nor the rules of the roll are
    // mentioned; only the announcement still matters.
    if (s.rich == 4) {
        add((s.rich_rules & kRichAnnounceBit) != 0 ? "every base rich, not announced" : "every base rich");
    } else if (s.rich == 1) {
        add("rich resources past the naturals at {0}%", {chance});
    } else if (s.rich == 2) {
        add("rich resources {0} or more from every start at {1}%",
            {describe_radius(s.rich_radius, translating), chance});
    } else if (s.rich == 3) {
        add("rich resources farthest only at {0}%", {chance});
    }
    // The bits do not all point the same way: the fair and at-least rules are mentioned when their
    // bit is clear, the seed and announcement rules when theirs is set. A set kRichAnnounceBit
    // means that rich bases are not announced.
    if (s.rich >= 1 && s.rich <= 3) {
        if ((s.rich_rules & kRichFairBit) == 0) {
            add("each rolled alone");
        }
        if ((s.rich_rules & kRichAtLeastBit) == 0) {
            add("maybe none");
        }
        if ((s.rich_rules & kRichSeedBit) != 0) {
            add("the same every game");
        }
        if ((s.rich_rules & kRichAnnounceBit) != 0) {
            add("not announced");
        }
    }
    if (s.units != 0) {
        add("unit limit {0}", {group_digits(s.units, translating)});
    }
    return line;
}

//======================================================================================================
// the rich radius
//======================================================================================================
std::string rich_radius_choice_label(int32_t r) {
    // The short wording for the panel's choices, always translated; describe_radius has the longer
    // wording for sentences. The two must name the same three percentages.
    switch (r) {
        case -50:
            return translate("Half map");
        case -33:
            return translate("Third map");
        case -25:
            return translate("Quarter map");
        default:
            break;
    }
    if (r < 0) {
        return translate_format("{0}% of map", {std::to_string(-int64_t(r))});
    }
    return translate_format("{0} tiles", {std::to_string(r)});
}

int32_t rich_radius_tiles(const PortMutators& set, int32_t width, int32_t height) {
    if (set.rich_radius >= 0) {
        return set.rich_radius;
    }
    // A percentage is taken of the map's mean side, hence the division by 200: 50% on a map of 128
    // by 96 is 50 * 224 / 200 = 56 tiles. The division drops any fraction.
    return static_cast<int32_t>(-int64_t(set.rich_radius) * (int64_t(width) + height) / 200);
}

//======================================================================================================
// the rows
//======================================================================================================
std::string mutator_row_label(int row) {
    return row >= 0 && row < 10 ? std::string(translate(kRowLabels[row])) : std::string();
}

std::string mutator_row_help(int row) {
    return row >= 0 && row < 10 ? std::string(translate(kRowHelp[row])) : std::string();
}

int mutator_row_choice_count(int row) {
    return row >= 0 && row < kMutatorRowCount ? kChoiceCounts[row] : 0;
}

void apply_mutator_choice(PortMutators& set, int row, int index) {
    // A row or index outside the table leaves the set untouched. This test also keeps the last
    // statement from dereferencing a null field, since unknown rows have a count of 0.
    if (index < 0 || index >= mutator_row_choice_count(row)) {
        return;
    }
    // The start row writes two fields and must return here, because row_field has no pointer for
    // it.
    if (row == kRowStart) {
        set.start_minerals = kStartMinerals[index];
        set.start_gas      = kStartGas[index];
        return;
    }
    *row_field(set, row) = row_choices(row)[index];
}

int nearest_choice_index(int32_t value, const int32_t* choices, int count) {
    // A 0 counts as farther than every number: minerals of 0 pick the endless entry at index 7,
    // while 500 picks 400. The supply row offers no 0, so an uncapped set lands on its largest
    // choice, 600.
    auto far  = [](int32_t v) { return v == 0 ? kInfinite : int64_t(v); };
    int  best = 0;
    for (int i = 1; i < count; ++i) {
        if (distance_of(far(value), far(choices[i])) < distance_of(far(value), far(choices[best]))) {
            best = i;
        }
    }
    return best;
}

int mutator_row_nearest_choice(const PortMutators& set, int row) {
    const int count = mutator_row_choice_count(row);
    switch (row) {
        case kRowStart:
            // An exact pair is looked for first; failing that, the minerals alone decide. 1,000
            // minerals with no gas thus come out as index 2, although that choice has 500 gas.
            for (int i = 0; i < count; ++i) {
                if (kStartMinerals[i] == set.start_minerals && kStartGas[i] == set.start_gas) {
                    return i;
                }
            }
            return plain_nearest(set.start_minerals, kStartMinerals, count);
        case kRowFog:
        case kRowTech:
        case kRowRich:
            // The value is itself the index in these rows, so the clamp keeps a set that was not
            // normalised from indexing outside the label arrays.
            return std::clamp(row_value(set, row), 0, count - 1);
        case kRowRichRadius: {
            for (int i = 0; i < count; ++i) {
                if (kRadiusChoices[i] == set.rich_radius) {
                    return i;
                }
            }
            // Tiles and percentages can't be compared, so only choices of the same sign are
            // searched: the first four entries are tiles, the last three percentages. For -40 the
            // distances are 15, 7 and 10, which picks -33 at index 4 + 1 = 5. Reordering
            // kRadiusChoices would break these offsets.
            return set.rich_radius < 0 ? 4 + plain_nearest(set.rich_radius, kRadiusChoices + 4, 3)
                                       : plain_nearest(set.rich_radius, kRadiusChoices, 4);
        }
        default:
            return count > 0 ? nearest_choice_index(row_value(set, row), row_choices(row), count) : 0;
    }
}

int mutator_row_choice(const PortMutators& set, int row) {
    if (mutator_row_choice_count(row) == 0) {
        return -1;
    }
    // The nearest choice counts as chosen only if applying it to a copy leaves an equal set, which
    // covers the start row's two fields as well. mutators_equal skips fields that play no part, so
    // the radius matters only while rich is 2.
    const int    index = mutator_row_nearest_choice(set, row);
    PortMutators copy  = set;
    apply_mutator_choice(copy, row, index);
    return mutators_equal(copy, set) ? index : -1;
}

std::string mutator_choice_label(int row, int index) {
    if (index < 0 || index >= mutator_row_choice_count(row)) {
        return {};
    }
    // For the start row this is only the minerals; its label is built from both arrays.
    const int32_t value = row_choices(row)[index];
    switch (row) {
        case kRowMinerals:
        case kRowGas:
        case kRowBuild:
            return multiplier_text(value);
        case kRowStart:
            return start_pair(kStartMinerals[index], kStartGas[index]);
        case kRowSupply:
            return group_digits(value, false);
        case kRowWorkers:
            return std::to_string(value);
        case kRowBoost:
            return value == 0 ? std::string(translate("None")) : plus_percent(value);
        case kRowFog: {
            static const char* const kFog[] = {"Normal", "Explored", "None"};
            return translate(kFog[index]);
        }
        case kRowTech: {
            static const char* const kTech[] = {"Normal", "Researched", "No upgrades", "No research"};
            return translate(kTech[index]);
        }
        case kRowRich: {
            static const char* const kRich[] = {"Off", "Past the naturals", "Outside a radius",
                                                "Farthest only", "Every base"};
            return translate(kRich[index]);
        }
        case kRowRichChance:
            return translate_format("{0}% chance", {std::to_string(value)});
        default:
            return rich_radius_choice_label(value);
    }
}

std::string mutator_value_label(const PortMutators& set, int row) {
    if (mutator_row_choice_count(row) == 0) {
        return {};
    }
    const int index = mutator_row_choice(set, row);
    // Fog, tech and rich show the name of their nearest choice even without an exact match, since
    // their bare numbers would mean nothing to a player. Other rows go on to show the value
    // itself, so a supply of 250 reads "250".
    if (index >= 0 || row == kRowFog || row == kRowTech || row == kRowRich) {
        return mutator_choice_label(row, mutator_row_nearest_choice(set, row));
    }
    const int32_t value = row_value(set, row);
    switch (row) {
        case kRowMinerals:
        case kRowGas:
        case kRowBuild:
            return multiplier_text(value);
        case kRowStart:
            return start_pair(set.start_minerals, set.start_gas);
        case kRowSupply:
            // An uncapped supply is no choice of the row, so it arrives here and needs its own
            // word.
            return value == 0 ? std::string(translate("Unlimited")) : group_digits(value, false);
        case kRowWorkers:
            return std::to_string(value);
        case kRowBoost:
            return value == 0 ? std::string(translate("None")) : plus_percent(value);
        case kRowRichChance:
            return translate_format("{0}% chance", {std::to_string(value)});
        default:
            return rich_radius_choice_label(value);
    }
}

bool mutator_row_differs(const PortMutators& set, int row) {
    if (row == kRowStart) {
        return set.start_minerals != 50 || set.start_gas != 0;
    }
    // Rows 10 and 11 answer false, because the chance and radius only refine the rich row, which
    // reports the difference itself.
    if (row < 0 || row >= 10) {
        return false;
    }
    return row_value(set, row) != row_value(PortMutators(), row);
}

namespace {

// Tells only whether a value gives players less than classic. The ranges for resources and supply
// begin at 1 because their 0 means endless or uncapped, which is more than classic and not less.
bool value_below_classic(int row, int32_t value) {
    switch (row) {
        case kRowMinerals:
        case kRowGas:
            return value >= 1 && value <= 99;
        case kRowSupply:
            return value >= 1 && value <= 199;
        case kRowWorkers:
            return value < 4;
        case kRowTech:
            return value == 2 || value == 3;
        default:
            return false;
    }
}

}  // namespace

bool mutator_row_is_below_classic(const PortMutators& set, int row) {
    return row != kRowStart && value_below_classic(row, row_value(set, row));
}

bool mutator_choice_is_below_classic(int row, int index) {
    if (row == kRowStart || index < 0 || index >= mutator_row_choice_count(row)) {
        return false;
    }
    return value_below_classic(row, row_choices(row)[index]);
}

const char* mutator_preset_key(int index) {
    // Any index outside the table gives "Custom", which suits the -1 that mutator_preset_of
    // returns when no preset matches.
    return index >= 0 && index < kMutatorPresetCount ? kPresetKeys[index] : "Custom";
}

std::string mutator_preset_name(int index) {
    return translate(mutator_preset_key(index));
}

//======================================================================================================
// the unit-table choices
//======================================================================================================
int32_t units_choice_value(int index) {
    // Index 0 and indexes outside the table both give 0, the automatic size.
    return index >= 1 && index < kUnitsChoiceCount ? kUnitsChoices[index] : 0;
}

std::string units_choice_label(int index) {
    return index >= 1 && index < kUnitsChoiceCount ? group_digits(kUnitsChoices[index], false)
                                                   : std::string(translate("Automatic"));
}

int units_choice_of(int32_t size) {
    // The search skips entry 0 and the result is moved back by one: 5,000 is 1,600 from 3,400 and
    // 1,800 from 6,800, so it gives index 1.
    return size <= 0 ? 0 : 1 + plain_nearest(size, kUnitsChoices + 1, kUnitsChoiceCount - 1);
}

int units_choice_count() {
    return kUnitsChoiceCount;
}
