/*
 * Turns one I420 picture at a time into H.264 on the card, through function tables loaded at run
 * time. nvenc_open fills the state step by step: libraries, CUDA context, session, then one input
 * and one bitstream buffer. Each encode call copies the picture in, submits it and copies the
 * bitstream out before it returns, so the same two buffers serve every picture. The destructor
 * goes back over those steps and tells from null handles how far the open came.
 */
#include "port/seat/port_stream_nvenc.h"

#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <ffnvcodec/dynlink_loader.h>
#pragma GCC diagnostic pop

// Each handle stays null until its step of nvenc_open succeeds. The destructor frees by that rule,
// so a handle added here needs a null default and its own release there.
struct NvEncoderState {
    CudaFunctions*              cuda  = nullptr;
    NvencFunctions*             nvenc = nullptr;
    CUcontext                   context{};
    NV_ENCODE_API_FUNCTION_LIST api{};
    void*                       session = nullptr;
    NV_ENC_CONFIG               config{};
    NV_ENC_INPUT_PTR            input     = nullptr;
    NV_ENC_OUTPUT_PTR           bitstream = nullptr;
    int32_t                     width     = 0;
    int32_t                     height    = 0;
    // Pictures submitted so far, given to the encoder as the time stamp: a running number, not a
    // time.
    uint64_t                    frames    = 0;
    const char*                 profile   = nullptr;
};

NvEncoder::NvEncoder() : state_(std::make_unique<NvEncoderState>()) {}

// The order matters: the buffers belong to the session, the session runs on the CUDA context, and
// all these calls go through the loaded libraries, which are therefore unloaded last.
NvEncoder::~NvEncoder() {
    NvEncoderState& s = *state_;
    if (s.session != nullptr) {
        if (s.input != nullptr) {
            s.api.nvEncDestroyInputBuffer(s.session, s.input);
        }
        if (s.bitstream != nullptr) {
            s.api.nvEncDestroyBitstreamBuffer(s.session, s.bitstream);
        }
        s.api.nvEncDestroyEncoder(s.session);
    }
    if (s.context != nullptr) {
        s.cuda->cuCtxDestroy(s.context);
    }
    nvenc_free_functions(&s.nvenc);
    cuda_free_functions(&s.cuda);
}

const char* NvEncoder::profile() const {
    return state_->profile != nullptr ? state_->profile : "";
}

