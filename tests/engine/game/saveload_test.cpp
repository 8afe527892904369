// Saved games of a whole fight game: saved in mid-game, loaded through start_game and played on, they give
// the digests of the game that was never saved; damaged saves are refused with a reason, and a failed save
// leaves the old file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/base/classic_files.h"
#include "engine/base/compress.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/game/saveload_block.h"
#include "engine/map/mapstr.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/glue.h"
#include "engine/motion/COrder.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_chat.h"
#include "engine/net/net_player.h"
#include "engine/net/net_record.h"
#include "engine/net/net_slots.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/base/port_workers.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_formats.h"
#include "port/looks/port_map_colours.h"
#include "port/replay/port_state_hash.h"
#include "port/svc/svc_modes.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/memory_file.h"
#include "tests/support/peak_heap.h"
#include "tests/support/rules_kept.h"
#include "tools/fixture/fixture_aiscript.h"
#include "tools/fixture/fixture_menus.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

using fight_game::still_clock;
using Bytes = std::vector<uint8_t>;

constexpr const char* kPlayer = "Wren";
constexpr const char* kName   = "Fen Siege";

uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void put_le32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Where a save's parts lie: the record block, the format tag and each section (header and body).
struct SaveMap {
    size_t format_word = 0;
    size_t record      = 0;
    size_t tag         = 0;
    struct Section {
        size_t   header;
        size_t   body;
        uint32_t length;
    };
    std::vector<std::pair<std::string, Section>> sections;
    const Section&                               at(const std::string& name) const {
                                      for (const auto& [n, s] : sections) {
                                          if (n == name) {
                                              return s;
            }
        }
                                      ADD_FAILURE() << "no section " << name;
                                      return sections.front().second;
    }
};

size_t block_end(const Bytes& b, size_t at) {
    const uint32_t pieces = le32(b, at + 4);
    at += 8;
    for (uint32_t i = 0; i < pieces; ++i) {
        at += 4 + le32(b, at);
    }
    return at;
}

SaveMap map_save(const Bytes& b) {
    SaveMap m;
    size_t  at = 0;
    while (at < b.size() && b[at] != 0x1A) {
        ++at;
    }
    m.format_word = at + 1;
    m.record      = at + 5;
    m.tag         = block_end(b, m.record);
    at            = m.tag + 12;
    while (at + 20 <= b.size()) {
        const uint32_t length = le32(b, at + 16);
        m.sections.push_back({std::string(reinterpret_cast<const char*>(&b[at]), 4), {at, at + 20, length}});
        at += 20 + length;
    }
    return m;
}

// The first part of two saves that differs (the record, a section by its name), or "" when none does; the
// text headers, which name their files, are not compared.
std::string first_different_part(const Bytes& a, const Bytes& b) {
    const SaveMap ma = map_save(a);
    const SaveMap mb = map_save(b);
    if (!std::equal(a.begin() + static_cast<long>(ma.format_word), a.begin() + static_cast<long>(ma.tag),
                    b.begin() + static_cast<long>(mb.format_word), b.begin() + static_cast<long>(mb.tag))) {
        return "the record";
    }
    if (ma.sections.size() != mb.sections.size()) {
        return "the list of sections";
    }
    for (size_t i = 0; i < ma.sections.size(); ++i) {
        const SaveMap::Section& x = ma.sections[i].second;
        const SaveMap::Section& y = mb.sections[i].second;
        if (ma.sections[i].first != mb.sections[i].first ||
            !std::equal(
                a.begin() + static_cast<long>(x.body), a.begin() + static_cast<long>(x.body + x.length),
                b.begin() + static_cast<long>(y.body), b.begin() + static_cast<long>(y.body + y.length))) {
            return ma.sections[i].first;
        }
    }
    return "";
}

// A compressed block's bytes, and the range a block in memory holds.
Bytes compressed(const Bytes& data) {
    test_support::File f(std::tmpfile());
    EXPECT_NE(write_compressed_block(data.data(), data.size(), f.get()), 0u);
    return test_support::file_bytes(f.get());
}

Bytes uncompressed(const Bytes& block, size_t size) {
    test_support::File f = test_support::file_with(block);
    Bytes              out(size);
    EXPECT_EQ(read_compressed_block(out.data(), size, f.get()), 1);
    return out;
}

// The save with one section's body replaced (its header's length follows).
Bytes with_section_body(const Bytes& save, const std::string& name, const Bytes& body) {
    const SaveMap::Section s = map_save(save).at(name);
    Bytes                  out(save.begin(), save.begin() + static_cast<long>(s.body));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), save.begin() + static_cast<long>(s.body + s.length), save.end());
    put_le32(out, s.header + 16, static_cast<uint32_t>(body.size()));
    return out;
}

// The game clock's ticks: still unless a test moves them, so a save made again at once keeps the same
// real seconds however slowly the machine runs.
uint64_t clock_ms = 0;
uint64_t test_clock() {
    return clock_ms;
}

// A longer fight for late saves: twelve soldiers of each side at opposite corners of the map, so that the
// computer's army marches a long way before the armies meet.
std::vector<uint8_t> long_fight_map() {
    fixture::ScenarioPlan plan;
    plan.owners     = {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    uint32_t serial = 1;
    for (int i = 0; i < 12; ++i) {
        const auto dx = static_cast<uint16_t>(30 * (i / 4));
        const auto dy = static_cast<uint16_t>(30 * (i % 4));
        plan.units.push_back({serial++, static_cast<uint16_t>(1650 + dx), static_cast<uint16_t>(1650 + dy),
                              static_cast<uint16_t>(fight_game::kSoldier), 0, 0, 0});
        plan.units.push_back({serial++, static_cast<uint16_t>(250 + dx), static_cast<uint16_t>(250 + dy),
                              static_cast<uint16_t>(fight_game::kSoldier), 0, 0, 1});
    }
    return fixture::write_scenario(plan);
}

// The computer's script on that map: the town, all twelve as the attack force, launched and launched again.
std::string long_fight_script() {
    const std::string soldier = std::to_string(fight_game::kSoldier);
    return ".script Fgt1 fight\n"
           "fight: found_town\n"
           "  add_attack_units 12 " +
           soldier +
           "\n"
           "  stage_attack\n"
           "  launch_army 1\n"
           "wait: hold_while_attacking\n"
           "  pause 60\n"
           "  jump wait\n";
}

class SavedGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        // Written before the game data's archive opens, as the fight's own maps are.
        long_fight_path_ = tmp_ / "fen_long_fight.kxm";
        std::string error;
        ASSERT_TRUE(fixture::write_map_archive(long_fight_path_, long_fight_map(), {}, &error)) << error;
        FightGame::SetUp();
        set_game_clock_ticks(&test_clock);
        saved_program_state_ = program_state;
        ASSERT_NO_FATAL_FAILURE(use_save_base(&base_));
    }
    void TearDown() override {
        // A test that stopped half-way still takes its game down, so no later test inherits it.
        if (game_running) {
            finish_game();
        }
        close_saved_game();
        clear_restoring_flag();
        kovel_set_base_path("");
        set_game_clock_ticks(nullptr);
        program_state = saved_program_state_;
        FightGame::TearDown();
    }

    // A new single-player fight: the local player in slot 0 against the soldiers of slot 1, which no
    // player seat holds.
    bool begin_new_game(const std::string& map = {}) {
        if (!start_player_fight(kPlayer, map)) {
            return false;
        }
        run_started_game();
        return true;
    }

    std::vector<uint64_t> frames(int n) {
        std::vector<uint64_t> out;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(run_headless_frames(1), 1);
            out.push_back(test_support::frame_digest());
        }
        return out;
    }

    void finish_game() {
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
    }

    // The engine's restart into start_game for the open save.
    int start_restored_game() {
        if (game_running) {
            finish_game();
        }
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        if (ready == 1) {
            run_started_game();
            clear_restoring_flag();
        }
        return ready;
    }

    std::string save_path(const std::string& name) const {
        return base_ + "/save/" + kPlayer + "/" + name + ".snx";
    }

    Bytes read(const std::string& path) const {
        Bytes bytes;
        EXPECT_TRUE(plat::read_file(path, bytes)) << path;
        return bytes;
    }

    // A save of the fight after `played` frames, as bytes.
    Bytes good_save(int played) {
        EXPECT_TRUE(begin_new_game());
        frames(played);
        EXPECT_EQ(save_game(3, kName, 0), 1) << saved_game_error();
        return read(save_path(kName));
    }

    // Frames of the game on the map with reserves: before the frames that reach them, player 0 sends its
    // reserves (the soldiers far below the fight) towards the fight and later at the first enemy unit.
    static constexpr uint32_t kMoveFrame   = 12;
    static constexpr uint32_t kAttackFrame = 50;

    std::vector<uint64_t> frames_with_orders(int n) {
        std::vector<uint64_t> out;
        for (int i = 0; i < n; ++i) {
            if (frame_counter == kMoveFrame || frame_counter == kAttackFrame) {
                std::vector<CUnit*> reserves;
                CUnit*              enemy = nullptr;
                for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                    if (u->owner == 0 && u->position_y > 1000) {
                        reserves.push_back(u);
                    } else if (u->owner == 1 && enemy == nullptr) {
                        enemy = u;
                    }
                }
                EXPECT_TRUE(send_selection_change(static_cast<int>(reserves.size()), reserves.data()));
                if (frame_counter == kMoveFrame) {
                    send_cmd_right_click(650, 600, nullptr, kNoUnitType, false);
                } else if (enemy != nullptr) {
                    send_cmd_targeted_order(enemy->position_x, enemy->position_y, enemy, kNoUnitType, 10,
                                            false);
                }
            }
            EXPECT_EQ(run_headless_frames(1), 1);
            out.push_back(test_support::frame_digest());
        }
        return out;
    }

    // No reserve soldier still waits at its place far below the fight.
    bool reserves_on_their_way() {
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->owner == 0 && u->position_y == 1500) {
                return false;
            }
        }
        return true;
    }

    std::string base_;
    std::string long_fight_path_;
    int16_t     saved_program_state_ = 0;
};

