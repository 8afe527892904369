// Cinematic subtitles: the ".srt" parser, the text's encodings, loading beside a mod's video, and where the
// layer draws its cues in the front end's interface font, checked against the glyphs the front end's own
// draw_text gives for each line at the place and colour it should have.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_ui_gpu.h"
#include "port/video/port_subtitles.h"
#include "tests/support/data_folder.h"
#include "tests/support/draw_list_items.h"
#include "tests/support/temp_folder.h"

namespace {

// These three bytes are well-formed UTF-8 for one code point, U+4E00, so a subtitle file holding
// them passes the encoding check and is turned away for its letter alone.
const std::string kMissingGlyph = "\xE4\xB8\x80";  // a letter the built-in face lacks

// The items a call adds to the front end's draw list.
using test_support::draw_list_items;

// What the layer should draw for cues over a picture at x, y of width x height: the font 0.034 of the
// height (between 14 and 44), lines 1.3 of it apart, each cue on its own with its last line's middle at 94 %
// of the picture, each line centred on its measured width, a black shadow 1.5 pixels down and right first.
std::vector<PortDrawItem> cues_drawn(const std::vector<std::vector<std::string>>& cues, float x, float y,
                                     float width, float height) {
    // The expected items come from the same draw_text the layer is measured against, and they are
    // compared one by one. The order of the calls here, cue by cue, line by line and shadow before
    // text, is therefore part of what is checked.
    return draw_list_items([&] {
        const float size = std::clamp(height * 0.034f, 14.0f, 44.0f), line = 1.3f * size,
                    bottom = y + 0.94f * height;
        for (const std::vector<std::string>& lines : cues) {
            for (size_t i = 0; i < lines.size(); ++i) {
                // Counts up from the bottom. With y 60 and height 480 the size is 16.32, the line
                // step 21.216 and the bottom 511.2, so two lines get baselines 485.088 and
                // 506.304. Each cue starts again from the same bottom, so the last lines of two
                // cues shown together share a baseline. The unsigned subtraction cannot wrap, as i
                // stays below the line count.
                const float baseline = bottom - float(lines.size() - i) * line + size;
                const float left     = x + (width - text_width(0, size, 0, lines[i].c_str(), -1)) / 2;
                draw_text(left + 1.5f, baseline + 1.5f, 0, size, 0, {0, 0, 0, 0.8f}, lines[i].c_str(), -1,
                          -1);
                draw_text(left, baseline, 0, size, 0, rgb_colour(0xF2F0E6, 1), lines[i].c_str(), -1, -1);
            }
        }
    });
}

// Compares place, colour and glyph of each item in order; an item's shape is not compared here.
void expect_same_items(const std::vector<PortDrawItem>& got, const std::vector<PortDrawItem>& want,
                       const std::string& what) {
    // Stops this helper before the loop could index past the shorter list. ASSERT returns from the
    // helper alone, so the calling test goes on to its next step.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            // EXPECT_FLOAT_EQ allows four units in the last place, so cues_drawn has to compute
            // its positions almost exactly as the layer does. A rearranged formula on either side
            // can fail here.
            EXPECT_FLOAT_EQ(got[i].rect[k], want[i].rect[k]) << what << " item " << i << " rect " << k;
            EXPECT_FLOAT_EQ(got[i].color[k], want[i].color[k]) << what << " item " << i << " colour " << k;
            EXPECT_FLOAT_EQ(got[i].uv[k], want[i].uv[k]) << what << " item " << i << " glyph " << k;
        }
    }
}

