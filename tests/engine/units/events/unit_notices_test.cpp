// The units tell the console, the game's sounds and the message lines on their events: the folders above
// place their listeners before main, and what a unit does reaches them only through those.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/base/play_shown_changes.h"
#include "engine/base/player_messages.h"
#include "engine/console/msglines.h"
#include "engine/console/placebox.h"
#include "engine/console/statport.h"
#include "engine/console/status.h"
#include "engine/game/UnitSounds.h"
#include "engine/game/game_events.h"
#include "engine/game/right_click_input.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitStatusEffects.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/core/CUnitShow.h"
#include "engine/units/core/UnitLists.h"
#include "engine/units/core/UnitStepState.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/events/unit_notice_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/start/CUnitMapStates.h"
#include "engine/world/map_state.h"
#include "platform/window.h"
#include "tests/support/event_watch.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

int dirty_marks = 0;
// Counts the panel's rebuilds the units ask for, in the console's place, while it lives.
class CountedRebuilds {
public:
    CountedRebuilds() : kept_(play_shown_changed.listen(PlayShownChangedPlace::console, count)) {
        dirty_marks = 0;
    }
    ~CountedRebuilds() { play_shown_changed.listen(PlayShownChangedPlace::console, kept_); }
    CountedRebuilds(const CountedRebuilds&)            = delete;
    CountedRebuilds& operator=(const CountedRebuilds&) = delete;

private:
    static void count(const PlayShownChanged& change, void*) {
        if (change.cause == PlayShownChanged::Cause::unit_state) {
            ++dirty_marks;
        }
    }
    EventList<PlayShownChanged, PlayShownChangedPlace>::Listener kept_;
};

TEST(UnitNotices, TheConsoleAndTheGamePlaceTheirListenersBeforeMain) {
    EXPECT_NE(play_shown_changed.listener_at(PlayShownChangedPlace::console), nullptr)
        << "the console rebuilds its panel when a unit's state changes";
    // The portrait hears a unit forgotten, the placement its ground changed.
    EXPECT_NE(unit_forgotten.listener_at(UnitForgottenPlace::portrait), nullptr);
    EXPECT_NE(placement_ground_changed.listener_at(PlacementGroundChangedPlace::placement), nullptr);
    // The game's sounds hear what the local player may hear of the units.
    EXPECT_NE(unit_sounded.listener_at(UnitSoundedPlace::sounds), nullptr);
    EXPECT_NE(map_point_sounded.listener_at(MapPointSoundedPlace::sounds), nullptr);
    EXPECT_NE(selection_announced.listener_at(SelectionAnnouncedPlace::sounds), nullptr);
    EXPECT_NE(unit_rescued.listener_at(UnitRescuedPlace::sounds), nullptr);
    EXPECT_NE(player_notice_due.listener_at(PlayerNoticeDuePlace::sounds), nullptr);
    EXPECT_NE(unit_action_refused.listener_at(UnitActionRefusedPlace::sounds), nullptr);
    EXPECT_NE(capture_flag_moved.listener_at(CaptureFlagMovedPlace::sounds), nullptr);
    // The message lines hear the units' words on their own event.
    EXPECT_NE(player_message_given.listener_at(PlayerMessageGivenPlace::console), nullptr);
    // The game's sounds hear the units' events in their own places.
    EXPECT_NE(unit_damaged.listener_at(UnitDamagedPlace::attack_notice), nullptr);
    EXPECT_NE(unit_completed.listener_at(UnitCompletedPlace::notice), nullptr);
    // The console, the game's input and the command stream hear the selection's changes, the computer
    // players and the console a unit's coming and going.
    for (auto place : {SelectionChangedPlace::command_stream, SelectionChangedPlace::console,
                       SelectionChangedPlace::input}) {
        EXPECT_NE(selection_changed.listener_at(place), nullptr) << static_cast<int>(place);
    }
    EXPECT_NE(unit_created.listener_at(UnitCreatedPlace::computer_players), nullptr);
    EXPECT_NE(unit_removed.listener_at(UnitRemovedPlace::computer_players), nullptr);
    for (int place = 0; place < static_cast<int>(UnitRemovedPlace::count); ++place) {
        EXPECT_NE(unit_removed.listener_at(static_cast<UnitRemovedPlace>(place)), nullptr) << place;
    }
}

