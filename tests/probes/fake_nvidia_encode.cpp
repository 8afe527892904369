// The test's libnvidia-encode.so.1: NvEncodeAPICreateInstance fills the function list with entry points that
// record each call with its record's fields (version words, GUIDs by name, rate control, flags and time
// stamps), keep an input buffer at a pitch wider than the picture and give back a short bitstream; the call
// FAKE_NVIDIA_FAIL names fails, and FAKE_NVIDIA_REFUSE=baseline makes the initialisation refuse that profile.
#include <ffnvcodec/nvEncodeAPI.h>

#include <vector>

#include "tests/probes/fake_nvidia_record.h"

namespace {

// Both handles are made-up addresses that are only compared, never dereferenced, so the ours= and
// session= fields can tell whether the caller gave back what it was handed.
void* const       kSession   = reinterpret_cast<void*>(0x5E55);
void* const       kBitstream = reinterpret_cast<void*>(0xB175);
// The same eight bytes are the output for every picture, whatever the input held.
constexpr uint8_t kUnit[]    = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};

// One input buffer serves the whole library: create_input sets these three, and the lock, unlock
// and destroy calls read them. A second create_input replaces the first buffer.
uint32_t             input_width = 0, input_height = 0;
std::vector<uint8_t> input;  // pitch = width + 64

// The row stride in bytes: a picture 64 wide gets 128. Being wider than the row, it exposes a copy
// that steps by the width instead of by the pitch it was told.
uint32_t pitch() {
    return input_width + 64;
}

