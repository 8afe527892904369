// The frame's HD items: every primitive of the recorded scene that has HD art is taken out of the classic
// scene and becomes an HD item; the GPU scene draws what is left. A primitive taken out gets kind word 0;
// every other one carries, in the high half of its kind word, the number of HD items before it, by which
// the GPU scene orders its own drawing against the HD items. Uploads of new art are limited to 4
// animations a frame, so that a burst of new art never stalls a frame: the rest stay classic a little
// longer. Presentation only: nothing here feeds game state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "port/hd/port_hd_anim.h"
#include "port/scene/port_scene_recorder.h"

inline constexpr int32_t  kHdUploadsPerFrame = 4;
inline constexpr int32_t  kHdArtSlots        = 16384;
inline constexpr int32_t  kHdBatchArt        = 8;  // animations of one batched draw (16 samplers)
inline constexpr uint32_t kHdKindsAll        = 63;

enum PortHdKind : int32_t {
    kHdKindSprite      = 0,
    kHdKindShadow      = 1,
    kHdKindTranslucent = 2,
    kHdKindDistortion  = 3,
    kHdKindCloaking    = 4,
    kHdKindWarpFlash   = 5,
};

// The HD kind of a primitive kind (its low byte), or -1 for kinds never drawn in HD.
int32_t hd_kind_of_primitive(uint32_t kind);
// The kind's name in the draw log ("a sprite", "a shadow", ...).
const char* hd_kind_name(int32_t hd_kind);

struct PortHdItem {
    const PortHdAnim*        art                 = nullptr;
    int32_t                  image               = 0;
    int32_t                  frame               = 0;
    bool                     mirrored            = false;
    int32_t                  kind                = 0;
    int32_t                  centre_x            = 0;  // of the classic frame's canvas, in game pixels
    int32_t                  centre_y            = 0;
    bool                     fogged              = false;
    int32_t                  table               = -1;  // byte offset in the scene's tables
    int32_t                  player              = -1;
    bool                     takes_player_colour = false;
    int32_t                  base_index          = 0;  // the remap's entry 8: the player colour's first index
    std::array<int16_t, 256> values              = {};  // distortion and cloaking
    int32_t                  threshold           = 0;
    int32_t                  blend_rows          = 0;  // translucent: whole rows of its blend table that fit
    int32_t                  warp_x = 0, warp_y = 0, warp_width = 0, warp_height = 0;
    uint32_t                 rank = 0;  // the item's index, capped at 65,535
};

// One draw: a single item, or a batch of items over at most kHdBatchArt animations.
struct PortHdRun {
    bool                 batch = false;
    size_t               first = 0;  // first item
    size_t               count = 0;
    std::vector<int32_t> arts;  // the art ids of a batch, in order of first use
};

// The switches the frame follows (the live tunables `hd.kinds`, `hd.mods`, `hd.lighting`).
struct PortHdItemSwitches {
    uint32_t kinds    = kHdKindsAll;
    float    mods     = 1.0f;
    float    lighting = 0.0f;
    bool     active   = false;  // HD sprites are drawn this frame (art mix above 0, the store open)
};

// What the frame asks of the rest of the program; tests hand in fakes.
struct PortHdItemHooks {
    std::function<const PortHdAnim*(int32_t image)> request_image;  // images below 999
    std::function<bool(int32_t image)>              arriving;       // asked for, not loaded or missing yet
    std::function<const PortHdAnim*(int32_t id)>    mod_anim;       // ids of 999 and above
    std::function<bool(const PortHdAnim& art)>      upload;         // the art's layers to the GPU
    std::function<void(int32_t art_id)>             release;        // a slot's textures go
    std::function<void(const std::string& line)>    draw_log;       // "vantrell_hd_draws.log"
};

class PortHdItems {
public:
    explicit PortHdItems(PortHdItemHooks hooks);

    // prepare
    // The primitive list the GPU scene draws, with the frame's HD items taken out.
    std::vector<PortScenePrim> prepare(const PortSceneList& list, const PortHdItemSwitches& switches);

    const std::vector<PortHdItem>& items() const { return items_; }
    bool                           fog_on() const { return fog_on_; }
    // The fog primitive's 32 shading tables (byte offset in the scene's tables) and, in the scene's bytes,
    // its grid's offset from their start and its stride.
    int32_t  fog_table() const { return fog_table_; }
    uint32_t fog_grid_at() const { return fog_grid_at_; }
    uint32_t fog_grid_stride() const { return fog_grid_stride_; }
    int32_t  uploads_left() const { return budget_; }
    // art_arriving: the last prepare left an item out whose art is still on its way (loading, or its
    // upload put off to a later frame by the budget); only a later prepare of the view draws it.
    bool art_arriving() const { return arriving_; }
    // over_from: the primitive after the last one taken out (0 without items): the scene's drawing from it
    // on lies over every HD item.
    uint32_t over_from() const { return over_from_; }
    // The over pass's blend tables collected this frame (at most 8), as table offsets.
    const std::vector<uint32_t>& overlay_tables() const { return overlay_tables_; }
    // Their blend modes (the table's layout kind), one per table.
    const std::vector<uint32_t>& overlay_modes() const { return overlay_modes_; }

    // build_runs
    // Groups the items into draws: distortion, cloaking and the warp flash alone, lit sprites alone, the
    // rest in batches of at most 8 animations (every item alone without the batch pipeline).
    std::vector<PortHdRun> build_runs(bool batch_pipeline, float lighting) const;

    // release_slots
    // Forgets every uploaded animation (the mod art changed, or the renderer stops).
    void release_slots();

private:
    struct Slot {
        bool     ready    = false;
        bool     failed   = false;
        bool     used     = false;
        uint32_t revision = 0;
    };

    bool make_item(const PortSceneList& list, size_t i, const PortHdItemSwitches& switches, PortHdItem* item);
    bool ready_to_draw(const PortHdAnim& art);

    PortHdItemHooks                       hooks_;
    std::vector<PortHdItem>               items_;
    std::vector<Slot>                     slots_;
    int32_t                               budget_          = kHdUploadsPerFrame;
    bool                                  arriving_        = false;
    uint32_t                              over_from_       = 0;
    bool                                  fog_on_          = false;
    size_t                                fog_index_       = 0;
    int32_t                               fog_table_       = -1;
    uint32_t                              fog_grid_at_     = 0;
    uint32_t                              fog_grid_stride_ = 0;
    std::vector<uint32_t>                 overlay_tables_;
    std::vector<uint32_t>                 overlay_modes_;
    std::set<std::pair<int32_t, int32_t>> logged_;  // (image, HD kind) pairs written to the draw log
};