// Saved at several points of two games, loaded and played on, a game gives the unsaved game's digest at
// every frame, and saved again at once it writes the same bytes; a save in the layout before the records
// as reset were left out (as older versions wrote it) loads alike.
TEST_F(SavedGame, ALoadedGameGoesOnFrameForFrameAsTheGameThatWasSaved) {
    constexpr int kFramesAfter = 120;
    struct Case {
        const char*      what;
        bool             reserves;
        std::vector<int> save_after;
        uint32_t         layout = kSaveLayoutVersion;
    };
    const Case cases[] = {{"the fight", false, {4, 40, 95}},
                          {"the fight with the reserves' orders", true, {3, 30, 80}},
                          {"the fight with the reserves' orders, in the older layout", true, {30}, 3}};
    struct WrittenLayout {
        uint32_t before = written_save_layout_version();
        ~WrittenLayout() { set_written_save_layout_version(before); }
    } const keep_layout;
    for (const Case& c : cases) {
        set_written_save_layout_version(c.layout);
        for (int played : c.save_after) {
            const std::string what = std::string(c.what) + ", saved after " + std::to_string(played);
            ASSERT_TRUE(begin_new_game(c.reserves ? reserves_path_ : map_path_)) << what;
            frames_with_orders(played);
            ASSERT_EQ(save_game(3, kName, 0), 1) << what << ": " << saved_game_error();
            const Bytes saved = read(save_path(kName));
            EXPECT_EQ(le32(saved, map_save(saved).tag + 8), c.layout) << what;
            const uint64_t              at_save  = test_support::frame_digest();
            const std::vector<uint64_t> unsaved  = frames_with_orders(kFramesAfter);
            const uint32_t              last_one = frame_counter;
            if (c.reserves) {
                EXPECT_TRUE(reserves_on_their_way()) << what << ": the orders did not reach the reserves";
            }
            finish_game();

            ASSERT_EQ(open_saved_game(0, kName), 1) << what << ": " << saved_game_error();
            ASSERT_EQ(start_restored_game(), 1) << what << ": " << saved_game_error();
            EXPECT_EQ(test_support::frame_digest(), at_save) << what;
            ASSERT_EQ(save_game(3, "Fen Siege again", 0), 1) << what << ": " << saved_game_error();
            const Bytes again = read(save_path("Fen Siege again"));
            EXPECT_EQ(first_different_part(saved, again), "") << what << ": saved again at once";
            test_support::expect_same_digests(unsaved, frames_with_orders(kFramesAfter), what.c_str());
            EXPECT_EQ(frame_counter, last_one) << what;
            finish_game();
        }
    }
}

TEST_F(SavedGame, TheFileHoldsItsHeaderRecordAndSectionsInTheirOrder) {
    // The classic game's save: the program's own sections come only with its own rules.
    const test_support::ClassicGames classic;
    const Bytes                      save = good_save(5);
    const SaveMap                    m    = map_save(save);
    const std::string                text(save.begin(), save.begin() + static_cast<long>(m.format_word));
    EXPECT_EQ(text.rfind(std::string(52, '*') + "\r\n** Dunmarrow Version ", 0), 0u) << text;
    EXPECT_NE(text.find("** Single Player Save Format ver 105.3 \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Players:  Wren\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  KXM Path:  "), std::string::npos) << text;
    EXPECT_NE(text.find("fen_skirmish.kxm\r\n\r\n\x1A"), std::string::npos) << text;
    EXPECT_EQ(le32(save, m.format_word), kSaveFormatWord);
    EXPECT_EQ(
        std::string(save.begin() + static_cast<long>(m.tag), save.begin() + static_cast<long>(m.tag) + 8),
        "VANTRELL");
    std::vector<std::string> names;
    for (const auto& [name, s] : m.sections) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PLYR", "GAME", "IMGS", "SPRT", "THNG", "FLNG", "UNIT", "BULT",
                                               "ORDR", "CREP", "DECY", "MAPS", "TRIG", "STRS", "SELS", "PATH",
                                               "AI  ", "DATS", "VIEW"}));
    const SaveMap::Section& last = m.at("VIEW");
    EXPECT_EQ(last.body + last.length, save.size()) << "the last section's length is patched in";

    uint8_t record[kSavedRecordSize];
    EXPECT_EQ(read_saved_game_record(save_path(kName).c_str(), record), 0);
    EXPECT_EQ(record[0] | (record[1] << 8), 105);
    EXPECT_EQ(record[2], 3);
    EXPECT_EQ(record[12 + 28], 3) << "the save identifier at the settings' byte 28";
    EXPECT_STREQ(reinterpret_cast<const char*>(record + kSavedRecordSize - 28), kName);
}

// Damage that the open refuses: the running game is not stopped and is exactly as it was.
// A saved game file started from the menus moves the engine to the game's start, and from a running game
// ends its loop with the start next; a file that does not open as a save puts back what the start found:
// the top-level state, the expansion flag, no replay chosen, fresh set-up extras.
TEST_F(SavedGame, StartingASavedGameFileMovesTheStateOnOrPutsBackWhatItFound) {
    const Bytes       save = good_save(10);
    const std::string path = tmp_ / "started.snx";
    ASSERT_TRUE(plat::write_file_atomic(path, save.data(), save.size()));
    const int16_t state = program_state;
    program_state       = 3;
    ASSERT_TRUE(start_saved_game_file(path.c_str())) << saved_game_error();
    EXPECT_EQ(program_state, 3);
    EXPECT_FALSE(game_running) << "the running game ends its loop";
    EXPECT_EQ(next_game_state, 1);
    EXPECT_TRUE(is_restoring_saved_game());
    close_saved_game();
    clear_restoring_flag();
    finish_game();

    program_state = 4;
    ASSERT_TRUE(start_saved_game_file(path.c_str())) << saved_game_error();
    EXPECT_EQ(program_state, 1) << "from the menus to the game's start";
    EXPECT_TRUE(is_restoring_saved_game());
    close_saved_game();
    clear_restoring_flag();

    const std::string pipe = tmp_ / "pipe.snx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string cut = tmp_ / "cut.snx";
    ASSERT_TRUE(plat::write_file_atomic(cut, save.data(), save.size() / 2));
    std::filesystem::create_directories(tmp_ / "folder.snx");
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"a file that is not there", tmp_ / "missing.snx", "cannot be opened"},
        {"a pipe, never opened", pipe, "not a regular file"},
        {"a folder", tmp_ / "folder.snx", "not a regular file"},
        {"a save cut short", cut, ""},
        {"no path", "", "no saved game"},
    };
    const uint8_t expansion = expansion_mode;
    for (const Case& c : cases) {
        for (const uint8_t found : {uint8_t(0), uint8_t(1)}) {
            program_state                    = 4;
            expansion_mode                   = found;
            replay_playing                   = true;
            game_setup_extras().rules        = 1;
            game_setup_extras().default_race = 2;
            EXPECT_FALSE(start_saved_game_file(c.path.c_str())) << c.what;
            EXPECT_STRNE(saved_game_error(), "") << c.what;
            EXPECT_NE(std::string(saved_game_error()).find(c.reason), std::string::npos)
                << c.what << ": " << saved_game_error();
            EXPECT_EQ(program_state, 4) << c.what;
            EXPECT_EQ(expansion_mode, found) << c.what;
            EXPECT_FALSE(replay_playing) << c.what;
            EXPECT_EQ(game_setup_extras().rules, -1) << c.what << ": the set-up extras are fresh";
            EXPECT_EQ(game_setup_extras().default_race, 0) << c.what;
            EXPECT_FALSE(is_restoring_saved_game()) << c.what;
        }
    }
    expansion_mode = expansion;
    program_state  = state;
    EXPECT_EQ(read(cut).size(), save.size() / 2) << "a refused file is left as it was";
}

