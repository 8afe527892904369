// Games among copies of the program over the local-network provider: two or three copies of this test
// program, started inside a network namespace of the test's own, create and join one game on the fixture's
// fight map through discovery and the relay the creator hosts, and play it in lock-step, each copy giving
// its own player's orders. Every copy writes the digest of every frame it ran; the test compares them. A
// headless lobby stands in for the set-up screens: every joiner is welcome and the game starts once all
// are in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/console/msglines.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/game/victory.h"
#include "engine/map/mapload.h"
#include "engine/menus/glue.h"
#include "engine/net/NetTurns.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_chat.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_player.h"
#include "engine/net/net_record.h"
#include "engine/net/net_slots.h"
#include "engine/net/net_start.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/wndproc.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/front/port_chat_filter.h"
#include "port/lan/port_relay.h"
#include "port/start/port_record_run.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/chat_words.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/network_namespace.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

using test_support::lan_copy_number;

constexpr int kFrames      = 240;
constexpr int kAfterFrames = 60;  // played past the compared frames, so no copy runs short of steps
// Hang guards, not time bounds: each wait ends as soon as its copies are there, and on a loaded machine
// (the sanitizer build beside every other step of the test run) the copies play a few frames a second. A
// copy stops playing a minute before the test gives up on it, so what it played is still reported.
constexpr int32_t     kCopiesMs = 480000;
constexpr uint64_t    kPlayMs   = 420000;
constexpr uint64_t    kLobbyMs  = 120000;
constexpr const char* kOutVar   = "VANTRELL_TEST_LAN_OUT";
const char* const     kNames[]  = {"Mirelle", "Tobin", "Oswin"};

struct Plan {
    int      copies     = 2;
    int      leaver     = -1;  // the copy that leaves the game
    int      leave_at   = 0;
    int      staller    = -1;  // the copy whose turns stop for a while
    int      stall_at   = 0;
    uint32_t stall_ms   = 0;
    int      spoiler    = -1;  // the copy whose state is made to differ
    int      spoil_at   = 0;
    int      scorer     = -1;  // the copy whose score alone changes: state the turns' checks do not see
    int      score_at   = 0;
    int      chatter    = -1;  // the copy that sends a chat line to the others
    int      chat_at    = 0;
    int      whisperer  = -1;  // the copy that whispers to the player of copy `whisper_to`
    int      whisper_at = 0;
    int      whisper_to = 0;
    bool     filtered   = false;  // every copy loads the chat word list from a Vividset storage first
    int      unfiltered = -1;     // the copy whose chat filter is then switched off
};

constexpr char kChatLine[] = "Hold the ford at Fenwick";
// A line with a word of the fixture's chat word list, sent after the plain one.
constexpr char kListedLine[]   = "the blorf holds the ridge";
constexpr char kListedTail[]   = "holds the ridge";
constexpr char kWhisperWords[] = "the bridge is ours at dawn";

// What a copy reports: how often it waited for players, the outcome of each slot, its digests.
// The creator also tells how often the relay it hosts found the copies' state hashes alike and different.
struct ReportHead {
    uint32_t waits            = 0;
    uint32_t own              = 0;
    uint8_t  outcomes[8]      = {};
    uint32_t agreed           = 0;
    uint32_t differed         = 0;
    uint32_t chat_heard       = 0;   // the chat line stands in the copy's recorded commands
    char     whisper_line[96] = {};  // the message line that held the whisper's words, if one did
    char     listed_line[96]  = {};  // the message line that held the listed line's words, if one did
};
struct Report : ReportHead {
    std::vector<uint64_t> digests;
};
constexpr size_t kReportHead = sizeof(ReportHead);

// Whether the copy's recorded stream holds the chat line: a chat line received is recorded as command 0x5C.
uint32_t recorded_chat_line() {
    const uint8_t* bytes = nullptr;
    int            open  = -1;
    int            frame = 0;
    const int      used  = get_recorded_stream(&bytes, &open, &frame);
    const size_t   n     = sizeof kChatLine - 1;
    for (int i = 0; i + static_cast<int>(n) <= used; ++i) {
        if (std::memcmp(bytes + i, kChatLine, n) == 0) {
            return 1;
        }
    }
    return 0;
}

