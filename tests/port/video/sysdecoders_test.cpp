/*
 * Checks how H.264 and H.265 parameter sets are read from configuration records and frames, how
 * length-prefixed units are rewritten with start codes, and how the decoder calls answer input
 * they cannot use. NalConfig links the steps: a record or a scanned frame fills it, and the
 * rewriting and the opening of a decoder take it. The first two tests compare bytes built in
 * memory, while the last two pass unsupported settings, no packets or junk and expect no samples
 * and no picture.
 */
#include "port/video/port_sysdecoders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Lets a record be written as its length fields and payloads: concat({{0, 0, 0, 4}, sps}) gives
// the eight bytes of one prefixed unit.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(SystemDecoders, ConfigurationRecords) {
    struct Case {
        const char*        name;
        VideoCodec         codec;
        Bytes              record;
        bool               ok;
        int32_t            length_size;
        std::vector<Bytes> sets;
    };
    const Bytes sps = {0x67, 0x64, 0x00, 0x1F}, pps = {0x68, 0xEE, 0x3C, 0x80};
    Bytes       hvcc_zero(23, 0);
    // The size is the low two bits plus one: 0xFD ends in binary 01, hence 2.
    hvcc_zero[21]  = 0xFD;  // NAL length size 2
    Bytes hvcc_two = hvcc_zero;
    hvcc_two[22]   = 2;
    // Each array is a type byte, a two-byte count, then a two-byte length before each set. The
    // first holds one set of two bytes, 0x40 0x01, and the second one set of a single byte, 0x42.
    hvcc_two.insert(hvcc_two.end(),
                    {0xA0, 0x00, 0x01, 0x00, 0x02, 0x40, 0x01, 0xA1, 0x00, 0x01, 0x00, 0x01, 0x42});
    // The last set still claims one byte but none is left. The whole record is refused, even
    // though its first set is complete.
    Bytes hvcc_cut = hvcc_two;
    hvcc_cut.pop_back();
    const Case cases[] = {
        {"avcC with no sets", kVideoCodecH264, {1, 0x64, 0, 0x1F, 0xFF, 0xE0, 0}, true, 4, {}},
        {"avcC with one of each",
         kVideoCodecH264,
         concat({{1, 0x64, 0, 0x1F, 0xFD, 0xE1, 0, 4}, sps, {1, 0, 4}, pps}),
         true,
         2,
         {sps, pps}},
        {"avcC version 2", kVideoCodecH264, {2, 0x64, 0, 0x1F, 0xFF, 0xE0, 0}, false, 4, {}},
        {"avcC of 6 bytes", kVideoCodecH264, {1, 0x64, 0, 0x1F, 0xFF, 0xE0}, false, 4, {}},
        {"avcC set past the end", kVideoCodecH264, {1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 9, 0x67}, false, 4, {}},
        {"avcC without the picture count",
         kVideoCodecH264,
         concat({{1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 4}, sps}),
         false,
         4,
         {}},
        {"hvcC with 0 arrays", kVideoCodecH265, hvcc_zero, true, 2, {}},
        {"hvcC with two arrays", kVideoCodecH265, hvcc_two, true, 2, {{0x40, 0x01}, {0x42}}},
        {"hvcC cut inside a set", kVideoCodecH265, hvcc_cut, false, 2, {}},
        {"hvcC of 22 bytes", kVideoCodecH265, Bytes(22, 0), false, 4, {}},
    };
    for (const Case& c : cases) {
        NalConfig config;
        EXPECT_EQ(read_nal_config(c.codec, c.record, config), c.ok) << c.name;
        // After a refusal the config's contents are not checked, so length_size and sets in the
        // refused rows have no effect.
        if (c.ok) {
            EXPECT_EQ(config.nal_length_size, c.length_size) << c.name;
            EXPECT_EQ(config.parameter_sets, c.sets) << c.name;
        }
    }
}

