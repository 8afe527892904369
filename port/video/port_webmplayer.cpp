/*
 * Plays a WebM or MP4 video held in memory: it gives out pictures by number and the whole sound
 * track as 16-bit samples. Opening parses the container, copies the bytes, opens a decoder for the
 * video codec and decodes the sound at once, while pictures are decoded on request. A request for
 * a picture continues forward from the decoder's position, or restarts at a key frame when the
 * picture lies behind it. Results point into memory owned by the player or its decoder, so they
 * have to be used before the next decode or the close. Decoding changes the player's counters
 * without a lock, so one player must not be decoded from two threads at once.
 */
#include "port/video/port_webmplayer.h"

#include <dav1d/dav1d.h>
#include <opus/opus_multistream.h>
#include <vorbis/vorbisfile.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <thread>

#include "port/base/port_log.h"
#include "port/sound/port_channel_fold.h"
#include "port/video/port_mp4.h"
#include "port/video/port_sysdecoders.h"

namespace {

const PortLogChannel kVideoLog = {"vantrell_video.log", kLogFresh, ""};

// Shared by all players and not owned here: whoever sets it keeps the object alive for as long as
// log lines may be written. Null selects the default log writer.
PortLogFiles* log_files_override = nullptr;

// The attribute lets the compiler check arguments against the format. It sits on a separate
// declaration because GCC does not accept it in this place on a definition.
void video_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void video_log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    if (log_files_override != nullptr) {
        log_files_override->vprintf(kVideoLog, format, arguments);
    } else {
        log_vprintf(kVideoLog, format, arguments);
    }
    va_end(arguments);
}

// hardware_concurrency may return 0 when the count is unknown, so the result is raised to at least
// 1.
int hardware_threads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The __has_feature test is nested rather than joined to its defined() check, because a
// preprocessor that lacks the macro could not parse both in one condition.
bool under_thread_sanitizer() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// dav1d asks for a release callback for wrapped bytes. They belong to the player's file or codec
// private, which outlive the decoder, so there is nothing to release.
void no_free(const uint8_t*, void*) {}

}  // namespace

// One codec uses one of the three decoder groups, and the others keep their defaults. Two
// numberings meet here: container order, in which packets are stored and sent, and presentation
// order, in which callers ask. They differ just for H.264 and H.265, which may store a frame
// before others that are shown earlier.
struct WebmPlayer {
    // Frame and sound offsets index these bytes, and dav1d packets point straight into them, so
    // the vector must not change while a decoder is open.
    std::vector<uint8_t> file;
    VideoTrackInfo       track;
    // In units of 10000 ns and at least 1: a 40 ms frame is 4000.
    uint32_t             frame_time      = 1;
    // The next frame to decode, in container order. After a restart it begins at the key frame's
    // index, not at 0.
    uint32_t             decode_position = 0;
    bool                 has_picture     = false;

    // VP8 and VP9.
    vpx_codec_ctx_t vpx{};
    bool            vpx_open = false;
    // Owned by the vpx context: it is good until the next decode call or the context's
    // destruction, so it must be cleared together with the context.
    vpx_image_t*    image    = nullptr;
    vpx_codec_ctx_t vpx_alpha{};
    bool            vpx_alpha_open = false;
    vpx_image_t*    alpha_image    = nullptr;

    // AV1.
    Dav1dContext* dav1d = nullptr;
    Dav1dPicture  av1_picture{};
    bool          av1_held          = false;
    // Counted as an absolute index, since a restart sets it to the key frame's number. When it
    // equals decode_position, the held picture is number decode_position - 1.
    uint32_t      pictures_received = 0;
    // Runs ahead of pictures_received, because dav1d can take several packets before it gives out
    // the first picture.
    uint32_t      next_to_send      = 0;
    // A packet that dav1d has not fully taken yet. It is offered again before another one is
    // wrapped, which keeps the packets in order.
    Dav1dData     av1_pending{};
    bool          av1_pending_held = false;

    // H.264 and H.265.
    MfVideoDecoder*       mf = nullptr;
    NalConfig             nal;
    // Both tables stay empty for VP8, VP9 and AV1, whose picture numbers are the container
    // indices.
    std::vector<uint32_t> presentation_to_container;
    std::vector<int32_t>  container_to_presentation;
    // Container index of the key frame where decoding last began. Frames before it cannot be
    // reached without another restart.
    uint32_t              restart_base = 0;
    MfPicture             mf_picture;
    bool                  mf_held    = false;
    // Set once the end of the stream has been signalled, so that a decoder with nothing more to
    // give ends the search instead of being drained again.
    bool                  drain_sent = false;

    // What the decoding cost so far, for tests and benchmarks.
    uint32_t frames_decoded = 0;
    uint32_t restarts       = 0;

    // Sound.
    std::vector<int16_t> samples;
    int32_t              rate     = 0;
    int32_t              channels = 0;
};

