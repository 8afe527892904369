// Games started from the command line: each command line of the table either sets up its game (state 1,
// the races and computers it asks for, the template of its kind) or is refused with its reason, and a
// refusal leaves nothing of the game behind.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/base/local_player.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/mapstr.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_slots.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/mod_read.h"
#include "engine/world/map_state.h"
#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modraces.h"
#include "port/front/port_profiles.h"
#include "port/shell/port_front_nav.h"
#include "port/start/port_launch_options.h"
#include "tests/support/data_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

// Builds the in-memory files of the archive that SetUp writes to types.mpq: a list naming three
// templates and the templates themselves. The names in templates.lst and the paths of the entries
// must agree, so a template added here needs both.
std::vector<fixture::ArchiveFile> template_files() {
    std::array<uint8_t, 32> ffa = fixture::melee_template();
    // Byte 0 of a template is the type that the command-line table compares with
    // game_settings.game_template[0]. Free For All is the melee template with that byte set to 3,
    // which is why the plain bench rows expect type 3 and the plain --map rows expect 2.
    ffa[0]                      = 3;
    return {
        {"Templates\\templates.lst",
         fixture::write_templates_lst({"Melee(1).got", "Free For All(1).got", "Use Map Settings(1).got"})},
        {"Templates\\Melee(1).got", fixture::write_got("Melee", "", fixture::melee_template())},
        {"Templates\\Free For All(1).got", fixture::write_got("Free For All", "", ffa)},
        {"Templates\\Use Map Settings(1).got",
         fixture::write_got("Use Map Settings", "", fixture::use_map_settings_template())},
    };
}

// Gives each test a classic map on disk, an open archive with the game templates, and no network
// provider. A start writes to many globals, so SetUp keeps the ones it can and TearDown puts them
// back or resets them, which lets the tests run in any order.
class DirectStart : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The archive has to be complete on disk before it is opened below, and it has to be open
        // before load_game_templates can find the template files in it.
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "types.mpq", template_files(), &error)) << error;
        fixture::ScenarioPlan plan;
        plan.version = 63;  // a classic map: no expansion is active
        plan.owners  = {6, 5, 5, 6, 0, 0, 0, 0, 0, 0, 0, 7};
        plan.strings = {"Reed Banks", "Four starts by the water."};
        ASSERT_TRUE(fixture::write_map_archive(map_, fixture::write_scenario(plan), {}, &error)) << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "types.mpq").c_str(), 2000, 0, &archive_), 1);
        ASSERT_TRUE(load_game_templates());
        // The globals are copied before any test body starts a game, so TearDown restores what was
        // there before this test and not what a start left.
        saved_state_     = program_state;
        saved_expansion_ = expansion_mode;
        saved_local_     = local_player_slot;
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_name_, local_player_name, sizeof saved_name_);
        saved_settings_ = game_settings;
        // Stopping the provider first makes the id read on the next line the one that stands for
        // no provider. The table test compares with it to tell whether a start created a game.
        stop_network_provider();
        no_provider_ = get_network_provider();
    }
    // Undoes a start from the outside in: the provider goes first, then the map's strings and
    // archive, then the templates, and the template archive is closed after the templates read
    // from it are freed.
    void TearDown() override {
        stop_network_provider();
        free_map_strings();
        close_map_archive();
        free_game_templates(0);
        kovel_archive_close(archive_);
        program_state     = saved_state_;
        expansion_mode    = saved_expansion_;
        local_player_slot = saved_local_;
        multiplayer_setup = 0;
        // 7 is the value the table test reads as a seat without a chosen computer, so this fill
        // leaves no race chosen in any entry. It fills bytes, which fits the one-byte races
        // compared there.
        std::memset(chosen_races, 7, sizeof chosen_races);
        reset_ai_levels();
        current_map_path[0] = '\0';
        map_tileset_index   = 0;
        set_map_size(0, 0);
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(local_player_name, saved_name_, sizeof saved_name_);
        game_settings = saved_settings_;
    }

    // Turns a table line into parsed options. The words MAP and DIR stand for the test's map and
    // folder, whose paths are known only at run time, and a program name is put in front as on a
    // real command line. For example "--map MAP" becomes "vantrell --map " followed by the path in
    // map_.
    LaunchOptions options_of(const std::string& line) const {
        std::string   classic;
        LaunchOptions options;
        std::string   text = "vantrell " + line;
        // The search is case sensitive, so the option --map itself is left alone. It begins at the
        // front again after each replacement, so the path put in must not contain the word MAP.
        for (size_t at = text.find("MAP"); at != std::string::npos; at = text.find("MAP")) {
            text.replace(at, 3, map_);
        }
        // Runs after the first pass, so it also sees the map path already put in; the same
        // condition holds here for the word DIR.
        for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR")) {
            text.replace(at, 3, tmp_.path());
        }
        parse_launch_options(text, classic, options);
        return options;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    // Members are built in the order they are declared, and this path is made from tmp_, so it has
    // to stay below it.
    std::string                  map_             = tmp_ / "reed_banks.kxm";
    // Stays null until SetUp opens the archive; the fixture owns the handle and closes it in
    // TearDown.
    KovelArchive*                archive_         = nullptr;
    int16_t                      saved_state_     = 0;
    uint8_t                      saved_expansion_ = 0;
    int32_t                      saved_local_     = 0;
    PlayerSlot                   saved_slots_[kClassicPlayerSlots]{};
    char                         saved_name_[25]{};
    GameSettings                 saved_settings_{};
    uint32_t                     no_provider_ = 0;
};

