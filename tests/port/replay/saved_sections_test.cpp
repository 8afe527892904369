// The program's own sections of a saved game, read as untrusted input: an extended game's save taken in
// mid-game, then damaged one way at a time (sizes, counts, lists, versions, unknown and missing sections).
// Every damaged file is refused with its reason before the game goes on from it, and leaves nothing of its
// sections pending; the forms a file may lawfully have (an older, shorter rules record) load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/saved_values.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/net/net_slots.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/tech/DatTables.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_players.h"
#include "port/formats/port_formats.h"
#include "port/game/port_extended_state.h"
#include "port/looks/port_player_colours.h"
#include "port/replay/port_extended_blocks.h"
#include "port/replay/port_saved_sections.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_modes.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSaveFrame = 30;

void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

uint32_t get32(const Bytes& in, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, in.data() + at, 4);
    return v;
}

struct Section {
    std::string tag;
    size_t      at;      // its header
    uint32_t    length;  // of its body
};

// The sections from the first (PLYR) to the end of the file, by their headers.
std::vector<Section> sections_of(const Bytes& file) {
    std::vector<Section> out;
    const std::string    text(file.begin(), file.end());
    size_t               at = text.find(std::string("PLYR\x01\x00", 6));
    while (at != std::string::npos && at + 20 <= file.size()) {
        const uint32_t length = get32(file, at + 16);
        out.push_back({text.substr(at, 4), at, length});
        at += 20 + static_cast<size_t>(length);
    }
    return out;
}

Section find_section(const Bytes& file, const std::string& tag) {
    for (const Section& s : sections_of(file)) {
        if (s.tag == tag) {
            return s;
        }
    }
    ADD_FAILURE() << "no section " << tag;
    return {tag, 0, 0};
}

Bytes body_of(const Bytes& file, const std::string& tag) {
    const Section s = find_section(file, tag);
    return Bytes(file.begin() + static_cast<long>(s.at + 20),
                 file.begin() + static_cast<long>(s.at + 20 + s.length));
}