int  wait_passes = 0;
void count_wait_pass() {
    ++wait_passes;
}

// The lobby that takes every joiner in.
void welcome(const NetEvent*) {}

// The message line that holds the words, if one does.
std::string message_line_with(const char* words) {
    const char* lines[16] = {};
    const int   n         = get_message_lines(lines, 16);
    for (int i = 0; i < n; ++i) {
        if (std::strstr(lines[i], words) != nullptr) {
            return lines[i];
        }
    }
    return {};
}

int      copy_callback_listed = 0;
uint32_t listed_id            = 0;
bool     take_listing(const NetGameListing* game) {
        listed_id = game->game_id;
        ++copy_callback_listed;
        return true;
}

uint32_t present_players() {
    int32_t  lowest = 0, highest = 0;
    uint32_t count = 0;
    netapi_player_info(&lowest, &highest, &count);
    return count;
}

void pump_messages() {
    uint32_t       sender = 0;
    const uint8_t* data   = nullptr;
    uint32_t       length = 0;
    netapi_receive_message(&sender, &data, &length);
}

class LanGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        // The network texts of the whisper lines, written before the fight's own archives open (an open
        // archive loses a file when another is made).
        std::vector<std::string> texts(kNetworkTexts);
        texts[kWhisperToText - 1]   = "You whisper to %s:";
        texts[kWhisperFromText - 1] = "%s whispers:";
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "NetTexts.mpq",
                                       {{"rez\\network.tbl", fixture::write_tbl(texts)}}, &error))
            << error;
        fight_game::FightGame::SetUp();
        ASSERT_EQ(kovel_archive_open((tmp_ / "NetTexts.mpq").c_str(), 2000, 0, &texts_), 1);
        load_network_texts();
    }
    void TearDown() override {
        netapi_reset();
        multiplayer_game = false;
        set_wait_dialog_pump(nullptr);
        free_network_texts(0);
        if (texts_ != nullptr) {
            kovel_archive_close(texts_);
        }
        fight_game::FightGame::TearDown();
    }

    static constexpr int kNetworkTexts    = 120;
    static constexpr int kWhisperToText   = 79;
    static constexpr int kWhisperFromText = 80;
    KovelArchive*        texts_           = nullptr;

    // The headless lobby: copy 0 creates, the others find the game by discovery and join; then everyone
    // waits until all are in, and the creator closes the game.
    // Copy 0 creates the game, the others find it by discovery and join it; the own network id.
    static uint32_t create_or_join(int k, int copies) {
        uint32_t own = kNoNetSlot;
        if (k == 0) {
            EXPECT_TRUE(netapi_create_game_ex("Fen Skirmish", "", "fen", 0, 0, 0, nullptr, 0,
                                              static_cast<uint32_t>(copies), kNames[k], "", &own));
            return own;
        }
        const uint64_t until = plat::tick_count_ms() + kLobbyMs;
        while (listed_id == 0 && plat::tick_count_ms() < until) {
            netapi_enum_games(0, 0, &take_listing, nullptr);
            plat::sleep_ms(20);
        }
        EXPECT_NE(listed_id, 0u) << "copy " << k << " heard no game";
        // Joiners that ask at once may find the relay busy with another: try again a few times.
        for (int tries = 0; tries < 20 && own == kNoNetSlot; ++tries) {
            if (!netapi_join_game(listed_id, 0, "", kNames[k], "", &own)) {
                plat::sleep_ms(50);
            }
        }
        EXPECT_NE(own, kNoNetSlot) << "copy " << k << " could not join";
        return own;
    }

    uint32_t open_lobby(int k, int copies) {
        EXPECT_EQ(start_network_provider(kProviderLocalNetwork), 1);
        EXPECT_TRUE(netapi_register_event(2, &welcome));
        const uint32_t own   = create_or_join(k, copies);
        const uint64_t until = plat::tick_count_ms() + kLobbyMs;
        while (present_players() < static_cast<uint32_t>(copies) && plat::tick_count_ms() < until) {
            pump_messages();
            plat::sleep_ms(2);
        }
        EXPECT_EQ(present_players(), static_cast<uint32_t>(copies));
        if (k == 0) {
            uint32_t mode = 0;
            EXPECT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, nullptr));
            EXPECT_TRUE(netapi_set_game_mode(mode | 8, false));
        }
        return own;
    }

    // The game as the lobby starts it: each present network id plays the slot of its number.
    void start_lan_game(uint32_t own, int copies) {
        ScenarioHeader header{};
        ASSERT_EQ(load_map_for_game(map_path_.c_str(), &header, false), 1);
        game_settings    = {};
        multiplayer_game = true;
        for (int i = 0; i < copies; ++i) {
            player_slots[i].type       = kSlotHumanOccupied;
            player_slots[i].network_id = i;
            // Each seat under the name its player joined with, as the lobby's seating gives it.
            char name[sizeof player_slots[i].name] = {};
            EXPECT_TRUE(netapi_player_name(static_cast<uint32_t>(i), name, sizeof name));
            std::memcpy(player_slots[i].name, name, sizeof name);
        }
        map_network_players(own);
        local_network_id = own;
        clear_net_players();
        for (int i = 0; i < copies; ++i) {
            set_net_player(i, 0, 0, 5);
        }
        clear_pending_leaves();
        reset_drop_vote();
        program_state = 3;
        reset_turn_state();
        set_turn_buffer_limit(max_message_size);
        last_turn_time = static_cast<uint32_t>(plat::tick_count_ms());
        set_record_run_options(read_record_run_options("", "5"));
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1);
        enable_game_random(false);
        fill_game_settings_zero_fields();
        set_game_clock(&fight_game::still_clock);
        game_running       = true;
        periodic_countdown = 1;
        send_turns();
        set_game_started();
    }

    // Plays until `frames` frames ran or the game ended, as the game loop runs its passes (the network
    // messages, then a step); a digest after every frame.
    std::vector<uint64_t> play(int frames, const std::function<void(uint32_t)>& each_frame) {
        std::vector<uint64_t> digests;
        const uint64_t        until = plat::tick_count_ms() + kPlayMs;
        // The loop's schedule starts once; then one frame per pass, as the run loop steps them.
        run_headless_frames(0);
        const int32_t keep = frames_per_pass;
        frames_per_pass    = 1;
        while (frame_counter < static_cast<uint32_t>(frames) && game_running &&
               plat::tick_count_ms() < until) {
            const uint32_t before = frame_counter;
            apply_lag_correction(game_clock_ms());
            network_messages_pass();
            step_game_frames(false);
            if (frame_counter != before) {
                digests.push_back(test_support::synced_frame_digest());
                each_frame(frame_counter);
            } else {
                plat::sleep_ms(1);
            }
        }
        frames_per_pass = keep;
        return digests;
    }

    void play_copy(int k, const Plan& plan) {
        if (plan.filtered) {
            // As the window's set-up starts it with the stored switch on.
            start_badnames_loader(true);
            ASSERT_TRUE(test_support::wait_for_badnames()) << "copy " << k << " loaded no word list";
            if (k == plan.unfiltered) {
                // As the settings row switches it off: the list stays, the lines show as sent.
                start_badnames_loader(false);
            }
        }
        const uint32_t own = open_lobby(k, plan.copies);
        ASSERT_FALSE(HasFailure());
        start_lan_game(own, plan.copies);
        set_wait_dialog_pump(&count_wait_pass);
        Report report;
        report.own        = own;
        bool left         = false;
        report.digests    = play(kFrames + kAfterFrames, [&](uint32_t frame) {
            if (k == plan.staller && frame == static_cast<uint32_t>(plan.stall_at)) {
                plat::sleep_ms(plan.stall_ms);
            }
            if (k == plan.spoiler && frame == static_cast<uint32_t>(plan.spoil_at)) {
                // One unit of this copy alone gets a point of energy: the copies no longer agree.
                for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                    if (u->owner == local_player_slot) {
                        ++u->energy;
                        break;
                    }
                }
            }
            if (k == plan.chatter && frame == static_cast<uint32_t>(plan.chat_at)) {
                set_chat_recipient_mask(0xFF & ~(1u << own));
                send_game_chat(kChatLine);
            }
            if (plan.filtered && k == plan.chatter && frame == static_cast<uint32_t>(plan.chat_at) + 1) {
                send_game_chat(kListedLine);
            }
            if (report.listed_line[0] == '\0') {
                const std::string shown = message_line_with(kListedTail);
                std::snprintf(report.listed_line, sizeof report.listed_line, "%s", shown.c_str());
            }
            if (k == plan.whisperer && frame == static_cast<uint32_t>(plan.whisper_at)) {
                // Typed into the chat box as a player would.
                const std::string line = std::string("/w ") + kNames[plan.whisper_to] + " " + kWhisperWords;
                send_game_chat(line.c_str());
            }
            if (report.whisper_line[0] == '\0') {
                const std::string shown = message_line_with(kWhisperWords);
                std::snprintf(report.whisper_line, sizeof report.whisper_line, "%s", shown.c_str());
            }
            if (k == plan.scorer && frame == static_cast<uint32_t>(plan.score_at)) {
                ++player_score_rows[0][local_player_slot];
            }
            if (k == plan.leaver && frame == static_cast<uint32_t>(plan.leave_at) && !left) {
                left = true;
                leave_network_game(3);
                stop_game_loop(4);
            }
        });
        report.waits      = static_cast<uint32_t>(wait_passes);
        report.chat_heard = recorded_chat_line();
        for (int s = 0; s < 8; ++s) {
            report.outcomes[s] = static_cast<uint8_t>(get_game_outcome(s));
        }
        if (const PortRelayGame* relay = lan_hosted_relay()) {
            report.agreed   = relay->agreed_count;
            report.differed = relay->differed_count;
        }
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        end_game(0);
        set_record_run_options(read_record_run_options("", ""));
        // The report: its head, then the digests.
        std::vector<uint8_t> bytes(kReportHead + report.digests.size() * 8);
        std::memcpy(bytes.data(), static_cast<const ReportHead*>(&report), kReportHead);
        std::memcpy(bytes.data() + kReportHead, report.digests.data(), report.digests.size() * 8);
        const std::string path = std::string(std::getenv(kOutVar)) + "/copy" + std::to_string(k) + ".bin";
        ASSERT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
    }

    // Runs the plan's copies inside a network namespace; in the namespace copy, the copies' reports.
    std::vector<Report> run_plan(const Plan& plan) {
        std::vector<Report> reports;
        test_support::run_in_network_namespace([&] {
            if (lan_copy_number() < 0) {
                out_.emplace();
                ::setenv(kOutVar, out_->path().c_str(), 1);
                if (plan.filtered) {
                    // The copies find the storage at their first look; their game data stays the archives'.
                    std::string error;
                    ASSERT_TRUE(test_support::use_chat_word_storage(*out_ / "edition", &error)) << error;
                    ::setenv("VANTRELL_DATA_SOURCE", "mpq", 1);
                }
            }
            const std::vector<int> codes =
                test_support::run_copies(plan.copies, kCopiesMs, [&](int k) { play_copy(k, plan); });
            if (lan_copy_number() >= 0) {
                if (HasFailure()) {
                    std::exit(1);
                }
                return;
            }
            for (int k = 0; k < plan.copies; ++k) {
                EXPECT_EQ(codes[k], 0) << "copy " << k << " failed (see above)";
                std::vector<uint8_t> bytes;
                Report               r;
                if (plat::read_file(*out_ / ("copy" + std::to_string(k) + ".bin"), bytes) &&
                    bytes.size() >= kReportHead) {
                    std::memcpy(static_cast<ReportHead*>(&r), bytes.data(), kReportHead);
                    r.digests.resize((bytes.size() - kReportHead) / 8);
                    std::memcpy(r.digests.data(), bytes.data() + kReportHead, r.digests.size() * 8);
                } else {
                    ADD_FAILURE() << "copy " << k << " wrote no report";
                }
                reports.push_back(std::move(r));
            }
        });
        return reports;
    }

    // Whether this process is the one the outer test runs in (not a namespace copy nor a game copy).
    static bool outer() { return std::getenv(test_support::kNamespaceMark) == nullptr; }
    static bool namespace_copy() { return !outer() && lan_copy_number() < 0; }

    std::optional<test_support::TempFolder> out_;
};

