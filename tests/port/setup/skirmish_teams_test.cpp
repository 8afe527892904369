// The players strip, the team rules and the slot list of the set-up page, driven in the test's process by the
// kit's frames: the counts and the buttons acting on many slots, Team Match with its quick layouts from the
// map's starts, Fill Empty, the enemy computer, and the list's team frames, folding, scrolling and rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/game_settings.h"
#include "port/data/port_teams.h"
#include "port/front/port_frontlobby.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"

namespace {

using skirmish_stage::SkirmishStage;

// The room test's cases hold pointers to these two and compare the addresses to tell the host's
// case from the guest's, so they must stay two separate objects.
constexpr PortSetupContext kHost  = {"teamshost", "Room", "Start Match", "", 1};
constexpr PortSetupContext kGuest = {"teamsguest", "Room", "Ready", "", 2};

// Each test starts on the set-up page with the eight-player map chosen and one frame run. The
// tests then write the slots and the live state directly, run frames so that the page takes the
// change in, and read the result from the state, the element ids and the log.
class SetupTeams : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        skirmish_open(6, nullptr);
        map_browser_choose_named("(8)Square.kxm");
        ASSERT_EQ(skirmish_state().page, 1);
        frame();
    }
    // With list_only_ set, the slot list is laid out alone in a box whose size the test picks,
    // which lets a test force a wide, narrow, tall or low list. The keys are still handled before
    // the layout, as on the full page.
    void lay_out() override {
        if (list_only_) {
            skirmish_keys();
            skirmish_slot_list(13, 93, list_width_, list_height_);
            return;
        }
        SkirmishStage::lay_out();
    }
    // An index past the end throws here and fails the test. The reference points into the state's
    // vector, so it must not be kept across seat(), which assigns the whole vector anew.
    PortSetupSlot&              slot(size_t i) { return skirmish_state_mutable().slots.at(i); }
    std::vector<PortSetupSlot>& slots() { return skirmish_state_mutable().slots; }
    void                        pick(const char* name, uint32_t index, uint32_t item) {
                               click(name, index);
                               const std::string items = std::string(name) + "_item";
                               // An item's id joins the item's number with the index of the list
                               // it belongs to, so the same list opened for two slots has
                               // different ids: item 3 of list 0 is 3, item 3 of list 1 is 3 plus
                               // the stride. A failed assertion leaves only this helper; the
                               // calling test goes on.
                               ASSERT_TRUE(shown(items.c_str(), static_cast<uint32_t>(item + kDropdownItemStride * index)))
                                   << name << " " << index << " " << item;
                               click(items.c_str(), static_cast<uint32_t>(item + kDropdownItemStride * index));
    }
    // Tells whether a click opens the list, judged by its first item. The open list is then
    // cleared and a frame run, so that it can't take the clicks and keys of the next check.
    bool list_opens(const char* name) {
        click(name);
        const bool open = shown((std::string(name) + "_item").c_str(), 0);
        front_open_dropdown().clear();
        frame();
        return open;
    }
    // n slots: you, then computers in their default colours.
    void seat(size_t n) {
        // Every slot is replaced, so nothing a former case set in one survives. Slot 0 is written
        // without a check, so n must be at least 1. Each slot's colour is its own index, which the
        // colour cases rely on.
        slots().assign(n, PortSetupSlot{});
        slot(0).kind   = kSetupSlotYou;
        slot(0).is_you = true;
        for (size_t i = 0; i < n; ++i) {
            slot(i).colour = static_cast<int32_t>(i);
        }
    }
    // The map's starts as the preview reads them, in pixels of a 128 x 128 map; each call a map of its own
    // name, so that the layouts are worked out anew for it.
    void give_starts(const std::vector<std::pair<int32_t, int32_t>>& points) {
        // The counter is static and goes on through all tests of the process, so a name is never
        // given twice.
        static int    made = 0;
        SkirmishLive& live = skirmish_live();
        live.preview       = PortMapPreview{};
        live.preview.name  = "teams map " + std::to_string(++made);
        live.preview.width = live.preview.height = 128;
        for (size_t i = 0; i < points.size(); ++i) {
            live.preview.starts.push_back({static_cast<int32_t>(i), points[i].first, points[i].second});
        }
        // The preview is tied to the path of the map chosen at this moment, so a map has to be
        // chosen before this is called.
        live.preview_path = live.state.map.path;
    }
    // Counts the kept lines that contain the text, not its occurrences: a line holding it twice
    // counts once.
    int32_t logged_count(const std::string& part) const {
        return static_cast<int32_t>(
            std::count_if(skirmish_stage::log_lines.begin(), skirmish_stage::log_lines.end(),
                          [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
    bool  list_only_   = false;
    float list_width_  = 1000;
    float list_height_ = 800;
};

// The index of a point is the start's number. Starts 0 and 3 are diagonal to each other, as are 1
// and 2, which the check on opposite corners depends on.
const std::vector<std::pair<int32_t, int32_t>> kCorners = {
    {300, 300}, {3800, 300}, {300, 3800}, {3800, 3800}};

TEST_F(SetupTeams, TheStripCountsTheSeatsAndActsOnEveryComputer) {
    struct Case {
        const char*           name;
        std::function<void()> given;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"two closed seats filled",
         [&] {
             // Of six seats, slots 2 and 5 are closed. That leaves you and the computers in slots
             // 1, 3 and 4: "4 of 6" seats, 3 computers and 2 empty.
             seat(6);
             slot(2).kind = slot(5).kind = kSetupSlotClosed;
             slot(1).colour              = 5;  // slot 5's own colour is taken: it takes the lowest free one
         },
         [&] {
             EXPECT_EQ(skirmish_strip_text().seats, "4 of 6");
             EXPECT_EQ(skirmish_strip_text().counts, "3 computers \xc2\xb7 2 empty");
             click("skfill");
             EXPECT_EQ(skirmish_strip_text().counts, "5 computers");
             for (size_t i : {size_t{2}, size_t{5}}) {
                 EXPECT_EQ(slot(i).kind, kSetupSlotComputer) << i;
                 EXPECT_EQ(slot(i).race, kSetupRaceRandom) << i;
                 EXPECT_EQ(slot(i).handicap, 100) << i;
             }
             EXPECT_EQ(slot(2).colour, 2) << "its own colour, free";
             EXPECT_EQ(slot(5).colour, 1) << "0, 2 to 5 held: the lowest free";
             EXPECT_TRUE(logged("skirmish: Fill Empty: "));
             EXPECT_FALSE(fill_empty_enabled()) << "nothing closed after slot 0 now";
         }},
        {"Use Map Settings locks Fill Empty and the all-computers lists",
         [&] {
             seat(4);
             slot(3).kind = kSetupSlotClosed;
             choose_type(kGameTypeMapSettings, false);
         },
         [&] {
             EXPECT_FALSE(fill_empty_enabled());
             // The key and the button are both tried, since each is a way to Fill Empty; slot 3
             // has to stay closed after the two.
             key('F');
             click("skfill");
             EXPECT_EQ(slot(3).kind, kSetupSlotClosed);
             EXPECT_FALSE(list_opens("skallrace"));
             EXPECT_FALSE(list_opens("skalllevel"));
         }},
        {"computers of mixed races, then Random for all, slot 0 among them",
         [&] {
             // Slot 0 becomes a computer while its is_you mark stays. The choice for all computers
             // must go by the slot's kind, or slot 0 would keep race 0.
             seat(3);
             slot(0).kind = kSetupSlotComputer;
             slot(0).race = 0;
             slot(1).race = 1;
             slot(2).race = 2;
         },
         [&] {
             pick("skallrace", 0, 3);  // Skor, Velkar, Aurelic, Random
             for (size_t i = 0; i < 3; ++i) {
                 EXPECT_EQ(slot(i).race, kSetupRaceRandom) << i;
             }
             EXPECT_TRUE(logged("skirmish: every computer's race: "));
             // The item's place in the level list is the level stored: item 2 gives level 2.
             pick("skalllevel", 0, 2);
             EXPECT_EQ(slot(2).level, 2);
         }},
        {"New Team until there are as many teams as slots",
         [&] {
             seat(3);
             choose_type(kGameTypeFreeForAll, true);
         },
         [&] {
             ASSERT_EQ(skirmish_state().team_names.size(), 2u) << "Team Match began";
             // Team Match begins with two teams, so with three slots one click reaches the limit.
             // The further click and the N key must then both leave the count at 3.
             click("sknewteam");
             EXPECT_EQ(skirmish_state().team_names.back(), "Team 3");
             EXPECT_EQ(skirmish_state().quick_layout, -1);
             EXPECT_TRUE(logged("skirmish: New Team: "));
             click("sknewteam");
             key('N');
             EXPECT_EQ(skirmish_state().team_names.size(), 3u) << "as many teams as slots";
         }},
        {"no layouts for a map whose starts were not read",
         [&] {
             seat(4);
             choose_type(kGameTypeFreeForAll, true);
         },
         [&] {
             EXPECT_TRUE(quick_team_layouts().empty());
             EXPECT_TRUE(shown("skquick"));
             EXPECT_FALSE(list_opens("skquick"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset page, as the case before may have left a game type, teams
        // or a folded list behind. The given step comes after the map is chosen, because it
        // overwrites the slots and reads the map's path.
        skirmish_reset();
        skirmish_open(6, nullptr);
        map_browser_choose_named("(8)Square.kxm");
        c.given();
        // Choosing a type only sets the type's fields; Team Match itself begins while a frame
        // runs. The checks would see the old teams without these frames.
        frame();
        frame();
        c.check();
    }
}

// Distinct Colours ends the strip's first row when the row, measured, has room for it, else it stands in the
// second row; the T key and the button act the same in either place.
TEST_F(SetupTeams, DistinctColoursEndsTheFirstRowOnlyWhenItFits) {
    // The widths lie far to either side of the point where the row gets too narrow. The 1000 in
    // the check below merely separates these two values and is not the page's own limit.
    for (const float width : {2400.0f, 700.0f}) {
        SCOPED_TRACE(width);
        skirmish_reset();
        skirmish_open(6, nullptr);
        map_browser_choose_named("(8)Square.kxm");
        seat(4);
        slot(2).colour = slot(1).colour;  // a close pair: the button counts them
        list_only_     = true;
        list_width_    = width;
        frame();
        frame();
        const bool first = distinct_colours_in_first_row(width);
        EXPECT_EQ(first, width > 1000) << "the wide list fits the row, the narrow one does not";
        const PortLayoutElementData button = ui_element_box(ui_id("skdistinct", 0));
        const PortLayoutElementData row    = ui_element_box(ui_id("skstrip", 0));
        const PortLayoutElementData second = ui_element_box(ui_id("skstrip2", 0));
        ASSERT_TRUE(button.found && row.found && second.found);
        // The answer about the first row is checked against the boxes really laid out: the button
        // must lie, from top to bottom, within the strip row it is said to be in. Half a pixel is
        // allowed at the bottom edge.
        const PortLayoutElementData& holder = first ? row : second;
        EXPECT_GE(button.box.y, holder.box.y);
        EXPECT_LE(button.box.y + button.box.h, holder.box.y + holder.box.h + 0.5f);
        click("skdistinct");
        EXPECT_NE(slot(2).colour, slot(1).colour) << "the pair is spread apart";
        EXPECT_TRUE(logged("Distinct Colours"));
    }
}

TEST_F(SetupTeams, ARoomsStripCountsTheOtherPersonsReadySeats) {
    struct Case {
        const PortSetupContext* context;
        std::vector<bool>       ready;  // the persons in slots 1.., the last of them this copy's for a guest
        std::string             counts;
    };
    const Case cases[] = {
        {&kHost, {true, false}, "0 computers \xc2\xb7 3 people \xc2\xb7 1 open \xc2\xb7 1 of 2 ready"},
        // the guest's own ready seat counts in neither number (the host's seat is one of the others), so
        // the first number never counts a seat the second leaves out
        {&kGuest, {false, true}, "0 computers \xc2\xb7 3 people \xc2\xb7 1 open \xc2\xb7 0 of 2 ready"},
    };
    // Both cases seat three people and leave the fourth seat as it is by default, which counts as
    // open. For the host, P0 is ready and P1 is not: 1 of 2. For the guest, P1 is the guest's own
    // seat, so the others are the host and P0, neither ready: 0 of 2.
    for (const Case& c : cases) {
        skirmish_open(6, c.context);
        map_browser_choose_named("(4)Broad.kxm");
        std::vector<PortLobbySeat> seats(4);
        seats[0].kind   = "player";
        seats[0].name   = "Host";
        seats[0].is_you = c.context == &kHost;
        for (size_t k = 0; k < c.ready.size(); ++k) {
            seats[k + 1].kind   = "player";
            seats[k + 1].name   = "P" + std::to_string(k);
            seats[k + 1].ready  = c.ready[k];
            seats[k + 1].is_you = c.context == &kGuest && k + 1 == c.ready.size();
        }
        // A guest takes the whole room, so the map's path and the game type are sent along with
        // the seats. The host holds those settings already and takes just the seats.
        if (c.context == &kGuest) {
            PortRoomSettings room;
            room.map_path       = skirmish_state().map.path;
            room.game_type_name = "Melee";
            room.seats          = seats;
            skirmish_mirror_room(room);
        } else {
            skirmish_sync_room_seats(seats);
        }
        frame();
        EXPECT_EQ(skirmish_strip_text().counts, c.counts) << c.context->name;
        EXPECT_EQ(shown("skfill"), c.context == &kHost) << "Fill Empty is the host's";
    }
}

TEST_F(SetupTeams, TeamMatchSplitsTheSeatsOrTakesALayoutOfTheStarts) {
    struct Case {
        const char*           name;
        std::function<void()> given;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"fewer starts than slots: halves of the seated slots",
         [&] {
             // Four starts can't serve six slots, so there is no layout and the seats are split
             // instead. The seated slots are 0, 1, 2, 4 and 5; the first team takes the odd one,
             // which gives slots 0 to 2 against 4 and 5.
             seat(6);
             slot(3).kind = kSetupSlotClosed;
             give_starts({{300, 300}, {3800, 300}, {300, 3800}, {3800, 3800}});
         },
         [&] {
             EXPECT_TRUE(quick_team_layouts().empty());
             const std::vector<int32_t> teams = {0, 0, 0, 0, 1, 1};  // 3 and 2; the closed slot on team 0
             for (size_t i = 0; i < teams.size(); ++i) {
                 EXPECT_EQ(slot(i).team, teams[i]) << i;
             }
             EXPECT_EQ(skirmish_state().team_names, (std::vector<std::string>{"Team 1", "Team 2"}));
             EXPECT_EQ(skirmish_state().quick_layout, -1);
             EXPECT_EQ(skirmish_state().colours, 1);
             EXPECT_NE(slot(4).team_shade, 0) << "colours by team shade the teams";
             EXPECT_TRUE(logged("skirmish: Team Match: "));
         }},
        {"the four corners: the best scored layout of two teams, and the everyone layout undoes it",
         [&] {
             seat(4);
             give_starts(kCorners);
         },
         [&] {
             const std::vector<PortTeamSetup>& layouts = quick_team_layouts();
             ASSERT_GE(layouts.size(), 2u);
             // Works out the expected layout independently: the highest score among those with two
             // teams, the everyone layout left out. The comparison is strict, so the first of
             // equal scores wins, and the page has to settle ties the same way.
             int32_t best = -1;
             for (size_t r = 0; r < layouts.size(); ++r) {
                 if (!layouts[r].free_for_all && layouts[r].team_count == 2 &&
                     (best < 0 || layouts[r].score > layouts[static_cast<size_t>(best)].score)) {
                     best = static_cast<int32_t>(r);
                 }
             }
             ASSERT_GE(best, 0);
             EXPECT_EQ(skirmish_state().quick_layout, best);
             EXPECT_EQ(skirmish_state().starts, 1) << "a layout starts each player in their part";
             EXPECT_EQ(skirmish_state().team_names, layouts[static_cast<size_t>(best)].team_names);
             EXPECT_EQ(logged_count("skirmish: layout "), static_cast<int32_t>(layouts.size()))
                 << "each layout logged once for the new answer";
             pick("skquick", 0, 0);  // the everyone layout comes first
             EXPECT_EQ(skirmish_state().colours, 0);
             EXPECT_EQ(skirmish_state().team_names, (std::vector<std::string>{"Everyone"}));
             EXPECT_TRUE(logged("skirmish: a quick layout: "));
             EXPECT_FALSE(team_match_has_teams());
             // The count is the same as before the pick: choosing a layout doesn't work the
             // layouts out, or log them, a second time.
             EXPECT_EQ(logged_count("skirmish: layout "), static_cast<int32_t>(layouts.size()));
             // The type is still Team Match here, so a page that began it again on each frame
             // would bring the two teams back at this point.
             frame();
             EXPECT_EQ(skirmish_state().team_names, (std::vector<std::string>{"Everyone"}))
                 << "the team match began once; the everyone layout stays";
         }},
        {"the layout's teams and starts reach the coming game",
         [&] {
             seat(4);
             give_starts(kCorners);
         },
         [&] {
             ASSERT_EQ(skirmish_state().team_names.size(), 2u);
             click("skstart");
             ASSERT_EQ(skirmish_result(), kSkirmishPrepared) << skirmish_error_line();
             const GameSetupExtras& r = game_setup_extras();
             for (size_t i = 0; i < 4; ++i) {
                 // Teams count from 0 in the slots and from 1 in the coming game's entries, so a
                 // slot on team 0 is handed over as 1.
                 EXPECT_EQ(r.entries[i].team, slot(i).team + 1) << i;
                 EXPECT_EQ(r.entries[i].start, static_cast<int32_t>(i)) << "starts by slot";
             }
             // Slots 0 and 3 hold diagonal corners. Sides of 0 and 1 against 2 and 3, or 0 and 2
             // against 1 and 3, pass; 0 and 3 against 1 and 2 would not.
             EXPECT_NE(r.entries[0].team, r.entries[3].team) << "opposite corners on opposite sides";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skirmish_reset();
        skirmish_open(6, nullptr);
        map_browser_choose_named("(8)Square.kxm");
        // The seats and the starts are set before the type is chosen, because the split or the
        // layout is made from them in the frame where Team Match begins.
        c.given();
        choose_type(kGameTypeFreeForAll, true);
        frame();
        frame();
        c.check();
    }
}

TEST_F(SetupTeams, TheEnemyComputerIsNotOnTheFirstHumansTeamUnderTeamMatch) {
    struct Case {
        bool    team_match;
        int32_t expected;
    };
    // All three slots are on team 0. Under Team Match no computer is then an enemy, so the answer
    // is -1; without it the team numbers are ignored and the first computer, slot 1, is taken. No
    // frame runs here, so the teams written by hand are not replaced by a split.
    for (const Case& c : {Case{true, -1}, Case{false, 1}}) {
        seat(3);
        skirmish_state_mutable().team_names = {"North", "South"};
        choose_type(kGameTypeFreeForAll, c.team_match);
        for (size_t i = 0; i < 3; ++i) {
            slot(i).team = 0;
        }
        EXPECT_EQ(first_enemy_computer(), c.expected) << c.team_match;
    }
    // Slots 0 and 1 are still on team 0 from the loop, so slot 1 has to be passed over for slot 2.
    slot(2).team = 1;
    choose_type(kGameTypeFreeForAll, true);
    EXPECT_EQ(first_enemy_computer(), 2) << "the first computer of another team";
}

TEST_F(SetupTeams, TheListScrollsFoldsAndFramesTheTeams) {
    seat(12);
    // the second frame's rows are measured with the observers frame laid out
    frame();
    frame();
    frame();
    SkirmishLive& live = skirmish_live();
    const int32_t fit  = live.visible_rows;
    // The scroll checks need a list that shows more than one row but not all twelve; the exact
    // number depends on the layout, so it is read and not fixed.
    ASSERT_GT(fit, 1);
    ASSERT_LT(fit, 12);
    EXPECT_TRUE(shown("skslot", static_cast<uint32_t>(fit - 1)));
    EXPECT_FALSE(shown("skslot", static_cast<uint32_t>(fit)));
    // the wheel moves by whole rows and stops at the last slot
    const PortLayoutBox list = box("skscroll");
    ui_frame_input().wheel   = -120 * 3;
    frame(list.x + list.w / 2, list.y + list.h / 2);
    // Ten times the first turn, far past the end of twelve slots, so the scroll has to be held at
    // the last full view. With 5 rows in view, that is 12 - 5 = 7, showing slots 7 to 11.
    ui_frame_input().wheel = -120 * 30;
    frame(list.x + list.w / 2, list.y + list.h / 2);
    // Put back to 0 so that the frames of the following clicks don't carry the turn again.
    ui_frame_input().wheel = 0;
    frame();
    EXPECT_EQ(skirmish_state().slot_scroll, 12 - fit);
    EXPECT_TRUE(shown("skslot", 11));
    EXPECT_FALSE(shown("skslot", 0));
    // folded: every slot's chip and no rows; unfolded at the same scroll
    click("skfold");
    EXPECT_TRUE(live.folded);
    EXPECT_TRUE(shown("skchip1", 0));
    EXPECT_TRUE(shown("skchip1", 11));
    EXPECT_FALSE(shown("skslot", 11));
    click("skfold");
    EXPECT_FALSE(live.folded);
    EXPECT_EQ(skirmish_state().slot_scroll, 12 - fit);
    EXPECT_TRUE(shown("skslot", 11));

    // a shorter list holds the scroll to its end; a taller box fits the team frames
    list_only_   = true;
    list_height_ = 980;
    // The scroll still stands at the end of the twelve-slot list when the list shrinks to four.
    // All four fit into this height, so it has to fall back to 0, or rows would be scrolled out of
    // a list that needs no scrolling.
    seat(4);
    frame();
    frame();
    EXPECT_EQ(skirmish_state().slot_scroll, 0);
    // teams: a frame each, an empty team's frame only while unfolded
    choose_type(kGameTypeFreeForAll, true);
    // Begun directly and not left to a frame, so that the two teams and their names exist before
    // the third name is added. The seats are split over the first two, which leaves Team 3 empty.
    start_team_match();
    skirmish_state_mutable().team_names.push_back("Team 3");
    frame();
    frame();
    EXPECT_TRUE(shown("skteamframe", 1));
    EXPECT_TRUE(shown("skteamframe", 2));
    // Frame ids run one above the team's index: the third name, index 2, has frame 3.
    EXPECT_TRUE(shown("skteamframe", 3)) << "the empty team";
    EXPECT_EQ(live.frames_shown, 3);
    click("skfold");
    EXPECT_FALSE(shown("skteamframe", 3));
    click("skfold");
    // a team past the names is in no frame
    slot(3).team = 7;
    frame();
    EXPECT_FALSE(shown("skslot", 3));
}

TEST_F(SetupTeams, ALowListShowsOneRowAndTheObserversFollowTheRoom) {
    struct Case {
        float   height;
        int32_t at_most;
    };
    seat(8);
    list_only_ = true;
    // The last height is too low for even a single row, yet one must still be laid out: the count
    // of visible rows never falls to 0, and slot 0 stays reachable.
    for (const Case& c : {Case{900, 8}, Case{260, 1}, Case{40, 1}}) {
        list_height_ = c.height;
        frame();
        frame();
        EXPECT_GE(skirmish_live().visible_rows, 1) << c.height;
        EXPECT_LE(skirmish_live().visible_rows, c.at_most) << c.height;
        EXPECT_TRUE(shown("skslot", 0)) << c.height;
    }
    // slot 0 a computer: the player watches in the observer row
    slot(0).kind = kSetupSlotComputer;
    frame();
    EXPECT_TRUE(shown("skobsframe"));
    EXPECT_TRUE(shown("skobskind"));
    // a room guest's list reads watching and its delay from the room's settings
    list_only_ = false;
    skirmish_open(6, &kGuest);
    PortRoomSettings room;
    room.map_path       = "maps\\(2)Alder.kxm";
    room.game_type_name = "Melee";
    room.seats.resize(2);
    // Watching is off while the delay is 4, so the two must be taken over separately: the delay is
    // kept even though nobody watches.
    room.watching = false;
    room.delay    = 4;
    skirmish_mirror_room(room);
    EXPECT_FALSE(skirmish_live().room_watching);
    EXPECT_EQ(skirmish_live().room_delay, 4);
    frame();
    EXPECT_TRUE(shown("skobsframe"));
    EXPECT_FALSE(shown("skobskind")) << "no observer row in a room";
}

}  // namespace