Bytes section_bytes(const std::string& tag, const Bytes& body, uint16_t version = 1) {
    Bytes out(tag.begin(), tag.end());
    out.push_back(static_cast<uint8_t>(version));
    out.push_back(static_cast<uint8_t>(version >> 8));
    out.push_back(0);
    out.push_back(0);
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes with_body(const Bytes& file, const std::string& tag, const Bytes& body) {
    const Section s   = find_section(file, tag);
    Bytes         out = Bytes(file.begin(), file.begin() + static_cast<long>(s.at));
    const Bytes   one = section_bytes(tag, body, static_cast<uint16_t>(file[s.at + 4] | file[s.at + 5] << 8));
    out.insert(out.end(), one.begin(), one.end());
    out.insert(out.end(), file.begin() + static_cast<long>(s.at + 20 + s.length), file.end());
    return out;
}

Bytes inserted_after(const Bytes& file, const std::string& tag, const Bytes& section) {
    const Section s   = find_section(file, tag);
    Bytes         out = file;
    out.insert(out.begin() + static_cast<long>(s.at + 20 + s.length), section.begin(), section.end());
    return out;
}

Bytes without(const Bytes& file, const std::string& tag) {
    const Section s   = find_section(file, tag);
    Bytes         out = file;
    out.erase(out.begin() + static_cast<long>(s.at), out.begin() + static_cast<long>(s.at + 20 + s.length));
    return out;
}

Bytes compressed(const Bytes& data) {
    FILE* f = std::tmpfile();
    EXPECT_NE(write_compressed_block(data.data(), data.size(), f), 0u);
    Bytes out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

// The plain lists (each its length and indexes) of a list table's words in the form of runs (each list its
// length, its count of runs and each run's first and last number).
std::vector<uint32_t> plain_lists(const std::vector<uint32_t>& runs) {
    std::vector<uint32_t> out;
    size_t                at = 0;
    while (at + 2 <= runs.size()) {
        const uint32_t length = runs[at];
        const uint32_t count  = runs[at + 1];
        at += 2;
        std::vector<uint32_t> list;
        EXPECT_TRUE(2ull * count <= runs.size() - at &&
                    index_list_from_runs(runs.data() + at, count, length, list));
        at += 2ull * count;
        out.push_back(length);
        out.insert(out.end(), list.begin(), list.end());
    }
    EXPECT_EQ(at, runs.size()) << "the table ends with its last list";
    return out;
}

// Plain lists' words in the form of runs; words past the last whole list stay as they are.
std::vector<uint32_t> as_runs(const std::vector<uint32_t>& plain) {
    std::vector<uint32_t> out;
    size_t                at = 0;
    while (at < plain.size() && plain[at] <= plain.size() - at - 1) {
        const std::vector<uint32_t> list(plain.begin() + static_cast<long>(at) + 1,
                                         plain.begin() + static_cast<long>(at + 1 + plain[at]));
        const std::vector<uint32_t> runs = index_runs(list);
        out.push_back(plain[at]);
        out.push_back(static_cast<uint32_t>(runs.size() / 2));
        out.insert(out.end(), runs.begin(), runs.end());
        at += 1 + plain[at];
    }
    out.insert(out.end(), plain.begin() + static_cast<long>(at), plain.end());
    return out;
}

// A list table of these words as the writer stores it (a byte count, then one compressed block), or with
// another byte count claimed.
Bytes list_table_words(const std::vector<uint32_t>& words, int64_t claimed = -1) {
    Bytes raw;
    for (const uint32_t w : words) {
        put32(raw, w);
    }
    Bytes out;
    put32(out, claimed >= 0 ? static_cast<uint32_t>(claimed) : static_cast<uint32_t>(raw.size()));
    const Bytes block = compressed(raw);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// A list table of these plain lists, in the form of runs the writer stores.
Bytes list_table(const std::vector<uint32_t>& plain, int64_t claimed = -1) {
    return list_table_words(as_runs(plain), claimed);
}

// The words of a list table stored at `at` of the body.
std::vector<uint32_t> list_words(const Bytes& body, size_t at) {
    const uint32_t bytes = get32(body, at);
    FILE*          f     = std::tmpfile();
    std::fwrite(body.data() + at + 4, 1, body.size() - at - 4, f);
    std::rewind(f);
    std::vector<uint32_t> words(bytes / 4);
    EXPECT_EQ(read_compressed_block(words.data(), bytes, f), 1);
    std::fclose(f);
    return words;
}

int32_t still_clock() {
    return 1000;
}

class SavedSections : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        saved_state_ = program_state;
        std::memcpy(levels_, ai_kept_level_words, sizeof levels_);
    }
    void TearDown() override {
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        close_saved_game();
        clear_restoring_flag();
        set_save_path_override(nullptr);
        forget_own_sections();
        std::memcpy(ai_kept_level_words, levels_, sizeof levels_);
        clear_slot_custom_colours();
        set_current_rules(false, 0, false);
        map_reload_requested = false;
        program_state        = saved_state_;
    }

    // The map's game saved at kSaveFrame, as the file's bytes; before_save runs just before the save.
    Bytes saved_game(const char* map_name, const std::function<void()>& before_save = {}) {
        const std::string path = tmp_ / "game.snx";
        std::string       save_error;
        DemoGameOptions   options;
        options.map       = plat::classic_to_native(install_ + "/" + map_name);
        options.frame_cap = kSaveFrame + 2;
        // The eight-player map leaves no seat for a watcher: its eight computers play, and the save is made
        // as the first of them would make it had a human taken that seat (a save needs its one human). The
        // two-player map's watcher is that human.
        options.watcher     = std::string(map_name) != fixture::kGreatMapName;
        options.after_frame = [&](uint32_t frame) {
            if (frame == kSaveFrame) {
                const uint8_t type   = player_slots[0].type;
                player_slots[0].type = options.watcher ? type : static_cast<uint8_t>(kSlotHumanOccupied);
                if (before_save) {
                    before_save();
                }
                set_save_path_override(path.c_str());
                if (save_game(1, "Mire", 0) != 1) {
                    save_error = saved_game_error();
                }
                set_save_path_override(nullptr);
                player_slots[0].type = type;
            }
        };
        const DemoGameResult game = play_demo_game(options);
        EXPECT_TRUE(game.ready) << game.error;
        EXPECT_EQ(save_error, "");
        Bytes bytes;
        EXPECT_TRUE(plat::read_file(path, bytes));
        return bytes;
    }

    // Loads the bytes as the program loads a save: "" when the game started from them, else the reason.
    std::string load(const Bytes& bytes) {
        const std::string path = tmp_ / "load.snx";
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        if (open_saved_game_path(path.c_str()) != 1) {
            return saved_game_error();
        }
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        if (ready != 1) {
            const std::string why = saved_game_error();
            return why.empty() ? "refused without a reason" : why;
        }
        return "";
    }

    void end_loaded_game() {
        set_game_clock(&still_clock);
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
    int16_t                      saved_state_ = 0;
    uint16_t                     levels_[kAiLevelSlots]{};
};

TEST_F(SavedSections, AClassicGameSavesNoOwnSectionAndAnExtendedOneSavesThemInTheirPlaces) {
    std::vector<std::string> classic;
    {
        // The demo game under the classic rules: nothing of the program's own is in play.
        test_support::ClassicGames classic_rules;
        for (const Section& s : sections_of(saved_game(fixture::kDemoMapName))) {
            classic.push_back(s.tag);
        }
    }
    EXPECT_EQ(classic, (std::vector<std::string>{"PLYR", "GAME", "IMGS", "SPRT", "THNG", "FLNG", "UNIT",
                                                 "BULT", "ORDR", "CREP", "DECY", "MAPS", "TRIG", "STRS",
                                                 "SELS", "PATH", "AI  ", "DATS", "VIEW"}));
    // The current layout keeps the lists as runs; the layout before it (as older versions wrote it) as the
    // plain numbers, and it loads alike.
    size_t sizes[2] = {};
    for (const uint32_t layout : {kSaveLayoutVersion, 3u}) {
        SCOPED_TRACE(layout);
        const uint32_t before   = set_written_save_layout_version(layout);
        const Bytes    extended = saved_game(fixture::kGreatMapName);
        set_written_save_layout_version(before);
        sizes[layout == 3 ? 1 : 0] = extended.size();
        const auto lists_of        = [layout](const Bytes& body, size_t at) {
            return layout == 3 ? list_words(body, at) : plain_lists(list_words(body, at));
        };
        const Bytes rules = body_of(extended, "VQGM");
        ASSERT_GT(rules.size(), 236u);
        EXPECT_EQ(get32(rules, 0), 224u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rules.data() + 4)), "vantrell");
        EXPECT_EQ(get32(rules, 4 + 68), 24u) << "the simulation's revision";
        EXPECT_EQ(get32(rules, 228), 0u) << "no players beyond the classic slots";
        const std::vector<uint32_t> first = lists_of(rules, 232);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.size(), 2 + first[0] + first[1 + first[0]])
            << "two lists, each its length and indexes";
        const Bytes state = body_of(extended, "VQST");
        ASSERT_GT(state.size(), kStateRecordSize);
        OwnStateRecord record{};
        std::memcpy(&record, state.data(), sizeof record);
        EXPECT_EQ(record.hash.frame, kSaveFrame);
        EXPECT_EQ(record.hash.version, 13u);
        EXPECT_EQ(record.zero, 0u);
        const std::vector<uint32_t> second = lists_of(state, kStateRecordSize);
        size_t                      at = 0, lists = 0;
        while (at < second.size()) {
            at += 1 + second[at];
            ++lists;
        }
        EXPECT_EQ(at, second.size());
        EXPECT_EQ(lists, kSecondListCount);

        // The file as written loads, and the load keeps its state record for the check at the game's start.
        EXPECT_EQ(load(extended), "");
        EXPECT_TRUE(own_sections_read());
        EXPECT_TRUE(saved_state_loaded());
        EXPECT_EQ(saved_state_record().hash.domains[0], record.hash.domains[0]);
        end_loaded_game();
        // The next game is a new one, not this save's again.
        close_saved_game();
        clear_restoring_flag();
        forget_own_sections();
    }
    EXPECT_LT(sizes[0] * 2, sizes[1]) << "a save of the same game, its tables' records as reset left out";
}

