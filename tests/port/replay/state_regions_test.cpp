// The state-region registry, the tracked heap blocks and the span list they make: registrations twice,
// empty, late and as arrays with odd counts; the allocation sites by tag and line; a tracked block made,
// resized and freed through the allocator; rebuilds when the game's shape changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/globals_map.h"
#include "engine/base/state_regions.h"
#include "port/base/port_alloc.h"
#include "port/replay/port_state_spans.h"

namespace {

// The registry is the process's and keeps every entry and count address for good, so a test's tables
// live for good too (never destroyed, not even at exit); each run takes fresh ones, so that a second run
// in one process meets neither the entries of the first at its places nor the counts it changed.
template <typename Tables>
Tables& fresh_tables() {
    static auto* runs = new std::deque<Tables>;
    return runs->emplace_back();
}

// The spans of the list from `first` on that cover `start`.
int spans_at(const void* start, size_t first = 0) {
    int                               found = 0;
    const std::vector<PortStateSpan>& spans = state_region_spans();
    for (size_t i = first; i < spans.size(); ++i) {
        found += spans[i].start == start ? 1 : 0;
    }
    return found;
}

const PortStateSpan* last_span_at(const void* start) {
    const std::vector<PortStateSpan>& spans = state_region_spans();
    for (size_t i = spans.size(); i-- > 0;) {
        if (spans[i].start == start) {
            return &spans[i];
        }
    }
    return nullptr;
}

TEST(StateRegions, RegistrationsJoinTheListAsTheyCame) {
    struct Tables {
        uint8_t plain[5000];
        uint8_t twice[16];
        uint8_t counted[100];
        uint8_t uncounted[40];
        uint8_t roomy[24];
        int32_t count_three    = 3;
        int32_t count_negative = -1;
        int32_t count_large    = 1000;
    };
    auto& [plain, twice, counted, uncounted, roomy, count_three, count_negative, count_large] =
        fresh_tables<Tables>();

    const size_t before = state_region_count();
    // Empty registrations say true and add nothing.
    EXPECT_TRUE(register_state_region(nullptr, 64));
    EXPECT_TRUE(register_state_region(plain, 0));
    EXPECT_TRUE(register_state_array(nullptr, 64, 8, &count_three));
    EXPECT_TRUE(register_state_array(counted, 0, 8, &count_three));
    EXPECT_EQ(state_region_count(), before);

    EXPECT_TRUE(register_state_region(plain, sizeof plain));
    EXPECT_TRUE(register_state_region(twice, sizeof twice));
    EXPECT_TRUE(register_state_region(twice, sizeof twice));
    EXPECT_TRUE(register_state_array(counted, sizeof counted, 8, &count_three));
    EXPECT_TRUE(register_state_array(uncounted, sizeof uncounted, 8, &count_negative));
    EXPECT_TRUE(register_state_array(roomy, sizeof roomy, 8, &count_large));
    const std::vector<PortStateRegion> added = state_regions_from(before);
    ASSERT_EQ(added.size(), 6u);
    EXPECT_EQ(added[3].start, counted);
    EXPECT_EQ(added[3].element_size, 8u);
    EXPECT_EQ(added[3].live_count, &count_three);
    EXPECT_EQ(added[0].element_size, 0u);
    EXPECT_EQ(added[0].live_count, nullptr);

    refresh_state_region_list();
    EXPECT_EQ(spans_at(twice), 2);
    struct Case {
        const void* start;
        uint64_t    length;
    };
    const Case cases[] = {
        {plain, sizeof plain},          // a plain region whole
        {counted, 3 * 8},               // an array up to its count
        {uncounted, sizeof uncounted},  // a negative count leaves the room
        {roomy, sizeof roomy},          // never past the room
    };
    for (const Case& c : cases) {
        const PortStateSpan* span = last_span_at(c.start);
        ASSERT_NE(span, nullptr);
        EXPECT_EQ(span->length, c.length);
    }

    // Counts are read when an entry joins the list, not at every refresh.
    count_three = 5;
    refresh_state_region_list();
    EXPECT_EQ(last_span_at(counted)->length, 3u * 8);
    EXPECT_EQ(spans_at(twice), 2);

    // Whole pages one after the other, a partial last page belonging to no other span.
    uint64_t                          pages = 0;
    uint64_t                          bytes = 0;
    const std::vector<PortStateSpan>& spans = state_region_spans();
    for (const PortStateSpan& span : spans) {
        EXPECT_EQ(span.first_page, pages);
        pages += (span.length + kStatePageSize - 1) / kStatePageSize;
        bytes += span.length;
    }
    EXPECT_EQ(state_region_pages(), pages);
    EXPECT_EQ(state_region_bytes(), bytes);
}

// A table taken out of the game state leaves the span list at once and stays out when it registers again;
// an array at the same place and the other regions stay.
TEST(StateRegions, AWithdrawnRegionLeavesTheListAndStaysOut) {
    struct Tables {
        uint8_t kept[64];
        uint8_t left_out[128];
        int32_t rows = 2;
    };
    auto& [kept, left_out, rows] = fresh_tables<Tables>();
    register_state_region(kept, sizeof kept);
    register_state_region(left_out, sizeof left_out);
    refresh_state_region_list();
    ASSERT_EQ(spans_at(left_out), 1);
    EXPECT_TRUE(withdraw_state_region(left_out));
    EXPECT_TRUE(state_region_list_needs_rebuild());
    refresh_state_region_list();
    EXPECT_EQ(spans_at(left_out), 0);
    EXPECT_EQ(spans_at(kept), 1);
    register_state_region(left_out, sizeof left_out);
    register_state_array(left_out, sizeof left_out, 64, &rows);
    refresh_state_region_list();
    EXPECT_EQ(spans_at(left_out), 1) << "the array at the place of the withdrawn region stays";
    EXPECT_TRUE(withdraw_state_region(nullptr));
}

TEST(StateRegions, ALateRegistrationIsAppendedBehindTheExistingPages) {
    struct Tables {
        uint8_t early[10000];
        uint8_t late[300];
    };
    auto& [early, late] = fresh_tables<Tables>();
    register_state_region(early, sizeof early);
    refresh_state_region_list();
    const std::vector<PortStateSpan> existing = state_region_spans();
    const uint64_t                   pages    = state_region_pages();

    register_state_region(late, sizeof late);
    refresh_state_region_list();
    const std::vector<PortStateSpan>& now = state_region_spans();
    ASSERT_EQ(now.size(), existing.size() + 1);
    for (size_t i = 0; i < existing.size(); ++i) {
        EXPECT_EQ(now[i].start, existing[i].start);
        EXPECT_EQ(now[i].first_page, existing[i].first_page);
    }
    EXPECT_EQ(now.back().start, late);
    EXPECT_EQ(now.back().first_page, pages);
    EXPECT_EQ(state_region_pages(), pages + 1);
}

TEST(StateRegions, TheBuiltInRangesComeFirst) {
    build_state_region_list();
    EXPECT_FALSE(state_region_list_stale());
    const std::vector<ClassicStateRange>& classic = classic_state_ranges();
    ASSERT_EQ(classic.size(), 89u);
    uint64_t classic_bytes = 0;
    uint32_t end           = 0;
    for (const ClassicStateRange& range : classic) {
        EXPECT_GE(range.address, end) << "ranges ascend and do not overlap";
        end = range.address + range.length;
        classic_bytes += range.length;
    }
    EXPECT_EQ(classic_bytes, 1676747u);
    EXPECT_LE(end, kClassicDataEnd);

    const std::vector<PortStateSpan>& spans = state_region_spans();
    ASSERT_GE(spans.size(), classic.size());
    uint8_t* image = globals_map().image();
    for (size_t i = 0; i < classic.size(); ++i) {
        EXPECT_EQ(spans[i].start, image + (classic[i].address - kClassicDataBase));
        EXPECT_EQ(spans[i].length, classic[i].length);
    }
    // Every wide span lies inside the wide globals.
    const GlobalsMap& map = globals_map();
    for (size_t i = classic.size(); i < spans.size(); ++i) {
        auto* start = static_cast<uint8_t*>(spans[i].start);
        if (start >= map.section() && start < map.section() + map.section_size()) {
            EXPECT_LE(start + spans[i].length, map.section() + map.section_size());
        }
    }
}

TEST(StateRegions, AllocationSitesMatchByWholeTagWithoutCase) {
    struct Case {
        const char* tag;
        int32_t     line;
        bool        tracked;
    };
    const Case cases[] = {
        {"Sai_path", 81, true},           // any line of the source
        {"SAI_PATH", 4, true},            // another letter case
        {"sai_path_records", 81, false},  // a tag that only starts with the source's name
        {"Sai_pat", 81, false},           // nor one that stops early
        {"Gamemap", 195, true},           // a row of one line
        {"gamemap", 611, true},
        {"Gamemap", 196, false},  // another line of that source
        {"repulse", 0, false},    // a row's line is not a wildcard from the caller
        {"creep", 424, true},
        {"TAI_Captain", 1945, true},
        {"sai_ContoursCreate", -2, true},
        {"CUnit.cpp", 43, false},
        {"", 0, false},
        {nullptr, 195, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(state_block_site_matches(c.tag, c.line), c.tracked)
            << (c.tag != nullptr ? c.tag : "(null)") << " line " << c.line;
    }
}

TEST(StateRegions, ATrackedBlockMadeResizedAndFreedRebuildsTheList) {
    refresh_state_region_list();
    ASSERT_FALSE(state_region_list_stale());

    // A block of any other site changes nothing.
    void* other = kovel_alloc(256, "CUnit.cpp", 43, 0);
    EXPECT_FALSE(state_region_list_stale());
    EXPECT_EQ(tracked_state_block_size(other), 0u);
    kovel_free(other, "CUnit.cpp", 44, 0);
    EXPECT_FALSE(state_region_list_stale());

    void* block = kovel_alloc(5000, "SAI_ContoursCreate", 1, 0);
    EXPECT_TRUE(state_region_list_stale());
    EXPECT_EQ(tracked_state_block_size(block), 5000u);
    refresh_state_region_list();
    EXPECT_FALSE(state_region_list_stale());
    ASSERT_NE(last_span_at(block), nullptr);
    EXPECT_EQ(last_span_at(block)->length, 5000u);

    // While a tracked block lives, a free of another block looks it up and finds nothing to drop.
    void* beside = kovel_alloc(128, "lbox.cpp", 8, 0);
    kovel_free(beside, "lbox.cpp", 8, 0);
    EXPECT_FALSE(state_region_list_stale());
    EXPECT_EQ(tracked_state_block_size(block), 5000u);

    // Shrunk in place: the new size; moved: the new block alone.
    ASSERT_EQ(kovel_realloc(block, 3000, "sai_ContoursCreate", 2, 0), block);
    EXPECT_TRUE(state_region_list_stale());
    EXPECT_EQ(tracked_state_block_size(block), 3000u);
    void* moved = kovel_realloc(block, 9000, "sai_ContoursCreate", 3, 0);
    ASSERT_NE(moved, nullptr);
    if (moved != block) {
        EXPECT_EQ(tracked_state_block_size(block), 0u);
    }
    EXPECT_EQ(tracked_state_block_size(moved), 9000u);
    refresh_state_region_list();
    EXPECT_EQ(last_span_at(moved)->length, 9000u);

    ASSERT_EQ(kovel_free(moved, "sai_ContoursCreate", 4, 0), 1);
    EXPECT_TRUE(state_region_list_stale());
    EXPECT_EQ(tracked_state_block_size(moved), 0u);
    refresh_state_region_list();
    EXPECT_EQ(last_span_at(moved), nullptr);

    // Freeing an untracked block leaves the list alone.
    void* plain = kovel_alloc(64, "lbox.cpp", 9, 0);
    kovel_free(plain, "lbox.cpp", 10, 0);
    EXPECT_FALSE(state_region_list_stale());
}

TEST(StateRegions, ANewCapacityRebuildsTheListAndRereadsCounts) {
    struct Tables {
        uint8_t table[64];
        int32_t count = 1;
    };
    auto& [table, count] = fresh_tables<Tables>();
    register_state_array(table, sizeof table, 8, &count);
    refresh_state_region_list();
    EXPECT_EQ(last_span_at(table)->length, 8u);

    count = 4;
    refresh_state_region_list();
    EXPECT_EQ(last_span_at(table)->length, 8u) << "no rebuild without a change";

    const EngineCapacities saved = engine_capacities;
    engine_capacities.thingies += 1;
    refresh_state_region_list();
    EXPECT_EQ(last_span_at(table)->length, 32u);
    engine_capacities = saved;
    count             = 2;
    refresh_state_region_list();
    EXPECT_EQ(spans_at(table), 1);
    EXPECT_EQ(last_span_at(table)->length, 16u) << "rebuilt again at the old capacities";
}

}  // namespace
