// The extended players' grids and masks beside the classic fields, over small maps made in code.
#include "port/game/port_vision.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/motion/motion_events.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/sprite_vision_events.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/extended_fog.h"
#include "engine/world/map_state.h"
#include "port/svc/svc_modes.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_watch.h"
#include "tests/support/memory_file.h"

namespace {

// Tile indices run row by row over these 40 by 30 tiles, from 0 to 1199; tile (30, 20), for
// example, is 20 * 40 + 30 = 830.
constexpr int kWidth = 40, kHeight = 30;

class ExtendedVision : public ::testing::Test {
protected:
    // Every player's shared vision starts empty, whatever a game before left in the words.
    void SetUp() override {
        clear_all_shared_vision();
        start(true);
    }
    // The switches, tables and capacities are globals that outlive a test, so they are put back
    // here; a slot count or a viewer switch left over would change the answers of the next test.
    void TearDown() override {
        set_extended_viewers(false);
        set_extended_slot_count(kVisionPlayerCount);
        clear_all_shared_vision();
        extended_players_enabled = false;
        reset_extended_vision();
        free_fog_data();
        map_tile_flags.clear();
        map_megatile_grid.clear();
        map_tile_grid.clear();
        tileset.minitile_flags.clear();
        tileset.megatile_count = 0;
        set_map_size(0, 0);
        release_unit_table();
        reset_engine_capacities();
    }

    // Sets the switch and the map size before init_fog_data, which then runs with both in place.
    // SetUp calls it with true; a test may call it again with false and then finds no extended
    // grid.
    void start(bool extended) {
        extended_players_enabled = extended;
        set_map_size(kWidth, kHeight);
        map_tile_flags.assign(kMapTilesMax, 0);
        map_megatile_grid.assign(kMapTilesMax, 1);
        map_tile_grid.assign(kMapTilesMax, 0);
        // Each megatile owns 16 entries, starting at its number times 16. Megatile 2 gets entries
        // 32 to 47 as middle ground, while the map's cells all hold 1, whose entries stay 0.
        tileset.minitile_flags.assign(16 * 3, 0);
        for (int i = 0; i < 16; ++i) {
            tileset.minitile_flags[2 * 16 + i] = kMiniMiddle;
        }
        tileset.megatile_count = 3;
        init_fog_data();
    }

    static void clear_all_shared_vision() {
        for (int p = 0; p < kVisionPlayerCount; ++p) {
            // Resetting leaves a player sharing vision with himself, so his own bit has to be
            // cleared as well before the word is really empty.
            reset_shared_vision(p);
            clear_shared_vision(p, p);
        }
    }

