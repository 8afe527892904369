// The rules of a design's image assets without the GPU: which file and frame an art text names, how the
// .grp frames and the design's files decode (and what is refused, with its log line), which frame an
// animation shows, where a crop, a sheet and a nine-slice put their cells, and premultiplying.
#include "port/hud/port_hud_images.h"

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/data/port_kovelfile.h"
#include "port/video/port_webmplayer.h"
#include "port/window/port_present.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/port/video/test_videos.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_ebml.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_zip.h"

namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value. Text that does
// not parse fails the test, but the caller goes on with whatever json then holds.
PortJson parsed(const std::string& text) {
    PortJson json;
    EXPECT_TRUE(json_parse(text, json)) << text;
    return json;
}

// Assets made here are all named "pic", so a test that puts several in one layout renames the
// others. The file and art names are copied by hand; read_hud_asset_members takes the remaining
// members from asset.json and so comes last.
PortHudAsset asset_of(const std::string& json) {
    PortHudAsset asset;
    asset.name = "pic";
    asset.json = parsed(json);
    asset.file = json_member(asset.json, "file").text;
    asset.art  = json_member(asset.json, "art").text;
    read_hud_asset_members(asset);
    return asset;
}

// An image that counts as loaded but has no pixels. The frame and cell rules need its size alone,
// so no file has to be decoded for them.
PortHudImage image_of(int32_t w, int32_t h) {
    PortHudImage image;
    image.tried  = true;
    image.ready  = true;
    image.width  = w;
    image.height = h;
    return image;
}

// The SDL log lines written while it lives; the output it found is put back.
class LogLines {
public:
    // The old output is fetched before it is replaced, or there would be nothing to put back. SDL
    // keeps the address of this object as its user data, so the object must stay where it is until
    // it is destroyed.
    LogLines() {
        SDL_LogGetOutputFunction(&old_, &oldData_);
        SDL_LogSetOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                // The text is copied into a string, as SDL's pointer is good just for the length
                // of the call.
                static_cast<LogLines*>(self)->lines.emplace_back(message);
            },
            this);
    }
    // Two of these may be alive at once if they end in reverse order, as locals do: the inner one
    // takes the lines while it lives, then gives the output back to the outer one.
    ~LogLines() { SDL_LogSetOutputFunction(old_, oldData_); }
    std::vector<std::string> lines;

private:
    SDL_LogOutputFunction old_     = nullptr;
    void*                 oldData_ = nullptr;
};

