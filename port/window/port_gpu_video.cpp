/*
 * Shows decoded video frames as an overlay: planes of luma and colour samples become one RGBA
 * float texture on the GPU, which is then scaled into a target. A submit copies the frame's rows
 * into a transfer buffer and marks it pending; the conversion, recorded into a command buffer,
 * uploads the planes and fills the RGBA texture; the draw scales that texture in two passes. These
 * steps share one state object, and its `active` and `pending` flags decide what each of them
 * does. Pipelines must exist before a submit has any effect, and the conversion must be recorded
 * before the draw for the new frame to show.
 */
#include "port/window/port_gpu_video.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/gpu_sized_texture.h"
#include "port/window/port_gpu_presenter.h"

namespace gpu = plat::gpu;

namespace {

// The single overlay state: one video at a time, with its textures, buffer, pipelines and flags.
// `gpu_video` hands out this same object by reference, so changes made through it act directly on
// the functions below.
PortGpuVideo video;

// Larger frames than this are refused: no decoder gives them, and the sizes below then stay in 32 bits.
constexpr int32_t  kMaxSide       = 16384;
// Also keeps the finished size within the signed 32 bits that `uploadSize` stores it in.
constexpr uint64_t kMaxUploadSize = uint64_t{1} << 30;

// Rounds up to a multiple of `to`, which must not be zero and need not be a power of two: 1921 to
// 256 gives 2048, while 0 and exact multiples stay as they are. The sum is made in 64 bits, but
// the result must fit 32.
uint32_t round_up(uint64_t v, uint32_t to) {
    return static_cast<uint32_t>((v + to - 1) / to * to);
}

// Drops everything whose size depends on the frame, and leaves the pipelines alone. It walks the
// whole plane array instead of `planeCount`, because `make_planes` sets the count only after its
// loop and a half-built set must be released too.
void release_planes() {
    for (PortGpuVideoPlane& p : video.planes) {
        release_on_presenter(p.texture, gpu::release_texture);
        p = {};
    }
    release_on_presenter(video.rgbTexture, gpu::release_texture);
    release_on_presenter(video.stageTexture, gpu::release_texture);
    release_on_presenter(video.upload, gpu::release_transfer_buffer);
    video.planeCount  = 0;
    video.uploadSize  = 0;
    video.frameWidth  = 0;
    video.frameHeight = 0;
    video.stageWidth  = 0;
    video.stageHeight = 0;
}

// Tells whether the existing textures and buffer can take the new frame, which spares remaking
// them for each frame of a stream. Colour settings and display size are left out on purpose: they
// are stored afresh by each accepted submit and need no new texture.
bool same_planes(const PortGpuVideoPlane (&wanted)[3], int32_t count, int32_t w, int32_t h) {
    if (video.upload == nullptr || video.rgbTexture == nullptr || count != video.planeCount ||
        w != video.frameWidth || h != video.frameHeight) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const PortGpuVideoPlane& a = wanted[i];
        const PortGpuVideoPlane& b = video.planes[i];
        if (b.texture == nullptr || a.format != b.format || a.width != b.width || a.height != b.height ||
            a.offset != b.offset || a.pitch != b.pitch) {
            return false;
        }
    }
    return true;
}

// Replaces the whole set. The old one goes first, so a failure leaves no planes at all, and the
// caller then ends the overlay.
bool make_planes(const PortGpuVideoPlane (&wanted)[3], int32_t count, uint32_t upload_size, int32_t w,
                 int32_t h) {
    release_planes();
    for (int32_t i = 0; i < count; ++i) {
        video.planes[i]         = wanted[i];
        video.planes[i].texture = create_gpu_texture(wanted[i].format, gpu::kTextureSampler,
                                                     uint32_t(wanted[i].width), uint32_t(wanted[i].height));
        if (video.planes[i].texture == nullptr) {
            release_planes();
            return false;
        }
    }
    // Float and frame-sized: the conversion draws into it, and the first scaling pass samples it.
    video.rgbTexture =
        create_gpu_texture(gpu::TextureFormat::kR16G16B16A16Float,
                           gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(w), uint32_t(h));
    video.upload      = create_transfer_buffer(gpu::TransferUsage::kUpload, upload_size);
    video.planeCount  = count;
    video.uploadSize  = static_cast<int32_t>(upload_size);
    video.frameWidth  = w;
    video.frameHeight = h;
    if (video.rgbTexture == nullptr || video.upload == nullptr) {
        release_planes();
        return false;
    }
    return true;
}

