// Whole games recorded as replay files and played back from them: a replay reproduces every frame's digest
// of the game it recorded, and a damaged one is refused whole or, when only its commands break, plays what
// stood before the damage and ends at its frame count.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/dialogs/ingame_dialogs.h"
#include "engine/dialogs/okcancel.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/glue.h"
#include "engine/net/GameCommand.h"
#include "engine/net/NetTurns.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_record.h"
#include "engine/shell/engine_main.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "port/replay/port_replay.h"
#include "port/start/port_launch_options.h"
#include "port/svc/svc_modes.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/peak_heap.h"
#include "tests/support/recorded_game.h"
#include "tests/support/replay_parts.h"
#include "tests/support/rules_kept.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_menus.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fight_game::kSoldier;
using fight_game::still_clock;

constexpr uint32_t kFrames      = 120;
constexpr uint32_t kMoveFrame   = 3;
constexpr uint32_t kAttackFrame = 40;

using test_support::last_replay_path;

using test_support::ReplayParts;

class ReplayGame : public fight_game::FightGame {
protected:
    void TearDown() override {
        replay_playing = false;
        free_replay_map_data();
        FightGame::TearDown();
    }

    // The frames of a game that runs: the digest after the set-up and after every frame. With orders,
    // player 0's reserves are sent towards the fight and then at an enemy; the game ends with a ping, as a
    // player's last command would be leaving it: a classic stream's last group is never played back.
    std::vector<uint64_t> run_frames(bool orders) {
        std::vector<uint64_t> digests;
        digests.push_back(test_support::frame_digest());
        test_support::start_frames(&still_clock);
        std::vector<CUnit*> army;
        CUnit*              enemy = nullptr;
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->unit_type == kSoldier && u->owner == 0 && u->position_y > 1000) {
                army.push_back(u);
            } else if (u->unit_type == kSoldier && enemy == nullptr) {
                enemy = u;
            }
        }
        for (uint32_t frame = 0; game_running && frame < kFrames + 5; ++frame) {
            if (orders && !replay_playing) {
                if (frame == kMoveFrame) {
                    // The command alone: the local selection's circles are the viewer's, not the game's.
                    EXPECT_TRUE(send_selection_change(static_cast<int>(army.size()), army.data()));
                    send_cmd_right_click(650, 600, nullptr, kNoUnitType, false);
                } else if (frame == kAttackFrame) {
                    send_cmd_targeted_order(enemy->position_x, enemy->position_y, enemy, kNoUnitType, 10,
                                            false);
                } else if (frame == kFrames - 2) {
                    send_cmd_minimap_ping(100, 100);
                }
            }
            if (!replay_playing && frame == kFrames) {
                break;
            }
            if (run_headless_frames(1) == 1) {
                digests.push_back(test_support::frame_digest());
            }
        }
        if (!replay_playing) {
            select_units(0, nullptr, false, false);
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        return digests;
    }

    // A game recorded: set up on the fixture map, run, ended with its replay saved as the last one.
    std::vector<uint64_t> record(bool orders) {
        choose_map(reserves_path_);
        std::vector<uint64_t> digests;
        test_support::record_to_last_replay([&] { digests = run_frames(orders); });
        return digests;
    }

    // A replay played back: started as the replay browser starts one, run until it ends by itself.
    std::vector<uint64_t> play_back(const std::string& path, int expected_ready = 1) {
        return play_started(test_support::start_replay(path, expected_ready));
    }

    // A replay whose game start_game has set up (its code `ready`), run until it ends by itself.
    std::vector<uint64_t> play_started(int ready) {
        std::vector<uint64_t> digests;
        if (ready == 1) {
            digests = run_frames(false);
            EXPECT_TRUE(game_running) << "the replay holds its last frame for the viewer to leave";
            EXPECT_TRUE(replay_playback_paused()) << "the playback pauses at the replay's frame count";
            EXPECT_EQ(frame_counter, kFrames);
            EXPECT_EQ(run_headless_frames(3), 0) << "a paused replay runs no frame";
            EXPECT_EQ(frame_counter, kFrames);
            stop_game_loop(4);  // the viewer leaves
        }
        end_game(ready);
        EXPECT_FALSE(replay_playback_paused()) << "the pause ends with the playback";
        EXPECT_FALSE(replay_playing);
        return digests;
    }

    ReplayParts parts_of(const std::string& path) { return test_support::read_replay_parts(path); }

    std::string write_parts(const std::string& name, uint32_t magic, const ReplayParts& parts) {
        const std::string path = tmp_ / name;
        EXPECT_EQ(write_replay_from_parts(path.c_str(), magic, parts.header, parts.log.data(),
                                          static_cast<uint32_t>(parts.log.size()), parts.map.data(),
                                          static_cast<uint32_t>(parts.map.size()), nullptr, 0),
                  1);
        return path;
    }
};

