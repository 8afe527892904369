// A mod's icons and wireframes drawn into the console's four pictures: frames of classic units replaced and
// of new ones appended, the group and transport wireframes made at half size and centred, borrows settled
// through chains, a transport picture fitted to its 32-pixel box, pictures that do not read left out with
// their line, and the console's loaders taking the rebuilt pictures in place of the classic ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/sprites/grp.h"
#include "port/base/port_alloc.h"
#include "port/hd/port_modart_consoleart.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_grp.h"

namespace {

constexpr int32_t kClassicFrames = 10;
constexpr int32_t kUnitTypes     = 310;

// A classic picture of kClassicFrames frames of side x side, frame n in colour 1 + n.
std::vector<uint8_t> classic_picture(int side) {
    std::vector<fixture::GrpFrameImage> frames;
    for (int n = 0; n < kClassicFrames; ++n) {
        fixture::GrpFrameImage f;
        f.width  = side;
        f.height = side;
        f.pixels.assign(static_cast<size_t>(side) * static_cast<size_t>(side), static_cast<int16_t>(1 + n));
        frames.push_back(f);
    }
    return fixture::write_grp(side, side, frames);
}

// A drawing's input with the fake reader: a path "w x h v" gives a frame of w x h of value v (and an HD
// picture of its size at scale 2); a path "bad" does not read. The boxes it was given are kept.
struct Drawing {
    ModConsoleArtInput                                 in;
    std::vector<std::string>                           lines;
    std::map<std::string, std::pair<int32_t, int32_t>> boxes;