    static int tile(int x, int y) { return y * kWidth + x; }
    // Takes a tile coordinate of one axis, not a tile index, and gives the pixel at that tile's
    // middle: 5 becomes 176.
    static int pixel(int t) { return t * 32 + 16; }
};

// The classic routine writes the sight of player 3 and the extended one that of players 9 and 64
// from the same spot, so after each case the two results can be compared over the whole map.
TEST_F(ExtendedVision, ExtendedSightMatchesTheClassicRoutineTileForTile) {
    // A middle-ground ridge in column 22 and a sight blocker in row 6 give every shape something to stop at.
    for (int y = 0; y < kHeight; ++y) {
        map_tile_flags[tile(22, y)] |= kTileMiddleGround;
    }
    for (int x = 0; x < kWidth; ++x) {
        map_tile_flags[tile(x, 6)] |= kTileSightBlocked;
    }
    struct Case {
        int  x, y, range;
        bool air;
    };
    // Range 9 from (18, 14) reaches past both column 22 and row 6, (22, 14) stands on the ridge
    // itself, the two corner cases run over the map's edges, and range 0 is tried both on the
    // ground and in the air.
    const Case cases[] = {{18, 14, 9, false}, {18, 14, 9, true}, {22, 14, 6, false}, {1, 1, 11, false},
                          {39, 29, 11, true}, {30, 4, 5, false}, {10, 20, 0, false}, {10, 20, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " range " << c.range << " air " << c.air);
        for (int t = 0; t < kWidth * kHeight; ++t) {
            // A set player bit means not seen, so this hides the map from the classic players
            // again before each case. The |= matters: a plain assignment would wipe out the ridge
            // and the sight blockers set above.
            map_tile_flags[t] |= 0xFFFF;
        }
        reset_extended_vision();
        apply_unit_sight(pixel(c.x), pixel(c.y), c.air, 0x08, c.range);
        apply_unit_sight_extended(pixel(c.x), pixel(c.y), c.air,
                                  vision_bit(9) | vision_bit(64) | vision_bit(3), c.range);
        // Player 10 is not in the mask, so a tile visible to him would mean that sight had spilled
        // into a neighbouring bit.
        for (int t = 0; t < kWidth * kHeight; ++t) {
            ASSERT_EQ(tile_visible_to(t, 3), tile_visible_to(t, 9)) << t;
            ASSERT_EQ(tile_visible_to(t, 3), tile_visible_to(t, 64)) << t;
            ASSERT_EQ(tile_explored_by(t, 3), tile_explored_by(t, 64)) << t;
            ASSERT_FALSE(tile_visible_to(t, 10));
        }
    }
}

TEST_F(ExtendedVision, AccessorsFallBackToTheClassicFieldsWhenExtendedPlayersAreOff) {
    start(false);
    // A cleared bit means seen, and start filled the flags with zeros. That player 2 still does
    // not see this tile rests on init_fog_data having set the bits again; clearing bit 3 opens it
    // to player 3.
    map_tile_flags[tile(4, 4)] &= ~0x08u;
    EXPECT_TRUE(tile_visible_to(tile(4, 4), 3));
    EXPECT_FALSE(tile_visible_to(tile(4, 4), 2));
    EXPECT_FALSE(tile_visible_to(tile(4, 4), 20));
    EXPECT_FALSE(tile_explored_by(tile(4, 4), 20));
    EXPECT_EQ(extended_fog_grid(), nullptr);
    EXPECT_FALSE(tile_rect_hidden_players(0, 0, 4, 4, false).any());
    apply_unit_sight_extended(pixel(4), pixel(4), false, vision_bit(20), 5);  // nothing to write to
    EXPECT_FALSE(tile_visible_to(tile(4, 4), 20));
}

TEST_F(ExtendedVision, RectangleQueriesVisionFrameAndRevealSwitches) {
    // Range 0 opens the single tile (10, 10), which lets the rectangles below show exactly which
    // tiles they cover.
    apply_unit_sight_extended(pixel(10), pixel(10), false, vision_bit(9) | vision_bit(64), 0);
    // The mask holds the players who see at least one tile of the rectangle. A size of 3 at (11,
    // 11) spans 10 to 12 on both axes, so the coordinates name the middle tile, not a corner; at
    // (12, 12) the span starts at 11 and misses the seen tile. The last argument picks current
    // sight (false) or exploration (true).
    const VisionMask128 seen = tile_rect_hidden_players(11, 11, 3, 3, false);
    EXPECT_TRUE(seen.has(9));
    EXPECT_TRUE(seen.has(64));
    EXPECT_FALSE(seen.has(10));
    EXPECT_EQ(seen.low & 0xFF, 0u) << "the classic players are never in the extended mask";
    EXPECT_FALSE(tile_rect_hidden_players(12, 12, 3, 3, false).any());
    EXPECT_FALSE(tile_rect_hidden_players(11, 11, 0, 3, false).any());
    EXPECT_FALSE(tile_rect_hidden_players(38, 28, 4, 4, false).any()) << "a rectangle past the map";

    // Current sight ends here for the extended players while the not-explored grid is left alone,
    // which is why the same rectangle now answers differently for false and true.
    refresh_reveal_flags();
    EXPECT_FALSE(tile_rect_hidden_players(11, 11, 3, 3, false).any());
    EXPECT_TRUE(tile_rect_hidden_players(11, 11, 3, 3, true).has(64)) << "exploration stays";

    // With false the reveal opens current sight alone, and with true exploration too. Player 40
    // has had no sight applied, so what he sees here comes from the reveal.
    reveal_extended_grids(false);
    EXPECT_TRUE(tile_visible_to(tile(30, 20), 40));
    EXPECT_FALSE(tile_explored_by(tile(30, 20), 40));
    reveal_extended_grids(true);
    EXPECT_TRUE(tile_explored_by(tile(30, 20), 40));
}

TEST_F(ExtendedVision, ViewersOfAReplaySeeThroughTheGrids) {
    set_extended_slot_count(20);
    set_extended_viewers(true);
    const VisionMask128 viewers = extended_viewer_mask();
    // With 20 slots the viewers are players 8 to 19 without 11. Players 0 to 7 stay out of this
    // mask because their sight is kept in the classic fields.
    for (int p = 0; p < 128; ++p) {
        EXPECT_EQ(viewers.has(p), p >= 8 && p < 20 && p != 11) << p;
    }
    EXPECT_FALSE(tile_visible_to_viewers(tile(5, 5)));
    // Player 12 is one of the viewers, so his sight alone is enough for the tile to count as seen
    // by them.
    apply_unit_sight_extended(pixel(5), pixel(5), false, vision_bit(12), 1);
    EXPECT_TRUE(tile_visible_to_viewers(tile(5, 5)));
    EXPECT_TRUE(tile_explored_by_viewers(tile(5, 5)));
    // The grid still holds the sight of player 12; switching the viewers off is what hides the
    // tile again.
    set_extended_viewers(false);
    EXPECT_FALSE(tile_visible_to_viewers(tile(5, 5)));
}

TEST_F(ExtendedVision, SharedVisionGoesIntoTheWordOrTheExtension) {
    set_shared_vision(3, 40);
    set_shared_vision(3, 5);
    // The word must equal bit 5 exactly: player 40 went into the extension and left no bit here,
    // and the player's own bit was cleared in SetUp.
    EXPECT_EQ(*player_vision_entry(3), 1u << 5);
    const VisionMask128 shared = get_shared_vision_mask(3);
    EXPECT_TRUE(shared.has(40));
    EXPECT_TRUE(shared.has(5));
    set_shared_vision(50, 64);
    EXPECT_TRUE(get_shared_vision_mask(50).has(64));
    clear_shared_vision(3, 40);
    EXPECT_FALSE(get_shared_vision_mask(3).has(40));
    reset_shared_vision(3);
    // The reset drops the classic sharing with player 5 as well and leaves the player's own bit.
    // Player 65 lies past the last one, 64, and gets an empty mask.
    EXPECT_EQ(get_shared_vision_mask(3), vision_bit(3));
    EXPECT_FALSE(get_shared_vision_mask(65).any());
}

TEST_F(ExtendedVision, SpriteAndUnitMasksCombineTheClassicFieldWithTheExtension) {
    engine_capacities.sprites = 50;
    engine_capacities.units   = 300;
    reset_sprites();
    reset_unit_table();
    CSprite* sprite = sprite_from_index(7);
    ASSERT_NE(sprite, nullptr);
    sprite->visibility = 0x04;
    // The first word of the mask holds players 0 to 63 and the second starts at 64, so this names
    // players 0 to 7, 30 and 64. The classic byte, 0x04, stays the source for players 0 to 7, and
    // it holds player 2 alone.
    set_sprite_vision_mask(sprite, {0xFFull | (1ull << 30), 1});
    EXPECT_TRUE(sprite_visible_to(sprite, 2));
    EXPECT_FALSE(sprite_visible_to(sprite, 0)) << "bits 0..7 of the mask are not stored";
    EXPECT_TRUE(sprite_visible_to(sprite, 30));
    EXPECT_TRUE(sprite_visible_to(sprite, 64));
    EXPECT_FALSE(sprite_seen_by_viewers(sprite));
    // With 40 slots player 30 is among the viewers. The mask is not set again, so changing the
    // viewers must itself bring the sprite's seen byte up to date.
    set_extended_slot_count(40);
    set_extended_viewers(true);
    EXPECT_TRUE(sprite_seen_by_viewers(sprite));

    CUnit* unit = unit_by_index(262);
    ASSERT_NE(unit, nullptr);
    unit->sprite = sprite;
    set_unit_visibility_mask(unit, vision_bit(2) | vision_bit(33) | vision_bit(64));
    // The classic field takes player 2 alone; players 33 and 64 are kept in the extension and
    // joined in again when detection is asked.
    EXPECT_EQ(unit->visibility, 1u << 2);
    unit->status |= 0x100;  // cloaked: detection comes from the mask
    EXPECT_TRUE(unit_detected_by(unit, 2));
    EXPECT_FALSE(unit_detected_by(unit, 3));
    EXPECT_TRUE(unit_detected_by(unit, 64));
    EXPECT_FALSE(unit_detected_by(unit, 65));
    EXPECT_TRUE(unit_detected_by_viewers(unit));
    unit->visibility = 0x80000000u;  // not settled yet: nobody from 32 up detects it
    EXPECT_FALSE(unit_detected_by(unit, 33));
    EXPECT_FALSE(unit_detected_by(unit, 64));
    // While the field holds this value the stored bits of players 33 and 64 are left out, and the
    // mask is the classic field by itself.
    EXPECT_EQ(get_unit_visibility_mask(unit), (VisionMask128{0x80000000u, 0}));

    // Player 4 lands in the unit's own blind byte and player 64 in the extension. Clearing the
    // marks further down empties the extension and not the byte, so player 4 survives it.
    set_unit_blind_bit(unit, 4);
    set_unit_blind_bit(unit, 64);
    set_unit_parasite_bit(unit, 9);
    EXPECT_EQ(get_unit_blind_mask(unit), vision_bit(4) | vision_bit(64));
    EXPECT_EQ(get_unit_parasite_mask(unit), vision_bit(9));
    CUnit* other = unit_by_index(1);
    // The unit that receives the marks comes first and the one they are taken from second.
    merge_unit_vision_marks(other, unit);
    EXPECT_EQ(get_unit_parasite_ext(other), vision_bit(9));
    clear_unit_vision_marks(unit);
    EXPECT_EQ(get_unit_blind_mask(unit), vision_bit(4)) << "the classic byte stays";

    // Outside the tables: no answer, nothing stored.
    EXPECT_FALSE(get_sprite_vision_mask(nullptr).any());
    EXPECT_FALSE(unit_detected_by(nullptr, 40));
    // The mark is set with the switch off and read with it on again, so an empty answer shows that
    // nothing was stored, not merely that reading was switched off.
    extended_players_enabled = false;
    set_unit_parasite_bit(other, 20);
    extended_players_enabled = true;
    EXPECT_FALSE(get_unit_parasite_mask(other).has(20));
}

// The sprites and the movers tell the vision of a sprite's visibility reset and of the tiles its sight was
// measured over, once each; the vision's listeners set the sprite's mask of the extended players from them.
TEST_F(ExtendedVision, ASpritesResetAndMeasuredSightAreToldToTheVisionOnceEach) {
    engine_capacities.sprites = 50;
    reset_sprites();
    CSprite* sprite = sprite_from_index(9);
    ASSERT_NE(sprite, nullptr);
    // Each watch records the events sent from here on, and filled tells whether the vision has its
    // listener in place. Without that listener the sprite's extended mask would not follow the
    // events below.
    test_support::EventWatch<SpriteVisibilityReset, SpriteVisibilityResetPlace> reset(
        sprite_visibility_reset);
    test_support::EventWatch<SpriteSightMeasured, SpriteSightMeasuredPlace> measured(sprite_sight_measured);
    EXPECT_TRUE(reset.filled(SpriteVisibilityResetPlace::vision));
    EXPECT_TRUE(measured.filled(SpriteSightMeasuredPlace::vision));

    const bool extended_order = draw_order_extended;
    draw_order_extended       = true;
    // All 128 bits are set first, so a single one that the reset failed to clear would show up
    // afterwards.
    set_sprite_vision_mask(sprite, {~0ull, ~0ull});
    sprite_set_visibility(sprite, 0);
    draw_order_extended = extended_order;
    ASSERT_EQ(reset.heard.size(), 1u);
    EXPECT_FALSE(reset.heard[0].event.seen_by_all);
    EXPECT_FALSE(get_sprite_vision_mask(sprite).any()) << "nobody from 8 up sees it";

    // A player of the extended slots sees the tile under the mover: its sprite's mask takes him.
    reset_extended_vision();
    apply_unit_sight_extended(pixel(3), pixel(2), false, vision_bit(40), 1);
    ASSERT_TRUE(tile_visible_to(tile(3, 2), 40));
    // The mover has nothing but a sprite, and the measured tiles come from the sprite's position:
    // pixel (112, 80) divided by 32 gives tile (3, 2), one column by one row.
    CFlingy mover{};
    mover.sprite = sprite;
    sprite->x    = static_cast<decltype(sprite->x)>(pixel(3));
    sprite->y    = static_cast<decltype(sprite->y)>(pixel(2));
    refresh_unit_visibility(&mover);
    ASSERT_EQ(measured.heard.size(), 1u);
    EXPECT_EQ(std::vector<int>({measured.heard[0].event.left, measured.heard[0].event.top,
                                measured.heard[0].event.columns, measured.heard[0].event.rows}),
              std::vector<int>({3, 2, 1, 1}));
    EXPECT_TRUE(get_sprite_vision_mask(sprite).has(40));
    // Measuring the sight must not send a second reset, which would empty the mask it has just
    // filled.
    EXPECT_EQ(reset.heard.size(), 1u);
}

// --- saved games

using test_support::File;
using test_support::file_bytes;
using test_support::file_with;

// The saved form of the vision as it is now: a second save of a loaded game must give the same bytes.
std::vector<uint8_t> saved_vision() {
    File f(std::tmpfile());
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed save is recorded
    // here and the bytes written so far are still returned.
    EXPECT_EQ(save_extended_vision(f.get()), 1);
    return file_bytes(f.get());
}

// Adds sprite and unit tables to the map, since a saved vision covers both. The capacities are set
// before the tables are reset and make sprite 50 and unit 300 the last entries; the inherited
// TearDown undoes this.
class SavedVision : public ExtendedVision {
protected:
    void SetUp() override {
        ExtendedVision::SetUp();
        engine_capacities.sprites = 50;
        engine_capacities.units   = 300;
        reset_sprites();
        reset_unit_table();
    }

