/*
 * Tests the Matroska/WebM reader, mostly by building small files in memory, opening them and
 * comparing the track information that comes back. The helpers make tracks, blocks and
 * recognisable frame bytes, fixture::write_matroska turns them into a file, and webm_reader_open
 * fills a VideoTrackInfo from it. The reader reports positions in the file and not copies, so
 * points_at looks the bytes up there. Several tests damage or shorten a file to tell what is
 * refused outright from what is merely left out.
 */
#include "port/video/port_webm.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tools/fixture/fixture_ebml.h"

namespace {

using fixture::MatroskaAddition;
using fixture::MatroskaBlock;
using fixture::MatroskaCluster;
using fixture::MatroskaLacing;
using fixture::MatroskaTrack;

// Bytes that count up from first and wrap after 255: bytes_of(300, 1) gives 1 to 255, then 0, 1
// and so on. Different starting values keep frames apart, so an offset into the wrong frame fails
// the comparison.
std::vector<uint8_t> bytes_of(size_t n, uint8_t first) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(first + i);
    }
    return b;
}

// Type 1 is video in Matroska. Width and height differ so that swapping them would show.
MatroskaTrack video_track(uint64_t number, const std::string& codec) {
    MatroskaTrack t;
    t.number   = number;
    t.type     = 1;
    t.codec_id = codec;
    t.width    = 64;
    t.height   = 48;
    return t;
}

// Type 2 is audio. The rate has a fraction on purpose: the reader is expected to report 48000, cut
// down and not rounded to 48001.
MatroskaTrack audio_track(uint64_t number, const std::string& codec) {
    MatroskaTrack t;
    t.number      = number;
    t.type        = 2;
    t.codec_id    = codec;
    t.sample_rate = 48000.75;
    t.channels    = 2;
    return t;
}

// One block with a single unlaced frame. The time is in milliseconds relative to the cluster's own
// time, and Matroska stores it as a signed 16-bit number.
MatroskaBlock block(uint64_t track, int16_t time, std::vector<uint8_t> frame, bool key = true) {
    MatroskaBlock b;
    b.track    = track;
    b.timecode = time;
    b.key      = key;
    b.frames   = {std::move(frame)};
    return b;
}