TEST(SystemDecoders, AnnexBAndParameterSetsInFrames) {
    const Bytes sps = {0x67, 1, 2, 3}, pps = {0x68, 4, 5, 6}, idr = {0x65, 7, 8, 9};
    NalConfig   config;
    config.codec          = kVideoCodecH264;
    config.parameter_sets = {sps, pps};
    const Bytes frame     = concat({{0, 0, 0, 4}, sps, {0, 0, 0, 4}, pps, {0, 0, 0, 4}, idr});
    const Bytes start     = {0, 0, 0, 1};
    Bytes       out;
    // With true, the config's sets go in front even though this frame carries its own, so they
    // appear twice. The length size is left at its default, which has to be 4 to match these
    // prefixes.
    annexb_from_frame(config, frame.data(), frame.size(), true, out);
    EXPECT_EQ(out, concat({start, sps, start, pps, start, sps, start, pps, start, idr}));
    // The buffer still holds the longer result of the call before, so the output must be replaced,
    // not appended to.
    annexb_from_frame(config, frame.data(), frame.size(), false, out);
    EXPECT_EQ(out, concat({start, sps, start, pps, start, idr}));
    // The last length claims more than is left: the units before it are kept.
    const Bytes cut = concat({{0, 0, 0, 4}, idr, {0, 0, 0, 9}, {1, 2}});
    annexb_from_frame(config, cut.data(), cut.size(), false, out);
    EXPECT_EQ(out, concat({start, idr}));
    // An empty unit gives its start code alone; a frame shorter than one length field gives nothing.
    const Bytes empty_unit = concat({{0, 0, 0, 0}, {0, 0, 0, 4}, idr});
    annexb_from_frame(config, empty_unit.data(), empty_unit.size(), false, out);
    EXPECT_EQ(out, concat({start, start, idr}));
    annexb_from_frame(config, idr.data(), 3, false, out);
    EXPECT_TRUE(out.empty());

    NalConfig found;
    found.codec = kVideoCodecH264;
    scan_parameter_sets(found, frame.data(), frame.size());
    EXPECT_EQ(found.parameter_sets, (std::vector<Bytes>{sps, pps}));
    // H.265: picture, sequence and video sets in the frame come out video, sequence, picture.
    const Bytes vps = {0x40, 1}, hsps = {0x42, 1}, hpps = {0x44, 1}, slice = {0x26, 1};
    // The empty unit in the middle must be stepped over without ending the scan, or the video set
    // behind it would be lost. The slice is not a parameter set and stays out of the result.
    const Bytes h265 = concat({{0, 2}, hpps, {0, 2}, slice, {0, 2}, hsps, {0, 0}, {0, 2}, vps});
    NalConfig   hevc;
    hevc.codec           = kVideoCodecH265;
    hevc.nal_length_size = 2;
    scan_parameter_sets(hevc, h265.data(), h265.size());
    EXPECT_EQ(hevc.parameter_sets, (std::vector<Bytes>{vps, hsps, hpps}));
}

TEST(SystemDecoders, AacConfigurationsAreCheckedFirst) {
    std::vector<int16_t>                samples;
    int32_t                             rate = 0, channels = 0;
    const std::vector<SoundPacketEntry> none;
    // No packets: even a good configuration gives no samples, but a bad one is refused before any decoding.
    for (const Bytes& bad : {Bytes{0x16, 0x90}, Bytes{0x12, 0x00}, Bytes{0x12}, Bytes{0x12, 0x40}}) {
        EXPECT_FALSE(mf_decode_aac(bad, nullptr, 0, none, samples, rate, channels)) << int(bad[0]);
    }
    // Returns false just as the refused configurations do, so the return value alone does not tell
    // "refused" from "nothing to decode".
    EXPECT_FALSE(mf_decode_aac({0x12, 0x10}, nullptr, 0, none, samples, rate, channels));
    EXPECT_TRUE(samples.empty());
    EXPECT_NE(mf_video_package_hint(kVideoCodecH265).find("HEVC"), std::string::npos);
    EXPECT_NE(mf_video_package_hint(kVideoCodecH264).find("libavcodec"), std::string::npos);
    EXPECT_NE(mf_sound_package_hint().find("AAC"), std::string::npos);
}

TEST(SystemDecoders, RefusesWhatItCannotDecode) {
    NalConfig vp9;
    vp9.codec = kVideoCodecVp9;
    EXPECT_EQ(mf_open_video_decoder(vp9, 64, 64), nullptr);
    NalConfig h264;
    h264.codec = kVideoCodecH264;
    // The same config opens at 64 by 64 just below, so the width is what is refused here.
    EXPECT_EQ(mf_open_video_decoder(h264, 8193, 64), nullptr);
    MfVideoDecoder* decoder = mf_open_video_decoder(h264, 64, 64);
    ASSERT_NE(decoder, nullptr);
    MfPicture picture;
    EXPECT_FALSE(mf_receive_picture(decoder, picture));  // nothing fed yet
    // The length prefix is correct for the three bytes after it, so the unit is well framed, but
    // no parameter sets were ever given to decode it with.
    const Bytes junk = {0, 0, 0, 3, 0x65, 0x88, 0x80};
    mf_send_frame(decoder, junk.data(), junk.size(), true, 0);
    // Draining asks for whatever the decoder still holds back, so the missing picture below is not
    // merely a delayed one.
    mf_drain_video(decoder);
    EXPECT_FALSE(mf_receive_picture(decoder, picture));
    mf_flush_video(decoder);
    mf_close_video_decoder(decoder);
    // Closing a null decoder has to be harmless, as a failed open returns null.
    mf_close_video_decoder(nullptr);
}

}  // namespace