TEST_F(ReplayGame, APlayedBackReplayReproducesEveryFrameOfTheGameItRecorded) {
    // A game of the classic rules, whose replay takes the classic form.
    test_support::ClassicGames  classic;
    const std::vector<uint64_t> recorded = record(true);
    ASSERT_EQ(recorded.size(), kFrames + 1);
    EXPECT_NE(recorded[kMoveFrame + 5], recorded[kFrames])
        << "the game must change for the check to mean anything";

    PortReplayInfo info;
    ASSERT_TRUE(read_replay_info(last_replay_path().c_str(), info, nullptr)) << info.text;
    EXPECT_EQ(uint32_t{info.header.frame_count}, kFrames);
    EXPECT_EQ(info.header.expansion, 1);
    EXPECT_EQ(info.header.start_message[0], 0x48);
    EXPECT_EQ(replay_seed(), fight_game::kSeed);
    EXPECT_FALSE(info.own);
    // The game's end kept a dated copy of its replay beside it.
    Bytes last;
    ASSERT_TRUE(plat::read_file(last_replay_path(), last));
    const auto kept = plat::list_directory(plat::parent_folder(last_replay_path()) + "AutoSave");
    ASSERT_EQ(kept.size(), 1u);
    Bytes copy;
    ASSERT_TRUE(plat::read_file(plat::parent_folder(last_replay_path()) + "AutoSave/" + kept[0].name, copy));
    EXPECT_EQ(copy, last);
    EXPECT_NE(kept[0].name.find(" fen_reserves.rep"), std::string::npos) << kept[0].name;

    const std::vector<uint64_t> played = play_back(last_replay_path());
    test_support::expect_same_digests(recorded, played, "the replay");

    // A copy with a new frame count keeps every byte behind its header.
    const std::string shorter = tmp_ / "shorter.rep";
    ASSERT_TRUE(copy_replay_with_frame_count(last_replay_path().c_str(), shorter.c_str(), 60));
    ASSERT_TRUE(read_replay_info(shorter.c_str(), info, nullptr));
    EXPECT_EQ(uint32_t{info.header.frame_count}, 60u);
    Bytes a;
    Bytes b;
    ASSERT_TRUE(plat::read_file(last_replay_path(), a));
    ASSERT_TRUE(plat::read_file(shorter, b));
    ASSERT_GT(a.size(), 200u);
    EXPECT_EQ(Bytes(a.end() - 200, a.end()), Bytes(b.end() - 200, b.end()));
}

uint8_t list_no_item(MapListEntry*, const char*, uint8_t, void*) {
    return 0;
}

// The files' base path at the data folder and the menus' texts open while the map list is built and used,
// as the program has them; the list, the texts and the earlier base path are given back at the end.
struct ListedBelowDataFolder {
    char          kept[kMapPathSize] = {};
    KovelArchive* texts              = nullptr;
    explicit ListedBelowDataFolder(const std::string& texts_archive) {
        kovel_get_base_path(kept, sizeof kept, 0);
        kovel_set_base_path(get_data_folder().c_str());
        EXPECT_EQ(kovel_archive_open(texts_archive.c_str(), 2000, 0, &texts), 1);
    }
    ~ListedBelowDataFolder() {
        map_list_clear();
        free_glue_texts(0);
        kovel_archive_close(texts);
        kovel_set_base_path(kept);
    }
    ListedBelowDataFolder(const ListedBelowDataFolder&)            = delete;
    ListedBelowDataFolder& operator=(const ListedBelowDataFolder&) = delete;
};