// Takes the picture off the screen and frees its frame-sized objects; the pipelines stay, so a
// later submit can start the overlay again.
void end_overlay() {
    video.active = false;
    release_planes();
}

}  // namespace

PortGpuVideo& gpu_video() {
    return video;
}

// --- the arithmetic ---------------------------------------------------------------------------------------

VideoColourParams video_colour_params(const PortVideoFrame& frame) {
    VideoColourParams p{};
    const int32_t     depth = std::clamp(frame.bitDepth, 1, 16);
    const double      top   = std::ldexp(1.0, depth) - 1.0;
    // The textures hand samples back over 255 or 65535, whatever the depth inside them.
    const double m = depth <= 8 ? 255.0 : 65535.0;
    // Matrix 3 takes full-range levels whatever `fullRange` says. For 10 bits the scale is
    // 65535/1023, so code 1023 becomes 1.0, and the chroma offset is -512/1023, which puts the
    // middle code 512 at zero.
    if (frame.fullRange || frame.matrix == 3) {
        p.gLevels[0] = static_cast<float>(m / top);
        p.gLevels[1] = 0.0f;
        p.gLevels[2] = static_cast<float>(m / top);
        p.gLevels[3] = static_cast<float>(-std::ldexp(1.0, depth - 1) / top);
    } else {
        // Limited range is defined on 8-bit codes (16..235 luma, 16..240 chroma); deeper samples scale them.
        const double unit = std::ldexp(1.0, depth - 8);
        // With 10 bits, unit is 4 and the luma scale 65535/876: code 64 gives 64/876 - 16/219 = 0,
        // and code 940 gives 940/876 - 16/219 = 1.
        p.gLevels[0]      = static_cast<float>(m / (unit * 219.0));
        p.gLevels[1]      = static_cast<float>(-16.0 / 219.0);
        p.gLevels[2]      = static_cast<float>(m / (unit * 224.0));
        p.gLevels[3]      = static_cast<float>(-128.0 / 224.0);
    }
    static constexpr double kKr[3] = {0.299, 0.2126, 0.2627};
    static constexpr double kKb[3] = {0.114, 0.0722, 0.0593};
    // A value outside 0 to 2, matrix 3 included, falls back to row 0, so the tables are never read
    // out of bounds.
    const int32_t           row    = frame.matrix >= 0 && frame.matrix <= 2 ? frame.matrix : 0;
    const double            kr = kKr[row], kb = kKb[row], kg = 1.0 - kr - kb;
    p.gToR[0]  = 1.0f;
    p.gToR[2]  = static_cast<float>(2.0 * (1.0 - kr));
    p.gToG[0]  = 1.0f;
    // Green follows from luma being kr*R + kg*G + kb*B, solved for G. Row 0 gives about -0.344 and
    // -0.714 here, beside 1.402 for red and 1.772 for blue.
    p.gToG[1]  = static_cast<float>(-2.0 * kb * (1.0 - kb) / kg);
    p.gToG[2]  = static_cast<float>(-2.0 * kr * (1.0 - kr) / kg);
    p.gToB[0]  = 1.0f;
    p.gToB[1]  = static_cast<float>(2.0 * (1.0 - kb));
    p.gKind[0] = frame.interleaved && !frame.onePlane ? 1.0f : 0.0f;
    p.gKind[1] = frame.onePlane ? 1.0f : 0.0f;
    p.gKind[2] = frame.matrix == 3 ? 1.0f : 0.0f;
    return p;
}

