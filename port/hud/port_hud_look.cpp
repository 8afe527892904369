/*
 * Keeps the default values of a HUD look, applies property values to a look, and boils a look down
 * to a 64-bit key. Tables of names and defaults are resolved once into an array of rules indexed
 * by property number. set_hud_look_property is the centre: it picks the rule of a property and
 * writes a JSON value into the matching field. Values from expressions and animation tracks are
 * wrapped as JSON and take that same path, except for track colours, which are stored directly.
 * hash_hud_look reads the fields the setters wrote, so a new field that should tell two looks
 * apart has to be fed to it as well.
 */
#include "port/hud/port_hud_look.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_material.h"
#include "port/hud/port_hud_vocab.h"

namespace {

// One row of kNumbers. A row's position is the index into PortHudLook::numbers, and hash_hud_look
// compares the same index with the kLook... constants, so a row may not move without those
// constants moving too. A table with fewer rows than kHudLookNumbers would still compile, its tail
// having empty names and the value 0.
struct NumberDefault {
    std::string_view name;
    double           value;
};

// The plain numbers in record order with their defaults; the names are the properties that set them.
// clang-format off
constexpr NumberDefault kNumbers[kHudLookNumbers] = {
    {"opacity", 1}, {"scale", 1}, {"scaleX", 1}, {"scaleY", 1}, {"rotate", 0},
    {"add", 0}, {"glow", 0}, {"glowRadius", 12}, {"wipe", 1}, {"wipeAngle", 0},
    {"wipeSoft", 24}, {"scanAngle", 0}, {"scanWidth", 60}, {"scanSpacing", 6}, {"scanStrength", 0.6},
    {"flicker", 0}, {"shake", 0}, {"meter", 1}, {"line", 1}, {"radius", 0},
    {"size", 20}, {"lineHeight", 1.2}, {"outlineWidth", 2}, {"shadowBlur", 0}, {"tracking", 0},
    {"fillAngle", 90}, {"glass", 0}, {"glassBlur", 4}, {"glassNoise", 0.03}, {"glassStreak", 0},
    {"bevel", 0}, {"bevelStrength", 0.6}, {"light", 225}, {"innerShadow", 0}, {"innerShadowStrength", 0.5},
    {"rim", 0}, {"rimWidth", 3}, {"innerGlowSize", 12}, {"outerGlowSize", 12}, {"holo", 0},
    {"lines", 0}, {"lineSpacing", 4}, {"energy", 0}, {"energyWidth", 6}, {"surfaceScale", 1},
    {"gloss", 0}, {"wear", 0}, {"detail", 1}, {"surfaceSpeed", 1}, {"wobble", 0},
    {"wobbleScale", 40}, {"wobbleSpeed", 0}, {"spines", 0}, {"spineSpacing", 40}, {"spineWidth", 0.5},
    {"spineLean", 0}, {"bow", 0}, {"smooth", 0}, {"segments", 0}, {"segmentGap", 8},
    {"seams", 0}, {"seamWidth", 1.5}, {"seamStrength", 1}, {"bolts", 0}, {"boltInset", 8},
    {"boltSpacing", 100}, {"inlay", 0}, {"inlayDepth", 8}, {"inlayGlow", 0}, {"reveal", 1},
    {"insertEvery", 0}, {"insertY", 0}, {"lightElevation", 45}, {"lightStrength", 1}, {"ambient", 0.35},
    {"artLight", 225}, {"artElevation", 45}, {"specular", 0.3}, {"roughness", 0.55}, {"reflect", 0.4},
    {"emissive", 0.6}, {"grime", 0}, {"grimeScale", 40}, {"contrast", 1}, {"saturation", 1},
    {"exposure", 1}, {"lampGlow", 6}, {"lampGlowStrength", 0.8}, {"lampPulse", 0}, {"lampRate", 0.5},
    {"lampFlicker", 0}, {"glassLines", 0}, {"power", 1}, {"profileSteps", 2}, {"profileAt", 6},
    {"profileWidth", 3}, {"panelLines", 0}, {"panelLineInset", 10}, {"panelLineGap", 4}, {"panelLineWidth", 1.2},
    {"seamAngle", 0}, {"patternScale", 8}, {"patternDepth", 0.8}, {"patternInset", 0}, {"patternAngle", 0},
    {"patternWall", 0.25}, {"scratches", 0}, {"scratchScale", 30}, {"scratchAngle", 0}, {"scratchWander", 25},
    {"castShadow", 0}, {"elevation", 3}, {"shadowSoft", 2}, {"tileEvery", 0}, {"tileEnd", 0},
    {"relief", 1}, {"crest", 0}, {"edgeWear", 0}, {"edgeWearWidth", 2}, {"sheen", 0},
    {"weight", 400},
};
// clang-format on

struct ColourDefault {
    // The property name that sets the slot; it is looked up in the vocabulary when the rules are
    // built.
    std::string_view name;
    std::string_view value;  // empty: the slot starts unset
};

// A row's position is its slot in PortHudLook::colours: "glowColor" stands third, so it sets slot
// 2, which starts as #5fd0ff. The texts are parsed when default_hud_look is first called, not by
// the constructor.
constexpr ColourDefault kColours[kHudLookColours] = {
    {"tint", "#ffffff"},
    {"addColor", "#ffffff"},
    {"glowColor", "#5fd0ff"},
    {"scanColor", "#9fe8ff"},
    {"color", "#c9d4dd"},
    {"outline", ""},
    {"shadow", ""},
    {"glassTint", "#0a1622a0"},
    {"highlight", "#ffffff"},
    {"rimColor", "#ffffff"},
    {"innerGlow", ""},
    {"outerGlow", ""},
    {"energyColor", "#5fd0ff"},
    {"surfaceA", ""},
    {"surfaceB", ""},
    {"surfaceC", ""},
    {"boltColor", "#9aa4ad"},
    {"inlayColor", "#f4d273"},
    {"revealColor", "#ffffff00"},
    {"lightColor", "#ffffff"},
    {"grade", "#ffffff"},
    {"lampColor", "#ffb040"},
    {"sweepColor", "#9fe8ff"},
    {"edgeWearColor", "#8f9aa6"},
    {"sheenColor", "#b8c6d4"},
};

// How a property changes a look; `index` picks the number, colour slot or optional field.
enum RuleKind : int8_t {
    // Stays the kind of a property number that no table below names; setting such a property
    // changes nothing.
    kRuleNone,
    kRuleNumber,
    kRuleColour,
    kRuleOptional,
    kRuleFill,
    kRuleStroke,
    kRuleVisible,
    kRuleMirror,
    kRuleEnabled,
    kRuleOrigin,
    kRuleInset,
    kRuleShadowOffset,
    kRuleCorners,
    kRuleCornerStyle,
    kRuleCutouts,
    kRuleGlowMode,
    kRuleScanMode,
    kRuleBlend,
    kRuleMeterFrom,
    kRuleAlign,
    kRuleValign,
    kRuleRevealStyle,
    kRuleAxis,
    kRuleTileFit,
    kRulePathFit,
    kRuleSurface,
    kRuleProfile,
    kRulePattern,
    kRuleBoltStyle,
    kRuleWrap,
    kRulePathSize,
    kRulePathSlice,
    kRulePath,
    kRuleFont,
    kRuleLabel,
};

// What to do for one property number. The index matters for the number, colour and optional kinds;
// the other kinds carry 0 and have their field fixed in the switch.
struct Rule {
    RuleKind kind  = kRuleNone;
    int16_t  index = 0;
};

// The optional fields, in the order of their rules' index.
PortHudOptional PortHudLook::*const kOptionals[] = {
    &PortHudLook::x,    &PortHudLook::y,   &PortHudLook::w,         &PortHudLook::h,
    &PortHudLook::scan, &PortHudLook::lit, &PortHudLook::pathScale,
};
// Has to match kOptionals position by position and in length, because the index found here is used
// to pick the member there: "scan" is 4 in both.
constexpr std::string_view kOptionalNames[] = {"x", "y", "w", "h", "scan", "lit", "pathScale"};

// A property with a kind of its own, which needs no index because its case in
// set_hud_look_property names the field itself.
struct NamedRule {
    std::string_view name;
    RuleKind         kind;
};

// The order of these rows is free, unlike that of the number, colour and optional tables, since a
// row's position is not kept.
constexpr NamedRule kNamedRules[] = {
    {"fill", kRuleFill},           {"stroke", kRuleStroke},
    {"visible", kRuleVisible},     {"mirror", kRuleMirror},
    {"enabled", kRuleEnabled},     {"origin", kRuleOrigin},
    {"inset", kRuleInset},         {"shadowOffset", kRuleShadowOffset},
    {"corners", kRuleCorners},     {"cornerStyle", kRuleCornerStyle},
    {"cutouts", kRuleCutouts},     {"glowMode", kRuleGlowMode},
    {"scanMode", kRuleScanMode},   {"blend", kRuleBlend},
    {"meterFrom", kRuleMeterFrom}, {"align", kRuleAlign},
    {"valign", kRuleValign},       {"revealStyle", kRuleRevealStyle},
    {"axis", kRuleAxis},           {"tileFit", kRuleTileFit},
    {"pathFit", kRulePathFit},     {"surface", kRuleSurface},
    {"profile", kRuleProfile},     {"pattern", kRulePattern},
    {"boltStyle", kRuleBoltStyle}, {"wrap", kRuleWrap},
    {"pathSize", kRulePathSize},   {"pathSlice", kRulePathSlice},
    {"path", kRulePath},           {"font", kRuleFont},
    {"label", kRuleLabel},
};

// The rule of every property number, resolved through the vocabulary's names once.
const std::array<Rule, kHudPropertyCount>& look_rules() {
    // A function-local static, so the table is built on the first call, once even when several
    // threads arrive together, and is read-only afterwards.
    static const std::array<Rule, kHudPropertyCount> rules = [] {
        std::array<Rule, kHudPropertyCount> r{};
        // Every name here is one of the vocabulary's; a test of each kind of rule holds that.
        auto put = [&r](std::string_view name, RuleKind kind, size_t index) {
            // A name the vocabulary does not know gives a negative number and is passed over;
            // writing through it would land outside the array. If two tables held the same name,
            // the later loop would win.
            const int property = hud_property_index(name);
            if (property >= 0) {
                // Narrowing to 16 bits is harmless here, as the index is a position in one of the
                // short tables above.
                r[property] = {kind, static_cast<int16_t>(index)};
            }
        };
        for (size_t i = 0; i < std::size(kNumbers); ++i) {
            put(kNumbers[i].name, kRuleNumber, i);
        }
        for (size_t i = 0; i < std::size(kColours); ++i) {
            put(kColours[i].name, kRuleColour, i);
        }
        for (size_t i = 0; i < std::size(kOptionalNames); ++i) {
            put(kOptionalNames[i], kRuleOptional, i);
        }
        for (const NamedRule& named : kNamedRules) {
            put(named.name, named.kind, 0);
        }
        return r;
    }();
    return rules;
}

// These three are literals rather than lookups, so they have to be kept in step with the numbers
// hud_property_index gives. Should the path's number drift, the expression and track setters would
// store a pointer into a temporary value.
constexpr int kPathProperty      = 168;
// Properties below this number or above the last one are not part of a look, and the setters
// ignore them. Both bounds are inclusive and must stay inside kHudPropertyCount, since a number
// that passes the check indexes the rules directly.
constexpr int kFirstLookProperty = 4;
constexpr int kLastLookProperty  = 215;

// Returns a view into the value's own text, valid only while that value lives. Any other kind
// reads as empty text, which sends the word comparisons below to their fallback.
std::string_view text_or_empty(const PortJson& value) {
    return value.kind == kJsonString ? std::string_view(value.text) : std::string_view();
}

// Absent and null are treated alike: for optional numbers, inset sides and colour slots they take
// an earlier setting back, whereas a value of a wrong kind leaves it standing.
bool is_nothing(const PortJson& value) {
    return value.kind == kJsonAbsent || value.kind == kJsonNull;
}

double number_or(const PortJson& value, double fallback) {
    return value.kind == kJsonNumber ? value.number : fallback;
}

// A colour text into a slot of a list; anything that is no colour gives transparent black.
PortHudColour list_colour(const PortJson& value) {
    PortHudColour colour{0.0f, 0.0f, 0.0f, 0.0f};
    if (value.kind == kJsonString && !parse_hud_colour(value.text, colour)) {
        // Written again after a failed parse, so that the result does not depend on what the
        // parser left in the colour.
        colour = PortHudColour{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return colour;
}

// Fills a list of colour stops from one colour text or an array of them. A single text that is no
// colour gives a count of 0, while a bad entry in an array keeps its place as transparent black,
// so the stops after it do not shift. Entries beyond kHudLookStops are dropped. Any other kind
// empties the list by its count alone and leaves the old stops in the array.
void set_stops(const PortJson& value, int32_t& count, PortHudColour (&stops)[kHudLookStops]) {
    if (value.kind == kJsonString) {
        PortHudColour colour;
        count    = parse_hud_colour(value.text, colour) ? 1 : 0;
        stops[0] = colour;
    } else if (value.kind == kJsonArray) {
        const size_t n = std::min<size_t>(value.elements.size(), kHudLookStops);
        for (size_t i = 0; i < n; ++i) {
            stops[i] = list_colour(value.elements[i]);
        }
        count = static_cast<int32_t>(n);
    } else {
        count = 0;
    }
}

// The element a list of n spreads to position `at` of four: [a] is a, a, a, a; [a, b] is a, b, b, b.
const PortJson& spread(const PortJson& list, size_t at) {
    // The list must not be empty: n - 1 would wrap round to a huge number and the read would run
    // past the end. Both callers test for that first. With three elements [a, b, c] the last one
    // repeats, giving a, b, c, c.
    const size_t n = list.elements.size();
    if (at == 1 && n == 1) {
        return list.elements[0];
    }
    return list.elements[std::min(n - 1, at)];
}

// An unknown word or a value that is no text gives the round style, so the result is a valid code
// whatever the input.
int32_t corner_style_code(const PortJson& value) {
    const std::string_view text = text_or_empty(value);
    return text == "chamfer" ? kHudCornerChamfer : text == "notch" ? kHudCornerNotch : kHudCornerRound;
}

// The fallback word stands in only for a value that is no text. A text goes to the lookup as it
// is, and a negative result, from either, becomes index 0.
int32_t named_index(PortHudWords words, const PortJson& value, std::string_view fallback) {
    const int index =
        hud_word_index(words, value.kind == kJsonString ? std::string_view(value.text) : fallback);
    return std::max(index, 0);
}

}  // namespace

// Sets the plain numbers only. The colour slots keep what the type's own initialisers give them,
// so a look that should start with the default colours has to be copied from default_hud_look.
PortHudLook::PortHudLook() {
    for (int i = 0; i < kHudLookNumbers; ++i) {
        numbers[i] = kNumbers[i].value;
    }
}

// Replaces the whole look, so texts, stops and flags from earlier use are gone too; the default
// colours are not filled in here.
void init_hud_look(PortHudLook& look) {
    look = PortHudLook();
}

// The shared default look, made on the first call and never changed after it. Callers get a const
// reference and copy it when they need a look to alter.
const PortHudLook& default_hud_look() {
    static const PortHudLook look = [] {
        PortHudLook made;
        for (int i = 0; i < kHudLookColours; ++i) {
            // The parse result becomes the slot's flag, so a default text that gives no colour
            // leaves its slot unset.
            made.colours[i].set = parse_hud_colour(kColours[i].value, made.colours[i].colour);
        }
        return made;
    }();
    return look;
}

// Applies one property to the look, which keeps everything else it had, so calls can be layered
// and the last one wins. How a value of the wrong kind is met depends on the rule: some fields
// keep their earlier value, others fall back to a default or to "not given". For the path the look
// keeps a pointer into the value, which therefore has to outlive the look's use of it.
void set_hud_look_property(PortHudLook& look, int property, const PortJson& value) {
    if (property < kFirstLookProperty || property > kLastLookProperty) {
        return;
    }
    const Rule rule = look_rules()[property];
    switch (rule.kind) {
        case kRuleNone:
            break;
        case kRuleNumber:
            // Null does not restore the default of a plain number; it leaves the number as the
            // earlier calls set it. The value is stored without any limit on its range.
            if (value.kind == kJsonNumber) {
                look.numbers[rule.index] = value.number;
            }
            break;
        case kRuleOptional: {
            PortHudOptional& field = look.*kOptionals[rule.index];
            if (value.kind == kJsonNumber) {
                field = {true, value.number};
            } else if (is_nothing(value)) {
                // Only the flag is cleared and the old number stays behind it, so readers must
                // test the flag first. A text or a boolean changes nothing.
                field.given = false;
            }
            break;
        }
        case kRuleColour: {
            PortHudColourSlot& slot = look.colours[rule.index];
            if (value.kind == kJsonString) {
                // A text that fails to parse unsets the slot, even if an earlier call had given it
                // a colour.
                slot.set = parse_hud_colour(value.text, slot.colour);
            } else if (is_nothing(value)) {
                slot.set = false;
            }
            break;
        }
        case kRuleFill:
            set_stops(value, look.fillCount, look.fill);
            break;
        case kRuleStroke:
            set_stops(value, look.strokeCount, look.stroke);
            break;
        case kRuleVisible:
            look.visible = json_truthy(value);
            break;
        case kRuleMirror:
            look.mirror = json_truthy(value);
            break;
        case kRuleEnabled:
            look.enabled = json_truthy(value);
            break;
        case kRuleOrigin:
            // A shorter list is ignored and further elements are not read. An element that is no
            // number becomes 0.5, so ["x", 1] gives 0.5 and 1.
            if (value.kind == kJsonArray && value.elements.size() >= 2) {
                look.originX = number_or(value.elements[0], 0.5);
                look.originY = number_or(value.elements[1], 0.5);
            }
            break;
        case kRuleInset:
            // Exactly four sides are needed; anything else, null included, turns the inset off.
            // Within the list a number sets its side, null clears it, and any other kind leaves
            // the side as an earlier call set it.
            if (value.kind == kJsonArray && value.elements.size() == 4) {
                look.insetGiven = true;
                for (size_t i = 0; i < 4; ++i) {
                    const PortJson& side = value.elements[i];
                    if (side.kind == kJsonNumber) {
                        look.inset[i] = {true, side.number};
                    } else if (is_nothing(side)) {
                        look.inset[i].given = false;
                    }
                }
            } else {
                look.insetGiven = false;
            }
            break;
        case kRuleShadowOffset:
            if (value.kind == kJsonArray && value.elements.size() >= 2) {
                look.shadowDx = number_or(value.elements[0], 0.0);
                look.shadowDy = number_or(value.elements[1], 0.0);
            }
            break;
        // One number rounds off all four corners alike, and a list is spread over them: [8, 4]
        // gives 8, 4, 4, 4. An empty list changes nothing, and an element that is no number gives
        // 0.
        case kRuleCorners:
            if (value.kind == kJsonNumber) {
                std::fill(std::begin(look.corners), std::end(look.corners), value.number);
            } else if (value.kind == kJsonArray && !value.elements.empty()) {
                for (size_t i = 0; i < 4; ++i) {
                    look.corners[i] = number_or(spread(value, i), 0.0);
                }
            }
            break;
        case kRuleCornerStyle:
            if (value.kind == kJsonString) {
                std::fill(std::begin(look.cornerStyles), std::end(look.cornerStyles),
                          corner_style_code(value));
            } else if (value.kind == kJsonArray && !value.elements.empty()) {
                // Spread in the same way as the corner sizes, so a size and a style at the same
                // position belong to the same corner.
                for (size_t i = 0; i < 4; ++i) {
                    look.cornerStyles[i] = corner_style_code(spread(value, i));
                }
            }
            break;
        case kRuleCutouts:
            // Emptied before the kind is looked at, so a new list replaces the old one instead of
            // adding to it, and a value that is no array removes the cutouts.
            look.cutoutCount = 0;
            if (value.kind == kJsonArray) {
                for (const PortJson& cut : value.elements) {
                    // The array of cutouts holds kHudLookStops entries; the rest of a longer list
                    // is dropped without a message.
                    if (look.cutoutCount == kHudLookStops) {
                        break;
                    }
                    PortHudCutout& c = look.cutouts[look.cutoutCount++];
                    c.x              = number_or(json_element(cut, 0), 0.0);
                    c.y              = number_or(json_element(cut, 1), 0.0);
                    c.w              = number_or(json_element(cut, 2), 0.0);
                    c.h              = number_or(json_element(cut, 3), 0.0);
                    c.radius         = number_or(json_element(cut, 4), 0.0);
                }
            }
            break;
        case kRuleGlowMode:
            look.glowMode = text_or_empty(value) == "over" ? 1 : 0;
            break;
        case kRuleScanMode:
            look.scanMode = text_or_empty(value) == "lines" ? 1 : 0;
            break;
        case kRuleBlend:
            look.blend = text_or_empty(value) == "add" ? 1 : 0;
            break;
        case kRuleMeterFrom: {
            const std::string_view text = text_or_empty(value);
            // "left", an unknown word and a value that is no text all give 0.
            look.meterFrom              = text == "right" ? 1 : text == "top" ? 2 : text == "bottom" ? 3 : 0;
            break;
        }
        case kRuleAlign: {
            const std::string_view text = text_or_empty(value);
            look.align                  = text == "center" ? 1 : text == "right" ? 2 : 0;
            // Recorded apart from the code, because 0 stands for left, for an unknown word and for
            // no text at all. An unknown word still counts as given.
            look.alignGiven             = value.kind == kJsonString;
            break;
        }
        case kRuleValign: {
            const std::string_view text = text_or_empty(value);
            // The fallback here is 1, the middle, and not 0 as in the other word rules; 0 has to
            // be asked for with "top".
            look.valign                 = text == "top" ? 0 : text == "bottom" ? 2 : 1;
            break;
        }
        case kRuleRevealStyle:
            look.revealStyle = text_or_empty(value) == "warp" ? 1 : 0;
            break;
        case kRuleAxis:
            look.axis = text_or_empty(value) == "y" ? 1 : 0;
            break;
        case kRuleTileFit: {
            const std::string_view text = text_or_empty(value);
            look.tileFit                = text == "start" ? 1 : text == "round" ? 2 : 0;
            break;
        }
        case kRulePathFit: {
            const std::string_view text = text_or_empty(value);
            look.pathFit                = text == "stretch" ? 1 : text == "fit" ? 2 : 0;
            break;
        }
        case kRuleSurface:
            look.surface = named_index(kHudSurfaces, value, "none");
            // Taken from the text itself and not from the index, so a value that is no text clears
            // the flag at the same time as the surface falls back to "none".
            look.organic = value.kind == kJsonString && is_flagged_surface(value.text);
            break;
        case kRuleProfile:
            look.profile = named_index(kHudProfiles, value, "slope");
            break;
        case kRulePattern:
            look.pattern = named_index(kHudPatterns, value, "none");
            break;
        case kRuleBoltStyle:
            look.boltStyle = named_index(kHudBoltStyles, value, "dome");
            break;
        case kRuleWrap:
            if (value.kind == kJsonBool) {
                // Three meanings share one number: true is stored as -1, false as 0, and a number
                // as itself. Readers therefore have to treat a negative wrap as a switch and not
                // as a width.
                look.wrap = value.flag ? -1 : 0;
            } else if (value.kind == kJsonNumber) {
                look.wrap = value.number;
            } else {
                look.wrap = 0;
            }
            break;
        case kRulePathSize:
            if (value.kind == kJsonArray && value.elements.size() == 2) {
                look.pathSizeGiven = true;
                look.pathSizeW     = number_or(value.elements[0], 0.0);
                look.pathSizeH     = number_or(value.elements[1], 0.0);
            } else {
                look.pathSizeGiven = false;
            }
            break;
        case kRulePathSlice:
            // Two or four numbers are accepted. The count is kept because it tells the two forms
            // apart; three numbers, or any other value, give a count of 0.
            if (value.kind == kJsonArray && (value.elements.size() == 2 || value.elements.size() == 4)) {
                look.pathSliceCount = static_cast<int32_t>(value.elements.size());
                for (size_t i = 0; i < value.elements.size(); ++i) {
                    look.pathSlice[i] = number_or(value.elements[i], 0.0);
                }
            } else {
                look.pathSliceCount = 0;
            }
            break;
        case kRulePath:
            // Borrowed, not copied: the look points at the text inside the JSON value. Freeing or
            // moving that value leaves the pointer dangling, which is why the two setters below,
            // which pass a temporary, turn the path away.
            look.path = value.kind == kJsonString ? &value.text : nullptr;
            break;
        case kRuleFont:
            if (value.kind == kJsonString) {
                // A value that is no text keeps the current font, whereas the label below is
                // emptied by it.
                look.font = value.text;
            }
            break;
        case kRuleLabel:
            look.label = value.kind == kJsonString ? value.text : std::string();
            break;
    }
}

// Applies the result of an expression by wrapping it as JSON, so it obeys the same rules as a
// value written in the document: the text "#ff0000" sets a colour slot, for instance. Since the
// wrapped value is never null or a list, an expression cannot take an optional number back, and
// giving one to the inset turns the inset off.
void set_look_from_expr(PortHudLook& look, int property, const PortHudValue& value) {
    if (property == kPathProperty) {
        return;
    }
    // Lives until this function returns, so no rule reached from here may keep its address.
    PortJson json;
    if (value.kind == kHudText) {
        json = json_make_string(value.text);
    } else if (value.kind == kHudBoolean) {
        json = json_make_bool(value.flag);
    } else {
        json = json_make_number(value.number);
    }
    set_hud_look_property(look, property, json);
}

// Applies one value of an animation track. The range is tested here as well as in
// set_hud_look_property, because the colour branch indexes the rules itself.
void set_look_from_track(PortHudLook& look, int property, const PortHudKey& value) {
    if (property == kPathProperty || property < kFirstLookProperty || property > kLastLookProperty) {
        return;
    }
    // The colour is already in channels, so it skips the text parser. On a fill or stroke it
    // replaces the whole list with a single stop. A colour aimed at any other kind of property is
    // dropped.
    if (value.isColour) {
        const Rule rule = look_rules()[property];
        if (rule.kind == kRuleColour) {
            look.colours[rule.index] = {true, value.colour};
        } else if (rule.kind == kRuleFill) {
            look.fillCount = 1;
            look.fill[0]   = value.colour;
        } else if (rule.kind == kRuleStroke) {
            look.strokeCount = 1;
            look.stroke[0]   = value.colour;
        }
        return;
    }
    set_hud_look_property(look, property,
                          value.text.empty() ? json_make_number(value.number) : json_make_string(value.text));
}

namespace {

// 64-bit FNV-1a over the look's fields in record order.
struct LookHasher {
    // The running hash. Whoever creates the hasher supplies the starting value, and each call
    // below folds more bytes into it, so the order of the calls is part of the key.
    uint64_t h;

    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h = (h ^ p[i]) * 0x100000001b3ull;
        }
    }
    // Hashes the bits and not the numeric value, so 0.0 and -0.0 give different keys although they
    // compare equal.
    void number(double v) { bytes(&v, sizeof v); }
    void whole(int32_t v) { bytes(&v, sizeof v); }
    void flag(bool v) {
        // Reduced to a byte of 0 or 1 first, so the key does not rest on how a bool is stored.
        const unsigned char byte = v ? 1 : 0;
        bytes(&byte, 1);
    }
    // Adds no length of its own; a caller that hashes texts one after another has to feed their
    // lengths first.
    void text(std::string_view t) { bytes(t.data(), t.size()); }
    // An optional value or colour slot mixes its flag apart from the bytes, so that "not given" never
    // hashes like a given value whose bytes happen to match.
    void mark(bool set) { h = (h ^ (set ? 1u : 0u)) * 0x9ffaac085635bc91ull; }
    void optional(const PortHudOptional& o) {
        mark(o.given);
        if (o.given) {
            // The number behind a cleared flag is left out, so a stale value from an earlier
            // setting does not change the key.
            number(o.value);
        }
    }
    void colour(const PortHudColour& c) {
        // Copied into a plain array so that exactly the four channels are hashed, in a fixed
        // order, whatever the layout of the struct.
        const float channels[4] = {c.r, c.g, c.b, c.a};
        bytes(channels, sizeof channels);
    }
};

// The numbers that hash_hud_look blanks when the transform is not wanted. The list works together
// with the offsets and the origin at the end of that function; a new number of this sort belongs
// here.
bool is_transform_number(int index) {
    return index == kLookOpacity || index == kLookScale || index == kLookScaleX || index == kLookScaleY ||
           index == kLookRotate || index == kLookFlicker || index == kLookShake;
}

}  // namespace