// The replays screen lists the replays folder and starts the chosen entry: the entry's information reads
// the map the replay keeps into the game's set-up, so the viewer's slot is there to take, and the game it
// starts is the recorded one, frame for frame.
TEST_F(ReplayGame, AReplayChosenOnTheReplaysListPlaysBackEveryFrameOfItsGame) {
    const std::vector<uint64_t> recorded = record(true);
    ASSERT_EQ(recorded.size(), kFrames + 1);
    std::memset(player_slots, 0, sizeof player_slots);  // no slot of the recorded game is left to take
    // The menus' texts from an archive of their own, as the program's install holds them; the program lists
    // the replays below its data folder, its files' base path.
    std::vector<std::string> texts;
    for (int n = 1; n <= 100; ++n) {
        texts.push_back(fixture::glue_text(n));
    }
    std::string       error;
    const std::string glue = tmp_ / "Glue.mpq";
    ASSERT_TRUE(fixture::write_mpq(glue, {{"rez\\gluAll.tbl", fixture::write_string_table(texts)}}, &error))
        << error;
    const ListedBelowDataFolder listed(glue);
    map_list_build(kMapListFolders | kMapListSorted, "maps\\replays", true, &list_no_item, nullptr, nullptr);
    MapListEntry* entry = nullptr;
    for (int i = 0; i < map_list_count(); ++i) {
        if (std::strcmp(map_list_at(i)->file_name, "LastReplay.rep") == 0) {
            entry = map_list_at(i);
        }
    }
    ASSERT_NE(entry, nullptr) << "the replays folder does not list the last replay";
    map_list_select(entry);
    if (map_info_load_pending()) {
        map_info_load_deferred();
    }
    EXPECT_EQ(entry->state, kMapInfoLoaded) << entry->description;
    EXPECT_EQ(entry->flags & kMapEntryKinds, kMapEntryReplay);
    char           path[kMapPathSize] = {};
    const uint32_t melee              = game_type_word(2, 0, 1);
    glue_multiplayer                  = 0;  // the single-player replays screen
    ASSERT_EQ(start_game_from_map_entry(entry, "Wren", nullptr, melee, 4, path, sizeof path),
              kGameDescStarted)
        << "a replay of the list was refused";
    EXPECT_TRUE(replay_playing);
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    test_support::expect_same_digests(recorded, play_started(ready), "the replay from the list");
}

// A game as the custom game screen sets it up, with its speed bar at the fastest end: the game runs at that
// pace from its first frame on, and its replay, which starts at the single-player speed, takes the same
// speed with the game's first turn and plays back every frame of it.
TEST_F(ReplayGame, ACustomGameRunsAtItsScreensSpeedAndItsReplayTakesItWithItsFirstTurn) {
    constexpr int32_t kFastest = kGameSpeeds - 1;
    struct Run {
        std::vector<uint64_t> digests;
        int32_t               speed = -1;
        int32_t               pace  = -1;
    };
    // A started game run by the loop's own start, its frames stepped headless.
    const auto run = [](uint32_t frames, bool recording) {
        Run r;
        set_game_clock(&still_clock);
        begin_game_run();
        while (game_running && r.digests.size() < frames) {
            if (recording && r.digests.size() == frames - 2) {
                send_cmd_minimap_ping(100, 100);  // a classic stream's last group is never played back
            }
            if (run_headless_frames(1) != 1) {
                break;
            }
            r.digests.push_back(test_support::frame_digest());
            if (r.digests.size() == 1) {
                r.speed = game_speed;
                r.pace  = replay_pace_ms();
            }
        }
        return r;
    };
    // The speed the games leave is given back, so that the games after this test start as they would.
    struct KeptSpeed {
        int32_t kept = game_speed;
        ~KeptSpeed() { game_speed = kept; }
    } const kept_speed;
    choose_map(reserves_path_);
    set_custom_game_speed(kFastest);
    const int ready = test_support::start_recorded_game();
    ASSERT_EQ(ready, 1);
    const Run game = run(kFrames, true);
    select_units(0, nullptr, false, false);
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(ready);
    ASSERT_TRUE(last_replay_written());
    EXPECT_EQ(game.speed, kFastest) << "the game did not take its screen's speed";
    EXPECT_EQ(game.pace, frame_time_ms[kFastest]) << "the game's frames are not due at the fastest pace";
    ASSERT_EQ(game.digests.size(), kFrames);

    const int replay = test_support::start_replay(last_replay_path());
    ASSERT_EQ(replay, 1);
    const Run played = run(kFrames, false);
    EXPECT_EQ(played.speed, kFastest) << "the replay did not take the recorded game's speed";
    EXPECT_EQ(played.pace, frame_time_ms[kFastest]) << "the replay keeps the game's own pace";
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(replay);
    test_support::expect_same_digests(game.digests, played.digests, "the replay of the custom game");
}

