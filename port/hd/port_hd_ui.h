// The HD UI overlay: the pictures the console panel lists each frame (command icons and buttons, the
// wireframe, the portrait, the bars, the resource icons) drawn from their HD atlases over the HD console,
// each centred in its box; the classic text pixels the panel lists stay on top. The boxes the overlay owns
// show the HD console under it whatever the classic frame holds there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/hd/port_hd_art.h"
#include "port/hd/port_modart.h"

inline constexpr int32_t kHdUiItems     = 64;
inline constexpr int32_t kHdUiTextBoxes = 16;
inline constexpr int32_t kHdUiOwned     = 32;
inline constexpr int32_t kHdUiPortrait  = 16;  // the panel's picture
inline constexpr int32_t kHdUiModEntry  = 17;  // an entry of the mod UI atlas

// One picture the console panel asks for.
struct PortHdUiItem {
    // kind 4: value is the wireframe's sub-picture; bars: the percentage filled; a mod entry: index is its
    // atlas key and value the class it draws (0 an icon, 1 to 6 a wireframe's).
    int32_t                 kind   = 0;  // 0 to 8 a kind of console contents, 16 the portrait, 17 a mod entry
    int32_t                 index  = 0;  // the frame (kind 4: the wireframe), or the mod entry's atlas key
    int32_t                 value  = 0;
    std::array<int32_t, 4>  box    = {};  // x, y, width, height in frame pixels
    std::array<int32_t, 2>  offset = {};  // the picture's shift in frame pixels, a signed byte each
    int32_t                 tint_count = 0;
    std::array<uint8_t, 16> tints      = {};  // palette indexes, the brightest of which tints the picture
};

// A box of classic text pixels that stay on top: one bit a pixel, row by row.
struct PortHdTextBox {
    std::array<int32_t, 4>  box  = {};  // x, y, width, height in frame pixels (at most 256 pixels)
    std::array<uint32_t, 8> bits = {};
};

// Fragment uniform 0 of PSHdUi (std140).
struct PortHdUiParams {
    int32_t  dst[kHdUiItems][4];  // target x, y, width, height
    int32_t  src[kHdUiItems][4];  // source x, y, texture kind, flag
    float    tint[kHdUiItems][4];
    int32_t  text[kHdUiTextBoxes][4];
    uint32_t text_bits[kHdUiTextBoxes * 2][4];
    uint32_t count;
    float    scale;
    uint32_t texts;
    uint32_t unused;
};
static_assert(sizeof(PortHdUiParams) == 3856);

// The texture kinds PSHdUi samples from.
inline constexpr int32_t kHdUiIcons     = 0;
inline constexpr int32_t kHdUiButtons   = 1;
inline constexpr int32_t kHdUiWire      = 2;
inline constexpr int32_t kHdUiPicture   = 3;
inline constexpr int32_t kHdUiBars      = 4;
inline constexpr int32_t kHdUiResources = 5;
inline constexpr int32_t kHdUiMod       = 6;  // the mod's icon atlas: brightness and class a pixel

// What the overlay has on the device for this frame's items.
struct PortHdUiArt {
    std::array<const PortHdConsoleContents*, kHdContentKinds> contents = {};  // uploaded, per kind
    int32_t          wire_frame      = -1;  // the wireframe frame uploaded, and its size
    int32_t          wire_width      = 0;
    int32_t          wire_height     = 0;
    bool             portrait        = false;  // the portrait picture uploaded, its size and fitting flag
    int32_t          portrait_width  = 0;
    int32_t          portrait_height = 0;
    int32_t          portrait_flag   = 0;
    const PortModUi* mod_ui          = nullptr;  // the mod's icon atlas uploaded
};

// hd_ui_params
// The overlay's quads (at most 64, in the items' order, skipping items whose art is not uploaded and mod
// entries whose key the uploaded atlas does not place), text boxes (at most 16) and the boxes it owns (at
// most 32, no two at the same place, the resource icons' own boxes left out) at the scale.
PortHdUiParams hd_ui_params(const std::vector<PortHdUiItem>& items, const std::vector<PortHdTextBox>& texts,
                            const PortHdUiArt& art, const uint8_t* palette, int32_t scale,
                            std::vector<std::array<int32_t, 4>>* owned);

// The portrait picture the console panel hands over: RGBA rows top to bottom.
struct PortHdUiPicture {
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<uint8_t> pixels;
    uint32_t             changes = 0;  // counts changes of the picture
    int32_t              flag    = 0;  // 1: fit inside the box, 0: fill it
};

// The overlay on the device: its pipeline, the contents' atlases, the wireframe frame and the portrait.
class PortHdUiGpu {
public:
    explicit PortHdUiGpu(plat::gpu::Device* device);
    ~PortHdUiGpu();
    PortHdUiGpu(const PortHdUiGpu&)            = delete;
    PortHdUiGpu& operator=(const PortHdUiGpu&) = delete;

    bool ready() const { return pipeline_ != nullptr; }

    // upload: the art the items need and does not hold yet, through the copy pass: each contents' atlas
    // once, the one wireframe frame an item names, the portrait when its change count moved.
    // `contents(kind)` answers the loaded contents of a kind or null.
    using ContentsOf = std::function<const PortHdConsoleContents*(int32_t kind)>;
    void upload(plat::gpu::CopyPass* copy, const std::vector<PortHdUiItem>& items, const ContentsOf& contents,
                const PortHdUiPicture* portrait);
    // upload_mod_ui: the mod's icon atlas up when its serial differs from the one up, dropped without one.
    void upload_mod_ui(plat::gpu::CopyPass* copy, std::shared_ptr<const PortModUi> atlas);
    void release();

    // prepare: this frame's parameters from the items and text boxes over what is uploaded.
    void     prepare(const std::vector<PortHdUiItem>& items, const std::vector<PortHdTextBox>& texts,
                     const uint8_t* palette, int32_t scale);
    uint32_t count() const { return params_.count; }
    const PortHdUiArt&                         art() const { return art_; }
    const std::vector<std::array<int32_t, 4>>& owned() const { return owned_; }
    const PortHdUiParams&                      params() const { return params_; }

    // draw: the overlay over the target (premultiplied); nothing without quads and text boxes.
    void draw(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, plat::gpu::Texture* classic) const;

private:
    plat::gpu::Device*                               device_           = nullptr;
    plat::gpu::GraphicsPipeline*                     pipeline_         = nullptr;
    plat::gpu::Sampler*                              nearest_          = nullptr;
    plat::gpu::Sampler*                              linear_           = nullptr;
    std::array<plat::gpu::Texture*, kHdContentKinds> atlases_          = {};
    plat::gpu::Texture*                              wire_             = nullptr;
    plat::gpu::Texture*                              portrait_         = nullptr;
    uint32_t                                         portrait_changes_ = 0;
    plat::gpu::Texture*                              mod_              = nullptr;
    std::shared_ptr<const PortModUi>                 mod_ui_;
    PortHdUiArt                                      art_;
    PortHdUiParams                                   params_{};
    std::vector<std::array<int32_t, 4>>              owned_;
};
