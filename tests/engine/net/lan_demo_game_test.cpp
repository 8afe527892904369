// A whole computer game among two copies of this test program over the local-network provider, inside a
// network namespace of the test's own: the demo install's map with two watchers' seats ("Fen Watch"), its
// two computers fighting until one has no buildings left. The first copy creates the game from the map as
// the multiplayer set-up screen does (its statistics text advertised), the second finds it by discovery,
// takes the game's settings from that text and joins; a headless lobby seats the two watchers. The joiner
// draws its screen after every frame, the creator draws nothing, and each watches from its own seat: what
// only one copy shows must never fail the other's state checks. Every copy writes its digest of every
// frame, the state checks it compared, the outcomes, its results and the game's statistics text at the
// end; the test compares them. The same game is also played through a relay that a third copy makes as the
// room does for a match (its game number, its join token as password, its log name): the copies are pointed
// at it as a room's launch points them, and the third copy reports what the room reads of its relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_seed.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/game/victory.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluMap.h"
#include "engine/net/NetTurns.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/StateCheck.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "engine/video/vidblit.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_relay_host.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/network_namespace.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_map.h"

namespace {

using test_support::lan_copy_number;

constexpr const char* kWatchMap = "maps/demo/(4)Fen Watch.kxm";
constexpr int         kCopies   = 2;
constexpr uint32_t    kSeed     = 4;
constexpr int32_t     kSpeed    = 6;
constexpr uint32_t    kFrameCap = 8000;
// Hang guards, not time bounds: the waits end as soon as the copies are there, and a loaded machine plays
// the sanitizer build's game slowly. A copy stops playing a minute before the test gives up on it (within
// ctest's ten minutes), so what it played is still reported.
constexpr int32_t     kCopiesMs    = 480000;
constexpr uint64_t    kLobbyMs     = 120000;
constexpr int         kWatchSlot[] = {0, 3};
constexpr const char* kOutVar      = "VANTRELL_TEST_LAN_OUT";
const char* const     kNames[]     = {"Mirelle", "Tobin"};
constexpr uint32_t    kUseMapType  = game_type_word(10, 0, 1);
// The match a room would make: its game number, its join token, its log name.
constexpr uint32_t    kRoomGame  = 0x1234ABCD;
constexpr const char* kRoomToken = "t";
constexpr const char* kRoomLog   = "match 3";
constexpr int         kRoomCopy  = kCopies;  // the copy that stands in for the room

int32_t still_clock() {
    return 1000;
}

void welcome(const NetEvent*) {}

// The listing's callback: the game of our name, as the join screen's list shows it.
void take_listed(const ListedGame& game, void* user) {
    if (std::strncmp(game.record.game_name, "Fen Watch", sizeof game.record.game_name) == 0) {
        *static_cast<std::optional<ListedGame>*>(user) = game;
    }
}

void pump_messages() {
    uint32_t       sender = 0;
    const uint8_t* data   = nullptr;
    uint32_t       length = 0;
    netapi_receive_message(&sender, &data, &length);
}

size_t screen_colours(const std::vector<uint8_t>& screen) {
    bool seen[256] = {};
    for (const uint8_t c : screen) {
        seen[c] = true;
    }
    return static_cast<size_t>(std::count(std::begin(seen), std::end(seen), true));
}

uint32_t present_players() {
    int32_t  lowest = 0, highest = 0;
    uint32_t count = 0;
    netapi_player_info(&lowest, &highest, &count);
    return count;
}

// What a copy reports: its network id, the frames it ran, the state checks it compared, how often the
// relay the creator hosts found the copies' state hashes alike and different, every slot's outcome, the
// result codes and the local one, the game's advertised statistics text and the text of its own settings;
// then the digest of every frame.
struct ReportHead {
    uint32_t own               = 0;
    uint32_t frames            = 0;
    uint32_t checks_matched    = 0;
    uint32_t checks_failed     = 0;
    uint32_t agreed            = 0;
    uint32_t differed          = 0;
    uint32_t drawn             = 0;  // frames after which the screen held more than one colour
    uint8_t  outcomes[8]       = {};
    uint32_t results[8]        = {};
    uint32_t local_result      = 0;
    char     advertised[128]   = {};
    char     own_settings[128] = {};
};
struct Report : ReportHead {
    std::vector<uint64_t> digests;
};

// What the room reads of its match's relay while the game runs and at its end.
struct RoomReport {
    bool     made           = false;
    bool     closed         = false;  // bit 3 of the mode word: the creating copy began the game
    bool     deserted       = false;
    uint32_t most_listed    = 0;
    uint32_t agreed         = 0;
    uint32_t differed       = 0;
    uint32_t agreed_records = 0;  // handed over by relay_agreed_hashes
    uint32_t dropped        = 0;
    char     refusal[128]   = {};
};

// The words of a log, split at every character that is neither a letter, a digit nor an apostrophe.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words(1);
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '\'') {
            words.back() += c;
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    return words;
}

class LanDemoGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        map_ = install_ + "/" + kWatchMap;
        ASSERT_TRUE(fixture::write_map_archive(map_, fixture::demo_fight_scenario(2), {}, &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }
    void TearDown() override {
        netapi_reset();
        multiplayer_game = false;
        set_game_creator(false);
        set_local_player_name("");
        forget_listed_games();
        set_game_clock(nullptr);
    }

    // The creator makes the game from the map; the joiner hears it, takes the settings its statistics text
    // advertises and joins. Both wait until the two are in; the creator then closes the game.
    uint32_t open_game(int k) {
        set_local_player_name(kNames[k]);
        EXPECT_EQ(start_network_provider(kProviderLocalNetwork), 1);
        EXPECT_TRUE(netapi_register_event(2, &welcome));
        if (k == 0 && room_) {
            // The room's launch: where its relay is, the match's game number and join token. The room may
            // not listen yet when the copy starts: the creation is tried again until it does.
            set_room_game("127.0.0.1", lan_port(), kRoomToken, kRoomGame, "Fen Watch", "");
            const uint64_t until   = plat::tick_count_ms() + kLobbyMs;
            uint32_t       created = 0;
            while ((created = create_multiplayer_game_from_map(map_.c_str(), "Fen Watch", kUseMapType,
                                                               kSpeed)) != kGameDescStarted &&
                   plat::tick_count_ms() < until) {
                plat::sleep_ms(50);
            }
            EXPECT_EQ(created, kGameDescStarted);
        } else if (k == 0) {
            EXPECT_EQ(create_multiplayer_game_from_map(map_.c_str(), "Fen Watch", kUseMapType, kSpeed),
                      kGameDescStarted);
        } else {
            if (room_) {
                // The room launches the other seats once its relay reports the game made, with the texts the
                // creating copy gave it.
                std::vector<uint8_t> launch;
                const uint64_t       until = plat::tick_count_ms() + kLobbyMs;
                while (!plat::read_file(out_path("launch"), launch) && plat::tick_count_ms() < until) {
                    plat::sleep_ms(20);
                }
                EXPECT_FALSE(launch.empty()) << "the room launched no joiner";
                const std::string stats(launch.begin(), launch.end());
                set_room_game("127.0.0.1", lan_port(), kRoomToken, kRoomGame, "Fen Watch", stats.c_str());
            }
            std::optional<ListedGame> heard;
            const uint64_t            until = plat::tick_count_ms() + kLobbyMs;
            while (!heard && plat::tick_count_ms() < until) {
                list_network_games(&take_listed, &heard);
                plat::sleep_ms(20);
            }
            EXPECT_TRUE(heard) << "the joiner heard no game";
            if (!heard) {
                return kNoNetSlot;
            }
            const ListedGame game = *heard;
            // Joiners that ask at once may find the relay busy with another: try again a few times.
            bool joined = false;
            for (int tries = 0; tries < 20 && !joined; ++tries) {
                joined = join_network_game(game) == 1;
                if (!joined) {
                    plat::sleep_ms(50);
                }
            }
            EXPECT_TRUE(joined) << "the joiner could not join";
            // The rules the advertised type names, from this copy's own game types, as the lobby takes them.
            const TemplateEntry* rules =
                find_game_template(game_settings.game_type, game_settings.sub_type, game_settings.sub_value);
            EXPECT_NE(rules, nullptr);
            if (rules != nullptr) {
                std::memcpy(game_settings.game_template, &rules->game_template,
                            sizeof game_settings.game_template);
            }
        }
        const uint64_t until = plat::tick_count_ms() + kLobbyMs;
        while (present_players() < kCopies && plat::tick_count_ms() < until) {
            pump_messages();
            plat::sleep_ms(2);
        }
        EXPECT_EQ(present_players(), static_cast<uint32_t>(kCopies));
        if (k == 0) {
            uint32_t mode = 0;
            EXPECT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, nullptr));
            EXPECT_TRUE(netapi_set_game_mode(mode | 8, false));
        }
        return local_network_id;
    }

    // The game as the lobby starts it: network id i watches from slot kWatchSlot[i] under its joined name,
    // the map's two computers play.
    void start_watched_game(uint32_t own) {
        ScenarioHeader header{};
        ASSERT_EQ(load_map_for_game(map_.c_str(), &header, false), 1);
        multiplayer_game = true;
        for (int i = 0; i < kCopies; ++i) {
            PlayerSlot& seat            = player_slots[kWatchSlot[i]];
            seat.type                   = kSlotHumanOccupied;
            seat.network_id             = i;
            char name[sizeof seat.name] = {};
            EXPECT_TRUE(netapi_player_name(static_cast<uint32_t>(i), name, sizeof name));
            std::memcpy(seat.name, name, sizeof name);
        }
        map_network_players(own);
        local_network_id = own;
        clear_net_players();
        for (int i = 0; i < kCopies; ++i) {
            set_net_player(i, 0, 0, 5);
        }
        clear_pending_leaves();
        reset_drop_vote();
        program_state = 3;
        reset_turn_state();
        set_turn_buffer_limit(max_message_size);
        last_turn_time = static_cast<uint32_t>(plat::tick_count_ms());
        observe_set_seed(kSeed);
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1);
        enable_game_random(false);
        fill_game_settings_zero_fields();
        set_game_clock(&still_clock);
        game_running       = true;
        periodic_countdown = 1;
        game_speed         = game_settings.speed;
        send_turns();
        set_game_started();
    }

    // The game loop's passes (the network messages, then a step) until the local watcher's game ends; a
    // digest after every frame.
    std::vector<uint64_t> play(bool draws) {
        std::vector<uint64_t> digests;
        std::vector<uint8_t>  screen(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight);
        if (draws) {
            set_screen_buffer(screen.data());
            set_screen_size(640, kScreenHeight);
            dialogs_init();
        }
        const uint64_t until = plat::tick_count_ms() + kCopiesMs;
        run_headless_frames(0);
        const int32_t keep = frames_per_pass;
        frames_per_pass    = 1;
        while (frame_counter < kFrameCap && game_running &&
               get_game_outcome(local_player_slot) == kOutcomeNone && plat::tick_count_ms() < until) {
            const uint32_t before = frame_counter;
            apply_lag_correction(game_clock_ms());
            network_messages_pass();
            step_game_frames(false);
            if (frame_counter != before) {
                digests.push_back(test_support::synced_frame_digest());
                if (draws) {
                    refresh_game_visuals();
                    refresh_screen();
                    drawn_frames_ += screen_colours(screen) > 1;
                }
            } else {
                plat::sleep_ms(1);
            }
        }
        frames_per_pass = keep;
        if (draws) {
            set_screen_buffer(nullptr);
        }
        return digests;
    }

    void play_copy(int k) {
        const uint32_t own = open_game(k);
        ASSERT_FALSE(HasFailure());
        start_watched_game(own);
        ASSERT_FALSE(HasFailure());
        Report report;
        report.own            = own;
        report.digests        = play(k == 1);
        report.drawn          = drawn_frames_;
        report.frames         = frame_counter;
        report.checks_matched = state_check_counts().matched;
        report.checks_failed  = state_check_counts().failed;
        for (int s = 0; s < 8; ++s) {
            report.outcomes[s] = get_game_outcome(s);
        }
        compute_player_results(report.results, &report.local_result);
        if (const PortRelayGame* relay = lan_hosted_relay()) {
            report.agreed   = relay->agreed_count;
            report.differed = relay->differed_count;
        }
        uint32_t length = 0;
        EXPECT_TRUE(netapi_game_info(kGameInfoStats, report.advertised, sizeof report.advertised, &length));
        format_game_statistics(reinterpret_cast<const uint8_t*>(&game_settings) + 28, report.own_settings,
                               sizeof report.own_settings);
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        end_game(0);
        leave_network_game(3);
        std::vector<uint8_t> bytes(sizeof(ReportHead) + report.digests.size() * 8);
        std::memcpy(bytes.data(), static_cast<const ReportHead*>(&report), sizeof(ReportHead));
        std::memcpy(bytes.data() + sizeof(ReportHead), report.digests.data(), report.digests.size() * 8);
        ASSERT_TRUE(plat::write_file_atomic(out_path("copy" + std::to_string(k) + ".bin"), bytes.data(),
                                            bytes.size()));
    }

    static std::string out_path(const std::string& name) {
        return std::string(std::getenv(kOutVar)) + "/" + name;
    }

    // The room's side of a match: it listens on the LAN port, makes the match's relay, hands it the first
    // frame of every new connection, ticks it, launches the joiner once the game is made, and ends when the
    // relay is deserted; then it destroys the relay as the room closes a match.
    void serve_room() {
        const uint64_t until = plat::tick_count_ms() + kCopiesMs;
        ASSERT_TRUE(net_listen_lan());
        PortRelayGame        relay = relay_create(kRoomGame, kRoomToken, kRoomLog);
        std::vector<int32_t> fresh;
        RoomReport           report;
        while (!relay_is_deserted(relay) && plat::tick_count_ms() < until) {
            net_poll();
            for (int32_t id; (id = net_accept_lan()) >= 0;) {
                fresh.push_back(id);
            }
            relay_pass_first_frames(relay, fresh);
            relay_tick(relay);
            if (relay.made && !report.made) {
                report.made = true;
                ASSERT_TRUE(plat::write_file_atomic(out_path("launch"), relay.game.statistics));
            }
            report.closed = report.closed || (relay.game.mode & kModeClosed) != 0;
            report.agreed_records += static_cast<uint32_t>(relay_agreed_hashes(relay).size());
            report.dropped += static_cast<uint32_t>(relay_dropped_names(relay).size());
            report.most_listed =
                std::max(report.most_listed, static_cast<uint32_t>(relay_player_list(relay).size()));
            net_wait(5);
        }
        report.deserted = relay_is_deserted(relay);
        report.agreed   = relay.agreed_count;
        report.differed = relay.differed_count;
        std::snprintf(report.refusal, sizeof report.refusal, "%s", relay.refusal_detail.c_str());
        relay_destroy(relay);
        net_shutdown();
        ASSERT_TRUE(plat::write_file_atomic(out_path("room.bin"), &report, sizeof report));
    }

    // In the namespace copy, the copies' reports; elsewhere nothing.
    std::vector<Report> run_game() {
        std::vector<Report> reports;
        test_support::run_in_network_namespace([&] {
            if (lan_copy_number() < 0) {
                out_.emplace();
                ::setenv(kOutVar, out_->path().c_str(), 1);
            }
            const std::vector<int> codes =
                test_support::run_copies(room_ ? kCopies + 1 : kCopies, kCopiesMs + 60000, [&](int k) {
                    if (k == kRoomCopy) {
                        serve_room();
                    } else {
                        play_copy(k);
                    }
                });
            if (lan_copy_number() >= 0) {
                if (HasFailure()) {
                    std::exit(1);
                }
                return;
            }
            for (int k = 0; k < kCopies; ++k) {
                EXPECT_EQ(codes[k], 0) << "copy " << k << " failed (see above)";
                std::vector<uint8_t> bytes;
                Report               r;
                if (plat::read_file(*out_ / ("copy" + std::to_string(k) + ".bin"), bytes) &&
                    bytes.size() >= sizeof(ReportHead)) {
                    std::memcpy(static_cast<ReportHead*>(&r), bytes.data(), sizeof(ReportHead));
                    r.digests.resize((bytes.size() - sizeof(ReportHead)) / 8);
                    std::memcpy(r.digests.data(), bytes.data() + sizeof(ReportHead), r.digests.size() * 8);
                } else {
                    ADD_FAILURE() << "copy " << k << " wrote no report";
                }
                reports.push_back(std::move(r));
            }
            if (room_) {
                EXPECT_EQ(codes[kRoomCopy], 0) << "the room failed (see above)";
                std::vector<uint8_t> bytes;
                if (plat::read_file(*out_ / "room.bin", bytes) && bytes.size() == sizeof(RoomReport)) {
                    std::memcpy(&room_report_, bytes.data(), sizeof room_report_);
                } else {
                    ADD_FAILURE() << "the room wrote no report";
                }
                std::vector<uint8_t> log;
                plat::read_file(data_ / "vantrell_lan.log", log);
                lan_log_.assign(log.begin(), log.end());
                for (const std::string& name : test_support::entries_below(data_.path())) {
                    std::vector<uint8_t> bytes_of;
                    plat::read_file(data_ / name, bytes_of);
                    for (const std::string& word : words_of(std::string(bytes_of.begin(), bytes_of.end()))) {
                        EXPECT_NE(word, kRoomToken) << "the join token shows in " << name;
                    }
                }
            }
        });
        return reports;
    }

    static bool namespace_copy() {
        return std::getenv(test_support::kNamespaceMark) != nullptr && lan_copy_number() < 0;
    }

    test_support::TestDataFolder            data_;
    test_support::TempFolder                tmp_;
    std::string                             install_ = tmp_ / "install";
    std::string                             map_;
    DemoInstallSession                      session_;
    std::optional<test_support::TempFolder> out_;
    uint32_t                                drawn_frames_ = 0;
    bool                                    room_         = false;
    RoomReport                              room_report_;
    std::string                             lan_log_;
};

