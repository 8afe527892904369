/*
 * Builds small MP4 and QuickTime files in memory and checks which codecs, times, key flags and
 * byte ranges the reader finds in them. A track plan from one of the helpers is laid out as a file
 * by the fixture writer, mp4_reader_open turns that into a VideoTrackInfo, and the offsets found
 * are compared with the planned sample bytes in the file. Broken sample tables are put together
 * box by box and go straight to mp4_read_sample_table, without a file around them. Where an info
 * is used again for an open that should succeed, it is emptied first, so that results of an
 * earlier open cannot pass for new ones.
 */
#include "port/video/port_mp4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/fixture/fixture_mp4.h"

namespace {

using fixture::mp4_box;
using fixture::mp4_full_box;
using fixture::Mp4TrackPlan;
using fixture::put_be32;
using fixture::put_be64;

std::vector<uint8_t> join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Every byte of a sample is i + 1, so neighbouring samples differ in content and an offset that
// points into the wrong one is noticed.
std::vector<uint8_t> sample_bytes(int i, size_t n) {
    return std::vector<uint8_t>(n, static_cast<uint8_t>(i + 1));
}

// An H.264 track of `count` samples 1/25 s apart, with an avcC child.
Mp4TrackPlan h264_track(int count) {
    Mp4TrackPlan t;
    t.handler    = "vide";
    t.time_scale = 12800;
    t.sample_entry =
        fixture::mp4_video_entry("avc1", 320, 240, mp4_box("avcC", {1, 0x64, 0, 0x1F, 0xFF, 0xE0, 0}));
    for (int i = 0; i < count; ++i) {
        t.samples.push_back(sample_bytes(i, 100 + i));
    }
    t.stts = {{static_cast<uint32_t>(count), 512}};
    return t;
}

// The same AAC track in different wrappings: in_wave puts the esds one level deeper, inside a
// "wave" box after a "frma", instead of directly in the sound entry. The three samples of 1024
// ticks have lengths and contents of their own.
Mp4TrackPlan aac_track(uint16_t version, bool in_wave) {
    Mp4TrackPlan t;
    t.handler                       = "soun";
    t.time_scale                    = 48000;
    const std::vector<uint8_t> esds = mp4_box("esds", fixture::mp4_esds({0x11, 0x90}));
    t.sample_entry                  = fixture::mp4_sound_entry(
                         "mp4a", version, 2, 48000,
        in_wave ? mp4_box("wave", join({mp4_box("frma", {'m', 'p', '4', 'a'}), esds})) : esds);
    t.samples = {sample_bytes(40, 7), sample_bytes(41, 9), sample_bytes(42, 11)};
    t.stts    = {{3, 1024}};
    return t;
}

// The bounds are tested first and && stops there, so std::equal does not read past the file when
// the reader returns a bad offset.
bool points_at(const std::vector<uint8_t>& file, uint64_t offset, uint32_t size,
               const std::vector<uint8_t>& want) {
    return offset + size <= file.size() && size == want.size() &&
           std::equal(want.begin(), want.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
}

TEST(Mp4Reader, BothLayoutsWithCompositionTimesAndKeyFrames) {
    Mp4TrackPlan video = h264_track(5);
    // Decode order I P B B P: presentation at 0, 4, 1, 2... expressed as composition offsets of 2 frames.
    video.ctts             = {{1, 1024}, {1, 2048}, {2, 0}, {1, 1024}};
    video.all_key          = false;
    video.stss             = {1, 4, 0, 99};  // 0 and numbers past the samples are passed over
    Mp4TrackPlan sound     = aac_track(0, false);
    // A media time of -1 marks an empty edit and is passed over. The real start is 1024 ticks into
    // the sound: 1024 / 48000 s is 21333333 ns, the start skip expected below.
    sound.edit_media_times = {-1, 1024};
    // Moving the moov shifts the sample data, so offsets that fit both files must have been taken
    // from the tables and not from a fixed layout.
    for (bool moov_first : {true, false}) {
        const std::vector<uint8_t> file = fixture::write_mp4({video, sound}, moov_first);
        VideoTrackInfo             info;
        ASSERT_TRUE(mp4_reader_open(file.data(), file.size(), info)) << moov_first;
        EXPECT_EQ(info.video_codec, kVideoCodecH264);
        EXPECT_EQ(info.width, 320);
        EXPECT_EQ(info.height, 240);
        EXPECT_EQ(info.video_codec_private, (std::vector<uint8_t>{1, 0x64, 0, 0x1F, 0xFF, 0xE0, 0}));
        ASSERT_EQ(info.frames.size(), 5u);
        // Decode times 0, 512, 1024, 1536, 2048 plus offsets 1024, 2048, 0, 0, 1024; the smallest (1024) is
        // 0.
        const int64_t want_ms[]  = {0, 120, 0, 40, 160};
        // The stss numbers count from 1, so 1 and 4 mark indexes 0 and 3.
        const bool    want_key[] = {true, false, false, true, false};
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(points_at(file, info.frames[i].offset, info.frames[i].size, video.samples[i])) << i;
            EXPECT_EQ(info.frames[i].time, want_ms[i] * 1000000) << i;
            EXPECT_EQ(info.frames[i].key, want_key[i]) << i;
            EXPECT_EQ(info.frames[i].alpha_size, 0u);
        }
        EXPECT_EQ(info.sound_codec, kSoundCodecAac);
        EXPECT_EQ(info.sound_codec_private, (std::vector<uint8_t>{0x11, 0x90}));
        EXPECT_EQ(info.sample_rate, 48000);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.sound_start_skip, 21333333);
        ASSERT_EQ(info.sound_packets.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(
                points_at(file, info.sound_packets[i].offset, info.sound_packets[i].size, sound.samples[i]));
        }
    }
}

