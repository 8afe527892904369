// Feeds arbitrary bytes to the video player: both readers, every decoder they lead to (libvpx, dav1d,
// libavcodec, libopus, libvorbis), the sound folding and the conversion, with a few frame requests in and
// out of order.
#include <cstdint>
#include <vector>

#include "port/video/port_webmplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WebmPlayer* player = webm_player_open(data, size);
    if (player == nullptr) {
        return 0;
    }
    const int64_t width  = webm_player_width(player);
    const int64_t height = webm_player_height(player);
    // The player takes sizes up to 8192 × 8192; keep the fuzzer's buffer small all the same.
    if (width * height <= (1 << 20)) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        const int32_t        count = webm_player_frame_count(player);
        for (int32_t n : {0, 1, 3, 2, count - 1, 0}) {
            webm_player_decode_rgba(player, n, rgba.data(), width * 4);
        }
        YuvPicture picture;
        webm_player_decode_yuv(player, 1, picture);
    }
    uint64_t frames   = 0;
    int32_t  rate     = 0;
    int32_t  channels = 0;
    webm_player_sound(player, frames, rate, channels);
    webm_player_close(player);
    return 0;
}