// Every line runs on the same fixture without a new SetUp, so the loop sets the starting state
// itself and undoes each started game at its end. A refused line is checked for leftovers instead.
TEST_F(DirectStart, CommandLinesSetUpTheirGameOrAreRefusedAndRolledBack) {
    // The members from levels on have defaults, so a row names them only when its line uses them;
    // a row that needs a later one fills those before it with nullptr or {}.
    struct Case {
        const char* line;
        const char* refused;              // a part of the refusal's text; null when the game is set up
        int         type;                 // the game's template type
        uint8_t     local;                // the local player's chosen race
        const char* computers;            // the computers' races, the classic seven then the extra ones
        int         speed;                // -1: the options' speed
        const char* levels = nullptr;     // the level letters of the set-up rows, local row first; null: none
        std::vector<int> handicaps = {};  // the set-up entries' handicaps from entry 0; empty: none chosen
        std::vector<int> teams     = {};  // the set-up entries' teams from entry 0; empty: none given
        std::vector<int> starts    = {};  // the set-up entries' starts from entry 0; empty: none given
    };
    // Case holds plain pointers to its text, so these long race strings need names that live as
    // long as the table; a temporary's c_str() would dangle.
    const std::string r63(63, 'r');
    const std::string r64(64, 'r');
    const std::string r7(7, 'r');
    // Reading a row: "--race Skor --computers 2" expects local race 0 and computers "rr", while
    // leaving out the count gives seven computers. Some rows show values being adjusted: a
    // handicap of 55 is taken as 60, and a team number too long for an int is refused as
    // 2147483647. The rows that join a bad option with --ai-levels 77 check that levels do not
    // outlive a refusal caused by something else.
    const Case        cases[] = {
               {"--map MAP", nullptr, 2, 6, "rrrrrrr", -1},
               {"--map MAP --race Skor --computers 2", nullptr, 2, 0, "rr", -1},
               {"--map MAP --race skor --computer-race velkar", nullptr, 2, 0, "vvvvvvv", -1},
               {"--map MAP --race AURELIC --computers 0", nullptr, 2, 2, "", -1},
               {"--map MAP --computers 63", nullptr, 2, 6, r63.c_str(), -1},
               {"--map MAP --computers 64", nullptr, 2, 6, r64.c_str(), -1},
               {"--map MAP --ums", nullptr, 10, 6, "", -1},
               {"--map MAP --bench --players 64", nullptr, 3, 6, r63.c_str(), 6},
               {"--map MAP --bench --players 2", nullptr, 3, 6, "r", 6},
               {"--map MAP --bench --bench-type melee --bench-races vsa --players 3", nullptr, 2, 1, "sa", 6},
               {"--map MAP --bench --computers 2", nullptr, 3, 6, r7.c_str(), 6},
               {"--map MAP --race dwarf", "no such race", 0, 0, nullptr, 0},
               {"--map MAP --computer-race ghost", "no such race", 0, 0, nullptr, 0},
               {"--map MAP --computers 2 --ai-levels \"7,c v\"", nullptr, 2, 6, "rr", -1, "7cv"},
               {"--map MAP --bench --players 3 --ai-levels I2", nullptr, 3, 6, "rr", 6, "i2"},
               {"--map MAP --computers 8x", "--computers \"8x\"", 0, 0, nullptr, 0},
               {"--map MAP --computers 9x --ai-levels 77", "--computers \"9x\"", 0, 0, nullptr, 0},
               {"--map DIR/nowhere.kxm --ai-levels 77", "no such file", 0, 0, nullptr, 0},
               {"--map MAP --computers 65", "--computers \"65\"", 0, 0, nullptr, 0},
               {"--map MAP --computers -1", "--computers \"-1\"", 0, 0, nullptr, 0},
               {"--map MAP --bench --players 1", "--players \"1\"", 0, 0, nullptr, 0},
               {"--map MAP --bench --players 65", "--players \"65\"", 0, 0, nullptr, 0},
               {"--map MAP --computers 3 --teams \"1, 1,2 ,2\"",
                nullptr,
                2,
                6,
                "rrr",
                -1,
                nullptr,
                {},
                {1, 1, 2, 2}},
               {"--map MAP --computers 3 --teams 0,3", nullptr, 2, 6, "rrr", -1, nullptr, {}, {0, 3, 0, 0}},
               {"--map MAP --computers 2 --starts 7,0,64", nullptr, 2, 6, "rr", -1, nullptr, {}, {}, {7, 0, 64}},
               // The watching seat's computer is the first of the lists: entry 0 stays without a plan.
               {"--map MAP --computers 64 --teams 1,2", nullptr, 2, 6, r64.c_str(), -1, nullptr, {}, {0, 1, 2}},
               {"--map MAP --teams 2,x", "--teams \"2,x\": cannot read \"x\"", 0, 0, nullptr, 0},
               {"--map MAP --teams 1,", "cannot read \"\"", 0, 0, nullptr, 0},
               {"--map MAP --teams 70", "team 70 is none of 0", 0, 0, nullptr, 0},
               {"--map MAP --teams 99999999999999999999", "team 2147483647 is none", 0, 0, nullptr, 0},
               {"--map MAP --computers 1 --teams 1,1,2", "3 numbers for a game of 2 players", 0, 0, nullptr, 0},
               {"--map MAP --starts 1,1", "start 1 is given twice", 0, 0, nullptr, 0},
               {"--map MAP --starts 0,11", "start 11 is none of 0 to 64", 0, 0, nullptr, 0},
               {"--map MAP --starts -1", "start -1 is none", 0, 0, nullptr, 0},
               {"--map MAP --ums --teams 1,2", "keeps the map's forces", 0, 0, nullptr, 0},
               {"--map MAP --ums --starts 1,2", "keeps the map's forces", 0, 0, nullptr, 0},
               {"--map MAP --handicaps 90", nullptr, 2, 6, "rrrrrrr", -1, nullptr, {90}},
               {"--map MAP --handicaps \"100,80%,55\"", nullptr, 2, 6, "rrrrrrr", -1, nullptr, {100, 80, 60}},
               {"--map MAP --handicaps \"80 abc\"", "cannot read \"abc\"", 0, 0, nullptr, 0},
               {"--map MAP --handicaps ,", "--handicaps \",\": no percentage", 0, 0, nullptr, 0},
               {"--map MAP --handicaps 90 --mutators boost", "--mutators", 0, 0, nullptr, 0},
               {"--map MAP --mutators boost", "--mutators \"boost\": neither key=value items", 0, 0, nullptr, 0},
               {"--map MAP --mutators Gold-Rush", nullptr, 2, 6, "rrrrrrr", -1},
               {"--map MAP --mutators minerals=200,rich=far", nullptr, 2, 6, "rrrrrrr", -1},
               {"--map MAP --mutators \"minerals=200, gas=50\"", "\": \" gas\" is none of", 0, 0, nullptr, 0},
               {"--map MAP --mutators minarals=200", "\"minarals\" is none of minerals", 0, 0, nullptr, 0},
               {"--map MAP --ums --mutators supply=300", nullptr, 10, 6, "", -1},
               {"--map MAP --race skor --computers 1 --mutators workers=6,fog=explored", nullptr, 2, 0, "r", -1},
               {"--canvas jungle", "--canvas", 0, 0, nullptr, 0},
               {"--map DIR/nowhere.kxm", "no such file", 0, 0, nullptr, 0},
               {"--replay DIR/nowhere.rep --map MAP", "replay", 0, 0, nullptr, 0},
               {"--load DIR/nowhere.snx --map MAP", "saved game", 0, 0, nullptr, 0},
               {"", "no --replay", 0, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Names the command line in every failure below, since all rows share the same checks.
        SCOPED_TRACE(c.line);
        // 4 differs from the 1 of a started game, so both outcomes can be told apart: a start has
        // to change it and a refusal has to leave it.
        program_state      = 4;
        expansion_mode     = 1;  // no expansion data is there: a start turns it off, a refusal puts it back
        // Without this the template type and speed of the row before would still be there and
        // could satisfy the checks for this one.
        game_settings      = {};
        const bool started = start_game_from_options(options_of(c.line));
        if (c.refused != nullptr) {
            EXPECT_FALSE(started);
            // The row gives only a part of the text, so the wording around it may change; the
            // whole refusal is printed when the part is not found.
            EXPECT_NE(direct_start_refusal().find(c.refused), std::string::npos) << direct_start_refusal();
            EXPECT_EQ(program_state, 4);
            EXPECT_EQ(expansion_mode, 1);
            EXPECT_EQ(get_network_provider(), no_provider_) << "a refused start created a game";
            EXPECT_FALSE(replay_playing);
            EXPECT_EQ(multiplayer_setup, 0);
            EXPECT_EQ(extra_computer_count(), 0);
            EXPECT_EQ(game_setup_extras().levels_set, 0) << "a refused start left levels behind";
            EXPECT_EQ(game_setup_extras().mutators_set, 0) << "a refused start left mutators behind";
            EXPECT_EQ(game_setup_extras().handicaps_set, 0) << "a refused start left handicaps behind";
            EXPECT_EQ(game_setup_extras().teams_given + game_setup_extras().starts_given, 0)
                << "a refused start left a team plan behind";
            EXPECT_FALSE(ai_seating_on);
            // A refused row has just been shown to leave no provider and no set-up, so it skips
            // the clean-up at the end of the loop.
            continue;
        }
        // Fatal, because everything below reads the set-up of a started game and would only add
        // misleading failures.
        ASSERT_TRUE(started) << direct_start_refusal();
        EXPECT_EQ(program_state, 1);
        // A set the start accepts waits as the set-up's for the game start to fix.
        EXPECT_EQ(game_setup_extras().mutators_set != 0,
                  std::string(c.line).find("--mutators") != std::string::npos);
        // Every start takes the expansion as the install has it (here: none), a map's own settings too.
        EXPECT_EQ(expansion_mode, 0);
        EXPECT_NE(get_network_provider(), no_provider_);
        EXPECT_EQ(game_settings.game_template[0], c.type);
        // The bench rows expect speed 6; the others carry -1, which stands for whatever speed the
        // options hold at the time.
        EXPECT_EQ(game_settings.speed, c.speed >= 0 ? c.speed : static_cast<int>(classic_options.game_speed));
        EXPECT_EQ(multiplayer_setup, 1);
        EXPECT_EQ(chosen_races[0], c.local);
        std::string computers;
        // Entry 0 is the local player, so the classic computers are entries 1 to 7, and an entry
        // of 7 is an empty seat and adds no letter.
        for (int i = 1; i < 8; ++i) {
            if (chosen_races[i] != 7) {
                // The race number is the index into the string: 0 gives s, 1 gives v, 2 gives a
                // and 6 gives r. The question marks at 3 to 5 make an unexpected race show up as a
                // mismatch. With "--bench-races vsa --players 3" the v goes to the local player
                // and the computers read "sa".
                computers += "sva???r"[chosen_races[i]];
            }
        }
        // At most seven letters come from the loop above, so a row with 63 computers needs at
        // least 56 from here for the strings to match.
        for (int i = 0; i < extra_computer_count(); ++i) {
            computers += "sva???r"[extra_computer_race(i)];
        }
        EXPECT_EQ(computers, c.computers);
        // The levels are taken into the set-up rows and seating is on for start_game to apply them.
        EXPECT_EQ(game_setup_extras().levels_set != 0, c.levels != nullptr);
        // Seating is expected exactly when the row has level letters, so rows without --ai-levels
        // also check that it stays off.
        EXPECT_EQ(ai_seating_on, c.levels != nullptr);
        // Goes one row past the last letter on purpose: for "7cv" rows 0 to 2 hold the levels of
        // 7, c and v, and row 3 must be 0. The null test comes first in the condition because
        // strlen must not be given a null pointer.
        for (size_t row = 0; c.levels != nullptr && row <= std::strlen(c.levels); ++row) {
            const int level = row < std::strlen(c.levels) ? ai_level_from_letter(c.levels[row]) : 0;
            EXPECT_EQ(game_setup_extras().entries[row].computer_level, level) << "row " << row;
        }
        EXPECT_EQ(game_setup_extras().handicaps_set != 0, !c.handicaps.empty());
        // Only the entries a row lists are compared; an empty list runs no round, and the flag
        // checked above is then the whole test.
        for (size_t e = 0; e < c.handicaps.size(); ++e) {
            EXPECT_EQ(game_setup_extras().entries[e].handicap, c.handicaps[e]) << "entry " << e;
        }
        EXPECT_EQ(game_setup_extras().teams_given != 0, !c.teams.empty());
        // A list shorter than the game leaves the other entries at 0, so "--teams 0,3" with three
        // computers is written out in the table as 0, 3, 0, 0.
        for (size_t e = 0; e < c.teams.size(); ++e) {
            EXPECT_EQ(game_setup_extras().entries[e].team, c.teams[e]) << "entry " << e;
        }
        EXPECT_EQ(game_setup_extras().starts_given != 0, !c.starts.empty());
        for (size_t e = 0; e < c.starts.size(); ++e) {
            EXPECT_EQ(game_setup_extras().entries[e].start, c.starts[e]) << "entry " << e;
        }
        // The next row may be a refused one, which expects no provider, no levels, seating off and
        // multiplayer_setup at 0, so what this game set up is taken down here and not left to
        // TearDown.
        reset_ai_levels();
        stop_network_provider();
        multiplayer_setup = 0;
    }
}

// A race of the loaded mod's data is taken by its id or its name, in any case: the slot plays the race's
// base, and the choice waits for the game's set-up; a refused start leaves no choice behind.
TEST_F(DirectStart, AModsRaceIsChosenByItsIdOrNameAndItsSlotPlaysItsBase) {
    // Clears races another test may have loaded, so that the two read below are the only ones and
    // the index past them is known.
    reset_mod_tables();
    // The first race has a name that differs from its id and the second has none, so one can be
    // chosen by either word and the other by its id. Their bases differ as well, velkar being race
    // 1 and skor race 0, which shows which base each slot got.
    const std::string types = R"({"races": {"fen": {"name": "Wardens", "base": "velkar"},
                                            "hive": {"base": "skor"}}})";
    ASSERT_TRUE(read_mod_types("m", tmp_ / "", &types, nullptr, nullptr)) << mod_error_text();
    const int fen = find_mod_race("fen"), hive = find_mod_race("hive");
    // WARDENS matches the name "Wardens" in another case, and hive is matched by its id. Slot 0
    // must then play 1, and the two computers 0.
    ASSERT_TRUE(
        start_game_from_options(options_of("--map MAP --race WARDENS --computer-race hive --computers 2")))
        << direct_start_refusal();
    EXPECT_EQ(chosen_races[0], 1);
    EXPECT_EQ(chosen_races[1], 0);
    EXPECT_EQ(chosen_races[2], 0);
    // The classic slot holds only the base race, so the mod's race is kept beside it as a separate
    // choice.
    EXPECT_EQ(local_mod_race_choice(), fen);
    EXPECT_EQ(computer_mod_race_choice(0), hive);
    EXPECT_EQ(computer_mod_race_choice(1), hive);
    // Only two computers were asked for; 0 is the answer where no mod race was chosen.
    EXPECT_EQ(computer_mod_race_choice(2), 0);
    // A mod race is numbered 255 plus its index, and the number resolves to the race's base. With
    // two races loaded, 255 + 3 belongs to none and gives 6, the number the word Random has.
    EXPECT_EQ(classic_race_of(255 + static_cast<uint32_t>(hive)), 0);
    EXPECT_EQ(classic_race_of(255 + 3), 6) << "past the races";
    stop_network_provider();
    // The local race is valid and only the computers' race is unknown, so the refusal comes with
    // one good choice in hand. The next line checks that this choice is dropped too.
    EXPECT_FALSE(start_game_from_options(options_of("--map MAP --race fen --computer-race ghost")));
    EXPECT_EQ(local_mod_race_choice(), 0);
    reset_mod_tables();
    // The same word is refused once the mod's tables are empty, so the id is looked up in the
    // loaded data and not remembered from the earlier start.
    EXPECT_FALSE(start_game_from_options(options_of("--map MAP --race fen")));
    EXPECT_NE(direct_start_refusal().find("no such race"), std::string::npos) << "without the mod's data";
}

