// The map's player colour section ("CRGB"): a map may fix the colours of its first eight players, each to a
// custom RGB colour or to one of the twelve standard player colours.
//
// The map reader keeps the standard colours as they were before the map and the section's bytes; a game's
// set-up applies them (new games and replays, never a restored save, whose tables come back whole) before
// the `--colour` option, which therefore wins. A custom colour becomes an 8-bit ramp that keeps the shape of
// the nearest standard ramp, and is told to the player colours without a rebuild, so that true-colour
// drawing shows the exact colour while the 8-bit ramp stays the one built here.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMapColourSectionBytes = 32;

// save_default_player_colours: the 12 classic ramps and minimap colours become the standard colours, and
// the section mark is cleared; the map reader calls it before it reads a map's game data.
void save_default_player_colours();
// read_crgb_section: keeps the section's 32 bytes and sets the mark.
void read_crgb_section(const uint8_t section[kMapColourSectionBytes]);
// apply_map_colours: applies the kept section to players 0 to 7 when the mark is set.
void apply_map_colours();
// build_map_colour_ramp: writes the slot's ramp and minimap colour from the colour; the minimap colour is
// the result.
uint8_t build_map_colour_ramp(int slot, uint8_t red, uint8_t green, uint8_t blue);
// nearest_default_player_colour: the nearest palette entry among the standard colours' entries (slot 0's
// minimap colour first, then the 96 ramp entries); a tie keeps the earlier.
uint8_t nearest_default_player_colour(uint8_t red, uint8_t green, uint8_t blue);
// map_colour_section_marked: a section of the last map read waits to be applied.
bool map_colour_section_marked();
