// Feeds arbitrary bytes to the picture decoding of mods' art and HUD designs' images: as a PNG named like a
// mod's sheet through decode_picture, and as a design's image through decode_design_image (checked against a
// texture side, premultiplied). A decoded picture holds exactly width x height pixels of 4 bytes, and the
// header's size read alone agrees with the decoded one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/data/port_picture.h"
#include "port/hud/port_hud_images.h"

namespace {

// Pictures up to this many pixels are decoded: the decoder's own cap (128 million) would let one input ask
// for half a gigabyte, which the fuzzer's memory limit stops before any reading fault shows.
constexpr int64_t kMostFuzzedPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* name : {"art/warden.png", "art/warden.tga"}) {
        std::string error;
        int32_t     w = 0, h = 0;
        if (!picture_info(data, size, name, w, h, error)) {
            if (error.empty()) {
                std::abort();
            }
            continue;
        }
        if (int64_t{w} * h > kMostFuzzedPixels) {
            continue;
        }
        std::vector<uint8_t> pixels;
        int32_t              dw = 0, dh = 0;
        if (decode_picture(data, size, name, pixels, dw, dh, error)) {
            if (dw != w || dh != h ||
                pixels.size() != static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4) {
                std::abort();
            }
        } else if (error.empty()) {
            std::abort();
        }
    }
    // A design's WebM video is the video player's to read (its own target); every other file is a picture.
    const bool  webm = size >= 4 && data[0] == 0x1A && data[1] == 0x45 && data[2] == 0xDF && data[3] == 0xA3;
    int32_t     w = 0, h = 0;
    std::string error;
    if (!webm && picture_info(data, size, "frame.png", w, h, error) && int64_t{w} * h <= kMostFuzzedPixels) {
        PortHudImage      image;
        std::string       why;
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        if (decode_design_image(bytes, "frame.png", 4096, image, why)) {
            if (image.video != nullptr || !image.ready ||
                image.pixels.size() !=
                    static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
                std::abort();
            }
        } else if (why.empty()) {
            std::abort();
        }
    }
    return 0;
}