TEST_F(DirectStart, RaceWordsAndLetters) {
    // Each word has its race, or -1 when it must be refused. The whole word has to match: a
    // beginning such as "sko", an empty word and a trailing blank are not accepted.
    const std::pair<const char*, int> words[] = {{"Skor", 0},   {"skor", 0}, {"VELKAR", 1}, {"aurelic", 2},
                                                 {"Random", 6}, {"sko", -1}, {"", -1},      {"skor ", -1}};
    for (const auto& [word, race] : words) {
        // 99 is no race, so a call that reports success without writing its result fails the
        // comparison below.
        uint8_t got = 99;
        EXPECT_EQ(race_from_word(word, &got), race >= 0) << word;
        if (race >= 0) {
            EXPECT_EQ(got, race) << word;
        }
    }
    // The second argument is what comes back for an unknown letter: 'x' with 1 gives 1. A known
    // letter wins over it, as 'r' with 0 gives 6, and case does not matter.
    EXPECT_EQ(race_from_letter('S', 6), 0);
    EXPECT_EQ(race_from_letter('v', 6), 1);
    EXPECT_EQ(race_from_letter('A', 6), 2);
    EXPECT_EQ(race_from_letter('r', 0), 6);
    EXPECT_EQ(race_from_letter('x', 1), 1);
    EXPECT_EQ(classic_race_of(2), 2);
}

