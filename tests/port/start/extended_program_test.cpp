// The program as a child on the install's map of 64 starts: `--computers 64` seats 64 computers, its replay
// plays every frame's state again, and maps whose own player sections are malformed are refused by name;
// on an X display, hidden or shown, the program ends with no leak report.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "platform/files.h"
#include "port/replay/port_extended_blocks.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/virtual_display.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// Long enough for every town to begin; short enough for the sanitizer build.
constexpr int kFrames = 1200;

struct Finished {
    int         code = -1;
    std::string out;
    std::string err;
};

using test_support::read_text;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t                   at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class ExtendedProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_                 = new test_support::TempFolder();
        const std::string write = std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + shared_->path() +
                                  "install' > /dev/null";
        ASSERT_EQ(std::system(write.c_str()), 0) << write;
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }

    static std::string install() { return shared_->path() + "install/"; }
    static std::string map(const char* classic_name) {
        return plat::classic_to_native(install() + classic_name);
    }

    // The program with the install and this test's data folder, its output kept in files. A run outside the
    // test command ignores the same system libraries' leak reports as the test command does.
    Finished run(std::vector<std::string> more, std::vector<std::string> env = {}) {
        std::vector<std::string> args = {VANTRELL_PROGRAM, "--data",  tmp_.path() + "data/",
                                         "--install",      "classic", "--install-folder",
                                         install()};
        args.insert(args.end(), more.begin(), more.end());
        if (std::getenv("LSAN_OPTIONS") == nullptr) {
            env.insert(env.begin(), std::string("LSAN_OPTIONS=suppressions=") + VANTRELL_SOURCE_DIR +
                                        "/tests/support/lsan-system.supp");
        }
        const std::string out = tmp_.path() + "out.txt";
        const std::string err = tmp_.path() + "err.txt";
        const pid_t       pid = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::setenv("VANTRELL_WINDOW", "hidden", 1);
            for (std::string& pair : env) {
                ::putenv(pair.data());
            }
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
    }

    static test_support::TempFolder* shared_;
    test_support::TempFolder         tmp_;
};

test_support::TempFolder* ExtendedProgram::shared_ = nullptr;

TEST_F(ExtendedProgram, SixtyFourComputersPlayAndTheirReplayGivesEveryFrameAgain) {
    const std::string replay = tmp_.path() + "sixty-four.rep";
    const std::string hashes = tmp_.path() + "sixty-four.hashes";
    const Finished    f = run({"--map", map(fixture::kSixtyFourMapName), "--computers", "64", "--seed", "5",
                               "--record", std::to_string(kFrames) + "," + replay, "--state-hashes", hashes});
    ASSERT_EQ(f.code, 0) << f.out << f.err;
    int players = 0;
    for (const std::string& line : lines_of(f.out)) {
        if (line.rfind("player ", 0) != 0 || line.find("): ") == std::string::npos) {
            continue;
        }
        ++players;
        EXPECT_NE(line.find(", computer): "), std::string::npos) << "a seat no computer plays: " << line;
        EXPECT_EQ(line.rfind("player 12 (", 0), std::string::npos) << "the neutral slot plays: " << line;
    }
    EXPECT_EQ(players, 64) << f.out;
    const size_t frames = lines_of(read_text(hashes)).size();
    ASSERT_GT(frames, 0u) << f.out;
    // Played back, its own checkpoints agree and every frame's hash comes again, byte for byte.
    const std::string again  = tmp_.path() + "again.hashes";
    const Finished    played = run({"--replay", replay, "--state-hashes", again});
    EXPECT_EQ(played.code, 0) << played.out << played.err;
    EXPECT_NE(played.out.find(" frames' state hashes equal\n"), std::string::npos)
        << played.out << played.err;
    EXPECT_EQ(played.out.find("differ"), std::string::npos) << played.out;
    EXPECT_EQ(read_text(again), read_text(hashes)) << "the replay's frames are not the recorded game's";
}