namespace {

// May be called repeatedly, since each resource is released under its own flag or pointer. The
// image pointers are cleared because their memory went with the contexts. The frame counters are
// left alone: open_decoder and decode_picture set them.
void close_decoder(WebmPlayer* p) {
    if (p->vpx_open) {
        vpx_codec_destroy(&p->vpx);
        p->vpx_open = false;
    }
    if (p->vpx_alpha_open) {
        vpx_codec_destroy(&p->vpx_alpha);
        p->vpx_alpha_open = false;
    }
    p->image       = nullptr;
    p->alpha_image = nullptr;
    if (p->av1_held) {
        dav1d_picture_unref(&p->av1_picture);
        p->av1_held = false;
    }
    if (p->av1_pending_held) {
        dav1d_data_unref(&p->av1_pending);
        p->av1_pending_held = false;
    }
    if (p->dav1d != nullptr) {
        // dav1d_close also sets the pointer to null, which is what decode_picture reads as "not
        // open".
        dav1d_close(&p->dav1d);
    }
    // The libavcodec decoder stays open: a restart flushes it instead.
}

bool any_alpha(const WebmPlayer* p) {
    return std::any_of(p->track.frames.begin(), p->track.frames.end(),
                       [](const VideoFrameEntry& f) { return f.alpha_size > 0; });
}

// Serves both the first opening and each restart. It puts decode_position back to 0, so a caller
// that restarts at a key frame has to set its position after this call, not before.
bool open_decoder(WebmPlayer* p) {
    close_decoder(p);
    p->decode_position = 0;
    p->has_picture     = false;
    switch (p->track.video_codec) {
        case kVideoCodecVp8:
        case kVideoCodecVp9: {
            vpx_codec_iface_t* iface =
                p->track.video_codec == kVideoCodecVp8 ? vpx_codec_vp8_dx() : vpx_codec_vp9_dx();
            vpx_codec_dec_cfg_t config{};
            config.threads = 1;
            p->vpx_open    = vpx_codec_dec_init(&p->vpx, iface, &config, 0) == VPX_CODEC_OK;
            // A second context is needed because the alpha pictures are a VP8 or VP9 stream of
            // their own, with their own reference frames. If it cannot be opened, the video still
            // plays without alpha.
            if (p->vpx_open && any_alpha(p)) {
                p->vpx_alpha_open = vpx_codec_dec_init(&p->vpx_alpha, iface, &config, 0) == VPX_CODEC_OK;
            }
            return p->vpx_open;
        }
        case kVideoCodecAv1: {
            Dav1dSettings settings;
            dav1d_default_settings(&settings);
            const int threads  = hardware_threads();
            // More than 1280 x 720 pixels gets all hardware threads up to 16. Smaller videos get
            // half, between 1 and 4: with 8 hardware threads, 1920 x 1080 uses 8 and 1280 x 720
            // itself uses 4.
            settings.n_threads = static_cast<int64_t>(p->track.width) * p->track.height > 1280 * 720
                                     ? std::min(threads, 16)
                                     : std::clamp(threads / 2, 1, 4);
            if (under_thread_sanitizer()) {
                settings.n_threads = 1;
            }
            // Gives out one spatial layer of a scalable stream instead of each of them. Several
            // pictures for one packet would break the match between pictures_received and the
            // frame index.
            settings.all_layers       = 0;
            settings.frame_size_limit = static_cast<unsigned>(kVideoMaxSide) * kVideoMaxSide;
            if (dav1d_open(&p->dav1d, &settings) < 0) {
                p->dav1d = nullptr;
                return false;
            }
            const std::vector<uint8_t>& config = p->track.video_codec_private;
            if (config.size() > 4) {
                // The configuration OBUs of the av1C record (after its 4 bytes of fields), sent once.
                Dav1dData data{};
                if (dav1d_data_wrap(&data, config.data() + 4, config.size() - 4, no_free, nullptr) == 0) {
                    dav1d_send_data(p->dav1d, &data);
                    // dav1d takes ownership of what it consumes. Bytes still counted here were not
                    // taken, so the wrapper is released on this side.
                    if (data.sz > 0) {
                        dav1d_data_unref(&data);
                    }
                }
            }
            return true;
        }
        case kVideoCodecH264:
        case kVideoCodecH265:
            // On a restart the existing decoder is flushed, so the parameter sets in nal are
            // passed just at the first opening.
            if (p->mf != nullptr) {
                mf_flush_video(p->mf);
                return true;
            }
            p->mf = mf_open_video_decoder(p->nal, p->track.width, p->track.height);
            return p->mf != nullptr;
        default:
            return false;
    }
}

// Reads the size from the packet's header without decoding it. A header that cannot be read counts
// as not oversized, which leaves the packet for the decoder to reject. A side of exactly
// kVideoMaxSide passes.
bool frame_has_oversized_picture(const WebmPlayer* p, vpx_codec_iface_t* iface, uint64_t offset,
                                 uint32_t size) {
    vpx_codec_stream_info_t info{};
    info.sz = sizeof info;
    if (vpx_codec_peek_stream_info(iface, p->file.data() + offset, size, &info) != VPX_CODEC_OK) {
        return false;
    }
    return info.w > static_cast<unsigned>(kVideoMaxSide) || info.h > static_cast<unsigned>(kVideoMaxSide);
}

// Moves on by one frame. The position advances before anything can fail, which guarantees that the
// loop in decode_picture ends even on broken packets; frames_decoded therefore counts attempts,
// not successes. VP8 and VP9 consume the packet at this index, while AV1 sends as many packets as
// it takes to get one more picture.
void decode_next(WebmPlayer* p) {
    const uint32_t index = p->decode_position++;
    ++p->frames_decoded;
    if (p->track.video_codec == kVideoCodecVp8 || p->track.video_codec == kVideoCodecVp9) {
        if (index >= p->track.frames.size()) {
            return;
        }
        const VideoFrameEntry& f = p->track.frames[index];
        vpx_codec_iface_t*     iface =
            p->track.video_codec == kVideoCodecVp8 ? vpx_codec_vp8_dx() : vpx_codec_vp9_dx();
        if (p->vpx_alpha_open) {
            // Cleared first, so that a frame without alpha, or one whose alpha fails to decode, is
            // not shown with the alpha of an earlier frame.
            p->alpha_image = nullptr;
            if (f.alpha_size > 0 && !frame_has_oversized_picture(p, iface, f.alpha_offset, f.alpha_size) &&
                vpx_codec_decode(&p->vpx_alpha, p->file.data() + f.alpha_offset, f.alpha_size, nullptr, 0) ==
                    VPX_CODEC_OK) {
                vpx_codec_iter_t iter = nullptr;
                while (vpx_image_t* img = vpx_codec_get_frame(&p->vpx_alpha, &iter)) {
                    p->alpha_image = img;
                }
            }
        }
        // A key frame announcing a picture past 8192 is refused before libvpx allocates it.
        if (frame_has_oversized_picture(p, iface, f.offset, f.size) ||
            vpx_codec_decode(&p->vpx, p->file.data() + f.offset, f.size, nullptr, 0) != VPX_CODEC_OK) {
            return;
        }
        vpx_codec_iter_t iter = nullptr;
        // The iterator runs until it is empty, and the last image of the packet is the one kept.
        while (vpx_image_t* img = vpx_codec_get_frame(&p->vpx, &iter)) {
            p->image       = img;
            p->has_picture = true;
        }
        return;
    }
    if (p->track.video_codec != kVideoCodecAv1 || p->dav1d == nullptr) {
        return;
    }
    if (p->pictures_received == p->decode_position) {
        return;
    }
    // dav1d holds pictures back when it decodes several frames in parallel. Once no packet is
    // left, it is asked a second time before the search stops, since a repeated request without
    // new data is what drains those pictures. Each picture received resets the count.
    int empty_tries = 0;
    while (p->pictures_received < p->decode_position && empty_tries < 2) {
        Dav1dPicture picture{};
        const int    got = dav1d_get_picture(p->dav1d, &picture);
        if (got == 0) {
            if (p->av1_held) {
                dav1d_picture_unref(&p->av1_picture);
            }
            // The struct copy takes over the reference that dav1d_get_picture handed out, so no
            // extra reference is made. The previous picture had to be released first or its
            // reference would be lost.
            p->av1_picture = picture;
            p->av1_held    = true;
            ++p->pictures_received;
            p->has_picture = true;
            empty_tries    = 0;
        } else if (got == DAV1D_ERR(EAGAIN)) {
            if (!p->av1_pending_held && p->next_to_send < p->track.frames.size()) {
                const VideoFrameEntry& f = p->track.frames[p->next_to_send++];
                // The packet wraps the player's own bytes: nothing is copied, nothing is freed.
                p->av1_pending_held = dav1d_data_wrap(&p->av1_pending, p->file.data() + f.offset, f.size,
                                                      no_free, nullptr) == 0;
            }
            // Either the frames have run out or this one could not be wrapped. Both count as a try
            // without progress, which bounds the loop.
            if (!p->av1_pending_held) {
                ++empty_tries;
            } else {
                const int sent = dav1d_send_data(p->dav1d, &p->av1_pending);
                // A packet is dropped when it is used up or when dav1d refuses it with a real
                // error. EAGAIN means that a picture must be collected first, so the packet stays
                // pending for the next round.
                if (p->av1_pending.sz == 0 || (sent < 0 && sent != DAV1D_ERR(EAGAIN))) {
                    dav1d_data_unref(&p->av1_pending);
                    p->av1_pending_held = false;
                }
            }
        } else {
            break;
        }
    }
}

// Fills out with pointers into the vpx image, copying no samples. It fails when no picture has
// been decoded yet or when a side exceeds the limit: a stream can carry pictures of another size
// than the container declares.
bool picture_from_vpx(const WebmPlayer* p, YuvPicture& out) {
    const vpx_image_t* img = p->image;
    if (img == nullptr || img->d_w > static_cast<unsigned>(kVideoMaxSide) ||
        img->d_h > static_cast<unsigned>(kVideoMaxSide)) {
        return false;
    }
    const bool high = (img->fmt & VPX_IMG_FMT_HIGHBITDEPTH) != 0;
    if (!high && img->bit_depth != 8) {
        return false;
    }
    out                  = YuvPicture{};
    out.y_plane          = img->planes[0];
    out.u_plane          = img->planes[1];
    out.v_plane          = img->planes[2];
    out.y_stride         = img->stride[0];
    out.u_stride         = img->stride[1];
    out.v_stride         = img->stride[2];
    out.width            = static_cast<int32_t>(img->d_w);
    out.height           = static_cast<int32_t>(img->d_h);
    out.chroma_x_shift   = static_cast<int32_t>(img->x_chroma_shift);
    out.chroma_y_shift   = static_cast<int32_t>(img->y_chroma_shift);
    out.bit_depth        = high ? static_cast<int32_t>(img->bit_depth) : 8;
    // Colour spaces without a case of their own, including an unknown one, are treated as BT.601.
    out.matrix           = img->cs == VPX_CS_SRGB      ? kYuvMatrixIdentity
                           : img->cs == VPX_CS_BT_709  ? kYuvMatrixBt709
                           : img->cs == VPX_CS_BT_2020 ? kYuvMatrixBt2020
                                                       : kYuvMatrixBt601;
    out.full_range       = img->range == VPX_CR_FULL_RANGE;
    const vpx_image_t* a = p->alpha_image;
    // Alpha samples are single bytes; a high-bit-depth alpha image would be read wrongly, so it is left out.
    if (a != nullptr && !(a->fmt & VPX_IMG_FMT_HIGHBITDEPTH)) {
        // The alpha picture keeps its own width and height, as it need not match the colour
        // picture.
        out.alpha_plane  = a->planes[0];
        out.alpha_stride = a->stride[0];
        out.alpha_width  = static_cast<int32_t>(std::min(a->d_w, static_cast<unsigned>(kVideoMaxSide)));
        out.alpha_height = static_cast<int32_t>(std::min(a->d_h, static_cast<unsigned>(kVideoMaxSide)));
    }
    return true;
}

// Fills out with pointers into the held AV1 picture, which stays referenced by the player until
// the next picture replaces it or the decoder closes.
bool picture_from_dav1d(const WebmPlayer* p, YuvPicture& out) {
    if (!p->av1_held) {
        return false;
    }
    const Dav1dPicture& pic = p->av1_picture;
    // dav1d's own limit counts pixels; a picture may still be too wide or too tall on one side.
    if (pic.p.w > kVideoMaxSide || pic.p.h > kVideoMaxSide) {
        return false;
    }
    out                = YuvPicture{};
    out.y_plane        = static_cast<const uint8_t*>(pic.data[0]);
    out.u_plane        = static_cast<const uint8_t*>(pic.data[1]);
    out.v_plane        = static_cast<const uint8_t*>(pic.data[2]);
    out.y_stride       = pic.stride[0];
    out.u_stride       = pic.stride[1];
    // dav1d has one stride for both chroma planes, so index 1 is right for the V plane too.
    out.v_stride       = pic.stride[1];
    out.width          = pic.p.w;
    out.height         = pic.p.h;
    out.monochrome     = pic.p.layout == DAV1D_PIXEL_LAYOUT_I400;
    // Shifts say how often chroma is halved: 4:2:0 gives 1 and 1, 4:2:2 gives 1 and 0, 4:4:4 gives
    // 0 and 0. Monochrome has no chroma planes, so its shifts do not matter.
    out.chroma_x_shift = pic.p.layout == DAV1D_PIXEL_LAYOUT_I444 ? 0 : 1;
    out.chroma_y_shift = pic.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    out.bit_depth      = pic.p.bpc;
    if (out.monochrome) {
        out.u_plane = nullptr;
        out.v_plane = nullptr;
    }
    const Dav1dSequenceHeader* seq = pic.seq_hdr;
    if (seq != nullptr) {
        switch (seq->mtrx) {
            case DAV1D_MC_IDENTITY:
                out.matrix = kYuvMatrixIdentity;
                break;
            case DAV1D_MC_BT709:
                out.matrix = kYuvMatrixBt709;
                break;
            case DAV1D_MC_BT2020_NCL:
            case DAV1D_MC_BT2020_CL:
                out.matrix = kYuvMatrixBt2020;
                break;
            // With no matrix stated, the height decides: 720 lines are read as BT.709, while 576
            // or 480 lines are read as BT.601.
            case DAV1D_MC_UNKNOWN:
                out.matrix = pic.p.h > 576 ? kYuvMatrixBt709 : kYuvMatrixBt601;
                break;
            default:
                out.matrix = kYuvMatrixBt601;
                break;
        }
        out.full_range = seq->color_range != 0;
    }
    return out.y_plane != nullptr;
}

bool picture_from_mf(const MfPicture& m, YuvPicture& out) {
    out                    = YuvPicture{};
    out.y_plane            = m.y;
    out.u_plane            = m.u;
    out.v_plane            = m.v;
    out.y_stride           = m.y_pitch;
    out.u_stride           = m.u_pitch;
    out.v_stride           = m.v_pitch;
    out.width              = m.width;
    out.height             = m.height;
    out.chroma_x_shift     = m.chroma_x_shift;
    out.chroma_y_shift     = m.chroma_y_shift;
    out.bit_depth          = m.bit_depth;
    out.monochrome         = m.monochrome;
    out.interleaved_chroma = m.interleaved_chroma;
    // These codes are not the matrix numbers written in H.264 and H.265 streams, where 1 stands
    // for BT.709: here 1 selects BT.601 and 2 selects BT.709. Any other code falls back to the
    // height, with the same 576-line border as AV1.
    out.matrix             = m.matrix_code == 4   ? kYuvMatrixIdentity
                             : m.matrix_code == 2 ? kYuvMatrixBt709
                             : m.matrix_code == 3 ? kYuvMatrixBt2020
                             : m.matrix_code == 1 ? kYuvMatrixBt601
                             : m.height > 576     ? kYuvMatrixBt709
                                                  : kYuvMatrixBt601;
    out.full_range         = m.range_code == 2;
    return true;
}

// Takes and returns container indices, and index must be below the frame count. With key frames at
// 0 and 30, index 44 gives 30 and index 29 gives 0. If no key frame is found, the result is 0.
uint32_t key_frame_at_or_before(const WebmPlayer* p, uint32_t index) {
    while (index > 0 && !p->track.frames[index].key) {
        --index;
    }
    return index;
}

// Finds picture n of the presentation order. Packets go in by container order and pictures come
// out tagged with their presentation index, so the loop feeds packets until the tag reaches n. The
// picture found stays held, which makes a repeated request for it free.
bool mf_picture(WebmPlayer* p, uint32_t n, YuvPicture& out) {
    if (p->mf_held && p->mf_picture.presentation_index == static_cast<int32_t>(n)) {
        return picture_from_mf(p->mf_picture, out);
    }
    const uint32_t c = p->presentation_to_container[n];
    // Going on forward is impossible in four cases: there is no decoder, the packet lies before
    // the key frame where decoding began, the held picture is already later than n, or an earlier
    // search ran dry and left nothing held. Each leads to a restart at the key frame for packet c.
    if (p->mf == nullptr || c < p->restart_base ||
        (p->mf_held && p->mf_picture.presentation_index > static_cast<int32_t>(n)) ||
        (!p->mf_held && p->decode_position > p->restart_base)) {
        const uint32_t k = key_frame_at_or_before(p, c);
        if (!open_decoder(p)) {
            return false;
        }
        ++p->restarts;
        p->restart_base    = k;
        // Has to follow open_decoder, which has just set the position to 0.
        p->decode_position = k;
        p->mf_held         = false;
        p->drain_sent      = false;
    }
    const uint32_t count = static_cast<uint32_t>(p->track.frames.size());
    for (;;) {
        MfPicture picture;
        // Waiting pictures are collected before another packet is sent, so that no more is decoded
        // than the request needs.
        if (mf_receive_picture(p->mf, picture)) {
            p->mf_picture = picture;
            p->mf_held    = true;
            // A picture that never comes out must not stall the search, so the first one at or
            // after n is accepted: if 7 is missing, a request for 7 gets 8.
            if (picture.presentation_index >= static_cast<int32_t>(n)) {
                return picture_from_mf(p->mf_picture, out);
            }
            continue;
        }
        // Nothing is held from here on, so the next request cannot match a picture from an earlier
        // round by its index.
        p->mf_held = false;
        if (p->decode_position < count) {
            const VideoFrameEntry& f = p->track.frames[p->decode_position];
            mf_send_frame(p->mf, p->file.data() + f.offset, f.size, f.key,
                          p->container_to_presentation[p->decode_position]);
            ++p->decode_position;
            ++p->frames_decoded;
        } else if (!p->drain_sent) {
            // After the last packet, a drain makes the decoder give up the pictures it kept for
            // reordering. The loop then goes on receiving, and fails once they have run out
            // without reaching n.
            mf_drain_video(p->mf);
            p->drain_sent = true;
        } else {
            return false;
        }
    }
}

// Common entry for all codecs, with n in presentation order. It refuses a null player and numbers
// out of range, so the functions below it may index frames freely. A forward jump decodes each
// frame in between, because later frames refer to earlier ones.
bool decode_picture(WebmPlayer* p, int32_t n, YuvPicture& out) {
    if (p == nullptr || n < 0 || static_cast<size_t>(n) >= p->track.frames.size()) {
        return false;
    }
    bool good = false;
    if (p->track.video_codec == kVideoCodecH264 || p->track.video_codec == kVideoCodecH265) {
        good = mf_picture(p, static_cast<uint32_t>(n), out);
    } else {
        const bool     open      = p->vpx_open || p->dav1d != nullptr;
        // The last decoded picture can be given out again without decoding. With decode_position
        // 10 and a picture present, 9 is returned at once, 10 decodes one frame and 8 restarts.
        // Without a picture, 9 restarts as well.
        const uint32_t threshold = p->has_picture ? p->decode_position - 1 : p->decode_position;
        if (!open || static_cast<uint32_t>(n) < threshold) {
            const uint32_t k = key_frame_at_or_before(p, static_cast<uint32_t>(n));
            if (!open_decoder(p)) {
                return false;
            }
            ++p->restarts;
            // All three counters must start at the same key frame, and after open_decoder. For n =
            // 44 and a key frame at 30, the loop below then runs 15 times, for frames 30 to 44.
            p->decode_position   = k;
            p->pictures_received = k;
            p->next_to_send      = k;
        }
        while (p->decode_position <= static_cast<uint32_t>(n)) {
            decode_next(p);
        }
        if (p->track.video_codec == kVideoCodecAv1) {
            good = picture_from_dav1d(p, out);
        } else {
            good = picture_from_vpx(p, out);
        }
    }
    // The last gate before conversion: depths outside 8 to 16 bits and empty pictures are refused
    // whichever decoder they came from. On failure out may already be partly filled.
    return good && out.bit_depth >= 8 && out.bit_depth <= 16 && out.width > 0 && out.height > 0;
}

// The frame order of H.264 and H.265: container indices sorted by time, equal times by index.
void order_frames(WebmPlayer* p) {
    const size_t n = p->track.frames.size();
    p->presentation_to_container.resize(n);
    std::iota(p->presentation_to_container.begin(), p->presentation_to_container.end(), 0u);
    std::stable_sort(
        p->presentation_to_container.begin(), p->presentation_to_container.end(),
        [&](uint32_t a, uint32_t b) { return p->track.frames[a].time < p->track.frames[b].time; });
    // The inverse table. Frames stored with times 0, 120, 40, 80 are shown in container order 0,
    // 2, 3, 1, and the inverse is 0, 3, 1, 2: the packet at index 1 is shown last, as number 3.
    p->container_to_presentation.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        p->container_to_presentation[p->presentation_to_container[i]] = static_cast<int32_t>(i);
    }
}

