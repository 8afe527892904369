// The presenter's device: the one GPU device of the program and what every GPU user (the scene, the post
// effects, the front end's drawing, the video overlay, the HUD, the presenter itself) makes its objects with,
// the frame's shared command buffer with its fence ring, the present settings, the scene's outputs for the
// next present and the pictures read back from the device saved as files. The presenter (port/window)
// starts and stops the device and presents through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gpu/gpu.h"

struct SDL_Window;

// What the GPU scene hands the presenter for a frame; all empty until the scene runs.
struct PortGpuSceneOutputs {
    plat::gpu::Buffer* shown        = nullptr;  // the scene's 8-bit picture, a byte per pixel
    uint32_t           shownSize    = 0;        // bytes
    plat::gpu::Buffer* shownRgb     = nullptr;  // the scene's RGB picture, a word per pixel
    uint32_t           shownRgbSize = 0;
    bool               fullColour   = false;  // the scene publishes RGB for the covered pixels
    // This frame's shown frame (PortGpuScene::record): the picture the compose would make, opaque RGBA words
    // at the frame's size, or null; a present takes it once (forget_gpu_scene_framed).
    plat::gpu::Buffer* framed        = nullptr;
    uint32_t           framedWidth   = 0;
    uint32_t           framedHeight  = 0;
    plat::gpu::Buffer* hudMask       = nullptr;  // non-zero bytes where the classic HUD panels are
    uint32_t           hudMaskSize   = 0;
    bool               renderView    = false;         // the scene draws the zoomed render view
    float              viewRect[4]   = {0, 0, 0, 0};  // its buffer rectangle on the map (x0, y0, w, h)
    bool               sceneOnGpu    = false;         // the GPU draws the scene: covered pixels are its own
    plat::gpu::Buffer* groundMap     = nullptr;       // the ground layer's palette indexes, a byte per texel
    uint32_t           groundMapSize = 0;
    plat::gpu::Buffer* groundRgb     = nullptr;  // the same as RGB words, in full colour
    uint32_t           groundRgbSize = 0;
    // What the HD pass reads of the scene's own buffers (all null while no scene ran on the GPU): the
    // marks, colour under and blend row planes and the ranks of the map picture, the tile ring and the
    // scene's raw bytes, which hold the fog grid.
    plat::gpu::Buffer* touched      = nullptr;
    uint32_t           touchedPlane = 0;        // bytes of one plane: the map picture's size
    plat::gpu::Buffer* ring         = nullptr;  // PortSceneSlot cells, ringColumns x ringRows
    uint32_t           ringColumns  = 0;
    uint32_t           ringRows     = 0;
    uint32_t           scrollX      = 0;  // the map position of the scene's origin
    uint32_t           scrollY      = 0;
    plat::gpu::Buffer* frameBytes   = nullptr;
    uint32_t           frameSize    = 0;
    plat::gpu::Buffer* tables       = nullptr;  // the list's colour tables (the warp flash's picture too)
    uint32_t           tablesSize   = 0;
    bool               fogOn        = false;
    uint32_t           fogBase      = 0;  // the view's first fog cell, bytes into frameBytes
    uint32_t           fogStride    = 0;
    const uint8_t*     fogTables    = nullptr;  // 32 shading tables of 256 bytes, kept until the next run
    uint32_t           mapWidth     = 0;        // the map picture's columns and rows (map pixels / mapStep)
    uint32_t           mapRows      = 0;
    uint32_t           mapStep      = 1;
    bool               hudRun       = false;  // the scene drew a render view onto the screen (zoomed)
    double             viewX = 0, viewY = 0, viewScale = 1;  // its camera from the scene's origin
    uint32_t           screenRows   = 0;                     // the screen rows of the map view
    plat::gpu::Buffer* hudMarks     = nullptr;  // a byte per screen pixel drawn over the render view
    uint32_t           hudMarksSize = 0;
    // While HD art fades: the scene's shown screen as it was before the HD renderer took its primitives
    // out (the classic frame the fade lays over the HD one); null when the scene made no copy this run.
    plat::gpu::Buffer* fadeCopy     = nullptr;
    uint32_t           fadeCopySize = 0;
};

