// The episode cards' movies over archives of the test's own: where a card's picture stands and how large it
// is drawn, its black made transparent, the highlight centred over it, and how a movie is found, logged when
// missing, left out when broken, and played again from its start after closing.
#include "port/front/port_front_campaign_movies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_draw_list.h"
#include "port/video/port_card_movie_clip.h"
#include "tests/port/video/test_videos.h"
#include "tests/support/data_folder.h"
#include "tests/support/movie_stage.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_card_movies.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

// Shared by the whole file because the log listener is a plain function pointer and can carry no
// state of its own. SetUp empties it for each test.
std::string lines;
// Ends every logged line with a newline, so a search text that ends in one matches only where the
// line ends too.
void        note_line(const char* line) {
           lines += line;
           lines += "\n";
}

// Counts overlapping matches as well, since each search resumes one character after the last hit.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The RGBA of a pixel of an atlas slot.
std::vector<uint8_t> slot_pixel(int32_t slot, int32_t x, int32_t y) {
    // The atlas is one image with slots laid out in rows of kPictureSlotsAcross: the remainder of
    // the slot number gives the column, the quotient the row. In the tests below an idle card's
    // picture is in the slot one above its row, so card 0 is read from slot 1 and card 3 from slot
    // 4.
    int32_t        w = 0, h = 0;
    const uint8_t* atlas = picture_atlas_pixels(&w, &h);
    const size_t   ax    = static_cast<size_t>(slot % kPictureSlotsAcross * kPictureSlotSide + x);
    const size_t   ay    = static_cast<size_t>(slot / kPictureSlotsAcross * kPictureSlotSide + y);
    const uint8_t* p     = &atlas[(ay * static_cast<size_t>(w) + ax) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Keeps the order of drawing, which the tests rely on to tell the idle picture (first) from the
// highlight (second). The items are copied, so the result doesn't depend on the draw list staying
// as it is.
std::vector<PortDrawItem> pictures_drawn() {
    int32_t                   n     = 0;
    const PortDrawItem*       items = draw_items(&n);
    std::vector<PortDrawItem> out;
    for (int32_t i = 0; i < n; ++i) {
        if (items[i].shape[2] == kUiPicture) {
            out.push_back(items[i]);
        }
    }
    return out;
}

class CardMovies : public ::testing::Test {
protected:
    void SetUp() override {
        use_card_movie_clips();
        set_ui_click_clock([] { return test_support::MovieStage::now; });
        // Slots are closed before the log is emptied and listened to, so nothing left from an
        // earlier test can count towards this one's lines.
        card_movies_close_all();
        lines.clear();
        set_front_log_listener(&note_line);
    }
    void TearDown() override {
        // Movies are closed first, while the video listeners and the archive they were opened with
        // are still there; the archive goes last. Clearing the listeners and the clock keeps this
        // test's hooks from reaching the next one.
        card_movies_close_all();
        card_movie_chosen.listen(CardMovieChosenPlace::video, nullptr);
        card_movie_stepped.listen(CardMovieSteppedPlace::video, nullptr);
        card_movie_dropped.listen(CardMovieDroppedPlace::video, nullptr);
        set_ui_click_clock(nullptr);
        set_front_log_listener(nullptr);
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
    }
    // May be called several times in one test. The slots are closed before the old archive, and
    // the pointer is cleared so that a failure while writing the new one can't make TearDown close
    // the old one twice. The counter gives each archive its own file name.
    void use_archive(const std::vector<fixture::ArchiveFile>& files) {
        if (archive_ != nullptr) {
            card_movies_close_all();
            kovel_archive_close(archive_);
            archive_ = nullptr;
        }
        const std::string path = tmp_ / ("cards" + std::to_string(++archives_) + ".mpq");
        std::string       error;
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 5000, 0, &archive_), 1);
    }
    static fixture::ArchiveFile movie(int row, bool highlight, uint32_t frames = 8) {
        return {fixture::card_movie_file_name(row, highlight),
                fixture::write_smacker(fixture::card_movie_shape(row, highlight, frames)), true};
    }
    // Steps the slot until its frame index changes, the clock moving 10 ms at a time.
    void next_frame(int32_t slot) {
        // Only a change of index is waited for, so a wrap from the last frame to the first counts
        // too. The limit of 2000 ms, at most 200 steps, turns a movie that never advances into a
        // failure instead of an endless loop.
        const int32_t  before   = card_movie_state(slot).frame;
        const uint64_t deadline = stage_.now + 2000;
        while (card_movie_state(slot).frame == before && stage_.now < deadline) {
            stage_.now += 10;
            card_movie_step(slot);
        }
        ASSERT_NE(card_movie_state(slot).frame, before) << "slot " << slot << " shows its next frame";
    }

    test_support::TempFolder     tmp_;
    test_support::TestDataFolder data_;
    test_support::MovieStage     stage_;
    KovelArchive*                archive_  = nullptr;
    int                          archives_ = 0;
};

