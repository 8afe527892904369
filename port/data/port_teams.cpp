/*
 * Builds the team divisions offered for a map from the positions of its starts alone.
 * team_setups_for_map makes the candidates: one entry with everybody together, a cut into halves
 * for each row of kTeamSplits, and a grouping by group_starts for each group count that divides
 * the starts evenly. Each goes through add_team_setup, which drops repeats and fills in names,
 * sizes and score. The candidates gather in a BuildContext that lasts for one call. Order matters:
 * of two equal divisions the first one added keeps its name, and the free-for-all entry must still
 * be at the front when the others are sorted.
 */
#include "port/data/port_teams.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "port/base/port_translation.h"

namespace {

// team_sizes_text skips numbers above this, which also bounds the vector it allocates.
constexpr int    kMostTeamNumber = 65;
constexpr int    kMostGroups     = 16;
// group_starts stops after this many rounds even if the groups still change.
constexpr int    kMostPasses     = 24;
// The lower of two thresholds: a straight split scoring 0.06 enters the list and is dropped by
// kKeepScore at the end.
constexpr double kSplitAddScore  = 0.05;
constexpr double kKeepScore      = 0.08;
constexpr double kCentreRadius   = 0.12;
// The sector's width: the double just under pi/4 that the set-ups were always named with, so that a team
// on a sector's edge keeps its name.
constexpr double kSectorWidth = 0.7853981633974475;

// Clockwise from east, because y grows southwards and so the angle from atan2 turns from east
// towards south. team_direction_name indexes it by sector.
const char* const kCompass[8] = {"East", "South-east", "South", "South-west",
                                 "West", "North-west", "North", "North-east"};
const char* const kWords[17]  = {"",       "One",      "Two",      "Three",   "Four",   "Five",
                                 "Six",    "Seven",    "Eight",    "Nine",    "Ten",    "Eleven",
                                 "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen"};

struct BuildContext {
    std::vector<PortTeamSetup>         list;
    std::vector<std::vector<int32_t>>  taken;  // divisions already added, renumbered
    // Borrowed from the caller of team_setups_for_map, so it must not outlive that call.
    const std::vector<PortStartPoint>* starts = nullptr;
};

double distance(const PortStartPoint& a, const PortStartPoint& b) {
    return std::sqrt((a.first - b.first) * (a.first - b.first) +
                     (a.second - b.second) * (a.second - b.second));
}

// Gives -1 when the list is empty or holds only negative numbers, so that callers adding one get a
// count of 0.
int32_t highest_team(const std::vector<int32_t>& teams) {
    int32_t high = -1;
    for (const int32_t t : teams) {
        high = std::max(high, t);
    }
    return high;
}

// Adds one division unless an equal one is already listed. An empty `names` asks for compass names
// worked out from the starts.
void add_team_setup(BuildContext& context, const std::vector<int32_t>& teams, const std::string& name,
                    bool free_for_all, const std::string& description, std::vector<std::string> names) {
    // Compared after renumbering, so that 0, 0, 1, 1 and 1, 1, 0, 0 count as one division. The
    // entry itself keeps the numbers as given, because `names` is indexed by them.
    std::vector<int32_t> renumbered = normalise_team_labels(teams);
    if (std::find(context.taken.begin(), context.taken.end(), renumbered) != context.taken.end()) {
        return;
    }
    context.taken.push_back(std::move(renumbered));
    PortTeamSetup entry;
    entry.team_count = highest_team(teams) + 1;
    if (names.empty()) {
        for (int t = 0; t < entry.team_count; ++t) {
            names.push_back(team_direction_name(*context.starts, teams, t));
        }
    }
    // Two teams of one name are told apart by number: North 1 and North 2.
    entry.team_names = names;
    // Counts are taken from `names`, which stays unchanged, while the numbered names go into the
    // entry. North, South, North becomes North 1, South, North 2.
    for (size_t t = 0; t < names.size(); ++t) {
        if (std::count(names.begin(), names.end(), names[t]) > 1) {
            const auto seen = std::count(names.begin(), names.begin() + static_cast<long>(t) + 1, names[t]);
            entry.team_names[t] = names[t] + " " + std::to_string(seen);
        }
    }
    entry.name         = name;
    entry.sizes        = team_sizes_text(teams);
    entry.description  = description;
    entry.teams        = teams;
    entry.score        = free_for_all ? 0.0 : team_split_score(*context.starts, teams);
    entry.free_for_all = free_for_all;
    context.list.push_back(std::move(entry));
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool has_name(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

double split_key_north_south(double, double y) {
    return y;
}

double split_key_west_east(double x, double) {
    return x;
}

// Smallest in the north-west: the corner (0, 0) gives 0 and the corner (1, 1) gives 2.
double split_key_northwest_southeast(double x, double y) {
    return x + y;
}

// Smallest in the north-east: (1, 0) gives -1 and (0, 1) gives 1.
double split_key_northeast_southwest(double x, double y) {
    return y - x;
}

// The distance from the middle is negated so that the outermost starts sort first and form side 0,
// the edge: a corner gives about -0.71, the middle 0.
double split_key_centre(double x, double y) {
    return -std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5));
}

// Rows are tried in this order, so when two cuts give the same division the earlier row's name
// stays.
const PortTeamSplit kTeamSplits[kTeamSplitCount] = {
    {split_key_north_south, "North vs South", "North", "South"},
    {split_key_west_east, "West vs East", "West", "East"},
    {split_key_northwest_southeast, "North-west vs South-east", "North-west", "South-east"},
    {split_key_northeast_southwest, "North-east vs South-west", "North-east", "South-west"},
    {split_key_centre, "Edge vs Centre", "Edge", "Centre"},
};

std::vector<int32_t> normalise_team_labels(const std::vector<int32_t>& teams) {
    std::vector<int32_t> met;
    std::vector<int32_t> out;
    out.reserve(teams.size());
    for (const int32_t t : teams) {
        auto at = std::find(met.begin(), met.end(), t);
        if (at == met.end()) {
            met.push_back(t);
            // push_back may move the vector's storage, so the iterator is taken afresh before it
            // is used as an index.
            at = met.end() - 1;
        }
        out.push_back(static_cast<int32_t>(at - met.begin()));
    }
    return out;
}

// Picks k seeds far apart, then repeats two steps: fill the groups from the nearest pairs up, and
// move each seed to the middle of its group. No group exceeds the capacity.
std::vector<int32_t> group_starts(const std::vector<PortStartPoint>& starts, int k) {
    const int n = static_cast<int>(starts.size());
    if (n == 0 || k <= 0) {
        return std::vector<int32_t>(starts.size(), 0);
    }
    // More groups than starts would leave groups that can never be filled.
    k                  = std::min(k, n);
    // Rounded up so that all starts find a place: 8 starts in 3 groups give (8 + 2) / 3 = 3, which
    // is 9 places.
    const int capacity = (n + k - 1) / k;
    // Seeds: the north-western start, then each time the start farthest from every seed so far.
    std::vector<int> seed_starts;
    int              first = 0;
    for (int s = 1; s < n; ++s) {
        if (starts[s].first + starts[s].second < starts[first].first + starts[first].second) {
            first = s;
        }
    }
    seed_starts.push_back(first);
    while (static_cast<int>(seed_starts.size()) < k) {
        int    best = -1;
        // Below any distance, so that a start is chosen even when all of them lie on one point and
        // the distances are 0.
        double far  = -1;
        for (int s = 0; s < n; ++s) {
            double nearest = INFINITY;
            for (const int g : seed_starts) {
                nearest = std::min(nearest, distance(starts[s], starts[g]));
            }
            if (nearest > far) {
                far  = nearest;
                best = s;
            }
        }
        seed_starts.push_back(best);
    }
    // Copied as points because the seeds move off the starts after the first round.
    std::vector<PortStartPoint> seeds;
    for (const int s : seed_starts) {
        seeds.push_back(starts[s]);
    }
    struct Triple {
        double distance;
        int    start;
        int    group;
    };
    std::vector<int32_t> result;
    std::vector<int32_t> previous(starts.size(), -1);
    for (int pass = 0; pass < kMostPasses; ++pass) {
        std::vector<Triple> triples;
        triples.reserve(static_cast<size_t>(n * k));
        for (int s = 0; s < n; ++s) {
            for (int g = 0; g < k; ++g) {
                triples.push_back({distance(starts[s], seeds[g]), s, g});
            }
        }
        // Ties are settled by start and then group, which leaves no two triples equal, so the
        // result does not depend on how std::sort treats equal elements.
        std::sort(triples.begin(), triples.end(), [](const Triple& a, const Triple& b) {
            if (a.distance != b.distance) {
                return a.distance < b.distance;
            }
            return a.start != b.start ? a.start < b.start : a.group < b.group;
        });
        std::vector<int32_t> assigned(starts.size(), -1);
        std::vector<int>     sizes(static_cast<size_t>(k), 0);
        for (const Triple& t : triples) {
            // A start whose nearest group is full is passed over here and takes its next nearest
            // group with room from a later triple.
            if (assigned[t.start] < 0 && sizes[t.group] < capacity) {
                assigned[t.start] = t.group;
                ++sizes[t.group];
            }
        }
        // Divisions are compared, not raw numbers. The initial -1 values renumber to all zeros,
        // which would match a single group at once, hence the check on `pass` below.
        const bool converged = normalise_team_labels(assigned) == normalise_team_labels(previous);
        for (int g = 0; g < k; ++g) {
            double x = 0, y = 0;
            int    count = 0;
            for (int s = 0; s < n; ++s) {
                if (assigned[s] == g) {
                    x += starts[s].first;
                    y += starts[s].second;
                    ++count;
                }
            }
            // A group left empty keeps its old seed, which also avoids dividing by zero.
            if (count > 0) {
                seeds[g] = {x / count, y / count};
            }
        }
        result   = assigned;
        previous = std::move(assigned);
        if (converged && pass > 0) {
            break;
        }
    }
    return result;
}

std::string team_direction_name(const std::vector<PortStartPoint>& starts, const std::vector<int32_t>& teams,
                                int t) {
    double x = 0, y = 0;
    int    count = 0;
    for (size_t s = 0; s < starts.size() && s < teams.size(); ++s) {
        if (teams[s] == t) {
            x += starts[s].first;
            y += starts[s].second;
            ++count;
        }
    }
    // A team without starts is put at the middle and so is named "Centre".
    const double dx = (count > 0 ? x / count : 0.5) - 0.5;
    const double dy = (count > 0 ? y / count : 0.5) - 0.5;
    if (std::sqrt(dx * dx + dy * dy) < kCentreRadius) {
        return "Centre";
    }
    // Adding 0.5 before the floor centres each sector on its compass point. A team due north, dx 0
    // and dy -0.3, has the angle -pi/2 and gets sector -2.
    const long sector = static_cast<long>(std::floor(std::atan2(dy, dx) / kSectorWidth + 0.5));
    // The remainder keeps the sign in C++, so 8 is added: -2 becomes 6, "North".
    return kCompass[((sector % 8) + 8) % 8];
}

// For each start, a is the mean distance to its team mates and b the smallest mean distance to
// another team. It adds (b - a) / max(a, b): a = 0.2 and b = 0.8 give 0.75, and a negative value
// means another team is closer.
double team_split_score(const std::vector<PortStartPoint>& starts, const std::vector<int32_t>& teams) {
    const int32_t count = highest_team(teams) + 1;
    const size_t  n     = std::min(starts.size(), teams.size());
    if (count < 2 || n == 0) {
        return 0;
    }
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        std::vector<double> total(static_cast<size_t>(count), 0.0);
        std::vector<int>    members(static_cast<size_t>(count), 0);
        for (size_t j = 0; j < n; ++j) {
            if (j == i || teams[j] < 0) {
                continue;
            }
            total[teams[j]] += distance(starts[i], starts[j]);
            ++members[teams[j]];
        }
        const int32_t own = teams[i];
        // A start alone in its team has a = 0, so it adds 1 whenever the other teams lie at some
        // distance.
        const double  a   = own >= 0 && members[own] > 0 ? total[own] / members[own] : 0.0;
        double        b   = INFINITY;
        for (int32_t t = 0; t < count; ++t) {
            if (t != own && members[t] > 0) {
                b = std::min(b, total[t] / members[t]);
            }
        }
        if (b != INFINITY) {
            // The tiny lower bound prevents 0 / 0 when the starts compared lie on one point.
            sum += (b - a) / std::max(0.000001, std::max(a, b));
        }
    }
    return sum / static_cast<double>(n);
}