TEST_F(SavedSections, CustomColoursAndLevelsInUseAddTheirSectionsAndTheColoursComeBackWithTheLoad) {
    // Saved with a custom colour for slot 3 and the difficulty levels in use (rules flags bit 2).
    const Bytes file = saved_game(fixture::kGreatMapName, [] {
        set_slot_custom_colour(3, 10, 200, 30, false);
        set_current_rules(program_rules_apply(), rules_flags() | kRulesLevelsBit, mod_content_applies());
    });
    set_current_rules(false, 0, false);
    clear_slot_custom_colours();
    std::vector<std::string> tags;
    for (const Section& s : sections_of(file)) {
        tags.push_back(s.tag);
    }
    ASSERT_GE(tags.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(tags.begin() + 1, tags.begin() + 5),
              (std::vector<std::string>{"GAME", "VQGM", "VQRC", "VQAI"}));
    const Bytes colours = body_of(file, "VQRC");
    ASSERT_EQ(colours.size(), 4u + 65 * 4);
    EXPECT_EQ(get32(colours, 0), 65u);
    for (size_t slot = 0; slot < 65; ++slot) {
        const Bytes entry(colours.begin() + static_cast<long>(4 + 4 * slot),
                          colours.begin() + static_cast<long>(8 + 4 * slot));
        EXPECT_EQ(entry, slot == 3 ? (Bytes{1, 10, 200, 30}) : Bytes(4, 0)) << slot;
    }
    const Bytes levels = body_of(file, "VQAI");
    ASSERT_EQ(levels.size(), 4u + 130);
    EXPECT_EQ(get32(levels, 0), 65u);

    EXPECT_EQ(load(file), "");
    uint8_t rgb[3] = {};
    ASSERT_TRUE(get_slot_custom_colour(3, rgb));
    EXPECT_EQ(Bytes(rgb, rgb + 3), (Bytes{10, 200, 30}));
    EXPECT_FALSE(get_slot_custom_colour(4, rgb));
    end_loaded_game();
}