// The game both copies played: the same frames to the same end, every state check matched, the same
// outcomes, results and statistics. `agreed` and `differed` are the counts of the relay that compared the
// copies' state hashes.
void expect_one_game(const std::vector<Report>& r, uint32_t agreed, uint32_t differed,
                     uint32_t room_places = 0) {
    ASSERT_EQ(r.size(), 2u);
    // Both watched the same game to the same end, by the map's rules and long before the cap.
    EXPECT_EQ(r[0].frames, r[1].frames);
    EXPECT_GT(r[0].frames, 300u) << "the armies fought before one side was beaten";
    EXPECT_LT(r[0].frames, kFrameCap);
    ASSERT_EQ(r[0].digests.size(), r[0].frames);
    test_support::expect_same_digests(r[0].digests, r[1].digests, "the creator and the joiner");
    EXPECT_EQ(r[0].drawn, 0u);
    EXPECT_GT(r[1].drawn, r[1].frames / 2) << "the joiner drew the game";
    // Every turn carried a state check and every one received matched (two players, a turn each frame),
    // though one copy drew and the other did not, each from its own seat.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r[k].checks_failed, 0u) << "copy " << k;
        EXPECT_GE(r[k].checks_matched, 2 * (r[k].frames - 8)) << "copy " << k;
    }
    // The relay compared the copies' state hashes every 120th frame and found them alike.
    EXPECT_GE(agreed, r[0].frames / 120 - 1);
    EXPECT_EQ(differed, 0u);
    // The same outcomes: one computer won, the other was beaten, both watchers saw it end (victory).
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(r[0].outcomes[s], r[1].outcomes[s]) << "slot " << s;
    }
    EXPECT_EQ(r[0].outcomes[0], kOutcomeVictory);
    EXPECT_EQ(r[0].outcomes[3], kOutcomeVictory);
    const bool first_won = r[0].outcomes[1] == kOutcomeVictory;
    EXPECT_EQ(r[0].outcomes[first_won ? 2 : 1], kOutcomeDefeat) << "one computer was beaten";
    EXPECT_EQ(r[0].outcomes[first_won ? 1 : 2], kOutcomeVictory) << "the other won";
    // The results: the map's own rules judge no player, so every counted network player has a draw; each
    // copy's own result is its outcome's.
    for (int id = 0; id < 8; ++id) {
        EXPECT_EQ(r[0].results[id], r[1].results[id]) << "network id " << id;
        EXPECT_EQ(r[0].results[id], id < kCopies ? kResultCodeDraw : kResultCodeNone) << "network id " << id;
    }
    EXPECT_EQ(r[0].local_result, kResultCodeVictory);
    EXPECT_EQ(r[1].local_result, kResultCodeVictory);
    // The statistics text: the joiner's game is the one the creator advertised, and the settings the joiner
    // took from its listing give that text again, but for the players: the listing counts those in the game
    // when it was heard (the creator alone), the advertised text the map's seats for people.
    EXPECT_STREQ(r[1].advertised, r[0].advertised);
    GameSettings parsed{};
    ASSERT_EQ(parse_game_statistics(r[0].advertised, reinterpret_cast<uint8_t*>(&parsed) + 28), 1)
        << r[0].advertised;
    EXPECT_STREQ(reinterpret_cast<const char*>(parsed.unused_52), "Mirelle");
    EXPECT_STREQ(parsed.map_title, "Fen Watch");
    EXPECT_EQ(parsed.speed, kSpeed);
    EXPECT_EQ(parsed.game_type, 10);
    EXPECT_EQ(parsed.players, kCopies);
    EXPECT_EQ(parsed.places, kCopies) << "the map's computer seats are no places for joiners";
    GameSettings joined{};
    ASSERT_EQ(parse_game_statistics(r[1].own_settings, reinterpret_cast<uint8_t*>(&joined) + 28), 1)
        << r[1].own_settings;
    EXPECT_EQ(joined.players, 1);
    joined.players = parsed.players;
    if (room_places != 0) {
        // A room's listing carries only its launch's texts: the places are the most a relay seats.
        EXPECT_EQ(joined.places, room_places);
        joined.places = parsed.places;
    }
    EXPECT_EQ(std::memcmp(&joined, &parsed, sizeof joined), 0)
        << r[1].own_settings << " against " << r[0].advertised;
}