// Sample frames to keep at a rate: the video's length plus a few seconds, so that a track of tiny packets
// that decode to long sounds cannot fill memory.
uint64_t sound_cap_frames(const WebmPlayer* p, int32_t rate) {
    // frame_time counts 10000 ns units, hence the factor. 300 frames of 4000 units make 12 s, or
    // 576000 sample frames at 48000 Hz, before the slack is added. The arithmetic uses 128 bits
    // because a huge frame count times the longest frame time would not fit in 64.
    const unsigned __int128 ns =
        static_cast<unsigned __int128>(p->track.frames.size()) * p->frame_time * 10000 +
        static_cast<unsigned __int128>(kVideoSoundSlackSeconds) * 1000000000;
    const unsigned __int128 frames = ns * static_cast<uint64_t>(std::max(rate, 1)) / 1000000000;
    return frames > kVideoMaxSoundSamples ? kVideoMaxSoundSamples : static_cast<uint64_t>(frames);
}

// The samples that many frames of `channels` channels hold, within the absolute limit.
uint64_t samples_of_frames(uint64_t frames, int32_t channels) {
    const unsigned __int128 samples =
        static_cast<unsigned __int128>(frames) * static_cast<uint64_t>(std::max(channels, 1));
    return samples > kVideoMaxSoundSamples ? kVideoMaxSoundSamples : static_cast<uint64_t>(samples);
}

