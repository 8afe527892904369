#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path_rows.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/units/finder/UnitFinder.h"
#include "tests/support/path_test_map.h"
#include "tests/support/temp_folder.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;
using test_support::TempFolder;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct Window {
    int32_t line_lo;
    int32_t line_hi;
    int32_t along_lo;
    int32_t along_hi;
};

using Found = std::vector<int32_t>;  // positions in the list, in the order visited

// What the rows must give: every segment of the list tested on its own.
Found plain_scan(const std::vector<ContourSegment>& list, const Window& w) {
    Found found;
    for (size_t i = 0; i < list.size(); ++i) {
        const ContourSegment& s = list[i];
        if (s.line >= w.line_lo && s.line <= w.line_hi && s.low <= w.along_hi && s.high >= w.along_lo) {
            found.push_back(static_cast<int32_t>(i));
        }
    }
    return found;
}

struct Collect {
    const ContourSegment* base;
    Found                 found;
};

void collect(void* data, const ContourSegment& segment) {
    auto* c = static_cast<Collect*>(data);
    c->found.push_back(static_cast<int32_t>(&segment - c->base));
}

Found rows_scan(int slot, const ContourSegment* list, int32_t count, const Window& w) {
    Collect c{list, {}};
    contour_rows_visit(slot, list, count, w.line_lo, w.line_hi, w.along_lo, w.along_hi, collect, &c);
    return c.found;
}

Found rows_scan(int slot, const std::vector<ContourSegment>& list, const Window& w) {
    return rows_scan(slot, list.data(), static_cast<int32_t>(list.size()), w);
}

ContourSegment seg(int32_t line, int32_t low, int32_t high) {
    return ContourSegment{line, low, high, 0, 0x30, {0, 0}};
}

// A fixed pseudo-random sequence, the same on every machine and library.
struct Sequence {
    uint64_t state;
    uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z          = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z          = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }
};

// A list shaped like a map's contours over `extent` pixels: lines 8 pixels apart (from near the border's
// line -1), non-overlapping runs on each line with their ends on any pixel, so that every cell and mask edge
// gets hit, now and then a run across most of the map.
std::vector<ContourSegment> random_list(uint64_t seed, int32_t extent, int32_t line_percent,
                                        int32_t runs_per_line) {
    Sequence                    rnd{seed};
    std::vector<ContourSegment> list;
    const int32_t               gap = std::max(1, 2 * extent / runs_per_line);
    for (int32_t line = -1 + static_cast<int32_t>(seed % 8); line < extent; line += 8) {
        if (rnd.below(100) >= line_percent) {
            continue;
        }
        int32_t at = -1 + rnd.below(gap / 2 + 1);
        while (at < extent) {
            int32_t length = rnd.below(50) == 0 ? extent : rnd.below(64);
            int32_t high   = std::min(at + length, extent);
            list.push_back(seg(line, at, high));
            at = high + 1 + rnd.below(gap);
        }
    }
    return list;
}

// Windows of one pixel at and beside some segments' ends, and bands just beside their lines: the edges of
// cells, masks and bands.
void add_edge_windows(const std::vector<ContourSegment>& list, std::vector<Window>& windows) {
    for (size_t i = 0; i < list.size(); i += std::max<size_t>(1, list.size() / 150)) {
        const ContourSegment& s = list[i];
        for (int32_t at : {s.low - 1, s.low, s.high, s.high + 1}) {
            windows.push_back({s.line, s.line, at, at});
        }
        windows.push_back({s.line - 31, s.line - 1, kMin, kMax});
        windows.push_back({s.line + 1, s.line + 31, s.low, s.high});
    }
}

int32_t smallest_end(const std::vector<ContourSegment>& list) {
    int32_t m = kMax;
    for (const ContourSegment& s : list) {
        m = std::min({m, s.low, s.high});
    }
    return m;
}

