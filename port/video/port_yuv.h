// Decoded video pictures and their conversion to 32-bit RGBA.
//
// Every decoder (libvpx, dav1d, libavcodec) lays out its planes its own way; `YuvPicture` is the one view of
// them the video player hands on. The conversion is 16.16 fixed-point integer arithmetic with one table of
// coefficients for BT.601, BT.709 and BT.2020 in limited and full range, plus a plain copy for pictures whose
// planes already hold G, B and R. Integer arithmetic keeps the result identical on every machine and with
// any number of threads, which the tests rely on.
//
// Large pictures (1920 × 1080 and up) are converted in horizontal stripes on up to eight short-lived
// threads; smaller ones are not worth a thread start.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

// A view of a decoded picture; it owns none of the memory it points to.
struct YuvPicture {
    const uint8_t* y_plane        = nullptr;
    const uint8_t* u_plane        = nullptr;  // interleaved chroma: the first U sample of the shared plane
    const uint8_t* v_plane        = nullptr;  // interleaved chroma: the first V sample of the same plane
    int64_t        y_stride       = 0;        // bytes from one row to the next
    int64_t        u_stride       = 0;
    int64_t        v_stride       = 0;
    int32_t        width          = 0;
    int32_t        height         = 0;
    int32_t        chroma_x_shift = 0;  // a chroma sample covers 2^shift luma samples across
    int32_t        chroma_y_shift = 0;  // ... and down
    // 8: one byte a sample. Above 8: 16-bit little-endian words brought to 8 bits by a right shift of
    // (depth - 8); P010, whose 10 bits sit at the top of the word, is depth 16.
    int32_t        bit_depth          = 8;
    bool           monochrome         = false;  // no chroma planes: U and V read as 128
    bool           interleaved_chroma = false;  // U and V alternate in one plane (NV12, P010)
    int32_t        matrix       = 0;  // 0 BT.601, 1 BT.709, 2 BT.2020, 3 identity (G in Y, B in U, R in V)
    bool           full_range   = false;    // luma 0..255 rather than 16..235
    const uint8_t* alpha_plane  = nullptr;  // 8-bit, one sample a pixel; null when none
    int64_t        alpha_stride = 0;
    int32_t        alpha_width  = 0;
    int32_t        alpha_height = 0;
};

inline constexpr int32_t kYuvMatrixBt601    = 0;
inline constexpr int32_t kYuvMatrixBt709    = 1;
inline constexpr int32_t kYuvMatrixBt2020   = 2;
inline constexpr int32_t kYuvMatrixIdentity = 3;

// Below this many pixels a picture is converted on the calling thread alone.
inline constexpr int64_t kRgbaStripePixels = 1920 * 1080;
inline constexpr int32_t kRgbaMaxStripes   = 8;

// picture_to_rgba
// Writes min(destination width, picture width) pixels on each of min(destination height, picture height)
// rows, 4 bytes a pixel (R, G, B, A), row r at destination + r × stride. Pixels beyond the picture are not
// touched. A picture without a Y plane or with a bit depth outside 8..16 writes nothing.
void picture_to_rgba(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                     int32_t destination_width, int32_t destination_height);

// The four row converters, each converting rows first <= r < end, `pixels` pixels a row.
void rgba_rows_from_rgb_planes_8(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                                 int32_t pixels, int32_t first_row, int32_t end_row);
void rgba_rows_from_yuv_8(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                          int32_t pixels, int32_t first_row, int32_t end_row);
void rgba_rows_from_rgb_planes_16(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                                  int32_t pixels, int32_t first_row, int32_t end_row);
void rgba_rows_from_yuv_16(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                           int32_t pixels, int32_t first_row, int32_t end_row);

// One stripe's task, as a worker thread takes it.
struct RgbaStripeTask {
    int32_t           end_row            = 0;
    int32_t           first_row          = 0;
    int32_t           pixels             = 0;
    int64_t           destination_stride = 0;
    uint8_t*          destination        = nullptr;
    const YuvPicture* picture            = nullptr;
};

// rgba_stripe_worker
// Converts one stripe with the row converter its picture's bit depth and matrix choose.
void rgba_stripe_worker(const RgbaStripeTask& task);

// The rows of stripe i of `count` stripes over `rows` rows: [rows × i / count, rows × (i + 1) / count).
int32_t rgba_stripe_first_row(int32_t rows, int32_t i, int32_t count);

// The number of stripes a picture of `pixels` × `rows` gets on a machine with `hardware_threads` threads.
int32_t rgba_stripe_count(int32_t pixels, int32_t rows, int32_t hardware_threads);

// How the conversion learns the machine and starts its threads, replaceable so that tests can force thread
// counts and refused thread starts. `start` answers false when it could not start the thread; that stripe
// is then converted on the calling thread.
struct RgbaThreading {
    std::function<int32_t()>                                 hardware_threads;
    std::function<bool(std::thread&, std::function<void()>)> start;
};

// The threading the conversion uses now, and a replacement (empty members fall back to the system's).
// Meant for tests and benchmarks; not for use while a conversion runs.
const RgbaThreading& rgba_threading();
void                 rgba_set_threading(RgbaThreading threading);