struct PortGpuPresenter {
    plat::gpu::Device*           device              = nullptr;
    SDL_Window*                  window              = nullptr;
    bool                         claimed             = false;
    bool                         groundOn            = false;
    bool                         groundFullColour    = false;
    plat::gpu::TextureFormat     swapchainFormat     = plat::gpu::TextureFormat::kR8G8B8A8Unorm;
    plat::gpu::GraphicsPipeline* composeFullPipeline = nullptr;
    plat::gpu::Sampler*          nearestSampler      = nullptr;
    plat::gpu::Sampler*          linearSampler       = nullptr;
    plat::gpu::Texture*          frameTexture        = nullptr;
    plat::gpu::Buffer*           coverBuffer         = nullptr;
    // The compose pass's inputs as textures: the cover mask (uploaded with coverBuffer), and the scene's
    // 8-bit and RGB pictures copied from its buffers each frame.
    plat::gpu::Texture*          coverTexture          = nullptr;
    plat::gpu::Texture*          shownTexture          = nullptr;
    plat::gpu::Texture*          shownRgbTexture       = nullptr;
    int32_t                      frameWidth            = 0;
    int32_t                      frameHeight           = 0;
    uint32_t                     groundWidth           = 0;
    uint32_t                     groundRows            = 0;
    plat::gpu::GraphicsPipeline* composePipeline       = nullptr;
    plat::gpu::GraphicsPipeline* scalePipeline         = nullptr;
    plat::gpu::GraphicsPipeline* scaleFlatPipeline     = nullptr;  // a still view's scale pass
    plat::gpu::GraphicsPipeline* groundPipeline        = nullptr;
    plat::gpu::Texture*          groundTexture         = nullptr;
    int32_t                      groundTextureWidth    = 0;
    int32_t                      groundTextureHeight   = 0;
    bool                         hdTransition          = false;
    bool                         paletteUploaded       = false;
    bool                         frameShotOk           = false;
    bool                         windowShotOk          = false;
    int32_t                      frameShotState        = 0;  // 0 idle, 1 asked, 2 done
    plat::gpu::Texture*          paletteTexture        = nullptr;
    plat::gpu::TransferBuffer*   paletteUpload         = nullptr;
    plat::gpu::Texture*          indexTexture          = nullptr;
    plat::gpu::TransferBuffer*   indexUpload           = nullptr;
    plat::gpu::TransferBuffer*   frameUpload           = nullptr;  // a frame resolved on the processor
    plat::gpu::TransferBuffer*   frameDownload         = nullptr;
    plat::gpu::TransferBuffer*   coverUpload           = nullptr;
    uint32_t                     frameShotWidth        = 0;
    uint32_t                     frameShotHeight       = 0;
    char                         frameShotPath[260]    = {};
    int32_t                      windowShotState       = 0;
    uint32_t                     windowShotWidth       = 0;
    uint32_t                     windowShotHeight      = 0;
    char                         windowShotPath[260]   = {};
    uint32_t                     checkFrames           = 0;
    plat::gpu::Texture*          windowShotTexture     = nullptr;
    plat::gpu::TransferBuffer*   windowShotDownload    = nullptr;
    uint32_t                     checkMismatchedFrames = 0;
    uint32_t                     checkComposedFrames   = 0;
    uint64_t                     checkPixels           = 0;
    uint64_t                     checkCovered          = 0;
    uint64_t                     checkReadBack         = 0;  // bytes of the resolved frame read back
    char                         checkFirst[160]       = {};
    char                         errorText[512]        = {};
    plat::gpu::Fence*            fences[3]             = {};
    int32_t                      fenceIndex            = 0;
    int32_t                      pendingFramesAhead    = 0;
    uint64_t                     gpuWaitTicks          = 0;
    plat::gpu::CommandBuffer*    pendingCommandBuffer  = nullptr;
    float                        artSoftness           = 0;
};