// Where a frame's bytes are in the file: the reader's offsets must point at exactly these bytes.
bool points_at(const std::vector<uint8_t>& file, uint64_t offset, uint32_t size,
               const std::vector<uint8_t>& want) {
    // The bounds and the two sizes are checked first, because std::equal takes its length from
    // want and would otherwise read past the end of the file.
    return offset + size <= file.size() && size == want.size() &&
           std::equal(want.begin(), want.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Most ids must match as a whole, so V_VP90 and A_OPUS/EXTRA give no codec. AAC is the exception:
// its id may carry a profile after a slash, and A_AAC/MPEG4/LC/SBR still counts as AAC.
TEST(WebmReader, CodecIds) {
    EXPECT_EQ(webm_video_codec("V_VP8"), kVideoCodecVp8);
    EXPECT_EQ(webm_video_codec("V_VP9"), kVideoCodecVp9);
    EXPECT_EQ(webm_video_codec("V_AV1"), kVideoCodecAv1);
    EXPECT_EQ(webm_video_codec("V_MPEG4/ISO/AVC"), kVideoCodecH264);
    EXPECT_EQ(webm_video_codec("V_MPEGH/ISO/HEVC"), kVideoCodecH265);
    EXPECT_EQ(webm_video_codec("V_VP90"), kVideoCodecNone);
    EXPECT_EQ(webm_video_codec("V_THEORA"), kVideoCodecNone);
    EXPECT_EQ(webm_sound_codec("A_VORBIS"), kSoundCodecVorbis);
    EXPECT_EQ(webm_sound_codec("A_OPUS"), kSoundCodecOpus);
    EXPECT_EQ(webm_sound_codec("A_OPUS/EXTRA"), kSoundCodecNone);
    EXPECT_EQ(webm_sound_codec("A_AAC"), kSoundCodecAac);
    EXPECT_EQ(webm_sound_codec("A_AAC/MPEG4/LC/SBR"), kSoundCodecAac);
    EXPECT_EQ(webm_sound_codec("A_MPEG/L3"), kSoundCodecNone);
}

// The Theora track comes first but is not playable, so the AV1 track after it is chosen; of two
// playable Opus tracks the first wins. Blocks of the other two tracks are mixed into the same
// clusters and must not appear in either list.
TEST(WebmReader, ChoosesThePlayableTracksAndListsTheirFrames) {
    MatroskaTrack theora = video_track(1, "V_THEORA");
    MatroskaTrack av1    = video_track(2, "V_AV1");
    av1.codec_private    = {0x81, 0x00, 0x0C, 0x00, 0x0A};
    av1.default_duration = 40000000;
    MatroskaTrack opus1  = audio_track(3, "A_OPUS");
    opus1.codec_private  = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
    opus1.codec_delay    = 6500000;
    MatroskaTrack opus2  = audio_track(4, "A_OPUS");
    const auto    f0 = bytes_of(30, 1), f1 = bytes_of(20, 50), t0 = bytes_of(9, 90), s0 = bytes_of(7, 100),
               s1 = bytes_of(5, 120), other = bytes_of(6, 140);
    const std::vector<uint8_t> file = fixture::write_matroska(
        {theora, av1, opus1, opus2},
        {{1000, {block(1, 0, t0), block(2, 0, f0), block(3, 0, s0), block(4, 0, other)}},
         {1040, {block(2, 0, f1, false), block(3, 5, s1), block(4, 5, other)}}});
    VideoTrackInfo info;
    ASSERT_TRUE(webm_reader_open(file.data(), file.size(), info));
    EXPECT_EQ(info.video_codec, kVideoCodecAv1);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.video_codec_private, av1.codec_private);
    EXPECT_EQ(info.default_frame_duration, 40000000);
    ASSERT_EQ(info.frames.size(), 2u);
    EXPECT_TRUE(points_at(file, info.frames[0].offset, info.frames[0].size, f0));
    EXPECT_TRUE(points_at(file, info.frames[1].offset, info.frames[1].size, f1));
    // Times come out in nanoseconds, cluster time plus block time: (1000 + 0) ms is 1000000000,
    // and (1040 + 0) ms is 1040000000.
    EXPECT_EQ(info.frames[0].time, 1000000000);
    EXPECT_EQ(info.frames[1].time, 1040000000);
    EXPECT_TRUE(info.frames[0].key);
    EXPECT_FALSE(info.frames[1].key);
    EXPECT_EQ(info.sound_codec, kSoundCodecOpus);
    EXPECT_EQ(info.sample_rate, 48000);
    EXPECT_EQ(info.channels, 2);
    // The track's codec delay is passed on in nanoseconds, not in samples: 6.5 ms here, which
    // would be 312 samples at 48 kHz.
    EXPECT_EQ(info.sound_start_skip, 6500000);
    EXPECT_EQ(info.sound_codec_private, opus1.codec_private);
    ASSERT_EQ(info.sound_packets.size(), 2u);
    EXPECT_TRUE(points_at(file, info.sound_packets[0].offset, info.sound_packets[0].size, s0));
    EXPECT_TRUE(points_at(file, info.sound_packets[1].offset, info.sound_packets[1].size, s1));
}

// Sound alone, a video track without frames and a video codec the reader does not know each make
// the open fail, so a successful open means there is at least something to decode.
TEST(WebmReader, RefusesFilesWithoutPlayableVideo) {
    const auto                 frame = bytes_of(10, 1);
    VideoTrackInfo             info;
    const std::vector<uint8_t> audio_only =
        fixture::write_matroska({audio_track(1, "A_OPUS")}, {{0, {block(1, 0, frame)}}});
    EXPECT_FALSE(webm_reader_open(audio_only.data(), audio_only.size(), info));
    const std::vector<uint8_t> no_frames = fixture::write_matroska({video_track(1, "V_VP9")}, {});
    EXPECT_FALSE(webm_reader_open(no_frames.data(), no_frames.size(), info));
    const std::vector<uint8_t> unknown_codec =
        fixture::write_matroska({video_track(1, "V_MS/VFW/FOURCC")}, {{0, {block(1, 0, frame)}}});
    EXPECT_FALSE(webm_reader_open(unknown_codec.data(), unknown_codec.size(), info));
    std::vector<uint8_t> not_ebml =
        fixture::write_matroska({video_track(1, "V_VP9")}, {{0, {block(1, 0, frame)}}});
    // The rest of the file stays playable, so the changed first byte of the EBML id is the one
    // reason to refuse it.
    not_ebml[0] = 0x1B;
    EXPECT_FALSE(webm_reader_open(not_ebml.data(), not_ebml.size(), info));
    // Three bytes are fewer than the four of the EBML id, so there is no complete id to read.
    EXPECT_FALSE(webm_reader_open(not_ebml.data(), 3, info));
    // A time that overflows 64-bit nanoseconds: a crafted file, not one to guess times for.
    const std::vector<uint8_t> huge_time =
        fixture::write_matroska({video_track(1, "V_VP9")}, {{UINT64_MAX / 2, {block(1, 0, frame)}}});
    // UINT64_MAX / 2 ms is about 9.2e18, and a million times that in nanoseconds is far above the
    // 64-bit limit.
    EXPECT_FALSE(webm_reader_open(huge_time.data(), huge_time.size(), info));
}

// A text value that declares hundreds of gigabytes inside a header that declares as much is refused, not
// reserved (found by the fuzzer: the parser sized the document type's string by its declared size).
TEST(WebmReader, ValuesDeclaredPastTheEndOfTheFileAreRefused) {
    const auto     frame = bytes_of(10, 1);
    VideoTrackInfo info;
    auto           file = fixture::write_matroska({video_track(1, "V_VP9")}, {{0, {block(1, 0, frame)}}});
    // The undamaged file has to open first; otherwise the refusal at the end would prove nothing
    // about the edited sizes.
    ASSERT_TRUE(webm_reader_open(file.data(), file.size(), info));
    // The fixture writes every size in 8 bytes, 0x01 and seven more: the header's (after its 4-byte id)
    // becomes 0x07_0000_0000_007A and the document type's 0xC6_0000_0000.
    const uint8_t header_size[7] = {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7A};
    ASSERT_EQ(file[4], 0x01);
    // Bytes 0 to 3 are the id and byte 4 is the 0x01 that marks an 8-byte size. Copying from byte
    // 5 changes the value and keeps the size's length, so nothing after it moves.
    std::copy(header_size, header_size + 7, file.begin() + 5);
    const uint8_t doc_type[2] = {0x42, 0x82};
    auto          at          = std::search(file.begin(), file.end(), doc_type, doc_type + 2);
    ASSERT_NE(at, file.end());
    ASSERT_EQ(at[2], 0x01);
    // This is about 850 GB, yet less than the header's new size. A check against the enclosing
    // element alone would let it through; the end of the file has to be the limit.
    const uint8_t huge[7] = {0x00, 0x00, 0xC6, 0x00, 0x00, 0x00, 0x00};
    std::copy(huge, huge + 7, at + 3);
    EXPECT_FALSE(webm_reader_open(file.data(), file.size(), info));
}

// Xiph and EBML lacing store the sizes of all frames but the last, which takes what is left of the
// block. The reader has to step over that size table before the first frame's offset is right.
TEST(WebmReader, LacedBlocksGiveOneFrameEach) {
    for (MatroskaLacing lacing : {MatroskaLacing::kXiph, MatroskaLacing::kEbml, MatroskaLacing::kFixed}) {
        const bool                        fixed  = lacing == MatroskaLacing::kFixed;
        // 300 needs two size bytes in Xiph lacing (255 + 45), and the step from 300 to 20 is a
        // negative difference in EBML lacing. Fixed lacing stores no sizes and divides the block
        // evenly, so there all three frames are 300 bytes.
        std::vector<std::vector<uint8_t>> frames = {bytes_of(300, 1), bytes_of(fixed ? 300 : 20, 7),
                                                    bytes_of(fixed ? 300 : 555, 9)};
        MatroskaBlock                     laced;
        laced.frames = frames;
        laced.lacing = lacing;
        for (bool key : {true, false}) {
            laced.key = key;
            const std::vector<uint8_t> file =
                fixture::write_matroska({video_track(1, "V_VP8")}, {{0, {laced}}});
            VideoTrackInfo info;
            ASSERT_TRUE(webm_reader_open(file.data(), file.size(), info)) << static_cast<int>(lacing);
            ASSERT_EQ(info.frames.size(), 3u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(points_at(file, info.frames[i].offset, info.frames[i].size, frames[i]))
                    << static_cast<int>(lacing) << " frame " << i << " size " << info.frames[i].size;
                // The block has one key flag for three frames. It goes to the first frame, since
                // the later ones may depend on it.
                EXPECT_EQ(info.frames[i].key, key && i == 0) << i;
            }
        }
    }
}

// WebM keeps a frame's alpha picture in a block addition with id 1, which is also the id meant
// when none is written. Unusable additions cost the alpha and nothing more: the file still opens
// in each case and its frames are still listed.
TEST(WebmReader, AlphaFromBlockAdditions) {
    const auto frame = bytes_of(40, 1);
    const auto alpha = bytes_of(1200, 3);
    struct Case {
        const char*                   name;
        std::vector<MatroskaAddition> additions;
        int                           frames;
        std::vector<uint8_t>          tail;
        bool                          has_alpha;
    };
    // The inner element's size byte 0x85 declares five bytes, but two follow before the parent
    // ends.
    std::vector<uint8_t> runs_past =
        fixture::ebml_element(0x75A1, {0xA6, 0x85, 0xEE, 0x81});  // BlockMore too long
    // Here the size byte after the additions id is 0xFF, which in EBML means that the size is
    // unknown.
    std::vector<uint8_t> unknown_size = {0x75, 0xA1, 0xFF, 0xA6, 0x83, 0xA5, 0x81, 0x01};
    const Case           cases[]      = {
                       {"BlockAddID 1", {{1, alpha}}, 1, {}, true},
                       {"BlockAddID absent", {{0, alpha}}, 1, {}, true},
                       {"BlockAddID 2", {{2, alpha}}, 1, {}, false},
                       {"BlockAddID 2 then 1", {{2, bytes_of(5, 0)}, {1, alpha}}, 1, {}, true},
                       {"empty additional", {{1, {}}}, 1, {}, false},
                       {"laced block", {{1, alpha}}, 2, {}, false},
                       {"additions past their parent", {}, 1, runs_past, false},
                       {"unknown additions size", {}, 1, unknown_size, false},
    };
    for (const Case& c : cases) {
        MatroskaBlock group = block(1, 0, frame);
        group.group         = true;
        group.additions     = c.additions;
        group.group_tail    = c.tail;
        // With two frames in one block the addition cannot be matched to a single frame, so no
        // alpha is expected.
        if (c.frames == 2) {
            group.frames.push_back(bytes_of(10, 9));
            group.lacing = MatroskaLacing::kXiph;
        }
        // A plain block without additions follows the group. Its alpha size must be 0, which shows
        // that alpha from the group is not carried over to the next frame.
        const std::vector<uint8_t> file =
            fixture::write_matroska({video_track(1, "V_VP9")}, {{0, {group, block(1, 40, frame, false)}}});
        VideoTrackInfo info;
        ASSERT_TRUE(webm_reader_open(file.data(), file.size(), info)) << c.name;
        ASSERT_EQ(info.frames.size(), static_cast<size_t>(c.frames) + 1) << c.name;
        EXPECT_TRUE(info.frames[0].key) << c.name;
        if (c.has_alpha) {
            EXPECT_TRUE(points_at(file, info.frames[0].alpha_offset, info.frames[0].alpha_size, alpha))
                << c.name;
        } else {
            EXPECT_EQ(info.frames[0].alpha_size, 0u) << c.name;
        }
        EXPECT_EQ(info.frames.back().alpha_size, 0u) << c.name;
    }
}

// A block inside a group has no key flag of its own; it is a key frame when it refers to no other
// block. Both blocks are built with key set to true, so the reference alone makes the difference.
TEST(WebmReader, BlockGroupWithReferencesIsNotKey) {
    MatroskaBlock first = block(1, 0, bytes_of(10, 1));
    first.group         = true;
    MatroskaBlock later = block(1, 40, bytes_of(10, 2));
    later.group         = true;
    // References are relative to the block's own time: 40 - 40 = 0, the time of the first block.
    later.references    = {-40};
    const std::vector<uint8_t> file =
        fixture::write_matroska({video_track(1, "V_VP9")}, {{0, {first, later}}});
    VideoTrackInfo info;
    ASSERT_TRUE(webm_reader_open(file.data(), file.size(), info));
    ASSERT_EQ(info.frames.size(), 2u);
    EXPECT_TRUE(info.frames[0].key);
    EXPECT_FALSE(info.frames[1].key);
    EXPECT_EQ(info.frames[1].time, 40000000);
}

// A file that is still being written or was cut short is playable up to the last whole frame. Both
// cuts fall inside the second frame's 100 bytes, so that frame is dropped and not reported with a
// smaller size.
TEST(WebmReader, CutFileKeepsTheWholeFramesBeforeTheCut) {
    const auto                 f0 = bytes_of(100, 1), f1 = bytes_of(100, 2);
    const std::vector<uint8_t> file =
        fixture::write_matroska({video_track(1, "V_VP9")}, {{0, {block(1, 0, f0), block(1, 40, f1, false)}}});
    for (size_t cut : {file.size() - 1, file.size() - 50}) {
        VideoTrackInfo info;
        // The shorter length is passed with the same buffer, so offsets can still be checked
        // against the whole file.
        ASSERT_TRUE(webm_reader_open(file.data(), cut, info));
        ASSERT_EQ(info.frames.size(), 1u);
        EXPECT_TRUE(points_at(file, info.frames[0].offset, info.frames[0].size, f0));
    }
}

}  // namespace
