// The map browser driven in the test's process by the kit's frames with fake input: folders and their
// counts, keys, filters, lazy reading, the choice of a map and its slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/menus/gluMap.h"
#include "port/data/port_players.h"
#include "tests/port/setup/skirmish_stage.h"
#include "tools/fixture/fixture_maps_folder.h"

namespace {

using skirmish_stage::SkirmishStage;

constexpr int32_t kDown = 40, kUp = 38, kBackspace = 8, kEnter = 13, kEscape = 27;

class MapBrowser : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        skirmish_open(6, nullptr);
    }
    const PortMapListEntry& at(int32_t index) const {
        return map_browser_entries()[static_cast<size_t>(index)];
    }
    std::string selected() const {
        const int32_t row = skirmish_state().map_row;
        return row >= 0 ? at(row).list_name : std::string();
    }
    bool visible(const std::string& list_name) const {
        const std::vector<int32_t> shown = map_browser_visible_entries();
        return std::find(shown.begin(), shown.end(), entry(list_name)) != shown.end();
    }
    // Frames until every shown map was read, counting the most read in one frame.
    int64_t read_all() {
        int64_t most = 0;
        for (int i = 0; i < 20; ++i) {
            const int64_t before = map_browser_reads();
            frame();
            most = std::max(most, map_browser_reads() - before);
        }
        return most;
    }
};

TEST_F(MapBrowser, FoldersListOnceOverBothPlacesAndKeysMoveThroughThem) {
    frame();
    // "maps": folders first, no parent entry; the map in both places once, from the data folder
    EXPECT_EQ(at(0).list_name, "[Fens]");
    EXPECT_EQ(at(1).list_name, "[Nine]");
    EXPECT_TRUE(std::none_of(map_browser_entries().begin(), map_browser_entries().end(),
                             [](const PortMapListEntry& e) { return e.up; }));
    EXPECT_EQ(std::count_if(map_browser_entries().begin(), map_browser_entries().end(),
                            [](const PortMapListEntry& e) { return e.list_name == "(2)Alder.kxm"; }),
              1);
    EXPECT_NE(std::string(at(entry("(2)Alder.kxm")).classic->path).find(data_.path()), std::string::npos);
    EXPECT_EQ(map_browser_folder_maps()[0].count, 2) << "Reed once, and Moss one level down";
    EXPECT_EQ(map_browser_folder_maps()[1].count, 9);
    EXPECT_EQ(map_browser_current_folder_maps().count, 16);
    EXPECT_EQ(selected(), "(1)Lone.kxm") << "the first map";

    struct Step {
        int32_t     key;
        const char* folder;
        const char* selected;
    };
    const Step steps[] = {
        {kUp, "maps", "[Nine]"},
        {kUp, "maps", "[Fens]"},
        {kUp, "maps", "[Fens]"},  // the first row stays
        {kEnter, "maps\\Fens", "(2)Reed.kxm"},
        {kUp, "maps\\Fens", "[Deep]"},
        {'O', "maps\\Fens\\Deep", "(3)Moss.kxm"},
        {kBackspace, "maps\\Fens", "[Deep]"},  // the folder just left
        {kBackspace, "maps", "[Fens]"},
        {kBackspace, "maps", "[Fens]"},  // no parent above "maps"
        {kDown, "maps", "[Nine]"},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(skirmish_state().browsed_folder, s.folder) << "after key " << s.key;
        EXPECT_EQ(selected(), s.selected) << "after key " << s.key;
    }
    // one folder deeper the parent entry is first, leading back to "Maps\"
    map_browser_open_folder("maps\\Fens");
    ASSERT_TRUE(at(0).up);
    EXPECT_EQ(map_entry_name(at(0)), "Up One Level");
    EXPECT_TRUE(map_entry_is_up(at(0)));
    EXPECT_EQ(folder_display_path(at(0).classic->path), "Maps\\");
    EXPECT_EQ(folder_display_path("maps\\Fens\\Deep"), "Maps\\Fens\\Deep\\");
    // a folder's summary: eight names and one more
    const PortFolderMaps nine = folder_map_count("maps\\Nine");
    EXPECT_EQ(nine.count, 9);
    EXPECT_EQ(nine.names.front(), "(2)Nine 1");
    // Escape leaves the screen
    key(kEscape);
    EXPECT_EQ(skirmish_result(), kSkirmishLeave);
}

TEST_F(MapBrowser, FiltersHideReadMapsOutsideTheirRanges) {
    struct Case {
        int32_t                  players;
        int32_t                  size;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {0, 2, {"(4)Broad.kxm", "[Fens]"}, {"(8)Square.kxm", "(2)Alder.kxm"}},  // "To 256": 129 to 256
        {0, 1, {"(8)Square.kxm", "(2)Alder.kxm"}, {"(4)Broad.kxm"}},            // "To 128"
        {1, 0, {"(2)Alder.kxm", "[Nine]"}, {"bad.kxm", "(1)Lone.kxm", "(4)Broad.kxm"}},  // 2 players
        {3, 0, {"(8)Square.kxm"}, {"(2)Alder.kxm", "bad.kxm"}},                          // 5 to 8
        {0, 0, {"bad.kxm", "(1)Lone.kxm", "(4)Broad.kxm"}, {}},
    };
    // unread maps stay until they are read
    skirmish_state_mutable().map_filter = 1;
    EXPECT_TRUE(visible("bad.kxm"));
    EXPECT_LE(read_all(), kMapReadsPerFrame) << "at most three maps opened a frame";
    EXPECT_FALSE(visible("bad.kxm")) << "an unreadable map has no players";
    for (const Case& c : cases) {
        skirmish_state_mutable().map_filter  = c.players;
        skirmish_state_mutable().size_filter = c.size;
        frame();
        for (const std::string& name : c.shown) {
            EXPECT_TRUE(visible(name)) << name << " " << c.players << "/" << c.size;
        }
        for (const std::string& name : c.hidden) {
            EXPECT_FALSE(visible(name)) << name << " " << c.players << "/" << c.size;
        }
    }
    // a folder where nothing passes shows the note under its rows
    skirmish_state_mutable().map_filter = 5;
    map_browser_open_folder("maps\\Nine");
    read_all();
    EXPECT_EQ(map_browser_visible_entries(), std::vector<int32_t>{0}) << "only the parent entry";
}

