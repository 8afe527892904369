/*
 * Turns the words of HUD documents into stable numbers and back, and computes the easing curves. A
 * property's number is its position in one array, with a reverse map built from the same array.
 * Action texts are matched against two literal tables and two digit patterns that give a kind and
 * an argument, and a third array, indexed by that kind, leads to the button's slot. Triggers and
 * easings are positions in the word sets of port_hud_words.h. A lookup that finds nothing gives
 * the empty text or -1 and reports no error.
 */
#include "port/hud/port_hud_vocab.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "port/hud/port_hud_words.h"

namespace {

// The property names in number order: the number is what layouts and timelines store.
// clang-format off
constexpr std::string_view kPropertyNames[kHudPropertyCount] = {
    "id", "kind", "ax", "ay", "x", "y", "w", "h", "visible", "clamp",  // 0
    "origin", "hover", "layers", "opacity", "scale", "scaleX", "scaleY", "rotate", "shake", "flicker",  // 10
    "note", "between", "overlap", "z", "image", "rect", "text", "slot", "inset", "tint",  // 20
    "add", "addColor", "glow", "glowColor", "glowRadius", "glowMode", "wipe", "wipeAngle", "wipeSoft", "scan",  // 30
    "scanMode", "scanAngle", "scanWidth", "scanSpacing", "scanColor", "scanStrength", "blend", "crop", "meter", "meterFrom",  // 40
    "fill", "stroke", "line", "radius", "font", "size", "color", "align", "valign", "wrap",  // 50
    "lineHeight", "shadow", "outline", "outlineWidth", "shadowBlur", "shadowOffset", "tracking", "shape", "corners", "cornerStyle",  // 60
    "cutouts", "fillAngle", "glass", "glassTint", "glassBlur", "glassNoise", "glassStreak", "bevel", "bevelStrength", "light",  // 70
    "highlight", "innerShadow", "innerShadowStrength", "rim", "rimWidth", "rimColor", "innerGlow", "innerGlowSize", "outerGlow", "outerGlowSize",  // 80
    "holo", "lines", "lineSpacing", "energy", "energyColor", "energyWidth", "look", "material", "surface", "surfaceA",  // 90
    "surfaceB", "surfaceC", "surfaceScale", "gloss", "wear", "detail", "surfaceSpeed", "mirror", "wobble", "wobbleScale",  // 100
    "wobbleSpeed", "spines", "spineSpacing", "spineWidth", "spineLean", "bow", "smooth", "segments", "segmentGap", "seams",  // 110
    "seamWidth", "seamStrength", "bolts", "boltInset", "boltSpacing", "boltColor", "inlay", "inlayDepth", "inlayGlow", "inlayColor",  // 120
    "reveal", "revealStyle", "revealColor", "run", "axis", "runFit", "inserts", "insertEvery", "insertAlign", "insertY",  // 130
    "places", "lit", "lightElevation", "lightStrength", "ambient", "lightColor", "artLight", "artElevation", "specular", "roughness",  // 140
    "reflect", "emissive", "grime", "grimeScale", "contrast", "saturation", "grade", "exposure", "lampColor", "lampGlow",  // 150
    "lampGlowStrength", "lampPulse", "lampRate", "lampFlicker", "glassLines", "sweepColor", "power", "regions", "path", "pathSize",  // 160
    "pathFit", "pathScale", "pathSlice", "profile", "profileSteps", "profileAt", "profileWidth", "panelLines", "panelLineInset", "panelLineGap",  // 170
    "panelLineWidth", "seamAngle", "pattern", "patternScale", "patternDepth", "patternInset", "patternAngle", "patternWall", "scratches", "scratchScale",  // 180
    "scratchAngle", "scratchWander", "castShadow", "elevation", "shadowSoft", "tileEvery", "tileEnd", "tileFit", "relief", "crest",  // 190
    "grid", "edgeWear", "edgeWearWidth", "edgeWearColor", "sheen", "sheenColor", "boltStyle", "action", "tip", "weight",  // 200
    "split", "rowH", "view", "backing", "enabled", "label", "ride", "each", "team", "more",  // 210
    "order", "gap", "teamGap", "teamH", "splitGap", "max", "icon", "chart", "chartPad", "gridLines",  // 220
    "dot",  // 230
};
// clang-format on

struct NamedAction {
    std::string_view text;
    int32_t          kind;
    int32_t          argument;
};

// These match before the dotted texts are tried. parse_hud_action does not read the argument of
// these rows, so an action that needs one belongs in kNamedActions.
constexpr NamedAction kPlainActions[] = {
    {"menu", kHudActionMenu, 0},           {"diplomacy", kHudActionDiplomacy, 0},
    {"messaging", kHudActionMessaging, 0}, {"terrain", kHudActionTerrain, 0},
    {"idle", kHudActionIdle, 0},           {"army", kHudActionArmy, 0},
};

// Rows may share a kind and differ only in the argument: "stats.page.next" gives kind 15 with -1,
// "stats.page.lost" gives kind 15 with 3.
constexpr NamedAction kNamedActions[] = {
    {"replay.play", kHudActionReplayPlay, 0},
    {"replay.slower", kHudActionReplaySlower, 0},
    {"replay.faster", kHudActionReplayFaster, 0},
    {"replay.tv", kHudActionReplayTv, 0},
    {"replay.follow", kHudActionReplayFollow, 0},
    {"replay.seek", kHudActionReplaySeek, 0},
    {"stats.popup", kHudActionStatsPopup, 0},
    {"stats.side", kHudActionStatsSide, 0},
    {"stats.page.next", kHudActionStatsPage, -1},
    {"stats.page.prev", kHudActionStatsPage, -2},
    {"stats.page.overview", kHudActionStatsPage, 0},
    {"stats.page.income", kHudActionStatsPage, 1},
    {"stats.page.army", kHudActionStatsPage, 2},
    {"stats.page.lost", kHudActionStatsPage, 3},
    {"vision", kHudActionVision, 0},
};

// The slot kind of each action kind that has a slot of its own, in action-kind order.
constexpr int32_t kButtonSlots[] = {
    kHudSlotMenu,   kHudSlotDiplomacy, kHudSlotMessaging, kHudSlotTerrain, kHudSlotIdle, kHudSlotArmy,
    kHudSlotGroups, kHudSlotPlay,      kHudSlotSlower,    kHudSlotFaster,  kHudSlotTv,   kHudSlotFollow,
};

}  // namespace

