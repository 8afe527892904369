/*
 * Pins the HUD's fixed word sets and the numbers of its slot kinds. Slot kinds are checked in both
 * directions between name and number; the sets are checked for size, distinct words, exact
 * matching and the order in which join_hud_words lists them. Adding, removing or moving a word
 * therefore usually means changing a table or a joined string here as well.
 */
#include "port/hud/port_hud_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HudSlotKinds, EveryNameRoundTripsAndOutsideNumbersHaveNone) {
    for (int kind = 0; kind < kHudSlotKindCount; ++kind) {
        std::string_view name = hud_slot_kind_name(kind);
        EXPECT_FALSE(name.empty()) << kind;
        // Looking the name up again also shows that no two kinds share one, since a shared name
        // could lead back to only one number.
        EXPECT_EQ(hud_slot_kind_by_name(name), kind) << name;
    }
    // The count itself is the first number past the end, the likeliest slip in a loop over the
    // kinds.
    EXPECT_EQ(hud_slot_kind_name(kHudSlotKindCount), "");
    EXPECT_EQ(hud_slot_kind_name(-1), "");
    EXPECT_EQ(hud_slot_kind_name(1000), "");
}

TEST(HudSlotKinds, NumbersAreTheStoredOnesAndNamesMatchExactly) {
    struct Case {
        const char* text;
        int         kind;
    };
    // The numbers are written out because the round trip above would still pass if the kinds were
    // reordered. Matching neither trims spaces nor ignores case, and a mere beginning such as
    // "stat" for "stats" is refused.
    const Case cases[] = {
        {"minimap", 0},  {"card", 3},   {"time", 5},   {"apm", 6}, {"menu", 12},  {"stats", 22},
        {"Minimap", -1}, {"menu ", -1}, {" menu", -1}, {"", -1},   {"clock", -1}, {"stat", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hud_slot_kind_by_name(c.text), c.kind) << '"' << c.text << '"';
    }
}

TEST(HudWordSets, EverySetHoldsItsCountOfDistinctWords) {
    struct Case {
        const char*  name;
        PortHudWords set;
        size_t       size;
    };
    // The sizes are literals, so a word added to or dropped from a set fails here until its row is
    // updated.
    const Case cases[] = {
        {"style keys", kHudStyleKeys, 19},
        {"style timeline keys", kHudStyleTimelineKeys, 8},
        {"tooltip keys", kHudTooltipKeys, 25},
        {"tooltip sizes", kHudTooltipSizes, 16},
        {"costs", kHudCosts, 4},
        {"race letters", kHudRaceLetters, 3},
        {"music player keys", kHudMusicKeys, 6},
        {"music player pieces", kHudMusicPieces, 6},
        {"music player font roles", kHudMusicFontRoles, 3},
        {"music player moments", kHudMusicMoments, 4},
        {"fonts", kHudFonts, 6},
        {"easings", kHudEasings, 7},
        {"music player colour roles", kHudMusicColourRoles, 59},
        {"tip placements", kHudTipPlacements, 6},
        {"panel keys", kHudPanelKeys, 26},
        {"region keys", kHudRegionKeys, 31},
        {"slot names", kHudSlotNames, 23},
        {"button slots", kHudButtonSlots, 9},
        {"panel properties", kHudPanelProps, 9},
        {"slot properties", kHudSlotProps, 10},
        {"region properties", kHudRegionProps, 22},
        {"option keys", kHudOptionKeys, 5},
        {"option value keys", kHudOptionValueKeys, 5},
        {"fixed fields", kHudFixedFields, 10},
        {"stats pages", kHudStatsPages, 4},
        {"start keys", kHudStartKeys, 5},
        {"events", kHudEvents, 28},
        {"layer properties", kHudLayerProps, 103},
        {"layout-only names", kHudLayoutOnlyNames, 12},
    };
    for (const Case& c : cases) {
        // A wrong size ends the whole test at that set, so the sets after it go unchecked in that
        // run.
        ASSERT_EQ(c.set.size(), c.size) << c.name;
        for (size_t i = 0; i < c.set.size(); ++i) {
            EXPECT_FALSE(c.set[i].empty()) << c.name << " word " << i;
            // Comparing only with earlier words meets each pair once: the 103 layer properties
            // take 103 * 102 / 2 = 5253 comparisons.
            for (size_t j = 0; j < i; ++j) {
                EXPECT_NE(c.set[i], c.set[j]) << c.name << " repeats a word";
            }
        }
    }
}

TEST(HudWordSets, MatchingIsExactAndEachSetAnswersForItself) {
    struct Case {
        PortHudWords set;
        const char*  text;
        bool         word;
    };
    // One word can belong to several sets and be missing from a related one: "menu" is a button
    // slot and a music player piece but no panel key, and "grimeScale" is a region key but no
    // region property. A caller has to ask the set that fits the place where the word stands.
    const Case cases[] = {
        {kHudCosts, "gas", true},
        {kHudCosts, "Gas", false},
        {kHudCosts, "gas ", false},
        {kHudCosts, "", false},
        {kHudButtonSlots, "menu", true},
        {kHudMusicPieces, "menu", true},
        {kHudPanelKeys, "menu", false},
        {kHudButtonSlots, "minimap", false},
        {kHudSlotNames, "minimap", true},
        {kHudRaceLetters, "V", true},
        {kHudRaceLetters, "v", false},
        {kHudLayerProps, "sheenColor", true},
        {kHudRegionProps, "shimmer", true},
        {kHudRegionKeys, "grimeScale", true},
        {kHudRegionProps, "grimeScale", false},
        {kHudEvents, "replay.seek", true},
        {kHudStartKeys, "stats.page", false},
        {kHudLayoutOnlyNames, "look", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_hud_word(c.set, c.text), c.word) << '"' << c.text << '"';
    }
}

TEST(HudWordSets, JoinedSetsListTheWordsInMessageOrder) {
    EXPECT_EQ(join_hud_words(kHudCosts, ", "), "minerals, gas, supply, energy");
    EXPECT_EQ(join_hud_words(kHudMusicFontRoles, ", "), "lcd, text, title");
    EXPECT_EQ(join_hud_words(kHudStatsPages, ", "), "overview, income, army, lost");
    // The separator is the caller's choice and goes between words only, with none after the last.
    EXPECT_EQ(join_hud_words(kHudRaceLetters, "/"), "S/V/A");
    EXPECT_EQ(join_hud_words(kHudTipPlacements, ", "), "auto, above, below, left, right, none");
    std::string events = join_hud_words(kHudEvents, ", ");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the result is 0 or npos.
    EXPECT_EQ(events.rfind("game.start, game.victory, ", 0), 0u) << events;
    // The expected ending is 23 characters long: 10 for "stats.hide", 2 for the separator and 11
    // for "replay.seek".
    EXPECT_EQ(events.substr(events.size() - 23), "stats.hide, replay.seek") << events;
}

}  // namespace