TEST_F(MapBrowser, AChosenMapMakesItsSlotsAndUnreadableOnesRefuse) {
    struct Case {
        const char* map;
        size_t      slots;
        int32_t     page;
        const char* message;
    };
    const Case cases[] = {
        {"(8)Square.kxm", 8, 1, ""},
        {"(1)Lone.kxm", 2, 1, ""},
        {"bad.kxm", 2, 0, "That map could not be read."},  // the set-up keeps the last map's slots
    };
    for (const Case& c : cases) {
        skirmish_state_mutable().page = 0;
        frame();
        ASSERT_GE(entry(c.map), 0) << c.map;
        skirmish_select_map(entry(c.map));
        EXPECT_EQ(skirmish_state().slots.size(), c.slots) << c.map;
        EXPECT_EQ(skirmish_state().page, c.page) << c.map;
        EXPECT_EQ(map_browser_message(), c.message) << c.map;
    }
    const std::vector<PortSetupSlot>& slots = skirmish_state().slots;
    EXPECT_EQ(slots[0].kind, kSetupSlotYou);
    EXPECT_EQ(slots[0].race, 1);
    EXPECT_EQ(slots[1].kind, kSetupSlotComputer);
    EXPECT_EQ(slots[1].race, kSetupRaceRandom);
    EXPECT_EQ(slots[1].colour, 1);
    EXPECT_EQ(slots[1].handicap, 100);
    EXPECT_TRUE(logged(": 1 you ")) << "the choice's log line";
    EXPECT_TRUE(logged("(1)Lone.kxm: 1 you "));
}

TEST_F(MapBrowser, AMapsSlotsPastTheClassicEightCountWithTheExtendedPlayers) {
    // Eight classic slots and four of the program's own (slots 8, 9, 10 and 12; 11 is the neutral one).
    fixture::MapsFolderFile dozen = skirmish_stage::map_file("maps/Dozen/(12)Dozen.kxm", 8);
    dozen.extended                = 4;
    std::string error;
    ASSERT_TRUE(fixture::write_maps_folder(data_.path(), {dozen}, &error)) << error;
    const bool kept                         = extended_players_enabled;
    extended_players_enabled                = true;
    skirmish_state_mutable().browsed_folder = "maps\\Dozen";
    map_browser_rescan();
    frame();
    ASSERT_GE(entry("(12)Dozen.kxm"), 0);
    skirmish_select_map(entry("(12)Dozen.kxm"));
    extended_players_enabled                = kept;
    const std::vector<PortSetupSlot>& slots = skirmish_state().slots;
    ASSERT_EQ(slots.size(), 12u);
    EXPECT_EQ(slots[7].colour, 7);
    EXPECT_EQ(slots[8].colour, default_extended_colour(0))
        << "past eight the extended colours in their order";
    EXPECT_EQ(slots[11].colour, default_extended_colour(3));
}

TEST_F(MapBrowser, ADoubleClickChoosesAndBackKeepsTheSlots) {
    frame();
    const int32_t alder = entry("(2)Alder.kxm");
    ASSERT_TRUE(shown("skrow", static_cast<uint32_t>(alder)));
    click("skrow", static_cast<uint32_t>(alder));
    EXPECT_EQ(selected(), "(2)Alder.kxm");
    EXPECT_EQ(skirmish_state().page, 0) << "one click selects";
    skirmish_stage::fake_ms += 100;
    click("skrow", static_cast<uint32_t>(alder));
    ASSERT_EQ(skirmish_state().page, 1) << "a second click within 450 ms chooses";
    ASSERT_EQ(skirmish_state().slots.size(), 2u);
    skirmish_state_mutable().slots[1].race = 2;
    // the set-up page's Back, then the same map again: the slots stay
    frame();
    click("skback2");
    EXPECT_EQ(skirmish_state().page, 0);
    EXPECT_EQ(selected(), "(2)Alder.kxm") << "the chosen map shown";
    key(kEnter);
    EXPECT_EQ(skirmish_state().page, 1);
    EXPECT_EQ(skirmish_state().slots[1].race, 2);
    // Start prepares the skirmish
    key(kEnter);
    EXPECT_EQ(skirmish_result(), kSkirmishPrepared);
    // the modal over the set-up page, cancelled by its key
    key('A');
    EXPECT_TRUE(map_browser_modal_open());
    frame();
    EXPECT_TRUE(shown("skbrowse"));
    key('C');
    EXPECT_FALSE(map_browser_modal_open());
    // the page's Back button leaves the screen
    key(kEscape);
    EXPECT_EQ(skirmish_state().page, 0);
    frame();
    click("skback");
    EXPECT_EQ(skirmish_result(), kSkirmishLeave);
}

}  // namespace