// The setting, the cues and the clock live outside the fixture and are shared by the whole test
// program. SetUp and TearDown bracket them so that no test depends on what ran before it.
class Subtitles : public ::testing::Test {
protected:
    void SetUp() override { set_cinematic_subtitles_setting(true); }
    // Runs after a failed ASSERT too, so cues and a setting left behind by a test that stopped
    // halfway do not reach the next one.
    void TearDown() override {
        clear_cinematic_subtitles();
        reset_cinematic_subtitles_setting();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it spans every
    // subtitle call of a test.
    test_support::TestDataFolder data;
};

// Drops the times and keeps the cue order, so a whole parse can be compared with a nested list in
// one EXPECT_EQ.
std::vector<std::vector<std::string>> lines_of(const std::vector<SubtitleCue>& cues) {
    std::vector<std::vector<std::string>> out;
    for (const SubtitleCue& c : cues) {
        out.push_back(c.lines);
    }
    return out;
}

TEST_F(Subtitles, TheParserTakesCuesAndSkipsBrokenOnes) {
    struct Case {
        const char*                           name;
        std::string                           text;
        std::vector<std::vector<std::string>> lines;
        // Flat, two numbers per cue: {1, 5, 2, 3} means the first cue runs from 1 to 5 and the
        // second from 2 to 3.
        std::vector<double>                   times;  // start, end of each cue
    };
    // Digits after the comma count as whole thousandths, so ",5" and ",05" both add 0.005, and
    // "01:00:00,250" is 3600.25. The line above the timing need not be a number ("a" and "b"
    // pass), and the last cue needs no line break after it.
    const Case cases[] = {
        {"two cues",
         "1\n00:00:01,500 --> 00:00:03,000\nHold the ford.\nNow!\n\n2\n00:01:00,000 --> 01:00:00,250\nGo\n",
         {{"Hold the ford.", "Now!"}, {"Go"}},
         {1.5, 3.0, 60, 3600.25}},
        {"CRLF and a byte order mark",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nAurelic\r\n\r\n",
         {{"Aurelic"}},
         {1, 2}},
        {"a short fraction is thousandths", "7\n00:00:00,5 -->    00:00:01,05\nx\n", {{"x"}}, {0.005, 1.005}},
        {"broken timing skips to the next blank line",
         "1\n00:00:01 --> 00:00:02,000\nlost\nstill lost\n\n2\n00:00:04,000 --> 00:00:05,000\nkept\n",
         {{"kept"}},
         {4, 5}},
        {"no arrow", "1\n00:00:01,000 00:00:02,000\nlost\n", {}, {}},
        {"a cue without text is dropped",
         "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{"B"}},
         {3, 4}},
        {"overlapping cues both stay",
         "a\n00:00:01,000 --> 00:00:05,000\nA\n\nb\n00:00:02,000 --> 00:00:03,000\nB",
         {{"A"}, {"B"}},
         {1, 5, 2, 3}},
        {"empty", "", {}, {}},
    };
    for (const Case& c : cases) {
        // Each parse has to replace the cues of the one before. The final empty text shows this,
        // since it follows a case that leaves two cues.
        srt_parse(c.text);
        EXPECT_EQ(lines_of(subtitle_cues()), c.lines) << c.name;
        std::vector<double> times;
        for (const SubtitleCue& cue : subtitle_cues()) {
            times.push_back(cue.start);
            times.push_back(cue.end);
        }
        ASSERT_EQ(times.size(), c.times.size()) << c.name;
        for (size_t i = 0; i < times.size(); ++i) {
            // Seconds such as 1.005 have no exact binary form, hence a tolerance instead of
            // equality.
            EXPECT_NEAR(times[i], c.times[i], 1e-9) << c.name << " " << i;
        }
    }
}

TEST_F(Subtitles, TextIsStrictUtf8OrWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        bool        valid;
    };
    // The three overlong rows all spell 0x2F, a plain slash, in more bytes than it needs. The
    // surrogate row spells U+D800, and the row past the limit spells U+110000, the first value
    // beyond Unicode's range.
    const Case cases[] = {
        {"ascii", "plain", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"empty", "", true},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5", "\xF5\x80\x80\x80", false},
        {"a stray continuation", "a\x80", false},
        {"cut short", "\xE2\x82", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_strict_utf8(c.bytes), c.valid) << c.name;
    }
    // 0xE9 opens a three-byte sequence but a space follows, so the text is not UTF-8 and each byte
    // is read as Windows-1252. There 0x80 is the euro sign and 0x9F is U+0178, while 0x81, which
    // has no character assigned, becomes U+0081.
    EXPECT_EQ(subtitle_text_to_utf8("caf\xE9 \x80 \x81 \x9F"), "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81 \xC5\xB8");
    // These bytes would also be readable as two Windows-1252 letters, so the UTF-8 check has to
    // win.
    EXPECT_EQ(subtitle_text_to_utf8("caf\xC3\xA9"), "caf\xC3\xA9") << "valid text stays as it is";
}

TEST_F(Subtitles, NamesAreCutInTheirLastComponent) {
    EXPECT_EQ(subtitle_base_name("smk\\intro.smk"), "intro");
    // The base name ends at the first dot of the last component, not the last one, and the dot in
    // the folder's name does not count.
    EXPECT_EQ(subtitle_base_name("mods/my.mod/clip.final.webm"), "clip");
    EXPECT_EQ(subtitle_stem("mods/my.mod/x.webm"), "mods/my.mod/x");
    EXPECT_EQ(subtitle_stem("x"), "x");
}

