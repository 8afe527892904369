// The colours each of the 65 player slots is drawn in.
//
// Three sources answer, highest first: a display override (ally colours: the local player, allies and
// enemies each in one fixed colour; or a colour-blind palette taken by the playing slots in turn), a custom
// RGB colour per slot (the map's colour section, the set-up, a recorded game, the live channel, `--colour`),
// and the slot's own 8-byte remap and minimap colour in the engine's tables. Every query answers three
// things: the 8 palette entries of the slot's ramp in the 8-bit picture, its minimap entry, and 8 true
// colours for GPU drawing.
//
// All distances and ramps are worked out in OKLab, so that a custom colour keeps the classic row's steps of
// lightness and its spread of hue around the new colour. These colours are presentation only: no game logic
// reads the bytes written here and the state hash leaves them out.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/base/slot_colours.h"

inline constexpr int kPlayerColourSlots = kMaxPlayerSlots;

struct PortSlotColour {
    uint8_t has_colour;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t ramp_built;  // cleared whenever the colour is set
    float   ramp[8][3];  // sRGB 0..1, shade 0 (the row's head) first
};

struct PortSlotColourOverride {
    uint8_t        active;
    uint8_t        from_colour;  // 1: made from an RGB colour; 0: a row of "game\tunit.pcx"
    PortSlotColour colour;       // only when from_colour is 1
    uint8_t        ramp_indexes[8];
    uint8_t        minimap_index;
};

// --- OKLab ------------------------------------------------------------------------------------------------
// srgb_to_oklab: the OKLab colour of an sRGB colour (0..1 channels).
void srgb_to_oklab(float red, float green, float blue, float& l, float& a, float& b);
// rgb_to_oklab: the entry other parts call; the same conversion.
void rgb_to_oklab(float red, float green, float blue, float& l, float& a, float& b);
// oklab_to_srgb: the sRGB colour clamped to 0..1; true when the colour lies in the sRGB gamut, allowing half
// an 8-bit step on either side.
bool oklab_to_srgb(float l, float a, float b, float& red, float& green, float& blue);
// nearest_player_colour_index: the palette index among the 128 player-colour entries nearest in OKLab; a tie
// keeps the earlier entry (row by row, shade 0 first).
uint8_t nearest_player_colour_index(float red, float green, float blue);
// build_colour_ramp: fills the record's ramp from its colour and marks it built.
void build_colour_ramp(PortSlotColour& colour);

// --- custom colours ---------------------------------------------------------------------------------------
// The slots' custom colours are noted in the engine's record as they are set and cleared
// (engine/base/slot_colours.h, whose get_slot_custom_colour reads them back).
// set_slot_custom_colour: the slot's custom colour; with rebuild the slot's remap and minimap colour in the
// engine's tables are rewritten to the nearest player-colour entries too. A slot above 64 is left alone.
void set_slot_custom_colour(int slot, int red, int green, int blue, bool rebuild);
void clear_slot_custom_colour(int slot);
void clear_slot_custom_colours();
// parse_hex_colour: "#rrggbb" or "rrggbb", six hexadecimal digits read whole; false leaves out alone.
bool parse_hex_colour(std::string_view text, uint8_t out[3]);
// load_colour_option: replaces the pending `--colour` table with the colours of `text` ("slot:#rrggbb,..."),
// skipping invalid items. apply_colour_option reads the launch option through it on its first call.
void load_colour_option(std::string_view text);
// apply_colour_option: sets every pending `--colour` slot with rebuild, so the option wins over the map and
// the set-up; a game's set-up calls it after its other colour sources.
void apply_colour_option();

// --- overrides --------------------------------------------------------------------------------------------
// The display's overrides are the engine's record (engine/base/slot_colours.h): the looks write the colours
// of the choices the settings turn on, and the players' tables decide which a slot shows from the game's
// state (its slots, its alliances, the local player, a replay), so a change there shows at once.
// update_player_colours: in a game, writes the choices' colours when they are not written since the settings
// were last read; every query runs it.
void update_player_colours();
// invalidate_player_colours: the settings changed: they are read again and, in a game, the choices written
// at once; outside a game the record is left empty until a game's looks are rebuilt or a query in a game.
void invalidate_player_colours();
// rebuild_player_colours: reads the settings and writes the choices' colours in the palette of this moment;
// each game's set-up calls it as its looks are rebuilt, once its palette is loaded.
void rebuild_player_colours();
// apply_colour_override: fills the override from an RGB colour (its ramp and their nearest entries).
void apply_colour_override(PortSlotColourOverride& override_record, uint8_t red, uint8_t green, uint8_t blue);

// --- queries ----------------------------------------------------------------------------------------------
uint8_t        slot_minimap_colour(int slot);
void           get_slot_colour_ramp(int slot, uint8_t out[8]);
const uint8_t* slot_colour_ramp(int slot);
// slot_team_colours: the slot's 8 true colours for GPU drawing, read through `palette` (256 entries of red,
// green, blue and an unread fourth byte). A custom colour follows the palette's brightness against the base
// palette, so a fade darkens it as it does the game's own colours.
void slot_team_colours(int slot, const uint8_t* palette, float out[8][3]);
int  player_colour_slot_count();
// slot_colour_remap: the slot's own 8-byte remap in the engine's tables.
uint8_t* slot_colour_remap(int slot);