TEST_F(SavedSections, EveryDamagedOwnSectionIsRefusedWithItsReasonAndLeavesNothingPending) {
    const Bytes file  = saved_game(fixture::kGreatMapName);
    const Bytes rules = body_of(file, "VQGM");
    const Bytes state = body_of(file, "VQST");
    ASSERT_GT(rules.size(), 236u);
    const Bytes                 record(rules.begin() + 4, rules.begin() + 4 + 224);
    const std::vector<uint32_t> first = plain_lists(list_words(rules, 232));
    const auto                  pool  = static_cast<uint32_t>(engine_capacities.sprites);

    // A VQGM body: its size word, the record (of that size), the extended flag and the list table.
    auto rules_body = [&](uint32_t size, const Bytes& bytes, uint32_t extended, const Bytes& lists) {
        Bytes out;
        put32(out, size);
        out.insert(out.end(), bytes.begin(), bytes.end());
        put32(out, extended);
        out.insert(out.end(), lists.begin(), lists.end());
        return out;
    };
    auto with_rules = [&](const Bytes& changed_record) {
        return with_body(file, "VQGM", rules_body(224, changed_record, 0, list_table(first)));
    };
    auto with_first_lists = [&](const std::vector<uint32_t>& words, int64_t claimed = -1) {
        return with_body(file, "VQGM", rules_body(224, record, 0, list_table(words, claimed)));
    };
    auto per_slot = [](uint32_t count, size_t bytes) {
        Bytes out;
        put32(out, count);
        out.resize(4 + bytes, 0);
        return out;
    };
    Bytes other_revision                               = record;
    other_revision[68]                                 = 23;
    Bytes bad_trigger                                  = state;
    bad_trigger[16]                                    = 2;
    Bytes versioned_rules                              = file;
    versioned_rules[find_section(file, "VQGM").at + 4] = 2;
    Bytes versioned_state                              = file;
    versioned_state[find_section(file, "VQST").at + 4] = 2;
    // The second table with the first two indexes of its first list (the unit table's free list) swapped.
    std::vector<uint32_t> second = plain_lists(list_words(state, kStateRecordSize));
    ASSERT_GE(second.size(), 3u);
    ASSERT_GE(second[0], 2u);
    std::swap(second[1], second[2]);
    Bytes       reordered(state.begin(), state.begin() + kStateRecordSize);
    const Bytes reordered_lists = list_table(second);
    reordered.insert(reordered.end(), reordered_lists.begin(), reordered_lists.end());
    Bytes cut_rules = rules_body(224, record, 0, list_table(first));
    cut_rules.resize(100);

    struct Case {
        const char* what;
        Bytes       bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a rules record of 100 bytes", with_body(file, "VQGM", rules_body(100, Bytes(100, 0), 0, {})),
         "the saved game's rule record is of a size no form has (100)"},
        {"a rules section cut inside its record", with_body(file, "VQGM", cut_rules),
         "rule record is cut short"},
        {"rules of another revision", with_rules(other_revision),
         "another revision of Vantrell's simulation"},
        {"an extended flag of 2", with_body(file, "VQGM", rules_body(224, record, 2, list_table(first))),
         "extended-players flag is neither on nor off"},
        {"a list longer than its pool",
         [&] {
             std::vector<uint32_t> words = {pool + 1};
             for (uint32_t i = 0; i <= pool; ++i) {
                 words.push_back(i);
             }
             words.push_back(0);
             return with_first_lists(words);
         }(),
         "the first list table holds a list longer than its pool"},
        {"a repeated index", with_first_lists({2, 5, 5, 0}), "the first list table names a record twice"},
        {"an index past its pool", with_first_lists({1, pool, 0}),
         "the first list table names a record outside its pool"},
        {"a list table of 6 bytes", with_first_lists({0, 0}, 6), "not a multiple of 4"},
        {"a list table claiming 4 GiB", with_first_lists({0, 0}, 0xFFFFFFFC),
         "the first list table is refused"},
        {"a list table with a word after its lists", with_first_lists({0, 0, 7}),
         "the first list table holds more than its lists"},
        {"a list table with one list", with_first_lists({0}), "holds fewer lists than it must"},
        {"a run past its list's length",
         with_body(file, "VQGM", rules_body(224, record, 0, list_table_words({2, 1, 0, 5, 0, 0}))),
         "the first list table holds runs that are not its list's"},
        {"a list without runs",
         with_body(file, "VQGM", rules_body(224, record, 0, list_table_words({3, 0, 0, 0}))),
         "the first list table holds runs that are not its list's"},
        {"runs cut short",
         with_body(file, "VQGM", rules_body(224, record, 0, list_table_words({2, 2, 0, 0, 1}))),
         "the first list table holds runs that are not its list's"},
        {"VQRA of 64 slots", inserted_after(file, "VQGM", section_bytes("VQRA", per_slot(64, 65))),
         "VQRA section is not of 65 slots"},
        {"VQRC cut short", inserted_after(file, "VQGM", section_bytes("VQRC", per_slot(65, 100))), "VQRC"},
        {"VQHC of 64 slots", inserted_after(file, "VQGM", section_bytes("VQHC", per_slot(64, 64))),
         "VQHC section is not of 65 slots"},
        {"VQHC of 66 slots", inserted_after(file, "VQGM", section_bytes("VQHC", per_slot(66, 66))),
         "VQHC section is not of 65 slots"},
        {"VQMD of 100 bytes", inserted_after(file, "VQGM", section_bytes("VQMD", Bytes(100, 0))),
         "VQMD section is of another size"},
        {"an unknown section after the rules",
         inserted_after(file, "VQGM", section_bytes("VQZZ", Bytes(8, 0))),
         "IMGS section is missing or out of order"},
        {"the rules section of version 2", versioned_rules, "VQGM section is of version 2"},
        {"the state section of version 2", versioned_state, "VQST section is of a version"},
        {"an unknown section after the state",
         inserted_after(file, "VQST", section_bytes("VQZZ", Bytes(8, 0))), "bytes after its last section"},
        {"a state section without its rules", without(file, "VQGM"),
         "state section stands without its rules section"},
        {"rules without their state section", without(file, "VQST"), "before its VQST section"},
        {"a save cut just before its state section",
         Bytes(file.begin(), file.begin() + static_cast<long>(find_section(file, "VQST").at)),
         "the saved game is cut short before its VQST section"},
        {"a state section cut inside its record",
         with_body(file, "VQST", Bytes(state.begin(), state.begin() + 60)), "state record is cut short"},
        {"a trigger byte of 2", with_body(file, "VQST", bad_trigger),
         "state record holds values no game has"},
        {"lists other than the tables'", with_body(file, "VQST", reordered),
         "second list table disagrees with its tables"},
        {"wide records", inserted_after(file, "VQST", section_bytes("VQWI", Bytes(16, 0))),
         "VQWI section is of an option this build does not have"},
    };
    for (const Case& c : cases) {
        const std::string why = load(c.bytes);
        EXPECT_NE(why.find(c.reason), std::string::npos)
            << c.what << ": " << why << "\n"
            << [&] {
                   std::string tags;
                   for (const Section& s : sections_of(c.bytes)) {
                       tags += s.tag + " ";
                   }
                   return "the file's sections: " + tags;
               }();
        EXPECT_FALSE(own_sections_read()) << c.what;
        EXPECT_FALSE(saved_state_loaded()) << c.what;
        EXPECT_FALSE(game_running) << c.what;
        close_saved_game();
        clear_restoring_flag();
    }
    Bytes log;
    plat::read_file(data_ / "vantrell_save.log", log);
    EXPECT_NE(
        std::string(log.begin(), log.end()).find("refused: another revision of Vantrell's simulation\n"),
        std::string::npos);

    // The older forms of the rules record load: 128 bytes (no mod dependencies) and 72.
    for (const uint32_t size : {128u, 72u}) {
        const Bytes older =
            with_body(file, "VQGM",
                      rules_body(size, Bytes(record.begin(), record.begin() + size), 0, list_table(first)));
        EXPECT_EQ(load(older), "") << size;
        EXPECT_TRUE(saved_state_loaded()) << size;
        end_loaded_game();
    }
}