TEST_F(ExtendedProgram, AMapWhoseSlotHasNoStartSeatsOneComputerFewer) {
    const Finished f = run(
        {"--map", map(fixture::kSixtyThreeMapName), "--computers", "64", "--seed", "5", "--record", "24"});
    ASSERT_EQ(f.code, 0) << f.out << f.err;
    int players = 0;
    for (const std::string& line : lines_of(f.out)) {
        players += line.rfind("player ", 0) == 0 && line.find(", computer): ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(line.rfind("player 13 (", 0), std::string::npos) << "slot 12 has no start: " << line;
    }
    EXPECT_EQ(players, 63) << f.out;
}

// With DISPLAY set, SDL's start opens the message bus library, which tries to launch a session bus for the
// display; a hidden game (on the offscreen driver) and a shown one (a window on the display) both end with
// no leak report, the shown one having opened its window on that display.
TEST_F(ExtendedProgram, OnADisplayAHiddenAndAShownGameEndWithoutALeakReport) {
    test_support::VirtualDisplay server;
    ASSERT_TRUE(server.start()) << "Xvfb could not start (tools/install-deps installs it)";
    const struct {
        const char* window;
        bool        on_display;
    } cases[] = {{"VANTRELL_WINDOW=hidden", false}, {"VANTRELL_WINDOW=shown", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const Finished f =
            run({"--map", map(fixture::kDemoMapName), "--ums", "--seed", "3", "--record", "24"},
                {"DISPLAY=" + server.name(), c.window});
        EXPECT_EQ(f.code, 0) << f.out << f.err;
        EXPECT_EQ(f.err.find("LeakSanitizer"), std::string::npos) << f.err;
        EXPECT_NE(f.out.find("the frame cap was reached at frame 24"), std::string::npos) << f.out << f.err;
        const std::string log = read_text(tmp_.path() + "data/vantrell_startup.log");
        if (c.on_display) {
            EXPECT_NE(log.find("window: made, shown"), std::string::npos) << log;
            EXPECT_EQ(log.find("offscreen"), std::string::npos) << log;
            EXPECT_EQ(log.find("did not answer"), std::string::npos) << log;
        }
    }
}

TEST_F(ExtendedProgram, AMalformedPlayersOrColoursSectionRefusesTheMapByName) {
    struct Case {
        const char*          what;
        const char*          tag;
        std::vector<uint8_t> body;
    };
    auto header = [](uint32_t version, uint32_t slots, size_t bytes) {
        std::vector<uint8_t> b(8 + bytes, 0);
        b[0] = static_cast<uint8_t>(version);
        b[4] = static_cast<uint8_t>(slots);
        return b;
    };
    const Case cases[] = {
        {"16 bytes for nine slots", "VQPL", header(1, 9, 8)},
        {"version 2", "VQPL", header(2, 9, 4)},
        {"66 slots", "VQPL", header(1, 66, 4 * 58)},
        {"colours of 66 slots", "VQRG", header(1, 66, 4 * 58)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::ScenarioPlan plan;
        plan.version = 63;
        if (std::string(c.tag) == "VQPL") {
            plan.extended_players = c.body;
        } else {
            plan.extended_colours = c.body;
        }
        const std::string path = tmp_.path() + "(2)Broken Heath.kxm";
        std::string       error;
        ASSERT_TRUE(fixture::write_map_archive(path, fixture::write_scenario(plan), {}, &error)) << error;
        const Finished f = run({"--map", path, "--computers", "1", "--record", "24"});
        EXPECT_NE(f.code, 0) << f.out << f.err;
        EXPECT_NE(f.err.find(std::string("the section ") + c.tag + " is malformed"), std::string::npos)
            << f.err;
        EXPECT_NE(f.err.find("Broken Heath"), std::string::npos) << f.err;
        EXPECT_EQ(f.out.find("player 1 ("), std::string::npos) << "a game was played: " << f.out;
    }
}

// The map's 63 computers and the local player (64 players) recorded for kSavedFrames frames, then the replay
// played back with a save at kSaveAt added: the save is made in the temporary folder given, and the
// playback's frames are the recorded game's (saving changes nothing of the game).
struct SavedGame {
    std::string              save;
    std::vector<std::string> hashes;
};

constexpr int kSavedFrames = 240;
constexpr int kSaveAt      = 120;

std::vector<uint8_t> bytes_of_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    plat::read_file(path, bytes);
    return bytes;
}

uint32_t word_at(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Where each of the eighteen blocks of the players beyond the classic slots starts in the save, and the
// state section's header: the blocks follow the section's 104-byte record.
struct StateBlocks {
    size_t              section = 0;
    std::vector<size_t> starts;  // the 18 blocks and the end of the last
};

StateBlocks state_blocks(const std::string& path) {
    const std::vector<uint8_t> file = bytes_of_file(path);
    const std::string          text(file.begin(), file.end());
    StateBlocks                found;
    found.section = text.find(std::string("VQST\x01\x00", 6));
    if (found.section == std::string::npos) {
        ADD_FAILURE() << "no state section";
        return found;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, static_cast<long>(found.section + 20 + 104), SEEK_SET);
    for (int b = 1; b <= 18; ++b) {
        found.starts.push_back(static_cast<size_t>(std::ftell(f)));
        std::vector<uint8_t> skipped;
        const char*          reason = read_claimed_block(skipped, extended_state_block_size(b), 1u << 20, f);
        EXPECT_EQ(reason, nullptr) << "block " << b << ": " << reason;
    }
    found.starts.push_back(static_cast<size_t>(std::ftell(f)));
    std::fclose(f);
    return found;
}

}  // namespace

class ExtendedSaves : public ExtendedProgram {
protected:
    static void TearDownTestSuite() {
        kept_ = {};
        ExtendedProgram::TearDownTestSuite();
    }

    // One save for the suite's tests, in the suite's folder.
    SavedGame saved_game() {
        if (kept_.save.empty()) {
            kept_ = make_saved_game(shared_->path() + "saved/");
        }
        return kept_;
    }

    SavedGame make_saved_game(const std::string& folder) {
        EXPECT_TRUE(plat::create_directories(folder));
        const std::string replay = folder + "saved.rep";
        const std::string hashes = folder + "saved.hashes";
        const Finished    f =
            run({"--map", map(fixture::kSixtyFourMapName), "--computers", "63", "--seed", "5", "--record",
                 std::to_string(kSavedFrames) + "," + replay, "--state-hashes", hashes});
        EXPECT_EQ(f.code, 0) << f.out << f.err;
        EXPECT_NE(f.out.find(", human, playing here): "), std::string::npos) << f.out;
        std::vector<uint8_t> saving  = bytes_of_file(replay);
        const uint8_t        chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,       0, 0, 0,
                                        4,   0,   0,   0,   4, 0, 0, 0, kSaveAt, 0, 0, 0};
        saving.insert(saving.end(), std::begin(chunk), std::end(chunk));
        EXPECT_TRUE(plat::write_file_atomic(folder + "saving.rep", saving.data(), saving.size()));
        const std::string temp = folder + "temp/";
        EXPECT_TRUE(plat::create_directories(temp));
        const std::string again = folder + "saving.hashes";
        const Finished    played =
            run({"--replay", folder + "saving.rep", "--state-hashes", again}, {"TMPDIR=" + temp});
        EXPECT_EQ(played.code, 0) << played.out << played.err;
        SavedGame game;
        game.hashes = lines_of(read_text(hashes));
        EXPECT_EQ(game.hashes.size(), static_cast<size_t>(kSavedFrames));
        EXPECT_EQ(lines_of(read_text(again)), game.hashes) << "saving changed the game";
        const std::vector<plat::DirEntry> made = plat::list_directory(temp);
        EXPECT_EQ(made.size(), 1u) << read_text(tmp_.path() + "data/vantrell_replay.log");
        if (!made.empty()) {
            game.save = temp + made[0].name;
        }
        return game;
    }

    static SavedGame kept_;
};

SavedGame ExtendedSaves::kept_;

TEST_F(ExtendedSaves, SixtyFourPlayersSavedGoOnInAnotherRunWithTheUnsavedGamesFrames) {
    const SavedGame game = saved_game();
    ASSERT_FALSE(game.save.empty());
    const std::string hashes = tmp_.path() + "loaded.hashes";
    const Finished    loaded =
        run({"--load", game.save, "--record", std::to_string(kSavedFrames), "--state-hashes", hashes});
    ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
    const std::string log = read_text(tmp_.path() + "data/vantrell_save.log");
    EXPECT_NE(log.find("loaded at frame 120: the state is the game saved\n"), std::string::npos) << log;
    int players = 0;
    for (const std::string& line : lines_of(loaded.out)) {
        players += line.rfind("player ", 0) == 0 && line.find("): playing") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(players, 64) << loaded.out;
    EXPECT_EQ(lines_of(read_text(hashes)),
              std::vector<std::string>(game.hashes.begin() + kSaveAt, game.hashes.end()));
}

// A damaged block of the players beyond the classic slots is refused by its number: the program says why
// and plays nothing of the file.
TEST_F(ExtendedSaves, ADamagedBlockOfTheExtendedStateIsRefusedByItsNumber) {
    const SavedGame game = saved_game();
    ASSERT_FALSE(game.save.empty());
    const StateBlocks blocks = state_blocks(game.save);
    ASSERT_EQ(blocks.starts.size(), 19u);
    const std::vector<uint8_t> good = bytes_of_file(game.save);

    std::vector<uint8_t> changed = good;
    changed[blocks.starts[6] + 20] ^= 0x5A;  // inside block 7's first piece
    // Block 13 replaced by a whole block one byte short, the section's length following it.
    std::vector<uint8_t> short_13(good.begin(), good.begin() + static_cast<long>(blocks.starts[12]));
    {
        FILE*                      shorter = std::tmpfile();
        const std::vector<uint8_t> outcomes(extended_state_block_size(13) - 1, 0);
        ASSERT_NE(write_compressed_block(outcomes.data(), outcomes.size(), shorter), 0u);
        std::vector<uint8_t> block(static_cast<size_t>(std::ftell(shorter)));
        std::rewind(shorter);
        ASSERT_EQ(std::fread(block.data(), 1, block.size(), shorter), block.size());
        std::fclose(shorter);
        short_13.insert(short_13.end(), block.begin(), block.end());
        short_13.insert(short_13.end(), good.begin() + static_cast<long>(blocks.starts[13]), good.end());
        const uint32_t length = word_at(good, blocks.section + 16) -
                                static_cast<uint32_t>(blocks.starts[13] - blocks.starts[12]) +
                                static_cast<uint32_t>(block.size());
        std::memcpy(short_13.data() + blocks.section + 16, &length, 4);
    }
    // Block 2's first piece length (after its checksum and piece count) claims more than the file holds.
    std::vector<uint8_t> long_piece = good;
    const uint32_t       huge       = 0x00FFFFFFu;
    std::memcpy(long_piece.data() + blocks.starts[1] + 8, &huge, 4);
    const struct {
        const char*           name;
        std::vector<uint8_t>* bytes;
        const char*           reason;
    } cases[] = {
        {"changed byte in block 7", &changed, "the saved game's extended state is damaged: block 7"},
        {"short block 13", &short_13, "the saved game's extended state is damaged: block 13"},
        {"piece past the bytes left", &long_piece, "the saved game's extended state is damaged: block 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp_.path() + "damaged.snx";
        ASSERT_TRUE(plat::write_file_atomic(path, c.bytes->data(), c.bytes->size()));
        const Finished f = run({"--load", path, "--record", std::to_string(kSavedFrames)});
        EXPECT_NE(f.code, 0) << f.out << f.err;
        EXPECT_NE(f.err.find(c.reason), std::string::npos) << f.err;
        EXPECT_EQ(f.out.find("): playing"), std::string::npos) << "a game was played: " << f.out;
    }
}

// A game of the mod with six techs and two upgrades beyond the classic ones saved in mid-game: the save
// carries their tables (the counts 51 and 64, one block of six records and one of two), and another run of
// the mod goes on from it with the unsaved game's frames. Alike when every tech was researched at the start
// (the "tech" mutator): the new techs' researched bytes are saved and come back.
TEST_F(ExtendedSaves, AModsOwnTechsAndUpgradesGoOnInAnotherRun) {
    const std::string mods =
        std::string("'") + VANTRELL_FIXTURE_TOOL + "' mods '" + tmp_.path() + "data/mods' > /dev/null";
    ASSERT_EQ(std::system(mods.c_str()), 0) << mods;
    const struct Case {
        const char* what;
        const char* mutators;  // null: none
        uint8_t     researched;
    } cases[] = {
        {"nothing researched yet", nullptr, 0},
        {"every tech researched at the start", "tech=1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = tmp_.path() + (c.mutators != nullptr ? "researched/" : "plain/");
        ASSERT_TRUE(plat::create_directories(folder));
        const std::string        replay  = folder + "studies.rep";
        const std::string        hashes  = folder + "studies.hashes";
        std::vector<std::string> options = {"--map",
                                            map(fixture::kDemoMapName),
                                            "--ums",
                                            "--seed",
                                            "3",
                                            "--mod",
                                            "study-mod",
                                            "--record",
                                            std::to_string(kSavedFrames) + "," + replay,
                                            "--state-hashes",
                                            hashes};
        if (c.mutators != nullptr) {
            options.insert(options.end(), {"--mutators", c.mutators});
        }
        const Finished f = run(options);
        ASSERT_EQ(f.code, 0) << f.out << f.err;
        std::vector<uint8_t> saving  = bytes_of_file(replay);
        const uint8_t        chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,       0, 0, 0,
                                        4,   0,   0,   0,   4, 0, 0, 0, kSaveAt, 0, 0, 0};
        saving.insert(saving.end(), std::begin(chunk), std::end(chunk));
        ASSERT_TRUE(plat::write_file_atomic(folder + "saving.rep", saving.data(), saving.size()));
        const std::string temp = folder + "temp/";
        ASSERT_TRUE(plat::create_directories(temp));
        const std::string again = folder + "saving.hashes";
        const Finished    played =
            run({"--replay", folder + "saving.rep", "--mod", "study-mod", "--state-hashes", again},
                {"TMPDIR=" + temp});
        ASSERT_EQ(played.code, 0) << played.out << played.err;
        const std::vector<std::string> unsaved = lines_of(read_text(hashes));
        ASSERT_EQ(unsaved.size(), static_cast<size_t>(kSavedFrames));
        EXPECT_EQ(lines_of(read_text(again)), unsaved) << "saving changed the game";
        const std::vector<plat::DirEntry> made = plat::list_directory(temp);
        ASSERT_EQ(made.size(), 1u) << read_text(tmp_.path() + "data/vantrell_replay.log");
        const std::string save = temp + made[0].name;

        const std::vector<uint8_t> file = bytes_of_file(save);
        const std::string          text(file.begin(), file.end());
        const size_t               at = text.find(std::string("VQMT\x01\x00", 6));
        ASSERT_NE(at, std::string::npos) << "no mod techs' section";
        EXPECT_EQ(word_at(file, at + 20), 51u) << "the tech count";
        EXPECT_EQ(word_at(file, at + 24), 64u) << "the upgrade count";
        FILE* in = std::fopen(save.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        std::fseek(in, static_cast<long>(at + 28), SEEK_SET);
        std::vector<uint8_t> techs((51 - 45) * 195), upgrades((64 - 62) * 195);
        EXPECT_EQ(read_compressed_block(techs.data(), techs.size(), in), 1)
            << "a block of the six techs' records";
        EXPECT_EQ(read_compressed_block(upgrades.data(), upgrades.size(), in), 1)
            << "a block of the two upgrades'";
        EXPECT_EQ(std::ftell(in), static_cast<long>(at + 20 + word_at(file, at + 16))) << "and nothing else";
        std::fclose(in);
        // Every new tech is available to the map's players from its start; researched as the case asks.
        for (size_t record = 0; record < 6; ++record) {
            for (size_t slot = 0; slot < 65; ++slot) {
                EXPECT_EQ(techs[record * 195 + slot], 1) << record << " " << slot;
                if (c.researched == 0 || slot < 8) {
                    EXPECT_EQ(techs[record * 195 + 65 + slot], c.researched) << record << " " << slot;
                }
            }
        }

        const std::string loaded_hashes = folder + "loaded.hashes";
        const Finished    loaded        = run({"--load", save, "--mod", "study-mod", "--record",
                                               std::to_string(kSavedFrames), "--state-hashes", loaded_hashes});
        ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
        // The log is the data folder's, one line a load: this case's load is the next line.
        const std::string log     = read_text(tmp_.path() + "data/vantrell_save.log");
        const std::string checked = "loaded at frame 120: the state is the game saved\n";
        size_t            lines   = 0;
        for (size_t p = log.find(checked); p != std::string::npos; p = log.find(checked, p + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, static_cast<size_t>(&c - cases) + 1) << log;
        EXPECT_EQ(lines_of(read_text(loaded_hashes)),
                  std::vector<std::string>(unsaved.begin() + kSaveAt, unsaved.end()));
    }
}
