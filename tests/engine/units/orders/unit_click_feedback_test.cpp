// The local side of right clicks and targeted orders: what the player hears and sees (refusal texts and
// sounds, acknowledgements, flashes and the target marker), the remembered buildings under the fog, the
// minimap's right click and the checks of a targeting click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/game/UnitSounds.h"
#include "engine/game/right_click_input.h"
#include "engine/map/los.h"
#include "engine/map/view_services.h"
#include "engine/motion/CThingy.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "engine/sound/snd.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/orders/CUnitRightClick.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "port/sound/port_dsound.h"
#include "tests/support/plain_view.h"
#include "tests/support/queued_commands.h"
#include "tests/support/selection_stage.h"
#include "tests/support/sound_stage.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_sound.h"

namespace {

using namespace unit_scene;

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at] | (b[at + 1] << 8));
}

// Sound effects on a device that needs no output: every sound loads as a short wave.
bool open_nothing() {
    return true;
}
// Each listen moves the sound clock on, past the rule that a sound does not restart within 80 ms.
uint32_t sound_now = 500000;
uint32_t sound_clock() {
    return sound_now;
}
void* any_wave(const char*, uint32_t* length) {
    static const std::vector<uint8_t> wave = fixture::write_wav({});
    auto* b = static_cast<uint8_t*>(kovel_alloc(static_cast<uint32_t>(wave.size()), __FILE__, __LINE__, 0));
    std::memcpy(b, wave.data(), wave.size());
    *length = static_cast<uint32_t>(wave.size());
    return b;
}
const char kWaveName[] = "click.wav";

inline constexpr int kRace       = 1;  // the scene's soldiers and workers are of the human race
inline constexpr int kYesFirst   = 60;
inline constexpr int kYesLast    = 62;
inline constexpr int kAttack     = 10;
inline constexpr int kAttackMove = 14;

class ClickFeedback : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        reset_thingies();
        selection_stage::start_selections();
        // The view shows map pixels 0..639 x 0..399.
        plain_view::show(0, 0, 400);
        empty_turn_buffer();
        units_dat.yes_sound_first[kSoldier] = kYesFirst;
        units_dat.yes_sound_last[kSoldier]  = kYesLast;

        set_audio_output_opener(&open_nothing);
        set_sfx_clock(&sound_clock);
        set_sfx_file_loader(&any_wave);
        std::memset(&sfx_dat, 0, sizeof sfx_dat);
        sound_count = 500;
        for (uint32_t i = 1; i < sound_count; ++i) {
            sfx_dat.file[i] = reinterpret_cast<uintptr_t>(kWaveName);
        }
        classic_options.sound_volume = 100;
        classic_options.music_volume = 0;
        classic_options.flags        = kSoundOptionSpeech | kSoundOptionUnits | kSoundOptionBuildings;
        ASSERT_TRUE(sound_init(nullptr));
        reset_unit_sound_choice();
    }
    void TearDown() override {
        sound_stage::stop_test_sound();
        classic_options = {};
        empty_turn_buffer();
        plain_view::hide();
        set_minimap_services(nullptr);
        selection_stage::end_selections();
    }
    CUnit* make(int type, int x, int y, int player = 0) {
        return selection_stage::seen_unit(type, x, y, player);
    }
    // The local selection and the executed one of player 0, the commands sent for it forgotten.
    void select(std::vector<CUnit*> units) {
        select_units(static_cast<int>(units.size()), units.data(), false, true);
        selection_stage::executed_select(units);
        clear_acting_player();
        empty_turn_buffer();
    }
    // The sounds started since the last call, in channel order.
    static std::vector<int> heard() {
        wait_for_sound_thread();
        int32_t sounds[8], priorities[8];
        get_playing_sfx(sounds, priorities);
        std::vector<int> out;
        for (int32_t s : sounds) {
            if (s >= 0) {
                out.push_back(s);
            }
        }
        stop_all_sfx();
        sound_now += 1000;
        return out;
    }
    static bool acknowledged(const std::vector<int>& sounds) {
        return std::any_of(sounds.begin(), sounds.end(),
                           [](int s) { return s >= kYesFirst && s <= kYesLast; });
    }
    Scene scene_;
};

}  // namespace

