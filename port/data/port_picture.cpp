/*
 * Turns the bytes of a PNG, WebP or TGA picture into RGBA pixels, or reads just its size. Both
 * entry points settle the kind first, from the leading bytes or else the name, then hold the
 * header's size to the limits before a decoder allocates the whole picture. WebP goes to libwebp;
 * PNG and TGA go to stb_image, a PNG only after its chunks have been walked. Errors are phrases
 * without a subject, such as "is not a PNG picture".
 */
#include "port/data/port_picture.h"

#include <webp/decode.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/big_endian.h"
#include "platform/files.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

enum class PngChunks { AsTheyStand, WithoutEmptyImageChunks, PastTheEnd };

// One walk over a PNG's chunks up to its end chunk answers two things the decoder gets wrong on its own.
// A chunk that claims more bytes than the file has left is refused: the decoder grows its buffer to a
// claimed image chunk's length before it reads the chunk, so a file of a few bytes could have it ask for
// 2 GiB. Image data chunks that hold nothing carry no pixels, but the decoder copies a first empty one into
// a buffer it has not made yet (a null pointer, undefined even for no bytes): out is then the file without
// them, which decodes to the same picture.
PngChunks png_chunks(const uint8_t* bytes, uint64_t length, std::vector<uint8_t>& out) {
    bool     dropped = false;
    // The walk starts behind the 8-byte signature, which the caller must already have matched.
    uint64_t at      = 8;
    while (at + 8 <= length) {
        const uint64_t size = plat::read_be32(bytes + at);
        // Stopping here leaves the position on the end chunk, so the tail copy below still takes
        // it along.
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) {
            break;
        }
        // Besides its data a chunk has 12 bytes: length, type and checksum. Testing those first
        // keeps the unsigned subtraction from wrapping. In a 50-byte file with a chunk at 33, 5
        // data bytes fit, so a claimed size of 6 is refused.
        if (at + 12 > length || size > length - at - 12) {
            return PngChunks::PastTheEnd;
        }
        if (size == 0 && std::memcmp(bytes + at + 4, "IDAT", 4) == 0) {
            // The first empty chunk copies everything before it; from then on the kept chunks are
            // appended one at a time. A file without empty image chunks is never copied.
            if (!dropped) {
                out.assign(bytes, bytes + at);
                dropped = true;
            }
        } else if (dropped) {
            out.insert(out.end(), bytes + at, bytes + at + 12 + size);
        }
        at += 12 + size;
    }
    if (!dropped) {
        return PngChunks::AsTheyStand;
    }
    out.insert(out.end(), bytes + at, bytes + length);
    return PngChunks::WithoutEmptyImageChunks;
}

// Only the name is lowered, so the suffix must be given in lower case.
bool ends_with_lowered(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (name.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (plat::ascii_lower(name[name.size() - n + i]) != suffix[i]) {
            return false;
        }
    }
    return true;
}

const char* stb_kind_name(PictureKind kind) {
    return kind == kPicturePng ? "PNG" : "TGA";
}

}  // namespace

PictureKind picture_kind(const uint8_t* bytes, uint64_t length, const std::string& name, std::string& error) {
    if (length >= kPictureMaxFileSize) {
        error = "is past 2 GB";
        return kPictureNone;
    }
    // The contents win over the name: PNG bytes in a file named ".tga" are still read as PNG.
    if (bytes != nullptr && length > 7 && std::memcmp(bytes, kPngSignature, 8) == 0) {
        return kPicturePng;
    }
    if (bytes != nullptr && length > 11 && std::memcmp(bytes, "RIFF", 4) == 0 &&
        std::memcmp(bytes + 8, "WEBP", 4) == 0) {
        return kPictureWebp;
    }
    // TGA has no signature at its start, so the name alone decides, whatever the bytes are.
    if (name.size() > 3 && ends_with_lowered(name, ".tga")) {
        return kPictureTga;
    }
    error = "is not PNG, WebP or TGA";
    return kPictureNone;
}

bool check_picture_size(int64_t width, int64_t height, std::string& error) {
    // The sides are tested before the product, so only sides already within the limit are
    // multiplied.
    if (width >= 1 && width <= kPictureMaxSide && height >= 1 && height <= kPictureMaxSide &&
        width * height <= kPictureMaxPixels) {
        return true;
    }
    error = "is " + std::to_string(width) + " x " + std::to_string(height) + ", past the " +
            std::to_string(kPictureMaxSide) + " pixels a side or " +
            std::to_string(kPictureMaxPixels / 1048576) +
            " million in all a picture may have (a sheet past it comes in parts)";
    return false;
}