TEST_F(CardMovies, TheNamesFollowTheFoldersAndTheHighlightMark) {
    // Slots 0 to 5 are the idle movies and 6 to 11 the highlights of the same rows, so slot 11 is
    // row 5, card 6. Slot 12 is the first past the end and has an empty name. The mixed spelling
    // of "on" and "On" is part of what is checked.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "glue\\campaign\\card1.smk"},       {2, "glue\\campaign\\card3.smk"},
        {3, "glue\\Expcampaign\\card4.smk"},    {6, "glue\\campaign\\card1on.smk"},
        {11, "glue\\Expcampaign\\card6On.smk"}, {12, ""},
    };
    for (const auto& [slot, name] : cases) {
        EXPECT_EQ(card_movie_name(slot), name) << slot;
        if (slot < kCardMovieSlots) {
            // The fixture writes the movies under the names the screen plays.
            EXPECT_EQ(fixture::card_movie_file_name(slot % kCardHighlight, slot >= kCardHighlight), name);
        }
    }
}

TEST_F(CardMovies, ScaleAndPlaceInTheBox) {
    const CardCrop& c  = card_crop(0);
    const float     cw = c.right - c.left, ch = c.bottom - c.top;
    // The smaller of the two ratios is the starting scale. It drops to the whole number below when
    // that loses less than a fifth: 2 / 2.2 keeps 91 percent and snaps, while 1 / 1.3 keeps 77 and
    // 1 / 1.5 keeps 67, so those stay as they are.
    const struct {
        float across, down;  // the box in crops
        float scale;
    } cases[] = {
        {2.2f, 2.2f, 2},     // whole-number scaling costs 2 / 2.2, less than a fifth
        {1.3f, 1.3f, 1.3f},  // 1 / 1.3 costs more than a fifth
        {0.6f, 0.6f, 0.6f},  // below 1 nothing snaps
        {4.0f, 2.2f, 2},     // the narrower side decides; the crop is centred across
        {1.5f, 3.0f, 1.5f},  // and stands on the bottom edge of a tall box
    };
    for (const auto& k : cases) {
        const float        bx = 100, by = 50, bw = cw * k.across, bh = ch * k.down;
        const CardArtPlace at = card_art_place(bx, by, bw, bh, c);
        EXPECT_NEAR(at.scale, k.scale, 1e-4) << k.across << " x " << k.down;
        // The crop's left and right edges lie as far inside the box; its bottom is the box's.
        const float left = at.x + c.left * at.scale, right = at.x + c.right * at.scale;
        // Moving the picture by half a pixel widens one margin and narrows the other, so the two
        // may differ by a whole pixel. The bottom edge is a single distance, and half a pixel is
        // enough there.
        EXPECT_NEAR(left - bx, bx + bw - right, 1.01f) << k.across << " x " << k.down;
        EXPECT_NEAR(at.y + c.bottom * at.scale, by + bh, 0.51f) << k.across << " x " << k.down;
    }
}

