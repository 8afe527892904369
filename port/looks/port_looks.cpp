/*
 * Holds the list of looks, fills it from JSON and writes looks back as JSON, and keeps the byte
 * tables that tie looks to units, players and unit types. A look's id is its place in the list,
 * counted from 1, and 0 stands for none. reload_looks runs the whole path: built-in looks, then
 * the looks file, then the mode's file and text, then the looks marked live, and last the index by
 * unit type. Documents merge by name over what is already there, and a look with a bad value is
 * left out whole. Changes raise the stale flag, which the builder of the derived tables reads and
 * clears.
 */
#include "port/looks/port_looks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/data/port_moddata.h"
#include "port/data/port_picture.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_player_colours.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

constexpr uint64_t kLooksFileCap = 67108864;  // 64 MiB: larger is no looks file
// These bounds are exclusive: a place of 16383 is taken and 16384 is refused. They limit what a
// document may name, before the number is cast to an integer.
constexpr int      kImagesBound  = 16384;
constexpr int      kUnitsBound   = 4096;
constexpr int      kFramesBound  = 65536;

// Place 0 is never searched or indexed, since id 0 means no look. Other tables hold places in this
// list as ids, so a change of order leaves them pointing at other looks.
std::vector<PortLook> looks;
std::string           source = "built in";
// The mode's two sources are only stored when set. They are merged at the next reload_looks, the
// file before the generated text.
std::string           mode_looks_file;
std::string           mode_generated_looks;
LookHook              hook  = nullptr;
// Starts true so that the derived tables count as out of date before their first build.
bool                  stale = true;

// Sized once here and never resized by this code, so the pointer from unit_look_bytes stays good.
// reload_looks zeroes the bytes in place.
std::vector<uint8_t> unit_bytes(kLookUnitBytes);
// One look id per player. The ids are carried over a reload by name, as the places in the list may
// change.
uint8_t              player_bytes[kLookPlayers];
uint8_t              type_bytes[kLookTypes];
// Two aura look ids per type, at t * 2 and t * 2 + 1: type 10 has bytes 20 and 21. The first is
// filled before the second.
uint8_t              type_auras[kLookTypes * 2];

// The place of a name here is the value cast to PortLookRule on reading, and the enumerator is the
// index on writing. The order must therefore follow the enumeration, and the same goes for the
// three lists below.
const char* const kRuleNames[]     = {"blues", "greens", "all",   "none", "reds",
                                      "golds", "greys",  "skins", "hue",  "entries"};
const char* const kMaterialNames[] = {"crystal", "gas", "paint", "glow"};
const char* const kAuraModes[]     = {"fixed", "ramp", "team", "cycle"};
const char* const kAuraBlends[]    = {"add", "over"};

struct AuraNumberRule {
    const char* key;
    float       least;
    float       most;
    bool        rounded;
    float       fallback;
};
// The row number is the index into aura.numbers, so rows keep the order of the kAura... indices. A
// new index needs its row here too: a row left out would be zero-filled with a null key. The
// bounds of the rounded rows are whole numbers, so rounding after the clamp can't leave the range.
constexpr AuraNumberRule kAuraRules[kAuraNumbers] = {
    {"reach", 0, 8, true, 0},       {"width", 0.5f, 3, false, 1}, {"strength", 0, 2, false, 1},
    {"crackle", 0, 1, false, 0.5f}, {"speed", 0, 4, false, 1},    {"pulse", 0, 1, false, 0.3f},
    {"sparks", 0, 1, false, 0.3f},  {"gap", 0, 3, true, 0},       {"falloff", 0.5f, 3, false, 1},
    {"inner", 0, 1, false, 0.3f},   {"opacity", 0, 1, false, 1},  {"pulseRate", 0.1f, 4, false, 1},
    {"flicker", 0, 1, false, 0},    {"embers", 0, 1, false, 0},   {"bands", 0, 8, true, 0},
    {"bandSpeed", -4, 4, false, 1}, {"steps", 2, 8, true, 4},     {"crackleSize", 0.25f, 4, false, 1},
    {"block", 1, 2, true, 1},
};

constexpr uint32_t kDefaultRamp[kLookRampColours] = {0x2c1403, 0x6e3a06, 0xb8740e,
                                                     0xeaa81c, 0xffd64a, 0xfff3b8};