// A game whose dat tables count techs and upgrades above the classic ones keeps their state in VQMT, after
// the state section: the load brings it back over what the game before it researched, and a damaged block
// is refused with its reason, leaving the tables as a map load sets them.
TEST_F(SavedSections, TheModTechsStateComesBackWithTheLoadAndADamagedOneIsRefused) {
    const int32_t techs    = tech_count_value;
    const int32_t upgrades = upgrade_count_value;
    const Bytes   file     = saved_game(fixture::kGreatMapName, [] {
        tech_count_value            = 50;
        upgrade_count_value         = 64;
        *mod_tech_byte(45, 3, 1)    = 1;
        *mod_tech_byte(49, 64, 0)   = 0;
        *mod_upgrade_byte(63, 7, 0) = 2;
    });
    tech_count_value       = techs;
    upgrade_count_value    = upgrades;
    std::vector<std::string> tags;
    for (const Section& s : sections_of(file)) {
        tags.push_back(s.tag);
    }
    const auto state = std::find(tags.begin(), tags.end(), "VQST");
    const auto mod   = std::find(tags.begin(), tags.end(), "VQMT");
    ASSERT_NE(mod, tags.end());
    EXPECT_LT(state, mod);
    const Bytes body = body_of(file, "VQMT");
    ASSERT_GT(body.size(), 8u);
    EXPECT_EQ(get32(body, 0), 50u);
    EXPECT_EQ(get32(body, 4), 64u);

    reset_mod_tech_tables();
    *mod_tech_byte(46, 0, 1) = 1;  // the game before the load's
    EXPECT_EQ(load(file), "");
    EXPECT_EQ(*mod_tech_byte(45, 3, 1), 1);
    EXPECT_EQ(*mod_tech_byte(49, 64, 0), 0);
    EXPECT_EQ(*mod_upgrade_byte(63, 7, 0), 2);
    EXPECT_EQ(*mod_tech_byte(46, 0, 1), 0);
    end_loaded_game();
    forget_own_sections();

    // A changed byte inside the techs' block: the block's checksum refuses it.
    Bytes damaged = body;
    damaged[8 + 12] ^= 0x21;
    *mod_tech_byte(46, 0, 1) = 1;
    const std::string why    = load(with_body(file, "VQMT", damaged));
    EXPECT_NE(why.find("mod techs' block is refused"), std::string::npos) << why;
    EXPECT_EQ(*mod_tech_byte(46, 0, 1), 0);
    EXPECT_EQ(*mod_tech_byte(45, 3, 1), 0);
    reset_mod_tech_tables();
}