class ContourRows : public ::testing::Test {
protected:
    void SetUp() override {
        saved_check_ = finder_check_mode();
        set_finder_check_mode(false);
        reset_finder_check_differences();
        contour_rows_reset();
    }
    void TearDown() override {
        contour_rows_reset();
        reset_finder_check_differences();
        set_finder_check_mode(saved_check_);
    }

private:
    bool saved_check_ = false;
};

TEST_F(ContourRows, MatchesPlainScanOnRandomLists) {
    struct Case {
        const char* name;
        uint64_t    seed;
        int32_t     extent;
        int32_t     line_percent;
        int32_t     runs_per_line;
    } cases[] = {
        {"small, sparse", 1, 512, 30, 2},   {"small, dense", 2, 512, 90, 12},
        {"one mask wide", 3, 2048, 60, 6},  {"large, sparse", 4, 32768, 10, 3},
        {"large, dense", 5, 32768, 70, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ContourSegment> list =
            random_list(c.seed, c.extent, c.line_percent, c.runs_per_line);
        ASSERT_FALSE(list.empty());
        const int32_t       first   = smallest_end(list);
        const int32_t       e       = c.extent;
        std::vector<Window> windows = {
            {-64, 63, -64, 63},  // the map's corner, border lines included
            {e / 2 - 64, e / 2 + 63, e / 2 - 64, e / 2 + 63},
            {-1, -1, kMin, kMax},                          // the border line alone
            {kMin, kMax, kMin, kMax},                      // everything
            {kMin, -2, kMin, kMax},                        // above the list
            {e + 1, kMax, kMin, kMax},                     // below it
            {-300, e, -300, -2},                           // left of every segment
            {-300, e, e + 1, e + 400},                     // right of every segment
            {-200, -40, -200, -40},                        // negative on both axes
            {0, e, first + 2048 - 16, first + 2048 + 15},  // across the first mask boundary
            {0, e, first + 2047, first + 2047},            // the last pixel before it
            {0, e, first + 2048, first + 2048},            // the first one after it
            {e / 3, e / 3 + 31, kMin, kMax},               // one band's worth of lines
            {e / 2, e / 2 - 1, kMin, kMax},                // no lines
            {kMin, kMax, e / 2, e / 2 - 1},                // no along range
        };
        Sequence rnd{c.seed * 977};
        for (int k = 0; k < 300; ++k) {
            int32_t x = rnd.below(e + 256) - 128;
            int32_t y = rnd.below(e + 256) - 128;
            windows.push_back({y - 64 - rnd.below(20), y + 63 + rnd.below(20), x - 64, x + 63});
        }
        add_edge_windows(list, windows);
        for (const Window& w : windows) {
            SCOPED_TRACE(::testing::Message() << "lines " << w.line_lo << ".." << w.line_hi << ", along "
                                              << w.along_lo << ".." << w.along_hi);
            ASSERT_EQ(rows_scan(0, list, w), plain_scan(list, w));
        }
        EXPECT_GT(contour_rows_band_count(0), 0) << "the list must be answered by its index";
    }
}

// Lines one pixel apart over a long along range: more lines to a band than any map has, where the index
// must do without its per-line search starts.
TEST_F(ContourRows, MatchesPlainScanOnCloselyPackedLines) {
    std::vector<ContourSegment> list;
    Sequence                    rnd{21};
    for (int32_t line = -1; line < 32768; ++line) {
        int32_t at = rnd.below(262144);
        list.push_back(seg(line, at, at + rnd.below(3000)));
        if (line % 3 == 0 && at + 4000 < 262144) {
            list.push_back(seg(line, at + 3500, at + 3500 + rnd.below(200)));
        }
    }
    std::vector<Window> windows;
    add_edge_windows(list, windows);
    for (int k = 0; k < 200; ++k) {
        int32_t x = rnd.below(262144);
        int32_t y = rnd.below(32768);
        windows.push_back({y - 72, y + 72, x - 72, x + 72});
        windows.push_back({y - 72, y + 72, x - 2048, x + 2048});
    }
    for (const Window& w : windows) {
        SCOPED_TRACE(::testing::Message() << "lines " << w.line_lo << ".." << w.line_hi << ", along "
                                          << w.along_lo << ".." << w.along_hi);
        ASSERT_EQ(rows_scan(1, list, w), plain_scan(list, w));
    }
    EXPECT_GT(contour_rows_band_count(1), 0);
}

TEST_F(ContourRows, MatchesPlainScanOnBuiltContours) {
    PathTestMap map(64, 64);
    for (int k = 0; k < 40; ++k) {
        int tx = (k * 13) % 58 + 2;
        int ty = (k * 29) % 56 + 2;
        map.set_tiles(tx, ty, tx + 1 + k % 3, ty + 1 + k % 2, false);
        map.set_minis(tx * 4 + 5, ty * 4 + 1, tx * 4 + 6, ty * 4 + 3, false);
    }
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    const ContourSet* set = pathing_data->contours;
    ASSERT_NE(set, nullptr);
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const std::vector<ContourSegment> list(set->lists[d], set->lists[d] + set->counts[d]);
        std::vector<Window>               windows;
        add_edge_windows(list, windows);
        for (const Window& w : windows) {
            ASSERT_EQ(rows_scan(d, set->lists[d], set->counts[d], w), plain_scan(list, w));
        }
        for (int32_t y = -64; y < 64 * 32 + 64; y += 48) {
            for (int32_t x = -64; x < 64 * 32 + 64; x += 80) {
                const Window w{y - 72, y + 72, x - 72, x + 72};
                ASSERT_EQ(rows_scan(d, set->lists[d], set->counts[d], w), plain_scan(list, w))
                    << "at " << x << ", " << y;
            }
        }
        EXPECT_GT(contour_rows_band_count(d), 0);
    }
}

