#include "world/extended_fog.h"

#include "port/data/port_players.h"

// Constant-initialised: no grids and no viewers before the vision makes and sets them.
constinit ExtendedFog extended_fog;

namespace {

// The grids stay made after a game with extended players; a game without them reads none.
bool grids_on() {
    return extended_players_enabled && extended_fog.unseen != nullptr && extended_fog.unexplored != nullptr;
}

}  // namespace

bool tile_visible_to_viewers(int tile) {
    return grids_on() && extended_fog.viewers.any() && tile >= 0 && tile < kVisionGridTiles &&
           (extended_fog.viewers & ~extended_fog.unseen[tile]).any();
}

bool tile_explored_by_viewers(int tile) {
    return grids_on() && extended_fog.viewers.any() && tile >= 0 && tile < kVisionGridTiles &&
           (extended_fog.viewers & ~extended_fog.unexplored[tile]).any();
}