// Which selections act on a right click, and what the player is told when none does.
TEST_F(ClickFeedback, RefusedRightClicksGiveTheirTextAndSound) {
    CUnit* soldier    = make(kSoldier, 200, 200);
    CUnit* worker     = make(kWorker, 240, 200);
    CUnit* near_enemy = make(kSoldier, 300, 200, 1);
    CUnit* far_enemy  = make(kSoldier, 1500, 1500, 1);
    CUnit* air_enemy  = make(kFlyer, 260, 260, 1);
    CUnit* own_flyer  = make(kFlyer, 220, 300);

    struct Case {
        const char*         what;
        std::vector<CUnit*> selection;
        int                 soldier_kind;
        CUnit*              target;
        int                 result;
        int                 text;
        int                 sound;
    };
    const Case cases[] = {
        {"a soldier on the ground", {soldier}, 1, nullptr, 1, 0, 0},
        {"a soldier on an enemy it can shoot", {soldier}, 1, near_enemy, 1, 0, 0},
        {"a soldier on a flyer it cannot shoot", {soldier}, 1, air_enemy, 0, 879, 138 + kRace},
        {"a soldier and a worker on that flyer", {soldier, worker}, 1, air_enemy, 0, 879, 138 + kRace},
        {"a soldier on its own flyer follows it", {soldier}, 1, own_flyer, 1, 0, 0},
        {"a standing attacker on a far enemy", {soldier}, 3, far_enemy, 0, 888, 138 + kRace},
        {"a standing attacker on a near enemy", {soldier}, 3, near_enemy, 1, 0, 0},
        {"a standing attacker on the ground says nothing", {soldier}, 3, nullptr, 0, 0, 0},
        {"a standing attacker beside a soldier", {soldier, worker}, 3, nullptr, 1, 0, 0},
    };
    for (const Case& c : cases) {
        units_dat.right_click[kSoldier] = static_cast<uint8_t>(c.soldier_kind);
        select(c.selection);
        heard();
        int text = -1;
        EXPECT_EQ(right_click_feedback(c.target, &text), c.result) << c.what;
        const std::vector<int> sounds = heard();
        if (c.result == 0) {
            EXPECT_EQ(text, c.text) << c.what;
            EXPECT_EQ(sounds, c.sound != 0 ? std::vector<int>{c.sound} : std::vector<int>{}) << c.what;
        } else {
            EXPECT_TRUE(sounds.empty()) << c.what << ": acknowledging is the caller's";
        }
    }
}

// A right click flashes what it hit (or shows the marker on open ground), sends its command whatever the
// feedback, and the shown unit acknowledges only an order its selection can carry out.
TEST_F(ClickFeedback, RightClicksFlashTheTargetSendAndAcknowledge) {
    CUnit* soldier   = make(kSoldier, 200, 200);
    CUnit* air_enemy = make(kFlyer, 260, 260, 1);
    select({soldier});

    hide_target_marker();
    ASSERT_TRUE(right_click_at_point(500, 300, nullptr));
    EXPECT_TRUE(target_marker.shown) << "open ground shows the target marker";
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(queued_commands()[0][0], 0x14);
    EXPECT_TRUE(acknowledged(heard()));

    hide_target_marker();
    empty_turn_buffer();
    ASSERT_TRUE(right_click_at_point(260, 260, air_enemy));
    EXPECT_EQ(air_enemy->sprite->selection_timer, 31) << "the clicked unit flashes";
    EXPECT_FALSE(target_marker.shown);
    ASSERT_EQ(queued_commands().size(), 1u) << "the command goes out even when nobody can act on it";
    const std::vector<int> refused = heard();
    EXPECT_FALSE(acknowledged(refused));
    EXPECT_EQ(refused, std::vector<int>{138 + kRace});

    // The acknowledgement never repeats the last one chosen.
    int last = -1;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(right_click_at_point(500, 300, nullptr));
        const std::vector<int> sounds = heard();
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_NE(sounds[0], last);
        last = sounds[0];
    }

    // Nothing is heard for other players' units or while a replay plays, and nothing is sent then.
    replay_playing = true;
    empty_turn_buffer();
    EXPECT_FALSE(right_click_at_point(500, 300, nullptr));
    replay_playing = false;
    EXPECT_TRUE(queued_commands().empty());
    EXPECT_TRUE(heard().empty());
}