TEST_F(SavedGame, ASaveCutOrWithDamagedFramingIsRefusedAtItsOpenAndTheRunningGameGoesOn) {
    const Bytes   save = good_save(10);
    const SaveMap m    = map_save(save);
    struct Case {
        std::string what;
        Bytes       bytes;
    };
    std::vector<Case> cases;
    for (const auto& [name, s] : m.sections) {
        cases.push_back({"cut inside " + name,
                         Bytes(save.begin(), save.begin() + static_cast<long>(s.body + s.length / 2))});
        cases.push_back(
            {"cut before " + name, Bytes(save.begin(), save.begin() + static_cast<long>(s.header))});
    }
    cases.push_back({"an empty file", {}});
    cases.push_back({"no end of the text header",
                     Bytes(save.begin(), save.begin() + static_cast<long>(m.format_word - 1))});
    Bytes b = save;
    b[m.format_word + 2] ^= 0x40;
    cases.push_back({"another format word", b});
    b = save;
    b[m.record + 1] ^= 0x01;
    cases.push_back({"a damaged record block", b});
    b = save;
    put_le32(b, m.tag + 8, kSaveLayoutVersion + 1);
    cases.push_back({"a layout version above this program's", b});
    b = save;
    std::memcpy(&b[m.at("SPRT").header], "THNG", 4);
    cases.push_back({"a section out of order", b});
    b = save;
    put_le32(b, m.at("VIEW").header + 16, m.at("VIEW").length + 64);
    cases.push_back({"the last section's length past the file", b});
    b = save;
    put_le32(b, m.at("UNIT").header + 16, m.at("UNIT").length - 4);
    cases.push_back({"a section shorter than its contents", b});
    b = save;
    b.insert(b.end(), {1, 2, 3});
    cases.push_back({"bytes after the last section", b});
    b = save;
    put_le32(b, m.at("GAME").body + m.at("GAME").length - 4, 9);
    cases.push_back({"the saving player's slot past the players", b});
    b = save;
    put_le32(b, m.at("GAME").body + m.at("GAME").length - 4, 1);
    cases.push_back({"the saving player's slot not a human's", b});
    {
        Bytes shorter = compressed(Bytes(100, 0));
        shorter.insert(shorter.end(), {0, 0, 0, 0});
        cases.push_back({"a game-state block of another size", with_section_body(save, "GAME", shorter)});
    }
    // A block of this size from another revision of the saved form: its number is its last field.
    Bytes other_revision;
    {
        Bytes block = capture_game_state_block();
        put_le32(block, block.size() - 4, le32(block, block.size() - 4) - 1);
        Bytes                   body = compressed(block);
        const SaveMap::Section& game = m.at("GAME");
        body.insert(body.end(), save.begin() + static_cast<long>(game.body + game.length - 4),
                    save.begin() + static_cast<long>(game.body + game.length));
        other_revision = with_section_body(save, "GAME", body);
        cases.push_back({"a game-state block of another revision", other_revision});
    }

    const uint64_t    before = test_support::frame_digest();
    const std::string path   = tmp_ / "damaged.snx";
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::write_file_atomic(path, c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(open_saved_game_path(path.c_str()), 0) << c.what;
        EXPECT_STRNE(saved_game_error(), "") << c.what;
        EXPECT_FALSE(is_restoring_saved_game()) << c.what;
        EXPECT_TRUE(game_running) << c.what << ": the running game was not stopped";
    }
    ASSERT_TRUE(plat::write_file_atomic(path, other_revision.data(), other_revision.size()));
    EXPECT_EQ(open_saved_game_path(path.c_str()), 0);
    EXPECT_NE(std::string(saved_game_error()).find("revision"), std::string::npos) << saved_game_error();
    EXPECT_EQ(test_support::frame_digest(), before)
        << "the refused saves changed nothing of the running game";
    frames(5);
    finish_game();
}

// Damage inside well-framed sections: the open takes the file, the restore refuses it with its reason and
// start_game fails; the next new game is a fresh one, nothing of the bad save left in it.
TEST_F(SavedGame, DamageInsideItsSectionsFailsTheRestoreWithAReasonAndLeavesNothingBehind) {
    const std::vector<uint64_t> fresh_start = [this] {
        EXPECT_TRUE(begin_new_game());
        const std::vector<uint64_t> d = frames(3);
        finish_game();
        return d;
    }();
    const Bytes   save = good_save(10);
    const SaveMap m    = map_save(save);
    finish_game();
    struct Case {
        std::string what;
        Bytes       bytes;
        std::string reason;  // a part of the refusal's text
    };
    std::vector<Case> cases;
    Bytes             b = save;
    b[m.at("UNIT").body + m.at("UNIT").length / 2] ^= 0x5A;
    cases.push_back({"a damaged unit block", b, "unit"});
    b = save;
    b[m.at("MAPS").body + 12] ^= 0xFF;
    cases.push_back({"a damaged map block", b, "map"});
    b = save;
    put_le32(b, m.at("IMGS").body, 0xFFFF);
    cases.push_back({"an image count past the table", b, "image"});
    b = save;
    put_le32(b, m.at("CREP").body, le32(save, m.at("CREP").body) + 2);
    cases.push_back({"a creep grid of another size", b, "creep"});
    b = save;
    put_le32(b, m.at("STRS").body, 0x7FFFFFF0);
    cases.push_back({"strings longer than the file could hold", b, "strings"});
    b = save;
    put_le32(b, m.at("PATH").body, 0x7FFFFFF0);
    cases.push_back({"pathing data past its largest form", b, "pathing"});
    {
        const SaveMap::Section& sels = m.at("SELS");
        Bytes                   ids  = uncompressed(Bytes(save.begin() + static_cast<long>(sels.body),
                                                          save.begin() + static_cast<long>(sels.body + sels.length)),
                                                    96 * 4);
        put_le32(ids, 0, 1500);
        cases.push_back({"a selection of a unit index past the table",
                         with_section_body(save, "SELS", compressed(ids)), "selection"});
    }
    {
        Bytes ai = {1, 2, 3, 4};
        cases.push_back({"a computer-player chunk", with_section_body(save, "AI  ", ai), "computer"});
    }

    const std::string path = tmp_ / "damaged.snx";
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::write_file_atomic(path, c.bytes.data(), c.bytes.size())) << c.what;
        ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << c.what << ": " << saved_game_error();
        EXPECT_EQ(start_restored_game(), 0) << c.what;
        EXPECT_NE(std::string(saved_game_error()).find(c.reason), std::string::npos)
            << c.what << ": " << saved_game_error();
        EXPECT_FALSE(is_restoring_saved_game()) << c.what;
        end_game(0);
    }
    ASSERT_TRUE(begin_new_game());
    test_support::expect_same_digests(fresh_start, frames(3), "a new game after the refused restores");
    finish_game();
}

// The drop decision and the chat mask given back as a test found them.
struct NetworkStateKept {
    uint8_t  dropped[kNetPlayers];
    uint8_t  vote = *net_drop_vote_byte();
    uint16_t mask = heard_chat_mask();
    NetworkStateKept() { std::memcpy(dropped, net_dropped_bytes(), sizeof dropped); }
    ~NetworkStateKept() {
        std::memcpy(net_dropped_bytes(), dropped, sizeof dropped);
        *net_drop_vote_byte() = vote;
        set_heard_chat_mask(mask);
    }
};

// Where a field of the game-state block lies in it.
size_t block_offset_of(const void* data) {
    size_t at = 0;
    for (const SavedStateField& f : game_state_fields()) {
        if (f.data == data) {
            return at;
        }
        at += f.size;
    }
    ADD_FAILURE() << "no such field";
    return 0;
}