    Drawing() {
        in.classic = {classic_picture(24), classic_picture(12), classic_picture(16), classic_picture(12)};
        in.classic_read = true;
        in.unit_types   = kUnitTypes;
        in.hd_scale     = 2;
        in.classic_look = [](int32_t unit) { return unit == 305 ? 3 : 1; };
        in.load = [this](const std::string& path, int32_t kind, int32_t w, int32_t h, ConsoleFrame& out,
                         std::vector<uint8_t>* hd) {
            boxes[path + "/" + std::to_string(kind)] = {w, h};
            int32_t fw = 0, fh = 0, v = 0;
            if (std::sscanf(path.c_str(), "%d x %d %d", &fw, &fh, &v) != 3) {
                return false;
            }
            // The reader fits a picture into its box keeping its shape, as load_console_picture does.
            if (fw > w || fh > h) {
                const int32_t nw = fh * w < fw * h ? w : std::max(1, fw * h / fh);
                const int32_t nh = fh * w < fw * h ? std::max(1, fh * w / fw) : h;
                fw = nw, fh = nh;
            }
            out = ConsoleFrame{0, 0, fw, fh, std::vector<int32_t>(size_t(fw) * size_t(fh), v)};
            if (hd != nullptr) {
                hd->assign(size_t(fw) * 2 * size_t(fh) * 2 * 4, 7);
            }
            return true;
        };
        in.log = [this](const std::string& line) { lines.push_back(line); };
    }
    void entry(int32_t unit, std::array<std::string, 3> paths,
               std::array<int32_t, 3> borrows = {-1, -1, -1}) {
        in.entries.push_back(PortModIconEntry{unit, std::move(paths), borrows});
    }
};

// A picture's frame through the engine's reader: its record and pixels.
struct ReadFrame {
    GrpFrame             record{};
    std::vector<int16_t> pixels;
    int                  count = 0;
};
ReadFrame read_frame(const std::vector<uint8_t>& grp, int frame) {
    ReadFrame r;
    void*     block = widen_grp_bytes(grp.data(), grp.size());
    EXPECT_NE(block, nullptr);
    if (block == nullptr) {
        return r;
    }
    const auto* header = static_cast<const GrpHeader*>(block);
    r.count            = grp_frame_count(header);
    uint16_t w = 0, h = 0;
    EXPECT_TRUE(grp_frame_info(header, frame, &r.record, &w, &h));
    EXPECT_TRUE(grp_decode_frame(header, frame, &r.pixels));
    kovel_free(block, "modart_consoleart_test.cpp", __LINE__, 0);
    return r;
}

TEST(ModConsoleArt, ANewUnitsIconIsAppendedAndAClassicUnitsWireframeReplacesItsFramesInAllThree) {
    Drawing d;
    d.entry(5, {"", "8 x 6 211", ""});
    d.entry(300, {"20 x 20 4", "", ""});
    const ModConsoleArtResult r = draw_console_art(d.in);
    EXPECT_EQ(r.drawn, 2);
    EXPECT_TRUE(d.lines.empty()) << d.lines.front();

    // The icon of 300 is the first frame after the classic ones.
    EXPECT_EQ(r.art[kConsoleIcon].frames.at(300), kClassicFrames);
    EXPECT_EQ(r.art[kConsoleIcon].written, (std::set<uint16_t>{kClassicFrames}));
    const ReadFrame icon = read_frame(r.art[kConsoleIcon].grp, kClassicFrames);
    EXPECT_EQ(icon.count, kClassicFrames + 1);
    EXPECT_EQ(icon.pixels, std::vector<int16_t>(400, 4));
    EXPECT_EQ(read_frame(r.art[kConsoleIcon].grp, 3).pixels, std::vector<int16_t>(576, 4))
        << "classic frames kept";

    // Unit 5's wireframe: its own frame, and a half-size copy centred in the group's and the transport's.
    const struct {
        int32_t kind;
        int     w, h, x, y;
        int     frames;
    } cases[] = {
        {kConsoleWireframe, 8, 6, 0, 0, kClassicFrames},
        {kConsoleGroupFrame, 4, 3, (12 - 4) / 2, (12 - 3) / 2, kClassicFrames},
        {kConsoleTransportFrame, 4, 3, (16 - 4) / 2, (16 - 3) / 2, kClassicFrames},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.art[size_t(c.kind)].frames.at(5), 5) << c.kind;
        const ReadFrame f = read_frame(r.art[size_t(c.kind)].grp, 5);
        EXPECT_EQ(f.count, c.frames) << c.kind;
        EXPECT_EQ(f.record.width, c.w) << c.kind;
        EXPECT_EQ(f.record.height, c.h) << c.kind;
        EXPECT_EQ(f.record.x, c.x) << c.kind;
        EXPECT_EQ(f.record.y, c.y) << c.kind;
        EXPECT_EQ(f.pixels, std::vector<int16_t>(size_t(c.w * c.h), 211)) << c.kind;
    }
    // The atlas gets the icon and the wireframe at HD size, keyed by frame and kind.
    ASSERT_EQ(r.hd.size(), 2u);
    EXPECT_EQ(r.hd[0].key, 5u + 65536u);
    EXPECT_EQ(r.hd[0].width, 16);
    EXPECT_EQ(r.hd[0].height, 12);
    EXPECT_EQ(r.hd[1].key, uint32_t(kClassicFrames));
}

TEST(ModConsoleArt, ANewUnitsWireframeIsAppendedAndItsGroupFrameIsTheWireframes) {
    Drawing d;
    d.entry(301, {"", "6 x 6 208", ""});
    const ModConsoleArtResult r = draw_console_art(d.in);
    EXPECT_EQ(r.art[kConsoleWireframe].frames.at(301), kClassicFrames);
    EXPECT_EQ(r.art[kConsoleGroupFrame].frames.at(301), kClassicFrames) << "the wireframe map's number";
    EXPECT_TRUE(r.art[kConsoleGroupFrame].grp.empty()) << "no frame of the group picture was written";
    EXPECT_EQ(r.art[kConsoleTransportFrame].frames.at(301), kClassicFrames) << "appended to the transport's";
    EXPECT_EQ(read_frame(r.art[kConsoleTransportFrame].grp, kClassicFrames).record.width, 3);

    // A new type below the picture's frame count (the icons of techs and orders follow the classic units')
    // is appended too: it must not take over another's frame.
    Drawing few;
    few.in.classic_units = 4;
    few.entry(6, {"20 x 20 4", "", ""});
    const ModConsoleArtResult after = draw_console_art(few.in);
    EXPECT_EQ(after.art[kConsoleIcon].frames.at(6), kClassicFrames);
    EXPECT_EQ(read_frame(after.art[kConsoleIcon].grp, 6).pixels, std::vector<int16_t>(576, 7))
        << "frame 6 kept";
}