// Exact, case-sensitive match. Gives the place of the name in the list, or -1 for an unknown name
// or a value that isn't a string, which callers turn into an error text.
template <size_t N>
int name_index(const char* const (&names)[N], const PortJson& value) {
    if (value.kind != kJsonString) {
        return -1;
    }
    for (size_t i = 0; i < N; ++i) {
        if (value.text == names[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// True for a key of any kind, also a wrong one. Readers that test this first can refuse a badly
// typed value with an error, where read_number passes over it silently.
bool present(const PortJson& object, const char* key) {
    return json_member(object, key).kind != kJsonAbsent;
}

// A number key: a value that is not a number keeps the old value; a number is clamped into the range.
void read_number(const PortJson& object, const char* key, float least, float most, float& field) {
    const PortJson& v = json_member(object, key);
    if (v.kind == kJsonNumber) {
        field =
            static_cast<float>(std::clamp(v.number, static_cast<double>(least), static_cast<double>(most)));
    }
}

bool read_ramp(const PortJson& value, uint32_t ramp[kLookRampColours]) {
    if (value.kind != kJsonArray || value.elements.size() != kLookRampColours) {
        return false;
    }
    // Read into a local copy first, so that a bad fourth colour doesn't leave the caller's ramp
    // half replaced.
    uint32_t read[kLookRampColours];
    for (int s = 0; s < kLookRampColours; ++s) {
        if (!read_hex_colour(value.elements[static_cast<size_t>(s)], read[s])) {
            return false;
        }
    }
    std::memcpy(ramp, read, sizeof read);
    return true;
}

// One colour spread over six steps by lightness: dark steps scale it down, light steps wash it toward white.
void ramp_from_colour(uint32_t colour, uint32_t ramp[kLookRampColours]) {
    // Each channel is scaled, then moved toward 255 by the wash. For 0x804020, step 0 gives 23, 12
    // and 6, so 0x170c06; step 3 is the colour itself; step 5 moves 128 by 0.7 of the 127 left to
    // 217, and the whole step is 0xd9c6bc.
    constexpr float kScale[kLookRampColours] = {0.18f, 0.45f, 0.75f, 1, 1, 1};
    constexpr float kWash[kLookRampColours]  = {0, 0, 0, 0, 0.35f, 0.7f};
    for (int s = 0; s < kLookRampColours; ++s) {
        uint32_t step = 0;
        // Takes red, green and blue in turn from the top byte down. Shifting step left by 8 each
        // time puts them back in the same order.
        for (int shift = 16; shift >= 0; shift -= 8) {
            const float c = static_cast<float>((colour >> shift) & 0xFF);
            const float v = c * kScale[s];
            const auto  b = static_cast<uint32_t>(std::min(255.0f, std::round(v + (255.0f - v) * kWash[s])));
            step          = (step << 8) | b;
        }
        ramp[s] = step;
    }
}

std::string number_text(double value) {
    char buffer[64];
    // Six significant digits hide the float's widening to double: 0.38f is written as 0.38 and not
    // as 0.38000000149.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string colour_text(uint32_t colour) {
    char buffer[16];
    // The quotes are part of the text, so the result is a JSON string as it stands. Padding to six
    // digits matters, because read_hex_colour takes no shorter form.
    std::snprintf(buffer, sizeof buffer, "\"#%06x\"", colour & 0xFFFFFF);
    return buffer;
}

std::string ramp_text(const uint32_t ramp[kLookRampColours]) {
    std::string out = "[";
    for (int s = 0; s < kLookRampColours; ++s) {
        out += (s > 0 ? "," : "") + colour_text(ramp[s]);
    }
    return out + "]";
}

// Adds quotes without escaping, which is enough for the fixed names in the lists above. Text from
// a document, such as a look's name, goes through json_quote instead.
std::string quoted(const char* text) {
    return std::string("\"") + text + "\"";
}

// A zone with the look's own rule, material and ramp, which zone 0 shares with the look.
PortLookZone zone_zero(const PortLook& look) {
    // The hue range, mix, fit and entry lists live only in zones[0]; the three values below come
    // from the look, whose copy is the one that counts.
    PortLookZone zone = look.zones[0];
    zone.rule         = look.rule;
    zone.material     = look.material;
    std::memcpy(zone.ramp, look.ramp, sizeof zone.ramp);
    return zone;
}

// Writes the shared values to both places, so that the look's own rule, material and ramp and
// those of zones[0] stay equal. Changes to zone 0 should go through here.
void store_zone_zero(PortLook& look, const PortLookZone& zone) {
    look.zones[0] = zone;
    look.rule     = zone.rule;
    look.material = zone.material;
    std::memcpy(look.ramp, zone.ramp, sizeof look.ramp);
}

PortLookZone fresh_zone() {
    PortLookZone zone{};
    // With rule none a zone added by a document recolours nothing until it names a rule or gives
    // entries.
    zone.rule      = kLookRuleNone;
    zone.material  = kLookPaint;
    zone.hue_from  = 0;
    zone.hue_to    = 360;
    zone.chroma    = 0.02f;
    zone.light_min = 0;
    zone.light_max = 1;
    zone.mix       = 1;
    zone.fit       = 0;
    return zone;
}

bool read_vent(const PortJson& value, PortLookVent& vent) {
    const PortJson& image = json_member(value, "image");
    // The image is the one key a vent must have. The range is tested on the double, before the
    // cast, so a huge number never reaches the conversion.
    if (value.kind != kJsonObject || image.kind != kJsonNumber || image.number < 0 ||
        image.number >= kImagesBound) {
        return false;
    }
    vent.image            = static_cast<int32_t>(image.number);
    const PortJson& frame = json_member(value, "frame");
    // A frame that is missing or out of range becomes -1 and doesn't refuse the vent.
    // look_base_to_json leaves the key out for a negative frame, so -1 survives writing and
    // reading.
    vent.frame            = frame.kind == kJsonNumber && frame.number >= 0 && frame.number < kFramesBound
                                ? static_cast<int32_t>(frame.number)
                                : -1;
    vent.x                = 0;
    vent.y                = 0;
    vent.strength         = 1;
    vent.width            = 3;
    read_number(value, "x", -512, 512, vent.x);
    read_number(value, "y", -512, 512, vent.y);
    read_number(value, "strength", 0, 4, vent.strength);
    read_number(value, "width", 0.5f, 32, vent.width);
    return true;
}

bool recolours(const PortLook& look) {
    // The second bound keeps the loop inside the zones array whatever zone_count holds. Zone 0 is
    // judged by the look's own rule, as in zone_zero.
    for (int z = 0; z < look.zone_count && z < kLookZones; ++z) {
        const PortLookRule rule = z == 0 ? look.rule : look.zones[z].rule;
        if (rule != kLookRuleNone) {
            return true;
        }
    }
    return false;
}

// Both numbers must be above 0. The starting values are reach 0 and strength 1, so a look gets an
// aura only once something gives it a reach.
bool aura_shows(const PortLook& look) {
    return look.aura.numbers[kAuraReach] > 0 && look.aura.numbers[kAuraStrength] > 0;
}

// Puts a look in place of the look of its name, or appends it while there is room.
void keep_look(const PortLook& look) {
    // Replaces the look whole, unlike merge_looks, and keeps its id. The stale flag isn't raised
    // here; in reload_looks the index_look_units call at the end does that.
    const int id = find_look(look.name);
    if (id != 0) {
        looks[static_cast<size_t>(id)] = look;
    } else if (looks.size() < kMaxLooks) {
        looks.push_back(look);
    }
}

}  // namespace

// Gives the list itself, open to change. Adding a look may move the elements, so references to
// them shouldn't be held over a merge. After a direct edit, mark_looks_stale tells the builder,
// and index_look_units is also needed when units, rules, zones or the aura's reach or strength
// changed.
std::vector<PortLook>& look_list() {
    return looks;
}

int find_look(std::string_view name) {
    register_look_commands();
    // Starts at 1 so that a result of 0 can only mean that no look has the name.
    for (size_t i = 1; i < looks.size(); ++i) {
        if (looks[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

const std::string& looks_source() {
    return source;
}

void set_looks_source(const std::string& text) {
    source = text;
}

bool read_hex_colour(const PortJson& value, uint32_t& colour) {
    // Six digits read whole: a scanf-style "%6x" would take "#12zzzz" for 0x12.
    uint8_t rgb[3];
    // The length test turns away short forms such as "#fff" as well as trailing text. The caller's
    // colour is written only on success.
    if (value.kind != kJsonString || value.text.size() != 7 || value.text[0] != '#' ||
        !parse_hex_colour(value.text, rgb)) {
        return false;
    }
    colour = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    return true;
}

bool read_place_list(const PortJson& value, int bound, const char* table, std::vector<int32_t>& out) {
    if (value.kind != kJsonArray) {
        return false;
    }
    std::vector<int32_t> list;
    for (const PortJson& element : value.elements) {
        double place = -1;
        if (element.kind == kJsonNumber) {
            place = element.number;
        } else if (element.kind == kJsonString && table != nullptr) {
            // A name is looked up in the given table, and a negative answer fails the range test
            // below. With a null table only numbers are taken, as for palette entries.
            place = type_id_by_name(table, element.text.c_str());
        } else {
            return false;
        }
        // Written as a negated "in range" so that a value that compares false to everything, a
        // NaN, is refused too. The test comes before the cast, which drops fractions: 3.9 becomes
        // 3.
        if (!(place >= 0 && place < bound)) {
            return false;
        }
        list.push_back(static_cast<int32_t>(place));
    }
    // Sorting first is what lets unique remove all duplicates: [5, 2, 5] becomes [2, 5]. The
    // caller's list is replaced only now, when every element has passed.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    out = std::move(list);
    return true;
}

// Keys that are absent keep the zone's values, so the same reader serves new zones and changes to
// old ones. A failure can leave the zone partly changed; parse_look hands in a copy for that
// reason and stores it only on success.
bool read_look_zone(const PortJson& object, PortLookZone& zone, std::string& error) {
    if (present(object, "rule")) {
        const int rule = name_index(kRuleNames, json_member(object, "rule"));
        if (rule < 0) {
            error = "rule is blues, greens, all, none, reds, golds, greys, skins, hue or entries";
            return false;
        }
        zone.rule = static_cast<PortLookRule>(rule);
    }
    if (present(object, "material")) {
        const int material = name_index(kMaterialNames, json_member(object, "material"));
        if (material < 0) {
            error = "material is crystal, gas, paint or glow";
            return false;
        }
        zone.material = static_cast<PortLookMaterial>(material);
    }
    if (present(object, "ramp") && !read_ramp(json_member(object, "ramp"), zone.ramp)) {
        error = "ramp is six colours, \"#rrggbb\", dark to light";
        return false;
    }
    if (present(object, "color")) {
        uint32_t colour = 0;
        if (!read_hex_colour(json_member(object, "color"), colour)) {
            error = "color is \"#rrggbb\", made into a ramp by lightness";
            return false;
        }
        ramp_from_colour(colour, zone.ramp);
    }
    const PortJson& hue = json_member(object, "hue");
    // Absent parts of the hue object keep their values. from and to are clamped one by one and not
    // put in order, so from may be the larger.
    if (hue.kind == kJsonObject) {
        read_number(hue, "from", 0, 360, zone.hue_from);
        read_number(hue, "to", 0, 360, zone.hue_to);
        read_number(hue, "chroma", 0, 0.4f, zone.chroma);
        read_number(hue, "lightMin", 0, 1, zone.light_min);
        read_number(hue, "lightMax", 0, 1, zone.light_max);
    }
    if (present(object, "entries")) {
        if (!read_place_list(json_member(object, "entries"), 256, nullptr, zone.entries)) {
            error = "entries is a list of palette entries, 0 to 255";
            return false;
        }
        // Entries alone imply the entries rule. With a rule in the same object the list is stored
        // and the named rule stands.
        if (!present(object, "rule")) {
            zone.rule = kLookRuleEntries;
        }
    }
    if (present(object, "except") &&
        !read_place_list(json_member(object, "except"), 256, nullptr, zone.except)) {
        error = "except is a list of palette entries, 0 to 255";
        return false;
    }
    read_number(object, "mix", 0, 1, zone.mix);
    if (present(object, "fit")) {
        const PortJson& fit = json_member(object, "fit");
        if (fit.kind == kJsonString && (fit.text == "spread" || fit.text == "keep")) {
            zone.fit = fit.text == "keep" ? 1 : 0;
        } else {
            error = "fit is \"spread\" (the zone's lightness over the ramp) or \"keep\" (each entry's own)";
            return false;
        }
    }
    return true;
}

bool read_look(const PortJson& object, PortLook& look, std::string& error) {
    if (present(object, "ramp") && !read_ramp(json_member(object, "ramp"), look.ramp)) {
        error = "ramp is six colours, \"#rrggbb\", dark to light";
        return false;
    }
    // Keeps the ramp of zones[0] equal to the look's, also when the document gave no ramp.
    std::memcpy(look.zones[0].ramp, look.ramp, sizeof look.ramp);
    if (present(object, "images") &&
        !read_place_list(json_member(object, "images"), kImagesBound, "images", look.images)) {
        error = "images is a list of places in images.dat";
        return false;
    }
    if (present(object, "units") &&
        !read_place_list(json_member(object, "units"), kUnitsBound, "units", look.units)) {
        error = "units is a list of places in units.dat";
        return false;
    }
    read_number(object, "clarity", 0, 1, look.clarity);
    read_number(object, "shine", 0, 1, look.shine);
    read_number(object, "glow", 0, 1, look.glow);
    read_number(object, "sparkle", 0, 1, look.sparkle);
    const PortJson& plume = json_member(object, "plume");
    if (plume.kind == kJsonObject) {
        read_number(plume, "height", 0, 256, look.plume_height);
        read_number(plume, "density", 0, 4, look.plume_density);
        read_number(plume, "rise", 0, 200, look.plume_rise);
        // Takes numbers only, as no table name is passed, while images and units above also accept
        // names.
        if (present(plume, "replaces") &&
            !read_place_list(json_member(plume, "replaces"), kImagesBound, nullptr, look.plume_replaces)) {
            error = "plume.replaces is a list of places in images.dat";
            return false;
        }
        const PortJson& vents = json_member(plume, "vents");
        if (vents.kind != kJsonAbsent) {
            std::vector<PortLookVent> read;
            // A single vent object counts as a list of one.
            const bool                one = vents.kind == kJsonObject;
            if (vents.kind == kJsonArray || one) {
                const PortJsonList<PortJson> single =
                    one ? PortJsonList<PortJson>{vents} : PortJsonList<PortJson>{};
                for (const PortJson& element : one ? single : vents.elements) {
                    PortLookVent vent{};
                    if (!read_vent(element, vent)) {
                        error =
                            "a vent is {image, x, y, strength, width, frame}, x and y in the image's frame";
                        return false;
                    }
                    read.push_back(vent);
                }
            }
            // The vents are replaced as a whole, not merged. An empty list, or a value that is
            // neither list nor object, removes the ones the look had.
            look.vents = std::move(read);
        }
    }
    const PortJson& light = json_member(object, "light");
    if (light.kind == kJsonObject) {
        if (present(light, "color") && !read_hex_colour(json_member(light, "color"), look.light_colour)) {
            error = "light.color is \"#rrggbb\"";
            return false;
        }
        read_number(light, "radius", 1, 512, look.light_radius);
        read_number(light, "strength", 0, 4, look.light_strength);
        read_number(light, "x", -256, 256, look.light_x);
        read_number(light, "y", -256, 256, look.light_y);
    }
    return true;
}

bool read_look_aura(const PortJson& object, PortLook& look, std::string& error) {
    PortLookAura& aura = look.aura;
    // Reads the numbers in table order, each clamped to its row's range.
    for (int n = 0; n < kAuraNumbers; ++n) {
        const AuraNumberRule& rule = kAuraRules[n];
        read_number(object, rule.key, rule.least, rule.most, aura.numbers[n]);
        // Only a number just read is rounded, halves upward: a reach of 2.5 becomes 3. Values kept
        // from before are left as they are.
        if (rule.rounded && json_member(object, rule.key).kind == kJsonNumber) {
            aura.numbers[n] = std::floor(aura.numbers[n] + 0.5f);
        }
    }
    // Pairs each key with the field it fills, so one loop reads the three colours with the same
    // check and error.
    const struct {
        const char* key;
        uint32_t*   field;
    } colours[] = {{"color", &aura.colour}, {"mid", &aura.mid}, {"core", &aura.core}};
    for (const auto& c : colours) {
        if (present(object, c.key) && !read_hex_colour(json_member(object, c.key), *c.field)) {
            error = std::string("aura.") + c.key + " is \"#rrggbb\"";
            return false;
        }
    }
    if (present(object, "mode")) {
        const int mode = name_index(kAuraModes, json_member(object, "mode"));
        if (mode < 0) {
            error = "aura.mode is fixed, ramp, team or cycle";
            return false;
        }
        aura.mode = static_cast<PortAuraMode>(mode);
    }
    if (present(object, "blend")) {
        const int blend = name_index(kAuraBlends, json_member(object, "blend"));
        if (blend < 0) {
            error = "aura.blend is add or over";
            return false;
        }
        aura.blend = static_cast<PortAuraBlend>(blend);
    }
    if (present(object, "images")) {
        const PortJson& images = json_member(object, "images");
        if (images.kind != kJsonString || (images.text != "all" && images.text != "main")) {
            error = "aura.images is \"all\" or \"main\"";
            return false;
        }
        aura.main_only = images.text == "main" ? 1 : 0;
    }
    const struct {
        const char* key;
        uint8_t*    field;
    } flags[] = {{"dither", &aura.dither}, {"overUnits", &aura.over_units}};
    for (const auto& f : flags) {
        if (present(object, f.key)) {
            const PortJson& v = json_member(object, f.key);
            if (v.kind != kJsonBool) {
                error = "aura.dither and aura.overUnits are true or false";
                return false;
            }
            *f.field = v.flag ? 1 : 0;
        }
    }
    return true;
}

// Changes the look as it goes and may return false with part of the document applied. The caller
// must pass a copy and throw it away on failure, as merge_looks does.
bool parse_look(const PortJson& object, PortLook& look, std::string& error) {
    // The zone keys at the top level of a look belong to zone 0, so they are read as a zone and
    // stored back. This comes before read_look, which copies the look's ramp into zones[0], and
    // before the zones list, whose first element is applied on top.
    PortLookZone first = zone_zero(look);
    if (!read_look_zone(object, first, error)) {
        return false;
    }
    store_zone_zero(look, first);
    if (!read_look(object, look, error)) {
        return false;
    }
    const PortJson& zones = json_member(object, "zones");
    if (zones.kind != kJsonAbsent) {
        if (zones.kind != kJsonArray || zones.elements.empty() || zones.elements.size() > kLookZones) {
            error = "zones is a list of one to four zones";
            return false;
        }
        for (size_t k = 0; k < zones.elements.size(); ++k) {
            PortLookZone zone;
            // Places the look already uses are changed in place, the rest begin fresh. With two
            // zones held and three given, elements 0 and 1 merge over the old zones and element 2
            // starts from fresh_zone with the default ramp.
            if (static_cast<int>(k) < look.zone_count) {
                zone = k == 0 ? zone_zero(look) : look.zones[k];
            } else {
                zone = fresh_zone();
                std::memcpy(zone.ramp, kDefaultRamp, sizeof zone.ramp);
            }
            std::string zone_error;
            if (!read_look_zone(zones.elements[k], zone, zone_error)) {
                error = "zone " + std::to_string(k) + ": " + zone_error;
                return false;
            }
            if (k == 0) {
                store_zone_zero(look, zone);
            } else {
                look.zones[k] = zone;
            }
        }
        // Set only after the loop, which needs the old count. The list's length decides the new
        // one, so a shorter list drops the later zones.
        look.zone_count = static_cast<int32_t>(zones.elements.size());
    }
    if (present(object, "circle")) {
        const PortJson& circle = json_member(object, "circle");
        if (circle.kind != kJsonBool) {
            error = "circle is true or false";
            return false;
        }
        look.circle = circle.flag ? 1 : 0;
    }
    const PortJson& aura = json_member(object, "aura");
    if (aura.kind != kJsonAbsent && !read_look_aura(aura, look, error)) {
        return false;
    }
    return true;
}

// Expects "looks" to have been checked as a list; both callers here do so. One bad look is logged
// and skipped without stopping the others.
void merge_looks(const PortJson& document, const std::string& source_name) {
    register_look_commands();
    const PortJson& list = json_member(document, "looks");
    for (size_t i = 0; i < list.elements.size(); ++i) {
        const PortJson& element = list.elements[i];
        const PortJson& name    = json_member(element, "name");
        if (name.kind != kJsonString || name.text.empty()) {
            log_printf(kModsLog, "looks: look %d in %s has no name, and is left out", static_cast<int>(i),
                       source_name.c_str());
            continue;
        }
        const int   id   = find_look(name.text);
        // Works on a copy, either of the look already there or of the defaults. A document need
        // only give the keys it changes, and a second element with the same name builds on the
        // first.
        PortLook    work = id != 0 ? looks[static_cast<size_t>(id)] : new_named_look(name.text);
        std::string error;
        if (!parse_look(element, work, error)) {
            log_printf(kModsLog, "looks: %s in %s is left out: %s", name.text.c_str(), source_name.c_str(),
                       error.c_str());
            continue;
        }
        if (id != 0) {
            looks[static_cast<size_t>(id)] = std::move(work);
        } else if (looks.size() < kMaxLooks) {
            looks.push_back(std::move(work));
        }
    }
    stale = true;
}

bool merge_looks_text(std::string_view text, const std::string& source_name) {
    PortJson    document;
    std::string error;
    // error stays empty when the text parsed but has no list, and that is how the log line picks
    // its message.
    if (!json_parse(text, document, &error) || json_member(document, "looks").kind != kJsonArray) {
        log_printf(kModsLog, "looks: %s does not read: %s", source_name.c_str(),
                   error.empty() ? "it has no \"looks\" list" : error.c_str());
        return false;
    }
    merge_looks(document, source_name);
    return true;
}

void load_looks() {
    register_look_commands();
    // Reset first and set to the path only after a good read, so looks_source tells the truth
    // after each way out. A file that can't be read leaves the looks as they are without a log
    // line.
    source                 = "built in";
    const std::string path = looks_file_path();
    std::string       text;
    if (!read_file_capped(path, text, kLooksFileCap)) {
        return;
    }
    PortJson    document;
    std::string error;
    if (!json_parse(text, document, &error) || json_member(document, "looks").kind != kJsonArray) {
        log_printf(kModsLog, "looks: %s does not read, the built-in looks are used: %s", path.c_str(),
                   error.empty() ? "it has no \"looks\" list" : error.c_str());
        return;
    }
    merge_looks(document, path);
    source = path;
    // One less than the size, as place 0 is no look.
    log_printf(kModsLog, "looks: %d looks, from %s", static_cast<int>(looks.size()) - 1, path.c_str());
}

std::string place_list_to_json(const std::vector<int32_t>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        out += (i > 0 ? "," : "") + std::to_string(list[i]);
    }
    return out + "]";
}

// Writes the same keys that read_look_zone reads, with fit and rule by name, so a written zone can
// be read back.
std::string zone_to_json(const PortLookZone& zone) {
    std::string out = "{\"rule\":" + quoted(kRuleNames[zone.rule]) +
                      ",\"material\":" + quoted(kMaterialNames[zone.material]) +
                      ",\"ramp\":" + ramp_text(zone.ramp);
    out += ",\"hue\":{\"from\":" + number_text(zone.hue_from) + ",\"to\":" + number_text(zone.hue_to) +
           ",\"chroma\":" + number_text(zone.chroma) + ",\"lightMin\":" + number_text(zone.light_min) +
           ",\"lightMax\":" + number_text(zone.light_max) + "}";
    out += ",\"mix\":" + number_text(zone.mix) + ",\"fit\":" + (zone.fit ? "\"keep\"" : "\"spread\"");
    out +=
        ",\"entries\":" + place_list_to_json(zone.entries) + ",\"except\":" + place_list_to_json(zone.except);
    return out + "}";
}

std::string look_base_to_json(const PortLook& look) {
    std::string out = "{\"name\":" + json_quote(look.name) + ",\"rule\":" + quoted(kRuleNames[look.rule]) +
                      ",\"material\":" + quoted(kMaterialNames[look.material]) +
                      ",\"ramp\":" + ramp_text(look.ramp);
    out += ",\"images\":" + place_list_to_json(look.images) + ",\"units\":" + place_list_to_json(look.units);
    out += ",\"clarity\":" + number_text(look.clarity) + ",\"shine\":" + number_text(look.shine) +
           ",\"glow\":" + number_text(look.glow) + ",\"sparkle\":" + number_text(look.sparkle);
    out += ",\"plume\":{\"height\":" + number_text(look.plume_height) +
           ",\"density\":" + number_text(look.plume_density) + ",\"rise\":" + number_text(look.plume_rise) +
           ",\"replaces\":" + place_list_to_json(look.plume_replaces) + ",\"vents\":[";
    for (size_t i = 0; i < look.vents.size(); ++i) {
        const PortLookVent& v = look.vents[i];
        out += (i > 0 ? ",{\"image\":" : "{\"image\":") + std::to_string(v.image) +
               ",\"x\":" + number_text(v.x) + ",\"y\":" + number_text(v.y) +
               ",\"strength\":" + number_text(v.strength) + ",\"width\":" + number_text(v.width);
        if (v.frame >= 0) {
            out += ",\"frame\":" + std::to_string(v.frame);
        }
        out += "}";
    }
    out += "]}";
    out += ",\"light\":{\"color\":" + colour_text(look.light_colour) +
           ",\"radius\":" + number_text(look.light_radius) +
           ",\"strength\":" + number_text(look.light_strength) + ",\"x\":" + number_text(look.light_x) +
           ",\"y\":" + number_text(look.light_y) + "}";
    return out + "}";
}

std::string look_to_json(const PortLook& look) {
    std::string out = look_base_to_json(look);
    // Drops the closing brace of the base object so that zones, circle and aura can be added to
    // it. look_base_to_json must therefore go on ending in its own brace.
    out.pop_back();
    out += ",\"zones\":[";
    for (int z = 0; z < look.zone_count && z < kLookZones; ++z) {
        // Zone 0 is put together from the look's own values, so the zones list and the top-level
        // keys agree.
        out += (z > 0 ? "," : "") + zone_to_json(z == 0 ? zone_zero(look) : look.zones[z]);
    }
    out += "],\"circle\":";
    out += look.circle ? "true" : "false";
    out += ",\"aura\":{";
    for (int n = 0; n < kAuraNumbers; ++n) {
        out += (n > 0 ? ",\"" : "\"") + std::string(kAuraRules[n].key) +
               "\":" + number_text(look.aura.numbers[n]);
    }
    out += ",\"color\":" + colour_text(look.aura.colour) + ",\"mid\":" + colour_text(look.aura.mid) +
           ",\"core\":" + colour_text(look.aura.core) + ",\"mode\":" + quoted(kAuraModes[look.aura.mode]) +
           ",\"blend\":" + quoted(kAuraBlends[look.aura.blend]) +
           ",\"images\":" + (look.aura.main_only ? "\"main\"" : "\"all\"") +
           ",\"dither\":" + (look.aura.dither ? "true" : "false") +
           ",\"overUnits\":" + (look.aura.over_units ? "true" : "false");
    // The first brace closes the aura, the second the look.
    return out + "}}";
}

void reload_looks() {
    register_look_commands();
    // The old ids in the unit bytes may name other looks after the reload, so they are cleared and
    // not carried over.
    std::fill(unit_bytes.begin(), unit_bytes.end(), 0);
    clear_looked_sprites();
    std::vector<PortLook> kept_live;
    // Copied out before the list is rebuilt. They go back last, so a live look wins over a look of
    // the same name from the files.
    for (size_t i = 1; i < looks.size(); ++i) {
        if (looks[i].live) {
            kept_live.push_back(looks[i]);
        }
    }
    // Names are taken while the old ids still fit the list. If a player held id 7 and that look
    // comes back at place 5, the byte becomes 5; if the name is gone, find_look gives 0 and the
    // player has no look.
    std::string player_names[kLookPlayers];
    for (int p = 0; p < kLookPlayers; ++p) {
        const size_t id = player_bytes[p];
        player_names[p] = id != 0 && id < looks.size() ? looks[id].name : std::string();
    }
    // The order sets who wins: each later source merges over the looks of the same name from the
    // sources before it.
    make_builtin_looks();
    load_looks();
    if (!mode_looks_file.empty()) {
        std::string text;
        if (read_file_capped(mode_looks_file, text, kLooksFileCap)) {
            merge_looks_text(text, mode_looks_file);
        }
    }
    if (!mode_generated_looks.empty()) {
        merge_looks_text(mode_generated_looks, "the mode's generated looks");
    }
    for (const PortLook& look : kept_live) {
        keep_look(look);
    }
    for (int p = 0; p < kLookPlayers; ++p) {
        player_bytes[p] = player_names[p].empty() ? 0 : static_cast<uint8_t>(find_look(player_names[p]));
    }
    // Must come last, since it reads the final places, units and zones of the looks.
    index_look_units();
}

// Fills both type tables anew in two passes. The second needs the finished type_bytes, to know
// which look already holds a type. Ids are stored as bytes, so they must stay below 256.
void index_look_units() {
    std::memset(type_bytes, 0, sizeof type_bytes);
    std::memset(type_auras, 0, sizeof type_auras);
    for (size_t l = 1; l < looks.size(); ++l) {
        for (const int32_t t : looks[l].units) {
            if (t < 0 || t >= kLookTypes) {
                continue;
            }
            const uint8_t held = type_bytes[t];
            // A later look takes the type unless that would put a look without recolour over one
            // with it. If look 3 recolours and look 5 only has an aura, the type keeps 3 and the
            // second pass lists 5 as an aura. If both recolour, 5 takes it.
            if (held == 0 || recolours(looks[l]) || !recolours(looks[held])) {
                type_bytes[t] = static_cast<uint8_t>(l);
            }
        }
    }
    for (size_t l = 1; l < looks.size(); ++l) {
        if (!aura_shows(looks[l])) {
            continue;
        }
        for (const int32_t t : looks[l].units) {
            // The look in type_bytes isn't listed again as an aura look of the same type.
            if (t < 0 || t >= kLookTypes || type_bytes[t] == l) {
                continue;
            }
            uint8_t* pair = &type_auras[t * 2];
            // The two lowest ids with a showing aura fill the pair; further ones are dropped for
            // this type.
            if (pair[0] == 0) {
                pair[0] = static_cast<uint8_t>(l);
            } else if (pair[1] == 0) {
                pair[1] = static_cast<uint8_t>(l);
            }
        }
    }
    // Raised even if the tables came out the same, so the derived tables are built again after
    // each indexing.
    stale = true;
}

void set_mode_looks_file(const std::string& path) {
    mode_looks_file = path;
}

void set_mode_looks_text(const std::string& text) {
    mode_generated_looks = text;
}

const std::string& current_mode_looks_file() {
    return mode_looks_file;
}

const std::string& current_mode_looks_text() {
    return mode_generated_looks;
}

void set_look_hook(LookHook function) {
    hook = function;
}

LookHook look_hook() {
    return hook;
}

uint8_t* unit_look_bytes() {
    return unit_bytes.data();
}

uint8_t* player_look_bytes() {
    return player_bytes;
}

uint8_t* type_look_bytes() {
    return type_bytes;
}

uint8_t* type_aura_looks() {
    return type_auras;
}

bool looks_stale() {
    return stale;
}

void mark_looks_stale() {
    stale = true;
}

// For the builder to call once the derived tables match the list; calling it earlier would hide
// changes not yet worked in.
void mark_looks_built() {
    stale = false;
}

// A look that recolours all entries as crystal in one zone, with the aura's starting numbers but
// without the ramp, shine, plume and light values that new_named_look adds.
PortLook bare_look() {
    PortLook look{};
    look.rule       = kLookRuleAll;
    look.material   = kLookCrystal;
    look.zone_count = 1;
    // All places get usable values, also those beyond zone_count. Zone 0 then needs its rule and
    // material set again, to match the look's.
    for (PortLookZone& zone : look.zones) {
        zone = fresh_zone();
    }
    look.zones[0].rule     = kLookRuleAll;
    look.zones[0].material = kLookCrystal;
    look.aura.colour       = 0x40ff60;
    look.aura.mid          = 0x9fffa0;
    look.aura.core         = 0xeaffea;
    for (int n = 0; n < kAuraNumbers; ++n) {
        look.aura.numbers[n] = kAuraRules[n].fallback;
    }
    look.aura.mode   = kAuraFixed;
    look.aura.blend  = kAuraAdd;
    look.aura.dither = 1;
    return look;
}

// The starting point for a name met for the first time in a document; keys the document leaves out
// keep these values.
PortLook new_named_look(std::string_view name) {
    PortLook look = bare_look();
    look.name     = std::string(name);
    std::memcpy(look.ramp, kDefaultRamp, sizeof look.ramp);
    for (PortLookZone& zone : look.zones) {
        std::memcpy(zone.ramp, kDefaultRamp, sizeof zone.ramp);
    }
    look.clarity        = 0.38f;
    look.shine          = 0.55f;
    look.glow           = 0.5f;
    look.sparkle        = 0.55f;
    look.plume_height   = 54;
    look.plume_density  = 0.992f;
    look.plume_rise     = 20;
    look.light_colour   = 0xffd64a;
    look.light_radius   = 40;
    look.light_strength = 0.75f;
    look.light_x        = 0;
    look.light_y        = 8;
    // The remap starts as the identity, entry 17 to entry 17, so it changes no colour until
    // another one is worked out.
    for (int i = 0; i < 256; ++i) {
        look.remap[i] = static_cast<uint8_t>(i);
    }
    return look;
}
