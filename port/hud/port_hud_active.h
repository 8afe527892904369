// The active HUD design: the one design the program shows, kept in one process-wide slot for the whole run
// and reloaded in place whenever the HUD settings name another design or one of its files changes on disk.
//
// Two entry points drive it, both on the main thread. pick_hud_design runs once per presented frame: it
// makes sure the right design is loaded, hands the game's new HUD events to the design's timelines, steps
// its animations, plays the sounds they raise and fills its value table from the frame's snapshot.
// prepare_game_hud runs when the console is set up for a game and on each of its passes: its answer decides
// whether the game shows the classic console or the design. The design "classic" names no layout file, so
// nothing is loaded and the engine's own console stays.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_settings.h"
#include "port/hud/port_hud_words.h"

// A decoded design sound: interleaved stereo floats at 44,100 frames a second, shared with the mixer, which
// may still play it after the design let it go. Null for a file that gave nothing.
using PortHudSound = std::shared_ptr<const std::vector<float>>;

// How often the design's files are looked at, and the longest animation step: a frame after a long stall
// moves the animations on by this much, not by the whole gap.
inline constexpr uint64_t kHudFileCheckMs     = 1000;
inline constexpr uint64_t kHudAnimationStepMs = 100;

struct PortHudDesign {
    PortHudDesign() = default;
    // The painter points at the layout beside it: the design never moves.
    PortHudDesign(const PortHudDesign&)            = delete;
    PortHudDesign& operator=(const PortHudDesign&) = delete;

    std::string                         key;  // the design key it was last loaded for; "" matches none
    bool                                plays = false;
    PortHudLayout                       layout;
    PortHudPainter                      painter;
    std::vector<PortHudValue>           values;
    std::vector<std::string>            errors;
    std::vector<std::string>            warnings;
    uint32_t                            eventSerial = 0;  // the newest HUD event already handled
    std::vector<bool>                   hoveredPanels;
    std::bitset<kHudSlotKindCount>      hiddenSlots;
    bool                                soundOn            = true;
    bool                                tooltipsOn         = true;
    bool                                hasSelectionColour = false;
    float                               selectionColour[3] = {0, 0, 0};
    std::map<std::string, PortHudSound> soundCache;
    uint64_t                            animationClock = 0;  // ms
    int32_t                             screenWidth    = 0;
    int32_t                             screenHeight   = 0;
    uint32_t                            loadCount      = 0;
    std::vector<PortHudListedFile>      rememberedFiles;  // path and last-write time, 0 when unreadable
    std::string                         designFolder;
    uint64_t                            filesCount  = 0;
    uint64_t                            partsCount  = 0;
    uint64_t                            lastCheck   = 0;  // ms
    uint32_t                            startSerial = 0;  // the newest game.start event seen
    std::string                         viewKey;
    uint32_t                            viewsSerial = 0;
};

// hud_design_slot
// The active design, or null while no entry point has yet met settings that name a layout file.
PortHudDesign* hud_design_slot();

// hud_frame_snapshot
// The snapshot the design's last frame was drawn from, taken as pick_hud_design picks the design: what the
// HUD's input and tips read, so that a press or a tip answers what the player sees.
PortHudSnapshot& hud_frame_snapshot();

// pick_hud_design
// The painter to draw this frame, with `values` pointed at the design's value table; null: no HUD this frame
// (no game, no design, a refused one, the console not drawn by a design, or the game not started yet).
PortHudPainter* pick_hud_design(int32_t width, int32_t height, std::vector<PortHudValue>*& values);

// prepare_game_hud
// Whether a design plays for the game the console is set up for; loads it when the settings name another.
// No file check: a changed file is seen by the next pick_hud_design.
bool prepare_game_hud();

// reload_hud_design
// Loads the design the settings name into `design`, writes the load report and, when it plays, rewinds the
// event serial to just before the last game.start still in the ring.
void reload_hud_design(PortHudDesign& design, const PortHudSettings& settings);

// remember_design_files
// Records the files whose change reloads the design: its layout, style, package and normal layout files,
// its parts files and the files of its files folder, each with its last-write time.
void remember_design_files(PortHudDesign& design, const PortHudSettings& settings);

// apply_start_views
// Applies the layout's start views once per game (and again for a replay's or another layout's key),
// leaving the stats views alone once the player chose one in an earlier game.
void apply_start_views(PortHudDesign& design, const PortHudSettings& settings);

// hud_clock_ms
// The millisecond tick the design's file checks and animations are timed by.
uint64_t hud_clock_ms();

// drop_hud_design
// Empties the slot, so that a test leaves no design behind for the next.
void drop_hud_design();