// The extra computers a set-up chose belong to its game: after it they go, unless a game follows directly
// and plays the same set-up again.
TEST_F(DirectStart, TheExtraComputersGoAfterTheirGameUnlessAGameFollowsDirectly) {
    const uint8_t races[] = {1, 2, 0};
    // Each pair is the state that follows the game and the number of extra computers expected
    // after it; of the states tried, only 5 keeps them.
    for (const auto& [next, kept] : {std::pair{5, 3}, std::pair{4, 0}, std::pair{3, 0}, std::pair{0, 0}}) {
        // Chosen again in each round, because the round before may have cleared the list and a
        // count of 0 would then prove nothing.
        choose_extra_computers(races, 3);
        forget_extra_computers_after_game(next);
        EXPECT_EQ(extra_computer_count(), kept) << "next state " << next;
        if (kept != 0) {
            // The last of the three races is looked at, so the list must have been kept in full
            // and in order.
            EXPECT_EQ(extra_computer_race(2), 0);
        }
    }
    // TearDown does not touch the extra computers, so the test empties the list itself for those
    // that follow.
    choose_extra_computers(nullptr, 0);
}

}  // namespace

namespace {

// The demo install's maps: the demo is a game by its own settings with a watcher's seat; the armies' large
// map seats computers only, so it takes no watcher; the large towns' map has open seats, so a melee game
// with seven computers starts there.
TEST_F(DirectStart, TheDemoInstallsMapsAreGamesOfTheirKind) {
    std::string       error;
    const std::string demo   = tmp_ / "demo.kxm";
    const std::string armies = tmp_ / "armies.kxm";
    const std::string towns  = tmp_ / "towns.kxm";
    ASSERT_TRUE(fixture::write_map_archive(demo, fixture::demo_scenario(), {}, &error)) << error;
    ASSERT_TRUE(fixture::write_map_archive(armies, fixture::eight_army_scenario(256), {}, &error)) << error;
    ASSERT_TRUE(fixture::write_map_archive(towns, fixture::eight_computer_scenario(256), {}, &error))
        << error;
    // Each start here needs the provider stopped before the next one. With --ums the seats come
    // from the map: the player takes slot 0 and the map's own computers hold slots 1 and 2.
    EXPECT_TRUE(start_game_from_options(options_of("--ums --map " + demo))) << direct_start_refusal();
    EXPECT_EQ(player_slots[0].type, kSlotHumanOccupied);
    EXPECT_EQ(player_slots[1].type, kSlotComputer);
    EXPECT_EQ(player_slots[2].type, kSlotComputer);
    stop_network_provider();
    // The refusal's text is checked as well, since a map that failed to load would also return
    // false.
    EXPECT_FALSE(start_game_from_options(options_of("--ums --map " + armies)));
    EXPECT_NE(direct_start_refusal().find("the map has no human player's slot"), std::string::npos)
        << direct_start_refusal();
    // Without --ums this is a melee start, where the player and the seven computers need eight
    // seats.
    ASSERT_TRUE(start_game_from_options(options_of("--computers 7 --map " + towns)))
        << direct_start_refusal();
    // The player takes the first seat; the seven computers take the others when the game starts.
    EXPECT_EQ(player_slots[0].type, kSlotHumanOccupied);
    stop_network_provider();
}

// The front log takes a plain function as its listener, which cannot carry state of its own, so
// the lines are gathered in this variable. It outlives a test and has to be cleared before use.
std::string prepared_lines;
void        note_prepared_line(const char* line) {
           prepared_lines += line;
           prepared_lines += "\n";
}

TEST_F(DirectStart, APreparedMapStartsAndOneThatCannotAnswersTheWaitingRequest) {
    // Each game the front end starts counts for the current profile; one that does not start does not.
    test_support::TestSettingsStore settings;
    char                            base[1024] = {};
    kovel_get_base_path(base, sizeof base, 0);
    // The path is copied because it must be put back at the end, after the base path has been
    // pointed at the test's own folder.
    const std::string old_base = base;
    kovel_set_base_path(settings.folder().c_str());
    // The profile is created after the base path is moved, so it is stored in the test's folder
    // and its count of games begins with this test.
    ASSERT_TRUE(profile_create("Wren"));
    prepared_lines.clear();
    set_front_log_listener(&note_prepared_line);
    struct Case {
        bool    exists;
        bool    made;
        int32_t answer;
    };
    // Two rounds start the existing map, once given as made and once not, and the last names a
    // missing file. Two games are therefore counted in the profile at the end.
    for (const Case& c : {Case{true, false, 1}, Case{true, true, 1}, Case{false, false, 0}}) {
        SCOPED_TRACE(std::string(c.exists ? "the map" : "a missing map") + (c.made ? ", made" : ""));
        // A start sets state 1 and a failed one must leave this 3, so the state shows the outcome
        // apart from the returned answer.
        program_state        = 3;
        const std::string at = c.exists ? map_ : tmp_ / "gone.kxm";
        front_prepare_from_control(nullptr, at.c_str(), c.made);
        ASSERT_TRUE(front_has_prepared());
        // Starting uses up the request whether or not it succeeds, which the next line checks;
        // otherwise a missing map would be tried again at the next start.
        EXPECT_EQ(front_start_prepared(), c.answer);
        EXPECT_FALSE(front_has_prepared()) << "nothing prepared stays for the next start";
        EXPECT_EQ(program_state, c.exists ? 1 : 3);
        const std::string said =
            "the map could not be started (for an .vqm, vantrell_vqm.log says why): " + at;
        // The lines of all rounds pile up, but the text searched for ends in the round's own path,
        // so one round's message cannot be taken for another's.
        EXPECT_EQ(prepared_lines.find(said) != std::string::npos, !c.exists) << prepared_lines;
        stop_network_provider();
    }
    // nothing prepared, and the classic game's home entry has nothing to start
    EXPECT_EQ(front_start_prepared(), 0);
    // The listener is global, so it is removed before the test ends; later front messages would
    // otherwise still be added to prepared_lines.
    set_front_log_listener(nullptr);
    // Has to be read while the base path still points at the test's folder, where the profile
    // lives.
    EXPECT_EQ(profile_read("Wren").games, 2);
    kovel_set_base_path(old_base.c_str());
}

}  // namespace