// A bytewise comparison is enough because GUID's fields fill its 16 bytes without padding.
bool same(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// The name serves both the profile= field and the comparison with FAKE_NVIDIA_REFUSE, so the two
// must keep the same spelling.
const char* profile_name(const GUID& g) {
    return same(g, NV_ENC_H264_PROFILE_BASELINE_GUID) ? "baseline"
           : same(g, NV_ENC_H264_PROFILE_MAIN_GUID)   ? "main"
                                                      : "other";
}

// The names tested are this library's own short ones, such as "encode", not those of the NVENC
// functions. Callers use it after filling their outputs, so a failing call has still written them.
NVENCSTATUS result(const char* name) {
    return fake_nvidia::fails(name) ? NV_ENC_ERR_GENERIC : NV_ENC_SUCCESS;
}

NVENCSTATUS NVENCAPI open_session(NV_ENC_OPEN_ENCODE_SESSION_EX_PARAMS* p, void** encoder) {
    fake_nvidia::record("open version=0x%08x device_type=%d device=%p api=0x%08x", p->version, p->deviceType,
                        p->device, p->apiVersion);
    // A failed open leaves *encoder untouched, so there is no session handle to destroy.
    if (fake_nvidia::fails("open")) {
        return NV_ENC_ERR_OUT_OF_MEMORY;
    }
    *encoder = kSession;
    return NV_ENC_SUCCESS;
}

// Both version words are recorded because the caller sets one on the outer record and another on
// the configuration nested in it.
NVENCSTATUS NVENCAPI preset(void* encoder, GUID codec, GUID preset_guid, NV_ENC_TUNING_INFO tuning,
                            NV_ENC_PRESET_CONFIG* p) {
    fake_nvidia::record("preset session=%d version=0x%08x inner=0x%08x h264=%d p1=%d tuning=%d",
                        encoder == kSession, p->version, p->presetCfg.version,
                        same(codec, NV_ENC_CODEC_H264_GUID), same(preset_guid, NV_ENC_PRESET_P1_GUID),
                        tuning);
    // A preset's own values, which the encoder must change.
    p->presetCfg.gopLength                              = 250;
    p->presetCfg.frameIntervalP                         = 3;
    p->presetCfg.rcParams.rateControlMode               = NV_ENC_PARAMS_RC_VBR;
    p->presetCfg.rcParams.averageBitRate                = 1;
    // If the caller kept these values, the initialise line would show gop=0xfa, p_interval=3,
    // average=1 and idr=0xfa. The IDR period is a field apart from the GOP length and has to be
    // changed as well.
    p->presetCfg.encodeCodecConfig.h264Config.idrPeriod = 250;
    return result("preset");
}

// Needs p->encodeConfig to be set, since the configuration is read through it before anything is
// recorded.
NVENCSTATUS NVENCAPI initialise(void* encoder, NV_ENC_INITIALIZE_PARAMS* p) {
    const NV_ENC_CONFIG& c = *p->encodeConfig;
    // The GOP length and IDR period are printed in hex, so that NVENC's infinite length reads as
    // 0xffffffff.
    fake_nvidia::record(
        "initialise session=%d version=0x%08x h264=%d p1=%d size=%ux%u dar=%ux%u max=%ux%u rate=%u/%u "
        "async=%u "
        "ptd=%u tuning=%d profile=%s gop=0x%x p_interval=%d rc=%d average=%u max_rate=%u vbv=%u delay=%u "
        "repeat_sps=%u idr=0x%x",
        encoder == kSession, p->version, same(p->encodeGUID, NV_ENC_CODEC_H264_GUID),
        same(p->presetGUID, NV_ENC_PRESET_P1_GUID), p->encodeWidth, p->encodeHeight, p->darWidth,
        p->darHeight, p->maxEncodeWidth, p->maxEncodeHeight, p->frameRateNum, p->frameRateDen,
        p->enableEncodeAsync, p->enablePTD, p->tuningInfo, profile_name(c.profileGUID), c.gopLength,
        c.frameIntervalP, c.rcParams.rateControlMode, c.rcParams.averageBitRate, c.rcParams.maxBitRate,
        c.rcParams.vbvBufferSize, c.rcParams.vbvInitialDelay, c.encodeCodecConfig.h264Config.repeatSPSPPS,
        c.encodeCodecConfig.h264Config.idrPeriod);
    // The refusal looks at the profile of this call alone, so with "baseline" refused a second
    // attempt with the main profile goes through, and both attempts are in the record.
    // FAKE_NVIDIA_FAIL=initialise fails every profile instead.
    const char* refused = std::getenv("FAKE_NVIDIA_REFUSE");
    if (refused != nullptr && std::strcmp(refused, profile_name(c.profileGUID)) == 0) {
        return NV_ENC_ERR_UNSUPPORTED_PARAM;
    }
    return result("initialise");
}

NVENCSTATUS NVENCAPI create_input(void*, NV_ENC_CREATE_INPUT_BUFFER* p) {
    fake_nvidia::record("create_input version=0x%08x size=%ux%u format=0x%x", p->version, p->width, p->height,
                        p->bufferFmt);
    if (fake_nvidia::fails("create_input")) {
        return NV_ENC_ERR_OUT_OF_MEMORY;
    }
    // The sizes must be stored before the allocation, because pitch() reads input_width.
    input_width  = p->width;
    input_height = p->height;
    // Room for a full Y plane and two quarter-size chroma planes: 64x32 has pitch 128, so 4096 +
    // 1024 + 1024 = 6144 bytes. The 0xEE fill marks bytes that no copy has reached.
    input.assign(size_t(pitch()) * input_height * 3 / 2, 0xEE);
    // The vector's own storage is the handle, valid until the next create_input assigns it again.
    p->inputBuffer = input.data();
    return NV_ENC_SUCCESS;
}

NVENCSTATUS NVENCAPI create_bitstream(void*, NV_ENC_CREATE_BITSTREAM_BUFFER* p) {
    fake_nvidia::record("create_bitstream version=0x%08x", p->version);
    if (fake_nvidia::fails("create_bitstream")) {
        return NV_ENC_ERR_OUT_OF_MEMORY;
    }
    p->bitstreamBuffer = kBitstream;
    return NV_ENC_SUCCESS;
}

// The pointer and pitch are filled in even when the call is made to fail, so the caller has to go
// by the status.
NVENCSTATUS NVENCAPI lock_input(void*, NV_ENC_LOCK_INPUT_BUFFER* p) {
    fake_nvidia::record("lock_input version=0x%08x ours=%d", p->version, p->inputBuffer == input.data());
    p->bufferDataPtr = input.data();
    p->pitch         = pitch();
    return result("lock_input");
}

NVENCSTATUS NVENCAPI unlock_input(void*, NV_ENC_INPUT_PTR) {
    // The copy as the encoder reads it: the last Y byte of the last row, the first and last U and V bytes,
    // and the bytes past each row left as they were.
    const size_t   p  = pitch();
    // The planes lie Y, U, V, with the chroma rows at half the pitch. For 64x32, U starts at byte
    // 4096 and V at 5120, and lu is 64 * 15 + 31 = 991, the last chroma sample inside the picture.
    // The unsigned subtractions need a picture of at least 2x2.
    const uint8_t* y  = input.data();
    const uint8_t* u  = y + p * input_height;
    const uint8_t* v  = u + (p / 2) * (input_height / 2);
    const size_t   lu = (p / 2) * (input_height / 2 - 1) + input_width / 2 - 1;
    // past_row is the first byte after row 0, which reads 238 (0xEE) as long as the copy stopped
    // at the picture's width.
    fake_nvidia::record("unlock_input y_last=%u u_first=%u u_last=%u v_first=%u v_last=%u past_row=%u",
                        y[p * (input_height - 1) + input_width - 1], u[0], u[lu], v[0], v[lu],
                        y[input_width]);
    return NV_ENC_SUCCESS;
}

// Only the parameters are recorded; the pixels were already sampled when the buffer was unlocked.
NVENCSTATUS NVENCAPI encode_picture(void*, NV_ENC_PIC_PARAMS* p) {
    fake_nvidia::record(
        "encode version=0x%08x size=%ux%u pitch=%u flags=%u time=%llu format=0x%x structure=%d", p->version,
        p->inputWidth, p->inputHeight, p->inputPitch, p->encodePicFlags,
        static_cast<unsigned long long>(p->inputTimeStamp), p->bufferFmt, p->pictureStruct);
    return result("encode");
}

NVENCSTATUS NVENCAPI lock_bitstream(void*, NV_ENC_LOCK_BITSTREAM* p) {
    fake_nvidia::record("lock_bitstream version=0x%08x ours=%d", p->version,
                        p->outputBitstream == kBitstream);
    // The cast is there because the field is a pointer to non-const. The bytes are constant, so
    // the caller may read them but must not write to them.
    p->bitstreamBufferPtr   = const_cast<uint8_t*>(kUnit);
    p->bitstreamSizeInBytes = sizeof kUnit;
    return result("lock_bitstream");
}

NVENCSTATUS NVENCAPI unlock_bitstream(void*, NV_ENC_OUTPUT_PTR) {
    fake_nvidia::record("unlock_bitstream");
    return NV_ENC_SUCCESS;
}
// Nothing is freed here: the vector keeps its storage, and the record alone shows whether the
// right handle came back.
NVENCSTATUS NVENCAPI destroy_input(void*, NV_ENC_INPUT_PTR buffer) {
    fake_nvidia::record("destroy_input ours=%d", buffer == input.data());
    return NV_ENC_SUCCESS;
}
NVENCSTATUS NVENCAPI destroy_bitstream(void*, NV_ENC_OUTPUT_PTR buffer) {
    fake_nvidia::record("destroy_bitstream ours=%d", buffer == kBitstream);
    return NV_ENC_SUCCESS;
}
NVENCSTATUS NVENCAPI destroy_encoder(void* encoder) {
    fake_nvidia::record("destroy_encoder ours=%d", encoder == kSession);
    return NV_ENC_SUCCESS;
}

}  // namespace

