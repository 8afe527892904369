// The full-colour pictures (read-write bindings 4 to 6): the map's RGB words, the shown screen's and the copy of
// the map's before a distortion group.
layout(std430, set = 1, binding = 4) buffer MapRgb { uint gMapRgb[]; };
layout(std430, set = 1, binding = 5) buffer ShownRgb { uint gShownRgb[]; };
layout(std430, set = 1, binding = 6) buffer PrevRgb { uint gPrevRgb[]; };
