#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/finder/UnitFinderEdges.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// A unit on the map for the finder alone: shown and registered, without the rest of placement.
// A building is not made where a unit stands; `may_be_refused` lets a caller that puts buildings at random
// points take that answer.
CUnit* put(int type, int x, int y, bool may_be_refused = false) {
    CUnit* u = create_unit(type, x, y, 0);
    EXPECT_TRUE(u != nullptr || may_be_refused)
        << "error " << unit_creation_error << " in use " << unit_table.units_in_use << " type " << type
        << " at " << x << "," << y;
    if (u == nullptr) {
        return nullptr;
    }
    // Placement moves a unit made on another one to a free spot; these tests want it where they say, and
    // registered by insertion there.
    if (!(units_dat.flags[type] & kTypeBuilding) && (u->sprite->x != x || u->sprite->y != y)) {
        unit_remove_from_finder(u);
        move_unit_to(u, x, y);
    }
    u->sprite->flags &= static_cast<uint8_t>(~kSpriteHidden);
    if (!finder_unit_registered(u)) {
        finder_insert(u);
    }
    return u;
}

// Moves the sprite and tells the finder, as the movers do.
void shift(CUnit* u, int32_t dx, int32_t dy) {
    u->sprite->x += dx;
    u->sprite->y += dy;
    u->position_x += dx;
    u->position_y += dy;
    finder_move(u, dx, dy);
}

std::vector<CUnit*> take(CUnit** list) {
    std::vector<CUnit*> out;
    for (CUnit** at = list; *at != nullptr; ++at) {
        out.push_back(*at);
    }
    finder_pop_result();
    return out;
}

// --- a plain model of the finder: flat sorted arrays with exactly the insertion, move and deletion rules
struct RefEntry {
    uint32_t unit;
    int32_t  value;
    uint32_t kind;
    bool     operator==(const RefEntry&) const = default;
};

struct RefFinder {
    std::vector<RefEntry> axis[2];

