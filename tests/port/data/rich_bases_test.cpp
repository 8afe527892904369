/*
 * Builds small hand-made maps, lets the rich-base rules choose from them, and checks the marks,
 * announcement, saved block and preview that go with the choice. The choice tests group an
 * analysis's candidates, draw with a seed and compare the ids that came out rich. The other tests
 * on marks work with tables that outlive a test, so a game is started with chosen mutators first
 * and everything is reset afterwards. The expected ids depend on the order of the bases in the
 * map, where far bases begin at id 2.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_rich_bases.h"
#include "port/replay/port_saved_rich.h"
#include "tests/support/data_folder.h"

namespace {

// A base of the given place and per-start distances; kind: -2 far, -1 natural, else the start it is main of.
RichBase base_at(int32_t x, int32_t y, std::vector<int32_t> distance, int kind = -2) {
    RichBase b;
    b.x        = x;
    b.y        = y;
    b.fields   = 6;
    // A natural and a far base both get -1 here, so only the natural flag tells them apart.
    b.start    = kind >= 0 ? kind : -1;
    b.natural  = kind == -1;
    b.distance = std::move(distance);
    b.ground.assign(b.distance.size(), 1);
    return b;
}

// Two starts at opposite corners of a square map of `side` tiles, their mains and naturals, and the bases
// given.
RichBaseAnalysis two_player_map(int32_t side, const std::vector<RichBase>& far) {
    RichBaseAnalysis a;
    a.width         = side;
    a.height        = side;
    const int32_t e = side * 32 - 200;
    a.starts        = {{200, 200}, {e, e}};
    // The order fixes the ids the tests expect: main 0, natural 1, the far bases from 2, then the
    // second start's natural and main, which are 5 and 6 with three far bases.
    a.bases.push_back(base_at(232, 232, {10, 9000}, 0));
    a.bases.push_back(base_at(600, 600, {150, 8000}, -1));
    for (const RichBase& b : far) {
        a.bases.push_back(b);
    }
    a.bases.push_back(base_at(e - 400, e - 400, {8000, 150}, -1));
    a.bases.push_back(base_at(e - 32, e - 32, {9000, 10}, 1));
    return a;
}

// The chance is in percent. A positive radius counts tiles and a negative one is a percentage of
// the map's size, so -25 on 128 tiles means 32. The rules are a set of bits.
PortMutators rich_set(int32_t where, int32_t chance, int32_t radius, int32_t rules) {
    PortMutators set;
    set.rich        = where;
    set.rich_chance = chance;
    set.rich_radius = radius;
    set.rich_rules  = rules;
    return set;
}

struct Drawn {
    std::string      message;
    std::vector<int> rich;  // the ids of the bases that turned rich
};

// Runs one whole choice. Grouping must come first: it fills the groups and returns a text, empty
// when there is something to choose from, and the draw takes both. The draw marks bases in the
// analysis, so it is taken by value and a case can draw from the same map many times.
Drawn choose(RichBaseAnalysis a, const PortMutators& set, uint32_t seed) {
    std::vector<RichBaseGroup> groups;
    const std::string          rules = group_rich_candidates(&a, set, &groups);
    Drawn                      d;
    d.message = draw_rich_bases(&a, groups, rules, seed, set);
    for (size_t i = 0; i < a.bases.size(); ++i) {
        if (a.bases[i].rich) {
            d.rich.push_back(static_cast<int>(i));
        }
    }
    return d;
}

// The middle of a 128-tile map: three far bases, the middle one farthest from both starts.
std::vector<RichBase> three_far() {
    // The outer two have mirrored distances and make a fair pair. Their nearer start is 900 away,
    // the middle base's is 1300, so the middle one wins wherever the farthest counts.
    return {base_at(1200, 2800, {900, 1200}), base_at(2048, 2048, {1300, 1300}),
            base_at(2800, 1200, {1200, 900})};
}

// Starts each test from a game without mutators and with its own data folder. The setup record,
// the logged rules and the rich tables outlive a test, so TearDown clears them for the next one.
class RichBases : public ::testing::Test {
protected:
    void SetUp() override { start_game(PortMutators()); }
    void TearDown() override {
        reset_setup_record();
        log_game_mutators(false, false, 0);
        reset_rich_bases();
        set_replay_rich_list(nullptr, 0);
    }
    // Can be called again within a test to start another game. The old record is emptied before
    // the new mutators go in, and the rich tables are reset last.
    static void start_game(const PortMutators& set) {
        reset_setup_record();
        set_setup_mutators(set);
        log_game_mutators(false, false, kRulesMutatorsBit);
        reset_rich_bases();
    }
    test_support::TestDataFolder data_;
};

// An ASSERT inside a check leaves only that lambda, so the remaining cases still run.
TEST_F(RichBases, TheRulesChooseTheirBases) {
    struct Case {
        const char*                                                       name;
        RichBaseAnalysis                                                  map;
        PortMutators                                                      set;
        std::function<void(const RichBaseAnalysis&, const PortMutators&)> check;
    };
    const Case cases[] = {
        {"no base is 48 tiles from every start on a small map",
         two_player_map(64, {base_at(1024, 1024, {400, 400})}), rich_set(2, 50, 48, 0),
         [](const RichBaseAnalysis& a, const PortMutators& set) {
             // The middle base is 824 pixels from each start on both axes, about 1165 in a
             // straight line or 36 tiles, so a radius of 48 leaves no candidate.
             const Drawn d = choose(a, set, 1);
             EXPECT_EQ(d.message, "No base is 48 tiles or more from every start.");
             EXPECT_TRUE(d.rich.empty());
             EXPECT_EQ(rich_announcement_text(d.message, 0),
                       "Rich resources: No base is 48 tiles or more from every start.");
         }},
        {"a radius of -25 on 128 x 128 is 32 tiles", two_player_map(128, {base_at(2048, 2048, {1300, 1300})}),
         rich_set(2, 100, -25, 0),
         [](const RichBaseAnalysis& a, const PortMutators& set) {
             // The middle lies 1,848 x sqrt 2 pixels (81 tiles) from each start: far enough.
             EXPECT_TRUE(choose(a, set, 7).message.empty());
             // This base is 700 and 500 pixels from the first start, about 860 or 27 tiles, which
             // is inside the 32.
             RichBaseAnalysis near = two_player_map(128, {base_at(900, 700, {500, 900})});
             EXPECT_EQ(choose(near, set, 7).message, "No base is 32 tiles or more from every start.");
         }},
        {"every base a main or natural: nothing to choose", two_player_map(128, {}), rich_set(1, 100, 0, 0),
         [](const RichBaseAnalysis& a, const PortMutators& set) {
             EXPECT_EQ(choose(a, set, 3).message, "Every base on this map is a start's main or natural.");
         }},
        {"a chance of 100 makes every eligible base rich", two_player_map(128, three_far()),
         rich_set(1, 100, 0, 0),
         [](const RichBaseAnalysis& a, const PortMutators& set) {
             for (const uint32_t seed : {1u, 2u, 99u}) {
                 const Drawn d = choose(a, set, seed);
                 EXPECT_TRUE(d.message.empty());
                 EXPECT_EQ(d.rich, (std::vector<int>{2, 3, 4}));
             }
         }},
        {"the farthest bases: only r of 800 or more", two_player_map(128, three_far()),
         rich_set(3, 100, 0, 0),
         [](const RichBaseAnalysis& a, const PortMutators& set) {
             // Eligibility comes before the chance: even at 100 percent the two outer bases stay
             // plain.
             EXPECT_EQ(choose(a, set, 5).rich, (std::vector<int>{3}));
         }},
        {"25 percent and at least one: a draw of none still gets the largest r",
         two_player_map(128, three_far()), rich_set(1, 25, 0, kRichAtLeastBit),
         [](const RichBaseAnalysis& a, const PortMutators& set) {
             // The same settings without the at-least rule find a seed whose draw picks nothing.
             // The bound stops the search after seed 999.
             PortMutators plain = set;
             plain.rich_rules   = 0;
             uint32_t seed      = 0;
             while (!choose(a, plain, seed).rich.empty()) {
                 ASSERT_LT(++seed, 1000u);
             }
             EXPECT_EQ(choose(a, plain, seed).message, "None turned rich this game.");
             // With the rule back on, that same seed yields the middle base and no message about
             // an empty draw.
             const Drawn d = choose(a, set, seed);
             EXPECT_TRUE(d.message.empty());
             EXPECT_EQ(d.rich, (std::vector<int>{3}));
         }},
        {"fair: mirrored bases turn rich together", two_player_map(128, three_far()),
         rich_set(1, 50, 0, kRichFairBit),
         [](const RichBaseAnalysis& a, const PortMutators& set) {
             RichBaseAnalysis           m = a;
             std::vector<RichBaseGroup> groups;
             EXPECT_TRUE(group_rich_candidates(&m, set, &groups).empty());
             ASSERT_EQ(groups.size(), 2u);
             EXPECT_EQ(groups[0].bases, (std::vector<int32_t>{2, 4}));
             EXPECT_TRUE(groups[0].fair);
             EXPECT_EQ(groups[1].bases, (std::vector<int32_t>{3}));
             EXPECT_EQ(m.bases[4].set, 0);
             for (uint32_t seed = 0; seed < 50; ++seed) {
                 const std::vector<int> rich = choose(a, set, seed).rich;
                 // Each count is 0 or 1, so equal counts mean both bases turned rich or neither
                 // did.
                 const bool             both =
                     std::count(rich.begin(), rich.end(), 2) == std::count(rich.begin(), rich.end(), 4);
                 EXPECT_TRUE(both) << seed;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.map, c.set);
    }
}

TEST_F(RichBases, TheMapsSeedIsTheSameEveryGameAndTheGamesSeedIsNot) {
    std::vector<RichResource> resources = {
        {100, 200, 5, false}, {132, 200, 6, false}, {40000, 32768, 9, true}};
    const uint32_t seed = rich_map_seed(resources);
    EXPECT_EQ(seed, rich_map_seed(resources));
    // The unit indexes are not the map's: other indexes give the same seed; another place does not.
    resources[0].unit = 77;
    EXPECT_EQ(seed, rich_map_seed(resources));
    resources[2].y = 32769;
    EXPECT_NE(seed, rich_map_seed(resources));
    // The far edge of a 1,024-tile map keeps its bits: y = 32,768 shifted by 16 is bit 31, never a sign.
    EXPECT_NE(rich_map_seed({{1, 32768, 1, false}}), rich_map_seed({{1, 0, 1, false}}));

    // Half the chance: some seeds choose differently, the map's seed always alike.
    const RichBaseAnalysis map    = two_player_map(128, three_far());
    const PortMutators     set    = rich_set(1, 50, 0, 0);
    bool                   differ = false;
    // One difference among seeds 1 to 39 is enough, since three bases allow only eight outcomes
    // and two seeds may well agree.
    for (uint32_t s = 1; s < 40 && !differ; ++s) {
        differ = choose(map, set, s).rich != choose(map, set, 0).rich;
    }
    EXPECT_TRUE(differ);
    EXPECT_EQ(choose(map, set, seed).rich, choose(map, set, seed).rich);
}

TEST_F(RichBases, FlagsAnswerForUnitsInsideTheCapacityOnly) {
    start_game(rich_set(1, 50, 0, 0));
    EXPECT_TRUE(rich_bases_on());
    EXPECT_TRUE(mark_rich_resource(5, 1700));
    EXPECT_TRUE(mark_rich_resource(3, 1700));
    // Units count from 1 up to and including the capacity, so 0 and 1701 are refused. The table's
    // own size is a second limit that a capacity of 300000 does not lift.
    EXPECT_FALSE(mark_rich_resource(0, 1700));
    EXPECT_FALSE(mark_rich_resource(1701, 1700));
    EXPECT_FALSE(mark_rich_resource(kRichFlagEntries, 300000));
    sort_rich_list();
    EXPECT_EQ(copy_rich_list(), (std::vector<uint32_t>{3, 5}));

    // The load depends on the unit's mark and the gas flag: 11 or 16 when rich, otherwise 8. The
    // name also needs a resource type, so unit 5 with type 40 loads 11 yet has no name. Numbers
    // beyond the table count as plain.
    const struct {
        uint32_t    unit;
        bool        gas;
        int32_t     load;
        int         type;
        const char* name;
    } cases[] = {{5, false, 11, 176, "Rich Mineral Field"},
                 {5, true, 16, 188, "Rich Ambril Geyser"},
                 {3, false, 11, 178, "Rich Mineral Field"},
                 {4, false, 8, 176, nullptr},
                 {5, false, 11, 40, nullptr},
                 {1701, true, 8, 188, nullptr},
                 {0xFFFFFFFFu, false, 8, 176, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(rich_gather_amount(c.unit, c.gas), c.load);
        const char* name = rich_resource_name(c.unit, c.type);
        EXPECT_EQ(name == nullptr ? std::string("-") : std::string(name), c.name == nullptr ? "-" : c.name);
    }
    // A worker carries the rich mark until it gathers from a plain resource.
    mark_rich_carrier(9, 5);
    EXPECT_TRUE(carries_rich(9));
    EXPECT_FALSE(is_rich_resource(9));
    mark_rich_carrier(9, 4);
    EXPECT_FALSE(carries_rich(9));
    mark_rich_carrier(0xFFFFFFFFu, 5);
    EXPECT_FALSE(carries_rich(0xFFFFFFFFu));
    ASSERT_NE(rich_flags_for_hash(), nullptr);
    // The entry is the resource bit alone: a worker gathering from unit 5 added nothing to it.
    EXPECT_EQ(rich_flags_for_hash()[5], kRichResourceBit);
    clear_rich_flag(5);
    EXPECT_FALSE(is_rich_resource(5));

    // Without the mutators every load is the classic one and the hash sees no table.
    start_game(PortMutators());
    EXPECT_FALSE(rich_bases_on());
    EXPECT_EQ(rich_flags_for_hash(), nullptr);
    mark_rich_resource(3, 1700);
    EXPECT_EQ(rich_gather_amount(3, false), 8);
}

TEST_F(RichBases, TheAnnouncementWaitsForOneStepAndTheHiddenOneStaysInTheReply) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        start_game(rich_set(1, 50, 40, hidden ? kRichAnnounceBit : 0));
        std::string text;
        // This starts out true, so the hidden round passes only if a call writes false to it.
        bool        show = true;
        EXPECT_FALSE(take_rich_announcement(&text, &show));
        set_rich_announcement(rich_announcement_text("", 1));
        ASSERT_TRUE(take_rich_announcement(&text, &show));
        EXPECT_EQ(text, "Rich resources: 1 base turned rich.");
        EXPECT_EQ(show, !hidden);
        EXPECT_FALSE(take_rich_announcement(&text, &show));
        PortJson reply;
        // The reply is a run of members without braces, so it is wrapped before parsing. It still
        // holds the message after the announcement was taken.
        ASSERT_TRUE(json_parse("{" + rich_bases_reply() + "}", reply));
        EXPECT_EQ(json_write(reply),
                  std::string("{\"on\":true,\"where\":1,\"radius\":40,\"chance\":50,\"rules\":") +
                      (hidden ? "8" : "0") +
                      ",\"message\":\"Rich resources: 1 base turned rich.\",\"rich\":[],\"bases\":[]}");
    }
    EXPECT_EQ(rich_announcement_text("", 3), "Rich resources: 3 bases turned rich.");
}

TEST_F(RichBases, ASavedBlockComesBackAndAFalseOneIsRefused) {
    start_game(rich_set(1, 50, 0, 0));
    mark_rich_resource(7, 1700);
    mark_rich_resource(1700, 1700);
    mark_rich_carrier(12, 7);
    const std::string path  = data_ / "rich.bin";
    auto              write = [&](const std::function<void(FILE*)>& body) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        body(f);
        std::fclose(f);
    };
    write([](FILE* f) { ASSERT_TRUE(save_rich_bases(f, 1700)); });
    // Without this reset the checks after the load would pass on marks still in memory.
    reset_rich_bases();
    std::string why;
    FILE*       f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(load_rich_bases(f, 1700, &why)) << why;
    std::fclose(f);
    EXPECT_EQ(copy_rich_list(), (std::vector<uint32_t>{7, 1700}));
    EXPECT_TRUE(carries_rich(12));
    EXPECT_TRUE(is_rich_resource(1700));

    // Each block breaks a different rule: two units against a capacity of 1, a count of 3 with no
    // units after it, and a listed unit 9 whose flag is zero.
    const struct {
        const char*                name;
        std::function<void(FILE*)> body;
        int32_t                    capacity;
        const char*                reason;
    } refused[] = {
        {"more than the capacity", [](FILE* f) { ASSERT_TRUE(save_rich_bases(f, 1700)); }, 1,
         "more than its 1 units"},
        {"cut short",
         [](FILE* f) {
             const uint32_t n = 3;
             std::fwrite(&n, 4, 1, f);
         },
         1700, "cut short"},
        {"a list naming a plain unit",
         [](FILE* f) {
             const uint32_t n = 1, unit = 9;
             std::fwrite(&n, 4, 1, f);
             std::fwrite(&unit, 4, 1, f);
             // Flags are indexed by unit number, so a capacity of 1700 takes 1701 entries.
             std::vector<uint8_t> flags(1701, 0);
             write_compressed_block(flags.data(), flags.size(), f);
         },
         1700, "not a rich one"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        write(c.body);
        f = std::fopen(path.c_str(), "rb");
        EXPECT_FALSE(load_rich_bases(f, c.capacity, &why));
        std::fclose(f);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // A refused block leaves the list of the good load in place. The first case relies on
        // those marks too, as it saves them again.
        EXPECT_EQ(copy_rich_list(), (std::vector<uint32_t>{7, 1700}));
    }
}

TEST_F(RichBases, ThePreviewKeepsOneAnalysisAndShowsTheChances) {
    // 64 tiles: two starts, a line of fields by each, and one in the middle.
    std::vector<uint8_t>             walk(64 * 4 * 64 * 4, 1);
    const std::vector<RichStart>     starts = {{200, 200}, {1848, 1848}};
    std::vector<RichPreviewResource> resources;
    // The three rows are pushed interleaved, so bases have to be found by place, not by order.
    for (int i = 0; i < 5; ++i) {
        resources.push_back({200 + 32 * i, 300, false, 1500});
        resources.push_back({1700 + 32 * i, 1748, false, 1500});
        resources.push_back({976 + 32 * i, 1024, false, i == 4 ? 10 : 1500});
    }
    std::vector<RichPreviewBase> out;
    EXPECT_EQ(preview_rich_bases(64, 64, walk, starts, resources, rich_set(1, 40, 0, 0), &out), "");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, 0);
    EXPECT_EQ(out[2].kind, 0);
    // The middle four fields (the fifth holds too little) lie as far from both starts: nobody's natural.
    EXPECT_EQ(out[1].kind, 2);
    EXPECT_EQ(out[1].chance, 400);
    // The four fields that count stand at x 976 to 1072, whose middle is 1024. The fifth, at 1104,
    // would have moved it to 1040.
    EXPECT_EQ(out[1].x, 1024);
    // Setting 4 gives a main the full 1000 thousandths in spite of the 40 percent, and setting 0
    // gives no chance, but the bases are still listed.
    EXPECT_EQ(preview_rich_bases(64, 64, walk, starts, resources, rich_set(4, 40, 0, 0), &out), "");
    EXPECT_EQ(out[0].chance, 1000);
    EXPECT_EQ(preview_rich_bases(64, 64, walk, starts, resources, rich_set(0, 40, 0, 0), &out), "");
    EXPECT_EQ(out[1].chance, 0);
    // Sizes that do not agree: nothing.
    EXPECT_EQ(preview_rich_bases(64, 63, walk, starts, resources, rich_set(1, 40, 0, 0), &out), "");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(preview_rich_bases(0, 64, walk, starts, resources, rich_set(1, 40, 0, 0), &out), "");
    EXPECT_TRUE(out.empty());
}

}  // namespace