// Reads the Vorbis Xiph-laced headers of a codec private: three packets.
bool split_vorbis_headers(const std::vector<uint8_t>& priv, size_t offsets[3], size_t sizes[3]) {
    // The first byte is the packet count less one, so three packets give 2. Two sizes follow, each
    // a sum of bytes up to and including the first that is not 255; the third packet takes the
    // rest. Bytes 2, 30, 255, 45 mean sizes 30 and 300, with the packets at offsets 4, 34 and 334.
    if (priv.size() <= 2 || priv[0] != 2) {
        return false;
    }
    size_t at = 1;
    for (int h = 0; h < 2; ++h) {
        size_t size = 0;
        for (;;) {
            if (at >= priv.size()) {
                return false;
            }
            const uint8_t b = priv[at++];
            size += b;
            if (b != 255) {
                break;
            }
        }
        sizes[h] = size;
    }
    offsets[0] = at;
    // Written as subtractions from what remains, and in this order: the second one cannot drop
    // below zero once the first test has passed.
    if (sizes[0] > priv.size() - at || sizes[1] > priv.size() - at - sizes[0]) {
        return false;
    }
    offsets[1] = at + sizes[0];
    offsets[2] = offsets[1] + sizes[1];
    sizes[2]   = priv.size() - offsets[2];
    return true;
}

