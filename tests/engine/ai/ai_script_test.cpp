/*
 * Runs the computer player's script engine on small script texts assembled into byte code, pass by
 * pass, and looks at the thread records they leave. The fixture loads a classic and an expansion
 * file, starts threads at labels and calls run_ai_scripts once per frame; a thread's position and
 * wait then show which way an opcode went. Threads live in one shared pool with a run list and a
 * free list, so loading new code also sets up the pool and the towns again. Further groups cover
 * the assembler, the pool's save chunk, byte code that must end its own thread, and a long
 * schedule whose digest must agree between runs and between processes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiScriptOpcodes.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_aiscript.h"

namespace {

using namespace unit_scene;

// A type no player of these tests ever has: a hold on it retries for ever, which parks a thread at a label
// where a test can see which way it went.
constexpr int kNeverMade = 200;

// The shared tables these tests change, put back afterwards so that no later test sees them.
class SavedPlayerTables {
public:
    // What stands in the tables at the moment of construction is what the destructor puts back, so
    // the place where an object is built matters. The byte counts come from the member arrays, not
    // from the shared tables.
    SavedPlayerTables() {
        std::memcpy(slots_, player_slots, sizeof slots_);
        std::memcpy(alliances_, player_alliances, sizeof alliances_);
        std::memcpy(minerals_, player_minerals, sizeof minerals_);
        std::memcpy(gas_, player_gas, sizeof gas_);
        seconds_ = elapsed_game_seconds;
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the enclosing function early.
    ~SavedPlayerTables() {
        std::memcpy(player_slots, slots_, sizeof slots_);
        std::memcpy(player_alliances, alliances_, sizeof alliances_);
        std::memcpy(player_minerals, minerals_, sizeof minerals_);
        std::memcpy(player_gas, gas_, sizeof gas_);
        elapsed_game_seconds = seconds_;
    }

private:
    PlayerSlot slots_[kClassicPlayerSlots];
    // Row a, column b is how player a stands towards b. It is copied as one flat block, which
    // takes the shared table to have rows of this same width.
    uint8_t    alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
    int32_t    minerals_[kClassicPlayerSlots];
    int32_t    gas_[kClassicPlayerSlots];
    uint32_t   seconds_;
};

// Player 0 is the computer, 1 a human enemy, 2 a human enemy of both, 3 a rescuable (neutral-type) slot.
class AiScripts : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene starts before the tables are saved, so TearDown brings back the state the
        // scene set up and not an earlier one.
        scene_.start();
        saved_.emplace();
        // All slots are made inactive before four get a type, which is why a test can take player
        // 5 for an inactive slot.
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_slots[s].type = kSlotInactive;
        }
        player_slots[0].type = kSlotComputerGame;
        player_slots[1].type = kSlotHumanOccupied;
        player_slots[2].type = kSlotHumanOccupied;
        player_slots[3].type = kSlotNeutral;
        // A player is allied with itself alone, so 0, 1 and 2 are enemies of one another until a
        // test sets an entry.
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                player_alliances[a][b] = a == b ? 1 : 0;
            }
        }
        elapsed_game_seconds = 0;
        // The fixed seed makes random jumps repeat from run to run. The call after it returns the
        // former state of the switch, kept for TearDown.
        seed_game_random(12345);
        was_random_on_ = enable_game_random(true);
        // Two empty texts give valid files without scripts, so a test that loads nothing still has
        // a known state to search.
        load("");
    }
    void TearDown() override {
        enable_game_random(was_random_on_);
        // No thread may outlive the files, as its position would point into code that is gone;
        // hence the pool is set up again after the files are freed.
        free_ai_scripts();
        init_ai_thread_pool();
        init_towns();
        saved_.reset();
    }

    // load: the two files from assembler texts; every thread ends.
    void load(const std::string& classic, const std::string& expansion = "") {
        // The results stay in members because tests ask them for label positions after the load.
        classic_   = fixture::assemble_ai_script(classic, false);
        expansion_ = fixture::assemble_ai_script(expansion, true);
        // A failed ASSERT here leaves load, not the test body that called it. When SetUp is the
        // caller, the fatal failure keeps the body from running.
        ASSERT_EQ(classic_.error, "");
        ASSERT_EQ(expansion_.error, "");
        ASSERT_TRUE(set_ai_script_file(kAiScriptFileClassic, classic_.bytes.data(),
                                       static_cast<uint32_t>(classic_.bytes.size())));
        ASSERT_TRUE(set_ai_script_file(kAiScriptFileExpansion, expansion_.bytes.data(),
                                       static_cast<uint32_t>(expansion_.bytes.size())));
        // Positions of earlier threads mean nothing in the new files, so the pool and towns start
        // over. The player records are not reset here, so a test can set their flags before it
        // loads.
        init_ai_thread_pool();
        init_towns();
    }

    AiScriptThread* start(const std::string& label, int player = 0, const int32_t* area = nullptr) {
        // Goes straight to the thread start, without the slot type check of start_ai_script; one
        // test starts a thread for the inactive player 5 this way. A new thread heads the run
        // list, so of two starts the later one runs first.
        AiScriptThread* t = start_ai_thread(player, classic_.label(label), area, kAiScriptFileClassic);
        // ASSERT needs a function that returns void, so a helper with a result can report a
        // failure but not stop on it.
        EXPECT_NE(t, nullptr);
        return t;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            run_ai_scripts();
        }
    }

    static int running_count() {
        int n = 0;
        for (AiScriptThread* t = ai_thread_run_list.head; t != nullptr; t = t->next) {
            ++n;
        }
        return n;
    }

    static CUnit* unit_of(int type, int player, int x = 400, int y = 400) {
        CUnit* u = create_unit(type, x, y, player);
        EXPECT_NE(u, nullptr);
        return u;
    }

    Scene                            scene_;
    // An optional, because the copy must be made after scene_.start() and not when the fixture is
    // constructed.
    std::optional<SavedPlayerTables> saved_;  // as the scene's start left them
    fixture::AssembledAiScript       classic_;
    fixture::AssembledAiScript       expansion_;
    bool                             was_random_on_ = false;
};

std::string park(const char* label) {
    // park("yes") gives "yes: hold_until_player_has_all 1 200". A retrying hold leaves the
    // position on its own opcode, so a parked thread's position equals the label.
    return std::string(label) + ": hold_until_player_has_all 1 " + std::to_string(kNeverMade) + "\n";
}

// --- the assembler ---------------------------------------------------------------------------------------

TEST(AiScriptAssembler, WritesOperandsByTheOpcodeTableAndTheTableOfEachFile) {
    // Code starts at position 4, behind the four-byte table offset. The first jump takes 1 + 3 * 2
    // = 7 bytes and ends before 11; the chat takes 1 + 2 + 3 = 6 and ends before 17, where `after`
    // lies. That label is used before it is defined, so forward references must resolve too.
    const std::string text =
        ".script Rscu go\n"
        "go: jump_if_rich 300 0x1234 go\n"
        "  chat_and_jump after \"hi\"\n"
        "after: reseed_random 0x01020304\n";
    for (bool expansion : {false, true}) {
        fixture::AssembledAiScript a = fixture::assemble_ai_script(text, expansion);
        ASSERT_EQ(a.error, "");
        const std::vector<uint8_t> code = {
            84,  0x2C, 0x01, 0x34, 0x12, 4, 0,  // jump_if_rich 300 0x1234 go(4)
            39,  17,   0,    'h',  'i',  0,     // chat_and_jump after(17) "hi"
            105, 4,    3,    2,    1,           // reseed_random
        };
        ASSERT_EQ(a.label("after"), 17u);
        // The code is 18 bytes long, so the table lies at 22. One script and the ending entry make
        // a file of 22 + 2 * 16 = 54 bytes in the classic form and 22 + 2 * 8 = 38 in the
        // expansion form.
        const uint32_t table = 4 + static_cast<uint32_t>(code.size());
        const uint32_t entry = expansion ? 8 : 16;
        ASSERT_EQ(a.bytes.size(), table + 2 * entry);
        // Comparing one byte is enough because 22 fits in the low byte of the offset. The same
        // goes for the script's start, 4, behind its four-character id.
        EXPECT_EQ(a.bytes[0], table);
        EXPECT_EQ(std::vector<uint8_t>(a.bytes.begin() + 4, a.bytes.begin() + table), code);
        EXPECT_EQ(std::string(a.bytes.begin() + table, a.bytes.begin() + table + 4), "Rscu");
        EXPECT_EQ(a.bytes[table + 4], 4);
        for (uint32_t i = table + entry; i < a.bytes.size(); ++i) {
            EXPECT_EQ(a.bytes[i], 0) << "the ending entry is zero";
        }
    }
}

TEST(AiScriptAssembler, RefusesBadTextsWithTheLine) {
    // 6600 rows of ten bytes are 66,000 bytes; with the four bytes in front the label lands at
    // 66,004, more than a two-byte operand can hold.
    std::string far;
    for (int i = 0; i < 6600; ++i) {
        far += ".byte 0 0 0 0 0 0 0 0 0 0\n";
    }
    far += "beyond: no_operation\n";
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"unknown opcode", "a: fly_away\n", "line 1: unknown opcode fly_away"},
        {"operand count", "jump\n", "line 1: jump takes 1 operands"},
        {"label twice", "a: no_operation\na: no_operation\n", "line 2: label a defined twice"},
        {"text unquoted", "chat_and_jump 4 hi\n", "line 1: chat_and_jump: operand 2 must be a quoted text"},
        {"quote not closed", "chat_and_jump 4 \"hi\n", "line 1: a text without its closing quote"},
        {"word too wide", "jump 65536\n", "line 1: operand 65536 does not fit in 2 bytes"},
        {"byte too wide", "launch_army 256\n", "line 1: operand 256 does not fit in 1 bytes"},
        {"unknown label", "jump nowhere\n", "line 1: operand nowhere is neither a number nor a label"},
        {"bad id", ".script Longer 4\n", "line 1: .script takes a four-character id and a start"},
        {"bad start", ".script Abcd x\n", "line 1: script start x is neither a label nor a position"},
        {"label past 65,535", far, "line 0: label beyond lies at 66004, past 65,535"},
    };
    for (const auto& c : cases) {
        fixture::AssembledAiScript a = fixture::assemble_ai_script(c.text, false);
        // The whole message is compared, line number included. No bytes may come with an error, so
        // a half-assembled text cannot pass for a file.
        EXPECT_EQ(a.error, c.error) << c.what;
        EXPECT_TRUE(a.bytes.empty()) << c.what;
    }
}

TEST(AiScriptAssembler, TheDemoScriptsAssembleAndHoldEveryMeleeId) {
    for (bool expansion : {false, true}) {
        fixture::AssembledAiScript a =
            fixture::assemble_ai_script(fixture::demo_ai_script_text(expansion), expansion);
        ASSERT_EQ(a.error, "");
        ASSERT_TRUE(
            set_ai_script_file(expansion ? 1 : 0, a.bytes.data(), static_cast<uint32_t>(a.bytes.size())));
        for (const char* id : expansion ? std::vector<const char*>{"SMCx", "VMCx", "AMCx"}
                                        : std::vector<const char*>{"SMCu", "VMCu", "AMCu", "Rscu", "+Vi3"}) {
            // Packs the id with its first character in the lowest byte, the order in which the
            // file stores it: "Rscu" becomes 0x75637352.
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i) {
                v = v << 8 | static_cast<uint8_t>(id[i]);
            }
            AiScriptFound found = find_ai_script(v);
            EXPECT_NE(found.position, 0u) << id;
            EXPECT_EQ(found.file_flag, expansion ? 1 : 0) << id;
        }
        // Dropped between the rounds, so the expansion ids are looked up without the classic file
        // being loaded.
        free_ai_scripts();
    }
}

// --- files, starts and the pool --------------------------------------------------------------------------

TEST_F(AiScripts, ScriptsAreFoundClassicFileFirstAndAPositionOfZeroPassesTheSearchOn) {
    // Each file has a single opcode, at position 4, so `a` and `b` are equal numbers and file_flag
    // is what tells which file answered. "Zero" starts at 0 in the classic file, and 0 stands for
    // not found, so the search has to move on.
    load(".script Both a\n.script Zero 0\n.script Clsc a\na: end_thread\n",
         ".script Both b\n.script Zero b\n.script Expn b\nb: end_thread\n");
    const struct {
        const char* id;
        uint32_t    position;
        int         file;
    } cases[] = {
        {"Both", classic_.label("a"), 0},
        {"Zero", expansion_.label("b"), 1},
        {"Clsc", classic_.label("a"), 0},
        {"Expn", expansion_.label("b"), 1},
        {"None", 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t id = 0;
        for (int i = 3; i >= 0; --i) {
            id = id << 8 | static_cast<uint8_t>(c.id[i]);
        }
        AiScriptFound found = find_ai_script(id);
        EXPECT_EQ(found.position, c.position) << c.id;
        // A script that is missing is told by its zero position, so the flag is not looked at
        // then.
        if (c.position != 0) {
            EXPECT_EQ(found.file_flag, c.file) << c.id;
        }
    }
}

TEST_F(AiScripts, StartsFollowTheSlotTypeAndTheAlwaysAllowedIds) {
    load(".script Rscu a\n.script +Vi3 a\n.script Mele a\n.script -Vi7 a\n" + park("a"));
    const struct {
        const char* what;
        uint32_t    id;
        int         player;
        bool        runs;
    } cases[] = {
        {"a computer runs any id", ai_script_id("Mele"), 0, true},
        {"an id in neither file starts nothing", ai_script_id("Gone"), 0, false},
        {"a human does not run other ids", ai_script_id("Mele"), 1, false},
        {"a human runs an always-allowed id", ai_script_id("+Vi3"), 1, true},
        {"a human runs the last always-allowed id", ai_script_id("-Vi7"), 1, true},
        {"a human does not run Rscu", ai_script_id("Rscu"), 1, false},
        {"a neutral-type slot runs Rscu", ai_script_id("Rscu"), 3, true},
        {"a neutral-type slot runs nothing else", ai_script_id("Mele"), 3, false},
        {"an inactive slot runs nothing", ai_script_id("Rscu"), 5, false},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the thread of one case is not counted in the next. No
        // pass is run, so the list shows just what the start did.
        init_ai_thread_pool();
        start_ai_script(c.id, c.player, nullptr);
        EXPECT_EQ(running_count(), c.runs ? 1 : 0) << c.what;
        if (c.runs) {
            EXPECT_EQ(ai_thread_run_list.head->player, static_cast<uint32_t>(c.player)) << c.what;
        }
    }
}

TEST_F(AiScripts, AThreadGetsItsAreaCentreAndKeepsOnlyTheMarkAndStopOfItsRecord) {
    load(park("a"));
    // Left, top, right, bottom. The sizes 107 and 21 are odd and their halves are cut, so the
    // centre is -7 + 53 = 46 and 10 + 10 = 20.
    const int32_t   area[4] = {-7, 10, 100, 31};
    AiScriptThread* t       = start("a", 2, area);
    EXPECT_EQ(t->centre_x, -7 + 107 / 2);
    EXPECT_EQ(t->centre_y, 10 + 21 / 2);
    EXPECT_EQ(t->area_right, 100);
    EXPECT_EQ(t->wait, 0u);
    EXPECT_EQ(t->town, nullptr);
    EXPECT_EQ(ai_thread_index(t), 0) << "the free list is in pool order";
    // The area id 9 goes into the flags along with the mark and the stop; the reused record must
    // lose the id although it keeps the other two.
    t->flags |= kAiThreadMark | kAiThreadStop | (9u << kAiThreadAreaShift);
    free_ai_thread(t);
    // The expansion flag must come from this start, and the missing area must give zeros instead
    // of the box of the record's last user. The thread is not run, so its position does not
    // matter.
    AiScriptThread* again = start_ai_thread(1, 4, nullptr, kAiScriptFileExpansion);
    ASSERT_EQ(again, t) << "a freed record is the next handed out";
    EXPECT_EQ(again->flags, kAiThreadMark | kAiThreadStop | kAiThreadExpansionFile);
    EXPECT_EQ(again->centre_x, 0);
    EXPECT_EQ(again->area_left, 0);
}

TEST_F(AiScripts, AFullPoolDropsTheNextStartAndTheRunningThreadsGoOn) {
    load(".script Hold a\n" + park("a"));
    // The loop below makes one start more than this capacity, so its bound and this number belong
    // together.
    ASSERT_EQ(ai_thread_capacity(), 100);
    for (int i = 0; i < 101; ++i) {
        start_ai_script(ai_script_id("Hold"), 0, nullptr);
    }
    EXPECT_EQ(running_count(), 100);
    EXPECT_EQ(ai_thread_free_list.head, nullptr);
    frames(1);
    EXPECT_EQ(running_count(), 100);
    // The wait shows that all hundred threads had their turn in the one pass and reached the hold.
    for (AiScriptThread* t = ai_thread_run_list.head; t != nullptr; t = t->next) {
        EXPECT_EQ(t->wait, kAiScriptRetryWait);
    }
}

TEST_F(AiScripts, TheLoaderRefusesAFileWhoseTableRunsPastItsEnd) {
    // The table starts at 8 in a file of 16 bytes, which leaves 8 bytes where a single classic
    // entry takes 16.
    std::vector<uint8_t> cut = {8,   0,   0,   0,   36, 36, 36, 36,
                                'R', 's', 'c', 'u', 4,  0,  0,  0};  // no ending entry
    EXPECT_FALSE(set_ai_script_file(kAiScriptFileClassic, cut.data(), static_cast<uint32_t>(cut.size())));
    // An offset of 200 points outside the 8 bytes of this file. The call with a size of 3 then
    // gives a file too short for the offset word itself.
    std::vector<uint8_t> far = {200, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(set_ai_script_file(kAiScriptFileClassic, far.data(), static_cast<uint32_t>(far.size())));
    EXPECT_FALSE(set_ai_script_file(kAiScriptFileClassic, far.data(), 3));
    // The file in place is the one SetUp loaded, which has no scripts; finding "Rscu" would mean
    // that part of the refused table was taken in.
    EXPECT_EQ(find_ai_script(ai_script_id("Rscu")).position, 0u) << "the old file stays";
}

// --- the control opcodes ---------------------------------------------------------------------------------

TEST_F(AiScripts, ControlOpcodesJumpOrContinueByTheirTests) {
    struct Case {
        const char*           what;
        std::string           code;  // runs first; parks at "yes" or "no"
        std::function<void()> before;
        const char*           parks_at;     // "go" when the opcode retries
        // The word holds the type plus one, so that 0 can mean nothing is wanted: a hold on type 0
        // leaves 1, and want_units on type 7 leaves 8.
        int                   wanted = -1;  // the player's wanted-type word afterwards; -1: not looked at
    };
    auto nothing = [] {};
    // The first enemy unit in the map's list is one of players 1 and 2; only that owner's riches count.
    auto first_enemy_poor = [] {
        create_unit(kSoldier, 300, 300, 1);
        create_unit(kSoldier, 340, 300, 2);
        // The owners are 1 and 2, so 3 - first is the other one. The script asks for 500 minerals:
        // the first owner has 10 and the other 900, so an opcode that accepted any enemy would
        // jump and fail the row.
        int first                  = first_visible_unit()->owner;
        player_minerals[first]     = 10;
        player_minerals[3 - first] = 900;
    };
    auto completed = [](int type, int n) {
        for (int i = 0; i < n; ++i) {
            create_unit(type, 300 + 40 * i, 300, 0);  // a unit put on the map is complete
        }
    };
    // A unit still being made: it exists but is not counted complete.
    auto       being_made = [] { remove_completed_unit(create_unit(kSoldier, 300, 300, 0), false); };
    // Limits are tried on both sides. Two minutes are 120 seconds, so 119 goes on and 120 jumps.
    // The level rows work on a byte of 1: with a first operand of 0 the opcode jumps for 1 below 2
    // but not for 1 below 1, and with 7 it jumps for 1 above 0. Conditional jumps have "jump no"
    // behind them, so going on ends in a place of its own.
    const Case cases[]    = {
           {"jump", "jump yes\n", nothing, "yes"},
           {"a player without towns has none", "jump_if_town_count 0 yes\njump no\n", nothing, "yes"},
           {"nor one", "jump_if_town_count 1 yes\njump no\n", nothing, "no"},
           {"captains content", "hold_until_captains_content\njump yes\n",
            [] { ai_player(0)->flags |= kAiCaptainsContent; }, "yes"},
           {"captains not content", "hold_until_captains_content\njump yes\n", nothing, "go"},
           {"research done", "hold_until_research_done\njump yes\n",
            [] { ai_player(0)->flags |= kAiResearchDone; }, "yes"},
           {"research not done", "hold_until_research_done\njump yes\n", nothing, "go"},
           {"short of completed units: wanted, held", "hold_until_player_has 1 0\njump yes\n", nothing, "go", 1},
           {"a unit being made is not completed", "hold_until_player_has 1 0\njump yes\n", being_made, "go", 1},
           {"enough completed: nothing wanted", "hold_until_player_has 1 0\njump yes\n",
            [=] { completed(kSoldier, 1); }, "yes", 0},
           {"want_units goes on", "want_units 3 7\njump yes\n", [=] { completed(kWorker, 2); }, "yes", 8},
           {"a unit being made counts for 76", "hold_until_player_started 1 0\njump yes\n", being_made, "yes",
            0},
           {"none started", "hold_until_player_started 1 0\njump yes\n", nothing, "go", 1},
           {"types 5 and 30 count together", "hold_until_player_has_all 2 30\njump yes\n",
            [=] { completed(kTank, 2); }, "yes"},
           {"level byte below", "jump_by_level_byte 0 2 yes\njump no\n", [] { ai_player(0)->level_byte = 1; },
            "yes"},
           {"level byte not below", "jump_by_level_byte 0 1 yes\njump no\n",
            [] { ai_player(0)->level_byte = 1; }, "no"},
           {"level byte above", "jump_by_level_byte 7 0 yes\njump no\n", [] { ai_player(0)->level_byte = 1; },
            "yes"},
           {"no units of the type", "jump_if_no_units 0 yes\njump no\n", nothing, "yes"},
           {"units of the type", "jump_if_no_units 0 yes\njump no\n", [] { create_unit(kSoldier, 300, 300, 0); },
            "no"},
           {"jump_if_units without", "jump_if_units 0 yes\njump no\n", nothing, "no"},
           {"jump_if_units with", "jump_if_units 0 yes\njump no\n", [] { create_unit(kSoldier, 300, 300, 0); },
            "yes"},
           {"chance 255 always jumps", "jump_at_random 255 yes\njump no\n", nothing, "yes"},
           {"minutes not reached", "jump_after_minutes 2 yes\njump no\n", [] { elapsed_game_seconds = 119; },
            "no"},
           {"minutes reached", "jump_after_minutes 2 yes\njump no\n", [] { elapsed_game_seconds = 120; }, "yes"},
           {"rich", "jump_if_rich 100 50 yes\njump no\n",
            [] {
             // Exactly the amounts asked for, so reaching them is enough and they need not be
             // exceeded.
             player_minerals[0] = 100;
             player_gas[0]      = 50;
         },
            "yes"},
           {"short of gas", "jump_if_rich 100 50 yes\njump no\n",
            [] {
             // Plenty of minerals does not make up for the one missing gas; both amounts have to
             // be met.
             player_minerals[0] = 5000;
             player_gas[0]      = 49;
         },
            "no"},
           {"an enemy owns the type", "jump_if_enemy_owns 0 yes\njump no\n",
            [] { create_unit(kSoldier, 300, 300, 1); }, "yes"},
           {"only the player owns it", "jump_if_enemy_owns 0 yes\njump no\n",
            [] { create_unit(kSoldier, 300, 300, 0); }, "no"},
           {"an ally owns it", "jump_if_enemy_owns 0 yes\njump no\n",
            [] {
             // Player 0's stance towards 1 is what counts: the entry the other way round stays 0
             // and the jump is still not taken.
             player_alliances[0][1] = 1;
             create_unit(kSoldier, 300, 300, 1);
         },
            "no"},
           {"the first enemy is poor", "jump_if_enemy_rich 500 0 yes\njump no\n", first_enemy_poor, "no"},
           {"no enemy unit: continue", "jump_if_enemy_rich 0 0 yes\njump no\n", nothing, "no"},
           {"a call returns behind its operand", "enter_subscript sub\njump yes\nsub: leave_subscript\n",
            nothing, "yes"},
           {"skip_word and no_operation continue", "skip_word 65535\nno_operation\njump yes\n", nothing, "yes"},
           {"chat_and_jump goes to its position", "chat_and_jump yes \"Ready, set\"\njump no\n", nothing, "yes"},
           {"a held count reached continues", "hold_until_player_has_all 2 0\njump yes\n",
            [=] { completed(kSoldier, 2); }, "yes"},
           {"a held count not reached", "hold_until_player_has_all 2 0\njump yes\n",
            [=] { completed(kSoldier, 1); }, "go", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The units of the row before must be gone, as many rows rely on a type being absent. The
        // tables and player records are then reset by hand.
        scene_.start();
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                player_alliances[a][b] = a == b ? 1 : 0;
            }
            player_minerals[a] = 0;
            player_gas[a]      = 0;
        }
        elapsed_game_seconds = 0;
        reset_ai_players();
        // Must come after the resets, which would wipe the flags and riches it sets.
        c.before();
        load("go: " + c.code + park("yes") + park("no"));
        AiScriptThread* t = start("go");
        frames(1);
        // Looked at before the position, because an ended record keeps its last position and could
        // pass for a parked one.
        ASSERT_TRUE(t->running);
        EXPECT_EQ(t->position, classic_.label(c.parks_at));
        EXPECT_EQ(t->wait, kAiScriptRetryWait);
        if (c.wanted >= 0) {
            EXPECT_EQ(ai_player(0)->wanted_type, c.wanted);
        }
    }
}

TEST_F(AiScripts, ARandomJumpDrawsOnceUnderItsOwnIdAndJumpsOnTheLowByte) {
    // Operand 0 gives the smallest chance: one low byte out of 256, zero itself, takes the jump.
    // An opcode that jumped on "less than" could not jump here at all.
    load("go: jump_at_random 0 yes\njump no\n" + park("yes") + park("no"));
    for (int run = 0; run < 40; ++run) {
        // The pool is set up again but the generator is not reseeded, so the rounds go through
        // successive draws.
        init_ai_thread_pool();
        // The draw the opcode will make, taken from a copy of the generator's state.
        const GameRandomState saved = game_random_state;
        // The peek is made under id 1, which keeps it out of the count for id 52 that the test
        // compares. With the state put back, the opcode then draws this same number.
        const int             next  = game_random(1) & 0xFF;
        game_random_state           = saved;
        const int32_t   before      = get_random_call_count(52);
        AiScriptThread* t           = start("go");
        frames(1);
        EXPECT_EQ(get_random_call_count(52), before + 1);
        EXPECT_EQ(t->position, classic_.label(next == 0 ? "yes" : "no"));
    }
}

TEST_F(AiScripts, AHoldRetriesThirtyOneFramesApartReadingItsOperandsAgain) {
    load("go: hold_until_player_has_all 1 0\njump yes\n" + park("yes"));
    AiScriptThread* t = start("go");
    frames(1);
    EXPECT_EQ(t->position, classic_.label("go"));
    EXPECT_EQ(t->wait, 30u);
    // The soldier appears after the first try has failed. The next 30 passes count the wait from
    // 30 to 0 without running the thread; the 31st reads the hold again, finds the soldier and
    // goes on to "yes".
    create_unit(kSoldier, 300, 300, 0);
    frames(30);
    EXPECT_EQ(t->position, classic_.label("go")) << "the 30th pass after still waits";
    EXPECT_EQ(t->wait, 0u);
    frames(1);
    EXPECT_EQ(t->position, classic_.label("yes"));
}

TEST_F(AiScripts, APauseOfNFramesRunsAgainNPlusOneFramesLater) {
    for (uint32_t n : {0u, 1u, 45u}) {
        SCOPED_TRACE(n);
        load("go: pause " + std::to_string(n) + "\njump yes\n" + park("yes"));
        AiScriptThread* t = start("go");
        frames(1);
        EXPECT_EQ(t->wait, scale_ai_wait(0, n));
        // One opcode byte and a two-byte operand make 3, so a paused thread rests behind its
        // opcode, while a hold stays on it. Even with a wait of 0 the jump comes in the next pass,
        // not in the same one.
        EXPECT_EQ(t->position, classic_.label("go") + 3);
        // The count of passes goes through scale_ai_wait as well, so the test holds whatever that
        // makes of n for player 0.
        frames(static_cast<int>(scale_ai_wait(0, n)));
        EXPECT_EQ(t->position, classic_.label("go") + 3) << "still waiting";
        frames(1);
        EXPECT_EQ(t->position, classic_.label("yes"));
    }
}

TEST_F(AiScripts, ThreadControlEndsSpawnsMarksAndStops) {
    // The opcodes that let their thread go on have a hold behind them, so the thread stays in the
    // run list to be looked at.
    load(
        "ender: end_thread\n"
        "spawner: spawn_thread child\n" +
        park("parent") + park("child") + "marked: mark_thread\n" + park("marked_hold") +
        "stopper: stop_marked_threads\n" + park("stopper_hold"));

    const int32_t   area[4] = {0, 0, 64, 32};
    AiScriptThread* e       = start("ender");
    frames(1);
    EXPECT_FALSE(e->running);
    EXPECT_EQ(ai_thread_free_list.head, e) << "an ended thread heads the free list";

    init_ai_thread_pool();
    init_towns();
    AiScriptThread* parent = start("spawner", 2, area);
    frames(1);
    ASSERT_EQ(running_count(), 2);
    // The new thread is put at the head, in front of the one being run, and the walk moves away
    // from the head. That is why its wait is still 0 after this pass.
    AiScriptThread* child = ai_thread_run_list.head;
    EXPECT_NE(child, parent);
    EXPECT_EQ(child->position, classic_.label("child"));
    EXPECT_EQ(child->wait, 0u) << "a thread started in a pass first runs in the next";
    EXPECT_EQ(child->player, 2u);
    // Player and area are taken over from the parent; the middle of 0 to 64 is 32.
    EXPECT_EQ(child->centre_x, 32);
    frames(1);
    EXPECT_EQ(child->wait, kAiScriptRetryWait);

    // Newest first: the stopper runs before the older marked thread marks itself, so it is not stopped.
    init_ai_thread_pool();
    init_towns();
    AiScriptThread* marked  = start("marked");
    AiScriptThread* stopper = start("stopper");
    frames(1);
    EXPECT_EQ(marked->flags & kAiThreadStop, 0u);
    EXPECT_NE(marked->flags & kAiThreadMark, 0u);
    // Sent back by hand to run the stop a second time, now that the older thread has set its mark
    // and waits 30 passes in its hold.
    stopper->position = classic_.label("stopper");
    stopper->wait     = 0;
    frames(1);
    EXPECT_NE(marked->flags & kAiThreadStop, 0u);
    EXPECT_TRUE(marked->running) << "a stopped thread ends when its wait runs out, not at once";
    // The pass that set the stop took the wait from 30 to 29, these take it to 0, and in the one
    // after them the thread would run but ends instead.
    frames(29);
    EXPECT_TRUE(marked->running);
    frames(1);
    EXPECT_FALSE(marked->running);
    EXPECT_EQ(marked->position, classic_.label("marked_hold")) << "it ended without running";

    // Its record keeps the flags: the next thread on it ends at its first pass without running.
    AiScriptThread* heir = start("ender");
    ASSERT_EQ(heir, marked);
    frames(1);
    EXPECT_FALSE(heir->running);
    // Reading end_thread would have moved the position on by one, so an unchanged position proves
    // that no opcode was read.
    EXPECT_EQ(heir->position, classic_.label("ender"));
}

TEST_F(AiScripts, AReturnWithoutACallContinuesAtTheStartOfTheFile) {
    // The table's offset word is the first code read there: 36 (end_thread) when 32 bytes of code precede it.
    std::string code = "go: leave_subscript\n";
    // leave_subscript and these 31 opcodes take one byte each, so the table lies at 4 + 32 = 36.
    for (int i = 0; i < 31; ++i) {
        code += "no_operation\n";
    }
    load(code);
    ASSERT_EQ(classic_.bytes[0], 36);
    // The return position is one global word and not part of a thread, so a call made by an
    // earlier test could still stand in it.
    ai_script_return_position = 0;
    AiScriptThread* t         = start("go");
    frames(1);
    EXPECT_FALSE(t->running);
    EXPECT_EQ(t->position, 1u) << "it read the opcode at position 0";
}

// The thread the illegal-opcode hook below frees: an opcode of one thread ending another during a pass.
AiScriptThread* victim = nullptr;
// The hook's text argument is not needed. The record goes to the free list while run_ai_scripts is
// still in the middle of its walk.
void            free_victim(const char*) {
               free_ai_thread(victim);
}

TEST_F(AiScripts, AThreadFreedByAnotherDuringThePassIsSkippedAndTheWalkGoesOn) {
    load(park("hold") + "killer: illegal\n");
    AiScriptThread* oldest = start("hold");
    AiScriptThread* next   = start("hold");
    AiScriptThread* killer = start("killer");
    // The freed record is the very one the walk would take next. A walk that had fetched its
    // successor before running the killer would step from there into the free list.
    ASSERT_EQ(killer->next, next) << "newest first: the killer's pass goes on to `next`";
    victim            = next;
    ai_script_illegal = &free_victim;
    frames(1);
    // Taken out right after the pass, or a later illegal opcode would call it and free the old
    // victim again.
    ai_script_illegal = nullptr;
    EXPECT_FALSE(next->running);
    EXPECT_EQ(next->wait, 0u) << "the freed thread did not run in that pass";
    EXPECT_FALSE(killer->running) << "the illegal opcode ends its thread once its hook returns";
    EXPECT_TRUE(oldest->running);
    EXPECT_EQ(oldest->wait, kAiScriptRetryWait) << "the walk went on to the oldest thread";
    EXPECT_EQ(running_count(), 1);
}

TEST_F(AiScripts, AnAreaScriptRunsInTheBoxOfTheAreaWithItsIdAndTheStartersFile) {
    load(park("a"), park("x"));
    AiScriptThread* from = start("a", 2);
    // Both parks lie at position 4, so the starter still finds a hold there once its flag points
    // to the other file.
    from->flags |= kAiThreadExpansionFile;
    start_area_script(from, 5, expansion_.label("x"));
    AiScriptThread* area = ai_thread_run_list.head;
    ASSERT_NE(area, from);
    EXPECT_EQ(area->player, 2u);
    // The file bit is handed on by the starter and the id 5 sits in the bits from
    // kAiThreadAreaShift up; the equality also demands that no mark or stop is set.
    EXPECT_EQ(area->flags, kAiThreadExpansionFile | 5u << kAiThreadAreaShift);
    EXPECT_EQ(area->area_right - area->area_left, 2);
    EXPECT_EQ(area->centre_x, area->area_left + 1);
    frames(1);
    EXPECT_EQ(area->position, expansion_.label("x")) << "it runs the expansion file's code";
    EXPECT_EQ(area->wait, kAiScriptRetryWait);
}

// --- saved games -------------------------------------------------------------------------------------------

class AiScriptSaves : public AiScripts {
protected:
    std::string path(const char* name) { return (std::filesystem::path(tmp_.path()) / name).string(); }

    // save_to / load_from: the threads' chunk through a file of the test's folder.
    bool save_to(const std::string& file) {
        FILE* f = std::fopen(file.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        int ok = save_ai_threads(f);
        std::fclose(f);
        // Exactly 1 counts as success, and the file is closed before the result is judged, so a
        // failed save does not keep it open.
        return ok == 1;
    }
    static bool load_from(const std::string& file, uint32_t version) {
        FILE* f = std::fopen(file.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        int ok = load_ai_threads(version, f);
        std::fclose(f);
        return ok == 1;
    }

    // A pool as the classic layout stores it, written block by block so that a test can damage it.
    struct RawPool {
        // 100 records of 13 four-byte words, 5200 bytes in all, with the free list's head in the
        // four bytes behind them.
        std::vector<uint8_t> records  = std::vector<uint8_t>(100 * 52 + 4, 0);
        uint32_t             run_head = 0;
        // Writes a word with its low byte first. `field` counts words, not bytes: set(5, 1, 9)
        // puts the 9 at byte 5 * 52 + 4 = 264. The tests use word 0 for next, 1 for prev, 2 for
        // the position and 11 for the town.
        void                 set(int record, int field, uint32_t value) {
                            for (int i = 0; i < 4; ++i) {
                                records[static_cast<size_t>(record * 52 + field * 4 + i)] =
                                    static_cast<uint8_t>(value >> (8 * i));
            }
        }
        void set_free_head(uint32_t index) {
            for (int i = 0; i < 4; ++i) {
                records[100 * 52 + i] = static_cast<uint8_t>(index >> (8 * i));
            }
        }
    };
    bool write_raw(const std::string& file, const RawPool& pool) {
        FILE* f = std::fopen(file.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // The run list's head is the second word. Only its low byte is filled in, which is enough
        // for the largest value used here, 101.
        uint8_t heads[8] = {0, 0, 0, 0, static_cast<uint8_t>(pool.run_head), 0, 0, 0};
        // Two compressed blocks in a fixed order: the records with the free head behind them, then
        // the heads. The second is not written if the first fails.
        bool    ok       = write_compressed_block(pool.records.data(), pool.records.size(), f) != 0 &&
                  write_compressed_block(heads, sizeof heads, f) != 0;
        std::fclose(f);
        return ok;
    }
    // A sound raw pool: record 0 running alone, records 1..99 free in order.
    static RawPool sound_pool() {
        RawPool pool;
        pool.run_head = 1;
        pool.set(0, 2, 40);  // position
        // A link is the record's index plus one, and 0 means none. Record 5 gets next 7, which is
        // record 6, and prev 5, which is record 4. In the same way run_head 1 names record 0 and
        // the free head 2 names record 1.
        for (int i = 1; i < 100; ++i) {
            pool.set(i, 0, i + 1 < 100 ? static_cast<uint32_t>(i + 2) : 0);  // next
            pool.set(i, 1, i > 1 ? static_cast<uint32_t>(i) : 0);            // prev
        }
        pool.set_free_head(2);
        return pool;
    }

    test_support::TempFolder tmp_;
};

TEST_F(AiScriptSaves, ThreadsComeBackInTheirListsAndFreeRecordsAreSavedCleared) {
    load(park("a") + "b: mark_thread\n" + park("b_hold"));
    const int32_t   area[4] = {10, 20, 30, 40};
    AiScriptThread* first   = start("a", 0, area);
    AiScriptThread* freed   = start("b");
    AiScriptThread* marked  = start("b", 2);
    // The first pass marks and holds with a wait of 30 and the next two bring it down to 28, so a
    // wait that was lost or set afresh by the load would show.
    frames(3);
    freed->flags |= kAiThreadStop;
    free_ai_thread(freed);
    // A copy by value: the save writes free records cleared, and this shows that the clearing does
    // not reach the live record.
    const AiScriptThread freed_before = *freed;
    ASSERT_TRUE(save_to(path("threads.bin")));
    EXPECT_EQ(freed->flags, freed_before.flags) << "saving leaves the live records as they were";
    EXPECT_EQ(freed->position, freed_before.position);
    EXPECT_NE(freed->position, 0u);

    struct Seen {
        int      index;
        uint32_t position, wait, player, flags;
        int32_t  centre_x;
    };
    // Both lists are walked from their heads, so their order is compared along with the content.
    // The row with index -1 divides them; a record that changed lists would move it.
    auto snapshot = [] {
        std::vector<Seen> seen;
        for (AiScriptThread* t = ai_thread_run_list.head; t != nullptr; t = t->next) {
            seen.push_back({ai_thread_index(t), t->position, t->wait, t->player, t->flags, t->centre_x});
        }
        // A free record keeps only what a thread started in it takes over: the mark and the stop.
        seen.push_back({-1, 0, 0, 0, 0, 0});
        for (AiScriptThread* t = ai_thread_free_list.head; t != nullptr; t = t->next) {
            seen.push_back({ai_thread_index(t), 0, 0, 0, t->flags & (kAiThreadMark | kAiThreadStop), 0});
        }
        return seen;
    };
    const std::vector<Seen> before         = snapshot();
    const uint32_t          first_position = first->position;
    init_ai_thread_pool();
    init_towns();
    // A thread that is not in the file, so the load has to replace a running thread and cannot
    // pass on leftovers of the old pool.
    start("a", 5);
    ASSERT_TRUE(load_from(path("threads.bin"), 3));
    const std::vector<Seen> after = snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].index, before[i].index) << i;
        EXPECT_EQ(after[i].position, before[i].position) << i;
        EXPECT_EQ(after[i].wait, before[i].wait) << i;
        EXPECT_EQ(after[i].player, before[i].player) << i;
        EXPECT_EQ(after[i].flags, before[i].flags) << i;
        EXPECT_EQ(after[i].centre_x, before[i].centre_x) << i;
    }
    // The old pointers still serve, because each record comes back under its former index in the
    // same pool.
    EXPECT_TRUE(first->running && marked->running);
    EXPECT_FALSE(freed->running);
    EXPECT_EQ(ai_thread_free_list.head, freed);
    EXPECT_EQ(freed->flags & kAiThreadStop, kAiThreadStop) << "the stop of the freed thread came back";
    EXPECT_EQ(freed->position, 0u) << "the rest of a free record is saved cleared";
    // Forty passes outlast the 28 left to wait, so the hold has run again from its loaded
    // position.
    frames(40);
    EXPECT_TRUE(marked->running) << "the loaded threads go on running";

    init_ai_thread_pool();
    init_towns();
    // No pass follows this load, because the moved positions do not belong to any code of this
    // short script. A free record's position stays 0 and is not moved to 176.
    ASSERT_TRUE(load_from(path("threads.bin"), 0));
    EXPECT_EQ(first->position, first_position + 176) << "version 0 moves running positions on";
    EXPECT_EQ(freed->position, 0u);
}

TEST_F(AiScriptSaves, ADamagedPoolFailsAndLeavesTheRunningThreadsAlone) {
    // An undamaged pool is loaded first, so that a refusal further down comes from the one damage
    // and not from the way the test writes its files.
    ASSERT_TRUE(write_raw(path("sound.bin"), sound_pool()));
    ASSERT_TRUE(load_from(path("sound.bin"), 3)) << "the sound pool loads";
    EXPECT_EQ(ai_thread_run_list.head, &ai_script_threads[0]);
    EXPECT_EQ(ai_thread_run_list.head->position, 40u);

    // Each case spoils one value. Links 101 and 200 lie past 100, the link of the last record.
    // Clearing next in record 98 cuts off record 99. Record 5 should have prev 5, not 9. Link 2 in
    // record 99 leads back to record 1, the start of the free list. Word 11 gives the running
    // record 0 a town link.
    const struct {
        const char*                   what;
        std::function<void(RawPool&)> damage;
    } cases[] = {
        {"a run head past the pool", [](RawPool& p) { p.run_head = 101; }},
        {"a link past the pool", [](RawPool& p) { p.set(0, 0, 200); }},
        {"a record on neither list", [](RawPool& p) { p.set(98, 0, 0); }},
        {"a previous link that does not match", [](RawPool& p) { p.set(5, 1, 9); }},
        {"a list that loops", [](RawPool& p) { p.set(99, 0, 2); }},
        {"a running thread with a town", [](RawPool& p) { p.set(0, 11, 1); }},
    };
    load(park("a"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        init_ai_thread_pool();
        init_towns();
        // This thread takes record 0 at position 4, while the damaged files carry position 40 for
        // that record. A load that wrote records before it had checked them all would be seen
        // here.
        AiScriptThread* kept = start("a");
        frames(1);
        RawPool pool = sound_pool();
        c.damage(pool);
        ASSERT_TRUE(write_raw(path("damaged.bin"), pool));
        EXPECT_FALSE(load_from(path("damaged.bin"), 3));
        EXPECT_EQ(ai_thread_run_list.head, kept);
        EXPECT_EQ(running_count(), 1);
        EXPECT_EQ(kept->position, classic_.label("a"));
    }
}

TEST_F(AiScriptSaves, AWiderPoolKeepsItsFreeHeadInABlockOfItsOwn) {
    const EngineCapacities was = engine_capacities;
    // Changed before the load, which sets up the pool and so links its records for the new
    // capacity.
    set_extended_capacities(3400);
    ASSERT_EQ(ai_thread_capacity(), 200);
    load(park("a"));
    for (int i = 0; i < 150; ++i) {
        start("a", i % 4);
    }
    frames(1);
    ASSERT_TRUE(save_to(path("wide.bin")));
    init_ai_thread_pool();
    init_towns();
    ASSERT_TRUE(load_from(path("wide.bin"), 3));
    EXPECT_EQ(running_count(), 150);
    // Records are handed out in pool order, so the 150 running ones are 0 to 149 and the first
    // free one is 150.
    EXPECT_EQ(ai_thread_index(ai_thread_free_list.head), 150);
    // The pool has to be set up again once the capacities are back, as its free list still reaches
    // past record 99.
    engine_capacities = was;
    init_ai_thread_pool();
    init_towns();
}

// The pool keeps the bound past which no record was written since its set-up: its save writes the records
// from there on in their set-up form without reading them. The bytes are those of a save that read every
// record, a thread ended and one started again leave the bound where it was, and a load finds it again.
TEST_F(AiScriptSaves, TheRecordsPastTheWrittenBoundAreSavedInTheirSetUpFormUnread) {
    const EngineCapacities was = engine_capacities;
    set_extended_capacities(3400);
    ASSERT_EQ(ai_thread_capacity(), 200);
    load(park("a"));
    std::vector<AiScriptThread*> started;
    for (int i = 0; i < 40; ++i) {
        started.push_back(start("a", i % 4));
    }
    // Forty starts take records 0 to 39. Taking the last one also changes record 40, the new head
    // of the free list, so the bound is one past that.
    ASSERT_EQ(ai_thread_written_end, 41) << "the last thread handed out and the free list's new head";
    free_ai_thread(started[7]);
    // Freed last, so record 20 is the one the next start gets, while 7 stays free. Both lie below
    // 41, and so the bound has no reason to move.
    free_ai_thread(started[20]);
    ASSERT_NE(start("a", 1), nullptr);
    EXPECT_EQ(ai_thread_written_end, 41) << "records taken back are handed out again first";
    frames(1);
    const auto bytes_of = [](const std::string& file) {
        std::vector<uint8_t> bytes;
        FILE*                f = std::fopen(file.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        // `c` is an int so that a byte of 0xFF is not mistaken for the end of the file.
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
            bytes.push_back(static_cast<uint8_t>(c));
        }
        std::fclose(f);
        return bytes;
    };
    ASSERT_TRUE(save_to(path("bounded.bin")));
    const int bound       = ai_thread_written_end;
    // With the bound raised to the capacity, the next save reads every record and gives the bytes
    // to compare with. The raised bound is not put back by hand, as the set-up below brings it to
    // 0.
    ai_thread_written_end = ai_thread_capacity();
    ASSERT_TRUE(save_to(path("whole.bin")));
    EXPECT_EQ(bytes_of(path("bounded.bin")), bytes_of(path("whole.bin")));

    init_ai_thread_pool();
    init_towns();
    EXPECT_EQ(ai_thread_written_end, 0);
    ASSERT_TRUE(load_from(path("bounded.bin"), 3));
    // The set-up had just brought the bound to 0, so the 41 must have been worked out by the load.
    EXPECT_EQ(ai_thread_written_end, bound) << "the load finds the records as the set-up linked them";
    ASSERT_TRUE(save_to(path("again.bin")));
    EXPECT_EQ(bytes_of(path("again.bin")), bytes_of(path("whole.bin")));
    engine_capacities = was;
    init_ai_thread_pool();
    init_towns();
}

// --- bad byte code ---------------------------------------------------------------------------------------

TEST_F(AiScripts, BadByteCodeEndsOnlyItsThread) {
    // With .table the script table comes before the code, so that the code reaches the end of the
    // file; otherwise the cut operand would read on into the table. Opcode 84 wants six operand
    // bytes and finds three.
    const struct {
        const char* what;
        std::string code;  // "bad" starts it; .table lets code end the file
    } cases[] = {
        {"a byte above 112", "bad: .byte 113\n"},
        {"a cut operand at the end of the file", ".table\nbad: .byte 84 1 0 2\n"},
        {"a jump past the end", "bad: jump 60000\n"},
        {"a text without its NUL", ".table\nbad: .byte 39 4 0\n.text \"no end\"\n"},
        {"a loop without a wait", "bad: no_operation\njump bad\n"},
        {"an unknown unit type", "bad: jump_if_units 228 bad\n"},
        {"a mod type past the type count", "bad: hold_until_player_has_all 1 256\n"},
        {"a town hold without a town", "bad: hold_until_town_has 1 7\n"},
        {"a town count hold without a town", "bad: hold_until_town_started 1 7\n"},
        {"a race jump without a town", "bad: jump_by_enemy_race bad bad bad\n"},
        {"a ground walk without a town", "bad: jump_if_small_ground 3 bad\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(park("good") + c.code);
        // Started first, so it runs after `bad` in the pass; its wait then shows that the walk
        // survived the end of the other thread.
        AiScriptThread* good = start("good");
        AiScriptThread* bad  = start("bad");
        frames(1);
        EXPECT_FALSE(bad->running);
        EXPECT_TRUE(good->running) << "the walk goes on past the thread that ended";
        EXPECT_EQ(good->wait, kAiScriptRetryWait);
        EXPECT_EQ(running_count(), 1);
    }
}

// --- scheduling in two processes -------------------------------------------------------------------------

// A busy schedule: random branches, spawns, marks, stops and holds over 400 frames; the digest is the pool,
// the lists and the generator.
std::string run_schedule() {
    Scene scene;
    scene.start(1700, 9);
    // Built after the scene has started and destroyed before it, so the tables go back to what the
    // scene set.
    SavedPlayerTables saved;
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        player_slots[s].type = s < 4 ? kSlotComputerGame : kSlotInactive;
    }
    seed_game_random(777);
    bool                       on = enable_game_random(true);
    // A thread at `top` forks, or marks itself and holds, or marks itself and stops the marked
    // threads. A fork adds a thread and then goes back to `top` or ends, so the number of running
    // threads keeps changing and both lists see traffic.
    fixture::AssembledAiScript a  = fixture::assemble_ai_script(
         ".script Busy top\n"
          "top: jump_at_random 128 fork\n"
          "  mark_thread\n"
          "  jump_at_random 40 stop\n"
          "  hold_until_player_has_all 1 0\n"
          "  jump top\n"
          "fork: spawn_thread top\n"
          "  jump_at_random 200 top\n"
          "  end_thread\n"
          "stop: stop_marked_threads\n"
          "  hold_until_player_has_all 1 0\n"
          "  jump top\n",
         false);
    EXPECT_EQ(a.error, "");
    set_ai_script_file(kAiScriptFileClassic, a.bytes.data(), static_cast<uint32_t>(a.bytes.size()));
    init_ai_thread_pool();
    init_towns();
    // FNV-1a over the pool as it stands after every pass, so that any difference in any frame shows.
    uint64_t digest = 1469598103934665603ull;
    int      visits = 0;
    // Takes a word byte by byte from the low end, so the digest does not depend on the byte order
    // of the machine.
    auto     mix    = [&digest](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            digest = (digest ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
        }
    };
    for (int frame = 0; frame < 400; ++frame) {
        // Frames 0, 50 and so on to 350 give eight starts, for players 0 to 3 and round again:
        // frame 250 gives 5 % 4 = 1.
        if (frame % 50 == 0) {
            start_ai_script(ai_script_id("Busy"), frame / 50 % 4, nullptr);
        }
        // The scripts hold for a soldier; putting one on the map for each of the four players now
        // lets holds succeed that failed before, so the digest covers both outcomes.
        if (frame == 200) {
            for (int p = 0; p < 4; ++p) {
                create_unit(kSoldier, 200 + 40 * p, 200, p);
            }
        }
        run_ai_scripts();
        for (AiScriptThread* t = ai_thread_run_list.head; t != nullptr; t = t->next) {
            // The index goes in and not the pointer, since addresses may differ between processes.
            // FNV-1a depends on the order of its input, so the order of the list counts as well.
            mix(static_cast<uint32_t>(ai_thread_index(t)));
            mix(t->position);
            mix(t->wait);
            mix(t->flags);
            ++visits;
        }
        // Closes the frame, so the same words divided differently over two frames give another
        // digest, and a frame without threads leaves a trace too.
        mix(0xFFFFFFFFu);
    }
    // The generator's state at the end catches an extra or missing draw that happened to change no
    // thread.
    mix(get_random_state());
    // Two schedules whose threads had all died at once would agree as well; this count rules that
    // out.
    EXPECT_GT(visits, 500) << "the schedule keeps threads running";
    // The shared state goes back to its set-up form, because the test calls this function twice in
    // one process and expects the second call to start like the first.
    enable_game_random(on);
    free_ai_scripts();
    init_ai_thread_pool();
    init_towns();
    return std::to_string(digest);
}

TEST(AiScriptSchedule, AScheduleRunsTheSameInOneProcessAndInTwo) {
    // One data folder for the whole test, so that the copy of the program logs into it too.
    test_support::TestDataFolder data;
    const std::string            first = run_schedule();
    // A second run in the same process shows that the first left nothing behind that changes the
    // result.
    EXPECT_EQ(run_schedule(), first);
    ::setenv("VANTRELL_AI_SCHEDULE_DIGEST", first.c_str(), 1);
    // The lambda captures nothing, so the digest reaches it through the environment, which has to
    // be set before the child starts.
    test_support::run_in_child([] {
        const char* parent = std::getenv("VANTRELL_AI_SCHEDULE_DIGEST");
        ASSERT_NE(parent, nullptr);
        // A std::string compared with a char pointer compares the text and not the address.
        EXPECT_EQ(run_schedule(), parent);
    });
}

}  // namespace