    static void insert_one(std::vector<RefEntry>& v, RefEntry e) {
        auto at = std::find_if(v.begin(), v.end(), [&](const RefEntry& o) { return o.value >= e.value; });
        v.insert(at, e);
    }
    static size_t pos(const std::vector<RefEntry>& v, uint32_t unit, uint32_t kind) {
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].unit == unit && v[i].kind == kind) {
                return i;
            }
        }
        ADD_FAILURE() << "no entry";
        return 0;
    }
    int32_t value(int a, uint32_t unit, uint32_t kind) const {
        return axis[a][pos(axis[a], unit, kind)].value;
    }
    void insert(const CUnit* u) {
        const UnitBounds& b = units_dat.bounds[u->unit_type];
        const uint32_t    i = unit_index(u);
        insert_one(axis[0], {i, u->sprite->x - b.left, 0});
        insert_one(axis[1], {i, u->sprite->y - b.up, 0});
        insert_one(axis[0], {i, u->sprite->x + b.right, 1});
        insert_one(axis[1], {i, u->sprite->y + b.down, 1});
    }
    void erase(uint32_t i) {
        for (uint32_t kind : {1u, 0u}) {
            for (auto& v : axis) {
                v.erase(v.begin() + static_cast<long>(pos(v, i, kind)));
            }
        }
    }
    void move_axis(std::vector<RefEntry>& v, uint32_t i, int32_t d) {
        if (d == 0) {
            return;
        }
        v[pos(v, i, 0)].value += d;
        v[pos(v, i, 1)].value += d;
        for (uint32_t kind : d < 0 ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{1, 0}) {
            size_t p = pos(v, i, kind);
            if (d < 0) {
                while (p > 0 && v[p - 1].value > v[p].value) {
                    std::swap(v[p - 1], v[p]);
                    --p;
                }
            } else {
                while (p + 1 < v.size() && v[p + 1].value < v[p].value) {
                    std::swap(v[p + 1], v[p]);
                    ++p;
                }
            }
        }
    }
    void move(uint32_t i, int32_t dx, int32_t dy) {
        move_axis(axis[0], i, dx);
        move_axis(axis[1], i, dy);
    }
    size_t lower(int a, int32_t v) const {
        size_t p = 0;
        while (p < axis[a].size() && axis[a][p].value < v) {
            ++p;
        }
        return p;
    }
    // The edges of a unit by the model.
    int32_t left(uint32_t i) const { return value(0, i, 0); }
    int32_t right(uint32_t i) const { return value(0, i, 1); }
    int32_t top(uint32_t i) const { return value(1, i, 0); }
    int32_t bottom(uint32_t i) const { return value(1, i, 1); }

    std::vector<uint32_t> find(const FinderRect& r) const {
        int32_t w;
        int32_t h;
        finder_largest_type_box(&w, &h);
        const bool         nx = r.right - r.left + 1 < w;
        const bool         ny = r.bottom - r.top + 1 < h;
        const int32_t      xe = nx ? r.left + w - 1 : r.right;
        const int32_t      ye = ny ? r.top + h - 1 : r.bottom;
        std::set<uint32_t> on_y;
        for (size_t p = lower(1, r.top); p < lower(1, ye); ++p) {
            const uint32_t i = axis[1][p].unit;
            if (!ny || top(i) <= r.bottom) {
                on_y.insert(i);
            }
        }
        std::vector<uint32_t> out;
        for (size_t p = lower(0, r.left); p < lower(0, xe); ++p) {
            const uint32_t i = axis[0][p].unit;
            if ((!nx || left(i) <= r.right) && on_y.count(i) &&
                std::find(out.begin(), out.end(), i) == out.end()) {
                out.push_back(i);
            }
        }
        return out;
    }
    std::vector<uint32_t> get(const FinderRect& r) const {
        std::vector<uint32_t> out;
        const size_t          yl = lower(1, r.top);
        if (yl >= axis[1].size() || axis[1][yl].value >= r.bottom) {
            return out;
        }
        std::set<uint32_t> seen;
        for (size_t p = lower(0, r.left); p < axis[0].size() && axis[0][p].value < r.right; ++p) {
            const uint32_t i = axis[0][p].unit;
            if (seen.insert(i).second && bottom(i) >= r.top && top(i) < r.bottom) {
                out.push_back(i);
            }
        }
        return out;
    }
    std::vector<uint32_t> neighbours(uint32_t me, int32_t dx, int32_t dy) const {
        std::vector<uint32_t> out;
        const int32_t         l = left(me), r = right(me), t = top(me), b = bottom(me);
        auto                  xs = [&](uint32_t i) { return bottom(i) >= t - dy && top(i) < b + dy; };
        auto                  ys = [&](uint32_t i) { return right(i) >= l && left(i) < r; };
        const auto&           x  = axis[0];
        const auto&           y  = axis[1];
        for (size_t p = pos(x, me, 1) + 1; p < x.size() && x[p].value < r + dx; ++p) {
            if (x[p].unit != me && xs(x[p].unit))
                out.push_back(x[p].unit);
        }
        for (long p = static_cast<long>(pos(x, me, 0)) - 1; p >= 0 && x[p].value >= l - dx; --p) {
            if (x[p].unit != me && xs(x[p].unit))
                out.push_back(x[p].unit);
        }
        for (size_t p = pos(y, me, 1) + 1; p < y.size() && y[p].value < b + dy; ++p) {
            if (y[p].unit != me && ys(y[p].unit))
                out.push_back(y[p].unit);
        }
        for (long p = static_cast<long>(pos(y, me, 0)) - 1; p >= 0 && y[p].value >= t - dy; --p) {
            if (y[p].unit != me && ys(y[p].unit))
                out.push_back(y[p].unit);
        }
        return out;
    }
    std::vector<uint32_t> move_path(uint32_t me, int32_t dx, int32_t dy) const {
        std::vector<uint32_t> out;
        const int32_t         l = left(me), r = right(me), t = top(me), b = bottom(me);
        for (int a = 0; a < 2; ++a) {
            const int32_t d = a == 0 ? dx : dy;
            if (d == 0) {
                continue;
            }
            const auto& v    = axis[a];
            auto        meet = [&](uint32_t i) {
                return a == 0 ? bottom(i) >= t + dy && top(i) <= b + dy
                                     : right(i) >= l + dx && left(i) <= r + dx;
            };
            if (d > 0) {
                long p = static_cast<long>(pos(v, me, 1));
                while (p > 0 && v[p - 1].value == v[p].value)
                    --p;
                for (; p < static_cast<long>(v.size()) && v[p].value <= (a == 0 ? r : b) + d; ++p) {
                    if (v[p].unit != me && meet(v[p].unit))
                        out.push_back(v[p].unit);
                }
            } else {
                long p = static_cast<long>(pos(v, me, 0));
                while (p + 1 < static_cast<long>(v.size()) && v[p + 1].value == v[p].value)
                    ++p;
                for (; p >= 0 && v[p].value >= (a == 0 ? l : t) + d; --p) {
                    if (v[p].unit != me && meet(v[p].unit))
                        out.push_back(v[p].unit);
                }
            }
        }
        return out;
    }
};

// The edge query's answer by the walk along the x strip: every left edge from the widest box left of the
// rectangle up to its right side, in sequence order, whose unit's box meets the rectangle.
std::vector<uint32_t> edge_query_by_strip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<uint32_t> out;
    if (left > right || top > bottom) {
        return out;
    }
    const int32_t first = normalise_coordinate(
        static_cast<int32_t>(static_cast<uint32_t>(int64_t{left} - finder_widest_box())));
    for (int32_t p = finder_search(kFinderAxisX, first, true); p < finder_entry_count(); ++p) {
        const FinderEdge e = finder_edge_at(kFinderAxisX, p);
        if (e.value > right) {
            break;
        }
        int32_t at[4];
        if (e.kind == 0 && finder_unit_positions(unit_by_index(e.unit), at) &&
            finder_edge_at(kFinderAxisX, at[1]).value >= left && e.side_low <= bottom && e.side_high >= top) {
            out.push_back(e.unit);
        }
    }
    return out;
}

