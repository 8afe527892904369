// The video overlay: decoded video frames shown over the game picture by the GPU presenter.
//
// A frame's planes (Y, Cb and Cr; luma with interleaved chroma; luma alone; or planar G, B, R; 8 or 16 bits
// a sample; any chroma subsampling) are copied once into one upload buffer when the video player hands the
// frame over, uploaded and converted to RGB in 16-bit float on the GPU at the next present, then scaled into
// the window, aspect kept, by a separable cubic filter in two passes whose last one adds a dither that fades
// out at pure black and white.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

// A decoded frame as the video player hands it over; it owns none of the memory it points to.
struct PortVideoFrame {
    const uint8_t* planes[3]    = {nullptr, nullptr, nullptr};
    int64_t        strides[3]   = {0, 0, 0};  // bytes from one row to the next
    int32_t        width        = 0;
    int32_t        height       = 0;
    int32_t        chromaShiftX = 0;      // log2 of the subsampling across
    int32_t        chromaShiftY = 0;      // ... and down
    int32_t        bitDepth     = 8;      // up to 8: a byte a sample; above: 16-bit little-endian words
    bool           onePlane     = false;  // luma only
    bool           interleaved  = false;  // plane 1 holds Cb and Cr in turn
    int32_t        matrix       = 0;      // 0 BT.601, 1 BT.709, 2 BT.2020, 3 planar RGB (G, B, R)
    bool           fullRange    = false;
};

// The uniform block of PSVideoColour, 80 bytes in std140 order.
struct VideoColourParams {
    float gLevels[4];  // Y scale, Y offset, chroma scale, chroma offset
    float gToR[4];
    float gToG[4];
    float gToB[4];
    float gKind[4];  // interleaved chroma, luma only, planar RGB, unused
};
static_assert(sizeof(VideoColourParams) == 80);

// The uniform block of PSVideoScale, 48 bytes.
struct VideoScaleParams {
    float gScaleBox[4];   // the destination box: x, y, width, height
    float gScaleSrc[4];   // source width, height, shrink factor, 1 for the horizontal pass
    float gScaleMore[4];  // dither switch, dither seed
};
static_assert(sizeof(VideoScaleParams) == 48);

struct PortGpuVideoPlane {
    plat::gpu::Texture*      texture       = nullptr;
    plat::gpu::TextureFormat format        = plat::gpu::TextureFormat::kInvalid;
    int32_t                  width         = 0;
    int32_t                  height        = 0;
    int32_t                  bytesPerTexel = 0;
    uint32_t                 offset        = 0;  // in the upload buffer
    uint32_t                 pitch         = 0;  // bytes a row in the upload buffer
};

struct PortGpuVideo {
    plat::gpu::GraphicsPipeline* colourPipeline = nullptr;
    plat::gpu::GraphicsPipeline* scalePipeline  = nullptr;
    plat::gpu::GraphicsPipeline* finalPipeline  = nullptr;
    bool                         active         = false;
    bool                         pending        = false;
    PortGpuVideoPlane            planes[3];
    int32_t                      planeCount    = 0;
    plat::gpu::TransferBuffer*   upload        = nullptr;
    int32_t                      uploadSize    = 0;
    int32_t                      frameWidth    = 0;
    int32_t                      frameHeight   = 0;
    int32_t                      displayWidth  = 0;
    int32_t                      displayHeight = 0;
    int32_t                      stageWidth    = 0;
    int32_t                      stageHeight   = 0;
    VideoColourParams            colourParams  = {};
    plat::gpu::Texture*          rgbTexture    = nullptr;
    plat::gpu::Texture*          stageTexture  = nullptr;
    int32_t                      frameCounter  = 0;
};

// The process's overlay state (on the presenter's device).
PortGpuVideo& gpu_video();

// create_video_pipelines: PSVideoColour and PSVideoScale with the given full-screen vertex shader, the two
// 16-bit float pipelines and the one for the swapchain format; false when one did not build.
bool create_video_pipelines(plat::gpu::Shader* vertex);
// video_overlay_ready: frames handed over will be shown (the presenter runs and the pipelines built).
bool video_overlay_ready();
// submit_video_frame: the frame's planes into the upload buffer and its colour parameters; no frame (or one
// whose planes cannot be made) ends the overlay. The display size gives the aspect kept; 0 keeps the frame's.
void submit_video_frame(const PortVideoFrame* frame, int32_t display_width, int32_t display_height);
// convert_video_frame: a pending frame uploaded and converted into rgbTexture; before any drawing.
void convert_video_frame(plat::gpu::CommandBuffer* cb);
// draw_video_overlay: the converted frame scaled into the target of width x height, letterboxed.
void draw_video_overlay(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                        uint32_t height);
void release_video_pipelines();

// --- the arithmetic, shared with the tests' references ---------------------------------------------------
// video_colour_params: the colour block for a frame's depth, matrix and range.
VideoColourParams video_colour_params(const PortVideoFrame& frame);
// video_plane_layout: the planes a frame needs (textures none), laid out in the upload buffer; their count,
// 0 for a frame that cannot be shown. *upload_size gets the buffer's size.
int32_t video_plane_layout(const PortVideoFrame& frame, PortGpuVideoPlane planes[3], uint32_t* upload_size);
// The cubic filter's weight at distance t (in source texels over the widening).
float video_cubic_weight(float t);
// The published 32-bit integer hash "lowbias32", and the dither's noise in [-1, 1) at a pixel and seed.
uint32_t lowbias32(uint32_t x);
float    video_dither_noise(uint32_t x, uint32_t y, uint32_t seed);