// The unit step counts a flash down frame by frame to its end; a unit never flashed stays unflashed.
TEST_F(ClickFeedback, AFlashIsCountedDownByTheUnitStepFrameByFrame) {
    CUnit* soldier   = make(kSoldier, 200, 200);
    CUnit* air_enemy = make(kFlyer, 260, 260, 1);
    select({soldier});
    ASSERT_TRUE(right_click_at_point(260, 260, air_enemy));
    ASSERT_EQ(air_enemy->sprite->selection_timer, 31);
    for (int frame = 1; frame <= 33; ++frame) {
        step_units();
        ASSERT_EQ(air_enemy->sprite->selection_timer, std::max(31 - frame, 0)) << "frame " << frame;
        ASSERT_EQ(soldier->sprite->selection_timer, 0) << "frame " << frame;
    }
}

// A building remembered under the fog: clicking it flashes the copy and sends its type; on execution the
// type names the real building while its tile is in sight, and stays a type-carrying order while hidden.
TEST_F(ClickFeedback, RightClicksOnRememberedBuildingsCarryTheirType) {
    CUnit*     soldier = make(kSoldier, 200, 200);
    CUnit*     hall    = make(kHall, 1200, 1200, 1);
    FogThingy* fog     = create_fog_thingy(kHall, hall->sprite);
    ASSERT_NE(fog, nullptr);
    select({soldier});

    // The copy is found by the hall's placement box (96 x 96 around its middle) within the sprite's picture.
    ASSERT_EQ(find_fog_thingy_at(1247, 1247), fog);
    ASSERT_TRUE(right_click_at_point(1247, 1247, nullptr));
    EXPECT_EQ(fog->sprite->selection_timer, 31);
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(word(queued_commands()[0], 5), 0u);
    EXPECT_EQ(word(queued_commands()[0], 7), static_cast<uint32_t>(kHall))
        << "the remembered building's type";

    map_tile_flags.assign(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, 0);
    const int tile = 1247 / 32 + 1247 / 32 * map_size.width_tiles;
    set_acting_player(0);
    map_tile_flags[tile] |= 1;  // hidden from player 0
    right_click_selection(1247, 1247, nullptr, kHall, false);
    EXPECT_EQ(soldier->order_id, 133) << "a move to the remembered building";
    EXPECT_EQ(soldier->order_target_unit, nullptr);

    map_tile_flags[tile] &= ~1u;
    right_click_selection(1247, 1247, nullptr, kHall, false);
    EXPECT_EQ(soldier->order_target_unit, hall) << "in sight the building itself is the target";
    EXPECT_EQ(soldier->order_id, 10) << "an enemy building is attacked";
    clear_acting_player();
}

bool minimap_at_half(int sx, int sy, int32_t* x, int32_t* y) {
    *x = sx * 2;
    *y = sy * 2;
    return true;
}
const MinimapServices kMinimap{&minimap_at_half};

TEST_F(ClickFeedback, MinimapRightClicksOrderTheGroundAndShowTheMarker) {
    CUnit* soldier = make(kSoldier, 200, 200);
    CUnit* hall    = make(kHall, 600, 600);
    select({soldier});
    DialogEvent event{};
    event.type = kEventRightDown;
    event.x    = 300;
    event.y    = 250;

    on_minimap_right_click(&event);
    EXPECT_TRUE(queued_commands().empty()) << "without a minimap nothing is ordered";

    set_minimap_services(&kMinimap);
    hide_target_marker();
    on_minimap_right_click(&event);
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(word(queued_commands()[0], 1), 600u);
    EXPECT_EQ(word(queued_commands()[0], 3), 500u);
    EXPECT_EQ(word(queued_commands()[0], 5), 0u);
    EXPECT_EQ(word(queued_commands()[0], 7), static_cast<uint32_t>(kNoUnitType));
    EXPECT_TRUE(target_marker.shown);
    EXPECT_TRUE(acknowledged(heard()));

    empty_turn_buffer();
    select({hall});
    on_minimap_right_click(&event);
    EXPECT_EQ(queued_commands().size(), 1u) << "a producing building takes the point as its rally point";

    // Picking such a building alone shows where its rally point is.
    set_rally_point(hall, 900, 700);
    hide_target_marker();
    click_select(600, 600);
    EXPECT_EQ(local_selection_unit(0), hall);
    EXPECT_TRUE(target_marker.shown);

    empty_turn_buffer();
    units_dat.right_click[kSoldier] = 3;
    select({soldier});
    on_minimap_right_click(&event);
    EXPECT_TRUE(queued_commands().empty()) << "an attacker that never moves on its own ignores the ground";
}