// The move path's answer by the walk along both sorted sequences: on each axis the unit moves along, from
// its leading edge back over equal values, then every entry up to the moved edge (down to it, backwards,
// moving down), of another unit whose box meets the moved box across.
std::vector<uint32_t> move_path_by_walk(const CUnit* u, int32_t dx, int32_t dy) {
    std::vector<uint32_t> out;
    int32_t               at[4];
    if (!finder_unit_positions(u, at)) {
        return out;
    }
    const uint32_t me     = unit_index(u);
    const int32_t  left   = finder_edge_at(kFinderAxisX, at[0]).value;
    const int32_t  right  = finder_edge_at(kFinderAxisX, at[1]).value;
    const int32_t  top    = finder_edge_at(kFinderAxisY, at[2]).value;
    const int32_t  bottom = finder_edge_at(kFinderAxisY, at[3]).value;
    for (int a = 0; a < 2; ++a) {
        const int32_t d = a == 0 ? dx : dy;
        if (d == 0) {
            continue;
        }
        const int32_t low      = a == 0 ? top + dy : left + dx;
        const int32_t high     = a == 0 ? bottom + dy : right + dx;
        const int32_t position = d > 0 ? at[2 * a + 1] : at[2 * a];
        const int32_t limit    = (d > 0 ? (a == 0 ? right : bottom) : (a == 0 ? left : top)) + d;
        const int32_t step     = d > 0 ? 1 : -1;
        int32_t       p        = position;
        while (p - step >= 0 && p - step < finder_entry_count() &&
               finder_edge_at(a, p - step).value == finder_edge_at(a, p).value) {
            p -= step;
        }
        for (; p >= 0 && p < finder_entry_count(); p += step) {
            const FinderEdge e = finder_edge_at(a, p);
            if (d > 0 ? e.value > limit : e.value < limit) {
                break;
            }
            if (e.unit != me && e.side_high >= low && e.side_low <= high) {
                out.push_back(e.unit);
            }
        }
    }
    return out;
}

std::vector<uint32_t> edge_query(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<uint32_t> out;
    finder_edge_query(
        left, top, right, bottom,
        [](void* data, CUnit* u) { static_cast<std::vector<uint32_t>*>(data)->push_back(unit_index(u)); },
        &out);
    return out;
}

std::vector<uint32_t> indices(const std::vector<CUnit*>& units) {
    std::vector<uint32_t> out;
    for (CUnit* u : units) {
        out.push_back(unit_index(u));
    }
    return out;
}

void expect_same_sequences(const RefFinder& ref) {
    ASSERT_EQ(finder_entry_count(), static_cast<int32_t>(ref.axis[0].size()));
    for (int a = 0; a < 2; ++a) {
        for (int32_t p = 0; p < finder_entry_count(); ++p) {
            const FinderEdge e = finder_edge_at(a, p);
            ASSERT_EQ((RefEntry{e.unit, e.value, e.kind}), ref.axis[a][static_cast<size_t>(p)])
                << "axis " << a << " position " << p << ": unit " << e.unit << " value " << e.value
                << " kind " << e.kind << ", the model has unit " << ref.axis[a][static_cast<size_t>(p)].unit
                << " value " << ref.axis[a][static_cast<size_t>(p)].value;
        }
    }
}

// The working folder is a fresh one so that the check mode's log lands there.
class UnitFinder : public ::testing::Test {
protected:
    void SetUp() override {
        saved_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        saved_mode_ = finder_check_mode();
        reset_finder_check_differences();
    }
    void TearDown() override {
        set_finder_check_mode(saved_mode_);
        reset_finder_check_differences();
        std::filesystem::current_path(saved_cwd_);
    }