// The read position that vorbisfile's callback works on. The vector is borrowed and must not
// change during reading, and at stays at or below its size.
struct MemoryStream {
    const std::vector<uint8_t>* bytes;
    size_t                      at = 0;
};

// Follows fread: it returns the number of whole items, and 0 at the end, which vorbisfile takes as
// the end of the file.
size_t memory_read(void* out, size_t size, size_t count, void* source) {
    auto*        s    = static_cast<MemoryStream*>(source);
    const size_t want = size * count;
    const size_t n    = std::min(want, s->bytes->size() - s->at);
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
    return size == 0 ? 0 : n / size;
}

// The Ogg checksum: most significant bit first, starting from 0 and without a final inversion. The
// common zlib crc32 gives other values and cannot replace it.
uint32_t ogg_crc(const uint8_t* data, size_t length) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) {
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            }
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    }
    return crc;
}

}  // namespace

// The channel map of a codec's order for 3 to 8 channels: 0 left, 1 right, 2 both at -3 dB, 3 dropped.
const char* fold_map(SoundCodec codec, int32_t channels) {
    // AAC orders its channels differently from Vorbis and Opus, which share one order, so the
    // codec comes down to a single flag.
    return channel_fold_map(codec == kSoundCodecAac, channels);
}

bool ogg_write_page(std::vector<uint8_t>& out, const uint8_t* packet, uint64_t length, bool first, bool last,
                    uint32_t sequence) {
    // A page has at most 255 size bytes. A packet needs length / 255 + 1 of them, so 65024 bytes
    // is the longest that fits. Nothing has been written when this refuses.
    if (length >= 255 * 255) {
        return false;
    }
    const size_t start      = out.size();
    const char   capture[4] = {'O', 'g', 'g', 'S'};
    out.insert(out.end(), capture, capture + 4);
    out.push_back(0);
    // Bit 2 marks the first page of the stream and bit 4 the last.
    out.push_back(static_cast<uint8_t>((first ? 2 : 0) | (last ? 4 : 0)));
    out.insert(out.end(), 8, 0xFF);  // granule position -1: the decoder counts samples itself
    // The value itself carries no meaning for decoding, but all pages must share it to be read as
    // one stream.
    const uint32_t serial = 0x564E5452;
    for (uint32_t v : {serial, sequence, 0u}) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    // A size byte below 255 ends the packet. 600 bytes are written as 255, 255, 90, and 510 bytes
    // as 255, 255, 0: the closing zero is needed, or the packet would seem to continue on the next
    // page.
    out.push_back(static_cast<uint8_t>(length / 255 + 1));
    out.insert(out.end(), length / 255, 255);
    out.push_back(static_cast<uint8_t>(length % 255));
    out.insert(out.end(), packet, packet + length);
    // The checksum covers the whole page with its own field still zero, so it is computed last and
    // then written over the four zeros at offset 22, which follow 4 + 1 + 1 + 8 + 4 + 4 bytes of
    // header.
    const uint32_t crc = ogg_crc(out.data() + start, out.size() - start);
    for (int i = 0; i < 4; ++i) {
        out[start + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    return true;
}

// vorbisfile reads Ogg, so the three headers and the packets are first wrapped into an Ogg stream
// in memory, one packet per page, and then decoded from there. rate and channels are set from the
// stream itself, not from the container.
bool decode_vorbis_sound(const VideoTrackInfo& track, const uint8_t* file, uint64_t length,
                         std::vector<int16_t>& samples, int32_t& rate, int32_t& channels,
                         uint64_t max_frames) {
    size_t offsets[3], sizes[3];
    if (!split_vorbis_headers(track.sound_codec_private, offsets, sizes)) {
        return false;
    }
    std::vector<uint8_t> ogg;
    const uint8_t*       priv = track.sound_codec_private.data();
    for (int h = 0; h < 3; ++h) {
        ogg_write_page(ogg, priv + offsets[h], sizes[h], h == 0, false, static_cast<uint32_t>(h));
    }
    // Pages 0 to 2 are the headers, so packet j becomes page j + 3. A packet that lies outside the
    // file or is too long for a page is left out but keeps its number; the gap shows up as OV_HOLE
    // below and is skipped.
    for (size_t j = 0; j < track.sound_packets.size(); ++j) {
        const SoundPacketEntry& p = track.sound_packets[j];
        if (p.offset <= length && p.size <= length - p.offset) {
            ogg_write_page(ogg, file + p.offset, p.size, false, j + 1 == track.sound_packets.size(),
                           static_cast<uint32_t>(j + 3));
        }
    }
    MemoryStream   stream{&ogg};
    OggVorbis_File vf;
    ov_callbacks   callbacks{memory_read, nullptr, nullptr, nullptr};
    // Without a seek callback the stream is read straight through, and without a close callback
    // the vector stays under this function's control.
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0) {
        return false;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    if (info == nullptr || info->channels <= 0 || info->rate <= 0 || info->rate > INT32_MAX) {
        ov_clear(&vf);
        return false;
    }
    rate                             = static_cast<int32_t>(info->rate);
    channels                         = info->channels;
    const uint64_t       max_samples = samples_of_frames(max_frames, channels);
    std::vector<int16_t> buffer(4096);
    int                  section = 0;
    while (samples.size() < max_samples) {
        const long got = ov_read(&vf, reinterpret_cast<char*>(buffer.data()),
                                 static_cast<int>(buffer.size() * 2), 0, 2, 1, &section);
        if (got == OV_HOLE) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // ov_read returns bytes, and each sample takes two.
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + got / 2);
    }
    ov_clear(&vf);
    if (samples.size() > max_samples) {
        // The last read may overshoot the limit. The cut keeps whole frames: a limit of 1001
        // samples in stereo leaves 1000.
        samples.resize(max_samples - max_samples % channels);
    }
    return !samples.empty();
}

// The codec private is an OpusHead record: byte 9 holds the channel count, 10 and 11 the pre-skip,
// 16 and 17 the gain, 18 the mapping family, and from 19 on the stream layout if the family is not
// 0. Multi-byte fields are little-endian. At least 19 bytes are needed to read the family.
bool decode_opus_sound(const VideoTrackInfo& track, const uint8_t* file, uint64_t length,
                       std::vector<int16_t>& samples, int32_t& rate, int32_t& channels, uint64_t max_frames) {
    const std::vector<uint8_t>& h = track.sound_codec_private;
    if (h.size() <= 18 || std::memcmp(h.data(), "OpusHead", 8) != 0) {
        return false;
    }
    const int      count    = h[9];
    const uint32_t pre_skip = h[10] | (h[11] << 8);
    // The output gain (Q7.8 dB) is applied as an Ogg Opus file's is, so both play at the same level.
    const int16_t gain    = static_cast<int16_t>(h[16] | (h[17] << 8));
    // Family 0 stores no layout: it is one stream, coupled for stereo, with the channels in plain
    // order.
    int           streams = 1, coupled = count == 2 ? 1 : 0;
    uint8_t       mapping[255] = {0, 1};
    if (h[18] != 0) {
        if (h.size() < static_cast<size_t>(21 + count)) {
            return false;
        }
        streams = h[19];
        coupled = h[20];
        // The count comes from one byte, so it is at most 255 and fits the table.
        std::memcpy(mapping, h.data() + 21, count);
    } else if (count != 1 && count != 2) {
        return false;
    }
    int            error = 0;
    OpusMSDecoder* decoder =
        count > 0 ? opus_multistream_decoder_create(48000, count, streams, coupled, mapping, &error)
                  : nullptr;
    if (decoder == nullptr || error != OPUS_OK) {
        if (decoder != nullptr) {
            opus_multistream_decoder_destroy(decoder);
        }
        return false;
    }
    opus_multistream_decoder_ctl(decoder, OPUS_SET_GAIN(gain));
    const uint64_t       max_samples = samples_of_frames(max_frames, count);
    const size_t         start       = samples.size();
    // 5760 samples per channel are 120 ms at 48000 Hz, the longest an Opus packet can last.
    std::vector<int16_t> buffer(static_cast<size_t>(5760) * count);
    for (const SoundPacketEntry& p : track.sound_packets) {
        // The pre-skip samples are removed after the loop, so they are allowed on top of the
        // limit; otherwise the sound would end up short by that much.
        if (samples.size() - start >= max_samples + static_cast<uint64_t>(pre_skip) * count) {
            break;
        }
        if (p.offset > length || p.size > length - p.offset || p.size > INT32_MAX) {
            continue;
        }
        const int got = opus_multistream_decode(decoder, file + p.offset, static_cast<opus_int32>(p.size),
                                                buffer.data(), 5760, 0);
        if (got > 0) {
            samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<size_t>(got) * count);
        }
    }
    opus_multistream_decoder_destroy(decoder);
    // The first pre-skip samples of each channel are the encoder's lead-in and not part of the
    // sound. With 312 in stereo, 624 values are removed, or fewer if less was decoded.
    const size_t skip = std::min<size_t>(static_cast<size_t>(pre_skip) * count, samples.size() - start);
    samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(start),
                  samples.begin() + static_cast<std::ptrdiff_t>(start + skip));
    if (samples.size() - start > max_samples) {
        samples.resize(start + max_samples - max_samples % count);
    }
    rate     = 48000;
    channels = count;
    return samples.size() > start;
}

