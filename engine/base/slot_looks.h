// The colours each player slot is drawn in and the looks of its units, as the engine's set-up, its drawing
// and the saved forms reach them. They are the modern layer's (port/looks: custom colours, display overrides,
// recolouring looks), which sits above every folder that draws or sets up a game, so those folders never name
// it: they call this table, which the looks define with their routines (each entry carries the routine's own
// name). The entries are constant from the start. Nothing here is game state: the state hash leaves the
// colours and looks out.
#pragma once

#include <cstdint>

struct CSprite;
struct CUnit;

struct SlotLooks {
    // --- the slots' colours
    // The slot's minimap entry and its 8-entry ramp, with the display's overrides and custom colours.
    uint8_t (*slot_minimap_colour)(int slot);
    const uint8_t* (*slot_colour_ramp)(int slot);
    // A slot's custom colour is a record of its own (base/slot_colours.h). The looks clear the custom
    // colours, rebuild the looks and place the map's and the option's colours as the game's set-up tells
    // (game/game_events.h's GameColoursSetting), and keep the map's default colours and its colour section as
    // its reading tells (base/map_colour_events.h).

    // --- the looks
    // The minimap's colours of looked resources.
    int (*look_minimap_colour_of_unit)(const CUnit* unit, int colour);
    int (*look_minimap_colour_at)(int32_t x, int32_t y, int unit_type, int colour);
    // The sprite drawing's questions: once per sprite its look's word, and before each image of a looked
    // sprite whether it is drawn under the look (then its end is told, sprites/sprite_draw_events.h's
    // LookedImageDrawn; the frame's gathering and the plumes hear the pass and LookedSpriteDrawn there).
    uint32_t (*sprite_look_word)(const CSprite* sprite);
    bool (*begin_look_draw)(uint32_t word, int image_id);
};
extern const SlotLooks slot_looks;