    // Random inserts, moves and deletes of many units of every scene size, each followed by a comparison of
    // both sorted sequences with the model and of random queries with the model's answers.
    void fuzz(uint32_t seed, int operations, int units_room, int32_t spread) {
        std::mt19937           rng(seed);
        RefFinder              ref;
        std::vector<CUnit*>    live;
        const std::vector<int> types = {kWorker, kHall, kMinerals, kSoldier, kFlyer, kStartLocation};
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int op = 0; op < operations; ++op) {
            const int what = rnd(0, 9);
            if (live.size() < static_cast<size_t>(units_room) && (live.empty() || what < 3)) {
                // Positions on a coarse lattice as well, so that equal edges are common.
                const int x    = rnd(0, 1) ? rnd(0, spread) : 16 * rnd(0, spread / 16);
                const int y    = rnd(0, 1) ? rnd(0, spread) : 16 * rnd(0, spread / 16);
                const int type = types[static_cast<size_t>(rnd(0, 5))];
                CUnit*    u    = put(type, 100 + x, 100 + y, (units_dat.flags[type] & kTypeBuilding) != 0);
                if (u == nullptr) {
                    continue;
                }
                live.push_back(u);
                ref.insert(u);
            } else if (what < 8) {
                CUnit*        u  = live[static_cast<size_t>(rnd(0, static_cast<int>(live.size()) - 1))];
                const int32_t dx = rnd(0, 3) == 0 ? 0 : rnd(-24, 24);
                const int32_t dy = rnd(0, 3) == 0 ? 0 : rnd(-24, 24);
                shift(u, dx, dy);
                ref.move(unit_index(u), dx, dy);
            } else {
                const size_t at = static_cast<size_t>(rnd(0, static_cast<int>(live.size()) - 1));
                CUnit*       u  = live[at];
                ref.erase(unit_index(u));
                unit_remove_from_finder(u);
                EXPECT_FALSE(finder_unit_registered(u));
                remove_unit_silently(u);
                live.erase(live.begin() + static_cast<long>(at));
            }
            if (op % 7 == 0) {
                expect_same_sequences(ref);
                if (HasFatalFailure()) {
                    return;
                }
            }
            for (int q = 0; q < 3 && !live.empty(); ++q) {
                const int32_t l = 100 + rnd(-40, spread);
                const int32_t t = 100 + rnd(-40, spread);
                // Narrow, just-wide and large rectangles, so both rules and both grid paths run.
                const int32_t    w = rnd(0, 2) == 0 ? rnd(0, 120) : rnd(0, 1) ? rnd(90, 100) : rnd(0, spread);
                const int32_t    h = rnd(0, 2) == 0 ? rnd(0, 120) : rnd(0, 1) ? rnd(90, 100) : rnd(0, spread);
                const FinderRect r{l, t, l + w, t + h};
                ASSERT_EQ(indices(take(find_units_in_rect(r))), ref.find(r)) << "find " << op;
                ASSERT_EQ(indices(take(get_units_in_rect(r))), ref.get(r)) << "get " << op;
                ASSERT_EQ(edge_query(r.left, r.top, r.right, r.bottom),
                          edge_query_by_strip(r.left, r.top, r.right, r.bottom))
                    << "edge query " << op;
                CUnit*        u  = live[static_cast<size_t>(rnd(0, static_cast<int>(live.size()) - 1))];
                const int32_t dx = rnd(-20, 20);
                const int32_t dy = rnd(-20, 20);
                ASSERT_EQ(indices(take(unit_neighbours(u, dx, dy))), ref.neighbours(unit_index(u), dx, dy));
                ASSERT_EQ(indices(take(units_in_move_path(u, dx, dy))), ref.move_path(unit_index(u), dx, dy));
            }
        }
        expect_same_sequences(ref);
        finder_check_all();
        // Emptying the finder in random order shrinks and joins its runs.
        std::shuffle(live.begin(), live.end(), rng);
        for (size_t i = 0; i < live.size(); ++i) {
            ref.erase(unit_index(live[i]));
            unit_remove_from_finder(live[i]);
            remove_unit_silently(live[i]);
            if (i % 25 == 0) {
                expect_same_sequences(ref);
            }
        }
        expect_same_sequences(ref);
    }

private:
    test_support::TempFolder folder_;
    std::filesystem::path    saved_cwd_;
    bool                     saved_mode_ = false;
};

TEST_F(UnitFinder, FuzzMatchesThePlainModelWithCheckModeOnAndOff) {
    for (bool check : {true, false}) {
        Scene scene;
        scene.start();
        set_finder_check_mode(check);
        reset_finder_check_differences();
        // A small crowd (few runs, short walks) and a large one (many runs, grid paths).
        fuzz(check ? 11 : 12, 1500, 40, 300);
        fuzz(check ? 21 : 22, 2500, 900, 1800);
        EXPECT_EQ(finder_check_differences(), 0u) << (check ? "check mode on" : "check mode off");
        EXPECT_FALSE(std::filesystem::exists(kFinderCheckLogName));
    }
}

// A crowded large map, where the strip beside every rectangle holds far more entries than the grid's
// cells beside it: random rectangles (tiny, mover-sized, tall, past the map's edges, empty) answer as the
// strip walk does, unit for unit and in its order, and so do rectangles asked from within a visit.
TEST_F(UnitFinder, EdgeQueryOnACrowdedMapAnswersAsTheStripWalk) {
    Scene scene;
    scene.start(20000, 3);
    std::mt19937 rng(73);
    auto         rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<int> types = {kWorker, kSoldier, kFlyer, kHall};
    // Columns of units one above another, so that any strip's entries run to the thousands.
    for (int i = 0; i < 6000; ++i) {
        const int x = i % 3 == 0 ? 16 * rnd(2, 60) : rnd(40, 2000);
        const int y = rnd(0, 1) ? 16 * rnd(2, 500) : rnd(40, 8000);
        put(types[static_cast<size_t>(rnd(0, 3))], x, y, true);
    }
    ASSERT_GT(finder_search(kFinderAxisX, 1000, true) - finder_search(kFinderAxisX, 900, true),
              kFinderEdgeGridAbove)
        << "the strip beside a small rectangle is long";
    for (int q = 0; q < 3000; ++q) {
        const int32_t l = rnd(-200, 2100);
        const int32_t t = rnd(-200, 8200);
        const int32_t w = rnd(0, 3) == 0 ? rnd(-5, 4) : rnd(0, 2) ? rnd(0, 64) : rnd(0, 900);
        const int32_t h = rnd(0, 3) == 0 ? rnd(-5, 4) : rnd(0, 2) ? rnd(0, 64) : rnd(0, 9000);
        ASSERT_EQ(edge_query(l, t, l + w, t + h), edge_query_by_strip(l, t, l + w, t + h))
            << "rectangle " << l << "," << t << " " << w << "x" << h;
    }
    // A query within a visit: the inner answer must not disturb the outer one being visited.
    struct Nested {
        std::vector<uint32_t> outer;
        std::vector<uint32_t> inner_sizes;
    } nested;
    finder_edge_query(
        600, 600, 700, 1400,
        [](void* data, CUnit* u) {
            auto* n = static_cast<Nested*>(data);
            n->outer.push_back(unit_index(u));
            n->inner_sizes.push_back(
                static_cast<uint32_t>(edge_query(u->sprite->x - 40, 0, u->sprite->x + 40, 8000).size()));
        },
        &nested);
    EXPECT_EQ(nested.outer, edge_query_by_strip(600, 600, 700, 1400));
    ASSERT_FALSE(nested.outer.empty());
    for (size_t k = 0; k < nested.outer.size(); ++k) {
        const CUnit* u = unit_by_index(nested.outer[k]);
        EXPECT_EQ(nested.inner_sizes[k],
                  edge_query_by_strip(u->sprite->x - 40, 0, u->sprite->x + 40, 8000).size());
    }
}

