/*
 * Reads, bounds, compares and writes sets of game mutators, and keeps them until a game takes
 * them. A set is read from JSON, from a text of items or a preset's name, or from a binary record,
 * and each of these readers passes its result through normalise_mutators. Three places hold a set:
 * the game set-up's extras, the room match's set and the set last read from a record. The last two
 * are statics here, used without a lock. Readers and writers mirror each other, so a new field
 * needs both sides, a range and a place in mutators_equal.
 */
#include "port/data/port_mutators.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/ascii.h"

namespace {

const PortLogChannel kMutatorsLog = {"vantrell_mutators.log", kLogFresh, ""};

PortMutators     room_set;
// Tells a classic room set from no room set at all, which the contents of room_set alone could
// not.
bool             room_set_present = false;
// Replaced as a whole by each call of read_mutators_record, including one that fails, so it can't
// mix two records.
RecordedMutators recorded;

// Keeps 0 apart because it means endless or uncapped. Any other value is held to the range: with
// 10 and 800 as limits, 5 and -5 both become 10 and neither turns into endless.
int32_t clamp_or_zero(int32_t v, int32_t low, int32_t high) {
    return v == 0 ? 0 : std::clamp(v, low, high);
}

int32_t round_to_quarters(int32_t v, int32_t low, int32_t high) {
    // Rounds to the nearest multiple of 25: 12 gives 0, 13 gives 25, 62 gives 50 and 63 gives 75.
    // The limits must be multiples of 25 themselves, as both callers' are, for the result to stay
    // within them.
    return (std::clamp(v, low, high) + 12) / 25 * 25;
}

// The five presets as changes from classic; their names are mutator_preset_name's.
struct Preset {
    int32_t resources;  // minerals and gas
    int32_t start_minerals;
    int32_t start_gas;
    int32_t supply;
    int32_t rich;
};
// In the order of kPresetKeys. Fields without a column here stay classic in every preset, and
// mutator_preset_of tests them against written-out classic values, so a new column has to be added
// there too.
constexpr Preset kPresets[kMutatorPresetCount] = {
    {100, 50, 0, 200, 0}, {200, 50, 0, 200, 0},     {400, 1000, 500, 200, 4},
    {0, 50, 0, 200, 0},   {100, 1000, 500, 400, 0},
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The leading decimal whole number: blanks, a sign, digits to the first other character; 0 without digits.
// It saturates at the int32 ends, so that no digit string converts out of range.
int32_t leading_number(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && is_blank(value[i])) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        // Capping at every step keeps the next multiplication by ten far inside int64, however
        // many digits follow. The cap of 2^32 lies beyond both int32 ends, so the final clamp
        // still saturates.
        magnitude = std::min<int64_t>(magnitude * 10 + (value[i] - '0'), int64_t(1) << 32);
    }
    const int64_t signed_value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(signed_value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Value words are matched by their beginning and without regard to case, so "exp" and "Explored"
// read alike.
bool starts(std::string_view value, std::string_view word) {
    return plat::ascii_istarts_with(value, word);
}

// The clear-or-set value of the fair and at-least keys: "off", "no" or exactly "0" say no.
bool says_no(std::string_view value) {
    // The 0 is compared whole because a prefix test would also take a value such as "0.5".
    return starts(value, "off") || starts(value, "no") || value == "0";
}

void set_bit(int32_t& word, int32_t bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
}

// One item of the text form into the set; false for a key that is none of the known ones.
bool read_item(std::string_view key, std::string_view value, PortMutators& s) {
    // Keys must match whole, apart from case, while value words need only their beginning. Values
    // go into the set unbounded, so the caller has to normalise it afterwards. A key given twice
    // keeps its last value.
    auto is = [&](std::string_view name) { return plat::ascii_iequal(key, name); };
    if (is("minerals")) {
        s.minerals = parse_mutator_percent(value);
    } else if (is("gas")) {
        s.gas = parse_mutator_percent(value);
    } else if (is("start")) {
        s.start_minerals   = leading_number(value);
        // The first number stops at the slash by itself. "1000/500" gives both amounts, while
        // "1000" alone sets the gas to 0 and does not keep an earlier one.
        const size_t slash = value.find('/');
        s.start_gas        = slash == std::string_view::npos ? 0 : leading_number(value.substr(slash + 1));
    } else if (is("supply") || is("cap")) {
        s.supply = starts(value, "unl") || starts(value, "none") ? 0 : leading_number(value);
    } else if (is("workers")) {
        s.workers = leading_number(value);
    } else if (is("boost")) {
        s.boost = leading_number(value);
    } else if (is("fog")) {
        // "none" and "off" speak of the fog, so they give 2, the whole map in sight. Another word,
        // such as "normal", has no digits and reads as 0, the classic fog.
        s.fog = starts(value, "exp")                            ? 1
                : starts(value, "none") || starts(value, "off") ? 2
                                                                : leading_number(value);
    } else if (is("build") || is("time")) {
        s.build = parse_mutator_percent(value);
    } else if (is("tech")) {
        if (starts(value, "all") || starts(value, "max")) {
            s.tech = 1;
        } else if (starts(value, "noup")) {
            s.tech = 2;
        } else if (starts(value, "nores") || starts(value, "none")) {
            // "none" means neither upgrades nor research here, not the classic 0. A word that is
            // not recognised falls to leading_number and becomes 0.
            s.tech = 3;
        } else {
            s.tech = leading_number(value);
        }
    } else if (is("rich")) {
        if (starts(value, "nat") || starts(value, "past")) {
            s.rich = 1;
        } else if (starts(value, "rad") || starts(value, "out") || starts(value, "mid")) {
            s.rich = 2;
        } else if (starts(value, "far")) {
            s.rich = 3;
        } else if (starts(value, "every") || starts(value, "all")) {
            s.rich = 4;
        } else {
            s.rich = leading_number(value);
        }
    } else if (is("chance")) {
        s.rich_chance = leading_number(value);
    } else if (is("radius") || is("distance")) {
        if (starts(value, "quarter")) {
            s.rich_radius = -25;
        } else if (starts(value, "third")) {
            s.rich_radius = -33;
        } else if (starts(value, "half")) {
            s.rich_radius = -50;
        } else {
            // A percent sign anywhere in the value turns the number into the negative form, and
            // taking the absolute value first makes "40%" and "-40%" both -40. The arithmetic is
            // in 64 bits because the lowest int32 has no positive counterpart there.
            const int64_t n = leading_number(value);
            s.rich_radius   = static_cast<int32_t>(
                std::max<int64_t>(value.find('%') != std::string_view::npos ? -std::abs(n) : n,
                                  std::numeric_limits<int32_t>::min()));
        }
    } else if (is("fair")) {
        set_bit(s.rich_rules, kRichFairBit, !says_no(value));
    } else if (is("atleast")) {
        set_bit(s.rich_rules, kRichAtLeastBit, !says_no(value));
    } else if (is("announce")) {
        // This bit is inverted against the two above: set means not announced, so a "no" sets it.
        set_bit(s.rich_rules, kRichAnnounceBit, says_no(value));
    } else if (is("richseed")) {
        // Any value that does not begin with "map" clears the bit.
        set_bit(s.rich_rules, kRichSeedBit, starts(value, "map"));
    } else if (is("units") || is("unitlimit")) {
        s.units = starts(value, "auto") ? 0 : leading_number(value);
    } else {
        // The set is unchanged in this case. Whether an unknown key is logged or reported is left
        // to the caller.
        return false;
    }
    return true;
}

// What the log lines say of a set: "classic", or its English description.
std::string logged_description(const PortMutators& set) {
    // The word is needed because describe_mutators gives an empty line for a classic set. The
    // description is asked for in English, so log lines do not vary with the language.
    return mutators_are_classic(set) ? std::string("classic") : describe_mutators(set, false);
}

int32_t read_le32(const uint8_t* p) {
    // Put together byte by byte, so the result does not depend on the machine's byte order. Each
    // byte is widened to unsigned first, since shifting a high byte of 128 or more as an int would
    // overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void write_le32(uint8_t* p, int32_t value) {
    // Going through unsigned keeps the bits of negative values, such as a radius in percent, so
    // read_le32 returns the same number.
    const uint32_t v = static_cast<uint32_t>(value);
    p[0]             = static_cast<uint8_t>(v);
    p[1]             = static_cast<uint8_t>(v >> 8);
    p[2]             = static_cast<uint8_t>(v >> 16);
    p[3]             = static_cast<uint8_t>(v >> 24);
}

// The record's words in their order; word 10 is the revision, no field of the set.
constexpr int kRevisionWord = 10;
// The order is the record's layout: moving an entry would make existing records read into the
// wrong fields. The word must lie within 0..15, and callers handle kRevisionWord before they
// dereference, since its entry is null.
int32_t*      record_field(PortMutators& s, int word) {
         int32_t* const fields[16] = {&s.minerals,    &s.gas,        &s.start_minerals, &s.start_gas,
                                      &s.supply,      &s.workers,    &s.boost,          &s.fog,
                                      &s.build,       &s.tech,       nullptr,           &s.rich,
                                      &s.rich_chance, &s.rich_rules, &s.rich_radius,    &s.units};
         return fields[word];
}

}  // namespace

const PortLogChannel& mutators_log() {
    return kMutatorsLog;
}

//======================================================================================================
// the set
//======================================================================================================
PortMutators normalise_mutators(const PortMutators& in) {
    // Each field is held on its own and every limit maps to itself, so normalising twice changes
    // nothing. Callers can therefore pass a set that is already in range.
    PortMutators s   = in;
    s.minerals       = clamp_or_zero(s.minerals, 10, 800);
    s.gas            = clamp_or_zero(s.gas, 10, 800);
    s.start_minerals = std::clamp(s.start_minerals, 0, 1000000);
    s.start_gas      = std::clamp(s.start_gas, 0, 1000000);
    s.supply         = clamp_or_zero(s.supply, 1, 100000);
    s.workers        = std::clamp(s.workers, 1, 12);
    s.boost          = round_to_quarters(s.boost, 0, 100);
    s.fog            = std::clamp(s.fog, 0, 2);
    // Unlike the resources, a build percentage has no meaning for 0, so 0 becomes 10.
    s.build          = std::clamp(s.build, 10, 400);
    s.tech           = std::clamp(s.tech, 0, 3);
    s.rich           = std::clamp(s.rich, 0, 4);
    s.rich_chance    = round_to_quarters(s.rich_chance, 25, 100);
    // Keeps the four lowest bits and drops any others that JSON or a record may carry.
    s.rich_rules &= 15;
    // The sign chooses the unit and each unit has its own range: 75 to 10 percent below zero, 16
    // to 256 tiles above. A 0 belongs to neither and becomes 48 tiles.
    if (s.rich_radius < 0) {
        s.rich_radius = std::clamp(s.rich_radius, -75, -10);
    } else {
        s.rich_radius = s.rich_radius == 0 ? 48 : std::clamp(s.rich_radius, 16, 256);
    }
    // Zero and negative sizes mean automatic; any other is lifted to at least 1,700, so 500
    // becomes 1,700 and not automatic.
    s.units = s.units <= 0 ? 0 : std::clamp(s.units, 1700, 262144);
    return s;
}

bool mutators_equal(const PortMutators& a, const PortMutators& b) {
    // Compares how two sets play and not every stored field. These fields count in every game; the
    // details of rich resources are compared below only where the rich mode uses them, so two sets
    // without rich resources are equal whatever their chance.
    if (a.minerals != b.minerals || a.gas != b.gas || a.start_minerals != b.start_minerals ||
        a.start_gas != b.start_gas || a.supply != b.supply || a.workers != b.workers || a.boost != b.boost ||
        a.fog != b.fog || a.build != b.build || a.tech != b.tech || a.rich != b.rich || a.units != b.units) {
        return false;
    }
    if (a.rich >= 1 && a.rich <= 3 && (a.rich_chance != b.rich_chance || a.rich_rules != b.rich_rules)) {
        return false;
    }
    // For modes 1 to 3 the rules have been compared already; this matters for mode 4, where
    // nothing is rolled and the announcement is the only rule left.
    if (a.rich != 0 && (a.rich_rules & kRichAnnounceBit) != (b.rich_rules & kRichAnnounceBit)) {
        return false;
    }
    // The radius is used only by mode 2, bases outside a radius, so the other modes ignore it.
    return a.rich != 2 || a.rich_radius == b.rich_radius;
}

bool mutators_are_classic(const PortMutators& set) {
    // Equality ignores details that play no part, so a set with rich resources off is classic even
    // if its chance or radius differs from the default.
    return mutators_equal(set, PortMutators());
}

PortMutators mutator_preset(int index) {
    PortMutators s;
    if (index < 0 || index >= kMutatorPresetCount) {
        // An index outside the table gives the classic set, the same as preset 0.
        return s;
    }
    const Preset& p  = kPresets[index];
    s.minerals       = p.resources;
    s.gas            = p.resources;
    s.start_minerals = p.start_minerals;
    s.start_gas      = p.start_gas;
    s.supply         = p.supply;
    s.rich           = p.rich;
    return s;
}

int mutator_preset_of(const PortMutators& s) {
    // The -1 for no match becomes "Custom" in mutator_preset_key. A preset with rich resources
    // matches only while they are announced; without them the bit has no effect and is not looked
    // at.
    for (int i = 0; i < kMutatorPresetCount; ++i) {
        const Preset& p = kPresets[i];
        if (s.minerals == p.resources && s.gas == p.resources && s.start_minerals == p.start_minerals &&
            s.start_gas == p.start_gas && s.supply == p.supply && s.workers == 4 && s.boost == 0 &&
            s.fog == 0 && s.build == 100 && s.tech == 0 && s.rich == p.rich &&
            (p.rich == 0 || (s.rich_rules & kRichAnnounceBit) == 0)) {
            return i;
        }
    }
    return -1;
}

//======================================================================================================
// JSON
//======================================================================================================
namespace {

// The JSON members in their order (richRules before richRadius, as every writer of the form has it).
struct JsonField {
    const char* name;
    int32_t PortMutators::*field;
};
// The reader and the writer both walk this table, so names and order can't drift apart. A field
// missing here would silently be lost between them.
constexpr JsonField kJsonFields[] = {
    {"minerals", &PortMutators::minerals},
    {"gas", &PortMutators::gas},
    {"startMinerals", &PortMutators::start_minerals},
    {"startGas", &PortMutators::start_gas},
    {"supply", &PortMutators::supply},
    {"workers", &PortMutators::workers},
    {"boost", &PortMutators::boost},
    {"fog", &PortMutators::fog},
    {"build", &PortMutators::build},
    {"tech", &PortMutators::tech},
    {"rich", &PortMutators::rich},
    {"richChance", &PortMutators::rich_chance},
    {"richRules", &PortMutators::rich_rules},
    {"richRadius", &PortMutators::rich_radius},
    {"units", &PortMutators::units},
};

}  // namespace

PortMutators mutators_from_json(const PortJson& value) {
    PortMutators s;
    if (value.kind != kJsonObject) {
        return s;
    }
    for (const JsonField& f : kJsonFields) {
        // The set starts classic and each field's present value is handed over as the fallback, so
        // an object with a few members changes only those.
        s.*f.field = json_int32_or(json_member(value, f.name), s.*f.field);
    }
    return normalise_mutators(s);
}

std::string mutators_to_json(const PortMutators& set) {
    std::string out = "{";
    for (const JsonField& f : kJsonFields) {
        // The text starts as a lone brace, so a length above 1 means that a member has been
        // written and a comma is due.
        if (out.size() > 1) {
            out += ',';
        }
        out += '"';
        out += f.name;
        out += "\":";
        out += std::to_string(set.*f.field);
    }
    return out + "}";
}

//======================================================================================================
// the text form
//======================================================================================================
std::string letters_lower(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Dropping all but letters makes names forgiving: "Gold Rush", "gold-rush" and "GOLDRUSH"
        // all become "goldrush".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += plat::ascii_lower(c);
        }
    }
    return out;
}