TEST_F(CardMovies, BlackIsTransparentAndTheHighlightIsCentredAtTheFade) {
    use_archive({movie(0, false), movie(0, true)});
    card_movie_step(0);
    card_movie_step(kCardHighlight);
    const CardMovieState idle = card_movie_state(0), lit = card_movie_state(kCardHighlight);
    ASSERT_TRUE(idle.has_frame);
    ASSERT_TRUE(lit.has_frame);
    // With equal sizes, a highlight placed at the idle picture's corner would also be centred, and
    // the checks below could not tell the two apart.
    ASSERT_NE(idle.width, lit.width) << "the fixture's highlight is smaller than its idle picture";
    // The corner outside the disc is black: transparent; the crop's middle is the disc's colour, opaque.
    EXPECT_EQ(slot_pixel(1, 0, 0)[3], 0);
    const CardCrop&            c = card_crop(0);
    // Sampled 20 pixels left of and below the middle, to stay clear of the spoke that frame 0
    // draws to the right.
    const std::vector<uint8_t> middle =
        slot_pixel(1, (c.left + c.right) / 2 - 20, (c.top + c.bottom) / 2 + 20);
    EXPECT_EQ(middle[3], 255);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 0);

    // A box of 2.2 crops each way gives a scale of exactly 2, which is the factor in the expected
    // sizes below.
    const float box[4] = {200, 100, (c.right - c.left) * 2.2f, (c.bottom - c.top) * 2.2f};
    for (const float fade : {0.0f, 0.4f, 1.0f}) {
        ui_draw_begin(1920, 1080);
        draw_card_art(box[0], box[1], box[2], box[3], PortUiPaint{{}, fade, 0});
        const std::vector<PortDrawItem> drawn = pictures_drawn();
        const CardArtPlace              at    = card_art_place(box[0], box[1], box[2], box[3], c);
        // At fade 0 the highlight is not drawn at all, rather than drawn fully transparent. The
        // idle picture keeps full opacity at every fade, so the highlight is laid over it and the
        // two don't cross-fade.
        ASSERT_EQ(drawn.size(), fade > 0 ? 2u : 1u) << fade;
        EXPECT_FLOAT_EQ(drawn[0].rect[0], at.x);
        EXPECT_FLOAT_EQ(drawn[0].rect[1], at.y);
        EXPECT_FLOAT_EQ(drawn[0].rect[2], idle.width * 2.0f);
        EXPECT_FLOAT_EQ(drawn[0].rect[3], idle.height * 2.0f);
        EXPECT_FLOAT_EQ(drawn[0].color[3], 1);
        if (fade > 0) {
            // The highlight, at the same scale, has its centre on the idle picture's.
            EXPECT_FLOAT_EQ(drawn[1].rect[2], lit.width * 2.0f);
            // At scale 2 the idle picture is drawn 2 * width across, so its centre lies one
            // unscaled width right of at.x; the same goes for the height.
            EXPECT_NEAR(drawn[1].rect[0] + drawn[1].rect[2] / 2, at.x + idle.width, 0.51f);
            EXPECT_NEAR(drawn[1].rect[1] + drawn[1].rect[3] / 2, at.y + idle.height, 0.51f);
            EXPECT_FLOAT_EQ(drawn[1].color[3], fade);
        }
    }
}

TEST_F(CardMovies, OpeningFromTheMovieItsVideoFormOrNothing) {
    const std::vector<uint8_t> video = test_videos::encode(
        test_videos::recipe("-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8"));
    ASSERT_FALSE(video.empty());
    // A video wider than a movie may be: told like a missing one, so that a damaged file claims no buffer.
    test_videos::Recipe wide_recipe =
        test_videos::recipe("-c:v libvpx-vp9 -b:v 0 -crf 40 -deadline realtime -cpu-used 8");
    // Only the width breaks the limit. Eight rows and a single frame keep the encoding small.
    wide_recipe.width                   = kCardMovieMaxSide + 8;
    wide_recipe.height                  = 8;
    wide_recipe.frames                  = 1;
    const std::vector<uint8_t> too_wide = test_videos::encode(wide_recipe);
    ASSERT_FALSE(too_wide.empty());
    // A missing movie is logged under its .smk name even when a .webm was found but could not be
    // used. A .smk that is present but unreadable logs no such line, since the file itself was
    // there.
    const struct {
        const char*                       what;
        std::vector<fixture::ArchiveFile> files;
        bool                              plays;
        int32_t                           width;
        size_t                            lines;  // "campaign: no" lines per opening
    } cases[] = {
        {"the movie",
         {movie(0, false)},
         true,
         static_cast<int32_t>(fixture::card_movie_shape(0, false, 1).width),
         0},
        {"only its video form", {{"glue\\campaign\\card1.webm", video, true}}, true, 64, 0},
        {"neither",
         {{"glue\\campaign\\other.smk", fixture::write_smacker(fixture::card_movie_shape(0, false, 1)),
           true}},
         false,
         0,
         1},
        {"a file that is no movie",
         {{"glue\\campaign\\card1.smk", fixture::bytes_of("not a movie at all"), true}},
         false,
         0,
         0},
        {"a video form too wide", {{"glue\\campaign\\card1.webm", too_wide, true}}, false, 0, 1},
        {"a video form that is no video",
         {{"glue\\campaign\\card1.webm", fixture::bytes_of("no video"), true}},
         false,
         0,
         1},
    };
    for (const auto& c : cases) {
        use_archive(c.files);
        lines.clear();
        // The second opening shows that closing forgets the earlier outcome: the movie is looked
        // for, and logged if missing, once more.
        for (int opening = 1; opening <= 2; ++opening) {
            for (int step = 0; step < 3; ++step) {
                stage_.now += 150;
                card_movie_step(0);
            }
            const CardMovieState s = card_movie_state(0);
            EXPECT_TRUE(s.opened) << c.what;
            EXPECT_EQ(s.has_movie, c.plays) << c.what;
            EXPECT_EQ(s.has_frame, c.plays) << c.what;
            EXPECT_EQ(s.width, c.width) << c.what;
            // The log is not emptied between openings, so the count grows with them: 1 after the
            // first and 2 after the second. Three steps per opening but one line also show that a
            // failed opening isn't tried again on each step.
            EXPECT_EQ(count_of(lines, "campaign: no glue\\campaign\\card1.smk\n"), c.lines * opening)
                << c.what << ": " << lines;
            card_movie_close(0);
            EXPECT_FALSE(card_movie_state(0).opened) << c.what;
        }
        // Without a frame the card draws no art.
        if (!c.plays) {
            ui_draw_begin(1920, 1080);
            // Full fade asks for the highlight too, so an empty list means neither picture was
            // drawn.
            draw_card_art(0, 0, 400, 400, PortUiPaint{{}, 1, 0});
            EXPECT_TRUE(pictures_drawn().empty()) << c.what;
        }
    }
}

