// Team set-ups from a map's starts: which divisions are offered and in what order, their names and sizes,
// and their split scores checked against scikit-learn's silhouette score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_teams.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using Starts = std::vector<PortStartPoint>;

// y grows downwards, so the first two starts are the northern pair and the last two the southern.
// The sides are 0.8 long and the diagonals about 1.131, which the expected scores below depend on.
const Starts kCorners = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};

// Twelve starts in four clusters of three, one near each corner.
Starts twelve_starts() {
    // Each corner gives three starts in a row, so cluster c holds the indexes 3c to 3c+2. The
    // grouping test counts on this order.
    Starts s;
    for (const auto& [cx, cy] : kCorners) {
        s.push_back({cx, cy});
        // The second and third start of a cluster step 0.08 towards the middle of the map: a
        // corner at 0.1 gives 0.18, one at 0.9 gives 0.82. The cluster stays tight beside the 0.8
        // between corners.
        s.push_back({cx + (cx < 0.5 ? 0.08 : -0.08), cy});
        s.push_back({cx, cy + (cy < 0.5 ? 0.08 : -0.08)});
    }
    return s;
}

// Forty starts on a ring.
Starts ring(int n) {
    Starts s;
    for (int i = 0; i < n; ++i) {
        // Equal angles about (0.5, 0.5) with radius 0.4 keep the ring between 0.1 and 0.9. With n
        // = 40 the neighbours are 9 degrees apart, start 0 lies due east, and start 10 due south
        // because y grows downwards.
        const double angle = 2 * M_PI * i / n;
        s.push_back({0.5 + 0.4 * std::cos(angle), 0.5 + 0.4 * std::sin(angle)});
    }
    return s;
}

std::vector<std::string> names_of(const std::vector<PortTeamSetup>& list) {
    std::vector<std::string> names;
    for (const PortTeamSetup& e : list) {
        names.push_back(e.name);
    }
    return names;
}

