// The looks of the players' units, as the engine's minimap reaches them. They are the modern layer's
// (port/looks: the recolouring looks), which sits above every folder that draws, so those folders never name
// it: they call this table, which the looks define with their routine (the entry carries the routine's own
// name). The entry is constant from the start. Nothing here is game state: the state hash leaves the looks
// out.
//
// The rest of the slots' colours and looks the engine reads from records of its own, which the looks write:
// a slot's custom colour and the display's overrides (base/slot_colours.h), whose choice for a slot the
// players' tables make from the game's state (units/record/PlayerTables.h's slot_shown_ramp), and the pass's
// looked sprites (sprites/looked_sprites.h), whose images the sprites' drawing tells the looks of as it draws
// them (sprites/sprite_draw_events.h's LookedImageDrawing and LookedImageDrawn). The looks clear the custom
// colours, rebuild the looks and the display's colours and place the map's and the option's colours as the
// game's set-up tells (game/game_events.h's GameColoursSetting), and keep the map's default colours and its
// colour section as its reading tells (base/map_colour_events.h).
#pragma once

struct CUnit;

struct SlotLooks {
    // The minimap's colour of a looked resource (a neutral player's unit), or `colour` for none: the looks'
    // decision from their own look bytes of the unit, its type and its owner, the loaded looks and the rich
    // bases' hook, which reads the unit's resources and its load as it answers.
    int (*look_minimap_colour_of_unit)(const CUnit* unit, int colour);
};
extern const SlotLooks slot_looks;