std::vector<uint64_t> first(const std::vector<uint64_t>& d, size_t n) {
    return std::vector<uint64_t>(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(std::min(n, d.size())));
}

// The wait shows after 2,500 ms without a turn; a loaded machine can leave the creator a second or more
// behind the staller when the stall begins, so the stall is long enough to be waited for even then.
TEST_F(LanGame, TwoCopiesPlayInLockStepAndAWaitForALateTurnEnds) {
    Plan plan;
    plan.copies                 = 2;
    plan.staller                = 1;
    plan.stall_at               = 80;
    plan.stall_ms               = 6000;
    plan.chatter                = 1;
    plan.chat_at                = 40;
    plan.filtered               = true;
    const std::vector<Report> r = run_plan(plan);
    if (!namespace_copy()) {
        return;
    }
    ASSERT_EQ(r.size(), 2u);
    ASSERT_GE(r[0].digests.size(), static_cast<size_t>(kFrames));
    ASSERT_GE(r[1].digests.size(), static_cast<size_t>(kFrames));
    test_support::expect_same_digests(first(r[0].digests, kFrames), first(r[1].digests, kFrames),
                                      "the creator and the joiner");
    EXPECT_NE(r[0].digests[10], r[0].digests[kFrames - 1]) << "the game moved";
    EXPECT_GT(r[0].waits, 0u) << "the creator waited for the late turns";
    // The stalling joiner has no late turn of its own to wait for; on a loaded machine it may still wait a
    // pass or two for the creator to catch up after the stall, never as long as the creator waited.
    EXPECT_LT(r[1].waits, r[0].waits);
    EXPECT_EQ(r[0].own, 0u);
    EXPECT_EQ(r[1].own, 1u);
    // Both copies sent the state hashes of frames 120 and 240, and the relay found them alike.
    EXPECT_EQ(r[0].agreed, 2u);
    EXPECT_EQ(r[0].differed, 0u);
    EXPECT_EQ(r[0].chat_heard, 1u) << "the joiner's chat line reached the creator and was recorded";
    EXPECT_EQ(r[1].chat_heard, 0u) << "a copy's own line comes back to nobody";
    // The listed word of the joiner's second line shows masked in the creator's message lines.
    EXPECT_NE(std::string(r[0].listed_line).find("the ***** holds the ridge"), std::string::npos)
        << r[0].listed_line;
    EXPECT_EQ(std::string(r[1].listed_line), "") << "nor does that line come back to its sender";
}

