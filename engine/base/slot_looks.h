// The colours each player slot is drawn in and the looks of its units, as the engine's set-up, its drawing
// and the saved forms reach them. They are the modern layer's (port/looks: custom colours, display overrides,
// recolouring looks), which sits above every folder that draws or sets up a game, so those folders never name
// it: they call this table, which the looks define with their routines (each entry carries the routine's own
// name). The entries are constant from the start. Nothing here is game state: the state hash leaves the
// colours and looks out.
#pragma once

#include <cstdint>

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
    // The minimap's colour of a looked resource. That of a remembered resource's copy the minimap reads from
    // the pass's looked sprites (sprites/looked_sprites.h).
    int (*look_minimap_colour_of_unit)(const CUnit* unit, int colour);
    // The sprites' drawing reads each sprite's look from the pass's looked sprites the looks gather as the
    // pass begins (sprites/looked_sprites.h), and tells the looks of each image of a looked sprite it draws
    // (sprites/sprite_draw_events.h's LookedImageDrawing and LookedImageDrawn), so it asks them nothing.
};
extern const SlotLooks slot_looks;