// The words a message was given with, copied while it is heard (its text may be the raiser's own buffer).
struct Said {
    PlayerMessageGiven::Kind kind;
    std::string              text;
    int                      colour;
};
std::vector<Said> said;
void              record_said(const PlayerMessageGiven& message, void*) {
                 said.push_back({message.kind, message.text != nullptr ? message.text : "", message.colour});
}

// A creation's error goes to the player it concerns only on that player's own machine, once; a refused
// site is a beep line naming the place.
TEST(UnitNotices, TheUnitsWordsAreGivenOnceToTheLocalPlayerOnly) {
    const auto kept_listener = player_message_given.listen(PlayerMessageGivenPlace::console, record_said);
    const int  kept_local    = local_player_slot;
    local_player_slot        = 2;
    struct Case {
        const char* what;
        int         player;
        size_t      messages;
    };
    const Case cases[] = {{"the local player", 2, 1}, {"another player", 3, 0}};
    for (const Case& c : cases) {
        said.clear();
        unit_creation_error = 5;
        EXPECT_EQ(report_unit_error(c.player), 0) << c.what;
        EXPECT_EQ(unit_creation_error, 0) << c.what << ": the error is cleared on every machine";
        ASSERT_EQ(said.size(), c.messages) << c.what;
        if (c.messages != 0) {
            EXPECT_EQ(said[0].kind, PlayerMessageGiven::Kind::error_line) << c.what;
        }
        said.clear();
        EXPECT_EQ(report_unit_error(c.player), c.player) << c.what << ": no error pending";
        EXPECT_TRUE(said.empty()) << c.what;
    }
    said.clear();
    show_site_refused(0, 64, 96);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].kind, PlayerMessageGiven::Kind::beep);
    EXPECT_EQ(said[0].colour, 3);
    EXPECT_NE(said[0].text.find("64"), std::string::npos) << said[0].text;
    EXPECT_NE(said[0].text.find("96"), std::string::npos) << said[0].text;
    local_player_slot = kept_local;
    player_message_given.listen(PlayerMessageGivenPlace::console, kept_listener);
}

// Each of the units' notices reaches the local player's lines through the game's sounds with the words of
// its own kind, on that player's machine only; a refusal given the wrong kind, or heard by another player,
// would show the wrong line or a line to the wrong player.
TEST(UnitNotices, EachNoticeReachesTheLocalPlayersLinesWithItsOwnKind) {
    Scene scene;
    scene.start();
    const auto kept_listener = player_message_given.listen(PlayerMessageGivenPlace::console, record_said);
    const int  kept_local    = local_player_slot;
    local_player_slot        = 0;
    CUnit* mine              = seen_unit(kSoldier, 320, 320, 0);
    CUnit* theirs            = seen_unit(kSoldier, 384, 320, 1);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    using Kind = PlayerMessageGiven::Kind;
    using Why  = UnitActionRefused::Why;
    struct Case {
        const char* what;
        void (*raise)(CUnit* mine, CUnit* theirs);
        std::vector<Kind> said;
        int               stat_txt;  // of the first line said
        int               noticed;   // PlayerNoticed heard
    };
    const Case cases[] = {
        {"a site blocked for the local player's unit",
         [](CUnit* m, CUnit*) {
             unit_action_refused.raise({Why::site_blocked, m, 321, 0});
         },
         {Kind::status_text},
         321,
         0},
        {"a site blocked for another player's unit",
         [](CUnit*, CUnit* t) {
             unit_action_refused.raise({Why::site_blocked, t, 321, 1});
         },
         {},
         0,
         0},
        {"an order the local player's race answers",
         [](CUnit* m, CUnit*) {
             unit_action_refused.raise({Why::cannot, m, 876, 0});
         },
         {Kind::player_error},
         876,
         0},
        {"an order another player's race answers",
         [](CUnit*, CUnit* t) {
             unit_action_refused.raise({Why::cannot, t, 876, 1});
         },
         {},
         0,
         0},
        {"a placement refused: its sound alone",
         [](CUnit* m, CUnit*) {
             unit_action_refused.raise({Why::placement_refused, m});
         },
         {},
         0,
         0},
        {"the local player's notice",
         [](CUnit*, CUnit*) {
             player_notice_due.raise({0, 0, 850});
         },
         {Kind::status_text},
         850,
         1},
        {"another player's notice, still told to the HUD",
         [](CUnit*, CUnit*) {
             player_notice_due.raise({1, 0, 850});
         },
         {},
         0,
         1},
        {"a flag moved outside a capture game",
         [](CUnit*, CUnit*) {
             capture_flag_moved.raise({129, 1});
         },
         {},
         0,
         0},
    };
    for (const Case& c : cases) {
        said.clear();
        test_support::EventWatch<PlayerNoticed, PlayerNoticedPlace> noticed(player_noticed);
        std::vector<int>                                            stat_texts;
        const auto record_stat = [](const PlayerMessageGiven& message, void* into) {
            said.push_back({message.kind, "", message.colour});
            static_cast<std::vector<int>*>(into)->push_back(message.stat_txt);
        };
        player_message_given.listen(PlayerMessageGivenPlace::console, record_stat, &stat_texts);
        c.raise(mine, theirs);
        player_message_given.listen(PlayerMessageGivenPlace::console, record_said);
        ASSERT_EQ(said.size(), c.said.size()) << c.what;
        for (std::size_t i = 0; i < said.size(); ++i) {
            EXPECT_EQ(said[i].kind, c.said[i]) << c.what;
        }
        if (!stat_texts.empty()) {
            EXPECT_EQ(stat_texts[0], c.stat_txt) << c.what;
        }
        EXPECT_EQ(noticed.heard.size(), static_cast<std::size_t>(c.noticed)) << c.what;
    }
    local_player_slot = kept_local;
    player_message_given.listen(PlayerMessageGivenPlace::console, kept_listener);
}