TEST(HudImageArt, AnArtTextNamesItsGrpFileAndFrame) {
    struct Case {
        const char* art;
        bool        classic;
        const char* file;
        int32_t     frame;
    };
    // ".grp" is added whatever the name ends in, so "foo.grp" becomes "foo.grp.grp", and slashes
    // turn into backslashes. The frame is the number after the first "#", so "#12#4" gives 12, and
    // "#x" gives 0. A negative number, or one too large for an int32_t such as 99999999999,
    // refuses the whole name, as does a text without "sd:".
    const Case cases[] = {
        {"sd:unit/thingy/foo.grp", true, "unit\\thingy\\foo.grp.grp", 0},
        {"sd:unit/thingy/foo#3", true, "unit\\thingy\\foo.grp", 3},
        {"sd:unit/thingy/foo#x", true, "unit\\thingy\\foo.grp", 0},
        {"sd:glyph#12#4", true, "glyph.grp", 12},
        {"sd:glyph#-1", false, "", 0},
        {"sd:glyph#99999999999", false, "", 0},
        {"hd:unit/thingy/foo", false, "", 0},
        {"unit/thingy/foo", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string file;
        // No case expects -7, so a call that accepts the name but leaves the frame unset is
        // noticed.
        int32_t     frame = -7;
        EXPECT_EQ(classic_art_name(c.art, file, frame), c.classic) << c.art;
        if (c.classic) {
            EXPECT_EQ(file, c.file) << c.art;
            EXPECT_EQ(frame, c.frame) << c.art;
        }
    }
}

// A .grp of two frames of 3 x 2: the first run-length coded by the fixture, the second then rewritten as
// plain bytes (0 transparent).
std::vector<uint8_t> two_frame_grp() {
    // The -1 entries are transparent pixels. Both frames start out the same; the second one's
    // record is then pointed at other bytes.
    fixture::GrpFrameImage coded{0, 0, 3, 2, {5, -1, 7, 9, 9, -1}};
    std::vector<uint8_t>   grp = fixture::write_grp(3, 2, {coded, coded});
    // The offset is taken before the six plain bytes are appended, so it is where they begin.
    const uint32_t         at  = uint32_t(grp.size());
    for (const uint8_t b : {1, 0, 2, 3, 0, 4}) {
        grp.push_back(b);
    }
    // A .grp has a header of 6 bytes and then 8 bytes a frame, so the second record starts at 14.
    // Its last four bytes, 18 to 21 of the file, are the data offset in little-endian order: an
    // offset of 0x1234 would be written 34 12 00 00.
    const size_t record = 6 + 8;
    for (int i = 0; i < 4; ++i) {
        grp[record + 4 + i] = uint8_t(at >> (8 * i));
    }
    return grp;
}

TEST(HudImageArt, GrpFramesDecodeToIndicesAndDamagedOnesAreRefused) {
    const std::vector<uint8_t> grp = two_frame_grp();
    struct Case {
        const char*          name;
        size_t               keep;  // bytes of the file kept
        int32_t              frame;
        bool                 ok;
        std::vector<int32_t> indices;
    };
    // With two frames the valid numbers are 0 and 1. Keeping 5 bytes cuts into the 6 byte header,
    // and 12 leaves 6 of the first record's 8 bytes. Dropping the last byte leaves the plain frame
    // five of its six pixels, which is refused and not padded.
    const Case cases[] = {
        {"run-length", grp.size(), 0, true, {5, -1, 7, 9, 9, -1}},
        {"plain", grp.size(), 1, true, {1, -1, 2, 3, -1, 4}},
        {"past the count", grp.size(), 2, false, {}},
        {"negative", grp.size(), -1, false, {}},
        {"plain bytes cut short", grp.size() - 1, 1, false, {}},
        {"no header", 5, 0, false, {}},
        {"record cut short", 12, 0, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> indices;
        int32_t              w = 0, h = 0;
        std::string          error;
        EXPECT_EQ(decode_grp_art_frame(grp.data(), c.keep, c.frame, indices, w, h, error), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(w, 3) << c.name;
            EXPECT_EQ(h, 2) << c.name;
            EXPECT_EQ(indices, c.indices) << c.name;
        } else {
            // A refusal has to say why, since the reason is what the loader can log.
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(HudImageArt, ThePaletteHashFollowsOnlyTheEntriesTheFrameUses) {
    // The frame uses entries 5 and 7, the latter twice. The -1 is a transparent pixel and no
    // palette index, so it must not be looked up in rgb.
    const std::vector<int32_t> indices  = {5, -1, 7, 7};
    uint8_t                    rgb[768] = {};
    const uint64_t             before   = classic_palette_hash(indices, rgb);
    // Entries are three bytes each, so this is the red of entry 6, which lies between the two used
    // ones.
    rgb[3 * 6]                          = 200;  // unused
    EXPECT_EQ(classic_palette_hash(indices, rgb), before);
    // Byte 23 is the blue of entry 7. A step of 1 in one channel has to change the hash, or the
    // image would keep its old colours.
    rgb[3 * 7 + 2] = 1;  // used
    EXPECT_NE(classic_palette_hash(indices, rgb), before);
}

// The game's data: an archive holding unit\thingy\foo.grp (the two frames above) and a palette of the
// frame's own.
class HudImageClassicArt : public ::testing::Test {
protected:
    void SetUp() override {
        std::string       error;
        const std::string path = temp_.path() + "art.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, {{"unit\\thingy\\foo.grp", two_frame_grp()}}, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        create_frame_palette();
        FrameColour colours[256] = {};
        for (int i = 0; i < 256; ++i) {
            // Each entry gets a colour of its own, so a wrong index shows in the pixels: entry 5
            // is 5, 250, 35. The blue wraps at a byte from entry 37 on, where 259 becomes 3.
            colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        }
        set_frame_palette(colours, 0, 256);
    }
    // load_grp_frame_image is handed neither archive nor palette and finds both through state of
    // the whole process. They are taken down after each test so that the next one sets up its own.
    void TearDown() override {
        drop_frame_palette();
        kovel_archive_close(archive_);
    }
    // Replaces the one entry at index and leaves the other 255 as SetUp made them.
    static void set_colour(int index, uint8_t r, uint8_t g, uint8_t b) {
        const FrameColour colour{r, g, b, 0};
        set_frame_palette(&colour, index, 1);
    }

    test_support::TempFolder temp_;
    KovelArchive*            archive_ = nullptr;
};

TEST_F(HudImageClassicArt, AFrameOfTheGamesArtTakesThePalettesColoursAndFollowsTheirChanges) {
    PortHudImage image;
    // A name without "#" means frame 0, the run-length coded one.
    load_grp_frame_image("sd:unit/thingy/foo", image);
    ASSERT_TRUE(image.ready);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    // Indices 5, -, 7 / 9, 9, -: opaque palette colours, transparent nothing.
    const std::vector<uint8_t> first = {5, 250, 35, 255, 0, 0,   0,  0,   7, 248, 49, 255,
                                        9, 246, 63, 255, 9, 246, 63, 255, 0, 0,   0,  0};
    EXPECT_EQ(image.pixels, first);
    const uint64_t hash = image.paletteHash;

    // The same image object is passed again, which is how a loaded frame picks up a palette
    // change. Entry 100 is not among 5, 7 and 9, so hash and pixels have to stay.
    set_colour(100, 1, 2, 3);  // not used by the frame
    load_grp_frame_image("sd:unit/thingy/foo", image);
    EXPECT_EQ(image.paletteHash, hash);
    EXPECT_EQ(image.pixels, first);

    set_colour(7, 10, 20, 30);  // used: the frame is coloured again
    load_grp_frame_image("sd:unit/thingy/foo", image);
    EXPECT_NE(image.paletteHash, hash);
    // Index 7 is the third pixel of the first row, so its four bytes start at 8. The extra
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin() + 8, image.pixels.begin() + 12),
              (std::vector<uint8_t>{10, 20, 30, 255}));

    // A second image is used because the first already holds frame 0. In the plain frame a byte of
    // 0 has become -1, the same mark for transparent that the coded frame gives.
    PortHudImage plain;
    load_grp_frame_image("sd:unit/thingy/foo#1", plain);
    ASSERT_TRUE(plain.ready);
    EXPECT_EQ(plain.indices, (std::vector<int32_t>{1, -1, 2, 3, -1, 4}));
}

TEST_F(HudImageClassicArt, ArtThatCannotBeHadShowsThePlaceholderWithALogLine) {
    struct Case {
        const char* art;
        const char* logged;
    };
    // Each reason has a wording of its own, so the log tells a bad frame number, a name the
    // archive lacks, a path that climbs out, and art of another kind apart. The archive's file has
    // frames 0 and 1, so 2 is the first number past its end.
    const Case cases[] = {
        {"sd:unit/thingy/foo#2", "has no frame 2"},
        {"sd:unit/thingy/foo#99999", "has no frame 99999"},
        {"sd:unit/thingy/foo#-1", "names a negative frame"},
        {"sd:unit/thingy/gone", "unit\\thingy\\gone.grp, which is not in the game's data"},
        {"sd:../thingy/foo", "leaves the game's data"},
        {"hd:unit/thingy/foo", "is HD art"},
        {"unit/thingy/foo", "is no \"sd:\" art"},
    };
    for (const Case& c : cases) {
        LogLines     log;
        PortHudImage image;
        load_grp_frame_image(c.art, image);
        // tried is set on failure too. It is what tells art that failed from art not yet asked
        // for, and ready stays false so that the placeholder is shown.
        EXPECT_TRUE(image.tried) << c.art;
        EXPECT_FALSE(image.ready) << c.art;
        // This is an ASSERT because lines[0] is read next and would not exist if nothing had been
        // logged.
        ASSERT_EQ(log.lines.size(), 1u) << c.art;
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        // From here the log goes to this second collector while the first still lives, so a
        // repeated message would show up in it alone.
        LogLines again;
        load_grp_frame_image(c.art, image);
        EXPECT_TRUE(again.lines.empty()) << c.art << ": tried once";
    }
}

TEST(HudImageFiles, ADesignsFilesDecodeOrShowThePlaceholderWithALogLine) {
    test_support::TempFolder temp;
    const std::string        folder = temp.path() + "files/";
    // Colours as a PNG stores them, not yet multiplied by alpha: one opaque red pixel and one
    // green at alpha 128.
    std::vector<uint8_t>     rgba   = {255, 0, 0, 255, 0, 255, 0, 128};
    hud_test::write_bytes(folder + "pair.png", fixture::png_rgba_picture(2, 1, rgba));
    hud_test::write_bytes(folder + "wide.png", fixture::png_picture(64, 8, 0x102030));
    // Two kinds of damage: 64 bytes are enough to look for a signature but hold none, while the 7
    // bytes of the next file are refused for their length. The log words them differently.
    hud_test::write_bytes(folder + "bad.png", std::vector<uint8_t>(64, 'x'));
    hud_test::write_bytes(folder + "short.png", std::vector<uint8_t>(7, 0x89));
    hud_test::write_bytes(temp.path() + "outside.png", fixture::png_picture(2, 2, 0xffffff));
    struct Case {
        const char* file;
        bool        ready;
        const char* logged;  // in the log line
    };
    // The last four names must be refused for their path, with another message than a missing file
    // gets. They cover a parent step, an absolute path, backslashes as separators and a drive
    // letter. In "sub\..\..\outside.png" the first ".." just cancels "sub"; the second is the one
    // that leaves.
    const Case cases[] = {
        {"pair.png", true, ""},
        {"PAIR.PNG", true, ""},  // the folder's names match as the game's do, whatever their case
        {"missing.png", false, "\"missing.png\" is not in the design's files folder"},
        {"bad.png", false, "\"bad.png\" is not PNG, WebP or TGA"},
        {"short.png", false, "\"short.png\" is too short"},
        {"../outside.png", false, "leaves the design's files folder"},
        {"/tmp/outside.png", false, "leaves the design's files folder"},
        {"sub\\..\\..\\outside.png", false, "leaves the design's files folder"},
        {"c:outside.png", false, "leaves the design's files folder"},
    };
    for (const Case& c : cases) {
        LogLines     log;
        PortHudImage image;
        load_design_image_file(folder, c.file, image);
        EXPECT_TRUE(image.tried) << c.file;
        EXPECT_EQ(image.ready, c.ready) << c.file;
        if (c.ready) {
            EXPECT_TRUE(log.lines.empty()) << c.file;
            ASSERT_EQ(image.width, 2);
            ASSERT_EQ(image.height, 1);
            // Premultiplied: the half-covered green is half as bright.
            EXPECT_EQ(image.pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 128, 0, 128})) << c.file;
        } else {
            ASSERT_EQ(log.lines.size(), 1u) << c.file;
            EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
            EXPECT_NE(log.lines[0].find("placeholder"), std::string::npos) << log.lines[0];
            // A refused file leaves no partial pixels behind that could be drawn in place of the
            // placeholder.
            EXPECT_TRUE(image.pixels.empty()) << c.file;
        }
        // A second request does not read or log again.
        LogLines again;
        load_design_image_file(folder, c.file, image);
        EXPECT_TRUE(again.lines.empty()) << c.file;
    }
}

TEST(HudImageFiles, AnImagePastTheGpusSideIsRefusedBeforeItDecodes) {
    const std::vector<uint8_t> png = fixture::png_picture(64, 8, 0x102030);
    const std::string          bytes(png.begin(), png.end());
    // The limit applies to the longer side and includes it: 64 passes for a 64 x 8 picture, 63
    // does not, and 8 is refused although the height would fit. Zero means no limit. The first
    // element is spelled out as a pair so that the braces after it take its type.
    for (const auto& [most, ready] : {std::pair{0, true}, {64, true}, {63, false}, {8, false}}) {
        PortHudImage image;
        std::string  error;
        EXPECT_EQ(decode_design_image(bytes, "wide.png", most, image, error), ready) << most;
        EXPECT_EQ(image.ready, ready) << most;
        if (!ready) {
            // The message gives the picture's size, so the size has to be known although no pixels
            // were made.
            EXPECT_NE(error.find("64 x 8"), std::string::npos) << error;
            EXPECT_TRUE(image.pixels.empty()) << "nothing decoded";
        }
    }
}

TEST(HudImageFiles, AVideoPlaysByItsOwnRateAndAnOversizedOneIsRefused) {
    test_support::TempFolder temp;
    // The player's own messages go to the test's folder.
    PortLogFiles logs([&temp](std::string_view name) { return temp / std::string(name); });
    webm_player_set_log_files(&logs);
    // The player holds a bare pointer to logs. This guard is declared after logs and so is
    // destroyed before it, which clears the pointer in time even when an ASSERT leaves the test
    // early.
    struct Unset {
        ~Unset() { webm_player_set_log_files(nullptr); }
    } unset;
    const std::string   folder = temp.path() + "files/";
    test_videos::Recipe clip;
    clip.video_args = "-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8";
    clip.frames     = 6;
    clip.width      = 16;
    clip.height     = 16;
    hud_test::write_bytes(folder + "clip.webm", test_videos::encode(clip));
    // A frame of a few bytes under a declared picture of 20,000 x 20,000: nothing of that size is made.
    fixture::MatroskaTrack huge;
    huge.codec_id = "V_VP9";
    huge.width    = 20000;
    huge.height   = 20000;
    fixture::MatroskaBlock frame;
    frame.frames = {std::vector<uint8_t>(10, 0)};
    hud_test::write_bytes(folder + "huge.webm", fixture::write_matroska({huge}, {{0, {frame}}}));

    PortHudImage video;
    load_design_image_file(folder, "clip.webm", video);
    ASSERT_TRUE(video.ready);
    EXPECT_EQ(video.width, 16);
    EXPECT_EQ(video.frameCount, 6);
    // The rate is a divisor below, so a zero has to stop the test here.
    ASSERT_GT(video.fps, 0);
    const PortHudAsset asset = asset_of(R"({"file":"clip.webm"})");
    // Times are set half a frame in, so rounding cannot tip them into a neighbour: 2.5 frames
    // shows frame 2, and 7.5 is frame 7 of a six frame clip, which wraps to 1. Without looping,
    // 100 seconds stays on the last frame, 5.
    EXPECT_EQ(hud_image_frame(asset, video, 2.5 / video.fps), 2);
    EXPECT_EQ(hud_image_frame(asset, video, 7.5 / video.fps), 1) << "loops";
    EXPECT_EQ(hud_image_frame(asset_of(R"({"file":"clip.webm","frames":{"loop":false}})"), video, 100), 5);

    LogLines     log;
    PortHudImage big;
    load_design_image_file(folder, "huge.webm", big);
    EXPECT_FALSE(big.ready);
    EXPECT_TRUE(big.pixels.empty());
    // Just the last line is compared, not the number of lines, which leaves room for other
    // messages written before the loader's own.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("\"huge.webm\" is not a video that plays"), std::string::npos)
        << log.lines.back();
    // The image is a local one outside hud_images(), so release_hud_images() would not reach its
    // player and the test closes it itself.
    webm_player_close(video.video);
}

TEST(HudImageFiles, LayersNamingOneFileShareOneImage) {
    test_support::TempFolder temp;
    PortHudLayout            layout;
    layout.filesFolder = temp.path() + "files/";
    hud_test::write_bytes(layout.filesFolder + "pair.png", fixture::png_picture(2, 1, 0x808080));
    layout.assets.push_back(asset_of(R"({"file":"pair.png"})"));
    layout.assets.push_back(asset_of(R"({"file":"pair.png","pixelated":true})"));
    // Lookup goes by name and asset_of calls each asset "pic", so the second and third need names
    // of their own.
    layout.assets[1].name = "again";
    layout.assets.push_back(asset_of(R"({"file":"gone.png"})"));
    layout.assets[2].name = "gone";
    PortHudLayer one, two, gone, none;
    one.json  = parsed(R"({"image":"pic"})");
    two.json  = parsed(R"({"image":"again"})");
    gone.json = parsed(R"({"image":"gone"})");
    // A number is no asset name; this layer stands for one that names no image at all.
    none.json = parsed(R"({"image":7})");
    for (PortHudLayer* layer : {&one, &two, &gone, &none}) {
        read_hud_layer_members(*layer);
    }
    PortHudImage *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    // The two layers get different assets but one image. Settings such as "pixelated" belong to
    // the asset, so they can differ while the decoded picture is shared.
    EXPECT_EQ(find_layer_image(layout, one, a), &layout.assets[0]);
    EXPECT_EQ(find_layer_image(layout, two, b), &layout.assets[1]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << "one image a file";
    // Counted before the missing file is looked up, so it speaks of the shared picture alone.
    EXPECT_EQ(hud_images().size(), 1u);
    {
        // Takes up the line logged for the missing file, which would otherwise land in the test's
        // output.
        LogLines log;
        // The asset comes back although its image is null. A caller can so tell a named picture
        // that cannot be shown, which gets the placeholder, from a layer that names none, for
        // which the asset is null too.
        EXPECT_EQ(find_layer_image(layout, gone, c), &layout.assets[2]);
        EXPECT_EQ(c, nullptr) << "not ready: the placeholder";
        EXPECT_EQ(find_layer_image(layout, none, d), nullptr);
        EXPECT_EQ(hud_layer_image_frame(layout, gone, 3), 0);
    }
    // The images belong to the whole process, so they are let go for the tests that follow. a and
    // b pointed at one of them and must not be used after this.
    release_hud_images();
    EXPECT_TRUE(hud_images().empty());
}

TEST(HudImageFrames, TheFrameShownFollowsTheSheetAndTheClock) {
    struct Case {
        const char* frames;
        double      seconds;
        int32_t     frame;
    };
    // The rate is 12 frames a second unless "fps" is given, and the product is cut down: 0.9 s is
    // 10.8, so frame 10, and 10 mod 8 is 2. Without looping the count holds at its last frame, 2
    // of 3. Missing rows count as one. A rate of zero, a time before the start and a sheet that is
    // null all show frame 0.
    const Case cases[] = {
        {R"({"cols":4,"rows":2})", 0.5, 6},  // 12 fps x 0.5 s
        {R"({"cols":4,"rows":2})", 0.9, 2},  // 10 mod 8
        {R"({"cols":4,"count":3,"loop":false})", 10, 2},
        {R"({"cols":4,"count":30})", 1, 0},  // at most cols x rows: 4, so 12 mod 4
        {R"({"cols":0,"rows":-3})", 5, 0},   // one cell
        {R"({"cols":4,"fps":0})", 5, 0},
        {R"({"cols":4,"rows":2})", -1, 0},
        {"null", 3, 0},
    };
    const PortHudImage image = image_of(64, 32);
    for (const Case& c : cases) {
        const PortHudAsset asset = asset_of(std::string(R"({"file":"a.png","frames":)") + c.frames + "}");
        EXPECT_EQ(hud_image_frame(asset, image, c.seconds), c.frame) << c.frames << " at " << c.seconds;
    }
    // Huge numbers become integers without overflowing (the sanitizer would stop here) and a sheet's frame
    // stays a cell of it.
    for (const char* frames : {R"({"cols":1e300,"rows":1e300,"fps":1e300})",
                               R"({"cols":1e300,"count":1e300,"fps":1e300,"loop":false})"}) {
        const PortHudAsset asset = asset_of(std::string(R"({"file":"a.png","frames":)") + frames + "}");
        const int32_t      frame = hud_image_frame(asset, image, 1e300);
        EXPECT_GE(frame, 0) << frames;
        // The default layer has no crop of its own, so the source cell comes from the asset's
        // sheet and the frame computed above.
        const std::vector<PortHudImageCell> cells =
            hud_image_cells(asset, PortHudLayer{}, image, frame, 10, 10);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_LT(cells[0].source.x, image.width) << frames;
        EXPECT_LT(cells[0].source.y, image.height) << frames;
    }
    // A video counts by its own frames and rate.
    PortHudImage video = image_of(8, 8);
    video.video        = reinterpret_cast<WebmPlayer*>(&video);  // only its presence is read
    video.frameCount   = 10;
    video.fps          = 4;
    // 3.1 s at 4 frames a second is 12.4, so frame 12, which wraps to 2 of 10; without looping it
    // stops at 9. The sheet default of 12 a second would give other numbers.
    EXPECT_EQ(hud_image_frame(asset_of(R"({"file":"v.webm"})"), video, 3.1), 2);
    EXPECT_EQ(hud_image_frame(asset_of(R"({"file":"v.webm","frames":{"loop":false}})"), video, 3.1), 9);
}

TEST(HudImageCells, CropsSheetsAndSlicesPlaceTheirCells) {
    // The first four are the rectangle taken from the picture, in its pixels; the last four are
    // where it lands in the layer's box, in units.
    struct Cell {
        double sx, sy, sw, sh, dx, dy, dw, dh;
    };
    struct Case {
        const char*       name;
        const char*       asset;
        const char*       layer;
        int32_t           frame;
        double            w, h;
        std::vector<Cell> cells;
    };
    // On the 64 x 32 picture a 4 x 2 sheet has cells of 16 x 16, and frame 6 is column 6 mod 4 =
    // 2, row 6 / 4 = 1, so it starts at 32, 16. A crop member that is no number counts as 0.
    // Slices run row by row from the top left: corners keep their size and the middle stretches,
    // here from 16 to 48 high. In the shrunk case the height of 32 is just two borders of 16, so
    // no middle row is left either and the four corners remain.
    const Case cases[] = {
        {"whole", R"({})", R"({})", 0, 50, 20, {{0, 0, 64, 32, 0, 0, 50, 20}}},
        {"no number", R"({"crop":[4,2,10,"x"]})", R"({})", 0, 10, 10, {{4, 2, 10, 0, 0, 0, 10, 10}}},
        {"asset crop", R"({"crop":[4,2,10,6]})", R"({})", 0, 10, 10, {{4, 2, 10, 6, 0, 0, 10, 10}}},
        {"layer crop first",
         R"({"crop":[4,2,10,6]})",
         R"({"crop":[1,1,2,2]})",
         0,
         10,
         10,
         {{1, 1, 2, 2, 0, 0, 10, 10}}},
        {"sheet frame",
         R"({"frames":{"cols":4,"rows":2}})",
         R"({})",
         6,
         16,
         16,
         {{32, 16, 16, 16, 0, 0, 16, 16}}},
        {"slice",
         R"({"slice":[8,8,8,8]})",
         R"({})",
         0,
         64,
         64,
         {{0, 0, 8, 8, 0, 0, 8, 8},
          {8, 0, 48, 8, 8, 0, 48, 8},
          {56, 0, 8, 8, 56, 0, 8, 8},
          {0, 8, 8, 16, 0, 8, 8, 48},
          {8, 8, 48, 16, 8, 8, 48, 48},
          {56, 8, 8, 16, 56, 8, 8, 48},
          {0, 24, 8, 8, 0, 56, 8, 8},
          {8, 24, 48, 8, 8, 56, 48, 8},
          {56, 24, 8, 8, 56, 56, 8, 8}}},
        // Borders of 16 units each do not fit 20: both shrink to 10 and no middle column is left.
        {"slice shrunk",
         R"({"slice":[8,8,8,8],"scale":2})",
         R"({})",
         0,
         20,
         32,
         {{0, 0, 8, 8, 0, 0, 10, 16},
          {56, 0, 8, 8, 10, 0, 10, 16},
          {0, 24, 8, 8, 0, 16, 10, 16},
          {56, 24, 8, 8, 10, 16, 10, 16}}},
    };
    const PortHudImage image = image_of(64, 32);
    for (const Case& c : cases) {
        PortHudLayer layer;
        layer.json = parsed(c.layer);
        read_hud_layer_members(layer);
        const std::vector<PortHudImageCell> cells =
            hud_image_cells(asset_of(c.asset), layer, image, c.frame, c.w, c.h);
        const std::vector<Cell>& wanted = c.cells;
        // The count is checked with an ASSERT because the loop indexes wanted by the cells'
        // positions.
        ASSERT_EQ(cells.size(), wanted.size()) << c.name;
        for (size_t i = 0; i < cells.size(); ++i) {
            const PortHudImageCell& g = cells[i];
            const Cell&             e = wanted[i];
            // The doubles are compared exactly; the sizes are chosen so that each result is a
            // whole number. Comparing eight numbers at once prints the whole cell on a failure.
            EXPECT_EQ((std::vector<double>{g.source.x, g.source.y, g.source.w, g.source.h, g.place.x,
                                           g.place.y, g.place.w, g.place.h}),
                      (std::vector<double>{e.sx, e.sy, e.sw, e.sh, e.dx, e.dy, e.dw, e.dh}))
                << c.name << " cell " << i;
        }
    }
}

TEST(HudImagePixels, PremultiplyingRoundsToTheNearest) {
    struct Case {
        uint8_t c, a, want;
    };
    // The result is colour * alpha / 255 to the nearest whole number. The pair at 1 sits on either
    // side of a half: 127 / 255 is 0.498 and gives 0, 128 / 255 is 0.502 and gives 1. 200 at alpha
    // 1 is 0.78 and gives 1, where cutting off would give 0.
    const Case cases[] = {{255, 255, 255}, {255, 0, 0}, {0, 200, 0},   {255, 128, 128},
                          {1, 127, 0},     {1, 128, 1}, {100, 51, 20}, {200, 1, 1}};
    for (const Case& c : cases) {
        uint8_t pixel[4] = {c.c, c.c, c.c, c.a};
        // The count is in pixels, not bytes: 1 covers all four bytes of the array.
        premultiply_rgba(pixel, 1);
        EXPECT_EQ(pixel[0], c.want) << int(c.c) << " at " << int(c.a);
        EXPECT_EQ(pixel[2], c.want);
        EXPECT_EQ(pixel[3], c.a) << "alpha stays";
    }
}

}  // namespace