int32_t parse_mutator_percent(std::string_view value) {
    // The result is a whole percentage in which 0 means endless, so these words need no number.
    if (starts(value, "inf") || starts(value, "endless")) {
        return 0;
    }
    size_t i = 0;
    if (i < value.size() && (value[i] == 'x' || value[i] == 'X')) {
        ++i;
    }
    while (i < value.size() && is_blank(value[i])) {
        ++i;
    }
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading plus; a minus is put
    // back after the conversion.
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // The number's extent is found here, so that from_chars (which reads without the locale) sees only
    // digits, a point and an exponent: never its own "inf" or "nan".
    const size_t begin  = i;
    size_t       digits = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        ++digits;
    }
    if (i < value.size() && value[i] == '.') {
        ++i;
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
            ++digits;
        }
    }
    // Without a digit the value counts as the classic 100, so an unreadable word does not turn
    // into endless.
    if (digits == 0) {
        return 100;
    }
    bool negative_exponent = false;
    if (i < value.size() && (value[i] == 'e' || value[i] == 'E')) {
        // The exponent is taken only if a digit follows it. Otherwise i stays on the letter, and
        // "2e" reads as 2.
        size_t j = i + 1;
        if (j < value.size() && (value[j] == '+' || value[j] == '-')) {
            negative_exponent = value[j] == '-';
            ++j;
        }
        if (j < value.size() && value[j] >= '0' && value[j] <= '9') {
            while (j < value.size() && value[j] >= '0' && value[j] <= '9') {
                ++j;
            }
            i = j;
        }
    }
    double                       number = 0.0;
    const char*                  first  = value.data() + begin;
    const std::from_chars_result read   = std::from_chars(first, value.data() + i, number);
    // from_chars leaves number untouched when the value doesn't fit a double, so one is chosen
    // from the exponent's sign: 1e999 becomes the largest double, which the clamp below brings
    // down, and 1e-999 becomes 0.
    if (read.ec == std::errc::result_out_of_range) {
        number = negative_exponent ? 0.0 : std::numeric_limits<double>::max();
    }
    const bool percent_sign = i < value.size() && value[i] == '%';
    if (negative) {
        number = -number;
    }
    // Without a percent sign, numbers up to 20 are factors and larger ones percentages: "1.5"
    // gives 150, "20" gives 2000 and "25" gives 25. A sign right after the number settles it, so
    // "15%" stays 15.
    if (!percent_sign && !(number > 20.0)) {
        number *= 100.0;
    }
    // Held within a range any field's clamp covers before the rounding, so no conversion runs out of range.
    number = std::clamp(number, -1e9, 1e9);
    // Adding a half before the cast drops the fraction rounds positive values to the nearest: a
    // factor of 0.125 is 12.5 percent and gives 13.
    return static_cast<int32_t>(number + 0.5);
}

