/*
 * Decodes H.264 and H.265 video and AAC sound through libavcodec. For video, a NalConfig is filled
 * from the container's record or from a frame's own units, a decoder is opened with it, and
 * sending frames then alternates with receiving pictures. Each frame is rewritten from
 * length-prefixed units to start codes before libavcodec gets it. A packet the decoder has no room
 * for is parked in `pending`, and no further frame is accepted until a receive call has passed it
 * on. A received picture only points into the decoder's current frame, so it lasts until the next
 * receive, flush or close. Sound takes a separate path that decodes a whole track in one call.
 */
#include "port/video/port_sysdecoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/big_endian.h"

using plat::read_be16;

// Owns the context, the packet and the frame, which mf_close_video_decoder frees. Any of them may
// be null there, so it also cleans up after an opening that failed halfway.
struct MfVideoDecoder {
    AVCodecContext*      context = nullptr;
    NalConfig            config;
    std::vector<uint8_t> annexb;             // reused for every frame
    AVPacket*            pending = nullptr;  // a frame the decoder did not take yet
    AVFrame*             frame   = nullptr;  // the picture handed out last
};

namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

// Calls `unit` for each length-prefixed NAL unit of a frame, in order, until a length runs past the frame.
template <typename F>
void walk_nal_units(int32_t length_size, const uint8_t* frame, uint64_t length, F&& unit) {
    const uint64_t size = static_cast<uint64_t>(length_size);
    uint64_t       at   = 0;
    // The first test keeps the unsigned `length - size` from wrapping when the frame is shorter
    // than one length field.
    while (length >= size && at <= length - size) {
        uint64_t n = 0;
        for (uint64_t i = 0; i < size; ++i) {
            // The length is big-endian: with a size of 4, the bytes 00 00 01 02 give 258.
            n = (n << 8) | frame[at + i];
        }
        at += size;
        // `at` is at most `length` here, so the subtraction cannot wrap. Units before the bad
        // length have already been passed on; the rest of the frame is dropped.
        if (n > length - at) {
            return;
        }
        // `n` may be 0, so a callback must check it before it reads the unit's header byte.
        unit(frame + at, n);
        at += n;
    }
}

// Threads for one decoder: frame threads speed up large pictures; the thread sanitizer cannot see inside
// libavcodec's own threads, so under it the decoder runs on the caller's thread alone.
int decoder_threads() {
#if defined(__SANITIZE_THREAD__)
    return 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return 1;
#endif
#endif
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
    return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
}

