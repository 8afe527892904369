// The demo mod's statuses in whole games of the demo install: its fighters' shots mire what they hit, which
// plays another game than the same mod without that status, and the game's replay gives every hash again; the
// statuses on units are game state (snapshots take them, saved games keep them byte for byte in their own
// section and refuse a damaged one).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/game/effect_runs.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/shell/mod_data.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/data/port_statuses.h"
#include "port/formats/port_modsheet.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_moddata.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/mods_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// A whole game's length in frames. The tests act at frames 60, 61 and 90 and wait for a status to
// end near frame 84, so a shorter cap would leave those checks without their data.
constexpr uint32_t kFrames     = 480;
// The damaged-section cases below spell this number in an expected message, together with its two
// blocks, so the two change together.
constexpr uint8_t  kSurgeOrder = 150;  // the demo mod's order with a list of two blocks

// A test here loads a mod, checks which one is active, and plays the fight with a callback that
// looks at the engine's own unit list and run count between frames. The mod's data has to be
// loaded before the game starts.
class ModStatuses : public test_support::ModScriptGameStage {
protected:
    void load(const std::string& id) {
        mods_.use(id);
        load_mod_data();
    }
    // The callback gets the frame's number after that frame. The tests hand in lambdas that
    // capture their locals by reference, so the options must not outlive the test body; with
    // nullptr the fight plays unwatched.
    DemoGameOptions fight(std::function<void(uint32_t)> after = nullptr) const {
        return ModScriptGameStage::fight(kFrames, std::move(after));
    }
    // mired_units: the units that carry the demo mod's "mired" now.
    static int mired_units() {
        int count = 0;
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            // Counts units and not stacks: a unit with three stacks of "mired" adds one.
            count += status_stacks(u, "mired") > 0 ? 1 : 0;
        }
        return count;
    }

    std::string error_;
};

TEST_F(ModStatuses, TheMiringShotPlaysAnotherGameAndItsReplayGivesEveryHashAgain) {
    // The demo mod without its weapon's status: the same data in every other respect.
    const std::string plain =
        mods_.add("demo-unmired", R"({"id": "demo-unmired", "name": "Demo Unmired", "data": "data"})");
    std::error_code failed;
    // The copy comes before types.json is written, because a copy without an overwrite option
    // reports an error at a file that is already there.
    std::filesystem::copy(mods_.path() + "/demo-mod/data", plain + "data",
                          std::filesystem::copy_options::recursive, failed);
    ASSERT_FALSE(failed) << failed.message();
    std::string       types = fixture::kDemoTypesJson;
    const std::string shot  = R"("mire_shot": {"edit": 0, "status": "mired"})";
    // The edit depends on the fixture's exact spelling. If that text changes the test stops here,
    // where replace at npos would throw instead.
    ASSERT_NE(types.find(shot), std::string::npos);
    types.replace(types.find(shot), shot.size(), R"("mire_shot": {"edit": 0})");
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(plain + "data/types.json", types, &error)) << error;

    load("demo-unmired");
    ASSERT_EQ(active_mod_id(), "demo-unmired") << mod_error_text();
    int                  unmired_most = 0;
    const DemoGameResult unmired =
        play_demo_game(fight([&](uint32_t) { unmired_most = std::max(unmired_most, mired_units()); }));
    ASSERT_TRUE(unmired.ready) << unmired.error;
    EXPECT_EQ(unmired_most, 0);

    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    int                  most = 0;
    const DemoGameResult mired =
        play_demo_game(fight([&](uint32_t) { most = std::max(most, mired_units()); }));
    ASSERT_TRUE(mired.ready) << mired.error;
    EXPECT_GT(most, 0) << "the fight's shots mire the units they hit";
    // Lists of different lengths are unequal whatever they hold, so equal lengths come first and
    // the next check then speaks of the hashes themselves.
    ASSERT_EQ(mired.hashes.size(), unmired.hashes.size());
    EXPECT_NE(mired.hashes, unmired.hashes);

    // The replay is that of the game played last, so the mired game goes second and no other game
    // may come between it and this line. The demo mod is still loaded, as the replay needs the
    // rules it was recorded with.
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, mired.hashes);
}