    // Something different in every one of the seven tables.
    void see_things() {
        apply_unit_sight_extended(pixel(10), pixel(10), false, vision_bit(9) | vision_bit(64), 4);
        // Placed between the two sights, this leaves players 9 and 64 with explored tiles they no
        // longer see, while player 20 keeps his current sight. The not-visible and not-explored
        // grids therefore differ, and swapping them on load would be noticed.
        refresh_reveal_flags();
        apply_unit_sight_extended(pixel(30), pixel(20), true, vision_bit(20), 6);
        set_sprite_vision_mask(sprite_from_index(7), vision_bit(12) | vision_bit(64));
        // Sprite 50 and unit 300 are the last entries of their tables, so a save or load that
        // stopped one short would lose them.
        set_sprite_vision_mask(sprite_from_index(50), vision_bit(30));
        CUnit* first = unit_by_index(1);
        CUnit* last  = unit_by_index(300);
        set_unit_parasite_bit(first, 40);
        set_unit_blind_bit(last, 64);
        set_unit_visibility_mask(last, vision_bit(2) | vision_bit(33));
        set_shared_vision(64, 50);
        set_shared_vision(9, 33);
    }
};

TEST_F(SavedVision, ALoadedGameSavesTheSameBytesAndItsSeenBytesAgree) {
    see_things();
    const std::vector<uint8_t> before = saved_vision();

    // The tables of another game in between, then the load.
    reset_extended_vision();
    set_shared_vision(9, 40);
    // The viewers are switched on before the load, so the load must also rebuild the sprites' seen
    // bytes from the masks it reads; the loop at the end compares the two for all 50 sprites.
    set_extended_slot_count(65);
    set_extended_viewers(true);
    File        f = file_with(before);
    std::string error;
    ASSERT_EQ(load_extended_vision(f.get(), &error), 1) << error;
    EXPECT_EQ(std::fgetc(f.get()), EOF) << "the seven blocks are read whole";
    // Saving again compares all seven tables at once; the single checks below tell which one is
    // wrong when they differ.
    EXPECT_EQ(saved_vision(), before);

    EXPECT_TRUE(tile_visible_to(tile(30, 20), 20));
    EXPECT_FALSE(tile_visible_to(tile(10, 10), 9));
    EXPECT_TRUE(tile_explored_by(tile(10, 10), 64));
    EXPECT_TRUE(get_shared_vision_mask(64).has(50));
    EXPECT_FALSE(get_shared_vision_mask(9).has(40)) << "the game in between is gone";
    EXPECT_TRUE(get_unit_parasite_mask(unit_by_index(1)).has(40));
    EXPECT_TRUE(get_unit_blind_mask(unit_by_index(300)).has(64));
    EXPECT_TRUE(unit_detected_by(unit_by_index(300), 33));
    for (int i = 1; i <= 50; ++i) {
        const CSprite* sprite = sprite_from_index(i);
        ASSERT_EQ(sprite_seen_by_viewers(sprite),
                  (get_sprite_vision_mask(sprite) & extended_viewer_mask()).any())
            << i;
    }
    EXPECT_TRUE(sprite_seen_by_viewers(sprite_from_index(7)));
}

// A load is all or nothing: even when the blocks before the faulty one are good, the running game
// must keep its own tables. The error text names the block at which the load stopped.
TEST_F(SavedVision, DamagedOrForeignBlocksAreRefusedAndTheRunningGameKeepsItsVision) {
    see_things();
    const std::vector<uint8_t> saved = saved_vision();
    // The running game moves on after the save, so that a load that took anything would show.
    apply_unit_sight_extended(pixel(2), pixel(2), false, vision_bit(15), 3);
    const std::vector<uint8_t> running = saved_vision();
    ASSERT_NE(running, saved);

    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        const char*          named;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "the not-visible grid"});
    cases.push_back({"cut in the first block", {saved.begin(), saved.begin() + 20}, "the not-visible grid"});
    cases.push_back(
        {"the last byte missing", {saved.begin(), saved.end() - 1}, "the players' shared vision"});
    std::vector<uint8_t> flipped = saved;
    // One bit changes and the length stays right, so the load can refuse this file only by
    // checking the content of the block.
    flipped[flipped.size() - 3] ^= 0x40;
    cases.push_back({"a byte of the last block changed", flipped, "the players' shared vision"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        File        f = file_with(c.bytes);
        std::string error;
        EXPECT_EQ(load_extended_vision(f.get(), &error), 0);
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(saved_vision(), running) << "nothing was taken from the refused file";
    }

    // A save of a wider map does not fit this one's grid.
    set_map_size(kWidth + 1, kHeight);
    const std::vector<uint8_t> wider = saved_vision();
    set_map_size(kWidth, kHeight);
    File        f = file_with(wider);
    std::string error;
    EXPECT_EQ(load_extended_vision(f.get(), &error), 0);
    EXPECT_NE(error.find("the not-visible grid"), std::string::npos) << error;

    // Without extended players there are no grids: nothing is written, nothing read.
    extended_players_enabled = false;
    File empty(std::tmpfile());
    EXPECT_EQ(save_extended_vision(empty.get()), 0);
    EXPECT_TRUE(file_bytes(empty.get()).empty());
    File whole = file_with(saved);
    EXPECT_EQ(load_extended_vision(whole.get(), &error), 0);
    EXPECT_NE(error.find("no extended players"), std::string::npos) << error;
}

