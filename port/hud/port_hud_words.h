// The fixed vocabularies of a HUD design's documents: the slot kinds and the word sets its readers check
// member names and texts against.
//
// The sets are constants of the document formats. Their words and their order are part of the formats and
// of the messages that list them, so each set is kept here once, in the order the messages use, and every
// reader names the set it means. Matching is exact: same bytes, case counts, no trimming.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The kind of a slot: where one of the game's own pieces of interface or one of the fixed controls sits.
// The numbers index the hide flags stored in the HUD settings and every table kept per kind, so they are
// fixed; -1 is no kind.
enum PortHudSlotKind : int32_t {
    kHudSlotNone      = -1,
    kHudSlotMinimap   = 0,
    kHudSlotSelection = 1,
    kHudSlotPortrait  = 2,
    kHudSlotCard      = 3,
    kHudSlotResources = 4,
    kHudSlotTime      = 5,
    kHudSlotApm       = 6,
    kHudSlotGroups    = 7,
    kHudSlotIdle      = 8,
    kHudSlotChat      = 9,
    kHudSlotAlerts    = 10,
    kHudSlotArmy      = 11,
    kHudSlotMenu      = 12,
    kHudSlotDiplomacy = 13,
    kHudSlotMessaging = 14,
    kHudSlotTerrain   = 15,
    kHudSlotPlay      = 16,
    kHudSlotSlower    = 17,
    kHudSlotFaster    = 18,
    kHudSlotTv        = 19,
    kHudSlotFollow    = 20,
    kHudSlotPlayers   = 21,
    kHudSlotStats     = 22,
};

inline constexpr int kHudSlotKindCount = 23;

// A word set: an ordered, fixed list of words.
using PortHudWords = std::span<const std::string_view>;

// The members of a style document (19).
inline constexpr std::string_view kHudStyleKeysList[] = {
    "kind",    "version", "id",      "name",        "race",  "note",      "palette",
    "easings", "sounds",  "assets",  "shape",       "looks", "timelines", "layers",
    "lights",  "parts",   "tooltip", "musicPlayer", "slots",
};
inline constexpr PortHudWords kHudStyleKeys{kHudStyleKeysList};

// The members of a style's timeline (8).
inline constexpr std::string_view kHudStyleTimelineKeysList[] = {
    "on", "panel", "end", "stops", "tracks", "cues", "drop", "note",
};
inline constexpr PortHudWords kHudStyleTimelineKeys{kHudStyleTimelineKeysList};

// The members of a style's tooltip (25).
inline constexpr std::string_view kHudTooltipKeysList[] = {
    "pad",    "frame",    "gap",     "minWidth",  "maxWidth",   "corner",   "cornerStyle",
    "tab",    "tabWidth", "strip",   "stripSize", "stripInset", "rule",     "keyPad",
    "keyGap", "icon",     "iconGap", "costGap",   "mark",       "markLine", "short",
    "icons",  "offset",   "margin",  "note",
};
inline constexpr PortHudWords kHudTooltipKeys{kHudTooltipKeysList};

// The tooltip members that hold a size (16).
inline constexpr std::string_view kHudTooltipSizesList[] = {
    "frame",      "gap",    "minWidth", "maxWidth", "corner",  "tab",      "tabWidth", "stripSize",
    "stripInset", "keyGap", "icon",     "iconGap",  "costGap", "markLine", "offset",   "margin",
};
inline constexpr PortHudWords kHudTooltipSizes{kHudTooltipSizesList};

// The costs a tooltip shows (4).
inline constexpr std::string_view kHudCostsList[] = {
    "minerals",
    "gas",
    "supply",
    "energy",
};
inline constexpr PortHudWords kHudCosts{kHudCostsList};

// The race letters: the swarm race, the human race, the psionic race (3).
inline constexpr std::string_view kHudRaceLettersList[] = {
    "S",
    "V",
    "A",
};
inline constexpr PortHudWords kHudRaceLetters{kHudRaceLettersList};

// The members of the music player's style (6).
inline constexpr std::string_view kHudMusicKeysList[] = {
    "version", "note", "colors", "materials", "fonts", "sounds",
};
inline constexpr PortHudWords kHudMusicKeys{kHudMusicKeysList};

// The pieces of the music player a material dresses (6).
inline constexpr std::string_view kHudMusicPiecesList[] = {
    "frame", "title", "button", "lit", "menu", "shade",
};
inline constexpr PortHudWords kHudMusicPieces{kHudMusicPiecesList};

// The music player's font roles (3).
inline constexpr std::string_view kHudMusicFontRolesList[] = {
    "lcd",
    "text",
    "title",
};
inline constexpr PortHudWords kHudMusicFontRoles{kHudMusicFontRolesList};

// The music player's sound moments (4).
inline constexpr std::string_view kHudMusicMomentsList[] = {
    "open",
    "close",
    "shade",
    "denied",
};
inline constexpr PortHudWords kHudMusicMoments{kHudMusicMomentsList};