TEST_F(ModStatuses, AnAttackOrderWithADamageBlockPlaysAnotherGameAndItsReplayGivesEveryHashAgain) {
    // The demo mod whose attack order strikes with a block in place of its weapon's shot.
    const std::string struck =
        mods_.add("demo-struck", R"({"id": "demo-struck", "name": "Demo Struck", "data": "data"})");
    std::error_code failed;
    std::filesystem::copy(mods_.path() + "/demo-mod/data", struck + "data",
                          std::filesystem::copy_options::recursive, failed);
    ASSERT_FALSE(failed) << failed.message();
    std::string       types  = fixture::kDemoTypesJson;
    const std::string orders = R"("orders": {)";
    ASSERT_NE(types.find(orders), std::string::npos);
    // The new row goes straight after the opening brace, ahead of the rows already there, which is
    // why it ends in a comma. The wait of 0.25 seconds keeps a run alive for about 6 frames at 24
    // a second, so the callback between frames can see it.
    types.insert(types.find(orders) + orders.size(),
                 R"("struck_attack": {"edit": 10, "blocks": [{"do": "damage", "amount": 3},
                                                             {"do": "wait", "seconds": 0.25}]},)");
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(struck + "data/types.json", types, &error)) << error;

    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    int                  plain_runs = 0;
    const DemoGameResult plain =
        play_demo_game(fight([&](uint32_t) { plain_runs = std::max(plain_runs, effect_run_count); }));
    ASSERT_TRUE(plain.ready) << plain.error;
    // The unchanged demo mod has orders with blocks too, but its fighters start none of them by
    // themselves. Runs seen in the second game therefore come from the inserted attack row.
    EXPECT_EQ(plain_runs, 0);

    load("demo-struck");
    ASSERT_EQ(active_mod_id(), "demo-struck") << mod_error_text();
    int                  runs = 0;
    const DemoGameResult struck_game =
        play_demo_game(fight([&](uint32_t) { runs = std::max(runs, effect_run_count); }));
    ASSERT_TRUE(struck_game.ready) << struck_game.error;
    EXPECT_GT(runs, 0) << "the fighters' attacks start runs";
    ASSERT_EQ(struck_game.hashes.size(), plain.hashes.size());
    EXPECT_NE(struck_game.hashes, plain.hashes);

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, struck_game.hashes);
}

TEST_F(ModStatuses, TheDemoModsOrdersRunTheirBlocksInAFight) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const int64_t runner = type_id_by_name("units", "fen_runner");
    // An unknown name must stop the test here: a negative id matches no unit, and the count below
    // would be 0 for the wrong reason.
    ASSERT_GE(runner, 0);
    // timed_runners: the fen runners the spawn block made, which the engine removes when their time is up.
    auto timed_runners = [&] {
        int n = 0;
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            // Ten seconds are 240 frames at 24 a second. A timer of 0 means a unit without a time
            // limit, so runners that the map or a player made are left out.
            n += u->unit_type == runner && u->death_timer > 0 && u->death_timer <= 240 ? 1 : 0;
        }
        return n;
    };
    // The -1 stands for a frame not reached yet, and both started and made fail their checks if
    // they keep it.
    int                  started = -1, after = -1, made = -1;
    const DemoGameResult result = play_demo_game(fight([&](uint32_t frame) {
        if (frame == 60) {
            // One shot of each of the demo's orders from the first fighter standing, at its nearest unit.
            CUnit* caster = nullptr;
            // Stops at the first living unit of type 0, since the loop ends as soon as caster is
            // set.
            for (CUnit* u = first_visible_unit(); u != nullptr && caster == nullptr; u = u->next) {
                caster = u->unit_type == 0 && u->hit_points > 0 ? u : nullptr;
            }
            // A failed assertion returns from this lambda and not from the test. The game plays
            // on, and started stays at -1 for the check after it to catch.
            ASSERT_NE(caster, nullptr);
            // The cast takes its order from the unit's own order_id, so the fighter's real order
            // is kept aside and put back after the eight casts. Otherwise it would go on with the
            // last one of them.
            const uint16_t order = caster->order_id;
            for (uint16_t cast : {119, 120, 121, 122, 142, 143, 144, 145}) {
                caster->order_id = cast;
                EXPECT_TRUE(effect_block_queue_cast(caster)) << cast;
            }
            caster->order_id = order;
            started          = effect_run_count;
        } else if (frame == 61) {
            // One frame after the casts the spawn block has done its work, and the runners' time
            // has hardly begun to run down.
            made = timed_runners();
        } else if (frame == 90) {
            // Thirty frames after the casts, or 1.25 seconds, enough of the lists have come to
            // their end for the count to have dropped.
            after = effect_run_count;
        }
    }));
    ASSERT_TRUE(result.ready) << result.error;
    EXPECT_GE(started, 8);
    EXPECT_EQ(made, 2) << "the spawn block's runners are made for ten seconds";
    EXPECT_LT(after, started) << "the runs end with their lists";
}