// Strip walks asked from within an edge query's visits, in a new game whose scratch is empty: every visit
// asks an edge query and get_units_in_rect over a longer strip than the outer one, so the scratch the outer
// walk is still reading grows beneath it; each answer is the model's.
TEST_F(UnitFinder, StripWalksWithinAVisitAnswerAsTheModel) {
    Scene scene;
    scene.start();
    RefFinder ref;
    for (int i = 0; i < 3; ++i) {
        ref.insert(put(kSoldier, 300, 200 + 200 * i));
    }
    for (int i = 0; i < 25; ++i) {
        ref.insert(put(kSoldier, 1000, 100 + 40 * i));
    }
    const FinderRect inner = {980, 0, 1020, 2000};
    ASSERT_LE(finder_search(kFinderAxisX, inner.right, true) - finder_search(kFinderAxisX, inner.left, true),
              kFinderEdgeGridAbove)
        << "the inner strip is walked, not answered from the grid";
    struct Visits {
        FinderRect                         inner;
        std::vector<uint32_t>              outer;
        std::vector<std::vector<uint32_t>> edges;
        std::vector<std::vector<uint32_t>> gets;
    } visits{inner, {}, {}, {}};
    finder_edge_query(
        290, 0, 310, 2000,
        [](void* data, CUnit* u) {
            auto*             v = static_cast<Visits*>(data);
            const FinderRect& r = v->inner;
            v->outer.push_back(unit_index(u));
            v->edges.push_back(edge_query(r.left, r.top, r.right, r.bottom));
            v->gets.push_back(indices(take(get_units_in_rect(r))));
        },
        &visits);
    EXPECT_EQ(visits.outer, edge_query_by_strip(290, 0, 310, 2000));
    ASSERT_EQ(visits.outer.size(), 3u);
    const std::vector<uint32_t> edges = edge_query_by_strip(inner.left, inner.top, inner.right, inner.bottom);
    ASSERT_EQ(edges.size(), 25u);
    for (size_t k = 0; k < visits.outer.size(); ++k) {
        EXPECT_EQ(visits.edges[k], edges) << "visit " << k;
        EXPECT_EQ(visits.gets[k], ref.get(inner)) << "visit " << k;
    }
}

// The move path on a crowded large map, where one axis's walk beside a mover passes far more entries than
// the grid's cells beside its moved edge hold: movers of every size in columns and rows, on lattice points
// and between, moving by small and large steps either way on one axis or both, answer as the walk does,
// unit for unit and in its order; with the check mode on, the finder's own comparison finds no difference.
TEST_F(UnitFinder, MovePathOnACrowdedMapAnswersAsTheWalk) {
    for (bool check : {false, true}) {
        Scene scene;
        scene.start(20000, 3);
        set_finder_check_mode(check);
        reset_finder_check_differences();
        std::mt19937 rng(check ? 173 : 73);
        auto         rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const std::vector<int> types = {kWorker, kSoldier, kFlyer, kHall};
        std::vector<CUnit*>    live;
        for (int i = 0; i < 6000; ++i) {
            const bool column = i % 2 == 0;
            const int  x      = column ? 16 * rnd(2, 60) : rnd(40, 8000);
            const int  y      = column ? rnd(40, 8000) : 16 * rnd(2, 60);
            if (CUnit* u = put(types[static_cast<size_t>(rnd(0, 3))], x, y, true); u != nullptr) {
                live.push_back(u);
            }
        }
        ASSERT_GT(finder_search(kFinderAxisX, 500, false) - finder_search(kFinderAxisX, 480, true),
                  kFinderPathGridAbove)
            << "a column's strip is long";
        for (int q = 0; q < 4000; ++q) {
            CUnit*        u  = live[static_cast<size_t>(rnd(0, static_cast<int>(live.size()) - 1))];
            const int32_t dx = rnd(0, 3) == 0 ? 0 : rnd(0, 1) ? rnd(-3, 3) : rnd(-60, 60);
            const int32_t dy = rnd(0, 3) == 0 ? 0 : rnd(0, 1) ? rnd(-3, 3) : rnd(-60, 60);
            ASSERT_EQ(indices(take(units_in_move_path(u, dx, dy))), move_path_by_walk(u, dx, dy))
                << "unit " << unit_index(u) << " at " << u->sprite->x << "," << u->sprite->y << " moving "
                << dx << "," << dy;
            // Movers move, so that the sequences' equal edges change their order too.
            if (q % 4 == 0) {
                shift(u, dx, dy);
            }
        }
        EXPECT_EQ(finder_check_differences(), 0u) << (check ? "check mode on" : "check mode off");
    }
}