// The array is sized by kHudPropertyCount, so one name too many fails to compile, while one too
// few leaves an empty text at the end.
std::string_view hud_property_name(int index) {
    if (index < 0 || index >= kHudPropertyCount) {
        return {};
    }
    return kPropertyNames[index];
}

int hud_property_index(std::string_view text) {
    // Built once, thread-safely, and only read afterwards; the keys view the table's literals.
    static const std::unordered_map<std::string_view, int> by_name = [] {
        std::unordered_map<std::string_view, int> map;
        for (int i = 0; i < kHudPropertyCount; ++i) {
            // emplace keeps an entry that is already there, so a name listed twice would be found
            // under its lower number.
            map.emplace(kPropertyNames[i], i);
        }
        return map;
    }();
    auto found = by_name.find(text);
    return found == by_name.end() ? -1 : found->second;
}

// Matching is exact, and `argument` is written even when nothing matches, so a caller's old value
// does not survive the call.
int parse_hud_action(std::string_view text, int& argument) {
    argument = 0;
    for (const NamedAction& action : kPlainActions) {
        if (action.text == text) {
            return action.kind;
        }
    }
    // The length is tested first, so back() is not reached for an empty text, and exactly one
    // digit is accepted: "group.10" has 8 characters where 7 are wanted.
    auto digit_after = [&](std::string_view prefix, char highest) {
        return text.size() == prefix.size() + 1 && text.substr(0, prefix.size()) == prefix &&
               text.back() >= '0' && text.back() <= highest;
    };
    if (digit_after("group.", '9')) {
        argument = text.back() - '0';
        return kHudActionGroup;
    }
    for (const NamedAction& action : kNamedActions) {
        if (action.text == text) {
            argument = action.argument;
            return action.kind;
        }
    }
    // Plain "vision" has matched in the table above. "vision.7" gives kHudActionVisionPlayer with
    // 7, and "vision.8" falls through to -1.
    if (digit_after("vision.", '7')) {
        argument = text.back() - '0';
        return kHudActionVisionPlayer;
    }
    // An unmatched text gives -1, the same as no action; a record that tells the two apart has to
    // store kHudActionUnknown itself.
    return kHudActionNone;
}

// Written out by hand and not built from the tables, so a new action has to be added here as well.
std::string_view hud_action_list() {
    return "menu, diplomacy, messaging, terrain, idle, army, group.0 to group.9, replay.play, replay.slower, "
           "replay.faster, replay.tv, replay.follow, replay.seek, stats.popup, stats.side, stats.page.next, "
           "stats.page.prev, stats.page.overview, stats.page.income, stats.page.army, stats.page.lost, "
           "vision, "
           "vision.0 to vision.7";
}

// Kinds 0 to 11 index the array directly, for example kHudActionIdle, 4, gives kHudSlotIdle, 8.
// From kHudActionReplaySeek, 12, on there is no slot.
int hud_button_slot_kind(int action_kind) {
    if (action_kind < 0 || action_kind >= static_cast<int>(std::size(kButtonSlots))) {
        return kHudSlotNone;
    }
    return kButtonSlots[action_kind];
}

int hud_trigger_index(std::string_view text) {
    return hud_word_index(kHudEvents, text);
}

// The position has to agree with PortHudEasing, because hud_ease switches on it: "inOut" is found
// at 3, which is kHudEaseInOut.
int hud_easing_index(std::string_view text) {
    return hud_word_index(kHudEasings, text);
}

// Each named curve gives 0 at x = 0 and 1 at x = 1. Halfway, kHudEaseIn gives 0.125 and
// kHudEaseOut 0.875.
double hud_ease(int easing, double x) {
    switch (easing) {
        case kHudEaseIn:
            return x * x * x;
        case kHudEaseOut: {
            double rest = 1.0 - x;
            return 1.0 - rest * rest * rest;
        }
        // Two cubic halves that meet at 0.5: x = 0.25 gives 0.0625 and x = 0.75 gives 0.9375.
        case kHudEaseInOut: {
            if (x < 0.5) {
                return 4.0 * x * x * x;
            }
            double rest = 2.0 - 2.0 * x;
            return 1.0 - rest * rest * rest / 2.0;
        }
        // Overshoots before it settles: x = 0.5 gives about 1.088, so a moved value passes its
        // target and comes back.
        case kHudEaseBack: {
            double t = x - 1.0;
            return 1.0 + 2.70158 * t * t * t + 1.70158 * t * t;
        }
        case kHudEaseStep:
            return x >= 1.0 ? 1.0 : 0.0;
        // A damped swing that reaches about 1.24 near x = 0.29. The divisor is the numerator's own
        // value at x = 1, which makes the curve end on exactly 1.
        case kHudEaseSpring:
            return (1.0 - std::exp(-5.0 * x) * std::cos(11.0 * x)) / (1.0 - std::exp(-5.0) * std::cos(11.0));
        default:
            return x;
    }
}