// Without the transform, looks that differ only in opacity, scale, rotation, flicker, shake,
// offset or origin get the same key; a change of x, y, w or h still changes it. Equal keys make
// equal looks very likely but do not prove them.
uint64_t hash_hud_look(const PortHudLook& look, bool with_transform) {
    // Visibility enters through the starting value, so it is not fed again further down.
    LookHasher k{look.visible ? 0x91599a98306c74a2ull : 0x315446a086a23133ull};
    k.optional(look.x);
    k.optional(look.y);
    k.optional(look.w);
    k.optional(look.h);
    for (int i = 0; i < kHudLookNumbers; ++i) {
        // A blanked number is hashed as 0.0 instead of being skipped, so every number keeps its
        // place in the sequence.
        k.number(!with_transform && is_transform_number(i) ? 0.0 : look.numbers[i]);
    }
    for (const PortHudColourSlot& slot : look.colours) {
        k.mark(slot.set);
        if (slot.set) {
            k.colour(slot.colour);
        }
    }
    k.optional(look.scan);
    k.optional(look.lit);
    k.optional(look.pathScale);
    // Only the stops in use: a fill cut from three colours to one keeps the old stops behind its count.
    k.whole(look.fillCount);
    // The clamp keeps the loop inside the array even if a count was set to something the setters
    // here would not produce.
    for (int32_t i = 0; i < std::clamp(look.fillCount, 0, kHudLookStops); ++i) {
        k.colour(look.fill[i]);
    }
    k.whole(look.strokeCount);
    for (int32_t i = 0; i < std::clamp(look.strokeCount, 0, kHudLookStops); ++i) {
        k.colour(look.stroke[i]);
    }
    for (double corner : look.corners) {
        k.number(corner);
    }
    for (int32_t style : look.cornerStyles) {
        k.whole(style);
    }
    k.whole(look.cutoutCount);
    for (int32_t i = 0; i < std::clamp(look.cutoutCount, 0, kHudLookStops); ++i) {
        const PortHudCutout& c = look.cutouts[i];
        k.number(c.x);
        k.number(c.y);
        k.number(c.w);
        k.number(c.h);
        k.number(c.radius);
    }
    k.flag(look.insetGiven);
    for (const PortHudOptional& side : look.inset) {
        k.optional(side);
    }
    k.number(look.shadowDx);
    k.number(look.shadowDy);
    // Fed in a fixed order, so exchanging the values of two fields, say a glowMode of 1 and a
    // blend of 0, gives a different key.
    for (int32_t v : {look.glowMode, look.scanMode, look.blend, look.meterFrom, look.align}) {
        k.whole(v);
    }
    k.flag(look.alignGiven);
    k.whole(look.valign);
    k.number(look.wrap);
    k.whole(look.surface);
    k.flag(look.organic);
    for (int32_t v : {look.profile, look.pattern, look.boltStyle, look.revealStyle}) {
        k.whole(v);
    }
    k.flag(look.mirror);
    for (int32_t v : {look.axis, look.tileFit, look.pathFit}) {
        k.whole(v);
    }
    // The path by its text: the tooltip's plate keeps one text whose outline changes in place, so its
    // address would keep one key for every outline.
    k.mark(look.path != nullptr);
    if (look.path != nullptr) {
        // The length goes in before the text, which marks where the path ends and the fields after
        // it begin.
        k.whole(static_cast<int32_t>(look.path->size()));
        k.text(*look.path);
    }
    k.flag(look.pathSizeGiven);
    k.number(look.pathSizeW);
    k.number(look.pathSizeH);
    k.whole(look.pathSliceCount);
    for (int32_t i = 0; i < std::clamp(look.pathSliceCount, 0, 4); ++i) {
        k.number(look.pathSlice[i]);
    }
    // Lengths before the texts, so that moving bytes from one text to the next changes the key.
    k.whole(static_cast<int32_t>(look.font.size()));
    k.text(look.font);
    k.whole(static_cast<int32_t>(look.text.size()));
    k.text(look.text);
    // Nothing is fed when the transform is left out, so a look can move or turn about another
    // origin and keep its key.
    if (with_transform) {
        k.number(look.xOffset);
        k.number(look.yOffset);
        k.number(look.originX);
        k.number(look.originY);
    }
    return k.h;
}