std::string team_sizes_text(const std::vector<int32_t>& teams) {
    int32_t high = -1;
    for (const int32_t t : teams) {
        if (t <= kMostTeamNumber) {
            high = std::max(high, t);
        }
    }
    if (high < 0) {
        return std::string();
    }
    std::vector<int> sizes(static_cast<size_t>(high) + 1, 0);
    for (const int32_t t : teams) {
        if (t >= 0 && t <= kMostTeamNumber) {
            ++sizes[static_cast<size_t>(t)];
        }
    }
    // Two equal teams stay "4 v 4"; the short form needs at least three. An unused number below
    // the highest shows as 0: teams 0, 0, 2 give "2 v 0 v 1".
    if (sizes.size() > 2 && std::all_of(sizes.begin(), sizes.end(), [&](int s) { return s == sizes[0]; })) {
        return std::to_string(sizes.size()) + " \xC3\x97 " + std::to_string(sizes[0]);
    }
    std::string text;
    for (size_t t = 0; t < sizes.size(); ++t) {
        text += (t == 0 ? "" : " v ") + std::to_string(sizes[t]);
    }
    return text;
}

int add_team_name(std::vector<std::string>& names) {
    names.push_back("Team " + std::to_string(names.size() + 1));
    return static_cast<int>(names.size()) - 1;
}