// The process's presenter record (every handle none while stopped).
PortGpuPresenter&  gpu_presenter();
plat::gpu::Device* presenter_device();

// release_on_presenter: gives an object of the presenter's device back through its release function and
// clears the handle; nothing for a null one.
template <typename T, typename Release>
void release_on_presenter(T*& handle, Release fn) {
    if (handle != nullptr) {
        fn(presenter_device(), handle);
        handle = nullptr;
    }
}

// What the GPU scene publishes for the next present.
void set_gpu_scene_outputs(const PortGpuSceneOutputs& outputs);
// forget_gpu_scene_framed: the shown frame is dropped (it belongs to the frame it was made with).
void                       forget_gpu_scene_framed();
const PortGpuSceneOutputs& gpu_scene_outputs();
// gpu_scene_outputs_serial: the number of the outputs set last; each set_gpu_scene_outputs numbers them anew.
uint64_t gpu_scene_outputs_serial();

// --- the helpers every GPU user makes its objects with ---------------------------------------------------
// create_gpu_shader: a shader from SPIR-V words (the one form this program builds); none without a device.
plat::gpu::Shader* create_gpu_shader(const uint32_t* spirv, size_t spirv_words, const char* entry,
                                     plat::gpu::ShaderStage stage, uint32_t samplers,
                                     uint32_t storage_buffers, uint32_t uniform_buffers);
// create_fullscreen_vertex_shader: the full-screen triangle every full-screen pass draws with (VSMain,
// compiled into the program from port/device/shaders); none without a device.
plat::gpu::Shader*         create_fullscreen_vertex_shader();
plat::gpu::Texture*        create_gpu_texture(plat::gpu::TextureFormat format, uint32_t usage, uint32_t width,
                                              uint32_t height);
plat::gpu::TransferBuffer* create_transfer_buffer(plat::gpu::TransferUsage usage, uint32_t size);
// create_fullscreen_pipeline: one colour target, no vertex input; premultiplied blending or none.
plat::gpu::GraphicsPipeline* create_fullscreen_pipeline(plat::gpu::Shader*       vertex,
                                                        plat::gpu::Shader*       fragment,
                                                        plat::gpu::TextureFormat target, bool premultiplied);

// --- the frame's command buffer and the fence ring ------------------------------------------------------
// presenter_command_buffer: the frame's shared command buffer, acquired on first use; the GPU scene and the
// HD uploads record into it before the present.
plat::gpu::CommandBuffer* presenter_command_buffer();
plat::gpu::CommandBuffer* take_presenter_command_buffer();
void                      flush_presenter_command_buffer();
void                      submit_with_fence_ring(plat::gpu::CommandBuffer* command_buffer);
// Milliseconds waited on the ring's fences since the last call.
double take_gpu_wait_ms();
// wait_presenter_fences: every frame in the ring finished, the ring empty.
void wait_presenter_fences();

// --- present settings ----------------------------------------------------------------------------------
void set_frames_in_flight(int frames);
int  frames_in_flight();
void set_vsync(bool on);
// apply_present_vsync: the swapchain's present mode set now, the front end's frame open or not.
void apply_present_vsync(bool on);
bool presenter_has_vsync();
void apply_pending_present_settings();
// While the front end's frame is open, vsync and frames-ahead changes wait for the next frame begin.
void set_front_frame_open(bool open);

// save_rgba_image: 32-bit pixels (BGRA when bgra) as 24-bit RGB, a PNG when the name ends in ".png" (any
// case), else a BMP; written through a temporary name.
bool save_rgba_image(const uint8_t* pixels, uint32_t width, uint32_t height, const std::string& path,
                     bool bgra);
