// Alternative routes between two regions, for the computer players' attack and defence paths.
//
// The shortest region path gives a waypoint (the region along it that borders the most other ground
// groups); that region is cut out of the region graph and the search runs again for the next waypoint, up to
// three. The cuts last only for one call: every cut neighbour list is saved first and put back before the
// call returns, so the graph the pathfinder sees afterwards is the one it saw before.
#pragma once

#include <cstdint>

struct PathSearch;

// Statuses of find_alternative_routes.
inline constexpr int kRoutesSearching  = 0;  // the search went on normally (the waypoints found stand)
inline constexpr int kRoutesFound      = 1;  // three routes, the last long enough
inline constexpr int kRoutesApart      = 2;  // the regions lie in different ground groups
inline constexpr int kRoutesTooAlike   = 3;  // no usable waypoint, or the routes are too alike
inline constexpr int kRoutesBadRequest = 4;

// find_alternative_routes: up to 3 waypoint regions from `from` to `to` over path positions first_index..
// max_index; returns how many stand and sets *status.
int find_alternative_routes(uint16_t from, uint16_t to, int max_index, uint16_t waypoints[3], int* status,
                            int first_index);

// pick_route_waypoint: runs the search and picks the waypoint of positions first_index..min(L - 2,
// max_index): 0 with *out set, 2 no route, 3 no region with border groups, 4 a path too short.
int pick_route_waypoint(PathSearch* search, int max_index, uint16_t* out, int first_index);