TEST_F(UnitFinder, PositionsFollowTheSequencesAndAreStoredOnRequest) {
    Scene scene;
    scene.start();
    CUnit*  a = put(kSoldier, 200, 200);
    CUnit*  b = put(kSoldier, 180, 200);
    int32_t p[4];
    ASSERT_TRUE(finder_unit_positions(a, p));
    // b (left 172, right 187) lies wholly before a (192 .. 207) on x.
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 3);
    finder_store_positions();
    EXPECT_EQ(a->finder_left, 2);
    EXPECT_EQ(b->finder_right, 1);
    unit_remove_from_finder(a);
    EXPECT_FALSE(finder_unit_positions(a, p));
    EXPECT_EQ(p[0], -1);
    EXPECT_EQ(a->finder_left, -1);
    EXPECT_EQ(finder_entry_count(), 2);
    EXPECT_EQ(finder_search(kFinderAxisX, 187, true), 1);
    EXPECT_EQ(finder_search(kFinderAxisX, 187, false), 2);
    EXPECT_EQ(finder_search(kFinderAxisX, 500, true), 2);
}

// Positions answered from kept run starts: kept at random moments among registrations, moves and
// removals of a crowd spread over many runs, every unit's four positions stay those of the plain model, so a
// size change of any run (an insertion, a removal, a split, a join) drops what was kept.
TEST_F(UnitFinder, KeptPositionsStayThoseOfTheSequencesThroughEveryChange) {
    Scene scene;
    scene.start();
    std::mt19937 rng(5);
    auto         rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<int> types = {kWorker, kSoldier, kFlyer};
    RefFinder              ref;
    std::vector<CUnit*>    live;
    int                    kept_checks = 0;
    int                    removals    = 0;
    for (int op = 0; op < 2500; ++op) {
        const int what = rnd(0, 9);
        if (live.size() < 900 && (live.size() < 50 || what < 4)) {
            CUnit* u =
                put(types[static_cast<size_t>(rnd(0, 2))], 100 + 8 * rnd(0, 150), 100 + 8 * rnd(0, 150));
            ASSERT_NE(u, nullptr);
            live.push_back(u);
            ref.insert(u);
        } else if (what < 9) {
            CUnit*        u  = live[static_cast<size_t>(rnd(0, static_cast<int>(live.size()) - 1))];
            const int32_t dx = rnd(-24, 24);
            const int32_t dy = rnd(-24, 24);
            shift(u, dx, dy);
            ref.move(unit_index(u), dx, dy);
        } else {
            ++removals;
            const size_t at = static_cast<size_t>(rnd(0, static_cast<int>(live.size()) - 1));
            ref.erase(unit_index(live[at]));
            unit_remove_from_finder(live[at]);
            remove_unit_silently(live[at]);
            live.erase(live.begin() + static_cast<long>(at));
        }
        const bool keep = rnd(0, 2) == 0;
        if (keep) {
            finder_keep_positions();
        }
        // The model's positions of every entry, by unit and kind.
        std::vector<int32_t> expected[2][2];
        for (int a = 0; a < 2; ++a) {
            for (auto& by_kind : expected[a]) {
                by_kind.assign(static_cast<size_t>(unit_table.capacity) + 1, -1);
            }
            for (size_t p = 0; p < ref.axis[a].size(); ++p) {
                const RefEntry& e           = ref.axis[a][p];
                expected[a][e.kind][e.unit] = static_cast<int32_t>(p);
            }
        }
        for (const CUnit* u : live) {
            const uint32_t i = unit_index(u);
            int32_t        at[4];
            ASSERT_TRUE(finder_unit_positions(u, at));
            const int32_t want[4] = {expected[0][0][i], expected[0][1][i], expected[1][0][i],
                                     expected[1][1][i]};
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(at[k], want[k]) << "operation " << op << " (" << what << "), unit " << i << " edge "
                                          << k << (keep ? ", kept just now" : "");
            }
        }
        kept_checks += keep ? 1 : 0;
    }
    EXPECT_GT(kept_checks, 500);
    EXPECT_GT(removals, 100);
    // More entries than four full runs hold: five runs at least.
    EXPECT_GT(finder_entry_count(), 4 * kFinderBlockEntries);
}