// --- the seen-cache self-check

class ViewSeenCheck : public SavedVision {
protected:
    void SetUp() override {
        SavedVision::SetUp();
        // The mode is a global that may already be on before the test, so its value is kept here
        // and TearDown puts it back instead of simply switching it off.
        saved_mode_ = view_seen_check_mode();
        set_view_seen_check_mode(true);
        reset_view_seen_check_counts();
    }
    void TearDown() override {
        set_view_seen_check_mode(saved_mode_);
        reset_view_seen_check_counts();
        SavedVision::TearDown();
    }

    std::string log_text() const {
        // A log that was not written cannot be opened, and reading it gives an empty string, which
        // is how the tests see that nothing was logged.
        std::ifstream      in(data_folder_.path() + "vantrell_view_seen.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // As a member it exists before SetUp runs, so the folder is ready before the first answer is
    // checked.
    test_support::TestDataFolder data_folder_;
    bool                         saved_mode_ = false;
};

TEST_F(ViewSeenCheck, AStaleSeenByteIsLoggedButStillAnswered) {
    set_extended_slot_count(20);
    set_extended_viewers(true);
    CSprite* sprite = sprite_from_index(7);
    set_sprite_vision_mask(sprite, vision_bit(12));
    EXPECT_TRUE(sprite_seen_by_viewers(sprite));
    EXPECT_FALSE(sprite_seen_by_viewers(sprite_from_index(8)));
    EXPECT_EQ(view_seen_check_counts().asked, 2u);
    EXPECT_EQ(view_seen_check_counts().differ, 0u);
    EXPECT_EQ(log_text(), "") << "agreeing answers log nothing";

    // A restore of the state regions rewrites the masks behind the cache's back.
    extended_sprite_masks()[7] = {};
    EXPECT_TRUE(sprite_seen_by_viewers(sprite)) << "the cached byte is still the answer";
    EXPECT_EQ(view_seen_check_counts().differ, 1u);
    EXPECT_EQ(log_text(), "asked 3, differ 1 (sprite differs)\n");

    // Rebuilds the cached bytes from the masks, so the answers agree again and the count of
    // differences stays at 1 through the loop.
    refresh_sprite_seen_flags();
    EXPECT_FALSE(sprite_seen_by_viewers(sprite));
    // The loop stops at exactly 1,048,576 questions (2 to the 20th), the count at which a line
    // with the totals is logged even though nothing new differs.
    while (view_seen_check_counts().asked < 1048576) {
        sprite_seen_by_viewers(sprite);
    }
    EXPECT_EQ(log_text(), "asked 3, differ 1 (sprite differs)\nasked 1048576, differ 1\n");

    set_view_seen_check_mode(false);
    // The mask again disagrees with the cached byte. With the check off the byte is answered as
    // before, and the count stands still.
    extended_sprite_masks()[7] = vision_bit(12);
    EXPECT_FALSE(sprite_seen_by_viewers(sprite));
    EXPECT_EQ(view_seen_check_counts().asked, 1048576u) << "off: nothing is counted";
}

TEST_F(ViewSeenCheck, TheSwitchIsThePresenceOfTheVariable) {
    const char*       before = std::getenv("VANTRELL_VIEW_SEEN_CHECK");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string kept   = before != nullptr ? before : "";
    // Even an empty value or "0" switches the check on; unsetting the variable is what switches it
    // off.
    for (const char* value : {"", "0", "yes"}) {
        setenv("VANTRELL_VIEW_SEEN_CHECK", value, 1);
        view_seen_check_init();
        EXPECT_TRUE(view_seen_check_mode()) << '"' << value << '"';
    }
    unsetenv("VANTRELL_VIEW_SEEN_CHECK");
    view_seen_check_init();
    EXPECT_FALSE(view_seen_check_mode());
    if (before != nullptr) {
        setenv("VANTRELL_VIEW_SEEN_CHECK", kept.c_str(), 1);
    }
}

// The vision's grids and viewers are the world's record, which the movers read below the vision: a watching
// seat's view of a rectangle no classic player it watches sees follows the extended players' sight, the
// not-visible grid and the not-explored one each.
TEST_F(ExtendedVision, TheMoversSeeARectangleThroughTheViewersGridsInTheWorld) {
    // The world's record points at the grids themselves and holds no copies, so sight applied
    // later is seen through it at once.
    EXPECT_EQ(extended_fog.unseen, extended_fog_grid());
    EXPECT_EQ(extended_fog.unexplored, extended_unexplored_grid());
    set_extended_slot_count(20);
    set_extended_viewers(true);
    EXPECT_EQ(extended_fog.viewers, extended_viewer_mask());
    // The two viewer calls below change these four globals and the fixture's TearDown does not
    // restore them, so they are put back at the end. A failed EXPECT does not leave the function,
    // so those lines are still reached.
    const uint32_t kept_unseen = view_unseen_bits, kept_unexplored = view_unexplored_bits;
    const uint8_t  kept_viewers = replay_viewer_bits;
    const bool     kept_reveal  = replay_reveal_all;
    // No classic player is watched, so whatever the rectangle shows from here on comes from the
    // extended viewers' grids.
    set_watching_viewers(0);
    EXPECT_TRUE(tile_rect_hidden_from_local(5, 5, 1, 1));
    EXPECT_TRUE(tile_rect_unexplored_by_local(5, 5, 1, 1));
    apply_unit_sight_extended(pixel(5), pixel(5), false, vision_bit(12), 1);
    EXPECT_FALSE(tile_rect_hidden_from_local(5, 5, 1, 1));
    EXPECT_FALSE(tile_rect_unexplored_by_local(5, 5, 1, 1));
    reset_extended_visibility();
    EXPECT_TRUE(tile_rect_hidden_from_local(5, 5, 1, 1)) << "no longer seen";
    EXPECT_FALSE(tile_rect_unexplored_by_local(5, 5, 1, 1)) << "still explored";
    // A player's own view reads its classic bits alone, whatever the extended players see.
    set_local_viewer(0);
    apply_unit_sight_extended(pixel(5), pixel(5), false, vision_bit(12), 1);
    // The extended viewers do see the tile, which shows that the hidden answer below comes from
    // player 0's own bits and not from missing sight.
    EXPECT_TRUE(tile_visible_to_viewers(tile(5, 5)));
    EXPECT_TRUE(tile_rect_hidden_from_local(5, 5, 1, 1));
    view_unseen_bits     = kept_unseen;
    view_unexplored_bits = kept_unexplored;
    replay_viewer_bits   = kept_viewers;
    replay_reveal_all    = kept_reveal;
}

}  // namespace