// The fonts a design may name (6).
inline constexpr std::string_view kHudFontsList[] = {
    "eurostile", "eurostile-ext", "orlenvik", "chakra-petch", "saira", "michroma",
};
inline constexpr PortHudWords kHudFonts{kHudFontsList};

// The easings, in easing-number order (7).
inline constexpr std::string_view kHudEasingsList[] = {
    "linear", "in", "out", "inOut", "back", "step", "spring",
};
inline constexpr PortHudWords kHudEasings{kHudEasingsList};

// The music player's colour roles (59).
inline constexpr std::string_view kHudMusicColourRolesList[] = {
    "faceTop",      "faceBottom",  "rim",         "rimOff",    "rimGlow",     "bevel",       "titleGlow",
    "titleInk",     "titleInkOff", "titleRule",   "mark",      "glow",        "lcd",         "lcdRim",
    "lcdGlow",      "lcdEdge",     "well",        "segment",   "segmentOff",  "segmentGlow", "led",
    "ledOff",       "ink",         "inkHi",       "inkDim",    "inkOff",      "rule",        "buttonTop",
    "buttonBottom", "buttonRim",   "buttonRimHi", "buttonLip", "buttonLipHi", "buttonInk",   "transportInk",
    "accent",       "track",       "trackGlow",   "fill",      "fillGlow",    "knob",        "knobRim",
    "knobHi",       "knobRimHi",   "knobGlow",    "visLow",    "visHigh",     "visPeak",     "select",
    "selectLine",   "current",     "hover",       "scroll",    "art",         "menu",        "menuRim",
    "menuInk",      "note",        "noteRim",
};
inline constexpr PortHudWords kHudMusicColourRoles{kHudMusicColourRolesList};

// A panel's "tip" (6).
inline constexpr std::string_view kHudTipPlacementsList[] = {
    "auto", "above", "below", "left", "right", "none",
};
inline constexpr PortHudWords kHudTipPlacements{kHudTipPlacementsList};

// The members of a panel (26).
inline constexpr std::string_view kHudPanelKeysList[] = {
    "id",    "kind",    "ax",    "ay",      "x",       "y",     "w",      "h",       "visible",
    "clamp", "origin",  "hover", "layers",  "opacity", "scale", "scaleX", "scaleY",  "rotate",
    "shake", "flicker", "note",  "between", "overlap", "z",     "tip",    "outside",
};
inline constexpr PortHudWords kHudPanelKeys{kHudPanelKeysList};

// The members of a layer's region (31).
inline constexpr std::string_view kHudRegionKeysList[] = {
    "id",         "path",     "rect",           "brush",         "pick",      "feather",    "invert",
    "note",       "light",    "lightElevation", "lightStrength", "ambient",   "lightColor", "height",
    "bevel",      "parallax", "specular",       "roughness",     "reflect",   "emissive",   "grime",
    "grimeScale", "contrast", "saturation",     "grade",         "lampPulse", "lampRate",   "lampFlicker",
    "glassLines", "scan",     "shimmer",
};
inline constexpr PortHudWords kHudRegionKeys{kHudRegionKeysList};

// The slot kinds' names, in kind order (23).
inline constexpr std::string_view kHudSlotNamesList[] = {
    "minimap", "selection", "portrait", "card", "resources", "time",      "apm",       "groups",
    "idle",    "chat",      "alerts",   "army", "menu",      "diplomacy", "messaging", "terrain",
    "play",    "slower",    "faster",   "tv",   "follow",    "players",   "stats",
};
inline constexpr PortHudWords kHudSlotNames{kHudSlotNamesList};

// The slots whose layer may take "align" (9).
inline constexpr std::string_view kHudButtonSlotsList[] = {
    "menu", "diplomacy", "messaging", "terrain", "play", "slower", "faster", "tv", "follow",
};
inline constexpr PortHudWords kHudButtonSlots{kHudButtonSlotsList};

// What a track's "prop" may move on a panel (9).
inline constexpr std::string_view kHudPanelPropsList[] = {
    "x", "y", "opacity", "scale", "scaleX", "scaleY", "rotate", "shake", "flicker",
};
inline constexpr PortHudWords kHudPanelProps{kHudPanelPropsList};

// What a track's "prop" may move on a slot layer (10).
inline constexpr std::string_view kHudSlotPropsList[] = {
    "x", "y", "opacity", "scale", "scaleX", "scaleY", "rotate", "wipe", "flicker", "shake",
};
inline constexpr PortHudWords kHudSlotProps{kHudSlotPropsList};

// What a track's "prop" may move on a region (22).
inline constexpr std::string_view kHudRegionPropsList[] = {
    "light",       "lightElevation", "lightStrength", "ambient",   "lightColor", "height",
    "bevel",       "parallax",       "specular",      "roughness", "reflect",    "emissive",
    "grime",       "contrast",       "saturation",    "grade",     "lampPulse",  "lampRate",
    "lampFlicker", "glassLines",     "scan",          "shimmer",
};
inline constexpr PortHudWords kHudRegionProps{kHudRegionPropsList};

// The members of an option (5).
inline constexpr std::string_view kHudOptionKeysList[] = {
    "id", "label", "help", "default", "values",
};
inline constexpr PortHudWords kHudOptionKeys{kHudOptionKeysList};

