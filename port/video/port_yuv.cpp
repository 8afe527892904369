#include "port/video/port_yuv.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// 16.16 coefficients by matrix (BT.601, BT.709, BT.2020) and range (limited, full): V into R, U out of G,
// V out of G, U into B.
struct Coefficients {
    int32_t c0, c1, c2, c3;
};
constexpr Coefficients kCoefficients[3][2] = {
    {{104597, 25675, 53279, 132201}, {91881, 22554, 46802, 116130}},
    {{117489, 13975, 34925, 138438}, {103206, 12276, 30679, 121608}},
    {{110013, 12276, 42626, 140363}, {96639, 10784, 37444, 123299}},
};
constexpr int32_t kLumaLimited = 76309;  // 255 / 219 in 16.16
constexpr int32_t kLumaFull    = 65536;

inline uint8_t clamp_byte(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The alpha samples of row r replace the A bytes of the row's first pixels.
inline void copy_alpha_row(const YuvPicture& p, uint8_t* out, int32_t r, int32_t pixels) {
    if (p.alpha_plane != nullptr && r < p.alpha_height) {
        const uint8_t* a_row = p.alpha_plane + r * p.alpha_stride;
        const int32_t  n     = std::min(p.alpha_width, pixels);
        for (int32_t x = 0; x < n; ++x) {
            out[4 * static_cast<int64_t>(x) + 3] = a_row[x];
        }
    }
}

template <typename Sample>
inline int32_t sample_at(const uint8_t* row, int64_t index) {
    if constexpr (sizeof(Sample) == 1) {
        return row[index];
    } else {
        // Planes from decoders are 2-byte aligned, but a caller's view need not be: read byte-wise.
        const uint8_t* p = row + index * 2;
        return p[0] | (p[1] << 8);
    }
}

// The rows of one stripe: the sample width and the identity copy are fixed per call so that the inner loop
// carries no per-pixel choice beyond the plane layout.
template <typename Sample, bool kIdentity>
void convert_rows(const YuvPicture& p, uint8_t* destination, int64_t destination_stride, int32_t pixels,
                  int32_t first_row, int32_t end_row) {
    const int32_t      shift  = p.bit_depth - 8;
    const bool         chroma = !p.monochrome && p.u_plane != nullptr && p.v_plane != nullptr;
    const int32_t      xs     = p.chroma_x_shift;
    const int32_t      step   = p.interleaved_chroma ? 1 : 0;
    const int32_t      range  = p.full_range ? 1 : 0;
    const int32_t      matrix = (p.matrix >= 0 && p.matrix <= 2) ? p.matrix : 0;
    const Coefficients c      = kCoefficients[matrix][range];
    const int32_t      luma   = p.full_range ? kLumaFull : kLumaLimited;
    const int32_t      floor  = p.full_range ? 0 : 16;
    for (int32_t r = first_row; r < end_row; ++r) {
        const uint8_t* y_row = p.y_plane + r * p.y_stride;
        const uint8_t* u_row = nullptr;
        const uint8_t* v_row = nullptr;
        if (chroma) {
            const int64_t cr = r >> p.chroma_y_shift;
            u_row            = p.u_plane + cr * p.u_stride;
            v_row            = p.v_plane + cr * p.v_stride;
        }
        uint8_t* out = destination + r * destination_stride;
        for (int32_t x = 0; x < pixels; ++x) {
            // A sample with bits above its depth is out of range; holding it to 8 bits after the shift
            // keeps the 32-bit products below from overflowing.
            const int32_t y = std::min(sample_at<Sample>(y_row, x) >> shift, 255);
            int32_t       u = 128;
            int32_t       v = 128;
            if (chroma) {
                const int64_t k = static_cast<int64_t>(x >> xs) << step;
                u               = std::min(sample_at<Sample>(u_row, k) >> shift, 255);
                v               = std::min(sample_at<Sample>(v_row, k) >> shift, 255);
            }
            uint8_t* px = out + 4 * static_cast<int64_t>(x);
            if constexpr (kIdentity) {
                px[0] = clamp_byte(v);
                px[1] = clamp_byte(y);
                px[2] = clamp_byte(u);
            } else {
                const int32_t yy = (y - floor) * luma;
                const int32_t vv = v - 128;
                const int32_t uu = u - 128;
                px[0]            = clamp_byte((yy + vv * c.c0 + 32768) >> 16);
                px[1]            = clamp_byte((yy - vv * c.c2 - uu * c.c1 + 32768) >> 16);
                px[2]            = clamp_byte((yy + uu * c.c3 + 32768) >> 16);
            }
            px[3] = 255;
        }
        copy_alpha_row(p, out, r, pixels);
    }
}

// The common case, 8-bit planar 4:2:0, 4:2:2 or 4:4:4 through a matrix, with the chroma step a constant
// so that the compiler can vectorise the row; the arithmetic is the same as convert_rows'.
//
// The loop vectorises only with 32-bit multiplies and clamps, which the x86-64 baseline lacks: the
// function is built for SSE4.1 and AVX2 as well and the loader picks the best clone for the processor; the
// results are the same integers on every clone. It asks for the full vectoriser, which plain -O2 keeps to
// the cheapest loops.
// The thread sanitizer's runtime is not ready when the loader runs the clones' resolver, so its builds keep
// the baseline loop alone.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define VECTOR_CLONES __attribute__((target_clones("default", "sse4.1", "avx2"), optimize("O3")))
#else
#define VECTOR_CLONES
#endif
template <int kXShift>
VECTOR_CLONES void convert_rows_8_planar(const YuvPicture& p, uint8_t* destination,
                                         int64_t destination_stride, int32_t pixels, int32_t first_row,
                                         int32_t end_row) {
    const int32_t      range  = p.full_range ? 1 : 0;
    const int32_t      matrix = (p.matrix >= 0 && p.matrix <= 2) ? p.matrix : 0;
    const Coefficients c      = kCoefficients[matrix][range];
    const int32_t      luma   = p.full_range ? kLumaFull : kLumaLimited;
    const int32_t      floor  = p.full_range ? 0 : 16;
    for (int32_t r = first_row; r < end_row; ++r) {
        const uint8_t* __restrict y_row = p.y_plane + r * p.y_stride;
        const int64_t cr                = r >> p.chroma_y_shift;
        const uint8_t* __restrict u_row = p.u_plane + cr * p.u_stride;
        const uint8_t* __restrict v_row = p.v_plane + cr * p.v_stride;
        uint8_t* __restrict out         = destination + r * destination_stride;
        // Pixels in groups that share one chroma sample, so that the chroma terms are worked out once.
        constexpr int32_t kGroup = 1 << kXShift;
        const int32_t     whole  = pixels / kGroup;
        for (int32_t k = 0; k < whole; ++k) {
            const int32_t uu = u_row[k] - 128;
            const int32_t vv = v_row[k] - 128;
            const int32_t rc = vv * c.c0 + 32768;
            const int32_t gc = 32768 - vv * c.c2 - uu * c.c1;
            const int32_t bc = uu * c.c3 + 32768;
            for (int32_t i = 0; i < kGroup; ++i) {
                const int32_t x  = k * kGroup + i;
                const int32_t yy = (y_row[x] - floor) * luma;
                uint8_t*      px = out + 4 * static_cast<int64_t>(x);
                px[0]            = clamp_byte((yy + rc) >> 16);
                px[1]            = clamp_byte((yy + gc) >> 16);
                px[2]            = clamp_byte((yy + bc) >> 16);
                px[3]            = 255;
            }
        }
        for (int32_t x = whole * kGroup; x < pixels; ++x) {
            const int32_t yy = (y_row[x] - floor) * luma;
            const int32_t uu = u_row[x >> kXShift] - 128;
            const int32_t vv = v_row[x >> kXShift] - 128;
            uint8_t*      px = out + 4 * static_cast<int64_t>(x);
            px[0]            = clamp_byte((yy + vv * c.c0 + 32768) >> 16);
            px[1]            = clamp_byte((yy - vv * c.c2 - uu * c.c1 + 32768) >> 16);
            px[2]            = clamp_byte((yy + uu * c.c3 + 32768) >> 16);
            px[3]            = 255;
        }
        copy_alpha_row(p, out, r, pixels);
    }
}

RgbaThreading& threading_state() {
    static RgbaThreading state;
    return state;
}

int32_t system_hardware_threads() {
    return static_cast<int32_t>(std::thread::hardware_concurrency());
}

bool system_start(std::thread& thread, std::function<void()> body) {
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

void rgba_rows_from_rgb_planes_8(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                                 int32_t pixels, int32_t first_row, int32_t end_row) {
    convert_rows<uint8_t, true>(picture, destination, destination_stride, pixels, first_row, end_row);
}

void rgba_rows_from_yuv_8(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                          int32_t pixels, int32_t first_row, int32_t end_row) {
    const bool planar = !picture.monochrome && !picture.interleaved_chroma && picture.u_plane != nullptr &&
                        picture.v_plane != nullptr;
    if (planar && picture.chroma_x_shift == 1) {
        convert_rows_8_planar<1>(picture, destination, destination_stride, pixels, first_row, end_row);
        return;
    }
    if (planar && picture.chroma_x_shift == 0) {
        convert_rows_8_planar<0>(picture, destination, destination_stride, pixels, first_row, end_row);
        return;
    }
    convert_rows<uint8_t, false>(picture, destination, destination_stride, pixels, first_row, end_row);
}

void rgba_rows_from_rgb_planes_16(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                                  int32_t pixels, int32_t first_row, int32_t end_row) {
    convert_rows<uint16_t, true>(picture, destination, destination_stride, pixels, first_row, end_row);
}

void rgba_rows_from_yuv_16(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                           int32_t pixels, int32_t first_row, int32_t end_row) {
    convert_rows<uint16_t, false>(picture, destination, destination_stride, pixels, first_row, end_row);
}

void rgba_stripe_worker(const RgbaStripeTask& task) {
    const YuvPicture& p        = *task.picture;
    const bool        identity = p.matrix == kYuvMatrixIdentity;
    if (p.bit_depth == 8) {
        (identity ? rgba_rows_from_rgb_planes_8 : rgba_rows_from_yuv_8)(
            p, task.destination, task.destination_stride, task.pixels, task.first_row, task.end_row);
    } else {
        (identity ? rgba_rows_from_rgb_planes_16 : rgba_rows_from_yuv_16)(
            p, task.destination, task.destination_stride, task.pixels, task.first_row, task.end_row);
    }
}

int32_t rgba_stripe_first_row(int32_t rows, int32_t i, int32_t count) {
    return static_cast<int32_t>(static_cast<int64_t>(rows) * i / count);
}

int32_t rgba_stripe_count(int32_t pixels, int32_t rows, int32_t hardware_threads) {
    if (static_cast<int64_t>(pixels) * rows < kRgbaStripePixels) {
        return 1;
    }
    return std::clamp(hardware_threads, 1, kRgbaMaxStripes);
}

const RgbaThreading& rgba_threading() {
    return threading_state();
}

void rgba_set_threading(RgbaThreading threading) {
    threading_state() = std::move(threading);
}

void picture_to_rgba(const YuvPicture& picture, uint8_t* destination, int64_t destination_stride,
                     int32_t destination_width, int32_t destination_height) {
    if (picture.y_plane == nullptr || destination == nullptr || picture.bit_depth < 8 ||
        picture.bit_depth > 16) {
        return;
    }
    const int32_t pixels = std::min(destination_width, picture.width);
    const int32_t rows   = std::min(destination_height, picture.height);
    if (pixels <= 0 || rows <= 0) {
        return;
    }
    const RgbaThreading& threading = threading_state();
    const int32_t        hardware =
        threading.hardware_threads ? threading.hardware_threads() : system_hardware_threads();
    const int32_t               count = rgba_stripe_count(pixels, rows, hardware);
    std::vector<RgbaStripeTask> tasks(count);
    for (int32_t i = 0; i < count; ++i) {
        tasks[i] = RgbaStripeTask{rgba_stripe_first_row(rows, i + 1, count),
                                  rgba_stripe_first_row(rows, i, count),
                                  pixels,
                                  destination_stride,
                                  destination,
                                  &picture};
    }
    // A stripe whose thread cannot start is converted here after stripe 0, so the call always finishes
    // every row and never leaves a thread behind.
    std::vector<std::thread> threads(count);
    std::vector<bool>        started(count, false);
    for (int32_t i = 1; i < count; ++i) {
        const RgbaStripeTask* task = &tasks[i];
        auto                  body = [task] { rgba_stripe_worker(*task); };
        started[i] = threading.start ? threading.start(threads[i], body) : system_start(threads[i], body);
    }
    rgba_stripe_worker(tasks[0]);
    for (int32_t i = 1; i < count; ++i) {
        if (!started[i]) {
            rgba_stripe_worker(tasks[i]);
        }
    }
    for (int32_t i = 1; i < count; ++i) {
        if (threads[i].joinable()) {
            threads[i].join();
        }
    }
}