// Three copies, one leaving; before it leaves, the creator whispers to the first joiner's player by name:
// only that copy shows the whisper under the creator's name, the creator its own line of what it
// whispered, the other joiner nothing. The leaver first chats to both, one of them with its chat filter
// switched off.
TEST_F(LanGame, ThreeCopiesGoOnWhenOneLeaves) {
    Plan plan;
    plan.copies                 = 3;
    plan.leaver                 = 2;
    plan.leave_at               = 100;
    plan.whisperer              = 0;
    plan.whisper_at             = 30;
    plan.whisper_to             = 1;
    plan.chatter                = 2;
    plan.chat_at                = 20;
    plan.filtered               = true;
    plan.unfiltered             = 1;
    const std::vector<Report> r = run_plan(plan);
    if (!namespace_copy()) {
        return;
    }
    ASSERT_EQ(r.size(), 3u);
    // The leaver's slot is the one whose own number it was given.
    const uint32_t gone = r[2].own;
    ASSERT_LT(gone, 3u);
    for (int k : {0, 1}) {
        ASSERT_GE(r[k].digests.size(), static_cast<size_t>(kFrames)) << k;
        EXPECT_EQ(r[k].outcomes[gone], kOutcomeDefeat) << "copy " << k << " saw slot " << gone << " quit";
    }
    test_support::expect_same_digests(first(r[0].digests, kFrames), first(r[1].digests, kFrames),
                                      "the two copies that stayed");
    EXPECT_EQ(std::string(r[1].whisper_line), std::string("Mirelle whispers: ") + kWhisperWords)
        << "the named player's copy shows the whisper";
    EXPECT_EQ(std::string(r[0].whisper_line), std::string("You whisper to Tobin: ") + kWhisperWords)
        << "the whisperer sees what it whispered";
    EXPECT_EQ(std::string(r[2].whisper_line), "") << "a whisper reaches nobody else";
    // The leaver's line with a listed word: masked where the filter is on, as sent where it is off.
    EXPECT_NE(std::string(r[0].listed_line).find("the ***** holds the ridge"), std::string::npos)
        << r[0].listed_line;
    EXPECT_NE(std::string(r[1].listed_line).find("the blorf holds the ridge"), std::string::npos)
        << r[1].listed_line;
    // Up to its departure the leaver played the same game.
    ASSERT_GE(r[2].digests.size(), static_cast<size_t>(plan.leave_at));
    test_support::expect_same_digests(first(r[2].digests, plan.leave_at), first(r[0].digests, plan.leave_at),
                                      "the leaver before it left");
}

