// The demo mod's unit hooks in whole games of the demo install: a Velkar guard's hit heals it, never past its
// most life; a mod's own charged cast that a script gives a unit runs in the unit step, takes its charge and
// plays back to the same hashes; a warden's casts go off by its animation (the ward toggles and drains, the
// chant channels and ticks, a spent lash tells its owner when it is ready); and the fight of the halving
// on_damaged lasts longer than the same fight without it, the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/console/msglines.h"
#include "engine/game/script_units.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/events/unit_work_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_mods.h"

namespace {

constexpr int    kGuard = 0;  // the Velkar soldier, whose hits heal it
constexpr double kDrink = 2;  // the life a guard's hit gives back
// Long enough for one army of the fight to fall with its soldiers' hits halved.
constexpr uint32_t kFightFrames = 720;

// Counts the casts of one order the unit step tells, in the scripts' place before the scripts hear them.
class CastsHeard {
public:
    explicit CastsHeard(int order) : order_(order) {
        kept_ = mod_order_cast.listen(ModOrderCastPlace::scripts, hear, this);
    }
    ~CastsHeard() { mod_order_cast.listen(ModOrderCastPlace::scripts, kept_); }
    CastsHeard(const CastsHeard&)            = delete;
    CastsHeard& operator=(const CastsHeard&) = delete;
    int         count() const { return count_; }

private:
    static void hear(const ModOrderCast& cast, void* context) {
        auto* self = static_cast<CastsHeard*>(context);
        if (cast.order == self->order_ && cast.unit != nullptr && cast.unit->order_id == cast.order &&
            cast.unit->order_state == 2) {
            ++self->count_;
        }
        if (self->kept_ != nullptr) {
            self->kept_(cast, nullptr);
        }
    }
    int                                                  order_;
    int                                                  count_ = 0;
    EventList<ModOrderCast, ModOrderCastPlace>::Listener kept_  = nullptr;
};

class ModUnitHooks : public test_support::ModScriptGameStage {
protected:
    void load(const std::string& id) {
        mods_.use(id);
        load_mod_data();
    }
};

TEST_F(ModUnitHooks, AGuardsHitGivesItBackItsLifeNeverPastItsMost) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    test_support::ScriptLogReader reader;
    int                           rose = 0, capped = 0, lines = 0;
    const DemoGameResult          result = play_demo_game(fight(240, [&](uint32_t frame) {
        if (frame == 1) {
            // Each guard a point short of its most, so that its first hit heals less than its amount.
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->unit_type == kGuard) {
                    u->hit_points = unit_max_hit_points(u) - 256;
                }
            }
        }
        // The guard's life after the frame: what its last hit of the frame left, healed.
        std::map<uint32_t, double> last;
        for (const std::string& line : reader.next()) {
            std::istringstream in(line);
            std::string        word;
            uint32_t           id     = 0;
            double             before = 0, healed = 0, most = 0;
            if (!(in >> word >> id >> before >> healed >> most) || word != "drink") {
                continue;
            }
            ++lines;
            EXPECT_DOUBLE_EQ(healed, std::min(kDrink, most - before)) << frame << ": " << line;
            rose += healed == kDrink ? 1 : 0;
            capped += healed > 0 && healed < kDrink && before + healed == most ? 1 : 0;
            last[id] = before + healed;
        }
        for (const auto& [id, life] : last) {
            if (const CUnit* u = unit_from_id(id); u != nullptr) {
                EXPECT_DOUBLE_EQ(u->hit_points / 256.0, life) << frame << ": the heal is the unit's own life";
                EXPECT_LE(u->hit_points, unit_max_hit_points(u));
            }
        }
    }));
    ASSERT_TRUE(result.ready) << result.error;
    EXPECT_GT(rose, 0) << lines << " hits: a hurt guard's hit heals it by its amount";
    EXPECT_GT(capped, 0) << lines << " hits: a guard a point short heals that point alone";
}