// A failed step returns at once and leaves what was already made in the state, for the destructor
// to free.
bool nvenc_open(NvEncoder& encoder, int width, int height, int kbps, std::string* error) {
    NvEncoderState& s    = *encoder.state_;
    const auto      fail = [&](const char* text) {
        *error = text;
        return false;
    };
    if (cuda_load_functions(&s.cuda, nullptr) != 0 || nvenc_load_functions(&s.nvenc, nullptr) != 0) {
        return fail("no NVIDIA driver");
    }
    CUdevice device = 0;
    if (s.cuda->cuInit(0) != CUDA_SUCCESS || s.cuda->cuDeviceGet(&device, 0) != CUDA_SUCCESS ||
        s.cuda->cuCtxCreate(&s.context, 0, device) != CUDA_SUCCESS) {
        // A failed creation must not leave a value that the destructor would pass to cuCtxDestroy.
        s.context = nullptr;
        return fail("no CUDA device");
    }
    std::memset(&s.api, 0, sizeof s.api);
    s.api.version = NV_ENCODE_API_FUNCTION_LIST_VER;
    if (s.nvenc->NvEncodeAPICreateInstance(&s.api) != NV_ENC_SUCCESS) {
        return fail("the driver's NVENC is older than its headers");
    }
    NV_ENC_OPEN_ENCODE_SESSION_EX_PARAMS open{};
    open.version    = NV_ENC_OPEN_ENCODE_SESSION_EX_PARAMS_VER;
    open.deviceType = NV_ENC_DEVICE_TYPE_CUDA;
    open.device     = s.context;
    open.apiVersion = NVENCAPI_VERSION;
    void* session   = nullptr;
    if (s.api.nvEncOpenEncodeSessionEx(&open, &session) != NV_ENC_SUCCESS || session == nullptr) {
        return fail("no encoder session free");
    }
    s.session = session;
    struct Profile {
        const GUID* guid;
        const char* name;
    };
    // At 6000 kbit/s this is 6000 * 1000 / 30 = 200,000 bits. So small a buffer keeps one large
    // picture from delaying those after it.
    const uint32_t vbv = static_cast<uint32_t>(kbps) * 1000 / 30;  // one frame's worth at 30 a second
    // Main is tried only if the initialisation refuses baseline. s.profile stays null when both
    // are refused, which is the test after the loop.
    for (const Profile& profile : {Profile{&NV_ENC_H264_PROFILE_BASELINE_GUID, "baseline"},
                                   Profile{&NV_ENC_H264_PROFILE_MAIN_GUID, "main"}}) {
        NV_ENC_PRESET_CONFIG preset{};
        preset.version           = NV_ENC_PRESET_CONFIG_VER;
        preset.presetCfg.version = NV_ENC_CONFIG_VER;
        if (s.api.nvEncGetEncodePresetConfigEx(s.session, NV_ENC_CODEC_H264_GUID, NV_ENC_PRESET_P1_GUID,
                                               NV_ENC_TUNING_INFO_ULTRA_LOW_LATENCY,
                                               &preset) != NV_ENC_SUCCESS) {
            return fail("no H.264 preset");
        }
        s.config                                           = preset.presetCfg;
        s.config.profileGUID                               = *profile.guid;
        // No periodic key frames: after the first picture an IDR comes when encode asks for one.
        // The frame interval of 1 means no B-frames, so no picture waits for a later one.
        s.config.gopLength                                 = NVENC_INFINITE_GOPLENGTH;
        s.config.frameIntervalP                            = 1;
        s.config.rcParams.rateControlMode                  = NV_ENC_PARAMS_RC_CBR;
        s.config.rcParams.averageBitRate                   = static_cast<uint32_t>(kbps) * 1000;
        s.config.rcParams.maxBitRate                       = static_cast<uint32_t>(kbps) * 1000;
        s.config.rcParams.vbvBufferSize                    = vbv;
        s.config.rcParams.vbvInitialDelay                  = vbv;
        // The parameter sets go out with every IDR, so a decoder can start at any key frame.
        s.config.encodeCodecConfig.h264Config.repeatSPSPPS = 1;
        s.config.encodeCodecConfig.h264Config.idrPeriod    = NVENC_INFINITE_GOPLENGTH;
        NV_ENC_INITIALIZE_PARAMS init{};
        init.version           = NV_ENC_INITIALIZE_PARAMS_VER;
        init.encodeGUID        = NV_ENC_CODEC_H264_GUID;
        init.presetGUID        = NV_ENC_PRESET_P1_GUID;
        init.encodeWidth       = static_cast<uint32_t>(width);
        init.encodeHeight      = static_cast<uint32_t>(height);
        init.darWidth          = static_cast<uint32_t>(width);
        init.darHeight         = static_cast<uint32_t>(height);
        init.maxEncodeWidth    = static_cast<uint32_t>(width);
        init.maxEncodeHeight   = static_cast<uint32_t>(height);
        init.frameRateNum      = 30;
        init.frameRateDen      = 1;
        // Synchronous mode: encode waits in nvEncLockBitstream, not on a completion event. With
        // enablePTD the encoder chooses the picture types itself, and encode only forces an IDR.
        init.enableEncodeAsync = 0;
        init.enablePTD         = 1;
        init.encodeConfig      = &s.config;
        init.tuningInfo        = NV_ENC_TUNING_INFO_ULTRA_LOW_LATENCY;
        if (s.api.nvEncInitializeEncoder(s.session, &init) == NV_ENC_SUCCESS) {
            s.profile = profile.name;
            break;
        }
    }
    if (s.profile == nullptr) {
        return fail("the encoder did not start");
    }
    NV_ENC_CREATE_INPUT_BUFFER input{};
    input.version   = NV_ENC_CREATE_INPUT_BUFFER_VER;
    input.width     = static_cast<uint32_t>(width);
    input.height    = static_cast<uint32_t>(height);
    input.bufferFmt = NV_ENC_BUFFER_FORMAT_IYUV;
    if (s.api.nvEncCreateInputBuffer(s.session, &input) != NV_ENC_SUCCESS || input.inputBuffer == nullptr) {
        return fail("no encoder buffers");
    }
    s.input = input.inputBuffer;
    NV_ENC_CREATE_BITSTREAM_BUFFER bitstream{};
    bitstream.version = NV_ENC_CREATE_BITSTREAM_BUFFER_VER;
    if (s.api.nvEncCreateBitstreamBuffer(s.session, &bitstream) != NV_ENC_SUCCESS ||
        bitstream.bitstreamBuffer == nullptr) {
        return fail("no encoder buffers");
    }
    s.bitstream = bitstream.bitstreamBuffer;
    // Set last: until here the size is 0 by 0, which no picture with pixels matches, so encode
    // refuses pictures after an open that failed halfway.
    s.width     = width;
    s.height    = height;
    return true;
}