// Translates a libavcodec frame into an MfPicture without copying pixels: the plane pointers stay
// owned by the frame. It returns false for every layout the picture's fields cannot express, and
// `out` may be partly filled by then.
bool describe_frame(const AVFrame* f, MfPicture& out) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (d == nullptr || f->width <= 0 || f->height <= 0 || f->width > kMfMaxPictureSide ||
        f->height > kMfMaxPictureSide) {
        return false;
    }
    const uint64_t refused = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                             AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER;
    if ((d->flags & refused) != 0) {
        return false;
    }
    // Planar RGB (what an encoder makes of RGB pictures with the identity matrix) is read as the identity
    // case of a YUV picture: G where Y is, B where U is, R where V is.
    const bool                   rgb  = (d->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    // Two components are grey with alpha; the alpha is not passed on.
    const bool                   grey = !rgb && (d->nb_components == 1 || d->nb_components == 2);
    // The descriptor lists RGB components in the order R, G, B, so index 1 is G.
    const AVComponentDescriptor& c0   = d->comp[rgb ? 1 : 0];
    // Counts the unused low bits as well: yuv420p10 has depth 10 and shift 0, which gives 10,
    // while P010 has depth 10 and shift 6, which gives 16.
    const int                    bits = c0.depth + c0.shift;
    const int                    step = bits > 8 ? 2 : 1;
    // The step must be exactly one sample, which refuses packed formats such as YUYV, where luma
    // bytes lie two apart.
    if ((rgb && (!(d->flags & AV_PIX_FMT_FLAG_PLANAR) || d->nb_components < 3)) || c0.depth < 8 ||
        bits > 16 || c0.step != step || c0.offset != 0) {
        return false;
    }
    out            = MfPicture{};
    out.y          = f->data[c0.plane];
    out.y_pitch    = f->linesize[c0.plane];
    out.width      = f->width;
    out.height     = f->height;
    // Samples stored in the high bits, as in P010, are reported as 16-bit values, so a reader need
    // not know the shift.
    out.bit_depth  = bits == 8 ? 8 : (c0.shift != 0 ? 16 : c0.depth);
    out.monochrome = grey;
    if (!grey) {
        const AVComponentDescriptor& cu = d->comp[rgb ? 2 : 1];
        const AVComponentDescriptor& cv = d->comp[rgb ? 0 : 2];
        if (cu.depth != c0.depth || cv.depth != c0.depth || cu.shift != c0.shift) {
            return false;
        }
        // In NV12 both chroma components share a plane, two bytes apart, with U at offset 0 and V
        // at offset 1. NV21 swaps the offsets, which the pointers below take in without a special
        // case.
        out.interleaved_chroma = cu.plane == cv.plane;
        const int want_step    = out.interleaved_chroma ? 2 * step : step;
        if (cu.step != want_step || cv.step != want_step) {
            return false;
        }
        out.u              = f->data[cu.plane] + cu.offset;
        out.v              = f->data[cv.plane] + cv.offset;
        out.u_pitch        = f->linesize[cu.plane];
        out.v_pitch        = f->linesize[cv.plane];
        // These are shifts, not divisors: 4:2:0 has 1 and 1, 4:2:2 has 1 and 0, 4:4:4 has 0 and 0.
        out.chroma_x_shift = d->log2_chroma_w;
        out.chroma_y_shift = d->log2_chroma_h;
        if (out.u == nullptr || out.v == nullptr) {
            return false;
        }
    }
    switch (rgb ? AVCOL_SPC_RGB : f->colorspace) {
        case AVCOL_SPC_RGB:
            out.matrix_code = 4;
            break;
        case AVCOL_SPC_BT709:
            out.matrix_code = 2;
            break;
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_BT470BG:
            out.matrix_code = 1;
            break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            out.matrix_code = 3;
            break;
        // Unspecified colour spaces, and those not listed above, share code 0.
        default:
            out.matrix_code = 0;
            break;
    }
    // The YUVJ formats mean full range by themselves, even when color_range is not set.
    const bool jpeg_format = f->format == AV_PIX_FMT_YUVJ420P || f->format == AV_PIX_FMT_YUVJ422P ||
                             f->format == AV_PIX_FMT_YUVJ444P;
    out.range_code         = (f->color_range == AVCOL_RANGE_JPEG || jpeg_format) ? 2
                             : f->color_range == AVCOL_RANGE_MPEG                ? 1
                                                                                 : 0;
    const int64_t pts      = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
    // The index that mf_send_frame stored as the pts comes back here. AV_NOPTS_VALUE is the
    // smallest 64-bit number, so a picture with no time at all falls outside the range and gets
    // -1.
    out.presentation_index = pts >= INT32_MIN && pts <= INT32_MAX ? static_cast<int32_t>(pts) : -1;
    return out.y != nullptr;
}

// Null stands both for a codec not listed here and for a libavcodec built without that decoder;
// mf_open_video_decoder fails on either.
const AVCodec* video_codec_for(VideoCodec codec) {
    switch (codec) {
        case kVideoCodecH264:
            return avcodec_find_decoder(AV_CODEC_ID_H264);
        case kVideoCodecH265:
            return avcodec_find_decoder(AV_CODEC_ID_HEVC);
        default:
            return nullptr;
    }
}

// The sampling-frequency table of the AudioSpecificConfig.
constexpr int32_t kAacRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};

}  // namespace

bool mf_ready() {
    // libavcodec writes its complaints about broken streams to the standard error; a crafted file could
    // fill it. Every failure comes back as a result here, so its log stays silent.
    static std::once_flag quiet;
    // The level applies to the whole process, so setting it once is enough; both the video and the
    // sound path call this function before they open a decoder.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    return true;
}