// A match watched while it runs is fed its replay's parts: with the recorded commands they make, byte for
// byte, the replay the game saves at its end, in either form.
TEST_F(ReplayGame, AWatchedMatchIsFedThePartsOfTheReplayItsGameSaves) {
    const bool kept_extended = extended_players_enabled;
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the own form" : "the classic form");
        const std::string fed_ext = tmp_ / "fed.ext";
        ReplayHeader      fed{};
        uint8_t*          map    = nullptr;
        uint32_t          length = 0;
        uint32_t          magic  = 0;
        int               made   = -1;
        int               no_ext = -1;
        // An extended game's replay takes the program's own form, with its extension block: the map's own
        // player section makes the game extended. The classic form is a classic game's.
        std::optional<test_support::ClassicGames> classic;
        if (!own) {
            classic.emplace();
        }
        choose_map(own ? extended_reserves_path_ : reserves_path_);
        test_support::record_to_last_replay([&] {
            run_frames(true);
            // The parts of the game as it stands at its last frame, before its end writes the replay.
            static uint8_t marker  = 0;
            uint8_t*       refused = &marker;
            no_ext                 = make_replay_feed_parts(&fed, &refused, &length, &magic,
                                                            (tmp_ / "no such folder/fed.ext").c_str());
            if (no_ext == 1) {
                free_replay_feed_block(refused);
            } else {
                EXPECT_EQ(refused, nullptr) << "a refusal leaves no block to free";
            }
            made = make_replay_feed_parts(&fed, &map, &length, &magic, fed_ext.c_str());
        });
        EXPECT_EQ(no_ext, own ? 0 : 1) << "only the own form needs a file for its extension block";
        ASSERT_EQ(made, 1);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(magic, own ? kReplayMagicOwn : kReplayMagicClassic);
        EXPECT_EQ(uint32_t{fed.frame_count}, kFrames);

        Bytes saved;
        ASSERT_TRUE(plat::read_file(last_replay_path(), saved));
        Bytes extension;
        if (own) {
            ASSERT_TRUE(plat::read_file(fed_ext, extension));
            ASSERT_GT(extension.size(), 12u);
        }
        const ReplayParts parts   = parts_of(last_replay_path());
        const std::string rebuilt = tmp_ / "rebuilt.rep";
        ASSERT_EQ(write_replay_from_parts(rebuilt.c_str(), magic, fed, parts.log.data(),
                                          static_cast<uint32_t>(parts.log.size()), map, length,
                                          extension.empty() ? nullptr : extension.data(),
                                          static_cast<uint32_t>(extension.size())),
                  1);
        free_replay_feed_block(map);
        Bytes rebuilt_bytes;
        ASSERT_TRUE(plat::read_file(rebuilt, rebuilt_bytes));
        EXPECT_EQ(rebuilt_bytes, saved);
        ::unlink(fed_ext.c_str());
    }
    extended_players_enabled = kept_extended;

    // No map to be had: nothing is fed.
    ReplayHeader fed{};
    uint8_t*     map    = nullptr;
    uint32_t     length = 0;
    uint32_t     magic  = 0;
    char         kept[sizeof current_map_path];
    std::memcpy(kept, current_map_path, sizeof kept);
    std::snprintf(current_map_path, sizeof current_map_path, "%s", (tmp_ / "gone.kxm").c_str());
    EXPECT_EQ(make_replay_feed_parts(&fed, &map, &length, &magic, nullptr), 0);
    EXPECT_EQ(map, nullptr);
    std::memcpy(current_map_path, kept, sizeof kept);
}

