// Feeds arbitrary bytes to the Smacker reader: the header and its limits, the four word trees, the palette
// chunks, the block picture in each row mode, the changed rectangles, a return to frame 0 after the last
// frame, and the DPCM sound coding of the same bytes taken as one sound chunk.
#include <cstdint>
#include <vector>

#include "port/video/port_smacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> sound;
    if (size < (1u << 16)) {
        smacker_unpack_sound(data, size, sound);
    }
    const uint32_t row_flags = size > 0 ? (data[size - 1] & 3u) << 20 : 0;
    SmackerMovie*  movie     = smacker_open_memory(data, size, row_flags);
    if (movie == nullptr) {
        return 0;
    }
    const uint64_t w = smacker_width(movie), h = smacker_height(movie);
    if (w * h <= (1u << 22)) {
        std::vector<uint8_t> picture(w * h);
        smacker_to_buffer(movie, 0, 0, static_cast<uint32_t>(w), picture.data());
        const uint32_t frames = movie_frame_count(movie);
        for (uint32_t f = 0; f < frames + 2 && f < 64; ++f) {
            smacker_do_frame(movie);
            uint32_t rect[4];
            for (int n = 0; n < 64 && smacker_next_rect(movie, static_cast<int>(f % 3), rect); ++n) {
            }
            smacker_next_frame(movie);
        }
    }
    smacker_close(movie);
    return 0;
}
