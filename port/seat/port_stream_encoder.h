// The stream's H.264 encoders: NVENC on an NVIDIA card when its driver is there, else OpenH264 in software.
// Both give an Annex B stream in the baseline profile (NVENC falls back to main when baseline is refused)
// without B-frames, IDR pictures only on request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A picture in I420: the Y plane (width bytes a row, height rows), then U and V (width / 2 bytes a row,
// height / 2 rows each), packed; width and height even. time: seconds from the start of streaming.
struct StreamPicture {
    int32_t              width  = 0;
    int32_t              height = 0;
    double               time   = 0;
    std::vector<uint8_t> data;
};

class Encoder {
public:
    virtual ~Encoder() = default;
    // encode: the picture's access unit replaces `out`; false when encoding failed. An empty `out` with
    // true: the encoder skipped the picture.
    virtual bool        encode(const StreamPicture& picture, bool key_frame, std::vector<uint8_t>& out) = 0;
    virtual const char* name() const                                                                    = 0;
};

// The largest width or height an encoder is made for: the game's frame is at most 1,712 × 480, and the
// bound keeps a wrong size from allocating gigabytes.
inline constexpr int kStreamMaxSide = 4096;

// stream_make_encoder: NVENC unless VANTRELL_STREAM_ENCODER is exactly "openh264", else (or when NVENC
// fails) OpenH264; none when neither could be made. Each outcome is a line of the stream log.
std::unique_ptr<Encoder> stream_make_encoder(int width, int height, int kbps);

// The software encoder on OpenH264 in real-time screen mode; none when OpenH264 refused the settings.
std::unique_ptr<Encoder> make_soft_encoder(int width, int height, int kbps);