bool NvEncoder::encode(const StreamPicture& picture, bool key_frame, std::vector<uint8_t>& out) {
    NvEncoderState& s = *state_;
    const int       w = picture.width, h = picture.height;
    // The buffers were made for one size, so a picture of another needs a new encoder. I420 takes
    // 3/2 bytes a pixel: 640 by 480 needs 460,800.
    if (s.session == nullptr || w != s.width || h != s.height ||
        picture.data.size() < static_cast<size_t>(w) * h * 3 / 2) {
        return false;
    }
    NV_ENC_LOCK_INPUT_BUFFER lock{};
    lock.version     = NV_ENC_LOCK_INPUT_BUFFER_VER;
    lock.inputBuffer = s.input;
    if (s.api.nvEncLockInputBuffer(s.session, &lock) != NV_ENC_SUCCESS || lock.bufferDataPtr == nullptr ||
        lock.pitch < static_cast<uint32_t>(w)) {
        return false;
    }
    const size_t   pitch = lock.pitch;
    uint8_t*       to    = static_cast<uint8_t*>(lock.bufferDataPtr);
    const uint8_t* from  = picture.data.data();
    for (int row = 0; row < h; ++row) {
        std::memcpy(to + row * pitch, from + static_cast<size_t>(row) * w, static_cast<size_t>(w));
    }
    // The planes follow each other, chroma at half the width and height. For 640 by 480, U starts
    // at byte 307,200 of the picture and V at 384,000. With a pitch of 768 they go to 368,640 and
    // 460,800 in the buffer, which is why rows are copied one by one.
    const uint8_t* u_from = from + static_cast<size_t>(w) * h;
    const uint8_t* v_from = u_from + static_cast<size_t>(w / 2) * (h / 2);
    uint8_t*       u_to   = to + pitch * h;
    uint8_t*       v_to   = u_to + (pitch / 2) * (h / 2);
    for (int row = 0; row < h / 2; ++row) {
        std::memcpy(u_to + row * (pitch / 2), u_from + static_cast<size_t>(row) * (w / 2),
                    static_cast<size_t>(w / 2));
        std::memcpy(v_to + row * (pitch / 2), v_from + static_cast<size_t>(row) * (w / 2),
                    static_cast<size_t>(w / 2));
    }
    s.api.nvEncUnlockInputBuffer(s.session, s.input);
    NV_ENC_PIC_PARAMS params{};
    params.version         = NV_ENC_PIC_PARAMS_VER;
    params.inputWidth      = static_cast<uint32_t>(w);
    params.inputHeight     = static_cast<uint32_t>(h);
    params.inputPitch      = lock.pitch;
    params.encodePicFlags  = key_frame ? (NV_ENC_PIC_FLAG_FORCEIDR | NV_ENC_PIC_FLAG_OUTPUT_SPSPPS) : 0u;
    params.inputTimeStamp  = s.frames++;
    params.inputBuffer     = s.input;
    params.outputBitstream = s.bitstream;
    params.bufferFmt       = NV_ENC_BUFFER_FORMAT_IYUV;
    params.pictureStruct   = NV_ENC_PIC_STRUCT_FRAME;
    if (s.api.nvEncEncodePicture(s.session, &params) != NV_ENC_SUCCESS) {
        return false;
    }
    NV_ENC_LOCK_BITSTREAM bits{};
    bits.version         = NV_ENC_LOCK_BITSTREAM_VER;
    bits.outputBitstream = s.bitstream;
    if (s.api.nvEncLockBitstream(s.session, &bits) != NV_ENC_SUCCESS) {
        return false;
    }
    const auto* data = static_cast<const uint8_t*>(bits.bitstreamBufferPtr);
    // The bytes are copied because the pointer is valid only until the unlock below. A null
    // pointer gives an empty output.
    out.assign(data, data + (data != nullptr ? bits.bitstreamSizeInBytes : 0));
    s.api.nvEncUnlockBitstream(s.session, s.bitstream);
    return true;
}