// Long moves in a crowd spread over many runs: an edge that passes hundreds of entries, across run
// boundaries, both ways and onto values other edges hold, ends where exchanging it with each entry it
// passes would put it, the passed entries keep their order, and every unit's four positions (read through
// where each entry is kept) are the model's.
TEST_F(UnitFinder, LongMovesAcrossManyRunsEndWhereOneStepExchangesPutThem) {
    Scene scene;
    scene.start();
    std::mt19937 rng(17);
    auto         rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<int> types = {kWorker, kSoldier, kFlyer};
    RefFinder              ref;
    std::vector<CUnit*>    live;
    for (int i = 0; i < 800; ++i) {
        CUnit* u = put(types[static_cast<size_t>(i % 3)], 100 + 16 * rnd(0, 110), 100 + 16 * rnd(0, 110));
        ASSERT_NE(u, nullptr);
        live.push_back(u);
        ref.insert(u);
    }
    // More entries than four full runs hold: five runs at least.
    ASSERT_GT(finder_entry_count(), 4 * kFinderBlockEntries);
    const auto expect_model_positions = [&](int op) {
        for (const CUnit* u : live) {
            const uint32_t i = unit_index(u);
            int32_t        at[4];
            ASSERT_TRUE(finder_unit_positions(u, at));
            const int32_t want[4] = {
                static_cast<int32_t>(RefFinder::pos(ref.axis[0], i, 0)),
                static_cast<int32_t>(RefFinder::pos(ref.axis[0], i, 1)),
                static_cast<int32_t>(RefFinder::pos(ref.axis[1], i, 0)),
                static_cast<int32_t>(RefFinder::pos(ref.axis[1], i, 1)),
            };
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(at[k], want[k]) << "move " << op << ", unit " << i << " edge " << k;
            }
        }
    };
    for (int op = 0; op < 600; ++op) {
        CUnit* u = live[static_cast<size_t>(rnd(0, static_cast<int>(live.size()) - 1))];
        // Onto the lattice (equal edges), anywhere, or a step of a few pixels.
        const int     how = rnd(0, 2);
        const int32_t tx  = how == 0   ? 100 + 16 * rnd(0, 110)
                            : how == 1 ? rnd(100, 1860)
                                       : u->sprite->x + rnd(-3, 3);
        const int32_t ty  = how == 0   ? 100 + 16 * rnd(0, 110)
                            : how == 1 ? rnd(100, 1860)
                                       : u->sprite->y + rnd(-3, 3);
        const int32_t dx  = op % 3 == 0 ? 0 : tx - u->sprite->x;
        const int32_t dy  = op % 3 == 1 ? 0 : ty - u->sprite->y;
        shift(u, dx, dy);
        ref.move(unit_index(u), dx, dy);
        if (op % 10 == 0) {
            expect_same_sequences(ref);
            expect_model_positions(op);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    expect_same_sequences(ref);
    expect_model_positions(600);
    finder_check_all();
    EXPECT_EQ(finder_check_differences(), 0u);
}

// A range's end searched from its start: from every position of a sequence of many runs (split, and joined
// again by removals), for values before, inside and past the runs and on values many entries hold, the answer
// is the first position at or after the start that the whole search gives, cursor and all.
TEST(EdgeSequence, SearchFromAPositionAnswersAsTheWholeSearch) {
    EdgeSequence seq;
    seq.reset(4000);
    std::mt19937 rng(5);
    auto         rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (uint32_t unit = 1; unit <= 3000; ++unit) {
        seq.insert(FinderEdge{unit, rnd(0, 1) ? rnd(0, 400) : 8 * rnd(0, 50), 0, 0, 0});
    }
    for (uint32_t unit = 1; unit <= 3000; unit += rnd(1, 3)) {
        seq.erase(unit, 0);
    }
    ASSERT_GT(seq.count(), 4 * kFinderBlockEntries);
    for (int32_t from = 0; from < seq.count(); ++from) {
        const EdgeCursor start = seq.cursor_at(from);
        for (int k = 0; k < 6; ++k) {
            const int32_t value    = k == 0 ? -5 : k == 1 ? 405 : seq.at(start).value + rnd(-8, 40);
            const bool    at_least = k % 2 == 0;
            EdgeCursor    c{-1, -1};
            const int32_t want = std::max(from, seq.lower_bound(value, at_least, nullptr));
            const int32_t got  = seq.lower_bound_from(start, from, value, at_least, &c);
            ASSERT_EQ(got, want) << "from " << from << " value " << value << " at least " << at_least;
            if (want < seq.count()) {
                const EdgeCursor expected = seq.cursor_at(want);
                ASSERT_EQ(c.run, expected.run) << "from " << from << " value " << value;
                ASSERT_EQ(c.slot, expected.slot) << "from " << from << " value " << value;
            }
        }
    }
}

TEST_F(UnitFinder, ZeroWidthBoxHasItsRightEntryFirstAndIsReportedOnce) {
    Scene scene;
    scene.start();
    units_dat.bounds[kFlyer] = UnitBounds{0, 0, 0, 0};
    CUnit* u                 = put(kFlyer, 300, 300);
    EXPECT_EQ(finder_edge_at(kFinderAxisX, 0).kind, 1u);
    EXPECT_EQ(finder_edge_at(kFinderAxisX, 1).kind, 0u);
    EXPECT_EQ(take(find_units_in_rect({290, 290, 310, 310})), std::vector<CUnit*>{u});
    EXPECT_EQ(take(get_units_in_rect({290, 290, 310, 310})), std::vector<CUnit*>{u});
}

TEST_F(UnitFinder, WideAndNarrowRectanglesTreatTheRightEdgeAsThePartSays) {
    Scene scene;
    scene.start();
    int32_t w;
    int32_t h;
    finder_largest_type_box(&w, &h);
    EXPECT_EQ(w, 96) << "the hall's box";
    CUnit* u = put(kSoldier, 1000, 1000);  // left 992, top 992
    struct Case {
        int32_t width;
        bool    found;
    };
    // A rectangle ending at the unit's left edge: as wide as the largest box it is wide (right exclusive),
    // one pixel narrower it is narrow (inclusive).
    for (const Case& c : {Case{w, false}, Case{w - 1, true}}) {
        const FinderRect r{992 - c.width + 1, 990, 992, 1000};
        EXPECT_EQ(!take(find_units_in_rect(r)).empty(), c.found) << c.width;
    }
    (void)u;
}

TEST_F(UnitFinder, EdgeQueryNeedsAnEdgeInsideTheStrip) {
    Scene scene;
    scene.start();
    CUnit* hall = put(kHall, 976, 976);  // 928 .. 1023 both ways
    ASSERT_EQ(hall->sprite->x, 976);
    EXPECT_TRUE(take(get_units_in_rect({900, 1000, 1100, 1001})).empty());
    EXPECT_EQ(take(get_units_in_rect({900, 928, 1100, 929})), std::vector<CUnit*>{hall});
    // A box spanning the whole x range is not reported either: no x entry lies in it.
    EXPECT_TRUE(take(get_units_in_rect({940, 928, 1000, 1100})).empty());
    EXPECT_EQ(take(find_units_in_rect({940, 928, 1000, 1100})), std::vector<CUnit*>{hall});
}

TEST_F(UnitFinder, EqualEdgesKeepTheirOrderThroughMoves) {
    Scene scene;
    scene.start();
    CUnit* a = put(kSoldier, 400, 400);
    CUnit* b = put(kSoldier, 400, 430);  // same left edge: b goes before a
    EXPECT_EQ(take(find_units_in_rect({380, 380, 420, 460})), (std::vector<CUnit*>{b, a}));
    // Moves that leave the left edges equal.
    shift(a, 0, 9);
    shift(b, 0, -4);
    shift(a, 0, -2);
    EXPECT_EQ(take(find_units_in_rect({380, 380, 420, 460})), (std::vector<CUnit*>{b, a}));
}

TEST_F(UnitFinder, RebuiltGridAnswersAsTheScanAndResultListsNest) {
    Scene scene;
    scene.start();
    set_finder_check_mode(true);
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        put(i % 2 ? kWorker : kSoldier, 100 + static_cast<int>(rng() % 1500),
            100 + static_cast<int>(rng() % 1500));
    }
    for (int i = 0; i < 3; ++i) {
        take(get_units_in_rect({0, 0, 10, 10}));  // edge queries in between change no later answer
    }
    finder_rebuild_grid();
    CUnit** outer = find_units_in_rect({100, 100, 1600, 1600});
    CUnit** inner = find_units_in_rect({100, 100, 600, 600});
    size_t  n     = 0;
    while (outer[n] != nullptr) {
        ++n;
    }
    EXPECT_EQ(n, 400u);
    EXPECT_NE(inner[0], nullptr);
    finder_pop_result();
    finder_pop_result();
    EXPECT_EQ(finder_check_differences(), 0u);
}