TEST_F(LanGame, ACopyWhoseStateDiffersIsDropped) {
    Plan plan;
    plan.copies                 = 2;
    plan.spoiler                = 1;
    plan.spoil_at               = 60;
    const std::vector<Report> r = run_plan(plan);
    if (!namespace_copy()) {
        return;
    }
    ASSERT_EQ(r.size(), 2u);
    // Up to the change the copies agree; then the creator's state checks find the joiner out of step and
    // drop it, and goes on alone.
    ASSERT_GE(r[0].digests.size(), static_cast<size_t>(kFrames));
    test_support::expect_same_digests(first(r[0].digests, plan.spoil_at - 1),
                                      first(r[1].digests, plan.spoil_at - 1), "the copies before the change");
    EXPECT_EQ(r[0].outcomes[1], kOutcomeLeft) << "the creator dropped the joiner";
    EXPECT_EQ(r[0].outcomes[0], kOutcomeNone);
    // The joiner was dropped before frame 120: the relay never compared two records.
    EXPECT_EQ(r[0].differed, 0u);
}

// A copy whose state differs only where the turns' state checks do not look plays on, but the relay the
// creator hosts finds the copies' state hashes different at every compared frame.
TEST_F(LanGame, TheRelayFindsACopyOutOfStepThatTheTurnsChecksMiss) {
    Plan plan;
    plan.copies                 = 2;
    plan.scorer                 = 1;
    plan.score_at               = 100;
    const std::vector<Report> r = run_plan(plan);
    if (!namespace_copy()) {
        return;
    }
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].outcomes[1], kOutcomeNone) << "nobody was dropped";
    EXPECT_EQ(r[0].agreed, 0u);
    EXPECT_EQ(r[0].differed, 2u);
}