// The set-up's colours of a game (a built-in colour for the local slot, a custom one for the slot of the
// set-up's first row) come back with its save in a run whose set-up chose none.
TEST_F(SavedSections, TheSetUpsColoursComeBackWithTheLoad) {
    constexpr int kBuiltIn = 40;
    constexpr int kRowSlot = 1;
    uint8_t       expected[8];
    uint8_t       minimap = 0;
    ASSERT_TRUE(builtin_colour(kBuiltIn, expected, &minimap));
    reset_game_setup_extras();
    set_setup_rules(1);
    set_setup_colour(0, kBuiltIn);
    set_slot_colour_rgb(1, 0x20, 0x80, 0xe0);
    add_setup_row(kRowSlot);
    int         local = -1;
    uint8_t     at_save[8]{};
    const Bytes file = saved_game(fixture::kDemoMapName, [&] {
        local = local_player_slot;
        if (local >= 0 && local < kClassicPlayerSlots) {
            std::memcpy(at_save, player_color_ramps[local], 8);
        }
    });
    ASSERT_TRUE(local >= 0 && local < kClassicPlayerSlots && local != kRowSlot) << local;
    ASSERT_EQ(std::memcmp(at_save, expected, 8), 0) << "the saved game had the set-up's colour";

    reset_game_setup_extras();
    clear_slot_custom_colours();
    EXPECT_EQ(load(file), "");
    EXPECT_EQ(std::memcmp(player_color_ramps[local], expected, 8), 0) << "the local slot's colour is lost";
    uint8_t rgb[3] = {};
    ASSERT_TRUE(get_slot_custom_colour(kRowSlot, rgb)) << "the row's custom colour is lost";
    EXPECT_EQ(Bytes(rgb, rgb + 3), (Bytes{0x20, 0x80, 0xe0}));
    end_loaded_game();
    reset_game_setup_extras();
}

