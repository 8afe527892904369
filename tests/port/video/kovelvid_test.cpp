// The video interface over movies of an archive made here: choosing the file, placing the picture, sending
// the palette halves, the doubled and smoothed screen, the degradation of late frames and the end of a
// movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/file_handle.h"
#include "port/base/port_error.h"
#include "port/data/port_kovelfile.h"
#include "port/sound/port_dsound.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_gpu_video.h"
#include "tests/port/video/test_videos.h"
#include "tests/support/data_folder.h"
#include "tests/support/movie_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

// One call to the palette sink, copied by value so a test can look at it after the movie has moved
// on; rgb holds count triples, the first belonging to entry first.
struct PaletteSend {
    int                  first, count;
    std::vector<uint8_t> rgb;
};
std::vector<PaletteSend> g_sends;
// The sink is a plain function pointer with no user argument, so the calls have to be collected in
// a global. Here entries[0] is the colour of palette entry first, not of entry 0, which is why the
// loop starts at 0 whatever first is.
void                     catch_palette(const PaletteEntry* entries, int first, int count) {
                        PaletteSend s{first, count, {}};
                        for (int i = 0; i < count; ++i) {
                            s.rgb.insert(s.rgb.end(), {entries[i].red, entries[i].green, entries[i].blue});
    }
                        g_sends.push_back(s);
}

// The seed picks the picture, so equal arguments are expected to give the same movie bytes.
std::vector<uint8_t> movie(uint32_t w, uint32_t h, uint32_t frames, uint32_t seed = 1) {
    fixture::SmackerShape s = fixture::demo_smacker_shape(w, h, frames, false, seed);
    return fixture::write_smacker(s);
}

class VideoInterface : public ::testing::Test {
protected:
    // The records are global and outlive a test, so they are emptied here. The webm-first setting
    // is reset as well, so that a value taken over from an earlier test does not decide which file
    // this one opens.
    void SetUp() override {
        set_palette_sink(&catch_palette);
        g_sends.clear();
        reset_video_webm_first();
    }
    // The order matters: Smacker movies are read in place from their archive, so the handles have
    // to go before the archives close. The environment variable is removed before the reset, as a
    // setting read again in between would still see it.
    void TearDown() override {
        kovel_video_destroy_all();
        EXPECT_EQ(open_video_count(), 0);
        for (KovelArchive* a : archives) {
            kovel_archive_close(a);
        }
        set_palette_sink(nullptr);
        unsetenv("VANTRELL_WEBM_FIRST");
        reset_video_webm_first();
    }
    // The file name carries the number of archives opened so far, so a test may mount several
    // without overwriting one in use. The third field of an entry, true for Smacker movies, keeps
    // it uncompressed, which reading in place needs. The ASSERT lines leave only this helper, not
    // the calling test; a failure here shows up there as movies that do not open.
    void archive(const std::vector<fixture::ArchiveFile>& files) {
        const std::string path = tmp / ("movies" + std::to_string(archives.size()) + ".mpq");
        std::string       error;
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        KovelArchive* a = nullptr;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 1000, 0, &a), 1);
        archives.push_back(a);
    }
    // Every open through this helper also checks that the result and the handle agree: 1 with a
    // handle, 0 with null. It takes size before rect while the interface takes rect before size,
    // and it passes no palette range, so a test needing a range calls the interface itself.
    VideoHandle* open(const char* name, uint32_t flags, uint8_t* buffer = nullptr,
                      const uint32_t* size = nullptr, const int32_t* rect = nullptr) {
        VideoHandle* h      = nullptr;
        const int    result = kovel_video_play_begin(name, buffer, rect, size, nullptr, flags, &h);
        EXPECT_EQ(result, h != nullptr ? 1 : 0);
        return h;
    }
    // The record starts zeroed, so a handle that is refused yields zeros along with the failed
    // expectation rather than stray values.
    VideoPlacement placement(VideoHandle* h) {
        VideoPlacement p{};
        EXPECT_TRUE(video_placement(h, &p));
        return p;
    }

    test_support::TempFolder     tmp;
    test_support::TestDataFolder data;
    test_support::MovieStage     stage{0x55};
    // A reference into stage, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::vector<uint8_t>&        screen = stage.screen;
    std::vector<KovelArchive*>   archives;
};