// The lobby among copies: the creator opens its lobby, each joiner found by discovery is given the game's
// information, asks for a seat and is seated by the creator's slot table; once all are in, the creator's
// start request runs the countdown on every copy and each pump answers that the game starts. Every copy
// ends with the same slot table and the same game seed, which the creator's start message carried.
class LanLobby : public LanGame {
protected:
    static constexpr uint64_t kStartMs = 40000;

    void TearDown() override {
        stop_game_countdown();
        clear_countdown_flags();
        reset_lobby();
        set_game_creator(false);
        LanGame::TearDown();
    }

    void lobby_copy(int k, int copies) {
        EXPECT_EQ(start_network_provider(kProviderLocalNetwork), 1);
        ScenarioHeader header{};
        ASSERT_EQ(load_map_for_game(map_path_.c_str(), &header, false), 1);
        game_settings                              = {};
        current_game_template()->game_type         = 2;
        current_game_template()->victory_condition = 1;
        multiplayer_game                           = true;
        program_state                              = 4;
        glue_screen                                = 3;
        for (int s = 0; s < 8; ++s) {
            player_slots[s]            = {};
            player_slots[s].slot_id    = s;
            player_slots[s].network_id = -1;
            player_slots[s].type       = s < copies ? kSlotHuman : kSlotClosed;
        }
        set_game_creator(k == 0);
        const uint32_t own = create_or_join(k, copies);
        ASSERT_NE(own, kNoNetSlot);
        local_network_id = own;
        clear_net_players();
        clear_pending_leaves();
        reset_turn_state_for_lobby();
        set_turn_buffer_limit(max_message_size);
        ASSERT_TRUE(::open_lobby(k == 0, 0));
        bool           asked  = false;
        int            answer = 0;
        const uint64_t until  = plat::tick_count_ms() + kStartMs;
        while ((answer = poll_game_start()) != kLobbyGameStarts && plat::tick_count_ms() < until) {
            if (k == 0 && !asked) {
                int seated = 0;
                for (int s = 0; s < 8; ++s) {
                    seated += player_slots[s].type == kSlotHumanOccupied;
                }
                if (seated == copies) {
                    queue_lobby_start();
                    asked = true;
                }
            }
            plat::sleep_ms(5);
        }
        EXPECT_EQ(answer, kLobbyGameStarts) << "copy " << k << " stayed in lobby state " << get_lobby_state();
        EXPECT_EQ(program_state, 1) << "copy " << k;
        // The report: the seed, then each slot's type, network id and name.
        std::string report = std::to_string(get_game_seed()) + "\n";
        for (int s = 0; s < 8; ++s) {
            report += std::to_string(player_slots[s].type) + " " +
                      std::to_string(player_slots[s].network_id) + " " + player_slots[s].name + "\n";
        }
        leave_network_game(3);
        const std::string path = std::string(std::getenv(kOutVar)) + "/lobby" + std::to_string(k) + ".txt";
        ASSERT_TRUE(plat::write_file_atomic(path, report.data(), report.size()));
    }
};