// A network game's drop decision and chat mask, and the real seconds the game lasted, come back with its
// save; a block whose drop decision holds values it cannot have is refused at the open.
// The computer players' levels travel in the save: with the rules word's levels bit the loaded game plays
// every slot at its saved level (script byte and all), without it every slot at 0, as a new game would.
TEST_F(SavedGame, ASaveKeepsTheComputerPlayersLevelsForTheLoadedGame) {
    struct Restore {
        bool     own   = program_rules_apply();
        uint32_t rules = rules_flags();
        bool     mod   = mod_content_applies();
        ~Restore() {
            set_current_rules(own, rules, mod);
            reset_ai_levels();
        }
    } restore;
    struct Level {
        int      slot;
        uint16_t word;
    };
    const Level levels[] = {{1, 3}, {5, 10 | (2 << 8)}, {64, 1}};
    for (bool rule : {true, false}) {
        const std::string what = rule ? "with the levels bit" : "without it";
        ASSERT_TRUE(begin_new_game()) << what;
        // The game plays as though its levels were chosen, or as though none were.
        set_current_rules(program_rules_apply(),
                          rule ? rules_flags() | kRulesLevelsBit : rules_flags() & ~kRulesLevelsBit,
                          mod_content_applies());
        for (const Level& l : levels) {
            ai_level_words[l.slot] = l.word;
        }
        frames(3);
        ASSERT_EQ(save_game(3, kName, 0), 1) << what << ": " << saved_game_error();
        const Bytes saved = read(save_path(kName));
        finish_game();
        std::memset(ai_level_words, 0, sizeof ai_level_words);

        ASSERT_EQ(open_saved_game(0, kName), 1) << what << ": " << saved_game_error();
        ASSERT_EQ(start_restored_game(), 1) << what << ": " << saved_game_error();
        for (const Level& l : levels) {
            EXPECT_EQ(get_player_ai_level(l.slot), rule ? l.word : 0) << what << ", slot " << l.slot;
        }
        EXPECT_EQ(get_player_ai_level(2), 0) << what;
        if (rule) {
            ASSERT_EQ(save_game(3, "Fen Siege again", 0), 1) << saved_game_error();
            EXPECT_EQ(first_different_part(saved, read(save_path("Fen Siege again"))), "");
        }
        finish_game();
    }
}

TEST_F(SavedGame, ASaveKeepsTheDropDecisionTheChatMaskAndTheGameClocksSeconds) {
    NetworkStateKept kept;
    clock_ms = 5000000;
    ASSERT_TRUE(begin_new_game());
    EXPECT_EQ(drop_vote(), 0) << "a new game starts without a drop decision";
    frames(5);
    clock_ms += 75400;
    net_dropped_bytes()[3] = 1;
    *net_drop_vote_byte()  = 2;
    set_heard_chat_mask(0xFFFF & ~(1u << 4));
    ASSERT_EQ(save_game(3, kName, 0), 1) << saved_game_error();
    const Bytes save = read(save_path(kName));
    finish_game();

    reset_drop_vote();
    set_heard_chat_mask(0xFFFF);
    clock_ms += 600000;  // the time between the save and its load does not count
    ASSERT_EQ(open_saved_game(0, kName), 1) << saved_game_error();
    ASSERT_EQ(start_restored_game(), 1) << saved_game_error();
    EXPECT_TRUE(player_was_dropped(3));
    EXPECT_FALSE(player_was_dropped(2));
    EXPECT_TRUE(lost_drop_vote());
    EXPECT_EQ(heard_chat_mask(), 0xFFFF & ~(1u << 4));
    EXPECT_EQ(get_game_elapsed_seconds(), 75u);
    clock_ms += 10000;
    EXPECT_EQ(get_game_elapsed_seconds(), 85u);
    finish_game();

    const SaveMap::Section game = map_save(save).at("GAME");
    const Bytes            body(save.begin() + static_cast<long>(game.body),
                                save.begin() + static_cast<long>(game.body + game.length));
    const Bytes            block = uncompressed(Bytes(body.begin(), body.end() - 4), game_state_block_size());
    struct Case {
        const char* what;
        const void* field;
        size_t      index;
        uint8_t     value;
        const char* reason;
    } cases[]              = {{"a drop vote of 3", net_drop_vote_byte(), 0, 3, "drop vote"},
                              {"a dropped byte of 2", net_dropped_bytes(), 5, 2, "yes/no"}};
    const std::string path = tmp_ / "damaged.snx";
    for (const Case& c : cases) {
        Bytes damaged                               = block;
        damaged[block_offset_of(c.field) + c.index] = c.value;
        Bytes damaged_body                          = compressed(damaged);
        damaged_body.insert(damaged_body.end(), body.end() - 4, body.end());
        const Bytes file = with_section_body(save, "GAME", damaged_body);
        ASSERT_TRUE(plat::write_file_atomic(path, file.data(), file.size())) << c.what;
        EXPECT_EQ(open_saved_game_path(path.c_str()), 0) << c.what;
        EXPECT_NE(std::string(saved_game_error()).find(c.reason), std::string::npos)
            << c.what << ": " << saved_game_error();
    }
}

TEST_F(SavedGame, AFailedSaveKeepsTheOldFileAndRefusedNamesWriteNothing) {
    const Bytes old = good_save(5);

    // A map without strings cannot be saved (its string block would be empty): the old save stays whole.
    free_map_strings();
    EXPECT_EQ(save_game(3, kName, 0), 0);
    EXPECT_NE(std::string(saved_game_error()).find("strings"), std::string::npos) << saved_game_error();
    EXPECT_EQ(read(save_path(kName)), old);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(base_ + "/save/" + kPlayer)) {
        left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{std::string(kName) + ".snx"}) << "no temporary file is left";

    const char* refused[] = {"..",
                             ".",
                             "../escape",
                             "a/b",
                             "a\\b",
                             "C:fen",
                             "CON",
                             " lead",
                             ".hidden",
                             "",
                             "a name of twenty-eight chars"};
    for (const char* name : refused) {
        EXPECT_FALSE(save_name_is_acceptable(name)) << name;
        EXPECT_EQ(save_game(1, name, 0), 0) << name;
        EXPECT_EQ(open_saved_game(0, name), 0) << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(base_),
                            std::filesystem::recursive_directory_iterator()),
              3)
        << "only save\\, save\\Wren\\ and the one save exist";
    finish_game();
}

TEST_F(SavedGame, ASinglePlayerGameWithTwoHumansIsNotSaved) {
    ASSERT_TRUE(begin_new_game());
    player_slots[1].type = kSlotHumanOccupied;
    EXPECT_EQ(save_game(1, kName, 0), 0);
    EXPECT_NE(std::string(saved_game_error()).find("exactly one human"), std::string::npos)
        << saved_game_error();
    EXPECT_FALSE(plat::file_exists(save_path(kName)));
    player_slots[1].type = kSlotUnused;
    finish_game();
}

TEST_F(SavedGame, FoldersAndExtensionsFollowTheKindOfGame) {
    char folder[260];
    ASSERT_EQ(save_folder_path(kPlayer, folder, sizeof folder, false), 1);
    EXPECT_EQ(std::string(folder), base_ + "\\save\\Wren\\");
    ASSERT_EQ(save_folder_path(kPlayer, folder, sizeof folder, true), 1);
    EXPECT_EQ(std::string(folder), base_ + "\\maps\\replays\\");
    EXPECT_EQ(save_folder_path("a player name of 25 chars", folder, sizeof folder, false), 0);
    EXPECT_EQ(save_folder_path("..", folder, sizeof folder, false), 0);
    struct Kind {
        uint8_t     expansion;
        bool        multiplayer;
        const char* extension;
    };
    const Kind kinds[] = {{1, false, ".snx"}, {1, true, ".mlx"}, {0, false, ".sng"}, {0, true, ".mlt"}};
    const bool was     = multiplayer_game;
    for (const Kind& k : kinds) {
        expansion_mode   = k.expansion;
        multiplayer_game = k.multiplayer;
        EXPECT_STREQ(save_file_extension(), k.extension);
    }
    multiplayer_game = was;
    multiplayer_game = false;
    ASSERT_EQ(kovel_set_base_path(""), 1);
    EXPECT_EQ(save_folder_path(kPlayer, folder, sizeof folder, false), 0) << "no base folder: no saves";
}