TEST(ModConsoleArt, BorrowsSettleThroughChainsAndFallBackToTheClassicLookAlike) {
    Drawing d;
    d.entry(257, {"", "", ""}, {258, 305, -1});  // icon from 258; wireframe from 305, a new type without art
    d.entry(258, {"", "", ""}, {259, -1, -1});
    d.entry(259, {"20 x 20 6", "", ""});
    d.entry(260, {"", "", "30 x 30 192"}, {-1, 2, -1});  // a transport of its own keeps it
    const ModConsoleArtResult r = draw_console_art(d.in);
    const int32_t             c = r.art[kConsoleIcon].frames.at(259);
    EXPECT_EQ(r.art[kConsoleIcon].frames.at(258), c);
    EXPECT_EQ(r.art[kConsoleIcon].frames.at(257), c) << "two steps settle over the passes";
    EXPECT_EQ(r.art[kConsoleWireframe].frames.at(257), 3) << "305's classic look-alike";
    EXPECT_EQ(r.art[kConsoleGroupFrame].frames.at(257), 3);
    EXPECT_EQ(r.art[kConsoleTransportFrame].frames.at(257), 3);
    EXPECT_EQ(r.art[kConsoleWireframe].frames.at(260), 2);
    EXPECT_EQ(r.art[kConsoleTransportFrame].frames.at(260), kClassicFrames) << "its own file";
    // The transport file was fitted to the 32-pixel box (the picture's 16 here) before it was placed.
    EXPECT_EQ(d.boxes.at("30 x 30 192/2"), (std::pair<int32_t, int32_t>{16, 16}));
    EXPECT_EQ(read_frame(r.art[kConsoleTransportFrame].grp, kClassicFrames).record.width, 16);
}

TEST(ModConsoleArt, TheTransportBoxIsAtMost32AndTheOthersTheClassicPictures) {
    Drawing d;
    d.in.classic[kConsoleTransportFrame] = classic_picture(40);
    d.in.classic[kConsoleIcon]           = classic_picture(40);
    d.entry(4, {"50 x 50 1", "", "50 x 50 192"});
    const ModConsoleArtResult r = draw_console_art(d.in);
    EXPECT_EQ(d.boxes.at("50 x 50 192/2"), (std::pair<int32_t, int32_t>{32, 32}));
    EXPECT_EQ(d.boxes.at("50 x 50 1/0"), (std::pair<int32_t, int32_t>{40, 40}));
    EXPECT_EQ(read_frame(r.art[kConsoleTransportFrame].grp, 4).record.width, 32);

    // A group picture narrower than the half-size copy: the copy starts at its edge, not before it.
    Drawing narrow;
    narrow.in.classic[kConsoleGroupFrame] = classic_picture(4);
    narrow.entry(2, {"", "12 x 12 208", ""});
    const ReadFrame group = read_frame(draw_console_art(narrow.in).art[kConsoleGroupFrame].grp, 2);
    EXPECT_EQ(group.record.width, 6);
    EXPECT_EQ(group.record.x, 0);
    EXPECT_EQ(group.record.y, 0);
}