// A targeting click checks the waiting order against the selection: a refusal names its reason and plays
// the race's refusal sound; an order without a weapon of its own still goes out; one with a weapon does not.
TEST_F(ClickFeedback, TargetingClicksCheckTheWaitingOrder) {
    CUnit* soldier    = make(kSoldier, 200, 200);
    CUnit* near_enemy = make(kSoldier, 300, 200, 1);
    CUnit* air_enemy  = make(kFlyer, 260, 260, 1);
    CUnit* minerals   = make(kMinerals, 400, 400, kNeutralPlayer);
    select({soldier});
    orders_dat.use_weapon_targeting[kAttack] = 1;
    orders_dat.tech[kAttack]                 = kNoTech;
    orders_dat.obscured[kAttack]             = kNoUnitType;

    EXPECT_EQ(targeting_click(300, 200, near_enemy, kNoUnitType), 0);
    EXPECT_TRUE(queued_commands().empty()) << "no targeting waits";

    struct Case {
        const char* what;
        int         weapon;
        CUnit*      target;
        int         text;
        bool        sends;
        int         sound;
    };
    const Case cases[] = {
        {"an enemy in reach", kNoWeapon, near_enemy, 0, true, -1},
        {"a flyer nobody can shoot", kNoWeapon, air_enemy, 879, true, 138 + kRace},
        {"an invincible building", kNoWeapon, minerals, 877, true, 138 + kRace},
        {"the order's own weapon on a flyer", 0, air_enemy, 879, false, 138 + kRace},
    };
    for (const Case& c : cases) {
        orders_dat.weapon[kAttack] = static_cast<uint16_t>(c.weapon);
        begin_target_order(kAttack, kAttackMove, kAttack);
        heard();
        empty_turn_buffer();
        EXPECT_EQ(targeting_click(c.target->position_x, c.target->position_y, c.target, kNoUnitType), c.text)
            << c.what;
        EXPECT_FALSE(is_targeting()) << c.what;
        ASSERT_EQ(queued_commands().size(), c.sends ? 1u : 0u) << c.what;
        if (c.sends) {
            EXPECT_EQ(queued_commands()[0][0], 0x15) << c.what;
            EXPECT_EQ(word(queued_commands()[0], 5), unit_to_id(c.target) & 0xFFFF) << c.what;
            EXPECT_EQ(queued_commands()[0][9], kAttack) << c.what;
        }
        const std::vector<int> sounds = heard();
        if (c.sound >= 0) {
            EXPECT_NE(std::find(sounds.begin(), sounds.end(), c.sound), sounds.end()) << c.what;
        } else {
            EXPECT_TRUE(acknowledged(sounds)) << c.what;
        }
    }

    // On the ground the waiting order's ground form goes out.
    orders_dat.use_weapon_targeting[kAttackMove] = 0;
    orders_dat.tech[kAttackMove]                 = kNoTech;
    begin_target_order(kAttack, kAttackMove, kAttack);
    empty_turn_buffer();
    EXPECT_EQ(targeting_click(700, 300, nullptr, kNoUnitType), 0);
    ASSERT_EQ(queued_commands().size(), 1u);
    EXPECT_EQ(queued_commands()[0][9], kAttackMove);
}

// When the last selected unit leaves the selection, an order still waiting for its target ends unsent.
TEST_F(ClickFeedback, EmptyingTheSelectionEndsTheWaitingTargeting) {
    CUnit* soldier = make(kSoldier, 200, 200);
    select({soldier});
    begin_target_order(kAttack, kAttackMove, kAttack);
    ASSERT_TRUE(is_targeting());
    deselect_unit(soldier);
    EXPECT_FALSE(is_targeting());
    EXPECT_EQ(targeting_click(700, 300, nullptr, kNoUnitType), 0);
    EXPECT_TRUE(queued_commands().empty());
}