// A copy of the demo mod under another id, its types.json edited by `edit`, and scripts beside its own.
std::string copy_demo(test_support::TestModsFolder& mods, const std::string& id,
                      const std::function<void(std::string&)>& edit, const std::string& script) {
    const std::string folder =
        mods.add(id, "{\"id\": \"" + id + "\", \"name\": \"" + id + "\", \"data\": \"data\"}");
    std::error_code failed;
    std::filesystem::copy(mods.path() + "/demo-mod/data", folder + "data",
                          std::filesystem::copy_options::recursive, failed);
    EXPECT_FALSE(failed) << failed.message();
    std::string types = fixture::kDemoTypesJson;
    edit(types);
    std::string error;
    EXPECT_TRUE(plat::write_file_atomic(folder + "data/types.json", types, &error)) << error;
    if (!script.empty()) {
        EXPECT_TRUE(plat::write_file_atomic(folder + "data/scripts/muster.lua", script, &error)) << error;
    }
    return folder;
}

// A warden for the second computer beside its first unit, told at the next second to lash at its own place.
constexpr const char* kMuster = R"(
function muster(e)
    local warden = vq.game_get("warden")
    if not warden then
        local mine = vq.units({owner = 2, buildings = false})
        local x, y = vq.position(mine[1])
        warden = vq.make("demo_warden", 2, x, y + 32, 1)[1]
        vq.game_set("warden", warden)
    elseif not vq.game_get("lashed") then
        vq.game_set("lashed", 1)
        print("lash", vq.cast(warden, "tide_lash"))
    end
end
)";

TEST_F(ModUnitHooks, AModsChargedCastRunsInTheUnitStepAndItsReplayGivesEveryHashAgain) {
    copy_demo(
        mods_, "demo-muster",
        [](std::string& types) {
            const std::string tick = R"("tick": "tick")";
            ASSERT_NE(types.find(tick), std::string::npos);
            types.replace(types.find(tick), tick.size(), R"("tick": "muster")");
        },
        kMuster);
    load("demo-muster");
    ASSERT_EQ(active_mod_id(), "demo-muster") << mod_error_text();
    const int warden = type_id_by_name("units", "demo_warden");
    const int lash   = type_id_by_name("orders", "tide_lash");
    ASSERT_GE(lash, 190) << "a mod's own order";
    // The frame the lash reached its cast (order state 2), the charges and recharge then, and whether its
    // charge came back.
    int                  cast_frame = -1, charges = -1, next = -1;
    bool                 recharged = false;
    auto                 heard     = std::make_unique<CastsHeard>(lash);
    const DemoGameResult lashed    = play_demo_game(fight(240, [&](uint32_t frame) {
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->unit_type != warden) {
                continue;
            }
            const OrderState* state = scripts_order_state(u, lash, false);
            if (cast_frame < 0 && u->order_id == lash && u->order_state == 2 && state != nullptr) {
                cast_frame = static_cast<int>(frame);
                charges    = state->charges;
                next       = state->next_charge;
            } else if (cast_frame >= 0 && state != nullptr && state->charges == 2) {
                recharged = true;
            }
        }
    }));
    const int            casts     = heard->count();
    heard.reset();
    ASSERT_TRUE(lashed.ready) << lashed.error;
    ASSERT_GE(cast_frame, 0) << "the warden's lash is cast";
    EXPECT_EQ(casts, 1) << "the unit step tells the one cast once, at its state's turn to 2";
    EXPECT_EQ(charges, 1) << "the cast takes one of its two charges";
    EXPECT_GT(next, 0);
    EXPECT_LE(next, 48) << "its charge comes back in two seconds";
    EXPECT_TRUE(recharged);

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, lashed.hashes);
}

// The warden of the player with the Velkar hall (the local player: the computer plays the Skor), made
// beside that player's first unit with 100 energy, then told by the game tick (every third frame) one cast
// after another, each at least a while after the last and once the warden takes it (a cast is refused while
// the same order runs): the ward on, the ward off again, the chant, and the lash three times in a row, the
// third with both charges spent.
constexpr const char* kCaster = R"(
local steps = {{24, "tide_ward"}, {72, "tide_ward"}, {24, "tide_chant"}, {120, "tide_lash"},
               {1, "tide_lash"}, {1, "tide_lash"}}