bool picture_info(const uint8_t* bytes, uint64_t length, const std::string& name, int32_t& width,
                  int32_t& height, std::string& error) {
    width = height         = 0;
    const PictureKind kind = picture_kind(bytes, length, name, error);
    if (kind == kPictureNone) {
        return false;
    }
    // Missing or empty data can get this far under a ".tga" name, because that kind is chosen
    // without looking at the bytes.
    if (bytes == nullptr || length == 0) {
        error = kind == kPictureWebp ? "is not a WebP picture libwebp reads"
                                     : std::string("is not a ") + stb_kind_name(kind) + " picture";
        return false;
    }
    if (kind == kPictureWebp) {
        int w = 0, h = 0;
        if (!WebPGetInfo(bytes, static_cast<size_t>(length), &w, &h)) {
            error = "is not a WebP picture libwebp reads";
            return false;
        }
        width  = w;
        height = h;
    } else {
        int w = 0, h = 0, channels = 0;
        if (!stbi_info_from_memory(bytes, static_cast<int>(length), &w, &h, &channels)) {
            error = std::string("is not a ") + stb_kind_name(kind) + " picture";
            return false;
        }
        width  = w;
        height = h;
    }
    // A picture refused for its size still leaves its width and height filled in.
    return check_picture_size(width, height, error);
}

// Callers must go by the result, not the sizes: after a failure pixels is empty, but for PNG and
// TGA width and height may already hold the header's values. The WebP branch sets them only on
// success.
bool decode_picture(const uint8_t* bytes, uint64_t length, const std::string& name,
                    std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, std::string& error) {
    pixels.clear();
    width = height         = 0;
    const PictureKind kind = picture_kind(bytes, length, name, error);
    if (kind == kPictureNone) {
        return false;
    }
    if (kind == kPictureWebp) {
        int w = 0, h = 0;
        if (!WebPGetInfo(bytes, static_cast<size_t>(length), &w, &h)) {
            error = "is not a WebP picture libwebp reads";
            return false;
        }
        if (!check_picture_size(w, h, error)) {
            return false;
        }
        uint8_t* decoded = WebPDecodeRGBA(bytes, static_cast<size_t>(length), &w, &h);
        if (decoded == nullptr) {
            error = "does not decode as WebP";
            return false;
        }
        // The buffer belongs to libwebp, so the pixels are copied out, four bytes each, before
        // WebPFree releases it.
        pixels.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        WebPFree(decoded);
        width  = w;
        height = h;
        return true;
    }
    if (!picture_info(bytes, length, name, width, height, error)) {
        return false;
    }
    // Declared outside the PNG block because bytes may point into it until stb_image has finished
    // decoding.
    std::vector<uint8_t> kept;
    if (kind == kPicturePng) {
        const PngChunks chunks = png_chunks(bytes, length, kept);
        if (chunks == PngChunks::PastTheEnd) {
            error = "does not decode as PNG (a chunk runs past the file's end)";
            return false;
        }
        if (chunks == PngChunks::WithoutEmptyImageChunks) {
            bytes  = kept.data();
            length = kept.size();
        }
    }
    int      w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds; channels receives the
    // file's own count and isn't used further.
    uint8_t* decoded = stbi_load_from_memory(bytes, static_cast<int>(length), &w, &h, &channels, 4);
    if (decoded == nullptr) {
        const char* reason = stbi_failure_reason();
        error              = std::string("does not decode as ") + stb_kind_name(kind) + " (" +
                (reason != nullptr ? reason : "unknown") + ")";
        return false;
    }
    width     = w;
    height    = h;
    // The decoder's own size is checked again before the copy, and its buffer is freed whether or
    // not the picture fits.
    bool fits = check_picture_size(w, h, error);
    if (fits) {
        pixels.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    }
    stbi_image_free(decoded);
    return fits;
}

// On failure text is left empty, not with its former contents. Zero bytes in the file are kept,
// since the copy goes by length.
bool read_file_capped(const std::string& path, std::string& text, uint64_t cap) {
    text.clear();
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes, nullptr, cap)) {
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}