// The list of saves in the order of their files' times, oldest first; equal times: the later-listed first.
std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    list_saved_games([](const SavedGameEntry& e,
                        void* out) { static_cast<std::vector<std::string>*>(out)->push_back(e.name); },
                     &names);
    return names;
}

// Sets a file's time to that many seconds before one moment shared by the test's files.
void set_file_age(const std::string& path, int seconds_ago) {
    static const std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(path, now - std::chrono::seconds(seconds_ago));
}

TEST_F(SavedGame, TheListShowsTheSavesOfTheKindOldestFirstAndDeletesThem) {
    ASSERT_TRUE(begin_new_game());
    const std::string folder = base_ + "/save/" + kPlayer + "/";
    for (const char* name : {"Alder", "Birch", "Cedar", "Damson"}) {
        ASSERT_EQ(save_game(static_cast<uint32_t>(name[0]), name, 0), 1) << saved_game_error();
    }
    set_file_age(folder + "Alder.snx", 10);
    set_file_age(folder + "Birch.snx", 30);
    set_file_age(folder + "Cedar.snx", 20);
    set_file_age(folder + "Damson.snx", 20);
    // What the list leaves out: a hidden copy, a folder, another kind, a long name, a file that is no save.
    const Bytes save = read(folder + "Alder.snx");
    ASSERT_TRUE(plat::write_file_atomic(folder + ".Hidden.snx", save.data(), save.size()));
    ASSERT_TRUE(plat::write_file_atomic(folder + "Other Kind.sng", save.data(), save.size()));
    ASSERT_TRUE(
        plat::write_file_atomic(folder + "A name of thirty-two characters.snx", save.data(), save.size()));
    ASSERT_TRUE(plat::write_file_atomic(folder + "Notes.snx", "not a save"));
    std::filesystem::create_directories(folder + "Folder.snx");

    EXPECT_EQ(listed_names(), (std::vector<std::string>{"Birch", "Damson", "Cedar", "Alder"}));
    uint32_t birch = 0;
    list_saved_games(
        [](const SavedGameEntry& e, void* out) {
            if (std::string(e.name) == "Birch") {
                *static_cast<uint32_t*>(out) = e.identifier;
            }
        },
        &birch);
    EXPECT_EQ(birch, static_cast<uint32_t>('B')) << "the identifier the save was made with";

    EXPECT_EQ(delete_saved_game("Birch"), 1);
    EXPECT_EQ(delete_saved_game("Birch"), 0) << "already gone";
    EXPECT_EQ(delete_saved_game("../Wren/Alder"), 0);
    // A file removed by its path is exactly the one listed: a copied "ALDER.SNX" beside "Alder.snx" goes
    // alone; paths outside the folder, below it or of another extension remove nothing.
    ASSERT_TRUE(plat::write_file_atomic(folder + "ALDER.SNX", save.data(), save.size()));
    std::filesystem::create_directories(base_ + "/elsewhere");
    ASSERT_TRUE(plat::write_file_atomic(base_ + "/elsewhere/Alder.snx", save.data(), save.size()));
    ASSERT_TRUE(plat::write_file_atomic(folder + "Folder.snx/Inside.snx", save.data(), save.size()));
    struct Refused {
        std::string path;
        const char* what;
    };
    const Refused refused[] = {
        {base_ + "/elsewhere/Alder.snx", "another folder"},
        {folder + "Folder.snx/Inside.snx", "a folder below"},
        {folder + "../" + kPlayer + "/Alder.snx", "a way round back into the folder"},
        {folder + "Notes.txt", "another extension"},
        {folder + "Folder.snx", "a folder"},
        {folder + "alder.snx", "a name in another case"},
        {"", "no path"},
    };
    ASSERT_TRUE(plat::write_file_atomic(folder + "Notes.txt", "notes"));
    for (const Refused& r : refused) {
        EXPECT_EQ(delete_saved_game_file(r.path.c_str()), 0) << r.what;
    }
    EXPECT_TRUE(plat::file_exists(base_ + "/elsewhere/Alder.snx"));
    EXPECT_TRUE(plat::file_exists(folder + "Folder.snx/Inside.snx"));
    EXPECT_TRUE(plat::file_exists(folder + "Notes.txt"));
    EXPECT_EQ(delete_saved_game_file((folder + "ALDER.SNX").c_str()), 1);
    EXPECT_FALSE(plat::file_exists(folder + "ALDER.SNX"));
    EXPECT_TRUE(plat::file_exists(folder + "Alder.snx")) << "the save whose name differs in case stays";
    EXPECT_EQ(delete_saved_game_file((folder + ".Hidden.snx").c_str()), 1) << "hidden files are listed too";
    ASSERT_TRUE(plat::write_file_atomic(folder + ".Hidden.snx", save.data(), save.size()));
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"Damson", "Cedar", "Alder"}));
    // A profile that goes takes every visible file of the kind: the three saves, the long name and the file
    // that is no save.
    EXPECT_EQ(delete_player_saves(kPlayer), 5);
    EXPECT_FALSE(plat::file_exists(folder + "Notes.snx"));
    EXPECT_EQ(delete_player_saves(".."), 0);
    EXPECT_TRUE(listed_names().empty());
    EXPECT_TRUE(plat::file_exists(folder + ".Hidden.snx")) << "hidden files are not the player's saves";
    EXPECT_TRUE(plat::file_exists(folder + "Other Kind.sng"));
    finish_game();
}