function caster(e)
    local warden = vq.game_get("warden")
    if not warden then
        local owner = vq.owner(vq.units({type = 106})[1])
        local mine = vq.units({owner = owner, buildings = false})
        local x, y = vq.position(mine[1])
        warden = vq.make("demo_warden", owner, x, y + 48, 1)[1]
        vq.set_energy(warden, 100)
        vq.game_set("warden", warden)
        vq.game_set("step", 1)
        vq.game_set("since", vq.frame())
        return
    end
    local step = steps[vq.game_get("step")]
    if step and vq.frame() - vq.game_get("since") >= step[1] and vq.cast(warden, step[2]) then
        print("cast", step[2])
        vq.game_set("step", vq.game_get("step") + 1)
        vq.game_set("since", vq.frame())
    end
end
)";

// What a game of the caster script showed, frame by frame.
struct CasterSeen {
    std::vector<std::string> lines;  // the scripts' lines, each after the frame it was logged in
    std::vector<uint32_t>    line_frames;
    std::vector<int32_t>     energy_on;  // the warden's energy on each frame its ward was on
    bool                     owner_is_local = false;
    std::string              notice;  // the first "Not ready" the status line showed
    uint32_t                 notice_frame = 0;
    uint32_t                 charge_back  = 0;  // the first frame after the notice with a lash charge again
};

std::function<void(uint32_t)> watch_caster(CasterSeen* seen, int warden_type, int ward, int lash) {
    auto reader = std::make_shared<test_support::ScriptLogReader>();
    return [=](uint32_t frame) {
        for (std::string& line : reader->next()) {
            seen->lines.push_back(std::move(line));
            seen->line_frames.push_back(frame);
        }
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->unit_type != warden_type) {
                continue;
            }
            seen->owner_is_local    = u->owner == local_player_slot;
            const OrderState* state = scripts_order_state(u, ward, false);
            if (state != nullptr && (state->flags & kScriptOrderToggleOn) != 0) {
                seen->energy_on.push_back(u->energy);
            }
            const OrderState* lashes = scripts_order_state(u, lash, false);
            if (seen->notice_frame != 0 && seen->charge_back == 0 && lashes != nullptr &&
                lashes->charges > 0) {
                seen->charge_back = frame;
            }
        }
        const std::string status = message_lines.text[kStatusLineSlot];
        if (seen->notice.empty() && status.starts_with("Not ready")) {
            seen->notice       = status;
            seen->notice_frame = frame;
        }
    };
}

// The lines that begin with `start`, in order.
std::vector<std::string> lines_starting(const CasterSeen& seen, const std::string& start) {
    std::vector<std::string> found;
    std::copy_if(seen.lines.begin(), seen.lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.starts_with(start); });
    return found;
}