TEST_F(ReplayGame, CommandsOfASenderNoSlotCarriesAreDroppedNotRunAsAnotherPlayer) {
    // Classic games, whose replays are written again in the classic form from their parts.
    test_support::ClassicGames  classic;
    const std::vector<uint64_t> quiet   = record(false);
    const std::vector<uint64_t> ordered = record(true);
    ASSERT_EQ(quiet.size(), ordered.size());
    EXPECT_EQ(quiet[kMoveFrame], ordered[kMoveFrame]);
    EXPECT_NE(quiet.back(), ordered.back()) << "the orders change the game";
    ReplayParts parts = parts_of(last_replay_path());
    ASSERT_FALSE(parts.log.empty());
    // Every command's sender becomes network id 7, which no slot of this game has.
    size_t at = 0;
    while (at + 5 <= parts.log.size()) {
        const size_t end = at + 5 + parts.log[at + 4];
        at += 5;
        while (at < end) {
            const int length = measure_command(parts.log.data() + at + 1, static_cast<int>(end - at - 1));
            ASSERT_GT(length, 0);
            parts.log[at] = 7;
            at += 1 + static_cast<size_t>(length);
        }
    }
    const std::string strangers = write_parts("strangers.rep", kReplayMagicClassic, parts);
    test_support::expect_same_digests(quiet, play_back(strangers), "a replay whose commands no slot sent");
}

TEST_F(ReplayGame, ADamagedReplayIsRefusedWholeAndBrokenCommandsEndTheirPlaybackCleanly) {
    // A classic game's replay, whose map is its last block: the damage is laid out on that form.
    test_support::ClassicGames  classic;
    const std::vector<uint64_t> recorded = record(true);
    Bytes                       whole;
    ASSERT_TRUE(plat::read_file(last_replay_path(), whole));
    const ReplayParts parts = parts_of(last_replay_path());

    // Files whose blocks break: each refused by the loader with its reason, the engine left as it was.
    ReplayParts unmarked                                            = parts;
    reinterpret_cast<uint8_t*>(&unmarked.header)[kReplayMarkOffset] = 0;
    ReplayParts no_map                                              = parts;
    no_map.map.clear();
    auto cut_at = [&](size_t size) {
        const std::string path = tmp_ / ("cut" + std::to_string(size) + ".rep");
        EXPECT_TRUE(plat::write_file_atomic(path, whole.data(), size));
        return path;
    };
    auto flipped_at = [&](size_t at) {
        Bytes bytes = whole;
        bytes[at] ^= 0x5A;
        const std::string path = tmp_ / ("flip" + std::to_string(at) + ".rep");
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        return path;
    };
    const struct {
        const char* what;
        std::string path;
        const char* refusal;
    } refused[] = {
        {"an empty file", cut_at(0), "not a replay"},
        {"the magic cut", cut_at(10), "not a replay"},
        {"the header cut", cut_at(100), "the replay's header is damaged"},
        {"the map cut", cut_at(whole.size() - 30),
         "the replay's map is damaged: its bytes cannot be read whole (short or damaged)"},
        {"a flipped byte in the map", flipped_at(whole.size() - 30),
         "the replay's map is damaged: its bytes cannot be read whole (short or damaged)"},
        {"a flipped byte in the magic", flipped_at(12), "not a replay"},
        {"a header that is not a replay's", write_parts("unmarked.rep", kReplayMagicClassic, unmarked),
         "the replay's header is not a replay's"},
        {"no map", write_parts("no_map.rep", kReplayMagicClassic, no_map), "the replay holds no map"},
        {"the own form without its extension block", write_parts("own.rep", kReplayMagicOwn, parts),
         "not a Vantrell replay this build reads"},
        {"another file's magic", write_parts("other.rep", 0x12345678, parts), "not a replay"},
        {"no file", tmp_ / "absent.rep", "the replay cannot be opened"},
    };
    const uint32_t frames_before = replay_frame_count();
    for (const auto& c : refused) {
        EXPECT_EQ(load_replay(c.path.c_str(), nullptr), 0) << c.what;
        EXPECT_EQ(last_replay_refusal(), c.refusal) << c.what;
        EXPECT_EQ(replay_scenario_data, nullptr) << c.what;
        EXPECT_EQ(replay_frame_count(), frames_before) << c.what;
    }
    PortReplayInfo info;
    EXPECT_FALSE(read_replay_info((tmp_ / "unmarked.rep").c_str(), info, nullptr));
    EXPECT_EQ(info.text, "the replay's header is not a replay's");
    // A refused replay's game does not start, and leaves no replay flag behind.
    play_back(cut_at(100), 0);
    clear_network_error_shown();

    // The stream cut inside the second command: what stood before it plays, then the replay runs on
    // without commands to its end.
    ReplayParts cut          = parts;
    size_t      second_block = 5 + cut.log[4];
    ASSERT_LT(second_block + 8, cut.log.size());
    cut.log.resize(second_block + 8);
    const std::vector<uint64_t> played = play_back(write_parts("cut_stream.rep", kReplayMagicClassic, cut));
    ASSERT_EQ(played.size(), recorded.size());
    test_support::expect_same_digests(
        std::vector<uint64_t>(recorded.begin(), recorded.begin() + kAttackFrame + 1),
        std::vector<uint64_t>(played.begin(), played.begin() + kAttackFrame + 1),
        "the frames before the damage");
    EXPECT_NE(recorded.back(), played.back()) << "the attack order was lost with the damage";
}

