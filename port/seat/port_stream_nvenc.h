// The H.264 encoder of an NVIDIA card. Nothing of NVIDIA's is linked: the CUDA driver (libcuda.so.1) and the
// NVENC library (libnvidia-encode.so.1) are loaded when an encoder opens, so that a machine without them
// starts and streams through OpenH264. Everything runs on the encoder thread, which makes, uses and
// destroys the encoder; its CUDA context is current there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "port/seat/port_stream_encoder.h"

struct NvEncoderState;

class NvEncoder final : public Encoder {
public:
    NvEncoder();
    // Frees what the open made, whichever step it stopped at, and unloads both libraries.
    ~NvEncoder() override;
    NvEncoder(const NvEncoder&)            = delete;
    NvEncoder& operator=(const NvEncoder&) = delete;

    bool        encode(const StreamPicture& picture, bool key_frame, std::vector<uint8_t>& out) override;
    const char* name() const override { return "NVENC"; }
    // "baseline" or "main" once the session initialised, else "".
    const char* profile() const;

private:
    friend bool nvenc_open(NvEncoder& encoder, int width, int height, int kbps, std::string* error);
    std::unique_ptr<NvEncoderState> state_;
};

// nvenc_open: the libraries loaded, a context on device 0, the session opened and initialised (baseline,
// else main; preset P1 tuned for ultra-low latency, CBR with one frame's VBV, IDR only on request) and its
// buffers made; false with the reason in `error` ("no NVIDIA driver", "no CUDA device", ...).
bool nvenc_open(NvEncoder& encoder, int width, int height, int kbps, std::string* error);