// Works out the plane textures and their places in one upload buffer, without touching the GPU. It
// returns the number of planes, or 0 with a size of 0 for a frame it refuses; `planes` may then be
// partly filled and must not be used.
int32_t video_plane_layout(const PortVideoFrame& frame, PortGpuVideoPlane planes[3], uint32_t* upload_size) {
    *upload_size = 0;
    for (int i = 0; i < 3; ++i) {
        planes[i] = {};
    }
    const int32_t w = frame.width, h = frame.height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || frame.bitDepth < 1 || frame.bitDepth > 16 ||
        frame.chromaShiftX < 0 || frame.chromaShiftX > 4 || frame.chromaShiftY < 0 ||
        frame.chromaShiftY > 4) {
        return 0;
    }
    const int32_t b     = frame.bitDepth <= 8 ? 1 : 2;
    const auto    luma  = b == 1 ? gpu::TextureFormat::kR8Unorm : gpu::TextureFormat::kR16Unorm;
    const auto    pair  = b == 1 ? gpu::TextureFormat::kR8G8Unorm : gpu::TextureFormat::kR16G16Unorm;
    // Chroma sizes round up, so that an odd last column or row keeps its colour: a width of 5 with
    // shift 1 gives 3, not 2.
    const int32_t cw    = (w + (1 << frame.chromaShiftX) - 1) >> frame.chromaShiftX;
    const int32_t ch    = (h + (1 << frame.chromaShiftY) - 1) >> frame.chromaShiftY;
    int32_t       count = 0;
    planes[count++]     = {nullptr, luma, w, h, b, 0, 0};
    if (!frame.onePlane) {
        if (frame.interleaved) {
            planes[count++] = {nullptr, pair, cw, ch, 2 * b, 0, 0};
        } else {
            planes[count++] = {nullptr, luma, cw, ch, b, 0, 0};
            planes[count++] = {nullptr, luma, cw, ch, b, 0, 0};
        }
    }
    uint64_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        PortGpuVideoPlane& p   = planes[i];
        const uint64_t     row = uint64_t(p.bytesPerTexel) * uint64_t(p.width);
        // A missing plane or rows that overlap their neighbours would read outside the decoder's picture.
        if (frame.planes[i] == nullptr || frame.strides[i] < static_cast<int64_t>(row)) {
            return 0;
        }
        // Planes start at multiples of 512 and rows at multiples of 256. A 1920x1080 frame of 8
        // bits with halved chroma in separate planes has pitches 2048, 1024 and 1024, offsets 0,
        // 2211840 and 2764800, and 3317760 bytes in all.
        at       = round_up(at, 512);
        p.offset = static_cast<uint32_t>(at);
        p.pitch  = round_up(row, 256);
        at += uint64_t(p.pitch) * uint64_t(p.height);
        if (at > kMaxUploadSize) {
            return 0;
        }
    }
    *upload_size = static_cast<uint32_t>(at);
    return count;
}

// Weight of a texel at distance `t` from the sampling point; `t` must not be negative, as the
// polynomials hold for distances only. It is 1 at 0 and 0 at 1 and from 2 on. Halfway between
// texels the four weights are -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1, so flat
// areas keep their level.
float video_cubic_weight(float t) {
    if (t < 1.0f) {
        return 1.5f * t * t * t - 2.5f * t * t + 1.0f;
    }
    if (t < 2.0f) {
        return -0.5f * t * t * t + 2.5f * t * t - 4.0f * t + 2.0f;
    }
    return 0.0f;
}

// Mixes the bits so that neighbouring inputs give unrelated outputs. Each step can be undone, so
// different inputs never collide, and 0 stays 0.
uint32_t lowbias32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Repeatable noise for a pixel and seed. The hashes are chained, so x, y and seed each affect the
// result. Adding two 16-bit values gives a triangular spread around 0, from -1 to just under 1:
// sums of 0, 65536 and 131070 give -1, 0 and about 0.99997.
float video_dither_noise(uint32_t x, uint32_t y, uint32_t seed) {
    const uint32_t a  = lowbias32(seed);
    const uint32_t b  = lowbias32(y + a);
    const uint32_t c  = lowbias32(x + b);
    const uint32_t u1 = c & 0xFFFFu;
    const uint32_t u2 = lowbias32(c) & 0xFFFFu;
    return static_cast<float>(u1 + u2) / 65536.0f - 1.0f;
}

// --- pipelines --------------------------------------------------------------------------------------------

bool create_video_pipelines(gpu::Shader* vertex) {
    release_video_pipelines();
    if (presenter_device() == nullptr || vertex == nullptr) {
        return false;
    }
    gpu::Shader* colour = create_presenter_shader("PSVideoColour", gpu::ShaderStage::kFragment, 3, 0, 1);
    gpu::Shader* scale  = create_presenter_shader("PSVideoScale", gpu::ShaderStage::kFragment, 1, 0, 1);
    if (colour != nullptr && scale != nullptr) {
        const auto half      = gpu::TextureFormat::kR16G16B16A16Float;
        video.colourPipeline = create_fullscreen_pipeline(vertex, colour, half, false);
        video.scalePipeline  = create_fullscreen_pipeline(vertex, scale, half, false);
        // Same scaling shader as above, but built for the swapchain's format, so the target given
        // to `draw_video_overlay` must have that format.
        video.finalPipeline =
            create_fullscreen_pipeline(vertex, scale, gpu_presenter().swapchainFormat, false);
    }
    release_on_presenter(colour, gpu::release_shader);
    release_on_presenter(scale, gpu::release_shader);
    if (video.colourPipeline == nullptr || video.scalePipeline == nullptr || video.finalPipeline == nullptr) {
        // Half a set would convert frames that can never be drawn: without all three none is kept.
        release_video_pipelines();
        return false;
    }
    return true;
}