extern "C" {

// The major version goes above the low four bits and the minor version into them, so 12.1 would
// give 0xC1. Both come from the header this is built with, so a caller built with the same header
// finds its version supported.
__attribute__((visibility("default"))) NVENCSTATUS NVENCAPI
NvEncodeAPIGetMaxSupportedVersion(uint32_t* version) {
    fake_nvidia::record("max_version");
    *version = NVENCAPI_MAJOR_VERSION << 4 | NVENCAPI_MINOR_VERSION;
    return NV_ENC_SUCCESS;
}

__attribute__((visibility("default"))) NVENCSTATUS NVENCAPI
NvEncodeAPICreateInstance(NV_ENCODE_API_FUNCTION_LIST* list) {
    fake_nvidia::record("create_instance version=0x%08x", list->version);
    // A failure here leaves the function list as the caller passed it, with no entry filled in.
    if (fake_nvidia::fails("create_instance")) {
        return NV_ENC_ERR_INVALID_VERSION;
    }
    // Only the entries assigned here are set; the others keep what the caller had in them. A
    // further NVENC call in the encoder needs its own function and a line here.
    list->nvEncOpenEncodeSessionEx     = open_session;
    list->nvEncGetEncodePresetConfigEx = preset;
    list->nvEncInitializeEncoder       = initialise;
    list->nvEncCreateInputBuffer       = create_input;
    list->nvEncCreateBitstreamBuffer   = create_bitstream;
    list->nvEncLockInputBuffer         = lock_input;
    list->nvEncUnlockInputBuffer       = unlock_input;
    list->nvEncEncodePicture           = encode_picture;
    list->nvEncLockBitstream           = lock_bitstream;
    list->nvEncUnlockBitstream         = unlock_bitstream;
    list->nvEncDestroyInputBuffer      = destroy_input;
    list->nvEncDestroyBitstreamBuffer  = destroy_bitstream;
    list->nvEncDestroyEncoder          = destroy_encoder;
    return NV_ENC_SUCCESS;
}
}