TEST_F(SavedGame, ANetworkGamesSaveIsFoundByItsIdentifierInTheFolderTree) {
    ASSERT_TRUE(begin_new_game());
    ASSERT_EQ(save_game(0x5EED, "Marsh", 0), 1) << saved_game_error();
    ASSERT_EQ(save_game(0x0BEE, "Heath", 0), 1) << saved_game_error();
    const std::string deep = base_ + "/maps/save/autumn/late/";
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(save_path("Marsh"), deep + "Marsh.mlx");
    std::filesystem::copy_file(save_path("Heath"), base_ + "/maps/save/Heath.mlx");
    std::filesystem::copy_file(save_path("Heath"), base_ + "/maps/save/Heath Other Kind.mlt");
    char path[260];
    EXPECT_EQ(find_saved_game_by_id(0x5EED, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), deep + "Marsh.mlx");
    EXPECT_EQ(find_saved_game_by_id(0x0BEE, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), base_ + "/maps/save/Heath.mlx");
    EXPECT_EQ(find_saved_game_by_id(0x1234, path, sizeof path), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(find_saved_game_by_id(0x5EED, path, 8), 0) << "a path that does not fit is no answer";
    EXPECT_FALSE(multiplayer_game) << "the search leaves the kind of game as it was";
    finish_game();
}

TEST_F(SavedGame, AMultiplayerSaveIsListedByTheMenusWithTheGameItRecorded) {
    ASSERT_TRUE(begin_new_game());
    std::snprintf(game_settings.game_name, sizeof game_settings.game_name, "%s", "Fen Raid");
    const GameSettings at_save = game_settings;
    const bool         was     = multiplayer_game;
    multiplayer_game           = true;  // a network game's save: maps\save\, ".mlx"
    ASSERT_EQ(save_game(0x5EED, "Marsh", 0), 1) << saved_game_error();
    multiplayer_game = was;
    finish_game();
    ASSERT_TRUE(std::filesystem::exists(base_ + "/maps/save/Marsh.mlx"));

    // The menus' texts, which format the entry's information.
    std::vector<std::string> texts;
    for (int n = 1; n <= fixture::kGlueTextCount; ++n) {
        texts.push_back(fixture::glue_text(n));
    }
    texts[29] = "%d players";
    texts[31] = "%d x %d";
    texts[47] = "Saved game %s";
    std::string error;
    ASSERT_TRUE(
        fixture::write_mpq(tmp_ / "Glue.mpq", {{"rez\\gluAll.tbl", fixture::write_tbl(texts)}}, &error))
        << error;
    KovelArchive* glue = nullptr;
    ASSERT_EQ(kovel_archive_open((tmp_ / "Glue.mpq").c_str(), 3000, 0, &glue), 1);
    const uint8_t was_glue = glue_multiplayer;
    glue_multiplayer       = 1;  // saves are listed in the multiplayer flow
    map_list_build(
        kMapListSorted, "maps\\save", false,
        [](MapListEntry*, const char*, uint8_t, void*) -> uint8_t { return 0; }, nullptr, nullptr);
    MapListEntry* marsh = nullptr;
    for (int i = 0; i < map_list_count(); ++i) {
        if (std::string(map_list_at(i)->display_name) == "Marsh.mlx") {
            marsh = map_list_at(i);
        }
    }
    ASSERT_NE(marsh, nullptr) << "the save is listed";
    map_list_select(marsh);
    map_info_load_deferred();  // no list box times the information here: it is read at once
    EXPECT_EQ(marsh->state, kMapInfoLoaded);
    EXPECT_STREQ(marsh->title, fixture::glue_text(47).c_str());
    EXPECT_EQ(marsh->players, 1) << "the humans seated when it was saved: Wren alone";
    EXPECT_EQ(marsh->width, at_save.map_width);
    EXPECT_EQ(marsh->height, at_save.map_height);
    EXPECT_EQ(marsh->tileset, at_save.tileset);
    EXPECT_EQ(marsh->recorded_type, at_save.game_type);
    EXPECT_EQ(marsh->recorded_sub_type, at_save.sub_type);
    EXPECT_STREQ(marsh->players_text, "1 players");
    EXPECT_EQ(std::string(marsh->size_text),
              std::to_string(at_save.map_width) + " x " + std::to_string(at_save.map_height));
    EXPECT_EQ(std::string(marsh->description).rfind("Saved game Fen Raid\r\n\r\n", 0), 0u)
        << marsh->description;
    map_list_clear();
    glue_multiplayer = was_glue;
    free_glue_texts(0);
    kovel_archive_close(glue);
}

// The in-game menu's requests: each answer, then the commands at work in the game's next frames.
TEST_F(SavedGame, SaveAndLoadRequestsAnswerAndSendTheirCommands) {
    ASSERT_TRUE(begin_new_game());
    EXPECT_TRUE(can_request_save());
    EXPECT_EQ(request_save("Fen Siege   ", 0), 0) << "sent, the closing blanks cut";
    frames(3);
    ASSERT_TRUE(plat::file_exists(save_path(kName))) << "the save command saved the game";
    EXPECT_TRUE(can_request_save()) << "a single-player game may save at any time";
    multiplayer_game = true;
    EXPECT_FALSE(can_request_save()) << "a network game waits two minutes after a request";
    multiplayer_game = false;

    struct Case {
        const char* name;
        int         overwrite;
        int         answer;
    };
    const Case cases[] = {{"Fen Siege", 0, 1},
                          {"fen siege", 0, 1},
                          {"Fen Siege", 1, 0},
                          {"../Fen Siege", 1, 3},
                          {"", 0, 3},
                          {"   ", 0, 3},
                          {"A name much longer than the room of a save name", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(request_save(c.name, c.overwrite), c.answer) << c.name;
    }
    frames(3);
    EXPECT_TRUE(plat::file_exists(save_path("A name much longer than the")))
        << "the name was cut to 27 characters";

    // A save the user made read-only is not replaced; a new save past the list's room is refused.
    std::filesystem::permissions(save_path(kName), std::filesystem::perms::owner_read);
    EXPECT_EQ(request_save(kName, 1), 4);
    std::filesystem::permissions(save_path(kName), std::filesystem::perms::owner_all);
    const Bytes save = read(save_path(kName));
    for (int i = 0; i < kSaveListRoom - 2; ++i) {
        const std::string copy = save_path("Copy " + std::to_string(i));
        ASSERT_TRUE(plat::write_file_atomic(copy, save.data(), save.size()));
    }
    EXPECT_EQ(list_saved_games(nullptr, nullptr), kSaveListRoom);
    EXPECT_EQ(request_save("One Too Many", 0), 2);
    EXPECT_EQ(request_save(kName, 1), 0) << "replacing a listed save adds none";

    EXPECT_FALSE(load_saved_game_by_name("No Such Save"));
    EXPECT_TRUE(load_saved_game_by_name("fen siege"));
    frames(3);
    EXPECT_TRUE(is_restoring_saved_game()) << "the load command opened the save";
    finish_game();
}

TEST_F(SavedGame, TheMapPathIsKeptRelativeToItsFoldersAndFoundAgainOnLoad) {
    char game_folder[260];
    ASSERT_NE(get_game_folder(game_folder, sizeof game_folder, 0), 0u);
    struct Case {
        std::string path;
        std::string kept;
    };
    const Case cases[] = {{base_ + "/maps/fens/fen_skirmish.kxm", "maps/fens/fen_skirmish.kxm"},
                          {std::string(game_folder) + "/fen_skirmish.kxm", "fen_skirmish.kxm"},
                          {"/elsewhere/fen_skirmish.kxm", "/elsewhere/fen_skirmish.kxm"},
                          {"C:\\maps\\fen_skirmish.kxm", "C:\\maps\\fen_skirmish.kxm"},
                          {"fens\\fen_skirmish.kxm", "fen_skirmish.kxm"}};
    for (const Case& c : cases) {
        EXPECT_EQ(relative_map_path(c.path), c.kept) << c.path;
    }

    // A game on a map inside the base folder: its block names the map relative to it, and the loaded game
    // has the whole path again.
    const std::string inside = base_ + "/maps/fens/fen_skirmish.kxm";
    std::filesystem::create_directories(base_ + "/maps/fens");
    std::filesystem::copy_file(map_path_, inside);
    ASSERT_TRUE(begin_new_game(inside));
    ASSERT_STREQ(current_map_path, inside.c_str());
    ASSERT_EQ(save_game(3, kName, 0), 1) << saved_game_error();
    finish_game();
    const Bytes             save   = read(save_path(kName));
    const SaveMap           layout = map_save(save);
    const SaveMap::Section& game   = layout.at("GAME");
    const Bytes             block  = uncompressed(Bytes(save.begin() + static_cast<long>(game.body),
                                                        save.begin() + static_cast<long>(game.body + game.length)),
                                                  game_state_block_size());
    const std::string       text(block.begin(), block.end());
    EXPECT_NE(text.find(std::string("maps/fens/fen_skirmish.kxm") + '\0'), std::string::npos);
    EXPECT_EQ(text.find(base_), std::string::npos) << "the base folder is not in the block";
    current_map_path[0] = '\0';
    ASSERT_EQ(open_saved_game(0, kName), 1) << saved_game_error();
    ASSERT_EQ(start_restored_game(), 1) << saved_game_error();
    EXPECT_STREQ(current_map_path, inside.c_str());
    finish_game();

    char found[260];
    EXPECT_TRUE(resolve_map_path("maps/fens/fen_skirmish.kxm", found, sizeof found));
    EXPECT_EQ(std::string(found), inside);
    EXPECT_TRUE(resolve_map_path(inside.c_str(), found, sizeof found));
    EXPECT_FALSE(resolve_map_path((base_ + "/maps/fens").c_str(), found, sizeof found)) << "a folder";
    EXPECT_FALSE(resolve_map_path("maps/fens/missing.kxm", found, sizeof found));
    EXPECT_FALSE(resolve_map_path("maps/fens/fen_skirmish.kxm", found, 8)) << "no room";
}

// A map whose colour section gives player 0 standard colour 5: a new game on it takes the colour; a save of
// that game after player 0's colours changed comes back with the saved colours, the map's section skipped.
TEST_F(SavedGame, ARestoredGameKeepsItsSavedColoursNotTheMapsColourSection) {
    uint8_t ramps[kClassicPlayerSlots][8];
    uint8_t minimap[kClassicPlayerSlots];
    std::memcpy(ramps, player_color_ramps, sizeof ramps);
    std::memcpy(minimap, player_minimap_colors, sizeof minimap);
    struct Restore {
        uint8_t (&ramps)[kClassicPlayerSlots][8];
        uint8_t (&minimap)[kClassicPlayerSlots];
        ~Restore() {
            save_default_player_colours();  // no section waits for a later game
            std::memcpy(player_color_ramps, ramps, sizeof ramps);
            std::memcpy(player_minimap_colors, minimap, sizeof minimap);
        }
    } restore{ramps, minimap};
    std::vector<uint8_t> body(kMapColourSectionBytes, 0);
    body[24]                           = 3;  // player 0: a standard colour,
    body[2]                            = 5;  // the sixth
    std::vector<uint8_t>       map     = long_fight_map();
    const std::vector<uint8_t> section = fixture::scenario_section("CRGB", body);
    map.insert(map.end(), section.begin(), section.end());
    const std::string path = tmp_ / "fen_coloured.kxm";
    std::string       error;
    ASSERT_TRUE(fixture::write_map_archive(path, map, {}, &error)) << error;

    // The game's own colours (its tables are read as it starts): player 0 takes colour 5's ramp.
    ASSERT_TRUE(begin_new_game(path));
    uint8_t five[8], seven[8], two[8];
    std::memcpy(five, player_color_ramps[5], 8);
    std::memcpy(seven, player_color_ramps[7], 8);
    std::memcpy(two, player_color_ramps[2], 8);
    ASSERT_NE(std::memcmp(five, seven, 8), 0);
    EXPECT_EQ(std::memcmp(player_color_ramps[0], five, 8), 0) << "the map's colour on a new game";
    EXPECT_EQ(player_minimap_colors[0], player_minimap_colors[5]);
    // Player 0's colours change during the game (as a trigger may change them), then the game is saved.
    std::memcpy(player_color_ramps[0], seven, 8);
    player_minimap_colors[0] = player_minimap_colors[7];
    const uint8_t saved_dot  = player_minimap_colors[7];
    frames(3);
    ASSERT_EQ(save_game(3, kName, 0), 1) << saved_game_error();
    finish_game();
    std::memcpy(player_color_ramps[0], two, 8);
    player_minimap_colors[0] = player_minimap_colors[2];

    ASSERT_EQ(open_saved_game(0, kName), 1) << saved_game_error();
    ASSERT_EQ(start_restored_game(), 1) << saved_game_error();
    EXPECT_EQ(std::memcmp(player_color_ramps[0], seven, 8), 0) << "the saved colours, not the map's";
    EXPECT_EQ(player_minimap_colors[0], saved_dot);
    finish_game();
    // A new game on the map takes its colour again.
    ASSERT_TRUE(begin_new_game(path));
    EXPECT_EQ(std::memcmp(player_color_ramps[0], five, 8), 0);
    finish_game();
}

TEST_F(SavedGame, ASaveWithItsRecordedCommandsKeepsThemBehindTheLastSection) {
    // A classic game's save, whose last classic section the commands follow.
    const test_support::ClassicGames classic;
    ASSERT_TRUE(begin_new_game());
    frames(5);
    ASSERT_EQ(save_game(3, "Marsh Run", 1), 1) << saved_game_error();
    const std::string path  = base_ + "/maps/replays/Marsh Run.rep";
    const Bytes       saved = read(path);
    const SaveMap     m     = map_save(saved);
    ASSERT_FALSE(m.sections.empty());
    EXPECT_EQ(m.sections.back().first, "RCMD");
    EXPECT_EQ(m.sections[m.sections.size() - 2].first, "VIEW");
    finish_game();
    ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << saved_game_error();
    EXPECT_EQ(start_restored_game(), 1) << saved_game_error();
    finish_game();
    Bytes longer = saved;
    longer.insert(longer.end(), {0, 0});
    ASSERT_TRUE(plat::write_file_atomic(path, longer.data(), longer.size()));
    EXPECT_EQ(open_saved_game_path(path.c_str()), 0) << "the commands' section must end the file";
}

// The stored form of a command stream: its length as a block of 4 bytes, then the stream as a block.
Bytes stored_stream(const Bytes& stream) {
    Bytes length(4);
    put_le32(length, 0, static_cast<uint32_t>(stream.size()));
    Bytes out = compressed(length);
    if (!stream.empty()) {
        const Bytes body = compressed(stream);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// One block of the stream: the frame, the payload's length, the payload.
Bytes stream_block(uint32_t frame, const Bytes& payload, int claimed = -1) {
    Bytes out(4);
    put_le32(out, 0, frame);
    out.push_back(static_cast<uint8_t>(claimed >= 0 ? claimed : static_cast<int>(payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes recorded_stream() {
    const uint8_t* bytes = nullptr;
    int            open = -1, frame = 0;
    const int      used = get_recorded_stream(&bytes, &open, &frame);
    return used > 0 ? Bytes(bytes, bytes + used) : Bytes{};
}

// A game loaded from a save that kept its commands records on behind them, so that its replay holds the
// whole game; a save whose commands do not add up is refused with the reason, and the file stays as it was.
TEST_F(SavedGame, ALoadedGameKeepsTheSavedCommandsInFrontOfItsOwnAndDamagedOnesAreRefused) {
    ASSERT_TRUE(begin_new_game(reserves_path_));
    frames_with_orders(20);
    ASSERT_EQ(save_game(3, "Marsh Run", 1), 1) << saved_game_error();
    const Bytes before = recorded_stream();
    ASSERT_GT(before.size(), 10u) << "the orders of frame 12 were recorded";
    const std::string path  = base_ + "/maps/replays/Marsh Run.rep";
    const Bytes       saved = read(path);
    finish_game();

    ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << saved_game_error();
    ASSERT_EQ(start_restored_game(), 1) << saved_game_error();
    EXPECT_EQ(recorded_stream(), before) << "the loaded game's recording starts with the saved commands";
    const uint32_t at_load = frame_counter;
    frames_with_orders(40);  // the attack order of frame 50 is recorded behind them
    const Bytes after = recorded_stream();
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_GT(le32(after, before.size()), at_load) << "the next block is a later frame's";
    finish_game();

    // Damaged streams inside an otherwise sound save.
    const Bytes command = {0, 0x0F, 2};  // player 0 sets the game speed
    struct Case {
        std::string what;
        Bytes       body;
        std::string reason;
    };
    std::vector<Case> cases;
    auto              join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    cases.push_back({"a frame number that goes back",
                     stored_stream(join({stream_block(9, command), stream_block(4, command)})), "goes back"});
    cases.push_back({"a frame after the saved game's", stored_stream(stream_block(5000, command)), "after"});
    cases.push_back({"a block longer than the stream", stored_stream(stream_block(3, command, 40)), "past"});
    cases.push_back(
        {"a block header cut short", stored_stream(join({stream_block(3, command), Bytes{1, 0}})), "cut"});
    cases.push_back(
        {"a command that is no command", stored_stream(stream_block(3, Bytes{0, 0xFE, 0, 0})), "malformed"});
    cases.push_back({"a command cut inside its block", stored_stream(stream_block(3, Bytes{0})), "cut"});
    {
        Bytes body = stored_stream(stream_block(3, command));
        body[body.size() - 2] ^= 0x41;
        cases.push_back({"a stream block whose checksum fails", body, "cannot be read"});
    }
    const std::string damaged = tmp_ / "damaged.rep";
    for (const Case& c : cases) {
        const Bytes bytes = with_section_body(saved, "RCMD", c.body);
        ASSERT_TRUE(plat::write_file_atomic(damaged, bytes.data(), bytes.size())) << c.what;
        ASSERT_EQ(open_saved_game_path(damaged.c_str()), 1) << c.what << ": " << saved_game_error();
        EXPECT_EQ(start_restored_game(), 0) << c.what;
        const std::string why = saved_game_error();
        EXPECT_NE(why.find("recorded commands"), std::string::npos) << c.what << ": " << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        EXPECT_FALSE(is_restoring_saved_game()) << c.what;
        EXPECT_EQ(read(damaged), bytes) << c.what << ": the refused file is left as it was";
        end_game(0);
    }
    EXPECT_EQ(read(path), saved);
}

// The fight with and without a computer player (slot 1 running a script that founds a town of its units
// and sends them at the local player's), saved early and late: saving changes nothing of the state hash,
// the loaded game has every domain of the saved one, saved again at once it writes the same bytes section
// by section (the computer players' chunk compared on its own too), and it goes on with the unsaved
// game's frame digests and state hashes. Late in the fight the order pool's free records name units that
// died; the computer's game is followed for 300 frames after the load, past the fight's end, and on the
// long fight's map it is saved after 600 frames, its army out on the map.
// Sizes a save claims for what it carries: each refused with its reason when its kind may not be that
// large or the rest of the file could not hold it, or when its pieces are not there; never with room made
// for the claim first.
TEST_F(SavedGame, ClaimedSizesPastTheirKindOrTheFileAreRefusedWithTheirReasonBeforeRoomIsMade) {
    // A classic game's save, whose file is small beside the sizes its sections are made to claim.
    const test_support::ClassicGames classic;
    ASSERT_TRUE(begin_new_game());
    frames(5);
    ASSERT_EQ(save_game(3, "Marsh Run", 1), 1) << saved_game_error();
    const std::string path  = base_ + "/maps/replays/Marsh Run.rep";
    const Bytes       saved = read(path);
    const SaveMap     m     = map_save(saved);
    finish_game();
    auto with_word = [&](const char* section, uint32_t word) {
        Bytes b = saved;
        put_le32(b, m.at(section).body, word);
        return b;
    };
    // The recorded commands' stored form with another length in front of the stream's block.
    auto with_commands_length = [&](uint32_t length) {
        Bytes word(4);
        put_le32(word, 0, length);
        Bytes    body = compressed(word);
        Bytes    noise(16384);
        uint32_t state = 12345;
        for (uint8_t& byte : noise) {
            state = state * 1103515245u + 12345u;
            byte  = static_cast<uint8_t>(state >> 24);
        }
        const Bytes stream = compressed(noise);
        body.insert(body.end(), stream.begin(), stream.end());
        return with_section_body(saved, "RCMD", body);
    };
    ASSERT_LT(saved.size(), size_t{1} << 20) << "the file is small beside the claims";
    struct Case {
        const char* what;
        Bytes       bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"strings of 2 GiB", with_word("STRS", 0x7FFFFFFF),
         "strings are refused: it claims more bytes than its kind"},
        {"wide strings of 2 GiB", with_word("STRS", 0xFFFFFFFF),
         "strings are refused: it claims more bytes than its kind"},
        {"strings of 60 MiB", with_word("STRS", 60u << 20),
         "strings are refused: it claims more bytes than the rest"},
        {"strings of 64 KiB", with_word("STRS", 64u << 10), "strings are refused: its bytes cannot be read"},
        {"pathing data of 4 GiB", with_word("PATH", 0xFFFFFFFF),
         "pathing data is refused: it claims more bytes than its kind"},
        {"pathing data of 3 MB", with_word("PATH", 3000000), "pathing data is refused"},
        {"recorded commands of 4 GiB", with_commands_length(0xFFFFFFFF),
         "recorded commands are damaged: it claims more bytes than its kind"},
        {"recorded commands of 200 MiB", with_commands_length(200u << 20),
         "recorded commands are damaged: it claims more bytes than the rest"},
        {"recorded commands of 32 KiB", with_commands_length(32u << 10),
         "recorded commands are damaged: its bytes cannot be read"},
    };
    const std::string damaged = tmp_ / "claims.rep";
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::write_file_atomic(damaged, c.bytes.data(), c.bytes.size())) << c.what;
        ASSERT_EQ(open_saved_game_path(damaged.c_str()), 1) << c.what << ": " << saved_game_error();
        int64_t peak = 0;
        {
            test_support::PeakHeap heap;
            EXPECT_EQ(start_restored_game(), 0) << c.what;
            peak = heap.peak_bytes();
        }
        EXPECT_NE(std::string(saved_game_error()).find(c.reason), std::string::npos)
            << c.what << ": " << saved_game_error();
        test_support::expect_peak_below(peak, int64_t{64} << 20,
                                        c.what + std::string(": the restore's own tables and nothing more"));
        EXPECT_FALSE(is_restoring_saved_game()) << c.what;
        end_game(0);
    }
}

TEST_F(SavedGame, AGameWithOrWithoutAComputerPlayerLoadsIntoTheSavedStateAndGoesOnAlike) {
    // The hash runs on a pool of its own without worker threads: the program's workers, once started, would
    // stay alive into the forks of later death tests.
    struct SerialHash {
        PortWorkerPool pool{1};
        SerialHash() { use_state_hash_pool(&pool); }
        ~SerialHash() { use_state_hash_pool(nullptr); }
    } serial_hash;
    const fixture::AssembledAiScript fight_script =
        fixture::assemble_ai_script(fight_game::army_script(), false);
    const fixture::AssembledAiScript long_script = fixture::assemble_ai_script(long_fight_script(), false);
    ASSERT_EQ(fight_script.error, "");
    ASSERT_EQ(long_script.error, "");
    // The game's own script files hold no script: the computer runs the map's, in the saved game too.
    auto use_script = [](const fixture::AssembledAiScript& script) {
        return set_ai_script_file(kAiScriptFileClassic, script.bytes.data(),
                                  static_cast<uint32_t>(script.bytes.size()));
    };
    auto state = [] {
        PortStateHash record{};
        hash_game_state(&record);
        return record;
    };
    // The digest and the whole state's hash every tenth frame and at the last: a game that went another way
    // stays apart, and both each frame (the digest saves every table, the pathing's 34 MB among them) cost
    // this test minutes under the sanitizers.
    auto digests = [&state](int n) {
        std::vector<uint64_t> out;
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(run_headless_frames(1), 1);
            if (i % 10 == 0 || i == n) {
                const uint64_t hash = fold_state_hash(state());
                out.push_back(test_support::fnv_bytes(test_support::frame_digest(), &hash, sizeof hash));
            }
        }
        return out;
    };
    auto ai_chunk = [](const Bytes& save) {
        const SaveMap::Section s = map_save(save).at("AI  ");
        return Bytes(save.begin() + static_cast<long>(s.body),
                     save.begin() + static_cast<long>(s.body + s.length));
    };
    // Free order records that name a unit which has died since (its record dying or free): a load must give
    // that record the same unit id, generation included, for the order section to save again alike.
    auto free_orders_naming_the_dead = [] {
        std::vector<bool> free(static_cast<size_t>(order_pool.capacity), false);
        for (const COrder* o = order_pool.free_list.head; o != nullptr; o = o->next) {
            free[order_index(o) - 1] = true;
        }
        int count = 0;
        for (int32_t i = 0; i < order_pool.capacity; ++i) {
            const CUnit* target = order_pool.records[i].target_unit;
            count += free[static_cast<size_t>(i)] && target != nullptr &&
                     unit_from_id(unit_to_id(target)) == nullptr;
        }
        return count;
    };
    struct Case {
        bool                              computer;
        bool                              long_fight;
        std::vector<int>                  save_after;
        int                               frames_after;
        const fixture::AssembledAiScript* script;
        std::array<int32_t, 4>            town;  // the script's area: left, top, right, bottom
    };
    const Case cases[] = {{false, false, {20, 160}, 150, nullptr, {}},
                          {true, false, {20, 160}, 300, &fight_script, {690, 400, 740, 480}},
                          {true, true, {600}, 300, &long_script, {200, 200, 400, 400}}};
    for (const Case& c : cases) {
        const bool computer = c.computer;
        for (int played : c.save_after) {
            const std::string what = std::string(computer ? "with" : "without") + " a computer" +
                                     (c.long_fight ? " on the long fight's map" : "") + ", saved after " +
                                     std::to_string(played);
            ASSERT_TRUE(start_player_fight(kPlayer, c.long_fight ? long_fight_path_ : map_path_,
                                           computer ? kSlotComputerGame : kSlotUnused))
                << what;
            if (computer) {
                ASSERT_TRUE(use_script(*c.script)) << what;
                start_ai_script(ai_script_id("Fgt1"), 1, c.town.data());
            }
            run_started_game();
            ASSERT_EQ(run_headless_frames(played), played) << what;
            if (computer) {
                EXPECT_EQ(town_count(1), 1) << what << ": the computer's script founded its town";
            }
            if (computer && !c.long_fight && played >= 160) {
                EXPECT_GT(free_orders_naming_the_dead(), 0) << what;
            }
            const PortStateHash at_save = state();
            ASSERT_EQ(save_game(3, kName, 0), 1) << what << ": " << saved_game_error();
            EXPECT_EQ(state_hash_difference(state(), at_save), 0u) << what << ": saving changed the game";
            const Bytes                 saved   = read(save_path(kName));
            const uint64_t              digest  = test_support::frame_digest();
            const std::vector<uint64_t> unsaved = digests(c.frames_after);
            EXPECT_NE(test_support::frame_digest(), digest) << what << ": the game still moves";
            finish_game();

            ASSERT_EQ(open_saved_game(0, kName), 1) << what << ": " << saved_game_error();
            ASSERT_EQ(start_restored_game(), 1) << what << ": " << saved_game_error();
            if (computer) {
                ASSERT_TRUE(use_script(*c.script)) << what;
            }
            EXPECT_EQ(state_hash_difference(state(), at_save), 0u) << what << ": the domains that differ";
            EXPECT_EQ(test_support::frame_digest(), digest) << what;
            ASSERT_EQ(save_game(3, "Fen Siege again", 0), 1) << what << ": " << saved_game_error();
            const Bytes again = read(save_path("Fen Siege again"));
            EXPECT_EQ(first_different_part(saved, again), "") << what;
            EXPECT_EQ(ai_chunk(again), ai_chunk(saved)) << what;
            test_support::expect_same_digests(unsaved, digests(c.frames_after), what.c_str());
            finish_game();
        }
    }
}

}  // namespace