// Selecting answers with the leader's "what" sounds, annoyed ones after a run of clicks, a building by its
// state; a second click inside the click window, or on another player's unit, is not answered.
TEST_F(ClickFeedback, SelectingAUnitAnswersByItsClicksAndState) {
    CUnit* soldier                         = make(kSoldier, 200, 200);
    CUnit* enemy                           = make(kSoldier, 300, 200, 1);
    CUnit* hall                            = make(kHall, 600, 300);
    units_dat.what_sound_first[kSoldier]   = 70;
    units_dat.what_sound_last[kSoldier]    = 72;
    units_dat.pissed_sound_first[kSoldier] = 80;
    units_dat.pissed_sound_last[kSoldier]  = 81;
    heard();

    auto click = [](CUnit* u) {
        select_units(1, &u, true, false);
        const std::vector<int> s = heard();
        return s.empty() ? 0 : s[0];
    };
    auto what = [](int s) { return s >= 70 && s <= 72; };
    EXPECT_TRUE(what(click(soldier)));
    EXPECT_EQ(click(soldier), 0) << "the click window is open";
    std::vector<int> run;
    for (int i = 0; i < 6; ++i) {
        for (int t = 0; t < 10; ++t) {
            sound_timer_tick();
        }
        run.push_back(click(soldier));
    }
    // Answered clicks 2..4 say "what"; the 5th and 6th are annoyed; past the annoyed ones it starts over.
    EXPECT_TRUE(what(run[0]) && what(run[1]) && what(run[2])) << run[0] << " " << run[1] << " " << run[2];
    EXPECT_EQ(run[3], 80);
    EXPECT_EQ(run[4], 81);
    EXPECT_TRUE(what(run[5])) << run[5];

    EXPECT_EQ(click(enemy), 0) << "another player's unit does not answer";

    struct State {
        const char* what;
        int         percent;
        int         sound;
    };
    // Types past the classic units have no sound ranges: a whole hall is silent.
    const State states[] = {{"whole", 100, 0}, {"half", 50, 18}, {"wrecked", 20, 403}};
    for (const State& st : states) {
        for (int t = 0; t < 10; ++t) {
            sound_timer_tick();
        }
        hall->hit_points = unit_max_hit_points(hall) / 100 * st.percent;
        EXPECT_EQ(click(hall), st.sound) << st.what;
    }
}