TEST_F(ModUnitHooks, AWardensWardDrainsItsChantTicksAndItsSpentLashIsNotReadyForItsOwner) {
    copy_demo(
        mods_, "demo-caster",
        [](std::string& types) {
            const std::string tick = R"("tick": "tick")";
            ASSERT_NE(types.find(tick), std::string::npos);
            types.replace(types.find(tick), tick.size(), R"("tick": "caster", "every": 0.125)");
        },
        kCaster);
    load("demo-caster");
    ASSERT_EQ(active_mod_id(), "demo-caster") << mod_error_text();
    const int warden = type_id_by_name("units", "demo_warden");
    const int ward   = type_id_by_name("orders", "tide_ward");
    const int lash   = type_id_by_name("orders", "tide_lash");
    ASSERT_GE(ward, 190);

    DemoGameOptions options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.race            = "velkar";
    options.computer_race   = "skor";
    options.seed            = 5;
    options.frame_cap       = 480;
    options.hash_frames     = true;
    CasterSeen seen;
    options.after_frame       = watch_caster(&seen, warden, ward, lash);
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(seen.owner_is_local) << "the warden is the local player's";
    std::ostringstream all;
    for (size_t i = 0; i < seen.lines.size(); ++i) {
        all << seen.line_frames[i] << ": " << seen.lines[i] << "\n";
    }
    SCOPED_TRACE(all.str());

    // Every cast was given: the warden was idle again each time, its cast gone off.
    const std::vector<std::string> casts = lines_starting(seen, "cast ");
    EXPECT_EQ(casts, (std::vector<std::string>{"cast tide_ward", "cast tide_ward", "cast tide_chant",
                                               "cast tide_lash", "cast tide_lash", "cast tide_lash"}));
    // The ward goes on and off by its casts, and drains 2 a second while on, against the 1/32 a frame the
    // warden's energy comes back by.
    const std::vector<std::string> ward_lines = lines_starting(seen, "ward ");
    ASSERT_EQ(ward_lines.size(), 2u);
    EXPECT_TRUE(ward_lines[0].starts_with("ward on ") && ward_lines[0].ends_with(" cast")) << ward_lines[0];
    EXPECT_TRUE(ward_lines[1].starts_with("ward off ") && ward_lines[1].ends_with(" cast")) << ward_lines[1];
    ASSERT_GT(seen.energy_on.size(), 48u);
    for (size_t i = 24; i < seen.energy_on.size(); ++i) {
        EXPECT_EQ(seen.energy_on[i - 24] - seen.energy_on[i], 2 * 256 - 24 * 8) << i;
    }
    // The chant channels for its three seconds where the warden stands, a tick each second.
    const std::vector<std::string> chant = lines_starting(seen, "chant ");
    ASSERT_EQ(chant.size(), 4u);
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_TRUE(chant[tick - 1].starts_with("chant tick ") &&
                    chant[tick - 1].ends_with(" " + std::to_string(tick)))
            << chant[tick - 1];
    }
    EXPECT_TRUE(chant[3].starts_with("chant stop ") && chant[3].ends_with(" 3 ended")) << chant[3];
    // Two lashes take the two charges; the third, given as soon as the second has gone off, finds none and
    // tells the owner in whole seconds how long until one is back.
    ASSERT_NE(seen.notice_frame, 0u) << "no notice";
    ASSERT_NE(seen.charge_back, 0u) << "no charge came back";
    EXPECT_EQ(seen.notice,
              scripts_not_ready_text(static_cast<int32_t>(seen.charge_back - seen.notice_frame)));

    CasterSeen           again;
    const DemoGameResult replayed = play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true,
                                                     watch_caster(&again, warden, ward, lash));
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, game.hashes);
    EXPECT_EQ(again.lines, seen.lines);
    EXPECT_EQ(again.energy_on, seen.energy_on);
    // The notice is the owner's alone: the replay's viewer owns none of the game's units and sees none.
    EXPECT_FALSE(again.owner_is_local);
    EXPECT_EQ(again.notice, "");
}

// The frame from which one of the two armies has no soldier or flyer left: the end of the fight.
uint32_t fight_end(const DemoGameResult& result, const std::vector<uint32_t>& ends) {
    EXPECT_TRUE(result.ready) << result.error;
    EXPECT_FALSE(ends.empty()) << "one army falls within the frames";
    return ends.empty() ? 0 : ends.front();
}

TEST_F(ModUnitHooks, TheHalvingHookMakesTheSameFightLastLonger) {
    // The demo mod with every on_damaged taken out, the same data in every other respect.
    copy_demo(
        mods_, "demo-whole",
        [](std::string& types) {
            const std::string hook  = R"("on_damaged": "halve_damage")";
            int               taken = 0;
            for (size_t at = types.find(hook); at != std::string::npos; at = types.find(hook), ++taken) {
                types.replace(at, hook.size(), R"("comment": "whole")");
            }
            EXPECT_EQ(taken, 6);
        },
        "");
    std::vector<uint32_t> ends;
    auto                  army_fell = [&](uint32_t frame) {
        int fighters[3] = {0, 0, 0};
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            const int t = u->unit_type;
            if ((t == kGuard || t == 8 || t == 37 || t == 43) && u->owner >= 1 && u->owner <= 2) {
                ++fighters[u->owner];
            }
        }
        if (frame > 1 && (fighters[1] == 0 || fighters[2] == 0)) {
            ends.push_back(frame);
        }
    };
    load("demo-whole");
    ASSERT_EQ(active_mod_id(), "demo-whole") << mod_error_text();
    const uint32_t whole = fight_end(play_demo_game(fight(kFightFrames, army_fell)), ends);
    ends.clear();
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const uint32_t halved = fight_end(play_demo_game(fight(kFightFrames, army_fell)), ends);
    EXPECT_GT(halved, whole) << "half of each hit: the armies stand longer";
}

}  // namespace