// A rescued unit flashes where its owner stands to hear the alert, and only there.
TEST(UnitNotices, ARescuedUnitFlashesForItsOwnerOnly) {
    Scene scene;
    scene.start();
    const int kept_local = local_player_slot;
    local_player_slot    = 0;
    struct Case {
        const char* what;
        int         owner;
        bool        flashes;
    };
    const Case cases[] = {{"the local player's", 0, true}, {"another player's", 1, false}};
    for (const Case& c : cases) {
        CUnit* u = seen_unit(kSoldier, 320 + 64 * c.owner, 320, c.owner);
        ASSERT_NE(u, nullptr) << c.what;
        ASSERT_NE(u->sprite, nullptr) << c.what;
        u->sprite->selection_timer = 0;
        test_support::EventWatch<UnitRescued, UnitRescuedPlace> rescued(unit_rescued);
        unit_rescued.raise({u});
        ASSERT_EQ(rescued.heard.size(), 1u) << c.what;
        EXPECT_EQ(u->sprite->selection_timer != 0, c.flashes) << c.what;
    }
    local_player_slot = kept_local;
}

// What a unit does reaches the console and the sounds on their events, with the unit concerned.
TEST(UnitNotices, AUnitsChangesReachTheirEvents) {
    Scene scene;
    scene.start(0);
    CountedRebuilds                                         rebuilds;
    test_support::EventWatch<UnitSounded, UnitSoundedPlace> sounded(unit_sounded);
    auto&                                                   heard = sounded.heard;

    CUnit* soldier = create_unit(kSoldier, 320, 320, 0);
    ASSERT_NE(soldier, nullptr);
    heard.clear();
    const int before = dirty_marks;
    unit_apply_blind(soldier, 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].place, UnitSoundedPlace::sounds);
    EXPECT_EQ(heard[0].event.sound, 1019) << "the blinding sound";
    EXPECT_EQ(heard[0].event.unit, soldier);
    EXPECT_GT(dirty_marks, before);

    // The change of owner is told on its own event, with the owners before and after.
    test_support::EventWatch<UnitOwnerChanged, UnitOwnerChangedPlace> owners(unit_owner_changed);
    EXPECT_TRUE(owners.filled(UnitOwnerChangedPlace::targets));
    EXPECT_TRUE(owners.filled(UnitOwnerChangedPlace::console));
    EXPECT_TRUE(owners.filled(UnitOwnerChangedPlace::computer_players));
    set_unit_owner(soldier, 1, true);
    ASSERT_EQ(owners.heard.size(), 3u);
    EXPECT_EQ(owners.heard[0].place, UnitOwnerChangedPlace::targets);
    EXPECT_EQ(owners.heard[1].place, UnitOwnerChangedPlace::console);
    EXPECT_EQ(owners.heard[2].place, UnitOwnerChangedPlace::computer_players);
    EXPECT_EQ(owners.heard[0].event.unit, soldier);
    EXPECT_EQ(owners.heard[0].event.from, 0);
    EXPECT_EQ(owners.heard[0].event.to, 1);
    EXPECT_EQ(soldier->owner, 1) << "heard once the unit is its new owner's";
    set_unit_owner(soldier, 1, true);
    EXPECT_EQ(owners.heard.size(), 3u) << "the same owner again is no change";
    EXPECT_EQ(heard.size(), 1u);
}