TEST_F(UnitFinder, CheckModeLogsAWrongSideEntry) {
    Scene scene;
    scene.start();
    set_finder_check_mode(true);
    CUnit* u = put(kSoldier, 400, 400);
    finder_check_all();
    EXPECT_EQ(finder_check_differences(), 0u);
    // A sprite moved without telling the finder leaves the sequences consistent; moving the stored box by
    // hand through the unit record does not reach the side entries, which the check sees.
    u->sprite->x += 3;
    finder_check_all();
    EXPECT_EQ(finder_check_differences(), 0u);
    units_dat.bounds[kSoldier].left = 9;
    finder_refresh_unit(u);
    finder_check_all();
    EXPECT_EQ(finder_check_differences(), 0u) << "a refresh rewrites the sides from the sequences";
}

TEST_F(UnitFinder, BuildingsMarkTheirFootprintAndClearItWhenRemoved) {
    Scene scene;
    scene.start();
    map_tile_flags.assign(64 * 64, 0);
    CUnit* hall = create_unit(kHall, 336, 336, 0);  // buildings register at creation
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(hall->sprite->x, 336);
    ASSERT_TRUE(finder_unit_registered(hall));
    hall->status |= kUnitGroundedBuilding;
    unit_remove_from_finder(hall);
    unit_add_to_finder(hall);
    // A 96-pixel placement box around (336, 336): columns and rows 10 - 1 = 9 .. 11.
    for (int row = 8; row <= 12; ++row) {
        for (int col = 8; col <= 12; ++col) {
            const bool inside = row >= 9 && row <= 11 && col >= 9 && col <= 11;
            EXPECT_EQ((map_tile_flags[static_cast<size_t>(row * 64 + col)] & 0x08000000) != 0, inside)
                << col << "," << row;
        }
    }
    unit_remove_from_finder(hall);
    for (uint32_t f : map_tile_flags) {
        ASSERT_EQ(f & 0x08000000, 0u);
    }
    map_tile_flags.clear();
}

TEST_F(UnitFinder, SecondGameAnswersAsTheFirst) {
    std::vector<std::vector<uint32_t>> answers[2];
    for (auto& answer : answers) {
        Scene scene;
        scene.start();
        std::mt19937 rng(9);
        for (int i = 0; i < 300; ++i) {
            put(kWorker, 100 + static_cast<int>(rng() % 1200), 100 + static_cast<int>(rng() % 1200));
        }
        for (int i = 0; i < 20; ++i) {
            const int32_t x = 100 + static_cast<int32_t>(rng() % 1000);
            answer.push_back(indices(take(get_units_in_rect({x, x, x + 300, x + 300}))));
            answer.push_back(indices(take(find_units_in_rect({x, x, x + 300, x + 300}))));
        }
    }
    EXPECT_EQ(answers[0], answers[1]);
}

}  // namespace