// Lists built by hand, each with the answers worked out on paper for a few windows.
TEST_F(ContourRows, HandMadeListsGiveTheirSegments) {
    struct Query {
        Window w;
        Found  expected;
    };
    struct Case {
        const char*                 name;
        std::vector<ContourSegment> list;
        std::vector<Query>          queries;
    } cases[] = {
        {"one segment across many masks",
         {seg(-1, 0, 7), seg(100, -1, 32767), seg(100, 32776, 32783), seg(200, 16000, 16007)},
         {
             {{90, 110, 5000, 5127}, {1}},
             {{90, 110, 32767, 32767}, {1}},
             {{90, 110, 32768, 32775}, {}},
             {{90, 110, 32768, 32776}, {2}},
             {{-1, 200, 16004, 16004}, {1, 3}},
             {{-1, 99, -1, 0}, {0}},
             {{101, 199, kMin, kMax}, {}},
             {{90, 110, 5001, 5000}, {1}},
             {{90, 110, 32777, 32776}, {2}},
             {{90, 110, 32768, 32767}, {}},
         }},
        {"overlapping segments on one line",
         {seg(50, 0, 1000), seg(50, 10, 20), seg(50, 30, 40), seg(50, 500, 600), seg(60, 30, 40)},
         {
             {{50, 50, 900, 950}, {0}},
             {{50, 50, 35, 35}, {0, 2}},
             {{50, 60, 35, 35}, {0, 2, 4}},
             {{40, 55, 15, 550}, {0, 1, 2, 3}},
             {{50, 50, 1001, 2000}, {}},
         }},
        {"ends swapped",
         {seg(8, 100, 50), seg(8, 200, 300)},
         {
             {{0, 16, 40, 110}, {0}},
             {{0, 16, 60, 90}, {}},
             {{0, 16, 0, 250}, {0, 1}},
         }},
        {"lines far apart",
         {seg(kMin, 0, 10), seg(0, 0, 10), seg(kMax, 0, 10)},
         {
             {{kMin, kMin, 5, 5}, {0}},
             {{-5, 5, 5, 5}, {1}},
             {{kMax, kMax, 0, 0}, {2}},
             {{kMin, kMax, 11, kMax}, {}},
         }},
        {"ends far apart",
         {seg(0, kMin, kMin + 5), seg(0, 0, 0), seg(8, kMax - 5, kMax)},
         {
             {{0, 8, kMin, kMin}, {0}},
             {{0, 8, -1, 1}, {1}},
             {{0, 8, kMax, kMax}, {2}},
         }},
        {"not sorted",
         {seg(300, 0, 7), seg(-1, 0, 7), seg(300, -100, -50), seg(40, 8, 15), seg(40, 0, 7)},
         {
             {{kMin, kMax, 0, 7}, {0, 1, 4}},
             {{0, 300, -60, 10}, {0, 2, 3, 4}},
             {{-1, -1, kMin, kMax}, {1}},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contour_rows_reset();
        for (const Query& q : c.queries) {
            SCOPED_TRACE(::testing::Message() << "lines " << q.w.line_lo << ".." << q.w.line_hi << ", along "
                                              << q.w.along_lo << ".." << q.w.along_hi);
            EXPECT_EQ(plain_scan(c.list, q.w), q.expected) << "the case's own answer";
            EXPECT_EQ(rows_scan(2, c.list, q.w), q.expected);
        }
    }
}

// Lists that cannot be indexed (out of order, or spread over more than the index's limits) are scanned, and
// those that can are indexed: the fast path is what the other tests compare.
TEST_F(ContourRows, OnlyIndexableListsGetAnIndex) {
    struct Case {
        const char*                 name;
        std::vector<ContourSegment> list;
        bool                        indexed;
    } cases[] = {
        {"a map's extent", {seg(-1, -1, 32767), seg(32768, -1, 32767)}, true},
        {"overlapping on a line", {seg(5, 0, 100), seg(5, 10, 20)}, true},
        {"not sorted by line", {seg(10, 0, 5), seg(5, 0, 5)}, false},
        {"not sorted by low end", {seg(5, 10, 15), seg(5, 0, 5)}, false},
        {"lines far apart", {seg(kMin, 0, 10), seg(kMax, 0, 10)}, false},
        {"ends far apart", {seg(0, kMin, 0), seg(0, 1, kMax)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contour_rows_reset();
        const Window w{kMin, kMax, kMin, kMax};
        EXPECT_EQ(rows_scan(1, c.list, w), plain_scan(c.list, w));
        EXPECT_EQ(contour_rows_band_count(1) > 0, c.indexed);
    }
}

TEST_F(ContourRows, EmptyListsAndBadSlots) {
    const std::vector<ContourSegment> list = {seg(0, 0, 10), seg(8, 0, 10)};
    const Window                      all{kMin, kMax, kMin, kMax};
    EXPECT_TRUE(rows_scan(0, nullptr, 5, all).empty());
    EXPECT_TRUE(rows_scan(0, list.data(), 0, all).empty());
    EXPECT_TRUE(rows_scan(0, list.data(), -3, all).empty());
    EXPECT_EQ(contour_rows_band_count(0), 0);
    for (int slot : {-1, 4, 99}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(rows_scan(slot, list, all), (Found{0, 1}));
        EXPECT_EQ(rows_scan(slot, list, {8, 8, 0, 0}), (Found{1}));
    }
    // A visitor that is missing is no reason to crash.
    contour_rows_visit(0, list.data(), 2, kMin, kMax, kMin, kMax, nullptr, nullptr);
}

TEST_F(ContourRows, CacheFollowsGenerationCountAndPointer) {
    // Room for more segments than are in use, so that the count can grow under the same pointer.
    std::vector<ContourSegment> buffer = {seg(-1, -1, 100),  seg(7, 200, 300),  seg(15, 4000, 4100),
                                          seg(1000, 50, 60), seg(2000, 50, 60), seg(3000, 50, 60)};
    const Window                everything{kMin, kMax, kMin, kMax};
    auto                        plain_of = [&](int32_t count, const Window& w) {
        return plain_scan(std::vector<ContourSegment>(buffer.begin(), buffer.begin() + count), w);
    };

    EXPECT_EQ(rows_scan(3, buffer.data(), 3, everything), plain_of(3, everything));
    const uint32_t builds = contour_rows_builds();
    for (int k = 0; k < 20; ++k) {
        rows_scan(3, buffer.data(), 3, {-1, 15, 0, 5000});
    }
    EXPECT_EQ(contour_rows_builds(), builds) << "a valid index is not rebuilt";

    // More segments in use, lying past the old last line: an index kept from before would not reach them.
    const Window far_lines{900, 2500, 0, 100};
    EXPECT_EQ(rows_scan(3, buffer.data(), 5, far_lines), plain_of(5, far_lines));
    EXPECT_EQ(contour_rows_builds(), builds + 1);

    // The contours change in place: a segment moves into a band and a mask its old index had empty.
    buffer[1]            = seg(7, 9000, 9100);
    const Window moved   = {0, 10, 9050, 9060};
    const Window old_pos = {0, 10, 250, 260};
    ++contour_generation;
    EXPECT_EQ(rows_scan(3, buffer.data(), 5, moved), (Found{1}));
    EXPECT_TRUE(rows_scan(3, buffer.data(), 5, old_pos).empty());
    EXPECT_EQ(contour_rows_builds(), builds + 2);

    // The same contents at another address make their own index.
    const std::vector<ContourSegment> copy(buffer.begin(), buffer.begin() + 5);
    EXPECT_EQ(rows_scan(3, copy, moved), (Found{1}));
    EXPECT_EQ(contour_rows_builds(), builds + 3);

    // Each slot keeps its own index: alternating between two lists rebuilds neither.
    rows_scan(0, buffer.data(), 6, everything);
    const uint32_t two = contour_rows_builds();
    for (int k = 0; k < 10; ++k) {
        rows_scan(0, buffer.data(), 6, far_lines);
        rows_scan(3, copy, moved);
    }
    EXPECT_EQ(contour_rows_builds(), two);

    // After a reset the next query builds again, though nothing else changed.
    contour_rows_reset();
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(contour_rows_band_count(slot), 0);
    }
    EXPECT_EQ(rows_scan(3, copy, moved), (Found{1}));
    EXPECT_EQ(contour_rows_builds(), two + 1);
}

class ContourRowsCheck : public ContourRows {
protected:
    void SetUp() override {
        ContourRows::SetUp();
        saved_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
    }
    void TearDown() override {
        std::filesystem::current_path(saved_cwd_);
        ContourRows::TearDown();
    }
    std::string log_text() const {
        std::ifstream in(folder_ / kFinderCheckLogName);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    TempFolder            folder_;
    std::filesystem::path saved_cwd_;
};

TEST_F(ContourRowsCheck, DamagedIndexIsLoggedAndThePlainAnswerWins) {
    const std::vector<ContourSegment> list = random_list(11, 8192, 60, 64);
    const Window                      w{4000, 4200, 3000, 3400};
    const Found                       plain = plain_scan(list, w);
    ASSERT_GE(plain.size(), 2u);
    ASSERT_EQ(rows_scan(0, list, w), plain);
    contour_rows_clear_masks(0);
    ASSERT_TRUE(rows_scan(0, list, w).empty()) << "the damage must show without the check mode";

    set_finder_check_mode(true);
    EXPECT_EQ(rows_scan(0, list, w), plain);
    EXPECT_EQ(finder_check_differences(), 1u);
    EXPECT_EQ(log_text(),
              std::string(kContourRowsCheckLabel) + " differs at " + std::to_string(plain.size()) + "\n");

    // Windows where the damaged index and the plain scan agree (nothing there) log nothing.
    EXPECT_TRUE(rows_scan(0, list, {kMin, -100, kMin, kMax}).empty());
    EXPECT_EQ(finder_check_differences(), 1u);

    // A sound index under the check mode: the same answers and no difference.
    contour_rows_reset();
    Sequence rnd{5};
    for (int k = 0; k < 50; ++k) {
        int32_t x = rnd.below(8192);
        int32_t y = rnd.below(8192);
        Window  q{y - 70, y + 70, x - 70, x + 70};
        EXPECT_EQ(rows_scan(0, list, q), plain_scan(list, q));
    }
    EXPECT_EQ(finder_check_differences(), 1u);
}

}  // namespace