std::string number_word(int n) {
    // As unsigned, a negative number becomes very large, so one comparison guards both ends of the
    // table.
    return static_cast<unsigned>(n) <= 16u ? kWords[n] : std::to_string(n);
}

std::vector<PortTeamSetup> team_setups_for_map(const std::vector<PortStartPoint>& starts) {
    BuildContext context;
    context.starts = &starts;
    const int n    = static_cast<int>(starts.size());
    add_team_setup(context, std::vector<int32_t>(starts.size(), 0), "Free for all", true,
                   translate("No teams: every player against every other."), {"Everyone"});
    // With two starts or fewer, any division into teams would be the free for all again.
    if (n <= 2) {
        return context.list;
    }
    const int half = n / 2;
    for (const PortTeamSplit& split : kTeamSplits) {
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        // Equal keys keep seat order, so the same starts give the same cut each time.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return split.key(starts[a].first, starts[a].second) <
                   split.key(starts[b].first, starts[b].second);
        });
        std::vector<int32_t> teams(starts.size(), 0);
        // The last `half` starts in key order form side 1. With an odd count side 0 has one more:
        // 7 starts split 4 and 3.
        for (int i = n - half; i < n; ++i) {
            teams[static_cast<size_t>(order[static_cast<size_t>(i)])] = 1;
        }
        if (team_split_score(starts, teams) > kSplitAddScore) {
            add_team_setup(context, teams, split.name, false,
                           translate("The starts split along the map into two even sides."),
                           {split.side0, split.side1});
        }
    }
    // Stopping at half the starts leaves at least two in each group. 8 starts try 2, 3 and 4, and
    // 3 is skipped because it does not divide 8.
    for (int k = 2; k <= std::min(half, kMostGroups); ++k) {
        if (n % k != 0) {
            continue;
        }
        const int                  m     = n / k;
        const std::vector<int32_t> teams = group_starts(starts, k);
        std::string                name;
        // Tested before k == 2, so 4 starts in two groups are named as pairs, not as two sides.
        if (m == 2) {
            name = "Neighbours in pairs";
        } else if (k == 2) {
            name = "Two sides";
        } else {
            std::vector<std::string> directions;
            for (int t = 0; t < k; ++t) {
                directions.push_back(team_direction_name(starts, teams, t));
            }
            const bool corners = k == 4 && has_name(directions, "North-west") &&
                                 has_name(directions, "North-east") && has_name(directions, "South-west") &&
                                 has_name(directions, "South-east");
            name = corners ? "Four corners" : number_word(k) + " teams of " + std::to_string(m);
        }
        const std::string description =
            m == 2 ? std::string(translate("Each start with the one nearest it."))
                   : translate_format("Starts close together play together: {0} groups of {1}.",
                                      {lower_ascii(number_word(k)), std::to_string(m)});
        add_team_setup(context, teams, name, false, description, {});
    }
    // Free for all stays first; the others by team count, then by score in thousandths, highest first.
    PortTeamSetup              everyone = std::move(context.list.front());
    std::vector<PortTeamSetup> rest(std::make_move_iterator(context.list.begin() + 1),
                                    std::make_move_iterator(context.list.end()));
    // Rounded scores compare as whole numbers, so 0.6121 and 0.6124 are a tie at 612 and stay in
    // the order they were added.
    std::stable_sort(rest.begin(), rest.end(), [](const PortTeamSetup& a, const PortTeamSetup& b) {
        if (a.team_count != b.team_count) {
            return a.team_count < b.team_count;
        }
        return std::lround(a.score * 1000) > std::lround(b.score * 1000);
    });
    std::vector<PortTeamSetup> out;
    out.push_back(std::move(everyone));
    for (PortTeamSetup& e : rest) {
        // The free-for-all entry scores 0 and would fail this test, which is why it was set aside
        // first.
        if (e.score > kKeepScore) {
            out.push_back(std::move(e));
        }
    }
    return out;
}
