/*
 * Defines the one object behind each event list that the header declares extern, so the code that
 * raises an event and the code that listens share the same list. Both template arguments must
 * match the header's declaration, or the build fails. No list depends on another, so their order
 * here carries no meaning.
 */
#include "map/map_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<GameViewAreaRedrawn, GameViewAreaRedrawnPlace>             game_view_area_redrawn;
// With constinit the build stops if a list's initialiser can no longer run at compile time;
// without it, the list could be constructed during start-up, after a listener was already placed,
// and lose it.
constinit EventList<ViewScrolled, ViewScrolledPlace>                           view_scrolled;
constinit EventList<ViewMoveAsked, ViewMoveAskedPlace>                         view_move_asked;
constinit EventList<ScrollAnimationCancelled, ScrollAnimationCancelledPlace>   scroll_animation_cancelled;
constinit EventList<ScrollAnimationPassing, ScrollAnimationPassingPlace>       scroll_animation_passing;
constinit EventList<MinimapPictureChanged, MinimapPictureChangedPlace>         minimap_picture_changed;
constinit EventList<MinimapResized, MinimapResizedPlace>                       minimap_resized;
constinit EventList<ViewTileDrawn, ViewTileDrawnPlace>                         view_tile_drawn;
constinit EventList<CreepEdgeDrawn, CreepEdgeDrawnPlace>                       creep_edge_drawn;
constinit EventList<StarPictureDrawn, StarPictureDrawnPlace>                   star_picture_drawn;
constinit EventList<ViewFogShaded, ViewFogShadedPlace>                         view_fog_shaded;
constinit EventList<TilesetPaletteLoaded, TilesetPaletteLoadedPlace>           tileset_palette_loaded;
constinit EventList<TilesetColourCyclesChosen, TilesetColourCyclesChosenPlace> tileset_colour_cycles_chosen;
// This list and the three below reach listeners of the units, which act on the game itself, so
// raising one at another moment can alter play and not only the picture.
constinit EventList<TilesetGridsMade, TilesetGridsMadePlace>                   tileset_grids_made;
constinit EventList<TilesetFreeing, TilesetFreeingPlace>                       tileset_freeing;
constinit EventList<CreepRecessionReset, CreepRecessionResetPlace>             creep_recession_reset;
constinit EventList<CreepAreaReceding, CreepAreaRecedingPlace>                 creep_area_receding;