// Reads `count` entries, each a two-byte big-endian length followed by that many bytes, and moves
// `position` past them so that the caller can go on from there. On success `position` is never
// past `length`. On failure the sets read so far stay in `config`.
bool read_parameter_sets(const uint8_t* record, uint64_t length, uint64_t& position, uint32_t count,
                         NalConfig& config) {
    for (uint32_t i = 0; i < count; ++i) {
        if (position > length || length - position < 2) {
            return false;
        }
        const uint64_t n = read_be16(record + position);
        position += 2;
        if (n > length - position) {
            return false;
        }
        config.parameter_sets.emplace_back(record + position, record + position + n);
        position += n;
    }
    return true;
}

// Reads the decoder configuration record that the container stores beside the stream. The old sets
// are dropped first, so `config` never mixes two records, but after a false result it may hold
// only some of the sets.
bool read_nal_config(VideoCodec codec, const std::vector<uint8_t>& record, NalConfig& config) {
    config.codec           = codec;
    config.nal_length_size = 4;
    config.parameter_sets.clear();
    const uint8_t* r = record.data();
    const uint64_t n = record.size();
    if (codec == kVideoCodecH264) {
        if (n <= 6 || r[0] != 1) {
            return false;
        }
        // The low two bits hold the size minus one, so 3 means four-byte lengths.
        config.nal_length_size = (r[4] & 3) + 1;
        uint64_t at            = 6;
        // The low five bits of byte 5 count the sequence parameter sets. The test of `at` protects
        // the read of the picture set count that follows them.
        if (!read_parameter_sets(r, n, at, r[5] & 31, config) || at >= n) {
            return false;
        }
        const uint32_t pictures = r[at++];
        return read_parameter_sets(r, n, at, pictures, config);
    }
    if (codec == kVideoCodecH265) {
        // The fixed part is 23 bytes long, and its last byte, r[22], counts the arrays.
        if (n <= 22) {
            return false;
        }
        config.nal_length_size = (r[21] & 3) + 1;
        const uint32_t arrays  = r[22];
        uint64_t       at      = 23;
        for (uint32_t a = 0; a < arrays; ++a) {
            // `at` never exceeds `n`, because read_parameter_sets stops at the record's end, so
            // this subtraction cannot wrap.
            if (n - at < 3) {
                return false;
            }
            // The array's first byte, which names its unit type, is skipped: each unit carries its
            // type in its own header. The bytes A0 00 01 announce one unit.
            const uint32_t count = read_be16(r + at + 1);
            at += 3;
            if (!read_parameter_sets(r, n, at, count, config)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Collects the parameter sets carried inside a frame and appends them to those `config` already
// has; a second call on the same frame would add them again. It needs `codec` and
// `nal_length_size` to be set beforehand.
void scan_parameter_sets(NalConfig& config, const uint8_t* frame, uint64_t length) {
    std::vector<std::vector<uint8_t>> groups[3];  // video, sequence, picture parameter sets
    walk_nal_units(config.nal_length_size, frame, length, [&](const uint8_t* unit, uint64_t n) {
        if (n == 0) {
            return;
        }
        int group = -1;
        if (config.codec == kVideoCodecH264) {
            // H.264 keeps the type in the low five bits: 0x67 & 31 is 7, a sequence parameter set,
            // and 0x68 gives 8, a picture parameter set.
            const int type = unit[0] & 31;
            group          = type == 7 ? 1 : type == 8 ? 2 : -1;
        } else if (config.codec == kVideoCodecH265) {
            // H.265 keeps the type in the six bits above the lowest: 0x40 gives 32, 0x42 gives 33
            // and 0x44 gives 34.
            const int type = (unit[0] >> 1) & 63;
            group          = type == 32 ? 0 : type == 33 ? 1 : type == 34 ? 2 : -1;
        }
        if (group >= 0) {
            groups[group].emplace_back(unit, unit + n);
        }
    });
    // Picture sets refer to sequence sets, and those to video sets, so the groups are appended in
    // that order whatever their order in the frame.
    for (auto& group : groups) {
        for (auto& set : group) {
            config.parameter_sets.push_back(std::move(set));
        }
    }
}

// Replaces each length field by a start code: with four-byte lengths, 00 00 00 02 65 88 becomes 00
// 00 00 01 65 88. A key frame gets all parameter sets in front, so decoding can begin at it after
// opening or a flush. `out` is cleared but keeps its capacity, which saves an allocation for most
// frames.
void annexb_from_frame(const NalConfig& config, const uint8_t* frame, uint64_t length, bool key,
                       std::vector<uint8_t>& out) {
    out.clear();
    if (key) {
        for (const auto& set : config.parameter_sets) {
            out.insert(out.end(), kStartCode, kStartCode + 4);
            out.insert(out.end(), set.begin(), set.end());
        }
    }
    walk_nal_units(config.nal_length_size, frame, length, [&](const uint8_t* unit, uint64_t n) {
        out.insert(out.end(), kStartCode, kStartCode + 4);
        out.insert(out.end(), unit, unit + n);
    });
}

MfVideoDecoder* mf_open_video_decoder(const NalConfig& config, int32_t width, int32_t height) {
    const AVCodec* codec = video_codec_for(config.codec);
    if (!mf_ready() || codec == nullptr || width <= 0 || height <= 0 || width > kMfMaxPictureSide ||
        height > kMfMaxPictureSide) {
        return nullptr;
    }
    auto* d    = new MfVideoDecoder;
    // The decoder keeps its own copy, so the caller may change or drop its NalConfig afterwards.
    d->config  = config;
    d->context = avcodec_alloc_context3(codec);
    d->frame   = av_frame_alloc();
    if (d->context == nullptr || d->frame == nullptr) {
        mf_close_video_decoder(d);
        return nullptr;
    }
    // The stream may announce any size; the decoder refuses pictures past 8192 × 8192 before allocating them.
    d->context->max_pixels   = static_cast<int64_t>(kMfMaxPictureSide) * kMfMaxPictureSide;
    d->context->thread_count = decoder_threads();
    // With frame threads the decoder holds back several frames, so the first calls of
    // mf_receive_picture can find nothing although every frame was accepted.
    d->context->thread_type  = FF_THREAD_FRAME | FF_THREAD_SLICE;
    d->context->pkt_timebase = AVRational{1, 25};
    if (avcodec_open2(d->context, codec, nullptr) < 0) {
        mf_close_video_decoder(d);
        return nullptr;
    }
    return d;
}

// True means that the frame was taken or parked, not that a picture is ready. While a parked
// packet waits, the call returns false and the caller must receive before it sends the same frame
// again.
bool mf_send_frame(MfVideoDecoder* decoder, const uint8_t* frame, uint64_t length, bool key,
                   int32_t presentation_index) {
    if (decoder == nullptr || decoder->pending != nullptr) {
        return false;
    }
    annexb_from_frame(decoder->config, frame, length, key, decoder->annexb);
    // Empty means that there was no complete unit to send. The upper bound leaves room for the
    // padding that av_new_packet adds to an int size.
    if (decoder->annexb.empty() || decoder->annexb.size() > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) {
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr || av_new_packet(packet, static_cast<int>(decoder->annexb.size())) < 0) {
        av_packet_free(&packet);
        return false;
    }
    std::memcpy(packet->data, decoder->annexb.data(), decoder->annexb.size());
    // The pts carries an index, not a time. libavcodec hands it back with the matching picture,
    // which keeps the two together when pictures come out in another order than they went in.
    packet->pts = presentation_index;
    packet->dts = AV_NOPTS_VALUE;
    if (key) {
        packet->flags |= AV_PKT_FLAG_KEY;
    }
    const int sent = avcodec_send_packet(decoder->context, packet);
    if (sent == AVERROR(EAGAIN)) {
        // Ownership passes to the decoder here, so the packet must not be freed on this path.
        decoder->pending = packet;  // taken again once a picture has been received
        return true;
    }
    av_packet_free(&packet);
    return sent >= 0;
}

bool mf_receive_picture(MfVideoDecoder* decoder, MfPicture& out) {
    if (decoder == nullptr) {
        return false;
    }
    // Releases the picture handed out last, so its plane pointers end here even if no new picture
    // follows.
    av_frame_unref(decoder->frame);
    // Each round either returns or passes on the parked packet and asks again. Since `pending` is
    // null after that, a second EAGAIN ends the call.
    for (int round = 0; round < 8; ++round) {
        const int got = avcodec_receive_frame(decoder->context, decoder->frame);
        if (got >= 0) {
            if (!describe_frame(decoder->frame, out)) {
                av_frame_unref(decoder->frame);
                return false;
            }
            return true;
        }
        // EAGAIN with nothing parked means that the decoder needs more input. The end of the
        // stream and real errors give the same false, so a caller cannot tell them apart.
        if (got != AVERROR(EAGAIN) || decoder->pending == nullptr) {
            return false;
        }
        const int sent = avcodec_send_packet(decoder->context, decoder->pending);
        // Also sets `pending` to null, so mf_send_frame accepts frames again even if this packet
        // was refused.
        av_packet_free(&decoder->pending);
        if (sent < 0) {
            return false;
        }
    }
    return false;
}

// A null packet tells libavcodec that the stream has ended; later mf_receive_picture calls then
// bring out the pictures it still holds. After that it takes new frames only once mf_flush_video
// has been called.
void mf_drain_video(MfVideoDecoder* decoder) {
    if (decoder != nullptr) {
        avcodec_send_packet(decoder->context, nullptr);
    }
}

// Drops the parked packet, the current picture and everything buffered inside libavcodec, but
// keeps the decoder open. Decoding should go on from a key frame, because the reference pictures
// are gone.
void mf_flush_video(MfVideoDecoder* decoder) {
    if (decoder == nullptr) {
        return;
    }
    av_frame_unref(decoder->frame);
    av_packet_free(&decoder->pending);
    avcodec_flush_buffers(decoder->context);
}

void mf_close_video_decoder(MfVideoDecoder* decoder) {
    if (decoder == nullptr) {
        return;
    }
    av_packet_free(&decoder->pending);
    av_frame_free(&decoder->frame);
    avcodec_free_context(&decoder->context);
    delete decoder;
}

// Decodes the listed packets and appends interleaved 16-bit samples to `samples`; `rate` and
// `channels` are set from the first decoded frame. Every failure after the allocations sets
// `failed` and runs on to the common cleanup instead of returning early.
bool mf_decode_aac(const std::vector<uint8_t>& config, const uint8_t* file, uint64_t file_length,
                   const std::vector<SoundPacketEntry>& packets, std::vector<int16_t>& samples, int32_t& rate,
                   int32_t& channels, uint64_t max_samples) {
    if (config.size() < 2) {
        return false;
    }
    // The four-bit rate index spans both bytes: for 12 10 it is (2 << 1) | 0 = 4, which is 44100
    // Hz, and the channel configuration is (0x10 >> 3) & 15 = 2, stereo.
    const int frequency = ((config[0] & 7) << 1) | (config[1] >> 7);
    const int layout    = (config[1] >> 3) & 15;
    // The table has 13 rates, so this check also guards its index. Channel configuration 0, which
    // leaves the layout to be described elsewhere, is refused.
    if (frequency >= 13 || layout < 1 || layout > 7) {
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!mf_ready() || codec == nullptr) {
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket*       packet  = av_packet_alloc();
    AVFrame*        frame   = av_frame_alloc();
    SwrContext*     convert = nullptr;
    AVChannelLayout in_layout{};
    AVChannelLayout out_layout{};
    int             in_rate = 0, in_format = -1;
    bool            any = false, failed = context == nullptr || packet == nullptr || frame == nullptr;
    if (!failed) {
        // Comes from av_mallocz because avcodec_free_context frees it, and has zeroed padding
        // because libavcodec may read past the end.
        context->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        failed             = context->extradata == nullptr;
    }
    if (!failed) {
        std::memcpy(context->extradata, config.data(), config.size());
        context->extradata_size = static_cast<int>(config.size());
        context->sample_rate    = kAacRates[frequency];
        // Channel configuration 7 means eight channels (7.1); the lower ones equal their channel
        // count.
        av_channel_layout_default(&context->ch_layout, layout == 7 ? 8 : layout);
        failed = avcodec_open2(context, codec, nullptr) < 0;
    }
    const uint64_t cap = max_samples == 0 ? UINT64_MAX : max_samples;
    // Takes every frame the decoder has ready; the first one fixes the output rate and channels, and later
    // ones (a stream that switches layout) are converted to them.
    auto take_frames = [&]() {
        while (!failed && avcodec_receive_frame(context, frame) >= 0) {
            if (!any) {
                rate     = frame->sample_rate;
                channels = frame->ch_layout.nb_channels;
                if (rate <= 0 || channels <= 0 ||
                    av_channel_layout_copy(&out_layout, &frame->ch_layout) < 0) {
                    failed = true;
                    break;
                }
            }
            // The converter is rebuilt only when the rate, format or layout of the input changes;
            // its output side keeps the values of the first frame.
            if (convert == nullptr || frame->sample_rate != in_rate || frame->format != in_format ||
                av_channel_layout_compare(&frame->ch_layout, &in_layout) != 0) {
                swr_free(&convert);
                av_channel_layout_uninit(&in_layout);
                if (av_channel_layout_copy(&in_layout, &frame->ch_layout) < 0 ||
                    swr_alloc_set_opts2(&convert, &out_layout, AV_SAMPLE_FMT_S16, rate, &in_layout,
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                        nullptr) < 0 ||
                    swr_init(convert) < 0) {
                    failed = true;
                    break;
                }
                in_rate   = frame->sample_rate;
                in_format = frame->format;
            }
            // An upper bound per channel that includes samples the converter still holds, so the
            // buffer is sized for the most it can write.
            const int room = swr_get_out_samples(convert, frame->nb_samples);
            if (room > 0 && samples.size() < cap) {
                const size_t start = samples.size();
                samples.resize(start + static_cast<size_t>(room) * channels);
                uint8_t*  out = reinterpret_cast<uint8_t*>(samples.data() + start);
                const int got =
                    swr_convert(convert, &out, room, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
                // Cuts the buffer back to what was written; a negative result is an error and
                // counts as no samples.
                samples.resize(start + static_cast<size_t>(std::max(got, 0)) * channels);
                any = any || got > 0;
                if (samples.size() > cap) {
                    // Cuts at a whole sample for every channel: a cap of 5 with two channels
                    // leaves 4.
                    samples.resize(cap - cap % channels);
                }
            }
            // Set even if this frame gave no samples, since the output rate and layout are now
            // fixed.
            any = true;
            av_frame_unref(frame);
        }
    };
    for (size_t i = 0; !failed && i < packets.size() && samples.size() < cap; ++i) {
        const SoundPacketEntry& p = packets[i];
        // The offset is tested first so that the subtraction cannot wrap. An entry that is empty
        // or runs past the file is skipped, and decoding goes on with the next one.
        if (p.offset > file_length || p.size > file_length - p.offset || p.size == 0 ||
            av_new_packet(packet, static_cast<int>(std::min<uint32_t>(p.size, INT32_MAX / 2))) < 0) {
            continue;
        }
        // Copies packet->size and not p.size, because the allocation may have been limited to
        // less.
        std::memcpy(packet->data, file + p.offset, packet->size);
        // EAGAIN means that finished frames must be taken out first, after which the same packet
        // is sent again. Other errors are ignored, so a damaged packet does not end the track.
        if (avcodec_send_packet(context, packet) == AVERROR(EAGAIN)) {
            take_frames();
            avcodec_send_packet(context, packet);
        }
        av_packet_unref(packet);
        take_frames();
    }
    if (!failed) {
        // The null packet brings out the frames that the decoder still holds after the last
        // packet.
        avcodec_send_packet(context, nullptr);
        take_frames();
    }
    swr_free(&convert);
    av_channel_layout_uninit(&in_layout);
    av_channel_layout_uninit(&out_layout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    // `failed` is not consulted, so sound decoded before a later failure is still returned.
    return any && !samples.empty();
}

// The number is the major version of the headers this was built with, not one asked from the
// loaded library. Every codec other than H.265 gets the H.264 wording.
std::string mf_video_package_hint(VideoCodec codec) {
    const std::string package = "libavcodec" + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    return codec == kVideoCodecH265 ? package + " with its HEVC decoder"
                                    : package + " with its H.264 decoder";
}

std::string mf_sound_package_hint() {
    return "libavcodec" + std::to_string(LIBAVCODEC_VERSION_MAJOR) + " with its AAC decoder";
}