// Works in place: each frame is summed up fully before its two results are written, and these land
// at or before the frame's own position, so no unread sample is overwritten. Mono and stereo are
// left as they are.
void fold_to_stereo(std::vector<int16_t>& samples, int32_t& channels, SoundCodec codec) {
    if (channels <= 2) {
        return;
    }
    const char*  map    = fold_map(codec, channels);
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    for (size_t f = 0; f < frames; ++f) {
        const int16_t* in    = samples.data() + f * channels;
        int32_t        left  = 0;
        int32_t        right = 0;
        for (int32_t c = 0; c < channels; ++c) {
            // Without a map for this channel count, even channels go left and odd ones right.
            const char place = map != nullptr ? map[c] : (c % 2 == 0 ? '0' : '1');
            if (place == '0') {
                left += in[c];
            } else if (place == '1') {
                right += in[c];
            } else if (place == '2') {
                // 181 / 256 is about 0.707, or -3 dB. A centre sample of 10000 adds 7070 to both
                // sides.
                left += in[c] * 181 / 256;
                right += in[c] * 181 / 256;
            }
        }
        // Halving makes room for the added channels, and the clamp catches sums that are still too
        // large. Left 20000 with centre 10000 gives 27070, stored as 13535.
        samples[2 * f]     = static_cast<int16_t>(std::clamp(left / 2, -32768, 32767));
        samples[2 * f + 1] = static_cast<int16_t>(std::clamp(right / 2, -32768, 32767));
    }
    samples.resize(frames * 2);
    channels = 2;
}

