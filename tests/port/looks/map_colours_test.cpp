/*
 * Checks how a map's CRGB section colours the players: which palette entries end up in
 * player_color_ramps and player_minimap_colors, and when a section is passed over. The calls have
 * an order: save_default_player_colours() takes the standard colours and clears the mark of a kept
 * section, read_crgb_section() keeps a new one, apply_map_colours() writes the tables, and the
 * colour option is applied last. The palette and both tables are global to the engine, so the
 * fixture puts its own colours into them and restores the old ones afterwards.
 */
#include "port/looks/port_map_colours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "engine/map/maphdr.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "platform/folders.h"
#include "port/data/port_kovelfile.h"
#include "port/looks/port_player_colours.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// Standard colour r's ramp is palette entries 8r + 1 .. 8r + 8 and its minimap colour 100 + r. Colour 0 is
// pure red in eighths (255, 223, ... 31), colour 1 pure blue; the others are greens and greys far from both.
uint8_t ramp_entry(int r, int k) {
    // For example, ramp_entry(1, 4) is 8 + 1 + 4 = 13. The last one, ramp_entry(11, 7), is 96, so
    // the ramps stay clear of the minimap entries 100 to 111.
    return static_cast<uint8_t>(8 * r + 1 + k);
}

// Keeps copies of the engine's tables while a test works on its own colours. The archive has to
// stay open as long as custom colours may be made, so TearDown() closes it after the custom
// colours and the option are cleared.
class MapColours : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_env("VANTRELL_QUIET", "1");
        std::memcpy(saved_palette_, target_palette, sizeof saved_palette_);
        std::memcpy(saved_ramps_, player_color_ramps, sizeof saved_ramps_);
        std::memcpy(saved_minimap_, player_minimap_colors, sizeof saved_minimap_);
        // Gives each entry a known colour first, so that nothing left in the palette can be the
        // nearest to a tested one; the ramps and minimap colours are then laid over it.
        for (int i = 0; i < kPaletteSize; ++i) {
            target_palette[i] = {0, static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 0};
        }
        for (int r = 0; r < 12; ++r) {
            for (int k = 0; k < 8; ++k) {
                const uint8_t level = static_cast<uint8_t>(255 - 32 * k);
                PaletteEntry& e     = target_palette[ramp_entry(r, k)];
                if (r == 0) {
                    e = {level, 0, 0, 0};
                } else if (r == 1) {
                    e = {0, 0, level, 0};
                } else {
                    e = {static_cast<uint8_t>(10 * r), level, static_cast<uint8_t>(level / 2), 0};
                }
                player_color_ramps[r][k] = ramp_entry(r, k);
            }
            player_minimap_colors[r] = static_cast<uint8_t>(100 + r);
            target_palette[100 + r]  = {static_cast<uint8_t>(20 * r), 200, 200, 0};
        }
        files_.emplace();  // custom colours read their rows from the player colour files
        // When this fails, GoogleTest skips the test's body but still runs TearDown(), which is
        // why the copies are made before anything else is changed.
        ASSERT_TRUE(files_->open());
        clear_slot_custom_colours();
        // Comes last because it takes the standard colours from the tables as they stand at this
        // moment.
        save_default_player_colours();
    }

    void TearDown() override {
        save_default_player_colours();  // clears the mark: no section waits for the next game
        clear_slot_custom_colours();
        load_colour_option("");
        files_.reset();
        std::memcpy(target_palette, saved_palette_, sizeof saved_palette_);
        std::memcpy(player_color_ramps, saved_ramps_, sizeof saved_ramps_);
        std::memcpy(player_minimap_colors, saved_minimap_, sizeof saved_minimap_);
        plat::unset_env("VANTRELL_QUIET");
    }

    // The section is 32 bytes: red, green and blue for each of eight players, then one kind byte
    // for each. Player 3 has bytes 9, 10 and 11 and kind byte 27. The other players keep kind 0,
    // which leaves their colours alone.
    static std::vector<uint8_t> section(int player, uint8_t kind, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> body(32, 0);
        body[3 * player]     = r;
        body[3 * player + 1] = g;
        body[3 * player + 2] = b;
        body[24 + player]    = kind;
        return body;
    }
    static std::vector<uint8_t> ramp_of(int slot) {
        return {player_color_ramps[slot], player_color_ramps[slot] + 8};
    }
    // Built from ramp_entry() and not read from the table, so it stays the expected value after a
    // test has changed a row.
    static std::vector<uint8_t> standard_ramp(int r) {
        std::vector<uint8_t> out;
        for (int k = 0; k < 8; ++k) {
            out.push_back(ramp_entry(r, k));
        }
        return out;
    }

    test_support::TestDataFolder          data_;
    std::optional<look_test::ColourFiles> files_;
    PaletteEntry                          saved_palette_[kPaletteSize];
    uint8_t                               saved_ramps_[kClassicPlayerSlots][8];
    uint8_t                               saved_minimap_[kClassicPlayerSlots];
};