// A game of 64 players saved in mid-game, its block 7 of the players beyond the classic slots changed: the
// load is refused by the block's number and leaves no extended player behind, and the next game started in
// the process plays every frame as the same game played before the refused load.
TEST_F(SavedSections, ARefusedExtendedLoadLeavesTheNextGameAsAFreshOne) {
    const std::string path = tmp_ / "wide.snx";
    DemoGameOptions   options;
    options.map                 = plat::classic_to_native(install_ + "/" + fixture::kSixtyFourMapName);
    options.melee_computers     = 63;
    options.seed                = 5;
    options.frame_cap           = kSaveFrame + 2;
    options.hash_frames         = true;
    const DemoGameResult before = play_demo_game(options);
    ASSERT_TRUE(before.ready) << before.error;
    std::string save_error = "not saved";
    options.after_frame    = [&](uint32_t frame) {
        if (frame == kSaveFrame) {
            set_save_path_override(path.c_str());
            save_error = save_game(1, "Wide", 0) == 1 ? "" : saved_game_error();
            set_save_path_override(nullptr);
        }
    };
    const DemoGameResult saving = play_demo_game(options);
    ASSERT_TRUE(saving.ready) << saving.error;
    ASSERT_EQ(save_error, "");
    EXPECT_EQ(saving.hashes, before.hashes) << "saving changed the game";
    Bytes file;
    ASSERT_TRUE(plat::read_file(path, file));
    const Section  state = find_section(file, "VQST");
    OwnStateRecord record{};
    std::memcpy(&record, file.data() + state.at + 20, sizeof record);
    EXPECT_EQ(record.extended, 1u);
    EXPECT_EQ(get32(body_of(file, "VQGM"), 228), 1u) << "the slot set-up follows the flag";

    // The start of block 7: six blocks after the state record.
    FILE* f = std::tmpfile();
    std::fwrite(file.data(), 1, file.size(), f);
    std::fseek(f, static_cast<long>(state.at + 20 + kStateRecordSize), SEEK_SET);
    for (int b = 1; b <= 6; ++b) {
        std::vector<uint8_t> skipped;
        ASSERT_EQ(read_claimed_block(skipped, extended_state_block_size(b), 1u << 20, f), nullptr) << b;
    }
    const long block_7 = std::ftell(f);
    std::fclose(f);
    Bytes damaged = file;
    damaged[static_cast<size_t>(block_7) + 20] ^= 0x5A;
    const std::string why = load(damaged);
    EXPECT_NE(why.find("the saved game's extended state is damaged: block 7"), std::string::npos) << why;
    EXPECT_FALSE(extended_players_enabled) << "the refused load left its players";
    if (game_running) {
        end_loaded_game();
    }
    forget_own_sections();

    options.after_frame       = nullptr;
    const DemoGameResult next = play_demo_game(options);
    ASSERT_TRUE(next.ready) << next.error;
    EXPECT_EQ(next.hashes, before.hashes) << "the refused load changed the next game";

    // The file as written loads, its slot set-up with it.
    EXPECT_EQ(load(file), "");
    EXPECT_TRUE(extended_players_enabled);
    EXPECT_EQ(extended_slot_count(), 65);
    end_loaded_game();
}