// The average step between the earliest and the latest time, so the order of the frames does not
// matter. Times 0, 40000000 and 80000000 ns give 40000000 ns, returned as 4000. With one frame, or
// when all times are equal, the container's default duration is used, and after that a fixed one.
uint32_t webm_player_frame_time_of(const std::vector<VideoFrameEntry>& frames, int64_t default_duration) {
    int64_t duration = 0;
    if (frames.size() >= 2) {
        int64_t smallest = INT64_MAX, largest = INT64_MIN;
        for (const VideoFrameEntry& f : frames) {
            smallest = std::min(smallest, f.time);
            largest  = std::max(largest, f.time);
        }
        // The difference of two 64-bit times may not fit in 64 bits, hence the wider type.
        const __int128 step =
            (static_cast<__int128>(largest) - smallest) / static_cast<__int128>(frames.size() - 1);
        if (step >= 1) {
            duration = step > INT64_MAX ? INT64_MAX : static_cast<int64_t>(step);
        }
    }
    if (duration < 1) {
        duration = default_duration >= 1 ? default_duration : kVideoDefaultFrameNs;
    }
    // Callers divide by the frame time: it is never 0, and it fits its 32 bits.
    const int64_t units = duration / 10000;
    return static_cast<uint32_t>(std::clamp<int64_t>(units, 1, UINT32_MAX));
}

const char* video_codec_name(VideoCodec codec) {
    switch (codec) {
        case kVideoCodecVp8:
            return "VP8";
        case kVideoCodecVp9:
            return "VP9";
        case kVideoCodecAv1:
            return "AV1";
        case kVideoCodecH264:
            return "H.264";
        case kVideoCodecH265:
            return "H.265";
        default:
            return "none";
    }
}

// Without a known sound codec the name is an empty string, not "none" as for video. Neither
// function returns null.
const char* sound_codec_name(SoundCodec codec) {
    switch (codec) {
        case kSoundCodecVorbis:
            return "Vorbis";
        case kSoundCodecOpus:
            return "Opus";
        case kSoundCodecAac:
            return "AAC";
        default:
            return "";
    }
}

namespace {

bool read_container(const uint8_t* data, uint64_t length, VideoTrackInfo& info) {
    if (data == nullptr || length < 16) {
        return false;
    }
    if (webm_reader_open(data, length, info)) {
        return true;
    }
    // A reader that fails may have filled in part of the result, so it is reset before the next
    // reader starts and again before giving up.
    info = VideoTrackInfo{};
    if (mp4_reader_open(data, length, info)) {
        return true;
    }
    info = VideoTrackInfo{};
    return false;
}

}  // namespace

// Returns a player that the caller must close, or null. The bytes are copied, so the caller may
// release its own afterwards. A sound track that cannot be decoded does not fail the opening: the
// video then plays silently.
WebmPlayer* webm_player_open(const uint8_t* data, uint64_t length) {
    VideoTrackInfo info;
    if (!read_container(data, length, info)) {
        return nullptr;
    }
    const char* name = video_codec_name(info.video_codec);
    if (info.width < 1 || info.width > kVideoMaxSide || info.height < 1 || info.height > kVideoMaxSide) {
        video_log("video: a %s video of %d x %d is not played", name, info.width, info.height);
        return nullptr;
    }
    auto* p  = new WebmPlayer;
    p->track = std::move(info);
    p->file.assign(data, data + length);
    if (p->track.video_codec == kVideoCodecH264 || p->track.video_codec == kVideoCodecH265) {
        if (!read_nal_config(p->track.video_codec, p->track.video_codec_private, p->nal)) {
            video_log("video: a %s video is not played: its parameter sets are not readable", name);
            // A plain delete is enough here, as no decoder has been opened yet.
            delete p;
            return nullptr;
        }
        // The parameter sets may stand in the stream instead of the container's configuration.
        // They are looked for in the first key frame, and before open_decoder, which needs them.
        if (p->nal.parameter_sets.empty()) {
            for (const VideoFrameEntry& f : p->track.frames) {
                if (f.key) {
                    scan_parameter_sets(p->nal, p->file.data() + f.offset, f.size);
                    break;
                }
            }
        }
        order_frames(p);
    }
    if (!open_decoder(p)) {
        const bool system =
            p->track.video_codec == kVideoCodecH264 || p->track.video_codec == kVideoCodecH265;
        const std::string hint = system ? mf_video_package_hint(p->track.video_codec) : std::string();
        video_log("video: a %s video is not played: no decoder for it here%s%s", name,
                  system ? "; it needs " : "", hint.c_str());
        webm_player_close(p);
        return nullptr;
    }
    p->frame_time = webm_player_frame_time_of(p->track.frames, p->track.default_frame_duration);

    const VideoTrackInfo& t       = p->track;
    bool                  decoded = false;
    switch (t.sound_codec) {
        case kSoundCodecVorbis:
            decoded = decode_vorbis_sound(t, p->file.data(), p->file.size(), p->samples, p->rate, p->channels,
                                          sound_cap_frames(p, std::clamp(t.sample_rate, 48000, 192000)));
            break;
        case kSoundCodecOpus:
            decoded = decode_opus_sound(t, p->file.data(), p->file.size(), p->samples, p->rate, p->channels,
                                        sound_cap_frames(p, 48000));
            break;
        case kSoundCodecAac:
            decoded = mf_decode_aac(t.sound_codec_private, p->file.data(), p->file.size(), t.sound_packets,
                                    p->samples, p->rate, p->channels,
                                    samples_of_frames(sound_cap_frames(p, 96000), 8));
            if (decoded) {
                const __int128 skip_frames =
                    (static_cast<__int128>(p->rate) * t.sound_start_skip + 500000000) / 1000000000;
                const __int128 skip = std::max<__int128>(skip_frames, 0) * p->channels;
                p->samples.erase(p->samples.begin(),
                                 p->samples.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min<__int128>(skip, p->samples.size())));
            } else {
                video_log("video: its AAC sound is not played: no decoder for it here%s%s", "; it needs ",
                          mf_sound_package_hint().c_str());
            }
            break;
        default:
            break;
    }
    if (decoded) {
        // The caps above allow for the highest rate a codec has; the real length is the video's.
        const uint64_t cap = samples_of_frames(sound_cap_frames(p, p->rate), p->channels);
        if (p->samples.size() > cap) {
            p->samples.resize(cap - cap % p->channels);
        }
        // Comes after the cut, whose limit is counted with the decoder's own number of channels.
        fold_to_stereo(p->samples, p->channels, t.sound_codec);
    } else {
        // A failed decoder may have left some samples behind. Clearing them makes
        // webm_player_sound report no sound.
        p->samples.clear();
        p->rate     = 0;
        p->channels = 0;
    }
    return p;
}