TEST_F(LanDemoGame, TwoCopiesPlayAComputerGameInLockStepToItsEndWithEqualChecksResultsAndStatistics) {
    const std::vector<Report> r = run_game();
    if (!namespace_copy()) {
        return;
    }
    ASSERT_EQ(r.size(), 2u);
    expect_one_game(r, r[0].agreed, r[0].differed);
}

// A relay made as the room makes a match's: the creating copy makes the game on it with the match's game
// number and join token, the joiner joins when the room launches it, and the game plays as on a relay the
// creating copy hosts. The room sees the game made, begun and deserted, both players listed, nobody dropped;
// its log lines carry the match's name, and the join token is in no file the copies and the room wrote.
TEST_F(LanDemoGame, TwoCopiesPlayAComputerGameThroughARelayTheRoomMade) {
    room_                       = true;
    const std::vector<Report> r = run_game();
    if (!namespace_copy()) {
        return;
    }
    ASSERT_EQ(r.size(), 2u);
    expect_one_game(r, room_report_.agreed, room_report_.differed, kRelayMostPlayers);
    EXPECT_EQ(r[0].agreed + r[0].differed, 0u) << "the creating copy hosted no relay";
    EXPECT_TRUE(room_report_.made);
    EXPECT_TRUE(room_report_.closed);
    EXPECT_TRUE(room_report_.deserted);
    EXPECT_EQ(room_report_.most_listed, 2u);
    EXPECT_EQ(room_report_.dropped, 0u);
    EXPECT_STREQ(room_report_.refusal, "");
    EXPECT_GE(room_report_.agreed_records, room_report_.agreed);
    EXPECT_NE(lan_log_.find("match 3: game \"Fen Watch\" for 2 players, made by Mirelle; mode 0x"),
              std::string::npos)
        << lan_log_;
    EXPECT_NE(lan_log_.find("match 3: Tobin joins as player 1 from step 0"), std::string::npos) << lan_log_;
    EXPECT_NE(lan_log_.find("match 3: the players agree at frame 120\n"), std::string::npos) << lan_log_;
    EXPECT_NE(lan_log_.find("match 3: the state hashes agreed at " + std::to_string(room_report_.agreed) +
                            " frames and differed at 0"),
              std::string::npos)
        << lan_log_;
    EXPECT_NE(lan_log_.find(", the room's"), std::string::npos) << lan_log_;
    EXPECT_EQ(lan_log_.find("relay: "), std::string::npos) << "no copy hosted a relay of its own";
}

}  // namespace