// A campaign mission's ready mark asks the next start to read its map again, which seats the map's slot
// set-up: a save loaded while the mark stands keeps its own. The 64-player game loads with the same slots,
// classic and extended, as without the mark, and the mark is spent.
TEST_F(SavedSections, ASaveLoadedWhileTheMapIsToBeReadAgainKeepsItsSlotSetUp) {
    const std::string path = tmp_ / "marked.snx";
    DemoGameOptions   options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kSixtyFourMapName);
    options.melee_computers = 63;
    options.seed            = 5;
    options.frame_cap       = kSaveFrame + 2;
    std::string save_error  = "not saved";
    options.after_frame     = [&](uint32_t frame) {
        if (frame == kSaveFrame) {
            set_save_path_override(path.c_str());
            save_error = save_game(1, "Marked", 0) == 1 ? "" : saved_game_error();
            set_save_path_override(nullptr);
        }
    };
    const DemoGameResult saving = play_demo_game(options);
    ASSERT_TRUE(saving.ready) << saving.error;
    ASSERT_EQ(save_error, "");
    Bytes file;
    ASSERT_TRUE(plat::read_file(path, file));
    struct Seated {
        std::vector<PlayerSlot> slots;
        int                     count   = 0;
        bool                    enabled = false;
    };
    const auto seated = [] {
        Seated out;
        out.enabled = extended_players_enabled;
        out.count   = extended_slot_count();
        out.slots.assign(player_slots, player_slots + kClassicPlayerSlots);
        if (extended_players_enabled) {
            const PlayerSlot* more = extended_player_slots();
            out.slots.insert(out.slots.end(), more, more + (kMaxPlayerSlots - kClassicPlayerSlots));
        }
        return out;
    };
    std::vector<Seated> loads;
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "the map to be read again" : "no mark");
        map_reload_requested = marked;
        ASSERT_EQ(load(file), "");
        EXPECT_FALSE(map_reload_requested) << "the mark is spent by the start";
        loads.push_back(seated());
        end_loaded_game();
        forget_own_sections();
    }
    EXPECT_TRUE(loads[1].enabled);
    EXPECT_EQ(loads[1].count, loads[0].count);
    ASSERT_EQ(loads[1].slots.size(), loads[0].slots.size());
    for (size_t s = 0; s < loads[0].slots.size(); ++s) {
        EXPECT_EQ(std::memcmp(&loads[1].slots[s], &loads[0].slots[s], sizeof(PlayerSlot)), 0) << "slot " << s;
    }
}

}  // namespace