TEST_F(LanLobby, ThreeCopiesAreSeatedByTheCreatorAndStartTogether) {
    constexpr int copies = 3;
    test_support::run_in_network_namespace([&] {
        if (lan_copy_number() < 0) {
            out_.emplace();
            ::setenv(kOutVar, out_->path().c_str(), 1);
        }
        const std::vector<int> codes =
            test_support::run_copies(copies, kCopiesMs, [&](int k) { lobby_copy(k, copies); });
        if (lan_copy_number() >= 0) {
            if (HasFailure()) {
                std::exit(1);
            }
            return;
        }
        std::vector<std::string> reports;
        for (int k = 0; k < copies; ++k) {
            EXPECT_EQ(codes[k], 0) << "copy " << k << " failed (see above)";
            std::vector<uint8_t> bytes;
            plat::read_file(*out_ / ("lobby" + std::to_string(k) + ".txt"), bytes);
            reports.emplace_back(bytes.begin(), bytes.end());
        }
        ASSERT_FALSE(reports[0].empty());
        EXPECT_EQ(reports[1], reports[0]) << "the first joiner";
        EXPECT_EQ(reports[2], reports[0]) << "the second joiner";
        // Every copy sits on a slot of its own under its name.
        for (const char* name : kNames) {
            EXPECT_NE(reports[0].find(std::string(" ") + name + "\n"), std::string::npos) << name;
        }
    });
}

}  // namespace