TEST_F(ModStatuses, AStatusThatEndsCallsItsOnEndWithTheUnitItLeftAndItsKey) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    // The demo mod's "ebb" lasts a second and names ebb_ended, which prints the unit and the status's key.
    uint32_t timed = 0, removed = 0, plain = 0;
    // The "ebb ended" lines as their frame, unit and key.
    struct Ended {
        uint32_t    frame, unit;
        std::string key;
    };
    std::vector<Ended>            ended;
    test_support::ScriptLogReader reader;
    // Called at the start of each frame's callback, so the frame stored with a line is the one in
    // which the script printed it, give or take the callback itself.
    auto                          read_lines = [&](uint32_t frame) {
        for (const std::string& line : reader.next()) {
            std::istringstream in(line);
            std::string        what, verb;
            Ended              e{frame, 0, {}};
            // Takes lines of the form "ebb ended 1234 ebb", which gives unit 1234 and key "ebb". A
            // line with fewer words, or without a number in third place, fails the extraction and
            // is passed over.
            if (in >> what >> verb >> e.unit >> e.key && what == "ebb" && verb == "ended") {
                ended.push_back(e);
            }
        }
    };
    const DemoGameResult result = play_demo_game(fight([&](uint32_t frame) {
        read_lines(frame);
        if (frame == 60) {
            std::vector<CUnit*> units;
            for (CUnit* u = first_visible_unit(); u != nullptr && units.size() < 3; u = u->next) {
                if (u->hit_points > 0) {
                    units.push_back(u);
                }
            }
            ASSERT_EQ(units.size(), 3u);
            ASSERT_TRUE(apply_status_by_name(units[0], "ebb", units[0]->owner));
            ASSERT_TRUE(apply_status_by_name(units[1], "ebb", units[1]->owner));
            ASSERT_TRUE(apply_status_by_name(units[2], "fen_rot", units[2]->owner));
            // Ids are kept in place of pointers because they are used in later frames, and because
            // the script prints the unit as this number.
            timed   = unit_to_id(units[0]);
            removed = unit_to_id(units[1]);
            plain   = unit_to_id(units[2]);
            // Drops the endings read before these three statuses were applied, so the counts below
            // start from zero.
            ended.clear();
        } else if (frame == 61) {
            remove_statuses_by_name(unit_from_id(removed), "ebb");
            // The read at the top of the callback came before the removal, so a second one is
            // needed to see a line printed by the removal itself.
            read_lines(frame);
            ASSERT_EQ(ended.size(), 1u) << "a removed status calls its function at once";
            EXPECT_EQ(ended[0].unit, removed);
            EXPECT_EQ(ended[0].key, "ebb");
        }
    }));
    ASSERT_TRUE(result.ready) << result.error;
    // One ending is from the removal and one from the time running out. A third would mean that
    // the removed status ended again at its old time, or that "fen_rot" called a function.
    ASSERT_EQ(ended.size(), 2u) << "each ebb ends once, and a status without on_end calls nothing";
    EXPECT_EQ(ended[1].unit, timed);
    EXPECT_EQ(ended[1].key, "ebb");
    // One second from frame 60 ends at frame 84. Status time goes in steps of kStatusTickFrames,
    // so the end may fall up to one step to either side.
    EXPECT_GE(ended[1].frame, 60u + 24u - kStatusTickFrames) << "the status ran its second out first";
    EXPECT_LE(ended[1].frame, 60u + 24u + kStatusTickFrames);
    // The id is set last in the frame 60 branch, so a value other than 0 shows that all three
    // statuses were applied.
    EXPECT_NE(plain, 0u);
}