// The system decoder needs its own call because close_decoder leaves it open. The file bytes go
// last, with the player, since dav1d may refer to them until it is closed.
void webm_player_close(WebmPlayer* player) {
    if (player == nullptr) {
        return;
    }
    close_decoder(player);
    mf_close_video_decoder(player->mf);
    delete player;
}

// The container's size, which a decoded picture need not match.
int32_t webm_player_width(const WebmPlayer* player) {
    return player != nullptr ? player->track.width : 0;
}

int32_t webm_player_height(const WebmPlayer* player) {
    return player != nullptr ? player->track.height : 0;
}

int32_t webm_player_frame_count(const WebmPlayer* player) {
    return player != nullptr ? static_cast<int32_t>(std::min<size_t>(player->track.frames.size(), INT32_MAX))
                             : 0;
}

// A null player gives 1 and not 0, so callers may divide by the result.
uint32_t webm_player_frame_time(const WebmPlayer* player) {
    return player != nullptr ? player->frame_time : 1;
}

bool webm_player_decode_rgba(WebmPlayer* player, int32_t n, uint8_t* destination, int64_t stride) {
    YuvPicture picture;
    if (destination == nullptr || !decode_picture(player, n, picture)) {
        return false;
    }
    // The conversion gets the container's size as its target, so destination is sized by
    // webm_player_width and webm_player_height, not by the decoded picture.
    picture_to_rgba(picture, destination, stride, player->track.width, player->track.height);
    return true;
}

// Gives out planes that still belong to the decoder, so they must be used before the next decode
// or the close. On failure out is left untouched.
bool webm_player_decode_yuv(WebmPlayer* player, int32_t n, YuvPicture& out) {
    YuvPicture picture;
    if (!decode_picture(player, n, picture)) {
        return false;
    }
    out              = picture;
    // Cuts at the right and the bottom by lowering the size, while planes and strides stay the
    // same: a 1920 x 1088 picture in a 1920 x 1080 track is reported as 1080 lines. A smaller
    // picture keeps its own size.
    out.width        = std::min(picture.width, player->track.width);
    out.height       = std::min(picture.height, player->track.height);
    out.alpha_plane  = nullptr;
    out.alpha_stride = 0;
    out.alpha_width  = 0;
    out.alpha_height = 0;
    return true;
}

bool webm_player_is_key_frame(const WebmPlayer* player, int32_t n) {
    if (player == nullptr || n < 0 || static_cast<size_t>(n) >= player->track.frames.size()) {
        return false;
    }
    // n is a presentation number, while key flags are stored by container index, so it is
    // translated when a table exists.
    const uint32_t c = player->presentation_to_container.empty() ? static_cast<uint32_t>(n)
                                                                 : player->presentation_to_container[n];
    return player->track.frames[c].key;
}

// The samples belong to the player and last until it is closed. frames counts samples per channel:
// 96000 stored values in stereo are 48000 frames. Without sound, all three results are 0.
const int16_t* webm_player_sound(const WebmPlayer* player, uint64_t& frames, int32_t& rate,
                                 int32_t& channels) {
    frames   = 0;
    rate     = 0;
    channels = 0;
    if (player == nullptr || player->samples.empty()) {
        return nullptr;
    }
    rate     = player->rate;
    channels = player->channels;
    frames   = channels > 0 ? player->samples.size() / static_cast<size_t>(channels) : 0;
    return player->samples.data();
}

// Reads just the container and opens no decoder, so success does not mean that the video can be
// played here. out is not touched on failure.
bool video_probe(const uint8_t* data, uint64_t length, VideoProbeInfo& out) {
    VideoTrackInfo info;
    if (!read_container(data, length, info)) {
        return false;
    }
    out.video_codec = video_codec_name(info.video_codec);
    out.sound_codec = sound_codec_name(info.sound_codec);
    out.width       = info.width;
    out.height      = info.height;
    out.frame_count = static_cast<int32_t>(std::min<size_t>(info.frames.size(), INT32_MAX));
    return true;
}

// The list ends with a null pointer, which is how a caller finds its end.
const char* const* video_alternative_extensions() {
    static const char* const kExtensions[] = {".webm", ".mkv", ".mp4", ".m4v", ".mov", nullptr};
    return kExtensions;
}

WebmPlayerStats webm_player_stats(const WebmPlayer* player) {
    if (player == nullptr) {
        return {};
    }
    // The values are matched to the fields by position. Restarts do not include the first decoder
    // opening.
    return {player->decode_position, player->frames_decoded, player->restarts};
}

// Affects the log lines of all players from now on. Null returns to the default log.
void webm_player_set_log_files(PortLogFiles* files) {
    log_files_override = files;
}
