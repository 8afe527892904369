// The cell codes of a build-site check: a higher code is worse, 0 a fine site. Unit creation and a
// building's death read them beside the checks' own callers, so they sit with the unit record.
#pragma once

#include <cstdint>

enum : uint8_t {
    kSiteFine         = 0,
    kSiteHiddenUnit   = 1,  // a cloaked unit the player does not detect stands in the way
    kSiteNearResource = 2,  // a resource depot too close to a resource
    kSiteOutsideMap   = 3,
    kSiteBlocked      = 4,  // terrain, a building or a unit
    kSiteNoCreep      = 5,
    kSiteNotPowered   = 6,
    kSiteUnreachable  = 7,
    kSiteNoGeyser     = 8,
    kSiteNotVisible   = 9,
    kSiteNotExplored  = 10,
};
