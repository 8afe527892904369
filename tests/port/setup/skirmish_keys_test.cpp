// The set-up page's keys, its log lines, the trainer's launch from it, and a room guest's set-up following
// the room, driven in the test's process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/front/port_frontlobby.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"

namespace {

using skirmish_stage::SkirmishStage;

constexpr int32_t          kEscape = 27, kEnter = 13;
constexpr PortSetupContext kGuest = {"testguest", "Room", "Ready", "", 2};

class SetupKeys : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        skirmish_open(6, nullptr);
        map_browser_choose_named("(2)Alder.kxm");
        ASSERT_EQ(skirmish_state().page, 1);
        frame();
        ASSERT_GT(skirmish_live().preview.width, 0) << skirmish_live().preview_path << " read for the page";
    }
    PortSetupSlot& slot(size_t i) { return skirmish_state_mutable().slots.at(i); }
    std::string    last_line() const {
           return skirmish_stage::log_lines.empty() ? std::string() : skirmish_stage::log_lines.back();
    }
};

TEST_F(SetupKeys, KeysMoveBetweenTabsAndPagesAndStartTheGame) {
    struct Step {
        int32_t key;
        int32_t tab;
        int32_t page;
        bool    modal;
    };
    const Step steps[] = {
        {'U', 1, 1, false},      // the mutators
        {kEscape, 0, 1, false},  // Escape leaves the mutators for the game options
        {'M', 0, 1, false},      // no mode chosen: nothing, the key still taken
        {'U', 1, 1, false},     {'O', 0, 1, false}, {'F', 0, 1, false},  // no closed slot: nothing
        {'A', 0, 1, true},                                               // the browser over the page
        {'C', 0, 1, false},                                              // its own keys close it
        {kEscape, 0, 0, false},                                          // the map page
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(skirmish_options_tab(), s.tab) << s.key;
        EXPECT_EQ(skirmish_state().page, s.page) << s.key;
        EXPECT_EQ(map_browser_modal_open(), s.modal) << s.key;
    }
    // back on the set-up page: Escape with a drop-down open only closes it
    key(kEnter);
    ASSERT_EQ(skirmish_state().page, 1);
    frame();
    click("skkind", 1);
    ASSERT_FALSE(front_open_dropdown().empty());
    key(kEscape);
    EXPECT_TRUE(front_open_dropdown().empty());
    EXPECT_EQ(skirmish_state().page, 1);
    // G starts the game
    key('G');
    EXPECT_EQ(skirmish_result(), kSkirmishPrepared);
}

TEST_F(SetupKeys, LogLinesCutTheirPiecesBetweenCharacters) {
    skirmish_live().mode = {};
    log_mode();
    EXPECT_EQ(last_line(), "skirmish: mode: none, seed 0");
    log_mutators();
    EXPECT_EQ(last_line(), "skirmish: mutators: classic");
    // a person's name of two-byte characters, longer than a piece holds
    slot(1).kind = kSetupSlotPerson;
    slot(1).name.clear();
    for (int i = 0; i < 40; ++i) {
        slot(1).name += "\xc3\xa9";
    }
    skirmish_log_slots("a test");
    const std::string line = last_line();
    const size_t      at   = line.find(", 2 ");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string piece = line.substr(at);
    EXPECT_LE(piece.size(), 63u) << piece;
    EXPECT_GE(piece.size(), 62u) << "cut no shorter than a character";
    // every byte after the cut point belongs to a whole character: the last one is not a lead byte alone
    const unsigned char last = static_cast<unsigned char>(piece.back());
    EXPECT_NE(last & 0xE0, 0xC0) << "a lead byte without its second byte";
    // with 65 such slots the line still fits the front log's lines
    skirmish_state_mutable().slots.assign(65, slot(1));
    skirmish_log_slots("many");
    EXPECT_LE(last_line().size(), 512u);
}

TEST_F(SetupKeys, TheTrainersLaunchChecksTheSetUpAndGivesTheMapsPath) {
    PortGameLaunch launch;
    slot(1).kind = kSetupSlotClosed;
    EXPECT_FALSE(trainer_launch_from_setup(&launch));
    EXPECT_EQ(skirmish_error_line(), "A session needs at least one computer.");
    slot(1).kind = kSetupSlotComputer;
    ASSERT_TRUE(trainer_launch_from_setup(&launch)) << skirmish_error_line();
    EXPECT_EQ(launch.players.size(), 2u);
    EXPECT_NE(launch.map_path.find("Alder"), std::string::npos) << launch.map_path;
    EXPECT_EQ(launch.map_path.front(), '/') << "the resolved path";
    EXPECT_EQ(skirmish_state().started_here, 1);
    EXPECT_TRUE(skirmish_error_line().empty());
    EXPECT_EQ(skirmish_result(), kSkirmishStay) << "the trainer runs the game itself";
    skirmish_state_mutable().map = {};
    EXPECT_FALSE(trainer_launch_from_setup(&launch));
    EXPECT_EQ(skirmish_error_line(), "Choose a map first.");
}

TEST_F(SetupKeys, AGuestFollowsTheRoomAndReadsOnlyAFileNameFromIt) {
    skirmish_open(6, &kGuest);
    const int32_t    type = skirmish_game_type_index();
    PortRoomSettings room;
    room.map_path       = "../../etc/x";
    room.map_title      = "Elsewhere";
    room.game_type_name = "No such type";
    room.speed          = 9;
    room.slot_count     = 3;
    room.program_rules  = 1;
    room.mutators.units = 4;
    room.mutators.gas   = 200;
    room.seats.resize(3);
    room.seats[1].kind = "computer";
    skirmish_mirror_room(room);
    EXPECT_EQ(skirmish_state().map.path, "../../etc/x");
    EXPECT_EQ(skirmish_state().map.title, "Elsewhere");
    EXPECT_EQ(skirmish_state().page, 1);
    ASSERT_EQ(skirmish_state().slots.size(), 3u);
    EXPECT_EQ(skirmish_state().slots[0].kind, kSetupSlotOpen);
    EXPECT_EQ(skirmish_state().slots[1].kind, kSetupSlotComputer) << "the seats followed";
    EXPECT_EQ(skirmish_game_type_index(), type) << "a type of none of the entries' names";
    EXPECT_EQ(skirmish_state().speed, 6);
    EXPECT_EQ(skirmish_state().rules, 1);
    EXPECT_EQ(skirmish_state().mutators.units, 0) << "the unit limit is the host's";
    EXPECT_EQ(skirmish_state().mutators.gas, 200);
    EXPECT_EQ(skirmish_live().preview.width, 0) << "a path out of the map places is not read";

    // a room map of a plain file name is looked up under the map places
    room.map_path       = "C:\\Their Maps\\(2)Alder.kxm";
    room.game_type_name = "Free For All";
    room.mode_id        = "";
    skirmish_stage::fake_ms += 2000;
    skirmish_mirror_room(room);
    EXPECT_EQ(skirmish_game_types().at(static_cast<size_t>(skirmish_game_type_index())).name, "Free For All");
    EXPECT_EQ(skirmish_live().preview_path, "(2)Alder.kxm");
    EXPECT_GT(skirmish_state().map.width, 0) << "the preview's size taken";

    // another context does not follow a room
    skirmish_open(6, nullptr);
    const std::string before = skirmish_state().map.path;
    skirmish_mirror_room(room);
    EXPECT_EQ(skirmish_state().map.path, before);
}

}  // namespace
