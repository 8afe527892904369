// The console's look at each set-up: which race's console a game shows, whether a console skin stands in
// for the classic console picture, and how the active mod wants the console, the minimap dots and the
// selection marks (its own small "hud.json", not a HUD design's layout).
//
// Two settings of section "vantrell" choose: "consoleSkin" (1 the Velkar console, 2 the Aurelic console,
// 3 the Skor console, anything else the race played; ignored during a replay) and "consoleLayout" (0 keeps
// the console in one block on a wide screen). A skin is an 8-bit PCX of exactly 640 x 480 in the game's own
// palette, palette number 0 see-through, named by the mod's file per console: "console"."art"."skor",
// "velkar", "aurelic" and "replay", relative to the folder the file was read from.
//
// Everything is read again at every console set-up, so an edited file or skin shows at the next one. Every
// failure ends in the classic console, with one line in the mods log naming the file at most. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct PortJson;

// The state kept from the mod's "console" member, reset at every read.
struct ConsoleLayout {
    bool                       to_edges = true;   // the mod lets the console spread to the screen's edges
    bool                       full_map = false;  // the game view runs under the classic console
    std::array<std::string, 4> skin_paths;        // Skor, Velkar, Aurelic, the replay console; empty: none
    // An "art" name that would leave the mod's folder (absolute, a drive, a ".." part): kept to be refused
    // when its slot's skin is asked for, never read.
    std::array<std::string, 4> refused_names;
};

// read_console_settings: "consoleSkin" into the console race choice, "consoleLayout" into the layout flag.
void read_console_settings();
// set_console_layout_flag: the settings screen's direct switch of the layout flag.
void set_console_layout_flag(bool on);
bool console_layout_flag();
// console_race_choice: the race 0 to 2 that "consoleSkin" chose, -1 for none (the race played shows).
int console_race_choice();

// read_console_layout: the active mod's "hud.json" parsed into `document` and the folder it was read
// from; with no active mod, no file or a file that does not parse (one mods-log line) the document stays
// absent.
void read_console_layout(PortJson& document, std::string& folder);
// read_console_section: the layout from the "console" member; members of the wrong kind are passed over.
void                 read_console_section(const PortJson& console, const std::string& folder);
const ConsoleLayout& console_layout();

// load_console_skin: reads the mod's file again (the console, minimap and selection members), then the skin
// of `slot` (0 to 3): true with its 640 x 480 palette numbers in a new block (freed with kovel_free) when
// it loads; false, the caller's classic picture then showing, for no skin or a bad one.
bool load_console_skin(int slot, uint8_t** pixels, int32_t* width, int32_t* height);
// console_skin_active: a skin was loaded at the last set-up.
bool console_skin_active();
