// Feeds arbitrary bytes to the sound file decoders: the first byte picks the name the file is given (so the
// name's kind is tried when the bytes show none), the rest is the file. Every frame is read, and the file is
// also made into the device's wave file.
#include <cstdint>
#include <vector>

#include "port/sound/port_audiodecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    static const char* const names[] = {"a.wav", "a.ogg", "a.flac", "a.mp3", "a.opus", "a"};
    const char*              name    = names[data[0] % 6];
    // A short cap keeps a lying length from making the run about memory.
    set_decoded_sample_cap(1u << 18);
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (AudioDecoder* d = audio_decoder_open_memory(bytes, name)) {
        const int32_t channels = audio_decoder_channels(d);
        if (channels > 0 && channels <= 255) {
            std::vector<float> out(static_cast<size_t>(channels) * 4096);
            size_t             total = 0;
            while (size_t got = audio_decoder_read_frames(d, out.data(), 4096)) {
                total += got;
                if (total > (1u << 18)) {
                    break;
                }
            }
        }
        audio_decoder_close(d);
    }
    const std::vector<uint8_t> wave = decode_to_wav(name, bytes.data(), bytes.size());
    if (!wave.empty() && !is_device_wave(wave.data(), wave.size())) {
        __builtin_trap();  // what decode_to_wav makes must be what the device plays
    }
    return 0;
}