TEST(Mp4Reader, SampleEntriesAndCodecPrivates) {
    // QuickTime: version 1 sound description with its esds inside "wave"; and a version 2 one.
    for (uint16_t version : {1, 2}) {
        const std::vector<uint8_t> file =
            fixture::write_mp4({h264_track(2), aac_track(version, true)}, true, "qt  ");
        VideoTrackInfo info;
        ASSERT_TRUE(mp4_reader_open(file.data(), file.size(), info));
        EXPECT_EQ(info.sound_codec, kSoundCodecAac) << version;
        EXPECT_EQ(info.sound_codec_private, (std::vector<uint8_t>{0x11, 0x90})) << version;
    }
    // dOps: version 0, 2 channels, pre-skip 312, 48000 Hz, gain 0, family 0.
    const std::vector<uint8_t> dops = {0, 2, 0x01, 0x38, 0x00, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x00};
    // The numbers change byte order on the way: pre-skip 0x0138 is stored as 38 01 and the rate
    // 0x0000BB80 as 80 BB 00 00, while the version goes from 0 to 1. With the 8-byte name in
    // front, the 11 bytes become 19; 10 bytes are too few and give an empty result.
    EXPECT_EQ(mp4_build_opus_head({dops.data(), dops.size()}),
              (std::vector<uint8_t>{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 0x01, 0x02, 0x38, 0x01, 0x80,
                                    0xBB, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(mp4_build_opus_head({dops.data(), 10}).empty());
    Mp4TrackPlan opus = aac_track(0, false);
    opus.sample_entry = fixture::mp4_sound_entry("Opus", 0, 2, 48000, mp4_box("dOps", dops));
    // A track without stss: every sample is key; "vp09" has no codec private.
    Mp4TrackPlan vp9                = h264_track(3);
    vp9.sample_entry                = fixture::mp4_video_entry("vp09", 64, 32, mp4_box("vpcC", {1, 0, 0, 0}));
    // Stores the chunk offsets in 64 bits, so this file also takes the reader through co64 inside
    // a whole movie.
    vp9.co64                        = true;
    const std::vector<uint8_t> file = fixture::write_mp4({vp9, opus});
    VideoTrackInfo             info;
    ASSERT_TRUE(mp4_reader_open(file.data(), file.size(), info));
    EXPECT_EQ(info.video_codec, kVideoCodecVp9);
    EXPECT_TRUE(info.video_codec_private.empty());
    ASSERT_EQ(info.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(info.frames[i].key);
        EXPECT_TRUE(points_at(file, info.frames[i].offset, info.frames[i].size, vp9.samples[i]));
    }
    EXPECT_EQ(info.sound_codec, kSoundCodecOpus);
    EXPECT_EQ(info.sound_codec_private.size(), 19u);
    // An "mp4a" without any esds has no codec private: no sound.
    Mp4TrackPlan bare                 = aac_track(0, false);
    // Only the sound is dropped; the open still succeeds because the video track is complete.
    bare.sample_entry                 = fixture::mp4_sound_entry("mp4a", 0, 2, 48000, {});
    const std::vector<uint8_t> silent = fixture::write_mp4({h264_track(2), bare});
    VideoTrackInfo             silent_info;
    ASSERT_TRUE(mp4_reader_open(silent.data(), silent.size(), silent_info));
    EXPECT_EQ(silent_info.sound_codec, kSoundCodecNone);
}

TEST(Mp4Reader, FileLevelBoxes) {
    const std::vector<uint8_t> good = fixture::write_mp4({h264_track(2)}, false);
    VideoTrackInfo             info;
    ASSERT_TRUE(mp4_reader_open(good.data(), good.size(), info));

    std::vector<uint8_t> uuid = good;
    // Bytes 4 to 7 are the type of the first box. With another type there the file is refused,
    // although everything after it is intact.
    std::copy_n("uuid", 4, uuid.begin() + 4);
    EXPECT_FALSE(mp4_reader_open(uuid.data(), uuid.size(), info));
    // The first box is 24 bytes long, so 15 bytes end inside it.
    EXPECT_FALSE(mp4_reader_open(good.data(), 15, info));

    // moov last with size 0: it runs to the end of the file.
    std::vector<uint8_t> open_ended = good;
    const std::string    text(good.begin(), good.end());
    // The search hits the type, and the size field starts 4 bytes before it. Searching from the
    // back fits this file, whose moov is last.
    const size_t         moov = text.rfind("moov") - 4;
    ASSERT_EQ(std::string(open_ended.begin() + moov + 4, open_ended.begin() + moov + 8), "moov");
    std::fill_n(open_ended.begin() + moov, 4, 0);
    info = {};
    EXPECT_TRUE(mp4_reader_open(open_ended.data(), open_ended.size(), info));

    // A 64-bit size below its own 16-byte header ends the file-level walk before the moov.
    std::vector<uint8_t> large = {0, 0, 0, 1, 'f', 'r', 'e', 'e'};
    put_be64(large, 8);
    const std::vector<uint8_t> tail(good.begin() + 24, good.end());  // the mdat and the moov
    large.insert(large.end(), tail.begin(), tail.end());
    EXPECT_FALSE(mp4_reader_open(large.data(), large.size(), info));

    // A sample past the end of the file ends the frame list there.
    const std::vector<uint8_t> faststart = fixture::write_mp4({h264_track(3)}, true);
    info                                 = {};
    ASSERT_TRUE(mp4_reader_open(faststart.data(), faststart.size() - 1, info));
    EXPECT_EQ(info.frames.size(), 2u);
}

// Sample tables assembled box by box, each broken one way.
std::vector<uint8_t> stsz_box(uint32_t fixed, uint32_t count, const std::vector<uint32_t>& sizes) {
    std::vector<uint8_t> p;
    put_be32(p, fixed);
    put_be32(p, count);
    for (uint32_t s : sizes) {
        put_be32(p, s);
    }
    return mp4_full_box("stsz", 0, 0, p);
}

// The count is in entries, not words: an stsc entry has three words, an stts or ctts entry two. It
// too is independent of the words that follow, so it can be made wrong.
std::vector<uint8_t> entries_box(const std::string& type, uint32_t count,
                                 const std::vector<uint32_t>& words) {
    std::vector<uint8_t> p;
    put_be32(p, count);
    for (uint32_t w : words) {
        put_be32(p, w);
    }
    return mp4_full_box(type, 0, 0, p);
}

TEST(Mp4Reader, SampleTables) {
    // The base that the cases vary: two chunks at 1000 and 5000, two samples in each from chunk 1
    // on, sizes 10, 20, 30 and 40. The samples start at 1000, 1000 + 10, 5000 and 5000 + 30.
    const std::vector<uint8_t> stco  = entries_box("stco", 2, {1000, 5000});
    const std::vector<uint8_t> stsc  = entries_box("stsc", 1, {1, 2, 1});
    const std::vector<uint8_t> sizes = stsz_box(0, 4, {10, 20, 30, 40});
    struct Case {
        const char*                       name;
        std::vector<std::vector<uint8_t>> boxes;
        std::vector<uint64_t>             offsets;  // empty: no samples
    };
    // The leading 4 bytes are the version and flags, so this goes into a plain box; the eighth
    // byte is the width of a size field in bits. At 4 bits the high half comes first: 0x12 0x34
    // are the sizes 1, 2, 3 and 4.
    std::vector<uint8_t> stz2_4 = {0, 0, 0, 0, 0, 0, 0, 4};
    put_be32(stz2_4, 4);
    stz2_4.insert(stz2_4.end(), {0x12, 0x34});
    std::vector<uint8_t> stz2_12 = stz2_4;
    stz2_12[7]                   = 12;
    std::vector<uint8_t> stz2_16 = {0, 0, 0, 0, 0, 0, 0, 16};
    put_be32(stz2_16, 4);
    stz2_16.insert(stz2_16.end(), {0, 10, 0, 20, 0, 30, 0, 40});
    std::vector<uint8_t> co64;
    put_be32(co64, 2);
    // Both offsets need more than 32 bits, so cutting them short anywhere would show. They need
    // not lie in any file, since only the table is read here.
    put_be64(co64, 0x100000000ull);
    put_be64(co64, 0x200000000ull);
    // An unusable table gives no samples at all, while a claim that merely goes too far is cut to
    // what exists: a count of 9 chunks with one offset leaves that chunk's two samples. With a
    // fixed size of 7 and three samples, the second chunk gets only one. A first chunk of 0 is
    // taken as 1, so three samples go to 1000, 1010 and 1030 and the fourth to 5000. With no
    // samples in chunk 1, all four follow each other from 5000.
    const Case cases[] = {
        {"plain", {sizes, stco, stsc}, {1000, 1010, 5000, 5030}},
        {"co64",
         {sizes, mp4_full_box("co64", 0, 0, co64), stsc},
         {0x100000000ull, 0x10000000Aull, 0x200000000ull, 0x20000001Eull}},
        {"stz2 4-bit", {mp4_box("stz2", stz2_4), stco, stsc}, {1000, 1001, 5000, 5003}},
        {"stz2 16-bit", {mp4_box("stz2", stz2_16), stco, stsc}, {1000, 1010, 5000, 5030}},
        {"stz2 12-bit", {mp4_box("stz2", stz2_12), stco, stsc}, {}},
        {"fixed size, too many", {stsz_box(1000, 20000000, {}), stco, stsc}, {}},
        {"fixed size", {stsz_box(7, 3, {}), stco, stsc}, {1000, 1007, 5000}},
        {"stsz shorter than its count", {stsz_box(0, 5, {1, 2}), stco, stsc}, {}},
        {"no sizes", {stco, stsc}, {}},
        {"no chunks", {sizes, stsc}, {}},
        {"chunk count 0", {sizes, entries_box("stco", 0, {}), stsc}, {}},
        {"chunk count past the box", {sizes, entries_box("stco", 9, {1000}), stsc}, {1000, 1010}},
        {"no stsc", {sizes, stco}, {}},
        {"stsc count 0", {sizes, stco, entries_box("stsc", 0, {})}, {}},
        {"stsc entries past the box", {sizes, stco, entries_box("stsc", 2, {1, 2, 1})}, {}},
        // The first entry claims chunks 1 up to 1000000, but only 2 exist: the ranges are held to them.
        {"stsc range past the chunks",
         {sizes, stco, entries_box("stsc", 2, {1, 1, 1, 1000000, 5, 1})},
         {1000, 5000}},
        {"stsc chunk 0", {sizes, stco, entries_box("stsc", 1, {0, 3, 1})}, {1000, 1010, 1030, 5000}},
        {"stsc no samples per chunk",
         {sizes, stco, entries_box("stsc", 2, {1, 0, 1, 2, 4, 1})},
         {5000, 5010, 5030, 5060}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> stbl = join(c.boxes);
        Mp4Track                   track;
        const bool                 made = mp4_read_sample_table({stbl.data(), stbl.size()}, track);
        // The result and the list must agree: a failed read leaves no samples in the track.
        EXPECT_EQ(made, !c.offsets.empty()) << c.name;
        std::vector<uint64_t> offsets;
        for (const Mp4Sample& s : track.samples) {
            offsets.push_back(s.offset);
        }
        EXPECT_EQ(offsets, c.offsets) << c.name;
    }
}

TEST(Mp4Reader, TimeTablesStopAtTheLastSample) {
    // stts and ctts entries that claim far more samples than there are.
    const std::vector<uint8_t> stbl =
        join({stsz_box(5, 3, {}), entries_box("stco", 1, {100}), entries_box("stsc", 1, {1, 3, 1}),
              entries_box("stts", 2, {2, 10, 0xFFFFFFFF, 3}),
              entries_box("ctts", 1, {0xFFFFFFFF, static_cast<uint32_t>(-4)}), entries_box("stss", 1, {2})});
    Mp4Track track;
    ASSERT_TRUE(mp4_read_sample_table({stbl.data(), stbl.size()}, track));
    ASSERT_EQ(track.samples.size(), 3u);
    EXPECT_EQ(track.samples[0].time, -4);
    EXPECT_EQ(track.samples[1].time, 6);
    EXPECT_EQ(track.samples[2].time, 16);
    EXPECT_FALSE(track.samples[0].key);
    EXPECT_TRUE(track.samples[1].key);
}

TEST(Mp4Reader, BrokenTraksAreNotUsed) {
    Mp4TrackPlan no_scale    = h264_track(2);
    no_scale.time_scale      = 0;
    Mp4TrackPlan unknown     = h264_track(2);
    unknown.sample_entry     = fixture::mp4_video_entry("mp4v", 320, 240, {});
    Mp4TrackPlan short_entry = h264_track(2);
    // One byte less than the 78 bytes of fixed fields in a video sample entry, so even those
    // cannot be read in full.
    short_entry.sample_entry = mp4_box("avc1", std::vector<uint8_t>(77, 0));
    for (const Mp4TrackPlan& broken : {no_scale, unknown, short_entry}) {
        VideoTrackInfo             info;
        const std::vector<uint8_t> alone = fixture::write_mp4({broken});
        EXPECT_FALSE(mp4_reader_open(alone.data(), alone.size(), info));
        // A good video trak after a broken one is still found.
        const std::vector<uint8_t> both = fixture::write_mp4({broken, h264_track(3)});
        info                            = {};
        ASSERT_TRUE(mp4_reader_open(both.data(), both.size(), info));
        // The broken tracks have two samples and the good one three, so the count shows which
        // track was taken.
        EXPECT_EQ(info.frames.size(), 3u);
    }
}

}  // namespace