// The saved section as the file holds it: the bytes after the tag's 20-byte header.
std::vector<uint8_t> section_bytes(const std::vector<uint8_t>& file, const char* tag, size_t* at) {
    const std::string text(file.begin(), file.end());
    const size_t      found = text.find(tag);
    if (found == std::string::npos) {
        return {};
    }
    uint32_t length = 0;
    std::memcpy(&length, file.data() + found + 16, 4);
    *at = found + 20;
    return {file.begin() + static_cast<std::ptrdiff_t>(found + 20),
            file.begin() + static_cast<std::ptrdiff_t>(found + 20 + length)};
}

TEST_F(ModStatuses, TheStatusesOnUnitsAreSavedByteForByteAndADamagedSectionIsRefused) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const std::string    path = settings_.folder() + "mired.snx";
    std::vector<uint8_t> saved_records, saved_runs;
    std::string          save_error;
    bool                 saved   = false;
    DemoGameOptions      options = fight([&](uint32_t) {
        // Saves once, at the first frame with a mired unit. That also means the unit list is not
        // empty, so the first visible unit below can be used without a check.
        if (saved || mired_units() == 0) {
            return;
        }
        saved = true;
        // A run in flight: a fighter's shot of the demo's surge order, whose list waits half a second first.
        CUnit*         caster = first_visible_unit();
        const uint16_t order  = caster->order_id;
        caster->order_id      = kSurgeOrder;
        EXPECT_TRUE(effect_block_queue_cast(caster));
        caster->order_id = order;
        // Both copies are taken after the cast and before the save, with no frame between, so they
        // hold exactly what the file should.
        saved_runs.assign(reinterpret_cast<const uint8_t*>(effect_runs()),
                               reinterpret_cast<const uint8_t*>(effect_runs() + effect_run_count));
        // Takes the records of the full capacity, unused ones included, since the section is
        // compared whole.
        saved_records.assign(reinterpret_cast<const uint8_t*>(status_unit_records()),
                                  reinterpret_cast<const uint8_t*>(status_unit_records() + status_unit_capacity));
        // The slot is a human player's while the save is written, and gets its own type back so
        // that the rest of the fight is not changed.
        const uint8_t type   = player_slots[0].type;
        player_slots[0].type = static_cast<uint8_t>(kSlotHumanOccupied);
        set_save_path_override(path.c_str());
        if (save_game(1, "Mired", 0) != 1) {
            save_error = saved_game_error();
        }
        set_save_path_override(nullptr);
        player_slots[0].type = type;
    });
    options.hash_frames          = false;
    ASSERT_TRUE(play_demo_game(options).ready);
    ASSERT_TRUE(saved);
    ASSERT_EQ(save_error, "");
    std::vector<uint8_t> file;
    ASSERT_TRUE(plat::read_file(path, file));
    size_t                     at   = 0;
    const std::vector<uint8_t> body = section_bytes(file, "VQSU", &at);
    ASSERT_GE(body.size(), 12u);
    // Three words open the section: its version, the number of units it was kept for, and the
    // number of effect runs.
    uint32_t header[3];
    std::memcpy(header, body.data(), sizeof header);
    EXPECT_EQ(header[0], 1u);
    EXPECT_EQ(header[1], static_cast<uint32_t>(status_unit_capacity));
    EXPECT_EQ(header[2], 1u);
    ASSERT_EQ(saved_runs.size(), sizeof(PortEffectRun));
    EXPECT_EQ(
        std::vector<uint8_t>(body.end() - static_cast<std::ptrdiff_t>(sizeof(PortEffectRun)), body.end()),
        saved_runs)
        << "the run closes the section as it stands";
    EXPECT_LT(std::string(file.begin(), file.end()).find("VQSU"),
              std::string(file.begin(), file.end()).find("VQLU"));

    // Another game clears the records; the load gives the saved ones back, byte for byte.
    ASSERT_TRUE(play_demo_game(fight()).ready);
    // Returns an empty string for a save that loads and the refusal's text otherwise. The text is
    // copied before the saved game is closed, and a game that did start is ended, so that the next
    // case begins from the same state.
    auto load_saved = [&](const std::string& from) -> std::string {
        if (open_saved_game_path(from.c_str()) != 1) {
            return saved_game_error();
        }
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        std::string said = ready == 1 ? std::string() : saved_game_error();
        if (ready == 1) {
            set_game_clock([] { return int32_t{1000}; });
            stop_game_loop(4);
            set_game_clock(nullptr);
            end_game(0);
        }
        close_saved_game();
        clear_restoring_flag();
        return said;
    };
    std::vector<uint8_t> loaded, loaded_runs;
    {
        // The same steps as load_saved, but the records and runs are copied between the start and
        // the end of the game, before a frame can change them.
        ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << saved_game_error();
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1) << saved_game_error();
        enable_game_random(false);
        loaded.assign(reinterpret_cast<const uint8_t*>(status_unit_records()),
                      reinterpret_cast<const uint8_t*>(status_unit_records() + status_unit_capacity));
        loaded_runs.assign(reinterpret_cast<const uint8_t*>(effect_runs()),
                           reinterpret_cast<const uint8_t*>(effect_runs() + effect_run_count));
        set_game_clock([] { return int32_t{1000}; });
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
        close_saved_game();
        clear_restoring_flag();
    }
    EXPECT_EQ(loaded, saved_records);
    EXPECT_EQ(loaded_runs, saved_runs);

    // Damaged sections: each refused with its reason. The records' block is rewritten uncompressed-size
    // intact, so a change inside the header or the records is what the reader meets.
    const size_t run = body.size() - sizeof(PortEffectRun);
    // A count of 300 is refused for being past the room. A count of 2 is within it, so the reader
    // gets further and then finds the bytes of one run where two are claimed.
    const struct {
        const char* what;
        size_t      offset;  // in the section's body
        // How many bytes of value are written, lowest first on a little-endian machine: 7 with a
        // width of 2 writes 07 00 and leaves the bytes after it alone.
        size_t      width;
        uint32_t    value;
        const char* reason;
    } cases[] = {
        {"another version", 0, 4, 2,
         "the saved game's statuses section is of version 2, which this build does not read"},
        {"another unit capacity", 4, 4, 1234, "the saved game's statuses were kept for 1234 units"},
        {"runs past the room", 8, 4, 300,
         "the saved game's statuses section holds 300 effect runs, past the 256"},
        {"a run claimed and missing", 8, 4, 2, "the saved game's effect runs are cut short"},
        // The run's repeat depth (its byte 3) and its next index (bytes 20 and 21).
        {"nine repeats deep", run + 3, 1, 9, "the saved game's effect run 1 nests 9 repeats, past the 8"},
        {"a next index past the list", run + 20, 2, 7,
         "the saved game's effect run 1 names a block past the 2 blocks of order 150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the intact file each time, so a case meets its own damage and none from the
        // case before.
        std::vector<uint8_t> bad = file;
        // The offsets count from the body and at is the body's place in the file: with at 1020,
        // offset 4 changes the unit capacity at byte 1024.
        std::memcpy(bad.data() + at + c.offset, &c.value, c.width);
        const std::string bad_path = settings_.folder() + "damaged.snx";
        ASSERT_TRUE(plat::write_file_atomic(bad_path, bad.data(), bad.size(), &error_));
        const std::string said = load_saved(bad_path);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
}

}  // namespace
