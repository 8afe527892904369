// Map areas: shapes that a mod's scripts mark on the map with vq.area (a circle, ring, rectangle, polygon or
// line), drawn in a look of types.json's marks, lit by the units near them, rippling where a unit crosses
// their edge, and shown on the minimap.
//
// Areas are presentation for the local player only. They live outside the game's state block, are never
// saved nor hashed, animate on the wall clock (milliseconds) and vq.area returns nothing, so that every copy
// of a game plays the same with them or without them. Floating point is used here for that reason: nothing
// of it ever feeds the simulation. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/script_api.h"
#include "luau/VM.h"
#include "port/data/port_marks.h"

struct MinimapShape;

enum AreaShape : int32_t { kAreaCircle = 0, kAreaRing = 1, kAreaRect = 2, kAreaPolygon = 3, kAreaLine = 4 };
enum AreaFadePlayers : int32_t { kFadeMe = 0, kFadeAllies = 1, kFadeAll = 2, kFadeList = 3 };

inline constexpr size_t   kMostAreas         = 32;
inline constexpr size_t   kMostAreaCorners   = 64;
inline constexpr size_t   kMostAreaCrossings = 8;
inline constexpr double   kAreaSizeMost      = 1048576;
inline constexpr uint64_t kAreaRemovalMs     = 500;
inline constexpr uint64_t kAreaCrossingMs    = 2000;

// The units last seen on each side of an area's edge.
struct AreaSide {
    uint32_t unit   = 0;
    double   x      = 0;
    double   y      = 0;
    bool     inside = false;
};

// A unit's crossing of an edge: where along the edge (s, pixels from its start), where and which way.
struct AreaCrossing {
    double   s = 0, x = 0, y = 0, dx = 0, dy = 0, cosine = 0;
    uint64_t time    = 0;
    bool     leaving = false;
};

struct PortArea {
    std::string                            id;
    int32_t                                shape = kAreaCircle;
    double                                 x = 0, y = 0, w = 0, h = 0, radius = 0, x2 = 0, y2 = 0;
    std::vector<std::pair<double, double>> points;
    int32_t                                colour_player = -1;
    uint32_t                               colour        = 0xFFFFFF;
    ScriptPlayerSet                        players       = ScriptPlayerSet().set();
    double               fill = 0, edge = 1, edge_width = 2, dash = 0, soft = 0, pulse = 0, pulse_depth = 0.3;
    bool                 fade_on      = false;
    int32_t              fade_players = kFadeMe;
    std::vector<int32_t> fade_list;
    double               near     = 192;
    int32_t              curve    = kMarkCurveSmooth;
    double               most     = 1;
    double               least    = 0;
    bool                 glow     = true;
    int32_t              layer    = kMarkLayerGround;
    int32_t              crossing = kMarkCrossingNone;
    PortMark             look;
    uint64_t             made           = 0;
    uint64_t             removing_since = 0;
    std::vector<AreaSide>     sides;
    std::vector<AreaCrossing> crossings;
};

// One unit of the scan: its sprite's place, id, owner, and how the local player sees it.
struct AreaUnit {
    double   x = 0, y = 0;
    uint32_t unit     = 0;
    int32_t  owner    = 0;
    bool     seen     = false;
    bool     friendly = false;
};

// An edge segment; s is the distance along the edge at its middle.
struct AreaSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, s = 0;
};

// The areas of the game, in the order first made.
std::vector<PortArea>& map_areas();

// The clock the areas animate on: wall-clock milliseconds, or the given clock (tests); null restores it.
void     set_areas_clock(uint64_t (*clock)());
uint64_t areas_now();

// script_area: vq.area's handler.
int script_area(Luau::lua_State* L);

// areas_put: the record stored under its id (an update keeps its place, made time, sides and crossings, and
// cancels a removal); a 33rd id is dropped silently.
void areas_put(PortArea area);
// areas_remove: the area of that id starts its removal (unknown ids and removing ones: nothing).
void areas_remove(const std::string& id);
// areas_clear: no areas (a new game's scripts).
void areas_clear();
// areas_erase_removed: the areas whose removal has ended taken out of the list.
void areas_erase_removed(uint64_t now);

// areas_local_player: the engine's local player when it is a player of this game, else -1.
int  areas_local_player();
bool area_shown(const PortArea& area, int local_player);
// area_removal_factor: 1 while it stays, falling to 0 over the 500 ms of its removal.
double area_removal_factor(const PortArea& area, uint64_t now);
// area_removed: its removal has ended; it is drawn no more.
bool area_removed(const PortArea& area, uint64_t now);
// area_colour: 0xRRGGBB, the colour player's when it has one.
uint32_t area_colour(const PortArea& area);
uint32_t area_player_colour(int player);

// area_signed_distance: the distance to the edge, negative inside.
double area_signed_distance(const PortArea& area, double px, double py);
// area_edge_segments: the edge in segments about 6 pixels long on the screen at this zoom.
std::vector<AreaSegment> area_edge_segments(const PortArea& area, double zoom);
double                   area_edge_length(const std::vector<AreaSegment>& segments);
bool                     area_closed(const PortArea& area);

// areas_scan_units: the map's living, shown units as the local player sees them, at most once a millisecond.
const std::vector<AreaUnit>& areas_scan_units(int local_player, uint64_t now);
// area_fade_units: the scanned units that light the area and are watched for crossings.
std::vector<AreaUnit> area_fade_units(const PortArea& area, const std::vector<AreaUnit>& scan,
                                      int local_player);
// area_curve: the fade curve at t = distance / near.
double area_curve(int32_t curve, double t);
double area_fade_factor(const PortArea& area, const std::vector<AreaUnit>& units, double px, double py);
// area_whole_fade: the largest fade factor over the middles of the segments (1 without a fade).
double area_whole_fade(const PortArea& area, const std::vector<AreaUnit>& units,
                       const std::vector<AreaSegment>& segments);
// area_opacity: least + (most - least) x the factor with a fade, else 1.
double area_opacity(const PortArea& area, double fade_factor);
double area_pulse(const PortArea& area, uint64_t now, double phase);
// area_ripple: the ripple at s along an edge of that length, and the warmth of the leaving crossings.
double area_ripple(const PortArea& area, double s, double edge_length, uint64_t now, double* warmth);
// area_crossings: each area's units that crossed its edge since the last call, as crossings.
void area_crossings(const std::vector<AreaUnit>& scan, int local_player, uint64_t now);

// areas_minimap_list: the areas the minimap shows, into the list; its length.
int areas_minimap_list(std::vector<MinimapShape>& list);