TEST_F(Subtitles, CuesLoadBesideAModsVideoInEitherEncoding) {
    test_support::TempFolder tmp;
    // The video itself is never written; its path alone leads to the .srt beside it. The dot in
    // the folder's name would break a search that cut the path at its first dot.
    const std::string        video = tmp / "my.mod" + "/ford.webm";
    ASSERT_TRUE(plat::create_directories(tmp / "my.mod"));
    const std::string srt = tmp / "my.mod" + "/ford.srt";
    ASSERT_TRUE(plat::write_file_atomic(srt, std::string("1\n00:00:00,000 --> 00:00:02,000\nZ\xE9phyr\n")));
    load_cinematic_subtitles("smk\\ford.smk", video.c_str());
    ASSERT_EQ(subtitle_cues().size(), 1u);
    EXPECT_EQ(subtitle_cues()[0].lines[0], "Z\xC3\xA9phyr") << "Windows-1252 read as such";
    set_subtitle_clock(1.0);
    EXPECT_TRUE(subtitles_active());

    // A letter the font lacks: no subtitles. The setting off: none either.
    ASSERT_TRUE(
        plat::write_file_atomic(srt, "1\n00:00:00,000 --> 00:00:02,000\nsnow " + kMissingGlyph + "\n"));
    // Same path, new contents: the load has to read the file again, and the cue from the first
    // load must be gone.
    load_cinematic_subtitles("smk\\ford.smk", video.c_str());
    EXPECT_FALSE(subtitles_active());
    ASSERT_TRUE(plat::write_file_atomic(srt, "1\n00:00:00,000 --> 00:00:02,000\nfine\n"));
    // The file is a good one by now, so an empty cue list can come from the setting alone.
    set_cinematic_subtitles_setting(false);
    load_cinematic_subtitles("smk\\ford.smk", video.c_str());
    EXPECT_TRUE(subtitle_cues().empty());
    set_cinematic_subtitles_setting(true);
    load_cinematic_subtitles("smk\\ford.smk", video.c_str());
    set_subtitle_clock(0.5);
    EXPECT_TRUE(subtitles_active());
    clear_cinematic_subtitles();
    EXPECT_FALSE(subtitles_active());
}

TEST_F(Subtitles, CuesShowInTheirTimeAnchoredAtTheBottom) {
    test_support::TempFolder tmp;
    const std::string        srt = tmp / "t.srt";
    ASSERT_TRUE(plat::write_file_atomic(
        srt, "1\n00:00:01,500 --> 00:00:03,000\nHold\nthe ford\n\n2\n00:00:02,000 --> 00:00:04,000\nGo\n"));
    load_cinematic_subtitles("smk\\t.smk", (tmp / "t.webm").c_str());
    struct Step {
        double                                clock;
        std::vector<std::vector<std::string>> shown;
    };
    // A cue shows from its start up to but not including its end: at 1.5 the first is there, at
    // 3.0 it is gone while the second stays, and at 4.0 nothing is left. At 2.5 both are drawn, in
    // the file's order.
    const Step steps[] = {
        {1.4, {}}, {1.5, {{"Hold", "the ford"}}}, {2.5, {{"Hold", "the ford"}, {"Go"}}}, {3.0, {{"Go"}}},
        {4.0, {}},
    };
    for (const Step& s : steps) {
        set_subtitle_clock(s.clock);
        EXPECT_EQ(subtitles_active(), !s.shown.empty()) << s.clock;
        bool                            drew = false;
        const std::vector<PortDrawItem> got =
            draw_list_items([&] { drew = subtitles_draw(800, 600, 80, 60, 640, 480); });
        EXPECT_EQ(drew, !s.shown.empty()) << s.clock;
        expect_same_items(got, cues_drawn(s.shown, 80, 60, 640, 480), "at " + std::to_string(s.clock));
    }
    // The font size stays between 14 and 44: a small picture and a large one.
    set_subtitle_clock(2.5);
    // 0.034 of 100 is 3.4, raised to 14; 0.034 of 3000 is 102, lowered to 44.
    for (const auto& [w, h] : {std::pair{100.0f, 100.0f}, {4000.0f, 3000.0f}}) {
        expect_same_items(draw_list_items([&] { subtitles_draw(0, 0, 0, 0, w, h); }),
                          cues_drawn({{"Hold", "the ford"}, {"Go"}}, 0, 0, w, h), std::to_string(h));
    }
    const std::vector<PortDrawItem> small = draw_list_items([&] { subtitles_draw(0, 0, 0, 0, 100, 100); });
    // An 'H' drawn directly at size 14 checks the lower limit without relying on the clamp in
    // cues_drawn. Only heights are compared, so its position and colour do not matter.
    const std::vector<PortDrawItem> least = draw_list_items([&] {
        draw_text(0, 0, 0, 14, 0, {1, 1, 1, 1}, "H", -1, -1);
    });
    ASSERT_FALSE(small.empty());
    ASSERT_EQ(least.size(), 1u);
    EXPECT_FLOAT_EQ(small[0].rect[3], least[0].rect[3])
        << "the shadow's 'H' of a 100-pixel picture is of size 14";
}