// A unit placed, the local selection's changes and a unit's removal are each told on their own event, every
// place hearing in its order, once per happening.
TEST(UnitNotices, CreationSelectionAndRemovalAreToldOnTheirEventsInOrder) {
    Scene scene;
    scene.start();
    reset_selections();
    test_support::CreatedWatch   created(unit_created);
    test_support::SelectionWatch selections(selection_changed);
    test_support::RemovedWatch   removed(unit_removed);

    CUnit*                first          = seen_unit(kSoldier, 320, 320);
    CUnit*                second         = seen_unit(kSoldier, 384, 320);
    constexpr std::size_t kCreatedPlaces = static_cast<std::size_t>(UnitCreatedPlace::count);
    ASSERT_EQ(created.heard.size(), 2 * kCreatedPlaces);
    for (std::size_t i = 0; i < created.heard.size(); ++i) {
        EXPECT_EQ(created.heard[i].place, static_cast<UnitCreatedPlace>(i % kCreatedPlaces)) << i;
        EXPECT_EQ(created.heard[i].event.kind, UnitCreated::Kind::placed);
        EXPECT_EQ(created.heard[i].event.unit, i < kCreatedPlaces ? first : second) << i;
    }
    EXPECT_TRUE(selections.heard.empty()) << "a unit placed selects nothing";

    // Each change: what select_units raises when it runs, heard in the places' order.
    struct Heard {
        SelectionChanged::Kind kind;
        int                    count;
        bool                   send;
    };
    const auto expect_heard = [&](std::vector<Heard> changes, const char* what) {
        ASSERT_EQ(selections.heard.size(), changes.size() * 3) << what;
        for (std::size_t i = 0; i < selections.heard.size(); ++i) {
            const auto&  h    = selections.heard[i];
            const Heard& want = changes[i / 3];
            EXPECT_EQ(h.place, static_cast<SelectionChangedPlace>(i % 3)) << what << ": the places' order";
            EXPECT_EQ(h.event.kind, want.kind) << what;
            EXPECT_EQ(h.event.count, want.count) << what;
            EXPECT_EQ(h.event.send, want.send) << what;
            if (want.kind == SelectionChanged::Kind::replaced) {
                EXPECT_EQ(h.seen, want.count) << what << ": heard once the new selection is in place";
            }
        }
        selections.heard.clear();
    };

    CUnit* both[] = {first, second};
    select_units(2, both, false, true);
    expect_heard({{SelectionChanged::Kind::replaced, 2, true}}, "two chosen");
    EXPECT_EQ(console_selection_count(), 2) << "the console copied the selection as it heard";

    selection_remove_unit(first);
    expect_heard({{SelectionChanged::Kind::replaced, 1, true}}, "one hidden from the player");
    ASSERT_EQ(local_selection_count(), 1);
    EXPECT_EQ(local_selection_unit(0), second);

    // The last selected unit going leaves nothing to act: a placement or a target order ends.
    remove_unit(second);
    expect_heard({{SelectionChanged::Kind::replaced, 0, false}, {SelectionChanged::Kind::emptied, 0, false}},
                 "the selected unit removed");
    EXPECT_EQ(console_selection_count(), 0);
    // Every place hears a soldier's four stages, in the places' order: going, detaching, unlinked, and
    // leaving the map (a building's work and a landing are not a soldier's).
    constexpr std::size_t        kRemovedPlaces = static_cast<std::size_t>(UnitRemovedPlace::count);
    constexpr UnitRemoved::Stage kStages[]      = {UnitRemoved::Stage::going, UnitRemoved::Stage::detaching,
                                                   UnitRemoved::Stage::unlinked, UnitRemoved::Stage::leaving_map};
    ASSERT_EQ(removed.heard.size(), std::size(kStages) * kRemovedPlaces);
    for (std::size_t i = 0; i < removed.heard.size(); ++i) {
        EXPECT_EQ(removed.heard[i].event.unit, second);
        EXPECT_EQ(removed.heard[i].event.stage, kStages[i / kRemovedPlaces]) << i;
        EXPECT_EQ(removed.heard[i].place, static_cast<UnitRemovedPlace>(i % kRemovedPlaces)) << i;
    }

    // A unit never selected goes without a word to the selection.
    removed.heard.clear();
    remove_unit(first);
    EXPECT_EQ(removed.heard.size(), std::size(kStages) * kRemovedPlaces);
    EXPECT_TRUE(selections.heard.empty());
    EXPECT_EQ(created.heard.size(), 2 * kCreatedPlaces) << "removal creates nothing";
}