// Testing the last pipeline is enough, because `create_video_pipelines` never leaves a partial
// set.
bool video_overlay_ready() {
    return presenter_device() != nullptr && video.finalPipeline != nullptr;
}

void release_video_pipelines() {
    release_planes();
    release_on_presenter(video.colourPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(video.scalePipeline, gpu::release_graphics_pipeline);
    release_on_presenter(video.finalPipeline, gpu::release_graphics_pipeline);
    video.active  = false;
    video.pending = false;
}

// --- a frame ----------------------------------------------------------------------------------------------

void submit_video_frame(const PortVideoFrame* frame, int32_t display_width, int32_t display_height) {
    if (!video_overlay_ready()) {
        return;
    }
    video.pending = false;
    if (frame == nullptr) {
        end_overlay();
        return;
    }
    PortGpuVideoPlane wanted[3];
    uint32_t          upload_size = 0;
    const int32_t     count       = video_plane_layout(*frame, wanted, &upload_size);
    if (count == 0) {
        end_overlay();
        return;
    }
    if (!same_planes(wanted, count, frame->width, frame->height) &&
        !make_planes(wanted, count, upload_size, frame->width, frame->height)) {
        end_overlay();
        return;
    }
    auto* to = static_cast<uint8_t*>(gpu::map_transfer_buffer(presenter_device(), video.upload, true));
    if (to == nullptr) {
        end_overlay();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const PortGpuVideoPlane& p   = video.planes[i];
        const size_t             row = size_t(p.bytesPerTexel) * size_t(p.width);
        for (int32_t r = 0; r < p.height; ++r) {
            // Source stride and buffer pitch are independent, so rows are copied one at a time,
            // and only their used bytes: the decoder's padding is not read.
            std::memcpy(to + p.offset + size_t(r) * p.pitch, frame->planes[i] + r * frame->strides[i], row);
        }
    }
    gpu::unmap_transfer_buffer(presenter_device(), video.upload);
    video.colourParams  = video_colour_params(*frame);
    // The display size sets only the shape on screen: a 1440x1080 frame with a display size of
    // 1920x1080 is shown at 16:9. Values below 1 fall back to the frame's own size.
    video.displayWidth  = display_width >= 1 ? display_width : frame->width;
    video.displayHeight = display_height >= 1 ? display_height : frame->height;
    video.pending       = true;
    video.active        = true;
}

// Records the upload and the conversion to RGBA once per submitted frame; without a pending one it
// does nothing, and later draws reuse the texture already filled.
void convert_video_frame(gpu::CommandBuffer* cb) {
    if (cb == nullptr || !video.active || !video.pending || video.rgbTexture == nullptr) {
        return;
    }
    video.pending       = false;
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    for (int32_t i = 0; i < video.planeCount; ++i) {
        const PortGpuVideoPlane& p = video.planes[i];
        gpu::upload_to_texture(
            copy, {video.upload, p.offset, p.pitch / uint32_t(p.bytesPerTexel), uint32_t(p.height)},
            {p.texture, 0, 0, uint32_t(p.width), uint32_t(p.height)}, true);
    }
    gpu::end_copy_pass(copy);

    PortGpuPresenter&    pr = gpu_presenter();
    gpu::ColorTargetInfo target;
    target.texture        = video.rgbTexture;
    target.load_op        = gpu::LoadOp::kDontCare;
    target.cycle          = true;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, target);
    gpu::bind_graphics_pipeline(pass, video.colourPipeline);
    gpu::Viewport vp;
    vp.w = static_cast<float>(video.frameWidth);
    vp.h = static_cast<float>(video.frameHeight);
    gpu::set_viewport(pass, vp);
    // The shader was created with three samplers, so all three slots get a texture even when the
    // frame has fewer planes: an interleaved pair fills both chroma slots, and a single plane
    // fills all three.
    gpu::Texture* plane1 = video.planeCount > 1 ? video.planes[1].texture : video.planes[0].texture;
    gpu::Texture* plane2 = video.planeCount > 2 ? video.planes[2].texture : plane1;
    // Luma has the size of the target, so nearest reads exactly one texel per pixel; chroma may be
    // smaller and is interpolated.
    gpu::TextureSamplerBinding samplers[3] = {
        {video.planes[0].texture, pr.nearestSampler}, {plane1, pr.linearSampler}, {plane2, pr.linearSampler}};
    gpu::bind_fragment_samplers(pass, 0, samplers, 3);
    gpu::push_fragment_uniform_data(cb, 0, &video.colourParams, sizeof video.colourParams);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
}