bool read_mutators_text(std::string_view text, PortMutators* out) {
    // On every path that returns false, out is left as the caller had it.
    if (text.empty()) {
        return false;
    }
    // A text of items is never a preset's name: "rich=3" would otherwise read as the name "rich".
    const bool        items   = text.find_first_of("=:") != std::string_view::npos;
    const std::string letters = items ? std::string() : letters_lower(text);
    for (int i = 0; i < kMutatorPresetCount && !items; ++i) {
        // Names are compared by their letters alone. Preset 1 also answers to "rich", a name that
        // mutator_preset_key does not give.
        if (letters == letters_lower(mutator_preset_key(i)) || (i == 1 && letters == "rich")) {
            *out = normalise_mutators(mutator_preset(i));
            return true;
        }
    }
    PortMutators s;
    // One known key is enough for success. Unknown keys are logged and passed over, so
    // "gas=200%,foo=1" is accepted with the gas alone.
    bool         recognised = false;
    size_t       at         = 0;
    for (;;) {
        const size_t           comma = text.find(',', at);
        const std::string_view item =
            text.substr(at, comma == std::string_view::npos ? text.npos : comma - at);
        // The first of either sign divides key from value. An item without one is skipped without
        // a log line.
        const size_t split = item.find_first_of("=:");
        if (split != std::string_view::npos) {
            const std::string_view key = item.substr(0, split);
            if (read_item(key, item.substr(split + 1), s)) {
                recognised = true;
            } else {
                // The key is a view into the text and not null-terminated, so its length has to be
                // passed along.
                log_printf(
                    kMutatorsLog,
                    "--mutators: %.*s is none of minerals, gas, start, supply, workers, boost, fog, build, "
                    "tech, rich, radius, chance, fair, atleast, announce, richseed and units",
                    static_cast<int>(key.size()), key.data());
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        at = comma + 1;
    }
    if (!recognised) {
        return false;
    }
    *out = normalise_mutators(s);
    return true;
}

std::string first_unknown_mutator_key(std::string_view text) {
    // A text without items may be a preset's name, so it has no key to report.
    if (text.find_first_of("=:") == std::string_view::npos) {
        return std::string();
    }
    // read_item needs a set to write into; this one is thrown away, since only its answer about
    // the key matters. Unlike read_mutators_text, this walk logs nothing and stops at the first
    // unknown key.
    PortMutators scratch;
    size_t       at = 0;
    for (;;) {
        const size_t           comma = text.find(',', at);
        const std::string_view item =
            text.substr(at, comma == std::string_view::npos ? text.npos : comma - at);
        const size_t split = item.find_first_of("=:");
        if (split != std::string_view::npos &&
            !read_item(item.substr(0, split), item.substr(split + 1), scratch)) {
            return std::string(item.substr(0, split));
        }
        if (comma == std::string_view::npos) {
            return std::string();
        }
        at = comma + 1;
    }
}

bool parse_mutators_text(std::string_view text) {
    // Reads into a local set, so a text that is refused leaves the set-up's choice as it was.
    PortMutators set;
    if (!read_mutators_text(text, &set)) {
        return false;
    }
    set_setup_mutators(set);
    const std::string description = logged_description(set);
    log_printf(kMutatorsLog, "--mutators %.*s: %s", static_cast<int>(text.size()), text.data(),
               description.c_str());
    return true;
}

namespace {

void append_mutator_item(std::string& out, const char* key, const std::string& value) {
    if (!out.empty()) {
        out += ',';
    }
    out += key;
    out += '=';
    out += value;
}

std::string mutator_percent_word(int32_t percent) {
    // The percent sign is needed for reading back: a bare 10 would be taken as a factor, become
    // 1000 and be held to 800.
    return percent == 0 ? std::string("endless") : std::to_string(percent) + "%";
}

}  // namespace

std::string mutators_to_text(const PortMutators& set) {
    // The set as it plays: a field past its range is written as the value it is held to, since the text
    // of some (a minerals percentage of -1 rounds to 0, endless) would read back as another value.
    const PortMutators s = normalise_mutators(set);
    std::string        out;
    // An item is left out when its field has the value a reader starts from, so the numbers tested
    // in this function must match the defaults of PortMutators. A classic set gives an empty text,
    // which read_mutators_text refuses, so whoever reads it back has to handle that case first.
    if (s.minerals != 100) {
        append_mutator_item(out, "minerals", mutator_percent_word(s.minerals));
    }
    if (s.gas != 100) {
        append_mutator_item(out, "gas", mutator_percent_word(s.gas));
    }
    if (s.start_minerals != 50 || s.start_gas != 0) {
        append_mutator_item(out, "start",
                            std::to_string(s.start_minerals) + "/" + std::to_string(s.start_gas));
    }
    if (s.supply != 200) {
        // The words written here and below must begin with the prefixes read_item looks for;
        // "unlimited" is recognised by its "unl".
        append_mutator_item(out, "supply",
                            s.supply == 0 ? std::string("unlimited") : std::to_string(s.supply));
    }
    if (s.workers != 4) {
        append_mutator_item(out, "workers", std::to_string(s.workers));
    }
    if (s.boost != 0) {
        append_mutator_item(out, "boost", std::to_string(s.boost));
    }
    if (s.fog != 0) {
        append_mutator_item(out, "fog",
                            s.fog == 1   ? std::string("explored")
                            : s.fog == 2 ? std::string("none")
                                         : std::to_string(s.fog));
    }
    if (s.build != 100) {
        append_mutator_item(out, "build", std::to_string(s.build) + "%");
    }
    if (s.tech != 0) {
        static const char* const kTech[] = {"", "all", "noupgrades", "noresearch"};
        append_mutator_item(out, "tech",
                            s.tech >= 1 && s.tech <= 3 ? std::string(kTech[s.tech]) : std::to_string(s.tech));
    }
    // The details are written only while rich resources are on. With them off they are dropped,
    // which mutators_equal does not count as a difference.
    if (s.rich != 0) {
        static const char* const kRich[] = {"", "naturals", "radius", "far", "every"};
        append_mutator_item(out, "rich",
                            s.rich >= 1 && s.rich <= 4 ? std::string(kRich[s.rich]) : std::to_string(s.rich));
        if (s.rich_chance != 50) {
            append_mutator_item(out, "chance", std::to_string(s.rich_chance));
        }
        if (s.rich_radius != 48) {
            // A negative radius is written as a positive percentage, and the sign at its end makes
            // it negative again on reading: -25 becomes "25%" and then -25.
            append_mutator_item(out, "radius",
                                s.rich_radius < 0 ? std::to_string(-static_cast<int64_t>(s.rich_radius)) + "%"
                                                  : std::to_string(s.rich_radius));
        }
        if ((s.rich_rules & kRichFairBit) == 0) {
            append_mutator_item(out, "fair", "off");
        }
        if ((s.rich_rules & kRichAtLeastBit) == 0) {
            append_mutator_item(out, "atleast", "off");
        }
        if ((s.rich_rules & kRichSeedBit) != 0) {
            append_mutator_item(out, "richseed", "map");
        }
        // The set bit means not announced, so it is written as "off", which read_item turns back
        // into a set bit.
        if ((s.rich_rules & kRichAnnounceBit) != 0) {
            append_mutator_item(out, "announce", "off");
        }
    }
    if (s.units != 0) {
        append_mutator_item(out, "units", std::to_string(s.units));
    }
    return out;
}

//======================================================================================================
// where sets wait
//======================================================================================================
void set_setup_mutators(const PortMutators& set) {
    GameSetupExtras& record = game_setup_extras();
    record.mutators         = normalise_mutators(set);
    // Raised for a classic set too, so that choosing classic differs from having chosen nothing.
    record.mutators_set     = 1;
}

void set_room_mutators(const PortMutators& set) {
    // Normalised before it is stored, so readers of room_mutators get values within range.
    room_set         = normalise_mutators(set);
    room_set_present = true;
}

const PortMutators* room_mutators() {
    // Points at the static itself, so a later set_room_mutators or clear_room_mutators changes
    // what an earlier pointer shows. A caller that needs the set for longer should copy it.
    return room_set_present ? &room_set : nullptr;
}

void clear_room_mutators() {
    room_set         = PortMutators();
    room_set_present = false;
}

//======================================================================================================
// the record
//======================================================================================================
void write_mutators_record(uint8_t* out, const PortMutators& set, int32_t revision) {
    // The copy is there because record_field needs a set it can point into for writing. Values go
    // out as they stand, without normalising; read_mutators_record does that on the way in. The
    // buffer must hold 64 bytes.
    PortMutators s = set;
    for (int word = 0; word < 16; ++word) {
        // The word is tested first because record_field gives null for the revision's place.
        write_le32(out + 4 * word, word == kRevisionWord ? revision : *record_field(s, word));
    }
}

bool mutator_record_size_ok(size_t size) {
    // Each size is a whole number of 4-byte words that ends after a certain field: 28 bytes end
    // with the boost, 40 with the tech, 44 with the revision, 56 with the rich rules, 60 with the
    // radius and 64 with the units.
    return size == 28 || size == 40 || size == 44 || size == 56 || size == 60 || size == 64;
}

bool read_mutators_record(const uint8_t* data, size_t size) {
    // Cleared before any test, so a missing or refused record can't leave the previous game's set
    // behind.
    recorded = RecordedMutators();
    // No data is a valid case and answers true with the cleared state, whereas a record of the
    // wrong size answers false.
    if (data == nullptr) {
        return true;
    }
    if (!mutator_record_size_ok(size)) {
        return false;
    }
    // Missing words keep the classic values, which are the defaults the shorter records lacked.
    PortMutators s;
    int32_t      revision = 0;
    // Only the words present are read: 40 bytes fill words 0 to 9, so the rich fields stay classic
    // and the revision stays 0.
    for (int word = 0; word < static_cast<int>(size / 4); ++word) {
        const int32_t value = read_le32(data + 4 * word);
        if (word == kRevisionWord) {
            revision = value;
        } else {
            *record_field(s, word) = value;
        }
    }
    // The stored words may hold anything, so the set is brought into range here. The revision is
    // kept exactly as read.
    recorded.set      = normalise_mutators(s);
    recorded.revision = revision;
    recorded.read     = true;
    return true;
}

const RecordedMutators& recorded_mutators() {
    return recorded;
}