// Each row of the table breaks one argument and leaves the others usable, so the error can only
// come from that argument.
TEST_F(VideoInterface, BadArgumentsAreRefusedWithTheInvalidParameterError) {
    archive({{"smk\\a.smk", movie(16, 16, 2), true}});
    uint8_t                 buffer[256];
    const uint32_t          size[2] = {16, 16};
    // The first field is the size of the record itself: 11 is refused here, while the palette test
    // passes 12 and is accepted.
    const VideoPaletteRange bad{11, 1, 254};
    struct Case {
        const char*              name;
        const void*              movie_name;
        uint8_t*                 buffer;
        const uint32_t*          size;
        const VideoPaletteRange* range;
        uint32_t                 flags;
        bool                     out;
    };
    const Case cases[] = {
        {"no name", nullptr, nullptr, nullptr, nullptr, kVideoScreen, true},
        {"no handle out", "smk\\a.smk", nullptr, nullptr, nullptr, kVideoScreen, false},
        {"buffer flag without a buffer", "smk\\a.smk", nullptr, size, nullptr, kVideoBuffer, true},
        {"buffer without a size", "smk\\a.smk", buffer, nullptr, nullptr, kVideoBuffer, true},
        {"palette range of the wrong size", "smk\\a.smk", nullptr, nullptr, &bad, kVideoScreen, true},
    };
    for (const Case& c : cases) {
        // The error is cleared for each row, as otherwise the 87 of the row before would satisfy
        // the check.
        kovel_set_last_error(0);
        // A non-null start value shows that a refused call really writes null to the handle,
        // instead of leaving it alone.
        VideoHandle* h = reinterpret_cast<VideoHandle*>(1);
        EXPECT_EQ(kovel_video_play_begin(c.movie_name, c.buffer, nullptr, c.size, c.range, c.flags,
                                         c.out ? &h : nullptr),
                  0)
            << c.name;
        EXPECT_EQ(kovel_get_last_error(), 87u) << c.name;
        if (c.out) {
            EXPECT_EQ(h, nullptr) << c.name;
        }
    }
    // Here the arguments are fine and only the file is absent, so the call fails later, after work
    // on a handle may have begun; the count of open videos checks that nothing stays behind.
    VideoHandle* none = nullptr;
    EXPECT_EQ(
        kovel_video_play_begin("smk\\missing.smk", nullptr, nullptr, nullptr, nullptr, kVideoScreen, &none),
        0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(open_video_count(), 0) << "a half-made handle is closed";
    EXPECT_EQ(kovel_video_play_end(nullptr), 0);
    EXPECT_EQ(kovel_get_last_error(), 87u);
}

// The screen is 640 × 480, and that size decides the expected values: a picture is doubled across
// only if twice its width is at most 640, and down only if twice its height is also at most 480.
TEST_F(VideoInterface, PicturesArePlacedScaledOrDoubled) {
    archive({{"smk\\big.smk", movie(640, 480, 1), true},
             {"smk\\small.smk", movie(320, 200, 1), true},
             {"smk\\tall.smk", movie(320, 300, 1), true},
             {"smk\\wide.smk", movie(400, 200, 1), true}});
    std::vector<uint8_t> buffer(320 * 200, 0);
    const uint32_t       size[2] = {320, 200};

    // 640 × 480 into a 320 × 200 buffer: 266 × 200, centred at x 27.
    VideoHandle* h = open("smk\\big.smk", kVideoBuffer, buffer.data(), size);
    ASSERT_NE(h, nullptr);
    // The height limits the scale: 640 × 200 / 480 is 266 after rounding down, and the 54 columns
    // left over are split into 27 on each side.
    VideoPlacement              p   = placement(h);
    const std::vector<uint32_t> fit = {p.fit_x, p.fit_y, p.fit_width, p.fit_height};
    EXPECT_EQ(fit, (std::vector<uint32_t>{27, 0, 266, 200}));
    ASSERT_EQ(kovel_video_play_continue(h, 1, nullptr), 0) << "one frame: the movie ends and closes";
    EXPECT_EQ(kovel_video_play_end(h), 0) << "the handle is no longer open";
    // Scaled by nearest neighbour: the top quarter of the movie is its solid rows.
    EXPECT_EQ(buffer[0], 0);
    // The buffer began as zeros and columns 0 to 26 are margin, so column 27 is the first that can
    // hold a colour of the movie.
    EXPECT_NE(buffer[27], 0);

    // Too big for a caller's buffer with doubling, or a place outside the buffer: no movie.
    EXPECT_EQ(open("smk\\big.smk", kVideoBuffer | kVideoDouble, buffer.data(), size), nullptr);
    // The first number is the left edge; 400 lies beyond the 320 columns of the buffer.
    const int32_t outside[4] = {400, 0, 0, 0};
    EXPECT_EQ(open("smk\\small.smk", kVideoBuffer, buffer.data(), size, outside), nullptr);

    // On the screen, with the mode value absent: doubled with both rows and smoothing when it fits twice.
    struct Case {
        const char* name;
        bool        doubled, rows;
        uint32_t    top;
    };
    // The last number is the top row from centring: (480 - 400) / 2 = 40 for the picture doubled
    // both ways, (480 - 300) / 2 = 90 where 600 rows would not fit, and (480 - 200) / 2 = 140 for
    // the one whose doubled width of 800 is too much.
    const std::pair<const char*, Case> cases[] = {
        {"smk\\small.smk", {"320 × 200", true, true, 40}},
        {"smk\\tall.smk", {"320 × 300: only the width doubles", true, false, 90}},
        {"smk\\wide.smk", {"400 × 200: not doubled", false, false, 140}},
    };
    for (const auto& [file, c] : cases) {
        VideoHandle* s = open(file, kVideoScreen | kVideoModeRows | kVideoModeDouble | kVideoCentreY);
        ASSERT_NE(s, nullptr) << c.name;
        p = placement(s);
        EXPECT_EQ((p.flags & kVideoDouble) != 0, c.doubled) << c.name;
        EXPECT_EQ(p.double_rows, c.rows) << c.name;
        EXPECT_EQ(p.interpolate_rows, c.rows) << c.name;
        // Both flags stay set for the 320 × 300 movie although its rows are not doubled, so
        // whether rows are doubled has to be read from double_rows and not from the flags.
        EXPECT_EQ(p.flags & (kVideoBothRows | kVideoSmooth), c.doubled ? 3u : 0u) << c.name;
        // A doubled picture is 640 wide and fills the row, so there is nothing to centre; only an
        // undoubled one gets the flag.
        EXPECT_EQ((p.flags & kVideoCentreX) != 0, !c.doubled) << c.name;
        EXPECT_EQ(p.top_offset, c.top) << c.name;
        EXPECT_EQ(kovel_video_play_end(s), 1);
    }

    // The overlay: 320 × 300 shows at 640 × 300, 640 wide doubling needing 640 or less.
    uint32_t ow = 0, oh = 0;
    video_overlay_size(320, 300, &ow, &oh);
    EXPECT_EQ(std::make_pair(ow, oh), std::make_pair(640u, 300u));
    // Both limits are inclusive: 320 × 240 doubles to exactly 640 × 480.
    video_overlay_size(320, 240, &ow, &oh);
    EXPECT_EQ(std::make_pair(ow, oh), std::make_pair(640u, 480u));
    // The height follows the width: 200 rows would fit, but 800 columns do not, so neither side is
    // doubled.
    video_overlay_size(400, 100, &ow, &oh);
    EXPECT_EQ(std::make_pair(ow, oh), std::make_pair(400u, 100u));
}

// Palettes: only the halves a movie uses reach the display.
TEST_F(VideoInterface, OnlyThePaletteHalvesInUseAreSent) {
    // Builds a one-frame movie whose palette halves, entries 0 to 127 and 128 to 255, are either
    // varied or a single repeated level. A half of one repeated colour is what counts as not in
    // use.
    auto shape_with = [](bool lower, bool upper) {
        fixture::SmackerShape    s = fixture::demo_smacker_shape(16, 16, 1, false, 1);
        std::array<uint8_t, 768> p{};
        for (int e = 0; e < 256; ++e) {
            const bool varied = e < 128 ? lower : upper;
            for (int c = 0; c < 3; ++c) {
                p[static_cast<size_t>(e * 3 + c)] =
                    fixture::smacker_level(varied ? static_cast<uint32_t>(e + c) : 9);
            }
        }
        s.frames[0].palette = p;
        return fixture::write_smacker(s);
    };
    archive({{"smk\\both.smk", shape_with(true, true), true},
             {"smk\\upper.smk", shape_with(false, true), true},
             {"smk\\none.smk", shape_with(false, false), true}});
    struct Case {
        const char* file;
        int         first, count;  // count 0: nothing sent
    };
    // Entries 0 and 255 are left out of what a frame sends: both halves give 1 to 254, which is
    // 254 entries, and the upper half alone gives 128 to 254, which is 127.
    for (const Case c :
         {Case{"smk\\both.smk", 1, 254}, Case{"smk\\upper.smk", 128, 127}, Case{"smk\\none.smk", 0, 0}}) {
        VideoHandle* h = open(c.file, kVideoScreen);
        ASSERT_NE(h, nullptr) << c.file;
        ASSERT_EQ(g_sends.size(), 2u) << "entries 0 and 255 set at the open";
        EXPECT_EQ(g_sends[0].rgb, (std::vector<uint8_t>{0, 0, 0}));
        EXPECT_EQ(g_sends[1].first, 255);
        g_sends.clear();
        // The movie has one frame, so this call sends its palette, ends the movie and closes the
        // handle; that is why no end call follows.
        kovel_video_play_continue(h, 1, nullptr);
        if (c.count == 0) {
            EXPECT_TRUE(g_sends.empty()) << c.file;
        } else {
            ASSERT_EQ(g_sends.size(), 1u) << c.file;
            EXPECT_EQ(g_sends[0].first, c.first) << c.file;
            EXPECT_EQ(g_sends[0].count, c.count) << c.file;
        }
        // The next round expects exactly the two sends of its own open, so nothing may be left
        // from this one.
        g_sends.clear();
    }
    // A range record is clamped to the 256 entries there are.
    VideoHandle*            h = nullptr;
    // Starting at 200, only 256 - 200 = 56 entries remain of the 1000 asked for. With a range from
    // the caller, entry 255 is sent like the others.
    const VideoPaletteRange wide{12, 200, 1000};
    ASSERT_EQ(kovel_video_play_begin("smk\\both.smk", nullptr, nullptr, nullptr, &wide, kVideoScreen, &h), 1);
    EXPECT_TRUE(g_sends.empty()) << "a caller's range keeps entries 0 and 255";
    kovel_video_play_continue(h, 1, nullptr);
    ASSERT_EQ(g_sends.size(), 1u);
    EXPECT_EQ(g_sends[0].first, 200);
    EXPECT_EQ(g_sends[0].count, 56);
}

// A 64-bit hash that depends on the order of the bytes; the unsigned product wraps by definition.
// Its results are only compared with each other within one run, so no stored value depends on the
// constants.
uint64_t fnv(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

// The doubled screen: every pixel doubled, the in-between columns and rows blended when smoothing.
TEST_F(VideoInterface, DoubledAndSmoothedFrames) {
    const fixture::SmackerShape shape = fixture::demo_smacker_shape(320, 240, 3, false, 7);
    archive({{"smk\\d.smk", fixture::write_smacker(shape), true}});
    const std::vector<uint8_t>& src = shape.frames[0].pixels;
    struct Case {
        const char* name;
        uint32_t    flags;
        uint64_t    digest;
    };
    const Case cases[] = {
        {"doubled", kVideoScreen | kVideoDouble | kVideoBothRows, 0},
        {"every second row", kVideoScreen | kVideoDouble, 0},
        {"smoothed", kVideoScreen | kVideoDouble | kVideoBothRows | kVideoSmooth, 0},
    };
    std::vector<uint64_t> digests;
    for (const Case& c : cases) {
        // The fill byte marks what a mode leaves undrawn; without it the odd rows could still show
        // the frame of the mode played before.
        std::fill(screen.begin(), screen.end(), 0x55);
        VideoHandle* h = open("smk\\d.smk", c.flags);
        ASSERT_NE(h, nullptr) << c.name;
        ASSERT_EQ(kovel_video_play_continue(h, 1, nullptr), 1);
        const std::string name = c.name;
        for (uint32_t y = 0; y < 240; ++y) {
            for (uint32_t x = 0; x < 320; ++x) {
                const uint8_t  p    = src[y * 320 + x];
                // Source pixel (x, y) owns the 2 × 2 block at (2x, 2y): pixel (5, 3) starts at 6 ×
                // 640 + 10 = 3850 in its even row and at 7 × 640 + 10 = 4490 in its odd row. The
                // right byte of the even row is the source colour in all three modes; the left one
                // is where smoothing blends with the pixel before, so column 0 is not checked for
                // that.
                const uint8_t* even = &screen[(2 * y) * 640 + 2 * x];
                const uint8_t* odd  = &screen[(2 * y + 1) * 640 + 2 * x];
                ASSERT_EQ(even[1], p) << name << " " << x << "," << y;
                if (name == "doubled") {
                    ASSERT_EQ(even[0], p);
                    ASSERT_EQ(odd[0], p);
                    ASSERT_EQ(odd[1], p);
                } else if (name == "every second row") {
                    ASSERT_EQ(even[0], p);
                    ASSERT_EQ(odd[0], 0x55) << "the odd rows are not drawn";
                } else if (x > 0 && src[y * 320 + x - 1] == p) {
                    ASSERT_EQ(even[0], p) << "a blend of a colour with itself is that colour";
                }
            }
        }
        digests.push_back(fnv(screen));
        kovel_video_play_end(h);
    }
    EXPECT_NE(digests[0], digests[2]) << "smoothing changes the picture";
    // The same movie played again draws the same screen.
    std::fill(screen.begin(), screen.end(), 0x55);
    // This handle is left open on purpose of the comparison alone; TearDown closes it with
    // destroy_all.
    VideoHandle* again = open("smk\\d.smk", cases[2].flags);
    kovel_video_play_continue(again, 1, nullptr);
    EXPECT_EQ(fnv(screen), digests[2]);
}

// The table is indexed by a × 256 + b and gives the entry nearest to the average of the two
// colours. On the grey ramp an entry's number is its level, so 10 and 30 must give 20.
TEST_F(VideoInterface, TheBlendTableFindsTheNearestColourOfTheRange) {
    uint8_t palette[768] = {};
    for (int e = 0; e < 256; ++e) {
        palette[e * 3] = palette[e * 3 + 1] = palette[e * 3 + 2] = static_cast<uint8_t>(e);
    }
    std::vector<uint8_t> table(65536);
    build_video_blend_table(palette, 0, 255, table.data());
    EXPECT_EQ(table[10 * 256 + 30], 20);
    EXPECT_EQ(table[30 * 256 + 10], 20) << "symmetric";
    EXPECT_EQ(table[77 * 256 + 77], 77);
    // A range of two far colours: everything in between goes to the nearer one through the grid's neighbours.
    uint8_t two[768] = {};
    two[3 * 3] = two[3 * 3 + 1] = two[3 * 3 + 2] = 40;
    two[4 * 3] = two[4 * 3 + 1] = two[4 * 3 + 2] = 200;
    build_video_blend_table(two, 3, 4, table.data());
    // The average is 80 away from both 40 and 200, so distance cannot decide and the entry of the
    // first index is expected.
    EXPECT_EQ(table[3 * 256 + 4], 3) << "the average 120 lies in no cell of the range: a stays";
}

TEST_F(VideoInterface, LateFramesGiveUpSmoothingThenRows) {
    // 100 ms frames with 800 ms of sound ahead in frame 0: played on past half a second beyond the frame's
    // end, frames 1 and 2 come too late.
    fixture::SmackerShape s = fixture::demo_smacker_shape(160, 120, 4, false, 2);
    s.frame_rate            = 100;
    s.tracks[0]             = {22050, false, true, true};
    for (uint32_t f = 0; f < 4; ++f) {
        // 2205 samples of 2 bytes are 100 ms at 22050 Hz, and 22050 × 2 × 8 / 10 bytes are 800 ms
        // more. Frame 0 thus brings 900 ms by itself, enough for the 850 ms the test plays without
        // the sound running dry.
        s.frames[f].sound[0].assign(2205 * 2 + (f == 0 ? 22050 * 2 * 8 / 10 : 0), 0);
    }
    archive({{"smk\\late.smk", fixture::write_smacker(s), true}});
    VideoHandle* h = open("smk\\late.smk", kVideoScreen | kVideoDouble | kVideoBothRows | kVideoSmooth);
    ASSERT_NE(h, nullptr);
    int status = -1;
    ASSERT_EQ(kovel_video_play_continue(h, 1, &status), 1);
    EXPECT_EQ(status, 1);
    auto play = [&](uint32_t ms) { stage.play(ms); };
    // Frame 1 covers 100 to 200 ms, so at 750 ms it is 550 ms past its end, over the half second
    // allowed. The 100 ms played later put frame 2, which ends at 300 ms, equally far behind at
    // 850 ms. Each late frame takes one step down, so smoothing goes at the first and alternate
    // rows begin at the second.
    play(750);
    ASSERT_EQ(kovel_video_play_continue(h, 1, &status), 1);
    EXPECT_EQ(status, 0) << "late";
    EXPECT_EQ(placement(h).flags & (kVideoSmooth | kVideoFields), 0u) << "smoothing off first";
    EXPECT_FALSE(placement(h).interpolate_rows);
    play(100);
    ASSERT_EQ(kovel_video_play_continue(h, 1, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(placement(h).flags & kVideoFields, kVideoFields) << "then alternate fields";
}

// The two kinds of file differ in width, 64 against 32, so the size alone tells which was opened.
// A video file is used if the setting prefers it or if the Smacker file is absent; found_name is
// filled only when the name differs from the one asked for.
TEST_F(VideoInterface, AVideoFileStandsInForASmackerName) {
    const std::vector<uint8_t> webm = test_videos::encode(
        test_videos::recipe("-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8"));
    ASSERT_FALSE(webm.empty());
    archive({{"smk\\both.smk", movie(32, 16, 2), true},
             {"smk\\both.webm", webm},
             {"smk\\only.webm", webm},
             {"smk\\packed.smk", movie(32, 16, 2)}});
    struct Case {
        const char* name;
        bool        webm_first;
        uint32_t    width;  // 64: the video file; 32: the Smacker file
        const char* found;
    };
    const Case cases[] = {
        {"smk\\both.smk", false, 32, ""},
        {"smk\\both.smk", true, 64, "smk\\both.webm"},
        {"smk\\only.smk", false, 64, "smk\\only.webm"},
    };
    for (const Case& c : cases) {
        if (c.webm_first) {
            setenv("VANTRELL_WEBM_FIRST", "1", 1);
        } else {
            unsetenv("VANTRELL_WEBM_FIRST");
        }
        // Has to come after the environment is changed and before the open, so that the open goes
        // by the new value.
        reset_video_webm_first();
        VideoHandle* h = open(c.name, kVideoScreen);
        ASSERT_NE(h, nullptr) << c.name;
        uint32_t w = 0, ht = 0, bits = 0;
        EXPECT_EQ(kovel_video_get_size(h, &w, &ht, &bits), 1);
        EXPECT_EQ(w, c.width) << c.name << " first " << c.webm_first;
        EXPECT_EQ(bits, 8u);
        EXPECT_STREQ(placement(h).found_name, c.found);
        EXPECT_EQ(kovel_video_play_continue(h, 1, nullptr), 1);
        kovel_video_play_end(h);
    }
    // No packed.webm exists either, so there is no other file to fall back on and the open fails.
    EXPECT_EQ(open("smk\\packed.smk", kVideoScreen), nullptr) << "a compressed entry cannot be read in place";
}

TEST_F(VideoInterface, WithTheGpuPresenterAScreenVideoFileGoesToTheOverlay) {
    const std::vector<uint8_t> webm = test_videos::encode(
        test_videos::recipe("-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8"));
    ASSERT_FALSE(webm.empty());
    archive({{"smk\\only.webm", webm}, {"smk\\small.smk", movie(32, 16, 2), true}});
    ASSERT_TRUE(test_support::start_presenter_for_test());
    VideoHandle* h = open("smk\\only.smk", kVideoScreen);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(placement(h).overlay);
    // Copied before the first frame is drawn, so the later comparison shows that playing left the
    // 8-bit screen untouched.
    const std::vector<uint8_t> before = screen;
    EXPECT_EQ(kovel_video_play_continue(h, 1, nullptr), 1);
    // The frame went to the presenter at the doubled size, and the 8-bit screen kept what it had.
    EXPECT_TRUE(gpu_video().active);
    EXPECT_TRUE(gpu_video().pending);
    EXPECT_EQ(gpu_video().frameWidth, 64);
    // The 64 × 64 video is shown at twice its size, by the same rule as the overlay sizes tested
    // above.
    EXPECT_EQ(gpu_video().displayWidth, 128);
    EXPECT_EQ(gpu_video().displayHeight, 128);
    EXPECT_EQ(screen, before);
    kovel_video_play_end(h);
    EXPECT_FALSE(gpu_video().active) << "the closed movie ends the overlay";
    // A Smacker movie draws into the 8-bit screen as before.
    VideoHandle* smk = open("smk\\small.smk", kVideoScreen);
    ASSERT_NE(smk, nullptr);
    EXPECT_FALSE(placement(smk).overlay);
    kovel_video_play_end(smk);
    // Overlay or screen is settled when a movie is opened, so the presenter has to be stopped
    // before the next open for that one to play into the screen.
    stop_gpu_presenter();
    // Without the presenter the video file plays into the screen.
    h = open("smk\\only.smk", kVideoScreen);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(placement(h).overlay);
    kovel_video_play_end(h);
}

TEST_F(VideoInterface, MoviesPlayFromAFileHandleAndLoop) {
    const std::vector<uint8_t> bytes = movie(32, 16, 3);
    const std::string          path  = tmp / "loose.smk";
    ASSERT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
    plat::SysFile* file = plat::open_file_for_reading(path);
    ASSERT_NE(file, nullptr);
    // With kVideoFileHandle the name argument carries the open file instead of a string, hence the
    // cast.
    VideoHandle* h = open(reinterpret_cast<const char*>(file), kVideoScreen | kVideoFileHandle | kVideoLoop);
    ASSERT_NE(h, nullptr);
    const char* name  = nullptr;
    // Starts at a number that a three-frame movie cannot have, so the expected 1 must have been
    // written by the call.
    uint32_t    frame = 9;
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(kovel_video_play_continue(h, 1, nullptr), 1) << "looping never ends";
    }
    ASSERT_TRUE(kovel_video_get_frame_info(h, &name, &frame, nullptr));
    EXPECT_EQ(frame, 1u) << "seven frames on: 0 1 2 0 1 2 0, now 1";
    EXPECT_EQ(kovel_video_play_end(h), 1);
    EXPECT_FALSE(kovel_video_get_frame_info(h, &name, &frame, nullptr));
    // The file stays with the caller: ending the movie does not close it, so it is closed here,
    // after the handle is gone.
    plat::close_file(file);
}

}  // namespace