TEST_F(CardMovies, FramesComeAsTheyFallDueAndClosingStartsAgainFromTheFirst) {
    use_archive({movie(3, false, 4)});
    // The state's frame is the index of the one to come, so it reads 1 while frame 0 is on show.
    card_movie_step(3);
    EXPECT_EQ(card_movie_state(3).frame, 1) << "frame 0 is shown at the opening";
    card_movie_step(3);
    EXPECT_EQ(card_movie_state(3).frame, 1) << "the next frame is not due yet";
    // On frame 0 the spoke points right from the disc's middle, through this pixel.
    const std::vector<uint8_t> first = slot_pixel(4, 110, 118);
    EXPECT_EQ(first, (std::vector<uint8_t>{255, 255, 255, 255}));
    for (int n = 2; n <= 3; ++n) {
        next_frame(3);
        EXPECT_EQ(card_movie_state(3).frame, n);
    }
    // The first of these two steps puts up the last frame, index 3. The second goes round to frame
    // 0, which leaves the index at 1 again.
    next_frame(3);
    next_frame(3);
    EXPECT_EQ(card_movie_state(3).frame, 1) << "past its last frame the movie plays again from its first";
    // Moves on to index 2 before closing; at 1, a movie that merely carried on would look the same
    // as one that restarted.
    next_frame(3);
    EXPECT_EQ(card_movie_state(3).frame, 2);
    card_movie_close(3);
    EXPECT_FALSE(card_movie_state(3).has_frame);
    card_movie_step(3);
    EXPECT_EQ(card_movie_state(3).frame, 1);
    EXPECT_EQ(slot_pixel(4, 110, 118), first);
}

TEST_F(CardMovies, AMovieWiderThanASlotKeepsToItsOwnSlot) {
    // The first episode's movie 400 wide, one colour throughout; the second's as the fixture makes it.
    fixture::SmackerShape wide = fixture::card_movie_shape(0, false, 1);
    wide.width                 = 400;
    // The pixels are refilled because their number must match the new width times the height.
    wide.frames[0].pixels.assign(size_t{wide.width} * wide.height, 2);
    use_archive(
        {{fixture::card_movie_file_name(0, false), fixture::write_smacker(wide), true}, movie(1, false)});
    // The second card is opened first, so its picture is already in slot 2 when the wide one is
    // stored. In the other order, its own pixels would cover any that had spilled over from slot
    // 1.
    card_movie_step(1);
    const std::vector<uint8_t> second = slot_pixel(2, 5, 5);
    card_movie_step(0);
    ASSERT_TRUE(card_movie_state(0).has_frame);
    // The state keeps the movie's full width of 400, while the slot reports only the part that
    // fits. Drawing has to use the slot's width, or the cut picture would be stretched to 400.
    EXPECT_EQ(card_movie_state(0).width, 400);
    int32_t w = 0, h = 0;
    picture_slot_size(1, &w, &h);
    EXPECT_EQ(w, kPictureSlotSide);
    EXPECT_EQ(h, static_cast<int32_t>(wide.height));
    EXPECT_EQ(slot_pixel(2, 5, 5), second) << "the second card's picture is its own";
    ui_draw_begin(1920, 1080);
    // This box gives the card a scale of 1, so the drawn width can be compared with the slot's
    // side directly.
    draw_card_art(0, 0, 225, 192, PortUiPaint{{}, 0, 0});
    const std::vector<PortDrawItem> drawn = pictures_drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].rect[2], static_cast<float>(kPictureSlotSide))
        << "what the slot holds, unstretched";
}

}  // namespace