TEST(TeamSetups, TheListOffersDivisionsByTeamCountAndScore) {
    const struct Case {
        const char*              what;
        Starts                   starts;
        std::vector<std::string> names;  // the whole list, in order; empty: checked by the rules below only
        // Matched to the list by index, and looked at only for a case that also gives names.
        std::vector<std::string> sizes;
    } cases[] = {
        {"no start", {}, {"Free for all"}, {""}},
        {"one start", {{0.5, 0.5}}, {"Free for all"}, {"1"}},
        {"two starts", {{0.1, 0.5}, {0.9, 0.5}}, {"Free for all"}, {"2"}},
        {"three starts", {{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.9}}, {}, {}},
        // The diagonal splits, Edge vs Centre and the pairs all renumber as North vs South and are dropped.
        {"four corners",
         kCorners,
         {"Free for all", "North vs South", "West vs East"},
         {"4", "2 v 2", "2 v 2"}},
        {"twelve starts", twelve_starts(), {}, {}},
        {"forty starts", ring(40), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PortTeamSetup> list = team_setups_for_map(c.starts);
        // Stops the test here, because the checks that follow read list[0].
        ASSERT_FALSE(list.empty());
        EXPECT_TRUE(list[0].free_for_all);
        // Free for all leads the list with score 0, below the 0.08 that the divisions after it
        // must pass, so it is checked apart from them and the loop below starts at 1.
        EXPECT_EQ(list[0].score, 0);
        EXPECT_EQ(list[0].team_names, std::vector<std::string>{"Everyone"});
        EXPECT_EQ(list[0].teams, std::vector<int32_t>(c.starts.size(), 0));
        // Without starts the entry still names its team "Everyone" but counts no team, and its
        // label list is empty.
        EXPECT_EQ(list[0].team_count, c.starts.empty() ? 0 : 1);
        if (!c.names.empty()) {
            EXPECT_EQ(names_of(list), c.names);
            // The comparison of names does not stop the test when it fails, so the lists may
            // differ in length here; both bounds keep the index inside.
            for (size_t i = 0; i < list.size() && i < c.sizes.size(); ++i) {
                EXPECT_EQ(list[i].sizes, c.sizes[i]) << list[i].name;
            }
        }
        // Holds label lists after renumbering, so two divisions that differ just in which side is
        // called 0 count as the same one.
        std::set<std::vector<int32_t>> divisions;
        for (size_t i = 1; i < list.size(); ++i) {
            const PortTeamSetup& e = list[i];
            SCOPED_TRACE(e.name);
            EXPECT_FALSE(e.free_for_all);
            EXPECT_GT(e.score, 0.08);
            EXPECT_EQ(e.teams.size(), c.starts.size());
            EXPECT_EQ(e.team_names.size(), static_cast<size_t>(e.team_count));
            // The score stored with the set-up must be that of the labels stored beside it, worked
            // out again from the starts.
            EXPECT_NEAR(e.score, team_split_score(c.starts, e.teams), 1e-12);
            // insert reports false in second when the same division is already in the set.
            EXPECT_TRUE(divisions.insert(normalise_team_labels(e.teams)).second) << "offered twice";
            // Team counts grow down the list; within one count the scores fall.
            if (i > 1) {
                const PortTeamSetup& before = list[i - 1];
                EXPECT_LE(before.team_count, e.team_count);
                // Scores are compared in rounded thousandths, so two that differ by less may stand
                // in either order. Both splits of the four corners score about 0.1716, which
                // rounds to 172, and neither has to come first by score.
                if (before.team_count == e.team_count) {
                    EXPECT_GE(std::lround(before.score * 1000), std::lround(e.score * 1000));
                }
            }
            // A grouping is only made for a count of groups that divides the starts, 2 to 16; a split has two
            // sides, the first one start more when the count is odd.
            EXPECT_GE(e.team_count, 2);
            EXPECT_LE(e.team_count, 16);
            // The name tells the two kinds apart: a split is called after its two sides, as in
            // "North vs South", and whatever lacks " vs " is taken for a grouping into equal
            // teams.
            if (e.name.find(" vs ") == std::string::npos) {
                EXPECT_EQ(c.starts.size() % static_cast<size_t>(e.team_count), 0u);
            } else {
                EXPECT_EQ(e.team_count, 2);
            }
        }
        if (c.starts.size() == 3) {
            // Without this a list holding just the free for all would pass the loop unchecked.
            ASSERT_GT(list.size(), 1u);
            for (size_t i = 1; i < list.size(); ++i) {
                EXPECT_EQ(list[i].sizes, "2 v 1") << list[i].name;
                EXPECT_NE(list[i].name.find(" vs "), std::string::npos) << "no grouping of three starts";
            }
        }
        if (c.starts.size() == 40) {
            const std::vector<std::string> names = names_of(list);
            EXPECT_EQ(std::count(names.begin(), names.end(), "Neighbours in pairs"), 0)
                << "twenty pairs are past the sixteen groups";
            // 40 / 8 = 5 with eight inside the limit of sixteen, so this grouping has to appear,
            // while pairs would need 40 / 2 = 20 teams.
            EXPECT_NE(std::find(names.begin(), names.end(), "Eight teams of 5"), names.end());
        }
    }
    const std::vector<PortTeamSetup> corners = team_setups_for_map(kCorners);
    ASSERT_EQ(corners.size(), 3u);
    // The labels follow the order of the starts: the first two have y 0.1 and form North, the last
    // two have y 0.9 and form South.
    EXPECT_EQ(corners[1].teams, (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(corners[1].team_names, (std::vector<std::string>{"North", "South"}));
    // For each start the mate is 0.8 away and the other side on average (0.8 + 1.131) / 2 = 0.966,
    // so the silhouette is (0.966 - 0.8) / 0.966 = 0.1716. The four starts are alike, so their
    // mean is the same.
    EXPECT_NEAR(corners[1].score, 0.1716, 0.001);
    // West and East alternate, because the corners are listed row by row.
    EXPECT_EQ(corners[2].teams, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_NEAR(corners[2].score, 0.1716, 0.001);
}

TEST(TeamSetups, TwelveStartsAreGroupedByEveryCountThatDividesThem) {
    const Starts starts = twelve_starts();
    for (const int k : {2, 3, 4, 6}) {
        const std::vector<int32_t> teams = group_starts(starts, k);
        std::vector<int>           sizes(static_cast<size_t>(k), 0);
        for (const int32_t t : teams) {
            // The label is used as an index just below, so one out of range has to end the test
            // first.
            ASSERT_GE(t, 0);
            ASSERT_LT(t, k);
            ++sizes[static_cast<size_t>(t)];
        }
        // Equal groups for the four counts: 6, 4, 3 and 2 starts to a group.
        EXPECT_EQ(sizes, std::vector<int>(static_cast<size_t>(k), 12 / k)) << "balanced groups of " << k;
    }
    // Four groups are the four clusters, each named by its corner.
    const std::vector<int32_t> four = group_starts(starts, 4);
    std::set<std::string>      corners;
    for (int cluster = 0; cluster < 4; ++cluster) {
        // The three starts of a cluster must share a group, but which number the group gets is
        // left open; the name is therefore asked for with the label of the cluster's first start.
        EXPECT_EQ(four[cluster * 3], four[cluster * 3 + 1]);
        EXPECT_EQ(four[cluster * 3], four[cluster * 3 + 2]);
        corners.insert(team_direction_name(starts, four, four[cluster * 3]));
    }
    // Four different names also prove four different groups: two clusters put together would leave
    // fewer names in the set.
    EXPECT_EQ(corners, (std::set<std::string>{"North-west", "North-east", "South-west", "South-east"}));
    const std::vector<std::string> names = names_of(team_setups_for_map(starts));
    EXPECT_NE(std::find(names.begin(), names.end(), "Four corners"), names.end());
    for (const std::string& name : names) {
        EXPECT_EQ(name.find("Five"), std::string::npos) << "five does not divide twelve";
    }
}

TEST(TeamSetups, TeamsAreNamedByDirectionAndTwinNamesNumbered) {
    const struct Case {
        double      x, y;
        const char* name;
    } cases[] = {
        {0.9, 0.5, "East"},     {0.9, 0.9, "South-east"}, {0.5, 0.9, "South"},  {0.1, 0.9, "South-west"},
        {0.1, 0.5, "West"},     {0.1, 0.1, "North-west"}, {0.5, 0.1, "North"},  {0.9, 0.1, "North-east"},
        {0.55, 0.55, "Centre"}, {0.5, 0.61, "Centre"},    {0.5, 0.63, "South"},
    };
    for (const Case& c : cases) {
        // A team of one start lies where that start lies, so the table tests the direction alone.
        // The last two rows pin the edge of the centre: 0.11 away from the middle is still
        // "Centre", 0.13 is "South".
        EXPECT_EQ(team_direction_name({{c.x, c.y}}, {0}, 0), c.name) << c.x << ", " << c.y;
    }
    // Eight starts along the north edge, four groups of two: two groups lie north-west, two north-east of
    // the centre... and the middle two straight north, numbered apart.
    Starts north;
    // The two loops lay rows of six starts from x 0.30 to 0.70, the first at y 0.05 and the second
    // at 0.95.
    for (int i = 0; i < 6; ++i) {
        north.push_back({0.3 + 0.08 * i, 0.05});
    }
    for (int i = 0; i < 6; ++i) {
        north.push_back({0.3 + 0.08 * i, 0.95});
    }
    // Some set-up of the list has to number its twins; the flag gathers this over the whole list,
    // so the test does not depend on which set-up it is.
    bool numbered = false;
    for (const PortTeamSetup& e : team_setups_for_map(north)) {
        for (const std::string& n : e.team_names) {
            numbered = numbered || n == "North 2";
        }
        // Twins are both numbered: a "North 2" beside a plain "North" would fail here.
        if (std::find(e.team_names.begin(), e.team_names.end(), "North 2") != e.team_names.end()) {
            EXPECT_NE(std::find(e.team_names.begin(), e.team_names.end(), "North 1"), e.team_names.end());
        }
    }
    EXPECT_TRUE(numbered);
}

TEST(TeamSetups, SizesNamesAndRenumbering) {
    const struct Case {
        std::vector<int32_t> teams;
        const char*          sizes;
    } cases[] = {
        {{0, 0, 0, 0, 1, 1, 1, 1}, "4 v 4"},
        {{0, 0, 1, 1, 2, 2}, "3 \xC3\x97 2"},
        {{0, 0, 0}, "3"},
        {{}, ""},
        {{-1, -2}, ""},
        {{2, 2}, "0 v 0 v 2"},
        {{0, 1, 1}, "1 v 2"},
        {{0, 66, 1000}, "1"},  // team numbers past 65 are not counted
    };
    // Two teams are written out as "4 v 4", three equal ones as count times size, "3 × 2". Gaps in
    // the numbering count as empty teams, so {2, 2} gives "0 v 0 v 2", and negative labels are
    // left out.
    for (const Case& c : cases) {
        EXPECT_EQ(team_sizes_text(c.teams), c.sizes);
    }
    // Labels are renumbered in order of first appearance: 3 becomes 0, 0 becomes 1 and 1 becomes
    // 2.
    EXPECT_EQ(normalise_team_labels({3, 3, 0, 1}), (std::vector<int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(normalise_team_labels({1, 0, 1, 0}), normalise_team_labels({0, 1, 0, 1}));
    std::vector<std::string> names;
    // Returns the index of the name it appends, while the name itself counts from 1.
    EXPECT_EQ(add_team_name(names), 0);
    EXPECT_EQ(add_team_name(names), 1);
    EXPECT_EQ(add_team_name(names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Team 1", "Team 2", "Team 3"}));
    const struct Word {
        int         n;
        const char* word;
    } words[] = {{0, ""}, {1, "One"}, {12, "Twelve"}, {16, "Sixteen"}, {17, "17"}, {-3, "-3"}};
    // Zero has an empty word, and numbers below zero or past sixteen come back as digits.
    for (const Word& w : words) {
        EXPECT_EQ(number_word(w.n), w.word);
    }
}

// The split score is the silhouette: on divisions without a team of one start (which scikit-learn scores 0
// where the silhouette gives such a start 1) the two agree.
TEST(TeamSetups, SplitScoresAreTheSilhouetteScikitLearnGives) {
    test_support::TempFolder tmp;
    struct Division {
        Starts               starts;
        std::vector<int32_t> teams;
    };
    // The second entry pairs opposite corners and covers a negative score: the mate is 1.131 away
    // and the other side 0.8, which gives (0.8 - 1.131) / 1.131 = -0.293.
    std::vector<Division> divisions = {
        {kCorners, {0, 0, 1, 1}},
        {kCorners, {0, 1, 1, 0}},
        {twelve_starts(), group_starts(twelve_starts(), 4)},
        {twelve_starts(), group_starts(twelve_starts(), 2)},
        {ring(40), group_starts(ring(40), 8)},
    };
    for (const PortTeamSetup& e : team_setups_for_map(twelve_starts())) {
        // Free for all has a single label, and silhouette_score raises an error for fewer than
        // two, which would end the script early.
        if (!e.free_for_all) {
            divisions.push_back({twelve_starts(), e.teams});
        }
    }
    // One script prints one line for each division, so Python and scikit-learn are loaded once;
    // the lines are matched to the divisions by order.
    std::string script = "from sklearn.metrics import silhouette_score\n";
    for (const Division& d : divisions) {
        script += "print('%.12f' % silhouette_score([";
        for (const auto& [x, y] : d.starts) {
            char point[64];
            // 17 significant digits give Python exactly the same doubles. A number takes at most
            // 24 characters, so a point needs 52 and fits the buffer. The comma left at the end of
            // a list is legal in Python.
            std::snprintf(point, sizeof point, "[%.17g,%.17g],", x, y);
            script += point;
        }
        script += "], [";
        for (const int32_t t : d.teams) {
            script += std::to_string(t) + ",";
        }
        script += "]))\n";
    }
    const std::string path = tmp.path() + "silhouette.py";
    ASSERT_TRUE(plat::write_file_atomic(path, script, nullptr));
    const std::vector<uint8_t> out = test_support::command_output("/usr/bin/python3 '" + path + "'");
    const std::string          text(out.begin(), out.end());
    size_t                     at = 0;
    for (const Division& d : divisions) {
        const size_t end = text.find('\n', at);
        // A script that failed prints too few lines; the test then stops and shows what came out.
        ASSERT_NE(end, std::string::npos) << text;
        // The 12 printed decimals round by at most 5e-13, well inside the tolerance of 1e-9.
        EXPECT_NEAR(team_split_score(d.starts, d.teams), std::stod(text.substr(at, end - at)), 1e-9);
        at = end + 1;
    }
}

}  // namespace