// A new game's tables are read once: the state made from the last game's tables goes back to its start
// before, the mod's rows go in once the files are read, and what is made from the new ones after; each hears
// in its place, and a place left empty would keep the last game's staggers, rows or power list.
TEST(UnitNotices, ANewGamesTablesAreToldBeforeAndAfterTheyAreRead) {
    test_support::TablesReadingWatch reading(unit_tables_reading);
    test_support::FilesReadWatch     files(unit_files_read);
    test_support::TablesReadWatch    read(unit_tables_read);
    for (int place = 0; place < static_cast<int>(UnitTablesReadingPlace::count); ++place) {
        EXPECT_TRUE(reading.filled(static_cast<UnitTablesReadingPlace>(place))) << place;
    }
    EXPECT_TRUE(files.filled(UnitFilesReadPlace::mod_data))
        << "a game would be made of the classic rows alone";
    for (int place = 0; place < static_cast<int>(UnitTablesReadPlace::count); ++place) {
        EXPECT_TRUE(read.filled(static_cast<UnitTablesReadPlace>(place))) << place;
    }
    // What a last game left behind.
    unit_step_state.order_stagger     = 3;
    unit_step_state.detection_stagger = 7;
    CUnit stale{};
    power_sources.head  = &stale;
    power_sources.dirty = true;

    Scene scene;
    scene.start();
    ASSERT_EQ(reading.heard.size(), 2u);
    EXPECT_EQ(reading.heard[0].place, UnitTablesReadingPlace::air_push);
    EXPECT_EQ(reading.heard[1].place, UnitTablesReadingPlace::unit_step);
    ASSERT_EQ(files.heard.size(), 1u);
    EXPECT_EQ(files.heard[0].place, UnitFilesReadPlace::mod_data);
    ASSERT_EQ(read.heard.size(), 1u);
    EXPECT_EQ(read.heard[0].place, UnitTablesReadPlace::power_fields);
    EXPECT_EQ(power_sources.head, nullptr) << "the last game's power list is gone";
    EXPECT_FALSE(power_sources.dirty);
    EXPECT_EQ(unit_step_state.order_stagger, 10) << "the unit step starts again";
    EXPECT_EQ(unit_step_state.detection_stagger, 150);
}