// A letter the interface font lacks keeps a file's cues out, and a shown cue's two passes (shadow, then
// line) go into the draw list as glyph items, centred in the picture and above its bottom.
TEST_F(Subtitles, TheProgramsOwnTextMeasuresAndDrawsTheCuesInTheDrawList) {
    test_support::TempFolder tmp;
    const std::string        srt   = tmp / "own.srt";
    const std::string        video = tmp / "own.webm";
    const std::string        cjk   = kMissingGlyph;
    // If the font had this letter, the empty cue list expected below would prove nothing, so the
    // test stops here.
    ASSERT_FALSE(font_covers_text(0, cjk.c_str(), -1));
    ASSERT_TRUE(plat::write_file_atomic(srt, "1\n00:00:00,000 --> 00:00:02,000\nford " + cjk + "\n"));
    load_cinematic_subtitles("smk\\own.smk", video.c_str());
    EXPECT_TRUE(subtitle_cues().empty()) << "the font cannot show the file's letters";

    ASSERT_TRUE(plat::write_file_atomic(srt, "1\n00:00:00,000 --> 00:00:02,000\nHold the ford\n"));
    load_cinematic_subtitles("smk\\own.smk", video.c_str());
    ASSERT_EQ(subtitle_cues().size(), 1u);
    set_subtitle_clock(1.0);
    ui_draw_begin(800, 600);
    ASSERT_TRUE(subtitles_draw(800, 600, 80, 60, 640, 480));
    int32_t                   count  = 0;
    const PortDrawItem* const items  = draw_items(&count);
    // Spaces add no item. Items 0 to 10 are the shadow and 11 to 21 the line, so a letter and its
    // shadow lie eleven apart.
    const int32_t             glyphs = 2 * 11;  // "Hold the ford": eleven visible letters, twice
    ASSERT_EQ(count, glyphs);
    const float size  = 480 * 0.034f;
    const float width = text_width(0, size, 0, "Hold the ford", -1);
    const float left  = 80 + (640 - width) / 2;
    float       least = 1e9f, most = -1e9f, top = 1e9f, under = -1e9f;
    for (int32_t i = glyphs / 2; i < count; ++i) {  // the line itself, after its shadow
        EXPECT_EQ(items[i].shape[2], kUiGlyph);
        least = std::min(least, items[i].rect[0]);
        most  = std::max(most, items[i].rect[0] + items[i].rect[2]);
        top   = std::min(top, items[i].rect[1]);
        under = std::max(under, items[i].rect[1] + items[i].rect[3]);
    }
    // A glyph's box need not begin or end exactly where its advance does, so the edges get some
    // slack: 4.08 pixels on the left and 8.16 on the right at size 16.32.
    EXPECT_NEAR(least, left, size / 4) << "centred: its first letter at the line's left";
    EXPECT_NEAR(most, left + width, size / 2) << "and its last at the line's right";
    EXPECT_LT(under, 60 + 480.0f) << "inside the picture";
    EXPECT_GT(top, 60 + 0.8f * 480) << "near its bottom";
    // The shadow 1.5 pixels right and down, as near as glyphs on whole pixels come.
    EXPECT_NEAR(items[0].rect[0] - items[glyphs / 2].rect[0], 1.5f, 0.51f) << "right";
    // On whole pixels an offset of 1.5 comes out as 1 or 2, each 0.5 away; the extra 0.01 absorbs
    // float rounding.
    EXPECT_NEAR(items[0].rect[1] - items[glyphs / 2].rect[1], 1.5f, 0.51f) << "down";
    EXPECT_LT(items[0].color[0], 0.01f) << "a black shadow";
    // Red stands for the whole colour here: 0xF2 of 255 is about 0.95, against 0 for the shadow.
    EXPECT_GT(items[glyphs / 2].color[0], 0.9f) << "under a light line";
}

}  // namespace