// Scales the converted picture in two passes, first across and then down, which needs far fewer
// texture reads than filtering both directions at once. It can run for many presents per video
// frame.
void draw_video_overlay(gpu::CommandBuffer* cb, gpu::Texture* target, uint32_t width, uint32_t height) {
    if (cb == nullptr || target == nullptr || !video.active || video.rgbTexture == nullptr) {
        return;
    }
    GpuRect rect =
        fit_rect(float(width), float(height), float(video.displayWidth), float(video.displayHeight));
    // Whole-pixel position and size keep the viewport on the pixel grid; a target too small for
    // even one pixel draws nothing.
    rect.x        = std::floor(rect.x);
    rect.y        = std::floor(rect.y);
    const auto rw = static_cast<int32_t>(rect.w);
    const auto rh = static_cast<int32_t>(rect.h);
    if (rw <= 0 || rh <= 0) {
        return;
    }
    // The intermediate texture has the final width but the frame's height, so it depends on the
    // target too and is checked at each draw. A 1920x1080 frame shown at 1280x720 goes through
    // 1280x1080.
    if (!gpu::ensure_sized_texture(presenter_device(), gpu::TextureFormat::kR16G16B16A16Float,
                                   gpu::kTextureSampler | gpu::kTextureColorTarget, rw, video.frameHeight,
                                   &video.stageTexture, &video.stageWidth, &video.stageHeight)) {
        return;
    }
    PortGpuPresenter& pr = gpu_presenter();
    const float       fw = static_cast<float>(video.frameWidth);
    const float       fh = static_cast<float>(video.frameHeight);

    gpu::ColorTargetInfo stage;
    stage.texture         = video.stageTexture;
    stage.load_op         = gpu::LoadOp::kDontCare;
    stage.cycle           = true;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, stage);
    gpu::bind_graphics_pipeline(pass, video.scalePipeline);
    gpu::Viewport vp;
    vp.w = static_cast<float>(rw);
    vp.h = fh;
    gpu::set_viewport(pass, vp);
    gpu::TextureSamplerBinding from = {video.rgbTexture, pr.nearestSampler};
    gpu::bind_fragment_samplers(pass, 0, &from, 1);
    // The third value is the shrink ratio, source over destination: 1920 to 1280 gives 1.5, and
    // enlarging gives less than 1. The cap of 8 bounds it for extreme reductions, such as 16384 to
    // 1024.
    const VideoScaleParams across = {
        {0, 0, float(rw), fh}, {fw, fh, std::min(8.0f, fw / float(rw)), 1.0f}, {0, 0, 0, 0}};
    gpu::push_fragment_uniform_data(cb, 0, &across, sizeof across);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);

    gpu::ColorTargetInfo out;
    out.texture = target;
    // Loading keeps what the target already shows outside the video's rectangle.
    out.load_op = gpu::LoadOp::kLoad;
    pass        = gpu::begin_render_pass(cb, out);
    gpu::bind_graphics_pipeline(pass, video.finalPipeline);
    vp   = {};
    vp.x = rect.x;
    vp.y = rect.y;
    vp.w = float(rw);
    vp.h = float(rh);
    gpu::set_viewport(pass, vp);
    from = {video.stageTexture, pr.nearestSampler};
    gpu::bind_fragment_samplers(pass, 0, &from, 1);
    // Advances with each draw, even when the same video frame is shown again, so the number passed
    // in the last vector differs from one draw to the next.
    video.frameCounter          = static_cast<int32_t>((uint32_t(video.frameCounter) + 1u) & 0x7FFFFFFFu);
    const VideoScaleParams down = {{rect.x, rect.y, float(rw), float(rh)},
                                   {float(rw), fh, std::min(8.0f, fh / float(rh)), 0.0f},
                                   {1.0f, float((video.frameCounter + 1) % 65536), 0, 0}};
    gpu::push_fragment_uniform_data(cb, 0, &down, sizeof down);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
}