TEST(ModConsoleArt, WhatDoesNotReadIsLeftOutWithItsLineAndTheRestIsDrawn) {
    Drawing d;
    d.entry(1, {"", "", ""}, {2, -1, -1});
    d.entry(2, {"vqmod\\m\\art\\bad.png", "6 x 6 208", ""});
    const ModConsoleArtResult r = draw_console_art(d.in);
    EXPECT_EQ(d.lines, (std::vector<std::string>{"mods: art\\bad.png does not read as an icon"}));
    EXPECT_FALSE(r.art[kConsoleIcon].frames.contains(2)) << "its classic frame stays";
    EXPECT_EQ(r.art[kConsoleIcon].frames.at(1), 2) << "a borrow of it gives that classic frame";
    EXPECT_EQ(r.drawn, 1);

    // Classic pictures that did not read: no file is drawn, borrows still apply.
    Drawing unread;
    unread.in.classic_read = false;
    unread.entry(1, {"", "", ""}, {2, -1, -1});
    unread.entry(2, {"20 x 20 4", "", ""});
    const ModConsoleArtResult none = draw_console_art(unread.in);
    EXPECT_EQ(none.drawn, 0);
    EXPECT_TRUE(none.art[kConsoleIcon].grp.empty());
    EXPECT_EQ(none.art[kConsoleIcon].frames.at(1), 2);
    EXPECT_TRUE(none.hd.empty());
}

TEST(ModConsoleArt, AClassicPictureShorterThanItsFrameTableStaysClassic) {
    Drawing d;
    d.in.classic[kConsoleIcon].resize(20);  // the table of ten frames needs 86 bytes
    d.entry(3, {"20 x 20 4", "", ""});
    const ModConsoleArtResult r = draw_console_art(d.in);
    EXPECT_TRUE(r.art[kConsoleIcon].grp.empty());
    EXPECT_TRUE(r.art[kConsoleIcon].written.empty());
    EXPECT_FALSE(r.art[kConsoleIcon].frames.contains(3)) << "no unit points into a picture not made";
    EXPECT_TRUE(r.hd.empty());
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_NE(d.lines[0].find("cmdicons.grp"), std::string::npos) << d.lines[0];
}

TEST(ModConsoleArt, WithoutTheModEveryPictureIsClassicAndTheLoadersKeepTheirFrames) {
    draw_mod_console_art(false);
    const std::vector<uint8_t> bytes   = classic_picture(12);
    void*                      classic = widen_grp_bytes(bytes.data(), bytes.size());
    ASSERT_NE(classic, nullptr);
    for (int32_t k = 0; k < kConsoleArtKinds; ++k) {
        EXPECT_TRUE(mod_console_art(k).grp.empty()) << k;
        EXPECT_TRUE(mod_console_art(k).frames.empty()) << k;
        EXPECT_FALSE(console_art_frame_is_mod(k, 5)) << k;
        EXPECT_EQ(console_art_frames(k, classic), classic) << k;
    }
    EXPECT_EQ(console_art_unit_frame(kConsoleIcon, 5), -1);
    kovel_free(classic, "modart_consoleart_test.cpp", __LINE__, 0);
}

}  // namespace

namespace {

// A mod that gives only an icon: the icon loader takes the mod's picture in place of the classic frames
// (which it frees), and the three wireframe loaders keep theirs, as no mod picture went into them.
TEST(ModConsoleArt, OnlyThePicturesTheModDrewIntoReplaceTheLoadersFrames) {
    const test_support::TestSettingsStore settings;  // the art's log line when it goes classic again
    struct Classic {
        ~Classic() { draw_mod_console_art(false); }
    } back_to_classic;
    Drawing d;
    d.entry(300, {"20 x 20 4", "", ""});
    use_console_art(draw_console_art(d.in));
    const std::vector<uint8_t> bytes = classic_picture(12);
    for (int32_t k = 0; k < kConsoleArtKinds; ++k) {
        SCOPED_TRACE(k);
        void* classic = widen_grp_bytes(bytes.data(), bytes.size());
        ASSERT_NE(classic, nullptr);
        void* used = console_art_frames(k, classic);
        ASSERT_NE(used, nullptr);
        const bool icon = k == kConsoleIcon;
        EXPECT_EQ(used != classic, icon);
        EXPECT_EQ(grp_frame_count(static_cast<const GrpHeader*>(used)), kClassicFrames + (icon ? 1 : 0));
        EXPECT_EQ(console_art_frame_is_mod(k, kClassicFrames), icon);
        EXPECT_FALSE(console_art_frame_is_mod(k, 3));
        kovel_free(used, "modart_consoleart_test.cpp", __LINE__, 0);
    }
}

}  // namespace