// The bytes of one compressed block of `data`, as the replay writer stores it.
Bytes block_bytes(const Bytes& data) {
    FILE* f = std::tmpfile();
    EXPECT_GT(write_compressed_block(data.data(), data.size(), f), 0u);
    Bytes out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

TEST_F(ReplayGame, AMapSizeTheReplayCannotHoldIsRefusedWithItsReasonBeforeRoomIsMade) {
    // A classic game's replay, written again in the classic form with another map.
    test_support::ClassicGames classic;
    record(false);
    ReplayParts parts = parts_of(last_replay_path());
    parts.map.assign(64, 0x33);
    Bytes whole;
    ASSERT_TRUE(plat::read_file(write_parts("small_map.rep", kReplayMagicClassic, parts), whole));
    // What stands before the map's length: the map's own block and its length's block cut off.
    const Bytes  length_block = block_bytes({64, 0, 0, 0});
    const size_t map_at       = whole.size() - block_bytes(parts.map).size() - length_block.size();
    ASSERT_TRUE(
        std::equal(length_block.begin(), length_block.end(), whole.begin() + static_cast<long>(map_at)));
    const Bytes head(whole.begin(), whole.begin() + static_cast<long>(map_at));
    // A replay whose map claims `claim` bytes: the block's head, then `pieces` and filler up to `size` bytes.
    auto crafted = [&](const std::string& name, uint32_t claim, size_t size, const Bytes& pieces) {
        Bytes       bytes = head;
        const Bytes claimed =
            block_bytes({static_cast<uint8_t>(claim), static_cast<uint8_t>(claim >> 8),
                         static_cast<uint8_t>(claim >> 16), static_cast<uint8_t>(claim >> 24)});
        bytes.insert(bytes.end(), claimed.begin(), claimed.end());
        const uint32_t count =
            static_cast<uint32_t>((uint64_t{claim} + kCompressedPieceSize - 1) / kCompressedPieceSize);
        for (uint32_t w : {0u, count}) {
            for (int k = 0; k < 4; ++k) {
                bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
            }
        }
        bytes.insert(bytes.end(), pieces.begin(), pieces.end());
        if (bytes.size() < size) {
            bytes.resize(size, 0x01);
        }
        const std::string path = tmp_ / name;
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        return path;
    };
    Bytes zeros(40 * kCompressedPieceSize, 0);
    Bytes pieces = block_bytes(zeros);
    pieces.erase(pieces.begin(), pieces.begin() + 8);
    const struct {
        const char* what;
        std::string path;
        const char* reason;
    } cases[] = {
        {"4 GiB from 2.6 MB", crafted("huge.rep", 0xFFFFFFFF, 2700000, {}),
         "more bytes than its kind may hold"},
        {"60 MiB from 300 KB", crafted("thin.rep", 60u << 20, 300000, {}),
         "more bytes than the rest of the file"},
        {"60 MiB of which 320 KiB are there", crafted("cut.rep", 60u << 20, 8u << 20, pieces),
         "cannot be read"},
    };
    for (const auto& c : cases) {
        test_support::PeakHeap heap;
        EXPECT_EQ(load_replay(c.path.c_str(), nullptr), 0) << c.what;
        EXPECT_EQ(last_replay_refusal().rfind("the replay's map is damaged: ", 0), 0u) << c.what;
        EXPECT_NE(last_replay_refusal().find(c.reason), std::string::npos)
            << c.what << ": " << last_replay_refusal();
        EXPECT_EQ(replay_scenario_data, nullptr) << c.what;
        PortReplayInfo info;
        Bytes          map;
        EXPECT_FALSE(read_replay_info(c.path.c_str(), info, &map)) << c.what;
        EXPECT_NE(info.text.find("the replay's map is damaged"), std::string::npos)
            << c.what << ": " << info.text;
        EXPECT_TRUE(map.empty()) << c.what;
        test_support::expect_peak_below(heap.peak_bytes(), int64_t{16} << 20, c.what);
    }
}

TEST_F(ReplayGame, AnExpansionReplayNeedsTheExpansionAndAReadOnlyReplayIsNotReplaced) {
    record(false);
    const std::string path  = last_replay_path();
    int               needs = 0;
    expansion_mode          = 0;
    EXPECT_EQ(load_replay(path.c_str(), &needs), 0);
    EXPECT_EQ(needs, 1);
    EXPECT_EQ(last_replay_refusal(), "the replay needs the expansion");
    expansion_mode = 1;
    needs          = 0;
    EXPECT_EQ(load_replay(path.c_str(), &needs), 1);
    EXPECT_EQ(needs, 1) << "the flag is reported also when the load succeeds";
    free_replay_map_data();

    Bytes before;
    ASSERT_TRUE(plat::read_file(path, before));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The refusal waits in the OK box for the player (the box's dialog from an archive of its own here);
    // closed, the next box may open.
    const BuiltinDialog* ok_box = find_builtin_dialog_row(kOkBoxFile);
    ASSERT_NE(ok_box, nullptr);
    std::string       error;
    const std::string boxes = tmp_ / "Boxes.mpq";
    ASSERT_TRUE(fixture::write_mpq(
        boxes, {{kOkBoxFile, builtin_dialog_bytes(*ok_box)}, {"dlgs\\tile.grp", fixture::write_tile_grp()}},
        &error))
        << error;
    KovelArchive* box_archive = nullptr;
    ASSERT_EQ(kovel_archive_open(boxes.c_str(), 2000, 0, &box_archive), 1);
    EXPECT_EQ(save_replay("LastReplay", true), -1);
    EXPECT_TRUE(message_box_pending()) << "the refusal to replace the replay shows no OK box";
    modeless_dialog_close(true);
    EXPECT_FALSE(message_box_pending());
    kovel_archive_close(box_archive);
    EXPECT_EQ(save_replay("LastReplay", false), 0);
    Bytes after;
    ASSERT_TRUE(plat::read_file(path, after));
    EXPECT_EQ(before, after) << "the read-only replay is kept as it was";
    ::chmod(path.c_str(), 0644);
}

}  // namespace