TEST_F(MapColours, ACustomColourKeepsTheShapeOfTheNearestStandardRamp) {
    struct Case {
        const char*          what;
        uint8_t              rgb[3];
        std::vector<uint8_t> ramp;
        uint8_t              minimap;
    };
    // Pure red is standard colour 0 itself. Dark red (128, 0, 0) also has colour 0 nearest; its shades
    // 128, 112, 96, 80, 64, 48, 32, 16 (scaled by the ramp's brightness) lie nearest to the entries of
    // 127, 127, 95, 95, 63, 63, 31, 31. Half blue has colour 1 nearest in the same way.
    const Case cases[] = {
        {"pure red", {255, 0, 0}, standard_ramp(0), ramp_entry(0, 0)},
        {"dark red",
         {128, 0, 0},
         {ramp_entry(0, 4), ramp_entry(0, 4), ramp_entry(0, 5), ramp_entry(0, 5), ramp_entry(0, 6),
          ramp_entry(0, 6), ramp_entry(0, 7), ramp_entry(0, 7)},
         ramp_entry(0, 4)},
        {"half blue",
         {0, 0, 128},
         {ramp_entry(1, 4), ramp_entry(1, 4), ramp_entry(1, 5), ramp_entry(1, 5), ramp_entry(1, 6),
          ramp_entry(1, 6), ramp_entry(1, 7), ramp_entry(1, 7)},
         ramp_entry(1, 4)},
    };
    for (const Case& c : cases) {
        // Takes the standard colours again and clears the mark left by the case before.
        save_default_player_colours();
        // The vector is gone at the end of this statement, so the read has to keep its own copy of
        // the bytes for apply_map_colours().
        read_crgb_section(section(3, 2, c.rgb[0], c.rgb[1], c.rgb[2]).data());
        apply_map_colours();
        // Dark red in numbers: 112 is 15 away from 127 but 17 from 95, so it shares the entry of
        // 128; 80, 48 and 16 go to 95, 63 and 31 in the same way. Each of the four entries
        // therefore appears twice.
        EXPECT_EQ(ramp_of(3), c.ramp) << c.what;
        EXPECT_EQ(player_minimap_colors[3], c.minimap) << c.what;
        uint8_t rgb[3];
        ASSERT_TRUE(get_slot_custom_colour(3, rgb)) << c.what;
        EXPECT_EQ(rgb[0], c.rgb[0]);
        EXPECT_EQ(rgb[2], c.rgb[2]);
        for (int p = 0; p < 8; ++p) {
            if (p != 3) {
                EXPECT_EQ(ramp_of(p), standard_ramp(p)) << c.what << ": player " << p << " is left alone";
            }
        }
        // Player 3's row goes back to the standard ramp before the next case saves the table;
        // otherwise the custom ramp would be saved as standard colour 3.
        std::memcpy(player_color_ramps[3], standard_ramp(3).data(), 8);
    }
}

TEST_F(MapColours, TheNearestEntryStartsFromSlotZerosMinimapColourAndTiesKeepTheEarlier) {
    // Slot 0's minimap colour made equal to red's head: it is the first candidate and stays.
    target_palette[100] = target_palette[ramp_entry(0, 0)];
    save_default_player_colours();
    // Entry 100 and ramp entry 1 now match equally well, and the answer is 100: a later candidate
    // has to be nearer, not just as near.
    EXPECT_EQ(nearest_default_player_colour(255, 0, 0), 100);
    // Two ramp entries of one colour: the earlier ramp's.
    target_palette[ramp_entry(5, 2)] = target_palette[ramp_entry(1, 3)];
    const PaletteEntry& e            = target_palette[ramp_entry(1, 3)];
    // Both entries are (0, 0, 159), as 255 - 32 * 3 = 159. The answer is ramp_entry(1, 3) = 12 and
    // not ramp_entry(5, 2) = 43.
    EXPECT_EQ(nearest_default_player_colour(e.red, e.green, e.blue), ramp_entry(1, 3));
    // Entries outside the standard colours never answer, however near.
    target_palette[250] = {1, 2, 3, 0};
    // Entry 250 has exactly the colour asked for, but it is in no ramp and is no minimap colour.
    EXPECT_NE(nearest_default_player_colour(1, 2, 3), 250);
}

