// Team set-ups for a map: the short list of ways to divide the players of a coming game into teams, each
// worked out from where the map's starts lie (no teams, two sides split straight across the map, pairs of
// neighbours, groups of starts close together), with a score of how cleanly each separates the starts.
//
// A start point is (x, y) in 0..1: the start's position in pixels over the map's width and height in pixels,
// x growing eastwards and y southwards; start i is seat i. The set-up screens build the list once per map and
// player count and hand the game the team numbers, so the game never computes them itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using PortStartPoint = std::pair<double, double>;

struct PortTeamSetup {
    std::string              name;              // English; the screens translate it when shown
    std::string              sizes;             // team_sizes_text of `teams`
    std::string              description;       // one sentence, already translated
    std::vector<int32_t>     teams;             // the team of each start, counting from 0
    std::vector<std::string> team_names;        // the name of team t at index t
    double                   score        = 0;  // team_split_score; 0 for the free-for-all entry
    int32_t                  team_count   = 0;  // the highest team number plus one
    bool                     free_for_all = false;
};

// One straight split: the starts with the smallest keys form side 0.
struct PortTeamSplit {
    double (*key)(double x, double y);
    const char* name;
    const char* side0;
    const char* side1;
};
inline constexpr int       kTeamSplitCount = 5;
extern const PortTeamSplit kTeamSplits[kTeamSplitCount];

double split_key_north_south(double x, double y);
double split_key_west_east(double x, double y);
double split_key_northwest_southeast(double x, double y);
double split_key_northeast_southwest(double x, double y);
double split_key_centre(double x, double y);

// team_setups_for_map: the entries offered for these starts, "Free for all" first, then the straight splits
// and the groupings that score above 0.08, by team count and then by score.
std::vector<PortTeamSetup> team_setups_for_map(const std::vector<PortStartPoint>& starts);
// add_team_name: appends "Team N", N the list's new size, and returns the new name's index.
int add_team_name(std::vector<std::string>& names);
// team_sizes_text: the teams' sizes ("4 v 4", "3 × 2", "8"); team numbers 0 to 65 only are counted.
std::string team_sizes_text(const std::vector<int32_t>& teams);

// The steps the list is built from.
// normalise_team_labels: teams renumbered in the order they are first met (3, 3, 0, 1 gives 0, 0, 1, 2).
std::vector<int32_t> normalise_team_labels(const std::vector<int32_t>& teams);
// group_starts: a balanced k-means of the starts into k groups; each start's team is its group's seed.
std::vector<int32_t> group_starts(const std::vector<PortStartPoint>& starts, int k);
// team_direction_name: the compass name of team t's middle seen from the map's centre, or "Centre".
std::string team_direction_name(const std::vector<PortStartPoint>& starts, const std::vector<int32_t>& teams,
                                int t);
// team_split_score: the mean silhouette of the division (0 with fewer than two teams).
double team_split_score(const std::vector<PortStartPoint>& starts, const std::vector<int32_t>& teams);
// number_word: "One" to "Sixteen", "" for 0, the decimal number otherwise.
std::string number_word(int n);