// Choosing a lone unit that keeps a rally point tells of it once; a unit without one, or more than one unit,
// tells nothing.
TEST(UnitNotices, ChoosingALoneRallyUnitIsToldOnce) {
    Scene scene;
    scene.start();
    reset_selections();
    // The box picks the local player's own units that the local player sees, outside a replay, with no
    // modifier key held (Alt picks a unit's recent group, Shift adds to the selection), whatever a test
    // before left.
    const int  kept_local  = local_player_slot;
    const bool kept_replay = replay_playing;
    local_player_slot      = 0;
    replay_playing         = false;
    set_local_viewer(0);
    for (const uint32_t k : {plat::kKeyShift, plat::kKeyControl, plat::kKeyAlt}) {
        key_state[k] = 0;
    }
    test_support::RallyChosenWatch chosen(rally_unit_chosen);
    EXPECT_TRUE(chosen.filled(RallyUnitChosenPlace::rally_marker));
    CUnit* hall    = seen_unit(kHall, 640, 640);
    CUnit* soldier = seen_unit(kSoldier, 320, 320);
    CUnit* other   = seen_unit(kSoldier, 352, 320);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(other, nullptr);

    struct Case {
        const char* what;
        int32_t     left, top, right, bottom;
        int         selected;
        bool        told;
    };
    const Case cases[] = {
        {"the hall alone", 600, 600, 680, 680, 1, true},
        {"a soldier alone", 310, 310, 330, 330, 1, false},
        {"two soldiers", 300, 300, 370, 340, 2, false},
    };
    for (const Case& c : cases) {
        chosen.heard.clear();
        select_units_in_box(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(local_selection_count(), c.selected) << c.what;
        ASSERT_EQ(chosen.heard.size(), c.told ? 1u : 0u) << c.what;
        if (c.told) {
            EXPECT_EQ(chosen.heard[0].event.unit, hall) << c.what;
        }
    }
    local_player_slot = kept_local;
    replay_playing    = kept_replay;
}

// Hiding, showing and removing a unit tell who forgets it and who sees it again, each place once in its
// order: a bullet left aiming at a hidden unit, or a unit shown without its sight, would change the game.
TEST(UnitNotices, HidingShowingAndRemovingAreToldToEachPlaceInOrder) {
    Scene scene;
    scene.start();
    test_support::ShownWatch     shown(unit_shown);
    test_support::ForgottenWatch forgotten(unit_forgotten);
    for (int place = 0; place < static_cast<int>(UnitShownPlace::count); ++place) {
        EXPECT_TRUE(shown.filled(static_cast<UnitShownPlace>(place))) << place;
    }
    for (int place = 0; place < static_cast<int>(UnitForgottenPlace::count); ++place) {
        EXPECT_TRUE(forgotten.filled(static_cast<UnitForgottenPlace>(place))) << place;
    }
    CUnit* u = seen_unit(kSoldier, 320, 320);
    ASSERT_NE(u, nullptr);

    struct Case {
        const char* what;
        void (*act)(CUnit*);
        int  shown;      // UnitShown heard (at each place)
        int  forgotten;  // UnitForgotten heard (at each place)
        bool hidden_too;
    };
    const Case cases[] = {
        {"hidden", unit_hide, 0, 1, false},
        {"hidden again", unit_hide, 0, 0, false},
        {"shown again", unit_unhide, 1, 0, false},
        {"removed", remove_unit, 0, 1, true},
    };
    for (const Case& c : cases) {
        shown.heard.clear();
        forgotten.heard.clear();
        c.act(u);
        const std::size_t shown_places     = static_cast<std::size_t>(UnitShownPlace::count);
        const std::size_t forgotten_places = static_cast<std::size_t>(UnitForgottenPlace::count);
        ASSERT_EQ(shown.heard.size(), c.shown * shown_places) << c.what;
        for (std::size_t i = 0; i < shown.heard.size(); ++i) {
            EXPECT_EQ(shown.heard[i].place, static_cast<UnitShownPlace>(i % shown_places)) << c.what;
            EXPECT_EQ(shown.heard[i].event.unit, u) << c.what;
        }
        ASSERT_EQ(forgotten.heard.size(), c.forgotten * forgotten_places) << c.what;
        for (std::size_t i = 0; i < forgotten.heard.size(); ++i) {
            EXPECT_EQ(forgotten.heard[i].place, static_cast<UnitForgottenPlace>(i % forgotten_places))
                << c.what;
            EXPECT_EQ(forgotten.heard[i].event.unit, u) << c.what;
            EXPECT_EQ(forgotten.heard[i].event.hidden_too, c.hidden_too) << c.what;
        }
    }
}

// A map's hallucination is told once, to every place in order, and the combat's place makes it one: a unit
// left real would fight as one.
TEST(UnitNotices, AMapsHallucinationIsToldAndMadeOne) {
    Scene scene;
    scene.start();
    test_support::MapStateWatch placed(unit_map_state_placed);
    for (int place = 0; place < static_cast<int>(UnitMapStatePlacedPlace::count); ++place) {
        EXPECT_TRUE(placed.filled(static_cast<UnitMapStatePlacedPlace>(place))) << place;
    }
    CUnit* u = seen_unit(kSoldier, 320, 320);
    ASSERT_NE(u, nullptr);
    apply_map_unit_states(u, kMapStateHallucinated);
    ASSERT_EQ(placed.heard.size(), static_cast<std::size_t>(UnitMapStatePlacedPlace::count));
    for (std::size_t i = 0; i < placed.heard.size(); ++i) {
        EXPECT_EQ(placed.heard[i].place, static_cast<UnitMapStatePlacedPlace>(i));
        EXPECT_EQ(placed.heard[i].event.unit, u);
        EXPECT_EQ(placed.heard[i].event.state, UnitMapStatePlaced::State::hallucinated);
    }
    EXPECT_TRUE(u->status & kUnitHallucination);
}

}  // namespace