TEST_F(MapColours, KindsAndStandardColourNumbers) {
    struct Case {
        const char*          what;
        uint8_t              kind;
        uint8_t              b;
        std::vector<uint8_t> ramp;
        uint8_t              minimap;
    };
    // Kinds 3 and 200 read the blue byte as the number of a standard colour, 0 to 11, so 12 is the
    // first number that finds none. Kinds 0 and 1 leave the player alone whatever the blue byte
    // says.
    const Case cases[] = {
        {"kind 3 with B 5 is standard colour 5", 3, 5, standard_ramp(5), 105},
        {"kind 200 with B 11", 200, 11, standard_ramp(11), 111},
        {"kind 3 with B 12 changes nothing", 3, 12, {9, 9, 9, 9, 9, 9, 9, 9}, 9},
        {"kind 0 changes nothing", 0, 5, {9, 9, 9, 9, 9, 9, 9, 9}, 9},
        {"kind 1 changes nothing", 1, 5, {9, 9, 9, 9, 9, 9, 9, 9}, 9},
    };
    for (const Case& c : cases) {
        save_default_player_colours();
        // The engine's row changed after the map was read: the saved standard colour still answers.
        std::memset(player_color_ramps[0], 9, 8);
        // The 9s also make an untouched row visible: a case that changes nothing has to leave them
        // there and not bring the standard ramp back.
        player_minimap_colors[0] = 9;
        read_crgb_section(section(0, c.kind, 0, 0, c.b).data());
        apply_map_colours();
        EXPECT_EQ(ramp_of(0), c.ramp) << c.what;
        EXPECT_EQ(player_minimap_colors[0], c.minimap) << c.what;
        uint8_t rgb[3];
        EXPECT_FALSE(get_slot_custom_colour(0, rgb)) << c.what << ": only kind 2 is a custom colour";
        // Put back before the next case saves the tables, or the 9s would become standard colour
        // 0.
        std::memcpy(player_color_ramps[0], standard_ramp(0).data(), 8);
        player_minimap_colors[0] = 100;
    }
}

TEST_F(MapColours, TheSectionIsReadAtItsExactLengthAndTheMapReadClearsTheMark) {
    const ScenarioSection list[] = {{section_tag("CRGB"), read_map_custom_colours, 0}};
    struct Case {
        const char* what;
        size_t      size;
        int         result;
        bool        marked;
    };
    const Case cases[] = {
        {"31 bytes are passed over", 31, 1, false},
        {"33 bytes are passed over", 33, 1, false},
        {"32 bytes are kept", 32, 1, true},
    };
    for (const Case& c : cases) {
        // The last map's section is kept, then the next map read clears the mark.
        read_crgb_section(section(2, 3, 0, 0, 4).data());
        save_default_player_colours();
        // The read above has set the mark, so this shows that saving the standard colours is what
        // clears it.
        ASSERT_FALSE(map_colour_section_marked());
        std::vector<uint8_t> body = section(2, 3, 0, 0, 4);
        // Player 2 uses bytes 6 to 8 and kind byte 26, so cutting the body to 31 bytes or adding a
        // zero leaves the request whole. A section that is passed over is thus passed over for its
        // length alone.
        body.resize(c.size, 0);
        const std::vector<uint8_t> data = fixture::scenario_section("CRGB", body);
        // A section of the wrong length still gives 1: the list goes on without it, and the read
        // as a whole succeeds.
        EXPECT_EQ(run_section_list(data.data(), static_cast<uint32_t>(data.size()), list, 1, nullptr),
                  c.result)
            << c.what;
        EXPECT_EQ(map_colour_section_marked(), c.marked) << c.what;
        apply_map_colours();
        // A kept section asks for standard colour 4; otherwise player 2 still has ramp 2.
        EXPECT_EQ(ramp_of(2), c.marked ? standard_ramp(4) : standard_ramp(2)) << c.what;
        std::memcpy(player_color_ramps[2], standard_ramp(2).data(), 8);
    }
    // A section that says 32 bytes but ends early fails the read.
    save_default_player_colours();
    const std::vector<uint8_t> whole = fixture::scenario_section("CRGB", std::vector<uint8_t>(32, 0));
    // The header still says 32 bytes, but just 28 of the body are left.
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 4);
    EXPECT_EQ(run_section_list(cut.data(), static_cast<uint32_t>(cut.size()), list, 1, nullptr), 0);
    EXPECT_FALSE(map_colour_section_marked());
}

TEST_F(MapColours, TheColourOptionWinsOverTheMap) {
    // One section with two requests: player 4 gets a custom half blue, and player 6, through bytes
    // 20 and 30, standard colour 7.
    std::vector<uint8_t> body = section(4, 2, 0, 0, 128);
    body[3 * 6 + 2]           = 7;
    body[24 + 6]              = 3;
    read_crgb_section(body.data());
    apply_map_colours();
    // The option comes after the map's colours have been applied, so that it can replace them; it
    // names player 4 and no one else.
    load_colour_option("4:#ff0000");
    apply_colour_option();
    uint8_t rgb[3];
    ASSERT_TRUE(get_slot_custom_colour(4, rgb));
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[2], 0);
    // The option rebuilt player 4's ramp from the player-colour rows; the map's blue ramp is gone.
    EXPECT_NE(ramp_of(4)[4], ramp_entry(1, 4));
    // This function takes each part of the colour from 0 to 1, so pure red is (1, 0, 0) here, not
    // (255, 0, 0).
    EXPECT_EQ(player_minimap_colors[4], nearest_player_colour_index(1, 0, 0));
    EXPECT_EQ(ramp_of(6), standard_ramp(7)) << "the option leaves the map's other players";
}

}  // namespace
