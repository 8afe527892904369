/*
 * Makes H.264 encoders behind the Encoder interface and carries the software one itself.
 * stream_make_encoder tries NVENC first, where the size and the environment allow it, and
 * otherwise falls through to make_soft_encoder. That function hands out a SoftEncoder only after
 * its open succeeded, and encode relies on this because it uses the OpenH264 handle unchecked.
 * Each encode call then wraps the caller's I420 bytes without copying them and gathers the
 * resulting NAL units into the caller's buffer.
 */
#include "port/seat/port_stream_encoder.h"

#include <wels/codec_api.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "port/base/port_lan_logs.h"
#include "port/seat/port_stream_nvenc.h"

namespace {

// Owns one OpenH264 handle from open until destruction. A half-opened object may simply be
// dropped, since the destructor releases whatever open had created.
class SoftEncoder final : public Encoder {
public:
    ~SoftEncoder() override {
        if (encoder_ != nullptr) {
            encoder_->Uninitialize();
            WelsDestroySVCEncoder(encoder_);
        }
    }

    bool open(int width, int height, int kbps) {
        if (WelsCreateSVCEncoder(&encoder_) != 0 || encoder_ == nullptr) {
            encoder_ = nullptr;
            return false;
        }
        SEncParamExt p;
        std::memset(&p, 0, sizeof p);
        if (encoder_->GetDefaultParams(&p) != 0) {
            return false;
        }
        p.iUsageType                                   = SCREEN_CONTENT_REAL_TIME;
        p.iPicWidth                                    = width;
        p.iPicHeight                                   = height;
        // OpenH264 counts bits per second, so 4000 kbps gives a target of 4,000,000 and, at one
        // and a half times that, a ceiling of 6,000,000.
        p.iTargetBitrate                               = kbps * 1000;
        p.iRCMode                                      = RC_BITRATE_MODE;
        p.fMaxFrameRate                                = 30.0f;
        p.iTemporalLayerNum                            = 1;
        p.iSpatialLayerNum                             = 1;
        p.sSpatialLayers[0].iVideoWidth                = width;
        p.sSpatialLayers[0].iVideoHeight               = height;
        p.sSpatialLayers[0].fFrameRate                 = 30.0f;
        p.sSpatialLayers[0].iSpatialBitrate            = kbps * 1000;
        p.sSpatialLayers[0].iMaxSpatialBitrate         = kbps * 1500;
        p.sSpatialLayers[0].uiProfileIdc               = PRO_BASELINE;
        p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
        p.sSpatialLayers[0].sSliceArgument.uiSliceNum  = 4;
        // Zero turns periodic intra pictures off, so after the stream's first picture a new IDR
        // depends on encode's key_frame.
        p.uiIntraPeriod                                = 0;
        p.eSpsPpsIdStrategy                            = CONSTANT_ID;
        // Lets rate control drop a picture to hold the bitrate; encode reports that as true with
        // an empty buffer.
        p.bEnableFrameSkip                             = true;
        p.iMaxBitrate                                  = kbps * 1500;
        p.iMultipleThreadIdc                           = 4;
        if (encoder_->InitializeExt(&p) != 0) {
            // Uninitialising what never initialised is harmless, and the destructor does it either way.
            return false;
        }
        int format = videoFormatI420;
        return encoder_->SetOption(ENCODER_OPTION_DATAFORMAT, &format) == 0;
    }

    bool encode(const StreamPicture& picture, bool key_frame, std::vector<uint8_t>& out) override {
        if (key_frame) {
            encoder_->ForceIntraFrame(true);
        }
        const int      w    = picture.width;
        const int      h    = picture.height;
        uint8_t* const base = const_cast<uint8_t*>(picture.data.data());  // OpenH264 reads only
        SSourcePicture source;
        std::memset(&source, 0, sizeof source);
        source.iColorFormat = videoFormatI420;
        source.iStride[0]   = w;
        source.iStride[1]   = w / 2;
        source.iStride[2]   = w / 2;
        source.pData[0]     = base;
        // The planes lie back to back: at 1712 × 480, U starts at byte 821,760, V at 1,027,200,
        // and the data ends at 1,232,640.
        source.pData[1]     = base + static_cast<size_t>(w) * h;
        source.pData[2]     = source.pData[1] + static_cast<size_t>(w / 2) * (h / 2);
        source.iPicWidth    = w;
        source.iPicHeight   = h;
        // Seconds become the milliseconds OpenH264 expects: 1.5 turns into 1500.
        source.uiTimeStamp  = static_cast<long long>(picture.time * 1000.0);
        SFrameBSInfo info;
        std::memset(&info, 0, sizeof info);
        // The size test must stay first: it short-circuits, so OpenH264 never reads past a buffer
        // that is too short.
        if (picture.data.size() < static_cast<size_t>(w) * h * 3 / 2 ||
            encoder_->EncodeFrame(&source, &info) != 0) {
            return false;
        }
        // Cleared only after success, so a failed call leaves the caller's earlier bytes in place.
        out.clear();
        if (info.eFrameType == videoFrameTypeSkip) {
            return true;
        }
        // A layer's NAL units are contiguous in pBsBuf, start codes included, so the sum of their
        // lengths is the number of bytes to append.
        for (int layer = 0; layer < info.iLayerNum; ++layer) {
            const SLayerBSInfo& l     = info.sLayerInfo[layer];
            size_t              bytes = 0;
            for (int n = 0; n < l.iNalCount; ++n) {
                bytes += static_cast<size_t>(l.pNalLengthInByte[n]);
            }
            out.insert(out.end(), l.pBsBuf, l.pBsBuf + bytes);
        }
        return true;
    }

    const char* name() const override { return "OpenH264"; }

private:
    ISVCEncoder* encoder_ = nullptr;
};

}  // namespace

std::unique_ptr<Encoder> make_soft_encoder(int width, int height, int kbps) {
    if (width < 16 || height < 16 || width > kStreamMaxSide || height > kStreamMaxSide || kbps <= 0) {
        return nullptr;
    }
    auto soft = std::make_unique<SoftEncoder>();
    if (!soft->open(width, height, kbps)) {
        return nullptr;
    }
    return soft;
}

std::unique_ptr<Encoder> stream_make_encoder(int width, int height, int kbps) {
    const char* choice = std::getenv("VANTRELL_STREAM_ENCODER");
    const bool  sized  = width > 0 && height > 0 && width <= kStreamMaxSide && height <= kStreamMaxSide;
    if (sized && (choice == nullptr || std::strcmp(choice, "openh264") != 0)) {
        auto        nv = std::make_unique<NvEncoder>();
        std::string error;
        if (nvenc_open(*nv, width, height, kbps, &error)) {
            log_printf(kStreamLog, "NVENC encodes %dx%d at %d kbps (%s)", width, height, kbps, nv->profile());
            return nv;
        }
        // A failed NvEncoder is destroyed at the end of this block, before the software encoder is
        // created.
        log_printf(kStreamLog, "NVENC: %s; OpenH264 encodes", error.c_str());
    }
    if (auto soft = make_soft_encoder(width, height, kbps)) {
        log_printf(kStreamLog, "OpenH264 encodes %dx%d at %d kbps", width, height, kbps);
        return soft;
    }
    log_printf(kStreamLog, "no encoder for %dx%d", width, height);
    return nullptr;
}
