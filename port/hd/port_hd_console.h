// The HD console: in a game shown with HD art the race's HD console pieces replace the classic console in
// the HD frame wherever the frame still shows the classic console's own art, so that what the engine drew
// on the console (buttons, text, the minimap) stays. The console panel registers the console's mask (its
// classic art's palette indexes) and where its pieces stand; the hole map tells the base pass where the
// HD pieces leave holes through which the map shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/hd/port_hd_art.h"

// The console mask as the console panel laid it out.
struct PortHdConsoleMask {
    std::vector<uint8_t>   bytes;  // width x rows palette indexes, 0 where the console is transparent
    int32_t                width    = 0;
    int32_t                rows     = 0;
    int32_t                x        = 0;   // in frame pixels; the rows end at the frame's bottom
    int32_t                console  = -1;  // 0 to 3, -1 none
    std::array<int32_t, 3> pieces   = {};  // each piece's x in frame pixels
    uint32_t               revision = 0;   // counts changes of the mask and of the pieces' places
};

// set_console_mask
// With bytes and a positive width and rows: keeps a copy, puts the three pieces at the x offset and takes
// the console id (above 3 becomes -1); otherwise no console. Either way the mask counts as changed.
void set_console_mask(const uint8_t* bytes, int32_t width, int32_t rows, int32_t x, int32_t console);
// set_console_piece_offsets: the pieces in the art's order (left, right, middle) at those x (frame pixels,
// where each piece's part of the classic console stands); the hole map is rebuilt.
void                     set_console_piece_offsets(int32_t left, int32_t right, int32_t middle);
const PortHdConsoleMask& hd_console_mask();

// build_hd_hole_map
// The frame-sized map of where the HD console leaves the classic console's pixels uncovered: for each mask
// pixel with value v, 0 when every one of its s x s HD sub-pixels is opaque in some piece (the pieces stand
// on the frame's bottom edge), else v. 0 outside the console's rows.
std::vector<uint8_t> build_hd_hole_map(const PortHdConsoleMask& mask, const PortHdConsoleArt& art,
                                       int32_t scale, int32_t frame_width, int32_t frame_height);

// Fragment uniform 0 of PSHdConsole (std140).
struct PortHdConsoleParams {
    int32_t  piece[3][4];  // x, y, width, height in target pixels
    uint32_t pieces;
    float    scale;
    uint32_t art_x, art_w, art_h;
    uint32_t console_rows;
    uint32_t owned_count;
    uint32_t unused;
    int32_t  owned[32][4];
};
static_assert(sizeof(PortHdConsoleParams) == 592);

// The uploaded console: its pieces, the mask and the hole map, on the device.
class PortHdConsoleGpu {
public:
    explicit PortHdConsoleGpu(plat::gpu::Device* device);
    ~PortHdConsoleGpu();
    PortHdConsoleGpu(const PortHdConsoleGpu&)            = delete;
    PortHdConsoleGpu& operator=(const PortHdConsoleGpu&) = delete;

    // Whether the console pipeline exists.
    bool ready() const { return pipeline_ != nullptr; }

    // upload
    // The console's pieces (when the art or the mask changed), the mask and, for the frame size, the hole
    // map, through the copy pass; answers whether the console is in use (all its pieces uploaded).
    bool upload(plat::gpu::CopyPass* copy, const PortHdConsoleArt* art, const PortHdConsoleMask& mask,
                int32_t scale, int32_t frame_width, int32_t frame_height);
    void release();

    bool               in_use() const { return in_use_; }
    plat::gpu::Buffer* hole_map() const { return in_use_ ? hole_ : nullptr; }

    // params: the pieces' places in the target of the scale; `console_rows` the scene's rows when its marks
    // are given unzoomed, else 0.
    PortHdConsoleParams params(int32_t scale, int32_t target_height, uint32_t console_rows) const;

    // draw
    // The console over the target (not blended): where a piece is opaque and the frame shows the console's
    // own colour, or the map shows with no classic drawing over it.
    void draw(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, plat::gpu::Texture* classic,
              plat::gpu::Buffer* cover, plat::gpu::Buffer* touched, const PortHdConsoleParams& params,
              const float* palette) const;

private:
    plat::gpu::Device*                    device_   = nullptr;
    plat::gpu::GraphicsPipeline*          pipeline_ = nullptr;
    plat::gpu::Sampler*                   nearest_  = nullptr;
    std::array<plat::gpu::Texture*, 3>    pieces_   = {};
    std::array<std::array<int32_t, 3>, 3> sizes_    = {};  // width, height, x offset of each piece
    const PortHdConsoleArt*               art_      = nullptr;
    uint32_t                              revision_ = 0;
    plat::gpu::Buffer*                    mask_     = nullptr;
    plat::gpu::Buffer*                    hole_     = nullptr;
    int32_t                               hole_w_ = 0, hole_h_ = 0, hole_scale_ = 0;
    PortHdConsoleMask                     mask_copy_;
    bool                                  in_use_ = false;
};

// upload_gpu_buffer
// A storage buffer (graphics read) of the size rounded up to 4, zero past the bytes, filled through an
// upload buffer in the copy pass; null when it cannot be made.
plat::gpu::Buffer* upload_gpu_buffer(plat::gpu::Device* device, plat::gpu::CopyPass* copy,
                                     const uint8_t* bytes, uint32_t size);
