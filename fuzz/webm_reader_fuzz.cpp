// Feeds arbitrary bytes to the WebM reader and touches every frame, alpha block and sound packet it lists,
// so that an offset past the buffer shows as an AddressSanitizer report.
#include <cstdint>
#include <vector>

#include "port/video/port_webm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VideoTrackInfo info;
    if (!webm_reader_open(data, size, info)) {
        return 0;
    }
    volatile uint8_t sum = 0;
    for (const VideoFrameEntry& frame : info.frames) {
        if (frame.size > 0) {
            sum = sum + data[frame.offset] + data[frame.offset + frame.size - 1];
        }
        if (frame.alpha_size > 0) {
            sum = sum + data[frame.alpha_offset] + data[frame.alpha_offset + frame.alpha_size - 1];
        }
    }
    for (const SoundPacketEntry& packet : info.sound_packets) {
        if (packet.size > 0) {
            sum = sum + data[packet.offset] + data[packet.offset + packet.size - 1];
        }
    }
    return 0;
}