// The members of an option's value (5).
inline constexpr std::string_view kHudOptionValueKeysList[] = {
    "id", "label", "help", "set", "band",
};
inline constexpr PortHudWords kHudOptionValueKeys{kHudOptionValueKeysList};

// The fields an option's "set" cannot change (10).
inline constexpr std::string_view kHudFixedFieldsList[] = {
    "id", "layers", "slot", "image", "rect", "text", "shape", "run", "between", "outside",
};
inline constexpr PortHudWords kHudFixedFields{kHudFixedFieldsList};

// The values of "start"'s "stats.page" (4).
inline constexpr std::string_view kHudStatsPagesList[] = {
    "overview",
    "income",
    "army",
    "lost",
};
inline constexpr PortHudWords kHudStatsPages{kHudStatsPagesList};

// The other members of "start" (5).
inline constexpr std::string_view kHudStartKeysList[] = {
    "stats.side", "stats.popup", "replay.tv", "replay.follow", "minimap.terrain",
};
inline constexpr PortHudWords kHudStartKeys{kHudStartKeysList};

// The events a timeline's "on" names, in trigger-number order (28).
inline constexpr std::string_view kHudEventsList[] = {
    "game.start",     "game.victory",       "game.defeat",   "select.change", "alert.attack",
    "alert.minerals", "alert.gas",          "alert.supply",  "research.done", "unit.done",
    "panel.hover",    "panel.leave",        "panel.press",   "console.in",    "console.out",
    "selection.page", "selection.subgroup", "group.recall",  "group.set",     "tip.show",
    "tip.hide",       "replay.pause",       "replay.resume", "replay.speed",  "replay.vision",
    "stats.show",     "stats.hide",         "replay.seek",
};
inline constexpr PortHudWords kHudEvents{kHudEventsList};

// What a track's "prop" may move on a layer of any other kind (103).
inline constexpr std::string_view kHudLayerPropsList[] = {
    "x",
    "y",
    "opacity",
    "scale",
    "scaleX",
    "scaleY",
    "rotate",
    "tint",
    "add",
    "addColor",
    "glow",
    "glowColor",
    "glowRadius",
    "wipe",
    "scan",
    "scanStrength",
    "flicker",
    "shake",
    "meter",
    "fill",
    "stroke",
    "color",
    "size",
    "line",
    "radius",
    "outline",
    "outlineWidth",
    "tracking",
    "corners",
    "glass",
    "glassTint",
    "glassNoise",
    "glassStreak",
    "bevel",
    "bevelStrength",
    "light",
    "highlight",
    "innerShadow",
    "innerShadowStrength",
    "rim",
    "rimWidth",
    "rimColor",
    "innerGlow",
    "innerGlowSize",
    "outerGlow",
    "outerGlowSize",
    "holo",
    "lines",
    "energy",
    "energyColor",
    "energyWidth",
    "surfaceA",
    "surfaceB",
    "surfaceC",
    "gloss",
    "wear",
    "detail",
    "wobble",
    "spines",
    "bow",
    "smooth",
    "segmentGap",
    "inlay",
    "inlayGlow",
    "inlayColor",
    "boltColor",
    "reveal",
    "revealColor",
    "lit",
    "lightElevation",
    "lightStrength",
    "ambient",
    "lightColor",
    "specular",
    "roughness",
    "reflect",
    "emissive",
    "grime",
    "contrast",
    "saturation",
    "grade",
    "exposure",
    "lampColor",
    "lampGlow",
    "lampGlowStrength",
    "lampPulse",
    "lampRate",
    "lampFlicker",
    "glassLines",
    "power",
    "pathScale",
    "profileAt",
    "patternDepth",
    "scratches",
    "castShadow",
    "elevation",
    "shadowSoft",
    "relief",
    "crest",
    "edgeWear",
    "edgeWearColor",
    "sheen",
    "sheenColor",
};
inline constexpr PortHudWords kHudLayerProps{kHudLayerPropsList};

// The names a style's look may not hold: they place or name things, which only the layout does (12).
inline constexpr std::string_view kHudLayoutOnlyNamesList[] = {
    "x", "y", "w", "h", "inset", "id", "text", "slot", "image", "rect", "shape", "look"};
inline constexpr PortHudWords kHudLayoutOnlyNames{kHudLayoutOnlyNamesList};

// hud_slot_kind_name
// The name of a kind; the empty text for any number outside 0 to 22.
std::string_view hud_slot_kind_name(int kind);

// hud_slot_kind_by_name
// The kind whose name equals the text exactly, or -1.
int hud_slot_kind_by_name(std::string_view text);

// is_hud_word
// True when the text equals one of the set's words.
bool is_hud_word(PortHudWords set, std::string_view text);

// hud_word_index
// The position of the text in the set, or -1: the number of a word in the sets whose order is a numbering.
int hud_word_index(PortHudWords set, std::string_view text);

// join_hud_words
// The set's words in order with the separator between them, for the messages that list a set.
std::string join_hud_words(PortHudWords set, std::string_view separator);