// The local player's notices: each its sound of the unit's race, only for the local player's own units and
// never while a replay plays.
TEST_F(ClickFeedback, NoticesSoundForTheLocalPlayersOwnUnitsOnly) {
    CUnit* own   = make(kSoldier, 200, 200);
    CUnit* enemy = make(kSoldier, 300, 200, 1);
    heard();
    struct Case {
        const char*                 what;
        std::function<void(CUnit*)> notice;
        int                         sound;
    };
    const Case cases[] = {
        {"construction complete, built by type 7", [](CUnit* u) { notice_construction_complete(u, 7); }, 136},
        {"construction complete, another builder", [](CUnit* u) { notice_construction_complete(u, 3); }, 126},
        {"build site lost", [](CUnit* u) { notice_build_site_lost(u); }, 162 + kRace},
        {"released unit", [](CUnit* u) { notice_released_unit(u); }, 130},
        {"placement refused", [](CUnit* u) { notice_placement_refused(u); }, 144 + kRace},
        {"placement invalid", [](CUnit* u) { notice_placement_invalid(u); }, 141 + kRace},
        {"unit error", [](CUnit* u) { show_unit_error(u, 850); }, 159 + kRace},
        {"research complete", [](CUnit* u) { notice_research_complete(u); }, 123 + kRace},
        {"upgrade complete", [](CUnit* u) { notice_upgrade_complete(u); }, 131 + kRace},
        {"position sound of race 2", [](CUnit* u) { notice_position_sound(u, 2); }, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.notice(own);
        EXPECT_EQ(heard(), std::vector<int>{c.sound});
        c.notice(enemy);
        EXPECT_TRUE(heard().empty()) << "another player's unit";
        replay_playing = true;
        c.notice(own);
        replay_playing = false;
        EXPECT_TRUE(heard().empty()) << "while a replay plays";
    }
    units_dat.ready_sound[kSoldier] = 77;
    notice_unit_ready(own);
    EXPECT_EQ(heard(), std::vector<int>{77});
    set_speech_muted();
    notice_unit_ready(own);
    EXPECT_TRUE(heard().empty()) << "a unit's ready speech is silent while speech is muted";
    clear_speech_muted();
}

TEST_F(ClickFeedback, MutedSpeechIsAFifthAndQuieterThanElevenIsSkipped) {
    // 600 pixels right of the view the distance volume is 0: the least volume alone decides.
    CUnit* far = make(kSoldier, 639 + 600, 200);
    heard();
    struct Case {
        int  min_volume;
        bool muted;
        bool plays;
    };
    // 99 / 5 = 19 is heard; 50 / 5 = 10 is not above 10.
    const Case cases[] = {{99, false, true}, {99, true, true},   {50, false, true}, {50, true, false},
                          {11, false, true}, {10, false, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min_volume << (c.muted ? " muted" : ""));
        if (c.muted) {
            set_speech_muted();
        }
        EXPECT_EQ(play_sound_at_unit(20, far, true, c.min_volume), c.plays);
        clear_speech_muted();
        EXPECT_EQ(heard(), c.plays ? std::vector<int>{20} : std::vector<int>{});
    }
    EXPECT_FALSE(speech_muted);
}

TEST_F(ClickFeedback, ASoundAtAPositionIsHeardOnlyOnASeenTileOfTheMap) {
    heard();
    const uint32_t kept_unseen = view_unseen_bits;
    const auto     kept_flags  = map_tile_flags;
    view_unseen_bits           = 1;
    map_tile_flags.assign(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, 0);
    const size_t tile = static_cast<size_t>(6) * map_size.width_tiles + 6;
    ASSERT_LT(tile, map_tile_flags.size());
    map_tile_flags[tile] &= ~1u;
    EXPECT_TRUE(play_sound_at_position(21, true, pack_sound_position(6 * 32 + 5, 6 * 32 + 5)));
    EXPECT_EQ(heard(), std::vector<int>{21});
    map_tile_flags[tile] |= 1u;
    EXPECT_FALSE(play_sound_at_position(21, true, pack_sound_position(6 * 32 + 5, 6 * 32 + 5))) << "fogged";
    map_tile_flags[tile] &= ~1u;
    EXPECT_FALSE(play_sound_at_position(21, false, pack_sound_position(6 * 32 + 5, 6 * 32 + 5)))
        << "not enabled";
    EXPECT_FALSE(play_sound_at_position(0, true, pack_sound_position(6 * 32 + 5, 6 * 32 + 5))) << "sound 0";
    EXPECT_FALSE(play_sound_at_position(21, true, pack_sound_position(-1, 10))) << "left of the map";
    EXPECT_FALSE(play_sound_at_position(21, true, pack_sound_position(map_size.width_pixels, 10)))
        << "right of the map";
    EXPECT_TRUE(heard().empty());
    view_unseen_bits = kept_unseen;
    map_tile_flags   = kept_flags;
}

TEST_F(ClickFeedback, EachRaceHearsTheCommonSoundsAndItsOwn) {
    struct Case {
        int race, first, last;
    };
    for (const Case& c : {Case{0, 755, 967}, Case{1, 174, 472}, Case{2, 473, 754}}) {
        SCOPED_TRACE(c.race);
        const uint16_t* list = race_sound_list(c.race);
        size_t          n    = 0;
        while (list[n] != 0) {
            ++n;
        }
        ASSERT_EQ(n, static_cast<size_t>(113 + c.last - c.first + 1));
        EXPECT_EQ(list[0], 1);
        EXPECT_EQ(list[112], 113);
        EXPECT_EQ(list[113], c.first);
        EXPECT_EQ(list[n - 1], c.last);
    }
    EXPECT_EQ(race_sound_list(5), race_sound_list(0));
    // A game's start resets the acknowledgements and its end lets the sounds go, with no device as well.
    init_game_sounds(true);
    init_game_sounds(false);
    EXPECT_EQ(sound_length_seconds_ms(0), 0u);
    EXPECT_EQ(sound_length_seconds_ms(21) % 1000, 0u);
}
