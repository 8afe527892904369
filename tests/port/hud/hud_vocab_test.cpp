/*
 * Pins how HUD text becomes numbers: actions with their argument, the slot behind a button,
 * property, trigger and easing indices, and the easing curves themselves. Action text goes through
 * parse_hud_action, and the slot test feeds the kind it returns on to hud_button_slot_kind and
 * hud_slot_kind_name, so a parser change can show up there too. The tests share no state and may
 * run in any order.
 */
#include "port/hud/port_hud_vocab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "port/hud/port_hud_words.h"

namespace {

TEST(HudVocabulary, ActionsGiveTheirKindAndArgument) {
    struct Case {
        const char* text;
        int         kind;
        int         argument;
    };
    // Numbered actions take one digit within their range: "group.9" gives 9 and "vision.7" gives
    // 7, while "group.10" and "vision.8" are refused with kind -1 and argument 0. The stats pages
    // share kind 15, where an argument from 0 up is a page and the negative ones are steps: next
    // is -1, prev is -2.
    const Case cases[] = {
        {"menu", 0, 0},
        {"army", 5, 0},
        {"group.0", 6, 0},
        {"group.9", 6, 9},
        {"replay.play", 7, 0},
        {"replay.seek", 12, 0},
        {"stats.side", 14, 0},
        {"stats.page.next", 15, -1},
        {"stats.page.prev", 15, -2},
        {"stats.page.overview", 15, 0},
        {"stats.page.lost", 15, 3},
        {"vision", 16, 0},
        {"vision.0", 17, 0},
        {"vision.7", 17, 7},
        {"Menu", -1, 0},
        {"group.", -1, 0},
        {"group.10", -1, 0},
        {"group.a", -1, 0},
        {"vision.8", -1, 0},
        {"vision.9", -1, 0},
        {"vision.", -1, 0},
        {"stats.page", -1, 0},
        {"", -1, 0},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a parser that leaves the argument unset fails, on refused text as
        // well.
        int argument = 99;
        EXPECT_EQ(parse_hud_action(c.text, argument), c.kind) << c.text;
        EXPECT_EQ(argument, c.argument) << c.text;
    }
}

TEST(HudVocabulary, TheActionListNamesEveryActionInKindOrder) {
    std::string list(hud_action_list());
    // Starts below kind 0, so the first item may have that kind.
    int         last_kind = -1;
    size_t      at        = 0;
    while (at < list.size()) {
        size_t      end  = list.find(", ", at);
        std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // "group.0 to group.9" stands for the whole range: its first action is checked.
        std::string first    = item.substr(0, item.find(" to "));
        int         argument = 0;
        int         kind     = parse_hud_action(first, argument);
        // Equal kinds may follow each other, since several actions can share one, as the stats
        // pages do. Once a kind has been seen, an unknown name breaks the order, because it parses
        // to -1.
        EXPECT_GE(kind, last_kind) << item;
        last_kind = kind;
        // The 2 skips the comma and the space; after the last item the position becomes the list's
        // size, which ends the loop.
        at        = end == std::string::npos ? list.size() : end + 2;
    }
    // A list that stops early still has its kinds in order, so its end is checked separately.
    EXPECT_EQ(last_kind, kHudActionVisionPlayer);
}

TEST(HudVocabulary, ButtonsStandForTheirSlots) {
    struct Case {
        const char* action;
        const char* slot;
    };
    // The slot's name can differ from the action's: "group.3" belongs to "groups" and
    // "replay.play" to "play". An empty slot marks an action that no button slot stands for.
    const Case cases[] = {
        {"menu", "menu"},
        {"diplomacy", "diplomacy"},
        {"messaging", "messaging"},
        {"terrain", "terrain"},
        {"idle", "idle"},
        {"army", "army"},
        {"group.3", "groups"},
        {"replay.play", "play"},
        {"replay.slower", "slower"},
        {"replay.faster", "faster"},
        {"replay.tv", "tv"},
        {"replay.follow", "follow"},
        {"replay.seek", ""},
        {"stats.popup", ""},
        {"vision.2", ""},
    };
    for (const Case& c : cases) {
        int argument = 0;
        EXPECT_EQ(hud_slot_kind_name(hud_button_slot_kind(parse_hud_action(c.action, argument))), c.slot)
            << c.action;
    }
    // Refused action text parses to -1, so that value must come through as no slot rather than
    // index anything.
    EXPECT_EQ(hud_button_slot_kind(-1), -1);
    EXPECT_EQ(hud_button_slot_kind(kHudActionUnknown), -1);
}

TEST(HudVocabulary, PropertyTriggerAndEasingNumbers) {
    struct Case {
        // The three lookups have the same signature, so one table can hold cases for them all.
        int (*lookup)(std::string_view);
        const char* text;
        int         index;
    };
    const Case cases[] = {
        {hud_property_index, "id", 0},          {hud_property_index, "Id", -1},
        {hud_property_index, "tint", 29},       {hud_property_index, "look", 96},
        {hud_property_index, "material", 97},   {hud_property_index, "boltStyle", 206},
        {hud_property_index, "gridLines", 229}, {hud_property_index, "dot", 230},
        {hud_property_index, "", -1},           {hud_property_index, "dot ", -1},
        {hud_trigger_index, "game.start", 0},   {hud_trigger_index, "panel.press", 12},
        {hud_trigger_index, "replay.seek", 27}, {hud_trigger_index, "game.Start", -1},
        {hud_easing_index, "linear", 0},        {hud_easing_index, "inOut", 3},
        {hud_easing_index, "spring", 6},        {hud_easing_index, "inout", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lookup(c.text), c.index) << '"' << c.text << '"';
    }
}

TEST(HudVocabulary, PropertyNamesAreDistinctAndEveryMovableOneHasANumber) {
    // The round trip also proves the names distinct: if two numbers had one name, the lookup could
    // return only one of them and the other would fail.
    for (int i = 0; i < kHudPropertyCount; ++i) {
        EXPECT_EQ(hud_property_index(hud_property_name(i)), i) << hud_property_name(i);
    }
    EXPECT_EQ(hud_property_name(kHudPropertyCount), "");
    EXPECT_EQ(hud_property_name(-1), "");
    // Everything a timeline may move on a layer or a panel is a property: tracks store its number.
    for (PortHudWords set : {kHudLayerProps, kHudPanelProps, kHudSlotProps}) {
        for (std::string_view word : set) {
            EXPECT_GE(hud_property_index(word), 0) << word;
        }
    }
}

TEST(HudVocabulary, EasingCurvesAtTheirEnds) {
    struct Case {
        int    easing;
        double x;
        double eased;
    };
    // The in and out values fit cubics: 0.5 cubed is 0.125, and its mirror is 0.875. In-out at
    // 0.25 is 4 * 0.25^3 = 0.0625. Step stays at 0 until x reaches 1. An unknown easing returns x
    // as it came, without clamping, so 1.5 and -0.5 pass through.
    const Case cases[] = {
        {kHudEaseLinear, 0.25, 0.25},
        {kHudEaseIn, 0.5, 0.125},
        {kHudEaseOut, 0.5, 0.875},
        {kHudEaseInOut, 0.25, 0.0625},
        {kHudEaseInOut, 0.75, 0.9375},
        {kHudEaseInOut, 1.0, 1.0},
        {kHudEaseBack, 0.0, 0.0},
        {kHudEaseBack, 1.0, 1.0},
        {kHudEaseStep, 0.999, 0.0},
        {kHudEaseStep, 1.0, 1.0},
        {kHudEaseSpring, 0.0, 0.0},
        {kHudEaseSpring, 1.0, 1.0},
        {99, 1.5, 1.5},
        {-1, -0.5, -0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(hud_ease(c.easing, c.x), c.eased, 1e-12) << c.easing << " at " << c.x;
    }
    // Back and spring overshoot their end before settling, as the curves are meant to.
    EXPECT_GT(hud_ease(kHudEaseBack, 0.8), 1.0);
    EXPECT_GT(hud_ease(kHudEaseSpring, 0.3), 1.0);
}

}  // namespace
