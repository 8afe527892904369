// A mod's icons and wireframes in the console: the four console pictures (command icons, wireframes,
// transport wireframes, group wireframes) rebuilt with the mod's own frames, a frame number for every unit
// type the mod gives art, the mod's icons and wireframes at HD size for the icon atlas, and the icons of the
// mod's build and train buttons pointed at their units' new frames.
//
// Frame u of a classic console picture shows unit type u: a mod picture for a classic type replaces that
// frame, one for a new type is appended after the classic frames. The group wireframe is made from the
// wireframe at half size, as is the transport wireframe when the mod gives none. A unit may borrow another
// unit's art instead of a file; borrowing follows chains of up to four steps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "port/hd/port_modart.h"
#include "port/hd/port_modart_console.h"

inline constexpr int32_t kConsoleGroupFrame = 3;
inline constexpr int32_t kConsoleArtKinds   = 4;

// The classic picture of each kind, and the most a mod picture of it may measure.
inline constexpr const char* kConsoleArtFiles[kConsoleArtKinds] = {
    "unit\\cmdbtns\\cmdicons.grp", "unit\\wirefram\\wirefram.grp", "unit\\wirefram\\tranwire.grp",
    "unit\\wirefram\\grpwire.grp"};
inline constexpr int32_t kConsoleArtBoxLimit[kConsoleArtKinds] = {32767, 32767, 32, 32767};

// What a unit type draws of the mod's: per kind (icon, wireframe, transport wireframe) the picture's engine
// path ("vqmod\<id>\<path>", empty for none) or the unit type whose art it borrows (-1 for none).
struct PortModIconEntry {
    int32_t                    unit_type = 0;
    std::array<std::string, 3> paths;
    std::array<int32_t, 3>     borrows = {-1, -1, -1};
};

// One console picture with the mod's art: its GRP bytes (empty: the classic file is used unchanged), the
// frame that shows each unit type given art, and the frames that hold the mod's own pictures.
struct PortModConsoleArt {
    std::vector<uint8_t>        grp;
    std::map<int32_t, uint16_t> frames;
    std::set<uint16_t>          written;
};

// What one drawing reads: the entries by ascending unit type, the classic files in kind order (`classic_read`
// false when one did not read), the unit type count in force, a new type's classic look-alike, the picture
// reader (load_console_picture at the HD scale) and the log.
struct ModConsoleArtInput {
    std::vector<PortModIconEntry>       entries;
    std::array<std::vector<uint8_t>, 4> classic;
    bool                                classic_read = false;
    int32_t                             unit_types   = 0;
    int32_t classic_units = 228;  // the classic unit types: only theirs own the frame of their number
    int32_t hd_scale      = 2;    // the HD pictures' scale of `load`
    std::function<int32_t(int32_t)> classic_look;
    std::function<bool(const std::string& path, int32_t kind, int32_t box_w, int32_t box_h, ConsoleFrame& out,
                       std::vector<uint8_t>* hd)>
                                                 load;
    std::function<void(const std::string& line)> log;
};

struct ModConsoleArtResult {
    std::array<PortModConsoleArt, kConsoleArtKinds> art;
    std::vector<PortModUiInput>                     hd;         // keys frame + kind × 65,536, kinds 0 and 1
    int32_t                                         drawn = 0;  // pictures drawn from files
};

/*
==========
draw_console_art

One drawing of the mod's console art from its input: the files placed (place_console_frame), the borrows
settled in four passes, each kind with frames of the mod's rebuilt into its GRP bytes. A kind whose GRP
cannot be built (a classic file shorter than its frame table) is left classic with a log line.
==========
*/
ModConsoleArtResult draw_console_art(const ModConsoleArtInput& in);

// console_frame_of: the frame that shows unit type `unit` in picture `kind`: its map entry, else a new
// type's classic look-alike, else the type itself.
int32_t console_frame_of(const ModConsoleArtResult& result, const ModConsoleArtInput& in, int32_t kind,
                         int32_t unit);

/*
==========
draw_mod_console_art

The program's drawing: with the mod, of the loaded mod's unit pictures over the classic files of the data
in use; without it, none, so the console draws its classic pictures. Hands the HD pictures to the icon atlas,
points the mod cards' unit icons at their frames and logs to "vantrell_mods.log". Runs each time the mod's
data is put in force for a game or taken out of force.
==========
*/
void draw_mod_console_art(bool with_mod);

// use_console_art: a drawing's pictures become those the console's loaders and lookups read, its HD
// pictures the icon atlas's (draw_mod_console_art ends with it).
void use_console_art(ModConsoleArtResult result);

// mod_console_art: the last drawing's picture of the kind (0 to 3).
const PortModConsoleArt& mod_console_art(int32_t kind);
// console_art_frame_is_mod: the frame of that kind's picture holds one of the mod's pictures.
bool console_art_frame_is_mod(int32_t kind, int32_t frame);
// console_art_unit_frame: the frame the last drawing gave unit type `unit` in the kind's picture, -1 for
// none.
int32_t console_art_unit_frame(int32_t kind, int32_t unit);

/*
==========
console_art_frames

What the console's loader of the kind's picture keeps: with the mod's GRP bytes of the kind, the widened
frames of a copy of them (the classic frames freed); else, or when the copy cannot be made, the classic
frames unchanged.
==========
*/
void* console_art_frames(int32_t kind, void* classic_frames);
